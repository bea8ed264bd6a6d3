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

// ---------------------------------------------------------------------------
// Formula tokens: the BIFF token format, the text of a token string and the
// formula compiler. Formulas live as text in the model; tokens exist only
// inside files and in the round trips that bring a text into canonical form.
// ---------------------------------------------------------------------------

// Token ids in their reference-class form. The ids 0x20 to 0x3F also stand
// 0x20 higher in the value class and 0x40 higher in the array class.
enum FormulaTokenId : uint8_t {
    tExp = 0x01, tTbl = 0x02,
    tAdd = 0x03, tSub = 0x04, tMul = 0x05, tDiv = 0x06, tPower = 0x07, tConcat = 0x08,
    tLT = 0x09, tLE = 0x0A, tEQ = 0x0B, tGE = 0x0C, tGT = 0x0D, tNE = 0x0E,
    tIsect = 0x0F, tUnion = 0x10, tRange = 0x11,
    tUplus = 0x12, tUminus = 0x13, tPercent = 0x14, tParen = 0x15, tMissArg = 0x16,
    tStr = 0x17, tExtended = 0x18, tAttr = 0x19, tErr = 0x1C, tBool = 0x1D, tInt = 0x1E, tNum = 0x1F,
    tArray = 0x20, tFunc = 0x21, tFuncVar = 0x22, tName = 0x23, tRef = 0x24, tArea = 0x25,
    tMemArea = 0x26, tMemErr = 0x27, tMemNoMem = 0x28, tMemFunc = 0x29,
    tRefErr = 0x2A, tAreaErr = 0x2B, tRefN = 0x2C, tAreaN = 0x2D, tMemAreaN = 0x2E, tMemNoMemN = 0x2F,
    tNameX = 0x39, tRef3d = 0x3A, tArea3d = 0x3B, tRefErr3d = 0x3C, tAreaErr3d = 0x3D,
};
constexpr int TOKEN_VALUE_CLASS = 0x20;
constexpr int TOKEN_ARRAY_CLASS = 0x40;
// Attribute bits of tAttr.
enum TokenAttribute : uint8_t { ATTR_VOLATILE = 0x01, ATTR_CHOOSE = 0x04, ATTR_SUM = 0x10 };
// The function number of a tFuncVar that calls the name pushed before its arguments.
enum { TOKEN_NAMED_CALL = 0x00FF };

// The versions and targets a token string is written for.
enum FormulaVersion { FORMULA_BIFF5 = 7, FORMULA_BIFF8 = 8 };
enum FormulaTarget { TARGET_POCKET = 1, TARGET_WORKBOOK = 2 };
// The three layouts of a token string; Pocket Excel has BIFF5 sizes with BIFF8 strings.
enum TokenLayout { LAYOUT_BIFF8 = 0, LAYOUT_BIFF5 = 1, LAYOUT_POCKET = 2 };

// The layout of tokens of the version (7 or 8) written for the target.
TokenLayout GetTokenLayout(int version, int target);
// The reference-class id of a token id (ids below 0x20 and above 0x7F unchanged).
uint8_t TokenBaseId(uint8_t id);
// The byte size of the token at offset, id included; 0 when it would run
// past length. Unknown ids count one byte, as the reference-class tArray does.
int FormulaTokenSize(const uint8_t* tokens, int offset, int length, TokenLayout layout);
// The BIFF error byte of an ErrorCode (#N/A's for a code outside 0 to 6), and
// the ErrorCode of a byte (ERR_NA for a byte that names no error).
uint8_t ErrorCodeToTokenByte(int code);
int TokenByteToErrorCode(uint8_t byte);
// The EXTERNSHEET index that this program's writers give sheet `sheet` of the
// current workbook, or for the requests -1 (the add-in entry), -2 (the entry
// of the sheet-level names) and -3 (the last entry, for a reference written
// with "!" and no sheet name).
int GetExternSheetIndex(int version, int sheet);
// 1 when a tFunc or tFuncVar of the token string calls one of the function
// numbers; 0 otherwise (the walk ends at a token cut off by the length).
int HasVolatileCall(const uint8_t* tokens, int length, const uint16_t* functions, int count, TokenLayout layout);

// The operand class wanted of a compiled span.
enum OperandClass : char { CLASS_REFERENCE = 'R', CLASS_VALUE = 'V', CLASS_ARRAY = 'A' };
enum CompileReferenceMode { COMPILE_ABSOLUTE_REFS = 0, COMPILE_RELATIVE_REFS = 1 };
enum CompileArrayFlag { COMPILE_CELL_FORMULA = 0, COMPILE_ARRAY_FORMULA = 1 };
// Compiles formula text (a leading "=" optional) of sheet `sheet` (-1 for
// workbook-level text) into tokens of the version for the target, the values
// of constant arrays going to the data buffer. 1 with both lengths set; 0
// with both lengths 0 when the tokens or the data would not fit the
// FORMULA_TOKEN_CAPACITY and FORMULA_EXTRA_CAPACITY bytes that every caller
// provides, a string is longer than its count can say, or the text nests too
// deeply. Reports nothing: the text was checked on entry. (The model's form,
// with the model's sheet indexes in 3-D references, is declared with the
// model's records.)
int CompileFormula(int sheet, const WCHAR* text, int version, OperandClass operandClass, int target,
                   uint16_t* tokenLength, uint8_t* tokens, uint16_t* dataLength, uint8_t* data,
                   CompileReferenceMode relative, CompileArrayFlag array);

// Where tokens being turned into text come from: a file reads 3-D references
// through the file's EXTERNSHEET table, the compiler's through its own numbering.
enum FormulaTokenSource { TOKENS_FROM_COMPILER = 0, TOKENS_FROM_FILE = 1 };
// UTF-16 units of a formula text, "=" and terminator included, and the
// operands that may wait for their operator at once.
enum { FORMULA_TEXT_CAPACITY = 1024, FORMULA_OPERAND_LIMIT = 50 };
// The text ("=" first) of a token string whose constant-array data follows
// its `length` token bytes, `available` bytes being readable at tokens in
// all. Relative tokens are offsets from the base cell. The text lives in one
// buffer that the next call overwrites. Never fails: unknown tokens give no
// text, and a string that is cut off, lacks operands or would overflow the
// text or the operand limit gives the text of #N/A.
const WCHAR* FormulaFromTokens(const uint8_t* tokens, uint16_t length, int available, uint16_t baseRow,
                               uint8_t baseColumn, int version, FormulaTokenSource source);
// Writes the name of sheet `sheet` of the current workbook at buffer[position]
// (in apostrophes, inner ones doubled, when a formula needs them; "#REF!"
// for 0xFFFF or any index that names no sheet); the position after it, or -1
// when it would not fit in capacity units (the buffer then holds a part of it).
int AppendSheetName(WCHAR* buffer, int capacity, int position, int sheet);
// Writes defined name `name` (0-based) of the current workbook, a sheet-level
// name after its sheet's name and "!"; the position after it, or -1 when it
// would not fit or there is no such name.
int AppendDefinedName(WCHAR* buffer, int capacity, int position, int name);

// One SUPBOOK record of the file being read.
struct SupportingBook {
    uint16_t firstWord;     // the number of sheets
    uint16_t restLength;    // bytes at rest
    uint8_t* rest;          // the body after the first word; 01 3A marks the add-in entry
};
// What the workbook reader has read of the BIFF8 external-reference tables,
// for the 3-D references and external names of tokens from the file. The
// reader points these at its scratch copies for the length of a load and
// clears them afterwards; nothing here is owned.
struct FileExternReferenceRecord {
    const uint8_t* externSheets;            // the EXTERNSHEET body: u16 count, 6-byte entries
    int32_t externSheetsLength;             // bytes
    const SupportingBook* supportingBooks;
    int32_t supportingBookCount;
};
extern FileExternReferenceRecord FileExternReferences;

// ---------------------------------------------------------------------------
// Delimited text: comma- and tab-separated files, and the byte and
// character routines that other readers and writers share
// ---------------------------------------------------------------------------

// The two delimited types, numbered as the Save As types number them.
enum DelimitedTextType { DELIMITED_CSV = 0, DELIMITED_TAB = 5 };
enum TextQuoteState { TEXT_OUTSIDE_QUOTES = 0, TEXT_INSIDE_QUOTES = 1 };

// Reads the open file into the active sheet of the current workbook, then makes
// sheet 0 active and clears the modified flag; 1, or 0 after "Invalid data in
// input file" or the out-of-memory box, the cells read before staying.
int ImportDelimitedText(HANDLE file, int type);
// Reads one ANSI character as one UTF-16 unit: CR LF and a lone CR give CR, a
// lone LF gives CR outside quotes; 1, or 0 at the end of the file.
int ReadTextChar(HANDLE file, WCHAR* out, TextQuoteState quotes);
// Writes the active sheet of the current workbook as delimited text; nothing
// for a sheet without cells or one that is no grid. Reports nothing.
void WriteDelimitedText(HANDLE file, int type);
// Write 1, 2 or 8 bytes (little-endian) at the file's position; 1, or 0 when
// the system refused (nothing is shown).
int WriteFileByte(HANDLE file, uint8_t value);
int WriteFileU16(HANDLE file, uint16_t value);
int WriteFileDouble(HANDLE file, double value);
// Appends a copy of text as the cell at (row, column) of the current
// workbook's active sheet; 1, or 0 after the out-of-memory box.
int AppendCellText(const WCHAR* text, int row, int column, uint16_t xf);
// The same, taking ownership of text (freed on failure). Readers deliver cells
// in row and column order, which makes this an append; a cell out of order is
// put in its sorted place, and one at an existing position replaces that
// cell's text and format.
int AppendLoadedCell(WCHAR* text, int row, int column, uint16_t xf);
