// Pocket Excel workbooks (.pxl): ReadPxlWorkbook reads one into the current
// workbook and WritePxlWorkbook writes one. A record is its id byte, a fixed
// body and the parts whose sizes the counts in that body give; nothing else
// says where the next record starts, so the reader stops at the first id it
// does not know, and at a record out of its place (globals or worksheet). A
// record that means what a BIFF record means is handed, in its BIFF8 form, to
// the handler of the BIFF readers.
#include "files/workbook_file.h"
#include "files/files.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/number_formats.h"
#include "workbook/recalculation.h"
#include "workbook/services.h"
#include "workbook/byte_order.h"

#include <string.h>
#include <wchar.h>

#include "resources/resource_ids.h"

enum PxlRecordId : uint8_t {
    PXL_BLANK = 0x01, PXL_NUMBER = 0x03, PXL_LABEL = 0x04, PXL_BOOLERR = 0x05, PXL_FORMULA = 0x06,
    PXL_STRING = 0x07, PXL_ROW = 0x08, PXL_BOF = 0x09, PXL_EOF = 0x0A, PXL_NAME = 0x18, PXL_SELECTION = 0x1D,
    PXL_FORMAT = 0x1E, PXL_DEFAULTROWHEIGHT = 0x25, PXL_FILEPASS = 0x2F, PXL_FONT = 0x31, PXL_WINDOW1 = 0x3D,
    PXL_WINDOW2 = 0x3E, PXL_PANE = 0x41, PXL_CODEPAGE = 0x42, PXL_DEFCOLWIDTH = 0x55, PXL_COLINFO = 0x7D,
    PXL_BOUNDSHEET = 0x85, PXL_COUNTRY = 0x8C, PXL_SCL = 0xA0, PXL_XF = 0xE0,
};

enum {
    PXL_FIRST_USER_FORMAT = 233,    // file format index of the first FORMAT record
    PXL_BUILTIN_FORMAT_COUNT = 72,
    PXL_FIXED_BODY_CAPACITY = 22,   // the largest fixed body (XF)
    PXL_INPUT_CAPACITY = 65536,     // bytes asked of the system per read
    PXL_OUTPUT_CAPACITY = 4096,     // bytes gathered before a write
    PXL_FORMULA_CAPACITY = 0x20000, // token and constant-array bytes kept of one formula
    PXL_APPENDED_XF_OFFSET = 20,   // file XF n >= 1 is the workbook's XF n + 20
    PXL_AUTOMATIC_COLOUR = 0xFF,
    PXL_VERTICAL_BOTTOM = 2,
};

// Bits of the XF protection word, the ROW and COLINFO flags and the WINDOW2 flags.
enum { PXL_XF_LOCKED = 0x02, PXL_XF_HIDDEN = 0x04, PXL_XF_KEPT = 0x08, PXL_XF_WRAP = 0x08 };
enum { PXL_ROW_HIDDEN = 0x01, PXL_ROW_SET_BY_HAND = 0x02, PXL_COLUMN_HIDDEN = 0x01, PXL_COLUMN_WIDTH_SET = 0x02 };
enum { PXL_WINDOW_FORMULAS = 0x01, PXL_WINDOW_NO_GRIDLINES = 0x02, PXL_WINDOW_NO_HEADERS = 0x04,
       PXL_WINDOW_FROZEN = 0x08 };

// The built-in formats by file index: a BIFF built-in id, or a code (id -1).
struct PxlBuiltinFormat {
    int16_t id;
    const WCHAR* code;
};
static const PxlBuiltinFormat PxlBuiltinFormats[PXL_BUILTIN_FORMAT_COUNT] = {
    // id  code                                 index
    {0, NULL},                                  // 0
    {2, NULL},                                  // 1
    {-1, L"0.00_);(0.00)"},                     // 2
    {4, NULL},                                  // 3
    {39, NULL},                                 // 4
    {3, NULL},                                  // 5
    {37, NULL},                                 // 6
    {1, NULL},                                  // 7
    {-1, L"0_);(0)"},                           // 8
    {-1, L"\"$\"#,##0.00"},                     // 9
    {7, NULL},                                  // 10
    {-1, L"\"$\"#,##0"},                        // 11
    {5, NULL},                                  // 12
    {44, NULL},                                 // 13
    {43, NULL},                                 // 14
    {42, NULL},                                 // 15
    {41, NULL},                                 // 16
    {-1, L"m/d"},                               // 17
    {14, NULL},                                 // 18
    {-1, L"mm/dd/yy"},                          // 19
    {16, NULL},                                 // 20
    {15, NULL},                                 // 21
    {-1, L"dd\\-mmm\\-yy"},                     // 22
    {17, NULL},                                 // 23
    {-1, L"mmmm\\-yy"},                         // 24
    {-1, L"mmmm\\ d\\,\\ yyyy"},                // 25
    {-1, L"m/d/yy\\ h:mm\\ AM/PM"},             // 26
    {22, NULL},                                 // 27
    {18, NULL},                                 // 28
    {20, NULL},                                 // 29
    {19, NULL},                                 // 30
    {21, NULL},                                 // 31
    {10, NULL},                                 // 32
    {9, NULL},                                  // 33
    {12, NULL},                                 // 34
    {13, NULL},                                 // 35
    {-1, L"#\\ ?\?\?/?\?\?"},                 // 36
    {11, NULL},                                 // 37
    {-1, L"0.E+00"},                            // 38
    {49, NULL},                                 // 39
    {47, NULL},                                 // 40
    {46, NULL},                                 // 41
    {0, NULL},                                  // 42
    {0, NULL},                                  // 43
    {0, NULL},                                  // 44
    {0, NULL},                                  // 45
    {0, NULL},                                  // 46
    {14, NULL},                                 // 47
    {-1, L"yyyy/m/d h:mm AM/PM"},               // 48
    {22, NULL},                                 // 49
    {0, NULL},                                  // 50
    {0, NULL},                                  // 51
    {-1, L"yy-mm-dd"},                          // 52
    {-1, L"d\\.m"},                             // 53
    {-1, L"d\\.m\\.yy"},                        // 54
    {14, NULL},                                 // 55
    {-1, L"d\\. mmm"},                          // 56
    {-1, L"d\\. mmm yy"},                       // 57
    {15, NULL},                                 // 58
    {17, NULL},                                 // 59
    {-1, L"mmmm yy"},                           // 60
    {-1, L"d\\. mmmm yyyy"},                    // 61
    {-1, L"d\\.m\\.yy h:mm AM/PM"},             // 62
    {-1, L"d\\.m\\.yy h:mm"},                   // 63
    {-1, L"dd mm yy"},                          // 64
    {-1, L"d/m"},                               // 65
    {-1, L"d/m/yy"},                            // 66
    {14, NULL},                                 // 67
    {-1, L"d mmmm yyyy"},                       // 68
    {-1, L"d/m/yy h:mm AM/PM"},                 // 69
    {-1, L"d/m/yy h:mm"},                       // 70
    {-1, L"d \\d\\e mmmm \\d\\e yyyy"},         // 71
};
static_assert(sizeof PxlBuiltinFormats / sizeof PxlBuiltinFormats[0] == PXL_BUILTIN_FORMAT_COUNT,
              "one row per built-in file format index");

// The palette index of a file colour: 0xFF, and any that passes the palette,
// is the automatic colour given.
static uint8_t ColourFromPxl(uint16_t colour, uint8_t automatic)
{
    return colour == PXL_AUTOMATIC_COLOUR || colour + 8 > 63 ? automatic : (uint8_t)(colour + 8);
}

// The file colour of a palette index: the index less 8, 0xFF for an automatic
// one. The eight fixed colours below 8 are written as the same colours of
// entries 8 to 15.
static uint16_t PxlColour(uint16_t colour)
{
    if (colour < 8) return colour;
    return colour < 64 ? (uint16_t)(colour - 8) : (uint16_t)PXL_AUTOMATIC_COLOUR;
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

// The file being read, through a buffer.
static struct {
    HANDLE file;
    DWORD position;     // next byte to give
    DWORD count;        // bytes held
    uint8_t bytes[PXL_INPUT_CAPACITY];
} PxlInput;

// What the reader keeps while one file loads.
static struct {
    int32_t worksheets;         // worksheet BOFs met
    int32_t globalsDone;        // 1 once the names have their text and the formatting tables are checked
    int32_t zoom;               // percent, from an SCL before the first worksheet
    uint16_t activeSheet;       // from WINDOW1
    int32_t xfCapacity;         // XF records the workbook's table has room for
    int32_t formatCount;        // FORMAT records read
    int32_t formatCapacity;
    uint16_t* formatIds;        // owned: the workbook's id of each FORMAT record, in file order
    int32_t stringAwaited;      // 1 right after a FORMULA whose result is text
    uint16_t stringRow;
    uint8_t stringColumn;
    long failures;              // out-of-memory reports before the load
} PxlLoad;

// The token bytes and constant-array data of the formula or name being read.
static struct {
    uint32_t length;            // bytes held
    uint8_t bytes[PXL_FORMULA_CAPACITY];
} PxlFormula;

// Copies up to count bytes of the file into out (NULL passes over them): the
// number copied, fewer at the end of the file.
static uint32_t ReadPxlBytes(void* out, uint32_t count)
{
    uint8_t* to = (uint8_t*)out;
    uint32_t done = 0;
    while (done < count) {
        if (PxlInput.position >= PxlInput.count) {
            DWORD read = 0;
            PxlInput.position = PxlInput.count = 0;
            if (!ReadFile(PxlInput.file, PxlInput.bytes, PXL_INPUT_CAPACITY, &read, NULL) || read == 0) break;
            PxlInput.count = read;
        }
        uint32_t part = PxlInput.count - PxlInput.position;
        if (part > count - done) part = count - done;
        if (to) memcpy(to + done, PxlInput.bytes + PxlInput.position, part);
        PxlInput.position += part;
        done += part;
    }
    return done;
}

// Reads count UTF-16 characters into out (count + 1 units), then a
// terminator: 1; 0 when the file ends first.
static int ReadPxlChars(int count, WCHAR* out)
{
    uint32_t bytes = (uint32_t)count * 2;
    uint32_t got = ReadPxlBytes(out, bytes);
    out[got / 2] = 0;
    return got == bytes;
}

// The message for a file that is no Pocket Excel workbook or is damaged: 0.
static int RefusePxlFile()
{
    ShowMessage(IDS_WORKBOOK_DAMAGED, MB_OK);
    return 0;
}

// Reads count characters into a new text in *out: 1; 0 after the message or
// the out-of-memory box, with *out NULL.
static int ReadPxlText(int count, WCHAR** out)
{
    if (!AllocOrComplain(out, ((size_t)count + 1) * sizeof(WCHAR))) return 0;
    if (ReadPxlChars(count, *out)) return 1;
    FreeAndNull(out);
    return RefusePxlFile();
}

// Makes body the current BIFF record for the BIFF handlers.
static void LoadBiffBody(uint16_t id, const uint8_t* body, int length)
{
    BiffRecord.id = id;
    BiffRecord.length = (uint16_t)length;
    BiffRecord.position = 0;
    BiffRecord.overrun = 0;
    BiffRecord.pendingHeader = 0;
    if (length) memcpy(BiffRecord.body, body, (size_t)length);
}

// Reads count bytes of the file onto the formula bytes, passing over those
// that no longer fit (the text of such a formula is #N/A); with `out` they
// are also copied there. 1; 0 when the file ends first.
static int KeepFormulaBytes(uint32_t count, uint8_t* out = NULL)
{
    uint32_t room = PXL_FORMULA_CAPACITY - PxlFormula.length;
    uint32_t kept = count < room ? count : room;
    uint8_t* at = PxlFormula.bytes + PxlFormula.length;
    if (out) {
        if (ReadPxlBytes(out, count) < count) return 0;
        memcpy(at, out, kept);
    } else if (ReadPxlBytes(at, kept) < kept || ReadPxlBytes(NULL, count - kept) < count - kept) {
        return 0;
    }
    PxlFormula.length += kept;
    return 1;
}

// Reads the values of one constant array after its head: 1; 0 when the file
// ends first or a value has a type that gives it no size.
static int KeepArrayValues(int columns, int rows)
{
    for (int64_t left = (int64_t)columns * rows; left > 0; left--) {
        uint8_t type;
        if (!KeepFormulaBytes(1, &type)) return 0;
        if (type == 2) {
            uint8_t head[3];    // u16 characters, u8 1 for 16-bit ones
            if (!KeepFormulaBytes(3, head) || !KeepFormulaBytes((uint32_t)LoadU16(head) * (head[2] ? 2 : 1))) {
                return 0;
            }
        } else if (type == 0 || type == 1 || type == 4 || type == 16) {
            if (!KeepFormulaBytes(8)) return 0;
        } else {
            return 0;
        }
    }
    return 1;
}

// Reads a token string of `length` bytes and the constant-array data after
// it, whose size its tArray tokens give, into PxlFormula: 1; 0 after the
// message.
static int ReadPxlFormulaBytes(uint16_t length)
{
    PxlFormula.length = 0;
    if (!KeepFormulaBytes(length)) return RefusePxlFile();
    const uint8_t* tokens = PxlFormula.bytes;
    for (int offset = 0; offset < length;) {
        int size = FormulaTokenSize(tokens, offset, length, LAYOUT_POCKET);
        if (size == 0) break;
        uint8_t id = tokens[offset];
        offset += size;
        if (id != tArray + TOKEN_VALUE_CLASS && id != tArray + TOKEN_ARRAY_CLASS) continue;
        uint8_t head[3];        // u8 columns - 1, u16 rows - 1
        if (!KeepFormulaBytes(3, head) || !KeepArrayValues(head[0] + 1, LoadU16(head + 1) + 1)) {
            return RefusePxlFile();
        }
    }
    return 1;
}

// The workbook's XF index of a file XF index.
static uint16_t XfFromPxl(uint16_t xf)
{
    int index = xf == 0 ? DEFAULT_COLUMN_XF : xf + PXL_APPENDED_XF_OFFSET;
    return LoadedXfIndex(index > 0xFFFF ? (uint16_t)DEFAULT_COLUMN_XF : (uint16_t)index);
}

// The workbook's number-format id of a file format index; General for an
// index that names no format (and after the out-of-memory box).
static uint16_t FormatFromPxl(uint16_t index)
{
    Workbook* book = CurrentWorkbook();
    if (index < PXL_BUILTIN_FORMAT_COUNT) {
        const PxlBuiltinFormat& builtin = PxlBuiltinFormats[index];
        if (builtin.id < 0) return (uint16_t)FindOrAddNumberFormat(builtin.code);
        return FindNumberFormat(book, builtin.id) < book->formatCount ? (uint16_t)builtin.id : (uint16_t)0;
    }
    if (index >= PXL_FIRST_USER_FORMAT && index - PXL_FIRST_USER_FORMAT < PxlLoad.formatCount) {
        return PxlLoad.formatIds[index - PXL_FIRST_USER_FORMAT];
    }
    return 0;
}

// Frees the tokens that the names keep while the file loads.
static void FreePxlNameTokens()
{
    Workbook* book = CurrentWorkbook();
    for (int i = 0; book && i < book->nameCount; i++) {
        FreeAndNull(&book->names[i].tokens);
        book->names[i].tokenLength = 0;
        book->names[i].tokenDataLength = 0;
    }
}

// At the end of the globals: the formatting tables made consistent, the
// names' scopes checked and their formulas given text. 1; 0 after the box.
static int FinishPxlGlobals()
{
    if (PxlLoad.globalsDone) return 1;
    PxlLoad.globalsDone = 1;
    if (!CheckFormattingTables()) return 0;
    CheckNameScopes(FORMULA_BIFF8);
    int named = NameFormulasFromTokens(FORMULA_BIFF5);
    FreePxlNameTokens();
    return named;
}

static int ReadPxlBof(const uint8_t* body)
{
    Workbook* book = CurrentWorkbook();
    uint16_t version = LoadU16(body);
    uint16_t type = LoadU16(body + 2);
    if (type == SUBSTREAM_GLOBALS) {
        book->fileKind = 1;
        book->biffVersion = 2;
        book->bofVersion = version;
        return 1;
    }
    if (type != SUBSTREAM_WORKSHEET) return 1;
    if (!FinishPxlGlobals()) return 0;
    // A worksheet that no BOUNDSHEET named has no sheet to go to.
    if (PxlLoad.worksheets >= book->sheetCount) return RefusePxlFile();
    book->activeSheet = PxlLoad.worksheets++;
    // BOUNDSHEET made every sheet a worksheet.
    ActiveSheet()->bofVersion = version;
    return 1;
}

static int ReadPxlEof(const uint8_t*)
{
    return 1;
}

// CODEPAGE, COUNTRY and FILEPASS have the BIFF bodies.
static int ReadPxlCodePage(const uint8_t* body)
{
    LoadBiffBody(BIFF_CODEPAGE, body, 2);
    return ReadGlobalsRecord(FORMULA_BIFF8);
}

static int ReadPxlCountry(const uint8_t* body)
{
    LoadBiffBody(BIFF_COUNTRY, body, 4);
    return ReadGlobalsRecord(FORMULA_BIFF8);
}

static int ReadPxlFilePass(const uint8_t*)
{
    LoadBiffBody(BIFF_FILEPASS, NULL, 0);
    return ReadGlobalsRecord(FORMULA_BIFF8);
}

// Before the first worksheet the zoom of every sheet, inside one its own.
static int ReadPxlScl(const uint8_t* body)
{
    if (PxlLoad.worksheets > 0) {
        LoadBiffBody(BIFF_SCL, body, 4);
        return ReadRowColumnRecord(FORMULA_BIFF8);
    }
    int numerator = LoadU16(body), denominator = LoadU16(body + 2);
    if (denominator == 0) return 1;
    int zoom = MulDiv(numerator, 100, denominator);
    PxlLoad.zoom = zoom < 10 ? 10 : zoom > 400 ? 400 : zoom;
    return 1;
}

static int ReadPxlWindow1(const uint8_t* body)
{
    PxlLoad.activeSheet = LoadU16(body + 2);
    return 1;
}

// FONT is the BIFF8 body with its face in 16-bit characters and the colour
// counted from palette entry 8.
static int ReadPxlFont(const uint8_t* body)
{
    Workbook* book = CurrentWorkbook();
    if (book->fontCount >= 0xFFFF) return RefusePxlFile();
    int length = body[14];
    uint8_t biff[16 + 2 * 255];
    memcpy(biff, body, 15);
    biff[15] = 1;
    if (ReadPxlBytes(biff + 16, (uint32_t)(2 * length)) < (uint32_t)(2 * length)) return RefusePxlFile();
    LoadBiffBody(BIFF_FONT, biff, 16 + 2 * length);
    if (!ReadFontRecord(FORMULA_BIFF8)) return 0;
    FontRecord* font = &book->fonts[book->fontCount - 1];
    font->colour = font->colour == PXL_AUTOMATIC_COLOUR || font->colour + 8 > 63 ? (uint16_t)0x7FFF
                                                                                 : (uint16_t)(font->colour + 8);
    return 1;
}

static int ReadPxlFormat(const uint8_t* body)
{
    WCHAR* code;
    if (!ReadPxlText(body[0], &code)) return 0;
    int id = FindOrAddNumberFormat(code);
    FreeAndNull(&code);
    if (PxlLoad.formatCount == PxlLoad.formatCapacity) {
        int capacity = PxlLoad.formatCapacity ? 2 * PxlLoad.formatCapacity : 16;
        uint16_t* grown = PxlLoad.formatIds;
        if (!ReallocOrComplain(&grown, (size_t)capacity * sizeof(uint16_t))) return 0;
        PxlLoad.formatIds = grown;
        PxlLoad.formatCapacity = capacity;
    }
    PxlLoad.formatIds[PxlLoad.formatCount++] = (uint16_t)id;
    return 1;
}

// The XF that the next XF record fills: the default cell format for the
// first, then one appended to the table. NULL after the box.
static XfRecord* NextPxlXf(Workbook* book)
{
    if (!LoaderScratch.xfsRead && book->xfCount > DEFAULT_COLUMN_XF) {
        LoaderScratch.xfsRead = 1;
        return &book->xfs[DEFAULT_COLUMN_XF];
    }
    LoaderScratch.xfsRead = 1;
    if (book->xfCount >= PxlLoad.xfCapacity) {
        int capacity = book->xfCount < 16 ? 32 : 2 * book->xfCount;
        XfRecord* grown = book->xfs;
        if (!ReallocOrComplain(&grown, (size_t)capacity * sizeof(XfRecord))) return NULL;
        book->xfs = grown;
        PxlLoad.xfCapacity = capacity;
    }
    XfRecord* xf = &book->xfs[book->xfCount++];
    memset(xf, 0, sizeof *xf);
    return xf;
}

static int ReadPxlXf(const uint8_t* body)
{
    Workbook* book = CurrentWorkbook();
    if (book->xfCount >= 0xFFFF) return RefusePxlFile();
    XfRecord* xf = NextPxlXf(book);
    if (!xf) return 0;
    xf->font = LoadU16(body);
    xf->numberFormat = FormatFromPxl(LoadU16(body + 2));
    uint16_t protection = LoadU16(body + 8);
    uint8_t alignment = body[10];
    uint8_t borders = body[11];
    xf->flags = (protection & PXL_XF_LOCKED ? (uint32_t)XF_LOCKED : 0u) |
                (protection & PXL_XF_HIDDEN ? (uint32_t)XF_FORMULA_HIDDEN : 0u) |
                (protection & PXL_XF_KEPT ? (uint32_t)XF_KEPT_BIFF_BIT : 0u) |
                (alignment & PXL_XF_WRAP ? (uint32_t)XF_WRAP : 0u);
    xf->horizontalAlign = alignment & 7;
    // The file holds the alignment + 1; 0, and a value past the last, names
    // none: bottom, as in a new format.
    int vertical = (alignment >> 4) & 7;
    xf->verticalAlign = vertical >= 1 && vertical <= 5 ? (uint8_t)(vertical - 1) : (uint8_t)PXL_VERTICAL_BOTTOM;
    xf->topStyle = borders & 1;
    xf->leftStyle = (borders >> 1) & 1;
    xf->bottomStyle = (borders >> 2) & 1;
    xf->rightStyle = (borders >> 3) & 1;
    xf->patternColour = ColourFromPxl(LoadU16(body + 12), 64);
    xf->backgroundColour = ColourFromPxl(LoadU16(body + 14), 65);
    xf->topColour = ColourFromPxl(body[16], 64);
    xf->leftColour = ColourFromPxl(body[17], 64);
    xf->bottomColour = ColourFromPxl(body[18], 64);
    xf->rightColour = ColourFromPxl(body[19], 64);
    xf->fillPattern = body[20] & 0x3F;
    xf->extraByte = body[21];
    return 1;
}

// BOUNDSHEET as the BIFF8 body of a visible worksheet.
static int ReadPxlBoundSheet(const uint8_t* body)
{
    int length = body[1];
    uint8_t biff[8 + 2 * 255];
    memset(biff, 0, 8);
    biff[6] = (uint8_t)length;
    biff[7] = 1;
    if (ReadPxlBytes(biff + 8, (uint32_t)(2 * length)) < (uint32_t)(2 * length)) return RefusePxlFile();
    LoadBiffBody(BIFF_BOUNDSHEET, biff, 8 + 2 * length);
    return ReadGlobalsRecord(FORMULA_BIFF8);
}

// NAME as the BIFF8 body; tokens that the record cannot hold make the name #REF!.
static int ReadPxlName(const uint8_t* body)
{
    int length = body[2];
    uint16_t tokenLength = LoadU16(body + 3);
    uint8_t* biff = BiffRecord.body;
    uint8_t head[14] = {};
    StoreU16(head, LoadU16(body));
    head[3] = (uint8_t)length;
    StoreU16(head + 4, tokenLength);
    StoreU16(head + 8, LoadU16(body + 5));
    uint8_t name[1 + 2 * 255];
    name[0] = 1;
    if (ReadPxlBytes(name + 1, (uint32_t)(2 * length)) < (uint32_t)(2 * length)) return RefusePxlFile();
    if (!ReadPxlFormulaBytes(tokenLength)) return 0;
    int used = 14 + 1 + 2 * length;
    uint32_t room = BIFF_MAX_RECORD - (uint32_t)used;
    uint32_t tokens = PxlFormula.length < room ? PxlFormula.length : room;
    LoadBiffBody(BIFF_NAME, head, 14);
    memcpy(biff + 14, name, (size_t)(1 + 2 * length));
    memcpy(biff + used, PxlFormula.bytes, tokens);
    BiffRecord.length = (uint16_t)(used + tokens);
    return ReadNameRecord(FORMULA_BIFF8);
}

// DEFAULTROWHEIGHT marks the row heights changed; DEFCOLWIDTH is the BIFF
// STANDARDWIDTH, in 1/256 of a character.
static int ReadPxlDefaultRowHeight(const uint8_t* body)
{
    uint8_t biff[4];
    StoreU16(biff, 1);
    StoreU16(biff + 2, LoadU16(body + 2));
    LoadBiffBody(BIFF_DEFAULTROWHEIGHT, biff, 4);
    return ReadRowColumnRecord(FORMULA_BIFF8);
}

static int ReadPxlDefaultColumnWidth(const uint8_t* body)
{
    LoadBiffBody(BIFF_STANDARDWIDTH, body + 2, 2);
    return ReadRowColumnRecord(FORMULA_BIFF8);
}

// A column whose width is not set keeps the sheet's default width.
static int ReadPxlColumnInfo(const uint8_t* body)
{
    uint8_t biff[12] = {};
    memcpy(biff, body, 4);
    StoreU16(biff + 4, body[8] & PXL_COLUMN_WIDTH_SET ? LoadU16(body + 4) : (uint16_t)0);
    StoreU16(biff + 6, XfFromPxl(LoadU16(body + 6)));
    biff[8] = body[8] & PXL_COLUMN_HIDDEN ? 1 : 0;
    LoadBiffBody(BIFF_COLINFO, biff, 12);
    return ReadRowColumnRecord(FORMULA_BIFF8);
}

static int ReadPxlRow(const uint8_t* body)
{
    uint8_t biff[16] = {};
    memcpy(biff, body, 2);
    memcpy(biff + 6, body + 2, 2);
    uint16_t flags = LoadU16(body + 4);
    biff[12] = (uint8_t)((flags & PXL_ROW_HIDDEN ? 0x20 : 0) | (flags & PXL_ROW_SET_BY_HAND ? 0x40 : 0));
    LoadBiffBody(BIFF_ROW, biff, 16);
    return ReadRowColumnRecord(FORMULA_BIFF8);
}

static int ReadPxlWindow2(const uint8_t* body)
{
    uint8_t flags = body[3];
    uint8_t biff[6];
    StoreU16(biff, (uint16_t)((flags & PXL_WINDOW_FORMULAS ? 1 : 0) | (flags & PXL_WINDOW_NO_GRIDLINES ? 0 : 2) |
                                (flags & PXL_WINDOW_NO_HEADERS ? 0 : 4) | (flags & PXL_WINDOW_FROZEN ? 8 : 0)));
    memcpy(biff + 2, body, 2);
    StoreU16(biff + 4, body[2]);
    LoadBiffBody(BIFF_WINDOW2, biff, 6);
    return ReadRowColumnRecord(FORMULA_BIFF8);
}

static int ReadPxlPane(const uint8_t* body)
{
    uint8_t biff[10] = {};
    memcpy(biff, body, 8);
    LoadBiffBody(BIFF_PANE, biff, 10);
    return ReadRowColumnRecord(FORMULA_BIFF8);
}

static int ReadPxlSelection(const uint8_t* body)
{
    uint8_t biff[15] = {};
    biff[0] = 3;
    memcpy(biff + 1, body + 6, 2);
    StoreU16(biff + 3, body[8]);
    StoreU16(biff + 7, 1);
    memcpy(biff + 9, body, 2);
    memcpy(biff + 11, body + 3, 2);
    biff[13] = body[2];
    biff[14] = body[5];
    LoadBiffBody(BIFF_SELECTION, biff, 15);
    return ReadRowColumnRecord(FORMULA_BIFF8);
}

// Every cell record starts with u16 row, u8 column, u16 XF.
static int PxlCellRow(const uint8_t* body)
{
    return LoadU16(body);
}

static uint16_t PxlCellXf(const uint8_t* body)
{
    return XfFromPxl(LoadU16(body + 3));
}

static int ReadPxlBlank(const uint8_t* body)
{
    return AppendLoadedBlank(PxlCellRow(body), body[2], PxlCellXf(body));
}

static int ReadPxlNumber(const uint8_t* body)
{
    double number;
    memcpy(&number, body + 5, sizeof number);
    return AppendLoadedNumber(PxlCellRow(body), body[2], PxlCellXf(body), number);
}

static int ReadPxlLabel(const uint8_t* body)
{
    WCHAR* text;
    if (!ReadPxlText(LoadU16(body + 5), &text)) return 0;
    return AppendLoadedText(PxlCellRow(body), body[2], PxlCellXf(body), text);
}

static int ReadPxlBoolErr(const uint8_t* body)
{
    return AppendLoadedBoolErr(PxlCellRow(body), body[2], PxlCellXf(body), body[5], body[6] == 1);
}

static int ReadPxlFormula(const uint8_t* body)
{
    int row = PxlCellRow(body);
    uint16_t tokenLength = LoadU16(body + 14);
    if (!ReadPxlFormulaBytes(tokenLength)) return 0;
    CellValue value;
    int isText;
    if (!FormulaResultValue(body + 5, &value, &isText)) return 0;
    const WCHAR* text = FormulaFromTokens(PxlFormula.bytes, tokenLength, (int)PxlFormula.length, (uint16_t)row,
                                          body[2], FORMULA_BIFF5, TOKENS_FROM_FILE);
    if (!AppendLoadedFormula(text, row, body[2], PxlCellXf(body), 0, &value)) return 0;
    PxlLoad.stringAwaited = isText;
    PxlLoad.stringRow = (uint16_t)row;
    PxlLoad.stringColumn = body[2];
    return 1;
}

// The text result of the FORMULA just before; one anywhere else is read and dropped.
static int ReadPxlString(const uint8_t* body)
{
    WCHAR* text;
    if (!ReadPxlText(LoadU16(body), &text)) return 0;
    if (PxlLoad.stringAwaited) {
        GiveLoadedFormulaString(PxlLoad.stringRow, PxlLoad.stringColumn, text);
    } else {
        FreeAndNull(&text);
    }
    PxlLoad.stringAwaited = 0;
    return 1;
}

// Where a record may stand: the globals hold the workbook's tables and the
// sheet list, a worksheet its cells and view; a record out of its place
// would change what was read before it, and the file is refused.
enum PxlRecordPlace { PXL_ANYWHERE = 0, PXL_IN_GLOBALS = 1, PXL_IN_WORKSHEET = 2 };

// The records by id: the bytes of the fixed body, the place and the handler,
// which reads what the body's counts say follows. 1 to read on; 0 after the
// message.
static const struct PxlRecordHandler {
    uint8_t id;
    uint8_t fixedBytes;
    uint8_t place;          // a PxlRecordPlace
    int (*read)(const uint8_t* body);
} PxlRecordHandlers[] = {
    // id                 body  place             handler
    {PXL_BLANK,            5,   PXL_IN_WORKSHEET, ReadPxlBlank},
    {PXL_NUMBER,          13,   PXL_IN_WORKSHEET, ReadPxlNumber},
    {PXL_LABEL,            7,   PXL_IN_WORKSHEET, ReadPxlLabel},
    {PXL_BOOLERR,          7,   PXL_IN_WORKSHEET, ReadPxlBoolErr},
    {PXL_FORMULA,         16,   PXL_IN_WORKSHEET, ReadPxlFormula},
    {PXL_STRING,           2,   PXL_IN_WORKSHEET, ReadPxlString},
    {PXL_ROW,              8,   PXL_IN_WORKSHEET, ReadPxlRow},
    {PXL_BOF,              4,   PXL_ANYWHERE,     ReadPxlBof},
    {PXL_EOF,              0,   PXL_ANYWHERE,     ReadPxlEof},
    {PXL_NAME,             7,   PXL_IN_GLOBALS,   ReadPxlName},
    {PXL_SELECTION,        9,   PXL_IN_WORKSHEET, ReadPxlSelection},
    {PXL_FORMAT,           1,   PXL_IN_GLOBALS,   ReadPxlFormat},
    {PXL_DEFAULTROWHEIGHT, 4,   PXL_IN_WORKSHEET, ReadPxlDefaultRowHeight},
    {PXL_FILEPASS,         0,   PXL_ANYWHERE,     ReadPxlFilePass},
    {PXL_FONT,            15,   PXL_IN_GLOBALS,   ReadPxlFont},
    {PXL_WINDOW1,          4,   PXL_IN_GLOBALS,   ReadPxlWindow1},
    {PXL_WINDOW2,          5,   PXL_IN_WORKSHEET, ReadPxlWindow2},
    {PXL_PANE,             9,   PXL_IN_WORKSHEET, ReadPxlPane},
    {PXL_CODEPAGE,         2,   PXL_IN_GLOBALS,   ReadPxlCodePage},
    {PXL_DEFCOLWIDTH,      6,   PXL_IN_WORKSHEET, ReadPxlDefaultColumnWidth},
    {PXL_COLINFO,          9,   PXL_IN_WORKSHEET, ReadPxlColumnInfo},
    {PXL_BOUNDSHEET,       2,   PXL_IN_GLOBALS,   ReadPxlBoundSheet},
    {PXL_COUNTRY,          4,   PXL_IN_GLOBALS,   ReadPxlCountry},
    {PXL_SCL,              4,   PXL_ANYWHERE,     ReadPxlScl},
    {PXL_XF,              22,   PXL_IN_GLOBALS,   ReadPxlXf},
};

static const PxlRecordHandler* FindPxlRecordHandler(uint8_t id)
{
    for (const PxlRecordHandler& handler : PxlRecordHandlers) {
        if (handler.id == id) return &handler;
    }
    return NULL;
}

// Reads the records after the globals BOF to the end of the file: 1; 0 after
// the message.
static int ReadPxlRecords()
{
    uint8_t id;
    while (ReadPxlBytes(&id, 1) == 1) {
        const PxlRecordHandler* handler = FindPxlRecordHandler(id);
        int place = PxlLoad.worksheets > 0 ? PXL_IN_WORKSHEET : PXL_IN_GLOBALS;
        if (!handler || (handler->place != PXL_ANYWHERE && handler->place != place)) return RefusePxlFile();
        uint8_t body[PXL_FIXED_BODY_CAPACITY];
        if (ReadPxlBytes(body, handler->fixedBytes) < handler->fixedBytes) return RefusePxlFile();
        if (id != PXL_STRING) PxlLoad.stringAwaited = 0;
        if (!handler->read(body)) return 0;
        // Some model routines give up after the box without saying so.
        if (CountAllocationFailures() != PxlLoad.failures) return 0;
    }
    return FinishPxlGlobals();
}

int ReadPxlWorkbook(HANDLE file)
{
    Workbook* book = CurrentWorkbook();
    FreeLoaderScratch();
    memset(&BiffRecord, 0, sizeof BiffRecord);
    PxlInput.file = file;
    PxlInput.position = PxlInput.count = 0;
    SetFilePointer(file, 0, NULL, FILE_BEGIN);
    memset(&PxlLoad, 0, sizeof PxlLoad);
    PxlLoad.zoom = 100;
    PxlLoad.xfCapacity = book->xfCount;
    PxlLoad.failures = CountAllocationFailures();
    LARGE_INTEGER fileBytes;
    BeginBlankBudget(GetFileSizeEx(file, &fileBytes) ? (uint64_t)fileBytes.QuadPart : 0);
    // The first record is the BOF of a Pocket Excel workbook's globals.
    uint8_t bof[5];
    int success;
    if (ReadPxlBytes(bof, 5) < 5 || bof[0] != PXL_BOF || LoadU16(bof + 3) != SUBSTREAM_GLOBALS) {
        success = RefusePxlFile();
    } else {
        success = ReadPxlBof(bof + 1) && ReadPxlRecords();
    }
    FreeAndNull(&PxlLoad.formatIds);
    PxlLoad.formatCount = PxlLoad.formatCapacity = 0;
    FreePxlNameTokens();
    FreeLoaderScratch();
    PxlInput.file = NULL;
    int64_t blanksLeftOut = EndBlankBudget();
    if (!success) return 0;
    book->activeSheet = PxlLoad.activeSheet < book->sheetCount ? PxlLoad.activeSheet : 0;
    if (PxlLoad.zoom != 100) {
        for (int i = 0; i < book->sheetCount; i++) book->sheets[i]->zoom = (uint16_t)PxlLoad.zoom;
    }
    LayoutMainWindow();
    RefreshVolatileCells();
    if (blanksLeftOut > 0) ShowMessage(IDS_BLANK_FORMATS_LEFT_OUT, MB_OK);
    return CountAllocationFailures() == PxlLoad.failures;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

// Bytes on their way to the file.
static struct {
    HANDLE file;
    DWORD used;
    int32_t failed;             // 1 once a write to the file failed
    uint8_t bytes[PXL_OUTPUT_CAPACITY];
} PxlOutput;

// The numbering of the save.
static struct {
    uint16_t* fileXfs;          // owned: the file XF index of each cell format of the workbook
    uint16_t* formatIndexes;    // owned: the file format index of each number format
} PxlSave;

static void FlushPxlOutput()
{
    DWORD written = 0;
    if (PxlOutput.used && (!WriteFile(PxlOutput.file, PxlOutput.bytes, PxlOutput.used, &written, NULL) ||
                           written != PxlOutput.used)) {
        PxlOutput.failed = 1;
    }
    PxlOutput.used = 0;
}

static void PutPxlBytes(const void* bytes, uint32_t count)
{
    const uint8_t* from = (const uint8_t*)bytes;
    while (count) {
        uint32_t part = PXL_OUTPUT_CAPACITY - PxlOutput.used;
        if (part > count) part = count;
        memcpy(PxlOutput.bytes + PxlOutput.used, from, part);
        PxlOutput.used += part;
        from += part;
        count -= part;
        if (PxlOutput.used == PXL_OUTPUT_CAPACITY) FlushPxlOutput();
    }
}

static void PutPxlU8(uint8_t value)
{
    PutPxlBytes(&value, 1);
}

static void PutPxlU16(uint16_t value)
{
    uint8_t bytes[2];
    StoreU16(bytes, value);
    PutPxlBytes(bytes, 2);
}

static void PutPxlDouble(double value)
{
    PutPxlBytes(&value, 8);
}

// The characters as 16-bit units.
static void PutPxlChars(const WCHAR* text, int count)
{
    for (int i = 0; i < count; i++) PutPxlU16(text[i]);
}

// The length of text (NULL = empty) held to `limit`.
static int PxlTextLength(const WCHAR* text, int limit)
{
    int length = text ? (int)wcslen(text) : 0;
    return length < limit ? length : limit;
}

// The first built-in file format with the id, else with the code; -1 for none.
static int FindPxlBuiltinFormat(const NumberFormat* format)
{
    for (int i = 0; i < PXL_BUILTIN_FORMAT_COUNT; i++) {
        if (PxlBuiltinFormats[i].id == format->id) return i;
    }
    for (int i = 0; i < PXL_BUILTIN_FORMAT_COUNT; i++) {
        const WCHAR* code = PxlBuiltinFormats[i].code;
        if (code && format->code && wcscmp(code, format->code) == 0) return i;
    }
    return -1;
}

// The number-format ids that the cell formats written use, one bit an id.
struct PxlUsedFormats {
    uint32_t bits[0x10000 / 32];
};

static void FindPxlUsedFormats(const Workbook* book, PxlUsedFormats* used)
{
    memset(used, 0, sizeof *used);
    for (int i = 0; i < book->xfCount; i++) {
        uint16_t id = book->xfs[i].numberFormat;
        if (!(book->xfs[i].flags & XF_STYLE)) used->bits[id / 32] |= 1u << (id % 32);
    }
}

static int IsPxlFormatUsed(const PxlUsedFormats* used, uint16_t id)
{
    return (used->bits[id / 32] >> (id % 32)) & 1;
}

static void FreePxlSaveTables()
{
    FreeAndNull(&PxlSave.fileXfs);
    FreeAndNull(&PxlSave.formatIndexes);
}

// Numbers the cell formats (those with the style bit are file XF 0) and the
// number formats of the workbook: 1; 0 after the out-of-memory box.
static int BuildPxlSaveTables(const Workbook* book)
{
    if (!AllocOrComplain(&PxlSave.fileXfs, ((size_t)book->xfCount + 1) * sizeof(uint16_t)) ||
        !AllocOrComplain(&PxlSave.formatIndexes, ((size_t)book->formatCount + 1) * sizeof(uint16_t))) {
        FreePxlSaveTables();
        return 0;
    }
    int next = 0;
    for (int i = 0; i < book->xfCount; i++) {
        PxlSave.fileXfs[i] = book->xfs[i].flags & XF_STYLE ? (uint16_t)0 : (uint16_t)next++;
    }
    static PxlUsedFormats used;
    FindPxlUsedFormats(book, &used);
    int user = PXL_FIRST_USER_FORMAT;
    for (int i = 0; i < book->formatCount; i++) {
        const NumberFormat* format = &book->formats[i];
        int index = FindPxlBuiltinFormat(format);
        if (index < 0) index = user <= 0xFFFF && IsPxlFormatUsed(&used, format->id) ? user++ : 0;
        PxlSave.formatIndexes[i] = (uint16_t)index;
    }
    return 1;
}

static uint16_t PxlFileXf(const Workbook* book, uint16_t xf)
{
    return xf < book->xfCount ? PxlSave.fileXfs[xf] : (uint16_t)0;
}

static uint16_t PxlFormatIndex(const Workbook* book, uint16_t id)
{
    int i = FindNumberFormat(book, id);
    return i < book->formatCount ? PxlSave.formatIndexes[i] : (uint16_t)0;
}

static void PutPxlFonts(const Workbook* book)
{
    for (int i = 0; i < book->fontCount; i++) {
        const FontRecord* font = &book->fonts[i];
        int length = PxlTextLength(font->face, 31);
        PutPxlU8(PXL_FONT);
        PutPxlU16(font->height);
        PutPxlU16(font->style);
        PutPxlU16(PxlColour(font->colour));
        PutPxlU16(font->weight);
        PutPxlU16(0);
        PutPxlU8(font->underline);
        PutPxlU8(font->pitchAndFamily);
        PutPxlU8(font->charSet);
        PutPxlU8(0);
        PutPxlU8((uint8_t)length);
        PutPxlChars(font->face, length);
    }
}

static void PutPxlFormats(const Workbook* book)
{
    for (int i = 0; i < book->formatCount; i++) {
        if (PxlSave.formatIndexes[i] < PXL_FIRST_USER_FORMAT) continue;
        int length = PxlTextLength(book->formats[i].code, 255);
        PutPxlU8(PXL_FORMAT);
        PutPxlU8((uint8_t)length);
        PutPxlChars(book->formats[i].code, length);
    }
}

static void PutPxlXfs(const Workbook* book)
{
    for (int i = 0; i < book->xfCount; i++) {
        const XfRecord* xf = &book->xfs[i];
        if (xf->flags & XF_STYLE) continue;
        PutPxlU8(PXL_XF);
        PutPxlU16(xf->font);
        PutPxlU16(PxlFormatIndex(book, xf->numberFormat));
        PutPxlU16(0xFFFF);
        PutPxlU16(0xFFFF);
        PutPxlU16((uint16_t)((xf->flags & XF_LOCKED ? PXL_XF_LOCKED : 0) |
                             (xf->flags & XF_FORMULA_HIDDEN ? PXL_XF_HIDDEN : 0) |
                             (xf->flags & XF_KEPT_BIFF_BIT ? PXL_XF_KEPT : 0)));
        PutPxlU8((uint8_t)((xf->horizontalAlign & 7) | (xf->flags & XF_WRAP ? PXL_XF_WRAP : 0) |
                           ((xf->verticalAlign + 1) & 7) << 4));
        PutPxlU8((uint8_t)((xf->topStyle ? 1 : 0) | (xf->leftStyle ? 2 : 0) | (xf->bottomStyle ? 4 : 0) |
                           (xf->rightStyle ? 8 : 0)));
        PutPxlU16(PxlColour(xf->patternColour));
        PutPxlU16(PxlColour(xf->backgroundColour));
        PutPxlU8((uint8_t)PxlColour(xf->topColour));
        PutPxlU8((uint8_t)PxlColour(xf->leftColour));
        PutPxlU8((uint8_t)PxlColour(xf->bottomColour));
        PutPxlU8((uint8_t)PxlColour(xf->rightColour));
        PutPxlU8(xf->fillPattern);
        PutPxlU8(xf->extraByte);
    }
}

// Compiles formula text of sheet `sheet` (-1 for a name) into Pocket Excel
// tokens and constant-array data; text that no longer compiles is kept as
// #N/A rather than lost.
static void CompilePxlFormula(int sheet, const WCHAR* text, uint8_t* tokens, uint16_t* tokenLength, uint8_t* data,
                              uint16_t* dataLength)
{
    if (CompileFormula(sheet, text, FORMULA_BIFF5, CLASS_VALUE, TARGET_POCKET, tokenLength, tokens, dataLength, data,
                       COMPILE_ABSOLUTE_REFS, COMPILE_CELL_FORMULA)) {
        return;
    }
    tokens[0] = tErr;
    tokens[1] = ErrorCodeToTokenByte(ERR_NA);
    *tokenLength = 2;
    *dataLength = 0;
}

static void PutPxlNames(const Workbook* book)
{
    static uint8_t tokens[FORMULA_TOKEN_CAPACITY], data[FORMULA_EXTRA_CAPACITY];
    for (int i = 0; i < book->nameCount; i++) {
        const DefinedName* name = &book->names[i];
        uint16_t tokenLength = 0, dataLength = 0;
        if (name->definition && name->definition[0]) {
            CompilePxlFormula(-1, name->definition, tokens, &tokenLength, data, &dataLength);
        }
        int length = PxlTextLength(name->name, 255);
        PutPxlU8(PXL_NAME);
        PutPxlU16(0);
        PutPxlU8((uint8_t)length);
        PutPxlU16(tokenLength);
        PutPxlU16(name->scope);
        PutPxlChars(name->name, length);
        PutPxlBytes(tokens, tokenLength);
        PutPxlBytes(data, dataLength);
    }
}

static void PutPxlGlobals(const Workbook* book)
{
    PutPxlU8(PXL_BOF);
    PutPxlU16(book->bofVersion);
    PutPxlU16(SUBSTREAM_GLOBALS);
    PutPxlU8(PXL_CODEPAGE);
    PutPxlU16(book->fileCodePage);
    if (book->country[0] || book->country[1]) {
        PutPxlU8(PXL_COUNTRY);
        PutPxlU16(book->country[0]);
        PutPxlU16(book->country[1]);
    }
    // The zoom of the first worksheet stands for every sheet; a workbook
    // without worksheets has none to write.
    for (int i = 0; i < book->sheetCount; i++) {
        if (book->sheets[i]->kind != SK_WORKSHEET) continue;
        int zoom = book->sheets[i]->zoom;
        if (zoom != 100 && zoom > 0) {
            uint16_t numerator, denominator;
            ReduceSclFraction(zoom, &numerator, &denominator);
            PutPxlU8(PXL_SCL);
            PutPxlU16(numerator);
            PutPxlU16(denominator);
        }
        break;
    }
    PutPxlU8(PXL_WINDOW1);
    PutPxlU16(0x1F);
    PutPxlU16((uint16_t)book->activeSheet);
    PutPxlFonts(book);
    PutPxlFormats(book);
    PutPxlXfs(book);
    for (int i = 0; i < book->sheetCount; i++) {
        int length = PxlTextLength(book->sheets[i]->name, 31);
        PutPxlU8(PXL_BOUNDSHEET);
        PutPxlU8(0);
        PutPxlU8((uint8_t)length);
        PutPxlChars(book->sheets[i]->name, length);
    }
    PutPxlNames(book);
    PutPxlU8(PXL_EOF);
}

static void PutPxlColumns(const Workbook* book, const GridBody* grid)
{
    int index = 0;
    const ColumnInfo *first, *last;
    while (NextColumnRun(&grid->columns, &index, &first, &last)) {
        int defaultWidth = (first->flags & COLUMN_DEFAULT_WIDTH) != 0;
        PutPxlU8(PXL_COLINFO);
        PutPxlU16(first->column);
        PutPxlU16(last->column);
        PutPxlU16(defaultWidth ? DefaultColumnWidth(grid) : first->width);
        PutPxlU16(PxlFileXf(book, first->xf));
        PutPxlU8((uint8_t)((first->flags & COLUMN_HIDDEN ? PXL_COLUMN_HIDDEN : 0) |
                           (defaultWidth ? 0 : PXL_COLUMN_WIDTH_SET)));
    }
}

static void PutPxlRows(const GridBody* grid)
{
    uint16_t standard = DefaultRowHeight(grid);
    for (int i = 0; i < grid->rows.count; i++) {
        const RowInfo* info = (const RowInfo*)grid->rows.items[i];
        if ((info->flags & ROW_DEFAULT_HEIGHT) && !(info->flags & (ROW_HIDDEN | ROW_SET_BY_HAND))) continue;
        PutPxlU8(PXL_ROW);
        PutPxlU16(info->row);
        PutPxlU16(info->flags & ROW_DEFAULT_HEIGHT ? standard : info->height);
        PutPxlU16((uint16_t)((info->flags & ROW_HIDDEN ? PXL_ROW_HIDDEN : 0) |
                             (info->flags & ROW_SET_BY_HAND ? PXL_ROW_SET_BY_HAND : 0)));
        PutPxlU16(0);
    }
}

static void PutPxlCellHeader(uint8_t id, const Workbook* book, const Cell* cell)
{
    PutPxlU8(id);
    PutPxlU16(cell->row);
    PutPxlU8(cell->column);
    PutPxlU16(PxlFileXf(book, cell->format));
}

static void PutPxlFormulaCell(const Workbook* book, int sheet, Cell* cell)
{
    static uint8_t tokens[FORMULA_TOKEN_CAPACITY], data[FORMULA_EXTRA_CAPACITY];
    if (cell->state < CS_VALUE_VALID) EvaluateCell(sheet, cell);
    uint16_t tokenLength, dataLength;
    CompilePxlFormula(sheet, cell->inputText, tokens, &tokenLength, data, &dataLength);
    uint8_t result[8];
    FormulaResultBytes(&cell->value, result);
    PutPxlCellHeader(PXL_FORMULA, book, cell);
    PutPxlBytes(result, 8);
    PutPxlU8(cell->volatility != VK_NONE ? 1 : 0);
    PutPxlU16(tokenLength);
    PutPxlBytes(tokens, tokenLength);
    PutPxlBytes(data, dataLength);
    if (cell->value.type != VAL_TEXT) return;
    int length = PxlTextLength(cell->value.text, 0xFFFF);
    PutPxlU8(PXL_STRING);
    PutPxlU16((uint16_t)length);
    PutPxlChars(cell->value.text, length);
}

static void PutPxlCells(const Workbook* book, int sheet, const GridBody* grid)
{
    for (int i = 0; i < grid->cells.count; i++) {
        Cell* cell = (Cell*)grid->cells.items[i];
        WrittenCell written;
        ClassifyWrittenCell(sheet, cell, &written);
        switch (written.kind) {
        case INPUT_EMPTY:
            if (IsWrittenBlank(grid, cell)) PutPxlCellHeader(PXL_BLANK, book, cell);
            break;
        case INPUT_FORMULA: PutPxlFormulaCell(book, sheet, cell); break;
        case INPUT_NUMBER:
            PutPxlCellHeader(PXL_NUMBER, book, cell);
            PutPxlDouble(written.number);
            break;
        case INPUT_TEXT: {
            const WCHAR* text = written.text;
            int length = PxlTextLength(text, 0xFFFF);
            PutPxlCellHeader(PXL_LABEL, book, cell);
            PutPxlU16((uint16_t)length);
            PutPxlChars(text, length);
            break;
        }
        default: {
            int isError = written.kind == INPUT_ERROR;
            PutPxlCellHeader(PXL_BOOLERR, book, cell);
            PutPxlU8(isError ? ErrorCodeToTokenByte(written.error) : (uint8_t)(written.logical != 0));
            PutPxlU8((uint8_t)isError);
            break;
        }
        }
    }
}

static void PutPxlView(const GridBody* grid)
{
    uint32_t view = grid->viewFlags;
    int frozen = (view & SVF_FROZEN) != 0;
    uint16_t top = frozen && grid->split.row ? grid->frozen.row : grid->scrollOrigin.row;
    uint8_t left = frozen && grid->split.column ? grid->frozen.column : grid->scrollOrigin.column;
    PutPxlU8(PXL_WINDOW2);
    PutPxlU16(top);
    PutPxlU8(left);
    PutPxlU8((uint8_t)((view & SVF_SHOW_FORMULAS ? PXL_WINDOW_FORMULAS : 0) |
                       (view & SVF_GRIDLINES ? 0 : PXL_WINDOW_NO_GRIDLINES) |
                       (view & SVF_HEADERS ? 0 : PXL_WINDOW_NO_HEADERS) | (frozen ? PXL_WINDOW_FROZEN : 0)));
    PutPxlU8((uint8_t)frozen);
    if (frozen) {
        PutPxlU8(PXL_PANE);
        PutPxlU16((uint16_t)(grid->split.column ? grid->split.column - grid->frozen.column : 0));
        PutPxlU16((uint16_t)(grid->split.row ? grid->split.row - grid->frozen.row : 0));
        PutPxlU16(grid->scrollOrigin.row);
        PutPxlU16(grid->scrollOrigin.column);
        PutPxlU8(0);
    }
    PutPxlU8(PXL_SELECTION);
    PutPxlU16(grid->selection.firstRow);
    PutPxlU8(grid->selection.firstColumn);
    PutPxlU16(grid->selection.lastRow);
    PutPxlU8(grid->selection.lastColumn);
    PutPxlU16(grid->activeCell.row);
    PutPxlU8(grid->activeCell.column);
}

// Every sheet is written as a worksheet; only a worksheet's body is written.
static void PutPxlSheet(const Workbook* book, int index)
{
    const Sheet* sheet = book->sheets[index];
    PutPxlU8(PXL_BOF);
    PutPxlU16(sheet->bofVersion ? sheet->bofVersion : book->bofVersion);
    PutPxlU16(SUBSTREAM_WORKSHEET);
    if (sheet->kind == SK_WORKSHEET) {
        const GridBody* grid = &sheet->grid;
        if (!(grid->viewFlags & SVF_STANDARD_HEIGHT)) {
            PutPxlU8(PXL_DEFAULTROWHEIGHT);
            PutPxlU16(0);
            PutPxlU16(grid->defaultRowHeight);
        }
        PutPxlU8(PXL_DEFCOLWIDTH);
        PutPxlU16(0);
        PutPxlU16(DefaultColumnWidth(grid));
        PutPxlU16(0);
        PutPxlColumns(book, grid);
        PutPxlRows(grid);
        PutPxlCells(book, index, grid);
        PutPxlView(grid);
    }
    PutPxlU8(PXL_EOF);
}

static int WritePxlFile(HANDLE file)
{
    const Workbook* book = CurrentWorkbook();
    long failures = CountAllocationFailures();
    if (!BuildPxlSaveTables(book)) return 0;
    PxlOutput.file = file;
    PxlOutput.used = 0;
    PxlOutput.failed = 0;
    PutPxlGlobals(book);
    for (int i = 0; i < book->sheetCount; i++) PutPxlSheet(book, i);
    FlushPxlOutput();
    FreePxlSaveTables();
    ExternSheetRanges.count = 0;
    if (PxlOutput.failed) {
        ShowMessage(IDS_OUTPUT_WRITE_FAILED, MB_OK);
        return 0;
    }
    // A formula that could not be compiled or computed for want of memory
    // went out as #N/A: after that box the file is not what the workbook holds.
    return failures == CountAllocationFailures();
}

int WritePxlWorkbook(HANDLE file)
{
    BeginNameSave();
    int written = WritePxlFile(file);
    EndNameSave();
    return written;
}
