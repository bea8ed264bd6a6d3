// The line patterns and markers, and the line, scatter and area plots on a
// text-free chart whose plot is the 5-pixel inset.
#include "tests/objects/chart_test_support.h"

#include <math.h>

#include <algorithm>

#include <set>
#include <utility>

namespace {

// Checks how pattern lines, markers and the line, scatter and area plots are drawn, against
// positions worked out by hand or by a second stepping loop. The tests draw through RecordDrawing,
// which hands back the figures in drawing order, or on a DibCanvas, whose pixels are read back, or
// both. A plot test builds a chart and its series data, calls BeginPass with the rectangle before
// the plot function, compares the result, and frees the series data before the chart. The expected
// positions hang on the 5-pixel inset: a 210 by 110 rectangle gives a plot from 5 to 205 across
// and 5 to 105 down.
typedef std::set<std::pair<int, int>> PixelSet;

// The stepping loop as written for pattern lines: every pixel it sets (those
// inside `clip` alone when one is given).
PixelSet ReferencePatternPixels(uint32_t mask, int x0, int y0, int x1, int y1, const RECT* clip = NULL)
{
    PixelSet out;
    int dx = abs(x1 - x0), dy = abs(y1 - y0), sx = x1 < x0 ? -1 : 1, sy = y1 < y0 ? -1 : 1;
    // The major axis moves one pixel at every step. On an exact diagonal y counts as major, which
    // gives the same pixels as x would.
    bool xMajor = dx > dy;
    int M = xMajor ? dx : dy, m = xMajor ? dy : dx;
    int x = x0, y = y0;
    // The error loses 2m a step and gains 2M when the minor axis moves. From 0,0 to 10,3 it runs
    // 17, 11, 5, -1, so y first rises at x 3 and again at x 7.
    long long error = 2LL * M - m;
    // The count stops short of M, so the end pixel is left out and a line whose two ends coincide
    // sets nothing.
    for (int i = 0; i < M; i++) {
        if (error < 0) {
            if (xMajor) y += sy;
            else x += sx;
            error += 2LL * M;
        }
        // The mask is read from its top bit down and starts again every 32 steps. The bit belongs
        // to the step, not to the pixel, so steps outside the clip still use up theirs and the
        // pattern keeps its phase.
        if ((mask & (0x80000000u >> (i % 32))) &&
            (!clip || (x >= clip->left && x < clip->right && y >= clip->top && y < clip->bottom))) {
            out.insert({x, y});
        }
        error -= 2LL * m;
        if (xMajor) x += sx;
        else y += sy;
    }
    return out;
}

PixelSet RecordedPixels(const DrawingRecording& recording)
{
    PixelSet out;
    // A set forgets order and repeats, so the comparisons are about which pixels were touched, not
    // when or how often.
    for (const auto* p : recording.Of(RK_PIXEL)) out.insert({p->points[0].x, p->points[0].y});
    return out;
}

// Compares DrawPatternLine with the reference loop for lines that are mostly across, mostly down,
// vertical and exactly diagonal, run in both directions on each axis, and for a single point,
// which must give no pixel.
TEST_F(ChartTest, PatternLinesStepLikeTheLoopInEveryDirection)
{
    // The table is indexed by pattern number, and the loop below starts at 1, so the first entry
    // only fills the place of pattern 0. Pattern 5 has no bit set and is expected to draw nothing.
    static const uint32_t masks[] = {0xFFFFFFFF, 0x00FFFFFF, 0x0F0F0F0F, 0x00FFF00F, 0x0FFF0F0F,
                                     0x00000000, 0xAAAAAAAA, 0xEEEEEEEE, 0x88888888};
    static const struct {
        int x0, y0, x1, y1;
    } lines[] = {
        {0, 0, 10, 3}, {10, 3, 0, 0}, {5, 40, 60, 2}, {3, 3, 3, 50}, {50, 10, 4, 12},
        {7, 7, 47, 47}, {20, 60, 22, 0}, {0, 0, 0, 0}, {64, 5, 0, 6},
    };
    for (int pattern = 1; pattern <= 8; pattern++) {
        for (const auto& l : lines) {
            SCOPED_TRACE(testing::Message() << "pattern " << pattern << " from " << l.x0 << "," << l.y0 << " to " << l.x1
                                            << "," << l.y1);
            DrawingRecording recording = RecordDrawing(
                100, 100, [&](HDC dc) { DrawPatternLine(dc, pattern, l.x0, l.y0, l.x1, l.y1, 12); });
            EXPECT_EQ(ReferencePatternPixels(masks[pattern], l.x0, l.y0, l.x1, l.y1), RecordedPixels(recording));
            for (const auto* p : recording.Of(RK_PIXEL)) EXPECT_EQ(Palette(12), p->colour);
        }
    }
}

// Pixel lists written out by hand hold the stepping down without the reference loop. Pattern 2 has
// four bits clear and then four set, so a row of 16 steps shows x 4 to 7 and 12 to 15. Pattern 8
// sets one bit in four, which leaves y 0, 4 and 8 of nine steps.
TEST_F(ChartTest, PatternLinesOfTheExamples)
{
    static const struct {
        int pattern;
        int x0, y0, x1, y1;
        PixelSet pixels;
    } cases[] = {
        {6, 0, 0, 10, 3, {{0, 0}, {2, 0}, {4, 1}, {6, 1}, {8, 2}}},
        {2, 0, 0, 16, 0, {{4, 0}, {5, 0}, {6, 0}, {7, 0}, {12, 0}, {13, 0}, {14, 0}, {15, 0}}},
        {8, 0, 0, 0, 9, {{0, 0}, {0, 4}, {0, 8}}},
        {5, 0, 0, 30, 30, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        DrawingRecording recording =
            RecordDrawing(50, 50, [&](HDC dc) { DrawPatternLine(dc, c.pattern, c.x0, c.y0, c.x1, c.y1, 77); });
        EXPECT_EQ(c.pixels, RecordedPixels(recording));
        // RecordedPixels sees single pixels alone, so a line drawn with a pen, for the empty
        // pattern 5 above all, would slip past the check before this one.
        EXPECT_EQ(0u, recording.Of(RK_POLYLINE).size());
        for (const auto* p : recording.Of(RK_PIXEL)) EXPECT_EQ(RGB(0, 0, 0), p->colour) << "automatic is black";
    }
}

// Solid lines must keep the rule of the stepped ones: from x 2 to x 12 the last pixel painted is
// 11.
TEST_F(ChartTest, SolidPatternLinesUseAPenAndLeaveOutTheEnd)
{
    DibCanvas canvas(30, 10);
    DrawPatternLine(canvas.dc, 0, 2, 4, 12, 4, 10);
    EXPECT_EQ(Palette(10), canvas.Pixel(2, 4));
    EXPECT_EQ(Palette(10), canvas.Pixel(11, 4));
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(12, 4));
    // A pattern outside the table is drawn solid.
    DrawPatternLine(canvas.dc, 9, 2, 6, 12, 6, 10);
    // Ten pixels are x 2 to 11 of row 6. Counting the whole row also catches a painted end point
    // or gaps in the line.
    EXPECT_EQ(10, canvas.Count(Palette(10), 0, 6, 30, 7));
}

// Clipping may skip the steps outside the surface but must not change which pixels appear inside
// it: both the row and the phase of the pattern depend on the steps passed over.
TEST_F(ChartTest, PatternLinesFarOffTheSurfaceOnlyStepInsideIt)
{
    DibCanvas canvas(100, 50);
    // Twenty million steps, almost all of them outside the canvas.
    DrawPatternLine(canvas.dc, 2, -10000000, 5, 10000000, 40, 10);
    const RECT surface = {0, 0, 100, 50};
    // Here x 0 is step 10,000,000, a multiple of 32, so the mask begins afresh at the left edge
    // and x 4 to 7 are the first pixels set.
    PixelSet expected = ReferencePatternPixels(0x0F0F0F0F, -10000000, 5, 10000000, 40, &surface);
    PixelSet drawn;
    for (int y = 0; y < 50; y++) {
        for (int x = 0; x < 100; x++) {
            if (canvas.Pixel(x, y) == Palette(10)) drawn.insert({x, y});
        }
    }
    EXPECT_EQ(expected, drawn);
    // Two empty sets would compare equal, so this makes sure that the line does cross the canvas.
    EXPECT_FALSE(drawn.empty());
}

// Probes a few pixels round the centre of each marker, at offsets from 20,20. The shapes are not
// symmetrical: the square of type 1 has its border at -3 on one side and at +4 on the other.
TEST_F(ChartTest, MarkersOfEveryType)
{
    const COLORREF white = RGB(255, 255, 255), border = Palette(10), fill = Palette(12);
    struct Probe {
        int dx, dy;
        int what;   // 0 background, 1 border, 2 fill
    };
    // An index of -1 leaves that part out. Type 4 without a fill shows only its diagonals, and
    // type 6 has nothing but border, so with a border of -1 it draws nothing although a fill is
    // given. Types 0 and 10 lie just outside the known ones and must leave the canvas alone.
    const struct {
        int type, borderIndex, fillIndex;
        std::vector<Probe> probes;
    } cases[] = {
        {1, 10, 12, {{-3, -3, 1}, {4, 4, 1}, {5, 5, 0}, {0, 0, 2}}},
        {1, 10, -1, {{-3, -3, 1}, {0, 0, 0}}},
        {2, 10, 12, {{0, -4, 1}, {0, 0, 2}, {-3, -3, 0}}},
        {3, 10, 12, {{0, 4, 1}, {0, 2, 2}, {-4, -4, 0}}},
        {4, 10, 12, {{-4, -4, 2}, {-3, -3, 1}, {3, 3, 1}, {4, 4, 2}, {5, 5, 0}, {3, -3, 1}}},
        {4, 10, -1, {{-4, -4, 0}, {-3, -3, 1}, {0, 2, 0}}},
        {5, 10, 12, {{0, -3, 1}, {0, 3, 1}, {2, 0, 2}, {-3, -3, 1}}},
        {6, 10, 12, {{-1, -1, 1}, {2, 0, 1}, {3, 0, 0}, {0, 1, 0}}},
        {6, -1, 12, {{0, 0, 0}, {-1, -1, 0}}},
        {7, 10, 12, {{-3, -1, 1}, {3, 0, 1}, {4, 0, 0}}},
        {8, 10, 12, {{0, 0, 2}, {1, 1, 2}, {5, 5, 0}, {-4, -4, 0}}},
        {9, 10, 12, {{0, -3, 1}, {-3, 0, 1}, {3, 3, 2}, {4, 0, 2}, {-4, -4, 2}}},
        {0, 10, 12, {{0, 0, 0}}},
        {10, 10, 12, {{0, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " border " << c.borderIndex << " fill " << c.fillIndex);
        DibCanvas canvas(40, 40);
        // The marker is drawn twice: once recorded, to see that as many drawing objects are
        // deleted as were created, and once on the canvas for its pixels.
        DrawingRecording recording = RecordDrawing(40, 40, [&](HDC dc) {
            DrawMarker(dc, c.type, 20, 20, c.borderIndex, c.fillIndex);
        });
        EXPECT_EQ(recording.created, recording.deleted);
        DrawMarker(canvas.dc, c.type, 20, 20, c.borderIndex, c.fillIndex);
        for (const auto& p : c.probes) {
            SCOPED_TRACE(testing::Message() << "at " << p.dx << "," << p.dy);
            COLORREF expected = p.what == 0 ? white : p.what == 1 ? border : fill;
            EXPECT_EQ(expected, canvas.Pixel(20 + p.dx, 20 + p.dy));
        }
    }
    // Automatic colours: the border is palette colour 0, the fill palette colour 1.
    DibCanvas canvas(40, 40, RGB(1, 2, 3));
    // Index 77 asks for the automatic colour. The canvas is not white here, so a pixel painted
    // white could still be told from one left alone.
    DrawMarker(canvas.dc, 1, 20, 20, 77, 77);
    EXPECT_EQ(Palette(0), canvas.Pixel(17, 17));
    EXPECT_EQ(Palette(1), canvas.Pixel(20, 20));
}

// A text-free chart of one or more series with the value axis fixed at
// minimum to maximum (linear unless log is set).
void ScaleForTest(ChartRecord* chart, double minimum, double maximum, double unit, bool log = false)
{
    chart->valueAxis.minimum = minimum;
    chart->valueAxis.maximum = maximum;
    chart->valueAxis.majorUnit = unit;
    // The flag is added to those already set and not taken away when log is false, so the rest of
    // the axis settings stay as MakeTextFreeChart left them.
    if (log) chart->valueAxis.flags |= AXIS_LOGARITHMIC;
}

// Each category gets an equal share of the plot's width and its point stands in the middle: with
// four categories over 200 pixels, x is 30, 80, 130 and 180. A value that a log axis cannot show
// loses its point, but the points after it keep their places.
TEST_F(ChartTest, LinePointsSitInTheMiddleOfTheirCategories)
{
    static const struct {
        const char* name;
        bool log;
        std::vector<double> values;
        std::vector<int> points;    // elements that are points
    } cases[] = {
        {"linear", false, {-10, 0, 5, 10}, {0, 1, 2, 3}},
        {"log skips what is not above 0", true, {10, -1, 100, 0}, {0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChartRecord chart;
        MakeTextFreeChart(&chart, CHART_LINE, 1);
        chart.series[0].markerType = 1;
        chart.series[0].labelFlags = 0x01;
        if (c.log) ScaleForTest(&chart, 1, 1000, 0, true);
        else ScaleForTest(&chart, -10, 10, 5);
        SeriesData* data = MakeSeriesData(&chart, {c.values});
        int n = (int)c.values.size();
        DrawingRecording recording = RecordDrawing(300, 300, [&](HDC dc) {
            BeginPass(dc, {0, 0, 210, 110});    // plot 5..205 x 5..105
            PlotLines(&chart, data, n);
        });
        // A value axis starting at or above 0 makes room for the category labels under the plot.
        int bottom = c.log ? 105 - Measure(L"0").cy : 105;
        std::vector<POINT> expected;
        for (int j : c.points) {
            // The distance above the axis minimum, in powers of ten on the log axis. There 1 to
            // 1000 spans 3, and log10 of the minimum is the 0 taken away; the linear axis spans 20
            // from -10.
            double t = c.log ? log10(c.values[j]) - 0 : c.values[j] + 10;
            double range = c.log ? 3 : 20;
            // The divisions are done on whole numbers in this order, and the height is cut to a
            // whole pixel before it is taken from the bottom. For the value 5 that is 15 * 100 /
            // 20 = 75, so y is 30.
            expected.push_back({5 + 200 * j / n + 200 / n / 2, bottom - (int)(t * (bottom - 5) / range)});
        }
        // The frame draws the value axis line and the category axis line first.
        auto lines = recording.Of(RK_POLYLINE);
        // Two axis lines and one segment fewer than there are points: five lines for the linear
        // case, three for the log one, whose two points are joined straight across the skipped
        // category.
        ASSERT_EQ(2 + expected.size() - 1, lines.size());
        for (size_t k = 1; k < expected.size(); k++) {
            SCOPED_TRACE(k);
            EXPECT_EQ(expected[k - 1].x, lines[1 + k]->points[0].x);
            EXPECT_EQ(expected[k - 1].y, lines[1 + k]->points[0].y);
            EXPECT_EQ(expected[k].x, lines[1 + k]->points[1].x);
            EXPECT_EQ(expected[k].y, lines[1 + k]->points[1].y);
        }
        auto markers = recording.Of(RK_RECTANGLE);
        ASSERT_EQ(expected.size(), markers.size());
        EXPECT_EQ(expected[0].x - 3, markers[0]->box.left);
        EXPECT_EQ(expected[0].y - 3, markers[0]->box.top);
        // The category labels, then the data labels over everything.
        auto texts = recording.Of(RK_TEXT);
        // Every category has a label, also one whose point is skipped, while only real points have
        // a data label. The first data label therefore comes at index c.values.size().
        ASSERT_EQ(expected.size() + c.values.size(), texts.size());
        const RecordedFigure* first = texts[c.values.size()];
        SIZE size = Measure(first->text);
        EXPECT_EQ(expected[0].x + 10, first->points[0].x);
        // A label at the bottom edge is moved up inside the plot's area.
        EXPECT_EQ(std::min<int>(expected[0].y - size.cy / 2, 105 - size.cy), first->points[0].y);
        FreeSeriesData(&chart, data);
        FreeChartRecord(&chart);
    }
}

// The X values come from the categories and the Y values from the series. Five X values meet three
// Y values, so three points are expected and the spare X values are ignored.
TEST_F(ChartTest, ScatterPointsPairXAndYAndTheAxesCrossAtZero)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_SCATTER, 1);
    chart.series[0].markerType = 8;
    // Pattern 5 draws nothing, so the only lines recorded are the two axes.
    chart.series[0].linePattern = 5;
    ScaleForTest(&chart, -10, 10, 5);
    chart.categoryAxis.minimum = -5;
    chart.categoryAxis.maximum = 5;
    chart.categoryAxis.majorUnit = 1;
    SeriesData* data = MakeSeriesData(&chart, {{-10, 0, 10}});
    // The value made by MakeSeriesData is released before its place is taken by the X values,
    // which FreeSeriesData then frees with the rest.
    FreeCellValue(&data[0].categories);
    data[0].categories = NumberArray({-5, 0, 5, 1, 2});
    DrawingRecording recording = RecordDrawing(300, 300, [&](HDC dc) {
        BeginPass(dc, {0, 0, 210, 110});
        PlotScatter(&chart, data);
    });
    auto dots = recording.Of(RK_ELLIPSE);
    ASSERT_EQ(3u, dots.size());
    // A marker's box starts 3 pixels left of and above its point. X -5, 0 and 5 fall on 5, 105 and
    // 205; Y -10 and 0 fall on 105 and 55.
    EXPECT_EQ(5 - 3, dots[0]->box.left);
    EXPECT_EQ(105 - 3, dots[0]->box.top);
    EXPECT_EQ(105 - 3, dots[1]->box.left);
    EXPECT_EQ(55 - 3, dots[1]->box.top);
    EXPECT_EQ(205 - 3, dots[2]->box.left);
    auto lines = recording.Of(RK_POLYLINE);
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(105, lines[0]->points[0].x) << "the Y axis at the X zero line";
    EXPECT_EQ(55, lines[1]->points[0].y) << "the X axis at the Y zero line";
    FreeSeriesData(&chart, data);
    FreeChartRecord(&chart);
}

// The first band rests on the zero line and the second on the top of the first, so the second
// reaches the sums 5, 7 and 9 while its labels still say 4, 5 and 6.
TEST_F(ChartTest, AreaBandsStackAndLabelTheirOwnValues)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_AREA, 2);
    ScaleForTest(&chart, -10, 10, 5);
    chart.series[0].fillColour = 10;
    chart.series[1].fillColour = 12;
    chart.series[1].labelFlags = 0x01;
    SeriesData* data = MakeSeriesData(&chart, {{1, 2, 3}, {4, 5, 6}});
    DrawingRecording recording = RecordDrawing(300, 300, [&](HDC dc) {
        BeginPass(dc, {0, 0, 210, 110});    // plot 5..205 x 5..105, y0 = 55
        PlotArea(&chart, data, 3);
    });
    auto bands = recording.Of(RK_POLYGON);
    ASSERT_EQ(2u, bands.size());
    auto y = [](double v) { return 105 - (int)((v + 10) * 100 / 20); };
    int xs[3];
    // MulDiv rounds to the nearest whole number, where plain division would cut: the three offsets
    // are 33, 100 and 167, giving x 39, 106 and 173.
    for (int i = 0; i < 3; i++) xs[i] = MulDiv(2 * i + 1, 200, 6) + 5 + 1;
    // A band's polygon goes along its lower edge from left to right and back along its upper edge,
    // so point 5 - i lies above point i.
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(xs[i], bands[0]->points[i].x);
        EXPECT_EQ(55, bands[0]->points[i].y);
        EXPECT_EQ(y(i + 1), bands[0]->points[5 - i].y);
        EXPECT_EQ(y(i + 1), bands[1]->points[i].y) << "the second band lies on the first";
        EXPECT_EQ(y(2 * i + 5), bands[1]->points[5 - i].y);
    }
    // The fill has no outline of its own; the edges are separate lines drawn afterwards.
    EXPECT_TRUE(bands[0]->penNull);
    EXPECT_EQ(Palette(10), bands[0]->brushColour);
    EXPECT_EQ(Palette(12), bands[1]->brushColour);
    // The category labels, then the data labels over the bands.
    EXPECT_EQ((std::vector<std::wstring>{L"1", L"2", L"3", L"4", L"5", L"6"}), recording.Texts());
    const RecordedFigure* label = recording.FindText(L"5");
    SIZE size = Measure(L"5");
    EXPECT_EQ(xs[1] - size.cx / 2, label->points[0].x);
    // The label is centred between the band's lower edge at y(2) = 45 and its upper edge at y(7) =
    // 20.
    EXPECT_EQ((y(2) + y(7) - size.cy) / 2, label->points[0].y);
    FreeSeriesData(&chart, data);
    FreeChartRecord(&chart);

    // One category draws the axes only.
    MakeTextFreeChart(&chart, CHART_AREA, 1);
    ScaleForTest(&chart, -10, 10, 5);
    data = MakeSeriesData(&chart, {{3}});
    recording = RecordDrawing(300, 300, [&](HDC dc) {
        BeginPass(dc, {0, 0, 210, 110});
        PlotArea(&chart, data, 1);
    });
    // A single category gives each edge one point, which encloses no area, so the two axis lines
    // are all that is recorded.
    EXPECT_EQ(0u, recording.Of(RK_POLYGON).size());
    EXPECT_EQ(2u, recording.Of(RK_POLYLINE).size());
    FreeSeriesData(&chart, data);
    FreeChartRecord(&chart);
}

// The top of the first band is also the bottom of the second. Were its edge drawn before the
// second fill, that fill could cover it, so the order is checked on real pixels.
TEST_F(ChartTest, StackedAreaEdgesAreDrawnOverEveryBand)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_AREA, 2);
    ScaleForTest(&chart, -10, 10, 5);
    SeriesData* data = MakeSeriesData(&chart, {{1, 2, 3}, {4, 5, 6}});
    DibCanvas canvas(210, 110);
    BeginPass(canvas.dc, {0, 0, 210, 110});    // plot 5..205 x 5..105, y0 = 55
    PlotArea(&chart, data, 3);
    auto y = [](double v) { return 105 - (int)((v + 10) * 100 / 20); };
    // This comes to x 105. The edges rise so gently that one pixel left of the middle they are
    // still on the rows y(2) = 45 and y(7) = 20.
    int x = MulDiv(3, 200, 6) + 5 + 1 - 1;     // the middle points of the edges, one pixel left
    // The automatic edges are black, on the first band's top under the second band's fill too.
    EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(x, y(2)));
    EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(x, y(7)));
    // Row 50 lies inside the first band and row 30 inside the second, so these two pixels show the
    // automatic fills between the edges.
    EXPECT_EQ(Palette(24), canvas.Pixel(x, y(1)));
    EXPECT_EQ(Palette(25), canvas.Pixel(x, y(5)));
    FreeSeriesData(&chart, data);
    FreeChartRecord(&chart);
}

}  // namespace
