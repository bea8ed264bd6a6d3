// The mouse in the grid through the real window and loop: clicks with and
// without Shift on cells, headers and the corner, a double click that edits,
// tab clicks, the wheel, column and row resizing with their undo, a selection
// drag that scrolls by timer 1, a drag ended by losing the capture, pointing
// at references while a formula is typed, and the context menu.
#include "tests/common/cell_support.h"
#include "tests/window/gui_test_support.h"
#include "window/drag_operations.h"
#include "resources/resource_ids.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "workbook/workbooks.h"

#include <string>
#include <vector>

namespace {

// Zero-based indexes of the last row and column, so a whole column runs from row 0 to 65535, which
// a formula shows as rows 1 to 65536.
enum { LAST_ROW = 65535, LAST_COLUMN = 255 };

// Turns cell and header positions into client points and feeds them to the main window as
// messages. The coordinate helpers read the live scroll origin and sizes on each call, so a point
// computed before a scroll or a resize no longer names the same cell afterwards.
class MouseInputTest : public GuiTest {
protected:
    // A failed ASSERT leaves a test halfway, perhaps with the menu hook set or the mouse captured.
    // Both outlive the fixture, so they are dropped here before the base class tears down.
    void TearDown() override
    {
        TrackMainPopupMenu = NULL;
        if (GetCapture()) ReleaseCapture();
        GuiTest::TearDown();
    }
    HWND Main() { return MainChildWindows.main; }
    GridBody* Grid() { return &ActiveSheet()->grid; }
    int Sheet() { return CurrentWorkbook()->activeSheet; }
    // Client x of a point `fraction`/1024 across the column, from the scrolling pane's left column.
    int ColumnX(int column, int fraction = 512)
    {
        // The distance from the origin column's left edge is added to the left of the cell area.
        // With column 4 at the origin, column 4 at fraction 0 lands exactly on cellAreaLeft, and
        // an earlier column lands to the left of it. Frozen columns do not enter the sum.
        return GridMetrics.cellAreaLeft + GetColumnX(Sheet(), column, fraction) -
               GetColumnX(Sheet(), Grid()->scrollOrigin.column, 0);
    }
    // Rows are divided into 256 parts where columns have 1024, so the default of 128 is the middle
    // of the row.
    int RowY(int row, int fraction = 128)
    {
        return GridMetrics.cellAreaTop + GetRowY(Sheet(), row, fraction) - GetRowY(Sheet(), Grid()->scrollOrigin.row, 0);
    }
    // Halfway down the strip of column letters, clear of both its edges; HeaderX does the same
    // across the strip of row numbers.
    int HeaderY() { return (ViewLayout.headerTop + GridMetrics.cellAreaTop) / 2; }
    int HeaderX() { return (ViewLayout.headerLeft + GridMetrics.cellAreaLeft) / 2; }
    // A press is sent with the cursor placed there first (handlers read the
    // message position), and the move that placing makes is taken first.
    void Send(UINT message, int x, int y, WPARAM keys)
    {
        // SetCursorPos wants screen coordinates while the message carries client ones, so the
        // point is converted in a copy and x and y stay as they are for Post.
        POINT screen = {x, y};
        ClientToScreen(Main(), &screen);
        SetCursorPos(screen.x, screen.y);
        PumpMessages();
        Post(message, x, y, keys);
    }
    // Queues the message and drains the queue at once, so the handlers have run by the time it
    // returns and a test can check state on its next line. The real cursor stays where the last
    // Send put it.
    void Post(UINT message, int x, int y, WPARAM keys)
    {
        PostMessageW(Main(), message, keys, MAKELPARAM(x, y));
        PumpMessages();
    }
    void Press(int x, int y, WPARAM keys = 0) { Send(WM_LBUTTONDOWN, x, y, MK_LBUTTON | keys); }
    // The button is not held down for real, so moving the cursor would end
    // the drag as a move with the button up does: the move is only posted.
    void Move(int x, int y) { Post(WM_MOUSEMOVE, x, y, MK_LBUTTON); }
    void Release(int x, int y) { Post(WM_LBUTTONUP, x, y, 0); }
    // Release goes without the Shift or Ctrl flag, so the modifier counts at the press.
    void ClickAt(int x, int y, WPARAM keys = 0)
    {
        Press(x, y, keys);
        Release(x, y);
    }
    std::wstring BarText()
    {
        WCHAR text[256] = L"";
        GetWindowTextW(MainChildWindows.formulaBar, text, 256);
        return text;
    }
};

// Uses EXPECT so that all four sides are reported when several differ. A failure names a line in
// here, which is why looping callers set a SCOPED_TRACE first.
void ExpectRange(const CellRange& range, int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    EXPECT_EQ(range.firstRow, firstRow);
    EXPECT_EQ(range.firstColumn, firstColumn);
    EXPECT_EQ(range.lastRow, lastRow);
    EXPECT_EQ(range.lastColumn, lastColumn);
}

// Each press follows the one before, on the same sheet.
TEST_F(MouseInputTest, ClicksSelectCellsHeadersAndTheSheet)
{
    enum Target { CELL, COLUMN_HEADER, ROW_HEADER, CORNER };
    struct Step {
        const char* name;
        Target target;
        // A header target uses one of the two and the corner uses neither; the unused ones are 0.
        int row, column;
        WPARAM keys;
        CellRange selection;
        int activeRow, activeColumn;
    };
    // The active cell is the fixed end of a Shift click. After B2, Shift on D4 gives B2:D4; Shift
    // on A1 then gives A1:B2, since the range is rebuilt from B2 and not added to D4. The order of
    // the rows therefore matters.
    static const Step steps[] = {
        {"cell B2", CELL, 1, 1, 0, {1, 1, 1, 1}, 1, 1},
        {"Shift on D4", CELL, 3, 3, MK_SHIFT, {1, 1, 3, 3}, 1, 1},
        {"Shift back over A1", CELL, 0, 0, MK_SHIFT, {0, 0, 1, 1}, 1, 1},
        {"column C", COLUMN_HEADER, 0, 2, 0, {0, 2, LAST_ROW, 2}, 0, 2},
        {"Shift on column E", COLUMN_HEADER, 0, 4, MK_SHIFT, {0, 2, LAST_ROW, 4}, 0, 2},
        {"row 3", ROW_HEADER, 2, 0, 0, {2, 0, 2, LAST_COLUMN}, 2, 0},
        {"Shift on row 6", ROW_HEADER, 5, 0, MK_SHIFT, {2, 0, 5, LAST_COLUMN}, 2, 0},
        {"Ctrl on a cell with no object", CELL, 4, 1, MK_CONTROL, {4, 1, 4, 1}, 4, 1},
        {"corner", CORNER, 0, 0, 0, {0, 0, LAST_ROW, LAST_COLUMN}, 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The corner takes its x from the row numbers and its y from the column letters, so it
        // appears in both conditions.
        int x = step.target == ROW_HEADER || step.target == CORNER ? HeaderX() : ColumnX(step.column);
        int y = step.target == COLUMN_HEADER || step.target == CORNER ? HeaderY() : RowY(step.row);
        ClickAt(x, y, step.keys);
        const CellRange& s = step.selection;
        ExpectRange(Grid()->selection, s.firstRow, s.firstColumn, s.lastRow, s.lastColumn);
        EXPECT_EQ(Grid()->activeCell.row, step.activeRow);
        EXPECT_EQ(Grid()->activeCell.column, step.activeColumn);
        // A click goes through press and release like a drag of no length, so neither a running
        // drag nor the capture may be left for the next step.
        EXPECT_FALSE(IsDragActive());
        EXPECT_EQ(GetCapture(), (HWND)NULL);
    }
}

TEST_F(MouseInputTest, MergedCellIsSelectedWhole)
{
    CellRange merged = {1, 1, 2, 2};
    // The array must exist before the next line writes into it, hence ASSERT.
    ASSERT_EQ(1, AllocOrComplain(&Grid()->merged, sizeof merged));
    Grid()->merged[0] = merged;
    Grid()->mergedCount = 1;
    // The click lands on C3, the far corner of the merged B2:C3. The selection has to grow to the
    // whole block and the active cell has to go to its top left, not to the cell that was hit.
    ClickAt(ColumnX(2), RowY(2));
    ExpectRange(Grid()->selection, 1, 1, 2, 2);
    EXPECT_EQ(Grid()->activeCell.row, 1);
    EXPECT_EQ(Grid()->activeCell.column, 1);
}

TEST_F(MouseInputTest, DoubleClickOnACellEditsIt)
{
    ASSERT_EQ(1, EnterCellText(Sheet(), 2, 1, L"42"));
    int x = ColumnX(1), y = RowY(2);
    ClickAt(x, y);
    // Windows sends down, up, double click, up: the double click message stands in place of the
    // second press. That is why a whole click comes before it and a release after it.
    Send(WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
    Release(x, y);
    EXPECT_EQ(EditMode, EDIT_EDITING);
    EXPECT_EQ(GetFocus(), MainChildWindows.formulaBar);
    EXPECT_EQ(BarText(), L"42");
    // Escape gives up the edit, so the test does not end with one open.
    Key(VK_ESCAPE);
}

TEST_F(MouseInputTest, ClickOnATabActivatesItsSheet)
{
    ASSERT_EQ(1, InsertSheet(1, L"Second", SK_WORKSHEET, SHEET_NO_UNDO));
    // Sheet 0 is made active whatever the insert left active, so the last check needs the click to
    // succeed.
    ActivateSheet(0);
    LayoutMainWindow();
    UpdateWindow(Main());
    // Halfway between the bottom of the cells and the bottom of the whole area, the band that
    // holds the tabs.
    int y = (GridMetrics.cellAreaBottom + ViewLayout.areaBottom) / 2;
    int found = -1;
    // Tab widths depend on their names, so the strip is probed pixel by pixel from the left until
    // the hit test reports tab 1. The loop stops at that tab's first pixel.
    for (int x = ViewLayout.tabArrowsRight; x < ViewLayout.tabStripRight && found < 0; x++) {
        int tab = -1;
        if (HitTestSheet(x, y, NULL, NULL, NULL, &tab) == HIT_SHEET_TAB && tab == 1) found = x;
    }
    ASSERT_GE(found, 0) << "no point on the second tab";
    // Four pixels further in, so the click is clear of the edge shared with the first tab.
    ClickAt(found + 4, y);
    EXPECT_EQ(CurrentWorkbook()->activeSheet, 1);
}

TEST_F(MouseInputTest, WheelScrollsOneLinePerNotchedMessage)
{
    struct Case {
        short delta;
        int topRow;
    };
    // Each row starts from the top row the one before left. 60 and -119 fall short of a notch of
    // 120 and do nothing; 240 and -600 hold several notches yet move one row, from 10 to 9 and
    // from 10 to 11. A positive delta scrolls up.
    static const Case cases[] = {{60, 10}, {240, 9}, {-120, 10}, {-600, 11}, {-119, 11}};
    SetTopRow(10, SCROLL_KEEP_VOLATILE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        // The delta travels in the high word of wParam; the cast to WORD keeps the bits of a
        // negative one.
        PostMessageW(Main(), WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)c.delta), MAKELPARAM(100, 100));
        PumpMessages();
        EXPECT_EQ(Grid()->scrollOrigin.row, c.topRow);
    }
}

// A drag of column B's right border (ends: the pointer's place past the border).
TEST_F(MouseInputTest, ColumnBorderDragSetsTheWidthWithUndo)
{
    struct Case {
        const char* name;
        int pixels;         // beyond column B's left edge
        int width;          // expected, 1/256 characters; -1 unchanged
    };
    int cw = GridMetrics.charWidth;
    // With characters of 8 pixels, for example, 160 pixels from the left edge make 20 characters,
    // stored as 20 * 256 = 5120.
    const Case cases[] = {
        {"twenty characters", 20 * cw, 20 * 256},
        {"left of the left edge", -10, -1},
        {"three hundred characters stop at 255", 300 * cw, MAX_COLUMN_WIDTH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int before = GetColumnWidth(Sheet(), 1);
        int undoCount = UndoStack.count;
        // Both edges are read before the drag, because the right border moves with it.
        int left = ColumnX(1, 0), border = ColumnX(2, 0);
        // The press is 2 pixels short of the border. The expected width is still the exact
        // distance from the left edge to the pointer, so this gap must not enter the result.
        Press(border - 2, HeaderY());
        EXPECT_TRUE(DragState.columnResizeActive);
        Move(left + c.pixels, HeaderY());
        Release(left + c.pixels, HeaderY());
        EXPECT_FALSE(DragState.columnResizeActive);
        EXPECT_EQ(GetCapture(), (HWND)NULL);
        // Letting go left of the column's own left edge changes nothing and must not leave an undo
        // record either.
        if (c.width < 0) {
            EXPECT_EQ(GetColumnWidth(Sheet(), 1), before);
            EXPECT_EQ(UndoStack.count, undoCount);
            continue;
        }
        EXPECT_EQ(GetColumnWidth(Sheet(), 1), c.width);
        // The next line reads the top record, so the count has to be right before going on.
        ASSERT_EQ(UndoStack.count, undoCount + 1);
        EXPECT_EQ(UndoStack.records[UndoStack.count - 1].type, UNDO_COLUMN_WIDTH);
        // Besides checking the undo, this gives the next case the width this one started with.
        ExecuteUndo();
        EXPECT_EQ(GetColumnWidth(Sheet(), 1), before);
    }
}

TEST_F(MouseInputTest, RowBorderDragSetsTheHeightWithUndo)
{
    int perInch = GridMetrics.pixelsPerInchY;
    struct Case {
        const char* name;
        int pixels;
        int height;
    };
    // Heights are in 1/1440 inch, 20 to a point. One inch of pixels gives 1440; ten inches would
    // be 14400, well past the limit of 409 points, which is 8180.
    const Case cases[] = {
        {"one inch", perInch, 1440},
        {"above the top edge", -5, -1},
        {"past 409 points stops there", 10 * perInch, MAX_ROW_HEIGHT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int before = GetRowHeight(Sheet(), 2);
        // Row 2 ends where row 3 begins, so the press one pixel above that line takes hold of row
        // 2's lower border.
        int top = RowY(2, 0), border = RowY(3, 0);
        Press(HeaderX(), border - 1);
        EXPECT_TRUE(DragState.rowResizeActive);
        Move(HeaderX(), top + c.pixels);
        Release(HeaderX(), top + c.pixels);
        if (c.height < 0) {
            EXPECT_EQ(GetRowHeight(Sheet(), 2), before);
            continue;
        }
        EXPECT_EQ(GetRowHeight(Sheet(), 2), c.height);
        // The height alone is not enough: a dragged row must also carry the flag that it was set
        // by hand.
        RowInfo info;
        GetRowInfo(&Grid()->rows, 2, &info);
        EXPECT_TRUE(info.flags & ROW_SET_BY_HAND);
        EXPECT_EQ(UndoStack.records[UndoStack.count - 1].type, UNDO_ROW_HEIGHT);
        ExecuteUndo();
        EXPECT_EQ(GetRowHeight(Sheet(), 2), before);
    }
}

// Presses near a header border: which column's width the drag changes.
TEST_F(MouseInputTest, HeaderPressNearABorderPicksTheColumnLeftOfIt)
{
    struct Case {
        const char* name;
        int frozenColumns;      // columns A.. frozen; 0 none
        int scrollColumn;       // left column of the scrolling pane
        int pressColumn;
        int offset;             // pixels right of the press column's left edge; negative: left of its right edge
        int resized;            // -1: no resize, the column is selected
        int selected;           // -1: nothing selected
    };
    // The zone that grabs a border reaches 3 pixels to its right and 5 to its left; one pixel
    // further the press selects the column. The first column of an unfrozen pane has no visible
    // neighbour to resize, and a press there selects nothing either. After frozen A:B the
    // neighbour on screen is B, so B is resized although E comes before F in the sheet.
    static const Case cases[] = {
        {"3 px right of C's left edge", 0, 0, 2, 3, 1, -1},
        {"4 px right of C's left edge", 0, 0, 2, 4, -1, 2},
        {"5 px left of C's right edge", 0, 0, 2, -5, 2, -1},
        {"6 px left of C's right edge", 0, 0, 2, -6, -1, 2},
        {"A's left edge", 0, 0, 0, 1, -1, -1},
        {"first scrolling column unfrozen", 0, 4, 4, 1, -1, -1},
        {"F's left edge after frozen A:B", 2, 5, 5, 1, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridBody* grid = Grid();
        // Set anew for each case, so the frozen columns of one do not carry over into the next.
        grid->frozen.column = 0;
        grid->split.column = (uint8_t)c.frozenColumns;
        SetLeftColumn(c.scrollColumn, SCROLL_KEEP_VOLATILE);
        UpdateWindow(Main());
        // D4 serves as a marker: no case selects it, so finding it unchanged proves the press left
        // the selection alone. Selecting without scrolling keeps the left column just set.
        SelectCell(grid, CellAddress{3, 3}, SELECT_MAKE_ACTIVE, SELECT_NO_SCROLL);
        // ColumnX ignores frozen columns, so the edge is summed as it lies on screen: first the
        // frozen widths, then the scrolling columns up to the pressed one. With A:B frozen, scroll
        // column 5 and press column 5, the edge is the left of the cells plus the widths of A and
        // B.
        int edge = GridMetrics.cellAreaLeft;
        for (int i = 0; i < c.frozenColumns; i++) edge += GetColumnPixelWidth(Sheet(), i);
        for (int i = c.frozenColumns ? c.scrollColumn : grid->scrollOrigin.column; i < c.pressColumn; i++)
            edge += GetColumnPixelWidth(Sheet(), i);
        // A negative offset counts back from the right edge: -5 gives left edge plus column width
        // minus 5.
        int x = c.offset >= 0 ? edge + c.offset : edge + GetColumnPixelWidth(Sheet(), c.pressColumn) + c.offset;
        Press(x, HeaderY());
        EXPECT_EQ(DragState.columnResizeActive != 0, c.resized >= 0);
        if (c.resized >= 0) {
            EXPECT_EQ(DragState.resizeColumn, c.resized);
        }
        Release(x, HeaderY());
        if (c.selected >= 0) {
            ExpectRange(grid->selection, 0, c.selected, LAST_ROW, c.selected);
        } else {
            ExpectRange(grid->selection, 3, 3, 3, 3);
        }
    }
}

TEST_F(MouseInputTest, SelectionDragFollowsThePointerAndScrollsByTimer)
{
    Press(ColumnX(1), RowY(1));
    Move(ColumnX(3), RowY(4));
    ExpectRange(Grid()->selection, 1, 1, 4, 3);
    // Below the cells: one row per step, the first by the move, then by timer 1.
    int lastVisible = Grid()->lastVisible.row;
    int below = GridMetrics.cellAreaBottom + 2;
    Move(ColumnX(3), below);
    EXPECT_EQ(Grid()->scrollOrigin.row, 1);
    EXPECT_EQ(Grid()->selection.lastRow, lastVisible + 1);
    EXPECT_TRUE(DragState.autoScrollTimer);
    // The tick is posted by hand, so the test need not wait for the real timer.
    PostMessageW(Main(), WM_TIMER, AUTO_SCROLL_TIMER, 0);
    PumpMessages();
    EXPECT_EQ(Grid()->scrollOrigin.row, 2);
    EXPECT_EQ(Grid()->selection.lastRow, lastVisible + 2);
    // Back over the cells the scrolling stops.
    Move(ColumnX(2), RowY(5));
    EXPECT_FALSE(DragState.autoScrollTimer);
    EXPECT_EQ(Grid()->scrollOrigin.row, 2);
    // RowY counts from the scrolled origin, row 2 by now, so the point still means sheet row 5.
    // The selection shrinks back to B2:C6, with its fixed end still at B2.
    Release(ColumnX(2), RowY(5));
    ExpectRange(Grid()->selection, 1, 1, 5, 2);
    EXPECT_EQ(Grid()->activeCell.row, 1);
    EXPECT_FALSE(IsDragActive());
}

TEST_F(MouseInputTest, ColumnSelectionDragKeepsWholeColumns)
{
    Press(ColumnX(1), HeaderY());
    // The pointer leaves the header and goes down among the cells. The drag began on a column
    // letter, so its row is ignored and B:D stay whole.
    Move(ColumnX(3), RowY(6));
    Release(ColumnX(3), RowY(6));
    ExpectRange(Grid()->selection, 0, 1, LAST_ROW, 3);
}

// Another window takes the mouse in the middle of a drag.
TEST_F(MouseInputTest, LosingTheCaptureEndsADragCleanly)
{
    // Any window of this thread will do; it exists to take the capture away.
    HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    ASSERT_NE(other, (HWND)NULL);
    struct Case {
        const char* name;
        bool resize;
    };
    static const Case cases[] = {{"column resize", true}, {"selection drag scrolling", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int before = GetColumnWidth(Sheet(), 1);
        int undoCount = UndoStack.count;
        if (c.resize) {
            Press(ColumnX(2, 0) - 2, HeaderY());
            Move(ColumnX(2, 0) + 40, HeaderY());
        } else {
            Press(ColumnX(1), RowY(1));
            Move(ColumnX(1), GridMetrics.cellAreaBottom + 2);
            EXPECT_TRUE(DragState.autoScrollTimer);
        }
        // If the drag never held the capture, the checks after it would pass for nothing.
        ASSERT_EQ(GetCapture(), Main());
        // SetCapture makes Windows send WM_CAPTURECHANGED to the window that loses the mouse, and
        // the drag must end there.
        SetCapture(other);
        PumpMessages();
        EXPECT_FALSE(IsDragActive());
        EXPECT_FALSE(DragState.autoScrollTimer);
        ReleaseCapture();
        // The button comes up late, 40 pixels past the border. It belongs to no drag any more, so
        // it must not set the width or push a record.
        Release(ColumnX(2, 0) + 40, HeaderY());
        EXPECT_EQ(GetColumnWidth(Sheet(), 1), before);
        EXPECT_EQ(UndoStack.count, undoCount);
        // The timer is gone: a tick does not scroll.
        int top = Grid()->scrollOrigin.row;
        PostMessageW(Main(), WM_TIMER, AUTO_SCROLL_TIMER, 0);
        PumpMessages();
        EXPECT_EQ(Grid()->scrollOrigin.row, top);
    }
    DestroyWindow(other);
}

TEST_F(MouseInputTest, PointingWritesReferencesIntoTheFormula)
{
    struct Case {
        const char* name;
        const wchar_t* typed;
        int fromRow, fromColumn, toRow, toColumn;   // the drag; the same for a click
        const wchar_t* bar;
    };
    // After an open parenthesis or a plus the formula still wants an operand, so the press writes
    // a reference, and a drag makes it a range such as C3:D5. After A1 the operand is complete,
    // and plain text takes none, so in the last two rows the press ends the entry and selects the
    // cell.
    static const Case cases[] = {
        {"drag over A1:A3", L"=SUM(", 0, 0, 2, 0, L"=SUM(A1:A3"},
        {"click C3 after a plus", L"=A1+", 2, 2, 2, 2, L"=A1+C3"},
        {"drag on to D5", L"=A1+", 2, 2, 4, 3, L"=A1+C3:D5"},
        {"caret after a digit commits", L"=A1", 2, 2, 2, 2, L""},
        {"text never points", L"abc", 2, 2, 2, 2, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // F8 lies apart from the cells pointed at, so the active row tells whether the entry is
        // still open (7) or the click moved on.
        SelectCell(Grid(), CellAddress{7, 5}, SELECT_MAKE_ACTIVE, SELECT_NO_SCROLL);
        // With the focus on the main window, the typed text starts a new entry in the active cell.
        SetFocus(Main());
        Type(c.typed);
        Press(ColumnX(c.fromColumn), RowY(c.fromRow));
        Move(ColumnX(c.toColumn), RowY(c.toRow));
        Release(ColumnX(c.toColumn), RowY(c.toRow));
        if (c.bar[0]) {
            EXPECT_EQ(BarText(), c.bar);
            EXPECT_TRUE(PointState.pointMode);
            EXPECT_EQ(Grid()->activeCell.row, 7);
            // Drops the half-written formula and point mode, so the next case starts with no entry
            // open.
            Key(VK_ESCAPE);
            EXPECT_FALSE(PointState.pointMode);
        } else {
            EXPECT_EQ(EditMode, EDIT_NONE);
            EXPECT_FALSE(PointState.pointMode);
            EXPECT_EQ(Grid()->activeCell.row, c.fromRow);
        }
    }
}

TEST_F(MouseInputTest, PointingAtAColumnHeaderNamesTheWholeColumn)
{
    SetFocus(Main());
    Type(L"=SUM(");
    ClickAt(ColumnX(1), HeaderY());
    // A whole column is written as a range with both its rows, not as B:B.
    EXPECT_EQ(BarText(), L"=SUM(B1:B65536");
    Type(L")");
    Key(VK_RETURN);
    EXPECT_EQ(EditMode, EDIT_NONE);
}

// The context menu's items, read through the tracking seam.
struct MenuItem {
    std::wstring text;
    UINT id;
    bool grey;
};
// Filled by ReadMenu and searched by FindItem; it holds the latest menu alone.
std::vector<MenuItem> ShownMenu;
// Takes the place of the call that tracks the menu, so no menu loop waits for a user. It copies
// the items and returns 0, choosing none.
UINT ReadMenu(HMENU menu, UINT, POINT)
{
    ShownMenu.clear();
    for (int i = 0; i < GetMenuItemCount(menu); i++) {
        WCHAR text[64] = L"";
        GetMenuStringW(menu, i, text, 64, MF_BYPOSITION);
        UINT state = GetMenuState(menu, i, MF_BYPOSITION);
        ShownMenu.push_back({text, GetMenuItemID(menu, i), (state & MF_GRAYED) != 0});
    }
    return 0;
}

// The whole text must match, dots included, since "삽입..." and "삽입" are different items. The
// pointer leads into ShownMenu and is void once another menu is read; NULL means no such item.
const MenuItem* FindItem(const wchar_t* text)
{
    for (const MenuItem& item : ShownMenu)
        if (item.text == text) return &item;
    return NULL;
}

TEST_F(MouseInputTest, RightClickKeepsOrReplacesTheSelectionAndShowsItsMenu)
{
    TrackMainPopupMenu = ReadMenu;
    CellRange block = {1, 1, 3, 3};
    CellAddress active = {1, 1};
    SetSelection(Grid(), &block, &active, SELECT_NO_SCROLL);
    // C3 lies inside the selected B2:D4, so the block stays. The next press, on F7 outside it,
    // replaces it with that one cell.
    Send(WM_RBUTTONDOWN, ColumnX(2), RowY(2), MK_RBUTTON);
    ExpectRange(Grid()->selection, 1, 1, 3, 3);
    ASSERT_NE(FindItem(L"삽입..."), (const MenuItem*)NULL);
    EXPECT_EQ(FindItem(L"삽입...")->id, 160u);
    EXPECT_NE(FindItem(L"셀 서식..."), (const MenuItem*)NULL);
    EXPECT_EQ(FindItem(L"행 높이..."), (const MenuItem*)NULL);

    Send(WM_RBUTTONDOWN, ColumnX(5), RowY(6), MK_RBUTTON);
    ExpectRange(Grid()->selection, 6, 5, 6, 5);

    // A row number selects its row and brings a menu of its own, with the row height and an insert
    // item without dots under another id.
    Send(WM_RBUTTONDOWN, HeaderX(), RowY(4), MK_RBUTTON);
    ExpectRange(Grid()->selection, 4, 0, 4, LAST_COLUMN);
    ASSERT_NE(FindItem(L"행 높이..."), (const MenuItem*)NULL);
    EXPECT_EQ(FindItem(L"행 높이...")->id, 391u);
    EXPECT_EQ(FindItem(L"삽입")->id, 161u);

    // With the whole sheet selected, insert and delete are listed but grey, while clearing the
    // contents stays available.
    Send(WM_RBUTTONDOWN, HeaderX(), HeaderY(), MK_RBUTTON);
    ExpectRange(Grid()->selection, 0, 0, LAST_ROW, LAST_COLUMN);
    ASSERT_NE(FindItem(L"삽입"), (const MenuItem*)NULL);
    EXPECT_TRUE(FindItem(L"삽입")->grey);
    EXPECT_TRUE(FindItem(L"삭제")->grey);
    EXPECT_FALSE(FindItem(L"내용 지우기")->grey);
}

} // namespace
