// Every renderer at small and ordinary sizes, with adjust values at and
// beyond their limits: nothing crashes, every GDI object is given back, and no
// figure leaves the object rectangle (grown by a pixel or two) except where a
// shape type is allowed to overhang.
#include "tests/objects/shape_test_support.h"

#include <limits.h>

#include <vector>

namespace {

// The renderers that read adjust values (properties 327 to 334).
bool ReadsAdjustValues(int type)
{
    return type == 34 || type == 38 || (type >= 41 && type <= 52) || type == 61 || type == 62 || type == 63 ||
           type == 106 || (type >= 178 && type <= 181);
}

// How far outside the rectangle a figure may reach: lines carry arrowheads of
// about ten pixels at their corners.
int AllowedMargin(int type)
{
    return type == 20 || type == 32 ? 12 : 2;
}

// The first point of a figure that lies outside the rectangle grown by margin;
// the text is not a figure of the shape.
bool FindPointOutside(const DrawingRecording& r, RECT rect, int margin, POINT* outside)
{
    InflateRect(&rect, margin, margin);
    for (const auto& f : r.figures) {
        std::vector<POINT> points = f.points;
        if (f.kind == RK_TEXT) continue;
        if (f.kind == RK_ARC) {
            // An arc's box is an ellipse it draws only part of: its centre must lie inside.
            points = {POINT{(f.box.left + f.box.right) / 2, (f.box.top + f.box.bottom) / 2}};
        } else if (f.kind != RK_POLYGON && f.kind != RK_POLYLINE && f.kind != RK_POLYBEZIER) {
            points = {POINT{f.box.left, f.box.top}, POINT{f.box.right - 1, f.box.bottom - 1}};
        }
        for (const POINT& p : points) {
            if (p.x < rect.left || p.x >= rect.right || p.y < rect.top || p.y >= rect.bottom) {
                *outside = p;
                return true;
            }
        }
    }
    return false;
}

// The sizes drawn: every square, and each small size against each ordinary
// one both ways. A figure a few pixels across leaves its grown rectangle only
// through arithmetic that one side alone sets off (a zero or negative divisor,
// an overflow) or that equal sides do, so two small sides of different lengths
// add no case of their own.
std::vector<SIZE> SweptSizes()
{
    static const int small[] = {0, 1, 2, 3, 7}, ordinary[] = {40, 101};
    std::vector<SIZE> sizes;
    for (int side : small) sizes.push_back({side, side});
    for (int side : ordinary) sizes.push_back({side, side});
    for (int a : small) {
        for (int b : ordinary) {
            sizes.push_back({a, b});
            sizes.push_back({b, a});
        }
    }
    sizes.push_back({ordinary[0], ordinary[1]});
    sizes.push_back({ordinary[1], ordinary[0]});
    return sizes;
}

TEST(ShapeSweep, EverySizeStaysInsideAndGivesBackItsObjects)
{
    const std::vector<SIZE> sizes = SweptSizes();
    // The first set leaves the adjust values absent.
    static const int32_t adjustSets[] = {0, 0, 21600, -30000, 60000, INT_MIN, INT_MAX};
    // A freeform over the whole vertex space.
    uint8_t block[6 + 4 * 4] = {4, 0, 4, 0, 4, 0};
    const uint16_t corners[8] = {0, 0, 16384, 0, 16384, 16384, 0, 16384};
    memcpy(block + 6, corners, sizeof corners);
    for (int type = 0; type < SHAPE_TYPE_COUNT; type++) {
        if (!ShapeRendererTable[type]) continue;
        SCOPED_TRACE(type);
        int adjustCount = ReadsAdjustValues(type) ? (int)(sizeof adjustSets / sizeof adjustSets[0]) : 1;
        for (int a = 0; a < adjustCount; a++) {
            std::vector<ObjectProperty> properties;
            if (type == 0) properties.push_back({OP_VERTICES, (uint32_t)(uintptr_t)block});
            if (a > 0) {
                for (uint32_t id = OP_ADJUST_FIRST; id < OP_ADJUST_FIRST + 8; id++) {
                    properties.push_back({id, (uint32_t)adjustSets[a]});
                }
            }
            properties.push_back({OP_LINE_START_ARROWHEAD, 2});
            properties.push_back({OP_LINE_END_ARROWHEAD, 3});
            DrawingObject object = MakeShapeObject(type, properties.data(), (int)properties.size());
            object.lineDirection = type % 4;
            for (SIZE size : sizes) {
                int w = size.cx, h = size.cy;
                RECT rect = {200, 300, 200 + w, 300 + h};
                DrawingRecording r = RecordShape(&object, rect);
                EXPECT_EQ(r.created, r.deleted) << w << " x " << h;
                EXPECT_TRUE(r.penRestored && r.brushRestored) << w << " x " << h;
                POINT outside;
                if (!IsOverhangingShapeType(type) && FindPointOutside(r, rect, AllowedMargin(type), &outside)) {
                    ADD_FAILURE() << w << " x " << h << ": point (" << outside.x << ", " << outside.y << ")";
                }
            }
        }
    }
}

}  // namespace
