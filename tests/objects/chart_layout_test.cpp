// The chart pipeline: the white fill and inset, clipping to the chart, the
// title, the legend in its five positions, the axis titles, the types that
// get no plot, printing, and the refusal of a nested pass.
#include "tests/objects/chart_test_support.h"

namespace {

const COLORREF Blue = RGB(0, 0, 255);

TEST_F(ChartTest, DrawChartFillsWhiteInsetsByFiveAndStaysInside)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_COLUMN, 0);
    DibCanvas canvas(100, 80, Blue);
    RECT rect = {10, 10, 90, 70};
    DrawChart(canvas.dc, &chart, &rect);
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(10, 10));
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(89, 69));
    EXPECT_EQ(0, canvas.CountOutside(rect, Blue));
    RECT inset = {15, 15, 85, 65};
    EXPECT_TRUE(EqualRect(&inset, &ChartLayout.plot));
    EXPECT_EQ(0, ChartLayout.printing);
    EXPECT_EQ(0, ChartLayout.busy);

    // A chart being drawn already refuses a second pass: nothing changes.
    DibCanvas second(100, 80, Blue);
    ChartLayout.busy = 1;
    DrawChart(second.dc, &chart, &rect);
    EXPECT_EQ(Blue, second.Pixel(50, 40));
    ChartLayout.busy = 0;
    FreeChartRecord(&chart);
}

TEST_F(ChartTest, TitleLinesAreCentredOneBelowTheOther)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_LINE, 0);
    DupString(&chart.title, L"Wide title\nab\n");
    SIZE first = Measure(L"Wide title"), second = Measure(L"ab"), empty = Measure(L"");
    RECT rect = {0, 0, 300, 200};
    DrawingRecording recording = RecordDrawing(300, 200, [&](HDC dc) { DrawChart(dc, &chart, &rect); });
    auto texts = recording.Of(RK_TEXT);
    ASSERT_EQ(2u, texts.size());
    EXPECT_EQ(L"Wide title", texts[0]->text);
    EXPECT_EQ(5 + (290 - first.cx) / 2, texts[0]->points[0].x);
    EXPECT_EQ(5, texts[0]->points[0].y);
    EXPECT_EQ(5 + (290 - second.cx) / 2, texts[1]->points[0].x);
    EXPECT_EQ(5 + first.cy, texts[1]->points[0].y);
    EXPECT_EQ(RGB(0, 0, 0), texts[1]->textColour);
    // The line feed at the end leaves a last, empty line.
    EXPECT_EQ(5 + first.cy + second.cy + empty.cy + 2, ChartLayout.plot.top);
    EXPECT_EQ(recording.created, recording.deleted);
    FreeChartRecord(&chart);
}

TEST_F(ChartTest, APieWithoutTitleShowsItsFirstSeriesName)
{
    static const struct {
        int type;
        const wchar_t* title;
        std::vector<std::wstring> texts;
    } cases[] = {
        {CHART_PIE, NULL, {L"Slices"}},
        {CHART_PIE, L"", {L"Slices"}},
        {CHART_PIE, L"Own", {L"Own"}},
        {CHART_DOUGHNUT, NULL, {}},
        {CHART_COLUMN, NULL, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ChartRecord chart;
        MakeTextFreeChart(&chart, c.type, 1);
        DupString(&chart.title, c.title);
        DupString(&chart.series[0].name, L"Slices");
        RECT rect = {0, 0, 200, 200};
        DrawingRecording recording = RecordDrawing(200, 200, [&](HDC dc) { DrawChart(dc, &chart, &rect); });
        EXPECT_EQ(c.texts, recording.Texts());
        FreeChartRecord(&chart);
    }
}

TEST_F(ChartTest, LegendTakesItsBandInEachPosition)
{
    SIZE a = Measure(L"A"), b = Measure(L"BB"), c3 = Measure(L"C");
    int h = c3.cy, widest = b.cx;
    int sum = a.cx + b.cx + c3.cx;
    int rowWidth = sum + 3 * (h + 2) + 2 * 5, stackHeight = 3 * h + 2 * 5;
    int sideWidth = 2 + 2 + h + widest;
    static const int L = 5, T = 5, R = 395, B = 295;
    const struct {
        int position;
        POINT first;
        RECT plot;
        int stacked;
    } cases[] = {
        {0, {L + (R - L - rowWidth) / 2, B - h}, {L, T, R, B - h - 2}, 0},
        {1, {R - 2 - h - widest, T}, {L, T + stackHeight, R - sideWidth, B}, 1},
        {2, {L + (R - L - rowWidth) / 2, T}, {L, T + h + 2, R, B}, 0},
        {3, {R - 2 - h - widest, T + (B - T - stackHeight) / 2}, {L, T, R - sideWidth, B}, 1},
        {4, {L, T + (B - T - stackHeight) / 2}, {L + sideWidth, T, R, B}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        ChartRecord chart;
        MakeTextFreeChart(&chart, CHART_COLUMN, 3);
        chart.legendShown = 1;
        chart.legendPosition = c.position;
        DupString(&chart.series[0].name, L"A");
        DupString(&chart.series[1].name, L"BB");
        DupString(&chart.series[2].name, L"C");
        SeriesData* data = MakeSeriesData(&chart, {});
        DrawingRecording recording = RecordDrawing(400, 300, [&](HDC dc) {
            BeginPass(dc, {0, 0, 400, 300});
            DrawLegend(&chart, data);
        });
        EXPECT_TRUE(EqualRect(&c.plot, &ChartLayout.plot))
            << ChartLayout.plot.left << " " << ChartLayout.plot.top << " " << ChartLayout.plot.right << " "
            << ChartLayout.plot.bottom;
        auto squares = recording.Of(RK_RECTANGLE);
        ASSERT_EQ(3u, squares.size());
        POINT at = c.first;
        const SIZE widths[] = {a, b, c3};
        for (int i = 0; i < 3; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(at.x, squares[i]->box.left);
            EXPECT_EQ(at.y, squares[i]->box.top);
            const RecordedFigure* text = recording.FindText(i == 0 ? L"A" : i == 1 ? L"BB" : L"C");
            ASSERT_NE(nullptr, text);
            EXPECT_EQ(at.x + h + 2, text->points[0].x);
            if (c.stacked) at.y += h + 5;
            else at.x += h + 2 + widths[i].cx + 5;
        }
        EXPECT_EQ(recording.created, recording.deleted);
        FreeSeriesData(&chart, data);
        FreeChartRecord(&chart);
    }
}

TEST_F(ChartTest, LegendEntriesNameAndColourTheirSeriesOrSlices)
{
    static const struct {
        int type;
        int categoriesText;     // the first series has a category reference text
        std::vector<std::wstring> texts;
        int firstFill;          // palette index of the first square's fill
        int firstOutline;
    } cases[] = {
        {CHART_COLUMN, 0, {L"Named", L"Series2"}, 13, 12},
        {CHART_LINE, 0, {L"Named", L"Series2"}, 12, 12},
        {CHART_AREA, 0, {L"Named", L"Series2"}, 13, 12},
        {CHART_PIE, 1, {L"p", L"q", L"r"}, 24, 8},
        {CHART_DOUGHNUT, 1, {L"p", L"q", L"r"}, 24, 8},
        {CHART_PIE, 0, {}, 0, 0},
        {CHART_SURFACE, 0, {}, 0, 0},
        {CHART_BUBBLE, 0, {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.categoriesText);
        ChartRecord chart;
        MakeTextFreeChart(&chart, c.type, 2);
        chart.legendShown = 1;
        DupString(&chart.series[0].name, L"Named");
        chart.series[0].lineColour = 12;
        chart.series[0].fillColour = 13;
        if (c.categoriesText) DupString(&chart.series[0].categories, L"Sheet1!$A$1:$A$3");
        SeriesData* data = MakeSeriesData(&chart, {{1, 2, 3}, {4, 5, 6}});
        FreeCellValue(&data[0].categories);
        data[0].categories = TextArray({L"p", L"q", L"r"});
        DrawingRecording recording = RecordDrawing(400, 300, [&](HDC dc) {
            BeginPass(dc, {0, 0, 400, 300});
            DrawLegend(&chart, data);
        });
        EXPECT_EQ(c.texts, recording.Texts());
        auto squares = recording.Of(RK_RECTANGLE);
        if (!c.texts.empty()) {
            ASSERT_EQ(c.texts.size(), squares.size());
            EXPECT_EQ(Palette(c.firstFill), squares[0]->brushColour);
            EXPECT_EQ(Palette(c.firstOutline), squares[0]->penColour);
            // Automatic colours: outline palette 8, fill palette 9 (or the slice colours).
            EXPECT_EQ(c.type == CHART_PIE || c.type == CHART_DOUGHNUT ? Palette(25) : Palette(9),
                      squares[1]->brushColour);
            EXPECT_EQ(Palette(8), squares[1]->penColour);
        }
        FreeSeriesData(&chart, data);
        FreeChartRecord(&chart);
    }
}

TEST_F(ChartTest, AxisTitlesTakeTheLeftAndBottomBands)
{
    static const struct {
        int type;
        const wchar_t* vertical;    // the title shown turned at the left
        const wchar_t* horizontal;
    } cases[] = {
        {CHART_COLUMN, L"Value title", L"Category title"},
        {CHART_BAR, L"Category title", L"Value title"},
        {CHART_SURFACE, L"Value title", L"Category title"},
        {CHART_BUBBLE, L"Value title", L"Category title"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ChartRecord chart;
        MakeTextFreeChart(&chart, c.type, 1);
        chart.legendShown = 1;
        DupString(&chart.valueAxis.title, L"Value title");
        DupString(&chart.categoryAxis.title, L"Category title");
        SIZE v = Measure(c.vertical), hz = Measure(c.horizontal);
        RECT rect = {0, 0, 400, 300};
        DrawingRecording recording = RecordDrawing(400, 300, [&](HDC dc) {
            BeginPass(dc, rect);
            DrawVerticalAxisTitle(&chart);
            DrawHorizontalAxisTitle(&chart);
        });
        auto blits = recording.Of(RK_BLIT);
        ASSERT_EQ(1u, blits.size());
        RECT turned = {5, 5 + (290 - v.cx) / 2, 5 + v.cy, 5 + (290 - v.cx) / 2 + v.cx};
        EXPECT_TRUE(EqualRect(&turned, &blits[0]->box));
        EXPECT_EQ(5 + v.cy + 2, ChartLayout.plot.left);
        EXPECT_EQ((std::vector<std::wstring>{c.horizontal}), recording.Texts());
        const RecordedFigure* text = recording.FindText(c.horizontal);
        int left = 5 + v.cy + 2;
        EXPECT_EQ(left + (395 - left - hz.cx) / 2, text->points[0].x);
        EXPECT_EQ(295 - hz.cy, text->points[0].y);
        EXPECT_EQ(295 - hz.cy - 2, ChartLayout.plot.bottom);
        FreeChartRecord(&chart);
    }
}

TEST_F(ChartTest, TheVerticalTitleReadsUpward)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_LINE, 0);
    DupString(&chart.valueAxis.title, L"WWWW");
    SIZE size = Measure(L"WWWW");
    DibCanvas canvas(100, 200);
    BeginPass(canvas.dc, {0, 0, 100, 200});
    DrawVerticalAxisTitle(&chart);
    int top = 5 + (190 - size.cx) / 2;
    // The turned text lies in a band h wide and w high; nothing black lies beyond it.
    RECT band = {5, top, 5 + size.cy, top + size.cx};
    EXPECT_GT(canvas.Count(RGB(0, 0, 0), band.left, band.top, band.right, band.bottom), 0);
    EXPECT_EQ(0, canvas.Count(RGB(0, 0, 0), band.right, 0, 100, 200));
    EXPECT_EQ(0, canvas.Count(RGB(0, 0, 0), 0, band.bottom, 100, 200));
    FreeChartRecord(&chart);
}

TEST_F(ChartTest, TypesWithoutPlotOrSeriesKeepTheirTitles)
{
    static const struct {
        int type;
        int series;
        std::vector<std::wstring> texts;
        int blits;
    } cases[] = {
        {CHART_COLUMN, 0, {L"T", L"X"}, 1},
        {CHART_PIE, 0, {L"T"}, 0},
        {CHART_DOUGHNUT, 0, {L"T"}, 0},
        {CHART_RADAR, 0, {L"T"}, 0},
        {CHART_SURFACE, 2, {L"T", L"X"}, 1},
        {CHART_BUBBLE, 2, {L"T", L"X"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ChartRecord chart;
        MakeTextFreeChart(&chart, c.type, c.series);
        chart.legendShown = 1;
        DupString(&chart.title, L"T");
        DupString(&chart.valueAxis.title, L"Y");
        DupString(&chart.categoryAxis.title, L"X");
        RECT rect = {0, 0, 300, 200};
        DrawingRecording recording = RecordDrawing(300, 200, [&](HDC dc) { DrawChart(dc, &chart, &rect); });
        EXPECT_EQ(c.texts, recording.Texts());
        EXPECT_EQ((size_t)c.blits, recording.Of(RK_BLIT).size());
        EXPECT_EQ(0u, recording.Of(RK_RECTANGLE).size());
        EXPECT_EQ(0u, recording.Of(RK_POLYLINE).size());
        FreeChartRecord(&chart);
    }
}

TEST_F(ChartTest, PrintingScalesTheSpacingAndUsesThePageAsThePlot)
{
    ASSERT_EQ(1, InsertSheet(1, L"Chart1", SK_CHART, SHEET_NO_UNDO));
    Sheet* sheet = ActiveSheet();
    ASSERT_EQ(SK_CHART, sheet->kind);
    MakeTextFreeChart(&sheet->chart, CHART_COLUMN, 0);
    HDC screen = GetDC(NULL);
    int dpiX = GetDeviceCaps(screen, LOGPIXELSX), dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(NULL, screen);
    DibCanvas canvas(300, 300, Blue);
    RECT page = {20, 30, 280, 270};
    EXPECT_EQ(1, PrintChartPage(canvas.dc, &page, dpiX * 3, dpiY * 2));
    EXPECT_TRUE(EqualRect(&page, &ChartLayout.plot));
    EXPECT_EQ(Blue, canvas.Pixel(50, 50)) << "a printed page gets no white fill";
    EXPECT_EQ(15, ChartLayout.spacing[SPACING_LEGEND_COLUMN_GAP]);     // horizontal, 5 x 3
    EXPECT_EQ(10, ChartLayout.spacing[SPACING_LEGEND_ROW_GAP]);        // vertical, 5 x 2
    EXPECT_EQ(9, ChartLayout.spacing[SPACING_VALUE_TICK]);
    EXPECT_EQ(8, ChartLayout.spacing[SPACING_CATEGORY_TICK]);
    EXPECT_EQ(0, ChartLayout.printing);

    // The printer font follows the printer's resolution and is kept.
    HFONT font = GetPrinterFont(0, 600);
    ASSERT_NE(nullptr, font);
    LOGFONTW lf;
    GetObjectW(font, sizeof lf, &lf);
    EXPECT_EQ(-(int)(book->fonts[0].height * 600 / 1440), lf.lfHeight);
    EXPECT_EQ(font, GetPrinterFont(0, 600));

    book->activeSheet = FindSheetByName(L"Sheet1");
    EXPECT_EQ(0, PrintChartPage(canvas.dc, &page, dpiX, dpiY));
}

}  // namespace
