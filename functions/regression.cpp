// Least squares: the multiple regression of LINEST and LOGEST through the
// normal equations, the simple fits of TREND and GROWTH, and the paired-range
// measures (SLOPE, INTERCEPT, FORECAST, STEYX, PEARSON, RSQ, CORREL, COVAR).
// Sums of squares and products are taken about the means in a second pass.
#include "functions/statistics.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/memory.h"

#include <math.h>

static int OptionalFlag(const CellValue* value, int fallback)
{
    if (value->type == VAL_LOGICAL) return value->logical != 0;
    if (value->type == VAL_NUMBER) return value->number != 0;
    return fallback;
}

// Replaces every y by its logarithm for the exponential fits; 0 when a y is not positive.
static int TakeFitLogarithms(double* y, int n)
{
    for (int i = 0; i < n; i++) {
        if (!(y[i] > 0)) return 0;
        y[i] = log(y[i]);
    }
    return 1;
}

// The shape of an optional range argument: 0 x 0 when omitted.
static int GetFitShape(const CellValue* value, int* rows, int* columns, CellValue* result)
{
    if (value->type == VAL_EMPTY) {
        *rows = *columns = 0;
        return 1;
    }
    int error;
    if (!GetMatrixShape(value, rows, columns, &error)) {
        SetErrorValue(result, (ErrorCode)error);
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// LINEST and LOGEST
// ---------------------------------------------------------------------------

enum FitKind { FIT_LINEAR = 0, FIT_EXPONENTIAL = 1 };

// The fitted coefficients and what the statistics need, freed by FreeLinestFit.
// With a constant the variables and y are taken about their means, which gives
// the same fit as a column of ones but keeps the normal equations well
// conditioned for data far from zero; the constant follows from the means.
struct LinestFit {
    int n;              // observations
    int k;              // variables, the columns of the model matrix
    int constant;       // nonzero when a constant is fitted
    double* model;      // n x k, centred with a constant
    double* y;          // n, centred with a constant
    double* means;      // k means of the variables (0 without a constant)
    double meanY;
    double* gramInverse;    // k x k, (X^T X)^-1
    double* coefficients;   // k, one per variable in the order of the columns
};

static void FreeLinestFit(LinestFit* fit)
{
    FreeAndNull(&fit->model);
    FreeAndNull(&fit->y);
    FreeAndNull(&fit->means);
    FreeAndNull(&fit->gramInverse);
    FreeAndNull(&fit->coefficients);
}

// Solves the normal equations b = (X^T X)^-1 X^T y; 0 with #N/A in result when
// the system is singular or memory ran out.
static int SolveLinestFit(LinestFit* fit, CellValue* result)
{
    int k = fit->k;
    double* transposed = TransposeMatrix(fit->model, fit->n, k);
    double* gram = transposed ? MultiplyMatrices(transposed, fit->model, k, fit->n, k) : NULL;
    double* moments = transposed ? MultiplyMatrices(transposed, fit->y, k, fit->n, 1) : NULL;
    int ok = gram && moments && InvertMatrix(gram, k, &fit->gramInverse) == MATRIX_OK;
    if (ok) {
        fit->coefficients = MultiplyMatrices(fit->gramInverse, moments, k, k, 1);
        ok = fit->coefficients != NULL;
    }
    FreeAndNull(&transposed);
    FreeAndNull(&gram);
    FreeAndNull(&moments);
    if (!ok) SetErrorValue(result, ERR_NA);
    return ok;
}

// Takes the variables and y about their means when a constant is fitted.
static void CentreLinestFit(LinestFit* fit)
{
    if (!fit->constant) {
        fit->meanY = 0;
        return;
    }
    for (int j = 0; j < fit->k; j++) {
        double mean = 0;
        for (int i = 0; i < fit->n; i++) mean += fit->model[i * fit->k + j];
        fit->means[j] = mean / fit->n;
        for (int i = 0; i < fit->n; i++) fit->model[i * fit->k + j] -= fit->means[j];
    }
    double mean = 0;
    for (int i = 0; i < fit->n; i++) mean += fit->y[i];
    fit->meanY = mean / fit->n;
    for (int i = 0; i < fit->n; i++) fit->y[i] -= fit->meanY;
}

// The constant of the fit: 0 without one.
static double LinestConstant(const LinestFit* fit)
{
    double b0 = fit->meanY;
    for (int j = 0; j < fit->k; j++) b0 -= fit->coefficients[j] * fit->means[j];
    return b0;
}

// Fills the four rows of statistics below the coefficients.
static void FillLinestStatistics(const LinestFit* fit, CellValue* items)
{
    int k = fit->k, columns = k + 1;
    double mean = 0;
    for (int i = 0; i < fit->n; i++) mean += fit->y[i];
    mean /= fit->n;
    double residual = 0, total = 0;
    for (int i = 0; i < fit->n; i++) {
        double fitted = 0;
        for (int j = 0; j < k; j++) fitted += fit->model[i * k + j] * fit->coefficients[j];
        residual += (fitted - fit->y[i]) * (fitted - fit->y[i]);
        total += (fit->y[i] - mean) * (fit->y[i] - mean);
    }
    double df = fit->n - k - (fit->constant ? 1 : 0);
    double variance = residual / df;
    double s = sqrt(variance);
    CellValue* errors = items + columns;
    for (int t = 0; t < k; t++) {
        int j = k - 1 - t;
        SetFiniteNumberValue(&errors[t], s * sqrt(fit->gramInverse[j * k + j]));
    }
    if (fit->constant) {
        // The variance of the constant: s^2 (1/n + m^T (X^T X)^-1 m) with m the means.
        double spread = 1.0 / fit->n;
        for (int i = 0; i < k; i++)
            for (int j = 0; j < k; j++) spread += fit->means[i] * fit->gramInverse[i * k + j] * fit->means[j];
        SetFiniteNumberValue(&errors[k], s * sqrt(spread));
    } else {
        SetErrorValue(&errors[k], ERR_NA);
    }
    CellValue* rows[3] = {items + 2 * columns, items + 3 * columns, items + 4 * columns};
    SetFiniteNumberValue(&rows[0][0], 1 - residual / total);
    SetFiniteNumberValue(&rows[0][1], s);
    SetFiniteNumberValue(&rows[1][0], ((total - residual) / k) / variance);
    SetFiniteNumberValue(&rows[1][1], df);
    SetFiniteNumberValue(&rows[2][0], total - residual);
    SetFiniteNumberValue(&rows[2][1], residual);
    for (int r = 0; r < 3; r++)
        for (int c = 2; c < columns; c++) SetErrorValue(&rows[r][c], ERR_NA);
}

static void FitLinest(CellValue* args, CellValue* result, EvalContext* context, FitKind kind)
{
    const CellValue* ys = &args[0];
    const CellValue* xs = &args[1];
    int constant = OptionalFlag(&args[2], 1), statistics = OptionalFlag(&args[3], 0);
    if (!IsAllNumeric(ys, context) || !IsAllNumeric(xs, context)) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    int r, c, rx, cx;
    if (!GetFitShape(ys, &r, &c, result) || !GetFitShape(xs, &rx, &cx, result)) return;
    int given = xs->type != VAL_EMPTY;
    int k = 1;
    if (r == 1 && c == 1) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    if (r == 1) {
        if (given && cx != c) {
            SetErrorValue(result, ERR_REF);
            return;
        }
        if (given) k = rx;
    } else if (c == 1) {
        if (given && rx != r) {
            SetErrorValue(result, ERR_REF);
            return;
        }
        if (given) k = cx;
    } else if (given && (rx != r || cx != c)) {
        SetErrorValue(result, ERR_REF);
        return;
    }
    LinestFit fit = {};
    fit.n = r * c;
    fit.k = k;
    fit.constant = constant;
    double* x = NULL;
    if (!CollectMatrixNumbers(ys, fit.n, MATRIX_ANY_CELLS, &fit.y, result, context)) return;
    if (given && !CollectMatrixNumbers(xs, fit.n * k, MATRIX_ANY_CELLS, &x, result, context)) {
        FreeLinestFit(&fit);
        return;
    }
    if (kind == FIT_EXPONENTIAL && !TakeFitLogarithms(fit.y, fit.n)) {
        SetErrorValue(result, ERR_NUM);
        FreeAndNull(&x);
        FreeLinestFit(&fit);
        return;
    }
    if (!AllocOrComplain(&fit.model, (size_t)fit.n * k * sizeof(double)) ||
        !AllocZeroed(&fit.means, (size_t)k * sizeof(double))) {
        SetErrorValue(result, ERR_NA);
        FreeAndNull(&x);
        FreeLinestFit(&fit);
        return;
    }
    for (int i = 0; i < fit.n; i++) {
        for (int j = 0; j < k; j++) {
            if (!given)
                fit.model[i * k + j] = i + 1;
            else if (r == 1)
                fit.model[i * k + j] = x[j * c + i];  // each row of xs is one variable
            else
                fit.model[i * k + j] = x[i * k + j];
        }
    }
    FreeAndNull(&x);
    CentreLinestFit(&fit);
    if (!SolveLinestFit(&fit, result)) {
        FreeLinestFit(&fit);
        return;
    }
    CellValue* items = AllocStatisticArray(result, statistics ? 5 : 1, k + 1);
    if (items) {
        // The last variable's coefficient first, the constant last.
        for (int t = 0; t < k; t++) {
            double b = fit.coefficients[k - 1 - t];
            SetFiniteNumberValue(&items[t], kind == FIT_EXPONENTIAL ? exp(b) : b);
        }
        double b0 = LinestConstant(&fit);
        SetFiniteNumberValue(&items[k], kind == FIT_EXPONENTIAL ? exp(b0) : b0);
        if (statistics) FillLinestStatistics(&fit, items);
    }
    FreeLinestFit(&fit);
}

CATALOGUE_ROUTINE(Fn_LINEST) { FitLinest(args, result, context, FIT_LINEAR); }
CATALOGUE_ROUTINE(Fn_LOGEST) { FitLinest(args, result, context, FIT_EXPONENTIAL); }

// ---------------------------------------------------------------------------
// TREND and GROWTH
// ---------------------------------------------------------------------------

// A straight line through paired values; 0 when the x values have no spread.
static int FitStraightLine(const double* x, int xStep, const double* y, int m, int constant, double* slope,
                           double* intercept)
{
    double mx = 0, my = 0;
    if (constant) {
        for (int i = 0; i < m; i++) {
            mx += x[i * xStep];
            my += y[i];
        }
        mx /= m;
        my /= m;
    }
    double sxx = 0, sxy = 0;
    for (int i = 0; i < m; i++) {
        double dx = x[i * xStep] - mx;
        sxx += dx * dx;
        sxy += dx * (y[i] - my);
    }
    if (sxx == 0) return 0;
    *slope = sxy / sxx;
    *intercept = my - *slope * mx;
    return 1;
}

static void FitTrendGrowth(CellValue* args, CellValue* result, EvalContext* context, FitKind kind)
{
    const CellValue* ys = &args[0];
    const CellValue* xs = &args[1];
    const CellValue* news = &args[2];
    int constant = OptionalFlag(&args[3], 1);
    if (!IsAllNumeric(ys, context) || !IsAllNumeric(xs, context) || !IsAllNumeric(news, context)) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    int r, c, rx, cx, rn, cn;
    if (!GetFitShape(ys, &r, &c, result) || !GetFitShape(xs, &rx, &cx, result) ||
        !GetFitShape(news, &rn, &cn, result))
        return;
    int xsGiven = xs->type != VAL_EMPTY, newGiven = news->type != VAL_EMPTY;
    int fits = r > 1 && c == 1 ? 2 : (r == 1 && c > 1 ? 1 : 0);  // 2 per column, 1 per row, 0 one fit
    int mismatch = 0;
    if (r == 1 && c == 1) {
        if (rx > 1 || cx > 1) mismatch = 1;
        if (!mismatch && constant) {
            SetErrorValue(result, ERR_NUM);
            return;
        }
    } else if (fits == 1) {
        mismatch = (xsGiven && cx != c) || (newGiven && (xsGiven ? rn != rx : rn != 1));
    } else if (fits == 2) {
        mismatch = (xsGiven && rx != r) || (newGiven && (xsGiven ? cn != cx : cn != 1));
    } else {
        mismatch = xsGiven && (rx != r || cx != c);
    }
    if (mismatch) {
        SetErrorValue(result, ERR_REF);
        return;
    }
    if (!xsGiven) {
        rx = r;
        cx = c;
    }
    if (!newGiven) {
        rn = rx;
        cn = cx;
    }
    double *y = NULL, *x = NULL, *nx = NULL;
    int ok = CollectMatrixNumbers(ys, r * c, MATRIX_ANY_CELLS, &y, result, context);
    if (ok && xsGiven) ok = CollectMatrixNumbers(xs, rx * cx, MATRIX_ANY_CELLS, &x, result, context);
    if (ok && !xsGiven) {
        ok = AllocOrComplain(&x, (size_t)rx * cx * sizeof(double) + 1);
        if (ok)
            for (int i = 0; i < rx * cx; i++) x[i] = i + 1;
        else
            SetErrorValue(result, ERR_NA);
    }
    if (ok && newGiven) ok = CollectMatrixNumbers(news, rn * cn, MATRIX_ANY_CELLS, &nx, result, context);
    if (ok && !newGiven) {
        nx = x;
        x = NULL;
        ok = AllocOrComplain(&x, (size_t)rx * cx * sizeof(double) + 1);
        if (ok)
            for (int i = 0; i < rx * cx; i++) x[i] = nx[i];
        else
            SetErrorValue(result, ERR_NA);
    }
    if (ok && kind == FIT_EXPONENTIAL && !TakeFitLogarithms(y, r * c)) {
        SetErrorValue(result, ERR_NUM);
        ok = 0;
    }
    CellValue* items = ok ? AllocStatisticArray(result, rn, cn) : NULL;
    if (items) {
        // One fit per column of xs (ys a column), per row (ys a row), or one in all.
        int count = fits == 2 ? cx : (fits == 1 ? rx : 1);
        for (int f = 0; f < count && items; f++) {
            double slope, intercept;
            int fitted = fits == 2   ? FitStraightLine(x + f, cx, y, r, constant, &slope, &intercept)
                         : fits == 1 ? FitStraightLine(x + f * c, 1, y, c, constant, &slope, &intercept)
                                     : FitStraightLine(x, 1, y, r * c, constant, &slope, &intercept);
            if (!fitted) {
                SetErrorValue(result, ERR_DIV0);
                items = NULL;
                break;
            }
            for (int i = 0; i < rn * cn; i++) {
                int row = i / cn, column = i % cn;
                if ((fits == 2 && column != f) || (fits == 1 && row != f)) continue;
                double value = slope * nx[i] + intercept;
                SetFiniteNumberValue(&items[i], kind == FIT_EXPONENTIAL ? exp(value) : value);
            }
        }
    }
    FreeAndNull(&y);
    FreeAndNull(&x);
    FreeAndNull(&nx);
}

CATALOGUE_ROUTINE(Fn_TREND) { FitTrendGrowth(args, result, context, FIT_LINEAR); }
CATALOGUE_ROUTINE(Fn_GROWTH) { FitTrendGrowth(args, result, context, FIT_EXPONENTIAL); }

// ---------------------------------------------------------------------------
// Paired measures
// ---------------------------------------------------------------------------

// The pairs of two ranges at the positions where both hold numbers, with their
// sums of squares and products about the means.
struct PairedSums {
    int m;
    double meanX, meanY;
    double sxx, syy, sxy;
};

// Walks the two ranges in step; 0 with the error in result (#N/A for different sizes).
static int SumPairs(const CellValue* yRange, const CellValue* xRange, PairedSums* sums, CellValue* result,
                    EvalContext* context)
{
    int dropY = CountRowsBeyondCells(yRange, context), dropX = CountRowsBeyondCells(xRange, context);
    int drop = yRange->type == VAL_AREA && xRange->type == VAL_AREA ? (dropY < dropX ? dropY : dropX) : 0;
    CellValue ya, xa;
    ConvertRangeToArray(yRange, drop, &ya, context);
    ConvertRangeToArray(xRange, drop, &xa, context);
    int ok = 1;
    if (ya.type == VAL_ERROR || xa.type == VAL_ERROR) {
        SetErrorValue(result, (ErrorCode)(ya.type == VAL_ERROR ? ya.error : xa.error));
        ok = 0;
    } else if (ya.type != VAL_ARRAY || xa.type != VAL_ARRAY ||
               ya.array.rows * ya.array.columns != xa.array.rows * xa.array.columns) {
        SetErrorValue(result, ERR_NA);
        ok = 0;
    }
    int n = ok ? ya.array.rows * ya.array.columns : 0;
    for (int pass = 0; pass < 2 && ok; pass++) {
        // The first pass finds the means, the second sums about them.
        double sumX = 0, sumY = 0;
        sums->m = 0;
        if (pass == 1) sums->sxx = sums->syy = sums->sxy = 0;
        for (int i = 0; i < n; i++) {
            const CellValue* y = &ya.array.items[i];
            const CellValue* x = &xa.array.items[i];
            if (y->type == VAL_ERROR || x->type == VAL_ERROR) {
                SetErrorValue(result, (ErrorCode)(y->type == VAL_ERROR ? y->error : x->error));
                ok = 0;
                break;
            }
            if (y->type != VAL_NUMBER || x->type != VAL_NUMBER) continue;
            sums->m++;
            if (pass == 0) {
                sumX += x->number;
                sumY += y->number;
            } else {
                double dx = x->number - sums->meanX, dy = y->number - sums->meanY;
                sums->sxx += dx * dx;
                sums->syy += dy * dy;
                sums->sxy += dx * dy;
            }
        }
        if (pass == 0 && sums->m > 0) {
            sums->meanX = sumX / sums->m;
            sums->meanY = sumY / sums->m;
        }
    }
    FreeCellValue(&ya);
    FreeCellValue(&xa);
    return ok;
}

// The value at x of the least-squares line of the y range against the x range.
static void FitLeastSquaresLine(double x, const CellValue* yRange, const CellValue* xRange, CellValue* result,
                                EvalContext* context)
{
    PairedSums sums;
    if (!SumPairs(yRange, xRange, &sums, result, context)) return;
    if (sums.m < 2 || sums.sxx == 0)
        SetErrorValue(result, ERR_DIV0);
    else
        SetFiniteNumberValue(result, sums.meanY + sums.sxy / sums.sxx * (x - sums.meanX));
}

CATALOGUE_ROUTINE(Fn_FORECAST) { FitLeastSquaresLine(args[0].number, &args[1], &args[2], result, context); }
CATALOGUE_ROUTINE(Fn_INTERCEPT) { FitLeastSquaresLine(0, &args[0], &args[1], result, context); }

CATALOGUE_ROUTINE(Fn_SLOPE)
{
    PairedSums sums;
    if (!SumPairs(&args[0], &args[1], &sums, result, context)) return;
    if (sums.m < 2 || sums.sxx == 0)
        SetErrorValue(result, ERR_DIV0);
    else
        SetFiniteNumberValue(result, sums.sxy / sums.sxx);
}

CATALOGUE_ROUTINE(Fn_STEYX)
{
    PairedSums sums;
    if (!SumPairs(&args[0], &args[1], &sums, result, context)) return;
    if (sums.m < 3 || sums.sxx == 0) {
        SetErrorValue(result, ERR_DIV0);
        return;
    }
    double unexplained = sums.syy - sums.sxy * sums.sxy / sums.sxx;
    SetFiniteNumberValue(result, sqrt((unexplained > 0 ? unexplained : 0) / (sums.m - 2)));
}

// The correlation coefficient; 0 with #DIV/0! (or the walk's error) in result.
static int ComputeCorrelation(const CellValue* a, const CellValue* b, double* r, CellValue* result,
                              EvalContext* context)
{
    PairedSums sums;
    if (!SumPairs(a, b, &sums, result, context)) return 0;
    if (sums.m < 2 || sums.sxx == 0 || sums.syy == 0) {
        SetErrorValue(result, ERR_DIV0);
        return 0;
    }
    *r = sums.sxy / sqrt(sums.sxx * sums.syy);
    return 1;
}

CATALOGUE_ROUTINE(Fn_PEARSON)
{
    double r;
    if (ComputeCorrelation(&args[0], &args[1], &r, result, context)) SetFiniteNumberValue(result, r);
}

CATALOGUE_ROUTINE(Fn_CORREL)
{
    double r;
    if (ComputeCorrelation(&args[0], &args[1], &r, result, context)) SetFiniteNumberValue(result, r);
}

CATALOGUE_ROUTINE(Fn_RSQ)
{
    double r;
    if (ComputeCorrelation(&args[0], &args[1], &r, result, context)) SetFiniteNumberValue(result, r * r);
}

CATALOGUE_ROUTINE(Fn_COVAR)
{
    PairedSums sums;
    if (!SumPairs(&args[0], &args[1], &sums, result, context)) return;
    if (sums.m < 1)
        SetErrorValue(result, ERR_DIV0);
    else
        SetFiniteNumberValue(result, sums.sxy / sums.m);
}
