// Callouts: leaders and accent bars from the adjust values, and the wedge
// that each wedge callout puts into the edge nearest its tip.
#include "tests/objects/shape_test_support.h"

#include <limits.h>

namespace {

// 216 x 108: an adjust unit of 100 is one pixel across and half a pixel down.
const RECT CalloutBox = {0, 0, 216, 108};

TEST(Callouts, LineCalloutBoxesLeadersAndAccentBars)
{
    // In a 216 x 108 box these defaults lie 18 pixels outside the left and right edges. All points
    // of a default leader but the fourth coincide, and such a leader without length must still be
    // recorded with its full number of points.
    static const POINT d0 = {-18, 20}, d3 = {234, 20};  // the default leader points
    static const struct {
        int shapeType;
        bool framed;
        std::vector<POINT> leader;
        // The mark for no bar has to be a value no row can mean, since negative positions such as
        // -18 are real. Where there is a bar, it stands at the x of the leader's last point: 234
        // for the four-point leaders, -18 for the others.
        int accentX;    // INT_MIN: no bar
    } cases[] = {
        {41, false, {d0, d0}, INT_MIN},
        {42, false, {d0, d0, d0}, INT_MIN},
        {43, false, {d0, d0, d0, d3}, INT_MIN},
        {44, false, {d0, d0}, -18},
        {45, false, {d0, d0, d0}, -18},
        {46, false, {d0, d0, d0, d3}, 234},
        {47, true, {d0, d0}, INT_MIN},
        {48, true, {d0, d0, d0}, INT_MIN},
        {49, true, {d0, d0, d0, d3}, INT_MIN},
        {50, true, {d0, d0}, -18},
        {51, true, {d0, d0, d0}, -18},
        {52, true, {d0, d0, d0, d3}, 234},
        {178, false, {d0, d0}, INT_MIN},
        {179, false, {d0, d0}, INT_MIN},
        {180, true, {d0, d0}, INT_MIN},
        {181, true, {d0, d0}, INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shapeType);
        DrawingObject callout = MakeShapeObject(c.shapeType);
        DrawingRecording r = RecordShape(&callout, CalloutBox);
        auto boxes = r.Of(RK_RECTANGLE);
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(CalloutBox, boxes[0]->box);
        EXPECT_EQ(!c.framed, boxes[0]->penNull);    // fill only: no outline
        EXPECT_FALSE(boxes[0]->brushNull);
        // The comparison depends on the drawing order, leader first and bar second. The bar runs
        // the full height, down to 108, one past the last pixel row.
        std::vector<std::vector<POINT>> lines = {c.leader};
        if (c.accentX != INT_MIN) lines.push_back({{c.accentX, 0}, {c.accentX, 108}});
        EXPECT_EQ(lines, PointsOf(r, RK_POLYLINE));
        ShapeFrame frame;
        RecordRenderer(&callout, CalloutBox, &frame);
        EXPECT_EQ(CalloutBox, frame.textRect);
    }
}

TEST(Callouts, LeaderPointsFollowTheAdjustValues)
{
    // Only present values replace the defaults; each pair maps into the rectangle.
    ObjectProperty adjust[] = {{327, 10000}, {328, (uint32_t)-4000}, {330, 21600}, {331, 30000}, {334, 0}};
    DrawingObject callout = MakeShapeObject(49, adjust, 5);
    DrawingRecording r = RecordShape(&callout, CalloutBox);
    // Across, 100 units make a pixel: 10000 gives 100 and 30000 gives 300. Down, 200 units do:
    // -4000 gives -20 and 21600 gives 108. Properties 329, 332 and 333 are absent, so -18, 20 and
    // 234 remain. Property 334 is present with the value 0 and must count as set, which moves the
    // last point to y = 0.
    EXPECT_EQ((std::vector<std::vector<POINT>>{{{100, -20}, {-18, 108}, {300, 20}, {234, 0}}}),
              PointsOf(r, RK_POLYLINE));
}

// The tip at a pixel of the callout box, as adjust values of a 120 x 60 box.
std::vector<ObjectProperty> TipAt(POINT tip)
{
    // The adjust range of 21600 spans the box, so a pixel is 21600 / 120 = 180 units across and
    // 21600 / 60 = 360 down. A tip of (8, 72) becomes 1440 and 25920. Negative coordinates pass
    // through the unsigned cast and must be read back as signed. The factors hold for no other box
    // size.
    return {{327, (uint32_t)(tip.x * 180)}, {328, (uint32_t)(tip.y * 360)}};
}

TEST(Callouts, WedgeRectangleEntersTheEdgeNearestItsTip)
{
    static const RECT box = {0, 0, 120, 60};    // w6 20, w4 30; h6 10, h4 15
    // The side is picked by distance from the centre relative to the box's size: (200, 40) is 140
    // / 120 away across but only 10 / 60 down, so the wedge leaves sideways. Its base starts a
    // sixth from the corner and is a quarter long, as in 59 - 10 = 49 up to 49 - 15 = 34. Each
    // outline has seven points in clockwise order, and its starting corner is checked too.
    static const struct {
        const char* name;
        POINT tip;
        std::vector<POINT> outline;
    } cases[] = {
        {"right, below, sideways", {200, 40}, {{0, 59}, {0, 0}, {119, 0}, {119, 34}, {200, 40}, {119, 49}, {119, 59}}},
        {"right, below", {70, 200}, {{0, 59}, {0, 0}, {119, 0}, {119, 59}, {99, 59}, {70, 200}, {69, 59}}},
        {"right, above, sideways", {200, 20}, {{119, 59}, {0, 59}, {0, 0}, {119, 0}, {119, 10}, {200, 20}, {119, 25}}},
        {"right, above", {70, -100}, {{119, 59}, {0, 59}, {0, 0}, {69, 0}, {70, -100}, {99, 0}, {119, 0}}},
        {"left, below, sideways", {-50, 40}, {{0, 0}, {119, 0}, {119, 59}, {0, 59}, {0, 49}, {-50, 40}, {0, 34}}},
        {"left, below", {50, 200}, {{0, 0}, {119, 0}, {119, 59}, {50, 59}, {50, 200}, {20, 59}, {0, 59}}},
        {"at the centre: left, above, sideways", {60, 30}, {{119, 0}, {119, 59}, {0, 59}, {0, 25}, {60, 30}, {0, 10}, {0, 0}}},
        {"left, above", {50, -100}, {{119, 0}, {119, 59}, {0, 59}, {0, 0}, {20, 0}, {50, -100}, {50, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ObjectProperty> adjust = TipAt(c.tip);
        DrawingObject callout = MakeShapeObject(61, adjust.data(), 2);
        ShapeFrame frame;
        DrawingRecording r = RecordRenderer(&callout, box, &frame);
        EXPECT_EQ((std::vector<std::vector<POINT>>{c.outline}), PointsOf(r, RK_POLYGON));
        EXPECT_EQ(box, frame.textRect);
    }
    // Without adjust values the tip lies far below, a sixteenth in: the bottom edge.
    DrawingObject callout = MakeShapeObject(61);
    ShapeFrame frame;
    DrawingRecording r = RecordRenderer(&callout, box, &frame);
    EXPECT_EQ((std::vector<std::vector<POINT>>{{{0, 0}, {119, 0}, {119, 59}, {50, 59}, {8, 72}, {20, 59}, {0, 59}}}),
              PointsOf(r, RK_POLYGON));
}

TEST(Callouts, WedgeRoundedRectangleInsertsItsBaseBetweenTheCorners)
{
    static const RECT box = {0, 0, 120, 60};
    // Four corners of 51 points make 204, and the wedge adds two: its tip and the far end of its
    // base. The tip sits next to the nearer corner's arc, whose end serves as the other side of
    // the base, so the two new points swap places with the tip's side. The right edge lies where
    // the list closes, hence the indices 0 and 1 or 204 and 205.
    static const struct {
        const char* name;
        POINT tip;
        int at;             // index of the tip in the outline
        POINT neighbour;    // the base's far end
        int neighbourAt;
    } cases[] = {
        {"bottom, tip left", {8, 72}, 153, {50, 59}, 154},
        {"bottom, tip right", {110, 72}, 154, {69, 59}, 153},
        {"top, tip left", {8, -20}, 52, {50, 0}, 51},
        {"top, tip right", {110, -20}, 51, {69, 0}, 52},
        {"left, tip above", {-50, 20}, 102, {0, 25}, 103},
        {"left, tip below", {-50, 40}, 103, {0, 34}, 102},
        {"right, tip above", {200, 20}, 1, {119, 25}, 0},
        {"right, tip below", {200, 40}, 204, {119, 34}, 205},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ObjectProperty> adjust = TipAt(c.tip);
        DrawingObject callout = MakeShapeObject(62, adjust.data(), 2);
        ShapeFrame frame;
        DrawingRecording r = RecordRenderer(&callout, box, &frame);
        auto polygons = PointsOf(r, RK_POLYGON);
        ASSERT_EQ(1u, polygons.size());
        ASSERT_EQ(206u, polygons[0].size());
        EXPECT_EQ(c.tip, polygons[0][c.at]);
        EXPECT_EQ(c.neighbour, polygons[0][c.neighbourAt]);
        EXPECT_EQ((RECT{5, 2, 115, 58}), frame.textRect);
    }
}

TEST(Callouts, WedgeEllipseAndCloudReachTheirTip)
{
    static const RECT box = {0, 0, 120, 60};
    // The four tips lie below, right of, above and left of the box, so the opening in the ellipse
    // is tried on every side.
    static const POINT tips[] = {{8, 72}, {200, 30}, {60, -40}, {-30, 10}};
    for (POINT tip : tips) {
        SCOPED_TRACE(tip.x * 1000 + tip.y);
        std::vector<ObjectProperty> adjust = TipAt(tip);
        DrawingObject wedge = MakeShapeObject(63, adjust.data(), 2);
        ShapeFrame frame;
        DrawingRecording r = RecordRenderer(&wedge, box, &frame);
        auto polygons = PointsOf(r, RK_POLYGON);
        ASSERT_EQ(1u, polygons.size());
        // The tip is the last point, so closing the polygon draws the wedge's second side.
        EXPECT_EQ(tip, polygons[0].back());
        EXPECT_GT(polygons[0].size(), 150u);    // most of the ellipse: the wedge's base is narrow
        EXPECT_EQ((RECT{17, 8, 103, 52}), frame.textRect);

        DrawingObject cloud = MakeShapeObject(106, adjust.data(), 2);
        r = RecordRenderer(&cloud, box, &frame);
        auto ellipses = r.Of(RK_ELLIPSE);
        // The body comes first, then two bubbles on the way, and last the one centred on the tip,
        // 8 x 4 pixels in this box.
        ASSERT_EQ(4u, ellipses.size());
        EXPECT_EQ(box, ellipses[0]->box);
        EXPECT_EQ((RECT{tip.x - 4, tip.y - 2, tip.x + 4, tip.y + 2}), ellipses[3]->box);
        // The bubbles shrink toward the tip.
        EXPECT_GT(ellipses[1]->box.right - ellipses[1]->box.left, ellipses[2]->box.right - ellipses[2]->box.left);
        EXPECT_EQ((RECT{17, 8, 103, 52}), frame.textRect);
    }
}

}  // namespace
