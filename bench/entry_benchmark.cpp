// How fast cells are entered one by one, as typing or a macro enters them:
// one line per workload with its time and rate, for a sheet filled row by
// row and the same sheet filled column by column, and the ratio of the two.
//   entry_benchmark.exe                  1M cells (16 columns of 65,536 rows)
//   entry_benchmark.exe --sizes N,...    the same at the sizes given
// The cells are numbers, or formulas that add 1 to the cell above.
#include "bench/bench_timing.h"
#include "files/files.h"
#include "functions/functions.h"
#include "objects/controls.h"
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "workbook/workbooks.h"
#include "workbook/services.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

enum { SHEET_ROWS = 65536 };

enum EntryOrder { ENTER_ROW_BY_ROW = 0, ENTER_COLUMN_BY_COLUMN = 1 };
enum EntryKind { ENTER_NUMBERS = 0, ENTER_FORMULAS = 1 };

static void EnterCell(int row, int column, EntryKind kind)
{
    wchar_t text[32];
    if (kind == ENTER_NUMBERS || row == 0) {
        swprintf(text, 32, L"%d", row + column);
    } else {
        swprintf(text, 32, L"=%lc%d+1", (wchar_t)(L'A' + column), row);
    }
    WCHAR* copy = NULL;
    if (DupString(&copy, text)) SetCellText(0, row, column, copy, 15, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT);
}

// Seconds to enter `cells` cells over 16 columns (fewer rows when they are few) in a new workbook.
static double EnterSheet(int cells, EntryOrder order, EntryKind kind)
{
    int columns = 16;
    int rows = (cells + columns - 1) / columns;
    if (rows > SHEET_ROWS) rows = SHEET_ROWS;
    CreateWorkbook(NULL);
    double start = Seconds();
    if (order == ENTER_ROW_BY_ROW) {
        for (int row = 0; row < rows; row++) {
            for (int column = 0; column < columns; column++) EnterCell(row, column, kind);
        }
    } else {
        for (int column = 0; column < columns; column++) {
            for (int row = 0; row < rows; row++) EnterCell(row, column, kind);
        }
    }
    double seconds = Seconds() - start;
    FreeWorkbook();
    OpenWorkbooks.count--;
    return seconds;
}

static void RunSize(int cells)
{
    static const char* const kinds[] = {"numbers", "formulas"};
    for (int kind = ENTER_NUMBERS; kind <= ENTER_FORMULAS; kind++) {
        double rowTime = EnterSheet(cells, ENTER_ROW_BY_ROW, (EntryKind)kind);
        double columnTime = EnterSheet(cells, ENTER_COLUMN_BY_COLUMN, (EntryKind)kind);
        printf("enter %-8s row by row       %8d cells %9.4f s %12.0f cells/s\n", kinds[kind], cells, rowTime,
               rowTime > 0 ? cells / rowTime : 0.0);
        printf("enter %-8s column by column %8d cells %9.4f s %12.0f cells/s  %.2fx the row-by-row time\n", kinds[kind],
               cells, columnTime, columnTime > 0 ? cells / columnTime : 0.0, rowTime > 0 ? columnTime / rowTime : 0.0);
        fflush(stdout);
    }
}

int main(int argc, char** argv)
{
    ReadLocaleSettings();
    InstallFunctionLibrary(&BuiltinFunctionLibrary);
    InstallObjectServices(&DrawingObjectServices);
    InstallCompilerServices(&TokenCompilerServices);
    const char* sizes = argc >= 3 && strcmp(argv[1], "--sizes") == 0 ? argv[2] : "1048576";
    for (const char* p = sizes; *p;) {
        int cells = atoi(p);
        if (cells < 16 || cells > 16 * SHEET_ROWS) {
            printf("usage: entry_benchmark.exe [--sizes N,...], each N from 16 to %d\n", 16 * SHEET_ROWS);
            return 2;
        }
        RunSize(cells);
        while (*p && *p != ',') p++;
        if (*p == ',') p++;
    }
    return 0;
}
