// Token sizes in the three layouts and the text of token strings: operators,
// operands, functions, names, 3-D references through both numberings, and
// hostile strings, which must neither read past their bytes (every string is
// read from guarded bytes) nor give a half-made text.
#include "tests/files/token_test_support.h"

namespace {

class FormulaTokensTest : public TokenTest {};

TEST_F(FormulaTokensTest, TokenSizesFollowTheLayout)
{
    static const struct {
        const char* bytes;
        TokenLayout layout;
        int size;           // 0: the token runs past its bytes
    } cases[] = {
        {"19 04 03 00 0A 00 14 00 1E 00 28 00", LAYOUT_BIFF8, 12},     // choose with three offsets and the end
        {"19 01 00 00", LAYOUT_BIFF5, 4},
        {"17 04 01 41 00 42 00 43 00 44 00", LAYOUT_BIFF8, 11},
        {"17 04 00 41 42 43 44", LAYOUT_BIFF8, 7},
        {"17 04 41 42 43 44", LAYOUT_BIFF5, 6},
        {"17 04 01 41 00 42 00 43 00 44 00", LAYOUT_POCKET, 11},       // BIFF8 strings in BIFF5 layouts
        {"1A", LAYOUT_BIFF8, 1},
        {"20 00", LAYOUT_BIFF8, 1},                                     // tArray has no reference class
        {"40 00*7", LAYOUT_BIFF8, 8},
        {"60 00*7", LAYOUT_BIFF5, 8},
        {"23 01 00 00 00", LAYOUT_BIFF8, 5},
        {"43 01 00 00*12", LAYOUT_BIFF5, 15},
        {"44 00 00 00 C0", LAYOUT_BIFF8, 5},
        {"64 00 C0 00", LAYOUT_BIFF5, 4},
        {"45 00*8", LAYOUT_BIFF8, 9},
        {"25 00*6", LAYOUT_POCKET, 7},
        {"5A 00*6", LAYOUT_BIFF8, 7},
        {"3A 00*17", LAYOUT_BIFF5, 18},
        {"3B 00*10", LAYOUT_BIFF8, 11},
        {"7B 00*20", LAYOUT_BIFF5, 21},
        {"39 00*6", LAYOUT_BIFF8, 7},
        {"39 00*24", LAYOUT_BIFF5, 25},
        {"62 02 04 00", LAYOUT_BIFF8, 4},
        {"41 4A 00", LAYOUT_BIFF5, 3},
        {"18 01 00 00 00 00", LAYOUT_BIFF8, 6},
        {"18 1D 00 00 00 00", LAYOUT_BIFF8, 6},
        {"18 0A 00*13", LAYOUT_BIFF8, 15},
        {"18 05", LAYOUT_BIFF8, 1},                                     // other sub-ids: the id byte alone
        {"18", LAYOUT_BIFF8, 1},
        {"26 00 00 00 00 09 00", LAYOUT_BIFF8, 7},                      // the sub-expression is not part of it
        {"2E 09 00", LAYOUT_BIFF8, 3},
        {"7E", LAYOUT_BIFF8, 1},
        {"FF", LAYOUT_BIFF8, 1},
        {"1E 01", LAYOUT_BIFF8, 0},
        {"17 05 00 41 42", LAYOUT_BIFF8, 0},
        {"17 02 01 41 00 42", LAYOUT_BIFF8, 0},
        {"17", LAYOUT_BIFF8, 0},
        {"17 02 41", LAYOUT_BIFF5, 0},
        {"19 04 FF FF 00 00", LAYOUT_BIFF8, 0},
        {"19 10 00", LAYOUT_BIFF8, 0},
        {"3A 00 00 00 00 00", LAYOUT_BIFF8, 0},
        {"24 00 00 00 C0", LAYOUT_BIFF5, 4},                            // the same bytes hold a longer token in BIFF8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::vector<uint8_t> bytes = HexBytes(c.bytes);
        GuardedBlock guarded(bytes);
        EXPECT_EQ(c.size, FormulaTokenSize(guarded.data(), 0, guarded.length(), c.layout));
    }
}

TEST_F(FormulaTokensTest, ErrorBytesMapToErrorCodes)
{
    static const struct {
        int code;
        uint8_t byte;
    } cases[] = {
        {ERR_NULL, 0}, {ERR_DIV0, 7}, {ERR_VALUE, 15}, {ERR_REF, 23}, {ERR_NAME, 29}, {ERR_NUM, 36}, {ERR_NA, 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.byte, ErrorCodeToTokenByte(c.code));
        EXPECT_EQ(c.code, TokenByteToErrorCode(c.byte));
    }
    EXPECT_EQ(ERR_NA, TokenByteToErrorCode(1));
    EXPECT_EQ(ERR_NA, TokenByteToErrorCode(255));
    EXPECT_EQ(42, ErrorCodeToTokenByte(99));
}

struct TextCase {
    const char* tokens;
    const char* data;
    const wchar_t* text;
};

void CheckTexts(const TextCase* cases, size_t count, int version, FormulaTokenSource source, int baseRow = 0,
                       int baseColumn = 0)
{
    for (size_t i = 0; i < count; i++) {
        const TextCase& c = cases[i];
        SCOPED_TRACE(c.tokens);
        EXPECT_EQ(c.text, TextOfTokens(HexBytes(c.tokens), HexBytes(c.data), version, source, baseRow, baseColumn));
    }
}

TEST_F(FormulaTokensTest, ReadsOperatorsAndOperands)
{
    static const TextCase cases[] = {
        {"24 00 00 00 C0 1E 02 00 05 1E 03 00 03", "", L"=A1*2+3"},
        {"1E 01 00 1E 02 00 03 15 1E 03 00 05", "", L"=(1+2)*3"},
        {"1E 05 00 13 14", "", L"=-5%"},
        {"44 00 00 00 C0 12", "", L"=+A1"},
        {"24 00 00 00 00", "", L"=$A$1"},
        {"24 01 00 01 80", "", L"=$B2"},
        {"44 FF FF FF 40", "", L"=IV$65536"},
        {"25 00 00 02 00 00 C0 01 00", "", L"=A1:$B$3"},
        {"25 00 00 01 00 00 C0 01 C0 25 00 00 02 00 01 C0 02 C0 0F", "", L"=A1:B2 B1:C3"},
        {"24 00 00 00 C0 24 00 00 01 C0 10 15", "", L"=(A1,B1)"},
        {"24 00 00 00 C0 24 00 00 01 C0 11", "", L"=A1:B1"},
        {"1E 01 00 1E 02 00 04", "", L"=1-2"},
        {"1E 01 00 1E 02 00 06", "", L"=1/2"},
        {"1E 01 00 1E 02 00 07", "", L"=1^2"},
        {"1E 01 00 1E 02 00 08", "", L"=1&2"},
        {"1E 01 00 1E 02 00 09", "", L"=1<2"},
        {"1E 01 00 1E 02 00 0A", "", L"=1<=2"},
        {"1E 01 00 1E 02 00 0B", "", L"=1=2"},
        {"1E 01 00 1E 02 00 0C", "", L"=1>=2"},
        {"1E 01 00 1E 02 00 0D", "", L"=1>2"},
        {"1E 01 00 1E 02 00 0E", "", L"=1<>2"},
        {"1F 00 00 00 00 00 00 04 40", "", L"=2.5"},
        {"1F 00 00 00 00 00 00 F0 7F", "", L"=#NUM!"},                 // an infinity reads as the error it is
        {"1E FF FF", "", L"=65535"},
        {"1D 01", "", L"=TRUE"},
        {"1D 00", "", L"=FALSE"},
        {"1C 00", "", L"=#NULL!"},
        {"1C 07", "", L"=#DIV/0!"},
        {"1C 24", "", L"=#NUM!"},
        {"1C 2A", "", L"=#N/A"},
        {"1C 63", "", L"=#N/A"},                                        // no such error byte
        {"17 03 00 61 62 63", "", L"=\"abc\""},
        {"17 00 00", "", L"=\"\""},
        {"17 02 01 48 C5 00 AC", "", L"=\"\uC548\uAC00\""},
        {"17 03 00 61 00 62", "", L"=\"a,b\""},                         // a character 0 is the list separator
        {"2A 00 00 00 00", "", L"=#REF!"},
        {"4B 00*8", "", L"=#REF!"},
        {"3C 00*6", "", L"=#REF!"},
        {"3D 00*10", "", L"=#REF!"},
        {"16", "", L"="},
        {"1E 01 00 1A", "", L"=1"},                                     // unknown ids give nothing
        {"20 1E 01 00", "", L"=1"},                                     // a reference-class tArray is one unknown byte
        {"01 00 00 00 00", "", L"="},
        {"19 01 00 00 41 4A 00", "", L"=NOW()"},
        {"19 02 00 00 1E 01 00", "", L"=1"},                            // spacing attributes
        {"1E 01 00 19 04 01 00 04 00 08 00 1E 02 00 1E 03 00 42 03 64 00", "", L"=CHOOSE(1,2,3)"},
        {"26 00 00 00 00 09 00 25 00 00 01 00 00 C0 01 C0", "", L"=A1:B2"},
        {"29 09 00 25 00 00 01 00 00 C0 01 C0", "", L"=A1:B2"},
        {"27 00 00 00 00 09 00 25 00 00 01 00 00 C0 01 C0 1E 01 00", "", L"=1"},   // hidden with its sub-expression
        {"40 00*7", "01 01 00 01 00 00 00 00 00 00 F0 3F 01 00 00 00 00 00 00 00 40 "
                    "01 00 00 00 00 00 00 08 40 01 00 00 00 00 00 00 10 40", L"={1,2;3,4}"},
        {"60 00*7", "02 00 00 02 02 00 00 61 62 04 01 00*7 10 07 00*7", L"={\"ab\",TRUE,#DIV/0!}"},
        {"60 00*7 40 00*7 03", "00 00 00 04 00 00*7 00 00 00 10 2A 00*7", L"={FALSE}+{#N/A}"},
    };
    CheckTexts(cases, sizeof cases / sizeof cases[0], FORMULA_BIFF8, TOKENS_FROM_COMPILER);
}

TEST_F(FormulaTokensTest, ReadsFunctionCalls)
{
    static const TextCase cases[] = {
        {"24 00 00 00 C0 24 01 00 01 C0 24 02 00 02 C0 22 03 04 00", "", L"=SUM(A1,B2,C3)"},
        {"1E 05 00 1E 03 00 41 27 00", "", L"=MOD(5,3)"},
        {"1E 05 00 1E 03 00 42 02 27 00", "", L"=MOD(5,3)"},
        {"41 4A 00", "", L"=NOW()"},
        {"25 00 00 02 00 00 C0 00 C0 19 10 00 00", "", L"=SUM(A1:A3)"},
        {"24 00 00 00 C0 16 1E 02 00 42 03 01 00", "", L"=IF(A1,,2)"},
        {"24 00 00 00 C0 16 42 02 01 00", "", L"=IF(A1,)"},
        {"42 00 09 00", "", L"=COLUMN()"},
        {"22 00 00 80", "", L"=BEEP()"},                                // command bit 15 belongs to the index
        {"1E 01 00 22 01 00 00", "", L"=COUNT(1)"},
        {"1E 01 00 22 81 00 00", "", L"=COUNT(1)"},                     // bit 7 of the count is not counted
        // An unknown function number has no text that reads back: #N/A.
        {"21 FF 7F", "", L"=#N/A"},
        {"1E 01 00 1E 02 00 22 02 FE 7F", "", L"=#N/A"},
        {"1E 01 00 21 FF 7F 03", "", L"=#N/A"},
        {"1E 01 00 41 18 00 13", "", L"=-ABS(1)"},
    };
    CheckTexts(cases, sizeof cases / sizeof cases[0], FORMULA_BIFF8, TOKENS_FROM_COMPILER);
}

TEST_F(FormulaTokensTest, ReadsRelativeTokensFromTheBaseCell)
{
    static const struct {
        const char* tokens;
        int baseRow, baseColumn;
        const wchar_t* text;
        int version;
    } cases[] = {
        {"2C FF FF FF C0", 4, 2, L"=B4", FORMULA_BIFF8},                // one up and one left of C5
        {"2C FF FF FF C0", 0, 0, L"=IV65536", FORMULA_BIFF8},           // wraps round the sheet
        {"2C 02 00 03 00", 9, 9, L"=$D$3", FORMULA_BIFF8},              // absolute parts stay
        {"4C 02 00 03 80", 9, 9, L"=$D12", FORMULA_BIFF8},
        {"2D 00 00 01 00 00 C0 01 40", 1, 1, L"=B2:C$2", FORMULA_BIFF8},
        {"24 02 00 03 C0", 9, 9, L"=D3", FORMULA_BIFF8},                // tRef has no base
        {"2C FF FF FF", 0, 0, L"=IV16384", FORMULA_BIFF5},             // BIFF5 rows wrap at 16,384
        {"2C 01 C0 01", 3, 3, L"=E5", FORMULA_BIFF5},
        {"2D 00 80 01 C0 01 02", 0, 0, L"=$B1:C2", FORMULA_BIFF5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tokens);
        EXPECT_EQ(c.text, TextOfTokens(HexBytes(c.tokens), {}, c.version, TOKENS_FROM_FILE, c.baseRow, c.baseColumn));
    }
}

TEST_F(FormulaTokensTest, ReadsBiff5AndPocketLayouts)
{
    static const TextCase biff5[] = {
        {"24 00 C0 00", "", L"=A1"},
        {"24 00 00 00", "", L"=$A$1"},
        {"25 00 C0 02 80 00 01", "", L"=A1:$B3"},
        {"17 03 61 62 63", "", L"=\"abc\""},
        {"43 01 00 00*12", "", L"=Rate"},
        // BIFF5 arrays hold the plain column and row counts.
        {"40 00*7", "02 01 00 02 02 61 62 02 00", L"={\"ab\",\"\"}"},
        {"40 00*7", "01 02 00 01 00*6 F0 3F 01 00*7 40", L"={1;2}"},
        {"40 00*7", "01 00 00", L"=#N/A"},
    };
    CheckTexts(biff5, sizeof biff5 / sizeof biff5[0], FORMULA_BIFF5, TOKENS_FROM_FILE);

    CurrentWorkbook()->fileKind = 1;
    static const TextCase pocket[] = {
        {"17 02 01 41 00 42 00", "", L"=\"AB\""},
        {"17 02 00 41 42", "", L"=\"AB\""},
        {"24 00 C0 00", "", L"=A1"},
        {"40 00*7", "00 00 00 02 01 00 01 48 C5", L"={\"\uC548\"}"},
    };
    CheckTexts(pocket, sizeof pocket / sizeof pocket[0], FORMULA_BIFF5, TOKENS_FROM_FILE);
}

TEST_F(FormulaTokensTest, ReadsNamesAndThreeDReferencesOfTheCompiler)
{
    UseAddIns({L"EDATE", L"WORKDAY"});
    // With add-in names the sheets follow the add-in entry: sheet s is s + 1;
    // 7 is the entry of the sheet-level names and 8 the last entry.
    static const TextCase cases[] = {
        {"23 01 00 00 00", "", L"=Rate"},
        {"43 02 00 00 00", "", L"=Local"},                              // a plain tName shows no sheet
        {"23 03 00 00 00", "", L"="},                                   // no such name
        {"23 00 00 00 00", "", L"="},
        {"39 07 00 02 00 00 00", "", L"=Sheet2!Local"},
        {"39 07 00 01 00 00 00", "", L"=Rate"},
        {"39 00 00 01 00 00 00 24 00 00 00 C0 1E 01 00 42 03 FF 00", "", L"=EDATE(A1,1)"},
        {"39 00 00 02 00 00 00 42 01 FF 00", "", L"=WORKDAY()"},
        {"39 00 00 03 00 00 00 42 01 FF 00", "", L"=()"},              // beyond the add-in list
        {"23 01 00 00 00 1E 01 00 1E 02 00 42 03 FF 00", "", L"=Rate(1,2)"},
        {"3A 02 00 00 00 00 C0", "", L"=Sheet2!A1"},
        {"5A 01 00 00 00 00 00", "", L"=Sheet1!$A$1"},
        {"3A 03 00 01 00 01 C0", "", L"='My Sheet'!B2"},
        {"3A 04 00 00 00 00 C0", "", L"='It''s'!A1"},                  // inner apostrophes doubled
        {"3A 08 00 00 00 00 C0", "", L"=!A1"},                          // the entry of a bare "!"
        {"3A 00 00 00 00 00 C0", "", L"=#REF!"},                        // the add-in entry is no sheet
        {"3A 07 00 00 00 00 C0", "", L"=#REF!"},
        {"3B 02 00 00 00 01 00 00 C0 01 C0", "", L"=Sheet2!A1:B2"},
        {"3B 08 00 00 00 01 00 00 C0 01 C0", "", L"=!A1:B2"},
    };
    CheckTexts(cases, sizeof cases / sizeof cases[0], FORMULA_BIFF8, TOKENS_FROM_COMPILER);
}

TEST_F(FormulaTokensTest, ReadsThreeDReferencesThroughTheFilesTables)
{
    UseAddIns({L"EDATE"});
    // SUPBOOK 0 holds the add-ins, SUPBOOK 1 this workbook.
    static uint8_t addInRest[] = {0x01, 0x3A};
    static uint8_t ownRest[] = {0x01, 0x04};
    static const SupportingBook books[] = {{1, 2, addInRest, 0}, {6, 2, ownRest, 0}};
    // EXTERNSHEET: 0 the add-ins, 1 "My Sheet" to Sheet2, 2 no sheet, 3
    // Excel's 0xFFFF pair, 4 Sheet2, 5 a sheet the workbook lacks.
    std::vector<uint8_t> externSheets = HexBytes("06 00 00 00 FE FF FE FF 01 00 02 00 01 00 01 00 FE FF FE FF "
                                                 "01 00 FF FF FF FF 01 00 01 00 01 00 01 00 09 00 09 00");
    FileExternReferences = {externSheets.data(), (int)externSheets.size(), books, 2};
    static const TextCase cases[] = {
        {"3B 01 00 00 00 01 00 00 C0 01 C0", "", L"='My Sheet':Sheet2!A1:B2"},
        {"3B 02 00 00 00 01 00 00 C0 01 C0", "", L"=!A1:B2"},
        {"3B 03 00 00 00 01 00 00 C0 01 C0", "", L"=A1:B2"},            // a negative first sheet names none
        {"3A 03 00 00 00 00 C0", "", L"=Sheet1!A1"},                    // 0xFFFF is the first sheet here
        {"3A 02 00 04 00 00 C0", "", L"=!A5"},
        {"3A 04 00 00 00 00 00", "", L"=Sheet2!$A$1"},
        {"3A 05 00 00 00 00 C0", "", L"=#REF!"},
        {"3A 06 00 00 00 00 C0", "", L"=#REF!"},                        // beyond the table
        {"39 00 00 01 00 00 00 42 01 FF 00", "", L"=EDATE()"},
        {"39 04 00 02 00 00 00", "", L"=Sheet2!Local"},
        {"39 04 00 05 00 00 00", "", L"="},
        {"39 06 00 01 00 00 00", "", L"="},
    };
    CheckTexts(cases, sizeof cases / sizeof cases[0], FORMULA_BIFF8, TOKENS_FROM_FILE);

    // Without the tables a file's 3-D reference names nothing readable.
    FileExternReferences = {};
    EXPECT_EQ(L"=#REF!", TextOfTokens(HexBytes("3A 01 00 00 00 00 C0"), {}, FORMULA_BIFF8, TOKENS_FROM_FILE));
}

// Sheets of another workbook are not this workbook's; each SUPBOOK numbers
// its own EXTERNNAMEs from 1.
TEST_F(FormulaTokensTest, ReadsReferencesIntoOtherWorkbooksAsErrors)
{
    UseAddIns({L"EDATE", L"WORKDAY"});
    static uint8_t otherRest[] = {0x03, 0x00, 0x01, 'a', 'b', 'c'};
    static uint8_t addInRest[] = {0x01, 0x3A};
    static uint8_t ownRest[] = {0x01, 0x04};
    static const SupportingBook books[] = {{1, 6, otherRest, 0}, {1, 2, addInRest, 1}, {6, 2, ownRest, 2}};
    // EXTERNSHEET: 0 the add-ins, 1 the other workbook's first sheet, 2 Sheet2.
    std::vector<uint8_t> externSheets = HexBytes("03 00 01 00 FE FF FE FF 00 00 00 00 00 00 02 00 01 00 01 00");
    FileExternReferences = {externSheets.data(), (int)externSheets.size(), books, 3};
    static const TextCase cases[] = {
        {"39 00 00 01 00 00 00 42 01 FF 00", "", L"=WORKDAY()"},
        {"3A 01 00 00 00 00 C0", "", L"=#REF!"},
        {"3B 01 00 00 00 01 00 00 C0 01 C0", "", L"=#REF!"},
        {"3A 02 00 00 00 00 C0", "", L"=Sheet2!A1"},
    };
    CheckTexts(cases, sizeof cases / sizeof cases[0], FORMULA_BIFF8, TOKENS_FROM_FILE);
}

TEST_F(FormulaTokensTest, ReadsBiff5ThreeDReferencesAndExternalNames)
{
    UseAddIns({L"EDATE"});
    static const TextCase cases[] = {
        {"3A FE FF 00*8 01 00 01 00 00 C0 00", "", L"=Sheet2!A1"},
        {"3A FE FF 00*8 02 00 01 00 00 00 01", "", L"='My Sheet':Sheet2!$B$1"},
        {"3A 05 00 00*8 01 00 01 00 00 C0 00", "", L"=!A1"},           // a non-negative index names no sheet
        {"3A FE FF 00*8 FF FF FF FF 00 C0 00", "", L"=#REF!"},
        {"3B FD FF 00*8 02 00 02 00 00 C0 01 C0 00 01", "", L"='My Sheet'!A1:B2"},
        {"3B 05 00 00*8 00 00 00 00 00 C0 01 C0 00 01", "", L"=Sheet1!A1:B2"},
        {"39 F8 FF 00*8 02 00 00*12", "", L"=Sheet2!Local"},
        {"39 01 00 00*8 01 00 00*12 1E 01 00 42 02 FF 00", "", L"=EDATE(1)"},
    };
    CheckTexts(cases, sizeof cases / sizeof cases[0], FORMULA_BIFF5, TOKENS_FROM_FILE);
}

TEST_F(FormulaTokensTest, LabelTokensShowTheCellsEnteredText)
{
    PutValue(SHEET1, 2, 1, TextValue(L"x"), L"'Total");
    PutValue(SHEET1, 3, 1, TextValue(L"x"), L"Net");
    static const TextCase cases[] = {
        {"18 02 02 00 01 00", "", L"=Total"},                           // without the leading apostrophe
        {"18 03 03 00 01 00", "", L"=Net"},
        {"18 0A 03 00 01 00 00*9", "", L"=Net"},
        {"18 06 09 00 09 00 1E 01 00", "", L"=1"},                      // a cell without text gives nothing
        {"18 01 03 00 01 00 1E 01 00", "", L"=1"},                      // other sub-ids are skipped
    };
    CheckTexts(cases, sizeof cases / sizeof cases[0], FORMULA_BIFF8, TOKENS_FROM_FILE);
}

TEST_F(FormulaTokensTest, ReadsUnderTheRegionalSeparators)
{
    SetTestLocale(TEST_LOCALE_COMMA);
    static const TextCase cases[] = {
        {"24 00 00 00 C0 24 01 00 01 C0 22 02 04 00", "", L"=SUM(A1;B2)"},
        {"24 00 00 00 C0 24 00 00 01 C0 10 15", "", L"=(A1;B1)"},
        {"1F 00 00 00 00 00 00 04 40", "", L"=2,5"},
        {"17 03 00 61 00 62", "", L"=\"a;b\""},
        {"40 00*7", "01 00 00 01 00 00 00 00 00 00 04 40 01 00 00 00 00 00 00 08 40", L"={2,5.3}"},
    };
    CheckTexts(cases, sizeof cases / sizeof cases[0], FORMULA_BIFF8, TOKENS_FROM_COMPILER);
}

TEST_F(FormulaTokensTest, HostileStringsGiveTheErrorText)
{
    static const TextCase cases[] = {
        {"1E 01", "", L"=#N/A"},                                        // cut off
        {"1E 01 00 1F 00 00", "", L"=#N/A"},
        {"17 05 00 41 42", "", L"=#N/A"},                               // a count beyond the bytes
        {"17 FF 01 41 00", "", L"=#N/A"},
        {"19 04 FF FF 00 00", "", L"=#N/A"},
        {"27 00 00 00 00 FF 00 1E 01 00", "", L"=#N/A"},                // a sub-expression beyond the bytes
        {"03", "", L"=#N/A"},                                           // operators without their operands
        {"1E 01 00 03", "", L"=#N/A"},
        {"13", "", L"=#N/A"},
        {"14", "", L"=#N/A"},
        {"15", "", L"=#N/A"},
        {"19 10 00 00", "", L"=#N/A"},
        {"1E 01 00 22 03 04 00", "", L"=#N/A"},
        {"1E 01 00 41 27 00", "", L"=#N/A"},
        {"42 03 FF 00", "", L"=#N/A"},
        {"42 00 FF 00", "", L"=#N/A"},
        {"40 00*7", "", L"=#N/A"},                                      // no data for the array
        {"40 00*7", "01 00", L"=#N/A"},
        {"40 00*7", "01 01 00 01 00 00 00 00 00 00 F0 3F", L"=#N/A"},   // four values promised, one given
        {"40 00*7", "00 00 00 03 00*8", L"=#N/A"},                       // no such kind of value
        {"40 00*7", "00 00 00 02 05 00 00 61", L"=#N/A"},
        {"40 00*7", "00 00 00 01 00 00", L"=#N/A"},
    };
    CheckTexts(cases, sizeof cases / sizeof cases[0], FORMULA_BIFF8, TOKENS_FROM_FILE);
    static const TextCase biff5[] = {
        {"17 05 41 42", "", L"=#N/A"},
        {"3A FE FF 00*8 01 00", "", L"=#N/A"},
        {"40 00*7", "00 00 00 02 03 61", L"=#N/A"},
    };
    CheckTexts(biff5, sizeof biff5 / sizeof biff5[0], FORMULA_BIFF5, TOKENS_FROM_FILE);

    // A length beyond the bytes that can be read.
    GuardedBlock bytes(HexBytes("1E 01 00"));
    EXPECT_STREQ(L"=#N/A", FormulaFromTokens(bytes.data(), 6, bytes.length(), 0, 0, FORMULA_BIFF8, TOKENS_FROM_FILE));
}

TEST_F(FormulaTokensTest, OperandAndTextLimitsHoldAtTheirEdges)
{
    // Fifty pending operands are read side by side; one more is refused.
    std::vector<uint8_t> fifty;
    std::wstring sideBySide = L"=";
    for (int i = 0; i < 50; i++) {
        fifty = Joined(fifty, HexBytes("1E 07 00"));
        sideBySide += L"7";
    }
    EXPECT_EQ(sideBySide, TextOfTokens(fifty, {}, FORMULA_BIFF8));
    EXPECT_EQ(L"=#N/A", TextOfTokens(Joined(fifty, HexBytes("1E 07 00")), {}, FORMULA_BIFF8));

    // 1,023 units ("=" and 1,022 more) fit; one more does not.
    auto concatenated = [](int strings, int last) {
        std::vector<uint8_t> tokens;
        for (int i = 0; i < strings; i++) {
            int count = i == strings - 1 ? last : 253;
            tokens = Joined(tokens, {tStr, (uint8_t)count, 0});
            tokens.insert(tokens.end(), count, 'x');
            if (i > 0) tokens.push_back(tConcat);
        }
        return tokens;
    };
    // "=", three strings of 253 characters in quotes, three "&" and a last
    // string of 252 make 1,023 units, the capacity less the terminator.
    EXPECT_EQ(1023u, TextOfTokens(concatenated(4, 252), {}, FORMULA_BIFF8).size());
    EXPECT_EQ(L"=#N/A", TextOfTokens(concatenated(4, 253), {}, FORMULA_BIFF8));

    // A long chain of signs over one operand is no nesting for the reader.
    std::vector<uint8_t> signs = HexBytes("1E 01 00");
    signs.insert(signs.end(), 1000, tUminus);
    EXPECT_EQ(L"=" + std::wstring(1000, L'-') + L"1", TextOfTokens(signs, {}, FORMULA_BIFF8));
}

TEST_F(FormulaTokensTest, SheetAndNameWritersStayWithinTheirCapacity)
{
    static const struct {
        int sheet;          // a sheet index, or -1 - n for defined name n
        int capacity;
        int end;            // -1: does not fit or names nothing
        const wchar_t* text;
    } cases[] = {
        {MY_SHEET, 16, 12, L"'My Sheet'"},
        {MY_SHEET, 12, 12, L"'My Sheet'"},
        {MY_SHEET, 11, -1, L""},
        {APOSTROPHE_SHEET, 16, 9, L"'It''s'"},
        {SHEET2, 8, 8, L"Sheet2"},
        {0xFFFF, 16, 7, L"#REF!"},
        {99, 16, 7, L"#REF!"},
        {-1 - 0, 16, 6, L"Rate"},
        {-1 - 1, 16, 14, L"Sheet2!Local"},
        {-1 - 1, 13, -1, L""},
        {-1 - 2, 16, -1, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WCHAR buffer[16];
        int end = c.sheet >= 0 ? AppendSheetName(buffer, c.capacity, 2, c.sheet)
                               : AppendDefinedName(buffer, c.capacity, 2, -1 - c.sheet);
        EXPECT_EQ(c.end, end);
        if (end >= 0) {
            EXPECT_EQ(c.text, std::wstring(buffer + 2, (size_t)(end - 2)));
        }
    }
}

}  // namespace
