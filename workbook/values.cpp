// Ownership of tagged values: freeing, copying and narrowing them, and the texts
// of the error and logical values. Other files call FreeCellValue, CopyCellValue,
// CollapseAreaList, the value setters (SetErrorValue, InitErrorValue,
// SetFiniteNumberValue, SetLogicalValue, SetTextValue), SaturateToInt32 and the
// name lookups.
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/memory.h"

#include <math.h>
#include <string.h>
#include <wchar.h>

// Indexed by ErrorCode, then the two logical values.
const WCHAR* const ValueTexts[VALUE_TEXT_COUNT] = {
    L"#NULL!",   // ERR_NULL
    L"#DIV/0!",  // ERR_DIV0
    L"#VALUE!",  // ERR_VALUE
    L"#REF!",    // ERR_REF
    L"#NAME?",   // ERR_NAME
    L"#NUM!",    // ERR_NUM
    L"#N/A",     // ERR_NA
    L"FALSE",    // VALUE_TEXT_FALSE
    L"TRUE",     // VALUE_TEXT_TRUE
};

void FreeCellValue(CellValue* value)
{
    // The kinds that own no memory fall through to the default, so nothing happens for a number, a
    // logical, an error, a jump or a single area.
    switch (value->type) {
    case VAL_TEXT:
        FreeAndNull(&value->text);
        break;
    case VAL_AREA_LIST:
        FreeAndNull(&value->areaList.areas);
        break;
    case VAL_ARRAY:
        if (value->array.items) {
            int n = value->array.rows * value->array.columns;
            for (int i = 0; i < n; i++) {
                // Elements are scalars, so text is the one kind among them that owns memory. It is
                // freed before the items block, which holds the only pointers to it.
                if (value->array.items[i].type == VAL_TEXT) FreeAndNull(&value->array.items[i].text);
            }
        }
        FreeAndNull(&value->array.items);
        break;
    default:
        break;
    }
}

void SetErrorValue(CellValue* value, ErrorCode code)
{
    // This must come first: the error code shares the union with the owned pointers, and the old
    // type decides what is freed.
    FreeCellValue(value);
    InitErrorValue(value, code);
}

void InitErrorValue(CellValue* value, ErrorCode code)
{
    value->error = code;
    value->type = VAL_ERROR;
}

void SetFiniteNumberValue(CellValue* value, double number)
{
    if (!isfinite(number)) {
        InitErrorValue(value, ERR_NUM);
        return;
    }
    value->number = number;
    value->type = VAL_NUMBER;
}

void SetLogicalValue(CellValue* value, int logical)
{
    // Stores exactly 0 or 1, so -5 becomes 1.
    value->logical = logical ? 1 : 0;
    value->type = VAL_LOGICAL;
}

int32_t SaturateToInt32(double number)
{
    // NaN is the only number unequal to itself. It would pass both range tests below and reach the
    // cast, whose result is then undefined.
    if (!(number == number)) return 0;
    // The limits are tested before the cast because converting an out-of-range double is
    // undefined: 3e9 gives 2147483647, while -2.7 reaches the cast and gives -2.
    if (number >= 2147483647.0) return INT32_MAX;
    if (number <= -2147483648.0) return INT32_MIN;
    return (int32_t)number;
}

void CollapseAreaList(CellValue* value)
{
    if (value->type != VAL_AREA_LIST) return;
    // A local copy is needed because area overlays areaList in the union, so writing the sheet and
    // range would destroy the list's pointer and count.
    MultiAreaRef list = value->areaList;
    if (list.count == 1 && list.areas) {
        value->area.area.sheet = list.sheet;
        value->area.area.range = list.areas[0];
        value->type = VAL_AREA;
    } else {
        InitErrorValue(value, ERR_VALUE);
    }
    // Runs on both paths, through the local copy, since the value no longer refers to the block.
    FreeAndNull(&list.areas);
}

void SetTextValue(CellValue* value, const WCHAR* text)
{
    WCHAR* copy = NULL;
    if (!text || !DupString(&copy, text)) {
        InitErrorValue(value, ERR_NA);
        return;
    }
    value->text = copy;
    value->type = VAL_TEXT;
}

// Whatever out held is overwritten without being freed, so it must own nothing on entry.
void CopyCellValue(const CellValue* source, CellValue* out)
{
    switch (source->type) {
    case VAL_TEXT:
        SetTextValue(out, source->text);
        return;
    case VAL_AREA_LIST: {
        CellRange* areas = NULL;
        int count = source->areaList.count;
        if (!source->areaList.areas || count < 1 || !AllocOrComplain(&areas, count * sizeof(CellRange))) {
            InitErrorValue(out, ERR_NA);
            return;
        }
        memcpy(areas, source->areaList.areas, count * sizeof(CellRange));
        // Brings over the sheet and count along with the source's pointer, which the next line
        // must replace, or both values would own one block.
        out->areaList = source->areaList;
        out->areaList.areas = areas;
        out->type = VAL_AREA_LIST;
        return;
    }
    case VAL_ARRAY: {
        int n = source->array.rows * source->array.columns;
        CellValue* items = NULL;
        if (!source->array.items || n < 1 || !AllocOrComplain(&items, n * sizeof(CellValue))) {
            InitErrorValue(out, ERR_NA);
            return;
        }
        for (int i = 0; i < n; i++) {
            const CellValue* item = &source->array.items[i];
            // A text that cannot be copied turns only its own element into #N/A; the rest of the
            // array is still copied.
            if (item->type == VAL_TEXT) {
                SetTextValue(&items[i], item->text);
            } else {
                items[i] = *item;
            }
        }
        out->array = source->array;
        out->array.items = items;
        out->type = VAL_ARRAY;
        return;
    }
    // The remaining kinds hold no owned pointer, so a plain structure copy is independent of the
    // source.
    default:
        *out = *source;
        return;
    }
}

int EqualTextNoCase(const WCHAR* a, const WCHAR* b, int length)
{
    for (int i = 0; i < length; i++) {
        // A terminator in just one text counts as a difference, so the loop stops before reading
        // past the shorter one.
        if (FoldToUpper(a[i]) != FoldToUpper(b[i])) return 0;
        // Both texts ended together before length: nothing lies beyond to compare.
        if (!a[i]) return 1;
    }
    return 1;
}

// The index of the table text equal to text[0..length), A-Z folded, within [first, last]; -1 when none.
static int FindValueText(const WCHAR* text, int length, int first, int last)
{
    for (int i = first; i <= last; i++) {
        // Requiring equal lengths rules out prefixes: "TRU" with length 3 does not match "TRUE".
        if ((int)wcslen(ValueTexts[i]) == length && EqualTextNoCase(text, ValueTexts[i], length)) return i;
    }
    return -1;
}

const WCHAR* ErrorCodeText(int code)
{
    // The bound also keeps codes 7 and 8 from returning the logical texts that follow the errors
    // in the table.
    return (code >= ERR_NULL && code <= ERR_NA) ? ValueTexts[code] : ValueTexts[ERR_NA];
}

int FindErrorName(const WCHAR* text, int length)
{
    return FindValueText(text, length, ERR_NULL, ERR_NA);
}

int FindLogicalName(const WCHAR* text, int length)
{
    int i = FindValueText(text, length, VALUE_TEXT_FALSE, VALUE_TEXT_TRUE);
    // "TRUE" is found at index 8 and gives 8 - 7 = 1; a miss is tested first, as subtracting would
    // turn -1 into -8.
    return i < 0 ? -1 : i - VALUE_TEXT_FALSE;
}
