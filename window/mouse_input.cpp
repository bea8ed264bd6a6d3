// The mouse messages of the main window: a press hit-tests the point and
// starts what it asks for (a selection, a header selection, a column or row
// resize, a control's action, a point-mode reference, a sheet activation, a
// hyperlink), a double click fits a column or row or edits a cell, the right
// button opens the context menu, and the wheel scrolls.
#include "window/drag_operations.h"
#include "window/cell_entry.h"
#include "window/grid_painting.h"
#include "window/hyperlinks.h"
#include "window/main_window.h"
#include "window/popup_lists.h"
#include "window/selection.h"
#include "window/view_layout.h"
#include "commands/commands.h"
#include "objects/controls.h"
#include "resources/resource_ids.h"
#include "workbook/cells.h"
#include "workbook/cell_blocks.h"
#include "workbook/drawing_objects.h"
#include "workbook/screen_invalidation.h"
#include "workbook/workbooks.h"

#include <stdlib.h>

// Turns mouse messages into actions by asking HitTestSheet what lies under the point and branching
// on its code; header hits return a pixel edge, which is mapped back to a column or row. A press
// can start a drag whose mode is held in DragState; moves advance it, the release finishes it, and
// losing the capture cancels it. While a cell is being edited, presses on cells and headers go
// through PointOrCommit, which either adds a reference or ends the entry first. The right button
// adjusts the selection before building its menu and posts the chosen command. Rows and columns
// are zero-based up to the limits below, which just fit the 16-bit and 8-bit fields they are cast
// to.
enum { LAST_ROW = 65535, LAST_COLUMN = 255 };

// A null sheet gives 0, so callers can pass the result of ActiveSheet unchecked.
static int IsGridSheet(const Sheet* sheet)
{
    return sheet && (sheet->kind == SK_WORKSHEET || sheet->kind == SK_MACRO);
}

// The casts to short keep the sign, which matters once a drag leaves the window on the left or
// top: a low word of 0xFFF6 is -10, not 65526.
static POINT ClientPoint(LPARAM lParam)
{
    return POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)};
}

// The shown column (row) before `index` across the panes: from the left
// column of the scrolling pane to the last frozen one, never before the
// first frozen one (nor the scrolling pane's first when nothing is frozen);
// -1 when there is none.
static int ShownLineBefore(int sheet, int (*pixels)(int sheet, int index), int index, int frozen, int split,
                           int origin)
{
    // Steps back one line at a time and passes over lines of zero pixels, that is hidden ones.
    // With frozen 0, split 2 and origin 10, index 10 leads to 1, then 0, then -1.
    for (;;) {
        // This jump from the scrolling pane to the last frozen line must be tested before the
        // limit below, which would end the walk at the origin.
        if (split > 0 && index == origin) {
            index = split - 1;
        } else if (index <= (split > 0 && index < split ? frozen : origin)) {
            return -1;
        } else {
            index--;
        }
        if (pixels(sheet, index) > 0) return index;
    }
}

// The column whose right border lies under a press on the header of column
// `column` whose left edge is at `edge`: the column itself near its right
// border (5 px), the shown column before it near its left border (3 px);
// -1 elsewhere. The border's x goes to *borderX.
static int ColumnBorderAt(const GridBody* grid, int column, int edge, int x, int* borderX)
{
    int sheet = GetActiveSheetIndex();
    int width = GetColumnPixelWidth(sheet, column);
    // The left zone is tested first and so wins in a narrow column where both zones overlap. For
    // an edge of 100 and a width of 60, x up to 103 means the column before, 155 and above this
    // one, and 104 to 154 neither.
    if (x <= edge + 3) {
        *borderX = edge;
        return ShownLineBefore(sheet, GetColumnPixelWidth, column, grid->frozen.column, grid->split.column,
                               grid->scrollOrigin.column);
    }
    if (x >= edge + width - 5) {
        *borderX = edge + width;
        return column;
    }
    return -1;
}

// The row counterpart of ColumnBorderAt, with tighter zones of 2 px at the top and 4 px at the
// bottom. For an edge of 40 and a height of 20, y up to 42 means the row before and y from 56 on
// means this row.
static int RowBorderAt(const GridBody* grid, int row, int edge, int y, int* borderY)
{
    int sheet = GetActiveSheetIndex();
    int height = GetRowPixelHeight(sheet, row);
    if (y <= edge + 2) {
        *borderY = edge;
        return ShownLineBefore(sheet, GetRowPixelHeight, row, grid->frozen.row, grid->split.row,
                               grid->scrollOrigin.row);
    }
    if (y >= edge + height - 4) {
        *borderY = edge + height;
        return row;
    }
    return -1;
}

// The column (row) of a header press: the anchor of HitTestSheet holds only
// cells, so the header's line is found from its edge.
static int LineAtEdge(int sheet, int (*pixels)(int sheet, int index), int start, int frozen, int split, int origin,
                      int last, int edge)
{
    // Adds up pixel sizes from `start` until the sum equals `edge`: first over the frozen lines,
    // then over the scrolling pane. With start 40, origin 3, nothing frozen and columns of 64 px,
    // an edge of 168 gives column 5 (40, 104, 168).
    int at = start;
    for (int pass = 0; pass < 2; pass++) {
        // With nothing frozen, split is 0 and the first pass runs to -1, so it does no work and
        // the sum still stands at `start` for the second pass.
        int from = pass == 0 ? frozen : origin;
        int to = pass == 0 ? split - 1 : last;
        for (int i = from; i <= to; i++) {
            // A hidden line starts at the same pixel as the shown line after it; requiring a size
            // above 0 picks the shown one.
            if (at == edge && pixels(sheet, i) > 0) return i;
            at += pixels(sheet, i);
            // Past the edge no later line can match, so the rest of the pane is not summed.
            if (at > edge) break;
        }
    }
    return -1;
}

// The edge must be the exact value HitTestSheet gave for the header, since it is compared for
// equality; the callers give up on -1.
static int HeaderColumn(const GridBody* grid, int edge)
{
    return LineAtEdge(GetActiveSheetIndex(), GetColumnPixelWidth, GridMetrics.cellAreaLeft, grid->frozen.column,
                      grid->split.column, grid->scrollOrigin.column, LAST_COLUMN, edge);
}

static int HeaderRow(const GridBody* grid, int edge)
{
    return LineAtEdge(GetActiveSheetIndex(), GetRowPixelHeight, GridMetrics.cellAreaTop, grid->frozen.row,
                      grid->split.row, grid->scrollOrigin.row, LAST_ROW, edge);
}

// The first row (column) the panes show: the first frozen one, else the
// scrolling pane's.
static int FirstShownRow(const GridBody* grid)
{
    return grid->split.row > 0 ? grid->frozen.row : grid->scrollOrigin.row;
}

static int FirstShownColumn(const GridBody* grid)
{
    return grid->split.column > 0 ? grid->frozen.column : grid->scrollOrigin.column;
}

// While a formula is typed: point mode with the range when it comes on (1);
// else the entry is committed (0), or the press ends when it is refused (-1).
static int PointOrCommit(const CellRange* range, int kind, int anchorRow, int anchorColumn)
{
    // EnterPointMode may leave the mode off, for instance where the entry takes no reference, so
    // the flag is tested again instead of assumed.
    if (!PointState.pointMode) EnterPointMode();
    if (PointState.pointMode) {
        // A negative kind sets the range without starting a drag, which is how the corner box uses
        // it.
        if (kind >= 0) BeginPointDrag(kind, anchorRow, anchorColumn);
        SetPointRange(range);
        return 1;
    }
    // Reached when the entry cannot take a reference. The callers go on to select on 0 alone, so a
    // refused entry keeps the selection where it is.
    return FinishCellEntryBeforeMove() ? 0 : -1;
}

static void PressCorner(GridBody* grid, int shift)
{
    CellRange all = {0, 0, LAST_ROW, LAST_COLUMN};
    if (EditMode != EDIT_NONE) {
        int result = PointOrCommit(&all, -1, 0, 0);
        // Both 1, the reference was taken, and -1, the entry was refused, end the press.
        if (result != 0) return;
    }
    if (shift) {
        SetSelection(grid, &all, NULL, SELECT_NO_SCROLL);
    } else {
        // The active cell becomes the first one the panes show instead of row 0, column 0, so it
        // stays in view although the selection is made without scrolling.
        CellAddress active = {(uint16_t)FirstShownRow(grid), (uint8_t)FirstShownColumn(grid)};
        SetSelection(grid, &all, &active, SELECT_NO_SCROLL);
    }
}

static void PressColumnHeader(GridBody* grid, int edge, int x, int shift)
{
    int column = HeaderColumn(grid, edge);
    // No shown column begins at this edge, so there is nothing to select or resize.
    if (column < 0) return;
    // Borders can be dragged only outside cell entry; while a formula is typed, a press anywhere
    // on the header means the column as a reference.
    if (EditMode == EDIT_NONE) {
        int borderX = 0;
        int resized = ColumnBorderAt(grid, column, edge, x, &borderX);
        if (resized >= 0) {
            // The resized column may be the one before the pressed header, which is why the
            // border's own x is passed along.
            BeginColumnResize(resized, borderX);
            return;
        }
        // Near the left border with no shown column before it, ColumnBorderAt gives -1. The press
        // is then dropped instead of selecting the column; the 3 px have to match the zone there.
        if (x <= edge + 3) return;
    } else {
        CellRange whole = {0, (uint8_t)column, LAST_ROW, (uint8_t)column};
        if (PointOrCommit(&whole, DRAG_COLUMNS, 0, column) != 0) return;
    }
    if (shift) {
        // Shift extends from the active column to the pressed one in either direction. With active
        // column 2 and a press on column 0, the span is 0 to 2.
        int active = grid->activeCell.column;
        CellRange span = {0, (uint8_t)(active < column ? active : column), LAST_ROW,
                          (uint8_t)(active < column ? column : active)};
        SetSelection(grid, &span, NULL, SELECT_NO_SCROLL);
    } else {
        CellRange whole = {0, (uint8_t)column, LAST_ROW, (uint8_t)column};
        CellAddress active = {(uint16_t)FirstShownRow(grid), (uint8_t)column};
        SetSelection(grid, &whole, &active, SELECT_NO_SCROLL);
    }
    // Reached by the plain and the Shift press alike, so both can be carried on by dragging.
    BeginSelectionDrag(DRAG_COLUMNS);
}

// Works like PressColumnHeader with rows and columns exchanged: border first, then a reference or
// the end of the entry, then the selection and its drag.
static void PressRowHeader(GridBody* grid, int edge, int y, int shift)
{
    int row = HeaderRow(grid, edge);
    if (row < 0) return;
    if (EditMode == EDIT_NONE) {
        int borderY = 0;
        int resized = RowBorderAt(grid, row, edge, y, &borderY);
        if (resized >= 0) {
            BeginRowResize(resized, borderY);
            return;
        }
        // The dead zone at the top of the first shown row; the 2 px have to match RowBorderAt.
        if (y <= edge + 2) return;
    } else {
        CellRange whole = {(uint16_t)row, 0, (uint16_t)row, LAST_COLUMN};
        if (PointOrCommit(&whole, DRAG_ROWS, row, 0) != 0) return;
    }
    if (shift) {
        int active = grid->activeCell.row;
        CellRange span = {(uint16_t)(active < row ? active : row), 0, (uint16_t)(active < row ? row : active),
                          LAST_COLUMN};
        SetSelection(grid, &span, NULL, SELECT_NO_SCROLL);
    } else {
        CellRange whole = {(uint16_t)row, 0, (uint16_t)row, LAST_COLUMN};
        CellAddress active = {(uint16_t)row, (uint8_t)FirstShownColumn(grid)};
        SetSelection(grid, &whole, &active, SELECT_NO_SCROLL);
    }
    BeginSelectionDrag(DRAG_ROWS);
}

// Does nothing for a cell without a comment. Otherwise the cell is remembered so that
// IsPointerOnHoverCell can tell whether the pointer has left it during the 500 ms. Row and column
// must be the first cell of a merged range, because that function compares against it.
static void StartCommentTimer(HWND window, int row, int column)
{
    if (FindCommentObject(row, column) < 0) return;
    SetTimer(window, COMMENT_TIMER, 500, NULL);
    MainTimers.commentTimerOn = 1;
    MainTimers.commentCell = CellAddress{(uint16_t)row, (uint8_t)column};
}

static void PressCell(HWND window, GridBody* grid, const ObjectAnchor* anchor, int shift)
{
    int row = anchor->row, column = anchor->column;
    // A press anywhere in a merged range counts as a press on its first cell, both for the
    // selection and for the comparison with the cell being edited.
    int merged = FindMergedRange(grid, row, column);
    if (merged >= 0) {
        const CellRange* area = &grid->merged[merged];
        row = area->firstRow;
        column = area->firstColumn;
    }
    if (EditMode != EDIT_NONE) {
        if (row != grid->activeCell.row || column != grid->activeCell.column) {
            // The reference is built from the cell actually pressed; the merged range's first cell
            // served only to decide whether this is the cell under edit.
            CellRange cell = {(uint16_t)anchor->row, (uint8_t)anchor->column, (uint16_t)anchor->row,
                              (uint8_t)anchor->column};
            if (PointOrCommit(&cell, DRAG_CELLS, anchor->row, anchor->column) != 0) return;
        } else {
            if (PointState.pointMode) LeavePointMode();
            // A press on the cell being edited keeps the entry.
            return;
        }
    }
    if (shift) {
        // The span is ordered separately for rows and columns. With the active cell at row 4,
        // column 2 and a press at row 7, column 0, it covers rows 4 to 7 and columns 0 to 2.
        CellAddress a = grid->activeCell;
        CellRange span = {(uint16_t)(a.row < row ? a.row : row), (uint8_t)(a.column < column ? a.column : column),
                          (uint16_t)(a.row < row ? row : a.row), (uint8_t)(a.column < column ? column : a.column)};
        SetSelection(grid, &span, NULL, SELECT_NO_SCROLL);
        BeginSelectionDrag(DRAG_CELLS);
        return;
    }
    SelectCell(grid, CellAddress{(uint16_t)row, (uint8_t)column}, SELECT_MAKE_ACTIVE, SELECT_NO_SCROLL);
    EditMode = EDIT_NONE;
    SetFocus(window);
    StartCommentTimer(window, row, column);
    // The cell is already selected when the link is tried. A drag starts only if no link was
    // followed, since following one may have moved the view or the selection.
    if (!FollowHyperlink(grid, row, column)) BeginSelectionDrag(DRAG_CELLS);
}

// A press on a handle of the selected object starts its resize: 1.
static int PressHandle(GridBody* grid, POINT point)
{
    // Without a valid selected object there are no handles to hit, and the press goes on to
    // PressObject.
    if (grid->selectedObject < 0 || grid->selectedObject >= grid->objectCount) return 0;
    // Works on a copy, because the rectangle is widened by 4 px to take in handles that stand out
    // over the object's border; the object's own rectangle must not grow.
    RECT rect = grid->objects[grid->selectedObject].rect;
    InflateRect(&rect, 4, 4);
    int handle = ApplyObjectOpInPanes(OBJECT_OP_HIT_HANDLE, NULL, GetActiveSheetIndex(), grid->selectedObject, &rect, point);
    // A result outside the range of handles means the press missed them, so it stays available for
    // the steps that follow.
    if (handle <= HANDLE_NONE || handle > HANDLE_BOTTOM_RIGHT) return 0;
    BeginObjectResize(point, handle);
    return 1;
}

// Ctrl+click picks the object; a plain click works a form control and
// otherwise reaches the cell below. 1 when the press is used up.
static int PressObject(GridBody* grid, int sheet, const ObjectAnchor* anchor, POINT point, int ctrl)
{
    int index = FindObjectAtPoint(grid, anchor, sheet, point);
    if (index < 0) {
        if (grid->selectedObject >= 0) {
            // The redraw needs the old index, so it has to come before the index is cleared. The
            // same order is used further down.
            RedrawObject(grid->selectedObject);
            grid->selectedObject = -1;
            InvalidateSelection();
        }
        // Beside every object the press drops the object selection and still reaches the cell.
        return 0;
    }
    if (ctrl) return ToggleObjectSelection(grid, index);
    // An object that is already selected is moved instead of operated, so a form control reacts to
    // a plain click only while it is not selected.
    if (grid->selectedObject == index) {
        BeginObjectMove(point);
        return 1;
    }
    if (grid->selectedObject >= 0) {
        RedrawObject(grid->selectedObject);
        grid->selectedObject = -1;
        InvalidateSelection();
    }
    const DrawingObject* object = &grid->objects[index];
    RECT rect = object->rect;
    switch (object->type) {
    case OT_BUTTON:
        PressButtonControl(index);
        return 1;
    case OT_CHECK_BOX:
        ClickCheckBox(index);
        // The macro runs after the click has been applied, so it finds the new state of the
        // control; the option button below keeps the same order.
        RunControlMacro(index);
        return 1;
    case OT_OPTION_BUTTON:
        ClickOptionButton(index);
        RunControlMacro(index);
        return 1;
    case OT_SPINNER:
        ClickSpinner(index, point);
        return 1;
    case OT_SCROLL_BAR:
        ClickScrollBarControl(index, point);
        return 1;
    case OT_LIST_BOX:
        ClickListBox(index, point);
        return 1;
    case OT_DROP_DOWN:
        // A drop-down with placement 1 opens its list through OpenCellArrowList. If the point
        // misses it, 0 passes the press to the cell, whereas other drop-downs use up the press
        // even on a miss.
        if (object->placement == 1) {
            if (!ApplyObjectOpInPanes(OBJECT_OP_HIT_OBJECT, NULL, sheet, index, &rect, point)) return 0;
            return OpenCellArrowList(index, &rect, point);
        }
        if (ApplyObjectOpInPanes(OBJECT_OP_HIT_OBJECT, NULL, sheet, index, &rect, point)) OpenDropDownList(index, &rect);
        return 1;
    default:
        // For the remaining types the result of the macro call decides: 0 lets the press through
        // to the cell underneath.
        return RunControlMacro(index);
    }
}

LRESULT MainOnLButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)message;
    Sheet* sheet = ActiveSheet();
    if (!sheet) return 0;
    POINT point = ClientPoint(lParam);
    ObjectAnchor anchor = {};
    int edge = 0, tab = -1;
    int edgeY = 0;
    SheetHitCode hit = HitTestSheet(point.x, point.y, &anchor, &edge, &edgeY, &tab);
    // On a sheet without a grid, such as a chart sheet, the tabs are all that reacts.
    if (!IsGridSheet(sheet)) {
        if (hit == HIT_SHEET_TAB) ActivateSheet(tab);
        return 0;
    }
    GridBody* grid = &sheet->grid;
    int shift = (wParam & MK_SHIFT) != 0, ctrl = (wParam & MK_CONTROL) != 0;
    // An armed new object claims the press before handles, objects and cells are tried, wherever
    // it falls on a grid sheet.
    if (DragState.newObjectArmed) {
        PressWhileDrawArmed(point.x, point.y);
        return 0;
    }
    // Handles are tried before objects because they reach beyond the object's rectangle, where
    // PressObject would find nothing and drop the selection.
    if (hit == HIT_CELL && PressHandle(grid, point)) return 0;
    if (hit == HIT_CELL && PressObject(grid, GetActiveSheetIndex(), &anchor, point, ctrl)) return 0;
    switch (hit) {
    case HIT_CORNER_BOX: PressCorner(grid, shift); break;
    case HIT_COLUMN_HEADER: PressColumnHeader(grid, edge, point.x, shift); break;
    case HIT_ROW_HEADER: PressRowHeader(grid, edgeY, point.y, shift); break;
    case HIT_CELL: PressCell(window, grid, &anchor, shift); break;
    case HIT_SHEET_TAB: ActivateSheet(tab); break;
    default: break;
    }
    return 0;
}

LRESULT MainOnLButtonDblClk(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)message, (void)wParam;
    Sheet* sheet = ActiveSheet();
    if (!sheet) return 0;
    POINT point = ClientPoint(lParam);
    ObjectAnchor anchor = {};
    int edge = 0, edgeY = 0, tab = -1;
    SheetHitCode hit = HitTestSheet(point.x, point.y, &anchor, &edge, &edgeY, &tab);
    // Tested before the grid check, so the sheet list also opens from a chart sheet. The menu is
    // placed in screen coordinates, hence the conversion.
    if (hit == HIT_SHEET_TAB) {
        POINT screen = point;
        ClientToScreen(window, &screen);
        ShowSheetListMenu(screen);
        return 0;
    }
    if (!IsGridSheet(sheet)) return 0;
    GridBody* grid = &sheet->grid;
    int index = GetActiveSheetIndex();
    // A column border fits the widths of the column left of it, or of every
    // selected whole column when the selection holds that column.
    if (hit == HIT_COLUMN_HEADER && EditMode == EDIT_NONE) {
        int column = HeaderColumn(grid, edge), borderX = 0;
        int fitted = column < 0 ? -1 : ColumnBorderAt(grid, column, edge, point.x, &borderX);
        // Away from a border, or with no shown column before the first one, a double click on the
        // header does nothing.
        if (fitted < 0) return 0;
        SheetRange range = {(int16_t)index, {0, (uint8_t)fitted, LAST_ROW, (uint8_t)fitted}};
        const CellRange& s = grid->selection;
        // If columns 1 to 3 are selected whole and the border of column 2 is double-clicked, all
        // three are fitted; for the border of column 5 it is that column alone.
        if (IsWholeColumns(&s) && fitted >= s.firstColumn && fitted <= s.lastColumn) range.range = s;
        AutoFitColumns(&range, COLUMNS_NO_UNDO);
    } else if (hit == HIT_ROW_HEADER && EditMode == EDIT_NONE) {
        int row = HeaderRow(grid, edgeY), borderY = 0;
        int fitted = row < 0 ? -1 : RowBorderAt(grid, row, edgeY, point.y, &borderY);
        if (fitted < 0) return 0;
        SheetRange range = {(int16_t)index, {(uint16_t)fitted, 0, (uint16_t)fitted, LAST_COLUMN}};
        const CellRange& s = grid->selection;
        // The same rule as for columns: whole selected rows are fitted together when the border
        // belongs to one of them.
        if (IsWholeRows(&s) && fitted >= s.firstRow && fitted <= s.lastRow) range.range = s;
        AutofitRowHeights(&range, ROWS_NO_UNDO);
        // New row heights shift what lies below them, so the layout is renewed first and the
        // object rectangles after it.
        LayoutMainWindow();
        UpdateObjectRects(index);
    } else if (hit == HIT_CELL) {
        // An object under the point takes the double click as a change of its selection; the cell
        // is edited only when there is none and no entry is running.
        int object = FindObjectAtPoint(grid, &anchor, index, point);
        if (object >= 0) ToggleObjectSelection(grid, object);
        else if (EditMode == EDIT_NONE) BeginCellEdit();
    }
    return 0;
}

// A replaceable tracker for the pop-up menus of this window. When set, its result is taken as the
// chosen command id, so it must return 0 for no choice.
PopupMenuTracker TrackMainPopupMenu = NULL;

static UINT TrackPopup(HMENU menu, UINT flags, POINT screen)
{
    if (TrackMainPopupMenu) return TrackMainPopupMenu(menu, flags, screen);
    // The cast yields a command id because both callers pass TPM_RETURNCMD; without that flag the
    // function would report mere success.
    return (UINT)TrackPopupMenu(menu, flags, screen.x, screen.y, 0, MainChildWindows.main, NULL);
}

BOOL InsertMenuWide(HMENU menu, UINT position, UINT flags, UINT_PTR id, const WCHAR* text)
{
    // With these flags the pointer stands for item data or a bitmap, so it is passed on without
    // conversion.
    if (flags & (MF_OWNERDRAW | MF_BITMAP)) return InsertMenuA(menu, position, flags, id, (const char*)text);
    char ansi[128];
    // A character the code page lacks becomes its default character.
    int length = text ? WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, sizeof ansi, NULL, NULL) : 0;
    // A result of 0 means the text did not fit with its terminator, so the last byte is closed by
    // hand and at most 127 bytes are shown.
    if (length == 0) ansi[sizeof ansi - 1] = 0;
    // Separators arrive with a null text, which becomes an empty string here.
    if (!text) ansi[0] = 0;
    return InsertMenuA(menu, position, flags, id, ansi);
}

void ShowSheetListMenu(POINT screen)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return;
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    UINT position = 0;
    for (int i = 0; i < book->sheetCount; i++) {
        if (!book->sheets[i] || book->sheets[i]->visibility != 0) continue;
        // The id is the sheet index plus 1, because 0 is the answer for a dismissed menu. The
        // third sheet has id 3 and is activated as index 2, even if a hidden sheet before it was
        // left out of the list.
        InsertMenuWide(menu, position++, MF_BYPOSITION | MF_STRING, (UINT_PTR)(i + 1), book->sheets[i]->name);
    }
    UINT chosen = TrackPopup(menu, TPM_CENTERALIGN | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, screen);
    DestroyMenu(menu);
    // Messages are still handled while the menu is open, so the workbook and its sheet count are
    // checked again before the index is used.
    if (chosen > 0 && CurrentWorkbook() == book && (int)chosen <= book->sheetCount) ActivateSheet((int)chosen - 1);
}

// Set only while the context menu is being tracked; MainOnRButtonDown reads it to notice a second
// right press during that time.
static HMENU OpenContextMenu = NULL;

// All bounds are inclusive, so a range holds itself. Two ranges that hold each other are therefore
// equal, which is how MainOnRButtonDown compares them.
static int RangeHolds(const CellRange* outer, const CellRange* inner)
{
    return inner->firstRow >= outer->firstRow && inner->lastRow <= outer->lastRow &&
           inner->firstColumn >= outer->firstColumn && inner->lastColumn <= outer->lastColumn;
}

// The text of the format item for the selected object, or for cells without one.
static const WCHAR* FormatItemText(const GridBody* grid)
{
    if (grid->selectedObject < 0 || grid->selectedObject >= grid->objectCount) return L"셀 서식...";
    switch (grid->objects[grid->selectedObject].type) {
    case OT_LINE: case OT_RECTANGLE: case OT_OVAL: case OT_ARC: case OT_TEXT_BOX: case OT_POLYGON:
    case OT_AUTOSHAPE:
        return L"그리기 개체 서식...";
    case OT_CHART: return L"차트 서식...";
    case OT_PICTURE: return L"그림 서식...";
    default: return L"컨트롤 서식...";
    }
}

void ShowCellContextMenu(POINT screen)
{
    Sheet* sheet = ActiveSheet();
    if (!IsGridSheet(sheet)) return;
    const GridBody* grid = &sheet->grid;
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    const CellRange& s = grid->selection;
    // A selection of the whole sheet satisfies both tests, so `all` has to be excluded wherever
    // rows or columns alone are meant.
    int rows = IsWholeRows(&s), columns = IsWholeColumns(&s), all = rows && columns;
    UINT p = (grid->viewFlags & SVF_PROTECTED) ? MF_GRAYED : MF_ENABLED;
    int sheetIndex = GetActiveSheetIndex();
    UINT paste = CanPaste(sheetIndex) ? MF_ENABLED : MF_GRAYED;
    UINT special = CanPaste(sheetIndex) && InternalClipboard.present ? MF_ENABLED : MF_GRAYED;
    struct Item {
        UINT flags;
        UINT id;
        const WCHAR* text;
    };
    // The array order is the menu order. Insert is sent as 161 for whole rows, 162 for whole
    // columns and 160 for other cells; with the whole sheet selected, insert and delete are greyed
    // and carry no command. The dots appear when the selection is neither whole rows nor whole
    // columns.
    const Item items[] = {
        {MF_STRING, IDM_CUT, L"잘라내기"},
        {MF_STRING, IDM_COPY, L"복사"},
        {MF_STRING | paste, IDM_PASTE, L"붙여넣기"},
        {MF_STRING | special, IDM_PASTE_SPECIAL, L"선택하여 붙여넣기..."},
        {MF_SEPARATOR, 0, NULL},
        all ? Item{MF_STRING | MF_GRAYED, 0, L"삽입"}
            : rows ? Item{MF_STRING | p, 161, L"삽입"}
            : columns ? Item{MF_STRING | p, 162, L"삽입"} : Item{MF_STRING | p, 160, L"삽입..."},
        all ? Item{MF_STRING | MF_GRAYED, 0, L"삭제"}
            : Item{MF_STRING | p, 144, rows || columns ? L"삭제" : L"삭제..."},
        {MF_STRING, IDM_CLEAR_CONTENTS, L"내용 지우기"},
        {MF_SEPARATOR, 0, NULL},
        {MF_STRING | p, 390, FormatItemText(grid)},
    };
    UINT position = 0;
    for (const Item& item : items) InsertMenuWide(menu, position++, MF_BYPOSITION | item.flags, item.id, item.text);
    // Size and hide commands are added only for whole rows or whole columns, and not for the whole
    // sheet.
    if (rows && !all) {
        InsertMenuWide(menu, position++, MF_BYPOSITION | MF_STRING | p, 391, L"행 높이...");
        InsertMenuWide(menu, position++, MF_BYPOSITION | MF_STRING | p, 393, L"숨기기");
        InsertMenuWide(menu, position++, MF_BYPOSITION | MF_STRING | p, 394, L"숨기기 취소");
    } else if (columns && !all) {
        InsertMenuWide(menu, position++, MF_BYPOSITION | MF_STRING | p, 395, L"열 너비...");
        InsertMenuWide(menu, position++, MF_BYPOSITION | MF_STRING | p, 397, L"숨기기");
        InsertMenuWide(menu, position++, MF_BYPOSITION | MF_STRING | p, 398, L"숨기기 취소");
    }
    OpenContextMenu = menu;
    UINT chosen = TrackPopup(menu, TPM_LEFTALIGN | TPM_LEFTBUTTON | TPM_RETURNCMD, screen);
    // Cleared as soon as tracking ends and before the menu is destroyed, so no later press sees a
    // dead handle.
    OpenContextMenu = NULL;
    DestroyMenu(menu);
    // TPM_RETURNCMD suppresses the usual command message, so it is produced here. Posting it lets
    // this function and the mouse handler return before the command runs.
    if (chosen && MainChildWindows.main) PostMessageW(MainChildWindows.main, WM_COMMAND, chosen, 0);
}

LRESULT MainOnRButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A right press while the menu is still tracked cancels that menu first. The press is then
    // posted again, so it is handled after the first call has unwound and can open a new menu at
    // the new point.
    if (OpenContextMenu) {
        SendMessageW(window, WM_CANCELMODE, 0, 0);
        PostMessageW(window, message, wParam, lParam);
        return 0;
    }
    Sheet* sheet = ActiveSheet();
    if (!IsGridSheet(sheet) || EditMode != EDIT_NONE) return 0;
    GridBody* grid = &sheet->grid;
    POINT point = ClientPoint(lParam);
    ObjectAnchor anchor = {};
    int edge = 0, edgeY = 0;
    SheetHitCode hit = HitTestSheet(point.x, point.y, &anchor, &edge, &edgeY, NULL);
    CellRange target;
    // For headers the coordinate that is not set stays 0, so the active cell is the first one of
    // the pressed column or row.
    CellAddress active = {0, 0};
    switch (hit) {
    case HIT_CORNER_BOX:
        target = {0, 0, LAST_ROW, LAST_COLUMN};
        break;
    case HIT_COLUMN_HEADER: {
        int column = HeaderColumn(grid, edge);
        if (column < 0) return 0;
        target = {0, (uint8_t)column, LAST_ROW, (uint8_t)column};
        active.column = (uint8_t)column;
        // A press inside a selection of whole columns keeps it: with columns 1 to 3 selected, a
        // press on 2 leaves all three, while a press on 5 selects just that one.
        if (IsWholeColumns(&grid->selection)) target = grid->selection.firstColumn <= column &&
                                                               grid->selection.lastColumn >= column
                                                           ? grid->selection
                                                           : target;
        break;
    }
    case HIT_ROW_HEADER: {
        int row = HeaderRow(grid, edgeY);
        if (row < 0) return 0;
        target = {(uint16_t)row, 0, (uint16_t)row, LAST_COLUMN};
        active.row = (uint16_t)row;
        if (IsWholeRows(&grid->selection) && grid->selection.firstRow <= row && grid->selection.lastRow >= row)
            target = grid->selection;
        break;
    }
    case HIT_CELL:
        target = {anchor.row, (uint8_t)anchor.column, anchor.row, (uint8_t)anchor.column};
        active = {anchor.row, (uint8_t)anchor.column};
        // A cell inside the selection keeps the whole selection, so the commands of the menu apply
        // to all of it.
        if (RangeHolds(&grid->selection, &target)) target = grid->selection;
        break;
    default:
        return 0;
    }
    // True unless both ranges are equal. An unchanged selection is not set again, which leaves the
    // active cell where it was.
    if (!RangeHolds(&grid->selection, &target) || !RangeHolds(&target, &grid->selection))
        SetSelection(grid, &target, &active, SELECT_NO_SCROLL);
    POINT screen = point;
    ClientToScreen(window, &screen);
    ShowCellContextMenu(screen);
    return 0;
}

// Stops timer 2 while it waits; else closes a comment pop-up it showed.
static void EndCommentHover(HWND window)
{
    // The timer and the pop-up exclude each other here: a waiting timer means the comment has not
    // been shown yet for this press.
    if (MainTimers.commentTimerOn) {
        KillTimer(window, COMMENT_TIMER);
        MainTimers.commentTimerOn = 0;
    } else if (CommentWindow.showing) {
        DestroyWindow(CommentWindow.showing);
        CommentWindow.showing = NULL;
    }
}

// A zero autoScrollTimer means none is running, so repeated calls do no harm. Move, release and
// loss of the capture all come through here first.
static void StopAutoScroll(HWND window)
{
    if (!DragState.autoScrollTimer) return;
    KillTimer(window, AUTO_SCROLL_TIMER);
    DragState.autoScrollTimer = 0;
}

LRESULT MainOnLButtonUp(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)message, (void)wParam;
    StopAutoScroll(window);
    EndCommentHover(window);
    // Finishes one mode at most. The order of the tests is the same as in MainOnMouseMove, so the
    // mode that was being dragged is also the one that ends; a new mode needs its place in both.
    if (DragState.moveActive) EndObjectMove();
    else if (DragState.resizeActive) EndObjectResize();
    else if (DragState.newObjectArmed) CreateObjectFromDrag();
    else if (DragState.pointDragActive) EndPointDrag();
    else if (DragState.selectionDragActive) EndSelectionDrag();
    else if (DragState.columnResizeActive) FinishColumnResize();
    else if (DragState.rowResizeActive) FinishRowResize();
    else if (PressedControl.index >= 0 && IsGridSheet(ActiveSheet())) ReleasePressedControl(ClientPoint(lParam));
    return 0;
}

// Whether the pointer still lies on the cell whose comment timer 2 waits for.
static int IsPointerOnHoverCell(POINT point)
{
    ObjectAnchor anchor = {};
    if (HitTestSheet(point.x, point.y, &anchor, NULL, NULL, NULL) != HIT_CELL) return 0;
    Sheet* sheet = ActiveSheet();
    int row = anchor.row, column = anchor.column;
    // Reduced to the first cell of a merged range, as StartCommentTimer received it, so moving
    // within the range does not count as leaving.
    int merged = sheet ? FindMergedRange(&sheet->grid, row, column) : -1;
    if (merged >= 0) {
        row = sheet->grid.merged[merged].firstRow;
        column = sheet->grid.merged[merged].firstColumn;
    }
    return row == MainTimers.commentCell.row && column == MainTimers.commentCell.column;
}

LRESULT MainOnMouseMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // No button is held, so a drag or comment still open has missed its release; it is ended as if
    // the button had come up at this point.
    if (!(wParam & MK_LBUTTON)) {
        // Armed for a new object, the mode waits for its first press.
        if (DragState.newObjectArmed && !DragState.rubberBandActive) return 0;
        if (IsDragActive() || MainTimers.commentTimerOn || CommentWindow.showing)
            return MainOnLButtonUp(window, message, wParam, lParam);
        return 0;
    }
    // Every move stops automatic scrolling before the drag function gets the new point, so
    // scrolling from an earlier position does not carry on.
    StopAutoScroll(window);
    POINT point = ClientPoint(lParam);
    if (MainTimers.commentTimerOn || CommentWindow.showing) {
        // Leaving the cell ends the wait for the comment, or closes the comment already showing,
        // while the drag itself goes on.
        if (!IsPointerOnHoverCell(point)) EndCommentHover(window);
    }
    MainTimers.autoScrollPoint = lParam;
    if (DragState.moveActive) DragObjectMove(point);
    else if (DragState.resizeActive) DragObjectResize(point);
    else if (DragState.newObjectArmed) UpdateRubberBand(point.x, point.y);
    else if (DragState.pointDragActive) DragPointRange(point.x, point.y);
    else if (DragState.selectionDragActive) DragSelection(point.x, point.y);
    else if (DragState.columnResizeActive) TrackColumnResize(point.x);
    else if (DragState.rowResizeActive) TrackRowResize(point.y);
    else if (PressedControl.index >= 0 && IsGridSheet(ActiveSheet())) DragScrollBarThumb(point);
    return 0;
}

LRESULT MainOnMouseWheel(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)message, (void)lParam;
    if (!IsGridSheet(ActiveSheet())) return 0;
    // Integer division drops parts of a notch: with WHEEL_DELTA 120, a delta of 60 gives 0 and is
    // ignored. Above that only the sign counts, so 240 also scrolls by one line message.
    int lines = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
    if (lines == 0) return 0;
    // The wheel takes the path of the vertical scroll bar's arrows, so both scroll by the same
    // rules.
    SendMessageW(window, WM_VSCROLL, lines > 0 ? SB_LINEUP : SB_LINEDOWN, (LPARAM)FrameChildWindows.verticalScroll);
    return 0;
}

// lParam is the window that gains the capture and is 0 after a plain ReleaseCapture. Code that
// finishes a drag must therefore end it, as IsDragActive sees it, before it releases the mouse, or
// the drag would be cancelled here.
LRESULT MainOnCaptureChanged(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)message, (void)wParam;
    // Another window took the mouse while a drag ran: it ends here, and a
    // pending resize is dropped rather than applied half-way.
    if ((HWND)lParam == window) return 0;
    StopAutoScroll(window);
    if (IsDragActive()) CancelDrag();
    return 0;
}
