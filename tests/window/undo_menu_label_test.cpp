// The Undo item of the Edit menu and the toolbar's Undo button follow the undo
// stack through the main window's view services.
#include "tests/workbook/block_test_support.h"
#include "window/window.h"
#include "resources/resource_ids.h"

#include <commctrl.h>

namespace {

// Follows the undo stack from empty to two records and back, comparing the menu label and the
// state of a toolbar button along the way. The toolbar is a bare one made here and handed over
// through MainChildWindows, where the code under test finds it.
class UndoMenuTest : public BlockTest {};

TEST_F(UndoMenuTest, TheToolbarButtonAndTheMenuLabelFollowTheStack)
{
    WCHAR label[128];
    EXPECT_STREQ(L"취소\tCtrl+Z", FormatUndoMenuLabel(label, 128));
    // Each type below the count needs a name; the count itself, one past the last type, gives an
    // empty string.
    for (int type = 0; type < UNDO_TYPE_COUNT; type++) {
        SCOPED_TRACE(type);
        EXPECT_STRNE(L"", GetUndoTypeName(type));
    }
    EXPECT_STREQ(L"name 삽입", GetUndoTypeName(UNDO_INSERT_NAME));
    EXPECT_STREQ(L"목표값 찾기", GetUndoTypeName(UNDO_GOAL_SEEK));
    EXPECT_STREQ(L"", GetUndoTypeName(UNDO_TYPE_COUNT));

    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 100, NULL, NULL, NULL, NULL);
    HWND toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, NULL, WS_CHILD | CCS_NORESIZE | CCS_NOPARENTALIGN, 0, 0,
                                   200, 30, parent, NULL, NULL, NULL);
    ASSERT_NE(nullptr, toolbar);
    // A toolbar made with CreateWindowExW must learn the size of TBBUTTON before buttons are
    // added.
    SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBBUTTON button = {};
    button.iBitmap = I_IMAGENONE;
    button.idCommand = CMD_UNDO;
    button.fsStyle = BTNS_BUTTON;
    // The button's state is left at zero, so it starts out disabled.
    SendMessageW(toolbar, TB_ADDBUTTONS, 1, (LPARAM)&button);
    MainChildWindows.toolbar = toolbar;
    EXPECT_FALSE(SendMessageW(toolbar, TB_ISBUTTONENABLED, CMD_UNDO, 0));

    SheetRange a1 = On(SHEET1, L"A1");
    ASSERT_EQ(1, PushRangeUndo(UNDO_PASTE, &a1));
    EXPECT_TRUE(SendMessageW(toolbar, TB_ISBUTTONENABLED, CMD_UNDO, 0));
    EXPECT_STREQ(L"취소 붙여넣기\tCtrl+Z", FormatUndoMenuLabel(label, 128));
    ASSERT_EQ(1, PushUndoRecord(SHEET1, UNDO_ZOOM));
    // Two records are on the stack: the first undo leaves one, so the button stays enabled.
    CmdUndo(IDM_UNDO);
    EXPECT_TRUE(SendMessageW(toolbar, TB_ISBUTTONENABLED, CMD_UNDO, 0));
    CmdUndo(IDM_UNDO);
    EXPECT_FALSE(SendMessageW(toolbar, TB_ISBUTTONENABLED, CMD_UNDO, 0));   // the last one is undone
    EXPECT_STREQ(L"취소\tCtrl+Z", FormatUndoMenuLabel(label, 128));

    // Cleared before the window goes, so no later code uses a dead handle; destroying the parent
    // destroys the toolbar too.
    MainChildWindows.toolbar = NULL;
    DestroyWindow(parent);
}

}  // namespace
