// Scalar math and trigonometry routines (ABS ... ROMAN), the factorial and
// binomial cores, ComputeAtan2, the bounded integer truncation that the function
// files share, and the random-number generator behind RAND and RANDBETWEEN.
// A routine never leaves an infinite or NaN number in its result: #NUM! instead.
#include "functions.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

static const double PI_VALUE = 3.141592653589793;

static void SetArithmeticError(CellValue* result, ErrorCode code)
{
    result->error = code;
    result->type = VAL_ERROR;
}

// A finite value becomes the number result; anything else #NUM!.
static void SetArithmeticNumber(CellValue* result, double value)
{
    if (!isfinite(value)) {
        SetArithmeticError(result, ERR_NUM);
        return;
    }
    result->number = value;
    result->type = VAL_NUMBER;
}

int TruncateToInt32(double value, int32_t* out)
{
    double whole = trunc(value);
    if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) return 0;
    *out = (int32_t)whole;
    return 1;
}

double ComputeFactorial(int n)
{
    long double product = 1;
    for (int factor = n; factor > 1; factor--) {
        product *= factor;
        if (product > 1.8e308L) return HUGE_VAL;  // nothing larger fits a double
    }
    return (double)product;
}

double ComputeBinomialCoefficient(int n, int k)
{
    if (k <= 0) return 1;
    // C(n, k) = C(n, n - k): the shorter product, so that a large k needs no long loop.
    if (n >= k && n - k < k) k = n - k;
    long double value = 1;
    for (int j = k; j >= 1; j--) {
        value = value * n / j;
        n--;
        if (value == 0) return 0;
        if (fabsl(value) > 1.8e308L) return value > 0 ? HUGE_VAL : -HUGE_VAL;
    }
    return (double)value;
}

double ComputeAtan2(double y, double x)
{
    if (x != 0) {
        if (y != 0) return atan2(y, x);
        return x > 0 ? 0 : PI_VALUE;
    }
    return y > 0 ? PI_VALUE / 2 : -PI_VALUE / 2;
}

// ---------------------------------------------------------------------------
// Random numbers
// ---------------------------------------------------------------------------

// Linear congruential state; each draw hands out bits 16 to 30, 0 to 32767.
static uint32_t RandomState = 1;

void SeedRandomGenerator(uint32_t seed)
{
    RandomState = seed;
}

double DrawRandomFraction()
{
    RandomState = RandomState * 214013u + 2531011u;
    int value = (int)((RandomState >> 16) & 0x7FFF);
    // Dividing by 32768 rather than 32767 keeps 1 itself out of reach.
    return value / 32768.0;
}

CATALOGUE_ROUTINE(Fn_RAND)
{
    (void)args;
    (void)context;
    SetArithmeticNumber(result, DrawRandomFraction());
}

CATALOGUE_ROUTINE(Fn_RANDBETWEEN)
{
    (void)context;
    double lowest = trunc(args[0].number);
    double highest = trunc(args[1].number);
    if (highest < lowest) {
        SetArithmeticError(result, ERR_NUM);
        return;
    }
    SetArithmeticNumber(result, floor((highest - lowest + 1) * DrawRandomFraction()) + lowest);
}

// ---------------------------------------------------------------------------
// Rounding
// ---------------------------------------------------------------------------

// The value written with 15 significant digits and read back: the decimal number
// the user sees in place of its binary neighbour (28.999999999999996 becomes 29).
static double RoundToFifteenDigits(double value)
{
    if (!isfinite(value) || value == 0) return value;
    char text[40];
    snprintf(text, sizeof text, "%.14e", value);
    return strtod(text, NULL);
}

enum DigitRounding {
    ROUND_TOWARD_ZERO,
    ROUND_AWAY_FROM_ZERO,
};

// x rounded at `numDigits` decimals (truncated; negative digits round to tens,
// hundreds, ...). The scaled value is first taken to 15 significant digits so that
// ROUNDDOWN(0.29, 2) stays 0.29 and ROUND(1.005, 2) gives 1.01.
static double RoundAtDigits(double x, double numDigits, DigitRounding mode)
{
    double whole = trunc(numDigits);
    int digits = !(whole >= -400) ? -400 : whole > 400 ? 400 : (int)whole;
    double power = pow(10.0, digits < 0 ? -digits : digits);
    if (!isfinite(power)) {
        // Digits past the double range: nothing to cut on the right; on the left
        // everything goes, except that rounding away from zero leaves the range.
        if (digits > 0 || x == 0) return digits > 0 ? x : 0;
        return mode == ROUND_AWAY_FROM_ZERO ? copysign(HUGE_VAL, x) : 0;
    }
    double scaled = digits >= 0 ? x * power : x / power;
    if (!isfinite(scaled)) return x;  // no digit that far to the right
    scaled = RoundToFifteenDigits(scaled);
    double rounded = trunc(scaled);
    if (mode == ROUND_AWAY_FROM_ZERO && rounded != scaled) rounded += scaled > 0 ? 1 : -1;
    return digits >= 0 ? rounded / power : rounded * power;
}

// A missing num_digits is 0.
static double OptionalDigits(const CellValue* argument)
{
    return argument->type == VAL_NUMBER ? argument->number : 0;
}

CATALOGUE_ROUTINE(Fn_ROUNDDOWN)
{
    (void)context;
    SetArithmeticNumber(result, RoundAtDigits(args[0].number, OptionalDigits(&args[1]), ROUND_TOWARD_ZERO));
}

CATALOGUE_ROUTINE(Fn_TRUNC)
{
    Fn_ROUNDDOWN(args, result, context);
}

CATALOGUE_ROUTINE(Fn_ROUNDUP)
{
    (void)context;
    SetArithmeticNumber(result, RoundAtDigits(args[0].number, OptionalDigits(&args[1]), ROUND_AWAY_FROM_ZERO));
}

CATALOGUE_ROUTINE(Fn_INT)
{
    (void)context;
    SetArithmeticNumber(result, floor(args[0].number));
}

// x / step taken to 15 significant digits, for the routines that round to a multiple:
// 0.7 / 0.1 counts as 7 steps, as the user reads it, not 6.999999999999999.
static double CountSteps(double x, double step)
{
    return RoundToFifteenDigits(x / step);
}

// 1 when x and the step lie on opposite sides of zero.
static int SignsDiffer(double x, double step)
{
    return (x < 0 && step > 0) || (x > 0 && step < 0);
}

CATALOGUE_ROUTINE(Fn_CEILING)
{
    (void)context;
    double x = args[0].number, step = args[1].number;
    if (SignsDiffer(x, step)) {
        SetArithmeticError(result, ERR_NUM);
        return;
    }
    SetArithmeticNumber(result, step == 0 ? 0 : ceil(CountSteps(x, step)) * step);
}

CATALOGUE_ROUTINE(Fn_FLOOR)
{
    (void)context;
    double x = args[0].number, step = args[1].number;
    if (SignsDiffer(x, step)) {
        SetArithmeticError(result, ERR_NUM);
        return;
    }
    if (step == 0) {
        SetArithmeticError(result, ERR_DIV0);
        return;
    }
    SetArithmeticNumber(result, floor(CountSteps(x, step)) * step);
}

CATALOGUE_ROUTINE(Fn_EVEN)
{
    (void)context;
    double x = args[0].number;
    SetArithmeticNumber(result, x >= 0 ? 2 * ceil(x / 2) : 2 * floor(x / 2));
}

CATALOGUE_ROUTINE(Fn_ODD)
{
    (void)context;
    double x = args[0].number;
    SetArithmeticNumber(result, x >= 0 ? 2 * ceil((x - 1) / 2) + 1 : 2 * floor((x + 1) / 2) - 1);
}

CATALOGUE_ROUTINE(Fn_MOD)
{
    (void)context;
    double x = args[0].number, divisor = args[1].number;
    if (divisor == 0) {
        SetArithmeticError(result, ERR_DIV0);
        return;
    }
    // The exact remainder moved to the divisor's sign; x - floor(x / d) x d loses
    // every digit once the quotient passes 2^53.
    double rest = fmod(x, divisor);
    if (rest != 0 && (rest < 0) != (divisor < 0)) rest += divisor;
    SetArithmeticNumber(result, rest);
}

CATALOGUE_ROUTINE(Fn_QUOTIENT)
{
    (void)context;
    if (args[1].number == 0) {
        SetArithmeticError(result, ERR_DIV0);
        return;
    }
    SetArithmeticNumber(result, trunc(CountSteps(args[0].number, args[1].number)));
}

// ---------------------------------------------------------------------------
// Signs, powers, roots and logarithms
// ---------------------------------------------------------------------------

CATALOGUE_ROUTINE(Fn_ABS)
{
    (void)context;
    SetArithmeticNumber(result, fabs(args[0].number));
}

CATALOGUE_ROUTINE(Fn_SIGN)
{
    (void)context;
    double x = args[0].number;
    SetArithmeticNumber(result, x > 0 ? 1 : x < 0 ? -1 : 0);
}

CATALOGUE_ROUTINE(Fn_POWER)
{
    (void)context;
    double x = args[0].number, power = args[1].number;
    if (x == 0 && power == 0) {
        SetArithmeticError(result, ERR_NUM);
    } else if (x == 0 && power < 0) {
        SetArithmeticError(result, ERR_DIV0);
    } else if (x < 0 && fabs(power) < 1) {
        SetArithmeticError(result, ERR_NUM);
    } else {
        SetArithmeticNumber(result, pow(x, power));
    }
}

CATALOGUE_ROUTINE(Fn_SQRT)
{
    (void)context;
    double x = args[0].number;
    if (x < 0) {
        SetArithmeticError(result, ERR_NUM);
        return;
    }
    SetArithmeticNumber(result, sqrt(x));
}

CATALOGUE_ROUTINE(Fn_SQRTPI)
{
    (void)context;
    double x = args[0].number;
    if (x < 0) {
        SetArithmeticError(result, ERR_NUM);
        return;
    }
    SetArithmeticNumber(result, sqrt(x * PI_VALUE));
}

CATALOGUE_ROUTINE(Fn_EXP)
{
    (void)context;
    SetArithmeticNumber(result, exp(args[0].number));
}

CATALOGUE_ROUTINE(Fn_LN)
{
    (void)context;
    double x = args[0].number;
    if (x <= 0) {
        SetArithmeticError(result, ERR_NUM);
        return;
    }
    SetArithmeticNumber(result, log(x));
}

// Base-10 logarithms go through log10, which is exact at the powers of ten:
// ln(1000) x log10(e) gives 2.9999999999999996 and INT would make it 2.
CATALOGUE_ROUTINE(Fn_LOG10)
{
    (void)context;
    double x = args[0].number;
    if (x <= 0) {
        SetArithmeticError(result, ERR_NUM);
        return;
    }
    SetArithmeticNumber(result, log10(x));
}

CATALOGUE_ROUTINE(Fn_LOG)
{
    (void)context;
    double x = args[0].number;
    double base = args[1].type == VAL_NUMBER ? args[1].number : 10;
    if (x <= 0) {
        SetArithmeticError(result, ERR_NUM);
        return;
    }
    if (base == 10) {
        SetArithmeticNumber(result, log10(x));
        return;
    }
    double lnBase = log(base);
    if (lnBase == 0) {
        SetArithmeticError(result, ERR_DIV0);
        return;
    }
    SetArithmeticNumber(result, log(x) / lnBase);
}

// ---------------------------------------------------------------------------
// Angles, circular and hyperbolic functions
// ---------------------------------------------------------------------------

CATALOGUE_ROUTINE(Fn_PI)
{
    (void)args;
    (void)context;
    SetArithmeticNumber(result, PI_VALUE);
}

CATALOGUE_ROUTINE(Fn_DEGREES)
{
    (void)context;
    SetArithmeticNumber(result, args[0].number * 57.29577951308232);
}

CATALOGUE_ROUTINE(Fn_RADIANS)
{
    (void)context;
    SetArithmeticNumber(result, args[0].number * 0.017453292519943295);
}

CATALOGUE_ROUTINE(Fn_SIN)
{
    (void)context;
    SetArithmeticNumber(result, sin(args[0].number));
}

CATALOGUE_ROUTINE(Fn_COS)
{
    (void)context;
    SetArithmeticNumber(result, cos(args[0].number));
}

CATALOGUE_ROUTINE(Fn_TAN)
{
    (void)context;
    SetArithmeticNumber(result, tan(args[0].number));
}

CATALOGUE_ROUTINE(Fn_ASIN)
{
    (void)context;
    double x = args[0].number;
    if (!(x >= -1 && x <= 1)) {
        SetArithmeticError(result, ERR_NUM);
        return;
    }
    SetArithmeticNumber(result, asin(x));
}

CATALOGUE_ROUTINE(Fn_ACOS)
{
    (void)context;
    double x = args[0].number;
    if (!(x >= -1 && x <= 1)) {
        SetArithmeticError(result, ERR_NUM);
        return;
    }
    SetArithmeticNumber(result, acos(x));
}

CATALOGUE_ROUTINE(Fn_ATAN)
{
    (void)context;
    SetArithmeticNumber(result, atan(args[0].number));
}

CATALOGUE_ROUTINE(Fn_ATAN2)
{
    (void)context;
    double x = args[0].number, y = args[1].number;
    if (x == 0 && y == 0) {
        SetArithmeticError(result, ERR_DIV0);
        return;
    }
    SetArithmeticNumber(result, ComputeAtan2(y, x));
}

CATALOGUE_ROUTINE(Fn_SINH)
{
    (void)context;
    SetArithmeticNumber(result, sinh(args[0].number));
}

CATALOGUE_ROUTINE(Fn_COSH)
{
    (void)context;
    SetArithmeticNumber(result, cosh(args[0].number));
}

CATALOGUE_ROUTINE(Fn_TANH)
{
    (void)context;
    double x = args[0].number;
    // Beyond 20 the quotient is 1 to double precision, and the exponentials would overflow.
    if (fabs(x) > 20) {
        SetArithmeticNumber(result, x > 0 ? 1 : -1);
        return;
    }
    double up = exp(x), down = exp(-x);
    SetArithmeticNumber(result, (up - down) / (up + down));
}

// The inverse hyperbolic functions come from the library: ln(x + sqrt(x^2 + 1))
// written out cancels to ln(0) for large negative x and loses small arguments.
CATALOGUE_ROUTINE(Fn_ASINH)
{
    (void)context;
    SetArithmeticNumber(result, asinh(args[0].number));
}

CATALOGUE_ROUTINE(Fn_ACOSH)
{
    (void)context;
    double x = args[0].number;
    if (x < 1) {
        SetArithmeticError(result, ERR_NUM);
        return;
    }
    SetArithmeticNumber(result, acosh(x));
}

CATALOGUE_ROUTINE(Fn_ATANH)
{
    (void)context;
    double x = args[0].number;
    if (!(x > -1 && x < 1)) {
        SetArithmeticError(result, ERR_NUM);
        return;
    }
    SetArithmeticNumber(result, atanh(x));
}

CATALOGUE_ROUTINE(Fn_FISHER)
{
    Fn_ATANH(args, result, context);
}

// ---------------------------------------------------------------------------
// Factorials and combinations
// ---------------------------------------------------------------------------

CATALOGUE_ROUTINE(Fn_FACT)
{
    (void)context;
    double whole = trunc(args[0].number);
    int32_t n = 0;
    if (!(whole >= 0)) {
        SetArithmeticError(result, ERR_NUM);
        return;
    }
    SetArithmeticNumber(result, TruncateToInt32(whole, &n) ? ComputeFactorial(n) : HUGE_VAL);
}

CATALOGUE_ROUTINE(Fn_COMBIN)
{
    (void)context;
    int32_t n = 0, k = 0;
    if (!TruncateToInt32(args[0].number, &n) || !TruncateToInt32(args[1].number, &k) || k < 0 || k > n) {
        SetArithmeticError(result, ERR_NUM);
        return;
    }
    SetArithmeticNumber(result, ComputeBinomialCoefficient(n, k));
}
