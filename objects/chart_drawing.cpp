// The drawing helpers every chart plot shares: the chart's fonts (printer
// fonts while printing), palette colours and the automatic colours of series
// and slices, element and label texts, black text, and the labels of a plot,
// which lie whole inside its area and never on each other.
#include "objects/charts.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"

#include <stdio.h>
#include <string.h>

// ---------------------------------------------------------------------------
// Fonts, colours and texts
// ---------------------------------------------------------------------------

HFONT ChartFontHandle(int font)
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

int IsFilledChart(int type)
{
    return type == CHART_COLUMN || type == CHART_BAR || type == CHART_AREA || type == CHART_PIE ||
           type == CHART_DOUGHNUT;
}

int SeriesFillIndex(const SeriesData* data, int i)
{
    int fill = data[i].fillColour;
    return fill < 64 ? fill : 24 + i % 8;
}

int SeriesLineIndex(const ChartRecord* chart, const SeriesData* data, int i)
{
    int line = data[i].lineColour;
    if (line < 64) return line;
    return IsFilledChart(chart->type) ? 8 : 32 + i % 8;
}

int SeriesMarkerIndex(const ChartRecord* chart, const SeriesData* data, int i, int marker)
{
    if (marker == -1 || (marker >= 0 && marker < 64)) return marker;
    return SeriesLineIndex(chart, data, i);
}

int SliceFillIndex(const ChartRecord* chart, const SeriesData* data, int s, int j)
{
    int fill = data[s].fillColour;
    int varied = chart->varyColours && chart->type != CHART_DOUGHNUT;
    if (fill < 64 && !varied) return fill;
    // A pie tells its categories apart, a doughnut its rings.
    return 24 + (chart->type == CHART_DOUGHNUT ? s : j) % 8;
}

int SliceOutlineIndex(const SeriesData* series)
{
    return series->lineColour < 64 ? series->lineColour : 8;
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

SIZE MeasureChartSpan(const WCHAR* text, int length)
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
    return MeasureChartSpan(text, lstrlenW(text));
}

void DrawChartSpan(int x, int y, const WCHAR* text, int length)
{
    SetTextColor(ChartLayout.dc, RGB(0, 0, 0));
    if (length > 0) TextOutW(ChartLayout.dc, x, y, text, length);
}

void DrawChartText(int x, int y, const WCHAR* text)
{
    DrawChartSpan(x, y, text, lstrlenW(text));
}

// The text the cell that a series name refers to shows, into name (of
// `capacity` characters); 0 when the reference names no cell with a text.
static int ReadSeriesNameCell(const ChartRecord* chart, const WCHAR* formula, WCHAR* name, int capacity)
{
    SheetRange range;
    if (formula[0] == L'=') formula++;
    if (!ResolveRangeText(formula, &range, REF_A1, FindChartSheet(chart))) return 0;
    GridBody* grid = SheetGrid(range.sheet);
    int index;
    if (!grid || !FindCell(&grid->cells, range.range.firstRow, range.range.firstColumn, &index)) return 0;
    WCHAR* text = GetCellDisplayText(range.sheet, (Cell*)grid->cells.items[index]);
    if (!text) return 0;
    lstrcpynW(name, text, capacity);
    FreeAndNull(&text);
    return 1;
}

const WCHAR* ChartSeriesName(const ChartRecord* chart, int i)
{
    static WCHAR name[256];
    const ChartSeries* series = &chart->series[i];
    // A name given by reference follows its cell.
    if (series->nameFormula && ReadSeriesNameCell(chart, series->nameFormula, name, 256)) return name;
    if (series->name) return series->name;
    swprintf(name, 32, L"Series%d", i + 1);
    return name;
}

// ---------------------------------------------------------------------------
// Labels of the plot
// ---------------------------------------------------------------------------

// Labels never overlap, so an area holds few of them; past a capacity no
// further label is drawn, since none could be checked.
enum { PLACED_LABEL_CAPACITY = 4096, QUEUED_LABEL_CAPACITY = 4096, QUEUED_TEXT_CAPACITY = 65536 };

struct QueuedLabel {
    int x, y;           // top-left corner asked for, device pixels
    uint16_t font;      // workbook font index
    int text;           // offset of its text in PlotLabels.texts
};

static struct {
    RECT placed[PLACED_LABEL_CAPACITY];     // boxes of the labels drawn in this plot
    int placedCount;
    QueuedLabel queued[QUEUED_LABEL_CAPACITY];  // data labels waiting for the shapes
    int queuedCount;
    WCHAR texts[QUEUED_TEXT_CAPACITY];      // the queued texts, each ended by 0
    int textsUsed;
} PlotLabels;

void BeginChartPlot()
{
    ChartLayout.area = ChartLayout.plot;
    PlotLabels.placedCount = 0;
    PlotLabels.queuedCount = 0;
    PlotLabels.textsUsed = 0;
}

// The widest line of a text cut at line feeds, by the sum of the lines' heights.
static SIZE MeasureLabelBlock(const WCHAR* text)
{
    SIZE total = {0, 0};
    for (int start = 0;;) {
        int end = start;
        while (text[end] && text[end] != 10) end++;
        SIZE size = MeasureChartSpan(text + start, end - start);
        if (size.cx > total.cx) total.cx = size.cx;
        total.cy += size.cy;
        if (!text[end]) break;
        start = end + 1;
    }
    return total;
}

static void DrawLabelBlock(int x, int y, const WCHAR* text, int width)
{
    for (int start = 0;;) {
        int end = start;
        while (text[end] && text[end] != 10) end++;
        SIZE size = MeasureChartSpan(text + start, end - start);
        DrawChartSpan(x + (width - size.cx) / 2, y, text + start, end - start);
        y += size.cy;
        if (!text[end]) break;
        start = end + 1;
    }
}

static int IsInsideArea(const RECT* box)
{
    const RECT& area = ChartLayout.area;
    return box->left >= area.left && box->top >= area.top && box->right <= area.right && box->bottom <= area.bottom;
}

static int IsClearOfLabels(const RECT* box)
{
    for (int i = 0; i < PlotLabels.placedCount; i++) {
        RECT meet;
        if (IntersectRect(&meet, box, &PlotLabels.placed[i])) return 0;
    }
    return 1;
}

// Draws black text (lines cut at line feeds, each centred on the widest) with
// its top-left corner at (x, y) in the font the device context holds, when
// its box lies inside the area and clear of every label placed so far; 1 when drawn.
static int PlaceChartText(int x, int y, const WCHAR* text)
{
    if (!text || !text[0] || PlotLabels.placedCount >= PLACED_LABEL_CAPACITY) return 0;
    SIZE size = MeasureLabelBlock(text);
    RECT box = {x, y, x + size.cx, y + size.cy};
    if (!IsInsideArea(&box) || !IsClearOfLabels(&box)) return 0;
    PlotLabels.placed[PlotLabels.placedCount++] = box;
    DrawLabelBlock(x, y, text, size.cx);
    return 1;
}

void QueueChartLabel(int x, int y, int font, const WCHAR* text)
{
    if (!text || !text[0] || PlotLabels.queuedCount >= QUEUED_LABEL_CAPACITY) return;
    int length = lstrlenW(text);
    if (length >= QUEUED_TEXT_CAPACITY - PlotLabels.textsUsed) return;
    QueuedLabel* label = &PlotLabels.queued[PlotLabels.queuedCount++];
    label->x = x;
    label->y = y;
    label->font = (uint16_t)font;
    label->text = PlotLabels.textsUsed;
    memcpy(PlotLabels.texts + PlotLabels.textsUsed, text, (size_t)(length + 1) * sizeof(WCHAR));
    PlotLabels.textsUsed += length + 1;
}

static int Clamp(int value, int low, int high)
{
    if (value > high) value = high;
    return value < low ? low : value;
}

void DrawQueuedLabels()
{
    // Whole lines up, down, two up, two down: a label next to a crowded place.
    static const int shifts[] = {0, -1, 1, -2, 2};
    const RECT& area = ChartLayout.area;
    for (int i = 0; i < PlotLabels.queuedCount; i++) {
        const QueuedLabel* label = &PlotLabels.queued[i];
        const WCHAR* text = PlotLabels.texts + label->text;
        HFONT old = SelectChartFont(label->font);
        SIZE size = MeasureLabelBlock(text);
        // A label asked for past the edge of the area is moved back inside it.
        int x = Clamp(label->x, area.left, area.right - size.cx);
        int y = Clamp(label->y, area.top, area.bottom - size.cy);
        for (int shift : shifts) {
            if (PlaceChartText(x, y + shift * size.cy, text)) break;
        }
        RestoreChartFont(old);
    }
    PlotLabels.queuedCount = 0;
    PlotLabels.textsUsed = 0;
}

int ChartLabelGap()
{
    int gap = MeasureChartText(L" ").cx;
    return gap > 1 ? gap : 1;
}

// Boxes closer than `gap` both across and up and down.
static int DoLabelBoxesMeet(const RECT& a, const RECT& b, int gap)
{
    return a.left < b.right + gap && b.left < a.right + gap && a.top < b.bottom + gap && b.top < a.bottom + gap;
}

int AreLabelsClear(int count, int k, ChartLabelOf labelOf, const void* context, int gap, int circular)
{
    RECT first = {0, 0, 0, 0}, previous = {0, 0, 0, 0};
    int drawn = 0;
    for (int j = 0; j < count; j += k) {
        RECT box;
        if (!labelOf(context, j, &box)) continue;
        if (drawn && DoLabelBoxesMeet(previous, box, gap)) return 0;
        if (!drawn) first = box;
        previous = box;
        drawn++;
    }
    return !(circular && drawn > 1 && DoLabelBoxesMeet(previous, first, gap));
}

int ChooseLabelStep(int count, ChartLabelOf labelOf, const void* context, int gap, int circular)
{
    for (int k = 1; k < count; k++) {
        if (AreLabelsClear(count, k, labelOf, context, gap, circular)) return k;
    }
    return count > 1 ? count : 1;
}

void PlaceLabelRow(int count, int k, ChartLabelOf labelOf, const void* context)
{
    for (int j = 0; j < count; j += k) {
        RECT box;
        const WCHAR* text = labelOf(context, j, &box);
        if (text) PlaceChartText(box.left, box.top, text);
    }
}
