// Renderers of the stars, the regular seals of 4 to 32 points, the two
// irregular seals and the two wave banners.
#include "objects/objects.h"
#include "workbook/workbook.h"
#include "workbook/memory.h"

static const double Pi = 3.14159265358979323846;
static const double OneMinusHalfRootTwo = 0.2928932188134525;

int DrawStarShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int y38 = s.T + (38 * s.h + 50) / 100, y62 = s.T + (62 * s.h + 50) / 100, y76 = s.T + (76 * s.h + 50) / 100;
    int x32 = s.L + (32 * s.w + 50) / 100, x38 = s.L + (38 * s.w + 50) / 100, x68 = s.L + (68 * s.w + 50) / 100;
    POINT p[] = {{s.L + s.w2, s.T}, {s.L + (5 * s.w + 4) / 8, y38}, {s.R - 1, y38}, {x68, y62},
                 {s.R - s.w / 5 - 1, s.B - 1}, {s.L + s.w2, y76}, {s.L + s.w / 5, s.B - 1}, {x32, y62},
                 {s.L, y38}, {x38, y38}};
    DrawShapePolygon(dc, p);
    SetRect(&frame->textRect, x32, y38, x68, y76);
    return 1;
}

// The regular seals: vertices alternate between the outer and the inner
// ellipse; the first spike points right.
int DrawSealShape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int n;
    switch (object->shapeType) {
    case 58: n = 16; break;
    case 59: n = 32; break;
    case 92: n = 48; break;
    case 187: n = 8; break;
    default: n = 64; break;
    }
    int ra = s.w2 - s.w8, rb = s.h2 - s.h8;
    if (object->shapeType == 187) {
        ra = s.w8;
        rb = s.h8;
    }
    POINT p[64];
    for (int i = 0; i < n; i++) {
        double angle = 2 * i * Pi / n;
        if (i % 2 == 0) ComputeEllipsePoint(s.w2, s.h2, angle, &p[i]);
        else ComputeEllipsePoint(ra, rb, angle, &p[i]);
        p[i].x += s.L + s.w2;
        p[i].y += s.T + s.h2;
    }
    Polygon(dc, p, n);
    // The text keeps the square inscribed in the inner ellipse.
    InflateRect(&frame->textRect, ra - TruncateToPixel(OneMinusHalfRootTwo * ra - 0.5) - s.w2,
                rb - TruncateToPixel(OneMinusHalfRootTwo * rb - 0.5) - s.h2);
    return 1;
}

// One period of the cubic wave sampled per pixel column from `left`: up at a
// third of the period, down at two thirds. `scale` turns the cubic's extreme
// 0.385 into the wanted swing of h8 (200/77) or half of it.
static void FillWaveEdge(POINT* out, int n, int left, int baseline, int h8, double scale)
{
    for (int i = 0; i < n; i++) {
        double t = 2.0 * i / n - 1;
        out[i].x = left + i;
        out[i].y = baseline - TruncateToPixel(t * ((t * t - 1) * h8) * scale + 0.5);
    }
}

int DrawWaveShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    DeflateShapeText(frame, 0, s.h4);
    int n = s.w;
    POINT* p = NULL;
    if (n <= 0 || !AllocOrComplain(&p, (size_t)2 * n * sizeof(POINT))) return 0;
    FillWaveEdge(p, n, s.L, s.T + s.h8, s.h8, 2.5974025974025974);
    for (int j = 0; j < n; j++) p[n + j] = POINT{p[j].x, p[j].y + s.h - 2 * s.h8};
    ReversePoints(p + n, n);
    Polygon(dc, p, 2 * n);
    FreeAndNull(&p);
    return 1;
}

// Two periods at half the amplitude.
int DrawDoubleWaveShape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    DeflateShapeText(frame, 0, s.h8);
    int n = s.w2;
    POINT* p = NULL;
    if (n <= 0 || !AllocOrComplain(&p, (size_t)2 * s.w * sizeof(POINT))) return 0;
    FillWaveEdge(p, n, s.L, s.T + s.h8 / 2, s.h8, 1.2987012987012987);
    for (int j = 0; j < n; j++) p[n + j] = POINT{p[j].x + n, p[j].y};
    for (int j = 0; j < 2 * n; j++) p[2 * n + j] = POINT{p[j].x, p[j].y + s.h - s.h8};
    ReversePoints(p + 2 * n, 2 * n);
    Polygon(dc, p, 4 * n);
    FreeAndNull(&p);
    return 1;
}

// Vertices of the explosions in 200ths of the width and height.
static const POINT IrregularSeal1Vertices[] = {
    {133, 0}, {130, 50}, {170, 41}, {153, 68}, {195, 75}, {163, 97}, {200, 122}, {155, 120},
    {168, 168}, {130, 135}, {122, 182}, {96, 139}, {79, 200}, {70, 145}, {43, 163}, {52, 130},
    {2, 135}, {33, 110}, {0, 80}, {42, 70}, {3, 21}, {66, 58}, {76, 21}, {100, 53},
};

static const POINT IrregularSeal2Vertices[] = {
    {136, 0}, {134, 53}, {165, 30}, {151, 60}, {200, 61}, {157, 87}, {168, 104}, {151, 113},
    {174, 144}, {135, 132}, {138, 160}, {112, 147}, {106, 173}, {91, 160}, {80, 181}, {69, 168},
    {45, 200}, {44, 169}, {12, 165}, {30, 141}, {0, 119}, {35, 107}, {11, 76}, {50, 72},
    {41, 34}, {79, 59}, {90, 18}, {106, 40},
};

static_assert(sizeof IrregularSeal1Vertices / sizeof(POINT) == 24, "irregular seal 1 has 24 vertices");
static_assert(sizeof IrregularSeal2Vertices / sizeof(POINT) == 28, "irregular seal 2 has 28 vertices");

// Draws the mapped vertices; the text rectangle's edges come from four of them.
static int DrawIrregularSeal(HDC dc, const ShapeMetrics* s, const POINT* vertices, int count, int leftVertex,
                             int topVertex, int rightVertex, int bottomVertex, ShapeFrame* frame)
{
    POINT p[28];
    for (int i = 0; i < count; i++) {
        p[i].x = s->L + (s->w * vertices[i].x + 100) / 200;
        p[i].y = s->T + (s->h * vertices[i].y + 100) / 200;
    }
    Polygon(dc, p, count);
    SetRect(&frame->textRect, p[leftVertex].x, p[topVertex].y, p[rightVertex].x, p[bottomVertex].y);
    return 1;
}

int DrawIrregularSeal1Shape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    return DrawIrregularSeal(dc, &s, IrregularSeal1Vertices, 24, 19, 21, 3, 15, frame);
}

int DrawIrregularSeal2Shape(HDC dc, const RECT* rect, const DrawingObject*, ShapeFrame* frame)
{
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    return DrawIrregularSeal(dc, &s, IrregularSeal2Vertices, 28, 23, 25, 9, 11, frame);
}
