// The statistical functions that summarise a set of numbers (counts, means,
// extremes, spread, shape, order statistics, the frequency table) and the
// helpers the other statistical files share: result arrays, the collection of cell
// values for the functions that read texts and logicals, and ranges as arrays.
// Spread is always summed about the mean in a second pass.
#include "functions/statistics.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"

#include <math.h>
#include <stdlib.h>

// Shapes result as an array of rows by columns and returns its elements for the caller to fill in.
// On failure it returns NULL and result already holds #N/A, so a caller can simply return once it
// has released its own memory.
CellValue* AllocStatisticArray(CellValue* result, int rows, int columns)
{
    CellValue* items = NULL;
    // The bound of 0xFFFF protects the 16-bit row and column fields set below, and the product is
    // formed in 64 bits so that it cannot wrap before it is compared with the limit.
    if (rows < 1 || columns < 1 || rows > 0xFFFF || columns > 0xFFFF ||
        (int64_t)rows * columns > ARRAY_ELEMENT_LIMIT ||
        !AllocZeroed(&items, (size_t)rows * columns * sizeof(CellValue))) {
        SetErrorValue(result, ERR_NA);
        return NULL;
    }
    // The memory is zeroed, so marking each element as a number makes it a ready 0. Fn_FREQUENCY
    // relies on this when it adds to elements it never set.
    for (int i = 0; i < rows * columns; i++) items[i].type = VAL_NUMBER;
    // From here the result owns the elements. The pointer returned is only a way to fill them in,
    // and the caller must not free it.
    result->array.items = items;
    result->array.rows = (uint16_t)rows;
    result->array.columns = (uint16_t)columns;
    result->type = VAL_ARRAY;
    return items;
}

// ---------------------------------------------------------------------------
// Ranges as arrays
// ---------------------------------------------------------------------------

static Sheet* SheetOfArea(const SheetRange* area, const EvalContext* context)
{
    Workbook* book = CurrentWorkbook();
    // A negative sheet index stands for the sheet the formula is evaluated on. The range check
    // that follows covers both sources of the index.
    int index = area->sheet < 0 ? context->sheet : area->sheet;
    if (!book || index < 0 || index >= book->sheetCount) return NULL;
    return book->sheets[index];
}

// Counts the rows at the bottom of an area that lie below the last row holding a cell record, so
// that ConvertRangeToArray can leave them out and a whole-column reference does not become a huge
// array. Anything but a single area gives 0, as does an area whose sheet cannot be found.
int CountRowsBeyondCells(const CellValue* value, EvalContext* context)
{
    if (value->type != VAL_AREA) return 0;
    const SheetRange* area = &value->area.area;
    Sheet* sheet = SheetOfArea(area, context);
    if (!sheet) return 0;
    const SortedVector* cells = &sheet->grid.cells;
    // Cells are sorted by row, so the last one holds the lowest row in use.
    int lastUsed = cells->count > 0 ? ((const Cell*)cells->items[cells->count - 1])->row : -1;
    // With cells down to row 9, an area of rows 0 to 99 has firstKept 10 and beyond 90, so rows 0
    // to 9 remain. On a sheet without cells lastUsed is -1 and the whole area counts as beyond.
    int firstKept = area->range.firstRow > lastUsed ? area->range.firstRow : lastUsed + 1;
    int beyond = area->range.lastRow - firstKept + 1;
    if (beyond <= 0) return 0;
    // An area wholly below the cells keeps one row, so that it still has a shape.
    int rows = area->range.lastRow - area->range.firstRow + 1;
    // With cells down to row 9, an area of rows 20 to 29 has beyond 10 and rows 10, so 9 is
    // returned and row 20 stays.
    return beyond >= rows ? rows - 1 : beyond;
}

// Turns a range argument into an array in out, which the caller then frees. dropRows must be
// smaller than the area's row count, which CountRowsBeyondCells ensures; otherwise the last row
// would come before the first. It is ignored for anything but an area.
void ConvertRangeToArray(const CellValue* value, int dropRows, CellValue* out, EvalContext* context)
{
    out->type = VAL_EMPTY;
    if (value->type == VAL_AREA && dropRows > 0) {
        // The last row is changed in a copy, so the caller's argument keeps its full extent.
        CellValue trimmed = *value;
        trimmed.area.area.range.lastRow = (uint16_t)(trimmed.area.area.range.lastRow - dropRows);
        CoerceValue(&trimmed, out, VAL_ARRAY, context);
    } else {
        CoerceValue(value, out, VAL_ARRAY, context);
    }
}

// ---------------------------------------------------------------------------
// Collecting numbers
// ---------------------------------------------------------------------------

static void StartStatisticList(NumberList* list, int numbersOnly, int stopAtError)
{
    list->numbersOnly = numbersOnly;
    list->stopAtError = stopAtError;
    list->skipSubtotals = 0;
    list->hiddenRows = 0;
    list->values = NULL;
    list->count = 0;
    list->capacity = 0;
    list->error.type = VAL_EMPTY;
}

// Leaves an empty list with no storage, the same state StartStatisticList sets up, so a pointer
// already released is not left behind in it.
void FreeStatisticList(NumberList* list)
{
    FreeAndNull(&list->values);
    list->count = 0;
    list->capacity = 0;
}

// The number list of the numbers-only functions.
enum ErrorRule { ERRORS_PASSED_OVER = 0, ERRORS_STOP = 1 };

// Appends the numbers of the given slots; 1, or 0 with the error that stopped
// the collection in result and the list freed.
static int CollectSlotNumbers(CellValue* args, int first, int last, EvalContext* context, ErrorRule errors,
                              NumberList* list, CellValue* result)
{
    // The rule is passed straight on as the stopAtError flag, so the values 0 and 1 in ErrorRule
    // carry meaning and must not be renumbered.
    StartStatisticList(list, 1, errors);
    return AppendSlotNumbers(args, first, last, context->sheet, list, result);
}

// Appends one number and doubles the storage when it is full: 16, 32, 64 and so on, so 100 numbers
// need four allocations. It returns 0 when memory runs out and sets no error itself, which leaves
// that to the caller.
static int PushStatisticValue(NumberList* list, double value)
{
    if (list->count == list->capacity) {
        int capacity = list->capacity ? list->capacity * 2 : 16;
        if (!ReallocOrComplain(&list->values, (size_t)capacity * sizeof(double))) return 0;
        // The capacity is raised only once the larger block has been obtained, so it never
        // promises room that is not there.
        list->capacity = capacity;
    }
    list->values[list->count++] = value;
    return 1;
}

// Appends one element of a range by the rule; 0 with the error in result.
static int AppendStatisticElement(const CellValue* element, TextCellRule rule, NumberList* list, CellValue* result)
{
    double value;
    // The rule decides about texts only. A logical counts as 1 or 0 under either rule, and an
    // error ends the collection.
    switch (element->type) {
    case VAL_NUMBER:
        value = element->number;
        break;
    case VAL_LOGICAL:
        value = element->logical ? 1.0 : 0.0;
        break;
    case VAL_TEXT:
        if (rule == TEXT_CELLS_SKIPPED) return 1;
        value = 0;
        break;
    case VAL_ERROR:
        SetErrorValue(result, (ErrorCode)element->error);
        return 0;
    default:
        return 1;  // a cell without a value
    }
    if (!PushStatisticValue(list, value)) {
        SetErrorValue(result, ERR_NA);
        return 0;
    }
    return 1;
}

// Converts one area to an array, without the unused rows at its bottom, and appends its elements
// in array order. An area that cannot be converted hands its error to result.
static int AppendStatisticRange(const CellValue* range, EvalContext* context, TextCellRule rule, NumberList* list,
                                CellValue* result)
{
    CellValue array;
    ConvertRangeToArray(range, CountRowsBeyondCells(range, context), &array, context);
    int ok = 1;
    if (array.type == VAL_ERROR) {
        SetErrorValue(result, (ErrorCode)array.error);
        ok = 0;
    } else if (array.type == VAL_ARRAY) {
        int n = array.array.rows * array.array.columns;
        // The loop ends at the first element that fails, so the error in result is the first one
        // met.
        for (int i = 0; i < n && ok; i++) ok = AppendStatisticElement(&array.array.items[i], rule, list, result);
    }
    // The array belongs to this function and is released on success and on failure alike. An error
    // has been written to result by then.
    FreeCellValue(&array);
    return ok;
}

// Gathers the values of slots first to last for the functions that also look at texts and logicals
// in cells. On 1 the caller owns the list and must free it; on 0 the list is already freed and
// result holds the error. Slots are taken in order, so the error of the earliest slot wins.
int CollectStatisticValues(CellValue* args, int first, int last, EvalContext* context, TextCellRule rule,
                           NumberList* list, CellValue* result)
{
    StartStatisticList(list, 0, 1);
    int ok = 1;
    for (int i = first; i <= last && ok; i++) {
        const CellValue* value = &args[i];
        switch (value->type) {
        case VAL_NUMBER:
            ok = PushStatisticValue(list, value->number);
            if (!ok) SetErrorValue(result, ERR_NA);
            break;
        case VAL_ERROR:
            SetErrorValue(result, (ErrorCode)value->error);
            ok = 0;
            break;
        case VAL_ARRAY:
            // An array given directly goes through the same element rule as the cells of an area.
            for (int e = 0; e < value->array.rows * value->array.columns && ok; e++)
                ok = AppendStatisticElement(&value->array.items[e], rule, list, result);
            break;
        case VAL_AREA:
            ok = AppendStatisticRange(value, context, rule, list, result);
            break;
        case VAL_AREA_LIST:
            // The areas of a list share one sheet index, so each is wrapped as a single area on
            // that sheet and read like one. Cells covered by two of the areas are therefore
            // counted twice.
            for (int a = 0; a < value->areaList.count && ok; a++) {
                CellValue area;
                area.type = VAL_AREA;
                area.area.area.sheet = value->areaList.sheet;
                area.area.area.range = value->areaList.areas[a];
                ok = AppendStatisticRange(&area, context, rule, list, result);
            }
            break;
        default:
            break;  // a logical or text given directly is not a value of the set
        }
    }
    if (!ok) FreeStatisticList(list);
    return ok;
}

// ---------------------------------------------------------------------------
// Means and spread
// ---------------------------------------------------------------------------

double ComputeMean(const NumberList* list)
{
    // Needs at least one number, since an empty list would divide 0 by 0. SetListMean and
    // Fn_AVEDEV test the count before they call it.
    double sum = 0;
    for (int i = 0; i < list->count; i++) sum += list->values[i];
    return sum / list->count;
}

// Needs a count of at least 1, because the first value is read at once. For 1000001, 1000002 and
// 1000003 the differences from the pivot are 0, 1 and 2, their mean is 1, and the squares of -1, 0
// and 1 add up to 2.
double SumSquaredDeviations(const double* values, int count)
{
    // Deviations are taken from the first value, exactly for data close
    // together, and then about their own mean, which is small and exact enough
    // whatever precision the processor carries between the passes.
    double pivot = values[0], mean = 0;
    for (int i = 0; i < count; i++) mean += values[i] - pivot;
    mean /= count;
    double squares = 0, drift = 0;
    for (int i = 0; i < count; i++) {
        double d = (values[i] - pivot) - mean;
        squares += d * d;
        drift += d;
    }
    // With an exact mean the deviations would add up to 0. What they do add up to comes from
    // rounding the mean, and this term takes its share back out of the squares.
    return squares - drift * drift / count;
}

// The variance of the 30 argument slots (an error met while collecting is the result).
static void ComputeVariance(CellValue* args, CellValue* result, EvalContext* context, StatisticValueMode mode,
                     VarianceKind kind)
{
    NumberList list;
    // The mode picks the collector. The first takes numbers only, while the second also counts
    // logical cells as 1 or 0 and text cells as 0.
    int ok = mode == STAT_NUMBERS_ONLY
                 ? CollectSlotNumbers(args, 0, 29, context, ERRORS_STOP, &list, result)
                 : CollectStatisticValues(args, 0, 29, context, TEXT_CELLS_ARE_ZERO, &list, result);
    if (!ok) return;
    // The kind doubles as the number taken from the count in the divisor, so its enum values are
    // part of the formula. The test keeps that divisor above zero.
    if (list.count <= (int)kind) {
        SetErrorValue(result, ERR_DIV0);
    } else {
        SetFiniteNumberValue(result, SumSquaredDeviations(list.values, list.count) / (list.count - kind));
    }
    FreeStatisticList(&list);
}

static void ComputeStandardDeviation(CellValue* args, CellValue* result, EvalContext* context,
                                     StatisticValueMode mode, VarianceKind kind)
{
    ComputeVariance(args, result, context, mode, kind);
    // Only a number has a root to take. An error from the collection or a #DIV/0! passes through
    // as it is.
    if (result->type == VAL_NUMBER) result->number = sqrt(result->number);
}

// The eight functions from here to STDEVPA differ only in which cell values they count and in the
// divisor they use.
CATALOGUE_ROUTINE(Fn_VAR) { ComputeVariance(args, result, context, STAT_NUMBERS_ONLY, VARIANCE_SAMPLE); }
CATALOGUE_ROUTINE(Fn_VARA) { ComputeVariance(args, result, context, STAT_VALUES_AS_NUMBERS, VARIANCE_SAMPLE); }
CATALOGUE_ROUTINE(Fn_VARP) { ComputeVariance(args, result, context, STAT_NUMBERS_ONLY, VARIANCE_POPULATION); }
CATALOGUE_ROUTINE(Fn_VARPA)
{
    ComputeVariance(args, result, context, STAT_VALUES_AS_NUMBERS, VARIANCE_POPULATION);
}
CATALOGUE_ROUTINE(Fn_STDEV) { ComputeStandardDeviation(args, result, context, STAT_NUMBERS_ONLY, VARIANCE_SAMPLE); }
CATALOGUE_ROUTINE(Fn_STDEVA)
{
    ComputeStandardDeviation(args, result, context, STAT_VALUES_AS_NUMBERS, VARIANCE_SAMPLE);
}
CATALOGUE_ROUTINE(Fn_STDEVP)
{
    ComputeStandardDeviation(args, result, context, STAT_NUMBERS_ONLY, VARIANCE_POPULATION);
}
CATALOGUE_ROUTINE(Fn_STDEVPA)
{
    ComputeStandardDeviation(args, result, context, STAT_VALUES_AS_NUMBERS, VARIANCE_POPULATION);
}

// The mean of a collected list (#DIV/0! when empty); the list is freed.
static void SetListMean(NumberList* list, CellValue* result)
{
    if (list->count == 0)
        SetErrorValue(result, ERR_DIV0);
    else
        SetFiniteNumberValue(result, ComputeMean(list));
    FreeStatisticList(list);
}

CATALOGUE_ROUTINE(Fn_AVERAGE)
{
    NumberList list;
    if (CollectSlotNumbers(args, 0, 29, context, ERRORS_STOP, &list, result)) SetListMean(&list, result);
}

// Text cells lower the mean, because they add 0 to the sum and 1 to the count. Cells holding 4, a
// text and TRUE give (4 + 0 + 1) / 3, about 1.67, where AVERAGE counts numbers only.
CATALOGUE_ROUTINE(Fn_AVERAGEA)
{
    NumberList list;
    if (CollectStatisticValues(args, 0, 29, context, TEXT_CELLS_ARE_ZERO, &list, result)) SetListMean(&list, result);
}

CATALOGUE_ROUTINE(Fn_AVEDEV)
{
    NumberList list;
    if (!CollectSlotNumbers(args, 0, 29, context, ERRORS_STOP, &list, result)) return;
    if (list.count == 0) {
        SetErrorValue(result, ERR_NUM);
    } else {
        // The mean has to be complete before any distance can be taken, hence two passes. For 2, 4
        // and 9 the mean is 5, the distances are 3, 1 and 4, and the result is 8 / 3.
        double mean = ComputeMean(&list), sum = 0;
        for (int i = 0; i < list.count; i++) sum += fabs(list.values[i] - mean);
        SetFiniteNumberValue(result, sum / list.count);
    }
    FreeStatisticList(&list);
}

CATALOGUE_ROUTINE(Fn_DEVSQ)
{
    NumberList list;
    if (!CollectSlotNumbers(args, 0, 29, context, ERRORS_STOP, &list, result)) return;
    // The test also keeps an empty list away from SumSquaredDeviations, which reads the first
    // value without looking at the count.
    if (list.count == 0)
        SetErrorValue(result, ERR_DIV0);
    else
        SetFiniteNumberValue(result, SumSquaredDeviations(list.values, list.count));
    FreeStatisticList(&list);
}

CATALOGUE_ROUTINE(Fn_GEOMEAN)
{
    NumberList list;
    if (!CollectSlotNumbers(args, 0, 29, context, ERRORS_STOP, &list, result)) return;
    // The mean of the logarithms: a product of many numbers would overflow.
    double logs = 0;
    // An empty list starts out as not positive and so ends in #NUM!, just like a list with a zero
    // or a negative number, for which no logarithm exists. For 2 and 8 the logarithms average to
    // log 4, so the result is 4.
    int positive = list.count > 0;
    for (int i = 0; i < list.count && positive; i++) {
        positive = list.values[i] > 0;
        if (positive) logs += log(list.values[i]);
    }
    if (!positive)
        SetErrorValue(result, ERR_NUM);
    else
        SetFiniteNumberValue(result, exp(logs / list.count));
    FreeStatisticList(&list);
}

CATALOGUE_ROUTINE(Fn_HARMEAN)
{
    NumberList list;
    if (!CollectSlotNumbers(args, 0, 29, context, ERRORS_STOP, &list, result)) return;
    double reciprocals = 0;
    // Unlike in GEOMEAN, an empty list passes as positive here. Its reciprocals then add up to 0,
    // which gives #DIV/0! instead of #NUM!. For 1, 2 and 4 the sum is 1.75 and the result 3 /
    // 1.75, about 1.71.
    int positive = 1;
    for (int i = 0; i < list.count && positive; i++) {
        positive = list.values[i] > 0;
        if (positive) reciprocals += 1 / list.values[i];
    }
    if (!positive)
        SetErrorValue(result, ERR_NUM);
    else if (reciprocals == 0)
        SetErrorValue(result, ERR_DIV0);
    else
        SetFiniteNumberValue(result, list.count / reciprocals);
    FreeStatisticList(&list);
}

// ---------------------------------------------------------------------------
// Counts and extremes
// ---------------------------------------------------------------------------

CATALOGUE_ROUTINE(Fn_COUNT)
{
    NumberList list;
    // Error cells are passed over, so they neither count nor become the result. The call can still
    // fail for another reason, and then result is already set.
    if (!CollectSlotNumbers(args, 0, 29, context, ERRORS_PASSED_OVER, &list, result)) return;
    SetFiniteNumberValue(result, list.count);
    FreeStatisticList(&list);
}

// Counts whatever is not empty, so texts, logicals and errors count too. It needs no number list
// and looks at the element types directly.
CATALOGUE_ROUTINE(Fn_COUNTA)
{
    double count = 0;
    for (int i = 0; i < 30; i++) {
        const CellValue* value = &args[i];
        if (value->type == VAL_EMPTY) continue;
        if (value->type != VAL_AREA && value->type != VAL_AREA_LIST && value->type != VAL_ARRAY) {
            // A value given directly counts as one, even when it is an error.
            count++;
            continue;
        }
        // A single area or an array goes through the loop once, and only a list of areas goes
        // round more often.
        int areas = value->type == VAL_AREA_LIST ? value->areaList.count : 1;
        for (int a = 0; a < areas; a++) {
            CellValue part = *value, array;
            if (value->type == VAL_AREA_LIST) {
                part.type = VAL_AREA;
                part.area.area.sheet = value->areaList.sheet;
                part.area.area.range = value->areaList.areas[a];
            }
            ConvertRangeToArray(&part, CountRowsBeyondCells(&part, context), &array, context);
            // This is a failure to convert the range as a whole, and it becomes the result. An
            // error inside a cell is an element of the array and is counted below.
            if (array.type == VAL_ERROR) {
                SetErrorValue(result, (ErrorCode)array.error);
                return;
            }
            if (array.type == VAL_ARRAY) {
                for (int e = 0; e < array.array.rows * array.array.columns; e++)
                    count += array.array.items[e].type != VAL_EMPTY;
            }
            FreeCellValue(&array);
        }
    }
    SetFiniteNumberValue(result, count);
}

enum ListExtreme { LIST_LARGEST, LIST_SMALLEST };

// The largest or smallest number of a collected list, 0 when it is empty; the list is freed.
static void SetListExtreme(NumberList* list, ListExtreme which, CellValue* result)
{
    // The first number is the starting point, not 0, so that a list of only negative numbers still
    // has its own largest value.
    double best = list->count ? list->values[0] : 0;
    for (int i = 1; i < list->count; i++) {
        double v = list->values[i];
        if (which == LIST_LARGEST ? v > best : v < best) best = v;
    }
    SetFiniteNumberValue(result, best);
    FreeStatisticList(list);
}

CATALOGUE_ROUTINE(Fn_MAX)
{
    NumberList list;
    if (CollectSlotNumbers(args, 0, 29, context, ERRORS_STOP, &list, result)) SetListExtreme(&list, LIST_LARGEST, result);
}

CATALOGUE_ROUTINE(Fn_MIN)
{
    NumberList list;
    if (CollectSlotNumbers(args, 0, 29, context, ERRORS_STOP, &list, result))
        SetListExtreme(&list, LIST_SMALLEST, result);
}

// A text cell takes part as 0, so cells holding -5 and a text give 0 here, while MAX gives -5.
CATALOGUE_ROUTINE(Fn_MAXA)
{
    NumberList list;
    if (CollectStatisticValues(args, 0, 29, context, TEXT_CELLS_ARE_ZERO, &list, result))
        SetListExtreme(&list, LIST_LARGEST, result);
}

// As in MAXA a text cell takes part as 0, so cells holding 5 and a text give 0.
CATALOGUE_ROUTINE(Fn_MINA)
{
    NumberList list;
    if (CollectStatisticValues(args, 0, 29, context, TEXT_CELLS_ARE_ZERO, &list, result))
        SetListExtreme(&list, LIST_SMALLEST, result);
}

// ---------------------------------------------------------------------------
// Shape
// ---------------------------------------------------------------------------

// The sum of ((x - mean) / s)^power with s the sample deviation; 0 when the list
// has fewer than `fewest` numbers or no spread. Deviations are taken as for
// SumSquaredDeviations, so data far from zero keep their digits.
static int SumStandardPowers(const NumberList* list, int fewest, int power, double* sum)
{
    int n = list->count;
    // The callers ask for at least 3 or 4 numbers, which also keeps n - 1 above zero in the next
    // step.
    if (n < fewest) return 0;
    double s = sqrt(SumSquaredDeviations(list->values, n) / (n - 1));
    // Written as a negation so that a deviation that is not a number is refused together with 0.
    // The division by s below depends on it.
    if (!(s > 0)) return 0;
    double pivot = list->values[0], mean = 0;
    for (int i = 0; i < n; i++) mean += list->values[i] - pivot;
    mean /= n;
    *sum = 0;
    for (int i = 0; i < n; i++) {
        // The mean here is relative to the pivot, so the pivot has to be taken off each value
        // first.
        double z = ((list->values[i] - pivot) - mean) / s;
        *sum += power == 3 ? z * z * z : z * z * z * z;
    }
    return 1;
}

CATALOGUE_ROUTINE(Fn_SKEW)
{
    NumberList list;
    if (!CollectStatisticValues(args, 0, 29, context, TEXT_CELLS_SKIPPED, &list, result)) return;
    double n = list.count, cubes;
    // At least three numbers keep the factor n - 2 above zero. For 1, 2 and 6 the deviations are
    // -2, -1 and 3 and s is the root of 7, so cubes is about 0.972 and the result 3 * 0.972 / (2 *
    // 1), about 1.46.
    if (!SumStandardPowers(&list, 3, 3, &cubes))
        SetErrorValue(result, ERR_DIV0);
    else
        SetFiniteNumberValue(result, n * cubes / ((n - 1) * (n - 2)));
    FreeStatisticList(&list);
}

CATALOGUE_ROUTINE(Fn_KURT)
{
    NumberList list;
    if (!CollectSlotNumbers(args, 0, 29, context, ERRORS_STOP, &list, result)) return;
    double n = list.count, fourths;
    // At least four numbers keep the factor n - 3 above zero. For 1, 2, 3 and 4 fourths is 3.69,
    // the first term 12.3 and the second 13.5, so the result is -1.2.
    if (!SumStandardPowers(&list, 4, 4, &fourths))
        SetErrorValue(result, ERR_DIV0);
    else
        SetFiniteNumberValue(result, fourths * n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) -
                                       3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3)));
    FreeStatisticList(&list);
}

// ---------------------------------------------------------------------------
// Order statistics
// ---------------------------------------------------------------------------

// The numbers of slot 0 sorted ascending; 0 with the error in result.
static int CollectSortedRange(CellValue* args, EvalContext* context, NumberList* list, CellValue* result)
{
    if (!CollectSlotNumbers(args, 0, 0, context, ERRORS_STOP, list, result)) return 0;
    SortNumberList(list);
    return 1;
}

CATALOGUE_ROUTINE(Fn_LARGE)
{
    NumberList list;
    if (!CollectSortedRange(args, context, &list, result)) return;
    // The position is cut to a whole number, so 1.9 asks for the largest value. The list is
    // ascending, so position 1 is its last element: for 3, 5 and 9 that is index 3 - 1.
    double k = trunc(args[1].number);
    // An empty list has count 0 and so refuses every position. The negated form also refuses a
    // position that is not a number.
    if (!(k >= 1 && k <= list.count))
        SetErrorValue(result, ERR_NUM);
    else
        SetFiniteNumberValue(result, list.values[list.count - (int)k]);
    FreeStatisticList(&list);
}

CATALOGUE_ROUTINE(Fn_SMALL)
{
    NumberList list;
    if (!CollectSortedRange(args, context, &list, result)) return;
    // Equal numbers each take a place of their own: in 2, 2 and 7 the second smallest is 2 again.
    double k = trunc(args[1].number);
    if (!(k >= 1 && k <= list.count))
        SetErrorValue(result, ERR_NUM);
    else
        SetFiniteNumberValue(result, list.values[(int)k - 1]);
    FreeStatisticList(&list);
}

CATALOGUE_ROUTINE(Fn_MEDIAN)
{
    NumberList list;
    if (!CollectSlotNumbers(args, 0, 29, context, ERRORS_STOP, &list, result)) return;
    SortNumberList(&list);
    // For an even count the two middle numbers are averaged: 1, 3, 5 and 9 have n / 2 equal to 2,
    // so indexes 1 and 2 give (3 + 5) * 0.5, which is 4.
    int n = list.count;
    if (n == 0)
        SetErrorValue(result, ERR_NUM);
    else if (n % 2)
        SetFiniteNumberValue(result, list.values[n / 2]);
    else
        SetFiniteNumberValue(result, (list.values[n / 2 - 1] + list.values[n / 2]) * 0.5);
    FreeStatisticList(&list);
}

CATALOGUE_ROUTINE(Fn_MODE)
{
    NumberList list;
    if (!CollectSlotNumbers(args, 0, 29, context, ERRORS_STOP, &list, result)) return;
    SortNumberList(&list);
    // The longest run of equal values; among equally long runs the first, the smallest.
    int bestLength = 0, runLength = 0;
    double best = 0;
    for (int i = 0; i < list.count; i++) {
        // Sorting has put equal values side by side, so comparing with the neighbour is enough. In
        // 1, 2, 2, 3, 3 the run of 2 reaches length 2 first, and the run of 3 does not exceed it,
        // so the result is 2.
        runLength = (i > 0 && list.values[i] == list.values[i - 1]) ? runLength + 1 : 1;
        if (runLength > bestLength) {
            bestLength = runLength;
            best = list.values[i];
        }
    }
    // A value has to occur at least twice to be the mode. An empty list fails this test as well.
    if (bestLength < 2)
        SetErrorValue(result, ERR_NA);
    else
        SetFiniteNumberValue(result, best);
    FreeStatisticList(&list);
}

// 1 when some cell record exists inside the area.
static int AreaHasCells(const SheetRange* area, EvalContext* context)
{
    // One step of the cursor is enough, because only the existence of a record matters, not what
    // it holds.
    Sheet* sheet = SheetOfArea(area, context);
    if (!sheet) return 0;
    CellRangeCursor cursor = StartCellRangeCursor(&sheet->grid.cells, &area->range);
    return StepCellRangeCursor(&cursor) != NULL;
}

// Serves InterpolatePercentile in choosing an error for a range without numbers. An array given
// directly counts as having cells.
static int RangeHasCells(const CellValue* range, EvalContext* context)
{
    if (range->type == VAL_AREA) return AreaHasCells(&range->area.area, context);
    if (range->type == VAL_AREA_LIST) {
        for (int a = 0; a < range->areaList.count; a++) {
            SheetRange area = {range->areaList.sheet, range->areaList.areas[a]};
            if (AreaHasCells(&area, context)) return 1;
        }
        return 0;
    }
    return range->type == VAL_ARRAY;
}

// The k-th percentile (0 <= k <= 1) of a range by linear interpolation.
static void InterpolatePercentile(const CellValue* range, double k, CellValue* result, EvalContext* context)
{
    // The order of the checks decides which error is shown: an error in the range comes before a
    // bad k.
    if (range->type == VAL_ERROR) {
        SetErrorValue(result, (ErrorCode)range->error);
        return;
    }
    if (!(k >= 0 && k <= 1)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    // A single number is its own percentile for every valid k.
    if (range->type == VAL_NUMBER) {
        SetFiniteNumberValue(result, range->number);
        return;
    }
    NumberList list;
    // The collector works on argument slots, so the one range is presented to it as slot 0.
    CellValue slots[1] = {*range};
    if (!CollectSlotNumbers(slots, 0, 0, context, ERRORS_STOP, &list, result)) return;
    SortNumberList(&list);
    int n = list.count;
    if (n == 0) {
        // A range that has cells but no numbers gives #NUM!, while one without any cell record
        // gives #N/A.
        SetErrorValue(result, RangeHasCells(range, context) ? ERR_NUM : ERR_NA);
    } else {
        // h is the fractional index of the percentile in the sorted list. For 10, 20, 40 and 80
        // with k 0.5 it is 1.5, so the result lies halfway between indexes 1 and 2: 20 + 20 * 0.5
        // = 30.
        double h = k * (n - 1);
        int i = (int)h;
        // For k 1, or a single number in the list, there is no element i + 1 to interpolate
        // towards.
        if (i >= n - 1)
            SetFiniteNumberValue(result, list.values[n - 1]);
        else
            SetFiniteNumberValue(result, list.values[i] + (list.values[i + 1] - list.values[i]) * (h - i));
    }
    FreeStatisticList(&list);
}

CATALOGUE_ROUTINE(Fn_PERCENTILE) { InterpolatePercentile(&args[0], args[1].number, result, context); }

CATALOGUE_ROUTINE(Fn_QUARTILE)
{
    double quart = trunc(args[1].number);
    // An error in the range skips this test, so that InterpolatePercentile reports that error and
    // not #NUM! for the quartile. A valid quartile 0 to 4 becomes k 0, 0.25, 0.5, 0.75 or 1.
    if (args[0].type != VAL_ERROR && !(quart >= 0 && quart <= 4)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    InterpolatePercentile(&args[0], quart * 0.25, result, context);
}

CATALOGUE_ROUTINE(Fn_PERCENTRANK)
{
    if (args[0].type == VAL_ERROR) {
        SetErrorValue(result, (ErrorCode)args[0].error);
        return;
    }
    double digits = args[2].type == VAL_NUMBER ? trunc(args[2].number) : 3;
    if (!(digits >= 1)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    NumberList list;
    if (!CollectSortedRange(args, context, &list, result)) return;
    double x = args[1].number;
    int n = list.count;
    const double* q = list.values;
    // The empty test has to come first, because it guards the reads of the first and last element.
    // A number outside the data has no rank, as nothing is extrapolated.
    if (n == 0 || x < q[0] || x > q[n - 1]) {
        SetErrorValue(result, ERR_NA);
    } else if (n == 1) {
        SetFiniteNumberValue(result, 1);
    } else {
        // The search needs no bound, since x is at most the last element by now.
        int i = 0;
        while (q[i] < x) i++;
        if (i == 0) {
            SetFiniteNumberValue(result, 0);
        } else {
            // The loop stopped with q[i - 1] below x and q[i] not below it, so the two differ and
            // the division is valid. For 10, 20 and 40 with x 30, i is 2 and the rank is (10 / 20
            // + 1) / 2 = 0.75.
            double rank = ((x - q[i - 1]) / (q[i] - q[i - 1]) + (i - 1)) / (n - 1);
            double scale = pow(10, digits);
            SetFiniteNumberValue(result, RoundHalfAway(rank * scale) / scale);
        }
    }
    FreeStatisticList(&list);
}

CATALOGUE_ROUTINE(Fn_RANK)
{
    NumberList list;
    // The data stand in slot 1 here, and slot 0 holds the number to be ranked.
    if (!CollectSlotNumbers(args, 1, 1, context, ERRORS_STOP, &list, result)) return;
    double x = args[0].number;
    int ascending = args[2].type == VAL_NUMBER && trunc(args[2].number) != 0;
    int before = 0, found = 0;
    for (int i = 0; i < list.count; i++) {
        double v = list.values[i];
        if (v == x) found = 1;
        // The rank is one more than the count of numbers ahead of x, so no sorting is needed and
        // equal numbers share a rank. In 9, 7, 7, 3 both 7s rank 2 and the 3 ranks 4. Without an
        // order argument the largest number ranks first.
        if (ascending ? v < x : v > x) before++;
    }
    // The number must occur exactly in the data. One that merely lies between two of them gives
    // #N/A, as does an empty list.
    if (!found)
        SetErrorValue(result, ERR_NA);
    else
        SetFiniteNumberValue(result, before + 1);
    FreeStatisticList(&list);
}

CATALOGUE_ROUTINE(Fn_TRIMMEAN)
{
    double percent = args[1].number;
    // An error in slot 0 passes this test whatever the percentage, so that the collector below
    // reports it.
    if (args[0].type != VAL_ERROR && !(percent >= 0 && percent < 1)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    NumberList list;
    if (!CollectStatisticValues(args, 0, 0, context, TEXT_CELLS_SKIPPED, &list, result)) return;
    SortNumberList(&list);
    // The share is split between both ends and rounded down for each: 10 numbers at 0.25 give
    // 1.25, so one is dropped at each end and 8 are kept.
    int dropped = (int)(list.count * percent / 2);
    int kept = list.count - 2 * dropped;
    // With a percentage below 1 something is always kept of a list that has numbers, so this
    // branch is the one for an empty list.
    if (kept <= 0) {
        SetErrorValue(result, ERR_DIV0);
    } else {
        double sum = 0;
        for (int i = dropped; i < list.count - dropped; i++) sum += list.values[i];
        SetFiniteNumberValue(result, sum / kept);
    }
    FreeStatisticList(&list);
}

// ---------------------------------------------------------------------------
// The frequency table
// ---------------------------------------------------------------------------

struct FrequencyBin {
    double value;
    int position;   // in the order the bins were given
};

static int CompareFrequencyBins(const void* a, const void* b)
{
    const FrequencyBin* x = (const FrequencyBin*)a;
    const FrequencyBin* y = (const FrequencyBin*)b;
    if (x->value != y->value) return x->value < y->value ? -1 : 1;
    // Equal bins are ordered by position, because qsort does not keep their order by itself. The
    // search in Fn_FREQUENCY then finds the one given first.
    return x->position - y->position;
}

// Counts the data of slot 0 into the bins of slot 1. The result is one column with a count for
// each bin, in the order the bins were given, and a last element for the data above every bin.
CATALOGUE_ROUTINE(Fn_FREQUENCY)
{
    NumberList bins, data;
    if (!CollectSlotNumbers(args, 1, 1, context, ERRORS_STOP, &bins, result)) return;
    // The collector has freed the data list when it fails, but the bins are still held and must be
    // released here.
    if (!CollectSlotNumbers(args, 0, 0, context, ERRORS_PASSED_OVER, &data, result)) {
        FreeStatisticList(&bins);
        return;
    }
    // Without any bins the data are counted against a single bin of value 0, which gives two
    // counts: up to 0 and above 0.
    int binCount = bins.count ? bins.count : 1;
    FrequencyBin* order = NULL;
    CellValue* items = NULL;
    if (!AllocOrComplain(&order, (size_t)binCount * sizeof(FrequencyBin)) ||
        !(items = AllocStatisticArray(result, binCount + 1, 1))) {
        FreeAndNull(&order);
        FreeStatisticList(&bins);
        FreeStatisticList(&data);
        // AllocStatisticArray has set this error when it was the one to fail, but a failed
        // allocation of the order has not.
        SetErrorValue(result, ERR_NA);
        return;
    }
    for (int i = 0; i < binCount; i++) {
        order[i].value = bins.count ? bins.values[i] : 0;
        order[i].position = i;
    }
    qsort(order, binCount, sizeof(FrequencyBin), CompareFrequencyBins);
    for (int d = 0; d < data.count; d++) {
        // The first bin (in sorted order) whose value is not below the datum.
        int low = 0, high = binCount;
        // All bins before low are below the datum and all bins from high on are not, so the two
        // meet at the bin wanted, or at binCount when every bin is below. A datum equal to a bin
        // belongs to that bin.
        while (low < high) {
            int middle = (low + high) / 2;
            if (order[middle].value < data.values[d])
                low = middle + 1;
            else
                high = middle;
        }
        // The stored position leads back from sorted to given order. Bins 10 and 5 sort to 5 and
        // 10, so the data 3, 4, 7 and 12 give the counts 1, 2 and 1. Of two equal bins the first
        // given gets the whole count and the other stays 0.
        items[low < binCount ? order[low].position : binCount].number += 1;
    }
    // Only the working storage is released, since the counts now belong to the result.
    FreeAndNull(&order);
    FreeStatisticList(&bins);
    FreeStatisticList(&data);
}

// ---------------------------------------------------------------------------
// Scalars
// ---------------------------------------------------------------------------

CATALOGUE_ROUTINE(Fn_STANDARDIZE)
{
    double x = args[0].number, mean = args[1].number, s = args[2].number;
    // The negated test refuses a deviation of 0, a negative one and one that is not a number.
    if (!(s > 0))
        SetErrorValue(result, ERR_NUM);
    else
        SetFiniteNumberValue(result, (x - mean) / s);
}

CATALOGUE_ROUTINE(Fn_PERMUT)
{
    double n = trunc(args[0].number), k = trunc(args[1].number);
    // n has to be at least 1 after truncation, so 0 out of 0 is #NUM!, while k 0 with a valid n
    // gives the empty product 1.
    if (!(n > 0 && k >= 0 && k <= n)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    double product = 1;
    // Multiplies k factors downwards from n: 5 and 2 give 5 * 4 = 20. Stopping once the product is
    // infinite keeps a huge k from running on through factors that no longer matter.
    for (double i = 0; i < k && isfinite(product); i++) product *= n - i;
    SetFiniteNumberValue(result, product);
}

CATALOGUE_ROUTINE(Fn_FISHERINV)
{
    // tanh is (e^2y - 1) / (e^2y + 1) without the overflow of e^2y for large y.
    SetFiniteNumberValue(result, tanh(args[0].number));
}
