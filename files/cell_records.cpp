// Cell records of sheet substreams: ReadCellRecord turns NUMBER, RK, MULRK,
// LABEL, RSTRING, LABELSST, BOOLERR, BLANK, MULBLANK and FORMULA with its
// SHRFMLA, ARRAY and STRING companions into cells of the active sheet;
// WriteRowCells writes a row's cells back. A cell keeps its entered text and
// the value the file cached; numbers are written from the cached double, so
// that a load and a save change no digit.
#include "files/files.h"
#include "files/workbook_file.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/cell_blocks.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/number_formats.h"
#include "workbook/recalculation.h"

#include <math.h>
#include <string.h>
#include <wchar.h>

enum { TEXT_NUMBER_FORMAT = 49, LAST_SHEET_COLUMN = 255, SHARED_FORMULA_STEP = 16 };
// Bytes of the fixed part of FORMULA (to the token length), SHRFMLA and ARRAY.
enum { FORMULA_FIXED_BYTES = 22, SHRFMLA_FIXED_BYTES = 10, ARRAY_FIXED_BYTES = 14 };
// FORMULA option bits.
enum { FORMULA_CALCULATE_ALWAYS = 0x0001, FORMULA_CALCULATE_ON_LOAD = 0x0002, FORMULA_SHARED = 0x0008 };

// One SHRFMLA of the substream, keyed by its range's first cell.
struct SharedFormulaMaster {
    CellRange range;
    uint16_t tokenLength;
    uint16_t byteCount;     // bytes at tokens: the tokens and what follows them in the record
    uint8_t* tokens;        // owned
};

// A FORMULA whose tExp names a master not yet read: the SHRFMLA or ARRAY
// right after it gives its tokens.
struct PendingFormula {
    int32_t waiting;        // 1 while the formula waits for its companion
    uint16_t row;
    uint8_t column;
    uint16_t xf;
    uint16_t masterRow;
    uint8_t masterColumn;
    int32_t shared;         // 1 SHRFMLA, 0 ARRAY
    uint16_t options;
    CellValue value;        // owned
};

// What the reader keeps for one sheet substream.
static struct {
    int32_t masterCount;
    int32_t masterCapacity;
    SharedFormulaMaster* masters;   // owned
    PendingFormula pending;
    int32_t stringAwaited;  // 1 right after a FORMULA whose result is text, until another record
    uint16_t stringRow;
    uint8_t stringColumn;
} CellScratch;

// ---------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------

static uint64_t DoubleBits(double x)
{
    uint64_t bits;
    memcpy(&bits, &x, sizeof bits);
    return bits;
}

double DecodeRkNumber(uint32_t rk)
{
    double value;
    if (rk & 2) {
        value = (double)((int32_t)rk >> 2);
    } else {
        uint64_t bits = (uint64_t)(rk & 0xFFFFFFFCu) << 32;
        memcpy(&value, &bits, sizeof value);
    }
    if (rk & 1) value *= 0.01;
    return value;
}

// 1 when x is a whole number that 30 signed bits hold.
static int FitsRkInteger(double x)
{
    return x >= -536870912.0 && x < 536870912.0 && (double)(int32_t)x == x;
}

// x × 100 rounded to a double: the x87 unit would otherwise keep extra bits
// in a register, and -6230.57 × 100 would truncate to -623056.
static double TimesHundred(double x)
{
    volatile double scaled = x * 100;
    return scaled;
}

uint32_t EncodeRkNumber(double x, int form)
{
    switch (form) {
    case 0: return (uint32_t)(DoubleBits(x) >> 32) & 0xFFFFFFFCu;
    case 1: return ((uint32_t)(DoubleBits(TimesHundred(x)) >> 32) & 0xFFFFFFFCu) | 1u;
    case 2: return (uint32_t)(int32_t)x * 4u + 2u;
    default: return (uint32_t)(int32_t)TimesHundred(x) * 4u + 3u;
    }
}

int ClassifyRkNumber(double x)
{
    int form = -1;
    double scaled = TimesHundred(x);
    if ((DoubleBits(x) & 0x3FFFFFFFFull) == 0) form = 0;
    else if (FitsRkInteger(x)) form = 2;
    else if ((DoubleBits(scaled) & 0x3FFFFFFFFull) == 0) form = 1;
    else if (FitsRkInteger(scaled)) form = 3;
    // A scaled form whose multiplication by 0.01 misses x in the last bit
    // would change the number on its way through the file.
    if (form >= 0 && DoubleBits(DecodeRkNumber(EncodeRkNumber(x, form))) != DoubleBits(x)) form = -1;
    return form;
}

// The number-format id of an XF; General for one outside the table.
static int XfNumberFormat(uint16_t xf)
{
    Workbook* book = CurrentWorkbook();
    return xf < book->xfCount ? book->xfs[xf].numberFormat : 0;
}

// 1 when typing the text into a cell of the sheet gives the number again
// (a zero of either sign counts as zero).
static int TextTypesNumber(int sheet, const WCHAR* text, double number)
{
    double typed;
    return ClassifyTypedNumber(sheet, text, &typed) &&
           (typed == number ? typed != 0 || number == 0 : DoubleBits(typed) == DoubleBits(number));
}

// The number rendered with the code when that text types the number again,
// else NULL; the text is in FormatNumber's buffer.
static const WCHAR* TypedRendering(int sheet, double number, const WCHAR* code)
{
    const WCHAR* text = FormatNumber(number, code, NULL, 0, NULL);
    return text && TextTypesNumber(sheet, text, number) ? text : NULL;
}

// The forms a date or time is tried in: the regional one first, then with
// seconds, then the year-month-day form that every date order reads.
static const WCHAR* TypedDateText(int sheet, double number)
{
    WCHAR seconds[32], code[128];
    wcscpy(seconds, LocaleSettings.timeCode);
    wcscat(seconds, LocaleSettings.timeSeparator);
    wcscat(seconds, L"ss");
    int whole = number == floor(number);
    const WCHAR* regional = number < 1 ? LocaleSettings.timeCode
                            : whole    ? LocaleSettings.shortDateCode
                                       : LocaleSettings.dateTimeCode;
    const WCHAR* text = TypedRendering(sheet, number, regional);
    if (text) return text;
    if (number < 1) return TypedRendering(sheet, number, seconds);
    if (!whole) {
        swprintf(code, 128, L"%ls %ls", LocaleSettings.shortDateCode, seconds);
        if ((text = TypedRendering(sheet, number, code))) return text;
    }
    swprintf(code, 128, whole ? L"yyyy-mm-dd" : L"yyyy-mm-dd %ls", seconds);
    return TypedRendering(sheet, number, code);
}

// The entered text of a number read from a file into cell (row, column) of
// the sheet with the XF, in a buffer that the next call overwrites: the
// number as its format shows it where typing that gives the same double,
// else the fewest significant digits that do.
static const WCHAR* NumberToCellText(int sheet, double number, uint16_t xf, int column)
{
    if (xf == DEFAULT_COLUMN_XF) {
        GridBody* grid = SheetGrid(sheet);
        ColumnInfo info;
        if (grid) {
            GetColumnInfo(&grid->columns, column, &info);
            xf = info.xf;
        }
    }
    int id = XfNumberFormat(xf);
    const WCHAR* text = NULL;
    if (FormatHasDateParts(id)) text = TypedDateText(sheet, number);
    else if (id == 9 || id == 10) text = TypedRendering(sheet, number, L"General%");
    if (text) return text;
    for (int digits = 15; digits < 17; digits++) {
        text = NumberToText(number, digits);
        if (TextTypesNumber(sheet, text, number)) return text;
    }
    return NumberToText(number, 17);
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

static void DropPendingFormula()
{
    if (CellScratch.pending.waiting) FreeCellValue(&CellScratch.pending.value);
    memset(&CellScratch.pending, 0, sizeof CellScratch.pending);
}

void BeginCellRecords()
{
    FinishCellRecords();
}

int FinishCellRecords()
{
    DropPendingFormula();
    for (int i = 0; i < CellScratch.masterCount; i++) FreeAndNull(&CellScratch.masters[i].tokens);
    FreeAndNull(&CellScratch.masters);
    memset(&CellScratch, 0, sizeof CellScratch);
    return 1;
}

static int ActiveSheetIndex()
{
    return CurrentWorkbook()->activeSheet;
}

// A copy of text, or of "'" and text when the entered text needs the
// apostrophe to stay text: NULL after the box.
static WCHAR* EnteredTextOf(const WCHAR* text, int quoted)
{
    size_t length = wcslen(text);
    WCHAR* entered;
    if (!AllocOrComplain(&entered, (length + 2) * sizeof(WCHAR))) return NULL;
    entered[0] = L'\'';
    memcpy(entered + quoted, text, (length + 1) * sizeof(WCHAR));
    return entered;
}

int AppendLoadedNumber(int row, int column, uint16_t xf, double number)
{
    WCHAR* text = NULL;
    if (!DupString(&text, NumberToCellText(ActiveSheetIndex(), number, xf, column))) return 0;
    CellValue value;
    value.type = VAL_NUMBER;
    value.number = number;
    return AppendLoadedValue(text, row, column, xf, &value, CS_VALUE_VALID);
}

// A cell in the text format "@" keeps its text without the apostrophe, as
// the writers write every such cell as text.
int AppendLoadedText(int row, int column, uint16_t xf, WCHAR* string)
{
    // A text that begins with an apostrophe keeps it behind the one that marks it as text.
    int plain = string[0] != L'\'' &&
                (ClassifyInput(ActiveSheetIndex(), string, NULL) == INPUT_TEXT ||
                 XfNumberFormat(xf) == TEXT_NUMBER_FORMAT);
    WCHAR* entered = EnteredTextOf(string, plain ? 0 : 1);
    if (!entered) {
        FreeAndNull(&string);
        return 0;
    }
    CellValue value;
    value.type = VAL_TEXT;
    value.text = string;
    return AppendLoadedValue(entered, row, column, xf, &value, CS_VALUE_VALID);
}

// Reads the common header; 0 when the record is too short or the column is
// beyond the sheet (the record is then passed over).
static int ReadCellHeader(int fixedBytes, uint16_t* row, uint16_t* column, uint16_t* xf)
{
    if (RecordBytesLeft() < fixedBytes) return 0;
    *row = ReadRecordU16();
    *column = ReadRecordU16();
    *xf = LoadedXfIndex(ReadRecordU16());
    return *column <= LAST_SHEET_COLUMN;
}

static int ReadNumberRecord()
{
    uint16_t row, column, xf;
    if (!ReadCellHeader(14, &row, &column, &xf)) return 1;
    return AppendLoadedNumber(row, column, xf, ReadRecordDouble());
}

static int ReadRkRecord()
{
    uint16_t row, column, xf;
    if (!ReadCellHeader(10, &row, &column, &xf)) return 1;
    return AppendLoadedNumber(row, column, xf, DecodeRkNumber(ReadRecordU32()));
}

// MULRK and MULBLANK: u16 row, u16 first column, `count` entries of
// entryBytes, u16 last column. The count comes from the length exactly; a
// last column that disagrees with it or passes the sheet refuses the record.
static int ReadMultipleCellRecord(int entryBytes)
{
    int length = RecordBytesLeft();
    if (length < 6 + entryBytes || (length - 6) % entryBytes != 0) return 1;
    int count = (length - 6) / entryBytes;
    const uint8_t* end = BiffRecord.body + BiffRecord.position + length;
    int last = end[-2] | end[-1] << 8;
    uint16_t row = ReadRecordU16();
    int first = ReadRecordU16();
    if (last != first + count - 1 || last > LAST_SHEET_COLUMN) return 1;
    for (int column = first; column <= last; column++) {
        uint16_t xf = LoadedXfIndex(ReadRecordU16());
        if (entryBytes == 6) {
            if (!AppendLoadedNumber(row, column, xf, DecodeRkNumber(ReadRecordU32()))) return 0;
        } else if (!AppendLoadedBlank(row, column, xf)) {
            return 0;
        }
    }
    return 1;
}

static int ReadBlankRecord()
{
    uint16_t row, column, xf;
    if (!ReadCellHeader(6, &row, &column, &xf)) return 1;
    return AppendLoadedBlank(row, column, xf);
}

// Reads `count` characters of a string that may go on in CONTINUE records
// (each starting with its own flag byte in BIFF8) into a new text: 1; 0
// after the box.
static int ReadContinuedString(int version, int count, WCHAR** out)
{
    if (!ReadBiffStringAlloc(version, count, out)) return 0;
    int got = (int)wcslen(*out);
    while (version == FORMULA_BIFF8 && got < count && RecordBytesLeft() == 0 && ReadNextContinue()) {
        WCHAR* rest;
        if (!ReadBiffStringAlloc(version, count - got, &rest)) {
            FreeAndNull(out);
            return 0;
        }
        int more = (int)wcslen(rest);
        memcpy(*out + got, rest, ((size_t)more + 1) * sizeof(WCHAR));
        FreeAndNull(&rest);
        if (more == 0) break;
        got += more;
    }
    return 1;
}

static int ReadLabelRecord(int version)
{
    uint16_t row, column, xf;
    if (!ReadCellHeader(8, &row, &column, &xf)) return 1;
    int count = ReadRecordU16();
    WCHAR* string;
    if (!ReadBiffStringAlloc(version, count, &string)) return 0;
    // The formatting runs of RSTRING are not kept.
    return AppendLoadedText(row, column, xf, string);
}

static int ReadLabelSstRecord()
{
    uint16_t row, column, xf;
    if (!ReadCellHeader(10, &row, &column, &xf)) return 1;
    uint32_t index = ReadRecordU32();
    if (index >= (uint32_t)LoaderScratch.stringCount || !LoaderScratch.strings[index]) return 1;
    WCHAR* string;
    if (!DupString(&string, LoaderScratch.strings[index])) return 0;
    return AppendLoadedText(row, column, xf, string);
}

int AppendLoadedBoolErr(int row, int column, uint16_t xf, uint8_t stored, int isError)
{
    CellValue value;
    const WCHAR* text;
    if (isError) {
        value.type = VAL_ERROR;
        value.error = TokenByteToErrorCode(stored);
        text = ErrorCodeText(value.error);
    } else {
        value.type = VAL_LOGICAL;
        value.logical = stored != 0;
        text = ValueTexts[stored ? VALUE_TEXT_TRUE : VALUE_TEXT_FALSE];
    }
    WCHAR* entered;
    if (!DupString(&entered, text)) return 0;
    return AppendLoadedValue(entered, row, column, xf, &value, CS_VALUE_VALID);
}

static int ReadBoolErrRecord()
{
    uint16_t row, column, xf;
    if (!ReadCellHeader(8, &row, &column, &xf)) return 1;
    uint8_t stored = ReadRecordU8();
    return AppendLoadedBoolErr(row, column, xf, stored, ReadRecordU8() == 1);
}

int FormulaResultValue(const uint8_t* r, CellValue* value, int* isText)
{
    *isText = 0;
    if (r[6] != 0xFF || r[7] != 0xFF) {
        value->type = VAL_NUMBER;
        memcpy(&value->number, r, sizeof value->number);
        return 1;
    }
    // Writers leave whatever they like in the bytes a result kind does not
    // use, so the kind byte alone decides.
    if (r[0] == 1) {
        value->type = VAL_LOGICAL;
        value->logical = r[2] != 0;
        return 1;
    }
    if (r[0] == 2) {
        value->type = VAL_ERROR;
        value->error = TokenByteToErrorCode(r[2]);
        return 1;
    }
    *isText = r[0] == 0;
    value->type = VAL_TEXT;
    return DupString(&value->text, L"");
}

// 1 when the text calls HYPERLINK, in any letter case.
static int CallsHyperlink(const WCHAR* text)
{
    static const WCHAR name[] = L"HYPERLINK(";
    for (; *text; text++) {
        if (EqualTextNoCase(text, name, (int)(sizeof name / sizeof name[0]) - 1)) return 1;
    }
    return 0;
}

int AppendLoadedFormula(const WCHAR* text, int row, int column, uint16_t xf, uint16_t options,
                             CellValue* value)
{
    WCHAR* entered;
    if (!DupString(&entered, text)) {
        FreeCellValue(value);
        return 0;
    }
    // A hyperlink is recorded again only by evaluating its cell.
    CellState state = (options & FORMULA_CALCULATE_ON_LOAD) || CallsHyperlink(text) ? CS_DIRTY : CS_VALUE_VALID;
    return AppendLoadedValue(entered, row, column, xf, value, state);
}

static const SharedFormulaMaster* FindSharedMaster(int row, int column)
{
    for (int i = 0; i < CellScratch.masterCount; i++) {
        const SharedFormulaMaster* master = &CellScratch.masters[i];
        if (master->range.firstRow == row && master->range.firstColumn == column) return master;
    }
    return NULL;
}

// The entered text of the master cell of the sheet's array formula whose
// first cell is (row, column); NULL when there is none.
static const WCHAR* FindArrayMasterText(int row, int column, int cellRow, int cellColumn)
{
    GridBody* grid = SheetGrid(ActiveSheetIndex());
    for (int i = 0; i < grid->arrayFormulaCount; i++) {
        const CellRange* range = &grid->arrayFormulas[i].range;
        if (range->firstRow != row || range->firstColumn != column) continue;
        if (!RangeHoldsCell(range, cellRow, cellColumn)) return NULL;
        int index;
        if (!FindCell(&grid->cells, row, column, &index)) return NULL;
        return ((const Cell*)grid->cells.items[index])->inputText;
    }
    return NULL;
}

static int ReadFormulaRecord(int version)
{
    uint16_t row, column, xf;
    int length = RecordBytesLeft();
    if (!ReadCellHeader(FORMULA_FIXED_BYTES, &row, &column, &xf)) return 1;
    uint8_t result[8];
    ReadRecordBytes(result, 8);
    uint16_t options = ReadRecordU16();
    ReadRecordU32();
    uint16_t tokenLength = ReadRecordU16();
    if (FORMULA_FIXED_BYTES + tokenLength > length) return 1;
    const uint8_t* tokens = BiffRecord.body + BiffRecord.position;
    int available = length - FORMULA_FIXED_BYTES;
    CellValue value;
    int isText;
    if (!FormulaResultValue(result, &value, &isText)) return 0;
    CellScratch.stringAwaited = isText;
    CellScratch.stringRow = row;
    CellScratch.stringColumn = (uint8_t)column;
    if (tokenLength == 5 && tokens[0] == tExp) {
        uint16_t masterRow = (uint16_t)(tokens[1] | tokens[2] << 8);
        uint8_t masterColumn = tokens[3];
        int shared = (options & FORMULA_SHARED) != 0;
        const WCHAR* text = NULL;
        if (shared) {
            const SharedFormulaMaster* master = FindSharedMaster(masterRow, masterColumn);
            if (master && RangeHoldsCell(&master->range, row, column)) {
                text = FormulaFromTokens(master->tokens, master->tokenLength, master->byteCount, row,
                                         (uint8_t)column, version, TOKENS_FROM_FILE);
            }
        } else {
            text = FindArrayMasterText(masterRow, masterColumn, row, column);
        }
        if (text) return AppendLoadedFormula(text, row, column, xf, options, &value);
        PendingFormula* pending = &CellScratch.pending;
        *pending = {1, row, (uint8_t)column, xf, masterRow, masterColumn, shared, options, value};
        return 1;
    }
    const WCHAR* text = FormulaFromTokens(tokens, tokenLength, available, row, (uint8_t)column, version,
                                          TOKENS_FROM_FILE);
    return AppendLoadedFormula(text, row, column, xf, options, &value);
}

// Reads the range of a SHRFMLA or ARRAY; 0 when it is no range or does not
// start at the waiting formula's master and hold that formula's cell.
static int ReadCompanionRange(CellRange* range)
{
    range->firstRow = ReadRecordU16();
    range->lastRow = ReadRecordU16();
    range->firstColumn = ReadRecordU8();
    range->lastColumn = ReadRecordU8();
    const PendingFormula* pending = &CellScratch.pending;
    return range->lastRow >= range->firstRow && range->lastColumn >= range->firstColumn &&
           range->firstRow == pending->masterRow && range->firstColumn == pending->masterColumn &&
           RangeHoldsCell(range, pending->row, pending->column);
}

// Appends the waiting formula with the text; 1; 0 after the box.
static int AppendPendingFormula(const WCHAR* text)
{
    PendingFormula* pending = &CellScratch.pending;
    pending->waiting = 0;
    return AppendLoadedFormula(text, pending->row, pending->column, pending->xf, pending->options, &pending->value);
}

static int ReadSharedFormulaRecord(int version)
{
    int length = RecordBytesLeft();
    CellRange range;
    if (!CellScratch.pending.waiting || !CellScratch.pending.shared || length < SHRFMLA_FIXED_BYTES ||
        !ReadCompanionRange(&range)) {
        DropPendingFormula();
        return 1;
    }
    ReadRecordU16();
    uint16_t tokenLength = ReadRecordU16();
    if (SHRFMLA_FIXED_BYTES + tokenLength > length) {
        DropPendingFormula();
        return 1;
    }
    if (CellScratch.masterCount == CellScratch.masterCapacity) {
        SharedFormulaMaster* grown = CellScratch.masters;
        int capacity = CellScratch.masterCapacity + SHARED_FORMULA_STEP;
        if (!ReallocOrComplain(&grown, (size_t)capacity * sizeof(SharedFormulaMaster))) return 0;
        CellScratch.masters = grown;
        CellScratch.masterCapacity = capacity;
    }
    SharedFormulaMaster* master = &CellScratch.masters[CellScratch.masterCount];
    uint16_t byteCount = (uint16_t)(length - SHRFMLA_FIXED_BYTES);
    if (!AllocOrComplain(&master->tokens, byteCount ? byteCount : 1)) return 0;
    ReadRecordBytes(master->tokens, byteCount);
    master->range = range;
    master->tokenLength = tokenLength;
    master->byteCount = byteCount;
    CellScratch.masterCount++;
    const PendingFormula* pending = &CellScratch.pending;
    return AppendPendingFormula(FormulaFromTokens(master->tokens, tokenLength, byteCount, pending->row,
                                                  pending->column, version, TOKENS_FROM_FILE));
}

static int ReadArrayRecord(int version)
{
    int length = RecordBytesLeft();
    CellRange range;
    if (!CellScratch.pending.waiting || CellScratch.pending.shared || length < ARRAY_FIXED_BYTES ||
        !ReadCompanionRange(&range)) {
        DropPendingFormula();
        return 1;
    }
    ReadRecordU16();
    ReadRecordU32();
    uint16_t tokenLength = ReadRecordU16();
    GridBody* grid = SheetGrid(ActiveSheetIndex());
    int overlaps = 0;
    for (int i = 0; i < grid->arrayFormulaCount; i++) overlaps |= RangesOverlap(&grid->arrayFormulas[i].range, &range);
    if (ARRAY_FIXED_BYTES + tokenLength > length || overlaps) {
        DropPendingFormula();
        return 1;
    }
    if (!AddArrayFormulaRange(ActiveSheetIndex(), &range)) return 0;
    const uint8_t* tokens = BiffRecord.body + BiffRecord.position;
    const PendingFormula* pending = &CellScratch.pending;
    return AppendPendingFormula(FormulaFromTokens(tokens, tokenLength, length - ARRAY_FIXED_BYTES, pending->row,
                                                  pending->column, version, TOKENS_FROM_FILE));
}

void GiveLoadedFormulaString(int row, int column, WCHAR* text)
{
    GridBody* grid = SheetGrid(ActiveSheetIndex());
    int index;
    if (!grid || !FindCell(&grid->cells, row, column, &index)) {
        FreeAndNull(&text);
        return;
    }
    Cell* cell = (Cell*)grid->cells.items[index];
    FreeCellValue(&cell->value);
    cell->value.type = VAL_TEXT;
    cell->value.text = text;
}

// The text result of the FORMULA just read.
static int ReadStringRecord(int version)
{
    DropPendingFormula();
    if (!CellScratch.stringAwaited || RecordBytesLeft() < 2) return 1;
    CellScratch.stringAwaited = 0;
    int count = ReadRecordU16();
    WCHAR* text;
    if (!ReadContinuedString(version, count, &text)) return 0;
    GiveLoadedFormulaString(CellScratch.stringRow, CellScratch.stringColumn, text);
    return 1;
}

int ReadCellRecord(int version)
{
    uint16_t id = BiffRecord.id;
    if (id != BIFF_SHRFMLA && id != BIFF_ARRAY && id != BIFF_STRING) {
        DropPendingFormula();
        CellScratch.stringAwaited = 0;
    }
    switch (id) {
    case BIFF_NUMBER: return ReadNumberRecord();
    case BIFF_RK: return ReadRkRecord();
    case BIFF_MULRK: return ReadMultipleCellRecord(6);
    case BIFF_MULBLANK: return ReadMultipleCellRecord(2);
    case BIFF_BLANK: return ReadBlankRecord();
    case BIFF_LABEL:
    case BIFF_RSTRING: return ReadLabelRecord(version);
    case BIFF_LABELSST: return ReadLabelSstRecord();
    case BIFF_BOOLERR: return ReadBoolErrRecord();
    case BIFF_FORMULA:
    case 0x0206:
    case 0x0406: return ReadFormulaRecord(version);
    case BIFF_SHRFMLA: return ReadSharedFormulaRecord(version);
    case BIFF_ARRAY: return ReadArrayRecord(version);
    case BIFF_STRING: return ReadStringRecord(version);
    default: return 1;
    }
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

// The kind a constant's value is written as; INPUT_EMPTY when the value
// cannot be trusted to be the constant's (not computed since its text changed).
static int ConstantValueKind(const Cell* cell)
{
    if (cell->state < CS_VALUE_VALID) return INPUT_EMPTY;
    switch (cell->value.type) {
    case VAL_NUMBER: return INPUT_NUMBER;
    case VAL_TEXT: return INPUT_TEXT;
    case VAL_LOGICAL: return INPUT_LOGICAL;
    case VAL_ERROR: return INPUT_ERROR;
    default: return INPUT_EMPTY;
    }
}

void ClassifyWrittenCell(int sheet, const Cell* cell, WrittenCell* out)
{
    out->cell = cell;
    out->text = cell->inputText && cell->inputText[0] == L'\'' ? cell->inputText + 1 : cell->inputText;
    InputClassification typed = {};
    out->kind = ClassifyInput(sheet, cell->inputText, &typed);
    out->number = typed.number;
    out->logical = typed.logical;
    out->error = typed.error;
    if (out->kind == INPUT_EMPTY) return;
    if (out->kind == INPUT_FORMULA) {
        // A formula typed into a cell in the text format "@" is its text.
        if (XfNumberFormat(cell->format) == TEXT_NUMBER_FORMAT) out->kind = INPUT_TEXT;
        return;
    }
    // A constant is written as the value it holds: a loaded number keeps its
    // double, and a number, logical or error read into a cell in the format
    // "@" stays what it was.
    int held = ConstantValueKind(cell);
    if (held == INPUT_EMPTY) {
        if (XfNumberFormat(cell->format) == TEXT_NUMBER_FORMAT) out->kind = INPUT_TEXT;
        return;
    }
    out->kind = held;
    if (held == INPUT_NUMBER) out->number = cell->value.number;
    if (held == INPUT_LOGICAL) out->logical = cell->value.logical;
    if (held == INPUT_ERROR) out->error = cell->value.error;
    if (held == INPUT_TEXT) out->text = cell->value.text;
}

static void WriteCellHeader(uint16_t id, uint16_t length, const Cell* cell)
{
    WriteStreamU16(id);
    WriteStreamU16(length);
    WriteStreamU16(cell->row);
    WriteStreamU16(cell->column);
    WriteStreamU16(cell->format);
}

static void WriteStreamDouble(double value)
{
    WriteStreamBytes(&value, 8);
}

int IsWrittenBlank(const GridBody* grid, const Cell* cell)
{
    if (cell->format != DEFAULT_COLUMN_XF) return 1;
    ColumnInfo info;
    GetColumnInfo(&grid->columns, cell->column, &info);
    return info.xf != DEFAULT_COLUMN_XF;
}

static int IsEmptyText(const Cell* cell)
{
    return !cell->inputText || !cell->inputText[0];
}

// Writes the empty cells from cells[at] on: the run of following empty
// cells at consecutive columns goes into one MULBLANK. The cells written.
static int WriteBlankCells(const WrittenCell* cells, int at, int count)
{
    int n = 1;
    while (at + n < count && IsEmptyText(cells[at + n].cell) &&
           cells[at + n].cell->column == cells[at].cell->column + n) {
        n++;
    }
    if (n == 1) {
        WriteCellHeader(BIFF_BLANK, 6, cells[at].cell);
        return 1;
    }
    WriteStreamU16(BIFF_MULBLANK);
    WriteStreamU16((uint16_t)(6 + 2 * n));
    WriteStreamU16(cells[at].cell->row);
    WriteStreamU16(cells[at].cell->column);
    for (int i = 0; i < n; i++) WriteStreamU16(cells[at + i].cell->format);
    WriteStreamU16((uint16_t)(cells[at].cell->column + n - 1));
    return n;
}

static int IsRkCell(const WrittenCell* cell)
{
    return cell->kind == INPUT_NUMBER && ClassifyRkNumber(cell->number) >= 0;
}

// Writes the number of cells[at]: NUMBER when no RK holds it, else RK or a
// MULRK over the run of RK numbers at consecutive columns. The cells written.
static int WriteNumberCells(const WrittenCell* cells, int at, int count)
{
    const WrittenCell* first = &cells[at];
    if (!IsRkCell(first)) {
        WriteCellHeader(BIFF_NUMBER, 14, first->cell);
        WriteStreamDouble(first->number);
        return 1;
    }
    int n = 1;
    while (at + n < count && IsRkCell(&cells[at + n]) && cells[at + n].cell->column == first->cell->column + n) n++;
    if (n == 1) {
        WriteCellHeader(BIFF_RK, 10, first->cell);
        WriteStreamU32(EncodeRkNumber(first->number, ClassifyRkNumber(first->number)));
        return 1;
    }
    WriteStreamU16(BIFF_MULRK);
    WriteStreamU16((uint16_t)(6 + 6 * n));
    WriteStreamU16(first->cell->row);
    WriteStreamU16(first->cell->column);
    for (int i = 0; i < n; i++) {
        WriteStreamU16(cells[at + i].cell->format);
        double x = cells[at + i].number;
        WriteStreamU32(EncodeRkNumber(x, ClassifyRkNumber(x)));
    }
    WriteStreamU16((uint16_t)(first->cell->column + n - 1));
    return n;
}

static void WriteTextCell(int version, const WrittenCell* written)
{
    const Cell* cell = written->cell;
    const WCHAR* text = written->text;
    int index = version == FORMULA_BIFF8 ? FindWriterString(text) : -1;
    if (index >= 0) {
        WriteCellHeader(BIFF_LABELSST, 10, cell);
        WriteStreamU32((uint32_t)index);
        return;
    }
    static BiffStringForm form;
    static ContinuedRecordBuffer record;
    // One record holds the whole text: 8 bytes of header and count before it.
    MeasureBiffString(version, text, version == FORMULA_BIFF8 ? 4000 : (int)sizeof form.narrow, &form);
    StartRecord(&record, BIFF_LABEL);
    AppendRecordU16(&record, cell->row);
    AppendRecordU16(&record, cell->column);
    AppendRecordU16(&record, cell->format);
    AppendRecordU16(&record, (uint16_t)form.count);
    AppendBiffString(&record, version, &form);
    EndRecord(&record);
}

static void WriteBoolErrCell(const WrittenCell* written)
{
    WriteCellHeader(BIFF_BOOLERR, 8, written->cell);
    int isError = written->kind == INPUT_ERROR;
    WriteStreamU8(isError ? ErrorCodeToTokenByte(written->error) : (uint8_t)(written->logical != 0));
    WriteStreamU8((uint8_t)isError);
}

void FormulaResultBytes(const CellValue* value, uint8_t* r)
{
    memset(r, 0, 8);
    switch (value->type) {
    case VAL_NUMBER: memcpy(r, &value->number, 8); return;
    case VAL_TEXT: r[0] = 0; break;
    case VAL_LOGICAL:
        r[0] = 1;
        r[2] = (uint8_t)(value->logical != 0);
        break;
    case VAL_ERROR:
        r[0] = 2;
        r[2] = ErrorCodeToTokenByte(value->error);
        break;
    default: return;    // empty and every value no file can hold: the number 0
    }
    r[6] = r[7] = 0xFF;
}

static void WriteFormulaCell(int version, int sheet, Cell* cell)
{
    Workbook* book = CurrentWorkbook();
    if (book->sheets[sheet]->kind == SK_WORKSHEET && cell->state < CS_VALUE_VALID) EvaluateCell(sheet, cell);
    GridBody* grid = SheetGrid(sheet);
    const CellRange* array = NULL;
    for (int i = 0; i < grid->arrayFormulaCount && !array; i++) {
        if (RangeHoldsCell(&grid->arrayFormulas[i].range, cell->row, cell->column)) array = &grid->arrayFormulas[i].range;
    }
    static uint8_t tokens[FORMULA_TOKEN_CAPACITY], data[FORMULA_EXTRA_CAPACITY];
    uint16_t tokenLength = 0, dataLength = 0;
    if (!CompileFormula(sheet, cell->inputText, version, CLASS_VALUE, TARGET_WORKBOOK, &tokenLength, tokens,
                        &dataLength, data, COMPILE_ABSOLUTE_REFS,
                        array ? COMPILE_ARRAY_FORMULA : COMPILE_CELL_FORMULA)) {
        // Text that no longer compiles is kept as #N/A rather than lost.
        tokens[0] = tErr;
        tokens[1] = ErrorCodeToTokenByte(ERR_NA);
        tokenLength = 2;
        dataLength = 0;
    }
    static const uint8_t volatileAttribute[4] = {tAttr, ATTR_VOLATILE, 0, 0};
    int cellCall = cell->volatility == VK_CELL;
    int size = array ? 5 : tokenLength + (cellCall ? 4 : 0) + dataLength;
    uint8_t result[8];
    FormulaResultBytes(&cell->value, result);
    WriteCellHeader(BIFF_FORMULA, (uint16_t)(FORMULA_FIXED_BYTES + size), cell);
    WriteStreamBytes(result, 8);
    WriteStreamU16(cell->volatility != VK_NONE ? (uint16_t)FORMULA_CALCULATE_ALWAYS : (uint16_t)0);
    WriteStreamU32(0);
    if (array) {
        WriteStreamU16(5);
        WriteStreamU8(tExp);
        WriteStreamU16(array->firstRow);
        WriteStreamU16(array->firstColumn);
    } else {
        WriteStreamU16((uint16_t)(size - dataLength));
        if (cellCall) WriteStreamBytes(volatileAttribute, 4);
        WriteStreamBytes(tokens, tokenLength);
        if (dataLength) WriteStreamBytes(data, dataLength);
    }
    if (array && array->firstRow == cell->row && array->firstColumn == cell->column) {
        WriteStreamU16(BIFF_ARRAY);
        WriteStreamU16((uint16_t)(ARRAY_FIXED_BYTES + tokenLength + dataLength));
        WriteStreamU16(array->firstRow);
        WriteStreamU16(array->lastRow);
        WriteStreamU8(array->firstColumn);
        WriteStreamU8(array->lastColumn);
        WriteStreamZeros(6);
        WriteStreamU16(tokenLength);
        WriteStreamBytes(tokens, tokenLength);
        if (dataLength) WriteStreamBytes(data, dataLength);
    }
    if (cell->value.type == VAL_TEXT) {
        static BiffStringForm form;
        static ContinuedRecordBuffer record;
        MeasureBiffString(version, cell->value.text, version == FORMULA_BIFF8 ? 4000 : (int)sizeof form.narrow,
                          &form);
        StartRecord(&record, BIFF_STRING);
        AppendRecordU16(&record, (uint16_t)form.count);
        AppendBiffString(&record, version, &form);
        EndRecord(&record);
    }
}

void WriteRowCells(int version, int sheet, int row, int* index)
{
    GridBody* grid = SheetGrid(sheet);
    // A row holds at most 256 cells.
    static WrittenCell cells[LAST_SHEET_COLUMN + 1];
    int count = 0;
    while (*index < grid->cells.count && count <= LAST_SHEET_COLUMN) {
        Cell* cell = (Cell*)grid->cells.items[*index];
        if (cell->row != row) break;
        ClassifyWrittenCell(sheet, cell, &cells[count++]);
        (*index)++;
    }
    for (int at = 0; at < count;) {
        WrittenCell* written = &cells[at];
        // Runs of blanks and numbers hold no text.
        SetTextPlace({TEXT_PLACE_CELL, sheet, written->cell->row, written->cell->column});
        switch (written->kind) {
        case INPUT_EMPTY:
            if (IsWrittenBlank(grid, written->cell)) {
                at += WriteBlankCells(cells, at, count);
                continue;
            }
            break;
        case INPUT_FORMULA: WriteFormulaCell(version, sheet, (Cell*)written->cell); break;
        case INPUT_TEXT: WriteTextCell(version, written); break;
        case INPUT_NUMBER:
            at += WriteNumberCells(cells, at, count);
            continue;
        default: WriteBoolErrCell(written); break;
        }
        at++;
    }
    SetTextPlace({TEXT_PLACE_OTHER, sheet, 0, 0});
}
