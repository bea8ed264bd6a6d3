// Chart records: the defaults, deep copies under allocation failure, the
// sheet that holds a chart, and the series data resolved from series texts.
#include "tests/objects/chart_test_support.h"

// Tests how a chart record is set to defaults, deep-copied, traced to its sheet and resolved into
// series data. The tests fill a record through MakeTextFreeChart or InitChartRecord, call the
// function under test and compare fields. Where memory matters, CountLiveBlocks taken before and
// after shows whether a block was left behind. SetAllocationFailure is set just before the call
// under test and returned to 0 right after it, so that checks and clean-up allocate normally.
TEST_F(ChartTest, InitClearsTheAxisBitsItOwnsAndKeepsTheRest)
{
    static const struct {
        uint32_t before;
        uint32_t after;
    } cases[] = {
        {0x00, 0x0D},
        {0xFF, 0x0D},
        {0x1F2, 0x10D},     // a bit outside the table is kept
        {0x0D, 0x0D},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        ChartRecord chart;
        // A non-zero fill, so that a field reading 0 or NULL below was really written by
        // InitChartRecord. Only the axis flags get a chosen start value, as their old bits matter:
        // 0x1F2 loses 0xF2, keeps 0x100 and gains 0x0D, which makes 0x10D.
        memset(&chart, 0x5A, sizeof chart);
        chart.categoryAxis.flags = c.before;
        chart.valueAxis.flags = c.before;
        InitChartRecord(&chart);
        EXPECT_EQ(c.after, chart.categoryAxis.flags);
        EXPECT_EQ(c.after, chart.valueAxis.flags);
        EXPECT_EQ(0, chart.type);
        EXPECT_EQ(nullptr, chart.title);
        EXPECT_EQ(0, chart.seriesCount);
        EXPECT_EQ(nullptr, chart.series);
        EXPECT_EQ(nullptr, chart.fontMap);
        EXPECT_EQ(0, chart.legendShown);
        EXPECT_EQ(0, chart.legendPosition);
        EXPECT_EQ(0.0, chart.valueAxis.maximum);
        EXPECT_EQ(nullptr, chart.valueAxis.title);
        EXPECT_EQ(0, chart.defaultTextFonts[3]);
    }
}

// A chart with every owned part present.
static void MakeFullChart(ChartRecord* chart)
{
    // Has to come first: it initialises the record and allocates the two zeroed series that the
    // lines below write into.
    MakeTextFreeChart(chart, CHART_LINE, 2);
    DupString(&chart->title, L"Title");
    DupString(&chart->categoryAxis.title, L"X");
    DupString(&chart->valueAxis.title, L"Y");
    DupString(&chart->series[0].name, L"first");
    // Each series owns different texts and leaves the rest NULL, so a copy meets both present and
    // absent strings.
    DupString(&chart->series[0].values, L"Sheet1!$B$1:$B$4");
    DupString(&chart->series[1].categories, L"Sheet1!$A$1:$A$4");
    chart->series[1].trendIntercept = 2.5;
    AllocZeroed(&chart->fontMap, 2 * sizeof(ChartFontMap));
    chart->fontMapCount = 2;
    chart->fontMap[1].scaleBasis = 1;
    chart->fontMap[1].font = 6;
}

TEST_F(ChartTest, CopyIsDeepAndSurvivesEveryAllocationFailure)
{
    ChartRecord source;
    MakeFullChart(&source);
    // Counted after the source is built, so the source's own blocks are part of the baseline.
    long before = CountLiveBlocks();
    // Moves the failure one allocation further on each pass and ends at the first copy that
    // succeeds, when the failure point lies beyond the last allocation.
    for (int fail = 1;; fail++) {
        SCOPED_TRACE(fail);
        ClearMessageBoxes();
        SetAllocationFailure(fail);
        ChartRecord copy;
        int ok = CopyChartRecord(&copy, &source);
        SetAllocationFailure(0);
        if (!ok) {
            // A failed copy must have released all it had taken, complained once, and left no
            // series pointer that a later free could follow.
            EXPECT_EQ(before, CountLiveBlocks());
            EXPECT_EQ(1, CountMessageBoxes(L"메모리 부족"));
            EXPECT_EQ(nullptr, copy.series);
            continue;
        }
        EXPECT_EQ(0u, RecordedMessageBoxes().size());
        EXPECT_NE(source.title, copy.title);
        EXPECT_STREQ(L"Title", copy.title);
        EXPECT_STREQ(L"Y", copy.valueAxis.title);
        ASSERT_EQ(2, copy.seriesCount);
        EXPECT_NE(source.series, copy.series);
        EXPECT_STREQ(L"first", copy.series[0].name);
        EXPECT_STREQ(L"Sheet1!$A$1:$A$4", copy.series[1].categories);
        EXPECT_EQ(2.5, copy.series[1].trendIntercept);
        ASSERT_EQ(2, copy.fontMapCount);
        EXPECT_EQ(6, copy.fontMap[1].font);
        FreeChartRecord(&copy);
        // Back at the baseline: the copy held its own blocks, and freeing it took none from the
        // source.
        EXPECT_EQ(before, CountLiveBlocks());
        break;
    }
    FreeChartRecord(&source);
}

TEST_F(ChartTest, FindsTheSheetThatHoldsAChart)
{
    ASSERT_EQ(1, InsertSheet(1, L"Chart1", SK_CHART, SHEET_NO_UNDO));
    int chartSheet = FindSheetByName(L"Chart1");
    ASSERT_GE(chartSheet, 0);
    EXPECT_EQ(chartSheet, FindChartSheet(&book->sheets[chartSheet]->chart));

    int worksheet = FindSheetByName(L"Sheet1");
    GridBody* grid = &book->sheets[worksheet]->grid;
    // The chart goes into the second object, so the search has to go past the first one. The count
    // is set only once the array exists.
    ASSERT_EQ(1, AllocZeroed(&grid->objects, 2 * sizeof(DrawingObject)));
    grid->objectCount = 2;
    grid->objects[1].type = OT_CHART;
    InitChartRecord(&grid->objects[1].chart);
    EXPECT_EQ(worksheet, FindChartSheet(&grid->objects[1].chart));

    // A record on the stack belongs to no sheet, although it is initialised just like the object's
    // chart.
    ChartRecord loose;
    InitChartRecord(&loose);
    EXPECT_EQ(-1, FindChartSheet(&loose));
}

TEST_F(ChartTest, SeriesWithoutTextsResolveToEmptyPartsWithTheirFormatting)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_COLUMN, 2);
    // The values all differ, so a field copied into the wrong place shows up below.
    chart.series[1].lineColour = 12;
    chart.series[1].fillColour = 13;
    chart.series[1].linePattern = 4;
    chart.series[1].markerType = 9;
    chart.series[1].markerBorderColour = -1;
    chart.series[1].markerFillColour = 20;
    chart.series[1].labelFlags = 0x10;
    chart.series[1].labelFont = 3;
    SeriesData* data = ResolveSeriesData(&chart);
    ASSERT_NE(nullptr, data);
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(VAL_EMPTY, data[i].values.type);
        EXPECT_EQ(VAL_EMPTY, data[i].categories.type);
        EXPECT_EQ(15, data[i].valueFormat);
        EXPECT_EQ(15, data[i].categoryFormat);
    }
    EXPECT_EQ(12, data[1].lineColour);
    EXPECT_EQ(13, data[1].fillColour);
    EXPECT_EQ(4, data[1].linePattern);
    EXPECT_EQ(9, data[1].markerType);
    EXPECT_EQ(-1, data[1].markerBorderColour);
    EXPECT_EQ(20, data[1].markerFillColour);
    EXPECT_EQ(0x10, data[1].labelFlags);
    EXPECT_EQ(3, data[1].labelFont);
    FreeSeriesData(&chart, data);
    FreeSeriesData(&chart, NULL);
    FreeChartRecord(&chart);
}

TEST_F(ChartTest, NoSeriesOrNoMemoryResolvesToNothing)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_COLUMN, 0);
    EXPECT_EQ(nullptr, ResolveSeriesData(&chart));
    FreeChartRecord(&chart);

    MakeTextFreeChart(&chart, CHART_COLUMN, 3);
    long before = CountLiveBlocks();
    SetAllocationFailure(1);
    EXPECT_EQ(nullptr, ResolveSeriesData(&chart));
    SetAllocationFailure(0);
    // The count covers both calls, so a chart without series yields NULL without a message.
    EXPECT_EQ(1, CountMessageBoxes(L"메모리 부족"));
    EXPECT_EQ(before, CountLiveBlocks());
    FreeChartRecord(&chart);
}
