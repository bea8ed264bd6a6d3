// Sequential Huffman-coded JPEG of three 8-bit YCbCr components (luma sampled
// 1x1 or 2x2, chroma 1x1) decoded into bottom-up 24-bit rows. Other files call
// ParseJpegHeaders, DecodeJpegScan and DecodeJpegPicture. Every length, count
// and table id read from a file is checked against the bytes present and the
// tables the context has room for before it is used.
#include "files/files.h"
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "workbook/byte_order.h"

#include <math.h>
#include <string.h>

// Natural (row by row) position of each coefficient in zigzag order.
static const uint8_t JpegZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// Factors of the fast inverse transform in 8-bit fixed point.
static const int32_t JpegRootTwo = 362;       // 1.414213562
static const int32_t JpegFactorB = 473;       // 1.847759065
static const int32_t JpegFactorC = 277;       // 1.082392200
static const int32_t JpegFactorD = 669;       // 2.613125930

// A dequantised coefficient is held to this size, twice what a real image
// gives, so that no sum of the transform can overflow.
static const int32_t JpegCoefficientLimit = 32767;

// ---------------------------------------------------------------------------
// Markers
// ---------------------------------------------------------------------------

// SOF0 or SOF1 body of n bytes: 1, or 0 for a frame this decoder cannot show.
static int ReadJpegFrame(JpegContext* context, const uint8_t* body, uint32_t n)
{
    if (n < 6) return 0;
    context->precision = body[0];
    context->height = LoadBigEndianU16(body + 1);
    context->width = LoadBigEndianU16(body + 3);
    context->componentCount = body[5];
    if (context->precision != 8 || !context->width || !context->height || context->componentCount != 3 ||
        n < 6 + 3u * context->componentCount)
        return 0;
    for (int i = 0; i < 3; i++) {
        JpegComponent* component = &context->components[i];
        const uint8_t* field = body + 6 + 3 * i;
        component->id = field[0];
        component->horizontal = field[1] >> 4;
        component->vertical = field[1] & 15;
        component->quantTable = field[2];
        if (component->quantTable > 1) return 0;
        int sampling = component->horizontal * 16 + component->vertical;
        if (i == 0 ? sampling != 0x11 && sampling != 0x22 : sampling != 0x11) return 0;
    }
    int small = context->components[0].horizontal == 1;
    context->mcuSize = small ? 8 : 16;
    context->blocksPerMcu = small ? 3 : 6;
    context->frameSeen = 1;
    return 1;
}

// Canonical codes from the counts, with the look-ahead for codes of 8 bits or
// fewer; 0 when the counts promise more codes than their lengths can hold.
static int BuildJpegHuffmanTable(JpegHuffmanTable* table)
{
    memset(table->lookLength, 0, sizeof table->lookLength);
    memset(table->lookSymbol, 0, sizeof table->lookSymbol);
    int32_t code = 0;
    int32_t index = 0;
    for (int length = 1; length <= 16; length++) {
        int32_t count = table->counts[length];
        if (code + count > 1 << length) return 0;
        table->symbolOffset[length] = index - code;
        table->largestCode[length] = count ? code + count - 1 : -1;
        for (int32_t i = 0; length <= 8 && i < count; i++) {
            int32_t first = (code + i) << (8 - length);
            for (int32_t k = 0; k < 1 << (8 - length); k++) {
                table->lookLength[first + k] = (uint8_t)length;
                table->lookSymbol[first + k] = table->symbols[index + i];
            }
        }
        code = (code + count) << 1;
        index += count;
    }
    table->defined = 1;
    return 1;
}

// DHT body: the tables in sequence; 0 for an id above 1 or a table that does
// not fit the segment or its lengths.
static int ReadJpegHuffmanTables(JpegContext* context, const uint8_t* body, uint32_t n)
{
    uint32_t p = 0;
    while (p < n) {
        if (n - p < 17) return 0;
        int tableClass = body[p] >> 4;
        int id = body[p] & 15;
        if (tableClass > 1 || id > 1) return 0;
        JpegHuffmanTable* table = &context->huffman[id * 2 + tableClass];
        uint32_t total = 0;
        table->counts[0] = 0;
        for (int length = 1; length <= 16; length++) {
            table->counts[length] = body[p + length];
            total += table->counts[length];
        }
        if (total > sizeof table->symbols || total > n - p - 17) return 0;
        memcpy(table->symbols, body + p + 17, total);
        if (!BuildJpegHuffmanTable(table)) return 0;
        p += 17 + total;
    }
    return 1;
}

// DQT body: 8-bit tables 0 and 1 in zigzag order; 0 for 16-bit values or
// another id.
static int ReadJpegQuantTables(JpegContext* context, const uint8_t* body, uint32_t n)
{
    uint32_t p = 0;
    while (p < n) {
        if (n - p < 65 || body[p] > 1) return 0;
        int id = body[p];
        for (int i = 0; i < 64; i++) context->quant[id][JpegZigzag[i]] = body[p + 1 + i];
        context->quantDefined[id] = 1;
        p += 65;
    }
    return 1;
}

// SOS body: one interleaved scan of the frame's three components in frame
// order, whose tables all exist; 1, or 0.
static int ReadJpegScanHeader(JpegContext* context, const uint8_t* body, uint32_t n)
{
    if (!context->frameSeen || n < 1 || body[0] != 3 || n < 1 + 2 * 3 + 3) return 0;
    for (int i = 0; i < 3; i++) {
        JpegComponent* component = &context->components[i];
        if (body[1 + 2 * i] != component->id) return 0;
        component->dcTable = body[2 + 2 * i] >> 4;
        component->acTable = body[2 + 2 * i] & 15;
        if (component->dcTable > 1 || component->acTable > 1) return 0;
        if (!context->quantDefined[component->quantTable] || !context->huffman[component->dcTable * 2].defined ||
            !context->huffman[component->acTable * 2 + 1].defined)
            return 0;
    }
    return 1;
}

// A colour factor in 16.16 fixed point.
static int32_t FixJpegColour(double factor)
{
    return (int32_t)floor(factor * 65536 + 0.5);
}

// The clamping and colour tables, and the quantisation tables multiplied by
// the scale factors of the fast transform.
static void PrepareJpegTables(JpegContext* context)
{
    for (int i = 0; i < 1152; i++)
        context->rangeLimit[i] = (uint8_t)(i < 256 ? i : i < 640 ? 255 : i < 1024 ? 0 : i - 1024);
    for (int i = 0; i < 256; i++) {
        int32_t x = i - 128;
        context->crToRed[i] = (FixJpegColour(1.402) * x + 32768) >> 16;
        context->cbToBlue[i] = (FixJpegColour(1.772) * x + 32768) >> 16;
        context->crToGreen[i] = -FixJpegColour(0.71414) * x;
        context->cbToGreen[i] = -FixJpegColour(0.34414) * x + 32768;
    }
    double factor[8];
    const double pi = 3.14159265358979323846;
    for (int k = 0; k < 8; k++) factor[k] = k ? sqrt(2.0) * cos(k * pi / 16) : 1.0;
    for (int t = 0; t < 2; t++)
        for (int u = 0; u < 8; u++)
            for (int v = 0; v < 8; v++) {
                int32_t scale = (int32_t)floor(16384 * factor[u] * factor[v] + 0.5);
                uint16_t* q = &context->quant[t][u * 8 + v];
                *q = (uint16_t)((*q * scale + 2048) >> 12);
            }
}

// Every block of the entropy-coded data takes at least two bits (a DC code and
// the end-of-block code are one bit each at the shortest), so a frame whose
// blocks need more bits than the data has, or that has more pixels than a
// picture may, is refused before its bitmap is sized from the header alone.
static const uint64_t JpegBitsPerBlock = 2;

static int JpegDataCanHoldFrame(const JpegContext* context, uint32_t dataBytes)
{
    uint64_t across = ((uint64_t)context->width + context->mcuSize - 1) / context->mcuSize;
    uint64_t down = ((uint64_t)context->height + context->mcuSize - 1) / context->mcuSize;
    uint64_t blocks = across * down * context->blocksPerMcu;
    return (uint64_t)context->width * context->height <= PICTURE_PIXEL_LIMIT &&
           blocks * JpegBitsPerBlock <= (uint64_t)dataBytes * 8;
}

int ParseJpegHeaders(JpegContext* context, const uint8_t* jpeg, uint32_t length, uint32_t* dataOffset)
{
    memset(context, 0, sizeof *context);
    if (!jpeg) return 0;
    uint32_t p = 0;
    for (;;) {
        if (length - p < 2) return 0;
        uint8_t lead = jpeg[p];
        uint8_t code = jpeg[p + 1];
        while (lead == 0xFF && code == 0xFF && length - p >= 3) code = jpeg[++p + 1];
        p += 2;
        int marker = lead == 0xFF;
        if (marker && (code == 0xD8 || code == 0x01 || (code >= 0xD0 && code <= 0xD7))) continue;
        if (marker && code == 0xD9) return 0;
        if (length - p < 2) return 0;
        uint32_t segment = LoadBigEndianU16(jpeg + p);
        if (segment < 2 || segment > length - p) return 0;
        const uint8_t* body = jpeg + p + 2;
        uint32_t n = segment - 2;
        p += segment;
        if (!marker) continue;
        int fine = 1;
        if (code == 0xC0 || code == 0xC1) {
            fine = ReadJpegFrame(context, body, n);
        } else if (code >= 0xC2 && code <= 0xCF && code != 0xC4 && code != 0xCC) {
            fine = 0;   // progressive, lossless, hierarchical or arithmetic-coded
        } else if (code == 0xC4) {
            fine = ReadJpegHuffmanTables(context, body, n);
        } else if (code == 0xDB) {
            fine = ReadJpegQuantTables(context, body, n);
        } else if (code == 0xDD) {
            fine = n >= 2;
            if (fine) context->restartInterval = LoadBigEndianU16(body);
        } else if (code == 0xDA) {
            if (!ReadJpegScanHeader(context, body, n)) return 0;
            break;
        }
        if (!fine) return 0;
    }
    if (!JpegDataCanHoldFrame(context, length - p)) return 0;
    *dataOffset = p;
    context->position = jpeg + p;
    context->remaining = length - p;
    context->restartsLeft = context->restartInterval;
    PrepareJpegTables(context);
    return 1;
}

// ---------------------------------------------------------------------------
// Entropy-coded data
// ---------------------------------------------------------------------------

// After a 0xFF byte of entropy-coded data: skips fill bytes and takes the
// code that follows; 0 for a stuffed zero (the data byte 0xFF), -1 when the
// data ends first.
static int TakeJpegCodeAfterFF(JpegContext* context)
{
    while (context->remaining && *context->position == 0xFF) {
        context->position++;
        context->remaining--;
    }
    if (!context->remaining) return -1;
    context->remaining--;
    return *context->position++;
}

// Tops the bit buffer up to more than 24 bits while data remains and no marker
// is pending; bits missing at the end read as zeros.
static void FillJpegBits(JpegContext* context)
{
    while (context->bitCount <= 24 && context->remaining && !context->pendingMarker) {
        uint8_t next = *context->position++;
        context->remaining--;
        if (next == 0xFF) {
            int code = TakeJpegCodeAfterFF(context);
            if (code < 0) break;
            if (code) {
                context->pendingMarker = (uint8_t)code;
                break;
            }
        }
        context->bits |= (uint32_t)next << (24 - context->bitCount);
        context->bitCount += 8;
    }
}

// The next n bits (1 to 16), consumed.
static uint32_t TakeJpegBits(JpegContext* context, int n)
{
    if (context->bitCount < n) FillJpegBits(context);
    uint32_t value = context->bits >> (32 - n);
    context->bits <<= n;
    context->bitCount = context->bitCount > n ? context->bitCount - n : 0;
    return value;
}

static int DecodeJpegSymbol(JpegContext* context, const JpegHuffmanTable* table)
{
    if (context->bitCount < 16) FillJpegBits(context);
    uint32_t prefix = context->bits >> 24;
    int length = table->lookLength[prefix];
    if (length) {
        TakeJpegBits(context, length);
        return table->lookSymbol[prefix];
    }
    for (length = 9; length <= 16; length++) {
        int32_t code = (int32_t)(context->bits >> (32 - length));
        if (code <= table->largestCode[length]) {
            TakeJpegBits(context, length);
            return table->symbols[table->symbolOffset[length] + code];
        }
    }
    TakeJpegBits(context, 16);
    return 0;
}

// A coefficient of `size` bits, sign-extended the JPEG way.
static int32_t ReceiveJpegValue(JpegContext* context, int size)
{
    if (size == 0) return 0;
    if (size > 16) size = 16;
    int32_t value = (int32_t)TakeJpegBits(context, size);
    if (value < 1 << (size - 1)) value -= (1 << size) - 1;
    return value;
}

static int32_t ClampJpegValue(int64_t value)
{
    return (int32_t)(value > JpegCoefficientLimit    ? JpegCoefficientLimit
                     : value < -JpegCoefficientLimit ? -JpegCoefficientLimit
                                                     : value);
}

// The dequantised coefficients of one block of component c, in natural order.
static void DecodeJpegBlock(JpegContext* context, int c, int32_t coefficients[64])
{
    const JpegComponent* component = &context->components[c];
    const JpegHuffmanTable* dc = &context->huffman[component->dcTable * 2];
    const JpegHuffmanTable* ac = &context->huffman[component->acTable * 2 + 1];
    const uint16_t* quant = context->quant[component->quantTable];
    memset(coefficients, 0, 64 * sizeof *coefficients);
    int32_t difference = ReceiveJpegValue(context, DecodeJpegSymbol(context, dc));
    context->predictors[c] = ClampJpegValue((int64_t)context->predictors[c] + difference);
    coefficients[0] = ClampJpegValue((int64_t)context->predictors[c] * quant[0]);
    for (int k = 1; k < 64;) {
        int symbol = DecodeJpegSymbol(context, ac);
        int run = symbol >> 4;
        int size = symbol & 15;
        if (size == 0) {
            if (run != 15) break;
            k += 16;
            continue;
        }
        k += run;
        if (k > 63) break;
        int position = JpegZigzag[k];
        coefficients[position] = ClampJpegValue((int64_t)ReceiveJpegValue(context, size) * quant[position]);
        k++;
    }
}

static int32_t MultiplyJpeg(int32_t value, int32_t factor)
{
    return (int32_t)(((int64_t)value * factor + 128) >> 8);
}

// One line of the fast inverse transform: eight inputs `stride` apart into
// eight outputs `outStride` apart.
static void TransformJpegLine(const int32_t* in, int stride, int32_t* out, int outStride)
{
    int32_t even0 = in[0], even1 = in[2 * stride], even2 = in[4 * stride], even3 = in[6 * stride];
    int32_t sum02 = even0 + even2, difference02 = even0 - even2;
    int32_t sum13 = even1 + even3;
    int32_t rotated13 = MultiplyJpeg(even1 - even3, JpegRootTwo) - sum13;
    even0 = sum02 + sum13;
    even3 = sum02 - sum13;
    even1 = difference02 + rotated13;
    even2 = difference02 - rotated13;

    int32_t odd1 = in[stride], odd3 = in[3 * stride], odd5 = in[5 * stride], odd7 = in[7 * stride];
    int32_t z13 = odd5 + odd3, z10 = odd5 - odd3, z11 = odd1 + odd7, z12 = odd1 - odd7;
    int32_t t7 = z11 + z13;
    int32_t t11 = MultiplyJpeg(z11 - z13, JpegRootTwo);
    int32_t z5 = MultiplyJpeg(z10 + z12, JpegFactorB);
    int32_t t10 = MultiplyJpeg(z12, JpegFactorC) - z5;
    int32_t t12 = z5 - MultiplyJpeg(z10, JpegFactorD);
    int32_t t6 = t12 - t7;
    int32_t t5 = t11 - t6;
    int32_t t4 = t10 + t5;

    out[0] = even0 + t7;
    out[7 * outStride] = even0 - t7;
    out[outStride] = even1 + t6;
    out[6 * outStride] = even1 - t6;
    out[2 * outStride] = even2 + t5;
    out[5 * outStride] = even2 - t5;
    out[4 * outStride] = even3 + t4;
    out[3 * outStride] = even3 - t4;
}

static int AcTermsAreZero(const int32_t* line, int stride)
{
    for (int k = 1; k < 8; k++)
        if (line[k * stride]) return 0;
    return 1;
}

// Samples of one block: columns, then rows, each output descaled by 32 and
// clamped through the range-limit table.
static void InverseJpegDct(const JpegContext* context, const int32_t coefficients[64], uint8_t samples[64])
{
    int32_t work[64];
    for (int column = 0; column < 8; column++) {
        const int32_t* in = coefficients + column;
        if (AcTermsAreZero(in, 8)) {
            for (int row = 0; row < 8; row++) work[row * 8 + column] = in[0];
        } else {
            TransformJpegLine(in, 8, work + column, 8);
        }
    }
    const uint8_t* limit = context->rangeLimit + 128;
    for (int row = 0; row < 8; row++) {
        int32_t line[8];
        if (AcTermsAreZero(work + row * 8, 1)) {
            for (int x = 0; x < 8; x++) line[x] = work[row * 8];
        } else {
            TransformJpegLine(work + row * 8, 1, line, 1);
        }
        for (int x = 0; x < 8; x++) samples[row * 8 + x] = limit[((line[x] + 16) >> 5) & 1023];
    }
}

// Between two restart intervals: the buffered bits are dropped, the expected
// RST marker is consumed and the predictors start again.
static void RestartJpegScan(JpegContext* context)
{
    context->bits = 0;
    context->bitCount = 0;
    while (!context->pendingMarker && context->remaining) {
        context->remaining--;
        if (*context->position++ != 0xFF) continue;
        int code = TakeJpegCodeAfterFF(context);
        if (code > 0) context->pendingMarker = (uint8_t)code;
    }
    if (context->pendingMarker == 0xD0 + context->expectedRestart) {
        context->pendingMarker = 0;
        context->expectedRestart = (context->expectedRestart + 1) & 7;
    }
    memset(context->predictors, 0, sizeof context->predictors);
    context->restartsLeft = context->restartInterval;
}

// Converts one MCU to blue, green, red and copies the part inside the image.
static void StoreJpegMcu(const JpegContext* context, uint8_t samples[6][64], int mcuX, int mcuY, uint8_t* rows)
{
    int size = context->mcuSize;
    int chroma = context->blocksPerMcu - 2;
    uint32_t stride = (3u * context->width + 3) & ~3u;
    for (int y = 0; y < size; y++) {
        int imageY = mcuY * size + y;
        if (imageY >= context->height) break;
        uint8_t* row = rows + (size_t)(context->height - 1 - imageY) * stride;
        for (int x = 0; x < size; x++) {
            int imageX = mcuX * size + x;
            if (imageX >= context->width) break;
            int luma, cb, cr;
            if (size == 8) {
                luma = samples[0][y * 8 + x];
                cb = samples[1][y * 8 + x];
                cr = samples[2][y * 8 + x];
            } else {
                luma = samples[(y >> 3) * 2 + (x >> 3)][(y & 7) * 8 + (x & 7)];
                cb = samples[chroma][(y >> 1) * 8 + (x >> 1)];
                cr = samples[chroma + 1][(y >> 1) * 8 + (x >> 1)];
            }
            uint8_t* pixel = row + 3 * imageX;
            pixel[0] = context->rangeLimit[(luma + context->cbToBlue[cb]) & 1023];
            pixel[1] = context->rangeLimit[(luma + ((context->cbToGreen[cb] + context->crToGreen[cr]) >> 16)) & 1023];
            pixel[2] = context->rangeLimit[(luma + context->crToRed[cr]) & 1023];
        }
    }
}

void DecodeJpegScan(JpegContext* context, const uint8_t* data, uint8_t* rows)
{
    context->position = data;
    context->bits = 0;
    context->bitCount = 0;
    context->pendingMarker = 0;
    context->expectedRestart = 0;
    memset(context->predictors, 0, sizeof context->predictors);
    context->restartsLeft = context->restartInterval;
    int size = context->mcuSize;
    int across = (context->width + size - 1) / size;
    int down = (context->height + size - 1) / size;
    for (int mcuY = 0; mcuY < down; mcuY++) {
        for (int mcuX = 0; mcuX < across; mcuX++) {
            if (context->restartInterval && !context->restartsLeft) RestartJpegScan(context);
            int32_t coefficients[64];
            uint8_t samples[6][64];
            for (int block = 0; block < context->blocksPerMcu; block++) {
                int component = block < context->blocksPerMcu - 2 ? 0 : block - (context->blocksPerMcu - 3);
                DecodeJpegBlock(context, component, coefficients);
                InverseJpegDct(context, coefficients, samples[block]);
            }
            StoreJpegMcu(context, samples, mcuX, mcuY, rows);
            if (context->restartInterval) context->restartsLeft--;
        }
    }
}

int DecodeJpegPicture(PictureEntry* entry)
{
    JpegContext context;
    uint32_t offset, size;
    uint8_t* block;
    if (!entry->data || !ParseJpegHeaders(&context, entry->data, entry->size, &offset) ||
        !MeasureCorePicture(context.width, context.height, &size) || !AllocOrComplain(&block, size)) {
        DropPictureData(entry);
        return 0;
    }
    WriteCorePictureHeader(block, context.width, context.height);
    DecodeJpegScan(&context, entry->data + offset, block + sizeof(BITMAPCOREHEADER));
    ReplacePictureData(entry, block, size);
    return 1;
}
