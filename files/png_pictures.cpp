// PNG pictures through libpng, and the bitmap forms a picture takes in memory.
// Other files call DecodePngPicture, EncodePngPicture (AppendPngOutput is its
// libpng writer), MeasureCorePicture, MeasureDibHeader, ConvertDibPicture and
// the small core-picture helpers. libpng reports an error by a long jump, so
// what a conversion must free lives in a PngSession of the calling frame.
#include "files/files.h"
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "workbook/byte_order.h"

#include <png.h>
#include <setjmp.h>
#include <stdlib.h>
#include <string.h>

// Deflate turns one byte into at most 1,032: a PNG whose header promises more
// pixel bytes than that from all its bytes cannot hold them.
static const uint64_t PngInflationLimit = 1032;
// zlib buffer of the reader and the writer, in bytes.
static const size_t PngBufferSize = 8192;
// What libpng may keep of the chunks besides the image: the few chunks a
// picture needs are small, and every other one is skipped unread, so a chunk
// longer than this, or more than this many kept, marks a damaged or hostile file.
static const png_alloc_size_t PngChunkByteLimit = 8000000;
static const png_uint_32 PngChunkCountLimit = 16;
// The encoder's output grows by multiples of this many bytes.
static const uint32_t PngOutputStep = 4096;
// No picture block may pass this size, so that every size fits an int.
static const uint64_t PictureByteLimit = 0x7FFFFFFF;
// The widest and tallest picture: the core header keeps 16-bit sides.
static const int64_t PictureSideLimit = 65535;

int MeasureCorePicture(int64_t width, int64_t height, uint32_t* size)
{
    if (width < 1 || width > PictureSideLimit || height < 1 || height > PictureSideLimit ||
        width * height > PICTURE_PIXEL_LIMIT)
        return 0;
    uint64_t row = ((uint64_t)width * 3 + 3) & ~(uint64_t)3;
    uint64_t total = 12 + row * (uint64_t)height;
    *size = (uint32_t)total;
    return 1;
}

HBITMAP CreatePictureSection(HDC dc, int width, int height, void** bits)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(dc, &info, DIB_RGB_COLORS, bits, NULL, 0);
}

void WriteCorePictureHeader(uint8_t* block, int width, int height)
{
    BITMAPCOREHEADER header = {sizeof(BITMAPCOREHEADER), (WORD)width, (WORD)height, 1, 24};
    memcpy(block, &header, sizeof header);
}

void DropPictureData(PictureEntry* entry)
{
    FreeAndNull(&entry->data);
    entry->size = 0;
}

void ReplacePictureData(PictureEntry* entry, uint8_t* block, uint32_t size)
{
    FreeAndNull(&entry->data);
    entry->data = block;
    entry->size = size;
    entry->type = PICTURE_DIB;
}

// ---------------------------------------------------------------------------
// libpng sessions
// ---------------------------------------------------------------------------

// What libpng's hooks share with the conversion that started them.
struct PngSession {
    PngJob* job;
    uint32_t position;      // decoding: the next PNG byte to deliver
    int memoryFailed;       // an allocation failed and its box was shown
    png_structp png;
    png_infop info;
    uint8_t* dib;           // decoding: the DIB being filled (owned until handed over)
    uint32_t dibSize;
};

// libpng's allocations go through the model's allocator: a failure shows the
// one box, and every later request of the same conversion fails quietly.
static png_voidp AllocatePngBlock(png_structp png, png_alloc_size_t size)
{
    PngSession* session = (PngSession*)png_get_mem_ptr(png);
    void* block = NULL;
    if (session->memoryFailed) return NULL;
    if (!AllocOrComplain(&block, size)) {
        session->memoryFailed = 1;
        return NULL;
    }
    return block;
}

static void FreePngBlock(png_structp png, png_voidp block)
{
    (void)png;
    FreeAndNull(&block);
}

static void RaisePngError(png_structp png, png_const_charp message)
{
    (void)message;
    png_longjmp(png, 1);
}

static void IgnorePngWarning(png_structp png, png_const_charp message)
{
    (void)png;
    (void)message;
}

static int PngFailure(const PngSession* session)
{
    return session->memoryFailed ? PNG_NO_MEMORY : PNG_REFUSED;
}

// ---------------------------------------------------------------------------
// Decoding
// ---------------------------------------------------------------------------

// Delivers PNG bytes; a read past their end is an error, so that a cut file
// fails instead of being decoded from whatever libpng's buffer held.
static void ReadPngBytes(png_structp png, png_bytep out, size_t length)
{
    PngSession* session = (PngSession*)png_get_io_ptr(png);
    const PngJob* job = session->job;
    if (length > job->sourceSize - session->position) png_error(png, "PNG data ends early");
    memcpy(out, job->source + session->position, length);
    session->position += (uint32_t)length;
}

// Widens one row of 2-bit pixels in place into 4-bit pixels.
static void WidenTwoBitRow(uint8_t* row, uint32_t width, uint32_t rowSize)
{
    uint8_t packed[(PictureSideLimit + 3) / 4];
    uint32_t packedBytes = (width + 3) / 4;
    memcpy(packed, row, packedBytes);
    memset(row, 0, rowSize);
    for (uint32_t j = 0; j < width; j++) {
        uint8_t pixel = (uint8_t)((packed[j / 4] >> (6 - 2 * (j % 4))) & 3);
        row[j / 2] |= (uint8_t)((j % 2 == 0) ? pixel << 4 : pixel);
    }
}

// Reads the whole PNG into session->dib; a PngResult. The jump point is set
// here, and everything a jump leaves behind is in *session.
static int ReadPngImage(PngSession* session)
{
    png_structp png = session->png;
    png_infop info = session->info;
    if (setjmp(png_jmpbuf(png))) return PngFailure(session);

    png_set_read_fn(png, session, ReadPngBytes);
    png_set_compression_buffer_size(png, PngBufferSize);
    png_set_user_limits(png, (png_uint_32)PictureSideLimit, (png_uint_32)PictureSideLimit);
    png_set_chunk_cache_max(png, PngChunkCountLimit);
    png_set_chunk_malloc_max(png, PngChunkByteLimit);
    // Besides the image data only the header, the palette, transparency and
    // gAMA are read: a text or profile chunk would otherwise be allocated at
    // the length it claims before its bytes are seen.
    static const png_byte KeptChunk[] = {'g', 'A', 'M', 'A', 0};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, NULL, -1);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, KeptChunk, 1);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, NULL, NULL);
    uint64_t storedBits = (uint64_t)width * height * png_get_channels(png, info) * (uint64_t)depth;
    if (width < 1 || width > PictureSideLimit || height < 1 || height > PictureSideLimit ||
        (uint64_t)width * height > PICTURE_PIXEL_LIMIT || storedBits / 8 > PngInflationLimit * session->job->sourceSize)
        png_error(png, "PNG sides too large for its data");

    if (colourType & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
    if (depth > 8) png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_RGB_ALPHA) png_set_bgr(png);
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    int outType = png_get_color_type(png, info);
    int outDepth = png_get_bit_depth(png, info);
    png_colorp palette = NULL;
    int paletteLength = 0;
    int bits;
    if (outType == PNG_COLOR_TYPE_GRAY) {
        bits = outDepth == 2 ? 4 : outDepth;
        paletteLength = 1 << outDepth;
    } else if (outType == PNG_COLOR_TYPE_RGB) {
        bits = 24;
    } else if (outType == PNG_COLOR_TYPE_PALETTE) {
        bits = outDepth == 2 ? 4 : outDepth;
        if (!png_get_PLTE(png, info, &palette, &paletteLength)) png_error(png, "PNG palette missing");
    } else {
        png_error(png, "PNG colour type left after the transformations");
    }
    uint32_t rowSize = (uint32_t)(((uint64_t)bits * width + 31) / 32 * 4);
    uint64_t total = 40 + 4 * (uint64_t)paletteLength + (uint64_t)rowSize * height;
    if (total > PictureByteLimit || png_get_rowbytes(png, info) > rowSize) png_error(png, "PNG rows too long");
    if (!AllocZeroed(&session->dib, (size_t)total)) {
        session->memoryFailed = 1;
        return PNG_NO_MEMORY;
    }
    session->dibSize = (uint32_t)total;

    RGBQUAD* colours = (RGBQUAD*)(session->dib + 40);
    for (int i = 0; i < paletteLength; i++) {
        if (palette) {
            colours[i] = {palette[i].blue, palette[i].green, palette[i].red, 0};
        } else {
            BYTE grey = (BYTE)(i * 255 / (paletteLength - 1));
            colours[i] = {grey, grey, grey, 0};
        }
    }
    uint8_t* pixels = session->dib + 40 + 4 * paletteLength;
    for (int pass = 0; pass < passes; pass++)
        for (uint32_t i = 0; i < height; i++) png_read_row(png, pixels + (size_t)(height - 1 - i) * rowSize, NULL);
    if (outDepth == 2)
        for (uint32_t i = 0; i < height; i++) WidenTwoBitRow(pixels + (size_t)i * rowSize, width, rowSize);
    png_read_end(png, NULL);

    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = (LONG)width;
    header.biHeight = (LONG)height;
    header.biPlanes = 1;
    header.biBitCount = (WORD)bits;
    header.biCompression = BI_RGB;
    header.biSizeImage = rowSize * height;
    header.biClrUsed = (DWORD)paletteLength;
    memcpy(session->dib, &header, sizeof header);
    return PNG_DONE;
}

int DecodePngPicture(PngJob* job)
{
    job->result = NULL;
    job->resultSize = 0;
    PngSession session = {};
    session.job = job;
    if (!job->source) return PNG_REFUSED;
    session.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &session, RaisePngError, IgnorePngWarning,
                                           &session, AllocatePngBlock, FreePngBlock);
    if (!session.png) return PngFailure(&session);
    session.info = png_create_info_struct(session.png);
    int result = session.info ? ReadPngImage(&session) : PngFailure(&session);
    png_destroy_read_struct(&session.png, &session.info, NULL);
    if (result == PNG_DONE && session.memoryFailed) result = PNG_NO_MEMORY;
    if (result != PNG_DONE) {
        FreeAndNull(&session.dib);
        return result;
    }
    job->result = session.dib;
    job->resultSize = session.dibSize;
    return PNG_DONE;
}

// ---------------------------------------------------------------------------
// Encoding
// ---------------------------------------------------------------------------

void AppendPngOutput(png_structp writer, png_bytep data, size_t length)
{
    PngJob* job = (PngJob*)png_get_io_ptr(writer);
    uint32_t room = job->resultCapacity - job->resultSize;
    if (length > room) {
        uint64_t steps = (length - room + PngOutputStep - 1) / PngOutputStep;
        uint64_t capacity = job->resultCapacity + steps * PngOutputStep;
        int grown = 0;
        if (capacity > PictureByteLimit) {
            ShowOutOfMemory();
        } else if (ReallocOrComplain(&job->result, (size_t)capacity)) {
            job->resultCapacity = (uint32_t)capacity;
            grown = 1;
        }
        if (!grown) {
            PngSession* session = (PngSession*)png_get_error_ptr(writer);
            if (session) session->memoryFailed = 1;
            png_error(writer, "PNG output does not fit in memory");
        }
    }
    memcpy(job->result + job->resultSize, data, length);
    job->resultSize += (uint32_t)length;
}

static void FlushPngOutput(png_structp writer)
{
    (void)writer;
}

// Writes the checked DIB of the job as PNG; a PngResult. The jump point is
// set here, and everything a jump leaves behind is in *session.
static int WritePngImage(PngSession* session, uint32_t width, uint32_t height, uint32_t rowSize)
{
    png_structp png = session->png;
    png_infop info = session->info;
    PngJob* job = session->job;
    if (setjmp(png_jmpbuf(png))) return PngFailure(session);

    png_set_write_fn(png, job, AppendPngOutput, FlushPngOutput);
    png_set_compression_buffer_size(png, PngBufferSize);
    png_set_compression_level(png, 6);
    png_set_compression_window_bits(png, 15);
    png_set_compression_mem_level(png, 8);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_gAMA(png, info, job->gamma);
    png_write_info(png, info);
    png_set_bgr(png);
    const uint8_t* pixels = job->source + sizeof(BITMAPINFOHEADER);
    for (uint32_t i = 0; i < height; i++) png_write_row(png, pixels + (size_t)(height - 1 - i) * rowSize);
    png_write_end(png, info);
    return PNG_DONE;
}

int EncodePngPicture(PngJob* job)
{
    job->result = NULL;
    job->resultSize = 0;
    job->resultCapacity = 0;
    if (!job->source || job->sourceSize < sizeof(BITMAPINFOHEADER)) return PNG_REFUSED;
    const uint8_t* header = job->source;
    int32_t width = LoadI32(header + 4);
    int32_t height = LoadI32(header + 8);
    if (LoadU32(header) != sizeof(BITMAPINFOHEADER) || LoadU16(header + 14) != 24 || width < 1 ||
        width > PictureSideLimit || height < 1 || height > PictureSideLimit)
        return PNG_REFUSED;
    uint32_t rowSize = ((uint32_t)width * 24 + 31) / 32 * 4;
    if ((uint64_t)rowSize * (uint32_t)height > job->sourceSize - sizeof(BITMAPINFOHEADER)) return PNG_REFUSED;
    // The gAMA chunk keeps gamma x 100,000 as a 32-bit number that libpng limits.
    if (!(job->gamma * 100000 >= 16 && job->gamma * 100000 <= 625000000)) return PNG_REFUSED;

    PngSession session = {};
    session.job = job;
    session.png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, &session, RaisePngError, IgnorePngWarning,
                                            &session, AllocatePngBlock, FreePngBlock);
    if (!session.png) return PngFailure(&session);
    session.info = png_create_info_struct(session.png);
    int result = session.info ? WritePngImage(&session, (uint32_t)width, (uint32_t)height, rowSize)
                              : PngFailure(&session);
    png_destroy_write_struct(&session.png, &session.info);
    if (result == PNG_DONE && session.memoryFailed) result = PNG_NO_MEMORY;
    if (result != PNG_DONE) {
        FreeAndNull(&job->result);
        job->resultSize = 0;
        job->resultCapacity = 0;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Device-independent bitmaps
// ---------------------------------------------------------------------------

// Clears the layout and fills the fields of its header copy that every DIB has.
static BITMAPINFOHEADER* StartDibLayout(DibLayout* out, int32_t width, int32_t height, uint16_t bits,
                                        uint32_t compression)
{
    memset(out, 0, sizeof *out);
    BITMAPINFOHEADER* copy = &out->info.header;
    copy->biSize = sizeof(BITMAPINFOHEADER);
    copy->biWidth = width;
    copy->biHeight = height;
    copy->biPlanes = 1;
    copy->biBitCount = bits;
    copy->biCompression = compression;
    return copy;
}

int MeasureDibHeader(const uint8_t* info, uint32_t infoBytes, uint32_t usage, DibLayout* out)
{
    if (!info || infoBytes < sizeof(BITMAPINFOHEADER)) return 0;
    uint32_t headerSize = LoadU32(info);
    int32_t width = LoadI32(info + 4);
    int32_t height = LoadI32(info + 8);
    uint16_t bits = LoadU16(info + 14);
    uint32_t compression = LoadU32(info + 16);
    uint32_t used = LoadU32(info + 32);
    if (headerSize < sizeof(BITMAPINFOHEADER) || headerSize > infoBytes) return 0;
    if (width < 1 || width > PictureSideLimit || height == 0 || height < -PictureSideLimit ||
        height > PictureSideLimit)
        return 0;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return 0;
    int masked = compression == BI_BITFIELDS && (bits == 16 || bits == 32);
    if (compression != BI_RGB && !masked) return 0;
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return 0;

    uint32_t entrySize = usage == DIB_PAL_COLORS ? sizeof(WORD) : sizeof(RGBQUAD);
    uint32_t entries;
    if (bits <= 8) {
        if (used > (1u << bits)) return 0;
        entries = used ? used : 1u << bits;
    } else {
        if (used > 256) return 0;   // a colour table no pixel uses, only skipped
        entries = used;
    }
    // The three masks follow a 40-byte header and lie inside any longer one.
    uint32_t masksEnd = sizeof(BITMAPINFOHEADER) + 3 * sizeof(DWORD);
    uint32_t tableStart = masked && headerSize < masksEnd ? masksEnd : headerSize;
    uint64_t infoTotal = tableStart + (uint64_t)entries * entrySize;
    if (infoTotal > infoBytes) return 0;
    uint64_t rowSize = ((uint64_t)width * bits + 31) / 32 * 4;
    uint64_t pixelBytes = rowSize * (uint64_t)(height < 0 ? -(int64_t)height : height);
    if (pixelBytes > PictureByteLimit) return 0;

    BITMAPINFOHEADER* copy = StartDibLayout(out, width, height, bits, compression);
    copy->biSizeImage = (DWORD)pixelBytes;
    if (masked) {
        memcpy(out->info.colours, info + sizeof(BITMAPINFOHEADER), 3 * sizeof(DWORD));
    } else if (bits <= 8) {
        copy->biClrUsed = entries;
        memcpy(out->info.colours, info + tableStart, entries * entrySize);
    }
    out->infoBytes = (uint32_t)infoTotal;
    out->rowSize = (uint32_t)rowSize;
    out->pixelBytes = (uint32_t)pixelBytes;
    return 1;
}

// The layout of a DIB with a 12-byte core header of 1, 4, 8 or 24 bits, its
// triple colour table widened to quads; 1, or 0 when the block cannot hold it.
static int MeasureCoreDibHeader(const uint8_t* info, uint32_t infoBytes, DibLayout* out)
{
    uint16_t width = LoadU16(info + 4);
    uint16_t height = LoadU16(info + 6);
    uint16_t bits = LoadU16(info + 10);
    if (width < 1 || height < 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 24)) return 0;
    uint32_t entries = bits <= 8 ? 1u << bits : 0;
    uint32_t infoTotal = sizeof(BITMAPCOREHEADER) + entries * sizeof(RGBTRIPLE);
    if (infoTotal > infoBytes) return 0;
    BITMAPINFOHEADER* copy = StartDibLayout(out, width, height, bits, BI_RGB);
    copy->biClrUsed = entries;
    for (uint32_t i = 0; i < entries; i++) {
        const uint8_t* triple = info + sizeof(BITMAPCOREHEADER) + i * sizeof(RGBTRIPLE);
        out->info.colours[i] = {triple[0], triple[1], triple[2], 0};
    }
    out->infoBytes = infoTotal;
    out->rowSize = ((uint32_t)width * bits + 31) / 32 * 4;
    out->pixelBytes = out->rowSize * height;
    return 1;
}

// Draws the checked DIB into a 24-bit bitmap that replaces the entry's data;
// 1, or 0 after the out-of-memory box.
static int RedrawDibAs24Bits(const DibLayout* layout, const uint8_t* pixels, PictureEntry* entry)
{
    int width = layout->info.header.biWidth;
    int height = abs((int)layout->info.header.biHeight);
    uint32_t size;
    if (!MeasureCorePicture(width, height, &size)) return 0;
    void* targetBits = NULL;
    HDC dc = CreateCompatibleDC(NULL);
    HBITMAP section = dc ? CreatePictureSection(dc, width, height, &targetBits) : NULL;
    uint8_t* block = NULL;
    int done = 0;
    if (!section) {
        ShowOutOfMemory();
    } else {
        HGDIOBJ old = SelectObject(dc, section);
        StretchDIBits(dc, 0, 0, width, height, 0, 0, width, height, pixels, (const BITMAPINFO*)&layout->info,
                      DIB_RGB_COLORS, SRCCOPY);
        GdiFlush();
        if (AllocOrComplain(&block, size)) {
            WriteCorePictureHeader(block, width, height);
            memcpy(block + sizeof(BITMAPCOREHEADER), targetBits, size - sizeof(BITMAPCOREHEADER));
            ReplacePictureData(entry, block, size);
            done = 1;
        }
        SelectObject(dc, old);
        DeleteObject(section);
    }
    if (dc) DeleteDC(dc);
    return done;
}

int ConvertDibPicture(PictureEntry* entry)
{
    if (!entry->data || entry->size < sizeof(BITMAPCOREHEADER)) {
        DropPictureData(entry);
        return 0;
    }
    DibLayout layout;
    int known;
    if (LoadU32(entry->data) == sizeof(BITMAPCOREHEADER)) {
        known = MeasureCoreDibHeader(entry->data, entry->size, &layout);
        if (known && layout.info.header.biBitCount == 24) {
            // Already in the kept form, when the block holds its rows.
            if (layout.pixelBytes <= entry->size - layout.infoBytes) return 1;
            known = 0;
        }
    } else {
        known = MeasureDibHeader(entry->data, entry->size, DIB_RGB_COLORS, &layout);
    }
    if (!known || layout.pixelBytes > entry->size - layout.infoBytes ||
        !RedrawDibAs24Bits(&layout, entry->data + layout.infoBytes, entry)) {
        DropPictureData(entry);
        return 0;
    }
    return 1;
}
