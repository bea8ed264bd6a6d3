// Flowchart symbols with shapes of their own: vertices, point counts and the
// stated text rectangles.
#include "tests/objects/shape_test_support.h"

namespace {

TEST(FlowchartShapes, PolygonVerticesAndTextRectangles)
{
    static const std::vector<PolygonShapeCase> cases = {
        {114, {{{7, 11}, {99, 11}, {99, 56}, {85, 56}, {30, 67}, {7, 63}}}, {7, 11, 100, 57}},
        {115, {{{7, 22}, {80, 22}, {80, 56}, {66, 56}, {26, 67}, {7, 63}}, {{16, 17}, {90, 17}, {90, 50}, {80, 50}, {80, 22}, {16, 22}}, {{26, 11}, {99, 11}, {99, 45}, {90, 45}, {90, 17}, {26, 17}}}, {7, 22, 81, 57}},
        {118, {{{7, 22}, {99, 11}, {99, 67}, {7, 67}}}, {7, 22, 100, 68}},
        {121, {{{26, 11}, {99, 11}, {99, 67}, {7, 67}, {7, 22}}}, {16, 17, 100, 68}},
        {125, {{{7, 11}, {99, 11}, {7, 67}, {99, 67}}}, {53, 39, 54, 40}},
        {128, {{{7, 11}, {99, 11}, {53, 67}}}, {30, 11, 77, 40}},
        {177, {{{7, 11}, {99, 11}, {99, 56}, {53, 67}, {7, 56}}}, {7, 11, 100, 57}},
    };
    ExpectPolygonShapes(cases);
}

TEST(FlowchartShapes, BoxesWithDividers)
{
    ShapeFrame frame;
    DrawingObject predefined = MakeShapeObject(112);
    DrawingRecording r = RecordRenderer(&predefined, ShapeBox, &frame);
    ASSERT_EQ(1u, r.Of(RK_RECTANGLE).size());
    // c = (6 x 93 + 25) / 50 = 11.
    EXPECT_EQ((std::vector<std::vector<POINT>>{{{18, 11}, {18, 67}}, {{88, 11}, {88, 67}}}), PointsOf(r, RK_POLYLINE));
    EXPECT_EQ((RECT{18, 11, 89, 68}), frame.textRect);

    DrawingObject storage = MakeShapeObject(113);
    r = RecordRenderer(&storage, ShapeBox, &frame);
    EXPECT_EQ((std::vector<std::vector<POINT>>{{{26, 11}, {26, 67}}, {{7, 22}, {99, 22}}}), PointsOf(r, RK_POLYLINE));
    EXPECT_EQ((RECT{26, 22, 100, 68}), frame.textRect);

    DrawingObject alternate = MakeShapeObject(176);
    r = RecordRenderer(&alternate, RECT{0, 0, 100, 60}, &frame);
    ASSERT_EQ(1u, r.Of(RK_ROUNDRECT).size());
    EXPECT_EQ(12, r.Of(RK_ROUNDRECT)[0]->corner.cx);   // d = (60 + 5) / 10 = 6
    EXPECT_EQ((RECT{4, 4, 96, 56}), frame.textRect);
}

TEST(FlowchartShapes, CurvedSymbolsPointCountsAndTextRectangles)
{
    static const struct {
        int shapeType;
        RECT rect;
        std::vector<size_t> polygons;   // points of each polygon
        RECT text;
    } cases[] = {
        {122, {0, 0, 100, 60}, {408}, {0, 12, 100, 48}},
        {116, {0, 0, 100, 50}, {204}, {5, 8, 95, 42}},      // end radii (15, 24)
        {130, {0, 0, 100, 60}, {204}, {17, 0, 83, 60}},
        {131, {0, 0, 100, 60}, {180}, {14, 8, 86, 52}},
        {133, {0, 0, 100, 60}, {204}, {32, 0, 84, 60}},
        {134, {0, 0, 100, 60}, {106}, {16, 0, 84, 60}},
        {135, {0, 0, 100, 100}, {105}, {0, -14, 114, 114}},  // grows beyond the symbol
        {125, {0, 0, 100, 60}, {4}, {50, 30, 50, 30}},       // collate: no room for text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shapeType);
        DrawingObject object = MakeShapeObject(c.shapeType);
        ShapeFrame frame;
        DrawingRecording r = RecordRenderer(&object, c.rect, &frame);
        std::vector<size_t> counts;
        for (const auto& p : PointsOf(r, RK_POLYGON)) counts.push_back(p.size());
        EXPECT_EQ(c.polygons, counts);
        EXPECT_EQ(c.text, frame.textRect);
    }
}

TEST(FlowchartShapes, OutlineDetails)
{
    ShapeFrame frame;
    // The terminator's ends: radius 15 across, 24 down.
    DrawingObject terminator = MakeShapeObject(116);
    DrawingRecording r = RecordRenderer(&terminator, RECT{0, 0, 100, 50}, &frame);
    auto outline = PointsOf(r, RK_POLYGON)[0];
    EXPECT_EQ((POINT{99, 25}), outline[0]);        // (R - a - 1) + a
    EXPECT_EQ((POINT{0, 25}), outline[101]);       // (L + a) - a
    // The magnetic tape's tail starts at the height of its first point.
    DrawingObject tape = MakeShapeObject(131);
    r = RecordRenderer(&tape, RECT{0, 0, 100, 60}, &frame);
    outline = PointsOf(r, RK_POLYGON)[0];
    EXPECT_EQ((POINT{99, 59}), outline[178]);
    EXPECT_EQ((POINT{99, outline[0].y}), outline[179]);
    EXPECT_GT(outline[0].y, 30);                   // about 315 degrees: below the centre
    // The drum's visible rim is its left end moved to the right end.
    DrawingObject drum = MakeShapeObject(133);
    r = RecordRenderer(&drum, RECT{0, 0, 100, 60}, &frame);
    auto rim = PointsOf(r, RK_POLYLINE);
    ASSERT_EQ(1u, rim.size());
    ASSERT_EQ(102u, rim[0].size());
    EXPECT_EQ((POINT{99 - 16 - 16, 30}), rim[0][50]);  // a = 16: its leftmost point
    // The punched tape's four half-ellipses meet at the sides.
    DrawingObject punched = MakeShapeObject(122);
    r = RecordRenderer(&punched, RECT{0, 0, 100, 60}, &frame);
    outline = PointsOf(r, RK_POLYGON)[0];
    EXPECT_EQ((POINT{0, 6}), outline[0]);
    EXPECT_EQ((POINT{99, 6}), outline[203]);
    EXPECT_EQ((POINT{99, 53}), outline[204]);
    EXPECT_EQ((POINT{0, 53}), outline[407]);
}

}  // namespace
