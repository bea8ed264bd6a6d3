// The numeric cores of the probability distributions (log-gamma, the normal
// distribution function, the regularised incomplete gamma and beta functions,
// binomial and Poisson terms) and GAMMALN. Densities are formed in logarithms,
// with the Stirling error and the deviance term, so that large parameters
// neither overflow nor lose their digits to cancellation.
#include "functions/statistics.h"
#include "workbook/workbook.h"
#include "workbook/values.h"

#include <float.h>
#include <math.h>

static const double LnSqrtTwoPi = 0.918938533204672741780329736406;
static const double TwoPi = 6.283185307179586476925286766559;
static const double SqrtHalf = 0.707106781186547524400844362105;
// Lentz's method replaces a zero denominator by this.
static const double TinyDenominator = 1e-300;

// Lanczos approximation with g = 7 and nine terms; about 15 digits for x >= 0.5.
static const double LanczosG = 7.0;
static const double LanczosCoefficients[9] = {
    0.99999999999980993,     676.5203681218851,     -1259.1392167224028,
    771.32342877765313,      -176.61502916214059,   12.507343278686905,
    -0.13857109526572012,    9.9843695780195716e-6, 1.5056327351493116e-7,
};

// Whole numbers from 1 to 14 have their gamma value as an exact factorial.
static int IsSmallWholeGammaArgument(double x)
{
    return x >= 1.0 && x <= 14.0 && x == floor(x);
}

static double LanczosGammaLn(double x)
{
    double z = x - 1.0;
    double sum = LanczosCoefficients[0];
    for (int i = 1; i < 9; i++) sum += LanczosCoefficients[i] / (z + i);
    double t = z + LanczosG + 0.5;
    return LnSqrtTwoPi + (z + 0.5) * log(t) - t + log(sum);
}

double ComputeGammaLn(double x)
{
    if (IsSmallWholeGammaArgument(x)) return log(ComputeFactorial((int)x - 1));
    if (x < 0.5) return LanczosGammaLn(x + 1.0) - log(x);
    return LanczosGammaLn(x);
}

double ComputeGamma(double x)
{
    if (IsSmallWholeGammaArgument(x)) return ComputeFactorial((int)x - 1);
    return exp(ComputeGammaLn(x));
}

// ln Gamma(n + 1) - ((n + 0.5) ln n - n + ln sqrt(2 pi)): the error of Stirling's
// formula, small and known to full precision for every n > 0.
static double StirlingError(double n)
{
    if (n <= 15.0) return ComputeGammaLn(n + 1.0) - (n + 0.5) * log(n) + n - LnSqrtTwoPi;
    double nn = n * n;
    const double s0 = 1.0 / 12, s1 = 1.0 / 360, s2 = 1.0 / 1260, s3 = 1.0 / 1680, s4 = 1.0 / 1188;
    if (n > 500) return (s0 - s1 / nn) / n;
    if (n > 80) return (s0 - (s1 - s2 / nn) / nn) / n;
    if (n > 35) return (s0 - (s1 - (s2 - s3 / nn) / nn) / nn) / n;
    return (s0 - (s1 - (s2 - (s3 - s4 / nn) / nn) / nn) / nn) / n;
}

// x ln(x / m) + m - x, summed as a series when x and m are close so that the
// difference of the large terms is not lost.
static double DevianceTerm(double x, double m)
{
    if (fabs(x - m) < 0.1 * (x + m)) {
        double v = (x - m) / (x + m);
        double s = (x - m) * v;
        double ej = 2 * x * v;
        v = v * v;
        for (int j = 1; j < 1000; j++) {
            ej *= v;
            double next = s + ej / (2 * j + 1);
            if (next == s) return next;
            s = next;
        }
        return s;
    }
    return x * log(x / m) + m - x;
}

double ComputeNormalCdf(double z)
{
    return 0.5 * erfc(-z * SqrtHalf);
}

double ComputePoissonDensity(double k, double m)
{
    if (m == 0) return k == 0 ? 1.0 : 0.0;
    if (k == 0) return exp(-m);
    return exp(-StirlingError(k) - DevianceTerm(k, m)) / sqrt(TwoPi * k);
}

// The binomial term with the count of failures nk = n - k given separately, so
// that k and nk of very different size keep their digits.
static double BinomialDensityParts(double k, double nk, double n, double p, double q)
{
    double lc = StirlingError(n) - StirlingError(k) - StirlingError(nk) - DevianceTerm(k, n * p) -
                DevianceTerm(nk, n * q);
    double lf = log(TwoPi) + log(k) + log(nk) - log(n);
    return exp(lc - 0.5 * lf);
}

double ComputeBinomialDensity(double k, double n, double p, double q)
{
    if (p == 0) return k == 0 ? 1.0 : 0.0;
    if (q == 0) return k == n ? 1.0 : 0.0;
    if (k < 0 || k > n) return 0.0;
    if (k == 0) return exp(p < 0.1 ? -DevianceTerm(n, n * q) - n * p : n * log(q));
    if (k == n) return exp(q < 0.1 ? -DevianceTerm(n, n * p) - n * q : n * log(p));
    return BinomialDensityParts(k, n - k, n, p, q);
}

// x^a e^-x / Gamma(a).
static double IncompleteGammaPrefix(double a, double x)
{
    if (a < 10) return exp(a * log(x) - x - ComputeGammaLn(a));
    return sqrt(a / TwoPi) * exp(-StirlingError(a) - DevianceTerm(a, x));
}

// The series and the continued fraction need about sqrt(a) terms near the mean.
static int SeriesTermLimit(double size)
{
    double limit = 10000.0 + 50.0 * sqrt(size);
    return limit > 2e8 ? 200000000 : (int)limit;
}

void ComputeIncompleteGamma(double a, double x, double* lower, double* upper)
{
    if (isnan(a) || isnan(x) || a <= 0) {
        *lower = *upper = NAN;
        return;
    }
    if (x <= 0) {
        *lower = 0;
        *upper = 1;
        return;
    }
    if (isinf(x)) {
        *lower = 1;
        *upper = 0;
        return;
    }
    double prefix = IncompleteGammaPrefix(a, x);
    int limit = SeriesTermLimit(a);
    if (x < a + 1) {
        double term = 1.0 / a, sum = term;
        int n = 1;
        for (; n < limit; n++) {
            term *= x / (a + n);
            sum += term;
            if (term < sum * 1e-17) break;
        }
        if (n >= limit) {
            *lower = *upper = NAN;
            return;
        }
        *lower = sum * prefix;
        if (*lower > 1) *lower = 1;
        *upper = 1 - *lower;
        return;
    }
    // Legendre's continued fraction for Q, by the modified Lentz method.
    double b = x + 1 - a;
    double c = 1 / TinyDenominator;
    double d = 1 / b;
    double h = d;
    int i = 1;
    for (; i < limit; i++) {
        double an = -i * (i - a);
        b += 2;
        d = an * d + b;
        if (fabs(d) < TinyDenominator) d = TinyDenominator;
        c = b + an / c;
        if (fabs(c) < TinyDenominator) c = TinyDenominator;
        d = 1 / d;
        double delta = d * c;
        h *= delta;
        if (fabs(delta - 1) < 1e-16) break;
    }
    if (i >= limit) {
        *lower = *upper = NAN;
        return;
    }
    *upper = prefix * h;
    if (*upper > 1) *upper = 1;
    *lower = 1 - *upper;
}

// The continued fraction of I_x(a, b), which converges fast for x < (a + 1) / (a + b + 2).
static double IncompleteBetaFraction(double x, double a, double b)
{
    double qab = a + b, qap = a + 1, qam = a - 1;
    double c = 1, d = 1 - qab * x / qap;
    if (fabs(d) < TinyDenominator) d = TinyDenominator;
    d = 1 / d;
    double h = d;
    int limit = SeriesTermLimit(a > b ? a : b);
    for (int m = 1; m < limit; m++) {
        double m2 = 2.0 * m;
        double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = 1 + aa * d;
        if (fabs(d) < TinyDenominator) d = TinyDenominator;
        c = 1 + aa / c;
        if (fabs(c) < TinyDenominator) c = TinyDenominator;
        d = 1 / d;
        h *= d * c;
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = 1 + aa * d;
        if (fabs(d) < TinyDenominator) d = TinyDenominator;
        c = 1 + aa / c;
        if (fabs(c) < TinyDenominator) c = TinyDenominator;
        d = 1 / d;
        double delta = d * c;
        h *= delta;
        if (fabs(delta - 1) < 1e-16) return h;
    }
    return NAN;
}

void ComputeIncompleteBeta(double x, double y, double a, double b, double* lower, double* upper)
{
    if (isnan(x) || isnan(y) || isnan(a) || isnan(b) || a <= 0 || b <= 0) {
        *lower = *upper = NAN;
        return;
    }
    if (x <= 0) {
        *lower = 0;
        *upper = 1;
        return;
    }
    if (y <= 0) {
        *lower = 1;
        *upper = 0;
        return;
    }
    // x^a y^b / B(a, b) as a binomial term with real arguments, exact for large a and b.
    double scaled = BinomialDensityParts(a, b, a + b, x, y) * (a * b / (a + b));
    if (x < (a + 1) / (a + b + 2)) {
        *lower = scaled * IncompleteBetaFraction(x, a, b) / a;
        if (*lower > 1) *lower = 1;
        *upper = 1 - *lower;
    } else {
        *upper = scaled * IncompleteBetaFraction(y, b, a) / b;
        if (*upper > 1) *upper = 1;
        *lower = 1 - *upper;
    }
}

double ComputeChiUpperTail(double x, double df)
{
    double lower, upper;
    ComputeIncompleteGamma(df / 2, x / 2, &lower, &upper);
    return upper;
}

double ComputeGammaCdf(double x, double alpha, double beta)
{
    double lower, upper;
    ComputeIncompleteGamma(alpha, x / beta, &lower, &upper);
    return lower;
}

double ComputeGammaDensity(double x, double alpha, double beta)
{
    if (x == 0) {
        if (alpha < 1) return INFINITY;
        return alpha == 1 ? 1 / beta : 0.0;
    }
    double z = x / beta;
    return IncompleteGammaPrefix(alpha, z) / x;
}

double ComputeBetaCdf(double x, double alpha, double beta)
{
    double lower, upper;
    ComputeIncompleteBeta(x, 1 - x, alpha, beta, &lower, &upper);
    return lower;
}

double ComputeTUpperTail(double t, double df)
{
    if (isnan(t) || isnan(df) || df <= 0) return NAN;
    if (df > 1e10) {
        // So many degrees of freedom that the normal form with its first correction
        // agrees with the t distribution to the last digit.
        double v = 1 / (4 * df);
        return ComputeNormalCdf(-t * (1 - v) / sqrt(1 + t * t * 2 * v));
    }
    double t2 = t * t;
    double lower, upper;
    ComputeIncompleteBeta(1 / (1 + t2 / df), 1 / (1 + df / t2), df / 2, 0.5, &lower, &upper);
    double half = 0.5 * lower;
    return t >= 0 ? half : 1 - half;
}

double ComputeFUpperTail(double x, double m, double n)
{
    if (isnan(x) || m <= 0 || n <= 0) return NAN;
    if (x <= 0) return 1;
    double mx = m * x;
    double lower, upper;
    ComputeIncompleteBeta(1 / (1 + mx / n), 1 / (1 + n / mx), n / 2, m / 2, &lower, &upper);
    return lower;
}

double ComputeBinomialCdf(double s, double n, double p)
{
    if (s < 0) return 0;
    if (s >= n || p == 0) return 1;
    if (p == 1) return 0;
    double q = 1 - p;
    // Start at the largest term in 0..s and walk outwards by the ratio of
    // neighbouring terms until they no longer change the sum.
    double mode = floor((n + 1) * p);
    if (mode > n) mode = n;
    double start = s < mode ? s : mode;
    double first = ComputeBinomialDensity(start, n, p, q);
    double sum = first, term = first;
    for (double i = start; i > 0; i--) {
        term *= i / (n - i + 1) * (q / p);
        sum += term;
        if (term < sum * 1e-17) break;
    }
    term = first;
    for (double i = start; i < s; i++) {
        term *= (n - i) / (i + 1) * (p / q);
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum > 1 ? 1 : sum;
}

double ComputePoissonCdf(double k, double m)
{
    if (k < 0) return 0;
    if (m == 0) return 1;
    double mode = floor(m);
    double start = k < mode ? k : mode;
    double first = ComputePoissonDensity(start, m);
    double sum = first, term = first;
    for (double i = start; i > 0; i--) {
        term *= i / m;
        sum += term;
        if (term < sum * 1e-17) break;
    }
    term = first;
    for (double i = start; i < k; i++) {
        term *= m / (i + 1);
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum > 1 ? 1 : sum;
}

CATALOGUE_ROUTINE(Fn_GAMMALN)
{
    double x = args[0].number;
    if (!(x > 0)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, ComputeGammaLn(x));
}
