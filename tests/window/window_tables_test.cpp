// The fixed tables of the main window walked against what the program must
// have: the nineteen window classes as registered, the message table, the
// command table, the accelerator table and the menu with its Korean texts.
#include "tests/window/gui_test_support.h"
#include "window/drag_operations.h"
#include "window/printing.h"
#include "window/registry_settings.h"
#include "resources/resource_ids.h"

#include <commctrl.h>
#include <string.h>

namespace {

// Checks the program's window tables, and the live Windows objects that go with them, against
// expected rows written out by hand. Rows are matched by position, so an entry in the wrong place
// fails just as a wrong value does. Classes and accelerators are read back through the Windows
// API, commands are also looked up through FindCommand, and the menu is flattened into a list of
// ids before it is compared. The tests change nothing, but they need the classes registered,
// Application.accelerators loaded and MainChildWindows.main created with its menu beforehand.
class WindowTablesTest : public GuiTest {};

// One row serves two checks: name and procedure are compared as text with WindowClassTable, while
// style and extraBytes are compared with what Windows reports for the registered class.
struct ClassRow {
    const wchar_t* name;
    const char* procedure;
    UINT style;
    int extraBytes;
};
// The row index is also the index into WindowClassTable, and row 0 is the one expected to have an
// icon and a menu, so a class moved in one table must move in the other.
static const ClassRow ExpectedClasses[] = {
    {L"Cellvane", "CellvaneWndProc", CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, 0},
    {L"ArrowPicker", "ArrowPickerWndProc", 0, 4},
    {L"ArrowPickerList", "ArrowPickerListWndProc", CS_SAVEBITS, 4},
    {L"BorderExemplar", "BorderExemplarWndProc", 0, 4},
    {L"BorderPicker", "BorderPickerWndProc", 0, 8},
    {L"BorderPickerList", "BorderPickerListWndProc", CS_SAVEBITS, 4},
    {L"ColorPicker", "ColorPickerWndProc", 0, 8},
    {L"ColorPickerList", "ColorPickerListWndProc", CS_SAVEBITS, 4},
    {L"LinePicker", "LinePickerWndProc", 0, 4},
    {L"LinePickerList", "LinePickerListWndProc", CS_SAVEBITS, 4},
    {L"MarkerPicker", "MarkerPickerWndProc", 0, 4},
    {L"MarkerPickerList", "MarkerPickerListWndProc", CS_SAVEBITS, 4},
    {L"PatternPicker", "PatternPickerWndProc", 0, 4},
    {L"PatternPickerList", "PatternPickerListWndProc", CS_SAVEBITS, 4},
    {L"FilterComboList", "FilterComboListWndProc", CS_SAVEBITS, 4},
    {L"ObjectComboList", "ObjectComboListWndProc", CS_SAVEBITS, 4},
    {L"ScrollControl", "ScrollControlWndProc", 0, 28},
    {L"Comment", "CommentWndProc", CS_SAVEBITS, 0},
    {L"FontPreview", "FontPreviewWndProc", 0, 4},
};
// The loop below runs to WINDOW_CLASS_COUNT and indexes this array, so a class added without its
// row stops the build instead of reading past the end.
static_assert(sizeof ExpectedClasses / sizeof ExpectedClasses[0] == WINDOW_CLASS_COUNT, "nineteen classes");

TEST_F(WindowTablesTest, ClassesAreRegisteredInOrderWithTheirStylesAndExtraBytes)
{
    for (int i = 0; i < WINDOW_CLASS_COUNT; i++) {
        const ClassRow& row = ExpectedClasses[i];
        SCOPED_TRACE(row.procedure);
        EXPECT_STREQ(WindowClassTable[i].name, row.name);
        EXPECT_STREQ(WindowClassTable[i].procedureName, row.procedure);
        // Cleared for each class, so no field can carry over from the class before.
        WNDCLASSEXW info = {};
        info.cbSize = sizeof info;
        // The class is looked up under the module of the running executable, so it must have been
        // registered with that instance. A failed lookup ends the test, because the fields
        // compared below would hold nothing meaningful.
        ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(NULL), row.name, &info));
        EXPECT_EQ(info.style, row.style);
        EXPECT_EQ(info.cbWndExtra, row.extraBytes);
        EXPECT_EQ(info.cbClsExtra, 0);
        // With no background brush DefWindowProc erases nothing, which leaves the background to
        // the window's own painting.
        EXPECT_EQ(info.hbrBackground, (HBRUSH)NULL);
        EXPECT_NE(info.hCursor, (HCURSOR)NULL);
        // Only the first class carries the icon and the menu.
        EXPECT_EQ(info.hIcon != NULL, i == 0);
        EXPECT_EQ(info.lpszMenuName != NULL, i == 0);
    }
}

// A handler that the frame keeps to itself (static in its file): the row must
// have one, distinct from every other row's.
const MainMessageHandler FrameHandler = (MainMessageHandler)1;

// The name serves only to label a failure; message and handler are what get compared.
struct MessageRow {
    UINT message;
    const char* name;
    MainMessageHandler handler;     // NULL: no handler; FrameHandler: the frame's own
};
// Rows stand in alphabetical order of the message names, not in numeric order: WM_CAPTURECHANGED
// (0x0215) comes before WM_CHAR (0x0102). Sorting the program's table by number would fail the
// test.
static const MessageRow ExpectedMessages[] = {
    {WM_CAPTURECHANGED, "WM_CAPTURECHANGED", MainOnCaptureChanged},
    {WM_CHAR, "WM_CHAR", MainOnChar},
    {WM_CLOSE, "WM_CLOSE", FrameHandler},
    {WM_COMMAND, "WM_COMMAND", FrameHandler},
    {WM_HELP, "WM_HELP", FrameHandler},
    {WM_HSCROLL, "WM_HSCROLL", MainOnHScroll},
    {WM_INITMENUPOPUP, "WM_INITMENUPOPUP", MainOnInitMenuPopup},
    {WM_KEYDOWN, "WM_KEYDOWN", MainOnKeyDown},
    {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK", MainOnLButtonDblClk},
    {WM_LBUTTONDOWN, "WM_LBUTTONDOWN", MainOnLButtonDown},
    {WM_LBUTTONUP, "WM_LBUTTONUP", MainOnLButtonUp},
    {WM_MOUSEMOVE, "WM_MOUSEMOVE", MainOnMouseMove},
    {WM_MOUSEWHEEL, "WM_MOUSEWHEEL", MainOnMouseWheel},
    {WM_NOTIFY, "WM_NOTIFY", FrameHandler},
    {WM_PAINT, "WM_PAINT", MainOnPaint},
    {WM_RBUTTONDOWN, "WM_RBUTTONDOWN", MainOnRButtonDown},
    {WM_SETFOCUS, "WM_SETFOCUS", FrameHandler},
    {WM_SIZE, "WM_SIZE", FrameHandler},
    {WM_TIMER, "WM_TIMER", FrameHandler},
    {WM_VSCROLL, "WM_VSCROLL", MainOnVScroll},
};
// Keeps the index in the loop below within this array when MAIN_MESSAGE_COUNT changes.
static_assert(sizeof ExpectedMessages / sizeof ExpectedMessages[0] == MAIN_MESSAGE_COUNT, "twenty messages");

TEST_F(WindowTablesTest, MessageTableHoldsTheTwentyHandlersInOrder)
{
    for (int i = 0; i < MAIN_MESSAGE_COUNT; i++) {
        const MessageRow& row = ExpectedMessages[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MainMessageTable[i].message, row.message);
        MainMessageHandler handler = MainMessageTable[i].handler;
        // FrameHandler is a marker with the value 1 that is never called; it only selects which
        // check applies. A handler that can be named here is compared by address, and the row is
        // then done.
        if (row.handler != FrameHandler) {
            EXPECT_EQ(handler, row.handler);
            continue;
        }
        EXPECT_NE(handler, (MainMessageHandler)NULL);
        // The frame's own handlers have no name visible here, so the test can ask only that each
        // is present and differs from the handler in every other row. The row itself is skipped
        // because it would always equal itself.
        for (int j = 0; j < MAIN_MESSAGE_COUNT; j++) {
            if (j == i) continue;
            EXPECT_NE(MainMessageTable[j].handler, handler) << "shared with row " << j;
        }
    }
}

// A span of consecutive ids that share one handler, both ends included. A single command has first
// equal to last, while 118 to 126 stands for nine entries of CmdOpenRecentFile.
struct CommandRow {
    WORD first, last;
    CommandHandler handler;     // NULL: the command is not available
};
// The order is that of the program's table and not strictly by id: 389 follows 167, whose handler
// it shares, and 172 to 184 come before 170 and 171. A row's position therefore can't be worked
// out from its id.
static const CommandRow ExpectedCommands[] = {
    {110, 110, CmdNew}, {111, 111, CmdOpen}, {112, 112, CmdClose}, {113, 113, CmdSave},
    {114, 114, CmdSaveAs}, {117, 117, CmdPrint}, {118, 126, CmdOpenRecentFile}, {127, 127, CmdExit},
    {130, 130, CmdUndo},
    {131, 131, CmdCut}, {132, 132, CmdCopy}, {133, 133, CmdPaste}, {134, 134, CmdPasteSpecial},
    {135, 135, CmdFillDown}, {136, 136, CmdFillRight}, {137, 137, CmdFillUp}, {138, 138, CmdFillLeft},
    {139, 139, CmdFillSeries},
    {140, 140, CmdClearAll}, {141, 141, CmdClearFormats},
    {142, 142, CmdClearContents}, {143, 143, CmdClearComments}, {144, 144, CmdDelete}, {145, 145, CmdDeleteSheet},
    {146, 146, CmdMoveCopySheet},
    {147, 147, CmdFind}, {148, 148, CmdReplace}, {149, 149, CmdGoTo},
    {150, 150, CmdEditCell},
    {160, 160, CmdInsertCells}, {161, 161, CmdInsertRows}, {162, 162, CmdInsertColumns}, {163, 163, CmdInsertWorksheet},
    {164, 164, CmdInsertChartSheet},
    {165, 165, CmdInsertChartObject}, {166, 166, CmdInsertMacroSheet}, {167, 167, CmdInsertFunction}, {389, 389, CmdInsertFunction},
    {168, 168, CmdDefineName}, {169, 169, CmdInsertComment}, {172, 184, CmdInsertObject},
    {170, 170, CmdEnterDate}, {171, 171, CmdEnterTime},
    {390, 390, CmdFormatCells},
    {391, 391, CmdRowHeight}, {392, 392, CmdRowAutoFit}, {393, 393, CmdHideRows}, {394, 394, CmdUnhideRows},
    {395, 395, CmdColumnWidth}, {396, 396, CmdColumnAutoFit}, {397, 397, CmdHideColumns},
    {398, 398, CmdUnhideColumns}, {399, 399, CmdStandardWidth},
    {400, 400, CmdRenameSheet}, {401, 401, CmdHideSheet}, {402, 402, CmdUnhideSheet},
    {403, 403, CmdToggleGridlines}, {404, 404, CmdToggleHeaders}, {405, 408, CmdZoomPreset},
    {409, 409, CmdZoomOther}, {410, 410, CmdProtectSheet}, {411, 411, CmdToggleFormulas},
    {412, 412, CmdSheetTabColor},
    {413, 413, CmdToggleVerticalScrollBar}, {414, 414, CmdToggleHorizontalScrollBar}, {415, 415, CmdToggleSheetTabs},
    {416, 416, CmdToggleToolbar}, {417, 417, CmdToggleFormulaBar}, {418, 418, CmdToggleStatusBar},
    {419, 419, CmdConditionalFormatting}, {420, 420, CmdFreezePanes},
    {421, 421, CmdSort}, {422, 422, CmdAutoFilter}, {423, 423, CmdShowAllFilter},
    {424, 424, CmdAdvancedFilter}, {425, 425, CmdDataForm}, {426, 426, CmdDataValidation}, {427, 427, CmdGoalSeek},
};

TEST_F(WindowTablesTest, CommandTableHoldsTheHundredAndOneIdsInOrder)
{
    int row = 0;
    for (const CommandRow& expected : ExpectedCommands) {
        // The row counter runs on across spans and is not reset. Ids 110 to 114 and 117 take rows
        // 0 to 5, 118 to 126 take rows 6 to 14, and 127 lands on row 15.
        for (int id = expected.first; id <= expected.last; id++, row++) {
            SCOPED_TRACE(id);
            // Stops before CommandTable is read past its end if more ids are expected than it
            // holds.
            ASSERT_LT(row, COMMAND_COUNT);
            EXPECT_EQ(CommandTable[row].id, id);
            EXPECT_EQ(CommandTable[row].handler, expected.handler);
            // The lookup must return this very entry, not merely an equal one. If an id stood in
            // the table twice, one of its two rows would fail here.
            EXPECT_EQ(FindCommand((WORD)id), &CommandTable[row]);
        }
    }
    // Catches the opposite case, a table with entries left over after the last expected id.
    EXPECT_EQ(row, COMMAND_COUNT);
    // An id without a table entry must give NULL rather than a neighbouring entry.
    EXPECT_EQ(FindCommand(IDM_WINDOW_FIRST), (const CommandEntry*)NULL);
}

// The flags decide how key is read: with FVIRTKEY it is a virtual key, without it a character
// code. So {0, 3, 132} is Ctrl+C, C being the third letter, and leads to CmdCopy. Ctrl+H is a
// virtual key entry; as a character its code would be 8, which Backspace also produces.
struct AcceleratorRow {
    BYTE flags;
    WORD key;
    WORD command;
};
// Character entries carry the control character that Ctrl with the letter gives.
static const AcceleratorRow ExpectedAccelerators[] = {
    {0, 3, 132}, {0, 4, 135}, {0, 5, 150}, {0, 6, 147}, {0, 7, 149}, {0, 14, 110}, {0, 15, 111},
    {0, 16, 117}, {0, 18, 136}, {0, 19, 113}, {0, 22, 133}, {0, 24, 131}, {0, 26, 130},
    {FVIRTKEY | FCONTROL, '1', 390},
    {FVIRTKEY | FCONTROL, 'H', 148},
    {FVIRTKEY | FCONTROL, VK_OEM_1, 170},
    {FVIRTKEY | FCONTROL | FSHIFT, VK_OEM_1, 171},
    {FVIRTKEY | FCONTROL, VK_OEM_PERIOD, 171},
};

TEST_F(WindowTablesTest, AcceleratorTableHoldsTheEighteenKeys)
{
    ASSERT_NE(Application.accelerators, (HACCEL)NULL);
    // Larger than the expected table, so surplus entries show up as a count above 18 instead of
    // being cut off unnoticed.
    ACCEL entries[32];
    int count = CopyAcceleratorTableW(Application.accelerators, entries, 32);
    // Also bounds the index into ExpectedAccelerators, so this number and that array must change
    // together.
    ASSERT_EQ(count, 18);
    for (int i = 0; i < count; i++) {
        SCOPED_TRACE(i);
        // Bit 0x80, which accelerator resources use to mark their last entry, is masked out. An
        // entry read as 0x89 thus compares as 0x09, FVIRTKEY with FCONTROL.
        EXPECT_EQ(entries[i].fVirt & ~0x80, ExpectedAccelerators[i].flags);
        EXPECT_EQ(entries[i].key, ExpectedAccelerators[i].key);
        EXPECT_EQ(entries[i].cmd, ExpectedAccelerators[i].command);
    }
}

// The text includes the tab and the shortcut shown after it. That part is only a label; the key
// itself comes from the accelerator table.
struct MenuItemRow {
    UINT id;
    const wchar_t* text;
};
// Lists only items that carry a command, not the popups that hold them. Ids 119 to 126, 150, 170,
// 171 and 389 have command rows but no item here, while 430 is an item without a command row.
// Texts may repeat, as with 393, 397 and 401, so the id tells items apart.
static const MenuItemRow ExpectedMenuItems[] = {
    {110, L"새 파일\tCtrl+N"}, {111, L"열기...\tCtrl+O"}, {118, L"X"}, {112, L"닫기"}, {113, L"저장\tCtrl+S"},
    {114, L"다른 이름으로 저장..."}, {430, L"X"}, {117, L"인쇄...\tCtrl+P"}, {127, L"끝내기\tAlt+F4"},
    {130, L"취소\tCtrl+Z"}, {131, L"잘라내기\tCtrl+X"}, {132, L"복사\tCtrl+C"}, {133, L"붙여넣기\tCtrl+V"},
    {134, L"선택하여 붙여넣기..."}, {135, L"아래로\tCtrl+D"}, {136, L"오른쪽으로\tCtrl+R"}, {137, L"위쪽으로"},
    {138, L"왼쪽으로"}, {139, L"연속 데이터..."}, {140, L"모두"}, {141, L"서식"}, {142, L"내용\tDel"},
    {143, L"메모"}, {144, L"X"}, {145, L"시트 삭제"}, {146, L"시트 이동/복사..."}, {147, L"찾기...\tCtrl+F"},
    {148, L"바꾸기...\tCtrl+H"}, {149, L"이동...\tCtrl+G"}, {160, L"X"}, {161, L"행"}, {162, L"열"},
    {163, L"워크시트"}, {164, L"시트"}, {165, L"개체"}, {166, L"매크로"}, {167, L"함수..."}, {168, L"정의..."},
    {169, L"X"}, {172, L"레이블"}, {173, L"그룹 상자"}, {174, L"단추"}, {175, L"확인란"}, {176, L"옵션 단추"},
    {177, L"목록 상자"}, {178, L"드롭 다운"}, {179, L"스크롤 막대"}, {180, L"회전자"}, {181, L"선"},
    {182, L"직사각형"}, {183, L"타원"}, {184, L"텍스트 상자"}, {390, L"X"}, {391, L"높이..."}, {392, L"자동"},
    {393, L"숨기기"}, {394, L"숨기기 취소"}, {395, L"너비..."}, {396, L"선택한 열에 맞게"}, {397, L"숨기기"},
    {398, L"숨기기 취소"}, {399, L"표준 너비..."}, {400, L"이름 바꾸기..."}, {401, L"숨기기"},
    {402, L"숨기기 취소..."}, {403, L"눈금선"}, {404, L"행/열 머리글"}, {405, L"75%"}, {406, L"100%"},
    {407, L"150%"}, {408, L"200%"}, {409, L"기타..."}, {410, L"보호"}, {411, L"수식"}, {412, L"시트 탭 색..."},
    {413, L"세로 스크롤 막대"}, {414, L"가로 스크롤 막대"}, {415, L"시트 탭"}, {416, L"도구 모음"},
    {417, L"수식 입력줄"}, {418, L"상태 표시줄"}, {419, L"조건부 서식..."}, {420, L"틀 고정"},
    {421, L"정렬..."}, {422, L"자동 필터"}, {423, L"모두 표시"}, {424, L"고급 필터..."},
    {425, L"레코드 관리..."}, {426, L"유효성 검사..."}, {427, L"목표값 찾기..."},
};

// Every command item of the menu, depth first, in menu order.
static void CollectMenuItems(HMENU menu, std::vector<UINT>* ids)
{
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; i++) {
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        // Only the fields named in this mask are filled in, and the branch below needs all three.
        info.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE;
        GetMenuItemInfoW(menu, (UINT)i, TRUE, &info);
        // A popup adds no id of its own; its items are inserted at its place, which gives the
        // depth-first order. Separators are dropped.
        if (info.hSubMenu) CollectMenuItems(info.hSubMenu, ids);
        else if (!(info.fType & MFT_SEPARATOR)) ids->push_back(info.wID);
    }
}

TEST_F(WindowTablesTest, MenuHoldsEveryItemWithItsKoreanText)
{
    HMENU menu = GetMenu(MainChildWindows.main);
    ASSERT_NE(menu, (HMENU)NULL);
    static const wchar_t* const Titles[] = {L"파일", L"편집", L"삽입", L"서식"};
    // Popup titles have no command id, so they are read by position, and the count must be right
    // before the loop relies on it.
    ASSERT_EQ(GetMenuItemCount(menu), 4);
    for (int i = 0; i < 4; i++) {
        WCHAR text[64];
        GetMenuStringW(menu, (UINT)i, text, 64, MF_BYPOSITION);
        EXPECT_STREQ(text, Titles[i]);
    }
    std::vector<UINT> ids;
    CollectMenuItems(menu, &ids);
    // Guards the indexing of ExpectedMenuItems below.
    ASSERT_EQ(ids.size(), sizeof ExpectedMenuItems / sizeof ExpectedMenuItems[0]);
    for (size_t i = 0; i < ids.size(); i++) {
        const MenuItemRow& row = ExpectedMenuItems[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(ids[i], row.id);
        WCHAR text[128];
        // A search by command also descends into the popups, so the menu bar's handle is enough.
        // It uses the expected id, not ids[i], so an item that is merely out of order fails on its
        // id but not on its text.
        GetMenuStringW(menu, row.id, text, 128, MF_BYCOMMAND);
        EXPECT_STREQ(text, row.text);
    }
}

}  // namespace
