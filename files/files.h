// What the other folders call in the file subsystem, one section per topic.
#pragma once

#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/services.h"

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
// Starts the stream: the first FAT sector and the first stream sector; the
// picture store and the writer's shared strings start empty.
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
// Pads the stream to at least 4096 bytes, closes its chain and writes its size,
// and frees the picture store, the shared strings and the table of sheet
// ranges of the save: 1; 0 after the message
// box when a seek or write of the save failed.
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
int TokenByteToErrorCode(uint8_t tokenByte);
// The EXTERNSHEET index that this program's writers give sheet `sheet` of the
// current workbook, or for the requests -1 (the add-in entry), -2 (the entry
// of the sheet-level names) and -3 (the last entry, for a reference written
// with "!" and no sheet name).
int GetExternSheetIndex(int version, int sheet);
// The ranges of sheets ("Sheet1:Sheet3!A1") that the formulas of the workbook
// being saved name. Each has a BIFF8 EXTERNSHEET entry of its own after the
// entries GetExternSheetIndex numbers, in the order first met.
enum { EXTERN_SHEET_RANGE_LIMIT = 256 };
struct ExternSheetRangeTable {
    int32_t count;
    uint16_t first[EXTERN_SHEET_RANGE_LIMIT];
    uint16_t last[EXTERN_SHEET_RANGE_LIMIT];
};
extern ExternSheetRangeTable ExternSheetRanges;
// The BIFF8 EXTERNSHEET index of the range of sheets first to last of the
// current workbook, added to ExternSheetRanges when new; -1 when the table is full.
int GetExternSheetRangeIndex(int first, int last);
// The index of the first range entry: the one after the entries of the sheets,
// the sheet-level names and the last entry that GetExternSheetIndex numbers.
int FirstExternSheetRangeIndex();
// 1 when a tFunc or tFuncVar of the token string calls one of the function
// numbers; 0 otherwise (the walk ends at a token cut off by the length).
int HasVolatileCall(const uint8_t* tokens, int length, const uint16_t* functions, int count, TokenLayout layout);

// The operand class wanted of a compiled span.
enum OperandClass : char { CLASS_REFERENCE = 'R', CLASS_VALUE = 'V', CLASS_ARRAY = 'A' };
enum CompileReferenceMode { COMPILE_ABSOLUTE_REFS = 0, COMPILE_RELATIVE_REFS = 1 };
enum CompileArrayFlag { COMPILE_CELL_FORMULA = 0, COMPILE_ARRAY_FORMULA = 1 };
// Sizes of the buffers the callers of the token compiler pass, in bytes.
enum { FORMULA_TOKEN_CAPACITY = 1024, FORMULA_EXTRA_CAPACITY = 1024 };
// Compiles the formula or reference text of a cell of the sheet into BIFF8
// tokens, with the model's sheet indexes in 3-D references; the token length,
// or 0 when the text does not compile or does not fit.
uint16_t CompileFormula(int sheet, const WCHAR* text, uint8_t* tokens, int tokenCapacity, uint8_t* extra,
                        int extraCapacity);
// The model's services of the token compiler, which start-up installs with
// InstallCompilerServices.
extern const CompilerServiceTable TokenCompilerServices;

// Compiles formula text (a leading "=" optional) of sheet `sheet` (-1 for
// workbook-level text) into tokens of the version for the target, the values
// of constant arrays going to the data buffer. 1 with both lengths set; 0
// with both lengths 0 when the tokens or the data would not fit the
// FORMULA_TOKEN_CAPACITY and FORMULA_EXTRA_CAPACITY bytes that every caller
// provides, a string is longer than its count can say, the text nests too
// deeply or the expression ends before the text does. Calls of names and of
// functions the catalogue lacks that the workbook lists as add-in names keep
// their arguments. Reports nothing: the text was checked on entry.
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
    uint8_t* rest;          // the body after the first word; 01 3A marks the add-in entry,
                            // 01 04 this workbook; any other form another workbook
    int32_t firstName;      // index in the workbook's add-in list of this book's first EXTERNNAME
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
// Reads one character of an ANSI text file at the file's position as one UTF-16
// unit, a double-byte character whole: CR LF and a lone CR give CR (the byte
// after a lone CR stays unread), a lone LF gives LF inside quotes and CR
// outside, a NUL or bytes that form no character "?". 1, or 0 at the end of
// the file or when the read fails. The position is the file's own, so reads
// may be mixed with moves of it.
int ReadTextChar(HANDLE file, WCHAR* out, TextQuoteState quotes);

// Reads the open file into the active sheet of the current workbook, then makes
// sheet 0 active and clears the modified flag; 1, or 0 after "Invalid data in
// input file" or the out-of-memory box, the cells read before staying.
int ImportDelimitedText(HANDLE file, int type);
// Writes the active sheet of the current workbook as delimited text; nothing
// for a sheet without cells or one that is no grid. A number is written in its
// cell's format, or in a form that reads back as the same number. 1; 0 after
// the out-of-memory box when a cell's text could not be built, or after
// "Unable to write output file" when a write to the file failed.
int WriteDelimitedText(HANDLE file, int type);
// Write 1, 2 or 8 bytes (little-endian) at the file's position; 1, or 0 when
// the system refused (nothing is shown).
int WriteFileByte(HANDLE file, uint8_t value);
int WriteFileU16(HANDLE file, uint16_t value);
int WriteFileDouble(HANDLE file, double value);
// Cells that readers put into the active sheet of the current workbook, in
// its sorted place (a cell at a filled position replaces that one).
// Takes ownership of text (NULL = none; freed on failure); the cell is dirty.
// 1; 0 after the out-of-memory box or for a position outside the sheet.
int AppendLoadedCell(WCHAR* text, int row, int column, uint16_t xf);
// A blank cell of a file: kept only when its format is not the one its column
// gives empty cells anyway (or when it empties a cell already read there), so
// that blanks that show nothing cost nothing; while a blank budget runs, a
// formatted blank past it is left out. 1; 0 after the box.
int AppendLoadedBlank(int row, int column, uint16_t xf);
// The budget of a load's formatted blanks. A file may give every empty cell
// of a sheet a format of its own: two bytes of a MULBLANK each, while a kept
// cell costs tens of bytes. A load keeps FORMATTED_BLANK_FLOOR of them, and
// beyond that as many as four times the file's size pays for; the cells past
// that stay empty without their formats (the values, formulas and texts are
// all kept), and EndBlankBudget says so. Begin at the start of a load.
enum { FORMATTED_BLANK_FLOOR = 65536 };
void BeginBlankBudget(uint64_t fileBytes);
// Ends the budget: the number of formatted blanks left out (0: none).
int64_t EndBlankBudget();
// The bytes one kept formatted blank is reckoned at: the cell and its places
// in the sheet's cell vector, which may be doubling.
inline uint64_t FormattedBlankCost()
{
    return sizeof(Cell) + 3 * sizeof(void*);
}
// The same with a copy of text.
int AppendCellText(const WCHAR* text, int row, int column, uint16_t xf);
// The same with the cached value (its text passes to the cell, *value is left
// empty) and the state; a failure frees both.
int AppendLoadedValue(WCHAR* text, int row, int column, uint16_t xf, CellValue* value, CellState state);

// ---------------------------------------------------------------------------
// File types, Save and Save As
// ---------------------------------------------------------------------------

// The type of file a path names by its last four characters, in any case.
enum WorkbookFileType {
    FILE_CSV = 0, FILE_PXL = 1, FILE_XLS = 2, FILE_XLT = 3,
    FILE_BMP = 4, FILE_TXT = 5, FILE_UNKNOWN_TYPE = 6,
};
// The WorkbookFileType of a path: a full stop and "csv", "pxl", "xls", "xlt",
// "bmp" or "txt" at its end; FILE_UNKNOWN_TYPE for anything else.
int GetFileTypeFromExtension(const WCHAR* path);
// 1 when the file-name parts of the two paths (after their last backslash)
// are equal with A-Z folded; else 0.
int SameFileNamePart(const WCHAR* a, const WCHAR* b);

// The entries of the Save As dialog's file-type list, numbered from 1 as the
// dialog numbers them.
enum SaveAsEntry {
    SAVE_AS_EXCEL97 = 1, SAVE_AS_EXCEL95 = 2, SAVE_AS_POCKET = 3, SAVE_AS_CSV = 4,
    SAVE_AS_TEXT = 5, SAVE_AS_TEMPLATE = 6, SAVE_AS_BITMAP = 7, SAVE_AS_ENTRY_COUNT = 7,
};
enum SaveAsFlag { SAVE_PLAIN = 0, SAVE_FROM_SAVE_AS = 1 };
// Sets the current workbook's file kind, BIFF version and BOF fields for a
// save as the file type with the list entry chosen (a Pocket Excel workbook
// saved as Pocket Excel and a bitmap leave them unchanged).
void SetSaveFormatFields(int type, int entry);
// What SaveWorkbookToPath did: 1 written, 0 refused or failed, or it needs a
// name from the user first.
enum SaveResult { SAVE_FAILED = 0, SAVE_WRITTEN = 1, SAVE_NEEDS_NAME = 2 };
// Writes the current workbook to the path with the writer of its type (only
// the active sheet for text, after the user agreed). The file is written
// beside the target and takes its place only when every write and the close
// succeeded, so a failed save leaves the old file. SAVE_WRITTEN (1) with the
// modified flag cleared; SAVE_FAILED (0) when refused, cancelled or failed,
// after the message, with the old file and the modified flag as they were;
// SAVE_NEEDS_NAME, with nothing shown or written, for a name of no known type
// and for ".xlt" on a plain save: the caller asks the user for a name.
int SaveWorkbookToPath(const WCHAR* path, SaveAsFlag fromSaveAs);

// Test seam: when openTemporaryFile is set, the file a save writes into is
// opened through it (from its path, which exists and is empty) instead of
// being created for writing; a test hands back a handle whose writes fail,
// as on a full disk. NULL in the program.
struct SaveFileSeamRecord {
    HANDLE (*openTemporaryFile)(const WCHAR* path);
};
extern SaveFileSeamRecord SaveFileSeam;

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

// The most pixels a picture may have, whatever its file claims: 4096 x 4096,
// 48 MB at 24 bits.
enum { PICTURE_PIXEL_LIMIT = 16777216 };
// The byte size of a 24-bit core-header picture of width x height pixels in
// *size; 1, or 0 when a side is not 1 to 65535 or there are more pixels than
// PICTURE_PIXEL_LIMIT.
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
// with ids above 1 or never defined, segments that pass the data, a side of 0),
// and for a frame larger than PICTURE_PIXEL_LIMIT or than its data can code.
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
