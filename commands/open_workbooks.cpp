// The open workbooks as the user sees them: opening files into new workbooks
// (for File > Open, the recent-file list, the command line, the template),
// taking them out of the list, and the recent-file list. OpenWorkbookFile,
// OpenCommandLineFile, NewWorkbookFromTemplate, RemoveOpenWorkbook,
// AddRecentFilePath, RemoveRecentFilePath. Closing with the save question is
// the file commands'. A workbook is known by its file name without the
// folder: two files of one name are never open together.
#include "commands/commands.h"
#include "files/files.h"
#include "files/workbook_file.h"
#include "workbook/workbook.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/services.h"
#include "workbook/wide_files.h"

#include <string.h>
#include <wchar.h>

#include "resources/resource_ids.h"

// The name the first new workbook of a run gets; only it is replaced unasked.
static const WCHAR FirstDefaultName[] = L"Book1";

WCHAR* RecentFiles[RECENT_FILE_COUNT];

// The number of used recent-file slots: they come first.
static int CountRecentFiles()
{
    int used = 0;
    while (used < RECENT_FILE_COUNT && RecentFiles[used]) used++;
    return used;
}

// 1 when the two paths are equal with A-Z folded.
static int SamePath(const WCHAR* a, const WCHAR* b)
{
    int length = (int)wcslen(a);
    return length == (int)wcslen(b) && EqualTextNoCase(a, b, length);
}

void AddRecentFilePath(const WCHAR* path)
{
    if (!path) return;
    int used = CountRecentFiles();
    for (int i = 0; i < used; i++) {
        if (!SamePath(RecentFiles[i], path)) continue;
        WCHAR* found = RecentFiles[i];
        memmove(&RecentFiles[1], &RecentFiles[0], (size_t)i * sizeof(WCHAR*));
        RecentFiles[0] = found;
        return;
    }
    WCHAR* copy;
    if (!DupString(&copy, path)) return;
    if (used == RECENT_FILE_COUNT) FreeAndNull(&RecentFiles[--used]);
    memmove(&RecentFiles[1], &RecentFiles[0], (size_t)used * sizeof(WCHAR*));
    RecentFiles[0] = copy;
}

void RemoveRecentFilePath(const WCHAR* path)
{
    for (int slot = 0; slot < RECENT_FILE_COUNT; slot++) {
        if (!RecentFiles[slot] || wcscmp(RecentFiles[slot], path) != 0) continue;
        FreeAndNull(&RecentFiles[slot]);
        memmove(&RecentFiles[slot], &RecentFiles[slot + 1], (size_t)(RECENT_FILE_COUNT - 1 - slot) * sizeof(WCHAR*));
        RecentFiles[RECENT_FILE_COUNT - 1] = NULL;
        return;
    }
}

void RemoveOpenWorkbook(int index)
{
    if (index < 0 || index >= OpenWorkbooks.count) return;
    int current = OpenWorkbooks.current;
    OpenWorkbooks.current = index;
    FreeWorkbook();
    memmove(&OpenWorkbooks.books[index], &OpenWorkbooks.books[index + 1],
            (size_t)(OpenWorkbooks.count - index - 1) * sizeof(Workbook));
    OpenWorkbooks.count--;
    if (OpenWorkbooks.count == 0) EnableToolbarCommand(CMD_SAVE, 0);
    if (current > index || current == OpenWorkbooks.count) current--;
    OpenWorkbooks.current = current;
}

// The reader of the type into the current workbook: 1, or 0 after its message.
static int ReadFileOfType(HANDLE file, int type)
{
    switch (type) {
    case FILE_CSV:
    case FILE_TXT:
        return ImportDelimitedText(file, type);
    case FILE_PXL:
        return ReadPxlWorkbook(file);
    case FILE_XLS:
    case FILE_XLT:
        return ReadXlsWorkbook(file);
    default:
        ShowMessage(IDS_FILE_TYPE_UNKNOWN, MB_OK);
        return 0;
    }
}

// Runs the current workbook's open macro (the first name equal to "Auto_Open",
// case folded, that has a definition) through the macro services, with the
// file's name as the caller; the runner runs it only when the workbook's
// macros may run.
static void RunOpenMacro()
{
    Workbook* book = CurrentWorkbook();
    if (!book) return;
    for (int i = 0; i < book->nameCount; i++) {
        const WCHAR* name = book->names[i].name;
        if (!name || CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, name, -1, L"Auto_Open", -1) != CSTR_EQUAL) {
            continue;
        }
        if (!book->names[i].definition) return;
        WCHAR* fileName;
        if (!DupString(&fileName, GetFileNamePart(book->path ? book->path : L""))) return;
        CellValue caller;
        caller.type = VAL_TEXT;
        caller.text = fileName;
        EvalContext context = {book->activeSheet, 0, 0, 0};
        MacroServices.runMacro(book->names[i].definition, &context, &caller);
        FreeAndNull(&fileName);
        return;
    }
}

// OpenWorkbookFile while the open workbooks are held.
static int OpenHeldWorkbookFile(const WCHAR* path, RecentFileFlag recent)
{
    if (IsDeviceName(path)) {
        ShowMessageArg(IDS_DEVICE_NAME, MB_OK, path);
        return 0;
    }
    for (int i = 0; i < OpenWorkbooks.count; i++) {
        if (SameFileNamePart(OpenWorkbooks.books[i].path, path)) {
            SwitchWorkbook(i);
            return 1;
        }
    }
    // A bitmap is written from a chart, never read.
    int type = GetFileTypeFromExtension(path);
    if (type == FILE_UNKNOWN_TYPE || type == FILE_BMP) {
        ShowMessage(IDS_FILE_TYPE_UNKNOWN, MB_OK);
        return 0;
    }
    HANDLE file = CreateFileWide(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        ShowMessageArg(IDS_CANNOT_OPEN_INPUT, MB_OK, path);
        return 0;
    }
    // The untouched first default workbook gives way to the file, but only
    // once the file has been read: a failed read leaves everything as it was.
    int replaced = OpenWorkbooks.count == 1 && !OpenWorkbooks.books[0].modified && OpenWorkbooks.books[0].path &&
                   wcscmp(OpenWorkbooks.books[0].path, FirstDefaultName) == 0;
    int previous = OpenWorkbooks.current;
    if (!CreateWorkbook(path)) {
        CloseHandle(file);
        return 0;
    }
    // Set before anything can ask for the file's code: the recalculation at
    // the end of the read, and the open macro.
    CurrentWorkbook()->openedFromFile = 1;
    HCURSOR cursor = SetCursor(LoadCursor(NULL, IDC_WAIT));
    long failures = CountAllocationFailures();
    int read = ReadFileOfType(file, type);
    // A reader that ran out of memory may have passed over what it could not
    // keep and gone on; such a workbook is not the file's, and is refused.
    if (CountAllocationFailures() != failures) read = 0;
    CloseHandle(file);
    SetCursor(cursor);
    if (!read) {
        RemoveOpenWorkbook(OpenWorkbooks.current);
        OpenWorkbooks.current = previous;
        RefreshAfterBookSwitch();
        return 0;
    }
    if (replaced) RemoveOpenWorkbook(0);
    if (recent == RECENT_FILE_ADD) AddRecentFilePath(path);
    RefreshAfterBookSwitch();
    ScrollSheetTabsToActive();
    // A file's code runs only once the user lets it: asked here, once the
    // workbook is in place and shown, before anything of it can run.
    ConfirmWorkbookMacros();
    // The readers run no macro: a workbook file's open macro runs here.
    if (type == FILE_XLS || type == FILE_XLT) RunOpenMacro();
    return 1;
}

int OpenWorkbookFile(const WCHAR* path, RecentFileFlag recent)
{
    if (!path) return 0;
    // The reader's boxes run modal loops: a close dispatched there waits
    // until the workbook being read is whole or gone.
    HoldOpenWorkbooks();
    int opened = OpenHeldWorkbookFile(path, recent);
    ReleaseOpenWorkbooks();
    return opened;
}

int OpenCommandLineFile(const WCHAR* commandLine)
{
    if (!commandLine) return 0;
    WCHAR* path;
    if (!DupString(&path, commandLine)) return 0;
    size_t length = wcslen(path);
    WCHAR* start = path;
    if (length >= 2 && path[0] == L'"' && path[length - 1] == L'"') {
        path[length - 1] = 0;
        start++;
    }
    int opened = 0;
    HANDLE file = CreateFileWide(start, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    // A device is not opened, but the open says why.
    if (IsDeviceName(start)) {
        opened = OpenWorkbookFile(start, RECENT_FILE_ADD);
    } else if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        opened = OpenWorkbookFile(start, RECENT_FILE_ADD);
    }
    FreeAndNull(&path);
    return opened;
}

int NewWorkbookFromTemplate()
{
    WCHAR path[MAX_PATH + 16];
    DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    WCHAR* slash = length > 0 && length < MAX_PATH ? wcsrchr(path, L'\\') : NULL;
    if (slash) {
        wcscpy(slash + 1, L"Book.xlt");
        if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES && OpenWorkbookFile(path, RECENT_FILE_KEEP)) {
            // The workbook made from the template is a new one with the next default name.
            WCHAR name[32];
            WCHAR* copy;
            swprintf(name, 32, L"Book%d", OpenWorkbooks.lastDefaultName + 1);
            Workbook* book = CurrentWorkbook();
            if (DupString(&copy, name)) {
                OpenWorkbooks.lastDefaultName++;
                FreeAndNull(&book->path);
                book->path = copy;
            }
            UpdateMainTitle();
            return 1;
        }
    }
    return CreateWorkbook(NULL);
}
