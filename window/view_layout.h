// The view's layout and scrolling: the view's own edges, the scroll control,
// the scrolling pane's setters and paging, bringing a cell into view, and the
// sheet-tab strip that the painter, the hit tester and the tab scrolling share.
#pragma once

#include "workbook/workbook.h"
#include "workbook/services.h"
#include "commands/commands.h"

// ---------------------------------------------------------------------------
// The scroll control
// ---------------------------------------------------------------------------

// The class "ScrollControl": vertical with the style bit SBS_VERT, else
// horizontal. Answers SBM_SETSCROLLINFO and SBM_GETSCROLLINFO (range, page,
// position, track position; both return 0) and reports presses to its parent
// as WM_VSCROLL or WM_HSCROLL with the system's codes (line, page, thumb track
// and thumb position; no end-of-scroll), repeating a held arrow or page press
// after 500 ms and then every 50 ms.
LRESULT CALLBACK ScrollControlWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// View layout and scrolling
// ---------------------------------------------------------------------------

// The view's side of LayoutMainWindow: shows or hides the bands, recomputes
// every GridMetrics field for the window size, bars, active sheet, zoom,
// header and formula-view flags, frozen panes and scroll position, stores the
// sheet's last visible row and column, places the scroll controls, corner
// box, sheet-tab arrows and status bar, sets the cell commands' toolbar
// buttons, applies the scroll ranges and invalidates the client area without
// erasing. Without a workbook the cell area is empty and the children hidden.
void LayoutMainView();
// The view's edges that only the view reads, beside the model's GridMetrics,
// in main-window client pixels; LayoutMainView sets them.
struct ViewLayoutRecord {
    int32_t areaTop;            // client top + the rebar's height + 3
    int32_t headerTop;          // top of the column-header strip; equal to areaTop
    int32_t areaBottom;         // client bottom
    int32_t headerLeft;         // left edge of the row-header strip; 0
    int32_t tabArrowsRight;     // right edge of the sheet-tab arrows
    int32_t tabStripRight;      // right end of the sheet tabs: left edge of the horizontal scroll control
    int32_t clientRight;        // client width
};
extern ViewLayoutRecord ViewLayout;
// The client rectangle below the rebar; empty without a main window.
void GetMainSheetAreaRect(RECT* out);
// Enables or disables the toolbar button of the command.
void EnableMainToolbarCommand(int command, int enable);
// Sends the scroll controls the active sheet's ranges, pages and positions
// when the model or a layout marked them stale, and clears the marks.
void ApplyScrollRanges();

enum ScrollRefreshFlag { SCROLL_KEEP_VOLATILE = 0, SCROLL_REFRESH_VOLATILE = 1 };
// Store the scrolling pane's top row (left column, clamped to the sheet),
// lay the window out, and with SCROLL_REFRESH_VOLATILE refresh the volatile
// cells scrolled into view unless the panes are frozen.
void SetTopRow(int row, ScrollRefreshFlag refresh);
void SetLeftColumn(int column, ScrollRefreshFlag refresh);
// Page scrolling of the scrolling pane, never before the split nor past the
// last row or column. ScrollPageDown returns the new top row, ScrollPageUp
// the old top row - 1 (the old top row when it was the split row).
int ScrollPageDown();
int ScrollPageUp();
void ScrollPageRight();
void ScrollPageLeft();
// WM_VSCROLL and WM_HSCROLL of the main window from its own scroll controls:
// line, page and thumb steps of the active sheet; a step of the sheet-tab
// arrows activates the nearest shown sheet before or after the active one and
// sets the arrows back to their middle. 0.
LRESULT MainOnVScroll(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT MainOnHScroll(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Makes the cell of the active sheet active and scrolls it into view: a cell
// scrolled out above or left of the pane becomes its top-left, one below or
// right of it the last one fully shown, a row taller than the area the top row.
void GoToCell(int row, int column);
// The scrolling half of GoToCell; then the formula bar and validation prompt
// follow the new active cell and the main window has the focus.
void ScrollCellIntoView(int row, int column);

// ---------------------------------------------------------------------------
// The sheet-tab strip
// ---------------------------------------------------------------------------

// The nearest sheet before the first shown tab that is not hidden, or -1.
int SheetBeforeFirstTab(int firstTab);
// 1 when the sheet of the book has a tab (it is not hidden), else 0.
int IsShownTab(const Workbook* book, int sheet);
// The next sheet after `sheet` that has a tab, or -1.
int NextShownTab(const Workbook* book, int sheet);
// The pixel width of the sheet's name in the current workbook's tab font on the
// device context (its font restored); 0 for no such sheet.
int GetSheetTabNameWidth(HDC dc, int sheet);

// The strip as the last layout placed it, in main-window client pixels.
struct SheetTabStrip {
    int top, bottom;    // the bottom bar: the cell area's bottom to the status bar's top
    int left, right;    // the tab arrows' right edge to the horizontal scroll control's left edge
    int slant;          // h, the width of a tab's slanted end: half the bar's height
    int first;          // the first shown tab from the workbook's first visible tab; -1 none
    int before;         // the nearest shown sheet before it, whose tab's end shows at `left`; -1 none
    int active;         // the active sheet, whose tab lies in front of its neighbours
};
// The current workbook's strip: 1; 0 without a workbook or sheets.
int MeasureSheetTabStrip(SheetTabStrip* out);
// One tab of the strip, its outline from (left, top) to (left + 2h + nameWidth, top).
struct SheetTab {
    int sheet;          // -1 once the shown tabs have run out
    int left;
    int nameWidth;      // the name in the tab font
    int behindLeft;     // 1 when a tab lies before it and it is not the active one: its
                        // left slope is hidden below the crossing point, half-way down
    int behindRight;    // 1 when the next shown tab is the active one: its right slope likewise
};
// The strip's first shown tab, then each next one, h + nameWidth further right.
void FirstSheetTab(const SheetTabStrip* strip, HDC dc, SheetTab* tab);
void NextSheetTab(const SheetTabStrip* strip, HDC dc, SheetTab* tab);
// The view's ScrollSheetTabsToActive: the first visible tab moves back to the
// active sheet when that lies before it, else forward (over hidden sheets)
// until the active tab fits in the strip or is the first one shown; then the
// tabs are repainted.
void ScrollSheetTabStrip();
