// The Clear commands: all, formats, contents (also the Del key) and comments of
// the selection, each behind its guards and with one undo record "지우기" of
// the whole selection. ClearAllInSelection, ClearFormatsInSelection,
// ClearContentsInSelection, ClearCommentsInSelection, ClearCommentsWithUndo
// and their Cmd handlers.
#include "commands/commands.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"
#include "workbook/services.h"
#include "workbook/workbooks.h"


// One clearing step over a range of a sheet.
typedef void (*ClearStep)(const SheetRange* range);

// Calls visit on each cell record of the range, walking the sorted cell
// vector from the range's first row and column; then the used rows and
// columns are measured again at the next paint.
static void ForEachCellInRange(const SheetRange* range, void (*visit)(int sheet, Cell* cell))
{
    int sheet = range->sheet;
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return;
    CellRangeCursor cursor = StartCellRangeCursor(&grid->cells, &range->range);
    for (Cell* cell; (cell = StepCellRangeCursor(&cursor));) visit(sheet, cell);
    ScrollRangeStale.rows = 1;
    ScrollRangeStale.columns = 1;
}

// A changed cell that held a value has it and its dependents computed again.
static void InvalidateChangedCell(int sheet, Cell* cell)
{
    if (cell->state != CS_DIRTY) InvalidateDependents(sheet, cell, MARK_SELF);
}

static void EraseCellEntry(int sheet, Cell* cell)
{
    if (!cell->inputText) return;
    FreeAndNull(&cell->inputText);
    DropFormulaProgram(cell);
    ScanFormulaPrecedents(sheet, cell);
    InvalidateChangedCell(sheet, cell);
}

// Removes the entered texts of the range's cells and what hangs on them: their
// precedents, array formulas and hyperlinks inside the range; dependents of
// every changed cell are marked dirty and linked controls follow.
static void EraseRangeEntries(const SheetRange* range)
{
    ForEachCellInRange(range, EraseCellEntry);
    RemoveArrayFormulasIn(range);
    RemoveHyperlinksInRange(range);
    UpdateLinkedControls(range, NULL);
}

void ClearRangeContents(const SheetRange* range)
{
    EraseRangeEntries(range);
    CurrentWorkbook()->modified = 1;
    InvalidateGridArea();
    RefreshFormulaBar();
    RefitRowHeights(range);
}

// Whole columns: their empty cells take the default format from the column records.
static void ResetColumnFormats(const SheetRange* range)
{
    GridBody* grid = SheetGrid(range->sheet);
    if (!grid) return;
    for (int i = 0; i < grid->columns.count; i++) {
        ColumnInfo* info = (ColumnInfo*)grid->columns.items[i];
        if (info->column >= range->range.firstColumn && info->column <= range->range.lastColumn) info->xf = 15;
    }
}

static void ResetCellFormat(int sheet, Cell* cell)
{
    cell->format = 15;
    InvalidateChangedCell(sheet, cell);
}

// Positions without a cell record, and row records, keep their formats.
static void ResetCellFormats(const SheetRange* range)
{
    if (!SheetGrid(range->sheet)) return;
    ForEachCellInRange(range, ResetCellFormat);
    RemoveMergedRangesIn(range);
}

static void ClearRangeFormats(const SheetRange* range)
{
    if (IsWholeColumns(&range->range)) ResetColumnFormats(range);
    ResetCellFormats(range);
    CurrentWorkbook()->modified = 1;
    InvalidateGridArea();
}

// The cell area is repainted as a whole, which covers the selection's comment marks.
static void ClearRangeComments(const SheetRange* range)
{
    RemoveCommentsIn(range);
    CurrentWorkbook()->modified = 1;
    InvalidateGridArea();
}

// Clear All also takes the range out of the data validation that covers it.
static void ClearRangeAll(const SheetRange* range)
{
    ClearRangeFormats(range);
    ClearRangeContents(range);
    ClearRangeComments(range);
    RemoveRangeFromValidation(range);
}

// Pushes the undo record of the range (with the column records of whole
// columns) and runs the step. A record whose copy met an out-of-memory box
// (the copy may go on without the part it could not make) is taken off again
// before anything is cleared; a step that met one part-way has the sheet put
// back from the record. Either way a failed clear changes nothing and says so once.
// 1 when cleared; 0 when memory ran out (the sheet as it was).
static int ClearRangeWithUndo(const SheetRange* range, ClearStep step)
{
    long failures = CountAllocationFailures();
    int pushed = PushRangeUndo(UNDO_CLEAR, range);
    if (pushed && IsWholeColumns(&range->range)) SaveColumnInfosToUndo(range);
    if (failures != CountAllocationFailures()) {
        DiscardTopUndoRecord();
        return 0;
    }
    if (!pushed) return 0;
    step(range);
    if (failures == CountAllocationFailures()) return 1;
    ExecuteUndo();
    return 0;
}

// The selection of the active worksheet or macro sheet; 0 on any other sheet.
static int GetClearSelection(SheetRange* range)
{
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    if (!book || !sheet || (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO)) return 0;
    *range = {(int16_t)book->activeSheet, sheet->grid.selection};
    return 1;
}

enum ClearArrayGuard { CLEAR_ANY_ARRAY = 0, CLEAR_WHOLE_ARRAYS = 1 };

// The selection cleared by the step unless the protection guard, or with
// CLEAR_WHOLE_ARRAYS the partial-array guard, refuses.
static int ClearSelectionWith(ClearArrayGuard arrays, ClearStep step)
{
    SheetRange range;
    if (!GetClearSelection(&range)) return 0;
    if (RejectProtectedCellEdit(&range)) return 0;
    if (arrays == CLEAR_WHOLE_ARRAYS && RejectPartialArrayEdit(&range)) return 0;
    return ClearRangeWithUndo(&range, step);
}

int ClearAllInSelection()
{
    return ClearSelectionWith(CLEAR_WHOLE_ARRAYS, ClearRangeAll);
}

int ClearFormatsInSelection()
{
    return ClearSelectionWith(CLEAR_ANY_ARRAY, ClearRangeFormats);
}

int ClearContentsInSelection()
{
    return ClearSelectionWith(CLEAR_WHOLE_ARRAYS, ClearRangeContents);
}

int ClearCommentsWithUndo(const SheetRange* range)
{
    return ClearRangeWithUndo(range, ClearRangeComments);
}

int ClearCommentsInSelection()
{
    SheetRange range;
    if (!GetClearSelection(&range) || RejectProtectedCellEdit(&range)) return 0;
    return ClearCommentsWithUndo(&range);
}

void CmdClearAll(WPARAM command)
{
    (void)command;
    ClearAllInSelection();
}

void CmdClearFormats(WPARAM command)
{
    (void)command;
    ClearFormatsInSelection();
}

void CmdClearContents(WPARAM command)
{
    (void)command;
    ClearContentsInSelection();
}

void CmdClearComments(WPARAM command)
{
    (void)command;
    ClearCommentsInSelection();
}
