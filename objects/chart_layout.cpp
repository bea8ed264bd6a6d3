// The chart pipeline: the drawing state of one pass (ChartLayout), the entry
// points DrawChart and RenderChart, and the title, legend and axis titles,
// each taking its band from the plot rectangle before the plot fills the rest.
// Also the small text and colour helpers every chart file uses.
#include "charts.h"
#include "../workbook/workbook.h"
#include "../workbook/values.h"
#include "../workbook/cells.h"
#include "../workbook/workbooks.h"

#include <stdio.h>
#include <string.h>

ChartLayoutRecord ChartLayout;

enum SpacingDirection { SPACING_HORIZONTAL, SPACING_VERTICAL };

static const struct {
    uint16_t screen;        // pixels on the screen
    SpacingDirection direction;     // which printer ratio scales it
} SpacingTable[] = {
    // screen  direction               index
    {2, SPACING_VERTICAL},          // SPACING_LEGEND_GAP
    {2, SPACING_VERTICAL},          // SPACING_HORIZONTAL_TITLE_GAP
    {2, SPACING_VERTICAL},          // SPACING_TITLE_GAP
    {0, SPACING_VERTICAL},          // SPACING_CATEGORY_LABEL_GAP
    {2, SPACING_VERTICAL},          // SPACING_BOTTOM_LABEL_GAP
    {0, SPACING_HORIZONTAL},        // SPACING_BAR_LABEL_GAP
    {2, SPACING_HORIZONTAL},        // SPACING_VALUE_LABEL_GAP
    {2, SPACING_HORIZONTAL},        // SPACING_SIDE_LEGEND_GAP
    {2, SPACING_HORIZONTAL},        // SPACING_VERTICAL_TITLE_GAP
    {2, SPACING_HORIZONTAL},        // SPACING_LEGEND_TEXT_GAP
    {5, SPACING_HORIZONTAL},        // SPACING_LEGEND_COLUMN_GAP
    {5, SPACING_VERTICAL},          // SPACING_LEGEND_ROW_GAP
    {4, SPACING_VERTICAL},          // SPACING_CATEGORY_TICK
    {3, SPACING_VERTICAL},          // SPACING_BOTTOM_TICK
    {4, SPACING_HORIZONTAL},        // SPACING_BAR_TICK
    {3, SPACING_HORIZONTAL},        // SPACING_VALUE_TICK
};
static_assert(sizeof SpacingTable / sizeof SpacingTable[0] == SPACING_COUNT, "one row per spacing value");

void SetChartSpacing(int xNumerator, int xDenominator, int yNumerator, int yDenominator)
{
    for (int i = 0; i < SPACING_COUNT; i++) {
        int value = SpacingTable[i].direction == SPACING_VERTICAL
                        ? MulDiv(SpacingTable[i].screen, yNumerator, yDenominator)
                        : MulDiv(SpacingTable[i].screen, xNumerator, xDenominator);
        ChartLayout.spacing[i] = (uint16_t)(value < 0 ? 0 : value);
    }
}

static int Spacing(ChartSpacing which)
{
    return ChartLayout.spacing[which];
}

// ---------------------------------------------------------------------------
// Fonts, colours and texts
// ---------------------------------------------------------------------------

static HFONT ChartFontHandle(int font)
{
    return ChartLayout.printing ? GetPrinterFont(font, ChartLayout.printerResolution) : GetFontHandle(font);
}

HFONT SelectChartFont(int font)
{
    HFONT handle = ChartFontHandle(font);
    if (!handle) return NULL;
    return (HFONT)SelectObject(ChartLayout.dc, handle);
}

void RestoreChartFont(HFONT previous)
{
    if (previous) SelectObject(ChartLayout.dc, previous);
}

COLORREF ChartColour(int index, int automatic)
{
    if (index < 0 || index >= 64) index = automatic;
    Workbook* book = CurrentWorkbook();
    return book ? book->palette[index] : DefaultPalette[index];
}

const WCHAR* ChartElementText(const CellValue* element)
{
    if (element->type == VAL_NUMBER) return NumberToText(element->number, 15);
    if (element->type == VAL_TEXT && element->text) return element->text;
    return L"";
}

double ChartElementNumber(const CellValue* element)
{
    if (element->type == VAL_NUMBER) return element->number;
    if (element->type == VAL_LOGICAL) return element->logical ? 1 : 0;
    return 0;
}

const WCHAR* ChartDataLabel(int flags, double v, const SeriesData* data, int j)
{
    flags &= 0x37;
    if (flags == 0x01) return NumberToText(v, 15);
    if (flags != 0x10 || data[0].categories.type != VAL_ARRAY) return NULL;
    const ArrayValue& categories = data[0].categories.array;
    if (j < 0 || j >= categories.rows * categories.columns) return NULL;
    const CellValue* element = &categories.items[j];
    if (element->type == VAL_NUMBER) return NumberToText(element->number, 15);
    if (element->type == VAL_TEXT && element->text) return element->text;
    return NULL;
}

static SIZE MeasureSpan(const WCHAR* text, int length)
{
    SIZE size = {0, 0};
    GetTextExtentPoint32W(ChartLayout.dc, text, length, &size);
    if (length == 0) {
        // An empty line still takes the font's height.
        TEXTMETRICW metrics;
        if (GetTextMetricsW(ChartLayout.dc, &metrics)) size.cy = metrics.tmHeight;
    }
    return size;
}

SIZE MeasureChartText(const WCHAR* text)
{
    return MeasureSpan(text, lstrlenW(text));
}

static void DrawSpan(int x, int y, const WCHAR* text, int length)
{
    SetTextColor(ChartLayout.dc, RGB(0, 0, 0));
    if (length > 0) TextOutW(ChartLayout.dc, x, y, text, length);
}

void DrawChartText(int x, int y, const WCHAR* text)
{
    DrawSpan(x, y, text, lstrlenW(text));
}

const WCHAR* ChartSeriesName(const ChartRecord* chart, int i)
{
    static WCHAR name[32];
    if (chart->series[i].name) return chart->series[i].name;
    swprintf(name, 32, L"Series%d", i + 1);
    return name;
}

// ---------------------------------------------------------------------------
// Title and legend
// ---------------------------------------------------------------------------

static void DrawChartTitle(const ChartRecord* chart)
{
    const WCHAR* text = chart->title;
    if ((!text || !text[0]) && chart->type == CHART_PIE && chart->seriesCount > 0) text = chart->series[0].name;
    if (!text || !text[0]) return;
    RECT* plot = &ChartLayout.plot;
    HFONT old = SelectChartFont(chart->titleFont);
    int start = 0;
    for (;;) {
        int end = start;
        while (text[end] && text[end] != 10) end++;
        SIZE size = MeasureSpan(text + start, end - start);
        DrawSpan(plot->left + (plot->right - plot->left - size.cx) / 2, plot->top, text + start, end - start);
        plot->top += size.cy;
        if (!text[end]) break;
        start = end + 1;
    }
    RestoreChartFont(old);
    plot->top += Spacing(SPACING_TITLE_GAP);
}

static SIZE DrawLegendEntry(int x, int y, int size, const WCHAR* text, int outline, int fill)
{
    HDC dc = ChartLayout.dc;
    HPEN pen = CreatePen(PS_SOLID, 1, ChartColour(outline, 8));
    HBRUSH brush = CreateSolidBrush(ChartColour(fill, 9));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Rectangle(dc, x, y, x + size, y + size);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
    DrawChartText(x + size + Spacing(SPACING_LEGEND_TEXT_GAP), y, text);
    return MeasureChartText(text);
}

// One legend entry as the chart lists it.
struct LegendItem {
    const WCHAR* text;
    int outline;
    int fill;
};

// Entry i of the legend: a category of the first series for pies and
// doughnuts (the slices' automatic colours), else series i.
static LegendItem GetLegendItem(const ChartRecord* chart, const SeriesData* data, int i)
{
    LegendItem item;
    if (chart->type == CHART_PIE || chart->type == CHART_DOUGHNUT) {
        item.text = ChartElementText(&data[0].categories.array.items[i]);
        item.outline = 8;
        item.fill = 24 + i % 8;
        return item;
    }
    const ChartSeries* series = &chart->series[i];
    item.text = ChartSeriesName(chart, i);
    item.outline = series->lineColour;
    int filled = chart->type == CHART_COLUMN || chart->type == CHART_BAR || chart->type == CHART_AREA;
    item.fill = filled ? series->fillColour : series->lineColour;
    return item;
}

static int CountLegendItems(const ChartRecord* chart, const SeriesData* data)
{
    if (chart->type != CHART_PIE && chart->type != CHART_DOUGHNUT) return chart->seriesCount;
    if (!chart->series[0].categories || data[0].categories.type != VAL_ARRAY) return 0;
    return data[0].categories.array.rows * data[0].categories.array.columns;
}

void DrawLegend(const ChartRecord* chart, const SeriesData* data)
{
    if (!chart->legendShown || chart->seriesCount <= 0 || !data) return;
    if (chart->type < CHART_COLUMN || chart->type > CHART_RADAR) return;
    int n = CountLegendItems(chart, data);
    if (n <= 0) return;
    int pie = chart->type == CHART_PIE || chart->type == CHART_DOUGHNUT;
    HFONT old = SelectChartFont(chart->legendFont);
    int widest = 0, sum = 0, h = 0;
    for (int i = 0; i < n; i++) {
        // Item texts may live in a shared buffer: measure each before fetching the next.
        SIZE size = MeasureChartText(GetLegendItem(chart, data, i).text);
        if (size.cx > widest) widest = size.cx;
        sum += size.cx;
        if (!pie || size.cy > h) h = size.cy;
    }
    int textGap = Spacing(SPACING_LEGEND_TEXT_GAP);
    int rowGap = Spacing(SPACING_LEGEND_ROW_GAP), columnGap = Spacing(SPACING_LEGEND_COLUMN_GAP);
    int stackedHeight = n * h + (n - 1) * rowGap;
    int rowWidth = sum + n * (h + textGap) + (n - 1) * columnGap;
    int position = chart->legendPosition;
    // A position the file format does not know is drawn at the bottom.
    if (position < 0 || position > 4) position = 0;
    int stacked = position == 1 || position == 3 || position == 4;
    RECT* plot = &ChartLayout.plot;
    int sideWidth = Spacing(SPACING_SIDE_LEGEND_GAP) + textGap + h + widest;
    int x = 0, y = 0;
    switch (position) {
    case 0:
        x = plot->left + (plot->right - plot->left - rowWidth) / 2;
        y = plot->bottom - h;
        plot->bottom -= h + Spacing(SPACING_LEGEND_GAP);
        break;
    case 1:
        x = plot->right - textGap - h - widest;
        y = plot->top;
        plot->top += stackedHeight;
        plot->right -= sideWidth;
        break;
    case 2:
        x = plot->left + (plot->right - plot->left - rowWidth) / 2;
        y = plot->top;
        plot->top += h + Spacing(SPACING_LEGEND_GAP);
        break;
    case 3:
        x = plot->right - textGap - h - widest;
        y = plot->top + (plot->bottom - plot->top - stackedHeight) / 2;
        plot->right -= sideWidth;
        break;
    case 4:
        x = plot->left;
        y = plot->top + (plot->bottom - plot->top - stackedHeight) / 2;
        plot->left += sideWidth;
        break;
    }
    for (int i = 0; i < n; i++) {
        LegendItem item = GetLegendItem(chart, data, i);
        SIZE size = DrawLegendEntry(x, y, h, item.text, item.outline, item.fill);
        if (stacked) y += h + rowGap;
        else x += h + textGap + size.cx + columnGap;
    }
    RestoreChartFont(old);
}

// ---------------------------------------------------------------------------
// Axis titles
// ---------------------------------------------------------------------------

// A 32-bit top-down DIB section of w x h selected into a new memory device.
struct TitleBitmap {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;
    uint32_t* pixels;
};

static int CreateTitleBitmap(TitleBitmap* out, int w, int h)
{
    BITMAPINFO info;
    memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = NULL;
    out->bitmap = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    if (!out->bitmap) return 0;
    out->dc = CreateCompatibleDC(NULL);
    if (!out->dc) {
        DeleteObject(out->bitmap);
        return 0;
    }
    out->previous = SelectObject(out->dc, out->bitmap);
    out->pixels = (uint32_t*)bits;
    return 1;
}

static void DeleteTitleBitmap(TitleBitmap* bitmap)
{
    SelectObject(bitmap->dc, bitmap->previous);
    DeleteDC(bitmap->dc);
    DeleteObject(bitmap->bitmap);
}

void DrawVerticalAxisTitle(const ChartRecord* chart)
{
    const ChartAxis* axis = chart->type == CHART_BAR ? &chart->categoryAxis : &chart->valueAxis;
    if (!axis->title || !axis->title[0]) return;
    RECT* plot = &ChartLayout.plot;
    HFONT old = SelectChartFont(axis->titleFont);
    SIZE size = MeasureChartText(axis->title);
    RestoreChartFont(old);
    int w = size.cx, h = size.cy;
    if (w > 0 && h > 0) {
        TitleBitmap flat, turned;
        if (CreateTitleBitmap(&flat, w, h)) {
            if (CreateTitleBitmap(&turned, h, w)) {
                PatBlt(flat.dc, 0, 0, w, h, WHITENESS);
                HFONT font = ChartFontHandle(axis->titleFont);
                HGDIOBJ oldFont = font ? SelectObject(flat.dc, font) : NULL;
                SetBkMode(flat.dc, TRANSPARENT);
                SetTextColor(flat.dc, RGB(0, 0, 0));
                TextOutW(flat.dc, 0, 0, axis->title, lstrlenW(axis->title));
                if (oldFont) SelectObject(flat.dc, oldFont);
                GdiFlush();
                // A quarter turn counter-clockwise: the text reads upward.
                for (int y = 0; y < h; y++) {
                    for (int x = 0; x < w; x++) turned.pixels[(w - 1 - x) * h + y] = flat.pixels[y * w + x];
                }
                BitBlt(ChartLayout.dc, plot->left, plot->top + (plot->bottom - plot->top - w) / 2, h, w, turned.dc, 0,
                       0, SRCCOPY);
                DeleteTitleBitmap(&turned);
            }
            DeleteTitleBitmap(&flat);
        }
    }
    plot->left += h + Spacing(SPACING_VERTICAL_TITLE_GAP);
}

void DrawHorizontalAxisTitle(const ChartRecord* chart)
{
    const ChartAxis* axis = chart->type == CHART_BAR ? &chart->valueAxis : &chart->categoryAxis;
    if (!axis->title || !axis->title[0]) return;
    RECT* plot = &ChartLayout.plot;
    HFONT old = SelectChartFont(axis->titleFont);
    SIZE size = MeasureChartText(axis->title);
    DrawChartText(plot->left + (plot->right - plot->left - size.cx) / 2, plot->bottom - size.cy, axis->title);
    RestoreChartFont(old);
    plot->bottom -= size.cy + Spacing(SPACING_HORIZONTAL_TITLE_GAP);
}

// ---------------------------------------------------------------------------
// The pipeline
// ---------------------------------------------------------------------------

void RenderChart(ChartRecord* chart)
{
    // A message box or macro run during a pass could start another chart on
    // the same process-wide state; the nested pass is refused.
    if (ChartLayout.busy) return;
    ChartLayout.busy = 1;
    SeriesData* data = chart->seriesCount > 0 ? ResolveSeriesData(chart) : NULL;
    int type = chart->type;
    int circular = type == CHART_PIE || type == CHART_DOUGHNUT;
    int n = 0;
    if (data) {
        if (!circular) ScaleAxis(&n, chart, data, AXIS_VALUE);
        if (type == CHART_SCATTER) {
            int xCount;
            ScaleAxis(&xCount, chart, data, AXIS_X);
        }
    }
    DrawChartTitle(chart);
    DrawLegend(chart, data);
    if (!circular && type != CHART_RADAR) {
        DrawVerticalAxisTitle(chart);
        DrawHorizontalAxisTitle(chart);
    }
    if (data) {
        switch (type) {
        case CHART_COLUMN: PlotColumns(chart, data, n); break;
        case CHART_BAR: PlotBars(chart, data, n); break;
        case CHART_LINE: PlotLines(chart, data, n); break;
        case CHART_PIE:
        case CHART_DOUGHNUT: PlotPie(chart, data); break;
        case CHART_SCATTER: PlotScatter(chart, data); break;
        case CHART_AREA: PlotArea(chart, data, n); break;
        case CHART_RADAR: PlotRadar(chart, data, n); break;
        default: break;
        }
    }
    FreeSeriesData(chart, data);
    ChartLayout.busy = 0;
}

void DrawChart(HDC dc, ChartRecord* chart, const RECT* rect)
{
    if (ChartLayout.busy) return;
    SetChartSpacing(1, 1, 1, 1);
    FillRect(dc, rect, (HBRUSH)GetStockObject(WHITE_BRUSH));
    ChartLayout.plot = *rect;
    InflateRect(&ChartLayout.plot, -5, -5);
    ChartLayout.printing = 0;
    ChartLayout.printerResolution = 0;
    ChartLayout.dc = dc;
    // Labels placed by the rules may reach past the chart; nothing is drawn
    // outside its rectangle, and the caller's device state comes back unchanged.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, rect->left, rect->top, rect->right, rect->bottom);
    SetBkMode(dc, TRANSPARENT);
    RenderChart(chart);
    RestoreDC(dc, saved);
}
