// Complex numbers held as text ("3+4i", "-2.5j"): ParseComplexText and
// FormatComplexText, which follow the regional decimal separator, StoreComplexResult,
// and the COMPLEX and IM... routines that compute on the real and imaginary parts.
#include "functions/functions.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/memory.h"
#include "workbook/drawing_objects.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

struct ComplexNumber {
    double real;
    double imaginary;
    WCHAR suffix;   // L'i', L'j', or 0 when the text had no unit
};

// Mantissa digits kept for the conversion; later ones cannot change the double.
enum { COMPLEX_MANTISSA_DIGITS = 40 };

static WCHAR ComplexDecimalSeparator()
{
    WCHAR separator = LocaleSettings.decimalSeparator[0];
    return separator ? separator : L'.';
}

static int SkipComplexSpaces(const WCHAR* text, int at)
{
    while (text[at] == L' ') at++;
    return at;
}

static int IsComplexDigit(WCHAR ch)
{
    return ch >= L'0' && ch <= L'9';
}

// 1 when text[at] is a unit letter and only spaces follow it.
static int IsFinalUnit(const WCHAR* text, int at)
{
    return (text[at] == L'i' || text[at] == L'j') && text[SkipComplexSpaces(text, at + 1)] == 0;
}

// Reads an unsigned mantissa (digits with an optional fraction, or the separator and
// at least one digit) and an optional exponent (E or e, a sign, digits; spaces may
// precede each part) from *at. The decimal digits are converted as a whole, so that
// "0.3" reads as the double nearest 0.3. 0 when no number stands there.
static int ReadComplexPart(const WCHAR* text, int* at, WCHAR separator, double* value)
{
    char digits[COMPLEX_MANTISSA_DIGITS + 1];
    int kept = 0, scale = 0, seen = 0, i = *at;
    for (; IsComplexDigit(text[i]); i++, seen++) {
        if (kept == 0 && text[i] == L'0') continue;
        if (kept < COMPLEX_MANTISSA_DIGITS) digits[kept++] = (char)text[i];
        else scale++;
    }
    if (text[i] == separator && (seen > 0 || IsComplexDigit(text[i + 1]))) {
        for (i++; IsComplexDigit(text[i]); i++, seen++) {
            if (kept == 0 && text[i] == L'0') {
                scale--;
                continue;
            }
            if (kept < COMPLEX_MANTISSA_DIGITS) {
                digits[kept++] = (char)text[i];
                scale--;
            }
        }
    }
    if (seen == 0) return 0;
    int marker = SkipComplexSpaces(text, i);
    if (text[marker] == L'E' || text[marker] == L'e') {
        int j = SkipComplexSpaces(text, marker + 1);
        int negative = text[j] == L'-';
        if (text[j] == L'+' || text[j] == L'-') j = SkipComplexSpaces(text, j + 1);
        if (!IsComplexDigit(text[j])) return 0;
        long exponent = 0;
        for (; IsComplexDigit(text[j]); j++) {
            if (exponent < 100000) exponent = exponent * 10 + (text[j] - L'0');
        }
        scale += negative ? -(int)exponent : (int)exponent;
        i = j;
    }
    digits[kept] = 0;
    double number = 0;
    if (kept > 0) {
        char written[COMPLEX_MANTISSA_DIGITS + 16];
        snprintf(written, sizeof written, "%se%d", digits, scale);
        number = strtod(written, NULL);
    }
    *at = i;
    *value = number;
    return 1;
}

int ParseComplexText(const WCHAR* text, double* real, double* imaginary, WCHAR* suffix)
{
    if (!text) return 0;
    WCHAR separator = ComplexDecimalSeparator();
    ComplexNumber number = {0, 0, 0};
    int at = SkipComplexSpaces(text, 0);
    double sign = 1;
    if (text[at] == L'+' || text[at] == L'-') {
        sign = text[at] == L'-' ? -1 : 1;
        at = SkipComplexSpaces(text, at + 1);
    }
    if (text[at] == 0) return 0;
    double first = 0;
    if (IsFinalUnit(text, at)) {
        number.imaginary = sign;
        number.suffix = text[at];
    } else {
        if (!ReadComplexPart(text, &at, separator, &first)) return 0;
        first *= sign;
        at = SkipComplexSpaces(text, at);
        if (IsFinalUnit(text, at)) {
            number.imaginary = first;
            number.suffix = text[at];
        } else if (text[at] == 0) {
            number.real = first;
        } else {
            if (text[at] != L'+' && text[at] != L'-') return 0;
            double secondSign = text[at] == L'-' ? -1 : 1;
            at = SkipComplexSpaces(text, at + 1);
            double second = 1;
            if (!IsFinalUnit(text, at)) {
                if (!ReadComplexPart(text, &at, separator, &second)) return 0;
                at = SkipComplexSpaces(text, at);
                if (!IsFinalUnit(text, at)) return 0;
            }
            number.real = first;
            number.imaginary = secondSign * second;
            number.suffix = text[at];
        }
    }
    if (!isfinite(number.real) || !isfinite(number.imaginary)) return 0;
    *real = number.real;
    *imaginary = number.imaginary;
    *suffix = number.suffix;
    return 1;
}

// Appends text to the buffer, within its capacity.
static void AppendComplexText(WCHAR* buffer, int capacity, int* length, const WCHAR* text)
{
    for (; *text && *length < capacity - 1; text++) buffer[(*length)++] = *text;
    buffer[*length] = 0;
}

// The text of a complex number in a static buffer that the next call overwrites;
// a suffix of 0 means "i".
static const WCHAR* FormatComplexText(double real, double imaginary, WCHAR suffix)
{
    enum { CAPACITY = 96 };
    static WCHAR buffer[CAPACITY];
    int length = 0;
    buffer[0] = 0;
    if (real != 0) {
        AppendComplexText(buffer, CAPACITY, &length, NumberToText(real, 15));
        if (imaginary == 0) return buffer;
        AppendComplexText(buffer, CAPACITY, &length, imaginary > 0 ? L"+" : L"-");
    } else {
        if (imaginary == 0) return L"0";
        if (imaginary < 0) AppendComplexText(buffer, CAPACITY, &length, L"-");
    }
    double magnitude = fabs(imaginary);
    if (magnitude != 1) AppendComplexText(buffer, CAPACITY, &length, NumberToText(magnitude, 15));
    WCHAR unit[2] = {suffix ? suffix : L'i', 0};
    AppendComplexText(buffer, CAPACITY, &length, unit);
    return buffer;
}

// Puts the text of the complex number into the result as owned text; #NUM! for
// a part that is not finite, #N/A after the out-of-memory box.
static void StoreComplexResult(double real, double imaginary, WCHAR suffix, CellValue* result)
{
    // A part beyond the double range would give a text no complex routine reads back.
    if (!isfinite(real) || !isfinite(imaginary)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetTextValue(result, FormatComplexText(real, imaginary, suffix));
}

static void StoreComplexNumber(const ComplexNumber* number, CellValue* result)
{
    StoreComplexResult(number->real, number->imaginary, number->suffix, result);
}

// Parses a text argument; 0, with #NUM! in the result, when it is no complex number.
static int ReadComplexArgument(const CellValue* argument, ComplexNumber* number, CellValue* result)
{
    if (argument->type != VAL_TEXT ||
        !ParseComplexText(argument->text, &number->real, &number->imaginary, &number->suffix)) {
        SetErrorValue(result, ERR_NUM);
        return 0;
    }
    return 1;
}

static int SuffixesAgree(WCHAR a, WCHAR b)
{
    return a == 0 || b == 0 || a == b;
}

static double ComplexModulus(const ComplexNumber* z)
{
    return sqrt(z->real * z->real + z->imaginary * z->imaginary);
}

CATALOGUE_ROUTINE(Fn_COMPLEX)
{
    WCHAR suffix = L'i';
    if (args[2].type != VAL_EMPTY) {
        const WCHAR* text = args[2].type == VAL_TEXT ? args[2].text : NULL;
        if (!text || (text[0] != L'i' && text[0] != L'j') || text[1] != 0) {
            SetErrorValue(result, ERR_VALUE);
            return;
        }
        suffix = text[0];
    }
    StoreComplexResult(args[0].number, args[1].number, suffix, result);
}

CATALOGUE_ROUTINE(Fn_IMABS)
{
    ComplexNumber z;
    if (ReadComplexArgument(&args[0], &z, result)) SetFiniteNumberValue(result, ComplexModulus(&z));
}

CATALOGUE_ROUTINE(Fn_IMREAL)
{
    ComplexNumber z;
    if (ReadComplexArgument(&args[0], &z, result)) SetFiniteNumberValue(result, z.real);
}

CATALOGUE_ROUTINE(Fn_IMAGINARY)
{
    ComplexNumber z;
    if (ReadComplexArgument(&args[0], &z, result)) SetFiniteNumberValue(result, z.imaginary);
}

CATALOGUE_ROUTINE(Fn_IMARGUMENT)
{
    ComplexNumber z;
    if (!ReadComplexArgument(&args[0], &z, result)) return;
    if (z.real == 0 && z.imaginary == 0) {
        SetErrorValue(result, ERR_DIV0);
        return;
    }
    SetFiniteNumberValue(result, ComputeAtan2(z.imaginary, z.real));
}

CATALOGUE_ROUTINE(Fn_IMCONJUGATE)
{
    ComplexNumber z;
    if (ReadComplexArgument(&args[0], &z, result)) StoreComplexResult(z.real, -z.imaginary, z.suffix, result);
}

CATALOGUE_ROUTINE(Fn_IMCOS)
{
    ComplexNumber z;
    if (!ReadComplexArgument(&args[0], &z, result)) return;
    StoreComplexResult(cos(z.real) * cosh(z.imaginary), -(sin(z.real) * sinh(z.imaginary)), z.suffix, result);
}

CATALOGUE_ROUTINE(Fn_IMSIN)
{
    ComplexNumber z;
    if (!ReadComplexArgument(&args[0], &z, result)) return;
    StoreComplexResult(sin(z.real) * cosh(z.imaginary), cos(z.real) * sinh(z.imaginary), z.suffix, result);
}

CATALOGUE_ROUTINE(Fn_IMEXP)
{
    ComplexNumber z;
    if (!ReadComplexArgument(&args[0], &z, result)) return;
    double scale = exp(z.real);
    StoreComplexResult(scale * cos(z.imaginary), scale * sin(z.imaginary), z.suffix, result);
}

// ln z = ln |z| + i arg z, scaled by `factor` for the other bases.
static void StoreComplexLogarithm(const CellValue* args, double factor, CellValue* result)
{
    ComplexNumber z;
    if (!ReadComplexArgument(&args[0], &z, result)) return;
    if (z.real == 0 && z.imaginary == 0) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    StoreComplexResult(log(ComplexModulus(&z)) * factor, ComputeAtan2(z.imaginary, z.real) * factor, z.suffix,
                       result);
}

CATALOGUE_ROUTINE(Fn_IMLN)
{
    StoreComplexLogarithm(args, 1, result);
}

CATALOGUE_ROUTINE(Fn_IMLOG10)
{
    StoreComplexLogarithm(args, 0.43429448190325176, result);
}

CATALOGUE_ROUTINE(Fn_IMLOG2)
{
    StoreComplexLogarithm(args, 1.4426950408889634, result);
}

CATALOGUE_ROUTINE(Fn_IMPOWER)
{
    ComplexNumber z;
    if (!ReadComplexArgument(&args[0], &z, result)) return;
    double power = args[1].number;
    if (z.real == 0 && z.imaginary == 0) {
        // 0 to a negative power is as undefined as 0 to the power 0.
        if (power > 0) StoreComplexResult(0, 0, z.suffix, result);
        else SetErrorValue(result, ERR_NUM);
        return;
    }
    double modulus = pow(ComplexModulus(&z), power);
    double angle = ComputeAtan2(z.imaginary, z.real) * power;
    StoreComplexResult(modulus * cos(angle), modulus * sin(angle), z.suffix, result);
}

CATALOGUE_ROUTINE(Fn_IMSQRT)
{
    ComplexNumber z;
    if (!ReadComplexArgument(&args[0], &z, result)) return;
    double x = z.real, y = z.imaginary;
    if (y == 0) {
        if (x >= 0) StoreComplexResult(sqrt(x), 0, z.suffix, result);
        else StoreComplexResult(0, sqrt(-x), z.suffix, result);
    } else if (x == 0) {
        double part = sqrt(fabs(y) / 2);
        StoreComplexResult(part, y > 0 ? part : -part, z.suffix, result);
    } else {
        double root = sqrt(ComplexModulus(&z));
        double angle = atan2(y, x) / 2;
        StoreComplexResult(root * cos(angle), root * sin(angle), z.suffix, result);
    }
}

// Reads both arguments of IMDIV and IMSUB; the result takes the first one's suffix
// unless it has none. 0 when a text does not parse (#NUM!) or the suffixes disagree.
static int ReadComplexPair(const CellValue* args, ErrorCode disagreement, ComplexNumber* z, ComplexNumber* w,
                           CellValue* result)
{
    if (!ReadComplexArgument(&args[0], z, result) || !ReadComplexArgument(&args[1], w, result)) return 0;
    if (!SuffixesAgree(z->suffix, w->suffix)) {
        SetErrorValue(result, disagreement);
        return 0;
    }
    if (!z->suffix) z->suffix = w->suffix;
    return 1;
}

CATALOGUE_ROUTINE(Fn_IMDIV)
{
    ComplexNumber z, w;
    if (!ReadComplexPair(args, ERR_NUM, &z, &w, result)) return;
    double d = w.real * w.real + w.imaginary * w.imaginary;
    if (d == 0) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    StoreComplexResult((w.real * z.real + w.imaginary * z.imaginary) / d,
                       (w.real * z.imaginary - w.imaginary * z.real) / d, z.suffix, result);
}

CATALOGUE_ROUTINE(Fn_IMSUB)
{
    ComplexNumber z, w;
    if (!ReadComplexPair(args, ERR_VALUE, &z, &w, result)) return;
    StoreComplexResult(z.real - w.real, z.imaginary - w.imaginary, z.suffix, result);
}

enum ComplexFold {
    FOLD_SUM,
    FOLD_PRODUCT,
};

// Folds one element into the running value; 0, with the error in the result, when
// the element is an error, a text that does not parse, or a text whose suffix disagrees.
static int FoldComplexElement(const CellValue* element, ComplexFold fold, ComplexNumber* running, CellValue* result)
{
    switch (element->type) {
    case VAL_NUMBER:
        if (fold == FOLD_SUM) {
            running->real += element->number;
        } else {
            running->real *= element->number;
            running->imaginary *= element->number;
        }
        return 1;
    case VAL_TEXT: {
        ComplexNumber z;
        if (!ReadComplexArgument(element, &z, result)) return 0;
        if (!SuffixesAgree(running->suffix, z.suffix)) {
            SetErrorValue(result, ERR_VALUE);
            return 0;
        }
        if (!running->suffix) running->suffix = z.suffix;
        if (fold == FOLD_SUM) {
            running->real += z.real;
            running->imaginary += z.imaginary;
        } else {
            double real = running->real * z.real - running->imaginary * z.imaginary;
            running->imaginary = running->real * z.imaginary + running->imaginary * z.real;
            running->real = real;
        }
        return 1;
    }
    case VAL_LOGICAL:
        if (fold == FOLD_SUM && element->logical) running->real += 1;
        if (fold == FOLD_PRODUCT && !element->logical) running->real = running->imaginary = 0;
        return 1;
    case VAL_EMPTY:
        if (fold == FOLD_PRODUCT) running->real = running->imaginary = 0;
        return 1;
    case VAL_ERROR:
        SetErrorValue(result, (ErrorCode)element->error);
        return 0;
    default:
        return 1;
    }
}

// IMSUM and IMPRODUCT: every present argument as an array, its elements in order.
static void FoldComplexArguments(CellValue* args, ComplexFold fold, CellValue* result, EvalContext* context)
{
    ComplexNumber running = {fold == FOLD_SUM ? 0.0 : 1.0, 0, 0};
    for (int i = 0; i < 29; i++) {
        if (args[i].type == VAL_EMPTY) continue;
        CellValue elements{};
        CoerceValue(&args[i], &elements, VAL_ARRAY, context);
        if (elements.type != VAL_ARRAY) {
            FreeCellValue(&elements);
            SetErrorValue(result, elements.type == VAL_ERROR ? (ErrorCode)elements.error : ERR_VALUE);
            return;
        }
        int count = elements.array.rows * elements.array.columns;
        int folded = 1;
        for (int e = 0; e < count && folded; e++) folded = FoldComplexElement(&elements.array.items[e], fold, &running, result);
        FreeCellValue(&elements);
        if (!folded) return;
    }
    StoreComplexNumber(&running, result);
}

CATALOGUE_ROUTINE(Fn_IMSUM)
{
    FoldComplexArguments(args, FOLD_SUM, result, context);
}

CATALOGUE_ROUTINE(Fn_IMPRODUCT)
{
    FoldComplexArguments(args, FOLD_PRODUCT, result, context);
}
