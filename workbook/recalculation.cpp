// Precedents, evaluation and dirty marking of formula cells. Until their own
// topics exist, the end of this file also holds the placeholders of routines
// that cell entry and row fitting call.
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

// Placeholder until the formula engine computes cells: the cached value is left
// as it is and counts as valid.
void EvaluateCell(int sheet, Cell* cell)
{
    (void)sheet;
    cell->state = CS_VALUE_VALID;
}

void RefreshVolatileCells()
{
    Workbook* book = CurrentWorkbook();
    if (!book) return;
    for (int s = 0; s < book->sheetCount; s++) {
        Sheet* sheet = book->sheets[s];
        if (!sheet || sheet->kind != SK_WORKSHEET) continue;
        SortedVector* cells = &sheet->grid.cells;
        for (int i = 0; i < cells->count; i++) {
            Cell* cell = (Cell*)cells->items[i];
            if (cell->state != CS_DIRTY && (cell->volatility == VK_VOLATILE || cell->volatility == VK_CELL))
                InvalidateDependents(s, cell, MARK_SELF);
        }
    }
}

void InvalidateDisplayTexts(const CellRange* range)
{
    Workbook* book = CurrentWorkbook();
    GridBody* grid = book ? SheetGrid(book->activeSheet) : NULL;
    if (!grid) return;
    int i;
    FindCell(&grid->cells, range->firstRow, range->firstColumn, &i);
    for (; i < grid->cells.count; i++) {
        Cell* cell = (Cell*)grid->cells.items[i];
        if (cell->row > range->lastRow) break;
        if (cell->column < range->firstColumn || cell->column > range->lastColumn) continue;
        if (cell->state == CS_DISPLAY_VALID) cell->state = CS_VALUE_VALID;
    }
}

// ---------------------------------------------------------------------------
// Placeholders for routines of topics not built yet that cell entry and row
// fitting already call. Each is deleted here when its own topic defines it.
// ---------------------------------------------------------------------------

// Placeholder until the undo stack records row changes: nothing is pushed.
int PushRowUndo(int type, const SheetRange* range)
{
    (void)type;
    (void)range;
    return 0;
}

// Placeholder until form controls are linked to cells: no control follows a cell.
void UpdateLinkedControls(const SheetRange* range, const CellValue* value)
{
    (void)range;
    (void)value;
}

// Placeholder until object text is laid out: lines end only at a carriage
// return or line feed (no word wrapping) and nothing is drawn.
int DrawWrappedText(HDC dc, const WCHAR* text, int length, int width, WrapDrawFlag draw, int y, int align, int x,
                    const RECT* clip, int* lines, int extra, WrapJustifyFlag justify, int* widest)
{
    (void)width;
    (void)draw;
    (void)align;
    (void)x;
    (void)clip;
    (void)extra;
    (void)justify;
    SIZE one;
    GetTextExtentPoint32W(dc, L"1", 1, &one);
    int count = 0;
    for (int i = 0; i < length;) {
        while (i < length && text[i] != L'\r' && text[i] != L'\n') i++;
        if (i < length && text[i] == L'\r') i++;
        if (i < length && text[i] == L'\n') i++;
        count++;
    }
    *lines = count;
    *widest = 0;
    return y + count * one.cy;
}
