// Recalculation: precedent lists, evaluating cells on demand, marking
// dependents dirty, volatile refresh, screen invalidation of cells and objects,
// and conditional-format evaluation.
#pragma once

#include "workbook/workbook.h"

// Recalculation: reading cells computes dirty ones first.
// Rebuilds the cell's precedents and volatility from its text and keeps the
// dependents index in step; 1, or 0 after the out-of-memory box, with the
// cell then volatile (computed after any change).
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
// Computes every cell of every worksheet of the current workbook afresh and
// invalidates the grid; the circular flag is left set only when a cycle
// remains.
void RecalculateWorkbook();
// Frees the stack blocks that recalculation keeps in the workbook between walks.
void FreeSpareStacks(Workbook* book);
// Notes a change after which a cell of some workbook may read otherwise than
// before: a cell made dirty, made, given a value, moved or removed, or sheets
// numbered anew. What evaluations derived from cells for later ones (ranges
// known to hold no dirty cell, the indexes of lookup lines) then goes.
void NoteCellChange();
// The changes noted so far: a fact derived from cells holds while this is unchanged.
uint32_t CellChangeCount();
// Frees the workbook's table of ranges known to hold no dirty cell.
void FreeCleanRanges(Workbook* book);
// The cells that the precedent walks of EvaluateCell have looked at since the
// program started (for tests that a walk costs the cells of its ranges).
long CountPrecedentSteps();

// ---------------------------------------------------------------------------
// The dependents index of a workbook: the worksheet formula cells filed under
// the cells and ranges they read, derived from the precedent lists
// ---------------------------------------------------------------------------

// Frees the workbook's index; it is built again when dependents are next marked.
void DropDependentsIndex(Workbook* book);
// Files the cell of the current workbook under its precedents again after its
// list or volatility changed (nothing while the index is not built); a
// failure to grow the index drops it after the out-of-memory box.
void IndexCellDependents(int sheet, Cell* cell);
// Takes a cell that is about to be freed out of the index that holds it.
void ForgetIndexedCell(Cell* cell);
// Builds the current workbook's index when it is missing; 1, or 0 after the
// out-of-memory box with no index.
int BuildDependentsIndex();
// Receives a worksheet formula cell found in the index and its sheet index.
typedef void (*DependentVisitor)(void* context, Cell* cell, int sheet);
// Calls visit for each precedent of an indexed cell that holds the cell at
// (sheet, row, column), so a cell may come more than once, in no set order.
void VisitCellDependents(int sheet, int row, int column, DependentVisitor visit, void* context);
// The same for each precedent that overlaps the range (its sheet not -1).
void VisitRangeDependents(const SheetRange* range, DependentVisitor visit, void* context);
// Calls visit for every indexed cell of volatility 1 (which depends on every cell).
void VisitVolatileCells(DependentVisitor visit, void* context);

// ---------------------------------------------------------------------------
// Exact searches along one row or one column of cells, through indexes kept
// while no cell changes
// ---------------------------------------------------------------------------

// What an exact search along a line found, by position from 0 along the line.
struct LineMatch {
    int32_t equal;      // the first cell equal to the key; -1 = none
    int32_t error;      // the first cell holding an error; -1 = none
    int32_t errorCode;  // that cell's ErrorCode
};
// Searches the cells of one row or one column of a sheet (line, its sheet
// resolved) for the key as the lookup functions compare: a value of the key's
// kind only, numbers exactly, texts with A-Z folded, logicals as 0 and 1;
// dirty cells are computed first. 1 with *match filled; 0 when there is no
// grid or no memory for an index (no box: the caller then searches by itself).
int SearchLineExactly(const SheetRange* line, const CellValue* key, LineMatch* match);
// What an ordered search along a line asks for, among the cells of the key's
// kind, compared as the exact search compares them.
enum LineOrderQuery {
    LINE_LAST_NOT_GREATER = 0,  // the last cell that is not greater than the key
    LINE_FIRST_GREATER = 1,     // the first cell greater than the key
    LINE_FIRST_LESS = 2,        // the first cell less than the key
};
struct LineOrderMatch {
    int32_t position;       // the cell asked for, from 0 along the line; -1 = none
    int32_t lastError;      // the last cell holding an error; -1 = none
    int32_t lastErrorCode;  // that cell's ErrorCode
};
// Answers the query over the cells of one row or one column of a sheet (its
// sheet resolved), computing dirty cells first, from the line's kept index:
// by binary search when the cells of the key's kind rise (fall, for
// LINE_FIRST_LESS) along the line, else by a walk of those cells only, so the
// answer is the same either way. 1 with *match filled; 0 when there is no
// grid or no memory for an index (no box: the caller then searches by itself).
int SearchLineInOrder(const SheetRange* line, const CellValue* key, LineOrderQuery query, LineOrderMatch* match);
// Frees the line indexes the workbook keeps.
void FreeLookupIndexes(Workbook* book);
// Exact line searches and the indexes they built since the program started (for tests).
struct LookupIndexCounts {
    long searched;
    long built;
};
LookupIndexCounts CountLookupIndexes();

// ---------------------------------------------------------------------------
// Conditional-format evaluation
// ---------------------------------------------------------------------------

// Equality for conditional formats: exact for numbers, A-Z folded for texts.
int ConditionValuesEqual(const CellValue* a, const CellValue* b);
// 1 when a > b, ranking empty < numbers < texts < logicals.
int ConditionValueGreater(const CellValue* a, const CellValue* b);
// 1 and the value (the caller frees it) of a formula text kept relative to A1,
// evaluated at the cell of the active sheet; 0 when the moved copy could not be made.
int EvaluateTextAtCell(const WCHAR* text, CellValue* out, int row, int column);
// 1 when the text (relative to A1) evaluated at the cell converts to TRUE, else 0.
int EvaluateConditionText(const WCHAR* text, int row, int column);
// The first condition that holds for the cell of the sheet, or NULL.
const FormatCondition* FindFormatCondition(const GridBody* grid, int row, int column, const CellValue* value);

// ---------------------------------------------------------------------------
