// The list commands through the real window, each from its menu command with
// its dialog answered as a user would: Sort with a chosen key and direction
// (then undone), Advanced Filter in place, and the data form appending a
// record and closing.
#include "tests/window/gui_test_support.h"
#include "tests/common/cell_support.h"
#include "resources/resource_ids.h"

#include <string>

namespace {

// Each test enters a small list, selects one cell in it, queues the dialog's answer with
// ExpectDialogs and only then calls Run. The answer has to be queued first because the dialog
// opens while Run is still pumping messages.
class ListCommandsGuiTest : public GuiTest {
protected:
    int Sheet() { return CurrentWorkbook()->activeSheet; }
    GridBody* Grid() { return &ActiveSheet()->grid; }
    // Zero in the high word and in lParam is the form a menu choice takes. The post only queues
    // the command; it runs inside PumpMessages, so its effects can be checked once Run returns.
    static void Run(int command)
    {
        PostMessageW(MainChildWindows.main, WM_COMMAND, MAKEWPARAM(command, 0), 0);
        PumpMessages();
    }
    void Enter(int row, int column, const wchar_t* text) { ASSERT_EQ(1, EnterCellText(Sheet(), row, column, text)); }
    std::wstring Column(int column, int rows)
    {
        std::wstring out;
        for (int row = 0; row < rows; row++) out += (row ? L"|" : L"") + EnteredTextAt(row, column);
        return out;
    }
};

TEST_F(ListCommandsGuiTest, SortFromItsMenuCommandSortsByTheChosenKeyAndUndoes)
{
    // The records start as c, a, b, neither rising nor falling, so the sort (c, b, a) and its undo
    // (c, a, b) each change the column.
    static const wchar_t* const rows[][2] = {{L"name", L"n"}, {L"c", L"3"}, {L"a", L"1"}, {L"b", L"2"}};
    for (int r = 0; r < 4; r++) {
        Enter(r, 0, rows[r][0]);
        Enter(r, 1, rows[r][1]);
    }
    SelectCells(1, 0, 1, 0);
    ExpectDialogs({{L"정렬", IDOK, L"", 0, 0, [](HWND dialog) {
                        SendDlgItemMessageW(dialog, IDC_SORT_KEY_FIRST, CB_SETCURSEL, 1, 0);
                        // CheckDlgButton touches only the button it names, so the ascending one is
                        // cleared by hand; otherwise both would be checked.
                        CheckDlgButton(dialog, IDC_SORT_ASCENDING_FIRST, BST_UNCHECKED);
                        CheckDlgButton(dialog, IDC_SORT_DESCENDING_FIRST, BST_CHECKED);
                    }}});
    Run(IDM_SORT);
    EXPECT_EQ(L"name|c|b|a", Column(0, 4));
    EXPECT_EQ(L"취소 정렬\tCtrl+Z", UndoItemText());
    Run(IDM_UNDO);
    EXPECT_EQ(L"name|c|a|b", Column(0, 4));
}

TEST_F(ListCommandsGuiTest, AdvancedFilterFromItsMenuCommandFiltersInPlace)
{
    static const wchar_t* const rows[] = {L"Name", L"x", L"y", L"x"};
    for (int r = 0; r < 4; r++) Enter(r, 0, rows[r]);
    Enter(0, 3, L"Name");
    Enter(1, 3, L"y");
    SelectCells(1, 0, 1, 0);
    ExpectDialogs({{L"고급 필터", IDOK, L"", 0, 0, [](HWND dialog) {
                        // The criteria are the heading Name over y, so the x in row 1 is hidden
                        // and the y in row 2 stays.
                        SetDlgItemTextW(dialog, IDC_ADVANCED_CRITERIA, L"D1:D2");
                    }}});
    Run(IDM_ADVANCED_FILTER);
    RowInfo info;
    GetRowInfo(&Grid()->rows, 1, &info);
    EXPECT_TRUE(info.flags & ROW_HIDDEN);
    GetRowInfo(&Grid()->rows, 2, &info);
    EXPECT_FALSE(info.flags & ROW_HIDDEN);
    EXPECT_EQ(2, Grid()->filterFlags);
    Run(IDM_SHOW_ALL);
    GetRowInfo(&Grid()->rows, 1, &info);
    EXPECT_FALSE(info.flags & ROW_HIDDEN);
}

TEST_F(ListCommandsGuiTest, DataFormFromItsMenuCommandAppendsARecord)
{
    Enter(0, 0, L"name");
    Enter(0, 1, L"n");
    Enter(1, 0, L"a");
    Enter(1, 1, L"1");
    SelectCells(0, 0, 0, 0);
    std::wstring counter;
    ExpectDialogs({{ActiveSheet()->name, IDC_DATA_FORM_CLOSE, L"", 0, 0, [&counter](HWND dialog) {
                        counter = DialogItemText(dialog, IDC_DATA_FORM_COUNTER);
                        // New comes before the texts, which would otherwise overwrite the record
                        // shown first. The edits have consecutive ids, so the second field is the
                        // first id plus 1.
                        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_DATA_FORM_NEW, BN_CLICKED), 0);
                        SetDlgItemTextW(dialog, IDC_DATA_FORM_EDIT_FIRST, L"b");
                        SetDlgItemTextW(dialog, IDC_DATA_FORM_EDIT_FIRST + 1, L"2");
                    }}});
    Run(IDM_DATA_FORM);
    EXPECT_EQ(L"1 / 1", counter);
    EXPECT_EQ(L"1", EnteredTextAt(1, 1)) << "the record shown first is left as it was";
    EXPECT_EQ(L"b", EnteredTextAt(2, 0));
    EXPECT_EQ(L"2", EnteredTextAt(2, 1));
}

}  // namespace
