// Preset shapes: PaintShape (pen, brush, frame, renderer, text), the renderer
// table indexed by shape type, the freeform renderer, and the ellipse, arc and
// interpolation routines that every renderer file shares.
#include "objects/objects.h"
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/drawing_objects.h"

#include <math.h>
#include <string.h>

static const double Pi = 3.14159265358979323846;
// (1 - 1/sqrt 2) / 2: the share of a side that lies outside the square inscribed in an ellipse.
static const double EllipseInsetFactor = 0.14644660940672624;
static const double HalfRootTwo = 0.7071067811865475;

// Renderers by shape type; NULL entries draw only the object's text.
const ShapeRenderer ShapeRendererTable[SHAPE_TYPE_COUNT] = {
    /* 0 freeform */ DrawFreeformShape,
    /* 1 rectangle */ DrawRectangleShape,
    /* 2 round rectangle */ DrawRoundRectangleShape,
    /* 3 ellipse */ DrawEllipseShape,
    /* 4 diamond */ DrawDiamondShape,
    /* 5 isosceles triangle */ DrawIsocelesTriangleShape,
    /* 6 right triangle */ DrawRightTriangleShape,
    /* 7 parallelogram */ DrawParallelogramShape,
    /* 8 trapezoid */ DrawTrapezoidShape,
    /* 9 hexagon */ DrawHexagonShape,
    /* 10 octagon */ DrawOctagonShape,
    /* 11 plus */ DrawPlusShape,
    /* 12 star */ DrawStarShape,
    /* 13 arrow */ DrawArrowShape,
    /* 14 thick arrow */ NULL,
    /* 15 home plate */ DrawHomePlateShape,
    /* 16 cube */ DrawCubeShape,
    /* 17 balloon */ NULL,
    /* 18 seal */ NULL,
    /* 19 arc */ DrawArcShape,
    /* 20 line */ DrawLineShape,
    /* 21 plaque */ DrawPlaqueShape,
    /* 22 can */ DrawCanShape,
    /* 23 donut */ DrawDonutShape,
    /* 24 text simple */ NULL,
    /* 25 text octagon */ NULL,
    /* 26 text hexagon */ NULL,
    /* 27 text curve */ NULL,
    /* 28 text wave */ NULL,
    /* 29 text ring */ NULL,
    /* 30 text on curve */ NULL,
    /* 31 text on ring */ NULL,
    /* 32 straight connector */ DrawLineShape,
    /* 33 bent connector 2 */ NULL,
    /* 34 bent connector 3 */ DrawBentConnector3Shape,
    /* 35 bent connector 4 */ NULL,
    /* 36 bent connector 5 */ NULL,
    /* 37 curved connector 2 */ NULL,
    /* 38 curved connector 3 */ DrawCurvedConnector3Shape,
    /* 39 curved connector 4 */ NULL,
    /* 40 curved connector 5 */ NULL,
    /* 41 callout 1 */ DrawCallout1Shape,
    /* 42 callout 2 */ DrawCallout2Shape,
    /* 43 callout 3 */ DrawCallout3Shape,
    /* 44 accent callout 1 */ DrawAccentCallout1Shape,
    /* 45 accent callout 2 */ DrawAccentCallout2Shape,
    /* 46 accent callout 3 */ DrawAccentCallout3Shape,
    /* 47 border callout 1 */ DrawBorderCallout1Shape,
    /* 48 border callout 2 */ DrawBorderCallout2Shape,
    /* 49 border callout 3 */ DrawBorderCallout3Shape,
    /* 50 accent border callout 1 */ DrawAccentBorderCallout1Shape,
    /* 51 accent border callout 2 */ DrawAccentBorderCallout2Shape,
    /* 52 accent border callout 3 */ DrawAccentBorderCallout3Shape,
    /* 53 ribbon */ DrawRibbonShape,
    /* 54 ribbon 2 */ DrawRibbon2Shape,
    /* 55 chevron */ DrawChevronShape,
    /* 56 pentagon */ DrawPentagonShape,
    /* 57 no smoking */ DrawNoSmokingShape,
    /* 58 seal 8 */ DrawSealShape,
    /* 59 seal 16 */ DrawSealShape,
    /* 60 seal 32 */ DrawSealShape,
    /* 61 wedge rectangle callout */ DrawWedgeRectCalloutShape,
    /* 62 wedge rounded-rectangle callout */ DrawWedgeRRectCalloutShape,
    /* 63 wedge ellipse callout */ DrawWedgeEllipseCalloutShape,
    /* 64 wave */ DrawWaveShape,
    /* 65 folded corner */ DrawFoldedCornerShape,
    /* 66 left arrow */ DrawLeftArrowShape,
    /* 67 down arrow */ DrawDownArrowShape,
    /* 68 up arrow */ DrawUpArrowShape,
    /* 69 left-right arrow */ DrawLeftRightArrowShape,
    /* 70 up-down arrow */ DrawUpDownArrowShape,
    /* 71 irregular seal 1 */ DrawIrregularSeal1Shape,
    /* 72 irregular seal 2 */ DrawIrregularSeal2Shape,
    /* 73 lightning bolt */ DrawLightningBoltShape,
    /* 74 heart */ DrawHeartShape,
    /* 75 picture frame */ NULL,
    /* 76 quad arrow */ DrawQuadArrowShape,
    /* 77 left arrow callout */ DrawLeftArrowCalloutShape,
    /* 78 right arrow callout */ DrawRightArrowCalloutShape,
    /* 79 up arrow callout */ DrawUpArrowCalloutShape,
    /* 80 down arrow callout */ DrawDownArrowCalloutShape,
    /* 81 left-right arrow callout */ DrawLeftRightArrowCalloutShape,
    /* 82 up-down arrow callout */ DrawUpDownArrowCalloutShape,
    /* 83 quad arrow callout */ DrawQuadArrowCalloutShape,
    /* 84 bevel */ DrawBevelShape,
    /* 85 left bracket */ DrawLeftBracketShape,
    /* 86 right bracket */ DrawRightBracketShape,
    /* 87 left brace */ DrawLeftBraceShape,
    /* 88 right brace */ DrawRightBraceShape,
    /* 89 left-up arrow */ DrawLeftUpArrowShape,
    /* 90 bent-up arrow */ DrawBentUpArrowShape,
    /* 91 bent arrow */ DrawBentArrowShape,
    /* 92 seal 24 */ DrawSealShape,
    /* 93 striped right arrow */ DrawStripedRightArrowShape,
    /* 94 notched right arrow */ DrawNotchedRightArrowShape,
    /* 95 block arc */ DrawBlockArcShape,
    /* 96 smiley face */ DrawEllipseShape,
    /* 97 vertical scroll */ DrawVerticalScrollShape,
    /* 98 horizontal scroll */ DrawHorizontalScrollShape,
    /* 99 circular arrow */ DrawCircularArrowShape,
    /* 100 notched circular arrow */ NULL,
    /* 101 U-turn arrow */ DrawUturnArrowShape,
    /* 102 curved right arrow */ DrawCurvedRightArrowShape,
    /* 103 curved left arrow */ DrawCurvedLeftArrowShape,
    /* 104 curved up arrow */ DrawCurvedUpArrowShape,
    /* 105 curved down arrow */ DrawCurvedDownArrowShape,
    /* 106 cloud callout */ DrawCloudCalloutShape,
    /* 107 curved ribbon */ DrawEllipseRibbonShape,
    /* 108 curved ribbon 2 */ DrawEllipseRibbon2Shape,
    /* 109 flowchart process */ DrawRectangleShape,
    /* 110 flowchart decision */ DrawDiamondShape,
    /* 111 flowchart input/output */ DrawParallelogramShape,
    /* 112 flowchart predefined process */ DrawFlowChartPredefinedProcessShape,
    /* 113 flowchart internal storage */ DrawFlowChartInternalStorageShape,
    /* 114 flowchart document */ DrawFlowChartDocumentShape,
    /* 115 flowchart multidocument */ DrawFlowChartMultidocumentShape,
    /* 116 flowchart terminator */ DrawFlowChartTerminatorShape,
    /* 117 flowchart preparation */ DrawHexagonShape,
    /* 118 flowchart manual input */ DrawFlowChartManualInputShape,
    /* 119 flowchart manual operation */ DrawTrapezoidShape,
    /* 120 flowchart connector */ DrawEllipseShape,
    /* 121 flowchart punched card */ DrawFlowChartPunchedCardShape,
    /* 122 flowchart punched tape */ DrawFlowChartPunchedTapeShape,
    /* 123 flowchart summing junction */ DrawEllipseShape,
    /* 124 flowchart or */ DrawEllipseShape,
    /* 125 flowchart collate */ DrawFlowChartCollateShape,
    /* 126 flowchart sort */ DrawDiamondShape,
    /* 127 flowchart extract */ DrawIsocelesTriangleShape,
    /* 128 flowchart merge */ DrawFlowChartMergeShape,
    /* 129 flowchart offline storage */ NULL,
    /* 130 flowchart online storage */ DrawFlowChartOnlineStorageShape,
    /* 131 flowchart magnetic tape */ DrawFlowChartMagneticTapeShape,
    /* 132 flowchart magnetic disk */ DrawCanShape,
    /* 133 flowchart magnetic drum */ DrawFlowChartMagneticDrumShape,
    /* 134 flowchart display */ DrawFlowChartDisplayShape,
    /* 135 flowchart delay */ DrawFlowChartDelayShape,
    /* 136 text plain text */ NULL,
    /* 137 text stop */ NULL,
    /* 138 text triangle */ NULL,
    /* 139 text triangle inverted */ NULL,
    /* 140 text chevron */ NULL,
    /* 141 text chevron inverted */ NULL,
    /* 142 text ring inside */ NULL,
    /* 143 text ring outside */ NULL,
    /* 144 text arch up curve */ NULL,
    /* 145 text arch down curve */ NULL,
    /* 146 text circle curve */ NULL,
    /* 147 text button curve */ NULL,
    /* 148 text arch up pour */ NULL,
    /* 149 text arch down pour */ NULL,
    /* 150 text circle pour */ NULL,
    /* 151 text button pour */ NULL,
    /* 152 text curve up */ NULL,
    /* 153 text curve down */ NULL,
    /* 154 text cascade up */ NULL,
    /* 155 text cascade down */ NULL,
    /* 156 text wave 1 */ NULL,
    /* 157 text wave 2 */ NULL,
    /* 158 text wave 3 */ NULL,
    /* 159 text wave 4 */ NULL,
    /* 160 text inflate */ NULL,
    /* 161 text deflate */ NULL,
    /* 162 text inflate bottom */ NULL,
    /* 163 text deflate bottom */ NULL,
    /* 164 text inflate top */ NULL,
    /* 165 text deflate top */ NULL,
    /* 166 text deflate inflate */ NULL,
    /* 167 text deflate inflate deflate */ NULL,
    /* 168 text fade right */ NULL,
    /* 169 text fade left */ NULL,
    /* 170 text fade up */ NULL,
    /* 171 text fade down */ NULL,
    /* 172 text slant up */ NULL,
    /* 173 text slant down */ NULL,
    /* 174 text can up */ NULL,
    /* 175 text can down */ NULL,
    /* 176 flowchart alternate process */ DrawFlowChartAlternateProcessShape,
    /* 177 flowchart off-page connector */ DrawFlowChartOffpageConnectorShape,
    /* 178 callout 90 */ DrawCallout90Shape,
    /* 179 accent callout 90 */ DrawAccentCallout90Shape,
    /* 180 border callout 90 */ DrawBorderCallout90Shape,
    /* 181 accent border callout 90 */ DrawAccentBorderCallout90Shape,
    /* 182 left-right-up arrow */ DrawLeftRightUpArrowShape,
    /* 183 sun */ DrawSunShape,
    /* 184 moon */ DrawMoonShape,
    /* 185 bracket pair */ DrawBracketPairShape,
    /* 186 brace pair */ DrawBracePairShape,
    /* 187 seal 4 */ DrawSealShape,
    /* 188 double wave */ DrawDoubleWaveShape,
    /* 189 action button blank */ NULL,
    /* 190 action button home */ NULL,
    /* 191 action button help */ NULL,
    /* 192 action button information */ NULL,
    /* 193 action button forward/next */ NULL,
    /* 194 action button back/previous */ NULL,
    /* 195 action button end */ NULL,
    /* 196 action button beginning */ NULL,
    /* 197 action button return */ NULL,
    /* 198 action button document */ NULL,
    /* 199 action button sound */ NULL,
    /* 200 action button movie */ NULL,
    /* 201 host control */ NULL,
    /* 202 text box */ DrawRectangleShape,
};
static_assert(sizeof ShapeRendererTable / sizeof ShapeRendererTable[0] == SHAPE_TYPE_COUNT,
              "one renderer slot per preset shape type");

int IsOverhangingShapeType(int shapeType)
{
    switch (shapeType) {
    case 34: case 38: case 61: case 62: case 63: case 99: case 106:
        return 1;
    default:
        return (shapeType >= 41 && shapeType <= 52) || (shapeType >= 178 && shapeType <= 181);
    }
}

// ---------------------------------------------------------------------------
// Frame and painting
// ---------------------------------------------------------------------------

void FillShapeFrameSize(ShapeFrame* frame, const RECT* rect)
{
    int w = rect->right - rect->left, h = rect->bottom - rect->top;
    frame->width = w;
    frame->widthHalf = w / 2;
    frame->widthThird = (2 * w + 3) / 6;
    frame->widthQuarter = (w + 2) / 4;
    frame->widthFifth = (2 * w + 5) / 10;
    frame->widthSixth = (w + 3) / 6;
    frame->widthEighth = (w + 4) / 8;
    frame->widthTenth = (w + 5) / 10;
    frame->height = h;
    frame->heightHalf = h / 2;
    frame->heightThird = (2 * h + 3) / 6;
    frame->heightQuarter = (h + 2) / 4;
    frame->heightSixth = (h + 3) / 6;
    frame->heightFifth = (2 * h + 5) / 10;
    frame->heightEighth = (h + 4) / 8;
    frame->heightTenth = (h + 5) / 10;
}

ShapeMetrics GetShapeMetrics(const RECT* rect, const ShapeFrame* frame)
{
    ShapeMetrics s;
    s.L = rect->left;
    s.T = rect->top;
    s.R = rect->right;
    s.B = rect->bottom;
    s.w = frame->width;
    s.w2 = frame->widthHalf;
    s.w3 = frame->widthThird;
    s.w4 = frame->widthQuarter;
    s.w5 = frame->widthFifth;
    s.w6 = frame->widthSixth;
    s.w8 = frame->widthEighth;
    s.w10 = frame->widthTenth;
    s.h = frame->height;
    s.h2 = frame->heightHalf;
    s.h3 = frame->heightThird;
    s.h4 = frame->heightQuarter;
    s.h5 = frame->heightFifth;
    s.h6 = frame->heightSixth;
    s.h8 = frame->heightEighth;
    s.h10 = frame->heightTenth;
    s.m = s.w < s.h ? s.w : s.h;
    return s;
}

ShapeMetrics MakeShapeMetrics(int left, int top, int w, int h)
{
    RECT box = {left, top, left + w, top + h};
    ShapeFrame frame;
    FillShapeFrameSize(&frame, &box);
    return GetShapeMetrics(&box, &frame);
}

// The colour of a palette index of the current workbook, or the fallback for
// an index outside the 64 entries.
static COLORREF ResolvePaletteColour(int index, COLORREF fallback)
{
    if (index < 0 || index >= 64) return fallback;
    const Workbook* book = CurrentWorkbook();
    return book ? book->palette[index] : DefaultPalette[index];
}

// The colour of the object's text: its font's colour, black when automatic.
// An index beyond the font table (a file may hold one) stands for font 0.
static COLORREF ResolveObjectTextColour(const DrawingObject* object)
{
    const Workbook* book = CurrentWorkbook();
    if (!book || book->fontCount <= 0) return RGB(0, 0, 0);
    int index = object->font < book->fontCount ? object->font : 0;
    return ResolvePaletteColour(book->fonts[index].colour, RGB(0, 0, 0));
}

void PaintShape(const DrawingObject* object, HDC dc, const RECT* rect)
{
    ShapeFrame frame;
    memset(&frame, 0, sizeof frame);

    frame.lineOn = IsObjectLineOn(object);
    HPEN pen;
    if (frame.lineOn) {
        frame.lineColor = ResolvePaletteColour(GetObjectLineColor(object), RGB(0, 0, 0));
        pen = CreatePen(PS_SOLID, 1, frame.lineColor);
    } else {
        pen = CreatePen(PS_NULL, 1, 0);
    }
    frame.fillOn = IsObjectFillOn(object);
    HBRUSH brush = NULL;
    if (frame.fillOn) brush = CreateSolidBrush(ResolvePaletteColour(GetObjectFillColor(object), RGB(255, 255, 255)));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush ? (HGDIOBJ)brush : GetStockObject(NULL_BRUSH));

    frame.textRect = *rect;
    FillShapeFrameSize(&frame, rect);
    if (object->shapeType < SHAPE_TYPE_COUNT && ShapeRendererTable[object->shapeType]) {
        ShapeRendererTable[object->shapeType](dc, rect, object, &frame);
    }

    if (object->text) {
        COLORREF oldColour = SetTextColor(dc, ResolveObjectTextColour(object));
        DrawObjectText(dc, object->text, &frame.textRect);
        SetTextColor(dc, oldColour);
    }

    SelectObject(dc, oldBrush);
    if (brush) DeleteObject(brush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// ---------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------

int BuildCirclePoints(int a, int b, POINT* out)
{
    // Fixed point with 16 fraction bits, in 64 bits so that no radius overflows.
    if (a < 0) a = 0;
    if (b < 0) b = 0;
    int64_t x = (int64_t)a << 16, v = x >> 6;
    int64_t bb = (int64_t)b << 16, shrink = bb >> 13;
    int64_t u = bb - shrink - (shrink >> 14) - ((shrink >> 14) >> 13);
    int64_t y = 0;
    for (int k = 0; k <= 50; k++) {
        out[k].x = (LONG)((x + 32768) >> 16);
        out[k].y = (LONG)-((y + 32768) >> 16);
        v -= x >> 5;
        x += v >> 5;
        u -= y >> 5;
        y += u >> 5;
    }
    for (int k = 0; k <= 50; k++) {
        POINT p = out[k];
        out[101 - k].x = -p.x;
        out[101 - k].y = p.y;
        out[102 + k].x = -p.x;
        out[102 + k].y = -p.y;
        out[203 - k].x = p.x;
        out[203 - k].y = -p.y;
    }
    return CIRCLE_POINT_COUNT;
}

LONG TruncateToPixel(double value)
{
    volatile double rounded = value;
    return (LONG)rounded;
}

void ComputeEllipsePoint(int a, int b, double angle, POINT* out)
{
    const double twoPi = 2 * Pi;
    angle = angle >= 0 ? fmod(angle, twoPi) : twoPi - fmod(-angle, twoPi);
    if (angle >= twoPi) angle = 0;
    if (angle == 0) {
        out->x = a;
        out->y = 0;
        return;
    }
    if (angle == Pi / 2) {
        out->x = 0;
        out->y = -b;
        return;
    }
    if (angle == Pi) {
        out->x = -a;
        out->y = 0;
        return;
    }
    if (angle == 1.5 * Pi) {
        out->x = 0;
        out->y = b;
        return;
    }
    int64_t ab = (int64_t)a * b, aa = (int64_t)a * a, bb = (int64_t)b * b;
    if (ab == 0) {
        // A flat ellipse has no point off its axes: the centre stands in.
        out->x = 0;
        out->y = 0;
        return;
    }
    double t = tan(angle);
    LONG x = TruncateToPixel((double)ab / sqrt((double)aa * t * t + (double)bb) + 0.5);
    LONG y = TruncateToPixel((double)ab / sqrt((double)aa + (double)bb / (t * t)) + 0.5);
    if (angle < Pi / 2) {
        out->x = x;
        out->y = -y;
    } else if (angle < Pi) {
        out->x = -x;
        out->y = -y;
    } else if (angle < 1.5 * Pi) {
        out->x = -x;
        out->y = y;
    } else {
        out->x = x;
        out->y = y;
    }
}

// A direction in integer coordinates with y upward.
struct ArcDirection {
    int64_t x, y;
};

static int64_t CrossDirections(ArcDirection a, ArcDirection b)
{
    return a.x * b.y - a.y * b.x;
}

static int64_t DotDirections(ArcDirection a, ArcDirection b)
{
    return a.x * b.x + a.y * b.y;
}

// The direction of p seen from (cx, cy); the centre itself points down, as
// ComputeAtan2(0, 0) does.
static ArcDirection DirectionFromCentre(POINT p, int cx, int cy)
{
    ArcDirection d = {(int64_t)p.x - cx, (int64_t)cy - p.y};
    if (d.x == 0 && d.y == 0) d.y = -1;
    return d;
}

// 1 when q lies strictly inside the counter-clockwise sweep from u to v; u
// and v in the same direction sweep the whole way round.
static int IsInsideSweep(ArcDirection u, ArcDirection v, ArcDirection q)
{
    int64_t uv = CrossDirections(u, v);
    if (uv > 0) return CrossDirections(u, q) > 0 && CrossDirections(q, v) > 0;
    if (uv < 0) return !(CrossDirections(v, q) >= 0 && CrossDirections(q, u) >= 0);
    if (DotDirections(u, v) < 0) return CrossDirections(u, q) > 0;
    return !(CrossDirections(u, q) == 0 && DotDirections(u, q) > 0);
}

int BuildEllipseArcPoints(const RECT* rect, POINT p1, POINT p2, POINT* out)
{
    int width = rect->right - rect->left, height = rect->bottom - rect->top;
    int a = width > 0 ? (width - 1) >> 1 : 0, b = height > 0 ? (height - 1) >> 1 : 0;
    POINT circle[CIRCLE_POINT_COUNT];
    BuildCirclePoints(a, b, circle);
    int cx = rect->left + a, cy = rect->top + b;
    POINT e1, e2;
    ComputeEllipsePoint(a, b, ComputeAtan2(cy - p1.y, p1.x - cx), &e1);
    ComputeEllipsePoint(a, b, ComputeAtan2(cy - p2.y, p2.x - cx), &e2);
    // The circle points strictly inside the sweep from p1's direction to p2's,
    // decided exactly on integers, taken counter-clockwise from the first one.
    ArcDirection u = DirectionFromCentre(p1, cx, cy), v = DirectionFromCentre(p2, cx, cy);
    int inside[CIRCLE_POINT_COUNT], count = 0;
    for (int k = 0; k < CIRCLE_POINT_COUNT; k++) {
        inside[k] = IsInsideSweep(u, v, ArcDirection{circle[k].x, -circle[k].y});
        count += inside[k];
    }
    int first = 0;
    if (count < CIRCLE_POINT_COUNT) {
        while (first < CIRCLE_POINT_COUNT && !(inside[first] && !inside[(first + CIRCLE_POINT_COUNT - 1) % CIRCLE_POINT_COUNT])) first++;
    } else {
        // The whole way round with no point on p1's ray: start just past it.
        for (int k = 0; k < CIRCLE_POINT_COUNT; k++) {
            ArcDirection q = {circle[k].x, -circle[k].y};
            const POINT* before = &circle[(k + CIRCLE_POINT_COUNT - 1) % CIRCLE_POINT_COUNT];
            if (CrossDirections(ArcDirection{before->x, -before->y}, u) > 0 && CrossDirections(u, q) > 0 &&
                DotDirections(u, q) > 0) {
                first = k;
                break;
            }
        }
    }
    int n = 0;
    out[n++] = POINT{cx + e1.x, cy + e1.y};
    for (int step = 0; count > 0 && step < CIRCLE_POINT_COUNT; step++) {
        int k = (first + step) % CIRCLE_POINT_COUNT;
        if (!inside[k]) break;
        out[n++] = POINT{cx + circle[k].x, cy + circle[k].y};
    }
    out[n++] = POINT{cx + e2.x, cy + e2.y};
    return n;
}

void ReversePoints(POINT* points, int count)
{
    for (int i = 0, j = count - 1; i < j; i++, j--) {
        POINT t = points[i];
        points[i] = points[j];
        points[j] = t;
    }
}

int InterpolateYAtX(const POINT* points, int i, int x)
{
    const POINT* p0 = &points[i - 1];
    const POINT* p1 = &points[i];
    if (p0->x == p1->x) return p0->y;
    return p0->y + MulDiv(p1->y - p0->y, x - p0->x, p1->x - p0->x);
}

int InterpolateXAtY(const POINT* points, int i, int y)
{
    const POINT* p0 = &points[i - 1];
    const POINT* p1 = &points[i];
    if (p0->y == p1->y) return p0->x;
    return p0->x + MulDiv(p1->x - p0->x, y - p0->y, p1->y - p0->y);
}

void MapAdjustPointsToRect(const DrawingObject* object, const RECT* rect, POINT* pairs)
{
    for (int j = 0; j < 4; j++) {
        uint32_t value;
        if (GetShapeProperty(object, OP_ADJUST_FIRST + 2 * j, &value)) pairs[j].x = (int32_t)value;
        pairs[j].x = rect->left + MulDiv(rect->right - rect->left, pairs[j].x, 21600);
        if (GetShapeProperty(object, OP_ADJUST_FIRST + 2 * j + 1, &value)) pairs[j].y = (int32_t)value;
        pairs[j].y = rect->top + MulDiv(rect->bottom - rect->top, pairs[j].y, 21600);
    }
}

void FillRectNoOutline(HDC dc, const RECT* rect)
{
    HPEN pen = CreatePen(PS_NULL, 1, 0);
    HGDIOBJ old = SelectObject(dc, pen);
    Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void FillPolygonNoOutline(HDC dc, const POINT* points, int count)
{
    HPEN pen = CreatePen(PS_NULL, 1, 0);
    HGDIOBJ old = SelectObject(dc, pen);
    Polygon(dc, points, count);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void DrawShapeSegment(HDC dc, int x1, int y1, int x2, int y2)
{
    POINT segment[2] = {{x1, y1}, {x2, y2}};
    Polyline(dc, segment, 2);
}

int CopyCirclePoints(POINT* out, const POINT* circle, int first, int last, int cx, int cy)
{
    int step = last >= first ? 1 : -1, n = 0;
    for (int k = first;; k += step) {
        out[n].x = circle[k].x + cx;
        out[n].y = circle[k].y + cy;
        n++;
        if (k == last) break;
    }
    return n;
}

void DeflateShapeText(ShapeFrame* frame, int dx, int dy)
{
    InflateRect(&frame->textRect, -dx, -dy);
}

void InsetShapeTextForEllipse(ShapeFrame* frame)
{
    InflateRect(&frame->textRect, TruncateToPixel(0.5 - EllipseInsetFactor * frame->width),
                TruncateToPixel(0.5 - EllipseInsetFactor * frame->height));
}

void InsetShapeTextForCornerArc(ShapeFrame* frame, int d)
{
    int inset = TruncateToPixel(d * HalfRootTwo + 0.5);
    InflateRect(&frame->textRect, -inset, -inset);
}

// ---------------------------------------------------------------------------
// Freeform
// ---------------------------------------------------------------------------

int DrawFreeformShape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame* frame)
{
    uint32_t value;
    if (!GetShapeProperty(object, OP_VERTICES, &value) || !value) return 0;
    const uint8_t* block = (const uint8_t*)(uintptr_t)value;
    uint16_t count, elementSize;
    memcpy(&count, block, 2);
    memcpy(&elementSize, block + 4, 2);
    // Only packed 16-bit pairs are drawn; fewer than two points draw no line.
    if ((elementSize != 4 && elementSize != 0xFFF0) || count < 2) return 0;
    POINT* points = NULL;
    if (!AllocOrComplain(&points, (size_t)count * sizeof(POINT))) return 0;
    int w = frame->width, h = frame->height;
    for (int i = 0; i < count; i++) {
        uint16_t x, y;
        memcpy(&x, block + 6 + 4 * i, 2);
        memcpy(&y, block + 6 + 4 * i + 2, 2);
        points[i].x = rect->left + MulDiv(x, w - 1, 16384);
        points[i].y = rect->top + MulDiv(y, h - 1, 16384);
    }
    if (count % 3 == 1) PolyBezier(dc, points, count);
    else Polyline(dc, points, count);
    FreeAndNull(&points);
    return 1;
}
