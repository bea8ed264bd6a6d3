// Screen invalidation of cells and objects: the panes of a sheet in the main
// window, and the requests that parts of it be painted again.
#pragma once

#include "workbook/workbook.h"

// One pane of a sheet's grid: its rectangle in the main window and the offset
// that turns sheet pixels into pane pixels.
struct SheetPane {
    RECT clip;
    int32_t dx, dy;
};
// The panes of the sheet in the order top-left, top-right, bottom-left,
// scrolling pane (only those that exist); returns 1, 2 or 4, or 0 for a sheet
// without a grid.
int ListSheetPanes(int sheet, SheetPane panes[4]);

// The index of the current workbook's active sheet; -1 without a workbook.
int GetActiveSheetIndex();
// Object `index` of the active sheet (a worksheet or macro sheet), or NULL
// when there is no such object.
DrawingObject* GetActiveSheetObject(int index);
// Invalidates all of the main window when its cell area is not laid out yet
// (then no pane is known); 1 when that was done, 0 when the panes are known.
int InvalidateWindowBeforeLayout();

enum RangeGrowFlag { RANGE_EXACT = 0, RANGE_GROWN = 1 };
// Invalidates the range's pixel rectangle in every pane of the active sheet;
// RANGE_GROWN first grows it by 2 pixels left and up and 1 right and down.
void InvalidateRange(const CellRange* range, RangeGrowFlag grow);
// 1 when an invalidation reaches anything: a main window or a watching test.
// Without either, work done only to find what to invalidate can be left out.
int ScreenIsWatched();
// Invalidates the object of the active sheet in every pane, with a margin.
void RedrawObject(int index);
// Tests watch what the model invalidates: called for every range and object
// before the window is asked (object index -1 for a range).
typedef void (*InvalidationWatcher)(const CellRange* range, int object);
extern InvalidationWatcher InvalidationHook;
