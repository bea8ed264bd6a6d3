// Renderers of the straight block arrows (single, double, triple and quadruple
// heads, bent and striped) and of the arrow callouts (a box with arrows).
// Each draws filled Polygons whose vertices are fixed fractions of the object.
#include "objects/objects.h"
#include "workbook/workbook.h"


// Draws straight, bent and striped arrows and boxed arrow callouts as filled GDI polygons scaled
// to the object. Each renderer takes its measures from GetShapeMetrics, lists its outline as
// offsets from the edges L, T, R and B, and shrinks frame->textRect to the part of the figure with
// room for text. Offsets from the right and bottom usually carry an extra - 1, because R - 1 and B
// - 1 are the last column and row used. The renderers share one signature, leave the DrawingObject
// unused and return 1 without looking at the result of the drawing call.
int DrawArrowShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT p[] = {{s.R - 1, s.T + s.h2}, {s.R - s.w4, s.B - 1}, {s.R - s.w4, s.B - s.h4 - 1}, {s.L, s.B - s.h4 - 1},
                 {s.L, s.T + s.h4}, {s.R - s.w4, s.T + s.h4}, {s.R - s.w4, s.T}};
    frame->textRect.top += s.h4;
    frame->textRect.right -= s.w8;
    frame->textRect.bottom -= s.h4;
    DrawShapePolygon(dc, p);
    return 1;
}

int DrawHomePlateShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    // The shoulders sit w4 in from the right edge and the tip at half height. Polygon outlines
    // close themselves, so the left edge needs no repeated first point.
    POINT p[] = {{s.L, s.T}, {s.R - s.w4 - 1, s.T}, {s.R - 1, s.T + s.h2}, {s.R - s.w4 - 1, s.B - 1}, {s.L, s.B - 1}};
    // Text stops at the shoulders, since beyond them the slanted edges would cut into its corners.
    frame->textRect.right -= s.w4;
    DrawShapePolygon(dc, p);
    return 1;
}

// Same outline as the home plate plus a sixth vertex, the notch, w4 in from the left at half
// height. The notch is as deep as the point is long, so the left and right edges run parallel.
int DrawChevronShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT p[] = {{s.L, s.T}, {s.R - s.w4 - 1, s.T}, {s.R - 1, s.T + s.h2}, {s.R - s.w4 - 1, s.B - 1}, {s.L, s.B - 1},
                 {s.L + s.w4, s.T + s.h2}};
    // Both sides move in by w4: the left one clears the notch and the right one stops at the
    // shoulders. The height stays whole because the band between them is full height.
    DeflateShapeText(frame, s.w4, 0);
    DrawShapePolygon(dc, p);
    return 1;
}

int DrawLeftArrowShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT p[] = {{s.L, s.T + s.h2}, {s.L + s.w4, s.T}, {s.L + s.w4, s.T + s.h4}, {s.R - 1, s.T + s.h4},
                 {s.R - 1, s.B - s.h4 - 1}, {s.L + s.w4, s.B - s.h4 - 1}, {s.L + s.w4, s.B - 1}};
    // Text may run halfway into the head: the head is w4 long and w8 is half of that. At that
    // point the head is about as tall as the shaft, so a box of shaft height still fits.
    frame->textRect.left += s.w8;
    frame->textRect.top += s.h4;
    frame->textRect.bottom -= s.h4;
    DrawShapePolygon(dc, p);
    return 1;
}

int DrawDownArrowShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    // Starts at the tip and goes round by the left head corner, up the shaft and down its right
    // side. The neck points share B - s.h4 with the head corners, which keeps the base of the head
    // level; change them together.
    POINT p[] = {{s.L + s.w2, s.B - 1}, {s.L, s.B - s.h4}, {s.L + s.w4, s.B - s.h4}, {s.L + s.w4, s.T},
                 {s.R - s.w4 - 1, s.T}, {s.R - s.w4 - 1, s.B - s.h4}, {s.R - 1, s.B - s.h4}};
    frame->textRect.left += s.w4;
    frame->textRect.right -= s.w4;
    frame->textRect.bottom -= s.h8;
    DrawShapePolygon(dc, p);
    return 1;
}

int DrawUpArrowShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    // Clockwise from the tip. The head takes the top h4 and the shaft keeps a margin of w4 on both
    // sides, down to the last row.
    POINT p[] = {{s.L + s.w2, s.T}, {s.R - 1, s.T + s.h4}, {s.R - s.w4 - 1, s.T + s.h4}, {s.R - s.w4 - 1, s.B - 1},
                 {s.L + s.w4, s.B - 1}, {s.L + s.w4, s.T + s.h4}, {s.L, s.T + s.h4}};
    frame->textRect.top += s.h8;
    frame->textRect.left += s.w4;
    frame->textRect.right -= s.w4;
    DrawShapePolygon(dc, p);
    return 1;
}

int DrawLeftRightArrowShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    // Clockwise from the left tip. Heads are w5 long here, not w4 as in the single arrows, which
    // leaves more shaft between the two.
    POINT p[] = {{s.L, s.T + s.h2}, {s.L + s.w5, s.T}, {s.L + s.w5, s.T + s.h4}, {s.R - s.w5 - 1, s.T + s.h4},
                 {s.R - s.w5 - 1, s.T}, {s.R - 1, s.T + s.h2}, {s.R - s.w5 - 1, s.B - 1},
                 {s.R - s.w5 - 1, s.B - s.h4 - 1}, {s.L + s.w5, s.B - s.h4 - 1}, {s.L + s.w5, s.B - 1}};
    // w10 is half of a head's length, so text reaches into both heads by the same amount, while h4
    // holds it to the height of the shaft.
    DeflateShapeText(frame, s.w10, s.h4);
    DrawShapePolygon(dc, p);
    return 1;
}

int DrawUpDownArrowShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT p[] = {{s.L + s.w2, s.T}, {s.R - 1, s.T + s.h5}, {s.R - s.w4 - 1, s.T + s.h5},
                 {s.R - s.w4 - 1, s.B - s.h5 - 1}, {s.R - 1, s.B - s.h5 - 1}, {s.L + s.w2, s.B - 1},
                 {s.L, s.B - s.h5 - 1}, {s.L + s.w4, s.B - s.h5 - 1}, {s.L + s.w4, s.T + s.h5}, {s.L, s.T + s.h5}};
    // The upright counterpart of the left-right arrow: w4 keeps text within the shaft and h10 lets
    // it enter half of each h5 head.
    DeflateShapeText(frame, s.w4, s.h10);
    DrawShapePolygon(dc, p);
    return 1;
}

int DrawQuadArrowShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    // The columns are measured from the centre so that the vertical shaft and its heads stay
    // centred on the tips at cx.
    int cx = s.L + s.w2, cy = s.T + s.h2;
    // With L = 0, w2 = 50, w5 = 20 and w10 = 10 the columns are 20, 30, 40, 60, 70 and 80. The
    // vertical shaft spans x2 to x3 (40 to 60), its heads x1 to x4 (30 to 70), and the side heads
    // begin at x0 and x5.
    int x0 = cx - 2 * s.w5 + s.w10, x1 = cx - s.w5, x2 = cx - s.w5 + s.w10, x3 = cx + s.w5 - s.w10, x4 = cx + s.w5,
        x5 = cx + 2 * s.w5 - s.w10;
    // y1 to y3 count from the top but y4 to y6 from the centre, so rounding in h5 and h10 can make
    // the upper and lower halves differ slightly.
    int y1 = s.T + s.h5, y2 = s.T + 2 * s.h5 - s.h10, y3 = s.T + 2 * s.h5, y4 = cy + s.h5 - s.h10, y5 = cy + s.h5,
        y6 = cy + 2 * s.h5 - s.h10;
    // Twenty-four vertices, clockwise from the top tip, six for each arm. The order is what keeps
    // the outline from crossing itself, so move points only within their own arm.
    POINT p[] = {{cx, s.T}, {x4, y1}, {x3, y1}, {x3, y3}, {x5, y3}, {x5, y2}, {s.R - 1, cy}, {x5, y5},
                 {x5, y4}, {x3, y4}, {x3, y6}, {x4, y6}, {cx, s.B - 1}, {x1, y6}, {x2, y6}, {x2, y4},
                 {x0, y4}, {x0, y5}, {s.L, cy}, {x0, y2}, {x0, y3}, {x2, y3}, {x2, y1}, {x1, y1}};
    // Text uses the horizontal bar: two fifths of the height, rounded, come off top and bottom,
    // which leaves the middle fifth, and w10 reaches halfway into the side heads.
    DeflateShapeText(frame, s.w10, (4 * s.h + 5) / 10);
    DrawShapePolygon(dc, p);
    return 1;
}

// Fourteenths of the width and height, for the left-up and bent-up arrows.
static int FourteenthX(const ShapeMetrics* s, int k)
{
    // Multiplies before dividing and adds half the divisor, so the result is rounded once: for w =
    // 100 and k = 4, 407 / 14 gives 29, where four times a truncated fourteenth would give 28. The
    // result is a distance, to which callers add L or from R subtract it.
    return (k * s->w + 7) / 14;
}

static int FourteenthY(const ShapeMetrics* s, int k)
{
    return (k * s->h + 7) / 14;
}

// An elbow with one head pointing up and one pointing left. In a 140 by 140 object the upward head
// spans 60 to 139 with its shaft from 80 to 119, and the left head and shaft have the same extents
// vertically, so both tips are centred on their shafts.
int DrawLeftUpArrowShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int x2 = FourteenthX(&s, 2), x4 = FourteenthX(&s, 4), x6 = FourteenthX(&s, 6), x8 = FourteenthX(&s, 8),
        x10 = FourteenthX(&s, 10);
    int y2 = FourteenthY(&s, 2), y4 = FourteenthY(&s, 4), y6 = FourteenthY(&s, 6), y8 = FourteenthY(&s, 8);
    POINT p[] = {{s.L + x10, s.T}, {s.R - 1, s.T + y4}, {s.R - x2 - 1, s.T + y4}, {s.R - x2 - 1, s.B - y2 - 1},
                 {s.L + x4, s.B - y2 - 1}, {s.L + x4, s.B - 1}, {s.L, s.B - y4 - 1}, {s.L + x4, s.T + y6},
                 {s.L + x4, s.T + y8}, {s.L + x8, s.T + y8}, {s.L + x8, s.T + y4}, {s.L + x6, s.T + y4}};
    // The four sides are assigned outright, replacing the previous text area with the horizontal
    // shaft. The left side is the midpoint between the tip and the base of the left head.
    frame->textRect.left = (2 * s.L + x4) / 2;
    frame->textRect.top = s.T + y8;
    frame->textRect.right = s.R - x2 - 1;
    frame->textRect.bottom = s.B - y2 - 1;
    DrawShapePolygon(dc, p);
    return 1;
}

// A flat bar along the bottom turns up into a single head at the right. Widths are in fourteenths,
// but the head and the bar each take h3 of the height.
int DrawBentUpArrowShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int x2 = FourteenthX(&s, 2), x6 = FourteenthX(&s, 6), x8 = FourteenthX(&s, 8), x10 = FourteenthX(&s, 10);
    POINT p[] = {{s.L + x10, s.T}, {s.R - 1, s.T + s.h3}, {s.R - x2 - 1, s.T + s.h3}, {s.R - x2 - 1, s.B - 1},
                 {s.L, s.B - 1}, {s.L, s.B - s.h3 - 1}, {s.L + x8, s.B - s.h3 - 1}, {s.L + x8, s.T + s.h3},
                 {s.L + x6, s.T + s.h3}};
    // Only top and right change: text occupies the bottom bar, from its upper edge across to the
    // outer side of the rising shaft.
    frame->textRect.top = s.B - s.h3 - 1;
    frame->textRect.right = s.R - x2 - 1;
    DrawShapePolygon(dc, p);
    return 1;
}

int DrawBentArrowShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    // Horizontal measures are rounded tenths of the width: a is the outer bend's radius, k the
    // inner one's and x7 the base of the head. For w = 100 they are 60, 30 and 70. c is the outer
    // bend's vertical radius; with h = 80 and h8 = 10 it is 35.
    int a = (6 * s.w + 5) / 10, k = (3 * s.w + 5) / 10, c = (s.h - s.h8) / 2, x7 = (7 * s.w + 5) / 10;
    // Both bends share this centre. The outer left end therefore falls on L and the inner one on L
    // + a - k, which makes the rising shaft k wide.
    int cx = s.L + a, cy = s.B - 1 - c;
    // p is filled exactly: two quarter arcs of 52 points, as both end indices are copied, plus
    // five points for the head and two for the foot make 111. Adding a vertex means enlarging it.
    POINT outer[CIRCLE_POINT_COUNT], inner[CIRCLE_POINT_COUNT], p[111];
    BuildCirclePoints(a, c, outer);
    BuildCirclePoints(k, s.h8, inner);
    // The inner bend from its left end up to its top, then the head, then the
    // outer bend from its top around to its left end, then the foot of the shaft.
    int n = CopyCirclePoints(p, inner, 102, 51, cx, cy);
    // The last point copied is the top of the inner bend, which is the lower edge of the
    // horizontal shaft. It must be read before anything else is appended.
    int yi = p[n - 1].y;
    p[n++] = POINT{s.L + x7, yi};
    p[n++] = POINT{s.L + x7, yi + s.h8};
    // The tip lies midway between the head's lower corner and its upper corner at T.
    p[n++] = POINT{s.R - 1, (yi + s.h8 + s.T) / 2};
    p[n++] = POINT{s.L + x7, s.T};
    // Arc points are offsets from the centre, so cy is added. Taking the height from the arc
    // itself makes the shaft's upper edge meet the outer bend without a step.
    p[n++] = POINT{s.L + x7, cy + outer[51].y};
    n += CopyCirclePoints(p + n, outer, 51, 102, cx, cy);
    p[n++] = POINT{s.L, s.B - 1};
    p[n++] = POINT{s.L + a - k, s.B - 1};
    // Calls Polygon with an explicit count because p is filled by appending. The closing side runs
    // from the foot straight up to the inner bend's left end, as both have x = L + a - k.
    Polygon(dc, p, n);
    frame->textRect.left += a;
    frame->textRect.top += s.h8;
    // Text goes in the horizontal shaft between the end of the bend and the head. With w = 100, h
    // = 80 and h8 = 10, the bottom becomes T + 35, close to the shaft's lower edge at T + 34.
    frame->textRect.bottom = s.T + c;
    frame->textRect.right -= (3 * s.w + 5) / 10;
    return 1;
}

int DrawStripedRightArrowShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT body[] = {{s.R - 1, s.T + s.h2}, {s.R - s.w4, s.B - 1}, {s.R - s.w4, s.B - s.h4 - 1},
                    {s.L + s.w5, s.B - s.h4 - 1}, {s.L + s.w5, s.T + s.h4}, {s.R - s.w4, s.T + s.h4}, {s.R - s.w4, s.T}};
    // The tail is cut into fifths of w5. With w5 = 20 the first stripe covers 0 to 4, the second 8
    // to 16, and the body starts at 20, leaving gaps of 4. Below w5 = 5 the first stripe's width
    // truncates to zero.
    POINT stripe1[] = {{s.L, s.T + s.h4}, {s.L + s.w5 / 5, s.T + s.h4}, {s.L + s.w5 / 5, s.B - s.h4 - 1},
                       {s.L, s.B - s.h4 - 1}};
    POINT stripe2[] = {{s.L + 2 * s.w5 / 5, s.T + s.h4}, {s.L + 4 * s.w5 / 5, s.T + s.h4},
                       {s.L + 4 * s.w5 / 5, s.B - s.h4 - 1}, {s.L + 2 * s.w5 / 5, s.B - s.h4 - 1}};
    // Three separate polygons, so the gaps are never painted and whatever is behind the object
    // shows through.
    DrawShapePolygon(dc, body);
    DrawShapePolygon(dc, stripe1);
    DrawShapePolygon(dc, stripe2);
    frame->textRect.left += s.w5;
    frame->textRect.top += s.h4;
    frame->textRect.right -= s.w8;
    frame->textRect.bottom -= s.h4;
    return 1;
}

int DrawNotchedRightArrowShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    // The notch is w8 deep over a half height of h4, the same slope as the head's w4 over h2, so
    // its edges run parallel to the head's.
    POINT p[] = {{s.R - 1, s.T + s.h2}, {s.R - s.w4, s.B - 1}, {s.R - s.w4, s.B - s.h4 - 1}, {s.L, s.B - s.h4 - 1},
                 {s.L + s.w8, s.T + s.h2}, {s.L, s.T + s.h4}, {s.R - s.w4, s.T + s.h4}, {s.R - s.w4, s.T}};
    DeflateShapeText(frame, s.w8, s.h4);
    DrawShapePolygon(dc, p);
    return 1;
}

int DrawLeftRightUpArrowShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    // a is two sevenths of the height, truncated, and g half of it. For h = 70 they are 20 and 10:
    // the upward head ends at 20, the bar runs from 40 to 59, and the side heads from 30 to 69
    // with tips at 50.
    int a = 2 * s.h / 7, g = a / 2, cx = s.L + s.w2;
    // The right half is placed from the centre, while the left half in the list below is placed
    // from L, so rounding may leave them a pixel or so apart.
    int x3 = cx + s.w5 - s.w10, x5 = cx + 2 * s.w5 - s.w10;
    POINT p[] = {{cx, s.T}, {cx + s.w5, s.T + a}, {x3, s.T + a}, {x3, s.T + 2 * a}, {x5, s.T + 2 * a},
                 {x5, s.T + 2 * a - g}, {s.R - 1, s.T + 3 * a - g}, {x5, s.B - 1}, {x5, s.B - 1 - g},
                 {s.L + s.w5, s.B - 1 - g}, {s.L + s.w5, s.B - 1}, {s.L, s.T + 3 * a - g},
                 {s.L + s.w5, s.T + 2 * a - g}, {s.L + s.w5, s.T + 2 * a}, {s.L + 2 * s.w5, s.T + 2 * a},
                 {s.L + 2 * s.w5, s.T + a}, {s.L + 2 * s.w5 - s.w10, s.T + a}};
    // Text takes the horizontal bar and runs halfway into both side heads.
    frame->textRect.left = (2 * s.L + s.w5) / 2;
    frame->textRect.top = s.T + 2 * a;
    frame->textRect.right = (x5 + s.R - 1) / 2;
    frame->textRect.bottom = s.B - 1 - g;
    DrawShapePolygon(dc, p);
    return 1;
}

// ---------------------------------------------------------------------------
// Arrow callouts: the shaft is three eighths of the cross size; the box fills the rest.
// ---------------------------------------------------------------------------

int DrawLeftArrowCalloutShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    // a is the margin above and below the shaft, rounded to the nearest pixel. For h = 80 it is
    // 30, so the shaft covers rows 30 to 49, a quarter of the height.
    int a = (3 * s.h + 4) / 8;
    POINT p[] = {{s.R - 1, s.B - 1}, {s.L + s.w3, s.B - 1}, {s.L + s.w3, s.B - 1 - a}, {s.L + s.w3 / 2, s.B - 1 - a},
                 {s.L + s.w3 / 2, s.B - s.h4 - 1}, {s.L, s.T + s.h2}, {s.L + s.w3 / 2, s.T + s.h4},
                 {s.L + s.w3 / 2, s.T + a}, {s.L + s.w3, s.T + a}, {s.L + s.w3, s.T}, {s.R - 1, s.T}};
    // The arrow uses the first w3 columns, half for the head and half for the shaft; text keeps to
    // the box beside them.
    frame->textRect.left += s.w3;
    DrawShapePolygon(dc, p);
    return 1;
}

int DrawRightArrowCalloutShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int a = (3 * s.h + 4) / 8;
    // Clockwise from the box's top left corner. The head's base is at s.w3 / 2 from the right and
    // reaches from h4 to h4 above the bottom, wider than the shaft between the a margins.
    POINT p[] = {{s.L, s.T}, {s.R - s.w3 - 1, s.T}, {s.R - s.w3 - 1, s.T + a}, {s.R - s.w3 / 2 - 1, s.T + a},
                 {s.R - s.w3 / 2 - 1, s.T + s.h4}, {s.R - 1, s.T + s.h2}, {s.R - s.w3 / 2 - 1, s.B - s.h4 - 1},
                 {s.R - s.w3 / 2 - 1, s.B - a - 1}, {s.R - s.w3 - 1, s.B - a - 1}, {s.R - s.w3 - 1, s.B - 1},
                 {s.L, s.B - 1}};
    frame->textRect.right -= s.w3;
    DrawShapePolygon(dc, p);
    return 1;
}

int DrawUpArrowCalloutShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    // For vertical arrows the margin comes from the width, since it lies to the left and right of
    // the shaft.
    int a = (3 * s.w + 4) / 8;
    POINT p[] = {{s.L, s.B - 1}, {s.L, s.T + s.h3}, {s.L + a, s.T + s.h3}, {s.L + a, s.T + s.h3 / 2},
                 {s.L + s.w4, s.T + s.h3 / 2}, {s.L + s.w2, s.T}, {s.R - s.w4, s.T + s.h3 / 2},
                 {s.R - a - 1, s.T + s.h3 / 2}, {s.R - a - 1, s.T + s.h3}, {s.R - 1, s.T + s.h3}, {s.R - 1, s.B - 1}};
    frame->textRect.top += s.h3;
    DrawShapePolygon(dc, p);
    return 1;
}

int DrawDownArrowCalloutShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int a = (3 * s.w + 4) / 8;
    POINT p[] = {{s.R - 1, s.T}, {s.R - 1, s.B - s.h3}, {s.R - a - 1, s.B - s.h3}, {s.R - a - 1, s.B - s.h3 / 2},
                 {s.R - s.w4 - 1, s.B - s.h3 / 2}, {s.L + s.w2, s.B - 1}, {s.L + s.w4, s.B - s.h3 / 2},
                 {s.L + a, s.B - s.h3 / 2}, {s.L + a, s.B - s.h3}, {s.L, s.B - s.h3}, {s.L, s.T}};
    // The arrow hangs below the box in the last h3 rows, so only the bottom of the text area
    // moves.
    frame->textRect.bottom -= s.h3;
    DrawShapePolygon(dc, p);
    return 1;
}

int DrawLeftRightArrowCalloutShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int a = (3 * s.h + 4) / 8;
    // Eighteen vertices, clockwise from the box's top left corner. Each side gives up w4 to its
    // arrow, with the head in the outer w8 and the shaft in the rest.
    POINT p[] = {{s.L + s.w4, s.T}, {s.R - s.w4 - 1, s.T}, {s.R - s.w4 - 1, s.T + a}, {s.R - s.w8 - 1, s.T + a},
                 {s.R - s.w8 - 1, s.T + s.h4}, {s.R - 1, s.T + s.h2}, {s.R - s.w8 - 1, s.B - s.h4 - 1},
                 {s.R - s.w8 - 1, s.B - a - 1}, {s.R - s.w4 - 1, s.B - a - 1}, {s.R - s.w4 - 1, s.B - 1},
                 {s.L + s.w4, s.B - 1}, {s.L + s.w4, s.B - a - 1}, {s.L + s.w8, s.B - a - 1},
                 {s.L + s.w8, s.B - s.h4 - 1}, {s.L, s.T + s.h2}, {s.L + s.w8, s.T + s.h4}, {s.L + s.w8, s.T + a},
                 {s.L + s.w4, s.T + a}};
    DeflateShapeText(frame, s.w4, 0);
    DrawShapePolygon(dc, p);
    return 1;
}

int DrawUpDownArrowCalloutShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int a = (3 * s.w + 4) / 8;
    POINT p[] = {{s.L, s.B - s.h4 - 1}, {s.L, s.T + s.h4}, {s.L + a, s.T + s.h4}, {s.L + a, s.T + s.h8},
                 {s.L + s.w4, s.T + s.h8}, {s.L + s.w2, s.T}, {s.R - s.w4 - 1, s.T + s.h8}, {s.R - a - 1, s.T + s.h8},
                 {s.R - a - 1, s.T + s.h4}, {s.R - 1, s.T + s.h4}, {s.R - 1, s.B - s.h4 - 1},
                 {s.R - a - 1, s.B - s.h4 - 1}, {s.R - a - 1, s.B - s.h8 - 1}, {s.R - s.w4 - 1, s.B - s.h8 - 1},
                 {s.L + s.w2, s.B - 1}, {s.L + s.w4, s.B - s.h8 - 1}, {s.L + a, s.B - s.h8 - 1},
                 {s.L + a, s.B - s.h4 - 1}};
    // Only the height shrinks: the box spans the full width between the two arrows.
    DeflateShapeText(frame, 0, s.h4);
    DrawShapePolygon(dc, p);
    return 1;
}

int DrawQuadArrowCalloutShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    // p7 and r are the margins beside the shafts, q and t those beside the heads. For w = 160, p7
    // is 70 and q is 60, so the vertical shafts cover columns 70 to 89 and their heads 60 to 99.
    int p7 = (7 * s.w + 8) / 16, q = (3 * s.w + 4) / 8, r = (7 * s.h + 8) / 16, t = (3 * s.h + 4) / 8;
    // Thirty-two vertices, clockwise from the box's top left corner: four box corners and seven
    // points for each arrow. Opposite arrows use the same margins, so a changed margin affects
    // both.
    POINT p[] = {{s.L + s.w4, s.T + s.h4}, {s.L + p7, s.T + s.h4}, {s.L + p7, s.T + s.h8}, {s.L + q, s.T + s.h8},
                 {s.L + s.w2, s.T}, {s.R - q - 1, s.T + s.h8}, {s.R - p7 - 1, s.T + s.h8}, {s.R - p7 - 1, s.T + s.h4},
                 {s.R - s.w4 - 1, s.T + s.h4}, {s.R - s.w4 - 1, s.T + r}, {s.R - s.w8 - 1, s.T + r},
                 {s.R - s.w8 - 1, s.T + t}, {s.R - 1, s.T + s.h2}, {s.R - s.w8 - 1, s.B - t - 1},
                 {s.R - s.w8 - 1, s.B - r - 1}, {s.R - s.w4 - 1, s.B - r - 1}, {s.R - s.w4 - 1, s.B - s.h4 - 1},
                 {s.R - p7 - 1, s.B - s.h4 - 1}, {s.R - p7 - 1, s.B - s.h8 - 1}, {s.R - q - 1, s.B - s.h8 - 1},
                 {s.L + s.w2, s.B - 1}, {s.L + q, s.B - s.h8 - 1}, {s.L + p7, s.B - s.h8 - 1},
                 {s.L + p7, s.B - s.h4 - 1}, {s.L + s.w4, s.B - s.h4 - 1}, {s.L + s.w4, s.B - r - 1},
                 {s.L + s.w8, s.B - r - 1}, {s.L + s.w8, s.B - t - 1}, {s.L, s.T + s.h2}, {s.L + s.w8, s.T + t},
                 {s.L + s.w8, s.T + r}, {s.L + s.w4, s.T + r}};
    DeflateShapeText(frame, s.w4, s.h4);
    DrawShapePolygon(dc, p);
    return 1;
}
