// The expression evaluator: operators and precedence, comparisons, arrays,
// references and names, and texts no checker has seen.
#include "tests/common/allocation_failures.h"
#include "tests/workbook/evaluator_fixture.h"
#include "tests/common/guarded_memory.h"
#include "tests/common/cell_support.h"

#include <random>

namespace {

TEST_F(EvaluatorTest, AppliesOperatorsByPrecedence)
{
    static const EvaluationCase cases[] = {
        {L"=1+2*3", L"7"},
        {L"=2*3+1", L"7"},
        {L"=2^3^2", L"64"},             // equal precedence from left to right
        {L"=1-2-3", L"-4"},
        {L"=-2^2", L"4"},               // negation binds tighter than ^
        {L"=-B1^2", L"4"},
        {L"=2*-3", L"-6"},
        {L"=1--1", L"2"},
        {L"=--1", L"1"},
        {L"=10%3", L"1"},               // % between operands is the remainder
        {L"=-7%3", L"-1"},
        {L"=10%", L"0.1"},
        {L"=50%%", L"0.005"},
        {L"=5%*2", L"0.1"},
        {L"=1-2%-3", L"-2.02"},
        {L"=2^3%", L"0.08"},
        {L"=2*3%", L"0.06"},
        {L"=1+2%", L"1.02"},
        {L"=5/0", L"#DIV/0!"},
        {L"=5%0", L"#DIV/0!"},
        {L"=(1+2)*3", L"9"},
        {L"= 1 + 2 ", L"3"},
        {L"=5 E 2", L"500"},
        {L"=1.5E-1*2", L"0.3"},
        {L"=1&2", L"'12'"},
        {L"=1+2&3", L"'33'"},
        {L"=1.5&TRUE", L"'1.5TRUE'"},
        {L"=\"a\"&B1&C1", L"'a2abc'"},
        {L"=TRUE+TRUE", L"2"},
        {L"=\"3\"*\"4\"", L"12"},
        {L"=\"1\"+1", L"2"},
        {L"=0/0", L"#DIV/0!"},
        {L"=1E400", L"#NUM!"},          // no number that is not finite reaches a value
        {L"=10^400", L"#NUM!"},
        {L"=(-1)^0.5", L"#NUM!"},
        {L"=1E308*10-1E308*10", L"#NUM!"},
        {L"=1E400%", L"#NUM!"},
        {L"=0E400", L"0"},
        {L"=1E-400", L"0"},
        {L"=A1+1", L"1"},               // an empty cell is 0
        {L"=\"abc\"+1", L"#VALUE!"},
        {L"=C1*2", L"#VALUE!"},
        {L"=#N/A+1", L"#N/A"},
        {L"=1/0+#N/A", L"#DIV/0!"},     // the left error first
        {L"=#REF!&#N/A", L"#REF!"},
        {L"=+\"abc\"", L"'abc'"},       // a unary + changes nothing
        {L"=1=1+1", L"FALSE"},
        {L"=1+2=3", L"TRUE"},
        {L"=2>1=TRUE", L"TRUE"},
    };
    CHECK_EVALUATIONS(cases, Context(), 1);
}

TEST_F(EvaluatorTest, ComparesAcrossKinds)
{
    static const EvaluationCase cases[] = {
        {L"=1/3*3=1", L"TRUE"},
        {L"=0.1+0.2=0.3", L"TRUE"},
        {L"=0=1E-300", L"FALSE"},       // against 0 the tolerance is 0
        {L"=1E20=1E20+1000", L"TRUE"},
        {L"=1<2", L"TRUE"},
        {L"=2<=2", L"TRUE"},
        {L"=3>=4", L"FALSE"},
        {L"=1<>1", L"FALSE"},
        {L"=\"abc\"=\"ABC\"", L"TRUE"},
        {L"=\"a\"<\"B\"", L"TRUE"},
        {L"=\"[\"<\"A\"", L"TRUE"},     // texts compare folded to lower case
        {L"=\"b\">=\"B\"", L"TRUE"},
        {L"=1<\"0\"", L"TRUE"},         // a number is below every text
        {L"=1<\"1\"", L"TRUE"},
        {L"=\"0\">1", L"TRUE"},
        {L"=TRUE>\"zzz\"", L"TRUE"},    // a logical is above every text
        {L"=FALSE<TRUE", L"TRUE"},
        {L"=FALSE=0", L"FALSE"},
        {L"=A1=0", L"TRUE"},
        {L"=A1=\"\"", L"TRUE"},
        {L"=A1=FALSE", L"TRUE"},
        {L"=A1<1", L"TRUE"},
        {L"=A1<-1", L"FALSE"},
        {L"=A1=1E-300", L"FALSE"},
        {L"=\"\"<A1", L"FALSE"},
        {L"=\"\">A1", L"TRUE"},         // a text is above the empty value, even the empty text
        {L"=\"\">=A1", L"TRUE"},
        {L"=A1<=TRUE", L"FALSE"},       // the empty value is never <= a logical
        {L"=A1<TRUE", L"TRUE"},
        {L"=TRUE>=A1", L"TRUE"},
        {L"=A1=A1", L"TRUE"},
        {L"=A1<>A1", L"FALSE"},
        {L"=#N/A=1", L"#N/A"},
        {L"=1<#DIV/0!", L"#DIV/0!"},
    };
    CHECK_EVALUATIONS(cases, Context(), 1);
}

TEST_F(EvaluatorTest, ReadsOperandsOfEveryForm)
{
    static const EvaluationCase cases[] = {
        {L"=foo", L"'foo'"},                // a name defined nowhere is its own text
        {L"=foo+1", L"'foo+1'"},
        {L"=foo bar", L"'foo bar'"},
        {L"=(1+2", L"'(1+2'"},              // no closing parenthesis
        {L"=\"abc", L"'\"abc'"},            // no closing quotation mark
        {L"=\"\"", L"''"},
        {L"=\"a(b\"", L"'a(b'"},
        {L"=B1", L"2"},
        {L"=b2", L"3"},
        {L"=$B$1", L"2"},
        {L"=Sheet2!A1", L"20"},
        {L"=Sheet9!A1", L"'Sheet9!A1'"},    // no such sheet: a bare word
        {L"=.5", L"0.5"},
        {L"=-.5", L"-0.5"},
        {L"=007", L"7"},
        {L"={1,2;3,4}", L"1"},              // outside an array formula: the first element
        {L"=TRUE", L"TRUE"},
    };
    CHECK_EVALUATIONS(cases, Context(), 1);

    // A literal is the double nearest its decimal value; arithmetic on literals rounds as doubles do.
    CellValue out = {};
    EvalContext context = Context();
    EvaluateExpression(L"=0.3", 0, 4, &out, &context);
    EXPECT_EQ(0.3, out.number);
    EvaluateExpression(L"=0.1+0.2", 0, 8, &out, &context);
    EXPECT_EQ(0.1 + 0.2, out.number);
}

// Number literals in formulas are converted in one correctly rounded step:
// the table's decimals, whose digit-by-digit sums land one unit off, and a
// random sweep of up to 17 significant digits, against the C library.
TEST_F(EvaluatorTest, NumberLiteralsAreCorrectlyRounded)
{
    static const wchar_t* const literals[] = {
        L"0.3", L"0.08", L"0.09", L"0.7", L"1.1", L"123.456", L"9007199254740993", L"0.1E1", L"5E-324",
        L"2.2250738585072014E-308", L"1.7976931348623157E+308", L"12345678901234567890123", L"-0.3",
        L"1E-400", L"0E400",
    };
    EvalContext context = Context();
    for (const wchar_t* literal : literals) {
        SCOPED_TRACE(testing::Message() << (const char*)std::string(literal, literal + wcslen(literal)).c_str());
        std::wstring text = std::wstring(L"=") + literal;
        CellValue out = {};
        EvaluateExpression(text.c_str(), 0, (int)text.size(), &out, &context);
        ASSERT_EQ(VAL_NUMBER, out.type);
        EXPECT_EQ(wcstod(literal, NULL), out.number);
    }
    // Out of range by the digits' own size, whatever the exponent's sign says.
    const std::wstring many(400, L'0');
    for (const std::wstring& text : {std::wstring(L"=1E400"), L"=1" + many + L"E-10"}) {
        CellValue huge = {};
        EvaluateExpression(text.c_str(), 0, (int)text.size(), &huge, &context);
        EXPECT_EQ(VAL_ERROR, huge.type);
        EXPECT_EQ(ERR_NUM, huge.error);
    }
    std::wstring tinyText = L"=0." + many + L"1E+5";
    CellValue tiny = {};
    EvaluateExpression(tinyText.c_str(), 0, (int)tinyText.size(), &tiny, &context);
    ASSERT_EQ(VAL_NUMBER, tiny.type);
    EXPECT_EQ(0.0, tiny.number);

    std::mt19937_64 random(20261228);
    for (int i = 0; i < 2000; i++) {
        wchar_t literal[64];
        int digits = 1 + (int)(random() % 17);
        unsigned long long mantissa = random() % 100000000000000000ULL;
        for (int k = digits; k < 17; k++) mantissa /= 10;
        int exponent = (int)(random() % 40) - 20;
        swprintf(literal, 64, L"%lluE%d", mantissa, exponent);
        std::wstring text = std::wstring(L"=") + literal;
        CellValue out = {};
        EvaluateExpression(text.c_str(), 0, (int)text.size(), &out, &context);
        ASSERT_EQ(VAL_NUMBER, out.type);
        ASSERT_EQ(wcstod(literal, NULL), out.number) << i;
    }
}

// A row of 2,775 and a column of 64,489 broadcast to more bytes than an
// address holds (their count in 32 bits wraps to 104): the result is refused
// by the array bound before any memory is asked for, so no box is shown, and
// never sized by a product that wrapped.
TEST_F(EvaluatorTest, RefusesABroadcastBeyondMemory)
{
    std::wstring text = L"={1";
    for (int i = 1; i < 2775; i++) text += L",1";
    text += L"}+{1";
    for (int i = 1; i < 64489; i++) text += L";1";
    text += L"}";
    long blocks = CountLiveBlocks();
    EXPECT_EQ(L"#N/A", Evaluated(text, Context(SHEET1, 9, 9, 1), 0));
    EXPECT_EQ(0, CountMessageBoxes(L"메모리 부족"));
    EXPECT_EQ(blocks, CountLiveBlocks());
}

TEST_F(EvaluatorTest, AppliesTheReferenceOperators)
{
    static const EvaluationCase cases[] = {
        {L"=A1:B2 B1:C5", L"0!B1:B2"},
        {L"=A1:B2 C1:C5", L"#NULL!"},
        {L"=(A1:B2):C3", L"0!A1:C3"},
        {L"=C3:A1", L"0!A1:C3"},
        {L"=(A1,B1)", L"(-1!A1,B1)"},
        {L"=(A1, B1:B2)", L"(-1!A1,B1:B2)"},
        {L"=(Sheet2!A1,Sheet2!B1)", L"(1!A1,B1)"},
        {L"=(A1,Sheet2!B1)", L"(-1!A1,B1)"},               // the list takes its first area's sheet
        {L"=(Sheet1!A1,Sheet2!B1)", L"#VALUE!"},
        {L"=(A1,1)", L"#VALUE!"},
        {L"=((A1):B2,C3)", L"(0!A1:B2,C3)"},
        {L"=((A1):B2,Sheet2!C3)", L"#REF!"},               // a union across sheets
        {L"=((A1):B2,1)", L"#REF!"},
        {L"=1:2", L"#REF!"},
        {L"=A1 1", L"#REF!"},
        {L"=#REF! B1", L"#REF!"},                          // a copy moved the left operand off the sheet
        {L"=!A1", L"0!A1"},
        {L"=+A1", L"0!A1"},
    };
    CHECK_EVALUATIONS(cases, Context(), 0);
    EXPECT_EQ(L"#VALUE!", Evaluated(L"=(A1,B1)", Context()));     // several areas where one value is needed
}

TEST_F(EvaluatorTest, EvaluatesDefinedNamesWhereTheyAreUsed)
{
    AddName(L"Rate", L"=0.05");
    AddName(L"Rate", L"=0.1", SHEET2 + 1);
    AddName(L"Right", L"=B1");              // relative to A1: one column to the right
    AddName(L"Fixed", L"=$B$1");
    AddName(L"Pair", L"=$B$1:$B$2");
    static const struct {
        const wchar_t* text;
        int sheet, row, column;
        const wchar_t* value;
    } cases[] = {
        {L"=Rate*2", SHEET1, 9, 9, L"0.1"},
        {L"=Rate*2", SHEET2, 9, 9, L"0.2"},         // the sheet-level name wins on its sheet
        {L"=Sheet2!Rate*2", SHEET1, 9, 9, L"0.2"},
        {L"=Right", SHEET1, 0, 0, L"2"},            // at A1: B1
        {L"=Right", SHEET1, 1, 0, L"3"},            // at A2: B2
        {L"=Right", SHEET1, 0, 1, L"'abc'"},        // at B1: C1
        {L"=Fixed", SHEET1, 5, 5, L"2"},
        {L"=Pair+1", SHEET1, 1, 5, L"4"},           // implicit intersection with row 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value, Evaluated(c.text, Context(c.sheet, c.row, c.column)));
    }
}

TEST_F(EvaluatorTest, FollowsTheRegionalSeparators)
{
    SetTestLocale(TEST_LOCALE_COMMA);   // decimal ",", thousands ".", list ";"
    static const EvaluationCase cases[] = {
        {L"=1,5+1", L"2.5"},
        {L"={1.2;3.4}+0", L"{1,2;3,4}"},
        {L"=(A1;B1)", L"(-1!A1,B1)"},
        {L"=1,5&\"\"", L"'1,5'"},
    };
    CHECK_EVALUATIONS(cases, Context(SHEET1, 9, 9, 1), 0);
}

TEST_F(EvaluatorTest, ReportsFailedAllocationsAsValues)
{
    static const wchar_t* const texts[] = {L"=\"ab\"&\"cd\"", L"={1,2}+{3,4}", L"=(A1,B1)", L"=foo", L"=Right"};
    AddName(L"Right", L"=B1");
    for (const wchar_t* text : texts) {
        SCOPED_TRACE(text);
        CellValue out = {};
        RunEachAllocationFailing({
            .prepare = [&] { out = {}; },
            .act =
                [&] {
                    EvalContext context = Context(SHEET1, 9, 9, 1);
                    EvaluateExpression(text, 0, (int)wcslen(text), &out, &context);
                },
            .check =
                [&](AllocationFailureRun& run) {
                    if (run.failed) {
                        EXPECT_NE(std::wstring::npos, DescribeValue(out).find(L"#N/A"));
                    }
                    FreeCellValue(&out);
                    EXPECT_EQ(run.heldBefore, CountLiveBlocks());
                },
            .limit = 1000,
        });
    }
}

// A position found in a text shifted left by `shift`, as the same scan of the
// text without its first `shift` characters would report it; -1 stays -1.
int Shifted(int position, int shift)
{
    return position < 0 ? position : position - shift;
}

// 1 when a digit, blanks and an E follow each other: there the E is read as
// an exponent, so a reference moved into column E after a number and a blank
// (an intersection with a number, which no real formula holds) reads anew.
int DigitBeforeSpacedE(const WCHAR* text)
{
    for (const WCHAR* p = text; *p; p++) {
        if (*p < L'0' || *p > L'9' || p[1] != L' ') continue;
        const WCHAR* q = p + 1;
        while (*q == L' ') q++;
        if (*q == L'E' || *q == L'e') return 1;
    }
    return 0;
}

// Random and mutated texts, each ending right before an inaccessible page:
// the checker, the scanners and the reference readers stay inside the text
// and answer for a range within a longer text as for that range alone; the
// evaluator gives a value and frees what it built, and nothing hangs.
TEST_F(EvaluatorTest, SurvivesRandomAndMutatedTexts)
{
    AddName(L"Rate", L"=0.05");
    AddName(L"Loop", L"=Loop+1");
    AddName(L"Twice", L"=Twice*Twice");
    static const wchar_t* const pieces[] = {
        L"1", L"2.5", L"E", L"+", L"-", L"*", L"/", L"^", L"%", L"&", L"=", L"<", L">", L"<>", L">=", L":", L",",
        L";", L" ", L"(", L")", L"{", L"}", L"\"", L"'", L"!", L"$", L"A1", L"B1:B2", L"Sheet2!", L"'My Sheet'!",
        L"SUM(", L"IF(", L"TRUE", L"#N/A", L"Rate", L"Loop", L"Twice", L"foo", L"..", L"R1C1", L"IV65536", L"\x3042",
        L"R[2]C[3]", L"'", L"''", L"$B$", L"A1..", L"!", L"TEXT(", L"DATEVALUE(\"", L"MID(\"abc\",",
    };
    static const wchar_t* const seeds[] = {
        L"=SUM(A1:B2,3)*2", L"={1,2;3,4}+B1", L"=IF(A1<>\"x\",1%,\"a\"&B1)", L"=(A1,B1:B2) B1", L"=-2^-3%%",
        L"='My Sheet'!A1..$B$2", L"=R1C1:R[2]C[3]", L"=TEXT(B1,\"0.00E+00\")&Rate",
    };
    GuardedText guard, rangeGuard;
    ASSERT_TRUE(guard.ready() && rangeGuard.ready());
    std::mt19937 random(20240615);
    long blocks = CountLiveBlocks();
    for (int round = 0; round < 3000; round++) {
        std::wstring text = L"=";
        if (round % 2) {
            text = seeds[random() % std::size(seeds)];
            int edits = 1 + (int)(random() % 4);
            for (int e = 0; e < edits && text.size() > 1; e++) {
                size_t at = 1 + random() % (text.size() - 1);
                if (random() % 2) {
                    text.erase(at, 1);
                } else {
                    text.insert(at, pieces[random() % std::size(pieces)]);
                }
            }
        } else {
            int length = (int)(random() % 30);
            for (int i = 0; i < length; i++) text += pieces[random() % std::size(pieces)];
        }
        if (round % 500 == 0) text += std::wstring(5000, L'(') + L"1+" + std::wstring(20000, L'x');
        SCOPED_TRACE(text.substr(0, 200));
        const WCHAR* placed = guard.Place(text);
        int length = (int)text.size();
        int end = CheckExpression(SHEET1, placed, 0, length, EXPR_LIST_ENDS, NULL);
        EXPECT_TRUE(end >= -1 && end <= length);
        CellValue out = {};
        EvalContext context = Context(SHEET1, 9, 9, (int)(random() % 2));
        EvaluateFormula(placed, 0, length, &out, &context);
        EXPECT_TRUE(out.type == VAL_EMPTY || out.type == VAL_NUMBER || out.type == VAL_TEXT ||
                    out.type == VAL_LOGICAL || out.type == VAL_ERROR);
        FreeCellValue(&out);

        // A range that starts past position 0, so that no "=" is skipped, read
        // within the text and alone.
        int start = length > 1 ? 1 + (int)(random() % (length - 1)) : length;
        int stop = start + (length > start ? (int)(random() % (length - start + 1)) : 0);
        std::wstring alone = L" " + text.substr(start, stop - start);
        int shift = start - 1;
        const WCHAR* inside = rangeGuard.Place(text.substr(0, stop) + L"(\"'!:..1");
        int hintInside = -1, hintAlone = -1;
        EXPECT_EQ(CheckExpression(SHEET1, alone.c_str(), 1, (int)alone.size(), EXPR_LIST_UNITES, &hintAlone),
                  Shifted(CheckExpression(SHEET1, inside, start, stop, EXPR_LIST_UNITES, &hintInside), shift));
        EXPECT_EQ(hintAlone, hintInside);
        EXPECT_EQ(SkipOperand(SHEET1, alone.c_str(), 1, (int)alone.size()),
                  Shifted(SkipOperand(SHEET1, inside, start, stop), shift));
        EXPECT_EQ(SkipNumberLiteral(alone.c_str(), 1, (int)alone.size()),
                  Shifted(SkipNumberLiteral(inside, start, stop), shift));
        for (ReferenceNotation notation : {REF_A1, REF_R1C1}) {
            SheetRange rangeInside = {}, rangeAlone = {};
            uint32_t flagsInside = 0, flagsAlone = 0;
            int a = ParseReference(alone.c_str(), 1, (int)alone.size(), &rangeAlone, &flagsAlone, notation);
            int b = Shifted(ParseReference(inside, start, stop, &rangeInside, &flagsInside, notation), shift);
            EXPECT_EQ(a, b);
            if (a >= 0 && a == b) {
                EXPECT_EQ(DescribeRange(rangeAlone.range), DescribeRange(rangeInside.range));
                EXPECT_EQ(rangeAlone.sheet, rangeInside.sheet);
                EXPECT_EQ(flagsAlone, flagsInside);
            }
        }
        int sheetInside = 0, sheetAlone = 0;
        EXPECT_EQ(ParseSheetPrefix(alone.c_str(), 1, (int)alone.size(), BARE_PREFIX_ACTIVE_SHEET, &sheetAlone),
                  Shifted(ParseSheetPrefix(inside, start, stop, BARE_PREFIX_ACTIVE_SHEET, &sheetInside), shift));
        EXPECT_EQ(sheetAlone, sheetInside);
        int16_t nameInside = -1, nameAlone = -1;
        EXPECT_EQ(ParseDefinedNameRef(SHEET1, alone.c_str(), 1, (int)alone.size(), &nameAlone),
                  Shifted(ParseDefinedNameRef(SHEET1, inside, start, stop, &nameInside), shift));
        CellValue constantInside = {}, constantAlone = {};
        EXPECT_EQ(ClassifyConstant(alone.c_str(), 1, (int)alone.size(), &constantAlone),
                  ClassifyConstant(inside, start, stop, &constantInside));
        EXPECT_EQ(DescribeValue(constantAlone), DescribeValue(constantInside));
        FreeCellValue(&constantInside);
        FreeCellValue(&constantAlone);
        CellValue valueInside = {}, valueAlone = {};
        EvaluateExpression(alone.c_str(), 1, (int)alone.size(), &valueAlone, &context);
        EvaluateExpression(inside, start, stop, &valueInside, &context);
        EXPECT_EQ(DescribeValue(valueAlone), DescribeValue(valueInside));
        FreeCellValue(&valueInside);
        FreeCellValue(&valueAlone);
        SheetRange resolved;
        ResolveRangeText(placed, &resolved, REF_A1, SHEET1);
        ResolveRangeText(placed, &resolved, REF_R1C1, SHEET1);

        // A formula copied to another cell, moved with cells, or re-anchored
        // is still a formula (the rewritten text is freed here).
        auto expectStillAFormula = [&](WCHAR* rewritten) {
            ASSERT_TRUE(rewritten != NULL);
            int n = (int)wcslen(rewritten);
            if (end == length && !DigitBeforeSpacedE(rewritten)) {
                EXPECT_EQ(n, CheckExpression(SHEET1, rewritten, 0, n, EXPR_LIST_ENDS, NULL))
                    << std::wstring(rewritten).substr(0, 200);
            }
            FreeAndNull(&rewritten);
        };
        WCHAR* copy = NULL;
        ASSERT_EQ(1, DupString(&copy, placed));
        int rows = (int)(random() % 7) - 3, columns = (int)(random() % 7) - 3;
        expectStillAFormula(AdjustFormulaRefs(REWRITE_COPY, SHEET1, copy, NULL, rows, columns, REWRITE_KEEP_SHEETS));
        // Cells of the active sheet moved by an insertion or deletion.
        CellRange shifted = {(uint16_t)(random() % 12), (uint8_t)(random() % 6), 0, 0};
        shifted.lastRow = (uint16_t)(random() % 2 ? 65535 : shifted.firstRow + random() % 4);
        shifted.lastColumn = (uint8_t)(random() % 2 ? 255 : shifted.firstColumn + random() % 4);
        int shiftRows = random() % 2 ? (int)(random() % 5) - 2 : 0, shiftColumns = shiftRows ? 0 : (int)(random() % 5) - 2;
        if (shiftRows > 0 && shifted.lastRow == 65535) shifted.lastRow = (uint16_t)(65535 - shiftRows);
        if (shiftColumns > 0 && shifted.lastColumn == 255) shifted.lastColumn = (uint8_t)(255 - shiftColumns);
        if (shifted.firstRow + shiftRows < 0) shiftRows = 0;
        if (shifted.firstColumn + shiftColumns < 0) shiftColumns = 0;
        for (FormulaRewriteMode mode : {REWRITE_SHIFT, REWRITE_RULE_SHIFT}) {
            ASSERT_EQ(1, DupString(&copy, placed));
            expectStillAFormula(
                AdjustFormulaRefs(mode, SHEET1, copy, &shifted, shiftRows, shiftColumns, REWRITE_KEEP_SHEETS));
        }
        expectStillAFormula(ReanchorFormula(placed, (uint16_t)(random() % 65536), (uint8_t)(random() % 256)));
    }
    EXPECT_EQ(blocks, CountLiveBlocks());
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
}

}  // namespace
