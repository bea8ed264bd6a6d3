// Precedents and dirty marking of formula cells.
#include "workbook.h"

// Precedent lists are built from formula text once the formula language is in
// place; until then a rescanned cell keeps the list it has.
int ScanFormulaPrecedents(int sheet, Cell* cell)
{
    (void)sheet;
    (void)cell;
    return 1;
}

// Marks the cell itself dirty; the walk over its dependents comes with the
// dependency engine.
void InvalidateDependents(int sheet, Cell* cell, MarkSelfFlag self)
{
    (void)sheet;
    if (self == MARK_SELF) cell->state = CS_DIRTY;
}
