// Axis scaling (automatic, fixed and logarithmic scales, stacking, the
// repairs of degenerate scales), the tick sequence, and the axis parts drawn
// on the plot: gridlines, ticks and the room taken for labels.
#include "tests/objects/chart_test_support.h"

#include <math.h>

namespace {

TEST(ChartScale, NiceScalesOfTheExamples)
{
    static const struct {
        double minimum, maximum;
        double low, high, unit;
    } cases[] = {
        {3, 47, 0, 60, 10},
        {0, 1, 0, 1.2, 0.2},
        {120, 130, 114, 132, 2},
        {-7, 12, -10, 20, 10},
        {100, 200, 0, 220, 20},
        {5, 5, 4.4, 5.2, 0.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << " to " << c.maximum);
        double low, high, unit;
        ComputeNiceScale(c.minimum, c.maximum, &low, &high, &unit);
        EXPECT_NEAR(c.low, low, 1e-12);
        EXPECT_NEAR(c.high, high, 1e-12);
        EXPECT_NEAR(c.unit, unit, 1e-12);
    }
}

// A chart of one series per list of values (the list's elements are numbers)
// with the value axis flags and fixed values given.
struct ScaleCase {
    const char* name;
    int type;
    uint32_t flags;
    double minimum, maximum, unit;     // the user's values, used under the fixed bits
    std::vector<std::vector<double>> series;
    double low, high, expectedUnit;
    int n;
};

TEST_F(ChartTest, ScaleAxisHonoursFixedPartsLogarithmsAndStacking)
{
    const uint32_t LOG = AXIS_LOGARITHMIC, MIN = AXIS_FIXED_MINIMUM, MAX = AXIS_FIXED_MAXIMUM,
                   UNIT = AXIS_FIXED_UNIT;
    const ScaleCase cases[] = {
        {"automatic", CHART_COLUMN, 0, 0, 0, 0, {{3, 47, 20}}, 0, 60, 10, 3},
        {"over two series", CHART_LINE, 0, 0, 0, 0, {{-7, 2}, {12, 0, 1}}, -10, 20, 10, 3},
        {"area stacks", CHART_AREA, 0, 0, 0, 0, {{1, 2, 3}, {4, 5, 6}}, 0, 10, 1, 3},
        {"log", CHART_LINE, LOG, 0, 0, 0, {{3, 250}}, 1, 1000, 0, 2},
        {"log of exact decades", CHART_LINE, LOG, 0, 0, 0, {{10, 100}}, 1, 1000, 0, 2},
        {"log without positives", CHART_LINE, LOG, 0, 0, 0, {{0, -3}}, 1, 10, 0, 2},
        {"log skips a series of zeros", CHART_LINE, LOG, 0, 0, 0, {{0, 0}, {3, 250}}, 1, 1000, 0, 2},
        {"log fixed maximum below", CHART_LINE, LOG | MAX, 0, 0.5, 0, {{3, 250}}, 0.05, 0.5, 0, 2},
        {"log fixed minimum above", CHART_LINE, LOG | MIN, 5000, 0, 0, {{3, 250}}, 5000, 50000, 0, 2},
        {"log unit is never kept", CHART_LINE, LOG | UNIT, 0, 0, 7, {{3, 250}}, 1, 1000, 0, 2},
        {"fixed minimum", CHART_COLUMN, MIN, 20, 0, 0, {{3, 47}}, 20, 60, 10, 2},
        {"fixed minimum repaired", CHART_COLUMN, MIN | UNIT, 0, 0, 100, {{3, 47}}, 0, 100, 100, 2},
        {"fixed maximum repaired", CHART_COLUMN, MAX | UNIT, 0, -5, 4, {{3, 47}}, -9, -5, 4, 2},
        {"fixed unit", CHART_COLUMN, UNIT, 0, 0, 5, {{3, 47}}, 0, 60, 5, 2},
        {"all fixed", CHART_COLUMN, MIN | MAX | UNIT, -1, 1, 0.5, {{3, 47}}, -1, 1, 0.5, 2},
        // Degenerate scales are widened instead of giving an empty span.
        {"fixed bounds equal", CHART_COLUMN, MIN | MAX, 5, 5, 0, {{3, 47}}, 5, 5.2, 0.2, 2},
        {"log fixed bounds equal", CHART_LINE, LOG | MIN | MAX, 10, 10, 0, {{3, 47}}, 10, 100, 0, 2},
        {"log fixed minimum zero", CHART_LINE, LOG | MIN, 0, 0, 0, {{3, 250}}, 100, 1000, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChartRecord chart;
        MakeTextFreeChart(&chart, c.type, (int)c.series.size());
        chart.valueAxis.flags |= c.flags;
        chart.valueAxis.minimum = c.minimum;
        chart.valueAxis.maximum = c.maximum;
        chart.valueAxis.majorUnit = c.unit;
        SeriesData* data = MakeSeriesData(&chart, c.series);
        int n = -1;
        ScaleAxis(&n, &chart, data, AXIS_VALUE);
        EXPECT_NEAR(c.low, chart.valueAxis.minimum, 1e-9);
        EXPECT_NEAR(c.high, chart.valueAxis.maximum, 1e-9);
        EXPECT_NEAR(c.expectedUnit, chart.valueAxis.majorUnit, 1e-9);
        EXPECT_EQ(c.n, n);
        EXPECT_LT(chart.valueAxis.minimum, chart.valueAxis.maximum);
        FreeSeriesData(&chart, data);
        FreeChartRecord(&chart);
    }
}

TEST_F(ChartTest, ASeriesWithoutAnArrayCountsAsZero)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_COLUMN, 2);
    SeriesData* data = MakeSeriesData(&chart, {{120, 130}});
    data[1].values.error = ERR_NA;
    data[1].values.type = VAL_ERROR;
    int n;
    ScaleAxis(&n, &chart, data, AXIS_VALUE);
    EXPECT_EQ(0, chart.valueAxis.minimum);
    EXPECT_EQ(2, n);

    // The X axis of a scatter chart scales the categories.
    ScaleAxis(&n, &chart, data, AXIS_X);
    EXPECT_EQ(0, chart.categoryAxis.minimum);
    EXPECT_EQ(3, chart.categoryAxis.maximum);
    FreeSeriesData(&chart, data);
    FreeChartRecord(&chart);
}

TEST_F(ChartTest, RunningSumsThatCannotGrowAreReportedOnce)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_AREA, 1);
    SeriesData* data = MakeSeriesData(&chart, {{40, 50}});
    SetAllocationFailure(1);
    int n;
    ScaleAxis(&n, &chart, data, AXIS_VALUE);
    SetAllocationFailure(0);
    EXPECT_EQ(1, CountMessageBoxes(L"메모리 부족"));
    EXPECT_EQ(2, n);
    EXPECT_NEAR(0, chart.valueAxis.minimum, 1e-12);
    EXPECT_LT(0, chart.valueAxis.maximum);
    FreeSeriesData(&chart, data);
    FreeChartRecord(&chart);
}

TEST(ChartScale, TickSequencesEndAtTheMaximumAndStayBounded)
{
    static const struct {
        const char* name;
        uint32_t flags;
        double minimum, maximum, unit;
        std::vector<double> ticks;      // empty: only the bound is checked
        int count;
    } cases[] = {
        {"linear", 0, 0, 60, 10, {0, 10, 20, 30, 40, 50, 60}, 7},
        {"top tick snapped", 0, 0, 1.2000000000000002, 0.2, {0, 0.2, 0.4, 0.6, 0.8, 1.0, 1.2000000000000002}, 7},
        {"beyond the maximum", 0, 0, 25, 10, {0, 10, 20, 30}, 4},
        {"log", AXIS_LOGARITHMIC, 1, 1000, 0, {1, 10, 100, 1000}, 4},
        {"tiny unit", 0, 0, 1e6, 1e-9, {}, MAX_AXIS_TICKS},
        {"unit zero", 0, 0, 10, 0, {0}, 1},
        {"negative unit", 0, 0, 10, -1, {0}, 1},
        {"unit lost in the minimum", 0, 1e20, 2e20, 1, {1e20}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChartAxis axis = {};
        axis.flags = c.flags;
        axis.minimum = c.minimum;
        axis.maximum = c.maximum;
        axis.majorUnit = c.unit;
        static double ticks[MAX_AXIS_TICKS];
        int count = ListAxisTicks(&axis, ticks, MAX_AXIS_TICKS);
        EXPECT_EQ(c.count, count);
        for (size_t i = 0; i < c.ticks.size() && (int)i < count; i++) EXPECT_NEAR(c.ticks[i], ticks[i], 1e-9) << i;
        if (!c.ticks.empty() && count == (int)c.ticks.size() && c.count > 1) {
            EXPECT_GE(ticks[count - 1], c.maximum);
        }
    }
}

TEST_F(ChartTest, GridlinesFollowTheTicksAndTheCategories)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_COLUMN, 1);
    chart.valueAxis.minimum = 0;
    chart.valueAxis.maximum = 60;
    chart.valueAxis.majorUnit = 10;
    DrawingRecording recording = RecordDrawing(200, 200, [&](HDC dc) {
        BeginPass(dc, {0, 0, 70, 125});     // plot 5..65 x 5..120
        DrawValueGridlines(&chart);
        DrawCategoryGridlines(3);
        DrawBarCategoryGridlines(0);        // no categories: nothing
        DrawCategoryGridlines(0);
    });
    auto lines = recording.Of(RK_POLYLINE);
    ASSERT_EQ(7u + 4u, lines.size());
    for (int i = 0; i < 7; i++) {
        SCOPED_TRACE(i);
        int y = 120 - (int)(i * 10 * 115.0 / 60);
        EXPECT_EQ(y, lines[i]->points[0].y);
        EXPECT_EQ(5, lines[i]->points[0].x);
        EXPECT_EQ(65, lines[i]->points[1].x);
        EXPECT_EQ(RGB(192, 192, 192), lines[i]->penColour);
    }
    static const int xs[] = {5, 25, 45, 65};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(xs[i], lines[7 + i]->points[0].x);
        EXPECT_EQ(120, lines[7 + i]->points[0].y);
        EXPECT_EQ(5, lines[7 + i]->points[1].y);
    }
    FreeChartRecord(&chart);
}

TEST_F(ChartTest, ValueLabelsTakeTheirWidestTextAndHalfALine)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_COLUMN, 1);
    chart.valueAxis.flags |= AXIS_TICK_LABELS | AXIS_TICK_MARKS;
    chart.valueAxis.minimum = 0;
    chart.valueAxis.maximum = 1000;
    chart.valueAxis.majorUnit = 500;
    SIZE widest = Measure(L"1000");
    DrawingRecording recording = RecordDrawing(300, 300, [&](HDC dc) {
        BeginPass(dc, {0, 0, 200, 200});
        ReserveValueLabelSpace(15, &chart);
        EXPECT_EQ(5 + widest.cx + 2 + 3, ChartLayout.plot.left);
        EXPECT_EQ(5 + widest.cy / 2, ChartLayout.plot.top);
        DrawValueTicksAndLabels(ChartLayout.plot.left, 15, &chart, ChartLayout.plot.bottom, ChartLayout.plot.top);
    });
    EXPECT_EQ((std::vector<std::wstring>{L"0", L"500", L"1000"}), recording.Texts());
    const RecordedFigure* top = recording.FindText(L"1000");
    ASSERT_NE(nullptr, top);
    int x = 5 + widest.cx + 2 + 3;
    EXPECT_EQ(x - 2 - 3 - widest.cx, top->points[0].x);
    EXPECT_EQ(5 + widest.cy / 2 - widest.cy / 2, top->points[0].y);
    auto ticks = recording.Of(RK_POLYLINE);
    ASSERT_EQ(3u, ticks.size());
    EXPECT_EQ(x - 3, ticks[0]->points[0].x);
    EXPECT_EQ(195, ticks[0]->points[0].y);
    FreeChartRecord(&chart);
}

TEST_F(ChartTest, CategoryLabelsAreCentredInTheirCategories)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_COLUMN, 1);
    chart.categoryAxis.flags |= AXIS_TICK_MARKS;
    SeriesData* data = MakeSeriesData(&chart, {{1, 2}});
    FreeCellValue(&data[0].categories);
    data[0].categories = TextArray({L"a", L"bb"});
    SIZE bb = Measure(L"bb");
    DrawingRecording recording = RecordDrawing(200, 200, [&](HDC dc) {
        BeginPass(dc, {0, 0, 110, 100});    // plot 5..105
        DrawCategoryTicksAndLabels(2, 80, data, &chart);
    });
    auto ticks = recording.Of(RK_POLYLINE);
    ASSERT_EQ(3u, ticks.size());
    EXPECT_EQ(55, ticks[1]->points[0].x);
    EXPECT_EQ(84, ticks[1]->points[1].y);
    const RecordedFigure* label = recording.FindText(L"bb");
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(5 + (MulDiv(3, 100, 2) - bb.cx) / 2, label->points[0].x);
    EXPECT_EQ(80 + 0 + 4, label->points[0].y);
    FreeSeriesData(&chart, data);
    FreeChartRecord(&chart);
}

}  // namespace
