// Lines, the elbow and S-shaped connectors, and the arrowheads at their ends.
#include "tests/objects/shape_test_support.h"

namespace {

// Heads of styles 1 to 3 are polygons whose second point is the tip, the order HeadWithTipAt
// relies on. A triangle reaches 9 pixels back from the tip and 5 to either side, with fractions
// cut off: from (0, 0) to (30, 40) the base centre is (24.6, 32.8) and the corners are (28.6,
// 29.8) and (20.6, 35.8), which become (28, 29) and (20, 35).
TEST(Arrowheads, EachStyleAtItsTip)
{
    static const struct {
        const char* name;
        POINT from, to;
        int style;
        RecordedKind kind;      // RK_TEXT: nothing drawn
        // For the oval these are two corners of its bounding box. The open head ends at (50, 56),
        // one step past the triangle's (51, 55), because GDI leaves the last pixel of a polyline
        // undrawn.
        std::vector<POINT> points;
    } cases[] = {
        {"triangle pointing right", {10, 50}, {60, 50}, 1, RK_POLYGON, {{51, 45}, {60, 50}, {51, 55}}},
        {"triangle pointing left", {60, 50}, {10, 50}, 1, RK_POLYGON, {{19, 55}, {10, 50}, {19, 45}}},
        {"equal points: pointing down", {30, 30}, {30, 30}, 1, RK_POLYGON, {{35, 21}, {30, 30}, {25, 21}}},
        {"triangle on a slope", {0, 0}, {30, 40}, 1, RK_POLYGON, {{28, 29}, {30, 40}, {20, 35}}},
        {"stealth", {10, 50}, {60, 50}, 2, RK_POLYGON, {{51, 45}, {60, 50}, {51, 55}, {55, 50}}},
        {"diamond", {10, 50}, {60, 50}, 3, RK_POLYGON, {{55, 45}, {60, 50}, {55, 55}, {50, 50}}},
        {"oval", {10, 50}, {60, 50}, 4, RK_ELLIPSE, {{50, 45}, {60, 55}}},
        {"open", {10, 50}, {60, 50}, 5, RK_POLYLINE, {{51, 45}, {60, 50}, {50, 56}}},
        {"none", {10, 50}, {60, 50}, 0, RK_TEXT, {}},
        {"unknown style", {10, 50}, {60, 50}, 6, RK_TEXT, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingRecording r = RecordDrawing(
            [&](HDC dc) { DrawArrowhead(dc, c.from.x, c.from.y, c.to.x, c.to.y, c.style, RGB(7, 8, 9)); });
        // Checked before the early continue, so the styles that draw nothing must also free what
        // they create and put the caller's brush back.
        EXPECT_EQ(r.created, r.deleted);
        EXPECT_TRUE(r.brushRestored);
        if (c.kind == RK_TEXT) {
            EXPECT_TRUE(r.figures.empty());
            continue;
        }
        // Fatal, because the lines after it index figures[0].
        ASSERT_EQ(1u, r.figures.size());
        EXPECT_EQ(c.kind, r.figures[0].kind);
        EXPECT_EQ(c.points, r.figures[0].points);
        EXPECT_EQ(RGB(7, 8, 9), r.figures[0].brushColour);
    }
}

// The figure whose second point (an arrowhead's tip) is at p, or NULL.
const RecordedFigure* HeadWithTipAt(const DrawingRecording& r, POINT p)
{
    // Ovals and open heads are recorded as other kinds, so this search finds triangles, stealth
    // heads and diamonds. The size is tested before points[1] is read.
    for (const auto* f : r.Of(RK_POLYGON)) {
        if (f->points.size() >= 2 && f->points[1] == p) return f;
    }
    return NULL;
}

// Right and bottom edges are exclusive, so the far corner of 10..110 by 20..80 is (109, 79). The
// direction picks the start corner and the end is the one diagonally opposite, alike for types 20
// and 32.
TEST(LineShapes, DirectionsChooseTheCornersAndHeadsSitOnThem)
{
    RECT rect = {10, 20, 110, 80};
    static const struct {
        int direction;
        POINT start, end;
    } cases[] = {
        {0, {10, 20}, {109, 79}}, {1, {109, 20}, {10, 79}}, {2, {109, 79}, {10, 20}}, {3, {10, 79}, {109, 20}},
    };
    for (int type : {20, 32}) {
        for (const auto& c : cases) {
            // Type and direction in one number: 203 is type 20 with direction 3.
            SCOPED_TRACE(type * 10 + c.direction);
            // Two styles tell the ends apart: the triangle at the start has three points and the
            // stealth head at the end four, so swapped heads fail the size checks below.
            ObjectProperty heads[] = {{OP_LINE_START_ARROWHEAD, 1}, {OP_LINE_END_ARROWHEAD, 2}};
            DrawingObject line = MakeShapeObject(type, heads, 2);
            line.lineDirection = c.direction;
            DrawingRecording r = RecordShape(&line, rect);
            EXPECT_EQ((std::vector<std::vector<POINT>>{{c.start, c.end}}), PointsOf(r, RK_POLYLINE));
            const RecordedFigure* start = HeadWithTipAt(r, c.start);
            const RecordedFigure* end = HeadWithTipAt(r, c.end);
            ASSERT_NE(nullptr, start);
            ASSERT_NE(nullptr, end);
            EXPECT_EQ(3u, start->points.size());
            EXPECT_EQ(4u, end->points.size());
            EXPECT_EQ(RGB(0, 0, 0), end->brushColour);
        }
    }
    // Direction 2 with only an end head puts it at the top-left corner.
    ObjectProperty endOnly = {OP_LINE_END_ARROWHEAD, 1};
    DrawingObject line = MakeShapeObject(20, &endOnly, 1);
    line.lineDirection = 2;
    DrawingRecording r = RecordShape(&line, rect);
    ASSERT_EQ(1u, r.Of(RK_POLYGON).size());
    EXPECT_NE(nullptr, HeadWithTipAt(r, POINT{10, 20}));
}

// Both heads are requested for each type, so an empty recording shows that switching the line off
// takes its heads away as well.
TEST(LineShapes, NothingAtAllWithTheLineOff)
{
    for (int type : {20, 32, 34, 38}) {
        SCOPED_TRACE(type);
        ObjectProperty properties[] = {{OP_LINE_START_ARROWHEAD, 1}, {OP_LINE_END_ARROWHEAD, 1},
                                       {OP_LINE_FLAGS, 0x00080000}};
        DrawingObject line = MakeShapeObject(type, properties, 3);
        DrawingRecording r = RecordShape(&line, RECT{0, 0, 80, 40});
        EXPECT_TRUE(r.figures.empty());
    }
}

// The split is the adjust value in 21600ths of the width, or of the height when the shape is not
// wider than tall: 5400 of 200 gives 50, 43200 gives 400, and no value gives the middle.
// Unrotated, it is measured from the left or top edge even when the line starts at the other side.
// Half a turn mirrors it to 200 - 50 = 150.
TEST(LineShapes, BentConnectorSplitsAtItsAdjustValue)
{
    static const struct {
        const char* name;
        RECT rect;
        int direction;
        int adjust;         // -1: absent
        int rotation;       // degrees; -1: absent
        std::vector<POINT> points;
    } cases[] = {
        {"no adjust value", {0, 0, 200, 100}, 0, -1, -1, {{0, 0}, {100, 0}, {100, 99}, {199, 99}}},
        {"rotated 180", {0, 0, 200, 100}, 0, 5400, 180, {{199, 99}, {150, 99}, {150, 0}, {0, 0}}},
        {"rotated 90", {0, 0, 200, 100}, 0, -1, 90, {{199, 0}, {100, 0}, {100, 99}, {0, 99}}},
        {"rotated 270", {0, 0, 200, 100}, 0, 5400, 270, {{0, 99}, {150, 99}, {150, 0}, {199, 0}}},
        {"other rotations change nothing", {0, 0, 200, 100}, 1, 5400, 45, {{199, 0}, {50, 0}, {50, 99}, {0, 99}}},
        {"tall: horizontal middle", {0, 0, 100, 200}, 1, 5400, -1, {{99, 0}, {99, 50}, {0, 50}, {0, 199}}},
        {"square counts as tall", {5, 5, 45, 45}, 3, -1, -1, {{5, 44}, {5, 25}, {44, 25}, {44, 5}}},
        {"beyond the rectangle", {0, 0, 200, 100}, 0, 43200, -1, {{0, 0}, {400, 0}, {400, 99}, {199, 99}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ObjectProperty> properties;
        // Rotation is stored in 16.16 fixed point, so 90 degrees becomes 90 * 65536. A negative
        // table value leaves the property out, which exercises the default rather than a stored
        // zero.
        if (c.rotation >= 0) properties.push_back({OP_ROTATION, (uint32_t)c.rotation * 65536});
        if (c.adjust >= 0) properties.push_back({OP_ADJUST_FIRST, (uint32_t)c.adjust});
        properties.push_back({OP_LINE_START_ARROWHEAD, 1});
        properties.push_back({OP_LINE_END_ARROWHEAD, 1});
        DrawingObject connector = MakeShapeObject(34, properties.data(), (int)properties.size());
        connector.lineDirection = c.direction;
        DrawingRecording r = RecordShape(&connector, c.rect);
        EXPECT_EQ((std::vector<std::vector<POINT>>{c.points}), PointsOf(r, RK_POLYLINE));
        // Each head follows its own segment.
        const RecordedFigure* start = HeadWithTipAt(r, c.points[0]);
        const RecordedFigure* end = HeadWithTipAt(r, c.points[3]);
        ASSERT_NE(nullptr, start);
        ASSERT_NE(nullptr, end);
    }
}

TEST(LineShapes, CurvedConnectorIsTwoQuarterEllipses)
{
    static const struct {
        const char* name;
        RECT rect;
        int direction;
        POINT start, split, end;
    } cases[] = {
        {"square: vertical split", {0, 0, 100, 100}, 0, {0, 0}, {50, 50}, {99, 99}},
        {"square, reversed", {0, 0, 100, 100}, 2, {99, 99}, {50, 50}, {0, 0}},
        {"square from the right", {0, 0, 100, 100}, 1, {99, 0}, {50, 50}, {0, 99}},
        {"wide: horizontal split", {0, 0, 200, 100}, 0, {0, 0}, {100, 50}, {199, 99}},
        {"wide from the bottom left", {0, 0, 200, 100}, 3, {0, 99}, {100, 50}, {199, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectProperty heads[] = {{OP_LINE_START_ARROWHEAD, 1}, {OP_LINE_END_ARROWHEAD, 1}};
        DrawingObject connector = MakeShapeObject(38, heads, 2);
        connector.lineDirection = c.direction;
        DrawingRecording r = RecordShape(&connector, c.rect);
        auto lines = PointsOf(r, RK_POLYLINE);
        ASSERT_EQ(1u, lines.size());
        const std::vector<POINT>& p = lines[0];
        // Two arcs of 52 points each, at indices 0 to 51 and 52 to 103. Both p[51] and p[52]
        // therefore lie at the split, give or take a pixel of rounding.
        ASSERT_EQ(104u, p.size());
        EXPECT_EQ(c.start, p[0]);
        EXPECT_EQ(c.end, p[103]);
        // The two arcs meet at the split point in the middle of the list.
        EXPECT_NEAR(c.split.x, p[51].x, 1);
        EXPECT_NEAR(c.split.y, p[51].y, 1);
        EXPECT_NEAR(c.split.x, p[52].x, 1);
        EXPECT_NEAR(c.split.y, p[52].y, 1);
        // The heads point along the chord over twelve points.
        ASSERT_NE(nullptr, HeadWithTipAt(r, p[0]));
        ASSERT_NE(nullptr, HeadWithTipAt(r, p[103]));
        // Draws the expected head directly, aimed from p[12] to p[0], and compares its corners
        // with the recorded head. Neighbouring curve points are too close together, once rounded
        // to whole pixels, to give a steady direction. The colour passed here has no effect on the
        // comparison of points.
        DrawingRecording head =
            RecordDrawing([&](HDC dc) { DrawArrowhead(dc, p[12].x, p[12].y, p[0].x, p[0].y, 1, 0); });
        EXPECT_EQ(head.figures[0].points, HeadWithTipAt(r, p[0])->points);
    }
}

}  // namespace
