// The view's layout: the grid metrics recomputed from the window size, the
// bars shown, the active sheet's zoom, header and formula-view flags, frozen
// panes and scroll position, and the frame children placed around the cell
// area. LayoutMainView, the view's side of LayoutMainWindow. Every metric is
// recomputed in full each time; a hidden child keeps its old position and size.
#include "window/window.h"
#include "window/main_window.h"
#include "window/registry_settings.h"
#include "window/view_layout.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"

#include <commctrl.h>

ViewLayoutRecord ViewLayout;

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

static void EnableCellCommands(int enable, int paste)
{
    static const int commands[] = {CMD_CUT, CMD_COPY, CMD_FUNCTION, CMD_AUTOSUM};
    for (int command : commands) EnableMainToolbarCommand(command, enable);
    EnableMainToolbarCommand(CMD_PASTE, enable && paste);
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
    ViewLayoutRecord& view = ViewLayout;
    m.charWidth = m.columnUnit = m.lineHeight = m.pixelsPerInchX = m.pixelsPerInchY = 0;
    m.cellAreaLeft = m.cellAreaRight = view.tabArrowsRight = view.tabStripRight = 0;
    m.cellAreaTop = m.cellAreaBottom = m.gridAreaBottom = m.clientAreaBottom = view.areaBottom = view.areaTop;
    const FrameChildWindowSet& frame = FrameChildWindows;
    HWND hidden[] = {frame.verticalScroll, frame.horizontalScroll, frame.cornerBox, frame.tabArrows, frame.statusBar};
    for (HWND child : hidden) PlaceChild(child, 0, 0, 0, 0, 0);
    EnableCellCommands(0, 0);
}

void LayoutMainView()
{
    UpdateGridMetrics();
    HWND main = MainChildWindows.main;
    if (!main) return;
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    int grid = IsGridSheet(sheet);
    ShowBarBand(TOOLBAR_BAND_ID, BarSettings.toolbarShown);
    ShowBarBand(FORMULA_BAR_BAND_ID, BarSettings.formulaBarShown && book && grid);
    // The rebar and the status bar size themselves to the parent's width.
    if (MainChildWindows.rebar) SendMessageW(MainChildWindows.rebar, WM_SIZE, 0, 0);
    if (FrameChildWindows.statusBar) SendMessageW(FrameChildWindows.statusBar, WM_SIZE, 0, 0);

    GridMetricsRecord& m = GridMetrics;
    ViewLayoutRecord& view = ViewLayout;
    RECT area;
    GetMainSheetAreaRect(&area);
    view.areaTop = view.headerTop = area.top;
    view.areaBottom = area.bottom;
    view.headerLeft = 0;
    view.clientRight = area.right;
    if (!book) {
        LayOutEmptyView();
    } else {
        int sheetIndex = book->activeSheet;
        // Measured afresh, since a formula view of the last layout doubled the char width.
        GridMetrics.zoom = 0;
        UpdateGridMetrics();
        EnableCellCommands(grid, CanPaste(sheetIndex));
        const FrameChildWindowSet& frame = FrameChildWindows;
        GridBody* body = grid ? &sheet->grid : NULL;
        m.cellAreaTop = view.headerTop + (body && (body->viewFlags & SVF_HEADERS) ? m.lineHeight : 0);
        m.clientAreaBottom = view.areaBottom - (BarSettings.statusBarShown ? WindowHeight(frame.statusBar) : 0);
        int bottomStrip = (book->hScrollShown && grid) || book->tabsShown;
        m.cellAreaBottom = m.clientAreaBottom - (bottomStrip ? GetSystemMetrics(SM_CYHSCROLL) : 0);
        m.gridAreaBottom = m.cellAreaBottom;
        view.tabArrowsRight = 2 * GetSystemMetrics(SM_CXHSCROLL);
        if (!body) {
            m.cellAreaLeft = 0;
            view.tabStripRight = m.cellAreaRight = view.clientRight;
            PlaceChild(frame.verticalScroll, 0, 0, 0, 0, 0);
            PlaceChild(frame.horizontalScroll, 0, 0, 0, 0, 0);
            PlaceChild(frame.cornerBox, 0, 0, 0, 0, 0);
        } else {
            int lastRow = LastVisibleIndex(sheetIndex, GetRowPixelHeight, m.cellAreaTop, body->frozen.row,
                                           body->split.row, body->scrollOrigin.row, m.cellAreaBottom, LAST_ROW);
            body->lastVisible.row = (uint16_t)lastRow;
            int digits = lastRow < 999 ? 3 : lastRow < 9999 ? 4 : 5;
            m.cellAreaLeft = body->viewFlags & SVF_HEADERS ? m.charWidth * digits + 3 : 0;
            // The row headers keep their width; every column doubles.
            if (body->viewFlags & SVF_SHOW_FORMULAS) {
                m.charWidth *= 2;
                m.columnUnit *= 2;
            }
            view.tabStripRight = !book->tabsShown ? 0 : book->hScrollShown ? view.clientRight / 2 : view.clientRight;
            m.cellAreaRight = view.clientRight - (book->vScrollShown ? GetSystemMetrics(SM_CXVSCROLL) : 0);
            int lastColumn = LastVisibleIndex(sheetIndex, GetColumnPixelWidth, m.cellAreaLeft, body->frozen.column,
                                              body->split.column, body->scrollOrigin.column, m.cellAreaRight,
                                              LAST_COLUMN);
            body->lastVisible.column = (uint8_t)lastColumn;
            ScrollRangeStale.rows = ScrollRangeStale.columns = 1;
            int strip = m.clientAreaBottom - m.cellAreaBottom;
            PlaceChild(frame.verticalScroll, book->vScrollShown, m.cellAreaRight, view.headerTop,
                       view.clientRight - m.cellAreaRight, m.cellAreaBottom - view.headerTop);
            PlaceChild(frame.horizontalScroll, book->hScrollShown, view.tabStripRight, m.cellAreaBottom,
                       m.cellAreaRight - view.tabStripRight, strip);
            PlaceChild(frame.cornerBox, book->vScrollShown && book->hScrollShown, m.cellAreaRight, m.cellAreaBottom,
                       view.clientRight - m.cellAreaRight, strip);
        }
        int strip = m.clientAreaBottom - m.cellAreaBottom;
        PlaceChild(frame.tabArrows, book->tabsShown, 0, m.cellAreaBottom, view.tabArrowsRight, strip);
        PlaceChild(frame.statusBar, BarSettings.statusBarShown, 0, m.clientAreaBottom, view.clientRight,
                   view.areaBottom - m.clientAreaBottom);
    }
    SetRect(&m.cellArea, m.cellAreaLeft, m.cellAreaTop, m.cellAreaRight, m.cellAreaBottom);
    ApplyScrollRanges();
    InvalidateRect(main, NULL, FALSE);
}
