// Renderers of the arrows whose shaft follows an ellipse: the circular arrow,
// the U-turn arrow and the four curved arrows. The curved up and down arrows
// are the curved left and right arrows reflected in the diagonal through the
// top-left corner, built in the reflected box and mapped back.
#include "objects/objects.h"
#include "workbook/workbook.h"

// Room for the longest curved-arrow outline: a walk over most of the circle
// points plus a few corners.
enum { CURVED_ARROW_POINT_MAX = 2 * CIRCLE_POINT_COUNT + 16 };

struct CurvedArrowOutline {
    POINT back[CURVED_ARROW_POINT_MAX];
    int backCount;
    POINT front[CURVED_ARROW_POINT_MAX];
    int frontCount;     // 0 when the front polygon has no shape at this size
};

static POINT OffsetPoint(POINT p, int dx, int dy)
{
    return POINT{p.x + dx, p.y + dy};
}

// The curved right arrow in the box s: a band from the top of the right edge
// around the left side, back to the right at the bottom where the head points right.
static void BuildCurvedRightArrow(const ShapeMetrics* s, CurvedArrowOutline* out)
{
    int d = (7 * s->h + 10) / 20;
    POINT q[CIRCLE_POINT_COUNT];
    BuildCirclePoints(s->w - 1, d, q);
    int e1x = s->R - 1, e1y = s->T + d, e2y = s->T + d + s->h5;
    POINT* p = out->back;
    int n = 0;
    // The outer edge from its top around the left end until it reaches the cut height.
    int i = 51;
    while (i < CIRCLE_POINT_COUNT && q[i].y < s->h10) p[n++] = OffsetPoint(q[i++], e1x, e1y);
    int cut = i < CIRCLE_POINT_COUNT ? i : CIRCLE_POINT_COUNT - 1;
    p[n++] = POINT{e1x + InterpolateXAtY(q, cut, s->h10), s->T + d + s->h10};
    int used = i - 1 - 50;
    if (used < 101) {
        for (int k = 151 - used; k >= 51; k--) p[n++] = OffsetPoint(q[k], e1x, e2y);
    }
    p[n++] = POINT{s->R - 1, s->T + s->h5};
    p[n++] = POINT{s->R - 1, s->T};
    out->backCount = n;

    // The band's lower part from the left end toward the bottom, cut at a third
    // of the width; a box too narrow for its left end to reach past that cut
    // has no front part.
    out->frontCount = 0;
    if (q[102].x >= -s->w3) return;
    p = out->front;
    n = 0;
    int j = 102;
    while (j < CIRCLE_POINT_COUNT && q[j].x < -s->w3) p[n++] = OffsetPoint(q[j++], e1x, e1y);
    int seg = j < CIRCLE_POINT_COUNT ? j : CIRCLE_POINT_COUNT - 1;
    int x = s->R - s->w3 - 1;
    int yC = s->T + d + InterpolateYAtX(q, seg, -s->w3);
    int y1 = 2 * yC + s->h5 - s->B + 1;
    p[n++] = POINT{x, yC};
    p[n++] = POINT{x, y1};
    p[n++] = POINT{s->R - 1, s->B - (s->B - y1 - 1) / 2 - 1};
    p[n++] = POINT{x, s->B - 1};
    p[n++] = POINT{x, yC + s->h5};
    for (int k = j - 1; k >= 102; k--) p[n++] = OffsetPoint(q[k], e1x, e2y);
    out->frontCount = n;
}

// The curved left arrow in the box s: a band from the top of the left edge
// around the right side, back to the left at the bottom where the head points left.
static void BuildCurvedLeftArrow(const ShapeMetrics* s, CurvedArrowOutline* out)
{
    int d = (7 * s->h + 10) / 20;
    POINT q[CIRCLE_POINT_COUNT];
    BuildCirclePoints(s->w - 1, d, q);
    int ex = s->L, e1y = s->T + d, e2y = s->T + d + s->h5;
    int n = CopyCirclePoints(out->back, q, 50, 0, ex, e1y);
    n += CopyCirclePoints(out->back + n, q, 0, 50, ex, e2y);
    out->back[n++] = POINT{s->L, s->T + s->h5};
    out->back[n++] = POINT{s->L, s->T};
    out->backCount = n;

    // Where the band's lower part passes a third of the width; a box too narrow
    // for that has no front part.
    out->frontCount = 0;
    int j = 153;
    while (j < CIRCLE_POINT_COUNT && q[j].x <= s->w3) j++;
    if (j >= CIRCLE_POINT_COUNT) return;
    POINT* p = out->front;
    n = 0;
    int yG = e2y + InterpolateYAtX(q, j, s->w3);
    p[n++] = POINT{s->L + s->w3, yG};
    for (int k = j; k < CIRCLE_POINT_COUNT; k++) p[n++] = OffsetPoint(q[k], ex, e2y);
    int k = 0;
    while (k <= 101 && q[k].y > -s->h10) p[n++] = OffsetPoint(q[k++], ex, e2y);
    p[n++] = POINT{s->L + InterpolateXAtY(q, k > 0 ? k : 1, -s->h10), s->T + d + s->h10};
    int lastUsed = k > 0 ? k - 1 : 0;
    int i = 203 - lastUsed;
    if (i < 1) i = 1;
    while (i >= 1 && q[i].x > s->w3) p[n++] = OffsetPoint(q[i--], ex, e1y);
    int seg = i + 1 < CIRCLE_POINT_COUNT ? i + 1 : CIRCLE_POINT_COUNT - 1;
    int yD = e1y + InterpolateYAtX(q, seg, s->w3);
    p[n++] = POINT{s->L + s->w3, yD + yG - s->B + 1};
    p[n++] = POINT{s->L, (yD + yG) / 2};
    p[n++] = POINT{s->L + s->w3, s->B - 1};
    out->frontCount = n;
}

// Maps points of the box reflected in the diagonal through (left, top) back.
static void ReflectInDiagonal(POINT* points, int count, int left, int top)
{
    for (int i = 0; i < count; i++) {
        int dx = points[i].x - left, dy = points[i].y - top;
        points[i].x = left + dy;
        points[i].y = top + dx;
    }
}

// Builds the outline in the box, or in the reflected box, and draws the back
// polygon and then the front one over it.
static int DrawCurvedArrow(HDC dc, const RECT* rect, void (*build)(const ShapeMetrics*, CurvedArrowOutline*),
                           int reflect)
{
    int w = rect->right - rect->left, h = rect->bottom - rect->top;
    ShapeMetrics box = reflect ? MakeShapeMetrics(rect->left, rect->top, h, w)
                               : MakeShapeMetrics(rect->left, rect->top, w, h);
    CurvedArrowOutline outline;
    build(&box, &outline);
    if (reflect) {
        ReflectInDiagonal(outline.back, outline.backCount, rect->left, rect->top);
        ReflectInDiagonal(outline.front, outline.frontCount, rect->left, rect->top);
    }
    Polygon(dc, outline.back, outline.backCount);
    if (outline.frontCount > 0) Polygon(dc, outline.front, outline.frontCount);
    return 1;
}

// The curved right and left arrows share their text rectangle.
static int DrawHorizontalCurvedArrow(HDC dc, const RECT* rect, ShapeFrame* frame,
                                     void (*build)(const ShapeMetrics*, CurvedArrowOutline*))
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    DrawCurvedArrow(dc, rect, build, 0);
    frame->textRect.left += (3 * s.w + 10) / 20;
    frame->textRect.top += (11 * s.h + 30) / 60;
    frame->textRect.right -= (3 * s.w + 10) / 20;
    frame->textRect.bottom -= (17 * s.h + 30) / 60;
    return 1;
}

int DrawCurvedRightArrowShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    return DrawHorizontalCurvedArrow(dc, rect, frame, BuildCurvedRightArrow);
}

int DrawCurvedLeftArrowShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    return DrawHorizontalCurvedArrow(dc, rect, frame, BuildCurvedLeftArrow);
}

// The text rectangle of the two reflected arrows.
static void PlaceReflectedCurvedArrowText(const ShapeMetrics* s, ShapeFrame* frame)
{
    frame->textRect.left += (11 * s->w + 30) / 60;
    frame->textRect.top += (3 * s->h + 10) / 20;
    frame->textRect.right -= (17 * s->w + 30) / 60;
    frame->textRect.bottom -= (3 * s->h + 10) / 20;
}

int DrawCurvedUpArrowShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    DrawCurvedArrow(dc, rect, BuildCurvedLeftArrow, 1);
    PlaceReflectedCurvedArrowText(&s, frame);
    return 1;
}

int DrawCurvedDownArrowShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    DrawCurvedArrow(dc, rect, BuildCurvedRightArrow, 1);
    PlaceReflectedCurvedArrowText(&s, frame);
    return 1;
}

int DrawCircularArrowShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT outer[CIRCLE_POINT_COUNT], inner[CIRCLE_POINT_COUNT], p[207];
    BuildCirclePoints(s.w2, s.h2, outer);
    BuildCirclePoints(s.w4, s.h4, inner);
    int cx = s.L + s.w2, cy = s.T + s.h2;
    int n = CopyCirclePoints(p, outer, 101, 0, cx, cy);
    // The head's outer corner lies an eighth of the width beyond the right edge.
    p[n++] = POINT{s.R + s.w8 - 1, cy};
    p[n++] = POINT{s.R - s.w8 - 1, cy + s.h4};
    p[n++] = POINT{s.R - s.w8 - s.w4 - 1, cy};
    n += CopyCirclePoints(p + n, inner, 0, 101, cx, cy);
    Polygon(dc, p, n);
    InsetShapeTextForEllipse(frame);
    return 1;
}

int DrawUturnArrowShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int a = (17 * s.w + 20) / 40, v = (4 * s.h + 5) / 10;
    POINT outer[CIRCLE_POINT_COUNT], inner[CIRCLE_POINT_COUNT], p[209];
    BuildCirclePoints(a, v, outer);
    BuildCirclePoints((3 * s.w + 10) / 20, s.h8, inner);
    int cx = s.L + a, cy = s.T + v;
    int n = CopyCirclePoints(p, outer, 101, 0, cx, cy);
    p[n++] = POINT{s.R - 1, cy};
    p[n++] = POINT{s.L + (29 * s.w + 20) / 40, s.T + (27 * s.h + 20) / 40};
    p[n++] = POINT{s.L + (9 * s.w + 10) / 20, cy};
    n += CopyCirclePoints(p + n, inner, 0, 101, cx, cy);
    p[n++] = POINT{s.L + (11 * s.w + 20) / 40, s.B - 1};
    p[n++] = POINT{s.L, s.B - 1};
    Polygon(dc, p, n);
    frame->textRect.top += (3 * s.h + 4) / 8;
    frame->textRect.right = s.L + (23 * s.w + 40) / 80;
    return 1;
}
