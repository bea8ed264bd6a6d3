// Depreciation schedules against period-by-period evaluations of their
// definitions, and their limits on periods and lives.
#include <vector>

#include "functions/financial.h"
#include "tests/common/routine_support.h"

namespace {

// Compares depreciation amounts with fixed expected figures, first by calling the routines and
// then by evaluating formulas. The tables cover ordinary schedules, part periods at either end,
// and arguments at or past the limits of life and period. Very long lives appear beside short
// ones, so the routines must stay accurate, and finish, at around two thousand million periods.
// One test compares results with each other instead, checking that two adjoining spans make up the
// whole. The rows are independent, so a case can be added without disturbing the rest.
class FinancialDepreciation : public ModelTest {};

// For ten years the digits sum to 55, so the first year takes 22500 * 10 / 55 and the last 22500 *
// 1 / 55. The two functions refuse short lives differently: SLN truncates 0.5 to 0 and gives
// ERR_NUM, while SYD gives ERR_DIV0. A life of -1 fails the same way as 0 because n * (n + 1) / 2
// is 0 for both.
TEST_F(FinancialDepreciation, StraightLineAndSumOfYearsDigits)
{
    static const RoutineCase cases[] = {
        {"SLN", Fn_SLN, {30000, 7500, 10}, IsNear(2250)},
        {"SLN life truncated", Fn_SLN, {30000, 7500, 10.9}, IsNear(2250)},
        {"SLN life under one", Fn_SLN, {30000, 7500, 0.5}, IsError(ERR_NUM)},
        {"SYD first", Fn_SYD, {30000, 7500, 10, 1}, IsNear(4090.9090909090909)},
        {"SYD last", Fn_SYD, {30000, 7500, 10, 10}, IsNear(409.09090909090909)},
        {"SYD life 0", Fn_SYD, {30000, 7500, 0, 1}, IsError(ERR_DIV0)},
        {"SYD life -1", Fn_SYD, {30000, 7500, -1, 1}, IsError(ERR_DIV0)},
    };
    RunRoutineCases(cases);
}

// The rate is rounded to three decimals before use: 1 - (100 / 1000)^(1/6) is about 0.3187 and
// becomes 0.319. With 7 months in the first year, that year takes 1000 * 0.319 * 7 / 12 = 186.083,
// and a seventh period takes the other 5 months of the rate on what is left. Twelve months leave
// no remainder, so period 7 is then an error. For a life of 2e9 the rate rounds to 0, and so does
// the amount.
TEST_F(FinancialDepreciation, FixedDecliningBalance)
{
    static const RoutineCase cases[] = {
        {"first part year", Fn_DB, {1000, 100, 6, 1, 7}, IsNear(186.08333333333334)},
        {"second year", Fn_DB, {1000, 100, 6, 2, 7}, IsNear(259.63941666666665)},
        {"third year", Fn_DB, {1000, 100, 6, 3, 7}, IsNear(176.81444274999998)},
        {"fourth year", Fn_DB, {1000, 100, 6, 4, 7}, IsNear(120.41063551274999)},
        {"fifth year", Fn_DB, {1000, 100, 6, 5, 7}, IsNear(81.99964278418274)},
        {"last full year", Fn_DB, {1000, 100, 6, 6, 7}, IsNear(55.841756736028465)},
        {"remainder of the last year", Fn_DB, {1000, 100, 6, 7, 7}, IsNear(15.84509847384807)},
        {"whole first year", Fn_DB, {1000, 100, 6, 1}, IsNear(319)},
        {"last year of whole years", Fn_DB, {1000, 100, 6, 6}, IsNear(46.722518280620896)},
        {"large amounts", Fn_DB, {1e6, 1e5, 6, 1, 7}, IsNear(186083.33333333334)},
        {"no period after whole years", Fn_DB, {1000, 100, 6, 7}, IsError(ERR_NUM)},
        {"beyond the remainder", Fn_DB, {1000, 100, 6, 8, 7}, IsError(ERR_NUM)},
        {"period 0", Fn_DB, {1000, 100, 6, 0}, IsError(ERR_NUM)},
        {"life 0", Fn_DB, {1000, 100, 0.5, 1}, IsError(ERR_NUM)},
        {"negative life", Fn_DB, {1000, 100, -6, 1}, IsError(ERR_NUM)},
        {"endless life", Fn_DB, {1000, 100, 2e9, 2e9}, IsNear(0)},
    };
    RunRoutineCases(cases);
}

// A period's amount is the book value times factor / life, limited to what still lies above
// salvage. In period 10 the book value is 2400 * 0.8^9 = 322.12, so 22.12 is left to take.
// Negative salvage lets the book value itself go below zero. With rate 30 / 10 = 3, the first
// period takes 1100 and leaves -100, the second gives -300 and leaves 200, the third is limited to
// 300 and leaves -100 again. From there odd periods give 300 and even ones -300.
TEST_F(FinancialDepreciation, DoubleDecliningBalance)
{
    static const RoutineCase cases[] = {
        {"first", Fn_DDB, {2400, 300, 10, 1}, IsNear(480)},
        {"second", Fn_DDB, {2400, 300, 10, 2}, IsNear(384)},
        {"down to salvage", Fn_DDB, {2400, 300, 10, 10}, IsNear(22.122547200000099)},
        {"factor 3", Fn_DDB, {2400, 300, 10, 3, 3}, IsNear(352.8)},
        {"long life", Fn_DDB, {5000, 500, 60, 45}, IsNear(37.499497617655379)},
        {"slow factor", Fn_DDB, {5000, 500, 60, 59, 1.3}, IsNear(30.408812192342978)},
        {"after salvage is reached", Fn_DDB, {2400, 300, 2, 2, 3}, IsNear(0)},
        // Below-zero salvage keeps the amounts the rule gives, clamp after clamp.
        {"negative salvage", Fn_DDB, {1000, -100, 10, 3, 15}, IsNear(75)},
        {"negative salvage, repeated clamps", Fn_DDB, {1000, -100, 10, 9, 30}, IsNear(300)},
        {"negative salvage, between clamps", Fn_DDB, {1000, -100, 10, 10, 30}, IsNear(-300)},
        {"period beyond the life", Fn_DDB, {2400, 300, 10, 11}, IsError(ERR_NUM)},
        {"period 0", Fn_DDB, {2400, 300, 10, 0}, IsError(ERR_NUM)},
        {"life 0", Fn_DDB, {2400, 300, 0.9, 1}, IsError(ERR_NUM)},
        {"endless life", Fn_DDB, {2400, 300, 2e9, 2e9}, IsNear(3.2480467976787046e-7)},
    };
    RunRoutineCases(cases);
}

// The switch comes once spreading the rest evenly gives more than the declining rate. For cost
// 10000 over 5 periods, the first three take 4000, 2400 and 1440, leaving 2160; the rate would
// then give 864, but 2160 / 2 gives 1080. Broken ends take a proportional share of their period,
// so 2.5 to 3.5 is 1440 / 2 + 1080 / 2 = 1260. Without the switch the whole life stops at 10000 *
// (1 - 0.6^5) = 9222.4.
TEST_F(FinancialDepreciation, VariableDecliningBalanceSwitchesToStraightLine)
{
    static const RoutineCase cases[] = {
        {"first period", Fn_VDB, {2400, 300, 10, 0, 1}, IsNear(480)},
        {"part of a period", Fn_VDB, {2400, 300, 10, 0, 0.875, 1.5}, IsNear(315)},
        {"late periods", Fn_VDB, {2400, 300, 10, 6, 10}, IsNear(329.14560000000012)},
        {"whole life ends at salvage", Fn_VDB, {2400, 300, 10, 0, 10}, IsNear(2100)},
        {"without switching", Fn_VDB, {2400, 300, 10, 6, 10, 2, 1}, IsNear(329.14560000000012)},
        {"switch reaches salvage 0", Fn_VDB, {10000, 0, 5, 0, 5}, IsNear(10000)},
        {"switched period", Fn_VDB, {10000, 0, 5, 3, 4}, IsNear(1080)},
        {"never switching stops short", Fn_VDB, {10000, 0, 5, 0, 5, 2, 1}, IsNear(9222.4)},
        {"halves across the switch", Fn_VDB, {10000, 0, 5, 2.5, 3.5}, IsNear(1260)},
        {"broken ends", Fn_VDB, {1000, 50, 7, 1.5, 5.25, 1.75}, IsNear(450.84635416666663)},
        {"broken ends without switching", Fn_VDB, {1000, 50, 7, 1.5, 5.25, 1.75, 1}, IsNear(433.77685546875)},
        {"inside one period", Fn_VDB, {1000, 50, 7, 0.25, 0.75}, IsNear(142.85714285714286)},
        {"negative salvage", Fn_VDB, {1000, -200, 8, 2, 7.5, 1.2}, IsNear(825)},
        {"factor above the life", Fn_VDB, {1000, 0, 3, 0, 3, 5}, IsNear(1000)},
        {"factor 0 is straight line", Fn_VDB, {1000, 0, 4, 1, 4, 0}, IsNear(750)},
        {"months", Fn_VDB, {2400, 300, 120, 6, 18}, IsNear(396.30605326475091)},
        {"months at factor 1.5", Fn_VDB, {2400, 300, 120, 6, 18, 1.5}, IsNear(311.80893665823407)},
        {"endless life ends at salvage", Fn_VDB, {2400, 300, 2e9, 0, 2e9}, IsNear(2100)},
        {"cost below salvage", Fn_VDB, {100, 300, 10, 0, 5}, IsNear(0)},
        {"equal start and end", Fn_VDB, {2400, 300, 10, 3, 3}, IsNear(0)},
        {"end beyond the life", Fn_VDB, {2400, 300, 10, 0, 12}, IsError(ERR_NUM)},
        {"end before start", Fn_VDB, {2400, 300, 10, 5, 4}, IsError(ERR_NUM)},
        {"negative start", Fn_VDB, {2400, 300, 10, -1, 4}, IsError(ERR_NUM)},
        {"negative factor", Fn_VDB, {2400, 300, 10, 0, 4, -2}, IsError(ERR_NUM)},
        {"life 0", Fn_VDB, {2400, 300, 0.5, 0, 0}, IsError(ERR_NUM)},
    };
    RunRoutineCases(cases);
}

// Splits the life in the middle of a period, so both calls must take matching halves of the same
// amount. A slip in the share of a broken period, or in the book value carried to a late start,
// would show in the sum.
TEST_F(FinancialDepreciation, VariableDecliningBalanceSpansAddUp)
{
    const double life = 2e9;
    CellValue whole = CallRoutine(Fn_VDB, {2400, 300, life, 0, life});
    CellValue first = CallRoutine(Fn_VDB, {2400, 300, life, 0, 1234567.5});
    CellValue rest = CallRoutine(Fn_VDB, {2400, 300, life, 1234567.5, life});
    // The number field is compared below, so an error result has to stop the test here.
    ASSERT_EQ(VAL_NUMBER, first.type);
    ASSERT_EQ(VAL_NUMBER, rest.type);
    EXPECT_NEAR(first.number + rest.number, whole.number, 1e-6);
}

// Linear amounts are 2400 * 0.15 = 360 for a full period, and the first is cut to 134 days: 360 *
// 134 / 365 = 132.16 for basis 3. Basis 0 also uses the 134 actual days, over 360, where a 30/360
// count would find 132. The last linear amount is what remains of 2400 - 300. The degressive rate
// is 0.15 * 2.5 = 0.375, and period 5 takes half of the remaining book value, after which nothing
// follows.
TEST_F(FinancialDepreciation, AmortisationWithinTheFirstPeriod)
{
    const double bought = Serial(2008, 8, 19), firstEnd = Serial(2008, 12, 31);
    static const struct {
        int basis;
        // Both arrays are indexed by period, and index 0 is the part period from purchase to the
        // first period end.
        double degressive[8];
        double linear[8];
    } cases[] = {
        {3,
         {330.4109589041, 776.095890411, 485.0599315068, 303.1624571918, 189.4765357449, 157.8971131207, 0, 0},
         {132.1643835616, 360, 360, 360, 360, 360, 167.8356164384, 0}},
        // Actual/actual: 2008 has 366 days.
        {1,
         {329.5081967213, 776.4344262295, 485.2715163934, 303.2946977459, 189.5591860912, 157.9659884093, 0, 0},
         {131.8032786885, 360, 360, 360, 360, 360, 168.1967213115, 0}},
        {0, {335, 774.375, 483.984375, 302.490234375, 189.0563964844, 157.5469970703, 0, 0},
         {134, 360, 360, 360, 360, 360, 166, 0}},
    };
    for (const auto& c : cases) {
        for (int period = 0; period < 8; period++) {
            SCOPED_TRACE(testing::Message() << "basis " << c.basis << " period " << period);
            EXPECT_TRUE(ValueMatches(
                CallRoutine(Fn_AMORDEGRC, {2400, bought, firstEnd, 300, (double)period, 0.15, (double)c.basis}),
                IsNear(c.degressive[period], 1e-11)));
            EXPECT_TRUE(ValueMatches(
                CallRoutine(Fn_AMORLINC, {2400, bought, firstEnd, 300, (double)period, 0.15, (double)c.basis}),
                IsNear(c.linear[period], 1e-11)));
        }
    }
}

TEST_F(FinancialDepreciation, DegressiveAmortisationOverLongSchedules)
{
    const double bought = Serial(2008, 8, 19), firstEnd = Serial(2008, 12, 31);
    static const struct {
        const char* name;
        double salvage, period, rate, expected;
    } cases[] = {
        {"short life", 300, 2, 0.3, 826.4465753424658},
        {"after the half period", 300, 3, 0.3, 0},
        {"coefficient 2.5 late", 300, 8, 0.1, 29.095830211900694},
        {"half period", 300, 9, 0.1, 130.93123595355314},
        {"negative salvage, half period", -50, 9, 0.1, 272.77340823656914},
        {"negative salvage, later periods", -50, 13, 0.1, 460.3051263992097},
        {"negative salvage, nothing above it", -50, 12, 0.1, 0},
        {"long life", 300, 10, 0.02, 74.2416537548474},
        {"long life, last reduced", 300, 48, 0.02, 5.256805668463748},
        {"long life, half period", 300, 49, 0.02, 128.79173887736192},
        {"long life, done", 300, 51, 0.02, 0},
        {"high salvage, coefficient dropped", 2300, 10, 0.02, 38.08267021696452},
        {"high salvage, half period", 2300, 49, 0.02, 432.9964668171415},
        {"endless period", 300, 2e9, 0.02, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ValueMatches(CallRoutine(Fn_AMORDEGRC, {2400, bought, firstEnd, c.salvage, c.period, c.rate, 3}),
                                 IsNear(c.expected)));
    }
}

// Both functions share the table because they must refuse the same input. Basis 2 is rejected
// along with the values outside 0 to 4, although the coupon functions accept it, so the two groups
// cannot use one common basis check.
TEST_F(FinancialDepreciation, AmortisationRefusals)
{
    const double bought = Serial(2008, 8, 19), firstEnd = Serial(2008, 12, 31);
    static const struct {
        const char* name;
        double cost, rate, basis;
    } cases[] = {
        {"cost 0", 0, 0.15, 0},
        {"rate 0", 2400, 0, 0},
        {"basis 2", 2400, 0.15, 2},
        {"basis 5", 2400, 0.15, 5},
        {"basis -1", 2400, 0.15, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ValueMatches(CallRoutine(Fn_AMORDEGRC, {c.cost, bought, firstEnd, 300, 1, c.rate, c.basis}),
                                 IsError(ERR_NUM)));
        EXPECT_TRUE(ValueMatches(CallRoutine(Fn_AMORLINC, {c.cost, bought, firstEnd, 300, 1, c.rate, c.basis}),
                                 IsError(ERR_NUM)));
    }
}

class FinancialDepreciationFormulas : public FormulaTest {};

// Covers what direct calls leave out, such as an omitted argument between commas: the empty factor
// in VDB must count as 2 while TRUE still turns the switch off. Periods of 2E9 against a life of
// 10 or 6 must end in ERR_NUM.
TEST_F(FinancialDepreciationFormulas, DepreciationInFormulas)
{
    static const FormulaCase cases[] = {
        {L"=SLN(30000,7500,10)", IsNear(2250)},
        {L"=SLN(30000,7500,0.5)", IsError(ERR_NUM)},
        {L"=SYD(30000,7500,10,1)", IsNear(4090.9090909090909)},
        {L"=SYD(30000,7500,10,10)", IsNear(409.09090909090909)},
        {L"=DB(1000000,100000,6,1,7)", IsNear(186083.33333333334)},
        {L"=DB(1000,100,6,7,7)", IsNear(15.84509847384807)},
        {L"=DB(1000,100,6,1)", IsNear(319)},
        {L"=DB(1000,100,6,2000000000,7)", IsError(ERR_NUM)},
        {L"=DDB(2400,300,10,1)", IsNear(480)},
        {L"=DDB(2400,300,10,2)", IsNear(384)},
        {L"=DDB(2400,300,10,10)", IsNear(22.122547200000099)},
        {L"=DDB(2400,300,10,2E9)", IsError(ERR_NUM)},
        {L"=VDB(2400,300,10,0,1)", IsNear(480)},
        {L"=VDB(2400,300,10,0,0.875,1.5)", IsNear(315)},
        {L"=VDB(2400,300,10,6,10)", IsNear(329.14560000000012)},
        {L"=VDB(2400,300,10,6,10,,TRUE)", IsNear(329.14560000000012)},
        {L"=VDB(2400,300,10,0,10)", IsNear(2100)},
        {L"=VDB(10000,0,5,3,4)", IsNear(1080)},
        {L"=VDB(2400,300,10,0,12)", IsError(ERR_NUM)},
        {L"=VDB(2400,300,10,0,2E9)", IsError(ERR_NUM)},
        {L"=AMORDEGRC(2400,DATE(2008,8,19),DATE(2008,12,31),300,1,0.15,3)", IsNear(776.095890411)},
        {L"=AMORDEGRC(2400,DATE(2008,8,19),DATE(2008,12,31),300,5,0.15,3)", IsNear(157.8971131207)},
        {L"=AMORLINC(2400,DATE(2008,8,19),DATE(2008,12,31),300,1,0.15,1)", IsNear(360)},
        {L"=AMORLINC(2400,DATE(2008,8,19),DATE(2008,12,31),300,6,0.15,3)", IsNear(167.8356164384)},
        {L"=AMORLINC(2400,DATE(2008,8,19),DATE(2008,12,31),300,1,0.15,2)", IsError(ERR_NUM)},
    };
    RunFormulaCases(cases, {.text = FORMULA_TEXT_DATE_SERIALS, .context = FormulaTest::Context()});
}

}  // namespace
