// Renderers of the callouts: the line callouts (a box with a leader and an
// optional accent bar), the wedge callouts and the cloud. Their geometry comes
// from the object's adjust values, so leaders and wedges may leave the rectangle.
#include "objects/objects.h"
#include "workbook/workbook.h"
#include "workbook/drawing_objects.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// Draws callout shapes with the pen and brush already selected in the device context; each
// renderer returns 1 without checking the GDI calls. The line callouts are thin wrappers that hand
// a segment count, a box style and an accent choice to one shared routine. The wedge callouts and
// the cloud first map the adjust values to a tip point. For the two box-shaped wedges that tip
// also selects the edge the wedge grows from, while the ellipse and the cloud turn it into an
// angle from the centre. The rounded, elliptical and cloud forms finish by adjusting the frame so
// that the text fits the curved outline.
static const double EllipseInsetFactor = 0.14644660940672624;

// Fills points, which must have room for four entries, with defaults and then maps them in place
// to device pixels. The defaults use the same scale as the wedge tip, 21600 to a full width or
// height: -1800 is a twelfth of the width left of the box, and 23382 lies just beyond its right
// edge.
static void ComputeCalloutLeader(const DrawingObject* object, const RECT* rect, POINT* points)
{
    points[0] = POINT{-1800, 3988};
    points[1] = POINT{-1800, 3988};
    points[2] = POINT{-1800, 3988};
    points[3] = POINT{23382, 3988};
    MapAdjustPointsToRect(object, rect, points);
}

// Callout geometry: the four leader points and the wedge tip, in device pixels.
static POINT ComputeWedgeCalloutTip(const DrawingObject* object, const RECT* rect)
{
    // Without adjust values the tip lies a sixteenth in from the left, 1.2 heights down.
    POINT pairs[4] = {{1350, 25920}, {0, 0}, {0, 0}, {0, 0}};
    // The mapping works on four pairs, so the array has four entries although only the first is
    // used here.
    MapAdjustPointsToRect(object, rect, pairs);
    return pairs[0];
}

// How the box is drawn and whether an accent bar stands at the leader's end.
enum CalloutBox { CALLOUT_FILL_ONLY = 0, CALLOUT_FRAMED = 1 };
enum CalloutAccent { CALLOUT_NO_ACCENT = 0, CALLOUT_ACCENT = 1 };

// Shared by the line callouts. segments must be 1 to 3, because the leader array holds four
// points.
static int DrawLineCallout(HDC dc, const RECT* rect, const DrawingObject* object, int segments, CalloutBox box,
                           CalloutAccent accent)
{
    // The box goes first, so that its fill cannot cover a leader or accent bar that crosses it.
    if (box == CALLOUT_FRAMED) Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
    else FillRectNoOutline(dc, rect);
    POINT leader[4];
    ComputeCalloutLeader(object, rect, leader);
    // Polyline counts points, not segments: two segments need the three points 0 to 2.
    Polyline(dc, leader, segments + 1);
    if (accent == CALLOUT_ACCENT) {
        // The bar takes its x from the last leader point drawn, so it follows that end when the
        // adjust values move it, but it spans the height of the box whatever the leader's y is.
        int x = leader[segments].x;
        DrawShapeSegment(dc, x, rect->top, x, rect->bottom);
    }
    return 1;
}

int DrawCallout1Shape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame*)
{
    return DrawLineCallout(dc, rect, object, 1, CALLOUT_FILL_ONLY, CALLOUT_NO_ACCENT);
}

int DrawCallout2Shape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame*)
{
    return DrawLineCallout(dc, rect, object, 2, CALLOUT_FILL_ONLY, CALLOUT_NO_ACCENT);
}

int DrawCallout3Shape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame*)
{
    return DrawLineCallout(dc, rect, object, 3, CALLOUT_FILL_ONLY, CALLOUT_NO_ACCENT);
}

int DrawAccentCallout1Shape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame*)
{
    return DrawLineCallout(dc, rect, object, 1, CALLOUT_FILL_ONLY, CALLOUT_ACCENT);
}

int DrawAccentCallout2Shape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame*)
{
    return DrawLineCallout(dc, rect, object, 2, CALLOUT_FILL_ONLY, CALLOUT_ACCENT);
}

int DrawAccentCallout3Shape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame*)
{
    return DrawLineCallout(dc, rect, object, 3, CALLOUT_FILL_ONLY, CALLOUT_ACCENT);
}

int DrawBorderCallout1Shape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame*)
{
    return DrawLineCallout(dc, rect, object, 1, CALLOUT_FRAMED, CALLOUT_NO_ACCENT);
}

int DrawBorderCallout2Shape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame*)
{
    return DrawLineCallout(dc, rect, object, 2, CALLOUT_FRAMED, CALLOUT_NO_ACCENT);
}

int DrawBorderCallout3Shape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame*)
{
    return DrawLineCallout(dc, rect, object, 3, CALLOUT_FRAMED, CALLOUT_NO_ACCENT);
}

int DrawAccentBorderCallout1Shape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame*)
{
    return DrawLineCallout(dc, rect, object, 1, CALLOUT_FRAMED, CALLOUT_ACCENT);
}

int DrawAccentBorderCallout2Shape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame*)
{
    return DrawLineCallout(dc, rect, object, 2, CALLOUT_FRAMED, CALLOUT_ACCENT);
}

int DrawAccentBorderCallout3Shape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame*)
{
    return DrawLineCallout(dc, rect, object, 3, CALLOUT_FRAMED, CALLOUT_ACCENT);
}

int DrawCallout90Shape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame*)
{
    return DrawLineCallout(dc, rect, object, 1, CALLOUT_FILL_ONLY, CALLOUT_NO_ACCENT);
}

int DrawAccentCallout90Shape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame*)
{
    return DrawLineCallout(dc, rect, object, 1, CALLOUT_FILL_ONLY, CALLOUT_NO_ACCENT);
}

int DrawBorderCallout90Shape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame*)
{
    return DrawLineCallout(dc, rect, object, 1, CALLOUT_FRAMED, CALLOUT_NO_ACCENT);
}

int DrawAccentBorderCallout90Shape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame*)
{
    return DrawLineCallout(dc, rect, object, 1, CALLOUT_FRAMED, CALLOUT_NO_ACCENT);
}

// Where a wedge meets the box: right of and below the centre, and whether it
// enters a side edge (the tip lies more sideways than up or down for the
// box's proportions) rather than the top or bottom edge.
struct WedgeSide {
    int right;
    int below;
    int side;
};

static WedgeSide ChooseWedgeSide(const ShapeMetrics* s, POINT tip)
{
    WedgeSide w;
    // The comparisons are strict: a tip exactly on a centre line counts as left or above.
    w.right = s->L + s->w2 < tip.x;
    w.below = s->T + s->h2 < tip.y;
    // |dx| h / w >= |dy|, cross-multiplied so that a zero width needs no division.
    int64_t dx = llabs((int64_t)tip.x - s->L - s->w2), dy = llabs((int64_t)tip.y - s->T - s->h2);
    // For a box 200 wide and 100 high, a tip 150 across and 80 down gives 15000 against 16000, so
    // the wedge uses the top or bottom edge. At 160 across the two products are equal, and a tie
    // goes to the side edge. The operands are 64-bit so that a far tip cannot overflow the
    // products.
    w.side = dx * s->h >= dy * s->w;
    return w;
}

int DrawWedgeRectCalloutShape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT tip = ComputeWedgeCalloutTip(object, rect);
    WedgeSide where = ChooseWedgeSide(&s, tip);
    // GDI rectangles exclude their right and bottom edges while Polygon draws through its
    // vertices, so the outline stops one pixel short to cover the same area as a Rectangle call.
    int L = s.L, T = s.T, R1 = s.R - 1, B1 = s.B - 1;
    POINT p[7];
    // Each branch lists four corners, two base points and the tip, seven points in order round the
    // box. The base points must follow the direction of travel, or the wedge's sides would cross.
    // With B1 = 119, h6 = 20 and h4 = 30 the base here runs from y 69 to y 99. Later branches test
    // fewer flags because they rely on the earlier ones having failed.
    if (where.right && where.below && where.side) {
        POINT q[] = {{L, B1}, {L, T}, {R1, T}, {R1, B1 - s.h6 - s.h4}, tip, {R1, B1 - s.h6}, {R1, B1}};
        memcpy(p, q, sizeof q);
    } else if (where.right && where.below) {
        POINT q[] = {{L, B1}, {L, T}, {R1, T}, {R1, B1}, {R1 - s.w6, B1}, tip, {R1 - s.w6 - s.w4, B1}};
        memcpy(p, q, sizeof q);
    } else if (where.right && where.side) {
        POINT q[] = {{R1, B1}, {L, B1}, {L, T}, {R1, T}, {R1, T + s.h6}, tip, {R1, T + s.h6 + s.h4}};
        memcpy(p, q, sizeof q);
    } else if (where.right) {
        POINT q[] = {{R1, B1}, {L, B1}, {L, T}, {R1 - s.w6 - s.w4, T}, tip, {R1 - s.w6, T}, {R1, T}};
        memcpy(p, q, sizeof q);
    } else if (where.below && where.side) {
        POINT q[] = {{L, T}, {R1, T}, {R1, B1}, {L, B1}, {L, B1 - s.h6}, tip, {L, B1 - s.h6 - s.h4}};
        memcpy(p, q, sizeof q);
    } else if (where.below) {
        POINT q[] = {{L, T}, {R1, T}, {R1, B1}, {L + s.w6 + s.w4, B1}, tip, {L + s.w6, B1}, {L, B1}};
        memcpy(p, q, sizeof q);
    } else if (where.side) {
        POINT q[] = {{R1, T}, {R1, B1}, {L, B1}, {L, T + s.h6 + s.h4}, tip, {L, T + s.h6}, {L, T}};
        memcpy(p, q, sizeof q);
    } else {
        POINT q[] = {{R1, T}, {R1, B1}, {L, B1}, {L, T}, {L + s.w6, T}, tip, {L + s.w6 + s.w4, T}};
        memcpy(p, q, sizeof q);
    }
    Polygon(dc, p, 7);
    return 1;
}

int DrawWedgeRRectCalloutShape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT q[CIRCLE_POINT_COUNT];
    BuildCirclePoints(s.w6, s.h6, q);
    POINT tip = ComputeWedgeCalloutTip(object, rect);
    WedgeSide where = ChooseWedgeSide(&s, tip);
    // Five twelfths of the size, rounded to nearest: a width of 100 gives 506 / 12 = 42. This is
    // the wedge's far base point, measured from the nearer corner; the near one is the end of that
    // corner's arc, so only two points are inserted.
    int farX = (5 * s.w + 6) / 12, farY = (5 * s.h + 6) / 12;
    // The four corner arcs counter-clockwise from the right edge, with the
    // wedge's base and tip inserted into the chosen edge.
    POINT p[CIRCLE_POINT_COUNT + 2];
    int n = 0;
    // The outline starts on the right edge, so a wedge there is added either before the first arc
    // (upper half) or after the last one (lower half). Exactly one insertion runs for any
    // combination of flags, which is why p has two spare entries.
    if (where.side && where.right && !where.below) {
        p[n++] = POINT{s.R - 1, s.T + farY};
        p[n++] = tip;
    }
    n += CopyCirclePoints(p + n, q, 0, 50, s.R - s.w6 - 1, s.T + s.h6);
    // The top edge is travelled from right to left. The tip comes first when the arc just copied
    // supplies the near base point, and second when the next arc does.
    if (!where.side && !where.below) {
        if (where.right) {
            p[n++] = tip;
            p[n++] = POINT{s.R - farX - 1, s.T};
        } else {
            p[n++] = POINT{s.L + farX, s.T};
            p[n++] = tip;
        }
    }
    n += CopyCirclePoints(p + n, q, 51, 101, s.L + s.w6, s.T + s.h6);
    // Travelled downwards, so the upper wedge starts from the arc just drawn and the lower one
    // ends at the next arc.
    if (where.side && !where.right) {
        if (where.below) {
            p[n++] = POINT{s.L, s.B - farY - 1};
            p[n++] = tip;
        } else {
            p[n++] = tip;
            p[n++] = POINT{s.L, s.T + farY};
        }
    }
    n += CopyCirclePoints(p + n, q, 102, 152, s.L + s.w6, s.B - s.h6 - 1);
    // Travelled from left to right, which reverses the order used on the top edge.
    if (!where.side && where.below) {
        if (where.right) {
            p[n++] = POINT{s.R - farX - 1, s.B - 1};
            p[n++] = tip;
        } else {
            p[n++] = tip;
            p[n++] = POINT{s.L + farX, s.B - 1};
        }
    }
    n += CopyCirclePoints(p + n, q, 153, 203, s.R - s.w6 - 1, s.B - s.h6 - 1);
    if (where.side && where.right && where.below) {
        p[n++] = tip;
        p[n++] = POINT{s.R - 1, s.B - farY - 1};
    }
    Polygon(dc, p, n);
    // The factor equals (1 - 1/sqrt(2)) / 2, the share of a diameter by which the 45-degree point
    // of a circle lies inside its bounding square. It keeps the text's corners within the rounded
    // ones.
    DeflateShapeText(frame, TruncateToPixel(EllipseInsetFactor * s.w3), TruncateToPixel(EllipseInsetFactor * s.h3));
    return 1;
}

int DrawWedgeEllipseCalloutShape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT tip = ComputeWedgeCalloutTip(object, rect);
    int cx = s.L + s.w2, cy = s.T + s.h2;
    // The y difference is reversed because device y grows downwards: a tip straight below the
    // centre gives -90 degrees.
    double theta = ComputeAtan2((double)cy - tip.y, (double)tip.x - cx);
    double c = cos(theta), sn = sin(theta);
    // Blends the half-axes so that the base suits the direction: h2 for a tip straight to the
    // side, w2 for one straight above or below. On a circle of radius 100 this is 100, and the
    // half angle below becomes atan(20 / 100), about 11 degrees.
    double k = s.h2 * c * c + s.w2 * sn * sn;
    POINT e;
    ComputeEllipsePoint(s.w2, s.h2, theta, &e);
    // Half the angle of the wedge's base, seen from the centre.
    double mu = ComputeAtan2(0.2 * k, sqrt((double)((int64_t)e.x * e.x + (int64_t)e.y * e.y)));
    POINT q1, q2;
    ComputeEllipsePoint(s.w2, s.h2, theta + mu, &q1);
    ComputeEllipsePoint(s.w2, s.h2, theta - mu, &q2);
    q1 = POINT{cx + q1.x, cy + q1.y};
    q2 = POINT{cx + q2.x, cy + q2.y};
    POINT p[ELLIPSE_ARC_POINT_MAX + 1];
    // The arc runs between the two base points, and the tip appended after it makes Polygon close
    // the outline with the wedge's two sides. The extra entry in p is for that tip.
    int n = BuildEllipseArcPoints(rect, q1, q2, p);
    p[n++] = tip;
    Polygon(dc, p, n);
    InsetShapeTextForEllipse(frame);
    return 1;
}

// A coordinate kept within what GDI takes, for bubbles toward a far tip.
static int ClampCoordinate(int64_t value)
{
    const int64_t limit = 1 << 27;
    return (int)(value < -limit ? -limit : value > limit ? limit : value);
}

// Takes a 64-bit centre and clamps each edge by itself, so a bubble wholly beyond the limit
// collapses to an empty one at the limit.
static void DrawBubble(HDC dc, int64_t cx, int64_t cy, int rx, int ry)
{
    Ellipse(dc, ClampCoordinate(cx - rx), ClampCoordinate(cy - ry), ClampCoordinate(cx + rx), ClampCoordinate(cy + ry));
}

// An ellipse with a trail of three bubbles toward the tip.
int DrawCloudCalloutShape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT tip = ComputeWedgeCalloutTip(object, rect);
    Ellipse(dc, s.L, s.T, s.R, s.B);
    double theta = ComputeAtan2((double)s.T + s.h2 - tip.y, (double)tip.x - s.L - s.w2);
    POINT e;
    ComputeEllipsePoint(s.w2, s.h2, theta, &e);
    // Held in 64 bits because the steps below multiply the tip's coordinates by up to 7.
    int64_t ex = s.L + s.w2 + e.x, ey = s.T + s.h2 + e.y, tx = tip.x, ty = tip.y;
    // Three tenths of the way from the ellipse's edge to the tip: from ex = 100 to tx = 200 the
    // centre is 100 + 305 / 10 = 130. A width of 160 gives a radius of 1140 / 80 = 14.
    DrawBubble(dc, ex + (3 * tx - 3 * ex + 5) / 10, ey + (3 * ty - 3 * ey + 5) / 10, (7 * s.w + 20) / 80,
               (7 * s.h + 20) / 80);
    DrawBubble(dc, ex + (7 * tx - 7 * ex + 5) / 10, ey + (7 * (ty - ey) + 5) / 10, s.w8 / 2, s.h8 / 2);
    // The last bubble is centred on the tip itself; at a width of 160 its radius is 500 / 80 = 6.
    DrawBubble(dc, tx, ty, (3 * s.w + 20) / 80, (3 * s.h + 20) / 80);
    InsetShapeTextForEllipse(frame);
    return 1;
}
