// The lookup and reference functions: searching tables (HLOOKUP, VLOOKUP,
// LOOKUP, MATCH), picking (INDEX, CHOOSE), building and measuring references
// (OFFSET, INDIRECT, ADDRESS, AREAS, ROW, ROWS, COLUMN, COLUMNS), TRANSPOSE and
// HYPERLINK with its sheet's hyperlink list (at most one entry per cell).
// BuildAddressText, ConvertTextToReference and ResolveSingleArea are called
// from outside too.
#include "functions/functions.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/recalculation.h"

#include <string.h>
#include <wchar.h>

enum { LAST_SHEET_ROW = 65535, LAST_SHEET_COLUMN = 255 };

// A number that stands for a position or a count, truncated toward zero and
// held within +-2^24 (far outside any sheet) so that sums of positions cannot
// overflow.
static int TruncatePosition(double value)
{
    const double limit = 16777216.0;
    if (!(value > -limit)) return -(int)limit;
    if (value > limit) return (int)limit;
    return (int)value;
}

// An optional position argument: its truncated number, or the default when it was not given.
static int OptionalPosition(const CellValue* argument, int missing)
{
    return argument->type == VAL_EMPTY ? missing : TruncatePosition(argument->number);
}

static SheetRange ResolveSheet(SheetRange area, const EvalContext* context)
{
    if (area.sheet < 0) area.sheet = (int16_t)context->sheet;
    return area;
}

int ResolveSingleArea(const CellValue* value, const EvalContext* context, SheetRange* out)
{
    if (value->type == VAL_AREA) {
        *out = ResolveSheet(value->area.area, context);
        return 1;
    }
    if (value->type == VAL_AREA_LIST && value->areaList.count == 1 && value->areaList.areas) {
        SheetRange area = {value->areaList.sheet, value->areaList.areas[0]};
        *out = ResolveSheet(area, context);
        return 1;
    }
    return 0;
}

static int RangeRows(const CellRange* range)
{
    return range->lastRow - range->firstRow + 1;
}

static int RangeColumns(const CellRange* range)
{
    return range->lastColumn - range->firstColumn + 1;
}

// ---------------------------------------------------------------------------
// Tables and their entries
// ---------------------------------------------------------------------------

// A table or range argument made ready for searching.
struct LookupTable {
    uint16_t kind;              // VAL_AREA, VAL_ARRAY, or VAL_NUMBER for a single number
    SheetRange area;            // VAL_AREA: the area as written, on a real sheet
    const ArrayValue* array;    // VAL_ARRAY: the argument's array
    int rows;                   // as written
    int columns;
    int searchRows;             // rows to search: an area's stop at its sheet's last used row (0 = none)
};

enum TableClamp { TABLE_AS_WRITTEN = 0, TABLE_CLAMPED = 1 };

// Prepares a table argument: a list of areas becomes one area, an area gets
// its sheet and, when clamped, the rows to search stop at the data. 1, or 0
// with the error in result.
static int PrepareLookupTable(const CellValue* argument, EvalContext* context, TableClamp clamp, LookupTable* table,
                              CellValue* result)
{
    memset(table, 0, sizeof *table);
    CellValue value = *argument;
    if (value.type == VAL_AREA_LIST) {
        CoerceValue(argument, &value, VAL_AREA, context);
        if (value.type == VAL_ERROR) {
            SetErrorValue(result, (ErrorCode)value.error);
            return 0;
        }
    }
    table->kind = value.type;
    switch (value.type) {
    case VAL_NUMBER:
        table->rows = table->columns = table->searchRows = 1;
        return 1;
    case VAL_ARRAY:
        table->array = &argument->array;
        table->rows = table->searchRows = value.array.rows;
        table->columns = value.array.columns;
        return 1;
    case VAL_AREA: {
        table->area = ResolveSheet(value.area.area, context);
        table->rows = table->searchRows = RangeRows(&table->area.range);
        table->columns = RangeColumns(&table->area.range);
        if (clamp == TABLE_CLAMPED) {
            SheetRange searched = table->area;
            ClampRangeToUsedRows(&searched);
            int rows = searched.range.lastRow - searched.range.firstRow + 1;
            table->searchRows = rows > 0 ? rows : 0;
        }
        return 1;
    }
    case VAL_ERROR:
        SetErrorValue(result, (ErrorCode)value.error);
        return 0;
    default:
        SetErrorValue(result, ERR_VALUE);
        return 0;
    }
}

// The entry at (row, column): an array element in place, or the cell's value
// read into *scratch, which the caller frees.
static const CellValue* PeekTableEntry(const LookupTable* table, int row, int column, CellValue* scratch)
{
    scratch->type = VAL_EMPTY;
    if (table->kind == VAL_ARRAY) return &table->array->items[row * table->columns + column];
    SheetRange cell = table->area;
    cell.range.firstRow = cell.range.lastRow = (uint16_t)(table->area.range.firstRow + row);
    cell.range.firstColumn = cell.range.lastColumn = (uint8_t)(table->area.range.firstColumn + column);
    GetCellValueAt(&cell, scratch);
    return scratch;
}

// The result taken from (row, column): a copy of an array element (its text
// duplicated), or the cell's value.
static void TakeTableEntry(const LookupTable* table, int row, int column, CellValue* result)
{
    CellValue scratch;
    const CellValue* entry = PeekTableEntry(table, row, column, &scratch);
    if (entry == &scratch) {
        *result = scratch;
    } else {
        CopyCellValue(entry, result);
    }
}

// Where a table entry stands against the lookup value.
enum EntryOrder { ENTRY_LESS = -1, ENTRY_EQUAL = 0, ENTRY_GREATER = 1, ENTRY_OTHER_KIND = 2 };

// Texts compare by UTF-16 code units after A-Z are folded to a-z.
static int CompareFoldedTexts(const WCHAR* a, const WCHAR* b)
{
    if (!a) a = L"";
    if (!b) b = L"";
    for (;; a++, b++) {
        WCHAR x = FoldToLower(*a);
        WCHAR y = FoldToLower(*b);
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
}

// Only an entry of the lookup value's kind compares: numbers exactly, texts
// without regard to case, logicals by 0 and 1.
static EntryOrder CompareLookupEntry(const CellValue* entry, const CellValue* key)
{
    if (entry->type != key->type) return ENTRY_OTHER_KIND;
    int order;
    switch (key->type) {
    case VAL_NUMBER:
        order = entry->number < key->number ? -1 : entry->number > key->number ? 1 : 0;
        break;
    case VAL_TEXT:
        order = CompareFoldedTexts(entry->text, key->text);
        break;
    case VAL_LOGICAL:
        order = (entry->logical != 0) - (key->logical != 0);
        break;
    default:
        return ENTRY_OTHER_KIND;
    }
    return order < 0 ? ENTRY_LESS : order > 0 ? ENTRY_GREATER : ENTRY_EQUAL;
}

// Reads an existing cell (computing it when dirty) and compares it with the lookup value.
static EntryOrder CompareCellWithKey(int sheet, Cell* cell, const CellValue* key)
{
    CellValue value = {};
    GetCellValue(sheet, cell, &value);
    EntryOrder order = CompareLookupEntry(&value, key);
    FreeCellValue(&value);
    return order;
}

// ---------------------------------------------------------------------------
// HLOOKUP and VLOOKUP
// ---------------------------------------------------------------------------

enum TableDirection { TABLE_ACROSS = 0, TABLE_DOWN = 1 };

// How a table search ends: at a position along the line, or with a result already set.
enum { SEARCH_NOT_FOUND = -1, SEARCH_ENDED = -2 };

// The search along the first row (across) or the first column (down) of
// `length` entries; approximate searches run from the far end back.
static int SearchTableLine(const LookupTable* table, TableDirection direction, int length, const CellValue* key,
                           int approximate, CellValue* result)
{
    // Down an area, the exact search reads only the cells that exist and an
    // error cell simply does not match; across one, the first error met ends
    // it. The approximate search, from the far end back, ends at the last
    // error or the last entry not greater than the key, whichever is further.
    // All take the line's kept index when they can.
    SheetRange line = table->area;
    if (direction == TABLE_DOWN) {
        line.range.lastColumn = line.range.firstColumn;
        line.range.lastRow = (uint16_t)(line.range.firstRow + length - 1);
    } else {
        line.range.lastRow = line.range.firstRow;
        line.range.lastColumn = (uint8_t)(line.range.firstColumn + length - 1);
    }
    LineOrderMatch bound;
    if (approximate && table->kind == VAL_AREA && length > 0 &&
        SearchLineInOrder(&line, key, LINE_LAST_NOT_GREATER, &bound)) {
        if (bound.lastError >= 0 && bound.lastError > bound.position) {
            SetErrorValue(result, (ErrorCode)bound.lastErrorCode);
            return SEARCH_ENDED;
        }
        return bound.position >= 0 ? bound.position : SEARCH_NOT_FOUND;
    }
    if (!approximate && table->kind == VAL_AREA && length > 0) {
        LineMatch match;
        if (SearchLineExactly(&line, key, &match)) {
            if (direction == TABLE_ACROSS && match.error >= 0 && (match.equal < 0 || match.error < match.equal)) {
                SetErrorValue(result, (ErrorCode)match.errorCode);
                return SEARCH_ENDED;
            }
            return match.equal >= 0 ? match.equal : SEARCH_NOT_FOUND;
        }
    }
    if (direction == TABLE_DOWN && !approximate && table->kind == VAL_AREA) {
        if (length <= 0) return SEARCH_NOT_FOUND;
        CellRange column = table->area.range;
        column.lastColumn = column.firstColumn;
        column.lastRow = (uint16_t)(column.firstRow + length - 1);
        CellRangeCursor cursor = StartSheetRangeCursor(table->area.sheet, &column);
        for (Cell* cell; (cell = StepCellRangeCursor(&cursor));) {
            if (CompareCellWithKey(table->area.sheet, cell, key) == ENTRY_EQUAL) return cell->row - column.firstRow;
        }
        return SEARCH_NOT_FOUND;
    }
    for (int step = 0; step < length; step++) {
        int position = approximate ? length - 1 - step : step;
        CellValue scratch;
        const CellValue* entry = direction == TABLE_ACROSS ? PeekTableEntry(table, 0, position, &scratch)
                                                           : PeekTableEntry(table, position, 0, &scratch);
        if (entry->type == VAL_ERROR) {
            SetErrorValue(result, (ErrorCode)entry->error);
            FreeCellValue(&scratch);
            return SEARCH_ENDED;
        }
        EntryOrder order = CompareLookupEntry(entry, key);
        FreeCellValue(&scratch);
        if (approximate ? (order == ENTRY_LESS || order == ENTRY_EQUAL) : order == ENTRY_EQUAL) return position;
    }
    return SEARCH_NOT_FOUND;
}

static void LookupInTable(CellValue* args, CellValue* result, EvalContext* context, TableDirection direction)
{
    const CellValue* key = &args[0];
    LookupTable table;
    if (!PrepareLookupTable(&args[1], context, TABLE_CLAMPED, &table, result)) return;
    if (key->type == VAL_ERROR) {
        SetErrorValue(result, (ErrorCode)key->error);
        return;
    }
    if (table.kind == VAL_NUMBER) {
        SetErrorValue(result, ERR_NA);
        return;
    }
    // The index is tested against the table as written: rows below the data
    // are empty, not missing. Only the search stops at the data.
    int index = TruncatePosition(args[2].number);
    if (index < 1) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    if (index > (direction == TABLE_ACROSS ? table.rows : table.columns)) {
        SetErrorValue(result, ERR_REF);
        return;
    }
    int approximate = args[3].type == VAL_EMPTY || args[3].logical;
    int length = direction == TABLE_ACROSS ? (table.searchRows > 0 ? table.columns : 0) : table.searchRows;
    int found = SearchTableLine(&table, direction, length, key, approximate, result);
    if (found == SEARCH_ENDED) return;
    if (found == SEARCH_NOT_FOUND) {
        SetErrorValue(result, ERR_NA);
        return;
    }
    if (direction == TABLE_ACROSS) {
        TakeTableEntry(&table, index - 1, found, result);
    } else {
        TakeTableEntry(&table, found, index - 1, result);
    }
}

CATALOGUE_ROUTINE(Fn_HLOOKUP)
{
    LookupInTable(args, result, context, TABLE_ACROSS);
}

CATALOGUE_ROUTINE(Fn_VLOOKUP)
{
    LookupInTable(args, result, context, TABLE_DOWN);
}

// ---------------------------------------------------------------------------
// MATCH and LOOKUP
// ---------------------------------------------------------------------------

CATALOGUE_ROUTINE(Fn_MATCH)
{
    const CellValue* key = &args[0];
    LookupTable range;
    if (!PrepareLookupTable(&args[1], context, TABLE_CLAMPED, &range, result)) return;
    if (key->type == VAL_ERROR) {
        SetErrorValue(result, (ErrorCode)key->error);
        return;
    }
    // The shape is the range's as written, wherever its sheet's data ends.
    if (range.kind == VAL_NUMBER || (range.rows > 1 && range.columns > 1)) {
        SetErrorValue(result, ERR_NA);
        return;
    }
    double matchType = args[2].type == VAL_EMPTY ? 1 : args[2].number;
    int count = range.searchRows * range.columns;
    // An exact match of a text with * or ? (~ escaping them) matches texts by the pattern.
    int pattern = matchType == 0 && key->type == VAL_TEXT && key->text && wcspbrk(key->text, L"*?~");
    // An exact match in a line of cells takes the line's kept index; errors match nothing.
    LineMatch match;
    SheetRange line = range.area;
    if (range.columns == 1) line.range.lastRow = (uint16_t)(line.range.firstRow + range.searchRows - 1);
    if (matchType == 0 && !pattern && range.kind == VAL_AREA && count > 0 && SearchLineExactly(&line, key, &match)) {
        if (match.equal >= 0) {
            SetFiniteNumberValue(result, match.equal + 1);
        } else {
            SetErrorValue(result, ERR_NA);
        }
        return;
    }
    // Otherwise the walk stops at the first entry greater (less) than the key,
    // which the line's kept index finds, by binary search when the line is sorted.
    int passed = 0;
    LineOrderMatch stop;
    if (matchType != 0 && range.kind == VAL_AREA && count > 0 &&
        SearchLineInOrder(&line, key, matchType > 0 ? LINE_FIRST_GREATER : LINE_FIRST_LESS, &stop)) {
        passed = stop.position >= 0 ? stop.position : count;
    } else {
        for (; passed < count; passed++) {
            CellValue scratch;
            const CellValue* entry = PeekTableEntry(&range, passed / range.columns, passed % range.columns, &scratch);
            EntryOrder order = CompareLookupEntry(entry, key);
            if (pattern) {
                order = entry->type == VAL_TEXT && WildcardMatch(key->text, entry->text, WILDCARD_IGNORE_CASE)
                            ? ENTRY_EQUAL
                            : ENTRY_LESS;
            }
            FreeCellValue(&scratch);
            if (matchType > 0 ? order == ENTRY_GREATER : matchType < 0 ? order == ENTRY_LESS : order == ENTRY_EQUAL)
                break;
        }
    }
    if (matchType == 0) {
        if (passed < count) {
            SetFiniteNumberValue(result, passed + 1);
        } else {
            SetErrorValue(result, ERR_NA);
        }
    } else if (passed == 0) {
        SetErrorValue(result, ERR_NA);
    } else {
        SetFiniteNumberValue(result, passed);
    }
}

// LOOKUP's walk along the first column (down) or the first row of the lookup
// range: the position of the equal entry, else of the last smaller one, else
// SEARCH_NOT_FOUND; it stops at the first greater entry.
static int SearchLookupLine(const LookupTable* range, TableDirection direction, const CellValue* key)
{
    int length = direction == TABLE_DOWN ? range->searchRows : (range->searchRows > 0 ? range->columns : 0);
    int remembered = SEARCH_NOT_FOUND;
    if (range->kind == VAL_AREA) {
        CellRange line = range->area.range;
        if (length <= 0) return SEARCH_NOT_FOUND;
        if (direction == TABLE_DOWN) {
            line.lastColumn = line.firstColumn;
            line.lastRow = (uint16_t)(line.firstRow + length - 1);
        } else {
            line.lastRow = line.firstRow;
        }
        CellRangeCursor cursor = StartSheetRangeCursor(range->area.sheet, &line);
        for (Cell* cell; (cell = StepCellRangeCursor(&cursor));) {
            EntryOrder order = CompareCellWithKey(range->area.sheet, cell, key);
            int position = direction == TABLE_DOWN ? cell->row - line.firstRow : cell->column - line.firstColumn;
            if (order == ENTRY_EQUAL) return position;
            if (order == ENTRY_GREATER) break;
            if (order == ENTRY_LESS) remembered = position;
        }
        return remembered;
    }
    for (int position = 0; position < length; position++) {
        const CellValue* entry = direction == TABLE_DOWN ? &range->array->items[position * range->columns]
                                                         : &range->array->items[position];
        EntryOrder order = CompareLookupEntry(entry, key);
        if (order == ENTRY_EQUAL) return position;
        if (order == ENTRY_GREATER) break;
        if (order == ENTRY_LESS) remembered = position;
    }
    return remembered;
}

CATALOGUE_ROUTINE(Fn_LOOKUP)
{
    const CellValue* key = &args[0];
    LookupTable range, results;
    if (!PrepareLookupTable(&args[1], context, TABLE_CLAMPED, &range, result)) return;
    int separate = args[2].type != VAL_EMPTY;
    if (separate && !PrepareLookupTable(&args[2], context, TABLE_AS_WRITTEN, &results, result)) return;
    if (key->type == VAL_ERROR) {
        SetErrorValue(result, (ErrorCode)key->error);
        return;
    }
    if (range.kind == VAL_NUMBER || (separate && results.kind == VAL_NUMBER)) {
        SetErrorValue(result, ERR_NA);
        return;
    }
    // The shape is the range's as written: a whole-column table stays a
    // column however few rows of data the sheet holds; only the search stops
    // at the data.
    TableDirection direction = range.rows >= range.columns ? TABLE_DOWN : TABLE_ACROSS;
    int position = SearchLookupLine(&range, direction, key);
    if (position == SEARCH_NOT_FOUND) {
        SetErrorValue(result, ERR_NA);
        return;
    }
    const LookupTable* source = separate ? &results : &range;
    int rows = source->rows;
    int columns = source->columns;
    if (position >= rows && position >= columns) {
        SetFiniteNumberValue(result, 0);
    } else if (rows >= columns) {
        TakeTableEntry(source, position, columns - 1, result);
    } else {
        TakeTableEntry(source, rows - 1, position, result);
    }
}

// ---------------------------------------------------------------------------
// INDEX and CHOOSE
// ---------------------------------------------------------------------------

// A one-row (ROW_OF_ARRAY) or one-column slice of an array, its elements copied.
enum ArraySlice { ROW_OF_ARRAY = 0, COLUMN_OF_ARRAY = 1 };

static void CopyArraySlice(const ArrayValue* array, ArraySlice slice, int index, CellValue* result)
{
    int count = slice == ROW_OF_ARRAY ? array->columns : array->rows;
    CellValue* items = NULL;
    if (!AllocOrComplain(&items, (size_t)count * sizeof(CellValue))) {
        SetErrorValue(result, ERR_NA);
        return;
    }
    for (int i = 0; i < count; i++) {
        int source = slice == ROW_OF_ARRAY ? index * array->columns + i : i * array->columns + index;
        CopyCellValue(&array->items[source], &items[i]);
    }
    result->array.items = items;
    result->array.rows = (uint16_t)(slice == ROW_OF_ARRAY ? 1 : count);
    result->array.columns = (uint16_t)(slice == ROW_OF_ARRAY ? count : 1);
    result->type = VAL_ARRAY;
}

CATALOGUE_ROUTINE(Fn_INDEX)
{
    const CellValue* reference = &args[0];
    int row = OptionalPosition(&args[1], 0);
    int column = OptionalPosition(&args[2], 0);
    int areaNumber = OptionalPosition(&args[3], 1);
    if (areaNumber < 1) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    SheetRange area = {};
    int rows = 1, columns = 1;
    switch (reference->type) {
    case VAL_NUMBER:
        break;
    case VAL_ARRAY:
        rows = reference->array.rows;
        columns = reference->array.columns;
        break;
    case VAL_AREA:
        area = ResolveSheet(reference->area.area, context);
        break;
    case VAL_AREA_LIST:
        if (areaNumber > reference->areaList.count) {
            SetErrorValue(result, ERR_REF);
            return;
        }
        area.sheet = reference->areaList.sheet;
        area.range = reference->areaList.areas[areaNumber - 1];
        area = ResolveSheet(area, context);
        areaNumber = 1;
        break;
    default:
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    if (reference->type == VAL_AREA || reference->type == VAL_AREA_LIST) {
        rows = RangeRows(&area.range);
        columns = RangeColumns(&area.range);
    }
    if (areaNumber != 1 || row < 0 || row > rows || column < 0 || column > columns) {
        SetErrorValue(result, ERR_REF);
        return;
    }
    switch (reference->type) {
    case VAL_NUMBER:
        SetFiniteNumberValue(result, reference->number);
        return;
    case VAL_ARRAY:
        if (row > 0 && column > 0) {
            CopyCellValue(&reference->array.items[(row - 1) * columns + column - 1], result);
        } else if (row > 0) {
            CopyArraySlice(&reference->array, ROW_OF_ARRAY, row - 1, result);
        } else if (column > 0) {
            CopyArraySlice(&reference->array, COLUMN_OF_ARRAY, column - 1, result);
        } else {
            CopyCellValue(reference, result);
        }
        return;
    default:
        if (row > 0) area.range.firstRow = area.range.lastRow = (uint16_t)(area.range.firstRow + row - 1);
        if (column > 0) {
            area.range.firstColumn = area.range.lastColumn = (uint8_t)(area.range.firstColumn + column - 1);
        }
        result->area.area = area;
        result->type = VAL_AREA;
        return;
    }
}

CATALOGUE_ROUTINE(Fn_CHOOSE)
{
    int k = TruncatePosition(args[0].number);
    if (k < 1 || k > 29) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    if (args[k].type == VAL_EMPTY) {
        SetFiniteNumberValue(result, 0);
    } else {
        CopyCellValue(&args[k], result);
    }
}

// ---------------------------------------------------------------------------
// OFFSET and INDIRECT
// ---------------------------------------------------------------------------

CATALOGUE_ROUTINE(Fn_OFFSET)
{
    SheetRange base;
    if (!ResolveSingleArea(&args[0], context, &base)) {
        SetErrorValue(result, ERR_REF);
        return;
    }
    int row = base.range.firstRow + TruncatePosition(args[1].number);
    int column = base.range.firstColumn + TruncatePosition(args[2].number);
    int height = OptionalPosition(&args[3], RangeRows(&base.range));
    int width = OptionalPosition(&args[4], RangeColumns(&base.range));
    // An area narrower than one cell would break the first <= last order that
    // every reader of an area relies on, so it is refused as well.
    if (row < 0 || column < 0 || height < 1 || width < 1 || row + height - 1 > LAST_SHEET_ROW ||
        column + width - 1 > LAST_SHEET_COLUMN) {
        SetErrorValue(result, ERR_REF);
        return;
    }
    result->area.area.sheet = base.sheet;
    result->area.area.range = {(uint16_t)row, (uint8_t)column, (uint16_t)(row + height - 1),
                               (uint8_t)(column + width - 1)};
    result->type = VAL_AREA;
}

// Sets result (overwritten) to the area the text names in the notation (a
// reference, or a defined name whose definition is one; without a sheet it lies
// on defaultSheet), or to #REF!.
static void ConvertTextToReference(const WCHAR* text, ReferenceNotation notation, CellValue* result, int defaultSheet)
{
    SheetRange area;
    if (!ResolveRangeText(text, &area, notation, defaultSheet)) {
        SetErrorValue(result, ERR_REF);
        return;
    }
    result->area.area = area;
    result->type = VAL_AREA;
}

CATALOGUE_ROUTINE(Fn_INDIRECT)
{
    int a1 = args[1].type == VAL_EMPTY || args[1].logical;
    ConvertTextToReference(args[0].text, a1 ? REF_A1 : REF_R1C1, result, context->sheet);
}

// ---------------------------------------------------------------------------
// ADDRESS
// ---------------------------------------------------------------------------

// Writes the sheet text as a formula writes it before "!" into out (when not
// NULL) and returns its length: in apostrophes, inner ones doubled, when the
// text needs them, so that the address reads back as a reference.
static int WriteSheetPrefix(const WCHAR* sheetText, WCHAR* out)
{
    int quoted = NameNeedsQuotes(sheetText);
    int n = 0;
    if (quoted && out) out[n] = L'\'';
    n += quoted;
    for (const WCHAR* c = sheetText; *c; c++) {
        if (quoted && *c == L'\'') {
            if (out) out[n] = L'\'';
            n++;
        }
        if (out) out[n] = *c;
        n++;
    }
    if (quoted && out) out[n] = L'\'';
    n += quoted;
    if (out) out[n] = L'!';
    return n + 1;
}

// Appends "R" or "C" and the number, in brackets when that part is relative.
static int WriteR1C1Part(WCHAR* out, WCHAR letter, int index, int relative)
{
    int n = 0;
    out[n++] = letter;
    if (relative) out[n++] = L'[';
    for (const WCHAR* digit = FormatRowNumber(index); *digit; digit++) out[n++] = *digit;
    if (relative) out[n++] = L']';
    return n;
}

// A new address text as ADDRESS writes it (the caller frees it): the sheet text
// first when given (in apostrophes, inner ones doubled, when it needs them)
// and "!", then the cell of 0-based row and column in the notation, absNum
// choosing the absolute parts (1 both, 2 row, 3 column, 4 neither; in A1 any
// other value makes both relative, in R1C1 both absolute). NULL after the
// out-of-memory box.
static WCHAR* BuildAddressText(int row, int column, int absNum, ReferenceNotation notation, const WCHAR* sheetText)
{
    // The cell part is at most "R[65536]C[256]" or "$IV$65536".
    WCHAR cellPart[24];
    if (notation == REF_A1) {
        FormatCellAddress(row, column, absNum == 1 || absNum == 2 ? ROW_ABSOLUTE : ROW_RELATIVE,
                          absNum == 1 || absNum == 3 ? COLUMN_ABSOLUTE : COLUMN_RELATIVE, cellPart);
    } else {
        int n = WriteR1C1Part(cellPart, L'R', row, absNum == 3 || absNum == 4);
        n += WriteR1C1Part(cellPart + n, L'C', column, absNum == 2 || absNum == 4);
        cellPart[n] = 0;
    }
    int prefix = sheetText ? WriteSheetPrefix(sheetText, NULL) : 0;
    int length = prefix + (int)wcslen(cellPart);
    WCHAR* text = NULL;
    if (!AllocOrComplain(&text, (size_t)(length + 1) * sizeof(WCHAR))) return NULL;
    if (sheetText) WriteSheetPrefix(sheetText, text);
    wcscpy(text + prefix, cellPart);
    return text;
}

CATALOGUE_ROUTINE(Fn_ADDRESS)
{
    int row = TruncatePosition(args[0].number) - 1;
    int column = TruncatePosition(args[1].number) - 1;
    if (row < 0 || row > LAST_SHEET_ROW || column < 0 || column > LAST_SHEET_COLUMN) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    int absNum = OptionalPosition(&args[2], 1);
    int a1 = args[3].type == VAL_EMPTY || args[3].logical;
    const WCHAR* sheetText = args[4].type == VAL_TEXT ? (args[4].text ? args[4].text : L"") : NULL;
    WCHAR* text = BuildAddressText(row, column, absNum, a1 ? REF_A1 : REF_R1C1, sheetText);
    if (!text) {
        SetErrorValue(result, ERR_NA);
        return;
    }
    result->text = text;
    result->type = VAL_TEXT;
}

// ---------------------------------------------------------------------------
// Measuring references
// ---------------------------------------------------------------------------

CATALOGUE_ROUTINE(Fn_AREAS)
{
    if (args[0].type == VAL_AREA_LIST) {
        SetFiniteNumberValue(result, args[0].areaList.count);
    } else if (args[0].type == VAL_AREA) {
        SetFiniteNumberValue(result, 1);
    } else {
        SetErrorValue(result, ERR_REF);
    }
}

// What ROW and ROWS (or COLUMN and COLUMNS) report on.
enum ReferenceAxis { AXIS_ROWS = 0, AXIS_COLUMNS = 1 };

// ROW and COLUMN: the evaluating cell's number without a reference; an area's
// first number, or in array mode all its numbers (rows as one column, columns
// as one row).
static void ReportPosition(const CellValue* reference, ReferenceAxis axis, CellValue* result, EvalContext* context)
{
    int own = axis == AXIS_ROWS ? context->row : context->column;
    if (reference->type == VAL_EMPTY) {
        SetFiniteNumberValue(result, own + 1);
        return;
    }
    SheetRange area;
    if (!ResolveSingleArea(reference, context, &area)) {
        SetErrorValue(result, ERR_REF);
        return;
    }
    int first = axis == AXIS_ROWS ? area.range.firstRow : area.range.firstColumn;
    int count = axis == AXIS_ROWS ? RangeRows(&area.range) : RangeColumns(&area.range);
    if (!context->arrayFlag) {
        SetFiniteNumberValue(result, first + 1);
        return;
    }
    // An array counts its rows in 16 bits, so a whole column has no array form.
    CellValue* items = NULL;
    if (count > 0xFFFF || !AllocOrComplain(&items, (size_t)count * sizeof(CellValue))) {
        SetErrorValue(result, ERR_NA);
        return;
    }
    for (int i = 0; i < count; i++) SetFiniteNumberValue(&items[i], first + i + 1);
    result->array.items = items;
    result->array.rows = (uint16_t)(axis == AXIS_ROWS ? count : 1);
    result->array.columns = (uint16_t)(axis == AXIS_ROWS ? 1 : count);
    result->type = VAL_ARRAY;
}

CATALOGUE_ROUTINE(Fn_ROW)
{
    ReportPosition(&args[0], AXIS_ROWS, result, context);
}

CATALOGUE_ROUTINE(Fn_COLUMN)
{
    ReportPosition(&args[0], AXIS_COLUMNS, result, context);
}

// ROWS and COLUMNS.
static void ReportExtent(const CellValue* range, ReferenceAxis axis, CellValue* result, EvalContext* context)
{
    SheetRange area;
    if (range->type == VAL_NUMBER) {
        SetFiniteNumberValue(result, 1);
    } else if (range->type == VAL_ARRAY) {
        SetFiniteNumberValue(result, axis == AXIS_ROWS ? range->array.rows : range->array.columns);
    } else if (ResolveSingleArea(range, context, &area)) {
        SetFiniteNumberValue(result, axis == AXIS_ROWS ? RangeRows(&area.range) : RangeColumns(&area.range));
    } else {
        SetErrorValue(result, ERR_REF);
    }
}

CATALOGUE_ROUTINE(Fn_ROWS)
{
    ReportExtent(&args[0], AXIS_ROWS, result, context);
}

CATALOGUE_ROUTINE(Fn_COLUMNS)
{
    ReportExtent(&args[0], AXIS_COLUMNS, result, context);
}

// ---------------------------------------------------------------------------
// TRANSPOSE
// ---------------------------------------------------------------------------

static void TransposeArray(const ArrayValue* source, CellValue* result)
{
    int rows = source->columns;
    int columns = source->rows;
    CellValue* items = NULL;
    if (!source->items || !AllocOrComplain(&items, (size_t)rows * columns * sizeof(CellValue))) {
        SetErrorValue(result, ERR_NA);
        return;
    }
    for (int i = 0; i < rows; i++) {
        for (int j = 0; j < columns; j++) {
            CopyCellValue(&source->items[j * source->columns + i], &items[i * columns + j]);
        }
    }
    result->array.items = items;
    result->array.rows = (uint16_t)rows;
    result->array.columns = (uint16_t)columns;
    result->type = VAL_ARRAY;
}

CATALOGUE_ROUTINE(Fn_TRANSPOSE)
{
    const CellValue* range = &args[0];
    if (range->type == VAL_NUMBER) {
        SetFiniteNumberValue(result, range->number);
        return;
    }
    if (range->type == VAL_ARRAY) {
        TransposeArray(&range->array, result);
        return;
    }
    CellValue area = *range;
    if (range->type == VAL_AREA_LIST) CoerceValue(range, &area, VAL_AREA, context);
    if (area.type != VAL_AREA) {
        SetErrorValue(result, (ErrorCode)(area.type == VAL_ERROR ? area.error : ERR_VALUE));
        return;
    }
    CellValue cells = {};
    CoerceValue(&area, &cells, VAL_ARRAY, context);
    if (cells.type != VAL_ARRAY) {
        *result = cells;
        return;
    }
    TransposeArray(&cells.array, result);
    FreeCellValue(&cells);
}

// ---------------------------------------------------------------------------
// HYPERLINK
// ---------------------------------------------------------------------------

// Gives the evaluating cell's entry in its sheet's hyperlink list the target,
// adding the entry when there is none; a failed copy or growth leaves the list
// as it was (after the out-of-memory box).
static void RecordHyperlink(const EvalContext* context, const WCHAR* target)
{
    GridBody* grid = SheetGrid(context->sheet);
    if (!grid || !target) return;
    for (int i = 0; i < grid->hyperlinkCount; i++) {
        Hyperlink* link = &grid->hyperlinks[i];
        if (link->row != context->row || link->column != context->column) continue;
        WCHAR* copy = NULL;
        if (AreWideStringsEqual(link->target, target) || !DupString(&copy, target)) return;
        FreeAndNull(&link->target);
        link->target = copy;
        return;
    }
    WCHAR* copy = NULL;
    if (!DupString(&copy, target)) return;
    if (!ReallocOrComplain(&grid->hyperlinks, (size_t)(grid->hyperlinkCount + 1) * sizeof(Hyperlink))) {
        FreeAndNull(&copy);
        return;
    }
    grid->hyperlinks[grid->hyperlinkCount++] = {context->row, context->column, copy};
}

CATALOGUE_ROUTINE(Fn_HYPERLINK)
{
    const CellValue* shown = args[1].type == VAL_EMPTY ? &args[0] : &args[1];
    CopyCellValue(shown, result);
    RecordHyperlink(context, args[0].text);
}
