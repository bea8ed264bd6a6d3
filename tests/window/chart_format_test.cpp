// The Chart Format sheet through the real window: Format on a chart sheet
// opens it on the copy of the chart, its pages are filled and left as a user
// would (rejected axis limits keep their page), the series sheet adds, edits
// and deletes series, OK replaces the chart and Cancel leaves it and the
// workbook's fonts alone; a chart changed so survives a save and a reopen.
#include "tests/window/gui_test_support.h"
#include "tests/common/cell_support.h"
#include "tests/common/file_support.h"

#include "commands/commands.h"
#include "resources/resource_ids.h"

#include <functional>
#include <string>

namespace {

// The sheets are worked from inside: a test hands FormatChart one script for each sheet it
// expects, the scripts click and type while the sheets are open, and the chart is checked after
// the call returns.
class ChartFormatGuiTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The last page shown is kept in program state that outlives a test. Resetting it gives
        // each test the same start; a test that wants another page sets it before opening the
        // sheet.
        ChartFormat.lastPage = CHART_PAGE_TYPE;
        // The pages' refusals are recorded and answered, not shown.
        MessageBoxHook = RecordMessageBox;
        // The tests compare exact numbers of messages, so messages recorded earlier must not be
        // counted.
        ClearMessageBoxes();
    }
    void TearDown() override
    {
        // Inserting the chart sheet leaves an undo record, which is released before the base class
        // takes the rest down.
        FreeUndoStack();
        GuiTest::TearDown();
    }

    // A column chart sheet of two series over A1:C4 (labels in A, numbers in B and C).
    static void MakeColumnChartSheet()
    {
        static const wchar_t* const cells[4][3] = {
            {L"", L"North", L"South"}, {L"Q1", L"10", L"15"}, {L"Q2", L"20", L"25"}, {L"Q3", L"30", L"45"}};
        for (int row = 0; row < 4; row++) {
            for (int column = 0; column < 3; column++) {
                // A1 is skipped and so stays truly empty, not a cell holding an empty text.
                if (!cells[row][column][0]) continue;
                ASSERT_EQ(1, EnterCellText(0, row, column, cells[row][column], 15));
            }
        }
        // Only A2:B4 is selected, so the chart starts with the single series in column B. Column C
        // is left for the tests to add as a second one.
        SelectCells(1, 0, 3, 1);
        SendMessageW(MainChildWindows.main, WM_COMMAND, MAKEWPARAM(IDM_INSERT_CHART_SHEET, 0), 0);
        PumpMessages();
        ASSERT_EQ(SK_CHART, ActiveSheet()->kind);
        ASSERT_EQ(1, Chart()->seriesCount);
        // Entering the data and inserting the sheet are not what the tests look at; with the mark
        // cleared, a later value of 1 can only come from the Format command.
        CurrentWorkbook()->modified = 0;
    }
    // Looked up again on each call, since the active sheet changes during a test and OK puts a new
    // chart in place. Do not keep pointers to the old chart's series or title across a FormatChart
    // call.
    static ChartRecord* Chart() { return &ActiveSheet()->chart; }

    // Opens the sheet with the Format command, lets the scripts work on it and its nested sheets.
    static void FormatChart(std::vector<DialogAnswer> script) { RunFormatCommand(script); }
    static HWND Page(HWND sheet) { return PropertySheetPage(sheet); }
    static int PageIndex(HWND sheet) { return PropertySheetPageIndex(sheet); }
    static BOOL ShowPage(HWND sheet, int index) { return ShowPropertySheetPage(sheet, index); }
    // BM_CLICK acts like the mouse: the button changes state and notifies the page, so the page's
    // own handler runs. Setting the check state directly would skip that handler.
    static void Click(HWND page, int id) { SendDlgItemMessageW(page, id, BM_CLICK, 0, 0); }
    static int Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
    static int Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) ? 1 : 0; }
    // LB_SETCURSEL moves the selection without telling the parent, so the notification a user's
    // click would cause is sent by hand. Without it the page would go on showing the range texts
    // of the series selected before.
    static void ChooseListItem(HWND page, int id, int index)
    {
        SendDlgItemMessageW(page, id, LB_SETCURSEL, (WPARAM)index, 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), (LPARAM)GetDlgItem(page, id));
    }
    static int ListCount(HWND page) { return (int)SendDlgItemMessageW(page, IDC_SERIES_LIST, LB_GETCOUNT, 0, 0); }
    static std::wstring ListItem(HWND page, int index)
    {
        // LB_GETTEXT is not told the size of the buffer, so list items must stay shorter than 64
        // characters, as the series names here do.
        WCHAR text[64] = L"";
        SendDlgItemMessageW(page, IDC_SERIES_LIST, LB_GETTEXT, (WPARAM)index, (LPARAM)text);
        return text;
    }
};

TEST_F(ChartFormatGuiTest, TheSheetShowsFivePagesOnTheChartAndOpensOnTheLastOneShown)
{
    MakeColumnChartSheet();
    static const wchar_t* const titles[] = {L"종류", L"계열", L"제목", L"축", L"범례"};
    FormatChart({PropertySheetAnswer(L"차트 서식", IDCANCEL, [](HWND sheet) {
        ASSERT_EQ(5, PropertySheetTabCount(sheet));
        for (int i = 0; i < 5; i++) EXPECT_EQ(titles[i], PropertySheetTabText(sheet, i));
        HWND page = Page(sheet);
        EXPECT_EQ(L"세로 막대형", DialogItemText(page, IDC_CHART_TYPE_FIRST));
        EXPECT_EQ(L"거품형", DialogItemText(page, IDC_CHART_TYPE_LAST));
        // The type buttons are numbered from the first one in the order of the chart type values,
        // so adding the type gives its button.
        EXPECT_TRUE(Checked(page, IDC_CHART_TYPE_FIRST + CHART_COLUMN));
        EXPECT_FALSE(Enabled(page, IDC_CHART_TYPE_FIRST + CHART_SURFACE));
        Click(page, IDC_CHART_TYPE_FIRST + CHART_PIE);

        // The Titles page follows the type chosen on the Type page.
        ASSERT_TRUE(ShowPage(sheet, CHART_PAGE_TITLES));
        // The page has to be fetched again after each switch; the old handle still leads to the
        // page left behind.
        page = Page(sheet);
        EXPECT_EQ(L"X(항목) 축", DialogItemText(page, IDC_CATEGORY_TITLE_LABEL));
        EXPECT_FALSE(Enabled(page, IDC_VALUE_TITLE));
        // Typed only to be thrown away: the chart's title must still be null after Cancel.
        SetDlgItemTextW(page, IDC_CHART_TITLE, L"discarded");

        // A column chart's category limits stay closed and empty; its value axis shows the computed scale.
        ASSERT_TRUE(ShowPage(sheet, CHART_PAGE_TYPE));
        // Going back to the column type shows that a choice can be changed before closing, and
        // gives the Axes page a value axis to display.
        Click(Page(sheet), IDC_CHART_TYPE_FIRST + CHART_COLUMN);
        ASSERT_TRUE(ShowPage(sheet, CHART_PAGE_AXES));
        page = Page(sheet);
        EXPECT_EQ(L"X(항목) 축", DialogItemText(page, IDC_CATEGORY_AXIS_FIRST));
        // Both axes lay out their controls alike from their first one: 5 is the box and 6 the edit
        // for the minimum, 7 and 8 the same for the maximum.
        EXPECT_FALSE(Enabled(page, IDC_CATEGORY_AXIS_FIRST + 5));
        EXPECT_EQ(L"", DialogItemText(page, IDC_CATEGORY_AXIS_FIRST + 6));
        EXPECT_EQ(L"0", DialogItemText(page, IDC_VALUE_AXIS_FIRST + 6));
        EXPECT_NE(L"", DialogItemText(page, IDC_VALUE_AXIS_FIRST + 8));
        EXPECT_FALSE(Enabled(page, IDC_VALUE_AXIS_FIRST + 8)) << "the maximum is not fixed";
        // The page is already noted while the sheet is open, which is why Cancel does not lose it
        // and the second opening below starts on the Axes page.
        EXPECT_EQ(CHART_PAGE_AXES, ChartFormat.lastPage);
    })});
    EXPECT_EQ(CHART_COLUMN, Chart()->type) << "Cancel leaves the chart as it was";
    EXPECT_EQ(nullptr, Chart()->title);
    EXPECT_EQ(0, CurrentWorkbook()->modified);

    FormatChart({PropertySheetAnswer(L"차트 서식", IDCANCEL, [](HWND sheet) { EXPECT_EQ(CHART_PAGE_AXES, PageIndex(sheet)); })});
}

TEST_F(ChartFormatGuiTest, TheAxesPageRefusesInvertedLimitsAndALinearStepOfZero)
{
    MakeColumnChartSheet();
    ChartFormat.lastPage = CHART_PAGE_AXES;
    FormatChart({PropertySheetAnswer(L"차트 서식", IDOK, [](HWND sheet) {
        HWND page = Page(sheet);
        // Only the first value is given and the rest count on from it: the minimum's edit is 6
        // after the first control, the maximum's box 7 and edit 8, the step's box 9 and edit 10.
        enum { MIN_BOX = IDC_VALUE_AXIS_FIRST + 5, MIN_EDIT, MAX_BOX, MAX_EDIT, UNIT_BOX, UNIT_EDIT };
        Click(page, MIN_BOX);
        Click(page, MAX_BOX);
        EXPECT_TRUE(Enabled(page, MAX_EDIT));
        // Equal limits are refused as well; the maximum has to be strictly greater.
        SetDlgItemTextW(page, MIN_EDIT, L"50");
        SetDlgItemTextW(page, MAX_EDIT, L"50");
        // The limits are checked when the page is left, so a refused page shows as a failed
        // switch, and the sheet stays where it was.
        EXPECT_FALSE(ShowPage(sheet, CHART_PAGE_LEGEND));
        EXPECT_EQ(CHART_PAGE_AXES, PageIndex(sheet));
        EXPECT_EQ(1, CountMessageBoxes(L"Maximum must be greater than minimum"));
        // Read as 0, this maximum lies below the minimum of 50 and is refused for the same reason
        // as before.
        SetDlgItemTextW(page, MAX_EDIT, L"not a number");
        EXPECT_FALSE(ShowPage(sheet, CHART_PAGE_LEGEND)) << "a text reads as 0";
        // The limits are made valid first, so that the next refusal can only come from the step.
        SetDlgItemTextW(page, MIN_EDIT, L"0");
        SetDlgItemTextW(page, MAX_EDIT, L"200");
        Click(page, UNIT_BOX);
        SetDlgItemTextW(page, UNIT_EDIT, L"0");
        EXPECT_FALSE(ShowPage(sheet, CHART_PAGE_LEGEND));
        EXPECT_EQ(1, CountMessageBoxes(L"Step must be greater than zero"));
        // On a logarithmic axis the step is not asked for, and the limits become powers of ten.
        Click(page, IDC_VALUE_AXIS_FIRST + 4);
        EXPECT_FALSE(Enabled(page, UNIT_EDIT));
        // The minimum goes down to a power of ten and the maximum up: 37 becomes 10 and 870
        // becomes 1000, so the stored range still covers what was typed.
        SetDlgItemTextW(page, MIN_EDIT, L"37");
        SetDlgItemTextW(page, MAX_EDIT, L"870");
        EXPECT_TRUE(ShowPage(sheet, CHART_PAGE_LEGEND));

        // Turning the legend off stores position 0.
        page = Page(sheet);
        // A click toggles the box, so it is clicked only when the legend is off; otherwise this
        // would hide it.
        if (!Checked(page, IDC_LEGEND_SHOWN)) Click(page, IDC_LEGEND_SHOWN);
        EXPECT_TRUE(Enabled(page, IDC_LEGEND_POSITION_FIRST + 3));
        Click(page, IDC_LEGEND_POSITION_FIRST + 3);
        Click(page, IDC_LEGEND_SHOWN);
        EXPECT_FALSE(Enabled(page, IDC_LEGEND_POSITION_FIRST + 3));
    })});
    const ChartAxis& axis = Chart()->valueAxis;
    EXPECT_TRUE(axis.flags & AXIS_LOGARITHMIC);
    EXPECT_DOUBLE_EQ(10, axis.minimum);
    EXPECT_DOUBLE_EQ(1000, axis.maximum);
    EXPECT_EQ(0, Chart()->legendShown);
    EXPECT_EQ(0, Chart()->legendPosition);
    EXPECT_EQ(1, CurrentWorkbook()->modified);
    EXPECT_EQ(1, UndoStack.count) << "only the new chart sheet's record";
}

TEST_F(ChartFormatGuiTest, SeriesAreAddedEditedAndDeletedOnTheSeriesPage)
{
    MakeColumnChartSheet();
    ChartFormat.lastPage = CHART_PAGE_SERIES;
    // Compared after the sheet closes, to show that a series with data labels brought no new font
    // into the workbook.
    int fonts = CurrentWorkbook()->fontCount;
    // This script is for the nested sheet that the New button opens, so it is listed after the
    // script of the outer sheet that clicks the button.
    auto addSouth = PropertySheetAnswer(L"새 계열로", IDOK, [](HWND sheet) {
        HWND page = Page(sheet);
        EXPECT_EQ(L"Series2", DialogItemText(page, IDC_SERIES_NAME));
        EXPECT_EQ(L"=Sheet1!$A$2:$A$4", DialogItemText(page, IDC_SERIES_X)) << "the first series' X labels";
        // A formula is no range; an empty Y text is refused too.
        SetDlgItemTextW(page, IDC_SERIES_Y, L"SUM(C2:C4)");
        // Leaving the first page is what checks the ranges; each refusal leaves the user on it
        // with the text still there to correct.
        EXPECT_FALSE(ShowPage(sheet, 1));
        EXPECT_EQ(1, CountMessageBoxes(L"Y range not valid"));
        // Lower case and relative references are accepted; the range is stored as
        // =Sheet1!$C$2:$C$4.
        SetDlgItemTextW(page, IDC_SERIES_Y, L"Sheet1!c2:c4");
        // Each part is a proper reference, but together they lie on two sheets, which is refused
        // for X labels.
        SetDlgItemTextW(page, IDC_SERIES_X, L"Sheet1!A1,Sheet2!A1");
        EXPECT_FALSE(ShowPage(sheet, 1));
        EXPECT_EQ(1, CountMessageBoxes(L"X range not valid"));
        // Without a sheet name the range is taken to be on Sheet1, where the data is, although the
        // active sheet is the chart. The stored text below confirms it.
        SetDlgItemTextW(page, IDC_SERIES_X, L"a2:a4");
        SetDlgItemTextW(page, IDC_SERIES_NAME, L"South");
        ASSERT_TRUE(ShowPage(sheet, 2));
        Click(Page(sheet), IDC_SERIES_LABEL_FIRST + 1);
    });
    FormatChart({PropertySheetAnswer(L"차트 서식", IDOK,
                             [](HWND sheet) {
                                 HWND page = Page(sheet);
                                 ASSERT_EQ(1, ListCount(page));
                                 EXPECT_EQ(L"Series1", ListItem(page, 0));
                                 // The click returns only when the nested sheet has closed, so the
                                 // list can be checked on the next line.
                                 Click(page, IDC_SERIES_NEW);
                                 ASSERT_EQ(2, ListCount(page));
                                 EXPECT_EQ(L"South", ListItem(page, 1));
                                 EXPECT_EQ(L"=Sheet1!$C$2:$C$4", DialogItemText(page, IDC_SERIES_VALUES_TEXT));
                             }),
                 addSouth});
    ASSERT_EQ(2, Chart()->seriesCount);
    EXPECT_EQ(std::wstring(L"=Sheet1!$C$2:$C$4"), Chart()->series[1].values);
    EXPECT_EQ(std::wstring(L"=Sheet1!$A$2:$A$4"), Chart()->series[1].categories);
    EXPECT_EQ(1, Chart()->series[1].labelFlags);
    // The chart's own label font (flag 1 in its font list) is the one data labels take.
    EXPECT_EQ(fonts, CurrentWorkbook()->fontCount);
    // The label font is one the chart already lists, which is why the font count above has not
    // changed.
    EXPECT_EQ(Chart()->fontMap[1].font, Chart()->series[1].labelFont);

    // Editing one series' X labels changes them for all; deleting the last selects the one before.
    auto editLabels = PropertySheetAnswer(L"계열 편집", IDOK, [](HWND sheet) {
        SetDlgItemTextW(Page(sheet), IDC_SERIES_X, L"{\"a\",\"b\",\"c\"}");
    });
    FormatChart({PropertySheetAnswer(L"차트 서식", IDOK,
                             [](HWND sheet) {
                                 HWND page = Page(sheet);
                                 ChooseListItem(page, IDC_SERIES_LIST, 0);
                                 EXPECT_EQ(L"=Sheet1!$B$2:$B$4", DialogItemText(page, IDC_SERIES_VALUES_TEXT));
                                 Click(page, IDC_SERIES_EDIT);
                                 // The other series is selected to show that the labels edited on
                                 // the first have reached it too.
                                 ChooseListItem(page, IDC_SERIES_LIST, 1);
                                 EXPECT_EQ(L"={\"a\",\"b\",\"c\"}", DialogItemText(page, IDC_SERIES_CATEGORIES_TEXT));
                                 // Series 1 is selected and last in the list, so after the
                                 // deletion the selection has to fall back to 0.
                                 Click(page, IDC_SERIES_DELETE);
                                 ASSERT_EQ(1, ListCount(page));
                                 EXPECT_EQ(0, (int)SendDlgItemMessageW(page, IDC_SERIES_LIST, LB_GETCURSEL, 0, 0));
                             }),
                 editLabels});
    ASSERT_EQ(1, Chart()->seriesCount);
    EXPECT_EQ(std::wstring(L"={\"a\",\"b\",\"c\"}"), Chart()->series[0].categories);
}

TEST_F(ChartFormatGuiTest, CancelLeavesNoLabelFontBehind)
{
    MakeColumnChartSheet();
    // A chart whose font list offers no label font, and a series without one.
    for (int i = 0; i < Chart()->fontMapCount; i++) Chart()->fontMap[i].scaleBasis = 0;
    // With no label font in the chart's list or in the series, turning labels on has to add a font
    // to the workbook, and this is the font Cancel must take back.
    Chart()->series[0].labelFont = 0;
    ChartFormat.lastPage = CHART_PAGE_SERIES;
    int fonts = CurrentWorkbook()->fontCount;
    auto labelled = PropertySheetAnswer(L"계열 편집", IDOK, [](HWND sheet) {
        ASSERT_TRUE(ShowPage(sheet, 2));
        Click(Page(sheet), IDC_SERIES_LABEL_FIRST + 1);
    });
    FormatChart({PropertySheetAnswer(L"차트 서식", IDCANCEL,
                             [fonts](HWND sheet) {
                                 Click(Page(sheet), IDC_SERIES_EDIT);
                                 // The font is added as soon as the nested sheet closes with OK,
                                 // while the outer sheet is still open.
                                 EXPECT_EQ(fonts + 1, CurrentWorkbook()->fontCount);
                             }),
                 labelled});
    // Cancelling the outer sheet undoes what the nested one had already confirmed: the extra font
    // is gone and the series has no labels.
    EXPECT_EQ(fonts, CurrentWorkbook()->fontCount);
    EXPECT_EQ(0, Chart()->series[0].labelFlags);
}

TEST_F(ChartFormatGuiTest, ALineChartWithANewSeriesAndAFixedMaximumSurvivesASaveAndAReopen)
{
    TemporaryFolder folder;
    std::wstring path = folder.Path(L"charted.xls");
    MakeColumnChartSheet();
    auto addSouth = PropertySheetAnswer(L"새 계열로", IDOK, [](HWND sheet) {
        HWND page = Page(sheet);
        // The X labels are left as the sheet fills them in; only the name and the Y range are
        // given.
        SetDlgItemTextW(page, IDC_SERIES_NAME, L"South");
        SetDlgItemTextW(page, IDC_SERIES_Y, L"C2:C4");
    });
    FormatChart({PropertySheetAnswer(L"차트 서식", IDOK,
                             [](HWND sheet) {
                                 Click(Page(sheet), IDC_CHART_TYPE_FIRST + CHART_LINE);
                                 ASSERT_TRUE(ShowPage(sheet, CHART_PAGE_AXES));
                                 HWND page = Page(sheet);
                                 Click(page, IDC_VALUE_AXIS_FIRST + 7);
                                 SetDlgItemTextW(page, IDC_VALUE_AXIS_FIRST + 8, L"60");
                                 // The nested sheet comes last: its loop also sees this sheet's answer.
                                 ASSERT_TRUE(ShowPage(sheet, CHART_PAGE_SERIES));
                                 Click(Page(sheet), IDC_SERIES_NEW);
                             }),
                 addSouth});
    ASSERT_EQ(CHART_LINE, Chart()->type);
    ASSERT_EQ(2, Chart()->seriesCount);
    EXPECT_DOUBLE_EQ(60, Chart()->valueAxis.maximum);
    ASSERT_EQ(1, SaveWorkbookAskingName(path.c_str()));
    // The workbook is closed first, so that what is checked afterwards has come from the file and
    // not from memory.
    RemoveOpenWorkbook(OpenWorkbooks.current);
    ASSERT_EQ(1, OpenWorkbookFile(path.c_str(), RECENT_FILE_KEEP));
    Workbook* book = CurrentWorkbook();
    const ChartRecord* chart = NULL;
    // The chart sheet is found by its kind and not by its position or by which sheet is active
    // after opening.
    for (int i = 0; i < book->sheetCount; i++) {
        if (book->sheets[i]->kind == SK_CHART) chart = &book->sheets[i]->chart;
    }
    ASSERT_NE(nullptr, chart);
    EXPECT_EQ(CHART_LINE, chart->type);
    ASSERT_EQ(2, chart->seriesCount);
    EXPECT_EQ(std::wstring(L"=Sheet1!$B$2:$B$4"), chart->series[0].values);
    EXPECT_EQ(std::wstring(L"=Sheet1!$C$2:$C$4"), chart->series[1].values);
    EXPECT_EQ(std::wstring(L"South"), chart->series[1].name);
    // The flag matters as much as the number: without it the maximum would be computed from the
    // data again, and 60 would no longer be the user's own limit.
    EXPECT_TRUE(chart->valueAxis.flags & AXIS_FIXED_MAXIMUM);
    EXPECT_DOUBLE_EQ(60, chart->valueAxis.maximum);
    // A copy for a peer program to read, where CELLVANE_PEER_COPY names one.
    WCHAR copy[MAX_PATH];
    // The call returns 0 when the variable is not set, and then nothing is copied. A copy already
    // there is overwritten, so the test can be repeated.
    if (GetEnvironmentVariableW(L"CELLVANE_PEER_COPY", copy, MAX_PATH)) CopyFileW(path.c_str(), copy, FALSE);
}

}  // namespace
