// The view's layout and scrolling in the real main window: the metrics and
// child placement for each zoom, flag and bar setting, computed here from the
// window's measured font, the system metrics and the rebar; the scroll ranges;
// line, page and thumb scrolling through the scroll controls' messages; and
// bringing cells into view.
#include "tests/common/cell_support.h"
#include "tests/common/drawing_support.h"
#include "tests/window/gui_test_support.h"
#include "workbook/screen_invalidation.h"

#include <commctrl.h>

namespace {

// Sets the zoom, flags, bars and scroll position of the live main window and compares the layout
// it produces with values worked out in the tests. Most tests change a field directly and then
// call LayoutMainWindow or SetTopRow, since a changed field shows in the metrics only after a new
// layout. Results are read from the global GridMetrics and ViewLayout, the active sheet's grid and
// the child windows, whose rectangles are mapped to the main window's client coordinates.
// Scrolling is driven by the messages a scroll control sends to its parent.
RECT ChildRect(HWND child)
{
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(NULL, MainChildWindows.main, (POINT*)&rect, 2);
    return rect;
}

// Pixel sizes before any zoom is applied; the layout test scales them itself with MulDiv.
struct FontMeasure {
    int zero, height, ppiX, ppiY;
};

// Selects no font of its own: it measures with whatever font the main window's device context
// carries when GetDC returns it.
FontMeasure MeasureMainFont()
{
    HDC dc = GetDC(MainChildWindows.main);
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    SIZE zero;
    GetTextExtentPoint32W(dc, L"0", 1, &zero);
    FontMeasure out = {zero.cx, metrics.tmHeight, GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY)};
    ReleaseDC(MainChildWindows.main, dc);
    return out;
}

// The last index shown when indexes of `size` pixels start at `start` and the
// area ends at `limit`: the first whose far edge reaches the limit.
int LastShown(int first, int start, int size, int limit)
{
    // With start 20, size 17 and limit 100 the far edges are 37, 54, 71, 88 and 105, so the loop
    // stops at k = 4, an index shown only in part. An edge exactly on the limit stops it too. The
    // size must be positive, or the loop would not end, and the sheet's own last index is left to
    // the caller.
    int k = 0;
    while (start + (k + 1) * size < limit) k++;
    return first + k;
}

class ViewLayoutTest : public GuiTest {
protected:
    // BarSettings is global and outlives the test. The last case of the layout test hides the
    // status bar, so it is switched on again here for the tests that follow.
    void TearDown() override
    {
        BarSettings.statusBarShown = 1;
        GuiTest::TearDown();
    }
    Sheet* sheet() { return ActiveSheet(); }
    GridBody* grid() { return &ActiveSheet()->grid; }
    HWND VerticalBar() { return FrameChildWindows.verticalScroll; }
    HWND HorizontalBar() { return FrameChildWindows.horizontalScroll; }
    // Asks the control itself, so the result is what the user would see in the bar. The size and
    // mask must be filled in before the message is sent, as they tell the control which fields to
    // return.
    SCROLLINFO Info(HWND bar)
    {
        SCROLLINFO info = {sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
        SendMessageW(bar, SBM_GETSCROLLINFO, 0, (LPARAM)&info);
        return info;
    }
    // The message is sent, not posted, so the scrolling is done when this returns. The position
    // travels in the high 16 bits, which just holds the last row, 65535.
    void VScroll(int code, int position = 0)
    {
        SendMessageW(MainChildWindows.main, WM_VSCROLL, MAKEWPARAM(code, position), (LPARAM)VerticalBar());
    }
    // The sheet tab arrows send WM_HSCROLL to the same window, so the handle in lParam is what
    // tells the two controls apart.
    void HScroll(int code, int position = 0)
    {
        SendMessageW(MainChildWindows.main, WM_HSCROLL, MAKEWPARAM(code, position), (LPARAM)HorizontalBar());
    }
};

TEST_F(ViewLayoutTest, MetricsAndChildrenFollowZoomFlagsAndBars)
{
    struct Case {
        int zoom;
        uint32_t viewFlags;     // SVF_HEADERS, SVF_SHOW_FORMULAS
        int status, vertical, horizontal, tabs;
    };
    static const Case cases[] = {
        {100, SVF_HEADERS, 1, 1, 1, 1},
        {200, SVF_HEADERS, 1, 1, 1, 1},
        {50, SVF_HEADERS, 1, 1, 1, 1},
        {10, SVF_HEADERS, 1, 1, 1, 1},
        {400, SVF_HEADERS, 1, 1, 1, 1},
        {100, 0, 1, 1, 1, 1},
        {100, SVF_HEADERS | SVF_SHOW_FORMULAS, 1, 1, 1, 1},
        {100, SVF_HEADERS, 0, 1, 1, 1},
        {100, SVF_HEADERS, 1, 0, 1, 0},
        {100, SVF_HEADERS, 1, 1, 0, 1},
        {100, SVF_HEADERS, 1, 1, 0, 0},
        {150, 0, 0, 0, 0, 0},
    };
    // Measured once, before any case changes the zoom, so that every case scales from the same
    // base.
    FontMeasure font = MeasureMainFont();
    Workbook* book = CurrentWorkbook();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " flags " << c.viewFlags << " bars " << c.status
                                        << c.vertical << c.horizontal << c.tabs);
        sheet()->zoom = (uint16_t)c.zoom;
        // Replaces just the two flags under test and leaves the sheet's other view flags as they
        // were.
        grid()->viewFlags = (grid()->viewFlags & ~(uint32_t)(SVF_HEADERS | SVF_SHOW_FORMULAS)) | c.viewFlags;
        BarSettings.statusBarShown = c.status;
        book->vScrollShown = c.vertical;
        book->hScrollShown = c.horizontal;
        book->tabsShown = c.tabs;
        LayoutMainWindow();

        RECT client, rebar, status;
        GetClientRect(MainChildWindows.main, &client);
        GetWindowRect(MainChildWindows.rebar, &rebar);
        GetWindowRect(FrameChildWindows.statusBar, &status);
        int areaTop = client.top + (rebar.bottom - rebar.top) + 3;
        // MulDiv rounds to the nearest whole number: a font 16 pixels high gives 2 + 1 = 3 at zoom
        // 10 and 32 + 1 = 33 at zoom 200.
        int headerHeight = MulDiv(font.height, c.zoom, 100) + 1;
        int zero = MulDiv(font.zero, c.zoom, 100);
        int cellsTop = areaTop + (c.viewFlags & SVF_HEADERS ? headerHeight : 0);
        int stripBottom = client.bottom - (c.status ? status.bottom - status.top : 0);
        // The tabs and the horizontal scroll bar share one strip, so its height is taken off the
        // cells when either of them is shown.
        int cellsBottom = stripBottom - (c.horizontal || c.tabs ? GetSystemMetrics(SM_CYHSCROLL) : 0);
        int cellsRight = client.right - (c.vertical ? GetSystemMetrics(SM_CXVSCROLL) : 0);
        // The tabs get the left half of the client area beside a horizontal scroll bar, the full
        // width without one, and nothing when hidden: 400, 800 or 0 in a client area 800 wide.
        int tabsRight = !c.tabs ? 0 : c.horizontal ? client.right / 2 : client.right;
        int ppiY = MulDiv(font.ppiY, c.zoom, 100);
        // Row heights are in 1/1440 inch: 255 at 96 pixels per inch makes 17 pixels.
        int rowPixels = MulDiv(GetRowHeight(0, 0), ppiY, 1440);
        int lastRow = LastShown(0, cellsTop, rowPixels, cellsBottom);
        // Rows count from 0 but are labelled from 1, so index 998 is labelled 999 and still fits
        // three digits, while index 999 needs four. The rows therefore have to be settled first:
        // the last row decides the header width, which decides where the columns start.
        int digits = lastRow < 999 ? 3 : 4;
        int cellsLeft = c.viewFlags & SVF_HEADERS ? zero * digits + 3 : 0;
        int charWidth = c.viewFlags & SVF_SHOW_FORMULAS ? 2 * zero : zero;
        int columnUnit = ColumnUnitOfFont(&book->fonts[0], MulDiv(font.ppiX, c.zoom, 100));
        // Showing formulas doubles the column unit as well as the character width, so the columns
        // are drawn twice as wide while their stored widths stay the same.
        if (c.viewFlags & SVF_SHOW_FORMULAS) columnUnit *= 2;
        // A unit of 8192 and a width of 2304 give 72 pixels. MulDiv holds the product in 64 bits,
        // so a large zoom cannot overflow it.
        int columnPixels = MulDiv(columnUnit, GetColumnWidth(0, 0), 256 * 1024);
        int lastColumn = LastShown(0, cellsLeft, columnPixels, cellsRight);
        // LastShown knows nothing of the sheet's size, and at a small zoom narrow columns could
        // carry it past the last one.
        if (lastColumn > 255) lastColumn = 255;

        const GridMetricsRecord& m = GridMetrics;
        const ViewLayoutRecord& view = ViewLayout;
        EXPECT_EQ(areaTop, view.areaTop);
        EXPECT_EQ(areaTop, view.headerTop);
        EXPECT_EQ(headerHeight, m.lineHeight);
        EXPECT_EQ(charWidth, m.charWidth);
        EXPECT_EQ(columnUnit, m.columnUnit);
        EXPECT_EQ(ppiY, m.pixelsPerInchY);
        EXPECT_EQ(MulDiv(font.ppiX, c.zoom, 100), m.pixelsPerInchX);
        EXPECT_EQ(RECT({cellsLeft, cellsTop, cellsRight, cellsBottom}), m.cellArea);
        EXPECT_EQ(stripBottom, m.clientAreaBottom);
        EXPECT_EQ(client.bottom, view.areaBottom);
        EXPECT_EQ(tabsRight, view.tabStripRight);
        EXPECT_EQ(2 * GetSystemMetrics(SM_CXHSCROLL), view.tabArrowsRight);
        EXPECT_EQ(lastRow, grid()->lastVisible.row);
        EXPECT_EQ(lastColumn, grid()->lastVisible.column);

        // Both sides are turned into truth values first, as IsWindowVisible promises only a
        // nonzero result.
        EXPECT_EQ(c.vertical != 0, IsWindowVisible(VerticalBar()) != 0);
        EXPECT_EQ(c.horizontal != 0, IsWindowVisible(HorizontalBar()) != 0);
        // The corner box fills the square where the two scroll bars meet, so it needs both of
        // them.
        EXPECT_EQ(c.vertical && c.horizontal, IsWindowVisible(FrameChildWindows.cornerBox) != 0);
        EXPECT_EQ(c.tabs != 0, IsWindowVisible(FrameChildWindows.tabArrows) != 0);
        EXPECT_EQ(c.status != 0, IsWindowVisible(FrameChildWindows.statusBar) != 0);
        if (c.vertical) {
            // The vertical bar starts at the top of the whole area, beside the column headers, not
            // at the first row of cells.
            EXPECT_EQ(RECT({cellsRight, areaTop, client.right, cellsBottom}), ChildRect(VerticalBar()));
        }
        if (c.horizontal) {
            // The horizontal bar begins where the tabs end, which is the left edge of the window
            // when there are none.
            EXPECT_EQ(RECT({tabsRight, cellsBottom, cellsRight, stripBottom}), ChildRect(HorizontalBar()));
        }
        if (c.tabs) {
            EXPECT_EQ(RECT({0, cellsBottom, 2 * GetSystemMetrics(SM_CXHSCROLL), stripBottom}),
                      ChildRect(FrameChildWindows.tabArrows));
        }
    }
}

TEST_F(ViewLayoutTest, RowHeadersWidenAsTheLastVisibleRowGainsDigits)
{
    static const struct {
        int top;
        int digits;
    } cases[] = {{0, 3}, {998, 4}, {9998, 5}, {65530, 5}};
    // The width follows the last visible row, not the top one. With top row 998 the first label is
    // 999, but the next is 1000, so four digits are needed; 9998 does the same for five.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.top);
        SetTopRow(c.top, SCROLL_KEEP_VOLATILE);
        EXPECT_EQ(c.top, grid()->scrollOrigin.row);
        int zero = MeasureMainFont().zero;
        EXPECT_EQ(zero * c.digits + 3, GridMetrics.cellAreaLeft);
    }
    // Past the last row the walk runs out at 65535.
    EXPECT_EQ(65535, grid()->lastVisible.row);
}

TEST_F(ViewLayoutTest, ScrollRangesCoverTheVisibleRowsAndColumnsAndTheUsedOnes)
{
    int lastRow = grid()->lastVisible.row;
    int lastColumn = grid()->lastVisible.column;
    SCROLLINFO rows = Info(VerticalBar());
    EXPECT_EQ(0, rows.nMin);
    EXPECT_EQ((UINT)(lastRow + 1), rows.nPage);
    // A scroll bar's thumb stops at nMax - nPage + 1. With a last visible row of 30 the page is 31
    // and the maximum 61, so the thumb reaches 31, one row past those shown at first.
    EXPECT_EQ(lastRow + lastRow + 1, rows.nMax);
    EXPECT_EQ(0, rows.nPos);
    SCROLLINFO columns = Info(HorizontalBar());
    EXPECT_EQ((UINT)(lastColumn + 1), columns.nPage);
    EXPECT_EQ(lastColumn + lastColumn + 1, columns.nMax);

    ASSERT_TRUE(EnterCellText(0, 200, 40, L"far"));
    LayoutMainWindow();
    rows = Info(VerticalBar());
    // The used row takes the place of the last visible one once it lies further down: with 30 as
    // the last visible row the maximum is 200 + 30 + 1 = 231. The lastRow read at the start still
    // holds, as the view has not scrolled.
    EXPECT_EQ(200 + lastRow + 1, rows.nMax);
    columns = Info(HorizontalBar());
    EXPECT_EQ(40 + lastColumn + 1, columns.nMax);
    // Near the sheet's end the maximum stops at the last row and column.
    ASSERT_TRUE(EnterCellText(0, 65530, 250, L"end"));
    LayoutMainWindow();
    // Without the limit the sum would be 65530 + lastRow + 1, which passes 65535 as soon as
    // lastRow is 5 or more.
    EXPECT_EQ(65535, Info(VerticalBar()).nMax);
    EXPECT_EQ(255, Info(HorizontalBar()).nMax);
}

TEST_F(ViewLayoutTest, LinePageAndThumbStepsStayInsideTheSheetAndOutOfTheFrozenPanes)
{
    struct Case {
        const char* name;
        int vertical;
        int split;          // frozen rows or columns
        int start;          // top row or left column before
        // The vertical names serve both directions, because SB_LINEDOWN and SB_PAGEDOWN have the
        // same values as SB_LINERIGHT and SB_PAGERIGHT.
        int code, position;
        int expected;       // -1: the last visible index before the step
    };
    static const Case cases[] = {
        {"line down", 1, 0, 0, SB_LINEDOWN, 0, 1},
        {"line up", 1, 0, 5, SB_LINEUP, 0, 4},
        {"line up at the top", 1, 0, 0, SB_LINEUP, 0, 0},
        {"line up at the split", 1, 3, 3, SB_LINEUP, 0, 3},
        {"line down at the last row", 1, 0, 65535, SB_LINEDOWN, 0, 65535},
        {"page down", 1, 0, 0, SB_PAGEDOWN, 0, -1},
        {"page down at the last row", 1, 0, 65535, SB_PAGEDOWN, 0, 65535},
        {"page up at the split", 1, 3, 3, SB_PAGEUP, 0, 3},
        {"page up at the top", 1, 0, 0, SB_PAGEUP, 0, 0},
        {"thumb track", 1, 0, 0, SB_THUMBTRACK, 500, 500},
        {"thumb position", 1, 0, 0, SB_THUMBPOSITION, 65535, 65535},
        {"line right", 0, 0, 0, SB_LINEDOWN, 0, 1},
        {"line left at the split", 0, 2, 2, SB_LINEUP, 0, 2},
        {"line right at the last column", 0, 0, 255, SB_LINEDOWN, 0, 255},
        {"page right", 0, 0, 0, SB_PAGEDOWN, 0, -1},
        {"page right at the last column", 0, 0, 255, SB_PAGEDOWN, 0, 255},
        {"page left at the split", 0, 2, 2, SB_PAGEUP, 0, 2},
        {"thumb", 0, 0, 0, SB_THUMBTRACK, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridBody* g = grid();
        // All cases share one grid, so freeze, split and scroll position are reset before each of
        // them.
        g->frozen = {0, 0};
        g->split = {0, 0};
        g->viewFlags &= ~(uint32_t)SVF_FROZEN;
        if (c.split) {
            g->viewFlags |= SVF_FROZEN;
            // With the frozen pane starting at 0, the split is both the number of frozen rows and
            // the first row of the scrolling pane. A split of 3 freezes rows 0 to 2, and scrolling
            // up has to stop at row 3.
            if (c.vertical) g->split.row = (uint16_t)c.split;
            else g->split.column = (uint8_t)c.split;
        }
        g->scrollOrigin = {0, 0};
        if (c.vertical) SetTopRow(c.start, SCROLL_KEEP_VOLATILE);
        else SetLeftColumn(c.start, SCROLL_KEEP_VOLATILE);
        // Has to be read before the step, which changes it. A page down or right makes the last
        // visible row or column the first one.
        int lastBefore = c.vertical ? g->lastVisible.row : g->lastVisible.column;
        if (c.vertical) VScroll(c.code, c.position);
        else HScroll(c.code, c.position);
        int expected = c.expected < 0 ? lastBefore : c.expected;
        EXPECT_EQ(expected, c.vertical ? g->scrollOrigin.row : g->scrollOrigin.column);
    }
    grid()->viewFlags &= ~(uint32_t)SVF_FROZEN;
    grid()->split = {0, 0};
}

TEST_F(ViewLayoutTest, PageUpGoesBackByTheRowsThatFitInFull)
{
    SetTopRow(100, SCROLL_KEEP_VOLATILE);
    VScroll(SB_PAGEDOWN);
    int afterDown = grid()->scrollOrigin.row;
    EXPECT_GT(afterDown, 100);
    VScroll(SB_PAGEUP);
    // Page up goes back by as many rows as fit in the cell area in full.
    int rowPixels = MulDiv(GetRowHeight(0, 0), GridMetrics.pixelsPerInchY, 1440);
    int area = GridMetrics.cellAreaBottom - GridMetrics.cellAreaTop;
    // The division drops a row shown in part: an area of 500 pixels with rows of 17 holds 29 in
    // full.
    EXPECT_EQ(afterDown - area / rowPixels, grid()->scrollOrigin.row);
    // Page down goes to the last visible row, which may be cut off, while page up counts full rows
    // only. With rows of 17, an area of 500 leads from 100 to 129 and back by 29 to 100. An area
    // of exactly 510 also leads to 129 but back by 30, to 99, so one row of difference is allowed.
    EXPECT_GE(grid()->scrollOrigin.row, 99);
}

TEST_F(ViewLayoutTest, GoingToACellScrollsItIntoView)
{
    SetTopRow(50, SCROLL_KEEP_VOLATILE);
    SetLeftColumn(10, SCROLL_KEEP_VOLATILE);
    // Above and left of the pane: the pane's top-left moves to the cell.
    GoToCell(20, 3);
    EXPECT_EQ(20, grid()->scrollOrigin.row);
    EXPECT_EQ(3, grid()->scrollOrigin.column);
    EXPECT_EQ(20, grid()->activeCell.row);
    EXPECT_EQ(3, grid()->activeCell.column);

    // Inside the view nothing scrolls.
    GoToCell(22, 4);
    EXPECT_EQ(20, grid()->scrollOrigin.row);

    // Below the visible rows: the cell becomes the last fully visible row.
    int rowPixels = MulDiv(GetRowHeight(0, 0), GridMetrics.pixelsPerInchY, 1440);
    int area = GridMetrics.cellAreaBottom - GridMetrics.cellAreaTop;
    GoToCell(300, 4);
    // With an area of 500 and rows of 17 this is 483 / 17 = 28, so the top row becomes 272 and
    // rows 272 to 300 take 493 pixels. The sum relies on all these rows having the height of row
    // 0.
    int shownAbove = (area - rowPixels) / rowPixels;   // rows that fit above it in full
    EXPECT_EQ(300 - shownAbove, grid()->scrollOrigin.row);

    // A row taller than the cell area becomes the top row.
    ASSERT_TRUE(PutRowInfo(&grid()->rows, 400, 0, 15000));
    // The height of 15000 is 1000 pixels at 96 per inch. No row fits above such a row, so the rule
    // for the last fully visible row cannot apply.
    GoToCell(400, 4);
    EXPECT_EQ(400, grid()->scrollOrigin.row);
}

// A range invalidated on screen leaves a region to repaint exactly when a
// pane shows some of its rows: those far below or above the panes are passed
// over without measuring where they lie, wherever the view has scrolled to.
TEST_F(ViewLayoutTest, InvalidatingARangeMarksTheWindowOnlyWhereAPaneShowsIt)
{
    static const struct {
        const char* name;
        int top;          // the scrolling pane's top row
        int frozenRows;   // rows frozen above it; 0 = none
        int first, last;  // the rows of the range, in column B
        bool shown;
    } cases[] = {
        {"inside the view", 0, 0, 3, 3, true},
        {"far below the view", 0, 0, 5000, 5000, false},
        {"the last row shown, in part", 0, 0, -1, -1, true},  // -1: the last row the layout shows
        {"above the scrolled view", 500, 0, 10, 20, false},
        {"reaching into the scrolled view from above", 500, 0, 10, 505, true},
        {"inside the scrolled view", 500, 0, 510, 510, true},
        {"in the frozen rows above the scrolled view", 500, 2, 1, 1, true},
        {"between the frozen rows and the scrolled view", 500, 2, 100, 200, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GridBody* body = grid();
        body->frozen = {0, 0};
        body->split = {(uint16_t)c.frozenRows, 0};
        SetTopRow(c.top, SCROLL_KEEP_VOLATILE);
        // Pending paints are handled and whatever is left is validated, so an update region found
        // afterwards can come only from InvalidateRange.
        PumpMessages();
        ValidateRect(MainChildWindows.main, NULL);
        // The -1 can be resolved only here, after SetTopRow has laid out the view for this case.
        int first = c.first < 0 ? body->lastVisible.row : c.first;
        int last = c.last < 0 ? body->lastVisible.row : c.last;
        CellRange range = {(uint16_t)first, 1, (uint16_t)last, 1};
        InvalidateRange(&range, RANGE_GROWN);
        // With a NULL rectangle GetUpdateRect just reports whether there is anything to repaint.
        // No messages may be pumped between the invalidation and this call, since a paint would
        // empty the region.
        EXPECT_EQ(c.shown, GetUpdateRect(MainChildWindows.main, NULL, FALSE) != 0);
    }
    grid()->split = {0, 0};
    SetTopRow(0, SCROLL_KEEP_VOLATILE);
}

TEST_F(ViewLayoutTest, PasteIsEnabledOnlyWithSomethingToPasteAndNothingWithoutAWorkbook)
{
    HWND toolbar = MainChildWindows.toolbar;
    // Opening the clipboard for the main window and emptying it makes that window the owner, which
    // SetClipboardData below relies on.
    ASSERT_TRUE(OpenClipboard(MainChildWindows.main));
    EmptyClipboard();
    CloseClipboard();
    // The layout also refreshes the toolbar buttons, so it is called after each change to the
    // clipboard or the sheet kind.
    LayoutMainWindow();
    EXPECT_FALSE(SendMessageW(toolbar, TB_ISBUTTONENABLED, 133, 0));
    EXPECT_TRUE(SendMessageW(toolbar, TB_ISBUTTONENABLED, 131, 0));

    ASSERT_TRUE(OpenClipboard(MainChildWindows.main));
    // The clipboard takes movable memory only. Two bytes hold the letter and the terminating zero
    // that CF_TEXT requires.
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 2);
    ASSERT_NE((HGLOBAL)NULL, text);
    memcpy(GlobalLock(text), "x", 2);
    GlobalUnlock(text);
    // From here on the system owns the memory, so the test must not free it.
    SetClipboardData(CF_TEXT, text);
    CloseClipboard();
    LayoutMainWindow();
    EXPECT_TRUE(SendMessageW(toolbar, TB_ISBUTTONENABLED, 133, 0));

    // A chart sheet has no cells: the cell commands are off and the scroll controls hidden.
    sheet()->kind = SK_CHART;
    LayoutMainWindow();
    EXPECT_FALSE(SendMessageW(toolbar, TB_ISBUTTONENABLED, 131, 0));
    // The text is still on the clipboard, so it is the chart sheet that turns this button off.
    EXPECT_FALSE(SendMessageW(toolbar, TB_ISBUTTONENABLED, 133, 0));
    EXPECT_FALSE(IsWindowVisible(VerticalBar()));
    EXPECT_FALSE(IsWindowVisible(HorizontalBar()));
    EXPECT_FALSE(IsWindowVisible(FrameChildWindows.cornerBox));
    EXPECT_TRUE(IsWindowVisible(FrameChildWindows.tabArrows));
    EXPECT_EQ(0, GridMetrics.cellAreaLeft);
    // The kind was changed by hand on an ordinary worksheet, so it is set back before the workbook
    // is torn down. The clipboard, shared by the whole desktop, is emptied as well.
    sheet()->kind = SK_WORKSHEET;
    ASSERT_TRUE(OpenClipboard(MainChildWindows.main));
    EmptyClipboard();
    CloseClipboard();
}

TEST_F(ViewLayoutTest, EachStepOfTheSheetTabArrowsMovesOneShownSheet)
{
    Workbook* book = CurrentWorkbook();
    while (book->sheetCount < 4) ASSERT_TRUE(InsertSheet(book->sheetCount, NULL, SK_WORKSHEET, SHEET_NO_UNDO));
    book->sheets[2]->visibility = 1;
    // The expected sheets form one continuous walk, so it has to begin at a known sheet.
    ActivateSheet(0);
    HWND arrows = FrameChildWindows.tabArrows;
    struct Step {
        int position;   // where the click moved the arrows
        int expected;   // the active sheet after it
    };
    // Sheet 2 is hidden and skipped; at either end nothing moves.
    static const Step steps[] = {{2, 1}, {2, 3}, {2, 3}, {0, 1}, {0, 0}, {0, 0}};
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "to " << step.expected);
        SendMessageW(MainChildWindows.main, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, step.position), (LPARAM)arrows);
        EXPECT_EQ(step.expected, book->activeSheet);
        // The arrows rest at 1, so 2 means one step forward and 0 one step back. The position must
        // be 1 again after each step, even one that moved nothing, or the next click could not be
        // told apart from the last.
        EXPECT_EQ(1, LOWORD(SendMessageW(arrows, UDM_GETPOS, 0, 0)));
    }
    // Other codes of the arrows do nothing.
    SendMessageW(MainChildWindows.main, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 2), (LPARAM)arrows);
    // Position 2 would have led to sheet 1 with SB_THUMBPOSITION, so staying at 0 shows that the
    // code is looked at before the position.
    EXPECT_EQ(0, book->activeSheet);
}

} // namespace
