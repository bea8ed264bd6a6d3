// Moving the active cell and the selection of the active sheet: single steps
// over merged ranges and hidden rows and columns, Shift+arrow extension, the
// Tab and Enter walk through a selection, the jumps to the edge of a block of
// filled cells and to the last used cell. Every change goes through
// SetSelection or SelectCell; paging is in view_scrolling.cpp.
#include "window/cell_entry.h"
#include "window/selection.h"
#include "workbook/cells.h"
#include "workbook/formulas.h"
#include "workbook/workbooks.h"


enum { LAST_ROW = 65535, LAST_COLUMN = 255 };

// One axis of the grid: rows (indexes 0 to 65535) or columns (0 to 255).
enum GridAxis { AXIS_ROWS = 0, AXIS_COLUMNS = 1 };

// A range seen along one axis: `along` runs on the axis, `across` on the other.
struct AxisSpan {
    int first, last;
};
struct AxisRange {
    AxisSpan along, across;
};

static AxisRange ToAxis(const CellRange* range, GridAxis axis)
{
    AxisSpan rows = {range->firstRow, range->lastRow}, columns = {range->firstColumn, range->lastColumn};
    return axis == AXIS_ROWS ? AxisRange{rows, columns} : AxisRange{columns, rows};
}

static CellRange FromAxis(const AxisRange* range, GridAxis axis)
{
    AxisSpan rows = axis == AXIS_ROWS ? range->along : range->across;
    AxisSpan columns = axis == AXIS_ROWS ? range->across : range->along;
    return {(uint16_t)rows.first, (uint8_t)columns.first, (uint16_t)rows.last, (uint8_t)columns.last};
}

static int AxisLast(GridAxis axis)
{
    return axis == AXIS_ROWS ? LAST_ROW : LAST_COLUMN;
}

static int SpansOverlap(AxisSpan a, AxisSpan b)
{
    return a.first <= b.last && b.first <= a.last;
}

static int ShiftIsDown()
{
    return (GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

// A row of height 0 or a column of width 0: not shown, so never landed on.
static int IsZeroSizeLine(int sheet, GridAxis axis, int index)
{
    return axis == AXIS_ROWS ? GetRowHeight(sheet, index) == 0 : GetColumnWidth(sheet, index) == 0;
}

static GridBody* ActiveGridBody(int* sheet)
{
    Workbook* book = CurrentWorkbook();
    *sheet = book ? book->activeSheet : -1;
    return SheetGrid(*sheet);
}

// ---------------------------------------------------------------------------
// Single steps
// ---------------------------------------------------------------------------

// One step of the active cell along the axis (direction -1 or +1), past the
// merged range it is in and past rows or columns of size 0. The target
// becomes the one selected, active cell, scrolled into view; at the sheet
// edge the active cell is selected again where it is.
static void StepActiveCell(int sheet, GridAxis axis, int direction)
{
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return;
    CellAddress position = grid->activeCell;
    CellAddress target = grid->activeCell;
    int last = AxisLast(axis);
    for (;;) {
        int merged = FindMergedRange(grid, position.row, position.column);
        int at = axis == AXIS_ROWS ? position.row : position.column;
        int edge = at;
        if (merged >= 0) {
            AxisRange m = ToAxis(&grid->merged[merged], axis);
            edge = direction > 0 ? m.along.last : m.along.first;
        }
        if (edge == (direction > 0 ? last : 0)) break;
        int next = edge + direction;
        if (axis == AXIS_ROWS) position.row = (uint16_t)next;
        else position.column = (uint8_t)next;
        if (!IsZeroSizeLine(sheet, axis, next)) {
            target = position;
            break;
        }
    }
    SelectCell(grid, target, SELECT_MAKE_ACTIVE, SELECT_SCROLL);
}

void MoveActiveCellRight(int sheet) { StepActiveCell(sheet, AXIS_COLUMNS, 1); }
void MoveActiveCellLeft(int sheet) { StepActiveCell(sheet, AXIS_COLUMNS, -1); }
void MoveActiveCellDown(int sheet) { StepActiveCell(sheet, AXIS_ROWS, 1); }
void MoveActiveCellUp(int sheet) { StepActiveCell(sheet, AXIS_ROWS, -1); }

// ---------------------------------------------------------------------------
// Shift+arrow
// ---------------------------------------------------------------------------

// The active cell grown, again and again, by the merged ranges lying within
// the selection's span across the axis that overlap it.
static AxisRange ActiveBlock(const GridBody* grid, GridAxis axis, const AxisRange* selection)
{
    CellRange cell = {grid->activeCell.row, grid->activeCell.column, grid->activeCell.row, grid->activeCell.column};
    AxisRange block = ToAxis(&cell, axis);
    int changed = 1;
    while (changed) {
        changed = 0;
        for (int i = 0; i < grid->mergedCount; i++) {
            AxisRange m = ToAxis(&grid->merged[i], axis);
            if (m.across.first < selection->across.first || m.across.last > selection->across.last) continue;
            if (!SpansOverlap(m.along, block.along) || !SpansOverlap(m.across, block.across)) continue;
            AxisRange grown = block;
            if (m.along.first < grown.along.first) grown.along.first = m.along.first;
            if (m.along.last > grown.along.last) grown.along.last = m.along.last;
            if (m.across.first < grown.across.first) grown.across.first = m.across.first;
            if (m.across.last > grown.across.last) grown.across.last = m.across.last;
            if (grown.along.first != block.along.first || grown.along.last != block.along.last ||
                grown.across.first != block.across.first || grown.across.last != block.across.last) {
                block = grown;
                changed = 1;
            }
        }
    }
    return block;
}

// The merged range within the selection's span across the axis that holds
// both `edge` and the line beyond it on the removed side (`edge - direction`),
// so that an edge there would cut it; -1 when none.
static int MergeCutAt(const GridBody* grid, GridAxis axis, AxisSpan across, int edge, int direction)
{
    int beyond = edge - direction;
    for (int i = 0; i < grid->mergedCount; i++) {
        AxisRange m = ToAxis(&grid->merged[i], axis);
        if (!SpansOverlap(m.across, across)) continue;
        if (m.along.first <= edge && edge <= m.along.last && m.along.first <= beyond && beyond <= m.along.last) {
            return i;
        }
    }
    return -1;
}

// The edge of the selection on the side away from `direction` moves one shown
// line toward the active block (never past it), stepping over the merged
// ranges it would cut. Returns the new edge.
static int ShrinkSelectionEdge(const GridBody* grid, int sheet, GridAxis axis, const AxisRange* selection,
                               const AxisRange* block, int direction)
{
    int edge = direction < 0 ? selection->along.last : selection->along.first;
    int bound = direction < 0 ? block->along.last : block->along.first;
    edge += direction;
    for (;;) {
        if ((edge - bound) * direction >= 0) return bound;
        int cut = MergeCutAt(grid, axis, selection->across, edge, direction);
        if (cut >= 0) {
            AxisRange m = ToAxis(&grid->merged[cut], axis);
            edge = (direction < 0 ? m.along.first : m.along.last) + direction;
            continue;
        }
        if (!IsZeroSizeLine(sheet, axis, edge)) return edge;
        edge += direction;
    }
}

// The edge of the selection on the side of `direction` moves out to the next
// shown line; a run of unshown lines up to the sheet edge ends on the sheet
// edge, and an edge already there stays.
static int ExtendSelectionEdge(int sheet, GridAxis axis, const AxisRange* selection, int direction)
{
    int edge = direction < 0 ? selection->along.first : selection->along.last;
    int limit = direction < 0 ? 0 : AxisLast(axis);
    if (edge == limit) return edge;
    edge += direction;
    while (edge != limit && IsZeroSizeLine(sheet, axis, edge)) edge += direction;
    return edge;
}

// What one Shift+arrow does: the axis and direction, and whether the
// selection shrinks from the far side when it reaches beyond the active block
// on that side (for Left, only when it starts with the block as well).
struct SelectionArrow {
    GridAxis axis;
    int direction;
    int shrinkNeedsBlockStart;
};

static int SelectionShrinks(const SelectionArrow* arrow, const AxisRange* selection, const AxisRange* block)
{
    if (arrow->direction > 0) return selection->along.first < block->along.first;
    if (arrow->shrinkNeedsBlockStart && selection->along.first != block->along.first) return 0;
    return selection->along.last > block->along.last;
}

static void ExtendSelection(const SelectionArrow* arrow)
{
    int sheet;
    GridBody* grid = ActiveGridBody(&sheet);
    if (!grid) return;
    AxisRange selection = ToAxis(&grid->selection, arrow->axis);
    AxisRange block = ActiveBlock(grid, arrow->axis, &selection);
    if (SelectionShrinks(arrow, &selection, &block)) {
        int edge = ShrinkSelectionEdge(grid, sheet, arrow->axis, &selection, &block, arrow->direction);
        if (arrow->direction < 0) selection.along.last = edge;
        else selection.along.first = edge;
    } else {
        int edge = ExtendSelectionEdge(sheet, arrow->axis, &selection, arrow->direction);
        if (arrow->direction < 0) selection.along.first = edge;
        else selection.along.last = edge;
    }
    CellRange range = FromAxis(&selection, arrow->axis);
    SetSelection(grid, &range, NULL, SELECT_NO_SCROLL);
}

static void MoveCursor(const SelectionArrow* arrow, void (*step)(int sheet))
{
    if (ShiftIsDown()) {
        ExtendSelection(arrow);
        return;
    }
    Workbook* book = CurrentWorkbook();
    if (book) step(book->activeSheet);
}

void MoveCursorUp()
{
    static const SelectionArrow up = {AXIS_ROWS, -1, 0};
    MoveCursor(&up, MoveActiveCellUp);
}

void MoveCursorDown()
{
    static const SelectionArrow down = {AXIS_ROWS, 1, 0};
    MoveCursor(&down, MoveActiveCellDown);
}

void MoveCursorLeft()
{
    static const SelectionArrow left = {AXIS_COLUMNS, -1, 1};
    MoveCursor(&left, MoveActiveCellLeft);
}

void MoveCursorRight()
{
    static const SelectionArrow right = {AXIS_COLUMNS, 1, 0};
    MoveCursor(&right, MoveActiveCellRight);
}

// ---------------------------------------------------------------------------
// Tab and Enter inside the selection
// ---------------------------------------------------------------------------

// One step of the walk through the selection along `axis` (columns for Tab,
// rows for Enter) in `direction`, wrapping to the next line across and from
// the selection's end back to its start. While the position lies in the
// merged range the walk started in, it steps over all of that range.
static AxisSpan WalkSelectionStep(AxisSpan at, const AxisRange* selection, const AxisRange* start, int inStart,
                                  int direction)
{
    // `at.first` is the position along the axis, `at.last` across it.
    int along = at.first, across = at.last;
    if (direction > 0) {
        int atEnd = along == selection->along.last || (inStart && start->along.last == selection->along.last);
        if (!atEnd) return {inStart ? start->along.last + 1 : along + 1, across};
        across = inStart && start->along.first == selection->along.first ? start->across.last + 1 : across + 1;
        if (across > selection->across.last) across = selection->across.first;
        return {selection->along.first, across};
    }
    int atStart = along == selection->along.first || (inStart && start->along.first == selection->along.first);
    if (!atStart) return {inStart ? start->along.first - 1 : along - 1, across};
    across = inStart && start->along.last == selection->along.last ? start->across.first - 1 : across - 1;
    if (across < selection->across.first) across = selection->across.last;
    return {selection->along.last, across};
}

// Moves the active cell to the next cell of the selection in walk order (Tab:
// along the columns; Enter: along the rows), skipping rows and columns of
// size 0 until the walk comes back to where it started. The selection stays
// and the view does not scroll.
static void WalkActiveCell(GridAxis axis, int direction)
{
    int sheet;
    GridBody* grid = ActiveGridBody(&sheet);
    if (!grid) return;
    GridAxis across = axis == AXIS_ROWS ? AXIS_COLUMNS : AXIS_ROWS;
    AxisRange selection = ToAxis(&grid->selection, axis);
    CellAddress old = grid->activeCell;
    CellRange oldCell = {old.row, old.column, old.row, old.column};
    AxisRange origin = ToAxis(&oldCell, axis);
    int merged = FindMergedRange(grid, old.row, old.column);
    AxisRange start = merged >= 0 ? ToAxis(&grid->merged[merged], axis) : origin;
    AxisSpan at = {origin.along.first, origin.across.first};
    if (!RangeHoldsCell(&grid->selection, old.row, old.column)) {
        // An active cell outside the selection starts the walk at its first cell.
        at = direction > 0 ? AxisSpan{selection.along.first, selection.across.first}
                           : AxisSpan{selection.along.last, selection.across.last};
        origin = {{at.first, at.first}, {at.last, at.last}};
        merged = -1;
    }
    // The steps over the merged range can pass the starting cell by; a walk
    // longer than the selection has cells only goes round without it.
    int64_t steps = (int64_t)(selection.along.last - selection.along.first + 1) *
                    (selection.across.last - selection.across.first + 1);
    for (;;) {
        int inStart = merged >= 0 && at.first >= start.along.first && at.first <= start.along.last &&
                      at.last >= start.across.first && at.last <= start.across.last;
        at = WalkSelectionStep(at, &selection, &start, inStart, direction);
        if (at.first == origin.along.first && at.last == origin.across.first) break;
        if (!IsZeroSizeLine(sheet, axis, at.first) && !IsZeroSizeLine(sheet, across, at.last)) break;
        if (--steps < 0) {
            at = {origin.along.first, origin.across.first};
            break;
        }
    }
    AxisRange landed = {{at.first, at.first}, {at.last, at.last}};
    CellRange cell = FromAxis(&landed, axis);
    grid->activeCell.row = cell.firstRow;
    grid->activeCell.column = cell.firstColumn;
    if (old.column != grid->activeCell.column) {
        InvalidateColumnHeader(old.column);
        InvalidateColumnHeader(grid->activeCell.column);
    }
    if (old.row != grid->activeCell.row) {
        InvalidateRowHeader(old.row);
        InvalidateRowHeader(grid->activeCell.row);
    }
    InvalidateSelection();
    RefreshFormulaBarFromActiveCell();
    PlaceValidationPrompt();
}

// Tab (along columns) or Enter (along rows), Shift reversing: a single step
// in a selection of one cell or one merged range, else the walk through it.
static void MoveActiveCellInSelection(GridAxis axis)
{
    int sheet;
    GridBody* grid = ActiveGridBody(&sheet);
    if (!grid) return;
    int direction = ShiftIsDown() ? -1 : 1;
    if (IsSingleCellSelection(grid)) StepActiveCell(sheet, axis, direction);
    else WalkActiveCell(axis, direction);
}

void MoveActiveCellOnTab() { MoveActiveCellInSelection(AXIS_COLUMNS); }
void MoveActiveCellOnEnter() { MoveActiveCellInSelection(AXIS_ROWS); }

// ---------------------------------------------------------------------------
// Block jumps and the last used cell
// ---------------------------------------------------------------------------

// The next index after `index` in `direction` whose record is not hidden; 1
// and the index, 0 when the sheet edge is passed first.
static int NextShownIndex(const GridBody* grid, GridAxis axis, int index, int direction, int* out)
{
    int last = AxisLast(axis);
    for (int i = index + direction; i >= 0 && i <= last; i += direction) {
        int hidden;
        if (axis == AXIS_ROWS) {
            RowInfo info;
            GetRowInfo(&grid->rows, i, &info);
            hidden = (info.flags & ROW_HIDDEN) != 0;
        } else {
            ColumnInfo info;
            GetColumnInfo(&grid->columns, i, &info);
            hidden = (info.flags & COLUMN_HIDDEN) != 0;
        }
        if (!hidden) {
            *out = i;
            return 1;
        }
    }
    return 0;
}

int NextVisibleRow(const GridBody* grid, int row, int direction, int* out)
{
    return NextShownIndex(grid, AXIS_ROWS, row, direction, out);
}

int NextVisibleColumn(const GridBody* grid, int column, int direction, int* out)
{
    return NextShownIndex(grid, AXIS_COLUMNS, column, direction, out);
}

// 1 when the cell has entered text.
static int CellHasText(const GridBody* grid, int row, int column)
{
    int index;
    if (!FindCell(&grid->cells, row, column, &index)) return 0;
    const Cell* cell = (const Cell*)grid->cells.items[index];
    return cell->inputText && cell->inputText[0];
}

// 1 when the cell at `index` along the axis, on the active cell's line across it, has text.
static int LineCellHasText(const GridBody* grid, GridAxis axis, int index)
{
    return axis == AXIS_ROWS ? CellHasText(grid, index, grid->activeCell.column)
                             : CellHasText(grid, grid->activeCell.row, index);
}

// The index a block jump from `start` lands on: inside a run of filled cells
// its last one, outside the first filled one; the last shown index when the
// walk runs off the sheet, `start` when nothing is shown beyond it.
static int BlockEdgeTarget(const GridBody* grid, GridAxis axis, int start, int direction)
{
    int next;
    if (!NextShownIndex(grid, axis, start, direction, &next)) return start;
    int inside = LineCellHasText(grid, axis, start) && LineCellHasText(grid, axis, next);
    int at = next;
    for (;;) {
        if (!inside && LineCellHasText(grid, axis, at)) return at;
        int after;
        if (!NextShownIndex(grid, axis, at, direction, &after)) return at;
        if (inside && !LineCellHasText(grid, axis, after)) return at;
        at = after;
    }
}

static void JumpToBlockEdge(GridBody* grid, GridAxis axis, int direction, BlockJumpSource source,
                            SelectionExtendFlag extend)
{
    if (!grid) return;
    CellAddress active = grid->activeCell;
    AxisRange selection = ToAxis(&grid->selection, axis);
    int start = axis == AXIS_ROWS ? active.row : active.column;
    if (extend == SELECT_EXTEND) start = direction < 0 ? selection.along.first : selection.along.last;
    int target = BlockEdgeTarget(grid, axis, start, direction);
    if (extend == SELECT_EXTEND) {
        if (direction < 0) selection.along.first = target;
        else selection.along.last = target;
        CellRange range = FromAxis(&selection, axis);
        SetSelection(grid, &range, NULL, SELECT_NO_SCROLL);
    } else {
        if (axis == AXIS_ROWS) active.row = (uint16_t)target;
        else active.column = (uint8_t)target;
        SelectCell(grid, active, SELECT_MAKE_ACTIVE, SELECT_SCROLL);
    }
    if (source == JUMP_FROM_END_MODE) KeyboardState.endMode = 0;
}

void JumpToBlockEdgeVertical(GridBody* grid, int direction, BlockJumpSource source, SelectionExtendFlag extend)
{
    JumpToBlockEdge(grid, AXIS_ROWS, direction, source, extend);
}

void JumpToBlockEdgeHorizontal(GridBody* grid, int direction, BlockJumpSource source, SelectionExtendFlag extend)
{
    JumpToBlockEdge(grid, AXIS_COLUMNS, direction, source, extend);
}

void GoToLastUsedCell(int sheet, GridBody* grid, SelectionExtendFlag extend)
{
    if (!grid) return;
    CellAddress target = {(uint16_t)LastUsedRow(sheet), (uint8_t)LastUsedColumn(sheet)};
    if (extend != SELECT_EXTEND) {
        SelectCell(grid, target, SELECT_MAKE_ACTIVE, SELECT_SCROLL);
        return;
    }
    CellAddress active = grid->activeCell;
    CellRange range = {active.row < target.row ? active.row : target.row,
                       active.column < target.column ? active.column : target.column,
                       active.row > target.row ? active.row : target.row,
                       active.column > target.column ? active.column : target.column};
    SetSelection(grid, &range, NULL, SELECT_NO_SCROLL);
}
