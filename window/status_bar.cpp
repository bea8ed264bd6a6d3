// The status bar's three parts: the active cell's address, the AutoCalc
// result over the selection and the End-mode indicator, with their layout and
// the menu that picks the AutoCalc function. Nothing is written while the bar
// is hidden; each writer recomputes its part from the workbook.
#include "window/cell_entry.h"
#include "window/main_window.h"
#include "window/registry_settings.h"
#include "window/selection.h"
#include "workbook/cells.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"
#include "resources/resource_ids.h"

#include <commctrl.h>
#include <string.h>
#include <wchar.h>

// Fills the status bar from the state of the active sheet, so callers must store a new selection,
// active cell or End mode before calling a writer. UpdateStatusAutoCalc runs on each SetSelection
// and after a menu choice: it takes the function from BarSettings, has ComputeAutoCalc work out
// the value over the selection, and sends name and number as one text. When there is nothing to
// show, the writers send an empty text, which clears what the part held before.
enum { ADDRESS_PART = 0, AUTOCALC_PART = 1, END_PART = 2 };

static void SetPartText(int part, const WCHAR* text)
{
    if (FrameChildWindows.statusBar) SendMessageWide(FrameChildWindows.statusBar, SB_SETTEXTA, (WPARAM)part, (LPARAM)text);
}

static int MeasureWidth(HDC dc, const WCHAR* text)
{
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc, text, (int)wcslen(text), &size);
    return size.cx;
}

void LayoutStatusBarParts()
{
    HWND bar = FrameChildWindows.statusBar;
    if (!bar || !MainChildWindows.main) return;
    RECT client;
    GetClientRect(MainChildWindows.main, &client);
    int scroll = GetSystemMetrics(SM_CXVSCROLL);
    HDC dc = GetDC(bar);
    int end = MeasureWidth(dc, LoadUiString(IDS_END_MODE));
    int zero = MeasureWidth(dc, L"0");
    ReleaseDC(bar, dc);
    int width = client.right - client.left;
    // SB_SETPARTS takes the right edge of each part, not its width. With a client width of 800, a
    // scroll bar of 17, an End text of 30 and a zero of 7, the edges are 49, 753 and 783; AutoCalc
    // gets all the room between the address and the End text.
    int edges[3] = {7 * zero, width - scroll - end, width - scroll};
    SendMessageW(bar, SB_SETPARTS, 3, (LPARAM)edges);
}

static int ShowsGrid(const Sheet* sheet)
{
    return sheet && (sheet->kind == SK_WORKSHEET || sheet->kind == SK_MACRO);
}

void ShowActiveCellAddress()
{
    if (!BarSettings.statusBarShown) return;
    Sheet* sheet = ActiveSheet();
    WCHAR text[16] = L"";
    if (ShowsGrid(sheet)) {
        FormatCellAddress(sheet->grid.activeCell.row, sheet->grid.activeCell.column, ROW_RELATIVE, COLUMN_RELATIVE,
                          text);
    }
    SetPartText(ADDRESS_PART, text);
}

// The cells of the selection whose input text is present, hidden rows included.
static int CountFilledCells(const GridBody* grid)
{
    int count = 0;
    CellRangeCursor cursor = StartCellRangeCursor(&grid->cells, &grid->selection);
    for (const Cell* cell; (cell = StepCellRangeCursor(&cursor));) count += cell->inputText != NULL;
    return count;
}

// The AutoCalc value of the function over the selection: 1 when more than one
// value counts, else 0 (nothing to show).
static int ComputeAutoCalc(int function, int sheetIndex, const GridBody* grid, double* out)
{
    // This count takes in cells with any input text, labels too, so it bypasses the number
    // collection that the other functions share.
    if (function == AUTOCALC_COUNT) {
        int count = CountFilledCells(grid);
        *out = count;
        return count > 1;
    }
    NumberList list = {};
    list.numbersOnly = 1;
    list.hiddenRows = 1;
    list.error.type = VAL_EMPTY;
    // The selection is wrapped as an area value because CollectNumbers takes its input as a cell
    // value.
    CellValue area = {};
    area.type = VAL_AREA;
    area.area.area.sheet = (int16_t)sheetIndex;
    area.area.area.range = grid->selection;
    CollectNumbers(&area, sheetIndex, &list);
    FreeCellValue(&list.error);
    int shown = list.count > 1;
    if (shown) {
        // Maximum and minimum start from the first number, since starting at 0 would give 0 as the
        // maximum of -5 and -2. Reading values[0] relies on the count check above.
        double value = function == AUTOCALC_MAXIMUM || function == AUTOCALC_MINIMUM ? list.values[0] : 0;
        for (int i = 0; i < list.count; i++) {
            double x = list.values[i];
            if (function == AUTOCALC_MAXIMUM) {
                if (x > value) value = x;
            } else if (function == AUTOCALC_MINIMUM) {
                if (x < value) value = x;
            } else {
                value += x;
            }
        }
        if (function == AUTOCALC_AVERAGE) value /= list.count;
        // The sum built by the loop is dropped here and replaced by how many numbers were
        // collected.
        if (function == AUTOCALC_COUNT_NUMBERS) value = list.count;
        *out = value;
    }
    // Runs on both paths, as numbers may have been collected even when there are too few to show.
    FreeAndNull(&list.values);
    return shown;
}

void UpdateStatusAutoCalc()
{
    if (!BarSettings.statusBarShown) return;
    WCHAR text[96] = L"";
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    int function = BarSettings.autoCalcFunction;
    double value = 0;
    // With fewer than two stored cells no function can find two values, so the selection is not
    // scanned.
    if (function > AUTOCALC_NONE && function <= AUTOCALC_SUM && ShowsGrid(sheet) && sheet->grid.cells.count >= 2 &&
        ComputeAutoCalc(function, book->activeSheet, &sheet->grid, &value)) {
        // The limits keep the text within its 96 characters: at most 47 for the name, 1 for the
        // equals sign, 40 for the number and the terminator make 89.
        lstrcpynW(text, LoadUiString(IDS_AUTOCALC_FIRST + function), 48);
        wcscat(text, L"=");
        wcsncat(text, NumberToText(value, 15), 40);
    }
    SetPartText(AUTOCALC_PART, text);
}

void UpdateEndIndicator()
{
    if (!BarSettings.statusBarShown) return;
    SetPartText(END_PART, KeyboardState.endMode ? LoadUiString(IDS_END_MODE) : L"");
}

void ShowAutoCalcMenu(POINT screen)
{
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    for (int i = AUTOCALC_NONE; i <= AUTOCALC_SUM; i++) {
        // The command id is the function number plus one, because TrackPopupMenu returns 0 when
        // the menu is dismissed; function 3 has id 4, and the one is taken off again below.
        InsertMenuW(menu, (UINT)i, MF_BYPOSITION | MF_STRING, (UINT_PTR)(i + 1), LoadUiString(IDS_AUTOCALC_FIRST + i));
    }
    CheckMenuItem(menu, (UINT)BarSettings.autoCalcFunction, MF_BYPOSITION | MF_CHECKED);
    int chosen = (int)TrackPopupMenu(menu, TPM_RETURNCMD | TPM_BOTTOMALIGN | TPM_CENTERALIGN | TPM_RIGHTBUTTON,
                                     screen.x, screen.y, 0, MainChildWindows.main, NULL);
    DestroyMenu(menu);
    if (chosen >= 1) {
        BarSettings.autoCalcFunction = chosen - 1;
        UpdateStatusAutoCalc();
    }
}
