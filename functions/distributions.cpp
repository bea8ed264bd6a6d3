// The catalogue functions of the probability distributions, their inverses,
// CONFIDENCE and CRITBINOM. Arguments are checked first (#NUM! for a failed
// check); each inverse brackets its root and closes in on it with Brent's
// method, so a result is either accurate to the last digits or an error.
#include "functions/statistics.h"
#include "workbook/workbook.h"
#include "workbook/values.h"

#include <float.h>
#include <math.h>

static const double InverseSqrtTwoPi = 0.398942280401432677939946059934;
static const double LargestDegreesOfFreedom = 1e11;

// The number in slot i, or fallback when the optional argument was omitted.
static double DistributionArgument(const CellValue* args, int i, double fallback)
{
    if (args[i].type == VAL_NUMBER) return args[i].number;
    if (args[i].type == VAL_LOGICAL) return args[i].logical ? 1.0 : 0.0;
    return fallback;
}

static int IsCumulative(const CellValue* args, int i)
{
    if (args[i].type == VAL_LOGICAL) return args[i].logical != 0;
    return args[i].type == VAL_NUMBER && args[i].number != 0;
}

static int IsDegreesOfFreedom(double df)
{
    return df >= 1 && df <= LargestDegreesOfFreedom;
}

// ---------------------------------------------------------------------------
// Inverses
// ---------------------------------------------------------------------------

// How the unknown is written in terms of the variable u the root finder moves.
enum InverseScale {
    INVERSE_LINEAR, // x = u
    INVERSE_LOG,    // x = e^u, for x > 0
    INVERSE_LOGIT,  // x = 1 / (1 + e^-u), for 0 < x < 1
};
enum InverseSlope { INVERSE_RISING = 1, INVERSE_FALLING = -1 };

// One inverse to solve: probability(x) = target, with the probability a lower
// tail (rising in x) or an upper tail (falling).
struct InverseProblem {
    double (*probability)(double x, double complement, const double* parameters);
    const double* parameters;
    double target;
    InverseScale scale;
    InverseSlope slope;
};

static void InverseUnknown(const InverseProblem* problem, double u, double* x, double* complement)
{
    switch (problem->scale) {
    case INVERSE_LOG:
        *x = exp(u);
        *complement = 1 - *x;
        break;
    case INVERSE_LOGIT:
        *x = 1 / (1 + exp(-u));
        *complement = 1 / (1 + exp(u));
        break;
    default:
        *x = u;
        *complement = 1 - u;
        break;
    }
}

// Rises with u and is 0 at the root.
static double InverseMismatch(const InverseProblem* problem, double u)
{
    double x, complement;
    InverseUnknown(problem, u, &x, &complement);
    return (double)problem->slope * (problem->probability(x, complement, problem->parameters) - problem->target);
}

// Brent's method on a bracket [a, b] whose mismatches fa and fb differ in sign.
static int CloseInOnInverse(const InverseProblem* problem, double a, double fa, double b, double fb, double tol,
                            double* root)
{
    double c = a, fc = fa, d = b - a, e = d;
    for (int iteration = 0; iteration < 300; iteration++) {
        if ((fb > 0 && fc > 0) || (fb < 0 && fc < 0)) {
            c = a;
            fc = fa;
            d = e = b - a;
        }
        if (fabs(fc) < fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        double tol1 = 2 * DBL_EPSILON * fabs(b) + 0.5 * tol;
        double xm = 0.5 * (c - b);
        if (fabs(xm) <= tol1 || fb == 0) {
            *root = b;
            return 1;
        }
        if (fabs(e) >= tol1 && fabs(fa) > fabs(fb)) {
            double s = fb / fa, p, q;
            if (a == c) {
                p = 2 * xm * s;
                q = 1 - s;
            } else {
                double qa = fa / fc, r = fb / fc;
                p = s * (2 * xm * qa * (qa - r) - (b - a) * (r - 1));
                q = (qa - 1) * (r - 1) * (s - 1);
            }
            if (p > 0) q = -q;
            p = fabs(p);
            double limit1 = 3 * xm * q - fabs(tol1 * q), limit2 = fabs(e * q);
            if (2 * p < (limit1 < limit2 ? limit1 : limit2)) {
                e = d;
                d = p / q;
            } else {
                d = xm;
                e = d;
            }
        } else {
            d = xm;
            e = d;
        }
        a = b;
        fa = fb;
        b += fabs(d) > tol1 ? d : (xm > 0 ? tol1 : -tol1);
        fb = InverseMismatch(problem, b);
        if (isnan(fb)) return 0;
    }
    return 0;
}

// Solves the problem from the start u0; the x found, or ERR_NUM when no finite x
// has the probability and ERR_NA when a probability could not be computed.
static int SolveInverse(const InverseProblem* problem, double u0, double* x, int* error)
{
    // A tail that is only reached at the end of the scale has no finite root;
    // the mismatch would vanish where the tail underflows and give a false one.
    if ((problem->slope == INVERSE_FALLING && problem->target <= 0) ||
        (problem->slope == INVERSE_RISING && problem->target >= 1)) {
        *error = ERR_NUM;
        return 0;
    }
    double f0 = InverseMismatch(problem, u0);
    if (isnan(f0)) {
        *error = ERR_NA;
        return 0;
    }
    double root = u0;
    if (f0 != 0) {
        // Widen the bracket by doubling steps until the mismatch changes sign.
        double direction = f0 < 0 ? 1 : -1;
        double inside = u0, finside = f0, outside = u0, foutside = f0;
        for (double step = 1;; step *= 2) {
            if (step > 2048) {
                *error = ERR_NUM;
                return 0;
            }
            outside = u0 + direction * step;
            foutside = InverseMismatch(problem, outside);
            if (isnan(foutside)) {
                *error = ERR_NA;
                return 0;
            }
            if (foutside == 0 || (foutside > 0) != (f0 > 0)) break;
            inside = outside;
            finside = foutside;
        }
        double tol = problem->scale == INVERSE_LINEAR ? 1e-300 : 1e-15;
        if (foutside == 0) {
            root = outside;
        } else if (!CloseInOnInverse(problem, inside, finside, outside, foutside, tol, &root)) {
            *error = ERR_NA;
            return 0;
        }
    }
    double complement;
    InverseUnknown(problem, root, x, &complement);
    if (!isfinite(*x)) {
        *error = ERR_NUM;
        return 0;
    }
    return 1;
}

static double NormalLowerTail(double z, double complement, const double* parameters)
{
    (void)complement;
    (void)parameters;
    return ComputeNormalCdf(z);
}

// The z with Phi(z) = p; 0 with ERR_NUM in *error when p is 0 or 1 (no finite z).
static int InvertStandardNormal(double p, double* z, int* error)
{
    if (!(p > 0 && p < 1)) {
        *error = ERR_NUM;
        return 0;
    }
    if (p == 0.5) {
        *z = 0;
        return 1;
    }
    // Solve in the lower half, where Phi keeps its relative precision, and mirror.
    double tail = p < 0.5 ? p : 1 - p;
    InverseProblem problem = {NormalLowerTail, NULL, tail, INVERSE_LINEAR, INVERSE_RISING};
    double root;
    if (!SolveInverse(&problem, -1, &root, error)) return 0;
    *z = p < 0.5 ? root : -root;
    return 1;
}

static double ChiUpperTailOf(double x, double complement, const double* parameters)
{
    (void)complement;
    return ComputeChiUpperTail(x, parameters[0]);
}

static double GammaLowerTailOf(double x, double complement, const double* parameters)
{
    (void)complement;
    double lower, upper;
    ComputeIncompleteGamma(parameters[0], x, &lower, &upper);
    return lower;
}

static double BetaLowerTailOf(double x, double complement, const double* parameters)
{
    double lower, upper;
    ComputeIncompleteBeta(x, complement, parameters[0], parameters[1], &lower, &upper);
    return lower;
}

static double FUpperTailOf(double x, double complement, const double* parameters)
{
    (void)complement;
    return ComputeFUpperTail(x, parameters[0], parameters[1]);
}

static double TTwoTailsOf(double x, double complement, const double* parameters)
{
    (void)complement;
    return 2 * ComputeTUpperTail(x, parameters[0]);
}

// Stores the inverse found, or the error of SolveInverse.
static void SetInverseResult(CellValue* result, const InverseProblem* problem, double u0, double scale,
                             double offset)
{
    double x;
    int error;
    if (!SolveInverse(problem, u0, &x, &error)) {
        SetErrorValue(result, (ErrorCode)error);
        return;
    }
    SetFiniteNumberValue(result, offset + x * scale);
}

// ---------------------------------------------------------------------------
// Discrete distributions
// ---------------------------------------------------------------------------

CATALOGUE_ROUTINE(Fn_BINOMDIST)
{
    double s = trunc(args[0].number), n = trunc(args[1].number), p = args[2].number;
    if (!(s >= 0 && n >= s && p >= 0 && p <= 1)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    if (IsCumulative(args, 3))
        SetFiniteNumberValue(result, ComputeBinomialCdf(s, n, p));
    else
        SetFiniteNumberValue(result, ComputeBinomialDensity(s, n, p, 1 - p));
}

CATALOGUE_ROUTINE(Fn_NEGBINOMDIST)
{
    double f = trunc(args[0].number), s = trunc(args[1].number), p = args[2].number;
    if (!(p >= 0 && p <= 1 && f + s >= 1)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    // C(f + s - 1, s - 1) q^f p^s is s / (f + s) times the binomial term of s in f + s.
    SetFiniteNumberValue(result, s / (f + s) * ComputeBinomialDensity(s, f + s, p, 1 - p));
}

CATALOGUE_ROUTINE(Fn_HYPGEOMDIST)
{
    double s = trunc(args[0].number), n = trunc(args[1].number);
    double k = trunc(args[2].number), total = trunc(args[3].number);
    double fewest = n - total + k;
    if (!(s >= 0 && s <= n && s <= k && s >= fewest && n >= 0 && n <= total && k >= 0 && k <= total)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    if (total == 0) {
        SetFiniteNumberValue(result, 1);
        return;
    }
    // C(K, s) C(N - K, n - s) / C(N, n) as three binomial terms with p = n / N,
    // whose powers of p and q cancel.
    double p = n / total, q = 1 - p;
    double ways = ComputeBinomialDensity(s, k, p, q) * ComputeBinomialDensity(n - s, total - k, p, q);
    SetFiniteNumberValue(result, ways / ComputeBinomialDensity(n, total, p, q));
}

CATALOGUE_ROUTINE(Fn_POISSON)
{
    double k = trunc(args[0].number), m = args[1].number;
    if (!(k >= 0 && m > 0)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    if (IsCumulative(args, 2))
        SetFiniteNumberValue(result, ComputePoissonCdf(k, m));
    else
        SetFiniteNumberValue(result, ComputePoissonDensity(k, m));
}

CATALOGUE_ROUTINE(Fn_CRITBINOM)
{
    double n = trunc(args[0].number), p = args[1].number, alpha = args[2].number;
    if (!(n >= 0 && p >= 0 && p <= 1 && alpha >= 0 && alpha <= 1)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    // The smallest k whose cumulative probability reaches alpha; n when none below n does.
    if (alpha == 0 || p == 0 || n == 0) {
        SetFiniteNumberValue(result, 0);
        return;
    }
    if (alpha == 1 || p == 1) {
        SetFiniteNumberValue(result, n);
        return;
    }
    // Start from the normal approximation and step to the exact answer.
    double z;
    int error;
    if (!InvertStandardNormal(alpha, &z, &error)) z = 0;
    double k = floor(n * p + z * sqrt(n * p * (1 - p)));
    if (!(k >= 0)) k = 0;
    if (k > n) k = n;
    if (ComputeBinomialCdf(k, n, p) >= alpha) {
        while (k > 0 && ComputeBinomialCdf(k - 1, n, p) >= alpha) k--;
    } else {
        while (k < n && ComputeBinomialCdf(k, n, p) < alpha) k++;
    }
    SetFiniteNumberValue(result, k);
}

// ---------------------------------------------------------------------------
// Continuous distributions
// ---------------------------------------------------------------------------

CATALOGUE_ROUTINE(Fn_EXPONDIST)
{
    double x = args[0].number, lambda = args[1].number;
    if (!(x >= 0 && lambda > 0)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    if (IsCumulative(args, 2))
        SetFiniteNumberValue(result, -expm1(-lambda * x));
    else
        SetFiniteNumberValue(result, lambda * exp(-lambda * x));
}

CATALOGUE_ROUTINE(Fn_WEIBULL)
{
    double x = args[0].number, alpha = args[1].number, beta = args[2].number;
    if (!(x >= 0 && alpha > 0 && beta > 0)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    double z = x / beta;
    double power = pow(z, alpha);
    if (IsCumulative(args, 3))
        SetFiniteNumberValue(result, -expm1(-power));
    else
        SetFiniteNumberValue(result, alpha / beta * pow(z, alpha - 1) * exp(-power));
}

CATALOGUE_ROUTINE(Fn_NORMDIST)
{
    double x = args[0].number, mean = args[1].number, s = args[2].number;
    if (!(s > 0)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    double z = (x - mean) / s;
    if (IsCumulative(args, 3))
        SetFiniteNumberValue(result, ComputeNormalCdf(z));
    else
        SetFiniteNumberValue(result, exp(-0.5 * z * z) * InverseSqrtTwoPi / s);
}

CATALOGUE_ROUTINE(Fn_NORMSDIST)
{
    SetFiniteNumberValue(result, ComputeNormalCdf(args[0].number));
}

CATALOGUE_ROUTINE(Fn_LOGNORMDIST)
{
    double x = args[0].number, mean = args[1].number, s = args[2].number;
    if (!(x > 0 && s > 0)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, ComputeNormalCdf((log(x) - mean) / s));
}

CATALOGUE_ROUTINE(Fn_CHIDIST)
{
    double x = args[0].number, df = trunc(args[1].number);
    if (!(x >= 0 && IsDegreesOfFreedom(df))) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, ComputeChiUpperTail(x, df));
}

CATALOGUE_ROUTINE(Fn_FDIST)
{
    double x = args[0].number, m = trunc(args[1].number), n = trunc(args[2].number);
    if (!(x >= 0 && IsDegreesOfFreedom(m) && IsDegreesOfFreedom(n))) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, ComputeFUpperTail(x, m, n));
}

CATALOGUE_ROUTINE(Fn_TDIST)
{
    double x = args[0].number, df = trunc(args[1].number), tails = trunc(args[2].number);
    // The tails count the probability beyond |t| on one or both sides, so the
    // statistic is given as a distance from 0.
    if (!(x >= 0 && df >= 1 && (tails == 1 || tails == 2))) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, tails * ComputeTUpperTail(x, df));
}

CATALOGUE_ROUTINE(Fn_GAMMADIST)
{
    double x = args[0].number, alpha = args[1].number, beta = args[2].number;
    if (!(x >= 0 && alpha > 0 && beta > 0)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    if (IsCumulative(args, 3))
        SetFiniteNumberValue(result, ComputeGammaCdf(x, alpha, beta));
    else
        SetFiniteNumberValue(result, ComputeGammaDensity(x, alpha, beta));
}

CATALOGUE_ROUTINE(Fn_BETADIST)
{
    double x = args[0].number, alpha = args[1].number, beta = args[2].number;
    double from = DistributionArgument(args, 3, 0), to = DistributionArgument(args, 4, 1);
    if (!(alpha > 0 && beta > 0 && from <= x && x <= to && from != to)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    double width = to - from, lower, upper;
    ComputeIncompleteBeta((x - from) / width, (to - x) / width, alpha, beta, &lower, &upper);
    SetFiniteNumberValue(result, lower);
}

CATALOGUE_ROUTINE(Fn_CONFIDENCE)
{
    double alpha = args[0].number, s = args[1].number, size = trunc(args[2].number);
    if (!(alpha > 0 && alpha < 1 && s > 0 && size >= 1)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    double z;
    int error;
    if (!InvertStandardNormal(alpha / 2, &z, &error)) {
        SetErrorValue(result, (ErrorCode)error);
        return;
    }
    SetFiniteNumberValue(result, -z * s / sqrt(size));
}

CATALOGUE_ROUTINE(Fn_NORMSINV)
{
    double p = args[0].number, z;
    int error;
    if (!(p >= 0 && p <= 1)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    if (!InvertStandardNormal(p, &z, &error)) {
        SetErrorValue(result, (ErrorCode)error);
        return;
    }
    SetFiniteNumberValue(result, z);
}

// The normal quantile mean + s z of NORMINV and LOGINV; 0 with the error in result.
static int SolveNormInv(const CellValue* args, CellValue* result, double* x)
{
    double p = args[0].number, mean = args[1].number, s = args[2].number, z;
    int error;
    if (!(p >= 0 && p <= 1 && s > 0)) {
        SetErrorValue(result, ERR_NUM);
        return 0;
    }
    if (!InvertStandardNormal(p, &z, &error)) {
        SetErrorValue(result, (ErrorCode)error);
        return 0;
    }
    *x = mean + s * z;
    return 1;
}

CATALOGUE_ROUTINE(Fn_NORMINV)
{
    double x;
    if (SolveNormInv(args, result, &x)) SetFiniteNumberValue(result, x);
}

CATALOGUE_ROUTINE(Fn_LOGINV)
{
    double x;
    if (SolveNormInv(args, result, &x)) SetFiniteNumberValue(result, exp(x));
}

CATALOGUE_ROUTINE(Fn_CHIINV)
{
    double p = args[0].number, df = trunc(args[1].number);
    if (!(p >= 0 && p <= 1 && IsDegreesOfFreedom(df))) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    if (p == 1) {
        SetFiniteNumberValue(result, 0);
        return;
    }
    InverseProblem problem = {ChiUpperTailOf, &df, p, INVERSE_LOG, INVERSE_FALLING};
    SetInverseResult(result, &problem, log(df), 1, 0);
}

CATALOGUE_ROUTINE(Fn_GAMMAINV)
{
    double p = args[0].number, alpha = args[1].number, beta = args[2].number;
    if (!(p >= 0 && p <= 1 && alpha > 0 && beta > 0)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    if (p == 0) {
        SetFiniteNumberValue(result, 0);
        return;
    }
    // Solved for the standard gamma variable x / beta.
    InverseProblem problem = {GammaLowerTailOf, &alpha, p, INVERSE_LOG, INVERSE_RISING};
    SetInverseResult(result, &problem, log(alpha), beta, 0);
}

CATALOGUE_ROUTINE(Fn_BETAINV)
{
    double p = args[0].number;
    double shape[2] = {args[1].number, args[2].number};
    double from = DistributionArgument(args, 3, 0), to = DistributionArgument(args, 4, 1);
    if (!(p > 0 && p <= 1 && shape[0] > 0 && shape[1] > 0 && from != to)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    if (p == 1) {
        SetFiniteNumberValue(result, to);
        return;
    }
    InverseProblem problem = {BetaLowerTailOf, shape, p, INVERSE_LOGIT, INVERSE_RISING};
    SetInverseResult(result, &problem, log(shape[0] / shape[1]), to - from, from);
}

CATALOGUE_ROUTINE(Fn_FINV)
{
    double p = args[0].number;
    double df[2] = {trunc(args[1].number), trunc(args[2].number)};
    if (!(p >= 0 && p <= 1 && IsDegreesOfFreedom(df[0]) && IsDegreesOfFreedom(df[1]))) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    if (p == 1) {
        SetFiniteNumberValue(result, 0);
        return;
    }
    InverseProblem problem = {FUpperTailOf, df, p, INVERSE_LOG, INVERSE_FALLING};
    SetInverseResult(result, &problem, 0, 1, 0);
}

CATALOGUE_ROUTINE(Fn_TINV)
{
    double p = args[0].number, df = trunc(args[1].number);
    if (!(p >= 0 && p <= 1 && df >= 1)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    if (p == 1) {
        SetFiniteNumberValue(result, 0);
        return;
    }
    InverseProblem problem = {TTwoTailsOf, &df, p, INVERSE_LOG, INVERSE_FALLING};
    SetInverseResult(result, &problem, 0, 1, 0);
}
