// Macro commands for the sheets of the current workbook, the selection and
// saving: each drives the engine of its menu command, key or mouse action and
// gives a logical result (#VALUE! for a sheet name that names no sheet).
#include "macros/macros.h"
#include "macros/macro_routines.h"
#include "macros/macro_command_arguments.h"
#include "commands/commands.h"
#include "workbook/services.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"

// WORKBOOK.ACTIVATE and ACTIVATE: the named sheet made active.
static void ActivateNamedSheet(const CellValue* name, CellValue* result)
{
    SetLogicalValue(result, 0);
    if (name->type != VAL_TEXT || !name->text || !name->text[0]) return;
    int sheet = FindSheetByName(name->text);
    if (sheet < 0) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    ActivateSheet(sheet);
    SetLogicalValue(result, CurrentWorkbook()->activeSheet == sheet);
}

CATALOGUE_ROUTINE(Fn_WORKBOOK_ACTIVATE)
{
    ActivateNamedSheet(&args[0], result);
}

CATALOGUE_ROUTINE(Fn_ACTIVATE)
{
    ActivateNamedSheet(&args[0], result);
}

CATALOGUE_ROUTINE(Fn_WORKBOOK_INSERT)
{
    SetLogicalValue(result, 0);
    const Sheet* active = CurrentWorkbook() ? ActiveSheet() : NULL;
    if (!active) return;
    int kind = active->kind;
    int number;
    if (MacroNumberArgument(&args[0], &number)) kind = number == 1 ? SK_WORKSHEET : number == 2 ? SK_CHART : SK_MACRO;
    SetLogicalValue(result, InsertSheetAtEnd(kind));
}

CATALOGUE_ROUTINE(Fn_SAVE)
{
    (void)args;
    Workbook* book = CurrentWorkbook();
    SetLogicalValue(result, book && SaveWorkbookAskingName(book->path));
}

// SELECT of cells: the area (the current selection when none is given) with
// the active cell inside it.
static void SelectCells(const CellValue* selection, const CellValue* activeCell, CellValue* result)
{
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    CellRange area = sheet->grid.selection;
    if (selection->type == VAL_AREA_LIST && selection->areaList.count != 1) {
        SetErrorValue(result, ERR_REF);
        return;
    }
    SheetRange given;
    if (MacroFirstArea(selection, &given)) {
        if (given.sheet != book->activeSheet) {
            SetErrorValue(result, ERR_REF);
            return;
        }
        area = given.range;
    }
    int row = area.firstRow, column = area.firstColumn;
    if (activeCell->type != VAL_EMPTY) {
        SheetRange cell;
        if (!MacroFirstArea(activeCell, &cell) || cell.sheet != book->activeSheet ||
            (activeCell->type == VAL_AREA_LIST && activeCell->areaList.count != 1)) {
            SetErrorValue(result, ERR_REF);
            return;
        }
        row = cell.range.firstRow;
        column = cell.range.firstColumn;
    }
    if (row < area.firstRow || column < area.firstColumn || row > area.lastRow || column > area.lastColumn) {
        SetErrorValue(result, ERR_REF);
        return;
    }
    sheet->grid.selectedObject = -1;
    SelectRange(&area);
    MoveActiveCellTo(row, column);
    RefreshFormulaBar();
    ShowValidationPrompt();
    SetLogicalValue(result, 1);
}

CATALOGUE_ROUTINE(Fn_SELECT)
{
    SetLogicalValue(result, 0);
    if (!MacroGridSheetActive(MACRO_GRID)) return;
    const CellValue* selection = &args[0];
    if (selection->type == VAL_EMPTY && args[1].type == VAL_EMPTY) {
        SetLogicalValue(result, 1);
        return;
    }
    if (selection->type == VAL_AREA || selection->type == VAL_AREA_LIST || selection->type == VAL_EMPTY) {
        SelectCells(selection, &args[1], result);
        return;
    }
    SetErrorValue(result, ERR_VALUE);
}
