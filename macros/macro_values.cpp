// Arguments, names and values of macros: ARGUMENT, SET.NAME and SET.VALUE,
// the definition text that makes a name stand for a value, and writing values
// into cells (StoreValueInCell, StoreValueInRange). A text stored anywhere
// stays a text: it never becomes live code or another kind of value.
#include "macros/macros.h"
#include "macros/macro_routines.h"
#include "commands/commands.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/recalculation.h"
#include "workbook/screen_invalidation.h"

#include <math.h>
#include <string.h>
#include <wchar.h>

// The longest definition an array becomes; a longer one is #N/A.
enum { ARRAY_DEFINITION_LIMIT = 255 };

// ---------------------------------------------------------------------------
// Definition texts
// ---------------------------------------------------------------------------

// A growing text; every append after a failed one does nothing.
struct DefinitionText {
    WCHAR* text;        // owned; NULL until the first append
    int32_t length;
    int32_t capacity;   // in characters, terminator included
    int32_t failed;     // 1 after the out-of-memory box
};

static void AppendDefinition(DefinitionText* out, const WCHAR* text, int count)
{
    if (out->failed) return;
    if (out->length + count + 1 > out->capacity) {
        int capacity = out->capacity ? out->capacity : 64;
        while (capacity < out->length + count + 1) capacity *= 2;
        WCHAR* grown = out->text;
        if (!ReallocOrComplain(&grown, (size_t)capacity * sizeof(WCHAR))) {
            out->failed = 1;
            return;
        }
        out->text = grown;
        out->capacity = capacity;
    }
    memcpy(out->text + out->length, text, (size_t)count * sizeof(WCHAR));
    out->length += count;
    out->text[out->length] = 0;
}

static void AppendDefinitionText(DefinitionText* out, const WCHAR* text)
{
    AppendDefinition(out, text, (int)wcslen(text));
}

// A text as a formula constant: quoted. A string constant ends at the next
// quote, so a quote of the text is joined in as CHAR(34).
static void AppendQuotedText(DefinitionText* out, const WCHAR* text)
{
    AppendDefinition(out, L"\"", 1);
    for (const WCHAR* p = text ? text : L""; *p; p++) {
        if (*p == L'"') AppendDefinitionText(out, L"\"&CHAR(34)&\"");
        else AppendDefinition(out, p, 1);
    }
    AppendDefinition(out, L"\"", 1);
}

// A scalar as it stands in a formula; an empty value (or any other kind)
// writes nothing.
static void AppendScalar(DefinitionText* out, const CellValue* value)
{
    switch (value->type) {
    case VAL_NUMBER:
        AppendDefinitionText(out, NumberToText(value->number, 15));
        break;
    case VAL_TEXT:
        AppendQuotedText(out, value->text);
        break;
    case VAL_LOGICAL:
        AppendDefinitionText(out, value->logical ? L"TRUE" : L"FALSE");
        break;
    case VAL_ERROR:
        AppendDefinitionText(out, ErrorCodeText(value->error));
        break;
    default:
        break;
    }
}

// The absolute reference with its sheet prefix, without "=".
static void AppendAbsoluteReference(DefinitionText* out, int sheet, const CellRange* range)
{
    SheetRange whole = {(int16_t)sheet, *range};
    AppendDefinitionText(out, FormatRangeReference(&whole, REF_DEFINED_NAME) + 1);
}

WCHAR* FormatDefinitionText(const CellValue* value, const EvalContext* context, int* failed)
{
    *failed = 0;
    DefinitionText out = {};
    switch (value->type) {
    case VAL_EMPTY:
        return NULL;
    case VAL_AREA: {
        int sheet = value->area.area.sheet < 0 ? context->sheet : value->area.area.sheet;
        AppendDefinition(&out, L"=", 1);
        AppendAbsoluteReference(&out, sheet, &value->area.area.range);
        break;
    }
    case VAL_AREA_LIST: {
        int sheet = value->areaList.sheet < 0 ? context->sheet : value->areaList.sheet;
        int several = value->areaList.count > 1;
        WCHAR list = FormulaListSeparator();
        AppendDefinitionText(&out, several ? L"=(" : L"=");
        for (int i = 0; i < value->areaList.count; i++) {
            if (i > 0) AppendDefinition(&out, &list, 1);
            AppendAbsoluteReference(&out, sheet, &value->areaList.areas[i]);
        }
        if (several) AppendDefinition(&out, L")", 1);
        break;
    }
    case VAL_ARRAY: {
        WCHAR column = FormulaColumnSeparator();
        AppendDefinition(&out, L"{", 1);
        for (int r = 0; r < value->array.rows; r++) {
            if (r > 0) AppendDefinition(&out, L";", 1);
            for (int c = 0; c < value->array.columns; c++) {
                if (c > 0) AppendDefinition(&out, &column, 1);
                AppendScalar(&out, &value->array.items[r * value->array.columns + c]);
            }
        }
        AppendDefinition(&out, L"}", 1);
        if (!out.failed && out.length > ARRAY_DEFINITION_LIMIT) {
            out.length = 0;
            AppendDefinitionText(&out, L"#N/A");
        }
        break;
    }
    case VAL_TEXT:
        // A text stays a text: unquoted, it would be read as a formula.
        AppendDefinition(&out, L"=", 1);
        AppendScalar(&out, value);
        break;
    default:
        AppendScalar(&out, value);
        break;
    }
    if (out.failed) {
        FreeAndNull(&out.text);
        *failed = 1;
        return NULL;
    }
    if (!out.text && !DupString(&out.text, L"")) *failed = 1;
    return out.text;
}

// Defines the name at the scope (a sheet, or -1 for the workbook) with the
// value's definition; an empty value deletes the name.
static void DefineNameAsValue(const WCHAR* name, const CellValue* value, int scope, EvalContext* context)
{
    int failed;
    WCHAR* definition = FormatDefinitionText(value, context, &failed);
    if (failed) return;
    DefineName(context->sheet, name, definition, 0, scope);
    FreeAndNull(&definition);
}

// ---------------------------------------------------------------------------
// Writing values into cells
// ---------------------------------------------------------------------------

// The format a value written into the cell keeps: the cell's own, else its
// column's default.
static uint16_t KeptCellFormat(int sheet, int row, int column)
{
    GridBody* grid = SheetGrid(sheet);
    int index;
    if (FindCell(&grid->cells, row, column, &index)) return ((const Cell*)grid->cells.items[index])->format;
    ColumnInfo info;
    GetColumnInfo(&grid->columns, column, &info);
    return info.xf;
}

int StoreValueInCell(int sheet, int row, int column, const CellValue* value, EvalContext* context)
{
    if (!SheetGrid(sheet)) return 1;
    CellValue single;
    CopyCellValue(value, &single);
    if (single.type == VAL_AREA_LIST) CollapseAreaList(&single);
    if (single.type == VAL_AREA) DereferenceArea(&single, context);
    if (single.type == VAL_ARRAY) PickArrayElement(&single, context);
    WCHAR* input = NULL;
    int stored = 1;
    switch (single.type) {
    case VAL_NUMBER:
        stored = DupString(&input, NumberToText(single.number, 15));
        break;
    case VAL_LOGICAL:
        stored = DupString(&input, single.logical ? L"TRUE" : L"FALSE");
        break;
    case VAL_ERROR:
        stored = DupString(&input, ErrorCodeText(single.error));
        break;
    case VAL_TEXT: {
        // A text that would read as a number, a date, a formula or anything
        // but itself keeps an apostrophe before it.
        const WCHAR* text = single.text ? single.text : L"";
        int plain = text[0] != L'\'' && ClassifyInput(sheet, text, NULL) == INPUT_TEXT;
        size_t length = wcslen(text);
        stored = AllocOrComplain(&input, (length + 2) * sizeof(WCHAR));
        if (stored) {
            input[0] = L'\'';
            memcpy(input + 1, text, (length + 1) * sizeof(WCHAR));
            if (plain) memmove(input, input + 1, (length + 1) * sizeof(WCHAR));
        }
        break;
    }
    default:
        stored = DupString(&input, L"");
        break;
    }
    FreeCellValue(&single);
    if (!stored) return 0;
    return SetCellText(sheet, row, column, input, KeptCellFormat(sheet, row, column), CELL_MARK_DEPENDENTS,
                       CELL_AUTOFIT);
}

int StoreValueInRange(const SheetRange* range, const CellValue* value, EvalContext* context)
{
    int sheet = range->sheet < 0 ? context->sheet : range->sheet;
    const CellRange* r = &range->range;
    int rows = r->lastRow - r->firstRow + 1, columns = r->lastColumn - r->firstColumn + 1;
    if (value->type != VAL_ARRAY || value->array.rows != rows || value->array.columns != columns) {
        return StoreValueInCell(sheet, r->firstRow, r->firstColumn, value, context);
    }
    for (int i = 0; i < rows; i++) {
        for (int k = 0; k < columns; k++) {
            const CellValue* item = &value->array.items[i * columns + k];
            if (!StoreValueInCell(sheet, r->firstRow + i, r->firstColumn + k, item, context)) return 0;
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------
// ARGUMENT
// ---------------------------------------------------------------------------

// The kinds ARGUMENT tries for a value, in order, by the value's own kind.
struct ArgumentKindOrder {
    uint16_t kind;
    uint16_t order[5];
};
static const ArgumentKindOrder ArgumentKindOrders[] = {
    // value's kind   kinds tried, in order
    {VAL_NUMBER, {VAL_NUMBER, VAL_TEXT, VAL_LOGICAL, VAL_AREA_LIST, VAL_ERROR}},
    {VAL_TEXT, {VAL_TEXT, VAL_NUMBER, VAL_LOGICAL, VAL_AREA_LIST, VAL_ERROR}},
    {VAL_LOGICAL, {VAL_LOGICAL, VAL_NUMBER, VAL_TEXT, VAL_AREA_LIST, VAL_ERROR}},
    {VAL_AREA_LIST, {VAL_AREA_LIST, VAL_NUMBER, VAL_TEXT, VAL_LOGICAL, VAL_ERROR}},
    {VAL_ERROR, {VAL_ERROR, VAL_NUMBER, VAL_TEXT, VAL_LOGICAL, VAL_AREA_LIST}},
    {VAL_ARRAY, {VAL_ARRAY, VAL_NUMBER, VAL_TEXT, VAL_LOGICAL, VAL_AREA_LIST}},
    {VAL_AREA, {VAL_AREA_LIST, VAL_NUMBER, VAL_TEXT, VAL_LOGICAL, VAL_ERROR}},
};

// The kind an argument of the value's kind becomes when the allowed kinds
// are the bits of `allowed` (the ValueType bits).
static int ChooseArgumentKind(int kind, int allowed)
{
    for (const ArgumentKindOrder& row : ArgumentKindOrders) {
        if (row.kind != kind) continue;
        for (uint16_t tried : row.order) {
            if (allowed & tried) return tried;
        }
    }
    return (allowed & VAL_ARRAY) ? VAL_ARRAY : VAL_ERROR;
}

// The next argument of the top frame converted to an allowed kind, into *out.
static void TakeMacroArgument(const CellValue* typeArgument, CellValue* out, EvalContext* context)
{
    MacroFrame* frame = &MacroStack.frames[MacroStack.depth - 1];
    const CellValue* given = NULL;
    if (frame->arguments && frame->argumentsTaken < frame->argumentCount) given = &frame->arguments[frame->argumentsTaken];
    if (frame->argumentsTaken < 255) frame->argumentsTaken++;
    if (!given || given->type == VAL_EMPTY) {
        InitErrorValue(out, ERR_NA);
        return;
    }
    int allowed = 7;
    if (typeArgument->type == VAL_NUMBER) allowed = SaturateToInt32(typeArgument->number);
    CoerceValue(given, out, ChooseArgumentKind(given->type, allowed), context);
}

CATALOGUE_ROUTINE(Fn_ARGUMENT)
{
    CellValue value;
    TakeMacroArgument(&args[1], &value, context);
    int hasName = args[0].type != VAL_EMPTY;
    int hasReference = args[2].type == VAL_AREA || args[2].type == VAL_AREA_LIST;
    SetLogicalValue(result, 1);
    SheetRange target = {};
    if (hasReference) {
        if (args[2].type == VAL_AREA) {
            target = args[2].area.area;
        } else {
            target.sheet = args[2].areaList.sheet;
            target.range = args[2].areaList.areas[0];
        }
        if (target.sheet < 0) target.sheet = (int16_t)context->sheet;
        StoreValueInRange(&target, &value, context);
    }
    if (hasName) {
        WCHAR name[MACRO_NAME_CAPACITY];
        int start, end, scope;
        if (!ReadMacroNameText(&args[0], context->sheet, name, &start, &end, &scope) || start == end) {
            SetErrorValue(result, ERR_NAME);
        } else if (hasReference) {
            // The name stands for the cells the argument was written into.
            name[end] = 0;
            CellValue area = {};
            area.type = VAL_AREA;
            area.area.area = target;
            DefineNameAsValue(name + start, &area, scope < 0 ? -1 : context->sheet, context);
        } else {
            name[end] = 0;
            DefineNameAsValue(name + start, &value, context->sheet, context);
        }
    } else if (!hasReference) {
        SetErrorValue(result, ERR_NA);
    }
    FreeCellValue(&value);
}

// ---------------------------------------------------------------------------
// SET.NAME and SET.VALUE
// ---------------------------------------------------------------------------

CATALOGUE_ROUTINE(Fn_SET_NAME)
{
    WCHAR name[MACRO_NAME_CAPACITY];
    int start, end, scope;
    if (!ReadMacroNameText(&args[0], context->sheet, name, &start, &end, &scope)) {
        SetErrorValue(result, ERR_NAME);
        return;
    }
    SetLogicalValue(result, 1);
    if (start == end) return;
    name[end] = 0;
    DefineNameAsValue(name + start, &args[1], context->sheet, context);
}

// The cell SET.VALUE writes: the first cell of the reference, or of the
// reference a defined name (given as text) stands for. 0 with the error in
// *error when there is none.
static int FindSetValueTarget(const CellValue* reference, EvalContext* context, SheetRange* out, ErrorCode* error)
{
    *error = ERR_VALUE;
    switch (reference->type) {
    case VAL_AREA:
        *out = reference->area.area;
        break;
    case VAL_AREA_LIST:
        if (reference->areaList.count > 1) {
            *error = ERR_REF;
            return 0;
        }
        out->sheet = reference->areaList.sheet;
        out->range = reference->areaList.areas[0];
        break;
    case VAL_TEXT: {
        int16_t index;
        const WCHAR* text = reference->text ? reference->text : L"";
        int length = (int)wcslen(text);
        if (ParseDefinedNameRef(context->sheet, text, 0, length, &index) != length || length == 0) {
            *error = ERR_NAME;
            return 0;
        }
        const WCHAR* definition = CurrentWorkbook()->names[index].definition;
        if (!definition) return 0;
        int begin = definition[0] == L'=' ? 1 : 0;
        int last = (int)wcslen(definition);
        uint32_t flags;
        if (ParseReference(definition, begin, last, out, &flags, REF_A1) != last) return 0;
        break;
    }
    case VAL_ERROR:
        *error = (ErrorCode)reference->error;
        return 0;
    default:
        return 0;
    }
    if (out->sheet < 0) out->sheet = (int16_t)context->sheet;
    return 1;
}

CATALOGUE_ROUTINE(Fn_SET_VALUE)
{
    SheetRange target;
    ErrorCode error;
    if (!FindSetValueTarget(&args[0], context, &target, &error)) {
        SetErrorValue(result, error);
        return;
    }
    SetLogicalValue(result, 1);
    int row = target.range.firstRow, column = target.range.firstColumn;
    const WCHAR* text = GetCellTextOrNull(target.sheet, row, column);
    if (text && ClassifyInput(target.sheet, text, NULL) == INPUT_FORMULA) {
        // A formula shows the value until it is computed again; nothing else is marked.
        SheetRange here = {target.sheet, {(uint16_t)row, (uint8_t)column, (uint16_t)row, (uint8_t)column}};
        Cell* cell = FindCellAt(&here);
        CellValue copy;
        CopyCellValue(&args[1], &copy);
        FreeCellValue(&cell->value);
        cell->value = copy;
        // The shown text is built again from the new value.
        cell->state = CS_VALUE_VALID;
        if (target.sheet == CurrentWorkbook()->activeSheet) InvalidateRange(&here.range, RANGE_EXACT);
        return;
    }
    StoreValueInCell(target.sheet, row, column, &args[1], context);
}
