// Find through the real window: Ctrl+F opens the dialog over the running
// program, the typed Korean word is found in the cell it was typed into.
#include "tests/window/gui_test_support.h"
#include "workbook/cells.h"
#include "resources/resource_ids.h"

namespace {

class FindGuiTest : public GuiTest {
protected:
    static GridBody* Grid() { return &ActiveSheet()->grid; }

    static void TypeEntry(const wchar_t* text)
    {
        Type(text);
        Key(VK_RETURN);
    }
};

TEST_F(FindGuiTest, CtrlFFindsAKoreanWordTypedIntoACell)
{
    SetFocus(MainChildWindows.main);
    TypeEntry(L"바나나");
    TypeEntry(L"포도");
    TypeEntry(L"빨간 사과");
    SelectCell(Grid(), CellAddress{0, 0}, SELECT_MAKE_ACTIVE, SELECT_SCROLL);
    ExpectDialogs({{L"찾기", IDCANCEL, L"", 0, 0, [](HWND dialog) {
                        SetDlgItemTextW(dialog, IDC_FIND_EDIT, L"사과");
                        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(dialog, IDOK));
                    }}});
    Key('F', KEY_CTRL);
    PumpMessages();
    EXPECT_EQ(1u, AnsweredDialogs().size());
    EXPECT_EQ(2, Grid()->activeCell.row) << "A3 holds the word";
    EXPECT_EQ(0, Grid()->activeCell.column);
    EXPECT_EQ(2, Grid()->selection.firstRow);
    EXPECT_EQ(2, Grid()->selection.lastRow);
    WCHAR bar[64] = L"";
    GetWindowTextW(MainChildWindows.formulaBar, bar, 64);
    EXPECT_STREQ(L"빨간 사과", bar);
}

}  // namespace
