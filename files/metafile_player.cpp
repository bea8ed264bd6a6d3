// Windows metafiles (WMF) and enhanced metafiles (EMF) drawn into 24-bit
// pictures. Other files call RasterizeMetafile; PlayEmfRecords,
// PlayWmfRecords, AddGdiObjectSlot and DeleteGdiObjectTable are its parts.
// Only the records of the two tables below are drawn. A record that passes the
// end of the data ends the walk; one too short for its fields, or naming an
// object slot the table does not have, is passed over.
#include "files/files.h"
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "workbook/services.h"
#include "workbook/byte_order.h"

#include <math.h>
#include <string.h>

// The largest bitmap a metafile is drawn into, in pixels.
static const int32_t MetafileMaxWidth = 1024;
static const int32_t MetafileMaxHeight = 768;
// Device pixels beyond which nothing of a picture at most 1024 x 768 can show:
// viewport extents, and the coordinates of drawing records once mapped, are
// held inside it, so that no record makes GDI work over billions of pixels.
static const double MetafileDeviceLimit = 16384;
// The widest pen and the tallest font a record may make, in device pixels:
// wider than the picture's diagonal, so a pen clamped to it covers what it did.
static const double MetafileStrokeLimit = 2048;

// What the records of one metafile change besides the device context.
struct MetafilePlayer {
    HDC dc;
    HGDIOBJ* table;     // object slots (owned by the caller of the player); 0 = empty
    int slots;
    int32_t originX;    // window origin of the last SETWINDOWORG record
    int32_t originY;
    double sx;          // WMF only: the factors coordinates and sizes are drawn at
    double sy;
    double scaleX;      // device pixels per logical unit under the DC's mapping now
    double scaleY;
};

// Reads the DC's mapping back after a record changed it: the device size of
// 1,000 logical units (extents are held to MetafileDeviceLimit, so it fits).
static void UpdateMetafileScale(MetafilePlayer* player)
{
    POINT probe[2] = {{0, 0}, {1000, 1000}};
    if (!LPtoDP(player->dc, probe, 2)) return;
    player->scaleX = fabs((double)probe[1].x - probe[0].x) / 1000;
    player->scaleY = fabs((double)probe[1].y - probe[0].y) / 1000;
}

// The logical value held to what maps inside the device limit on one axis.
static int32_t ClampLogical(double value, double scale)
{
    double limit = scale > 0 ? MetafileDeviceLimit / scale : 2147483647.0;
    if (limit > 2147483647.0) limit = 2147483647.0;
    if (value > limit) return (int32_t)limit;
    if (value < -limit) return (int32_t)-limit;
    return (int32_t)value;
}

// 1 when a logical extent maps inside the device limit on one axis.
static int FitsDevice(double value, double scale)
{
    return fabs(value) * scale <= MetafileDeviceLimit;
}

// A pen width or font size in logical units, held to the stroke limit.
static int32_t ClampStroke(const MetafilePlayer* player, int32_t value)
{
    double scale = player->scaleX > player->scaleY ? player->scaleX : player->scaleY;
    if (scale <= 0 || fabs((double)value) * scale <= MetafileStrokeLimit) return value;
    int32_t limit = (int32_t)(MetafileStrokeLimit / scale);
    if (limit < 1) limit = 1;
    return value < 0 ? -limit : limit;
}

int AddGdiObjectSlot(HGDIOBJ* table, int slots, HGDIOBJ handle)
{
    for (int i = 0; i < slots; i++) {
        if (!table[i]) {
            table[i] = handle;
            return i;
        }
    }
    return -1;
}

void DeleteGdiObjectTable(HGDIOBJ** table, int slots)
{
    for (int i = 0; *table && i < slots; i++)
        if ((*table)[i]) DeleteObject((*table)[i]);
    FreeAndNull(table);
}

// The handle in a slot the record names, or NULL.
static HGDIOBJ FindSlotObject(const MetafilePlayer* player, uint32_t slot)
{
    return slot < (uint32_t)player->slots ? player->table[slot] : NULL;
}

static void DeleteSlotObject(MetafilePlayer* player, uint32_t slot)
{
    HGDIOBJ handle = FindSlotObject(player, slot);
    if (!handle) return;
    DeleteObject(handle);
    player->table[slot] = NULL;
}

// A place and size of a bit-block transfer, in pixels.
struct MetafileBlit {
    int x;
    int y;
    int width;
    int height;
};

// 1 when the source rectangle (its sides may be negative, mirroring) lies inside the DIB.
static int BlitInsideDib(const MetafileBlit* source, const DibLayout* layout)
{
    int64_t width = layout->info.header.biWidth;
    int64_t height = layout->info.header.biHeight < 0 ? -(int64_t)layout->info.header.biHeight
                                                       : layout->info.header.biHeight;
    int64_t x0 = source->x, x1 = (int64_t)source->x + source->width;
    int64_t y0 = source->y, y1 = (int64_t)source->y + source->height;
    return x0 >= 0 && x1 >= 0 && x0 <= width && x1 <= width && y0 >= 0 && y1 >= 0 && y0 <= height && y1 <= height;
}

// 1 when the target of a blit maps inside the device limit.
static int BlitFitsDevice(const MetafilePlayer* player, const MetafileBlit* target)
{
    return FitsDevice(target->x, player->scaleX) && FitsDevice(target->y, player->scaleY) &&
           FitsDevice((double)target->x + target->width, player->scaleX) &&
           FitsDevice((double)target->y + target->height, player->scaleY);
}

// Draws a DIB held in checked bytes with StretchBlt from a section made of it.
static void StretchDibSection(const MetafilePlayer* player, const DibLayout* layout, const uint8_t* pixels,
                              uint32_t usage, const MetafileBlit* source, const MetafileBlit* target, DWORD rop)
{
    void* bits = NULL;
    HBITMAP section = CreateDIBSection(player->dc, (const BITMAPINFO*)&layout->info, usage, &bits, NULL, 0);
    if (!section) return;
    memcpy(bits, pixels, layout->pixelBytes);
    HDC sourceDc = CreateCompatibleDC(player->dc);
    if (sourceDc) {
        HGDIOBJ old = SelectObject(sourceDc, section);
        StretchBlt(player->dc, target->x, target->y, target->width, target->height, sourceDc, source->x, source->y,
                   source->width, source->height, rop);
        SelectObject(sourceDc, old);
        DeleteDC(sourceDc);
    }
    DeleteObject(section);
}

// A brush style that CreateBrushIndirect can make from the record alone: the
// pattern styles would take the hatch field for a handle or a pointer.
static int IsPlainBrushStyle(uint32_t style, uint32_t hatch)
{
    return style == BS_SOLID || style == BS_NULL || (style == BS_HATCHED && hatch <= HS_DIAGCROSS);
}

// ---------------------------------------------------------------------------
// Enhanced metafiles
// ---------------------------------------------------------------------------

// A record player gets the record and its size, at least the table's minimum.
typedef void (*EmfRecordPlayer)(MetafilePlayer* player, const uint8_t* record, uint32_t size);

// A coordinate less the window origin, held to what maps inside the device limit.
static int EmfX(const MetafilePlayer* player, const uint8_t* field)
{
    return ClampLogical((double)LoadI32(field) - player->originX, player->scaleX);
}

static int EmfY(const MetafilePlayer* player, const uint8_t* field)
{
    return ClampLogical((double)LoadI32(field) - player->originY, player->scaleY);
}

// A new object for the slot the record names; refused for a slot the table
// does not have.
static void StoreEmfObject(MetafilePlayer* player, uint32_t slot, HGDIOBJ handle)
{
    if (!handle) return;
    if (slot >= (uint32_t)player->slots) {
        DeleteObject(handle);
        return;
    }
    DeleteSlotObject(player, slot);
    player->table[slot] = handle;
}

static void PlayEmfHeader(MetafilePlayer* player, const uint8_t* record, uint32_t size)
{
    (void)size;
    uint16_t handles = LoadU16(record + 56);
    if (player->table || !handles) return;
    if (AllocZeroed(&player->table, handles * sizeof(HGDIOBJ))) player->slots = handles;
}

static void PlayEmfSetWindowExt(MetafilePlayer* player, const uint8_t* record, uint32_t size)
{
    (void)size;
    SetWindowExtEx(player->dc, LoadI32(record + 8), LoadI32(record + 12), NULL);
    UpdateMetafileScale(player);
}

static void PlayEmfSetWindowOrg(MetafilePlayer* player, const uint8_t* record, uint32_t size)
{
    (void)size;
    player->originX = LoadI32(record + 8);
    player->originY = LoadI32(record + 12);
}

// Viewport extents are device pixels: they are held to the device limit.
static void PlayEmfSetViewportExt(MetafilePlayer* player, const uint8_t* record, uint32_t size)
{
    (void)size;
    SetViewportExtEx(player->dc, ClampLogical(LoadI32(record + 8), 1), ClampLogical(LoadI32(record + 12), 1),
                     NULL);
    UpdateMetafileScale(player);
}

static void PlayEmfSetMapMode(MetafilePlayer* player, const uint8_t* record, uint32_t size)
{
    (void)size;
    SetMapMode(player->dc, LoadI32(record + 8));
    UpdateMetafileScale(player);
}

static void PlayEmfSetBkMode(MetafilePlayer* player, const uint8_t* record, uint32_t size)
{
    (void)size;
    SetBkMode(player->dc, LoadI32(record + 8));
}

static void PlayEmfSetPolyFillMode(MetafilePlayer* player, const uint8_t* record, uint32_t size)
{
    (void)size;
    SetPolyFillMode(player->dc, LoadI32(record + 8));
}

static void PlayEmfSetRop2(MetafilePlayer* player, const uint8_t* record, uint32_t size)
{
    (void)size;
    SetROP2(player->dc, LoadI32(record + 8));
}

static void PlayEmfSetTextAlign(MetafilePlayer* player, const uint8_t* record, uint32_t size)
{
    (void)size;
    SetTextAlign(player->dc, LoadU32(record + 8));
}

static void PlayEmfSetTextColor(MetafilePlayer* player, const uint8_t* record, uint32_t size)
{
    (void)size;
    SetTextColor(player->dc, LoadU32(record + 8));
}

static void PlayEmfSetBkColor(MetafilePlayer* player, const uint8_t* record, uint32_t size)
{
    (void)size;
    SetBkColor(player->dc, LoadU32(record + 8));
}

static void PlayEmfMoveTo(MetafilePlayer* player, const uint8_t* record, uint32_t size)
{
    (void)size;
    MoveToEx(player->dc, EmfX(player, record + 8), EmfY(player, record + 12), NULL);
}

// A slot of the table, or a stock object when the index has its high bit set.
static void PlayEmfSelectObject(MetafilePlayer* player, const uint8_t* record, uint32_t size)
{
    (void)size;
    uint32_t index = LoadU32(record + 8);
    uint32_t stock = index & 0x7FFFFFFFu;
    HGDIOBJ handle = !(index & 0x80000000u) ? FindSlotObject(player, index)
                     : stock <= DC_PEN      ? GetStockObject((int)stock)
                                            : NULL;
    if (handle) SelectObject(player->dc, handle);
}

static void PlayEmfCreatePen(MetafilePlayer* player, const uint8_t* record, uint32_t size)
{
    (void)size;
    LOGPEN pen = {LoadU32(record + 12), {ClampStroke(player, LoadI32(record + 16)), 0},
                  LoadU32(record + 24)};
    StoreEmfObject(player, LoadU32(record + 8), CreatePenIndirect(&pen));
}

static void PlayEmfCreateBrush(MetafilePlayer* player, const uint8_t* record, uint32_t size)
{
    (void)size;
    LOGBRUSH brush = {LoadU32(record + 12), LoadU32(record + 16), LoadU32(record + 20)};
    if (!IsPlainBrushStyle(brush.lbStyle, (uint32_t)brush.lbHatch)) return;
    StoreEmfObject(player, LoadU32(record + 8), CreateBrushIndirect(&brush));
}

static void PlayEmfDeleteObject(MetafilePlayer* player, const uint8_t* record, uint32_t size)
{
    (void)size;
    DeleteSlotObject(player, LoadU32(record + 8));
}

static void PlayEmfRectangle(MetafilePlayer* player, const uint8_t* record, uint32_t size)
{
    (void)size;
    Rectangle(player->dc, EmfX(player, record + 8), EmfY(player, record + 12), EmfX(player, record + 16),
              EmfY(player, record + 20));
}

static void PlayEmfBitBlt(MetafilePlayer* player, const uint8_t* record, uint32_t size)
{
    (void)size;
    MetafileBlit target = {EmfX(player, record + 24), EmfY(player, record + 28), LoadI32(record + 32),
                           LoadI32(record + 36)};
    if (!BlitFitsDevice(player, &target)) return;
    BitBlt(player->dc, target.x, target.y, target.width, target.height, NULL, LoadI32(record + 44),
           LoadI32(record + 48), LoadU32(record + 40));
}

// 1 when the block of `count` bytes at `offset` lies inside the record.
static int IsInsideRecord(uint32_t offset, uint32_t count, uint32_t size)
{
    return (uint64_t)offset + count <= size;
}

static void PlayEmfStretchDibits(MetafilePlayer* player, const uint8_t* record, uint32_t size)
{
    uint32_t infoOffset = LoadU32(record + 48), infoBytes = LoadU32(record + 52);
    uint32_t bitsOffset = LoadU32(record + 56), bitsBytes = LoadU32(record + 60);
    uint32_t usage = LoadU32(record + 64);
    DibLayout layout;
    if (!IsInsideRecord(infoOffset, infoBytes, size) || !IsInsideRecord(bitsOffset, bitsBytes, size) ||
        !MeasureDibHeader(record + infoOffset, infoBytes, usage, &layout) || layout.pixelBytes > bitsBytes)
        return;
    MetafileBlit source = {LoadI32(record + 32), LoadI32(record + 36), LoadI32(record + 40),
                           LoadI32(record + 44)};
    MetafileBlit target = {EmfX(player, record + 24), EmfY(player, record + 28), LoadI32(record + 72),
                           LoadI32(record + 76)};
    if (!BlitInsideDib(&source, &layout) || !BlitFitsDevice(player, &target)) return;
    StretchDibSection(player, &layout, record + bitsOffset, usage, &source, &target, LoadU32(record + 68));
}

static void PlayEmfCreateFont(MetafilePlayer* player, const uint8_t* record, uint32_t size)
{
    (void)size;
    LOGFONTW font;
    memcpy(&font, record + 12, sizeof font);
    font.lfFaceName[LF_FACESIZE - 1] = 0;
    font.lfHeight = ClampStroke(player, font.lfHeight);
    font.lfWidth = ClampStroke(player, font.lfWidth);
    StoreEmfObject(player, LoadU32(record + 8), CreateFontIndirectW(&font));
}

static void PlayEmfExtTextOut(MetafilePlayer* player, const uint8_t* record, uint32_t size)
{
    uint32_t count = LoadU32(record + 44);
    uint32_t textOffset = LoadU32(record + 48);
    if (count > size / 2 || !IsInsideRecord(textOffset, count * 2, size)) return;
    // No spacing array is passed, so the options may not ask for one.
    UINT options = LoadU32(record + 52) & ~(UINT)ETO_PDY;
    RECT box = {EmfX(player, record + 56), EmfY(player, record + 60), EmfX(player, record + 64),
                EmfY(player, record + 68)};
    ExtTextOutW(player->dc, EmfX(player, record + 36), EmfY(player, record + 40), options, &box,
                (const WCHAR*)(record + textOffset), count, NULL);
}

struct EmfRecordRow {
    uint32_t type;
    uint32_t minimumSize;   // bytes the player reads
    EmfRecordPlayer play;
};

static const EmfRecordRow EmfRecordTable[] = {
    // type  size  player
    {1, 60, PlayEmfHeader},           // EMR_HEADER
    {9, 16, PlayEmfSetWindowExt},     // EMR_SETWINDOWEXTEX
    {10, 16, PlayEmfSetWindowOrg},    // EMR_SETWINDOWORGEX
    {11, 16, PlayEmfSetViewportExt},  // EMR_SETVIEWPORTEXTEX
    {17, 12, PlayEmfSetMapMode},      // EMR_SETMAPMODE
    {18, 12, PlayEmfSetBkMode},       // EMR_SETBKMODE
    {19, 12, PlayEmfSetPolyFillMode}, // EMR_SETPOLYFILLMODE
    {20, 12, PlayEmfSetRop2},         // EMR_SETROP2
    {22, 12, PlayEmfSetTextAlign},    // EMR_SETTEXTALIGN
    {24, 12, PlayEmfSetTextColor},    // EMR_SETTEXTCOLOR
    {25, 12, PlayEmfSetBkColor},      // EMR_SETBKCOLOR
    {27, 16, PlayEmfMoveTo},          // EMR_MOVETOEX
    {37, 12, PlayEmfSelectObject},    // EMR_SELECTOBJECT
    {38, 28, PlayEmfCreatePen},       // EMR_CREATEPEN
    {39, 24, PlayEmfCreateBrush},     // EMR_CREATEBRUSHINDIRECT
    {40, 12, PlayEmfDeleteObject},    // EMR_DELETEOBJECT
    {43, 24, PlayEmfRectangle},       // EMR_RECTANGLE
    {76, 52, PlayEmfBitBlt},          // EMR_BITBLT
    {81, 80, PlayEmfStretchDibits},   // EMR_STRETCHDIBITS
    {82, 104, PlayEmfCreateFont},     // EMR_EXTCREATEFONTINDIRECTW
    {84, 76, PlayEmfExtTextOut},      // EMR_EXTTEXTOUTW
};

void PlayEmfRecords(HDC dc, const uint8_t* data, uint32_t size, HGDIOBJ** table, int* slots)
{
    MetafilePlayer player = {dc, NULL, 0, 0, 0, 1.0, 1.0, 1.0, 1.0};
    UpdateMetafileScale(&player);
    uint32_t p = 0;
    while (data && size - p >= 8) {
        uint32_t type = LoadU32(data + p);
        uint32_t length = LoadU32(data + p + 4);
        if (length < 8 || length > size - p) break;
        for (const EmfRecordRow& row : EmfRecordTable) {
            if (row.type != type) continue;
            if (length >= row.minimumSize) row.play(&player, data + p, length);
            break;
        }
        p += length;
    }
    *table = player.table;
    *slots = player.slots;
}

// ---------------------------------------------------------------------------
// Windows metafiles
// ---------------------------------------------------------------------------

// A record player gets the record's parameter words and their count, at least
// the table's minimum.
typedef void (*WmfRecordPlayer)(MetafilePlayer* player, const uint8_t* words, uint32_t count);

static int16_t WmfWord(const uint8_t* words, int i)
{
    return LoadI16(words + 2 * i);
}

static uint16_t WmfUnsigned(const uint8_t* words, int i)
{
    return LoadU16(words + 2 * i);
}

static uint32_t WmfLong(const uint8_t* words, int i)
{
    return LoadU32(words + 2 * i);
}

static int WmfX(const MetafilePlayer* player, int32_t x)
{
    return (int)((x - player->originX) * player->sx);
}

static int WmfY(const MetafilePlayer* player, int32_t y)
{
    return (int)((y - player->originY) * player->sy);
}

static int WmfWidth(const MetafilePlayer* player, int32_t width)
{
    return (int)(width * player->sx);
}

static int WmfHeight(const MetafilePlayer* player, int32_t height)
{
    return (int)(height * player->sy);
}

// A new object takes the first empty slot, as the file numbered it; when it
// could not be made a stock object of its kind holds the slot, so that later
// slot numbers stay right. With no slot left it is deleted.
static void AddWmfObject(MetafilePlayer* player, HGDIOBJ handle, int standIn)
{
    if (!handle) handle = GetStockObject(standIn);
    if (AddGdiObjectSlot(player->table, player->slots, handle) < 0) DeleteObject(handle);
}

static void PlayWmfSaveDc(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    (void)words;
    (void)count;
    SaveDC(player->dc);
}

static void PlayWmfRealizePalette(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    (void)words;
    (void)count;
    RealizePalette(player->dc);
}

static void PlayWmfCreatePalette(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    uint16_t entries = WmfUnsigned(words, 1);
    LOGPALETTE* palette;
    if (!entries || 2 + 2u * entries > count) {
        AddWmfObject(player, NULL, DEFAULT_PALETTE);
        return;
    }
    if (!AllocOrComplain(&palette, sizeof(LOGPALETTE) + entries * sizeof(PALETTEENTRY))) return;
    palette->palVersion = 0x300;
    palette->palNumEntries = entries;
    memcpy(palette->palPalEntry, words + 4, entries * sizeof(PALETTEENTRY));
    AddWmfObject(player, CreatePalette(palette), DEFAULT_PALETTE);
    FreeAndNull(&palette);
}

static void PlayWmfSetBkMode(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    (void)count;
    SetBkMode(player->dc, WmfWord(words, 0));
}

static void PlayWmfSetMapMode(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    (void)count;
    SetMapMode(player->dc, WmfWord(words, 0));
    UpdateMetafileScale(player);
}

static void PlayWmfSetRop2(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    (void)count;
    SetROP2(player->dc, WmfWord(words, 0));
}

static void PlayWmfSetPolyFillMode(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    (void)count;
    SetPolyFillMode(player->dc, WmfWord(words, 0));
}

static void PlayWmfSetStretchBltMode(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    (void)count;
    SetStretchBltMode(player->dc, WmfWord(words, 0));
}

static void PlayWmfRestoreDc(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    (void)count;
    RestoreDC(player->dc, WmfWord(words, 0));
}

static void PlayWmfSelectObject(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    (void)count;
    HGDIOBJ handle = FindSlotObject(player, WmfUnsigned(words, 0));
    if (handle) SelectObject(player->dc, handle);
}

static void PlayWmfSetTextAlign(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    (void)count;
    SetTextAlign(player->dc, WmfUnsigned(words, 0));
}

static void PlayWmfDeleteObject(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    (void)count;
    DeleteSlotObject(player, WmfUnsigned(words, 0));
}

static void PlayWmfSetBkColor(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    (void)count;
    SetBkColor(player->dc, WmfLong(words, 0));
}

static void PlayWmfSetTextColor(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    (void)count;
    SetTextColor(player->dc, WmfLong(words, 0));
}

static void PlayWmfSetTextJustification(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    (void)count;
    SetTextJustification(player->dc, WmfWord(words, 1), WmfWord(words, 0));
}

static void PlayWmfSetWindowOrg(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    (void)count;
    player->originX = WmfWord(words, 1);
    player->originY = WmfWord(words, 0);
}

static void PlayWmfMoveTo(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    (void)count;
    MoveToEx(player->dc, WmfX(player, WmfWord(words, 1)), WmfY(player, WmfWord(words, 0)), NULL);
}

static void PlayWmfSelectPalette(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    (void)count;
    HGDIOBJ handle = FindSlotObject(player, WmfUnsigned(words, 0));
    if (handle) SelectPalette(player->dc, (HPALETTE)handle, FALSE);
}

static void PlayWmfCreatePen(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    (void)count;
    HPEN pen = CreatePen(WmfUnsigned(words, 0), ClampStroke(player, WmfWidth(player, WmfWord(words, 1))),
                         WmfLong(words, 3));
    AddWmfObject(player, pen, BLACK_PEN);
}

static void PlayWmfCreateFont(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    LOGFONTA font = {};
    font.lfHeight = ClampStroke(player, WmfWord(words, 0));
    font.lfWidth = ClampStroke(player, WmfWord(words, 1));
    font.lfEscapement = WmfWord(words, 2);
    font.lfOrientation = WmfWord(words, 3);
    font.lfWeight = WmfWord(words, 4);
    const uint8_t* bytes = words + 10;
    font.lfItalic = bytes[0];
    font.lfUnderline = bytes[1];
    font.lfStrikeOut = bytes[2];
    font.lfCharSet = bytes[3];
    font.lfOutPrecision = bytes[4];
    font.lfClipPrecision = bytes[5];
    font.lfQuality = bytes[6];
    font.lfPitchAndFamily = bytes[7];
    uint32_t faceBytes = 2 * (count - 9);
    for (uint32_t i = 0; i < faceBytes && i < LF_FACESIZE - 1 && bytes[8 + i]; i++) font.lfFaceName[i] = (CHAR)bytes[8 + i];
    AddWmfObject(player, CreateFontIndirectA(&font), SYSTEM_FONT);
}

static void PlayWmfCreateBrush(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    (void)count;
    LOGBRUSH brush = {WmfUnsigned(words, 0), WmfLong(words, 1), (ULONG_PTR)WmfUnsigned(words, 3)};
    HGDIOBJ handle = IsPlainBrushStyle(brush.lbStyle, (uint32_t)brush.lbHatch) ? CreateBrushIndirect(&brush) : NULL;
    AddWmfObject(player, handle, NULL_BRUSH);
}

// Pattern brushes and regions are not drawn, but take their slot as in the file.
static void PlayWmfUndrawnObject(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    (void)words;
    (void)count;
    AddWmfObject(player, NULL, NULL_BRUSH);
}

// The points of a POLYGON or POLYLINE record, scaled; NULL when the record is
// too short for its count (or after the out-of-memory box).
static POINT* ReadWmfPoints(const MetafilePlayer* player, const uint8_t* words, uint32_t count, int* points)
{
    uint16_t n = WmfUnsigned(words, 0);
    POINT* list;
    if (!n || 1 + 2u * n > count || !AllocOrComplain(&list, n * sizeof(POINT))) return NULL;
    for (int i = 0; i < n; i++) {
        list[i].x = WmfX(player, WmfWord(words, 1 + 2 * i));
        list[i].y = WmfY(player, WmfWord(words, 2 + 2 * i));
    }
    *points = n;
    return list;
}

static void PlayWmfPolygon(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    int n = 0;
    POINT* list = ReadWmfPoints(player, words, count, &n);
    if (!list) return;
    Polygon(player->dc, list, n);
    FreeAndNull(&list);
}

static void PlayWmfPolyline(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    int n = 0;
    POINT* list = ReadWmfPoints(player, words, count, &n);
    if (!list) return;
    Polyline(player->dc, list, n);
    FreeAndNull(&list);
}

static void PlayWmfEllipse(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    (void)count;
    Ellipse(player->dc, WmfX(player, WmfWord(words, 3)), WmfY(player, WmfWord(words, 2)),
            WmfX(player, WmfWord(words, 1)), WmfY(player, WmfWord(words, 0)));
}

static void PlayWmfRectangle(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    (void)count;
    Rectangle(player->dc, WmfX(player, WmfWord(words, 3)), WmfY(player, WmfWord(words, 2)),
              WmfX(player, WmfWord(words, 1)), WmfY(player, WmfWord(words, 0)));
}

static void PlayWmfPatBlt(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    (void)count;
    PatBlt(player->dc, WmfX(player, WmfWord(words, 5)), WmfY(player, WmfWord(words, 4)),
           WmfWidth(player, WmfWord(words, 3)), WmfHeight(player, WmfWord(words, 2)), WmfLong(words, 0));
}

static void PlayWmfPie(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    (void)count;
    Pie(player->dc, WmfX(player, WmfWord(words, 7)), WmfY(player, WmfWord(words, 6)),
        WmfX(player, WmfWord(words, 5)), WmfY(player, WmfWord(words, 4)), WmfX(player, WmfWord(words, 3)),
        WmfY(player, WmfWord(words, 2)), WmfX(player, WmfWord(words, 1)), WmfY(player, WmfWord(words, 0)));
}

// The text follows the options word, or the clipping or opaquing rectangle
// that those options announce; options and rectangle are not passed on.
static void PlayWmfExtTextOut(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    uint16_t length = WmfUnsigned(words, 2);
    uint32_t start = WmfUnsigned(words, 3) & (ETO_OPAQUE | ETO_CLIPPED) ? 8 : 4;
    if ((uint64_t)2 * start + length > 2 * (uint64_t)count) return;
    ExtTextOutA(player->dc, WmfX(player, WmfWord(words, 1)), WmfY(player, WmfWord(words, 0)), 0, NULL,
                (const CHAR*)(words + 2 * start), length, NULL);
}

// The DIB that starts at parameter word `first`, checked; 1 with its layout
// and pixels, or 0.
static int ReadWmfDib(const uint8_t* words, uint32_t count, uint32_t first, uint32_t usage, DibLayout* layout,
                      const uint8_t** pixels)
{
    if (count < first) return 0;
    const uint8_t* info = words + 2 * first;
    uint32_t available = 2 * (count - first);
    if (!MeasureDibHeader(info, available, usage, layout) || layout->pixelBytes > available - layout->infoBytes)
        return 0;
    *pixels = info + layout->infoBytes;
    return 1;
}

static void PlayWmfDibStretchBlt(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    DibLayout layout;
    const uint8_t* pixels;
    if (!ReadWmfDib(words, count, 10, DIB_RGB_COLORS, &layout, &pixels)) return;
    MetafileBlit source = {WmfWord(words, 5), WmfWord(words, 4), WmfWord(words, 3), WmfWord(words, 2)};
    MetafileBlit target = {WmfX(player, WmfWord(words, 9)), WmfY(player, WmfWord(words, 8)),
                           WmfWidth(player, WmfWord(words, 7)), WmfHeight(player, WmfWord(words, 6))};
    if (!BlitInsideDib(&source, &layout)) return;
    StretchDibSection(player, &layout, pixels, DIB_RGB_COLORS, &source, &target, WmfLong(words, 0));
}

static void PlayWmfStretchDib(MetafilePlayer* player, const uint8_t* words, uint32_t count)
{
    DibLayout layout;
    const uint8_t* pixels;
    uint16_t usage = WmfUnsigned(words, 2);
    if (!ReadWmfDib(words, count, 11, usage, &layout, &pixels)) return;
    MetafileBlit source = {WmfWord(words, 6), WmfWord(words, 5), WmfWord(words, 4), WmfWord(words, 3)};
    if (!BlitInsideDib(&source, &layout)) return;
    StretchDIBits(player->dc, WmfX(player, WmfWord(words, 10)), WmfY(player, WmfWord(words, 9)),
                  WmfWidth(player, WmfWord(words, 8)), WmfHeight(player, WmfWord(words, 7)), WmfWord(words, 6),
                  WmfWord(words, 5), WmfWord(words, 4), WmfWord(words, 3), pixels,
                  (const BITMAPINFO*)&layout.info, usage, WmfLong(words, 0));
}

struct WmfRecordRow {
    uint16_t function;
    uint16_t minimumWords;  // parameter words the player reads
    WmfRecordPlayer play;
};

static const WmfRecordRow WmfRecordTable[] = {
    // function  words  player
    {0x001E, 0, PlayWmfSaveDc},                // META_SAVEDC
    {0x0035, 0, PlayWmfRealizePalette},        // META_REALIZEPALETTE
    {0x00F7, 2, PlayWmfCreatePalette},         // META_CREATEPALETTE
    {0x0102, 1, PlayWmfSetBkMode},             // META_SETBKMODE
    {0x0103, 1, PlayWmfSetMapMode},            // META_SETMAPMODE
    {0x0104, 1, PlayWmfSetRop2},               // META_SETROP2
    {0x0106, 1, PlayWmfSetPolyFillMode},       // META_SETPOLYFILLMODE
    {0x0107, 1, PlayWmfSetStretchBltMode},     // META_SETSTRETCHBLTMODE
    {0x0127, 1, PlayWmfRestoreDc},             // META_RESTOREDC
    {0x012D, 1, PlayWmfSelectObject},          // META_SELECTOBJECT
    {0x012E, 1, PlayWmfSetTextAlign},          // META_SETTEXTALIGN
    {0x0142, 0, PlayWmfUndrawnObject},         // META_DIBCREATEPATTERNBRUSH
    {0x01F0, 1, PlayWmfDeleteObject},          // META_DELETEOBJECT
    {0x01F9, 0, PlayWmfUndrawnObject},         // META_CREATEPATTERNBRUSH
    {0x0201, 2, PlayWmfSetBkColor},            // META_SETBKCOLOR
    {0x0209, 2, PlayWmfSetTextColor},          // META_SETTEXTCOLOR
    {0x020A, 2, PlayWmfSetTextJustification},  // META_SETTEXTJUSTIFICATION
    {0x020B, 2, PlayWmfSetWindowOrg},          // META_SETWINDOWORG
    {0x0214, 2, PlayWmfMoveTo},                // META_MOVETO
    {0x0234, 1, PlayWmfSelectPalette},         // META_SELECTPALETTE
    {0x02FA, 5, PlayWmfCreatePen},             // META_CREATEPENINDIRECT
    {0x02FB, 9, PlayWmfCreateFont},            // META_CREATEFONTINDIRECT
    {0x02FC, 4, PlayWmfCreateBrush},           // META_CREATEBRUSHINDIRECT
    {0x0324, 1, PlayWmfPolygon},               // META_POLYGON
    {0x0325, 1, PlayWmfPolyline},              // META_POLYLINE
    {0x0418, 4, PlayWmfEllipse},               // META_ELLIPSE
    {0x041B, 4, PlayWmfRectangle},             // META_RECTANGLE
    {0x061D, 6, PlayWmfPatBlt},                // META_PATBLT
    {0x06FF, 0, PlayWmfUndrawnObject},         // META_CREATEREGION
    {0x081A, 8, PlayWmfPie},                   // META_PIE
    {0x0A32, 4, PlayWmfExtTextOut},            // META_EXTTEXTOUT
    {0x0B41, 10, PlayWmfDibStretchBlt},        // META_DIBSTRETCHBLT
    {0x0F43, 11, PlayWmfStretchDib},           // META_STRETCHDIB
};

void PlayWmfRecords(HDC dc, const uint8_t* data, uint32_t size, HGDIOBJ** table, int* slots, double sx, double sy)
{
    MetafilePlayer player = {dc, NULL, 0, 0, 0, sx, sy, 1.0, 1.0};
    UpdateMetafileScale(&player);
    *table = NULL;
    *slots = 0;
    if (!data || size < 18) return;
    uint16_t objects = LoadU16(data + 10);
    if (objects && AllocZeroed(&player.table, objects * sizeof(HGDIOBJ))) player.slots = objects;
    uint32_t p = 18;
    while (size - p >= 6) {
        uint32_t words = LoadU32(data + p);
        uint16_t function = LoadU16(data + p + 4);
        if (function == 0 || words < 3 || words > (size - p) / 2) break;
        for (const WmfRecordRow& row : WmfRecordTable) {
            if (row.function != function) continue;
            if (words - 3 >= row.minimumWords) row.play(&player, data + p + 6, words - 3);
            break;
        }
        p += 2 * words;
    }
    *table = player.table;
    *slots = player.slots;
}

// ---------------------------------------------------------------------------
// The picture
// ---------------------------------------------------------------------------

void RasterizeMetafile(uint32_t kind, int32_t width, int32_t height, const uint8_t* data, uint32_t size,
                       PictureEntry* entry)
{
    if ((kind != PICTURE_EMF && kind != PICTURE_WMF) || width < 1 || height < 1) {
        DropPictureData(entry);
        return;
    }
    double sx = 1.0, sy = 1.0;
    if (width > MetafileMaxWidth) {
        sx = (double)MetafileMaxWidth / width;
        width = MetafileMaxWidth;
    }
    if (height > MetafileMaxHeight) {
        sy = (double)MetafileMaxHeight / height;
        height = MetafileMaxHeight;
    }
    uint32_t pictureSize = 0;
    MeasureCorePicture(width, height, &pictureSize);

    HDC screen = GetDC(MainChildWindows.main);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(MainChildWindows.main, screen);
    void* bits = NULL;
    HBITMAP section = dc ? CreatePictureSection(dc, width, height, &bits) : NULL;
    if (!section) {
        if (dc) DeleteDC(dc);
        ShowOutOfMemory();
        DropPictureData(entry);
        return;
    }
    HGDIOBJ old = SelectObject(dc, section);
    RECT whole = {0, 0, width, height};
    FillRect(dc, &whole, (HBRUSH)GetStockObject(WHITE_BRUSH));
    HGDIOBJ* table = NULL;
    int slots = 0;
    if (kind == PICTURE_EMF) {
        PlayEmfRecords(dc, data, size, &table, &slots);
    } else {
        PlayWmfRecords(dc, data, size, &table, &slots, sx, sy);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteGdiObjectTable(&table, slots);
    GdiFlush();

    uint8_t* block;
    if (AllocOrComplain(&block, pictureSize)) {
        WriteCorePictureHeader(block, width, height);
        memcpy(block + sizeof(BITMAPCOREHEADER), bits, pictureSize - sizeof(BITMAPCOREHEADER));
        ReplacePictureData(entry, block, pictureSize);
    } else {
        DropPictureData(entry);
    }
    DeleteObject(section);
}
