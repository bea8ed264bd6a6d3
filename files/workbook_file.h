// What the other folders call of the workbook file code: the framing of BIFF
// records, reading and writing them, strings, the workbook reader and writer,
// the globals, shared strings, formatting records and defined names, and the
// sheet substreams with their cell, row, column, view and print records, and
// the reader and writer of Pocket Excel workbooks.
#pragma once

#include "files/files.h"

// ---------------------------------------------------------------------------
// Workbook records: the framing of BIFF records, reading and writing them,
// strings, the workbook globals, formatting records and defined names
// ---------------------------------------------------------------------------

enum BiffRecordId : uint16_t {
    BIFF_BOF = 0x0809, BIFF_EOF = 0x000A, BIFF_CONTINUE = 0x003C,
    BIFF_EXTERNCOUNT = 0x0016, BIFF_EXTERNSHEET = 0x0017, BIFF_NAME = 0x0018, BIFF_DATEMODE = 0x0022,
    BIFF_EXTERNNAME = 0x0023, BIFF_FILEPASS = 0x002F, BIFF_FONT = 0x0031, BIFF_WINDOW1 = 0x003D,
    BIFF_CODEPAGE = 0x0042, BIFF_WRITEACCESS = 0x005C, BIFF_BOUNDSHEET = 0x0085, BIFF_COUNTRY = 0x008C,
    BIFF_PALETTE = 0x0092, BIFF_SCL = 0x00A0, BIFF_XF = 0x00E0, BIFF_SST = 0x00FC, BIFF_EXTSST = 0x00FF,
    BIFF_SUPBOOK = 0x01AE, BIFF_STYLE = 0x0293, BIFF_FORMAT = 0x041E, BIFF_SHEETLAYOUT = 0x0862,
};
enum BiffSubstreamType { SUBSTREAM_GLOBALS = 5, SUBSTREAM_MODULE = 6, SUBSTREAM_WORKSHEET = 0x10,
                         SUBSTREAM_CHART = 0x20, SUBSTREAM_MACRO = 0x40 };
enum { BIFF_MAX_RECORD = 8224 };    // body bytes of one record or CONTINUE part

// The record being read. Every handler reads its record through it: the body
// of the current part (the record, then each CONTINUE joined on request) is
// held whole, and a read past it delivers zeros and sets `overrun`, never
// bytes of another record.
struct BiffRecordCursor {
    uint16_t id;            // of the record; CONTINUE parts keep it
    uint16_t length;        // body bytes of the current part
    uint16_t position;      // next body byte of the current part
    int32_t overrun;        // 1 once a read asked for more than the record holds
    int32_t pendingHeader;  // 1 when the next header was read ahead (nextId, nextLength)
    uint16_t nextId;
    uint16_t nextLength;
    uint8_t body[BIFF_MAX_RECORD];
};
extern BiffRecordCursor BiffRecord;

enum BiffRecordResult { BIFF_RECORD_CUT = -1, BIFF_STREAM_END = 0, BIFF_RECORD_READ = 1 };
// Reads the next record of the open workbook stream into BiffRecord. A record
// longer than BIFF_MAX_RECORD is passed over by its length and the next one
// read. BIFF_STREAM_END at the end of the stream; BIFF_RECORD_CUT when the
// stream ends inside a header or a body.
int ReadBiffRecord();
// Makes the next record the current part when it is a CONTINUE: 1; 0 (the
// record stays for ReadBiffRecord) for any other record or the stream's end.
int ReadNextContinue();
// Bytes of the current part not yet read.
inline int RecordBytesLeft() { return BiffRecord.length - BiffRecord.position; }
// Copies count bytes of the current part to out and advances: 1; 0 with out
// zero-filled and `overrun` set when the part holds fewer.
int ReadRecordBytes(void* out, uint32_t count);
uint8_t ReadRecordU8();
uint16_t ReadRecordU16();
uint32_t ReadRecordU32();
double ReadRecordDouble();
// As ReadRecordBytes, going on into the CONTINUE records that follow (out may be
// NULL to skip): 1; 0 with `overrun` set when the record and its CONTINUE
// records end first.
int ReadContinuedBytes(void* out, uint32_t count);
int SkipContinuedBytes(uint32_t count);
// Reads a string body of `count` characters (BIFF8: the flag byte first) into
// a new text in *out, cut where the current part ends: 1; 0 after the
// out-of-memory box. BIFF5 text and BIFF8 text with an unknown flag go through
// the workbook's conversion code page.
int ReadBiffStringAlloc(int version, int count, WCHAR** out);
// The same into a buffer of capacity units (terminator included), cut to
// fit; the whole body is consumed all the same. 1.
int ReadBiffString(int version, int count, WCHAR* out, int capacity);

// Converts `count` bytes of 8-bit text in the current workbook's conversion
// code page into out (capacity units, terminator included): the units
// written. Bytes the code page cannot convert are taken one unit each.
int WidenCodePageText(const uint8_t* bytes, int count, WCHAR* out, int capacity);
// Converts `length` units of text to the conversion code page into out: the
// bytes written; -1 when they would pass capacity. Characters the code page
// lacks become similar ones or its default character (noted while an
// inexact-text report collects).
int NarrowCodePageText(const WCHAR* text, int length, uint8_t* out, int capacity);

// The report of texts an Excel 95 save writes inexactly (best-fit mapped into
// the code page, or cut to what their field holds). The place says what the
// text being written belongs to.
enum TextPlaceKind {
    TEXT_PLACE_OTHER = 0,       // formats, fonts, names, objects, chart texts
    TEXT_PLACE_CELL = 1,        // a cell's text, formula or result
    TEXT_PLACE_SHEET_NAME = 2,
    TEXT_PLACE_UNREPORTED = 3,  // bookkeeping that the user never sees (the saving user's name)
};
struct TextPlace {
    TextPlaceKind kind;
    int32_t sheet;
    int32_t row;
    int32_t column;
};
// Starts collecting, with the place OTHER.
void BeginInexactTextReport();
// Makes place the current place; returns the one before, for putting back.
TextPlace SetTextPlace(TextPlace place);
// Notes that a text of the current place is written inexactly (nothing while
// no report collects).
void NoteInexactText();
// Notes the text when its `count` converted bytes do not read back as it.
void CheckNarrowedText(const WCHAR* text, int length, const uint8_t* bytes, int count);
enum InexactTextReportFlag { DISCARD_INEXACT_TEXT = 0, REPORT_INEXACT_TEXT = 1 };
// Stops collecting; with REPORT_INEXACT_TEXT, when anything was noted, one
// message names the cells, the sheet names and whether other texts changed.
void EndInexactTextReport(InexactTextReportFlag show);

// A record under assembly for the writer: appending more than fits writes the
// full record and goes on in a CONTINUE record.
struct ContinuedRecordBuffer {
    uint16_t id;
    uint16_t length;            // body bytes held, 0 to BIFF_MAX_RECORD
    uint32_t streamOffset;      // stream offset of this part's header
    uint8_t body[BIFF_MAX_RECORD];
};
// Starts a record of the id at the stream's position.
void StartRecord(ContinuedRecordBuffer* record, uint16_t id);
// Appends bytes; a record that fills up is written and a CONTINUE record begins.
void AppendToRecord(ContinuedRecordBuffer* record, const void* bytes, uint32_t count);
void AppendRecordU8(ContinuedRecordBuffer* record, uint8_t value);
void AppendRecordU16(ContinuedRecordBuffer* record, uint16_t value);
void AppendRecordU32(ContinuedRecordBuffer* record, uint32_t value);
// Writes the part held (header and body) to the stream.
void EndRecord(ContinuedRecordBuffer* record);
// Whole records with a fixed body.
void WriteRecordBytes(uint16_t id, const void* body, uint16_t length);
void WriteRecordU16(uint16_t id, uint16_t value);
void WriteRecord2U16(uint16_t id, uint16_t first, uint16_t second);
void WriteEmptyRecord(uint16_t id);
void WriteEofRecord();
// For a sheet (type not globals) gives its BOUNDSHEET the stream offset of the
// BOF; then writes the BOF.
void BeginSubstream(int version, int type, int sheet);

// A text as a BIFF string body. BIFF8: count characters, a flag byte and 8- or
// 16-bit characters; BIFF5: count bytes in the workbook's code page, cut at a
// whole character. Texts longer than the limit are cut to it.
struct BiffStringForm {
    const WCHAR* text;
    int32_t count;          // the count field: characters (BIFF8) or bytes (BIFF5)
    int32_t bytes;          // body bytes, the BIFF8 flag byte included
    int32_t wide;           // BIFF8: 1 when written as 16-bit characters
    uint8_t narrow[2048];   // BIFF5: the converted text
};
// Measures text (NULL = empty) for the version, cut to `limit` in the count's
// unit (255 where the count is a byte).
void MeasureBiffString(int version, const WCHAR* text, int limit, BiffStringForm* form);
// 1 when any character of the text is above 0xFF.
int HasWideChars(const WCHAR* text);
// Appends the string body that MeasureBiffString measured (its count field is the caller's).
void AppendBiffString(ContinuedRecordBuffer* record, int version, const BiffStringForm* form);

struct SupportingBook;
// The id a file gives a drawing object, by which its NOTE names it.
struct LoadedObjectId {
    int32_t sheet;
    int32_t index;          // in the sheet's objects
    uint16_t id;
};
// What the reader keeps while one workbook loads; cleared before and after.
struct FaceCache;
struct LoaderScratchRecord {
    int32_t sheetCount;             // BOUNDSHEET records read
    int32_t globalsRead;            // 1 once the globals substream was read
    uint16_t activeTab;             // from WINDOW1
    int32_t fontsRead;              // 1 once the file's first FONT replaced the default fonts
    int32_t xfsRead;                // 1 once the file's first XF replaced the default XFs
    int32_t fontCapacity;           // entries allocated for the fonts, once fontsRead
    int32_t xfCapacity;             // entries allocated for the XFs, once xfsRead (the BIFF reader's)
    int32_t styleCapacity;          // entries allocated for the styles, once xfsRead
    FaceCache* faces;               // the faces FONT records named, with what the system said; NULL = none
    int32_t stringCount;            // entries of strings
    WCHAR** strings;                // owned: the SST, by string index; NULL = not in the file
    uint8_t* externSheets;          // owned BIFF8 EXTERNSHEET body
    int32_t externSheetsLength;
    int32_t externSheetTextCount;   // BIFF5 EXTERNSHEET records read
    WCHAR** externSheetTexts;       // owned, each with its type character first
    int32_t pictureCount;
    PictureEntry* pictures;         // owned: the picture store, entry n - 1 for picture n
    int32_t objectIdCount;          // entries of objectIds
    int32_t objectIdCapacity;
    LoadedObjectId* objectIds;      // owned: the file's id of each drawing object read
    int32_t supportingBookCount;
    SupportingBook* supportingBooks;    // owned, with their rest
};
extern LoaderScratchRecord LoaderScratch;

// Reads the workbook in the open compound file into the current workbook,
// which the caller has just created: 1 (no macro run: the caller runs the
// open macro); 0 after the message, the workbook holding what was read.
int ReadXlsWorkbook(HANDLE file);
// Reads the globals substream after its BOF: 1 at its EOF; 0 after the message.
int ReadGlobalsSubstream(int version);
// Takes BiffRecord, the current record, as a record of the globals (sheet
// list, window, code page, country, date system, writer's name, formatting,
// strings, names): 1, also for a record it does not know; 0 after the message.
int ReadGlobalsRecord(int version);
// Frees everything LoaderScratch holds (and the FileExternReferences view of it).
void FreeLoaderScratch();
// Frees the pictures of LoaderScratch, which the writer also uses as its store.
void FreePictureStore();
// Gives each defined name with tokens its formula text: 1; 0 after the box.
int NameFormulasFromTokens(int version);

// Handlers of the globals reader for formatting records and names: 1; 0 after
// the message. Each reads BiffRecord, the current record.
int ReadFontRecord(int version);
// Frees LoaderScratch's cache of the faces FONT records named.
void FreeFaceCache();
int ReadFormatRecord(int version);
int ReadXfRecord(int version);
int ReadStyleRecord(int version);
int ReadPaletteRecord(int version);
// Keeps the formatting tables consistent after the globals: XFs naming no font
// or format, styles naming no XF, fewer XFs than the cell formats that the
// model always uses. 1; 0 after the out-of-memory box.
int CheckFormattingTables();
int ReadNameRecord(int version);
// Gives names whose scope names no sheet workbook scope; BIFF5 scopes (the
// number of an EXTERNSHEET text) become the sheet that text names.
void CheckNameScopes(int version);
int ReadExternSheetRecord(int version);
int ReadSupportingBookRecord(int version);
int ReadExternNameRecord(int version);
// Reads the SST (the current record) into LoaderScratch in place of any
// table read before it: 1; 0 after the box.
int ReadSharedStrings();

// ---------------------------------------------------------------------------
// Drawings: the picture store of the globals and the drawing objects of sheets
// ---------------------------------------------------------------------------

enum BiffDrawingRecordId : uint16_t {
    BIFF_NOTE = 0x001C, BIFF_OBJ = 0x005D, BIFF_IMDATA = 0x007F, BIFF_COORDLIST = 0x00A9,
    BIFF_MSODRAWINGGROUP = 0x00EB, BIFF_MSODRAWING = 0x00EC, BIFF_TXO = 0x01B6,
};
// OfficeArt record types: an 8-byte header (u16 version in bits 0-3 and
// instance above, u16 type, u32 body length) and the body.
enum OfficeArtRecordType : uint16_t {
    OA_DRAWING_GROUP_CONTAINER = 0xF000, OA_PICTURE_STORE = 0xF001, OA_DRAWING_CONTAINER = 0xF002,
    OA_GROUP_CONTAINER = 0xF003, OA_SHAPE_CONTAINER = 0xF004, OA_DRAWING_GROUP = 0xF006, OA_STORE_ENTRY = 0xF007,
    OA_DRAWING = 0xF008, OA_GROUP_COORDINATES = 0xF009, OA_SHAPE = 0xF00A, OA_PROPERTIES = 0xF00B,
    OA_CLIENT_TEXT_BOX = 0xF00D, OA_CLIENT_ANCHOR = 0xF010, OA_CLIENT_DATA = 0xF011,
};

// MSODRAWINGGROUP (the current record) and its CONTINUE records: appends each
// picture of the store to LoaderScratch, decoded to a 24-bit bitmap (no data
// when it cannot be decoded or is of a kind without a decoder's output). 1.
int ReadDrawingGroupRecord(int version);
// BIFF8: rebuilds the picture store from the worksheets' picture objects (as
// PNG) and writes MSODRAWINGGROUP; nothing when no sheet has objects.
void WriteDrawingGroup();
// The objects of the sheet that its BIFF8 drawing holds: all but unknown types.
int CountWrittenObjects8(int sheet);
// The shape id of the group shape of the sheet's drawing (its objects follow
// it); 0 when the sheet writes no drawing. Ids never repeat across sheets.
uint32_t SheetDrawingBaseId(int sheet);
// The drawing number of a sheet that writes a drawing: 1 for the first such sheet.
int SheetDrawingNumber(int sheet);
// Picture objects of the worksheets before the sheet: the store entries they take.
int PicturesBeforeSheet(int sheet);
// The sheet's records of drawing objects (MSODRAWING, OBJ, NOTE, IMDATA,
// COORDLIST), BiffRecord being the current one, into the active sheet: 1; 0
// after the out-of-memory box. Malformed parts are passed over.
int ReadDrawingObjectRecord(int version);
// The BIFF5 forms, dispatched by ReadDrawingObjectRecord.
int ReadObjRecord5();
int ReadPictureDataRecord5();
int ReadCoordinateListRecord5();
int ReadNoteRecord5();
// The drawing objects of worksheet `sheet` and their NOTE records.
void WriteSheetObjects8(int sheet);
void WriteSheetObjects5(int sheet);

// Parts shared by the readers and writers of both forms.
// 1 when the type is one of the ObjectType values.
int IsKnownObjectType(int type);
// 1 when the BIFF8 writer writes the object.
int IsWrittenObject8(const DrawingObject* object);
// Puts the text of the tokens (no "=") into *slot, replacing its text: 1; 0
// after the box. Tokens that give no text leave the slot as it is.
int SetObjectFormulaText(WCHAR** slot, const uint8_t* tokens, uint16_t length, int available, int version);
// The reference tokens of an object's formula text (FORMULA_TOKEN_CAPACITY
// bytes at tokens): their length, 0 for no text or one that does not compile.
uint16_t CompileObjectFormula(int sheet, const WCHAR* text, int version, uint8_t* tokens);
// The workbook's font of an object font index read from a file; one beyond
// the fonts gives the default object font.
uint16_t LoadedObjectFont(uint32_t font);
// Initialises the chart object's chart and reads the chart substream whose
// BOF follows, when it does: 1; 0 when the stream ends inside it; -1 after
// the out-of-memory box.
int ReadEmbeddedChart(DrawingObject* object);
// The chart substream of a chart object, BOF to EOF.
void WriteEmbeddedChart(int version, int sheet, const DrawingObject* object);
// Appends the object read to the active sheet (it passes there; *object is
// emptied), scales its vertices and remembers its file id: 1; 0 after the box.
int FinishLoadedObject(DrawingObject* object, uint16_t fileId);
// The index of the object of sheet `sheet` that the file being read numbered `id`; -1 when none.
int FindLoadedObject(int sheet, uint16_t id);
// The eight anchor words (column, x offset, row, y offset of each corner),
// held to the sheet: columns to 255, offsets to 1023 and 255.
void ReadObjectAnchorWords(DrawingObject* object, const uint8_t* words);
// The number (from ids, by object index) of the option button after `index`
// in its group, wrapping to the first; *first = 1 for the group's first button.
int NextOptionInGroup(int sheet, int index, int* first, const uint16_t* ids);
// The linked cell an option button writes: its group's, carried by the
// group's first button only; NULL for the others.
const WCHAR* OptionGroupLink(int sheet, int index);

// SCL's fraction of a zoom in percent: zoom / 100 in lowest terms.
void ReduceSclFraction(int zoom, uint16_t* numerator, uint16_t* denominator);
// Writes the current workbook as a compound file (BIFF8 "Workbook" when its
// version is 8, else BIFF5 "Book"): 1; 0 after the message (more sheets than
// the format's table, or a write that failed).
int WriteXlsWorkbook(HANDLE file);
// Writes the globals substream, BOF to EOF, in its fixed order; in BIFF8 the
// shared strings were collected before (CollectSharedStrings).
void WriteGlobalsSubstream(int version);
// WINDOW1: the workbook window, its scroll bars, tabs and active sheet.
void WriteWindow1Record(const Workbook* book);
// FONT, FORMAT (changed and added codes only), XF, STYLE and PALETTE (which
// BIFF8 leaves out while the palette is the default one).
void WriteFormattingRecords(int version);
// BIFF8: the SUPBOOK, EXTERNNAME, EXTERNSHEET and NAME records of the globals.
void WriteBiff8ExternReferences();
// BIFF5: EXTERNCOUNT and the EXTERNSHEET records as seen from sheet `sheet`
// (-1 in the globals), with the add-in EXTERNNAMEs.
void WriteExternSheets(int sheet);
// One NAME per defined name (a built-in spelling, case folded, as its code),
// then a "_FilterDatabase" name for each worksheet with an autofilter.
void WriteNameRecords(int version);
// 1 when any defined name of the workbook has a sheet scope.
int HasSheetLevelNames(const Workbook* book);
// A save of the current workbook runs between these two (they nest): its
// names do not change meanwhile, and what formulas ask of them is answered
// from indexes built once (HasSheetLevelNames, FindDefinedName).
void BeginNameSave();
void EndNameSave();
// The writer's shared strings of the save; freed by the compound writer.
struct WriterStringTable {
    int32_t count;
    int32_t capacity;
    WCHAR** strings;        // owned copies
    uint32_t references;    // text cells counted
};
extern WriterStringTable WriterStrings;
// Frees the strings and their index; the table is empty afterwards.
void FreeWriterStrings();
// Collects the shared strings of the workbook's text cells: 1; 0 after the box.
int CollectSharedStrings();
// Writes SST and EXTSST from WriterStrings.
void WriteSharedStrings();

// The index of the text in WriterStrings; -1 when it is not there.
int FindWriterString(const WCHAR* text);

// Sheet substreams: worksheets, macro sheets and modules between their BOF
// and EOF, and their cell, row, column, view, print and protection records.
enum BiffSheetRecordId : uint16_t {
    BIFF_FORMULA = 0x0006, BIFF_CALCCOUNT = 0x000C, BIFF_CALCMODE = 0x000D, BIFF_REFMODE = 0x000F,
    BIFF_DELTA = 0x0010, BIFF_ITERATION = 0x0011, BIFF_PROTECT = 0x0012, BIFF_PASSWORD = 0x0013,
    BIFF_HEADER = 0x0014, BIFF_FOOTER = 0x0015, BIFF_SELECTION = 0x001D, BIFF_LEFTMARGIN = 0x0026,
    BIFF_RIGHTMARGIN = 0x0027, BIFF_TOPMARGIN = 0x0028, BIFF_BOTTOMMARGIN = 0x0029,
    BIFF_PRINTHEADERS = 0x002A, BIFF_PRINTGRIDLINES = 0x002B, BIFF_PANE = 0x0041, BIFF_PLS = 0x004D,
    BIFF_DEFCOLWIDTH = 0x0055, BIFF_SAVERECALC = 0x005F, BIFF_COLINFO = 0x007D, BIFF_GUTS = 0x0080,
    BIFF_WSBOOL = 0x0081, BIFF_GRIDSET = 0x0082, BIFF_HCENTER = 0x0083, BIFF_VCENTER = 0x0084,
    BIFF_STANDARDWIDTH = 0x0099, BIFF_SETUP = 0x00A1, BIFF_MULRK = 0x00BD, BIFF_MULBLANK = 0x00BE,
    BIFF_RSTRING = 0x00D6, BIFF_DBCELL = 0x00D7, BIFF_LABELSST = 0x00FD, BIFF_DIMENSIONS = 0x0200,
    BIFF_BLANK = 0x0201, BIFF_NUMBER = 0x0203, BIFF_LABEL = 0x0204, BIFF_BOOLERR = 0x0205,
    BIFF_STRING = 0x0207, BIFF_ROW = 0x0208, BIFF_INDEX = 0x020B, BIFF_ARRAY = 0x0221,
    BIFF_DEFAULTROWHEIGHT = 0x0225, BIFF_WINDOW2 = 0x023E, BIFF_RK = 0x027E, BIFF_SHRFMLA = 0x04BC,
};
// Reads the records after a sheet's BOF up to its EOF into the active sheet
// of the current workbook: 1 at the EOF; 0 when the stream ends first
// (nothing shown); -1 after the out-of-memory box.
int ReadSheetSubstream(int version);
// Writes the body of worksheet or macro sheet `sheet` between the BOF and the
// records the workbook writer adds; nothing for other kinds.
void WriteSheetSubstream(int version, int sheet);

// Cell records: takes BiffRecord, the current record, into the active sheet:
// 1; 0 after the out-of-memory box. Malformed records are passed over; any
// other id reads nothing and ends a formula's wait for its companion record.
int ReadCellRecord(int version);
// Cells that the file readers put into the active sheet with the value the
// file cached (state value valid): 1; 0 after the out-of-memory box.
// The entered text of a number is made through the cell's format.
int AppendLoadedNumber(int row, int column, uint16_t xf, double number);
// Takes ownership of string; the entered text gets an apostrophe when typing
// it would give something other than text.
int AppendLoadedText(int row, int column, uint16_t xf, WCHAR* string);
// A boolean (stored 0 or 1) or, with isError, the BIFF error byte `stored`.
int AppendLoadedBoolErr(int row, int column, uint16_t xf, uint8_t stored, int isError);
// The formula text (copied) with its cached value (ownership passes); the
// cell waits for a recalculation when options has bit 1 or it calls HYPERLINK.
int AppendLoadedFormula(const WCHAR* text, int row, int column, uint16_t xf, uint16_t options,
                        CellValue* value);
// The cached value of a formula's 8 result bytes; a text result stays empty
// until its STRING record, which *isText says may follow. 1; 0 after the box.
int FormulaResultValue(const uint8_t* result, CellValue* value, int* isText);
// The 8 result bytes of a formula's cached value (all zero for an empty one
// and for values no file holds).
void FormulaResultBytes(const CellValue* value, uint8_t* result);
// Gives the cell of the active sheet the text (ownership passes) as its
// value; the text is freed when there is no such cell.
void GiveLoadedFormulaString(int row, int column, WCHAR* text);
// How the writers see one cell.
struct WrittenCell {
    const Cell* cell;
    int kind;               // an InputClass: a constant's by the value it holds; a formula in
                            // the text format "@" is text
    double number;          // a number's double as the cell holds it
    int logical;
    int error;
    const WCHAR* text;      // kind text: the text written (the cell's, not owned)
};
void ClassifyWrittenCell(int sheet, const Cell* cell, WrittenCell* out);
// 1 when the empty cell is written: its format differs from the default of
// its column or the sheet.
int IsWrittenBlank(const GridBody* grid, const Cell* cell);
// Starts and ends the cell scratch of one sheet substream (shared formulas and
// the formula awaiting its companion record); ending frees it in every case.
void BeginCellRecords();
int FinishCellRecords();
// Writes the cell records of the cells of `sheet` in row `row`, which start
// at *index of the cell vector; *index ends past them.
void WriteRowCells(int version, int sheet, int row, int* index);
// The double of an RK value.
double DecodeRkNumber(uint32_t rk);
// How x fits an RK value: 0 a double with its low 34 bits zero, 1 the same
// after x 100, 2 a 30-bit integer, 3 the same after x 100; -1 none.
int ClassifyRkNumber(double x);
// The RK value of x in the form ClassifyRkNumber gave.
uint32_t EncodeRkNumber(double x, int form);

// Row, column and view records, read from BiffRecord into the active sheet:
// 1; 0 after the out-of-memory box. Malformed records are passed over.
int ReadRowColumnRecord(int version);
// An XF index read from a file; one beyond the current workbook's table
// gives the default cell format 15.
uint16_t LoadedXfIndex(uint16_t xf);
// The next run of column records from *index that one COLINFO holds (one
// column or following ones with equal flags, width and XF), passing over
// records that are all default: 1 with *first and *last, *index past the
// run; 0 when no run is left.
int NextColumnRun(const SortedVector* columns, int* index, const ColumnInfo** first, const ColumnInfo** last);
// GUTS and DEFAULTROWHEIGHT of the sheet.
void WriteSizeRecords(const GridBody* grid);
// DEFCOLWIDTH.
void WriteDefaultColumnWidth(const GridBody* grid);
// DIMENSIONS (rows to lastRow) and the COLINFO records.
void WriteColumnRecords(int version, int sheet, int lastRow);
// The ROW record of row `row`.
void WriteRowRecord(const GridBody* grid, int row);
// WINDOW2, PANE when frozen, SELECTION.
void WriteViewRecords(int version, int sheet);

// Print settings and protection, read from BiffRecord into the active sheet:
// 1; 0 after the out-of-memory box. Malformed records are passed over.
int ReadPrintRecord(int version);
// PRINTHEADERS, PRINTGRIDLINES and GRIDSET.
void WritePrintFlagRecords(const GridBody* grid);
// WSBOOL, HEADER, FOOTER, HCENTER, VCENTER, the margins, PLS, SETUP, PROTECT
// and PASSWORD.
void WritePageRecords(int version, const GridBody* grid);

// Merged ranges, the AutoFilter, data validation and conditional formats of
// sheet substreams. Readers take BiffRecord into the active sheet: 1; 0 after
// the out-of-memory box. Malformed records, and ranges that are inverted,
// outside the sheet or (merged ranges) overlap one read before, are passed over.
enum BiffRangeRecordId : uint16_t {
    BIFF_FILTERMODE = 0x009B, BIFF_AUTOFILTERINFO = 0x009D, BIFF_AUTOFILTER = 0x009E, BIFF_MERGEDCELLS = 0x00E5,
    BIFF_CONDFMT = 0x01B0, BIFF_CF = 0x01B1, BIFF_DVAL = 0x01B2, BIFF_DV = 0x01BE,
};
int ReadMergedCellsRecord();
// Frees what ReadMergedCellsRecord keeps between the records of a sheet.
void FinishMergedCellRecords();
// FILTERMODE, AUTOFILTERINFO and AUTOFILTER; the filter range comes from the
// sheet's "_FilterDatabase" name, which the globals have read.
int ReadAutoFilterRecord(int version);
// DVAL and DV.
int ReadValidationRecord();
// CONDFMT and CF; BeginConditionalFormatRecords starts each sheet substream
// with no CONDFMT open for CF records.
int ReadConditionalFormatRecord();
void BeginConditionalFormatRecords();
// MERGEDCELLS records of at most 1,027 ranges (BIFF8 only).
void WriteMergedCellsRecords(int version, const GridBody* grid);
// FILTERMODE while a filter is in force; with the AutoFilter on,
// AUTOFILTERINFO and one AUTOFILTER per column with a criterion in use.
void WriteAutoFilterRecords(int version, int sheet);
// DVAL and a DV per validation entry (BIFF8 only).
void WriteValidationRecords(int version, int sheet);
// CONDFMT and its CF records per conditional format (BIFF8 only).
void WriteConditionalFormatRecords(int version, int sheet);
// Reads four u16 (first row, last row, first column, last column) into *out,
// going on into a CONTINUE record: 1; 0 for a range inverted or outside the
// sheet, or cut off by the record's end (which sets `overrun`).
int ReadRecordRange(CellRange* out);
// Appends a range as those four u16.
void AppendRecordRange(ContinuedRecordBuffer* record, const CellRange* range);
// Makes room for one more element in an array of `count` elements that
// only this routine has grown from empty (its capacity doubles): 1; 0 after
// the box with the array unchanged.
int GrowLoadedArray(void* array, int32_t count, size_t size);

// ---------------------------------------------------------------------------
// Pocket Excel workbooks (.pxl): a flat stream of records with one-byte ids
// and no lengths, so each record's size follows from its fixed body and the
// counts inside it
// ---------------------------------------------------------------------------

// Reads the open file into the current workbook, which the caller has just
// created: 1; 0 after the message (no Pocket Excel workbook, a record this
// reader does not know, a cut or password-protected file, out of memory),
// the workbook holding what was read.
int ReadPxlWorkbook(HANDLE file);
// Writes the current workbook into the open file: 1; 0 after the message
// when the file could not be written (or after the out-of-memory box).
int WritePxlWorkbook(HANDLE file);
