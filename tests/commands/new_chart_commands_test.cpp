// A new chart from the selection: the series each shape of selection gives,
// the fonts every new chart appends, the chart sheet with its undo, and a
// chart made while memory runs out.
#include "commands/commands.h"
#include "resources/resource_ids.h"
#include "tests/common/cell_support.h"

#include <string>

namespace {

// Makes charts out of cells put into the current workbook and compares the references, fonts and
// undo record that result. A test fills Sheet1, sets the grid's selection with Select, and then
// either calls InitChartRecord followed by InitChartFromSelection or gives the chart sheet
// command. The workbook is the shared state: the selection is read from its grid, and the fonts a
// chart appends stay in its table after the chart record is freed. A test that holds a ChartRecord
// in a local variable releases it itself with FreeChartRecord.
class NewChartTest : public FormulaTest {
protected:
    void TearDown() override
    {
        // Emptied before the base fixture is torn down, so no undo record left by a command
        // outlives the state it was made in.
        FreeUndoStack();
        FormulaTest::TearDown();
    }

    static void Select(int sheet, const wchar_t* range)
    {
        GridBody* grid = &CurrentWorkbook()->sheets[sheet]->grid;
        grid->selection = R(range);
        // The active cell follows the selection to its top left corner. Indexes start at zero, so
        // D1:H2 puts it at row 0, column 3.
        grid->activeCell = {grid->selection.firstRow, grid->selection.firstColumn};
    }

    // A table of two columns under headers: A1 "Month", B1 "Sales", then five
    // rows of numbers, and a totals row of SUBTOTAL under them.
    static void PutTableWithHeaders()
    {
        Put(L"A1", L"Month");
        Put(L"B1", L"Sales");
        // Row 1 is the sheet's second row, so the loop fills A2:B6 with 1 to 5 beside 10 to 50,
        // and B7 then totals 150. Column A holds numbers too, so it is not text below the header
        // that makes it the categories.
        for (int row = 1; row <= 5; row++) {
            ASSERT_EQ(1, EnterCellText(SHEET1, row, 0, std::to_wstring(row).c_str()));
            ASSERT_EQ(1, EnterCellText(SHEET1, row, 1, std::to_wstring(row * 10).c_str()));
        }
        Put(L"B7", L"=SUBTOTAL(9,B2:B6)");
    }

    // A missing reference becomes a comparable string, because building a std::wstring from a null
    // pointer is undefined.
    static std::wstring Text(const WCHAR* text) { return text ? text : L"(none)"; }
};

TEST_F(NewChartTest, TheSelectionsShapeDecidesTheSeries)
{
    PutTableWithHeaders();
    // Fills D1:H3. Column C stays empty, which keeps this block out of the region found around A1.
    for (int row = 0; row < 3; row++) {
        for (int column = 3; column < 8; column++) ASSERT_EQ(1, EnterCellText(SHEET1, row, column, L"7"));
    }
    struct Case {
        const wchar_t* selection;
        const wchar_t* categories;  // "(none)": no category reference
        const wchar_t* values;      // NULL: no series
    };
    // With two rows or two columns the first gives the categories and the second the values: A1:B6
    // is split by columns, D1:H2 by rows. A single row or column is all values, even when it is
    // only two cells long, as A1:B1. The clipped whole columns reach row 7 and so take in the
    // totals row, which the region around A1 leaves out at row 6.
    static const Case cases[] = {
        {L"B2:B6", L"(none)", L"=Sheet1!$B$2:$B$6"},
        {L"A1:B6", L"=Sheet1!$A$1:$A$6", L"=Sheet1!$B$1:$B$6"},
        {L"D1:H2", L"=Sheet1!$D$1:$H$1", L"=Sheet1!$D$2:$H$2"},
        {L"D1:H1", L"(none)", L"=Sheet1!$D$1:$H$1"},
        {L"A1:B1", L"(none)", L"=Sheet1!$A$1:$B$1"},
        {L"D1:F3", L"(none)", NULL},                                // three by three
        // One cell: the region around it, without the totals row.
        {L"A1", L"=Sheet1!$A$1:$A$6", L"=Sheet1!$B$1:$B$6"},
        {L"J20", L"(none)", NULL},                                  // no filled neighbours
        // Whole columns are clipped to the last filled row.
        {L"A1:B65536", L"=Sheet1!$A$1:$A$7", L"=Sheet1!$B$1:$B$7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selection);
        Select(SHEET1, c.selection);
        ChartRecord chart = {};
        InitChartRecord(&chart);
        int made = InitChartFromSelection(&chart, SHEET1);
        // Checked before the branch, as the value axis has its gridlines even when the selection
        // gives no series.
        EXPECT_TRUE(chart.valueAxis.flags & AXIS_GRIDLINES);
        if (!c.values) {
            EXPECT_EQ(0, made);
            EXPECT_EQ(0, chart.seriesCount);
        } else {
            EXPECT_EQ(1, made);
            ASSERT_EQ(1, chart.seriesCount);
            EXPECT_EQ(c.categories, Text(chart.series[0].categories));
            EXPECT_EQ(c.values, Text(chart.series[0].values));
            EXPECT_EQ(nullptr, chart.series[0].name) << "the chart shows its default name";
            EXPECT_EQ(CHART_AUTOMATIC_COLOUR, chart.series[0].lineColour);
            EXPECT_EQ(CHART_AUTOMATIC_COLOUR, chart.series[0].fillColour);
            EXPECT_EQ(CHART_AUTOMATIC_COLOUR, chart.series[0].markerBorderColour);
            EXPECT_EQ(CHART_AUTOMATIC_COLOUR, chart.series[0].markerFillColour);
        }
        FreeChartRecord(&chart);
    }
}

TEST_F(NewChartTest, EveryChartAppendsItsFourFonts)
{
    Workbook* book = CurrentWorkbook();
    // The height of 180 matches none of the heights expected below, while the face must come
    // through: new chart fonts take their face from font 0 but not their size.
    book->fonts[0].height = 180;
    book->fonts[0].weight = 400;
    wcscpy(book->fonts[0].face, L"Gulim");
    // The second round starts with four equal fonts already in the table and still expects four
    // more, so a font is not reused between charts.
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        int before = book->fontCount;
        ChartRecord chart = {};
        InitChartRecord(&chart);
        // The result is not checked, since the fonts are expected whether or not the selection
        // yields a series.
        InitChartFromSelection(&chart, SHEET1);
        ASSERT_EQ(before + 4, book->fontCount);
        ASSERT_EQ(4, chart.fontMapCount);
        static const struct {
            int height, weight, flag;
        } made[4] = {{200, 400, 0}, {200, 400, 1}, {240, 700, 0}, {200, 700, 1}};
        for (int i = 0; i < 4; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(before + i, chart.fontMap[i].font);
            EXPECT_EQ(made[i].flag, chart.fontMap[i].scaleBasis);
            const FontRecord& font = book->fonts[before + i];
            EXPECT_EQ(made[i].height, font.height);
            EXPECT_EQ(made[i].weight, font.weight);
            EXPECT_STREQ(L"Gulim", font.face);
            EXPECT_EQ(nullptr, font.screenFont);
            EXPECT_EQ(1, font.reserved) << "a chart font is never shared with cells";
        }
        // The fonts are used in the order they were appended, and the two axes share theirs. If
        // the table held 5 fonts, the legend gets 5, the axis labels 6, the chart title 7 and the
        // axis titles 8.
        EXPECT_EQ(before, chart.legendFont);
        EXPECT_EQ(before + 1, chart.categoryAxis.labelFont);
        EXPECT_EQ(before + 1, chart.valueAxis.labelFont);
        EXPECT_EQ(before + 2, chart.titleFont);
        EXPECT_EQ(before + 3, chart.categoryAxis.titleFont);
        EXPECT_EQ(before + 3, chart.valueAxis.titleFont);
        FreeChartRecord(&chart);
    }
}

TEST_F(NewChartTest, AChartSheetTakesTheWorksheetsSelectionAndUndoRemovesIt)
{
    PutTableWithHeaders();
    Select(SHEET1, L"A1:B6");
    struct Case {
        const char* name;
        int activeSheet;    // where the command is given
    };
    // Only Sheet1 is given a selection, so the second case shows that the command looks for the
    // worksheet's selection when a macro sheet is active.
    static const Case cases[] = {{"from the worksheet", SHEET1}, {"from a macro sheet", MACRO1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workbook* book = CurrentWorkbook();
        book->activeSheet = c.activeSheet;
        int sheets = book->sheetCount;
        CmdInsertChartSheet(IDM_INSERT_CHART_SHEET);
        ASSERT_EQ(sheets + 1, book->sheetCount);
        EXPECT_EQ(sheets, book->activeSheet) << "the new sheet is last and active";
        Sheet* chartSheet = book->sheets[sheets];
        EXPECT_EQ(SK_CHART, chartSheet->kind);
        // Both rounds expect the same name, so undoing the first insertion has to make Chart2
        // available again.
        EXPECT_STREQ(L"Chart2", chartSheet->name);
        ASSERT_EQ(1, chartSheet->chart.seriesCount);
        EXPECT_EQ(L"=Sheet1!$A$1:$A$6", Text(chartSheet->chart.series[0].categories));
        EXPECT_EQ(L"=Sheet1!$B$1:$B$6", Text(chartSheet->chart.series[0].values));
        ASSERT_EQ(1, UndoStack.count);
        EXPECT_STREQ(L"차트 삽입", GetUndoTypeName(UndoStack.records[0].type));

        ExecuteUndo();
        EXPECT_EQ(sheets, book->sheetCount);
        EXPECT_EQ(0, UndoStack.count);
    }
}

TEST_F(NewChartTest, AChartObjectsChartIsMadeTheSameWay)
{
    PutTableWithHeaders();
    Select(SHEET1, L"A1:B6");
    DrawingObject object = {};
    object.type = OT_CHART;
    object.topLeft = {3, 0, 1, 0};
    object.bottomRight = {8, 0, 12, 0};
    InitChartRecord(&object.chart);
    int index = AppendDrawingObject(SHEET1, &object, OBJECT_COMPUTE_RECT);
    ASSERT_LE(0, index);
    // Taken from the grid's array, because the series must end up in the stored object and not in
    // the local one it was appended from.
    ChartRecord* chart = &CurrentWorkbook()->sheets[SHEET1]->grid.objects[index].chart;
    ASSERT_EQ(1, InitChartFromSelection(chart, SHEET1));
    ASSERT_EQ(1, chart->seriesCount);
    EXPECT_EQ(L"=Sheet1!$A$1:$A$6", Text(chart->series[0].categories));
    EXPECT_EQ(L"=Sheet1!$B$1:$B$6", Text(chart->series[0].values));
}

TEST_F(NewChartTest, AChartMadeWhileMemoryRunsOutIsWholeOrWithoutItsSeries)
{
    PutTableWithHeaders();
    Select(SHEET1, L"A1:B6");
    ChartRecord chart = {};
    RunEachAllocationFailing({
        .prepare = [&] { InitChartRecord(&chart); },
        .act = [&] { InitChartFromSelection(&chart, SHEET1); },
        .check =
            [&](AllocationFailureRun& run) {
                run.keeps = true;   // the fonts made before the failure stay in the workbook
                EXPECT_LE(chart.fontMapCount, 4);
                for (int i = 0; i < chart.fontMapCount; i++) {
                    EXPECT_LT(chart.fontMap[i].font, CurrentWorkbook()->fontCount);
                }
                // A series counts only with both references in place; one that has values but lost
                // its categories fails here. Having no series is accepted only for a run in which
                // an allocation failed.
                if (chart.seriesCount == 1) {
                    EXPECT_EQ(L"=Sheet1!$B$1:$B$6", Text(chart.series[0].values));
                    EXPECT_EQ(L"=Sheet1!$A$1:$A$6", Text(chart.series[0].categories));
                } else {
                    EXPECT_TRUE(run.failed);
                    EXPECT_EQ(0, chart.seriesCount);
                }
                // The next prepare initialises this same record again, so its contents have to be
                // released first.
                FreeChartRecord(&chart);
            },
    });
}

}  // namespace
