// Drawing-object records: the sorted OfficeArt property list, its readers for
// line and fill, and the exact arc tangent shared with the shape renderers and
// the angle functions. Invariant of the property list: sorted by the low 12
// bits of the id (the property number), no two entries with the same number.
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/drawing_objects.h"
#include "workbook/services.h"

#include <math.h>
#include <string.h>

// The property number of an id: the OfficeArt flag bits above 12 are not part of it.
static uint32_t PropertyNumber(uint32_t id)
{
    return id & 0xFFF;
}

// 1 for the properties whose values are owned blocks.
static int IsBlockProperty(uint32_t number)
{
    return number == OP_VERTICES || number == OP_SEGMENT_INFO;
}

int GetShapeProperty(const DrawingObject* object, uint32_t number, uint32_t* value)
{
    number = PropertyNumber(number);
    for (int i = 0; i < object->propertyCount; i++) {
        if (PropertyNumber(object->properties[i].id) == number) {
            *value = object->properties[i].value;
            return 1;
        }
    }
    *value = 0;
    return 0;
}

int SetObjectProperty(DrawingObject* object, uint32_t id, uint32_t value)
{
    uint32_t number = PropertyNumber(id);
    int at = 0;
    while (at < object->propertyCount && PropertyNumber(object->properties[at].id) <= number) {
        ObjectProperty* entry = &object->properties[at];
        if (PropertyNumber(entry->id) == number) {
            // The object owns its vertex and segment blocks: a new block replaces the old one.
            if (IsBlockProperty(number) && entry->value != value) {
                void* old = (void*)(uintptr_t)entry->value;
                FreeAndNull(&old);
            }
            entry->value = value;
            return 1;
        }
        at++;
    }
    ObjectProperty* grown = object->properties;
    if (!ReallocOrComplain(&grown, (size_t)(object->propertyCount + 1) * sizeof(ObjectProperty))) return 0;
    memmove(&grown[at + 1], &grown[at], (size_t)(object->propertyCount - at) * sizeof(ObjectProperty));
    grown[at].id = id;
    grown[at].value = value;
    object->properties = grown;
    object->propertyCount++;
    return 1;
}

int ClampObjectArrayBlock(uint8_t* block, uint32_t length)
{
    if (!block || length < 6) return 0;
    uint16_t count, elementSize;
    memcpy(&count, block, 2);
    memcpy(&elementSize, block + 4, 2);
    if (elementSize == 0xFFF0) elementSize = 4;
    if (elementSize != 4) return 0;
    uint32_t room = (length - 6) / elementSize;
    if (count > room) {
        count = (uint16_t)room;
        memcpy(block, &count, 2);
    }
    return 1;
}

// 1 when the "shown" bit equals its "use" bit 16 places higher, or the property is absent.
static int IsStyleBitOn(const DrawingObject* object, uint32_t number, int bit)
{
    uint32_t flags;
    if (!GetShapeProperty(object, number, &flags)) return 1;
    return ((flags >> bit) & 1) == ((flags >> (bit + 16)) & 1);
}

int IsObjectLineOn(const DrawingObject* object)
{
    return IsStyleBitOn(object, OP_LINE_FLAGS, 3);
}

int GetObjectLineColor(const DrawingObject* object)
{
    uint32_t colour;
    return GetShapeProperty(object, OP_LINE_COLOUR, &colour) ? (int)(colour & 0xFF) : 64;
}

int IsObjectFillOn(const DrawingObject* object)
{
    return IsStyleBitOn(object, OP_FILL_FLAGS, 4);
}

int GetObjectFillColor(const DrawingObject* object)
{
    uint32_t colour;
    return GetShapeProperty(object, OP_FILL_COLOUR, &colour) ? (int)(colour & 0xFF) : 65;
}

double ComputeAtan2(double y, double x)
{
    static const double Pi = 3.14159265358979323846;
    if (x != 0) {
        if (y != 0) return atan2(y, x);
        return x > 0 ? 0.0 : Pi;
    }
    return y > 0 ? Pi / 2 : -Pi / 2;
}

// ---------------------------------------------------------------------------
// Anchors and rectangles
// ---------------------------------------------------------------------------

enum { LAST_SHEET_COLUMN = 255, LAST_SHEET_ROW = 65535, LIST_ARROW_WIDTH = 16 };

// Moves (index, offset in 1/unit of the cell) by d pixels along one axis.
// A walk that would leave the sheet stops at its first or last cell; a cell of
// no size takes offset 0.
static void MoveAnchorAlong(int sheet, int (*pixels)(int, int), int last, int unit, uint16_t* index, uint16_t* offset,
                            int d)
{
    if (d == 0) return;
    int i = *index;
    d += MulDiv(pixels(sheet, i), *offset, unit);
    while (d < 0) {
        if (i == 0) {
            d = 0;
            break;
        }
        i--;
        d += pixels(sheet, i);
    }
    while (pixels(sheet, i) < d) {
        if (i >= last) {
            d = pixels(sheet, i);
            break;
        }
        d -= pixels(sheet, i);
        i++;
    }
    int size = pixels(sheet, i);
    *index = (uint16_t)i;
    *offset = (uint16_t)(size > 0 ? MulDiv(d, unit, size) : 0);
}

void MoveAnchorByColumns(int sheet, ObjectAnchor* anchor, int distance)
{
    MoveAnchorAlong(sheet, GetColumnPixelWidth, LAST_SHEET_COLUMN, 1024, &anchor->column, &anchor->xOffset, distance);
}

void MoveAnchorByRows(int sheet, ObjectAnchor* anchor, int distance)
{
    MoveAnchorAlong(sheet, GetRowPixelHeight, LAST_SHEET_ROW, 256, &anchor->row, &anchor->yOffset, distance);
}

void ComputeObjectRect(int sheet, int index)
{
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return;
    DrawingObject* object = &grid->objects[index];
    int listArrow = index == grid->listArrowObject;
    if (listArrow) {
        // The arrow box sits just right of its cell.
        object->bottomRight.column = (uint16_t)(object->topLeft.column + 1);
        object->bottomRight.xOffset = 0;
    }
    RECT* r = &object->rect;
    r->left = GetColumnX(sheet, object->topLeft.column, object->topLeft.xOffset);
    r->top = GetRowY(sheet, object->topLeft.row, object->topLeft.yOffset);
    r->right = GetColumnX(sheet, object->bottomRight.column, object->bottomRight.xOffset);
    r->bottom = GetRowY(sheet, object->bottomRight.row, object->bottomRight.yOffset);
    if (listArrow) {
        MoveAnchorByColumns(sheet, &object->bottomRight, LIST_ARROW_WIDTH);
        r->right += LIST_ARROW_WIDTH;
    }
    r->right++;
    r->bottom++;
}

// The bottom-right anchor rebuilt from the top-left one and the rectangle's pixel size.
static void DeriveBottomRightAnchor(int sheet, DrawingObject* object)
{
    object->bottomRight = object->topLeft;
    MoveAnchorByColumns(sheet, &object->bottomRight, object->rect.right - object->rect.left - 1);
    MoveAnchorByRows(sheet, &object->bottomRight, object->rect.bottom - object->rect.top - 1);
}

int UpdateObjectRects(int sheet)
{
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return 0;
    for (int i = 0; i < grid->objectCount; i++) {
        DrawingObject* object = &grid->objects[i];
        switch (object->placement) {
        case 0:
        case 1:
            ComputeObjectRect(sheet, i);
            break;
        case 2:
            // Keeps its pixel size and follows its top-left cell.
            DeriveBottomRightAnchor(sheet, object);
            ComputeObjectRect(sheet, i);
            break;
        case 3:
            // Keeps its pixel position and size; the anchors follow.
            object->topLeft = ObjectAnchor{0, 0, 0, 0};
            MoveAnchorByColumns(sheet, &object->topLeft, object->rect.left);
            MoveAnchorByRows(sheet, &object->topLeft, object->rect.top);
            DeriveBottomRightAnchor(sheet, object);
            break;
        default:
            break;
        }
    }
    return grid->objectCount;
}

int RecomputeActiveSheetObjectRects()
{
    Workbook* book = CurrentWorkbook();
    if (!book) return 0;
    GridBody* grid = SheetGrid(book->activeSheet);
    if (!grid) return 0;
    for (int i = 0; i < grid->objectCount; i++) ComputeObjectRect(book->activeSheet, i);
    return grid->objectCount;
}

int AppendDrawingObject(int sheet, const DrawingObject* object, ObjectRectFlag rect)
{
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return -1;
    DrawingObject* grown = grid->objects;
    if (!ReallocOrComplain(&grown, (size_t)(grid->objectCount + 1) * sizeof(DrawingObject))) return -1;
    grid->objects = grown;
    int index = grid->objectCount;
    grown[index] = *object;
    grid->objectCount++;
    if (rect == OBJECT_COMPUTE_RECT) ComputeObjectRect(sheet, index);
    return index;
}

// ---------------------------------------------------------------------------
// Comments
// ---------------------------------------------------------------------------

// The OfficeArt properties of a comment box: its text link, a yellow fill and
// back colour, fill and shadow styles and the group flags.
static const ObjectProperty CommentProperties[] = {
    {OP_TEXT_ID, 0x01DA78CC},
    {OP_TEXT_FLAGS, 0x00080008},
    {OP_GEOMETRY_158, 0},
    {OP_FILL_COLOUR, 0x08000050},
    {OP_FILL_BACK_COLOUR, 0x08000050},
    {OP_FILL_FLAGS, 0x00110010},
    {OP_SHADOW_COLOUR, 0},
    {OP_SHADOW_FLAGS, 0x00030003},
    {OP_GROUP_FLAGS, 0x000A0002},
};

// Pixels between two anchors along the columns or the rows.
static int AnchorSpanX(int sheet, const ObjectAnchor* a, const ObjectAnchor* b)
{
    return GetColumnX(sheet, b->column, b->xOffset) - GetColumnX(sheet, a->column, a->xOffset);
}

static int AnchorSpanY(int sheet, const ObjectAnchor* a, const ObjectAnchor* b)
{
    return GetRowY(sheet, b->row, b->yOffset) - GetRowY(sheet, a->row, a->yOffset);
}

void PlaceCommentObject(int sheet, DrawingObject* object, int width, int height)
{
    // One column to the right of the cell, from its row; where the sheet ends
    // before the box does, the box goes to the left of the cell or up from the
    // sheet's last row instead, so that it always lies inside the sheet.
    ObjectAnchor topLeft = {(uint16_t)(object->commentColumn < LAST_SHEET_COLUMN ? object->commentColumn + 1
                                                                                  : LAST_SHEET_COLUMN),
                            0, object->commentRow, 0};
    ObjectAnchor bottomRight = topLeft;
    MoveAnchorByColumns(sheet, &bottomRight, width);
    MoveAnchorByRows(sheet, &bottomRight, height);
    if ((object->commentColumn >= LAST_SHEET_COLUMN || AnchorSpanX(sheet, &topLeft, &bottomRight) < width) &&
        object->commentColumn > 0) {
        bottomRight.column = object->commentColumn;
        bottomRight.xOffset = 0;
        topLeft.column = object->commentColumn;
        topLeft.xOffset = 0;
        MoveAnchorByColumns(sheet, &topLeft, -width);
    }
    if (AnchorSpanY(sheet, &topLeft, &bottomRight) < height) {
        bottomRight.row = LAST_SHEET_ROW;
        bottomRight.yOffset = 255;
        topLeft.row = LAST_SHEET_ROW;
        topLeft.yOffset = 255;
        MoveAnchorByRows(sheet, &topLeft, -height);
    }
    object->topLeft = topLeft;
    object->bottomRight = bottomRight;
}

enum { ARROW_PLACEMENT = 1, ARROW_SHAPE_FLAGS = 0x2101 };

// The OfficeArt properties of a cell's arrow.
static const struct {
    uint32_t id;
    uint32_t value;
} CellArrowProperties[] = {
    // id    value
    {127,    0x01040104},
    {191,    0x00080008},
    {447,    0x00010000},
    {511,    0x00080000},
    {959,    0x000A0000},
};

int AppendCellArrowObject(int sheet, int row, int column)
{
    DrawingObject arrow;
    memset(&arrow, 0, sizeof arrow);
    arrow.placement = ARROW_PLACEMENT;
    arrow.type = OT_DROP_DOWN;
    arrow.topLeft = {(uint16_t)column, 0, (uint16_t)row, 0};
    arrow.bottomRight = {(uint16_t)(column + 1), 0, (uint16_t)(row + 1), 0};
    arrow.font = (uint16_t)GetObjectFontIndex();
    arrow.maximum = 100;
    arrow.increment = 1;
    arrow.page = 10;
    arrow.selectedItem = 1;
    arrow.dropLines = 8;
    arrow.shapeFlags = ARROW_SHAPE_FLAGS;
    for (const auto& property : CellArrowProperties) {
        if (!SetObjectProperty(&arrow, property.id, property.value)) {
            FreeObjectParts(&arrow);
            return -1;
        }
    }
    int index = AppendDrawingObject(sheet, &arrow, OBJECT_COMPUTE_RECT);
    if (index < 0) FreeObjectParts(&arrow);
    return index;
}

void MoveCommentAnchor(int sheet, int object, int row, int column)
{
    GridBody* grid = SheetGrid(sheet);
    if (!grid || object < 0 || object >= grid->objectCount) return;
    DrawingObject* comment = &grid->objects[object];
    int width = comment->rect.right - comment->rect.left - 1;
    int height = comment->rect.bottom - comment->rect.top - 1;
    comment->commentRow = (uint16_t)row;
    comment->commentColumn = (uint8_t)column;
    PlaceCommentObject(sheet, comment, width, height);
    ComputeObjectRect(sheet, object);
}

int CreateCommentObject(int sheet, DrawingObject* object)
{
    object->type = OT_COMMENT;
    object->placement = 3;
    UpdateGridMetrics();
    // Fifteen character widths by five standard rows.
    PlaceCommentObject(sheet, object, MulDiv(GridMetrics.charWidth, 15 * 256, 256),
                       5 * MulDiv(STANDARD_ROW_HEIGHT, GridMetrics.pixelsPerInchY, 1440));
    for (const ObjectProperty& property : CommentProperties) {
        if (!SetObjectProperty(object, property.id, property.value)) return -1;
    }
    object->shapeType = ST_TEXT_BOX;
    return AppendDrawingObject(sheet, object, OBJECT_COMPUTE_RECT);
}

void GetActiveCellOrMergeStart(const GridBody* grid, CellAddress* out)
{
    int merged = FindMergedRange(grid, grid->activeCell.row, grid->activeCell.column);
    if (merged < 0) {
        *out = grid->activeCell;
        return;
    }
    out->row = grid->merged[merged].firstRow;
    out->column = grid->merged[merged].firstColumn;
}
