// Chart series data: the data that a drawing pass or a file write resolves
// from the series texts. Other files call FindChartSheet, EvaluateSeriesRef,
// ResolveSeriesData, ResolveChartSeriesValues and FreeSeriesData.
#include "objects/charts.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"

#include <string.h>

int FindChartSheet(const ChartRecord* chart)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return -1;
    for (int s = 0; s < book->sheetCount; s++) {
        const Sheet* sheet = book->sheets[s];
        if (!sheet) continue;
        if (sheet->kind == SK_CHART) {
            if (&sheet->chart == chart) return s;
            continue;
        }
        for (int i = 0; i < sheet->grid.objectCount; i++) {
            if (&sheet->grid.objects[i].chart == chart) return s;
        }
    }
    return -1;
}

void FreeSeriesData(const ChartRecord* chart, SeriesData* data)
{
    if (!data) return;
    for (int i = 0; i < chart->seriesCount; i++) {
        FreeCellValue(&data[i].categories);
        FreeCellValue(&data[i].values);
    }
    FreeAndNull(&data);
}

// ---------------------------------------------------------------------------
// Series data
// ---------------------------------------------------------------------------

// Evaluates a whole series text into *out (a leading "=" is allowed).
static void EvaluateSeriesText(const WCHAR* text, CellValue* out, EvalContext* context)
{
    if (text[0] == '=') text++;
    EvaluateExpression(text, 0, lstrlenW(text), out, context);
}

// The cells of one area as an array; 1, or 0 with an error value.
static int ReadSeriesArea(const SheetRange* area, CellValue* out, EvalContext* context)
{
    CellValue reference;
    reference.area.area = *area;
    reference.type = VAL_AREA;
    CoerceValue(&reference, out, VAL_ARRAY, context);
    return out->type == VAL_ARRAY;
}

// A union of areas as one row of their elements in area order. A row holds at
// most 65,535 elements; areas that do not fit are left out, as are those met
// when the row cannot grow.
static int ReadSeriesAreaList(const MultiAreaRef* list, CellValue* value, EvalContext* context)
{
    for (int k = 0; k < list->count; k++) {
        SheetRange area = {list->sheet, list->areas[k]};
        CellValue part;
        if (!ReadSeriesArea(&area, &part, context)) {
            if (k == 0) {
                *value = part;
                return 0;
            }
            FreeCellValue(&part);
            break;
        }
        int added = part.array.rows * part.array.columns;
        if (k == 0) {
            *value = part;
            if (added <= 0xFFFF) {
                value->array.rows = 1;
                value->array.columns = (uint16_t)added;
            }
            continue;
        }
        int held = value->array.rows * value->array.columns;
        CellValue* grown = value->array.items;
        if (value->array.rows != 1 || held + added > 0xFFFF ||
            !ReallocOrComplain(&grown, (size_t)(held + added) * sizeof(CellValue))) {
            FreeCellValue(&part);
            break;
        }
        memcpy(grown + held, part.array.items, (size_t)added * sizeof(CellValue));
        FreeAndNull(&part.array.items);     // the elements now belong to the row
        value->array.items = grown;
        value->array.columns = (uint16_t)(held + added);
    }
    return 1;
}

// Evaluates a series text on `sheet` (the sheet of a reference without a
// prefix; -1 for none); 1 with an array in *value when it gave a reference or
// an array, else 0 with an error value. *format is the XF of the first cell, 15
// when there is none. The caller frees *value.
static int EvaluateSeriesRef(const WCHAR* text, int sheet, CellValue* value, uint16_t* format)
{
    *format = 15;
    EvalContext context = {sheet, 0, 0, 0};
    CellValue result;
    result.type = VAL_EMPTY;
    EvaluateSeriesText(text, &result, &context);
    int ok = 0;
    switch (result.type) {
    case VAL_AREA: {
        SheetRange area = result.area.area;
        if (area.sheet < 0) area.sheet = (int16_t)sheet;
        *format = GetCellXfIndex(area.sheet, area.range.firstRow, area.range.firstColumn);
        ok = ReadSeriesArea(&area, value, &context);
        break;
    }
    case VAL_AREA_LIST: {
        MultiAreaRef list = result.areaList;
        if (list.sheet < 0) list.sheet = (int16_t)sheet;
        if (list.count > 0) *format = GetCellXfIndex(list.sheet, list.areas[0].firstRow, list.areas[0].firstColumn);
        ok = list.count > 0 && ReadSeriesAreaList(&list, value, &context);
        if (list.count == 0) InitErrorValue(value, ERR_VALUE);
        FreeCellValue(&result);
        break;
    }
    case VAL_ARRAY:
        *value = result;
        ok = 1;
        break;
    default:
        InitErrorValue(value, (ErrorCode)(result.type == VAL_ERROR ? result.error : ERR_VALUE));
        FreeCellValue(&result);
        break;
    }
    return ok;
}

// Values are numbers: logicals count 1 or 0, and empty, error and text elements 0.
static void NormaliseSeriesValues(CellValue* values)
{
    int n = values->array.rows * values->array.columns;
    for (int i = 0; i < n; i++) {
        CellValue* element = &values->array.items[i];
        double number = 0;
        if (element->type == VAL_NUMBER) continue;
        if (element->type == VAL_LOGICAL) number = element->logical ? 1 : 0;
        FreeCellValue(element);
        element->number = number;
        element->type = VAL_NUMBER;
    }
}

// Category labels stay as they are, except logicals, which become 1 or 0.
static void NormaliseSeriesCategories(CellValue* categories)
{
    int n = categories->array.rows * categories->array.columns;
    for (int i = 0; i < n; i++) {
        CellValue* element = &categories->array.items[i];
        if (element->type != VAL_LOGICAL) continue;
        element->number = element->logical ? 1 : 0;
        element->type = VAL_NUMBER;
    }
}

// Categories 1, 2, 3 ... in the shape of the values; empty when they cannot be had.
static void NumberSeriesCategories(const CellValue* values, CellValue* categories)
{
    int n = values->array.rows * values->array.columns;
    CellValue* items = NULL;
    categories->type = VAL_EMPTY;
    if (!AllocOrComplain(&items, (size_t)n * sizeof(CellValue))) return;
    for (int i = 0; i < n; i++) {
        items[i].number = i + 1;
        items[i].type = VAL_NUMBER;
    }
    categories->array.items = items;
    categories->array.rows = values->array.rows;
    categories->array.columns = values->array.columns;
    categories->type = VAL_ARRAY;
}

static int IsFilledArray(const CellValue* value)
{
    return value->type == VAL_ARRAY && value->array.items && value->array.rows * value->array.columns > 0;
}

void CopySeriesFormatting(const ChartSeries* series, SeriesData* block)
{
    block->lineColour = series->lineColour;
    block->fillColour = series->fillColour;
    block->linePattern = series->linePattern;
    block->markerType = series->markerType;
    block->markerBorderColour = series->markerBorderColour;
    block->markerFillColour = series->markerFillColour;
    block->labelFlags = series->labelFlags;
    block->labelFont = series->labelFont;
}

SeriesData* ResolveSeriesData(const ChartRecord* chart)
{
    if (chart->seriesCount <= 0 || !chart->series) return NULL;
    SeriesData* data = NULL;
    if (!AllocZeroed(&data, (size_t)chart->seriesCount * sizeof(SeriesData))) return NULL;
    // A reference without a sheet prefix means a cell of the chart's own sheet.
    int sheet = FindChartSheet(chart);
    for (int i = 0; i < chart->seriesCount; i++) {
        const ChartSeries* series = &chart->series[i];
        SeriesData* block = &data[i];
        block->values.type = block->categories.type = VAL_EMPTY;
        block->valueFormat = block->categoryFormat = 15;
        if (series->values && EvaluateSeriesRef(series->values, sheet, &block->values, &block->valueFormat) &&
            IsFilledArray(&block->values))
            NormaliseSeriesValues(&block->values);
        if (series->categories) {
            if (EvaluateSeriesRef(series->categories, sheet, &block->categories, &block->categoryFormat) &&
                IsFilledArray(&block->categories))
                NormaliseSeriesCategories(&block->categories);
        } else if (IsFilledArray(&block->values)) {
            NumberSeriesCategories(&block->values, &block->categories);
        }
        CopySeriesFormatting(series, block);
    }
    return data;
}

void ResolveChartSeriesValues(const ChartRecord* chart, CellValue* out)
{
    for (int i = 0; i < 2 * chart->seriesCount; i++) out[i].type = VAL_EMPTY;
    SeriesData* data = ResolveSeriesData(chart);
    if (!data) return;
    for (int i = 0; i < chart->seriesCount; i++) {
        out[2 * i] = data[i].categories;
        out[2 * i + 1] = data[i].values;
    }
    FreeAndNull(&data);     // the values now belong to out
}
