// Routines the commands share about the selection and the active cell:
// IsSingleCellSelection, PushSelectionUndo, the ...Whole pushes and BeginCellEdit.
#include "commands/commands.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/services.h"
#include "workbook/workbooks.h"

// The active sheet's selection as a range of the current workbook.
static SheetRange ActiveSelection()
{
    Workbook* book = CurrentWorkbook();
    SheetRange range = {};
    range.sheet = (int16_t)book->activeSheet;
    range.range = book->sheets[book->activeSheet]->grid.selection;
    return range;
}

int IsSingleCellSelection(const GridBody* grid)
{
    const CellRange* s = &grid->selection;
    if (s->firstRow == s->lastRow && s->firstColumn == s->lastColumn) return 1;
    for (int i = 0; i < grid->mergedCount; i++) {
        const CellRange* m = &grid->merged[i];
        if (m->firstRow == s->firstRow && m->firstColumn == s->firstColumn && m->lastRow == s->lastRow &&
            m->lastColumn == s->lastColumn) {
            return 1;
        }
    }
    return 0;
}

int PushSelectionUndo(int undoType)
{
    if (!ActiveSheet()) return 0;
    SheetRange range = ActiveSelection();
    // Clearing, cutting and replacing touch nothing below the used rows.
    if (undoType == UNDO_CLEAR || undoType == UNDO_CUT || undoType == UNDO_REPLACE) ClampRangeToUsedRows(&range);
    return PushRangeUndo(undoType, &range);
}

// The pushed result when no allocation failed since `failures` was counted;
// otherwise the record is on the stack with only part of its block, and
// undoing it would paste the part, so it goes: 0.
static int KeepWholeUndoRecord(long failures, int pushed)
{
    if (failures == CountAllocationFailures()) return pushed;
    if (UndoStack.count > 0) {
        FreeUndoRecord(&UndoStack.records[UndoStack.count - 1]);
        UndoStack.count--;
        if (UndoStack.count == 0) EnableToolbarCommand(CMD_UNDO, 0);
    }
    return 0;
}

int PushSelectionUndoWhole(int undoType)
{
    long failures = CountAllocationFailures();
    return KeepWholeUndoRecord(failures, PushSelectionUndo(undoType));
}

int PushRangeUndoWhole(int undoType, const SheetRange* range)
{
    long failures = CountAllocationFailures();
    return KeepWholeUndoRecord(failures, PushRangeUndo(undoType, range));
}

void BeginCellEdit()
{
    if (!ActiveSheet()) return;
    SheetRange range = ActiveSelection();
    if (RejectProtectedCellEdit(&range) || RejectActiveCellArrayEdit()) return;
    EditMode = EDIT_EDITING;
    RefreshFormulaBar();
    HWND bar = MainChildWindows.formulaBar;
    if (!bar) return;
    SetFocus(bar);
    int length = GetWindowTextLengthW(bar);
    SendMessageW(bar, EM_SETSEL, (WPARAM)length, (LPARAM)length);
}
