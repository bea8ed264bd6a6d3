// Precedents, volatility, demand-driven evaluation, circularity and dirty marking.
#include "tests/common/allocation_failures.h"
#include "tests/workbook/recalculation_fixture.h"
#include "tests/common/cell_support.h"

#include <vector>

namespace {

TEST_F(RecalculationTest, TextFormatCellsAreNeverFormulas)
{
    Workbook* book = CurrentWorkbook();
    XfRecord text = book->xfs[15];
    text.numberFormat = 49;
    uint16_t xf = 0;
    ASSERT_EQ(1, FindOrAddXf(&text, &xf));
    WCHAR* copy = NULL;
    DupString(&copy, L"=A1+1");
    ASSERT_EQ(1, SetCellText(SHEET1, 0, 1, copy, xf, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT));
    EXPECT_EQ(0, CellAt(SHEET1, 0, 1)->precedentCount);
    EXPECT_EQ(L"'=A1+1'", ValueAt(SHEET1, 0, 1));
}

TEST_F(RecalculationTest, DependentsFollowAChange)
{
    EnterCell(SHEET1, 0, 0, L"1");
    EnterCell(SHEET1, 1, 0, L"=A1*10");
    EnterCell(SHEET1, 2, 0, L"=A2+A1");
    EnterCell(SHEET2, 0, 0, L"=Sheet1!A3");
    EXPECT_EQ(L"11", ValueAt(SHEET2, 0, 0));
    EnterCell(SHEET1, 0, 0, L"2");
    EXPECT_EQ(CS_DIRTY, CellAt(SHEET1, 1, 0)->state);
    EXPECT_EQ(CS_DIRTY, CellAt(SHEET1, 2, 0)->state);
    EXPECT_EQ(CS_DIRTY, CellAt(SHEET2, 0, 0)->state);
    EXPECT_EQ(L"22", ValueAt(SHEET2, 0, 0));  // computes its dirty precedents first
    EXPECT_EQ(CS_VALUE_VALID, CellAt(SHEET1, 1, 0)->state);
}

TEST_F(RecalculationTest, CircularReferences)
{
    Workbook* book = CurrentWorkbook();
    EnterCell(SHEET1, 0, 0, L"5");
    book->circularMet = 0;
    EnterCell(SHEET1, 0, 0, L"=A1+1");
    EXPECT_EQ(L"6", ValueAt(SHEET1, 0, 0));
    EXPECT_EQ(1, book->circularMet);
    EXPECT_EQ(CS_VALUE_VALID, CellAt(SHEET1, 0, 0)->state);  // not marked again by its own entry

    EnterCell(SHEET1, 0, 2, L"abc");
    book->circularMet = 0;
    EnterCell(SHEET1, 0, 2, L"=C1");
    EXPECT_EQ(L"#N/A", ValueAt(SHEET1, 0, 2));  // a previous text reads as #N/A
    EXPECT_EQ(1, book->circularMet);

    book->circularMet = 0;
    EnterCell(SHEET1, 5, 0, L"=B6", CELL_KEEP_DEPENDENTS);
    EnterCell(SHEET1, 5, 1, L"=A6");
    Cell* a6 = CellAt(SHEET1, 5, 0);
    Cell* b6 = CellAt(SHEET1, 5, 1);
    a6->state = CS_DIRTY;
    b6->state = CS_DIRTY;
    EvaluateCell(SHEET1, a6);
    EXPECT_EQ(CS_VALUE_VALID, a6->state);
    EXPECT_EQ(CS_VALUE_VALID, b6->state);
    EXPECT_EQ(1, book->circularMet);
}

// The flag says a cycle is left, not that the last cells computed met one:
// reading cached values keeps it, and only a recalculation of every cell,
// which meets any cycle that remains, clears it.
TEST_F(RecalculationTest, CircularFlagLastsUntilARecalculationFindsNoCycle)
{
    Workbook* book = CurrentWorkbook();
    EnterCell(SHEET1, 0, 0, L"=B1+1", CELL_KEEP_DEPENDENTS);
    EnterCell(SHEET1, 0, 1, L"=A1+1");
    EnterCell(SHEET2, 3, 3, L"7");
    book->circularMet = 0;
    RecalculateWorkbook();
    ASSERT_EQ(1, book->circularMet);
    EXPECT_EQ(L"7", ValueAt(SHEET2, 3, 3));
    ValueAt(SHEET1, 0, 0);
    EXPECT_EQ(1, book->circularMet);    // cached values read again

    RecalculateWorkbook();
    EXPECT_EQ(1, book->circularMet);    // the cycle is still there
    EXPECT_EQ(CS_VALUE_VALID, CellAt(SHEET1, 0, 0)->state);  // every cell computed, not left dirty
    EXPECT_EQ(CS_VALUE_VALID, CellAt(SHEET2, 3, 3)->state);

    EnterCell(SHEET1, 0, 1, L"3");
    EXPECT_EQ(L"4", ValueAt(SHEET1, 0, 0));
    RecalculateWorkbook();
    EXPECT_EQ(0, book->circularMet);
}

TEST_F(RecalculationTest, MacroSheetFormulasAreNotMarkedByTheirPrecedents)
{
    EnterCell(SHEET1, 0, 0, L"1");
    EnterCell(MACRO1, 0, 0, L"=Sheet1!A1+1");
    Cell* line = CellAt(MACRO1, 0, 0);
    EXPECT_EQ(CS_VALUE_VALID, line->state);
    EnterCell(SHEET1, 0, 0, L"2");
    EXPECT_EQ(CS_VALUE_VALID, line->state);
    EXPECT_EQ(L"2", ValueAt(MACRO1, 0, 0));  // still the value it was computed with
}

// What the model asked the view to invalidate.
std::vector<std::wstring> Invalidated;
void RecordInvalidation(const CellRange* range, int object)
{
    Invalidated.push_back(range ? DescribeRange(*range) : L"object " + std::to_wstring(object));
}

TEST_F(RecalculationTest, MarkingInvalidatesTheSpillOfEachDependent)
{
    Sheet* sheet = CurrentWorkbook()->sheets[SHEET1];
    sheet->grid.lastVisible = {40, 10};
    EnterCell(SHEET1, 0, 0, L"1");
    EnterCell(SHEET1, 3, 1, L"=A1");
    EnterCell(SHEET1, 3, 4, L"x");  // its text stops the spill of B4 at D4
    EnterCell(SHEET1, 6, 2, L"=A1");  // nothing to its right: up to the last visible column
    InvalidationHook = RecordInvalidation;
    Invalidated.clear();
    EnterCell(SHEET1, 0, 0, L"2");
    InvalidationHook = NULL;
    std::vector<std::wstring> expected = {L"A1:K1", L"B4:D4", L"C7:K7"};
    EXPECT_EQ(expected, Invalidated);
}

TEST_F(RecalculationTest, RangeDependentsAndDisplayTexts)
{
    EnterCell(SHEET1, 0, 0, L"1");
    EnterCell(SHEET1, 0, 1, L"=A1:A5");
    EnterCell(SHEET1, 1, 1, L"=B1+1");
    EnterCell(SHEET1, 2, 1, L"=C9");
    SheetRange changed = {SHEET1, {3, 0, 3, 0}};
    ASSERT_EQ(1, InvalidateRangeDependents(&changed));
    EXPECT_EQ(CS_DIRTY, CellAt(SHEET1, 0, 1)->state);
    EXPECT_EQ(CS_DIRTY, CellAt(SHEET1, 1, 1)->state);
    EXPECT_EQ(CS_VALUE_VALID, CellAt(SHEET1, 2, 1)->state);

    Cell* shown = CellAt(SHEET1, 2, 1);
    shown->state = CS_DISPLAY_VALID;
    CellRange range = {0, 0, 5, 5};
    InvalidateDisplayTexts(&range);
    EXPECT_EQ(CS_VALUE_VALID, shown->state);
}

TEST_F(RecalculationTest, OutOfMemoryInEvaluationLeavesNoCellBeingEvaluated)
{
    EnterCell(SHEET1, 0, 0, L"1");
    for (int r = 1; r < 6; r++) {
        wchar_t text[16];
        swprintf(text, 16, L"=A%d+1", r);
        EnterCell(SHEET1, r, 0, text, CELL_KEEP_DEPENDENTS);
    }
    RunEachAllocationFailing({
        .prepare = [] { for (int r = 0; r < 6; r++) CellAt(SHEET1, r, 0)->state = CS_DIRTY; },
        .act = [] { EvaluateCell(SHEET1, CellAt(SHEET1, 5, 0)); },
        .check =
            [](AllocationFailureRun& run) {
                for (int r = 0; r < 6; r++) EXPECT_NE(CS_EVALUATING, CellAt(SHEET1, r, 0)->state);
                if (run.failed) {
                    EXPECT_EQ(L"6", ValueAt(SHEET1, 5, 0));  // the next evaluation starts clean
                }
            },
        .limit = 40,
    });
    EXPECT_EQ(L"6", ValueAt(SHEET1, 5, 0));
}

// A chain down column A and on through the next columns, entered without marking.
void BuildChain(int length)
{
    for (int i = 0; i < length; i++) {
        int row = i % 65536, column = i / 65536;
        wchar_t text[32];
        if (i == 0) {
            swprintf(text, 32, L"1");
        } else {
            int previous = i - 1;
            wchar_t letters[4] = {(wchar_t)(L'A' + previous / 65536), 0};
            swprintf(text, 32, L"=%ls%d+1", letters, previous % 65536 + 1);
        }
        ASSERT_EQ(1, EnterCellText(SHEET1, row, column, text, 15, CELL_KEEP_DEPENDENTS));
    }
}

// A chain loaded dirty, as a file leaves its cells, is computed by one
// evaluation of its end: EvaluateCell walks the 100,000 cells with its own
// stack, not the machine's.
TEST_F(RecalculationTest, LongChainEvaluatesWithoutRecursion)
{
    const int length = 100000;
    BuildChain(length);
    int lastRow = (length - 1) % 65536, lastColumn = (length - 1) / 65536;
    EXPECT_EQ(L"100000", ValueAt(SHEET1, lastRow, lastColumn));
    EnterCell(SHEET1, 0, 0, L"11", CELL_KEEP_DEPENDENTS);
    SortedVector* cells = &CurrentWorkbook()->sheets[SHEET1]->grid.cells;
    ASSERT_EQ(length, cells->count);
    for (int i = 1; i < cells->count; i++) ((Cell*)cells->items[i])->state = CS_DIRTY;
    EXPECT_EQ(L"100010", ValueAt(SHEET1, lastRow, lastColumn));
    for (int i = 0; i < cells->count; i++) ASSERT_EQ(CS_VALUE_VALID, ((Cell*)cells->items[i])->state);
}

// Changing the first cell of a chain marks every cell of it once, through
// the dependents index, without a scan of the sheet per cell; reading the end
// then computes the whole chain in one evaluation.
TEST_F(RecalculationTest, MarkingAChainMarksEachCellOnce)
{
    const int length = 100000;
    BuildChain(length);
    Invalidated.clear();
    InvalidationHook = RecordInvalidation;
    CurrentWorkbook()->activeSheet = SHEET1;
    EnterCell(SHEET1, 0, 0, L"5");
    InvalidationHook = NULL;
    EXPECT_EQ((size_t)length, Invalidated.size());  // each cell once, the changed one included
    SortedVector* cells = &CurrentWorkbook()->sheets[SHEET1]->grid.cells;
    for (int i = 1; i < cells->count; i++) ASSERT_EQ(CS_DIRTY, ((Cell*)cells->items[i])->state);
    EXPECT_EQ(L"100004", ValueAt(SHEET1, (length - 1) % 65536, (length - 1) / 65536));
    for (int i = 0; i < cells->count; i++) ASSERT_EQ(CS_VALUE_VALID, ((Cell*)cells->items[i])->state);
}

// A range costs the cells it holds, once: a hundred formulas that read one
// column of a wide sheet walk that column's cells once between changes, not
// every stored cell of every row the range spans for each formula, and a
// whole-sheet range around one far cell looks at that cell.
TEST_F(RecalculationTest, PrecedentWalksCostTheCellsOfTheirRanges)
{
    const int rows = 400, columns = 20, formulas = 100;
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < columns; c++) EnterCell(SHEET1, r, c, std::to_wstring(r + c).c_str());
    }
    // Each reads one cell of column A and one of the whole sheet through the
    // intersection with a range, which makes the ranges its precedents.
    for (int f = 0; f < formulas; f++)
        EnterCell(SHEET2, f, 0, L"=(Sheet1!$A$1:$A$400 Sheet1!$A$400)+(Sheet1!A1:IV65536 Sheet1!$B$1)");
    long before = CountPrecedentSteps();
    RecalculateWorkbook();
    long steps = CountPrecedentSteps() - before;
    EXPECT_EQ(L"400", ValueAt(SHEET2, 0, 0));
    // Column A once, the whole sheet once, and nothing more per formula.
    EXPECT_LT(steps, 2 * rows + rows * columns + formulas * 4);

    // After a change the column is walked again, once.
    before = CountPrecedentSteps();
    EnterCell(SHEET1, 399, 0, L"1000");
    for (int f = 0; f < formulas; f++) ASSERT_EQ(L"1001", ValueAt(SHEET2, f, 0));
    EXPECT_LT(CountPrecedentSteps() - before, 2 * rows + rows * columns + formulas * 4);

    // A whole-sheet range around one far cell looks at that one cell.
    EnterCell(SHEET1, 65535, 255, L"7");
    before = CountPrecedentSteps();
    EnterCell(SHEET1, 500, 0, L"=(B501:IV65536 IV65536)+1");
    EXPECT_EQ(L"8", ValueAt(SHEET1, 500, 0));
    EXPECT_LT(CountPrecedentSteps() - before, 10);
}

// Ranges known to hold no dirty cell are forgotten at every change: values
// read on demand after random edits equal those of a recalculation of
// everything, the slow way of computing the same answer.
TEST_F(RecalculationTest, OnDemandValuesAfterEditsEqualAFullRecalculation)
{
    unsigned state = 2024;
    auto next = [&](int n) {
        state = state * 1103515245u + 12345u;
        return (int)((state >> 8) % (unsigned)n);
    };
    // Numbers in A:C, and in D:F cells read through ranges of them and of each other.
    for (int r = 0; r < 30; r++) {
        for (int c = 0; c < 3; c++) EnterCell(SHEET1, r, c, std::to_wstring(next(10)).c_str());
    }
    for (int r = 0; r < 30; r++) {
        for (int c = 3; c < 6; c++) {
            int top = next(30), height = next(30 - top), left = next(c), width = next(c - left) + 1;
            // A cell of the range read through the range: the range is the precedent.
            wchar_t formula[64];
            swprintf(formula, 64, L"=(%c%d:%c%d %c%d)+1", L'A' + left, top + 1, L'A' + left + width - 1,
                     top + height + 1, L'A' + left + next(width), top + 1 + next(height + 1));
            EnterCell(SHEET1, r, c, formula);
        }
    }
    for (int edit = 0; edit < 60; edit++) {
        SCOPED_TRACE(edit);
        int row = next(30), column = next(3);
        EnterCell(SHEET1, row, column, std::to_wstring(next(10)).c_str());
        // Some formulas first, in a random order, so that ranges are walked from different ones.
        for (int i = 0; i < 20; i++) ValueAt(SHEET1, next(30), 3 + next(3));
        std::vector<std::wstring> shown;
        for (int r = 0; r < 30; r++) {
            for (int c = 3; c < 6; c++) shown.push_back(ValueAt(SHEET1, r, c));
        }
        RecalculateWorkbook();
        for (int r = 0; r < 30; r++) {
            for (int c = 3; c < 6; c++) ASSERT_EQ(shown[r * 3 + c - 3], ValueAt(SHEET1, r, c)) << r << "," << c;
        }
    }
}

}  // namespace
