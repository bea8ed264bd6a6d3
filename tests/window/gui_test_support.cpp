// The GUI harness: one start of the real program per test process, the hooks
// that answer dialogs and observe commands, the watchdog, the loop step the
// pump runs, and the key, typing and click helpers.
#include "tests/window/gui_test_support.h"
#include "objects/controls.h"
#include "workbook/workbooks.h"
#include "resources/resource_ids.h"

#include <commctrl.h>
#include <dlgs.h>
#include <string.h>

// Starts the real program once per test process and drives it from inside its own message loops.
// Hooks on the test's thread see each dialog as it is activated, take the next script entry and
// post the button that closes it, while timers serve the dialogs that are not ready at activation.
// A test therefore hands over its script before it triggers a command, and the input helpers pump
// messages so that the effect is visible when they return. The state below is shared by hooks,
// timers and helpers, so each test's set-up resets it and its tear-down removes the hooks.
const WCHAR GuiSettingsRoot[] = L"Software\\Cellvane GUI test";
static const WCHAR GuiOptionsKey[] = L"Software\\Cellvane GUI test\\Options";
static const WCHAR GuiRecentKey[] = L"Software\\Cellvane GUI test\\Recent files";

// Entries are used from the front, one for each dialog answered; any left at tear-down fail the
// test.
static std::vector<DialogAnswer> Script;
// Holds the text of every dialog answered, scripted or not, so its size is also the count held
// against the cap.
static std::vector<std::wstring> Answered;
// The windows answered, each once: a dialog activated again (after a box of
// its own, or when a prepare step clicks its controls) keeps its one answer.
static std::vector<HWND> AnsweredWindows;
static std::vector<SeenCommand> Commands;
static HHOOK CbtHook, CallHook;
static int AnswerCap = DIALOG_ANSWER_CAP;    // dialogs this test may answer
static UINT_PTR Watchdog;
static int WatchdogDelay = 10000;
static int QuitSeen, QuitCode;

void SetDialogAnswerCap(int cap)
{
    AnswerCap = cap;
}

void ExpectDialogs(std::vector<DialogAnswer> script)
{
    Script = std::move(script);
}

const std::vector<std::wstring>& AnsweredDialogs()
{
    return Answered;
}

const std::vector<SeenCommand>& SeenCommands()
{
    return Commands;
}

static std::string Narrow(const std::wstring& text)
{
    char buffer[1024];
    // The length -1 converts the terminating zero too. Text that needs more than the buffer makes
    // the call return 0 and gives an empty string.
    if (WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, buffer, sizeof buffer, NULL, NULL) <= 0) buffer[0] = 0;
    return buffer;
}

// Message boxes and ordinary dialogs share this system window class. A longer class name is cut to
// 15 characters and so still cannot compare equal.
static int IsDialogWindow(HWND window)
{
    WCHAR name[16];
    return GetClassNameW(window, name, 16) && lstrcmpW(name, L"#32770") == 0;
}

// A message box keeps its text in the static control 0xFFFF; a dialog has its caption.
static std::wstring DialogText(HWND dialog)
{
    WCHAR text[1024] = L"";
    if (!GetDlgItemTextW(dialog, 0xFFFF, text, 1024)) GetWindowTextW(dialog, text, 1024);
    return text;
}

// Fills a file dialog's file-type list (cmb1) and name box (edt1, or the
// combo box cmb13 of other versions of the dialog) as a user would.
static void FillFileDialog(HWND dialog, const DialogAnswer& answer)
{
    HWND types = GetDlgItem(dialog, cmb1);
    // The file type counts from 1 and 0 leaves the list alone: type 3 selects index 2.
    if (answer.fileType > 0 && types) {
        SendMessageW(types, CB_SETCURSEL, (WPARAM)(answer.fileType - 1), 0);
        // CB_SETCURSEL sends no notifications, so the two that a user's choice would cause are
        // sent by hand; without them the dialog would not learn of the new type.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), (LPARAM)types);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), (LPARAM)types);
    }
    HWND name = GetDlgItem(dialog, edt1);
    if (!name) name = GetDlgItem(dialog, cmb13);
    if (!answer.fileName.empty()) {
        EXPECT_NE(name, (HWND)NULL) << "a file name for a dialog without a name box";
        if (name) SetWindowTextW(name, answer.fileName.c_str());
    }
}

// A file dialog fills its lists only after it is first activated: it is
// filled and answered from a timer that its modal loop runs.
static struct {
    HWND dialog;
    DialogAnswer answer;
} PendingFileDialog;

static void CALLBACK AnswerFileDialogTick(HWND window, UINT message, UINT_PTR timer, DWORD time)
{
    (void)window, (void)message, (void)time;
    // SetTimer repeats until it is killed, so the timer is stopped before anything else; one tick
    // gives one answer.
    KillTimer(NULL, timer);
    HWND dialog = PendingFileDialog.dialog;
    PendingFileDialog.dialog = NULL;
    // The dialog may have been closed between the activation and this tick.
    if (!dialog || !IsWindow(dialog)) return;
    FillFileDialog(dialog, PendingFileDialog.answer);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(PendingFileDialog.answer.answer, BN_CLICKED), 0);
}

static void AnswerDialogNow(HWND dialog);

// A property sheet (a dialog holding the tab control the system gives it) is
// activated before it has its caption and first page: it is read and
// answered from a timer that its modal loop runs.
static HWND PendingPropertySheet;

// The control id alone could belong to an ordinary dialog, so the class of the control is checked
// as well.
static int IsPropertySheet(HWND dialog)
{
    WCHAR name[32];
    HWND tabs = GetDlgItem(dialog, 0x3020);
    return tabs && GetClassNameW(tabs, name, 32) && lstrcmpiW(name, WC_TABCONTROLW) == 0;
}

static void CALLBACK AnswerPropertySheetTick(HWND window, UINT message, UINT_PTR timer, DWORD time)
{
    (void)window, (void)message, (void)time;
    KillTimer(NULL, timer);
    HWND dialog = PendingPropertySheet;
    PendingPropertySheet = NULL;
    if (dialog && IsWindow(dialog)) AnswerDialogNow(dialog);
}

static void AnswerDialog(HWND dialog)
{
    for (HWND answered : AnsweredWindows) {
        if (answered == dialog) return;
    }
    // Noted before the answer, because a prepare step can activate the dialog again and re-enter
    // this function; the second call then returns at the loop above.
    AnsweredWindows.push_back(dialog);
    if (IsPropertySheet(dialog) && !PendingPropertySheet) {
        PendingPropertySheet = dialog;
        SetTimer(NULL, 0, 10, AnswerPropertySheetTick);
        return;
    }
    AnswerDialogNow(dialog);
}

// Records the dialog and picks its button. The default is cancel, so a dialog that is over the cap
// or has no script entry fails the test but still closes instead of blocking the run.
static void AnswerDialogNow(HWND dialog)
{
    std::wstring text = DialogText(dialog);
    Answered.push_back(text);
    int answer = IDCANCEL;
    // The current dialog is already counted: with a cap of 3, the fourth makes the size 4 and is
    // cancelled without using a script entry.
    if ((int)Answered.size() > AnswerCap) {
        ADD_FAILURE() << "more than " << AnswerCap << " dialogs in one test; cancelled: " << Narrow(text);
    } else if (Script.empty()) {
        ADD_FAILURE() << "unexpected dialog: " << Narrow(text);
    } else {
        DialogAnswer next = Script.front();
        // The entry is copied and removed before its prepare step runs, so a box opened by that
        // step takes the following entry.
        Script.erase(Script.begin());
        // A mismatch is reported without stopping: the entry is used up and its answer still
        // given, so the dialog does not stay open.
        EXPECT_NE(text.find(next.text), std::wstring::npos)
            << "dialog \"" << Narrow(text) << "\" where \"" << Narrow(next.text) << "\" was expected";
        answer = next.answer;
        if (next.prepare) next.prepare(dialog);
        // Posted, so the main window receives it from the dialog's modal loop, while the dialog
        // may still be open.
        if (next.mainMessage) PostMessageW(MainChildWindows.main, next.mainMessage, 0, 0);
        // File dialogs leave here without a button; the timer fills them first and then posts the
        // answer itself.
        if (!next.fileName.empty() || next.fileType > 0) {
            PendingFileDialog.dialog = dialog;
            PendingFileDialog.answer = next;
            SetTimer(NULL, 0, 50, AnswerFileDialogTick);
            return;
        }
    }
    // Posted rather than sent, because this can run inside the activation hook: the dialog gets
    // its click only when its own loop next takes messages.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
}

static LRESULT CALLBACK AnswerDialogsHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && IsDialogWindow((HWND)wParam)) AnswerDialog((HWND)wParam);
    // Windows can reuse a handle after the window is gone. A stale entry would make a new dialog
    // with the same handle look answered, and it would stay open.
    if (code == HCBT_DESTROYWND) {
        for (size_t i = 0; i < AnsweredWindows.size(); i++) {
            if (AnsweredWindows[i] == (HWND)wParam) AnsweredWindows.erase(AnsweredWindows.begin() + (long)i);
        }
    }
    return CallNextHookEx(CbtHook, code, wParam, lParam);
}

// This kind of hook sees messages that are sent, before the window procedure gets them; commands
// that are posted and then dispatched do not pass through it.
static LRESULT CALLBACK SeeCommandsHook(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* call = (const CWPSTRUCT*)lParam;
    if (code == HC_ACTION && call->message == WM_COMMAND && call->hwnd == MainChildWindows.main) {
        // Just the low word, the command id, is kept from wParam; the notification code in the
        // high word is dropped.
        Commands.push_back({LOWORD(call->wParam), call->lParam});
    }
    return CallNextHookEx(CallHook, code, wParam, lParam);
}

// Tries both ways out: EndDialog for a dialog run by the dialog manager, and a posted cancel click
// for one with its own loop, such as a property sheet. Returning TRUE continues the enumeration,
// so nested dialogs are ended too.
static BOOL CALLBACK EndDialogWindow(HWND window, LPARAM found)
{
    if (IsDialogWindow(window) && IsWindowVisible(window)) {
        EndDialog(window, IDCANCEL);
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        *(int*)found = 1;
    }
    return TRUE;
}

// Runs inside any modal loop, which dispatches thread timers too.
static void CALLBACK WatchdogTick(HWND window, UINT message, UINT_PTR timer, DWORD time)
{
    (void)window, (void)message, (void)time;
    KillTimer(NULL, timer);
    // Cleared so that tear-down does not kill a timer id that is no longer the watchdog's.
    if (timer == Watchdog) Watchdog = 0;
    int found = 0;
    EnumThreadWindows(GetCurrentThreadId(), EndDialogWindow, (LPARAM)&found);
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    // The menu state is read before EndMenu, which would clear it. A slow test with no visible
    // dialog and no open menu does not fail here.
    if (GetGUIThreadInfo(GetCurrentThreadId(), &info) && (info.flags & GUI_INMENUMODE)) found = 1;
    EndMenu();
    if (found) ADD_FAILURE() << "watchdog: a modal loop was still running after " << WatchdogDelay << " ms";
}

// Restarts the full delay from now, replacing the timer that set-up armed. The stored delay also
// appears in the failure text.
void SetWatchdogDelay(int milliseconds)
{
    WatchdogDelay = milliseconds;
    if (Watchdog) KillTimer(NULL, Watchdog);
    Watchdog = SetTimer(NULL, 0, (UINT)milliseconds, WatchdogTick);
}

// The pump's handler once the program runs: the real loop step, with the
// quit message noted instead of ending anything.
static void RunLoopStep(MSG* message)
{
    if (message->message == WM_QUIT) {
        QuitSeen = 1;
        QuitCode = (int)message->wParam;
        return;
    }
    ProcessLoopMessage(message);
}

// The code pointer may be null. Until a quit message arrives in the current test, both the result
// and the code are 0.
int QuitMessageSeen(int* code)
{
    if (code) *code = QuitCode;
    return QuitSeen;
}

static HWND KeyTarget()
{
    HWND focus = GetFocus();
    // GetFocus gives null when no window of this thread has the focus, for example while another
    // program is in front; the key then goes to the main window.
    return focus ? focus : MainChildWindows.main;
}

// The high bit of a state byte means the key is down. Modifiers not asked for are cleared, so
// KEY_CTRL alone sets both control bytes to 0x80 and the shift and alt bytes to 0.
static void HoldModifiers(BYTE* state, int modifiers)
{
    BYTE down = 0x80;
    state[VK_CONTROL] = state[VK_LCONTROL] = (modifiers & KEY_CTRL) ? down : 0;
    state[VK_SHIFT] = state[VK_LSHIFT] = (modifiers & KEY_SHIFT) ? down : 0;
    state[VK_MENU] = state[VK_LMENU] = (modifiers & KEY_ALT) ? down : 0;
}

// Sets the thread's key state, then posts the key down and up, pumping after each, so that code
// asking for modifiers while it handles the message sees them held. The caller's key state is put
// back at the end.
void Key(UINT virtualKey, int modifiers)
{
    BYTE saved[256], state[256];
    GetKeyboardState(saved);
    memcpy(state, saved, sizeof state);
    HoldModifiers(state, modifiers);
    state[virtualKey & 0xFF] = 0x80;
    SetKeyboardState(state);
    // Looked up once, so the release goes to the window that got the press even if the press moved
    // the focus.
    HWND target = KeyTarget();
    LPARAM scan = (LPARAM)MapVirtualKeyW(virtualKey, 0) << 16;
    UINT down = (modifiers & KEY_ALT) ? WM_SYSKEYDOWN : WM_KEYDOWN;
    // The low word is the repeat count, the scan code starts at bit 16 and bit 29 marks Alt. Scan
    // code 0x1E gives 0x001E0001, or 0x201E0001 with Alt.
    PostMessageW(target, down, virtualKey, 1 | scan | ((modifiers & KEY_ALT) ? 0x20000000 : 0));
    PumpMessages();
    state[virtualKey & 0xFF] = 0;
    SetKeyboardState(state);
    // Each key-up message is numbered one above its key-down, for system keys too. Bits 30 and 31
    // say that the key was down and is being released.
    PostMessageW(target, down + 1, virtualKey, 1 | scan | 0xC0000000);
    PumpMessages();
    SetKeyboardState(saved);
}

void Type(const wchar_t* text)
{
    for (const wchar_t* c = text; *c; c++) {
        // The target is looked up for each character, so when one character moves the focus, the
        // rest go to the newly focused window.
        PostMessageW(KeyTarget(), WM_CHAR, (WPARAM)*c, 1);
        PumpMessages();
    }
}

// Takes client coordinates of the window. The real cursor is moved as well, so code that asks for
// the cursor position finds the same point as the messages carry.
void Click(HWND window, int x, int y)
{
    POINT screen = {x, y};
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    LPARAM at = MAKELPARAM(x, y);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PumpMessages();
    PostMessageW(window, WM_LBUTTONUP, 0, at);
    PumpMessages();
}

// Needs the whole item text to match. An item without a submenu gives NULL, as does a null menu,
// whose item count is -1.
HMENU SubmenuNamed(HMENU menu, const wchar_t* text)
{
    for (int i = 0; i < GetMenuItemCount(menu); i++) {
        WCHAR item[64] = L"";
        GetMenuStringW(menu, (UINT)i, item, 64, MF_BYPOSITION);
        if (std::wstring(item) == text) return GetSubMenu(menu, i);
    }
    return NULL;
}

std::wstring UndoItemText()
{
    HMENU edit = SubmenuNamed(GetMenu(MainChildWindows.main), L"편집");
    // Sends what Windows sends before a menu opens, giving the program its chance to refresh the
    // undo item before the text is read.
    SendMessageW(MainChildWindows.main, WM_INITMENUPOPUP, (WPARAM)edit, 0);
    WCHAR text[64] = L"";
    GetMenuStringW(edit, IDM_UNDO, text, 64, MF_BYCOMMAND);
    return text;
}

// Tells two empty cases apart: "(none)" when no cell is stored at the address, "(null)" when the
// cell exists but has no input text.
std::wstring EnteredTextAt(int row, int column)
{
    GridBody* grid = &ActiveSheet()->grid;
    int index;
    if (!FindCell(&grid->cells, row, column, &index)) return L"(none)";
    const Cell* cell = (const Cell*)grid->cells.items[index];
    return cell->inputText ? cell->inputText : L"(null)";
}

void SelectCells(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    // Rows are narrowed to 16 bits and columns to 8, so callers must stay within 65535 and 255.
    // The first corner becomes the active cell.
    CellRange range = {(uint16_t)firstRow, (uint8_t)firstColumn, (uint16_t)lastRow, (uint8_t)lastColumn};
    CellAddress active = {(uint16_t)firstRow, (uint8_t)firstColumn};
    SetSelection(&ActiveSheet()->grid, &range, &active, SELECT_SCROLL);
}

std::wstring DialogItemText(HWND dialog, int id)
{
    WCHAR text[64] = L"";
    GetDlgItemTextW(dialog, id, text, 64);
    return text;
}

void RunFormatCommand(std::vector<DialogAnswer> script)
{
    // Answers given earlier in the test count too: with one already given and a script of two, the
    // total afterwards must be 3.
    size_t answered = AnsweredDialogs().size() + script.size();
    ExpectDialogs(script);
    SetFocus(MainChildWindows.main);
    // Sent rather than posted, so the command handler has returned before the count is checked.
    SendMessageW(MainChildWindows.main, WM_COMMAND, MAKEWPARAM(IDM_FORMAT_CELLS, 0), 0);
    PumpMessages();
    EXPECT_EQ(answered, AnsweredDialogs().size());
}

// Captures from the screen, so the window must be visible there. The margin trims each side, which
// keeps borders and neighbouring cells out of the picture.
int CaptureCellInside(int row, int column, int margin, PixelImage* out)
{
    UpdateWindow(MainChildWindows.main);
    int sheet = CurrentWorkbook()->activeSheet;
    // Subtracting the position of column 0 leaves the distance from the first column. With a cell
    // area at 40, column 0 at 20, the column at 100, the next at 164 and a margin of 2, the sides
    // are 122 and 182.
    RECT rect = {GridMetrics.cellAreaLeft + GetColumnX(sheet, column, 0) - GetColumnX(sheet, 0, 0) + margin,
                 GridMetrics.cellAreaTop + GetRowY(sheet, row, 0) - GetRowY(sheet, 0, 0) + margin,
                 GridMetrics.cellAreaLeft + GetColumnX(sheet, column + 1, 0) - GetColumnX(sheet, 0, 0) - margin,
                 GridMetrics.cellAreaTop + GetRowY(sheet, row + 1, 0) - GetRowY(sheet, 0, 0) - margin};
    MapWindowPoints(MainChildWindows.main, NULL, (POINT*)&rect, 2);
    return CaptureScreenRect(&rect, out);
}

// Asks the window to draw itself into a memory bitmap, so nothing that covers it on the screen
// matters. Returns 0 and leaves the image untouched when the client area is empty or the bitmap
// cannot be made.
int PaintWindowIntoImage(HWND window, PixelImage* out)
{
    RECT client;
    if (!GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0) return 0;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = client.right;
    // A negative height stores the top row first, so pixel (x, y) is at y * width + x; 32-bit rows
    // need no padding.
    info.bmiHeader.biHeight = -client.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = NULL;
    HDC memory = CreateCompatibleDC(NULL);
    HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    if (!memory || !section || !bits) {
        if (section) DeleteObject(section);
        if (memory) DeleteDC(memory);
        return 0;
    }
    HGDIOBJ old = SelectObject(memory, section);
    SendMessageW(window, WM_PRINTCLIENT, (WPARAM)memory, PRF_CLIENT | PRF_ERASEBKGND);
    // GDI may batch drawing calls; they must be finished before the bits are read directly.
    GdiFlush();
    // A bitmap cannot be deleted while it is selected into a device context.
    SelectObject(memory, old);
    out->width = client.right;
    out->height = client.bottom;
    out->pixels.assign((const uint32_t*)bits, (const uint32_t*)bits + (size_t)client.right * (size_t)client.bottom);
    // The top byte is not part of the colour, so it is cleared to let pixels be compared with
    // plain RGB values.
    for (uint32_t& pixel : out->pixels) pixel &= 0xFFFFFF;
    DeleteObject(section);
    DeleteDC(memory);
    return 1;
}

// Works depth first, because RegDeleteKeyW refuses a key that still has subkeys. A key that cannot
// be opened, such as a missing one, is passed over quietly.
void DeleteRegistryTree(HKEY parent, const WCHAR* name)
{
    HKEY key;
    if (RegOpenKeyExW(parent, name, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    WCHAR child[256];
    DWORD length = 256;
    // Index 0 is asked for each time, since deleting a child moves the next one into its place.
    while (RegEnumKeyExW(key, 0, child, &length, NULL, NULL, NULL, NULL) == ERROR_SUCCESS) {
        DeleteRegistryTree(key, child);
        // The call replaced the buffer size with the length of the name, so it is reset for the
        // next name.
        length = 256;
    }
    RegCloseKey(key);
    RegDeleteKeyW(parent, name);
}

// Removes the test key once every test of the process has run.
class GuiSettingsCleanup : public ::testing::Environment {
public:
    void TearDown() override { DeleteRegistryTree(HKEY_CURRENT_USER, GuiSettingsRoot); }
};

// The windows start-up made; other tests of the process may point the
// model's handles elsewhere, so every GUI test puts these back.
static MainChildWindowSet StartedWindows;

// The program starts once per process, with its settings under the test key.
static void StartProgramOnce()
{
    static int started;
    // Later calls just restore the handles; the start is not tried again, even if it failed.
    if (started) {
        MainChildWindows = StartedWindows;
        return;
    }
    started = 1;
    ::testing::AddGlobalTestEnvironment(new GuiSettingsCleanup);
    // Clears what an interrupted earlier run may have left, so start-up does not read old
    // settings.
    DeleteRegistryTree(HKEY_CURRENT_USER, GuiSettingsRoot);
    // Must come before the start, so that the program is already pointed at the test key.
    SettingsStore = {HKEY_CURRENT_USER, GuiOptionsKey, GuiRecentKey};
    ASSERT_EQ(StartApplication(GetModuleHandleW(NULL), L"", SW_SHOWNORMAL), 0);
    SetQueuedMessageHandler(RunLoopStep);
    StartedWindows = MainChildWindows;
    PumpMessages(500);
    // The workbook the start opened goes, so that the first test of a process
    // begins from the same model as every later one (one new workbook).
    ResetModelState();
}

// The folder the tests run in: a file dialog moves the current folder to the
// one it was answered in, and each GUI test puts it back.
static WCHAR StartFolder[MAX_PATH];

// Prepares the program, window and workbook first, then clears the records, and installs the hooks
// last, so that each test's records begin empty.
void GuiTest::SetUp()
{
    ModelTest::SetUp();
    if (!StartFolder[0]) GetCurrentDirectoryW(MAX_PATH, StartFolder);
    StartProgramOnce();
    // A failed assertion inside StartProgramOnce returns only from that function, so set-up checks
    // for itself that there is a window.
    ASSERT_NE(MainChildWindows.main, (HWND)NULL);
    HWND main = MainChildWindows.main;
    // A minimised window is restored first, so that the fixed size applies to the window on
    // screen.
    if (IsIconic(main)) ShowWindow(main, SW_RESTORE);
    MoveWindow(main, 0, 0, GUI_WINDOW_WIDTH, GUI_WINDOW_HEIGHT, TRUE);
    ASSERT_TRUE(CreateWorkbook(NULL));
    // Real boxes, answered by the hook from the script.
    MessageBoxHook = NULL;
    Script.clear();
    Answered.clear();
    AnsweredWindows.clear();
    AnswerCap = DIALOG_ANSWER_CAP;
    Commands.clear();
    QuitSeen = QuitCode = 0;
    CbtHook = SetWindowsHookExW(WH_CBT, AnswerDialogsHook, NULL, GetCurrentThreadId());
    CallHook = SetWindowsHookExW(WH_CALLWNDPROC, SeeCommandsHook, NULL, GetCurrentThreadId());
    SetWatchdogDelay(10000);
    SetFocus(main);
    LayoutMainWindow();
    PumpMessages();
}

void GuiTest::TearDown()
{
    // Pumped while the hooks are still in place, so a dialog caused by a late message is answered
    // before the script is checked for leftovers.
    PumpMessages();
    EXPECT_TRUE(Script.empty()) << Script.size() << " scripted dialogs did not appear";
    if (Watchdog) KillTimer(NULL, Watchdog);
    Watchdog = 0;
    if (CbtHook) UnhookWindowsHookEx(CbtHook);
    if (CallHook) UnhookWindowsHookEx(CallHook);
    CbtHook = CallHook = NULL;
    if (ComboList.window && IsWindow(ComboList.window)) DestroyWindow(ComboList.window);
    ComboList.window = NULL;
    // Timers outlive the test because the window does; a later tick would otherwise reach the next
    // test.
    for (UINT_PTR timer = 1; timer <= 5; timer++) KillTimer(MainChildWindows.main, timer);
    MainTimers = {};
    EditMode = EDIT_NONE;
    SetCurrentDirectoryW(StartFolder);
    ModelTest::TearDown();
}

// ---------------------------------------------------------------------------
// Property sheets
// ---------------------------------------------------------------------------

static std::function<void()> PendingSheetDrive;

static LRESULT CALLBACK SheetDriveWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_APP) return DefWindowProcW(window, message, wParam, lParam);
    // Moved out before the call, so the slot is free if the step queues another one while it runs.
    std::function<void()> drive = std::move(PendingSheetDrive);
    PendingSheetDrive = nullptr;
    if (drive) drive();
    return 0;
}

// Made on first use and kept for the process. A message-only window is never shown, yet the
// sheet's modal loop dispatches its messages.
static HWND SheetDriveWindow()
{
    static HWND window = NULL;
    if (window) return window;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = SheetDriveWndProc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = L"PropertySheetDriver";
    RegisterClassW(&wc);
    window = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, GetModuleHandleW(NULL), NULL);
    return window;
}

// Builds an entry whose prepare step only queues the real work. AnswerDialogNow posts the button
// after that step, so the queued message is taken first: the drive function runs from the sheet's
// loop, before the click that closes it.
DialogAnswer PropertySheetAnswer(const wchar_t* caption, int answer, std::function<void(HWND sheet)> drive)
{
    std::wstring expected = caption;
    // The lambdas hold copies of the caption, the handle and the function, because they run long
    // after this call has returned.
    return {L"", answer, L"", 0, 0, [expected, drive](HWND sheet) {
                PendingSheetDrive = [sheet, expected, drive]() {
                    WCHAR text[64] = L"";
                    GetWindowTextW(sheet, text, 64);
                    EXPECT_EQ(expected, std::wstring(text));
                    drive(sheet);
                };
                PostMessageW(SheetDriveWindow(), WM_APP, 0, 0);
            }};
}

HWND PropertySheetPage(HWND sheet) { return PropSheet_GetCurrentPageHwnd(sheet); }
int PropertySheetPageIndex(HWND sheet) { return (int)PropSheet_HwndToIndex(sheet, PropertySheetPage(sheet)); }
// The null page handle makes the index decide which page is shown.
BOOL ShowPropertySheetPage(HWND sheet, int index) { return PropSheet_SetCurSel(sheet, NULL, index); }
int PropertySheetTabCount(HWND sheet)
{
    return (int)SendMessageW(PropSheet_GetTabControl(sheet), TCM_GETITEMCOUNT, 0, 0);
}

// The result is cut to 63 characters, the buffer size less the terminating zero.
std::wstring PropertySheetTabText(HWND sheet, int index)
{
    WCHAR text[64] = L"";
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 64;
    SendMessageW(PropSheet_GetTabControl(sheet), TCM_GETITEMW, (WPARAM)index, (LPARAM)&item);
    return text;
}
