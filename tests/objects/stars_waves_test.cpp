// Stars, seals and waves: vertices, the stated examples and the wave's edges.
#include "tests/objects/shape_test_support.h"

#include <algorithm>

namespace {

TEST(StarsWaves, PolygonVerticesAndTextRectangles)
{
    static const std::vector<PolygonShapeCase> cases = {
        {12, {{{53, 11}, {65, 33}, {99, 33}, {70, 46}, {81, 67}, {53, 54}, {25, 67}, {37, 46}, {7, 33}, {42, 33}}}, {37, 33, 70, 54}},
        {71, {{{69, 11}, {67, 25}, {86, 23}, {78, 30}, {98, 32}, {83, 39}, {100, 46}, {79, 45}, {85, 59}, {67, 49}, {64, 63}, {52, 51}, {44, 68}, {40, 52}, {27, 57}, {31, 48}, {8, 49}, {22, 42}, {7, 34}, {27, 31}, {8, 17}, {38, 28}, {42, 17}, {54, 26}}}, {27, 28, 78, 48}},
        {72, {{{70, 11}, {69, 26}, {84, 20}, {77, 28}, {100, 28}, {80, 36}, {85, 41}, {77, 43}, {88, 52}, {70, 49}, {71, 57}, {59, 53}, {56, 60}, {49, 57}, {44, 63}, {39, 59}, {28, 68}, {27, 59}, {13, 58}, {21, 51}, {7, 45}, {23, 41}, {12, 33}, {30, 32}, {26, 21}, {44, 28}, {49, 16}, {56, 22}}}, {30, 28, 70, 53}},
    };
    ExpectPolygonShapes(cases);
}

TEST(StarsWaves, SealsAlternateBetweenTwoEllipses)
{
    static const struct {
        int shapeType;
        size_t vertices;
    } cases[] = {{58, 16}, {59, 32}, {60, 64}, {92, 48}, {187, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shapeType);
        DrawingObject seal = MakeShapeObject(c.shapeType);
        ShapeFrame frame;
        DrawingRecording r = RecordRenderer(&seal, RECT{0, 0, 100, 100}, &frame);
        auto polygons = PointsOf(r, RK_POLYGON);
        ASSERT_EQ(1u, polygons.size());
        EXPECT_EQ(c.vertices, polygons[0].size());
        EXPECT_EQ((POINT{100, 50}), polygons[0][0]);    // the first spike points right
    }
    // A 100 x 100 seal8: the first inner vertex at pi/8 on radii 37, text deflated by 23.
    DrawingObject seal = MakeShapeObject(58);
    ShapeFrame frame;
    DrawingRecording r = RecordRenderer(&seal, RECT{0, 0, 100, 100}, &frame);
    POINT inner;
    ComputeEllipsePoint(37, 37, 3.14159265358979323846 / 8, &inner);
    EXPECT_EQ((POINT{50 + inner.x, 50 + inner.y}), PointsOf(r, RK_POLYGON)[0][1]);
    EXPECT_EQ((RECT{23, 23, 77, 77}), frame.textRect);
    // A seal4 is a thin star: its inner radii are only w8 and h8.
    DrawingObject seal4 = MakeShapeObject(187);
    r = RecordRenderer(&seal4, RECT{0, 0, 100, 100}, &frame);
    ComputeEllipsePoint(13, 13, 3.14159265358979323846 / 4, &inner);
    EXPECT_EQ((POINT{50 + inner.x, 50 + inner.y}), PointsOf(r, RK_POLYGON)[0][1]);
}

TEST(StarsWaves, WaveEdgesSwingBetweenTheirExtremes)
{
    // h8 = 10: the top edge runs between T and T + 19, the bottom edge 60 lower.
    DrawingObject wave = MakeShapeObject(64);
    ShapeFrame frame;
    DrawingRecording r = RecordRenderer(&wave, RECT{0, 100, 200, 180}, &frame);
    auto polygons = PointsOf(r, RK_POLYGON);
    ASSERT_EQ(1u, polygons.size());
    const std::vector<POINT>& p = polygons[0];
    ASSERT_EQ(400u, p.size());
    auto byY = [](const POINT& a, const POINT& b) { return a.y < b.y; };
    auto top = std::minmax_element(p.begin(), p.begin() + 200, byY);
    EXPECT_EQ(100, top.first->y);
    EXPECT_EQ(119, top.second->y);
    EXPECT_LT(top.first->x, 100);       // up in the first half, down in the second
    EXPECT_GT(top.second->x, 100);
    EXPECT_EQ((POINT{0, 110}), p[0]);
    EXPECT_EQ((POINT{0, 170}), p[399]); // the bottom edge runs back to the left
    EXPECT_EQ((RECT{0, 120, 200, 160}), frame.textRect);

    // One pixel wide: one point per edge.
    r = RecordRenderer(&wave, RECT{0, 0, 1, 80}, &frame);
    ASSERT_EQ(1u, PointsOf(r, RK_POLYGON).size());
    EXPECT_EQ(2u, PointsOf(r, RK_POLYGON)[0].size());

    DrawingObject doubled = MakeShapeObject(188);
    r = RecordRenderer(&doubled, RECT{0, 100, 200, 180}, &frame);
    polygons = PointsOf(r, RK_POLYGON);
    ASSERT_EQ(1u, polygons.size());
    EXPECT_EQ(400u, polygons[0].size());
    EXPECT_EQ(polygons[0][0].y, polygons[0][100].y);    // the second period repeats the first
    EXPECT_EQ((RECT{0, 110, 200, 170}), frame.textRect);
}

class StarsWavesTest : public ModelTest {};

TEST_F(StarsWavesTest, WaveWithoutMemoryDrawsNothingButMovesItsText)
{
    for (int type : {64, 188}) {
        SCOPED_TRACE(type);
        ClearMessageBoxes();
        DrawingObject wave = MakeShapeObject(type);
        ShapeFrame frame;
        long before = CountLiveBlocks();
        SetAllocationFailure(1);
        DrawingRecording r = RecordRenderer(&wave, RECT{0, 0, 200, 80}, &frame);
        SetAllocationFailure(0);
        EXPECT_TRUE(r.figures.empty());
        EXPECT_EQ(1, CountMessageBoxes(L"메모리 부족"));
        EXPECT_EQ(before, CountLiveBlocks());
        EXPECT_NE((RECT{0, 0, 200, 80}), frame.textRect);
    }
}

}  // namespace
