// Sums, products and subtotals: SUM, PRODUCT, SUMSQ, MULTINOMIAL, SERIESSUM,
// the conditional SUMIF and COUNTIF, SUMPRODUCT, the pairwise sums over two
// arrays and SUBTOTAL; and AggregateNumberList, the aggregates that SUBTOTAL
// and the database functions share.
#include "functions/criteria.h"
#include "functions/functions.h"
#include "functions/statistics.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/recalculation.h"

#include <math.h>

// ---------------------------------------------------------------------------
// Aggregates of collected numbers
// ---------------------------------------------------------------------------

static double SumOfList(const NumberList* list)
{
    double sum = 0;
    for (int i = 0; i < list->count; i++) sum += list->values[i];
    return sum;
}

// The variance over the numbers with `lost` degrees of freedom taken off, or
// its square root; #DIV/0! when there are no more numbers than that.
static void SetListVariance(const NumberList* list, int lost, int squareRoot, CellValue* result)
{
    if (list->count <= lost) {
        SetErrorValue(result, ERR_DIV0);
        return;
    }
    double variance = SumSquaredDeviations(list->values, list->count) / (list->count - lost);
    SetFiniteNumberValue(result, squareRoot ? sqrt(variance) : variance);
}

void AggregateNumberList(ListAggregate which, const NumberList* list, CellValue* result)
{
    int n = list->count;
    double value = 0;
    switch (which) {
    case AGGREGATE_AVERAGE:
        if (n == 0) {
            SetErrorValue(result, ERR_DIV0);
            return;
        }
        value = ComputeMean(list);
        break;
    case AGGREGATE_COUNT: value = n; break;
    case AGGREGATE_MAX:
    case AGGREGATE_MIN:
        value = n ? list->values[0] : 0;
        for (int i = 1; i < n; i++) {
            double v = list->values[i];
            if (which == AGGREGATE_MAX ? v > value : v < value) value = v;
        }
        break;
    case AGGREGATE_PRODUCT:
        value = n ? 1 : 0;
        for (int i = 0; i < n; i++) value *= list->values[i];
        break;
    case AGGREGATE_SUM: value = SumOfList(list); break;
    case AGGREGATE_STDEV: SetListVariance(list, 1, 1, result); return;
    case AGGREGATE_STDEVP: SetListVariance(list, 0, 1, result); return;
    case AGGREGATE_VAR: SetListVariance(list, 1, 0, result); return;
    case AGGREGATE_VARP: SetListVariance(list, 0, 0, result); return;
    default: SetErrorValue(result, ERR_VALUE); return;
    }
    SetFiniteNumberValue(result, value);
}

// ---------------------------------------------------------------------------
// Collecting sums and products
// ---------------------------------------------------------------------------

// How cell values are taken: only numbers, or every value converted first.
enum SumCellValues { SUM_CELLS_CONVERTED = 0, SUM_NUMBER_CELLS = 1 };
// Whether SUBTOTAL cells and the rows a filter hides take part.
enum SumSubtotalRule { SUM_EVERY_CELL = 0, SUM_SKIPS_SUBTOTALS = 1 };

// A list with the collector's options; the first error always ends it.
static void StartSumList(NumberList* list, SumCellValues values, SumSubtotalRule subtotals)
{
    *list = NumberList{};
    list->numbersOnly = values;
    list->stopAtError = 1;
    list->skipSubtotals = subtotals;
    list->hiddenRows = subtotals == SUM_SKIPS_SUBTOTALS ? 2 : 0;
    list->error.type = VAL_EMPTY;
}

static void RunListAggregate(CellValue* args, CellValue* result, EvalContext* context, SumCellValues values,
                             ListAggregate which)
{
    NumberList list;
    StartSumList(&list, values, SUM_EVERY_CELL);
    if (!AppendSlotNumbers(args, 0, 29, context->sheet, &list, result)) return;
    AggregateNumberList(which, &list, result);
    FreeAndNull(&list.values);
}

CATALOGUE_ROUTINE(Fn_SUM) { RunListAggregate(args, result, context, SUM_NUMBER_CELLS, AGGREGATE_SUM); }
CATALOGUE_ROUTINE(Fn_PRODUCT) { RunListAggregate(args, result, context, SUM_NUMBER_CELLS, AGGREGATE_PRODUCT); }

CATALOGUE_ROUTINE(Fn_SUMSQ)
{
    NumberList list;
    StartSumList(&list, SUM_CELLS_CONVERTED, SUM_EVERY_CELL);
    if (!AppendSlotNumbers(args, 0, 29, context->sheet, &list, result)) return;
    double sum = 0;
    for (int i = 0; i < list.count; i++) sum += list.values[i] * list.values[i];
    FreeAndNull(&list.values);
    SetFiniteNumberValue(result, sum);
}

// (n1 + n2 + ...)! / (n1! n2! ...) as the product of the binomial coefficients
// C(n1 + ... + nk, nk), which stays finite wherever the result is, although
// the factorial of the sum alone may not (MULTINOMIAL(170,1) is 171).
CATALOGUE_ROUTINE(Fn_MULTINOMIAL)
{
    NumberList list;
    StartSumList(&list, SUM_NUMBER_CELLS, SUM_EVERY_CELL);
    if (!AppendSlotNumbers(args, 0, 29, context->sheet, &list, result)) return;
    double value = 1;
    int64_t total = 0;
    int error = -1;
    for (int i = 0; i < list.count && error < 0; i++) {
        int32_t part;
        if (!TruncateToInt32(list.values[i], &part) || part < 0) {
            error = ERR_NUM;
        } else if (part > 0) {
            total += part;
            // A total beyond 32 bits with more than one part is far beyond any double.
            if (total > INT32_MAX) error = ERR_NUM;
            else value *= ComputeBinomialCoefficient((int)total, part);
        }
    }
    FreeAndNull(&list.values);
    if (error >= 0) SetErrorValue(result, (ErrorCode)error);
    else SetFiniteNumberValue(result, value);
}

CATALOGUE_ROUTINE(Fn_SERIESSUM)
{
    double x = args[0].number, power = args[1].number, step = args[2].number;
    NumberList list;
    StartSumList(&list, SUM_CELLS_CONVERTED, SUM_EVERY_CELL);
    if (!AppendSlotNumbers(args, 3, 29, context->sheet, &list, result)) return;
    double sum = 0;
    for (int i = 0; i < list.count; i++) {
        sum += list.values[i] * pow(x, power);
        power += step;
    }
    FreeAndNull(&list.values);
    SetFiniteNumberValue(result, sum);
}

// ---------------------------------------------------------------------------
// Conditional sums and counts
// ---------------------------------------------------------------------------

// The number of positions of the area.
static double AreaPositions(const CellRange* r)
{
    return (double)(r->lastRow - r->firstRow + 1) * (r->lastColumn - r->firstColumn + 1);
}

// 1 when an empty value meets the criterion.
static int EmptyMeetsCriterion(const CellValue* criterion)
{
    CellValue empty = {};
    empty.type = VAL_EMPTY;
    return MatchCriterion(criterion, &empty);
}

// The cells of the range are walked once, in order; every position without a
// cell counts as one empty value.
CATALOGUE_ROUTINE(Fn_COUNTIF)
{
    SheetRange range;
    if (!ReadCriteriaArea(&args[0], context, &range)) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    double count = 0, cells = 0;
    CellRangeCursor cursor = StartSheetRangeCursor(range.sheet, &range.range);
    for (Cell* cell; (cell = StepCellRangeCursor(&cursor));) {
        CellValue value = {};
        GetCellValue(range.sheet, cell, &value);
        count += MatchCriterion(&args[1], &value);
        FreeCellValue(&value);
        cells++;
    }
    if (EmptyMeetsCriterion(&args[1])) count += AreaPositions(&range.range) - cells;
    result->number = count;
    result->type = VAL_NUMBER;
}

// A cell met by one of SUMIF's walks, by its distance from its area's top-left corner.
static uint32_t SumIfKey(const Cell* cell, const CellRange* area)
{
    return (uint32_t)(cell->row - area->firstRow) << 8 | (uint32_t)(cell->column - area->firstColumn);
}

// With a sum range the cell added stands at the matching cell's distance from
// the range's top-left corner, counted from the sum range's top-left corner;
// the sum range's own size is not used. The range's cells and the cells paired
// with them are walked side by side, once each: a position holding neither
// adds nothing, whatever the criterion.
CATALOGUE_ROUTINE(Fn_SUMIF)
{
    SheetRange range, sums;
    int summed = args[2].type != VAL_EMPTY;
    if (!ReadCriteriaArea(&args[0], context, &range) || (summed && !ReadCriteriaArea(&args[2], context, &sums))) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    const CellRange& r = range.range;
    double sum = 0;
    CellRangeCursor cursor = StartSheetRangeCursor(range.sheet, &range.range);
    if (!summed) {
        for (Cell* cell; (cell = StepCellRangeCursor(&cursor));) {
            CellValue value = {};
            GetCellValue(range.sheet, cell, &value);
            // The matcher may turn a text into a number; the cell itself is added only when it held one.
            int wasNumber = value.type == VAL_NUMBER;
            double number = wasNumber ? value.number : 0;
            if (MatchCriterion(&args[1], &value)) sum += number;
            FreeCellValue(&value);
        }
        SetFiniteNumberValue(result, sum);
        return;
    }
    // The cells paired with the range: the range's shape from the sum range's
    // corner, cut at the sheet's edge (beyond it there is no cell).
    SheetRange paired = sums;
    int lastRow = sums.range.firstRow + (r.lastRow - r.firstRow);
    int lastColumn = sums.range.firstColumn + (r.lastColumn - r.firstColumn);
    paired.range.lastRow = (uint16_t)(lastRow < 0xFFFF ? lastRow : 0xFFFF);
    paired.range.lastColumn = (uint8_t)(lastColumn < 0xFF ? lastColumn : 0xFF);
    CellRangeCursor pairs = StartSheetRangeCursor(paired.sheet, &paired.range);
    int emptyMeets = EmptyMeetsCriterion(&args[1]);
    Cell* cell = StepCellRangeCursor(&cursor);
    Cell* pair = StepCellRangeCursor(&pairs);
    while (cell || pair) {
        uint32_t cellKey = cell ? SumIfKey(cell, &r) : UINT32_MAX;
        uint32_t pairKey = pair ? SumIfKey(pair, &paired.range) : UINT32_MAX;
        int matches = 0;
        if (cellKey <= pairKey) {
            CellValue value = {};
            GetCellValue(range.sheet, cell, &value);
            matches = MatchCriterion(&args[1], &value);
            FreeCellValue(&value);
            cell = StepCellRangeCursor(&cursor);
        } else {
            matches = emptyMeets;
        }
        if (pairKey <= cellKey) {
            if (matches) {
                CellValue value = {};
                GetCellValue(paired.sheet, pair, &value);
                if (value.type == VAL_NUMBER) sum += value.number;
                FreeCellValue(&value);
            }
            pair = StepCellRangeCursor(&pairs);
        }
    }
    SetFiniteNumberValue(result, sum);
}

// ---------------------------------------------------------------------------
// Sums over arrays
// ---------------------------------------------------------------------------

// The argument as an array of values; 0 with the error in result when it has none.
static int ConvertSumArray(const CellValue* value, CellValue* array, CellValue* result, EvalContext* context)
{
    CoerceValue(value, array, VAL_ARRAY, context);
    if (array->type == VAL_ARRAY) return 1;
    SetErrorValue(result, (ErrorCode)(array->type == VAL_ERROR ? array->error : ERR_VALUE));
    FreeCellValue(array);
    return 0;
}

// One factor of SUMPRODUCT: an area, read through the cells it holds (so that
// a large area on a sparse sheet costs what its cells cost), or an array.
struct ProductFactor {
    int isArea;
    SheetRange area;    // the sheet resolved
    CellValue array;    // owned, for a factor that is no area
    int rows, columns;
};

static int FactorRows(const ProductFactor* f)
{
    return f->isArea ? f->area.range.lastRow - f->area.range.firstRow + 1 : f->array.array.rows;
}

static int FactorColumns(const ProductFactor* f)
{
    return f->isArea ? f->area.range.lastColumn - f->area.range.firstColumn + 1 : f->array.array.columns;
}

// 0 with the factor's first error element (row-major) in result; 1 when it has none.
static int FactorHasNoError(const ProductFactor* f, CellValue* result)
{
    if (!f->isArea) {
        for (int i = 0; i < f->rows * f->columns; i++) {
            if (f->array.array.items[i].type != VAL_ERROR) continue;
            SetErrorValue(result, (ErrorCode)f->array.array.items[i].error);
            return 0;
        }
        return 1;
    }
    CellRangeCursor cursor = StartSheetRangeCursor(f->area.sheet, &f->area.range);
    for (Cell* cell; (cell = StepCellRangeCursor(&cursor));) {
        CellValue value = {};
        GetCellValue(f->area.sheet, cell, &value);
        int error = value.type == VAL_ERROR ? value.error : -1;
        FreeCellValue(&value);
        if (error >= 0) {
            SetErrorValue(result, (ErrorCode)error);
            return 0;
        }
    }
    return 1;
}

// The number at row and column of the factor; 0 for anything else. The cells
// of an area factor have all been computed by FactorHasNoError.
static double FactorNumber(const ProductFactor* f, int row, int column)
{
    const CellValue* value;
    if (f->isArea) {
        SheetRange address = {f->area.sheet, {(uint16_t)(f->area.range.firstRow + row),
                                              (uint8_t)(f->area.range.firstColumn + column), 0, 0}};
        const Cell* cell = FindCellAt(&address);
        if (!cell) return 0;
        value = &cell->value;
    } else {
        value = &f->array.array.items[row * f->columns + column];
    }
    return value->type == VAL_NUMBER ? value->number : 0;
}

// The sum of the products when one factor is an area: only the cells that area
// holds can give a product other than 0.
static double SumAreaProducts(const ProductFactor* factors, int count, int driver)
{
    const ProductFactor* d = &factors[driver];
    const CellRange* r = &d->area.range;
    double sum = 0;
    CellRangeCursor cursor = StartSheetRangeCursor(d->area.sheet, r);
    for (const Cell* cell; (cell = StepCellRangeCursor(&cursor));) {
        int row = cell->row - r->firstRow, column = cell->column - r->firstColumn;
        double product = 1;
        for (int f = 0; f < count && product != 0; f++) product *= FactorNumber(&factors[f], row, column);
        sum += product;
    }
    return sum;
}

CATALOGUE_ROUTINE(Fn_SUMPRODUCT)
{
    ProductFactor factors[30];
    int count = 0, driver = -1, ok = 1;
    for (int i = 0; i < 30 && ok; i++) {
        if (args[i].type == VAL_EMPTY) continue;
        if (args[i].type == VAL_AREA_LIST) {
            SetErrorValue(result, ERR_VALUE);
            ok = 0;
            break;
        }
        ProductFactor* f = &factors[count];
        *f = {};
        if (args[i].type == VAL_AREA) {
            f->isArea = 1;
            f->area = args[i].area.area;
            if (f->area.sheet < 0) f->area.sheet = (int16_t)context->sheet;
        } else if (!ConvertSumArray(&args[i], &f->array, result, context)) {
            ok = 0;
            break;
        }
        count++;
        f->rows = FactorRows(f);
        f->columns = FactorColumns(f);
        if (f->rows != factors[0].rows || f->columns != factors[0].columns) {
            SetErrorValue(result, ERR_VALUE);
            ok = 0;
        } else {
            ok = FactorHasNoError(f, result);
        }
        if (f->isArea && driver < 0) driver = count - 1;
    }
    if (ok && count > 0) {
        double sum = 0;
        if (driver >= 0) {
            sum = SumAreaProducts(factors, count, driver);
        } else {
            for (int e = 0; e < factors[0].rows * factors[0].columns; e++) {
                double product = 1;
                for (int f = 0; f < count; f++) product *= FactorNumber(&factors[f], e / factors[0].columns,
                                                                       e % factors[0].columns);
                sum += product;
            }
        }
        SetFiniteNumberValue(result, sum);
    }
    for (int f = 0; f < count; f++) FreeCellValue(&factors[f].array);
}

// The term each pair of numbers adds.
enum PairSumKind { PAIRS_X2_MINUS_Y2, PAIRS_X2_PLUS_Y2, PAIRS_DIFFERENCE_SQUARED };

// Pairs the elements of the two arrays in row-major order; the shapes may
// differ as long as the element counts agree (#N/A otherwise).
static void SumPairs(CellValue* args, CellValue* result, EvalContext* context, PairSumKind kind)
{
    CellValue x, y;
    if (!ConvertSumArray(&args[0], &x, result, context)) return;
    if (!ConvertSumArray(&args[1], &y, result, context)) {
        FreeCellValue(&x);
        return;
    }
    int count = x.array.rows * x.array.columns;
    double sum = 0;
    int error = count == y.array.rows * y.array.columns ? -1 : ERR_NA;
    for (int i = 0; i < count && error < 0; i++) {
        const CellValue* a = &x.array.items[i];
        const CellValue* b = &y.array.items[i];
        if (a->type == VAL_ERROR) error = a->error;
        else if (b->type == VAL_ERROR) error = b->error;
        else if (a->type == VAL_NUMBER && b->type == VAL_NUMBER) {
            double p = a->number, q = b->number;
            sum += kind == PAIRS_X2_MINUS_Y2 ? p * p - q * q : kind == PAIRS_X2_PLUS_Y2 ? p * p + q * q : (p - q) * (p - q);
        }
    }
    FreeCellValue(&x);
    FreeCellValue(&y);
    if (error >= 0) SetErrorValue(result, (ErrorCode)error);
    else SetFiniteNumberValue(result, sum);
}

CATALOGUE_ROUTINE(Fn_SUMX2MY2) { SumPairs(args, result, context, PAIRS_X2_MINUS_Y2); }
CATALOGUE_ROUTINE(Fn_SUMX2PY2) { SumPairs(args, result, context, PAIRS_X2_PLUS_Y2); }
CATALOGUE_ROUTINE(Fn_SUMXMY2) { SumPairs(args, result, context, PAIRS_DIFFERENCE_SQUARED); }

// ---------------------------------------------------------------------------
// Subtotals
// ---------------------------------------------------------------------------

static int IsSheetRowHidden(const Sheet* sheet, int row)
{
    RowInfo info;
    GetRowInfo(&sheet->grid.rows, row, &info);
    return (info.flags & ROW_HIDDEN) != 0;
}

// The cells of one area that hold a value, other subtotals and the rows a
// filter hides left out.
static double CountFilledSubtotalCells(int sheetIndex, const CellRange* range)
{
    Workbook* book = CurrentWorkbook();
    if (!book || sheetIndex < 0 || sheetIndex >= book->sheetCount || !book->sheets[sheetIndex]) return 0;
    Sheet* sheet = book->sheets[sheetIndex];
    int skipHidden = SheetHasActiveFilter(sheetIndex);
    double count = 0;
    CellRangeCursor cursor = StartCellRangeCursor(&sheet->grid.cells, range);
    for (Cell* cell; (cell = StepCellRangeCursor(&cursor));) {
        if (skipHidden && IsSheetRowHidden(sheet, cell->row)) continue;
        if (cell->inputText && ContainsTextNoCase(cell->inputText, L"SUBTOTAL(")) continue;
        CellValue value = {};
        GetCellValue(sheetIndex, cell, &value);
        count += value.type != VAL_EMPTY;
        FreeCellValue(&value);
    }
    return count;
}

static double CountFilledSubtotalArgument(const CellValue* value, EvalContext* context)
{
    if (value->type == VAL_AREA) {
        const SheetRange* area = &value->area.area;
        return CountFilledSubtotalCells(area->sheet < 0 ? context->sheet : area->sheet, &area->range);
    }
    double count = 0;
    if (value->type == VAL_AREA_LIST) {
        int sheet = value->areaList.sheet < 0 ? context->sheet : value->areaList.sheet;
        for (int i = 0; i < value->areaList.count; i++) count += CountFilledSubtotalCells(sheet, &value->areaList.areas[i]);
    }
    return count;
}

CATALOGUE_ROUTINE(Fn_SUBTOTAL)
{
    double number = trunc(args[0].number);
    if (!(number >= (int)AGGREGATE_AVERAGE && number <= (int)AGGREGATE_VARP)) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    ListAggregate which = (ListAggregate)(int)number;
    if (which == AGGREGATE_COUNT_FILLED) {
        double count = 0;
        for (int i = 1; i < 30; i++) count += CountFilledSubtotalArgument(&args[i], context);
        result->number = count;
        result->type = VAL_NUMBER;
        return;
    }
    NumberList list;
    StartSumList(&list, SUM_NUMBER_CELLS, SUM_SKIPS_SUBTOTALS);
    if (!AppendSlotNumbers(args, 1, 29, context->sheet, &list, result)) return;
    AggregateNumberList(which, &list, result);
    FreeAndNull(&list.values);
}
