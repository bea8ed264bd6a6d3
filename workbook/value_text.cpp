// Value text and date serials: DateToSerial, SerialToDate, the day fractions of
// times, the short texts of dates, times and numbers, column letters and A1
// addresses, and RoundHalfAway. Serials are days of the 1900 system, in which
// serial 60 is the fictitious 29 February 1900; the calendar work is done in 64
// bits so that no serial or year the callers can pass overflows.
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/arithmetic.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Writes the decimal text of value into out, padded with zeros to at least
// `width` digits; returns the units written (out gets no terminator).
static int WriteDecimal(WCHAR* out, long long value, int width)
{
    char digits[24];
    int n = 0, length = 0;
    unsigned long long magnitude = value < 0 ? 0ULL - (unsigned long long)value : (unsigned long long)value;
    do {
        digits[n++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    while (n < width) digits[n++] = '0';
    if (value < 0) out[length++] = L'-';
    while (n > 0) out[length++] = (WCHAR)digits[--n];
    return length;
}

// Appends a short text; returns the units written.
static int WriteText(WCHAR* out, const WCHAR* text)
{
    int n = 0;
    for (; text[n]; n++) out[n] = text[n];
    return n;
}

static int32_t ClampToInt32(long long value)
{
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return (int32_t)value;
}

// The divisions round toward minus infinity: truncating ones give the same
// dates from the year 1 on but lose the proleptic calendar before it, where
// SerialToDate would no longer invert DateToSerial.
int32_t DateToSerial(int year, int month, int day)
{
    long long m, y;
    if (month > 2) {
        m = month - 3;
        y = year;
    } else {
        m = (long long)month + 9;
        y = (long long)year - 1;
    }
    long long c = FloorDivide(y, 100), r = y - 100 * c;
    long long n = FloorDivide(146097 * c, 4) + (1461 * r) / 4 + FloorDivide(153 * m + 2, 5) + day - 693900;
    // Before 1 March 1900 the count is one day short of the fictitious 29 February.
    if (n < 61 || (n == 61 && !(year == 1900 && month == 3 && day == 1))) n -= 1;
    return ClampToInt32(n);
}

void SerialToDate(int32_t serial, int* year, int* month, int* day)
{
    if (serial == 60) {
        *year = 1900;
        *month = 2;
        *day = 29;
        return;
    }
    long long s = serial;
    if (s < 60) s += 1;
    long long t = 4 * s + 2775599;
    long long c = FloorDivide(t, 146097);
    long long d = (t - 146097 * c) / 4;
    long long e = 4 * d + 3;
    long long b = e / 1461;
    long long f = 5 * ((e - 1461 * b + 4) / 4) - 3;
    long long monthIndex = f / 153;
    *day = (int)((f - 153 * monthIndex + 5) / 5);
    long long y = 100 * c + b;
    if (monthIndex < 10) {
        *month = (int)(monthIndex + 3);
    } else {
        *month = (int)(monthIndex - 9);
        y++;
    }
    *year = (int)y;
}

double TimeToFraction(double hours, double minutes, double seconds, double milliseconds)
{
    return (hours * 3600 + minutes * 60 + seconds + milliseconds * 0.001) / 86400;
}

void FractionToTime(double value, int* hours, int* minutes, int* seconds)
{
    // The whole part is removed in floating point, so a huge or non-finite
    // value never goes through an integer conversion.
    double fraction = isfinite(value) ? value - trunc(value) : 0;
    int s = (int)RoundHalfAway(fraction * 86400);
    *hours = s / 3600;
    *minutes = (s - 3600 * *hours) / 60;
    *seconds = s - 3600 * *hours - 60 * *minutes;
}

const WCHAR* DateToText(double serial)
{
    static WCHAR buffer[48];
    int year, month, day;
    SerialToDate(SaturateToInt32(serial), &year, &month, &day);
    int shortYear = year % 100;
    const WCHAR* separator = LocaleSettings.dateSeparator;
    int n = 0;
    if (LocaleSettings.dateOrder[0] == L'0' || LocaleSettings.dateOrder[0] == L'1') {
        int first = LocaleSettings.dateOrder[0] == L'0' ? month : day;
        int second = LocaleSettings.dateOrder[0] == L'0' ? day : month;
        n += WriteDecimal(buffer + n, first, 1);
        n += WriteText(buffer + n, separator);
        n += WriteDecimal(buffer + n, second, 1);
        n += WriteText(buffer + n, separator);
        n += WriteDecimal(buffer + n, shortYear, 2);
    } else {
        n += WriteDecimal(buffer + n, shortYear, 2);
        n += WriteText(buffer + n, separator);
        n += WriteDecimal(buffer + n, month, 1);
        n += WriteText(buffer + n, separator);
        n += WriteDecimal(buffer + n, day, 1);
    }
    buffer[n] = 0;
    return buffer;
}

const WCHAR* TimeToText(double value)
{
    static WCHAR buffer[32];
    int hours, minutes, seconds;
    FractionToTime(value, &hours, &minutes, &seconds);
    int n = WriteDecimal(buffer, hours, 2);
    n += WriteText(buffer + n, LocaleSettings.timeSeparator);
    n += WriteDecimal(buffer + n, minutes, 2);
    n += WriteText(buffer + n, LocaleSettings.timeSeparator);
    n += WriteDecimal(buffer + n, seconds, 2);
    buffer[n] = 0;
    return buffer;
}

// The decimal separator of number text; "." while the regional one is missing.
static WCHAR DecimalSeparatorChar()
{
    return LocaleSettings.decimalSeparator[0] ? LocaleSettings.decimalSeparator[0] : L'.';
}

// The significant digits (no trailing zeros) and the decimal exponent of a
// number whose exact value has at most `precision` significant digits, as
// integers and binary fractions such as 13.625 do: 1, and printf's rounding
// would give the same digits, so none is needed. 0 for any other number.
// A double is M * 2^E; with E < 0 it is M * 5^-E / 10^-E exactly.
static int ExactShortDigits(double value, int precision, char* mantissa, int* count, int* exponent)
{
    if (value == 0) {
        mantissa[0] = '0';
        *count = 1;
        *exponent = 0;
        return 1;
    }
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    int biased = (int)((bits >> 52) & 0x7FF);
    if (biased == 0) return 0;  // subnormal: far too many digits
    uint64_t m = (bits & 0xFFFFFFFFFFFFFull) | (1ull << 52);
    int binary = biased - 1075;
    while ((m & 1) == 0) {
        m >>= 1;
        binary++;
    }
    uint64_t limit = 1;
    for (int i = 0; i < precision; i++) limit *= 10;  // 10^precision, at most 10^17
    int places = 0;  // decimal places of m
    if (binary >= 0) {
        for (; binary > 0; binary--) {
            if (m >= (1ull << 62)) return 0;
            m <<= 1;
        }
    } else {
        for (; binary < 0; binary++) {
            if (m >= limit) return 0;
            m *= 5;
            places++;
        }
    }
    char figures[24];
    int length = 0;
    for (uint64_t rest = m; rest > 0; rest /= 10) figures[length++] = (char)('0' + rest % 10);
    int significant = length;
    int trailing = 0;
    while (trailing < length - 1 && figures[trailing] == '0') trailing++;
    significant -= trailing;
    if (significant > precision) return 0;
    for (int i = 0; i < significant; i++) mantissa[i] = figures[length - 1 - i];
    *count = significant;
    *exponent = length - 1 - places;
    return 1;
}

const WCHAR* NumberToText(double value, int digits)
{
    static WCHAR buffer[64];
    if (!isfinite(value)) {
        // Such a number is the error #NUM! wherever it would be kept.
        WriteText(buffer, ErrorCodeText(ERR_NUM));
        buffer[5] = 0;
        return buffer;
    }
    if (value == 0) value = 0;  // no "-0"
    // Beyond 17 significant digits a double has nothing more to tell.
    int precision = digits < 1 ? 1 : digits > 17 ? 17 : digits;
    // The rounded digits and the decimal exponent come from the exponent
    // form; the text is then laid out here as %G would, so that the exponent
    // has at least three digits whichever printf the program links.
    char mantissa[24];
    int count = 0, exponent = 0, negative = value < 0;
    if (!ExactShortDigits(value, precision, mantissa, &count, &exponent)) {
        char scientific[48];
        snprintf(scientific, sizeof scientific, "%.*e", precision - 1, value);
        const char* p = scientific + negative;
        for (; *p && *p != 'e' && *p != 'E'; p++) {
            if (*p >= '0' && *p <= '9' && count < precision) mantissa[count++] = *p;
        }
        exponent = *p ? atoi(p + 1) : 0;
        while (count > 1 && mantissa[count - 1] == '0') count--;  // %G drops trailing zeros
    }

    WCHAR decimal = DecimalSeparatorChar();
    int n = 0;
    if (negative) buffer[n++] = L'-';
    if (exponent < -4 || exponent >= precision) {
        buffer[n++] = (WCHAR)mantissa[0];
        if (count > 1) buffer[n++] = decimal;
        for (int i = 1; i < count; i++) buffer[n++] = (WCHAR)mantissa[i];
        buffer[n++] = L'E';
        buffer[n++] = exponent < 0 ? L'-' : L'+';
        n += WriteDecimal(buffer + n, exponent < 0 ? -exponent : exponent, 3);
    } else if (exponent >= 0) {
        for (int i = 0; i <= exponent; i++) buffer[n++] = i < count ? (WCHAR)mantissa[i] : L'0';
        if (count > exponent + 1) {
            buffer[n++] = decimal;
            for (int i = exponent + 1; i < count; i++) buffer[n++] = (WCHAR)mantissa[i];
        }
    } else {
        buffer[n++] = L'0';
        buffer[n++] = decimal;
        for (int i = -1; i > exponent; i--) buffer[n++] = L'0';
        for (int i = 0; i < count; i++) buffer[n++] = (WCHAR)mantissa[i];
    }
    buffer[n] = 0;
    return buffer;
}

const WCHAR* FormatColumnLetters(int column)
{
    static WCHAR buffer[4];
    int n = 0;
    if (column > 25 && column <= 255) buffer[n++] = (WCHAR)(L'A' + column / 26 - 1);
    if (column >= 0 && column <= 255) buffer[n++] = (WCHAR)(L'A' + column % 26);
    buffer[n] = 0;
    return buffer;
}

const WCHAR* FormatRowNumber(int row)
{
    static WCHAR buffer[16];
    buffer[WriteDecimal(buffer, (long long)row + 1, 1)] = 0;
    return buffer;
}

WCHAR* FormatCellAddress(int row, int column, RowAbsoluteFlag rowAbsolute, ColumnAbsoluteFlag columnAbsolute,
                         WCHAR* out)
{
    int n = 0;
    if (columnAbsolute == COLUMN_ABSOLUTE) out[n++] = L'$';
    n += WriteText(out + n, FormatColumnLetters(column));
    if (rowAbsolute == ROW_ABSOLUTE) out[n++] = L'$';
    n += WriteText(out + n, FormatRowNumber(row));
    out[n] = 0;
    return out;
}

double RoundHalfAway(double value)
{
    // floor(value + 0.5) loses the last bit: 0.49999999999999994 + 0.5 rounds
    // to 1, and an odd integer above 2^52 plus 0.5 rounds to the next even one.
    // The distance to the floor is exact, so it decides the half instead.
    double magnitude = fabs(value);
    double whole = floor(magnitude);
    if (magnitude - whole >= 0.5) whole += 1;
    return value < 0 ? -whole : whole;
}
