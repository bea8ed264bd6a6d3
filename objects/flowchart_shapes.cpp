// Renderers of the flowchart symbols that have a shape of their own; the
// others (process, decision, connector and the rest) reuse the basic shapes.
#include "objects/objects.h"
#include "workbook/workbook.h"

// This is (1 - sqrt(1/2)) / 2, the share of a box's side that lies between its edge and the
// rectangle touching the inscribed ellipse at 45 degrees: 14.64 pixels for a side of 100.
static const double EllipseInsetFactor = 0.14644660940672624;

int DrawFlowChartPredefinedProcessShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    Rectangle(dc, s.L, s.T, s.R, s.B);
    // 12% of the width, rounded: w = 100 gives (600 + 25) / 50 = 12. The bars then stand at L + 12
    // and R - 13, each 12 pixels in from the outermost column, because R is exclusive. Rectangle
    // takes R and B as they are for the same reason.
    int c = (6 * s.w + 25) / 50;
    DrawShapeSegment(dc, s.L + c, s.T, s.L + c, s.B - 1);
    DrawShapeSegment(dc, s.R - c - 1, s.T, s.R - c - 1, s.B - 1);
    DeflateShapeText(frame, c, 0);
    return 1;
}

int DrawFlowChartInternalStorageShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    Rectangle(dc, s.L, s.T, s.R, s.B);
    DrawShapeSegment(dc, s.L + s.w5, s.T, s.L + s.w5, s.B - 1);
    DrawShapeSegment(dc, s.L, s.T + s.h5, s.R - 1, s.T + s.h5);
    // The text keeps to the cell right of the vertical line and below the horizontal one.
    frame->textRect.left += s.w5;
    frame->textRect.top += s.h5;
    return 1;
}

int DrawFlowChartDocumentShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    // Straight edges stand in for the wavy bottom. From the right side it runs level for 15% of
    // the width, falls to its lowest point at L + w4, then climbs to the left side. With h5 = 20
    // the left corner is (60 + 4) / 8 = 8 pixels above the lowest point.
    POINT p[] = {{s.L, s.T}, {s.R - 1, s.T}, {s.R - 1, s.B - s.h5 - 1}, {s.R - (3 * s.w + 10) / 20 - 1, s.B - s.h5 - 1},
                 {s.L + s.w4, s.B - 1}, {s.L, s.B - (3 * s.h5 + 4) / 8 - 1}};
    DrawShapePolygon(dc, p);
    frame->textRect.bottom -= s.h5;
    return 1;
}

int DrawFlowChartMultidocumentShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT front[] = {{s.L, s.T + s.h5}, {s.R - s.w5 - 1, s.T + s.h5}, {s.R - s.w5 - 1, s.B - s.h5 - 1},
                     {s.R - s.w5 - 1 - (3 * s.w + 10) / 20, s.B - s.h5 - 1}, {s.L + s.w5, s.B - 1},
                     {s.L, s.B - (3 * s.h5 + 4) / 8 - 1}};
    // Just the strip of this sheet that shows above and to the right of the front one: its inner
    // edges run along the front sheet's top (T + h5) and right side (R - w5 - 1). The back sheet
    // fits around this one in the same way, so no polygon hides another, and moving one sheet
    // means moving the matching edges of its neighbour.
    POINT middle[] = {{s.L + s.w10, s.T + s.h10}, {s.R - s.w10 - 1, s.T + s.h10},
                      {s.R - s.w10 - 1, s.B - s.h10 - s.h5 - 1}, {s.R - s.w5 - 1, s.B - s.h10 - s.h5 - 1},
                      {s.R - s.w5 - 1, s.T + s.h5}, {s.L + s.w10, s.T + s.h5}};
    POINT back[] = {{s.L + s.w5, s.T}, {s.R - 1, s.T}, {s.R - 1, s.B - 2 * s.h5 - 1},
                    {s.R - s.w10 - 1, s.B - 2 * s.h5 - 1}, {s.R - s.w10 - 1, s.T + s.h10}, {s.L + s.w5, s.T + s.h10}};
    DrawShapePolygon(dc, front);
    DrawShapePolygon(dc, middle);
    DrawShapePolygon(dc, back);
    // The text stays on the front sheet.
    frame->textRect.top += s.h5;
    frame->textRect.right -= s.w5;
    frame->textRect.bottom -= s.h5;
    return 1;
}

// A rectangle with half-elliptic ends of horizontal radius a: the upper and
// lower right quarters about the right centre, the left half about the left one.
static int BuildCapsulePoints(const ShapeMetrics* s, int a, POINT* q, POINT* out)
{
    int cy = s->T + s->h2;
    // The circle points start at the right end and go over the top: 0-50 upper right, 51-101 upper
    // left, 102-152 lower left, 153-203 lower right. q is the caller's scratch array and holds
    // these points afterwards.
    BuildCirclePoints(a, (s->h - 1) / 2, q);
    // The straight top and bottom edges come from joining point 50 to 51 and 152 to 153. Centres
    // at R - a - 1 and L + a put the tips exactly on columns R - 1 and L. The arcs add up to 51 +
    // 102 + 51 = 204 points, which out must have room for.
    int n = CopyCirclePoints(out, q, 0, 50, s->R - a - 1, cy);
    n += CopyCirclePoints(out + n, q, 51, 152, s->L + a, cy);
    n += CopyCirclePoints(out + n, q, 153, 203, s->R - a - 1, cy);
    return n;
}

int DrawFlowChartTerminatorShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT q[CIRCLE_POINT_COUNT], p[CIRCLE_POINT_COUNT];
    // The call fills p before Polygon reads it and returns the number of points.
    Polygon(dc, p, BuildCapsulePoints(&s, (3 * s.w + 10) / 20, q, p));
    InflateRect(&frame->textRect, -(s.w10 / 2), -((3 * s.h + 10) / 20));
    return 1;
}

int DrawFlowChartManualInputShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT p[] = {{s.L, s.T + s.h5}, {s.R - 1, s.T}, {s.R - 1, s.B - 1}, {s.L, s.B - 1}};
    DrawShapePolygon(dc, p);
    // The text starts below the low end of the sloping top edge.
    frame->textRect.top += s.h5;
    return 1;
}

int DrawFlowChartPunchedCardShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT p[] = {{s.L + s.w5, s.T}, {s.R - 1, s.T}, {s.R - 1, s.B - 1}, {s.L, s.B - 1}, {s.L, s.T + s.h5}};
    DrawShapePolygon(dc, p);
    // Half the cut in each direction puts the text's corner on the middle of the slanted edge:
    // with w5 = h5 = 20 the cut runs from (20, 0) to (0, 20) and passes through (10, 10).
    frame->textRect.left += s.w10;
    frame->textRect.top += s.h10;
    return 1;
}

// Four half-ellipses: the tape's top and bottom edges are the same wave.
int DrawFlowChartPunchedTapeShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT q[CIRCLE_POINT_COUNT], p[2 * CIRCLE_POINT_COUNT];
    BuildCirclePoints(s.w4 - 1, s.h10, q);
    // The top edge runs left to right, a lower half dipping and then an upper half rising. The
    // bottom edge takes the same halves backwards so that the outline stays one loop. Four runs of
    // 102 points make 408.
    int n = CopyCirclePoints(p, q, 102, 203, s.L + s.w4 - 1, s.T + s.h10);
    n += CopyCirclePoints(p + n, q, 101, 0, s.R - s.w4, s.T + s.h10);
    n += CopyCirclePoints(p + n, q, 0, 101, s.R - s.w4, s.B - s.h10 - 1);
    n += CopyCirclePoints(p + n, q, 203, 102, s.L + s.w4 - 1, s.B - s.h10 - 1);
    Polygon(dc, p, n);
    // The wave swings h10 to either side of its centre line, so its full height, about h5, is kept
    // free of text.
    frame->textRect.top += s.h5;
    frame->textRect.bottom -= s.h5;
    return 1;
}

int DrawFlowChartCollateShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    // The corners are listed top pair, then bottom pair, so two edges cross in the middle and form
    // two triangles tip to tip. Listing them around the box would draw a plain rectangle.
    POINT p[] = {{s.L, s.T}, {s.R - 1, s.T}, {s.L, s.B - 1}, {s.R - 1, s.B - 1}};
    DrawShapePolygon(dc, p);
    DeflateShapeText(frame, s.w2, s.h2);
    return 1;
}

int DrawFlowChartMergeShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT p[] = {{s.L, s.T}, {s.R - 1, s.T}, {s.L + s.w2, s.B - 1}};
    DrawShapePolygon(dc, p);
    // Halfway down, the triangle is half as wide as at the top, so the text's lower corners touch
    // the slanted sides: in a 100 x 100 box it spans x 25 to 75 and y 0 to 50.
    frame->textRect.left += s.w4;
    frame->textRect.right -= s.w4;
    frame->textRect.bottom -= s.h2;
    return 1;
}

// A convex left end and the same curve as the concave right end.
int DrawFlowChartOnlineStorageShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT q[CIRCLE_POINT_COUNT], p[CIRCLE_POINT_COUNT];
    BuildCirclePoints(s.w6, (s.h - 1) / 2, q);
    int n = CopyCirclePoints(p, q, 51, 152, s.L + s.w6, s.T + s.h2);
    // Walking the left half backwards about R - 1 goes from the bottom right corner inward by w6
    // and out again to the top right corner.
    n += CopyCirclePoints(p + n, q, 152, 51, s.R - 1, s.T + s.h2);
    Polygon(dc, p, n);
    DeflateShapeText(frame, s.w6, 0);
    return 1;
}

// A circle with a tail to the lower right corner.
int DrawFlowChartMagneticTapeShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT q[CIRCLE_POINT_COUNT], p[180];
    BuildCirclePoints((s.w - 1) / 2, (s.h - 1) / 2, q);
    int cx = s.L + s.w2, cy = s.T + s.h2;
    // Points 153 to 178 are left out to make the gap for the tail. The 25 + 153 arc points and two
    // corners fill p exactly.
    int n = CopyCirclePoints(p, q, 179, 203, cx, cy);
    n += CopyCirclePoints(p + n, q, 0, 152, cx, cy);
    p[n++] = POINT{s.R - 1, s.B - 1};
    // p[0] is circle point 179, where the outline began, so the closing edge is the level top of
    // the tail.
    p[n++] = POINT{s.R - 1, p[0].y};
    Polygon(dc, p, n);
    InsetShapeTextForEllipse(frame);
    return 1;
}

// A horizontal cylinder with the visible rim of its right end.
int DrawFlowChartMagneticDrumShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int a = (16 * s.w + 50) / 100;
    POINT q[CIRCLE_POINT_COUNT], p[CIRCLE_POINT_COUNT];
    Polygon(dc, p, BuildCapsulePoints(&s, a, q, p));
    // The outline is already drawn, so p can be reused. The left half about the right centre
    // curves into the body, and Polyline leaves it open and unfilled.
    int n = CopyCirclePoints(p, q, 51, 152, s.R - a - 1, s.T + s.h2);
    Polyline(dc, p, n);
    frame->textRect.left += 2 * a;
    frame->textRect.right -= a;
    return 1;
}

int DrawFlowChartDisplayShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int a = (13 * s.w + 40) / 80;
    POINT q[CIRCLE_POINT_COUNT], p[106];
    BuildCirclePoints(a, (s.h - 1) / 2, q);
    // The right end runs from bottom to top in 102 points; with the four corners of the pointed
    // left end that fills p[106].
    int n = CopyCirclePoints(p, q, 153, 203, s.R - a - 1, s.T + s.h2);
    n += CopyCirclePoints(p + n, q, 0, 50, s.R - a - 1, s.T + s.h2);
    p[n++] = POINT{s.R - a - 1, s.T};
    p[n++] = POINT{s.L + a, s.T};
    p[n++] = POINT{s.L, s.T + s.h2};
    p[n++] = POINT{s.L + a, s.B - 1};
    Polygon(dc, p, n);
    DeflateShapeText(frame, a, 0);
    return 1;
}

// The delay's text rectangle grows beyond the symbol on the top, right and bottom.
int DrawFlowChartDelayShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT q[CIRCLE_POINT_COUNT], p[105];
    BuildCirclePoints((s.w - 1) / 2, (s.h - 1) / 2, q);
    int cx = s.L + s.w2, cy = s.T + s.h2;
    // The centre is the middle of the box, so the arc takes up the whole right half. The closing
    // edge runs along the bottom from the left corner back to point 153.
    int n = CopyCirclePoints(p, q, 153, 203, cx, cy);
    n += CopyCirclePoints(p + n, q, 0, 50, cx, cy);
    p[n++] = POINT{cx, s.T};
    p[n++] = POINT{s.L, s.T};
    p[n++] = POINT{s.L, s.B - 1};
    Polygon(dc, p, n);
    int vertical = TruncateToPixel(EllipseInsetFactor * s.h - 0.5);
    frame->textRect.top -= vertical;
    frame->textRect.right -= TruncateToPixel(0.5 - EllipseInsetFactor * s.w);
    frame->textRect.bottom += vertical;
    return 1;
}

int DrawFlowChartAlternateProcessShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int d = (s.m + 5) / 10;
    // RoundRect takes the full width and height of the corner ellipse, hence 2 * d for a corner
    // radius of d.
    RoundRect(dc, s.L, s.T, s.R, s.B, 2 * d, 2 * d);
    InsetShapeTextForCornerArc(frame, d);
    return 1;
}

int DrawFlowChartOffpageConnectorShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT p[] = {{s.L, s.T}, {s.R - 1, s.T}, {s.R - 1, s.B - s.h5 - 1}, {s.L + s.w2, s.B - 1}, {s.L, s.B - s.h5 - 1}};
    DrawShapePolygon(dc, p);
    // The text ends where the sides start to slope towards the bottom tip.
    frame->textRect.bottom -= s.h5;
    return 1;
}
