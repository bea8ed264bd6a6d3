// Conversion between value kinds: the CoerceValue matrix, implicit intersection
// (DereferenceArea), the element an array formula cell stands for
// (PickArrayElement) and the in-place CoerceTo... conversions, with the readers
// of cell values they rest on (FindCellAt, GetCellValue, GetCellValueAt).
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/recalculation.h"

#include <math.h>
#include <string.h>
#include <wchar.h>

// ---------------------------------------------------------------------------
// Reading cells
// ---------------------------------------------------------------------------

Cell* FindCellAt(const SheetRange* address)
{
    // Only the first row and first column of the range are looked at. A sheet of -1 is not
    // resolved here, so a caller reading a formula's reference must first put the evaluating
    // cell's sheet in its place, as DereferenceArea does.
    GridBody* grid = SheetGrid(address->sheet);
    int index;
    if (!grid || !FindCell(&grid->cells, address->range.firstRow, address->range.firstColumn, &index)) return NULL;
    return (Cell*)grid->cells.items[index];
}

// The cell's state decides what is copied: a cell under evaluation gives its last value and a
// dirty one is computed first, so a read can set off a chain of further evaluations. The cell
// record is used again after EvaluateCell, so it must still be at the same address when the
// evaluation returns.
void GetCellValue(int sheet, Cell* cell, CellValue* out)
{
    if (cell->state == CS_EVALUATING) {
        // A cell read while it is being computed is a circular reference and
        // gives the value it had.
        Workbook* book = CurrentWorkbook();
        // The mark is left on the workbook because the value handed back does not show that it
        // came from a circle.
        if (book) book->circularMet = 1;
    } else if (cell->state == CS_DIRTY) {
        EvaluateCell(sheet, cell);
    }
    CopyCellValue(&cell->value, out);
}

void GetCellValueAt(const SheetRange* address, CellValue* out)
{
    Cell* cell = FindCellAt(address);
    if (!cell) {
        // Just the kind is written, so text or an array still owned by out would be lost; out must
        // own nothing on entry.
        out->type = VAL_EMPTY;
        return;
    }
    GetCellValue(address->sheet, cell, out);
}

// ---------------------------------------------------------------------------
// Areas and arrays
// ---------------------------------------------------------------------------

// Writes into out the array of the area's cells in row-major order (the sheet
// already resolved): missing cells are empty; #N/A when the array cannot be
// made, or would hold more than ARRAY_ELEMENT_LIMIT elements (without a box:
// the area is refused, not the memory).
static void ReadAreaCells(const SheetRange* area, CellValue* out)
{
    const CellRange& range = area->range;
    // Both bounds belong to the range, hence the + 1: rows 2 to 4 make 3 rows.
    int rows = range.lastRow - range.firstRow + 1;
    int columns = range.lastColumn - range.firstColumn + 1;
    CellValue* items = NULL;
    // An array counts its rows in 16 bits, so a whole column has no array form.
    if (rows < 1 || columns < 1 || rows > 0xFFFF || (int64_t)rows * columns > ARRAY_ELEMENT_LIMIT ||
        !AllocOrComplain(&items, (size_t)rows * columns * sizeof(CellValue))) {
        InitErrorValue(out, ERR_NA);
        return;
    }
    // Every slot gets a kind before the walk, because the cursor stops only at cells that have a
    // record. The slots it passes over, or all of them when the sheet has no grid, stay empty
    // values.
    for (int i = 0; i < rows * columns; i++) items[i].type = VAL_EMPTY;
    GridBody* grid = SheetGrid(area->sheet);
    if (grid) {
        CellRangeCursor cursor = StartCellRangeCursor(&grid->cells, &range);
        for (Cell* cell; (cell = StepCellRangeCursor(&cursor));) {
            // Rows and columns count from 0. In B2:D4, which has 3 columns, cell C3 is row 2,
            // column 2 and lands at (2 - 1) * 3 + (2 - 1) = 4, the middle of the nine elements.
            int position = (cell->row - range.firstRow) * columns + (cell->column - range.firstColumn);
            GetCellValue(area->sheet, cell, &items[position]);
        }
    }
    // The result is written after the last read, and out then owns items. DereferenceArea passes
    // as out the very value that held the area, which is why it hands over the area as a separate
    // copy.
    out->array.items = items;
    out->array.rows = (uint16_t)rows;
    out->array.columns = (uint16_t)columns;
    out->type = VAL_ARRAY;
}

// The area with sheet -1 replaced by the evaluating cell's sheet.
static SheetRange ResolveAreaSheet(const SheetRange* area, const EvalContext* context)
{
    // Sheet -1 marks a reference that names no sheet. The change is made in a copy, so the stored
    // reference stays relative to whichever cell evaluates it.
    SheetRange resolved = *area;
    if (resolved.sheet == -1) resolved.sheet = (int16_t)context->sheet;
    return resolved;
}

// With arrayFlag set the whole area becomes an array. Otherwise one cell is chosen by the position
// of the evaluating cell: a single cell stands for itself, a row or a column is crossed with the
// evaluating cell's column or row, and a block of several rows and columns gives #VALUE!.
void DereferenceArea(CellValue* value, EvalContext* context)
{
    if (value->type != VAL_AREA) return;
    SheetRange area = ResolveAreaSheet(&value->area.area, context);
    if (context->arrayFlag) {
        ReadAreaCells(&area, value);
        return;
    }
    const CellRange& range = area.range;
    // These starting values are already right for a single cell; a row replaces just the column
    // below, and a column just the row.
    int row = range.firstRow, column = range.firstColumn;
    if (range.firstRow == range.lastRow) {
        if (range.firstColumn != range.lastColumn) {
            // B1:D1 read from a formula in C7 gives C1; read from F7 it gives #VALUE!, as column F
            // lies outside the range.
            if (context->column < range.firstColumn || context->column > range.lastColumn) {
                SetErrorValue(value, ERR_VALUE);
                return;
            }
            column = context->column;
        }
    } else if (range.firstColumn == range.lastColumn) {
        // A1:A5 read from a formula in C3 gives A3; read from C9 it gives #VALUE!.
        if (context->row < range.firstRow || context->row > range.lastRow) {
            SetErrorValue(value, ERR_VALUE);
            return;
        }
        row = context->row;
    } else {
        SetErrorValue(value, ERR_VALUE);
        return;
    }
    SheetRange cell = {area.sheet, {(uint16_t)row, (uint8_t)column, (uint16_t)row, (uint8_t)column}};
    GetCellValueAt(&cell, value);
}

// The index of the element the evaluating cell stands for, or -1 (#N/A).
static int ChooseArrayElement(const ArrayValue* array, const EvalContext* context)
{
    // An array without elements has nothing to choose, not even the first element that the default
    // below would return.
    if (!array->items || array->rows == 0 || array->columns == 0) return -1;
    GridBody* grid = SheetGrid(context->sheet);
    const ArrayFormula* formula = NULL;
    for (int i = 0; grid && i < grid->arrayFormulaCount; i++) {
        if (RangeHoldsCell(&grid->arrayFormulas[i].range, context->row, context->column)) {
            formula = &grid->arrayFormulas[i];
            break;
        }
    }
    // Outside an array formula the evaluating cell stands for the top left element.
    if (!formula) return 0;
    // An array of one row is repeated down the formula's range and one of one column across it.
    // For a formula in B2:C4 and an array of 3 rows and 1 column, cell C4 takes row 3 - 1 = 2 and
    // column 0, so index 2 * 1 + 0 = 2.
    int row = array->rows == 1 ? 0 : context->row - formula->range.firstRow;
    int column = array->columns == 1 ? 0 : context->column - formula->range.firstColumn;
    // The offsets cannot be negative, since the formula's range holds the cell. They can be too
    // large when the range is bigger than the array: the third row of a range over a 2 by 2 array
    // has row 2 and gives -1.
    if (row >= array->rows || column >= array->columns) return -1;
    return row * array->columns + column;
}

void PickArrayElement(CellValue* value, EvalContext* context)
{
    if (value->type != VAL_ARRAY) return;
    int index = ChooseArrayElement(&value->array, context);
    if (index < 0) {
        SetErrorValue(value, ERR_NA);
        return;
    }
    // The chosen element keeps its text; the rest of the array is freed.
    CellValue element = value->array.items[index];
    // The slot is emptied so that freeing the array does not also free the text now held by
    // element. The array must be freed before value is overwritten, because value holds the
    // pointer to its items.
    value->array.items[index].type = VAL_EMPTY;
    FreeCellValue(value);
    *value = element;
}

// ---------------------------------------------------------------------------
// In-place conversions
// ---------------------------------------------------------------------------

// The number a text stands for: a plain number, a date, a time or a currency
// amount; 0 when it is none of these.
static int ReadNumberOfText(const WCHAR* text, double* number)
{
    int length = (int)wcslen(text);
    // The readers are tried in this order and the first that accepts the text decides, so a text
    // that reads as a plain number is not tried as a date or a time.
    if (ParseNumberText(text, 0, length, number, NUMBER_THOUSANDS)) return 1;
    if (ParseDateText(text, number)) return 1;
    if (ParseTimeText(text, number, NULL)) return 1;
    const WCHAR* symbol = LocaleSettings.currencySymbol;
    int symbolLength = (int)wcslen(symbol);
    // An empty symbol has to be ruled out, because a comparison of zero characters succeeds for
    // every text. With the symbol "$", the text "$12" is read from position 1 and gives 12.
    return symbolLength > 0 && wcsncmp(text, symbol, symbolLength) == 0 &&
           ParseNumberText(text, symbolLength, length, number, NUMBER_THOUSANDS);
}

// Numbers, errors, arrays and areas are left as they are, so a caller must still look at the type
// afterwards: an error passes through here and does not become a number.
void CoerceToNumber(CellValue* value)
{
    switch (value->type) {
    case VAL_EMPTY:
        SetFiniteNumberValue(value, 0);
        return;
    case VAL_LOGICAL:
        SetFiniteNumberValue(value, value->logical ? 1 : 0);
        return;
    case VAL_TEXT: {
        // The pointer is kept aside because the writes below replace the value without freeing its
        // text. The text is freed once, after it has been read.
        WCHAR* text = value->text;
        double number;
        if (!text) {
            InitErrorValue(value, ERR_NA);
        } else if (ReadNumberOfText(text, &number)) {
            SetFiniteNumberValue(value, number);
        } else {
            // A text that reads as no number is #VALUE! in arithmetic, as the
            // other programs give it ("a"+1, a cell of text times 2).
            InitErrorValue(value, ERR_VALUE);
        }
        FreeAndNull(&text);
        return;
    }
    default:
        return;
    }
}

// Errors stay errors here, whereas CoerceFromError turns an error into its name when text is asked
// for. An error read through an area therefore remains an error.
void CoerceToText(CellValue* value)
{
    switch (value->type) {
    case VAL_EMPTY:
        SetTextValue(value, L"");
        return;
    case VAL_NUMBER:
        // Fifteen significant digits hide the last bits of binary rounding: 0.1 + 0.2 is held as
        // 0.30000000000000004 and comes out as "0.3". The text lies in a static buffer that the
        // next NumberToText call overwrites.
        SetTextValue(value, NumberToText(value->number, 15));
        return;
    case VAL_LOGICAL:
        SetTextValue(value, ValueTexts[value->logical ? VALUE_TEXT_TRUE : VALUE_TEXT_FALSE]);
        return;
    default:
        return;
    }
}

// The logical value of a text ("TRUE" or "FALSE" in any case), else #VALUE!.
static void SetLogicalOfText(CellValue* value, const WCHAR* text)
{
    // A missing text counts as no match. The text is only read and never freed here: in
    // CoerceFromText it still belongs to the source, and CoerceToBoolean frees it itself.
    int logical = text ? FindLogicalName(text, (int)wcslen(text)) : -1;
    if (logical < 0) {
        InitErrorValue(value, ERR_VALUE);
    } else {
        SetLogicalValue(value, logical);
    }
}

// The error a text names (in any case), else #VALUE!.
static void SetErrorOfText(CellValue* value, const WCHAR* text)
{
    int error = text ? FindErrorName(text, (int)wcslen(text)) : -1;
    // Just a negative result means no match; 0 is passed on as an error code.
    InitErrorValue(value, (ErrorCode)(error < 0 ? ERR_VALUE : error));
}

void CoerceToBoolean(CellValue* value)
{
    switch (value->type) {
    case VAL_EMPTY:
        SetLogicalValue(value, 0);
        return;
    case VAL_NUMBER:
        // Any number other than zero is true, so 0.5 and -1 are both true.
        SetLogicalValue(value, value->number != 0);
        return;
    case VAL_TEXT: {
        WCHAR* text = value->text;
        SetLogicalOfText(value, text);
        FreeAndNull(&text);
        return;
    }
    default:
        return;
    }
}

// An error is kept and a text is looked up as an error name. All other kinds, empty values and
// numbers included, become #N/A, not the #VALUE! that an unknown text gives.
void CoerceToError(CellValue* value)
{
    switch (value->type) {
    case VAL_ERROR:
        return;
    case VAL_TEXT: {
        WCHAR* text = value->text;
        SetErrorOfText(value, text);
        FreeAndNull(&text);
        return;
    }
    default:
        SetErrorValue(value, ERR_NA);
        return;
    }
}

// ---------------------------------------------------------------------------
// The conversion matrix
// ---------------------------------------------------------------------------

// The in-place conversion that finishes a dereferenced or picked value, by target kind.
static void FinishScalar(CellValue* value, int kind)
{
    // CoerceFromArea and CoerceFromArray call this for the four listed kinds only. The conversions
    // may leave a value as it is, so the result can still be an error of the cell or element that
    // was read.
    switch (kind) {
    case VAL_NUMBER: CoerceToNumber(value); return;
    case VAL_TEXT: CoerceToText(value); return;
    case VAL_LOGICAL: CoerceToBoolean(value); return;
    case VAL_ERROR: CoerceToError(value); return;
    default: SetErrorValue(value, ERR_VALUE); return;
    }
}

// An array of one row and one column holding a copy of the source.
static void MakeSingleElementArray(const CellValue* source, CellValue* destination)
{
    CellValue* items = NULL;
    if (!AllocOrComplain(&items, sizeof(CellValue))) {
        InitErrorValue(destination, ERR_NA);
        return;
    }
    CopyCellValue(source, &items[0]);
    destination->array.items = items;
    // With one row and one column ChooseArrayElement uses index 0 wherever the evaluating cell
    // lies, so the value fills the whole range of an array formula.
    destination->array.rows = 1;
    destination->array.columns = 1;
    destination->type = VAL_ARRAY;
}

// A list holding the one area.
static void MakeSingleAreaList(const SheetRange* area, CellValue* destination)
{
    CellRange* areas = NULL;
    if (!AllocOrComplain(&areas, sizeof(CellRange))) {
        InitErrorValue(destination, ERR_NA);
        return;
    }
    // The list keeps the sheet as given, -1 included. ResolveAreaSheet replaces it if
    // CoerceFromAreaList later reads the area's cells.
    areas[0] = area->range;
    destination->areaList.sheet = area->sheet;
    destination->areaList.count = 1;
    destination->areaList.areas = areas;
    destination->type = VAL_AREA_LIST;
}

// The references of a text joined by the list separator, all on one sheet.
static void ReadReferenceList(const WCHAR* text, CellValue* destination)
{
    int length = (int)wcslen(text);
    WCHAR list = LocaleSettings.listSeparator[0];
    CellRange* areas = NULL;
    // The list has one sheet for all its areas. It stays -1 until a reference names one, and that
    // name then holds for the unnamed references before and after it: in "A1,Sheet2!B2" both areas
    // lie on Sheet2.
    int count = 0, sheet = -1, position = 0;
    for (;;) {
        SheetRange reference;
        uint32_t flags;
        int end = ParseReference(text, position, length, &reference, &flags, REF_A1);
        // The list is refused as a whole when no reference is read at this position, when two
        // references name different sheets, when something other than the separator follows, or
        // when one more area would overflow the 16-bit count. Without a separator in the locale
        // settings, only a single reference can pass.
        if (end <= position || (reference.sheet != -1 && sheet != -1 && reference.sheet != sheet) ||
            (end < length && (!list || text[end] != list)) || count == 0xFFFF) {
            FreeAndNull(&areas);
            InitErrorValue(destination, ERR_VALUE);
            return;
        }
        if (reference.sheet != -1) sheet = reference.sheet;
        // The block grows by one area at a time. When it cannot grow, the areas gathered so far
        // are freed and no partial list is returned.
        if (!ReallocOrComplain(&areas, (count + 1) * sizeof(CellRange))) {
            FreeAndNull(&areas);
            InitErrorValue(destination, ERR_NA);
            return;
        }
        areas[count++] = reference.range;
        if (end == length) break;
        // Steps over the separator and the spaces after it. In "A1, B2" the first reference ends
        // at 2, position becomes 3 and then 4, and the second ends at 6, the length of the text.
        position = end + 1;
        while (position < length && text[position] == L' ') position++;
    }
    destination->areaList.sheet = (int16_t)sheet;
    destination->areaList.count = (uint16_t)count;
    destination->areaList.areas = areas;
    destination->type = VAL_AREA_LIST;
}

// The area a text names when the whole text is one reference, else #VALUE!.
static void ReadReferenceArea(const WCHAR* text, CellValue* destination)
{
    int length = (int)wcslen(text);
    SheetRange reference;
    uint32_t flags;
    // The reference must end exactly at the end of the text, so a text that goes on after it, such
    // as a list of two references, is refused.
    if (ParseReference(text, 0, length, &reference, &flags, REF_A1) != length) {
        InitErrorValue(destination, ERR_VALUE);
        return;
    }
    destination->area.area = reference;
    destination->type = VAL_AREA;
}

// One row of the matrix: converts a source of one kind to the target kind.
typedef void (*CoercionRow)(const CellValue* source, CellValue* destination, int kind, EvalContext* context);

// An empty value becomes the zero, empty text or false of the target kind. Unlike a number or a
// text it does not become an array of one element, and the remaining targets give #VALUE! too.
static void CoerceFromEmpty(const CellValue* source, CellValue* destination, int kind, EvalContext* context)
{
    (void)source;
    (void)context;
    switch (kind) {
    case VAL_NUMBER: SetFiniteNumberValue(destination, 0); return;
    case VAL_TEXT: SetTextValue(destination, L""); return;
    case VAL_LOGICAL: SetLogicalValue(destination, 0); return;
    default: InitErrorValue(destination, ERR_VALUE); return;
    }
}

static void CoerceFromNumber(const CellValue* source, CellValue* destination, int kind, EvalContext* context)
{
    (void)context;
    switch (kind) {
    case VAL_NUMBER: SetFiniteNumberValue(destination, source->number); return;
    case VAL_TEXT: SetTextValue(destination, NumberToText(source->number, 15)); return;
    case VAL_LOGICAL: SetLogicalValue(destination, source->number != 0); return;
    // A number can be wrapped as an array but never serves as a reference or an error; those
    // targets give #VALUE!.
    case VAL_ARRAY: MakeSingleElementArray(source, destination); return;
    default: InitErrorValue(destination, ERR_VALUE); return;
    }
}

static void CoerceFromText(const CellValue* source, CellValue* destination, int kind, EvalContext* context)
{
    (void)context;
    // The text is tested before the target kind is looked at, so a missing text gives #N/A for all
    // targets.
    const WCHAR* text = source->text;
    double number;
    if (!text) {
        // A text value whose text was freed has nothing to convert.
        InitErrorValue(destination, ERR_NA);
        return;
    }
    switch (kind) {
    case VAL_NUMBER:
        // Only plain number text is accepted here. Dates, times and currency amounts are read by
        // CoerceToNumber, which text reaches when it comes from an area or an array element by way
        // of FinishScalar.
        if (ParseNumberText(text, 0, (int)wcslen(text), &number, NUMBER_THOUSANDS))
            SetFiniteNumberValue(destination, number);
        else
            InitErrorValue(destination, ERR_VALUE);
        return;
    case VAL_TEXT: SetTextValue(destination, text); return;
    case VAL_LOGICAL: SetLogicalOfText(destination, text); return;
    case VAL_AREA_LIST: ReadReferenceList(text, destination); return;
    case VAL_ERROR: SetErrorOfText(destination, text); return;
    case VAL_ARRAY: MakeSingleElementArray(source, destination); return;
    case VAL_AREA: ReadReferenceArea(text, destination); return;
    default: InitErrorValue(destination, ERR_VALUE); return;
    }
}

static void CoerceFromLogical(const CellValue* source, CellValue* destination, int kind, EvalContext* context)
{
    (void)context;
    switch (kind) {
    case VAL_NUMBER: SetFiniteNumberValue(destination, source->logical ? 1 : 0); return;
    case VAL_TEXT: SetTextValue(destination, ValueTexts[source->logical ? VALUE_TEXT_TRUE : VALUE_TEXT_FALSE]); return;
    case VAL_LOGICAL: SetLogicalValue(destination, source->logical); return;
    case VAL_ARRAY: MakeSingleElementArray(source, destination); return;
    default: InitErrorValue(destination, ERR_VALUE); return;
    }
}

static void CoerceFromArea(const CellValue* source, CellValue* destination, int kind, EvalContext* context)
{
    switch (kind) {
    case VAL_AREA_LIST: MakeSingleAreaList(&source->area.area, destination); return;
    // The area is copied as it stands, so a sheet of -1 stays unresolved for whoever dereferences
    // it later.
    case VAL_AREA: *destination = *source; return;
    case VAL_ARRAY: {
        SheetRange area = ResolveAreaSheet(&source->area.area, context);
        ReadAreaCells(&area, destination);
        return;
    }
    case VAL_NUMBER:
    case VAL_TEXT:
    case VAL_LOGICAL:
    case VAL_ERROR:
        *destination = *source;
        // With arrayFlag set this leaves an array in destination, which the number, text and
        // logical conversions do not touch. A caller in that mode must be ready for an array in
        // place of the kind it asked for.
        DereferenceArea(destination, context);
        FinishScalar(destination, kind);
        return;
    default: InitErrorValue(destination, ERR_VALUE); return;
    }
}

static void CoerceFromAreaList(const CellValue* source, CellValue* destination, int kind, EvalContext* context)
{
    const MultiAreaRef& list = source->areaList;
    // A list asked for as a list is copied whatever its count; the limit to one area below
    // concerns the other targets.
    if (kind == VAL_AREA_LIST) {
        CopyCellValue(source, destination);
        return;
    }
    if (list.count != 1 || !list.areas) {
        InitErrorValue(destination, ERR_VALUE);
        return;
    }
    // A list of one area is treated as that area. The temporary value owns no memory: its range is
    // a copy and the list keeps its own block, so nothing has to be freed after the call.
    CellValue area;
    area.area.area.sheet = list.sheet;
    area.area.area.range = list.areas[0];
    area.type = VAL_AREA;
    CoerceFromArea(&area, destination, kind, context);
}

static void CoerceFromError(const CellValue* source, CellValue* destination, int kind, EvalContext* context)
{
    (void)context;
    switch (kind) {
    case VAL_TEXT: SetTextValue(destination, ErrorCodeText(source->error)); return;
    case VAL_ARRAY: MakeSingleElementArray(source, destination); return;
    case VAL_NUMBER:
    case VAL_LOGICAL:
    case VAL_AREA_LIST:
    case VAL_ERROR:
    // An error wins over the kind asked for: a caller wanting a number or an area gets the same
    // error back and must test the type before using the result.
    case VAL_AREA: InitErrorValue(destination, (ErrorCode)source->error); return;
    default: InitErrorValue(destination, ERR_VALUE); return;
    }
}

static void CoerceFromArray(const CellValue* source, CellValue* destination, int kind, EvalContext* context)
{
    switch (kind) {
    case VAL_ARRAY: CopyCellValue(source, destination); return;
    case VAL_NUMBER:
    case VAL_TEXT:
    case VAL_LOGICAL:
    case VAL_ERROR: {
        int index = ChooseArrayElement(&source->array, context);
        if (index < 0) {
            InitErrorValue(destination, ERR_NA);
            return;
        }
        // The element is copied, not moved out as in PickArrayElement, because the source is const
        // and keeps its array. For {"5";7} outside an array formula, a number target copies the
        // text "5" and the next step turns it into 5.
        CopyCellValue(&source->array.items[index], destination);
        FinishScalar(destination, kind);
        return;
    }
    default: InitErrorValue(destination, ERR_VALUE); return;
    }
}

static const struct {
    // Rows are found by comparing this field, not by position, so their order is free. A kind
    // without a row here gives #VALUE! for all targets.
    uint16_t source;        // ValueType of the source
    CoercionRow convert;
} CoercionRows[] = {
    // source          convert
    {VAL_EMPTY,        CoerceFromEmpty},
    {VAL_NUMBER,       CoerceFromNumber},
    {VAL_TEXT,         CoerceFromText},
    {VAL_LOGICAL,      CoerceFromLogical},
    {VAL_AREA_LIST,    CoerceFromAreaList},
    {VAL_ERROR,        CoerceFromError},
    {VAL_ARRAY,        CoerceFromArray},
    {VAL_AREA,         CoerceFromArea},
};

// The source is left unchanged and still owns its contents. The destination must be a separate
// value that owns nothing, since the error paths overwrite it without freeing. The result is not
// always of the asked kind: a failed conversion leaves an error in the destination, and no other
// failure signal is returned.
void CoerceValue(const CellValue* source, CellValue* destination, int kind, EvalContext* context)
{
    for (const auto& row : CoercionRows) {
        if (row.source == source->type) {
            row.convert(source, destination, kind, context);
            return;
        }
    }
    // A macro jump, or anything else outside the matrix, has no conversion.
    InitErrorValue(destination, ERR_VALUE);
}
