// Recalculation: precedent lists, evaluating cells on demand, marking
// dependents dirty, volatile refresh, screen invalidation of cells and objects,
// and conditional-format evaluation.
#pragma once

#include "workbook.h"

// Recalculation: reading cells computes dirty ones first.
// Rebuilds the cell's precedents and volatility from its text; 1, or 0 after
// the out-of-memory box, with the cell then volatile (computed after any change).
int ScanFormulaPrecedents(int sheet, Cell* cell);
void EvaluateCell(int sheet, Cell* cell);
Cell* FindCellAt(const SheetRange* address);
// The value at the address (a deep copy the caller frees); empty when there is no cell.
void GetCellValueAt(const SheetRange* address, CellValue* out);
void GetCellValue(int sheet, Cell* cell, CellValue* out);
enum MarkSelfFlag { DEPENDENTS_ONLY = 0, MARK_SELF = 1 };
// Marks every cell that depends on the cell (directly or through others) dirty
// and invalidates it on screen; the cell itself only with MARK_SELF. 1, or 0
// after the out-of-memory box when a stack could not grow.
int InvalidateDependents(int sheet, Cell* cell, MarkSelfFlag self);
// The same for the dependents of every cell of the range (no screen invalidation).
int InvalidateRangeDependents(const SheetRange* range);
// Marks the active sheet's cells that call a volatile function or INFO dirty (after scrolling).
void RefreshScrolledVolatileCells();
// Marks the non-dirty cells of volatile kinds 1 and 3 of every worksheet dirty, with their dependents.
void RefreshVolatileCells();
// Cells of the range of the active sheet whose display text was valid fall back to value-valid.
void InvalidateDisplayTexts(const CellRange* range);
// Marks every cell with text on every worksheet dirty and the grid for
// repainting; allocates nothing, so it stands in for a dependents walk that
// could not grow its stack.
void InvalidateAllFormulas();

// ---------------------------------------------------------------------------
// Conditional-format evaluation
// ---------------------------------------------------------------------------

// Equality for conditional formats: exact for numbers, A-Z folded for texts.
int ConditionValuesEqual(const CellValue* a, const CellValue* b);
// 1 when a > b, ranking empty < numbers < texts < logicals.
int ConditionValueGreater(const CellValue* a, const CellValue* b);
// The first condition that holds for the cell of the sheet, or NULL.
const FormatCondition* FindFormatCondition(const GridBody* grid, int row, int column, const CellValue* value);

// ---------------------------------------------------------------------------
