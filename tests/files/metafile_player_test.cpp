// Metafiles recorded with the system's own GDI and hand-made hostile ones,
// drawn into pictures whose pixels are read at points the drawing fixes.
#include "tests/common/allocation_failures.h"
#include "tests/files/picture_test_support.h"

#include <random>

namespace {

// The probes compare these values exactly, with no tolerance, so the drawing functions use the
// same full-strength colours and probes keep clear of curved or slanted edges.
const COLORREF White = RGB(255, 255, 255);
const COLORREF Red = RGB(255, 0, 0);
const COLORREF Green = RGB(0, 255, 0);
const COLORREF Blue = RGB(0, 0, 255);
const COLORREF Yellow = RGB(255, 255, 0);
const COLORREF Black = RGB(0, 0, 0);

// A plain function pointer, so one drawing can be recorded as WMF by RecordWmf and as EMF by
// RecordEmf. It rules out lambdas that capture: a drawing has to build all it needs from the
// device context alone.
typedef void (*MetafileDrawing)(HDC dc);

// Returns a copy of the recording's bytes, so the metafile handle can be deleted before the bytes
// are used. CloseMetaFile ends the recording and uses up the device context, which needs no
// deletion of its own.
std::vector<uint8_t> RecordWmf(MetafileDrawing draw)
{
    // A NULL file name records in memory, so the tests leave no file behind.
    HDC dc = CreateMetaFileW(NULL);
    draw(dc);
    HMETAFILE metafile = CloseMetaFile(dc);
    // With a NULL buffer the call returns the size needed; the second call fills the vector made
    // to that size.
    std::vector<uint8_t> bytes(GetMetaFileBitsEx(metafile, 0, NULL));
    GetMetaFileBitsEx(metafile, (UINT)bytes.size(), bytes.data());
    DeleteMetaFile(metafile);
    return bytes;
}

// Does for an enhanced metafile what RecordWmf does for a Windows one, asking first for the size
// and then for the bytes.
std::vector<uint8_t> RecordEmf(MetafileDrawing draw)
{
    // The frame is in hundredths of a millimetre, so this is 500 x 400 mm. It is given explicitly,
    // so it does not depend on what is drawn.
    RECT frame = {0, 0, 50000, 40000};
    HDC dc = CreateEnhMetaFileW(NULL, NULL, &frame, NULL);
    draw(dc);
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    std::vector<uint8_t> bytes(GetEnhMetaFileBits(metafile, 0, NULL));
    GetEnhMetaFileBits(metafile, (UINT)bytes.size(), bytes.data());
    DeleteEnhMetaFile(metafile);
    return bytes;
}

// Selects a new solid brush of the colour (left selected: the metafile owns it).
void UseBrush(HDC dc, COLORREF colour)
{
    SelectObject(dc, CreateSolidBrush(colour));
}

// Without a pen, every pixel of a shape comes from its brush. GDI then also leaves out a
// rectangle's last row and column: Rectangle from 0 to 100 fills pixels 0 to 98, so probes near
// the right and bottom edges must allow for that.
void NoPen(HDC dc)
{
    SelectObject(dc, GetStockObject(NULL_PEN));
}

// One pixel of the finished picture, counted from its top left corner, and the exact colour
// expected there.
struct Probe {
    int x, y;
    COLORREF colour;
};

// Draws the metafile through RasterizeMetafile from bytes on a guarded page.
PictureEntry Rasterize(uint32_t kind, int width, int height, const std::vector<uint8_t>& bytes)
{
    // The player reads this copy, not the one MakePictureEntry is given, so that a read past the
    // last byte meets the guard. The block must outlive the RasterizeMetafile call. The caller
    // gets the entry and frees its data.
    GuardedBlock block;
    const uint8_t* data = block.Place(bytes);
    PictureEntry entry = MakePictureEntry(kind, bytes);
    RasterizeMetafile(kind, width, height, data, (uint32_t)bytes.size(), &entry);
    return entry;
}

// The entry must have data: callers test for NULL first. Each probe is an EXPECT under its own
// trace, so one wrong pixel does not hide the others and the failure names the point.
void ExpectProbes(const PictureEntry& entry, const std::vector<Probe>& probes)
{
    for (const Probe& probe : probes) {
        SCOPED_TRACE(testing::Message() << "at (" << probe.x << ", " << probe.y << ")");
        EXPECT_EQ(probe.colour, PackedDibPixel(entry.data, probe.x, probe.y));
    }
}

class MetafilePlayerTest : public ModelTest {};

// ---------------------------------------------------------------------------
// Recorded metafiles
// ---------------------------------------------------------------------------

void DrawShiftedRectangle(HDC dc)
{
    UseBrush(dc, RGB(255, 0, 0));
    NoPen(dc);
    // The origin moves logical (100, 50) to the picture's (0, 0), so the rectangle covers the top
    // left 100 x 100. With no pen its last filled pixel is (98, 98), which is probed red, while
    // (100, 100) is white. If the origin were ignored, (0, 0) would stay white.
    SetWindowOrgEx(dc, 100, 50, NULL);
    Rectangle(dc, 100, 50, 200, 150);
}

// Serves two cases asked for at 2048 x 1536 that give a 1024 x 768 picture. As WMF the drawing is
// halved, so the corner (1000, 700) lands at (500, 350). As EMF it keeps its coordinates and is
// clipped, leaving just the part from (1000, 700) to the picture's edge.
void DrawLargeRectangle(HDC dc)
{
    UseBrush(dc, RGB(255, 0, 0));
    NoPen(dc);
    Rectangle(dc, 1000, 700, 2000, 1500);
}

// The shapes stand apart so that a probe inside one and a probe just outside it cannot be confused
// with a neighbour. Moving a shape means moving its probes in RecordedMetafilesDrawAtTheirPoints.
void DrawWmfShapes(HDC dc)
{
    NoPen(dc);
    UseBrush(dc, RGB(0, 0, 255));
    Ellipse(dc, 0, 0, 40, 40);
    UseBrush(dc, RGB(0, 255, 0));
    // The slanted side runs where x + y = 90. The probe (55, 5) adds up to 60 and is inside; (86,
    // 36) adds up to 122 and is outside, although it is within the triangle's bounding box.
    POINT triangle[3] = {{50, 0}, {90, 0}, {50, 40}};
    Polygon(dc, triangle, 3);
    UseBrush(dc, RGB(255, 0, 0));
    // The ellipse is centred on (120, 20) and the arc runs counterclockwise from the right to the
    // top, which leaves the upper right quarter. So (130, 10) is red and (110, 30) is white; with
    // the two radials swapped it would be the other way round.
    Pie(dc, 100, 0, 140, 40, 140, 20, 120, 0);
    UseBrush(dc, RGB(255, 255, 0));
    PatBlt(dc, 150, 0, 30, 30, PATCOPY);
    // Five pixels wide about y = 60, the line reaches roughly from 58 to 62. A probe at y = 60 is
    // blue and one at y = 66 is white, which shows that the width is neither lost nor much
    // enlarged.
    SelectObject(dc, CreatePen(PS_SOLID, 5, RGB(0, 0, 255)));
    POINT line[2] = {{0, 60}, {100, 60}};
    Polyline(dc, line, 2);
    SelectObject(dc, CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
    // The hollow brush leaves the inside of the last rectangle unpainted: its edge at (120, 70) is
    // red while (140, 70) stays white. The yellow brush would otherwise still be selected and fill
    // it.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 120, 50, 160, 90);
}

void DrawEmfShapes(HDC dc)
{
    // The stock null pen must be selected, or the black default pen would frame the rectangle.
    NoPen(dc);
    UseBrush(dc, RGB(0, 255, 0));
    Rectangle(dc, 0, 0, 40, 40);
    // The pen is centred on the rectangle's edge, so at the left side it covers x = 49 to 51 and
    // the probe at (50, 20) finds blue, not the yellow fill.
    SelectObject(dc, CreatePen(PS_SOLID, 3, RGB(0, 0, 255)));
    UseBrush(dc, RGB(255, 255, 0));
    Rectangle(dc, 50, 0, 90, 40);
    UseBrush(dc, RGB(255, 0, 0));
    PatBlt(dc, 100, 0, 30, 30, PATCOPY);
}

// A 2 x 2 DIB of 4 bits: blue, yellow over red, green. Its colour count and
// image size are stated: the system's recorders write no colour table without
// them, and its EMF recorder then overruns its own buffer.
struct SmallDib {
    BITMAPINFOHEADER header;
    RGBQUAD colours[16];
};
// Each row holds two pixels in its first byte, the left one in the high four bits, and is padded
// to four bytes. The height is positive, so the bottom row comes first: 0x12 is colours 1 and 2,
// red and green, and 0x34 above it is blue and yellow.
const uint8_t SmallDibBits[8] = {0x12, 0, 0, 0, 0x34, 0, 0, 0};

SmallDib MakeSmallDib()
{
    SmallDib dib = {};
    dib.header.biSize = sizeof(BITMAPINFOHEADER);
    dib.header.biWidth = 2;
    dib.header.biHeight = 2;
    dib.header.biPlanes = 1;
    dib.header.biBitCount = 4;
    dib.header.biSizeImage = sizeof SmallDibBits;
    dib.header.biClrUsed = 16;
    // An RGBQUAD is ordered blue, green, red, so this is red, not blue. Entry 0 and those from 5
    // on stay black; no pixel uses them.
    dib.colours[1] = {0, 0, 255, 0};
    dib.colours[2] = {0, 255, 0, 0};
    dib.colours[3] = {255, 0, 0, 0};
    dib.colours[4] = {0, 255, 255, 0};
    return dib;
}

// Each source pixel becomes a block of 10 x 10 from (10, 10) on. The four inner probes take one
// block each, so a picture turned upside down or mirrored fails, and the probes at 9 and 30 show
// that nothing is drawn outside.
void DrawStretchedDib(HDC dc)
{
    SmallDib dib = MakeSmallDib();
    StretchDIBits(dc, 10, 10, 20, 20, 0, 0, 2, 2, SmallDibBits, (BITMAPINFO*)&dib, DIB_RGB_COLORS, SRCCOPY);
}

// An 8-bit DIB of two pixels, blue and red, whose colour table has three entries only.
void DrawShortTableDib(HDC dc)
{
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[3];
    } dib = {};
    // The 3 near the end is the colour count. Without it an 8-bit DIB has 256 table entries, and a
    // reader assuming that many would look for the pixels 1,012 bytes too far on, 253 missing
    // entries of four bytes each.
    dib.header = {sizeof(BITMAPINFOHEADER), 2, 1, 1, 8, BI_RGB, 4, 0, 0, 3, 0};
    dib.colours[1] = {0, 0, 255, 0};
    dib.colours[2] = {255, 0, 0, 0};
    // Two pixel indexes, 2 for blue and 1 for red, then two bytes that pad the row to a multiple
    // of four.
    const uint8_t bits[4] = {2, 1, 0, 0};
    StretchDIBits(dc, 0, 0, 20, 10, 0, 0, 2, 1, bits, (BITMAPINFO*)&dib, DIB_RGB_COLORS, SRCCOPY);
}

// Draws the same picture as DrawStretchedDib, but from a bitmap selected into a memory device
// context, so the recorder itself has to turn it into a DIB. The section has the same header and
// bits, which is why both drawings share one list of probes.
void DrawStretchedBitmap(HDC dc)
{
    HDC source = CreateCompatibleDC(NULL);
    SmallDib dib = MakeSmallDib();
    void* bits = NULL;
    HBITMAP bitmap = CreateDIBSection(source, (BITMAPINFO*)&dib, DIB_RGB_COLORS, &bits, NULL, 0);
    memcpy(bits, SmallDibBits, sizeof SmallDibBits);
    HGDIOBJ old = SelectObject(source, bitmap);
    StretchBlt(dc, 10, 10, 20, 20, source, 0, 0, 2, 2, SRCCOPY);
    // A bitmap cannot be deleted while a device context has it selected, so the old one goes back
    // first.
    SelectObject(source, old);
    DeleteObject(bitmap);
    DeleteDC(source);
}

// Records a metafile that has no drawing between its start and its end.
void DrawNothing(HDC dc)
{
    (void)dc;
}

// One recording, the size asked for and the size expected. The two sizes differ where the request
// is too large: 2048 x 1536 gives 1024 x 768. Probes are in pixels of the resulting picture, not
// in the drawing's coordinates.
struct RecordedCase {
    const char* name;
    uint32_t kind;
    MetafileDrawing draw;
    int width, height;              // given to RasterizeMetafile
    int pictureWidth, pictureHeight;
    std::vector<Probe> probes;
};

TEST_F(MetafilePlayerTest, RecordedMetafilesDrawAtTheirPoints)
{
    const std::vector<Probe> stretchedDib = {
        {12, 12, Blue}, {27, 12, Yellow}, {12, 27, Red}, {27, 27, Green}, {9, 9, White}, {30, 30, White}};
    static const RecordedCase cases[] = {
        {"window origin", PICTURE_WMF, DrawShiftedRectangle, 300, 200, 300, 200,
         {{0, 0, Red}, {98, 98, Red}, {100, 100, White}, {150, 50, White}}},
        {"large WMF at half scale", PICTURE_WMF, DrawLargeRectangle, 2048, 1536, 1024, 768,
         {{502, 352, Red}, {996, 746, Red}, {498, 348, White}, {1002, 752, White}}},
        {"large EMF unscaled and clipped", PICTURE_EMF, DrawLargeRectangle, 2048, 1536, 1024, 768,
         {{1010, 710, Red}, {1023, 767, Red}, {990, 690, White}, {600, 500, White}}},
        {"WMF shapes", PICTURE_WMF, DrawWmfShapes, 200, 100, 200, 100,
         {{20, 20, Blue}, {2, 2, White}, {55, 5, Green}, {86, 36, White}, {130, 10, Red}, {110, 30, White},
          {165, 15, Yellow}, {50, 60, Blue}, {50, 66, White}, {120, 70, Red}, {140, 70, White}}},
        {"EMF shapes and a stock pen", PICTURE_EMF, DrawEmfShapes, 200, 100, 200, 100,
         {{0, 0, Green}, {20, 20, Green}, {50, 20, Blue}, {70, 20, Yellow}, {115, 15, Red}, {135, 15, White}}},
        {"WMF StretchDIBits of 4 bits", PICTURE_WMF, DrawStretchedDib, 60, 60, 60, 60, stretchedDib},
        {"WMF StretchBlt of a bitmap", PICTURE_WMF, DrawStretchedBitmap, 60, 60, 60, 60, stretchedDib},
        {"EMF StretchDIBits of 4 bits", PICTURE_EMF, DrawStretchedDib, 60, 60, 60, 60, stretchedDib},
        {"WMF DIB with a short colour table", PICTURE_WMF, DrawShortTableDib, 40, 20, 40, 20,
         {{4, 4, Blue}, {14, 4, Red}}},
        {"EMF DIB with a short colour table", PICTURE_EMF, DrawShortTableDib, 40, 20, 40, 20,
         {{4, 4, Blue}, {14, 4, Red}}},
    };
    for (const RecordedCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = c.kind == PICTURE_WMF ? RecordWmf(c.draw) : RecordEmf(c.draw);
        // Counted before the entry is made and again after its data is freed, so a temporary block
        // the player forgets shows as a difference in the case that caused it.
        long blocks = CountLiveBlocks();
        PictureEntry entry = Rasterize(c.kind, c.width, c.height, bytes);
        ExpectCorePicture(entry, c.pictureWidth, c.pictureHeight);
        // A missing picture must not be probed: that would read through NULL and end the run
        // instead of failing one case.
        if (entry.data) ExpectProbes(entry, c.probes);
        FreeAndNull(&entry.data);
        EXPECT_EQ(blocks, CountLiveBlocks());
    }
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
}

TEST_F(MetafilePlayerTest, MetafilesWithoutDrawingGiveWhitePictures)
{
    static const uint32_t kinds[] = {PICTURE_WMF, PICTURE_EMF};
    for (uint32_t kind : kinds) {
        SCOPED_TRACE(kind);
        PictureEntry entry = Rasterize(kind, 37, 23, kind == PICTURE_WMF ? RecordWmf(DrawNothing) : RecordEmf(DrawNothing));
        ExpectCorePicture(entry, 37, 23);
        // Wrong pixels are counted and reported once; a check for each would give up to 851
        // failures for a 37 x 23 picture.
        int others = 0;
        for (int y = 0; entry.data && y < 23; y++)
            for (int x = 0; x < 37; x++) others += !(PackedDibPixel(entry.data, x, y) == White);
        EXPECT_EQ(0, others);
        FreeAndNull(&entry.data);
    }
}

// The box of the picture's pixels in rows [top, bottom) that are not white;
// empty when there are none.
RECT InkBounds(const PictureEntry& entry, int top, int bottom)
{
    RECT rows = {0, top, CorePictureWidth(entry), bottom};
    return InkBox([&](int x, int y) { return PackedDibPixel(entry.data, x, y); }, White, rows);
}

// The opaque background fills the whole text cell, so the ink box starts exactly at the reference
// height of 20, whatever the font's letters leave empty above them.
void DrawRightAlignedText(HDC dc)
{
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(0, 0, 255));
    SetTextAlign(dc, TA_RIGHT | TA_TOP);
    ExtTextOutW(dc, 100, 20, 0, NULL, L"WWW", 3, NULL);
}

TEST_F(MetafilePlayerTest, TextAlignmentChangesAlignmentOnly)
{
    std::vector<uint8_t> bytes = RecordEmf(DrawRightAlignedText);
    PictureEntry entry = Rasterize(PICTURE_EMF, 200, 80, bytes);
    ExpectCorePicture(entry, 200, 80);
    ASSERT_TRUE(entry.data != NULL);
    RECT ink = InkBounds(entry, 0, 80);
    EXPECT_LE(ink.right, 100) << "right-aligned text ends at its reference point";
    // Together with the check on the right edge, this shows that the text runs leftward from x =
    // 100. Left-aligned text would start at 100 and fail both.
    EXPECT_LT(ink.left, 90);
    EXPECT_EQ(20, ink.top);
    int blue = 0;
    for (int x = ink.left; x < ink.right; x++) blue += PackedDibPixel(entry.data, x, ink.top) == Blue;
    EXPECT_GT(blue, 0) << "the opaque background keeps its colour";
    FreeAndNull(&entry.data);

    // The device context played on directly keeps both settings.
    HDC dc = CreateCompatibleDC(NULL);
    // PlayEmfRecords makes the table and reports its length through these two.
    // DeleteGdiObjectTable must be given the same pair afterwards.
    HGDIOBJ* table = NULL;
    int slots = 0;
    PlayEmfRecords(dc, bytes.data(), (uint32_t)bytes.size(), &table, &slots);
    EXPECT_EQ((UINT)(TA_RIGHT | TA_TOP), GetTextAlign(dc));
    EXPECT_EQ(RGB(0, 0, 255), GetBkColor(dc));
    DeleteGdiObjectTable(&table, slots);
    DeleteDC(dc);
}

// The unclipped text that DrawClippedText has to match: same string, position and default font.
void DrawPlainText(HDC dc)
{
    ExtTextOutA(dc, 10, 10, 0, NULL, "Wig", 3, NULL);
}

void DrawClippedText(HDC dc)
{
    // The box covers the whole 150 x 60 picture, so clipping takes nothing away. It still puts a
    // rectangle between the record's flags and its string, and a player that did not step over it
    // would draw the rectangle's bytes as letters.
    RECT box = {0, 0, 150, 60};
    ExtTextOutA(dc, 10, 10, ETO_CLIPPED, &box, "Wig", 3, NULL);
}

TEST_F(MetafilePlayerTest, WmfTextAfterAClippingRectangleIsTheSameText)
{
    PictureEntry plain = Rasterize(PICTURE_WMF, 150, 60, RecordWmf(DrawPlainText));
    PictureEntry clipped = Rasterize(PICTURE_WMF, 150, 60, RecordWmf(DrawClippedText));
    ExpectCorePicture(plain, 150, 60);
    ExpectCorePicture(clipped, 150, 60);
    ASSERT_TRUE(plain.data && clipped.data);
    RECT ink = InkBounds(plain, 0, 60);
    // Two blank pictures would also be equal, so the comparison below means something only once
    // ink has been found.
    EXPECT_GT(ink.right, ink.left) << "the text was drawn";
    EXPECT_EQ(0, memcmp(plain.data, clipped.data, plain.size));
    FreeAndNull(&plain.data);
    FreeAndNull(&clipped.data);
}

// Makes three objects, a pen, a brush and a font, and deletes none, so the player still holds all
// three when the records end.
void DrawUndeletedObjects(HDC dc)
{
    SelectObject(dc, CreatePen(PS_SOLID, 2, RGB(1, 2, 3)));
    SelectObject(dc, CreateSolidBrush(RGB(4, 5, 6)));
    SelectObject(dc, CreateFontA(20, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
    Rectangle(dc, 0, 0, 10, 10);
}

TEST_F(MetafilePlayerTest, ObjectsLeftByTheMetafileAreDeletedWithTheTable)
{
    static const uint32_t kinds[] = {PICTURE_WMF, PICTURE_EMF};
    for (uint32_t kind : kinds) {
        SCOPED_TRACE(kind);
        std::vector<uint8_t> bytes = kind == PICTURE_WMF ? RecordWmf(DrawUndeletedObjects) : RecordEmf(DrawUndeletedObjects);
        HDC dc = CreateCompatibleDC(NULL);
        HGDIOBJ* table = NULL;
        int slots = 0;
        if (kind == PICTURE_WMF)
            PlayWmfRecords(dc, bytes.data(), (uint32_t)bytes.size(), &table, &slots, 1.0, 1.0);
        else
            PlayEmfRecords(dc, bytes.data(), (uint32_t)bytes.size(), &table, &slots);
        // The last objects played are still selected here, and GDI does not delete a selected pen
        // or brush. The device context therefore goes before the table.
        DeleteDC(dc);
        // The handles are copied because DeleteGdiObjectTable sets the table to NULL, and they are
        // needed afterwards. GetObjectType gives 0 for a handle that no longer exists, which is
        // how the last loop tells that each was deleted.
        std::vector<HGDIOBJ> made;
        for (int i = 0; i < slots; i++)
            if (table[i]) made.push_back(table[i]);
        ASSERT_EQ(3u, made.size());
        for (HGDIOBJ handle : made) EXPECT_NE(0u, GetObjectType(handle));
        DeleteGdiObjectTable(&table, slots);
        EXPECT_TRUE(table == NULL);
        for (HGDIOBJ handle : made) EXPECT_EQ(0u, GetObjectType(handle));
    }
}

TEST_F(MetafilePlayerTest, ObjectSlotsFillTheFirstEmptyOne)
{
    // Made-up values that just have to differ from NULL and from one another; they are not real
    // GDI objects and must not be passed to GDI.
    HGDIOBJ a = (HGDIOBJ)(uintptr_t)0x111, b = (HGDIOBJ)(uintptr_t)0x222, fresh = (HGDIOBJ)(uintptr_t)0x333;
    struct SlotCase {
        const char* name;
        std::vector<HGDIOBJ> table;
        int expected;
    };
    static const SlotCase cases[] = {
        {"empty table", {NULL, NULL, NULL}, 0},
        {"gap in the middle", {a, NULL, b}, 1},
        {"last slot", {a, b, NULL}, 2},
        {"full table", {a, b}, -1},
        {"no slots", {}, -1},
    };
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The case is constant and the call writes to the table, so it works on a copy. The case
        // without slots hands over an empty vector, whose pointer may be NULL, with a count of 0.
        std::vector<HGDIOBJ> table = c.table;
        EXPECT_EQ(c.expected, AddGdiObjectSlot(table.data(), (int)table.size(), fresh));
        if (c.expected >= 0) {
            EXPECT_EQ(fresh, table[c.expected]);
        }
    }
}

// ---------------------------------------------------------------------------
// Hand-made metafiles
// ---------------------------------------------------------------------------

void AppendU16(std::vector<uint8_t>* out, uint32_t value)
{
    // Low byte first, and bits above the sixteenth are dropped: 0x12345 is written as 45 23.
    out->push_back((uint8_t)value);
    out->push_back((uint8_t)(value >> 8));
}

void AppendU32(std::vector<uint8_t>* out, uint32_t value)
{
    // The low half comes first, so 0x464D4520 becomes the bytes 20 45 4D 46, which read " EMF".
    AppendU16(out, value & 0xFFFF);
    AppendU16(out, value >> 16);
}

// A record size that a hostile record states instead of its true one.
const int64_t TrueSize = -1;

// One EMF record of 32-bit fields after the type and size.
std::vector<uint8_t> EmfRecord(uint32_t type, std::vector<uint32_t> fields, int64_t size = TrueSize)
{
    std::vector<uint8_t> out;
    AppendU32(&out, type);
    // The true size counts the type and the size themselves, so a record of one field is 12 bytes.
    // A stated size changes this number alone; the fields that follow are written in full. The
    // parameter has 64 bits so that 0xFFFFFFFF can be stated without being taken for TrueSize.
    AppendU32(&out, size != TrueSize ? (uint32_t)size : 8 + 4 * (uint32_t)fields.size());
    for (uint32_t field : fields) AppendU32(&out, field);
    return out;
}

// Field i lies at offset 8 + 4 * i, so field 8 is at 40 and field 12 at 56, and the 25 fields make
// a record of 108 bytes. The handle count includes slot 0, which EMF reserves: a count of 2 leaves
// slot 1 for one object.
std::vector<uint8_t> EmfHeader(uint16_t handles)
{
    std::vector<uint32_t> fields(25, 0);
    fields[8] = 0x464D4520;   // " EMF"
    fields[12] = handles;     // u16 at offset 56
    return EmfRecord(1, fields);
}

// One WMF record of 16-bit parameters after the size in words and the function.
std::vector<uint8_t> WmfRecord(uint16_t function, std::vector<uint16_t> parameters, int64_t words = TrueSize)
{
    std::vector<uint8_t> out;
    // Counted in 16-bit words, with two for the size itself and one for the function: a record of
    // one parameter states 4.
    AppendU32(&out, words != TrueSize ? (uint32_t)words : 3 + (uint32_t)parameters.size());
    AppendU16(&out, function);
    for (uint16_t parameter : parameters) AppendU16(&out, parameter);
    return out;
}

// Writes the 18 bytes of a WMF header, nine words as its second field says. The file size and the
// largest record are left 0, and the sound cases draw all the same, so the player does not need
// them. All objects slots can be used, from 0 on.
std::vector<uint8_t> WmfHeader(uint16_t objects)
{
    std::vector<uint8_t> out;
    AppendU16(&out, 1);
    AppendU16(&out, 9);
    AppendU16(&out, 0x300);
    AppendU32(&out, 0);
    AppendU16(&out, objects);
    AppendU32(&out, 0);
    AppendU16(&out, 0);
    return out;
}

std::vector<uint8_t> Join(std::vector<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A red solid brush selected, then a rectangle over the picture's middle.
std::vector<uint8_t> EmfRedRectangle(uint32_t slot)
{
    // The create record names its own slot, so the brush lands where the select record looks for
    // it. Where the brush cannot be made or selected, the rectangle's middle is not red; the cases
    // that expect white rely on that.
    return Join({EmfRecord(39, {slot, BS_SOLID, RGB(255, 0, 0), 0}), EmfRecord(37, {slot}),
                 EmfRecord(43, {10, 10, 30, 30})});
}

// A WMF create record names no slot: the object takes the first empty one. The slot given must
// therefore be the number of objects made before it, such as 1 after one palette. The rectangle's
// parameters run bottom, right, top, left, and the colour's low word comes first, so 0x00FF, 0 is
// red.
std::vector<uint8_t> WmfRedRectangle(uint16_t slot)
{
    return Join({WmfRecord(0x02FC, {BS_SOLID, 0x00FF, 0, 0}), WmfRecord(0x012D, {slot}),
                 WmfRecord(0x041B, {30, 30, 10, 10})});
}

// A BITMAPINFOHEADER of 1 x 1 pixel at 24 bits with the stated fields changed.
std::vector<uint32_t> DibHeaderWords(int32_t width, int32_t height, uint32_t bitsAndPlanes, uint32_t used)
{
    // The third value has the planes in its low half and the bits in its high half: 0x180001 is
    // one plane of 24 bits, 0x080001 one of 8. The ten words make the 40 bytes that the first one
    // states.
    return {40, (uint32_t)width, (uint32_t)height, bitsAndPlanes, BI_RGB, 0, 0, 0, used, 0};
}

// An EMR_STRETCHDIBITS record drawing at (0, 0) 40 x 40 from a DIB of
// `header` words and `pixels` blue pixel words, with the offsets and sizes
// given (0 takes the true one).
std::vector<uint8_t> EmfStretchDibits(std::vector<uint32_t> header, uint32_t pixels, uint32_t infoOffset,
                                      uint32_t infoBytes, uint32_t bitsOffset, uint32_t bitsBytes)
{
    // Offsets count from the start of the record. Type, size and 18 fields take 80 bytes, so the
    // header starts at 80 and, with its ten words, the pixels at 120. Adding a fixed field would
    // shift both.
    uint32_t trueInfo = 80, trueBits = 80 + 4 * (uint32_t)header.size();
    std::vector<uint32_t> fields = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1,
                                    infoOffset ? infoOffset : trueInfo,
                                    infoBytes ? infoBytes : 4 * (uint32_t)header.size(),
                                    bitsOffset ? bitsOffset : trueBits,
                                    bitsBytes ? bitsBytes : 4 * pixels,
                                    DIB_RGB_COLORS, SRCCOPY, 40, 40};
    fields.insert(fields.end(), header.begin(), header.end());
    // In memory the word is FF 00 00 00: one blue pixel of 24 bits and the byte that pads its row
    // to four. One word is thus a complete 1 x 1 DIB.
    for (uint32_t i = 0; i < pixels; i++) fields.push_back(0x000000FF);
    return EmfRecord(81, fields);
}

// The bytes with the 32-bit field at `at` set to value.
std::vector<uint8_t> WithField(std::vector<uint8_t> bytes, size_t at, uint32_t value)
{
    // Written low byte first. The offset counts from the start of the record, type and size
    // included, and must leave four bytes within it. In a record from EmfStretchDibits, 32 is the
    // source's left, 44 its height and 72 the width drawn.
    for (int i = 0; i < 4; i++) bytes[at + i] = (uint8_t)(value >> (8 * i));
    return bytes;
}

struct HostileCase {
    const char* name;
    uint32_t kind;
    std::vector<uint8_t> bytes;
    COLORREF atMiddle;   // pixel (20, 20): red where the rectangle drew and the bad record did not
};

TEST_F(MetafilePlayerTest, HostileRecordsArePassedOverOrEndTheWalk)
{
    const uint32_t hugeCount = 0x7FFFFFFF;
    // Where the bad record stands decides what a case shows. Before the red rectangle, red means
    // that it was passed over and white that it ended the walk. After the rectangle, a bad DIB
    // would paint the middle blue or another colour, so red means that it was not drawn. The two
    // sound DIBs expect blue and prove that the builders make records the player accepts; without
    // them the red DIB cases could pass for the wrong reason.
    const std::vector<HostileCase> cases = {
        {"EMF record passing the data", PICTURE_EMF,
         Join({EmfHeader(2), EmfRedRectangle(1), EmfRecord(43, {0, 0, 40, 40}, 4000)}), Red},
        {"EMF record of size 4 ends the walk", PICTURE_EMF,
         Join({EmfHeader(2), EmfRecord(18, {1}, 4), EmfRedRectangle(1)}), White},
        {"EMF record of size 0 ends the walk", PICTURE_EMF,
         Join({EmfHeader(2), EmfRecord(18, {1}, 0), EmfRedRectangle(1)}), White},
        {"EMF record of a huge size ends the walk", PICTURE_EMF,
         Join({EmfHeader(2), EmfRecord(18, {1}, 0xFFFFFFFF), EmfRedRectangle(1)}), White},
        {"EMF record shorter than its fields", PICTURE_EMF,
         Join({EmfHeader(2), EmfRecord(38, {1}), EmfRedRectangle(1)}), Red},
        {"EMF object before any header", PICTURE_EMF, Join({EmfRedRectangle(0), EmfHeader(2)}), White},
        {"EMF slot beyond the table", PICTURE_EMF, Join({EmfHeader(2), EmfRedRectangle(70000)}), White},
        {"EMF second header keeps the table", PICTURE_EMF,
         Join({EmfHeader(2), EmfRecord(39, {1, BS_SOLID, RGB(255, 0, 0), 0}), EmfHeader(9), EmfRecord(37, {1}),
               EmfRecord(43, {10, 10, 30, 30})}),
         Red},
        {"EMF stock index out of range", PICTURE_EMF,
         Join({EmfHeader(2), EmfRedRectangle(1), EmfRecord(37, {0x80000000u | 9999}), EmfRecord(43, {10, 10, 30, 30})}),
         Red},
        {"EMF pattern brush naming memory", PICTURE_EMF,
         Join({EmfHeader(2), EmfRecord(39, {1, BS_DIBPATTERNPT, 0, 0x12345678}), EmfRecord(37, {1}),
               EmfRecord(43, {10, 10, 30, 30})}),
         White},
        {"EMF deleting a selected brush", PICTURE_EMF,
         Join({EmfHeader(2), EmfRedRectangle(1), EmfRecord(40, {1}), EmfRecord(40, {1}), EmfRedRectangle(1)}), Red},
        {"EMF text of a huge count", PICTURE_EMF,
         Join({EmfHeader(2), EmfRecord(84, {0, 0, 0, 0, 1, 0, 0, 5, 5, hugeCount, 76, 0, 0, 0, 0, 0, 0}),
               EmfRedRectangle(1)}),
         Red},
        {"EMF text beyond its record", PICTURE_EMF,
         Join({EmfHeader(2), EmfRecord(84, {0, 0, 0, 0, 1, 0, 0, 5, 5, 3, 4000, 0, 0, 0, 0, 0, 0, 0x410041}),
               EmfRedRectangle(1)}),
         Red},
        {"EMF DIB that is sound", PICTURE_EMF,
         Join({EmfHeader(2), EmfRedRectangle(1), EmfStretchDibits(DibHeaderWords(1, 1, 0x180001, 0), 1, 0, 0, 0, 0)}),
         Blue},
        {"EMF DIB header beyond its record", PICTURE_EMF,
         Join({EmfHeader(2), EmfRedRectangle(1), EmfStretchDibits(DibHeaderWords(1, 1, 0x180001, 0), 1, 5000, 0, 0, 0)}),
         Red},
        {"EMF DIB pixels fewer than its sides", PICTURE_EMF,
         Join({EmfHeader(2), EmfRedRectangle(1), EmfStretchDibits(DibHeaderWords(1000, 1000, 0x180001, 0), 1, 0, 0, 0, 0)}),
         Red},
        {"EMF DIB with a huge colour count", PICTURE_EMF,
         Join({EmfHeader(2), EmfRedRectangle(1), EmfStretchDibits(DibHeaderWords(1, 1, 0x080001, 5000), 1, 0, 0, 0, 0)}),
         Red},
        {"EMF DIB of 2 bits", PICTURE_EMF,
         Join({EmfHeader(2), EmfRedRectangle(1), EmfStretchDibits(DibHeaderWords(1, 1, 0x020001, 0), 1, 0, 0, 0, 0)}),
         Red},
        {"EMF DIB bits beyond its record", PICTURE_EMF,
         Join({EmfHeader(2), EmfRedRectangle(1), EmfStretchDibits(DibHeaderWords(1, 1, 0x180001, 0), 1, 0, 0, 0, 0xFFFFFF00u)}),
         Red},
        {"EMF DIB source taller than its DIB", PICTURE_EMF,
         Join({EmfHeader(2), EmfRedRectangle(1),
               WithField(EmfStretchDibits(DibHeaderWords(1, 1, 0x180001, 0), 1, 0, 0, 0, 0), 44, 0x7F000004)}),
         Red},
        {"EMF DIB source beside its DIB", PICTURE_EMF,
         Join({EmfHeader(2), EmfRedRectangle(1),
               WithField(EmfStretchDibits(DibHeaderWords(1, 1, 0x180001, 0), 1, 0, 0, 0, 0), 32, 1)}),
         Red},
        {"EMF DIB drawn two billion pixels wide", PICTURE_EMF,
         Join({EmfHeader(2), EmfRedRectangle(1),
               WithField(EmfStretchDibits(DibHeaderWords(1, 1, 0x180001, 0), 1, 0, 0, 0, 0), 72, 0x7FFFFFFF)}),
         Red},
        {"EMF pen 16.7 million pixels wide still covers the picture", PICTURE_EMF,
         Join({EmfHeader(3), EmfRedRectangle(1), EmfRecord(38, {2, PS_SOLID, 16646145, 0, RGB(0, 0, 255)}),
               EmfRecord(37, {2}), EmfRecord(43, {10, 10, 30, 30})}),
         Blue},
        {"EMF viewport near two billion pixels", PICTURE_EMF,
         Join({EmfHeader(2), EmfRecord(17, {MM_ANISOTROPIC}), EmfRecord(9, {1, 1}),
               EmfRecord(11, {1947175037, 1947175037}), EmfRedRectangle(1)}),
         White},
        {"WMF record passing the data", PICTURE_WMF,
         Join({WmfHeader(2), WmfRedRectangle(0), WmfRecord(0x041B, {40, 40, 0, 0}, 5000)}), Red},
        {"WMF record of one word ends the walk", PICTURE_WMF,
         Join({WmfHeader(2), WmfRecord(0x0102, {1}, 1), WmfRedRectangle(0)}), White},
        {"WMF record shorter than its parameters", PICTURE_WMF,
         Join({WmfHeader(2), WmfRecord(0x02FA, {0}), WmfRedRectangle(0)}), Red},
        {"WMF polygon of more points than words", PICTURE_WMF,
         Join({WmfHeader(2), WmfRedRectangle(0), WmfRecord(0x0324, {30000, 0, 0, 40, 0})}), Red},
        {"WMF text longer than its record", PICTURE_WMF,
         Join({WmfHeader(2), WmfRedRectangle(0), WmfRecord(0x0A32, {5, 5, 60000, 0, 0x4141})}), Red},
        {"WMF clipped text without its rectangle", PICTURE_WMF,
         Join({WmfHeader(2), WmfRedRectangle(0), WmfRecord(0x0A32, {5, 5, 2, ETO_CLIPPED, 0x4141})}), Red},
        {"WMF palette of more entries than words", PICTURE_WMF,
         Join({WmfHeader(3), WmfRecord(0x00F7, {0x300, 60000, 0, 0}), WmfRedRectangle(1)}), Red},
        {"WMF slot beyond the table", PICTURE_WMF,
         Join({WmfHeader(2), WmfRedRectangle(0), WmfRecord(0x012D, {65535}), WmfRecord(0x01F0, {65535}),
               WmfRecord(0x041B, {30, 30, 10, 10})}),
         Red},
        {"WMF objects beyond a full table", PICTURE_WMF,
         Join({WmfHeader(1), WmfRecord(0x02FC, {BS_SOLID, 0x00FF, 0, 0}), WmfRecord(0x02FC, {BS_SOLID, 0xFF00, 0, 0}),
               WmfRecord(0x012D, {0}), WmfRecord(0x041B, {30, 30, 10, 10})}),
         Red},
        {"WMF pattern brush style", PICTURE_WMF,
         Join({WmfHeader(2), WmfRecord(0x02FC, {BS_PATTERN, 0x00FF, 0, 0x5678}), WmfRedRectangle(1)}), Red},
        {"WMF objects of undrawn kinds keep their slots", PICTURE_WMF,
         Join({WmfHeader(3), WmfRecord(0x06FF, {0, 0, 0}), WmfRecord(0x0142, {0, 0}), WmfRedRectangle(2)}), Red},
        {"WMF DIB that is sound", PICTURE_WMF,
         Join({WmfHeader(2), WmfRedRectangle(0),
               WmfRecord(0x0B41, {0x0020, 0x00CC, 1, 1, 0, 0, 40, 40, 0, 0, 40, 0, 1, 0, 1, 0, 1, 24,
                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00FF, 0})}),
         Blue},
        {"WMF DIB source taller than its DIB", PICTURE_WMF,
         Join({WmfHeader(2), WmfRedRectangle(0),
               WmfRecord(0x0B41, {0x0020, 0x00CC, 30000, 1, 0, 0, 40, 40, 0, 0, 40, 0, 1, 0, 1, 0, 1, 24,
                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00FF, 0})}),
         Red},
        {"WMF DIB header lying about its sides", PICTURE_WMF,
         Join({WmfHeader(2), WmfRedRectangle(0),
               WmfRecord(0x0B41, {0x0020, 0x00CC, 1, 1, 0, 0, 40, 40, 0, 0, 40, 0, 0x1000, 0, 0x1000, 0, 1, 24,
                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFF, 0xFFFF})}),
         Red},
        {"WMF DIB header cut by its record", PICTURE_WMF,
         Join({WmfHeader(2), WmfRedRectangle(0),
               WmfRecord(0x0F43, {0x0020, 0x00CC, 0, 1, 1, 0, 0, 40, 40, 0, 0, 40, 0, 1, 0})}),
         Red},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        long blocks = CountLiveBlocks();
        PictureEntry entry = Rasterize(c.kind, 40, 40, c.bytes);
        // A picture of full size is expected even when the first record ends the walk: bad records
        // cost their own drawing, not the picture.
        ExpectCorePicture(entry, 40, 40);
        if (entry.data) {
            EXPECT_EQ(c.atMiddle, PackedDibPixel(entry.data, 20, 20));
        }
        FreeAndNull(&entry.data);
        EXPECT_EQ(blocks, CountLiveBlocks());
    }
    // Bad records are dealt with silently; none of the cases may bring up a message to the user.
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
}

// A face name that runs to the very end of the data is read no further.
TEST_F(MetafilePlayerTest, FontFaceEndsWithItsRecord)
{
    // Nine words, 18 bytes, come before the face name. The loop then adds 40 letters and no
    // terminating zero, more than the 32 characters a GDI face name can have. The record is the
    // last one, so reading on for the zero would run into the guarded page.
    std::vector<uint16_t> parameters = {20, 0, 0, 0, 400, 0, 0, 0, 0};
    for (int i = 0; i < 20; i++) parameters.push_back(0x4141);
    std::vector<uint8_t> bytes = Join({WmfHeader(1), WmfRecord(0x02FB, parameters)});
    PictureEntry entry = Rasterize(PICTURE_WMF, 8, 8, bytes);
    ExpectCorePicture(entry, 8, 8);
    FreeAndNull(&entry.data);
}

TEST_F(MetafilePlayerTest, UnusableSizesAndKindsLeaveNoData)
{
    struct SizeCase {
        const char* name;
        uint32_t kind;
        int32_t width, height;
    };
    // Each case has one thing wrong. The smallest negative width stands apart from the other
    // negative size because its positive counterpart does not fit in 32 bits, so turning the sign
    // round would overflow. The last case has good sides and fails by its kind.
    static const SizeCase cases[] = {
        {"zero width", PICTURE_WMF, 0, 10},
        {"negative height", PICTURE_EMF, 10, -5},
        {"smallest negative width", PICTURE_WMF, INT32_MIN, 10},
        {"not a metafile kind", PICTURE_PNG, 10, 10},
    };
    std::vector<uint8_t> bytes = RecordWmf(DrawShiftedRectangle);
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        long blocks = CountLiveBlocks();
        PictureEntry entry = MakePictureEntry(c.kind, bytes);
        // The entry's own data is the source here, and the entry also takes the result. The test
        // frees nothing, yet the block count must return to its start, so RasterizeMetafile has to
        // free that data even when it refuses the size or kind.
        RasterizeMetafile(c.kind, c.width, c.height, entry.data, entry.size, &entry);
        EXPECT_TRUE(entry.data == NULL);
        EXPECT_EQ(0u, entry.size);
        EXPECT_EQ(blocks, CountLiveBlocks());
    }
}

TEST_F(MetafilePlayerTest, OutOfMemoryKeepsNoPartialPicture)
{
    std::vector<uint8_t> bytes = RecordWmf(DrawWmfShapes);
    // Counted before any entry exists, so it is also the count expected after each run has freed
    // its picture.
    long blocks = CountLiveBlocks();
    PictureEntry entry;
    // Each run needs a fresh entry: RasterizeMetafile replaces the entry's data, and the check
    // frees what is left. Whichever allocation fails, the outcome must be a whole 200 x 100
    // picture or no data with size 0, and nothing in between.
    RunEachAllocationFailing({
        .prepare = [&] { entry = MakePictureEntry(PICTURE_WMF, bytes); },
        .act = [&] { RasterizeMetafile(PICTURE_WMF, 200, 100, entry.data, entry.size, &entry); },
        .check =
            [&](AllocationFailureRun& run) {
                if (entry.data)
                    ExpectCorePicture(entry, 200, 100);
                else
                    EXPECT_EQ(0u, entry.size);
                FreeAndNull(&entry.data);
                EXPECT_EQ(blocks, CountLiveBlocks());
                run.expectedHeld = blocks;  // the entry's own copy, made before, went with the picture
            },
        .limit = 100,
    });
}

// Recorded metafiles with random bytes changed, drawn from a guarded page.
TEST_F(MetafilePlayerTest, MutatedMetafilesDrawSafely)
{
    // The fixed seed gives the same numbers on each run, so the round named in a failure can be
    // repeated as long as the system records the same bytes.
    std::mt19937 random(20240611);
    const std::vector<uint8_t> sources[2] = {RecordWmf(DrawWmfShapes), RecordEmf(DrawEmfShapes)};
    const std::vector<uint8_t> dibs[2] = {RecordWmf(DrawStretchedDib), RecordEmf(DrawStretchedDib)};
    for (int round = 0; round < 400; round++) {
        // The round's lowest bit picks the format and the next one the drawing, shapes or DIB. The
        // four combinations take turns and get 100 rounds each.
        int emf = round & 1;
        // A copy, so changes do not pile up from round to round.
        std::vector<uint8_t> bytes = (round & 2) ? dibs[emf] : sources[emf];
        int changes = 1 + (int)(random() % 6);
        for (int i = 0; i < changes; i++) {
            size_t at = random() % bytes.size();
            // Half of the changes put in a random byte and half flip a single bit. The flips keep
            // most of a field's value, so more of them get past the first checks on sizes and
            // types.
            bytes[at] = (random() & 1) ? (uint8_t)random() : (uint8_t)(bytes[at] ^ (1u << (random() % 8)));
        }
        // One round in four is also cut short, to anything from no bytes at all to one less than
        // the whole.
        if (random() % 4 == 0) bytes.resize(random() % bytes.size());
        SCOPED_TRACE(round);
        long blocks = CountLiveBlocks();
        PictureEntry entry = Rasterize(emf ? PICTURE_EMF : PICTURE_WMF, 64, 48, bytes);
        // Colours cannot be foretold here. What must hold is a well-formed picture of the size
        // asked for, no read into the guarded page and no block left over.
        ExpectCorePicture(entry, 64, 48);
        FreeAndNull(&entry.data);
        // An ASSERT, unlike the checks in the earlier loops, so the first round that leaks ends
        // the test instead of repeating the failure up to 400 times.
        ASSERT_EQ(blocks, CountLiveBlocks());
    }
}

}  // namespace
