// Fill through the real window: Ctrl+D over typed cells with its undo, and
// the real Series dialog (810) opened from its command, its controls read,
// changed and confirmed or cancelled.
#include "tests/window/gui_test_support.h"
#include "tests/common/cell_support.h"
#include "resources/resource_ids.h"

#include <string>

namespace {

// Drives the fill commands as a user would and checks the cells and the Undo menu text afterwards.
// One test types entries, fills with Ctrl+D and undoes with Ctrl+Z; the other posts the Series
// command and answers its dialog from a callback. The answer has to be queued with ExpectDialogs
// before PumpMessages runs the command, and AnsweredDialogs counts up over the test.
class FillGuiTest : public GuiTest {
protected:
    static GridBody* Grid() { return &ActiveSheet()->grid; }
};

TEST_F(FillGuiTest, CtrlDFillsDownAndCtrlZTakesItBack)
{
    SetFocus(MainChildWindows.main);
    Type(L"5");
    Key(VK_TAB);
    Type(L"=A1+1");
    Key(VK_RETURN);
    // Selects A1:B3, so the top row, 5 and =A1+1, is the source for the two rows below it.
    SelectCells(0, 0, 2, 1);
    ASSERT_EQ(L"취소 입력\tCtrl+Z", UndoItemText());

    Key('D', KEY_CTRL);
    PumpMessages();
    EXPECT_EQ(L"5", EnteredTextAt(2, 0));
    // The reference moves with the row: =A1+1 becomes =A2+1 in B2 and =A3+1 in B3, which shows 6
    // because A3 was filled with 5.
    EXPECT_EQ(L"=A2+1", EnteredTextAt(1, 1));
    EXPECT_EQ(L"=A3+1", EnteredTextAt(2, 1));
    EXPECT_EQ(L"6", DescribeCellValue(0, 2, 1));
    EXPECT_EQ(L"취소 아래로 채우기\tCtrl+Z", UndoItemText());

    // One undo takes back the whole fill, and the menu then offers the typing again.
    Key('Z', KEY_CTRL);
    PumpMessages();
    EXPECT_EQ(L"(none)", EnteredTextAt(2, 0));
    EXPECT_EQ(L"(none)", EnteredTextAt(2, 1));
    EXPECT_EQ(L"=A1+1", EnteredTextAt(0, 1));
    EXPECT_EQ(L"취소 입력\tCtrl+Z", UndoItemText());
}

TEST_F(FillGuiTest, TheSeriesDialogOffersItsStepAndFillsOnOk)
{
    ASSERT_EQ(1, EnterCellText(0, 0, 0, L"1"));
    ASSERT_EQ(1, EnterCellText(0, 0, 1, L"4"));
    SelectCells(0, 0, 0, 5);
    // The callback runs while the dialog is open: it checks the defaults first, then changes the
    // step and stop value that OK will use.
    ExpectDialogs({{L"계열", IDOK, L"", 0, 0, [this](HWND dialog) {
                        EXPECT_EQ(L"방향", DialogItemText(dialog, IDC_SERIES_DIRECTION_LABEL));
                        EXPECT_EQ(L"날짜 단위", DialogItemText(dialog, IDC_SERIES_UNIT_LABEL));
                        EXPECT_EQ(L"확인", DialogItemText(dialog, IDOK));
                        EXPECT_EQ(0, SendDlgItemMessageW(dialog, IDC_SERIES_DIRECTION, CB_GETCURSEL, 0, 0))
                            << "rows for a selection wider than high";
                        EXPECT_EQ(L"행", DialogItemText(dialog, IDC_SERIES_DIRECTION));
                        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dialog, IDC_SERIES_LINEAR));
                        EXPECT_EQ(L"3", DialogItemText(dialog, IDC_SERIES_STEP)) << "B1 - A1";
                        EXPECT_EQ(L"", DialogItemText(dialog, IDC_SERIES_STOP));
                        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_SERIES_MONTH)));
                        // The date units are enabled only for a date series, so both directions of
                        // the switch are tried before returning to linear.
                        SendDlgItemMessageW(dialog, IDC_SERIES_DATE, BM_CLICK, 0, 0);
                        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_SERIES_MONTH)));
                        SendDlgItemMessageW(dialog, IDC_SERIES_LINEAR, BM_CLICK, 0, 0);
                        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_SERIES_MONTH)));
                        SetDlgItemTextW(dialog, IDC_SERIES_STEP, L"2");
                        SetDlgItemTextW(dialog, IDC_SERIES_STOP, L"7");
                    }}});
    PostMessageW(MainChildWindows.main, WM_COMMAND, MAKEWPARAM(IDM_FILL_SERIES, 0), 0);
    PumpMessages();
    ASSERT_EQ(1u, AnsweredDialogs().size());
    // From 1 in steps of 2 up to 7 gives 3, 5 and 7, overwriting the 4 in B1. The next value, 9,
    // would pass the stop value, so E1 stays empty.
    EXPECT_EQ(L"3", EnteredTextAt(0, 1));
    EXPECT_EQ(L"5", EnteredTextAt(0, 2));
    EXPECT_EQ(L"7", EnteredTextAt(0, 3));
    EXPECT_EQ(L"(none)", EnteredTextAt(0, 4));
    EXPECT_EQ(L"취소 연속 데이터 채우기\tCtrl+Z", UndoItemText());

    ExpectDialogs({{L"계열", IDCANCEL}});
    PostMessageW(MainChildWindows.main, WM_COMMAND, MAKEWPARAM(IDM_FILL_SERIES, 0), 0);
    PumpMessages();
    EXPECT_EQ(2u, AnsweredDialogs().size());
    EXPECT_EQ(L"3", EnteredTextAt(0, 1));
    EXPECT_EQ(L"취소 연속 데이터 채우기\tCtrl+Z", UndoItemText()) << "Cancel pushes nothing";
}

}  // namespace
