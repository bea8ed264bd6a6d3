// Row and column sizing through the real window: the three sizing dialogs
// with their texts and presets, a refused entry that keeps the dialog open,
// OK and Cancel; and a double click on a column border fitting the column.
#include "tests/window/gui_test_support.h"
#include "tests/common/cell_support.h"
#include "resources/resource_ids.h"
#include "window/view_layout.h"
#include "workbook/cells.h"

#include <string>

namespace {

// Drives the sizing commands through the main window's own message handling. Each dialog test
// selects cells, queues the expected dialogs with their answers, and only then calls Command,
// because the dialogs open while Command pumps messages. The callbacks run inside the open dialog
// and read or fill its controls; the row heights, column widths and undo label are checked after
// it has closed. The border test lays the window out first and works out its click point from the
// resulting geometry.
class SizingGuiTest : public GuiTest {
protected:
    static GridBody* Grid() { return &ActiveSheet()->grid; }

    static void Command(WORD id)
    {
        PostMessageW(MainChildWindows.main, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        PumpMessages();
    }

    // Types the text into the dialog's edit and presses OK on it at once.
    static void TypeAndConfirm(HWND dialog, int edit, const wchar_t* text)
    {
        SetDlgItemTextW(dialog, edit, text);
        // Sent, not posted: the call returns after the dialog has dealt with OK, so the caller can
        // check at once whether the dialog is still there.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
};

TEST_F(SizingGuiTest, RowHeightRefusesBeyond409AndSetsTheRows)
{
    // Rows 1 and 2, counted from zero, over all 256 columns: the arguments are first row, first
    // column, last row, last column.
    SelectCells(1, 0, 2, 255);
    ExpectDialogs({{L"행 높이", IDOK, L"", 0, 0,
                    [](HWND dialog) {
                        EXPECT_EQ(L"행 높이:", DialogItemText(dialog, IDC_ROW_HEIGHT_LABEL));
                        EXPECT_EQ(L"확인", DialogItemText(dialog, IDOK));
                        EXPECT_EQ(L"취소", DialogItemText(dialog, IDCANCEL));
                        // The stored height is in twentieths of the number shown, hence the
                        // division by 20.
                        EXPECT_EQ(std::wstring(NumberToText(GetRowHeight(0, 1) / 20.0, 4)),
                                  DialogItemText(dialog, IDC_ROW_HEIGHT_EDIT));
                        // Half a unit over the limit of 409. The second queued entry answers the
                        // message that this refusal brings up.
                        TypeAndConfirm(dialog, IDC_ROW_HEIGHT_EDIT, L"409.5");
                        EXPECT_TRUE(IsWindow(dialog)) << "a refused entry keeps the dialog open";
                        // The callback only fills in the valid height; the IDOK of the queued
                        // entry then confirms it.
                        SetDlgItemTextW(dialog, IDC_ROW_HEIGHT_EDIT, L"30");
                    }},
                   {L"행 높이는 0에서 409 사이여야 합니다", IDOK}});
    Command(IDM_ROW_HEIGHT);
    // The sizing dialog counts once although OK was pressed in it twice; the refusal message is
    // the other one.
    ASSERT_EQ(2u, AnsweredDialogs().size());
    // 30 typed is stored as 30 * 20 = 600.
    EXPECT_EQ(600, GetRowHeight(0, 1));
    EXPECT_EQ(600, GetRowHeight(0, 2));
    EXPECT_EQ(L"취소 행 높이\tCtrl+Z", UndoItemText());
}

TEST_F(SizingGuiTest, ColumnWidthCancelKeepsAndZeroHides)
{
    SelectCells(0, 1, 0, 2);
    ExpectDialogs({{L"열 너비", IDCANCEL, L"", 0, 0, [](HWND dialog) {
                        EXPECT_EQ(L"열 너비:", DialogItemText(dialog, IDC_COLUMN_WIDTH_LABEL));
                        SetDlgItemTextW(dialog, IDC_COLUMN_WIDTH_EDIT, L"20");
                    }}});
    Command(IDM_COLUMN_WIDTH);
    EXPECT_EQ(DefaultColumnWidth(Grid()), GetColumnWidth(0, 1)) << "Cancel changes nothing";

    ExpectDialogs(
        {{L"열 너비", IDOK, L"", 0, 0, [](HWND dialog) { SetDlgItemTextW(dialog, IDC_COLUMN_WIDTH_EDIT, L"0"); }}});
    Command(IDM_COLUMN_WIDTH);
    EXPECT_EQ(0, GetColumnWidth(0, 1));
    EXPECT_EQ(0, GetColumnWidth(0, 2));
    // A width of zero is recorded as hiding the columns, so the undo label names that and not a
    // width change.
    EXPECT_EQ(L"취소 열 숨기기\tCtrl+Z", UndoItemText());
}

TEST_F(SizingGuiTest, StandardWidthOpensAtEightAndChangesTheDefault)
{
    ExpectDialogs({{L"표준 너비", IDOK, L"", 0, 0, [](HWND dialog) {
                        EXPECT_EQ(L"표준 너비:", DialogItemText(dialog, IDC_STANDARD_WIDTH_LABEL));
                        EXPECT_EQ(L"8", DialogItemText(dialog, IDC_STANDARD_WIDTH_EDIT));
                        SetDlgItemTextW(dialog, IDC_STANDARD_WIDTH_EDIT, L"12");
                    }}});
    Command(IDM_STANDARD_WIDTH);
    // Widths are stored in 1/256 of a character: 12 * 256 = 3072. Column 5 has no width of its own
    // here, so it shows the new default.
    EXPECT_EQ(3072, GetColumnWidth(0, 5));
    EXPECT_EQ(L"취소 표준 너비\tCtrl+Z", UndoItemText());
}

TEST_F(SizingGuiTest, DoubleClickOnAColumnBorderFitsTheColumnLeftOfIt)
{
    ASSERT_EQ(1, EnterCellText(0, 3, 1, L"a text much wider than one column"));
    LayoutMainWindow();
    int sheet = CurrentWorkbook()->activeSheet;
    // The left edge of column 2 is the border to the right of column 1. Subtracting the position
    // of the first scrolled-in column turns the sheet position into a window position.
    int x = GridMetrics.cellAreaLeft + GetColumnX(sheet, 2, 0) - GetColumnX(sheet, Grid()->scrollOrigin.column, 0);
    int y = (ViewLayout.headerTop + GridMetrics.cellAreaTop) / 2;
    // The pointer goes back where it was: the scroll control's tests read where it lies.
    POINT before = {};
    GetCursorPos(&before);
    // SetCursorPos needs screen coordinates, while the mouse messages below carry client
    // coordinates of the main window.
    POINT screen = {x, y};
    ClientToScreen(MainChildWindows.main, &screen);
    SetCursorPos(screen.x, screen.y);
    PumpMessages();
    PostMessageW(MainChildWindows.main, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageW(MainChildWindows.main, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    PumpMessages();
    SetCursorPos(before.x, before.y);
    PumpMessages();
    EXPECT_GT(GetColumnWidth(sheet, 1), 2 * DefaultColumnWidth(Grid()));
    EXPECT_EQ(DefaultColumnWidth(Grid()), GetColumnWidth(sheet, 2)) << "the column right of the border stays";
}

}  // namespace
