// Ribbons and scrolls: the outline counts, the stated positions, and the
// folds and curls drawn over the banner.
#include "tests/objects/shape_test_support.h"

#include <algorithm>

namespace {

// The expected points of type 54 are those of 53 mirrored top to bottom. A RECT excludes its right
// and bottom edges, so the last pixel is (319, 159): the notch at x = 40 pairs with 319 - 40 =
// 279, and the band edge at y = 20 becomes 159 - 20 = 139. The notch height goes from 70 to 90,
// not 89, so one row cannot simply be computed from the other.
TEST(RibbonsScrolls, RibbonOutlineNotchesAndCurls)
{
    // 320 x 160: a = 10, b = 5, n = 120.
    RECT rect = {0, 0, 320, 160};
    static const struct {
        int shapeType;
        POINT first, notchLeft, notchRight, bandLeft, bandRight;
        std::vector<std::vector<POINT>> folds;
        RECT text;
    } cases[] = {
        {53, {0, 0}, {40, 70}, {279, 70}, {120, 20}, {199, 20},
         {{{80, 15}, {80, 139}}, {{239, 15}, {239, 139}}}, {80, 20, 240, 160}},
        {54, {0, 159}, {40, 90}, {279, 90}, {120, 139}, {199, 139},
         {{{80, 20}, {80, 144}}, {{239, 20}, {239, 144}}}, {80, 0, 240, 140}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shapeType);
        DrawingObject ribbon = MakeShapeObject(c.shapeType);
        ShapeFrame frame;
        DrawingRecording r = RecordRenderer(&ribbon, rect, &frame);
        auto polygons = PointsOf(r, RK_POLYGON);
        ASSERT_EQ(3u, polygons.size());
        const std::vector<POINT>& p = polygons[0];
        // This has to stop the test on failure, because the lines below index the outline up to
        // point 468 by fixed position.
        ASSERT_EQ(520u, p.size());
        EXPECT_EQ(c.first, p[0]);
        EXPECT_EQ(c.notchLeft, p[1]);
        EXPECT_EQ(c.notchRight, p[108]);
        // Point 314 ends the first curl and point 315 starts the second, so the band's edge is the
        // joint between two runs of 154 points each.
        EXPECT_EQ(c.bandRight, p[314]);     // the band's edge between the folds
        EXPECT_EQ(c.bandLeft, p[315]);
        // The curls are runs of the outline drawn again on top.
        EXPECT_EQ(std::vector<POINT>(p.begin() + 161, p.begin() + 315), polygons[1]);
        EXPECT_EQ(std::vector<POINT>(p.begin() + 315, p.begin() + 469), polygons[2]);
        EXPECT_EQ(c.folds, PointsOf(r, RK_POLYLINE));
        EXPECT_EQ(c.text, frame.textRect);
    }
}

// The row for 98 is the row for 97 with x and y swapped, both in the rectangle and in the text
// area. The point counts must therefore be the same for both.
TEST(RibbonsScrolls, ScrollsRollsAndCurls)
{
    static const struct {
        int shapeType;
        RECT rect;
        RECT text;
    } cases[] = {
        {97, {0, 0, 180, 360}, {20, 20, 160, 350}},     // c = 10, d = 5
        {98, {0, 0, 360, 180}, {20, 20, 350, 160}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shapeType);
        DrawingObject scroll = MakeShapeObject(c.shapeType);
        ShapeFrame frame;
        DrawingRecording r = RecordRenderer(&scroll, c.rect, &frame);
        std::vector<size_t> polygons, lines;
        for (const auto& p : PointsOf(r, RK_POLYGON)) polygons.push_back(p.size());
        for (const auto& p : PointsOf(r, RK_POLYLINE)) lines.push_back(p.size());
        EXPECT_EQ((std::vector<size_t>{360, 153, 255}), polygons);
        EXPECT_EQ((std::vector<size_t>{2, 103}), lines);
        EXPECT_EQ(c.text, frame.textRect);
    }
    DrawingObject scroll = MakeShapeObject(97);
    ShapeFrame frame;
    DrawingRecording r = RecordRenderer(&scroll, RECT{0, 0, 180, 360}, &frame);
    // The short line is c = 10 pixels long and ends on row 349, the last row inside the text
    // area's exclusive bottom of 350.
    EXPECT_EQ((std::vector<POINT>{{20, 339}, {20, 349}}), PointsOf(r, RK_POLYLINE)[0]);
    const std::vector<POINT> body = PointsOf(r, RK_POLYGON)[0];
    EXPECT_EQ((POINT{169, 20}), body[0]);   // the top roll's end, from its bottom
    // The first and last of the 360 points share row 20 and lie 10 pixels apart, so the edge that
    // closes the polygon is horizontal.
    EXPECT_EQ((POINT{159, 20}), body[359]);
}

TEST(RibbonsScrolls, CurvedRibbonsSagAndReachTheCorners)
{
    RECT rect = {0, 0, 320, 160};
    DrawingObject ribbon = MakeShapeObject(107);
    ShapeFrame frame;
    DrawingRecording r = RecordRenderer(&ribbon, rect, &frame);
    auto polygons = PointsOf(r, RK_POLYGON);
    ASSERT_EQ(3u, polygons.size());
    const std::vector<POINT>& p = polygons[0];
    // y grows downwards, so the largest y is the lowest point on screen. Of several equal points
    // max_element gives the first, which is why x is checked as a range and not as one value.
    auto lowest = std::max_element(p.begin(), p.end(), [](const POINT& a, const POINT& b) { return a.y < b.y; });
    EXPECT_GE(lowest->y, 158);              // within a pixel of B - 1, in the middle
    EXPECT_GE(lowest->x, 80);
    EXPECT_LE(lowest->x, 240);
    EXPECT_NE(p.end(), std::find(p.begin(), p.end(), POINT{319, 0}));
    EXPECT_NE(p.end(), std::find(p.begin(), p.end(), POINT{0, 0}));
    EXPECT_EQ(0, p[0].x);
    EXPECT_EQ(2u, PointsOf(r, RK_POLYLINE).size());     // the fold lines
    EXPECT_EQ(80, frame.textRect.left);
    EXPECT_EQ(40, frame.textRect.top);
    EXPECT_EQ(240, frame.textRect.right);
    EXPECT_EQ(PointsOf(r, RK_POLYLINE)[0][0].y + 20, frame.textRect.bottom);   // T + Y(-w4): the fold's foot + h8

    DrawingObject turned = MakeShapeObject(108);
    r = RecordRenderer(&turned, rect, &frame);
    // This assignment replaces the vectors that p and lowest refer to, so neither may be used from
    // here on.
    polygons = PointsOf(r, RK_POLYGON);
    ASSERT_EQ(3u, polygons.size());
    const std::vector<POINT>& q = polygons[0];
    EXPECT_EQ(319, q[0].x);                 // it starts at the right edge
    auto highest = std::min_element(q.begin(), q.end(), [](const POINT& a, const POINT& b) { return a.y < b.y; });
    EXPECT_LE(highest->y, 1);               // the band bulges up to the top
    EXPECT_NE(q.end(), std::find(q.begin(), q.end(), POINT{319, 159}));
    EXPECT_NE(q.end(), std::find(q.begin(), q.end(), POINT{0, 159}));
    auto folds = PointsOf(r, RK_POLYLINE);
    ASSERT_EQ(2u, folds.size());
    EXPECT_EQ(240, folds[0][0].x);          // its first fold line at cx + w4
    EXPECT_EQ(folds[0][0].y + 20, frame.textRect.top);
    // The text area mirrors that of 107: its top was 40 from the upper edge, and its bottom is now
    // 160 - 40 = 120.
    EXPECT_EQ(120, frame.textRect.bottom);
}

}  // namespace
