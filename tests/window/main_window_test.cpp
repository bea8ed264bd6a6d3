// The main window as the program makes it: its children, bands and toolbar,
// the layout of the frame, and dispatch through the real loop (accelerators
// in the grid and in the formula bar, toolbar clicks, the window list, child
// notifications, sizing, tooltips, closing and the open-list click rule).
#include "tests/window/gui_test_support.h"
#include "tests/common/file_support.h"
#include "objects/controls.h"
#include "resources/resource_ids.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/drawing_objects.h"
#include "workbook/cell_blocks.h"

#include <commctrl.h>

namespace {

class MainWindowTest : public GuiTest {};

static int CountCommand(WORD id)
{
    int n = 0;
    for (const SeenCommand& seen : SeenCommands()) n += seen.id == id;
    return n;
}

static RECT ChildRect(HWND child)
{
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(NULL, MainChildWindows.main, (POINT*)&rect, 2);
    return rect;
}

static std::wstring ClassOf(HWND window)
{
    WCHAR name[64] = L"";
    GetClassNameW(window, name, 64);
    return name;
}

TEST_F(MainWindowTest, ChildrenHaveTheirClassesIdsAndSettings)
{
    struct Row {
        HWND window;
        const wchar_t* className;
        int id;
    };
    const Row rows[] = {
        {MainChildWindows.formulaBar, L"Edit", 2},
        {FrameChildWindows.verticalScroll, L"ScrollControl", 3},
        {FrameChildWindows.horizontalScroll, L"ScrollControl", 4},
        {FrameChildWindows.cornerBox, L"Static", 0xFFFF},
        {FrameChildWindows.tabArrows, UPDOWN_CLASSW, 6},
        {FrameChildWindows.statusBar, STATUSCLASSNAMEW, 11},
        {MainChildWindows.rebar, REBARCLASSNAMEW, 8},
        {MainChildWindows.toolbar, TOOLBARCLASSNAMEW, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        ASSERT_NE(row.window, (HWND)NULL);
        EXPECT_EQ(_wcsicmp(ClassOf(row.window).c_str(), row.className), 0) << ClassOf(row.window).size();
        EXPECT_EQ(GetDlgCtrlID(row.window) & 0xFFFF, row.id);
        EXPECT_TRUE(IsWindowVisible(row.window));
    }
    EXPECT_EQ(GetParent(MainChildWindows.toolbar), MainChildWindows.rebar);
    EXPECT_EQ(GetWindowLongW(FrameChildWindows.verticalScroll, GWL_STYLE) & 1, 1);
    EXPECT_EQ(GetWindowLongW(FrameChildWindows.horizontalScroll, GWL_STYLE) & 1, 0);
    int low = -1, high = -1;
    SendMessageW(FrameChildWindows.tabArrows, UDM_GETRANGE32, (WPARAM)&low, (LPARAM)&high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 2);
    EXPECT_EQ(LOWORD(SendMessageW(FrameChildWindows.tabArrows, UDM_GETPOS, 0, 0)), 1);
    EXPECT_EQ((HFONT)SendMessageW(MainChildWindows.formulaBar, WM_GETFONT, 0, 0), SharedDrawingTools.uiFont);
    WCHAR title[64];
    GetWindowTextW(MainChildWindows.main, title, 64);
    EXPECT_EQ(std::wstring(title), std::wstring(L"Cellvane - ") + CurrentWorkbook()->path);
}

TEST_F(MainWindowTest, FirstRunBandsAreToolbarThenFormulaBarOnItsOwnRow)
{
    HWND rebar = MainChildWindows.rebar;
    ASSERT_EQ(SendMessageW(rebar, RB_GETBANDCOUNT, 0, 0), 2);
    struct Row {
        UINT id;
        HWND child;
        UINT style;
    };
    const Row rows[] = {{7, MainChildWindows.toolbar, 0x84}, {9, MainChildWindows.formulaBar, 0x85}};
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        REBARBANDINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = RBBIM_ID | RBBIM_CHILD | RBBIM_STYLE | RBBIM_CHILDSIZE;
        ASSERT_TRUE(SendMessageW(rebar, RB_GETBANDINFOW, (WPARAM)i, (LPARAM)&info));
        EXPECT_EQ(info.wID, rows[i].id);
        EXPECT_EQ(info.hwndChild, rows[i].child);
        EXPECT_EQ(info.fStyle, rows[i].style);
        EXPECT_EQ(info.cyMinChild, 22u);
        EXPECT_EQ(info.cxMinChild, 0u);
    }
    // The formula bar's band breaks onto a row of its own below the toolbar.
    EXPECT_GT(ChildRect(MainChildWindows.formulaBar).top, ChildRect(MainChildWindows.toolbar).top);
}

TEST_F(MainWindowTest, ToolbarHoldsItsThirteenButtons)
{
    struct Row {
        int command;
        int image;
        int enabled;
    };
    // command 0: a separator; enabled -1: by what the clipboard holds (the layout's tests).
    static const Row rows[] = {
        {110, STD_FILENEW, 1}, {111, STD_FILEOPEN, 1}, {113, STD_FILESAVE, 1}, {0, 0, 0},
        {131, STD_CUT, 1},     {132, STD_COPY, 1},     {133, STD_PASTE, -1},   {0, 0, 0},
        {130, STD_UNDO, 0},    {0, 0, 0},              {389, 15, 1},           {167, 16, 1}, {0, 0, 0},
    };
    HWND toolbar = MainChildWindows.toolbar;
    ASSERT_EQ(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0), 13);
    for (int i = 0; i < 13; i++) {
        SCOPED_TRACE(i);
        TBBUTTON button = {};
        ASSERT_TRUE(SendMessageW(toolbar, TB_GETBUTTON, (WPARAM)i, (LPARAM)&button));
        if (rows[i].command == 0) {
            EXPECT_TRUE(button.fsStyle & TBSTYLE_SEP);
            continue;
        }
        EXPECT_EQ(button.idCommand, rows[i].command);
        EXPECT_EQ(button.iBitmap, rows[i].image);
        if (rows[i].enabled >= 0) {
            EXPECT_EQ((button.fsState & TBSTATE_ENABLED) != 0, rows[i].enabled != 0);
        }
    }
}

// The program's own two images sit on the AutoSum and function-wizard
// buttons: the black sigma and the navy f.
TEST_F(MainWindowTest, ToolbarShowsTheProgramsOwnImagesOnItsLastTwoButtons)
{
    PixelImage image;
    ASSERT_TRUE(PaintWindowIntoImage(MainChildWindows.toolbar, &image));
    struct Row {
        int command;
        uint32_t colour;
    };
    static const Row rows[] = {{IDM_AUTOSUM, 0x000000}, {IDM_INSERT_FUNCTION, 0x000080}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        RECT button = {};
        ASSERT_TRUE(SendMessageW(MainChildWindows.toolbar, TB_GETRECT, (WPARAM)row.command, (LPARAM)&button));
        int count = 0;
        for (int y = button.top; y < button.bottom && y < image.height; y++) {
            for (int x = button.left; x < button.right && x < image.width; x++) count += image.At(x, y) == row.colour;
        }
        EXPECT_GE(count, 20);
    }
}

TEST_F(MainWindowTest, FrameChildrenLineTheGridArea)
{
    RECT client;
    GetClientRect(MainChildWindows.main, &client);
    RECT status = ChildRect(FrameChildWindows.statusBar);
    RECT vertical = ChildRect(FrameChildWindows.verticalScroll);
    RECT horizontal = ChildRect(FrameChildWindows.horizontalScroll);
    RECT corner = ChildRect(FrameChildWindows.cornerBox);
    RECT arrows = ChildRect(FrameChildWindows.tabArrows);
    RECT area;
    GetSheetAreaRect(&area);
    EXPECT_EQ(status.bottom, client.bottom);
    EXPECT_EQ(status.right, client.right);
    EXPECT_EQ(vertical.right, client.right);
    EXPECT_EQ(vertical.top, area.top);
    EXPECT_EQ(vertical.bottom, horizontal.top);
    EXPECT_EQ(horizontal.bottom, status.top);
    EXPECT_EQ(horizontal.left, client.right / 2);
    EXPECT_EQ(horizontal.right, vertical.left);
    EXPECT_EQ(corner.left, vertical.left);
    EXPECT_EQ(corner.top, horizontal.top);
    EXPECT_EQ(arrows.left, 0);
    EXPECT_EQ(arrows.top, horizontal.top);
    EXPECT_EQ(arrows.right, 2 * GetSystemMetrics(SM_CXHSCROLL));
}

// A rebar that changes height lays the window out again below it.
TEST_F(MainWindowTest, RebarHeightChangeMovesTheGridAreaTop)
{
    HWND rebar = MainChildWindows.rebar;
    int formulaBand = (int)SendMessageW(rebar, RB_IDTOINDEX, 9, 0);
    ASSERT_GE(formulaBand, 0);
    int before = ChildRect(FrameChildWindows.verticalScroll).top;
    // The layout hides the band by its switch; the rebar's height change lays the window out.
    BarSettings.formulaBarShown = 0;
    LayoutMainWindow();
    PumpMessages();
    RECT area;
    GetSheetAreaRect(&area);
    EXPECT_LT(area.top, before);
    EXPECT_EQ(ChildRect(FrameChildWindows.verticalScroll).top, area.top);
    BarSettings.formulaBarShown = 1;
    LayoutMainWindow();
    PumpMessages();
    EXPECT_EQ(ChildRect(FrameChildWindows.verticalScroll).top, before);
}

TEST_F(MainWindowTest, MinimisingDoesNotLayOutAndRestoringDoes)
{
    HWND vertical = FrameChildWindows.verticalScroll;
    RECT placed = ChildRect(vertical);
    MoveWindow(vertical, 0, 0, 10, 10, FALSE);
    RECT client;
    GetClientRect(MainChildWindows.main, &client);
    SendMessageW(MainChildWindows.main, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_EQ(ChildRect(vertical).left, 0);
    SendMessageW(MainChildWindows.main, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    RECT restored = ChildRect(vertical);
    EXPECT_EQ(restored.left, placed.left);
    EXPECT_EQ(restored.top, placed.top);
    EXPECT_EQ(restored.bottom, placed.bottom);
}

TEST_F(MainWindowTest, AcceleratorsReachTheirCommandsFromTheGridAndTheFormulaBar)
{
    struct Row {
        const char* name;
        UINT key;
        int modifiers;
        WORD command;
    };
    static const Row rows[] = {
        {"Ctrl+S", 'S', KEY_CTRL, 113},          {"Ctrl+Z", 'Z', KEY_CTRL, 130},
        {"Ctrl+1", '1', KEY_CTRL, 390},          {"Ctrl+H", 'H', KEY_CTRL, 148},
        {"Ctrl+;", VK_OEM_1, KEY_CTRL, 170},     {"Ctrl+Shift+;", VK_OEM_1, KEY_CTRL | KEY_SHIFT, 171},
        {"Ctrl+.", VK_OEM_PERIOD, KEY_CTRL, 171},
    };
    // Ctrl+S saves to a file of the workbook's own, without a dialog.
    TemporaryFolder folder;
    std::wstring path = folder.Path(L"keys.xls");
    FreeAndNull(&CurrentWorkbook()->path);
    ASSERT_EQ(DupString(&CurrentWorkbook()->path, path.c_str()), 1);
    HWND places[] = {MainChildWindows.main, MainChildWindows.formulaBar};
    // Ctrl+1 opens the Format Cells sheet and Ctrl+H the replace dialog, from either place.
    ExpectDialogs({{L"셀 서식", IDCANCEL}, {L"찾기", IDCANCEL}, {L"셀 서식", IDCANCEL}, {L"찾기", IDCANCEL}});
    for (HWND place : places) {
        for (const Row& row : rows) {
            SCOPED_TRACE(::testing::Message() << row.name << (place == MainChildWindows.main ? " in the grid" : " in the formula bar"));
            SetFocus(place);
            int before = CountCommand(row.command);
            Key(row.key, row.modifiers);
            EXPECT_EQ(CountCommand(row.command), before + 1);
        }
    }
    // A plain letter is no command: it starts an entry, whose edit
    // notifications come from the formula bar.
    SetFocus(MainChildWindows.main);
    auto commands = [] {
        size_t count = 0;
        for (const SeenCommand& seen : SeenCommands()) count += (HWND)seen.source != MainChildWindows.formulaBar;
        return count;
    };
    size_t seen = commands();
    Key('S');
    EXPECT_EQ(commands(), seen);
    Key(VK_ESCAPE);
}

static POINT ButtonCentre(int command)
{
    RECT rect = {};
    SendMessageW(MainChildWindows.toolbar, TB_GETRECT, (WPARAM)command, (LPARAM)&rect);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

TEST_F(MainWindowTest, ToolbarClicksRunTheCommandAndTheDisabledUndoButtonDoesNothing)
{
    // A workbook never saved is saved through the Save As dialog.
    ExpectDialogs({{L"", IDCANCEL}});
    POINT save = ButtonCentre(IDM_SAVE);
    Click(MainChildWindows.toolbar, save.x, save.y);
    ASSERT_EQ(CountCommand(IDM_SAVE), 1);
    EXPECT_EQ((HWND)SeenCommands().back().source, MainChildWindows.toolbar);
    POINT undo = ButtonCentre(IDM_UNDO);
    Click(MainChildWindows.toolbar, undo.x, undo.y);
    EXPECT_EQ(CountCommand(IDM_UNDO), 0);
}

TEST_F(MainWindowTest, WindowListCommandsSwitchToAnOpenWorkbookOnly)
{
    ASSERT_TRUE(CreateWorkbook(NULL));
    ASSERT_TRUE(CreateWorkbook(NULL));
    ASSERT_EQ(OpenWorkbooks.count, 3);
    SwitchWorkbook(0);
    SendMessageW(MainChildWindows.main, WM_COMMAND, IDM_WINDOW_FIRST + 2, 0);
    EXPECT_EQ(OpenWorkbooks.current, 2);
    SendMessageW(MainChildWindows.main, WM_COMMAND, IDM_WINDOW_FIRST + 1, 0);
    EXPECT_EQ(OpenWorkbooks.current, 1);
    SendMessageW(MainChildWindows.main, WM_COMMAND, IDM_WINDOW_FIRST + 3, 0);
    EXPECT_EQ(OpenWorkbooks.current, 1);
    EXPECT_EQ(OpenWorkbooks.count, 3);
}

TEST_F(MainWindowTest, ToolbarTooltipsComeInTheAnsiCodePage)
{
    struct Row {
        UINT id;
        const wchar_t* text;
    };
    static const Row rows[] = {{110, L"새 파일"}, {111, L"열기"},      {113, L"저장"},
                               {131, L"잘라내기"}, {132, L"복사"},     {133, L"붙여넣기"},
                               {130, L"취소"},    {389, L"자동 합계"}, {167, L"함수 마법사"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        NMTTDISPINFOA info = {};
        info.hdr.hwndFrom = MainChildWindows.toolbar;
        info.hdr.idFrom = row.id;
        info.hdr.code = TTN_NEEDTEXTA;
        SendMessageW(MainChildWindows.main, WM_NOTIFY, 0, (LPARAM)&info);
        ASSERT_NE(info.lpszText, (char*)NULL);
        WCHAR wide[64] = L"";
        MultiByteToWideChar(CP_ACP, 0, info.lpszText, -1, wide, 64);
        EXPECT_STREQ(wide, row.text);
    }
}

TEST_F(MainWindowTest, CloseFreesEveryWorkbookAndPostsQuitWithZero)
{
    ASSERT_TRUE(CreateWorkbook(NULL));
    PostMessageW(MainChildWindows.main, WM_CLOSE, 0, 0);
    int code = -1;
    ASSERT_TRUE(PumpUntil([] { return QuitMessageSeen(NULL) != 0; }));
    QuitMessageSeen(&code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(OpenWorkbooks.count, 0);
    EXPECT_EQ(OpenWorkbooks.books, (Workbook*)NULL);
    EXPECT_TRUE(IsWindow(MainChildWindows.main));
}

// A window that counts the presses dispatched to it.
static int ProbePresses;
static LRESULT CALLBACK ProbeWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN) ProbePresses++;
    return DefWindowProcW(window, message, wParam, lParam);
}

// Opens a stand-in for a drop-down list over object `index`: a pop-up whose
// one window word holds the object's index.
static HWND OpenStandInList(int index)
{
    HWND list = CreateWindowExW(0, L"ArrowPickerList", L"", WS_POPUP | WS_VISIBLE, 400, 300, 60, 60,
                                MainChildWindows.main, NULL, GetModuleHandleW(NULL), NULL);
    if (list) SetWindowLongPtrW(list, 0, index);
    ComboList.window = list;
    ComboList.sheet = CurrentWorkbook()->activeSheet;
    ComboList.workbook = OpenWorkbooks.current;
    return list;
}

// The list belongs to its workbook's sheet: a switch by a key closes it and
// lets its drop-down go, and an index that no longer names an object is left alone.
TEST_F(MainWindowTest, ASheetSwitchClosesAnOpenListAndAStaleIndexIsChecked)
{
    ASSERT_TRUE(InsertSheet(1, L"Second", SK_WORKSHEET, SHEET_NO_UNDO));
    ActivateSheet(0);
    DrawingObject dropDown = {};
    dropDown.type = OT_DROP_DOWN;
    int index = AppendDrawingObject(0, &dropDown, OBJECT_KEEP_RECT);
    ASSERT_GE(index, 0);
    ActiveSheet()->grid.objects[index].pressedPart = 1;
    HWND list = OpenStandInList(index);
    ASSERT_NE(list, (HWND)NULL);
    SetFocus(MainChildWindows.main);
    Key(VK_NEXT, KEY_CTRL);
    EXPECT_EQ(CurrentWorkbook()->activeSheet, 1);
    EXPECT_FALSE(IsWindow(list));
    EXPECT_EQ(ComboList.window, (HWND)NULL);
    EXPECT_EQ(CurrentWorkbook()->sheets[0]->grid.objects[index].pressedPart, 0);

    list = OpenStandInList(99);
    HWND other = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 100, 200, 50, 50,
                                 MainChildWindows.main, NULL, GetModuleHandleW(NULL), NULL);
    Click(other, 10, 10);
    EXPECT_FALSE(IsWindow(list));
    EXPECT_EQ(ComboList.window, (HWND)NULL);
    DestroyWindow(other);
}

TEST_F(MainWindowTest, PressOutsideAnOpenListOnlyClosesItAndClearsThePressedPart)
{
    WNDCLASSW probeClass = {};
    probeClass.lpfnWndProc = ProbeWndProc;
    probeClass.hInstance = GetModuleHandleW(NULL);
    probeClass.lpszClassName = L"CellvaneTestProbe";
    RegisterClassW(&probeClass);
    HWND probe = CreateWindowExW(0, L"CellvaneTestProbe", L"", WS_CHILD | WS_VISIBLE, 100, 200, 50, 50,
                                 MainChildWindows.main, NULL, GetModuleHandleW(NULL), NULL);
    ASSERT_NE(probe, (HWND)NULL);
    DrawingObject dropDown = {};
    dropDown.type = OT_DROP_DOWN;
    int index = AppendDrawingObject(0, &dropDown, OBJECT_KEEP_RECT);
    ASSERT_GE(index, 0);
    DrawingObject* object = &ActiveSheet()->grid.objects[index];

    object->pressedPart = 1;
    HWND list = OpenStandInList(index);
    ASSERT_NE(list, (HWND)NULL);
    ProbePresses = 0;
    Click(probe, 10, 10);
    EXPECT_EQ(ProbePresses, 0);
    EXPECT_FALSE(IsWindow(list));
    EXPECT_EQ(ComboList.window, (HWND)NULL);
    EXPECT_EQ(object->pressedPart, 0);
    // With no list open the next press acts normally.
    Click(probe, 10, 10);
    EXPECT_EQ(ProbePresses, 1);

    // A press on the title bar or the menu bar also only closes the list.
    static const WPARAM places[] = {HTCAPTION, HTMENU};
    for (WPARAM place : places) {
        SCOPED_TRACE(place);
        object->pressedPart = 1;
        list = OpenStandInList(index);
        PostMessageW(MainChildWindows.main, WM_NCLBUTTONDOWN, place, MAKELPARAM(5, 5));
        PumpMessages();
        EXPECT_FALSE(IsWindow(list));
        EXPECT_EQ(object->pressedPart, 0);
    }

    // A press inside the list is the list's own.
    list = OpenStandInList(index);
    RECT inside;
    GetWindowRect(list, &inside);
    SetCursorPos(inside.left + 5, inside.top + 5);
    PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PumpMessages();
    EXPECT_TRUE(IsWindow(list));
    EXPECT_EQ(ComboList.window, list);
    DestroyWindow(list);
    ComboList.window = NULL;
    DestroyWindow(probe);
}

// The formula bar's edit notifications carry its handle and never reach the
// command table, even when their word equals a command id.
TEST_F(MainWindowTest, ChildNotificationsNeverReachTheCommandTable)
{
    ASSERT_EQ(1, SetCellFromText(-1, 0, 0, L"before", 0, CELL_FIT_NONE));
    SheetRange a1 = {0, {0, 0, 0, 0}};
    ASSERT_EQ(1, PushRangeUndo(UNDO_ENTRY, &a1));
    SendMessageW(MainChildWindows.main, WM_COMMAND, MAKEWPARAM(IDM_UNDO, EN_CHANGE), (LPARAM)MainChildWindows.formulaBar);
    EXPECT_EQ(UndoStack.count, 1);
    SendMessageW(MainChildWindows.main, WM_COMMAND, IDM_UNDO, 0);
    EXPECT_EQ(UndoStack.count, 0);
}

// The loop is a wide one: a Korean character typed into the formula bar
// arrives whole, not as two bytes of the ANSI code page.
TEST_F(MainWindowTest, KoreanTextTypedIntoTheFormulaBarArrivesWhole)
{
    SetFocus(MainChildWindows.formulaBar);
    SetWindowTextWide(MainChildWindows.formulaBar, L"");
    Type(L"한글 =A1");
    WCHAR text[64];
    GetWindowTextWide(MainChildWindows.formulaBar, text, 64);
    EXPECT_STREQ(text, L"한글 =A1");
    SetWindowTextWide(MainChildWindows.formulaBar, L"");
}

}  // namespace

namespace {

class RepeatTimerTest : public GuiTest {};

static void PointAt(POINT client)
{
    ClientToScreen(MainChildWindows.main, &client);
    SetCursorPos(client.x, client.y);
}

// Timer 3 reads the pointer from the message position: held on the upper
// half of the spinner it steps up to the maximum; moved off, it pauses
// without stopping; back on the lower half nothing changes (the pressed part
// is the upper arrow).
TEST_F(RepeatTimerTest, HeldSpinnerStepsUpToItsMaximumOnlyWhileThePointerIsOnIt)
{
    DrawingObject spinner = {};
    spinner.type = OT_SPINNER;
    spinner.minimum = 0;
    spinner.maximum = 4;
    spinner.increment = 2;
    spinner.value = 0;
    spinner.pressedPart = 1;
    int index = AppendDrawingObject(0, &spinner, OBJECT_KEEP_RECT);
    ASSERT_GE(index, 0);
    RECT rect = {200, 200, 220, 240};
    PointAt({210, 205});
    PressControl(index, &rect, SPINNER_TIMER, 250);
    const DrawingObject* held = &ActiveSheet()->grid.objects[index];
    ASSERT_TRUE(PumpUntil([&] { return held->value == 4; }));
    PumpMessages(300);
    EXPECT_EQ(held->value, 4);
    ActiveSheet()->grid.objects[index].value = 0;
    PointAt({400, 400});
    PumpMessages(400);
    EXPECT_EQ(held->value, 0);
    EXPECT_EQ(PressedControl.timer, (UINT_PTR)SPINNER_TIMER);
    PointAt({210, 235});
    PumpMessages(400);
    EXPECT_EQ(held->value, 0);
    PointAt({210, 205});
    EXPECT_TRUE(PumpUntil([&] { return held->value == 4; }));
    KillTimer(MainChildWindows.main, SPINNER_TIMER);
    PressedControl = {-1, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0};
}

}  // namespace
