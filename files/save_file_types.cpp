// Saving workbooks: the file types that extensions name, the format fields a
// type sets, and the save itself. GetFileTypeFromExtension, SameFileNamePart,
// SetSaveFormatFields, SaveWorkbookToPath. A save writes a new file beside its
// target and puts it in the target's place only after every write and the
// close succeeded.
#include "files/files.h"
#include "files/workbook_file.h"
#include "workbook/workbook.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/wide_files.h"
#include "workbook/values.h"
#include "workbook/recalculation.h"
#include "workbook/services.h"

#include <string.h>
#include <wchar.h>

#include "resources/resource_ids.h"

SaveFileSeamRecord SaveFileSeam;

// The extensions of the file types, in WorkbookFileType order.
static const WCHAR* const FileTypeExtensions[] = {L"csv", L"pxl", L"xls", L"xlt", L"bmp", L"txt"};
static_assert(sizeof FileTypeExtensions / sizeof FileTypeExtensions[0] == FILE_UNKNOWN_TYPE,
              "one extension per known file type");

int GetFileTypeFromExtension(const WCHAR* path)
{
    int length = path ? (int)wcslen(path) : 0;
    if (length < 5 || path[length - 4] != L'.') return FILE_UNKNOWN_TYPE;
    for (int type = 0; type < FILE_UNKNOWN_TYPE; type++) {
        if (EqualTextNoCase(path + length - 3, FileTypeExtensions[type], 3)) return type;
    }
    return FILE_UNKNOWN_TYPE;
}

int SameFileNamePart(const WCHAR* a, const WCHAR* b)
{
    const WCHAR* x = GetFileNamePart(a ? a : L"");
    const WCHAR* y = GetFileNamePart(b ? b : L"");
    int length = (int)wcslen(x);
    return length == (int)wcslen(y) && EqualTextNoCase(x, y, length);
}

// The format fields that a save as one type writes with.
struct SaveFormat {
    int32_t fileKind;
    uint8_t biffVersion;
    uint16_t bofVersion, bofBuild, bofYear;
    uint32_t fileHistory, lowestVersion;
};
static const SaveFormat TextFormat = {0, 8, 6, 5618, 1996, 73, 6};
static const SaveFormat PocketFormat = {1, 7, 0x010F, 6818, 1996, 73, 6};
static const SaveFormat Excel95Format = {2, 7, 0x0500, 6818, 1996, 73, 6};
static const SaveFormat Excel97Format = {2, 8, 0x0600, 5618, 1996, 73, 6};

void SetSaveFormatFields(int type, int entry)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return;
    const SaveFormat* format = NULL;
    if (type == FILE_CSV || type == FILE_TXT) format = &TextFormat;
    else if (type == FILE_PXL && book->fileKind != 1) format = &PocketFormat;
    else if (type == FILE_XLS || type == FILE_XLT)
        format = entry == SAVE_AS_EXCEL95 ? &Excel95Format : &Excel97Format;
    if (!format) return;
    book->fileKind = format->fileKind;
    book->biffVersion = format->biffVersion;
    book->bofVersion = format->bofVersion;
    book->bofBuild = format->bofBuild;
    book->bofYear = format->bofYear;
    book->fileHistory = format->fileHistory;
    book->lowestVersion = format->lowestVersion;
}

// Every call below takes the UTF-16 path as it stands: a name converted to
// the ANSI code page could be fitted to another file's name ("Bär" to "Bar").

// 1 when the target either does not exist or can be opened for writing (it is
// left as it is); 0 for a read-only file, a folder or a file another program holds.
static int CanReplaceFile(const WCHAR* target)
{
    // The attribute is asked for itself: a file system that ignores it for
    // some users would let the file be replaced.
    DWORD attributes = GetFileAttributesW(target);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return 0;
    HANDLE file = CreateFileWide(target, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    CloseHandle(file);
    return 1;
}

// Creates an empty file of a new name in the folder of the path (the current
// folder when the path has none) and opens it for writing; its name goes to
// temporary (MAX_PATH characters). INVALID_HANDLE_VALUE with nothing left
// behind when the folder takes no new file.
static HANDLE CreateFileBeside(const WCHAR* path, WCHAR* temporary)
{
    WCHAR folder[MAX_PATH];
    const WCHAR* name = GetFileNamePart(path);
    int length = (int)(name - path);
    // The folder leaves room for the new file's name (GetTempFileNameW's limit).
    if (length >= MAX_PATH - 14) return INVALID_HANDLE_VALUE;
    if (length == 0) {
        wcscpy(folder, L".");
    } else {
        wmemcpy(folder, path, (size_t)length);
        folder[length] = 0;
    }
    if (!GetTempFileNameW(folder, L"cv", 0, temporary)) return INVALID_HANDLE_VALUE;
    HANDLE file = SaveFileSeam.openTemporaryFile
                      ? SaveFileSeam.openTemporaryFile(temporary)
                      : CreateFileWide(temporary, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) DeleteFileW(temporary);
    return file;
}

// The writer of the type: 1 when everything was written; 0 after the message
// (the file's content is then incomplete).
static int WriteFileOfType(HANDLE file, int type)
{
    switch (type) {
    case FILE_XLS:
    case FILE_XLT:
        return WriteXlsWorkbook(file);
    case FILE_PXL:
        return WritePxlWorkbook(file);
    case FILE_BMP: {
        long failures = CountAllocationFailures();
        if (ObjectServices.writeChartBitmap(file)) return 1;
        if (failures == CountAllocationFailures()) ShowMessage(IDS_OUTPUT_WRITE_FAILED, MB_OK);
        return 0;
    }
    default:
        return WriteDelimitedText(file, type);
    }
}

// SaveWorkbookToPath while the open workbooks are held.
static int SaveHeldWorkbookToPath(const WCHAR* path, SaveAsFlag fromSaveAs)
{
    Workbook* book = CurrentWorkbook();
    if (!book || !path) return 0;
    int type = GetFileTypeFromExtension(path);
    // A plain save never writes a template, nor a name of no known type.
    if (type == FILE_UNKNOWN_TYPE || (type == FILE_XLT && fromSaveAs == SAVE_PLAIN)) return SAVE_NEEDS_NAME;
    if (IsDeviceName(path)) {
        ShowMessageArg(IDS_DEVICE_NAME, MB_OK, path);
        return 0;
    }
    if ((type == FILE_CSV || type == FILE_TXT) && book->sheetCount > 1 &&
        ShowMessage(IDS_MULTIPLE_SHEETS, MB_OKCANCEL) != IDOK) {
        return 0;
    }
    WCHAR temporary[MAX_PATH];
    HANDLE file = INVALID_HANDLE_VALUE;
    if (wcslen(path) < MAX_PATH && CanReplaceFile(path)) file = CreateFileBeside(path, temporary);
    if (file == INVALID_HANDLE_VALUE) {
        ShowMessageArg(IDS_CANNOT_OPEN_OUTPUT, MB_OK, path);
        return 0;
    }
    HCURSOR cursor = SetCursor(LoadCursor(NULL, IDC_WAIT));
    long failures = CountAllocationFailures();
    int written = WriteFileOfType(file, type);
    // A writer that ran out of memory may have left out what it could not
    // build (a chart, a picture, a string) and still have gone on: whatever
    // it returned, a file written past an out-of-memory box is not whole.
    int memoryFailed = CountAllocationFailures() != failures;
    if (memoryFailed) written = 0;
    // A full disk may show only when the data reaches it.
    int closed = FlushFileBuffers(file);
    closed = CloseHandle(file) && closed;
    if (written && !closed) ShowMessage(IDS_OUTPUT_WRITE_FAILED, MB_OK);
    int replaced = written && closed && MoveFileExW(temporary, path, MOVEFILE_REPLACE_EXISTING);
    if (written && closed && !replaced) ShowMessageArg(IDS_CANNOT_OPEN_OUTPUT, MB_OK, path);
    if (!replaced) DeleteFileW(temporary);
    if (memoryFailed) ShowMessageArg(IDS_NOT_SAVED, MB_OK, path);
    SetCursor(cursor);
    if (!replaced) return 0;
    // A bitmap holds a chart, not the workbook: the workbook's changes are still unsaved.
    if (type != FILE_BMP) book->modified = 0;
    return 1;
}

int SaveWorkbookToPath(const WCHAR* path, SaveAsFlag fromSaveAs)
{
    // The writers' boxes run modal loops: a close dispatched there waits
    // until the workbook has been written.
    HoldOpenWorkbooks();
    int saved = SaveHeldWorkbookToPath(path, fromSaveAs);
    ReleaseOpenWorkbooks();
    return saved;
}
