// Edit > Clear picked from the real menu bar: the cells, the Undo item's label
// and Ctrl+Z through the real loop.
#include "tests/window/gui_test_support.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "resources/resource_ids.h"

#include <string>

namespace {

// Each test drives the main window with typed keys and posted menu commands, then reads the result
// back from the active sheet's cell records. The fixture looks cells up by zero-based row and
// column. TextAt keeps two kinds of emptiness apart: "(none)" means there is no record, "(null)" a
// record without text. Clear must produce the second.
class ClearCommandsGuiTest : public GuiTest {
protected:
    static GridBody* Grid() { return &ActiveSheet()->grid; }

    static std::wstring TextAt(int row, int column)
    {
        Cell* cell = CellAt(row, column);
        if (!cell) return L"(none)";
        return cell->inputText ? cell->inputText : L"(null)";
    }

    static Cell* CellAt(int row, int column)
    {
        int index;
        if (!FindCell(&Grid()->cells, row, column, &index)) return NULL;
        return (Cell*)Grid()->cells.items[index];
    }

    static double NumberAt(int row, int column)
    {
        SheetRange at = {0, {(uint16_t)row, (uint8_t)column, (uint16_t)row, (uint8_t)column}};
        CellValue value = {};
        GetCellValueAt(&at, &value);
        return value.number;
    }
};

TEST_F(ClearCommandsGuiTest, ClearAllFromTheMenuIsUndoneByCtrlZ)
{
    SetFocus(MainChildWindows.main);
    Type(L"1");
    Key(VK_RETURN);
    Type(L"=A1+1");
    Key(VK_RETURN);
    // A copy is edited, so record 15, which A1 goes back to after the clear, keeps its own number
    // format.
    XfRecord percent = CurrentWorkbook()->xfs[15];
    percent.numberFormat = 9;
    uint16_t xf = 0;
    ASSERT_TRUE(FindOrAddXf(&percent, &xf));
    // The format is written straight into the record and leaves nothing to undo, so the label
    // checked below still names the typing.
    CellAt(0, 0)->format = xf;
    SelectCell(Grid(), CellAddress{0, 0}, SELECT_MAKE_ACTIVE, SELECT_SCROLL);
    ASSERT_EQ(L"취소 입력\tCtrl+Z", UndoItemText());

    HMENU clear = SubmenuNamed(SubmenuNamed(GetMenu(MainChildWindows.main), L"편집"), L"지우기");
    ASSERT_NE(nullptr, clear);
    ASSERT_EQ(4, GetMenuItemCount(clear));
    WCHAR all[32] = L"";
    GetMenuStringW(clear, 0, all, 32, MF_BYPOSITION);
    ASSERT_STREQ(L"모두", all);
    // The popup message is sent by hand because no menu is really opened; the grayed state is read
    // after the program has had it.
    SendMessageW(MainChildWindows.main, WM_INITMENUPOPUP, (WPARAM)clear, 0);
    ASSERT_FALSE(GetMenuState(clear, 0, MF_BYPOSITION) & MF_GRAYED);
    // What the menu loop sends when the item is picked.
    PostMessageW(MainChildWindows.main, WM_COMMAND, MAKEWPARAM(GetMenuItemID(clear, 0), 0), 0);
    PumpMessages();

    EXPECT_EQ(L"(null)", TextAt(0, 0)) << "the text goes, the record stays";
    EXPECT_EQ(15, CellAt(0, 0)->format);
    EXPECT_EQ(1, NumberAt(1, 0)) << "A2 sees an empty A1";
    EXPECT_EQ(L"취소 지우기\tCtrl+Z", UndoItemText());

    // One Ctrl+Z must bring back both text and format, and A2 goes from 0+1 back to 1+1.
    Key('Z', KEY_CTRL);
    PumpMessages();
    EXPECT_EQ(L"1", TextAt(0, 0));
    EXPECT_EQ(xf, CellAt(0, 0)->format);
    EXPECT_EQ(2, NumberAt(1, 0));
    EXPECT_EQ(L"취소 입력\tCtrl+Z", UndoItemText());
}

}  // namespace
