// Drawing objects of Excel 95 sheets: each is one OBJ record of a fixed
// common part and a part by type; a picture's pixels follow in IMDATA, a
// polygon's points in COORDLIST, a chart's records in its own substream; a
// comment is a NOTE holding its text. Other files call ReadObjRecord5,
// ReadPictureDataRecord5, ReadCoordinateListRecord5, ReadNoteRecord5 and
// WriteSheetObjects5. Fill and line fields become OfficeArt properties.
#include "files/workbook_file.h"
#include "files/files.h"
#include "workbook/workbook.h"
#include "workbook/workbooks.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "workbook/drawing_objects.h"
#include "workbook/services.h"
#include "workbook/byte_order.h"

#include <string.h>
#include <wchar.h>

// Loads and saves the drawing objects of a BIFF5 sheet. ReadObjRecord5 decodes the common part of
// an OBJ, leaves the rest to ReadObjTypePart5 and hands the result to FinishLoadedObject. Picture
// data, polygon points and continued comment text name no object, so LastSheetObject ties them to
// the newest object of the active sheet, which makes record order matter. WriteSheetObjects5
// numbers the objects, builds each OBJ by offset in one static buffer, puts picture data or a
// chart directly behind it, and writes comments in a second pass. The record readers return 1 for
// damaged input they pass over and 0 when memory or a called step fails.
enum {
    // The reader passes over a shorter OBJ; the writer starts the part by type at this offset.
    OBJ5_COMMON_BYTES = 34,
    OBJ5_BUFFER_BYTES = 1024,
    // The limit counts picture bytes alone: the IMDATA record has 8 more bytes of its own in
    // front.
    IMDATA_PART_BYTES = 2068,
    IMDATA_METAFILE = 2,
    IMDATA_BITMAP = 9,
    SHAPE_PICTURE_FRAME = 75,
    SHAPE_HOST_CONTROL5 = 201,
};

// The OBJ being read: its body and length.
struct Obj5Reading {
    // Points into BiffRecord's body and is not owned, so nothing here frees it.
    const uint8_t* body;
    uint32_t length;
};

// A read past the end gives 0, so a record cut short loads with zero fields instead of failing.
// Both bytes must lie inside: with a length of 35, offset 34 gives 0 although one byte is there.
static uint16_t ObjU16(const Obj5Reading* r, uint32_t at)
{
    return at + 2 <= r->length ? LoadU16(r->body + at) : 0;
}

static uint8_t ObjU8(const Obj5Reading* r, uint32_t at)
{
    return at < r->length ? r->body[at] : 0;
}

// The macro at a fixed position, its size the u16 at offset 26: the position
// after it. 0 after the out-of-memory box.
static uint32_t ReadObjectMacro5(DrawingObject* object, const Obj5Reading* r, uint32_t at, int* ok)
{
    uint32_t size = ObjU16(r, 26);
    // The field is a u16 token length, 4 bytes that are passed over, then the tokens, hence the 6.
    if (size && at + 6 <= r->length) {
        int available = (int)(r->length - at - 6);
        // Limits the tokens to the field as well as to the record. For a size below 6 the unsigned
        // subtraction wraps, and the second test keeps that result from being used.
        if (size - 6 < (uint32_t)available && size >= 6) available = (int)size - 6;
        *ok = SetObjectFormulaText(&object->macro, r->body + at + 6, ObjU16(r, at), available, FORMULA_BIFF5);
    }
    // Moves by the stated size even when no macro was taken, so the caller finds the text behind
    // it: a size of 12 at offset 70 gives 82.
    return at + size;
}

// A formula field of a control's variable part (u16 size, then the formula):
// the position after it.
static uint32_t ReadObjectFormula5(WCHAR** slot, const Obj5Reading* r, uint32_t at, int* ok)
{
    uint32_t size = ObjU16(r, at);
    // The size word comes first here, so the tokens start 8 bytes in, not 6 as in the fixed macro
    // field.
    if (size && at + 8 <= r->length) {
        int available = (int)(r->length - at - 8);
        if (size >= 6 && (int)size - 6 < available) available = (int)size - 6;
        // After one failure the later formulas of a chain are not set, but the position still
        // advances, so callers can read several fields and test ok once.
        if (*ok) *ok = SetObjectFormulaText(slot, r->body + at + 8, ObjU16(r, at + 2), available, FORMULA_BIFF5);
    }
    // The size does not count its own two bytes: a size of 10 at offset 64 leads to 76.
    return at + size + 2;
}

// n code-page bytes at the position as the object's text: the position
// after them, rounded up to even.
static uint32_t ReadCodePageText(DrawingObject* object, const Obj5Reading* r, uint32_t n, uint32_t at, int* ok)
{
    // A start past the record leaves the object's text as it was and is no failure.
    if (at >= r->length) return at + n + (n & 1);
    // The count comes from the file, so it is cut to the bytes the record really holds.
    if (n > r->length - at) n = r->length - at;
    WCHAR* text;
    if (!AllocOrComplain(&text, (size_t)(n + 1) * sizeof(WCHAR))) {
        *ok = 0;
        return at;
    }
    WidenCodePageText(r->body + at, (int)n, text, (int)n + 1);
    FreeAndNull(&object->text);
    object->text = text;
    return at + n + (n & 1);
}

// Line colour and line shown, from the colour byte and the style byte.
static int SetLineProperties5(DrawingObject* object, uint8_t colour, uint8_t style)
{
    // The colour byte is a palette index, marked as such by the 0x08000000 in the OfficeArt
    // colour. In the flags, the high half says which bit is being set and the low half gives its
    // value, so a style of 0xFF stores an explicit "no line" rather than leaving the default.
    return SetObjectProperty(object, OP_LINE_COLOUR, 0x08000000u + colour) &&
           SetObjectProperty(object, OP_LINE_FLAGS, style != 0xFF ? 0x00080008 : 0x00080000);
}

// The arrowheads of a line from the low four bits of its arrow options.
static int SetLineArrows5(DrawingObject* object, int code)
{
    // Indexed by the arrow code; LineArrowOptions5 does the reverse. Code 1 gives an end arrowhead
    // of 5 alone, code 4 gives 1 at both ends.
    static const struct {
        uint8_t start;
        uint8_t end;
    } arrows[5] = {{0, 0}, {0, 5}, {0, 1}, {5, 5}, {1, 1}};
    // Code 0 and codes outside the table set no arrowhead and still count as success.
    if (code < 1 || code > 4) return 1;
    if (arrows[code].start && !SetObjectProperty(object, OP_LINE_START_ARROWHEAD, arrows[code].start)) return 0;
    return SetObjectProperty(object, OP_LINE_END_ARROWHEAD, arrows[code].end);
}

// The six values of a spinner, scroll bar, list box or drop-down from offset 48.
static void ReadScrollValues5(DrawingObject* object, const Obj5Reading* r)
{
    uint16_t* fields[6] = {&object->value, &object->minimum, &object->maximum,
                           &object->increment, &object->page, &object->horizontal};
    for (int i = 0; i < 6; i++) *fields[i] = ObjU16(r, 48 + 2 * (uint32_t)i);
}

// Reads the part of the OBJ by type: 1; 0 after the out-of-memory box.
static int ReadObjTypePart5(DrawingObject* object, const Obj5Reading* r)
{
    int ok = 1;
    uint32_t name = ObjU16(r, 30);
    // The name takes a length byte and its characters, padded to even: names of 4 and of 5 bytes
    // both move the following fields by 6. Without a name there is no length byte either, and the
    // shift is 0.
    uint32_t shift = name ? (name + 2) & ~1u : 0;
    uint32_t at;
    switch (object->type) {
    case OT_LINE:
        ReadObjectMacro5(object, r, 42, &ok);
        if (!ok || !SetLineProperties5(object, ObjU8(r, 34), ObjU8(r, 35)) ||
            !SetLineArrows5(object, ObjU8(r, 38) & 0x0F)) {
            return 0;
        }
        object->lineDirection = ObjU8(r, 40) & 3;
        object->shapeType = ST_LINE;
        return 1;
    case OT_RECTANGLE:
    case OT_OVAL:
    case OT_TEXT_BOX:
        if (!SetObjectProperty(object, OP_FILL_COLOUR, 0x08000000u + ObjU8(r, 35)) ||
            !SetObjectProperty(object, OP_FILL_FLAGS, ObjU8(r, 36) ? 0x00110010 : 0x00110000) ||
            !SetLineProperties5(object, ObjU8(r, 38), ObjU8(r, 39))) {
            return 0;
        }
        // A text box shares these fill and line bytes, but its macro lies at 70, not 44, so it
        // goes on to the code shared with buttons and labels.
        if (object->type == OT_TEXT_BOX) break;
        ReadObjectMacro5(object, r, 44, &ok);
        object->shapeType = object->type == OT_RECTANGLE ? ST_RECTANGLE : ST_ELLIPSE;
        return ok;
    case OT_CHART:
        // A chart substream cut short ends the sheet's reading by itself.
        return ReadEmbeddedChart(object) >= 0;
    case OT_PICTURE:
        ReadObjectMacro5(object, r, 60, &ok);
        object->shapeType = SHAPE_PICTURE_FRAME;
        return ok;
    case OT_POLYGON:
        // The type is changed here because ReadCoordinateListRecord5 looks for an autoshape when
        // the points arrive; with the polygon type left in place they would be dropped.
        object->type = OT_AUTOSHAPE;
        object->shapeType = ST_FREEFORM;
        return 1;
    case OT_CHECK_BOX:
    case OT_OPTION_BUTTON:
        // The two kinds differ only in the size of the fixed part. Behind it come macro, linked
        // cell, text count, text and value, each found only from the end of the field before, so
        // the calls must keep this order.
        at = (object->type == OT_CHECK_BOX ? 76 : 88) + shift;
        at = ReadObjectFormula5(&object->macro, r, at, &ok);
        at = ReadObjectFormula5(&object->linkedCell, r, at, &ok);
        if (!ok) return 0;
        {
            uint32_t n = ObjU16(r, at);
            at = ReadCodePageText(object, r, n, at + 2, &ok);
        }
        object->value = ObjU8(r, at);
        object->font = (uint16_t)GetObjectFontIndex();
        object->shapeType = SHAPE_HOST_CONTROL5;
        return ok;
    case OT_SPINNER:
    case OT_SCROLL_BAR:
        ReadScrollValues5(object, r);
        at = ReadObjectFormula5(&object->macro, r, 64, &ok);
        ReadObjectFormula5(&object->linkedCell, r, at, &ok);
        object->shapeType = SHAPE_HOST_CONTROL5;
        return ok;
    case OT_LIST_BOX:
    case OT_DROP_DOWN:
        ReadScrollValues5(object, r);
        object->font = LoadedObjectFont(ObjU16(r, 82));
        // The variable part starts later for a drop-down, whose fixed part is 22 bytes longer;
        // PutObjTypePart5 uses the same two offsets.
        at = object->type == OT_LIST_BOX ? 88 : 110;
        at = ReadObjectFormula5(&object->macro, r, at, &ok);
        at = ReadObjectFormula5(&object->linkedCell, r, at, &ok);
        at = ReadObjectFormula5(&object->inputRange, r, at, &ok);
        if (object->type == OT_LIST_BOX) {
            object->itemCount = ObjU16(r, at);
            object->selectedItem = ObjU16(r, at + 2);
        } else {
            // A drop-down's item count, in the word at this position, is not taken over; only the
            // selection and the number of lines are.
            object->selectedItem = ObjU16(r, at + 2);
            object->dropLines = ObjU16(r, at + 10);
        }
        object->shapeType = SHAPE_HOST_CONTROL5;
        return ok;
    case OT_GROUP_BOX:
        at = ReadObjectFormula5(&object->macro, r, 82, &ok);
        if (!ok) return 0;
        {
            uint32_t n = ObjU16(r, at);
            ReadCodePageText(object, r, n, at + 2, &ok);
        }
        object->font = (uint16_t)GetObjectFontIndex();
        object->shapeType = SHAPE_HOST_CONTROL5;
        return ok;
    case OT_BUTTON:
    case OT_LABEL:
        break;
    default:
        return 1;
    }
    // Text box, button and label: macro, text and runs after the fixed part.
    uint32_t runs = object->type == OT_LABEL ? 16 : ObjU16(r, 48);
    if (runs > r->length) runs = r->length;
    // The font of the first run stands for the whole text; later runs are not looked at. Without
    // runs the font word of the fixed part is used.
    uint32_t font = runs ? ObjU16(r, r->length - runs + 2) : ObjU16(r, 50);
    object->font = LoadedObjectFont(font);
    at = ReadObjectMacro5(object, r, 70 + shift, &ok);
    if (!ok) return 0;
    uint32_t n = ObjU16(r, 44);
    // The text may fill only the gap between macro and runs. With a length of 120, runs of 16 and
    // the macro ending at 82, there is room for 22 bytes; when the parts overlap the room is 0 and
    // no text is read.
    uint32_t room = r->length - runs > at ? r->length - runs - at : 0;
    if (n > room) n = room;
    if (n) ReadCodePageText(object, r, n, at, &ok);
    object->shapeType = object->type == OT_TEXT_BOX ? (uint16_t)ST_TEXT_BOX : (uint16_t)SHAPE_HOST_CONTROL5;
    return ok;
}

int ReadObjRecord5()
{
    Obj5Reading r = {BiffRecord.body, BiffRecord.length};
    if (r.length < OBJ5_COMMON_BYTES) return 1;
    DrawingObject object;
    memset(&object, 0, sizeof object);
    object.type = ObjU16(&r, 4);
    uint16_t options = ObjU16(&r, 8);
    // Indexed by bits 1 and 2 of the options. The values 2 and 3 both load as placement 2;
    // placementBits in WriteSheetObjects5 is the way back.
    static const int32_t placements[4] = {3, 0, 2, 2};
    object.placement = placements[(options >> 1) & 3];
    // Placement 1 shares its bits with placement 0 and is told apart only by the drop-down type.
    // PutObjTypePart5 writes such a drop-down with byte values of its own.
    if (((options >> 1) & 3) == 1 && object.type == OT_DROP_DOWN) object.placement = 1;
    ReadObjectAnchorWords(&object, r.body + 10);
    // Tested before the part by type is read, so at this point the object holds no blocks that
    // would need freeing.
    if (!IsKnownObjectType(object.type)) return 1;
    if (!ReadObjTypePart5(&object, &r)) {
        // Macro, text or properties may already be attached when a later step fails.
        FreeObjectParts(&object);
        return 0;
    }
    // Moves option bit 4 to flag bit 0 and option bit 10 to flag bit 4: options of 0x0612 give
    // flags of 0x11.
    object.shapeFlags = (uint16_t)(((options >> 4) & 1) | (((options >> 10) & 1) << 4));
    return FinishLoadedObject(&object, ObjU16(&r, 6));
}

// The last object of the active sheet when it is of the type; NULL otherwise.
static DrawingObject* LastSheetObject(int type)
{
    GridBody* grid = SheetGrid(CurrentWorkbook()->activeSheet);
    // The type test keeps a stray record from changing an object of another kind; callers treat
    // NULL as nothing to do.
    if (!grid || !grid->objectCount || grid->objects[grid->objectCount - 1].type != type) return NULL;
    return &grid->objects[grid->objectCount - 1];
}

// Grows the box by the point.
static void AddBoundingPoint(RECT* box, int* any, int x, int y)
{
    // While any is 0 the point sets all four edges, so the zeroed box does not draw the origin
    // into the result.
    if (!*any || x < box->left) box->left = x;
    if (!*any || y < box->top) box->top = y;
    if (!*any || x > box->right) box->right = x;
    if (!*any || y > box->bottom) box->bottom = y;
    *any = 1;
}

// The destination of a blit whose parameters end ..., height, width, y, x at `at`.
static void AddBoundingExtent(RECT* box, int* any, const uint8_t* at)
{
    int height = (int16_t)LoadU16(at), width = (int16_t)LoadU16(at + 2);
    int y = (int16_t)LoadU16(at + 4), x = (int16_t)LoadU16(at + 6);
    // Both corners are added as plain points, so a negative extent works too: x 10 with width -4
    // covers 6 to 10.
    AddBoundingPoint(box, any, x, y);
    AddBoundingPoint(box, any, x + width, y + height);
}

// The bounding box of the metafile's drawing records from `at`: 1; 0 when a
// record leaves the data or the box is empty.
static int MeasureMetafileBox(const uint8_t* data, uint32_t size, uint32_t at, RECT* box)
{
    int any = 0;
    memset(box, 0, sizeof *box);
    while (at + 6 <= size) {
        uint32_t words = LoadU32(data + at);
        uint16_t function = LoadU16(data + at + 4);
        // A zero length would never move the position forward; the records measured so far still
        // count.
        if (words == 0) break;
        // The length is in 16-bit words and includes the 3-word record header. Because it is held
        // to the remaining data, doubling it below cannot overflow.
        if (words < 3 || words > (size - at) / 2) return 0;
        const uint8_t* p = data + at + 6;
        uint32_t bytes = 2 * words - 6;
        // Polygon and polyline: a point count, then x and y pairs. The count is cut to what the
        // record holds, so 14 parameter bytes give at most 3 points.
        if ((function == 0x0324 || function == 0x0325) && bytes >= 2) {
            uint32_t count = LoadU16(p);
            if (count > (bytes - 2) / 4) count = (bytes - 2) / 4;
            for (uint32_t i = 0; i < count; i++) {
                AddBoundingPoint(box, &any, (int16_t)LoadU16(p + 2 + 4 * i), (int16_t)LoadU16(p + 4 + 4 * i));
            }
        } else if (function == 0x041B && bytes >= 8) {
            // Metafile parameters are stored last first, so a rectangle reads bottom, right, top,
            // left.
            AddBoundingPoint(box, &any, (int16_t)LoadU16(p + 6), (int16_t)LoadU16(p + 4));
            AddBoundingPoint(box, &any, (int16_t)LoadU16(p + 2), (int16_t)LoadU16(p));
        } else if (function == 0x061D && bytes >= 12) {
            // The three blit records differ in what stands before the destination: 4 bytes for
            // PatBlt, 12 for the DIB stretch and 14 for StretchDIBits.
            AddBoundingExtent(box, &any, p + 4);
        } else if (function == 0x0B41 && bytes >= 20) {
            AddBoundingExtent(box, &any, p + 12);
        } else if (function == 0x0F43 && bytes >= 22) {
            AddBoundingExtent(box, &any, p + 14);
        }
        at += 2 * words;
    }
    // Both sides must be greater than zero, so a metafile holding only a single horizontal
    // polyline is turned down.
    return any && box->right > box->left && box->bottom > box->top;
}

int ReadPictureDataRecord5()
{
    DrawingObject* object = LastSheetObject(OT_PICTURE);
    if (!object || RecordBytesLeft() < 8) return 1;
    uint16_t format = ReadRecordU16();
    ReadRecordU16();
    uint32_t size = ReadRecordU32();
    // A size that the stream cannot hold belongs to a damaged file.
    if (size == 0 || size > (uint32_t)RecordBytesLeft() + (CompoundReader.size - CompoundReader.position)) return 1;
    PictureEntry* picture = &object->picture;
    // A second IMDATA for the same picture replaces the first one.
    DropPictureData(picture);
    if (!AllocOrComplain(&picture->data, size)) return 0;
    if (!ReadContinuedBytes(picture->data, size)) {
        DropPictureData(picture);
        // A picture cut short is left empty, and loading goes on.
        return 1;
    }
    picture->size = size;
    // Formats other than the two handled below keep their bytes and their raw format number as the
    // type; WriteSheetObjects5 does not write those out.
    picture->type = format;
    if (format == IMDATA_BITMAP) {
        picture->type = PICTURE_DIB;
        ConvertDibPicture(picture);
    } else if (format == IMDATA_METAFILE) {
        RECT box;
        // The metafile starts 8 bytes in and its own header takes 18, so its first record is at
        // 26.
        if (size < 26 || !MeasureMetafileBox(picture->data, size, 26, &box)) {
            DropPictureData(picture);
            return 1;
        }
        uint8_t* data = picture->data;
        // The entry is also the destination of RasterizeMetafile, so the source is taken out of it
        // first. The local pointer keeps the source valid during the call and frees it afterwards.
        picture->data = NULL;
        RasterizeMetafile(PICTURE_WMF, box.right - box.left, box.bottom - box.top, data + 8, size - 8, picture);
        FreeAndNull(&data);
    }
    return 1;
}

int ReadCoordinateListRecord5()
{
    // A polygon is kept as a freeform autoshape.
    DrawingObject* object = LastSheetObject(OT_AUTOSHAPE);
    if (!object) return 1;
    uint32_t count = (uint32_t)RecordBytesLeft() / 4;
    uint8_t* block;
    // Builds an OfficeArt array: the element count twice, the element size of 4, then the points
    // as they stand in the record. Three points make 18 bytes that begin 3, 0, 3, 0, 4, 0.
    if (!AllocOrComplain(&block, 6 + 4 * count)) return 0;
    block[0] = (uint8_t)count;
    block[1] = (uint8_t)(count >> 8);
    block[2] = block[0];
    block[3] = block[1];
    block[4] = 4;
    block[5] = 0;
    ReadRecordBytes(block + 6, 4 * count);
    // On success the property refers to the block, so it must not be freed here; only a failed
    // call leaves it to this function.
    if (!SetObjectProperty(object, 0xC145, (uint32_t)(uintptr_t)block)) {
        FreeAndNull(&block);
        return 0;
    }
    return 1;
}

// Appends the text of a NOTE that goes on from the one before (row 0xFFFF).
static int AppendNoteText(DrawingObject* comment, const WCHAR* more)
{
    size_t had = comment->text ? wcslen(comment->text) : 0, add = wcslen(more);
    WCHAR* joined;
    // The joined text is built before the old one is freed, so a failed allocation leaves the
    // comment unchanged.
    if (!AllocOrComplain(&joined, (had + add + 1) * sizeof(WCHAR))) return 0;
    if (had) memcpy(joined, comment->text, had * sizeof(WCHAR));
    memcpy(joined + had, more, (add + 1) * sizeof(WCHAR));
    FreeAndNull(&comment->text);
    comment->text = joined;
    return 1;
}

int ReadNoteRecord5()
{
    if (RecordBytesLeft() < 6) return 1;
    uint16_t row = ReadRecordU16();
    uint16_t column = ReadRecordU16();
    uint16_t length = ReadRecordU16();
    // Cutting is the normal case for long comments: the first NOTE states the byte count of the
    // whole text but holds only its first part.
    if (length > RecordBytesLeft()) length = (uint16_t)RecordBytesLeft();
    WCHAR* text;
    if (!AllocOrComplain(&text, (size_t)(length + 1) * sizeof(WCHAR))) return 0;
    WidenCodePageText(BiffRecord.body + BiffRecord.position, length, text, length + 1);
    ReadRecordBytes(NULL, length);
    DrawingObject* last = LastSheetObject(OT_COMMENT);
    if (row == 0xFFFF) {
        // A continuation with no comment in front of it is dropped without an error.
        int ok = last ? AppendNoteText(last, text) : 1;
        FreeAndNull(&text);
        return ok;
    }
    DrawingObject object;
    memset(&object, 0, sizeof object);
    object.commentRow = row;
    object.commentColumn = (uint8_t)(column > 255 ? 255 : column);
    // From here the text belongs to the object, and FreeObjectParts releases it when the comment
    // cannot be created.
    object.text = text;
    if (CreateCommentObject(CurrentWorkbook()->activeSheet, &object) < 0) {
        FreeObjectParts(&object);
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

// An OBJ under assembly in its 1,024-byte buffer: writes past the buffer are
// left out, and `length` is the furthest byte written.
struct Obj5Buffer {
    uint8_t bytes[OBJ5_BUFFER_BYTES];
    uint32_t length;
};

static void Put8At(Obj5Buffer* b, uint32_t at, uint32_t value)
{
    if (at >= OBJ5_BUFFER_BYTES) return;
    b->bytes[at] = (uint8_t)value;
    // Fields may be put in any order, since the length only grows. Putting a 0 at the last byte of
    // a fixed part therefore makes the record cover that part: a 0 at 81 gives a length of at
    // least 82.
    if (at + 1 > b->length) b->length = at + 1;
}

static void Put16At(Obj5Buffer* b, uint32_t at, uint32_t value)
{
    // Goes byte by byte through Put8At, so a value that crosses the end of the buffer keeps only
    // the bytes that fit.
    Put8At(b, at, value & 0xFF);
    Put8At(b, at + 1, (value >> 8) & 0xFF);
}

static void Put32At(Obj5Buffer* b, uint32_t at, uint32_t value)
{
    Put16At(b, at, value & 0xFFFF);
    Put16At(b, at + 2, value >> 16);
}

// Eight bytes of the type part at 34.
static void PutTypeBytes(Obj5Buffer* b, const uint8_t* bytes)
{
    for (int i = 0; i < 8; i++) Put8At(b, 34 + (uint32_t)i, bytes[i]);
}

// The formula field (u16 token length, 4 zero bytes, tokens, pad) at the
// position when it fits the buffer: its size, 0 when it is left out.
static uint32_t PutFormula5(Obj5Buffer* b, uint32_t at, const uint8_t* tokens, uint16_t length)
{
    uint32_t size = length ? 6u + length + (length & 1) : 0;
    // A formula is written whole or not at all, since cut tokens could not be read back. Five
    // tokens need 2 + 4 + 5 + 1 = 12 bytes.
    if (!size || at + size > OBJ5_BUFFER_BYTES) return 0;
    Put16At(b, at, length);
    Put32At(b, at + 2, 0);
    memcpy(b->bytes + at + 6, tokens, length);
    // The copy above does not go through Put8At, so the length is raised here.
    if (at + 6 + length > b->length) b->length = at + 6 + length;
    if (length & 1) Put8At(b, at + 6 + length, 0);
    return size;
}

// A formula field of a control's variable part, with its own size word: the position after it.
static uint32_t PutSizedFormula5(Obj5Buffer* b, uint32_t at, int sheet, const WCHAR* text)
{
    // Shared by all calls; the tokens are used up before the next formula is compiled.
    static uint8_t tokens[FORMULA_TOKEN_CAPACITY];
    uint16_t length = CompileObjectFormula(sheet, text, FORMULA_BIFF5, tokens);
    uint32_t size = PutFormula5(b, at + 2, tokens, length);
    // The size is known only after the formula has been put. An empty or left-out formula still
    // gets a size word of 0, which the reader needs to find the next field.
    Put16At(b, at, size);
    return at + 2 + size;
}

// The text in the code page at the position, cut to leave `reserve` bytes of
// the buffer; its byte count in *count. The position after it, padded to even.
static uint32_t PutText5(Obj5Buffer* b, uint32_t at, const WCHAR* text, uint32_t reserve, uint32_t* count)
{
    static BiffStringForm form;
    // The reserve is the number of bytes the caller still has to put behind the text: at offset
    // 1000 with 16 reserved, 8 bytes of text fit.
    int room = at + reserve < OBJ5_BUFFER_BYTES ? (int)(OBJ5_BUFFER_BYTES - at - reserve) : 0;
    MeasureBiffString(FORMULA_BIFF5, text, room, &form);
    *count = (uint32_t)form.count;
    for (int i = 0; i < form.count; i++) Put8At(b, at + (uint32_t)i, form.narrow[i]);
    uint32_t end = at + *count;
    // The start is even, because the fixed offsets and formula sizes are, so this pads just as
    // ReadCodePageText does from the count alone.
    if (end & 1) Put8At(b, end++, 0);
    return end;
}

// The two formatting runs of a text of `count` bytes at the position.
static void PutRuns5(Obj5Buffer* b, uint32_t at, uint16_t font, uint32_t count)
{
    // Font number 4 is skipped in BIFF files, so 4 is written as 5. The first run starts at
    // character 0; the second, at the end of the text, closes it.
    Put16At(b, at + 2, font > 3 ? font + 1u : font);
    Put32At(b, at + 4, 0);
    Put16At(b, at + 8, count);
    Put16At(b, at + 10, 0);
    Put32At(b, at + 12, 0);
    Put16At(b, at, 0);
}

// The arrow options of a line and whether its direction is to be turned.
static uint32_t LineArrowOptions5(const DrawingObject* object, int* turn)
{
    uint32_t s = 0, e = 0;
    GetShapeProperty(object, OP_LINE_START_ARROWHEAD, &s);
    GetShapeProperty(object, OP_LINE_END_ARROWHEAD, &e);
    *turn = 0;
    uint32_t k = 0;
    if (s && e) {
        // With arrowheads at both ends the end one decides for the pair, as no code stands for a
        // mixed pair.
        k = e == 5 ? 3 : 4;
    } else if (s) {
        // The codes know a single arrowhead only at the end, so a line with one at the start is
        // written reversed. A start arrowhead of 5 gives 0x0111.
        k = s == 5 ? 1 : 2;
        *turn = 1;
    } else if (e) {
        k = e == 5 ? 1 : 2;
    }
    return 0x0110 + k;
}

// Fill and line bytes at 34 of rectangles, ovals and text boxes.
static void PutFillAndLine5(Obj5Buffer* b, const DrawingObject* object)
{
    int fill = IsObjectFillOn(object), line = IsObjectLineOn(object);
    int fillColour = GetObjectFillColor(object), lineColour = GetObjectLineColor(object);
    // These land at the offsets ReadObjTypePart5 reads: fill colour at 35, fill shown at 36, line
    // colour at 38, line style at 39. Bytes 37 and 41 are 1 only for a shown fill or line whose
    // colour is above 63.
    const uint8_t bytes[8] = {9, (uint8_t)fillColour, (uint8_t)(fill ? 1 : 0), (uint8_t)(fill && fillColour > 63),
                              (uint8_t)lineColour, (uint8_t)(line ? 0 : 0xFF), 1, (uint8_t)(line && lineColour > 63)};
    PutTypeBytes(b, bytes);
}

// The part by type of the OBJ of object `index`; `ids` are the numbers written.
static void PutObjTypePart5(Obj5Buffer* b, int sheet, int index, const uint16_t* ids)
{
    const GridBody* grid = SheetGrid(sheet);
    const DrawingObject* object = &grid->objects[index];
    static uint8_t macro[FORMULA_TOKEN_CAPACITY];
    uint16_t macroLength = CompileObjectFormula(sheet, object->macro, FORMULA_BIFF5, macro);
    uint32_t count = 0, at;
    int arrow = object->type == OT_DROP_DOWN && object->placement == 1;
    static const uint8_t chartBytes[8] = {0x40, 0x41, 1, 1, 0x40, 0, 1, 1};
    static const uint8_t buttonBytes[8] = {0x43, 0x43, 1, 0, 0x40, 0, 1, 1};
    static const uint8_t pictureBytes[8] = {9, 9, 0, 0, 8, 0xFF, 1, 0};
    static const uint8_t checkBytes[8] = {9, 9, 0, 0, 0x40, 0xFF, 1, 0};
    static const uint8_t labelBytes[8] = {9, 0x41, 0, 0, 0x40, 0xFF, 1, 0};
    static const uint8_t spinnerBytes[8] = {9, 9, 1, 0, 0x40, 0, 1, 1};
    static const uint8_t scrollBytes[8] = {9, 9, 1, 0, 8, 0, 1, 0};
    static const uint8_t listBytes[8] = {9, 9, 1, 0, 0x40, 0xFF, 1, 0};
    static const uint8_t groupBytes[8] = {9, 9, 0, 0, 0x40, 0, 1, 1};
    static const uint8_t arrowBytes[8] = {9, 9, 1, 0, 8, 0xFF, 1, 0};
    // The fixed macro field and its size at 26.
    auto putMacro = [&](uint32_t position) { Put16At(b, 26, PutFormula5(b, position, macro, macroLength)); };
    switch (object->type) {
    case OT_LINE: {
        int line = IsObjectLineOn(object), colour = GetObjectLineColor(object), turn;
        const uint8_t bytes[4] = {(uint8_t)colour, (uint8_t)(line ? 0 : 0xFF), 1, (uint8_t)(line && colour > 63)};
        for (int i = 0; i < 4; i++) Put8At(b, 34 + (uint32_t)i, bytes[i]);
        Put16At(b, 38, LineArrowOptions5(object, &turn));
        // Flipping bit 1 swaps directions 0 with 2 and 1 with 3, which turns the line end for end.
        Put8At(b, 40, (uint32_t)(turn ? object->lineDirection ^ 2 : object->lineDirection));
        Put8At(b, 41, 0);
        putMacro(42);
        return;
    }
    case OT_RECTANGLE:
    case OT_OVAL:
        PutFillAndLine5(b, object);
        Put16At(b, 42, 0);
        putMacro(44);
        return;
    case OT_CHART:
        PutTypeBytes(b, chartBytes);
        Put8At(b, 61, 0);
        putMacro(62);
        return;
    case OT_TEXT_BOX:
    case OT_BUTTON:
    case OT_LABEL: {
        if (object->type == OT_TEXT_BOX) {
            PutFillAndLine5(b, object);
        } else {
            PutTypeBytes(b, object->type == OT_BUTTON ? buttonBytes : labelBytes);
        }
        Put16At(b, 54, object->type == OT_BUTTON ? 0x0224 : object->type == OT_LABEL ? 0x0200 : 0x0212);
        Put8At(b, 69, 0);
        uint32_t macroSize = PutFormula5(b, 70, macro, macroLength);
        Put16At(b, 26, macroSize);
        // The 16 bytes kept free are the two runs that PutRuns5 adds.
        at = PutText5(b, 70 + macroSize, object->text, 16, &count);
        Put16At(b, 44, count);
        // Only a button without text goes without runs; its 0 at offset 48 tells the reader so.
        int runs = count || object->type != OT_BUTTON;
        if (object->type != OT_LABEL) Put16At(b, 48, runs ? 16 : 0);
        if (runs) PutRuns5(b, at, object->font, count);
        return;
    }
    case OT_PICTURE:
        PutTypeBytes(b, pictureBytes);
        Put16At(b, 44, 9);
        Put16At(b, 54, 1);
        Put8At(b, 59, 0);
        putMacro(60);
        return;
    case OT_CHECK_BOX:
    case OT_OPTION_BUTTON: {
        PutTypeBytes(b, checkBytes);
        Put16At(b, 54, 0x0200);
        int option = object->type == OT_OPTION_BUTTON;
        at = option ? 88 : 76;
        Put8At(b, at - 1, 0);
        at = PutSizedFormula5(b, at, sheet, object->macro);
        at = PutSizedFormula5(b, at, sheet, option ? OptionGroupLink(sheet, index) : object->linkedCell);
        // The count stands before the text but is known only once PutText5 has cut it to fit, so
        // its place is remembered. The same is done for group boxes.
        uint32_t countAt = at;
        // The 8 reserved bytes are the value and zeros below; an option button needs 4 more for
        // its two links.
        at = PutText5(b, at + 2, object->text, option ? 12 : 8, &count);
        Put16At(b, countAt, count);
        Put16At(b, at, object->value);
        Put16At(b, at + 2, 0);
        Put32At(b, at + 4, 0);
        if (option) {
            int first;
            // This call also fills in first, so it must come before the line that writes it.
            Put16At(b, at + 8, (uint32_t)NextOptionInGroup(sheet, index, &first, ids));
            Put16At(b, at + 10, (uint32_t)first);
        }
        return;
    }
    case OT_SPINNER:
    case OT_SCROLL_BAR:
    case OT_LIST_BOX:
    case OT_DROP_DOWN: {
        int list = object->type == OT_LIST_BOX || object->type == OT_DROP_DOWN;
        PutTypeBytes(b, object->type == OT_SPINNER     ? spinnerBytes
                        : object->type == OT_SCROLL_BAR ? scrollBytes
                        : arrow                         ? arrowBytes
                                                        : listBytes);
        const uint16_t values[6] = {object->value, object->minimum, object->maximum,
                                    object->increment, object->page, object->horizontal};
        for (int i = 0; i < 6; i++) Put16At(b, 48 + 2 * (uint32_t)i, values[i]);
        Put16At(b, 60, list ? 16 : 15);
        Put16At(b, 62, object->type == OT_SCROLL_BAR || arrow ? 1 : 0);
        if (!list) {
            at = PutSizedFormula5(b, 64, sheet, object->macro);
            PutSizedFormula5(b, at, sheet, object->linkedCell);
            return;
        }
        // These fields all lie below 110, where a drop-down's variable part begins, so the
        // formulas do not overwrite them.
        if (arrow) {
            Put32At(b, 68, 0x00010000);
            Put32At(b, 72, 0x0301);
            Put32At(b, 88, 0x00080002);
            Put32At(b, 92, 87);
        }
        Put16At(b, 82, object->font > 3 ? object->font + 1u : object->font);
        at = object->type == OT_LIST_BOX ? 88 : 110;
        Put8At(b, at - 1, 0);
        at = PutSizedFormula5(b, at, sheet, object->macro);
        at = PutSizedFormula5(b, at, sheet, object->linkedCell);
        at = PutSizedFormula5(b, at, sheet, object->inputRange);
        Put16At(b, at, object->itemCount);
        Put16At(b, at + 2, object->selectedItem);
        if (object->type == OT_LIST_BOX) {
            Put32At(b, at + 4, 0);
            return;
        }
        // Written from 4 bytes after the item count, which places the drop lines at 10, where the
        // reader takes them.
        const uint16_t tail[6] = {(uint16_t)(arrow ? 0x0301 : 0), 0, (uint16_t)(arrow ? 2 : 0), object->dropLines,
                                  (uint16_t)(arrow ? 87 : 8), 0};
        for (int i = 0; i < 6; i++) Put16At(b, at + 4 + 2 * (uint32_t)i, tail[i]);
        return;
    }
    case OT_GROUP_BOX: {
        PutTypeBytes(b, groupBytes);
        Put16At(b, 54, 0x0200);
        Put8At(b, 81, 0);
        at = PutSizedFormula5(b, 82, sheet, object->macro);
        uint32_t countAt = at;
        at = PutText5(b, at + 2, object->text, 6, &count);
        Put16At(b, countAt, count);
        Put16At(b, at, 0);
        Put32At(b, at + 2, 0);
        return;
    }
    default:
        // Types without a case add nothing and go out with the common part alone.
        return;
    }
}

// IMDATA of a picture's bitmap: up to 2,068 data bytes a record.
static void WritePictureData5(const PictureEntry* picture)
{
    uint32_t size = picture->size;
    uint32_t first = size < IMDATA_PART_BYTES ? size : (uint32_t)IMDATA_PART_BYTES;
    WriteStreamU16(BIFF_IMDATA);
    WriteStreamU16((uint16_t)(first + 8));
    WriteStreamU16(IMDATA_BITMAP);
    WriteStreamU16(1);
    // The size is that of the whole bitmap, not of this record, so the reader knows how far to go
    // on into the CONTINUE records. A bitmap of 5,000 bytes is split into 2,068, 2,068 and 864.
    WriteStreamU32(size);
    WriteStreamBytes(picture->data, first);
    for (uint32_t at = first; at < size; at += IMDATA_PART_BYTES) {
        uint32_t part = size - at < IMDATA_PART_BYTES ? size - at : (uint32_t)IMDATA_PART_BYTES;
        WriteRecordBytes(BIFF_CONTINUE, picture->data + at, (uint16_t)part);
    }
}

// The comment's text as NOTE records: the first at the comment's cell with
// the text's whole byte count, the rest at row 0xFFFF, each holding whole
// characters, at most 2,048 bytes.
static void WriteNoteRecords5(const DrawingObject* object)
{
    enum { NOTE_PART_CHARACTERS = 1024, NOTE_PART_BYTES = 2048, NOTE_TEXT_LIMIT = 0xFFFF };
    int length = (int)wcslen(object->text);
    uint8_t* bytes;
    uint16_t* parts;
    // Rounded up, so 2,500 characters take 3 parts. The text must not be null or empty; the caller
    // sees to that.
    int partCount = (length + NOTE_PART_CHARACTERS - 1) / NOTE_PART_CHARACTERS;
    if (!AllocOrComplain(&bytes, (size_t)partCount * NOTE_PART_BYTES)) return;
    if (!AllocOrComplain(&parts, (size_t)partCount * sizeof(uint16_t))) {
        FreeAndNull(&bytes);
        return;
    }
    // Converted a part at a time, so that no character is cut between records.
    uint32_t total = 0;
    int kept = 0;
    // Stops while another full part would still fit, so the total always fits the 16-bit count in
    // the first NOTE. With one byte a character, 62 parts or 63,488 characters are kept.
    for (int at = 0; at < length && total + NOTE_PART_BYTES <= NOTE_TEXT_LIMIT; at += NOTE_PART_CHARACTERS) {
        int n = length - at < NOTE_PART_CHARACTERS ? length - at : NOTE_PART_CHARACTERS;
        int got = NarrowCodePageText(object->text + at, n, bytes + total, NOTE_PART_BYTES);
        if (got <= 0) break;
        parts[kept++] = (uint16_t)got;
        total += (uint32_t)got;
    }
    // Reached with text left over, either through the size limit or because a part could not be
    // converted.
    if (kept * NOTE_PART_CHARACTERS < length) NoteInexactText();
    uint32_t offset = 0;
    for (int k = 0; k < kept; k++) {
        WriteStreamU16(BIFF_NOTE);
        WriteStreamU16((uint16_t)(parts[k] + 6));
        WriteStreamU16(k == 0 ? object->commentRow : 0xFFFF);
        WriteStreamU16(k == 0 ? object->commentColumn : 0);
        // The first record announces the whole text, each later one only its own bytes.
        WriteStreamU16((uint16_t)(k == 0 ? total : parts[k]));
        WriteStreamBytes(bytes + offset, parts[k]);
        offset += parts[k];
    }
    FreeAndNull(&parts);
    FreeAndNull(&bytes);
}

// 1 when the Excel 95 writer writes the object as an OBJ: known types but
// comments, which are NOTEs.
static int IsWrittenObject5(const DrawingObject* object)
{
    return IsKnownObjectType(object->type) && object->type != OT_COMMENT;
}

void WriteSheetObjects5(int sheet)
{
    Workbook* book = CurrentWorkbook();
    const GridBody* grid = SheetGrid(sheet);
    if (!grid || !grid->objectCount) return;
    uint16_t* ids;
    if (!AllocZeroed(&ids, (size_t)grid->objectCount * sizeof(uint16_t))) return;
    // All numbers are given out before any object is written, because an option button may refer
    // to one that comes later. Comments keep 0 and use up no number.
    for (int i = 0, n = 0; i < grid->objectCount; i++) {
        if (IsWrittenObject5(&grid->objects[i])) ids[i] = (uint16_t)++n;
    }
    static Obj5Buffer obj;
    for (int i = 0; i < grid->objectCount; i++) {
        const DrawingObject* object = &grid->objects[i];
        if (!IsWrittenObject5(object)) continue;
        // The buffer is static: this clears the object before it, resets the length and gives 0 to
        // every field that is not put.
        memset(&obj, 0, sizeof obj);
        Put32At(&obj, 0, ids[i]);
        Put16At(&obj, 4, (uint32_t)object->type);
        Put16At(&obj, 6, ids[i]);
        static const uint32_t placementBits[4] = {2, 2, 4, 0};
        // A placement outside the table is written like 3, with both bits clear.
        int placement = object->placement >= 0 && object->placement < 4 ? object->placement : 3;
        // The parts are added, not combined bit by bit: placement 0 gives 0x0612, while placement
        // 1 carries over to 0x8212.
        uint32_t options = 0x0610 + placementBits[placement] + (placement == 1 ? 0x7C00 : 0) +
                           (grid->selectedObject == i ? 1 : 0);
        Put16At(&obj, 8, options);
        const ObjectAnchor* corners[2] = {&object->topLeft, &object->bottomRight};
        for (int k = 0; k < 2; k++) {
            uint32_t at = 10 + 8 * (uint32_t)k;
            Put16At(&obj, at, corners[k]->column);
            Put16At(&obj, at + 2, corners[k]->xOffset);
            Put16At(&obj, at + 4, corners[k]->row);
            Put16At(&obj, at + 6, corners[k]->yOffset);
        }
        // Makes the record at least 34 bytes long, the least that ReadObjRecord5 accepts.
        Put8At(&obj, OBJ5_COMMON_BYTES - 1, 0);
        PutObjTypePart5(&obj, sheet, i, ids);
        WriteRecordBytes(BIFF_OBJ, obj.bytes, (uint16_t)obj.length);
        // Only bitmaps in the kept form travel as IMDATA.
        if (object->type == OT_PICTURE && object->picture.type == PICTURE_DIB && object->picture.data &&
            object->picture.size) {
            WritePictureData5(&object->picture);
        }
        // The chart must follow its own OBJ at once, since the reader loads it while handling that
        // OBJ.
        if (object->type == OT_CHART) WriteEmbeddedChart(FORMULA_BIFF5, sheet, object);
    }
    // Comments are left for a second pass, so no NOTE comes between an OBJ and the data belonging
    // to it.
    for (int i = 0; i < grid->objectCount; i++) {
        const DrawingObject* object = &grid->objects[i];
        if (object->type == OT_COMMENT && object->text && object->text[0]) WriteNoteRecords5(object);
    }
    WriteWindow1Record(book);
    FreeAndNull(&ids);
}
