// Axis scaling (value axis and the X axis of scatter charts) and the axis
// parts the plots share: tick sequence, value-to-pixel mapping, label space,
// gridlines, axis lines, ticks and labels. Everything draws on ChartLayout.
// A scaled axis always has minimum < maximum (both finite); ticks are capped.
// The plots coarsen an automatic unit until its labels stand clear of each
// other, and every label lies whole inside the plot area.
#include "objects/charts.h"
#include "objects/controls.h"
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "workbook/number_formats.h"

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

// A unit of 1, 2 or 5 x 10^k that divides a span into 5 to 10 parts; a span
// of 0 gets 0.2.
static double ChooseNiceUnit(double span)
{
    if (!isfinite(span)) return span;
    if (span == 0) return 0.2;
    // The logarithm truncated toward zero, as a power of ten.
    int exponent = span == 0 ? 0 : span >= 1 ? DecadeFloor(span) : DecadeCeiling(span);
    double u = PowerOfTen(exponent);
    double parts = span / u;
    if (parts < 1) {
        u /= 10;
        parts *= 10;
    }
    if (parts <= 2) return u * 0.2;
    if (parts <= 5) return u * 0.5;
    return u;
}

// The highest tick: the first whole unit at or above the maximum, one unit
// more when the maximum lies less than half a unit below it.
static double NiceHigh(double maximum, double u)
{
    double high = ceil(maximum / u) * u;
    if (high - maximum < u / 2) high += u;
    return high + 0.0;
}

void ComputeNiceScale(double minimum, double maximum, double* low, double* high, double* unit)
{
    // A fixed bound beyond the data can make the range negative; its size
    // still gives a usable unit.
    double u = ChooseNiceUnit(fabs(maximum - minimum));
    double lo = floor(minimum / u) * u;
    if (lo > 0) {
        double k = lo == minimum ? 3 : 2;
        lo = lo - k * u > 0 ? lo - k * u : 0;
    }
    double hi = NiceHigh(maximum, u);
    if (lo > 0 && lo <= hi * 2 / 3) lo = 0;
    if (lo == 0 && minimum > 0) {
        // The scale starts at 0 below data that does not: its unit is chosen
        // again for the span it has.
        u = ChooseNiceUnit(maximum);
        hi = NiceHigh(maximum, u);
    }
    *low = lo + 0.0;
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
// Fitting a scale to its room
// ---------------------------------------------------------------------------

// The unit of the 1, 2, 5 x 10^k sequence after u.
static double NextNiceUnit(double u)
{
    int exponent = DecadeFloor(u);
    double m = u / PowerOfTen(exponent);
    double next = m < 1.5 ? 2 : m < 3.5 ? 5 : 10;
    return next * PowerOfTen(exponent);
}

int CoarsenAxisUnit(ChartAxis* axis)
{
    if (axis->flags & (AXIS_LOGARITHMIC | AXIS_FIXED_UNIT)) return 0;
    double u = axis->majorUnit, low = axis->minimum, high = axis->maximum;
    if (!(u > 0) || !isfinite(u) || !(u < high - low)) return 0;
    u = NextNiceUnit(u);
    // A hair of slack keeps a bound that is already whole from moving a unit.
    if (!(axis->flags & AXIS_FIXED_MINIMUM)) low = floor(low / u + 1e-9) * u + 0.0;
    if (!(axis->flags & AXIS_FIXED_MAXIMUM)) high = ceil(high / u - 1e-9) * u + 0.0;
    if (!isfinite(u) || !isfinite(low) || !isfinite(high) || !(low < high)) return 0;
    // A scale that keeps as many ticks (one unit either side of 0) gains nothing.
    if (!((high - low) / u < (axis->maximum - axis->minimum) / axis->majorUnit - 0.5)) return 0;
    axis->minimum = low;
    axis->maximum = high;
    axis->majorUnit = u;
    return 1;
}

// The fraction of the plot from its bottom (or left) to the axis's 0 when the
// scale spans 0, else 0.
static double AxisZeroFraction(const ChartAxis* axis)
{
    if (axis->maximum >= 0 && axis->minimum <= 0 && axis->maximum > axis->minimum)
        return -axis->minimum / (axis->maximum - axis->minimum);
    return 0;
}

// Raises the plot's bottom until the line at the fraction f of its height
// has `need` pixels under it inside the area.
static void KeepRoomBelowLine(double f, int need)
{
    RECT* plot = &ChartLayout.plot;
    while (plot->bottom - plot->top > 1) {
        int y = plot->bottom - TruncatePixel((plot->bottom - plot->top) * f);
        if (y + need <= ChartLayout.area.bottom) break;
        plot->bottom--;
    }
}

// Moves the plot's left edge right until the line at the fraction f of its
// width has `need` pixels left of it inside the area.
static void KeepRoomLeftOfLine(double f, int need)
{
    RECT* plot = &ChartLayout.plot;
    while (plot->right - plot->left > 1) {
        int x = plot->left + TruncatePixel((plot->right - plot->left) * f);
        if (x - need >= ChartLayout.area.left) break;
        plot->left++;
    }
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

// The tick labels of a value axis, as a row of labels: left of a vertical
// axis at x running up from `start`, or under a horizontal axis at y running
// right from `start`.
struct TickLabelRow {
    const ChartAxis* axis;
    const double* ticks;
    int format;
    int vertical;       // 1: labels left of a vertical axis
    int x, y;           // the axis line
    int start, extent;  // bottom (vertical) or left, and the axis length
    int offset;         // gap between the axis line and the labels' near edge
};

static const WCHAR* TickLabelOf(const void* context, int i, RECT* box)
{
    const TickLabelRow* row = (const TickLabelRow*)context;
    int along = TickOffset(row->axis, i, row->ticks[i], row->extent);
    // Ticks past the end of the axis are not drawn.
    if (along > row->extent) return NULL;
    const WCHAR* text = FormatAxisValue(row->ticks[i], row->format);
    if (!text[0]) return NULL;
    SIZE size = MeasureChartText(text);
    if (row->vertical) {
        int y = row->start - along - size.cy / 2;
        SetRect(box, row->x - row->offset - size.cx, y, row->x - row->offset, y + size.cy);
    } else {
        int x = row->start + along - size.cx / 2;
        SetRect(box, x, row->y + row->offset, x + size.cx, row->y + row->offset + size.cy);
    }
    return text;
}

static TickLabelRow MakeTickLabelRow(const ChartAxis* axis, const double* ticks, int format, int vertical)
{
    const RECT& plot = ChartLayout.plot;
    TickLabelRow row;
    row.axis = axis;
    row.ticks = ticks;
    row.format = format;
    row.vertical = vertical;
    row.x = plot.left;
    row.y = plot.bottom;
    row.start = vertical ? plot.bottom : plot.left;
    row.extent = vertical ? plot.bottom - plot.top : plot.right - plot.left;
    row.offset = 0;
    return row;
}

// 1 when the labels of every tick stand clear of each other along an axis of
// `extent` pixels, in the label font the device context holds.
static int AreTickLabelsClear(const ChartAxis* axis, int format, int vertical, int extent)
{
    static double ticks[MAX_AXIS_TICKS];
    int count = ListAxisTicks(axis, ticks, MAX_AXIS_TICKS);
    TickLabelRow row = MakeTickLabelRow(axis, ticks, format, vertical);
    row.extent = extent;
    return AreLabelsClear(count, 1, TickLabelOf, &row, ChartLabelGap(), 0);
}

// The height of a label in the axis's label font.
static int MeasureAxisLabelHeight(const ChartAxis* axis)
{
    HFONT old = SelectChartFont(axis->labelFont);
    int height = MeasureChartText(L"0").cy;
    RestoreChartFont(old);
    return height;
}

int MeasureValueLabelWidth(int valueFormat, const ChartRecord* chart)
{
    const ChartAxis* axis = &chart->valueAxis;
    int width = 0;
    if (axis->flags & AXIS_TICK_LABELS) {
        HFONT old = SelectChartFont(axis->labelFont);
        static double ticks[MAX_AXIS_TICKS];
        int count = ListAxisTicks(axis, ticks, MAX_AXIS_TICKS);
        for (int i = 0; i < count; i++) {
            SIZE size = MeasureChartText(FormatAxisValue(ticks[i], valueFormat));
            if (size.cx > width) width = size.cx;
        }
        RestoreChartFont(old);
        width += Spacing(SPACING_VALUE_LABEL_GAP);
    }
    if (axis->flags & AXIS_TICK_MARKS) width += Spacing(SPACING_VALUE_TICK);
    return width;
}

// A coarser unit converges in a few dozen steps; the bound only guards against
// a scale that never settles.
enum { MAX_FIT_PASSES = 64 };

void FitValueLabelsToHeight(ChartAxis* axis, int valueFormat, int extent)
{
    if (!(axis->flags & AXIS_TICK_LABELS)) return;
    HFONT old = SelectChartFont(axis->labelFont);
    for (int pass = 0; pass < MAX_FIT_PASSES; pass++) {
        if (AreTickLabelsClear(axis, valueFormat, 1, extent) || !CoarsenAxisUnit(axis)) break;
    }
    RestoreChartFont(old);
}

void ReserveValueLabelSpace(int valueFormat, ChartRecord* chart, int belowZero, ValueLabelPlace place)
{
    ChartAxis* axis = &chart->valueAxis;
    RECT* plot = &ChartLayout.plot;
    int labels = (axis->flags & AXIS_TICK_LABELS) != 0;
    int height = labels ? MeasureAxisLabelHeight(axis) : 0;
    RECT start = *plot;
    for (int pass = 0; pass < MAX_FIT_PASSES; pass++) {
        *plot = start;
        if (labels) {
            // The top label reaches half a line above the top, the lowest half a line below the bottom.
            plot->top += height / 2;
            int below = ChartLayout.area.bottom - (height - height / 2);
            if (plot->bottom > below) plot->bottom = below;
        }
        if (belowZero > 0 && axis->minimum < 0) KeepRoomBelowLine(AxisZeroFraction(axis), belowZero);
        // A coarser unit moves the zero line: the room under it is taken again.
        double unit = axis->majorUnit;
        FitValueLabelsToHeight(axis, valueFormat, plot->bottom - plot->top);
        if (axis->majorUnit == unit) break;
    }
    if (place == VALUE_LABELS_AT_LEFT) plot->left += MeasureValueLabelWidth(valueFormat, chart);
}

// The depth of the category ticks and labels under their baseline.
static int MeasureCategoryLabelDepth(const ChartRecord* chart)
{
    int depth = MeasureAxisLabelHeight(&chart->categoryAxis) + Spacing(SPACING_CATEGORY_LABEL_GAP);
    if (chart->categoryAxis.flags & AXIS_TICK_MARKS) depth += Spacing(SPACING_CATEGORY_TICK);
    return depth;
}

void ReserveCategoryLabelSpace(const ChartRecord* chart)
{
    ChartLayout.plot.bottom -= MeasureCategoryLabelDepth(chart);
}

int MeasureBottomLabelDepth(const ChartAxis* axis)
{
    int depth = 0;
    if (axis->flags & AXIS_TICK_LABELS) depth += MeasureAxisLabelHeight(axis) + Spacing(SPACING_BOTTOM_LABEL_GAP);
    if (axis->flags & AXIS_TICK_MARKS) depth += Spacing(SPACING_BOTTOM_TICK);
    return depth;
}

void ReserveBottomValueLabelSpace(const ChartRecord* chart, const ChartAxis* axis)
{
    (void)chart;
    ChartLayout.plot.bottom -= MeasureBottomLabelDepth(axis);
}

// Narrows the plot until the first and last labels under a horizontal axis
// lie inside the area.
static void KeepBottomLabelsInside(const ChartAxis* axis, int valueFormat)
{
    RECT* plot = &ChartLayout.plot;
    static double ticks[MAX_AXIS_TICKS];
    int count = ListAxisTicks(axis, ticks, MAX_AXIS_TICKS);
    // Each narrowing moves the ticks; a few rounds settle them.
    for (int round = 0; round < 4 && count > 0; round++) {
        TickLabelRow row = MakeTickLabelRow(axis, ticks, valueFormat, 0);
        RECT first, last = {0, 0, 0, 0};
        int haveFirst = TickLabelOf(&row, 0, &first) != NULL, haveLast = 0;
        for (int i = count - 1; i > 0 && !haveLast; i--) haveLast = TickLabelOf(&row, i, &last) != NULL;
        int moved = 0;
        if (haveFirst && first.left < ChartLayout.area.left) {
            plot->left += ChartLayout.area.left - first.left;
            moved = 1;
        }
        if (haveLast && last.right > ChartLayout.area.right) {
            plot->right -= last.right - ChartLayout.area.right;
            moved = 1;
        }
        if (!moved || plot->right - plot->left <= 1) break;
    }
}

void FitBottomValueLabels(ChartAxis* axis, int valueFormat, int leftOfZero)
{
    RECT* plot = &ChartLayout.plot;
    int labels = (axis->flags & AXIS_TICK_LABELS) != 0;
    int left = plot->left, right = plot->right;
    for (int pass = 0; pass < MAX_FIT_PASSES; pass++) {
        plot->left = left;
        plot->right = right;
        HFONT old = labels ? SelectChartFont(axis->labelFont) : NULL;
        if (labels) KeepBottomLabelsInside(axis, valueFormat);
        // Last, as it only moves the left edge right, which keeps the outer labels inside.
        if (leftOfZero > 0 && axis->minimum < 0) KeepRoomLeftOfLine(AxisZeroFraction(axis), leftOfZero);
        int clear = !labels || AreTickLabelsClear(axis, valueFormat, 0, plot->right - plot->left);
        RestoreChartFont(old);
        if (!labels) break;
        if (clear || !CoarsenAxisUnit(axis)) break;
    }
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

int MeasureBarCategoryWidth(const ChartRecord* chart, const SeriesData* data)
{
    int width = Spacing(SPACING_BAR_TICK);
    // Categories made up as 1 to n are drawn too, so they get their room as well.
    if (chart->seriesCount > 0 && data) {
        HFONT old = SelectChartFont(chart->categoryAxis.labelFont);
        width += MeasureCategoryLabels(&data[0].categories) + Spacing(SPACING_BAR_LABEL_GAP);
        RestoreChartFont(old);
    }
    return width;
}

void ReserveBarCategoryLabelSpace(const ChartRecord* chart, const SeriesData* data)
{
    ChartLayout.plot.left += MeasureBarCategoryWidth(chart, data);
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

// Draws the tick labels of a row, every k-th where the others would touch.
static void PlaceTickLabels(TickLabelRow* row, int count)
{
    int k = ChooseLabelStep(count, TickLabelOf, row, ChartLabelGap(), 0);
    PlaceLabelRow(count, k, TickLabelOf, row);
}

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
    if (axis->flags & AXIS_TICK_MARKS) {
        for (int i = 0; i < count; i++) {
            int y = bottom - TickOffset(axis, i, ticks[i], bottom - top);
            if (y >= top) Line(x - tick, y, x, y);
        }
    }
    if (axis->flags & AXIS_TICK_LABELS) {
        TickLabelRow row = MakeTickLabelRow(axis, ticks, valueFormat, 1);
        row.x = x;
        row.start = bottom;
        row.extent = bottom - top;
        // Without tick marks the labels take the room the ticks would have had.
        row.offset = Spacing(SPACING_VALUE_LABEL_GAP) + (axis->flags & AXIS_TICK_MARKS ? tick : 0);
        PlaceTickLabels(&row, count);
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
    if (axis->flags & AXIS_TICK_MARKS) {
        for (int i = 0; i < count; i++) {
            int x = plot.left + TickOffset(axis, i, ticks[i], plot.right - plot.left);
            if (x <= plot.right) Line(x, y + tick, x, y);
        }
    }
    if (axis->flags & AXIS_TICK_LABELS) {
        TickLabelRow row = MakeTickLabelRow(axis, ticks, valueFormat, 0);
        row.y = y;
        row.offset = Spacing(SPACING_BOTTOM_LABEL_GAP) + (axis->flags & AXIS_TICK_MARKS ? tick : 0);
        PlaceTickLabels(&row, count);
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

// The category labels of a plot, as a row of labels: under a horizontal line
// (centred in their categories) or left of a vertical one (centred on theirs),
// each kept within the plot's extent along the row.
struct CategoryLabelRow {
    const CellValue* categories;
    int format;         // XF of the numbers; -1 gives them 15 digits
    int n;              // categories
    int vertical;       // 1: a bar plot's labels left of a vertical line
    int line;           // y of the horizontal line, x of the vertical one
    int offset;         // gap between the line and the labels' near edge
};

static const WCHAR* CategoryLabelOf(const void* context, int j, RECT* box)
{
    const CategoryLabelRow* row = (const CategoryLabelRow*)context;
    const CellValue* element = &row->categories->array.items[j];
    const WCHAR* text = row->format < 0 ? ChartElementText(element) : CategoryLabel(element, row->format);
    if (!text[0]) return NULL;
    SIZE size = MeasureChartText(text);
    const RECT& plot = ChartLayout.plot;
    if (row->vertical) {
        int height = plot.bottom - plot.top;
        if (size.cy > height) return NULL;
        int y = plot.bottom - (MulDiv(2 * j + 1, height, row->n) + size.cy) / 2;
        if (y + size.cy > plot.bottom) y = plot.bottom - size.cy;
        if (y < plot.top) y = plot.top;
        SetRect(box, row->line - row->offset - size.cx, y, row->line - row->offset, y + size.cy);
    } else {
        int width = plot.right - plot.left;
        if (size.cx > width) return NULL;
        int x = plot.left + (MulDiv(2 * j + 1, width, row->n) - size.cx) / 2;
        if (x + size.cx > plot.right) x = plot.right - size.cx;
        if (x < plot.left) x = plot.left;
        SetRect(box, x, row->line + row->offset, x + size.cx, row->line + row->offset + size.cy);
    }
    return text;
}

// Draws the first series' category labels, every k-th where the others would touch.
static void PlaceCategoryLabels(const ChartRecord* chart, const SeriesData* data, CategoryLabelRow* row)
{
    if (!data || chart->seriesCount <= 0 || data[0].categories.type != VAL_ARRAY) return;
    row->categories = &data[0].categories;
    int count = data[0].categories.array.rows * data[0].categories.array.columns;
    if (count > row->n) count = row->n;
    HFONT old = SelectChartFont(chart->categoryAxis.labelFont);
    int k = ChooseLabelStep(count, CategoryLabelOf, row, ChartLabelGap(), 0);
    PlaceLabelRow(count, k, CategoryLabelOf, row);
    RestoreChartFont(old);
}

void DrawCategoryTicksAndLabels(int n, int y, const SeriesData* data, const ChartRecord* chart)
{
    if (n <= 0) return;
    HDC dc = ChartLayout.dc;
    const RECT& plot = ChartLayout.plot;
    int width = plot.right - plot.left;
    int tick = Spacing(SPACING_CATEGORY_TICK);
    int ticks = (chart->categoryAxis.flags & AXIS_TICK_MARKS) != 0;
    if (ticks) {
        HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
        for (int i = 0; i <= n; i++) {
            int x = plot.left + MulDiv(i, width, n);
            Line(x, y, x, y + tick);
        }
        SelectObject(dc, old);
    }
    CategoryLabelRow row = {NULL, data ? data[0].categoryFormat : 15, n, 0, y,
                            Spacing(SPACING_CATEGORY_LABEL_GAP) + (ticks ? tick : 0)};
    PlaceCategoryLabels(chart, data, &row);
}

void DrawBarCategoryTicksAndLabels(int n, int x, const SeriesData* data, const ChartRecord* chart)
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
    CategoryLabelRow row = {NULL, -1, n, 1, x, Spacing(SPACING_BAR_LABEL_GAP) + tick};
    PlaceCategoryLabels(chart, data, &row);
}

int ValueZeroLineY(const ChartAxis* axis)
{
    const RECT& plot = ChartLayout.plot;
    if (axis->maximum >= 0 && axis->minimum <= 0)
        return plot.bottom - TruncatePixel((plot.bottom - plot.top) * -axis->minimum / (axis->maximum - axis->minimum));
    return plot.bottom;
}

void ReserveColumnFrame(ChartRecord* chart, const SeriesData* data)
{
    BeginChartPlot();
    // The category labels go under the plot, or under the zero line of a scale that goes below 0.
    if (chart->valueAxis.minimum >= 0) ReserveCategoryLabelSpace(chart);
    ReserveValueLabelSpace(data[0].valueFormat, chart, MeasureCategoryLabelDepth(chart), VALUE_LABELS_AT_LEFT);
}

int DrawColumnFrame(ChartRecord* chart, const SeriesData* data, int n)
{
    const ChartAxis* axis = &chart->valueAxis;
    ReserveColumnFrame(chart, data);
    const RECT& plot = ChartLayout.plot;
    int baseline = ValueZeroLineY(axis);
    if (axis->flags & AXIS_GRIDLINES) DrawValueGridlines(chart);
    if (chart->categoryAxis.flags & AXIS_GRIDLINES) DrawCategoryGridlines(n);
    if (axis->flags & AXIS_LINE) DrawValueAxisLine(plot.left);
    DrawValueTicksAndLabels(plot.left, data[0].valueFormat, chart, plot.bottom, plot.top);
    if (chart->categoryAxis.flags & AXIS_LINE) DrawCategoryAxisLine(baseline);
    return baseline;
}
