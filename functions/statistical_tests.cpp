// The statistical tests CHITEST, FTEST, TTEST, ZTEST and PROB. Ranges are read
// as arrays of values in row-major order: numbers take part, the first error
// decides the result, anything else is passed over. Spread is summed about
// the mean in a second pass.
#include "functions/statistics.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/formulas.h"

#include <float.h>
#include <math.h>

// Whether two ranges are read position by position (and may lose the same
// number of empty rows at the bottom) or each on its own.
enum TestPairing { TEST_RANGES_APART, TEST_RANGES_IN_STEP, TEST_RANGES_AS_WRITTEN };

// Both ranges as arrays; 0 with the error in result (the first range's first).
static int ReadTestArrays(const CellValue* a, const CellValue* b, TestPairing pairing, CellValue* arrayA,
                          CellValue* arrayB, CellValue* result, EvalContext* context)
{
    int dropA = 0, dropB = 0;
    if (pairing == TEST_RANGES_APART) {
        dropA = CountRowsBeyondCells(a, context);
        dropB = CountRowsBeyondCells(b, context);
    } else if (pairing == TEST_RANGES_IN_STEP && a->type == VAL_AREA && b->type == VAL_AREA) {
        dropA = CountRowsBeyondCells(a, context);
        dropB = CountRowsBeyondCells(b, context);
        dropA = dropB = dropA < dropB ? dropA : dropB;
    }
    ConvertRangeToArray(a, dropA, arrayA, context);
    ConvertRangeToArray(b, dropB, arrayB, context);
    int error = -1;
    if (arrayA->type == VAL_ERROR)
        error = arrayA->error;
    else if (arrayB->type == VAL_ERROR)
        error = arrayB->error;
    else if (arrayA->type != VAL_ARRAY || arrayB->type != VAL_ARRAY)
        error = ERR_VALUE;
    if (error < 0) return 1;
    SetErrorValue(result, (ErrorCode)error);
    FreeCellValue(arrayA);
    FreeCellValue(arrayB);
    return 0;
}

static int CountArrayElements(const CellValue* array)
{
    return array->array.rows * array->array.columns;
}

// Count, mean and sum of squared deviations of the numbers of an array. The
// mean is kept as a value of the data plus the mean of the differences from
// it, so that two means far from zero can be subtracted without losing digits.
struct SampleSums {
    int n;
    double pivot;
    double shiftedMean;
    double squares;
};

// 0 with the array's first error element in *error.
static int SumSampleArray(const CellValue* array, SampleSums* sums, int* error)
{
    int count = CountArrayElements(array);
    sums->n = 0;
    sums->pivot = sums->shiftedMean = sums->squares = 0;
    for (int i = 0; i < count; i++) {
        const CellValue* e = &array->array.items[i];
        if (e->type == VAL_ERROR) {
            *error = e->error;
            return 0;
        }
        if (e->type != VAL_NUMBER) continue;
        if (sums->n++ == 0) sums->pivot = e->number;
        sums->shiftedMean += e->number - sums->pivot;
    }
    if (sums->n == 0) return 1;
    sums->shiftedMean /= sums->n;
    double drift = 0;
    for (int i = 0; i < count; i++) {
        const CellValue* e = &array->array.items[i];
        if (e->type != VAL_NUMBER) continue;
        double d = (e->number - sums->pivot) - sums->shiftedMean;
        sums->squares += d * d;
        drift += d;
    }
    sums->squares -= drift * drift / sums->n;
    return 1;
}

CATALOGUE_ROUTINE(Fn_CHITEST)
{
    CellValue actual, expected;
    if (!ReadTestArrays(&args[0], &args[1], TEST_RANGES_AS_WRITTEN, &actual, &expected, result, context)) return;
    int rows = actual.array.rows, columns = actual.array.columns;
    // A table has (rows - 1)(columns - 1) degrees of freedom; a single row or
    // column of n cells is one sample against its expectation, with n - 1.
    double freedom = rows == 1 ? columns - 1 : columns == 1 ? rows - 1 : (double)(rows - 1) * (columns - 1);
    if (rows != expected.array.rows || columns != expected.array.columns || freedom < 1) {
        SetErrorValue(result, ERR_NA);
    } else {
        double statistic = 0;
        int ok = 1;
        for (int i = 0; i < rows * columns && ok; i++) {
            const CellValue* a = &actual.array.items[i];
            const CellValue* e = &expected.array.items[i];
            if (a->type == VAL_ERROR || e->type == VAL_ERROR) {
                SetErrorValue(result, (ErrorCode)(a->type == VAL_ERROR ? a->error : e->error));
                ok = 0;
            } else if (e->type == VAL_NUMBER && e->number == 0) {
                SetErrorValue(result, ERR_DIV0);
                ok = 0;
            } else if (a->type == VAL_NUMBER && e->type == VAL_NUMBER) {
                double d = a->number - e->number;
                statistic += d * d / e->number;
            }
        }
        if (ok) SetFiniteNumberValue(result, ComputeChiUpperTail(statistic, freedom));
    }
    FreeCellValue(&actual);
    FreeCellValue(&expected);
}

CATALOGUE_ROUTINE(Fn_FTEST)
{
    CellValue first, second;
    if (!ReadTestArrays(&args[0], &args[1], TEST_RANGES_APART, &first, &second, result, context)) return;
    SampleSums a, b;
    int error;
    if (!SumSampleArray(&first, &a, &error) || !SumSampleArray(&second, &b, &error)) {
        SetErrorValue(result, (ErrorCode)error);
    } else if (a.n < 2 || b.n < 2 || a.squares == 0 || b.squares == 0) {
        SetErrorValue(result, ERR_DIV0);
    } else {
        double va = a.squares / (a.n - 1), vb = b.squares / (b.n - 1);
        if (va > vb)
            SetFiniteNumberValue(result, 2 * ComputeFUpperTail(va / vb, a.n - 1, b.n - 1));
        else
            SetFiniteNumberValue(result, 2 * ComputeFUpperTail(vb / va, b.n - 1, a.n - 1));
    }
    FreeCellValue(&first);
    FreeCellValue(&second);
}

// The paired t statistic of two arrays of the same size; 0 with the error in result.
static int ComputePairedT(const CellValue* first, const CellValue* second, double* t, double* df,
                          CellValue* result)
{
    int n = CountArrayElements(first);
    if (n != CountArrayElements(second)) {
        SetErrorValue(result, ERR_NA);
        return 0;
    }
    int m = 0;
    double sum = 0;
    for (int pass = 0; pass < 2; pass++) {
        double mean = m ? sum / m : 0, squares = 0, drift = 0;
        for (int i = 0; i < n; i++) {
            const CellValue* a = &first->array.items[i];
            const CellValue* b = &second->array.items[i];
            if (a->type != VAL_NUMBER || b->type != VAL_NUMBER) continue;
            double d = a->number - b->number;
            if (pass == 0) {
                m++;
                sum += d;
            } else {
                squares += (d - mean) * (d - mean);
                drift += d - mean;
            }
        }
        if (pass == 0 && m < 2) break;
        if (pass == 1) {
            squares -= drift * drift / m;
            if (!(squares > 0)) break;
            *t = fabs(mean) / sqrt(squares / ((double)(m - 1) * m));
            *df = m - 1;
            return 1;
        }
    }
    SetErrorValue(result, ERR_DIV0);
    return 0;
}

// The two-sample t statistic, with pooled or separate variances.
static int ComputeTwoSampleT(const SampleSums* a, const SampleSums* b, int pooled, double* t, double* df,
                             CellValue* result)
{
    double difference = fabs((a->pivot - b->pivot) + (a->shiftedMean - b->shiftedMean)), spread;
    if (a->n >= 2 && b->n >= 2) {
        if (pooled) {
            *df = a->n + b->n - 2;
            spread = (a->squares + b->squares) / *df * (1.0 / a->n + 1.0 / b->n);
        } else {
            double wa = a->squares / (a->n - 1) / a->n, wb = b->squares / (b->n - 1) / b->n;
            spread = wa + wb;
            *df = spread * spread / (wb * wb / (b->n - 1) + wa * wa / (a->n - 1));
        }
        if (spread > 0) {
            *t = difference / sqrt(spread);
            return 1;
        }
    }
    SetErrorValue(result, ERR_DIV0);
    return 0;
}

CATALOGUE_ROUTINE(Fn_TTEST)
{
    double tails = trunc(args[2].number), type = trunc(args[3].number);
    if (!((tails == 1 || tails == 2) && (type == 1 || type == 2 || type == 3))) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    CellValue first, second;
    TestPairing pairing = type == 1 ? TEST_RANGES_IN_STEP : TEST_RANGES_APART;
    if (!ReadTestArrays(&args[0], &args[1], pairing, &first, &second, result, context)) return;
    SampleSums a, b;
    int error;
    double t, df;
    if (!SumSampleArray(&first, &a, &error) || !SumSampleArray(&second, &b, &error)) {
        SetErrorValue(result, (ErrorCode)error);
    } else if (type == 1 ? ComputePairedT(&first, &second, &t, &df, result)
                         : ComputeTwoSampleT(&a, &b, type == 2, &t, &df, result)) {
        SetFiniteNumberValue(result, tails * ComputeTUpperTail(t, df));
    }
    FreeCellValue(&first);
    FreeCellValue(&second);
}

CATALOGUE_ROUTINE(Fn_ZTEST)
{
    NumberList list;
    if (!CollectStatisticValues(args, 0, 0, context, TEXT_CELLS_SKIPPED, &list, result)) return;
    int n = list.count;
    double s = 0, shift = 0;
    // The distance of the mean from x, summed from the differences so that data
    // far from zero keep their digits.
    for (int i = 0; i < n; i++) shift += list.values[i] - args[1].number;
    int error = -1;
    if (n == 0) {
        error = ERR_NA;
    } else if (args[2].type == VAL_NUMBER) {
        s = args[2].number;
    } else if (n < 2) {
        error = ERR_DIV0;
    } else {
        s = sqrt(SumSquaredDeviations(list.values, n) / (n - 1));
    }
    if (error < 0 && !(s > 0)) error = ERR_NUM;
    if (error >= 0)
        SetErrorValue(result, (ErrorCode)error);
    else
        SetFiniteNumberValue(result, ComputeNormalCdf(-shift / n * sqrt((double)n) / s));
    FreeStatisticList(&list);
}

CATALOGUE_ROUTINE(Fn_PROB)
{
    CellValue xs, ps;
    if (!ReadTestArrays(&args[0], &args[1], TEST_RANGES_IN_STEP, &xs, &ps, result, context)) return;
    double lower = args[2].number;
    double upper = args[3].type == VAL_NUMBER ? args[3].number : lower;
    int n = CountArrayElements(&xs), ok = 1, taken = 0;
    double total = 0, inside = 0;
    if (n != CountArrayElements(&ps)) {
        SetErrorValue(result, ERR_NA);
        ok = 0;
    }
    for (int i = 0; i < n && ok; i++) {
        const CellValue* x = &xs.array.items[i];
        const CellValue* p = &ps.array.items[i];
        if (x->type == VAL_ERROR || p->type == VAL_ERROR) {
            SetErrorValue(result, (ErrorCode)(x->type == VAL_ERROR ? x->error : p->error));
            ok = 0;
        } else if (x->type == VAL_NUMBER && p->type == VAL_NUMBER) {
            if (!(p->number > 0 && p->number <= 1)) {
                SetErrorValue(result, ERR_NUM);
                ok = 0;
                break;
            }
            taken++;
            total += p->number;
            if (lower <= x->number && x->number <= upper) inside += p->number;
        }
    }
    // Probabilities that add up to 1 are accepted whatever order rounding took:
    // each addition may be off by half a unit in the last place.
    if (ok && fabs(total - 1) > (taken + 1) * DBL_EPSILON) {
        SetErrorValue(result, ERR_NUM);
        ok = 0;
    }
    if (ok) SetFiniteNumberValue(result, inside);
    FreeCellValue(&xs);
    FreeCellValue(&ps);
}
