// The AutoFilter of sheet substreams: ReadAutoFilterRecord takes FILTERMODE,
// AUTOFILTERINFO and AUTOFILTER into the active sheet, its range coming from
// the sheet's "_FilterDatabase" name; WriteAutoFilterRecords writes them
// back. The criteria array always holds at least one criterion per column of
// the filter range, so that every column of the range has one.
#include "files/files.h"
#include "files/workbook_file.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/byte_order.h"

#include <string.h>
#include <wchar.h>

enum {
    AUTOFILTER_FIXED_BYTES = 24,
    DOPER_BYTES = 10,
    DOPER_RK = 2, DOPER_NUMBER = 4, DOPER_STRING = 6, DOPER_LOGICAL_OR_ERROR = 8, DOPER_EQUAL = 2,
    OPTION_OR = 0x0001, OPTION_EQUALITY_1 = 0x0004, OPTION_EQUALITY_2 = 0x0008, OPTION_TOP10 = 0x0010,
    OPTION_TOP = 0x0020, OPTION_PERCENT = 0x0040, OPTION_COUNT_SHIFT = 7,
    FILTER_AUTOFILTER = 1, FILTER_MODE = 2,
    STRING_COUNT_LIMIT = 255,
    SHEET_COLUMNS = 256,
};

// Where the area of a "_FilterDatabase" name lies in its tArea3d token; a
// column is the low byte at its offset.
static const struct {
    int version;
    int length;         // bytes of the token
    int firstRow, lastRow, firstColumn, lastColumn;
    uint16_t rowMask;   // the row bits; BIFF5 keeps the relative flags above them
} FilterNameLayouts[] = {
    // version       length first last  first last   row mask
    {FORMULA_BIFF8,  11,    3,    5,    7,    9,     0xFFFF},
    {FORMULA_BIFF5,  21,    15,   17,   19,   20,    0x3FFF},
};

// Sets the filter range from the "_FilterDatabase" name of the sheet (scope
// sheet + 1), read straight from the name's tokens: 1; 0, the range
// unchanged, when there is no such name or its tokens are no whole area.
static int ReadFilterRangeFromName(int version, int sheet, GridBody* grid)
{
    Workbook* book = CurrentWorkbook();
    const auto* layout = &FilterNameLayouts[version == FORMULA_BIFF8 ? 0 : 1];
    for (int i = 0; i < book->nameCount; i++) {
        const DefinedName* name = &book->names[i];
        if (name->scope != sheet + 1 || !name->name || wcscmp(name->name, L"_FilterDatabase") != 0) continue;
        const uint8_t* token = name->tokens;
        // Only a whole area token names the range; anything else is no range.
        if (!token || name->tokenLength < layout->length || TokenBaseId(token[0]) != tArea3d) return 0;
        CellRange range;
        range.firstRow = (uint16_t)(LoadU16(token + layout->firstRow) & layout->rowMask);
        range.lastRow = (uint16_t)(LoadU16(token + layout->lastRow) & layout->rowMask);
        range.firstColumn = token[layout->firstColumn];
        range.lastColumn = token[layout->lastColumn];
        if (range.firstRow > range.lastRow || range.firstColumn > range.lastColumn) return 0;
        grid->filterRange = range;
        return 1;
    }
    return 0;
}

static int FilterColumns(const GridBody* grid)
{
    return grid->filterRange.lastColumn - grid->filterRange.firstColumn + 1;
}

// Frees the texts of the criteria and the array; the flags stay.
static void FreeFilterCriteria(GridBody* grid, int count)
{
    if (!grid->filterCriteria) return;
    for (int i = 0; i < count; i++) {
        FreeAndNull(&grid->filterCriteria[i].conditions[0].text);
        FreeAndNull(&grid->filterCriteria[i].conditions[1].text);
    }
    FreeAndNull(&grid->filterCriteria);
}

// AUTOFILTERINFO: the filter on with a reset criterion for each column, as
// many as the record's count (at most the sheet's columns) or the range's
// width, whichever is larger. An
// allocation failure leaves the filter without criteria (after the box) and
// reading goes on.
static void ReadAutoFilterInfo(int version, GridBody* grid)
{
    if (RecordBytesLeft() < 2) return;
    int count = ReadRecordU16();
    int previous = (grid->filterFlags & FILTER_AUTOFILTER) ? FilterColumns(grid) : 0;
    FreeFilterCriteria(grid, previous);
    grid->filterFlags = FILTER_AUTOFILTER;
    ReadFilterRangeFromName(version, CurrentWorkbook()->activeSheet, grid);
    if (count > SHEET_COLUMNS) count = SHEET_COLUMNS;
    if (count < FilterColumns(grid)) count = FilterColumns(grid);
    if (!AllocZeroed(&grid->filterCriteria, (size_t)count * sizeof(FilterCriterion))) return;
    for (int i = 0; i < count; i++) ResetFilterCriterion(&grid->filterCriteria[i]);
}

// Fills the condition from a DOPER (10 bytes), its string read from the
// record when it has one: 1; 0 after the out-of-memory box.
static int ReadFilterCondition(const uint8_t* doper, FilterCondition* condition, int version)
{
    FreeAndNull(&condition->text);
    condition->type = doper[0];
    condition->op = doper[1];
    // Numbers, logicals and errors are kept as their text and compared as text.
    if (doper[0] == DOPER_LOGICAL_OR_ERROR) {
        condition->type = FCT_COMPARE;
        const WCHAR* text = doper[3] ? ErrorCodeText(TokenByteToErrorCode(doper[2])) : doper[2] ? L"TRUE" : L"FALSE";
        return DupString(&condition->text, text);
    }
    if (doper[0] == DOPER_RK || doper[0] == DOPER_NUMBER) {
        double number;
        if (doper[0] == DOPER_RK) {
            number = DecodeRkNumber(LoadU32(doper + 2));
        } else {
            memcpy(&number, doper + 2, 8);
        }
        condition->type = FCT_COMPARE;
        return DupString(&condition->text, NumberToText(number, 15));
    }
    if (doper[0] != DOPER_STRING) return 1;
    int count = doper[6];
    // One byte a character at least (and the BIFF8 flag byte): a string cut
    // off by the record's end is no text.
    if (RecordBytesLeft() < (version == FORMULA_BIFF8 ? 1 : 0) + count) {
        ReadRecordBytes(NULL, (uint32_t)RecordBytesLeft());
        return 1;
    }
    return ReadBiffStringAlloc(version, count, &condition->text);
}

// AUTOFILTER: the criterion of one column of the range.
static int ReadAutoFilter(int version, GridBody* grid)
{
    if (!(grid->filterFlags & FILTER_AUTOFILTER) || !grid->filterCriteria) return 1;
    if (RecordBytesLeft() < AUTOFILTER_FIXED_BYTES) return 1;
    uint8_t fixed[AUTOFILTER_FIXED_BYTES];
    ReadRecordBytes(fixed, AUTOFILTER_FIXED_BYTES);
    int column = LoadU16(fixed);
    if (column >= FilterColumns(grid)) return 1;
    uint16_t options = LoadU16(fixed + 2);
    FilterCriterion* criterion = &grid->filterCriteria[column];
    criterion->joinWithOr = (options & OPTION_OR) ? 1 : 0;
    criterion->top10 = (options & OPTION_TOP10) ? 1 : 0;
    criterion->top = (options & OPTION_TOP) ? 1 : 0;
    criterion->percent = (options & OPTION_PERCENT) ? 1 : 0;
    criterion->count = (uint16_t)(options >> OPTION_COUNT_SHIFT);
    for (int c = 0; c < 2; c++) {
        if (!ReadFilterCondition(fixed + 4 + DOPER_BYTES * c, &criterion->conditions[c], version)) return 0;
    }
    return 1;
}

int ReadAutoFilterRecord(int version)
{
    int sheet = CurrentWorkbook()->activeSheet;
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return 1;
    switch (BiffRecord.id) {
    case BIFF_FILTERMODE:
        // An AutoFilter read before keeps its flags (and with them its criteria).
        if (grid->filterFlags & FILTER_AUTOFILTER) return 1;
        grid->filterFlags = FILTER_MODE;
        ReadFilterRangeFromName(version, sheet, grid);
        return 1;
    case BIFF_AUTOFILTERINFO:
        ReadAutoFilterInfo(version, grid);
        return 1;
    case BIFF_AUTOFILTER:
        return ReadAutoFilter(version, grid);
    default:
        return 1;
    }
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

// The DOPER of a condition whose text, when written, has the measured form.
static void AppendDoper(ContinuedRecordBuffer* record, const FilterCondition* condition, const BiffStringForm* form)
{
    AppendRecordU8(record, condition->type);
    AppendRecordU8(record, condition->op);
    AppendRecordU32(record, 0);
    AppendRecordU8(record, form ? (uint8_t)form->count : 0);
    AppendRecordU8(record, 0);
    AppendRecordU16(record, 0);
}

// One AUTOFILTER for column `column` of the range.
static void WriteAutoFilter(int version, int column, const FilterCriterion* criterion)
{
    static ContinuedRecordBuffer record;
    static BiffStringForm forms[2];
    const FilterCondition* first = &criterion->conditions[0];
    const FilterCondition* second = &criterion->conditions[1];
    int written[2];
    written[0] = !criterion->top10 && first->text;
    written[1] = written[0] && second->type == FCT_COMPARE && second->text;
    for (int c = 0; c < 2; c++) {
        if (written[c]) MeasureBiffString(version, criterion->conditions[c].text, STRING_COUNT_LIMIT, &forms[c]);
    }
    uint16_t options = (uint16_t)((criterion->joinWithOr ? OPTION_OR : 0) +
                                  (!criterion->top10 && first->op == DOPER_EQUAL ? OPTION_EQUALITY_1 : 0) +
                                  (!criterion->top10 && second->type != FCT_NONE && second->op == DOPER_EQUAL
                                       ? OPTION_EQUALITY_2 : 0) +
                                  (criterion->top10 ? OPTION_TOP10 : 0) + (criterion->top ? OPTION_TOP : 0) +
                                  (criterion->percent ? OPTION_PERCENT : 0) +
                                  (criterion->count << OPTION_COUNT_SHIFT));
    StartRecord(&record, BIFF_AUTOFILTER);
    AppendRecordU16(&record, (uint16_t)column);
    AppendRecordU16(&record, options);
    AppendDoper(&record, first, written[0] ? &forms[0] : NULL);
    AppendDoper(&record, second, written[1] ? &forms[1] : NULL);
    for (int c = 0; c < 2; c++) {
        if (written[c]) AppendBiffString(&record, version, &forms[c]);
    }
    EndRecord(&record);
}

void WriteAutoFilterRecords(int version, int sheet)
{
    const GridBody* grid = SheetGrid(sheet);
    if (!grid) return;
    if (SheetHasActiveFilter(sheet)) WriteEmptyRecord(BIFF_FILTERMODE);
    if (!(grid->filterFlags & FILTER_AUTOFILTER)) return;
    int columns = FilterColumns(grid);
    WriteRecordU16(BIFF_AUTOFILTERINFO, (uint16_t)columns);
    for (int i = 0; grid->filterCriteria && i < columns; i++) {
        const FilterCriterion* criterion = &grid->filterCriteria[i];
        if (criterion->top10 || criterion->conditions[0].type != FCT_NONE) WriteAutoFilter(version, i, criterion);
    }
}
