// PaintShape, the renderer table and the geometry routines the renderers share.
#include "tests/objects/shape_test_support.h"

#include <math.h>

#include <set>

namespace {

const double Pi = 3.14159265358979323846;

class ShapeFrameTest : public ModelTest {};

// The set holds 13 + 8 + 40 + 12 = 73 types, which with the 130 filled entries makes 203 table
// entries. A type that gains or loses a renderer needs both the set and the count changed.
TEST(ShapeRendererTable, FillsExactlyTheTypesWithARenderer)
{
    // The types that have no renderer and draw only their text.
    std::set<int> empty = {14, 17, 18, 33, 35, 36, 37, 39, 40, 75, 100, 129, 201};
    for (int t = 24; t <= 31; t++) empty.insert(t);
    for (int t = 136; t <= 175; t++) empty.insert(t);
    for (int t = 189; t <= 200; t++) empty.insert(t);
    std::set<ShapeRenderer> renderers;
    int filled = 0;
    for (int t = 0; t < SHAPE_TYPE_COUNT; t++) {
        SCOPED_TRACE(t);
        EXPECT_EQ(empty.count(t) == 0, ShapeRendererTable[t] != NULL);
        if (ShapeRendererTable[t]) {
            filled++;
            renderers.insert(ShapeRendererTable[t]);
        }
    }
    EXPECT_EQ(130, filled);
    // There are fewer distinct routines than filled entries because some types share a renderer.
    EXPECT_EQ(112u, renderers.size());
}

TEST(ShapeRendererTable, EveryRendererDrawsAFigure)
{
    for (int t = 0; t < SHAPE_TYPE_COUNT; t++) {
        if (!ShapeRendererTable[t]) continue;
        SCOPED_TRACE(t);
        // The freeform draws from its vertex block; every other type from its rectangle.
        uint8_t block[6 + 3 * 4] = {3, 0, 3, 0, 4, 0, 0, 0, 0, 0, 0, 0x40, 0, 0x40, 0, 0x40, 0, 0};
        // The property carries the address of the block and not its contents, so the block has to
        // stay alive until the shape has been recorded.
        ObjectProperty vertices = {OP_VERTICES, (uint32_t)(uintptr_t)block};
        DrawingObject object = t == 0 ? MakeShapeObject(t, &vertices, 1) : MakeShapeObject(t);
        DrawingRecording r = RecordShape(&object, RECT{10, 10, 50, 50});
        int drawn = 0;
        // Text is left out of the count, so a renderer that added nothing but text would still
        // fail.
        for (const auto& f : r.figures) drawn += f.kind != RK_TEXT;
        EXPECT_GT(drawn, 0);
    }
}

// The half is cut off while the other fractions round to the nearest, with .5 going up. For 93 the
// half is 46.5 and gives 46, but the sixth is 15.5 and gives 16. For 2 the quarter is 0.5 and
// gives 1.
TEST(ShapeFrame, FractionsRoundHalvesUpAndHalvesTruncate)
{
    static const struct {
        int size;
        int expected[7];    // half, third, quarter, fifth, sixth, eighth, tenth
    } cases[] = {
        {0, {0, 0, 0, 0, 0, 0, 0}},
        {1, {0, 0, 0, 0, 0, 0, 0}},
        {2, {1, 1, 1, 0, 0, 0, 0}},
        {3, {1, 1, 1, 1, 1, 0, 0}},
        {5, {2, 2, 1, 1, 1, 1, 1}},
        {7, {3, 2, 2, 1, 1, 1, 1}},
        {93, {46, 31, 23, 19, 16, 12, 9}},
        {100, {50, 33, 25, 20, 17, 13, 10}},
        {101, {50, 34, 25, 20, 17, 13, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        ShapeFrame frame = {};
        // The corner is away from the origin and differs in x and y, so a fraction taken from a
        // coordinate instead of from the size would show up.
        RECT rect = {5, 7, 5 + c.size, 7 + c.size};
        FillShapeFrameSize(&frame, &rect);
        int widths[7] = {frame.widthHalf, frame.widthThird, frame.widthQuarter, frame.widthFifth,
                         frame.widthSixth, frame.widthEighth, frame.widthTenth};
        int heights[7] = {frame.heightHalf, frame.heightThird, frame.heightQuarter, frame.heightFifth,
                          frame.heightSixth, frame.heightEighth, frame.heightTenth};
        for (int i = 0; i < 7; i++) {
            EXPECT_EQ(c.expected[i], widths[i]) << "width fraction " << i;
            EXPECT_EQ(c.expected[i], heights[i]) << "height fraction " << i;
        }
        EXPECT_EQ(c.size, frame.width);
        EXPECT_EQ(c.size, frame.height);
    }
}

// A workbook whose palette entries 10 and 12 are easy to tell apart.
void MakePaletteWorkbook()
{
    // An ASSERT can be used only in a function that returns void. On failure it leaves this
    // helper, not the test that called it.
    ASSERT_EQ(1, CreateWorkbook(L"Book1"));
    CurrentWorkbook()->palette[10] = RGB(10, 20, 200);
    CurrentWorkbook()->palette[12] = RGB(200, 180, 20);
}

// A filled rectangle without an outline covers one pixel less on the right and bottom.
TEST_F(ShapeFrameTest, DefaultsGiveABlackOutlineAndAWhiteFill)
{
    // The workbook has to exist before any shape is painted, since the colour properties are
    // indexes into its palette.
    MakePaletteWorkbook();
    // The background differs from every outline and fill colour in the table, so an untouched
    // pixel can be told from a painted one.
    const COLORREF grey = RGB(128, 128, 128);
    static const struct {
        const char* name;
        ObjectProperty properties[3];
        int count;
        COLORREF outline;   // pixel on the edge
        COLORREF inside;    // pixel in the middle
    } cases[] = {
        {"no properties", {}, 0, RGB(0, 0, 0), RGB(255, 255, 255)},
        {"palette colours", {{OP_FILL_COLOUR, 12}, {OP_LINE_COLOUR, 10}}, 2, RGB(10, 20, 200), RGB(200, 180, 20)},
        {"indexes past the palette", {{OP_FILL_COLOUR, 0x08000040}, {OP_LINE_COLOUR, 70}}, 2, RGB(0, 0, 0),
         RGB(255, 255, 255)},
        {"line off", {{OP_FILL_COLOUR, 12}, {OP_LINE_FLAGS, 0x00080000}}, 2, RGB(200, 180, 20), RGB(200, 180, 20)},
        {"fill off", {{OP_FILL_FLAGS, 0x00100000}, {OP_LINE_COLOUR, 10}}, 2, RGB(10, 20, 200), grey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has room for three properties but uses only the first count of them. With a
        // count of 0 the vector is empty and the defaults apply.
        std::vector<ObjectProperty> properties(c.properties, c.properties + c.count);
        DrawingObject object = MakeShapeObject(ST_RECTANGLE, properties.data(), c.count);
        DibCanvas canvas(60, 60, grey);
        RECT rect = {10, 10, 50, 40};
        PaintShape(&object, canvas.dc, &rect);
        EXPECT_EQ(c.outline, canvas.Pixel(10, 10));
        // With an outline the figure reaches x = 49 and y = 39, without one only 48 and 38. The
        // sample points stay at 48 and 38 so that the same pixels hold a colour in both
        // situations.
        EXPECT_EQ(c.outline, canvas.Pixel(48, 10));
        EXPECT_EQ(c.outline, canvas.Pixel(10, 38));
        EXPECT_EQ(c.inside, canvas.Pixel(30, 25));
        EXPECT_EQ(grey, canvas.Pixel(50, 40));  // right and bottom are exclusive
        EXPECT_EQ(grey, canvas.Pixel(5, 5));
    }
}

// The cases cover renderers that select pens or brushes of their own, as well as types for which
// no renderer runs. The checks are the same for all of them, because a device context must come
// back as it was whichever path was taken.
TEST_F(ShapeFrameTest, RestoresAndDeletesWhatItSelects)
{
    MakePaletteWorkbook();
    static const struct {
        int shapeType;
        uint32_t lineFlags;
        uint32_t fillFlags;
    } cases[] = {
        {ST_RECTANGLE, 0, 0},
        {ST_RECTANGLE, 0x00080000, 0x00100000},
        {ST_LINE, 0, 0},            // the arrowheads make brushes of their own
        {23, 0, 0},                 // the donut fills with a pen of its own
        {57, 0x00080000, 0},        // the no-smoking sign selects the stock null brush
        {14, 0, 0},                 // no renderer
        {250, 0, 0},                // past the table
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shapeType);
        ObjectProperty properties[] = {{OP_FILL_FLAGS, c.fillFlags}, {OP_LINE_START_ARROWHEAD, 1},
                                       {OP_LINE_END_ARROWHEAD, 4}, {OP_LINE_FLAGS, c.lineFlags}};
        DrawingObject object = MakeShapeObject(c.shapeType, properties, 4);
        // The object only points at this array, so it has to live until the recording is finished.
        WCHAR text[] = L"Note";
        object.text = text;
        DrawingRecording r = RecordShape(&object, RECT{10, 10, 80, 60});
        // Equal counts mean that each drawing object made during the call was also deleted. The
        // pen and brush are checked separately, because an object can be deleted in number and
        // still leave the wrong one selected.
        EXPECT_EQ(r.created, r.deleted);
        EXPECT_TRUE(r.penRestored);
        EXPECT_TRUE(r.brushRestored);
        EXPECT_EQ(RGB(0, 0, 0), r.finalTextColour);
    }
}

TEST_F(ShapeFrameTest, TextTakesTheFontColourInsideTheTextRectangle)
{
    MakePaletteWorkbook();
    Workbook* book = CurrentWorkbook();
    // The two fonts get different palette entries, so that falling back to font 0 for index 900
    // cannot be confused with using font 1.
    book->fonts[1].colour = 10;
    book->fonts[0].colour = 12;
    static const struct {
        int shapeType;
        uint16_t font;
        COLORREF colour;
    } cases[] = {
        {ST_RECTANGLE, 0, RGB(200, 180, 20)},
        {ST_RECTANGLE, 1, RGB(10, 20, 200)},
        {ST_RECTANGLE, 2, RGB(0, 0, 0)},           // automatic colour
        {ST_RECTANGLE, 900, RGB(200, 180, 20)},    // past the font table: font 0
        {4, 1, RGB(10, 20, 200)},
        {75, 1, RGB(10, 20, 200)},                 // no renderer: the text alone
    };
    for (const auto& c : cases) {
        // The trace packs both values into one number: type 4 with font 1 shows as 4001. This
        // stays readable as long as the font index is below 1000.
        SCOPED_TRACE(c.shapeType * 1000 + c.font);
        DrawingObject object = MakeShapeObject(c.shapeType);
        object.font = c.font;
        WCHAR text[] = L"Ab";
        object.text = text;
        RECT rect = {10, 10, 110, 70};
        DrawingRecording r = RecordShape(&object, rect);
        auto texts = r.Of(RK_TEXT);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(c.colour, texts[0]->textColour);
        ShapeFrame frame;
        // The renderer is run a second time on its own because it fills in the frame, and the text
        // rectangle is needed to judge where the text recorded above begins.
        RecordRenderer(&object, rect, &frame);
        EXPECT_GE(texts[0]->points[0].x, frame.textRect.left);
        EXPECT_LT(texts[0]->points[0].x, frame.textRect.right);
        EXPECT_GE(texts[0]->points[0].y, frame.textRect.top);
        if (c.shapeType == 75) {
            // When all figures are text the two counts agree, which shows that type 75 drew no
            // outline or fill.
            EXPECT_EQ(texts.size(), r.figures.size());
        }
    }
}

// A null text pointer and an empty string take the same result, so callers may leave the text
// unset.
TEST_F(ShapeFrameTest, EmptyOrMissingTextDrawsNoText)
{
    DrawingObject object = MakeShapeObject(ST_RECTANGLE);
    EXPECT_TRUE(RecordShape(&object, RECT{0, 0, 40, 40}).Of(RK_TEXT).empty());
    WCHAR empty[] = L"";
    object.text = empty;
    EXPECT_TRUE(RecordShape(&object, RECT{0, 0, 40, 40}).Of(RK_TEXT).empty());
}

// y grows downwards, so the upper half has negative y. The 204 points are four runs of 51, one for
// each quarter, and the ends of the axis are stored twice: points 101 and 102 are both (-a, 0),
// and point 203 repeats point 0.
TEST(ShapeGeometry, CirclePointsRunCounterClockwiseFromTheRight)
{
    POINT p[CIRCLE_POINT_COUNT];
    ASSERT_EQ(204, BuildCirclePoints(0, 0, p));
    for (int i = 0; i < CIRCLE_POINT_COUNT; i++) EXPECT_EQ((POINT{0, 0}), p[i]) << i;

    static const struct {
        // The radii include a circle, a flat ellipse, one that is a single pixel wide to each
        // side, and one beyond the range of 16-bit coordinates.
        int a, b;
    } cases[] = {{10, 10}, {20, 7}, {1, 50}, {40000, 40000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a * 100000 + c.b);
        BuildCirclePoints(c.a, c.b, p);
        EXPECT_EQ((POINT{c.a, 0}), p[0]);
        EXPECT_EQ((POINT{c.a, 0}), p[203]);
        EXPECT_EQ((POINT{-c.a, 0}), p[101]);
        EXPECT_EQ(p[101], p[102]);
        // Index 50 is just short of the top.
        EXPECT_NEAR(0, p[50].x, 1 + c.a / 50.0);
        // Near the top x still changes quickly while y hardly moves, so the tolerances differ. For
        // a radius of 40000 x may be off by 1 + 800 = 801 but y only by 1 + 40 = 41.
        EXPECT_NEAR(-c.b, p[50].y, 1 + c.b / 1000.0);
        // One quarter fixes the other three. Point k is mirrored left to right at 101 - k, through
        // the centre at 102 + k and top to bottom at 203 - k, so k from 0 to 50 visits all 204
        // points.
        for (int k = 0; k <= 50; k++) {
            EXPECT_EQ((POINT{-p[k].x, p[k].y}), p[101 - k]);
            EXPECT_EQ((POINT{-p[k].x, -p[k].y}), p[102 + k]);
            EXPECT_EQ((POINT{p[k].x, -p[k].y}), p[203 - k]);
            if (k > 0) {
                // Within the first quarter neither coordinate may turn back, even after rounding,
                // or the outline would show a notch.
                EXPECT_LE(p[k].x, p[k - 1].x);
                EXPECT_LE(p[k].y, p[k - 1].y);
            }
            EXPECT_LE(p[k].y, 0);
        }
    }

    // A negative radius counts as 0.
    POINT q[CIRCLE_POINT_COUNT];
    BuildCirclePoints(-3, 5, p);
    BuildCirclePoints(0, 5, q);
    for (int i = 0; i < CIRCLE_POINT_COUNT; i++) EXPECT_EQ(q[i], p[i]) << i;
}

// The angle is the direction seen from the centre, not the parameter of the ellipse. At 45 degrees
// both coordinates are therefore equal in size, where 20 cos and 10 sin would give (14, -7).
TEST(ShapeGeometry, EllipsePointAtAnAngle)
{
    static const struct {
        int a, b;
        double angle;
        POINT expected;
    } cases[] = {
        {20, 10, 0, {20, 0}},
        {20, 10, Pi / 2, {0, -10}},
        {20, 10, Pi, {-20, 0}},
        {20, 10, 1.5 * Pi, {0, 10}},
        {20, 10, -Pi / 2, {0, 10}},
        {20, 10, 2 * Pi, {20, 0}},
        {20, 10, -2 * Pi, {20, 0}},
        {20, 10, 5 * Pi, {-20, 0}},
        {20, 10, Pi / 4, {9, -9}},          // 200 / sqrt(500) = 8.94
        {20, 10, 3 * Pi / 4, {-9, -9}},
        {20, 10, 5 * Pi / 4, {-9, 9}},
        {20, 10, 7 * Pi / 4, {9, 9}},
        {30, 30, Pi / 6, {26, -15}},
        {0, 0, 1.0, {0, 0}},                // no ellipse: the centre
        {0, 5, 1.0, {0, 0}},
        {7, 0, 2.0, {0, 0}},
        {0, 5, Pi / 2, {0, -5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        // The start value lies on none of the expected points, so a call that left the result
        // unwritten for a zero radius would be noticed.
        POINT p = {-99, -99};
        ComputeEllipsePoint(c.a, c.b, c.angle, &p);
        EXPECT_EQ(c.expected, p);
    }
}

// The counter-clockwise angle from one direction to another, in [0, 2 pi).
double Sweep(double from, double to)
{
    // fmod keeps the sign of its first argument, so a negative difference needs one more turn.
    // From 1.5 pi to 0 the remainder is -1.5 pi, which becomes 0.5 pi.
    double s = fmod(to - from, 2 * Pi);
    return s < 0 ? s + 2 * Pi : s;
}

// The from and to points give directions only and need not lie on the ellipse. From (41, 10) the
// angle is atan2(0, 21) = 0, and the arc starts at (40, 10). The expected ends are computed
// exactly, while the points between them come from the circle points.
TEST(ShapeGeometry, EllipseArcRunsCounterClockwiseWithExactEnds)
{
    // The last column is 40 and the last row 20, because the right and bottom edges are exclusive.
    // Half of these are the radii.
    RECT rect = {0, 0, 41, 21};     // radii 20 and 10 about (20, 10)
    POINT circle[CIRCLE_POINT_COUNT];
    BuildCirclePoints(20, 10, circle);
    static const struct {
        const char* name;
        POINT from, to;
        int atLeast;    // circle points inside the arc
    } cases[] = {
        {"full turn", {41, 10}, {41, 10}, 200},
        {"upper right quarter", {41, 10}, {20, -5}, 48},
        {"upper half", {41, 10}, {-3, 10}, 98},
        {"the long way round", {20, -5}, {41, 10}, 150},
        {"a short step", {41, 10}, {400, 9}, 0},
        {"a step back: nearly all the way", {400, 9}, {41, 10}, 200},
        {"from below the centre", {0, 30}, {40, 30}, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        POINT p[ELLIPSE_ARC_POINT_MAX];
        int n = BuildEllipseArcPoints(&rect, c.from, c.to, p);
        double theta1 = ComputeAtan2(10 - c.from.y, c.from.x - 20), theta2 = ComputeAtan2(10 - c.to.y, c.to.x - 20);
        POINT e1, e2;
        ComputeEllipsePoint(20, 10, theta1, &e1);
        ComputeEllipsePoint(20, 10, theta2, &e2);
        EXPECT_EQ((POINT{20 + e1.x, 10 + e1.y}), p[0]);
        EXPECT_EQ((POINT{20 + e2.x, 10 + e2.y}), p[n - 1]);
        double span = Sweep(theta1, theta2);
        // Equal directions mean a whole turn, not an empty arc.
        if (span == 0) span = 2 * Pi;
        // Every circle point inside the sweep appears once, in counter-clockwise
        // order; points on the two end directions may go either way.
        const double edge = 1e-9;
        int inside = 0, onEdge = 0;
        for (int k = 0; k < CIRCLE_POINT_COUNT; k++) {
            // The circle points are relative to the centre with y downwards, so y is negated to
            // get a counter-clockwise angle.
            double s = Sweep(theta1, atan2(-circle[k].y, circle[k].x));
            if (s > edge && s < span - edge) inside++;
            else if (s <= edge || fabs(s - span) <= edge || s >= 2 * Pi - edge) onEdge++;
        }
        // The two computed ends are taken off first. What remains must hold all points clearly
        // inside the sweep, and at most those lying on the end directions as well.
        EXPECT_GE(n - 2, inside);
        EXPECT_LE(n - 2, inside + onEdge);
        EXPECT_GE(inside, c.atLeast);
        double previous = 0;
        for (int i = 1; i < n - 1; i++) {
            double s = Sweep(theta1, atan2(10.0 - p[i].y, p[i].x - 20.0));
            // A point on the starting direction can come out just under a full turn through
            // rounding. Without this step it would look like the end of the sweep and fail the
            // span check.
            if (s >= 2 * Pi - edge) s = 0;
            EXPECT_LE(s, span + edge) << i;
            // Points are rounded to whole pixels, so the angle may fall back by up to 0.05
            // radians, about 3 degrees, before the order counts as broken.
            EXPECT_GE(s, previous - 0.05) << i;
            previous = s;
        }
    }
    // A degenerate rectangle gives points at its corner only.
    RECT empty = {5, 6, 5, 6};
    POINT p[ELLIPSE_ARC_POINT_MAX];
    int n = BuildEllipseArcPoints(&empty, POINT{9, 6}, POINT{5, 0}, p);
    ASSERT_GE(n, 2);
    for (int i = 0; i < n; i++) EXPECT_EQ((POINT{5, 6}), p[i]);
}

// Index i names the segment from path[i - 1] to path[i]. The same value "at" serves as x in one
// call and as y in the other. It may lie outside the segment, where the line is simply extended:
// on the first one y = 10 gives x = 20.
TEST(ShapeGeometry, InterpolationAlongASegment)
{
    static const POINT path[] = {{0, 0}, {10, 5}, {10, 9}, {2, 9}, {-4, -3}};
    static const struct {
        int i, at, yAtX, xAtY;
    } cases[] = {
        {1, 3, 2, 6},       // 1.5 rounds up; 3 x 10 / 5
        {1, 10, 5, 20},
        {2, 4, 5, 10},      // vertical: y of the earlier point
        {3, 7, 9, 10},      // horizontal: x of the earlier point
        {4, -1, 3, -3},     // 9 - 12 x 3 / 6; 2 - 6 x 10 / 12
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.i);
        EXPECT_EQ(c.yAtX, InterpolateYAtX(path, c.i, c.at));
        EXPECT_EQ(c.xAtY, InterpolateXAtY(path, c.i, c.at));
    }
    POINT reversed[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
    ReversePoints(reversed, 4);
    EXPECT_EQ((POINT{4, 4}), reversed[0]);
    EXPECT_EQ((POINT{1, 1}), reversed[3]);
    // An odd count leaves the middle element in place, and the element past the count is not
    // touched: 4, 3, 2, 1 becomes 2, 3, 4, 1.
    ReversePoints(reversed, 3);
    EXPECT_EQ((POINT{2, 2}), reversed[0]);
    EXPECT_EQ((POINT{4, 4}), reversed[2]);
}

TEST(ShapeGeometry, AdjustPointsReplaceDefaultsAndMapIntoTheRectangle)
{
    // The properties alternate between x and y, so offset 3 is the y of pair 1 and offset 4 is the
    // x of pair 2. Pairs without a property keep the defaults passed in.
    ObjectProperty properties[] = {{OP_ADJUST_FIRST, 10800}, {OP_ADJUST_FIRST + 3, (uint32_t)-21600},
                                   {OP_ADJUST_FIRST + 4, 0xFFFFFFFF}};
    DrawingObject object = MakeShapeObject(41, properties, 3);
    RECT rect = {100, 50, 316, 158};    // 216 x 108
    POINT pairs[4] = {{0, 0}, {21600, 21600}, {2160, 5400}, {43200, 7}};
    // A value of 21600 spans the whole side, so 10800 gives 100 + 10800 x 216 / 21600 = 208.
    // Nothing is clipped to the rectangle. The value 0xFFFFFFFF counts as -1 and not as unset: the
    // default of 2160 would have given x = 122.
    MapAdjustPointsToRect(&object, &rect, pairs);
    EXPECT_EQ((POINT{208, 50}), pairs[0]);      // x from 327; y default 0
    EXPECT_EQ((POINT{316, -58}), pairs[1]);     // y from 330, negative: above the rectangle
    EXPECT_EQ((POINT{100, 77}), pairs[2]);      // x from 331 = -1, rounds to 0
    EXPECT_EQ((POINT{532, 50}), pairs[3]);      // beyond the right edge
}

TEST(ShapeGeometry, FillRectangleWithoutOutline)
{
    RECT rect = {3, 4, 20, 30};
    DrawingRecording r = RecordDrawing([&](HDC dc) { FillRectNoOutline(dc, &rect); });
    auto boxes = r.Of(RK_RECTANGLE);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(rect, boxes[0]->box);
    // The missing outline comes from a null pen, while the rectangle itself is passed on
    // unchanged.
    EXPECT_TRUE(boxes[0]->penNull);
    EXPECT_FALSE(boxes[0]->brushNull);
    EXPECT_EQ(r.created, r.deleted);
    EXPECT_TRUE(r.penRestored);
}

TEST(ShapeGeometry, OverhangingTypes)
{
    std::set<int> overhanging = {34, 38, 61, 62, 63, 99, 106, 178, 179, 180, 181};
    for (int t = 41; t <= 52; t++) overhanging.insert(t);
    // The loop runs five types past the end of the table, where the answer must be 0.
    for (int t = 0; t < SHAPE_TYPE_COUNT + 5; t++) {
        SCOPED_TRACE(t);
        EXPECT_EQ(overhanging.count(t) ? 1 : 0, IsOverhangingShapeType(t));
    }
}

// A vertex block: u16 count, u16 allocated, u16 element size, then (x, y) pairs.
std::vector<uint8_t> MakeVertexBlock(std::vector<POINT> vertices, uint16_t elementSize = 0xFFF0)
{
    // Each vertex takes four bytes here whatever element size is written into the header, so a
    // test can state a size that does not match the data. Without vertices only the six header
    // bytes remain.
    std::vector<uint8_t> block(6 + 4 * vertices.size());
    uint16_t count = (uint16_t)vertices.size();
    memcpy(&block[0], &count, 2);
    memcpy(&block[2], &count, 2);
    memcpy(&block[4], &elementSize, 2);
    for (size_t i = 0; i < vertices.size(); i++) {
        uint16_t xy[2] = {(uint16_t)vertices[i].x, (uint16_t)vertices[i].y};
        memcpy(&block[6 + 4 * i], xy, 4);
    }
    return block;
}

// A curve needs one starting point and three more for each cubic, so 4 and 7 vertices give curves
// while 2, 3 and 5 give straight lines. A single vertex draws nothing although it leaves the same
// remainder by 3. The element size 0xFFF0 is accepted just like 4.
TEST_F(ShapeFrameTest, FreeformDrawsItsVerticesAsCurvesOrLines)
{
    static const struct {
        const char* name;
        std::vector<POINT> vertices;
        uint16_t elementSize;
        RecordedKind kind;      // RK_TEXT: nothing drawn
    } cases[] = {
        {"four vertices: one cubic curve", {{0, 0}, {16384, 0}, {16384, 16384}, {0, 16384}}, 0xFFF0, RK_POLYBEZIER},
        {"seven vertices: two curves", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}, 4, RK_POLYBEZIER},
        {"three vertices", {{0, 0}, {8192, 16384}, {16384, 0}}, 4, RK_POLYLINE},
        {"five vertices", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, 4, RK_POLYLINE},
        {"two vertices", {{0, 0}, {16384, 16384}}, 4, RK_POLYLINE},
        {"one vertex", {{5, 5}}, 4, RK_TEXT},
        {"no vertex", {}, 4, RK_TEXT},
        {"wide elements", {{0, 0}, {1, 1}, {2, 2}}, 8, RK_TEXT},
    };
    RECT rect = {10, 20, 111, 71};  // (w - 1, h - 1) = (100, 50)
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> block = MakeVertexBlock(c.vertices, c.elementSize);
        // The id has its two top bits set here but not in the last part of this test, and the
        // vertices must be found either way.
        ObjectProperty vertices = {OP_VERTICES | 0xC000, (uint32_t)(uintptr_t)block.data()};
        DrawingObject object = MakeShapeObject(ST_FREEFORM, &vertices, 1);
        ShapeFrame frame;
        DrawingRecording r = RecordRenderer(&object, rect, &frame);
        // The text rectangle is the whole rectangle, even when no figure is drawn.
        EXPECT_EQ(rect, frame.textRect);
        if (c.kind == RK_TEXT) {
            EXPECT_TRUE(r.figures.empty());
            continue;
        }
        ASSERT_EQ(1u, r.figures.size());
        EXPECT_EQ(c.kind, r.figures[0].kind);
        ASSERT_EQ(c.vertices.size(), r.figures[0].points.size());
        for (size_t i = 0; i < c.vertices.size(); i++) {
            // A coordinate of 16384 maps to the size minus one, and MulDiv rounds to the nearest.
            // The vertex (8192, 16384) gives x = 10 + 50 = 60 and y = 20 + 50 = 70.
            EXPECT_EQ((POINT{10 + MulDiv(c.vertices[i].x, 100, 16384), 20 + MulDiv(c.vertices[i].y, 50, 16384)}),
                      r.figures[0].points[i]);
        }
    }
    // The corners of the vertex space land on the last column and row.
    std::vector<uint8_t> block = MakeVertexBlock({{0, 0}, {16384, 16384}});
    ObjectProperty vertices = {OP_VERTICES, (uint32_t)(uintptr_t)block.data()};
    DrawingObject object = MakeShapeObject(ST_FREEFORM, &vertices, 1);
    ShapeFrame frame;
    DrawingRecording r = RecordRenderer(&object, rect, &frame);
    ASSERT_EQ(1u, r.figures.size());
    EXPECT_EQ((std::vector<POINT>{{10, 20}, {110, 70}}), r.figures[0].points);
}

TEST_F(ShapeFrameTest, FreeformWithoutMemoryDrawsNothingAfterOneBox)
{
    std::vector<uint8_t> block = MakeVertexBlock({{0, 0}, {100, 100}, {200, 0}});
    ObjectProperty vertices = {OP_VERTICES, (uint32_t)(uintptr_t)block.data()};
    DrawingObject object = MakeShapeObject(ST_FREEFORM, &vertices, 1);
    // The count is taken once the test's own data is built and before the failure is set up, so
    // any difference afterwards comes from the drawing call.
    long before = CountLiveBlocks();
    SetAllocationFailure(1);
    ShapeFrame frame;
    DrawingRecording r = RecordRenderer(&object, RECT{0, 0, 50, 50}, &frame);
    EXPECT_TRUE(r.figures.empty());
    // The user must be told exactly once, and the failed call must leave no block behind.
    EXPECT_EQ(1, CountMessageBoxes(L"메모리 부족"));
    EXPECT_EQ(before, CountLiveBlocks());
    DrawingObject none = MakeShapeObject(ST_FREEFORM);
    // With no vertex property the routine returns 0, and the null device context shows that this
    // case needs nothing to draw on.
    EXPECT_EQ(0, DrawFreeformShape(NULL, &frame.textRect, &none, &frame));
}

}  // namespace
