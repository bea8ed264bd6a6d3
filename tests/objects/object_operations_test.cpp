// Object operations: panes, the dispatcher's operations in one, two and four
// panes, invalidation margins, hit tests, XOR feedback, pictures and charts,
// word-wrapped text and the validation prompt. Also the shared support of the
// control tests.
#include "tests/objects/control_test_support.h"

#include <string.h>

// ---------------------------------------------------------------------------
// Support
// ---------------------------------------------------------------------------

static LRESULT CALLBACK TestMainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Painting is left to the tests: the update region stays as the code left it.
    if (message == WM_PAINT || message == WM_ERASEBKGND) return 0;
    // WM_PAINT is answered above without BeginPaint, so the invalid area stays pending for
    // IsInvalid to read until ValidateAll clears it.
    return DefWindowProcW(window, message, wParam, lParam);
}

// The classes "Comment" and "ObjectComboList" as the start-up code registers
// them for the main window; 1, or 0 when either fails.
static int RegisterControlWindowClasses()
{
    HINSTANCE instance = GetModuleHandleW(NULL);
    WNDCLASSW comment = {};
    comment.lpfnWndProc = CommentWndProc;
    comment.hInstance = instance;
    comment.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    comment.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    comment.lpszClassName = L"Comment";
    WNDCLASSW list = {};
    list.style = CS_SAVEBITS;
    list.lpfnWndProc = ObjectComboListWndProc;
    list.cbWndExtra = sizeof(LONG_PTR);  // the drop-down's object index
    list.hInstance = instance;
    list.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    list.lpszClassName = L"ObjectComboList";
    // Registration stops at the first failure: when "Comment" cannot be registered,
    // "ObjectComboList" is not tried.
    return RegisterClassW(&comment) && RegisterClassW(&list);
}

static void RegisterTestClasses()
{
    // Window classes last as long as the process and a second registration of the same name fails,
    // so the work is done once for all tests. A failed assertion leaves this function before the
    // flag is set.
    static bool registered = false;
    if (registered) return;
    WNDCLASSW main = {};
    main.lpfnWndProc = TestMainWndProc;
    main.hInstance = GetModuleHandleW(NULL);
    main.lpszClassName = L"CellvaneControlTestMain";
    ASSERT_NE(0, RegisterClassW(&main));
    ASSERT_EQ(1, RegisterControlWindowClasses());
    registered = true;
}

// The base fixture comes first, then the classes that window creation needs, then a workbook for
// CurrentWorkbook to return. The records reset further down are globals, which would otherwise
// carry one test's state into the next.
void ControlTest::SetUp()
{
    ModelTest::SetUp();
    RegisterTestClasses();
    ASSERT_EQ(1, CreateWorkbook(L"Book1"));
    book = CurrentWorkbook();
    // One visible main window serves every test: showing a window costs
    // seconds under the test display.
    static HWND shared = NULL;
    if (!shared) {
        shared = CreateWindowExW(0, L"CellvaneControlTestMain", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700,
                                 500, NULL, NULL, GetModuleHandleW(NULL), NULL);
    }
    main = shared;
    ASSERT_NE((HWND)NULL, main);
    MainChildWindows.main = main;
    // Built from zero and copied over the global as a whole, so no field keeps a value from an
    // earlier test. The numbers expected below follow from this layout: cells are 56 pixels wide
    // and 17 high, and the cell area runs from (30, 20) to (630, 420).
    GridMetricsRecord metrics = {};
    metrics.charWidth = TEST_CHAR_WIDTH;
    metrics.columnUnit = TEST_CHAR_WIDTH * 1024;
    metrics.lineHeight = TEST_LINE_HEIGHT;
    metrics.pixelsPerInchX = metrics.pixelsPerInchY = 96;
    metrics.zoom = 100;
    metrics.cellAreaLeft = TEST_AREA_LEFT;
    metrics.cellAreaTop = TEST_AREA_TOP;
    metrics.cellAreaRight = TEST_AREA_RIGHT;
    metrics.cellAreaBottom = TEST_AREA_BOTTOM;
    // The same four edges again as one rectangle. The two forms have to agree; the test of a grid
    // that is not laid out yet clears both.
    metrics.cellArea = {TEST_AREA_LEFT, TEST_AREA_TOP, TEST_AREA_RIGHT, TEST_AREA_BOTTOM};
    GridMetrics = metrics;
    memset(&ControlMacroCalls, 0, sizeof ControlMacroCalls);
    memset(&RubberBand, 0, sizeof RubberBand);
    // Zero is a valid object index, so "no control pressed" has to be -1; the same goes for the
    // list record on the next line.
    PressedControl = {-1, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0};
    ComboList = {NULL, -1, -1};
    memset(&CommentWindow, 0, sizeof CommentWindow);
    // Pending messages can invalidate parts of the window, so they are handled before the region
    // is cleared. In the opposite order a test could start with invalid areas it did not cause.
    PumpMessages(50);
    ValidateAll();
}

void ControlTest::TearDown()
{
    // Destroyed by its own handle, since the loop after it reaches the children of the main window
    // alone. That loop asks for the first child again after each destruction until none is left.
    // The main window itself survives for the next test.
    if (ComboList.window) DestroyWindow(ComboList.window);
    while (HWND child = GetWindow(main, GW_CHILD)) DestroyWindow(child);
    // Messages left by the destroyed windows are handled while the main window, the metrics and
    // the workbook are still in place; these are cleared afterwards, with the base fixture last.
    PumpMessages(50);
    MainChildWindows.main = NULL;
    memset(&GridMetrics, 0, sizeof GridMetrics);
    PressedControl.index = -1;
    ModelTest::TearDown();
}

GridBody* ControlTest::Grid() const
{
    return &ActiveSheet()->grid;
}

// Appends an object to the active sheet and returns its index. All fields not set here are zero,
// so it has no text, its font index is 0 and a comment counts as not staying shown. The rectangle
// is in sheet pixels, measured from the corner of A1 and not from the window.
int ControlTest::AddObject(int type, RECT rect)
{
    DrawingObject object;
    memset(&object, 0, sizeof object);
    object.type = type;
    object.placement = 3;
    object.rect = rect;
    int index = AppendDrawingObject(book->activeSheet, &object, OBJECT_KEEP_RECT);
    // A non-fatal check, because the fatal macros cannot be used in a function that returns a
    // value.
    EXPECT_GE(index, 0);
    return index;
}

// Looks the array up on each call, so tests keep an index and not a pointer while they add
// objects.
DrawingObject* ControlTest::Object(int index) const
{
    return &ActiveSheet()->grid.objects[index];
}

void ControlTest::Enter(int row, int column, const wchar_t* text)
{
    ASSERT_EQ(1, EnterCellText(book->activeSheet, row, column, text));
}

// A cell without text gives an empty string, so callers cannot tell it from a cell that holds an
// empty one.
std::wstring ControlTest::CellText(int row, int column) const
{
    const WCHAR* text = GetCellTextOrNull(book->activeSheet, row, column);
    return text ? text : L"";
}

void ControlTest::ValidateAll() const
{
    ValidateRect(main, NULL);
}

// Takes window client coordinates. GetUpdateRgn needs an existing region to fill, hence the empty
// one; FALSE keeps it from sending an erase message, so asking does not alter what is pending.
// Right and bottom edges of a region are exclusive: after invalidating 130 to 230, x = 229 is
// inside and 230 is not.
bool ControlTest::IsInvalid(int x, int y) const
{
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(main, region, FALSE);
    bool inside = PtInRegion(region, x, y) != 0;
    DeleteObject(region);
    return inside;
}

// Measures with the font selected into dc, so the caller selects the font under test first. The
// wrapped-text tests use the result as the height of one line.
int DigitHeightOf(HDC dc)
{
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc, L"1", 1, &size);
    return size.cy;
}

namespace {

// ---------------------------------------------------------------------------
// Panes
// ---------------------------------------------------------------------------

using ObjectOperationsTest = ControlTest;

// The point passed with operations that do not look at one; it lies outside every rectangle used
// here.
const POINT NOWHERE = {-1000, -1000};

// Sets the frozen panes: first frozen cell, split and scrolling-pane origin.
void Freeze(GridBody* grid, CellAddress frozen, CellAddress split, CellAddress origin)
{
    // Addresses are row first, then column, both counted from zero: {2, 3} is D3. A split of {0,
    // 0} means that nothing is frozen.
    grid->frozen = frozen;
    grid->split = split;
    grid->scrollOrigin = origin;
}

// Panes come in the order top left, top right, bottom left, bottom right. Each offset turns sheet
// pixels into window pixels: the pane's edge minus the size of the cells before its first one. In
// the last case two frozen columns end at 30 + 2 * 56 = 142 and the right pane starts at column 6,
// so its dx is 142 - 6 * 56 = -194.
TEST_F(ObjectOperationsTest, PanesFollowTheFrozenCells)
{
    static const struct {
        const char* name;
        CellAddress frozen, split, origin;
        int count;
        RECT clips[4];
        POINT offsets[4];
    } cases[] = {
        {"one pane scrolled to D3", {0, 0}, {0, 0}, {2, 3}, 1,
         {{30, 20, 630, 420}}, {{30 - 3 * 56, 20 - 2 * 17}}},
        {"columns A:B frozen, right pane from F", {0, 0}, {0, 2}, {0, 5}, 2,
         {{30, 20, 142, 420}, {142, 20, 630, 420}}, {{30, 20}, {142 - 5 * 56, 20}}},
        {"rows 1:3 frozen, bottom pane from row 11", {0, 0}, {3, 0}, {10, 0}, 2,
         {{30, 20, 630, 71}, {30, 71, 630, 420}}, {{30, 20}, {30, 71 - 10 * 17}}},
        {"columns B:C and rows 2:3 frozen", {1, 1}, {3, 3}, {8, 6}, 4,
         {{30, 20, 142, 54}, {142, 20, 630, 54}, {30, 54, 142, 420}, {142, 54, 630, 420}},
         {{30 - 56, 20 - 17}, {142 - 6 * 56, 20 - 17}, {30 - 56, 54 - 8 * 17}, {142 - 6 * 56, 54 - 8 * 17}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Freeze(Grid(), c.frozen, c.split, c.origin);
        SheetPane panes[4];
        ASSERT_EQ(c.count, ListSheetPanes(book->activeSheet, panes));
        for (int i = 0; i < c.count; i++) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(EqualRect(&c.clips[i], &panes[i].clip));
            EXPECT_EQ(c.offsets[i].x, panes[i].dx);
            EXPECT_EQ(c.offsets[i].y, panes[i].dy);
        }
    }
}

// The frozen pane shifts the object by 30 and the scrolling pane by 142 - 4 * 56 = -82, so its
// left edge of 60 appears at 90 or at -22. The point (60, 40) would lie in the scrolled copy, but
// that copy is cut off at x = 142, so it misses.
TEST_F(ObjectOperationsTest, HitTestReportsThePaneThatShowsTheObject)
{
    // Columns A:B frozen, the scrolling pane starting at E: an object over
    // columns B to E is seen in both panes, each at its own place.
    Freeze(Grid(), {0, 0}, {0, 2}, {0, 4});
    RECT sheetRect = {60, 10, 250, 40};
    int index = AddObject(OT_RECTANGLE, sheetRect);
    static const struct {
        const char* name;
        POINT point;
        int hit;
        RECT expected;  // the rectangle written back
    } cases[] = {
        {"in the frozen pane", {100, 40}, 1, {90, 30, 280, 60}},
        {"in the scrolling pane", {160, 40}, 1, {-22, 30, 168, 60}},
        {"beside the object", {300, 40}, 0, {60, 10, 250, 40}},
        {"where the frozen pane hides the scrolled part", {60, 40}, 0, {60, 10, 250, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, because a hit overwrites it with the object's place in that
        // pane while a miss leaves it alone.
        RECT rect = sheetRect;
        EXPECT_EQ(c.hit, ApplyObjectOpInPanes(OBJECT_OP_HIT_OBJECT, NULL, book->activeSheet, index, &rect, c.point));
        EXPECT_TRUE(EqualRect(&c.expected, &rect));
    }
}

// Lines and connector shapes get 5 pixels around them, other selected objects 4. The margins do
// not add up: a selected line still has 5, not 9.
TEST_F(ObjectOperationsTest, RedrawObjectInvalidatesEveryPaneWithItsMargin)
{
    static const struct {
        const char* name;
        int type;
        int shapeType;
        bool selected;
        int margin;
    } cases[] = {
        {"plain rectangle", OT_RECTANGLE, 1, false, 0},
        {"selected rectangle", OT_RECTANGLE, 1, true, 4},
        {"line", OT_LINE, 0, false, 5},
        {"selected line", OT_LINE, 0, true, 5},
        {"connector autoshape", OT_AUTOSHAPE, 32, false, 5},
        {"ellipse autoshape", OT_AUTOSHAPE, 3, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the object of the previous case, so that its rectangle cannot take part in this
        // one.
        FreeSheetObjects(ActiveSheet());
        int index = AddObject(c.type, {100, 100, 200, 150});
        Object(index)->shapeType = (uint16_t)c.shapeType;
        Grid()->selectedObject = c.selected ? index : -1;
        ValidateAll();
        RedrawObject(index);
        // One pane at the sheet's origin: sheet pixels plus (30, 20).
        int m = c.margin;
        // The object covers 130..230 by 120..170 in the window. With a margin of 5 the invalid
        // pixels run from 125 to 234 and from 115 to 174, and the pixels just beyond, such as x =
        // 124 and x = 235, must stay valid.
        EXPECT_TRUE(IsInvalid(130 - m, 120 - m));
        EXPECT_TRUE(IsInvalid(229 + m, 169 + m));
        EXPECT_FALSE(IsInvalid(129 - m, 120));
        EXPECT_FALSE(IsInvalid(230 + m, 169));
        EXPECT_FALSE(IsInvalid(150, 170 + m));
    }
}

// In the scrolling pane the object is shifted by 142 - 224 = -82 to x 118..178, and the pane's
// edge cuts it to 142..178. In the frozen pane it would lie at 230..290, past that pane's right
// edge at 142, so nothing is invalidated there.
TEST_F(ObjectOperationsTest, InvalidationStaysInsideEachPane)
{
    // Columns A:B frozen (112 pixels), the scrolling pane from column E: an
    // object over sheet x 200 to 260 lies under the frozen pane's edge.
    Freeze(Grid(), {0, 0}, {0, 2}, {0, 4});
    int index = AddObject(OT_RECTANGLE, {200, 100, 260, 150});
    RedrawObject(index);
    EXPECT_TRUE(IsInvalid(142, 130));       // its part in the scrolling pane
    EXPECT_TRUE(IsInvalid(177, 130));
    EXPECT_FALSE(IsInvalid(141, 130));      // the frozen pane shows other columns there
    EXPECT_FALSE(IsInvalid(230, 130));      // where it would lie unscrolled
}

// The object is 6 columns by 8 rows, 336 by 136 pixels. The frozen part ends at (142, 54), and the
// scrolled copies move by 142 - 224 = -82 across and 54 - 68 = -14 down. Skipping the hidden cells
// makes the pieces join into one box from (30, 20) to (254, 122).
TEST_F(ObjectOperationsTest, PaintingInFourPanes)
{
    // Rows 1:2 and columns A:B frozen, the scrolling pane from E5: an object
    // over A1:F8 is painted in pieces, each clipped to its pane.
    Freeze(Grid(), {0, 0}, {2, 2}, {4, 4});
    RECT sheetRect = {0, 0, 336, 136};
    int index = AddObject(OT_PICTURE, sheetRect);  // no bitmap: a white box with a black frame
    DibCanvas canvas(640, 430, RGB(90, 90, 90));
    RECT rect = sheetRect;
    // Painting returns 0 and leaves the rectangle as passed, unlike a hit, which returns 1 and
    // writes back the place in the pane.
    EXPECT_EQ(0, ApplyObjectOpInPanes(OBJECT_OP_PAINT, canvas.dc, book->activeSheet, index, &rect, NOWHERE));
    EXPECT_TRUE(EqualRect(&sheetRect, &rect));
    // Top-left pane (30..142 x 20..54): the object's corner with its frame.
    EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(30, 40));
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(100, 40));
    // Top-right pane from column E: the object ends at x = 336 - 224 + 142 = 254.
    EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(253, 40));
    EXPECT_EQ(RGB(90, 90, 90), canvas.Pixel(254, 40));
    // Bottom-left pane from row 5: the object ends at y = 136 - 68 + 54 = 122.
    EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(100, 121));
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(100, 60));
    // Bottom-right pane.
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(200, 100));
    EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(253, 121));
    EXPECT_EQ(0, canvas.CountOutside(RECT{30, 20, 254, 122}, RGB(90, 90, 90)));
    // Every pane is visited: the hit test of one point answers once.
    RECT hitRect = sheetRect;
    EXPECT_EQ(1, ApplyObjectOpInPanes(OBJECT_OP_HIT_OBJECT, NULL, book->activeSheet, index, &hitRect,
                                      POINT{200, 100}));
    RECT expected = {142 - 224, 54 - 68, 142 - 224 + 336, 54 - 68 + 136};
    EXPECT_TRUE(EqualRect(&expected, &hitRect));
}

// An index of 9999 must neither fail nor drop the caption; the text still has to leave marks on
// the button.
TEST_F(ObjectOperationsTest, AFontIndexBeyondTheTableUsesTheFirstFont)
{
    int index = AddObject(OT_BUTTON, {0, 0, 80, 30});
    ASSERT_EQ(1, DupString(&Object(index)->text, L"Go"));
    Object(index)->font = 9999;
    DibCanvas canvas(80, 30);
    RECT rect = {0, 0, 80, 30}, clip = {0, 0, 80, 30};
    DispatchObjectOp(OBJECT_OP_PAINT, Grid(), index, &rect, canvas.dc, &clip, NOWHERE);
    // The search area stays 3 pixels inside the button, so its edges are not mistaken for text.
    RECT ink = InkBox(canvas, SystemPixel(COLOR_BTNFACE), RECT{3, 3, 77, 27});
    EXPECT_FALSE(IsRectEmpty(&ink));
}

// A comment is painted with the sheet's objects only when it stays shown;
// otherwise its window shows it while the pointer rests on its cell.
TEST_F(ObjectOperationsTest, ACommentThatStaysShownIsPaintedWithItsBoxAndText)
{
    ASSERT_EQ(1, CreateSharedDrawingTools());
    int index = AddObject(OT_COMMENT, {0, 0, 120, 60});
    Object(index)->shapeType = 202;
    ASSERT_EQ(1, DupString(&Object(index)->text, L"Note"));
    for (int shown : {0, 1}) {
        SCOPED_TRACE(shown);
        // With the flag clear all 120 * 60 = 7200 background pixels must survive; with it set, box
        // and text must cover every one of them.
        Object(index)->commentShown = (uint8_t)shown;
        DibCanvas canvas(120, 60, RGB(90, 90, 90));
        RECT rect = {0, 0, 120, 60}, clip = {0, 0, 120, 60};
        DispatchObjectOp(OBJECT_OP_PAINT, Grid(), index, &rect, canvas.dc, &clip, NOWHERE);
        EXPECT_EQ(shown ? 0 : 120 * 60, canvas.Count(RGB(90, 90, 90), 0, 0, 120, 60));
    }
    DeleteSharedDrawingTools();
}

TEST_F(ObjectOperationsTest, InvalidateRangeGrowsWhenAsked)
{
    CellRange b2 = {1, 1, 1, 1};  // sheet pixels 56..112 x 17..34, window +30 +20
    static const struct {
        RangeGrowFlag grow;
        int left, top, right, bottom;  // the invalid edges, inclusive
    } cases[] = {
        {RANGE_EXACT, 86, 37, 141, 53},
        {RANGE_GROWN, 84, 35, 142, 54},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grow);
        ValidateAll();
        InvalidateRange(&b2, c.grow);
        EXPECT_TRUE(IsInvalid(c.left, c.top));
        EXPECT_TRUE(IsInvalid(c.right, c.bottom));
        EXPECT_FALSE(IsInvalid(c.left - 1, c.top));
        EXPECT_FALSE(IsInvalid(c.right, c.bottom + 1));
    }
}

// With an empty cell area there are no panes to clip to, so both kinds of invalidation fall back
// to the whole window. The two points checked are far from A1 and from the small object, so
// marking just those places would fail.
TEST_F(ObjectOperationsTest, BeforeThePanesAreLaidOutTheWholeWindowIsInvalidated)
{
    SetRectEmpty(&GridMetrics.cellArea);
    GridMetrics.cellAreaLeft = GridMetrics.cellAreaTop = GridMetrics.cellAreaRight = GridMetrics.cellAreaBottom = 0;
    int index = AddObject(OT_RECTANGLE, {100, 100, 110, 110});
    CellRange a1 = {0, 0, 0, 0};
    for (int pass = 0; pass < 2; pass++) {
        SCOPED_TRACE(pass);
        ValidateAll();
        if (pass == 0) InvalidateRange(&a1, RANGE_EXACT);
        else RedrawObject(index);
        EXPECT_TRUE(IsInvalid(5, 5));
        EXPECT_TRUE(IsInvalid(600, 400));
    }
}

TEST_F(ObjectOperationsTest, InvalidationWatcherSeesRangesAndObjects)
{
    // Static because the hook takes a lambda without captures, which can reach no ordinary local.
    // It is cleared since it outlives a single run of the test.
    static std::vector<int> seen;
    seen.clear();
    // Ranges are noted as -1 - row, which is negative and so cannot be confused with an object
    // index: row 2 gives -3. The exact list at the end also shows that adding the object reports
    // nothing by itself.
    InvalidationHook = [](const CellRange* range, int object) { seen.push_back(range ? -1 - range->firstRow : object); };
    CellRange c3 = {2, 2, 2, 2};
    InvalidateRange(&c3, RANGE_EXACT);
    int index = AddObject(OT_RECTANGLE, {0, 0, 10, 10});
    RedrawObject(index);
    // Removed before the test ends, so invalidations in later tests do not reach this recorder.
    InvalidationHook = NULL;
    EXPECT_EQ((std::vector<int>{-3, index}), seen);
}

// ---------------------------------------------------------------------------
// Hit tests
// ---------------------------------------------------------------------------

TEST_F(ObjectOperationsTest, LineHitTest)
{
    // The tolerance is the distance at right angles to the line: (206, 195) is 11 / sqrt(2) = 7.8
    // pixels from the falling diagonal and hits, while (206, 194) is 8.5 away and misses. The foot
    // of that distance must also lie within the segment: (96, 96) is under 6 pixels from the
    // start, yet misses.
    static const RECT clip = {0, 0, 4000, 4000};
    static const struct {
        const char* name;
        RECT rect;
        int direction;
        POINT point;
        int hit;
    } cases[] = {
        {"on the middle", {100, 100, 300, 300}, 0, {200, 200}, 1},
        {"7.8 pixels off the middle", {100, 100, 300, 300}, 0, {206, 195}, 1},
        {"8.5 pixels off the middle", {100, 100, 300, 300}, 0, {206, 194}, 0},
        {"beyond the end, on the line's extension", {100, 100, 300, 300}, 0, {306, 306}, 0},
        {"before the start, on the line's extension", {100, 100, 300, 300}, 0, {96, 96}, 0},
        {"near the far end, inside the segment", {100, 100, 300, 300}, 0, {297, 301}, 1},
        {"rising line, point on the falling diagonal", {100, 100, 300, 300}, 1, {210, 210}, 0},
        {"rising line, point on it", {100, 100, 300, 300}, 1, {250, 150}, 1},
        {"direction 2 falls like 0", {100, 100, 300, 300}, 2, {150, 150}, 1},
        {"direction 3 rises like 1", {100, 100, 300, 300}, 3, {150, 250}, 1},
        {"long line, 7 pixels off", {0, 0, 3000, 3000}, 0, {1505, 1495}, 1},
        {"long line, 14 pixels off", {0, 0, 3000, 3000}, 0, {1510, 1490}, 0},
        {"outside the pane", {100, 100, 300, 300}, 0, {4100, 200}, 0},
    };
    GridBody* grid = Grid();
    // The object's own rectangle does not matter here; the dispatcher works on the one passed with
    // each case. The object supplies the line's direction.
    int index = AddObject(OT_LINE, {0, 0, 1, 1});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        grid->objects[index].lineDirection = c.direction;
        EXPECT_EQ(c.hit, DispatchObjectOp(OBJECT_OP_HIT_LINE, grid, index, &c.rect, NULL, &clip, c.point));
    }
}

// The middle handles sit halfway along the edges, at x = (100 + 200) / 2 = 150 and y = (100 + 180)
// / 2 = 140. A handle must also be visible: with the pane ending at x = 150, the top-right one
// cannot be grabbed.
TEST_F(ObjectOperationsTest, SelectionHandles)
{
    static const RECT rect = {100, 100, 200, 180};
    static const RECT clip = {0, 0, 400, 400};
    static const RECT narrowClip = {0, 0, 150, 400};
    static const struct {
        const char* name;
        POINT point;
        const RECT* clip;
        int handle;
    } cases[] = {
        {"3 pixels inside the top-left corner", {103, 103}, &clip, HANDLE_TOP_LEFT},
        {"5 pixels inside the top-left corner", {105, 105}, &clip, HANDLE_NONE},
        {"top edge", {150, 101}, &clip, HANDLE_TOP},
        {"top-right corner", {198, 102}, &clip, HANDLE_TOP_RIGHT},
        {"left edge", {100, 140}, &clip, HANDLE_LEFT},
        {"right edge", {197, 140}, &clip, HANDLE_RIGHT},
        {"bottom-left corner", {101, 177}, &clip, HANDLE_BOTTOM_LEFT},
        {"bottom edge", {150, 179}, &clip, HANDLE_BOTTOM},
        {"bottom-right corner", {199, 179}, &clip, HANDLE_BOTTOM_RIGHT},
        {"just outside", {99, 99}, &clip, HANDLE_NONE},
        {"handle hidden by the pane's edge", {198, 102}, &narrowClip, HANDLE_NONE},
    };
    int index = AddObject(OT_RECTANGLE, rect);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.handle, DispatchObjectOp(OBJECT_OP_HIT_HANDLE, Grid(), index, &rect, NULL, c.clip, c.point));
        // The object is hit wherever its rectangle and the pane overlap, right and bottom edges
        // excluded. (105, 105) therefore hits the object though it is on no handle, and (198, 102)
        // misses both under the narrow pane.
        int inVisible = c.point.x >= 100 && c.point.x < c.clip->right && c.point.y >= 100 && c.point.y < 180;
        EXPECT_EQ(inVisible, DispatchObjectOp(OBJECT_OP_HIT_OBJECT, Grid(), index, &rect, NULL, c.clip, c.point));
    }
}

// ---------------------------------------------------------------------------
// Feedback, clip exclusion, pictures, charts
// ---------------------------------------------------------------------------

// A canvas with a pattern, so that XOR drawing changes every pixel it meets.
void PaintStripes(DibCanvas& canvas)
{
    // Tiles of 3 by 5 pixels in two colours. Neither colour is its own inverse, so a white XOR pen
    // shows on both.
    for (int y = 0; y < canvas.height; y++) {
        for (int x = 0; x < canvas.width; x++) SetPixel(canvas.dc, x, y, (x / 3 + y / 5) % 2 ? RGB(200, 30, 90) : RGB(10, 220, 40));
    }
}

TEST_F(ObjectOperationsTest, XorFeedbackDrawnTwiceRestoresThePixels)
{
    static const RECT rect = {20, 15, 90, 70};
    static const RECT clip = {0, 0, 80, 100};
    static const struct {
        const char* name;
        ObjectOp op;
        // Columns come first and rows third: going from column 1 to 3 and row 4 to 1 is up and
        // right. The anchors decide which diagonal of the rectangle is drawn, so a line drawn down
        // and right and one drawn up and left change the same pixels.
        ObjectAnchor start, end;
        POINT drawn;        // a pixel the feedback changes
        POINT untouched;    // one it leaves alone
    } cases[] = {
        {"rectangle", OBJECT_OP_XOR_RECTANGLE, {}, {}, {20, 40}, {40, 40}},
        {"line drawn down and right", OBJECT_OP_XOR_LINE, {1, 0, 1, 0}, {3, 0, 4, 0}, {20, 15}, {20, 70}},
        {"line drawn up and left", OBJECT_OP_XOR_LINE, {3, 0, 4, 0}, {1, 0, 1, 0}, {20, 15}, {20, 70}},
        {"line drawn up and right", OBJECT_OP_XOR_LINE, {1, 0, 4, 0}, {3, 0, 1, 0}, {20, 70}, {20, 15}},
        {"line drawn down and left", OBJECT_OP_XOR_LINE, {3, 0, 1, 0}, {1, 0, 4, 0}, {20, 70}, {20, 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DibCanvas canvas(100, 100), before(100, 100);
        PaintStripes(canvas);
        PaintStripes(before);
        // The line feedback reads its direction from this global record, as no object exists yet;
        // the index passed below is -1.
        RubberBand.start = c.start;
        RubberBand.end = c.end;
        // The caller supplies the pen. XOR with white inverts each pixel, which makes the second
        // drawing undo the first.
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
        HGDIOBJ old = SelectObject(canvas.dc, pen);
        DispatchObjectOp(c.op, Grid(), -1, &rect, canvas.dc, &clip, NOWHERE);
        EXPECT_NE(before.Pixel(c.drawn.x, c.drawn.y), canvas.Pixel(c.drawn.x, c.drawn.y));
        EXPECT_EQ(before.Pixel(c.untouched.x, c.untouched.y), canvas.Pixel(c.untouched.x, c.untouched.y));
        EXPECT_EQ(before.Pixel(85, 40), canvas.Pixel(85, 40));  // beyond the pane
        DispatchObjectOp(c.op, Grid(), -1, &rect, canvas.dc, &clip, NOWHERE);
        // The old pen goes back first, because GDI does not delete a pen that is still selected
        // into a device context.
        SelectObject(canvas.dc, old);
        DeleteObject(pen);
        EXPECT_TRUE(SamePixels(before, canvas));
        // The drawing mode must also be back to plain copying, or whatever is drawn next on this
        // context would be mixed with the pixels below it.
        EXPECT_EQ(R2_COPYPEN, GetROP2(canvas.dc));
    }
}

// The rectangle spans x 20 to 60 but the pane ends at 40, so 20 * 40 = 800 pixels are kept from
// the black fill and stay white.
TEST_F(ObjectOperationsTest, ExcludeClipLeavesTheVisiblePartUnpainted)
{
    DibCanvas canvas(100, 100);
    static const RECT rect = {20, 20, 60, 60};
    static const RECT clip = {0, 0, 40, 100};
    DispatchObjectOp(OBJECT_OP_EXCLUDE_CLIP, Grid(), -1, &rect, canvas.dc, &clip, NOWHERE);
    RECT all = {0, 0, 100, 100};
    FillRect(canvas.dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    // A NULL region removes all clipping, so the exclusion does not outlast the fill.
    SelectClipRgn(canvas.dc, NULL);
    EXPECT_EQ(20 * 40, canvas.Count(RGB(255, 255, 255), 0, 0, 100, 100));
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(39, 59));
    EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(40, 30));  // outside the pane the object does not hide the cells
}

// A 24-bit picture of 2 x 2 pixels: red, green over blue, white (rows bottom up).
std::vector<uint8_t> MakePicture(uint32_t headerSize, uint16_t bits)
{
    // The fields follow the 12-byte core header: size at byte 0, then 16-bit width, height, planes
    // and bits per pixel from byte 4. A longer header keeps those places and is filled up with
    // zeros. Pixels are stored blue, green, red, and each row of 6 bytes is padded to 8, so the
    // 12-byte form is 28 bytes long.
    std::vector<uint8_t> data(headerSize, 0);
    data[0] = (uint8_t)headerSize;
    data[4] = 2;
    data[6] = 2;
    data[8] = 1;
    data[10] = (uint8_t)bits;
    const uint8_t rows[] = {255, 0, 0, 255, 255, 255, 0, 0,   // bottom row: blue, white, padding
                            0, 0, 255, 0, 255, 0, 0, 0};      // top row: red, green, padding
    data.insert(data.end(), rows, rows + sizeof rows);
    return data;
}

// A bitmap is drawn when its header and all rows lie inside the stored size; otherwise the object
// becomes a white box with a black frame. A cut of one byte leaves 27 of the 28 needed, which is
// enough to refuse it.
TEST_F(ObjectOperationsTest, PicturesAreStretchedOnlyWhenTheirBitmapFits)
{
    static const struct {
        const char* name;
        uint32_t type;
        uint32_t headerSize;    // the header bytes stored
        uint8_t declared;       // the header size its first field gives
        uint16_t bits;
        int cut;                // bytes taken off the stored size
        bool drawn;
    } cases[] = {
        {"24-bit bitmap", 7, 12, 12, 24, 0, true},
        {"longer header", 7, 40, 40, 24, 0, true},
        {"last row cut short", 7, 12, 12, 24, 1, false},
        {"header size beyond the data", 7, 12, 200, 24, 0, false},
        {"header size below the core header", 7, 12, 8, 24, 0, false},
        {"8 bits per pixel without a palette", 7, 12, 12, 8, 0, false},
        {"not a bitmap", 6, 12, 12, 24, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreeSheetObjects(ActiveSheet());
        int index = AddObject(OT_PICTURE, {0, 0, 40, 40});
        std::vector<uint8_t> data = MakePicture(c.headerSize, c.bits);
        data[0] = c.declared;
        DrawingObject* picture = Object(index);
        picture->picture.type = c.type;
        // The buffer below holds every byte while the recorded size may be smaller, so the
        // decision has to come from the size and not from the data.
        picture->picture.size = (uint32_t)data.size() - c.cut;
        ASSERT_EQ(1, AllocOrComplain(&picture->picture.data, data.size()));
        memcpy(picture->picture.data, data.data(), data.size());
        DibCanvas canvas(60, 60, RGB(90, 90, 90));
        RECT rect = {10, 10, 50, 50}, clip = {0, 0, 60, 60};
        DispatchObjectOp(OBJECT_OP_PAINT, Grid(), index, &rect, canvas.dc, &clip, NOWHERE);
        if (c.drawn) {
            // Each source pixel covers 20 by 20 on the canvas, and the samples lie well inside the
            // four quarters. Red at the top left also proves that the rows are read from the
            // bottom up.
            EXPECT_EQ(RGB(255, 0, 0), canvas.Pixel(15, 15));
            EXPECT_EQ(RGB(0, 255, 0), canvas.Pixel(45, 15));
            EXPECT_EQ(RGB(0, 0, 255), canvas.Pixel(15, 45));
            EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(45, 45));
        } else {
            EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(10, 30));        // the frame
            EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(49, 30));
            EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(30, 30));  // the white inside
        }
        EXPECT_EQ(RGB(90, 90, 90), canvas.Pixel(9, 9));
    }
}

TEST_F(ObjectOperationsTest, ChartObjectIsDrawnWithABlackFrame)
{
    int index = AddObject(OT_CHART, {0, 0, 80, 60});
    // The object came out of AddObject zeroed, so its chart record is set up before painting.
    InitChartRecord(&Object(index)->chart);
    DibCanvas canvas(100, 100, RGB(90, 90, 90));
    RECT rect = {10, 10, 90, 70}, clip = {0, 0, 100, 100};
    DispatchObjectOp(OBJECT_OP_PAINT, Grid(), index, &rect, canvas.dc, &clip, NOWHERE);
    EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(10, 40));
    EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(89, 40));
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(12, 12));    // the chart's white ground
    EXPECT_EQ(RGB(90, 90, 90), canvas.Pixel(90, 40));
}

// The pane ends at x = 50 while the object runs on to 90, so no pixel may change from x = 50 on.
TEST_F(ObjectOperationsTest, PaintingStaysInsideTheVisiblePart)
{
    int index = AddObject(OT_PICTURE, {0, 0, 80, 60});
    DibCanvas canvas(100, 100, RGB(90, 90, 90));
    RECT rect = {10, 10, 90, 70}, clip = {0, 0, 50, 100};
    DispatchObjectOp(OBJECT_OP_PAINT, Grid(), index, &rect, canvas.dc, &clip, NOWHERE);
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(45, 40));
    EXPECT_EQ(0, canvas.CountOutside(RECT{10, 10, 50, 70}, RGB(90, 90, 90)));
    // A comment is never painted as an object.
    int comment = AddObject(OT_COMMENT, {0, 0, 80, 60});
    DibCanvas blank(100, 100, RGB(90, 90, 90));
    DispatchObjectOp(OBJECT_OP_PAINT, Grid(), comment, &rect, blank.dc, &clip, NOWHERE);
    // An empty rectangle makes the count cover the whole canvas.
    EXPECT_EQ(0, blank.CountOutside(RECT{0, 0, 0, 0}, RGB(90, 90, 90)));
}

// An arrow finds its criterion by its column less the filter's first column. Arrow 2 stands in
// column 3 and uses criterion 3 - 1 = 2; arrow 3 stands in column 4, where the three criteria have
// ended, and must stay black.
TEST_F(ObjectOperationsTest, FilterArrowTurnsBlueOnlyForAColumnInUse)
{
    // The AutoFilter over B2:D9 with three one-cell arrows, then the list arrow of validation.
    GridBody* grid = Grid();
    grid->filterRange = {1, 1, 8, 3};
    ASSERT_EQ(1, AllocZeroed(&grid->filterCriteria, 3 * sizeof(FilterCriterion)));
    grid->filterCriteria[1].top10 = 1;
    grid->filterCriteria[2].conditions[0].type = 2;
    int arrows[4];
    for (int i = 0; i < 4; i++) {
        arrows[i] = AddObject(OT_DROP_DOWN, {0, 0, 20, 20});
        DrawingObject* arrow = Object(arrows[i]);
        arrow->placement = 1;
        arrow->topLeft.column = (uint16_t)(1 + i);
        arrow->bottomRight.column = (uint16_t)(2 + i);
    }
    static const struct {
        const char* name;
        int filterFlags;
        int arrow;
        bool listArrow;
        COLORREF colour;
    } cases[] = {
        {"column without a criterion", 1, 0, false, RGB(0, 0, 0)},
        {"Top 10 on", 1, 1, false, RGB(0, 0, 255)},
        {"first condition in use", 1, 2, false, RGB(0, 0, 255)},
        {"criterion while the AutoFilter is off", 0, 2, false, RGB(0, 0, 0)},
        {"arrow beyond the filter's columns", 1, 3, false, RGB(0, 0, 0)},
        {"validation list arrow", 1, 2, true, RGB(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        grid->filterFlags = c.filterFlags;
        // Names the same arrow that is blue in an earlier case, so being the validation list's
        // arrow has to win over the criterion of its column.
        grid->listArrowObject = c.listArrow ? arrows[c.arrow] : -1;
        DibCanvas canvas(40, 40);
        RECT rect = {0, 0, 20, 20}, clip = {0, 0, 40, 40};
        DispatchObjectOp(OBJECT_OP_PAINT, grid, arrows[c.arrow], &rect, canvas.dc, &clip, NOWHERE);
        // The 16-pixel box ends at (19, 19); its triangle covers (10, 10).
        EXPECT_EQ(c.colour, canvas.Pixel(10, 10));
    }
    grid->filterFlags = 1;  // the release frees the criteria
}

// ---------------------------------------------------------------------------
// Word-wrapped text
// ---------------------------------------------------------------------------

class WrappedTextTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // A negative height asks for a character height of 13 pixels without the spacing above it.
        // Smoothing is off, so glyph edges do not spread into neighbouring pixels and blur the ink
        // boxes measured below.
        font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, L"Tahoma");
    }
    void TearDown() override
    {
        // The tests put another font into their canvases before this point, since a font still
        // selected cannot be deleted.
        DeleteObject(font);
        ControlTest::TearDown();
    }
    int Width(HDC dc, const wchar_t* text) const
    {
        SIZE size;
        GetTextExtentPoint32W(dc, text, (int)wcslen(text), &size);
        return size.cx;
    }
    HFONT font = NULL;
};

// Widths are given in letters of the font itself, so the cases hold whatever font the system
// supplies. At six letters, "WW WW WWWW" keeps "WW WW" on the first line, because four more
// letters would not fit. A long word is cut to what fits: five letters at a width of two give 2, 2
// and 1.
TEST_F(WrappedTextTest, LinesBreakAtSpacesAndInsideLongWords)
{
    DibCanvas canvas(10, 10);
    HGDIOBJ old = SelectObject(canvas.dc, font);
    int h = DigitHeightOf(canvas.dc);
    int letter = Width(canvas.dc, L"W");
    static const struct {
        const char* name;
        const wchar_t* text;
        int width;          // in units of "W"
        int lines;
        const wchar_t* widest;
    } cases[] = {
        {"fits", L"ab cd", 40, 1, L"ab cd"},
        {"two one-letter words, one letter wide", L"W W", 1, 2, L"W"},
        {"a word longer than the width", L"WWWWW", 2, 3, L"WW"},
        {"break after the last space that fits", L"WW WW WWWW", 6, 2, L"WW WW"},
        {"carriage return and line feed", L"ab\r\ncd", 40, 2, L"ab"},
        {"empty line between", L"ab\n\ncd", 40, 3, L"ab"},
        {"trailing spaces are not measured", L"ab     ", 40, 1, L"ab"},
        {"a width of nothing still takes one letter a line", L"abc", 0, 3, L"b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int lines = 0, widest = -1;
        // Measuring draws nothing and needs no clip. The result is the y below the last line: a
        // start of 5 plus one line height per line, with empty lines counted.
        int y = DrawWrappedText(canvas.dc, c.text, (int)wcslen(c.text), c.width * letter, WRAP_MEASURE, 5, 0, 0, NULL,
                                &lines, 0, WRAP_NO_JUSTIFY, &widest);
        EXPECT_EQ(c.lines, lines);
        EXPECT_EQ(5 + c.lines * h, y);
        // At width 0 each letter has its own line, and which one is widest depends on the font, so
        // there the result just has to be positive.
        if (c.width > 0) EXPECT_EQ(Width(canvas.dc, c.widest), widest);
        else EXPECT_GT(widest, 0);
    }
    SelectObject(canvas.dc, old);
}

TEST_F(WrappedTextTest, AlignmentPlacesTheLine)
{
    static const struct {
        const char* name;
        int align;
    } cases[] = {{"left", 0}, {"centre", 2}, {"right", 3}, {"centre across selection", 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DibCanvas canvas(200, 40);
        HGDIOBJ old = SelectObject(canvas.dc, font);
        SetBkMode(canvas.dc, TRANSPARENT);
        int w = Width(canvas.dc, L"III");
        RECT clip = {0, 0, 200, 40};
        int lines = 1, widest = 0;
        DrawWrappedText(canvas.dc, L"III", 3, 150, WRAP_DRAW, 10, c.align, 20, &clip, &lines, 0, WRAP_NO_JUSTIFY,
                        &widest);
        // The box starts at x = 20 and is 150 wide. For a text 30 pixels wide, left alignment
        // starts at 21, right at 20 + 150 - 30 + 1 = 141 and both centred forms at 20 + 122 / 2 =
        // 81.
        int left = c.align == 0 ? 21 : c.align == 3 ? 20 + 150 - w + 1 : 20 + (150 - w + 2) / 2;
        RECT ink = InkBox(canvas, RGB(255, 255, 255), clip);
        // Glyphs may be narrower than the space they advance by, so the ink is checked to lie
        // within the expected span and not to fill it.
        EXPECT_GE(ink.left, left);
        EXPECT_LE(ink.right, left + w);
        EXPECT_GE(ink.top, 9);
        SelectObject(canvas.dc, old);
    }
}

TEST_F(WrappedTextTest, ExtraSpaceGoesBetweenTheLinesAndJustifyFillsTheWidth)
{
    RECT clip = {0, 0, 300, 200};
    DibCanvas plain(300, 200), spread(300, 200), justified(300, 200);
    for (DibCanvas* canvas : {&plain, &spread, &justified}) {
        SelectObject(canvas->dc, font);
        SetBkMode(canvas->dc, TRANSPARENT);
    }
    int lines = 3, widest = 0;
    const wchar_t* text = L"I I\nI I\nI I";
    DrawWrappedText(plain.dc, text, 11, 250, WRAP_DRAW, 10, 0, 0, &clip, &lines, 0, WRAP_NO_JUSTIFY, &widest);
    // The count is passed by address, so it is set again before each call. Drawing needs the total
    // beforehand in order to share the extra space among the gaps.
    lines = 3;
    DrawWrappedText(spread.dc, text, 11, 250, WRAP_DRAW, 10, 0, 0, &clip, &lines, 40, WRAP_NO_JUSTIFY, &widest);
    lines = 3;
    DrawWrappedText(justified.dc, text, 11, 250, WRAP_DRAW, 10, 0, 0, &clip, &lines, 0, WRAP_JUSTIFY, &widest);
    // Measured before the loop, whose first pass already swaps the test font out of the canvases.
    int h = DigitHeightOf(plain.dc);
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        // Lines are drawn one pixel above their nominal y, so each band starts at 10 + k * h - 1.
        RECT band = {0, 10 + k * h - 1, 300, 10 + (k + 1) * h - 1};
        RECT spreadBand = band;
        // With 40 extra pixels over two gaps, line k moves down by 20 * k: 0, 20 and 40.
        OffsetRect(&spreadBand, 0, 20 * k);  // 40 pixels shared by the two gaps
        RECT a = InkBox(plain, RGB(255, 255, 255), band), b = InkBox(spread, RGB(255, 255, 255), spreadBand);
        EXPECT_EQ(a.top + 20 * k, b.top);
        EXPECT_FALSE(IsRectEmpty(&b));
        RECT j = InkBox(justified, RGB(255, 255, 255), band);
        // Lines that end at a line feed are stretched too; the last one alone keeps its natural
        // width.
        if (k < 2) EXPECT_GT(j.right, 200);   // stretched toward the width of 250
        else EXPECT_EQ(a.right, j.right);     // the last line keeps its spaces
        // Puts a stock font in place of the test's own, so that TearDown can delete that one.
        for (DibCanvas* canvas : {&plain, &spread, &justified}) SelectObject(canvas->dc, GetStockObject(SYSTEM_FONT));
    }
}

// ---------------------------------------------------------------------------
// Validation prompt
// ---------------------------------------------------------------------------

// One validation entry over B2 whose input message is shown for B2.
void AddPromptRule(GridBody* grid, const wchar_t* title, const wchar_t* message)
{
    // Allocates a new array without releasing an old one, so a test that calls this repeatedly
    // frees the rules first.
    ASSERT_EQ(1, AllocZeroed(&grid->validations, sizeof(ValidationEntry)));
    grid->validationCount = 1;
    ValidationRule* rule = &grid->validations[0].rule;
    rule->showInput = 1;
    ASSERT_EQ(1, DupString(&rule->inputTitle, title));
    ASSERT_EQ(1, DupString(&rule->inputText, message));
    // The index of the entry in validations, where 0 is a real entry, followed by the cell the
    // message belongs to.
    grid->promptRule = 0;
    grid->promptCell = {1, 1};
}

// B2 covers 56..112 by 17..34 in sheet pixels, so the box starts at x = 84, the middle of the
// cell, and at y = 36, two pixels below it. Its width is limited to 16 characters, and longer text
// makes it taller.
TEST_F(ObjectOperationsTest, PromptIsLaidOutUnderTheMiddleOfItsCell)
{
    static const struct {
        const char* name;
        const wchar_t* title;
        const wchar_t* message;
        int minimumLines;
    } cases[] = {
        {"message only", NULL, L"Whole numbers", 1},
        {"title and message", L"Amount", L"Whole numbers", 2},
        {"long message wraps in 16 characters", NULL,
         L"A rather long message that cannot stand on one line of the prompt", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreeValidationRules(Grid());
        AddPromptRule(Grid(), c.title, c.message);
        LayoutValidationPrompt();
        const RECT& prompt = Grid()->promptRect;
        EXPECT_EQ((56 + 112) / 2, prompt.left);
        EXPECT_EQ(34 + 2, prompt.top);
        EXPECT_LE(prompt.right, prompt.left + 16 * TEST_CHAR_WIDTH);
        EXPECT_GT(prompt.right, prompt.left + 4);
        HDC dc = GetDC(main);
        // Measures with the font that the prompt uses, because the minimum height is counted in
        // lines of that font.
        HGDIOBJ old = SelectObject(dc, GetFontHandle(GetObjectFontIndex()));
        int h = DigitHeightOf(dc);
        SelectObject(dc, old);
        ReleaseDC(main, dc);
        // Four pixels of the height belong to the border and margin and not to the text.
        EXPECT_GE(prompt.bottom - prompt.top - 4, c.minimumLines * h);
    }
}

// The stored layout gives just the size; the position comes from the cell rectangle passed in,
// here (94, 46). With a device context the prompt is painted, and with NULL the same area is
// invalidated, so both have to cover the same pixels.
TEST_F(ObjectOperationsTest, PromptIsPaintedOrInvalidatedBelowThePaneRectangle)
{
    AddPromptRule(Grid(), L"Amount", L"Whole numbers");
    LayoutValidationPrompt();
    RECT laid = Grid()->promptRect;
    int width = laid.right - laid.left, height = laid.bottom - laid.top;
    // The cell as the pane shows it, 10 pixels right and down of its sheet place.
    RECT cell = {66, 27, 122, 44};
    RECT clip = {0, 0, 400, 300};
    DibCanvas canvas(400, 300, RGB(90, 90, 90));
    DispatchObjectOp(OBJECT_OP_VALIDATION_PROMPT, Grid(), -1, &cell, canvas.dc, &clip, NOWHERE);
    int left = (66 + 122) / 2, top = 44 + 2;
    EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(left, top + height / 2));
    EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(left + width - 1, top + 1));
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(left + width - 2, top + height - 2));
    EXPECT_EQ(0, canvas.CountOutside(RECT{left, top, left + width, top + height}, RGB(90, 90, 90)));

    // Starts the second half from an empty region, so the checks see what the NULL call adds.
    ValidateAll();
    DispatchObjectOp(OBJECT_OP_VALIDATION_PROMPT, Grid(), -1, &cell, NULL, &clip, NOWHERE);
    EXPECT_TRUE(IsInvalid(left, top));
    EXPECT_TRUE(IsInvalid(left + width - 1, top + height - 1));
    EXPECT_FALSE(IsInvalid(left - 1, top));
    EXPECT_FALSE(IsInvalid(left, top + height));
}

TEST_F(ObjectOperationsTest, PromptUsesTheMessageAloneWhenTheJoinedTextCannotBeHad)
{
    AddPromptRule(Grid(), L"Amount", L"Whole numbers");
    GetObjectFontIndex();  // the prompt font exists before the failure is armed
    LayoutValidationPrompt();
    // The height with title and message together, the measure for the shorter box laid out after
    // the failure.
    int joined = Grid()->promptRect.bottom - Grid()->promptRect.top;
    // Forgets earlier messages, so the count below covers the failed layout alone.
    ClearMessageBoxes();
    SetAllocationFailure(1);
    LayoutValidationPrompt();
    // Switched off before the checks, so no later allocation is made to fail.
    SetAllocationFailure(0);
    EXPECT_EQ(1, CountMessageBoxes(L"메모리 부족"));
    // A failed join must still give a prompt: the box is laid out from the message and loses the
    // height of the title.
    EXPECT_LT(Grid()->promptRect.bottom - Grid()->promptRect.top, joined);
}

}  // namespace
