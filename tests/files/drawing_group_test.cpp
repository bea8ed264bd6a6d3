// The picture store of the drawing group: stores of every picture kind read
// across CONTINUE records, the store and shape-id clusters written from the
// picture objects and read back, and hostile stores passed over soundly.
#include "tests/files/workbook_file_test_support.h"
#include "tests/files/picture_test_support.h"
#include "workbook/drawing_objects.h"
#include "workbook/workbooks.h"

#include <string.h>
#include <zlib.h>

#include <algorithm>

namespace {

// Builds drawing-group records byte by byte, reads them through the globals loader and checks the
// decoded pictures left in LoaderScratch; the later tests run the other way, saving picture
// objects with WriteXlsWorkbook and loading them again. The builders nest: ArtRecord wraps a body,
// StoreEntry puts a picture record in a store entry, DrawingGroup gathers the entries, and
// GlobalsWithDrawingGroup cuts the result into BIFF records. Several tests address bytes by fixed
// offsets into this nesting, so a change to a builder's layout must be carried over to them. The
// save tests keep the written workbook open beside the loaded one to compare the two.
const COLORREF Red = RGB(255, 0, 0);
const COLORREF Green = RGB(0, 255, 0);

// An OfficeArt record: header and body.
std::vector<uint8_t> ArtRecord(uint16_t versionInstance, uint16_t type, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> bytes;
    // The header takes 8 bytes: version and instance in two, type in two and length in four. The
    // length counts the body alone, so a nested record adds 8 more to the length of its parent.
    AppendU16(bytes, versionInstance);
    AppendU16(bytes, type);
    AppendU32(bytes, (uint32_t)body.size());
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// A BSE of the kind holding a picture record of the type and instance whose
// body (after its identifier) is `data`.
std::vector<uint8_t> StoreEntry(uint8_t kind, uint16_t recordType, uint16_t instance, const std::vector<uint8_t>& data)
{
    // The picture's own identifier is filled with 0x11 and the entry's with 0x22 below, so a test
    // can tell which of the two the loader kept.
    std::vector<uint8_t> picture(16, 0x11);
    Append(picture, data);
    // The instance sits in the upper 12 bits, leaving the version in the low four bits at 0.
    std::vector<uint8_t> record = ArtRecord((uint16_t)(instance << 4), recordType, picture);
    std::vector<uint8_t> body = {kind, kind};
    body.insert(body.end(), 16, 0x22);
    AppendU16(body, 0x00FF);
    // Counts the picture record with its 8-byte header. The fixed fields up to the record come to
    // 2 + 16 + 2 + 4 * 4 = 36 bytes, a number that later tests use to find the record or to
    // recognise an entry without a picture.
    AppendU32(body, (uint32_t)record.size());
    AppendU32(body, 1);
    AppendU32(body, 0);
    body.insert(body.end(), {0, 0, 0, 0});
    Append(body, record);
    return ArtRecord((uint16_t)(kind << 4 | 2), 0xF007, body);
}

// The metafile record data: its 34-byte header (bounds left, top, right,
// bottom) and the metafile compressed, or as it stands with compression 0xFE.
std::vector<uint8_t> MetafileData(const std::vector<uint8_t>& metafile, RECT bounds, uint32_t statedSize = 0,
                                  bool compress = true)
{
    // compress2 needs the room of the worst case beforehand. It replaces packedSize with the
    // length really used, and the buffer is then cut to it.
    std::vector<uint8_t> packed(compressBound((uLong)metafile.size()));
    uLongf packedSize = (uLongf)packed.size();
    if (compress) {
        compress2(packed.data(), &packedSize, metafile.data(), (uLong)metafile.size(), 6);
        packed.resize(packedSize);
    } else {
        packed = metafile;
    }
    std::vector<uint8_t> data;
    // A statedSize of 0 stands for the true size; another value is written as given, which lets a
    // test state a size that does not match the data.
    AppendU32(data, statedSize ? statedSize : (uint32_t)metafile.size());
    AppendU32(data, (uint32_t)bounds.left);
    AppendU32(data, (uint32_t)bounds.top);
    AppendU32(data, (uint32_t)bounds.right);
    AppendU32(data, (uint32_t)bounds.bottom);
    AppendU32(data, 0);
    AppendU32(data, 0);
    // This is byte 28 of the data: 4 for the size, 16 for the bounds and 8 for the two zero fields
    // come before it. A test below overwrites it there.
    AppendU32(data, (uint32_t)packed.size());
    data.push_back(compress ? 0 : 0xFE);
    data.push_back(0xFE);
    Append(data, packed);
    return data;
}

std::vector<uint8_t> Tagged(const std::vector<uint8_t>& file)
{
    // One byte goes before the picture file. Metafile data has its 34-byte header instead and is
    // not passed through here.
    std::vector<uint8_t> data = {0xFF};
    Append(data, file);
    return data;
}

// A 40-byte-header DIB of 8 bits, its colour count left 0 (a full table of
// 256), every pixel index 1, which the table makes green.
std::vector<uint8_t> EightBitDib(int width, int height)
{
    std::vector<uint8_t> dib;
    AppendU32(dib, 40);
    AppendU32(dib, (uint32_t)width);
    AppendU32(dib, (uint32_t)height);
    AppendU16(dib, 1);
    AppendU16(dib, 8);
    // The fields so far make 16 bytes, and these 24 zeros complete the 40. The colour count is
    // among them.
    dib.insert(dib.end(), 24, 0);
    // Stored with the low byte first, 0x0000FF00 becomes 00 FF 00 00, that is blue 0, green 255,
    // red 0. The other colours are white, so reading pixels from the wrong place shows up.
    for (int i = 0; i < 256; i++) AppendU32(dib, i == 1 ? 0x0000FF00 : 0x00FFFFFF);
    // Rows are padded to a multiple of four bytes: a width of 100 stays 100, and 101 would take
    // 104.
    int row = (width + 3) & ~3;
    dib.insert(dib.end(), (size_t)row * height, 1);
    return dib;
}

// A 24-bit DIB with a 40-byte header, all red, and its PNG.
std::vector<uint8_t> RedPng(int width, int height)
{
    std::vector<uint8_t> dib;
    AppendU32(dib, 40);
    AppendU32(dib, (uint32_t)width);
    AppendU32(dib, (uint32_t)height);
    AppendU16(dib, 1);
    AppendU16(dib, 24);
    dib.insert(dib.end(), 24, 0);
    // Three bytes to a pixel, rounded up to a multiple of four: a width of 4 gives 12 with no
    // padding, a width of 5 gives 16 with one byte of padding.
    int row = (3 * width + 3) & ~3;
    for (int y = 0; y < height; y++) {
        // The bytes of a pixel are in the order blue, green, red, so 255 comes last for red.
        for (int x = 0; x < width; x++) dib.insert(dib.end(), {0, 0, 255});
        dib.insert(dib.end(), (size_t)(row - 3 * width), 0);
    }
    PngJob job = {dib.data(), (uint32_t)dib.size(), 0.45455, NULL, 0, 0};
    EXPECT_EQ(PNG_DONE, EncodePngPicture(&job));
    // The encoder allocates the result, so it is copied into the vector and then released here.
    std::vector<uint8_t> png(job.result, job.result + job.resultSize);
    FreeAndNull(&job.result);
    return png;
}

std::vector<uint8_t> RedWmf()
{
    HDC dc = CreateMetaFileW(NULL);
    SetWindowOrgEx(dc, 0, 0, NULL);
    SetWindowExtEx(dc, 100, 100, NULL);
    HBRUSH brush = CreateSolidBrush(Red);
    HGDIOBJ old = SelectObject(dc, brush);
    SelectObject(dc, GetStockObject(NULL_PEN));
    // Rectangle leaves out its right and bottom edges and, with the null pen, is one unit smaller
    // again. 101 therefore fills the 100 x 100 window up to its last unit.
    Rectangle(dc, 0, 0, 101, 101);
    // The old brush goes back in before the metafile is closed, because a brush still selected
    // into a device context cannot be deleted.
    SelectObject(dc, old);
    HMETAFILE metafile = CloseMetaFile(dc);
    DeleteObject(brush);
    // The first call, without a buffer, returns the size; the second one fills the vector.
    std::vector<uint8_t> bytes(GetMetaFileBitsEx(metafile, 0, NULL));
    GetMetaFileBitsEx(metafile, (UINT)bytes.size(), bytes.data());
    DeleteMetaFile(metafile);
    return bytes;
}

std::vector<uint8_t> RedEmf()
{
    // The frame is given in hundredths of a millimetre, so the picture is 20 x 10 mm.
    RECT frame = {0, 0, 2000, 1000};
    HDC dc = CreateEnhMetaFileW(NULL, NULL, &frame, NULL);
    HBRUSH brush = CreateSolidBrush(Red);
    HGDIOBJ old = SelectObject(dc, brush);
    SelectObject(dc, GetStockObject(NULL_PEN));
    // Reaches far beyond the frame on each side, so the picture is red throughout whatever the
    // resolution of the reference device.
    Rectangle(dc, -1000, -1000, 5000, 5000);
    SelectObject(dc, old);
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    DeleteObject(brush);
    std::vector<uint8_t> bytes(GetEnhMetaFileBits(metafile, 0, NULL));
    GetEnhMetaFileBits(metafile, (UINT)bytes.size(), bytes.data());
    DeleteEnhMetaFile(metafile);
    return bytes;
}

// The drawing group container around the store's entries.
std::vector<uint8_t> DrawingGroup(const std::vector<std::vector<uint8_t>>& entries)
{
    std::vector<uint8_t> store;
    for (const auto& entry : entries) Append(store, entry);
    // Takes 24 bytes with its header. The first store entry therefore starts at 8 + 24 + 8 = 40,
    // after the outer header, this record and the header of the store.
    std::vector<uint8_t> body = ArtRecord(0x0000, 0xF006, std::vector<uint8_t>(16, 0));
    // The instance of the store holds the number of entries: six of them give 0x006F.
    Append(body, ArtRecord((uint16_t)(entries.size() << 4 | 0x0F), 0xF001, store));
    return ArtRecord(0x000F, 0xF000, body);
}

// Globals holding the drawing group in MSODRAWINGGROUP and as many CONTINUE
// records as it takes at `part` bytes each, then `after` (a record that must
// still be read) and EOF.
std::vector<uint8_t> GlobalsWithDrawingGroup(const std::vector<uint8_t>& group, size_t part,
                                             const std::vector<uint8_t>& after = {})
{
    std::vector<uint8_t> stream;
    AppendRecord(stream, BIFF_BOF, BofBody(FORMULA_BIFF8, SUBSTREAM_GLOBALS));
    // `part` must not be 0, or the loop would never advance. The last piece holds what is left,
    // and cuts fall wherever they happen to, also inside a record header.
    for (size_t at = 0; at < group.size(); at += part) {
        size_t n = group.size() - at < part ? group.size() - at : part;
        AppendRecord(stream, at == 0 ? 0x00EB : BIFF_CONTINUE,
                     std::vector<uint8_t>(group.begin() + at, group.begin() + at + n));
    }
    Append(stream, after);
    AppendRecord(stream, BIFF_EOF, {});
    return stream;
}

COLORREF CorePixel(const PictureEntry& entry, int x, int y)
{
    // The pixel rows begin after the 12-byte header of the core picture.
    return RowsPixel(entry.data + 12, CorePictureWidth(entry), CorePictureHeight(entry), x, y);
}

// Adds a short way to load globals without a whole workbook. The decoded pictures stay in
// LoaderScratch after the call, so a test that loads several streams has to free them between
// loads.
class DrawingGroupTest : public WorkbookFileTest {
protected:
    int ReadGlobals(const std::vector<uint8_t>& stream)
    {
        WriteStreamFile(file, FORMULA_BIFF8, stream);
        return ReadGlobalsOfFile(file.handle, FORMULA_BIFF8);
    }
};

TEST_F(DrawingGroupTest, StoreOfEveryKindReadsAcrossContinueRecords)
{
    std::vector<uint8_t> jpeg = ReadPictureFixture("jpeg/quadrants-444.jpg");
    // The JPEG entry has a second 16-byte identifier before its tag byte, marked 0x33, which the
    // loader has to skip. The metafiles come out one pixel smaller than their bounds each way: 21
    // x 11 gives 20 x 10, and 31 x 16 gives 30 x 15.
    std::vector<std::vector<uint8_t>> entries = {
        StoreEntry(6, 0xF01E, 0x6E0, Tagged(RedPng(4, 3))),
        StoreEntry(5, 0xF01D, 0x46B, [&] { std::vector<uint8_t> d(16, 0x33); Append(d, Tagged(jpeg)); return d; }()),
        StoreEntry(2, 0xF01A, 0x3D4, MetafileData(RedEmf(), {0, 0, 21, 11})),
        StoreEntry(3, 0xF01B, 0x216, MetafileData(RedWmf(), {0, 0, 31, 16})),
        StoreEntry(7, 0xF01F, 0x7A8, Tagged(EightBitDib(100, 100))),
        // A BSE without a picture.
        ArtRecord(0x0062, 0xF007, std::vector<uint8_t>(36, 0)),
    };
    std::vector<uint8_t> group = DrawingGroup(entries);
    // The last entries are over 10,000 bytes: the DIB straddles the first
    // CONTINUE, whose parts are cut at uneven places.
    ASSERT_LT(8224u, group.size());
    // 7 is shorter than an 8-byte record header, so headers too are split across CONTINUE records.
    for (size_t part : {(size_t)8224, (size_t)3001, (size_t)7}) {
        SCOPED_TRACE(part);
        // Drops the pictures of the previous part size; otherwise the count of 6 could include
        // them.
        FreeLoaderScratch();
        ClearMessageBoxes();
        ASSERT_EQ(1, ReadGlobals(GlobalsWithDrawingGroup(group, part)));
        EXPECT_TRUE(RecordedMessageBoxes().empty());
        // The entry without a picture is counted as well and keeps its place, since pictures are
        // referred to by their position in the store.
        ASSERT_EQ(6, LoaderScratch.pictureCount);
        const PictureEntry* p = LoaderScratch.pictures;
        ExpectCorePicture(p[0], 4, 3);
        EXPECT_EQ(Red, CorePixel(p[0], 3, 2));
        EXPECT_EQ(0x22, p[0].id[0]) << "the BSE's identifier is kept";
        ExpectCorePicture(p[1], 16, 16);
        ExpectCorePicture(p[2], 20, 10);
        EXPECT_EQ(Red, CorePixel(p[2], 10, 5));
        ExpectCorePicture(p[3], 30, 15);
        EXPECT_EQ(Red, CorePixel(p[3], 15, 7));
        ExpectCorePicture(p[4], 100, 100);
        EXPECT_EQ(Green, CorePixel(p[4], 99, 0)) << "the full table of 256 colours is passed over";
        EXPECT_EQ(0u, p[5].size);
        EXPECT_TRUE(p[5].data == NULL);
    }
}

TEST_F(DrawingGroupTest, HostileStoresKeepNoUndecodedPictureAndStayInTheirRecords)
{
    std::vector<uint8_t> emf = RedEmf();
    // A BOUNDSHEET after the drawing group must still be read.
    std::vector<uint8_t> sheet;
    // The last four bytes are the length 2, a zero byte and the two letters of the name "Sx". The
    // test looks for that name at the end.
    std::vector<uint8_t> boundSheet = {0, 0, 0, 0, 0, 0, 2, 0, 'S', 'x'};
    AppendRecord(sheet, BIFF_BOUNDSHEET, boundSheet);
    // The order must match the cases of the switch below, as the same index selects the name, the
    // expectation and the bytes.
    static const struct {
        const char* name;
        int entries;        // store entries expected
        // True where just an outer length is too large and the picture's own bytes are complete.
        // When false, an entry may remain but must have neither data nor a size.
        bool decoded;       // the picture is whole within the bounds it is held to
    } rows[] = {
        {"inflated size beyond the cap", 1, false},
        {"inflated size larger than the stream gives", 1, false},
        {"inflated size smaller than the stream gives", 1, false},
        {"compressed size beyond the record", 1, true},
        {"uncompressed metafile shorter than it says", 1, false},
        {"record of another kind running past the drawing group", 0, false},
        {"BSE running past the drawing group", 1, true},
        {"picture record longer than its BSE", 1, true},
        {"PNG that libpng refuses", 1, false},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        SCOPED_TRACE(rows[i].name);
        std::vector<uint8_t> group;
        switch (i) {
        case 0: group = DrawingGroup({StoreEntry(2, 0xF01A, 0x3D4, MetafileData(emf, {0, 0, 21, 11}, 0x7FFFFFFF))}); break;
        case 1: group = DrawingGroup({StoreEntry(2, 0xF01A, 0x3D4, MetafileData(emf, {0, 0, 21, 11}, (uint32_t)emf.size() + 100))}); break;
        case 2: group = DrawingGroup({StoreEntry(2, 0xF01A, 0x3D4, MetafileData(emf, {0, 0, 21, 11}, (uint32_t)emf.size() - 100))}); break;
        case 3: {
            std::vector<uint8_t> data = MetafileData(emf, {0, 0, 21, 11});
            // Sets the low three bytes of the packed size, which makes it 0x00FFFFFF, about 16
            // million, far beyond the record. The stream itself is whole, so the picture is still
            // expected.
            data[28] = 0xFF;
            data[29] = 0xFF;
            data[30] = 0xFF;
            group = DrawingGroup({StoreEntry(2, 0xF01A, 0x3D4, data)});
            break;
        }
        case 4: group = DrawingGroup({StoreEntry(2, 0xF01A, 0x3D4, MetafileData(emf, {0, 0, 21, 11}, (uint32_t)emf.size() + 4000, false))}); break;
        // The two bytes are the low half of the length, which now claims 65,535 bytes where 10
        // follow. The record is not a drawing group container, so no entry may come of it.
        case 5: group = ArtRecord(0x0000, 0xF00B, std::vector<uint8_t>(10, 0)); group[4] = 0xFF; group[5] = 0xFF; break;
        case 6: {
            group = DrawingGroup({StoreEntry(6, 0xF01E, 0x6E0, Tagged(RedPng(4, 3)))});
            // The BSE claims 64 KB more than the records hold.
            size_t bse = 8 + 24 + 8;
            // Byte 6 of a header is the third byte of its length, so a 1 there adds 65,536 to a
            // length that was below that.
            group[bse + 6] = 1;
            break;
        }
        case 7: {
            group = DrawingGroup({StoreEntry(6, 0xF01E, 0x6E0, Tagged(RedPng(4, 3)))});
            // From the start of the entry at 40, this passes its 8-byte header and its 36 fixed
            // bytes and arrives at 84, where the header of the picture record begins.
            size_t record = 8 + 24 + 8 + 8 + 36;
            group[record + 6] = 1;
            break;
        }
        case 8: group = DrawingGroup({StoreEntry(6, 0xF01E, 0x6E0, Tagged(std::vector<uint8_t>(40, 0x89)))}); break;
        }
        FreeLoaderScratch();
        ResetModelState();
        // A new workbook for each row, since the BOUNDSHEET adds a sheet to the current one and
        // the check below looks at the last sheet.
        ASSERT_EQ(1, CreateWorkbook(L"C:\\tests\\Loaded.xls"));
        ClearMessageBoxes();
        // A bad picture must not fail the load: the result stays 1, no box appears and the records
        // that follow are still read.
        ASSERT_EQ(1, ReadGlobals(GlobalsWithDrawingGroup(group, 8224, sheet)));
        EXPECT_TRUE(RecordedMessageBoxes().empty());
        ASSERT_EQ(rows[i].entries, LoaderScratch.pictureCount);
        for (int e = 0; e < LoaderScratch.pictureCount; e++) {
            if (rows[i].decoded) {
                EXPECT_EQ((uint32_t)PICTURE_DIB, LoaderScratch.pictures[e].type);
                EXPECT_NE(0u, LoaderScratch.pictures[e].size);
                continue;
            }
            EXPECT_EQ(0u, LoaderScratch.pictures[e].size);
            EXPECT_TRUE(LoaderScratch.pictures[e].data == NULL);
        }
        // Finding this sheet shows that a length which is too large did not carry the loader past
        // the drawing group into the next record.
        EXPECT_STREQ(L"Sx", CurrentWorkbook()->sheets[CurrentWorkbook()->sheetCount - 1]->name);
    }
}

// A picture object holding a width x height core picture of one colour.
DrawingObject PictureObject(int column, int width, int height, COLORREF colour)
{
    DrawingObject object = {};
    object.type = OT_PICTURE;
    object.shapeType = 75;
    object.placement = 2;
    object.topLeft = {(uint16_t)column, 0, 1, 0};
    object.bottomRight = {(uint16_t)(column + 1), 0, 3, 0};
    uint32_t size;
    EXPECT_EQ(1, MeasureCorePicture(width, height, &size));
    // The block starts zeroed, so the padding at the end of the rows is 0. This matters because
    // the round-trip test compares whole pictures, padding included.
    EXPECT_EQ(1, AllocZeroed(&object.picture.data, size));
    object.picture.type = PICTURE_DIB;
    object.picture.size = size;
    WriteCorePictureHeader(object.picture.data, width, height);
    int row = (3 * width + 3) & ~3;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            // Skips the 12-byte header, then goes by padded rows. The picture has a single colour,
            // so it makes no difference whether the first row is the top or the bottom one.
            uint8_t* p = object.picture.data + 12 + y * row + 3 * x;
            p[0] = GetBValue(colour);
            p[1] = GetGValue(colour);
            p[2] = GetRValue(colour);
        }
    }
    // The struct is returned by value, but the pixels are not duplicated: the copy carries the
    // pointer to the block allocated above.
    return object;
}

DrawingObject RectangleObject(int column)
{
    DrawingObject object = {};
    object.type = OT_RECTANGLE;
    object.shapeType = ST_RECTANGLE;
    object.placement = 2;
    object.topLeft = {(uint16_t)column, 0, 0, 0};
    object.bottomRight = {(uint16_t)(column + 1), 0, 2, 0};
    return object;
}

uint32_t BodyU32(const std::vector<uint8_t>& body, size_t at)
{
    // The low half comes first: the bytes 06 08 00 00 give 0x0806 = 2054. The upper half is made
    // unsigned before the shift, so a high bit does not run into the sign.
    return (uint32_t)BodyU16(body, at) | (uint32_t)BodyU16(body, at + 2) << 16;
}

TEST_F(DrawingGroupTest, WrittenStoreReadsBackWithItsShapeIdClusters)
{
    ASSERT_EQ(1, InsertSheet(1, L"Two", SK_WORKSHEET, SHEET_NO_UNDO));
    // Sheet 1: a picture among three objects; sheet 2: two pictures among five.
    COLORREF colours[3] = {RGB(10, 20, 30), RGB(200, 0, 100), RGB(0, 128, 255)};
    // The pictures stand at different places among the rectangles and differ in size and colour,
    // so a picture attached to the wrong object is noticed.
    DrawingObject first[3] = {RectangleObject(0), PictureObject(2, 5, 4, colours[0]), RectangleObject(4)};
    DrawingObject second[5] = {PictureObject(0, 3, 7, colours[1]), RectangleObject(2), RectangleObject(3),
                               RectangleObject(4), PictureObject(5, 9, 2, colours[2])};
    for (DrawingObject& o : first) ASSERT_LE(0, AppendDrawingObject(0, &o, OBJECT_COMPUTE_RECT));
    for (DrawingObject& o : second) ASSERT_LE(0, AppendDrawingObject(1, &o, OBJECT_COMPUTE_RECT));
    // Chooses the workbook to be saved; it stays open, as Saved() supplies the expected pictures
    // further down.
    OpenWorkbooks.current = 0;
    CurrentWorkbook()->biffVersion = FORMULA_BIFF8;
    file.Truncate(0);
    ASSERT_EQ(1, WriteXlsWorkbook(file.handle));
    std::vector<StreamRecord> records = SplitRecords(ReadWorkbookStream(file.handle));
    std::vector<StreamRecord> groups = RecordsWithId(records, 0x00EB);
    ASSERT_EQ(1u, groups.size());
    const std::vector<uint8_t>& g = groups[0].body;
    // FDGG: the last id, clusters, shapes and drawings; then (1, 4) and (2, 6).
    EXPECT_EQ(0xF006, BodyU16(g, 10));
    // 16 fixed bytes and 8 for each of the two clusters. The offsets into g count the 8-byte
    // header of the container and that of this record, so the fields start at 16.
    EXPECT_EQ(8u * 2 + 16, BodyU32(g, 12));
    // One above the highest id in use. The second cluster starts at 2 * 1024 = 2048 and its
    // drawing takes 5 + 1 ids, 2048 to 2053, so the field holds 2054.
    EXPECT_EQ(2u * 1024 + 5 + 1, BodyU32(g, 16));
    // One more than the number of clusters: two are in use, one for each sheet.
    EXPECT_EQ(3u, BodyU32(g, 20));
    EXPECT_EQ(9u, BodyU32(g, 24));
    EXPECT_EQ(2u, BodyU32(g, 28));
    EXPECT_EQ(1u, BodyU32(g, 32));
    EXPECT_EQ(4u, BodyU32(g, 36));
    EXPECT_EQ(2u, BodyU32(g, 40));
    EXPECT_EQ(6u, BodyU32(g, 44));
    EXPECT_EQ(0x003F, BodyU16(g, 48)) << "a store of three entries";
    EXPECT_EQ(0xF001, BodyU16(g, 50));
    // The length leaves out the container's own 8-byte header, which is added back to reach the
    // size of the record.
    EXPECT_EQ(BodyU32(g, 4) + 8, (uint32_t)g.size()) << "the container holds the whole record";

    // Loads into a second workbook, so the saved one remains for the comparison.
    ASSERT_EQ(1, CreateWorkbook(L"C:\\tests\\Loaded.xls"));
    ClearMessageBoxes();
    ASSERT_EQ(1, ReadXlsWorkbook(file.handle));
    EXPECT_TRUE(RecordedMessageBoxes().empty());
    const DrawingObject* expected[3] = {&Saved()->sheets[0]->grid.objects[1], &Saved()->sheets[1]->grid.objects[0],
                                        &Saved()->sheets[1]->grid.objects[4]};
    const DrawingObject* loaded[3] = {&Loaded()->sheets[0]->grid.objects[1], &Loaded()->sheets[1]->grid.objects[0],
                                      &Loaded()->sheets[1]->grid.objects[4]};
    ASSERT_EQ(3, Loaded()->sheets[0]->grid.objectCount);
    ASSERT_EQ(5, Loaded()->sheets[1]->grid.objectCount);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        ASSERT_EQ(OT_PICTURE, loaded[i]->type);
        ASSERT_EQ(expected[i]->picture.size, loaded[i]->picture.size);
        // Compares the header, the pixels and the padding byte by byte, after they went through
        // the PNG encoder and decoder.
        EXPECT_EQ(0, memcmp(expected[i]->picture.data, loaded[i]->picture.data, loaded[i]->picture.size))
            << "the PNG written holds the same pixels";
    }
}

TEST_F(DrawingGroupTest, PictureTheWriterCannotStoreTakesAnEmptyEntry)
{
    // Bytes of a kind without an encoder: an entry without a picture, which
    // keeps the numbers of the pictures after it.
    DrawingObject odd = PictureObject(0, 2, 2, Green);
    // Changes only the type; the bytes stay as they are. The writer must not drop the entry, or
    // the picture after it would move up a place and the second object would get the wrong one.
    odd.picture.type = 20;
    DrawingObject good = PictureObject(2, 3, 3, Red);
    ASSERT_LE(0, AppendDrawingObject(0, &odd, OBJECT_COMPUTE_RECT));
    ASSERT_LE(0, AppendDrawingObject(0, &good, OBJECT_COMPUTE_RECT));
    OpenWorkbooks.current = 0;
    CurrentWorkbook()->biffVersion = FORMULA_BIFF8;
    file.Truncate(0);
    ASSERT_EQ(1, WriteXlsWorkbook(file.handle));
    std::vector<StreamRecord> groups = RecordsWithId(SplitRecords(ReadWorkbookStream(file.handle)), 0x00EB);
    ASSERT_EQ(1u, groups.size());
    const std::vector<uint8_t>& g = groups[0].body;
    // Outer header, header of the cluster table, its 16 fixed bytes and a single 8-byte cluster
    // for the one sheet: the store starts at 40.
    size_t store = 8 + 8 + 16 + 8;
    ASSERT_EQ(0xF001, BodyU16(g, store + 2));
    // 36 is the length of an entry's fixed fields alone, so no picture record follows them.
    EXPECT_EQ(36u, BodyU32(g, store + 8 + 4)) << "the first entry holds no picture";
    ASSERT_EQ(1, CreateWorkbook(L"C:\\tests\\Loaded.xls"));
    ASSERT_EQ(1, ReadXlsWorkbook(file.handle));
    const GridBody* grid = &Loaded()->sheets[0]->grid;
    ASSERT_EQ(2, grid->objectCount);
    // The object itself is kept, just without a picture, so the second object still has index 1.
    EXPECT_EQ(0u, grid->objects[0].picture.size);
    ASSERT_EQ(Saved()->sheets[0]->grid.objects[1].picture.size, grid->objects[1].picture.size);
    EXPECT_EQ(0, memcmp(Saved()->sheets[0]->grid.objects[1].picture.data, grid->objects[1].picture.data,
                        grid->objects[1].picture.size));
}

TEST_F(DrawingGroupTest, SheetsWithoutPicturesWriteNoStoreAndManyObjectsTakeFurtherClusters)
{
    // 1,500 objects need two clusters of ids: none of them may repeat.
    for (int i = 0; i < 1500; i++) {
        // The column wraps at 200, so many objects share a place. Their ids must differ all the
        // same.
        DrawingObject o = RectangleObject(i % 200);
        ASSERT_LE(0, AppendDrawingObject(0, &o, OBJECT_KEEP_RECT));
    }
    OpenWorkbooks.current = 0;
    CurrentWorkbook()->biffVersion = FORMULA_BIFF8;
    file.Truncate(0);
    ASSERT_EQ(1, WriteXlsWorkbook(file.handle));
    std::vector<StreamRecord> records = SplitRecords(ReadWorkbookStream(file.handle));
    std::vector<StreamRecord> groups = RecordsWithId(records, 0x00EB);
    ASSERT_EQ(1u, groups.size());
    const std::vector<uint8_t>& g = groups[0].body;
    EXPECT_EQ(3u, BodyU32(g, 20)) << "two clusters";
    // The ids run from 1024, and 1,500 objects with one further id take them up to 2524; the field
    // holds the next number, 2525.
    EXPECT_EQ(1024u + 1500 + 1, BodyU32(g, 16));
    EXPECT_EQ(1024u, BodyU32(g, 36));
    EXPECT_EQ(1u, BodyU32(g, 40));
    // The 1,501 ids fill the first cluster with 1,024, and the second one takes the remaining 477.
    EXPECT_EQ(477u, BodyU32(g, 44));
    // With two clusters the table ends at byte 48, so byte 50 is where the type of a store would
    // stand.
    EXPECT_NE(0xF001, BodyU16(g, 50)) << "no picture store";
    // Every shape id of the sheet's drawing, from the FSP records.
    std::vector<uint8_t> drawing;
    bool inDrawing = false;
    for (const StreamRecord& r : records) {
        if (r.id == BIFF_MSODRAWING) inDrawing = true;
        // Joins the pieces of the drawing, so a shape record cut by a CONTINUE can still be found.
        // CONTINUE records before the first drawing record are skipped, as they belong to
        // something else.
        if (inDrawing && (r.id == BIFF_MSODRAWING || r.id == BIFF_CONTINUE)) Append(drawing, r.body);
        if (r.id == 0x023E) break;
    }
    std::vector<uint32_t> ids;
    // Tries each byte position instead of walking the nested containers, and accepts a place where
    // both the type and the length of 8 match. The 16 bytes are a header and that body, whose
    // first four bytes are the id.
    for (size_t at = 0; at + 16 <= drawing.size(); at++) {
        if (BodyU16(drawing, at + 2) == 0xF00A && BodyU32(drawing, at + 4) == 8) ids.push_back(BodyU32(drawing, at + 8));
    }
    // One more than the number of objects, in line with the cluster counts above.
    ASSERT_EQ(1501u, ids.size());
    std::sort(ids.begin(), ids.end());
    // Equal ids stand side by side once sorted. With 1,501 different ids and the ends at 1024 and
    // 2524, the range has no gap either.
    EXPECT_TRUE(std::adjacent_find(ids.begin(), ids.end()) == ids.end());
    EXPECT_EQ(1024u, ids.front());
    EXPECT_EQ(1024u + 1500, ids.back());
    ASSERT_EQ(1, CreateWorkbook(L"C:\\tests\\Loaded.xls"));
    ASSERT_EQ(1, ReadXlsWorkbook(file.handle));
    EXPECT_EQ(1500, Loaded()->sheets[0]->grid.objectCount);
}

}  // namespace
