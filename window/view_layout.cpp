// The view's layout: the grid metrics recomputed from the window size, the
// bars shown, the active sheet's zoom, header and formula-view flags, frozen
// panes and scroll position, and the frame children placed around the cell
// area. LayoutMainView, the view's side of LayoutMainWindow. Every metric is
// recomputed in full each time; a hidden child keeps its old position and size.
#include "window/window.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"

#include <commctrl.h>

enum { TOOLBAR_BAND_ID = 7, FORMULA_BAR_BAND_ID = 9 };
enum { LAST_ROW = 65535, LAST_COLUMN = 255 };

// The toolbar commands that act on cells.
enum { CMD_CUT = 131, CMD_COPY = 132, CMD_PASTE = 133, CMD_FUNCTION = 167, CMD_AUTOSUM = 389 };

static void PlaceChild(HWND child, int shown, int x, int y, int width, int height)
{
    if (!child) return;
    if (shown) {
        MoveWindow(child, x, y, width > 0 ? width : 0, height > 0 ? height : 0, TRUE);
        ShowWindow(child, SW_SHOWNA);
    } else {
        ShowWindow(child, SW_HIDE);
    }
}

static int WindowHeight(HWND window)
{
    RECT rect = {0, 0, 0, 0};
    if (window) GetWindowRect(window, &rect);
    return rect.bottom - rect.top;
}

static void ShowBarBand(int id, int shown)
{
    HWND rebar = MainChildWindows.rebar;
    if (!rebar) return;
    int index = (int)SendMessageW(rebar, RB_IDTOINDEX, (WPARAM)id, 0);
    if (index < 0) return;
    REBARBANDINFOW info = {};
    info.cbSize = REBARBANDINFOW_V6_SIZE;
    info.fMask = RBBIM_STYLE;
    SendMessageW(rebar, RB_GETBANDINFOW, (WPARAM)index, (LPARAM)&info);
    // Only a change is sent: showing a band changes the rebar's height, which lays the window out again.
    int hidden = (info.fStyle & RBBS_HIDDEN) != 0;
    if (hidden == !shown) return;
    SendMessageW(rebar, RB_SHOWBAND, (WPARAM)index, shown ? TRUE : FALSE);
}

static int IsGridSheet(const Sheet* sheet)
{
    return sheet && (sheet->kind == SK_WORKSHEET || sheet->kind == SK_MACRO);
}

// 1 when a paste into the sheet can do something: a worksheet with no object
// selected, or a macro sheet, and either the program's own block with its
// marker on the clipboard, or text there.
static int PasteIsPossible(const Sheet* sheet)
{
    if (!IsGridSheet(sheet)) return 0;
    if (sheet->kind == SK_WORKSHEET && sheet->grid.selectedObject >= 0) return 0;
    if (InternalClipboard.present && Application.clipboardFormat &&
        IsClipboardFormatAvailable(Application.clipboardFormat)) {
        return 1;
    }
    return IsClipboardFormatAvailable(CF_TEXT) != 0;
}

static void EnableCellCommands(int enable, int paste)
{
    static const int commands[] = {CMD_CUT, CMD_COPY, CMD_FUNCTION, CMD_AUTOSUM};
    for (int command : commands) EnableToolbarCommand(command, enable);
    EnableToolbarCommand(CMD_PASTE, enable && paste);
}

static int RowPixels(int sheet, int row)
{
    return MulDiv(GetRowHeight(sheet, row), GridMetrics.pixelsPerInchY, 1440);
}

static int ColumnPixels(int sheet, int column)
{
    return MulDiv(GridMetrics.charWidth, GetColumnWidth(sheet, column), 256);
}

typedef int (*AxisPixels)(int sheet, int index);

// The last index shown from `start`: the frozen indexes first, then the
// scrolling ones from `origin`, up to the first whose far edge reaches
// `limit`; `last` when the walk runs out.
static int LastVisibleIndex(int sheet, AxisPixels pixels, int start, int frozen, int split, int origin, int limit,
                            int last)
{
    int edge = start;
    for (int i = frozen; i < split; i++) {
        edge += pixels(sheet, i);
        if (edge >= limit) return i;
    }
    for (int i = origin; i < last; i++) {
        edge += pixels(sheet, i);
        if (edge >= limit) return i;
    }
    return last;
}

// Without a workbook the cell area collapses to nothing below the rebar.
static void LayOutEmptyView()
{
    GridMetricsRecord& m = GridMetrics;
    m.charWidth = m.lineHeight = m.pixelsPerInchX = m.pixelsPerInchY = 0;
    m.cellAreaLeft = m.cellAreaRight = m.tabArrowsRight = m.tabStripRight = 0;
    m.cellAreaTop = m.cellAreaBottom = m.gridAreaBottom = m.clientAreaBottom = m.areaBottom = m.areaTop;
    const FrameChildWindowSet& frame = FrameChildWindows;
    HWND hidden[] = {frame.verticalScroll, frame.horizontalScroll, frame.cornerBox, frame.tabArrows, frame.statusBar};
    for (HWND child : hidden) PlaceChild(child, 0, 0, 0, 0, 0);
    EnableCellCommands(0, 0);
}

void LayoutMainView()
{
    HWND main = MainChildWindows.main;
    if (!main) return;
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    int grid = IsGridSheet(sheet);
    ShowBarBand(TOOLBAR_BAND_ID, ToolbarShown);
    ShowBarBand(FORMULA_BAR_BAND_ID, FormulaBarShown && book && grid);
    // The rebar and the status bar size themselves to the parent's width.
    if (MainChildWindows.rebar) SendMessageW(MainChildWindows.rebar, WM_SIZE, 0, 0);
    if (FrameChildWindows.statusBar) SendMessageW(FrameChildWindows.statusBar, WM_SIZE, 0, 0);

    GridMetricsRecord& m = GridMetrics;
    RECT area;
    GetSheetAreaRect(&area);
    m.areaTop = m.headerTop = area.top;
    m.areaBottom = area.bottom;
    m.headerLeft = 0;
    m.clientRight = area.right;
    if (!book) {
        LayOutEmptyView();
    } else {
        int sheetIndex = book->activeSheet;
        // Measured afresh, since a formula view of the last layout doubled the char width.
        GridMetrics.zoom = 0;
        UpdateGridMetrics();
        EnableCellCommands(grid, PasteIsPossible(sheet));
        const FrameChildWindowSet& frame = FrameChildWindows;
        GridBody* body = grid ? &sheet->grid : NULL;
        m.cellAreaTop = m.headerTop + (body && (body->viewFlags & SVF_HEADERS) ? m.lineHeight : 0);
        m.clientAreaBottom = m.areaBottom - (StatusBarShown ? WindowHeight(frame.statusBar) : 0);
        int bottomStrip = (book->hScrollShown && grid) || book->tabsShown;
        m.cellAreaBottom = m.clientAreaBottom - (bottomStrip ? GetSystemMetrics(SM_CYHSCROLL) : 0);
        m.gridAreaBottom = m.cellAreaBottom;
        m.tabArrowsRight = 2 * GetSystemMetrics(SM_CXHSCROLL);
        if (!body) {
            m.cellAreaLeft = 0;
            m.tabStripRight = m.cellAreaRight = m.clientRight;
            PlaceChild(frame.verticalScroll, 0, 0, 0, 0, 0);
            PlaceChild(frame.horizontalScroll, 0, 0, 0, 0, 0);
            PlaceChild(frame.cornerBox, 0, 0, 0, 0, 0);
        } else {
            int lastRow = LastVisibleIndex(sheetIndex, RowPixels, m.cellAreaTop, body->frozen.row, body->split.row,
                                           body->scrollOrigin.row, m.cellAreaBottom, LAST_ROW);
            body->lastVisible.row = (uint16_t)lastRow;
            int digits = lastRow < 999 ? 3 : lastRow < 9999 ? 4 : 5;
            m.cellAreaLeft = body->viewFlags & SVF_HEADERS ? m.charWidth * digits + 3 : 0;
            // The row headers keep their width; every column doubles.
            if (body->viewFlags & SVF_SHOW_FORMULAS) m.charWidth *= 2;
            m.tabStripRight = !book->tabsShown ? 0 : book->hScrollShown ? m.clientRight / 2 : m.clientRight;
            m.cellAreaRight = m.clientRight - (book->vScrollShown ? GetSystemMetrics(SM_CXVSCROLL) : 0);
            int lastColumn = LastVisibleIndex(sheetIndex, ColumnPixels, m.cellAreaLeft, body->frozen.column,
                                              body->split.column, body->scrollOrigin.column, m.cellAreaRight,
                                              LAST_COLUMN);
            body->lastVisible.column = (uint8_t)lastColumn;
            RowScrollRangeStale = ColumnScrollRangeStale = 1;
            int strip = m.clientAreaBottom - m.cellAreaBottom;
            PlaceChild(frame.verticalScroll, book->vScrollShown, m.cellAreaRight, m.headerTop,
                       m.clientRight - m.cellAreaRight, m.cellAreaBottom - m.headerTop);
            PlaceChild(frame.horizontalScroll, book->hScrollShown, m.tabStripRight, m.cellAreaBottom,
                       m.cellAreaRight - m.tabStripRight, strip);
            PlaceChild(frame.cornerBox, book->vScrollShown && book->hScrollShown, m.cellAreaRight, m.cellAreaBottom,
                       m.clientRight - m.cellAreaRight, strip);
        }
        int strip = m.clientAreaBottom - m.cellAreaBottom;
        PlaceChild(frame.tabArrows, book->tabsShown, 0, m.cellAreaBottom, m.tabArrowsRight, strip);
        PlaceChild(frame.statusBar, StatusBarShown, 0, m.clientAreaBottom, m.clientRight,
                   m.areaBottom - m.clientAreaBottom);
    }
    SetRect(&m.cellArea, m.cellAreaLeft, m.cellAreaTop, m.cellAreaRight, m.cellAreaBottom);
    ApplyScrollRanges();
    InvalidateRect(main, NULL, FALSE);
}
