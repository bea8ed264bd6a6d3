// Reads a workbook file, recomputes every formula and writes it again, so
// that another program can read the original and Cellvane's copy side by
// side (bench/compare-peer-files does):
//   resave_workbook.exe [--biff5] in.xls out.xls
// Every message the load or the save shows goes to stderr, answered with OK.
#include "files/files.h"
#include "files/workbook_file.h"
#include "functions/functions.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"
#include "workbook/services.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

static int PrintMessage(const WCHAR* text, const WCHAR* caption, UINT type)
{
    (void)caption;
    (void)type;
    fwprintf(stderr, L"message: %ls\n", text);
    return IDOK;
}

static HANDLE OpenPath(const char* path, DWORD access, DWORD disposition)
{
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, MAX_PATH);
    return CreateFileW(wide, access, FILE_SHARE_READ, NULL, disposition, FILE_ATTRIBUTE_NORMAL, NULL);
}

int main(int argc, char** argv)
{
    int biff5 = argc == 4 && strcmp(argv[1], "--biff5") == 0;
    if (argc != 3 + biff5) {
        fprintf(stderr, "usage: resave_workbook [--biff5] in.xls out.xls\n");
        return 2;
    }
    ReadLocaleSettings();
    MessageBoxHook = PrintMessage;
    InstallFunctionLibrary(&BuiltinFunctionLibrary);
    InstallCompilerServices(&TokenCompilerServices);
    HANDLE in = OpenPath(argv[1 + biff5], GENERIC_READ, OPEN_EXISTING);
    if (in == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "cannot open %s\n", argv[1 + biff5]);
        return 1;
    }
    if (!CreateWorkbook(L"C:\\resave\\Input.xls") || !ReadXlsWorkbook(in)) {
        fprintf(stderr, "cannot read %s\n", argv[1 + biff5]);
        return 1;
    }
    CloseHandle(in);
    OpenWorkbooks.current = OpenWorkbooks.count - 1;
    RecalculateWorkbook();
    CurrentWorkbook()->biffVersion = (uint8_t)(biff5 ? FORMULA_BIFF5 : FORMULA_BIFF8);
    HANDLE out = OpenPath(argv[2 + biff5], GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    if (out == INVALID_HANDLE_VALUE || !WriteXlsWorkbook(out)) {
        fprintf(stderr, "cannot write %s\n", argv[2 + biff5]);
        return 1;
    }
    CloseHandle(out);
    return 0;
}
