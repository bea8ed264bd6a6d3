// Cell edges in the thirteen border line styles and rectangles in the fill
// patterns. DrawHorizontalBorder, DrawVerticalBorder, FillCellPattern, and the
// pens and brushes a paint keeps (BeginPaintTools). Widths and dash lengths are
// device pixels at every zoom, and dashes follow the absolute coordinate along
// the edge, so neighbouring edges join seamlessly.
#include "window/grid_painting.h"
#include "window/main_window.h"
#include "workbook/workbooks.h"

// Which lines of an edge a style draws, counted back from the boundary: the
// primary line just before it, the second line before that, and the spill
// line on the boundary itself (drawn only when the caller allows spill).
enum BorderLineBit { LINE_PRIMARY = 1, LINE_SECOND = 2, LINE_SPILL = 4 };

// A pixel at coordinate t along the edge is set when t mod longPeriod <
// longOn, or t mod shortPeriod < shortOn; a long period of 0 is a solid line.
struct BorderDash {
    int longPeriod, longOn, shortPeriod, shortOn;
};

struct BorderStyleEntry {
    uint8_t lines;      // BorderLineBit
    BorderDash dash;    // for every line the style draws
};

// clang-format off
static const BorderStyleEntry BorderStyles[] = {
    // lines,                                   dash {long period, on, short period, on}
    /* 0 none */               {0,                                    {0, 0, 0, 0}},
    /* 1 thin */               {LINE_PRIMARY,                         {0, 0, 0, 0}},
    /* 2 medium */             {LINE_PRIMARY | LINE_SECOND,           {0, 0, 0, 0}},
    /* 3 dashed */             {LINE_PRIMARY,                         {4, 3, 0, 0}},
    /* 4 dotted */             {LINE_PRIMARY,                         {4, 2, 0, 0}},
    /* 5 thick */              {LINE_PRIMARY | LINE_SECOND | LINE_SPILL, {0, 0, 0, 0}},
    /* 6 double */             {LINE_SECOND | LINE_SPILL,             {0, 0, 0, 0}},
    /* 7 hair */               {LINE_PRIMARY,                         {2, 1, 0, 0}},
    /* 8 medium dashed */      {LINE_PRIMARY | LINE_SECOND,           {12, 9, 0, 0}},
    /* 9 dash-dot */           {LINE_PRIMARY,                         {18, 9, 6, 3}},
    /* 10 medium dash-dot */   {LINE_PRIMARY | LINE_SECOND,           {18, 9, 6, 3}},
    /* 11 dash-dot-dot */      {LINE_PRIMARY,                         {24, 9, 6, 3}},
    /* 12 medium dash-dot-dot */ {LINE_PRIMARY | LINE_SECOND,         {24, 9, 6, 3}},
};
// clang-format on
static_assert(sizeof(BorderStyles) / sizeof(BorderStyles[0]) == 13, "one row per style 0 to 12");

enum { BORDER_SLANTED_DASH_DOT = 13 };

// The slanted dash-dot style: two dash-dot lines, the second shifted along the
// edge; its dashes differ between the two directions.
struct SlantedDash {
    BorderDash dash;
    int secondShift;    // the second line tests t - secondShift
};
static const SlantedDash SlantedHorizontal = {{18, 10, 6, 4}, 2};
static const SlantedDash SlantedVertical = {{18, 11, 6, 5}, 1};

// The solid pens and brushes of the paint in progress, one per colour, made at
// first use. A grid shows few colours, and making and deleting a GDI object
// for every edge and fill of every cell was most of the cost of a paint.
enum { PAINT_TOOL_SLOTS = 32 };
struct PaintToolSet {
    int depth;  // BeginPaintTools calls not yet ended; 0 = none kept
    int penCount, brushCount;
    COLORREF penColours[PAINT_TOOL_SLOTS];
    HPEN pens[PAINT_TOOL_SLOTS];
    COLORREF brushColours[PAINT_TOOL_SLOTS];
    HBRUSH brushes[PAINT_TOOL_SLOTS];
    int fontCount;
    HFONT fonts[PAINT_TOOL_SLOTS];
    int fontHeights[PAINT_TOOL_SLOTS];  // tmHeight of the font, pixels
};
static PaintToolSet PaintTools;

void BeginPaintTools()
{
    PaintTools.depth++;
}

void EndPaintTools()
{
    if (PaintTools.depth == 0 || --PaintTools.depth > 0) return;
    for (int i = 0; i < PaintTools.penCount; i++) DeleteObject(PaintTools.pens[i]);
    for (int i = 0; i < PaintTools.brushCount; i++) DeleteObject(PaintTools.brushes[i]);
    PaintTools.penCount = PaintTools.brushCount = PaintTools.fontCount = 0;
}

int TakeFontHeight(HDC dc, HFONT font)
{
    for (int i = 0; i < PaintTools.fontCount; i++) {
        if (PaintTools.fonts[i] == font) return PaintTools.fontHeights[i];
    }
    TEXTMETRICW metrics;
    int height = GetTextMetricsW(dc, &metrics) ? metrics.tmHeight : 0;
    if (PaintTools.depth > 0 && PaintTools.fontCount < PAINT_TOOL_SLOTS) {
        PaintTools.fonts[PaintTools.fontCount] = font;
        PaintTools.fontHeights[PaintTools.fontCount++] = height;
    }
    return height;
}

HPEN TakeSolidPen(COLORREF colour)
{
    for (int i = 0; i < PaintTools.penCount; i++) {
        if (PaintTools.penColours[i] == colour) return PaintTools.pens[i];
    }
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    if (pen && PaintTools.depth > 0 && PaintTools.penCount < PAINT_TOOL_SLOTS) {
        PaintTools.penColours[PaintTools.penCount] = colour;
        PaintTools.pens[PaintTools.penCount++] = pen;
    }
    return pen;
}

void ReleaseSolidPen(HPEN pen)
{
    for (int i = 0; i < PaintTools.penCount; i++) {
        if (PaintTools.pens[i] == pen) return;
    }
    if (pen) DeleteObject(pen);
}

static HBRUSH TakeSolidBrush(COLORREF colour)
{
    for (int i = 0; i < PaintTools.brushCount; i++) {
        if (PaintTools.brushColours[i] == colour) return PaintTools.brushes[i];
    }
    HBRUSH brush = CreateSolidBrush(colour);
    if (brush && PaintTools.depth > 0 && PaintTools.brushCount < PAINT_TOOL_SLOTS) {
        PaintTools.brushColours[PaintTools.brushCount] = colour;
        PaintTools.brushes[PaintTools.brushCount++] = brush;
    }
    return brush;
}

static void ReleaseSolidBrush(HBRUSH brush)
{
    for (int i = 0; i < PaintTools.brushCount; i++) {
        if (PaintTools.brushes[i] == brush) return;
    }
    if (brush) DeleteObject(brush);
}

// Index 64 is automatic (black); an index with no palette entry draws black too.
static COLORREF BorderColour(uint8_t index)
{
    Workbook* book = CurrentWorkbook();
    if (index >= 64 || !book) return RGB(0, 0, 0);
    return book->palette[index];
}

static int DashSet(const BorderDash* dash, int t)
{
    if (!dash->longPeriod) return 1;
    if (t % dash->longPeriod < dash->longOn) return 1;
    return dash->shortPeriod && t % dash->shortPeriod < dash->shortOn;
}

// One line of an edge: along the axis from `from` to `to` inclusive at the
// cross coordinate `at`; horizontal lines run along x.
struct BorderLine {
    int from, to, at;
    int horizontal;
};

static void DrawSolidBorderLine(HDC dc, const BorderLine* line, HPEN pen)
{
    SelectObject(dc, pen);
    if (line->horizontal) {
        MoveToEx(dc, line->from, line->at, NULL);
        LineTo(dc, line->to + 1, line->at);
    } else {
        MoveToEx(dc, line->at, line->from, NULL);
        LineTo(dc, line->at, line->to + 1);
    }
}

static void DrawDashedBorderLine(HDC dc, const BorderLine* line, const BorderDash* dash, int shift, COLORREF colour)
{
    for (int t = line->from; t <= line->to; t++) {
        if (!DashSet(dash, t - shift)) continue;
        if (line->horizontal) SetPixelV(dc, t, line->at, colour);
        else SetPixelV(dc, line->at, t, colour);
    }
}

// The shared walk of both directions: boundary is y for a horizontal edge and
// x for a vertical one.
static void DrawBorder(HDC dc, int from, int to, int boundary, uint8_t style, uint8_t colourIndex,
                       BorderSpillFlag spill, int horizontal)
{
    if (from > to || style == 0 || style > BORDER_SLANTED_DASH_DOT) return;
    COLORREF colour = BorderColour(colourIndex);
    if (style == BORDER_SLANTED_DASH_DOT) {
        const SlantedDash* slanted = horizontal ? &SlantedHorizontal : &SlantedVertical;
        BorderLine primary = {from, to, boundary - 1, horizontal};
        BorderLine second = {from, to, boundary - 2, horizontal};
        DrawDashedBorderLine(dc, &primary, &slanted->dash, 0, colour);
        DrawDashedBorderLine(dc, &second, &slanted->dash, slanted->secondShift, colour);
        return;
    }
    const BorderStyleEntry* entry = &BorderStyles[style];
    static const struct {
        uint8_t bit;
        int offset;
    } lines[] = {{LINE_SECOND, -2}, {LINE_PRIMARY, -1}, {LINE_SPILL, 0}};
    HPEN pen = NULL;
    for (const auto& which : lines) {
        if (!(entry->lines & which.bit)) continue;
        if (which.bit == LINE_SPILL && spill != BORDER_SPILL) continue;
        BorderLine line = {from, to, boundary + which.offset, horizontal};
        if (entry->dash.longPeriod) {
            DrawDashedBorderLine(dc, &line, &entry->dash, 0, colour);
            continue;
        }
        if (!pen) pen = TakeSolidPen(colour);
        if (pen) DrawSolidBorderLine(dc, &line, pen);
    }
    if (pen) {
        SelectObject(dc, GetStockObject(BLACK_PEN));
        ReleaseSolidPen(pen);
    }
}

void DrawBorderEdges(HDC dc, const BorderEdge* edges, int count, BorderDirection direction)
{
    // Solid lines of one colour go to the device in one call; a dashed edge
    // is drawn pixel by pixel as DrawBorder draws it.
    enum { BATCH_LINES = 128 };
    POINT points[2 * BATCH_LINES];
    DWORD counts[BATCH_LINES];
    uint8_t done[BORDER_EDGE_BATCH] = {};
    if (count > BORDER_EDGE_BATCH) count = BORDER_EDGE_BATCH;
    int horizontal = direction == BORDER_HORIZONTAL;
    for (int i = 0; i < count; i++) {
        const BorderEdge* edge = &edges[i];
        if (done[i]) continue;
        int style = edge->style;
        if (edge->from > edge->to || style == 0 || style > BORDER_SLANTED_DASH_DOT) continue;
        if (style == BORDER_SLANTED_DASH_DOT || BorderStyles[style].dash.longPeriod) {
            DrawBorder(dc, edge->from, edge->to, edge->boundary, edge->style, edge->colour, BORDER_NO_SPILL,
                       horizontal);
            continue;
        }
        COLORREF colour = BorderColour(edge->colour);
        HPEN pen = TakeSolidPen(colour);
        if (!pen) continue;
        SelectObject(dc, pen);
        int lines = 0;
        for (int j = i; j < count; j++) {
            const BorderEdge* other = &edges[j];
            int otherStyle = other->style;
            if (done[j] || other->from > other->to || otherStyle == 0 || otherStyle > BORDER_SLANTED_DASH_DOT ||
                otherStyle == BORDER_SLANTED_DASH_DOT || BorderStyles[otherStyle].dash.longPeriod ||
                BorderColour(other->colour) != colour) {
                continue;
            }
            done[j] = 1;
            static const struct {
                uint8_t bit;
                int offset;
            } offsets[] = {{LINE_SECOND, -2}, {LINE_PRIMARY, -1}};
            for (const auto& which : offsets) {
                if (!(BorderStyles[otherStyle].lines & which.bit)) continue;
                if (lines == BATCH_LINES) {
                    PolyPolyline(dc, points, counts, (DWORD)lines);
                    lines = 0;
                }
                int at = other->boundary + which.offset;
                POINT* line = &points[2 * lines];
                line[0] = horizontal ? POINT{other->from, at} : POINT{at, other->from};
                line[1] = horizontal ? POINT{other->to + 1, at} : POINT{at, other->to + 1};
                counts[lines++] = 2;
            }
        }
        if (lines) PolyPolyline(dc, points, counts, (DWORD)lines);
        SelectObject(dc, GetStockObject(BLACK_PEN));
        ReleaseSolidPen(pen);
    }
}

void DrawHorizontalBorder(HDC dc, int x1, int x2, int y, uint8_t style, uint8_t colour, BorderSpillFlag spill)
{
    DrawBorder(dc, x1, x2, y, style, colour, spill, 1);
}

void DrawVerticalBorder(HDC dc, int x, int y1, int y2, uint8_t style, uint8_t colour, BorderSpillFlag spill)
{
    DrawBorder(dc, y1, y2, x, style, colour, spill, 0);
}

void FillCellPattern(HDC dc, int pattern, const RECT* rect, COLORREF patternColour, COLORREF background)
{
    // Patterns beyond the seventeen brushes (a value from a file) fill solid.
    HBRUSH brush = pattern >= 2 && pattern < 2 + PATTERN_BRUSH_COUNT ? ViewDrawingTools.patternBrushes[pattern - 2]
                                                                     : NULL;
    if (brush) {
        COLORREF text = SetTextColor(dc, patternColour);
        COLORREF back = SetBkColor(dc, background);
        FillRect(dc, rect, brush);
        SetTextColor(dc, text);
        SetBkColor(dc, back);
        return;
    }
    HBRUSH solid = TakeSolidBrush(background);
    if (!solid) return;
    FillRect(dc, rect, solid);
    ReleaseSolidBrush(solid);
}
