// Placement of the main window's frame children below the rebar: the
// vertical scroll control beside the cell area, the bottom strip with the
// sheet-tab arrows, the horizontal scroll control and the corner box, and the
// status bar at the bottom. PlaceFrameWindows. A hidden child keeps its old
// position and size.
#include "window.h"
#include "../workbook/workbooks.h"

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

void PlaceFrameWindows()
{
    HWND main = MainChildWindows.main;
    if (!main) return;
    // The rebar and the status bar size themselves to the parent's width.
    if (MainChildWindows.rebar) SendMessageW(MainChildWindows.rebar, WM_SIZE, 0, 0);
    if (FrameChildWindows.statusBar) SendMessageW(FrameChildWindows.statusBar, WM_SIZE, 0, 0);
    RECT area;
    GetSheetAreaRect(&area);
    const FrameChildWindowSet& frame = FrameChildWindows;
    Workbook* book = CurrentWorkbook();
    if (!book) {
        GridMetrics.gridAreaBottom = GridMetrics.clientAreaBottom = area.top;
        HWND hidden[] = {frame.verticalScroll, frame.horizontalScroll, frame.cornerBox, frame.tabArrows, frame.statusBar};
        for (HWND child : hidden) PlaceChild(child, 0, 0, 0, 0, 0);
        return;
    }
    Sheet* sheet = ActiveSheet();
    int grid = sheet && (sheet->kind == SK_WORKSHEET || sheet->kind == SK_MACRO);
    int vertical = grid && book->vScrollShown;
    int horizontal = grid && book->hScrollShown;
    int stripBottom = area.bottom - (StatusBarShown ? WindowHeight(frame.statusBar) : 0);
    int cellsBottom = stripBottom - (horizontal || book->tabsShown ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    int cellsRight = area.right - (vertical ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    int arrowsRight = 2 * GetSystemMetrics(SM_CXHSCROLL);
    // Tabs beside the horizontal scroll control end at half the width.
    int stripRight = !book->tabsShown ? 0 : horizontal ? area.right / 2 : cellsRight;
    GridMetrics.gridAreaBottom = cellsBottom;
    GridMetrics.clientAreaBottom = stripBottom;
    PlaceChild(frame.verticalScroll, vertical, cellsRight, area.top, area.right - cellsRight, cellsBottom - area.top);
    PlaceChild(frame.horizontalScroll, horizontal, stripRight, cellsBottom, cellsRight - stripRight,
               stripBottom - cellsBottom);
    PlaceChild(frame.cornerBox, vertical && horizontal, cellsRight, cellsBottom, area.right - cellsRight,
               stripBottom - cellsBottom);
    PlaceChild(frame.tabArrows, book->tabsShown, 0, cellsBottom, arrowsRight, stripBottom - cellsBottom);
    PlaceChild(frame.statusBar, StatusBarShown, 0, stripBottom, area.right, area.bottom - stripBottom);
}
