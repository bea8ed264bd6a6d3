// The drags of drawing objects: moving and resizing the selected object by
// its handles, and drawing a new object or form control with a rubber band
// after Insert > Drawing Objects or Insert > Controls armed the mode.
#include "window/drag_operations.h"
#include "window/main_window.h"
#include "window/selection.h"
#include "commands/commands.h"
#include "objects/controls.h"
#include "resources/resource_ids.h"
#include "workbook/cells.h"
#include "workbook/drawing_objects.h"
#include "workbook/screen_invalidation.h"
#include "workbook/workbooks.h"

#include <string.h>

// Turns mouse input on the active sheet into changes of its drawing objects. A move or a resize
// runs as Begin, Drag and End: Begin saves the object's place and captures the mouse, the Drag
// steps shift it through MoveObjectAnchors, and End pushes one undo record. A new object is armed
// by BeginDrawObject, started by PressWhileDrawArmed, stretched by UpdateRubberBand and built by
// CreateObjectFromDrag. The steps share DragState, RubberBand and the sheet's selectedObject, so
// they must run in that order. CancelObjectDrag puts the saved place back or erases the band.
static GridBody* Grid()
{
    return SheetGrid(GetActiveSheetIndex());
}

// Returns a pointer into the sheet's own object array, so writes through it change the sheet. An
// index of -1, or one past the end, gives NULL, which callers must check.
static DrawingObject* SelectedObject()
{
    GridBody* grid = Grid();
    if (!grid || grid->selectedObject < 0 || grid->selectedObject >= grid->objectCount) return NULL;
    return &grid->objects[grid->selectedObject];
}

static void MarkModified()
{
    Workbook* book = CurrentWorkbook();
    if (book) book->modified = 1;
}

static void ReleaseObjectCapture()
{
    if (GetCapture() == MainChildWindows.main) ReleaseCapture();
}

// The selected object as the drag found it, put back when the drag is cancelled.
static void RememberSelectedObject()
{
    const DrawingObject* object = SelectedObject();
    if (!object) return;
    // The saved place serves both the undo record and a cancel; the saved rectangle is for the
    // cancel alone.
    GetObjectPlace(object, &DragState.savedPlace);
    DragState.savedRect = object->rect;
}

// One undo record of the type for the selected object when the drag changed it.
static void PushDragUndo(int type)
{
    const DrawingObject* object = SelectedObject();
    if (!object) return;
    ObjectPlace now;
    GetObjectPlace(object, &now);
    const ObjectPlace& was = DragState.savedPlace;
    if (memcmp(&now.topLeft, &was.topLeft, sizeof now.topLeft) == 0 &&
        memcmp(&now.bottomRight, &was.bottomRight, sizeof now.bottomRight) == 0 &&
        now.lineDirection == was.lineDirection && now.page == was.page)
        return;
    // The record holds the place from before the drag. A drag that ends where it began has
    // returned above and adds no undo step.
    PushObjectUndo(type, GetActiveSheetIndex(), Grid()->selectedObject, &DragState.savedPlace);
}

// Shifts each edge by its own pixel distance: a move passes equal pairs, a resize passes 0 for the
// edges that stay. Returns 0 with nothing changed for a bad index, or when the left or top edge
// would go negative, as with rect.left 12 and left -20.
int MoveObjectAnchors(int index, int left, int top, int right, int bottom)
{
    GridBody* grid = Grid();
    if (!grid || index < 0 || index >= grid->objectCount) return 0;
    DrawingObject* object = &grid->objects[index];
    if (object->rect.left + left < 0 || object->rect.top + top < 0) return 0;
    int sheet = GetActiveSheetIndex();
    MoveAnchorByColumns(sheet, &object->topLeft, left);
    MoveAnchorByColumns(sheet, &object->bottomRight, right);
    MoveAnchorByRows(sheet, &object->topLeft, top);
    MoveAnchorByRows(sheet, &object->bottomRight, bottom);
    // The rectangle takes the same pixel distances as the anchors, so the two descriptions of the
    // place stay in step.
    object->rect.left += left;
    object->rect.top += top;
    object->rect.right += right;
    object->rect.bottom += bottom;
    MarkModified();
    return 1;
}

void BeginObjectMove(POINT pointer)
{
    DragState.moveActive = 1;
    DragState.moveStart = pointer;
    RememberSelectedObject();
    if (MainChildWindows.main) SetCapture(MainChildWindows.main);
}

void DragObjectMove(POINT pointer)
{
    DrawingObject* object = SelectedObject();
    if (!object) return;
    int dx = pointer.x - DragState.moveStart.x, dy = pointer.y - DragState.moveStart.y;
    // The sheet's left and top edges stop the object.
    if (object->rect.left + dx < 0) dx = -object->rect.left;
    if (object->rect.top + dy < 0) dy = -object->rect.top;
    if (dx == 0 && dy == 0) return;
    int index = Grid()->selectedObject;
    // Redrawn on both sides of the change, so that the place the object leaves is repainted as
    // well as the new one.
    RedrawObject(index);
    // Each step is measured from the last pointer position that moved the object, not from the
    // start of the drag. A refused move keeps the old reference point.
    if (MoveObjectAnchors(index, dx, dy, dx, dy)) DragState.moveStart = pointer;
    RedrawObject(index);
}

void EndObjectMove()
{
    if (DragState.moveActive) PushDragUndo(UNDO_MOVE_OBJECT);
    // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED, and a
    // CancelObjectDrag run in answer would put the old place back if the flag were still set.
    DragState.moveActive = 0;
    ReleaseObjectCapture();
}

void BeginObjectResize(POINT pointer, int handle)
{
    DragState.resizeActive = 1;
    DragState.resizeStart = pointer;
    DragState.resizeHandle = (uint8_t)handle;
    RememberSelectedObject();
    if (MainChildWindows.main) SetCapture(MainChildWindows.main);
}

// Orders two positions on one axis: by column or row first, then by the offset inside it. Equal
// positions are not before each other, so an object shrunk to nothing does not flip.
static int AnchorBefore(uint16_t line, uint16_t offset, uint16_t otherLine, uint16_t otherOffset)
{
    return line < otherLine || (line == otherLine && offset < otherOffset);
}

void DragObjectResize(POINT pointer)
{
    DrawingObject* object = SelectedObject();
    if (!object) return;
    int dx = pointer.x - DragState.resizeStart.x, dy = pointer.y - DragState.resizeStart.y;
    if (dx == 0 && dy == 0) return;
    int h = DragState.resizeHandle;
    // Handles 1 to 3 run along the top from left to right, 4 and 5 are the left and right sides,
    // and 6 to 8 run along the bottom. Handle 3 dragged by dx 10 and dy -5 gives right 10 and top
    // -5, with left and bottom 0.
    int left = (h == 1 || h == 4 || h == 6) ? dx : 0, top = (h >= 1 && h <= 3) ? dy : 0;
    int right = (h == 3 || h == 5 || h == 8) ? dx : 0, bottom = (h >= 6 && h <= 8) ? dy : 0;
    int index = Grid()->selectedObject;
    RedrawObject(index);
    if (!MoveObjectAnchors(index, left, top, right, bottom)) return;
    int lineLike = object->type == OT_LINE || (object->type == OT_AUTOSHAPE && object->shapeType == ST_LINE);
    ObjectAnchor& a = object->topLeft;
    ObjectAnchor& b = object->bottomRight;
    // Past the opposite edge the object flips and the handle becomes the mirrored one.
    if (AnchorBefore(b.column, b.xOffset, a.column, a.xOffset)) {
        // A line also has to keep its slant: the exchange of left and right turns direction 0 into
        // 1 and 3 into 2, and back.
        if (lineLike) object->lineDirection ^= 1;
        // Only the column half of the anchors is exchanged here; the row half has its own test
        // below, since a drag may cross one edge and not the other.
        ObjectAnchor swapped = a;
        a.column = b.column, a.xOffset = b.xOffset;
        b.column = swapped.column, b.xOffset = swapped.xOffset;
        LONG edge = object->rect.left;
        object->rect.left = object->rect.right, object->rect.right = edge;
        static const uint8_t mirrored[9] = {0, 3, 2, 1, 5, 4, 8, 7, 6};
        DragState.resizeHandle = mirrored[h];
    }
    // Read again because the horizontal flip may have changed the handle. Handle 8 dragged past
    // both edges becomes 6 above and then 1 here; with the old value it would end as 3.
    h = DragState.resizeHandle;
    if (AnchorBefore(b.row, b.yOffset, a.row, a.yOffset)) {
        // Exchanging top and bottom turns direction 0 into 3 and 1 into 2, and back, which is what
        // the XOR with 3 does.
        if (lineLike) object->lineDirection ^= 3;
        ObjectAnchor swapped = a;
        a.row = b.row, a.yOffset = b.yOffset;
        b.row = swapped.row, b.yOffset = swapped.yOffset;
        LONG edge = object->rect.top;
        object->rect.top = object->rect.bottom, object->rect.bottom = edge;
        static const uint8_t flipped[9] = {0, 6, 7, 8, 4, 5, 1, 2, 3};
        DragState.resizeHandle = flipped[h];
    }
    DragState.resizeStart = pointer;
    RedrawObject(index);
    MarkModified();
}

// Besides returning the count, stores it as the object's page. A box 100 pixels high with lines of
// 16 gives (100 - 2) / 16 = 6. Other object types return 0 with page untouched.
int CountListBoxLines()
{
    DrawingObject* object = SelectedObject();
    if (!object || (object->type != OT_LIST_BOX && object->type != OT_DROP_DOWN)) return 0;
    int height = ObjectLineHeight(object);
    int lines = height > 0 ? (object->rect.bottom - object->rect.top - 2) / height : 0;
    if (lines < 0) lines = 0;
    object->page = (uint16_t)lines;
    return lines;
}

void EndObjectResize()
{
    if (DragState.resizeActive) {
        // Must come before PushDragUndo, which compares page too and should see the final line
        // count.
        if (CountListBoxLines()) RedrawObject(Grid()->selectedObject);
        PushDragUndo(UNDO_RESIZE_OBJECT);
    }
    DragState.resizeActive = 0;
    ReleaseObjectCapture();
}

// ---------------------------------------------------------------------------
// New objects
// ---------------------------------------------------------------------------

void BeginDrawObject(int type)
{
    GridBody* grid = Grid();
    if (!grid) return;
    if (grid->selectedObject >= 0) {
        // Redrawn while the index is still known; after the reset to -1 there is no selected
        // object left to name.
        RedrawObject(grid->selectedObject);
        grid->selectedObject = -1;
        InvalidateSelection();
    }
    // Armed means waiting for the press. The band becomes active only in PressWhileDrawArmed, once
    // there is a start cell.
    DragState.newObjectArmed = 1;
    DragState.rubberBandActive = 0;
    DragState.newObjectType = type;
    if (MainChildWindows.main) SetCapture(MainChildWindows.main);
}

// The object types of Insert > Controls (172 to 180) and Insert > Drawing
// Objects (181 to 184), by command id.
static const int32_t InsertedObjectTypes[IDM_DRAWING_LAST - IDM_CONTROL_FIRST + 1] = {
    OT_LABEL, OT_GROUP_BOX, OT_BUTTON, OT_CHECK_BOX, OT_OPTION_BUTTON, OT_LIST_BOX, OT_DROP_DOWN,
    OT_SCROLL_BAR, OT_SPINNER, OT_LINE, OT_RECTANGLE, OT_OVAL, OT_TEXT_BOX,
};

void CmdInsertObject(WPARAM command)
{
    int id = (int)LOWORD(command);
    Sheet* sheet = ActiveSheet();
    // The range check also guards the table below: command 172 reads entry 0, a label, and 181
    // reads entry 9, a line.
    if (id < IDM_CONTROL_FIRST || id > IDM_DRAWING_LAST || !sheet) return;
    if (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO) return;
    BeginDrawObject(InsertedObjectTypes[id - IDM_CONTROL_FIRST]);
}

// Insert > Chart > Object: the chart is drawn like any object, and when the
// drawing ends its series come from the selection the drawing started on.
void CmdInsertChartObject(WPARAM)
{
    Sheet* sheet = ActiveSheet();
    if (!sheet || sheet->kind != SK_WORKSHEET) return;
    BeginDrawObject(OT_CHART);
}

// Gives the band as an ordered rectangle whichever way it was dragged: a start at x 120 and an end
// at x 40 give left 40 and right 120.
static void BandPixels(RECT* out)
{
    int sheet = GetActiveSheetIndex();
    const ObjectAnchor& s = RubberBand.start;
    const ObjectAnchor& e = RubberBand.end;
    int x1 = GetColumnX(sheet, s.column, s.xOffset), x2 = GetColumnX(sheet, e.column, e.xOffset);
    int y1 = GetRowY(sheet, s.row, s.yOffset), y2 = GetRowY(sheet, e.row, e.yOffset);
    SetRect(out, x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1);
}

// Drawing the band twice erases it.
static void DrawRubberBand()
{
    HWND window = MainChildWindows.main;
    if (!window) return;
    RECT rect;
    BandPixels(&rect);
    HDC dc = GetDC(window);
    // XOR with white inverts the pixels under the band, so the same drawing a second time restores
    // them.
    HGDIOBJ pen = SelectObject(dc, GetStockObject(WHITE_PEN));
    POINT none = {0, 0};
    ApplyObjectOpInPanes(DragState.newObjectType == OT_LINE ? OBJECT_OP_XOR_LINE : OBJECT_OP_XOR_RECTANGLE, dc,
                         GetActiveSheetIndex(), -1, &rect, none);
    SelectObject(dc, pen);
    ReleaseDC(window, dc);
}

// Returns 1 when the press started a band. A press outside the cells disarms the mode, releases
// the mouse and returns 0.
int PressWhileDrawArmed(int x, int y)
{
    ObjectAnchor anchor = {};
    if (HitTestSheet(x, y, &anchor, NULL, NULL, NULL) != HIT_CELL) {
        DragState.newObjectArmed = 0;
        ReleaseObjectCapture();
        return 0;
    }
    // Start and end begin equal, and the band is drawn at once, so that the first UpdateRubberBand
    // has a drawing to erase.
    RubberBand.start = RubberBand.end = anchor;
    DragState.rubberBandActive = 1;
    DrawRubberBand();
    if (MainChildWindows.main) SetCapture(MainChildWindows.main);
    return 1;
}

void UpdateRubberBand(int x, int y)
{
    if (!DragState.rubberBandActive) return;
    ObjectAnchor anchor = {};
    if (HitTestSheet(x, y, &anchor, NULL, NULL, NULL) != HIT_CELL) return;
    // The old band must be erased before RubberBand.end changes, or the second drawing would miss
    // the first and leave it on the screen. Off the cells the band keeps its last end.
    DrawRubberBand();
    RubberBand.end = anchor;
    DrawRubberBand();
}

// Two parallel arrays: values[i] belongs to ids[i], and entries from count on are not read. A
// longer list needs both arrays enlarged.
struct ObjectProperties {
    int count;
    uint32_t ids[9];
    uint32_t values[9];
};
static const ObjectProperties FilledShape = {
    5, {191, 385, 447, 448, 511}, {0x00080008, 0x08000041, 0x00110010, 0x08000040, 0x00080008}};
static const ObjectProperties TextBox = {2, {385, 447}, {0x08000040, 0x00110010}};
static const ObjectProperties Button = {
    9, {127, 128, 133, 191, 385, 387, 447, 448, 959},
    {0x01000100, 0x01DA7140, 1, 0x001A0008, 0x08000043, 0x08000043, 0x00110011, 0x08000040, 0x00080000}};
static const ObjectProperties Label = {
    9, {127, 128, 133, 191, 385, 447, 448, 511, 959},
    {0x01000100, 0x01DA7140, 1, 0x001A0008, 0x08000041, 0x00110000, 0x08000040, 0x00080000, 0x00080000}};
static const ObjectProperties GroupBox = {
    8, {127, 128, 133, 191, 447, 448, 511, 959},
    {0x01000100, 0x01DA7140, 1, 0x001A0008, 0x00110000, 0x08000040, 0x00080008, 0x00080000}};

// What a new object of a type starts with.
struct ObjectTemplate {
    int32_t type;
    int32_t placement;
    uint16_t shapeFlags;
    uint16_t shapeType;
    int takesFont;
    uint16_t maximum, increment, page, dropLines;
    const ObjectProperties* properties;
};
static const ObjectTemplate ObjectTemplates[] = {
    // type            placement flags   shape font max    incr page drop properties
    {OT_LINE,           0, 0x6011, 20,  0, 0,     0, 0,  0, NULL},
    {OT_RECTANGLE,      0, 0x6011, 1,   0, 0,     0, 0,  0, &FilledShape},
    {OT_OVAL,           0, 0x6011, 3,   0, 0,     0, 0,  0, &FilledShape},
    {OT_CHART,          0, 0,      201, 0, 0,     0, 0,  0, NULL},
    {OT_TEXT_BOX,       0, 0x6211, 202, 0, 0,     0, 0,  0, &TextBox},
    {OT_BUTTON,         0, 0x4001, 201, 0, 0,     0, 0,  0, &Button},
    {OT_PICTURE,        0, 0x6011, 75,  0, 0,     0, 0,  0, NULL},
    {OT_CHECK_BOX,      2, 0x0011, 201, 1, 0,     0, 0,  0, NULL},
    {OT_OPTION_BUTTON,  2, 0x0011, 201, 1, 0,     0, 0,  0, NULL},
    {OT_LABEL,          0, 0x0011, 201, 1, 0,     0, 0,  0, &Label},
    {OT_SPINNER,        0, 0x6011, 201, 0, 30000, 1, 0,  0, NULL},
    {OT_SCROLL_BAR,     2, 0x6011, 201, 0, 100,   1, 10, 0, NULL},
    {OT_LIST_BOX,       2, 0x2011, 201, 1, 100,   1, 10, 0, NULL},
    {OT_GROUP_BOX,      2, 0x4011, 201, 1, 0,     0, 0,  0, &GroupBox},
    {OT_DROP_DOWN,      2, 0x2011, 201, 1, 100,   1, 10, 8, NULL},
    {OT_COMMENT,        0, 0x4011, 202, 0, 0,     0, 0,  0, NULL},
};

// 1 when the template's fields are set; 0 when a property could not be stored.
static int FillObjectTemplate(DrawingObject* object)
{
    for (const ObjectTemplate& t : ObjectTemplates) {
        if (t.type != object->type) continue;
        object->placement = t.placement;
        object->shapeFlags = t.shapeFlags;
        object->shapeType = t.shapeType;
        // Types that take no font keep the 0 that CreateObjectFromDrag cleared the object to.
        if (t.takesFont) object->font = (uint16_t)GetObjectFontIndex();
        object->maximum = t.maximum;
        object->increment = t.increment;
        object->page = t.page;
        object->dropLines = t.dropLines;
        if (object->type == OT_SCROLL_BAR)
            object->horizontal = object->rect.right - object->rect.left > object->rect.bottom - object->rect.top;
        if (object->type == OT_CHART) InitChartRecord(&object->chart);
        for (int i = 0; t.properties && i < t.properties->count; i++)
            if (!SetObjectProperty(object, t.properties->ids[i], t.properties->values[i])) return 0;
        return 1;
    }
    // A type without a row is no failure: the object goes on with its cleared fields.
    return 1;
}

// Ends the drawing mode in every case, and adds an object only when a band was active and a sheet
// body exists. The band is erased first, while its corners and type are still those it was drawn
// with.
void CreateObjectFromDrag()
{
    int banded = DragState.rubberBandActive;
    if (banded) DrawRubberBand();
    DragState.rubberBandActive = 0;
    DragState.newObjectArmed = 0;
    ReleaseObjectCapture();
    GridBody* grid = Grid();
    if (!banded || !grid) return;
    int sheet = GetActiveSheetIndex();
    DrawingObject object;
    memset(&object, 0, sizeof object);
    object.type = DragState.newObjectType;
    const ObjectAnchor& s = RubberBand.start;
    const ObjectAnchor& e = RubberBand.end;
    // Equal positions count as the start being above or left, so a plain click gives a line
    // direction 0.
    int startAbove = !AnchorBefore(e.row, e.yOffset, s.row, s.yOffset);
    int startLeft = !AnchorBefore(e.column, e.xOffset, s.column, s.xOffset);
    object.topLeft = {startLeft ? s.column : e.column, startLeft ? s.xOffset : e.xOffset,
                      startAbove ? s.row : e.row, startAbove ? s.yOffset : e.yOffset};
    object.bottomRight = {startLeft ? e.column : s.column, startLeft ? e.xOffset : s.xOffset,
                          startAbove ? e.row : s.row, startAbove ? e.yOffset : s.yOffset};
    // The direction tells which corner the line started from: 0 top left, 1 top right, 2 bottom
    // right, 3 bottom left.
    if (object.type == OT_LINE) object.lineDirection = startAbove ? (startLeft ? 0 : 1) : (startLeft ? 3 : 2);
    RECT band;
    BandPixels(&band);
    // A click without a drag makes the object one column wide and one row high.
    if (band.right - band.left < 5) {
        object.topLeft.xOffset = 0;
        // Offset 0 to 1024 spans the whole column, as 0 to 256 spans the whole row below. A band 3
        // pixels wide thus becomes the full column of its left end.
        object.bottomRight = {object.topLeft.column, 1024, object.bottomRight.row, object.bottomRight.yOffset};
    }
    if (band.bottom - band.top < 5) {
        object.topLeft.yOffset = 0;
        object.bottomRight.row = object.topLeft.row;
        object.bottomRight.yOffset = 256;
    }
    object.rect = band;
    if (!FillObjectTemplate(&object)) {
        // Properties stored before the failure belong to this local object and have to be freed
        // here. After a successful append they are left to the stored object.
        FreeObjectParts(&object);
        return;
    }
    int index = AppendDrawingObject(sheet, &object, OBJECT_COMPUTE_RECT);
    if (index < 0) {
        FreeObjectParts(&object);
        return;
    }
    // Decided again from the stored rectangle, because the template saw only the band: a click
    // gives a band of 0 by 0, while the object covers a whole cell.
    if (grid->objects[index].type == OT_SCROLL_BAR) {
        const RECT& r = grid->objects[index].rect;
        grid->objects[index].horizontal = r.right - r.left > r.bottom - r.top;
    }
    grid->selectedObject = index;
    MarkModified();
    InvalidateGridArea();
    if (grid->objects[index].type == OT_CHART) InitChartFromSelection(&grid->objects[index].chart, sheet);
    PushObjectUndo(UNDO_DRAW_OBJECT, sheet, index, NULL);
}

// A drag that lost the mouse leaves the object as it was before the drag.
void CancelObjectDrag()
{
    if (DragState.moveActive || DragState.resizeActive) {
        DrawingObject* object = SelectedObject();
        if (object) {
            RedrawObject(Grid()->selectedObject);
            // Anchors, rectangle and line direction go back together, as a flip may have changed
            // them all. The page needs no restoring, since it is counted only when a resize ends.
            object->topLeft = DragState.savedPlace.topLeft;
            object->bottomRight = DragState.savedPlace.bottomRight;
            object->rect = DragState.savedRect;
            object->lineDirection = DragState.savedPlace.lineDirection;
            RedrawObject(Grid()->selectedObject);
        }
    }
    if (DragState.rubberBandActive) DrawRubberBand();
    DragState.moveActive = 0;
    DragState.resizeActive = 0;
    DragState.rubberBandActive = 0;
    DragState.newObjectArmed = 0;
}
