// The lists that drop down from the arrows in cells: the validation list and
// the AutoFilter's column lists (window/popup_lists.cpp).
#pragma once

#include "workbook/workbook.h"

enum ListKind { LIST_FOR_VALIDATION = 0, LIST_FOR_FILTER = 1 };
// What the placement of a list needs, in screen pixels.
struct ListPlacementRequest {
    ListKind kind;
    RECT button;            // the arrow's button
    int32_t itemHeight;     // pixels of one entry
    int32_t wanted;         // the height the entries want: items x item height + 2
    int32_t width;
};
// The list's screen rectangle in the work area: below the button (the
// validation list overlapping it by one pixel), or above it when the room
// below is too small and smaller than the room above; a whole number of
// items high, right-aligned with the button and never left of 0.
void PlaceCellArrowList(const ListPlacementRequest* request, const RECT* workArea, RECT* out);
// Both corners of a rectangle of the main window's client area on the screen.
void ConvertClientRectToScreen(RECT* out, const RECT* client);
// Fills the list window with the entries of the active cell's list rule (a
// literal list split at the list separator, or the display texts of the
// area its formula gives, in source order): their count; -1 when the cell
// has no list rule with a drop-down.
int FillValidationList(HWND window);
// Fills the list window with the entries of the filter column of arrow
// `index`: the fixed three, its distinct display texts (at most 1,000,
// sorted by the list) and, when it has blank cells, the two blank entries;
// the filter range first grows over rows typed below it. The count, or -1
// when the arrow serves no column.
int FillFilterList(int index, HWND window);
// A press at the point (client pixels) on the cell arrow `index` of the
// active sheet, whose rectangle is given in client pixels: on its button,
// opens the validation list or the filter list under it and returns 1; 0
// when the press is the cell's.
int OpenCellArrowList(int index, const RECT* objectRect, POINT point);
// The window procedure of the class FilterComboList.
LRESULT CALLBACK FilterComboListWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
