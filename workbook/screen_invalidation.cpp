// Screen invalidation of cells and objects: the panes of a sheet in the main
// window and the rectangles of ranges invalidated in each. Tests watch every
// request through InvalidationHook. Sheet pixels are those of the sheet
// geometry; a pane adds its offset.
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/services.h"
#include "workbook/screen_invalidation.h"

InvalidationWatcher InvalidationHook;

// ---------------------------------------------------------------------------
// Panes
// ---------------------------------------------------------------------------

// One direction of the pane layout: the pixel span of a band and the first
// column (or row) it shows.
struct PaneBand {
    int32_t start, end;
    int32_t first;
};

// The bands of one direction; 1 without frozen cells, else 2 (frozen first).
static int ListPaneBands(int split, int frozenFirst, int scrollFirst, int frozenSize, int areaStart, int areaEnd,
                         PaneBand bands[2])
{
    if (split == 0) {
        bands[0] = {areaStart, areaEnd, scrollFirst};
        return 1;
    }
    bands[0] = {areaStart, areaStart + frozenSize, frozenFirst};
    bands[1] = {areaStart + frozenSize, areaEnd, scrollFirst};
    return 2;
}

int ListSheetPanes(int sheet, SheetPane panes[4])
{
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return 0;
    int frozenWidth = GetColumnX(sheet, grid->split.column, 0) - GetColumnX(sheet, grid->frozen.column, 0);
    int frozenHeight = GetRowY(sheet, grid->split.row, 0) - GetRowY(sheet, grid->frozen.row, 0);
    PaneBand columns[2], rows[2];
    int columnCount = ListPaneBands(grid->split.column, grid->frozen.column, grid->scrollOrigin.column, frozenWidth,
                                    GridMetrics.cellAreaLeft, GridMetrics.cellAreaRight, columns);
    int rowCount = ListPaneBands(grid->split.row, grid->frozen.row, grid->scrollOrigin.row, frozenHeight,
                                 GridMetrics.cellAreaTop, GridMetrics.cellAreaBottom, rows);
    int count = 0;
    for (int r = 0; r < rowCount; r++) {
        for (int c = 0; c < columnCount; c++) {
            SheetPane* pane = &panes[count++];
            pane->clip = {columns[c].start, rows[r].start, columns[c].end, rows[r].end};
            pane->dx = columns[c].start - GetColumnX(sheet, columns[c].first, 0);
            pane->dy = rows[r].start - GetRowY(sheet, rows[r].first, 0);
        }
    }
    return count;
}

int GetActiveSheetIndex()
{
    Workbook* book = CurrentWorkbook();
    return book ? book->activeSheet : -1;
}

DrawingObject* GetActiveSheetObject(int index)
{
    GridBody* grid = SheetGrid(GetActiveSheetIndex());
    if (!grid || index < 0 || index >= grid->objectCount) return NULL;
    return &grid->objects[index];
}

// Before the panes are laid out the cell area is not known: all of the
// window is invalidated instead. Returns 1 when that was done.
int InvalidateWindowBeforeLayout()
{
    if (!IsRectEmpty(&GridMetrics.cellArea)) return 0;
    InvalidateRect(MainChildWindows.main, NULL, FALSE);
    return 1;
}

int ScreenIsWatched()
{
    return InvalidationHook != NULL || MainChildWindows.main != NULL;
}

// 1 when the range lies wholly in rows that no pane shows, as the last layout
// left them (a row more on each side, for a grown frame). The pixel position
// of a row walks the sheet's row records, and an edit can mark thousands of
// cells far down the sheet: those cost nothing then.
static int RowsOffScreen(const GridBody* grid, const CellRange* range)
{
    int first = range->firstRow, last = range->lastRow;
    if (grid->lastVisible.row < grid->scrollOrigin.row) return 0;  // not laid out yet
    if (last >= grid->scrollOrigin.row - 1 && first <= grid->lastVisible.row + 1) return 0;
    if (grid->split.row != 0 && last >= grid->frozen.row - 1 && first <= grid->split.row) return 0;
    return 1;
}

void InvalidateRange(const CellRange* range, RangeGrowFlag grow)
{
    if (InvalidationHook) InvalidationHook(range, -1);
    if (!MainChildWindows.main || InvalidateWindowBeforeLayout()) return;
    int sheet = GetActiveSheetIndex();
    GridBody* grid = SheetGrid(sheet);
    if (!grid || RowsOffScreen(grid, range)) return;
    RECT rect;
    GetRangePixelRect(sheet, range, &rect);
    if (grow == RANGE_GROWN) {
        rect.left -= 2;
        rect.top -= 2;
        rect.right += 1;
        rect.bottom += 1;
    }
    SheetPane panes[4];
    int count = ListSheetPanes(sheet, panes);
    for (int i = 0; i < count; i++) {
        RECT moved = rect, visible;
        OffsetRect(&moved, panes[i].dx, panes[i].dy);
        if (IntersectRect(&visible, &moved, &panes[i].clip)) InvalidateRect(MainChildWindows.main, &visible, FALSE);
    }
}

void RedrawObject(int index)
{
    if (InvalidationHook) InvalidationHook(NULL, index);
    ObjectServices.redrawObject(index);
}
