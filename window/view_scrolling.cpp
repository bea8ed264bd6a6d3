// Scrolling of the active sheet's scrolling pane: the two setters of its
// top-left, the scroll-control messages of the main window, paging by a
// screen, the scroll ranges, the sheet-tab arrows' steps from sheet to sheet,
// and bringing a cell into view. The top row never
// goes below the split row nor past row 65535, the left column likewise
// against the split column and column 255.
#include "window/cell_entry.h"
#include "window/main_window.h"
#include "window/selection.h"
#include "window/view_layout.h"
#include "objects/controls.h"
#include "workbook/cells.h"
#include "workbook/formulas.h"
#include "workbook/recalculation.h"
#include "workbook/screen_invalidation.h"
#include "workbook/workbooks.h"

#include <commctrl.h>

enum { LAST_ROW = 65535, LAST_COLUMN = 255 };

static GridBody* ActiveGrid()
{
    Sheet* sheet = ActiveSheet();
    if (!sheet || (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO)) return NULL;
    return &sheet->grid;
}

static void RefreshVolatileAfterScroll(const GridBody* grid, ScrollRefreshFlag refresh)
{
    if (refresh == SCROLL_REFRESH_VOLATILE && !(grid->viewFlags & SVF_FROZEN)) RefreshScrolledVolatileCells();
}

void SetTopRow(int row, ScrollRefreshFlag refresh)
{
    GridBody* grid = ActiveGrid();
    if (!grid) return;
    grid->scrollOrigin.row = (uint16_t)(row < 0 ? 0 : row > LAST_ROW ? LAST_ROW : row);
    LayoutMainView();
    RefreshVolatileAfterScroll(grid, refresh);
}

void SetLeftColumn(int column, ScrollRefreshFlag refresh)
{
    GridBody* grid = ActiveGrid();
    if (!grid) return;
    grid->scrollOrigin.column = (uint8_t)(column < 0 ? 0 : column > LAST_COLUMN ? LAST_COLUMN : column);
    LayoutMainView();
    RefreshVolatileAfterScroll(grid, refresh);
}

static int ActiveSheetIndex()
{
    Workbook* book = CurrentWorkbook();
    return book ? book->activeSheet : -1;
}

// One axis of the scrolling pane, so that rows and columns share the walks.
struct ScrollAxis {
    int (*pixels)(int sheet, int index);            // GetRowPixelHeight or GetColumnPixelWidth
    int sheet;                                      // the active sheet's index
    int frozen, split, origin, lastVisible, last;   // indexes
    int start, limit;                               // pixel edges of the cell area
};

static ScrollAxis RowAxis(const GridBody* grid)
{
    return {GetRowPixelHeight, ActiveSheetIndex(), grid->frozen.row, grid->split.row, grid->scrollOrigin.row,
            grid->lastVisible.row, LAST_ROW, GridMetrics.cellAreaTop, GridMetrics.cellAreaBottom};
}

static ScrollAxis ColumnAxis(const GridBody* grid)
{
    return {GetColumnPixelWidth, ActiveSheetIndex(), grid->frozen.column, grid->split.column,
            grid->scrollOrigin.column, grid->lastVisible.column, LAST_COLUMN, GridMetrics.cellAreaLeft,
            GridMetrics.cellAreaRight};
}

// The pixel edge where the scrolling pane starts: after the frozen indexes.
static int PaneStart(const ScrollAxis* axis)
{
    int edge = axis->start;
    for (int i = axis->frozen; i < axis->split; i++) edge += axis->pixels(axis->sheet, i);
    return edge;
}

// The next page's first index: the last visible one, or the one after it
// when it is the first already; never past the last index.
static int PageForwardOrigin(const ScrollAxis* axis)
{
    int origin = axis->lastVisible;
    if (origin <= axis->origin) origin = axis->origin + 1;
    return origin > axis->last ? axis->last : origin;
}

// The previous page's first index: as far back as a screen holds, never
// before the split.
static int PageBackOrigin(const ScrollAxis* axis)
{
    if (axis->origin <= axis->split) return axis->origin;
    int sum = PaneStart(axis);
    int taken = -1;
    for (int i = axis->origin - 1; i >= axis->split; i--) {
        sum += axis->pixels(axis->sheet, i);
        if (sum > axis->limit) break;
        taken = i;
    }
    return taken >= 0 ? taken : axis->origin - 1;
}

int ScrollPageDown()
{
    GridBody* grid = ActiveGrid();
    if (!grid) return 0;
    ScrollAxis axis = RowAxis(grid);
    int top = PageForwardOrigin(&axis);
    SetTopRow(top, SCROLL_REFRESH_VOLATILE);
    return top;
}

int ScrollPageUp()
{
    GridBody* grid = ActiveGrid();
    if (!grid) return 0;
    ScrollAxis axis = RowAxis(grid);
    int old = axis.origin;
    SetTopRow(PageBackOrigin(&axis), SCROLL_REFRESH_VOLATILE);
    return old > axis.split ? old - 1 : old;
}

void ScrollPageRight()
{
    GridBody* grid = ActiveGrid();
    if (!grid) return;
    ScrollAxis axis = ColumnAxis(grid);
    SetLeftColumn(PageForwardOrigin(&axis), SCROLL_REFRESH_VOLATILE);
}

void ScrollPageLeft()
{
    GridBody* grid = ActiveGrid();
    if (!grid) return;
    ScrollAxis axis = ColumnAxis(grid);
    SetLeftColumn(PageBackOrigin(&axis), SCROLL_REFRESH_VOLATILE);
}

// The largest column of a cell with entered text; 0 when there is none.
static int LastColumnWithText(const GridBody* grid)
{
    int last = 0;
    for (int i = 0; i < grid->cells.count; i++) {
        const Cell* cell = (const Cell*)grid->cells.items[i];
        if (cell->inputText && cell->inputText[0] && cell->column > last) last = cell->column;
    }
    return last;
}

static void SetScrollControlRange(HWND control, int minimum, int maximum, int page, int position)
{
    if (!control) return;
    SCROLLINFO info = {sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, minimum, maximum, (UINT)page, position, 0};
    SendMessageW(control, SBM_SETSCROLLINFO, TRUE, (LPARAM)&info);
}

void ApplyScrollRanges()
{
    GridBody* grid = ActiveGrid();
    if (!grid) return;
    if (ScrollRangeStale.rows) {
        int top = grid->scrollOrigin.row;
        int page = (grid->lastVisible.row > top ? grid->lastVisible.row - top : 0) + 1;
        int used = LastUsedRow(ActiveSheetIndex());
        int maximum = (used > grid->lastVisible.row ? used : grid->lastVisible.row) + page;
        SetScrollControlRange(FrameChildWindows.verticalScroll, grid->split.row,
                              maximum < LAST_ROW ? maximum : LAST_ROW, page, top);
        ScrollRangeStale.rows = 0;
    }
    if (ScrollRangeStale.columns) {
        int left = grid->scrollOrigin.column;
        int page = (grid->lastVisible.column > left ? grid->lastVisible.column - left : 0) + 1;
        int used = LastColumnWithText(grid);
        int maximum = (used > grid->lastVisible.column ? used : grid->lastVisible.column) + page;
        SetScrollControlRange(FrameChildWindows.horizontalScroll, grid->split.column,
                              maximum < LAST_COLUMN ? maximum : LAST_COLUMN, page, left);
        ScrollRangeStale.columns = 0;
    }
}

static void PageUpRows() { ScrollPageUp(); }
static void PageDownRows() { ScrollPageDown(); }

// What a scroll notification of one axis moves: the setter and the page steps.
struct ScrollSteps {
    void (*set)(int index, ScrollRefreshFlag refresh);
    void (*pageBack)();
    void (*pageForward)();
};

// One line, page or thumb step of an axis whose pane starts at `origin`; the
// line steps stop at the split and at the last index.
static void StepScrollAxis(WPARAM wParam, const ScrollSteps* steps, int origin, int split, int last)
{
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        if (origin > split) steps->set(origin - 1, SCROLL_REFRESH_VOLATILE);
        break;
    case SB_LINEDOWN:
        if (origin < last) steps->set(origin + 1, SCROLL_REFRESH_VOLATILE);
        break;
    case SB_PAGEUP: steps->pageBack(); break;
    case SB_PAGEDOWN: steps->pageForward(); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: steps->set(HIWORD(wParam), SCROLL_REFRESH_VOLATILE); break;
    default: break;
    }
}

LRESULT MainOnVScroll(HWND, UINT, WPARAM wParam, LPARAM lParam)
{
    CloseCommentEditor();
    GridBody* grid = ActiveGrid();
    if (!grid || !lParam || (HWND)lParam != FrameChildWindows.verticalScroll) return 0;
    static const ScrollSteps rows = {SetTopRow, PageUpRows, PageDownRows};
    StepScrollAxis(wParam, &rows, grid->scrollOrigin.row, grid->split.row, LAST_ROW);
    return 0;
}

// The nearest shown sheet before (step -1) or after (step 1) the active one
// becomes active; nothing when there is none.
static void StepToShownSheet(int step)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return;
    for (int i = book->activeSheet + step; i >= 0 && i < book->sheetCount; i += step) {
        if (book->sheets[i] && book->sheets[i]->visibility == 0) {
            ActivateSheet(i);
            return;
        }
    }
}

void ActivatePreviousSheet()
{
    StepToShownSheet(-1);
}

void ActivateNextSheet()
{
    StepToShownSheet(1);
}

LRESULT MainOnHScroll(HWND, UINT, WPARAM wParam, LPARAM lParam)
{
    CloseCommentEditor();
    HWND arrows = FrameChildWindows.tabArrows;
    if (lParam && (HWND)lParam == arrows) {
        if (LOWORD(wParam) != SB_THUMBPOSITION) return 0;
        StepToShownSheet(HIWORD(wParam) == 0 ? -1 : 1);
        // Back to the middle, so that each click moves one sheet.
        SendMessageW(arrows, UDM_SETPOS, 0, MAKELPARAM(1, 0));
        return 0;
    }
    GridBody* grid = ActiveGrid();
    if (!grid || !lParam || (HWND)lParam != FrameChildWindows.horizontalScroll) return 0;
    static const ScrollSteps columns = {SetLeftColumn, ScrollPageLeft, ScrollPageRight};
    StepScrollAxis(wParam, &columns, grid->scrollOrigin.column, grid->split.column, LAST_COLUMN);
    return 0;
}

// Where an index lies on its axis: its near edge, and whether the walk from
// the pane's start reached it before the cell area's far edge.
struct AxisPlace {
    int nearEdge, farEdge;
    int reached;
};

static AxisPlace PlaceOnAxis(const ScrollAxis* axis, int index)
{
    int edge = axis->start;
    if (index < axis->split) {
        for (int i = axis->frozen; i < index; i++) edge += axis->pixels(axis->sheet, i);
        return {edge, edge + axis->pixels(axis->sheet, index), 1};
    }
    edge = PaneStart(axis);
    int i = axis->origin;
    while (i < index && edge < axis->limit) edge += axis->pixels(axis->sheet, i++);
    return {edge, edge + axis->pixels(axis->sheet, index), i == index};
}

// The new first index of the scrolling pane that shows `index`; the current
// one when it is shown already in full.
static int OriginShowing(const ScrollAxis* axis, int index, const AxisPlace* place)
{
    if (index >= axis->split && index < axis->origin) return index;
    // A frozen index is always shown: the pane stays.
    if (index < axis->split) return axis->origin;
    int size = axis->pixels(axis->sheet, index);
    if (size >= axis->limit - axis->start) return index;
    if (place->reached && place->farEdge < axis->limit) return axis->origin;
    // Bring the index to the far edge: as many indexes before it as fit.
    int paneStart = PaneStart(axis);
    int s = axis->limit - size;
    int r = index - 1;
    for (; r > axis->origin; r--) {
        s -= axis->pixels(axis->sheet, r);
        if (s < paneStart) break;
    }
    return r + 1;
}

// The header cell of the index: from its place on the axis across the header
// strip; nothing when the index lies beyond the cell area's far edge.
static void InvalidateHeaderCell(const ScrollAxis* axis, int index, int stripStart, int stripEnd, int alongX)
{
    HWND main = MainChildWindows.main;
    if (!main) return;
    AxisPlace place = PlaceOnAxis(axis, index);
    if (!place.reached) return;
    RECT rect = alongX ? RECT{place.nearEdge, stripStart, place.farEdge, stripEnd}
                       : RECT{stripStart, place.nearEdge, stripEnd, place.farEdge};
    InvalidateRect(main, &rect, FALSE);
    UpdateWindow(main);
}

void InvalidateColumnHeader(int column)
{
    GridBody* grid = ActiveGrid();
    if (!grid) return;
    ScrollAxis columns = ColumnAxis(grid);
    InvalidateHeaderCell(&columns, column, ViewLayout.headerTop, GridMetrics.cellAreaTop, 1);
}

void InvalidateRowHeader(int row)
{
    GridBody* grid = ActiveGrid();
    if (!grid) return;
    ScrollAxis rows = RowAxis(grid);
    InvalidateHeaderCell(&rows, row, ViewLayout.headerLeft, GridMetrics.cellAreaLeft, 0);
}

void ScrollCellIntoView(int row, int column)
{
    GridBody* grid = ActiveGrid();
    if (!grid) return;
    CellAddress old = grid->activeCell;
    grid->activeCell.row = (uint16_t)row;
    grid->activeCell.column = (uint8_t)column;
    ScrollAxis rows = RowAxis(grid), columns = ColumnAxis(grid);
    AxisPlace y = PlaceOnAxis(&rows, row), x = PlaceOnAxis(&columns, column);
    if (y.farEdge < rows.limit && x.farEdge < columns.limit) {
        InvalidateActiveCellMove(old, grid->activeCell);
    } else {
        int top = OriginShowing(&rows, row, &y);
        if (top != grid->scrollOrigin.row) SetTopRow(top, SCROLL_KEEP_VOLATILE);
        int left = OriginShowing(&columns, column, &x);
        if (left != grid->scrollOrigin.column) SetLeftColumn(left, SCROLL_KEEP_VOLATILE);
        if (!(grid->viewFlags & SVF_FROZEN)) RefreshScrolledVolatileCells();
        if (MainChildWindows.main) InvalidateRect(MainChildWindows.main, NULL, FALSE);
    }
    EditMode = EDIT_NONE;
    if (MainChildWindows.main) SetFocus(MainChildWindows.main);
    RefreshFormulaBarFromActiveCell();
    PlaceValidationPrompt();
}

void GoToCell(int row, int column)
{
    GridBody* grid = ActiveGrid();
    if (!grid) return;
    int moved = 0;
    if (column >= grid->split.column && column < grid->scrollOrigin.column) {
        SetLeftColumn(column, SCROLL_KEEP_VOLATILE);
        moved = 1;
    }
    if (row >= grid->split.row && row < grid->scrollOrigin.row) {
        SetTopRow(row, SCROLL_KEEP_VOLATILE);
        moved = 1;
    }
    ScrollCellIntoView(row, column);
    if (moved) {
        if (!(grid->viewFlags & SVF_FROZEN)) RefreshScrolledVolatileCells();
        if (MainChildWindows.main) InvalidateRect(MainChildWindows.main, NULL, FALSE);
    }
}
