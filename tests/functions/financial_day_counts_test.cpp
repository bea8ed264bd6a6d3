// Month steps, 30/360 counts, year fractions, coupon schedules and the COUP* functions.
#include "functions/financial.h"
#include "tests/common/routine_support.h"

namespace {

// Pins down the date arithmetic behind bond schedules, from whole-month steps up to complete
// worksheet formulas. The first tests hand serials straight to the date helpers. Later ones go
// through CallRoutine, where dates and options arrive as loose arguments and bad input comes back
// as an error value, and the last goes through formula text. The layers build on one another, so a
// failure in month stepping or day counting can be expected to show up again in the coupon tests.
// One test switches the current workbook to 1904 dates; the others pass 1900 serials.
struct Date {
    int year, month, day;
};

// Lets the tables stay in calendar form while the helpers take serials. Inputs and expected dates
// pass through the same conversion, so the rows compare days and not hard-coded numbers.
int32_t SerialOf(Date d)
{
    return DateToSerial(d.year, d.month, d.day);
}

class FinancialDayCounts : public ModelTest {};

// The day is cut back to the length of the target month and is not carried over: 29 February 2000
// plus 12 months gives 28 February 2001, yet plus 48 months gives the 29th again. Negative steps
// cross year ends the same way, so 15 January 2004 less 13 months is 15 December 2002. The closing
// check uses raw serials, 31 for 31 January 1900 and 59 for 28 February 1900, because serial 60
// stands for a 29 February which that year did not have.
TEST_F(FinancialDayCounts, AddMonthsClampsTheDayToTheTargetMonth)
{
    static const struct {
        Date from;
        int months;
        Date expected;
    } cases[] = {
        {{2004, 1, 31}, 1, {2004, 2, 29}},
        {{2003, 3, 31}, -1, {2003, 2, 28}},
        {{2004, 3, 31}, 1, {2004, 4, 30}},
        {{2004, 1, 15}, 25, {2006, 2, 15}},
        {{2004, 1, 15}, -13, {2002, 12, 15}},
        {{2000, 2, 29}, 12, {2001, 2, 28}},
        {{2000, 2, 29}, 48, {2004, 2, 29}},
        {{1999, 12, 31}, -2, {1999, 10, 31}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.year << "-" << c.from.month << "-" << c.from.day << " " << c.months);
        EXPECT_EQ(AddMonths(SerialOf(c.from), c.months), SerialOf(c.expected));
    }
    // February 1900 has 28 days for month steps although serial 60 exists.
    EXPECT_EQ(AddMonths(31, 1), 59);
}

// The methods part over month ends. From 29 February to 31 March 2004 the US count treats the
// start as day 30 and then the end too, giving 30; the European one leaves the 29th alone and cuts
// 31 to 30, giving 30 + 30 - 29 = 31. From 15 to 31 January the US count keeps the 31st (16 days)
// and the European does not (15). Reversed dates give a negative count.
TEST_F(FinancialDayCounts, Days360CountsMonthEndsByMethod)
{
    static const struct {
        Date start, end;
        int us, european;
    } cases[] = {
        // Only the real last day of February counts as its month's end.
        {{2004, 2, 28}, {2004, 3, 31}, 33, 32},
        {{2004, 2, 29}, {2004, 3, 31}, 30, 31},
        {{2005, 2, 28}, {2005, 3, 31}, 30, 32},
        {{2004, 1, 15}, {2004, 1, 31}, 16, 15},
        {{2005, 1, 31}, {2005, 2, 28}, 28, 28},
        {{2004, 1, 30}, {2004, 3, 31}, 60, 60},
        {{2004, 3, 31}, {2004, 1, 15}, -75, -75},
        {{2003, 12, 31}, {2008, 12, 31}, 1800, 1800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start.year << "-" << c.start.month << "-" << c.start.day);
        EXPECT_EQ(CountDays360(SerialOf(c.start), SerialOf(c.end), DAYS360_US), c.us);
        EXPECT_EQ(CountDays360(SerialOf(c.start), SerialOf(c.end), DAYS360_EUROPEAN), c.european);
    }
}

// Basis 1 is the delicate one, since its divisor depends on the span. From 1 January 2003 to 2
// January 2005 there are 732 days, and the three years touched average (365 + 366 + 365) / 3 days.
// Reversed dates give a negative fraction. The helper does not refuse an unknown basis: 7 gives
// the same 60/360 as 4, while the COUP* functions reject 5 themselves.
TEST_F(FinancialDayCounts, YearFractionByBasis)
{
    static const struct {
        Date start, end;
        int basis;
        double expected;
    } cases[] = {
        {{2004, 1, 1}, {2004, 7, 1}, 1, 182.0 / 366.0},
        {{2003, 1, 1}, {2003, 7, 1}, 1, 181.0 / 365.0},
        // Within a year: 366 days when a 29 February lies in the span.
        {{2003, 11, 1}, {2004, 3, 1}, 1, 121.0 / 366.0},
        {{2003, 11, 1}, {2004, 2, 1}, 1, 92.0 / 365.0},
        {{2004, 2, 1}, {2005, 1, 31}, 1, 365.0 / 366.0},
        {{2004, 3, 1}, {2005, 3, 1}, 1, 365.0 / 365.0},
        // Over more than a year: the mean length of the years touched.
        {{2003, 1, 1}, {2005, 1, 2}, 1, 732.0 / (1096.0 / 3.0)},
        {{2004, 7, 1}, {2004, 1, 1}, 1, -182.0 / 366.0},
        {{2004, 1, 1}, {2004, 7, 1}, 0, 180.0 / 360.0},
        {{2004, 1, 1}, {2004, 7, 1}, 2, 182.0 / 360.0},
        {{2004, 1, 1}, {2004, 7, 1}, 3, 182.0 / 365.0},
        {{2004, 1, 31}, {2004, 3, 31}, 4, 60.0 / 360.0},
        {{2004, 1, 31}, {2004, 3, 31}, 7, 60.0 / 360.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start.year << "-" << c.start.month << "-" << c.start.day << " basis "
                                        << c.basis);
        // The tolerance is absolute and leaves room for rounding in the last places only: near 2,
        // neighbouring doubles are already about 4.4e-16 apart.
        EXPECT_NEAR(ComputeYearFraction(SerialOf(c.start), SerialOf(c.end), c.basis), c.expected, 1e-15);
    }
}

// Stepping back from the maturity, and not from the date found last, is what stops a short
// February from shortening the later days. With maturity 31 August 2008 twice a year the dates run
// 29 February 2008, 31 August 2007, 28 February 2007, 31 August 2006. A month-end maturity also
// moves up to longer month ends: 30 June 2008 is preceded by 31 December 2007, not the 30th.
TEST_F(FinancialDayCounts, CouponDatesAreCountedFromMaturityAndKeepItsMonthEnd)
{
    static const struct {
        Date settlement, maturity;
        int frequency;
        // The previous date may equal the settlement, but the next one lies strictly after it.
        Date previous, next;
        // Counts the coupon dates after settlement up to and including maturity. In the first row
        // these are 15 May and 15 November of 2007 and of 2008, hence 4.
        int coupons;
    } cases[] = {
        {{2007, 1, 25}, {2008, 11, 15}, 2, {2006, 11, 15}, {2007, 5, 15}, 4},
        {{2007, 1, 25}, {2008, 11, 15}, 1, {2006, 11, 15}, {2007, 11, 15}, 2},
        {{2007, 1, 25}, {2008, 11, 15}, 4, {2006, 11, 15}, {2007, 2, 15}, 8},
        // A month-end maturity pays on month ends: no drift to the 28th.
        {{2006, 9, 1}, {2008, 8, 31}, 2, {2006, 8, 31}, {2007, 2, 28}, 4},
        {{2006, 9, 1}, {2008, 8, 31}, 4, {2006, 8, 31}, {2006, 11, 30}, 8},
        {{2008, 1, 15}, {2008, 6, 30}, 2, {2007, 12, 31}, {2008, 6, 30}, 1},
        {{2007, 9, 1}, {2008, 2, 29}, 2, {2007, 8, 31}, {2008, 2, 29}, 1},
        {{2008, 1, 1}, {2008, 2, 29}, 4, {2007, 11, 30}, {2008, 2, 29}, 1},
        // A mid-month maturity keeps its day where the month allows it.
        {{2007, 3, 1}, {2008, 8, 30}, 2, {2007, 2, 28}, {2007, 8, 30}, 3},
        // Settlement on a coupon date starts that period.
        {{2007, 11, 15}, {2008, 11, 15}, 2, {2007, 11, 15}, {2008, 5, 15}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.settlement.year << "-" << c.settlement.month << "-" << c.settlement.day
                                        << " to " << c.maturity.year << "-" << c.maturity.month << "-"
                                        << c.maturity.day << " frequency " << c.frequency);
        int32_t settlement = SerialOf(c.settlement), maturity = SerialOf(c.maturity);
        EXPECT_EQ(FindPreviousCouponDate(settlement, maturity, c.frequency), SerialOf(c.previous));
        EXPECT_EQ(FindNextCouponDate(settlement, maturity, c.frequency), SerialOf(c.next));
        EXPECT_EQ(CountCoupons(settlement, maturity, c.frequency), c.coupons);
    }
}

// The period runs from 15 November 2006 to 15 May 2007, which is 181 actual days, 71 of them
// before settlement. The three figures need not add up: basis 2 expects 71 and 110 but a period of
// 180, and basis 3 a period of 365 / 2 = 182.5. Deriving the days to the next coupon by
// subtraction would therefore break these two rows.
TEST_F(FinancialDayCounts, CouponFunctionsByBasis)
{
    const double settlement = Serial(2007, 1, 25), maturity = Serial(2008, 11, 15);
    static const struct {
        int basis;
        double sinceCoupon, periodDays, toNextCoupon;
    } cases[] = {
        {0, 70, 180, 110}, {1, 71, 181, 110}, {2, 71, 180, 110}, {3, 71, 182.5, 110}, {4, 70, 180, 110},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "basis " << c.basis);
        EXPECT_TRUE(
            ValueMatches(CallRoutine(Fn_COUPDAYBS, {settlement, maturity, 2, (double)c.basis}), IsNear(c.sinceCoupon)));
        EXPECT_TRUE(
            ValueMatches(CallRoutine(Fn_COUPDAYS, {settlement, maturity, 2, (double)c.basis}), IsNear(c.periodDays)));
        EXPECT_TRUE(ValueMatches(CallRoutine(Fn_COUPDAYSNC, {settlement, maturity, 2, (double)c.basis}),
                                 IsNear(c.toNextCoupon)));
        EXPECT_TRUE(ValueMatches(CallRoutine(Fn_COUPNCD, {settlement, maturity, 2, (double)c.basis}),
                                 IsNear(Serial(2007, 5, 15))));
        EXPECT_TRUE(ValueMatches(CallRoutine(Fn_COUPPCD, {settlement, maturity, 2, (double)c.basis}),
                                 IsNear(Serial(2006, 11, 15))));
        EXPECT_TRUE(ValueMatches(CallRoutine(Fn_COUPNUM, {settlement, maturity, 2, (double)c.basis}), IsNear(4)));
    }
    // A quarterly actual/365 period is a fraction of a day.
    EXPECT_TRUE(ValueMatches(CallRoutine(Fn_COUPDAYS, {settlement, maturity, 4, 3}), IsNear(91.25)));
    // Counts 31 August 2006 to 28 February 2007, 181 days. Had the earlier date drifted to 28
    // August, the result would be 184.
    EXPECT_TRUE(ValueMatches(CallRoutine(Fn_COUPDAYS, {Serial(2006, 9, 1), Serial(2008, 8, 31), 2, 1}), IsNear(181)));
}

// Frequency and basis are truncated before they are checked. Rounding would turn 2.9 into 3 and
// 4.7 into 5, both of which are refused with ERR_NUM. Settlement after maturity is not an error
// here and yields a count of 0.
TEST_F(FinancialDayCounts, CouponFunctionsValidateOnlyFrequencyBasisAndDateRange)
{
    const double settlement = Serial(2007, 1, 25), maturity = Serial(2008, 11, 15);
    static const struct {
        const char* name;
        // The two dates are offsets in days added to the base dates above, not serials. The row
        // with -1 - settlement thus passes exactly -1, and the one with 2958466 passes the day
        // after 31 December 9999 for both dates.
        double settlement, maturity, frequency;
        // Held as a RoutineArg and not a double so that a row can leave the argument empty.
        RoutineArg basis;
        ValueExpect expect;
    } cases[] = {
        {"frequency 3", 0, 0, 3, 0, IsError(ERR_NUM)},
        {"frequency 0", 0, 0, 0, 0, IsError(ERR_NUM)},
        {"basis 5", 0, 0, 2, 5, IsError(ERR_NUM)},
        {"basis -1", 0, 0, 2, -1, IsError(ERR_NUM)},
        {"frequency 2.9 counts as 2", 0, 0, 2.9, 0, IsNear(4)},
        {"basis 4.7 counts as 4", 0, 0, 2, 4.7, IsNear(4)},
        {"absent basis", 0, 0, 2, EmptyArg(), IsNear(4)},
        {"fractions of days are dropped", 0.9, 0.9, 2, 0, IsNear(4)},
        {"date before the calendar", -1 - settlement, 0, 2, 0, IsError(ERR_NUM)},
        {"date after 9999", 2958466 - settlement, 2958466 - maturity, 2, 0, IsError(ERR_NUM)},
        {"settlement after maturity", maturity - settlement + 30, 0, 2, 0, IsNear(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ValueMatches(
            CallRoutine(Fn_COUPNUM, {settlement + c.settlement, maturity + c.maturity, c.frequency, c.basis}),
            c.expect));
    }
}

// With no coupon left, the previous date is the maturity itself and the next date is 0. The other
// results follow from these two: 15 November to 15 December gives 30 days since the coupon, and
// the period length becomes 0 - maturity. Settlement equal to maturity already counts as past it.
TEST_F(FinancialDayCounts, SettlementOnOrAfterMaturityLeavesAnEmptySchedule)
{
    const double maturity = Serial(2008, 11, 15), settlement = Serial(2008, 12, 15);
    EXPECT_TRUE(ValueMatches(CallRoutine(Fn_COUPNUM, {settlement, maturity, 2}), IsNear(0)));
    EXPECT_TRUE(ValueMatches(CallRoutine(Fn_COUPPCD, {settlement, maturity, 2}), IsNear(maturity)));
    EXPECT_TRUE(ValueMatches(CallRoutine(Fn_COUPNCD, {settlement, maturity, 2}), IsNear(0)));
    EXPECT_TRUE(ValueMatches(CallRoutine(Fn_COUPDAYBS, {settlement, maturity, 2, 1}), IsNear(30)));
    EXPECT_TRUE(ValueMatches(CallRoutine(Fn_COUPDAYS, {settlement, maturity, 2, 1}), IsNear(-maturity)));
    EXPECT_TRUE(ValueMatches(CallRoutine(Fn_COUPNUM, {maturity, maturity, 2}), IsNear(0)));
}

TEST_F(FinancialDayCounts, DatesOfA1904WorkbookAreShiftedInAndOut)
{
    // Asserted, since the flag set below needs a current workbook to write to.
    ASSERT_EQ(1, CreateWorkbook(NULL));
    const double settlement = Serial(2007, 1, 25), maturity = Serial(2008, 11, 15);
    CurrentWorkbook()->dates1904 = 1;
    const double shift = FINANCIAL_1904_SHIFT;
    // Both dates go in reduced by the shift and the resulting date must come out reduced by it as
    // well. Day counts are differences, so the 71 below stays as it is in a 1900 workbook.
    EXPECT_TRUE(ValueMatches(CallRoutine(Fn_COUPNCD, {settlement - shift, maturity - shift, 2}),
                             IsNear(Serial(2007, 5, 15) - shift)));
    EXPECT_TRUE(ValueMatches(CallRoutine(Fn_COUPDAYBS, {settlement - shift, maturity - shift, 2, 1}), IsNear(71)));
    // The 0 that stands for no next coupon is shifted out like a real date, hence a negative
    // result.
    EXPECT_TRUE(ValueMatches(CallRoutine(Fn_COUPNCD, {maturity - shift, maturity - shift, 2}), IsNear(-shift)));
    // Serial 0 of a 1904 workbook is 1 January 1904, inside the calendar.
    EXPECT_TRUE(ValueMatches(CallRoutine(Fn_COUPNUM, {0, 31, 4}), IsNear(1)));
}

class FinancialDayCountFormulas : public FormulaTest {};

// Repeats the main results through the formula evaluator and adds what it contributes: the error
// of 1/0 passes through as ERR_DIV0, and TRUE serves as serial 1, leaving one yearly coupon before
// a maturity at serial 2. Subtracting a DATE from a returned date makes the expected value 0
// instead of a bare serial.
TEST_F(FinancialDayCountFormulas, CouponFunctionsInFormulas)
{
    const FormulaCase cases[] = {
        {L"=COUPDAYBS(DATE(2007,1,25),DATE(2008,11,15),2,1)", IsNear(71)},
        {L"=COUPDAYBS(DATE(2007,1,25),DATE(2008,11,15),2)", IsNear(70)},
        {L"=COUPDAYS(DATE(2007,1,25),DATE(2008,11,15),2,1)", IsNear(181)},
        {L"=COUPDAYS(DATE(2007,1,25),DATE(2008,11,15),2,4)", IsNear(180)},
        {L"=COUPDAYS(DATE(2007,1,25),DATE(2008,11,15),2,3)", IsNear(182.5)},
        {L"=COUPDAYSNC(DATE(2007,1,25),DATE(2008,11,15),2,0)", IsNear(110)},
        {L"=COUPDAYSNC(DATE(2011,1,25),DATE(2011,11,15),2,1)", IsNear(110)},
        {L"=COUPNCD(DATE(2007,1,25),DATE(2008,11,15),2,1)-DATE(2007,5,15)", IsNear(0)},
        {L"=COUPPCD(DATE(2007,1,25),DATE(2008,11,15),2,1)-DATE(2006,11,15)", IsNear(0)},
        {L"=COUPNUM(DATE(2007,1,25),DATE(2008,11,15),2,1)", IsNear(4)},
        {L"=COUPPCD(DATE(2006,9,1),DATE(2008,8,31),2)-DATE(2006,8,31)", IsNear(0)},
        {L"=COUPNCD(DATE(2006,9,1),DATE(2008,8,31),2)-DATE(2007,2,28)", IsNear(0)},
        {L"=COUPNUM(DATE(2007,1,25),DATE(2008,11,15),2.9)", IsNear(4)},
        {L"=COUPNUM(DATE(2007,1,25),DATE(2008,11,15),3)", IsError(ERR_NUM)},
        {L"=COUPNUM(DATE(2007,1,25),DATE(2008,11,15),2,5)", IsError(ERR_NUM)},
        {L"=COUPNCD(DATE(2008,11,15),DATE(2008,11,15),2)", IsNear(0)},
        {L"=COUPNUM(1/0,DATE(2008,11,15),2)", IsError(ERR_DIV0)},
        {L"=COUPNUM(TRUE,2,1)", IsNear(1)},
    };
    RunFormulaCases(cases, {.text = FORMULA_TEXT_DATE_SERIALS, .context = FormulaTest::Context()});
}

}  // namespace
