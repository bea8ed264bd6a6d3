// The sheet rules and argument readings of the macro commands.
#include "macros/macro_command_arguments.h"
#include "workbook/workbooks.h"

#include <math.h>

// Checks whether a macro command may run on the active sheet, and turns its arguments into ints
// and cell ranges. The readers return 1 on success and 0 for an argument they cannot use, so
// callers test the result before relying on the output. MacroTargetRange builds on
// MacroReferenceRange, which adds a sheet check to MacroFirstArea.
static int IsGridKind(const Sheet* sheet)
{
    return sheet && (sheet->kind == SK_WORKSHEET || sheet->kind == SK_MACRO);
}

int MacroGridSheetActive(MacroSheetRule rule)
{
    const Sheet* sheet = CurrentWorkbook() ? ActiveSheet() : NULL;
    if (rule == MACRO_WORKSHEET) return sheet && sheet->kind == SK_WORKSHEET;
    return IsGridKind(sheet);
}

int MacroCellsEditable()
{
    // Must come first: it rules out a missing workbook or sheet before the grid is read.
    if (!MacroGridSheetActive(MACRO_GRID)) return 0;
    const Sheet* sheet = ActiveSheet();
    const GridBody* grid = &sheet->grid;
    if (grid->viewFlags & SVF_PROTECTED) return 0;
    // An index outside 0 to objectCount - 1 counts as no selection; macro sheets skip this test.
    return sheet->kind != SK_WORKSHEET || grid->selectedObject < 0 || grid->selectedObject >= grid->objectCount;
}

int MacroNumberArgument(const CellValue* argument, int* number)
{
    // On failure the output stays untouched, so a caller's preset default survives, as the 3 in
    // Fn_CLEAR does.
    if (argument->type != VAL_NUMBER) return 0;
    double truncated = trunc(argument->number);
    // Far out of every range a command accepts, and still an int.
    if (truncated > 2147483647.0) truncated = 2147483647.0;
    // Clamping precedes the cast because converting an out-of-range double to int is undefined;
    // -1e10 becomes -2147483647.
    if (truncated < -2147483647.0) truncated = -2147483647.0;
    *number = (int)truncated;
    return 1;
}

int MacroFirstArea(const CellValue* argument, SheetRange* area)
{
    if (argument->type == VAL_AREA) {
        *area = argument->area.area;
    } else if (argument->type == VAL_AREA_LIST && argument->areaList.count > 0) {
        area->sheet = argument->areaList.sheet;
        area->range = argument->areaList.areas[0];
    } else {
        return 0;
    }
    if (area->sheet < 0) area->sheet = (int16_t)CurrentWorkbook()->activeSheet;
    return 1;
}

int MacroReferenceRange(const CellValue* argument, SheetRange* area)
{
    if (!MacroFirstArea(argument, area)) return 0;
    const Workbook* book = CurrentWorkbook();
    // The count test guards the array index.
    return area->sheet < book->sheetCount && IsGridKind(book->sheets[area->sheet]);
}

int MacroTargetRange(const CellValue* argument, SheetRange* range)
{
    // A given but unusable argument fails instead of falling back to the selection.
    if (argument->type != VAL_EMPTY) return MacroReferenceRange(argument, range);
    if (!MacroGridSheetActive(MACRO_GRID)) return 0;
    *range = {(int16_t)CurrentWorkbook()->activeSheet, ActiveSheet()->grid.selection};
    return 1;
}

// The one cell a reference names, sheet -1 the evaluating sheet; 0 for any
// other argument or for more than one cell.
int MacroSingleCell(const CellValue* argument, const EvalContext* context, SheetRange* cell)
{
    if (argument->type == VAL_AREA) {
        *cell = argument->area.area;
    } else if (argument->type == VAL_AREA_LIST && argument->areaList.count == 1) {
        *cell = {argument->areaList.sheet, argument->areaList.areas[0]};
    } else {
        return 0;
    }
    // Only -1 is replaced; other negative sheets fail the range test below.
    if (cell->sheet == -1) cell->sheet = (int16_t)context->sheet;
    const Workbook* book = CurrentWorkbook();
    return cell->sheet >= 0 && cell->sheet < book->sheetCount && IsGridKind(book->sheets[cell->sheet]) &&
           cell->range.firstRow == cell->range.lastRow && cell->range.firstColumn == cell->range.lastColumn;
}
