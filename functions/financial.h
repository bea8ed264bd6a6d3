// Shared cores of the financial functions: month steps and day counts by basis,
// coupon schedules, annuity parts, declining balance and bond prices, and the
// argument conventions every dated financial function follows.
// Dates are whole serials of the 1900 system; a 1904 workbook's serials are
// shifted by FINANCIAL_1904_SHIFT on the way in and out.
#pragma once

#include "workbook/workbook.h"

// ---------------------------------------------------------------------------
// Day counts and coupon dates
// ---------------------------------------------------------------------------

enum Days360Method { DAYS360_US = 0, DAYS360_EUROPEAN = 1 };

// Day-count bases: 0 US 30/360, 1 actual/actual, 2 actual/360, 3 actual/365,
// 4 European 30/360. Routines that take a basis treat any other value as 4.
enum { FINANCIAL_BASIS_LAST = 4 };

// Days between a 1904 serial and the 1900 serial of the same day.
enum { FINANCIAL_1904_SHIFT = 1462 };

// The first and last serial a financial date may take (31 December 1899 and
// 31 December 9999); dates outside give #NUM!.
const int32_t FINANCIAL_FIRST_SERIAL = 0;
const int32_t FINANCIAL_LAST_SERIAL = 2958465;

// The serial `months` months after (negative: before) the serial, the day
// clamped to the target month's length (February 1900 has 28 days here).
int32_t AddMonths(int32_t serial, int months);
// The 30/360 day count from start to end, negative when end lies before start.
int32_t CountDays360(int32_t start, int32_t end, Days360Method method);
// Days from start to end under the basis: 0 US 30/360, 1 to 3 actual days,
// any other value European 30/360.
int32_t CountDaysByBasis(int32_t start, int32_t end, int basis);
// The length of the year from start to end in years under the basis: days by
// basis over 360 (0, 2, 4 and others) or 365 (3), and for basis 1 the actual
// days over the length of the calendar years the span covers.
double ComputeYearFraction(int32_t start, int32_t end, int basis);

// The coupon date `periodsBack` coupon periods before the anchor (negative:
// after it), one period being 12 / frequency months. Each date is counted from
// the anchor, never from another coupon date, and keeps the anchor's month end.
int32_t FindCouponDate(int32_t anchor, int frequency, int periodsBack);
// The smallest k (of either sign) for which FindCouponDate(anchor, frequency, k)
// is on or before the date.
int FindCouponIndex(int32_t anchor, int frequency, int32_t date);
// The coupon date on or before settlement in the schedule that ends at
// maturity; maturity itself when settlement is on or after maturity.
int32_t FindPreviousCouponDate(int32_t settlement, int32_t maturity, int frequency);
// The first coupon date after settlement; 0 when settlement is on or after maturity.
int32_t FindNextCouponDate(int32_t settlement, int32_t maturity, int frequency);
// Days from the previous coupon date to settlement under the basis.
int32_t CountDaysSinceCoupon(int32_t settlement, int32_t maturity, int frequency, int basis);
// Days of the coupon period that holds settlement: the days between the
// previous and next coupon dates under bases 0, 1 and 4 (negative when
// settlement is on or after maturity), 360 / frequency under basis 2 and
// 365 / frequency under basis 3.
double CountCouponPeriodDays(int32_t settlement, int32_t maturity, int frequency, int basis);
// The length in days of the coupon period from start to end (two adjacent
// dates of one schedule) under the basis, by the rule of CountCouponPeriodDays.
double CountPeriodDaysByBasis(int32_t start, int32_t end, int frequency, int basis);
// Days from settlement to the next coupon date under the basis.
int32_t CountDaysToNextCoupon(int32_t settlement, int32_t maturity, int frequency, int basis);
// Coupons payable after settlement up to and including maturity; 0 when
// settlement is on or after maturity.
int32_t CountCoupons(int32_t settlement, int32_t maturity, int frequency);

// ---------------------------------------------------------------------------
// Arguments and results of the financial routines
// ---------------------------------------------------------------------------

// The argument as a number, or the fallback when it is absent (empty).
double FinancialNumber(const CellValue* arg, double fallback);
// The value rounded to a double. The x87 registers of this build keep extra
// bits, which changes results that are truncated or tested for exactly 0.
double RoundToStoredDouble(double value);
// Reads a date argument: truncated toward zero and moved into the 1900 system
// in a 1904 workbook. 1 and *serial; 0 when it lies outside the supported range.
int ReadFinancialDate(const CellValue* arg, int32_t* serial);
// Reads a frequency: truncated; 1 when it is 1, 2 or 4, else 0.
int ReadFrequency(const CellValue* arg, int* frequency);
// Reads an optional basis: 0 when absent, truncated; 1 when it lies in 0 to 4, else 0.
int ReadBasis(const CellValue* arg, int* basis);

// ---------------------------------------------------------------------------
// Annuities and cash flows
// ---------------------------------------------------------------------------


// ---------------------------------------------------------------------------
// Depreciation
// ---------------------------------------------------------------------------


// ---------------------------------------------------------------------------
// Bonds and securities
// ---------------------------------------------------------------------------

