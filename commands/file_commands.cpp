// The File menu's commands, closing with the save question and the Save As
// dialog: CmdNew, CmdOpen, CmdClose, CmdSave, CmdSaveAs, CmdOpenRecentFile,
// CmdExit, CloseWorkbook, ConfirmSaveChanges, SaveWorkbookAskingName and
// RunSaveAsDialog. The dialogs are the system's file dialogs in their
// UTF-16 forms, owned by the main window: a name chosen there reaches the
// file calls as it was typed, never fitted to the ANSI code page.
#include "commands/commands.h"
#include "files/files.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"
#include "workbook/services.h"
#include "workbook/workbooks.h"
#include "resources/resource_ids.h"

#include <commdlg.h>
#include <string.h>
#include <wchar.h>

// One entry of the Save As list: its pattern and the file type it writes.
struct SaveAsListEntry {
    SaveAsEntry entry;
    const WCHAR* pattern;
};
// clang-format off
static const SaveAsListEntry SaveAsList[SAVE_AS_ENTRY_COUNT] = {
    // entry              pattern
    {SAVE_AS_EXCEL97,     L"*.xls"},
    {SAVE_AS_EXCEL95,     L"*.xls"},
    {SAVE_AS_POCKET,      L"*.pxl"},
    {SAVE_AS_CSV,         L"*.csv"},
    {SAVE_AS_TEXT,        L"*.txt"},
    {SAVE_AS_TEMPLATE,    L"*.xlt"},
    {SAVE_AS_BITMAP,      L"*.bmp"},
};
// clang-format on

// The filter text of a file dialog: for each of the count entries the
// string-table description firstDescription + i and the pattern, each ending
// in a zero, then one more zero; cut after the last whole entry that fits in
// capacity characters.
static void BuildFileDialogFilter(UINT firstDescription, const WCHAR* const* patterns, int count, WCHAR* out,
                                  int capacity)
{
    int used = 0;
    for (int i = 0; i < count; i++) {
        const WCHAR* description = LoadUiString(firstDescription + (UINT)i);
        if (!description) description = L"";
        int a = (int)wcslen(description) + 1, b = (int)wcslen(patterns[i]) + 1;
        if (used + a + b + 1 > capacity) break;
        wmemcpy(out + used, description, (size_t)a);
        wmemcpy(out + used + a, patterns[i], (size_t)b);
        used += a + b;
    }
    out[used] = 0;
}

// 1 when another open workbook than the current one has the file name of the path.
static int FileNameInUse(const WCHAR* path)
{
    for (int i = 0; i < OpenWorkbooks.count; i++) {
        if (i != OpenWorkbooks.current && SameFileNamePart(OpenWorkbooks.books[i].path, path)) return 1;
    }
    return 0;
}

// RunSaveAsDialog while the open workbooks are held.
static int RunHeldSaveAsDialog(const WCHAR* path)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return 0;
    // A proposed name too long for the dialog proposes none.
    WCHAR name[MAX_PATH] = L"";
    if (path && wcslen(path) < MAX_PATH) wcscpy(name, path);
    const WCHAR* patterns[SAVE_AS_ENTRY_COUNT];
    for (int i = 0; i < SAVE_AS_ENTRY_COUNT; i++) patterns[i] = SaveAsList[i].pattern;
    WCHAR filter[1024];
    BuildFileDialogFilter(IDS_SAVE_FILTER_FIRST, patterns, SAVE_AS_ENTRY_COUNT, filter, 1024);
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = MainChildWindows.main;
    dialog.lpstrFilter = filter;
    dialog.nFilterIndex = SAVE_AS_EXCEL97;
    dialog.lpstrFile = name;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrDefExt = L"xls";
    dialog.Flags = OFN_OVERWRITEPROMPT;
    if (!GetSaveFileNameW(&dialog)) return 0;

    int entry = (int)dialog.nFilterIndex;
    if (entry < 1 || entry > SAVE_AS_ENTRY_COUNT) entry = SAVE_AS_EXCEL97;
    WCHAR chosen[MAX_PATH + 8];
    wcscpy(chosen, name);
    int type = GetFileTypeFromExtension(chosen);
    if (type == FILE_UNKNOWN_TYPE) {
        // The list entry's extension: its pattern without the "*".
        wcscat(chosen, SaveAsList[entry - 1].pattern + 1);
        type = GetFileTypeFromExtension(chosen);
    }
    if (FileNameInUse(chosen)) {
        ShowCaptionedMessage(IDS_NAME_IN_USE, IDS_APP_CAPTION, MB_OK, NULL);
        return 0;
    }
    const Sheet* active = ActiveSheet();
    if (type == FILE_BMP && (!active || active->kind != SK_CHART)) {
        ShowCaptionedMessage(IDS_NOT_A_CHART_SHEET, IDS_APP_CAPTION, MB_OK, NULL);
        return 0;
    }
    SetSaveFormatFields(type, entry);
    int saved = SaveWorkbookToPath(chosen, SAVE_FROM_SAVE_AS) == SAVE_WRITTEN;
    if (!saved || type == FILE_BMP) return saved;
    WCHAR* newPath;
    if (DupString(&newPath, chosen)) {
        FreeAndNull(&book->path);
        book->path = newPath;
    }
    UpdateMainTitle();
    AddRecentFilePath(book->path);
    RefreshVolatileCells();
    InvalidateGridArea();
    return saved;
}

int RunSaveAsDialog(const WCHAR* path)
{
    // The dialog runs a modal loop; the workbook it names stays until it returns.
    HoldOpenWorkbooks();
    int saved = RunHeldSaveAsDialog(path);
    ReleaseOpenWorkbooks();
    return saved;
}

int SaveWorkbookAskingName(const WCHAR* path)
{
    int saved = SaveWorkbookToPath(path, SAVE_PLAIN);
    return saved == SAVE_NEEDS_NAME ? RunSaveAsDialog(path) : saved;
}

int ConfirmSaveChanges()
{
    Workbook* book = CurrentWorkbook();
    if (!book) return 0;
    int answer = ShowCaptionedMessage(IDS_SAVE_CHANGES, IDS_APP_CAPTION, MB_YESNOCANCEL, GetFileNamePart(book->path ? book->path : L""));
    if (answer == IDCANCEL) return 1;
    // A save that failed or was cancelled keeps the workbook open as Cancel does.
    if (answer == IDYES && !SaveWorkbookAskingName(book->path)) return 1;
    return 0;
}

int CloseWorkbook()
{
    Workbook* book = CurrentWorkbook();
    if (!book) return 0;
    // The save question and the save run modal loops; the workbook they ask
    // about stays until they have returned.
    HoldOpenWorkbooks();
    RunActivationMacro(1);
    int kept = book->modified && ConfirmSaveChanges();
    if (!kept) {
        RemoveOpenWorkbook(OpenWorkbooks.current);
        RefreshAfterBookSwitch();
    }
    ReleaseOpenWorkbooks();
    return kept;
}

void CmdNew(WPARAM command)
{
    (void)command;
    NewWorkbookFromTemplate();
}

void CmdOpen(WPARAM command)
{
    (void)command;
    static const WCHAR* const Patterns[] = {L"*.xls;*.pxl;*.csv;*.txt;*.xlt", L"*.xls", L"*.pxl", L"*.csv", L"*.txt",
                                            L"*.xlt"};
    static_assert(sizeof Patterns / sizeof Patterns[0] == IDS_OPEN_FILTER_LAST - IDS_OPEN_FILTER_FIRST + 1,
                  "one pattern per filter description");
    WCHAR filter[1024];
    BuildFileDialogFilter(IDS_OPEN_FILTER_FIRST, Patterns, (int)(sizeof Patterns / sizeof Patterns[0]), filter, 1024);
    WCHAR name[MAX_PATH] = L"";
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = MainChildWindows.main;
    dialog.lpstrFilter = filter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrDefExt = L"xls";
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    if (!GetOpenFileNameW(&dialog)) return;
    OpenWorkbookFile(name, RECENT_FILE_ADD);
}

void CmdClose(WPARAM command)
{
    (void)command;
    CloseWorkbook();
}

void CmdOpenRecentFile(WPARAM command)
{
    int slot = (int)LOWORD(command) - IDM_RECENT_FIRST;
    if (slot < 0 || slot >= RECENT_FILE_COUNT || !RecentFiles[slot]) return;
    WCHAR* path;
    if (!DupString(&path, RecentFiles[slot])) return;
    // The slot may have moved while the file was tried; the path finds it.
    if (!OpenWorkbookFile(path, RECENT_FILE_ADD)) RemoveRecentFilePath(path);
    FreeAndNull(&path);
}

void CmdSave(WPARAM command)
{
    (void)command;
    Workbook* book = CurrentWorkbook();
    if (book) SaveWorkbookAskingName(book->path);
}

void CmdSaveAs(WPARAM command)
{
    (void)command;
    Workbook* book = CurrentWorkbook();
    if (book) RunSaveAsDialog(book->path);
}

void CmdExit(WPARAM command)
{
    (void)command;
    if (MainChildWindows.main) SendMessageW(MainChildWindows.main, WM_CLOSE, 0, 0);
}
