// Prints how fast the engine recalculates three shapes of workbook, so that
// later changes can be compared: a long chain of cells each reading the one
// before, a wide SUM over one column, and a fan-out of many cells reading one.
#include "../workbook/workbook.h"
#include "../workbook/values.h"
#include "../workbook/cells.h"
#include "../workbook/workbooks.h"
#include "../workbook/memory.h"
#include "../workbook/recalculation.h"

#include <stdio.h>
#include <wchar.h>

static double Seconds()
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

static void Enter(int row, int column, const wchar_t* text, CellDependentsFlag dependents)
{
    WCHAR* copy = NULL;
    if (DupString(&copy, text)) SetCellText(0, row, column, copy, 15, dependents, CELL_NO_AUTOFIT);
}

static void Report(const char* what, int cells, double seconds)
{
    printf("%-28s %8d cells %9.3f s %12.0f cells/s\n", what, cells, seconds, seconds > 0 ? cells / seconds : 0.0);
    fflush(stdout);
}

// Reads a cell, computing it and whatever it depends on.
static void Read(int row, int column)
{
    SheetRange address = {0, {(uint16_t)row, (uint8_t)column, (uint16_t)row, (uint8_t)column}};
    CellValue value;
    GetCellValueAt(&address, &value);
    FreeCellValue(&value);
}

static void Chain(int length)
{
    CreateWorkbook(NULL);
    double start = Seconds();
    for (int i = 0; i < length; i++) {
        wchar_t text[32];
        if (i == 0) swprintf(text, 32, L"1");
        else swprintf(text, 32, L"=%lc%d+1", (wchar_t)(L'A' + (i - 1) / 65536), (i - 1) % 65536 + 1);
        Enter(i % 65536, i / 65536, text, CELL_KEEP_DEPENDENTS);
    }
    Report("chain: enter", length, Seconds() - start);
    start = Seconds();
    Enter(0, 0, L"2", CELL_MARK_DEPENDENTS);
    Report("chain: mark dependents", length, Seconds() - start);
    start = Seconds();
    Read((length - 1) % 65536, (length - 1) / 65536);
    Report("chain: recompute", length, Seconds() - start);
    FreeWorkbook();
    OpenWorkbooks.count--;
}

static void FanIn(int rows)
{
    CreateWorkbook(NULL);
    for (int r = 0; r < rows; r++) Enter(r, 0, L"1", CELL_KEEP_DEPENDENTS);
    wchar_t text[32];
    swprintf(text, 32, L"=SUM(A1:A%d)", rows);
    Enter(0, 1, text, CELL_KEEP_DEPENDENTS);
    double start = Seconds();
    for (int i = 0; i < 20; i++) {
        Enter(0, 0, L"2", CELL_MARK_DEPENDENTS);
        Read(0, 1);
    }
    Report("fan-in: SUM over a column", rows * 20, Seconds() - start);
    FreeWorkbook();
    OpenWorkbooks.count--;
}

static void FanOut(int readers)
{
    CreateWorkbook(NULL);
    Enter(0, 0, L"1", CELL_KEEP_DEPENDENTS);
    for (int r = 0; r < readers; r++) Enter(r, 1, L"=$A$1*2", CELL_KEEP_DEPENDENTS);
    double start = Seconds();
    Enter(0, 0, L"2", CELL_MARK_DEPENDENTS);
    for (int r = 0; r < readers; r++) Read(r, 1);
    Report("fan-out: one cell, many readers", readers, Seconds() - start);
    FreeWorkbook();
    OpenWorkbooks.count--;
}

#ifndef CHAIN_LENGTH
#define CHAIN_LENGTH 100000
#endif
int main()
{
    ReadLocaleSettings();
    Chain(CHAIN_LENGTH);
    FanIn(60000);
    FanOut(20000);
    return 0;
}
