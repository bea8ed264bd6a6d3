// How long an edit takes through the real window: the program starts with a
// workbook as from its command line, and once it is idle a number is typed
// into a cell that formulas read and entered, as a user would; the time runs
// until the message queue is empty and the window has no part left to repaint.
//   window_edit_benchmark.exe FILE     the first edit after the load, and the median of four more
#include "bench/bench_timing.h"
#include "window/window.h"
#include "window/main_window.h"
#include "workbook/cells.h"
#include "workbook/recalculation.h"
#include "workbook/workbooks.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

// Runs the program's loop until no message is queued and nothing waits to be
// painted; 0 when the program asked to quit.
static int RunUntilIdle()
{
    MSG message;
    for (;;) {
        while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) return 0;
            ProcessLoopMessage(&message);
        }
        if (!GetUpdateRect(MainChildWindows.main, NULL, FALSE)) break;
        UpdateWindow(MainChildWindows.main);
    }
    GdiFlush();
    return 1;
}

// The first cell of the first sheet holding a typed number, which the
// workbook's formulas read; A1 when there is none.
static CellAddress NumberCell()
{
    GridBody* grid = SheetGrid(0);
    CellAddress found = {0, 0};
    for (int i = 0; grid && i < grid->cells.count; i++) {
        const Cell* cell = (const Cell*)grid->cells.items[i];
        if (cell->value.type == VAL_NUMBER && cell->inputText && cell->inputText[0] != L'=') {
            found = {cell->row, cell->column};
            break;
        }
    }
    return found;
}

// Types the text into the active cell and presses Enter, to the window that has the focus.
static void TypeEntry(const wchar_t* text)
{
    for (const wchar_t* c = text; *c; c++) {
        HWND focus = GetFocus();
        PostMessageW(focus ? focus : MainChildWindows.main, WM_CHAR, (WPARAM)*c, 1);
        RunUntilIdle();
    }
    HWND focus = GetFocus();
    HWND target = focus ? focus : MainChildWindows.main;
    LPARAM scan = (LPARAM)MapVirtualKeyW(VK_RETURN, 0) << 16;
    PostMessageW(target, WM_KEYDOWN, VK_RETURN, 1 | scan);
    PostMessageW(target, WM_CHAR, L'\r', 1 | scan);
    PostMessageW(target, WM_KEYUP, VK_RETURN, 1 | scan | 0xC0000000);
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        printf("usage: window_edit_benchmark.exe FILE\n");
        return 2;
    }
    WCHAR path[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, argv[1], -1, path, MAX_PATH)) {
        printf("the file name is too long\n");
        return 2;
    }
    double start = Seconds();
    if (StartApplication(GetModuleHandleW(NULL), path, SW_SHOWNORMAL) != 0) {
        printf("the program did not start\n");
        return 1;
    }
    SetFocus(MainChildWindows.main);
    RunUntilIdle();
    printf("start, load and first paint %.4f s\n", Seconds() - start);
    if (!CurrentWorkbook() || !SheetGrid(0)) {
        printf("no workbook was opened\n");
        return 1;
    }
    double times[5];
    for (int k = 0; k < 5; k++) {
        CellAddress at = NumberCell();
        GridBody* grid = SheetGrid(0);
        grid->activeCell = at;
        grid->selection = {at.row, at.column, at.row, at.column};
        InvalidateRect(MainChildWindows.main, NULL, FALSE);
        RunUntilIdle();
        double began = Seconds();
        TypeEntry(k % 2 ? L"7" : L"8");
        RunUntilIdle();
        times[k] = Seconds() - began;
        SheetRange address = {0, {at.row, at.column, at.row, at.column}};
        const Cell* cell = FindCellAt(&address);
        if (!cell || !cell->inputText || wcscmp(cell->inputText, k % 2 ? L"7" : L"8") != 0) {
            printf("the typed number did not reach the cell\n");
            return 1;
        }
    }
    printf("first edit and repaint %.4f s\n", times[0]);
    qsort(times + 1, 4, sizeof(double), CompareSeconds);
    printf("later edits and repaints (median of 4) %.4f s\n", (times[2] + times[3]) / 2);
    DestroyWindow(MainChildWindows.main);
    RunUntilIdle();
    return 0;
}
