// The picture store of a workbook's drawing group: ReadDrawingGroupRecord
// fills LoaderScratch's pictures from MSODRAWINGGROUP and its CONTINUE
// records, each decoded to a 24-bit bitmap; WriteDrawingGroup rebuilds the
// store from the picture objects and writes it with the shape-id clusters.
// Store entry n (1-based) is the n-th picture object of the worksheets in
// sheet and object order; SheetDrawingBaseId gives each sheet's first id.
#include "files/workbook_file.h"
#include "files/files.h"
#include "workbook/workbook.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/byte_order.h"

#include <string.h>
#include <zlib.h>

enum {
    BSE_FIELD_BYTES = 36,
    METAFILE_HEADER_BYTES = 34,
    // A metafile larger than this when inflated is not drawn.
    METAFILE_SIZE_LIMIT = 16 << 20,
    SHAPE_ID_CLUSTER = 1024,
};

// The picture records a store entry may hold, by record type.
static const struct {
    uint16_t recordType;
    uint32_t kind;              // PictureType
    uint16_t singleInstance;    // instance with one identifier; +1 with two
    uint8_t headerBytes;        // after the identifiers: metafile header or tag byte
} StorePictureForms[] = {
    // record  kind          instance  header
    {0xF01A, PICTURE_EMF,  0x3D4, METAFILE_HEADER_BYTES},
    {0xF01B, PICTURE_WMF,  0x216, METAFILE_HEADER_BYTES},
    {0xF01D, PICTURE_JPEG, 0x46A, 1},
    {0xF01E, PICTURE_PNG,  0x6E0, 1},
    {0xF01F, PICTURE_DIB,  0x7A8, 1},
};

// Stream bytes that a record and its CONTINUE records can still deliver.
static uint32_t DrawingBytesAvailable()
{
    return (uint32_t)RecordBytesLeft() + (CompoundReader.size - CompoundReader.position);
}

// Inflates the compressed metafile into a new block of exactly outSize bytes:
// 1; 0 (nothing kept) when the size is out of bounds or the deflate stream
// does not end with that many bytes.
static int InflateMetafile(const uint8_t* in, uint32_t inSize, uint32_t outSize, uint8_t** out)
{
    *out = NULL;
    if (outSize == 0 || outSize > METAFILE_SIZE_LIMIT) return 0;
    if (!AllocOrComplain(out, outSize)) return 0;
    z_stream z;
    memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK) {
        FreeAndNull(out);
        return 0;
    }
    z.next_in = (Bytef*)in;
    z.avail_in = inSize;
    z.next_out = *out;
    z.avail_out = outSize;
    int result = inflate(&z, Z_FINISH);
    int done = result == Z_STREAM_END && z.total_out == outSize;
    inflateEnd(&z);
    if (!done) FreeAndNull(out);
    return done;
}

// Turns the metafile record data (the 34-byte header and the compressed
// metafile) held by the entry into a bitmap; the entry keeps no data when the
// metafile cannot be unpacked.
static void DecodeStoreMetafile(PictureEntry* entry)
{
    const uint8_t* header = entry->data;
    if (entry->size < METAFILE_HEADER_BYTES) {
        DropPictureData(entry);
        return;
    }
    uint32_t fullSize = LoadU32(header);
    int64_t left = LoadI32(header + 4), top = LoadI32(header + 8);
    int64_t right = LoadI32(header + 12), bottom = LoadI32(header + 16);
    uint32_t packedSize = LoadU32(header + 28);
    uint8_t compression = header[32];
    uint32_t held = entry->size - METAFILE_HEADER_BYTES;
    if (packedSize > held) packedSize = held;
    uint8_t* metafile = NULL;
    if (compression == 0xFE) {
        // Stored as it is.
        if (fullSize == 0 || fullSize > held || fullSize > METAFILE_SIZE_LIMIT ||
            !AllocOrComplain(&metafile, fullSize)) {
            DropPictureData(entry);
            return;
        }
        memcpy(metafile, header + METAFILE_HEADER_BYTES, fullSize);
    } else if (!InflateMetafile(header + METAFILE_HEADER_BYTES, packedSize, fullSize, &metafile)) {
        DropPictureData(entry);
        return;
    }
    int64_t width = right - left - 1, height = bottom - 1 - top;
    if (width > 0x7FFFFFFF || width < 0) width = 0;
    if (height > 0x7FFFFFFF || height < 0) height = 0;
    uint32_t kind = entry->type;
    RasterizeMetafile(kind, (int32_t)width, (int32_t)height, metafile, fullSize, entry);
    FreeAndNull(&metafile);
}

// Decodes the picture data just read into the entry by its kind; a picture
// that cannot be decoded leaves the entry without data.
static void DecodeStorePicture(PictureEntry* entry)
{
    switch (entry->type) {
    case PICTURE_EMF:
    case PICTURE_WMF:
        DecodeStoreMetafile(entry);
        return;
    case PICTURE_JPEG:
        DecodeJpegPicture(entry);
        return;
    case PICTURE_PNG: {
        PngJob job = {entry->data, entry->size, 0, NULL, 0, 0};
        if (DecodePngPicture(&job) != PNG_DONE) {
            DropPictureData(entry);
            return;
        }
        ReplacePictureData(entry, job.result, job.resultSize);
        ConvertDibPicture(entry);
        return;
    }
    case PICTURE_DIB:
        ConvertDibPicture(entry);
        return;
    default:
        return;
    }
}

// Appends an empty entry of the kind to the store: the entry, or NULL after
// the out-of-memory box.
static PictureEntry* AppendStoreEntry(uint32_t kind)
{
    int count = LoaderScratch.pictureCount;
    PictureEntry* grown = LoaderScratch.pictures;
    if ((count & (count - 1)) == 0) {
        if (!ReallocOrComplain(&grown, (size_t)(count ? 2 * count : 1) * sizeof(PictureEntry))) return NULL;
        LoaderScratch.pictures = grown;
    }
    PictureEntry* entry = &LoaderScratch.pictures[count];
    memset(entry, 0, sizeof *entry);
    entry->type = kind;
    LoaderScratch.pictureCount = count + 1;
    return entry;
}

// Reads a BSE of `length` bytes after its header into a new store entry:
// 1; 0 when the drawing group ends inside it (the walk stops there).
static int ReadStoreEntry(uint16_t instance, uint32_t length)
{
    PictureEntry* entry = AppendStoreEntry(instance);
    if (length <= BSE_FIELD_BYTES || !entry) {
        return SkipContinuedBytes(length);
    }
    uint8_t fields[BSE_FIELD_BYTES];
    if (!ReadContinuedBytes(fields, sizeof fields)) return 0;
    memcpy(entry->id, fields + 2, 16);
    uint32_t left = length - BSE_FIELD_BYTES;
    // A name, when the entry has one, stands before the picture record.
    uint32_t nameBytes = fields[33];
    if (nameBytes > left) nameBytes = left;
    if (!SkipContinuedBytes(nameBytes)) return 0;
    left -= nameBytes;
    if (left < 8) return SkipContinuedBytes(left);
    uint8_t header[8];
    if (!ReadContinuedBytes(header, 8)) return 0;
    left -= 8;
    uint16_t pictureInstance = (uint16_t)(LoadU16(header) >> 4);
    uint16_t recordType = LoadU16(header + 2);
    uint32_t recordLength = LoadU32(header + 4);
    if (recordLength > left) recordLength = left;
    uint32_t skip = 0;
    int known = 0;
    for (const auto& form : StorePictureForms) {
        if (form.recordType != recordType) continue;
        entry->type = form.kind;
        skip = (pictureInstance == form.singleInstance + 1 ? 32u : 16u) + form.headerBytes;
        // The metafile header is kept with the data: the decoder reads it.
        if (form.headerBytes == METAFILE_HEADER_BYTES) skip -= METAFILE_HEADER_BYTES;
        known = 1;
    }
    if (skip > recordLength) skip = recordLength;
    if (!SkipContinuedBytes(skip)) return 0;
    uint32_t size = recordLength - skip;
    // A size the stream cannot hold belongs to a damaged file.
    if (size > DrawingBytesAvailable()) return 0;
    if (size && AllocOrComplain(&entry->data, size)) {
        if (!ReadContinuedBytes(entry->data, size)) {
            DropPictureData(entry);
            return 0;
        }
        entry->size = size;
    } else if (!SkipContinuedBytes(size)) {
        return 0;
    }
    // Kinds without a decoder keep their bytes, which no writer writes again.
    if (known) DecodeStorePicture(entry);
    return SkipContinuedBytes(left - recordLength);
}

int ReadDrawingGroupRecord(int)
{
    for (;;) {
        if (RecordBytesLeft() == 0 && !ReadNextContinue()) return 1;
        uint8_t header[8];
        if (!ReadContinuedBytes(header, 8)) return 1;
        uint16_t instance = (uint16_t)(LoadU16(header) >> 4);
        uint16_t type = LoadU16(header + 2);
        uint32_t length = LoadU32(header + 4);
        if (type == OA_DRAWING_GROUP_CONTAINER || type == OA_PICTURE_STORE) continue;
        if (type == OA_STORE_ENTRY) {
            if (!ReadStoreEntry(instance, length)) return 1;
            continue;
        }
        // Other records are passed over within the drawing group's records.
        if (!SkipContinuedBytes(length)) return 1;
    }
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

// Shape ids of a drawing with `objects` objects: a cluster of 1,024 ids holds
// the group shape and the first 1,023 objects; more objects take more clusters.
static int ShapeIdClusters(int objects)
{
    return (objects + 1 + SHAPE_ID_CLUSTER - 1) / SHAPE_ID_CLUSTER;
}

// 1 when the sheet is a worksheet with objects written in its drawing.
static int HasSheetDrawing(const Workbook* book, int sheet)
{
    return book->sheets[sheet]->kind == SK_WORKSHEET && CountWrittenObjects8(sheet) > 0;
}

uint32_t SheetDrawingBaseId(int sheet)
{
    Workbook* book = CurrentWorkbook();
    if (sheet < 0 || sheet >= book->sheetCount || !HasSheetDrawing(book, sheet)) return 0;
    uint32_t cluster = 1;
    for (int i = 0; i < sheet; i++) {
        if (HasSheetDrawing(book, i)) cluster += (uint32_t)ShapeIdClusters(CountWrittenObjects8(i));
    }
    return cluster * SHAPE_ID_CLUSTER;
}

int SheetDrawingNumber(int sheet)
{
    Workbook* book = CurrentWorkbook();
    int number = 0;
    for (int i = 0; i <= sheet && i < book->sheetCount; i++) number += HasSheetDrawing(book, i);
    return number;
}

int PicturesBeforeSheet(int sheet)
{
    Workbook* book = CurrentWorkbook();
    int number = 0;
    for (int s = 0; s < sheet && s < book->sheetCount; s++) {
        if (book->sheets[s]->kind != SK_WORKSHEET) continue;
        const GridBody* grid = &book->sheets[s]->grid;
        for (int i = 0; i < grid->objectCount; i++) number += grid->objects[i].type == OT_PICTURE;
    }
    return number;
}

// The store entry of a picture object: its bitmap encoded as PNG, or no data
// when it holds no bitmap in the kept form (or after the out-of-memory box).
static void CollectStorePicture(const DrawingObject* object)
{
    PictureEntry* entry = AppendStoreEntry(PICTURE_PNG);
    if (!entry) return;
    memcpy(entry->id, object->picture.id, 16);
    const PictureEntry* picture = &object->picture;
    if (picture->type != PICTURE_DIB || !picture->data || picture->size < 12 ||
        LoadU32(picture->data) != 12) {
        return;
    }
    int width = LoadU16(picture->data + 4), height = LoadU16(picture->data + 6);
    uint32_t size;
    if (LoadU16(picture->data + 10) != 24 || !MeasureCorePicture(width, height, &size) ||
        size > picture->size) {
        return;
    }
    uint8_t* dib;
    uint32_t rows = size - 12;
    if (!AllocZeroed(&dib, rows + sizeof(BITMAPINFOHEADER))) return;
    BITMAPINFOHEADER info;
    memset(&info, 0, sizeof info);
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    memcpy(dib, &info, sizeof info);
    memcpy(dib + sizeof info, picture->data + 12, rows);
    PngJob job = {dib, rows + (uint32_t)sizeof info, 0.45455, NULL, 0, 0};
    if (EncodePngPicture(&job) == PNG_DONE) {
        entry->data = job.result;
        entry->size = job.resultSize;
    }
    FreeAndNull(&dib);
}

// The bytes of a store entry's BSE after its header.
static uint32_t StoreEntryLength(const PictureEntry* entry)
{
    return entry->size ? entry->size + 61 : (uint32_t)BSE_FIELD_BYTES;
}

static void AppendArtHeader(ContinuedRecordBuffer* record, uint16_t versionInstance, uint16_t type, uint32_t length)
{
    AppendRecordU16(record, versionInstance);
    AppendRecordU16(record, type);
    AppendRecordU32(record, length);
}

static void AppendStoreEntryRecord(ContinuedRecordBuffer* record, const PictureEntry* entry)
{
    AppendArtHeader(record, (uint16_t)(16 * PICTURE_PNG + 2), OA_STORE_ENTRY, StoreEntryLength(entry));
    AppendRecordU8(record, PICTURE_PNG);
    AppendRecordU8(record, PICTURE_PNG);
    AppendToRecord(record, entry->id, 16);
    AppendRecordU16(record, 0x00FF);
    if (!entry->size) {
        // An entry without a picture: the readers show an empty picture.
        static const uint8_t rest[16] = {0};
        AppendToRecord(record, rest, sizeof rest);
        return;
    }
    AppendRecordU32(record, entry->size + 25);
    AppendRecordU32(record, 1);
    AppendRecordU32(record, 0);
    static const uint8_t tail[4] = {0, 0, 0xF8, 0};
    AppendToRecord(record, tail, sizeof tail);
    AppendArtHeader(record, 0x6E00, 0xF01E, entry->size + 17);
    AppendToRecord(record, entry->id, 16);
    AppendRecordU8(record, 0xFF);
    AppendToRecord(record, entry->data, entry->size);
}

void WriteDrawingGroup()
{
    Workbook* book = CurrentWorkbook();
    FreePictureStore();
    int clusters = 0, drawings = 0, total = 0;
    uint32_t lastId = 0;
    for (int s = 0; s < book->sheetCount; s++) {
        if (!HasSheetDrawing(book, s)) continue;
        int objects = CountWrittenObjects8(s);
        drawings++;
        clusters += ShapeIdClusters(objects);
        total += objects;
        lastId = SheetDrawingBaseId(s) + (uint32_t)objects;
        const GridBody* grid = &book->sheets[s]->grid;
        for (int i = 0; i < grid->objectCount; i++) {
            if (grid->objects[i].type == OT_PICTURE) CollectStorePicture(&grid->objects[i]);
        }
    }
    if (total == 0) return;
    uint32_t storeSize = 0;
    for (int i = 0; i < LoaderScratch.pictureCount; i++) storeSize += StoreEntryLength(&LoaderScratch.pictures[i]) + 8;
    static ContinuedRecordBuffer record;
    StartRecord(&record, BIFF_MSODRAWINGGROUP);
    uint32_t storeBytes = LoaderScratch.pictureCount ? storeSize + 8 : 0;
    AppendArtHeader(&record, 0x000F, OA_DRAWING_GROUP_CONTAINER, storeBytes + 8 * (uint32_t)clusters + 74);
    AppendArtHeader(&record, 0x0000, 0xF006, 8 * (uint32_t)clusters + 16);
    AppendRecordU32(&record, lastId + 1);
    AppendRecordU32(&record, (uint32_t)clusters + 1);
    AppendRecordU32(&record, (uint32_t)total + 1);
    AppendRecordU32(&record, (uint32_t)drawings);
    int number = 0;
    for (int s = 0; s < book->sheetCount; s++) {
        if (!HasSheetDrawing(book, s)) continue;
        number++;
        int ids = CountWrittenObjects8(s) + 1;
        for (; ids > 0; ids -= SHAPE_ID_CLUSTER) {
            AppendRecordU32(&record, (uint32_t)number);
            AppendRecordU32(&record, (uint32_t)(ids < SHAPE_ID_CLUSTER ? ids : SHAPE_ID_CLUSTER));
        }
    }
    if (LoaderScratch.pictureCount) {
        AppendArtHeader(&record, (uint16_t)(16 * LoaderScratch.pictureCount + 0x0F), OA_PICTURE_STORE, storeSize);
        for (int i = 0; i < LoaderScratch.pictureCount; i++) AppendStoreEntryRecord(&record, &LoaderScratch.pictures[i]);
    }
    static const uint32_t defaults[] = {0x00BF, 0x00080008, 0x0181, 0x08000009, 0x01C0, 0x08000040};
    AppendArtHeader(&record, 0x0033, OA_PROPERTIES, 18);
    for (int i = 0; i < 6; i += 2) {
        AppendRecordU16(&record, (uint16_t)defaults[i]);
        AppendRecordU32(&record, defaults[i + 1]);
    }
    static const uint32_t splitColours[] = {0x0800000D, 0x0800000C, 0x08000017, 0x100000F7};
    AppendArtHeader(&record, 0x0040, 0xF11E, 16);
    for (uint32_t colour : splitColours) AppendRecordU32(&record, colour);
    EndRecord(&record);
}
