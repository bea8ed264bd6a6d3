// AutoSum through the real window: the toolbar's sum button under three typed
// numbers puts the SUM of them into the formula bar, and Enter commits it.
#include "tests/window/gui_test_support.h"
#include "workbook/cells.h"
#include "workbook/recalculation.h"
#include "resources/resource_ids.h"

#include <commctrl.h>

namespace {

// The numbers are typed as keys, the toolbar button is clicked with the mouse, and the result is
// followed from the formula bar into the cell. The order matters: the bar is checked while the
// entry is still open, the cell only after Enter.
class AutoSumGuiTest : public GuiTest {
protected:
    static GridBody* Grid() { return &ActiveSheet()->grid; }

    static std::wstring BarText()
    {
        WCHAR text[64] = L"";
        GetWindowTextW(MainChildWindows.formulaBar, text, 64);
        return text;
    }
};

TEST_F(AutoSumGuiTest, TheSumButtonUnderThreeNumbersGivesTheirSum)
{
    SetFocus(MainChildWindows.main);
    // Each Enter moves one row down, so the numbers fill A1 to A3 and the active cell ends at A4,
    // row 3.
    for (const wchar_t* number : {L"1", L"2", L"3"}) {
        Type(number);
        Key(VK_RETURN);
    }
    ASSERT_EQ(3, Grid()->activeCell.row);
    RECT button = {};
    // TB_GETRECT finds the button by its command id and gives its rectangle in the toolbar's
    // client coordinates, so the click lands on its centre wherever the button stands.
    ASSERT_TRUE(SendMessageW(MainChildWindows.toolbar, TB_GETRECT, IDM_AUTOSUM, (LPARAM)&button));
    Click(MainChildWindows.toolbar, (button.left + button.right) / 2, (button.top + button.bottom) / 2);
    PumpMessages();
    EXPECT_EQ(L"=SUM(A1:A3)", BarText());
    DWORD start = 0, end = 0;
    SendMessageW(MainChildWindows.formulaBar, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    // The text "=SUM(" takes positions 0 to 4, so A1:A3 runs from 5 up to, but not including, 10.
    EXPECT_EQ(5u, start) << "the range is selected";
    EXPECT_EQ(10u, end);
    SheetRange a4 = {0, {3, 0, 3, 0}};
    EXPECT_EQ(nullptr, FindCellAt(&a4)) << "nothing is committed before Enter";

    Key(VK_RETURN);
    PumpMessages();
    Cell* sum = FindCellAt(&a4);
    ASSERT_NE(nullptr, sum);
    EXPECT_STREQ(L"=SUM(A1:A3)", sum->inputText);
    CellValue value = {};
    GetCellValueAt(&a4, &value);
    EXPECT_EQ(VAL_NUMBER, value.type);
    EXPECT_EQ(6, value.number);
}

}  // namespace
