// The chart pipeline: the white fill and inset, clipping to the chart, the
// title, the legend in its five positions, the axis titles, the types that
// get no plot, printing, the refusal of a nested pass, and the automatic
// colours as the plot and the legend show them.
#include "tests/objects/chart_test_support.h"

#include <math.h>

#include <algorithm>

namespace {

// A background that the white fill can't be mistaken for, so both painted and untouched pixels can
// be recognised.
const COLORREF Blue = RGB(0, 0, 255);

// The chart has no series and no text, which leaves the white fill as the visible result. The plot
// rectangle stays in ChartLayout after drawing, so it can be compared afterwards.
TEST_F(ChartTest, DrawChartFillsWhiteInsetsByFiveAndStaysInside)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_COLUMN, 0);
    DibCanvas canvas(100, 80, Blue);
    RECT rect = {10, 10, 90, 70};
    DrawChart(canvas.dc, &chart, &rect);
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(10, 10));
    // The rectangle ends before 90 and 70, so this is its last pixel; together with the count
    // outside it pins the fill to the exact edges.
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(89, 69));
    EXPECT_EQ(0, canvas.CountOutside(rect, Blue));
    RECT inset = {15, 15, 85, 65};
    EXPECT_TRUE(EqualRect(&inset, &ChartLayout.plot));
    EXPECT_EQ(0, ChartLayout.printing);
    EXPECT_EQ(0, ChartLayout.busy);

    // A chart being drawn already refuses a second pass: nothing changes.
    DibCanvas second(100, 80, Blue);
    // Set by hand to stand for a drawing in progress. It has to be cleared again below, because
    // DrawChart would go on refusing.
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

// The legend is off and the axes have no labels, so the recorded texts are the title alone. A
// missing and an empty title both give way to the series name, a title of its own wins, and a
// doughnut or column chart doesn't borrow the name.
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
    // An entry is a square as high as the text, a gap of 2 and the name; entries are 5 apart. With
    // h = 16 and names 10, 20 and 11 wide, a row takes 41 + 3 * 18 + 10 = 105, a stack is 48 + 10
    // = 58 high, and a side band is 2 + 2 + 16 + 20 = 40 wide.
    SIZE a = Measure(L"A"), b = Measure(L"BB"), c3 = Measure(L"C");
    int h = c3.cy, widest = b.cx;
    int sum = a.cx + b.cx + c3.cx;
    int rowWidth = sum + 3 * (h + 2) + 2 * 5, stackHeight = 3 * h + 2 * 5;
    int sideWidth = 2 + 2 + h + widest;
    static const int L = 5, T = 5, R = 395, B = 295;
    // By their coordinates the positions are bottom, top right corner, top, right and left. With
    // the sizes above, position 0 starts at x = 5 + (390 - 105) / 2 = 147 and y = 279 and leaves a
    // plot that ends at 277. Position 1 also takes the stack's height off the top of the plot,
    // unlike 3 and 4.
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
        // No values are given: for a column chart the entries come from the series names.
        SeriesData* data = MakeSeriesData(&chart, {});
        DrawingRecording recording = RecordDrawing(400, 300, [&](HDC dc) {
            BeginPass(dc, {0, 0, 400, 300});
            DrawLegend(&chart, data);
        });
        // The legend takes its band out of the plot rectangle, so what is left there shows the
        // band's size and side.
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
            // Moves to where the next square must be: down by a square and the gap in a stack, or
            // right by the square, the name's own width and both gaps in a row.
            if (c.stacked) at.y += h + 5;
            else at.x += h + 2 + widths[i].cx + 5;
        }
        EXPECT_EQ(recording.created, recording.deleted);
        FreeSeriesData(&chart, data);
        FreeChartRecord(&chart);
    }
}

// Draws legends of two series and compares texts and square colours. Types drawn as lines show the
// line colour for both fill and outline. The others show the fill, with an outline in the series'
// line colour or, when that is automatic, in palette entry 8.
TEST_F(ChartTest, LegendEntriesNameAndColourTheirSeriesOrSlices)
{
    // The first series has its own colours (line 12, fill 13), the second automatic ones.
    static const struct {
        int type;
        int categoriesText;     // the first series has a category reference text
        std::vector<std::wstring> texts;
        // An automatic fill counts from palette entry 24 and an automatic line from 32, so the
        // second series has 25 and 33.
        int fill[2], outline[2];    // palette indexes of the first two squares
    } cases[] = {
        {CHART_COLUMN, 0, {L"Named", L"Series2"}, {13, 25}, {12, 8}},
        {CHART_BAR, 0, {L"Named", L"Series2"}, {13, 25}, {12, 8}},
        {CHART_LINE, 0, {L"Named", L"Series2"}, {12, 33}, {12, 33}},
        {CHART_SCATTER, 0, {L"Named", L"Series2"}, {12, 33}, {12, 33}},
        {CHART_RADAR, 0, {L"Named", L"Series2"}, {12, 33}, {12, 33}},
        {CHART_AREA, 0, {L"Named", L"Series2"}, {13, 25}, {12, 8}},
        // A doughnut lists its rings whatever its categories.
        {CHART_DOUGHNUT, 1, {L"Named", L"Series2"}, {13, 25}, {12, 8}},
        // Slices of a series with its own fill all take that fill, and so do their squares.
        {CHART_PIE, 1, {L"p", L"q", L"r"}, {13, 13}, {12, 12}},
        {CHART_PIE, 0, {}, {0, 0}, {0, 0}},
        {CHART_SURFACE, 0, {}, {0, 0}, {0, 0}},
        {CHART_BUBBLE, 0, {}, {0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.categoriesText);
        ChartRecord chart;
        MakeTextFreeChart(&chart, c.type, 2);
        chart.legendShown = 1;
        DupString(&chart.series[0].name, L"Named");
        chart.series[0].lineColour = 12;
        chart.series[0].fillColour = 13;
        // For a pie this text decides whether there are entries at all: the row without it expects
        // none. The names shown come from the evaluated categories in the series data, not from
        // this reference.
        if (c.categoriesText) DupString(&chart.series[0].categories, L"Sheet1!$A$1:$A$3");
        SeriesData* data = MakeSeriesData(&chart, {{1, 2, 3}, {4, 5, 6}});
        // The numbered categories made by MakeSeriesData own memory, so they are freed before the
        // texts take their place.
        FreeCellValue(&data[0].categories);
        data[0].categories = TextArray({L"p", L"q", L"r"});
        DrawingRecording recording = RecordDrawing(400, 300, [&](HDC dc) {
            BeginPass(dc, {0, 0, 400, 300});
            DrawLegend(&chart, data);
        });
        EXPECT_EQ(c.texts, recording.Texts());
        auto squares = recording.Of(RK_RECTANGLE);
        // Types that list nothing have no squares to compare. A pie has a third square here, but
        // the table holds colours for the first two.
        if (!c.texts.empty()) {
            ASSERT_EQ(c.texts.size(), squares.size());
            for (int i = 0; i < 2; i++) {
                SCOPED_TRACE(i);
                EXPECT_EQ(Palette(c.fill[i]), squares[i]->brushColour);
                EXPECT_EQ(Palette(c.outline[i]), squares[i]->penColour);
            }
        }
        FreeSeriesData(&chart, data);
        FreeChartRecord(&chart);
    }

    // Automatic slices: the squares take the slice fills by category, with black outlines.
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_PIE, 1);
    chart.legendShown = 1;
    DupString(&chart.series[0].categories, L"Sheet1!$A$1:$A$9");
    // Nine values are one more than the eight slice colours, so the last slice must start over: 24
    // + 8 % 8 is 24 again.
    SeriesData* data = MakeSeriesData(&chart, {{1, 2, 3, 4, 5, 6, 7, 8, 9}});
    DrawingRecording recording = RecordDrawing(400, 300, [&](HDC dc) {
        BeginPass(dc, {0, 0, 400, 300});
        DrawLegend(&chart, data);
    });
    auto squares = recording.Of(RK_RECTANGLE);
    ASSERT_EQ(9u, squares.size());
    for (int i = 0; i < 9; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Palette(24 + i % 8), squares[i]->brushColour);
        EXPECT_EQ(Palette(8), squares[i]->penColour);
    }
    FreeSeriesData(&chart, data);
    FreeChartRecord(&chart);
}

// A bar chart lies on its side, so its category title goes to the left and its value title to the
// bottom; the other types have them the other way round. Types that get no plot still show both.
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
        // Has no effect on the result, because the legend is drawn by DrawLegend and this test
        // calls the two title steps alone.
        chart.legendShown = 1;
        DupString(&chart.valueAxis.title, L"Value title");
        DupString(&chart.categoryAxis.title, L"Category title");
        SIZE v = Measure(c.vertical), hz = Measure(c.horizontal);
        RECT rect = {0, 0, 400, 300};
        DrawingRecording recording = RecordDrawing(400, 300, [&](HDC dc) {
            BeginPass(dc, rect);
            // The order matters: the vertical title narrows the plot first, and the horizontal one
            // is then centred in what remains.
            DrawVerticalAxisTitle(&chart);
            DrawHorizontalAxisTitle(&chart);
        });
        auto blits = recording.Of(RK_BLIT);
        ASSERT_EQ(1u, blits.size());
        // The turned title swaps its width and height. A text 60 wide and 16 high gives {5, 120,
        // 21, 180}. It arrives as a picture, so it is looked for among the blits and is missing
        // from the recorded texts.
        RECT turned = {5, 5 + (290 - v.cx) / 2, 5 + v.cy, 5 + (290 - v.cx) / 2 + v.cx};
        EXPECT_TRUE(EqualRect(&turned, &blits[0]->box));
        EXPECT_EQ(5 + v.cy + 2, ChartLayout.plot.left);
        EXPECT_EQ((std::vector<std::wstring>{c.horizontal}), recording.Texts());
        const RecordedFigure* text = recording.FindText(c.horizontal);
        int left = 5 + v.cy + 2;
        // With the same 16 high vertical title the plot now starts at 23. A bottom title 80 wide
        // is then centred between 23 and 395, at 23 + (372 - 80) / 2 = 169.
        EXPECT_EQ(left + (395 - left - hz.cx) / 2, text->points[0].x);
        EXPECT_EQ(295 - hz.cy, text->points[0].y);
        EXPECT_EQ(295 - hz.cy - 2, ChartLayout.plot.bottom);
        FreeChartRecord(&chart);
    }
}

// Uses a canvas rather than a recording, because a recorded blit tells its box but not which
// pixels in it are black.
TEST_F(ChartTest, TheVerticalTitleReadsUpward)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_LINE, 0);
    DupString(&chart.valueAxis.title, L"WWWW");
    SIZE size = Measure(L"WWWW");
    DibCanvas canvas(100, 200);
    BeginPass(canvas.dc, {0, 0, 100, 200});
    DrawVerticalAxisTitle(&chart);
    // The text's width is its height once turned, so it is centred in the 190 pixels left of 200.
    // At 60 wide and 16 high the band is {5, 70, 21, 130}.
    int top = 5 + (190 - size.cx) / 2;
    // The turned text lies in a band h wide and w high; nothing black lies beyond it.
    RECT band = {5, top, 5 + size.cy, top + size.cx};
    EXPECT_GT(canvas.Count(RGB(0, 0, 0), band.left, band.top, band.right, band.bottom), 0);
    EXPECT_EQ(0, canvas.Count(RGB(0, 0, 0), band.right, 0, 100, 200));
    EXPECT_EQ(0, canvas.Count(RGB(0, 0, 0), 0, band.bottom, 100, 200));
    FreeChartRecord(&chart);
}

// A chart without series, or of a type that gets no plot, must still show its titles. The single
// blit is the turned value title; pie, doughnut and radar charts have no axis titles, hence
// neither that nor the "X".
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
        // No squares means that the legend is left out although it is switched on, and no
        // polylines that no plot is drawn.
        EXPECT_EQ(0u, recording.Of(RK_RECTANGLE).size());
        EXPECT_EQ(0u, recording.Of(RK_POLYLINE).size());
        FreeChartRecord(&chart);
    }
}

TEST_F(ChartTest, PrintingScalesTheSpacingAndUsesThePageAsThePlot)
{
    ASSERT_EQ(1, InsertSheet(1, L"Chart1", SK_CHART, SHEET_NO_UNDO));
    // PrintChartPage takes no chart and prints that of the active sheet, so the new chart sheet
    // must be the active one. Its record is part of the sheet and is therefore not freed by the
    // test.
    Sheet* sheet = ActiveSheet();
    ASSERT_EQ(SK_CHART, sheet->kind);
    MakeTextFreeChart(&sheet->chart, CHART_COLUMN, 0);
    HDC screen = GetDC(NULL);
    int dpiX = GetDeviceCaps(screen, LOGPIXELSX), dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(NULL, screen);
    DibCanvas canvas(300, 300, Blue);
    RECT page = {20, 30, 280, 270};
    // Resolutions of 3 and 2 times the screen's make the two directions differ, so a spacing
    // scaled by the wrong one would show.
    EXPECT_EQ(1, PrintChartPage(canvas.dc, &page, dpiX * 3, dpiY * 2));
    EXPECT_TRUE(EqualRect(&page, &ChartLayout.plot));
    EXPECT_EQ(Blue, canvas.Pixel(50, 50)) << "a printed page gets no white fill";
    EXPECT_EQ(15, ChartLayout.spacing[SPACING_LEGEND_COLUMN_GAP]);     // horizontal, 5 x 3
    EXPECT_EQ(10, ChartLayout.spacing[SPACING_LEGEND_ROW_GAP]);        // vertical, 5 x 2
    // The tick lengths follow their own direction: 9 is 3 x 3 for the value axis and 8 is 4 x 2
    // for the category axis.
    EXPECT_EQ(9, ChartLayout.spacing[SPACING_VALUE_TICK]);
    EXPECT_EQ(8, ChartLayout.spacing[SPACING_CATEGORY_TICK]);
    EXPECT_EQ(0, ChartLayout.printing);

    // The printer font follows the printer's resolution and is kept.
    HFONT font = GetPrinterFont(0, 600);
    ASSERT_NE(nullptr, font);
    LOGFONTW lf;
    GetObjectW(font, sizeof lf, &lf);
    // The height is in 1440ths of an inch: 200 at 600 dots per inch gives 200 * 600 / 1440 = 83.
    // The minus sign asks GDI for a character height without the internal leading.
    EXPECT_EQ(-(int)(book->fonts[0].height * 600 / 1440), lf.lfHeight);
    // The second call gives the same handle, so callers must not delete it.
    EXPECT_EQ(font, GetPrinterFont(0, 600));

    // With a worksheet active there is no chart to print, and the call must report that with 0.
    book->activeSheet = FindSheetByName(L"Sheet1");
    EXPECT_EQ(0, PrintChartPage(canvas.dc, &page, dpiX, dpiY));
}

// The default palette's chart colours: fills for series 1 to 3 (and slices 1
// to 6), lines for series 1 to 3.
const COLORREF ChartFills[] = {RGB(0x99, 0x99, 0xFF), RGB(0x99, 0x33, 0x66), RGB(0xFF, 0xFF, 0xCC),
                               RGB(0xCC, 0xFF, 0xFF), RGB(0x66, 0x00, 0x66), RGB(0xFF, 0x80, 0x80)};
const COLORREF ChartLines[] = {RGB(0x00, 0x00, 0x80), RGB(0xFF, 0x00, 0xFF), RGB(0xFF, 0xFF, 0x00)};

// The colours at the centres of the legend's `count` squares, found in a
// recording of the same drawing: the legend is drawn before the plot's markers.
std::vector<COLORREF> LegendSquareColours(const DibCanvas& canvas, const DrawingRecording& recording, size_t count)
{
    std::vector<COLORREF> colours;
    auto squares = recording.Of(RK_RECTANGLE);
    // Relies on the legend squares being the first rectangles recorded. If there are fewer than
    // asked for, the result is shorter, so a caller checks its size before indexing.
    for (size_t i = 0; i < count && i < squares.size(); i++) {
        const RECT& box = squares[i]->box;
        // The centre is clear of the outline, so this reads the fill.
        colours.push_back(canvas.Pixel((box.left + box.right) / 2, (box.top + box.bottom) / 2));
    }
    return colours;
}

// Draws the chart at 480 x 320 onto the canvas, and again into the recording it gives.
DrawingRecording DrawAndRecord(ChartRecord* chart, DibCanvas* canvas)
{
    // Both drawings use the same rectangle, so a box from the recording can be used to look up
    // pixels on the canvas.
    RECT rect = {0, 0, 480, 320};
    DrawChart(canvas->dc, chart, &rect);
    return RecordDrawing(480, 320, [&](HDC dc) { DrawChart(dc, chart, &rect); });
}

// The middle pixel and radius of a circle drawn in a box, counted from the
// box's last pixels (right - 1, bottom - 1): a walk out from that pixel
// crosses every ring's outline.
struct PixelCircle {
    int cx, cy, r;
};

PixelCircle CircleInBox(const RECT& box)
{
    // A box of {100, 50, 301, 251} has its last pixels at 300 and 250, which gives the centre
    // (200, 150) and the radius 100.
    return PixelCircle{(box.left + box.right - 1) / 2, (box.top + box.bottom - 1) / 2, (box.right - 1 - box.left) / 2};
}

const std::vector<std::wstring> SixMonths = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun"};

// Checks each series colour twice: in its legend square and by the number of pixels in the plot. A
// series that is hidden, or drawn in another's colour, fails the second check even when the legend
// is right.
TEST_F(ChartTest, AutomaticColoursTellTheSeriesApartAndTheLegendShowsThem)
{
    static const struct {
        int type;
        int markersOnly;            // square markers in place of the lines
        const COLORREF* colours;    // of series 1 to 3, in the plot and in the legend
        int least;                  // pixels of each colour the plot shows at least
    } cases[] = {
        {CHART_COLUMN, 0, ChartFills, 500}, {CHART_BAR, 0, ChartFills, 500},    {CHART_AREA, 0, ChartFills, 2000},
        {CHART_LINE, 0, ChartLines, 150},   {CHART_RADAR, 0, ChartLines, 150},  {CHART_SCATTER, 0, ChartLines, 150},
        {CHART_SCATTER, 1, ChartLines, 150}, {CHART_LINE, 1, ChartLines, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << (c.markersOnly ? " markers" : ""));
        ChartRecord chart;
        std::vector<std::wstring> categories = SixMonths;
        // A scatter chart places its points by number, so its categories must be numbers;
        // MakeSelectionChart leaves these unquoted.
        if (c.type == CHART_SCATTER) categories = {L"1", L"2", L"3", L"4", L"5", L"6"};
        MakeSelectionChart(&chart, c.type, categories,
                           {{110, 150, 190, 170, 130, 160}, {120, 180, 140, 115, 175, 150}, {135, 125, 160, 185, 145, 118}});
        for (int i = 0; c.markersOnly && i < 3; i++) {
            chart.series[i].linePattern = 5;
            chart.series[i].markerType = 1;
        }
        DibCanvas canvas(480, 320);
        DrawingRecording recording = DrawAndRecord(&chart, &canvas);
        std::vector<COLORREF> squares = LegendSquareColours(canvas, recording, 3);
        ASSERT_EQ(3u, squares.size());
        int legendLeft = recording.Of(RK_RECTANGLE)[0]->box.left;
        for (int i = 0; i < 3; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(c.colours[i], squares[i]);
            // Counting stops at the legend's left edge. MakeSelectionChart puts the legend at the
            // right, so its squares can't help a series reach the required number of pixels.
            EXPECT_GE(canvas.Count(c.colours[i], 0, 0, legendLeft, 320), c.least);
        }
        FreeChartRecord(&chart);
    }
}

// The chart has three series, but the pie and its legend use the first: six squares for its six
// categories. With an automatic fill each slice has its own colour; with a fill of its own the
// series gives it to each slice.
TEST_F(ChartTest, PieLegendsShowTheSlicesAsDrawn)
{
    static const double Pi = 3.141592653589793;
    static const struct {
        int fill;       // the series' fill colour; automatic varies by slice
    } cases[] = {
        {CHART_AUTOMATIC_COLOUR},
        {10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "fill " << c.fill);
        ChartRecord chart;
        std::vector<double> first = {50, 10, 12, 8, 11, 9};
        MakeSelectionChart(&chart, CHART_PIE, SixMonths, {first, {60, 8, 9, 7, 8, 8}, {55, 9, 9, 9, 9, 9}});
        for (int s = 0; s < 3; s++) chart.series[s].fillColour = (uint16_t)c.fill;
        DibCanvas canvas(480, 320);
        DrawingRecording recording = DrawAndRecord(&chart, &canvas);
        std::vector<COLORREF> squares = LegendSquareColours(canvas, recording, 6);
        ASSERT_EQ(6u, recording.Of(RK_RECTANGLE).size());
        auto wedges = recording.Of(RK_PIE);
        ASSERT_FALSE(wedges.empty());
        PixelCircle circle = CircleInBox(wedges[0]->box);
        int cx = circle.cx, cy = circle.cy, r = circle.r;
        double total = 0, start = 0;
        for (double v : first) total += v;
        for (int j = 0; j < 6; j++) {
            SCOPED_TRACE(j);
            COLORREF expected = c.fill == 10 ? Palette(10) : ChartFills[j];
            EXPECT_EQ(expected, squares[j]);
            // The middle of the slice as an angle, clockwise from the top, which is why x goes
            // with the sine and y with minus the cosine. The values add up to 100, so the first
            // slice of 50 has its middle at 25 / 100 of a turn, straight to the right of the
            // centre.
            double a = (start + first[j] / 2) / total * 2 * Pi;
            // At 0.6 of the radius the pixel is well away from both the centre, where the outlines
            // meet, and the rim.
            EXPECT_EQ(expected, canvas.Pixel((int)(cx + r * 0.6 * sin(a)), (int)(cy - r * 0.6 * cos(a))));
            start += first[j];
        }
        FreeChartRecord(&chart);
    }
}

// In a doughnut the colour belongs to the series and not to the slice, so the legend lists series
// names and no category. The second row shows that a ring with its own fill leaves the automatic
// colours of the others unchanged.
TEST_F(ChartTest, DoughnutRingsTakeTheirSeriesColoursAndTheLegendListsThem)
{
    static const struct {
        const char* name;
        int fills[3];       // the series' own fill colours
        int rings[3];       // palette indexes of the rings of series 1 to 3, inside out
    } cases[] = {
        {"automatic", {CHART_AUTOMATIC_COLOUR, CHART_AUTOMATIC_COLOUR, CHART_AUTOMATIC_COLOUR}, {24, 25, 26}},
        {"the middle ring has its own fill", {CHART_AUTOMATIC_COLOUR, 10, CHART_AUTOMATIC_COLOUR}, {24, 10, 26}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChartRecord chart;
        MakeSelectionChart(&chart, CHART_DOUGHNUT, SixMonths,
                           {{50, 10, 12, 8, 11, 9}, {60, 8, 9, 7, 8, 8}, {55, 9, 9, 9, 9, 9}});
        for (int s = 0; s < 3; s++) chart.series[s].fillColour = (uint16_t)c.fills[s];
        DibCanvas canvas(480, 320);
        DrawingRecording recording = DrawAndRecord(&chart, &canvas);
        for (const wchar_t* name : {L"Series1", L"Series2", L"Series3"}) EXPECT_NE(nullptr, recording.FindText(name));
        EXPECT_EQ(nullptr, recording.FindText(L"Jan"));
        ASSERT_EQ(3u, recording.Of(RK_RECTANGLE).size());
        std::vector<COLORREF> squares = LegendSquareColours(canvas, recording, 3);
        // Every slice of a ring in the ring's colour, parted from its neighbours by a black outline.
        auto wedges = recording.Of(RK_PIE);
        ASSERT_EQ(18u, wedges.size());
        for (size_t k = 0; k < wedges.size(); k++) {
            SCOPED_TRACE(k);
            // Three rings of six slices: k from 0 to 5 gives ring 2, the outermost, and k from 12
            // to 17 gives ring 0. Each smaller ring is painted over the middle of the one before
            // it.
            EXPECT_EQ(Palette(c.rings[2 - k / 6]), wedges[k]->brushColour);   // drawn from the outer ring in
            EXPECT_EQ(RGB(0, 0, 0), wedges[k]->penColour);
        }
        // Walking out from the hole inside the first slices: the three rings, parted by black.
        PixelCircle circle = CircleInBox(wedges[0]->box);
        int cx = circle.cx, cy = circle.cy, r = circle.r;
        ASSERT_EQ(1u, recording.Of(RK_ELLIPSE).size());
        // The one ellipse is the hole, and its radius tells where the innermost ring begins.
        const RECT& hole = recording.Of(RK_ELLIPSE)[0]->box;
        std::vector<COLORREF> runs;
        // The walk goes outward at 0.5 radians from the top. The first slices take at least half
        // of each ring, so this line stays inside them and crosses only the outlines between
        // rings. It starts and ends a little inside the edges to keep the hole's and the rim's
        // outlines out.
        for (int d = CircleInBox(hole).r + 2; d < r - 1; d++) {
            COLORREF pixel = canvas.Pixel((int)(cx + d * sin(0.5)), (int)(cy - d * cos(0.5)));
            // Equal neighbouring pixels are joined into one run, so the result doesn't depend on
            // how wide the rings or outlines are.
            if (runs.empty() || runs.back() != pixel) runs.push_back(pixel);
        }
        std::vector<COLORREF> rings = {Palette(c.rings[0]), Palette(c.rings[1]), Palette(c.rings[2])};
        EXPECT_EQ((std::vector<COLORREF>{rings[0], RGB(0, 0, 0), rings[1], RGB(0, 0, 0), rings[2]}), runs);
        for (int s = 0; s < 3; s++) {
            SCOPED_TRACE(s);
            // The remainder also compares the last ring with the first, so the three colours
            // differ in each pairing.
            EXPECT_NE(rings[s], rings[(s + 1) % 3]);
            EXPECT_EQ(rings[s], squares[s]);
        }
        FreeChartRecord(&chart);
    }
}

// Joins the recorded lines again and compares them with the title, so a lost or repeated character
// would show. The single long word can be broken only inside itself, where nothing is dropped; the
// other titles lose the space or line feed at each break.
TEST_F(ChartTest, ALongTitleWrapsBetweenWordsAndLosesNothing)
{
    static const struct {
        const wchar_t* title;
        int width;
        const wchar_t* joiner;      // what stands between two wrapped lines of the title
    } cases[] = {
        {L"Quarterly revenue by region and product line", 160, L" "},
        {L"Quarterly revenue\nby region", 90, L" "},
        {L"Supercalifragilisticexpialidocious", 60, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.title)));
        ChartRecord chart;
        MakeTextFreeChart(&chart, CHART_COLUMN, 0);
        DupString(&chart.title, c.title);
        RECT rect = {0, 0, c.width, 300};
        DrawingRecording recording = RecordDrawing(c.width, 300, [&](HDC dc) { DrawChart(dc, &chart, &rect); });
        auto texts = recording.Of(RK_TEXT);
        ASSERT_GT(texts.size(), 1u);
        std::wstring joined;
        int y = 5;
        for (const RecordedFigure* line : texts) {
            SIZE size = Measure(line->text);
            EXPECT_LE(size.cx, c.width - 10) << testing::PrintToString(line->text);
            EXPECT_EQ(5 + (c.width - 10 - size.cx) / 2, line->points[0].x);
            EXPECT_EQ(y, line->points[0].y);
            y += size.cy;
            joined += (joined.empty() ? L"" : c.joiner) + line->text;
        }
        std::wstring expected = c.title;
        // Character 10 is the line feed. The joiner puts a space at each break, whether wrapped or
        // typed, so typed breaks are turned into spaces here as well.
        for (auto& ch : expected) ch = ch == 10 ? L' ' : ch;
        EXPECT_EQ(expected, joined);
        // After the loop y is the bottom of the last line, so the plot moves down by each wrapped
        // line too.
        EXPECT_EQ(y + 2, ChartLayout.plot.top);
        FreeChartRecord(&chart);
    }
}

// Seven series do not fit in one row of 190 pixels, nor nine slices in one stack of 80, so the
// legend has to use more rows or more columns. Each entry must then still be there, whole and
// inside the chart.
TEST_F(ChartTest, LegendsTooLongForTheChartWrapAndLoseNoEntry)
{
    static const struct {
        int type;
        int position;
        int count;      // series, or categories of a pie
        int width, height;
    } cases[] = {
        {CHART_COLUMN, 0, 7, 200, 200},
        {CHART_LINE, 2, 7, 200, 200},
        {CHART_PIE, 3, 9, 300, 90},
        {CHART_PIE, 4, 9, 300, 90},
        {CHART_PIE, 1, 9, 300, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " position " << c.position);
        ChartRecord chart;
        int pie = c.type == CHART_PIE;
        MakeTextFreeChart(&chart, c.type, pie ? 1 : c.count);
        chart.legendShown = 1;
        chart.legendPosition = c.position;
        std::vector<std::wstring> names;
        for (int i = 0; i < c.count; i++) names.push_back(L"Entry " + std::to_wstring(i + 1));
        for (int i = 0; !pie && i < c.count; i++) DupString(&chart.series[i].name, names[i].c_str());
        if (pie) DupString(&chart.series[0].categories, L"Sheet1!$A$1:$A$9");
        // A pie gets one series of nine values; the others get as many series as entries.
        std::vector<std::vector<double>> values(pie ? 1 : c.count, std::vector<double>(c.count, 1));
        SeriesData* data = MakeSeriesData(&chart, values);
        if (pie) {
            FreeCellValue(&data[0].categories);
            data[0].categories = TextArray(names);
        }
        RECT rect = {0, 0, c.width, c.height};
        DrawingRecording recording = RecordDrawing(c.width, c.height, [&](HDC dc) {
            BeginPass(dc, rect);
            DrawLegend(&chart, data);
        });
        EXPECT_EQ(names, recording.Texts());
        int h = Measure(L"Entry 1").cy;
        std::vector<int> rows;
        for (const RecordedFigure* square : recording.Of(RK_RECTANGLE)) {
            const RecordedFigure* text = NULL;
            for (const RecordedFigure* t : recording.Of(RK_TEXT)) {
                // A name belongs to a square when it starts at the same height and just after the
                // gap of 2. Matching by place finds the pair wherever wrapping has put it.
                if (t->points[0].y == square->box.top && t->points[0].x == square->box.left + h + 2) text = t;
            }
            ASSERT_NE(nullptr, text);
            int right = text->points[0].x + Measure(text->text).cx;
            // The whole entry, from the square's left edge to the end of its name, must lie within
            // the inset of 5.
            EXPECT_TRUE(square->box.left >= 5 && square->box.top >= 5 && right <= c.width - 5 &&
                        square->box.top + h <= c.height - 5)
                << testing::PrintToString(text->text);
            // Collects the different heights at which squares stand; their number is the number of
            // rows.
            if (std::find(rows.begin(), rows.end(), square->box.top) == rows.end()) rows.push_back(square->box.top);
        }
        if (c.position == 0 || c.position == 2) {
            ASSERT_GT(rows.size(), 1u);
            // The rows have 5 between them and 2 towards the plot. Two rows 16 high make 32 + 5 +
            // 2 = 39, so in a chart 200 high the plot ends at 156 with the legend below, or begins
            // at 44 with it above.
            int band = (int)rows.size() * h + ((int)rows.size() - 1) * 5 + 2;
            int edge = c.position == 0 ? ChartLayout.plot.bottom : ChartLayout.plot.top;
            EXPECT_EQ(c.position == 0 ? c.height - 5 - band : 5 + band, edge);
        } else {
            EXPECT_LT(rows.size(), (size_t)c.count) << "more than one column";
        }
        FreeSeriesData(&chart, data);
        FreeChartRecord(&chart);
    }
}

}  // namespace
