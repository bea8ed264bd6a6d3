// Values and their texts: releasing and copying values, error and logical
// names, the regional settings, value text and date serials, classifying typed
// input, and coercion between value kinds.
#pragma once

#include "workbook/workbook.h"

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------

// Frees what a value owns (texts, area lists, arrays); the kind is kept.
void FreeCellValue(CellValue* value);
// A one-area list becomes an area; a longer list becomes #VALUE!. The list is freed.
void CollapseAreaList(CellValue* value);
// Writes into *out a copy of the value that owns its own texts, areas and
// elements; #N/A after the out-of-memory box when a part cannot be copied.
void CopyCellValue(const CellValue* source, CellValue* out);
// Sets the value to the error (after freeing what it owned).
void SetErrorValue(CellValue* value, ErrorCode code);
// Makes a value that owns nothing (new, uninitialised or already freed) the error; frees nothing.
void InitErrorValue(CellValue* value, ErrorCode code);
// Makes a value that owns nothing the number, or #NUM! when the number is not
// finite (an overflow, or not a number), which no cell can hold; frees nothing.
void SetFiniteNumberValue(CellValue* value, double number);
// Makes a value that owns nothing TRUE (logical nonzero) or FALSE; frees nothing.
void SetLogicalValue(CellValue* value, int logical);
// Makes a value that owns nothing an owned copy of the text; #N/A for a NULL text
// or after the out-of-memory box. Frees nothing.
void SetTextValue(CellValue* value, const WCHAR* text);
// The number truncated toward zero and saturated to the signed 32-bit range; NaN gives 0.
int32_t SaturateToInt32(double number);

// The texts of the error codes 0 to 6 followed by "FALSE" and "TRUE".
enum { VALUE_TEXT_FALSE = 7, VALUE_TEXT_TRUE = 8, VALUE_TEXT_COUNT = 9 };
extern const WCHAR* const ValueTexts[VALUE_TEXT_COUNT];
// The text of an ErrorCode ("#N/A" for a code outside 0 to 6).
const WCHAR* ErrorCodeText(int code);
// The ErrorCode whose text equals text[0..length), A-Z folded; -1 when none.
int FindErrorName(const WCHAR* text, int length);
// 1 for "TRUE", 0 for "FALSE" (A-Z folded, exactly length characters); -1 otherwise.
int FindLogicalName(const WCHAR* text, int length);
// 1 when the length characters of a and b are equal with A-Z folded; else 0.
int EqualTextNoCase(const WCHAR* a, const WCHAR* b, int length);
// The character with a-z folded to upper case (every other character unchanged).
inline WCHAR FoldToUpper(WCHAR c) { return (c >= L'a' && c <= L'z') ? (WCHAR)(c - 32) : c; }
// The character with A-Z folded to lower case.
inline WCHAR FoldToLower(WCHAR c) { return (c >= L'A' && c <= L'Z') ? (WCHAR)(c + 32) : c; }

// ---------------------------------------------------------------------------
// Regional settings
// ---------------------------------------------------------------------------

// The regional values read once at start-up and the codes derived from them.
// Capacities are in UTF-16 units, terminator included.
struct LocaleSettingsRecord {
    WCHAR dateOrder[2];         // "0" m-d-y, "1" d-m-y, else y-m-d
    WCHAR dateSeparator[2];
    WCHAR timeSeparator[2];
    WCHAR decimalSeparator[2];
    WCHAR thousandsSeparator[2];    // also the column separator of array constants
    WCHAR currencySymbol[4];
    WCHAR currencyDigits[2];
    WCHAR listSeparator[2];     // argument and union separator; CSV field separator
    WCHAR dayNames[7][16];      // [0] is Monday
    WCHAR abbrevDayNames[7][8];
    WCHAR monthNames[12][16];
    WCHAR abbrevMonthNames[12][8];
    WCHAR am[4];                // "AM" when the system's does not fit
    WCHAR pm[4];
    WCHAR shortDatePicture[16];
    WCHAR leadingZeroHours[2];
    WCHAR negativeCurrencyMode[4];
    // Derived values.
    WCHAR ampmUpper[16], ampmLower[16];     // "AM/PM" folded
    WCHAR apUpper[4], apLower[4];           // "A/P" folded
    WCHAR amUpper[4], amLower[4], pmUpper[4], pmLower[4];
    WCHAR amLetterUpper[2], amLetterLower[2], pmLetterUpper[2], pmLetterLower[2];
    WCHAR dateEntryPattern[32];
    WCHAR timeEntryPattern[32];
    WCHAR dateTimeEntryPattern[64];
    WCHAR shortDateCode[64];
    WCHAR timeCode[16];
    WCHAR dateTimeCode[96];
    WCHAR currencyCodes[4][64];     // plain, [Red], decimals, decimals and [Red]
    WCHAR accountingCodes[4][96];   // no symbol, symbol, decimals no symbol, decimals symbol
};
extern LocaleSettingsRecord LocaleSettings;

// Fills LocaleSettings from the user default locale and derives the codes; once at start-up.
void ReadLocaleSettings();
// Rebuilds every derived value of LocaleSettings from its raw values (tests set
// raw values, then call this).
void DeriveLocaleSettings();
// Reads a locale item as system code-page text converted to UTF-16 (at most
// capacity units); the count the system reported, or 0 with out empty when the
// item is missing or its narrow text does not fit in capacity bytes.
int GetLocaleInfoWide(LCID locale, LCTYPE item, WCHAR* out, int capacity);
enum CurrencyDecimalsFlag { CURRENCY_NO_DECIMALS = 0, CURRENCY_DECIMALS = 1 };
enum CurrencyRedFlag { CURRENCY_NO_RED = 0, CURRENCY_RED = 1 };
enum CurrencySymbolFlag { CURRENCY_WITH_SYMBOL = 0, CURRENCY_WITHOUT_SYMBOL = 1 };
// Writes the format code of a currency or accounting pattern ("$" standing for
// the regional symbol) into out, cut to capacity units; returns out.
WCHAR* ExpandCurrencyPattern(WCHAR* out, int capacity, const WCHAR* pattern, CurrencyDecimalsFlag decimals,
                             CurrencyRedFlag red, CurrencySymbolFlag symbol);

// ---------------------------------------------------------------------------
// Value text and date serials, always in the 1900 system (serial 60 is the
// fictitious 29 February 1900). Text results live in static buffers that the
// next call of the same routine overwrites.
// The serial of a date; month and day may run over into the neighbouring months.
int32_t DateToSerial(int year, int month, int day);
// The calendar date of a whole serial.
void SerialToDate(int32_t serial, int* year, int* month, int* day);
// The day fraction of a time of day; nothing is validated.
double TimeToFraction(double hours, double minutes, double seconds, double milliseconds);
// Whole hours, minutes and seconds of the fractional part of value (24:00:00 when it rounds up).
void FractionToTime(double value, int* hours, int* minutes, int* seconds);
// The serial's short date text in the regional order, with a two-digit year.
const WCHAR* DateToText(double serial);
// "hh:mm:ss" of the fractional part, with the regional time separator.
const WCHAR* TimeToText(double value);
// The number with at most `digits` significant digits, the regional decimal
// separator and an exponent of at least three digits ("1E+020").
const WCHAR* NumberToText(double value, int digits);
// "A" to "IV" for columns 0 to 255; empty outside.
const WCHAR* FormatColumnLetters(int column);
// The decimal text of row + 1.
const WCHAR* FormatRowNumber(int row);
enum RowAbsoluteFlag { ROW_RELATIVE = 0, ROW_ABSOLUTE = 1 };
enum ColumnAbsoluteFlag { COLUMN_RELATIVE = 0, COLUMN_ABSOLUTE = 1 };
// Writes [$]column[$]row into out (at least 16 units) and returns out.
WCHAR* FormatCellAddress(int row, int column, RowAbsoluteFlag rowAbsolute, ColumnAbsoluteFlag columnAbsolute,
                         WCHAR* out);
// The nearest whole number, halves away from zero.
double RoundHalfAway(double value);

// Input classification and value parsing under the regional settings.
enum InputClass { INPUT_EMPTY = 0, INPUT_FORMULA = 1, INPUT_TEXT = 2, INPUT_NUMBER = 3, INPUT_LOGICAL = 4,
                  INPUT_ERROR = 5 };
// The kind of automatic number format a typed number suggests.
enum InputFormatKind { IFK_GENERAL = 0, IFK_FIXED = 1, IFK_CURRENCY = 2, IFK_ACCOUNTING = 3, IFK_DATE = 4,
                       IFK_TIME = 5, IFK_PERCENT = 6, IFK_FRACTION = 7, IFK_SCIENTIFIC = 8, IFK_TEXT = 9,
                       IFK_GIVEN = 10 };
// What ClassifyInput finds in a text.
struct InputClassification {
    int kind;           // an InputClass
    double number;      // INPUT_NUMBER: the value
    int logical;        // INPUT_LOGICAL: 0 FALSE, 1 TRUE
    int error;          // INPUT_ERROR: the ErrorCode (a number too large for a double is #NUM!)
    int formatKind;     // INPUT_NUMBER: the InputFormatKind it suggests
    int count;          // INPUT_NUMBER: the decimals or digits of that format
    int formulaFormat;  // INPUT_FORMULA: the format hint of its first function call; -1 when none
};
// Classifies entered text: its InputClass, with the whole finding in *out
// (which may be NULL).
int ClassifyInput(int sheet, const WCHAR* text, InputClassification* out);
// 1 and *number when the text types a number, else 0.
int ClassifyTypedNumber(int sheet, const WCHAR* text, double* number);
enum NumberThousandsFlag { NUMBER_NO_THOUSANDS = 0, NUMBER_THOUSANDS = 1 };
// 1 and *out when text[start..end) is a whole number (which may be infinite
// when its exponent overflows; callers that keep it make that #NUM!); else 0.
int ParseNumberText(const WCHAR* text, int start, int end, double* out, NumberThousandsFlag thousands);
// The value of plain decimal digits (at most one ".", then an "e" and a signed
// exponent) in one correctly rounded conversion; beyond the range of a double,
// infinity when the value is of order 10^magnitude with magnitude > 0, else 0.
double ConvertNormalisedDigits(const char* digits, size_t length, int magnitude);
// 1 and *out when text[start..end) is "whole numerator/denominator"; the count
// of significant denominator digits in *digits (may be NULL); else 0.
int ParseMixedFraction(const WCHAR* text, int start, int end, double* out, int* digits);
// 1 and the serial (current workbook's date system, time of day added) when the whole text is a date.
int ParseDateText(const WCHAR* text, double* out);
// 1 and the day fraction when the whole text is a time; *formatId (may be NULL)
// is 18, 19, 20, 21 or 47.
int ParseTimeText(const WCHAR* text, double* out, int* formatId);
// The local clock that dates typed without a year read; tests replace it.
typedef void (*LocalClockHandler)(SYSTEMTIME* now);
extern LocalClockHandler LocalClockHook;
// The current local time through LocalClockHook.
void ReadLocalClock(SYSTEMTIME* now);

// Coercion between value kinds (in place unless a destination is given).
// Writes source converted to the ValueType `kind` into destination, which is
// overwritten without being freed and is not the source; source is untouched.
// Every failure is a value: #VALUE! without a meaning, #N/A after the box.
void CoerceValue(const CellValue* source, CellValue* destination, int kind, EvalContext* context);
// Replaces an area by the value of one cell (implicit intersection), or by the
// array of its cells in an array formula.
void DereferenceArea(CellValue* value, EvalContext* context);
// Replaces an array by the element the evaluating cell stands for.
void PickArrayElement(CellValue* value, EvalContext* context);
void CoerceToError(CellValue* value);
void CoerceToNumber(CellValue* value);
void CoerceToText(CellValue* value);
void CoerceToBoolean(CellValue* value);

