// Bonds and securities: accrued interest, coupon bonds with regular and odd
// periods, discounted and interest-at-maturity securities, Treasury bills and
// fractional dollar prices. Prices are per 100 of face value and rates are
// annual fractions; coupon dates and day counts come from the day-count cores.
#include <math.h>

#include "functions/financial.h"
#include "functions/functions.h"
#include "workbook/workbook.h"
#include "workbook/values.h"

// Reads `count` date arguments from args[first] on; 0 when one lies outside
// the supported range.
static int ReadSecurityDates(const CellValue* args, int first, int count, int32_t* dates)
{
    for (int i = 0; i < count; i++) {
        if (!ReadFinancialDate(&args[first + i], &dates[i])) return 0;
    }
    return 1;
}

static int32_t EarlierDate(int32_t a, int32_t b)
{
    return a < b ? a : b;
}

// Writes the yield at which the price function meets the price: Newton steps
// on a central difference whose width shrinks fourfold each step, from 10 %.
// #NUM! when 100 steps do not come within 1e-7 or the difference vanishes.
typedef double (*PriceAtYield)(const void* terms, double yield);

static void SolveYieldForPrice(PriceAtYield priceAt, const void* terms, double price, CellValue* result)
{
    double y = 0.1, h = 0.01;
    for (int iteration = 0; iteration < 100; iteration++) {
        double p = priceAt(terms, y);
        if (fabs(p - price) < 1e-7) {
            SetFiniteNumberValue(result, y);
            return;
        }
        double lo = priceAt(terms, y - h), hi = priceAt(terms, y + h);
        if (hi == lo) break;
        y -= 2.0 * h * (p - price) / (hi - lo);
        h *= 0.25;
    }
    SetErrorValue(result, ERR_NUM);
}

// ---------------------------------------------------------------------------
// Accrued interest
// ---------------------------------------------------------------------------

CATALOGUE_ROUTINE(Fn_ACCRINT)
{
    int32_t dates[3];
    int frequency, basis;
    double rate = args[3].number, par = args[4].number;
    if (!ReadSecurityDates(args, 0, 3, dates) || !(rate > 0.0) || !(par > 0.0) || !ReadFrequency(&args[5], &frequency) ||
        !ReadBasis(&args[6], &basis) || dates[0] >= dates[2]) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    int32_t issue = dates[0], firstInterest = dates[1], settlement = dates[2];
    // Interest accrues from issue to settlement through the coupon periods of
    // the schedule that passes through the first interest date, each period
    // counting its accrued days over its own length.
    int k = FindCouponIndex(firstInterest, frequency, issue);
    int32_t periodStart = FindCouponDate(firstInterest, frequency, k);
    double periods = 0.0;
    for (;;) {
        int32_t periodEnd = FindCouponDate(firstInterest, frequency, --k);
        int32_t from = issue > periodStart ? issue : periodStart;
        int32_t to = EarlierDate(settlement, periodEnd);
        if (from < to) {
            double length = CountPeriodDaysByBasis(periodStart, periodEnd, frequency, basis);
            if (length == 0.0) {
                SetErrorValue(result, ERR_DIV0);
                return;
            }
            periods += CountDaysByBasis(from, to, basis) / length;
        }
        if (periodEnd >= settlement) break;
        periodStart = periodEnd;
    }
    SetFiniteNumberValue(result, par * rate / frequency * periods);
}

CATALOGUE_ROUTINE(Fn_ACCRINTM)
{
    int32_t dates[2];
    int basis;
    double rate = args[2].number, par = FinancialNumber(&args[3], 1000.0);
    if (!ReadSecurityDates(args, 0, 2, dates) || dates[0] >= dates[1] || !(rate > 0.0) || !(par > 0.0) ||
        !ReadBasis(&args[4], &basis)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, rate * par * ComputeYearFraction(dates[0], dates[1], basis));
}

// ---------------------------------------------------------------------------
// Coupon bonds
// ---------------------------------------------------------------------------

static double PriceBond(int32_t settlement, int32_t maturity, double rate, double yield, double redemption,
                 int frequency, int basis)
{
    int32_t coupons = CountCoupons(settlement, maturity, frequency);
    double toNext = CountDaysToNextCoupon(settlement, maturity, frequency, basis);
    double sinceLast = CountDaysSinceCoupon(settlement, maturity, frequency, basis);
    double periodDays = CountCouponPeriodDays(settlement, maturity, frequency, basis);
    double coupon = 100.0 * rate / frequency, base = 1.0 + yield / frequency;
    double offset = toNext / periodDays;
    double price = redemption / pow(base, coupons - 1.0 + offset);
    for (int32_t k = 1; k <= coupons; k++) price += coupon / pow(base, k - 1.0 + offset);
    return price - coupon * sinceLast / periodDays;
}

// The settlement, maturity, rate, yield or price, redemption, frequency and
// basis of PRICE and YIELD.
struct BondTerms {
    int32_t settlement;
    int32_t maturity;
    double rate;
    double redemption;
    int frequency;
    int basis;
};

static double PriceBondAtYield(const void* data, double yield)
{
    const BondTerms* t = (const BondTerms*)data;
    return PriceBond(t->settlement, t->maturity, t->rate, yield, t->redemption, t->frequency, t->basis);
}

// Whether the argument that differs between a price function and its yield
// function holds a yield (at least 0) or a price (above 0).
enum YieldOrPrice { YIELD_ARGUMENT = 0, PRICE_ARGUMENT = 1 };

static int IsValidYieldOrPrice(double value, YieldOrPrice kind)
{
    return kind == PRICE_ARGUMENT ? value > 0.0 : value >= 0.0;
}

// Reads the terms of PRICE and YIELD. 0 after writing #NUM!.

static int ReadBondTerms(const CellValue* args, BondTerms* t, YieldOrPrice kind, CellValue* result)
{
    int32_t dates[2];
    double fourth = args[3].number;
    t->rate = args[2].number;
    t->redemption = args[4].number;
    if (!ReadSecurityDates(args, 0, 2, dates) || !(t->rate >= 0.0) || !IsValidYieldOrPrice(fourth, kind) || !(t->redemption > 0.0) ||
        !ReadFrequency(&args[5], &t->frequency) || !ReadBasis(&args[6], &t->basis)) {
        SetErrorValue(result, ERR_NUM);
        return 0;
    }
    t->settlement = dates[0];
    t->maturity = dates[1];
    return 1;
}

CATALOGUE_ROUTINE(Fn_PRICE)
{
    BondTerms t;
    if (!ReadBondTerms(args, &t, YIELD_ARGUMENT, result)) return;
    SetFiniteNumberValue(result, PriceBondAtYield(&t, args[3].number));
}

CATALOGUE_ROUTINE(Fn_YIELD)
{
    BondTerms t;
    if (!ReadBondTerms(args, &t, PRICE_ARGUMENT, result)) return;
    double price = args[3].number;
    if (CountCoupons(t.settlement, t.maturity, t.frequency) == 1) {
        // One period left: simple interest over the days to maturity.
        double sinceLast = CountDaysSinceCoupon(t.settlement, t.maturity, t.frequency, t.basis);
        double periodDays = CountCouponPeriodDays(t.settlement, t.maturity, t.frequency, t.basis);
        double toMaturity = CountDaysByBasis(t.settlement, t.maturity, t.basis);
        double dirty = t.rate * (sinceLast / periodDays) / t.frequency + price * 0.01;
        SetFiniteNumberValue(result, t.frequency * periodDays *
                                       ((t.rate / t.frequency + t.redemption * 0.01 - dirty) / dirty) / toMaturity);
        return;
    }
    SolveYieldForPrice(PriceBondAtYield, &t, price, result);
}

// The Macaulay duration in years: each flow's time from settlement in coupon
// periods, the first being the fraction of its period still to run, weighted
// by its present value. 0 after writing #NUM!.
static int ComputeDuration(const CellValue* args, CellValue* result, double* duration, int* frequency)
{
    int32_t dates[2];
    int basis;
    double coupon = args[2].number, yield = args[3].number;
    if (!ReadSecurityDates(args, 0, 2, dates) || dates[0] >= dates[1] || !(coupon >= 0.0) || !(yield >= 0.0) ||
        !ReadFrequency(&args[4], frequency) || !ReadBasis(&args[5], &basis)) {
        SetErrorValue(result, ERR_NUM);
        return 0;
    }
    int32_t coupons = CountCoupons(dates[0], dates[1], *frequency);
    double offset = CountDaysToNextCoupon(dates[0], dates[1], *frequency, basis) /
                    CountCouponPeriodDays(dates[0], dates[1], *frequency, basis);
    double cash = coupon / *frequency * 100.0, base = 1.0 + yield / *frequency;
    double weighted = 0.0, value = 0.0;
    for (int32_t k = 1; k <= coupons; k++) {
        double time = k - 1.0 + offset;
        double present = (k == coupons ? cash + 100.0 : cash) / pow(base, time);
        weighted += time * present;
        value += present;
    }
    *duration = weighted / value / *frequency;
    return 1;
}

CATALOGUE_ROUTINE(Fn_DURATION)
{
    double duration;
    int frequency;
    if (ComputeDuration(args, result, &duration, &frequency)) SetFiniteNumberValue(result, duration);
}

CATALOGUE_ROUTINE(Fn_MDURATION)
{
    double duration;
    int frequency;
    if (ComputeDuration(args, result, &duration, &frequency)) {
        SetFiniteNumberValue(result, duration / (args[3].number / frequency + 1.0));
    }
}

// ---------------------------------------------------------------------------
// Odd first and last periods
// ---------------------------------------------------------------------------

static double PriceOddFirstPeriod(int32_t settlement, int32_t maturity, int32_t issue, int32_t firstCoupon,
                           double rate, double yield, double redemption, int frequency, int basis)
{
    double coupon = 100.0 * rate / frequency, base = 1.0 + yield / frequency;
    int32_t quasiStart = FindCouponDate(firstCoupon, frequency, 1);
    if (issue >= quasiStart) {
        // A short first period pays its share of a full coupon.
        double accrued = CountDaysByBasis(issue, settlement, basis);
        double toFirst = CountDaysByBasis(settlement, firstCoupon, basis);
        double firstDays = CountDaysByBasis(issue, firstCoupon, basis);
        double periodDays = CountPeriodDaysByBasis(quasiStart, firstCoupon, frequency, basis);
        int32_t coupons = CountCoupons(settlement, maturity, frequency);
        double offset = toFirst / periodDays;
        double price = firstDays * coupon / periodDays / pow(base, offset);
        price += redemption / pow(base, coupons - 1.0 + offset);
        for (int32_t k = 2; k <= coupons; k++) price += coupon / pow(base, k - 1.0 + offset);
        return price - accrued * coupon / periodDays;
    }
    // A long first period spans several quasi-coupon periods before the first
    // coupon; each adds its counted and its accrued share.
    double offset = CountDaysToNextCoupon(settlement, maturity, frequency, basis) /
                    CountCouponPeriodDays(settlement, maturity, frequency, basis);
    int32_t coupons = CountCoupons(firstCoupon, maturity, frequency);
    int32_t quasiPeriods = CountCoupons(issue, firstCoupon, frequency);
    int32_t beforeFirst = CountCoupons(settlement, firstCoupon, frequency);
    double counted = 0.0, accrued = 0.0;
    for (int32_t i = 1; i <= quasiPeriods; i++) {
        int32_t from = FindCouponDate(firstCoupon, frequency, quasiPeriods - i + 1);
        int32_t to = FindCouponDate(firstCoupon, frequency, quasiPeriods - i);
        double length = CountPeriodDaysByBasis(from, to, frequency, basis);
        int32_t accruedEnd = EarlierDate(settlement, to);
        if (i == 1) {
            counted += CountDaysByBasis(issue, to, basis) / length;
            accrued += CountDaysByBasis(issue, accruedEnd, basis) / length;
        } else {
            counted += 1.0;
            if (from < settlement) accrued += CountDaysByBasis(from, accruedEnd, basis) / length;
        }
    }
    double price = redemption / pow(base, beforeFirst + coupons - 1.0 + offset);
    price += coupon * counted / pow(base, beforeFirst - 1.0 + offset);
    for (int32_t k = 1; k <= coupons; k++) price += coupon / pow(base, beforeFirst + k - 1.0 + offset);
    return price - coupon * accrued;
}

struct OddFirstTerms {
    int32_t settlement;
    int32_t maturity;
    int32_t issue;
    int32_t firstCoupon;
    double rate;
    double redemption;
    int frequency;
    int basis;
};

static double PriceOddFirstAtYield(const void* data, double yield)
{
    const OddFirstTerms* t = (const OddFirstTerms*)data;
    return PriceOddFirstPeriod(t->settlement, t->maturity, t->issue, t->firstCoupon, t->rate, yield, t->redemption,
                               t->frequency, t->basis);
}

// Reads the terms of ODDFPRICE and ODDFYIELD: issue < settlement < first
// coupon < maturity. 0 after writing #NUM!.
static int ReadOddFirstTerms(const CellValue* args, OddFirstTerms* t, YieldOrPrice kind, CellValue* result)
{
    int32_t dates[4];
    double sixth = args[5].number;
    t->rate = args[4].number;
    t->redemption = args[6].number;
    if (!ReadSecurityDates(args, 0, 4, dates) || !(t->rate >= 0.0) || !IsValidYieldOrPrice(sixth, kind) ||
        !ReadFrequency(&args[7], &t->frequency) || !ReadBasis(&args[8], &t->basis) || !(dates[3] < dates[1]) ||
        !(dates[0] < dates[3]) || !(dates[2] < dates[0])) {
        SetErrorValue(result, ERR_NUM);
        return 0;
    }
    t->settlement = dates[0];
    t->maturity = dates[1];
    t->issue = dates[2];
    t->firstCoupon = dates[3];
    return 1;
}

CATALOGUE_ROUTINE(Fn_ODDFPRICE)
{
    OddFirstTerms t;
    if (!ReadOddFirstTerms(args, &t, YIELD_ARGUMENT, result)) return;
    SetFiniteNumberValue(result, PriceOddFirstAtYield(&t, args[5].number));
}

CATALOGUE_ROUTINE(Fn_ODDFYIELD)
{
    OddFirstTerms t;
    if (!ReadOddFirstTerms(args, &t, PRICE_ARGUMENT, result)) return;
    SolveYieldForPrice(PriceOddFirstAtYield, &t, args[5].number, result);
}

// The sums over the quasi-coupon periods from the last coupon to maturity:
// counted days, days accrued before settlement and days still to run, each
// over its period's normal length.
struct OddLastSums {
    double counted;
    double accrued;
    double remaining;
};

// Reads ODDLPRICE and ODDLYIELD (last coupon < settlement < maturity) and sums
// their periods; 0 after writing #NUM!.
static int ReadOddLastTerms(const CellValue* args, YieldOrPrice kind, OddLastSums* sums, int* frequency,
                            CellValue* result)
{
    int32_t dates[3];
    int basis;
    double rate = args[3].number, fifth = args[4].number;
    if (!ReadSecurityDates(args, 0, 3, dates) || !(rate >= 0.0) || !IsValidYieldOrPrice(fifth, kind) || !ReadFrequency(&args[6], frequency) ||
        !ReadBasis(&args[7], &basis) || !(dates[0] < dates[1]) || !(dates[2] < dates[0])) {
        SetErrorValue(result, ERR_NUM);
        return 0;
    }
    int32_t settlement = dates[0], maturity = dates[1], lastCoupon = dates[2];
    OddLastSums s = {0.0, 0.0, 0.0};
    int32_t from = lastCoupon;
    for (int j = 1;; j++) {
        int32_t to = FindCouponDate(lastCoupon, *frequency, -j);
        double length = CountPeriodDaysByBasis(from, to, *frequency, basis);
        double counted = CountDaysByBasis(from, EarlierDate(to, maturity), basis);
        double accrued = j == 1 ? CountDaysByBasis(lastCoupon, settlement, basis) : 0.0;
        s.counted += counted / length;
        s.accrued += accrued / length;
        s.remaining += (counted - accrued) / length;
        if (to >= maturity) break;
        from = to;
    }
    *sums = s;
    return 1;
}

CATALOGUE_ROUTINE(Fn_ODDLPRICE)
{
    OddLastSums s;
    int frequency;
    if (!ReadOddLastTerms(args, YIELD_ARGUMENT, &s, &frequency, result)) return;
    double coupon = 100.0 * args[3].number / frequency, yield = args[4].number, redemption = args[5].number;
    SetFiniteNumberValue(result,
                       (coupon * s.counted + redemption) / (yield * s.remaining / frequency + 1.0) - coupon * s.accrued);
}

CATALOGUE_ROUTINE(Fn_ODDLYIELD)
{
    OddLastSums s;
    int frequency;
    if (!ReadOddLastTerms(args, PRICE_ARGUMENT, &s, &frequency, result)) return;
    double coupon = 100.0 * args[3].number / frequency, price = args[4].number, redemption = args[5].number;
    SetFiniteNumberValue(result,
                       ((coupon * s.counted + redemption) / (price + coupon * s.accrued) - 1.0) * (frequency / s.remaining));
}

// ---------------------------------------------------------------------------
// Discounted and interest-at-maturity securities
// ---------------------------------------------------------------------------

// The settlement, maturity, two amounts and unchecked basis of DISC, INTRATE,
// PRICEDISC, RECEIVED and YIELDDISC; any basis outside 0 to 4 counts as 4.
struct DiscountTerms {
    double first;
    double second;
    int32_t days;       // settlement to maturity by basis
    double years;       // the same span in years
};

// Reads the terms; both amounts must be positive. 0 after writing #NUM!.
static int ReadDiscountTerms(const CellValue* args, DiscountTerms* t, CellValue* result)
{
    int32_t dates[2];
    int basis = SaturateToInt32(FinancialNumber(&args[4], 0.0));
    t->first = args[2].number;
    t->second = args[3].number;
    if (!ReadSecurityDates(args, 0, 2, dates) || !(t->first > 0.0) || !(t->second > 0.0)) {
        SetErrorValue(result, ERR_NUM);
        return 0;
    }
    t->days = CountDaysByBasis(dates[0], dates[1], basis);
    t->years = ComputeYearFraction(dates[0], dates[1], basis);
    return 1;
}

CATALOGUE_ROUTINE(Fn_DISC)
{
    DiscountTerms t;
    if (!ReadDiscountTerms(args, &t, result)) return;
    if (t.days == 0) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, (t.second - t.first) / t.second / t.years);
}

CATALOGUE_ROUTINE(Fn_INTRATE)
{
    DiscountTerms t;
    if (!ReadDiscountTerms(args, &t, result)) return;
    if (t.days == 0) {
        SetErrorValue(result, ERR_DIV0);
        return;
    }
    SetFiniteNumberValue(result, (t.second - t.first) / t.first / t.years);
}

CATALOGUE_ROUTINE(Fn_PRICEDISC)
{
    DiscountTerms t;
    if (!ReadDiscountTerms(args, &t, result)) return;
    SetFiniteNumberValue(result, t.second - t.first * t.second * t.years);
}

CATALOGUE_ROUTINE(Fn_RECEIVED)
{
    DiscountTerms t;
    if (!ReadDiscountTerms(args, &t, result)) return;
    SetFiniteNumberValue(result, t.first / (1.0 - t.second * t.years));
}

CATALOGUE_ROUTINE(Fn_YIELDDISC)
{
    DiscountTerms t;
    if (!ReadDiscountTerms(args, &t, result)) return;
    if (t.days == 0) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, (t.second - t.first) / t.first / t.years);
}

// The spans of PRICEMAT and YIELDMAT in years: issue to maturity, settlement
// to maturity and issue to settlement.
struct MaturityTerms {
    double issueToMaturity;
    double settlementToMaturity;
    double issueToSettlement;
    int32_t settlementDays;
};

static int ReadMaturityTerms(const CellValue* args, MaturityTerms* t)
{
    int32_t dates[3];
    if (!ReadSecurityDates(args, 0, 3, dates)) return 0;
    int basis = SaturateToInt32(FinancialNumber(&args[5], 0.0));
    t->issueToMaturity = ComputeYearFraction(dates[2], dates[1], basis);
    t->settlementToMaturity = ComputeYearFraction(dates[0], dates[1], basis);
    t->issueToSettlement = ComputeYearFraction(dates[2], dates[0], basis);
    t->settlementDays = CountDaysByBasis(dates[0], dates[1], basis);
    return 1;
}

CATALOGUE_ROUTINE(Fn_PRICEMAT)
{
    double rate = args[3].number, yield = args[4].number;
    MaturityTerms t;
    if (!(rate > 0.0) || !(yield > 0.0) || !ReadMaturityTerms(args, &t)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, (rate * t.issueToMaturity + 1.0) * 100.0 / (yield * t.settlementToMaturity + 1.0) -
                                   rate * t.issueToSettlement * 100.0);
}

CATALOGUE_ROUTINE(Fn_YIELDMAT)
{
    double rate = args[3].number, price = args[4].number;
    MaturityTerms t;
    if (!(rate >= 0.0) || !(price > 0.0) || !ReadMaturityTerms(args, &t) || t.settlementDays == 0) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result,
                         ((rate * t.issueToMaturity + 1.0) / (rate * t.issueToSettlement + price * 0.01) - 1.0) /
                             t.settlementToMaturity);
}

// ---------------------------------------------------------------------------
// Treasury bills: days are the plain difference of the two serials
// ---------------------------------------------------------------------------

static double CountTreasuryBillDays(const CellValue* args)
{
    return trunc(args[1].number) - trunc(args[0].number);
}

CATALOGUE_ROUTINE(Fn_TBILLEQ)
{
    double discount = args[2].number;
    if (!(discount > 0.0)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    double denominator = 360.0 - RoundToStoredDouble(discount * CountTreasuryBillDays(args));
    if (denominator == 0.0) {
        SetErrorValue(result, ERR_DIV0);
        return;
    }
    SetFiniteNumberValue(result, 365.0 * discount / denominator);
}

CATALOGUE_ROUTINE(Fn_TBILLPRICE)
{
    double discount = args[2].number;
    if (!(discount > 0.0)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, 100.0 * (1.0 - discount * CountTreasuryBillDays(args) * (1.0 / 360.0)));
}

CATALOGUE_ROUTINE(Fn_TBILLYIELD)
{
    double price = args[2].number, days = CountTreasuryBillDays(args);
    if (!(price > 0.0) || days == 0.0) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, (100.0 - price) / price * 360.0 / days);
}

// ---------------------------------------------------------------------------
// Fractional dollar prices
// ---------------------------------------------------------------------------

// The truncated fraction and the least power of ten not below it; 0 when the
// fraction is below 1.
static int ReadDollarFraction(const CellValue* arg, double* fraction, double* power)
{
    *fraction = trunc(arg->number);
    if (!(*fraction >= 1.0)) return 0;
    *power = 1.0;
    while (*power < *fraction) *power *= 10.0;
    return 1;
}

CATALOGUE_ROUTINE(Fn_DOLLARDE)
{
    double fraction, power, value = args[0].number, whole = trunc(value);
    if (!ReadDollarFraction(&args[1], &fraction, &power)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, whole + power * (value - whole) / fraction);
}

CATALOGUE_ROUTINE(Fn_DOLLARFR)
{
    double fraction, power, value = args[0].number, whole = trunc(value);
    if (!ReadDollarFraction(&args[1], &fraction, &power)) {
        SetErrorValue(result, ERR_NUM);
        return;
    }
    SetFiniteNumberValue(result, whole + fraction * (value - whole) / power);
}
