// Conversions between binary, octal, decimal and hexadecimal (the BIN2..., OCT2...,
// DEC2... and HEX2... routines), the step tests DELTA and GESTEP, and FACTDOUBLE.
// Negative values are written and read as ten-digit two's complement in the
// text's base; no result text is longer than ten digits.
#include "functions/functions.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/memory.h"

#include <math.h>

enum { MAX_BASE_DIGITS = 10 };

// Where the value of a conversion comes from.
enum BaseSource {
    SOURCE_BINARY,      // a number whose decimal digits are binary digits
    SOURCE_OCTAL,       // a number whose decimal digits are octal digits
    SOURCE_DECIMAL,     // a number
    SOURCE_HEX,         // a text of hexadecimal digits
};

struct BaseConversion {
    BaseSource source;
    int targetBase;     // 2, 8 or 16
    double lowest;      // range of values the target text can show
    double highest;
};

static const BaseConversion BIN2HEX_CONVERSION = {SOURCE_BINARY, 16, -512, 511};
static const BaseConversion BIN2OCT_CONVERSION = {SOURCE_BINARY, 8, -512, 511};
static const BaseConversion DEC2BIN_CONVERSION = {SOURCE_DECIMAL, 2, -512, 511};
static const BaseConversion DEC2HEX_CONVERSION = {SOURCE_DECIMAL, 16, -2147483648.0, 2147483647.0};
static const BaseConversion DEC2OCT_CONVERSION = {SOURCE_DECIMAL, 8, -536870912, 536870911};
static const BaseConversion HEX2BIN_CONVERSION = {SOURCE_HEX, 2, -512, 511};
static const BaseConversion HEX2OCT_CONVERSION = {SOURCE_HEX, 8, -536870912, 536870911};
static const BaseConversion OCT2BIN_CONVERSION = {SOURCE_OCTAL, 2, -512, 511};
static const BaseConversion OCT2HEX_CONVERSION = {SOURCE_OCTAL, 16, -134217728, 134217727};

// Reads a binary or octal source: the decimal digits of the truncated number are
// digits of `base`. A ten-digit source is two's complement: binary when it starts
// with 1; octal only when it starts with 7 (0 to 6 are refused there). Negative
// numbers and numbers of more than ten digits are refused before any digit is
// looked at, so that no part of a larger number can pass for a valid source.
static int ReadDigitsOfNumber(double number, int base, int64_t* value)
{
    double whole = trunc(number);
    if (!(whole >= 0) || number >= 1e10) return 0;
    char digits[16];
    int length = 0;
    for (uint64_t rest = (uint64_t)whole; rest > 0 || length == 0; rest /= 10) digits[length++] = (char)('0' + rest % 10);
    int64_t result = 0;
    for (int i = length - 1; i >= 0; i--) {
        int digit = digits[i] - '0';
        if (digit >= base) return 0;
        result = result * base + digit;
    }
    if (length == MAX_BASE_DIGITS) {
        int leading = digits[length - 1] - '0';
        if (base == 8 && leading != 7) return 0;
        result -= (base == 2) ? 1024 : 1073741824;  // 2^10 or 8^10
    }
    *value = result;
    return 1;
}

// Reads a hexadecimal text of at most ten digits (either case); ten digits that
// start with 8 to F are a negative 40-bit two's complement value. "" is 0.
static int ReadHexText(const WCHAR* text, int64_t* value)
{
    static const char HEX_DIGITS[] = "0123456789ABCDEF";
    int length = 0;
    while (text[length]) length++;
    if (length > MAX_BASE_DIGITS) return 0;
    int64_t result = 0;
    for (int i = 0; i < length; i++) {
        WCHAR ch = text[i];
        if (ch >= L'a' && ch <= L'z') ch = (WCHAR)(ch - L'a' + L'A');
        int digit = 0;
        while (digit < 16 && HEX_DIGITS[digit] != ch) digit++;
        if (digit == 16) return 0;
        result = result * 16 + digit;
    }
    if (length == MAX_BASE_DIGITS && result >= ((int64_t)8 << 36)) result -= (int64_t)1 << 40;
    *value = result;
    return 1;
}

// Reads the source argument of a conversion; 0 when it is no valid source.
static int ReadBaseSource(const CellValue* argument, BaseSource source, const BaseConversion* conversion,
                          int64_t* value)
{
    switch (source) {
    case SOURCE_BINARY:
        return argument->type == VAL_NUMBER && ReadDigitsOfNumber(argument->number, 2, value);
    case SOURCE_OCTAL:
        return argument->type == VAL_NUMBER && ReadDigitsOfNumber(argument->number, 8, value);
    case SOURCE_HEX:
        return argument->type == VAL_TEXT && ReadHexText(argument->text, value);
    case SOURCE_DECIMAL: {
        if (argument->type != VAL_NUMBER) return 0;
        double number = argument->number;
        // The binary target truncates before its range test; the others test the number itself.
        if (conversion->targetBase == 2) number = trunc(number);
        if (!(number >= conversion->lowest && number <= conversion->highest)) return 0;
        *value = (int64_t)trunc(number);
        return 1;
    }
    }
    return 0;
}

// Writes the value as text in the target base: digits in full, at least `places`
// of them (0 padding, F for a negative hexadecimal value); a negative value is
// its ten-digit two's complement whatever the places.
static void WriteBaseText(int64_t value, const CellValue* placesArgument, const BaseConversion* conversion,
                          CellValue* result)
{
    int32_t places = 0;
    if (placesArgument->type == VAL_NUMBER) {
        if (!TruncateToInt32(placesArgument->number, &places)) places = -1;
    }
    if (places < 0 || places > MAX_BASE_DIGITS || value < conversion->lowest || value > conversion->highest) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    int base = conversion->targetBase;
    int width = (base == 2) ? 32 : (base == 8) ? 11 : 8;  // digits of a 32-bit word
    uint32_t word = (uint32_t)(int32_t)value;
    char digits[32];
    for (int i = width - 1; i >= 0; i--) {
        digits[i] = "0123456789ABCDEF"[word % base];
        word /= base;
    }
    int first;
    if (value < 0) {
        places = MAX_BASE_DIGITS;
        first = width > MAX_BASE_DIGITS ? width - MAX_BASE_DIGITS : 0;
    } else {
        first = 0;
        while (first < width - 1 && digits[first] == '0') first++;
    }
    int count = width - first;
    int length = places > count ? places : count;
    WCHAR* text = NULL;
    if (!AllocOrComplain(&text, (length + 1) * sizeof(WCHAR))) {
        SetErrorValue(result, ERR_NA);
        return;
    }
    WCHAR pad = (value < 0 && base == 16) ? L'F' : L'0';
    int at = 0;
    while (at < length - count) text[at++] = pad;
    for (int i = first; i < width; i++) text[at++] = (WCHAR)digits[i];
    text[at] = 0;
    result->text = text;
    result->type = VAL_TEXT;
}

// The routine of a conversion to a text result: source in args[0], places in args[1].
static void ConvertBase(const CellValue* args, const BaseConversion* conversion, CellValue* result)
{
    int64_t value = 0;
    if (!ReadBaseSource(&args[0], conversion->source, conversion, &value)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    WriteBaseText(value, &args[1], conversion, result);
}

// The routine of a conversion to a decimal number.
static void ConvertBaseToDecimal(const CellValue* args, BaseSource source, CellValue* result)
{
    int64_t value = 0;
    if (!ReadBaseSource(&args[0], source, NULL, &value)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, (double)value);
}

CATALOGUE_ROUTINE(Fn_BIN2DEC)
{
    ConvertBaseToDecimal(args, SOURCE_BINARY, result);
}

CATALOGUE_ROUTINE(Fn_OCT2DEC)
{
    ConvertBaseToDecimal(args, SOURCE_OCTAL, result);
}

CATALOGUE_ROUTINE(Fn_HEX2DEC)
{
    ConvertBaseToDecimal(args, SOURCE_HEX, result);
}

CATALOGUE_ROUTINE(Fn_BIN2HEX)
{
    ConvertBase(args, &BIN2HEX_CONVERSION, result);
}

CATALOGUE_ROUTINE(Fn_BIN2OCT)
{
    ConvertBase(args, &BIN2OCT_CONVERSION, result);
}

CATALOGUE_ROUTINE(Fn_DEC2BIN)
{
    ConvertBase(args, &DEC2BIN_CONVERSION, result);
}

CATALOGUE_ROUTINE(Fn_DEC2HEX)
{
    ConvertBase(args, &DEC2HEX_CONVERSION, result);
}

CATALOGUE_ROUTINE(Fn_DEC2OCT)
{
    ConvertBase(args, &DEC2OCT_CONVERSION, result);
}

CATALOGUE_ROUTINE(Fn_HEX2BIN)
{
    ConvertBase(args, &HEX2BIN_CONVERSION, result);
}

CATALOGUE_ROUTINE(Fn_HEX2OCT)
{
    ConvertBase(args, &HEX2OCT_CONVERSION, result);
}

CATALOGUE_ROUTINE(Fn_OCT2BIN)
{
    ConvertBase(args, &OCT2BIN_CONVERSION, result);
}

CATALOGUE_ROUTINE(Fn_OCT2HEX)
{
    ConvertBase(args, &OCT2HEX_CONVERSION, result);
}

// A missing optional number is 0.
static double OptionalNumber(const CellValue* argument)
{
    return argument->type == VAL_NUMBER ? argument->number : 0;
}

CATALOGUE_ROUTINE(Fn_DELTA)
{
    SetFiniteNumberValue(result, args[0].number == OptionalNumber(&args[1]) ? 1 : 0);
}

CATALOGUE_ROUTINE(Fn_GESTEP)
{
    SetFiniteNumberValue(result, OptionalNumber(&args[1]) <= args[0].number ? 1 : 0);
}

// n x (n - 2) x (n - 4) x ... down to the last factor above 1, as an extended-precision
// product; 1 for n <= 1. Stops as soon as the product leaves the double range.
static double ComputeDoubleFactorial(int n)
{
    long double product = 1;
    for (int factor = n; factor > 1; factor -= 2) {
        product *= factor;
        if (product > 1.8e308L) return HUGE_VAL;
    }
    return (double)product;
}

CATALOGUE_ROUTINE(Fn_FACTDOUBLE)
{
    double whole = trunc(args[0].number);
    int32_t n = 0;
    double value = HUGE_VAL;
    if (!(whole >= 0)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    if (TruncateToInt32(whole, &n)) value = ComputeDoubleFactorial(n);
    SetFiniteNumberValue(result, value);
}
