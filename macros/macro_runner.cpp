// The macro runner's services to the formula engine: resolving a macro
// reference, running the custom function of a defined name, and reading the
// current directory.
#include "../workbook/workbook.h"

int ResolveMacroRef(int defaultSheet, const WCHAR* text, SheetRange* out)
{
    SheetRange range;
    if (!text || !ResolveRangeText(text, &range, REF_A1, defaultSheet)) return 0;
    Workbook* book = CurrentWorkbook();
    if (!book || range.sheet < 0 || range.sheet >= book->sheetCount || !book->sheets[range.sheet] ||
        book->sheets[range.sheet]->kind != SK_MACRO) {
        return 0;
    }
    *out = range;
    return 1;
}

int ReadCurrentDirectory(int capacity, WCHAR* out)
{
    if (capacity <= 0) return 0;
    out[0] = 0;
    char narrow[MAX_PATH];
    DWORD length = GetCurrentDirectoryA(MAX_PATH, narrow);
    // A longer directory is reported by its size alone, with nothing written.
    if (length == 0 || length >= MAX_PATH) return 0;
    int wide = MultiByteToWideChar(CP_ACP, 0, narrow, (int)length, out, capacity - 1);
    if (wide <= 0) {
        out[0] = 0;
        return 0;
    }
    out[wide] = 0;
    return wide;
}

// Placeholder until the macro runner exists: a custom function gives #N/A
// and runs nothing. The runner replaces this with the call that pushes a
// frame holding the arguments and the caller and copies the return value.
int RunDefinedNameMacro(CellValue* args, int count, CellValue* result, int nameIndex, EvalContext* context,
                        const CellValue* caller)
{
    (void)args;
    (void)count;
    (void)nameIndex;
    (void)context;
    (void)caller;
    result->error = ERR_NA;
    result->type = VAL_ERROR;
    return 0;
}
