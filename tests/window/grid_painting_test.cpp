// The client area painted into a memory DIB through PaintMainClient, with the
// view's geometry fixed by hand: 24 pixels of row headers, an 18-pixel header
// strip, five columns of 56 pixels and eight rows of 17, then a 16-pixel tab
// strip. Pixels are read where that geometry puts the thing under test; a
// paint of the same sheet without it is the reference where a whole picture
// is compared. Glyph shapes are never assumed, only whether ink is there.
#include "tests/common/cell_support.h"
#include "tests/common/drawing_support.h"
#include "objects/controls.h"
#include "window/grid_painting.h"
#include "window/view_layout.h"
#include "workbook/drawing_objects.h"

#include <string.h>

namespace {

enum {
    HEADER_HEIGHT = 18, ROW_HEADER_WIDTH = 24, COLUMN_PIXELS = 56, ROW_PIXELS = 17,
    CELLS_RIGHT = ROW_HEADER_WIDTH + 5 * COLUMN_PIXELS, CELLS_BOTTOM = HEADER_HEIGHT + 8 * ROW_PIXELS,
    STRIP_BOTTOM = CELLS_BOTTOM + 16, TAB_ARROWS_RIGHT = 20, TAB_STRIP_RIGHT = 300,
    CANVAS_WIDTH = CELLS_RIGHT, CANVAS_HEIGHT = STRIP_BOTTOM,
};
const COLORREF White = RGB(255, 255, 255);
const COLORREF Black = RGB(0, 0, 0);
const COLORREF Magenta = RGB(255, 0, 255);
const COLORREF LightGrey = RGB(192, 192, 192);

// GridMetrics as the layout leaves them for this geometry; without headers
// the cells start at the strip's top-left.
void LayOutGrid(int headers)
{
    GridMetricsRecord& m = GridMetrics;
    ViewLayoutRecord& view = ViewLayout;
    view.areaTop = view.headerTop = 0;
    view.headerLeft = 0;
    m.cellAreaLeft = headers ? ROW_HEADER_WIDTH : 0;
    m.cellAreaTop = headers ? HEADER_HEIGHT : 0;
    m.cellAreaRight = CELLS_RIGHT;
    m.cellAreaBottom = m.gridAreaBottom = CELLS_BOTTOM;
    m.clientAreaBottom = view.areaBottom = STRIP_BOTTOM;
    view.tabArrowsRight = TAB_ARROWS_RIGHT;
    view.tabStripRight = TAB_STRIP_RIGHT;
    view.clientRight = CANVAS_WIDTH;
    SetRect(&m.cellArea, m.cellAreaLeft, m.cellAreaTop, m.cellAreaRight, m.cellAreaBottom);
}

void ClearLayout()
{
    int32_t charWidth = GridMetrics.charWidth, ppi = GridMetrics.pixelsPerInchY, zoom = GridMetrics.zoom;
    int32_t columnUnit = GridMetrics.columnUnit;
    memset(&GridMetrics, 0, sizeof GridMetrics);
    GridMetrics.charWidth = charWidth;
    GridMetrics.columnUnit = columnUnit;
    GridMetrics.pixelsPerInchY = ppi;
    GridMetrics.zoom = zoom;
}

void PaintInto(DibCanvas& canvas, const RECT* update = NULL)
{
    RECT all = {0, 0, canvas.width, canvas.height};
    PaintMainClient(canvas.dc, update ? update : &all);
}

// Neither white nor the gridline grey: text or a mark.
bool IsInk(COLORREF colour, COLORREF grid)
{
    return colour != White && colour != grid && colour != CLR_INVALID;
}

// Pixels of the rectangle for which the test holds.
template <typename Test>
int CountPixels(const DibCanvas& canvas, const RECT& r, Test test)
{
    int count = 0;
    for (int y = r.top; y < r.bottom; y++) {
        for (int x = r.left; x < r.right; x++) count += test(canvas.Pixel(x, y)) ? 1 : 0;
    }
    return count;
}

// Pixels darker (lighter) than any grey the headers and gridlines use.
int DarkPixels(const DibCanvas& canvas, const RECT& r)
{
    return CountPixels(canvas, r,
                       [](COLORREF c) { return GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100; });
}

int LightPixels(const DibCanvas& canvas, const RECT& r)
{
    return CountPixels(canvas, r,
                       [](COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) > 200; });
}

class GridPaintingTest : public FixedMetricsTest {
protected:
    void SetUp() override
    {
        FixedMetricsTest::SetUp();
        LayOutGrid(1);
        book = CurrentWorkbook();
        // The selection and active cell out of sight unless a test puts them in view.
        grid->selection = {50, 50, 50, 50};
        grid->activeCell = {50, 50};
        book->tabsShown = 1;
    }
    void TearDown() override
    {
        PointState = {};
        ClearLayout();
        FixedMetricsTest::TearDown();
    }
    // Sheet insertion lays out the real main window when a GUI test made one:
    // the fixed metrics and geometry are put back.
    static void FixGeometry(int headers = 1)
    {
        GridMetrics.charWidth = 7;
        GridMetrics.columnUnit = 7 * 1024;
        GridMetrics.pixelsPerInchY = 96;
        GridMetrics.zoom = 100;
        LayOutGrid(headers);
    }
    static RECT CellRect(int row, int column)
    {
        int left = ROW_HEADER_WIDTH + column * COLUMN_PIXELS, top = HEADER_HEIGHT + row * ROW_PIXELS;
        return {left, top, left + COLUMN_PIXELS, top + ROW_PIXELS};
    }
    static RECT RangeRect(const wchar_t* range)
    {
        CellRange r = R(range);
        RECT first = CellRect(r.firstRow, r.firstColumn), last = CellRect(r.lastRow, r.lastColumn);
        return {first.left, first.top, last.right, last.bottom};
    }
    COLORREF GridGrey() const { return book->palette[22]; }
    uint16_t XfWith(void (*change)(XfRecord*))
    {
        XfRecord record = book->xfs[15];
        change(&record);
        uint16_t index = 15;
        EXPECT_EQ(1, FindOrAddXf(&record, &index));
        return index;
    }
    void Select(const wchar_t* range, const wchar_t* active)
    {
        grid->selection = R(range);
        CellRange a = R(active);
        grid->activeCell = {a.firstRow, a.firstColumn};
    }
    void Merge(const wchar_t* range)
    {
        ASSERT_EQ(1, AllocZeroed(&grid->merged, sizeof(CellRange)));
        grid->merged[0] = R(range);
        grid->mergedCount = 1;
    }
    int AddObject(int type, int row1, int column1, int row2, int column2)
    {
        DrawingObject object;
        memset(&object, 0, sizeof object);
        object.type = type;
        object.topLeft = {(uint16_t)column1, 0, (uint16_t)row1, 0};
        object.bottomRight = {(uint16_t)column2, 0, (uint16_t)row2, 0};
        return AppendDrawingObject(0, &object, OBJECT_COMPUTE_RECT);
    }

    Workbook* book = NULL;
};

// The sheet area starts three pixels below the rebar, whose own pixels are left alone.
TEST(GridPaintingNoWorkbook, TheAreaBelowTheRebarIsGrey)
{
    ResetModelState();
    ViewLayout.areaTop = 10;
    ViewLayout.clientRight = 60;
    ViewLayout.areaBottom = 40;
    DibCanvas canvas(60, 40, White);
    PaintInto(canvas);
    EXPECT_EQ(60 * 7, canvas.Count(White, 0, 0, 60, 7));
    EXPECT_EQ(60 * 3, canvas.Count(SystemPixel(COLOR_BTNFACE), 0, 7, 60, 10));
    EXPECT_EQ(60 * 30, canvas.Count(RGB(128, 128, 128), 0, 10, 60, 40));
    memset(&GridMetrics, 0, sizeof GridMetrics);
}

// The frame is three pixels wide across the outline: two outside (one on the
// right and bottom) and one inside (two on the right and bottom), each pixel
// inverted once; nothing else in the cell area changes but the selected cells.
TEST_F(GridPaintingTest, SelectionFrameStraddlesTheOutline)
{
    static const struct {
        const wchar_t* range;
        const wchar_t* active;
    } cases[] = {
        {L"B2", L"B2"},
        {L"B2:C3", L"B2"},
        {L"A1", L"A1"},     // the outer half at the headers is not drawn
        {L"C4:E8", L"E8"},  // reaching the cell area's right and bottom ends
    };
    EnterCellText(0, 1, 1, L"text");
    DibCanvas reference(CANVAS_WIDTH, CANVAS_HEIGHT);
    PaintInto(reference);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "selection " << c.range);
        Select(c.range, c.active);
        DibCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
        PaintInto(canvas);
        RECT s = RangeRect(c.range);
        RECT outer = {s.left - 2, s.top - 2, s.right + 1, s.bottom + 1};
        RECT inner = {s.left + 1, s.top + 1, s.right - 2, s.bottom - 2};
        CellRange active = R(c.active);
        RECT activeRect = CellRect(active.firstRow, active.firstColumn);
        int single = wcschr(c.range, L':') == NULL;
        int wrong = 0;
        for (int y = HEADER_HEIGHT; y < CELLS_BOTTOM; y++) {
            for (int x = ROW_HEADER_WIDTH; x < CELLS_RIGHT; x++) {
                POINT at = {x, y};
                COLORREF before = reference.Pixel(x, y), after = canvas.Pixel(x, y);
                bool inSelection = PtInRect(&s, at);
                bool onFrame = PtInRect(&outer, at) && !PtInRect(&inner, at);
                if (inSelection && !single && !PtInRect(&activeRect, at)) continue;  // inverted cells
                COLORREF expected = onFrame ? (before ^ 0xFFFFFF) : before;
                if (after != expected && wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << y;
            }
        }
        EXPECT_EQ(0, wrong);
    }
}

TEST_F(GridPaintingTest, SelectedCellsAreInvertedButTheActiveCellIsNot)
{
    EnterCellText(0, 2, 2, L"WWW");
    Select(L"B2:C3", L"B2");
    DibCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
    PaintInto(canvas);
    RECT b2 = CellRect(1, 1), c3 = CellRect(2, 2), c2 = CellRect(1, 2);
    EXPECT_EQ(White, canvas.Pixel(b2.left + 20, b2.top + 8));
    EXPECT_EQ(Black, canvas.Pixel(c2.left + 20, c2.top + 8));
    // The text of an inverted cell is white on black.
    RECT inside = {c3.left + 1, c3.top + 1, c3.right - 3, c3.bottom - 3};
    int light = LightPixels(canvas, inside), dark = DarkPixels(canvas, inside);
    EXPECT_GT(light, 0);
    EXPECT_GT(dark, light);
}

TEST_F(GridPaintingTest, SelectingADrawingObjectRemovesInversionAndFrame)
{
    int index = AddObject(OT_RECTANGLE, 5, 3, 7, 4);
    ASSERT_GE(index, 0);
    grid->selectedObject = index;
    grid->activeCell = {1, 1};
    DibCanvas reference(CANVAS_WIDTH, CANVAS_HEIGHT);
    PaintInto(reference);
    Select(L"B2:C3", L"B2");
    DibCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
    PaintInto(canvas);
    EXPECT_TRUE(SamePixels(reference, canvas));
    grid->selectedObject = -1;
    DibCanvas deselected(CANVAS_WIDTH, CANVAS_HEIGHT);
    PaintInto(deselected);
    RECT c2 = CellRect(1, 2);
    EXPECT_EQ(Black, deselected.Pixel(c2.left + 20, c2.top + 8));
}

// A comment that stays shown is drawn over the cells under it; any other
// comment leaves them as they were without it (its cell gets its mark either way).
TEST_F(GridPaintingTest, ACommentThatStaysShownIsDrawnOverTheCells)
{
    DibCanvas without(CANVAS_WIDTH, CANVAS_HEIGHT);
    PaintInto(without);
    int index = AddObject(OT_COMMENT, 5, 3, 7, 4);
    ASSERT_GE(index, 0);
    grid->objects[index].shapeType = 202;
    ASSERT_EQ(1, DupString(&grid->objects[index].text, L"Note"));
    RECT under = CellRect(5, 3);
    auto differing = [&](const DibCanvas& canvas) {
        int n = 0;
        for (int y = under.top; y < under.bottom; y++) {
            for (int x = under.left; x < under.right; x++) n += canvas.Pixel(x, y) != without.Pixel(x, y);
        }
        return n;
    };
    DibCanvas hidden(CANVAS_WIDTH, CANVAS_HEIGHT);
    PaintInto(hidden);
    EXPECT_EQ(0, differing(hidden));
    grid->objects[index].commentShown = 1;
    DibCanvas shown(CANVAS_WIDTH, CANVAS_HEIGHT);
    PaintInto(shown);
    EXPECT_LT(0, differing(shown));
}

// A filled cell covers its own bottom and right gridlines; the edges its
// neighbours draw around it stay.
TEST_F(GridPaintingTest, FilledCellHidesOnlyItsOwnGridlines)
{
    uint16_t xf = XfWith([](XfRecord* x) {
        x->fillPattern = 1;
        x->backgroundColour = 13;
    });
    EnterCellText(0, 1, 1, L"x", xf);
    ASSERT_NE(nullptr, CellAt(0, 1, 1));
    DibCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
    PaintInto(canvas);
    RECT b2 = CellRect(1, 1);
    COLORREF fill = book->palette[13];
    EXPECT_EQ(fill, canvas.Pixel(b2.right - 1, b2.top + 8));    // its right gridline
    EXPECT_EQ(fill, canvas.Pixel(b2.left + 20, b2.bottom - 1)); // its bottom gridline
    EXPECT_EQ(GridGrey(), canvas.Pixel(b2.left - 1, b2.top + 8));   // A2's right edge
    EXPECT_EQ(GridGrey(), canvas.Pixel(b2.left + 20, b2.top - 1));  // B1's bottom edge
}

TEST_F(GridPaintingTest, ThickBorderAboveSurvivesARepaintOfTheCellBelow)
{
    uint16_t xf = XfWith([](XfRecord* x) {
        x->bottomStyle = 5;
        x->bottomColour = 64;
    });
    EnterCellText(0, 0, 0, L"a", xf);
    DibCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
    PaintInto(canvas);
    RECT a2 = CellRect(1, 0);
    for (int y = a2.top - 2; y <= a2.top; y++) EXPECT_EQ(Black, canvas.Pixel(a2.left + 30, y)) << y;
    // A2 alone painted again over a scribble: its fill covers its first row,
    // which the border above must still show.
    FillRect(canvas.dc, &a2, (HBRUSH)GetStockObject(GRAY_BRUSH));
    PaintInto(canvas, &a2);
    EXPECT_EQ(Black, canvas.Pixel(a2.left + 30, a2.top));
    EXPECT_EQ(White, canvas.Pixel(a2.left + 30, a2.top + 1));
}

TEST_F(GridPaintingTest, FrozenRowsEndWithABlackLineWithOrWithoutGridlines)
{
    static const struct {
        int gridlines;
        bool greyEdgeElsewhere;  // the bottom edge of row 2 shows the gridline
    } cases[] = {{1, true}, {0, false}};
    grid->split.row = 4;
    grid->scrollOrigin.row = 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gridlines ? "gridlines" : "no gridlines");
        if (c.gridlines) grid->viewFlags |= SVF_GRIDLINES;
        else grid->viewFlags &= ~SVF_GRIDLINES;
        DibCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
        PaintInto(canvas);
        int y = CellRect(3, 0).bottom - 1;
        EXPECT_EQ(CELLS_RIGHT - ROW_HEADER_WIDTH, canvas.Count(Black, ROW_HEADER_WIDTH, y, CELLS_RIGHT, y + 1));
        COLORREF otherEdge = canvas.Pixel(ROW_HEADER_WIDTH + 10, CellRect(1, 0).bottom - 1);
        EXPECT_EQ(c.greyEdgeElsewhere ? GridGrey() : White, otherEdge);
    }
}

// Black pixels along a line from (x, y) by (dx, dy) for `length` pixels.
int BlackAlong(const DibCanvas& canvas, int x, int y, int dx, int dy, int length)
{
    int count = 0;
    for (int i = 0; i < length; i++) count += canvas.Pixel(x + i * dx, y + i * dy) == Black;
    return count;
}

TEST_F(GridPaintingTest, PointRangeIsFramedWithADottedLine)
{
    RECT b2c3 = RangeRect(L"B2:C3");
    int width = b2c3.right - b2c3.left, height = b2c3.bottom - b2c3.top;
    struct Edge {
        const char* name;
        int x, y, dx, dy, length;
    };
    const Edge edges[] = {
        {"top", b2c3.left, b2c3.top - 1, 1, 0, width},
        {"bottom", b2c3.left, b2c3.bottom - 1, 1, 0, width},
        {"left", b2c3.left - 1, b2c3.top, 0, 1, height},
        {"right", b2c3.right - 1, b2c3.top, 0, 1, height},
    };
    for (int on = 0; on <= 1; on++) {
        PointState.pointMode = on;
        PointState.range = R(L"B2:C3");
        DibCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
        PaintInto(canvas);
        for (const Edge& e : edges) {
            SCOPED_TRACE(testing::Message() << e.name << (on ? " pointing" : " not pointing"));
            int black = BlackAlong(canvas, e.x, e.y, e.dx, e.dy, e.length);
            if (on) {
                // Dotted: about every other pixel, never a solid line.
                EXPECT_GE(black, e.length * 2 / 5);
                EXPECT_LE(black, e.length * 3 / 5);
            } else {
                EXPECT_EQ(0, black);
            }
        }
    }
}

// A text runs on into an empty neighbour over the gridline between them; a
// number that does not fit stays in its cell as a row of "#".
TEST_F(GridPaintingTest, TextSpillsIntoTheEmptyNeighbourButNumbersDoNot)
{
    uint16_t integer = XfWith([](XfRecord* x) { x->numberFormat = 1; });
    static const struct {
        const wchar_t* entry;
        int numberFormat;
        bool inkInB1;
        bool gridlineKept;
    } cases[] = {
        {L"Spilling words", 0, true, false},
        {L"12345678901234", 1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.numberFormat ? "number" : "text"));
        EnterCellText(0, 0, 0, c.entry, c.numberFormat ? integer : 15);
        DibCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
        PaintInto(canvas);
        RECT a1 = CellRect(0, 0), b1 = CellRect(0, 1);
        int inkInA1 = 0, inkInB1 = 0, greyOnEdge = 0;
        for (int y = a1.top; y < a1.bottom - 1; y++) {
            for (int x = a1.left; x < a1.right - 1; x++) inkInA1 += IsInk(canvas.Pixel(x, y), GridGrey());
            for (int x = b1.left; x < b1.right - 1; x++) inkInB1 += IsInk(canvas.Pixel(x, y), GridGrey());
            greyOnEdge += canvas.Pixel(a1.right - 1, y) == GridGrey();
        }
        EXPECT_GT(inkInA1, 0);
        EXPECT_EQ(c.inkInB1, inkInB1 > 0);
        EXPECT_EQ(c.gridlineKept, greyOnEdge > 0);
    }
}

TEST_F(GridPaintingTest, CommentOnAMergedRangeIsMarkedInItsTopRightCellOnly)
{
    Merge(L"A1:C2");
    DrawingObject comment;
    memset(&comment, 0, sizeof comment);
    ASSERT_EQ(1, DupString(&comment.text, L"note"));
    ASSERT_GE(CreateCommentObject(0, &comment), 0);
    DibCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
    PaintInto(canvas);
    const COLORREF red = RGB(255, 0, 0);
    static const struct {
        int row, column;
        bool marked;
    } cells[] = {{0, 2, true}, {0, 0, false}, {0, 1, false}, {1, 2, false}};
    for (const auto& c : cells) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
        RECT r = CellRect(c.row, c.column);
        EXPECT_EQ(c.marked, canvas.Pixel(r.right - 3, r.top) == red);
        EXPECT_EQ(c.marked, canvas.Pixel(r.right - 2, r.top + 3) == red);  // the right edge is drawn over it
    }
}

// Pixels of the row header that are clearly blue rather than grey or black.
int BluishPixels(const DibCanvas& canvas, int row)
{
    int top = HEADER_HEIGHT + row * ROW_PIXELS;
    return CountPixels(canvas, {0, top, ROW_HEADER_WIDTH, top + ROW_PIXELS}, [](COLORREF c) {
        return GetBValue(c) > GetRValue(c) + 64 && GetBValue(c) > GetGValue(c) + 64;
    });
}

TEST_F(GridPaintingTest, RowNumbersOfFilteredRowsAreBlueWhileAFilterIsActive)
{
    grid->filterRange = R(L"A1:B5");
    for (int active = 0; active <= 1; active++) {
        SCOPED_TRACE(active ? "filtered" : "not filtered");
        grid->filterFlags = active ? 2 : 0;
        DibCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
        PaintInto(canvas);
        EXPECT_EQ(0, BluishPixels(canvas, 0));     // the header row of the filter range
        EXPECT_EQ(active != 0, BluishPixels(canvas, 2) > 0);
        EXPECT_EQ(active != 0, BluishPixels(canvas, 4) > 0);
        EXPECT_EQ(0, BluishPixels(canvas, 6));     // below the range
    }
}

int BlackInCorner(const DibCanvas& canvas)
{
    return DarkPixels(canvas, {1, 1, ROW_HEADER_WIDTH - 1, HEADER_HEIGHT - 1});
}

// The flag stays after a repaint that only reads kept values; without the
// headers the mark has no corner to show in.
TEST_F(GridPaintingTest, CircularMarkLastsAcrossRepaintsAndGoesWithTheHeaders)
{
    DibCanvas plain(CANVAS_WIDTH, CANVAS_HEIGHT);
    PaintInto(plain);
    EXPECT_EQ(0, BlackInCorner(plain));
    EnterCellText(0, 0, 0, L"=B1", 15, CELL_KEEP_DEPENDENTS);
    EnterCellText(0, 0, 1, L"=A1");
    RecalculateWorkbook();
    ASSERT_EQ(1, book->circularMet);
    for (int paint = 1; paint <= 2; paint++) {
        SCOPED_TRACE(testing::Message() << "paint " << paint);
        DibCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
        PaintInto(canvas);
        EXPECT_GT(BlackInCorner(canvas), 0);
        EXPECT_EQ(CS_DISPLAY_VALID, CellAt(0, 0, 0)->state);
    }
    grid->viewFlags &= ~SVF_HEADERS;
    LayOutGrid(0);
    DibCanvas hidden(CANVAS_WIDTH, CANVAS_HEIGHT);
    PaintInto(hidden);
    EXPECT_EQ(0, BlackInCorner(hidden));
}

TEST_F(GridPaintingTest, ActiveRowAndColumnHeadersAreRaisedInBlackAndBold)
{
    int inkNormal = 0, inkActive = 0;
    for (int active = 0; active <= 1; active++) {
        SCOPED_TRACE(active ? "active" : "inactive");
        grid->activeCell = active ? CellAddress{2, 1} : CellAddress{50, 50};
        DibCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
        PaintInto(canvas);
        RECT b = CellRect(0, 1);
        COLORREF edge = active ? Black : RGB(128, 128, 128);
        EXPECT_EQ(edge, canvas.Pixel(b.right - 1, 5));                  // column B's right edge
        EXPECT_EQ(edge, canvas.Pixel(b.left + 5, HEADER_HEIGHT - 1));   // and its bottom
        RECT row3 = CellRect(2, 0);
        EXPECT_EQ(edge, canvas.Pixel(ROW_HEADER_WIDTH - 1, row3.top + 5));
        int ink = DarkPixels(canvas, {b.left + 1, 1, b.right - 1, HEADER_HEIGHT - 1});
        EXPECT_GT(ink, 0);
        (active ? inkActive : inkNormal) = ink;
    }
    EXPECT_GT(inkActive, inkNormal);   // the bold label
}

TEST_F(GridPaintingTest, ConditionalFormatFillsTheCellsItHoldsFor)
{
    EnterCellText(0, 1, 1, L"5");
    EnterCellText(0, 2, 1, L"1");
    ASSERT_EQ(1, AllocZeroed(&grid->conditionalFormats, sizeof(ConditionalFormat)));
    grid->conditionalFormatCount = 1;
    ConditionalFormat* format = &grid->conditionalFormats[0];
    ASSERT_EQ(1, AllocZeroed(&format->ranges, sizeof(CellRange)));
    format->ranges[0] = R(L"B2:B3");
    format->rangeCount = 1;
    ASSERT_EQ(1, AllocZeroed(&format->conditions, sizeof(FormatCondition)));
    format->conditionCount = 1;
    FormatCondition* condition = &format->conditions[0];
    condition->type = 1;
    condition->op = 5;  // greater than
    ASSERT_EQ(1, DupString(&condition->formula1, L"3"));
    condition->patternFlag = 1;
    condition->pattern = {1, 1};
    condition->background = {1, 10};
    condition->borderFlag = 1;
    condition->borders[3] = {1, 2, 64};  // a medium bottom edge
    DibCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
    PaintInto(canvas);
    RECT b2 = CellRect(1, 1), b3 = CellRect(2, 1);
    EXPECT_EQ(book->palette[10], canvas.Pixel(b2.left + 5, b2.top + 8));
    EXPECT_EQ(White, canvas.Pixel(b3.left + 5, b3.top + 8));
    EXPECT_EQ(Black, canvas.Pixel(b2.left + 5, b2.bottom - 1));
    EXPECT_EQ(Black, canvas.Pixel(b2.left + 5, b2.bottom - 2));
    EXPECT_EQ(GridGrey(), canvas.Pixel(b3.left + 5, b3.bottom - 1));
}

// Opaque objects are left out of the cells' clip region; that exclusion ends
// before the objects paint, or they could not paint where it was.
TEST_F(GridPaintingTest, OpaqueObjectsPaintWhereTheCellsLeftThemOut)
{
    ASSERT_GE(AddObject(OT_BUTTON, 1, 1, 4, 3), 0);
    DibCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT, Magenta);
    PaintInto(canvas);
    RECT inside = RangeRect(L"B2:C4");
    EXPECT_EQ(0, canvas.Count(Magenta, 0, 0, CELLS_RIGHT, CELLS_BOTTOM));
    EXPECT_NE(White, canvas.Pixel(inside.left + 3, inside.top + 3));
}

TEST_F(GridPaintingTest, ChartSheetIsDrawnByTheChartRenderer)
{
    ASSERT_EQ(1, InsertSheet(1, NULL, SK_CHART, SHEET_NO_UNDO));
    FixGeometry();
    GridMetrics.cellAreaLeft = 0;
    GridMetrics.cellAreaTop = 0;
    DibCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT, Magenta);
    PaintInto(canvas);
    EXPECT_EQ(0, canvas.Count(Magenta, 0, 0, CELLS_RIGHT, CELLS_BOTTOM));
    EXPECT_EQ(White, canvas.Pixel(2, 2));
}

// Tab k's left x: the strip's left end plus h and the name width of each tab before it.
std::vector<int> TabLefts(const Workbook* book, int h)
{
    HDC dc = CreateCompatibleDC(NULL);
    HGDIOBJ previous = SelectObject(dc, book->tabFont);
    std::vector<int> lefts;
    int x = TAB_ARROWS_RIGHT;
    for (int s = 0; s < book->sheetCount; s++) {
        lefts.push_back(x);
        SIZE size = {0, 0};
        GetTextExtentPoint32W(dc, book->sheets[s]->name, (int)wcslen(book->sheets[s]->name), &size);
        x += h + size.cx;
    }
    lefts.push_back(x);
    SelectObject(dc, previous);
    DeleteDC(dc);
    return lefts;
}

TEST_F(GridPaintingTest, ActiveTabIsWhiteInFrontOfBothNeighbours)
{
    for (int i = 0; i < 4; i++) ASSERT_EQ(1, InsertSheet(book->sheetCount, NULL, SK_WORKSHEET, SHEET_NO_UNDO));
    FixGeometry();
    book->activeSheet = 2;
    book->firstVisibleTab = 0;
    grid = SheetGrid(2);
    grid->selection = {50, 50, 50, 50};
    grid->activeCell = {50, 50};
    DibCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
    PaintInto(canvas);
    const int top = CELLS_BOTTOM, h = (STRIP_BOTTOM - CELLS_BOTTOM) / 2;
    std::vector<int> x = TabLefts(book, h);
    int activeLeft = x[2], activeEnd = x[3] + h;   // its right end, where the next tab's slant begins
    // Where the slants of the active tab and a neighbour overlap, the active tab shows.
    EXPECT_EQ(White, canvas.Pixel(activeLeft + h / 2 + 1, top + 2));
    EXPECT_EQ(White, canvas.Pixel(x[3] + 3, top + 2));
    // The neighbours behind it are light grey.
    EXPECT_EQ(LightGrey, canvas.Pixel(x[1] + h - 1, top + h + 2));
    EXPECT_EQ(LightGrey, canvas.Pixel(x[3] + h - 1, top + h + 2));
    // The strip's top line stops under the active tab.
    EXPECT_EQ(Black, canvas.Pixel(TAB_ARROWS_RIGHT + 2, top));
    EXPECT_EQ(White, canvas.Pixel((activeLeft + activeEnd) / 2, top));
    EXPECT_EQ(Black, canvas.Pixel(TAB_STRIP_RIGHT - 2, top));
}

// The cells of a row are filled a run at a time and their edges drawn
// together, which must show what painting them one by one shows: a cell's
// bottom edge and top repair reach one pixel into the next cell, which that
// cell's fill covers; the corner pixel goes to the edge drawn last; a column
// too narrow for a comment mark lets the mark reach into the cell before it.
TEST_F(GridPaintingTest, ARowPaintedTogetherShowsWhatItsCellsDrawOneByOne)
{
    enum { WHITE = -1, BLACK = -2, RED = 10, BLUE = 12, TEAL = 13, INVERTED_TEAL = -3, GREY = -4, MARK = -5 };
    // clang-format off
    struct Probe {
        int row, column;
        int x, y;       // into the cell; a negative one counts back from its right (bottom) edge
        int colour;     // a palette index or one of the names above
    };
    static const struct {
        const char* name;
        void (*formatA)(XfRecord*);     // A1; B1 and C1 take formatB
        void (*formatB)(XfRecord*);
        void (*formatA2)(XfRecord*);
        int gridlines;
        const wchar_t* selection;       // with the active cell at its end; NULL = out of sight
        int narrowB;                    // column B four pixels wide, with a comment on B1
        Probe probes[4];
    } cases[] = {
        {"a thick bottom edge stops where the plain cell after it starts",
         [](XfRecord* x) { x->bottomStyle = 5, x->bottomColour = 64; }, NULL, NULL, 0, NULL, 0,
         {{0, 0, -1, -1, BLACK}, {0, 0, -1, -2, BLACK}, {0, 1, 0, -1, WHITE}, {0, 1, 0, -2, WHITE}}},
        {"the filled cell after it covers that pixel too",
         [](XfRecord* x) { x->bottomStyle = 5, x->bottomColour = 64; },
         [](XfRecord* x) { x->fillPattern = 1, x->backgroundColour = TEAL; }, NULL, 0, NULL, 0,
         {{0, 1, 0, -1, TEAL}, {0, 1, 0, -2, TEAL}, {0, 2, 0, -1, TEAL}, {0, 0, 5, -1, BLACK}}},
        {"the repaired top line of A2 stops where B2 starts",
         NULL, NULL, [](XfRecord* x) { x->topStyle = 6, x->topColour = 64; }, 0, NULL, 0,
         {{1, 0, -1, 0, BLACK}, {1, 1, 0, 0, WHITE}, {0, 0, 5, -2, BLACK}, {0, 1, 0, -2, WHITE}}},
        {"one fill run with a selected cell in it",
         [](XfRecord* x) { x->fillPattern = 1, x->backgroundColour = TEAL; },
         [](XfRecord* x) { x->fillPattern = 1, x->backgroundColour = TEAL; }, NULL, 1, L"B1:C1", 0,
         {{0, 0, 20, 8, TEAL}, {0, 1, 20, 8, INVERTED_TEAL}, {0, 2, 20, 8, TEAL}, {0, 3, 20, 8, WHITE}}},
        {"right edges of two colours, each winning its corner over a thick bottom edge",
         [](XfRecord* x) { x->rightStyle = 1, x->rightColour = RED, x->bottomStyle = 5, x->bottomColour = 64; },
         [](XfRecord* x) { x->rightStyle = 1, x->rightColour = BLUE; }, NULL, 1, NULL, 0,
         {{0, 0, -1, -1, RED}, {0, 0, -2, -1, BLACK}, {0, 1, -1, 8, BLUE}, {0, 1, 5, -1, GREY}}},
        {"a gridline gives its corner up to a thick bottom edge",
         [](XfRecord* x) { x->bottomStyle = 5, x->bottomColour = 64; }, NULL, NULL, 1, NULL, 0,
         {{0, 0, -1, -1, BLACK}, {0, 0, -1, 8, GREY}, {0, 1, 0, -1, GREY}, {0, 1, -1, 8, GREY}}},
        {"a dashed right edge beside a medium one",
         [](XfRecord* x) { x->rightStyle = 3, x->rightColour = 64; },
         [](XfRecord* x) { x->rightStyle = 2, x->rightColour = 64; }, NULL, 0, NULL, 0,
         // Row 1 starts at y 18: y 31 is the off pixel of the dash, y 30 an on one.
         {{0, 0, -1, 31 - 18, WHITE}, {0, 0, -1, 30 - 18, BLACK}, {0, 1, -1, 8, BLACK}, {0, 1, -2, 8, BLACK}}},
        {"a comment mark in a narrow column reaches over the cell before it",
         NULL, NULL, NULL, 1, NULL, 1,
         {{0, 0, -1, 0, MARK}, {0, 0, -1, 1, GREY}, {0, 1, 0, 1, MARK}, {0, 2, 0, 1, WHITE}}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetModelState();
        ASSERT_EQ(1, CreateWorkbook(NULL));
        book = CurrentWorkbook();
        grid = SheetGrid(0);
        FixGeometry();
        grid->selection = {50, 50, 50, 50};
        grid->activeCell = {50, 50};
        if (c.gridlines) grid->viewFlags |= SVF_GRIDLINES;
        else grid->viewFlags &= ~SVF_GRIDLINES;
        if (c.selection) Select(c.selection, L"C1");
        uint16_t a = c.formatA ? XfWith(c.formatA) : 15, b = c.formatB ? XfWith(c.formatB) : 15;
        uint16_t a2 = c.formatA2 ? XfWith(c.formatA2) : 15;
        if (c.formatA) EnterCellText(0, 0, 0, L" ", a);
        if (c.formatB) EnterCellText(0, 0, 1, L" ", b), EnterCellText(0, 0, 2, L" ", b);
        if (c.formatA2) EnterCellText(0, 1, 0, L" ", a2);
        if (c.narrowB) {
            ASSERT_EQ(1, SetColumnInfo(&grid->columns, 1, 0, 147, 15));
            ASSERT_EQ(4, GetColumnPixelWidth(0, 1));
            DrawingObject comment;
            memset(&comment, 0, sizeof comment);
            ASSERT_EQ(1, DupString(&comment.text, L"note"));
            comment.commentColumn = 1;
            ASSERT_GE(CreateCommentObject(0, &comment), 0);
        }
        DibCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
        PaintInto(canvas);
        for (const Probe& probe : c.probes) {
            SCOPED_TRACE(testing::Message()
                         << "row " << probe.row << " column " << probe.column << " at " << probe.x << ", " << probe.y);
            int left = ROW_HEADER_WIDTH;
            for (int column = 0; column < probe.column; column++) left += GetColumnPixelWidth(0, column);
            int right = left + GetColumnPixelWidth(0, probe.column);
            int top = HEADER_HEIGHT + probe.row * ROW_PIXELS, bottom = top + ROW_PIXELS;
            int x = probe.x < 0 ? right + probe.x : left + probe.x, y = probe.y < 0 ? bottom + probe.y : top + probe.y;
            COLORREF expected = probe.colour == WHITE           ? White
                                : probe.colour == BLACK         ? Black
                                : probe.colour == GREY          ? GridGrey()
                                : probe.colour == MARK          ? RGB(255, 0, 0)
                                : probe.colour == INVERTED_TEAL ? book->palette[TEAL] ^ 0xFFFFFF
                                                                : book->palette[probe.colour];
            EXPECT_EQ(expected, canvas.Pixel(x, y));
        }
    }
}

}  // namespace
