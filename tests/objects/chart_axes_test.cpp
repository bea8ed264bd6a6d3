// Axis scaling (automatic, fixed and logarithmic scales, stacking, the
// repairs of degenerate scales), the tick sequence, and the axis parts drawn
// on the plot: gridlines, ticks and the room taken for labels.
#include "tests/objects/chart_test_support.h"

#include <math.h>
#include <wchar.h>

#include <algorithm>
#include <string>

namespace {

// In each row the high end lies above the largest value, even when that value is already a
// multiple of the unit: 200 in steps of 20 ends at 220. The low end may touch the data, as -190
// does. The scale is not symmetric about 0: 110 to 190 starts from 0, but -190 to -110 does not
// reach up to it.
TEST(ChartScale, NiceScalesOfTheExamples)
{
    // Units of 1, 2 or 5 x 10^k in 5 to 10 parts, chosen for the bounds the scale ends with.
    static const struct {
        double minimum, maximum;
        double low, high, unit;
    } cases[] = {
        {3, 47, 0, 50, 5},
        {0, 1, 0, 1.2, 0.2},
        {120, 130, 114, 132, 2},
        {-7, 12, -8, 14, 2},
        {100, 200, 0, 220, 20},
        {5, 5, 4.4, 5.2, 0.2},
        {110, 190, 0, 200, 20},     // not 21 labels in steps of 10
        {3, 190, 0, 200, 20},       // not 0 to 300 with its upper third empty
        {0.05, 0.5, 0, 0.55, 0.05},     // the low end drops to 0 by whole units
        {-190, -110, -190, -100, 10},
        {1000, 1100, 940, 1120, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << " to " << c.maximum);
        double low, high, unit;
        // All three results start out uninitialised, so the call has to set each of them. The
        // tolerance allows for units such as 0.2 that have no exact binary form.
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
    // Lists may differ in length; the expected n is the longest, so {-7, 2} with {12, 0, 1} gives
    // 3.
    std::vector<std::vector<double>> series;
    double low, high, expectedUnit;
    int n;
};

TEST_F(ChartTest, ScaleAxisHonoursFixedPartsLogarithmsAndStacking)
{
    const uint32_t LOG = AXIS_LOGARITHMIC, MIN = AXIS_FIXED_MINIMUM, MAX = AXIS_FIXED_MAXIMUM,
                   UNIT = AXIS_FIXED_UNIT;
    // Stacking adds the series before scaling: {1, 2, 3} and {4, 5, 6} peak at 9, which gives 0 to
    // 10. A logarithmic scale goes to the next whole decade outside the data, so 10 to 100 becomes
    // 1 to 1000, and its unit is always 0. When a fixed bound leaves no span, the free one moves
    // by one unit or one decade: a maximum of -5 with unit 4 puts the minimum at -9, and a
    // logarithmic maximum of 0.5 puts it at 0.05.
    const ScaleCase cases[] = {
        {"automatic", CHART_COLUMN, 0, 0, 0, 0, {{3, 47, 20}}, 0, 50, 5, 3},
        {"over two series", CHART_LINE, 0, 0, 0, 0, {{-7, 2}, {12, 0, 1}}, -8, 14, 2, 3},
        {"area stacks", CHART_AREA, 0, 0, 0, 0, {{1, 2, 3}, {4, 5, 6}}, 0, 10, 1, 3},
        {"log", CHART_LINE, LOG, 0, 0, 0, {{3, 250}}, 1, 1000, 0, 2},
        {"log of exact decades", CHART_LINE, LOG, 0, 0, 0, {{10, 100}}, 1, 1000, 0, 2},
        {"log without positives", CHART_LINE, LOG, 0, 0, 0, {{0, -3}}, 1, 10, 0, 2},
        {"log skips a series of zeros", CHART_LINE, LOG, 0, 0, 0, {{0, 0}, {3, 250}}, 1, 1000, 0, 2},
        {"log fixed maximum below", CHART_LINE, LOG | MAX, 0, 0.5, 0, {{3, 250}}, 0.05, 0.5, 0, 2},
        {"log fixed minimum above", CHART_LINE, LOG | MIN, 5000, 0, 0, {{3, 250}}, 5000, 50000, 0, 2},
        {"log unit is never kept", CHART_LINE, LOG | UNIT, 0, 0, 7, {{3, 250}}, 1, 1000, 0, 2},
        {"fixed minimum", CHART_COLUMN, MIN, 20, 0, 0, {{3, 47}}, 20, 50, 5, 2},
        {"fixed minimum repaired", CHART_COLUMN, MIN | UNIT, 0, 0, 100, {{3, 47}}, 0, 100, 100, 2},
        {"fixed maximum repaired", CHART_COLUMN, MAX | UNIT, 0, -5, 4, {{3, 47}}, -9, -5, 4, 2},
        {"fixed unit", CHART_COLUMN, UNIT, 0, 0, 5, {{3, 47}}, 0, 50, 5, 2},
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
        // The flags are added to those the helper has set. The bounds are written even where their
        // fixed bit is missing, and ScaleAxis then has to replace them.
        chart.valueAxis.flags |= c.flags;
        chart.valueAxis.minimum = c.minimum;
        chart.valueAxis.maximum = c.maximum;
        chart.valueAxis.majorUnit = c.unit;
        SeriesData* data = MakeSeriesData(&chart, c.series);
        // Starting from -1 shows whether ScaleAxis has written the count at all.
        int n = -1;
        ScaleAxis(&n, &chart, data, AXIS_VALUE);
        EXPECT_NEAR(c.low, chart.valueAxis.minimum, 1e-9);
        EXPECT_NEAR(c.high, chart.valueAxis.maximum, 1e-9);
        EXPECT_NEAR(c.expectedUnit, chart.valueAxis.majorUnit, 1e-9);
        EXPECT_EQ(c.n, n);
        // This must hold for every row, whatever the user fixed, because placing a value on the
        // plot divides by the span between the bounds.
        EXPECT_LT(chart.valueAxis.minimum, chart.valueAxis.maximum);
        // The series data goes first, since freeing it still takes the chart.
        FreeSeriesData(&chart, data);
        FreeChartRecord(&chart);
    }
}

TEST_F(ChartTest, ASeriesWithoutAnArrayCountsAsZero)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_COLUMN, 2);
    // The chart has two series but only one list is given. The second is turned into an error
    // value, and its zero has to show: 120 to 130 alone would start at 114, with the zero included
    // the scale starts at 0. The count still comes from the first series.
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
    EXPECT_NEAR(2.2, chart.categoryAxis.maximum, 1e-12);
    FreeSeriesData(&chart, data);
    FreeChartRecord(&chart);
}

TEST_F(ChartTest, RunningSumsThatCannotGrowAreReportedOnce)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_AREA, 1);
    SeriesData* data = MakeSeriesData(&chart, {{40, 50}});
    // The failure is switched on for the one call only, so that building the chart before it and
    // freeing it afterwards are not affected. An area chart is used because its stacking needs
    // memory for the running sums.
    SetAllocationFailure(1);
    int n;
    ScaleAxis(&n, &chart, data, AXIS_VALUE);
    SetAllocationFailure(0);
    // Two categories must still give a single message, and the caller must still get the right
    // count and a scale with a span, so that drawing can go on.
    EXPECT_EQ(1, CountMessageBoxes(L"메모리 부족"));
    EXPECT_EQ(2, n);
    EXPECT_NEAR(0, chart.valueAxis.minimum, 1e-12);
    EXPECT_LT(0, chart.valueAxis.maximum);
    FreeSeriesData(&chart, data);
    FreeChartRecord(&chart);
}

ChartAxis MakeAxis(uint32_t flags, double minimum, double maximum, double unit)
{
    ChartAxis axis = {};
    axis.flags = flags;
    axis.minimum = minimum;
    axis.maximum = maximum;
    axis.majorUnit = unit;
    return axis;
}

TEST(ChartScale, TickSequencesEndAtTheMaximumAndStayBounded)
{
    // Ticks run up to the first one at or beyond the maximum, so 0 to 25 by 10 ends at 30. Adding
    // 0.2 six times gives 1.2, a hair below 1.2000000000000002; without snapping, an eighth tick
    // at 1.4 would follow. A unit that cannot advance gives one tick: zero, a negative one, or 1
    // added to 1e20, which a double cannot tell from 1e20. The tiny unit would need 1e15 ticks and
    // stops at the array's size.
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
        ChartAxis axis = MakeAxis(c.flags, c.minimum, c.maximum, c.unit);
        // The array is static and keeps the ticks of earlier rows, so nothing at or beyond count
        // may be compared.
        static double ticks[MAX_AXIS_TICKS];
        int count = ListAxisTicks(&axis, ticks, MAX_AXIS_TICKS);
        EXPECT_EQ(c.count, count);
        for (size_t i = 0; i < c.ticks.size() && (int)i < count; i++) EXPECT_NEAR(c.ticks[i], ticks[i], 1e-9) << i;
        // Rows with a single tick are left out, because a unit that cannot advance never reaches
        // the maximum.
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
        // The calls that draw take their area from the layout set up here, so it has to come
        // before them. Each side of the plot is 5 pixels inside the given rectangle.
        BeginPass(dc, {0, 0, 70, 125});     // plot 5..65 x 5..120
        DrawValueGridlines(&chart);
        DrawCategoryGridlines(3);
        DrawBarCategoryGridlines(0);        // no categories: nothing
        DrawCategoryGridlines(0);
    });
    auto lines = recording.Of(RK_POLYLINE);
    // Seven value lines come from the ticks 0 to 60, and four category lines from the edges of
    // three categories. The two calls with no categories must add none, though their spacing would
    // mean dividing by zero.
    ASSERT_EQ(7u + 4u, lines.size());
    for (int i = 0; i < 7; i++) {
        SCOPED_TRACE(i);
        // The offset is cut to whole pixels before it is subtracted. For the value 10 it is 10 *
        // 115 / 60 = 19.17, cut to 19, so the line lies at y = 101.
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
    // Half a line above the top label and half a line below the lowest stay inside the area.
    int bottom = 195 - (widest.cy - widest.cy / 2);
    DrawingRecording recording = RecordDrawing(300, 300, [&](HDC dc) {
        BeginPass(dc, {0, 0, 200, 200});
        // Reserving has to precede drawing, because it moves the plot's edges that the next call
        // is given. From the left come the widest label, a gap of 2 and a tick of 3.
        ReserveValueLabelSpace(15, &chart, 0, VALUE_LABELS_AT_LEFT);
        EXPECT_EQ(5 + widest.cx + 2 + 3, ChartLayout.plot.left);
        EXPECT_EQ(5 + widest.cy / 2, ChartLayout.plot.top);
        EXPECT_EQ(bottom, ChartLayout.plot.bottom);
        DrawValueTicksAndLabels(ChartLayout.plot.left, 15, &chart, ChartLayout.plot.bottom, ChartLayout.plot.top);
    });
    EXPECT_EQ((std::vector<std::wstring>{L"0", L"500", L"1000"}), recording.Texts());
    const RecordedFigure* top = recording.FindText(L"1000");
    ASSERT_NE(nullptr, top);
    int x = 5 + widest.cx + 2 + 3;
    EXPECT_EQ(x - 2 - 3 - widest.cx, top->points[0].x);
    EXPECT_EQ(5, top->points[0].y);
    EXPECT_EQ(bottom - widest.cy / 2, recording.FindText(L"0")->points[0].y);
    auto ticks = recording.Of(RK_POLYLINE);
    ASSERT_EQ(3u, ticks.size());
    EXPECT_EQ(x - 3, ticks[0]->points[0].x);
    EXPECT_EQ(bottom, ticks[0]->points[0].y);
    // Three labels fit easily in this height, so the unit must not be made coarser.
    EXPECT_EQ(500, chart.valueAxis.majorUnit) << "labels with room keep their unit";
    FreeChartRecord(&chart);
}

TEST_F(ChartTest, CategoryLabelsAreCentredInTheirCategories)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_COLUMN, 1);
    chart.categoryAxis.flags |= AXIS_TICK_MARKS;
    SeriesData* data = MakeSeriesData(&chart, {{1, 2}});
    // The categories made by the helper are released before they are replaced. The new array then
    // belongs to the series data and is freed with it at the end.
    FreeCellValue(&data[0].categories);
    data[0].categories = TextArray({L"a", L"bb"});
    SIZE bb = Measure(L"bb");
    // Room is taken for one line of text, no gap and a tick of 4. The drawing call gets the same
    // value as its baseline, so ticks and labels start where the shortened plot ends.
    int baseline = 95 - (bb.cy + 0 + 4);
    DrawingRecording recording = RecordDrawing(200, 200, [&](HDC dc) {
        BeginPass(dc, {0, 0, 110, 100});    // plot 5..105
        ReserveCategoryLabelSpace(&chart);
        EXPECT_EQ(baseline, ChartLayout.plot.bottom);
        DrawCategoryTicksAndLabels(2, baseline, data, &chart);
    });
    auto ticks = recording.Of(RK_POLYLINE);
    // Ticks mark the edges of the categories, so two categories have three, the middle one at 5 +
    // 100 / 2 = 55.
    ASSERT_EQ(3u, ticks.size());
    EXPECT_EQ(55, ticks[1]->points[0].x);
    EXPECT_EQ(baseline + 4, ticks[1]->points[1].y);
    const RecordedFigure* label = recording.FindText(L"bb");
    ASSERT_NE(nullptr, label);
    // The second category's centre is three half-widths from the left, 3 * 100 / 2 / 2 = 75. The
    // halving comes last, together with the text's width, so that only one rounding takes place.
    EXPECT_EQ(5 + (MulDiv(3, 100, 2) - bb.cx) / 2, label->points[0].x);
    EXPECT_EQ(baseline + 0 + 4, label->points[0].y);
    FreeSeriesData(&chart, data);
    FreeChartRecord(&chart);
}

TEST(ChartScale, CoarserUnitsWidenTheFreeBoundsToWholeUnits)
{
    // The unit climbs from 2 to 5 to 10, and free bounds move outward to multiples of the new one:
    // 114 to 132 becomes 110 to 135. The result is 0, with the axis untouched, when nothing is
    // gained. From -50 to 50 by 50, a unit of 100 would need -100 to 100, again two intervals,
    // whereas -40 to 40 by 20 drops from four to two.
    static const struct {
        const char* name;
        uint32_t flags;
        double minimum, maximum, unit;
        int coarsened;
        double low, high, next;
    } cases[] = {
        {"2 to 5", 0, 0, 200, 20, 1, 0, 200, 50},
        {"5 to 10", 0, 0, 200, 50, 1, 0, 200, 100},
        {"1 to 2, bounds widened", 0, 114, 132, 2, 1, 110, 135, 5},
        {"tenths", 0, 0, 1.2, 0.2, 1, 0, 1.5, 0.5},
        {"below 0", 0, -8, 14, 2, 1, -10, 15, 5},
        {"fixed minimum kept", AXIS_FIXED_MINIMUM, 3, 14, 2, 1, 3, 15, 5},
        {"fixed maximum kept", AXIS_FIXED_MAXIMUM, -8, 13, 2, 1, -10, 13, 5},
        {"one interval left", 0, 0, 100, 100, 0, 0, 100, 100},
        {"a unit either side of 0", 0, -50, 50, 50, 0, -50, 50, 50},
        {"fewer ticks either side of 0", 0, -40, 40, 20, 1, -50, 50, 50},
        {"fixed unit", AXIS_FIXED_UNIT, 0, 200, 20, 0, 0, 200, 20},
        {"logarithmic", AXIS_LOGARITHMIC, 1, 1000, 0, 0, 1, 1000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChartAxis axis = MakeAxis(c.flags, c.minimum, c.maximum, c.unit);
        EXPECT_EQ(c.coarsened, CoarsenAxisUnit(&axis));
        EXPECT_NEAR(c.low, axis.minimum, 1e-9);
        EXPECT_NEAR(c.high, axis.maximum, 1e-9);
        EXPECT_NEAR(c.next, axis.majorUnit, 1e-9);
    }
}

// A column of numbers from a small linear congruential generator, so that
// every run sweeps the same data: magnitudes from thousandths to millions,
// some all above 0, some all below, some across 0.
std::vector<double> SweepValues(uint32_t* seed, int count)
{
    // Unsigned overflow gives the remainder by 2^32 that the generator needs. The shift drops the
    // low eight bits, which vary least in such a generator, and dividing the remaining 24 by 2^24
    // gives a number from 0 up to but not including 1. The seed is changed through the pointer, so
    // the next call goes on from there.
    auto next = [seed]() {
        *seed = *seed * 1664525u + 1013904223u;
        return (*seed >> 8) / 16777216.0;
    };
    double scale = pow(10, (int)(next() * 10) - 3);
    // The offset lies between -0.9 and 2.1 times the scale, so the values may straddle 0. The
    // scale is drawn first, then the offset, then the values; changing that order changes all data
    // that follows.
    double offset = (next() - 0.3) * 3 * scale;
    std::vector<double> values;
    for (int i = 0; i < count; i++) values.push_back(offset + next() * scale);
    return values;
}

// Nine chosen cases and 30 generated ones are drawn as eight chart types in three sizes, 936
// drawings in all. From each recording the test rebuilds a box around every text and checks it
// against the canvas and the other boxes. The fixed seed makes a failing "random" case come back
// under the same name.
TEST_F(ChartTest, EveryLabelDrawnIsWholeAndClearOfTheOthers)
{
    struct SweepCase {
        std::string name;
        std::vector<std::vector<double>> values;
        uint32_t flags;         // value axis flags added (a fixed unit, a logarithm)
        double unit;
        uint16_t labelFlags;
        const wchar_t* title;
    };
    std::vector<SweepCase> cases = {
        {"110 to 190", {{110, 150, 190, 170, 130, 160}, {120, 180, 140, 115, 175, 150}}, 0, 0, 0, NULL},
        {"up to 190", {{3, 100, 190, 60, 20, 150}}, 0, 0, 0, NULL},
        {"-20 to 300", {{-20, 150, 300, 40, 280, 10}, {5, 60, 90, 120, 200, 250}}, 0, 0, 0, NULL},
        {"all below 0", {{-110, -150, -190, -170}}, 0, 0, 0, NULL},
        {"fixed unit of 1", {{0, 50, 100, 200}}, AXIS_FIXED_UNIT, 1, 0, NULL},
        {"logarithmic", {{1, 30, 1e4, 3e8}}, AXIS_LOGARITHMIC, 0, 0, NULL},
        {"value labels", {{110, 150, 190, 170, 130, 160}, {120, 180, 140, 115, 175, 150}, {135, 125, 160, 185, 145, 118}},
         0, 0, 0x01, NULL},
        {"category labels", {{110, 150, 190, 170, 130, 160}, {120, 180, 140, 115, 175, 150}}, 0, 0, 0x10, NULL},
        {"long title", {{1, 2, 3}}, 0, 0, 0, L"Quarterly revenue by region and product line, before tax"},
    };
    uint32_t seed = 36;
    for (int i = 0; i < 30; i++) {
        // The remainders give one to three series with 2 to 12 values, so no month name occurs
        // twice in a generated case.
        int series = 1 + i % 3, count = 2 + i % 11;
        SweepCase c = {"random " + std::to_string(i), {}, 0, 0, 0, NULL};
        for (int s = 0; s < series; s++) c.values.push_back(SweepValues(&seed, count));
        cases.push_back(c);
    }
    static const wchar_t* const months[] = {L"January", L"February", L"March", L"April", L"May", L"June",
                                            L"July", L"August", L"September", L"October", L"November", L"December"};
    static const int types[] = {CHART_COLUMN, CHART_BAR, CHART_LINE, CHART_PIE, CHART_SCATTER,
                                CHART_AREA, CHART_DOUGHNUT, CHART_RADAR};
    static const SIZE sizes[] = {{480, 320}, {240, 160}, {120, 80}};
    for (const auto& c : cases) {
        std::vector<std::wstring> categories;
        for (size_t j = 0; j < c.values[0].size(); j++) categories.push_back(months[j % 12]);
        for (int type : types) {
            ChartRecord chart;
            std::vector<std::wstring> xs = categories;
            // A scatter chart needs numbers along its X axis, so month names are replaced by
            // values derived from the first series.
            if (type == CHART_SCATTER) {
                xs.clear();
                for (size_t j = 0; j < c.values[0].size(); j++) xs.push_back(NumberToText(c.values[0][j] * 3 - 7, 15));
            }
            MakeSelectionChart(&chart, type, xs, c.values);
            chart.valueAxis.flags |= c.flags;
            chart.valueAxis.majorUnit = c.unit;
            DupString(&chart.title, c.title);
            for (int s = 0; s < chart.seriesCount; s++) chart.series[s].labelFlags = c.labelFlags;
            int font = chart.valueAxis.labelFont;
            // One chart record serves all three sizes, from large to small. Whatever a drawing
            // writes into its axis is still there when the next one starts.
            for (const SIZE& size : sizes) {
                SCOPED_TRACE(testing::Message() << c.name << ", type " << type << ", " << size.cx << " x " << size.cy);
                RECT rect = {0, 0, size.cx, size.cy};
                DrawingRecording recording =
                    RecordDrawing(size.cx, size.cy, [&](HDC dc) { DrawChart(dc, &chart, &rect); });
                std::vector<RECT> boxes;
                for (const RecordedFigure* text : recording.Of(RK_TEXT)) {
                    // The title's lines are in its own font; every other text is in the label font.
                    bool title = c.title && text->text.size() > 3 && wcsstr(c.title, text->text.c_str());
                    SIZE extent = Measure(text->text, title ? chart.titleFont : font);
                    RECT box = {text->points[0].x, text->points[0].y, text->points[0].x + extent.cx,
                                text->points[0].y + extent.cy};
                    EXPECT_TRUE(box.left >= 0 && box.top >= 0 && box.right <= size.cx && box.bottom <= size.cy)
                        << "\"" << testing::PrintToString(text->text) << "\" at " << box.left << "," << box.top << " to "
                        << box.right << "," << box.bottom;
                    // Comparing each box with those before it covers every pair once. Boxes that
                    // only share an edge do not count as meeting, since IntersectRect treats right
                    // and bottom as outside.
                    for (const RECT& other : boxes) {
                        RECT meet;
                        EXPECT_FALSE(IntersectRect(&meet, &box, &other))
                            << testing::PrintToString(text->text) << " at " << box.left << "," << box.top;
                    }
                    boxes.push_back(box);
                }
                // A full-size chart shows its legend and at least three labels of its scale or
                // categories; a bar chart has the height for every category label.
                if (size.cx == 480 && type != CHART_PIE && type != CHART_DOUGHNUT) {
                    EXPECT_GE(boxes.size(), (size_t)chart.seriesCount + 3);
                }
                // The size and type stand in the loop's condition, so for any other drawing the
                // body never runs.
                for (size_t j = 0; size.cx == 480 && type == CHART_BAR && j < categories.size(); j++) {
                    EXPECT_NE(nullptr, recording.FindText(categories[j])) << testing::PrintToString(categories[j]);
                }
                // A scale made coarser for a small chart still fits its data, stacked or not.
                double reach = 0;
                for (const auto& series : c.values) {
                    double largest = 0;
                    for (double v : series) largest = std::max(largest, fabs(v));
                    reach += largest;
                }
                if (type != CHART_PIE && type != CHART_DOUGHNUT && !(c.flags & AXIS_LOGARITHMIC)) {
                    EXPECT_LE(fabs(chart.valueAxis.maximum), 10 * reach);
                    EXPECT_LE(fabs(chart.valueAxis.minimum), 10 * reach);
                }
            }
            FreeChartRecord(&chart);
        }
    }
}

}  // namespace
