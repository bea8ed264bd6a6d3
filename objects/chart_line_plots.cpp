// The plots that join points (line, XY scatter, stacked area) and the two
// primitives every series plot draws with: DrawPatternLine (the nine line
// patterns, stepped pixel by pixel) and DrawMarker (the nine point markers).
#include "objects/charts.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/memory.h"

#include <string.h>

// ---------------------------------------------------------------------------
// Pattern lines
// ---------------------------------------------------------------------------

// Pixel i of a line is drawn when bit 31 - (i mod 32) of its pattern's mask is set.
static const uint32_t LinePatternMasks[] = {
    0xFFFFFFFF,     // 0 solid (drawn with a solid pen)
    0x00FFFFFF,     // 1 8 off, 24 on
    0x0F0F0F0F,     // 2 4 off, 4 on
    0x00FFF00F,     // 3 8 off, 12 on, 8 off, 4 on
    0x0FFF0F0F,     // 4 4 off, 12 on, 4 off, 4 on, 4 off, 4 on
    0x00000000,     // 5 none
    0xAAAAAAAA,     // 6 1 on, 1 off
    0xEEEEEEEE,     // 7 3 on, 1 off
    0x88888888,     // 8 1 on, 3 off
};
enum { LINE_PATTERN_COUNT = 9, LINE_PATTERN_NONE = 5 };
static_assert(sizeof LinePatternMasks / sizeof LinePatternMasks[0] == LINE_PATTERN_COUNT, "one mask per pattern");

// The minor-axis steps taken by the end of iteration i of the stepping loop
// (the error starts at 2M - m, loses 2m per pixel and gains 2M per minor step,
// which keeps it in [0, 2M)); this lets the loop start anywhere on the line.
static int64_t MinorSteps(int64_t i, int64_t major, int64_t minor)
{
    int64_t a = minor * (2 * i + 1) - 2 * major;
    return a <= 0 ? 0 : (a + 2 * major - 1) / (2 * major);
}

void DrawPatternLine(HDC dc, int pattern, int x0, int y0, int x1, int y1, int colour)
{
    if (pattern == LINE_PATTERN_NONE) return;
    COLORREF rgb = colour < 0 || colour >= 64 ? RGB(0, 0, 0) : ChartColour(colour, 0);
    // A pattern the table does not know is drawn solid.
    if (pattern <= 0 || pattern >= LINE_PATTERN_COUNT) {
        HPEN pen = CreatePen(PS_SOLID, 1, rgb);
        HGDIOBJ old = SelectObject(dc, pen);
        POINT points[2] = {{x0, y0}, {x1, y1}};
        Polyline(dc, points, 2);
        SelectObject(dc, old);
        DeleteObject(pen);
        return;
    }
    uint32_t mask = LinePatternMasks[pattern];
    int64_t dx = (int64_t)x1 - x0, dy = (int64_t)y1 - y0;
    int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    dx = dx < 0 ? -dx : dx;
    dy = dy < 0 ? -dy : dy;
    int xMajor = dx > dy;
    int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    if (major == 0) return;
    // Only the steps whose major coordinate lies inside the clip box are
    // visited, so a line far off the surface costs nothing.
    RECT box;
    if (GetClipBox(dc, &box) == ERROR) SetRect(&box, -32768, -32768, 32768, 32768);
    int start = xMajor ? x0 : y0, step = xMajor ? sx : sy;
    int64_t low = xMajor ? box.left : box.top, high = (xMajor ? box.right : box.bottom) - 1;
    int64_t first = step > 0 ? low - start : start - high, last = step > 0 ? high - start : start - low;
    if (first < 0) first = 0;
    if (last > major - 1) last = major - 1;
    for (int64_t i = first; i <= last; i++) {
        if (!(mask & (0x80000000u >> (i % 32)))) continue;
        int64_t along = start + i * step;
        int64_t across = (xMajor ? y0 : x0) + MinorSteps(i, major, minor) * (xMajor ? sy : sx);
        if (xMajor) SetPixelV(dc, (int)along, (int)across, rgb);
        else SetPixelV(dc, (int)across, (int)along, rgb);
    }
}

// ---------------------------------------------------------------------------
// Markers
// ---------------------------------------------------------------------------

enum MarkerType {
    MARKER_NONE, MARKER_SQUARE, MARKER_DIAMOND, MARKER_TRIANGLE, MARKER_X, MARKER_STAR,
    MARKER_SHORT_BAR, MARKER_LONG_BAR, MARKER_CIRCLE, MARKER_PLUS,
};

static void MarkerLine(HDC dc, int x0, int y0, int x1, int y1)
{
    POINT points[2] = {{x0, y0}, {x1, y1}};
    Polyline(dc, points, 2);
}

// Fills a box with the brush, unless it is the null brush.
static void FillMarkerBox(HDC dc, HBRUSH brush, int left, int top, int right, int bottom)
{
    if (!brush) return;
    RECT box = {left, top, right, bottom};
    FillRect(dc, &box, brush);
}

void DrawMarker(HDC dc, int type, int x, int y, int border, int fill)
{
    if (type <= MARKER_NONE || type > MARKER_PLUS) return;
    COLORREF borderRgb = ChartColour(border, 0), fillRgb = ChartColour(fill, 1);
    if ((type == MARKER_SHORT_BAR || type == MARKER_LONG_BAR)) {
        if (border == -1) return;
        HBRUSH bar = CreateSolidBrush(borderRgb);
        if (type == MARKER_SHORT_BAR) FillMarkerBox(dc, bar, x - 1, y - 1, x + 3, y + 1);
        else FillMarkerBox(dc, bar, x - 3, y - 1, x + 4, y + 1);
        DeleteObject(bar);
        return;
    }
    HPEN pen = border == -1 ? NULL : CreatePen(PS_SOLID, 1, borderRgb);
    HBRUSH brush = fill == -1 ? NULL : CreateSolidBrush(fillRgb);
    HGDIOBJ oldPen = SelectObject(dc, pen ? (HGDIOBJ)pen : GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, brush ? (HGDIOBJ)brush : GetStockObject(NULL_BRUSH));
    switch (type) {
    case MARKER_SQUARE:
        Rectangle(dc, x - 3, y - 3, x + 5, y + 5);
        break;
    case MARKER_DIAMOND: {
        POINT points[4] = {{x, y - 4}, {x + 4, y}, {x, y + 4}, {x - 4, y}};
        Polygon(dc, points, 4);
        break;
    }
    case MARKER_TRIANGLE: {
        POINT points[3] = {{x - 4, y + 4}, {x, y - 4}, {x + 4, y + 4}};
        Polygon(dc, points, 3);
        break;
    }
    case MARKER_CIRCLE:
        Ellipse(dc, x - 3, y - 3, x + 5, y + 5);
        break;
    default:    // X, star and plus: a filled box under strokes
        FillMarkerBox(dc, brush, x - 4, y - 4, x + 5, y + 5);
        if (type != MARKER_PLUS) {
            MarkerLine(dc, x - 3, y - 3, x + 4, y + 4);
            MarkerLine(dc, x - 3, y + 3, x + 4, y - 4);
        }
        if (type != MARKER_X) MarkerLine(dc, x, y - 3, x, y + 4);
        if (type == MARKER_PLUS) MarkerLine(dc, x - 3, y, x + 4, y);
        break;
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    if (brush) DeleteObject(brush);
    if (pen) DeleteObject(pen);
}

// ---------------------------------------------------------------------------
// The series of point plots
// ---------------------------------------------------------------------------

// 1 when a series is drawn by the plots: no trend line, values an array.
static int IsPlottedSeries(const ChartRecord* chart, const SeriesData* data, int i)
{
    return chart->series[i].parentSeries == 0 && data[i].values.type == VAL_ARRAY;
}

static int ElementCount(const CellValue* value)
{
    return value->type == VAL_ARRAY ? value->array.rows * value->array.columns : 0;
}

// A series' points: pixel positions of the elements that are points.
struct SeriesPoint {
    int x, y;
    int present;    // 0 for an element that has no place on the axis
    double v;       // the value shown by a value label
    double x_value; // the X value shown by a category label of a scatter series
};

enum PointLabelKind { LABEL_BY_FLAGS, LABEL_SCATTER };

// The lines and markers of series i's points, and its data labels queued to
// be drawn after every series.
static void DrawSeriesPoints(const ChartRecord* chart, const SeriesData* data, int i, const SeriesPoint* points,
                             int count, PointLabelKind kind)
{
    HDC dc = ChartLayout.dc;
    const SeriesData* series = &data[i];
    if (series->linePattern != LINE_PATTERN_NONE) {
        int colour = SeriesLineIndex(chart, data, i);
        int previous = -1;
        for (int j = 0; j < count; j++) {
            if (!points[j].present) continue;
            if (previous >= 0)
                DrawPatternLine(dc, series->linePattern, points[previous].x, points[previous].y, points[j].x,
                                points[j].y, colour);
            previous = j;
        }
    }
    if (series->markerType != MARKER_NONE) {
        int border = SeriesMarkerIndex(chart, data, i, series->markerBorderColour);
        int fill = SeriesMarkerIndex(chart, data, i, series->markerFillColour);
        for (int j = 0; j < count; j++) {
            if (points[j].present) DrawMarker(dc, series->markerType, points[j].x, points[j].y, border, fill);
        }
    }
    if (series->labelFlags & 0x37) {
        HFONT old = SelectChartFont(series->labelFont);
        int flags = series->labelFlags & 0x37;
        for (int j = 0; j < count; j++) {
            if (!points[j].present) continue;
            const WCHAR* text = NULL;
            if (kind == LABEL_SCATTER) {
                if (flags == 0x01) text = NumberToText(points[j].v, 15);
                else if (flags == 0x10) text = NumberToText(points[j].x_value, 15);
            } else {
                text = ChartDataLabel(flags, points[j].v, data, j);
            }
            if (!text) continue;
            SIZE size = MeasureChartText(text);
            QueueChartLabel(points[j].x + 10, points[j].y - size.cy / 2, series->labelFont, text);
        }
        RestoreChartFont(old);
    }
}

// ---------------------------------------------------------------------------
// Line plot
// ---------------------------------------------------------------------------

void PlotLines(ChartRecord* chart, const SeriesData* data, int n)
{
    int baseline = DrawColumnFrame(chart, data, n);
    const ChartAxis* axis = &chart->valueAxis;
    const RECT& plot = ChartLayout.plot;
    int logarithmic = (axis->flags & AXIS_LOGARITHMIC) != 0;
    double span = AxisSpan(axis);
    int width = plot.right - plot.left, height = plot.bottom - plot.top;
    for (int i = 0; n > 0 && i < chart->seriesCount; i++) {
        if (!IsPlottedSeries(chart, data, i)) continue;
        int count = ElementCount(&data[i].values);
        if (count > n) count = n;
        SeriesPoint* points = NULL;
        if (!AllocZeroed(&points, (size_t)count * sizeof(SeriesPoint))) continue;
        for (int j = 0; j < count; j++) {
            double v = ChartElementNumber(&data[i].values.array.items[j]);
            points[j].v = v;
            points[j].present = !logarithmic || v > 0;
            points[j].x = plot.left + (int)((int64_t)width * j / n) + width / n / 2;
            points[j].y = plot.bottom - TruncatePixel(AxisOffset(axis, v) * height / span);
        }
        DrawSeriesPoints(chart, data, i, points, count, LABEL_BY_FLAGS);
        FreeAndNull(&points);
    }
    DrawCategoryTicksAndLabels(n, baseline, data, chart);
    DrawQueuedLabels();
}

// ---------------------------------------------------------------------------
// XY scatter plot
// ---------------------------------------------------------------------------

void PlotScatter(ChartRecord* chart, const SeriesData* data)
{
    ChartAxis* xAxis = &chart->categoryAxis;
    const ChartAxis* yAxis = &chart->valueAxis;
    BeginChartPlot();
    // The X labels go under the plot, or under the Y zero line; the Y labels
    // at the left, or left of the X zero line.
    if (yAxis->minimum >= 0) ReserveBottomValueLabelSpace(chart, xAxis);
    ReserveValueLabelSpace(data[0].valueFormat, chart, MeasureBottomLabelDepth(xAxis),
                           xAxis->minimum >= 0 ? VALUE_LABELS_AT_LEFT : VALUE_LABELS_AT_ZERO);
    FitBottomValueLabels(xAxis, data[0].categoryFormat, MeasureValueLabelWidth(data[0].valueFormat, chart));
    const RECT& plot = ChartLayout.plot;
    int width = plot.right - plot.left, height = plot.bottom - plot.top;
    int y0 = ValueZeroLineY(yAxis);
    int x0 = plot.left;
    if (xAxis->maximum >= 0 && xAxis->minimum <= 0)
        x0 = TruncatePixel(width * -xAxis->minimum / (xAxis->maximum - xAxis->minimum) + plot.left);
    if (yAxis->flags & AXIS_GRIDLINES) DrawValueGridlines(chart);
    if (xAxis->flags & AXIS_GRIDLINES) DrawVerticalValueGridlines(chart, xAxis);
    if (yAxis->flags & AXIS_LINE) DrawValueAxisLine(x0);
    DrawValueTicksAndLabels(x0, data[0].valueFormat, chart, plot.bottom, plot.top);
    if (xAxis->flags & AXIS_LINE) DrawCategoryAxisLine(y0);

    int xLog = (xAxis->flags & AXIS_LOGARITHMIC) != 0, yLog = (yAxis->flags & AXIS_LOGARITHMIC) != 0;
    double xSpan = AxisSpan(xAxis), ySpan = AxisSpan(yAxis);
    for (int i = 0; i < chart->seriesCount; i++) {
        if (!IsPlottedSeries(chart, data, i) || data[i].categories.type != VAL_ARRAY) continue;
        int count = ElementCount(&data[i].values), xCount = ElementCount(&data[i].categories);
        if (xCount < count) count = xCount;
        SeriesPoint* points = NULL;
        if (!AllocZeroed(&points, (size_t)count * sizeof(SeriesPoint))) continue;
        for (int j = 0; j < count; j++) {
            double x = ChartElementNumber(&data[i].categories.array.items[j]);
            double y = ChartElementNumber(&data[i].values.array.items[j]);
            points[j].v = y;
            points[j].x_value = x;
            points[j].present = (!xLog || x > 0) && (!yLog || y > 0);
            points[j].x = TruncatePixel(AxisOffset(xAxis, x) * width / xSpan) + plot.left;
            points[j].y = plot.bottom - TruncatePixel(AxisOffset(yAxis, y) * height / ySpan);
        }
        DrawSeriesPoints(chart, data, i, points, count, LABEL_SCATTER);
        FreeAndNull(&points);
    }
    DrawBottomValueTicksAndLabels(y0, data[0].categoryFormat, chart, xAxis);
    DrawQueuedLabels();
}

// ---------------------------------------------------------------------------
// Area plot
// ---------------------------------------------------------------------------

// The stacked bands: a polygon of 2n points whose lower edge (points 0 to
// n - 1) is the band below and whose upper edge (points 2n - 1 down to n)
// adds the series' values, with the running sums behind it.
struct AreaBands {
    POINT* polygon;
    double* sums;
    int n;
    int y0;     // the baseline
};

// Starts the bands on the baseline, sums at 0.
static void ResetAreaBands(AreaBands* bands)
{
    const RECT& plot = ChartLayout.plot;
    int n = bands->n, width = plot.right - plot.left;
    for (int i = 0; i < n; i++) {
        bands->polygon[i].x = bands->polygon[2 * n - 1 - i].x = MulDiv(2 * i + 1, width, 2 * n) + plot.left + 1;
        bands->polygon[i].y = bands->polygon[2 * n - 1 - i].y = bands->y0;
        bands->sums[i] = 0;
    }
}

// Makes the band of a series: its lower edge the previous band's upper edge
// (the baseline for the first), its upper edge the new sums.
static void StackAreaBand(AreaBands* bands, const ChartAxis* axis, const SeriesData* series)
{
    const RECT& plot = ChartLayout.plot;
    int n = bands->n, height = plot.bottom - plot.top;
    POINT* polygon = bands->polygon;
    int logarithmic = (axis->flags & AXIS_LOGARITHMIC) != 0;
    double span = AxisSpan(axis);
    int m = ElementCount(&series->values);
    if (m > n) m = n;
    for (int i = 0; i < n; i++) {
        polygon[i].y = polygon[2 * n - 1 - i].y;
        // Past the series' own elements the band adds nothing: its upper
        // edge stays on its lower edge.
        POINT* upper = &polygon[2 * n - 1 - i];
        upper->y = polygon[i].y;
        if (i >= m) continue;
        bands->sums[i] += ChartElementNumber(&series->values.array.items[i]);
        if (!logarithmic || bands->sums[i] > 0)
            upper->y = plot.bottom - TruncatePixel(AxisOffset(axis, bands->sums[i]) * height / span);
    }
}

// The label of a band, centred between its lower edge (points 0 to n - 1) and
// its upper edge (points 2n - 1 down to n).
static void QueueBandName(const POINT* polygon, int n, int font, const WCHAR* text)
{
    const RECT& plot = ChartLayout.plot;
    SIZE size = MeasureChartText(text);
    int lower, upper;
    if (n % 2) {
        lower = polygon[n / 2].y;
        upper = polygon[2 * n - 1 - n / 2].y;
    } else {
        int a = (n - 1) / 2;
        lower = (polygon[a].y + polygon[a + 1].y) / 2;
        upper = (polygon[2 * n - 1 - a].y + polygon[2 * n - 2 - a].y) / 2;
    }
    QueueChartLabel((plot.left + plot.right - size.cx) / 2, (lower + upper - size.cy) / 2, font, text);
}

// The data labels of a band: its own values centred in it, or its name once.
static void QueueBandLabels(const ChartRecord* chart, const AreaBands* bands, const SeriesData* series, int s)
{
    int flags = series->labelFlags & 0x37;
    if (flags != 0x01 && flags != 0x10) return;
    const POINT* polygon = bands->polygon;
    int n = bands->n;
    HFONT old = SelectChartFont(series->labelFont);
    if (flags == 0x01) {
        int logarithmic = (chart->valueAxis.flags & AXIS_LOGARITHMIC) != 0;
        int m = ElementCount(&series->values);
        for (int i = 0; i < m && i < n; i++) {
            double v = ChartElementNumber(&series->values.array.items[i]);
            if (logarithmic && !(v > 0)) continue;
            const WCHAR* text = NumberToText(v, 15);
            SIZE size = MeasureChartText(text);
            QueueChartLabel(polygon[i].x - size.cx / 2, (polygon[i].y + polygon[2 * n - 1 - i].y - size.cy) / 2,
                            series->labelFont, text);
        }
    } else {
        QueueBandName(polygon, n, series->labelFont, ChartSeriesName(chart, s));
    }
    RestoreChartFont(old);
}

void PlotArea(ChartRecord* chart, const SeriesData* data, int n)
{
    const ChartAxis* axis = &chart->valueAxis;
    ReserveColumnFrame(chart, data);
    const RECT& plot = ChartLayout.plot;
    HDC dc = ChartLayout.dc;
    int y0 = plot.bottom;
    if (axis->maximum >= 0 && axis->minimum <= 0 && axis->maximum != axis->minimum)
        y0 = TruncatePixel(plot.bottom - (plot.bottom - plot.top) * -axis->minimum / (axis->maximum - axis->minimum));
    if (axis->flags & AXIS_GRIDLINES) DrawValueGridlines(chart);
    if (chart->categoryAxis.flags & AXIS_GRIDLINES) DrawCategoryGridlines(n);
    if (axis->flags & AXIS_LINE) DrawValueAxisLine(plot.left);
    DrawValueTicksAndLabels(plot.left, data[0].valueFormat, chart, plot.bottom, plot.top);

    AreaBands bands = {NULL, NULL, n, y0};
    if (n >= 2 && AllocOrComplain(&bands.polygon, (size_t)n * 2 * sizeof(POINT)) &&
        AllocZeroed(&bands.sums, (size_t)n * sizeof(double))) {
        // Every band is filled before any edge is drawn, so that no fill covers the edge below it.
        ResetAreaBands(&bands);
        for (int s = 0; s < chart->seriesCount; s++) {
            if (!IsPlottedSeries(chart, data, s)) continue;
            StackAreaBand(&bands, axis, &data[s]);
            HBRUSH brush = CreateSolidBrush(ChartColour(SeriesFillIndex(data, s), 9));
            HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
            HGDIOBJ oldBrush = SelectObject(dc, brush);
            Polygon(dc, bands.polygon, 2 * n);
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
            DeleteObject(brush);
        }
        ResetAreaBands(&bands);
        for (int s = 0; s < chart->seriesCount; s++) {
            if (!IsPlottedSeries(chart, data, s)) continue;
            StackAreaBand(&bands, axis, &data[s]);
            const SeriesData* series = &data[s];
            if (series->linePattern != LINE_PATTERN_NONE) {
                const POINT* polygon = bands.polygon;
                int colour = SeriesLineIndex(chart, data, s);
                for (int p = n; p < 2 * n - 1; p++)
                    DrawPatternLine(dc, series->linePattern, polygon[p].x - 1, polygon[p].y, polygon[p + 1].x - 1,
                                    polygon[p + 1].y, colour);
            }
            QueueBandLabels(chart, &bands, series, s);
        }
    }
    FreeAndNull(&bands.polygon);
    FreeAndNull(&bands.sums);
    if (chart->categoryAxis.flags & AXIS_LINE) DrawCategoryAxisLine(y0);
    DrawCategoryTicksAndLabels(n, y0, data, chart);
    DrawQueuedLabels();
}
