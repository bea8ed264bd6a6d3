// Renderers of the basic preset shapes: rectangles, ovals, polygons, solids and
// pictograms with fixed proportions (several flowchart symbols share them).
// Each is a ShapeRendererTable entry called by PaintShape with pen and brush selected.
#include "objects/objects.h"
#include "workbook/workbook.h"
#include "workbook/drawing_objects.h"

// Draws each preset shape into its bounding rectangle with GDI calls and, for most shapes, then
// shrinks the text rectangle in the frame to the part where text fits. Apart from the plain
// rectangle, a renderer first takes its edges and size fractions from GetShapeMetrics and derives
// its corner points from them in integer arithmetic. Ellipse and Rectangle leave out the right and
// bottom edge, whereas Polygon paints its vertices, so vertices on those sides are mostly set one
// pixel in. Curved outlines are point runs from the circle and arc helpers, joined into one
// polygon. Shapes sharing a renderer are told apart by shapeType, and each renderer returns 1.
static const double Pi = 3.14159265358979323846;

// The frame is left untouched, so text keeps the rectangle the caller set up.
int DrawRectangleShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame*)
{
    Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
    return 1;
}

int DrawRoundRectangleShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int d = (3 * s.m + 5) / 20;
    // RoundRect takes the full width and height of the corner ellipse, so the radius d is doubled.
    // With s.m at 100, d is 305 / 20 = 15 and the corner ellipse is 30 by 30; the text inset works
    // from the radius itself.
    RoundRect(dc, s.L, s.T, s.R, s.B, 2 * d, 2 * d);
    InsetShapeTextForCornerArc(frame, d);
    return 1;
}

// The ellipse, with the smiley's face or the flowchart crosses on top.
int DrawEllipseShape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    Ellipse(dc, s.L, s.T, s.R, s.B);
    if (object->shapeType == 96) {
        for (int k = 1; k <= 2; k++) {
            // The eyes come after the outline because Ellipse also fills, and the big ellipse
            // would cover them. With s.w at 100 they span 30 to 40 and 60 to 70 from the left
            // edge.
            Ellipse(dc, s.L + 3 * k * s.w / 10, s.T + 3 * s.h / 10, s.L + (3 * k + 1) * s.w / 10, s.T + 4 * s.h / 10);
        }
        int d = (3 * s.w + 10) / 20, e = (3 * s.h + 10) / 20;
        // Arc runs counterclockwise by default, from the ray through the lower left corner to the
        // ray through the lower right one. That leaves only the bottom of the inset ellipse, the
        // smile; swapping the two points would draw the rest of it instead.
        Arc(dc, s.L + d, s.T + e, s.R - d - 1, s.B - e - 1, s.L, s.B - 1, s.R - 1, s.B - 1);
    } else if (object->shapeType == 123 || object->shapeType == 124) {
        // A turn of 45 degrees gives type 123 a diagonal cross; type 124 keeps an upright one.
        double turn = object->shapeType == 123 ? Pi / 4 : 0;
        for (int i = 0; i < 2; i++) {
            POINT from, to;
            // The two ends lie half a turn apart, so each segment passes through the centre. The
            // second pass is a quarter turn further on. The points are offsets from the centre,
            // which is added when drawing.
            ComputeEllipsePoint(s.w2, s.h2, i * Pi / 2 + turn, &from);
            ComputeEllipsePoint(s.w2, s.h2, Pi + i * Pi / 2 + turn, &to);
            DrawShapeSegment(dc, s.L + s.w2 + from.x, s.T + s.h2 + from.y, s.L + s.w2 + to.x, s.T + s.h2 + to.y);
        }
    }
    InsetShapeTextForEllipse(frame);
    return 1;
}

// The diamond; the flowchart sort adds its horizontal diagonal.
int DrawDiamondShape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT p[] = {{s.L + s.w2, s.T}, {s.R - 1, s.T + s.h2}, {s.L + s.w2, s.B - 1}, {s.L, s.T + s.h2}};
    Polygon(dc, p, 4);
    if (object->shapeType == 126) {
        POINT diagonal[] = {{s.L, s.T + s.h2}, {s.R - 1, s.T + s.h2}};
        // A two-point Polygon goes there and back, so both end pixels are painted; Polyline would
        // leave out the last one.
        Polygon(dc, diagonal, 2);
    }
    DeflateShapeText(frame, s.w4, s.h4);
    return 1;
}

int DrawIsocelesTriangleShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT p[] = {{s.L, s.B - 1}, {s.L + s.w2, s.T}, {s.R - 1, s.B - 1}};
    Polygon(dc, p, 3);
    // The bottom stays where it is because the triangle is widest at its base; only the narrowing
    // top and the two sides are cut.
    frame->textRect.left += s.w4;
    frame->textRect.top += s.h2;
    frame->textRect.right -= s.w4;
    return 1;
}

int DrawRightTriangleShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT p[] = {{s.L, s.T}, {s.R - 1, s.B - 1}, {s.L, s.B - 1}};
    Polygon(dc, p, 3);
    // The right angle is at the bottom left, so the text keeps that corner and gives way at the
    // top and right.
    frame->textRect.top += s.h2;
    frame->textRect.right -= s.w2;
    return 1;
}

int DrawParallelogramShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT p[] = {{s.L + s.w4, s.T}, {s.R - 1, s.T}, {s.R - s.w4 - 1, s.B - 1}, {s.L, s.B - 1}};
    Polygon(dc, p, 4);
    // The slant takes room only at the sides, so the height is not reduced.
    DeflateShapeText(frame, s.w4, 0);
    return 1;
}

int DrawTrapezoidShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    // The long side is on top; the bottom edge is shortened by s.w4 at both ends.
    POINT p[] = {{s.L, s.T}, {s.R - 1, s.T}, {s.R - s.w4 - 1, s.B - 1}, {s.L + s.w4, s.B - 1}};
    Polygon(dc, p, 4);
    DeflateShapeText(frame, s.w4, 0);
    return 1;
}

// The hexagon; the flowchart preparation sets its points a fifth in.
int DrawHexagonShape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    // The same distance shapes the points and insets the text, so the two stay in step for both
    // variants.
    int a = object->shapeType == 117 ? s.w5 : s.w4;
    POINT p[] = {{s.L + a, s.T}, {s.R - a - 1, s.T}, {s.R - 1, s.T + s.h2},
                 {s.R - a - 1, s.B - 1}, {s.L + a, s.B - 1}, {s.L, s.T + s.h2}};
    Polygon(dc, p, 6);
    DeflateShapeText(frame, a, 0);
    return 1;
}

int DrawOctagonShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int f = (4 * s.m + 7) / 14;
    POINT p[] = {{s.L + f, s.T}, {s.R - f - 1, s.T}, {s.R - 1, s.T + f}, {s.R - 1, s.B - f - 1},
                 {s.R - f - 1, s.B - 1}, {s.L + f, s.B - 1}, {s.L, s.B - f - 1}, {s.L, s.T + f}};
    Polygon(dc, p, 8);
    // A point moved in equally on both axes meets the cut corner when the two moves add up to f,
    // so the inset is about half of f. With s.m at 100, f is 407 / 14 = 29 and the inset is 407 /
    // 28 = 14.
    int inset = (4 * s.m + 7) / 28;
    DeflateShapeText(frame, inset, inset);
    return 1;
}

int DrawPlusShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int a = s.m / 4;
    POINT p[] = {{s.L + a, s.T}, {s.R - a - 1, s.T}, {s.R - a - 1, s.T + a}, {s.R - 1, s.T + a},
                 {s.R - 1, s.B - a - 1}, {s.R - a - 1, s.B - a - 1}, {s.R - a - 1, s.B - 1}, {s.L + a, s.B - 1},
                 {s.L + a, s.B - a - 1}, {s.L, s.B - a - 1}, {s.L, s.T + a}, {s.L + a, s.T + a}};
    Polygon(dc, p, 12);
    // Insetting by the arm cut on all sides leaves the text the central block between the four
    // inner corners.
    DeflateShapeText(frame, a, a);
    return 1;
}

int DrawCubeShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int c = s.m / 4;
    // The three faces use the same coordinates along their common edges, so neighbouring borders
    // fall on the same pixels. The text is later confined to the front face, which lies c below
    // the top and c in from the right.
    POINT front[] = {{s.L, s.T + c}, {s.R - c - 1, s.T + c}, {s.R - c - 1, s.B - 1}, {s.L, s.B - 1}};
    POINT top[] = {{s.L, s.T + c}, {s.L + c, s.T}, {s.R - 1, s.T}, {s.R - c - 1, s.T + c}};
    POINT side[] = {{s.R - c - 1, s.T + c}, {s.R - 1, s.T}, {s.R - 1, s.B - c - 1}, {s.R - c - 1, s.B - 1}};
    Polygon(dc, front, 4);
    Polygon(dc, top, 4);
    Polygon(dc, side, 4);
    frame->textRect.top += c;
    frame->textRect.right -= c;
    return 1;
}

// The upper-right quarter of the ellipse centred at the bottom-left corner.
int DrawArcShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    // The box is extended to the left and downwards to bring the ellipse's centre to the
    // bottom-left corner. The start ray points right and the end ray points up, so the
    // counterclockwise arc is just the visible quarter. Arc fills nothing.
    Arc(dc, s.L - s.w, s.T, s.R, s.B + s.h, s.R, s.B, s.L, s.T);
    return 1;
}

int DrawPlaqueShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int c = (3 * s.m + 10) / 20;
    POINT q[CIRCLE_POINT_COUNT], p[CIRCLE_POINT_COUNT];
    BuildCirclePoints(c, c, q);
    // Four inward corner arcs: each quarter is centred on the opposite corner.
    int n = CopyCirclePoints(p, q, 0, 50, s.L, s.B - 1);
    // The corners are visited clockwise while the points of each arc run counterclockwise. Each
    // arc therefore ends on the edge where the next one starts, and the polygon's joining lines
    // become the straight sides. Another order of these calls would make the sides cross.
    n += CopyCirclePoints(p + n, q, 153, 203, s.L, s.T);
    n += CopyCirclePoints(p + n, q, 102, 152, s.R - 1, s.T);
    n += CopyCirclePoints(p + n, q, 51, 101, s.R - 1, s.B - 1);
    Polygon(dc, p, n);
    // Halfway round, an arc of radius c lies about 0.7 c from the corner on both axes, which is
    // where the text corner may sit. With c at 15 the inset is 110 / 10 = 11.
    int inset = (7 * c + 5) / 10;
    DeflateShapeText(frame, inset, inset);
    return 1;
}

// The can, and the flowchart magnetic disk with taller end ellipses.
int DrawCanShape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    // This is the vertical radius of the end ellipses. With s.h at 200 it is 5100 / 200 = 25, or
    // 6500 / 200 = 32 for type 132.
    int a = ((object->shapeType == 132 ? 32 : 25) * s.h + 100) / 200;
    POINT p[CIRCLE_POINT_COUNT];
    BuildCirclePoints((s.w - 1) / 2, a, p);
    // The first 102 points are the upper half and go around the lid's centre; the others go around
    // the centre of the base. The jumps between the halves become the straight sides of the
    // silhouette.
    for (int i = 0; i < 102; i++) {
        p[i].x += s.L + s.w2;
        p[i].y += s.T + a;
    }
    for (int i = 102; i < CIRCLE_POINT_COUNT; i++) {
        p[i].x += s.L + s.w2;
        p[i].y += s.B - a - 1;
    }
    Polygon(dc, p, CIRCLE_POINT_COUNT);
    // The lower half moves up onto the lid: the front rim, outline only.
    for (int i = 102; i < CIRCLE_POINT_COUNT; i++) p[i].y += 2 * a + s.T - s.B + 1;
    // The shift just applied is the distance between the two centres, (s.T + a) - (s.B - a - 1).
    // With s.T at 0, s.B at 200 and a at 25, the centres are 25 and 174, and the shift is -149.
    Polyline(dc, p + 102, 102);
    frame->textRect.top += 2 * a;
    frame->textRect.bottom -= a;
    return 1;
}

int DrawDonutShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT ring[2 * CIRCLE_POINT_COUNT];
    BuildCirclePoints((s.w - 1) / 2, (s.h - 1) / 2, ring);
    // The inner ellipse follows the outer one in the same array, so one loop can move both and one
    // call can fill the ring.
    BuildCirclePoints(s.w4, s.h4, ring + CIRCLE_POINT_COUNT);
    for (int i = 0; i < 2 * CIRCLE_POINT_COUNT; i++) {
        ring[i].x += s.L + s.w2;
        ring[i].y += s.T + s.h2;
    }
    // One polygon around both ellipses leaves the middle unfilled.
    if (frame->fillOn) FillPolygonNoOutline(dc, ring, 2 * CIRCLE_POINT_COUNT);
    // The outlines are drawn one by one because outlining the joined polygon would also show the
    // lines that connect the two ellipses.
    if (frame->lineOn) {
        Polyline(dc, ring, CIRCLE_POINT_COUNT);
        Polyline(dc, ring + CIRCLE_POINT_COUNT, CIRCLE_POINT_COUNT);
    }
    InsetShapeTextForEllipse(frame);
    return 1;
}

int DrawPentagonShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int shoulder = s.T + (38 * s.h + 5) / 100, foot = s.w / 5;
    POINT p[] = {{s.L + s.w2, s.T}, {s.R - 1, shoulder}, {s.R - foot - 1, s.B - 1}, {s.L + foot, s.B - 1}, {s.L, shoulder}};
    Polygon(dc, p, 5);
    // Left and right are set outright, so any earlier inset of those sides is lost, while the top
    // is only moved down from its current place.
    frame->textRect.left = s.L + foot;
    frame->textRect.right = s.R - foot - 1;
    frame->textRect.top += s.h4;
    return 1;
}

int DrawNoSmokingShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    RECT inner = *rect;
    InflateRect(&inner, -s.w8, -s.h8);
    // In a square the two angles add up to 90 degrees and lie evenly on both sides of the
    // diagonal, which gives the bar its width. Scaling by the height and width tilts the bar along
    // with a stretched shape.
    double phi1 = ComputeAtan2(0.22 * s.h, 0.3 * s.w), phi2 = ComputeAtan2(0.3 * s.h, 0.22 * s.w);
    int ra = s.w2 - s.w8, rb = s.h2 - s.h8, cx = s.L + s.w2, cy = s.T + s.h2;
    POINT bar[4];
    // Entries 0 and 2 are half a turn apart, as are 1 and 3. The long sides of the bar therefore
    // run from 1 to 2 and from 0 to 3.
    const double angles[4] = {Pi - phi1, Pi - phi2, 2 * Pi - phi1, 2 * Pi - phi2};
    for (int i = 0; i < 4; i++) {
        ComputeEllipsePoint(ra, rb, angles[i], &bar[i]);
        bar[i].x += cx;
        bar[i].y += cy;
    }
    if (frame->fillOn) {
        POINT d = {s.R, s.T + s.h2};
        POINT p[2 * ELLIPSE_ARC_POINT_MAX];
        // Equal start and end points ask for the whole ellipse. The outer and inner outlines form
        // one polygon, so the fill covers only the ring between them.
        int n = BuildEllipseArcPoints(rect, d, d, p);
        n += BuildEllipseArcPoints(&inner, d, d, p + n);
        FillPolygonNoOutline(dc, p, n);
        // The two short arcs at the ends of the bar, joined by the polygon's own lines, make up
        // the bar.
        n = BuildEllipseArcPoints(&inner, bar[1], bar[0], p);
        n += BuildEllipseArcPoints(&inner, bar[3], bar[2], p + n);
        FillPolygonNoOutline(dc, p, n);
    }
    if (frame->lineOn) {
        // The outline goes over the fill without covering it.
        HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Ellipse(dc, s.L, s.T, s.R, s.B);
        // Each of the two openings is bordered by an arc of the inner ellipse and the chord that
        // closes it along one side of the bar.
        Arc(dc, inner.left, inner.top, inner.right, inner.bottom, bar[2].x, bar[2].y, bar[1].x, bar[1].y);
        DrawShapeSegment(dc, bar[1].x, bar[1].y, bar[2].x, bar[2].y);
        Arc(dc, inner.left, inner.top, inner.right, inner.bottom, bar[0].x, bar[0].y, bar[3].x, bar[3].y);
        DrawShapeSegment(dc, bar[0].x, bar[0].y, bar[3].x, bar[3].y);
        SelectObject(dc, old);
    }
    InsetShapeTextForEllipse(frame);
    return 1;
}

int DrawFoldedCornerShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT p[] = {{s.L, s.T}, {s.R - 1, s.T}, {s.R - 1, s.B - s.h8 - 1}, {s.R - s.w8 - 1, s.B - 1}, {s.L, s.B - 1}};
    Polygon(dc, p, 5);
    // The fold line runs between the two ends of the cut corner with a small curl near its start.
    // With s.w4 and s.h4 at 80, u is 10 and v is 5, so the points after the first lie 10, 20 and
    // 25 right of g. In small shapes the divisions give 0 and the curl flattens.
    int g = s.R - s.w8 - 1, y0 = s.B - s.h8 - 1, u = s.w4 / 8, v = s.h4 / 16;
    POINT fold[] = {{g, s.B - 1}, {g + u, y0}, {g + 2 * u, y0 + v}, {g + 2 * u + s.w4 / 16, y0 + v}, {s.R - 1, y0}};
    Polyline(dc, fold, 5);
    frame->textRect.bottom -= s.h8;
    return 1;
}

// Vertices of the bolt in 200ths of the width and height.
static const POINT LightningBoltVertices[] = {
    {78, 0}, {119, 56}, {101, 62}, {153, 110}, {136, 119}, {200, 200},
    {93, 138}, {113, 128}, {46, 90}, {70, 77}, {0, 35},
};

int DrawLightningBoltShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    enum { COUNT = sizeof LightningBoltVertices / sizeof LightningBoltVertices[0] };
    POINT p[COUNT];
    for (int i = 0; i < COUNT; i++) {
        // Adding 100 before dividing by 200 rounds to the nearest pixel: with s.w at 50, the
        // vertex at 119 becomes 6050 / 200 = 30.
        p[i].x = s.L + (s.w * LightningBoltVertices[i].x + 100) / 200;
        p[i].y = s.T + (s.h * LightningBoltVertices[i].y + 100) / 200;
    }
    Polygon(dc, p, COUNT);
    DeflateShapeText(frame, s.w3, s.h3);
    return 1;
}

int DrawHeartShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    // The two extra places are for the notch between the lobes and the tip at the bottom.
    POINT p[2 * ELLIPSE_ARC_POINT_MAX + 2];
    int lobeY = s.T + (4 * s.h + 5) / 10;
    // The lobes' boxes overlap around the middle: with s.w at 100, the right one starts at 45 and
    // the left one ends at 55.
    RECT right = {s.L + (9 * s.w + 10) / 20, s.T, s.R - 1, s.T + s.h2};
    RECT left = {s.L, s.T, s.L + (11 * s.w + 10) / 20, s.T + s.h2};
    POINT top = {s.L + s.w2, s.T};
    // The path runs from the right side over the right lobe to the top centre, down into the
    // notch, over the left lobe and on to the tip. The arcs must be built in this order, or the
    // outline would cross itself.
    int n = BuildEllipseArcPoints(&right, POINT{s.R - 1, lobeY}, top, p);
    p[n++] = POINT{s.L + s.w2, s.T + s.h10};
    n += BuildEllipseArcPoints(&left, top, POINT{s.L, lobeY}, p + n);
    p[n++] = POINT{s.L + s.w2, s.B - 1};
    Polygon(dc, p, n);
    frame->textRect.top += s.h10;
    frame->textRect.left += s.w4;
    frame->textRect.right -= s.w4;
    frame->textRect.bottom -= s.h3;
    return 1;
}

int DrawBevelShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    Rectangle(dc, s.L, s.T, s.R, s.B);
    int d = (6 * s.m + 25) / 50;
    RECT inner = *rect;
    InflateRect(&inner, -d, -d);
    // The inner rectangle must follow the outer one, whose fill would cover it. The corner
    // segments come last and use right - 1 and bottom - 1, the last pixels Rectangle paints.
    Rectangle(dc, inner.left, inner.top, inner.right, inner.bottom);
    DrawShapeSegment(dc, s.L, s.T, inner.left, inner.top);
    DrawShapeSegment(dc, s.R - 1, s.T, inner.right - 1, inner.top);
    DrawShapeSegment(dc, s.L, s.B - 1, inner.left, inner.bottom - 1);
    DrawShapeSegment(dc, s.R - 1, s.B - 1, inner.right - 1, inner.bottom - 1);
    DeflateShapeText(frame, d, d);
    return 1;
}

int DrawBlockArcShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT outer[CIRCLE_POINT_COUNT], inner[CIRCLE_POINT_COUNT], p[206];
    BuildCirclePoints((s.w - 1) / 2, s.h2, outer);
    BuildCirclePoints(s.w4, s.h4, inner);
    int cx = s.L + s.w2, cy = s.T + s.h2;
    // The outer arc is copied backwards and the inner one forwards, so the path returns along the
    // inside without crossing. Both runs include their end points, giving 103 + 103 = 206 points,
    // exactly the size of p.
    int n = CopyCirclePoints(p, outer, 102, 0, cx, cy);
    n += CopyCirclePoints(p + n, inner, 0, 102, cx, cy);
    Polygon(dc, p, n);
    frame->textRect.bottom -= s.h2;
    return 1;
}

int DrawSunShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    Ellipse(dc, s.L + s.w4, s.T + s.h4, s.R - s.w4, s.B - s.h4);
    int e = (3 * s.w + 20) / 40, t = (3 * s.h + 20) / 40;
    int cx = s.L + s.w2, cy = s.T + s.h2;
    // These are the tips and base corners of the diagonal rays, mirrored left to right. With s.w
    // at 100, x20 is 15 against 85 for xFar20, and x30 is 23 against 77 for xFar30.
    int x20 = (3 * s.w + 10) / 20, y20 = (3 * s.h + 10) / 20;
    int x30 = (7 * s.w + 15) / 30, y30 = (7 * s.h + 15) / 30;
    int xFar20 = (17 * s.w + 10) / 20, xFar30 = (23 * s.w + 15) / 30;
    POINT rays[8][3] = {
        {{cx, s.T}, {cx + e, s.T + s.h5}, {cx - e, s.T + s.h5}},
        {{cx, s.B - 1}, {cx + e, s.B - s.h5 - 1}, {cx - e, s.B - s.h5 - 1}},
        {{s.L, cy}, {s.L + s.w5, cy - t}, {s.L + s.w5, cy + t}},
        {{s.R - 1, cy}, {s.R - s.w5, cy - t}, {s.R - s.w5, cy + t}},
        {{s.L + x20, s.T + y20}, {s.L + s.w3, s.T + y30}, {s.L + x30, s.T + s.h3}},
        {{s.L + xFar20, s.T + y20}, {s.R - s.w3 - 1, s.T + y30}, {s.L + xFar30, s.T + s.h3}},
        {{s.L + xFar20, s.B - y20 - 1}, {s.R - s.w3 - 1, s.B - y30 - 1}, {s.L + xFar30, s.B - s.h3 - 1}},
        {{s.L + x20, s.B - y20 - 1}, {s.L + s.w3, s.B - y30 - 1}, {s.L + x30, s.B - s.h3 - 1}},
    };
    for (int i = 0; i < 8; i++) Polygon(dc, rays[i], 3);
    InflateRect(&frame->textRect, TruncateToPixel(0.5 - 0.14644660940672624 * s.w2),
                TruncateToPixel(0.5 - 0.14644660940672624 * s.h2));
    return 1;
}

int DrawMoonShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT outer[CIRCLE_POINT_COUNT], inner[CIRCLE_POINT_COUNT], p[CIRCLE_POINT_COUNT];
    BuildCirclePoints(s.w, s.h2, outer);
    BuildCirclePoints(s.w2, s.h2, inner);
    // Both curves are left halves of ellipses centred on the right edge with the same vertical
    // radius, so they meet at the tips. The inner one is copied backwards from 152 to 52, leaving
    // out the tips the outer one already has: 103 + 101 = 204 points.
    int n = CopyCirclePoints(p, outer, 51, 153, s.R, s.T + s.h2);
    n += CopyCirclePoints(p + n, inner, 152, 52, s.R, s.T + s.h2);
    Polygon(dc, p, n);
    // The hollow reaches s.w2 in from the right edge, so the text keeps to the left of it.
    frame->textRect.right -= s.w2;
    return 1;
}
