// The selection and the active cell of the active sheet: SetSelection and
// SelectCell change them, and nothing else does. After SetSelection the
// selection contains every merged range that it overlaps.
#include "window/cell_entry.h"
#include "window/selection.h"
#include "window/view_layout.h"
#include "workbook/cells.h"
#include "workbook/screen_invalidation.h"
#include "workbook/workbooks.h"

#include <algorithm>
#include <string.h>

// Changes the selection and repaints what the change touches. SetSelection stores the range,
// widens it over merged ranges, invalidates the cells that dropped out and refreshes AutoCalc;
// given an active position, it then moves the active cell itself or hands that to GoToCell.
// SelectCell is its one-cell form. Repainting compares the state before and after, so the old
// selection and active cell are copied before they are overwritten.
void GrowRangeOverMerges(const GridBody* grid, CellRange* range)
{
    // Taking one merged range in may make the range overlap an earlier one.
    int changed = 1;
    while (changed) {
        changed = 0;
        for (int i = 0; i < grid->mergedCount; i++) {
            const CellRange* m = &grid->merged[i];
            if (!RangesOverlap(m, range)) continue;
            CellRange grown = {std::min(range->firstRow, m->firstRow), std::min(range->firstColumn, m->firstColumn),
                               std::max(range->lastRow, m->lastRow), std::max(range->lastColumn, m->lastColumn)};
            // A merge already inside the range gives an equal result; counting that as a change
            // would keep the loop running for ever. Take row 1, columns 1-2, with merges at row 2,
            // columns 2-3 and then rows 1-2, column 1: the first pass reaches row 2 through the
            // second merge, and the next takes in column 3 through the first.
            if (!EqualRanges(&grown, range)) {
                *range = grown;
                changed = 1;
            }
        }
    }
}

void GrowSelectionOverMerges(GridBody* grid)
{
    GrowRangeOverMerges(grid, &grid->selection);
}

int RangeRemainder(const CellRange* a, const CellRange* b, CellRange* out)
{
    *out = *a;
    CellRange common;
    if (!IntersectRanges(a, b, &common)) return 1;
    if (EqualRanges(&common, a)) return 0;
    // Here b covers the full height of a, so columns are trimmed: with a on columns 2-5 and b on
    // 4-8 the common part is 4-5 and out ends at column 3. If b cuts through the middle, neither
    // edge matches and out stays all of a.
    if (common.firstRow == a->firstRow && common.lastRow == a->lastRow) {
        if (common.firstColumn == a->firstColumn) {
            out->firstColumn = (uint8_t)(common.lastColumn + 1);
        } else if (common.lastColumn == a->lastColumn) {
            out->lastColumn = (uint8_t)(common.firstColumn - 1);
        }
    } else if (common.firstColumn == a->firstColumn && common.lastColumn == a->lastColumn) {
        if (common.firstRow == a->firstRow) {
            out->firstRow = (uint16_t)(common.lastRow + 1);
        } else if (common.lastRow == a->lastRow) {
            out->lastRow = (uint16_t)(common.firstRow - 1);
        }
    }
    return 1;
}

static void InvalidateRemainder(const CellRange* a, const CellRange* b)
{
    CellRange band;
    if (RangeRemainder(a, b, &band)) InvalidateRange(&band, RANGE_GROWN);
}

void InvalidateSelection()
{
    Sheet* sheet = ActiveSheet();
    if (!sheet || (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO)) return;
    InvalidateRange(&sheet->grid.selection, RANGE_GROWN);
}

void InvalidateCell(int row, int column)
{
    CellRange cell = {(uint16_t)row, (uint8_t)column, (uint16_t)row, (uint8_t)column};
    InvalidateRange(&cell, RANGE_GROWN);
    if (MainChildWindows.main) UpdateWindow(MainChildWindows.main);
}

void InvalidateActiveCellMove(CellAddress old, CellAddress now)
{
    if (old.row != now.row) {
        InvalidateRowHeader(old.row);
        InvalidateRowHeader(now.row);
    }
    if (old.column != now.column) {
        InvalidateColumnHeader(old.column);
        InvalidateColumnHeader(now.column);
    }
    if (old.row != now.row || old.column != now.column) {
        InvalidateCell(old.row, old.column);
        InvalidateCell(now.row, now.column);
    }
}

void SetSelection(GridBody* grid, const CellRange* range, const CellAddress* active, SelectionScrollFlag scroll)
{
    CellRange old = grid->selection;
    grid->selection = *range;
    GrowSelectionOverMerges(grid);
    InvalidateRemainder(&old, &grid->selection);
    UpdateStatusAutoCalc();
    if (!active) {
        // The active cell stays, so only the cells that joined need painting; the other paths
        // repaint the whole selection instead.
        InvalidateRemainder(&grid->selection, &old);
        return;
    }
    if (scroll == SELECT_SCROLL) {
        GoToCell(active->row, active->column);
        InvalidateSelection();
        return;
    }
    CellAddress before = grid->activeCell;
    grid->activeCell = *active;
    InvalidateActiveCellMove(before, grid->activeCell);
    EditMode = EDIT_NONE;
    if (MainChildWindows.main) SetFocus(MainChildWindows.main);
    RefreshFormulaBarFromActiveCell();
    // Looks up the rule for grid->activeCell, so it must run after the new position is stored.
    PlaceValidationPrompt();
    InvalidateSelection();
}

void SelectCell(GridBody* grid, CellAddress position, ActiveCellFlag makeActive, SelectionScrollFlag scroll)
{
    CellRange cell = {position.row, position.column, position.row, position.column};
    SetSelection(grid, &cell, makeActive == SELECT_MAKE_ACTIVE ? &position : NULL, scroll);
}
