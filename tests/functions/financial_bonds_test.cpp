// Bond and security functions against the standard formulas evaluated
// independently (coupon dates listed out, 30-digit arithmetic).
#include "functions/financial.h"
#include "tests/common/routine_support.h"

namespace {

// Checks bond, bill and other security functions, first by calling the routines directly and then
// by evaluating formula text. In most of the direct tests a table row holds a label, a routine,
// its positional arguments and a matcher, and the whole table goes to RunRoutineCases. Dates
// travel as plain serial numbers, so nothing but position tells a settlement from a maturity or an
// issue date. Rows in a table often share date constants, so moving one of them invalidates
// several expected values at once. One test instead feeds the result of PRICE into YIELD to check
// that the two routines agree with each other.
class FinancialBonds : public ModelTest {};

// Covers PRICE and YIELD for bonds whose coupon periods all have normal length. The error rows
// change one argument of a working call at a time, so each pins a single limit: rate and yield may
// not be negative, redemption and price must be above zero, and frequency 3 and basis 5 are
// refused.
TEST_F(FinancialBonds, PriceAndYieldOfRegularBonds)
{
    // With coupons on the 15th of May and November, settlement falls inside a period: 90 of 180
    // days have run on a 30/360 count, but 92 actual days. Mid-month dates also make US and
    // European 30/360 agree, so bases 0 and 4 expect the same price.
    const double s = Serial(2008, 2, 15), m = Serial(2017, 11, 15);
    // The day count moves the price through accrued interest. Basis 2 accrues 92/180 of the 2.875
    // coupon where basis 0 accrues 90/180, and the extra 2.875 * 2/180 = 0.0319 is the gap between
    // 94.6344 and 94.6024. With one coupon left, YIELD is simple interest: 102.875 / (99.5 + 2.875
    // * 60/180) - 1 = 0.024056, times 2 * 180/120 gives 0.07217.
    const RoutineCase cases[] = {
        {"PRICE basis 0", Fn_PRICE, {s, m, 0.0575, 0.065, 100, 2, 0}, IsNear(94.634361621322128)},
        {"PRICE basis 1", Fn_PRICE, {s, m, 0.0575, 0.065, 100, 2, 1}, IsNear(94.635449207877201)},
        {"PRICE basis 2", Fn_PRICE, {s, m, 0.0575, 0.065, 100, 2, 2}, IsNear(94.60241717687768)},
        {"PRICE basis 3", Fn_PRICE, {s, m, 0.0575, 0.065, 100, 2, 3}, IsNear(94.643594548257994)},
        {"PRICE basis 4", Fn_PRICE, {s, m, 0.0575, 0.065, 100, 2, 4}, IsNear(94.634361621322128)},
        {"PRICE quarterly", Fn_PRICE, {s, m, 0.0575, 0.065, 100, 4, 1}, IsNear(94.615093952137741)},
        {"PRICE annual month end", Fn_PRICE, {Serial(2008, 3, 10), Serial(2012, 2, 29), 0.05, 0.04, 105, 1, 1},
         IsNear(107.88293927866228)},
        {"YIELD", Fn_YIELD, {s, Serial(2016, 11, 15), 0.0575, 95.04287, 100, 2, 0}, IsNear(0.065000006880754621)},
        {"YIELD quarterly above par", Fn_YIELD, {s, m, 0.0575, 101.5, 100, 4, 3}, IsNear(0.055522916948046543)},
        {"YIELD in the last period", Fn_YIELD, {s, Serial(2008, 6, 15), 0.0575, 99.5, 100, 2, 0},
         IsNear(0.072169224388220654)},
        {"PRICE negative rate", Fn_PRICE, {s, m, -0.01, 0.065, 100, 2, 0}, IsError(ERR_NUM)},
        {"PRICE negative yield", Fn_PRICE, {s, m, 0.0575, -0.01, 100, 2, 0}, IsError(ERR_NUM)},
        {"PRICE no redemption", Fn_PRICE, {s, m, 0.0575, 0.065, 0, 2, 0}, IsError(ERR_NUM)},
        {"PRICE frequency 3", Fn_PRICE, {s, m, 0.0575, 0.065, 100, 3, 0}, IsError(ERR_NUM)},
        {"PRICE basis 5", Fn_PRICE, {s, m, 0.0575, 0.065, 100, 2, 5}, IsError(ERR_NUM)},
        {"YIELD price 0", Fn_YIELD, {s, m, 0.0575, 0, 100, 2, 0}, IsError(ERR_NUM)},
    };
    RunRoutineCases(cases);
}

// Duration between coupon dates depends on the fraction of a period left until the next coupon, so
// the basis matters even though rate and yield stay the same. A coupon of zero is accepted while a
// negative one gives ERR_NUM, and settlement must come before maturity.
TEST_F(FinancialBonds, DurationCountsTheFirstPeriodFraction)
{
    // The next coupon is 90 days away on either a 30/360 or an actual count, which is why bases 0
    // and 2 give one and the same duration here.
    const double s = Serial(2008, 2, 15), m = Serial(2017, 11, 15);
    // Basis 0 has 90/180 of a period left and basis 1 has 90/182. Half a year times that
    // difference is 0.00275, the gap between 7.41648 and 7.41374. MDURATION is the duration
    // divided by one period's growth: 5.99377 / 1.045 = 5.73567. Without coupons the duration is
    // simply the time to maturity, four years plus 276/366, or 4.7541.
    const RoutineCase cases[] = {
        {"on a coupon date",
         Fn_DURATION,
         {Serial(2008, 1, 1), Serial(2016, 1, 1), 0.08, 0.09, 2, 1},
         IsNear(5.9937749555451854)},
        {"modified",
         Fn_MDURATION,
         {Serial(2008, 1, 1), Serial(2016, 1, 1), 0.08, 0.09, 2, 1},
         IsNear(5.7356698139188378)},
        {"between coupons, basis 0", Fn_DURATION, {s, m, 0.0575, 0.065, 2, 0}, IsNear(7.4164846963505733)},
        {"between coupons, basis 1", Fn_DURATION, {s, m, 0.0575, 0.065, 2, 1}, IsNear(7.4137374436033205)},
        {"between coupons, basis 2", Fn_DURATION, {s, m, 0.0575, 0.065, 2, 2}, IsNear(7.4164846963505733)},
        {"between coupons, basis 3", Fn_DURATION, {s, m, 0.0575, 0.065, 2, 3}, IsNear(7.4130600388163277)},
        {"month-end settlement, basis 4",
         Fn_DURATION,
         {Serial(2008, 1, 31), Serial(2017, 8, 31), 0.0575, 0.065, 2, 4},
         IsNear(7.247490282942751)},
        {"zero coupon runs to maturity",
         Fn_DURATION,
         {Serial(2008, 5, 1), Serial(2013, 2, 1), 0, 0.05, 1, 1},
         IsNear(4.7540983606557372)},
        {"settlement at maturity", Fn_DURATION, {m, m, 0.08, 0.09, 2, 1}, IsError(ERR_NUM)},
        {"negative coupon", Fn_MDURATION, {s, m, -0.08, 0.09, 2, 1}, IsError(ERR_NUM)},
        {"frequency 3", Fn_MDURATION, {s, m, 0.08, 0.09, 3, 1}, IsError(ERR_NUM)},
    };
    RunRoutineCases(cases);
}

// Interest accrues from the issue date up to settlement, even when settlement lies beyond the
// first interest date. That first date serves to lay out the coupon periods, and each period
// touched adds its own fraction.
TEST_F(FinancialBonds, AccruedInterestRunsFromIssue)
{
    // In the row issued a period before, 1 January to 29 February is 58 of 179 days; the end of
    // February then counts as day 30, giving 61 of 180. So 50 * (58/179 + 61/180) = 33.1456. Past
    // the first interest date on actual/actual, 50 * (183/184 + 76/181) = 70.7227. ACCRINTM over
    // several years divides by the mean year length: 1171 days / 365.25 * 50 = 160.3012. Its
    // optional arguments fall back to par 1000 and 30/360, so 74 days give 20.5556.
    const RoutineCase cases[] = {
        {"within the first period",
         Fn_ACCRINT,
         {Serial(2008, 3, 1), Serial(2008, 8, 31), Serial(2008, 5, 1), 0.1, 1000, 2, 0},
         IsNear(16.666666666666664)},
        {"actual/365",
         Fn_ACCRINT,
         {Serial(2008, 3, 1), Serial(2008, 8, 31), Serial(2008, 5, 1), 0.1, 1000, 2, 3},
         IsNear(16.712328767123289)},
        {"issue a period before",
         Fn_ACCRINT,
         {Serial(2008, 1, 1), Serial(2008, 8, 30), Serial(2008, 5, 1), 0.1, 1000, 2, 0},
         IsNear(33.145561762880199)},
        {"settlement after the first interest date",
         Fn_ACCRINT,
         {Serial(2008, 3, 1), Serial(2008, 8, 31), Serial(2008, 11, 15), 0.1, 1000, 2, 1},
         IsNear(70.722736007686763)},
        {"quarterly European",
         Fn_ACCRINT,
         {Serial(2007, 12, 10), Serial(2008, 3, 31), Serial(2008, 9, 20), 0.08, 500, 4, 4},
         IsNear(31.111111111111111)},
        {"annual actual/360",
         Fn_ACCRINT,
         {Serial(2006, 6, 1), Serial(2007, 6, 1), Serial(2008, 2, 1), 0.06, 100, 1, 2},
         IsNear(10.166666666666666)},
        {"settlement on issue",
         Fn_ACCRINT,
         {Serial(2008, 3, 1), Serial(2008, 8, 31), Serial(2008, 3, 1), 0.1, 1000, 2, 0},
         IsError(ERR_NUM)},
        {"rate 0",
         Fn_ACCRINT,
         {Serial(2008, 3, 1), Serial(2008, 8, 31), Serial(2008, 5, 1), 0, 1000, 2, 0},
         IsError(ERR_NUM)},
        {"par 0",
         Fn_ACCRINT,
         {Serial(2008, 3, 1), Serial(2008, 8, 31), Serial(2008, 5, 1), 0.1, 0, 2, 0},
         IsError(ERR_NUM)},
        {"ACCRINTM actual/365",
         Fn_ACCRINTM,
         {Serial(2008, 4, 1), Serial(2008, 6, 15), 0.1, 1000, 3},
         IsNear(20.547945205479451)},
        {"ACCRINTM actual/actual",
         Fn_ACCRINTM,
         {Serial(2008, 4, 1), Serial(2008, 6, 15), 0.1, 1000, 1},
         IsNear(20.491803278688526)},
        {"ACCRINTM actual/actual over years",
         Fn_ACCRINTM,
         {Serial(2006, 4, 1), Serial(2009, 6, 15), 0.1, 500, 1},
         IsNear(160.30116358658452)},
        {"ACCRINTM par 1000 when absent",
         Fn_ACCRINTM,
         {Serial(2008, 4, 1), Serial(2008, 6, 15), 0.1},
         IsNear(20.555555555555554)},
        {"ACCRINTM maturity on issue", Fn_ACCRINTM, {Serial(2008, 4, 1), Serial(2008, 4, 1), 0.1}, IsError(ERR_NUM)},
        {"ACCRINTM basis 5", Fn_ACCRINTM, {Serial(2008, 4, 1), Serial(2008, 6, 15), 0.1, 1000, 5}, IsError(ERR_NUM)},
    };
    RunRoutineCases(cases);
}

// Covers bonds whose first coupon period is shorter or longer than normal. The dates must run in
// order: an issue after settlement, a settlement on the first coupon date and a first coupon on
// the maturity date each give ERR_NUM.
TEST_F(FinancialBonds, OddFirstPeriod)
{
    // Counting back six months from the first coupon reaches 1 September 2008, before the issue
    // date, so this first period is short.
    const double s = Serial(2008, 11, 11), m = Serial(2021, 3, 1), issue = Serial(2008, 10, 15),
                 first = Serial(2009, 3, 1);
    // More than sixteen months separate issue and first coupon, so the first period spans several
    // regular ones and interest has to be summed over these quasi periods. The month-end dates
    // also exercise stepping back through months of different lengths.
    const double longS = Serial(2008, 1, 20), longM = Serial(2015, 6, 30), longIssue = Serial(2007, 2, 10),
                 longFirst = Serial(2008, 6, 30);
    // The row settled on 20 September 2007 pays quarterly, so whole quasi periods still lie
    // between settlement and the first coupon and must enter the discounting as well as the
    // accrual.
    const RoutineCase cases[] = {
        {"short, actual/actual",
         Fn_ODDFPRICE,
         {s, m, issue, first, 0.0785, 0.0625, 100, 2, 1},
         IsNear(113.59771747407883)},
        {"short, actual/365", Fn_ODDFPRICE, {s, m, issue, first, 0.0785, 0.0625, 100, 2, 3}, IsNear(113.5961125952049)},
        {"short, annual", Fn_ODDFPRICE, {s, m, issue, first, 0.0785, 0.0625, 100, 1, 0}, IsNear(113.49814874616273)},
        {"long", Fn_ODDFPRICE, {longS, longM, longIssue, longFirst, 0.06, 0.05, 100, 2, 0}, IsNear(106.03331691756622)},
        {"long, actual/360",
         Fn_ODDFPRICE,
         {longS, longM, longIssue, longFirst, 0.06, 0.05, 100, 2, 2},
         IsNear(105.93600818326239)},
        {"long, settled in an early quasi period",
         Fn_ODDFPRICE,
         {Serial(2007, 9, 20), longM, longIssue, longFirst, 0.06, 0.05, 100, 4, 1},
         IsNear(106.21287780483253)},
        {"yield of a long period",
         Fn_ODDFYIELD,
         {longS, longM, longIssue, longFirst, 0.06, 97, 100, 2, 0},
         IsNear(0.064880903975936211)},
        {"issue after settlement", Fn_ODDFPRICE, {s, m, s + 1, first, 0.0785, 0.0625, 100, 2, 1}, IsError(ERR_NUM)},
        {"settlement on the first coupon",
         Fn_ODDFPRICE,
         {first, m, issue, first, 0.0785, 0.0625, 100, 2, 1},
         IsError(ERR_NUM)},
        {"first coupon at maturity",
         Fn_ODDFPRICE,
         {s, first, issue, first, 0.0785, 0.0625, 100, 2, 1},
         IsError(ERR_NUM)},
        {"negative yield", Fn_ODDFPRICE, {s, m, issue, first, 0.0785, -0.0625, 100, 2, 1}, IsError(ERR_NUM)},
        {"price 0", Fn_ODDFYIELD, {s, m, issue, first, 0.0785, 0, 100, 2, 1}, IsError(ERR_NUM)},
    };
    RunRoutineCases(cases);
}

// Covers bonds whose last coupon period is irregular. Only one payment remains, so both price and
// yield follow from simple interest without a search. The last coupon date must precede
// settlement, and settlement must precede maturity.
TEST_F(FinancialBonds, OddLastPeriod)
{
    // From the last coupon to maturity is 240 days on 30/360: one whole semiannual quasi period
    // and 60 days of the next.
    const double s = Serial(2008, 2, 7), m = Serial(2008, 6, 15), last = Serial(2007, 10, 15);
    // First row: (100 + 1.875 * 240/180) / (1 + 0.02025 * 128/180) - 1.875 * 112/180 = 99.8783,
    // where 112 days have accrued and 128 remain. The two rows settled on 31 January differ only
    // in basis, 4 against 0. Their period boundaries fall at the end of February, where European
    // and US 30/360 part, so the prices must not be made equal.
    const RoutineCase cases[] = {
        {"short", Fn_ODDLPRICE, {s, m, last, 0.0375, 0.0405, 100, 2, 0}, IsNear(99.87828601472134)},
        {"quarterly actual/365", Fn_ODDLPRICE, {s, m, last, 0.0375, 0.0405, 100, 4, 3}, IsNear(99.878795750864001)},
        {"long from a month end", Fn_ODDLPRICE, {s, Serial(2009, 3, 15), Serial(2007, 8, 31), 0.0375, 0.0405, 100, 2, 1},
         IsNear(99.613368879875267)},
        {"long, actual/360", Fn_ODDLPRICE, {s, Serial(2009, 3, 15), Serial(2007, 8, 31), 0.0375, 0.0405, 100, 2, 2},
         IsNear(99.607381185869059)},
        {"long, European 30/360", Fn_ODDLPRICE,
         {Serial(2008, 1, 31), Serial(2009, 3, 15), Serial(2007, 8, 31), 0.0375, 0.0405, 100, 2, 4},
         IsNear(99.607836792503065)},
        {"long, US 30/360", Fn_ODDLPRICE,
         {Serial(2008, 1, 31), Serial(2009, 3, 15), Serial(2007, 8, 31), 0.0375, 0.0405, 100, 2, 0},
         IsNear(99.609512117456788)},
        {"yield", Fn_ODDLYIELD, {Serial(2008, 4, 20), m, Serial(2007, 12, 24), 0.0375, 99.875, 100, 2, 0},
         IsNear(0.045192235629168978)},
        {"yield of a long period", Fn_ODDLYIELD,
         {s, Serial(2009, 3, 15), Serial(2007, 8, 31), 0.0375, 99.5, 100, 2, 1}, IsNear(0.041563207717401573)},
        {"settlement at maturity", Fn_ODDLPRICE, {m, m, last, 0.0375, 0.0405, 100, 2, 0}, IsError(ERR_NUM)},
        {"last coupon on settlement", Fn_ODDLPRICE, {s, m, s, 0.0375, 0.0405, 100, 2, 0}, IsError(ERR_NUM)},
        {"price 0", Fn_ODDLYIELD, {s, m, last, 0.0375, 0, 100, 2, 0}, IsError(ERR_NUM)},
    };
    RunRoutineCases(cases);
}

// Covers securities without periodic coupons: those sold at a discount and those paying all their
// interest at maturity. Errors are not uniform when settlement equals maturity, since INTRATE
// gives ERR_DIV0 while DISC, YIELDDISC and YIELDMAT give ERR_NUM.
TEST_F(FinancialBonds, DiscountedAndAtMaturitySecurities)
{
    // These dates straddle the end of a leap February: 14 actual days but 15 on 30/360, so the
    // count shows in the price.
    const double s = Serial(2008, 2, 16), m = Serial(2008, 3, 1);
    // 140 days on 30/360 and 141 actual days, which separates the two DISC rows.
    const double ds = Serial(2007, 1, 25), dm = Serial(2007, 6, 15);
    // Exactly 90 actual days, a quarter of a 360-day year.
    const double is = Serial(2008, 2, 15), im = Serial(2008, 5, 15);
    // PRICEDISC on basis 0 is 100 - 5.25 * 15/360 = 99.78125. DISC accepts basis 7, unlike PRICE
    // and ACCRINTM, which refuse 5; its 60 days give 0.02025 * 360/60 = 0.1215. RECEIVED divides
    // by one minus the discount over the term, so a discount of 1 for a full year leaves zero and
    // must end in ERR_NUM. PRICEMAT comes out just under par even though rate and yield are equal,
    // because accrued interest is subtracted undiscounted.
    const RoutineCase cases[] = {
        {"PRICEDISC basis 0", Fn_PRICEDISC, {s, m, 0.0525, 100, 0}, IsNear(99.78125)},
        {"PRICEDISC actual/actual", Fn_PRICEDISC, {s, m, 0.0525, 100, 1}, IsNear(99.799180327868854)},
        {"PRICEDISC actual/360", Fn_PRICEDISC, {s, m, 0.0525, 100, 2}, IsNear(99.795833333333334)},
        {"PRICEDISC actual/365", Fn_PRICEDISC, {s, m, 0.0525, 100, 3}, IsNear(99.798630136986304)},
        {"YIELDDISC", Fn_YIELDDISC, {s, m, 99.795, 100, 2}, IsNear(0.052822571986858337)},
        {"DISC", Fn_DISC, {ds, dm, 97.975, 100, 0}, IsNear(0.052071428571428713)},
        {"DISC actual/actual", Fn_DISC, {ds, dm, 97.975, 100, 1}, IsNear(0.05242021276595759)},
        {"DISC basis 7 counts as 4",
         Fn_DISC,
         {Serial(2007, 1, 31), Serial(2007, 3, 31), 97.975, 100, 7},
         IsNear(0.12150000000000034)},
        {"INTRATE", Fn_INTRATE, {is, im, 1000000, 1014420, 2}, IsNear(0.05768)},
        {"INTRATE actual/actual", Fn_INTRATE, {is, im, 1000000, 1014420, 1}, IsNear(0.058641333333333337)},
        {"RECEIVED", Fn_RECEIVED, {is, im, 1000000, 0.0575, 2}, IsNear(1014584.6544071021)},
        {"RECEIVED actual/actual", Fn_RECEIVED, {is, im, 1000000, 0.0575, 1}, IsNear(1014342.1326127625)},
        {"PRICEMAT",
         Fn_PRICEMAT,
         {is, Serial(2008, 4, 13), Serial(2007, 11, 11), 0.061, 0.061, 0},
         IsNear(99.984498875556937)},
        {"PRICEMAT actual/actual",
         Fn_PRICEMAT,
         {is, Serial(2008, 4, 13), Serial(2007, 11, 11), 0.061, 0.061, 1},
         IsNear(99.980297851363773)},
        {"PRICEMAT actual/365",
         Fn_PRICEMAT,
         {is, Serial(2008, 4, 13), Serial(2007, 11, 11), 0.061, 0.061, 3},
         IsNear(99.984597764569472)},
        {"YIELDMAT",
         Fn_YIELDMAT,
         {Serial(2008, 3, 15), Serial(2008, 11, 3), Serial(2007, 11, 8), 0.0625, 100.0123, 0},
         IsNear(0.060954333691538229)},
        {"YIELDMAT actual/actual",
         Fn_YIELDMAT,
         {Serial(2008, 3, 15), Serial(2008, 11, 3), Serial(2007, 11, 8), 0.0625, 100.0123, 1},
         IsNear(0.06096668564649331)},
        {"DISC on maturity", Fn_DISC, {m, m, 97.975, 100, 0}, IsError(ERR_NUM)},
        {"YIELDDISC on maturity", Fn_YIELDDISC, {m, m, 97.975, 100, 0}, IsError(ERR_NUM)},
        {"INTRATE on maturity", Fn_INTRATE, {m, m, 97.975, 100, 0}, IsError(ERR_DIV0)},
        {"YIELDMAT on maturity", Fn_YIELDMAT, {m, m, Serial(2007, 11, 8), 0.0625, 100, 0}, IsError(ERR_NUM)},
        {"DISC price 0", Fn_DISC, {ds, dm, 0, 100, 0}, IsError(ERR_NUM)},
        {"PRICEDISC discount 0", Fn_PRICEDISC, {s, m, 0, 100, 0}, IsError(ERR_NUM)},
        {"RECEIVED investment 0", Fn_RECEIVED, {is, im, 0, 0.0575, 2}, IsError(ERR_NUM)},
        {"RECEIVED of a year's discount",
         Fn_RECEIVED,
         {Serial(2008, 1, 1), Serial(2009, 1, 1), 1000, 1, 1},
         IsError(ERR_NUM)},
        {"PRICEMAT yield 0", Fn_PRICEMAT, {is, im, Serial(2007, 11, 11), 0.061, 0, 0}, IsError(ERR_NUM)},
        {"YIELDMAT price 0", Fn_YIELDMAT, {is, im, Serial(2007, 11, 11), 0.061, 0, 0}, IsError(ERR_NUM)},
    };
    RunRoutineCases(cases);
}

// Treasury bill functions work on actual days over 360, and TBILLEQ restates the discount on 365.
// The dollar functions convert between a decimal price and one whose digits after the point count
// fractions, such as sixteenths.
TEST_F(FinancialBonds, TreasuryBillsAndFractionalDollars)
{
    // 91 days before 30 June and 62 before 1 June; the 62 appears in the expected expressions
    // below.
    const double s = Serial(2008, 3, 31);
    // TBILLEQ divides by 360 minus discount times days, and 0.1 * 3600 makes that zero. Adding
    // half a day to settlement leaves no term, as the time of day is dropped. In DOLLARDE 1.02
    // with 16 means 1 + 2/16 = 1.125, and 8.9 is cut to 8, so 1.1 means 1 + 1/8. For 100 the digit
    // width must be two, not three: .5 reads as 50/100, while a third digit would read it as
    // 500/100. A fraction of 0.5 is cut to 0 and refused.
    const RoutineCase cases[] = {
        {"TBILLPRICE", Fn_TBILLPRICE, {s, Serial(2008, 6, 30), 0.09}, IsNear(97.725)},
        {"TBILLEQ", Fn_TBILLEQ, {s, Serial(2008, 6, 1), 0.0914}, IsNear(365 * 0.0914 / (360 - 0.0914 * 62))},
        {"TBILLYIELD", Fn_TBILLYIELD, {s, Serial(2008, 6, 1), 98.45}, IsNear(1.55 / 98.45 * 360 / 62)},
        {"TBILLPRICE discount 0", Fn_TBILLPRICE, {s, Serial(2008, 6, 30), 0}, IsError(ERR_NUM)},
        {"TBILLEQ zero denominator", Fn_TBILLEQ, {0, 3600, 0.1}, IsError(ERR_DIV0)},
        {"TBILLYIELD on maturity", Fn_TBILLYIELD, {s, s + 0.5, 98.45}, IsError(ERR_NUM)},
        {"DOLLARDE", Fn_DOLLARDE, {1.02, 16}, IsNear(1.125)},
        {"DOLLARDE negative", Fn_DOLLARDE, {-1.02, 16}, IsNear(-1.125)},
        {"DOLLARDE fraction truncated", Fn_DOLLARDE, {1.1, 8.9}, IsNear(1.125)},
        {"DOLLARDE a power of ten", Fn_DOLLARDE, {1.5, 100}, IsNear(1.5)},
        {"DOLLARDE of 1000ths", Fn_DOLLARDE, {3.25, 1000}, IsNear(3.25)},
        {"DOLLARFR", Fn_DOLLARFR, {1.125, 16}, IsNear(1.02)},
        {"DOLLARFR fraction 1", Fn_DOLLARFR, {1.5, 1}, IsNear(1.5)},
        {"DOLLARDE half", Fn_DOLLARDE, {1.02, 0.5}, IsError(ERR_NUM)},
        {"DOLLARFR 0", Fn_DOLLARFR, {1.02, 0}, IsError(ERR_NUM)},
    };
    RunRoutineCases(cases);
}

// Prices a bond at a known yield, then asks YIELD to recover it. This catches the two routines
// disagreeing on periods or accrual, but an error they share would pass, so it complements the
// fixed values above.
TEST_F(FinancialBonds, YieldInvertsPrice)
{
    // Dates are raw serials; in the 1900 date system 39493 is 15 February 2008 and 43054 is 15
    // November 2017. The last row has no coupons, so its price rests on the redemption alone.
    static const struct {
        const char* name;
        double settlement, maturity, rate, yield;
        int frequency, basis;
    } cases[] = {
        {"semiannual", 39493, 43054, 0.0575, 0.065, 2, 0},
        {"quarterly actual/actual", 39493, 43054, 0.03, 0.11, 4, 1},
        {"annual zero coupon", 39493, 46000, 0, 0.04, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CellValue price = CallRoutine(
            Fn_PRICE, {c.settlement, c.maturity, c.rate, c.yield, 100, (double)c.frequency, (double)c.basis});
        // The number is used as input below, so a failed PRICE ends the test here rather than
        // producing a misleading YIELD mismatch.
        ASSERT_EQ(VAL_NUMBER, price.type);
        // The tolerance is set explicitly because with many coupons left yield has no closed form
        // and must be approximated. EXPECT_TRUE reports no numbers of its own, so the traced name
        // is what identifies the row.
        EXPECT_TRUE(ValueMatches(
            CallRoutine(Fn_YIELD,
                        {c.settlement, c.maturity, c.rate, price.number, 100, (double)c.frequency, (double)c.basis}),
            IsNear(c.yield, 1e-7)));
    }
}

class FinancialBondFormulas : public FormulaTest {};

// Repeats selected cases from the direct tests as formula text, so that function names, argument
// order and nested DATE calls are exercised along with the arithmetic. Expected values that also
// appear above should change together with them.
TEST_F(FinancialBondFormulas, SecuritiesInFormulas)
{
    // The wide string literals are complete formulas, including the leading equals sign. The error
    // rows cover broken date order as well as a fraction below one, and -1.02 arrives through a
    // minus sign in the text.
    static const FormulaCase cases[] = {
        {L"=PRICE(DATE(2008,2,15),DATE(2017,11,15),0.0575,0.065,100,2,0)", IsNear(94.634361621322128)},
        {L"=YIELD(DATE(2008,2,15),DATE(2016,11,15),0.0575,95.04287,100,2,0)", IsNear(0.065000006880754621)},
        {L"=ACCRINT(DATE(2008,3,1),DATE(2008,8,31),DATE(2008,5,1),0.1,1000,2,0)", IsNear(16.666666666666664)},
        {L"=DURATION(DATE(2008,1,1),DATE(2016,1,1),0.08,0.09,2,1)", IsNear(5.9937749555451854)},
        {L"=MDURATION(DATE(2008,1,1),DATE(2016,1,1),0.08,0.09,2,1)", IsNear(5.7356698139188378)},
        {L"=DURATION(DATE(2016,1,1),DATE(2016,1,1),0.08,0.09,2,1)", IsError(ERR_NUM)},
        {L"=PRICEDISC(DATE(2008,2,16),DATE(2008,3,1),0.0525,100,0)", IsNear(99.78125)},
        {L"=PRICEDISC(DATE(2008,2,16),DATE(2008,3,1),0.0525,100,2)", IsNear(99.79583333333333)},
        {L"=YIELDDISC(DATE(2008,2,16),DATE(2008,3,1),99.795,100,2)", IsNear(0.052822571986860085)},
        {L"=DISC(DATE(2007,1,31),DATE(2007,3,31),97.975,100,7)", IsNear(0.12150000000000034)},
        {L"=TBILLPRICE(DATE(2008,3,31),DATE(2008,6,30),0.09)", IsNear(97.725)},
        {L"=TBILLEQ(DATE(2008,3,31),DATE(2008,6,1),0.0914)", IsNear(0.094151493565943017)},
        {L"=TBILLYIELD(DATE(2008,3,31),DATE(2008,6,1),98.45)", IsNear(0.091416962925342821)},
        {L"=DOLLARDE(1.02,16)", IsNear(1.125)},
        {L"=DOLLARFR(1.125,16)", IsNear(1.02)},
        {L"=DOLLARDE(-1.02,16)", IsNear(-1.125)},
        {L"=DOLLARDE(1.02,0.5)", IsError(ERR_NUM)},
        {L"=ODDLPRICE(DATE(2008,2,7),DATE(2008,6,15),DATE(2007,10,15),0.0375,0.0405,100,2,0)",
         IsNear(99.87828601472134)},
        {L"=ODDLPRICE(DATE(2008,6,15),DATE(2008,6,15),DATE(2007,10,15),0.0375,0.0405,100,2,0)", IsError(ERR_NUM)},
        {L"=ODDFPRICE(DATE(2008,11,11),DATE(2021,3,1),DATE(2008,10,15),DATE(2009,3,1),0.0785,0.0625,100,2,1)",
         IsNear(113.59771747407883)},
        {L"=ODDFPRICE(DATE(2008,11,11),DATE(2021,3,1),DATE(2008,11,12),DATE(2009,3,1),0.0785,0.0625,100,2,1)",
         IsError(ERR_NUM)},
        {L"=ODDFPRICE(DATE(2009,3,1),DATE(2021,3,1),DATE(2008,10,15),DATE(2009,3,1),0.0785,0.0625,100,2,1)",
         IsError(ERR_NUM)},
    };
    RunFormulaCases(cases, {.text = FORMULA_TEXT_DATE_SERIALS, .context = FormulaTest::Context()});
}

}  // namespace
