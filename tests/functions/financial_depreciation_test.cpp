// Depreciation schedules against period-by-period evaluations of their
// definitions, and their limits on periods and lives.
#include <vector>

#include "tests/common/test_support.h"
#include "tests/functions/financial_test_support.h"

namespace {

class FinancialDepreciation : public ModelTest {};

TEST_F(FinancialDepreciation, StraightLineAndSumOfYearsDigits)
{
    static const FinancialCase cases[] = {
        {"SLN", Fn_SLN, {30000, 7500, 10}, 2250, NO_ERROR_EXPECTED},
        {"SLN life truncated", Fn_SLN, {30000, 7500, 10.9}, 2250, NO_ERROR_EXPECTED},
        {"SLN life under one", Fn_SLN, {30000, 7500, 0.5}, 0, ERR_NUM},
        {"SYD first", Fn_SYD, {30000, 7500, 10, 1}, 4090.9090909090909, NO_ERROR_EXPECTED},
        {"SYD last", Fn_SYD, {30000, 7500, 10, 10}, 409.09090909090909, NO_ERROR_EXPECTED},
        {"SYD life 0", Fn_SYD, {30000, 7500, 0, 1}, 0, ERR_DIV0},
        {"SYD life -1", Fn_SYD, {30000, 7500, -1, 1}, 0, ERR_DIV0},
    };
    RunFinancialCases(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(FinancialDepreciation, FixedDecliningBalance)
{
    static const FinancialCase cases[] = {
        {"first part year", Fn_DB, {1000, 100, 6, 1, 7}, 186.08333333333334, NO_ERROR_EXPECTED},
        {"second year", Fn_DB, {1000, 100, 6, 2, 7}, 259.63941666666665, NO_ERROR_EXPECTED},
        {"third year", Fn_DB, {1000, 100, 6, 3, 7}, 176.81444274999998, NO_ERROR_EXPECTED},
        {"fourth year", Fn_DB, {1000, 100, 6, 4, 7}, 120.41063551274999, NO_ERROR_EXPECTED},
        {"fifth year", Fn_DB, {1000, 100, 6, 5, 7}, 81.99964278418274, NO_ERROR_EXPECTED},
        {"last full year", Fn_DB, {1000, 100, 6, 6, 7}, 55.841756736028465, NO_ERROR_EXPECTED},
        {"remainder of the last year", Fn_DB, {1000, 100, 6, 7, 7}, 15.84509847384807, NO_ERROR_EXPECTED},
        {"whole first year", Fn_DB, {1000, 100, 6, 1}, 319, NO_ERROR_EXPECTED},
        {"last year of whole years", Fn_DB, {1000, 100, 6, 6}, 46.722518280620896, NO_ERROR_EXPECTED},
        {"large amounts", Fn_DB, {1e6, 1e5, 6, 1, 7}, 186083.33333333334, NO_ERROR_EXPECTED},
        {"no period after whole years", Fn_DB, {1000, 100, 6, 7}, 0, ERR_NUM},
        {"beyond the remainder", Fn_DB, {1000, 100, 6, 8, 7}, 0, ERR_NUM},
        {"period 0", Fn_DB, {1000, 100, 6, 0}, 0, ERR_NUM},
        {"life 0", Fn_DB, {1000, 100, 0.5, 1}, 0, ERR_NUM},
        {"negative life", Fn_DB, {1000, 100, -6, 1}, 0, ERR_NUM},
        {"endless life", Fn_DB, {1000, 100, 2e9, 2e9}, 0, NO_ERROR_EXPECTED},
    };
    RunFinancialCases(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(FinancialDepreciation, DoubleDecliningBalance)
{
    static const FinancialCase cases[] = {
        {"first", Fn_DDB, {2400, 300, 10, 1}, 480, NO_ERROR_EXPECTED},
        {"second", Fn_DDB, {2400, 300, 10, 2}, 384, NO_ERROR_EXPECTED},
        {"down to salvage", Fn_DDB, {2400, 300, 10, 10}, 22.122547200000099, NO_ERROR_EXPECTED},
        {"factor 3", Fn_DDB, {2400, 300, 10, 3, 3}, 352.8, NO_ERROR_EXPECTED},
        {"long life", Fn_DDB, {5000, 500, 60, 45}, 37.499497617655379, NO_ERROR_EXPECTED},
        {"slow factor", Fn_DDB, {5000, 500, 60, 59, 1.3}, 30.408812192342978, NO_ERROR_EXPECTED},
        {"after salvage is reached", Fn_DDB, {2400, 300, 2, 2, 3}, 0, NO_ERROR_EXPECTED},
        // Below-zero salvage keeps the amounts the rule gives, clamp after clamp.
        {"negative salvage", Fn_DDB, {1000, -100, 10, 3, 15}, 75, NO_ERROR_EXPECTED},
        {"negative salvage, repeated clamps", Fn_DDB, {1000, -100, 10, 9, 30}, 300, NO_ERROR_EXPECTED},
        {"negative salvage, between clamps", Fn_DDB, {1000, -100, 10, 10, 30}, -300, NO_ERROR_EXPECTED},
        {"period beyond the life", Fn_DDB, {2400, 300, 10, 11}, 0, ERR_NUM},
        {"period 0", Fn_DDB, {2400, 300, 10, 0}, 0, ERR_NUM},
        {"life 0", Fn_DDB, {2400, 300, 0.9, 1}, 0, ERR_NUM},
        {"endless life", Fn_DDB, {2400, 300, 2e9, 2e9}, 3.2480467976787046e-7, NO_ERROR_EXPECTED},
    };
    RunFinancialCases(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(FinancialDepreciation, VariableDecliningBalanceSwitchesToStraightLine)
{
    static const FinancialCase cases[] = {
        {"first period", Fn_VDB, {2400, 300, 10, 0, 1}, 480, NO_ERROR_EXPECTED},
        {"part of a period", Fn_VDB, {2400, 300, 10, 0, 0.875, 1.5}, 315, NO_ERROR_EXPECTED},
        {"late periods", Fn_VDB, {2400, 300, 10, 6, 10}, 329.14560000000012, NO_ERROR_EXPECTED},
        {"whole life ends at salvage", Fn_VDB, {2400, 300, 10, 0, 10}, 2100, NO_ERROR_EXPECTED},
        {"without switching", Fn_VDB, {2400, 300, 10, 6, 10, 2, 1}, 329.14560000000012, NO_ERROR_EXPECTED},
        {"switch reaches salvage 0", Fn_VDB, {10000, 0, 5, 0, 5}, 10000, NO_ERROR_EXPECTED},
        {"switched period", Fn_VDB, {10000, 0, 5, 3, 4}, 1080, NO_ERROR_EXPECTED},
        {"never switching stops short", Fn_VDB, {10000, 0, 5, 0, 5, 2, 1}, 9222.4, NO_ERROR_EXPECTED},
        {"halves across the switch", Fn_VDB, {10000, 0, 5, 2.5, 3.5}, 1260, NO_ERROR_EXPECTED},
        {"broken ends", Fn_VDB, {1000, 50, 7, 1.5, 5.25, 1.75}, 450.84635416666663, NO_ERROR_EXPECTED},
        {"broken ends without switching", Fn_VDB, {1000, 50, 7, 1.5, 5.25, 1.75, 1}, 433.77685546875,
         NO_ERROR_EXPECTED},
        {"inside one period", Fn_VDB, {1000, 50, 7, 0.25, 0.75}, 142.85714285714286, NO_ERROR_EXPECTED},
        {"negative salvage", Fn_VDB, {1000, -200, 8, 2, 7.5, 1.2}, 825, NO_ERROR_EXPECTED},
        {"factor above the life", Fn_VDB, {1000, 0, 3, 0, 3, 5}, 1000, NO_ERROR_EXPECTED},
        {"factor 0 is straight line", Fn_VDB, {1000, 0, 4, 1, 4, 0}, 750, NO_ERROR_EXPECTED},
        {"months", Fn_VDB, {2400, 300, 120, 6, 18}, 396.30605326475091, NO_ERROR_EXPECTED},
        {"months at factor 1.5", Fn_VDB, {2400, 300, 120, 6, 18, 1.5}, 311.80893665823407, NO_ERROR_EXPECTED},
        {"endless life ends at salvage", Fn_VDB, {2400, 300, 2e9, 0, 2e9}, 2100, NO_ERROR_EXPECTED},
        {"cost below salvage", Fn_VDB, {100, 300, 10, 0, 5}, 0, NO_ERROR_EXPECTED},
        {"equal start and end", Fn_VDB, {2400, 300, 10, 3, 3}, 0, NO_ERROR_EXPECTED},
        {"end beyond the life", Fn_VDB, {2400, 300, 10, 0, 12}, 0, ERR_NUM},
        {"end before start", Fn_VDB, {2400, 300, 10, 5, 4}, 0, ERR_NUM},
        {"negative start", Fn_VDB, {2400, 300, 10, -1, 4}, 0, ERR_NUM},
        {"negative factor", Fn_VDB, {2400, 300, 10, 0, 4, -2}, 0, ERR_NUM},
        {"life 0", Fn_VDB, {2400, 300, 0.5, 0, 0}, 0, ERR_NUM},
    };
    RunFinancialCases(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(FinancialDepreciation, VariableDecliningBalanceSpansAddUp)
{
    const double life = 2e9;
    CellValue whole = CallWithNumbers(Fn_VDB, {2400, 300, life, 0, life});
    CellValue first = CallWithNumbers(Fn_VDB, {2400, 300, life, 0, 1234567.5});
    CellValue rest = CallWithNumbers(Fn_VDB, {2400, 300, life, 1234567.5, life});
    ASSERT_EQ(VAL_NUMBER, first.type);
    ASSERT_EQ(VAL_NUMBER, rest.type);
    EXPECT_NEAR(first.number + rest.number, whole.number, 1e-6);
}

TEST_F(FinancialDepreciation, AmortisationWithinTheFirstPeriod)
{
    const double bought = Serial(2008, 8, 19), firstEnd = Serial(2008, 12, 31);
    static const struct {
        int basis;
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
            ExpectFinancialResult(
                CallWithNumbers(Fn_AMORDEGRC, {2400, bought, firstEnd, 300, (double)period, 0.15, (double)c.basis}),
                c.degressive[period], NO_ERROR_EXPECTED, 1e-11);
            ExpectFinancialResult(
                CallWithNumbers(Fn_AMORLINC, {2400, bought, firstEnd, 300, (double)period, 0.15, (double)c.basis}),
                c.linear[period], NO_ERROR_EXPECTED, 1e-11);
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
        ExpectFinancialResult(CallWithNumbers(Fn_AMORDEGRC, {2400, bought, firstEnd, c.salvage, c.period, c.rate, 3}),
                              c.expected, NO_ERROR_EXPECTED);
    }
}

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
        ExpectFinancialResult(CallWithNumbers(Fn_AMORDEGRC, {c.cost, bought, firstEnd, 300, 1, c.rate, c.basis}), 0,
                              ERR_NUM);
        ExpectFinancialResult(CallWithNumbers(Fn_AMORLINC, {c.cost, bought, firstEnd, 300, 1, c.rate, c.basis}), 0,
                              ERR_NUM);
    }
}

class FinancialDepreciationFormulas : public FormulaTest {};

TEST_F(FinancialDepreciationFormulas, DepreciationInFormulas)
{
    static const FinancialFormulaCase cases[] = {
        {L"=SLN(30000,7500,10)", 2250, NO_ERROR_EXPECTED},
        {L"=SLN(30000,7500,0.5)", 0, ERR_NUM},
        {L"=SYD(30000,7500,10,1)", 4090.9090909090909, NO_ERROR_EXPECTED},
        {L"=SYD(30000,7500,10,10)", 409.09090909090909, NO_ERROR_EXPECTED},
        {L"=DB(1000000,100000,6,1,7)", 186083.33333333334, NO_ERROR_EXPECTED},
        {L"=DB(1000,100,6,7,7)", 15.84509847384807, NO_ERROR_EXPECTED},
        {L"=DB(1000,100,6,1)", 319, NO_ERROR_EXPECTED},
        {L"=DB(1000,100,6,2000000000,7)", 0, ERR_NUM},
        {L"=DDB(2400,300,10,1)", 480, NO_ERROR_EXPECTED},
        {L"=DDB(2400,300,10,2)", 384, NO_ERROR_EXPECTED},
        {L"=DDB(2400,300,10,10)", 22.122547200000099, NO_ERROR_EXPECTED},
        {L"=DDB(2400,300,10,2E9)", 0, ERR_NUM},
        {L"=VDB(2400,300,10,0,1)", 480, NO_ERROR_EXPECTED},
        {L"=VDB(2400,300,10,0,0.875,1.5)", 315, NO_ERROR_EXPECTED},
        {L"=VDB(2400,300,10,6,10)", 329.14560000000012, NO_ERROR_EXPECTED},
        {L"=VDB(2400,300,10,6,10,,TRUE)", 329.14560000000012, NO_ERROR_EXPECTED},
        {L"=VDB(2400,300,10,0,10)", 2100, NO_ERROR_EXPECTED},
        {L"=VDB(10000,0,5,3,4)", 1080, NO_ERROR_EXPECTED},
        {L"=VDB(2400,300,10,0,12)", 0, ERR_NUM},
        {L"=VDB(2400,300,10,0,2E9)", 0, ERR_NUM},
        {L"=AMORDEGRC(2400,DATE(2008,8,19),DATE(2008,12,31),300,1,0.15,3)", 776.095890411, NO_ERROR_EXPECTED},
        {L"=AMORDEGRC(2400,DATE(2008,8,19),DATE(2008,12,31),300,5,0.15,3)", 157.8971131207, NO_ERROR_EXPECTED},
        {L"=AMORLINC(2400,DATE(2008,8,19),DATE(2008,12,31),300,1,0.15,1)", 360, NO_ERROR_EXPECTED},
        {L"=AMORLINC(2400,DATE(2008,8,19),DATE(2008,12,31),300,6,0.15,3)", 167.8356164384, NO_ERROR_EXPECTED},
        {L"=AMORLINC(2400,DATE(2008,8,19),DATE(2008,12,31),300,1,0.15,2)", 0, ERR_NUM},
    };
    RunFinancialFormulas(cases, sizeof cases / sizeof cases[0]);
}

}  // namespace
