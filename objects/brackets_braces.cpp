// Renderers of the open bracket shapes: the single brackets and braces and the
// bracket and brace pairs. Each outline is an open Polyline of quarter arcs;
// the area between it and its chord is filled separately with no outline.
#include "objects/objects.h"
#include "workbook/workbook.h"

static const double HalfRootTwo = 0.7071067811865475;

// Fills the area the outline encloses with its chord (when fill is on), then
// draws each open part of the outline with the current pen.
static int DrawBracketOutline(HDC dc, const ShapeFrame* frame, const POINT* points, int count, int parts)
{
    if (frame->fillOn) FillPolygonNoOutline(dc, points, count);
    int each = count / parts;
    for (int i = 0; i < parts; i++) Polyline(dc, points + i * each, each);
    return 1;
}

static void InsetBracketText(const ShapeMetrics* s, ShapeFrame* frame)
{
    frame->textRect.top += (s->h + 20) / 40;
    frame->textRect.bottom -= (s->h + 20) / 40;
}

int DrawLeftBracketShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int a = (3 * s.h + 20) / 40;
    POINT q[CIRCLE_POINT_COUNT], p[104];
    // The hooks' horizontal radius is the whole width measured from the left edge.
    BuildCirclePoints(s.w, a, q);
    int n = CopyCirclePoints(p, q, 51, 102, s.L + s.w, s.T + a);
    n += CopyCirclePoints(p + n, q, 102, 153, s.L + s.w, s.B - a - 1);
    DrawBracketOutline(dc, frame, p, n, 1);
    frame->textRect.left += (3 * s.w + 5) / 10;
    InsetBracketText(&s, frame);
    return 1;
}

int DrawRightBracketShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int a = (3 * s.h + 20) / 40;
    POINT q[CIRCLE_POINT_COUNT], p[104];
    BuildCirclePoints(s.w - 1, a, q);
    int n = CopyCirclePoints(p, q, 51, 51, s.L, s.T + a);
    n += CopyCirclePoints(p + n, q, 50, 0, s.L, s.T + a);
    p[n++] = POINT{s.R - 1, s.B - a - 1};
    n += CopyCirclePoints(p + n, q, 203, 153, s.L, s.B - a - 1);
    DrawBracketOutline(dc, frame, p, n, 1);
    frame->textRect.right -= (3 * s.w + 5) / 10;
    InsetBracketText(&s, frame);
    return 1;
}

int DrawLeftBraceShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int a = (3 * s.h + 20) / 40, rb = (s.w - 1) / 2;
    POINT q[CIRCLE_POINT_COUNT], p[207];
    BuildCirclePoints(rb, a, q);
    int n = CopyCirclePoints(p, q, 51, 102, s.R - 1, s.T + a);
    p[n] = POINT{p[n - 1].x, s.T + s.h2 - a};
    n++;
    n += CopyCirclePoints(p + n, q, 203, 153, s.L, s.T + s.h2 - a);
    n += CopyCirclePoints(p + n, q, 50, 0, s.L, s.T + s.h2 + a);
    n += CopyCirclePoints(p + n, q, 102, 153, s.R - 1, s.B - a - 1);
    DrawBracketOutline(dc, frame, p, n, 1);
    frame->textRect.left += (13 * s.w + 10) / 20;
    InsetBracketText(&s, frame);
    return 1;
}

int DrawRightBraceShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int a = (3 * s.h + 20) / 40, rb = (s.w - 1) / 2;
    POINT q[CIRCLE_POINT_COUNT], p[207];
    BuildCirclePoints(rb, a, q);
    int n = CopyCirclePoints(p, q, 51, 0, s.L, s.T + a);
    n += CopyCirclePoints(p + n, q, 102, 153, s.R - 1, s.T + s.h2 - a);
    n += CopyCirclePoints(p + n, q, 52, 102, s.R - 1, s.T + s.h2 + a);
    p[n] = POINT{p[n - 1].x, s.B - a - 1};
    n++;
    n += CopyCirclePoints(p + n, q, 203, 153, s.L, s.B - a - 1);
    DrawBracketOutline(dc, frame, p, n, 1);
    frame->textRect.right -= (13 * s.w + 10) / 20;
    InsetBracketText(&s, frame);
    return 1;
}

int DrawBracketPairShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int a = (3 * s.m + 10) / 20;
    POINT q[CIRCLE_POINT_COUNT], p[208];
    BuildCirclePoints(a, a, q);
    int n = CopyCirclePoints(p, q, 51, 102, s.L + a, s.T + a);
    n += CopyCirclePoints(p + n, q, 102, 153, s.L + a, s.B - a - 1);
    n += CopyCirclePoints(p + n, q, 153, 203, s.R - a - 1, s.B - a - 1);
    p[n++] = POINT{s.R - 1, s.B - a - 1};
    n += CopyCirclePoints(p + n, q, 0, 51, s.R - a - 1, s.T + a);
    DrawBracketOutline(dc, frame, p, n, 2);
    InsetShapeTextForCornerArc(frame, a);
    return 1;
}

int DrawBracePairShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int a = (3 * s.m + 20) / 40;
    POINT q[CIRCLE_POINT_COUNT], p[414];
    BuildCirclePoints(a, a, q);
    // The left brace, top to bottom.
    int n = CopyCirclePoints(p, q, 51, 102, s.L + 2 * a, s.T + a);
    p[n++] = POINT{s.L + a, s.T + s.h2 - a};
    n += CopyCirclePoints(p + n, q, 203, 153, s.L, s.T + s.h2 - a);
    n += CopyCirclePoints(p + n, q, 50, 0, s.L, s.T + s.h2 + a);
    n += CopyCirclePoints(p + n, q, 102, 153, s.L + 2 * a, s.B - a - 1);
    // The right brace: its mirror image about the vertical centre line, from the
    // bottom up, with its straight point where the bottom hook ends.
    int half = n, k = n;
    int mirror = s.L + s.R - 1;
    for (int i = half - 1; i >= half - 52; i--) p[k++] = POINT{mirror - p[i].x, p[i].y};
    p[k++] = POINT{s.R - a - 1, s.B - a - 1};
    for (int i = half - 53; i >= 53; i--) p[k++] = POINT{mirror - p[i].x, p[i].y};
    // The left brace's own straight point (index 52) has no counterpart here.
    for (int i = 51; i >= 0; i--) p[k++] = POINT{mirror - p[i].x, p[i].y};
    DrawBracketOutline(dc, frame, p, k, 2);
    int inset = TruncateToPixel(HalfRootTwo * a + 0.5);
    InflateRect(&frame->textRect, a - inset, -inset);
    return 1;
}
