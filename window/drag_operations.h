// The mouse in the grid: what a press of a button starts, the drag that
// follows it with the mouse captured, and the pointing at references while a
// formula is typed.
#pragma once

#include "workbook/workbook.h"
#include "workbook/cell_blocks.h"
#include "workbook/services.h"

// ---------------------------------------------------------------------------
// Mouse messages of the main window
// ---------------------------------------------------------------------------

// The handlers of WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
// WM_LBUTTONUP, WM_MOUSEMOVE, WM_MOUSEWHEEL and WM_CAPTURECHANGED; each 0.
LRESULT MainOnLButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT MainOnLButtonDblClk(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT MainOnRButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT MainOnLButtonUp(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT MainOnMouseMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT MainOnMouseWheel(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT MainOnCaptureChanged(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The cell context menu at the screen point: its items follow the selection
// and the selected object; a choice arrives as an ordinary command.
void ShowCellContextMenu(POINT screen);
// A pop-up list of the shown sheets at the screen point; a choice activates it.
void ShowSheetListMenu(POINT screen);
// Where the context menus are tracked: TrackPopupMenu on the main window by
// default; tests put their own here to read the menu and pick an item (0 none).
typedef UINT (*PopupMenuTracker)(HMENU menu, UINT flags, POINT screen);
extern PopupMenuTracker TrackMainPopupMenu;
// Inserts an item whose text is converted to the system code page first; an
// owner-drawn or bitmap item's pointer is passed on unchanged.
BOOL InsertMenuWide(HMENU menu, UINT position, UINT flags, UINT_PTR id, const WCHAR* text);

// ---------------------------------------------------------------------------
// Drags
// ---------------------------------------------------------------------------

enum SelectionDragKind { DRAG_CELLS = 0, DRAG_ROWS = 1, DRAG_COLUMNS = 2 };

// At most one drag runs at a time, with the mouse captured by the main window.
struct DragStateRecord {
    int32_t selectionDragActive;
    uint8_t selectionDragKind;      // SelectionDragKind
    int32_t pointDragActive;
    uint8_t pointDragKind;          // SelectionDragKind
    uint16_t pointAnchorRow;
    uint8_t pointAnchorColumn;
    int32_t columnResizeActive;
    uint8_t resizeColumn;
    uint16_t newWidth;              // 1/256 of a character
    int32_t columnLeftX, columnLineX;
    int32_t rowResizeActive;
    uint16_t resizeRow;
    uint16_t newHeight;             // twips
    int32_t rowTopY, rowLineY;
    int32_t autoScrollTimer;        // 1 while main-window timer 1 runs
    int32_t moveActive;             // the selected object is being moved
    POINT moveStart;                // the pointer's last position in the move
    int32_t resizeActive;           // the selected object is being resized
    POINT resizeStart;
    uint8_t resizeHandle;           // ObjectHandle being dragged
    int32_t newObjectArmed;         // the next press on a cell starts a new object's band
    int32_t rubberBandActive;       // the band is being drawn (RubberBand holds its anchors)
    int32_t newObjectType;          // ObjectType of the object to create
    // The selected object before a move or resize: put back when the capture
    // is lost, kept in the undo record when the drag ends.
    ObjectPlace savedPlace;
    RECT savedRect;
};
extern DragStateRecord DragState;

enum { MAX_COLUMN_WIDTH = 65280, MAX_ROW_HEIGHT = 8180 };

void BeginSelectionDrag(int kind);
// Extends the selection from the active cell to the pointer, scrolling one
// row or column (and starting timer 1) when the pointer lies beyond the panes.
void DragSelection(int x, int y);
void EndSelectionDrag();
// The border of the column (row) at client x (y) follows the pointer.
void BeginColumnResize(int column, int borderX);
void TrackColumnResize(int x);
// Stores the tracked width as one undoable change of the column.
void FinishColumnResize();
void BeginRowResize(int row, int borderY);
void TrackRowResize(int y);
void FinishRowResize();
// Moving and resizing the selected object (handle as ObjectHandle), pointer
// in client pixels; the end pushes one undo record when the object changed.
void BeginObjectMove(POINT pointer);
void DragObjectMove(POINT pointer);
void EndObjectMove();
void BeginObjectResize(POINT pointer, int handle);
void DragObjectResize(POINT pointer);
void EndObjectResize();
// A list box or drop-down selected: its visible lines counted from its height
// and stored as its page; the count, or 0 for another object or none.
int CountListBoxLines();
// Moves the object's edges by pixel deltas across the column widths and row
// heights: 1, or 0 (nothing done) when its left or top edge would go below 0.
int MoveObjectAnchors(int index, int left, int top, int right, int bottom);
// Arms new-object mode for the type: the next press on a cell starts its band.
void BeginDrawObject(int type);
// Insert > Controls (172 to 180) and Insert > Drawing Objects (181 to 184).
void CmdInsertObject(WPARAM command);
void CmdInsertChartObject(WPARAM command);
// The press while armed: 1 when it started the band on a cell; else the mode
// is disarmed and 0.
int PressWhileDrawArmed(int x, int y);
void UpdateRubberBand(int x, int y);
// The release while armed: the new object between the band's corners, from
// its type's template, becomes the selected object, undoable.
void CreateObjectFromDrag();
// A move or resize put back as before the drag, the band erased, the mode disarmed.
void CancelObjectDrag();
// Ends whatever drag runs without applying a pending resize; timer 1 stopped.
void CancelDrag();
// 1 while any drag runs.
int IsDragActive();

// ---------------------------------------------------------------------------
// Point mode
// ---------------------------------------------------------------------------

// Turns point mode on when the formula bar's text starts with "=", "+" or
// "-" and its caret follows an operator, a space or "("; reads PointState.
void EnterPointMode();
// The range (grown over merges) becomes the point range and its reference
// replaces the one inserted before.
void SetPointRange(const CellRange* range);
void InsertPointReference();
void BeginPointDrag(int kind, int anchorRow, int anchorColumn);
void DragPointRange(int x, int y);
void EndPointDrag();
void LeavePointMode();
// Invalidates the range with its first row and column one back where
// possible, so that the frame drawn on its outer edges is repainted.
void InvalidatePointRange(CellRange range);
