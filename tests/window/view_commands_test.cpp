// The view commands through the real window: protecting a sheet with a
// password and unprotecting it with a wrong and then the right one, the zoom
// dialog with a refused and an accepted entry, freezing the panes at C4, and
// the application's bars shown and hidden; Ctrl+D and Ctrl+R on a protected sheet.
#include "tests/window/gui_test_support.h"
#include "tests/common/cell_support.h"
#include "resources/resource_ids.h"
#include "window/main_window.h"
#include "window/registry_settings.h"
#include "workbook/workbooks.h"

#include <string>

namespace {

// Drives the main window by posting menu commands and then checks the active sheet, the bar
// settings, the grid metrics and the undo stack. A dialog opens while Command pumps messages, so
// its title, its closing button and the callback that fills it in have to be queued with
// ExpectDialogs before the command is issued. Several commands act as switches: the same id
// protects and unprotects, freezes and unfreezes, hides and shows, so each step depends on the
// state the previous one left.
class ViewGuiTest : public GuiTest {
protected:
    static GridBody* Grid() { return &ActiveSheet()->grid; }

    // The command is posted, so its handler runs inside PumpMessages, as it would from the message
    // loop. The zero high word and zero lParam mark it as coming from a menu.
    static void Command(WORD id)
    {
        PostMessageW(MainChildWindows.main, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        PumpMessages();
    }
};

TEST_F(ViewGuiTest, AProtectedSheetOpensOnlyWithItsPassword)
{
    ExpectDialogs({{L"시트 보호", IDOK, L"", 0, 0, [](HWND dialog) {
                        EXPECT_EQ(L"암호(옵션):", DialogItemText(dialog, IDC_PROTECT_LABEL));
                        // EM_GETPASSWORDCHAR returns 0 for an edit control that shows its text
                        // openly.
                        EXPECT_NE(0, (int)SendDlgItemMessageW(dialog, IDC_PROTECT_PASSWORD, EM_GETPASSWORDCHAR, 0, 0))
                            << "the password is masked";
                        SetDlgItemTextW(dialog, IDC_PROTECT_PASSWORD, L"암호abc");
                    }}});
    Command(IDM_PROTECT_SHEET);
    EXPECT_NE(0u, Grid()->viewFlags & SVF_PROTECTED);
    // The sheet keeps a hash and not the text, so the comparison goes through the same hash
    // function.
    EXPECT_EQ(HashProtectionPassword(L"암호abc"), Grid()->password);
    EXPECT_EQ(L"취소 보호\tCtrl+Z", UndoItemText());

    // Two dialogs answer one command here: the password prompt, then the message that refuses the
    // entry. The entry differs from the right password in its last letter only.
    ExpectDialogs({{L"시트 보호 취소", IDOK, L"", 0, 0,
                    [](HWND dialog) {
                        EXPECT_EQ(L"암호:", DialogItemText(dialog, IDC_UNPROTECT_LABEL));
                        SetDlgItemTextW(dialog, IDC_UNPROTECT_PASSWORD, L"암호abd");
                    }},
                   {L"암호가 잘못되었습니다", IDOK}});
    Command(IDM_PROTECT_SHEET);
    // The list of answered dialogs grows across the commands: one from protecting, two from the
    // refused attempt.
    ASSERT_EQ(3u, AnsweredDialogs().size());
    EXPECT_NE(0u, Grid()->viewFlags & SVF_PROTECTED) << "a wrong password keeps the sheet protected";
    // The one record is the one made by protecting the sheet.
    EXPECT_EQ(1, UndoStack.count) << "and leaves no undo record";

    ExpectDialogs({{L"시트 보호 취소", IDOK, L"", 0, 0,
                    [](HWND dialog) { SetDlgItemTextW(dialog, IDC_UNPROTECT_PASSWORD, L"암호abc"); }}});
    Command(IDM_PROTECT_SHEET);
    EXPECT_EQ(0u, Grid()->viewFlags & SVF_PROTECTED);
    EXPECT_EQ(0, Grid()->password);
}

TEST_F(ViewGuiTest, TheZoomDialogRefusesOutsideItsRangeAndTruncates)
{
    ExpectDialogs({{L"확대/축소", IDOK, L"", 0, 0,
                    [](HWND dialog) {
                        EXPECT_EQ(L"백분율:", DialogItemText(dialog, IDC_ZOOM_LABEL));
                        EXPECT_EQ(L"100", DialogItemText(dialog, IDC_ZOOM_EDIT));
                        SetDlgItemTextW(dialog, IDC_ZOOM_EDIT, L"401");
                        // The callback presses OK itself while the dialog is still up.
                        // SendMessageW returns only after the refusal has been handled, message
                        // box included, so the same callback can go on to enter a second value;
                        // the queued IDOK then accepts that one.
                        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                        EXPECT_TRUE(IsWindow(dialog)) << "a refused entry keeps the dialog open";
                        // The fraction is cut off, not rounded: 75.9 gives 75, where rounding
                        // would give 76.
                        SetDlgItemTextW(dialog, IDC_ZOOM_EDIT, L"75.9");
                    }},
                   {L"Zoom percent not 10-400", IDOK}});
    Command(IDM_ZOOM_OTHER);
    EXPECT_EQ(75, ActiveSheet()->zoom);
    EXPECT_EQ(L"취소 확대/축소\tCtrl+Z", UndoItemText());

    ExpectDialogs({{L"확대/축소", IDCANCEL, L"", 0, 0,
                    [](HWND dialog) { EXPECT_EQ(L"75", DialogItemText(dialog, IDC_ZOOM_EDIT)); }}});
    Command(IDM_ZOOM_OTHER);
    EXPECT_EQ(75, ActiveSheet()->zoom);
}

TEST_F(ViewGuiTest, FreezePanesAtC4KeepsRowsOneToThreeAndColumnsAAndB)
{
    // Rows and columns count from 0, so row 3, column 2 is C4. The split then equals the number of
    // frozen rows and columns: rows 0 to 2 and columns 0 and 1.
    SelectCells(3, 2, 3, 2);
    Command(IDM_FREEZE_PANES);
    EXPECT_NE(0u, Grid()->viewFlags & SVF_FROZEN);
    EXPECT_EQ(0, Grid()->frozen.row);
    EXPECT_EQ(0, Grid()->frozen.column);
    EXPECT_EQ(3, Grid()->split.row);
    EXPECT_EQ(2, Grid()->split.column);
    EXPECT_EQ(L"취소 틀 고정\tCtrl+Z", UndoItemText());

    Command(IDM_FREEZE_PANES);
    EXPECT_EQ(0u, Grid()->viewFlags & SVF_FROZEN);
    EXPECT_EQ(0, Grid()->scrollOrigin.row);
    EXPECT_EQ(0, Grid()->scrollOrigin.column);
    EXPECT_EQ(L"취소 틀 고정 취소\tCtrl+Z", UndoItemText());
}

TEST_F(ViewGuiTest, EachBarSwitchHidesItsBarAndShowsItAgain)
{
    struct Case {
        const char* name;
        WORD command;
        // A pointer to member lets one loop read a different switch of BarSettings in each case.
        int32_t BarSettingsRecord::*shown;
        // NULL where the case checks only the setting and the room left for the grid.
        HWND window;
    };
    const Case cases[] = {
        {"toolbar", IDM_TOOLBAR, &BarSettingsRecord::toolbarShown, NULL},
        {"formula bar", IDM_FORMULA_BAR, &BarSettingsRecord::formulaBarShown, NULL},
        {"status bar", IDM_STATUS_BAR, &BarSettingsRecord::statusBarShown, FrameChildWindows.statusBar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(1, BarSettings.*c.shown);
        // Taken before the bar is hidden. A bar above the grid gives its room at the top edge, one
        // below it at the bottom edge, and showing the bar again has to bring back both values
        // exactly.
        int top = GridMetrics.cellAreaTop, bottom = GridMetrics.cellAreaBottom;
        Command(c.command);
        EXPECT_EQ(0, BarSettings.*c.shown);
        EXPECT_TRUE(GridMetrics.cellAreaTop < top || GridMetrics.cellAreaBottom > bottom) << "the grid takes its room";
        if (c.window) {
            EXPECT_FALSE(IsWindowVisible(c.window));
        }
        Command(c.command);
        EXPECT_EQ(1, BarSettings.*c.shown);
        EXPECT_EQ(top, GridMetrics.cellAreaTop);
        EXPECT_EQ(bottom, GridMetrics.cellAreaBottom);
        if (c.window) {
            EXPECT_TRUE(IsWindowVisible(c.window));
        }
    }
    EXPECT_EQ(0, UndoStack.count);
}

TEST_F(ViewGuiTest, CtrlDAndCtrlRLeaveAProtectedSheetAlone)
{
    ASSERT_EQ(1, EnterCellText(0, 0, 0, L"5"));
    // A1:C3 with the 5 in its corner, so A2 is the first cell a fill down would reach and B1 the
    // first a fill right would reach.
    SelectCells(0, 0, 2, 2);
    ASSERT_EQ(1, SetSheetProtection(0, 1, NULL));
    Key('D', KEY_CTRL);
    Key('R', KEY_CTRL);
    PumpMessages();
    EXPECT_EQ(L"(none)", EnteredTextAt(1, 0));
    EXPECT_EQ(L"(none)", EnteredTextAt(0, 1));
    EXPECT_EQ(0, UndoStack.count);

    // The same key on the same selection now has to work, which shows that the protection, and not
    // a lost key or selection, stopped it before.
    ASSERT_EQ(1, SetSheetProtection(0, 0, NULL));
    Key('D', KEY_CTRL);
    PumpMessages();
    EXPECT_EQ(L"5", EnteredTextAt(2, 0)) << "the keys fill once the sheet is open";
}

}  // namespace
