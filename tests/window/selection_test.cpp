// The selection in the real main window: growing over merged ranges, the
// remainder of one range outside another, the cells each change repaints, and
// what a change of the active cell does to an entry in progress.
#include "tests/window/gui_test_support.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/screen_invalidation.h"

#include <vector>

namespace {

// Changes the selection of the active sheet's grid and checks the resulting range, the ranges
// reported for repainting and the fate of an entry in progress. Two hooks feed shared counters: a
// Windows hook, installed for each test, counts texts sent to the formula bar, and an invalidation
// hook collects ranges from a call of Watch until it is set back to NULL. Ranges include both ends
// and count rows and columns from 0, so A1 is (0, 0).
CellRange Range(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    return {(uint16_t)firstRow, (uint8_t)firstColumn, (uint16_t)lastRow, (uint8_t)lastColumn};
}

bool SameRange(const CellRange& a, const CellRange& b)
{
    return a.firstRow == b.firstRow && a.firstColumn == b.firstColumn && a.lastRow == b.lastRow &&
           a.lastColumn == b.lastColumn;
}

// Both records are at namespace scope because the hooks that fill them are plain functions without
// access to the fixture.
std::vector<CellRange> InvalidatedRanges;
int FormulaBarRefreshes;

void RecordInvalidation(const CellRange* range, int)
{
    // Calls without a range are left out, so the counts cover only invalidations that name one.
    if (range) InvalidatedRanges.push_back(*range);
}

// Each refresh of the formula bar puts the active cell's text into it once.
LRESULT CALLBACK CountFormulaBarRefresh(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* message = (const CWPSTRUCT*)lParam;
    // This kind of hook sees messages sent to windows of the thread, not posted ones. lParam is
    // read only for HC_ACTION.
    if (code == HC_ACTION && message->hwnd == MainChildWindows.formulaBar && message->message == WM_SETTEXT) {
        FormulaBarRefreshes++;
    }
    return CallNextHookEx(NULL, code, wParam, lParam);
}

class SelectionTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The procedure is in this process and only the current thread is hooked, so no module
        // handle is needed. Installed after the base set-up, it does not count the refreshes made
        // there.
        refreshHook = SetWindowsHookExW(WH_CALLWNDPROC, CountFormulaBarRefresh, NULL, GetCurrentThreadId());
        ASSERT_NE((HHOOK)NULL, refreshHook);
        FormulaBarRefreshes = 0;
        InvalidatedRanges.clear();
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT may still be watching, so the hook is taken away
        // here as well.
        InvalidationHook = NULL;
        if (refreshHook) UnhookWindowsHookEx(refreshHook);
        GuiTest::TearDown();
    }
    HHOOK refreshHook = NULL;
    // Looked up at each call, so it follows the active sheet.
    GridBody* grid() { return &ActiveSheet()->grid; }
    void Watch()
    {
        // Emptied before the hook is set, so the list holds only what follows this call.
        InvalidatedRanges.clear();
        InvalidationHook = RecordInvalidation;
    }
    // Looks for exactly this range, in whatever order they were recorded; a larger range that
    // contains it does not count.
    bool Invalidated(const CellRange& range)
    {
        for (const CellRange& seen : InvalidatedRanges)
            if (SameRange(seen, range)) return true;
        return false;
    }
};

// Growth has to go on until nothing changes. B2:B5 takes in B4:C4 and reaches column 2, which then
// touches C5:D6, so the result is rows 1 to 5 and columns 1 to 3.
TEST_F(SelectionTest, SelectionGrowsOverEveryMergedRangeItOverlaps)
{
    struct Case {
        const char* name;
        CellRange merged[2];
        int mergedCount;
        CellRange selected, expected;
    };
    // Rows and columns from 0: B2 is (1, 1).
    static const Case cases[] = {
        {"B2 in merged B2:C3", {Range(1, 1, 2, 2)}, 1, Range(1, 1, 1, 1), Range(1, 1, 2, 2)},
        {"B2:B5 beside C4:D4", {Range(3, 2, 3, 3)}, 1, Range(1, 1, 4, 1), Range(1, 1, 4, 1)},
        {"B2:B5 over B4:C4", {Range(3, 1, 3, 2)}, 1, Range(1, 1, 4, 1), Range(1, 1, 4, 2)},
        // C5:D6 overlaps only the grown range, and comes after B4:C4 in
        // stored order; stored the other way round it needs a second pass.
        {"B2:B5 over B4:C4 then C5:D6", {Range(3, 1, 3, 2), Range(4, 2, 5, 3)}, 2, Range(1, 1, 4, 1),
         Range(1, 1, 5, 3)},
        {"B2:B5 over C5:D6 then B4:C4", {Range(4, 2, 5, 3), Range(3, 1, 3, 2)}, 2, Range(1, 1, 4, 1),
         Range(1, 1, 5, 3)},
        {"no merged ranges", {}, 0, Range(1, 1, 4, 1), Range(1, 1, 4, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the merged ranges of the case before.
        grid()->mergedCount = 0;
        for (int i = 0; i < c.mergedCount; i++) ASSERT_TRUE(AddMergedRange(0, &c.merged[i]));
        SetSelection(grid(), &c.selected, NULL, SELECT_NO_SCROLL);
        EXPECT_TRUE(SameRange(c.expected, grid()->selection));
    }
}

// The result is 0 when nothing of a lies outside b, otherwise 1. Columns 0 to 4 without 0 to 1
// leave 2 to 4. When the rest is not one rectangle, as with b in the middle or at a corner, the
// whole of a is returned.
TEST_F(SelectionTest, RangeRemainderIsThePartOutsideAsOneRectangle)
{
    struct Case {
        const char* name;
        CellRange a, b;
        int result;
        CellRange out;
    };
    static const Case cases[] = {
        {"disjoint: all of a", Range(0, 0, 2, 2), Range(5, 5, 6, 6), 1, Range(0, 0, 2, 2)},
        {"a inside b", Range(1, 1, 2, 2), Range(0, 0, 3, 3), 0, Range(1, 1, 2, 2)},
        {"equal", Range(1, 1, 2, 2), Range(1, 1, 2, 2), 0, Range(1, 1, 2, 2)},
        {"b covers a's left columns", Range(0, 0, 3, 4), Range(0, 0, 3, 1), 1, Range(0, 2, 3, 4)},
        {"b covers a's right columns", Range(0, 0, 3, 4), Range(0, 3, 5, 6), 1, Range(0, 0, 3, 2)},
        {"b covers a's top rows", Range(0, 0, 3, 0), Range(0, 0, 2, 0), 1, Range(3, 0, 3, 0)},
        {"b covers a's bottom rows", Range(0, 0, 5, 2), Range(4, 0, 9, 2), 1, Range(0, 0, 3, 2)},
        {"b in a's middle columns: all of a", Range(0, 0, 3, 4), Range(0, 2, 3, 2), 1, Range(0, 0, 3, 4)},
        {"b at a's corner: all of a", Range(0, 0, 1, 1), Range(1, 1, 2, 2), 1, Range(0, 0, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts far from every expected range, so the check shows that out was written, even when
        // the result is 0.
        CellRange out = Range(9, 9, 9, 9);
        EXPECT_EQ(c.result, RangeRemainder(&c.a, &c.b, &out));
        EXPECT_TRUE(SameRange(c.out, out));
    }
}

TEST_F(SelectionTest, AChangedSelectionRepaintsOnlyWhatLeftOrJoinedIt)
{
    struct Case {
        const char* name;
        CellRange before, after;
        std::vector<CellRange> repainted;
    };
    const Case cases[] = {
        {"A1:A3 to A1:A4: row 4 only", Range(0, 0, 2, 0), Range(0, 0, 3, 0), {Range(3, 0, 3, 0)}},
        {"A1:A4 to A1:A3: row 4 only", Range(0, 0, 3, 0), Range(0, 0, 2, 0), {Range(3, 0, 3, 0)}},
        {"A1:B2 to B2:C3: both", Range(0, 0, 1, 1), Range(1, 1, 2, 2), {Range(0, 0, 1, 1), Range(1, 1, 2, 2)}},
        {"unchanged: nothing", Range(0, 0, 1, 1), Range(0, 0, 1, 1), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written straight into the field, so that setting up the case goes through no selection
        // code.
        grid()->selection = c.before;
        Watch();
        SetSelection(grid(), &c.after, NULL, SELECT_NO_SCROLL);
        InvalidationHook = NULL;
        // The equal count together with the search below means that nothing beyond the expected
        // ranges was invalidated.
        ASSERT_EQ(c.repainted.size(), InvalidatedRanges.size());
        for (const CellRange& range : c.repainted) EXPECT_TRUE(Invalidated(range));
    }
}

TEST_F(SelectionTest, MovingTheActiveCellDropsTheEntryAndRepaintsBothCells)
{
    LayoutMainWindow();
    SelectCell(grid(), {0, 0}, SELECT_MAKE_ACTIVE, SELECT_NO_SCROLL);
    // Only the mode is set to stand for an entry in progress; no text is typed.
    EditMode = EDIT_ENTERING;
    // Reset after the first SelectCell, whose own refreshes must not count.
    FormulaBarRefreshes = 0;
    Watch();
    CellRange caller = Range(0, 1, 0, 1);
    CellAddress active = {0, 1};
    SetSelection(grid(), &caller, &active, SELECT_NO_SCROLL);
    InvalidationHook = NULL;

    // The range is passed by pointer, and the caller's copy has to come back unchanged.
    EXPECT_TRUE(SameRange(Range(0, 1, 0, 1), caller));
    EXPECT_EQ(0, grid()->activeCell.row);
    EXPECT_EQ(1, grid()->activeCell.column);
    EXPECT_EQ(0, EditMode);
    EXPECT_EQ(1, FormulaBarRefreshes);
    // The cell left and the cell entered must both be among the repainted ranges; others are
    // allowed here.
    EXPECT_TRUE(Invalidated(Range(0, 0, 0, 0)));
    EXPECT_TRUE(Invalidated(Range(0, 1, 0, 1)));
    EXPECT_EQ(MainChildWindows.main, GetFocus());
}

TEST_F(SelectionTest, SelectingWithoutMakingActiveLeavesTheEntryAlone)
{
    SelectCell(grid(), {2, 2}, SELECT_MAKE_ACTIVE, SELECT_NO_SCROLL);
    EditMode = EDIT_ENTERING;
    FormulaBarRefreshes = 0;
    // The selection goes to row 40 while the active cell stays in row 2, so the entry goes on and
    // the formula bar is not refreshed.
    SelectCell(grid(), {40, 2}, SELECT_KEEP_ACTIVE, SELECT_NO_SCROLL);
    EXPECT_TRUE(SameRange(Range(40, 2, 40, 2), grid()->selection));
    EXPECT_EQ(2, grid()->activeCell.row);
    EXPECT_EQ(1, EditMode);
    EXPECT_EQ(0, FormulaBarRefreshes);
    // The mode is a global, so it is put back before the next test runs.
    EditMode = EDIT_NONE;
}

TEST_F(SelectionTest, SelectingWithScrollBringsTheActiveCellIntoView)
{
    LayoutMainWindow();
    SelectCell(grid(), {500, 30}, SELECT_MAKE_ACTIVE, SELECT_SCROLL);
    EXPECT_EQ(500, grid()->activeCell.row);
    EXPECT_EQ(30, grid()->activeCell.column);
    // The bound is loose because the number of rows that fit depends on the window's size.
    EXPECT_GT(grid()->scrollOrigin.row, 400);
    EXPECT_GT(grid()->scrollOrigin.column, 0);
    // Column 30 is in view when the first visible column is not past it and the last visible one
    // is not before it.
    EXPECT_LE(grid()->scrollOrigin.column, 30);
    EXPECT_GE(grid()->lastVisible.column, 30);
    EXPECT_TRUE(SameRange(Range(500, 30, 500, 30), grid()->selection));
}

}  // namespace
