// Edit > Undo while the formula bar is edited undoes the typing in the bar and
// leaves the undo stack alone; otherwise it applies the top record.
#include "commands/commands.h"
#include "resources/resource_ids.h"
#include "tests/workbook/block_test_support.h"
#include "workbook/cell_blocks.h"
#include "workbook/services.h"

namespace {

class EditCommandsTest : public BlockTest {
protected:
    void TearDown() override
    {
        EditMode = EDIT_NONE;
        MainChildWindows.formulaBar = NULL;
        BlockTest::TearDown();
    }
};

TEST_F(EditCommandsTest, WhileTheFormulaBarIsEditedUndoActsOnItsText)
{
    Put(SHEET1, L"A1", L"1");
    HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 100, NULL, NULL, NULL, NULL);
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 200, 20, parent, NULL, NULL, NULL);
    ASSERT_NE(nullptr, edit);
    SetWindowTextW(edit, L"=A1");
    SendMessageW(edit, EM_SETSEL, 3, 3);
    SendMessageW(edit, EM_REPLACESEL, TRUE, (LPARAM)L"+B1");
    MainChildWindows.formulaBar = edit;
    SheetRange a1 = On(SHEET1, L"A1");
    ASSERT_EQ(1, PushRangeUndo(UNDO_ENTRY, &a1));
    Put(SHEET1, L"A1", L"changed");
    EditMode = EDIT_ENTERING;
    CmdUndo(IDM_UNDO);
    WCHAR text[32];
    GetWindowTextW(edit, text, 32);
    EXPECT_STREQ(L"=A1", text);
    EXPECT_EQ(1, UndoStack.count);                  // the stack is left alone
    EXPECT_EQ(L"changed", TextAt(SHEET1, L"A1"));
    EditMode = EDIT_NONE;
    CmdUndo(IDM_UNDO);
    EXPECT_EQ(L"1", TextAt(SHEET1, L"A1"));
    MainChildWindows.formulaBar = NULL;
    DestroyWindow(parent);
}

}  // namespace
