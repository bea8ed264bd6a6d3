// The numeric cores of the statistical functions that more than one file calls:
// means and variances, the distribution cores (log-gamma, normal, incomplete
// gamma and beta, binomial and Poisson terms) and the dense matrix routines.
// Matrices are row-major arrays of doubles on the model's heap.
#pragma once

#include "functions/functions.h"
#include "workbook/workbook.h"
#include "workbook/formulas.h"

// ---------------------------------------------------------------------------
// Results
// ---------------------------------------------------------------------------

// Makes result a rows x columns array of numbers, all 0; the elements, or NULL
// with #N/A in result when the array is too large or memory ran out.
CellValue* AllocStatisticArray(CellValue* result, int rows, int columns);

// ---------------------------------------------------------------------------
// Descriptive statistics
// ---------------------------------------------------------------------------

// How the variance family takes the values of references.
enum StatisticValueMode {
    STAT_NUMBERS_ONLY = 1,  // only number cells; text, logical and empty cells are passed over
    STAT_VALUES_AS_NUMBERS = 0, // logical cells count 1 or 0 and text cells 0 (the names ending in A)
};
enum VarianceKind { VARIANCE_POPULATION = 0, VARIANCE_SAMPLE = 1 };

// How text met in a reference counts when cell values are collected.
enum TextCellRule { TEXT_CELLS_ARE_ZERO, TEXT_CELLS_SKIPPED };

// Collects the values of slots first..last: numbers, logical values as 1 or 0
// and texts by the rule from references and arrays; cells without a value are
// passed over, a logical or text given directly is not taken, and the first
// error ends the collection. 1, or 0 with the error in result (#N/A when memory
// ran out) and the list freed.
int CollectStatisticValues(CellValue* args, int first, int last, EvalContext* context, TextCellRule rule,
                           NumberList* list, CellValue* result);
// Frees the numbers of a list collected here.
void FreeStatisticList(NumberList* list);
// The rows at the bottom of an area that lie below every cell of its sheet (an
// area wholly below keeps one row); 0 for other values.
int CountRowsBeyondCells(const CellValue* value, EvalContext* context);
// A range as an array of values (CoerceValue to an array) without the last
// dropRows rows of an area; an error value when the conversion fails.
void ConvertRangeToArray(const CellValue* value, int dropRows, CellValue* out, EvalContext* context);

// The sum of the list's numbers divided by their count; the list is not empty.
double ComputeMean(const NumberList* list);
// Sum of (x - mean)^2 over count > 0 numbers, summed about the mean in a second
// pass so that data far from zero keep their precision.
double SumSquaredDeviations(const double* values, int count);

// ---------------------------------------------------------------------------
// Distribution cores. Each returns NaN where its series does not converge;
// tails are computed directly, not as 1 minus the other tail, where small.
// ---------------------------------------------------------------------------

// ln Gamma(x) for x > 0, without overflow for large x.
double ComputeGammaLn(double x);
// Gamma(x) for x > 0: (x - 1)! exactly for whole x from 1 to 14.
double ComputeGamma(double x);
// The standard normal distribution function.
double ComputeNormalCdf(double z);
// The regularised incomplete gamma function P(a, x) and its complement Q(a, x), a > 0.
void ComputeIncompleteGamma(double a, double x, double* lower, double* upper);
// The regularised incomplete beta function I_x(a, b) and its complement; y = 1 - x
// is passed separately so that x near 1 keeps its precision.
void ComputeIncompleteBeta(double x, double y, double a, double b, double* lower, double* upper);
// Upper tail of the chi-square distribution with df degrees of freedom.
double ComputeChiUpperTail(double x, double df);
// Lower tail of the gamma distribution with shape alpha and scale beta.
double ComputeGammaCdf(double x, double alpha, double beta);
// Density of the gamma distribution; x >= 0.
double ComputeGammaDensity(double x, double alpha, double beta);
// Lower tail of the beta distribution on [0, 1].
double ComputeBetaCdf(double x, double alpha, double beta);
// One-tailed upper probability of Student's t with df degrees of freedom (df may be fractional).
double ComputeTUpperTail(double t, double df);
// Upper tail of the F distribution with m and n degrees of freedom.
double ComputeFUpperTail(double x, double m, double n);
// The binomial probability of k successes in n trials, p + q = 1 (k and n may be fractional).
double ComputeBinomialDensity(double k, double n, double p, double q);
// The probability of at most s successes in n trials.
double ComputeBinomialCdf(double s, double n, double p);
// The Poisson probability of k events with mean m.
double ComputePoissonDensity(double k, double m);
// The probability of at most k events with mean m.
double ComputePoissonCdf(double k, double m);

// ---------------------------------------------------------------------------
// Dense matrices
// ---------------------------------------------------------------------------

enum MatrixStatus { MATRIX_OK = 1, MATRIX_SINGULAR = 2, MATRIX_NO_MEMORY = 0 };

// The columns x rows transpose; NULL after the out-of-memory box.
double* TransposeMatrix(const double* a, int rows, int columns);
// The product of a (rows x inner) and b (inner x columns); NULL after the box.
double* MultiplyMatrices(const double* a, const double* b, int rows, int inner, int columns);
// The inverse of the n x n matrix in *inverse (caller frees); MATRIX_SINGULAR when
// a pivot is exactly 0, MATRIX_NO_MEMORY after the box.
MatrixStatus InvertMatrix(const double* a, int n, double** inverse);
// The determinant of the n x n matrix by elimination with partial pivoting;
// MATRIX_NO_MEMORY after the box.
MatrixStatus ComputeDeterminant(const double* a, int n, double* determinant);
// 1 when every cell of an area (or area list) or every array element is a number;
// 1 for any other kind of value.
int IsAllNumeric(const CellValue* value, EvalContext* context);
// How the numbers of a matrix argument are collected: every cell converted, or
// only number cells with the first error ending the collection.
enum MatrixCollection { MATRIX_ANY_CELLS = 0, MATRIX_NUMBERS_STOP_AT_ERROR = 1 };
// The count numbers of a matrix argument in row-major order into *out (caller
// frees); 0 with the error in result (#VALUE! when the count differs).
int CollectMatrixNumbers(const CellValue* value, int count, MatrixCollection collection, double** out,
                         CellValue* result, EvalContext* context);
// Rows and columns of a matrix argument (an area list must hold one area); 0 when
// the argument has no such shape, with the error in *error.
int GetMatrixShape(const CellValue* value, int* rows, int* columns, int* error);
