// How fast the engine recalculates and moves delimited text: one line per
// workload and size with its rate, so that changes can be compared and
// bench/compare-peers can set the figures beside other spreadsheet programs.
//   recalc_benchmark.exe                 every workload at 10k, 100k and 1M cells
//   recalc_benchmark.exe --sizes N,...   the same at the sizes given
//   recalc_benchmark.exe --peer N CSV    compare-peers' in-process workloads on the N-cell chain in CSV
//   recalc_benchmark.exe --csv IN OUT    reads IN, computes every cell and writes OUT
//   recalc_benchmark.exe --xls IN CSV [XLS]  reads the workbook IN, computes every formula, writes CSV (and XLS)
//   recalc_benchmark.exe --first-edit IN   reads IN, computes it, then times one edit and the reads after it
//   recalc_benchmark.exe --memory IN       reads IN and reports the heaps of the process after the load
//   recalc_benchmark.exe --kind NAME CSV   recomputes the workbook of one kind of formula in CSV (median of 5)
// The chain of N cells runs down column A and on through the next columns
// (65,536 rows each): A1 holds 1 and every other cell adds 1 to the one
// before it. Cells are entered in the sheet's reading order, row by row.
#include "bench/bench_timing.h"
#include "files/files.h"
#include "files/workbook_file.h"
#include "functions/functions.h"
#include "objects/controls.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"
#include "workbook/services.h"

#include <math.h>
#include <psapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

enum { SHEET_ROWS = 65536, FAN_OUT_READERS = 20000, REPEATS = 5 };

static double PeakMegabytes()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return (double)counters.PeakWorkingSetSize / (1024.0 * 1024.0);
}

static void Report(const char* what, int cells, double seconds)
{
    printf("%-36s %8d cells %9.4f s %12.0f cells/s\n", what, cells, seconds, seconds > 0 ? cells / seconds : 0.0);
    fflush(stdout);
}

static double Median(double* times, int count)
{
    qsort(times, (size_t)count, sizeof(double), CompareSeconds);
    return times[count / 2];
}

// The A1 name of the i-th cell of a chain.
static void ChainCellName(int i, wchar_t* out, int capacity)
{
    swprintf(out, capacity, L"%lc%d", (wchar_t)(L'A' + i / SHEET_ROWS), i % SHEET_ROWS + 1);
}

// The text of the i-th cell: a chain reading one cell, or two (their mean).
static void ChainCellText(int i, int reads, wchar_t* out, int capacity)
{
    wchar_t one[16], two[16];
    if (i == 0 || (reads == 2 && i == 1)) {
        swprintf(out, capacity, L"1");
    } else if (reads == 1) {
        ChainCellName(i - 1, one, 16);
        swprintf(out, capacity, L"=%ls+1", one);
    } else {
        ChainCellName(i - 1, one, 16);
        ChainCellName(i - 2, two, 16);
        swprintf(out, capacity, L"=(%ls+%ls)/2+1", one, two);
    }
}

static void Enter(int i, const wchar_t* text, CellDependentsFlag dependents)
{
    WCHAR* copy = NULL;
    if (DupString(&copy, text))
        SetCellText(0, i % SHEET_ROWS, i / SHEET_ROWS, copy, 15, dependents, CELL_NO_AUTOFIT);
}

// Reads a cell, computing it and whatever it depends on.
static double Read(int i)
{
    uint16_t row = (uint16_t)(i % SHEET_ROWS);
    uint8_t column = (uint8_t)(i / SHEET_ROWS);
    SheetRange address = {0, {row, column, row, column}};
    CellValue value;
    GetCellValueAt(&address, &value);
    double number = value.type == VAL_NUMBER ? value.number : -1;
    FreeCellValue(&value);
    return number;
}

static void NewWorkbook()
{
    CreateWorkbook(NULL);
}

static void CloseWorkbook()
{
    FreeWorkbook();
    OpenWorkbooks.count--;
}

// Enters a chain as typing would, each entry marking its dependents.
static void BuildChain(int length, int reads)
{
    int rows = length < SHEET_ROWS ? length : SHEET_ROWS;
    for (int row = 0; row < rows; row++) {
        for (int i = row; i < length; i += SHEET_ROWS) {
            wchar_t text[48];
            ChainCellText(i, reads, text, 48);
            Enter(i, text, CELL_MARK_DEPENDENTS);
        }
    }
}

// Seconds to change the head of the chain (to 2, 3, 2, 3, 2, as compare-peers
// does in the peers) and read its last cell, median of five.
static double ChangeHeadAndReadLast(int length)
{
    double times[REPEATS];
    for (int r = 0; r < REPEATS; r++) {
        double start = Seconds();
        Enter(0, r % 2 ? L"3" : L"2", CELL_MARK_DEPENDENTS);
        Read(length - 1);
        times[r] = Seconds() - start;
    }
    return Median(times, REPEATS);
}

// Every cell of the current workbook's first sheet computed, as painting them all would.
static void ComputeEveryCell()
{
    GridBody* grid = SheetGrid(0);
    for (int i = 0; i < grid->cells.count; i++) {
        Cell* cell = (Cell*)grid->cells.items[i];
        if (cell->state == CS_DIRTY) EvaluateCell(0, cell);
    }
}

// Seconds to recompute every formula (F9, then every cell read), median of five.
static double RecomputeAll()
{
    double times[REPEATS];
    for (int r = 0; r < REPEATS; r++) {
        double start = Seconds();
        RecalculateWorkbook();
        ComputeEveryCell();
        times[r] = Seconds() - start;
    }
    return Median(times, REPEATS);
}

// Writes the chain's texts as CSV, one line per sheet row; 1, or 0 when the file cannot be made.
static int WriteChainCsv(const char* path, int length)
{
    FILE* file = fopen(path, "wb");
    if (!file) return 0;
    int rows = length < SHEET_ROWS ? length : SHEET_ROWS;
    for (int row = 0; row < rows; row++) {
        for (int i = row; i < length; i += SHEET_ROWS) {
            wchar_t text[48];
            ChainCellText(i, 1, text, 48);
            fprintf(file, "%s%ls", i == row ? "" : ",", text);
        }
        fputs("\r\n", file);
    }
    fclose(file);
    return 1;
}

// Reads a delimited file into a new workbook (the current one, which the
// caller closes) and computes every cell; 1, or 0 when it cannot be read.
static int LoadCsv(const char* path)
{
    NewWorkbook();
    HANDLE input = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (input == INVALID_HANDLE_VALUE) return 0;
    int ok = ImportDelimitedText(input, DELIMITED_CSV);
    CloseHandle(input);
    ComputeEveryCell();
    return ok;
}

// Reads a delimited file, computes every cell and writes the sheet out again;
// 1, or 0 when a file cannot be read or made.
static int ConvertCsv(const char* in, const char* out)
{
    int ok = LoadCsv(in);
    if (ok) {
        HANDLE output = CreateFileA(out, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        ok = output != INVALID_HANDLE_VALUE;
        if (ok) {
            WriteDelimitedText(output, DELIMITED_CSV);
            CloseHandle(output);
        }
    }
    CloseWorkbook();
    return ok;
}

// Every cell of every worksheet of the current workbook computed.
static void ComputeEverySheet()
{
    Workbook* book = CurrentWorkbook();
    for (int s = 0; s < book->sheetCount; s++) {
        GridBody* grid = book->sheets[s]->kind == SK_WORKSHEET ? SheetGrid(s) : NULL;
        for (int i = 0; grid && i < grid->cells.count; i++) {
            Cell* cell = (Cell*)grid->cells.items[i];
            if (cell->state == CS_DIRTY) EvaluateCell(s, cell);
        }
    }
}

// Reads the workbook file into a new current workbook; 1, or 0 when it cannot be read.
static int LoadXls(const char* path)
{
    wchar_t wide[MAX_PATH];
    swprintf(wide, MAX_PATH, L"%hs", path);
    CreateWorkbook(wide);
    HANDLE input = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (input == INVALID_HANDLE_VALUE) return 0;
    int ok = ReadXlsWorkbook(input);
    CloseHandle(input);
    return ok;
}

// Reads the workbook, recomputes every formula of it and writes its first
// sheet as CSV and, when a name is given for it, the whole workbook as .xls,
// as a converter would; prints each step's time and the peak working set
// after it. 1, or 0 when a file cannot be read or made.
static int ConvertXls(const char* in, const char* csv, const char* xls)
{
    double start = Seconds();
    int ok = LoadXls(in);
    double loaded = Seconds();
    double loadedPeak = PeakMegabytes();
    if (ok) {
        RecalculateWorkbook();
        ComputeEverySheet();
        double computed = Seconds();
        double computedPeak = PeakMegabytes();
        HANDLE output = CreateFileA(csv, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        ok = output != INVALID_HANDLE_VALUE && WriteDelimitedText(output, DELIMITED_CSV);
        if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
        double written = Seconds();
        double writtenPeak = PeakMegabytes();
        printf("load %.4f s, recompute %.4f s, CSV %.4f s", loaded - start, computed - loaded, written - computed);
        if (xls) {
            output = CreateFileA(xls, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
            ok = ok && output != INVALID_HANDLE_VALUE && WriteXlsWorkbook(output);
            if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
            printf(", xls %.4f s", Seconds() - written);
        }
        printf("\npeak after load %.1f MB, recompute %.1f MB, CSV %.1f MB", loadedPeak, computedPeak, writtenPeak);
        if (xls) printf(", xls %.1f MB", PeakMegabytes());
        printf("\n");
    }
    CloseWorkbook();
    return ok;
}

// Where the memory of a loaded workbook lies: for every heap of the process,
// its busy blocks (count and bytes), the bytes it has committed, and its most
// common block sizes; then the model's own count of the bytes it holds.
static void ReportHeaps(const char* when)
{
    HANDLE heaps[64];
    DWORD count = GetProcessHeaps(64, heaps);
    printf("%s: model blocks %ld, peak model bytes %.1f MB, working set peak %.1f MB\n", when, CountLiveBlocks(),
           (double)CountPeakBytes() / (1024.0 * 1024.0), PeakMegabytes());
    for (DWORD h = 0; h < count && h < 64; h++) {
        enum { SIZES = 64 };
        struct {
            uint32_t size;
            uint32_t blocks;
        } sizes[SIZES] = {};
        PROCESS_HEAP_ENTRY entry = {};
        double busy = 0, committed = 0;
        long blocks = 0;
        while (HeapWalk(heaps[h], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_REGION) committed += entry.Region.dwCommittedSize;
            if (!(entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)) continue;
            busy += entry.cbData + entry.cbOverhead;
            blocks++;
            uint32_t size = (uint32_t)entry.cbData;
            for (int i = 0; i < SIZES; i++) {
                if (sizes[i].blocks == 0 || sizes[i].size == size) {
                    sizes[i].size = size;
                    sizes[i].blocks++;
                    break;
                }
            }
        }
        if (busy < 1024 * 1024) continue;
        printf("  heap %lu: %ld busy blocks, %.1f MB busy with overhead, %.1f MB committed in regions\n",
               (unsigned long)h, blocks, busy / (1024.0 * 1024.0), committed / (1024.0 * 1024.0));
        for (int round = 0; round < 8; round++) {
            int best = -1;
            for (int i = 0; i < SIZES; i++) {
                if (sizes[i].blocks && (best < 0 || (double)sizes[i].blocks * sizes[i].size >
                                                        (double)sizes[best].blocks * sizes[best].size))
                    best = i;
            }
            if (best < 0) break;
            printf("    %8u blocks of %6u bytes: %.1f MB\n", sizes[best].blocks, sizes[best].size,
                   (double)sizes[best].blocks * sizes[best].size / (1024.0 * 1024.0));
            sizes[best].blocks = 0;
        }
    }
}

// Reads the workbook and reports its memory (ReportHeaps) after the load and
// after recomputing every formula.
static int ReportWorkbookMemory(const char* path)
{
    int ok = LoadXls(path);
    ReportHeaps("after the load");
    if (ok) {
        RecalculateWorkbook();
        ReportHeaps("after recomputing");
    }
    CloseWorkbook();
    return ok;
}

// The first edit after a load and the next ones: a number typed into the
// first cell of the first sheet that holds a number read by a formula, then
// every dirty cell of the first screen (50 rows, 20 columns) read, as a
// repaint would. Prints the first edit's time and the median of four more.
static int TimeFirstEdit(const char* path)
{
    if (!LoadXls(path)) {
        CloseWorkbook();
        return 0;
    }
    ComputeEverySheet();
    GridBody* grid = SheetGrid(0);
    int row = 0, column = 0;
    for (int i = 0; i < grid->cells.count; i++) {
        const Cell* cell = (const Cell*)grid->cells.items[i];
        if (cell->value.type == VAL_NUMBER && cell->inputText && cell->inputText[0] != L'=') {
            row = cell->row;
            column = cell->column;
            break;
        }
    }
    double times[5];
    for (int k = 0; k < 5; k++) {
        double start = Seconds();
        WCHAR* copy = NULL;
        if (DupString(&copy, k % 2 ? L"7" : L"8"))
            SetCellText(0, row, column, copy, 15, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT);
        for (int r = 0; r < 50; r++) {
            for (int c = 0; c < 20; c++) {
                SheetRange address = {0, {(uint16_t)r, (uint8_t)c, (uint16_t)r, (uint8_t)c}};
                Cell* cell = FindCellAt(&address);
                if (cell && cell->state == CS_DIRTY) EvaluateCell(0, cell);
            }
        }
        times[k] = Seconds() - start;
    }
    printf("first_edit %.6f\n", times[0]);
    printf("later_edit %.6f\n", Median(times + 1, 4));
    CloseWorkbook();
    return 1;
}

// Recomputing the workbook of one kind of formula read from CSV (F9, then
// every cell read), median of five; "NAME seconds" and the peak memory.
static int RecomputeKind(const char* name, const char* path)
{
    if (!LoadCsv(path)) {
        CloseWorkbook();
        return 0;
    }
    printf("%s %.6f\n", name, RecomputeAll());
    printf("peak_mb %.1f\n", PeakMegabytes());
    CloseWorkbook();
    return 1;
}

// One cell read by 20,000 cells (column B): change it, then read every reader.
static void FanOut()
{
    NewWorkbook();
    Enter(0, L"1", CELL_MARK_DEPENDENTS);
    for (int r = 0; r < FAN_OUT_READERS; r++) {
        WCHAR* copy = NULL;
        if (DupString(&copy, L"=$A$1*2")) SetCellText(0, r, 1, copy, 15, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT);
    }
    double times[REPEATS];
    for (int k = 0; k < REPEATS; k++) {
        double start = Seconds();
        Enter(0, k % 2 ? L"1" : L"2", CELL_MARK_DEPENDENTS);
        for (int r = 0; r < FAN_OUT_READERS; r++) Read(SHEET_ROWS + r);
        times[k] = Seconds() - start;
    }
    Report("fan-out: change one cell, read readers", FAN_OUT_READERS, Median(times, REPEATS));
    CloseWorkbook();
}

// The workloads at one size; the times go into row `at` of the growth table.
enum { WORKLOADS = 5 };
static const char* const WorkloadNames[WORKLOADS] = {
    "chain: build", "chain: change head, read last", "two-cell chain: change head, read", "chain: recompute all",
    "csv: read, recompute, write",
};

static void RunSize(int length, double* times)
{
    NewWorkbook();
    double start = Seconds();
    BuildChain(length, 1);
    times[0] = Seconds() - start;
    times[1] = ChangeHeadAndReadLast(length);
    times[3] = RecomputeAll();
    CloseWorkbook();

    NewWorkbook();
    BuildChain(length, 2);
    times[2] = ChangeHeadAndReadLast(length);
    CloseWorkbook();

    char in[MAX_PATH], out[MAX_PATH];
    GetTempPathA(MAX_PATH - 40, in);
    strcpy(out, in);
    strcat(in, "cellvane_bench_in.csv");
    strcat(out, "cellvane_bench_out.csv");
    times[4] = -1;
    if (WriteChainCsv(in, length)) {
        start = Seconds();
        if (ConvertCsv(in, out)) times[4] = Seconds() - start;
        DeleteFileA(in);
        DeleteFileA(out);
    }
    for (int w = 0; w < WORKLOADS; w++) {
        if (times[w] >= 0) Report(WorkloadNames[w], length, times[w]);
    }
    printf("%-36s %8d cells %9.1f MB\n", "peak memory (working set)", length, PeakMegabytes());
    fflush(stdout);
}

// The figures compare-peers sets beside the peers', one "name seconds" line
// each, on the chain read from the CSV file the peers read.
static int RunPeerWorkloads(int length, const char* path)
{
    if (!LoadCsv(path)) {
        CloseWorkbook();
        return 0;
    }
    printf("change_head_read_last %.6f\n", ChangeHeadAndReadLast(length));
    printf("recompute_all %.6f\n", RecomputeAll());
    printf("last_value %.0f\n", Read(length - 1));
    printf("peak_mb %.1f\n", PeakMegabytes());
    CloseWorkbook();
    return 1;
}

int main(int argc, char** argv)
{
    ReadLocaleSettings();
    // Formulas read from files and calling functions need the layers above the model.
    InstallFunctionLibrary(&BuiltinFunctionLibrary);
    InstallObjectServices(&DrawingObjectServices);
    InstallCompilerServices(&TokenCompilerServices);
    if (argc == 4 && strcmp(argv[1], "--csv") == 0) return ConvertCsv(argv[2], argv[3]) ? 0 : 1;
    if (argc == 4 && strcmp(argv[1], "--peer") == 0) return RunPeerWorkloads(atoi(argv[2]), argv[3]) ? 0 : 1;
    if ((argc == 4 || argc == 5) && strcmp(argv[1], "--xls") == 0)
        return ConvertXls(argv[2], argv[3], argc == 5 ? argv[4] : NULL) ? 0 : 1;
    if (argc == 3 && strcmp(argv[1], "--first-edit") == 0) return TimeFirstEdit(argv[2]) ? 0 : 1;
    if (argc == 3 && strcmp(argv[1], "--memory") == 0) return ReportWorkbookMemory(argv[2]) ? 0 : 1;
    if (argc == 4 && strcmp(argv[1], "--kind") == 0) return RecomputeKind(argv[2], argv[3]) ? 0 : 1;
    int sizes[8] = {10000, 100000, 1000000};
    int count = 3;
    if (argc == 3 && strcmp(argv[1], "--sizes") == 0) {
        count = 0;
        for (char* p = argv[2]; *p && count < 8;) {
            sizes[count++] = atoi(p);
            while (*p && *p != ',') p++;
            if (*p == ',') p++;
        }
    }
    static double times[8][WORKLOADS];
    for (int s = 0; s < count; s++) RunSize(sizes[s], times[s]);
    FanOut();
    // How each workload grows from the smallest size to the largest: 1 is linear.
    if (count > 1 && sizes[0] > 0 && sizes[count - 1] > sizes[0]) {
        for (int w = 0; w < WORKLOADS; w++) {
            if (times[0][w] <= 0 || times[count - 1][w] <= 0) continue;
            double exponent = log(times[count - 1][w] / times[0][w]) / log((double)sizes[count - 1] / sizes[0]);
            printf("%-36s growth exponent %.2f from %d to %d cells\n", WorkloadNames[w], exponent, sizes[0],
                   sizes[count - 1]);
        }
    }
    return 0;
}
