// Renderers of the banners with folded ends: the ribbons, the curved ribbons
// and the scrolls. Each draws one large Polygon for the whole banner and then
// redraws its folds and curls over it so that their outlines show.
#include "objects/objects.h"
#include "workbook/workbook.h"

enum { RIBBON_OUTLINE_POINTS = 520, RIBBON_CURL_POINTS = 154, RIBBON_RIGHT_CURL = 161, RIBBON_LEFT_CURL = 315,
       RIBBON_RIGHT_NOTCH = 108 };

// The ribbon's outline: a band across the lower part whose ends fold back into
// two tails hanging from the top corners; 520 points.
static int BuildRibbonOutline(const ShapeMetrics* s, POINT* p)
{
    int a = (s->w + 16) / 32, b = (s->h + 16) / 32, n8 = (3 * s->w + 4) / 8;
    int notchY = s->T + (7 * s->h + 8) / 16;
    POINT q[CIRCLE_POINT_COUNT];
    BuildCirclePoints(a, b, q);
    int n = 0;
    p[n++] = POINT{s->L, s->T};
    p[n++] = POINT{s->L + s->w8, notchY};
    p[n++] = POINT{s->L, s->B - s->h8 - 1};
    p[n++] = POINT{s->L + s->w4, s->B - s->h8 - 1};
    n += CopyCirclePoints(p + n, q, 102, 152, s->L + s->w4 + a, s->B - b - 1);
    n += CopyCirclePoints(p + n, q, 153, 203, s->R - s->w4 - a - 1, s->B - b - 1);
    p[n++] = POINT{s->R - s->w4 - 1, s->B - s->h8 - 1};
    p[n++] = POINT{s->R - 1, s->B - s->h8 - 1};
    p[n++] = POINT{s->R - s->w8 - 1, notchY};
    p[n++] = POINT{s->R - 1, s->T};
    n += CopyCirclePoints(p + n, q, 51, 152, s->R + a - n8 - 1, s->T + b);
    n += CopyCirclePoints(p + n, q, 50, 0, s->R - s->w4 - a - 1, s->T + 3 * b);
    n += CopyCirclePoints(p + n, q, 203, 153, s->R - s->w4 - a - 1, s->T + 3 * b);
    p[n++] = POINT{s->R - n8 - 1, s->T + 4 * b};
    p[n++] = POINT{s->L + n8, s->T + 4 * b};
    n += CopyCirclePoints(p + n, q, 152, 51, s->L + s->w4 + a, s->T + 3 * b);
    n += CopyCirclePoints(p + n, q, 153, 203, s->L + n8 - a, s->T + b);
    n += CopyCirclePoints(p + n, q, 0, 50, s->L + n8 - a, s->T + b);
    return n;
}

static void MirrorRibbonPoints(const ShapeMetrics* s, POINT* p, int count)
{
    for (int i = 0; i < count; i++) p[i].y = s->T + s->B - 1 - p[i].y;
}

// Draws the outline, the fold lines and the two curls over them.
static void DrawRibbonFigure(HDC dc, const POINT* p, const POINT* folds)
{
    Polygon(dc, p, RIBBON_OUTLINE_POINTS);
    DrawShapeSegment(dc, folds[0].x, folds[0].y, folds[1].x, folds[1].y);
    DrawShapeSegment(dc, folds[2].x, folds[2].y, folds[3].x, folds[3].y);
    Polygon(dc, p + RIBBON_RIGHT_CURL, RIBBON_CURL_POINTS);
    Polygon(dc, p + RIBBON_LEFT_CURL, RIBBON_CURL_POINTS);
}

int DrawRibbonShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT p[RIBBON_OUTLINE_POINTS];
    BuildRibbonOutline(&s, p);
    int b = (s.h + 16) / 32;
    POINT folds[4] = {{s.L + s.w4, s.T + 3 * b}, {s.L + s.w4, s.B - s.h8 - 1},
                      {s.R - s.w4 - 1, s.T + 3 * b}, {s.R - s.w4 - 1, s.B - s.h8 - 1}};
    DrawRibbonFigure(dc, p, folds);
    frame->textRect.left += s.w4;
    frame->textRect.top += 4 * b;
    frame->textRect.right -= s.w4;
    return 1;
}

// The ribbon mirrored top to bottom, with its notches set a little lower.
int DrawRibbon2Shape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    POINT p[RIBBON_OUTLINE_POINTS];
    BuildRibbonOutline(&s, p);
    MirrorRibbonPoints(&s, p, RIBBON_OUTLINE_POINTS);
    int notchY = s.T + (9 * s.h + 8) / 16;
    p[1] = POINT{s.L + s.w8, notchY};
    p[RIBBON_RIGHT_NOTCH] = POINT{s.R - s.w8 - 1, notchY};
    int b = (s.h + 16) / 32;
    POINT folds[4] = {{s.L + s.w4, s.T + s.h8}, {s.L + s.w4, s.B - 3 * b - 1},
                      {s.R - s.w4 - 1, s.T + s.h8}, {s.R - s.w4 - 1, s.B - 3 * b - 1}};
    DrawRibbonFigure(dc, p, folds);
    frame->textRect.left += s.w4;
    frame->textRect.right -= s.w4;
    frame->textRect.bottom -= 4 * b;
    return 1;
}

// ---------------------------------------------------------------------------
// Curved ribbons. The curved ribbon is built in "ribbon space": u is the x
// offset from cx = L + w2 and v the y offset below the top, with the band
// sagging along the lower half of a wide ellipse. The curved ribbon 2 is the
// same figure turned over, drawn from the upper half of that ellipse.
// ---------------------------------------------------------------------------

enum { CURVED_RIBBON_POINT_MAX = 6 * 102 + 32 };

struct CurvedRibbonSpace {
    POINT half[102];    // the half ellipse in ribbon space, u ascending, v >= 0
    int turned;         // 0 curved ribbon, 1 curved ribbon 2
    int cx, L, T, R, B;
};

// The sag Y(u) of the half ellipse at u, interpolated on the segment holding
// it. Small radii repeat x values; of the segments that hold u the one nearest
// the middle is taken, so that the sag is the same on both sides, and a half
// of no width sags by its full depth.
static int RibbonSag(const CurvedRibbonSpace* space, int u)
{
    const POINT* half = space->half;
    if (half[0].x == half[101].x) return half[51].y;
    int k;
    if (u <= 0) {
        k = 101;
        while (k > 1 && half[k - 1].x > u) k--;
    } else {
        k = 1;
        while (k < 101 && half[k].x < u) k++;
    }
    return InterpolateYAtX(half, k, u);
}

// A point of ribbon space in device pixels.
static POINT RibbonPoint(const CurvedRibbonSpace* space, int u, int v)
{
    return space->turned ? POINT{space->cx - u, space->B - 1 - v} : POINT{space->cx + u, space->T + v};
}

// The corner column on the side of u's sign (-1 or 1), at height v.
static POINT RibbonCorner(const CurvedRibbonSpace* space, int side, int v)
{
    int left = space->turned ? side > 0 : side < 0;
    POINT p = RibbonPoint(space, 0, v);
    p.x = left ? space->L : space->R - 1;
    return p;
}

// The half-ellipse points strictly between u1 and u2 (in that direction),
// lowered by v; at most two exact points are inserted where the walk passes
// their u, and their output indexes are stored.
static int EmitRibbonCurve(const CurvedRibbonSpace* space, int v, int u1, int u2, POINT* out, int n,
                           const int* exact, int* exactIndex, int exactCount)
{
    int done[2] = {0, 0};
    int step = u2 >= u1 ? 1 : -1;
    for (int i = step > 0 ? 0 : 101; i >= 0 && i <= 101; i += step) {
        int u = space->half[i].x;
        for (int e = 0; e < exactCount; e++) {
            if (!done[e] && (step > 0 ? u > exact[e] : u < exact[e])) {
                exactIndex[e] = n;
                out[n++] = RibbonPoint(space, exact[e], v + RibbonSag(space, exact[e]));
                done[e] = 1;
            }
        }
        if (step > 0 ? (u > u1 && u < u2) : (u < u1 && u > u2)) out[n++] = RibbonPoint(space, u, v + space->half[i].y);
    }
    for (int e = 0; e < exactCount; e++) {
        if (!done[e]) {
            exactIndex[e] = n;
            out[n++] = RibbonPoint(space, exact[e], v + RibbonSag(space, exact[e]));
        }
    }
    return n;
}

static int DrawCurvedRibbon(HDC dc, const RECT* rect, ShapeFrame* frame, int turned)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    CurvedRibbonSpace space;
    POINT e[CIRCLE_POINT_COUNT];
    BuildCirclePoints(s.w, s.h - 1, e);
    space.turned = turned;
    for (int k = 0; k < 102; k++) {
        // Lower half 102..203 runs left to right; the upper half 0..101 right to left.
        POINT p = turned ? e[k] : e[102 + k];
        space.half[k] = turned ? POINT{-p.x, -p.y} : p;
    }
    space.cx = s.L + s.w2;
    space.L = s.L;
    space.T = s.T;
    space.R = s.R;
    space.B = s.B;
    const CurvedRibbonSpace* c = &space;
    int yw2 = RibbonSag(c, s.w2), yw4 = RibbonSag(c, s.w4), yw8 = RibbonSag(c, s.w8);
    int ymw2 = RibbonSag(c, -s.w2), ymw4 = RibbonSag(c, -s.w4), ymw8 = RibbonSag(c, -s.w8);
    int tail = -yw2;                // the tails' top edge: N = T - Y(w2)
    int bandTop = s.h4 - s.h;       // the band's top edge
    int notchV = s.h - (23 * s.h + 20) / 40 - 1;

    POINT p[CURVED_RIBBON_POINT_MAX];
    int n = 0, none = 0;
    p[n++] = RibbonCorner(c, -1, ymw2 - s.h8);
    n = EmitRibbonCurve(c, -s.h8, -s.w2, -s.w4, p, n, NULL, &none, 0);
    POINT fold1a = RibbonPoint(c, -s.w4, ymw4 - s.h8), fold1b = RibbonPoint(c, -s.w4, bandTop + ymw4);
    p[n++] = fold1a;
    p[n++] = RibbonPoint(c, -s.w4, ymw4);
    n = EmitRibbonCurve(c, 0, -s.w4, s.w4, p, n, NULL, &none, 0);
    p[n++] = RibbonPoint(c, s.w4, yw4);
    POINT fold2a = RibbonPoint(c, s.w4, yw4 - s.h8), fold2b = RibbonPoint(c, s.w4, bandTop + yw4);
    p[n++] = fold2a;
    n = EmitRibbonCurve(c, -s.h8, s.w4, s.w2, p, n, NULL, &none, 0);
    p[n++] = RibbonCorner(c, 1, yw2 - s.h8);
    POINT notch = RibbonCorner(c, 1, notchV);
    notch.x += (notch.x == s.L) ? s.w8 : -s.w8;
    p[n++] = notch;
    p[n++] = RibbonCorner(c, 1, 0);
    n = EmitRibbonCurve(c, tail, s.w2, s.w8, p, n, NULL, &none, 0);
    int rightFoldEnd = n;
    p[n++] = RibbonPoint(c, s.w8, tail + yw8);
    p[n++] = RibbonPoint(c, s.w4, bandTop + yw4);
    const int exact[2] = {s.w8, -s.w8};
    int exactIndex[2] = {0, 0};
    n = EmitRibbonCurve(c, bandTop, s.w4, -s.w4, p, n, exact, exactIndex, 2);
    p[n++] = RibbonPoint(c, -s.w4, bandTop + ymw4);
    int leftFoldEnd = n;
    p[n++] = RibbonPoint(c, -s.w8, tail + ymw8);
    n = EmitRibbonCurve(c, tail, -s.w8, -s.w2, p, n, NULL, &none, 0);
    p[n++] = RibbonCorner(c, -1, 0);
    notch = RibbonCorner(c, -1, notchV);
    notch.x += (notch.x == s.L) ? s.w8 : -s.w8;
    p[n++] = notch;
    Polygon(dc, p, n);

    DrawShapeSegment(dc, fold1a.x, fold1a.y, fold1b.x, fold1b.y);
    DrawShapeSegment(dc, fold2a.x, fold2a.y, fold2b.x, fold2b.y);
    // The turned-over pieces: from the tail's top point to the band's exact
    // top point at an eighth of the width, on each side.
    Polygon(dc, p + rightFoldEnd, exactIndex[0] - rightFoldEnd + 1);
    Polygon(dc, p + exactIndex[1], leftFoldEnd - exactIndex[1] + 1);

    frame->textRect.left += s.w4;
    frame->textRect.right -= s.w4;
    if (turned) {
        frame->textRect.bottom -= s.h4;
        frame->textRect.top = fold1a.y + s.h8;
    } else {
        frame->textRect.top += s.h4;
        frame->textRect.bottom = s.T + ymw4;
    }
    return 1;
}

int DrawEllipseRibbonShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    return DrawCurvedRibbon(dc, rect, frame, 0);
}

int DrawEllipseRibbon2Shape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    return DrawCurvedRibbon(dc, rect, frame, 1);
}

// ---------------------------------------------------------------------------
// Scrolls: c is the radius of the rolls, d that of the small curls.
// ---------------------------------------------------------------------------

int DrawVerticalScrollShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int c = (9 * s.m + 80) / 160, d = (9 * s.m + 80) / 320;
    POINT q[CIRCLE_POINT_COUNT], sq[CIRCLE_POINT_COUNT], p[360];
    BuildCirclePoints(c, c, q);
    BuildCirclePoints(d, d, sq);
    int n = CopyCirclePoints(p, q, 153, 203, s.R - c - 1, s.T + c);
    n += CopyCirclePoints(p + n, q, 0, 50, s.R - c - 1, s.T + c);
    n += CopyCirclePoints(p + n, q, 51, 101, s.L + 3 * c, s.T + c);
    p[n++] = POINT{s.L + 2 * c, s.B - 2 * c - 1};
    p[n++] = POINT{s.L + c, s.B - 2 * c - 1};
    n += CopyCirclePoints(p + n, sq, 50, 0, s.L + c, s.B - c - d - 1);
    n += CopyCirclePoints(p + n, sq, 203, 153, s.L + c, s.B - c - d - 1);
    n += CopyCirclePoints(p + n, q, 203, 153, s.L + c, s.B - c - 1);
    n += CopyCirclePoints(p + n, q, 153, 203, s.R - 3 * c - 1, s.B - c - 1);
    p[n++] = POINT{s.R - 2 * c - 1, s.T + 2 * c};
    Polygon(dc, p, n);

    DrawShapeSegment(dc, s.L + 2 * c, s.B - 2 * c - 1, s.L + 2 * c, s.B - c - 1);
    // The top roll's lower edge.
    n = CopyCirclePoints(p, q, 50, 0, s.L + 3 * c, s.T + c);
    n += CopyCirclePoints(p + n, q, 203, 153, s.L + 3 * c, s.T + c);
    p[n++] = POINT{s.R - 2 * c - 1, s.T + 2 * c};
    Polyline(dc, p, n);
    // The small top curl over the roll's end.
    n = CopyCirclePoints(p, sq, 51, 152, s.L + 3 * c, s.T + c + d);
    n += CopyCirclePoints(p + n, q, 153, 203, s.L + 3 * c, s.T + c);
    Polygon(dc, p, n);
    // The bottom roll with the small curl's right half.
    n = CopyCirclePoints(p, q, 51, 203, s.L + c, s.B - c - 1);
    n += CopyCirclePoints(p + n, sq, 153, 203, s.L + c, s.B - c - d - 1);
    n += CopyCirclePoints(p + n, sq, 0, 50, s.L + c, s.B - c - d - 1);
    Polygon(dc, p, n);

    frame->textRect.left += 2 * c;
    frame->textRect.top += 2 * c;
    frame->textRect.right -= 2 * c;
    frame->textRect.bottom -= c;
    return 1;
}

int DrawHorizontalScrollShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int c = (9 * s.m + 80) / 160, d = (9 * s.m + 80) / 320;
    POINT q[CIRCLE_POINT_COUNT], sq[CIRCLE_POINT_COUNT], p[360];
    BuildCirclePoints(c, c, q);
    BuildCirclePoints(d, d, sq);
    int n = CopyCirclePoints(p, q, 102, 203, s.L + c, s.B - c - 1);
    p[n++] = POINT{s.L + 2 * c, s.B - 2 * c - 1};
    n += CopyCirclePoints(p + n, q, 153, 203, s.R - c - 1, s.B - 3 * c - 1);
    n += CopyCirclePoints(p + n, q, 203, 153, s.R - c - 1, s.T + c);
    n += CopyCirclePoints(p + n, sq, 203, 102, s.R - c - d - 1, s.T + c);
    p[n++] = POINT{s.R - 2 * c - 1, s.T + c};
    p[n++] = POINT{s.R - 2 * c - 1, s.T + 2 * c};
    n += CopyCirclePoints(p + n, q, 51, 101, s.L + c, s.T + 3 * c);
    Polygon(dc, p, n);

    DrawShapeSegment(dc, s.R - c - 1, s.T + 2 * c, s.R - 2 * c - 1, s.T + 2 * c);
    // The left roll's top end.
    n = CopyCirclePoints(p, q, 102, 203, s.L + c, s.T + 3 * c);
    p[n++] = POINT{s.L + 2 * c, s.B - 2 * c - 1};
    Polyline(dc, p, n);
    // The small curl over the left roll's end.
    n = CopyCirclePoints(p, q, 153, 203, s.L + c, s.T + 3 * c);
    n += CopyCirclePoints(p + n, sq, 0, 101, s.L + c + d, s.T + 3 * c);
    Polygon(dc, p, n);
    // The right roll with the lower half of its small curl.
    n = CopyCirclePoints(p, q, 153, 203, s.R - c - 1, s.T + c);
    n += CopyCirclePoints(p + n, q, 0, 101, s.R - c - 1, s.T + c);
    n += CopyCirclePoints(p + n, sq, 102, 203, s.R - c - d - 1, s.T + c);
    Polygon(dc, p, n);

    frame->textRect.left += 2 * c;
    frame->textRect.top += 2 * c;
    frame->textRect.right -= c;
    frame->textRect.bottom -= 2 * c;
    return 1;
}
