// Plain files from macros: FOPEN, FCLOSE, FREAD, FREADLN, FWRITE, FWRITELN,
// FPOS, FSIZE, FILE.DELETE and DIRECTORY. A file number is the system's
// handle of the file as a number. Texts are in the system's ANSI code page in
// the files, double-byte characters included.
//
// Only handles that FOPEN gave and FCLOSE has not closed are accepted as file
// numbers: any other number would reach the system as a handle of whatever
// the program itself has open (its workbook files, its windows' events), and
// a macro could read, write or close those. Files still open are closed at
// the end of the process. Paths go to the wide-character calls as they stand.
#include "macros/macro_routines.h"
#include "files/files.h"
#include "workbook/memory.h"
#include "workbook/values.h"
#include "workbook/wide_files.h"

#include <stdlib.h>
#include <string.h>

enum {
    MACRO_FILE_LIMIT = 256,     // files open from macros at once; FOPEN beyond gives #N/A
    FREAD_LIMIT = 255,          // characters per FREAD
    FREADLN_LIMIT = 1024,       // characters per FREADLN
    ANSI_WORK_BYTES = 1024,     // a shorter conversion needs no heap block
};

// The files that FOPEN opened and FCLOSE has not closed.
static HANDLE OpenMacroFiles[MACRO_FILE_LIMIT];

// Closes every file macros left open, at the end of the process.
static void CloseMacroFiles()
{
    for (HANDLE& slot : OpenMacroFiles) {
        if (slot) CloseHandle(slot);
        slot = NULL;
    }
}

static int RememberMacroFile(HANDLE file)
{
    static int closingAtExit = 0;
    if (!closingAtExit) closingAtExit = atexit(CloseMacroFiles) == 0;
    for (HANDLE& slot : OpenMacroFiles) {
        if (!slot) {
            slot = file;
            return 1;
        }
    }
    return 0;
}

// The open file the number stands for (truncated), or NULL.
static HANDLE MacroFileOf(const CellValue* number)
{
    if (number->type != VAL_NUMBER) return NULL;
    if (!(number->number >= 1 && number->number < 4294967296.0)) return NULL;
    HANDLE file = (HANDLE)(uintptr_t)(uint32_t)number->number;
    for (HANDLE slot : OpenMacroFiles) {
        if (slot == file) return file;
    }
    return NULL;
}

static void SetFileNumber(CellValue* result, HANDLE file)
{
    SetFiniteNumberValue(result, (double)(uint32_t)(uintptr_t)file);
}

CATALOGUE_ROUTINE(Fn_FOPEN)
{
    int access = 1;
    if (args[1].type == VAL_NUMBER) {
        double requested = args[1].number;
        access = requested <= 0 ? 0 : requested >= 3 ? 3 : (int)requested;
    }
    DWORD desired = access == 2 ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    DWORD disposition = access == 3 ? CREATE_ALWAYS : OPEN_EXISTING;
    HANDLE file = CreateFileWide(args[0].text, desired, FILE_SHARE_READ, NULL, disposition, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        InitErrorValue(result, ERR_NA);
        return;
    }
    if (!RememberMacroFile(file)) {
        CloseHandle(file);
        InitErrorValue(result, ERR_NA);
        return;
    }
    SetFileNumber(result, file);
}

CATALOGUE_ROUTINE(Fn_FCLOSE)
{
    HANDLE file = MacroFileOf(&args[0]);
    int closed = file && CloseHandle(file);
    for (HANDLE& slot : OpenMacroFiles) {
        if (file && slot == file) slot = NULL;
    }
    SetLogicalValue(result, closed);
}

// Reads up to `limit` characters into a text; a line read stops at a CR
// (consumed, not kept). The end of the file ends the text.
static void ReadMacroText(const CellValue* number, int limit, int toLineEnd, CellValue* result)
{
    WCHAR* text = NULL;
    if (!AllocOrComplain(&text, (size_t)(limit + 1) * sizeof(WCHAR))) {
        InitErrorValue(result, ERR_NA);
        return;
    }
    int length = 0;
    HANDLE file = MacroFileOf(number);
    WCHAR c;
    while (file && length < limit && ReadTextChar(file, &c, TEXT_INSIDE_QUOTES)) {
        if (toLineEnd && c == L'\r') break;
        text[length++] = c;
    }
    text[length] = 0;
    result->type = VAL_TEXT;
    result->text = text;
}

CATALOGUE_ROUTINE(Fn_FREAD)
{
    double requested = args[1].type == VAL_NUMBER ? args[1].number : 0;
    int count = requested <= 0 ? 0 : requested >= (double)FREAD_LIMIT ? (int)FREAD_LIMIT : (int)requested;
    ReadMacroText(&args[0], count, 0, result);
}

CATALOGUE_ROUTINE(Fn_FREADLN)
{
    ReadMacroText(&args[0], FREADLN_LIMIT, 1, result);
}

// Writes the text in the ANSI code page in one system write; 1 when every
// byte was written.
static int WriteTextAnsi(HANDLE file, const WCHAR* text)
{
    int length = (int)wcslen(text);
    if (length == 0) return 1;
    int bytes = WideCharToMultiByte(CP_ACP, 0, text, length, NULL, 0, NULL, NULL);
    if (bytes <= 0) return 0;
    char work[ANSI_WORK_BYTES];
    char* block = work;
    if (bytes >= ANSI_WORK_BYTES && !AllocOrComplain(&block, (size_t)bytes + 1)) return 0;
    WideCharToMultiByte(CP_ACP, 0, text, length, block, bytes, NULL, NULL);
    DWORD written = 0;
    int whole = WriteFile(file, block, (DWORD)bytes, &written, NULL) && written == (DWORD)bytes;
    if (block != work) FreeAndNull(&block);
    return whole;
}

// FWRITE and FWRITELN: TRUE when the file is open and took every byte.
CATALOGUE_ROUTINE(Fn_FWRITE)
{
    HANDLE file = MacroFileOf(&args[0]);
    SetLogicalValue(result, file && WriteTextAnsi(file, args[1].text));
}

CATALOGUE_ROUTINE(Fn_FWRITELN)
{
    HANDLE file = MacroFileOf(&args[0]);
    SetLogicalValue(result, file && WriteTextAnsi(file, args[1].text) && WriteFileByte(file, '\r') &&
                                WriteFileByte(file, '\n'));
}

CATALOGUE_ROUTINE(Fn_FPOS)
{
    HANDLE file = MacroFileOf(&args[0]);
    if (!file) {
        SetFiniteNumberValue(result, 0);
        return;
    }
    if (args[1].type == VAL_NUMBER) {
        double target = args[1].number - 1;
        LONG low = target <= 0 ? 0 : target >= 4294967295.0 ? (LONG)0xFFFFFFFF : (LONG)(DWORD)target;
        LONG high = 0;
        SetFilePointer(file, low, &high, FILE_BEGIN);
    }
    LONG high = 0;
    DWORD position = SetFilePointer(file, 0, &high, FILE_CURRENT);
    if (position == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
        SetFiniteNumberValue(result, 0);
        return;
    }
    SetFiniteNumberValue(result, (double)position + 4294967296.0 * (double)high + 1);
}

CATALOGUE_ROUTINE(Fn_FSIZE)
{
    HANDLE file = MacroFileOf(&args[0]);
    SetFiniteNumberValue(result, file ? (double)GetFileSize(file, NULL) : 4294967295.0);
}

CATALOGUE_ROUTINE(Fn_FILE_DELETE)
{
    SetLogicalValue(result, DeleteFileW(args[0].text) ? 1 : 0);
}

CATALOGUE_ROUTINE(Fn_DIRECTORY)
{
    if (args[0].type == VAL_TEXT) SetCurrentDirectoryW(args[0].text);
    WCHAR directory[MAX_PATH + 1];
    if (!ReadCurrentDirectory(MAX_PATH + 1, directory)) directory[0] = 0;
    SetTextValue(result, directory);
}
