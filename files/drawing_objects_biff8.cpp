// Drawing objects of Excel 97 sheets: each is an OfficeArt shape in the
// sheet's drawing (MSODRAWING and the CONTINUE records that carry it), an OBJ
// of sub-records and, with text, a client text box, TXO and the text; a chart
// object is followed by its chart substream, a comment by a NOTE. Other files
// call ReadDrawingObjectRecord, WriteSheetObjects8, CountWrittenObjects8 and
// the object-formula helpers. Every walk is bounded by the record it reads.
#include "files/workbook_file.h"
#include "files/files.h"
#include "files/chart_substream.h"
#include "workbook/workbook.h"
#include "workbook/workbooks.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "workbook/drawing_objects.h"
#include "workbook/chart_records.h"
#include "workbook/services.h"
#include "workbook/byte_order.h"

#include <string.h>
#include <wchar.h>

enum {
    // A drawing joined from more records than this is cut there.
    DRAWING_BYTES_LIMIT = 4 << 20,
    TXO_BYTES = 18,
    SHAPE_HOST_CONTROL = 201,
};

enum ObjSubrecord : uint16_t {
    FT_END = 0x00, FT_MACRO = 0x04, FT_CLIPBOARD = 0x07, FT_PICTURE_OPTION = 0x08, FT_CHECK_BOX = 0x0A,
    FT_OPTION_BUTTON = 0x0B, FT_SCROLL_DATA = 0x0C, FT_COMMENT = 0x0D, FT_SCROLL_LINK = 0x0E, FT_GROUP_BOX = 0x0F,
    FT_OPTION_GROUP = 0x11, FT_CHECK_BOX_DATA = 0x12, FT_LIST_DATA = 0x13, FT_CHECK_BOX_LINK = 0x14, FT_COMMON = 0x15,
};

// ---------------------------------------------------------------------------
// Shared with the Excel 95 objects
// ---------------------------------------------------------------------------

int IsKnownObjectType(int type)
{
    static const int32_t known[] = {OT_LINE, OT_RECTANGLE, OT_OVAL, OT_ARC, OT_CHART, OT_TEXT_BOX, OT_BUTTON,
                                    OT_PICTURE, OT_POLYGON, OT_CHECK_BOX, OT_OPTION_BUTTON, OT_LABEL,
                                    OT_SPINNER, OT_SCROLL_BAR, OT_LIST_BOX, OT_GROUP_BOX, OT_DROP_DOWN,
                                    OT_COMMENT, OT_AUTOSHAPE};
    for (int32_t k : known) {
        if (k == type) return 1;
    }
    return 0;
}

int SetObjectFormulaText(WCHAR** slot, const uint8_t* tokens, uint16_t length, int available, int version)
{
    if (length == 0 || available <= 0) return 1;
    if (length > available) length = (uint16_t)available;
    const WCHAR* text = FormulaFromTokens(tokens, length, available, 0, 0, version, TOKENS_FROM_FILE);
    if (!text || !text[0]) return 1;
    if (text[0] == L'=') text++;
    WCHAR* copy;
    if (!DupString(&copy, text)) return 0;
    FreeAndNull(slot);
    *slot = copy;
    return 1;
}

uint16_t CompileObjectFormula(int sheet, const WCHAR* text, int version, uint8_t* tokens)
{
    if (!text || !text[0]) return 0;
    uint16_t length = 0, dataLength = 0;
    static uint8_t data[FORMULA_EXTRA_CAPACITY];
    if (!CompileFormula(sheet, text, version, CLASS_REFERENCE, TARGET_WORKBOOK, &length, tokens, &dataLength,
                        data, COMPILE_ABSOLUTE_REFS, COMPILE_CELL_FORMULA)) {
        return 0;
    }
    return length;
}

static int RememberObjectId(int sheet, int index, uint16_t id)
{
    LoaderScratchRecord* s = &LoaderScratch;
    if (s->objectIdCount == s->objectIdCapacity) {
        int capacity = s->objectIdCapacity ? 2 * s->objectIdCapacity : 16;
        LoadedObjectId* grown = s->objectIds;
        if (!ReallocOrComplain(&grown, (size_t)capacity * sizeof(LoadedObjectId))) return 0;
        s->objectIds = grown;
        s->objectIdCapacity = capacity;
    }
    s->objectIds[s->objectIdCount++] = {sheet, index, id};
    return 1;
}

int FindLoadedObject(int sheet, uint16_t id)
{
    for (int i = 0; i < LoaderScratch.objectIdCount; i++) {
        const LoadedObjectId* entry = &LoaderScratch.objectIds[i];
        if (entry->sheet == sheet && entry->id == id) return entry->index;
    }
    return -1;
}

int ReadEmbeddedChart(DrawingObject* object)
{
    InitChartRecord(&object->chart);
    if (!BiffRecord.pendingHeader && ReadNextContinue()) return 1;
    if (!BiffRecord.pendingHeader || BiffRecord.nextId != BIFF_BOF) return 1;
    if (ReadBiffRecord() != BIFF_RECORD_READ) return 0;
    return ReadChartSubstream(CurrentWorkbook()->biffVersion, &object->chart);
}

int FinishLoadedObject(DrawingObject* object, uint16_t fileId)
{
    int sheet = CurrentWorkbook()->activeSheet;
    int index = AppendDrawingObject(sheet, object, OBJECT_COMPUTE_RECT);
    if (index < 0) {
        FreeObjectParts(object);
        return 0;
    }
    memset(object, 0, sizeof *object);
    DrawingObject* kept = &SheetGrid(sheet)->objects[index];
    uint32_t vertices;
    int width = kept->rect.right - kept->rect.left, height = kept->rect.bottom - kept->rect.top;
    // Vertices are kept from 0 to 16384 across the object; an object one
    // pixel wide or less has no span to scale by.
    if (GetShapeProperty(kept, OP_VERTICES, &vertices) && vertices && width > 1 && height > 1) {
        uint8_t* block = (uint8_t*)(uintptr_t)vertices;
        int count = LoadU16(block);
        for (int i = 0; i < count; i++) {
            uint8_t* point = block + 6 + 4 * i;
            int x = MulDiv(LoadU16(point), 16384, width - 1), y = MulDiv(LoadU16(point + 2), 16384, height - 1);
            x = x < 0 ? 0 : x > 0xFFFF ? 0xFFFF : x;
            y = y < 0 ? 0 : y > 0xFFFF ? 0xFFFF : y;
            point[0] = (uint8_t)x;
            point[1] = (uint8_t)(x >> 8);
            point[2] = (uint8_t)y;
            point[3] = (uint8_t)(y >> 8);
        }
    }
    return RememberObjectId(sheet, index, fileId);
}

// ---------------------------------------------------------------------------
// Reading the drawing
// ---------------------------------------------------------------------------

// The bytes of one drawing record and the CONTINUE records joined to it.
struct DrawingBytes {
    uint8_t* bytes;         // owned
    uint32_t length;
    uint32_t capacity;
};

static int AppendDrawingBytes(DrawingBytes* drawing, const uint8_t* bytes, uint32_t count)
{
    if (drawing->length + count > DRAWING_BYTES_LIMIT) count = DRAWING_BYTES_LIMIT - drawing->length;
    if (drawing->length + count > drawing->capacity) {
        uint32_t capacity = drawing->capacity ? drawing->capacity : 8192;
        while (capacity < drawing->length + count) capacity *= 2;
        uint8_t* grown = drawing->bytes;
        if (!ReallocOrComplain(&grown, capacity)) return 0;
        drawing->bytes = grown;
        drawing->capacity = capacity;
    }
    memcpy(drawing->bytes + drawing->length, bytes, count);
    drawing->length += count;
    return 1;
}

// Takes the rest of the current record and every CONTINUE after it.
static int GatherDrawingBytes(DrawingBytes* drawing)
{
    drawing->length = 0;
    do {
        if (!AppendDrawingBytes(drawing, BiffRecord.body + BiffRecord.position, (uint32_t)RecordBytesLeft())) {
            return 0;
        }
        BiffRecord.position = BiffRecord.length;
    } while (ReadNextContinue());
    return 1;
}

// Keeps a vertex or segment block of the complex data at `data` (`held`
// bytes there) under the property id: 1; 0 after the out-of-memory box.
static int KeepShapeArray(DrawingObject* object, uint16_t id, uint32_t value, const uint8_t* data, uint32_t held)
{
    if (held < 6) return 1;
    uint32_t elementSize = LoadU16(data + 4) == 0xFFF0 ? 4 : LoadU16(data + 4);
    uint32_t natural = 6 + (uint32_t)LoadU16(data) * elementSize;
    // The value counts the elements alone here and the header too in other writers.
    uint32_t size = value + 6 == natural ? natural : value;
    if (size > held) size = held;
    if (size < 6) return 1;
    uint8_t* block;
    if (!AllocOrComplain(&block, size)) return 0;
    memcpy(block, data, size);
    if (!ClampObjectArrayBlock(block, size)) {
        FreeAndNull(&block);
        return 1;
    }
    if (!SetObjectProperty(object, id, (uint32_t)(uintptr_t)block)) {
        FreeAndNull(&block);
        return 0;
    }
    return 1;
}

// Copies picture `number` (1-based) of the store into the object: 1; 0 after
// the out-of-memory box. A number beyond the store leaves no picture.
static int CopyStorePicture(DrawingObject* object, uint32_t number)
{
    if (number == 0 || number > (uint32_t)LoaderScratch.pictureCount) return 1;
    const PictureEntry* entry = &LoaderScratch.pictures[number - 1];
    FreeAndNull(&object->picture.data);
    object->picture = *entry;
    object->picture.data = NULL;
    object->picture.size = 0;
    // Only decoded pictures are drawn: other kinds' bytes stay in the store.
    if (entry->size && entry->data && entry->type == PICTURE_DIB) {
        if (!AllocOrComplain(&object->picture.data, entry->size)) return 0;
        memcpy(object->picture.data, entry->data, entry->size);
        object->picture.size = entry->size;
    }
    return SetObjectProperty(object, 0x4104, number - 1);
}

// The FOPT of `length` bytes with `count` properties: 1; 0 after the box.
static int ReadShapeProperties(DrawingObject* object, const uint8_t* body, uint32_t length, uint32_t count)
{
    if (count > length / 6) count = length / 6;
    uint32_t complex = 6 * count;
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t* at = body + 6 * i;
        uint16_t id = LoadU16(at);
        uint32_t value = LoadU32(at + 2);
        uint32_t number = id & 0x0FFF;
        if (id & 0x8000) {
            uint32_t held = length - complex;
            if ((number == OP_VERTICES || number == OP_SEGMENT_INFO) &&
                !KeepShapeArray(object, id, value, body + complex, held)) {
                return 0;
            }
            uint32_t step = value;
            if (number == OP_VERTICES || number == OP_SEGMENT_INFO) {
                uint32_t elementSize = held >= 6 && LoadU16(body + complex + 4) == 0xFFF0 ? 4
                                       : held >= 6                                       ? LoadU16(body + complex + 4)
                                                                                         : 0;
                if (held >= 6 && value + 6 == 6 + (uint32_t)LoadU16(body + complex) * elementSize) step = value + 6;
            }
            complex += step < held ? step : held;
            continue;
        }
        if (number == 0x104) {
            if (!CopyStorePicture(object, value)) return 0;
            continue;
        }
        if (!SetObjectProperty(object, id, value)) return 0;
    }
    return 1;
}

void ReadObjectAnchorWords(DrawingObject* object, const uint8_t* words)
{
    ObjectAnchor* corners[2] = {&object->topLeft, &object->bottomRight};
    for (int k = 0; k < 2; k++) {
        const uint8_t* at = words + 8 * k;
        uint16_t column = LoadU16(at), xOffset = LoadU16(at + 2), yOffset = LoadU16(at + 6);
        corners[k]->column = column > 255 ? 255 : column;
        corners[k]->xOffset = xOffset > 1023 ? 1023 : xOffset;
        corners[k]->row = LoadU16(at + 4);
        corners[k]->yOffset = yOffset > 255 ? 255 : yOffset;
    }
}

// The line direction of the FSP flip bits.
static int LineDirectionOfFlips(uint32_t flags)
{
    int h = (flags & 0x40) != 0, v = (flags & 0x80) != 0;
    return h && v ? 2 : h ? 1 : v ? 3 : 0;
}

static uint32_t FlipsOfLineDirection(int direction)
{
    static const uint32_t flips[4] = {0, 0x40, 0xC0, 0x80};
    return direction >= 0 && direction < 4 ? flips[direction] : 0;
}

// Walks the drawing's records into the object; each shape container starts
// the object afresh, so that the last shape before the OBJ is the one kept.
// 1; 0 after the out-of-memory box.
static int WalkDrawing(const uint8_t* bytes, uint32_t length, DrawingObject* object)
{
    uint32_t at = 0;
    while (length - at >= 8) {
        uint16_t instance = (uint16_t)(LoadU16(bytes + at) >> 4);
        uint16_t type = LoadU16(bytes + at + 2);
        uint32_t size = LoadU32(bytes + at + 4);
        at += 8;
        if (type == OA_DRAWING_CONTAINER || type == OA_GROUP_CONTAINER) continue;
        if (type == OA_SHAPE_CONTAINER) {
            FreeObjectParts(object);
            memset(object, 0, sizeof *object);
            continue;
        }
        if (size > length - at) return 1;
        const uint8_t* body = bytes + at;
        at += size;
        switch (type) {
        case OA_SHAPE:
            if (size < 8) break;
            object->shapeType = instance;
            object->lineDirection = LineDirectionOfFlips(LoadU32(body + 4));
            break;
        case OA_PROPERTIES:
            if (!ReadShapeProperties(object, body, size, instance)) return 0;
            break;
        case OA_CLIENT_ANCHOR:
            if (size < 18) break;
            object->placement = LoadU16(body);
            ReadObjectAnchorWords(object, body + 2);
            break;
        case OA_DRAWING:
        case OA_GROUP_COORDINATES:
        case OA_CLIENT_DATA:
        case OA_CLIENT_TEXT_BOX:
        case 0xF122:
            break;
        default:
            return 1;
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Reading the OBJ and its text
// ---------------------------------------------------------------------------

// A formula sub-record's body: u16 token length, 4 zero bytes and the
// tokens; or, as other writers lay it out, u16 formula size, u16 token
// length (not 0), 4 reserved bytes and the tokens. 1; 0 after the box.
static int ReadSubrecordFormula(WCHAR** slot, const uint8_t* body, uint32_t size)
{
    if (size < 6) return 1;
    uint32_t sized = LoadU16(body + 2) & 0x7FFF;
    if (size >= 8 && sized != 0 && LoadU16(body) + 2u <= size && sized + 8u <= size && LoadU16(body) >= 6 + sized) {
        return SetObjectFormulaText(slot, body + 8, (uint16_t)sized, (int)size - 8, FORMULA_BIFF8);
    }
    return SetObjectFormulaText(slot, body + 6, LoadU16(body), (int)size - 6, FORMULA_BIFF8);
}

// The list data sub-record, which reaches to the end of the OBJ.
static int ReadListData(DrawingObject* object, const uint8_t* body, uint32_t size)
{
    if (size < 2) return 1;
    uint32_t formula = LoadU16(body);
    if (formula >= 6 && formula + 2 <= size &&
        !SetObjectFormulaText(&object->inputRange, body + 8, LoadU16(body + 2) & 0x7FFF, (int)formula - 6,
                              FORMULA_BIFF8)) {
        return 0;
    }
    uint32_t at = 2 + formula;
    if (at + 4 <= size) {
        object->itemCount = LoadU16(body + at);
        object->selectedItem = LoadU16(body + at + 2);
    }
    if (at + 12 <= size) object->dropLines = LoadU16(body + at + 10);
    return 1;
}

// Reads the OBJ in BiffRecord into the object: 1; 0 after the box.
static int ReadObjSubrecords(DrawingObject* object, int* hasText, uint16_t* fileId)
{
    const uint8_t* bytes = BiffRecord.body;
    uint32_t length = BiffRecord.length;
    for (uint32_t at = 0; length - at >= 4;) {
        uint16_t type = LoadU16(bytes + at);
        uint32_t size = LoadU16(bytes + at + 2);
        at += 4;
        if (type == FT_LIST_DATA || size > length - at) size = length - at;
        const uint8_t* body = bytes + at;
        at += size;
        int read = 1;
        switch (type) {
        case FT_COMMON:
            if (size < 6) break;
            object->type = LoadU16(body);
            *fileId = LoadU16(body + 2);
            object->shapeFlags = LoadU16(body + 4);
            *hasText = size >= 10 && LoadU32(body + 6) != 0;
            break;
        case FT_MACRO:
            read = ReadSubrecordFormula(&object->macro, body, size);
            break;
        case FT_SCROLL_LINK:
        case FT_CHECK_BOX_LINK:
            read = ReadSubrecordFormula(&object->linkedCell, body, size);
            break;
        case FT_SCROLL_DATA:
            if (size < 16) break;
            object->value = LoadU16(body + 4);
            object->minimum = LoadU16(body + 6);
            object->maximum = LoadU16(body + 8);
            object->increment = LoadU16(body + 10);
            object->page = LoadU16(body + 12);
            object->horizontal = LoadU16(body + 14);
            break;
        case FT_CHECK_BOX_DATA:
            if (size >= 2) object->value = LoadU16(body);
            break;
        case FT_LIST_DATA:
            read = ReadListData(object, body, size);
            break;
        case FT_END:
            return 1;
        default:
            break;
        }
        if (!read) return 0;
    }
    return 1;
}

// Looks past the current record: 1 when the next was a CONTINUE, now the
// current part; else 0 with the next record's id in *id (0 at the end).
static int PeekNextRecord(uint16_t* id)
{
    if (ReadNextContinue()) return 1;
    *id = BiffRecord.pendingHeader ? BiffRecord.nextId : 0;
    return 0;
}

// 1 when the current part is a drawing record holding the client text box alone.
static int IsClientTextBoxRecord()
{
    return BiffRecord.length == 8 && LoadU16(BiffRecord.body + 2) == OA_CLIENT_TEXT_BOX;
}

// The text of a TXO from the CONTINUE records after it: `count` characters,
// each part opening with its own flag byte. 1; 0 after the box.
static int ReadTxoText(DrawingObject* object, int count)
{
    WCHAR* text;
    if (!AllocOrComplain(&text, (size_t)(count + 1) * sizeof(WCHAR))) return 0;
    int got = 0;
    while (got < count && ReadNextContinue()) {
        int wide = ReadRecordU8() & 1;
        int unit = wide ? 2 : 1;
        int take = RecordBytesLeft() / unit;
        if (take > count - got) take = count - got;
        const uint8_t* at = BiffRecord.body + BiffRecord.position;
        for (int i = 0; i < take; i++) text[got + i] = wide ? LoadU16(at + 2 * i) : at[i];
        got += take;
        ReadRecordBytes(NULL, (uint32_t)(take * unit));
    }
    text[got] = 0;
    FreeAndNull(&object->text);
    object->text = text;
    return 1;
}

// A font index read from a file, as the workbook numbers its fonts.
uint16_t LoadedObjectFont(uint32_t font)
{
    if (font > 4) font--;
    return font < (uint32_t)CurrentWorkbook()->fontCount ? (uint16_t)font : (uint16_t)GetObjectFontIndex();
}

enum TextRecordsResult { TEXT_READ = 1, TEXT_NO_MEMORY = 0, TEXT_NEXT_DRAWING = 2 };

// Reads the client text box, TXO, text and runs that follow the object's OBJ.
// TEXT_NEXT_DRAWING when the drawing record met is another shape's, now the
// current record.
static int ReadObjectTextRecords(DrawingObject* object)
{
    uint16_t id;
    if (!PeekNextRecord(&id)) {
        if (id != BIFF_MSODRAWING) return TEXT_READ;
        if (ReadBiffRecord() != BIFF_RECORD_READ) return TEXT_READ;
    }
    if (!IsClientTextBoxRecord()) return TEXT_NEXT_DRAWING;
    if (PeekNextRecord(&id)) return TEXT_NEXT_DRAWING;
    if (id != BIFF_TXO || ReadBiffRecord() != BIFF_RECORD_READ) return TEXT_READ;
    if (BiffRecord.length < TXO_BYTES) return TEXT_READ;
    int count = LoadU16(BiffRecord.body + 10);
    int runs = LoadU16(BiffRecord.body + 12);
    if (count && !ReadTxoText(object, count)) return TEXT_NO_MEMORY;
    if (count && runs && ReadNextContinue() && RecordBytesLeft() >= 4) {
        object->font = LoadedObjectFont(LoadU16(BiffRecord.body + 2));
    }
    return TEXT_READ;
}

// 1 when objects of the type carry text records in every case.
static int HasTextRecordsAlways(int type)
{
    return type == OT_TEXT_BOX || type == OT_BUTTON || type == OT_CHECK_BOX || type == OT_OPTION_BUTTON ||
           type == OT_LABEL || type == OT_GROUP_BOX || type == OT_COMMENT;
}

// 1 when objects of the type may carry text records.
static int MayHaveTextRecords(int type)
{
    return type == OT_RECTANGLE || type == OT_OVAL || type == OT_ARC || type == OT_AUTOSHAPE;
}

// Reads the shape in the current record (MSODRAWING or a CONTINUE that
// carries the drawing) with the OBJ, text and chart records after it, and any
// further shapes carried by CONTINUE records. 1; 0 after the box.
static int ReadDrawingRecords()
{
    static DrawingBytes drawing;
    for (;;) {
        if (!GatherDrawingBytes(&drawing)) return 0;
        DrawingObject object;
        memset(&object, 0, sizeof object);
        if (!WalkDrawing(drawing.bytes, drawing.length, &object)) {
            FreeObjectParts(&object);
            return 0;
        }
        uint16_t id;
        if (PeekNextRecord(&id)) {
            // Another shape's drawing: this one has no OBJ.
            FreeObjectParts(&object);
            continue;
        }
        if (id != BIFF_OBJ || ReadBiffRecord() != BIFF_RECORD_READ) {
            FreeObjectParts(&object);
            return 1;
        }
        if (BiffRecord.length == 0) {
            // An empty OBJ discards its shape; a shape may still follow in a CONTINUE.
            FreeObjectParts(&object);
            if (!PeekNextRecord(&id)) return 1;
            continue;
        }
        int hasText = 0;
        uint16_t fileId = 0;
        if (!ReadObjSubrecords(&object, &hasText, &fileId)) {
            FreeObjectParts(&object);
            return 0;
        }
        int text = TEXT_READ;
        if (HasTextRecordsAlways(object.type) || (hasText && MayHaveTextRecords(object.type))) {
            text = ReadObjectTextRecords(&object);
        } else if (object.type == OT_CHART && ReadEmbeddedChart(&object) < 0) {
            text = TEXT_NO_MEMORY;
        } else if (object.type == OT_LIST_BOX || object.type == OT_DROP_DOWN) {
            object.font = (uint16_t)GetObjectFontIndex();
        }
        if (text == TEXT_NO_MEMORY) {
            FreeObjectParts(&object);
            return 0;
        }
        if (!IsKnownObjectType(object.type)) {
            FreeObjectParts(&object);
        } else if (!FinishLoadedObject(&object, fileId)) {
            return 0;
        }
        if (text == TEXT_NEXT_DRAWING) continue;
        // A shape that comes in a CONTINUE record right after the object.
        if (!PeekNextRecord(&id)) return 1;
    }
}

// The option bit of a NOTE whose comment stays shown.
static const uint16_t NOTE_SHOWN = 0x0002;

// NOTE of BIFF8: the comment cell, whether it stays shown, and the author of
// the object the file numbered.
static int ReadNoteRecord8()
{
    if (RecordBytesLeft() < 10) return 1;
    uint16_t row = ReadRecordU16();
    uint16_t column = ReadRecordU16();
    uint16_t flags = ReadRecordU16();
    uint16_t id = ReadRecordU16();
    uint16_t authorLength = ReadRecordU16();
    int sheet = CurrentWorkbook()->activeSheet;
    int index = FindLoadedObject(sheet, id);
    if (index < 0) return 1;
    DrawingObject* object = &SheetGrid(sheet)->objects[index];
    object->commentRow = row;
    object->commentColumn = (uint8_t)column;
    object->commentShown = (flags & NOTE_SHOWN) ? 1 : 0;
    if (authorLength == 0 || RecordBytesLeft() == 0) return 1;
    WCHAR* author;
    if (!ReadBiffStringAlloc(FORMULA_BIFF8, authorLength, &author)) return 0;
    FreeAndNull(&object->author);
    object->author = author;
    return 1;
}

int ReadDrawingObjectRecord(int version)
{
    switch (BiffRecord.id) {
    case BIFF_MSODRAWING:
        return version == FORMULA_BIFF8 ? ReadDrawingRecords() : 1;
    case BIFF_NOTE:
        return version == FORMULA_BIFF8 ? ReadNoteRecord8() : ReadNoteRecord5();
    case BIFF_OBJ:
        return version == FORMULA_BIFF8 ? 1 : ReadObjRecord5();
    case BIFF_IMDATA:
        return version == FORMULA_BIFF8 ? 1 : ReadPictureDataRecord5();
    case BIFF_COORDLIST:
        return version == FORMULA_BIFF8 ? 1 : ReadCoordinateListRecord5();
    default:
        return 1;
    }
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

int IsWrittenObject8(const DrawingObject* object)
{
    return IsKnownObjectType(object->type);
}

int CountWrittenObjects8(int sheet)
{
    const GridBody* grid = SheetGrid(sheet);
    if (!grid) return 0;
    int count = 0;
    for (int i = 0; i < grid->objectCount; i++) count += IsWrittenObject8(&grid->objects[i]);
    return count;
}

// Bytes assembled for one record; an append past the capacity is cut.
struct ByteBuilder {
    uint8_t* bytes;         // owned, for the drawing; or the caller's
    uint32_t length;
    uint32_t capacity;
    int32_t growable;
};

static void Reserve(ByteBuilder* b, uint32_t count)
{
    if (!b->growable || b->length + count <= b->capacity) return;
    uint32_t capacity = b->capacity ? b->capacity : 4096;
    while (capacity < b->length + count) capacity *= 2;
    uint8_t* grown = b->bytes;
    if (!ReallocOrComplain(&grown, capacity)) return;
    b->bytes = grown;
    b->capacity = capacity;
}

static void PutBytes(ByteBuilder* b, const void* bytes, uint32_t count)
{
    Reserve(b, count);
    if (count > b->capacity - b->length) count = b->capacity - b->length;
    if (bytes) {
        memcpy(b->bytes + b->length, bytes, count);
    } else {
        memset(b->bytes + b->length, 0, count);
    }
    b->length += count;
}

static void PutU16(ByteBuilder* b, uint32_t value)
{
    uint8_t bytes[2] = {(uint8_t)value, (uint8_t)(value >> 8)};
    PutBytes(b, bytes, 2);
}

static void PutU32(ByteBuilder* b, uint32_t value)
{
    PutU16(b, value & 0xFFFF);
    PutU16(b, value >> 16);
}

static void PutArtHeader(ByteBuilder* b, uint16_t versionInstance, uint16_t type, uint32_t length)
{
    PutU16(b, versionInstance);
    PutU16(b, type);
    PutU32(b, length);
}

static void PatchU32(ByteBuilder* b, uint32_t at, uint32_t value)
{
    if (at + 4 > b->length) return;
    for (int k = 0; k < 4; k++) b->bytes[at + k] = (uint8_t)(value >> (8 * k));
}

// The element bytes of a vertex or segment block and its element size.
static uint32_t ShapeArrayBytes(const uint8_t* block, uint32_t* elementSize)
{
    uint32_t size = LoadU16(block + 4);
    *elementSize = size == 0xFFF0 ? 4 : size;
    return (uint32_t)LoadU16(block) * *elementSize;
}

// The FOPT of the object; pictures name their store entry by `picture`.
static void PutShapeProperties(ByteBuilder* b, const DrawingObject* object, const Sheet* sheet, uint32_t picture)
{
    int count = 0, pictureDone = picture == 0;
    for (int i = 0; i < object->propertyCount; i++) count += (object->properties[i].id & 0x0FFF) != 0x104;
    count += picture != 0;
    uint32_t complex = 0;
    for (int i = 0; i < object->propertyCount; i++) {
        uint32_t number = object->properties[i].id & 0x0FFF;
        if ((number == OP_VERTICES || number == OP_SEGMENT_INFO) && object->properties[i].value) {
            uint32_t elementSize;
            complex += 6 + ShapeArrayBytes((const uint8_t*)(uintptr_t)object->properties[i].value, &elementSize);
        }
    }
    PutArtHeader(b, (uint16_t)(0x0003 | (count << 4)), OA_PROPERTIES, 6 * (uint32_t)count + complex);
    for (int i = 0; i < object->propertyCount; i++) {
        const ObjectProperty* p = &object->properties[i];
        uint32_t number = p->id & 0x0FFF;
        if (!pictureDone && number >= 0x104) {
            PutU16(b, 0x4104);
            PutU32(b, picture);
            pictureDone = 1;
        }
        if (number == 0x104) continue;
        uint32_t value = p->value;
        if (number == OP_VERTICES || number == OP_SEGMENT_INFO) {
            uint32_t elementSize;
            value = p->value ? ShapeArrayBytes((const uint8_t*)(uintptr_t)p->value, &elementSize) : 0;
        }
        PutU16(b, p->id);
        PutU32(b, value);
    }
    if (!pictureDone) {
        PutU16(b, 0x4104);
        PutU32(b, picture);
    }
    int width = object->rect.right - object->rect.left, height = object->rect.bottom - object->rect.top;
    int zoom = sheet->zoom ? sheet->zoom : 100;
    for (int i = 0; i < object->propertyCount; i++) {
        uint32_t number = object->properties[i].id & 0x0FFF;
        if ((number != OP_VERTICES && number != OP_SEGMENT_INFO) || !object->properties[i].value) continue;
        const uint8_t* block = (const uint8_t*)(uintptr_t)object->properties[i].value;
        uint32_t elementSize;
        uint32_t bytes = ShapeArrayBytes(block, &elementSize);
        PutBytes(b, block, 6);
        if (number == OP_SEGMENT_INFO || elementSize != 4) {
            PutBytes(b, block + 6, bytes);
            continue;
        }
        // Vertices go to the file in pixels at zoom 100.
        for (uint32_t k = 0; k < bytes / 4; k++) {
            const uint8_t* point = block + 6 + 4 * k;
            int x = width > 1 ? MulDiv(LoadU16(point), (width - 1) * 100, zoom * 16384) : 0;
            int y = height > 1 ? MulDiv(LoadU16(point + 2), (height - 1) * 100, zoom * 16384) : 0;
            PutU16(b, (uint32_t)(x < 0 ? 0 : x > 0xFFFF ? 0xFFFF : x));
            PutU16(b, (uint32_t)(y < 0 ? 0 : y > 0xFFFF ? 0xFFFF : y));
        }
    }
}

// 1 when objects of the type write a client text box and TXO.
static int WritesTextRecords(const DrawingObject* object)
{
    return HasTextRecordsAlways(object->type) ||
           (MayHaveTextRecords(object->type) && object->text && object->text[0]);
}

// The shape type written for the object: preset shapes keep theirs; controls
// and charts are host controls.
static uint16_t WrittenShapeType(const DrawingObject* object)
{
    switch (object->type) {
    case OT_LINE: case OT_RECTANGLE: case OT_OVAL: case OT_ARC: case OT_TEXT_BOX:
    case OT_PICTURE: case OT_POLYGON: case OT_COMMENT: case OT_AUTOSHAPE:
        return object->shapeType;
    default:
        return SHAPE_HOST_CONTROL;
    }
}

// Writes bytes as one record of the id, going on in CONTINUE records where
// they pass one record's room.
static void WriteDrawingPart(uint16_t id, const uint8_t* bytes, uint32_t length)
{
    do {
        uint32_t part = length < BIFF_MAX_RECORD ? length : (uint32_t)BIFF_MAX_RECORD;
        WriteRecordBytes(id, bytes, (uint16_t)part);
        bytes += part;
        length -= part;
        id = BIFF_CONTINUE;
    } while (length);
}

static void PutFormulaSubrecord(ByteBuilder* b, uint16_t type, const uint8_t* tokens, uint16_t length)
{
    int pad = length & 1;
    PutU16(b, type);
    PutU16(b, 6u + length + pad);
    PutU16(b, length);
    PutU32(b, 0);
    PutBytes(b, tokens, length);
    if (pad) PutBytes(b, NULL, 1);
}

// The option button after `index` in its group, wrapping to the first; and
// whether `index` is the group's first.
int NextOptionInGroup(int sheet, int index, int* first, const uint16_t* ids)
{
    const GridBody* grid = SheetGrid(sheet);
    int group = FindObjectGroupBox(sheet, index);
    int firstOption = -1, next = -1, passed = 0;
    for (int i = 0; i < grid->objectCount; i++) {
        if (grid->objects[i].type != OT_OPTION_BUTTON || FindObjectGroupBox(sheet, i) != group) continue;
        if (firstOption < 0) firstOption = i;
        if (passed && next < 0) next = i;
        if (i == index) passed = 1;
    }
    *first = firstOption == index;
    return ids[next >= 0 ? next : firstOption];
}

// The linked cell of an option button: that of the first button of its
// group that has one, carried by the group's first button only.
const WCHAR* OptionGroupLink(int sheet, int index)
{
    const GridBody* grid = SheetGrid(sheet);
    int group = FindObjectGroupBox(sheet, index);
    int first = -1;
    const WCHAR* link = NULL;
    for (int i = 0; i < grid->objectCount; i++) {
        const DrawingObject* o = &grid->objects[i];
        if (o->type != OT_OPTION_BUTTON || FindObjectGroupBox(sheet, i) != group) continue;
        if (first < 0) first = i;
        if (!link && o->linkedCell && o->linkedCell[0]) link = o->linkedCell;
    }
    return first == index ? link : NULL;
}

// The list data sub-record; the arrow form for a list arrow.
static void PutListData(ByteBuilder* b, const DrawingObject* object, const uint8_t* range, uint16_t rangeLength,
                        int arrow, int validationArrow)
{
    PutU16(b, FT_LIST_DATA);
    PutU16(b, rangeLength ? 0x1FDE : 0x1FEE);
    if (rangeLength) {
        int pad = rangeLength & 1;
        PutU16(b, 6u + rangeLength + pad);
        PutU16(b, rangeLength);
        PutU32(b, 0);
        PutBytes(b, range, rangeLength);
        if (pad) PutBytes(b, NULL, 1);
    } else {
        PutU16(b, 0);
    }
    PutU16(b, object->itemCount);
    PutU16(b, object->selectedItem);
    if (arrow) {
        const uint16_t tail[] = {(uint16_t)(validationArrow ? 0x0601 : 0x0301), 0, 2, object->dropLines, 87};
        for (uint16_t v : tail) PutU16(b, v);
        return;
    }
    PutU16(b, 8);
    PutU16(b, 0);
    if (object->type == OT_DROP_DOWN) {
        const uint16_t tail[] = {0, object->dropLines, 0, 0, 0x0A00};
        for (uint16_t v : tail) PutU16(b, v);
    }
}

static void PutScrollData(ByteBuilder* b, const DrawingObject* object, int arrow)
{
    int list = object->type == OT_LIST_BOX || object->type == OT_DROP_DOWN;
    PutU16(b, FT_SCROLL_DATA);
    PutU16(b, 20);
    PutU32(b, 0);
    const uint16_t values[] = {object->value, object->minimum, object->maximum, object->increment,
                               object->page, object->horizontal, (uint16_t)(list ? 16 : 15),
                               (uint16_t)(object->type == OT_DROP_DOWN ? arrow : 1)};
    for (uint16_t v : values) PutU16(b, v);
}

static void PutSmallSubrecord(ByteBuilder* b, uint16_t type, const uint16_t* words, int count)
{
    PutU16(b, type);
    PutU16(b, 2u * (uint32_t)count);
    for (int i = 0; i < count; i++) PutU16(b, words[i]);
}

// The OBJ of object `index` (written as number `id`): its sub-records by type.
static void PutObjRecord(ByteBuilder* b, int sheet, int index, uint16_t id, const uint16_t* ids)
{
    const GridBody* grid = SheetGrid(sheet);
    const DrawingObject* object = &grid->objects[index];
    static uint8_t macro[FORMULA_TOKEN_CAPACITY], link[FORMULA_TOKEN_CAPACITY], range[FORMULA_TOKEN_CAPACITY];
    uint16_t macroLength = CompileObjectFormula(sheet, object->macro, FORMULA_BIFF8, macro);
    const WCHAR* linkText = object->type == OT_OPTION_BUTTON ? OptionGroupLink(sheet, index) : object->linkedCell;
    uint16_t linkLength = CompileObjectFormula(sheet, linkText, FORMULA_BIFF8, link);
    uint16_t rangeLength = CompileObjectFormula(sheet, object->inputRange, FORMULA_BIFF8, range);
    int type = object->type;
    int arrow = type == OT_DROP_DOWN && object->placement == 1;
    PutU16(b, FT_COMMON);
    PutU16(b, 18);
    PutU16(b, (uint32_t)type);
    PutU16(b, id);
    PutU16(b, object->shapeFlags);
    PutU32(b, object->text && object->text[0] ? 1 : 0);
    PutBytes(b, NULL, 8);
    static const uint16_t clipboard[] = {0xFFFF}, pictureOption[] = {1}, groupBox[] = {0, 0, 1};
    static const uint16_t comment[11] = {0};
    switch (type) {
    case OT_PICTURE:
        PutSmallSubrecord(b, FT_CLIPBOARD, clipboard, 1);
        PutSmallSubrecord(b, FT_PICTURE_OPTION, pictureOption, 1);
        break;
    case OT_CHECK_BOX:
    case OT_OPTION_BUTTON: {
        const uint16_t check[] = {object->value, 0, 0, 0, 0, 3};
        PutSmallSubrecord(b, FT_CHECK_BOX, check, 6);
        if (type == OT_OPTION_BUTTON) {
            const uint16_t option[] = {0, 0, object->value};
            PutSmallSubrecord(b, FT_OPTION_BUTTON, option, 3);
        }
        break;
    }
    case OT_SPINNER:
    case OT_SCROLL_BAR:
    case OT_LIST_BOX:
    case OT_DROP_DOWN:
        PutScrollData(b, object, arrow);
        break;
    case OT_COMMENT:
        PutSmallSubrecord(b, FT_COMMENT, comment, 11);
        break;
    default:
        break;
    }
    if (macroLength && type != OT_CHART && type != OT_COMMENT && !arrow) {
        PutFormulaSubrecord(b, FT_MACRO, macro, macroLength);
    }
    switch (type) {
    case OT_CHECK_BOX:
    case OT_OPTION_BUTTON: {
        if (linkLength) PutFormulaSubrecord(b, FT_CHECK_BOX_LINK, link, linkLength);
        const uint16_t data[] = {object->value, 0, 0, 3};
        PutSmallSubrecord(b, FT_CHECK_BOX_DATA, data, 4);
        if (type == OT_OPTION_BUTTON) {
            int first;
            uint16_t next = (uint16_t)NextOptionInGroup(sheet, index, &first, ids);
            const uint16_t group[] = {next, (uint16_t)first};
            PutSmallSubrecord(b, FT_OPTION_GROUP, group, 2);
        }
        break;
    }
    case OT_SPINNER:
    case OT_SCROLL_BAR:
    case OT_LIST_BOX:
    case OT_DROP_DOWN:
        if (arrow) {
            PutListData(b, object, NULL, 0, 1, grid->listArrowObject == index);
            break;
        }
        if (linkLength) PutFormulaSubrecord(b, FT_SCROLL_LINK, link, linkLength);
        // The list data reaches to the end of the record: no end sub-record.
        if (type == OT_LIST_BOX || type == OT_DROP_DOWN) {
            PutListData(b, object, range, rangeLength, 0, 0);
            return;
        }
        break;
    case OT_GROUP_BOX:
        PutSmallSubrecord(b, FT_GROUP_BOX, groupBox, 3);
        break;
    default:
        break;
    }
    PutU16(b, FT_END);
    PutU16(b, 0);
}

// TXO with the text and its runs, after the client text box.
static void WriteTextRecords(const DrawingObject* object)
{
    int type = object->type;
    int topLeft = type == OT_TEXT_BOX || type == OT_LABEL || type == OT_GROUP_BOX || type == OT_COMMENT;
    int length = object->text ? (int)wcslen(object->text) : 0;
    if (length > 0xFFFF) length = 0xFFFF;
    uint8_t txo[TXO_BYTES] = {0};
    uint16_t options = topLeft ? 0x0212 : 0x0224;
    txo[0] = (uint8_t)options;
    txo[1] = (uint8_t)(options >> 8);
    txo[10] = (uint8_t)length;
    txo[11] = (uint8_t)(length >> 8);
    txo[12] = length ? 16 : 0;
    WriteRecordBytes(BIFF_TXO, txo, TXO_BYTES);
    if (!length) return;
    int wide = 0;
    for (int i = 0; i < length; i++) wide |= object->text[i] > 0xFF;
    int unit = wide ? 2 : 1;
    static uint8_t part[BIFF_MAX_RECORD];
    // Each part of the text opens with its own flag byte.
    for (int at = 0; at < length;) {
        int take = (BIFF_MAX_RECORD - 1) / unit;
        if (take > length - at) take = length - at;
        part[0] = (uint8_t)wide;
        for (int i = 0; i < take; i++) {
            WCHAR c = object->text[at + i];
            part[1 + unit * i] = (uint8_t)c;
            if (wide) part[2 + 2 * i] = (uint8_t)(c >> 8);
        }
        WriteRecordBytes(BIFF_CONTINUE, part, (uint16_t)(1 + unit * take));
        at += take;
    }
    uint16_t font = object->font > 3 ? (uint16_t)(object->font + 1) : object->font;
    const uint8_t runs[16] = {0, 0, (uint8_t)font, (uint8_t)(font >> 8), 0, 0, 0, 0,
                              (uint8_t)length, (uint8_t)(length >> 8), 0, 0, 0, 0, 0, 0};
    WriteRecordBytes(BIFF_CONTINUE, runs, sizeof runs);
}

void WriteEmbeddedChart(int version, int sheet, const DrawingObject* object)
{
    BeginSubstream(version, SUBSTREAM_CHART, -1);
    WriteChartRecords(version, sheet, &object->chart, &object->rect);
    WriteEofRecord();
}

// NOTE of a comment written as object number `id`.
static void WriteNoteRecord8(const DrawingObject* object, uint16_t id)
{
    static ContinuedRecordBuffer record;
    BiffStringForm form;
    int hasAuthor = object->author && object->author[0];
    MeasureBiffString(FORMULA_BIFF8, object->author, 255, &form);
    int pad = hasAuthor && !form.wide && (form.count & 1);
    StartRecord(&record, BIFF_NOTE);
    AppendRecordU16(&record, object->commentRow);
    AppendRecordU16(&record, object->commentColumn);
    AppendRecordU16(&record, object->commentShown ? NOTE_SHOWN : 0);
    AppendRecordU16(&record, id);
    AppendRecordU16(&record, (uint16_t)(hasAuthor ? form.count : 0));
    if (hasAuthor) AppendBiffString(&record, FORMULA_BIFF8, &form);
    if (pad) AppendRecordU8(&record, 0);
    EndRecord(&record);
}

void WriteSheetObjects8(int sheet)
{
    uint32_t base = SheetDrawingBaseId(sheet);
    if (!base) return;
    Workbook* book = CurrentWorkbook();
    const Sheet* record = book->sheets[sheet];
    const GridBody* grid = &record->grid;
    int count = CountWrittenObjects8(sheet);
    // The number each written object takes in its OBJ, by object index.
    uint16_t* ids;
    if (!AllocZeroed(&ids, (size_t)grid->objectCount * sizeof(uint16_t))) return;
    for (int i = 0, n = 0; i < grid->objectCount; i++) {
        if (IsWrittenObject8(&grid->objects[i])) ids[i] = (uint16_t)++n;
    }
    static ByteBuilder shape = {NULL, 0, 0, 1};
    static uint8_t objBytes[4 * FORMULA_TOKEN_CAPACITY];
    uint32_t running = 0, drawingLengthAt = 0, groupLengthAt = 0;
    int written = 0;
    uint32_t picture = (uint32_t)PicturesBeforeSheet(sheet);
    for (int i = 0; i < grid->objectCount; i++) {
        const DrawingObject* object = &grid->objects[i];
        if (!IsWrittenObject8(object)) continue;
        shape.length = 0;
        uint32_t shapeId = base + (uint32_t)written + 1;
        if (written == 0) {
            PutArtHeader(&shape, 0x000F, OA_DRAWING_CONTAINER, 0);
            PutArtHeader(&shape, (uint16_t)(0x0000 | (SheetDrawingNumber(sheet) << 4)), OA_DRAWING, 8);
            PutU32(&shape, (uint32_t)count + 1);
            PutU32(&shape, base + (uint32_t)count);
            PutArtHeader(&shape, 0x000F, OA_GROUP_CONTAINER, 0);
            PutArtHeader(&shape, 0x000F, OA_SHAPE_CONTAINER, 40);
            PutArtHeader(&shape, 0x0001, OA_GROUP_COORDINATES, 16);
            PutBytes(&shape, NULL, 16);
            PutArtHeader(&shape, 0x0002, OA_SHAPE, 8);
            PutU32(&shape, base);
            PutU32(&shape, 5);
        }
        uint32_t containerAt = shape.length;
        PutArtHeader(&shape, 0x000F, OA_SHAPE_CONTAINER, 0);
        PutArtHeader(&shape, (uint16_t)(0x0002 | (WrittenShapeType(object) << 4)), OA_SHAPE, 8);
        PutU32(&shape, shapeId);
        PutU32(&shape, FlipsOfLineDirection(object->lineDirection) + 0x0A00);
        if (object->type == OT_PICTURE) picture++;
        PutShapeProperties(&shape, object, record, object->type == OT_PICTURE ? picture : 0);
        PutArtHeader(&shape, 0x0000, OA_CLIENT_ANCHOR, 18);
        PutU16(&shape, (uint32_t)object->placement);
        const ObjectAnchor* corners[2] = {&object->topLeft, &object->bottomRight};
        for (const ObjectAnchor* c : corners) {
            PutU16(&shape, c->column);
            PutU16(&shape, c->xOffset);
            PutU16(&shape, c->row);
            PutU16(&shape, c->yOffset);
        }
        PutArtHeader(&shape, 0x0000, OA_CLIENT_DATA, 0);
        int text = WritesTextRecords(object);
        PatchU32(&shape, containerAt + 4, shape.length - containerAt - 8 + (text ? 8 : 0));
        running += written == 0 ? shape.length - 8 : shape.length;
        // The sheet's first drawing record is an MSODRAWING whatever its size:
        // no reader takes a CONTINUE for a drawing before any OBJ.
        uint16_t id = running <= 8192 || written == 0 ? (uint16_t)BIFF_MSODRAWING : (uint16_t)BIFF_CONTINUE;
        if (written == 0) {
            // The two container lengths are patched once the drawing's size is known.
            uint32_t first = shape.length < 32 ? shape.length : 32;
            WriteStreamU16(id);
            WriteStreamU16((uint16_t)(shape.length < BIFF_MAX_RECORD ? shape.length : (uint32_t)BIFF_MAX_RECORD));
            WriteStreamBytes(shape.bytes, 4);
            drawingLengthAt = GetStreamFileOffset();
            WriteStreamBytes(shape.bytes + 4, 24);
            groupLengthAt = GetStreamFileOffset();
            WriteStreamBytes(shape.bytes + 28, first - 28);
            uint32_t firstPart = shape.length < BIFF_MAX_RECORD ? shape.length : (uint32_t)BIFF_MAX_RECORD;
            WriteStreamBytes(shape.bytes + first, firstPart - first);
            if (shape.length > firstPart) WriteDrawingPart(BIFF_CONTINUE, shape.bytes + firstPart, shape.length - firstPart);
        } else {
            WriteDrawingPart(id, shape.bytes, shape.length);
        }
        ByteBuilder obj = {objBytes, 0, sizeof objBytes, 0};
        PutObjRecord(&obj, sheet, i, ids[i], ids);
        WriteRecordBytes(BIFF_OBJ, obj.bytes, (uint16_t)obj.length);
        if (text) {
            running += 8;
            static const uint8_t textBox[8] = {0x00, 0x00, 0x0D, 0xF0, 0, 0, 0, 0};
            WriteRecordBytes(running <= 8192 ? (uint16_t)BIFF_MSODRAWING : (uint16_t)BIFF_CONTINUE, textBox, 8);
            WriteTextRecords(object);
        }
        if (object->type == OT_CHART) WriteEmbeddedChart(FORMULA_BIFF8, sheet, object);
        written++;
    }
    PatchStreamU32(running, drawingLengthAt);
    PatchStreamU32(running - 24, groupLengthAt);
    for (int i = 0; i < grid->objectCount; i++) {
        if (grid->objects[i].type == OT_COMMENT) WriteNoteRecord8(&grid->objects[i], ids[i]);
    }
    FreeAndNull(&ids);
}
