// The Bessel functions BESSELI, BESSELJ, BESSELK and BESSELY of integer order, and
// the error functions ERF and ERFC from the math library's erf and erfc.
// Series are summed in extended precision until their terms no longer count.
#include "functions/functions.h"
#include "workbook/workbook.h"
#include "workbook/values.h"

#include <math.h>

// The integer-order Bessel functions of the first and second kind of the C runtime.
extern "C" double __cdecl _jn(int order, double x);
extern "C" double __cdecl _yn(int order, double x);

static const long double EULER_GAMMA = 0.5772156649015329L;
static const long double SERIES_TOLERANCE = 1e-19L;  // below the extended-precision step
static const int SERIES_TERM_LIMIT = 100000;

// The order argument truncated toward zero; 0 when it is negative or beyond 32 bits.
static int ReadBesselOrder(const CellValue* argument, int32_t* order)
{
    return TruncateToInt32(argument->number, order) && *order >= 0;
}

// I_n(x) = sum over i of (x/2)^(n + 2i) / (i! (n + i)!), each term from the one before.
// The first term is built factor by factor and given up as soon as it underflows to
// 0 or overflows, so that huge orders cost no long loop.
static long double ComputeBesselI(long double x, int order)
{
    long double half = x / 2;
    long double term = 1;
    for (int k = 1; k <= order; k++) {
        term *= half / k;
        if (term == 0) return 0;
        if (!isfinite(term)) return term;
    }
    long double q = half * half;
    long double sum = term;
    for (int i = 1; i < SERIES_TERM_LIMIT; i++) {
        term *= q / ((long double)i * (order + i));
        sum += term;
        if (!isfinite(sum) || fabsl(term) <= SERIES_TOLERANCE * fabsl(sum)) break;
    }
    return sum;
}

// K_n(x) for 0 < x <= 2: the finite sum of the negative powers and the logarithmic
// series with the digamma values psi(1) = -gamma, psi(m + 1) = psi(m) + 1/m.
static long double ComputeBesselKSeries(long double x, int order)
{
    long double q = x * x / 4;
    long double logHalf = logl(x / 2);
    long double twoOverX = 2 / x;
    long double finite = 0;
    if (order == 1) {
        finite = 1 / x;
    } else if (order >= 2) {
        // (n - i - 1)! / i! x (-q)^i for i = 0 .. n - 1, each term from the one before.
        long double term = ComputeFactorial(order - 1), sum = 0;
        for (int i = 0; i < order; i++) {
            sum += term;
            if (i < order - 1) term *= -q / ((long double)(i + 1) * (order - i - 1));
        }
        finite = 0.5L * powl(twoOverX, order) * sum;
    }
    long double a = -EULER_GAMMA, b = -EULER_GAMMA;
    for (int m = 1; m <= order; m++) a += 1.0L / m;
    long double weight = 1 / (long double)ComputeFactorial(order);
    long double series = weight * (a + b - 2 * logHalf);
    for (int k = 1; k < SERIES_TERM_LIMIT; k++) {
        weight *= q / ((long double)k * (order + k));
        b += 1.0L / k;
        a += 1.0L / (order + k);
        long double term = weight * (a + b - 2 * logHalf);
        series += term;
        if (fabsl(term) <= SERIES_TOLERANCE * fabsl(series)) break;
    }
    long double sign = (order % 2) ? -1 : 1;
    return finite + sign * series / (2 * powl(twoOverX, order));
}

// K_nu(x) for nu = 0 or 1 and x > 2 from K_nu(x) = integral over t >= 0 of
// exp(-x cosh t) cosh(nu t): a trapezoid sum converges geometrically fast on this
// integrand, with a step that narrows like the peak, 1 / sqrt(x).
static long double ComputeBesselKIntegral(long double x, int nu)
{
    long double step = 0.5L / sqrtl(x);
    if (step > 0.25L) step = 0.25L;
    long double sum = 0.5L;  // the integrand at t = 0, scaled by e^x
    for (int k = 1; k < SERIES_TERM_LIMIT; k++) {
        long double t = k * step;
        long double value = expl(-x * (coshl(t) - 1)) * (nu ? coshl(t) : 1);
        sum += value;
        if (value <= SERIES_TOLERANCE * sum) break;  // the integrand only falls for x > 2
    }
    return step * sum * expl(-x);
}

// K_n(x) for x > 0: the series for small x; above 2, K_0 and K_1 by quadrature and
// the upward recurrence K_(k+1) = K_(k-1) + (2k / x) K_k, which is stable for K.
static long double ComputeBesselK(long double x, int order)
{
    if (x <= 2) {
        if (order > 171) return HUGE_VALL;  // (n - 1)! / 2 alone passes the double range
        return ComputeBesselKSeries(x, order);
    }
    long double previous = ComputeBesselKIntegral(x, 0);
    if (order == 0) return previous;
    long double current = ComputeBesselKIntegral(x, 1);
    if (current == 0) return 0;  // e^-x has underflowed
    for (int k = 1; k < order; k++) {
        long double next = previous + (2.0L * k / x) * current;
        previous = current;
        current = next;
        if (!isfinite(current)) break;
    }
    return current;
}

// Which arguments a Bessel function accepts besides a non-negative order.
enum BesselDomain {
    ANY_ARGUMENT,
    POSITIVE_ARGUMENT,  // K_n and Y_n have a pole at 0 and no real value below it
};

// Reads x and the order; 0 (after #NUM! in the result) when either is refused.
static int ReadBesselArguments(const CellValue* args, BesselDomain domain, double* x, int32_t* order,
                               CellValue* result)
{
    *x = args[0].number;
    if ((domain == POSITIVE_ARGUMENT && !(*x > 0)) || !ReadBesselOrder(&args[1], order)) {
        SetErrorValue(result, ERR_NUM);
        return 0;
    }
    return 1;
}

CATALOGUE_ROUTINE(Fn_BESSELI)
{
    double x = 0;
    int32_t order = 0;
    if (ReadBesselArguments(args, ANY_ARGUMENT, &x, &order, result))
        SetFiniteNumberValue(result, (double)ComputeBesselI(x, order));
}

CATALOGUE_ROUTINE(Fn_BESSELK)
{
    double x = 0;
    int32_t order = 0;
    if (ReadBesselArguments(args, POSITIVE_ARGUMENT, &x, &order, result))
        SetFiniteNumberValue(result, (double)ComputeBesselK(x, order));
}

CATALOGUE_ROUTINE(Fn_BESSELJ)
{
    double x = 0;
    int32_t order = 0;
    if (!ReadBesselArguments(args, ANY_ARGUMENT, &x, &order, result)) return;
    // Far beyond the argument, |J_n(x)| <= (|x|/2)^n / n! has underflowed; the library
    // routine would still recur through all n orders first.
    if (order > fabs(x) + 10 && order * log(fabs(x) / 2) - lgamma(order + 1.0) < -800) {
        SetFiniteNumberValue(result, (double)0);
        return;
    }
    SetFiniteNumberValue(result, (double)_jn(order, x));
}

CATALOGUE_ROUTINE(Fn_BESSELY)
{
    double x = 0;
    int32_t order = 0;
    if (ReadBesselArguments(args, POSITIVE_ARGUMENT, &x, &order, result))
        SetFiniteNumberValue(result, (double)_yn(order, x));
}

// ---------------------------------------------------------------------------
// Error functions
// ---------------------------------------------------------------------------

// The integral of 2 / sqrt(pi) exp(-t^2) from a to b, to full double
// precision: from the complements where both bounds lie in the tail, where
// erf(b) - erf(a) would lose every digit.
static double ComputeErf(double a, double b)
{
    if (a > 1 && b > 1) return erfc(a) - erfc(b);
    return erf(b) - erf(a);
}

CATALOGUE_ROUTINE(Fn_ERF)
{
    double lower = args[0].number;
    if (args[1].type != VAL_NUMBER) {
        if (!(lower >= 0)) {
            SetErrorValue(result, ERR_NUM);
            return;
        }
        SetFiniteNumberValue(result, (double)ComputeErf(0, lower));
        return;
    }
    double upper = args[1].number;
    if (!(lower >= 0) || !(upper >= 0)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, (double)ComputeErf(lower, upper));
}

CATALOGUE_ROUTINE(Fn_ERFC)
{
    double x = args[0].number;
    if (!(x >= 0)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, erfc(x));
}
