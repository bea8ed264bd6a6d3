// Precedents and dirty marking of formula cells.
#include "workbook.h"

// Precedent lists are built from formula text once the formula language is
// in place; until then a rescanned cell keeps its list and is only marked.
int RebuildCellPrecedents(Cell* cell)
{
    (void)cell;
    return 1;
}

// Marks the cell dirty; the walk over its dependents comes with recalculation.
void MarkCellAndDependentsDirty(int sheet, Cell* cell)
{
    (void)sheet;
    cell->state = CS_DIRTY;
}
