// Chart records: the defaults, deep copies under allocation failure, the
// sheet that holds a chart, and the series data resolved from series texts.
#include "tests/common/allocation_failures.h"
#include "tests/common/cell_support.h"
#include "tests/objects/chart_test_support.h"

namespace {

// Tests chart records as values and as sources of series data, from defaults and deep copies to
// references resolved against real cells. PutCell fills a sheet with known values,
// ResolveSeriesData turns a series' texts into arrays, and DescribeArray flattens each array into
// one string that a table can state. RunEachAllocationFailing repeats an action with failing
// allocations and calls a check after each run, where ownership is verified through block counts.
// Series data is freed before the chart it was resolved from, because FreeSeriesData takes that
// chart too.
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
        // Leaves garbage in every byte, so the zeros and NULLs expected below can only come from
        // InitChartRecord. The flags are overwritten next because the result depends on them: 0xFF
        // ends as 0x0D, while 0x100 in 0x1F2 survives.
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
void MakeFullChart(ChartRecord* chart)
{
    // Initialises the record and allocates both series, so nothing may be stored in the chart
    // before this call.
    MakeTextFreeChart(chart, CHART_LINE, 2);
    DupString(&chart->title, L"Title");
    DupString(&chart->categoryAxis.title, L"X");
    DupString(&chart->valueAxis.title, L"Y");
    DupString(&chart->series[0].name, L"first");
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
    // The baseline includes the source, which stays alive until the end of the test.
    long before = CountLiveBlocks();
    ChartRecord copy;
    int ok = 0;
    RunEachAllocationFailing({
        .act = [&] { ok = CopyChartRecord(&copy, &source); },
        .check =
            [&](AllocationFailureRun& run) {
                // The copy must report failure exactly when an allocation failed in that run: a
                // failure may be neither swallowed nor invented.
                EXPECT_EQ(!run.failed, ok);
                if (!ok) {
                    EXPECT_EQ(nullptr, copy.series);
                }
            },
        .limit = 1000,
    });
    // The last run must have succeeded, as everything below reads the copy it left behind.
    ASSERT_EQ(1, ok);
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
    // Checked while the source still lives: the count returns to the baseline only if the copy's
    // blocks were all its own.
    EXPECT_EQ(before, CountLiveBlocks());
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
    // Slot 0 stays zeroed and the chart sits in slot 1, so a search that looked only at the first
    // object would miss it.
    ASSERT_EQ(1, AllocZeroed(&grid->objects, 2 * sizeof(DrawingObject)));
    grid->objectCount = 2;
    grid->objects[1].type = OT_CHART;
    InitChartRecord(&grid->objects[1].chart);
    EXPECT_EQ(worksheet, FindChartSheet(&grid->objects[1].chart));

    // Never placed in the book, so no sheet can claim it and the answer is -1.
    ChartRecord loose;
    InitChartRecord(&loose);
    EXPECT_EQ(-1, FindChartSheet(&loose));
}

TEST_F(ChartTest, SeriesWithoutTextsResolveToEmptyPartsWithTheirFormatting)
{
    ChartRecord chart;
    MakeTextFreeChart(&chart, CHART_COLUMN, 2);
    // Series 1 gets a distinct number in each field to expose mix-ups. Series 0 keeps its defaults
    // and is checked only for the empty parts and format 15 that both share.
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
    // Passing NULL must be accepted, since ResolveSeriesData itself returns NULL when it has
    // nothing to give.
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
    // One message in total: the failed allocation complains, while the chart with no series above
    // stays silent.
    EXPECT_EQ(1, CountMessageBoxes(L"메모리 부족"));
    EXPECT_EQ(before, CountLiveBlocks());
    FreeChartRecord(&chart);
}

// Enters text into a cell of a sheet, as typing would, and makes sure the
// cell holds the value that text stands for (whether or not entry computed it).
void PutCell(int sheet, int row, int column, const wchar_t* text, CellValue value, uint16_t xf = 15)
{
    // The ASSERT macros return from the function they stand in without a value, so this helper has
    // to be void.
    ASSERT_EQ(1, EnterCellText(sheet, row, column, text, xf));
    Cell* cell = CellAt(sheet, row, column);
    ASSERT_NE(nullptr, cell);
    // Releases whatever entry stored before the value is overwritten, or its string would be lost.
    FreeCellValue(&cell->value);
    // The cell gets its own duplicate of the entered text, because a value from Text() arrives
    // with a NULL string.
    if (value.type == VAL_TEXT) {
        ASSERT_EQ(1, DupString(&value.text, text));
    }
    cell->value = value;
    cell->state = CS_VALUE_VALID;
}

// A text value without its string yet. It is meant for PutCell, which supplies the string, and
// should not be read before that.
CellValue Text()
{
    CellValue value;
    value.text = NULL;
    value.type = VAL_TEXT;
    return value;
}

// The elements of an array value as text: numbers as "%g", texts quoted, others by kind.
std::wstring DescribeArray(const CellValue& value)
{
    // A value that is no array is described by its type number alone, as in "kind 0" for an empty
    // part.
    if (value.type != VAL_ARRAY) return L"kind " + std::to_wstring(value.type);
    std::wstring out = std::to_wstring(value.array.rows) + L"x" + std::to_wstring(value.array.columns) + L":";
    // Items are stored row by row: B1:C2 with 5 and 10 above 7 and 11 reads "2x2: 5 10 7 11".
    for (int i = 0; i < value.array.rows * value.array.columns; i++) {
        const CellValue& e = value.array.items[i];
        // Each element, with its leading space and quotes, has to fit in 63 characters, so test
        // texts must stay short.
        wchar_t buffer[64];
        if (e.type == VAL_NUMBER) swprintf(buffer, 64, L" %g", e.number);
        else if (e.type == VAL_TEXT) swprintf(buffer, 64, L" '%ls'", e.text);
        else swprintf(buffer, 64, L" kind%d", e.type);
        out += buffer;
    }
    return out;
}

TEST_F(ChartTest, SeriesTextsResolveToNumbersAndLabels)
{
    // B1 and A1 get formats 20 and 19 while the other cells keep 15, so the format a series
    // reports shows which cell it came from.
    PutCell(0, 0, 1, L"5", NumberValue(5), 20);          // B1
    PutCell(0, 1, 1, L"7", NumberValue(7));
    PutCell(0, 2, 1, L"hello", Text());             // B3; B4 stays empty
    PutCell(0, 4, 1, L"=1/0", ErrorValue(ERR_DIV0));     // B5
    PutCell(0, 5, 1, L"TRUE", LogicalValue(1));          // B6
    PutCell(0, 0, 0, L"a", Text(), 19);             // A1
    PutCell(0, 1, 0, L"b", Text());
    PutCell(0, 2, 0, L"TRUE", LogicalValue(1));
    PutCell(0, 0, 2, L"10", NumberValue(10));            // C1:C3
    PutCell(0, 1, 2, L"11", NumberValue(11));
    PutCell(0, 2, 2, L"12", NumberValue(12));
    // In values, texts, empty cells and errors count as 0 and TRUE as 1, so B3:B6 gives 0 0 0 1.
    // Categories keep their texts. Missing categories become 1 to n in the shape of the values,
    // unless the values are no array, as with the constant 5. A union is laid out as one row: two
    // cells and three cells make 1x5.
    static const struct {
        const wchar_t* values;
        const wchar_t* categories;
        const wchar_t* expectValues;
        const wchar_t* expectCategories;
        // The format is that of the first cell referred to: 20 where the values start at B1, 19
        // where the categories start at A1. Constants and generated categories have no cell and
        // get 15.
        uint16_t valueFormat, categoryFormat;
    } cases[] = {
        {L"Sheet1!$B$1:$B$4", NULL, L"4x1: 5 7 0 0", L"4x1: 1 2 3 4", 20, 15},
        {L"=Sheet1!$B$3:$B$6", NULL, L"4x1: 0 0 0 1", L"4x1: 1 2 3 4", 15, 15},
        {L"Sheet1!$B$1:$B$3", L"Sheet1!$A$1:$A$3", L"3x1: 5 7 0", L"3x1: 'a' 'b' 1", 20, 19},
        {L"Sheet1!$B$1:$B$2,Sheet1!$C$1:$C$3", NULL, L"1x5: 5 7 10 11 12", L"1x5: 1 2 3 4 5", 20, 15},
        {L"Sheet1!$B$1:$C$2", NULL, L"2x2: 5 10 7 11", L"2x2: 1 2 3 4", 20, 15},
        {L"{1,2,3}", NULL, L"1x3: 1 2 3", L"1x3: 1 2 3", 15, 15},
        {L"5", NULL, L"kind 16", L"kind 0", 15, 15},
        {NULL, L"Sheet1!$A$1:$A$2", L"kind 0", L"2x1: 'a' 'b'", 15, 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values ? c.values : L"(none)");
        ChartRecord chart;
        MakeTextFreeChart(&chart, CHART_COLUMN, 1);
        DupString(&chart.series[0].values, c.values);
        DupString(&chart.series[0].categories, c.categories);
        SeriesData* data = ResolveSeriesData(&chart);
        ASSERT_NE(nullptr, data);
        EXPECT_EQ(std::wstring(c.expectValues), DescribeArray(data[0].values));
        EXPECT_EQ(std::wstring(c.expectCategories), DescribeArray(data[0].categories));
        EXPECT_EQ(c.valueFormat, data[0].valueFormat);
        EXPECT_EQ(c.categoryFormat, data[0].categoryFormat);
        FreeSeriesData(&chart, data);
        FreeChartRecord(&chart);
    }
    // No row may raise a message, not even the one that reads an error cell.
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
}

TEST_F(ChartTest, ReferencesWithoutASheetReadTheChartsOwnSheet)
{
    ASSERT_EQ(1, InsertSheet(1, L"Other", SK_WORKSHEET, SHEET_NO_UNDO));
    int other = FindSheetByName(L"Other");
    // The same address holds 1 on the first sheet and 42 on the other, so the result tells which
    // sheet was read.
    PutCell(0, 0, 0, L"1", NumberValue(1));
    PutCell(other, 0, 0, L"42", NumberValue(42));
    GridBody* grid = &book->sheets[other]->grid;
    ASSERT_EQ(1, AllocZeroed(&grid->objects, sizeof(DrawingObject)));
    grid->objectCount = 1;
    grid->objects[0].type = OT_CHART;
    // The record is built in place inside the sheet's objects, since its position there is what
    // ties a chart to a sheet. A local record would have none.
    ChartRecord* chart = &grid->objects[0].chart;
    MakeTextFreeChart(chart, CHART_COLUMN, 1);
    DupString(&chart->series[0].values, L"$A$1");
    // Makes another sheet active, so that 42 cannot come from reading the active one.
    book->activeSheet = 0;
    SeriesData* data = ResolveSeriesData(chart);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(L"1x1: 42", DescribeArray(data[0].values));
    FreeSeriesData(chart, data);
}

TEST_F(ChartTest, DefaultCategoriesThatCannotBeHadAreEmpty)
{
    PutCell(0, 0, 0, L"1", NumberValue(1));
    PutCell(0, 1, 0, L"2", NumberValue(2));
    ChartRecord chart;
    // The series has values but no categories, so resolving it must also build the default
    // categories, which adds allocations that can fail.
    MakeTextFreeChart(&chart, CHART_COLUMN, 1);
    DupString(&chart.series[0].values, L"Sheet1!$A$1:$A$2");
    SeriesData* data = NULL;
    RunEachAllocationFailing({
        .act = [&] { data = ResolveSeriesData(&chart); },
        .check =
            [&](AllocationFailureRun& run) {
                // Either outcome is allowed after a failure, NULL or data with parts missing. What
                // counts is that freeing the data, if there is any, brings the block count back to
                // where the run began.
                if (data) FreeSeriesData(&chart, data);
                EXPECT_EQ(run.heldBefore, CountLiveBlocks());
            },
        .limit = 1000,
    });
    FreeChartRecord(&chart);
}

}  // namespace
