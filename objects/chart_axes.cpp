// Axis scaling (value axis and the X axis of scatter charts) and the axis
// parts the plots share: tick sequence, value-to-pixel mapping, label space,
// gridlines, axis lines, ticks and labels. Everything draws on ChartLayout.
// A scaled axis always has minimum < maximum (both finite); ticks are capped.
#include "charts.h"
#include "controls.h"
#include "../workbook/workbook.h"
#include "../workbook/cells.h"
#include "../workbook/memory.h"
#include "../workbook/number_formats.h"

#include <math.h>
#include <string.h>

// ---------------------------------------------------------------------------
// Scaling
// ---------------------------------------------------------------------------

static void FindSeriesMinMax(const CellValue* value, int* count, double* minimum, double* maximum,
                      RunningSumFlag running, double** sums, int* sumCount, int logarithmic)
{
    int n = value->array.rows * value->array.columns;
    *count = n;
    *minimum = *maximum = 0;
    if (running == RUNNING_SUMS && n > *sumCount) {
        double* grown = *sums;
        if (!ReallocOrComplain(&grown, (size_t)n * sizeof(double))) return;
        for (int i = *sumCount; i < n; i++) grown[i] = 0;
        *sums = grown;
        *sumCount = n;
    }
    int first = 1;
    for (int i = 0; i < n; i++) {
        double x = ChartElementNumber(&value->array.items[i]);
        if (running == RUNNING_SUMS) {
            (*sums)[i] += x;
            x = (*sums)[i];
        }
        if (logarithmic && !(x > 0)) continue;
        if (first) {
            *minimum = *maximum = x;
            first = 0;
        } else {
            if (x < *minimum) *minimum = x;
            if (x > *maximum) *maximum = x;
        }
    }
}

// 10 to the power k, exact for the decades a double holds exactly; the
// library's pow and log10 may be a unit off in the last place, which would
// move a scale by a whole decade at an exact power of ten.
static double PowerOfTen(int k)
{
    double p = 1;
    for (int i = 0; i < (k < 0 ? -k : k) && p < 1e308; i++) p *= 10;
    return k < 0 ? 1 / p : p;
}

// The largest k with 10^k not above x, and the smallest k with 10^k not below x (x > 0).
static int DecadeFloor(double x)
{
    int k = (int)floor(log10(x));
    while (PowerOfTen(k + 1) <= x) k++;
    while (k > -400 && PowerOfTen(k) > x) k--;
    return k;
}

static int DecadeCeiling(double x)
{
    int k = DecadeFloor(x);
    return PowerOfTen(k) == x ? k : k + 1;
}

void ComputeNiceScale(double minimum, double maximum, double* low, double* high, double* unit)
{
    // A fixed bound beyond the data can make the range negative; its size
    // still gives a usable unit.
    double range = fabs(maximum - minimum);
    // The logarithm truncated toward zero.
    int exponent = range == 0 || !isfinite(range) ? 0 : range >= 1 ? DecadeFloor(range) : DecadeCeiling(range);
    double u = isfinite(range) ? PowerOfTen(exponent) : range;
    if (range / u <= 1.2) u *= 0.2;
    double lo = floor(minimum / u) * u;
    if (lo > 0) {
        double k = lo == minimum ? 3 : 2;
        lo = lo - k * u > 0 ? lo - k * u : 0;
    }
    double hi = ceil(maximum / u) * u;
    if (hi - maximum < u / 2) hi += u;
    if (lo > 0 && lo <= hi * 2 / 3) lo = 0;
    *low = lo;
    *high = hi;
    *unit = u;
}

// Gives a linear scale a positive finite span: an empty span grows by a unit
// (or by the size of its bound), and a scale that is not finite falls back to
// the data's own bounds.
static void RepairLinearScale(double* low, double* high, double* unit, double dataLow, double dataHigh)
{
    if (!isfinite(*low) || !isfinite(*high) || !isfinite(*unit)) {
        *low = isfinite(dataLow) ? dataLow : 0;
        *high = isfinite(dataHigh) ? dataHigh : 1;
        *unit = *high / 5 - *low / 5;
    }
    if (*high == *low) {
        double step = *unit > 0 && *low + *unit > *low ? *unit : *low != 0 ? fabs(*low) : 1;
        if (isfinite(*low + step)) *high = *low + step;
        else *low = *high - step;
    }
}

// Gives a logarithmic scale a positive minimum and a maximum above it.
static void RepairLogScale(double* low, double* high)
{
    if (!(*low > 0) || !isfinite(*low)) *low = *high > 0 && isfinite(*high) ? *high / 10 : 1;
    if (!(*high > *low) || !isfinite(*high)) {
        *high = *low * 10;
        if (!isfinite(*high)) {
            *high = *low;
            *low = *high / 10;
        }
    }
}

void ScaleAxis(int* n, ChartRecord* chart, const SeriesData* data, ChartAxisChoice which)
{
    ChartAxis* axis = which == AXIS_VALUE ? &chart->valueAxis : &chart->categoryAxis;
    int logarithmic = (axis->flags & AXIS_LOGARITHMIC) != 0;
    RunningSumFlag running = which == AXIS_VALUE && chart->type == CHART_AREA ? RUNNING_SUMS : NO_RUNNING_SUMS;
    double* sums = NULL;
    int sumCount = 0;
    double overallMin = 0, overallMax = 0;
    int first = 1;
    // On a logarithmic axis only series with a positive element bound the
    // minimum: a series counting as 0 has no place on it.
    double positiveMin = 0;
    *n = 0;
    for (int i = 0; data && i < chart->seriesCount; i++) {
        const CellValue* part = which == AXIS_VALUE ? &data[i].values : &data[i].categories;
        int count = 0;
        double mn = 0, mx = 0;
        if (part->type == VAL_ARRAY)
            FindSeriesMinMax(part, &count, &mn, &mx, running, &sums, &sumCount, logarithmic);
        if (first || mn < overallMin) overallMin = mn;
        if (first || mx > overallMax) overallMax = mx;
        first = 0;
        if (mn > 0 && (positiveMin == 0 || mn < positiveMin)) positiveMin = mn;
        if (count > *n) *n = count;
    }
    FreeAndNull(&sums);

    uint32_t fixed = axis->flags & (AXIS_FIXED_MINIMUM | AXIS_FIXED_MAXIMUM | AXIS_FIXED_UNIT);
    double low, high, unit;
    if (logarithmic) {
        if (!(overallMax > 0)) {
            low = 1;
            high = 10;
        } else {
            low = PowerOfTen(DecadeCeiling(positiveMin) - 1);
            high = PowerOfTen(DecadeFloor(overallMax) + 1);
        }
        if (fixed & AXIS_FIXED_MINIMUM) low = axis->minimum;
        if (fixed & AXIS_FIXED_MAXIMUM) high = axis->maximum;
        uint32_t bounds = fixed & (AXIS_FIXED_MINIMUM | AXIS_FIXED_MAXIMUM);
        if (bounds == AXIS_FIXED_MAXIMUM && high <= low) low = high * 0.1;
        if (bounds == AXIS_FIXED_MINIMUM && high <= low) high = low * 10;
        RepairLogScale(&low, &high);
        unit = 0;
    } else {
        if (fixed & AXIS_FIXED_MINIMUM) overallMin = axis->minimum;
        if (fixed & AXIS_FIXED_MAXIMUM) overallMax = axis->maximum;
        ComputeNiceScale(overallMin, overallMax, &low, &high, &unit);
        if (fixed & AXIS_FIXED_MINIMUM) low = axis->minimum;
        if (fixed & AXIS_FIXED_MAXIMUM) high = axis->maximum;
        if (fixed & AXIS_FIXED_UNIT) unit = axis->majorUnit;
        switch (fixed) {
        case AXIS_FIXED_UNIT:
        case AXIS_FIXED_MINIMUM:
        case AXIS_FIXED_MINIMUM | AXIS_FIXED_UNIT:
            if (high - low < unit) high = low + unit;
            break;
        case AXIS_FIXED_MAXIMUM:
        case AXIS_FIXED_MAXIMUM | AXIS_FIXED_UNIT:
            if (high <= low) low = high - unit;
            break;
        default:
            break;
        }
        RepairLinearScale(&low, &high, &unit, overallMin, overallMax);
    }
    axis->minimum = low;
    axis->maximum = high;
    axis->majorUnit = unit;
}

// ---------------------------------------------------------------------------
// Ticks and the mapping of values to pixels
// ---------------------------------------------------------------------------

int ListAxisTicks(const ChartAxis* axis, double* ticks, int capacity)
{
    int logarithmic = (axis->flags & AXIS_LOGARITHMIC) != 0;
    double logMax = logarithmic ? log10(axis->maximum) : 0;
    int count = 0;
    double previous = 0;
    for (int i = 0; count < capacity; i++) {
        double v;
        if (logarithmic) {
            v = axis->minimum * PowerOfTen(i);
            // A tick a hair from the maximum is the maximum, so the top tick is not lost to rounding.
            if (i > 0 && fabs(log10(v) - logMax) < 1e-9) v = axis->maximum;
        } else {
            v = axis->minimum + i * axis->majorUnit;
            if (fabs(v - axis->maximum) <= fabs(axis->majorUnit) * 1e-9) v = axis->maximum;
        }
        // A unit too small to change the value (or not positive) ends the sequence.
        if (i > 0 && !(v > previous)) break;
        ticks[count++] = v;
        if (!(v < axis->maximum)) break;
        previous = v;
    }
    return count;
}

double AxisOffset(const ChartAxis* axis, double v)
{
    if (axis->flags & AXIS_LOGARITHMIC) return log10(v) - log10(axis->minimum);
    return v - axis->minimum;
}

double AxisSpan(const ChartAxis* axis)
{
    if (axis->flags & AXIS_LOGARITHMIC) return log10(axis->maximum) - log10(axis->minimum);
    return axis->maximum - axis->minimum;
}

// The bound keeps every coordinate, and every difference of two, far inside
// 32 bits and the GDI coordinate space.
static const int PixelLimit = 1 << 26;

int TruncatePixel(double value)
{
    if (!(value == value)) return 0;
    if (value > PixelLimit) return PixelLimit;
    if (value < -PixelLimit) return -PixelLimit;
    return (int)value;
}

// Offset of tick v along an extent: t x extent / span in floating point,
// truncated; the first tick of a logarithmic axis sits at the start.
static int TickOffset(const ChartAxis* axis, int index, double v, int extent)
{
    if (index == 0 && (axis->flags & AXIS_LOGARITHMIC)) return 0;
    return TruncatePixel(AxisOffset(axis, v) * extent / AxisSpan(axis));
}

// ---------------------------------------------------------------------------
// Labels and space
// ---------------------------------------------------------------------------

const WCHAR* FormatAxisValue(double v, int xf)
{
    return FormatNumber(v, GetXfFormatCode(xf), NULL, 0, NULL);
}

HPEN ChartGridlinePen()
{
    if (!SharedDrawingTools.lightGreyPen) CreateSharedDrawingTools();
    return SharedDrawingTools.lightGreyPen;
}

static void Line(int x0, int y0, int x1, int y1)
{
    POINT points[2] = {{x0, y0}, {x1, y1}};
    Polyline(ChartLayout.dc, points, 2);
}

static int Spacing(ChartSpacing which)
{
    return ChartLayout.spacing[which];
}

void ReserveValueLabelSpace(int valueFormat, const ChartRecord* chart)
{
    const ChartAxis* axis = &chart->valueAxis;
    RECT* plot = &ChartLayout.plot;
    if (axis->flags & AXIS_TICK_LABELS) {
        HFONT old = SelectChartFont(axis->labelFont);
        static double ticks[MAX_AXIS_TICKS];
        int count = ListAxisTicks(axis, ticks, MAX_AXIS_TICKS);
        int widest = 0, height = 0;
        for (int i = 0; i < count; i++) {
            SIZE size = MeasureChartText(FormatAxisValue(ticks[i], valueFormat));
            if (size.cx > widest) widest = size.cx;
            height = size.cy;
        }
        RestoreChartFont(old);
        plot->left += widest + Spacing(SPACING_VALUE_LABEL_GAP);
        plot->top += height / 2;
    }
    if (axis->flags & AXIS_TICK_MARKS) plot->left += Spacing(SPACING_VALUE_TICK);
}

void ReserveCategoryLabelSpace(const ChartRecord* chart)
{
    HFONT old = SelectChartFont(chart->categoryAxis.labelFont);
    SIZE zero = MeasureChartText(L"0");
    RestoreChartFont(old);
    ChartLayout.plot.bottom -= zero.cy + Spacing(SPACING_CATEGORY_LABEL_GAP);
    if (chart->categoryAxis.flags & AXIS_TICK_MARKS) ChartLayout.plot.bottom -= Spacing(SPACING_CATEGORY_TICK);
}

void ReserveBottomValueLabelSpace(const ChartRecord* chart, const ChartAxis* axis)
{
    (void)chart;
    if (axis->flags & AXIS_TICK_LABELS) {
        HFONT old = SelectChartFont(axis->labelFont);
        SIZE zero = MeasureChartText(L"0");
        RestoreChartFont(old);
        ChartLayout.plot.bottom -= zero.cy + Spacing(SPACING_BOTTOM_LABEL_GAP);
    }
    if (axis->flags & AXIS_TICK_MARKS) ChartLayout.plot.bottom -= Spacing(SPACING_BOTTOM_TICK);
}

static int MeasureCategoryLabels(const CellValue* categories)
{
    if (categories->type != VAL_ARRAY) return 0;
    int widest = 0;
    int n = categories->array.rows * categories->array.columns;
    for (int i = 0; i < n; i++) {
        SIZE size = MeasureChartText(ChartElementText(&categories->array.items[i]));
        if (size.cx > widest) widest = size.cx;
    }
    return widest;
}

void ReserveBarCategoryLabelSpace(const ChartRecord* chart, const SeriesData* data)
{
    if (chart->seriesCount > 0 && chart->series[0].categories && data)
        ChartLayout.plot.left += MeasureCategoryLabels(&data[0].categories) + Spacing(SPACING_BAR_LABEL_GAP);
    ChartLayout.plot.left += Spacing(SPACING_BAR_TICK);
}

// ---------------------------------------------------------------------------
// Gridlines and axis lines
// ---------------------------------------------------------------------------

void DrawValueGridlines(const ChartRecord* chart)
{
    const ChartAxis* axis = &chart->valueAxis;
    const RECT& plot = ChartLayout.plot;
    HGDIOBJ old = SelectObject(ChartLayout.dc, ChartGridlinePen());
    static double ticks[MAX_AXIS_TICKS];
    int count = ListAxisTicks(axis, ticks, MAX_AXIS_TICKS);
    for (int i = 0; i < count; i++) {
        int y = plot.bottom - TickOffset(axis, i, ticks[i], plot.bottom - plot.top);
        if (y >= plot.top) Line(plot.left, y, plot.right, y);
    }
    SelectObject(ChartLayout.dc, old);
}

void DrawVerticalValueGridlines(const ChartRecord* chart, const ChartAxis* axis)
{
    (void)chart;
    const RECT& plot = ChartLayout.plot;
    HGDIOBJ old = SelectObject(ChartLayout.dc, ChartGridlinePen());
    static double ticks[MAX_AXIS_TICKS];
    int count = ListAxisTicks(axis, ticks, MAX_AXIS_TICKS);
    for (int i = 0; i < count; i++) {
        int x = plot.left + TickOffset(axis, i, ticks[i], plot.right - plot.left);
        if (x <= plot.right) Line(x, plot.top, x, plot.bottom);
    }
    SelectObject(ChartLayout.dc, old);
}

// With no categories there is nothing to divide the plot into.
void DrawCategoryGridlines(int n)
{
    if (n <= 0) return;
    const RECT& plot = ChartLayout.plot;
    HGDIOBJ old = SelectObject(ChartLayout.dc, ChartGridlinePen());
    for (int i = 0; i <= n; i++) {
        int x = plot.left + MulDiv(i, plot.right - plot.left, n);
        Line(x, plot.bottom, x, plot.top);
    }
    SelectObject(ChartLayout.dc, old);
}

void DrawBarCategoryGridlines(int n)
{
    if (n <= 0) return;
    const RECT& plot = ChartLayout.plot;
    HGDIOBJ old = SelectObject(ChartLayout.dc, ChartGridlinePen());
    for (int i = 0; i <= n; i++) {
        int y = plot.bottom - (int)((int64_t)(plot.bottom - plot.top) * i / n);
        Line(plot.right, y, plot.left, y);
    }
    SelectObject(ChartLayout.dc, old);
}

void DrawValueAxisLine(int x)
{
    HGDIOBJ old = SelectObject(ChartLayout.dc, GetStockObject(BLACK_PEN));
    Line(x, ChartLayout.plot.top, x, ChartLayout.plot.bottom);
    SelectObject(ChartLayout.dc, old);
}

void DrawCategoryAxisLine(int y)
{
    HGDIOBJ old = SelectObject(ChartLayout.dc, GetStockObject(BLACK_PEN));
    Line(ChartLayout.plot.left, y, ChartLayout.plot.right, y);
    SelectObject(ChartLayout.dc, old);
}

// ---------------------------------------------------------------------------
// Ticks and labels
// ---------------------------------------------------------------------------

void DrawValueTicksAndLabels(int x, int valueFormat, const ChartRecord* chart, int bottom, int top)
{
    const ChartAxis* axis = &chart->valueAxis;
    if (!(axis->flags & (AXIS_TICK_MARKS | AXIS_TICK_LABELS))) return;
    HDC dc = ChartLayout.dc;
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HFONT oldFont = SelectChartFont(axis->labelFont);
    int tick = Spacing(SPACING_VALUE_TICK);
    static double ticks[MAX_AXIS_TICKS];
    int count = ListAxisTicks(axis, ticks, MAX_AXIS_TICKS);
    for (int i = 0; i < count; i++) {
        int y = bottom - TickOffset(axis, i, ticks[i], bottom - top);
        if (y < top) continue;
        if (axis->flags & AXIS_TICK_MARKS) Line(x - tick, y, x, y);
        if (axis->flags & AXIS_TICK_LABELS) {
            const WCHAR* text = FormatAxisValue(ticks[i], valueFormat);
            SIZE size = MeasureChartText(text);
            DrawChartText(x - Spacing(SPACING_VALUE_LABEL_GAP) - tick - size.cx, y - size.cy / 2, text);
        }
    }
    RestoreChartFont(oldFont);
    SelectObject(dc, oldPen);
}

void DrawBottomValueTicksAndLabels(int y, int valueFormat, const ChartRecord* chart, const ChartAxis* axis)
{
    (void)chart;
    if (!(axis->flags & (AXIS_TICK_MARKS | AXIS_TICK_LABELS))) return;
    HDC dc = ChartLayout.dc;
    const RECT& plot = ChartLayout.plot;
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HFONT oldFont = SelectChartFont(axis->labelFont);
    int tick = Spacing(SPACING_BOTTOM_TICK);
    static double ticks[MAX_AXIS_TICKS];
    int count = ListAxisTicks(axis, ticks, MAX_AXIS_TICKS);
    for (int i = 0; i < count; i++) {
        int x = plot.left + TickOffset(axis, i, ticks[i], plot.right - plot.left);
        if (x > plot.right) continue;
        if (axis->flags & AXIS_TICK_MARKS) Line(x, y + tick, x, y);
        if (axis->flags & AXIS_TICK_LABELS) {
            const WCHAR* text = FormatAxisValue(ticks[i], valueFormat);
            SIZE size = MeasureChartText(text);
            DrawChartText(x - size.cx / 2, y + Spacing(SPACING_BOTTOM_LABEL_GAP) + tick, text);
        }
    }
    RestoreChartFont(oldFont);
    SelectObject(dc, oldPen);
}

// The category label of an element: a number in the category format, a text unchanged.
static const WCHAR* CategoryLabel(const CellValue* element, int format)
{
    if (element->type == VAL_NUMBER) return FormatAxisValue(element->number, format);
    return ChartElementText(element);
}

void DrawCategoryTicksAndLabels(int n, int y, const SeriesData* data, const ChartRecord* chart)
{
    if (n <= 0) return;
    HDC dc = ChartLayout.dc;
    const RECT& plot = ChartLayout.plot;
    int width = plot.right - plot.left;
    int tick = Spacing(SPACING_CATEGORY_TICK);
    if (chart->categoryAxis.flags & AXIS_TICK_MARKS) {
        HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
        for (int i = 0; i <= n; i++) {
            int x = plot.left + MulDiv(i, width, n);
            Line(x, y, x, y + tick);
        }
        SelectObject(dc, old);
    }
    if (!data || chart->seriesCount <= 0 || data[0].categories.type != VAL_ARRAY) return;
    const CellValue* categories = &data[0].categories;
    int count = categories->array.rows * categories->array.columns;
    HFONT old = SelectChartFont(chart->categoryAxis.labelFont);
    for (int j = 0; j < n && j < count; j++) {
        const WCHAR* text = CategoryLabel(&categories->array.items[j], data[0].categoryFormat);
        SIZE size = MeasureChartText(text);
        DrawChartText(plot.left + (MulDiv(2 * j + 1, width, n) - size.cx) / 2,
                      y + Spacing(SPACING_CATEGORY_LABEL_GAP) + tick, text);
    }
    RestoreChartFont(old);
}

void DrawBarCategoryTicksAndLabels(int n, int x, const SeriesData* data)
{
    if (n <= 0) return;
    HDC dc = ChartLayout.dc;
    const RECT& plot = ChartLayout.plot;
    int height = plot.bottom - plot.top;
    int tick = Spacing(SPACING_BAR_TICK);
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
    for (int i = 0; i <= n; i++) {
        int y = plot.bottom - (int)((int64_t)height * i / n);
        Line(x, y, x - tick, y);
    }
    SelectObject(dc, old);
    if (!data || data[0].categories.type != VAL_ARRAY) return;
    const CellValue* categories = &data[0].categories;
    int count = categories->array.rows * categories->array.columns;
    for (int j = 0; j < n && j < count; j++) {
        const WCHAR* text = ChartElementText(&categories->array.items[j]);
        SIZE size = MeasureChartText(text);
        DrawChartText(x - Spacing(SPACING_BAR_LABEL_GAP) - tick - size.cx,
                      plot.bottom - (MulDiv(2 * j + 1, height, n) + size.cy) / 2, text);
    }
}

int ValueZeroLineY(const ChartAxis* axis)
{
    const RECT& plot = ChartLayout.plot;
    if (axis->maximum >= 0 && axis->minimum <= 0)
        return plot.bottom - TruncatePixel((plot.bottom - plot.top) * -axis->minimum / (axis->maximum - axis->minimum));
    return plot.bottom;
}

int DrawColumnFrame(const ChartRecord* chart, const SeriesData* data, int n)
{
    const ChartAxis* axis = &chart->valueAxis;
    ReserveValueLabelSpace(data[0].valueFormat, chart);
    if (axis->minimum >= 0) ReserveCategoryLabelSpace(chart);
    const RECT& plot = ChartLayout.plot;
    int baseline = ValueZeroLineY(axis);
    if (axis->flags & AXIS_GRIDLINES) DrawValueGridlines(chart);
    if (chart->categoryAxis.flags & AXIS_GRIDLINES) DrawCategoryGridlines(n);
    if (axis->flags & AXIS_LINE) DrawValueAxisLine(plot.left);
    DrawValueTicksAndLabels(plot.left, data[0].valueFormat, chart, plot.bottom, plot.top);
    if (chart->categoryAxis.flags & AXIS_LINE) DrawCategoryAxisLine(baseline);
    return baseline;
}
