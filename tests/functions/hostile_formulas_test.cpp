// Hostile formulas that call catalogue functions: nesting of IF from 90 to
// 1,000 levels, texts that double through REPT and &, and sums over the whole
// sheet. Each runs under a watchdog and keeps the memory the model holds small.
#include "tests/common/hang_watchdog.h"
#include "tests/workbook/hostile_formula_fixture.h"

#include <string>
#include <vector>

namespace {

// Nesting past the limit is refused in one walk of the text, however deep; a
// text within it is a formula and evaluates.
TEST_F(HostileFormulaTest, NestingFrom90To1000IsRefusedPastTheLimit)
{
    struct Form {
        const char* name;
        const wchar_t* open;
        const wchar_t* close;
        const wchar_t* inner;
    };
    static const Form forms[] = {
        {"IF", L"IF(1,", L")", L"1"},
        {"parentheses", L"(", L")", L"1"},
        {"SUM", L"SUM(", L")", L"1"},
        {"signs and groups", L"-(", L")", L"-1"},
        {"calls with text", L"IF(\"(\"=\"(\",", L",0)", L"1"},
    };
    HangWatchdog watchdog("nesting from 90 to 1,000");
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        int firstRefused = 0;
        for (int depth = 90; depth <= 1000; depth += depth < 110 ? 1 : 9) {
            SCOPED_TRACE(depth);
            std::wstring text = L"=";
            for (int i = 0; i < depth; i++) text += form.open;
            text += form.inner;
            for (int i = 0; i < depth; i++) text += form.close;
            int kind = ClassifyInput(SHEET1, text.c_str(), NULL);
            if (kind != INPUT_FORMULA) {
                EXPECT_EQ(INPUT_TEXT, kind);
                if (!firstRefused) firstRefused = depth;
                continue;
            }
            // Once refused, every deeper text is refused too.
            EXPECT_EQ(0, firstRefused);
            std::wstring value = Evaluated(text, Context());
            EXPECT_TRUE(value == L"1" || value == L"-1") << value;
        }
        EXPECT_GT(firstRefused, 90);
        EXPECT_LE(firstRefused, FORMULA_NESTING_LIMIT);
    }
}

// A text that would pass 32,767 characters is #VALUE!, whichever operation
// builds it; the memory stays small however often a text doubles.
TEST_F(HostileFormulaTest, TextGrowthStopsAtTheCellLimit)
{
    HangWatchdog watchdog("text growth");
    static const struct {
        const wchar_t* formula;
        const wchar_t* expected;    // NULL: the length is checked instead
        int length;
    } rows[] = {
        {L"=REPT(\"ab\",16383)", NULL, 32766},
        {L"=A1&\"x\"", NULL, 32767},
        {L"=A2&\"y\"", L"#VALUE!", 0},
        {L"=A1&A1", L"#VALUE!", 0},
        {L"=CONCATENATE(A1,\"z\")", NULL, 32767},
        {L"=CONCATENATE(A1,A1)", L"#VALUE!", 0},
        {L"=SUBSTITUTE(A1,\"a\",\"aa\")", L"#VALUE!", 0},
        {L"=REPLACE(A1,1,0,A1)", L"#VALUE!", 0},
        {L"=LEN(A2)", L"32767", 0},
        {L"=A4&A4", L"#VALUE!", 0},
    };
    for (int i = 0; i < (int)(sizeof rows / sizeof rows[0]); i++) ASSERT_EQ(1, Enter(i, 0, rows[i].formula));
    for (int i = 0; i < (int)(sizeof rows / sizeof rows[0]); i++) {
        SCOPED_TRACE(rows[i].formula);
        SheetRange address = {SHEET1, {(uint16_t)i, 0, (uint16_t)i, 0}};
        CellValue value = {};
        GetCellValueAt(&address, &value);
        if (rows[i].expected) {
            EXPECT_EQ(rows[i].expected, DescribeValue(value));
        } else {
            ASSERT_EQ(VAL_TEXT, value.type);
            EXPECT_EQ((size_t)rows[i].length, wcslen(value.text));
        }
        FreeCellValue(&value);
    }
    // Thirteen doublings of the longest text hold no more than a few copies of it.
    ResetPeakBytes();
    ASSERT_EQ(1, Enter(20, 1, L"=A1"));
    for (int row = 21; row < 34; row++)
        ASSERT_EQ(1, Enter(row, 1, L"=B" + std::to_wstring(row) + L"&B" + std::to_wstring(row)));
    EXPECT_EQ(L"#VALUE!", ValueAt(SHEET1, 33, 1));
    EXPECT_LT(CountPeakBytes(), (uint64_t)(1u << 20));
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
}

// Ranges over the whole sheet cost what the cells they hold cost: aggregates
// walk the cells that exist, and an array of the whole sheet is refused.
TEST_F(HostileFormulaTest, WholeSheetRangesCostWhatTheirCellsCost)
{
    PutValue(SHEET2, 0, 0, NumberValue(2));
    PutValue(SHEET2, 1, 1, NumberValue(3));
    PutValue(SHEET2, 65534, 255, NumberValue(4));
    PutValue(SHEET2, 2, 2, LogicalValue(1));
    static const struct {
        const wchar_t* formula;
        const wchar_t* expected;
    } rows[] = {
        {L"=SUMPRODUCT(Sheet2!A1:IV65535,Sheet2!A1:IV65535)", L"29"},
        {L"=SUMPRODUCT(Sheet2!A1:IV65535,Sheet2!A1:IV65535,Sheet2!A1:IV65535)", L"99"},
        {L"=SUMPRODUCT(Sheet2!A1:IV65535,Sheet2!A1:IV65534)", L"#VALUE!"},
        {L"=SUMPRODUCT(Sheet2!A1:IV65535*Sheet2!A1:IV65535)", L"#N/A"},
        {L"=SUMPRODUCT(Sheet2!A1:A65536,Sheet2!A1:A65536)", L"4"},
        {L"=TRANSPOSE(Sheet2!A1:IV65535)", L"#N/A"},
        {L"=SUM(Sheet2!A1:IV65536)", L"9"},
        {L"=COUNT(Sheet2!A1:IV65536)", L"3"},
        {L"=AND(Sheet2!A1:IV65535)", L"TRUE"},
        {L"=OR(Sheet2!A1:A65536)", L"TRUE"},
        {L"=ROWS(Sheet2!A1:IV65535)", L"65535"},
        {L"=MMULT(Sheet2!A1:A4000,Sheet2!A1:IV1)", L"#VALUE!"},
    };
    HangWatchdog watchdog("whole-sheet ranges");
    ResetPeakBytes();
    for (int i = 0; i < (int)(sizeof rows / sizeof rows[0]); i++) {
        SCOPED_TRACE(rows[i].formula);
        ASSERT_EQ(1, Enter(i, 0, rows[i].formula));
        EXPECT_EQ(rows[i].expected, ValueAt(SHEET1, i, 0));
    }
    // A column of sums of the whole sheet they stand on: circular, and each ends.
    for (int row = 100; row < 400; row++) ASSERT_EQ(1, Enter(row, 3, L"=SUM(A1:IV65536)"));
    for (int row = 100; row < 400; row++) ASSERT_NE(L"#N/A", ValueAt(SHEET1, row, 3));
    EXPECT_LT(CountPeakBytes(), MemoryCeiling);
    // A product of a whole column of numbers and a whole row is refused before
    // its 16.7 million elements are held.
    for (int row = 0; row < 65535; row++) PutValue(MY_SHEET, row, 0, NumberValue(1));
    for (int column = 1; column < 256; column++) PutValue(MY_SHEET, 0, column, NumberValue(2));
    ResetPeakBytes();
    EXPECT_EQ(L"#N/A", Evaluated(L"=MMULT('My Sheet'!A1:A65535,'My Sheet'!A1:IV1)", Context()));
    EXPECT_LT(CountPeakBytes(), MemoryCeiling);
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
}

}  // namespace
