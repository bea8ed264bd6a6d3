// How fast a list sorts by three keys: one line per workload with its time
// and rate, for 65,536 rows of three key columns, in random order, already
// sorted and reversed, with a fourth column of formulas that the sort
// rewrites and without it.
//   sort_benchmark.exe                 65,536 rows
//   sort_benchmark.exe --rows N        N rows (2 to 65,536)
// The keys repeat (few distinct values in the first two keys), so most rows
// are told apart by the later keys and equal runs are long.
#include "bench/bench_timing.h"
#include "commands/commands.h"
#include "files/files.h"
#include "functions/functions.h"
#include "objects/controls.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "workbook/services.h"
#include "workbook/workbooks.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

enum { SHEET_ROWS = 65536 };
enum SortInput { INPUT_RANDOM = 0, INPUT_SORTED = 1, INPUT_REVERSED = 2 };

static void EnterText(int row, int column, const wchar_t* text)
{
    WCHAR* copy = NULL;
    if (DupString(&copy, text)) SetCellText(0, row, column, copy, 15, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT);
}

// The keys of line i of n in the input's order.
static void KeysOf(int i, int n, SortInput input, unsigned* seed, int keys[3])
{
    int rank = i;
    if (input == INPUT_REVERSED) rank = n - 1 - i;
    if (input == INPUT_RANDOM) {
        *seed = *seed * 1103515245u + 12345u;
        rank = (int)((*seed >> 8) % (unsigned)n);
    }
    keys[0] = rank / 4096;
    keys[1] = (rank / 64) % 64;
    keys[2] = rank % 64;
}

enum SortColumns { KEYS_ONLY = 0, KEYS_AND_FORMULAS = 1 };

// Seconds to sort n rows of A:C (A:D with the formulas) by A, B and C in a new workbook.
static double SortSheet(int n, SortInput input, SortColumns columns)
{
    CreateWorkbook(NULL);
    unsigned seed = 12345;
    for (int row = 0; row < n; row++) {
        int keys[3];
        KeysOf(row, n, input, &seed, keys);
        wchar_t text[32];
        swprintf(text, 32, L"%d", keys[0]);
        EnterText(row, 0, text);
        swprintf(text, 32, L"k%03d", keys[1]);
        EnterText(row, 1, text);
        swprintf(text, 32, L"%d", keys[2]);
        EnterText(row, 2, text);
        if (columns == KEYS_AND_FORMULAS) {
            swprintf(text, 32, L"=A%d*2", row + 1);
            EnterText(row, 3, text);
        }
    }
    SortSettings.range = MakeSheetRange(0, 0, 0, n - 1, columns == KEYS_AND_FORMULAS ? 3 : 2);
    SortSettings.options = 0;
    for (int k = 0; k < 3; k++) {
        SortSettings.keys[k] = k;
        SortSettings.ascending[k] = 1;
    }
    double start = Seconds();
    int sorted = SortRange();
    double seconds = Seconds() - start;
    if (!sorted) printf("the sort did not run\n");
    FreeUndoStack();
    FreeWorkbook();
    OpenWorkbooks.count--;
    return seconds;
}

int main(int argc, char** argv)
{
    ReadLocaleSettings();
    InstallFunctionLibrary(&BuiltinFunctionLibrary);
    InstallObjectServices(&DrawingObjectServices);
    InstallCompilerServices(&TokenCompilerServices);
    int rows = argc >= 3 && strcmp(argv[1], "--rows") == 0 ? atoi(argv[2]) : SHEET_ROWS;
    if (rows < 2 || rows > SHEET_ROWS) {
        printf("usage: sort_benchmark.exe [--rows N], N from 2 to %d\n", SHEET_ROWS);
        return 2;
    }
    static const char* const inputs[] = {"random", "sorted", "reversed"};
    static const char* const kinds[] = {"", ", formulas rewritten"};
    for (int columns = KEYS_ONLY; columns <= KEYS_AND_FORMULAS; columns++) {
        for (int input = INPUT_RANDOM; input <= INPUT_REVERSED; input++) {
            double seconds = SortSheet(rows, (SortInput)input, (SortColumns)columns);
            printf("sort %-8s %6d rows x 3 keys %9.4f s %12.0f rows/s%s\n", inputs[input], rows, seconds,
                   seconds > 0 ? rows / seconds : 0.0, kinds[columns]);
            fflush(stdout);
        }
    }
    return 0;
}
