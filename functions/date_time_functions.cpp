// The date and time functions (DATE ... YEARFRAC). Dates are whole serials of
// the 1900 system while they are worked on: a 1904 workbook's date arguments
// gain FINANCIAL_1904_SHIFT on the way in and its date results lose it on the
// way out; time-of-day functions read the value as it stands. NOW and TODAY
// read the clock through ReadLocalClock, which tests replace. Month steps and
// day counts are the financial cores of financial.h.
#include "functions/financial.h"
#include "functions/functions.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/arithmetic.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <wchar.h>

// The serial of 1 January 1900 minus the weekday offsets below: (serial +
// 2415019) mod 7 is 0 on a Monday, (serial + 2415020) mod 7 is 0 on a Sunday.
static const int64_t MONDAY_OFFSET = 2415019;
static const int64_t SUNDAY_OFFSET = 2415020;

static int64_t DateShift()
{
    Workbook* book = CurrentWorkbook();
    return (book && book->dates1904) ? FINANCIAL_1904_SHIFT : 0;
}

static int64_t PositiveModulo(int64_t a, int64_t b)
{
    int64_t r = a % b;
    return r < 0 ? r + b : r;
}

// 0 Monday ... 6 Sunday.
static int MondayIndex(int64_t serial)
{
    return (int)PositiveModulo(serial + MONDAY_OFFSET, 7);
}

// A date argument as a 1900-system serial: truncated toward zero and shifted
// in a 1904 workbook. 1, or 0 with #NUM! in the result for a value that lies
// beyond the serials the calendar routines take.
static int ReadDateSerial(const CellValue* arg, int32_t* serial, CellValue* result)
{
    double value = trunc(arg->number) + (double)DateShift();
    if (!(value >= INT32_MIN && value <= INT32_MAX)) {
        SetErrorValue(result, ERR_NUM);
        return 0;
    }
    *serial = (int32_t)value;
    return 1;
}

// Writes a 1900-system serial as the workbook's date number.
static void SetSerialResult(CellValue* result, int64_t serial)
{
    SetFiniteNumberValue(result, (double)(serial - DateShift()));
}

// DateToSerial for a month that may lie far outside 1 to 12: the month is
// brought into range first, as the calendar routine needs. 1, or 0 when the
// date lies beyond the 32-bit serial range.
static int ComputeDateSerial(int64_t year, int64_t month, int64_t day, int32_t* serial)
{
    year += FloorDivide(month - 1, 12);
    month = PositiveModulo(month - 1, 12) + 1;
    // About 5.8 million years fit the serial range; the day may reach past it.
    if (year < -6000000 || year > 6000000 || day < INT32_MIN || day > INT32_MAX) return 0;
    int32_t value = DateToSerial((int)year, (int)month, (int)day);
    if (value == INT32_MAX || value == INT32_MIN) return 0;
    *serial = value;
    return 1;
}

// ---------------------------------------------------------------------------
// Calendar parts
// ---------------------------------------------------------------------------

CATALOGUE_ROUTINE(Fn_DATE)
{
    double year = trunc(args[0].number), month = trunc(args[1].number), day = trunc(args[2].number);
    if (year < 1900) year += 1900;
    int32_t serial;
    if (!(fabs(year) < 1e9 && fabs(month) < 1e12 && fabs(day) < 1e12) ||
        !ComputeDateSerial((int64_t)year, (int64_t)month, (int64_t)day, &serial)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetSerialResult(result, serial);
}

enum DatePartKind { DATE_PART_YEAR = 0, DATE_PART_MONTH = 1, DATE_PART_DAY = 2 };

static void SetDatePart(const CellValue* arg, DatePartKind part, CellValue* result)
{
    int32_t serial;
    if (!ReadDateSerial(arg, &serial, result)) return;
    int year, month, day;
    SerialToDate(serial, &year, &month, &day);
    result->number = part == DATE_PART_YEAR ? year : part == DATE_PART_MONTH ? month : day;
    result->type = VAL_NUMBER;
}

CATALOGUE_ROUTINE(Fn_YEAR)
{
    SetDatePart(&args[0], DATE_PART_YEAR, result);
}

CATALOGUE_ROUTINE(Fn_MONTH)
{
    SetDatePart(&args[0], DATE_PART_MONTH, result);
}

CATALOGUE_ROUTINE(Fn_DAY)
{
    SetDatePart(&args[0], DATE_PART_DAY, result);
}

enum TimePartKind { TIME_PART_HOUR = 0, TIME_PART_MINUTE = 1, TIME_PART_SECOND = 2 };

static void SetTimePart(const CellValue* arg, TimePartKind part, CellValue* result)
{
    int hours, minutes, seconds;
    FractionToTime(arg->number, &hours, &minutes, &seconds);
    // A value that rounds to the whole day is the next day's midnight.
    if (hours == 24 || hours == -24) hours = minutes = seconds = 0;
    result->number = part == TIME_PART_HOUR ? hours : part == TIME_PART_MINUTE ? minutes : seconds;
    result->type = VAL_NUMBER;
}

CATALOGUE_ROUTINE(Fn_HOUR)
{
    SetTimePart(&args[0], TIME_PART_HOUR, result);
}

CATALOGUE_ROUTINE(Fn_MINUTE)
{
    SetTimePart(&args[0], TIME_PART_MINUTE, result);
}

CATALOGUE_ROUTINE(Fn_SECOND)
{
    SetTimePart(&args[0], TIME_PART_SECOND, result);
}

CATALOGUE_ROUTINE(Fn_TIME)
{
    SetFiniteNumberValue(result,
                          TimeToFraction(trunc(args[0].number), trunc(args[1].number), trunc(args[2].number), 0));
}

// ---------------------------------------------------------------------------
// Texts and the clock
// ---------------------------------------------------------------------------

static const WCHAR* DateArgumentText(const CellValue* arg)
{
    return (arg->type == VAL_TEXT && arg->text) ? arg->text : L"";
}

CATALOGUE_ROUTINE(Fn_DATEVALUE)
{
    double value;
    if (!ParseDateText(DateArgumentText(&args[0]), &value)) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    SetFiniteNumberValue(result, trunc(value));
}

CATALOGUE_ROUTINE(Fn_TIMEVALUE)
{
    const WCHAR* text = DateArgumentText(&args[0]);
    double value;
    if (!ParseDateText(text, &value) && !ParseTimeText(text, &value, NULL)) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    SetFiniteNumberValue(result, value - trunc(value));
}

CATALOGUE_ROUTINE(Fn_NOW)
{
    (void)args;
    SYSTEMTIME now;
    ReadLocalClock(&now);
    double serial = DateToSerial(now.wYear, now.wMonth, now.wDay) - DateShift();
    SetFiniteNumberValue(result, serial + TimeToFraction(now.wHour, now.wMinute, now.wSecond, now.wMilliseconds));
}

CATALOGUE_ROUTINE(Fn_TODAY)
{
    (void)args;
    SYSTEMTIME now;
    ReadLocalClock(&now);
    SetSerialResult(result, DateToSerial(now.wYear, now.wMonth, now.wDay));
}

// ---------------------------------------------------------------------------
// Weekdays and weeks
// ---------------------------------------------------------------------------

CATALOGUE_ROUTINE(Fn_WEEKDAY)
{
    int32_t serial;
    if (!ReadDateSerial(&args[0], &serial, result)) return;
    double type = args[1].type == VAL_EMPTY ? 1 : trunc(args[1].number);
    int index;
    if (type == 2) index = MondayIndex(serial) + 1;
    else if (type == 3) index = MondayIndex(serial);
    else index = (int)PositiveModulo(serial + SUNDAY_OFFSET, 7) + 1;
    result->number = index;
    result->type = VAL_NUMBER;
}

// The Monday that starts ISO week 1 of the year whose 1 January is serial j:
// the Monday of the week that holds the year's first Thursday.
static int64_t FirstIsoWeekStart(int64_t j)
{
    return j + 3 - PositiveModulo(j + MONDAY_OFFSET + 3, 7);
}

CATALOGUE_ROUTINE(Fn_WEEKNUM)
{
    int32_t serial;
    if (!ReadDateSerial(&args[0], &serial, result)) return;
    double type = args[1].type == VAL_EMPTY ? 1 : trunc(args[1].number);
    int year, month, day;
    SerialToDate(serial, &year, &month, &day);
    int64_t b = serial;
    int64_t j = DateToSerial(year, 1, 1);
    int64_t start;
    if (type != 0) {
        // The day of week `type` (1 Sunday, 2 Monday, ...) on or before 1 January.
        int64_t t = (int64_t)fmod(type, 7.0);
        start = j - PositiveModulo(j - t + 2415021, 7);
    } else {
        start = FirstIsoWeekStart(j);
        if (b < start) {
            start = FirstIsoWeekStart(DateToSerial(year - 1, 1, 1));
        } else if (b >= FirstIsoWeekStart(DateToSerial(year + 1, 1, 1))) {
            start = b;
        }
    }
    result->number = (double)((b - start) / 7 + 1);
    result->type = VAL_NUMBER;
}

// The holidays argument as ascending whole 1900-system serials without
// repeats, in *days (the caller frees it with FreeAndNull). 1, or 0 with the
// first error among them (or #N/A after an allocation failure) in the result.
static int CollectHolidays(const CellValue* arg, EvalContext* context, double** days, int* count,
                           CellValue* result)
{
    *days = NULL;
    *count = 0;
    if (arg->type == VAL_EMPTY) return 1;
    NumberList list = {};
    list.stopAtError = 1;
    list.error.type = VAL_EMPTY;
    CollectNumbers(arg, context ? context->sheet : -1, &list);
    if (list.error.type == VAL_ERROR) {
        FreeAndNull(&list.values);
        SetErrorValue(result, (ErrorCode)list.error.error);
        return 0;
    }
    double shift = (double)DateShift();
    for (int i = 0; i < list.count; i++) list.values[i] = trunc(list.values[i]) + shift;
    SortNumberList(&list);
    int n = 0;
    for (int i = 0; i < list.count; i++) {
        if (n == 0 || list.values[i] != list.values[n - 1]) list.values[n++] = list.values[i];
    }
    *days = list.values;
    *count = n;
    return 1;
}

// 1 when the holiday falls on Monday to Friday (it must lie within the serial range).
static int IsWeekdayHoliday(double day)
{
    return MondayIndex((int64_t)day) < 5;
}

// The weekdays from start to end inclusive (start <= end).
static int64_t CountWeekdaysBetween(int64_t start, int64_t end)
{
    int startIndex = MondayIndex(start), endIndex = MondayIndex(end);
    if (endIndex == 5) end -= 1;
    else if (endIndex == 6) end -= 2;
    if (startIndex == 5) start += 2;
    else if (startIndex == 6) start += 1;
    // A range of one weekend holds no weekday.
    if (start > end) return 0;
    int f = endIndex >= 5 ? 4 : endIndex;
    int g = startIndex >= 5 ? 0 : startIndex;
    return (end - start) / 7 * 5 + PositiveModulo(f - g + 5, 5) + 1;
}

CATALOGUE_ROUTINE(Fn_NETWORKDAYS)
{
    int32_t first, last;
    if (!ReadDateSerial(&args[0], &first, result) || !ReadDateSerial(&args[1], &last, result)) return;
    double* holidays;
    int holidayCount;
    if (!CollectHolidays(&args[2], context, &holidays, &holidayCount, result)) return;
    // A range that runs backwards counts its weekdays negatively.
    int64_t sign = first <= last ? 1 : -1;
    int64_t start = first <= last ? first : last, end = first <= last ? last : first;
    int64_t count = CountWeekdaysBetween(start, end);
    for (int i = 0; i < holidayCount; i++) {
        double day = holidays[i];
        if (day >= (double)start && day <= (double)end && IsWeekdayHoliday(day)) count--;
    }
    FreeAndNull(&holidays);
    SetFiniteNumberValue(result, (double)(sign * count));
}

CATALOGUE_ROUTINE(Fn_WORKDAY)
{
    int32_t start;
    if (!ReadDateSerial(&args[0], &start, result)) return;
    double days = trunc(args[1].number);
    if (days == 0) {
        SetSerialResult(result, start);
        return;
    }
    // Seven days for every five weekdays, and the end must stay a serial.
    double reach = (double)start + days * 1.4;
    if (!(fabs(days) < 1e9 && reach > INT32_MIN + 1000.0 && reach < INT32_MAX - 1000.0)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    int32_t n = (int32_t)days;
    double* holidays;
    int holidayCount;
    if (!CollectHolidays(&args[2], context, &holidays, &holidayCount, result)) return;
    // Each weekday holiday met on the way pushes the end one weekday further,
    // and the days it is pushed over may hold holidays of their own.
    int64_t end = AddWeekdays(start, n);
    if (n > 0) {
        for (int i = 0; i < holidayCount; i++) {
            double day = holidays[i];
            if (day <= (double)start) continue;
            if (day > (double)end) break;
            if (!IsWeekdayHoliday(day)) continue;
            end += MondayIndex(end) == 4 ? 3 : 1;
        }
    } else {
        for (int i = holidayCount - 1; i >= 0; i--) {
            double day = holidays[i];
            if (day >= (double)start) continue;
            if (day < (double)end) break;
            if (!IsWeekdayHoliday(day)) continue;
            end -= MondayIndex(end) == 0 ? 3 : 1;
        }
    }
    FreeAndNull(&holidays);
    if (end < INT32_MIN || end > INT32_MAX) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetSerialResult(result, end);
}

// ---------------------------------------------------------------------------
// Spans between dates
// ---------------------------------------------------------------------------

// The serial of the day with the calendar date; months past 12 run into the next year.
static int64_t SerialOfDay(int64_t year, int64_t month, int64_t day)
{
    int32_t serial = 0;
    ComputeDateSerial(year, month, day, &serial);
    return serial;
}

// The units of DATEDIF, compared without regard to case.
enum DateDifUnit { DATEDIF_YEARS, DATEDIF_MONTHS, DATEDIF_DAYS, DATEDIF_MONTHS_OF_YEAR, DATEDIF_DAYS_OF_YEAR,
                   DATEDIF_DAYS_OF_MONTH, DATEDIF_UNIT_COUNT };
static const WCHAR* const DateDifUnitNames[DATEDIF_UNIT_COUNT] = {L"y", L"m", L"d", L"ym", L"yd", L"md"};

// The DateDifUnit of a text, or -1.
static int FindDateDifUnit(const WCHAR* text)
{
    size_t length = wcslen(text);
    for (int i = 0; i < DATEDIF_UNIT_COUNT; i++) {
        if (wcslen(DateDifUnitNames[i]) == length && EqualTextNoCase(text, DateDifUnitNames[i], (int)length)) return i;
    }
    return -1;
}

CATALOGUE_ROUTINE(Fn_DATEDIF)
{
    int32_t first, second;
    if (!ReadDateSerial(&args[0], &first, result) || !ReadDateSerial(&args[1], &second, result)) return;
    int unit = FindDateDifUnit(DateArgumentText(&args[2]));
    if (second < first || unit < 0) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    int y1, m1, d1, y2, m2, d2;
    SerialToDate(first, &y1, &m1, &d1);
    SerialToDate(second, &y2, &m2, &d2);
    int64_t months = 12 * ((int64_t)y2 - y1) + m2 - m1 - (d2 < d1 ? 1 : 0);
    int64_t value = 0;
    switch (unit) {
    case DATEDIF_YEARS:
        value = (int64_t)y2 - y1 - ((m2 < m1 || (m2 == m1 && d2 < d1)) ? 1 : 0);
        break;
    case DATEDIF_MONTHS:
        value = months;
        break;
    case DATEDIF_DAYS:
        value = (int64_t)second - first;
        break;
    case DATEDIF_MONTHS_OF_YEAR:
        value = months % 12;
        break;
    case DATEDIF_DAYS_OF_YEAR: {
        // The end's month and day in the first year that does not lie before the start.
        int64_t year = (m2 < m1 || (m2 == m1 && d2 < d1)) ? (int64_t)y1 + 1 : y1;
        value = SerialOfDay(year, m2, d2) - first;
        break;
    }
    case DATEDIF_DAYS_OF_MONTH:
        // Day d1 of the month before the end's month may run over into the end's month.
        value = d2 >= d1 ? d2 - d1 : second - SerialOfDay(y2, (int64_t)m2 - 1, d1);
        break;
    }
    SetFiniteNumberValue(result, (double)value);
}

CATALOGUE_ROUTINE(Fn_EOMONTH)
{
    int32_t serial;
    if (!ReadDateSerial(&args[0], &serial, result)) return;
    double months = trunc(args[1].number);
    int year, month, day;
    SerialToDate(serial, &year, &month, &day);
    int32_t last;
    // Day 0 of the month after the target month is the target month's last day.
    if (!(fabs(months) < 1e9) || !ComputeDateSerial(year, (int64_t)month + (int64_t)months + 1, 0, &last)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetSerialResult(result, last);
}

// The 30/360 counts are 32-bit integers; spans beyond about 2 x 10^9 days
// would overflow them.
static int IsCountableSpan(int32_t start, int32_t end)
{
    return fabs((double)end - (double)start) < 2e9;
}

CATALOGUE_ROUTINE(Fn_DAYS360)
{
    int32_t start, end;
    if (!ReadDateSerial(&args[0], &start, result) || !ReadDateSerial(&args[1], &end, result)) return;
    if (!IsCountableSpan(start, end)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    int european = args[2].type == VAL_LOGICAL ? args[2].logical != 0
                   : args[2].type == VAL_NUMBER ? args[2].number != 0 : 0;
    SetFiniteNumberValue(result, CountDays360(start, end, european ? DAYS360_EUROPEAN : DAYS360_US));
}

CATALOGUE_ROUTINE(Fn_EDATE)
{
    int32_t serial;
    if (!ReadDateSerial(&args[0], &serial, result)) return;
    double months = trunc(args[1].number);
    int32_t moved = 0;
    if (fabs(months) < 1e9) moved = AddMonths(serial, (int)months);
    // AddMonths saturates a date beyond the serial range.
    if (!(fabs(months) < 1e9) || moved == INT32_MAX || moved == INT32_MIN) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetSerialResult(result, moved);
}

CATALOGUE_ROUTINE(Fn_YEARFRAC)
{
    int32_t start, end;
    if (!ReadDateSerial(&args[0], &start, result) || !ReadDateSerial(&args[1], &end, result)) return;
    int basis;
    if (!ReadBasis(&args[2], &basis) || !IsCountableSpan(start, end)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, ComputeYearFraction(start, end, basis));
}
