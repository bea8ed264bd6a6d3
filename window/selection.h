// The selection and the active cell: changing and repainting them, cursor
// movement by the keys, and what lies under a point of the client area.
#pragma once

#include "workbook/workbook.h"
#include "workbook/services.h"
#include "commands/commands.h"

// ---------------------------------------------------------------------------
// Selection
// ---------------------------------------------------------------------------

enum ActiveCellFlag { SELECT_KEEP_ACTIVE = 0, SELECT_MAKE_ACTIVE = 1 };
enum SelectionScrollFlag { SELECT_NO_SCROLL = 0, SELECT_SCROLL = 1 };
// The only way the selection and the active cell change. Stores a copy of
// the range grown over the merged ranges it overlaps and repaints what left
// or joined the selection. With an active position the cell becomes active
// (with SELECT_SCROLL through GoToCell), an entry in progress is dropped and
// the formula bar and validation prompt follow it; without one (NULL) the
// active cell, EditMode and the formula bar stay as they are.
void SetSelection(GridBody* grid, const CellRange* range, const CellAddress* active, SelectionScrollFlag scroll);
// SetSelection with the one-cell range at the position, which becomes the
// active cell with SELECT_MAKE_ACTIVE.
void SelectCell(GridBody* grid, CellAddress position, ActiveCellFlag makeActive, SelectionScrollFlag scroll);
// Invalidates the active sheet's selection in every pane, 2 px larger; the
// window is painted later.
void InvalidateSelection();
// Invalidates the cell, 2 px larger, and paints the main window at once.
void InvalidateCell(int row, int column);
// Invalidate the header cell of the column (row) without erasing and paint
// the main window at once; nothing for one beyond the cell area.
void InvalidateColumnHeader(int column);
void InvalidateRowHeader(int row);
// Repaints the headers and cells of the old and the new active cell, those
// of each axis only when the cell moved along it.
void InvalidateActiveCellMove(CellAddress old, CellAddress now);
// Grow the range (the sheet's selection) until it contains every merged range
// of the sheet that it overlaps.
void GrowRangeOverMerges(const GridBody* grid, CellRange* range);
void GrowSelectionOverMerges(GridBody* grid);
// The part of a outside b as one rectangle in *out: 0 when all of a lies in
// b, else 1 (all of a when the part outside is not a rectangle).
int RangeRemainder(const CellRange* a, const CellRange* b, CellRange* out);

// ---------------------------------------------------------------------------
// Cursor movement
// ---------------------------------------------------------------------------

// What the keys leave for the next key.
struct KeyboardStateRecord {
    int32_t endMode;    // 1 after End: the next arrow jumps to the edge of a block of filled cells
};
extern KeyboardStateRecord KeyboardState;

enum SelectionExtendFlag { SELECT_MOVE = 0, SELECT_EXTEND = 1 };
// Whether a block jump came from Ctrl+arrow or from an arrow in End mode,
// which ends End mode.
enum BlockJumpSource { JUMP_FROM_CTRL = 0, JUMP_FROM_END_MODE = 1 };

// One step of the active cell of the sheet (the active one), past the merged
// range it is in and past rows and columns of size 0; the target becomes the
// single selected, active cell, scrolled into view. At the sheet edge, or with
// only unshown lines beyond, the active cell is selected again where it is.
void MoveActiveCellRight(int sheet);
void MoveActiveCellLeft(int sheet);
void MoveActiveCellDown(int sheet);
void MoveActiveCellUp(int sheet);
// The arrow keys on the active sheet: the single step above, or with Shift
// held one edge of the selection moves by one shown row or column (shrinking
// toward the active cell's block of merged ranges when the selection reaches
// beyond it on the far side) and the active cell stays.
void MoveCursorUp();
void MoveCursorDown();
void MoveCursorLeft();
void MoveCursorRight();
// Tab (row by row) and Enter (column by column), Shift reversing: in a single
// cell or merged range the single step right (left) or down (up); else the
// active cell walks through the selection, which stays, skipping unshown rows
// and columns, without scrolling.
void MoveActiveCellOnTab();
void MoveActiveCellOnEnter();
// Ctrl+arrow and End, arrow (direction -1 or +1) on rows (columns) in the
// active column (row): to the last filled cell of a run, or the next filled
// cell, or the last row (column) not hidden. Extending moves the selection's
// edge there instead of the active cell; a jump from End mode ends it.
void JumpToBlockEdgeVertical(GridBody* grid, int direction, BlockJumpSource source, SelectionExtendFlag extend);
void JumpToBlockEdgeHorizontal(GridBody* grid, int direction, BlockJumpSource source, SelectionExtendFlag extend);
// The first row (column) after the given one in the direction whose record is
// not hidden: 1 and the index, or 0 when the sheet edge is passed first.
int NextVisibleRow(const GridBody* grid, int row, int direction, int* out);
int NextVisibleColumn(const GridBody* grid, int column, int direction, int* out);
// Ctrl+End: the cell at the sheet's last used row and column becomes active
// and shown, or with SELECT_EXTEND the selection spans it and the active cell.
void GoToLastUsedCell(int sheet, GridBody* grid, SelectionExtendFlag extend);

// ---------------------------------------------------------------------------
// Hit testing and object picking
// ---------------------------------------------------------------------------

// What lies under a point of the main window's client area.
enum SheetHitCode {
    HIT_NOTHING = 0,        // above the header strip, past row 65536 or column IV, or off a chart sheet's tabs
    HIT_CORNER_BOX = 1,     // where the row and column headers meet
    HIT_COLUMN_HEADER = 2,
    HIT_ROW_HEADER = 3,
    HIT_CELL = 4,
    HIT_SHEET_TAB = 5,
    HIT_RIGHT_OF_CELLS = 6, // right of the cell area, beside the header strip or the cells
    HIT_BOTTOM_BAR = 7,     // the bottom bar up to the cell area's right edge, off every tab
    HIT_BOTTOM_RIGHT = 8,   // the bottom bar right of the cell area's right edge
};
// The hit code of the client point on the active sheet. A cell gives its
// anchor (column and 1/1024 of its width, row and 1/256 of its height); a
// column header the x of the column's left edge; a row header the y of the
// row's top edge; a tab the sheet index. Every out pointer but the anchor may
// be NULL; the anchor is needed for a cell.
SheetHitCode HitTestSheet(int x, int y, ObjectAnchor* anchor, int* columnX, int* rowY, int* tab);
// HIT_SHEET_TAB with the sheet whose painted tab holds the point (the active
// tab in front, else the left one over the right one), or HIT_BOTTOM_BAR.
SheetHitCode HitTestSheetTabs(int x, int y, int* tab);
// The drawing object of the sheet (index `sheet`, body grid) under the point,
// whose anchor is given: a line not selected when the point is within 8 px of
// it, other objects (the selected line too) when the anchor lies within their
// anchors; comments never. The first such object that is no group box, else
// the last group box; -1 for none.
int FindObjectAtPoint(GridBody* grid, const ObjectAnchor* anchor, int sheet, POINT point);
// Deselects the selected object or selects another one: 1; 0 and nothing
// done for an in-cell list arrow (placement 1) or on a protected sheet.
int ToggleObjectSelection(GridBody* grid, int index);
// Makes the object of the active sheet's body the selected one, repainting
// the old selection (cells or object) and the new object.
void SelectDrawingObject(GridBody* grid, int index);
