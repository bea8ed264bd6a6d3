// Dense matrices: transpose, product, LU factorisation with partial pivoting
// for the determinant and the inverse, the shape and numeric test of matrix
// arguments, and MDETERM, MINVERSE and MMULT. Matrices are row-major arrays of
// doubles on the model's heap, each returned to a caller that frees it.
#include "functions/statistics.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/recalculation.h"

#include <math.h>
#include <string.h>

// Element (r, c) sits at r * columns + c in the source and moves to row c, column r of a result
// that is `rows` wide, hence c * rows + r. In a 2 x 3 matrix, element (0, 2) goes from index 2 to
// 2 * 2 + 0 = 4. NULL when the allocation fails.
double* TransposeMatrix(const double* a, int rows, int columns)
{
    double* t = NULL;
    // The cast makes the whole size computation run in size_t rather than int, and the extra byte
    // keeps the request above zero when a dimension is 0.
    if (!AllocOrComplain(&t, (size_t)rows * columns * sizeof(double) + 1)) return NULL;
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < columns; c++) t[c * rows + r] = a[r * columns + c];
    return t;
}

// a is rows x inner and b is inner x columns; the caller must have matched the inner dimension,
// since nothing here can check it. Returns NULL when the allocation fails.
double* MultiplyMatrices(const double* a, const double* b, int rows, int inner, int columns)
{
    double* p = NULL;
    if (!AllocOrComplain(&p, (size_t)rows * columns * sizeof(double) + 1)) return NULL;
    for (int i = 0; i < rows; i++) {
        for (int j = 0; j < columns; j++) {
            double sum = 0;
            for (int k = 0; k < inner; k++) sum += a[i * inner + k] * b[k * columns + j];
            p[i * columns + j] = sum;
        }
    }
    return p;
}

// Factors the n x n matrix in place into L (below the diagonal, unit diagonal
// implied) and U with rows exchanged as pivots[] records; *swaps counts the
// exchanges. 0 when a pivot column is exactly 0 (the matrix is singular).
static int FactorMatrix(double* lu, int n, int* pivots, int* swaps)
{
    *swaps = 0;
    for (int k = 0; k < n; k++) {
        int pivot = k;
        // Choosing the largest magnitude in the column keeps every factor below at most 1 in size,
        // which limits the growth of rounding errors. The strict comparison keeps the upper row on
        // a tie.
        for (int i = k + 1; i < n; i++)
            if (fabs(lu[i * n + k]) > fabs(lu[pivot * n + k])) pivot = i;
        // Recorded even when no exchange follows, because InvertMatrix reads an entry for each
        // step.
        pivots[k] = pivot;
        // The pivot is the largest entry left in the column, so a zero here means every candidate
        // is zero and no exchange could help.
        if (lu[pivot * n + k] == 0) return 0;
        if (pivot != k) {
            // Whole rows move, including the factors already stored left of column k, so L ends up
            // in the final row order and the exchanges can later be applied to a right-hand side
            // all at once.
            for (int j = 0; j < n; j++) {
                double t = lu[k * n + j];
                lu[k * n + j] = lu[pivot * n + j];
                lu[pivot * n + j] = t;
            }
            (*swaps)++;
        }
        double diagonal = lu[k * n + k];
        // For {1,2;3,4} the rows are exchanged to {3,4;1,2}, the factor is 1/3, and the last entry
        // becomes 2 - 4/3 = 2/3.
        for (int i = k + 1; i < n; i++) {
            double factor = lu[i * n + k] / diagonal;
            // The factor takes the slot that elimination would turn to zero; the update below
            // starts at k + 1 so that it survives.
            lu[i * n + k] = factor;
            if (factor == 0) continue;
            for (int j = k + 1; j < n; j++) lu[i * n + j] -= factor * lu[k * n + j];
        }
    }
    return 1;
}

// A copy of the matrix and room for its pivots; 0 after the out-of-memory box.
static int StartFactorisation(const double* a, int n, double** lu, int** pivots)
{
    *lu = NULL;
    *pivots = NULL;
    if (!AllocOrComplain(lu, (size_t)n * n * sizeof(double) + 1)) return 0;
    if (!AllocOrComplain(pivots, (size_t)n * sizeof(int) + 1)) {
        // On failure the caller is left with nothing to free.
        FreeAndNull(lu);
        return 0;
    }
    memcpy(*lu, a, (size_t)n * n * sizeof(double));
    return 1;
}

// The determinant is the product of U's diagonal, negated for an odd number of exchanges.
// {1,2;3,4} needs one exchange and has diagonal 3 and 2/3, giving -2. A singular matrix is a valid
// answer of 0 with MATRIX_OK, not a failure.
MatrixStatus ComputeDeterminant(const double* a, int n, double* determinant)
{
    double* lu;
    int* pivots;
    if (!StartFactorisation(a, n, &lu, &pivots)) return MATRIX_NO_MEMORY;
    int swaps;
    if (!FactorMatrix(lu, n, pivots, &swaps)) {
        *determinant = 0;
    } else {
        double product = swaps % 2 ? -1 : 1;
        for (int k = 0; k < n; k++) product *= lu[k * n + k];
        *determinant = product;
    }
    FreeAndNull(&lu);
    FreeAndNull(&pivots);
    return MATRIX_OK;
}

// Factors a copy, so the input is unchanged, then solves for one column of the inverse at a time.
// On MATRIX_OK the caller owns *inverse and must free it.
MatrixStatus InvertMatrix(const double* a, int n, double** inverse)
{
    *inverse = NULL;
    double* lu;
    int* pivots;
    if (!StartFactorisation(a, n, &lu, &pivots)) return MATRIX_NO_MEMORY;
    int swaps;
    MatrixStatus status = MATRIX_OK;
    if (!FactorMatrix(lu, n, pivots, &swaps)) {
        status = MATRIX_SINGULAR;
    } else if (!AllocOrComplain(inverse, (size_t)n * n * sizeof(double) + 1)) {
        status = MATRIX_NO_MEMORY;
    } else {
        // Column j of the inverse solves A x = e_j: apply the row exchanges to
        // e_j, then forward and back substitution.
        double* x = *inverse;
        for (int j = 0; j < n; j++) {
            for (int i = 0; i < n; i++) x[i * n + j] = i == j;
            // pivots[k] is the row exchanged with k at step k, not a finished permutation, so the
            // exchanges must be replayed in ascending order. With pivots {1, 1}, e_0 = (1, 0)
            // becomes (0, 1).
            for (int k = 0; k < n; k++) {
                int p = pivots[k];
                if (p != k) {
                    double t = x[k * n + j];
                    x[k * n + j] = x[p * n + j];
                    x[p * n + j] = t;
                }
            }
            // Forward substitution through L: row 0 is already solved and no division is needed,
            // because L's diagonal is an implied 1.
            for (int i = 1; i < n; i++) {
                double sum = x[i * n + j];
                for (int k = 0; k < i; k++) sum -= lu[i * n + k] * x[k * n + j];
                x[i * n + j] = sum;
            }
            // Back substitution through U runs upwards since each row needs the unknowns below it.
            // FactorMatrix has already ruled out a zero diagonal. For {1,2;3,4}, column 0 gives 1
            // / (2/3) = 1.5, then (0 - 4 * 1.5) / 3 = -2.
            for (int i = n - 1; i >= 0; i--) {
                double sum = x[i * n + j];
                for (int k = i + 1; k < n; k++) sum -= lu[i * n + k] * x[k * n + j];
                x[i * n + j] = sum / lu[i * n + i];
            }
        }
    }
    FreeAndNull(&lu);
    FreeAndNull(&pivots);
    return status;
}

// ---------------------------------------------------------------------------
// Matrix arguments
// ---------------------------------------------------------------------------

int GetMatrixShape(const CellValue* value, int* rows, int* columns, int* error)
{
    const CellRange* range = NULL;
    switch (value->type) {
    case VAL_NUMBER:
        *rows = *columns = 1;
        return 1;
    case VAL_ARRAY:
        *rows = value->array.rows;
        *columns = value->array.columns;
        return 1;
    case VAL_AREA:
        range = &value->area.area.range;
        break;
    case VAL_AREA_LIST:
        // A list of several areas has no single shape; range stays NULL and the result is #VALUE!.
        if (value->areaList.count == 1) range = &value->areaList.areas[0];
        break;
    case VAL_ERROR:
        *error = value->error;
        return 0;
    default:
        break;
    }
    if (!range) {
        *error = ERR_VALUE;
        return 0;
    }
    *rows = range->lastRow - range->firstRow + 1;
    *columns = range->lastColumn - range->firstColumn + 1;
    // Range bounds are inclusive, so rows 2 to 4 count as 3.
    return 1;
}

static int IsAreaAllNumeric(SheetRange area, EvalContext* context)
{
    // A negative sheet stands for the sheet of the evaluation context. The area was passed by
    // value, so the caller's copy keeps its marker.
    if (area.sheet < 0) area.sheet = (int16_t)context->sheet;
    for (int r = area.range.firstRow; r <= area.range.lastRow; r++) {
        for (int c = area.range.firstColumn; c <= area.range.lastColumn; c++) {
            SheetRange cell = {area.sheet, {(uint16_t)r, (uint8_t)c, (uint16_t)r, (uint8_t)c}};
            CellValue value;
            GetCellValueAt(&cell, &value);
            int numeric = value.type == VAL_NUMBER;
            // The type is read first because the value is released here, before the early return
            // can skip it.
            FreeCellValue(&value);
            if (!numeric) return 0;
        }
    }
    return 1;
}

int IsAllNumeric(const CellValue* value, EvalContext* context)
{
    switch (value->type) {
    case VAL_AREA:
        return IsAreaAllNumeric(value->area.area, context);
    case VAL_AREA_LIST:
        for (int a = 0; a < value->areaList.count; a++) {
            SheetRange area = {value->areaList.sheet, value->areaList.areas[a]};
            if (!IsAreaAllNumeric(area, context)) return 0;
        }
        return 1;
    case VAL_ARRAY:
        for (int i = 0; i < value->array.rows * value->array.columns; i++)
            if (value->array.items[i].type != VAL_NUMBER) return 0;
        return 1;
    // Other types are not judged here; callers run GetMatrixShape first, which lets only a plain
    // number through to this case.
    default:
        return 1;
    }
}

// Succeeds only when exactly `count` numbers are collected. On success *out belongs to the caller;
// on failure the list is freed and result holds the error.
int CollectMatrixNumbers(const CellValue* value, int count, MatrixCollection collection, double** out,
                         CellValue* result, EvalContext* context)
{
    NumberList list = {};
    list.numbersOnly = list.stopAtError = collection == MATRIX_NUMBERS_STOP_AT_ERROR;
    CollectNumbers(value, context->sheet, &list);
    // A different count would shift later numbers away from their row and column positions. An
    // error found while collecting takes precedence over #VALUE!.
    if (list.error.type == VAL_ERROR || list.count != count) {
        SetErrorValue(result, (ErrorCode)(list.error.type == VAL_ERROR ? list.error.error : ERR_VALUE));
        FreeAndNull(&list.values);
        return 0;
    }
    *out = list.values;
    return 1;
}

// The numbers of a square, all-numeric matrix argument and its order; 0 with
// #VALUE! (or the argument's error) in result.
static int ReadSquareMatrix(const CellValue* value, MatrixCollection collection, int* n, double** numbers,
                            CellValue* result, EvalContext* context)
{
    int rows, columns, error;
    if (!GetMatrixShape(value, &rows, &columns, &error)) {
        SetErrorValue(result, (ErrorCode)error);
        return 0;
    }
    // The shape is compared first, so a non-square argument is refused without visiting its cells.
    if (rows != columns || !IsAllNumeric(value, context)) {
        SetErrorValue(result, ERR_VALUE);
        return 0;
    }
    *n = rows;
    return CollectMatrixNumbers(value, rows * columns, collection, numbers, result, context);
}

CATALOGUE_ROUTINE(Fn_MDETERM)
{
    // A plain number is its own determinant and needs no factorisation.
    if (args[0].type == VAL_NUMBER) {
        SetFiniteNumberValue(result, args[0].number);
        return;
    }
    int n;
    double* a;
    if (!ReadSquareMatrix(&args[0], MATRIX_NUMBERS_STOP_AT_ERROR, &n, &a, result, context)) return;
    double determinant;
    if (ComputeDeterminant(a, n, &determinant) == MATRIX_NO_MEMORY)
        SetErrorValue(result, ERR_NA);
    else
        SetFiniteNumberValue(result, determinant);
    FreeAndNull(&a);
}

CATALOGUE_ROUTINE(Fn_MINVERSE)
{
    int n;
    double *a, *inverse;
    if (!ReadSquareMatrix(&args[0], MATRIX_ANY_CELLS, &n, &a, result, context)) return;
    MatrixStatus status = InvertMatrix(a, n, &inverse);
    // InvertMatrix worked on its own copy, so the input can go before the status is examined.
    FreeAndNull(&a);
    if (status != MATRIX_OK) {
        SetErrorValue(result, status == MATRIX_SINGULAR ? ERR_NUM : ERR_NA);
        return;
    }
    // Without items there is nothing to fill, but the inverse must still be freed below.
    CellValue* items = AllocStatisticArray(result, n, n);
    if (items)
        for (int i = 0; i < n * n; i++) SetFiniteNumberValue(&items[i], inverse[i]);
    FreeAndNull(&inverse);
}

CATALOGUE_ROUTINE(Fn_MMULT)
{
    int rowsA, columnsA, rowsB, columnsB, error;
    // The second shape is read only if the first succeeds, so error comes from the first argument
    // that fails.
    if (!GetMatrixShape(&args[0], &rowsA, &columnsA, &error) || !GetMatrixShape(&args[1], &rowsB, &columnsB, &error)) {
        SetErrorValue(result, (ErrorCode)error);
        return;
    }
    // A 2 x 3 matrix can multiply a 3 x 4 one, giving 2 x 4; the reverse order is refused.
    if (columnsA != rowsB || !IsAllNumeric(&args[0], context) || !IsAllNumeric(&args[1], context)) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    // A product larger than an array may be is refused before it takes memory.
    if ((int64_t)rowsA * columnsB > ARRAY_ELEMENT_LIMIT) {
        SetErrorValue(result, ERR_NA);
        return;
    }
    double *a, *b;
    if (!CollectMatrixNumbers(&args[0], rowsA * columnsA, MATRIX_ANY_CELLS, &a, result, context)) return;
    if (!CollectMatrixNumbers(&args[1], rowsB * columnsB, MATRIX_ANY_CELLS, &b, result, context)) {
        // The first argument's numbers are already owned here and would leak if only the second
        // collection failed.
        FreeAndNull(&a);
        return;
    }
    double* product = MultiplyMatrices(a, b, rowsA, columnsA, columnsB);
    FreeAndNull(&a);
    FreeAndNull(&b);
    if (!product) {
        SetErrorValue(result, ERR_NA);
        return;
    }
    // The result array has the same row-major layout as product, so one index serves both.
    CellValue* items = AllocStatisticArray(result, rowsA, columnsB);
    if (items)
        for (int i = 0; i < rowsA * columnsB; i++) SetFiniteNumberValue(&items[i], product[i]);
    FreeAndNull(&product);
}
