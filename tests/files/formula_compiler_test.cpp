// The formula compiler: the tokens and constant-array data it writes for
// every operand, operator and call in both versions and string forms, the
// EXTERNSHEET numbering, its buffer and nesting limits, the model's form, and
// round trips of text through tokens back to canonical text.
#include "tests/common/guarded_memory.h"
#include "tests/files/token_test_support.h"

namespace {

// The expected bytes rest on the fixture's workbook: six sheets, with Sheet1, Sheet2 and My Sheet
// at 0, 1 and 2, and two names, Rate as number 1 and Local, which belongs to Sheet2, as number 2.
// Adding a sheet or name to the fixture shifts these numbers throughout the tables.
class FormulaCompilerTest : public TokenTest {};

// What one compilation gave.
struct Compiled {
    int result;
    std::vector<uint8_t> tokens;
    std::vector<uint8_t> data;
};

// Runs the file form of the compiler once with full-size buffers and copies out what it wrote. The
// defaults describe an ordinary cell formula on Sheet1 in a BIFF8 workbook, so a test names only
// what it changes.
Compiled CompileText(const wchar_t* text, OperandClass operandClass = CLASS_VALUE, int version = FORMULA_BIFF8,
                            int target = TARGET_WORKBOOK, int sheet = SHEET1,
                            CompileReferenceMode relative = COMPILE_ABSOLUTE_REFS,
                            CompileArrayFlag array = COMPILE_CELL_FORMULA)
{
    // The text ends right before an unreadable page: reading past its terminator faults.
    GuardedText guarded;
    // The placed text belongs to guarded, which therefore has to stay alive until CompileFormula
    // returns.
    const WCHAR* placed = guarded.Place(text);
    uint8_t tokens[FORMULA_TOKEN_CAPACITY];
    uint8_t data[FORMULA_EXTRA_CAPACITY];
    // CompileFormula must set both lengths, on failure as well, because the copies below take that
    // many bytes. The starting value 65,535 is not a length these buffers can hold, so an unset
    // length does not pass for an empty result.
    uint16_t tokenLength = 0xFFFF, dataLength = 0xFFFF;
    Compiled out;
    out.result = CompileFormula(sheet, placed, version, operandClass, target, &tokenLength, tokens, &dataLength, data,
                                relative, array);
    out.tokens.assign(tokens, tokens + tokenLength);
    out.data.assign(data, data + dataLength);
    return out;
}

// The expected bytes are written in hex, where a star repeats a byte: "40 00*7" is an array token
// of eight bytes, 40 and seven zeros. The array's values are not in that token but in data, which
// is empty for a formula without a constant array.
struct BytesCase {
    const wchar_t* text;
    const char* tokens;
    const char* data;
};

// Compiles each text and compares both byte strings. The comparison is made on their DescribeBytes
// text, so a failure prints the bytes, and the trace names the formula they belong to. A result of
// 1 is required for each case, so texts that the compiler refuses need another test.
void CheckCompiled(const BytesCase* cases, size_t count, OperandClass operandClass, int version,
                          int target = TARGET_WORKBOOK, int sheet = SHEET1,
                          CompileReferenceMode relative = COMPILE_ABSOLUTE_REFS,
                          CompileArrayFlag array = COMPILE_CELL_FORMULA)
{
    for (size_t i = 0; i < count; i++) {
        const BytesCase& c = cases[i];
        SCOPED_TRACE(c.text);
        Compiled compiled = CompileText(c.text, operandClass, version, target, sheet, relative, array);
        EXPECT_EQ(1, compiled.result);
        EXPECT_EQ(DescribeBytes(HexBytes(c.tokens)), DescribeBytes(compiled.tokens));
        EXPECT_EQ(DescribeBytes(HexBytes(c.data)), DescribeBytes(compiled.data));
    }
}

// The operator rows fix precedence and grouping. Operators of equal rank group to the left, powers
// too: =2^3^2 gives 2, 3, 07, 2, 07, which is (2^3)^2. A sign binds tighter than a power, so
// =-A1^2 writes the minus (13) before the power (07). Parentheses leave a token of their own, 15,
// which lets the decoder put them back.
TEST_F(FormulaCompilerTest, WritesOperandsAndOperators)
{
    // A BIFF8 reference holds the row, then the column with two flags on top: 8000 for a relative
    // row and 4000 for a relative column. So =A1 is 44, row 00 00, column 00 C0. An area gives
    // both rows before both columns, the smaller first, so =B3:A1 starts with rows 0 and 2. Whole
    // numbers up to 65,535 take the short token 1E; 70000 and -1 need the eight-byte form 1F. A
    // text that does not parse, such as =(1+2, still succeeds and becomes a string token.
    static const BytesCase cases[] = {
        {L"=A1", "44 00 00 00 C0", ""},
        {L"=$A$1:B2", "45 00 00 01 00 00 00 01 C0", ""},
        {L"=A1:A1", "44 00 00 00 C0", ""},                                 // one cell with the same flags
        {L"=A1:$A$1", "45 00 00 00 00 00 C0 00 00", ""},
        {L"=B3:A1", "45 00 00 02 00 00 C0 01 C0", ""},
        {L"=A1:B2*2", "45 00 00 01 00 00 C0 01 C0 1E 02 00 05", ""},
        {L"=A1:B1:C1", "45 00 00 00 00 00 C0 01 C0 24 00 00 02 C0 11", ""},
        {L"=A1 B1", "44 00 00 00 C0 44 00 00 01 C0 0F", ""},
        {L"=A1 -1", "44 00 00 00 C0 1E 01 00 04", ""},                     // blanks before an operator are no intersection
        {L"=MOD(5,3)", "1E 05 00 1E 03 00 41 27 00", ""},
        {L"=5%3", "1E 05 00 1E 03 00 42 02 27 00", ""},
        {L"=50%", "1E 32 00 14", ""},
        {L"=50% +1", "1E 32 00 14 1E 01 00 03", ""},
        {L"=-A1^2", "44 00 00 00 C0 13 1E 02 00 07", ""},
        {L"=2^3^2", "1E 02 00 1E 03 00 07 1E 02 00 07", ""},
        {L"=1-2-3", "1E 01 00 1E 02 00 04 1E 03 00 04", ""},
        {L"=1+2*3", "1E 01 00 1E 02 00 1E 03 00 05 03", ""},
        {L"=1*2+3", "1E 01 00 1E 02 00 05 1E 03 00 03", ""},
        {L"=1+2%", "1E 01 00 1E 02 00 14 03", ""},
        {L"=1&2=3", "1E 01 00 1E 02 00 08 1E 03 00 0B", ""},
        {L"=1<2", "1E 01 00 1E 02 00 09", ""},
        {L"=1<=2", "1E 01 00 1E 02 00 0A", ""},
        {L"=1>=2", "1E 01 00 1E 02 00 0C", ""},
        {L"=1>2", "1E 01 00 1E 02 00 0D", ""},
        {L"=1<>2", "1E 01 00 1E 02 00 0E", ""},
        {L"=1/2", "1E 01 00 1E 02 00 06", ""},
        {L"=+A1", "44 00 00 00 C0 12", ""},
        {L"=--A1", "44 00 00 00 C0 13 13", ""},
        {L"=-(1)", "1E 01 00 15 13", ""},
        {L"=(1+2)*3", "1E 01 00 1E 02 00 03 15 1E 03 00 05", ""},
        {L"=70000", "1F 00 00 00 00 00 17 F1 40", ""},
        {L"=-1", "1F 00 00 00 00 00 00 F0 BF", ""},
        {L"=0.5", "1F 00 00 00 00 00 00 E0 3F", ""},
        {L"=65535", "1E FF FF", ""},
        {L"=1E400", "1C 24", ""},                                          // no cell holds an infinity
        {L"=(1+2", "17 04 00 28 31 2B 32", ""},
        {L"=xyz+1", "17 05 00 78 79 7A 2B 31", ""},                        // a bare word runs on over operators
        {L"=TRUE", "1D 01", ""},
        {L"=FALSE", "1D 00", ""},
        {L"=TRUE()", "41 22 00", ""},
        {L"=#DIV/0!", "1C 07", ""},
        {L"=#NULL!", "1C 00", ""},
        {L"=#N/A", "1C 2A", ""},
        {L"=\"abc\"", "17 03 00 61 62 63", ""},
        {L"=\"\"", "17 00 00", ""},
        {L"=\"\uC548\"", "17 01 01 48 C5", ""},
        {L"=A1&\"x\"", "44 00 00 00 C0 17 01 00 78 08", ""},
        {L"={1,2;3,4}", "40 00*7",
         "01 01 00 01 00 00 00 00 00 00 F0 3F 01 00 00 00 00 00 00 00 40 "
         "01 00 00 00 00 00 00 08 40 01 00 00 00 00 00 00 10 40"},
        {L"={\"a\",TRUE;#N/A,-1.5}", "40 00*7",
         "01 01 00 02 01 00 00 61 04 01 00*7 10 2A 00*7 01 00 00 00 00 00 00 F8 BF"},
        {L"={TRUE,FALSE,TRUE;FALSE,TRUE,FALSE}", "40 00*7",             // columns less 1, then rows less 1
         "02 01 00 04 01 00*7 04 00 00*7 04 01 00*7 04 00 00*7 04 01 00*7 04 00 00*7"},
        {L"={\"\uC548\"}+{1}", "40 00*7 40 00*7 03",
         "00 00 00 02 01 00 01 48 C5 00 00 00 01 00 00 00 00 00 00 F0 3F"},
        {L"Sheet2!B2", "5A 01 00 01 00 01 C0", ""},                        // no "=" needed
        {L"=!A1", "5A 07 00 00 00 00 C0", ""},                              // the last EXTERNSHEET entry
        {L"='My Sheet'!A1:B2", "5B 02 00 00 00 01 00 00 C0 01 C0", ""},
    };
    CheckCompiled(cases, sizeof cases / sizeof cases[0], CLASS_VALUE, FORMULA_BIFF8);
}

TEST_F(FormulaCompilerTest, OperandClassFollowsTheContext)
{
    // The class asked for reaches only an operand that is itself the result: =A1 gives 24, the
    // reference form, but in =A1+1 the operator needs a value, so the same cell gives 44.
    // Functions follow suit, as SUM ends in 22 here and in 42 where a value is wanted.
    static const BytesCase reference[] = {
        {L"=A1", "24 00 00 00 C0", ""},
        {L"=A1+1", "44 00 00 00 C0 1E 01 00 03", ""},
        {L"=A1 ", "24 00 00 00 C0", ""},
        {L"=A1 B1", "24 00 00 00 C0 44 00 00 01 C0 0F", ""},               // the intersection's right side is a value
        {L"=A1:B2", "25 00 00 01 00 00 C0 01 C0", ""},
        {L"=(A1,B1)", "44 00 00 00 C0 24 00 00 01 C0 10 15", ""},
        {L"=Sheet2!A1", "3A 01 00 00 00 00 C0", ""},
        {L"=Sheet2!A1:B2", "3B 01 00 00 00 01 00 00 C0 01 C0", ""},
        {L"=Rate", "23 01 00 00 00", ""},
        {L"=NOW()", "19 01 00 00 21 4A 00", ""},
        {L"=SUM(A1,B1)", "24 00 00 00 C0 24 00 00 01 C0 22 02 04 00", ""},
        {L"={1}", "60 00*7", "00 00 00 01 00 00 00 00 00 00 F0 3F"},
    };
    CheckCompiled(reference, sizeof reference / sizeof reference[0], CLASS_REFERENCE, FORMULA_BIFF8);

    // In an array formula value arguments take the array class; reference arguments keep theirs.
    static const BytesCase array[] = {
        {L"=ABS(A1:B2)", "65 00 00 01 00 00 C0 01 C0 41 18 00", ""},
        {L"=ABS(A1)", "44 00 00 00 C0 41 18 00", ""},
        {L"=SUM(A1:B2)", "25 00 00 01 00 00 C0 01 C0 19 10 00 00", ""},
        {L"=ABS(Sheet2!A1:B2)", "3B 01 00 00 00 01 00 00 C0 01 C0 41 18 00", ""},
        {L"=ABS(Rate)", "63 01 00 00 00 41 18 00", ""},
        {L"=ROWS({1,2})", "60 00*7 41 4C 00",
         "01 00 00 01 00 00 00 00 00 00 F0 3F 01 00 00 00 00 00 00 00 40"},
    };
    CheckCompiled(array, sizeof array / sizeof array[0], CLASS_VALUE, FORMULA_BIFF8, TARGET_WORKBOOK, SHEET1,
                  COMPILE_ABSOLUTE_REFS, COMPILE_ARRAY_FORMULA);
    // The same text as the first array case, compiled for an ordinary cell: the area token is 45
    // instead of 65. This shows that the array flag makes the difference and not the function.
    static const BytesCase cell[] = {
        {L"=ABS(A1:B2)", "45 00 00 01 00 00 C0 01 C0 41 18 00", ""},
    };
    CheckCompiled(cell, 1, CLASS_VALUE, FORMULA_BIFF8);
}

TEST_F(FormulaCompilerTest, WritesFunctionCalls)
{
    // Mac has to exist before anything is compiled, since the compiler looks names up in the
    // workbook. It follows Rate and Local and so gets number 3, the 03 00 in the tokens of
    // =Mac(1).
    AddName(L"Mac", L"=Macro1!$A$1");
    UseAddIns({L"EDATE"});
    // A call through a name or an add-in uses function 255 (FF 00) and counts the callee as an
    // argument: =Mac() has a count of 1 and =EDATE(A1,1) a count of 3. The callee's token
    // therefore stands before the arguments. A volatile function puts the mark 19 01 00 00 in
    // front of the whole formula, even when the call comes later, as in =1+RAND().
    static const BytesCase cases[] = {
        {L"=SUM(A1:A3)", "25 00 00 02 00 00 C0 00 C0 19 10 00 00", ""},
        {L"=SUM(A1,B1)", "24 00 00 00 C0 24 00 00 01 C0 42 02 04 00", ""},
        {L"=IF(A1,,2)", "44 00 00 00 C0 16 1E 02 00 42 03 01 00", ""},
        {L"=IF(A1,)", "44 00 00 00 C0 16 42 02 01 00", ""},
        {L"=IF( A1 , 1 )", "44 00 00 00 C0 1E 01 00 42 02 01 00", ""},
        {L"=COLUMN()", "42 00 09 00", ""},
        {L"=BEEP()", "42 00 00 80", ""},                                   // a command keeps bit 15
        {L"=ABS(-1)", "1F 00 00 00 00 00 00 F0 BF 41 18 00", ""},
        {L"=NOW()", "19 01 00 00 41 4A 00", ""},
        {L"=1+RAND()", "19 01 00 00 1E 01 00 41 3F 00 03", ""},
        {L"=EDATE(A1,1)", "39 00 00 01 00 00 00 44 00 00 00 C0 1E 01 00 42 03 FF 00", ""},
        {L"=eomonth(A1,1)", "39 00 00 02 00 00 00 44 00 00 00 C0 1E 01 00 42 03 FF 00", ""},   // not in the list yet
        {L"=Mac(1)", "23 03 00 00 00 1E 01 00 42 02 FF 00", ""},
        {L"=Mac()", "23 03 00 00 00 42 01 FF 00", ""},
    };
    CheckCompiled(cases, sizeof cases / sizeof cases[0], CLASS_VALUE, FORMULA_BIFF8);

    // BIFF5 pads its name tokens: a name takes 15 bytes and an add-in name 25, against 5 and 7 in
    // BIFF8. EDATE stays number 1, although the list above has meanwhile added a second add-in
    // name.
    static const BytesCase biff5[] = {
        {L"=EDATE(A1,1)", "39 01 00 00*8 01 00 00*12 44 00 C0 00 1E 01 00 42 03 FF 00", ""},
        {L"=Mac(1)", "23 03 00 00*12 1E 01 00 42 02 FF 00", ""},
    };
    CheckCompiled(biff5, sizeof biff5 / sizeof biff5[0], CLASS_VALUE, FORMULA_BIFF5);
}

TEST_F(FormulaCompilerTest, WritesNamesByTheirPosition)
{
    // Numbers count from 1 in the order of the workbook's names. The sheet column is the formula's
    // own sheet, and -1 stands for none. It matters for Local: on Sheet2 the bare name is found,
    // while on Sheet1 it is compiled as the string "Local" unless the text names the sheet.
    static const struct {
        int sheet;
        const wchar_t* text;
        int version;
        const char* tokens;
    } cases[] = {
        {SHEET1, L"=Rate", FORMULA_BIFF8, "43 01 00 00 00"},
        {SHEET1, L"=rate", FORMULA_BIFF5, "43 01 00 00*12"},
        {SHEET2, L"=Local", FORMULA_BIFF8, "43 02 00 00 00"},
        {SHEET1, L"=Sheet2!Local", FORMULA_BIFF8, "59 06 00 02 00 00 00"},  // the sheet-level entry follows the sheets
        {SHEET1, L"=Sheet2!Local", FORMULA_BIFF5, "59 F9 FF 00*8 02 00 00*12"},
        {SHEET1, L"=Sheet1!Rate", FORMULA_BIFF8, "43 01 00 00 00"},         // a workbook name needs no sheet
        {SHEET1, L"=Local", FORMULA_BIFF8, "17 05 00 4C 6F 63 61 6C"},      // not a name of this sheet
        {-1, L"=Rate", FORMULA_BIFF8, "43 01 00 00 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Compiled compiled = CompileText(c.text, CLASS_VALUE, c.version, TARGET_WORKBOOK, c.sheet);
        EXPECT_EQ(DescribeBytes(HexBytes(c.tokens)), DescribeBytes(compiled.tokens));
    }
}

TEST_F(FormulaCompilerTest, WritesBiff5AndPocketForms)
{
    // Strings in BIFF5 are stored in the workbook's code page. Page 949 has the Korean letter used
    // below, as the two bytes BE C8; a page without it could not give these bytes.
    CurrentWorkbook()->conversionCodePage = 949;
    // BIFF5 keeps the flags in the row word and the column in one byte: in =A$1:$B2 the rows are
    // 00 40 (column relative) and 01 80 (row relative), followed by columns 00 and 01. A sheet is
    // a negated position counted from 1, so Sheet2 is FE FF, or -2, and its index 1 follows twice
    // as the first and last sheet of the range.
    static const BytesCase biff5[] = {
        {L"=Sheet2!A1", "5A FE FF 00*8 01 00 01 00 00 C0 00", ""},      // no add-in names: sheet 1 is -2
        {L"=$B$3", "44 02 00 01", ""},
        {L"=A$1:$B2", "45 00 40 01 80 00 01", ""},
        {L"=A1:B2", "45 00 C0 01 C0 00 01", ""},
        {L"='My Sheet'!A1:B2", "5B FD FF 00*8 02 00 02 00 00 C0 01 C0 00 01", ""},
        {L"=!A1", "5A 08 00 00*8 00 00 00 00 00 C0 00", ""},
        {L"=\"abc\"", "17 03 61 62 63", ""},
        {L"=\"\uC548\"", "17 02 BE C8", ""},                              // the byte count, the text in code page 949
        {L"={\"ab\"}", "40 00*7", "01 01 00 02 02 61 62"},             // the plain counts
        {L"={1;2}", "40 00*7", "01 02 00 01 00*6 F0 3F 01 00*7 40"},
    };
    CheckCompiled(biff5, sizeof biff5 / sizeof biff5[0], CLASS_VALUE, FORMULA_BIFF5);

    // The pocket form mixes the two layouts. References are those of BIFF5, but a string has a
    // flag byte and two bytes for each character even where one would do, and the array counts are
    // stored less 1 as in BIFF8.
    static const BytesCase pocket[] = {
        {L"=\"ab\"", "17 02 01 61 00 62 00", ""},
        {L"={\"a\"}", "40 00*7", "00 00 00 02 01 00 01 61 00"},
        {L"=A1", "44 00 C0 00", ""},
    };
    CheckCompiled(pocket, sizeof pocket / sizeof pocket[0], CLASS_VALUE, FORMULA_BIFF5, TARGET_POCKET);
}

TEST_F(FormulaCompilerTest, RelativeModeWritesOffsetTokens)
{
    // A reference with a relative part becomes an offset token, 4C or 4D, and a wholly absolute
    // one keeps 44 or 45. The compiler is given no cell, so the offsets count from A1 and equal
    // the plain row and column.
    static const BytesCase cases[] = {
        {L"=A1+$B$2", "4C 00 00 00 C0 44 01 00 01 00 03", ""},
        {L"=A$1", "4C 00 00 00 40", ""},
        {L"=A1:B2", "4D 00 00 01 00 00 C0 01 C0", ""},
        {L"=$A$1:$B$2", "45 00 00 01 00 00 00 01 00", ""},
        {L"=$A$1:B2", "4D 00 00 01 00 00 00 01 C0", ""},
        {L"=Sheet2!A1", "5A 01 00 00 00 00 C0", ""},                       // 3-D references carry no offsets
    };
    CheckCompiled(cases, sizeof cases / sizeof cases[0], CLASS_VALUE, FORMULA_BIFF8, TARGET_WORKBOOK, SHEET1,
                  COMPILE_RELATIVE_REFS);

    // Read back from A1 the offsets give the text they came from.
    Compiled compiled = CompileText(L"=A1+B$2*$C3", CLASS_VALUE, FORMULA_BIFF8, TARGET_WORKBOOK, SHEET1,
                                    COMPILE_RELATIVE_REFS);
    EXPECT_EQ(L"=A1+B$2*$C3", TextOfTokens(compiled.tokens, compiled.data, FORMULA_BIFF8, TOKENS_FROM_FILE));
    // Read three rows down and two columns right, only the relative parts move: A1 becomes C4, B$2
    // changes its column alone and $C3 its row alone.
    EXPECT_EQ(L"=C4+D$2*$C6", TextOfTokens(compiled.tokens, compiled.data, FORMULA_BIFF8, TOKENS_FROM_FILE, 3, 2));
}

// Entries stand in a fixed order: the add-in entry if there are add-ins, the six sheets, one for
// sheet-level names if there are such names, and a last one. A request of 0 or more is a sheet, -1
// the add-ins, -2 the sheet-level names and -3 the last. With add-ins and names in BIFF8, -2 gives
// 1 + 6 = 7 and -3 gives 8. BIFF5 counts from 1 and negates sheets and sheet-level names, so sheet
// 1 is third and gives -3, while the last entry stays positive at 9.
TEST_F(FormulaCompilerTest, ExternSheetNumberingFollowsTheWorkbook)
{
    // Six sheets; Local makes sheet-level names exist.
    static const struct {
        int addIns;
        int sheetNames;
        int version;
        int request;
        int index;
    } cases[] = {
        {0, 1, FORMULA_BIFF8, 0, 0},
        {0, 1, FORMULA_BIFF8, 5, 5},
        {1, 1, FORMULA_BIFF8, 0, 1},
        {1, 1, FORMULA_BIFF8, -1, 0},
        {1, 1, FORMULA_BIFF8, -2, 7},
        {0, 1, FORMULA_BIFF8, -2, 6},
        {1, 1, FORMULA_BIFF8, -3, 8},
        {0, 0, FORMULA_BIFF8, -3, 6},
        {0, 1, FORMULA_BIFF5, 1, -2},
        {1, 1, FORMULA_BIFF5, 1, -3},
        {1, 1, FORMULA_BIFF5, -2, -8},
        {0, 1, FORMULA_BIFF5, -2, -7},
        {1, 1, FORMULA_BIFF5, -3, 9},
        {0, 0, FORMULA_BIFF5, -3, 7},
        {1, 0, FORMULA_BIFF5, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "add-ins " << c.addIns << ", sheet names " << c.sheetNames << ", version "
                                        << c.version << ", request " << c.request);
        Workbook* book = CurrentWorkbook();
        // The name at index 1 is Local. A scope is the sheet's index plus 1, and 0 means the whole
        // workbook, so this line switches the sheet-level entry on and off for each case.
        book->names[1].scope = (uint16_t)(c.sheetNames ? SHEET2 + 1 : 0);
        if (c.addIns && book->addinCount == 0) UseAddIns({L"EDATE"});
        // The cases share one workbook and do not group those with add-ins, so the list has to be
        // emptied here; the strings are freed first because the count is the only record of them.
        if (!c.addIns) {
            for (int i = 0; i < book->addinCount; i++) FreeAndNull(&book->addins[i]);
            book->addinCount = 0;
        }
        EXPECT_EQ(c.index, GetExternSheetIndex(c.version, c.request));
    }
}

// A text is compiled only whole: what the expression leaves over would be lost.
TEST_F(FormulaCompilerTest, TextsLeftOverAreRefused)
{
    // A closing parenthesis too many leaves text behind the finished expression and gives 0.
    // Blanks at the end do not count as text left over, so =SUM(1,2) followed by two spaces still
    // gives 1.
    static const struct {
        const wchar_t* text;
        int result;
    } cases[] = {
        {L"=1)", 0},
        {L"=SUM(1,2))", 0},
        {L"=SUM(1,2)  ", 1},
        {L"=(1)", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        for (int version : {FORMULA_BIFF8, FORMULA_BIFF5}) {
            Compiled compiled = CompileText(c.text, CLASS_VALUE, version, TARGET_WORKBOOK, SHEET1);
            EXPECT_EQ(c.result, compiled.result);
        }
    }
}

TEST_F(FormulaCompilerTest, LimitsGiveEmptyTokensNotOverruns)
{
    std::wstring longSum = L"=1";
    while (longSum.size() < 1200) longSum += L"+1";                      // four bytes a term: more than 1,024
    // The array has 121 values. With three bytes for its size that makes 3 + 121 * 9 = 1,092 bytes
    // of data, while its token stays at eight, so this case reaches the limit of the data buffer
    // and not that of the tokens.
    std::wstring wideArray = L"={1";
    for (int i = 0; i < 120; i++) wideArray += L",1";                   // nine bytes a value
    wideArray += L"}";
    // This text and the next nest 3,000 levels deep, one in parentheses and one in signs. The
    // compiler has to give up with a result of 0 and not run out of stack.
    std::wstring deep = std::wstring(3000, L'(') + L"1" + std::wstring(3000, L')');
    std::wstring signs = L"=" + std::wstring(3000, L'-') + L"A1";
    std::wstring fitsWithMark = L"=RAND()";
    while (fitsWithMark.size() < 515) fitsWithMark += L"+1";   // 3 + 4 x 254 + 4 = 1,023 bytes
    // A string token stores its length in one byte, so 255 characters are the most it can hold.
    // The pair of texts stands on both sides of that limit.
    std::wstring longString = L"=\"" + std::wstring(256, L'x') + L"\"";
    std::wstring longestString = L"=\"" + std::wstring(255, L'x') + L"\"";
    static const struct {
        const wchar_t* name;
        int version;
        int result;
    } cases[] = {
        {L"sum", FORMULA_BIFF8, 0},
        {L"array", FORMULA_BIFF8, 0},
        {L"deep", FORMULA_BIFF8, 0},
        {L"signs", FORMULA_BIFF8, 0},
        {L"mark", FORMULA_BIFF8, 1},
        {L"string", FORMULA_BIFF8, 0},
        {L"string", FORMULA_BIFF5, 0},
        {L"longest", FORMULA_BIFF8, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring name = c.name;
        // The table names its texts by a word because they are built at run time. A word that is
        // not listed here falls through to longestString, so a new text needs its own branch.
        const std::wstring& text = name == L"sum"      ? longSum
                                   : name == L"array"  ? wideArray
                                   : name == L"deep"   ? deep
                                   : name == L"signs"  ? signs
                                   : name == L"mark"   ? fitsWithMark
                                   : name == L"string" ? longString
                                                       : longestString;
        Compiled compiled = CompileText(text.c_str(), CLASS_VALUE, c.version);
        EXPECT_EQ(c.result, compiled.result);
        if (c.result) {
            // Success is not enough: the text has to come back whole, which shows that nothing was
            // dropped near the limit.
            EXPECT_LE(compiled.tokens.size(), (size_t)FORMULA_TOKEN_CAPACITY);
            EXPECT_EQ(text, TextOfTokens(compiled.tokens, compiled.data, c.version));
        } else {
            // A refused formula leaves no partial output, so a caller that writes by the lengths
            // writes nothing.
            EXPECT_EQ(0u, compiled.tokens.size());
            EXPECT_EQ(0u, compiled.data.size());
        }
    }
    // One term more and the volatile mark no longer fits.
    Compiled full = CompileText((fitsWithMark + L"+1").c_str());
    // The formula tokens alone would fit, at 3 + 4 * 255 = 1,023 bytes. The mark's four bytes
    // bring them to 1,027, so the mark has to be counted in the check as well.
    EXPECT_EQ(0, full.result);
    EXPECT_EQ(0u, full.tokens.size());
}

// This overload returns the token length itself, with 0 for failure, and takes the buffer sizes
// from the caller. It is also stricter than the file form: =(1 is refused here, whereas the file
// form stores such a text as a string.
TEST_F(FormulaCompilerTest, ModelFormHoldsModelSheetIndexes)
{
    // The add-in makes the two numberings differ. Without it Sheet2 would be 1 both as a sheet
    // index and as an EXTERNSHEET entry, and a mix-up would pass unnoticed. A sheet-level name
    // still uses the entry number, 1 + 6 = 7.
    UseAddIns({L"EDATE"});
    static const struct {
        const wchar_t* text;
        // This is the size the compiler is told, not the size of the buffer. The last two cases
        // show that an exact fit is accepted: =Rate*2 needs 5 + 3 + 1 = 9 bytes.
        int tokenCapacity;
        const char* tokens;     // NULL: nothing compiled
    } cases[] = {
        {L"=Sheet2!A1", 1024, "5A 01 00 00 00 00 C0"},                     // the file form writes 02 00 here
        {L"=Sheet2!A1:B2", 1024, "5B 01 00 00 00 01 00 00 C0 01 C0"},
        {L"=!A1", 1024, "5A 00 00 00 00 00 C0"},                           // the active sheet
        {L"=Rate*2", 1024, "43 01 00 00 00 1E 02 00 05"},
        {L"=Sheet2!Local", 1024, "59 07 00 02 00 00 00"},
        {L"Sheet2!A1,Sheet1!B1", 1024, "5A 01 00 00 00 00 C0 3A 00 00 00 00 01 C0 10"},
        {L"=Rate+", 1024, NULL},                                           // the checker refuses it
        {L"=(1", 1024, NULL},
        {L"", 1024, NULL},
        {L"=Rate*2", 8, NULL},                                             // nine bytes do not fit in eight
        {L"=Rate*2", 9, "43 01 00 00 00 1E 02 00 05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        uint8_t tokens[1024];
        uint8_t extra[1024];
        uint16_t length = CompileFormula(SHEET1, c.text, tokens, c.tokenCapacity, extra, 1024);
        EXPECT_EQ(c.tokens ? DescribeBytes(HexBytes(c.tokens)) : "", DescribeBytes(tokens, length));
    }
    uint8_t tokens[1024];
    uint8_t extra[8];
    EXPECT_EQ(0, CompileFormula(SHEET1, L"={1,2}", tokens, 1024, extra, 8));   // the data does not fit
    EXPECT_EQ(8, CompileFormula(SHEET1, L"={1}", tokens, 1024, extra, 12));
    EXPECT_EQ(0, CompileFormula(SHEET1, NULL, tokens, 1024, extra, 12));
}

// The search has to step from token to token, since the bytes of a call can also occur inside a
// string. In 17 01 00 41 3F 00 BIFF8 reads a length, a flag and the letter 41, and then meets no
// known token. BIFF5 has no flag, so its one character is 00 and 41 3F 00 is a call of function
// 63. Both need the right layout to come out as listed.
TEST_F(FormulaCompilerTest, DetectsVolatileCallsByWalkingTheLayout)
{
    static const uint16_t numbers[] = {125, 148, 244, 74, 78, 63, 221};
    static const struct {
        const char* tokens;
        TokenLayout layout;
        int found;
    } cases[] = {
        {"41 7D 00", LAYOUT_BIFF8, 1},
        {"24 00 00 00 C0 1E 01 00 42 02 94 00", LAYOUT_BIFF8, 1},        // INDIRECT as tFuncVar
        {"22 01 F4 00", LAYOUT_BIFF8, 1},
        {"61 DD 00", LAYOUT_BIFF5, 1},
        {"41 18 00", LAYOUT_BIFF8, 0},
        {"42 01 4E 80", LAYOUT_BIFF8, 0},                                 // the command 78 is not OFFSET
        {"17 01 00 41 3F 00", LAYOUT_BIFF8, 0},                           // "A" then unknown bytes
        {"17 01 00 41 3F 00", LAYOUT_BIFF5, 1},                           // a one-byte string, then RAND
        {"17 01 00 41 3F 00", LAYOUT_POCKET, 0},
        {"1E 01 00 41", LAYOUT_BIFF8, 0},                                 // a cut-off call is no call
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tokens);
        std::vector<uint8_t> bytes = HexBytes(c.tokens);
        // The guarded copy makes the cut-off case meaningful: its last byte, 41, announces a
        // function number that is not there, and a walk that read on for it would leave the block.
        GuardedBlock guarded(bytes);
        // The 7 is the number of entries in numbers and has to change with that list.
        EXPECT_EQ(c.found, HasVolatileCall(guarded.data(), guarded.length(), numbers, 7, c.layout));
    }
}

// Text through tokens and back: the canonical text, in each version.
struct RoundTripCase {
    const wchar_t* text;
    const wchar_t* biff8;   // NULL: the text itself
    const wchar_t* biff5;   // NULL: as in BIFF8
    const wchar_t* pocket;  // NULL: as in BIFF5
};

// Compiles each text in three forms and two operand classes and expects the decoder to give one
// text for both classes, since the class changes token bytes but not what the formula says.
void CheckRoundTrips(const RoundTripCase* cases, size_t count, int sheet = SHEET1)
{
    static const struct {
        int version;
        int target;
        int fileKind;
    } forms[] = {{FORMULA_BIFF8, TARGET_WORKBOOK, 2}, {FORMULA_BIFF5, TARGET_WORKBOOK, 2}, {FORMULA_BIFF5, TARGET_POCKET, 1}};
    for (const auto& form : forms) {
        // Two of the forms are BIFF5 and TextOfTokens is told only the version, so the workbook's
        // fileKind has to say which of them the tokens are in. It keeps the last form's value, 1,
        // afterwards.
        CurrentWorkbook()->fileKind = form.fileKind;
        for (size_t i = 0; i < count; i++) {
            const RoundTripCase& c = cases[i];
            SCOPED_TRACE(testing::Message() << "version " << form.version << ", target " << form.target);
            SCOPED_TRACE(c.text);
            // The expected text is narrowed step by step. For =A1:IV65536 BIFF8 expects the text
            // itself, BIFF5 its own entry ending in IV16384, and the pocket form, being BIFF5 as
            // well with no entry of its own, the same.
            const wchar_t* expected = c.biff8 ? c.biff8 : c.text;
            if (form.version == FORMULA_BIFF5 && c.biff5) expected = c.biff5;
            if (form.target == TARGET_POCKET && c.pocket) expected = c.pocket;
            for (OperandClass operandClass : {CLASS_VALUE, CLASS_REFERENCE}) {
                Compiled compiled = CompileText(c.text, operandClass, form.version, form.target, sheet);
                // A failed assertion leaves this function only: the remaining cases are skipped,
                // but the calling test goes on.
                ASSERT_EQ(1, compiled.result);
                EXPECT_EQ(expected, TextOfTokens(compiled.tokens, compiled.data, form.version));
            }
        }
    }
}

// References over a range of sheets, as the token decoder writes them: BIFF8
// numbers each range after the other EXTERNSHEET entries, BIFF5 holds it in
// the token.
TEST_F(FormulaCompilerTest, ReferencesOverARangeOfSheets)
{
    // The list of ranges is global and grows as formulas are compiled. It has to be empty here for
    // the first range to get entry 8, right after sheets 0 to 5, the sheet-level names at 6 and
    // the last entry at 7.
    ExternSheetRanges.count = 0;
    static const BytesCase biff8[] = {
        {L"=Sheet1:Sheet2!A1", "5A 08 00 00 00 00 C0", ""},     // after the six sheets, the sheet-level names, the last
    };
    CheckCompiled(biff8, sizeof biff8 / sizeof biff8[0], CLASS_VALUE, FORMULA_BIFF8);
    // BIFF5 needs no new entry: FF FF is -1 for Sheet1, and the token itself holds the first and
    // last sheet, 0 and 1.
    static const BytesCase biff5[] = {
        {L"=Sheet1:Sheet2!A1", "5A FF FF 00*8 00 00 01 00 00 C0 00", ""},
    };
    CheckCompiled(biff5, sizeof biff5 / sizeof biff5[0], CLASS_VALUE, FORMULA_BIFF5);
    static const RoundTripCase cases[] = {
        {L"=SUM(Sheet1:Sheet2!A1:B2)", NULL, NULL, NULL},
        {L"='My Sheet':Sheet2!B3", L"=Sheet2:'My Sheet'!B3", NULL, NULL},
        {L"=COUNT(Sheet1:'My Sheet'!$C$1,Sheet2!A1)", NULL, NULL, NULL},
    };
    CheckRoundTrips(cases, sizeof cases / sizeof cases[0]);
    // The ranges would otherwise outlive this test and shift the entry numbers that later tests
    // expect.
    ExternSheetRanges.count = 0;
}

// Calls of functions this program does not know, which files list as
// EXTERNNAMEs, and of defined names keep their names and arguments.
TEST_F(FormulaCompilerTest, CallsOfUnknownFunctionsAndNamesKeepTheirArguments)
{
    Workbook* book = CurrentWorkbook();
    for (const wchar_t* name : {L"Comment", L"_xlfn.ERROR.TYPE"}) {
        // The array is grown through a local pointer, and the workbook takes it over only once
        // that has succeeded, so a failure leaves the old list in place.
        WCHAR** grown = book->addins;
        ASSERT_TRUE(ReallocOrComplain(&grown, (size_t)(book->addinCount + 1) * sizeof(WCHAR*)));
        book->addins = grown;
        // The new string goes into the slot at the old count, which the same expression then
        // raises. The workbook owns the copy.
        ASSERT_TRUE(DupString(&book->addins[book->addinCount++], name));
    }
    // The string "x(" has a parenthesis inside its quotes, which must not be taken for the start
    // of a call or upset the matching of the real ones.
    static const RoundTripCase cases[] = {
        {L"=Comment(A1)", NULL, NULL, NULL},
        {L"=_xlfn.ERROR.TYPE(D6)", NULL, NULL, NULL},
        {L"=Comment(A1,\"x(\",B2:C3)+1", NULL, NULL, NULL},
        {L"=SUM(Comment(A1),2)", NULL, NULL, NULL},
        {L"=Rate(A1)", NULL, NULL, NULL},
        // A name without a definition is still a name, not a string.
        {L"=Later*2", NULL, NULL, NULL},
    };
    DefinedName* grown = book->names;
    ASSERT_TRUE(ReallocOrComplain(&grown, (size_t)(book->nameCount + 1) * sizeof(DefinedName)));
    book->names = grown;
    // Grown memory is not cleared, so the record is zeroed before its name is set. That leaves it
    // without a definition and with scope 0, a name of the whole workbook.
    memset(&book->names[book->nameCount], 0, sizeof(DefinedName));
    ASSERT_TRUE(DupString(&book->names[book->nameCount++].name, L"Later"));
    CheckRoundTrips(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(FormulaCompilerTest, RoundTripsGiveCanonicalText)
{
    // A code page that holds every character, so that BIFF5 text comes back whole.
    CurrentWorkbook()->conversionCodePage = CP_UTF8;
    AddName(L"Mac", L"=Macro1!$A$1");
    UseAddIns({L"EDATE", L"WORKDAY"});
    // In most rows the text is already canonical and has to come back as it was. The others show
    // what is normalised: blanks go, names and functions take their proper case, corners of an
    // area are put in order, ".." becomes ":" and =5%3 turns into a MOD call. BIFF5 keeps rows in
    // 14 bits below the two flags, so row 16,384, stored as 16,383, is its last.
    static const RoundTripCase cases[] = {
        {L"=1+2*3", NULL, NULL, NULL},
        {L"=(1+2)*3", NULL, NULL, NULL},
        {L"=1-2-3", NULL, NULL, NULL},
        {L"=1-(2-3)", NULL, NULL, NULL},
        {L"=2^3^2", NULL, NULL, NULL},
        {L"=2^(3^2)", NULL, NULL, NULL},
        {L"=-A1^2", NULL, NULL, NULL},
        {L"=+A1", NULL, NULL, NULL},
        {L"=-(-A1)", NULL, NULL, NULL},
        {L"=--A1", NULL, NULL, NULL},
        {L"=50%", NULL, NULL, NULL},
        {L"=-5%", NULL, NULL, NULL},
        {L"=A1%%", NULL, NULL, NULL},
        {L"=5%3", L"=MOD(5,3)", NULL, NULL},
        {L"=A1&\"x\"", NULL, NULL, NULL},
        {L"=A1=B1", NULL, NULL, NULL},
        {L"=A1<>B1", NULL, NULL, NULL},
        {L"=A1<=B1", NULL, NULL, NULL},
        {L"=A1>=B1", NULL, NULL, NULL},
        {L"=A1<B1", NULL, NULL, NULL},
        {L"=A1>B1", NULL, NULL, NULL},
        {L"=A1/B1*C1", NULL, NULL, NULL},
        {L"=1&2=3", NULL, NULL, NULL},
        {L"=A1:B2 B1:C3", NULL, NULL, NULL},
        {L"=SUM((A1,B1))", NULL, NULL, NULL},
        {L"=SUM((A1:B2,C3),D4)", NULL, NULL, NULL},
        {L"=A1:B1:C1", NULL, NULL, NULL},
        {L"=$A$1", NULL, NULL, NULL},
        {L"=A$1", NULL, NULL, NULL},
        {L"=$A1", NULL, NULL, NULL},
        {L"=$A$1:B$2", NULL, NULL, NULL},
        {L"=IV16384", NULL, NULL, NULL},
        {L"=A1:IV65536", NULL, L"=A1:IV16384", NULL},     // BIFF5 rows end at 16,384
        {L"=Sheet2!A1", NULL, NULL, NULL},
        {L"=Sheet2!$A$1:B2", NULL, NULL, NULL},
        {L"='My Sheet'!A1", NULL, NULL, NULL},
        {L"='It''s'!B2", NULL, NULL, NULL},
        {L"=Macro1!A1+Sheet2!A1", NULL, NULL, NULL},
        {L"=!A1", NULL, NULL, NULL},
        {L"=!A1:B2", NULL, L"=Sheet1!A1:B2", NULL},
        {L"={1,2;3,4}", NULL, NULL, NULL},
        {L"={\"a\",TRUE;#N/A,-1.5}", NULL, NULL, NULL},
        {L"=SUM({1,2})", NULL, NULL, NULL},
        {L"=SUM(A1:A3)", NULL, NULL, NULL},
        {L"=SUM(A1,B2,C3)", NULL, NULL, NULL},
        {L"=IF(A1,,2)", NULL, NULL, NULL},
        {L"=IF(A1,)", NULL, NULL, NULL},
        {L"=NOW()", NULL, NULL, NULL},
        {L"=TRUE()", NULL, NULL, NULL},
        {L"=COLUMN()", NULL, NULL, NULL},
        {L"=BEEP()", NULL, NULL, NULL},
        {L"=ROUND(A1*2,2)", NULL, NULL, NULL},
        {L"=CHOOSE(2,A1,B1)", NULL, NULL, NULL},
        {L"=EDATE(A1,1)", NULL, NULL, NULL},
        {L"=WORKDAY(A1,2,B1:B3)+1", NULL, NULL, NULL},
        {L"=Mac(1,2)", NULL, NULL, NULL},
        {L"=Mac()", NULL, NULL, NULL},
        {L"=Rate*2", NULL, NULL, NULL},
        {L"=Sheet2!Local", NULL, NULL, NULL},
        {L"=#DIV/0!", NULL, NULL, NULL},
        {L"=#N/A", NULL, NULL, NULL},
        {L"=#NULL!", NULL, NULL, NULL},
        {L"=TRUE", NULL, NULL, NULL},
        {L"=FALSE", NULL, NULL, NULL},
        {L"=\"abc\"", NULL, NULL, NULL},
        {L"=\"\"", NULL, NULL, NULL},
        {L"=\"\u00E9t\u00E9\"", NULL, NULL, NULL},
        {L"=\"\uC548\uB155\"", NULL, NULL, NULL},      // BIFF5 text goes through the code page
        {L"=0.5", NULL, NULL, NULL},
        {L"=1E+020", NULL, NULL, NULL},
        {L"=123456789012345", NULL, NULL, NULL},
        {L"=-0.25", NULL, NULL, NULL},
        {L"=70000", NULL, NULL, NULL},
        {L"= 1 + 2", L"=1+2", NULL, NULL},
        {L"=a1", L"=A1", NULL, NULL},
        {L"=sum(a1:b2)", L"=SUM(A1:B2)", NULL, NULL},
        {L"=B3:A1", L"=A1:B3", NULL, NULL},
        {L"=A1..B2", L"=A1:B2", NULL, NULL},
        {L"=sheet2!a1", L"=Sheet2!A1", NULL, NULL},
        {L"=A1 -1", L"=A1-1", NULL, NULL},
        {L"=A1:B2  B1:C3", L"=A1:B2 B1:C3", NULL, NULL},
        {L"=rate", L"=Rate", NULL, NULL},
        {L"=1e20", L"=1E+020", NULL, NULL},
        {L"=- 1", L"=-1", NULL, NULL},
        {L"=Sheet1!Rate", L"=Rate", NULL, NULL},
        {L"A1", L"=A1", NULL, NULL},
    };
    CheckRoundTrips(cases, sizeof cases / sizeof cases[0]);
    // A sheet-level name of the formula's own sheet needs no sheet.
    static const RoundTripCase local[] = {{L"=Local", NULL, NULL, NULL}, {L"=Sheet2!Local", NULL, NULL, NULL}};
    // Compiled on Sheet2, the bare name stays bare, and a sheet that was typed is kept although it
    // is the formula's own.
    CheckRoundTrips(local, 2, SHEET2);
}

TEST_F(FormulaCompilerTest, RoundTripsUnderTheRegionalSeparators)
{
    // The locale has to be set before the texts are compiled, as it decides how they are split.
    // Here the comma is the decimal sign, so arguments and unions are parted by semicolons and
    // array columns by points: {1,5.2} is one row holding 1.5 and 2, and {1.2;3.4} is two rows of
    // two.
    SetTestLocale(TEST_LOCALE_COMMA);
    static const RoundTripCase cases[] = {
        {L"=SUM(A1;B2;C3)", NULL, NULL, NULL},
        {L"=SUM((A1;B1))", NULL, NULL, NULL},
        {L"=ROUND(2,5;0)", NULL, NULL, NULL},
        {L"={1.2;3.4}", NULL, NULL, NULL},
        {L"={1,5.2}", NULL, NULL, NULL},
        {L"=IF(A1;;2)", NULL, NULL, NULL},
    };
    CheckRoundTrips(cases, sizeof cases / sizeof cases[0]);
}

// The formula column of the sample that two other spreadsheet programs
// computed: the second field of each line, quotes undoubled.
std::vector<std::wstring> ReadSampleFormulas()
{
    std::vector<std::wstring> formulas;
    FILE* file = fopen(CELLVANE_TEST_DATA "/formulas-sample.csv", "rb");
    // A missing file gives an empty list, which the calling test reports through its check on the
    // count.
    if (!file) return formulas;
    std::string bytes;
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, n);
    fclose(file);
    // UTF-8 text never has more UTF-16 units than bytes, so this size is enough for the
    // conversion. The next statement converts into the buffer and then cuts it to the length
    // returned.
    std::wstring text(bytes.size(), L'\0');
    text.resize((size_t)MultiByteToWideChar(CP_UTF8, 0, bytes.data(), (int)bytes.size(), &text[0], (int)text.size()));
    std::wstring field;
    int column = 0, quoted = 0;
    for (size_t i = 0; i < text.size(); i++) {
        wchar_t c = text[i];
        // Inside quotes a doubled quote stands for one, and i++ skips its partner. The field
        // "=""a""" opens with its first quote, turns two pairs into single quotes and closes with
        // its last, which gives ="a". This test has to come before the plain quote below, or each
        // pair would close and reopen the field.
        if (quoted && c == L'"' && i + 1 < text.size() && text[i + 1] == L'"') {
            field += c;
            i++;
        } else if (c == L'"') {
            quoted = !quoted;
        } else if (!quoted && (c == L',' || c == L'\n')) {
            // Column 1 is the second field. Requiring a leading = passes over a heading or a plain
            // value there.
            if (column == 1 && !field.empty() && field[0] == L'=') formulas.push_back(field);
            field.clear();
            column = c == L'\n' ? 0 : column + 1;
        } else if (c != L'\r') {
            // A comma or line feed inside quotes also ends up here and stays part of the field,
            // while carriage returns are dropped everywhere.
            field += c;
        }
    }
    return formulas;
}

TEST_F(FormulaCompilerTest, EverySampleFormulaComesBackUnchanged)
{
    std::vector<std::wstring> formulas = ReadSampleFormulas();
    // Without this check an unreadable sample would leave the loop with nothing to do and the test
    // would pass.
    ASSERT_GT(formulas.size(), 100u) << "the sample could not be read";
    for (const std::wstring& formula : formulas) {
        SCOPED_TRACE(formula);
        // Entering the formula notes the add-in functions it calls.
        Cell cell = {};
        // The cell only borrows the text, which still belongs to formula. For that reason just the
        // precedents, which the scan allocates, are freed below.
        cell.inputText = (WCHAR*)formula.c_str();
        ScanFormulaPrecedents(SHEET1, &cell);
        FreeAndNull(&cell.precedents);
        for (int version : {FORMULA_BIFF8, FORMULA_BIFF5}) {
            Compiled compiled = CompileText(formula.c_str(), CLASS_VALUE, version);
            // The assertion ends the test at the first formula that does not compile, and the
            // trace names it; a text that merely comes back different is reported and the loop
            // goes on.
            ASSERT_EQ(1, compiled.result);
            EXPECT_EQ(formula, TextOfTokens(compiled.tokens, compiled.data, version));
        }
    }
}

}  // namespace
