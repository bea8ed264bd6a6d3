// Basic preset shapes: exact vertices and text rectangles through the recorder,
// and the figures and details of the curved members.
#include "tests/objects/shape_test_support.h"

#include <algorithm>

namespace {

// Each row pairs a shape type with the point lists of its polygons and its text rectangle, all for
// ShapeBox, which is 93 wide and 57 high from (7, 11). Vertices lie on the last pixel inside, x =
// 99 and y = 67, while rectangles end one past it, at 100 and 68. Mixing the two conventions moves
// an edge by a pixel.
TEST(BasicShapes, PolygonVerticesAndTextRectangles)
{
    // Insets are parts of the size cut to whole pixels. The first row's text moves in by 93 / 4 =
    // 23 and 57 / 4 = 14, which gives {30, 25, 77, 54}. Type 10 cuts its corners by 16 and moves
    // its text in by half of that, 8. Type 16 puts its text on the first of its three faces, with
    // right and bottom one pixel past that face's vertices.
    static const std::vector<PolygonShapeCase> cases = {
        {4, {{{53, 11}, {99, 39}, {53, 67}, {7, 39}}}, {30, 25, 77, 54}},
        {126, {{{53, 11}, {99, 39}, {53, 67}, {7, 39}}, {{7, 39}, {99, 39}}}, {30, 25, 77, 54}},
        {5, {{{7, 67}, {53, 11}, {99, 67}}}, {30, 39, 77, 68}},
        {6, {{{7, 11}, {99, 67}, {7, 67}}}, {7, 39, 54, 68}},
        {7, {{{30, 11}, {99, 11}, {76, 67}, {7, 67}}}, {30, 11, 77, 68}},
        {8, {{{7, 11}, {99, 11}, {76, 67}, {30, 67}}}, {30, 11, 77, 68}},
        {9, {{{30, 11}, {76, 11}, {99, 39}, {76, 67}, {30, 67}, {7, 39}}}, {30, 11, 77, 68}},
        {117, {{{26, 11}, {80, 11}, {99, 39}, {80, 67}, {26, 67}, {7, 39}}}, {26, 11, 81, 68}},
        {10, {{{23, 11}, {83, 11}, {99, 27}, {99, 51}, {83, 67}, {23, 67}, {7, 51}, {7, 27}}}, {15, 19, 92, 60}},
        {11, {{{21, 11}, {85, 11}, {85, 25}, {99, 25}, {99, 53}, {85, 53}, {85, 67}, {21, 67}, {21, 53}, {7, 53}, {7, 25}, {21, 25}}}, {21, 25, 86, 54}},
        {16, {{{7, 25}, {85, 25}, {85, 67}, {7, 67}}, {{7, 25}, {21, 11}, {99, 11}, {85, 25}}, {{85, 25}, {99, 11}, {99, 53}, {85, 67}}}, {7, 25, 86, 68}},
        {56, {{{53, 11}, {99, 32}, {81, 67}, {25, 67}, {7, 32}}}, {25, 25, 81, 68}},
        {73, {{{43, 11}, {62, 27}, {54, 29}, {78, 42}, {70, 45}, {100, 68}, {50, 50}, {60, 47}, {28, 37}, {40, 33}, {7, 21}}}, {38, 30, 69, 49}},
    };
    ExpectPolygonShapes(cases);
}


TEST(BasicShapes, BoxFiguresAndTheirTextRectangles)
{
    static const struct {
        int shapeType;
        RecordedKind kind;
        RECT text;
    } cases[] = {
        {1, RK_RECTANGLE, {7, 11, 100, 68}},
        {109, RK_RECTANGLE, {7, 11, 100, 68}},
        {202, RK_RECTANGLE, {7, 11, 100, 68}},
        {3, RK_ELLIPSE, {20, 18, 87, 61}},      // inset by trunc(0.5 - 0.146 w) and the same for h
        {120, RK_ELLIPSE, {20, 18, 87, 61}},
    };
    // For the two ellipses, 0.5 - 0.146 * 93 = -13.08 is cut to -13 and 0.5 - 0.146 * 57 = -7.82
    // to -7. The text rectangle therefore loses 13 pixels left and right but only 7 at top and
    // bottom; rounding to the nearest would take 8.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shapeType);
        DrawingObject object = MakeShapeObject(c.shapeType);
        ShapeFrame frame;
        DrawingRecording r = RecordRenderer(&object, ShapeBox, &frame);
        // The count must be exactly one: an extra detail line fails the test, and an empty
        // recording stops it before figures[0] is read.
        ASSERT_EQ(1u, r.figures.size());
        EXPECT_EQ(c.kind, r.figures[0].kind);
        EXPECT_EQ(ShapeBox, r.figures[0].box);
        EXPECT_EQ(c.text, frame.textRect);
    }
}

TEST(BasicShapes, StatedExamples)
{
    ShapeFrame frame;
    // A 100 x 60 round rectangle: corner ellipse 18 x 18, text deflated by 6.
    DrawingObject round = MakeShapeObject(2);
    DrawingRecording r = RecordRenderer(&round, RECT{0, 0, 100, 60}, &frame);
    ASSERT_EQ(1u, r.Of(RK_ROUNDRECT).size());
    EXPECT_EQ((SIZE{18, 18}).cx, r.Of(RK_ROUNDRECT)[0]->corner.cx);
    EXPECT_EQ(18, r.Of(RK_ROUNDRECT)[0]->corner.cy);
    EXPECT_EQ((RECT{6, 6, 94, 54}), frame.textRect);
    // A 70 x 70 octagon: f = 20, text deflated by 10.
    DrawingObject octagon = MakeShapeObject(10);
    r = RecordRenderer(&octagon, RECT{0, 0, 70, 70}, &frame);
    // Far vertices count back from the last pixel, 69 - 20 = 49, but the text rectangle counts
    // back from the edge one past it, 70 - 10 = 60.
    EXPECT_EQ((std::vector<std::vector<POINT>>{
                  {{20, 0}, {49, 0}, {69, 20}, {69, 49}, {49, 69}, {20, 69}, {0, 49}, {0, 20}}}),
              PointsOf(r, RK_POLYGON));
    EXPECT_EQ((RECT{10, 10, 60, 60}), frame.textRect);
    // A 100 x 100 pentagon: lower corners at L + 20 and R - 21, shoulders at T + 38.
    DrawingObject pentagon = MakeShapeObject(56);
    r = RecordRenderer(&pentagon, RECT{0, 0, 100, 100}, &frame);
    EXPECT_EQ((std::vector<std::vector<POINT>>{{{50, 0}, {99, 38}, {79, 99}, {20, 99}, {0, 38}}}),
              PointsOf(r, RK_POLYGON));
}

TEST(BasicShapes, SmileyAndFlowchartCrosses)
{
    ShapeFrame frame;
    DrawingObject smiley = MakeShapeObject(96);
    DrawingRecording r = RecordRenderer(&smiley, ShapeBox, &frame);
    // The order of recording matters here: the face comes first, then the left eye, then the right
    // one.
    auto ellipses = r.Of(RK_ELLIPSE);
    ASSERT_EQ(3u, ellipses.size());
    EXPECT_EQ(ShapeBox, ellipses[0]->box);
    EXPECT_EQ((RECT{34, 28, 44, 33}), ellipses[1]->box);
    EXPECT_EQ((RECT{62, 28, 72, 33}), ellipses[2]->box);
    auto arcs = r.Of(RK_ARC);
    ASSERT_EQ(1u, arcs.size());
    // The mouth runs counter-clockwise from the lower left to the lower right corner.
    EXPECT_EQ((std::vector<POINT>{{21, 20}, {85, 58}, {7, 67}, {99, 67}}), arcs[0]->points);
    EXPECT_EQ((RECT{20, 18, 87, 61}), frame.textRect);

    static const struct {
        int shapeType;
        std::vector<std::vector<POINT>> strokes;
    } crosses[] = {
        {124, {{{99, 39}, {7, 39}}, {{53, 11}, {53, 67}}}},
        {123, {{{77, 15}, {29, 63}}, {{29, 15}, {77, 63}}}},
    };
    // Type 123 does not aim its strokes at the corners of the box. They run at 45 degrees, 24
    // pixels each way from the centre (53, 39), which ends them close to the outline: (24 /
    // 46.5)^2 + (24 / 28.5)^2 is about 0.98.
    for (const auto& c : crosses) {
        SCOPED_TRACE(c.shapeType);
        DrawingObject object = MakeShapeObject(c.shapeType);
        r = RecordRenderer(&object, ShapeBox, &frame);
        EXPECT_EQ(1u, r.Of(RK_ELLIPSE).size());
        EXPECT_EQ(c.strokes, PointsOf(r, RK_POLYLINE));
    }
}

TEST(BasicShapes, ArcIsTheUpperRightQuarterAboutTheLowerLeftCorner)
{
    DrawingObject arc = MakeShapeObject(19);
    ShapeFrame frame;
    DrawingRecording r = RecordRenderer(&arc, ShapeBox, &frame);
    ASSERT_EQ(1u, r.figures.size());
    EXPECT_EQ(RK_ARC, r.figures[0].kind);
    // The first two points bound the whole ellipse, twice the size of the box: 186 x 114 from
    // (-86, 11), so its centre is (7, 68). The last two give the start, to the right of the
    // centre, and the end, above it. Counter-clockwise between them lies the upper right quarter;
    // swapping them would draw the other three.
    EXPECT_EQ((std::vector<POINT>{{-86, 11}, {100, 125}, {100, 68}, {7, 11}}), r.figures[0].points);
    EXPECT_EQ(ShapeBox, frame.textRect);
}

TEST(BasicShapes, DetailLinesOverTheFigure)
{
    ShapeFrame frame;
    DrawingObject folded = MakeShapeObject(65);
    DrawingRecording r = RecordRenderer(&folded, ShapeBox, &frame);
    EXPECT_EQ((std::vector<std::vector<POINT>>{{{7, 11}, {99, 11}, {99, 60}, {87, 67}, {7, 67}}}),
              PointsOf(r, RK_POLYGON));
    // The fold line starts and ends on the two vertices that cut the polygon's lower right corner,
    // (87, 67) and (99, 60), so no gap shows between fold and outline. The text stops at the row
    // where the fold begins.
    EXPECT_EQ((std::vector<std::vector<POINT>>{{{87, 67}, {89, 60}, {91, 60}, {92, 60}, {99, 60}}}),
              PointsOf(r, RK_POLYLINE));
    EXPECT_EQ((RECT{7, 11, 100, 61}), frame.textRect);

    DrawingObject bevel = MakeShapeObject(84);
    r = RecordRenderer(&bevel, ShapeBox, &frame);
    auto boxes = r.Of(RK_RECTANGLE);
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ(ShapeBox, boxes[0]->box);
    // The inset is 57 / 8 = 7 on all four sides. The connecting lines end on the inner box's
    // corner pixels, hence 92 and 60 where the rectangle says 93 and 61.
    EXPECT_EQ((RECT{14, 18, 93, 61}), boxes[1]->box);
    EXPECT_EQ((std::vector<std::vector<POINT>>{
                  {{7, 11}, {14, 18}}, {{99, 11}, {92, 18}}, {{7, 67}, {14, 60}}, {{99, 67}, {92, 60}}}),
              PointsOf(r, RK_POLYLINE));
    EXPECT_EQ((RECT{14, 18, 93, 61}), frame.textRect);

    DrawingObject sun = MakeShapeObject(183);
    r = RecordRenderer(&sun, ShapeBox, &frame);
    ASSERT_EQ(1u, r.Of(RK_ELLIPSE).size());
    EXPECT_EQ((RECT{30, 25, 77, 54}), r.Of(RK_ELLIPSE)[0]->box);
    auto rays = PointsOf(r, RK_POLYGON);
    ASSERT_EQ(8u, rays.size());
    // Ray 0 points up and ray 3 points right, so the index does not count eighths of a turn
    // clockwise, which would put the right ray at 2.
    EXPECT_EQ((std::vector<POINT>{{53, 11}, {60, 22}, {46, 22}}), rays[0]);
    EXPECT_EQ((std::vector<POINT>{{99, 39}, {81, 35}, {81, 43}}), rays[3]);
    EXPECT_EQ((RECT{13, 14, 94, 65}), frame.textRect);
}

TEST(BasicShapes, CurvedOutlinesFromCirclePoints)
{
    static const struct {
        int shapeType;
        int points;         // of the first polygon
        POINT first;
        RECT text;
    } cases[] = {
        {21, 204, {16, 67}, {13, 17, 94, 62}},       // plaque: corner radius 9 centred on the corners
        {22, 204, {99, 18}, {7, 25, 100, 61}},       // can: end ellipses 7 high
        {132, 204, {99, 20}, {7, 29, 100, 59}},      // magnetic disk: 9 high
        {95, 206, {7, 39}, {7, 11, 100, 40}},        // block arc: from the outer left end
        {184, 204, {100, 11}, {7, 11, 54, 68}},      // moon: both ellipses centred one past the right edge
        {74, 0, {0, 0}, {30, 17, 77, 49}},           // heart
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shapeType);
        DrawingObject object = MakeShapeObject(c.shapeType);
        ShapeFrame frame;
        DrawingRecording r = RecordRenderer(&object, ShapeBox, &frame);
        auto polygons = PointsOf(r, RK_POLYGON);
        ASSERT_FALSE(polygons.empty());
        // A count of 0 marks a row whose first polygon is not pinned by size or starting point;
        // only the heart uses it. Elsewhere x may be off by one because it comes from a computed
        // circle point, while y must match exactly.
        if (c.points) {
            EXPECT_EQ((size_t)c.points, polygons[0].size());
            EXPECT_NEAR(c.first.x, polygons[0][0].x, 1);
            EXPECT_EQ(c.first.y, polygons[0][0].y);
        }
        EXPECT_EQ(c.text, frame.textRect);
    }
}

TEST(BasicShapes, CanRimAndBlockArcEnds)
{
    ShapeFrame frame;
    DrawingObject can = MakeShapeObject(22);
    DrawingRecording r = RecordRenderer(&can, ShapeBox, &frame);
    auto rim = PointsOf(r, RK_POLYLINE);
    ASSERT_EQ(1u, rim.size());
    // The rim is two quarter arcs of 51 points each, so index 50 ends the first quarter at the
    // lowest point and index 101 ends the second at the right. With a = 7 the ends lie at 11 + 7 =
    // 18 and the lowest point at 11 + 14 = 25.
    ASSERT_EQ(102u, rim[0].size());
    EXPECT_EQ((POINT{7, 18}), rim[0][0]);           // from the lid's left end
    EXPECT_EQ(25, rim[0][50].y);                    // down to the lid's lowest point, T + 2a
    EXPECT_EQ((POINT{99, 18}), rim[0][101]);

    DrawingObject arc = MakeShapeObject(95);
    r = RecordRenderer(&arc, ShapeBox, &frame);
    auto ring = PointsOf(r, RK_POLYGON);
    ASSERT_EQ(1u, ring.size());
    // The ring is one polygon of two halves with 103 points each: 0 to 102 run along the outer
    // edge from left to right, 103 to 205 come back along the inner edge. The inner ends are 93 /
    // 4 = 23 pixels in, at 30 and 76.
    EXPECT_EQ((POINT{99, 39}), ring[0][102]);       // outer right end
    EXPECT_EQ((POINT{76, 39}), ring[0][103]);       // inner right end
    EXPECT_EQ((POINT{30, 39}), ring[0][205]);       // inner left end

    DrawingObject heart = MakeShapeObject(74);
    r = RecordRenderer(&heart, ShapeBox, &frame);
    auto outline = PointsOf(r, RK_POLYGON)[0];
    EXPECT_EQ((POINT{53, 67}), outline.back());     // the bottom tip
    // The dip is searched for instead of indexed, so the number of points in each lobe may change
    // without breaking this check.
    EXPECT_NE(outline.end(), std::find(outline.begin(), outline.end(), POINT{53, 17}));  // the dip
}

TEST(BasicShapes, RingsFillOnlyTheirBand)
{
    static const struct {
        int shapeType;
        // The high half of each value is the same in every row; the low half switches the part on
        // or off. 0x00100010 fills and 0x00100000 does not, 0x00080008 draws the line and
        // 0x00080000 does not. A part that is off must leave no figure at all.
        uint32_t lineFlags, fillFlags;
        size_t polygons, outlines;  // filled polygons; outline figures
    } cases[] = {
        {23, 0x00080008, 0x00100010, 1, 2},
        {23, 0x00080008, 0x00100000, 0, 2},
        {23, 0x00080000, 0x00100010, 1, 0},
        {57, 0x00080008, 0x00100010, 2, 5},
        {57, 0x00080008, 0x00100000, 0, 5},
        {57, 0x00080000, 0x00100010, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shapeType * 1000 + c.polygons * 10 + c.outlines);
        ObjectProperty properties[] = {{OP_FILL_FLAGS, c.fillFlags}, {OP_LINE_FLAGS, c.lineFlags}};
        DrawingObject object = MakeShapeObject(c.shapeType, properties, 2);
        DrawingRecording r = RecordShape(&object, ShapeBox);
        auto polygons = r.Of(RK_POLYGON);
        EXPECT_EQ(c.polygons, polygons.size());
        // The fill must have no pen, because a pen would also trace the seam that joins the outer
        // and inner edges inside the one polygon.
        for (const auto* p : polygons) EXPECT_TRUE(p->penNull);
        size_t outlines = r.Of(RK_POLYLINE).size() + r.Of(RK_ELLIPSE).size() + r.Of(RK_ARC).size();
        EXPECT_EQ(c.outlines, outlines);
        // The outline never covers the fill.
        for (const auto* e : r.Of(RK_ELLIPSE)) EXPECT_TRUE(e->brushNull);
        if (c.shapeType == 23 && c.polygons) {
            // Two closed curves of 204 points each, the outer and the inner one, share a single
            // polygon.
            EXPECT_EQ(408u, polygons[0]->points.size());
        }
    }
    // The donut's middle stays unfilled.
    DibCanvas canvas(120, 80, RGB(128, 128, 128));
    // The recorder cannot show which pixels a self-joining polygon fills, so this part paints for
    // real. The grey background differs from the white fill: the centre (53, 39) must stay grey,
    // and (20, 39), 13 pixels in from the left edge, must be white.
    DrawingObject donut = MakeShapeObject(23);
    PaintShape(&donut, canvas.dc, &ShapeBox);
    EXPECT_EQ(RGB(128, 128, 128), canvas.Pixel(53, 39));
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(20, 39));
}

}  // namespace
