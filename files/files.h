// What the other folders call in the file subsystem, one section per topic.
#pragma once

#include "../workbook/workbook.h"

// ---------------------------------------------------------------------------
// Compound files: the container of workbook files
// ---------------------------------------------------------------------------
// Sector n of a container starts at file offset (n + 1) * 512; the first 512
// bytes are the header. Streams under 4096 bytes live in 64-byte mini sectors.

enum CompoundSizes : uint32_t {
    COMPOUND_SECTOR_SIZE = 512,
    COMPOUND_MINI_SECTOR_SIZE = 64,
    COMPOUND_MINI_STREAM_CUTOFF = 4096,     // smaller streams live in the mini stream
    COMPOUND_HEADER_DIFAT_ENTRIES = 109,    // FAT sector numbers held by the header itself
    COMPOUND_MAX_DIFAT_SECTORS = 520,       // enough for a 4 GB container; larger ones are not read
};

// Sector numbers with a meaning of their own, as FAT entries and chain ends.
enum CompoundSectorMark : uint32_t {
    COMPOUND_DIFAT_SECTOR = 0xFFFFFFFC,     // the sector holds DIFAT entries
    COMPOUND_FAT_SECTOR = 0xFFFFFFFD,       // the sector holds FAT entries
    COMPOUND_END_OF_CHAIN = 0xFFFFFFFE,
    COMPOUND_FREE_SECTOR = 0xFFFFFFFF,      // also "no entry" in directory links
};

// One 512-byte block of the file kept for FAT-entry reads.
struct CompoundBlockCache {
    int32_t valid;              // 0 = nothing cached (clear it before reading another file)
    uint32_t validBytes;        // bytes of the block the file held; fewer at the end of the file
    uint64_t offset;            // file offset of the block, a multiple of 512
    uint8_t block[512];
};

// A place in a chain of sectors, so that reading on walks from there.
struct CompoundChainCursor {
    int32_t index;              // position in the chain; -1 = none
    uint32_t sector;            // the sector (or mini sector) at that position
};

// The one stream being read. Every sector number taken from the file has been
// checked against the file's length before it is used.
struct CompoundReaderState {
    HANDLE file;                // owned by the caller
    uint32_t size;              // stream bytes; lowered to where a damaged stream breaks off
    uint32_t startSector;       // first sector of the stream, or of the mini stream for a mini stream
    uint32_t position;          // offset of the next byte to deliver; add to it to skip bytes
    int32_t mini;               // 1 when the stream lives in the mini stream
    uint32_t firstMiniSector;   // of a mini stream
    CompoundChainCursor sectorAt;   // the sector now in `sector` (of the mini stream for a mini stream)
    uint32_t sectorBytes;       // bytes of `sector` that the file held
    uint8_t sector[512];
    CompoundChainCursor miniAt;     // the mini sector now in `miniSector`
    uint32_t miniBytes;         // bytes of `miniSector` that the file held
    uint8_t miniSector[64];
    CompoundBlockCache fatCache[2]; // 0 serves the header and DIFAT sectors, 1 the FAT and mini FAT
    uint32_t fileSectors;       // sectors the file holds, a short last one included
    uint32_t miniFatStart;      // first mini-FAT sector, from the header
    uint32_t miniFatSectors;    // length of the mini-FAT chain (known for a mini stream)
    uint32_t miniStreamSectors; // length of the mini stream's chain (known for a mini stream)
    CompoundChainCursor miniFatAt;  // the mini-FAT sector last looked up
    uint32_t difatCount;        // DIFAT sectors listed in difatSectors
    uint32_t difatSectors[COMPOUND_MAX_DIFAT_SECTORS];  // in chain order, each checked and distinct
};
extern CompoundReaderState CompoundReader;

// Finds the stream "Workbook", else "Book", in the open container `file` and
// stands at its byte 0: 1; 0 when neither is there or the container or the
// stream's chains are damaged (nothing is shown; the caller tells the user).
int OpenWorkbookStream(HANDLE file);
// Copies up to count bytes from the stream position into buffer and advances
// the position: the number copied, 0 at or past the end. A stream whose sectors
// are missing from the file ends where they begin.
uint32_t ReadStreamBytes(void* buffer, uint32_t count);

// The container being written: one stream, laid out as it is written. Stream
// sectors run on from sector 2; a FAT sector stands at position 2 of each later
// block of 128 sectors (after a DIFAT sector at 2 when the header's 109 FAT
// entries are used up), and one more may follow the last stream sector.
struct CompoundWriterState {
    HANDLE file;                // owned by the caller
    uint32_t bufferPosition;    // bytes in `buffer`, 0 to 512
    uint32_t fatSector;         // the FAT sector of the newest block
    uint32_t streamSector;      // the stream sector `buffer` belongs to
    uint32_t nextFreeSector;
    uint32_t fatSectorCount;
    uint32_t streamSectorCount;
    uint32_t difatSector;       // the newest DIFAT sector; COMPOUND_END_OF_CHAIN = none yet
    uint32_t difatSectorCount;
    int32_t failed;             // 1 once a seek or write failed or the file outgrew the format;
                                // later writes are dropped and the finish reports it
    uint8_t buffer[512];
    uint32_t boundSheetOffsets[256];    // file offset of each sheet's BOUNDSHEET stream position
};
extern CompoundWriterState CompoundWriter;

// Writes the header and the four directory entries of a new container into
// `file` (stream "Workbook" when version is 8, else "Book") and remembers the file.
void WriteCompoundHeader(HANDLE file, int version);
// Starts the stream: the first FAT sector and the first stream sector.
void BeginCompoundStream();
// One value appended to the stream, little-endian.
void WriteStreamU8(uint8_t value);
void WriteStreamU16(uint16_t value);
void WriteStreamU32(uint32_t value);
// Appends count bytes to the stream.
void WriteStreamBytes(const void* bytes, uint32_t count);
// Appends count zero bytes.
void WriteStreamZeros(uint32_t count);
// The number of stream bytes written so far.
uint32_t GetStreamOffset();
// The file offset that the next stream byte goes to, for PatchStreamU32.
uint32_t GetStreamFileOffset();
// Overwrites the four stream bytes written earlier at fileOffset (from
// GetStreamFileOffset) with value, following the stream across a sector end: 1;
// 0 with nothing written when those bytes are not stream bytes written so far.
int PatchStreamU32(uint32_t value, uint32_t fileOffset);
// Pads the stream to at least 4096 bytes, closes its chain and writes its size:
// 1; 0 after the message box when a seek or write of the save failed.
int FinishCompoundStream();
