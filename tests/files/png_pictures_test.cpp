// PNG decoding and encoding, and stored DIBs turned into the kept 24-bit
// form. Test PNGs come from a small encoder written here (any colour type and
// depth, damaged on purpose) and from libpng's writer (interlaced, 16-bit).
#include "tests/common/allocation_failures.h"
#include "tests/files/picture_test_support.h"
#include "workbook/byte_order.h"

#include <math.h>
#include <png.h>
#include <zlib.h>

#include <functional>

namespace {

// ---------------------------------------------------------------------------
// Making PNGs
// ---------------------------------------------------------------------------

// An image as PNG samples: channel c of pixel (x, y), top row first.
struct PngSource {
    // Sizes are in pixels and depth is in bits per sample, not per pixel, so an 8-bit image with
    // red, green and blue takes 24 bits a pixel. Nothing here checks that depth and colour type go
    // together; the cases must pick pairs that PNG allows.
    int width, height, depth, colourType;
    // Must be above zero for a palette image, because Sample takes a remainder by it, and at most
    // 1 << depth, because RawPngRows packs the index without masking it.
    int paletteSize;    // palette images
    // Only WritePngWithLibpng heeds this. BuildPng writes plain rows and puts 0 in the header
    // whatever is set here, so an interlaced case must go through libpng.
    int interlaced;
};

// Samples stored for each pixel. A palette image falls to the default: one index per pixel,
// however many colours the palette holds.
int ChannelCount(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
    }
}

// Computes the image instead of storing it, so the encoders and the checks agree without sharing a
// buffer. The weights differ for x, y and c, so swapped axes or channels show up: at 8 bits (1, 0)
// gives 37, (0, 1) gives 91, and channel 1 of (0, 0) gives 53.
uint32_t Sample(const PngSource& s, int x, int y, int c)
{
    uint32_t v = (uint32_t)(x * 37 + y * 91 + c * 53 + x * y * 5);
    if (s.colourType == PNG_COLOR_TYPE_PALETTE) return v % s.paletteSize;
    // The factor carries small values into the high byte, which is the byte ExpectedColour keeps.
    // 37 becomes 95941, cut to 0x76C5, so the high byte is 0x76; unscaled it would be 0 for all
    // values below 256.
    if (s.depth == 16) return (v * 2593u) & 0xFFFF;
    return v & ((1u << s.depth) - 1);
}

// Blue is 255 - i, so no two indices below 256 share a colour and a wrong index cannot pass for
// the right one. Index 0 is (0, 20, 255) and index 1 is (47, 133, 254).
COLORREF PaletteColour(int i)
{
    return RGB((i * 47) & 255, (i * 113 + 20) & 255, 255 - i);
}

// The colour that the decoded pixel must show.
COLORREF ExpectedColour(const PngSource& s, int x, int y)
{
    // Palette images must leave here first: their colour type also carries the colour bit tested
    // below, and would otherwise be read as three channels.
    if (s.colourType == PNG_COLOR_TYPE_PALETTE) return PaletteColour(Sample(s, x, y, 0));
    // Brings a sample to 0..255. Sixteen bits keep the high byte, so 0x76C5 gives 0x76; lower
    // depths are stretched so that the largest value becomes 255, as 2-bit 1 gives 85. The alpha
    // channel is not asked for, so decoded pixels must show the stored colour unblended.
    auto level = [&](int c) {
        uint32_t v = Sample(s, x, y, c);
        return (int)(s.depth == 16 ? v >> 8 : v * 255 / ((1u << s.depth) - 1));
    };
    if (s.colourType & PNG_COLOR_MASK_COLOR) return RGB(level(0), level(1), level(2));
    return RGB(level(0), level(0), level(0));
}

// The filtered rows (filter byte 0) of the image, not interlaced.
std::vector<uint8_t> RawPngRows(const PngSource& s)
{
    // Each row is one filter byte followed by its samples, most significant first.
    // WritePngWithLibpng relies on this layout when it steps past the filter byte.
    std::vector<uint8_t> out;
    int channels = ChannelCount(s.colourType);
    for (int y = 0; y < s.height; y++) {
        out.push_back(0);
        uint32_t bits = 0;
        int held = 0;
        for (int x = 0; x < s.width; x++)
            for (int c = 0; c < channels; c++) {
                uint32_t v = Sample(s, x, y, c);
                if (s.depth == 16) {
                    out.push_back((uint8_t)(v >> 8));
                    out.push_back((uint8_t)v);
                    continue;
                }
                // Depths of 1, 2, 4 and 8 all divide 8, so held reaches exactly 8 and a sample
                // never straddles two bytes.
                bits = bits << s.depth | v;
                held += s.depth;
                if (held == 8) {
                    out.push_back((uint8_t)bits);
                    bits = 0;
                    held = 0;
                }
            }
        // The leftover samples go to the high end of a last byte, and the next row starts on a
        // fresh one. With width 5 at 2 bits, four pixels fill a byte and the fifth is shifted left
        // by 6.
        if (held) out.push_back((uint8_t)(bits << (8 - held)));
    }
    return out;
}

void AppendBigEndian(std::vector<uint8_t>* out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back((uint8_t)(v >> shift));
}

// The length counts the body alone while the CRC covers type and body, which is why the two are
// joined before the sum is taken.
void AppendChunk(std::vector<uint8_t>* png, const char* type, const std::vector<uint8_t>& body)
{
    AppendBigEndian(png, (uint32_t)body.size());
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    png->insert(png->end(), typed.begin(), typed.end());
    AppendBigEndian(png, (uint32_t)crc32(0, typed.data(), (uInt)typed.size()));
}

// PLTE entries are red, green, blue. The colour tables of DIBs built further down run the other
// way, blue first.
std::vector<uint8_t> PngPaletteBody(int size)
{
    std::vector<uint8_t> body;
    for (int i = 0; i < size; i++) {
        COLORREF c = PaletteColour(i);
        body.insert(body.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
    }
    return body;
}

// Values go in unchecked, so the damage cases can ask for a zero width, a depth of 3 or colour
// type 5. The two fixed zeros are the compression and filter methods, the only ones PNG defines.
std::vector<uint8_t> IhdrBody(uint32_t width, uint32_t height, int depth, int colourType, int interlaced)
{
    std::vector<uint8_t> body;
    AppendBigEndian(&body, width);
    AppendBigEndian(&body, height);
    body.insert(body.end(), {(uint8_t)depth, (uint8_t)colourType, 0, 0, (uint8_t)interlaced});
    return body;
}

const uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// A non-interlaced PNG written chunk by chunk here.
std::vector<uint8_t> BuildPng(const PngSource& s)
{
    std::vector<uint8_t> png(PngSignature, PngSignature + 8);
    AppendChunk(&png, "IHDR", IhdrBody(s.width, s.height, s.depth, s.colourType, 0));
    if (s.colourType == PNG_COLOR_TYPE_PALETTE) AppendChunk(&png, "PLTE", PngPaletteBody(s.paletteSize));
    std::vector<uint8_t> raw = RawPngRows(s);
    // packed goes in as the room available and comes back as the length used. Without the resize
    // below, the unused tail of the buffer would become part of the IDAT body.
    uLongf packed = compressBound((uLong)raw.size());
    std::vector<uint8_t> idat(packed);
    compress2(idat.data(), &packed, raw.data(), (uLong)raw.size(), 9);
    idat.resize(packed);
    AppendChunk(&png, "IDAT", idat);
    AppendChunk(&png, "IEND", {});
    return png;
}

// The write callback for libpng. The io pointer is the vector handed to png_set_write_fn, so that
// vector must outlive the write struct.
void CollectPngBytes(png_structp png, png_bytep data, size_t length)
{
    std::vector<uint8_t>* out = (std::vector<uint8_t>*)png_get_io_ptr(png);
    out->insert(out->end(), data, data + length);
}

// The same image written by libpng, interlaced when asked.
std::vector<uint8_t> WritePngWithLibpng(const PngSource& s)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, CollectPngBytes, NULL);
    png_set_IHDR(png, info, s.width, s.height, s.depth, s.colourType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (int i = 0; i < s.paletteSize; i++) {
        COLORREF c = PaletteColour(i);
        palette.push_back({GetRValue(c), GetGValue(c), GetBValue(c)});
    }
    if (s.colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette.data(), s.paletteSize);
    png_write_info(png, info);
    std::vector<uint8_t> raw = RawPngRows(s);
    // A row includes its filter byte: 13 pixels of 8-bit colour give 40 bytes, of which 39 are
    // pixels. libpng chooses filters itself and wants rows without that byte, hence the + 1 below.
    size_t stride = raw.size() / s.height;
    std::vector<png_bytep> rows;
    for (int y = 0; y < s.height; y++) rows.push_back(&raw[y * stride + 1]);
    // Takes whole rows even for an interlaced image; libpng splits them into the Adam7 passes. raw
    // must stay alive and unresized until this returns, as rows points into it.
    png_write_image(png, rows.data());
    png_write_end(png, NULL);
    png_destroy_write_struct(&png, &info);
    return out;
}

// ---------------------------------------------------------------------------
// Reading DIBs
// ---------------------------------------------------------------------------

class PngPicturesTest : public ModelTest {};

// One image and the shape its DIB must have. byLibpng chooses the encoder and is needed wherever
// the source is interlaced.
struct DecodeCase {
    const char* name;
    PngSource source;
    int byLibpng;
    // Can differ from the depth of the PNG: 2-bit images are expected as 4-bit DIBs, and 16-bit
    // samples are cut to 8 bits, giving 8 or 24 bits a pixel.
    int bits;               // of the DIB
    // Entries expected in the colour table: the full grey ramp for grey images, the palette's own
    // size for palette images (3 stays 3, not 16), and 0 for 24 bits.
    int paletteLength;
};

TEST_F(PngPicturesTest, EachColourTypeDecodesToItsDibForm)
{
    static const DecodeCase cases[] = {
        {"1-bit grey", {10, 3, 1, PNG_COLOR_TYPE_GRAY, 0, 0}, 0, 1, 2},
        {"2-bit grey", {7, 3, 2, PNG_COLOR_TYPE_GRAY, 0, 0}, 0, 4, 4},
        {"4-bit grey", {9, 2, 4, PNG_COLOR_TYPE_GRAY, 0, 0}, 0, 4, 16},
        {"8-bit grey", {5, 4, 8, PNG_COLOR_TYPE_GRAY, 0, 0}, 0, 8, 256},
        {"16-bit grey", {5, 3, 16, PNG_COLOR_TYPE_GRAY, 0, 0}, 1, 8, 256},
        {"8-bit grey with alpha", {6, 3, 8, PNG_COLOR_TYPE_GRAY_ALPHA, 0, 0}, 0, 8, 256},
        {"16-bit grey with alpha", {6, 3, 16, PNG_COLOR_TYPE_GRAY_ALPHA, 0, 0}, 1, 8, 256},
        {"8-bit colour", {7, 5, 8, PNG_COLOR_TYPE_RGB, 0, 0}, 0, 24, 0},
        {"16-bit colour", {3, 2, 16, PNG_COLOR_TYPE_RGB, 0, 0}, 0, 24, 0},
        {"8-bit colour with alpha", {6, 2, 8, PNG_COLOR_TYPE_RGB_ALPHA, 0, 0}, 0, 24, 0},
        {"16-bit colour with alpha", {5, 4, 16, PNG_COLOR_TYPE_RGB_ALPHA, 0, 0}, 1, 24, 0},
        {"1-bit palette", {9, 2, 1, PNG_COLOR_TYPE_PALETTE, 2, 0}, 0, 1, 2},
        {"2-bit palette of width 5", {5, 2, 2, PNG_COLOR_TYPE_PALETTE, 3, 0}, 0, 4, 3},
        {"4-bit palette", {11, 3, 4, PNG_COLOR_TYPE_PALETTE, 16, 0}, 0, 4, 16},
        {"8-bit palette", {4, 3, 8, PNG_COLOR_TYPE_PALETTE, 200, 0}, 0, 8, 200},
        {"interlaced colour", {13, 11, 8, PNG_COLOR_TYPE_RGB, 0, 1}, 1, 24, 0},
        {"interlaced 2-bit palette", {13, 11, 2, PNG_COLOR_TYPE_PALETTE, 4, 1}, 1, 4, 4},
        {"interlaced 1-bit grey", {17, 9, 1, PNG_COLOR_TYPE_GRAY, 0, 1}, 1, 1, 2},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PngSource& s = c.source;
        std::vector<uint8_t> png = c.byLibpng ? WritePngWithLibpng(s) : BuildPng(s);
        GuardedBlock block;
        // Counted before the decode, so that the check below can demand exactly one more block,
        // the result. Anything else the decoder allocated must already be gone.
        long blocks = CountLiveBlocks();
        // The third value is the gamma. Decoding succeeds with 0 there, whereas the encoder
        // refuses a gamma of 0.
        PngJob job = {block.Place(png), (uint32_t)png.size(), 0, NULL, 0, 0};
        ASSERT_EQ(PNG_DONE, DecodePngPicture(&job));
        ASSERT_TRUE(job.result != NULL);
        EXPECT_EQ(blocks + 1, CountLiveBlocks());

        const uint8_t* dib = job.result;
        // DIB rows are padded to whole 32-bit words: 7 pixels at 24 bits are 168 bits, which make
        // 6 words or 24 bytes.
        uint32_t rowSize = ((uint32_t)s.width * c.bits + 31) / 32 * 4;
        EXPECT_EQ(40u, LoadU32(dib));
        EXPECT_EQ(s.width, LoadI32(dib + 4));
        // The height must be positive, which in a DIB means that the bottom row is stored first.
        EXPECT_EQ(s.height, LoadI32(dib + 8));
        EXPECT_EQ(1, LoadU16(dib + 12));
        EXPECT_EQ(c.bits, LoadU16(dib + 14));
        EXPECT_EQ(0u, LoadU32(dib + 16));
        EXPECT_EQ(rowSize * s.height, LoadU32(dib + 20));
        EXPECT_EQ((uint32_t)c.paletteLength, LoadU32(dib + 32));
        // Header, colour table and padded rows with nothing after them. The 8-bit palette case of
        // 4 by 3 gives 40 + 800 + 12 = 852 bytes.
        EXPECT_EQ(40 + 4 * c.paletteLength + rowSize * s.height, job.resultSize);
        // Checks the grey ramp only: 24-bit cases have no table, and palette colours are covered
        // by the pixels below. Four entries must be 0, 85, 170 and 255, each stored as blue,
        // green, red and a spare byte.
        for (int i = 0; i < c.paletteLength && s.colourType != PNG_COLOR_TYPE_PALETTE; i++) {
            int grey = i * 255 / (c.paletteLength - 1);
            EXPECT_EQ(RGB(grey, grey, grey), RGB(dib[40 + 4 * i + 2], dib[40 + 4 * i + 1], dib[40 + 4 * i])) << i;
        }
        int wrong = 0;
        for (int y = 0; y < s.height; y++)
            for (int x = 0; x < s.width; x++) {
                if (ExpectedColour(s, x, y) == PackedDibPixel(dib, x, y)) continue;
                // Reports at most three wrong pixels per case, so that a shifted row does not
                // flood the output.
                if (wrong++ < 3) ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << PackedDibPixel(dib, x, y);
            }
        FreeAndNull(&job.result);
        EXPECT_EQ(blocks, CountLiveBlocks());
    }
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
}

TEST_F(PngPicturesTest, TwoBitPixelsWidenIntoNibbles)
{
    // The five indices work out as 0, 1, 2, 3, 0, so the row must begin 0x01, 0x23, 0x00, with the
    // left pixel in the high nibble.
    PngSource s = {5, 1, 2, PNG_COLOR_TYPE_PALETTE, 4, 0};
    std::vector<uint8_t> png = BuildPng(s);
    PngJob job = {png.data(), (uint32_t)png.size(), 0, NULL, 0, 0};
    ASSERT_EQ(PNG_DONE, DecodePngPicture(&job));
    // The pixels start after the 40-byte header and four colour table entries of 4 bytes, at
    // offset 56.
    const uint8_t* row = job.result + 40 + 4 * 4;
    EXPECT_EQ(Sample(s, 0, 0, 0) << 4 | Sample(s, 1, 0, 0), row[0]);
    EXPECT_EQ(Sample(s, 2, 0, 0) << 4 | Sample(s, 3, 0, 0), row[1]);
    // The odd fifth pixel has no partner, so the low nibble must be zero and not a leftover.
    EXPECT_EQ(Sample(s, 4, 0, 0) << 4, row[2]);
    FreeAndNull(&job.result);
}

// Replaces the body of the first chunk of that type and mends its CRC.
void ReplaceChunkBody(std::vector<uint8_t>* png, const char* type, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> out(png->begin(), png->begin() + 8);
    bool done = false;
    // Twelve bytes is the smallest chunk: length, type and CRC around an empty body.
    for (size_t p = 8; p + 12 <= png->size();) {
        uint32_t length = (*png)[p] << 24 | (*png)[p + 1] << 16 | (*png)[p + 2] << 8 | (*png)[p + 3];
        std::vector<uint8_t> chunkBody(png->begin() + p + 8, png->begin() + p + 8 + length);
        char name[5] = {(char)(*png)[p + 4], (char)(*png)[p + 5], (char)(*png)[p + 6], (char)(*png)[p + 7], 0};
        // Only the first match is swapped; later chunks of the same type keep their bodies.
        AppendChunk(&out, name, !done && !strcmp(name, type) ? body : chunkBody);
        done = done || !strcmp(name, type);
        p += 12 + length;
    }
    *png = out;
}

// Offset of the first chunk of that type (its length field), or -1.
int FindChunk(const std::vector<uint8_t>& png, const char* type)
{
    for (size_t p = 8; p + 12 <= png.size();) {
        uint32_t length = png[p] << 24 | png[p + 1] << 16 | png[p + 2] << 8 | png[p + 3];
        if (!memcmp(&png[p + 4], type, 4)) return (int)p;
        p += 12 + length;
    }
    return -1;
}

TEST_F(PngPicturesTest, DamagedPngsAreRefusedWithoutABox)
{
    typedef std::function<void(std::vector<uint8_t>&)> PngMutation;
    struct DamageCase {
        const char* name;
        PngMutation mutate;
    };
    // Each case damages its own copy of one sound 20 by 10 colour image. The header CRC starts at
    // 8 + 8 + 13 = 29: signature, length and type, then the 13-byte body. Cases that change IHDR
    // leave the image data as it was, so a declared palette type finds no PLTE chunk.
    const DamageCase cases[] = {
        {"wrong signature", [](auto& p) { p[1] = 'Q'; }},
        {"broken header CRC", [](auto& p) { p[8 + 8 + 13] ^= 1; }},
        {"zero width", [](auto& p) { ReplaceChunkBody(&p, "IHDR", IhdrBody(0, 10, 8, 2, 0)); }},
        {"width past 65535", [](auto& p) { ReplaceChunkBody(&p, "IHDR", IhdrBody(70000, 10, 8, 2, 0)); }},
        {"sides far beyond the data", [](auto& p) { ReplaceChunkBody(&p, "IHDR", IhdrBody(40000, 40000, 8, 0, 0)); }},
        {"colour type 5", [](auto& p) { ReplaceChunkBody(&p, "IHDR", IhdrBody(20, 10, 8, 5, 0)); }},
        {"depth 3", [](auto& p) { ReplaceChunkBody(&p, "IHDR", IhdrBody(20, 10, 3, 0, 0)); }},
        {"palette image without a palette", [](auto& p) { ReplaceChunkBody(&p, "IHDR", IhdrBody(20, 10, 8, 3, 0)); }},
        {"broken data CRC", [](auto& p) { p[FindChunk(p, "IEND") - 1] ^= 0x40; }},
        {"damaged compressed data", [](auto& p) { ReplaceChunkBody(&p, "IDAT", {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF}); }},
        {"too little image data", [](auto& p) { ReplaceChunkBody(&p, "IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}); }},
        {"no end chunk", [](auto& p) { p.resize(FindChunk(p, "IEND")); }},
    };
    PngSource s = {20, 10, 8, PNG_COLOR_TYPE_RGB, 0, 0};
    const std::vector<uint8_t> sound = BuildPng(s);
    long blocks = CountLiveBlocks();
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> png = sound;
        c.mutate(png);
        GuardedBlock block;
        PngJob job = {block.Place(png), (uint32_t)png.size(), 0, NULL, 0, 0};
        // A refusal must leave the job with no result, a size of 0 and no block still held, so a
        // caller has nothing to free.
        EXPECT_EQ(PNG_REFUSED, DecodePngPicture(&job));
        EXPECT_TRUE(job.result == NULL);
        EXPECT_EQ(0u, job.resultSize);
        EXPECT_EQ(blocks, CountLiveBlocks());
    }
    // Tries every shorter prefix, from no bytes at all to a file lacking only its last byte. Even
    // a complete image is refused when its end chunk is cut.
    for (size_t length = 0; length < sound.size(); length++) {
        SCOPED_TRACE(length);
        GuardedBlock block;
        PngJob job = {block.Place(std::vector<uint8_t>(sound.begin(), sound.begin() + length)), (uint32_t)length, 0,
                      NULL, 0, 0};
        ASSERT_EQ(PNG_REFUSED, DecodePngPicture(&job));
        ASSERT_EQ(blocks, CountLiveBlocks());
    }
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
}

// A 24-bit DIB with a 40-byte header whose pixel (x, y) is a known colour.
std::vector<uint8_t> MakeColourDib(int width, int height)
{
    uint32_t rowSize = ((uint32_t)width * 24 + 31) / 32 * 4;
    std::vector<uint8_t> dib(40 + rowSize * height, 0);
    BITMAPINFOHEADER header = {40, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    memcpy(dib.data(), &header, 40);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            // y counts from the top while the rows are stored from the bottom, so with height 2
            // row 0 lies second. The three bytes are blue, green, red.
            uint8_t* p = &dib[40 + (height - 1 - y) * rowSize + 3 * x];
            p[0] = (uint8_t)(x * 11 + y);
            p[1] = (uint8_t)(y * 17);
            p[2] = (uint8_t)(255 - x * 3 - y * 5);
        }
    return dib;
}

struct PngChunk {
    std::string type;
    std::vector<uint8_t> body;
    bool crcGood;
};

// Splits a PNG after its 8-byte signature and notes whether each CRC holds, leaving the verdict to
// the test.
std::vector<PngChunk> ReadChunks(const uint8_t* png, uint32_t size)
{
    std::vector<PngChunk> chunks;
    for (uint32_t p = 8; p + 12 <= size;) {
        uint32_t length = png[p] << 24 | png[p + 1] << 16 | png[p + 2] << 8 | png[p + 3];
        // Stops at a chunk that claims more bytes than are left. The subtraction cannot wrap,
        // because the loop condition has already ensured that p + 12 fits in size.
        if (length > size - p - 12) break;
        uint32_t stored = png[p + 8 + length] << 24 | png[p + 9 + length] << 16 | png[p + 10 + length] << 8 |
                          png[p + 11 + length];
        chunks.push_back({std::string((const char*)png + p + 4, 4),
                          std::vector<uint8_t>(png + p + 8, png + p + 8 + length),
                          stored == crc32(0, png + p + 4, length + 4)});
        p += 12 + length;
    }
    return chunks;
}

TEST_F(PngPicturesTest, EncodedDibsDecodeToTheSamePixels)
{
    struct SizeCase {
        int width, height;
    };
    static const SizeCase sizes[] = {{3, 2}, {1, 1}, {97, 61}};
    for (const SizeCase& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        std::vector<uint8_t> dib = MakeColourDib(size.width, size.height);
        GuardedBlock block;
        long blocks = CountLiveBlocks();
        PngJob job = {block.Place(dib), (uint32_t)dib.size(), 0.45455, NULL, 0, 0};
        ASSERT_EQ(PNG_DONE, EncodePngPicture(&job));
        ASSERT_TRUE(job.result != NULL);
        // The output buffer grows in steps of 4096 bytes, so its capacity is a whole number of
        // steps and usually larger than the result.
        EXPECT_EQ(0u, job.resultCapacity % 4096);
        EXPECT_GE(job.resultCapacity, job.resultSize);
        EXPECT_EQ(0, memcmp(job.result, PngSignature, 8));

        std::vector<PngChunk> chunks = ReadChunks(job.result, job.resultSize);
        // At least the header, the gamma, one data chunk and the end chunk.
        ASSERT_GE(chunks.size(), 4u);
        EXPECT_EQ("IHDR", chunks.front().type);
        EXPECT_EQ(IhdrBody(size.width, size.height, 8, PNG_COLOR_TYPE_RGB, 0), chunks.front().body);
        EXPECT_EQ("IEND", chunks.back().type);
        // Stays 0 if there is no gAMA chunk, which then fails the check below. PNG stores gamma
        // times 100000 as a whole number, so 0.45455 must be written as 45455.
        int gamma = 0;
        for (const PngChunk& chunk : chunks) {
            EXPECT_TRUE(chunk.crcGood) << chunk.type;
            if (chunk.type == "gAMA") gamma = chunk.body[0] << 24 | chunk.body[1] << 16 | chunk.body[2] << 8 | chunk.body[3];
        }
        EXPECT_EQ(45455, gamma);

        // Decodes straight from the encoder's buffer, so job.result may be freed only after this
        // decode has finished.
        PngJob back = {job.result, job.resultSize, 0, NULL, 0, 0};
        ASSERT_EQ(PNG_DONE, DecodePngPicture(&back));
        ASSERT_EQ(dib.size(), back.resultSize);
        EXPECT_EQ(24, LoadU16(back.result + 14));
        // Headers are left out of the comparison: the source has 0 as its image size, while the
        // decoder fills that field in.
        EXPECT_EQ(0, memcmp(dib.data() + 40, back.result + 40, dib.size() - 40));
        FreeAndNull(&back.result);
        FreeAndNull(&job.result);
        EXPECT_EQ(blocks, CountLiveBlocks());
    }
}

TEST_F(PngPicturesTest, EncoderRefusesDibsItCannotRead)
{
    // A case may change the DIB, the job or both, which is how the claimed size can be made
    // shorter than the bytes that are really there.
    typedef std::function<void(std::vector<uint8_t>&, PngJob&)> JobMutation;
    struct RefusalCase {
        const char* name;
        JobMutation mutate;
    };
    auto setWord = [](std::vector<uint8_t>& d, int at, uint32_t v) { memcpy(&d[at], &v, 4); };
    // Starts from a sound 3 by 2 DIB of 64 bytes: 40 of header and two rows of 12. Setting the
    // height to 3 asks for 76 bytes, so the rows would run past the block. Offsets 0, 4, 8 and 14
    // are header size, width, height and bit count.
    const RefusalCase cases[] = {
        {"block shorter than a header", [](auto&, auto& j) { j.sourceSize = 39; }},
        {"core header", [&](auto& d, auto&) { setWord(d, 0, 12); }},
        {"8 bits", [](auto& d, auto&) { d[14] = 8; }},
        {"zero width", [&](auto& d, auto&) { setWord(d, 4, 0); }},
        {"top-down rows", [&](auto& d, auto&) { setWord(d, 8, (uint32_t)-2); }},
        {"rows past the block", [&](auto& d, auto&) { setWord(d, 8, 3); }},
        {"width past 65535", [&](auto& d, auto&) { setWord(d, 4, 70000); }},
        {"gamma 0", [](auto&, auto& j) { j.gamma = 0; }},
        {"gamma not a number", [](auto&, auto& j) { j.gamma = NAN; }},
        {"gamma too large", [](auto&, auto& j) { j.gamma = 1e9; }},
    };
    long blocks = CountLiveBlocks();
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> dib = MakeColourDib(3, 2);
        PngJob job = {NULL, (uint32_t)dib.size(), 0.45455, NULL, 0, 0};
        c.mutate(dib, job);
        GuardedBlock block;
        // Set only after the mutation, because the block takes the bytes as they are at this
        // moment.
        job.source = block.Place(dib);
        EXPECT_EQ(PNG_REFUSED, EncodePngPicture(&job));
        EXPECT_TRUE(job.result == NULL);
        EXPECT_EQ(blocks, CountLiveBlocks());
    }
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
}

TEST_F(PngPicturesTest, OutputGrowsByWholeSteps)
{
    struct AppendCase {
        uint32_t length;
        uint32_t capacity;  // after the append
    };
    // The sizes meet the step edges. 5000 needs two steps; 3192 more fills 8192 exactly and must
    // not grow it; one byte more adds a step; 4095 fills that one; 9000 brings the total to 21288
    // and needs two steps at once, giving 24576.
    static const AppendCase appends[] = {{5000, 8192}, {3192, 8192}, {1, 12288}, {4095, 12288}, {9000, 24576}};
    PngJob job = {};
    // Nothing is encoded here. The write struct only carries the job to AppendPngOutput, which
    // receives no other link to it.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_set_write_fn(png, &job, AppendPngOutput, NULL);
    std::vector<uint8_t> bytes(9000);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = (uint8_t)(i * 7);
    uint32_t total = 0;
    for (const AppendCase& a : appends) {
        SCOPED_TRACE(a.length);
        AppendPngOutput(png, bytes.data(), a.length);
        total += a.length;
        EXPECT_EQ(total, job.resultSize);
        EXPECT_EQ(a.capacity, job.resultCapacity);
        // Compares the newly added tail, which must lie directly after the earlier bytes even when
        // the buffer has just grown.
        EXPECT_EQ(0, memcmp(job.result + total - a.length, bytes.data(), a.length));
    }
    png_destroy_write_struct(&png, NULL);
    // Destroying the write struct does not release the output; the buffer belongs to the job.
    FreeAndNull(&job.result);
}

// Every allocation of a decode and of an encode made to fail in turn.
TEST_F(PngPicturesTest, OutOfMemoryFailsWithOneBoxAndNothingKept)
{
    // Interlaced with alpha, so the decode also goes through the row handling that a plain image
    // would not need.
    std::vector<uint8_t> png = WritePngWithLibpng({13, 11, 8, PNG_COLOR_TYPE_RGB_ALPHA, 0, 1});
    std::vector<uint8_t> dib = MakeColourDib(97, 61);
    for (int encode = 0; encode < 2; encode++) {
        SCOPED_TRACE(encode ? "encoding" : "decoding");
        PngJob job;
        int result = 0;
        int failures = RunEachAllocationFailing({
            .prepare =
                [&] {
                    // Each run gets a fresh job, so a result or size left by the run before cannot
                    // reach the checks.
                    job = encode ? PngJob{dib.data(), (uint32_t)dib.size(), 0.45455, NULL, 0, 0}
                                 : PngJob{png.data(), (uint32_t)png.size(), 0, NULL, 0, 0};
                },
            .act = [&] { result = encode ? EncodePngPicture(&job) : DecodePngPicture(&job); },
            .check =
                [&](AllocationFailureRun& run) {
                    // A run in which no allocation failed is an ordinary success: the result is
                    // released here, and the block count must return to where it began.
                    if (!run.failed) {
                        EXPECT_EQ(PNG_DONE, result);
                        FreeAndNull(&job.result);
                        EXPECT_EQ(run.heldBefore, CountLiveBlocks());
                        return;
                    }
                    EXPECT_EQ(PNG_NO_MEMORY, result);
                    EXPECT_TRUE(job.result == NULL);
                },
            .limit = 500,
        });
        // A single failure could come from the result block alone; more than one shows that
        // working memory is covered too.
        EXPECT_GT(failures, 1) << "the conversion allocates through the model";
    }
}

// ---------------------------------------------------------------------------
// Stored DIBs into the kept form
// ---------------------------------------------------------------------------

// A hand-made DIB: a header of `headerSize` bytes (40, or 12 for a core
// header), `tableBytes` of colour table (or masks), then rows whose pixel
// value at (x, y) the case gives.
struct HandDib {
    // Also decides which fields are written: a 12-byte core header has no place for compression or
    // used, so both are ignored then.
    int headerSize;
    int width, height;      // height < 0: top-down rows
    int bits;
    uint32_t compression;
    // The colour count in the header. 0 stands for the full table of the bit depth, so 8 bits then
    // need 256 entries in table.
    uint32_t used;
    std::vector<uint8_t> table;
    // The raw value to store: an index, or the packed colour bits. Here and in colour, y counts
    // from the top of the picture whatever the row order.
    std::function<uint32_t(int x, int y)> pixel;
    // The colour the converted picture must show. BuildHandDib never calls it, so tests that
    // expect a failure pass nullptr.
    std::function<COLORREF(int x, int y)> colour;
};

std::vector<uint8_t> BuildHandDib(const HandDib& d)
{
    int rows = abs(d.height);
    uint32_t rowSize = ((uint32_t)d.width * d.bits + 31) / 32 * 4;
    std::vector<uint8_t> out(d.headerSize, 0);
    if (d.headerSize == 12) {
        BITMAPCOREHEADER core = {12, (WORD)d.width, (WORD)d.height, 1, (WORD)d.bits};
        memcpy(out.data(), &core, 12);
    } else {
        BITMAPINFOHEADER info = {40, d.width, d.height, 1, (WORD)d.bits, d.compression, 0, 0, 0, d.used, 0};
        memcpy(out.data(), &info, 40);
    }
    out.insert(out.end(), d.table.begin(), d.table.end());
    size_t start = out.size();
    out.resize(start + rowSize * rows, 0);
    for (int y = 0; y < rows; y++) {
        // A positive height stores the bottom row first and a negative one the top row first; y
        // means the same picture row in both.
        uint8_t* row = &out[start + (d.height > 0 ? rows - 1 - y : y) * rowSize];
        for (int x = 0; x < d.width; x++) {
            uint32_t v = d.pixel(x, y);
            if (d.bits < 8) {
                // Pixels fill a byte from its high end. At 4 bits, x = 0 is shifted by 4 and x = 1
                // by 0. The OR needs the zeros that the resize put there.
                row[x * d.bits / 8] |= (uint8_t)(v << (8 - d.bits - (x * d.bits) % 8));
            } else {
                // Low byte first, so a 24-bit value of 0xRRGGBB lands as blue, green, red, and
                // 16-bit values come out little-endian.
                for (int b = 0; b < d.bits / 8; b++) row[x * d.bits / 8 + b] = (uint8_t)(v >> (8 * b));
            }
        }
    }
    return out;
}

// Table entries for a 40-byte header: blue, green, red and a zero byte.
std::vector<uint8_t> QuadTable(int count)
{
    std::vector<uint8_t> table;
    for (int i = 0; i < count; i++) {
        COLORREF c = PaletteColour(i);
        table.push_back(GetBValue(c));
        table.push_back(GetGValue(c));
        table.push_back(GetRValue(c));
        table.push_back(0);
    }
    return table;
}

// Core headers use entries of three bytes with no spare one. A reader stepping by four here would
// take wrong colours and misplace the rows.
std::vector<uint8_t> TripleTable(int count)
{
    std::vector<uint8_t> table;
    for (int i = 0; i < count; i++) {
        COLORREF c = PaletteColour(i);
        table.push_back(GetBValue(c));
        table.push_back(GetGValue(c));
        table.push_back(GetRValue(c));
    }
    return table;
}

// The three masks of BI_BITFIELDS stand where a colour table would, in the order red, green, blue.
std::vector<uint8_t> MaskTable(uint32_t red, uint32_t green, uint32_t blue)
{
    std::vector<uint8_t> table(12);
    memcpy(&table[0], &red, 4);
    memcpy(&table[4], &green, 4);
    memcpy(&table[8], &blue, 4);
    return table;
}

// The remainder keeps each index inside a table of that many entries. As 5 is odd, neighbouring
// pixels of a 1-bit row alternate, which shows a wrong bit order.
uint32_t Indexed(int x, int y, int colours)
{
    return (uint32_t)(x * 5 + y * 3) % colours;
}

COLORREF TrueColour(int x, int y)
{
    return RGB((x * 40 + y) & 255, (y * 60) & 255, (200 - x * 9) & 255);
}

// COLORREF keeps red in its low byte, a DIB pixel keeps blue there, so the two change places.
// Pixel (1, 0) is RGB(40, 0, 191) and packs to 0x2800BF.
uint32_t PackTrueColour(int x, int y)
{
    COLORREF c = TrueColour(x, y);
    return (uint32_t)(GetBValue(c) | GetGValue(c) << 8 | GetRValue(c) << 16);
}

// Colours whose 5- and 6-bit forms widen back to themselves: 0 or 255 each.
COLORREF ExtremeColour(int x, int y)
{
    int v = x + 2 * y;
    return RGB(v & 1 ? 255 : 0, v & 2 ? 255 : 0, v & 4 ? 255 : 0);
}

TEST_F(PngPicturesTest, StoredDibsBecomeTheKeptForm)
{
    // The inner lambdas hold the colour count by value, so they stay valid after the outer one
    // returns. indexed gives what is stored and paletted the colour it must turn into, both from
    // the same Indexed call.
    auto indexed = [](int colours) { return [colours](int x, int y) { return Indexed(x, y, colours); }; };
    auto paletted = [](int colours) { return [colours](int x, int y) { return PaletteColour(Indexed(x, y, colours)); }; };
    const struct {
        const char* name;
        HandDib dib;
    } cases[] = {
        {"1 bit", {40, 9, 3, 1, BI_RGB, 0, QuadTable(2), indexed(2), paletted(2)}},
        {"4 bits with padding", {40, 5, 4, 4, BI_RGB, 16, QuadTable(16), indexed(16), paletted(16)}},
        {"8 bits with the whole table", {40, 6, 3, 8, BI_RGB, 0, QuadTable(256), indexed(256), paletted(256)}},
        {"8 bits with 3 colours", {40, 6, 3, 8, BI_RGB, 3, QuadTable(3), indexed(3), paletted(3)}},
        {"24 bits", {40, 5, 3, 24, BI_RGB, 0, {}, PackTrueColour, TrueColour}},
        {"24 bits top-down", {40, 5, -3, 24, BI_RGB, 0, {}, PackTrueColour, TrueColour}},
        {"24 bits after an unused table", {40, 5, 3, 24, BI_RGB, 2, QuadTable(2), PackTrueColour, TrueColour}},
        {"32 bits", {40, 4, 3, 32, BI_RGB, 0, {}, PackTrueColour, TrueColour}},
        {"16 bits 5-5-5", {40, 4, 2, 16, BI_RGB, 0, {},
                           [](int x, int y) {
                               // Five bits each with red at bit 10 and green at bit 5, the layout
                               // of 16-bit pixels without masks. Pure red is 0x7C00 and white is
                               // 0x7FFF.
                               COLORREF c = ExtremeColour(x, y);
                               return (uint32_t)((GetRValue(c) ? 31 << 10 : 0) | (GetGValue(c) ? 31 << 5 : 0) |
                                                 (GetBValue(c) ? 31 : 0));
                           },
                           ExtremeColour}},
        {"16 bits 5-6-5 masks", {40, 4, 2, 16, BI_BITFIELDS, 0, MaskTable(0xF800, 0x07E0, 0x001F),
                                 [](int x, int y) {
                                     // Green has six bits here, so its full value is 63 and red
                                     // moves up to bit 11: pure red is 0xF800 and white is 0xFFFF.
                                     COLORREF c = ExtremeColour(x, y);
                                     return (uint32_t)((GetRValue(c) ? 31 << 11 : 0) | (GetGValue(c) ? 63 << 5 : 0) |
                                                       (GetBValue(c) ? 31 : 0));
                                 },
                                 ExtremeColour}},
        {"8-bit core header", {12, 6, 3, 8, BI_RGB, 0, TripleTable(256), indexed(256), paletted(256)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        long blocks = CountLiveBlocks();
        PictureEntry entry = MakePictureEntry(PICTURE_DIB, BuildHandDib(c.dib));
        // Works in place: the entry's block is exchanged for the kept form, and the count below
        // must show one block at most left to free.
        ASSERT_EQ(1, ConvertDibPicture(&entry));
        // The kept form has a positive height even when the source was stored top-down.
        int height = abs(c.dib.height);
        ExpectCorePicture(entry, c.dib.width, height);
        // The null check is needed because a failed ASSERT inside ExpectCorePicture leaves only
        // that helper; the test itself carries on.
        for (int y = 0; entry.data && y < height; y++)
            for (int x = 0; x < c.dib.width; x++)
                EXPECT_EQ(c.dib.colour(x, y), PackedDibPixel(entry.data, x, y)) << "(" << x << ", " << y << ")";
        FreeAndNull(&entry.data);
        EXPECT_EQ(blocks, CountLiveBlocks());
    }
}

TEST_F(PngPicturesTest, DecodedPngBecomesTheKeptForm)
{
    PngSource s = {11, 3, 4, PNG_COLOR_TYPE_PALETTE, 16, 0};
    std::vector<uint8_t> png = BuildPng(s);
    PngJob job = {png.data(), (uint32_t)png.size(), 0, NULL, 0, 0};
    ASSERT_EQ(PNG_DONE, DecodePngPicture(&job));
    // Starts as a PNG entry without data, and must end as PICTURE_DIB, which ExpectCorePicture
    // checks. The decoded DIB is an intermediate step with 4-bit pixels and a table of 16 colours.
    PictureEntry entry = {PICTURE_PNG, 0, NULL, {}};
    ReplacePictureData(&entry, job.result, job.resultSize);
    ASSERT_EQ(1, ConvertDibPicture(&entry));
    ExpectCorePicture(entry, 11, 3);
    for (int y = 0; entry.data && y < 3; y++)
        for (int x = 0; x < 11; x++) EXPECT_EQ(ExpectedColour(s, x, y), PackedDibPixel(entry.data, x, y));
    FreeAndNull(&entry.data);
}

TEST_F(PngPicturesTest, KeptFormIsLeftAlone)
{
    HandDib kept = {12, 5, 2, 24, BI_RGB, 0, {}, PackTrueColour, TrueColour};
    PictureEntry entry = MakePictureEntry(PICTURE_DIB, BuildHandDib(kept));
    uint8_t* data = entry.data;
    ASSERT_EQ(1, ConvertDibPicture(&entry));
    // The same pointer shows that a picture already in the 24-bit core form is neither copied nor
    // allocated again.
    EXPECT_EQ(data, entry.data);
    FreeAndNull(&entry.data);
}

TEST_F(PngPicturesTest, ConversionOutOfMemoryLeavesNoData)
{
    HandDib dib = {40, 6, 3, 8, BI_RGB, 3, QuadTable(3), [](int x, int y) { return Indexed(x, y, 3); }, nullptr};
    long blocks = CountLiveBlocks();
    PictureEntry entry = MakePictureEntry(PICTURE_DIB, BuildHandDib(dib));
    // Armed only once the entry exists, since building the entry allocates too and would use up
    // the failure. It is switched off again before anything else runs.
    SetAllocationFailure(1);
    EXPECT_EQ(0, ConvertDibPicture(&entry));
    SetAllocationFailure(0);
    EXPECT_EQ(1, CountOutOfMemoryBoxes());
    EXPECT_TRUE(entry.data == NULL);
    EXPECT_EQ(0u, entry.size);
    // The count was taken before the entry was made, so equality means that the source block is
    // gone too: a failed conversion gives up the old picture as well.
    EXPECT_EQ(blocks, CountLiveBlocks());
}

TEST_F(PngPicturesTest, DamagedDibsLeaveNoData)
{
    typedef std::function<void(std::vector<uint8_t>&)> DibMutation;
    auto setWord = [](std::vector<uint8_t>& d, int at, uint32_t v) { memcpy(&d[at], &v, 4); };
    HandDib sound = {40, 6, 3, 8, BI_RGB, 0, QuadTable(256), [](int x, int y) { return Indexed(x, y, 256); },
                     nullptr};
    // The sound DIB has 1088 bytes: 40 of header, 1024 of table and three rows of 8. Cutting it to
    // 1040 breaks the table, and one byte less than the whole breaks the last row. Offset 32 is
    // the colour count, where 257 exceeds what 8 bits can index.
    const struct {
        const char* name;
        DibMutation mutate;
    } cases[] = {
        {"nothing", [](auto& d) { d.clear(); }},
        {"shorter than its header", [](auto& d) { d.resize(30); }},
        {"header longer than the block", [&](auto& d) { setWord(d, 0, 5000); }},
        {"header size 20", [&](auto& d) { setWord(d, 0, 20); }},
        {"colour count past the bit count", [&](auto& d) { setWord(d, 32, 257); }},
        {"rows cut short", [](auto& d) { d.resize(d.size() - 1); }},
        {"table cut short", [](auto& d) { d.resize(40 + 1000); }},
        {"run-length compression", [&](auto& d) { setWord(d, 16, BI_RLE8); }},
        {"masks on 8 bits", [&](auto& d) { setWord(d, 16, BI_BITFIELDS); }},
        {"zero width", [&](auto& d) { setWord(d, 4, 0); }},
        {"zero height", [&](auto& d) { setWord(d, 8, 0); }},
        {"width past 65535", [&](auto& d) { setWord(d, 4, 70000); }},
        {"2 bits", [](auto& d) { d[14] = 2; }},
        {"core header whose rows are missing", [](auto& d) {
             // Overwrites only the first 12 bytes. The new header asks for 100 rows of 300 bytes,
             // far more than the block holds, so the size must be checked against this header and
             // not the old one.
             BITMAPCOREHEADER core = {12, 100, 100, 1, 24};
             memcpy(d.data(), &core, 12);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        long blocks = CountLiveBlocks();
        std::vector<uint8_t> dib = BuildHandDib(sound);
        c.mutate(dib);
        // For the empty case this leaves data NULL and size 0, so the conversion must also cope
        // with an entry that has no block.
        PictureEntry entry = MakePictureEntry(PICTURE_DIB, dib);
        EXPECT_EQ(0, ConvertDibPicture(&entry));
        EXPECT_TRUE(entry.data == NULL);
        EXPECT_EQ(0u, entry.size);
        EXPECT_EQ(blocks, CountLiveBlocks());
    }
    // Damaged input is refused silently; a message box is expected only when memory runs out.
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
}

TEST_F(PngPicturesTest, CorePictureSizesStopAtTheirLimits)
{
    struct SizeCase {
        // Wider than 32 bits so that the function receives large sides uncut. 65535 by 65535 needs
        // about 12.9 thousand million bytes, which would wrap in 32 bits and might look
        // acceptable.
        int64_t width, height;
        uint32_t size;  // 0: refused
    };
    // A size is 12 plus the rows, each padded to 4 bytes: 17 pixels take 51 bytes, padded to 52.
    // The largest rows accepted, 4096 by 4096 and 65535 by 256, both come to 50331648 bytes, and
    // one more column or row is refused.
    static const SizeCase cases[] = {
        {1, 1, 16},        {17, 9, 12 + 9 * 52}, {65535, 1, 12 + 196608}, {0, 5, 0},
        {5, -1, 0},        {65536, 1, 0},        {1, 65536, 0},           {65535, 65535, 0},
        {40000, 20000, 0}, {20000, 20000, 0},    {4096, 4096, 12 + 12288u * 4096},
        {4097, 4096, 0},   {65535, 256, 12 + 196608u * 256},              {65535, 257, 0},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // Starts at 0 and must still read 0 after a refusal, so one comparison serves both
        // outcomes.
        uint32_t size = 0;
        EXPECT_EQ(c.size != 0, MeasureCorePicture(c.width, c.height, &size) == 1);
        EXPECT_EQ(c.size, size);
    }
}

}  // namespace
