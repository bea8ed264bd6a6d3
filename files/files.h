// What the spreadsheet-file and picture code offers the other folders, one
// section per topic.
#pragma once

#include "../workbook/workbook.h"

// ---------------------------------------------------------------------------
// Pictures: PNG, bitmaps, JPEG and metafiles turned into the 24-bit bitmaps
// that every picture is kept as
// ---------------------------------------------------------------------------

// The kind of a PictureEntry's data. A decoded picture is always PICTURE_DIB:
// a 12-byte core header (u32 12, u16 width, u16 height, u16 planes 1, u16 bits
// 24) followed by bottom-up rows of blue, green, red padded to four bytes.
enum PictureType : uint32_t {
    PICTURE_EMF = 2, PICTURE_WMF = 3, PICTURE_JPEG = 5, PICTURE_PNG = 6, PICTURE_DIB = 7
};

// Little-endian fields of picture data, read without alignment.
inline uint16_t ReadPictureU16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }
inline uint32_t ReadPictureU32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
inline int16_t ReadPictureI16(const uint8_t* p) { return (int16_t)ReadPictureU16(p); }
inline int32_t ReadPictureI32(const uint8_t* p) { return (int32_t)ReadPictureU32(p); }

// The byte size of a 24-bit core-header picture of width x height pixels in
// *size; 1, or 0 when a side is not 1 to 65535 or the bitmap would pass 2 GB.
int MeasureCorePicture(int64_t width, int64_t height, uint32_t* size);
// A 24-bit DIB section of width x height pixels, rows bottom-up as a kept
// picture's, with its bits in *bits; NULL when GDI cannot make it.
HBITMAP CreatePictureSection(HDC dc, int width, int height, void** bits);
// Writes the 12-byte core header of a 24-bit picture at block.
void WriteCorePictureHeader(uint8_t* block, int width, int height);
// Frees the entry's data and sets its size to 0 (the type is kept).
void DropPictureData(PictureEntry* entry);
// Frees the entry's data and gives it block (ownership passes) as a PICTURE_DIB.
void ReplacePictureData(PictureEntry* entry, uint8_t* block, uint32_t size);

// One conversion between PNG and a DIB. A decoded DIB is one block: a 40-byte
// BITMAPINFOHEADER (height positive), palette entries of blue, green, red, 0,
// then the bottom-up rows of (bits x width + 31) / 32 x 4 bytes.
struct PngJob {
    const uint8_t* source;      // decoding: the PNG; encoding: a 40-byte header and 24-bit rows
    uint32_t sourceSize;        // bytes at source, for both directions
    double gamma;               // encoding: stored in the gAMA chunk (0.45455 for a screen DIB)
    uint8_t* result;            // decoding: the DIB; encoding: the PNG; owned by the caller
    uint32_t resultSize;        // bytes of result
    uint32_t resultCapacity;    // encoding: bytes allocated for result while it grows
};

enum PngResult {
    PNG_DONE = 0,
    PNG_REFUSED = 1,            // damaged or truncated PNG, or a DIB that its block does not hold
    PNG_NO_MEMORY = 3           // the out-of-memory box was shown once
};

// Decodes job->source into a new DIB in job->result: grey and palette images
// keep their depth (2 becomes 4) with a ramp or their palette, colour becomes
// 24 bits; alpha is dropped and 16-bit samples cut to 8. PNG_DONE, or another
// PngResult with job->result NULL.
int DecodePngPicture(PngJob* job);
// Encodes the 24-bit DIB at job->source as an 8-bit RGB PNG with a gAMA chunk
// into job->result. PNG_DONE, or another PngResult with job->result NULL.
int EncodePngPicture(PngJob* job);
// libpng's output function while encoding: appends the block to the job that
// is the writer's io pointer, growing it by multiples of 4,096 bytes. When the
// block cannot be kept it shows the out-of-memory box and raises a libpng error.
void AppendPngOutput(struct png_struct_def* writer, uint8_t* data, size_t length);

// A DIB header checked against the bytes that hold it, with a copy laid out so
// that GDI may read the whole colour table without passing the checked bytes.
struct DibLayout {
    struct {
        BITMAPINFOHEADER header;    // biSize 40; biClrUsed the entries copied (bit counts to 8)
        RGBQUAD colours[256];       // the colour table, or the three masks of BI_BITFIELDS
    } info;
    uint32_t infoBytes;             // bytes the stored header and colour table take
    uint32_t rowSize;               // bytes of one row of pixels
    uint32_t pixelBytes;            // rowSize x rows
};
// Checks the BITMAPINFOHEADER (or a later, larger header) at info, of which
// infoBytes are present, for colour-table usage DIB_RGB_COLORS or
// DIB_PAL_COLORS: sides 1 to 65535 (height may be negative for top-down rows),
// 1, 4, 8, 16, 24 or 32 bits, BI_RGB or BI_BITFIELDS, a colour table inside
// the bytes. 1 with *out filled; 0 when the header cannot be used as it stands.
int MeasureDibHeader(const uint8_t* info, uint32_t infoBytes, uint32_t usage, DibLayout* out);
// Brings a PICTURE_DIB entry into the 24-bit core form: a DIB that starts with
// a BITMAPINFOHEADER is drawn into a 24-bit bitmap that replaces it; a core
// header is kept. 1; 0 with the entry's data freed and size 0 when the bitmap
// is damaged (or after the out-of-memory box).
int ConvertDibPicture(PictureEntry* entry);

// One Huffman table of a JPEG; codes are canonical from the counts.
struct JpegHuffmanTable {
    uint8_t counts[17];         // codes of each length 1 to 16 ([0] unused)
    uint8_t symbols[256];       // in code order
    int32_t largestCode[17];    // largest code of each length; -1 when the length has none
    int32_t symbolOffset[17];   // index in symbols of a length's first code, less that code
    uint8_t lookLength[256];    // length of the code that an 8-bit prefix starts; 0 = longer than 8
    uint8_t lookSymbol[256];    // its symbol
    uint8_t defined;            // 1 once a DHT segment filled the table
};

struct JpegComponent {
    uint8_t id;
    uint8_t horizontal;         // sampling factors
    uint8_t vertical;
    uint8_t quantTable;         // 0 or 1
    uint8_t dcTable;            // 0 or 1, from the scan header
    uint8_t acTable;
};

// The state of one decode, kept on the caller's stack.
struct JpegContext {
    uint8_t rangeLimit[1152];   // 0..255, 384 x 255, 384 x 0, 0..127: index 128 + (x & 1023) clamps x + 128
    int32_t crToRed[256];       // whole pixels
    int32_t crToGreen[256];     // 16.16 fixed point
    int32_t cbToGreen[256];     // 16.16 fixed point, with the rounding half
    int32_t cbToBlue[256];      // whole pixels
    uint16_t quant[2][64];      // natural order, multiplied by the AAN scale factors after parsing
    uint8_t quantDefined[2];
    JpegHuffmanTable huffman[4];    // DC 0, AC 0, DC 1, AC 1
    uint16_t width;             // pixels
    uint16_t height;
    uint8_t mcuSize;            // 8 or 16 pixels
    uint8_t blocksPerMcu;       // 3 or 6
    int32_t predictors[3];      // DC of the last block of luma, Cb, Cr
    uint32_t bits;              // bit buffer, next bit in the top position
    int32_t bitCount;           // bits held in it
    uint32_t remaining;         // entropy-coded bytes not yet read
    const uint8_t* position;    // next entropy-coded byte
    uint8_t precision;          // bits per sample the frame states
    uint8_t componentCount;
    JpegComponent components[3];    // luma, Cb, Cr
    uint16_t restartInterval;   // MCUs between restart markers; 0 = none
    uint16_t restartsLeft;      // MCUs until the next restart
    uint8_t pendingMarker;      // marker code met in the entropy data; 0 = none
    uint8_t expectedRestart;    // number of the next RST marker, 0 to 7
    uint8_t frameSeen;          // 1 after a SOF segment
};

// Reads the markers of the JPEG of `length` bytes up to the scan header, fills
// the context and gives in *dataOffset where the entropy-coded data starts.
// 1; 0 for a file outside this decoder (not sequential Huffman, not three
// components of 8 bits sampled 1x1 or 2x2 for luma and 1x1 for chroma, tables
// with ids above 1 or never defined, segments that pass the data, a side of 0).
int ParseJpegHeaders(JpegContext* context, const uint8_t* jpeg, uint32_t length, uint32_t* dataOffset);
// Decodes the whole image from the entropy-coded data at `data` (the bytes
// ParseJpegHeaders counted) into `rows`: height rows of (3 x width + 3) & ~3
// bytes, bottom row first, blue, green, red. Damaged data gives a wrong image.
void DecodeJpegScan(JpegContext* context, const uint8_t* data, uint8_t* rows);
// Replaces the JPEG bytes of entry by the decoded picture in the 24-bit core
// form (PICTURE_DIB). 1; 0 with the data freed and size 0 when the JPEG cannot
// be decoded (or after the out-of-memory box).
int DecodeJpegPicture(PictureEntry* entry);

// Plays the EMF records onto dc. Creates the object table that the header
// announces in *table with *slots entries (left NULL and 0 without a header);
// the caller deletes it with DeleteGdiObjectTable.
void PlayEmfRecords(HDC dc, const uint8_t* data, uint32_t size, HGDIOBJ** table, int* slots);
// The same for WMF bytes (from the 18-byte header on); coordinates and sizes
// are multiplied by sx and sy.
void PlayWmfRecords(HDC dc, const uint8_t* data, uint32_t size, HGDIOBJ** table, int* slots,
                    double sx, double sy);
// Stores handle in the first empty slot of the table; its number, or -1 when
// no slot is empty.
int AddGdiObjectSlot(HGDIOBJ* table, int slots, HGDIOBJ handle);
// Deletes every handle still in the table and frees it; *table becomes NULL.
void DeleteGdiObjectTable(HGDIOBJ** table, int slots);
// Draws the metafile (kind PICTURE_EMF or PICTURE_WMF) of width x height
// pixels (at most 1024 x 768: a larger WMF is drawn smaller, a larger EMF is
// clipped) on white and replaces the entry's data by the bitmap in the 24-bit
// core form. On a side below 1, an unknown kind or exhausted memory the entry
// keeps no data (size 0).
void RasterizeMetafile(uint32_t kind, int32_t width, int32_t height, const uint8_t* data, uint32_t size,
                       PictureEntry* entry);
