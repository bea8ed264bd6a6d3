// Curved and circular arrows: outline counts, the heads, and the reflected pair.
#include "tests/objects/shape_test_support.h"

#include <algorithm>

namespace {

TEST(CurvedArrows, CircularAndUturnOutlines)
{
    ShapeFrame frame;
    DrawingObject circular = MakeShapeObject(99);
    DrawingRecording r = RecordRenderer(&circular, RECT{0, 0, 120, 80}, &frame);
    auto polygons = PointsOf(r, RK_POLYGON);
    ASSERT_EQ(1u, polygons.size());
    ASSERT_EQ(207u, polygons[0].size());
    EXPECT_EQ((POINT{134, 40}), polygons[0][102]);      // the head's outer corner, w8 past the right edge
    EXPECT_EQ((POINT{104, 60}), polygons[0][103]);      // the tip, pointing down
    EXPECT_EQ((POINT{74, 40}), polygons[0][104]);
    EXPECT_EQ((RECT{17, 11, 103, 69}), frame.textRect);

    DrawingObject uturn = MakeShapeObject(101);
    r = RecordRenderer(&uturn, RECT{0, 0, 120, 80}, &frame);
    polygons = PointsOf(r, RK_POLYGON);
    ASSERT_EQ(1u, polygons.size());
    ASSERT_EQ(209u, polygons[0].size());
    EXPECT_EQ((POINT{0, 79}), polygons[0].back());
    EXPECT_EQ((POINT{119, 32}), polygons[0][102]);      // (R - 1, T + V)
    EXPECT_EQ((RECT{0, 30, 35, 80}), frame.textRect);   // the right edge is set, not moved
}

// The head of a curved right arrow: the vertex at the right edge and the two
// corners beside it, which sit on the cut's column.
TEST(CurvedArrows, RightArrowHeadIsCentredOnTheBand)
{
    static const RECT boxes[] = {{0, 0, 100, 120}, {10, 20, 90, 220}, {0, 0, 41, 33}};
    for (const RECT& box : boxes) {
        SCOPED_TRACE(box.bottom);
        DrawingObject arrow = MakeShapeObject(102);
        ShapeFrame frame;
        DrawingRecording r = RecordRenderer(&arrow, box, &frame);
        auto polygons = PointsOf(r, RK_POLYGON);
        ASSERT_EQ(2u, polygons.size());
        const std::vector<POINT>& front = polygons[1];
        int w = box.right - box.left, h = box.bottom - box.top;
        int w3 = (2 * w + 3) / 6, h5 = (2 * h + 5) / 10;
        auto tip = std::find_if(front.begin(), front.end(), [&](const POINT& p) { return p.x == box.right - 1; });
        ASSERT_NE(front.end(), tip);
        ASSERT_GE(tip - front.begin(), 2);
        POINT cut = *(tip - 2), upper = *(tip - 1), lower = *(tip + 1);
        EXPECT_EQ(box.right - w3 - 1, cut.x);
        EXPECT_EQ(cut.x, upper.x);
        EXPECT_EQ(cut.x, lower.x);
        EXPECT_EQ(box.bottom - 1, lower.y);
        EXPECT_EQ(2 * cut.y + h5, upper.y + lower.y);   // symmetric about the band's centre line
        EXPECT_EQ((RECT{box.left + (3 * w + 10) / 20, box.top + (11 * h + 30) / 60, box.right - (3 * w + 10) / 20,
                        box.bottom - (17 * h + 30) / 60}),
                  frame.textRect);
    }
}

TEST(CurvedArrows, LowBackBandStopsAtTheLeftEnd)
{
    // Below 5 pixels h10 is 0: the back band's outer edge ends at E1's left end.
    DrawingObject arrow = MakeShapeObject(102);
    ShapeFrame frame;
    DrawingRecording r = RecordRenderer(&arrow, RECT{0, 0, 60, 4}, &frame);
    auto polygons = PointsOf(r, RK_POLYGON);
    ASSERT_FALSE(polygons.empty());
    const std::vector<POINT>& back = polygons[0];
    // E1 has radii (59, 1) about (59, 1): its upper edge runs at y = 0 and the
    // first point that leaves it is the cut, on the centre line near the left end.
    auto cut = std::find_if(back.begin(), back.end(), [](const POINT& p) { return p.y != 0; });
    ASSERT_NE(back.end(), cut);
    EXPECT_EQ(1, cut->y);
    EXPECT_LT(cut->x, 15);
    EXPECT_EQ((POINT{59, 0}), back.back());
}

TEST(CurvedArrows, TooNarrowForTheCutDrawsOnlyTheBackBand)
{
    static const struct {
        int shapeType;
        RECT rect;
    } cases[] = {
        {103, {0, 0, 2, 60}}, {103, {0, 0, 1, 60}}, {103, {0, 0, 0, 60}},
        {104, {0, 0, 60, 2}}, {104, {0, 0, 60, 0}},
        {102, {0, 0, 2, 60}}, {105, {0, 0, 60, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shapeType * 1000 + c.rect.right * 10 + c.rect.bottom);
        DrawingObject arrow = MakeShapeObject(c.shapeType);
        ShapeFrame frame;
        DrawingRecording r = RecordRenderer(&arrow, c.rect, &frame);
        EXPECT_EQ(1u, PointsOf(r, RK_POLYGON).size());
    }
    DrawingObject wide = MakeShapeObject(103);
    ShapeFrame frame;
    EXPECT_EQ(2u, PointsOf(RecordRenderer(&wide, RECT{0, 0, 60, 100}, &frame), RK_POLYGON).size());
    EXPECT_EQ(104u, PointsOf(RecordRenderer(&wide, RECT{0, 0, 60, 100}, &frame), RK_POLYGON)[0].size());
}

TEST(CurvedArrows, UpAndDownAreTheHorizontalArrowsReflected)
{
    static const struct {
        int reflected, original;
    } pairs[] = {{104, 103}, {105, 102}};
    for (const auto& c : pairs) {
        SCOPED_TRACE(c.reflected);
        DrawingObject up = MakeShapeObject(c.reflected), left = MakeShapeObject(c.original);
        ShapeFrame frame;
        auto reflected = PointsOf(RecordRenderer(&up, RECT{10, 20, 90, 70}, &frame), RK_POLYGON);
        auto original = PointsOf(RecordRenderer(&left, RECT{10, 20, 60, 100}, &frame), RK_POLYGON);
        for (auto& polygon : original) {
            for (POINT& p : polygon) p = POINT{10 + (p.y - 20), 20 + (p.x - 10)};
        }
        EXPECT_EQ(original, reflected);
        RecordRenderer(&up, RECT{10, 20, 90, 70}, &frame);
        EXPECT_EQ((RECT{10 + (11 * 80 + 30) / 60, 20 + (3 * 50 + 10) / 20, 90 - (17 * 80 + 30) / 60,
                        70 - (3 * 50 + 10) / 20}),
                  frame.textRect);
    }
}

}  // namespace
