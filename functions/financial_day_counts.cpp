// Financial day counts and coupon dates: month steps, 30/360 and actual day
// counts by basis, year fractions, coupon schedules counted back from maturity,
// the argument conventions of the dated financial functions and the COUP*
// functions. Every coupon date is computed from its anchor in one step, so a
// schedule needs no walk and month ends do not drift.
#include <math.h>

#include "functions/financial.h"
#include "functions/functions.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"
#include "workbook/arithmetic.h"

static int IsLeapYear(int64_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The number of days of the month; February 1900 has 28.
static int CountDaysInMonth(int year, int month)
{
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && IsLeapYear(year)) return 29;
    return lengths[(month - 1) % 12];
}

// A serial split for month arithmetic: year x 12 + month - 1, the day, and
// whether the day is its month's last.
struct MonthDay {
    int64_t monthIndex;
    int day;
    int monthEnd;
};

static MonthDay SplitSerial(int32_t serial)
{
    int year, month, day;
    SerialToDate(serial, &year, &month, &day);
    MonthDay split = {(int64_t)year * 12 + month - 1, day, day >= CountDaysInMonth(year, month)};
    return split;
}

// The serial of the day in the month with the index; a day beyond the month's
// length, or any day when monthEnd is set, becomes the month's last day.
static int32_t SerialOfMonthIndex(int64_t index, int day, int monthEnd)
{
    int64_t year = FloorDivide(index, 12);
    int month = (int)(index - year * 12) + 1;
    int last = CountDaysInMonth((int)year, month);
    if (monthEnd || day > last) day = last;
    return DateToSerial((int)year, month, day);
}

int32_t AddMonths(int32_t serial, int months)
{
    MonthDay split = SplitSerial(serial);
    return SerialOfMonthIndex(split.monthIndex + months, split.day, 0);
}

int32_t CountDays360(int32_t start, int32_t end, Days360Method method)
{
    int y1, m1, d1, y2, m2, d2;
    SerialToDate(start, &y1, &m1, &d1);
    SerialToDate(end, &y2, &m2, &d2);
    if (method == DAYS360_EUROPEAN) {
        if (d1 == 31) d1 = 30;
        if (d2 == 31) d2 = 30;
    } else {
        // Only the real last day of February counts as its month's end.
        if (d1 == 31 || (m1 == 2 && d1 >= CountDaysInMonth(y1, 2))) d1 = 30;
        if (d2 == 31) {
            if (d1 < 30) {
                m2++;
                d2 = 1;
            } else {
                d2 = 30;
            }
        }
    }
    return ((y2 - y1) * 12 + m2 - m1) * 30 + d2 - d1;
}

int32_t CountDaysByBasis(int32_t start, int32_t end, int basis)
{
    if (basis == 0) return CountDays360(start, end, DAYS360_US);
    if (basis >= 1 && basis <= 3) return end - start;
    return CountDays360(start, end, DAYS360_EUROPEAN);
}

// Actual days over the actual length of the year: the calendar year when the
// span lies in one, 366 when a span of at most a year holds a 29 February,
// else the mean length of the calendar years the span touches.
static double ComputeActualYearFraction(int32_t start, int32_t end)
{
    if (start == end) return 0.0;
    if (start > end) return -ComputeActualYearFraction(end, start);
    int y1, m1, d1, y2, m2, d2;
    SerialToDate(start, &y1, &m1, &d1);
    SerialToDate(end, &y2, &m2, &d2);
    double days = (double)end - (double)start;
    if (y1 == y2) return days / (IsLeapYear(y1) ? 366.0 : 365.0);
    int withinYear = y2 == y1 + 1 && (m1 > m2 || (m1 == m2 && d1 >= d2));
    if (withinYear) {
        int holdsLeapDay = (IsLeapYear(y1) && m1 <= 2) || (IsLeapYear(y2) && (m2 > 2 || (m2 == 2 && d2 == 29)));
        return days / (holdsLeapDay ? 366.0 : 365.0);
    }
    double yearDays = (double)DateToSerial(y2 + 1, 1, 1) - (double)DateToSerial(y1, 1, 1);
    return days / (yearDays / (double)(y2 - y1 + 1));
}

double ComputeYearFraction(int32_t start, int32_t end, int basis)
{
    if (basis == 1) return ComputeActualYearFraction(start, end);
    return (double)CountDaysByBasis(start, end, basis) / (basis == 3 ? 365.0 : 360.0);
}

int32_t FindCouponDate(int32_t anchor, int frequency, int periodsBack)
{
    MonthDay split = SplitSerial(anchor);
    return SerialOfMonthIndex(split.monthIndex - (int64_t)periodsBack * (12 / frequency), split.day, split.monthEnd);
}

int FindCouponIndex(int32_t anchor, int frequency, int32_t date)
{
    int64_t months = SplitSerial(anchor).monthIndex - SplitSerial(date).monthIndex;
    int64_t step = 12 / frequency;
    // The smallest k whose coupon month is not after the date's month; one
    // more when that coupon falls later in the date's own month.
    int k = (int)-FloorDivide(-months, step);
    if (FindCouponDate(anchor, frequency, k) > date) k++;
    return k;
}

int32_t CountCoupons(int32_t settlement, int32_t maturity, int frequency)
{
    if (settlement >= maturity) return 0;
    return FindCouponIndex(maturity, frequency, settlement);
}

int32_t FindPreviousCouponDate(int32_t settlement, int32_t maturity, int frequency)
{
    if (settlement >= maturity) return maturity;
    return FindCouponDate(maturity, frequency, CountCoupons(settlement, maturity, frequency));
}

int32_t FindNextCouponDate(int32_t settlement, int32_t maturity, int frequency)
{
    if (settlement >= maturity) return 0;
    return FindCouponDate(maturity, frequency, CountCoupons(settlement, maturity, frequency) - 1);
}

int32_t CountDaysSinceCoupon(int32_t settlement, int32_t maturity, int frequency, int basis)
{
    return CountDaysByBasis(FindPreviousCouponDate(settlement, maturity, frequency), settlement, basis);
}

double CountPeriodDaysByBasis(int32_t start, int32_t end, int frequency, int basis)
{
    // Actual/360 and actual/365 bonds pay a fixed fraction of their year.
    if (basis == 2) return 360.0 / frequency;
    if (basis == 3) return 365.0 / frequency;
    return (double)CountDaysByBasis(start, end, basis);
}

double CountCouponPeriodDays(int32_t settlement, int32_t maturity, int frequency, int basis)
{
    return CountPeriodDaysByBasis(FindPreviousCouponDate(settlement, maturity, frequency),
                                  FindNextCouponDate(settlement, maturity, frequency), frequency, basis);
}

int32_t CountDaysToNextCoupon(int32_t settlement, int32_t maturity, int frequency, int basis)
{
    return CountDaysByBasis(settlement, FindNextCouponDate(settlement, maturity, frequency), basis);
}

// ---------------------------------------------------------------------------
// Argument conventions
// ---------------------------------------------------------------------------

double FinancialNumber(const CellValue* arg, double fallback)
{
    if (arg->type == VAL_NUMBER) return arg->number;
    if (arg->type == VAL_LOGICAL) return arg->logical ? 1.0 : 0.0;
    return fallback;
}

double RoundToStoredDouble(double value)
{
    volatile double stored = value;
    return stored;
}

static int DateShiftOfCurrentWorkbook()
{
    Workbook* book = CurrentWorkbook();
    return book && book->dates1904 ? FINANCIAL_1904_SHIFT : 0;
}

int ReadFinancialDate(const CellValue* arg, int32_t* serial)
{
    double value = trunc(FinancialNumber(arg, 0.0)) + DateShiftOfCurrentWorkbook();
    if (!(value >= FINANCIAL_FIRST_SERIAL && value <= FINANCIAL_LAST_SERIAL)) return 0;
    *serial = (int32_t)value;
    return 1;
}

// A date result of the 1900 system as the current workbook stores it.
static double FinancialDateResult(int32_t serial)
{
    return (double)serial - DateShiftOfCurrentWorkbook();
}

int ReadFrequency(const CellValue* arg, int* frequency)
{
    int32_t value = SaturateToInt32(FinancialNumber(arg, 0.0));
    if (value != 1 && value != 2 && value != 4) return 0;
    *frequency = value;
    return 1;
}

int ReadBasis(const CellValue* arg, int* basis)
{
    int32_t value = SaturateToInt32(FinancialNumber(arg, 0.0));
    if (value < 0 || value > FINANCIAL_BASIS_LAST) return 0;
    *basis = value;
    return 1;
}

// ---------------------------------------------------------------------------
// The coupon functions
// ---------------------------------------------------------------------------

struct CouponArguments {
    int32_t settlement;
    int32_t maturity;
    int frequency;
    int basis;
};

// Reads settlement, maturity, frequency and the optional basis; 0 after
// writing #NUM! into the result.
static int ReadCouponArguments(const CellValue* args, CouponArguments* out, CellValue* result)
{
    if (!ReadFinancialDate(&args[0], &out->settlement) || !ReadFinancialDate(&args[1], &out->maturity) ||
        !ReadFrequency(&args[2], &out->frequency) || !ReadBasis(&args[3], &out->basis)) {
        SetErrorValue(result, ERR_NUM);
        return 0;
    }
    return 1;
}

// What one coupon function gives for its arguments.
typedef double (*CouponMeasure)(const CouponArguments* a);

static double MeasureDaysSinceCoupon(const CouponArguments* a)
{
    return CountDaysSinceCoupon(a->settlement, a->maturity, a->frequency, a->basis);
}

static double MeasureCouponPeriodDays(const CouponArguments* a)
{
    return CountCouponPeriodDays(a->settlement, a->maturity, a->frequency, a->basis);
}

static double MeasureDaysToNextCoupon(const CouponArguments* a)
{
    return CountDaysToNextCoupon(a->settlement, a->maturity, a->frequency, a->basis);
}

// The basis is validated but does not move coupon dates.
static double MeasureNextCouponDate(const CouponArguments* a)
{
    return FinancialDateResult(FindNextCouponDate(a->settlement, a->maturity, a->frequency));
}

static double MeasurePreviousCouponDate(const CouponArguments* a)
{
    return FinancialDateResult(FindPreviousCouponDate(a->settlement, a->maturity, a->frequency));
}

static double MeasureCoupons(const CouponArguments* a)
{
    return CountCoupons(a->settlement, a->maturity, a->frequency);
}

static void RunCouponFunction(const CellValue* args, CellValue* result, CouponMeasure measure)
{
    CouponArguments a;
    if (ReadCouponArguments(args, &a, result)) SetFiniteNumberValue(result, measure(&a));
}

CATALOGUE_ROUTINE(Fn_COUPDAYBS)
{
    RunCouponFunction(args, result, MeasureDaysSinceCoupon);
}

CATALOGUE_ROUTINE(Fn_COUPDAYS)
{
    RunCouponFunction(args, result, MeasureCouponPeriodDays);
}

CATALOGUE_ROUTINE(Fn_COUPDAYSNC)
{
    RunCouponFunction(args, result, MeasureDaysToNextCoupon);
}

CATALOGUE_ROUTINE(Fn_COUPNCD)
{
    RunCouponFunction(args, result, MeasureNextCouponDate);
}

CATALOGUE_ROUTINE(Fn_COUPNUM)
{
    RunCouponFunction(args, result, MeasureCoupons);
}

CATALOGUE_ROUTINE(Fn_COUPPCD)
{
    RunCouponFunction(args, result, MeasurePreviousCouponDate);
}
