// Hit testing in the real main window: the hit code and details of points
// around the grid, its headers and the bottom bar, across frozen panes,
// hidden columns, the sheet edge and chart sheets; the tab hit test along
// the painted tab shapes; picking drawing objects and changing the selected one.
#include "tests/common/cell_support.h"
#include "tests/window/gui_test_support.h"

#include <vector>

namespace {

// Puts the real window into a known state, computes client points from the resulting layout and
// checks what the hit tests say about them. A test changes scroll origin, split, hidden columns or
// tab state, then calls LayoutMainWindow, because GridMetrics and ViewLayout, from which the
// points are built, follow the state only after a layout. The object tests chain two steps:
// HitTestSheet turns a point into a cell anchor, and FindObjectAtPoint looks for an object with
// it. The selection test instead collects redraw requests through InvalidationHook in a list
// shared by the file.
enum { LAST_COLUMN = 255 };

struct SeenInvalidation {
    bool range;     // a range (the selection), else an object
    int object;
};
// Lives outside the fixture because the hook is a plain function without access to the test
// object. Nothing empties it between tests, so a test clears it before it starts recording.
std::vector<SeenInvalidation> Invalidations;

void RecordInvalidation(const CellRange* range, int object)
{
    // A null range means the request is for an object. For a range the object is stored as -1, so
    // it cannot be mistaken for object 0.
    Invalidations.push_back({range != NULL, range ? -1 : object});
}

class HitTestingTest : public GuiTest {
protected:
    void TearDown() override
    {
        // The hook is taken off before the base fixture cleans up, so redraws caused by the
        // cleanup are not recorded.
        InvalidationHook = NULL;
        GuiTest::TearDown();
    }
    // Looks up the active sheet on each call, so it follows a change of sheet made during a test.
    GridBody* grid() { return &ActiveSheet()->grid; }
    // Pixels of a standard row and column at the layout's metrics.
    int RowPixels() { return MulDiv(STANDARD_ROW_HEIGHT, GridMetrics.pixelsPerInchY, 1440); }
    // MulDiv keeps the product in 64 bits and rounds to the nearest pixel. A plain division would
    // cut the fraction off, and the error would grow with each column added to a point.
    int ColumnPixels() { return MulDiv(GridMetrics.columnUnit, STANDARD_COLUMN_WIDTH, 256 * 1024); }
    // The bottom bar's edges and the tab shape's sizes.
    int Top() { return GridMetrics.cellAreaBottom; }
    int Bottom() { return GridMetrics.clientAreaBottom; }
    // Half the height of the bar, used as the width of a tab's slanted side: a bar 20 pixels high
    // gives slopes 10 pixels wide.
    int V() { return (Bottom() - Top()) / 2; }
    int Mid() { return (Top() + Bottom()) / 2; }
    // Measures with the workbook's tab font, since the width in the window's default font would
    // put the computed tab edges elsewhere. The old font is selected back before the DC is
    // released.
    int NameWidth(int sheet)
    {
        HDC dc = GetDC(MainChildWindows.main);
        HGDIOBJ old = SelectObject(dc, CurrentWorkbook()->tabFont);
        const WCHAR* name = CurrentWorkbook()->sheets[sheet]->name;
        SIZE size;
        GetTextExtentPoint32W(dc, name, (int)wcslen(name), &size);
        SelectObject(dc, old);
        ReleaseDC(MainChildWindows.main, dc);
        return size.cx;
    }
    void AddSheets(int count)
    {
        static const wchar_t* const names[] = {L"Second", L"Third sheet", L"Fourth"};
        // The count may be at most 3, the length of names. The sheet count is read again for each
        // insertion, so the sheets are appended in the order of the names.
        for (int i = 0; i < count; i++) {
            ASSERT_EQ(1, InsertSheet(CurrentWorkbook()->sheetCount, names[i], SK_WORKSHEET, SHEET_NO_UNDO));
        }
    }
    void ShowTabs(int first, int active)
    {
        CurrentWorkbook()->firstVisibleTab = (int16_t)first;
        CurrentWorkbook()->activeSheet = active;
        // Tab positions depend on both fields, so the layout is redone after they are set and
        // before a point is tested.
        LayoutMainWindow();
    }
};

TEST_F(HitTestingTest, PointsAroundTheGridGiveTheirCodesAndDetails)
{
    struct Case {
        const char* name;
        int splitColumn, splitRow, leftColumn, topRow, hiddenColumn;
        int x, y;       // filled in below from the layout
        SheetHitCode code;
        int column, row;        // the cell or header hit; -1 when none
        int xOffset, yOffset;   // of a cell's anchor
    };
    // These are references, so a read in the loop sees the layout of the current case. The copies
    // left and top and the points in the table keep the values from before the first case.
    const GridMetricsRecord& m = GridMetrics;
    const ViewLayoutRecord& view = ViewLayout;
    int cw = ColumnPixels(), rh = RowPixels();
    int left = m.cellAreaLeft, top = m.cellAreaTop;
    // Offsets count 1024 to a column's width and 256 to a row's height: with columns 64 pixels
    // wide, 32 pixels into B gives 32 * 1024 / 64 = 512. Scrolled cases count from the pane's
    // first column. With leftColumn 250, five columns further is 255, which is IV, and six is 256,
    // past the sheet's edge. With two frozen columns and leftColumn 10, the pixel just after A and
    // B belongs to K, which is index 10.
    Case cases[] = {
        {"above the header strip", 0, 0, 0, 0, -1, left + 5, view.headerTop - 1, HIT_NOTHING, -1, -1, 0, 0},
        {"row-header strip beside the column headers", 0, 0, 0, 0, -1, left - 1, view.headerTop, HIT_CORNER_BOX,
         -1, -1, 0, 0},
        {"column header of C", 0, 0, 0, 0, -1, left + 2 * cw + 3, view.headerTop + 1, HIT_COLUMN_HEADER, 2, -1, 0,
         0},
        {"header strip right of the cells", 0, 0, 0, 0, -1, m.cellAreaRight, view.headerTop + 1,
         HIT_RIGHT_OF_CELLS, -1, -1, 0, 0},
        {"row header of row 4", 0, 0, 0, 0, -1, left - 1, top + 3 * rh + 1, HIT_ROW_HEADER, -1, 3, 0, 0},
        {"cell B5 with its offsets", 0, 0, 0, 0, -1, left + cw + cw / 2, top + 4 * rh + rh / 4, HIT_CELL, 1, 4,
         cw / 2 * 1024 / cw, rh / 4 * 256 / rh},
        {"top-left pixel of A1", 0, 0, 0, 0, -1, left, top, HIT_CELL, 0, 0, 0, 0},
        {"right of the cells beside them", 0, 0, 0, 0, -1, m.cellAreaRight + 1, top + 5, HIT_RIGHT_OF_CELLS, -1,
         -1, 0, 0},
        {"bottom bar left of the tab strip", 0, 0, 0, 0, -1, view.tabArrowsRight - 1, m.cellAreaBottom + 2,
         HIT_BOTTOM_BAR, -1, -1, 0, 0},
        {"bottom bar right of the tab strip", 0, 0, 0, 0, -1, view.tabStripRight + 3, m.cellAreaBottom + 2,
         HIT_BOTTOM_BAR, -1, -1, 0, 0},
        {"bottom bar right of the cell area", 0, 0, 0, 0, -1, m.cellAreaRight + 1, m.cellAreaBottom + 2,
         HIT_BOTTOM_RIGHT, -1, -1, 0, 0},
        {"frozen column B, then the pane from column K", 2, 0, 10, 0, -1, left + 2 * cw + 1, top + 1, HIT_CELL, 10,
         0, 1024 / cw, 256 / rh},
        {"frozen column B itself", 2, 0, 10, 0, -1, left + cw + 1, top + 1, HIT_CELL, 1, 0, 1024 / cw, 256 / rh},
        {"frozen row 1, then the pane from row 51", 0, 1, 0, 50, -1, left - 1, top + rh + 1, HIT_ROW_HEADER, -1,
         50, 0, 0},
        {"a hidden column takes no pixels", 0, 0, 0, 0, 1, left + cw + 1, view.headerTop + 1, HIT_COLUMN_HEADER, 2,
         -1, 0, 0},
        {"column header past column IV", 0, 0, 250, 0, -1, left + 6 * cw + 5, view.headerTop + 1, HIT_NOTHING, -1, -1,
         0, 0},
        {"cell past column IV", 0, 0, 250, 0, -1, left + 6 * cw + 5, top + 1, HIT_NOTHING, -1, -1, 0, 0},
        {"column IV itself", 0, 0, 250, 0, -1, left + 5 * cw + 5, top + 1, HIT_CELL, LAST_COLUMN, 0, 5 * 1024 / cw,
         256 / rh},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the column an earlier case may have hidden. Left in place, it would shift the
        // columns of the cases after it.
        FreeColumnInfos(&grid()->columns);
        if (c.hiddenColumn >= 0) {
            ASSERT_EQ(1, SetColumnInfo(&grid()->columns, c.hiddenColumn, COLUMN_HIDDEN, STANDARD_COLUMN_WIDTH, 15));
        }
        // The record takes the row first, while the case table lists the column first.
        grid()->split = {(uint16_t)c.splitRow, (uint8_t)c.splitColumn};
        grid()->frozen = {0, 0};
        grid()->scrollOrigin = {(uint16_t)c.topRow, (uint8_t)c.leftColumn};
        LayoutMainWindow();
        // The points were computed before this layout. If larger row numbers widened the headers,
        // they would all be off, so the case stops here.
        ASSERT_EQ(left, m.cellAreaLeft) << "the row headers keep their width";
        // Starts with values that no expected cell or offset has, so a field the hit test failed
        // to fill shows up as a mismatch.
        ObjectAnchor anchor = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
        int columnX = -1, rowY = -1, tab = -1;
        EXPECT_EQ(c.code, HitTestSheet(c.x, c.y, &anchor, &columnX, &rowY, &tab));
        if (c.code == HIT_CELL) {
            EXPECT_EQ(c.column, anchor.column);
            EXPECT_EQ(c.row, anchor.row);
            EXPECT_EQ(c.xOffset, anchor.xOffset);
            EXPECT_EQ(c.yOffset, anchor.yOffset);
        }
        if (c.code == HIT_COLUMN_HEADER) {
            // Counts the columns drawn to the left of the one hit. With B hidden, C is index 2 but
            // has only A before it, so its left edge is at left + 1 * cw. This holds because the
            // cases that hit a column header are not scrolled sideways.
            int shownBefore = c.column - (c.hiddenColumn >= 0 && c.hiddenColumn < c.column ? 1 : 0);
            EXPECT_EQ(left + shownBefore * cw, columnX);
        }
        if (c.code == HIT_ROW_HEADER) {
            // Row index 50 occurs only in the case with one frozen row, where it is drawn directly
            // below that row, at top + 1 * rh. In the unscrolled case row index 3 sits at top + 3
            // * rh.
            EXPECT_EQ(top + (c.row >= 50 ? 1 : c.row) * rh, rowY);
        }
    }
}

TEST_F(HitTestingTest, OptionalDetailsMayBeLeftOut)
{
    // Only the header edges and the tab index are optional here; the anchor is still passed.
    ObjectAnchor anchor;
    const GridMetricsRecord& m = GridMetrics;
    const ViewLayoutRecord& view = ViewLayout;
    EXPECT_EQ(HIT_COLUMN_HEADER, HitTestSheet(m.cellAreaLeft + 1, view.headerTop + 1, &anchor, NULL, NULL, NULL));
    EXPECT_EQ(HIT_ROW_HEADER, HitTestSheet(m.cellAreaLeft - 1, m.cellAreaTop + 1, &anchor, NULL, NULL, NULL));
    EXPECT_EQ(HIT_SHEET_TAB, HitTestSheet(view.tabArrowsRight + V() + 1, Mid(), &anchor, NULL, NULL, NULL));
}

TEST_F(HitTestingTest, AChartSheetAnswersOnlyInTheTabStrip)
{
    ASSERT_EQ(1, InsertSheet(1, L"Chart", SK_CHART, SHEET_NO_UNDO));
    // Makes the inserted chart sheet, index 1, the active one, with tabs shown from the first
    // sheet.
    ShowTabs(0, 1);
    const GridMetricsRecord& m = GridMetrics;
    const ViewLayoutRecord& view = ViewLayout;
    ObjectAnchor anchor;
    int tab = -1;
    struct Case {
        const char* name;
        int x, y;
        SheetHitCode code;
        int tab;
    };
    // The second tab begins where the first one's name ends, so the first tab's right slope and
    // the second's left slope share the same V() pixels.
    int l1 = view.tabArrowsRight + V() + NameWidth(0);
    const Case cases[] = {
        {"inside the chart", m.cellAreaRight / 2, (view.headerTop + m.cellAreaBottom) / 2, HIT_NOTHING, -1},
        {"where headers would be", 2, view.headerTop + 2, HIT_NOTHING, -1},
        {"on the chart's own tab", l1 + V() + NameWidth(1) / 2, Mid(), HIT_SHEET_TAB, 1},
        {"on the first tab", view.tabArrowsRight + V() + 1, Mid(), HIT_SHEET_TAB, 0},
        {"in the strip beyond the tabs", view.tabStripRight - 2, Mid(), HIT_BOTTOM_BAR, -1},
        {"just above the tab strip", view.tabArrowsRight + V() + 1, m.cellAreaBottom - 1, HIT_NOTHING, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, so that a tab index left from the case before cannot pass for this
        // one's result.
        tab = -1;
        EXPECT_EQ(c.code, HitTestSheet(c.x, c.y, &anchor, NULL, NULL, &tab));
        EXPECT_EQ(c.tab, tab);
    }
}

TEST_F(HitTestingTest, TabsAreHitAlongTheirSlantedShapes)
{
    AddSheets(2);
    int x0 = ViewLayout.tabArrowsRight, v = V(), top = Top(), mid = Mid(), bottom = Bottom();
    int w0 = NameWidth(0), w1 = NameWidth(1), w2 = NameWidth(2);
    // Each tab starts at the end of the name before it. With v = 10, w0 = 40 and w1 = 50, l1 is x0
    // + 50 and l2 is x0 + 110.
    int l1 = x0 + v + w0, l2 = l1 + v + w1;
    struct Case {
        const char* name;
        int first, active, hidden;     // hidden: a sheet with no tab, -1 none
        int x, y;
        SheetHitCode code;
        int tab;
    };
    // Tabs are widest at the top and narrow by v on each side towards the bottom. Over the v
    // pixels two neighbours share, their slopes cross halfway down: above the crossing both tabs
    // cover a point and the order of painting decides, below it neither does. That is why l1 + 2
    // near the top hits a tab while l1 + 1 near the bottom hits the bar. When the strip starts at
    // a later sheet, the right slope of the nearest visible earlier tab still fills its first v
    // pixels.
    const Case cases[] = {
        {"middle of the first name", 0, 0, -1, x0 + v + w0 / 2, mid, HIT_SHEET_TAB, 0},
        {"middle of the second name", 0, 0, -1, l1 + v + w1 / 2, mid, HIT_SHEET_TAB, 1},
        {"middle of the third name", 0, 0, -1, l2 + v + w2 / 2, mid, HIT_SHEET_TAB, 2},
        {"where two slopes overlap the left tab lies over the right", 0, 0, -1, l1 + 2, top + 1, HIT_SHEET_TAB, 0},
        {"the active tab lies over its left neighbour", 0, 1, -1, l1 + 2, top + 1, HIT_SHEET_TAB, 1},
        {"the active tab lies over its right neighbour", 0, 1, -1, l2 + 2, top + 1, HIT_SHEET_TAB, 1},
        {"below the crossing of two slopes", 0, 0, -1, l1 + 1, bottom - 1, HIT_BOTTOM_BAR, -1},
        {"left of the first tab's slope", 0, 0, -1, x0 + 1, bottom - 2, HIT_BOTTOM_BAR, -1},
        {"on the first tab's slope", 0, 0, -1, x0 + v / 2, top + 1, HIT_SHEET_TAB, 0},
        {"an inactive first tab's slope with no earlier tab", 0, 1, -1, x0 + v / 2, top + 1, HIT_SHEET_TAB, 0},
        {"past the last tab", 0, 0, -1, l2 + 2 * v + w2 + 3, mid, HIT_BOTTOM_BAR, -1},
        {"a hidden sheet has no tab", 0, 0, 1, l1 + v + w2 / 2, mid, HIT_SHEET_TAB, 2},
        {"the end of an earlier tab at the strip's start", 1, 2, -1, x0 + 1, top + 1, HIT_SHEET_TAB, 0},
        {"the first shown tab, beside an earlier one", 1, 2, -1, x0 + v + w1 / 2, mid, HIT_SHEET_TAB, 1},
        {"the earlier tab's end in front of a first shown inactive tab", 1, 2, -1, x0 + v - 2, top + 1,
         HIT_SHEET_TAB, 0},
        {"the earlier tab's end behind the active first tab", 1, 1, -1, x0 + 1, mid, HIT_SHEET_TAB, 0},
        {"the active first tab over the earlier tab's end", 1, 1, -1, x0 + 1, top + 1, HIT_SHEET_TAB, 1},
        {"an earlier hidden sheet shows no end", 1, 1, 0, x0 + 1, mid, HIT_BOTTOM_BAR, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets all three sheets each time, so a sheet hidden by one case is visible again in the
        // next.
        for (int i = 0; i < 3; i++) CurrentWorkbook()->sheets[i]->visibility = i == c.hidden ? 1 : 0;
        ShowTabs(c.first, c.active);
        int tab = -1;
        EXPECT_EQ(c.code, HitTestSheetTabs(c.x, c.y, &tab));
        EXPECT_EQ(c.tab, tab);
    }
}

TEST_F(HitTestingTest, TheSheetBeforeTheFirstTabSkipsHiddenSheets)
{
    AddSheets(3);
    Workbook* book = CurrentWorkbook();
    // Values 1 and 2 both count as hidden, so the search back from sheet 3 passes over 2 and 1 and
    // ends at 0.
    book->sheets[1]->visibility = 1;
    book->sheets[2]->visibility = 2;
    EXPECT_EQ(0, SheetBeforeFirstTab(3));
    EXPECT_EQ(-1, SheetBeforeFirstTab(0));
    book->sheets[0]->visibility = 1;
    EXPECT_EQ(-1, SheetBeforeFirstTab(3));
    // The argument may equal the sheet count, here 4; the search starts at the sheet before it,
    // which is visible.
    EXPECT_EQ(3, SheetBeforeFirstTab(4));
}

// Objects of the active sheet for the picking tests, appended in order.
class ObjectPickingTest : public HitTestingTest {
protected:
    // Returns the new object's index, which is 0 for the first object on an empty sheet.
    int Add(int type, ObjectAnchor from, ObjectAnchor to, int placement = 0)
    {
        return AppendAnchoredObject(0, type, placement, from, to);
    }
    // The client point of a sheet pixel in the only pane.
    POINT Client(int x, int y)
    {
        // There is room for the four panes of a sheet split both ways. These tests use an unsplit
        // sheet, so the first pane's shift turns sheet pixels into client pixels.
        SheetPane panes[4];
        EXPECT_EQ(1, ListSheetPanes(0, panes));
        return {x + panes[0].dx, y + panes[0].dy};
    }
    int Pick(POINT point)
    {
        // The anchor comes from the same point that is passed on, so cell position and pixel
        // position agree. The point must lie over a cell, or the expectation here fails.
        ObjectAnchor anchor;
        EXPECT_EQ(HIT_CELL, HitTestSheet(point.x, point.y, &anchor, NULL, NULL, NULL));
        return FindObjectAtPoint(grid(), &anchor, 0, point);
    }
};

TEST_F(ObjectPickingTest, ALineIsPickedNearItUnlessSelectedThenAnywhereInItsRectangle)
{
    int line = Add(OT_LINE, {1, 0, 1, 0}, {5, 0, 9, 0});
    ASSERT_EQ(0, line);
    const RECT r = grid()->objects[line].rect;
    // The rectangle must be large enough that offLine, 10 pixels in from its top-right corner, is
    // well away from the diagonal running from top left to bottom right.
    ASSERT_GT(r.right - r.left, 100);
    ASSERT_GT(r.bottom - r.top, 100);
    POINT onLine = Client((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    POINT nearLine = Client((r.left + r.right) / 2 + 4, (r.top + r.bottom) / 2);
    POINT offLine = Client(r.right - 10, r.top + 10);
    grid()->selectedObject = -1;
    EXPECT_EQ(line, Pick(onLine));
    EXPECT_EQ(line, Pick(nearLine));
    EXPECT_EQ(-1, Pick(offLine));
    // With the line selected, the same point that missed before must hit.
    grid()->selectedObject = line;
    EXPECT_EQ(line, Pick(offLine));
}

TEST_F(ObjectPickingTest, LevelAndUprightLinesArePickedNearThem)
{
    struct Case {
        const char* name;
        ObjectAnchor from, to;
        int dx, dy;     // from the line's middle
        int expected;
    };
    // The two anchors span no height or no width, so a hit 7 pixels to the side can only come from
    // a margin around the line. The miss at 12 pixels bounds that margin from above.
    static const Case cases[] = {
        {"on a level line", {1, 0, 2, 128}, {4, 0, 2, 128}, 0, 0, 0},
        {"beside a level line", {1, 0, 2, 128}, {4, 0, 2, 128}, 0, 7, 0},
        {"off a level line", {1, 0, 2, 128}, {4, 0, 2, 128}, 0, 12, -1},
        {"on an upright line", {2, 512, 1, 0}, {2, 512, 6, 0}, 0, 0, 0},
        {"beside an upright line", {2, 512, 1, 0}, {2, 512, 6, 0}, -7, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the list gives the new line index 0 again. The selection is cleared too,
        // because a selected line is picked by its whole rectangle.
        FreeSheetObjects(ActiveSheet());
        grid()->selectedObject = -1;
        ASSERT_EQ(0, Add(OT_LINE, c.from, c.to));
        const RECT r = grid()->objects[0].rect;
        EXPECT_EQ(c.expected, Pick(Client((r.left + r.right) / 2 + c.dx, (r.top + r.bottom) / 2 + c.dy)));
    }
}

TEST_F(ObjectPickingTest, AnchorsPickWithBothEndsIncludedAndRowsBeforeOffsets)
{
    // B2 at half its width and a quarter of its height, to D4 at a tenth of each.
    ObjectAnchor from = {1, 512, 1, 64}, to = {3, 102, 3, 25};
    ASSERT_EQ(0, Add(OT_RECTANGLE, from, to));
    struct Case {
        const char* name;
        ObjectAnchor anchor;
        int expected;
    };
    // Vertically the row decides first and the offset counts only within the first and last rows.
    // Row 2 with offset 0 is inside although 0 is less than the top's 64, and row 0 with offset
    // 255 is outside although 255 is more. In row 3, offset 1 is inside because it does not exceed
    // 25.
    static const Case cases[] = {
        {"the top-left corner itself", {1, 512, 1, 64}, 0},
        {"the bottom-right corner itself", {3, 102, 3, 25}, 0},
        {"one offset left of the top-left corner", {1, 511, 1, 64}, -1},
        {"one offset above the top-left corner", {1, 512, 1, 63}, -1},
        {"one offset past the bottom-right corner", {3, 103, 3, 25}, -1},
        {"a later row with a smaller offset is inside", {2, 0, 2, 0}, 0},
        {"a row before the top with a larger offset", {2, 0, 0, 255}, -1},
        {"the last row with a small offset", {2, 0, 3, 1}, 0},
        {"the row after the bottom row", {2, 0, 4, 0}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The point lies far outside the window, so a hit can come only from the anchor.
        EXPECT_EQ(c.expected, FindObjectAtPoint(grid(), &c.anchor, 0, POINT{-1000, -1000}));
    }
}

TEST_F(ObjectPickingTest, TheFirstObjectHitWinsGroupBoxesYieldAndCommentsAreNeverHit)
{
    ObjectAnchor from = {1, 0, 1, 0}, to = {4, 0, 6, 0}, inside = {2, 0, 3, 0};
    struct Case {
        const char* name;
        // Entries left out are zero and are skipped when the objects are added, so the position in
        // this list equals the object's index.
        int types[3];
        int expected;
    };
    // A group box is only remembered while the search goes on, so a control inside it stays
    // reachable. A later group box replaces an earlier one, which gives 1 for two of them, and any
    // other object that is hit ends the search at once.
    static const Case cases[] = {
        {"a comment is never hit", {OT_COMMENT}, -1},
        {"an unknown type is never hit", {13}, -1},
        {"the first of two rectangles", {OT_RECTANGLE, OT_OVAL}, 0},
        {"a comment before a rectangle is passed over", {OT_COMMENT, OT_RECTANGLE}, 1},
        {"a check box inside a group box", {OT_GROUP_BOX, OT_CHECK_BOX}, 1},
        {"a group box alone", {OT_GROUP_BOX}, 0},
        {"the last of two group boxes", {OT_GROUP_BOX, OT_GROUP_BOX}, 1},
        {"a control after two group boxes", {OT_GROUP_BOX, OT_GROUP_BOX, OT_DROP_DOWN}, 2},
        {"an autoshape", {OT_AUTOSHAPE}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeSheetObjects(ActiveSheet());
        grid()->selectedObject = -1;
        for (int type : c.types) {
            if (type) Add(type, from, to);
        }
        EXPECT_EQ(c.expected, FindObjectAtPoint(grid(), &inside, 0, POINT{-1000, -1000}));
    }
}

TEST_F(ObjectPickingTest, TogglingSelectsAndDeselectsAndRefusesListArrowsAndProtectedSheets)
{
    ObjectAnchor from = {1, 0, 1, 0}, to = {2, 0, 2, 0};
    // All three objects share one rectangle, which does not matter here because the toggle takes
    // an index and not a point.
    int first = Add(OT_RECTANGLE, from, to);
    int second = Add(OT_BUTTON, from, to);
    int arrow = Add(OT_DROP_DOWN, from, to, 1);
    grid()->selectedObject = -1;
    Invalidations.clear();
    // Installed after the objects are added, so only redraws from the toggles are counted.
    InvalidationHook = RecordInvalidation;

    EXPECT_EQ(0, ToggleObjectSelection(grid(), arrow));
    EXPECT_EQ(-1, grid()->selectedObject);
    EXPECT_TRUE(Invalidations.empty());

    EXPECT_EQ(1, ToggleObjectSelection(grid(), first));
    EXPECT_EQ(first, grid()->selectedObject);
    ASSERT_EQ(2u, Invalidations.size());
    EXPECT_TRUE(Invalidations[0].range) << "the cell selection's frame goes away";
    EXPECT_EQ(first, Invalidations[1].object);

    Invalidations.clear();
    // Going from one object to another redraws just these two, the old one first. The cells are
    // left alone because their frame is already gone.
    EXPECT_EQ(1, ToggleObjectSelection(grid(), second));
    EXPECT_EQ(second, grid()->selectedObject);
    ASSERT_EQ(2u, Invalidations.size());
    EXPECT_EQ(first, Invalidations[0].object);
    EXPECT_EQ(second, Invalidations[1].object);

    Invalidations.clear();
    EXPECT_EQ(1, ToggleObjectSelection(grid(), second));
    EXPECT_EQ(-1, grid()->selectedObject);
    ASSERT_EQ(2u, Invalidations.size());
    EXPECT_EQ(second, Invalidations[0].object);
    EXPECT_TRUE(Invalidations[1].range) << "the cell selection's frame comes back";

    // Object 1 was just deselected, so nothing is selected here and a refusal must leave it that
    // way.
    grid()->viewFlags |= SVF_PROTECTED;
    EXPECT_EQ(0, ToggleObjectSelection(grid(), first));
    EXPECT_EQ(-1, grid()->selectedObject);
    grid()->viewFlags &= ~(uint32_t)SVF_PROTECTED;
}

}  // namespace
