// The main window procedure and its message table, with the small handlers
// that belong to the frame: closing, commands, help, notifications, focus,
// size and timers. CellvaneWndProc.
#include "window/cell_entry.h"
#include "window/drag_operations.h"
#include "window/grid_painting.h"
#include "window/main_window.h"
#include "window/menu_state.h"
#include "window/view_layout.h"
#include "objects/controls.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "resources/resource_ids.h"

#include <commctrl.h>
#include <shellapi.h>
#include <string.h>
#include <wchar.h>

MainTimerRecord MainTimers;

// Closes the workbooks, the current one first, each with its save question;
// a workbook the user keeps open stops the close and the program runs on.
static LRESULT MainOnClose(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)window, (void)message, (void)wParam, (void)lParam;
    while (OpenWorkbooks.count > 0) {
        if (CloseWorkbook()) return 0;
    }
    FreeAndNull(&OpenWorkbooks.books);
    PostQuitMessage(0);
    return 0;
}

static LRESULT MainOnCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)window, (void)message;
    WORD id = LOWORD(wParam);
    EndModeOff();
    // Child notifications (the formula bar's edit notifications) carry their
    // window in lParam and never reach the command table.
    if (lParam == 0 || (HWND)lParam == MainChildWindows.toolbar) {
        const CommandEntry* entry = FindCommand(id);
        if (entry) {
            if (entry->handler) entry->handler(wParam);
            return 0;
        }
    }
    int book = (int)id - IDM_WINDOW_FIRST;
    if (book >= 0 && book < OpenWorkbooks.count) SwitchWorkbook(book);
    return 0;
}

// The help file is looked for beside the program, not in the current
// directory, which File > Open can move anywhere.
static LRESULT MainOnHelp(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)message, (void)wParam, (void)lParam;
    WCHAR path[MAX_PATH + 16];
    DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 0;
    WCHAR* slash = wcsrchr(path, L'\\');
    WCHAR* name = slash ? slash + 1 : path;
    wcscpy(name, L"Cv8Help.htm");
    ShellExecuteW(window, NULL, path, NULL, NULL, 0);
    return 0;
}

// The tooltip texts of the toolbar's buttons, by command.
static const struct {
    int command;
    UINT text;
} ToolbarTips[] = {
    {IDM_NEW, IDS_TIP_NEW},     {IDM_OPEN, IDS_TIP_OPEN},   {IDM_SAVE, IDS_TIP_SAVE},
    {IDM_CUT, IDS_TIP_CUT},     {IDM_COPY, IDS_TIP_COPY},   {IDM_PASTE, IDS_TIP_PASTE},
    {IDM_UNDO, IDS_TIP_UNDO},   {IDM_AUTOSUM, IDS_TIP_AUTOSUM}, {IDM_INSERT_FUNCTION, IDS_TIP_FUNCTION_WIZARD},
};

// Fills the tooltip request for the button: ANSI text for TTN_NEEDTEXTA (at
// most 39 bytes), else UTF-16. The buffers outlive the handler, as the tooltip needs.
static void FillToolbarTip(NMHDR* header)
{
    static char ansi[40];
    static WCHAR wide[40];
    const WCHAR* text = NULL;
    for (const auto& tip : ToolbarTips) {
        if ((UINT_PTR)tip.command == header->idFrom) text = LoadUiString(tip.text);
    }
    if (!text) return;
    if (header->code == TTN_NEEDTEXTA) {
        NMTTDISPINFOA* info = (NMTTDISPINFOA*)header;
        char whole[256];
        if (WideCharToMultiByte(CP_ACP, 0, text, -1, whole, sizeof whole, NULL, NULL) <= 0) whole[0] = 0;
        // At most 39 bytes, cut before a character that does not fit whole.
        int length = 0;
        while (whole[length]) {
            int size = IsDBCSLeadByte((BYTE)whole[length]) && whole[length + 1] ? 2 : 1;
            if (length + size > (int)sizeof ansi - 1) break;
            length += size;
        }
        memcpy(ansi, whole, (size_t)length);
        ansi[length] = 0;
        info->lpszText = ansi;
    } else {
        NMTTDISPINFOW* info = (NMTTDISPINFOW*)header;
        lstrcpynW(wide, text, 40);
        info->lpszText = wide;
    }
}

static LRESULT MainOnNotify(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)window, (void)message, (void)wParam;
    NMHDR* header = (NMHDR*)lParam;
    if (!header) return 0;
    if (header->code == RBN_HEIGHTCHANGE && header->hwndFrom == MainChildWindows.rebar) {
        LayoutMainView();
    } else if (header->code == TTN_NEEDTEXTA || header->code == TTN_NEEDTEXTW) {
        FillToolbarTip(header);
    } else if ((header->code == NM_RCLICK || header->code == NM_DBLCLK) &&
               header->hwndFrom == FrameChildWindows.statusBar) {
        DWORD position = GetMessagePos();
        ShowAutoCalcMenu(POINT{(short)LOWORD(position), (short)HIWORD(position)});
    }
    return 0;
}

static LRESULT MainOnSetFocus(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)window, (void)message, (void)wParam, (void)lParam;
    if (EditMode != EDIT_NONE && MainChildWindows.formulaBar) SetFocus(MainChildWindows.formulaBar);
    return 0;
}

static LRESULT MainOnSize(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)window, (void)message, (void)lParam;
    if (wParam == SIZE_MINIMIZED) return 0;
    LayoutMainView();
    LayoutStatusBarParts();
    if (OpenWorkbooks.count > 0) ScrollSheetTabStrip();
    return 0;
}

// Timer 2: the comment of the active cell, shown while the button is held on it.
static void ShowActiveCellComment()
{
    Sheet* sheet = ActiveSheet();
    if (!sheet || sheet->kind == SK_CHART) return;
    CellRange cell = {sheet->grid.activeCell.row, sheet->grid.activeCell.column, sheet->grid.activeCell.row,
                      sheet->grid.activeCell.column};
    RECT rect;
    GetRangePixelRect(OpenWorkbooks.books[OpenWorkbooks.current].activeSheet, &cell, &rect);
    POINT none = {0, 0};
    ApplyObjectOpInPanes(OBJECT_OP_SHOW_COMMENT, NULL, OpenWorkbooks.books[OpenWorkbooks.current].activeSheet, -1,
                         &rect, none);
}

static LRESULT MainOnTimer(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)message, (void)lParam;
    switch (wParam) {
    case AUTO_SCROLL_TIMER:
        SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MainTimers.autoScrollPoint);
        break;
    case COMMENT_TIMER:
        KillTimer(window, COMMENT_TIMER);
        MainTimers.commentTimerOn = 0;
        ShowActiveCellComment();
        break;
    case SPINNER_TIMER:
    case SCROLL_BAR_TIMER:
    case LIST_BOX_TIMER: {
        DWORD position = GetMessagePos();
        POINT pointer = {(short)LOWORD(position), (short)HIWORD(position)};
        ScreenToClient(window, &pointer);
        TickControlRepeat(wParam, pointer);
        break;
    }
    default:
        break;
    }
    return 0;
}

// A message without a handler goes to the default window procedure, which
// shows nothing and changes nothing of the model.
// clang-format off
const MainMessageEntry MainMessageTable[MAIN_MESSAGE_COUNT] = {
    // message              handler
    {WM_CAPTURECHANGED,     MainOnCaptureChanged},
    {WM_CHAR,               MainOnChar},
    {WM_CLOSE,              MainOnClose},
    {WM_COMMAND,            MainOnCommand},
    {WM_HELP,               MainOnHelp},
    {WM_HSCROLL,            MainOnHScroll},
    {WM_INITMENUPOPUP,      MainOnInitMenuPopup},
    {WM_KEYDOWN,            MainOnKeyDown},
    {WM_LBUTTONDBLCLK,      MainOnLButtonDblClk},
    {WM_LBUTTONDOWN,         MainOnLButtonDown},
    {WM_LBUTTONUP,           MainOnLButtonUp},
    {WM_MOUSEMOVE,           MainOnMouseMove},
    {WM_MOUSEWHEEL,          MainOnMouseWheel},
    {WM_NOTIFY,             MainOnNotify},
    {WM_PAINT,              MainOnPaint},
    {WM_RBUTTONDOWN,         MainOnRButtonDown},
    {WM_SETFOCUS,           MainOnSetFocus},
    {WM_SIZE,               MainOnSize},
    {WM_TIMER,              MainOnTimer},
    {WM_VSCROLL,            MainOnVScroll},
};
// clang-format on

// Asks the thread's dialogs and message boxes owned by the main window to close.
static BOOL CALLBACK CloseOwnedDialog(HWND dialog, LPARAM owner)
{
    WCHAR name[16];
    if (GetWindow(dialog, GW_OWNER) == (HWND)owner && GetClassNameW(dialog, name, 16) &&
        lstrcmpW(name, L"#32770") == 0) {
        PostMessageW(dialog, WM_CLOSE, 0, 0);
    }
    return TRUE;
}

// While a load, save or close holds the open workbooks, a close and the
// menu and toolbar commands (any of which may free or switch workbooks) wait for the hold to
// end; a close also asks the boxes and dialogs in the way to close, so that
// the operation returns and the close follows. The session cannot end then.
// 1 with *result set when the message was dealt with here.
static int KeepBackWhileHeld(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (!OpenWorkbooksHeld()) return 0;
    *result = 0;
    if (message == WM_QUERYENDSESSION) return 1;
    if (message != WM_CLOSE && message != WM_COMMAND) return 0;
    // Child notifications run no command and pass.
    if (message == WM_COMMAND && lParam != 0 && (HWND)lParam != MainChildWindows.toolbar) return 0;
    KeepBackMessage(message, wParam, lParam);
    if (message == WM_CLOSE) EnumThreadWindows(GetCurrentThreadId(), CloseOwnedDialog, (LPARAM)window);
    return 1;
}

LRESULT CALLBACK CellvaneWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT kept;
    if (KeepBackWhileHeld(window, message, wParam, lParam, &kept)) return kept;
    for (const MainMessageEntry& entry : MainMessageTable) {
        if (entry.message == message && entry.handler) return entry.handler(window, message, wParam, lParam);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
