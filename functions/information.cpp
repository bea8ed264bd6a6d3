// The information functions: the value tests (the IS family, TYPE,
// ERROR.TYPE, N), CELL and COUNTBLANK on cells, and INFO on the environment,
// which reads the platform through PlatformQueries so that tests can replace it.
// NA and GETPIVOTDATA share the routine of the constant #N/A.
#include "functions/functions.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/number_formats.h"
#include "workbook/formulas.h"
#include "workbook/recalculation.h"

#include <math.h>
#include <string.h>
#include <wchar.h>

// 1 when text equals the word (upper case), A-Z folded.
static int IsWordNoCase(const WCHAR* text, const WCHAR* word)
{
    // The length test keeps COLOR (5 characters) from being taken for COL (3), which stands
    // earlier in the table of CELL; a null text gives 0 before it is measured.
    int length = (int)wcslen(word);
    return text && (int)wcslen(text) == length && EqualTextNoCase(text, word, length);
}

// ---------------------------------------------------------------------------
// Value tests
// ---------------------------------------------------------------------------

CATALOGUE_ROUTINE(Fn_ISBLANK)
{
    // Text without characters is not blank here, although COUNTBLANK counts it as blank.
    SetLogicalValue(result, args[0].type == VAL_EMPTY);
}

CATALOGUE_ROUTINE(Fn_ISERR)
{
    // An error value satisfies exactly one of ISERR and ISNA, and any other value satisfies
    // neither.
    SetLogicalValue(result, args[0].type == VAL_ERROR && args[0].error != ERR_NA);
}

CATALOGUE_ROUTINE(Fn_ISERROR)
{
    SetLogicalValue(result, args[0].type == VAL_ERROR);
}

CATALOGUE_ROUTINE(Fn_ISNA)
{
    SetLogicalValue(result, args[0].type == VAL_ERROR && args[0].error == ERR_NA);
}

CATALOGUE_ROUTINE(Fn_ISLOGICAL)
{
    SetLogicalValue(result, args[0].type == VAL_LOGICAL);
}

CATALOGUE_ROUTINE(Fn_ISNUMBER)
{
    SetLogicalValue(result, args[0].type == VAL_NUMBER);
}

CATALOGUE_ROUTINE(Fn_ISTEXT)
{
    SetLogicalValue(result, args[0].type == VAL_TEXT);
}

CATALOGUE_ROUTINE(Fn_ISNONTEXT)
{
    // Everything but text passes, so an empty argument and an error value also give TRUE.
    SetLogicalValue(result, args[0].type != VAL_TEXT);
}

CATALOGUE_ROUTINE(Fn_ISREF)
{
    // The argument is judged by its kind alone, so it has to arrive as a reference, not yet
    // replaced by the value of the cell.
    SetLogicalValue(result, args[0].type == VAL_AREA || args[0].type == VAL_AREA_LIST);
}

// 1 when the number truncated toward zero is odd.
static int IsTruncatedOdd(double number)
{
    // fmod keeps the sign of its first operand: -3.7 truncates to -3 and leaves -1, so the test is
    // against 0; a comparison with 1 would miss the negative odd numbers. 2.9 truncates to 2 and
    // is even.
    return fmod(trunc(number), 2.0) != 0;
}

CATALOGUE_ROUTINE(Fn_ISEVEN)
{
    // The number is read without a look at the type, so the argument must already have been
    // converted to a number; the same holds for ISODD.
    SetLogicalValue(result, !IsTruncatedOdd(args[0].number));
}

CATALOGUE_ROUTINE(Fn_ISODD)
{
    SetLogicalValue(result, IsTruncatedOdd(args[0].number));
}

CATALOGUE_ROUTINE(Fn_ERROR_TYPE)
{
    if (args[0].type == VAL_ERROR) {
        // Error codes are stored one below the number reported, so code 0 is reported as 1.
        SetFiniteNumberValue(result, args[0].error + 1);
    } else {
        // A value that is no error has no number to report and gives #N/A, not 0.
        SetErrorValue(result, ERR_NA);
    }
}

CATALOGUE_ROUTINE(Fn_TYPE)
{
    // The VAL_ constants themselves are the numbers a worksheet sees, so renumbering them would
    // change the results of formulas. An empty argument is reported as a number.
    SetFiniteNumberValue(result, args[0].type == VAL_EMPTY ? (int)VAL_NUMBER : (int)args[0].type);
}

// Gathers the numbers of the argument into a list, but answers with the first one alone, or with 0
// when the list stays empty.
CATALOGUE_ROUTINE(Fn_N)
{
    NumberList list = {};
    list.numbersOnly = 1;
    list.stopAtError = 1;
    CollectNumbers(&args[0], context->sheet, &list);
    // Tested before the count, so that an error takes precedence over numbers that are already in
    // the list.
    if (list.error.type == VAL_ERROR) {
        SetErrorValue(result, (ErrorCode)list.error.error);
    } else {
        SetFiniteNumberValue(result, list.count > 0 ? list.values[0] : 0);
    }
    // Reached on both paths, and only after the first number has been read out of the storage.
    FreeAndNull(&list.values);
}

// ---------------------------------------------------------------------------
// Cells
// ---------------------------------------------------------------------------

// Every position of the area counts when it is blank; positions without a
// cell are blank, so only the cells that exist are read.
// A list of several areas is refused, as by CELL.
CATALOGUE_ROUTINE(Fn_COUNTBLANK)
{
    SheetRange area;
    if (!ResolveSingleArea(&args[0], context, &area)) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    const CellRange* range = &area.range;
    // Starts from every position being blank and takes the filled ones off. Both ends are
    // inclusive: rows 0 to 9 in columns 0 to 1 make 10 * 2 = 20. A full sheet of 65536 * 256
    // positions still fits an int.
    int blanks = (range->lastRow - range->firstRow + 1) * (range->lastColumn - range->firstColumn + 1);
    CellRangeCursor cursor = StartSheetRangeCursor(area.sheet, range);
    for (Cell* cell; (cell = StepCellRangeCursor(&cursor));) {
        CellValue value = {};
        GetCellValue(area.sheet, cell, &value);
        // A cell that exists may still be blank, for instance when its formula yields text without
        // characters. This is settled before the value is freed, because it reads the text.
        int blank = value.type == VAL_EMPTY || (value.type == VAL_TEXT && (!value.text || !value.text[0]));
        FreeCellValue(&value);
        // Takes off 1 for a filled cell and 0 for a blank one: 20 positions with 3 filled cells
        // end at 17.
        blanks -= !blank;
    }
    SetFiniteNumberValue(result, blanks);
}

// One info type of CELL: reports on the cell at the first corner of the address.
typedef void (*CellReport)(const SheetRange* cell, CellValue* result);

static void ReportCellAddress(const SheetRange* cell, CellValue* result)
{
    // The longest address, "$IV$65536", needs 10 characters with its terminator.
    WCHAR address[16];
    SetTextValue(result, FormatCellAddress(cell->range.firstRow, cell->range.firstColumn, ROW_ABSOLUTE,
                                            COLUMN_ABSOLUTE, address));
}

static void ReportCellColumn(const SheetRange* cell, CellValue* result)
{
    // Positions are stored from 0 and reported from 1, so column C, stored as 2, gives 3.
    SetFiniteNumberValue(result, cell->range.firstColumn + 1);
}

static void ReportCellRow(const SheetRange* cell, CellValue* result)
{
    SetFiniteNumberValue(result, cell->range.firstRow + 1);
}

// Serves both COLOR and PARENTHESES in the table below; the parameter is there only to fit
// CellReport.
static void ReportZero(const SheetRange* cell, CellValue* result)
{
    (void)cell;
    SetFiniteNumberValue(result, 0);
}

static void ReportEmptyPrefix(const SheetRange* cell, CellValue* result)
{
    (void)cell;
    SetTextValue(result, L"");
}

static void ReportCellContents(const SheetRange* cell, CellValue* result)
{
    // The value is read straight into result and stays with the caller, so it is not freed here,
    // unlike in ReportCellType, which needs only the type.
    GetCellValueAt(cell, result);
    if (result->type == VAL_EMPTY) SetFiniteNumberValue(result, 0);
}

static void ReportCellType(const SheetRange* cell, CellValue* result)
{
    CellValue value = {};
    GetCellValueAt(cell, &value);
    // Logical values and errors fall under "v" together with numbers.
    SetTextValue(result, value.type == VAL_EMPTY ? L"b" : value.type == VAL_TEXT ? L"l" : L"v");
    FreeCellValue(&value);
}

static void ReportCellWidth(const SheetRange* cell, CellValue* result)
{
    // The stored width counts 256ths, and the quotient is not rounded: 2560 gives 10, 2300 gives
    // 8.984375.
    SetFiniteNumberValue(result, GetColumnWidth(cell->sheet, cell->range.firstColumn) / 256.0);
}

static void ReportCellProtection(const SheetRange* cell, CellValue* result)
{
    Workbook* book = CurrentWorkbook();
    int xf = GetCellXfIndex(cell->sheet, cell->range.firstRow, cell->range.firstColumn);
    // The whole && chain is the condition of the ?: operator; without a workbook, or with an index
    // past the format table, the answer is 0.
    SetFiniteNumberValue(result, book && xf < book->xfCount && (book->xfs[xf].flags & XF_LOCKED) ? 1 : 0);
}

// The workbook's path with the file name in brackets, then the sheet's name
// (in apostrophes when a formula would need them).
static void ReportCellFileName(const SheetRange* cell, CellValue* result)
{
    Workbook* book = CurrentWorkbook();
    // The index is checked before the slot is read, and the slot itself may be null.
    if (!book || cell->sheet < 0 || cell->sheet >= book->sheetCount || !book->sheets[cell->sheet]) {
        SetErrorValue(result, ERR_NA);
        return;
    }
    const WCHAR* path = book->path ? book->path : L"";
    const WCHAR* name = GetFileNamePart(path);
    const WCHAR* sheetName = book->sheets[cell->sheet]->name;
    int quoted = NameNeedsQuotes(sheetName);
    // This difference is the folder's length only because name points into path itself.
    size_t folder = (size_t)(name - path);
    // The 2 stands for the brackets, and quoting adds 2 more. A path C:\data\b.xls (13) with
    // Sheet1 (6) needs 13 + 2 + 6 = 21 characters, and the allocation adds one for the terminator.
    size_t length = wcslen(path) + 2 + wcslen(sheetName) + (quoted ? 2 : 0);
    WCHAR* text = NULL;
    if (!AllocOrComplain(&text, (length + 1) * sizeof(WCHAR))) {
        SetErrorValue(result, ERR_NA);
        return;
    }
    wmemcpy(text, path, folder);
    // wmemcpy writes no terminator, and the wcscat calls that follow look for one to find where to
    // append.
    text[folder] = 0;
    wcscat(text, L"[");
    wcscat(text, name);
    wcscat(text, quoted ? L"]'" : L"]");
    wcscat(text, sheetName);
    if (quoted) wcscat(text, L"'");
    // The new buffer is handed to result, so it must not be freed here.
    result->text = text;
    result->type = VAL_TEXT;
}

// "G" general or text, "F", "C", "P" and "S" with the decimals for number,
// currency (and accounting), percent and scientific formats, "D4" for dates,
// "D6" to "D9" for times; fractions and custom codes read as "G".
static void ReportCellFormat(const SheetRange* cell, CellValue* result)
{
    int category, detail;
    ClassifyNumberFormat(OpenWorkbooks.current, GetCellXfIndex(cell->sheet, cell->range.firstRow,
                                                               cell->range.firstColumn),
                         &category, &detail, NULL);
    // Holds a letter, the longest int (11 characters) and the terminator.
    WCHAR code[16];
    switch (category) {
    // The decimals come in detail, so a number format with two of them reads "F2".
    case NFC_NUMBER: swprintf(code, 16, L"F%d", detail); break;
    case NFC_CURRENCY:
    case NFC_ACCOUNTING: swprintf(code, 16, L"C%d", detail); break;
    case NFC_PERCENT: swprintf(code, 16, L"P%d", detail); break;
    case NFC_SCIENTIFIC: swprintf(code, 16, L"S%d", detail); break;
    case NFC_DATE: wcscpy(code, L"D4"); break;
    // For times detail tells formats apart and is no count of decimals; a value other than 18, 19
    // and 20 reads "D8".
    case NFC_TIME: wcscpy(code, detail == 18 ? L"D7" : detail == 19 ? L"D6" : detail == 20 ? L"D9" : L"D8"); break;
    default: wcscpy(code, L"G"); break;
    }
    SetTextValue(result, code);
}

// Names are compared whole, so the order of the rows does not affect the search, but each name
// must be in upper case, as IsWordNoCase expects of its word.
static const struct {
    const WCHAR* name;      // compared with A-Z folded
    CellReport report;
} CellInfoTypes[] = {
    // info type        report
    {L"ADDRESS", ReportCellAddress},
    {L"COL", ReportCellColumn},
    {L"COLOR", ReportZero},
    {L"CONTENTS", ReportCellContents},
    {L"FILENAME", ReportCellFileName},
    {L"FORMAT", ReportCellFormat},
    {L"PARENTHESES", ReportZero},
    {L"PREFIX", ReportEmptyPrefix},
    {L"PROTECT", ReportCellProtection},
    {L"ROW", ReportCellRow},
    {L"TYPE", ReportCellType},
    {L"WIDTH", ReportCellWidth},
};

CATALOGUE_ROUTINE(Fn_CELL)
{
    // Without a reference the evaluating cell itself is reported on. The inner braces hold first
    // row, first column, last row, last column.
    SheetRange cell = {(int16_t)context->sheet, {context->row, context->column, context->row, context->column}};
    if (args[1].type != VAL_EMPTY && !ResolveSingleArea(&args[1], context, &cell)) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    // A larger area shrinks to its top-left cell, so B2:D9 is reported on as B2.
    cell.range.lastRow = cell.range.firstRow;
    cell.range.lastColumn = cell.range.firstColumn;
    for (const auto& type : CellInfoTypes) {
        if (IsWordNoCase(args[0].text, type.name)) {
            // The report fills result completely, errors included, so nothing is added after it.
            type.report(&cell, result);
            return;
        }
    }
    SetErrorValue(result, ERR_VALUE);
}

// ---------------------------------------------------------------------------
// INFO and the platform
// ---------------------------------------------------------------------------

static int ReadPhysicalMemory(double* total, double* available)
{
    MEMORYSTATUSEX status;
    // Windows rejects the call unless the structure's size is filled in first.
    status.dwLength = sizeof status;
    // On failure neither output is written, so a caller must test the return value before it reads
    // them.
    if (!GlobalMemoryStatusEx(&status)) return 0;
    *total = (double)status.ullTotalPhys;
    *available = (double)status.ullAvailPhys;
    return 1;
}

static int ReadSystemVersion()
{
    // GetVersion packs the major version into the low byte and the minor version into the next, so
    // 6.2 reads as 6.
    return LOBYTE(LOWORD(GetVersion()));
}

// Returns the length written, without the terminator, or 0 on failure. A positive capacity
// guarantees that out is at least an empty string then.
int ReadCurrentDirectory(int capacity, WCHAR* out)
{
    if (capacity <= 0) return 0;
    out[0] = 0;
    char narrow[MAX_PATH];
    DWORD length = GetCurrentDirectoryA(MAX_PATH, narrow);
    // A longer directory is reported by its size alone, with nothing written.
    if (length == 0 || length >= MAX_PATH) return 0;
    int wide = MultiByteToWideChar(CP_ACP, 0, narrow, (int)length, out, capacity - 1);
    // A failed conversion may have written part of the text, so out is emptied again.
    if (wide <= 0) {
        out[0] = 0;
        return 0;
    }
    // The conversion was given a length that excludes the terminator, so it wrote none.
    out[wide] = 0;
    return wide;
}

// The initializers are matched to the members by position. The INFO reports call through this
// record and not the routines directly, so a replacement takes effect at once.
PlatformQueryRecord PlatformQueries = {ReadCurrentDirectory, ReadPhysicalMemory, ReadSystemVersion};

enum MemoryFigure { MEMORY_AVAILABLE, MEMORY_USED, MEMORY_TOTAL };

static void ReportMemory(MemoryFigure figure, CellValue* result)
{
    double total, available;
    if (!PlatformQueries.readPhysicalMemory(&total, &available)) {
        SetErrorValue(result, ERR_NA);
        return;
    }
    // The figures are bytes held in doubles, exact up to 2^53. Used memory is derived: a total of
    // 1000 with 400 available gives 600.
    SetFiniteNumberValue(result, figure == MEMORY_AVAILABLE ? available : figure == MEMORY_USED ? total - available : total);
}

static void ReportDirectory(CellValue* result)
{
    WCHAR directory[MAX_PATH];
    // A length of 0 counts as failure, so an empty directory is never shown as text.
    if (PlatformQueries.readCurrentDirectory(MAX_PATH, directory) <= 0) {
        SetErrorValue(result, ERR_NA);
        return;
    }
    SetTextValue(result, directory);
}

static void ReportAvailableMemory(CellValue* result)
{
    ReportMemory(MEMORY_AVAILABLE, result);
}

static void ReportUsedMemory(CellValue* result)
{
    ReportMemory(MEMORY_USED, result);
}

static void ReportTotalMemory(CellValue* result)
{
    ReportMemory(MEMORY_TOTAL, result);
}

static void ReportOpenWorkbooks(CellValue* result)
{
    SetFiniteNumberValue(result, OpenWorkbooks.count);
}

// "$A:" and the top-left cell of the active sheet's scrolling pane.
static void ReportOrigin(CellValue* result)
{
    Sheet* sheet = ActiveSheet();
    if (!sheet) {
        SetErrorValue(result, ERR_NA);
        return;
    }
    WCHAR text[24] = L"$A:";
    const CellAddress* origin = &sheet->grid.scrollOrigin;
    // Writing at text + 3 replaces the terminator of "$A:", so row 4 and column 2, counted from 0,
    // give "$A:$C$5". The longest result takes 13 of the 24 characters.
    FormatCellAddress(origin->row, origin->column, ROW_ABSOLUTE, COLUMN_ABSOLUTE, text + 3);
    SetTextValue(result, text);
}

static void ReportSystemVersion(CellValue* result)
{
    SetFiniteNumberValue(result, PlatformQueries.readSystemVersion());
}

static void ReportRecalculation(CellValue* result)
{
    SetTextValue(result, L"자동");
}

static void ReportRelease(CellValue* result)
{
    SetTextValue(result, L"8.0e");
}

static void ReportSystem(CellValue* result)
{
    SetTextValue(result, L"pcdos");
}

// These reports take no cell, since INFO describes the environment; otherwise the table is
// searched just like that of CELL.
static const struct {
    const WCHAR* name;      // compared with A-Z folded
    void (*report)(CellValue* result);
} InfoTypes[] = {
    // type text        report
    {L"DIRECTORY", ReportDirectory},
    {L"MEMAVAIL", ReportAvailableMemory},
    {L"MEMUSED", ReportUsedMemory},
    {L"NUMFILE", ReportOpenWorkbooks},
    {L"ORIGIN", ReportOrigin},
    {L"OSVERSION", ReportSystemVersion},
    {L"RECALC", ReportRecalculation},
    {L"RELEASE", ReportRelease},
    {L"SYSTEM", ReportSystem},
    {L"TOTMEM", ReportTotalMemory},
};

CATALOGUE_ROUTINE(Fn_INFO)
{
    for (const auto& type : InfoTypes) {
        if (IsWordNoCase(args[0].text, type.name)) {
            type.report(result);
            return;
        }
    }
    // Reached for an unknown or null type text; a known type whose figure cannot be read gives
    // #N/A from its own report.
    SetErrorValue(result, ERR_VALUE);
}
