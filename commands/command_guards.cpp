// The guards that commands ask before they change cells: protected cells,
// parts of array formulas, parts of merged areas. Each shows its own message
// and returns 1 to refuse, 0 to allow; the view's formula bar and keyboard
// ask them too. GetEditableSelection is the menu's silent test of the same
// kind for the commands that keys reach.
#include "commands/commands.h"
#include "workbook/cells.h"
#include "workbook/cell_blocks.h"
#include "workbook/memory.h"
#include "workbook/workbooks.h"
#include "resources/resource_ids.h"

#include <string.h>

static int Refuse(UINT message)
{
    ShowMessage(message, MB_OK);
    return 1;
}

// 1 when an entry meets the range and only part of it lies inside.
static int CoversPartOf(const CellRange* entry, const CellRange* range)
{
    CellRange common;
    return IntersectRanges(entry, range, &common) && !EqualRanges(&common, entry);
}

int RejectProtectedCellEdit(const SheetRange* range)
{
    const GridBody* grid = SheetGrid(range->sheet);
    Workbook* book = CurrentWorkbook();
    if (!grid || !(grid->viewFlags & SVF_PROTECTED)) return 0;
    // Row by row, stopping at the first locked position: a whole-row or
    // whole-column range costs one look in the usual case.
    for (int row = range->range.firstRow; row <= range->range.lastRow; row++) {
        for (int column = range->range.firstColumn; column <= range->range.lastColumn; column++) {
            int xf = GetCellXfIndex(range->sheet, row, column);
            if (xf < book->xfCount && (book->xfs[xf].flags & XF_LOCKED)) return Refuse(IDS_CELL_PROTECTED);
        }
    }
    return 0;
}

// Which array-formula ranges a guard refuses: those only partly inside the
// range, or any that meets it.
enum ArrayMeeting { ARRAY_PART_INSIDE = 0, ARRAY_ANY_PART = 1 };

static int RefuseArrayMeeting(const SheetRange* range, ArrayMeeting meeting)
{
    const GridBody* grid = SheetGrid(range->sheet);
    if (!grid) return 0;
    for (int i = 0; i < grid->arrayFormulaCount; i++) {
        const CellRange* array = &grid->arrayFormulas[i].range;
        int refused = meeting == ARRAY_ANY_PART ? RangesOverlap(array, &range->range) : CoversPartOf(array, &range->range);
        if (refused) return Refuse(IDS_ARRAY_PART_CHANGE);
    }
    return 0;
}

int RejectPartialArrayEdit(const SheetRange* range)
{
    return RefuseArrayMeeting(range, ARRAY_PART_INSIDE);
}

int RejectPartialMergeEdit(const SheetRange* range)
{
    const GridBody* grid = SheetGrid(range->sheet);
    if (!grid) return 0;
    for (int i = 0; i < grid->mergedCount; i++) {
        if (CoversPartOf(&grid->merged[i], &range->range)) return Refuse(IDS_MERGE_PART_CHANGE);
    }
    return 0;
}

int RejectMergedCellsInRange(const SheetRange* range, MergeWarnFlag warn)
{
    const GridBody* grid = SheetGrid(range->sheet);
    if (!grid) return 0;
    for (int i = 0; i < grid->mergedCount; i++) {
        if (!RangesOverlap(&grid->merged[i], &range->range)) continue;
        if (warn == MERGE_WARN) ShowMessage(IDS_MERGE_PART_CHANGE, MB_OK);
        return 1;
    }
    return 0;
}

// 1 when some but not all of count items are hidden.
static int PartlyHidden(int hidden, int count)
{
    return hidden > 0 && hidden < count;
}

int RejectPartlyHiddenMerge(const SheetRange* range)
{
    const GridBody* grid = SheetGrid(range->sheet);
    if (!grid) return 0;
    for (int i = 0; i < grid->mergedCount; i++) {
        CellRange common;
        if (!IntersectRanges(&grid->merged[i], &range->range, &common)) continue;
        int rows = common.lastRow - common.firstRow + 1;
        int columns = common.lastColumn - common.firstColumn + 1;
        if (PartlyHidden(CountHiddenRows(&grid->rows, common.firstRow, common.lastRow), rows) ||
            PartlyHidden(CountHiddenColumns(&grid->columns, common.firstColumn, common.lastColumn), columns)) {
            return Refuse(IDS_MERGE_PART_CHANGE);
        }
    }
    return 0;
}

int RejectActiveCellArrayEdit()
{
    Sheet* sheet = ActiveSheet();
    if (!sheet) return 0;
    const GridBody* grid = &sheet->grid;
    for (int i = 0; i < grid->arrayFormulaCount; i++) {
        const CellRange* array = &grid->arrayFormulas[i].range;
        if (!RangeHoldsCell(array, grid->activeCell.row, grid->activeCell.column)) continue;
        if (EqualRanges(array, &grid->selection)) return 0;
        return Refuse(IDS_ARRAY_PART_CHANGE);
    }
    return 0;
}

int RejectArrayInRange(const SheetRange* range)
{
    return RefuseArrayMeeting(range, ARRAY_ANY_PART);
}

int GetEditableSelection(SheetRange* out)
{
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    if (!book || !sheet || (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO)) return 0;
    const GridBody* grid = &sheet->grid;
    if (grid->viewFlags & SVF_PROTECTED) return 0;
    if (sheet->kind == SK_WORKSHEET && grid->selectedObject >= 0 && grid->selectedObject < grid->objectCount) return 0;
    *out = {(int16_t)book->activeSheet, grid->selection};
    return 1;
}
