// Column and bar plots on a text-free chart: the slots, exact bar bodies,
// negative bars, value labels, logarithmic axes and trend-line series.
#include "tests/objects/chart_test_support.h"

namespace {

// Plot 5..185 x 5..95 of a 190 x 100 chart, value axis -10 to 20: the
// column baseline lies at 95 - 90 x 10 / 30 = 65 and the bar zero line at
// 5 + 180 x 10 / 30 = 65.
const RECT Chart190 = {0, 0, 190, 100};

// With log set the scale is 1 to 1000 instead, and the major unit of 0 replaces the 10 of the
// linear scale. The logarithmic flag is added to the axis flags and not cleared again, so a chart
// passed here with log set stays logarithmic even if it is scaled a second time without it.
void ScaleMinus10To20(ChartRecord* chart, bool log = false)
{
    chart->valueAxis.minimum = log ? 1 : -10;
    chart->valueAxis.maximum = log ? 1000 : 20;
    chart->valueAxis.majorUnit = log ? 0 : 10;
    if (log) chart->valueAxis.flags |= AXIS_LOGARITHMIC;
}

// All four edges are inclusive pixel positions: x1 and x2 are the columns of the side outlines,
// top and bottom the rows of the horizontal ones.
struct ColumnBox {
    int x1, x2, top, bottom;    // the body including its outline
};

// The column of slot k for value v on the chart above.
ColumnBox ExpectedColumn(int k, int slots, double v)
{
    // The slots number categories x (series + 1), the extra one being the gap, and slot 0 starts
    // half a slot inside the plot. For k = 0 of 9 slots, x1 = 5 + 180 / 9 / 2 = 15 and x2 = 5 +
    // 540 / 9 / 2 - 1 = 34; slot 1 then starts at 35, so neighbours touch without sharing a pixel.
    // The order of the integer divisions matters, since each one truncates.
    ColumnBox box;
    box.x1 = 5 + (2 * k + 1) * 180 / slots / 2;
    box.x2 = 5 + (2 * k + 3) * 180 / slots / 2 - 1;
    // One unit is 3 pixels high. For v = 10 this gives 95 - 60 - 1 = 34 and a body from 34 to 64;
    // for v = -5 it gives 79 and a body from 66 to 79. Row 65 belongs to the baseline and to
    // neither body.
    int yv = 95 - (int)((v + 10) * 90 / 30) - 1;
    box.top = v >= 0 ? yv : 66;
    box.bottom = v >= 0 ? 64 : yv;
    return box;
}

// Probes single pixels on both sides of each outline, so a body that is one pixel too wide, too
// narrow, too high or too low fails. The values cover a positive bar, a negative one and one that
// reaches the maximum of the scale.
TEST_F(ChartTest, ColumnsFillTheirSlotsInsideTheirOutlines)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_COLUMN, 2);
    ScaleMinus10To20(&chart);
    chart.series[0].fillColour = 10;
    chart.series[1].fillColour = 12;
    SeriesData* data = MakeSeriesData(&chart, {{10, -5, 20}, {2, 4}});
    FreeCellValue(&data[0].categories);     // no labels across the negative bars
    data[0].categories.type = VAL_EMPTY;
    DibCanvas canvas(190, 100);
    BeginPass(canvas.dc, Chart190);
    PlotColumns(&chart, data, 3);
    const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
    const struct {
        int series, category;
        double v;
    } bars[] = {{0, 0, 10}, {0, 1, -5}, {0, 2, 20}, {1, 0, 2}, {1, 1, 4}};
    for (const auto& b : bars) {
        SCOPED_TRACE(testing::Message() << "series " << b.series << " category " << b.category);
        // Three slots per category: series 0, series 1 and the gap. Category 1 of series 0 is slot
        // 3, and the whole plot has 3 x 3 = 9 slots.
        int k = b.category * 3 + b.series;
        ColumnBox box = ExpectedColumn(k, 9, b.v);
        COLORREF fill = Palette(b.series == 0 ? 10 : 12);
        // Halfway up the body the row crosses only the two side outlines, so it must read black,
        // fill, fill, black. Even the shortest bar here, value 2 with rows 58 to 64, has fill at
        // its middle row 61.
        int middle = (box.top + box.bottom) / 2;
        EXPECT_EQ(black, canvas.Pixel(box.x1, middle));
        EXPECT_EQ(fill, canvas.Pixel(box.x1 + 1, middle));
        EXPECT_EQ(fill, canvas.Pixel(box.x2 - 1, middle));
        EXPECT_EQ(black, canvas.Pixel(box.x2, middle));
        int end = b.v >= 0 ? box.top : box.bottom;     // the outline across the value's end
        // Two pixels in from the side the probe meets the end line and not the side line. The next
        // row away from the baseline must still be background.
        EXPECT_EQ(black, canvas.Pixel(box.x1 + 2, end));
        EXPECT_EQ(white, canvas.Pixel(box.x1 + 2, b.v >= 0 ? end - 1 : end + 1));
    }
    // The last slot of each category is the gap; series 1 has nothing in category 2.
    ColumnBox gap = ExpectedColumn(2, 9, 10), missing = ExpectedColumn(7, 9, 10);
    // Row 50 lies inside a bar of value 10, which covers rows 34 to 64, so a column wrongly drawn
    // in either slot would show. The probes fall at x = 64 for the gap and x = 164 for the missing
    // value.
    EXPECT_EQ(white, canvas.Pixel((gap.x1 + gap.x2) / 2, 50));
    EXPECT_EQ(white, canvas.Pixel((missing.x1 + missing.x2) / 2, 50));
    FreeSeriesData(&chart, data);
    FreeChartRecord(&chart);
}

// Each case is checked by the order and text of its labels and by the number of polylines. A value
// of 0 has a label but no body, and on the logarithmic axis -1 also keeps its label while its
// column is left out. Value and percentage together (0x03) give no label at all on a column chart.
TEST_F(ChartTest, ColumnLabelsSitAboveTheBarOrTheBaseline)
{
    static const struct {
        const char* name;
        uint16_t flags;
        bool log;
        std::vector<double> values;
        std::vector<std::wstring> labels;
        int bodies;     // columns drawn (three outline lines each)
    } cases[] = {
        {"values", 0x01, false, {10, -5, 0}, {L"10", L"-5", L"0"}, 2},
        {"categories", 0x10, false, {10, -5, 0}, {L"1", L"2", L"3"}, 2},
        {"value and percentage", 0x03, false, {10, -5, 0}, {}, 2},
        {"log skips what is not above 0", 0x01, true, {10, -1, 100}, {L"10", L"-1", L"100"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChartRecord chart;
        MakeTextFreeChart(&chart, CHART_COLUMN, 1);
        ScaleMinus10To20(&chart, c.log);
        chart.series[0].labelFlags = c.flags;
        SeriesData* data = MakeSeriesData(&chart, {c.values});
        FreeCellValue(&data[0].categories);
        data[0].categories.type = VAL_EMPTY;
        // Only the case that shows categories needs them. They also bring the labels under the
        // baseline, which have the same texts as the data labels and so must be removed before the
        // comparison.
        if (c.flags == 0x10) data[0].categories = NumberArray({1, 2, 3});
        DrawingRecording recording = RecordDrawing(300, 300, [&](HDC dc) {
            BeginPass(dc, Chart190);
            PlotColumns(&chart, data, 3);
        });
        std::vector<std::wstring> texts = recording.Texts();
        // The category labels under the baseline come first; the data labels go over everything.
        if (c.flags == 0x10) texts.erase(texts.begin(), texts.begin() + 3);
        EXPECT_EQ(c.labels, texts);
        // Two polylines come on top of the three per body: with 2 bodies the recording holds 2 + 3
        // x 2 = 8.
        EXPECT_EQ((size_t)(2 + 3 * c.bodies), recording.Of(RK_POLYLINE).size());
        if (!c.log && c.flags == 0x01) {
            int baseline = 65;
            SIZE size = Measure(c.labels[1]);
            // One series and a gap make 2 slots per category and 6 in all, so category 1 is slot
            // 2, from x = 80 to 109. The label is centred on that width. Its top is one and a half
            // label heights above the lower end of the bar at 79, which leaves half a height
            // between the text and that end.
            ColumnBox negative = ExpectedColumn(2, 6, -5);
            const RecordedFigure* low = recording.FindText(c.labels[1]);
            EXPECT_EQ((negative.x1 + negative.x2 - size.cx) / 2, low->points[0].x);
            EXPECT_EQ(negative.bottom - 3 * size.cy / 2, low->points[0].y);
            SIZE zero = Measure(c.labels[2]);
            // A zero value has no body to measure from, so the baseline itself takes the place of
            // the bar's end.
            EXPECT_EQ(baseline - 3 * zero.cy / 2, recording.FindText(c.labels[2])->points[0].y);
        }
        FreeSeriesData(&chart, data);
        FreeChartRecord(&chart);
    }
}

TEST_F(ChartTest, ATrendLineSeriesKeepsItsSlotButIsNotDrawn)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_COLUMN, 2);
    ScaleMinus10To20(&chart);
    // A parent series is what turns series 0 into a trend line. Its value of 10 would otherwise
    // give a visible column.
    chart.series[0].parentSeries = 2;
    chart.series[1].fillColour = 12;
    SeriesData* data = MakeSeriesData(&chart, {{10}, {10}});
    DibCanvas canvas(190, 100);
    BeginPass(canvas.dc, Chart190);
    PlotColumns(&chart, data, 1);
    // One category of two series and a gap makes 3 slots: the first covers x = 35 to 94, the
    // second 95 to 154. Both probes are at row 50, inside the rows 34 to 64 of a bar of 10.
    ColumnBox first = ExpectedColumn(0, 3, 10), second = ExpectedColumn(1, 3, 10);
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(first.x1 + 1, 50));
    EXPECT_EQ(Palette(12), canvas.Pixel(second.x1 + 1, 50));
    FreeSeriesData(&chart, data);
    FreeChartRecord(&chart);
}

// Checks the recorded points by their place in the drawing order: the axis line first, then three
// lines for each body, then the ticks. A change in that order breaks the indexes below even if the
// picture stays the same.
TEST_F(ChartTest, BarsGrowRightFromTheZeroLine)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_BAR, 1);
    ScaleMinus10To20(&chart);
    chart.series[0].labelFlags = 0x01;
    chart.categoryAxis.flags = 0;       // ticks are drawn all the same
    SeriesData* data = MakeSeriesData(&chart, {{10, -5}});
    FreeCellValue(&data[0].categories);
    data[0].categories.type = VAL_EMPTY;
    DrawingRecording recording = RecordDrawing(300, 300, [&](HDC dc) {
        BeginPass(dc, Chart190);
        PlotBars(&chart, data, 2);
    });
    auto lines = recording.Of(RK_POLYLINE);
    // The value axis line, two bodies of three lines, three category ticks.
    ASSERT_EQ(1u + 6u + 3u, lines.size());
    EXPECT_EQ(65, lines[0]->points[0].x);
    int slots = 4;
    // Categories run from the bottom up. With 90 / 4 pixels to a slot the first bar lies between
    // 95 - 22 / 2 = 84 and 95 - 67 / 2 - 1 = 61; the truncation at each division is part of the
    // expected result.
    int yLow = 95 - (1 * 90 / slots) / 2, yHigh = 95 - (3 * 90 / slots) / 2 - 1;
    // The value 10 is 20 units above the minimum at 6 pixels a unit, so the bar ends at x = 125.
    // The value -5 is 5 units above it and ends at 35.
    int xv = (int)(20 * 180 / 30.0) + 5;
    EXPECT_EQ(66, lines[1]->points[0].x);
    EXPECT_EQ(yLow, lines[1]->points[0].y);
    EXPECT_EQ(xv, lines[1]->points[1].x);
    EXPECT_EQ(yHigh, lines[2]->points[1].y);
    EXPECT_EQ(65, lines[3]->points[1].x);
    // A negative bar ends left of the zero line.
    int negative = (int)(5 * 180 / 30.0) + 5;
    EXPECT_EQ(64, lines[4]->points[0].x);
    EXPECT_EQ(negative, lines[4]->points[1].x);
    // The first tick starts on the zero line at the bottom of the plot and runs 4 pixels to the
    // left. Two categories have three ticks, one at each boundary.
    EXPECT_EQ(65, lines[7]->points[0].x);
    EXPECT_EQ(61, lines[7]->points[1].x);
    EXPECT_EQ(95, lines[7]->points[0].y);
    SIZE size = Measure(L"10");
    const RecordedFigure* label = recording.FindText(L"10");
    ASSERT_NE(nullptr, label);
    // The label starts half a text height to the right of the bar's end and is centred on the
    // bar's thickness.
    EXPECT_EQ(xv + size.cy / 2, label->points[0].x);
    EXPECT_EQ((yHigh + yLow - size.cy) / 2, label->points[0].y);
    FreeSeriesData(&chart, data);
    FreeChartRecord(&chart);
}

TEST_F(ChartTest, ABarChartWithoutCategoriesDrawsNoCategoryParts)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_BAR, 1);
    // Gridlines are switched on so that their absence proves the category parts are skipped, not
    // merely switched off.
    chart.categoryAxis.flags |= AXIS_GRIDLINES;
    DupString(&chart.series[0].values, L"5");   // no reference: no data, no categories
    RECT rect = {0, 0, 190, 100};
    DrawingRecording recording = RecordDrawing(190, 100, [&](HDC dc) { DrawChart(dc, &chart, &rect); });
    // Only the two axis lines.
    EXPECT_EQ(2u, recording.Of(RK_POLYLINE).size());
    FreeChartRecord(&chart);
}

// A text-free column or bar chart of three series on the scale -10 to 20, plotted by its type.
void MakeThreeSeriesBarChart(ChartRecord* chart, int type)
{
    MakeTextFreeChart(chart, type, 3);
    ScaleMinus10To20(chart);
}

// Any type other than CHART_COLUMN is plotted as bars. The caller keeps the series data and must
// free it; n is the number of categories.
void PlotByType(ChartRecord* chart, const SeriesData* data, int n)
{
    if (chart->type == CHART_COLUMN) PlotColumns(chart, data, n);
    else PlotBars(chart, data, n);
}

const int BarTypes[] = {CHART_COLUMN, CHART_BAR};

TEST_F(ChartTest, DataLabelsGoOverEveryBarAndNeverOnEachOther)
{
    for (int type : BarTypes) {
        SCOPED_TRACE(type);
        ChartRecord chart;
        MakeThreeSeriesBarChart(&chart, type);
        for (int i = 0; i < 3; i++) chart.series[i].labelFlags = 0x01;
        // Labels much wider than their bars, at nearly the same heights.
        SeriesData* data = MakeSeriesData(&chart, {{12.3456, 12.3457, 12.3458, 12.3459},
                                                   {12.3455, 12.3454, 12.3453, 12.3452},
                                                   {12.3451, 12.3461, 12.3462, 12.3463}});
        FreeCellValue(&data[0].categories);
        data[0].categories.type = VAL_EMPTY;
        DrawingRecording recording = RecordDrawing(300, 300, [&](HDC dc) {
            BeginPass(dc, Chart190);
            PlotByType(&chart, data, 4);
        });
        // The size of the recording stands for "no text found yet". A recording without any text
        // would pass the order check, and is caught by the minimum of three labels further down.
        size_t lastShape = 0, firstText = recording.figures.size();
        for (size_t k = 0; k < recording.figures.size(); k++) {
            if (recording.figures[k].kind == RK_FILL || recording.figures[k].kind == RK_POLYLINE) lastShape = k;
            if (recording.figures[k].kind == RK_TEXT && firstText == recording.figures.size()) firstText = k;
        }
        EXPECT_LT(lastShape, firstText) << "no bar is drawn over a label";
        std::vector<RECT> boxes;
        for (const RecordedFigure* text : recording.Of(RK_TEXT)) {
            SIZE size = Measure(text->text);
            RECT box = {text->points[0].x, text->points[0].y, text->points[0].x + size.cx, text->points[0].y + size.cy};
            // Each label must lie inside the plot and clear of the labels before it. IntersectRect
            // is true only for a common area, so boxes that merely touch are accepted.
            EXPECT_TRUE(box.left >= 5 && box.top >= 5 && box.right <= 185 && box.bottom <= 95);
            for (const RECT& other : boxes) {
                RECT meet;
                EXPECT_FALSE(IntersectRect(&meet, &box, &other)) << testing::PrintToString(text->text);
            }
            boxes.push_back(box);
        }
        // Not all twelve labels have to appear, but dropping nearly all of them would make the
        // overlap check meaningless.
        EXPECT_GE(boxes.size(), 3u);
        FreeSeriesData(&chart, data);
        FreeChartRecord(&chart);
    }
}

TEST_F(ChartTest, BarCategoryLabelsAreInTheCategoryAxisFont)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_BAR, 1);
    ScaleMinus10To20(&chart);
    // A scale from 0 puts the zero line on the left edge of the plot, so the room kept for the
    // labels can be read from the plot rectangle.
    chart.valueAxis.minimum = 0;
    int big = AddLargeFont();
    chart.categoryAxis.labelFont = (uint16_t)big;
    SeriesData* data = MakeSeriesData(&chart, {{5, 10}});
    FreeCellValue(&data[0].categories);
    data[0].categories = TextArray({L"Jan", L"February"});
    SIZE jan = Measure(L"Jan", big), february = Measure(L"February", big);
    // If both fonts gave the same width, the positions below could not tell which one was used.
    ASSERT_NE(Measure(L"February").cx, february.cx);
    DrawingRecording recording = RecordDrawing(400, 300, [&](HDC dc) {
        BeginPass(dc, {0, 0, 400, 300});
        PlotBars(&chart, data, 2);
    });
    // The room at the left is the widest label's, and each label ends at the ticks.
    int zero = 5 + february.cx + 0 + 4;
    EXPECT_EQ(zero, ChartLayout.plot.left);
    const RecordedFigure* label = recording.FindText(L"Jan");
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(zero - 4 - jan.cx, label->points[0].x);
    FreeSeriesData(&chart, data);
    FreeChartRecord(&chart);
}

TEST_F(ChartTest, BarsTooThinForAnOutlineShowTheirFill)
{
    for (int type : BarTypes) {
        SCOPED_TRACE(type);
        ChartRecord chart;
        MakeThreeSeriesBarChart(&chart, type);
        // Twelve categories of three series and a gap make the 48 slots, each little more than a
        // pixel wide, where an outline alone would hide the fill. A column of 15 is still 15 x 60
        // / 30 = 30 pixels long, so the count of 20 per series leaves ample margin. No fill colour
        // is set here; series i is expected in palette entry 24 + i.
        std::vector<double> values(12, 15);
        SeriesData* data = MakeSeriesData(&chart, {values, values, values});
        DibCanvas canvas(70, 70);
        BeginPass(canvas.dc, {0, 0, 70, 70});     // 48 slots in 60 pixels
        PlotByType(&chart, data, 12);
        for (int i = 0; i < 3; i++) EXPECT_GT(canvas.Count(Palette(24 + i), 0, 0, 70, 70), 20) << i;
        FreeSeriesData(&chart, data);
        FreeChartRecord(&chart);
    }
}

}  // namespace
