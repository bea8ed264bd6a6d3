// The walk over the cells of a range in a sorted cell vector
// (StartCellRangeCursor, StartSheetRangeCursor, StepCellRangeCursor), shared
// by every reader of ranges.
#include "workbook/workbook.h"
#include "workbook/cells.h"

// The cell vector's sort key, as the cell search orders it.
static uint32_t CursorKey(int row, int column)
{
    return (uint32_t)row * 256u + (uint32_t)column;
}

static uint32_t CursorKeyAt(const SortedVector* cells, int index)
{
    const Cell* cell = (const Cell*)cells->items[index];
    return CursorKey(cell->row, cell->column);
}

// The first position at or after `from` whose key is at least `key`. It gallops
// out from `from` before halving, so a short leap (the next row's cells) costs
// a few looks and a long one its logarithm.
static int SeekCursorKey(const SortedVector* cells, int from, uint32_t key)
{
    int count = cells->count;
    if (from >= count || CursorKeyAt(cells, from) >= key) return from;
    int low = from;  // invariant: the key at low is below `key`
    int high = from + 1;
    for (int step = 1; high < count && CursorKeyAt(cells, high) < key; step *= 2) {
        low = high;
        high = low + step * 2 < count ? low + step * 2 : count;
    }
    // Now the key at high is at least `key`, or high is the count.
    while (high - low > 1) {
        int middle = low + (high - low) / 2;
        if (CursorKeyAt(cells, middle) < key) low = middle;
        else high = middle;
    }
    return high;
}

CellRangeCursor StartCellRangeCursor(const SortedVector* cells, const CellRange* range)
{
    CellRangeCursor cursor = {cells, *range, 0};
    if (!cells) return cursor;
    uint32_t key = CursorKey(range->firstRow, range->firstColumn);
    int low = 0, high = cells->count;
    while (low < high) {
        int middle = low + (high - low) / 2;
        if (CursorKeyAt(cells, middle) < key) low = middle + 1;
        else high = middle;
    }
    cursor.index = low;
    return cursor;
}

CellRangeCursor StartSheetRangeCursor(int sheet, const CellRange* range)
{
    GridBody* grid = SheetGrid(sheet);
    return StartCellRangeCursor(grid ? &grid->cells : NULL, range);
}

Cell* StepCellRangeCursor(CellRangeCursor* cursor)
{
    const SortedVector* cells = cursor->cells;
    if (!cells) return NULL;
    const CellRange* r = &cursor->range;
    while (cursor->index < cells->count) {
        Cell* cell = (Cell*)cells->items[cursor->index];
        if (cell->row > r->lastRow || (cell->row == r->lastRow && cell->column > r->lastColumn)) return NULL;
        if (cell->column < r->firstColumn) {
            cursor->index = SeekCursorKey(cells, cursor->index, CursorKey(cell->row, r->firstColumn));
        } else if (cell->column > r->lastColumn) {
            // The row is below the last row here, so the next row exists.
            cursor->index = SeekCursorKey(cells, cursor->index, CursorKey(cell->row + 1, r->firstColumn));
        } else {
            cursor->index++;
            return cell;
        }
    }
    return NULL;
}
