// Column and bar plots: one bar per series in each category group. Each
// category holds S + 1 equal slots (S series and a gap); series i always
// takes slot i of each category, drawn or not. Data labels are drawn after
// every bar, so that no bar covers a label.
#include "objects/charts.h"
#include "workbook/workbook.h"

// One bar of a series: its slot, value and whether it has a body.
struct BarSlot {
    int k;          // slot index j x (S + 1) + i
    double v;
    int drawn;      // 0 for a value of 0, or one not above 0 on a logarithmic axis
};

static BarSlot MakeBarSlot(const ChartRecord* chart, const SeriesData* data, int i, int j)
{
    BarSlot slot;
    slot.k = j * (chart->seriesCount + 1) + i;
    slot.v = ChartElementNumber(&data[i].values.array.items[j]);
    int logarithmic = (chart->valueAxis.flags & AXIS_LOGARITHMIC) != 0;
    slot.drawn = slot.v > 0 || (slot.v < 0 && !logarithmic);
    return slot;
}

// Draws one bar with the series' brush and queues its data label.
typedef void (*BarDrawer)(const ChartRecord* chart, const SeriesData* data, int i, const BarSlot* slot, int slots,
                          HBRUSH brush, int baseline);

// Runs `draw` for every element of every plotted series, then draws the data labels.
static void DrawBars(const ChartRecord* chart, const SeriesData* data, int n, int baseline, BarDrawer draw)
{
    if (n <= 0) return;
    int slots = n * (chart->seriesCount + 1);
    for (int i = 0; i < chart->seriesCount; i++) {
        if (chart->series[i].parentSeries != 0 || data[i].values.type != VAL_ARRAY) continue;
        HBRUSH brush = CreateSolidBrush(ChartColour(SeriesFillIndex(data, i), 9));
        // The labels are measured in their own font as they are queued.
        HFONT old = (data[i].labelFlags & 0x37) ? SelectChartFont(data[i].labelFont) : NULL;
        int count = data[i].values.array.rows * data[i].values.array.columns;
        for (int j = 0; j < count && j < n; j++) {
            BarSlot slot = MakeBarSlot(chart, data, i, j);
            draw(chart, data, i, &slot, slots, brush, baseline);
        }
        DeleteObject(brush);
        RestoreChartFont(old);
    }
}

// The line pattern of a bar's outline: the series' own, or none (5) for an
// automatic outline round bars whose slots are so thin (in pixels) that the
// outlines would hide the fills.
static int OutlinePattern(const SeriesData* data, int i, int slotPixels)
{
    return data[i].lineColour >= 64 && slotPixels < 3 ? 5 : data[i].linePattern;
}

static void FillBar(HBRUSH brush, int left, int top, int right, int bottom)
{
    RECT box = {left, top, right, bottom};
    FillRect(ChartLayout.dc, &box, brush);
}

// ---------------------------------------------------------------------------
// Columns
// ---------------------------------------------------------------------------

static void DrawColumn(const ChartRecord* chart, const SeriesData* data, int i, const BarSlot* slot, int slots,
                       HBRUSH brush, int baseline)
{
    const RECT& plot = ChartLayout.plot;
    HDC dc = ChartLayout.dc;
    int64_t width = plot.right - plot.left;
    int x1 = plot.left + (int)((2 * slot->k + 1) * width / slots / 2);
    int x2 = plot.left + (int)((2 * slot->k + 3) * width / slots / 2) - 1;
    int yb = slot->v >= 0 ? baseline - 1 : baseline + 1;
    int yv = baseline;
    if (slot->drawn) {
        yv = plot.bottom -
             TruncatePixel(AxisOffset(&chart->valueAxis, slot->v) * (plot.bottom - plot.top) / AxisSpan(&chart->valueAxis)) -
             1;
        if (slot->v >= 0) FillBar(brush, x1, yv, x2 + 1, yb + 1);
        else FillBar(brush, x1, yb, x2 + 1, yv + 1);
        int pattern = OutlinePattern(data, i, (int)(width / slots)), colour = SeriesLineIndex(chart, data, i);
        DrawPatternLine(dc, pattern, x1, yb, x1, yv, colour);
        DrawPatternLine(dc, pattern, x1, yv, x2, yv, colour);
        DrawPatternLine(dc, pattern, x2, yv, x2, baseline, colour);
    }
    const WCHAR* text = ChartDataLabel(data[i].labelFlags, slot->v, data, slot->k / (chart->seriesCount + 1));
    if (text) {
        SIZE size = MeasureChartText(text);
        QueueChartLabel((x1 + x2 - size.cx) / 2, yv - 3 * size.cy / 2, data[i].labelFont, text);
    }
}

void PlotColumns(ChartRecord* chart, const SeriesData* data, int n)
{
    int baseline = DrawColumnFrame(chart, data, n);
    DrawBars(chart, data, n, baseline, DrawColumn);
    DrawCategoryTicksAndLabels(n, baseline, data, chart);
    DrawQueuedLabels();
}

// ---------------------------------------------------------------------------
// Bars
// ---------------------------------------------------------------------------

static void DrawBar(const ChartRecord* chart, const SeriesData* data, int i, const BarSlot* slot, int slots,
                    HBRUSH brush, int zero)
{
    const RECT& plot = ChartLayout.plot;
    HDC dc = ChartLayout.dc;
    int64_t height = plot.bottom - plot.top;
    int yLow = plot.bottom - (int)((2 * slot->k + 1) * height / slots / 2);
    int yHigh = plot.bottom - (int)((2 * slot->k + 3) * height / slots / 2) - 1;
    int xb = slot->v >= 0 ? zero + 1 : zero - 1;
    int xv = zero;
    if (slot->drawn) {
        xv = TruncatePixel(AxisOffset(&chart->valueAxis, slot->v) * (plot.right - plot.left) /
                           AxisSpan(&chart->valueAxis)) +
             plot.left;
        if (slot->v >= 0) FillBar(brush, xb, yHigh, xv + 1, yLow + 1);
        else FillBar(brush, xv, yHigh, zero, yLow + 1);
        int pattern = OutlinePattern(data, i, (int)(height / slots)), colour = SeriesLineIndex(chart, data, i);
        DrawPatternLine(dc, pattern, xb, yLow, xv, yLow, colour);
        DrawPatternLine(dc, pattern, xv, yLow, xv, yHigh, colour);
        DrawPatternLine(dc, pattern, xv, yHigh, zero, yHigh, colour);
    }
    const WCHAR* text = ChartDataLabel(data[i].labelFlags, slot->v, data, slot->k / (chart->seriesCount + 1));
    if (text) {
        SIZE size = MeasureChartText(text);
        QueueChartLabel(xv + size.cy / 2, (yHigh + yLow - size.cy) / 2, data[i].labelFont, text);
    }
}

void PlotBars(ChartRecord* chart, const SeriesData* data, int n)
{
    ChartAxis* axis = &chart->valueAxis;
    BeginChartPlot();
    // The category labels stand at the left of the plot, or left of the zero
    // line of a scale that goes below 0.
    if (axis->minimum >= 0) ReserveBarCategoryLabelSpace(chart, data);
    ReserveBottomValueLabelSpace(chart, axis);
    FitBottomValueLabels(axis, data[0].valueFormat, MeasureBarCategoryWidth(chart, data));
    const RECT& plot = ChartLayout.plot;
    int zero = plot.left;
    if (axis->maximum >= 0 && axis->minimum <= 0)
        zero = plot.left + TruncatePixel((plot.right - plot.left) * -axis->minimum / (axis->maximum - axis->minimum));
    if (chart->categoryAxis.flags & AXIS_GRIDLINES) DrawBarCategoryGridlines(n);
    if (axis->flags & AXIS_GRIDLINES) DrawVerticalValueGridlines(chart, axis);
    if (axis->flags & AXIS_LINE) DrawValueAxisLine(zero);
    if (chart->categoryAxis.flags & AXIS_LINE) DrawCategoryAxisLine(plot.bottom);
    DrawBottomValueTicksAndLabels(plot.bottom, data[0].valueFormat, chart, axis);
    DrawBars(chart, data, n, zero, DrawBar);
    DrawBarCategoryTicksAndLabels(n, zero, data, chart);
    DrawQueuedLabels();
}
