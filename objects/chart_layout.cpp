// The chart pipeline: the drawing state of one pass (ChartLayout), the entry
// points DrawChart and RenderChart, and the title, legend and axis titles,
// each taking its band from the plot rectangle before the plot fills the rest.
#include "objects/charts.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"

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
// Title and legend
// ---------------------------------------------------------------------------

// The end of the first wrapped line of text[start, end) that fits `width`
// in the font the device context holds: after the last word that fits, else
// as many characters as fit (at least one). *next is where the following
// wrapped line starts, past the spaces between.
static int WrapSpan(const WCHAR* text, int start, int end, int width, int* next)
{
    int length = end - start, fit = length;
    SIZE size;
    if (width > 0 && !GetTextExtentExPointW(ChartLayout.dc, text + start, length, width, &fit, NULL, &size))
        fit = length;
    if (fit >= length) {
        *next = end;
        return end;
    }
    int cut = start + fit;
    int space = cut;
    while (space > start && text[space] != L' ') space--;
    int lineEnd = space > start ? space : fit > 0 ? cut : start + 1;
    int following = lineEnd;
    while (following < end && text[following] == L' ') following++;
    *next = following;
    return lineEnd;
}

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
        // A line wider than the chart is wrapped between words, so that none of it is lost.
        for (int wrapped = start;;) {
            int next;
            int wrappedEnd = WrapSpan(text, wrapped, end, plot->right - plot->left, &next);
            SIZE size = MeasureChartSpan(text + wrapped, wrappedEnd - wrapped);
            // A chart too low for the whole title shows the lines that fit whole.
            if (plot->top + size.cy > plot->bottom) break;
            DrawChartSpan(plot->left + (plot->right - plot->left - size.cx) / 2, plot->top, text + wrapped,
                     wrappedEnd - wrapped);
            plot->top += size.cy;
            if (next >= end) break;
            wrapped = next;
        }
        if (!text[end]) break;
        start = end + 1;
    }
    RestoreChartFont(old);
    plot->top += Spacing(SPACING_TITLE_GAP);
}

// A legend square of `size` pixels at (x, y) in its outline and fill (automatic:
// palette 8 and 9), and its text beside it.
static void DrawLegendEntry(int x, int y, int size, const WCHAR* text, int outline, int fill)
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
}

// One legend entry as the chart lists it.
struct LegendItem {
    const WCHAR* text;
    int outline;
    int fill;
};

// Entry i of the legend in the colours its shapes are drawn with: a category
// of the first series for pies (slice i), else series i (ring i of a doughnut).
static LegendItem GetLegendItem(const ChartRecord* chart, const SeriesData* data, int i)
{
    LegendItem item;
    if (chart->type == CHART_PIE) {
        item.text = ChartElementText(&data[0].categories.array.items[i]);
        item.outline = SliceOutlineIndex(&data[0]);
        item.fill = SliceFillIndex(chart, data, 0, i);
        return item;
    }
    item.text = ChartSeriesName(chart, i);
    if (chart->type == CHART_DOUGHNUT) {
        item.outline = SliceOutlineIndex(&data[i]);
        item.fill = SliceFillIndex(chart, data, i, 0);
        return item;
    }
    item.outline = SeriesLineIndex(chart, data, i);
    item.fill = IsFilledChart(chart->type) ? SeriesFillIndex(data, i) : item.outline;
    return item;
}

// The width of entry i in a top or bottom legend: its square, gap and text.
static int MeasureLegendEntry(const ChartRecord* chart, const SeriesData* data, int i, int h)
{
    return h + Spacing(SPACING_LEGEND_TEXT_GAP) + MeasureChartText(GetLegendItem(chart, data, i).text).cx;
}

// The row of a top or bottom legend that starts at entry `first`: the entries
// that fit `width` side by side (at least one); gives the entry after the row
// and the row's width.
static int FindLegendRowEnd(const ChartRecord* chart, const SeriesData* data, int first, int n, int h, int width,
                            int* rowWidth)
{
    int columnGap = Spacing(SPACING_LEGEND_COLUMN_GAP);
    int used = MeasureLegendEntry(chart, data, first, h);
    int i = first + 1;
    for (; i < n; i++) {
        int next = MeasureLegendEntry(chart, data, i, h);
        if (used + columnGap + next > width) break;
        used += columnGap + next;
    }
    *rowWidth = used;
    return i;
}

static int CountLegendItems(const ChartRecord* chart, const SeriesData* data)
{
    if (chart->type != CHART_PIE) return chart->seriesCount;
    if (!chart->series[0].categories || data[0].categories.type != VAL_ARRAY) return 0;
    return data[0].categories.array.rows * data[0].categories.array.columns;
}

// Draws a legend entry when the whole of it, square and text, lies inside
// `room`: an entry that cannot be read whole is left out.
static void DrawLegendEntryInside(const RECT* room, int x, int y, int h, const LegendItem* item)
{
    int width = h + Spacing(SPACING_LEGEND_TEXT_GAP) + MeasureChartText(item->text).cx;
    if (x < room->left || y < room->top || x + width > room->right || y + h > room->bottom) return;
    DrawLegendEntry(x, y, h, item->text, item->outline, item->fill);
}

void DrawLegend(const ChartRecord* chart, const SeriesData* data)
{
    if (!chart->legendShown || chart->seriesCount <= 0 || !data) return;
    if (chart->type < CHART_COLUMN || chart->type > CHART_RADAR) return;
    int n = CountLegendItems(chart, data);
    if (n <= 0) return;
    int pie = chart->type == CHART_PIE;
    HFONT old = SelectChartFont(chart->legendFont);
    int widest = 0, h = 0;
    for (int i = 0; i < n; i++) {
        // Item texts may live in a shared buffer: measure each before fetching the next.
        SIZE size = MeasureChartText(GetLegendItem(chart, data, i).text);
        if (size.cx > widest) widest = size.cx;
        if (!pie || size.cy > h) h = size.cy;
    }
    int textGap = Spacing(SPACING_LEGEND_TEXT_GAP);
    int rowGap = Spacing(SPACING_LEGEND_ROW_GAP), columnGap = Spacing(SPACING_LEGEND_COLUMN_GAP);
    int position = chart->legendPosition;
    // A position the file format does not know is drawn at the bottom.
    if (position < 0 || position > 4) position = 0;
    RECT* plot = &ChartLayout.plot;
    const RECT room = *plot;
    int width = plot->right - plot->left;
    if (position == 0 || position == 2) {
        // Side by side, in as many centred rows as the width needs.
        int rows = 0, rowWidth;
        for (int first = 0; first < n; rows++) first = FindLegendRowEnd(chart, data, first, n, h, width, &rowWidth);
        int bandHeight = rows * h + (rows - 1) * rowGap;
        int y = position == 0 ? plot->bottom - bandHeight : plot->top;
        int left = plot->left;
        if (position == 0) plot->bottom -= bandHeight + Spacing(SPACING_LEGEND_GAP);
        else plot->top += bandHeight + Spacing(SPACING_LEGEND_GAP);
        for (int first = 0; first < n; y += h + rowGap) {
            int end = FindLegendRowEnd(chart, data, first, n, h, width, &rowWidth);
            int x = left + (width - rowWidth) / 2;
            for (int i = first; i < end; i++) {
                LegendItem item = GetLegendItem(chart, data, i);
                DrawLegendEntryInside(&room, x, y, h, &item);
                x += MeasureLegendEntry(chart, data, i, h) + columnGap;
            }
            first = end;
        }
        RestoreChartFont(old);
        return;
    }
    // Stacked, in as many columns as the height needs and the width holds.
    int pitch = h + rowGap;
    int entryWidth = h + textGap + widest;
    int rowsFit = pitch > 0 ? (plot->bottom - plot->top + rowGap) / pitch : n;
    if (rowsFit < 1) rowsFit = 1;
    int columnsFit = entryWidth + columnGap > 0 ? (width + columnGap) / (entryWidth + columnGap) : 1;
    int columns = (n + rowsFit - 1) / rowsFit;
    if (columns > columnsFit) columns = columnsFit > 1 ? columnsFit : 1;
    int rows = (n + columns - 1) / columns;
    if (rows > rowsFit) rows = rowsFit;
    int bandWidth = columns * entryWidth + (columns - 1) * columnGap;
    int stackedHeight = rows * h + (rows - 1) * rowGap;
    int x = position == 4 ? plot->left : plot->right - bandWidth;
    int y = position == 1 ? plot->top : plot->top + (plot->bottom - plot->top - stackedHeight) / 2;
    if (position == 1) plot->top += stackedHeight;
    if (position == 4) plot->left += bandWidth + Spacing(SPACING_SIDE_LEGEND_GAP);
    else plot->right -= bandWidth + Spacing(SPACING_SIDE_LEGEND_GAP);
    for (int i = 0; i < n && i / rows < columns; i++) {
        LegendItem item = GetLegendItem(chart, data, i);
        DrawLegendEntryInside(&room, x + i / rows * (entryWidth + columnGap), y + i % rows * pitch, h, &item);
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
