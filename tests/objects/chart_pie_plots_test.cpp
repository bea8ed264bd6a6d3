// Pie, doughnut and radar plots: slice angles and colours, labels outside the
// circle, rings and the hole, centring, thin slices, and the radar's spokes,
// rings, lines and category labels.
#include "tests/objects/chart_test_support.h"

#include <math.h>

namespace {

// Checks the circular plots, partly by reading canvas pixels at given angles and partly by looking
// at the recorded wedges, ellipses, lines and texts. The tests set up a chart and its series data,
// call BeginPass and then PlotPie, which serves pies and doughnuts alike, or PlotRadar, and free
// the data before the chart. A rectangle of 210 by 210 puts the centre at 105,105, and a pie
// without labels then has a radius of 100. The expected colours, boxes and label places are
// counted from there.
const double Pi = 3.141592653589793;

// The colour at angle a (radians clockwise from 12 o'clock) and distance d from the centre.
COLORREF PixelAt(const DibCanvas& canvas, int cx, int cy, double a, double d)
{
    // Screen y grows downwards, so the cosine is subtracted and the sine added: 90 degrees gives
    // the point d pixels to the right of the centre.
    return canvas.Pixel((int)(cx + d * sin(a)), (int)(cy - d * cos(a)));
}

// Each slice takes the share its value has in the total, and its colour follows its place in the
// series from palette colour 24 on. The values 1, 1, 2 thus end at 90, 180 and 360 degrees.
TEST_F(ChartTest, PieSlicesRunClockwiseFromTwelveInTheAutomaticColours)
{
    // In the second case -1 counts as 1 in the total but paints nothing and takes no angle, so the
    // third value runs from 90 to 270 degrees and keeps colour 26. In the third case the slice of
    // 1 spans about 0.36 degrees, under a pixel at the rim. GDI's Pie fills the whole ellipse when
    // both its radials coincide, which would hide the big slice.
    static const struct {
        std::vector<double> values;
        std::vector<std::pair<double, int>> probes;     // angle in degrees, palette index (-1 white)
    } cases[] = {
        {{1, 1, 2}, {{45, 24}, {135, 25}, {200, 26}, {340, 26}}},
        {{1, -1, 2}, {{45, 24}, {180, 26}, {315, -1}}},     // the total is 4; a quarter stays empty
        {{1000, 1}, {{90, 24}, {180, 24}, {270, 24}}},      // a thin slice paints no disc
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values.size());
        ChartRecord chart;
        MakeTextFreeChart(&chart, CHART_PIE, 1);
        SeriesData* data = MakeSeriesData(&chart, {c.values});
        DibCanvas canvas(210, 210);
        BeginPass(canvas.dc, {0, 0, 210, 210});    // plot 5..205: r = 100, centre (105, 105)
        PlotPie(&chart, data);
        for (const auto& p : c.probes) {
            SCOPED_TRACE(p.first);
            COLORREF expected = p.second < 0 ? RGB(255, 255, 255) : Palette(p.second);
            EXPECT_EQ(expected, PixelAt(canvas, 105, 105, p.first * Pi / 180, 60));
        }
        FreeSeriesData(&chart, data);
        FreeChartRecord(&chart);
    }
}

// By default GDI draws a pie counter-clockwise from its first radial to its second, while the
// slices run clockwise, so the end of the slice has to be passed first.
TEST_F(ChartTest, PieWedgesAreRecordedCounterClockwiseFromTheirEnd)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_PIE, 1);
    chart.series[0].lineColour = 10;
    SeriesData* data = MakeSeriesData(&chart, {{1, 3}});
    DrawingRecording recording = RecordDrawing(300, 300, [&](HDC dc) {
        BeginPass(dc, {0, 0, 210, 210});
        PlotPie(&chart, data);
    });
    auto wedges = recording.Of(RK_PIE);
    ASSERT_EQ(2u, wedges.size());
    // The first wedge: from 3 o'clock (its end) back to 12 o'clock (its start).
    EXPECT_GT(wedges[0]->points[2].x, 205);
    // With the values 1 and 3 the first slice ends at 90 degrees. Both radial points lie beyond
    // the circle, level with or straight above the centre, since only their direction counts.
    EXPECT_EQ(105, wedges[0]->points[2].y);
    EXPECT_EQ(105, wedges[0]->points[3].x);
    EXPECT_LT(wedges[0]->points[3].y, 5);
    EXPECT_EQ(5, wedges[0]->box.left);
    EXPECT_EQ(5, wedges[0]->box.top);
    EXPECT_EQ(Palette(10), wedges[0]->penColour);
    EXPECT_EQ(Palette(24), wedges[0]->brushColour);
    EXPECT_EQ(Palette(25), wedges[1]->brushColour);
    EXPECT_EQ(recording.created, recording.deleted);
    FreeSeriesData(&chart, data);
    FreeChartRecord(&chart);
}

// Labels make the circle smaller, so the test first works out the room they take and then looks
// for the text beside the slice. Slice 1 runs from 45 to 135 degrees, which puts its middle at 90.
TEST_F(ChartTest, APercentageLabelLiesOutsideItsSlice)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_PIE, 1);
    chart.series[0].labelFlags = 0x02;
    SeriesData* data = MakeSeriesData(&chart, {{0.5, 1, 2.5}});    // slice 1 is centred at 3 o'clock
    SIZE one = Measure(L"1"), widest = Measure(L"99%"), label = Measure(L"25%");
    // Room is kept above and below for a line of text, and at the sides for the widest percentage,
    // with a gap of 10 pixels each time.
    int d = one.cy + 10, e = 10 + widest.cx;
    RECT plot = {5 + e, 5 + d, 295 - e, 295 - d};
    int w = plot.right - plot.left, h = plot.bottom - plot.top;
    // The longer side is cut down to a centred square. In the other branch only the top moves,
    // because the bottom is not used again.
    if (w > h) {
        plot.left += (w - h) / 2;
        plot.right -= (w - h) / 2;
    } else {
        plot.top += (h - w) / 2;
    }
    int r = (plot.right - plot.left) / 2, cx = plot.left + r, cy = plot.top + r;
    DrawingRecording recording = RecordDrawing(300, 300, [&](HDC dc) {
        BeginPass(dc, {0, 0, 300, 300});
        PlotPie(&chart, data);
    });
    const RecordedFigure* text = recording.FindText(L"25%");
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(cx + r + 10, text->points[0].x);
    EXPECT_EQ(cy - label.cy / 2, text->points[0].y);
    // 2.5 of 4 is 62.5 percent, so this also fixes that a half is rounded up.
    EXPECT_NE(nullptr, recording.FindText(L"63%"));
    FreeSeriesData(&chart, data);
    FreeChartRecord(&chart);
}

// After the 5-pixel inset, 300 by 200 leaves 290 by 190. The 100 pixels over are split evenly,
// which moves the left side from 5 to 55.
TEST_F(ChartTest, PiesAreCentredAndKeepTheirShorterSide)
{
    static const struct {
        RECT rect;
        RECT box;
    } cases[] = {
        {{0, 0, 300, 200}, {55, 5, 245, 195}},
        {{0, 0, 200, 300}, {5, 55, 195, 245}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rect.right);
        ChartRecord chart;
        MakeTextFreeChart(&chart, CHART_PIE, 1);
        SeriesData* data = MakeSeriesData(&chart, {{1, 1}});
        DrawingRecording recording = RecordDrawing(300, 300, [&](HDC dc) {
            BeginPass(dc, c.rect);
            PlotPie(&chart, data);
        });
        auto wedges = recording.Of(RK_PIE);
        ASSERT_EQ(2u, wedges.size());
        EXPECT_EQ(c.box.left, wedges[0]->box.left);
        EXPECT_EQ(c.box.top, wedges[0]->box.top);
        FreeSeriesData(&chart, data);
        FreeChartRecord(&chart);
    }
}

// The rings are whole discs painted over one another, each smaller than the last, so the outermost
// series must come first and the hole at the very end.
TEST_F(ChartTest, DoughnutRingsRunFromTheLastSeriesOutsideToAHole)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_DOUGHNUT, 3);
    for (int i = 0; i < 3; i++) chart.series[i].fillColour = (uint16_t)(10 + i);
    // One value to a series makes its slice the full circle, so each series is recorded as a
    // single wedge.
    SeriesData* data = MakeSeriesData(&chart, {{1}, {1}, {1}});
    DrawingRecording recording = RecordDrawing(300, 300, [&](HDC dc) {
        BeginPass(dc, {0, 0, 210, 210});    // r = 100, rings of (100 / 2) / 3 = 16
        PlotPie(&chart, data);
    });
    auto wedges = recording.Of(RK_PIE);
    ASSERT_EQ(3u, wedges.size());
    // Each ring is 16 pixels wide because both divisions drop their remainder, so the hole keeps a
    // radius of 52 and not 50.
    static const int radii[] = {100, 84, 68};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(105 - radii[i], wedges[i]->box.left);
        // The first wedge belongs to the last series, hence the colours count down 12, 11, 10.
        EXPECT_EQ(Palette(12 - i), wedges[i]->brushColour);
    }
    auto hole = recording.Of(RK_ELLIPSE);
    ASSERT_EQ(1u, hole.size());
    EXPECT_EQ(105 - (100 - 3 * 16), hole[0]->box.left);
    EXPECT_EQ(RGB(255, 255, 255), hole[0]->brushColour);
    EXPECT_EQ(RGB(0, 0, 0), hole[0]->penColour);
    FreeSeriesData(&chart, data);
    FreeChartRecord(&chart);
}

// A radar chart of one series over four categories named in a large category axis font.
TEST_F(ChartTest, RadarLabelsOfFourCategoriesSitRoundTheSpokes)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_RADAR, 1);
    chart.valueAxis.minimum = 0;
    chart.valueAxis.maximum = 10;
    chart.valueAxis.majorUnit = 5;
    chart.valueAxis.flags |= AXIS_GRIDLINES;
    // The larger font makes text widths differ from those of the default font, so a label centred
    // by the wrong font would miss its place.
    int big = AddLargeFont();
    chart.categoryAxis.labelFont = (uint16_t)big;
    SeriesData* data = MakeSeriesData(&chart, {{10, 10, 10, 10}});
    FreeCellValue(&data[0].categories);
    data[0].categories = TextArray({L"N", L"E", L"SSSS", L"W"});
    DrawingRecording recording = RecordDrawing(300, 300, [&](HDC dc) {
        BeginPass(dc, {0, 0, 210, 210});    // centre (105, 105)
        PlotRadar(&chart, data, 4);
    });
    const RecordedFigure* n = recording.FindText(L"N");
    const RecordedFigure* e = recording.FindText(L"E");
    const RecordedFigure* s = recording.FindText(L"SSSS");
    const RecordedFigure* w = recording.FindText(L"W");
    ASSERT_TRUE(n && e && s && w);
    // The radius depends on the room the labels take, so it is read back from the east label,
    // which stands 3 pixels beyond the end of its spoke. The later checks are measured against it.
    int radius = e->points[0].x - 105 - 3;
    EXPECT_GT(radius, 0);
    EXPECT_EQ(e->points[0].y, w->points[0].y) << "east and west level with each other";
    EXPECT_EQ(105 + radius + 3, s->points[0].y) << "south under the bottom spoke";
    // North and south are centred on the spokes by their widths in the category font.
    EXPECT_EQ(105 - Measure(L"N", big).cx / 2, n->points[0].x);
    EXPECT_EQ(105 - Measure(L"SSSS", big).cx / 2, s->points[0].x);
    // The spokes and the series close on the value 10 at the full radius.
    auto lines = recording.Of(RK_POLYLINE);
    // Three rings of four segments, four spokes, then the series' four lines.
    ASSERT_EQ(3u * 4u + 4u + 4u, lines.size());
    EXPECT_EQ(105 + radius, lines[12 + 1]->points[1].x);
    EXPECT_EQ(105, lines[12 + 1]->points[1].y);
    EXPECT_EQ(105 - radius, lines[12]->points[1].y);
    EXPECT_EQ(RGB(192, 192, 192), lines[0]->penColour);
    FreeSeriesData(&chart, data);
    FreeChartRecord(&chart);
}

// A value of 0 has no place on a log axis. The line then joins the neighbours of the missing
// point, but the closing line back to the start is drawn only when the first value itself can be
// shown.
TEST_F(ChartTest, RadarLinesPassOverPointsALogAxisCannotShow)
{
    static const struct {
        const char* name;
        std::vector<double> values;
        size_t lines;
    } cases[] = {
        {"second value 0: first joins third, and the shape closes", {10, 0, 100, 10}, 3},
        {"first value skipped: an open line", {0, 10, 100, 10}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChartRecord chart;
        MakeTextFreeChart(&chart, CHART_RADAR, 1);
        // Assigned and not added, so no other axis flag stays set. The line count below takes in
        // every recorded line and leaves no room for rings or spokes.
        chart.valueAxis.flags = AXIS_LOGARITHMIC;
        chart.valueAxis.minimum = 1;
        chart.valueAxis.maximum = 1000;
        SeriesData* data = MakeSeriesData(&chart, {c.values});
        FreeCellValue(&data[0].categories);
        data[0].categories.type = VAL_EMPTY;
        DrawingRecording recording = RecordDrawing(300, 300, [&](HDC dc) {
            BeginPass(dc, {0, 0, 210, 210});
            PlotRadar(&chart, data, 4);
        });
        EXPECT_EQ(c.lines, recording.Of(RK_POLYLINE).size());
        FreeSeriesData(&chart, data);
        FreeChartRecord(&chart);
    }
}

// An 11 by 11 rectangle less the inset on both sides leaves one pixel, and half of that is a
// radius of 0.
TEST_F(ChartTest, CircularPlotsWithoutRoomDrawNothing)
{
    static const int types[] = {CHART_PIE, CHART_DOUGHNUT, CHART_RADAR};
    for (int type : types) {
        SCOPED_TRACE(type);
        ChartRecord chart;
        MakeTextFreeChart(&chart, type, 1);
        chart.valueAxis.minimum = 0;
        chart.valueAxis.maximum = 10;
        chart.valueAxis.majorUnit = 5;
        // With gridlines on, the radar would have rings to record if it did not stop for want of
        // room.
        chart.valueAxis.flags |= AXIS_GRIDLINES;
        SeriesData* data = MakeSeriesData(&chart, {{1, 2, 3}});
        DrawingRecording recording = RecordDrawing(20, 20, [&](HDC dc) {
            BeginPass(dc, {0, 0, 11, 11});
            // Both functions are run for each chart type, so neither may rely on the type to keep
            // it from drawing.
            PlotPie(&chart, data);
            PlotRadar(&chart, data, 3);
        });
        EXPECT_EQ(0u, recording.Of(RK_POLYLINE).size());
        EXPECT_EQ(0u, recording.Of(RK_PIE).size());
        FreeSeriesData(&chart, data);
        FreeChartRecord(&chart);
    }
}

}  // namespace
