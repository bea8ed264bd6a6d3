// Clear Contents, which the Del key and command 142 run: the entered texts of
// the selection's cells go, their records and formats stay.
// ClearContentsInSelection, CmdClearContents.
#include "commands/commands.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"
#include "workbook/services.h"
#include "workbook/workbooks.h"

// Removes the entered texts of the range's cells and what hangs on them: their
// precedents, array formulas and hyperlinks inside the range; dependents of
// every changed cell are marked dirty and linked controls follow.
static void EraseRangeEntries(const SheetRange* range)
{
    int sheet = range->sheet;
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return;
    const CellRange* r = &range->range;
    int index;
    FindCell(&grid->cells, r->firstRow, r->firstColumn, &index);
    for (; index < grid->cells.count; index++) {
        Cell* cell = (Cell*)grid->cells.items[index];
        if (cell->row > r->lastRow) break;
        if (cell->column < r->firstColumn || cell->column > r->lastColumn || !cell->inputText) continue;
        FreeAndNull(&cell->inputText);
        DropFormulaProgram(cell);
        ScanFormulaPrecedents(sheet, cell);
        if (cell->state != CS_DIRTY) InvalidateDependents(sheet, cell, MARK_SELF);
    }
    // The used rows and columns are measured again at the next paint.
    ScrollRangeStale.rows = 1;
    ScrollRangeStale.columns = 1;
    RemoveArrayFormulasIn(range);
    RemoveHyperlinksInRange(range);
    UpdateLinkedControls(range, NULL);
}

void ClearContentsInSelection()
{
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    if (!sheet || (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO)) return;
    SheetRange range = {(int16_t)book->activeSheet, sheet->grid.selection};
    if (RejectProtectedCellEdit(&range) || RejectPartialArrayEdit(&range)) return;
    if (!PushRangeUndo(UNDO_CLEAR, &range)) return;
    EraseRangeEntries(&range);
    book->modified = 1;
    InvalidateGridArea();
    RefreshFormulaBar();
    RefitRowHeights(&range);
}

void CmdClearContents(WPARAM command)
{
    (void)command;
    ClearContentsInSelection();
}
