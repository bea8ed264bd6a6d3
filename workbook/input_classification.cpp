// Classification of entered text (ClassifyInput) and the number readers it shares
// with coercion and the functions: ParseNumberText, ParseMixedFraction,
// ParseTimeText and ParseDateText, all under the regional separators, with the
// local clock (LocalClockHook) for dates typed without a year.
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"
#include "workbook/formulas.h"
#include "workbook/arithmetic.h"

#include <math.h>
#include <stdio.h>
#include <wchar.h>

#include <charconv>
#include <string>

static void ReadSystemClock(SYSTEMTIME* now)
{
    GetLocalTime(now);
}

LocalClockHandler LocalClockHook = ReadSystemClock;

void ReadLocalClock(SYSTEMTIME* now)
{
    (LocalClockHook ? LocalClockHook : ReadSystemClock)(now);
}

// Numbers beyond this have no meaning in a date or a time and stop growing,
// so that no later integer arithmetic overflows.
static const double ParsedNumberLimit = 1e9;

// The regional separators; 0 when a separator is missing (it then matches nothing).
static WCHAR DecimalChar()
{
    return LocaleSettings.decimalSeparator[0];
}

static WCHAR ThousandsChar()
{
    return LocaleSettings.thousandsSeparator[0];
}

static WCHAR DateSeparatorChar()
{
    return LocaleSettings.dateSeparator[0];
}

static WCHAR TimeSeparatorChar()
{
    return LocaleSettings.timeSeparator[0];
}

// 1 when text[i] exists before end and is the separator (a missing one never matches).
static int IsSeparatorAt(const WCHAR* text, int i, int end, WCHAR separator)
{
    return separator && i < end && text[i] == separator;
}

static int SkipSpaces(const WCHAR* text, int i, int end)
{
    while (i < end && text[i] == L' ') i++;
    return i;
}

// Reads a run of digits at *i as value x 10 + digit; returns the digit count.
static int ReadDigits(const WCHAR* text, int* i, int end, double* value)
{
    int digits = 0;
    *value = 0;
    while (*i < end && IsDigit(text[*i])) {
        *value = *value * 10 + (text[*i] - L'0');
        (*i)++;
        digits++;
    }
    return digits;
}

// A thousands separator counts only before exactly three digits.
static int ThreeDigitsFollow(const WCHAR* text, int i, int end)
{
    if (i + 3 > end) return 0;
    if (!IsDigit(text[i]) || !IsDigit(text[i + 1]) || !IsDigit(text[i + 2])) return 0;
    return i + 3 == end || !IsDigit(text[i + 3]);
}

// The value of the plain decimal digits (at most one ".", an "e" and a signed
// exponent) in one correctly rounded conversion; an exponent beyond the range
// of a double gives infinity (digits of magnitude 10^magnitude and up) or 0.
double ConvertNormalisedDigits(const char* digits, size_t length, int magnitude)
{
    double value = 0;
    std::from_chars_result result = std::from_chars(digits, digits + length, value);
    if (result.ec == std::errc::result_out_of_range) return magnitude > 0 ? HUGE_VAL : 0;
    return value;
}

int ParseNumberText(const WCHAR* text, int start, int end, double* out, NumberThousandsFlag thousands)
{
    WCHAR decimal = DecimalChar();
    int i = SkipSpaces(text, start, end);
    int negative = 0;
    if (i < end && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        i = SkipSpaces(text, i + 1, end);
    }
    if (i >= end) return 0;
    // The digits are gathered without separators, "." for the decimal one, and
    // converted once: adding them one by one rounds at every step.
    std::string digits;
    int significant = 0;    // digits seen from the first nonzero one
    int magnitude = 0;      // the value is about 10^(magnitude - 1): 1 for units, 0 for tenths
    int afterPoint = 0;     // fraction digits seen
    auto take = [&](WCHAR c) {
        digits += (char)c;
        if (c != L'0' || significant) {
            if (!significant) magnitude = afterPoint ? -afterPoint + 1 : 0;
            significant++;
        }
    };
    if (IsDigit(text[i])) {
        while (i < end) {
            if (IsDigit(text[i])) {
                take(text[i]);
                i++;
            } else if (thousands == NUMBER_THOUSANDS && IsSeparatorAt(text, i, end, ThousandsChar()) &&
                       ThreeDigitsFollow(text, i + 1, end)) {
                i++;
            } else {
                break;
            }
        }
        // The integer digits from the first nonzero one make its position.
        if (significant) magnitude = significant;
        if (IsSeparatorAt(text, i, end, decimal)) i++;
        else decimal = 0;  // no decimal digits follow
    } else if (IsSeparatorAt(text, i, end, decimal) && i + 1 < end && IsDigit(text[i + 1])) {
        digits += '0';
        i++;
    } else {
        return 0;
    }
    if (decimal) {
        digits += '.';
        while (i < end && IsDigit(text[i])) {
            afterPoint++;
            take(text[i]);
            i++;
        }
    }
    i = SkipSpaces(text, i, end);
    int exponent = 0;
    if (i < end) {
        if (text[i] != L'E' && text[i] != L'e') return 0;
        i = SkipSpaces(text, i + 1, end);
        int negativeExponent = 0;
        if (i < end && (text[i] == L'+' || text[i] == L'-')) {
            negativeExponent = text[i] == L'-';
            i = SkipSpaces(text, i + 1, end);
        }
        if (i >= end || !IsDigit(text[i])) return 0;
        for (; i < end && IsDigit(text[i]); i++) {
            if (exponent < 100000) exponent = exponent * 10 + (text[i] - L'0');
        }
        if (SkipSpaces(text, i, end) != end) return 0;
        if (negativeExponent) exponent = -exponent;
    }
    // Zero stays zero whatever its exponent, and is never negative.
    if (!significant) {
        *out = 0;
        return 1;
    }
    if (exponent) {
        char written[16];
        snprintf(written, sizeof written, "e%d", exponent);
        digits.append(written);
    }
    double value = ConvertNormalisedDigits(digits.data(), digits.size(), magnitude + exponent);
    *out = negative ? -value : value;
    return 1;
}

int ParseMixedFraction(const WCHAR* text, int start, int end, double* out, int* digits)
{
    int i = SkipSpaces(text, start, end);
    int negative = 0;
    if (i < end && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        i = SkipSpaces(text, i + 1, end);
    }
    double whole, numerator, denominator;
    if (!ReadDigits(text, &i, end, &whole)) return 0;
    if (i >= end || text[i] != L' ') return 0;
    i = SkipSpaces(text, i, end);
    if (!ReadDigits(text, &i, end, &numerator)) return 0;
    if (i >= end || text[i] != L'/') return 0;
    i++;
    int denominatorStart = i;
    if (!ReadDigits(text, &i, end, &denominator) || i != end || denominator == 0) return 0;
    while (text[denominatorStart] == L'0') denominatorStart++;
    double value = whole + numerator / denominator;
    *out = negative ? -value : value;
    if (digits) *digits = end - denominatorStart;
    return 1;
}

// Matches the AM/PM part at i: the whole upper-case string or only its first
// character, then nothing but spaces.
static int MatchDayHalf(const WCHAR* text, int i, int end, const WCHAR* upper)
{
    int length = (int)wcslen(upper);
    if (length == 0) return 0;
    if (i + length <= end) {
        int k = 0;
        while (k < length && FoldToUpper(text[i + k]) == upper[k]) k++;
        if (k == length && SkipSpaces(text, i + length, end) == end) return 1;
    }
    return i < end && FoldToUpper(text[i]) == upper[0] && SkipSpaces(text, i + 1, end) == end;
}

// Reads the decimal digits of seconds at *i as whole milliseconds (the first three digits count).
static int ReadMilliseconds(const WCHAR* text, int* i, int end, double* milliseconds)
{
    int digits = 0;
    double value = 0;
    while (*i < end && IsDigit(text[*i])) {
        if (digits < 3) value = value * 10 + (text[*i] - L'0');
        digits++;
        (*i)++;
    }
    for (int k = digits; k < 3; k++) value *= 10;
    *milliseconds = value;
    return digits;
}

// The parts of a time as it is read.
struct TimeParts {
    double hours, minutes, seconds, milliseconds;
    int format;         // 20, 21 or 47 before the AM/PM part
};

// The AM/PM part at i (spaces already skipped); 0 when it is neither.
static int ApplyDayHalf(const WCHAR* text, int i, int end, TimeParts* time)
{
    if (MatchDayHalf(text, i, end, LocaleSettings.amUpper)) {
        if (time->hours > 12) return 0;
        if (time->hours == 12) time->hours = 0;
    } else if (MatchDayHalf(text, i, end, LocaleSettings.pmUpper)) {
        if (time->hours > 12) return 0;
        if (time->hours < 12) time->hours += 12;
    } else {
        return 0;
    }
    if (time->format == 20) time->format = 18;
    if (time->format == 21) time->format = 19;
    return 1;
}

// After the last number or the decimals: the end, or spaces and the end or the AM/PM part.
static int FinishTime(const WCHAR* text, int i, int end, TimeParts* time)
{
    if (i == end) return 1;
    if (text[i] != L' ') return 0;
    i = SkipSpaces(text, i, end);
    return i == end || ApplyDayHalf(text, i, end, time);
}

// Decimal digits of the seconds, then the end or the AM/PM part.
static int FinishTimeWithDecimals(const WCHAR* text, int i, int end, TimeParts* time)
{
    if (!ReadMilliseconds(text, &i, end, &time->milliseconds)) return 0;
    time->format = 47;
    return FinishTime(text, i, end, time);
}

// Reads the parts of a time; 1 when the whole text is one.
static int ReadTimeParts(const WCHAR* text, int end, TimeParts* time)
{
    WCHAR separator = TimeSeparatorChar();
    int i = 0;
    *time = {0, 0, 0, 0, 20};
    if (!ReadDigits(text, &i, end, &time->hours)) return 0;
    if (i < end && text[i] == L' ') return ApplyDayHalf(text, SkipSpaces(text, i, end), end, time);
    if (!IsSeparatorAt(text, i, end, separator)) return 0;  // a bare number is no time
    i = SkipSpaces(text, i + 1, end);
    if (i == end) return 1;
    if (!ReadDigits(text, &i, end, &time->minutes)) return 0;
    if (IsSeparatorAt(text, i, end, DecimalChar())) {
        // Two numbers and decimals are minutes and seconds.
        time->seconds = time->minutes;
        time->minutes = time->hours;
        time->hours = 0;
        return FinishTimeWithDecimals(text, i + 1, end, time);
    }
    if (IsSeparatorAt(text, i, end, separator)) {
        i = SkipSpaces(text, i + 1, end);
        if (i == end) return 1;
        if (!ReadDigits(text, &i, end, &time->seconds)) return 0;
        time->format = 21;
        if (IsSeparatorAt(text, i, end, DecimalChar())) return FinishTimeWithDecimals(text, i + 1, end, time);
    }
    return FinishTime(text, i, end, time);
}

int ParseTimeText(const WCHAR* text, double* out, int* formatId)
{
    if (!text || !IsDigit(text[0])) return 0;
    TimeParts time;
    if (!ReadTimeParts(text, (int)wcslen(text), &time)) return 0;
    *out = TimeToFraction(time.hours, time.minutes, time.seconds, time.milliseconds);
    if (formatId) *formatId = time.format;
    return 1;
}

// One token of a typed date: a number or a month name.
struct DateToken {
    int isName;     // 1 when a month name gave the value
    double value;   // the number, or the month 1 to 12
    int digits;     // digits of a number; 0 for a name
};

static int ReadDateNumber(const WCHAR* text, int* i, int end, DateToken* token)
{
    token->isName = 0;
    token->digits = ReadDigits(text, i, end, &token->value);
    if (token->value > ParsedNumberLimit) token->value = ParsedNumberLimit;
    return token->digits > 0;
}

// The first of the full, then the abbreviated regional month names that stands at *i.
static int ReadMonthName(const WCHAR* text, int* i, DateToken* token)
{
    for (int kind = 0; kind < 2; kind++) {
        for (int month = 0; month < 12; month++) {
            const WCHAR* name = kind == 0 ? LocaleSettings.monthNames[month] : LocaleSettings.abbrevMonthNames[month];
            int length = (int)wcslen(name);
            // An empty name would match anything at all.
            if (length > 0 && EqualTextNoCase(text + *i, name, length)) {
                *i += length;
                *token = {1, (double)(month + 1), 0};
                return 1;
            }
        }
    }
    return 0;
}

// Skips spaces, one date separator or "-", and spaces.
static int SkipDateSeparator(const WCHAR* text, int i, int end)
{
    i = SkipSpaces(text, i, end);
    if (IsSeparatorAt(text, i, end, DateSeparatorChar()) || (i < end && text[i] == L'-')) i++;
    return SkipSpaces(text, i, end);
}

// The class of a number in a three-part date.
enum DateClass { DC_INVALID = 0, DC_YEAR = 1, DC_MONTH = 2, DC_DAY = 3 };

static int ClassOfDateNumber(double value)
{
    if (value >= 1 && value <= 12) return DC_MONTH;
    if (value >= 13 && value <= 31) return DC_DAY;
    if (value == 0 || (value >= 32 && value <= 99) || value >= 1900) return DC_YEAR;
    return DC_INVALID;
}

// A two-digit year in the window 1930 to 2029.
static double ExpandYear(double year)
{
    if (year >= 0 && year <= 29) return year + 2000;
    if (year >= 30 && year <= 99) return year + 1900;
    return year;
}

static int AtMostTwoDigits(const DateToken* token)
{
    return token->digits <= 2;
}

// The date order: '0' month-day-year, '1' day-month-year, 'y' anything else.
static WCHAR DateOrder()
{
    WCHAR order = LocaleSettings.dateOrder[0];
    return (order == L'0' || order == L'1') ? order : L'y';
}

// A calendar date as it is read, before the serial is made.
struct DateParts {
    double year, month, day;
};

// Two tokens and nothing more: the current year unless a month name and a year make the date.
static int ResolveTwoTokenDate(const DateToken* a, const DateToken* b, double currentYear, DateParts* date)
{
    WCHAR order = DateOrder();
    date->year = currentYear;
    if (order == L'1' && a->isName) {
        *date = {ExpandYear(b->value), a->value, 1};
    } else if (order == L'y' && b->isName) {
        *date = {ExpandYear(a->value), b->value, 1};
    } else {
        if (order == L'0' && b->isName) return 0;
        if (!AtMostTwoDigits(a) || !AtMostTwoDigits(b)) return 0;
        int dayFirst = order == L'1';
        date->day = dayFirst ? a->value : b->value;
        date->month = dayFirst ? b->value : a->value;
    }
    return date->year >= 1900 && date->month >= 1 && date->month <= 12;
}

// Two tokens followed by a time: month and day of the current year.
static int ResolveTwoTokenDateTime(const DateToken* a, const DateToken* b, double currentYear, DateParts* date)
{
    int dayFirst = DateOrder() == L'1';
    const DateToken* day = dayFirst ? a : b;
    const DateToken* month = dayFirst ? b : a;
    if (day->isName || !AtMostTwoDigits(a) || !AtMostTwoDigits(b)) return 0;
    *date = {currentYear, month->value, day->value};
    return date->month >= 1 && date->month <= 12;
}

// Fills the date from the three tokens in the order given (year, month, day
// positions as 0, 1, 2 for A, B, C).
static void TakeDate(const DateToken* tokens, int year, int month, int day, DateParts* date)
{
    *date = {tokens[year].value, tokens[month].value, tokens[day].value};
}

// Order "1" reads day A, month B, year C (A at most two digits); every other
// order year A, month B, day C (C at most two digits). The year is expanded.
static int TakeDayFirstOrYearFirst(const DateToken* t, WCHAR order, DateParts* date)
{
    if (order == L'1') {
        if (!AtMostTwoDigits(&t[0])) return 0;
        TakeDate(t, 2, 1, 0, date);
    } else {
        if (!AtMostTwoDigits(&t[2])) return 0;
        TakeDate(t, 0, 1, 2, date);
    }
    date->year = ExpandYear(date->year);
    return 1;
}

// Three tokens: their classes decide which is the year, the month and the day.
static int ResolveThreeTokenDate(const DateToken* t, DateParts* date)
{
    enum { A = 0, B = 1, C = 2 };
    WCHAR order = DateOrder();
    int ca = ClassOfDateNumber(t[A].value), cb = ClassOfDateNumber(t[B].value), cc = ClassOfDateNumber(t[C].value);
    int twoA = AtMostTwoDigits(&t[A]), twoB = AtMostTwoDigits(&t[B]), twoC = AtMostTwoDigits(&t[C]);
    if (ca == DC_YEAR && cb == DC_MONTH && (cc == DC_MONTH || cc == DC_DAY)) {
        if (!twoB || !twoC) return 0;
        TakeDate(t, A, B, C, date);
    } else if (ca == DC_MONTH && cb == DC_MONTH && cc == DC_YEAR) {
        if (!twoA || !twoB) return 0;
        if (t[A].isName || (!t[B].isName && order == L'0')) TakeDate(t, C, A, B, date);
        else if (t[B].isName || order == L'1') TakeDate(t, C, B, A, date);
        else return 0;
    } else if (ca == DC_MONTH && cb == DC_MONTH && (cc == DC_MONTH || cc == DC_DAY)) {
        if (!twoB) return 0;
        if (t[A].isName) {
            TakeDate(t, C, A, B, date);
        } else if (order == L'0') {
            if (t[B].isName || !twoA) return 0;
            TakeDate(t, C, A, B, date);
        } else {
            return TakeDayFirstOrYearFirst(t, order, date);
        }
    } else if (ca == DC_MONTH && cb == DC_DAY && cc != DC_INVALID) {
        if (!twoA || !twoB) return 0;
        TakeDate(t, C, A, B, date);
    } else if (ca == DC_DAY && cb == DC_MONTH && cc == DC_YEAR) {
        if (!twoA || !twoB) return 0;
        TakeDate(t, C, B, A, date);
    } else if (ca == DC_DAY && cb == DC_MONTH && (cc == DC_MONTH || cc == DC_DAY)) {
        if (!twoB || order == L'0') return 0;
        return TakeDayFirstOrYearFirst(t, order, date);
    } else {
        return 0;
    }
    date->year = ExpandYear(date->year);
    return 1;
}

int ParseDateText(const WCHAR* text, double* out)
{
    if (!text) return 0;
    int end = (int)wcslen(text);
    DateToken tokens[3];
    int i = SkipSpaces(text, 0, end);
    if (!ReadDateNumber(text, &i, end, &tokens[0]) && !ReadMonthName(text, &i, &tokens[0])) return 0;
    i = SkipDateSeparator(text, i, end);
    if (i == end) return 0;
    if (!ReadDateNumber(text, &i, end, &tokens[1]) && (tokens[0].isName || !ReadMonthName(text, &i, &tokens[1]))) {
        return 0;
    }
    SYSTEMTIME now;
    ReadLocalClock(&now);
    DateParts date;
    double timeOfDay = 0;
    int j = SkipSpaces(text, i, end);
    if (j == end) {
        if (!ResolveTwoTokenDate(&tokens[0], &tokens[1], now.wYear, &date)) return 0;
    } else if (IsDigit(text[j]) && ParseTimeText(text + j, &timeOfDay, NULL)) {
        if (!ResolveTwoTokenDateTime(&tokens[0], &tokens[1], now.wYear, &date)) return 0;
    } else {
        i = SkipDateSeparator(text, j, end);
        if (!ReadDateNumber(text, &i, end, &tokens[2])) return 0;
        i = SkipSpaces(text, i, end);
        if (i < end && !ParseTimeText(text + i, &timeOfDay, NULL)) return 0;
        if (!ResolveThreeTokenDate(tokens, &date)) return 0;
    }
    // Every part is below ParsedNumberLimit, so the conversions cannot overflow.
    double serial = DateToSerial((int)date.year, (int)date.month, (int)date.day) + timeOfDay;
    Workbook* book = CurrentWorkbook();
    if (book && book->dates1904) serial -= 1462;
    *out = serial;
    return 1;
}

// The outcome of classifying one text.
struct InputResult {
    double number;
    int logical;
    int error;
    int formatKind;
    int count;
    int formulaFormat;
};

// A number result; a number too large for a double is the error #NUM!.
static int NumberResult(InputResult* result, double value, int kind, int count)
{
    if (!isfinite(value)) {
        result->error = ERR_NUM;
        return INPUT_ERROR;
    }
    result->number = value;
    result->formatKind = kind;
    result->count = count;
    return INPUT_NUMBER;
}

static int ContainsDecimalSeparator(const WCHAR* text)
{
    return DecimalChar() && wcschr(text, DecimalChar()) != NULL;
}

// Text that begins with a sign, a digit or the decimal separator.
static int ClassifyNumberLike(int sheet, const WCHAR* text, int length, InputResult* result)
{
    double value;
    int digits;
    int percent = text[length - 1] == L'%';
    if (ParseNumberText(text, 0, length, &value, NUMBER_THOUSANDS)) {
        return NumberResult(result, value, IFK_GENERAL, 0);
    }
    if (percent && ParseNumberText(text, 0, length - 1, &value, NUMBER_THOUSANDS)) {
        return NumberResult(result, value * 0.01, IFK_PERCENT, ContainsDecimalSeparator(text) ? 2 : 0);
    }
    if (ParseMixedFraction(text, 0, length, &value, &digits)) {
        return NumberResult(result, value, IFK_FRACTION, digits);
    }
    if (percent && ParseMixedFraction(text, 0, length - 1, &value, NULL)) {
        return NumberResult(result, value * 0.01, IFK_PERCENT, 2);
    }
    if (text[0] == L'+' || text[0] == L'-') {
        // A sign starts a formula written without "=", such as +A1.
        int end = CheckExpression(sheet, text, 0, length, EXPR_LIST_UNITES, &result->formulaFormat);
        return end == length ? INPUT_FORMULA : INPUT_TEXT;
    }
    if (ParseDateText(text, &value)) return NumberResult(result, value, IFK_DATE, 0);
    int format;
    if (ParseTimeText(text, &value, &format)) return NumberResult(result, value, IFK_TIME, format);
    return INPUT_TEXT;
}

// Text that begins with any other character: logical values, error literals,
// currency amounts, amounts in parentheses and dates with month names.
static int ClassifyWordLike(const WCHAR* text, int length, InputResult* result)
{
    double value;
    int logical = FindLogicalName(text, length);
    if (logical >= 0) {
        result->logical = logical;
        return INPUT_LOGICAL;
    }
    int error = FindErrorName(text, length);
    if (error >= 0) {
        result->error = error;
        return INPUT_ERROR;
    }
    const WCHAR* symbol = LocaleSettings.currencySymbol;
    int symbolLength = (int)wcslen(symbol);
    if (symbolLength > 0 && length >= symbolLength && EqualTextNoCase(text, symbol, symbolLength)) {
        if (!ParseNumberText(text, symbolLength, length, &value, NUMBER_THOUSANDS)) return INPUT_TEXT;
        return NumberResult(result, value, IFK_CURRENCY, ContainsDecimalSeparator(text) ? 2 : 0);
    }
    if (text[0] == L'(' && length >= 2 && text[length - 1] == L')') {
        if (!ParseNumberText(text, 1, length - 1, &value, NUMBER_THOUSANDS)) return INPUT_TEXT;
        return NumberResult(result, -value, IFK_GENERAL, 0);
    }
    if (ParseDateText(text, &value)) return NumberResult(result, value, IFK_DATE, 0);
    return INPUT_TEXT;
}

int ClassifyInput(int sheet, const WCHAR* text, InputClassification* out)
{
    InputResult result = {0, 0, 0, IFK_GENERAL, 0, -1};
    int classification = INPUT_EMPTY;
    int length = text ? (int)wcslen(text) : 0;
    WCHAR first = length > 0 ? text[0] : 0;
    if (length == 0) {
        classification = INPUT_EMPTY;
    } else if (first == L'=') {
        int end = CheckExpression(sheet, text, 0, length, EXPR_LIST_ENDS, &result.formulaFormat);
        classification = end == length ? INPUT_FORMULA : INPUT_TEXT;
    } else if (first == L'+' || first == L'-' || IsDigit(first) || (DecimalChar() && first == DecimalChar())) {
        classification = ClassifyNumberLike(sheet, text, length, &result);
    } else {
        classification = ClassifyWordLike(text, length, &result);
    }
    if (classification != INPUT_FORMULA) result.formulaFormat = -1;  // a refused formula has no hint
    if (out) {
        *out = {classification, result.number, result.logical, result.error, result.formatKind, result.count,
                result.formulaFormat};
    }
    return classification;
}

int ClassifyTypedNumber(int sheet, const WCHAR* text, double* number)
{
    InputClassification found;
    if (ClassifyInput(sheet, text, &found) != INPUT_NUMBER) return 0;
    *number = found.number;
    return 1;
}
