// Brackets and braces: open outlines of quarter arcs, filled up to their chord.
#include "tests/objects/shape_test_support.h"

namespace {

TEST(BracketsBraces, OutlinesAndTextRectangles)
{
    static const struct {
        int shapeType;
        RECT rect;
        size_t points;      // of the filled polygon
        size_t outlines;    // open parts drawn
        RECT text;
    } cases[] = {
        {85, {0, 0, 40, 200}, 104, 1, {12, 5, 40, 195}},
        {86, {0, 0, 40, 200}, 104, 1, {0, 5, 28, 195}},
        {87, {0, 0, 40, 200}, 207, 1, {26, 5, 40, 195}},
        {88, {0, 0, 40, 200}, 207, 1, {0, 5, 14, 195}},
        {185, {0, 0, 100, 60}, 208, 2, {6, 6, 94, 54}},     // corner radius 9
        {186, {0, 0, 100, 60}, 414, 2, {-1, 4, 101, 56}},   // grows sideways, shrinks down
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shapeType);
        DrawingObject bracket = MakeShapeObject(c.shapeType);
        ShapeFrame frame;
        DrawingRecording r = RecordShape(&bracket, c.rect);
        auto polygons = r.Of(RK_POLYGON);
        ASSERT_EQ(1u, polygons.size());
        EXPECT_EQ(c.points, polygons[0]->points.size());
        EXPECT_TRUE(polygons[0]->penNull);
        auto lines = PointsOf(r, RK_POLYLINE);
        ASSERT_EQ(c.outlines, lines.size());
        // The outline is the polygon's boundary without its chord.
        std::vector<POINT> joined;
        for (const auto& l : lines) joined.insert(joined.end(), l.begin(), l.end());
        EXPECT_EQ(polygons[0]->points, joined);
        RecordRenderer(&bracket, c.rect, &frame);
        EXPECT_EQ(c.text, frame.textRect);
    }
}

TEST(BracketsBraces, StatedGeometry)
{
    ShapeFrame frame;
    // A 40 x 200 left brace: a = 15, rb = 19, its tip at (L, T + 100).
    DrawingObject left = MakeShapeObject(87);
    DrawingRecording r = RecordRenderer(&left, RECT{0, 0, 40, 200}, &frame);
    std::vector<POINT> p = PointsOf(r, RK_POLYLINE)[0];
    EXPECT_NEAR(0, p[103].x, 1);
    EXPECT_EQ(100, p[103].y);
    EXPECT_EQ((POINT{20, 15}), p[51]);          // the top hook's left end (R - 1 - rb, T + a)
    EXPECT_EQ((POINT{20, 85}), p[52]);          // straight down
    EXPECT_EQ((POINT{20, 184}), p[155]);        // the bottom hook's start (R - 1 - rb, B - a - 1)
    // The right brace's tip is at the right edge.
    DrawingObject right = MakeShapeObject(88);
    r = RecordRenderer(&right, RECT{0, 0, 40, 200}, &frame);
    p = PointsOf(r, RK_POLYLINE)[0];
    EXPECT_NEAR(39, p[103].x, 1);
    EXPECT_EQ(100, p[103].y);
    // The left bracket's hooks end at or just left of the column right of the object.
    DrawingObject bracket = MakeShapeObject(85);
    r = RecordRenderer(&bracket, RECT{0, 0, 40, 200}, &frame);
    p = PointsOf(r, RK_POLYLINE)[0];
    EXPECT_LE(p.front().x, 40);
    EXPECT_GE(p.front().x, 39);
    EXPECT_LE(p.back().x, 40);
    EXPECT_GE(p.back().x, 39);
    EXPECT_EQ((POINT{0, 15}), p[51]);
    // The brace pair's right brace mirrors the left one, from the bottom up.
    DrawingObject pair = MakeShapeObject(186);
    r = RecordRenderer(&pair, RECT{0, 0, 100, 60}, &frame);
    auto braces = PointsOf(r, RK_POLYLINE);
    ASSERT_EQ(2u, braces.size());
    EXPECT_EQ((POINT{99 - braces[0][206].x, braces[0][206].y}), braces[1][0]);
    EXPECT_EQ((POINT{94, 54}), braces[1][52]);  // the straight point (R - a - 1, B - a - 1)
    EXPECT_EQ((POINT{99 - braces[0][0].x, braces[0][0].y}), braces[1][206]);
}

TEST(BracketsBraces, FillAndLineApart)
{
    static const struct {
        uint32_t lineFlags, fillFlags;
        bool polygon, visibleLines;
    } cases[] = {
        {0x00080008, 0x00100000, false, true},     // fill off: only the open outline
        {0x00080000, 0x00100010, true, false},     // line off: only the area to the chord
    };
    for (int type : {85, 86, 87, 88, 185, 186}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(type * 10 + c.polygon);
            ObjectProperty properties[] = {{OP_FILL_FLAGS, c.fillFlags}, {OP_LINE_FLAGS, c.lineFlags}};
            DrawingObject bracket = MakeShapeObject(type, properties, 2);
            DrawingRecording r = RecordShape(&bracket, RECT{0, 0, 60, 120});
            EXPECT_EQ(c.polygon, !r.Of(RK_POLYGON).empty());
            ASSERT_FALSE(r.Of(RK_POLYLINE).empty());
            for (const auto* line : r.Of(RK_POLYLINE)) EXPECT_EQ(!c.visibleLines, line->penNull);
        }
    }
}

}  // namespace
