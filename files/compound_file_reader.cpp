// The compound-file reader: finds the workbook stream of a container and
// delivers its bytes in stream order (OpenWorkbookStream, ReadStreamBytes).
// Nothing taken from the file is trusted: every sector number is checked
// against the file's length before it is read, every chain the stream needs is
// walked to its end once when the stream is opened, and a chain longer than
// the sectors it may use has looped. Nothing is allocated.
#include "files/files.h"
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/byte_order.h"

#include <string.h>

CompoundReaderState CompoundReader;

enum {
    FAT_ENTRIES = 128,                  // u32 entries per FAT or mini-FAT sector
    DIFAT_SECTOR_ENTRIES = 127,         // FAT sector numbers per DIFAT sector; the last word links on
    DIRECTORY_ENTRY_SIZE = 128,
    ENTRIES_PER_SECTOR = 4,
    MINI_SECTORS_PER_SECTOR = 8,
    COMPARED_NAME_BYTES = 32,           // directory names are compared up to this many bytes
};

// Sector numbers above this are marks, never sectors.
static const uint32_t LAST_SECTOR_NUMBER = 0xFFFFFFF9;

static const uint8_t CompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// The kinds of chain the reader walks, each with its successor and its test
// of a link (see ChainKinds).
enum ChainKind { CHAIN_FAT = 0, CHAIN_MINI_FAT = 1 };

static uint64_t SectorOffset(uint32_t sector)
{
    return ((uint64_t)sector + 1) * COMPOUND_SECTOR_SIZE;
}

// Reads up to count bytes at a file offset: the number the file gave (0 on any error).
static uint32_t ReadBytesAt(uint64_t offset, void* buffer, uint32_t count)
{
    LARGE_INTEGER to;
    to.QuadPart = (LONGLONG)offset;
    DWORD read = 0;
    if (!SetFilePointerEx(CompoundReader.file, to, NULL, FILE_BEGIN)) return 0;
    if (!ReadFile(CompoundReader.file, buffer, count, &read, NULL)) return 0;
    return read;
}

// The u32 at a file offset through a slot of the block cache: 1; 0 when the
// file does not hold those four bytes.
static int ReadFatWord(uint64_t offset, int slot, uint32_t* word)
{
    CompoundBlockCache* cache = &CompoundReader.fatCache[slot];
    uint64_t base = offset - offset % COMPOUND_SECTOR_SIZE;
    if (!cache->valid || cache->offset != base) {
        cache->validBytes = ReadBytesAt(base, cache->block, COMPOUND_SECTOR_SIZE);
        cache->offset = base;
        cache->valid = 1;
    }
    uint32_t at = (uint32_t)(offset % COMPOUND_SECTOR_SIZE);
    if (at + 4 > cache->validBytes) return 0;
    *word = LoadU32(cache->block + at);
    return 1;
}

static uint32_t ReadHeaderU32(uint32_t offset)
{
    uint32_t word;
    return ReadFatWord(offset, 0, &word) ? word : COMPOUND_FREE_SECTOR;
}

static int IsFileSector(uint32_t sector)
{
    return sector < CompoundReader.fileSectors;
}

// A mini sector of the stream must have a mini-FAT entry and lie in the mini stream.
static int IsMiniSector(uint32_t mini)
{
    const CompoundReaderState* r = &CompoundReader;
    return (uint64_t)mini < (uint64_t)r->miniFatSectors * FAT_ENTRIES &&
           mini / MINI_SECTORS_PER_SECTOR < r->miniStreamSectors;
}

static uint32_t NextFatSector(uint32_t sector);
static uint32_t NextMiniFatSector(uint32_t mini);

static const struct {
    uint32_t (*next)(uint32_t);     // the successor of a link; COMPOUND_FREE_SECTOR when unreadable
    int (*valid)(uint32_t);         // 1 when a link may be followed
} ChainKinds[] = {
    // next               valid
    {NextFatSector,       IsFileSector},    // CHAIN_FAT
    {NextMiniFatSector,   IsMiniSector},    // CHAIN_MINI_FAT
};
static_assert(sizeof ChainKinds / sizeof ChainKinds[0] == CHAIN_MINI_FAT + 1, "one row per ChainKind");

// Moves *cursor to position `index` of the chain that starts at `first`,
// walking on from where the cursor stands when it is not past `index`: 1; 0
// with the cursor unchanged when the chain breaks before it gets there.
static int SeekChain(CompoundChainCursor* cursor, uint32_t first, uint32_t index, ChainKind kind)
{
    uint32_t sector = first, at = 0;
    if (cursor->index >= 0 && (uint32_t)cursor->index <= index) {
        sector = cursor->sector;
        at = (uint32_t)cursor->index;
    } else if (!ChainKinds[kind].valid(sector)) {
        return 0;
    }
    for (; at < index; at++) {
        sector = ChainKinds[kind].next(sector);
        if (!ChainKinds[kind].valid(sector)) return 0;
    }
    cursor->index = (int32_t)index;
    cursor->sector = sector;
    return 1;
}

// The number of the j-th FAT sector, from the header or a DIFAT sector;
// COMPOUND_FREE_SECTOR when the file does not name one.
static uint32_t FindFatSector(uint32_t j)
{
    CompoundReaderState* r = &CompoundReader;
    uint32_t fat;
    if (j < COMPOUND_HEADER_DIFAT_ENTRIES) {
        fat = ReadHeaderU32(0x4C + 4 * j);
    } else {
        uint32_t beyond = j - COMPOUND_HEADER_DIFAT_ENTRIES;
        if (beyond / DIFAT_SECTOR_ENTRIES >= r->difatCount) return COMPOUND_FREE_SECTOR;
        uint32_t difat = r->difatSectors[beyond / DIFAT_SECTOR_ENTRIES];
        if (!ReadFatWord(SectorOffset(difat) + 4 * (beyond % DIFAT_SECTOR_ENTRIES), 0, &fat)) {
            return COMPOUND_FREE_SECTOR;
        }
    }
    return IsFileSector(fat) ? fat : COMPOUND_FREE_SECTOR;
}

// The successor of a sector through the FAT.
static uint32_t NextFatSector(uint32_t sector)
{
    uint32_t fat = FindFatSector(sector / FAT_ENTRIES), next;
    if (fat == COMPOUND_FREE_SECTOR) return COMPOUND_FREE_SECTOR;
    if (!ReadFatWord(SectorOffset(fat) + 4 * (sector % FAT_ENTRIES), 1, &next)) return COMPOUND_FREE_SECTOR;
    return next;
}

// The successor of a mini sector through the mini FAT.
static uint32_t NextMiniFatSector(uint32_t mini)
{
    CompoundReaderState* r = &CompoundReader;
    uint32_t next;
    if (!SeekChain(&r->miniFatAt, r->miniFatStart, mini / FAT_ENTRIES, CHAIN_FAT)) return COMPOUND_FREE_SECTOR;
    if (!ReadFatWord(SectorOffset(r->miniFatAt.sector) + 4 * (mini % FAT_ENTRIES), 1, &next)) {
        return COMPOUND_FREE_SECTOR;
    }
    return next;
}

// Lists the DIFAT sectors that name the FAT sectors of the file's sectors
// beyond the header's 109, starting at `first`, at most `count` of them. The
// list stops at the first link that leaves the file or comes back to a sector
// already listed; FAT sectors it does not reach are not found. 0 when the file
// would need more than the list holds.
static int LoadDifatSectors(uint32_t first, uint32_t count)
{
    CompoundReaderState* r = &CompoundReader;
    uint32_t fatSectors = (r->fileSectors + FAT_ENTRIES - 1) / FAT_ENTRIES, needed = 0;
    if (fatSectors > COMPOUND_HEADER_DIFAT_ENTRIES) {
        needed = (fatSectors - COMPOUND_HEADER_DIFAT_ENTRIES + DIFAT_SECTOR_ENTRIES - 1) / DIFAT_SECTOR_ENTRIES;
    }
    if (count > needed) count = needed;
    if (count > COMPOUND_MAX_DIFAT_SECTORS) return 0;
    r->difatCount = 0;
    for (uint32_t sector = first; r->difatCount < count;) {
        if (!IsFileSector(sector)) break;
        for (uint32_t k = 0; k < r->difatCount; k++) {
            if (r->difatSectors[k] == sector) return 1;
        }
        r->difatSectors[r->difatCount++] = sector;
        if (!ReadFatWord(SectorOffset(sector) + 4 * DIFAT_SECTOR_ENTRIES, 0, &sector)) break;
    }
    return 1;
}

// Walks a whole chain: 1 with its number of links in *length; 0 when a link is
// not valid for its kind or the chain runs past `limit` links (it has looped).
static int MeasureChain(uint32_t first, ChainKind kind, uint32_t limit, uint32_t* length)
{
    uint32_t count = 0;
    for (uint32_t link = first; link != COMPOUND_END_OF_CHAIN; link = ChainKinds[kind].next(link)) {
        if (!ChainKinds[kind].valid(link) || count == limit) return 0;
        count++;
    }
    *length = count;
    return 1;
}

// Searches the whole directory for an entry named `name` (its byte length with
// the terminating zero): 1 with the entry copied and the root entry's start
// sector; 0 when there is none or the directory chain is damaged.
static int FindStreamEntry(const WCHAR* name, uint32_t byteLength, uint8_t entry[DIRECTORY_ENTRY_SIZE],
                           uint32_t* rootStart)
{
    uint8_t block[COMPOUND_SECTOR_SIZE];
    uint32_t sector = ReadHeaderU32(0x30);
    for (uint32_t walked = 0; sector != COMPOUND_END_OF_CHAIN; walked++) {
        if (!IsFileSector(sector) || walked == CompoundReader.fileSectors) return 0;
        if (ReadBytesAt(SectorOffset(sector), block, sizeof block) != sizeof block) return 0;
        if (walked == 0) *rootStart = LoadU32(block + 0x74);
        for (int i = 0; i < ENTRIES_PER_SECTOR; i++) {
            const uint8_t* candidate = block + DIRECTORY_ENTRY_SIZE * i;
            uint32_t length = LoadU16(candidate + 0x40);
            if (length > COMPARED_NAME_BYTES) length = COMPARED_NAME_BYTES;
            if (length == byteLength && memcmp(candidate, name, length) == 0) {
                memcpy(entry, candidate, DIRECTORY_ENTRY_SIZE);
                return 1;
            }
        }
        sector = NextFatSector(sector);
    }
    return 0;
}

// Stands at byte 0 of the stream of a directory entry: 1; 0 when a chain the
// stream needs is damaged or too short for its size.
static int UseStreamEntry(const uint8_t* entry, uint32_t rootStart)
{
    CompoundReaderState* r = &CompoundReader;
    uint32_t start = LoadU32(entry + 0x74), length = 0;
    r->size = LoadU32(entry + 0x78);
    r->position = 0;
    r->sectorAt.index = -1;
    r->miniAt.index = -1;
    r->miniFatAt.index = -1;
    if (r->size >= COMPOUND_MINI_STREAM_CUTOFF) {
        r->mini = 0;
        r->startSector = start;
        return MeasureChain(start, CHAIN_FAT, r->fileSectors, &length) &&
               (uint64_t)length * COMPOUND_SECTOR_SIZE >= r->size;
    }
    r->mini = 1;
    r->startSector = rootStart;
    r->firstMiniSector = start;
    r->miniFatSectors = 0;
    r->miniStreamSectors = 0;
    if (r->size == 0) return 1;
    uint64_t miniEntries;
    if (!MeasureChain(rootStart, CHAIN_FAT, r->fileSectors, &r->miniStreamSectors)) return 0;
    if (!MeasureChain(r->miniFatStart, CHAIN_FAT, r->fileSectors, &r->miniFatSectors)) return 0;
    miniEntries = (uint64_t)r->miniFatSectors * FAT_ENTRIES;
    if (!MeasureChain(start, CHAIN_MINI_FAT, miniEntries > UINT32_MAX ? UINT32_MAX : (uint32_t)miniEntries,
                      &length)) {
        return 0;
    }
    return (uint64_t)length * COMPOUND_MINI_SECTOR_SIZE >= r->size;
}

int OpenWorkbookStream(HANDLE file)
{
    static const struct {
        const WCHAR* name;
        uint32_t byteLength;    // with the terminating zero
    } names[] = {
        {L"Workbook", 18},
        {L"Book", 10},
    };
    CompoundReaderState* r = &CompoundReader;
    memset(r, 0, sizeof *r);
    r->file = file;
    r->sectorAt.index = -1;
    r->miniAt.index = -1;
    r->miniFatAt.index = -1;

    LARGE_INTEGER fileSize;
    if (!GetFileSizeEx(file, &fileSize) || fileSize.QuadPart <= COMPOUND_SECTOR_SIZE) return 0;
    uint64_t sectors = ((uint64_t)fileSize.QuadPart - 1) / COMPOUND_SECTOR_SIZE;   // a short last one counts
    r->fileSectors = sectors > LAST_SECTOR_NUMBER ? LAST_SECTOR_NUMBER + 1 : (uint32_t)sectors;

    // Only the sector sizes this reader is built for are read; a container of
    // other sizes is not taken for one of these.
    uint32_t word;
    if (!ReadFatWord(0, 0, &word)) return 0;
    const uint8_t* header = r->fatCache[0].block;
    if (r->fatCache[0].validBytes < COMPOUND_SECTOR_SIZE || memcmp(header, CompoundSignature, 8) != 0 ||
        LoadU16(header + 0x1E) != 9 || LoadU16(header + 0x20) != 6) {
        return 0;
    }
    r->miniFatStart = LoadU32(header + 0x3C);
    if (!LoadDifatSectors(LoadU32(header + 0x44), LoadU32(header + 0x48))) return 0;

    for (const auto& wanted : names) {
        uint8_t entry[DIRECTORY_ENTRY_SIZE];
        uint32_t rootStart = COMPOUND_END_OF_CHAIN;
        if (FindStreamEntry(wanted.name, wanted.byteLength, entry, &rootStart) && UseStreamEntry(entry, rootStart)) {
            return 1;
        }
    }
    r->size = 0;
    r->position = 0;
    return 0;
}

// Brings the sector at position `index` of the stream's chain (of the mini
// stream's chain for a mini stream) into the sector buffer: 1; 0 when the
// chain or the file breaks off first.
static int LoadChainSector(uint32_t index)
{
    CompoundReaderState* r = &CompoundReader;
    if (r->sectorAt.index >= 0 && (uint32_t)r->sectorAt.index == index) return 1;
    CompoundChainCursor cursor = r->sectorAt;
    if (!SeekChain(&cursor, r->startSector, index, CHAIN_FAT)) return 0;
    r->sectorAt.index = -1;
    r->sectorBytes = ReadBytesAt(SectorOffset(cursor.sector), r->sector, COMPOUND_SECTOR_SIZE);
    if (r->sectorBytes == 0) return 0;
    r->sectorAt = cursor;
    return 1;
}

// Brings mini sector `index` of the stream into the mini buffer: 1; 0 when the
// chain or the file breaks off first.
static int LoadMiniSector(uint32_t index)
{
    CompoundReaderState* r = &CompoundReader;
    if (r->miniAt.index >= 0 && (uint32_t)r->miniAt.index == index) return 1;
    CompoundChainCursor cursor = r->miniAt;
    if (!SeekChain(&cursor, r->firstMiniSector, index, CHAIN_MINI_FAT)) return 0;
    r->miniAt.index = -1;
    if (!LoadChainSector(cursor.sector / MINI_SECTORS_PER_SECTOR)) return 0;
    uint32_t at = cursor.sector % MINI_SECTORS_PER_SECTOR * COMPOUND_MINI_SECTOR_SIZE;
    if (r->sectorBytes <= at) return 0;
    r->miniBytes = r->sectorBytes - at < COMPOUND_MINI_SECTOR_SIZE ? r->sectorBytes - at : COMPOUND_MINI_SECTOR_SIZE;
    memcpy(r->miniSector, r->sector + at, r->miniBytes);
    r->miniAt = cursor;
    return 1;
}

uint32_t ReadStreamBytes(void* buffer, uint32_t count)
{
    CompoundReaderState* r = &CompoundReader;
    uint8_t* out = (uint8_t*)buffer;
    uint32_t done = 0;
    while (done < count && r->position < r->size) {
        const uint8_t* source;
        uint32_t available;
        if (r->mini) {
            uint32_t at = r->position % COMPOUND_MINI_SECTOR_SIZE;
            if (!LoadMiniSector(r->position / COMPOUND_MINI_SECTOR_SIZE) || at >= r->miniBytes) break;
            source = r->miniSector + at;
            available = r->miniBytes - at;
        } else {
            uint32_t at = r->position % COMPOUND_SECTOR_SIZE;
            if (!LoadChainSector(r->position / COMPOUND_SECTOR_SIZE) || at >= r->sectorBytes) break;
            source = r->sector + at;
            available = r->sectorBytes - at;
        }
        uint32_t n = count - done;
        if (n > available) n = available;
        if (n > r->size - r->position) n = r->size - r->position;
        memcpy(out + done, source, n);
        done += n;
        r->position += n;
    }
    // What the file does not hold ends the stream, so that later reads stop too.
    if (done < count && r->position < r->size) r->size = r->position;
    return done;
}
