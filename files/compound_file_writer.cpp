// The compound-file writer: lays out a container holding one workbook stream
// while the stream is written, one 512-byte sector at a time. The workbook
// writer calls WriteCompoundHeader, BeginCompoundStream, the WriteStream...
// operations, PatchStreamU32 and FinishCompoundStream. Invariant: sectors are
// taken in order; in every block of 128 sectors but the first, position 2 holds
// the block's FAT sector (position 3 when a DIFAT sector takes position 2), so
// that where any sector stands follows from its number alone.
#include "files/workbook_file.h"
#include "files/files.h"
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "workbook/byte_order.h"

#include <string.h>
#include <wchar.h>

#include "resources/resource_ids.h"

CompoundWriterState CompoundWriter;

enum {
    FAT_ENTRIES = 128,                  // u32 entries per FAT sector
    DIFAT_SECTOR_ENTRIES = 127,         // FAT sector numbers per DIFAT sector; the last word links on
    DIRECTORY_OFFSET = 512,             // file offset of sector 0, the directory
    STREAM_START_OFFSET = 756,          // directory entry 1: start sector
    STREAM_SIZE_OFFSET = 760,           // directory entry 1: size
    MINIMUM_STREAM_SECTORS = 8,         // 4096 bytes: the stream never goes to the mini stream
    // The highest sector whose end still has a 32-bit file offset; the stream
    // size (sectors * 512) then fits its 32-bit field as well.
    LAST_WRITABLE_SECTOR = 0x7FFFFD,
};

// The first 80 bytes of the header; the FAT-sector count at 0x2C and DIFAT
// entry 0 at 0x4C are filled in as FAT sectors are made.
static const uint8_t HeaderTemplate[80] = {
    0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1,     // signature
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,     // class id
    0x3E, 0x00, 0x03, 0x00,                             // minor and major version
    0xFE, 0xFF, 0x09, 0x00, 0x06, 0x00,                 // byte order, sector and mini sector shift
    0, 0, 0, 0, 0, 0,                                   // reserved
    0, 0, 0, 0,                                         // directory sectors
    1, 0, 0, 0,                                         // FAT sectors
    0, 0, 0, 0,                                         // first directory sector
    0, 0, 0, 0,                                         // transaction signature
    0x00, 0x10, 0x00, 0x00,                             // mini-stream cutoff
    0xFE, 0xFF, 0xFF, 0xFF,                             // first mini-FAT sector
    0, 0, 0, 0,                                         // mini-FAT sectors
    0xFE, 0xFF, 0xFF, 0xFF,                             // first DIFAT sector
    0, 0, 0, 0,                                         // DIFAT sectors
    0xFE, 0xFF, 0xFF, 0xFF,                             // DIFAT entry 0
};

// One directory entry as written; every one is black with zero class id,
// state bits and times.
struct DirectoryEntryLayout {
    const WCHAR* name;
    uint8_t type;           // 2 stream, 5 root
    uint32_t left, right, child;
    uint32_t start;
    uint32_t last;          // the entry's last four bytes
};

static const uint32_t NO_ENTRY = COMPOUND_FREE_SECTOR;

static const DirectoryEntryLayout DirectoryLayout[4] = {
    // name                                  type  left      right     child     start                  last
    {L"Root Entry",                          5,    NO_ENTRY, NO_ENTRY, 2,        COMPOUND_END_OF_CHAIN, 0xFFFFFFFF},
    {NULL /* the workbook stream */,         2,    NO_ENTRY, NO_ENTRY, NO_ENTRY, COMPOUND_END_OF_CHAIN, 11},
    {L"\x05SummaryInformation",              2,    1,        3,        NO_ENTRY, COMPOUND_END_OF_CHAIN, 0},
    {L"\x05" L"DocumentSummaryInformation",  2,    NO_ENTRY, NO_ENTRY, NO_ENTRY, COMPOUND_END_OF_CHAIN, 0},
};

static uint32_t SectorOffset(uint32_t sector)
{
    return (sector + 1) * COMPOUND_SECTOR_SIZE;
}

// Writes count bytes at a file offset; a failure marks the save failed, and a
// failed save writes nothing more.
static void WriteBytesAt(uint32_t offset, const void* bytes, uint32_t count)
{
    CompoundWriterState* w = &CompoundWriter;
    if (w->failed) return;
    LARGE_INTEGER to;
    to.QuadPart = offset;
    DWORD written = 0;
    if (!SetFilePointerEx(w->file, to, NULL, FILE_BEGIN) || !WriteFile(w->file, bytes, count, &written, NULL) ||
        written != count) {
        w->failed = 1;
    }
}

static void WriteU32At(uint32_t offset, uint32_t value)
{
    uint8_t bytes[4];
    StoreU32(bytes, value);
    WriteBytesAt(offset, bytes, 4);
}

// The next sector number; past the format's reach the save fails.
static uint32_t TakeFreeSector()
{
    CompoundWriterState* w = &CompoundWriter;
    uint32_t sector = w->nextFreeSector;
    if (sector > LAST_WRITABLE_SECTOR) {
        w->failed = 1;
        return LAST_WRITABLE_SECTOR;
    }
    w->nextFreeSector++;
    return sector;
}

// 1 when the FAT sector of 128-sector block `block` is preceded by a DIFAT
// sector: the header holds the numbers of the first 109 FAT sectors, each DIFAT
// sector those of the next 127, and FAT sector k serves block k.
static int BlockHasDifatSector(uint32_t block)
{
    return block >= COMPOUND_HEADER_DIFAT_ENTRIES &&
           (block - COMPOUND_HEADER_DIFAT_ENTRIES) % DIFAT_SECTOR_ENTRIES == 0;
}

// The stream sector that follows stream sector `sector`, stepping over the
// FAT (and DIFAT) sector at the start of a block.
static uint32_t FollowingStreamSector(uint32_t sector)
{
    uint32_t next = sector + 1;
    if (next >= FAT_ENTRIES && next % FAT_ENTRIES == 2) {
        next += BlockHasDifatSector(next / FAT_ENTRIES) ? 2 : 1;
    }
    return next;
}

// 1 when `sector` is a stream sector allocated so far.
static int IsWrittenStreamSector(uint32_t sector)
{
    const CompoundWriterState* w = &CompoundWriter;
    if (sector < 2 || w->streamSectorCount == 0 || sector > w->streamSector) return 0;
    uint32_t block = sector / FAT_ENTRIES, at = sector % FAT_ENTRIES;
    if (block == 0) return 1;
    return !(at == 2 || (at == 3 && BlockHasDifatSector(block)));
}

// A DIFAT sector for the next 127 FAT sector numbers, linked from the header or
// from the DIFAT sector before it.
static uint32_t AllocDifatSector()
{
    CompoundWriterState* w = &CompoundWriter;
    uint32_t sector = TakeFreeSector();
    uint8_t entries[COMPOUND_SECTOR_SIZE];
    memset(entries, 0xFF, sizeof entries);
    StoreU32(entries + 4 * DIFAT_SECTOR_ENTRIES, COMPOUND_END_OF_CHAIN);
    WriteBytesAt(SectorOffset(sector), entries, sizeof entries);
    if (w->difatSectorCount == 0) {
        WriteU32At(0x44, sector);
    } else {
        WriteU32At(SectorOffset(w->difatSector) + 4 * DIFAT_SECTOR_ENTRIES, sector);
    }
    w->difatSector = sector;
    w->difatSectorCount++;
    WriteU32At(0x48, w->difatSectorCount);
    return sector;
}

// A new FAT sector, entered in the header's (or a DIFAT sector's) list and
// written with its own entry marked, becomes the current one.
static void AllocFatSector()
{
    CompoundWriterState* w = &CompoundWriter;
    uint32_t index = w->fatSectorCount;
    uint32_t difat = BlockHasDifatSector(index) ? AllocDifatSector() : COMPOUND_FREE_SECTOR;
    uint32_t sector = TakeFreeSector();
    w->fatSectorCount++;
    WriteU32At(0x2C, w->fatSectorCount);
    if (index < COMPOUND_HEADER_DIFAT_ENTRIES) {
        WriteU32At(0x4C + 4 * index, sector);
    } else {
        uint32_t slot = (index - COMPOUND_HEADER_DIFAT_ENTRIES) % DIFAT_SECTOR_ENTRIES;
        WriteU32At(SectorOffset(w->difatSector) + 4 * slot, sector);
    }

    // The DIFAT sector was taken just before this one, in the same block.
    uint8_t entries[COMPOUND_SECTOR_SIZE];
    memset(entries, 0xFF, sizeof entries);
    if (index == 0) StoreU32(entries, COMPOUND_END_OF_CHAIN);   // the directory's one sector
    StoreU32(entries + 4 * (sector % FAT_ENTRIES), COMPOUND_FAT_SECTOR);
    if (difat != COMPOUND_FREE_SECTOR) StoreU32(entries + 4 * (difat % FAT_ENTRIES), COMPOUND_DIFAT_SECTOR);
    WriteBytesAt(SectorOffset(sector), entries, sizeof entries);
    w->fatSector = sector;
}

// Writes `value` as the FAT entry of the current stream sector, making the FAT
// sector of its block first when the sector opens a block.
static void SetCurrentFatEntry(uint32_t value)
{
    CompoundWriterState* w = &CompoundWriter;
    uint32_t index = w->streamSector % FAT_ENTRIES;
    if (index == 0) AllocFatSector();
    WriteU32At(SectorOffset(w->fatSector) + 4 * index, value);
}

// The next stream sector, linked from the current one, becomes current with an
// empty buffer.
static void AllocStreamSector()
{
    CompoundWriterState* w = &CompoundWriter;
    uint32_t sector = TakeFreeSector();
    w->streamSectorCount++;
    if (w->streamSectorCount == 1) {
        WriteU32At(STREAM_START_OFFSET, sector);
    } else {
        SetCurrentFatEntry(sector);
    }
    w->streamSector = sector;
    w->bufferPosition = 0;
}

static void FlushStreamSector()
{
    CompoundWriterState* w = &CompoundWriter;
    WriteBytesAt(SectorOffset(w->streamSector), w->buffer, COMPOUND_SECTOR_SIZE);
}

void WriteCompoundHeader(HANDLE file, int version)
{
    CompoundWriterState* w = &CompoundWriter;
    w->file = file;
    w->failed = 0;
    uint8_t block[COMPOUND_SECTOR_SIZE];
    memset(block, 0xFF, sizeof block);
    memcpy(block, HeaderTemplate, sizeof HeaderTemplate);
    WriteBytesAt(0, block, sizeof block);

    memset(block, 0, sizeof block);
    for (int i = 0; i < 4; i++) {
        const DirectoryEntryLayout* layout = &DirectoryLayout[i];
        const WCHAR* name = layout->name ? layout->name : version == 8 ? L"Workbook" : L"Book";
        uint8_t* entry = block + 128 * i;
        size_t units = wcslen(name) + 1;
        memcpy(entry, name, units * sizeof(WCHAR));
        entry[0x40] = (uint8_t)(units * sizeof(WCHAR));
        entry[0x42] = layout->type;
        entry[0x43] = 1;
        StoreU32(entry + 0x44, layout->left);
        StoreU32(entry + 0x48, layout->right);
        StoreU32(entry + 0x4C, layout->child);
        StoreU32(entry + 0x74, layout->start);
        StoreU32(entry + 0x7C, layout->last);
    }
    WriteBytesAt(DIRECTORY_OFFSET, block, sizeof block);
}

void BeginCompoundStream()
{
    CompoundWriterState* w = &CompoundWriter;
    w->bufferPosition = 0;
    w->nextFreeSector = 1;
    w->fatSectorCount = 0;
    w->streamSectorCount = 0;
    w->difatSector = COMPOUND_END_OF_CHAIN;
    w->difatSectorCount = 0;
    FreePictureStore();
    FreeWriterStrings();
    AllocFatSector();
    AllocStreamSector();
}

void WriteStreamBytes(const void* bytes, uint32_t count)
{
    CompoundWriterState* w = &CompoundWriter;
    const uint8_t* source = (const uint8_t*)bytes;
    while (count > COMPOUND_SECTOR_SIZE - w->bufferPosition) {
        uint32_t fits = COMPOUND_SECTOR_SIZE - w->bufferPosition;
        memcpy(w->buffer + w->bufferPosition, source, fits);
        source += fits;
        count -= fits;
        FlushStreamSector();
        AllocStreamSector();
    }
    memcpy(w->buffer + w->bufferPosition, source, count);
    w->bufferPosition += count;
}

void WriteStreamU8(uint8_t value)
{
    WriteStreamBytes(&value, 1);
}

void WriteStreamU16(uint16_t value)
{
    uint8_t bytes[2] = {(uint8_t)value, (uint8_t)(value >> 8)};
    WriteStreamBytes(bytes, 2);
}

void WriteStreamU32(uint32_t value)
{
    uint8_t bytes[4];
    StoreU32(bytes, value);
    WriteStreamBytes(bytes, 4);
}

void WriteStreamZeros(uint32_t count)
{
    static const uint8_t zeros[COMPOUND_SECTOR_SIZE] = {0};
    while (count > 0) {
        uint32_t n = count < sizeof zeros ? count : (uint32_t)sizeof zeros;
        WriteStreamBytes(zeros, n);
        count -= n;
    }
}

uint32_t GetStreamOffset()
{
    const CompoundWriterState* w = &CompoundWriter;
    return (w->streamSectorCount - 1) * COMPOUND_SECTOR_SIZE + w->bufferPosition;
}

uint32_t GetStreamFileOffset()
{
    const CompoundWriterState* w = &CompoundWriter;
    // A full buffer is written out only with the next byte, which goes to the
    // following stream sector, not to the sector physically next.
    if (w->bufferPosition == COMPOUND_SECTOR_SIZE) return SectorOffset(FollowingStreamSector(w->streamSector));
    return SectorOffset(w->streamSector) + w->bufferPosition;
}

// Puts count bytes at offset `at` of stream sector `sector`: into the buffer
// when it is the current one, else into the file.
static void PatchStreamSector(uint32_t sector, uint32_t at, const uint8_t* bytes, uint32_t count)
{
    CompoundWriterState* w = &CompoundWriter;
    if (sector == w->streamSector) {
        memcpy(w->buffer + at, bytes, count);
    } else {
        WriteBytesAt(SectorOffset(sector) + at, bytes, count);
    }
}

int PatchStreamU32(uint32_t value, uint32_t fileOffset)
{
    const CompoundWriterState* w = &CompoundWriter;
    if (fileOffset < COMPOUND_SECTOR_SIZE) return 0;   // the header
    uint32_t sector = fileOffset / COMPOUND_SECTOR_SIZE - 1, at = fileOffset % COMPOUND_SECTOR_SIZE;
    if (!IsWrittenStreamSector(sector)) return 0;
    uint32_t first = COMPOUND_SECTOR_SIZE - at < 4 ? COMPOUND_SECTOR_SIZE - at : 4;
    // The field's last byte must already be written: in an earlier sector, or
    // within the buffer of the current one.
    uint32_t lastSector = sector, lastEnd = at + 4;
    if (first < 4) {
        lastSector = FollowingStreamSector(sector);
        lastEnd = 4 - first;
        if (!IsWrittenStreamSector(lastSector)) return 0;
    }
    if (lastSector == w->streamSector && lastEnd > w->bufferPosition) return 0;

    uint8_t bytes[4];
    StoreU32(bytes, value);
    PatchStreamSector(sector, at, bytes, first);
    if (first < 4) PatchStreamSector(lastSector, 0, bytes + first, 4 - first);
    return 1;
}

int FinishCompoundStream()
{
    CompoundWriterState* w = &CompoundWriter;
    memset(w->buffer + w->bufferPosition, 0, COMPOUND_SECTOR_SIZE - w->bufferPosition);
    w->bufferPosition = COMPOUND_SECTOR_SIZE;
    FlushStreamSector();
    while (w->streamSectorCount < MINIMUM_STREAM_SECTORS) {
        AllocStreamSector();
        memset(w->buffer, 0, COMPOUND_SECTOR_SIZE);
        w->bufferPosition = COMPOUND_SECTOR_SIZE;
        FlushStreamSector();
    }
    SetCurrentFatEntry(COMPOUND_END_OF_CHAIN);
    WriteU32At(STREAM_SIZE_OFFSET, w->streamSectorCount * COMPOUND_SECTOR_SIZE);
    FreePictureStore();
    FreeWriterStrings();
    ExternSheetRanges.count = 0;
    if (w->failed) {
        ShowMessage(IDS_OUTPUT_WRITE_FAILED, MB_OK);
        return 0;
    }
    return 1;
}
