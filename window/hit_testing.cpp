// What lies under a point of the main window's client area: HitTestSheet maps
// it to a cell (with its anchor), a header, the corner box, a sheet tab or
// the empty areas around them, following the painted trapezoids of the tabs
// (HitTestSheetTabs); FindObjectAtPoint picks the drawing object under it and
// ToggleObjectSelection and SelectDrawingObject change the selected object.
#include "window/selection.h"
#include "window/view_layout.h"
#include "objects/controls.h"
#include "workbook/cells.h"
#include "workbook/screen_invalidation.h"
#include "workbook/workbooks.h"

#include <stdlib.h>

enum { LAST_ROW = 65535, LAST_COLUMN = 255 };

// A row or column under a pixel position: its index, its near edge and size.
struct LineHit {
    int index, edge, size;
};

// Walks from `start` over the frozen lines (frozen to split - 1), then from
// the scrolling pane's first line `origin` to `last`; the first line whose far
// edge lies beyond `point`. 0 when the walk runs past the last line.
static int FindLineAt(int sheet, int (*pixels)(int sheet, int index), int start, int frozen, int split, int origin,
                      int last, int point, LineHit* out)
{
    int edge = start;
    for (int pass = 0; pass < 2; pass++) {
        int from = pass == 0 ? frozen : origin;
        int to = pass == 0 ? split - 1 : last;
        for (int i = from; i <= to; i++) {
            int size = pixels(sheet, i);
            if (edge + size > point) {
                *out = {i, edge, size};
                return 1;
            }
            edge += size;
        }
    }
    return 0;
}

static int FindColumnAt(int sheet, const GridBody* grid, int x, LineHit* out)
{
    return FindLineAt(sheet, GetColumnPixelWidth, GridMetrics.cellAreaLeft, grid->frozen.column, grid->split.column,
                      grid->scrollOrigin.column, LAST_COLUMN, x, out);
}

static int FindRowAt(int sheet, const GridBody* grid, int y, LineHit* out)
{
    return FindLineAt(sheet, GetRowPixelHeight, GridMetrics.cellAreaTop, grid->frozen.row, grid->split.row,
                      grid->scrollOrigin.row, LAST_ROW, y, out);
}

static int IsInTabStrip(int x)
{
    return x >= ViewLayout.tabArrowsRight && x < ViewLayout.tabStripRight;
}

SheetHitCode HitTestSheet(int x, int y, ObjectAnchor* anchor, int* columnX, int* rowY, int* tab)
{
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    if (!book || !sheet) return HIT_NOTHING;
    const GridMetricsRecord& m = GridMetrics;
    const ViewLayoutRecord& view = ViewLayout;
    int tabIndex = -1;
    int* tabOut = tab ? tab : &tabIndex;
    if (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO) {
        if (y >= m.cellAreaBottom && IsInTabStrip(x)) return HitTestSheetTabs(x, y, tabOut);
        return HIT_NOTHING;
    }
    int index = book->activeSheet;
    const GridBody* grid = &sheet->grid;
    if (y < view.headerTop) return HIT_NOTHING;
    LineHit column, row;
    if (y < m.cellAreaTop) {
        if (x < view.headerLeft) return HIT_NOTHING;
        if (x < m.cellAreaLeft) return HIT_CORNER_BOX;
        if (x >= m.cellAreaRight) return HIT_RIGHT_OF_CELLS;
        if (!FindColumnAt(index, grid, x, &column)) return HIT_NOTHING;
        if (columnX) *columnX = column.edge;
        return HIT_COLUMN_HEADER;
    }
    if (y >= m.cellAreaBottom) {
        if (x < view.tabArrowsRight) return HIT_BOTTOM_BAR;
        if (IsInTabStrip(x)) return HitTestSheetTabs(x, y, tabOut);
        return x < m.cellAreaRight ? HIT_BOTTOM_BAR : HIT_BOTTOM_RIGHT;
    }
    if (!FindRowAt(index, grid, y, &row)) return HIT_NOTHING;
    if (x < m.cellAreaLeft) {
        if (rowY) *rowY = row.edge;
        return HIT_ROW_HEADER;
    }
    if (x >= m.cellAreaRight) return HIT_RIGHT_OF_CELLS;
    if (!FindColumnAt(index, grid, x, &column)) return HIT_NOTHING;
    if (anchor) {
        anchor->column = (uint16_t)column.index;
        anchor->xOffset = (uint16_t)((x - column.edge) * 1024 / column.size);
        anchor->row = (uint16_t)row.index;
        anchor->yOffset = (uint16_t)((y - row.edge) * 256 / row.size);
    }
    return HIT_CELL;
}

// Whether the point lies on the tab, before the next shown tab. Where a
// neighbour lies in front, the shared slope is cut off at the crossing point
// (half-way down). Sets *ended when the point lies at or left of the foot of
// the tab's left slope, where no later tab is hit either.
static int IsOnTab(const SheetTabStrip* s, const SheetTab* tab, int x, int y, int* ended)
{
    int v = s->slant, q = v / 2, mid = (s->top + s->bottom) / 2;
    int l = tab->left, w = tab->nameWidth;
    if (x > l + v) {
        if (x <= l + v + w) return 1;
        if (tab->behindRight) return abs(y - mid) < 2 * (l + v + w + q - x);
        return (y - s->top) < 2 * (l + 2 * v + w - x);
    }
    *ended = 1;
    if (!tab->behindLeft) return (y - s->top) < 2 * (x - l);
    return abs(y - mid) < 2 * (x - q - l);
}

SheetHitCode HitTestSheetTabs(int x, int y, int* tab)
{
    SheetTabStrip strip;
    if (!MeasureSheetTabStrip(&strip)) return HIT_BOTTOM_BAR;
    int top = strip.top, v = strip.slant, x0 = strip.left;
    if (strip.before >= 0) {
        // The end of the earlier sheet's tab shows at the strip's left end.
        int mid = (strip.top + strip.bottom) / 2;
        int hit = strip.first == strip.active ? abs(y - mid) < 2 * (v / 2 + x0 - x) : (y - top) < 2 * (v + x0 - x);
        if (hit) {
            *tab = strip.before;
            return HIT_SHEET_TAB;
        }
    }
    HDC dc = GetDC(MainChildWindows.main);
    SheetHitCode result = HIT_BOTTOM_BAR;
    SheetTab shown;
    for (FirstSheetTab(&strip, dc, &shown); shown.sheet >= 0; NextSheetTab(&strip, dc, &shown)) {
        int ended = 0;
        if (IsOnTab(&strip, &shown, x, y, &ended)) {
            *tab = shown.sheet;
            result = HIT_SHEET_TAB;
            break;
        }
        if (ended) break;
    }
    ReleaseDC(MainChildWindows.main, dc);
    return result;
}

// 1 when the anchor lies within the object's corner anchors, ends included.
static int AnchorInsideObject(const ObjectAnchor* a, const DrawingObject* object)
{
    const ObjectAnchor* from = &object->topLeft;
    const ObjectAnchor* to = &object->bottomRight;
    uint32_t y = (uint32_t)a->row << 16 | a->yOffset, x = (uint32_t)a->column << 16 | a->xOffset;
    uint32_t top = (uint32_t)from->row << 16 | from->yOffset, bottom = (uint32_t)to->row << 16 | to->yOffset;
    uint32_t left = (uint32_t)from->column << 16 | from->xOffset, right = (uint32_t)to->column << 16 | to->xOffset;
    return y >= top && y <= bottom && x >= left && x <= right;
}

// The object types picked by their rectangle of anchors; comments and any
// other type are never picked.
static int IsPickedByAnchors(int type)
{
    switch (type) {
    case OT_LINE: case OT_RECTANGLE: case OT_OVAL: case OT_ARC: case OT_CHART: case OT_TEXT_BOX: case OT_BUTTON:
    case OT_PICTURE: case OT_POLYGON: case OT_CHECK_BOX: case OT_OPTION_BUTTON: case OT_LABEL: case OT_SPINNER:
    case OT_SCROLL_BAR: case OT_LIST_BOX: case OT_GROUP_BOX: case OT_DROP_DOWN: case OT_AUTOSHAPE:
        return 1;
    default:
        return 0;
    }
}

int FindObjectAtPoint(GridBody* grid, const ObjectAnchor* anchor, int sheet, POINT point)
{
    if (!grid) return -1;
    int groupBox = -1;
    for (int i = 0; i < grid->objectCount; i++) {
        const DrawingObject* object = &grid->objects[i];
        int hit;
        if (object->type == OT_LINE && i != grid->selectedObject) {
            // A line not selected is picked only near the line itself.
            RECT rect = object->rect;
            hit = ApplyObjectOpInPanes(OBJECT_OP_HIT_LINE, NULL, sheet, i, &rect, point) != 0;
        } else {
            hit = IsPickedByAnchors(object->type) && AnchorInsideObject(anchor, object);
        }
        if (!hit) continue;
        // A group box yields to the controls it holds.
        if (object->type != OT_GROUP_BOX) return i;
        groupBox = i;
    }
    return groupBox;
}

int ToggleObjectSelection(GridBody* grid, int index)
{
    if (!grid || index < 0 || index >= grid->objectCount) return 0;
    if (grid->objects[index].placement == 1 || (grid->viewFlags & SVF_PROTECTED)) return 0;
    if (grid->selectedObject == index) {
        RedrawObject(index);
        grid->selectedObject = -1;
        InvalidateSelection();
    } else {
        SelectDrawingObject(grid, index);
    }
    return 1;
}

void SelectDrawingObject(GridBody* grid, int index)
{
    if (grid->selectedObject < 0) InvalidateSelection();
    else RedrawObject(grid->selectedObject);
    grid->selectedObject = index;
    RedrawObject(index);
}
