// The engines of the Chart Format and series sheets: the Axes page's reading
// rule, the canonical form of typed series texts and the array conversions,
// removing series with their trend lines, and storing an edited series (its
// label font, the X labels that series share).
#include "commands/commands.h"
#include "resources/resource_ids.h"
#include "tests/common/cell_support.h"
#include "workbook/drawing_objects.h"

#include <string>

namespace {

// Runs the chart engines on a bare ChartRecord and on the current workbook, with no dialog in
// between. Several tests walk a table of cases, name the current row with SCOPED_TRACE and compare
// the engine's result with it. Tests about series build the chart through AddSeries, and their
// loops free and zero the shared chart before building it again. The range-text and font tests
// also change the workbook itself: its active sheet, its sheet kinds or its font table.
class ChartFormatEngineTest : public FormulaTest {
protected:
    void TearDown() override
    {
        // The chart is a member of the fixture and hangs on no workbook, so its series are
        // released explicitly. A test may therefore end with series still in it.
        FreeChartRecord(&chart);
        FormulaTest::TearDown();
    }

    // Appends a series with its values text and parent (0: an ordinary series).
    void AddSeries(const wchar_t* values, int parent, const wchar_t* categories = NULL)
    {
        // Grows through a local pointer, so chart.series changes after the reallocation has been
        // checked. A failing ASSERT leaves just this helper, and the caller goes on with the old
        // array and count.
        ChartSeries* grown = chart.series;
        ASSERT_EQ(1, ReallocOrComplain(&grown, (size_t)(chart.seriesCount + 1) * sizeof(ChartSeries)));
        chart.series = grown;
        ChartSeries* series = &chart.series[chart.seriesCount++];
        // The added tail of a reallocated array holds garbage; zeroing gives the text pointers and
        // flags a defined start before the two texts are set.
        memset(series, 0, sizeof *series);
        DupString(&series->values, values);
        DupString(&series->categories, categories);
        series->parentSeries = (uint16_t)parent;
    }
    std::wstring SeriesValues() const
    {
        // Lists the series in stored order, with a dash for a missing values text and "^n" for a
        // parent: "A At^1" is a series A and a trend line of series number 1.
        std::wstring list;
        for (int i = 0; i < chart.seriesCount; i++) {
            if (i) list += L" ";
            list += chart.series[i].values ? chart.series[i].values : L"-";
            if (chart.series[i].parentSeries) list += L"^" + std::to_wstring(chart.series[i].parentSeries);
        }
        return list;
    }

    // Zeroed from the start, so TearDown can free it even after a test that adds no series.
    ChartRecord chart = {};
};

TEST_F(ChartFormatEngineTest, AxisLimitsAreRoundedOnLogAxesAndCheckedForOrderAndStep)
{
    // Short names keep the table readable; the uint32_t base matches the flags field they are
    // combined into.
    enum : uint32_t { LOG = AXIS_LOGARITHMIC, MIN = AXIS_FIXED_MINIMUM, MAX = AXIS_FIXED_MAXIMUM, UNIT = AXIS_FIXED_UNIT };
    struct Case {
        uint32_t flags;
        double minimum, maximum, unit;      // as typed
        // A refusal does not roll the axis back, so refused rows list what was written too: a step
        // of -1 is refused, yet majorUnit holds -1 afterwards.
        double storedMinimum, storedMaximum, storedUnit;
        // 0 when the limits are accepted, otherwise the id of the message that explains the
        // refusal.
        int refusal;
    };
    // The axis holds -7 for every value beforehand: a value whose bit is not fixed stays -7.
    static const Case cases[] = {
        {LOG | MIN | MAX, 37, 870, 0, 10, 1000, -7, 0},
        {LOG | MIN | MAX, -5, 50, 0, 1, 100, -7, 0},
        {LOG | MIN | MAX, 0, 0.05, 0, 1, 0.1, -7, IDS_AXIS_INVERTED},
        {LOG | MIN | MAX, 100, 1000, 0, 100, 1000, -7, 0},
        {LOG | MAX, 0, -3, 0, -7, 1, -7, 0},
        {LOG | UNIT, 0, 0, 0, -7, -7, 0, 0},                // a step of 0 is accepted on a log axis
        {MIN | MAX | UNIT, 3, 7, 2, 3, 7, 2, 0},
        {MIN | MAX, 37, 870, 0, 37, 870, -7, 0},            // no rounding on a linear axis
        {MIN | MAX, 5, 5, 1, 5, 5, -7, IDS_AXIS_INVERTED},
        {MIN | MAX, 10, 5, 1, 10, 5, -7, IDS_AXIS_INVERTED},
        {MIN, 10, 5, 1, 10, -7, -7, 0},                     // one fixed end is not compared
        {UNIT, 0, 0, 0, -7, -7, 0, IDS_AXIS_NO_STEP},
        {UNIT, 0, 0, -1, -7, -7, -1, IDS_AXIS_NO_STEP},
        {0, 1, 2, 3, -7, -7, -7, 0},
    };
    // On a log axis the minimum goes down to a power of ten and the maximum up: 37 and 870 become
    // 10 and 1000, while 100 and 1000 stay. Zero and negative limits become 1. The order is
    // checked after this rounding: 0 and 0.05 turn into 1 and 0.1 and are refused as inverted,
    // although they were typed in order.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.minimum << " " << c.maximum << " " << c.unit);
        ChartAxis axis = {};
        axis.flags = c.flags;
        axis.minimum = axis.maximum = axis.majorUnit = -7;
        EXPECT_EQ(c.refusal, StoreAxisLimits(&axis, c.minimum, c.maximum, c.unit));
        EXPECT_DOUBLE_EQ(c.storedMinimum, axis.minimum);
        EXPECT_DOUBLE_EQ(c.storedMaximum, axis.maximum);
        EXPECT_DOUBLE_EQ(c.storedUnit, axis.majorUnit);
    }
}

TEST_F(ChartFormatEngineTest, AxesControlsFollowTheTypeAndTheFixedBits)
{
    // Controls are addressed by their offset from the first id of the group, so the order of the
    // ids within a group matters. In the rows below +6 follows the fixed-minimum bit, +8 the
    // fixed-maximum bit and +10 the fixed-unit bit.
    enum { CATEGORY = IDC_CATEGORY_AXIS_FIRST, VALUE = IDC_VALUE_AXIS_FIRST };
    struct Case {
        int type;
        uint32_t categoryFlags, valueFlags;
        int id;
        int enabled;
    };
    // Neighbouring rows differ in one input to show which one decides. The same fixed-minimum bit
    // opens CATEGORY + 6 for a scatter chart and not for a column chart, and a logarithmic axis
    // keeps the unit controls closed even with the unit fixed. The pie and doughnut rows have
    // their value axis controls closed.
    static const Case cases[] = {
        {CHART_COLUMN, AXIS_FIXED_MINIMUM, 0, CATEGORY + 6, 0},     // a column chart's category limits stay closed
        {CHART_COLUMN, 0, 0, CATEGORY + 5, 0},
        {CHART_COLUMN, 0, 0, CATEGORY, 1},
        {CHART_SCATTER, AXIS_FIXED_MINIMUM, 0, CATEGORY + 6, 1},
        {CHART_SCATTER, 0, 0, CATEGORY + 6, 0},
        {CHART_SCATTER, AXIS_LOGARITHMIC | AXIS_FIXED_UNIT, 0, CATEGORY + 9, 0},
        {CHART_SCATTER, AXIS_FIXED_UNIT, 0, CATEGORY + 10, 1},
        {CHART_RADAR, 0, 0, CATEGORY + 1, 0},
        {CHART_RADAR, 0, 0, VALUE + 1, 1},
        {CHART_PIE, 0, AXIS_FIXED_MAXIMUM, VALUE + 8, 0},
        {CHART_LINE, 0, AXIS_FIXED_MAXIMUM, VALUE + 8, 1},
        {CHART_LINE, 0, 0, VALUE + 8, 0},
        {CHART_LINE, 0, AXIS_LOGARITHMIC | AXIS_FIXED_UNIT, VALUE + 10, 0},
        {CHART_DOUGHNUT, 0, 0, VALUE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.id);
        // Reduced to 0 or 1 first, so a non-zero answer of whatever size counts as enabled.
        EXPECT_EQ(c.enabled, IsAxisControlEnabled(c.type, c.categoryFlags, c.valueFlags, c.id) ? 1 : 0);
    }
}

TEST_F(ChartFormatEngineTest, SeriesTextsTakeTheirCanonicalForm)
{
    struct Case {
        int sheet;                  // the active sheet
        const wchar_t* typed;
        SeriesRangeKind kind;
        const wchar_t* canonical;   // NULL: refused; L"": accepted as no text
    };
    // A reference typed without a sheet name lands on Sheet1 here, even with Sheet2 or the chart
    // sheet active. Within a list, an area without a name takes the sheet named before it:
    // "Sheet2!A1:A3,C1:C3" puts both on Sheet2. Areas on two different sheets, function calls,
    // operators and intersections are refused.
    static const Case cases[] = {
        {SHEET1, L"5", SERIES_VALUES, L"={5}"},
        {SHEET1, L"2.5", SERIES_VALUES, L"={2.5}"},
        {SHEET1, L"\"abc\"", SERIES_CATEGORIES, L"={\"abc\"}"},
        {SHEET1, L"\"월\"", SERIES_CATEGORIES, L"={\"월\"}"},
        {SHEET1, L"\"abc\"", SERIES_VALUES, L"={0}"},
        {SHEET1, L"5", SERIES_CATEGORIES, L"={5}"},
        {CHART1, L"A1:A3", SERIES_VALUES, L"=Sheet1!$A$1:$A$3"},
        {SHEET2, L"b2", SERIES_VALUES, L"=Sheet1!$B$2"},
        {SHEET1, L"=Sheet2!B1", SERIES_VALUES, L"=Sheet2!$B$1"},
        {SHEET1, L"Sheet2!A1:A3,Sheet2!C1:C3", SERIES_VALUES, L"=(Sheet2!$A$1:$A$3,Sheet2!$C$1:$C$3)"},
        {SHEET1, L"(Sheet2!A1:A3,C1:C3)", SERIES_VALUES, L"=(Sheet2!$A$1:$A$3,Sheet2!$C$1:$C$3)"},
        {SHEET1, L"'My Sheet'!$A$1:B$2", SERIES_CATEGORIES, L"='My Sheet'!$A$1:$B$2"},
        {SHEET1, L"Sheet1!A1,Sheet2!A1", SERIES_VALUES, NULL},
        {SHEET1, L"SUM(A1:A3)", SERIES_VALUES, NULL},
        {SHEET1, L"1+2", SERIES_VALUES, NULL},
        {SHEET1, L"A1:A3 B1", SERIES_VALUES, NULL},
        {SHEET1, L"A1:", SERIES_VALUES, NULL},
        {SHEET1, L"{1,\"x\",TRUE}", SERIES_CATEGORIES, L"={\"1\",\"x\",\"TRUE\"}"},
        {SHEET1, L"{1,\"x\",TRUE}", SERIES_VALUES, L"={1,0,1}"},
        {SHEET1, L"{1.5,\"x\",#DIV/0!}", SERIES_CATEGORIES, L"={\"1.5\",\"x\",\"\"}"},
        {SHEET1, L"{TRUE,FALSE}", SERIES_CATEGORIES, L"={1,0}"},
        {SHEET1, L"{1,#DIV/0!;#N/A,4}", SERIES_CATEGORIES, L"={1,0;#N/A,4}"},
        {SHEET1, L"{1,#N/A}", SERIES_CATEGORIES, L"={1,#N/A}"},
        {SHEET1, L"{\"a\",\"b\"}", SERIES_CATEGORIES, L"={\"a\",\"b\"}"},
        {SHEET1, L"{\"a\",#N/A}", SERIES_VALUES, L"={0,#N/A}"},
        {SHEET1, L"", SERIES_CATEGORIES, L""},
        {SHEET1, L"", SERIES_VALUES, NULL},
    };
    // In arrays for values, text counts as 0 and TRUE as 1. Arrays for categories turn wholly into
    // labels once one item is text, so {1,"x",TRUE} gives "1", "x" and "TRUE", and a #DIV/0!
    // beside text becomes an empty label. Without text they are converted as numbers: #DIV/0!
    // becomes 0 and #N/A stays.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sheet << " " << testing::PrintToString(std::wstring(c.typed)) << " "
                                        << c.kind);
        CurrentWorkbook()->activeSheet = c.sheet;
        // Starts at a bogus address, so a null found afterwards proves that the engine stored it,
        // also when it refuses the text.
        WCHAR* out = (WCHAR*)1;
        int accepted = NormalizeSeriesRangeText(c.sheet, c.typed, c.kind, &out);
        // The pointer alone cannot tell a refusal from an empty category text, as both leave it
        // null; the return value separates them.
        EXPECT_EQ(c.canonical != NULL, accepted);
        if (c.canonical && c.canonical[0]) {
            ASSERT_NE(nullptr, out);
            EXPECT_EQ(std::wstring(c.canonical), std::wstring(out));
        } else {
            EXPECT_EQ(nullptr, out);
        }
        FreeAndNull(&out);
    }
}

TEST_F(ChartFormatEngineTest, APlainReferenceNeedsAWorksheet)
{
    Workbook* book = CurrentWorkbook();
    // Only the chart sheet and the macro sheet stay worksheets no more.
    for (int i = 0; i < book->sheetCount; i++) {
        // With the worksheets turned into macro sheets, a reference without a sheet name has
        // nothing left to point to.
        if (book->sheets[i]->kind == SK_WORKSHEET) book->sheets[i]->kind = SK_MACRO;
    }
    book->activeSheet = CHART1;
    WCHAR* out = NULL;
    EXPECT_EQ(0, NormalizeSeriesRangeText(CHART1, L"A1:A3", SERIES_VALUES, &out));
    EXPECT_EQ(nullptr, out);
    // An array constant names no sheet and still passes in the same workbook, so the refusal above
    // comes from the reference and not from the state of the book.
    EXPECT_EQ(1, NormalizeSeriesRangeText(CHART1, L"{1,2}", SERIES_VALUES, &out));
    FreeAndNull(&out);
}

TEST_F(ChartFormatEngineTest, AnArrayConversionRefusesDataThatIsNoWholeArray)
{
    // Two items announced, one present.
    uint8_t data[64] = {1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    // 12 is the length of the data and the last argument the room of the buffer. The room is ample
    // here, so the refusal comes from the missing item.
    EXPECT_EQ(0, ConvertArrayToNumbers(data, 12, (int)sizeof data));
    EXPECT_EQ(0, ConvertArrayToLabels(data, 12, (int)sizeof data));
    // One number item whose label does not fit the room given.
    uint8_t one[16] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    // The next call converts the same buffer, so a refusal has to leave the bytes as they were.
    EXPECT_EQ(0, ConvertArrayToLabels(one, 12, 8));
    // The result is 9, one more than the 8 bytes of room refused above and well within the 16
    // offered now.
    EXPECT_EQ(3 + 4 + 2, ConvertArrayToLabels(one, 12, (int)sizeof one));
}

TEST_F(ChartFormatEngineTest, RemovingASeriesTakesItsTrendLinesAlong)
{
    struct Case {
        // A 0-based index, while the parent numbers in the texts are 1-based.
        int remove;
        const wchar_t* left;
    };
    // Series A with two trend lines, B with one, C alone; trend lines name their series 1-based.
    static const Case cases[] = {
        {0, L"B C Bt^1"},
        {1, L"A At2^1 B C Bt^3"},
        {3, L"A At^1 At2^1 C"},
        {4, L"A At^1 At2^1 B Bt^4"},
        {5, L"A At^1 At2^1 B C"},
    };
    // Removing index 0 takes A, At and At2; B moves from number 4 to number 1, so Bt^4 has to
    // become Bt^1. Removing index 1 takes just the trend line At, and B becomes number 3. Removing
    // C at index 4 leaves B's number alone, as C stands behind it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remove);
        FreeChartRecord(&chart);
        chart = {};
        AddSeries(L"A", 0);
        AddSeries(L"At", 1);
        AddSeries(L"At2", 1);
        AddSeries(L"B", 0);
        AddSeries(L"C", 0);
        // Bt stands behind C and not next to B, so it can be found by its parent number but not by
        // its position.
        AddSeries(L"Bt", 4);
        RemoveChartSeries(&chart, c.remove);
        EXPECT_EQ(std::wstring(c.left), SeriesValues());
    }
}

TEST_F(ChartFormatEngineTest, StoredSeriesShareXLabelsAndOneLabelFont)
{
    Workbook* book = CurrentWorkbook();
    struct Case {
        int type;
        int shared;     // the other series take the edited series' X labels
    };
    // Column and line charts spread the edited labels over the other series; in scatter and pie
    // charts the other series keeps its own.
    static const Case cases[] = {{CHART_COLUMN, 1}, {CHART_LINE, 1}, {CHART_SCATTER, 0}, {CHART_PIE, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        FreeChartRecord(&chart);
        chart = {};
        chart.type = c.type;
        AddSeries(L"=Sheet1!$B$1:$B$3", 0, L"=Sheet1!$A$1:$A$3");
        AddSeries(L"=Sheet1!$C$1:$C$3", 0, L"=Sheet1!$A$1:$A$3");
        ChartSeries edited = {};
        // The edit works on a copy with texts of its own, so freeing its categories leaves the
        // chart's series intact until the store.
        ASSERT_EQ(1, CopyChartSeries(&edited, &chart.series[1]));
        FreeAndNull(&edited.categories);
        DupString(&edited.categories, L"={\"x\",\"y\",\"z\"}");
        // Index 1 replaces an existing series, so the chart still has two. The appending calls
        // further down pass seriesCount as the index and get 3 and 4.
        EXPECT_EQ(2, StoreChartSeries(&chart, 1, &edited));
        EXPECT_EQ(std::wstring(c.shared ? L"={\"x\",\"y\",\"z\"}" : L"=Sheet1!$A$1:$A$3"), chart.series[0].categories);

        // A new series in a chart whose series share X labels starts with the first one's.
        ChartSeries fresh = {};
        ASSERT_EQ(1, MakeNewChartSeries(&chart, &fresh));
        // The name comes from the number of series already there: two, so the new one is the
        // third.
        EXPECT_EQ(std::wstring(L"Series3"), fresh.name);
        EXPECT_EQ(CHART_AUTOMATIC_COLOUR, fresh.lineColour);
        EXPECT_EQ(c.shared != 0, fresh.categories != NULL);
        // This series was not stored in the chart, so its texts are still the test's to release.
        FreeChartSeries(&fresh);
    }

    // Data labels give a series a 10-point regular chart font, made once.
    int fonts = book->fontCount;
    ChartSeries labelled[2] = {};
    for (ChartSeries& series : labelled) {
        DupString(&series.values, L"={1}");
        series.labelFlags = 0x01;
    }
    EXPECT_EQ(3, StoreChartSeries(&chart, chart.seriesCount, &labelled[0]));
    EXPECT_EQ(4, StoreChartSeries(&chart, chart.seriesCount, &labelled[1]));
    // Two labelled series add one font: the second store finds the font made by the first.
    ASSERT_EQ(fonts + 1, book->fontCount);
    EXPECT_EQ(fonts, chart.series[2].labelFont);
    EXPECT_EQ(fonts, chart.series[3].labelFont);
    // Heights are in twentieths of a point, so 200 is 10 points.
    EXPECT_EQ(200, book->fonts[fonts].height);
    EXPECT_EQ(400, book->fonts[fonts].weight);
    EXPECT_EQ(1, book->fonts[fonts].reserved);
    ASSERT_EQ(1, chart.fontMapCount);
    EXPECT_EQ(fonts, chart.fontMap[0].font);
    // Cuts the font table back to its earlier length. The label fonts of the stored series now
    // point past its end, so the chart may just be freed from here on.
    DropFontsAddedSince(fonts);
    EXPECT_EQ(fonts, book->fontCount);
}

TEST_F(ChartFormatEngineTest, TheLabelsPageShowsChoicesTheChartCanDraw)
{
    struct Case {
        int type;
        uint16_t flags;
        int shown;
    };
    // A choice that the type cannot draw falls back to 0x01, as 0x02 does for a column chart and
    // 0x20 for a line chart. With 0x16 a column chart keeps 0x10 alone, while a doughnut keeps the
    // whole value. 0x40 is not a choice by itself: it is dropped beside 0x01, and alone it gives
    // 0.
    static const Case cases[] = {
        {CHART_PIE, 0x02, 0x02},    {CHART_COLUMN, 0x02, 0x01}, {CHART_COLUMN, 0x16, 0x10},
        {CHART_DOUGHNUT, 0x16, 0x16}, {CHART_LINE, 0x20, 0x01}, {CHART_BUBBLE, 0x20, 0x20},
        {CHART_LINE, 0x41, 0x01},   {CHART_LINE, 0x40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.flags);
        EXPECT_EQ(c.shown, ShownLabelChoice(c.type, c.flags));
    }
}

}  // namespace
