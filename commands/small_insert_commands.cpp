// Commands that start an edit rather than change the model: today's date or
// the time typed into the formula bar (Ctrl+; and Ctrl+Shift+;) and the
// comment editor opened on the active cell.
#include "commands/commands.h"
#include "objects/controls.h"
#include "workbook/cells.h"
#include "workbook/services.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"

static int IsGridSheet(const Sheet* sheet)
{
    return sheet && (sheet->kind == SK_WORKSHEET || sheet->kind == SK_MACRO);
}

// Puts the text at the caret of an entry in progress, or makes it the whole
// text of a new entry; nothing is committed.
static void TypeIntoFormulaBar(const WCHAR* text)
{
    HWND bar = MainChildWindows.formulaBar;
    if (!bar) return;
    if (EditMode != EDIT_NONE) {
        SendMessageW(bar, EM_REPLACESEL, TRUE, (LPARAM)text);
        return;
    }
    SetWindowTextW(bar, text);
    EditMode = EDIT_ENTERING;
    SetFocus(bar);
    int length = GetWindowTextLengthW(bar);
    SendMessageW(bar, EM_SETSEL, (WPARAM)length, (LPARAM)length);
}

// The guards of an entry over the selection; 1 when it may go on.
static int MayEnterIntoSelection()
{
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    if (!book || !IsGridSheet(sheet)) return 0;
    SheetRange range = {(int16_t)book->activeSheet, sheet->grid.selection};
    return !RejectProtectedCellEdit(&range) && !RejectPartialArrayEdit(&range);
}

void CmdEnterDate(WPARAM command)
{
    (void)command;
    if (!MayEnterIntoSelection()) return;
    SYSTEMTIME now;
    ReadLocalClock(&now);
    TypeIntoFormulaBar(DateToText(DateToSerial(now.wYear, now.wMonth, now.wDay)));
}

void CmdEnterTime(WPARAM command)
{
    (void)command;
    if (!MayEnterIntoSelection()) return;
    SYSTEMTIME now;
    ReadLocalClock(&now);
    TypeIntoFormulaBar(TimeToText(TimeToFraction(now.wHour, now.wMinute, now.wSecond, now.wMilliseconds)));
}

void CmdInsertComment(WPARAM command)
{
    (void)command;
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    if (!book || !IsGridSheet(sheet)) return;
    CellAddress active = sheet->grid.activeCell;
    CellRange cell = {active.row, active.column, active.row, active.column};
    SelectRange(&cell);
    RECT rect;
    GetRangePixelRect(book->activeSheet, &cell, &rect);
    POINT none = {0, 0};
    ApplyObjectOpInPanes(OBJECT_OP_EDIT_COMMENT, NULL, book->activeSheet, -1, &rect, none);
}
