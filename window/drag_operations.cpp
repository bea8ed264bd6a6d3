// The drags a press in the grid starts: extending the selection over cells,
// rows or columns with auto-scroll by timer 1 while the pointer lies beyond
// the panes, and resizing a column or a row with an XOR tracking line and
// one undoable change at the release.
#include "window/drag_operations.h"
#include "window/grid_painting.h"
#include "window/main_window.h"
#include "window/selection.h"
#include "window/view_layout.h"
#include "workbook/cells.h"
#include "workbook/cell_blocks.h"
#include "workbook/drawing_objects.h"
#include "workbook/recalculation.h"
#include "workbook/screen_invalidation.h"
#include "workbook/workbooks.h"

// Each drag here runs as a begin, repeated tracking and an end, with its state kept in DragState
// and the mouse captured in between. Selection and point drags share ExtendRange, which turns the
// pointer's hit into a range from a fixed anchor and may scroll by a line; one then sets the
// selection, the other rewrites the reference in the formula. Resize drags touch no cell data
// until the finish, which compares the tracked size with the stored one, saves undo and then
// writes. CancelDrag drops a tracked size simply by never storing it.
enum { LAST_ROW = 65535, LAST_COLUMN = 255 };

DragStateRecord DragState;

static GridBody* Grid()
{
    return SheetGrid(GetActiveSheetIndex());
}

int IsDragActive()
{
    // An armed new object counts as a drag even before its band is started by a press.
    return DragState.moveActive || DragState.resizeActive || DragState.newObjectArmed ||
           DragState.selectionDragActive || DragState.pointDragActive || DragState.columnResizeActive ||
           DragState.rowResizeActive;
}

// Releases the mouse after the drag's flag is cleared, so that the capture
// change it causes finds no drag to cancel.
static void ReleaseDragCapture()
{
    // The check leaves alone a capture that another window has taken meanwhile.
    if (GetCapture() == MainChildWindows.main) ReleaseCapture();
}

static void CaptureForDrag()
{
    if (MainChildWindows.main) SetCapture(MainChildWindows.main);
}

// ---------------------------------------------------------------------------
// Selection drag and the scrolling shared with the point drag
// ---------------------------------------------------------------------------

void BeginSelectionDrag(int kind)
{
    // No anchor is stored: DragSelection measures from the active cell, which must be set before
    // the first move.
    DragState.selectionDragActive = 1;
    DragState.selectionDragKind = (uint8_t)kind;
    CaptureForDrag();
}

static void StartAutoScroll()
{
    // SetTimer on a running timer restarts its interval, so without the flag a steady stream of
    // mouse moves could keep putting off the next tick.
    if (DragState.autoScrollTimer || !MainChildWindows.main) return;
    SetTimer(MainChildWindows.main, AUTO_SCROLL_TIMER, 250, NULL);
    DragState.autoScrollTimer = 1;
}

// One axis of a drag: the far edge of the range against the anchor.
struct AxisSpan {
    int* first;
    int* last;
};

// Keeps first <= last whichever side of the anchor the pointer is on: anchor 5 and target 2 give 2
// to 5, target 8 gives 5 to 8.
static void SpanTo(AxisSpan span, int anchor, int to)
{
    *span.first = anchor < to ? anchor : to;
    *span.last = anchor < to ? to : anchor;
}

// Scrolls one line before the scrolling pane (back < 0) or after the last
// visible one, putting the range's far edge on the line scrolled in.
static int ScrollAxis(AxisSpan span, int anchor, int back, int origin, int split, int lastVisible, int limit,
                      void (*setOrigin)(int, ScrollRefreshFlag))
{
    if (back) {
        // The scrolling pane cannot go back past the split. Returning 0 leaves the span as it was
        // and starts no timer.
        if (origin <= split) return 0;
        int edge = origin - 1;
        // The anchor stays one end of the span on either side of the edge. With the origin at 10
        // the edge is 9: anchor 3 gives 3 to 9, anchor 12 gives 9 to 12.
        if (anchor < origin) *span.last = edge > anchor ? edge : anchor, *span.first = anchor < edge ? anchor : edge;
        else *span.first = edge, *span.last = anchor;
        setOrigin(origin - 1, SCROLL_REFRESH_VOLATILE);
    } else {
        if (lastVisible >= limit) return 0;
        int edge = lastVisible + 1;
        // An anchor scrolled out below the view is still ahead of the edge: with 30 the last
        // visible line, anchor 40 gives 31 to 40, while anchor 5 gives 5 to 31.
        if (edge < anchor) *span.first = edge, *span.last = anchor;
        else *span.first = anchor, *span.last = edge;
        setOrigin(origin + 1, SCROLL_REFRESH_VOLATILE);
    }
    return 1;
}

// The range that the pointer asks for, from the anchor; 0 when the hit changes nothing.
static int ExtendRange(int kind, int anchorRow, int anchorColumn, int x, int y, CellRange* range)
{
    // The range is both input and output: an axis that the kind excludes or the hit does not move
    // keeps the value passed in.
    GridBody* grid = Grid();
    if (!grid) return 0;
    ObjectAnchor at = {};
    int edge = 0, edgeY = 0;
    SheetHitCode hit = HitTestSheet(x, y, &at, &edge, &edgeY, NULL);
    if (hit == HIT_NOTHING) return 0;
    int firstRow = range->firstRow, lastRow = range->lastRow;
    int firstColumn = range->firstColumn, lastColumn = range->lastColumn;
    AxisSpan rows = {&firstRow, &lastRow}, columns = {&firstColumn, &lastColumn};
    // A row drag leaves the columns alone and a column drag the rows, so whole lines stay whole
    // wherever the pointer goes.
    int doRows = kind != DRAG_COLUMNS, doColumns = kind != DRAG_ROWS;
    int scrolled = 0;
    enum { NONE, BACK, AHEAD, SPAN };
    int rowStep = NONE, columnStep = NONE;
    // Each axis gets its own step: SPAN follows the line under the pointer, BACK and AHEAD scroll.
    // Over the column header, for instance, the columns follow the pointer while the rows scroll
    // back.
    switch (hit) {
    case HIT_CORNER_BOX: rowStep = BACK, columnStep = BACK; break;
    case HIT_COLUMN_HEADER: rowStep = BACK, columnStep = SPAN; break;
    case HIT_ROW_HEADER: rowStep = SPAN, columnStep = BACK; break;
    case HIT_CELL: rowStep = SPAN, columnStep = SPAN; break;
    case HIT_RIGHT_OF_CELLS: columnStep = AHEAD; break;
    case HIT_BOTTOM_RIGHT: rowStep = AHEAD, columnStep = AHEAD; break;
    case HIT_BOTTOM_BAR: case HIT_SHEET_TAB: rowStep = AHEAD; break;
    default: break;
    }
    // A header's line is the cell line at its edge.
    ObjectAnchor line = at;
    if (hit == HIT_COLUMN_HEADER || hit == HIT_ROW_HEADER) {
        int cx = hit == HIT_COLUMN_HEADER ? x : GridMetrics.cellAreaLeft;
        int cy = hit == HIT_ROW_HEADER ? y : GridMetrics.cellAreaTop;
        HitTestSheet(cx, cy, &line, NULL, NULL, NULL);
    }
    if (doRows) {
        if (rowStep == SPAN) SpanTo(rows, anchorRow, line.row);
        else if (rowStep != NONE)
            scrolled |= ScrollAxis(rows, anchorRow, rowStep == BACK, grid->scrollOrigin.row, grid->split.row,
                                   grid->lastVisible.row, LAST_ROW, SetTopRow);
    }
    if (doColumns) {
        if (columnStep == SPAN) SpanTo(columns, anchorColumn, line.column);
        else if (columnStep != NONE)
            scrolled |= ScrollAxis(columns, anchorColumn, columnStep == BACK, grid->scrollOrigin.column,
                                   grid->split.column, grid->lastVisible.column, LAST_COLUMN, SetLeftColumn);
    }
    // Only a scroll that really happened starts the timer; at the end of the sheet or at the split
    // nothing does.
    if (scrolled) StartAutoScroll();
    *range = {(uint16_t)firstRow, (uint8_t)firstColumn, (uint16_t)lastRow, (uint8_t)lastColumn};
    // The result is 1 even when neither axis moved, so a caller that cares must compare the ranges
    // itself, as DragPointRange does.
    return 1;
}

void DragSelection(int x, int y)
{
    GridBody* grid = Grid();
    if (!grid) return;
    CellRange range = grid->selection;
    if (!ExtendRange(DragState.selectionDragKind, grid->activeCell.row, grid->activeCell.column, x, y, &range)) return;
    SetSelection(grid, &range, NULL, SELECT_NO_SCROLL);
}

void EndSelectionDrag()
{
    DragState.selectionDragActive = 0;
    ReleaseDragCapture();
}

// ---------------------------------------------------------------------------
// Column and row resize
// ---------------------------------------------------------------------------

// Three white lines drawn with XOR: drawing them twice erases them.
static void DrawResizeLines(int vertical, int at)
{
    // Erasing works only with the same position and extent as the drawing, and before anything
    // repaints the window; callers therefore keep the drawn position in DragState.
    HWND window = MainChildWindows.main;
    if (!window) return;
    HDC dc = GetDC(window);
    int old = SetROP2(dc, R2_XORPEN);
    HGDIOBJ pen = SelectObject(dc, GetStockObject(WHITE_PEN));
    // The lines lie at the position and the two pixels before it: 100 covers 100, 99 and 98.
    for (int i = 0; i < 3; i++) {
        if (vertical) {
            MoveToEx(dc, at - i, ViewLayout.headerTop, NULL);
            LineTo(dc, at - i, GridMetrics.cellAreaBottom - 1);
        } else {
            MoveToEx(dc, ViewLayout.headerLeft, at - i, NULL);
            LineTo(dc, GridMetrics.cellAreaRight - 1, at - i);
        }
    }
    SelectObject(dc, pen);
    SetROP2(dc, old);
    ReleaseDC(window, dc);
}

void BeginColumnResize(int column, int borderX)
{
    int sheet = GetActiveSheetIndex();
    DragState.columnResizeActive = 1;
    DragState.resizeColumn = (uint8_t)column;
    // Starting from the stored width makes a press and release without movement compare equal at
    // the finish, which then records nothing.
    DragState.newWidth = (uint16_t)GetColumnWidth(sheet, column);
    // The left edge stays fixed for the whole drag and widths are measured from it: a border at
    // 200 on a column 64 pixels wide gives 136.
    DragState.columnLeftX = borderX - GetColumnPixelWidth(sheet, column);
    DragState.columnLineX = borderX;
    DrawResizeLines(1, borderX);
    CaptureForDrag();
}

void TrackColumnResize(int x)
{
    // Guards the divisions below against a character width of zero.
    int charWidth = GridMetrics.charWidth > 0 ? GridMetrics.charWidth : 1;
    if (x <= DragState.columnLeftX) return;
    // With 7 pixels to a character, 70 pixels give 70 * 256 / 7 = 2560, ten characters.
    long width = (long)(x - DragState.columnLeftX) * 256 / charWidth;
    // Past the widest column the border stops at it.
    if (width > MAX_COLUMN_WIDTH) {
        // The limit is 255 characters of 256 units and still fits the 16-bit newWidth. At 7 pixels
        // to a character the line stops 1785 pixels from the left edge.
        width = MAX_COLUMN_WIDTH;
        x = DragState.columnLeftX + (int)(width * charWidth / 256);
    }
    // Beyond the limit the width stays the same, so further moves return here and the line does
    // not flicker.
    if (width <= 0 || width == DragState.newWidth) return;
    // The old line must be erased before columnLineX is overwritten, as its position is kept
    // nowhere else.
    DrawResizeLines(1, DragState.columnLineX);
    DragState.newWidth = (uint16_t)width;
    DragState.columnLineX = x;
    DrawResizeLines(1, x);
}

// The undo range of a dragged line: the line alone, or the selected whole
// lines when they hold it.
static CellRange ResizeUndoRange(int columns, int line)
{
    // The grid is not checked here; both callers have done so.
    GridBody* grid = Grid();
    const CellRange& s = grid->selection;
    if (columns) {
        // With whole columns 2 to 4 selected, dragging column 3 gives the undo range 2 to 4,
        // dragging column 6 gives 6 alone. The finish still resizes only the dragged line.
        if (s.firstRow == 0 && s.lastRow == LAST_ROW && line >= s.firstColumn && line <= s.lastColumn)
            return CellRange{0, s.firstColumn, LAST_ROW, s.lastColumn};
        return CellRange{0, (uint8_t)line, LAST_ROW, (uint8_t)line};
    }
    if (s.firstColumn == 0 && s.lastColumn == LAST_COLUMN && line >= s.firstRow && line <= s.lastRow)
        return CellRange{s.firstRow, 0, s.lastRow, LAST_COLUMN};
    return CellRange{(uint16_t)line, 0, (uint16_t)line, LAST_COLUMN};
}

static void RefreshAfterResize(const CellRange* texts)
{
    RefreshVolatileCells();
    InvalidateDisplayTexts(texts);
    Workbook* book = CurrentWorkbook();
    if (book) book->modified = 1;
    LayoutMainWindow();
    // Object rectangles are updated after the layout, once the new size has taken effect.
    UpdateObjectRects(GetActiveSheetIndex());
}

void FinishColumnResize()
{
    DragState.columnResizeActive = 0;
    ReleaseDragCapture();
    // Erased before the early returns and before the layout repaints, or a line would be left on
    // the screen.
    DrawResizeLines(1, DragState.columnLineX);
    GridBody* grid = Grid();
    if (!grid) return;
    int sheet = GetActiveSheetIndex(), column = DragState.resizeColumn;
    if (DragState.newWidth == GetColumnWidth(sheet, column)) return;
    SheetRange undo = {(int16_t)sheet, ResizeUndoRange(1, column)};
    // When no record can be pushed, the width is still changed, just without undo.
    if (PushUndoRecord(sheet, UNDO_COLUMN_WIDTH)) {
        UndoStack.records[UndoStack.count - 1].actionRange = undo.range;
        // The column infos have to be saved while they still hold the old widths, so before
        // SetColumnInfo.
        SaveColumnInfosToUndo(&undo);
    }
    ColumnInfo info;
    // The current info is read first so that the other flags and the xf are written back
    // unchanged; only the default-width mark is dropped.
    GetColumnInfo(&grid->columns, column, &info);
    SetColumnInfo(&grid->columns, column, info.flags & ~COLUMN_DEFAULT_WIDTH, DragState.newWidth, info.xf);
    CellRange texts = {0, (uint8_t)column, LAST_ROW, (uint8_t)column};
    RefreshAfterResize(&texts);
}

void BeginRowResize(int row, int borderY)
{
    int sheet = GetActiveSheetIndex();
    DragState.rowResizeActive = 1;
    DragState.resizeRow = (uint16_t)row;
    // As with columns, an untouched height compares equal at the release and leaves no undo
    // record.
    DragState.newHeight = (uint16_t)GetRowHeight(sheet, row);
    DragState.rowTopY = borderY - GetRowPixelHeight(sheet, row);
    DragState.rowLineY = borderY;
    DrawResizeLines(0, borderY);
    CaptureForDrag();
}

void TrackRowResize(int y)
{
    int perInch = GridMetrics.pixelsPerInchY > 0 ? GridMetrics.pixelsPerInchY : 96;
    if (y <= DragState.rowTopY) return;
    // Pixels become twips, 1440 to the inch, with half a divisor added to round to the nearest: 20
    // pixels at 96 per inch give 28848 / 96 = 300.
    long height = ((long)(y - DragState.rowTopY) * 1440 + perInch / 2) / perInch;
    if (height > MAX_ROW_HEIGHT) {
        height = MAX_ROW_HEIGHT;
        // The line is put back to the tallest row's edge: 8180 * 96 / 1440 gives 545 pixels below
        // the top.
        y = DragState.rowTopY + (int)(height * perInch / 1440);
    }
    if (height <= 0 || height == DragState.newHeight) return;
    DrawResizeLines(0, DragState.rowLineY);
    DragState.newHeight = (uint16_t)height;
    DragState.rowLineY = y;
    DrawResizeLines(0, y);
}

void FinishRowResize()
{
    DragState.rowResizeActive = 0;
    ReleaseDragCapture();
    DrawResizeLines(0, DragState.rowLineY);
    GridBody* grid = Grid();
    if (!grid) return;
    int sheet = GetActiveSheetIndex(), row = DragState.resizeRow;
    if (DragState.newHeight == GetRowHeight(sheet, row)) return;
    SheetRange undo = {(int16_t)sheet, ResizeUndoRange(0, row)};
    // Undo is taken before PutRowInfo overwrites the old height.
    PushRowUndo(UNDO_ROW_HEIGHT, &undo);
    RowInfo info;
    GetRowInfo(&grid->rows, row, &info);
    // Besides losing its default mark, the row is flagged as set by hand, which the column version
    // has no counterpart for.
    PutRowInfo(&grid->rows, row, (info.flags & ~ROW_DEFAULT_HEIGHT) | ROW_SET_BY_HAND, DragState.newHeight);
    CellRange texts = {(uint16_t)row, 0, (uint16_t)row, LAST_COLUMN};
    RefreshAfterResize(&texts);
}

void CancelDrag()
{
    CancelObjectDrag();
    // The active flags tell whether a tracking line is on the screen, so the lines are erased
    // before the flags are cleared.
    if (DragState.columnResizeActive) DrawResizeLines(1, DragState.columnLineX);
    if (DragState.rowResizeActive) DrawResizeLines(0, DragState.rowLineY);
    DragState.columnResizeActive = 0;
    DragState.rowResizeActive = 0;
    DragState.selectionDragActive = 0;
    DragState.pointDragActive = 0;
    if (DragState.autoScrollTimer && MainChildWindows.main) KillTimer(MainChildWindows.main, AUTO_SCROLL_TIMER);
    DragState.autoScrollTimer = 0;
    // The release comes last, when every flag is down.
    ReleaseDragCapture();
}

// ---------------------------------------------------------------------------
// The point drag
// ---------------------------------------------------------------------------

void BeginPointDrag(int kind, int anchorRow, int anchorColumn)
{
    DragState.pointDragActive = 1;
    DragState.pointDragKind = (uint8_t)kind;
    // Unlike the selection drag, this one carries its own anchor, independent of the active cell.
    DragState.pointAnchorRow = (uint16_t)anchorRow;
    DragState.pointAnchorColumn = (uint8_t)anchorColumn;
    CaptureForDrag();
}

void DragPointRange(int x, int y)
{
    GridBody* grid = Grid();
    if (!grid) return;
    // The old range is kept for the comparison and for repainting the area it covered.
    CellRange before = PointState.range, range = before;
    if (!ExtendRange(DragState.pointDragKind, DragState.pointAnchorRow, DragState.pointAnchorColumn, x, y, &range))
        return;
    // Growing before the comparison means that moves which end in the same merged block yield the
    // same range and do not rewrite the formula text.
    GrowRangeOverMerges(grid, &range);
    if (range.firstRow == before.firstRow && range.lastRow == before.lastRow &&
        range.firstColumn == before.firstColumn && range.lastColumn == before.lastColumn)
        return;
    // InsertPointReference takes no argument, so the new range has to be in PointState before the
    // call.
    PointState.range = range;
    InsertPointReference();
    // The smallest box around both ranges also covers cells just given up: shrinking rows 2 to 5
    // into 2 to 3 still repaints 2 to 5.
    CellRange both = {before.firstRow < range.firstRow ? before.firstRow : range.firstRow,
                      before.firstColumn < range.firstColumn ? before.firstColumn : range.firstColumn,
                      before.lastRow > range.lastRow ? before.lastRow : range.lastRow,
                      before.lastColumn > range.lastColumn ? before.lastColumn : range.lastColumn};
    InvalidatePointRange(both);
}

void EndPointDrag()
{
    // Only the drag ends; the point range and its reference stay as the last move left them.
    DragState.pointDragActive = 0;
    ReleaseDragCapture();
}
