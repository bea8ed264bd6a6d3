// Start-up, the message loop and shut-down of the program: StartApplication,
// ProcessLoopMessage, RunMessageLoop, ShutDownApplication and FreeGdiResources.
// The shared drawing objects exist from start-up until FreeGdiResources.
#include "window/window.h"
#include "window/main_window.h"
#include "window/registry_settings.h"
#include "files/files.h"
#include "functions/functions.h"
#include "macros/macros.h"
#include "objects/controls.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/cell_blocks.h"
#include "workbook/screen_invalidation.h"
#include "resources/resource_ids.h"

#include <time.h>

ApplicationRecord Application;
ViewDrawingToolSet ViewDrawingTools;

// The current directory, which File > Open can move anywhere, is no place to
// load libraries from. Looked up at run time: older systems lack the call.
static void RemoveCurrentDirectoryFromDllSearch()
{
    typedef BOOL(WINAPI * SetDllDirectoryProc)(const WCHAR*);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    SetDllDirectoryProc set = kernel ? (SetDllDirectoryProc)(void*)GetProcAddress(kernel, "SetDllDirectoryW") : NULL;
    if (set) set(L"");
}

static void InstallLayerServices()
{
    InstallFunctionLibrary(&BuiltinFunctionLibrary);
    InstallObjectServices(&DrawingObjectServices);
    InstallCompilerServices(&TokenCompilerServices);
    InstallViewServices(&MainWindowViewServices);
    // The macro runner: its services and the catalogue with its routines.
    InstallMacroRunner();
}

// The user-interface fonts take the height of the main window's default font.
static void CreateInterfaceFonts()
{
    HWND main = MainChildWindows.main;
    HDC dc = GetDC(main);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    ReleaseDC(main, dc);
    int height = -(metrics.tmHeight - metrics.tmInternalLeading);
    HFONT regular = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, metrics.tmCharSet, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, metrics.tmPitchAndFamily, L"Helvetica");
    ViewDrawingTools.uiBoldFont = CreateFontW(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, metrics.tmCharSet,
                                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                              metrics.tmPitchAndFamily, L"Helvetica");
    DeleteGdiObject((HGDIOBJ*)&SharedDrawingTools.uiFont);
    SharedDrawingTools.uiFont = regular;
    if (MainChildWindows.formulaBar) SendMessageW(MainChildWindows.formulaBar, WM_SETFONT, (WPARAM)regular, FALSE);
}

// Each pattern bitmap is deleted once its brush exists.
static void CreatePatternBrushes()
{
    for (int i = 0; i < PATTERN_BRUSH_COUNT; i++) {
        HBITMAP bitmap = LoadBitmapW(Application.instance, MAKEINTRESOURCEW(IDB_PATTERN_FIRST + i));
        if (!bitmap) continue;
        ViewDrawingTools.patternBrushes[i] = CreatePatternBrush(bitmap);
        DeleteObject(bitmap);
    }
}

void CreateGdiResources()
{
    CreateInterfaceFonts();
    CreateSharedDrawingTools();
    CreatePatternBrushes();
}

const WCHAR* CommandLineTail(const WCHAR* commandLine)
{
    const WCHAR* p = commandLine ? commandLine : L"";
    if (*p == L'"') {
        p++;
        while (*p && *p != L'"') p++;
        if (*p) p++;
    } else {
        while (*p && *p != L' ' && *p != L'\t') p++;
    }
    while (*p == L' ' || *p == L'\t') p++;
    return p;
}

int StartApplication(HINSTANCE instance, const WCHAR* commandLine, int show)
{
    Application.instance = instance;
    RemoveCurrentDirectoryFromDllSearch();
    InstallLayerServices();
    if (RegisterWindowClasses() != 0) return 1;
    ReadLocaleSettings();
    SeedRandomGenerator((uint32_t)time(NULL));
    CreateMainWindows();
    if (!MainChildWindows.main) return 16;
    CreateGdiResources();
    InternalClipboard.present = 0;
    Application.clipboardFormat = RegisterClipboardFormatW(L"Cellvane");
    LoadRecentFiles();
    // An empty tail names nothing; one that names nothing readable is passed over.
    if (!commandLine || !commandLine[0] || !OpenCommandLineFile(commandLine)) NewWorkbookFromTemplate();
    ShowWindow(MainChildWindows.main, show);
    UpdateWindow(MainChildWindows.main);
    SetFocus(MainChildWindows.main);
    Application.accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_ACCELERATORS));
    ComboList.window = NULL;
    return 0;
}

// The drop-down of the open list on the workbook and sheet it was opened on,
// or NULL when a macro or a switch took it away.
static DrawingObject* ComboListObject(int index)
{
    if (ComboList.workbook < 0 || ComboList.workbook >= OpenWorkbooks.count) return NULL;
    Workbook* book = &OpenWorkbooks.books[ComboList.workbook];
    if (ComboList.sheet < 0 || ComboList.sheet >= book->sheetCount || !book->sheets[ComboList.sheet]) return NULL;
    GridBody* grid = &book->sheets[ComboList.sheet]->grid;
    if (index < 0 || index >= grid->objectCount || grid->objects[index].type != OT_DROP_DOWN) return NULL;
    return &grid->objects[index];
}

// Closes the open drop-down list and lets its drop-down go.
static void CloseComboList()
{
    HWND list = ComboList.window;
    int index = IsWindow(list) ? (int)(GetWindowLongPtrW(list, 0) & 0xFFFF) : -1;
    if (IsWindow(list)) DestroyWindow(list);
    ComboList.window = NULL;
    DrawingObject* object = ComboListObject(index);
    if (!object) return;
    object->pressedPart = 0;
    Workbook* book = CurrentWorkbook();
    if (ComboList.workbook == OpenWorkbooks.current && book && book->activeSheet == ComboList.sheet)
        RedrawObject(index);
}

// A press outside the open drop-down list only closes the list: 1 when it did.
static int CloseListOnOutsideClick(const MSG* message)
{
    if (message->message != WM_LBUTTONDOWN && message->message != WM_NCLBUTTONDOWN) return 0;
    HWND list = ComboList.window;
    if (!list) return 0;
    RECT rect;
    if (IsWindow(list) && GetWindowRect(list, &rect) && PtInRect(&rect, message->pt)) return 0;
    CloseComboList();
    return 1;
}

// Esc while a list is open closes the list and goes no further: 1 when it did.
// The list never takes the focus, so its key comes to the window that has it.
static int CloseListOnEscape(const MSG* message)
{
    if (message->message != WM_KEYDOWN || message->wParam != VK_ESCAPE || !ComboList.window) return 0;
    CloseComboList();
    return 1;
}

// A list stays open only over the sheet it belongs to: any switch of the
// workbook or the sheet (an accelerator, a menu, a macro) closes it.
static void CloseListAfterSwitch()
{
    if (!ComboList.window) return;
    Workbook* book = CurrentWorkbook();
    if (ComboList.workbook != OpenWorkbooks.current || !book || book->activeSheet != ComboList.sheet)
        CloseComboList();
}

// The loop is wide (GetMessageW, DispatchMessageW): TranslateMessage posts one
// UTF-16 WM_CHAR per character, so a Hangul syllable reaches MainOnChar and the
// formula bar whole; through ANSI messages it would come as two code-page
// bytes, which the edit control shows as "??".
void ProcessLoopMessage(MSG* message)
{
    HWND main = MainChildWindows.main;
    if (main && Application.accelerators) {
        Application.translatingAccelerator = 1;
        int translated = TranslateAcceleratorW(main, Application.accelerators, message);
        Application.translatingAccelerator = 0;
        if (translated) {
            CloseListAfterSwitch();
            return;
        }
    }
    if (CloseListOnEscape(message)) return;
    TranslateMessage(message);
    if (CloseListOnOutsideClick(message)) return;
    DispatchMessageW(message);
    CloseListAfterSwitch();
}

int RunMessageLoop()
{
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) ProcessLoopMessage(&message);
    return (int)message.wParam;
}

void ShutDownApplication()
{
    SaveRecentFiles();
    FreeRecentFiles();
    CaptureBarLayout();
    SaveBarLayout();
    FreeGdiResources();
}

void FreeGdiResources()
{
    DeleteSharedDrawingTools();
    DeleteGdiObject((HGDIOBJ*)&ViewDrawingTools.uiBoldFont);
    for (HBRUSH& brush : ViewDrawingTools.patternBrushes) DeleteGdiObject((HGDIOBJ*)&brush);
    FreeUndoStack();
    // The block held is dropped as that of the workbook it was taken from.
    if (InternalClipboard.present) DropClipboardBlockOfWorkbook(InternalClipboard.workbook);
    FreeAndNull(&MacroStack.frames);
    MacroStack.capacity = 0;
    MacroStack.depth = 0;
}
