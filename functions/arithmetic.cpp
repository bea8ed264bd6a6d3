// Scalar math and trigonometry routines (ABS ... ROMAN), the factorial and
// binomial cores, ComputeAtan2, the bounded integer truncation that the function
// files share, and the random-number generator behind RAND and RANDBETWEEN.
// A routine never leaves an infinite or NaN number in its result: #NUM! instead.
#include "functions/functions.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/drawing_objects.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

static const double PI_VALUE = 3.141592653589793;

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
    SetFiniteNumberValue(result, DrawRandomFraction());
}

CATALOGUE_ROUTINE(Fn_RANDBETWEEN)
{
    double lowest = trunc(args[0].number);
    double highest = trunc(args[1].number);
    if (highest < lowest) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, floor((highest - lowest + 1) * DrawRandomFraction()) + lowest);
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
    ROUND_HALF_AWAY,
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
    if (mode == ROUND_HALF_AWAY) rounded = scaled >= 0 ? RoundHalfAway(scaled) : -RoundHalfAway(-scaled);
    return digits >= 0 ? rounded / power : rounded * power;
}

// A missing num_digits is 0.
static double OptionalDigits(const CellValue* argument)
{
    return argument->type == VAL_NUMBER ? argument->number : 0;
}

CATALOGUE_ROUTINE(Fn_ROUNDDOWN)
{
    SetFiniteNumberValue(result, RoundAtDigits(args[0].number, OptionalDigits(&args[1]), ROUND_TOWARD_ZERO));
}

CATALOGUE_ROUTINE(Fn_TRUNC)
{
    Fn_ROUNDDOWN(args, result, context);
}

CATALOGUE_ROUTINE(Fn_ROUNDUP)
{
    SetFiniteNumberValue(result, RoundAtDigits(args[0].number, OptionalDigits(&args[1]), ROUND_AWAY_FROM_ZERO));
}

CATALOGUE_ROUTINE(Fn_ROUND)
{
    SetFiniteNumberValue(result, RoundAtDigits(args[0].number, args[1].number, ROUND_HALF_AWAY));
}

CATALOGUE_ROUTINE(Fn_INT)
{
    SetFiniteNumberValue(result, floor(args[0].number));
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

CATALOGUE_ROUTINE(Fn_MROUND)
{
    double x = args[0].number, multiple = args[1].number;
    if (SignsDiffer(x, multiple)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, multiple == 0 ? 0 : RoundHalfAway(CountSteps(x, multiple)) * multiple);
}

CATALOGUE_ROUTINE(Fn_CEILING)
{
    double x = args[0].number, step = args[1].number;
    if (SignsDiffer(x, step)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, step == 0 ? 0 : ceil(CountSteps(x, step)) * step);
}

CATALOGUE_ROUTINE(Fn_FLOOR)
{
    double x = args[0].number, step = args[1].number;
    if (SignsDiffer(x, step)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    if (step == 0) {
        SetErrorValue(result, ERR_DIV0);
        return;
    }
    SetFiniteNumberValue(result, floor(CountSteps(x, step)) * step);
}

CATALOGUE_ROUTINE(Fn_EVEN)
{
    double x = args[0].number;
    SetFiniteNumberValue(result, x >= 0 ? 2 * ceil(x / 2) : 2 * floor(x / 2));
}

CATALOGUE_ROUTINE(Fn_ODD)
{
    double x = args[0].number;
    SetFiniteNumberValue(result, x >= 0 ? 2 * ceil((x - 1) / 2) + 1 : 2 * floor((x + 1) / 2) - 1);
}

CATALOGUE_ROUTINE(Fn_MOD)
{
    double x = args[0].number, divisor = args[1].number;
    if (divisor == 0) {
        SetErrorValue(result, ERR_DIV0);
        return;
    }
    // The exact remainder moved to the divisor's sign; x - floor(x / d) x d loses
    // every digit once the quotient passes 2^53.
    double rest = fmod(x, divisor);
    if (rest != 0 && (rest < 0) != (divisor < 0)) rest += divisor;
    SetFiniteNumberValue(result, rest);
}

CATALOGUE_ROUTINE(Fn_QUOTIENT)
{
    if (args[1].number == 0) {
        SetErrorValue(result, ERR_DIV0);
        return;
    }
    SetFiniteNumberValue(result, trunc(CountSteps(args[0].number, args[1].number)));
}

// ---------------------------------------------------------------------------
// Signs, powers, roots and logarithms
// ---------------------------------------------------------------------------

CATALOGUE_ROUTINE(Fn_ABS)
{
    SetFiniteNumberValue(result, fabs(args[0].number));
}

CATALOGUE_ROUTINE(Fn_SIGN)
{
    double x = args[0].number;
    SetFiniteNumberValue(result, x > 0 ? 1 : x < 0 ? -1 : 0);
}

CATALOGUE_ROUTINE(Fn_POWER)
{
    double x = args[0].number, power = args[1].number;
    if (x == 0 && power == 0) {
        SetErrorValue(result, ERR_NUM);
    } else if (x == 0 && power < 0) {
        SetErrorValue(result, ERR_DIV0);
    } else if (x < 0 && fabs(power) < 1) {
        SetErrorValue(result, ERR_NUM);
    } else {
        SetFiniteNumberValue(result, pow(x, power));
    }
}

CATALOGUE_ROUTINE(Fn_SQRT)
{
    double x = args[0].number;
    if (x < 0) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, sqrt(x));
}

CATALOGUE_ROUTINE(Fn_SQRTPI)
{
    double x = args[0].number;
    if (x < 0) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, sqrt(x * PI_VALUE));
}

CATALOGUE_ROUTINE(Fn_EXP)
{
    SetFiniteNumberValue(result, exp(args[0].number));
}

CATALOGUE_ROUTINE(Fn_LN)
{
    double x = args[0].number;
    if (x <= 0) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, log(x));
}

// Base-10 logarithms go through log10, which is exact at the powers of ten:
// ln(1000) x log10(e) gives 2.9999999999999996 and INT would make it 2.
CATALOGUE_ROUTINE(Fn_LOG10)
{
    double x = args[0].number;
    if (x <= 0) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, log10(x));
}

CATALOGUE_ROUTINE(Fn_LOG)
{
    double x = args[0].number;
    double base = args[1].type == VAL_NUMBER ? args[1].number : 10;
    if (x <= 0) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    if (base == 10) {
        SetFiniteNumberValue(result, log10(x));
        return;
    }
    double lnBase = log(base);
    if (lnBase == 0) {
        SetErrorValue(result, ERR_DIV0);
        return;
    }
    SetFiniteNumberValue(result, log(x) / lnBase);
}

// ---------------------------------------------------------------------------
// Angles, circular and hyperbolic functions
// ---------------------------------------------------------------------------

CATALOGUE_ROUTINE(Fn_PI)
{
    (void)args;
    SetFiniteNumberValue(result, PI_VALUE);
}

CATALOGUE_ROUTINE(Fn_DEGREES)
{
    SetFiniteNumberValue(result, args[0].number * 57.29577951308232);
}

CATALOGUE_ROUTINE(Fn_RADIANS)
{
    SetFiniteNumberValue(result, args[0].number * 0.017453292519943295);
}

CATALOGUE_ROUTINE(Fn_SIN)
{
    SetFiniteNumberValue(result, sin(args[0].number));
}

CATALOGUE_ROUTINE(Fn_COS)
{
    SetFiniteNumberValue(result, cos(args[0].number));
}

CATALOGUE_ROUTINE(Fn_TAN)
{
    SetFiniteNumberValue(result, tan(args[0].number));
}

CATALOGUE_ROUTINE(Fn_ASIN)
{
    double x = args[0].number;
    if (!(x >= -1 && x <= 1)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, asin(x));
}

CATALOGUE_ROUTINE(Fn_ACOS)
{
    double x = args[0].number;
    if (!(x >= -1 && x <= 1)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, acos(x));
}

CATALOGUE_ROUTINE(Fn_ATAN)
{
    SetFiniteNumberValue(result, atan(args[0].number));
}

CATALOGUE_ROUTINE(Fn_ATAN2)
{
    double x = args[0].number, y = args[1].number;
    if (x == 0 && y == 0) {
        SetErrorValue(result, ERR_DIV0);
        return;
    }
    SetFiniteNumberValue(result, ComputeAtan2(y, x));
}

CATALOGUE_ROUTINE(Fn_SINH)
{
    SetFiniteNumberValue(result, sinh(args[0].number));
}

CATALOGUE_ROUTINE(Fn_COSH)
{
    SetFiniteNumberValue(result, cosh(args[0].number));
}

CATALOGUE_ROUTINE(Fn_TANH)
{
    double x = args[0].number;
    // Beyond 20 the quotient is 1 to double precision, and the exponentials would overflow.
    if (fabs(x) > 20) {
        SetFiniteNumberValue(result, x > 0 ? 1 : -1);
        return;
    }
    double up = exp(x), down = exp(-x);
    SetFiniteNumberValue(result, (up - down) / (up + down));
}

// The inverse hyperbolic functions come from the library: ln(x + sqrt(x^2 + 1))
// written out cancels to ln(0) for large negative x and loses small arguments.
CATALOGUE_ROUTINE(Fn_ASINH)
{
    SetFiniteNumberValue(result, asinh(args[0].number));
}

CATALOGUE_ROUTINE(Fn_ACOSH)
{
    double x = args[0].number;
    if (x < 1) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, acosh(x));
}

CATALOGUE_ROUTINE(Fn_ATANH)
{
    double x = args[0].number;
    if (!(x > -1 && x < 1)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, atanh(x));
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
    double whole = trunc(args[0].number);
    int32_t n = 0;
    if (!(whole >= 0)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, TruncateToInt32(whole, &n) ? ComputeFactorial(n) : HUGE_VAL);
}

CATALOGUE_ROUTINE(Fn_COMBIN)
{
    int32_t n = 0, k = 0;
    if (!TruncateToInt32(args[0].number, &n) || !TruncateToInt32(args[1].number, &k) || k < 0 || k > n) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, ComputeBinomialCoefficient(n, k));
}

// ---------------------------------------------------------------------------
// Greatest common divisor and least common multiple
// ---------------------------------------------------------------------------

// Collects the numbers of every present argument (cells converted to numbers, the
// first error stopping); 0, with that error in the result, when one is met.
static int CollectDivisorNumbers(const CellValue* args, EvalContext* context, NumberList* list, CellValue* result)
{
    *list = NumberList{};
    list->error.type = VAL_EMPTY;
    list->stopAtError = 1;
    return AppendSlotNumbers(args, 0, 28, context->sheet, list, result);
}

// Euclid's algorithm on whole doubles; fmod is exact, so no remainder goes astray.
static double GreatestCommonDivisor(double a, double b)
{
    while (b > 0) {
        double rest = fmod(a, b);
        a = b;
        b = rest;
    }
    return a;
}

CATALOGUE_ROUTINE(Fn_GCD)
{
    NumberList list;
    if (!CollectDivisorNumbers(args, context, &list, result)) return;
    double divisor = 0;
    for (int i = 0; i < list.count; i++) {
        double value = floor(list.values[i]);
        if (value < 0) {
            FreeAndNull(&list.values);
            SetErrorValue(result, ERR_NUM);
            return;
        }
        if (value > 0) divisor = GreatestCommonDivisor(value, divisor);
    }
    FreeAndNull(&list.values);
    SetFiniteNumberValue(result, divisor);
}

// Multiples are exact in 64-bit integers up to 2^53, the largest a double holds
// without a gap; a number or a multiple beyond that is #NUM!.
CATALOGUE_ROUTINE(Fn_LCM)
{
    static const uint64_t EXACT_LIMIT = (uint64_t)1 << 53;
    NumberList list;
    if (!CollectDivisorNumbers(args, context, &list, result)) return;
    uint64_t multiple = 1;
    for (int i = 0; i < list.count; i++) {
        double value = trunc(list.values[i]);
        if (!(value >= 1 && value <= (double)EXACT_LIMIT)) {
            multiple = 0;
            break;
        }
        uint64_t v = (uint64_t)value;
        uint64_t step = v / (uint64_t)GreatestCommonDivisor((double)v, (double)multiple);
        if (multiple > EXACT_LIMIT / step) {
            multiple = 0;
            break;
        }
        multiple *= step;
    }
    FreeAndNull(&list.values);
    if (multiple == 0) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, (double)multiple);
}

// ---------------------------------------------------------------------------
// Roman numerals
// ---------------------------------------------------------------------------

// One shortened form of 4 or 9 hundreds (or tens): when the rest is at least
// `least` and the form at least `form`, `letter` is written before the big letter
// and `least` leaves the rest.
struct RomanShortcut {
    int least;
    int form;
    WCHAR letter;
};

static const RomanShortcut HUNDRED_SHORTCUTS[] = {{99, 4, L'I'}, {95, 3, L'V'}, {90, 2, L'X'}, {50, 1, L'L'}};
static const RomanShortcut TEN_SHORTCUTS[] = {{9, 2, L'I'}, {5, 1, L'V'}};

static void AppendRoman(WCHAR* text, int* length, const WCHAR* part)
{
    while (*part) text[(*length)++] = *part++;
}

// Writes one decimal place of value `digit` with the letters for 1, 5 and 10 of
// that place; a 4 or 9 takes the first shortcut that the rest and the form allow.
static void AppendRomanPlace(WCHAR* text, int* length, int digit, int* rest, int form, const WCHAR letters[3],
                             const RomanShortcut* shortcuts, int shortcutCount)
{
    if (digit == 4 || digit == 9) {
        WCHAR big = digit == 4 ? letters[1] : letters[2];
        WCHAR small = letters[0];
        for (int i = 0; i < shortcutCount; i++) {
            if (*rest >= shortcuts[i].least && form >= shortcuts[i].form) {
                small = shortcuts[i].letter;
                *rest -= shortcuts[i].least;
                break;
            }
        }
        text[(*length)++] = small;
        text[(*length)++] = big;
        return;
    }
    if (digit >= 5) text[(*length)++] = letters[1];
    for (int i = 0; i < digit % 5; i++) text[(*length)++] = letters[0];
}

// The form argument: 0 when absent, a number truncated, a number read from a text
// as if typed on the sheet, TRUE 0 and FALSE 4; -1 when it is no form. An error is left in *error.
static int ReadRomanForm(const CellValue* argument, int sheet, int* error)
{
    int32_t form = -1;
    switch (argument->type) {
    case VAL_EMPTY:
        return 0;
    case VAL_NUMBER:
        if (!TruncateToInt32(argument->number, &form)) return -1;
        return form;
    case VAL_LOGICAL:
        return argument->logical ? 0 : 4;
    case VAL_ERROR:
        *error = argument->error;
        return -1;
    case VAL_TEXT: {
        double number = 0;
        if (!ClassifyTypedNumber(sheet, argument->text, &number) ||
            !TruncateToInt32(number, &form))
            return -1;
        return form;
    }
    default:
        return -1;
    }
}

CATALOGUE_ROUTINE(Fn_ROMAN)
{
    int error = -1;
    int form = ReadRomanForm(&args[1], context->sheet, &error);
    if (error >= 0) {
        SetErrorValue(result, (ErrorCode)error);
        return;
    }
    double whole = trunc(args[0].number);
    if (!(whole >= 0 && whole <= 3999) || form < 0 || form > 4) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    int n = (int)whole;
    WCHAR* text = NULL;
    if (!AllocOrComplain(&text, 16 * sizeof(WCHAR))) {
        SetErrorValue(result, ERR_NA);
        return;
    }
    static const WCHAR* const THOUSANDS[] = {L"", L"M", L"MM", L"MMM"};
    int length = 0;
    AppendRoman(text, &length, THOUSANDS[n / 1000]);
    int rest = n % 100;
    AppendRomanPlace(text, &length, n / 100 % 10, &rest, form, L"CDM", HUNDRED_SHORTCUTS, 4);
    int units = rest % 10;
    AppendRomanPlace(text, &length, rest / 10, &units, form, L"XLC", TEN_SHORTCUTS, 2);
    AppendRomanPlace(text, &length, units, &units, 0, L"IVX", NULL, 0);
    text[length] = 0;
    result->text = text;
    result->type = VAL_TEXT;
}
