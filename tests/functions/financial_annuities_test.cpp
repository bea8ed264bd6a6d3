// The annuity functions, cash flows, rate solvers and rate conversions, against
// values of the standard formulas (computed independently to 30 digits).
#include <vector>

#include "functions/financial.h"
#include "tests/common/allocation_failures.h"
#include "tests/common/routine_support.h"

namespace {

// Checks the financial routines in two layers: called directly with argument slots, then written
// as formulas. Plain numeric calls use tables of routine pointers, and calls with arrays of cash
// flows go through the helpers below, where NAN stands for an empty element. Two further tests
// build the argument values by hand to place an error or a text inside an array and to make
// allocations fail. Those manage memory themselves, so the order of creating, calling and freeing
// matters there.
class FinancialAnnuities : public ModelTest {};

// A one-row array of numbers; NAN gives an empty element.
RoutineArg FlowArg(const std::vector<double>& numbers)
{
    // NAN has to be found with isnan, because it compares unequal even to itself. The array is
    // always one row, as wide as the list.
    std::vector<RoutineArg> items;
    for (double number : numbers) items.push_back(isnan(number) ? EmptyArg() : NumArg(number));
    return ArrayArg(1, (int)numbers.size(), items);
}

// Runs the routine with the numbers in the given slots and arrays in others;
// a slot without a number (or NAN) is left empty.
CellValue CallWithArrays(FunctionRoutine routine, std::initializer_list<std::vector<double>> slots,
                         std::initializer_list<int> arraySlots)
{
    // Slots are built in order, so the size of args is the index of the slot being filled. That
    // index is compared with arraySlots to choose between an array and a single number.
    std::vector<RoutineArg> args;
    for (const std::vector<double>& values : slots) {
        int isArray = 0;
        for (int a : arraySlots) isArray |= a == (int)args.size();
        // A slot listed as an array stays an array even with one value, which differs from passing
        // the number: XNPV with {-10} and {0} tests a list of length one. An unlisted slot uses
        // only its first value.
        if (isArray) args.push_back(FlowArg(values));
        else args.push_back(!values.empty() && !isnan(values[0]) ? NumArg(values[0]) : EmptyArg());
    }
    return CallRoutine(routine, args);
}

// The results follow pv * (1 + r)^n + pmt * (1 + r * type) * ((1 + r)^n - 1) / r + fv = 0. Money
// received is positive and money paid negative, so a loan of 100 gives a negative payment.
TEST_F(FinancialAnnuities, AnnuityFunctionsFollowTheAnnuityEquation)
{
    // PMT truncates its term, so 120.9 matches 120, while PV keeps 10.5. The type enters the
    // equation as a number: with type 2 the payment 1.48658 is divided by 1 + 2 * rate to give
    // 1.46702. With 2e9 periods the power overflows, yet the payment must settle at the interest
    // alone, 1000 * 0.01 = 10. NPER has no answer when 2000 at 10% costs 200 a period and only 100
    // is paid.
    static const RoutineCase cases[] = {
        {"PMT", Fn_PMT, {0.08 / 12, 120, 100}, IsNear(-1.2132759435535694)},
        {"PMT in advance", Fn_PMT, {0.08 / 12, 120, 100, 0, 1}, IsNear(-1.2052410035300358)},
        {"PMT type 2", Fn_PMT, {0.08 / 12, 120, 100, 50, 2}, IsNear(-1.4670203111812703)},
        {"PMT fractional term", Fn_PMT, {0.08 / 12, 120.9, 100}, IsNear(-1.2132759435535694)},
        {"PMT long term", Fn_PMT, {0.01, 2e9, 1000}, IsNear(-10)},
        {"PV", Fn_PV, {0.08 / 12, 240, 5}, IsNear(-597.77145851188027)},
        {"PV annuity", Fn_PV, {0.08 / 12, 240, 500, EmptyArg(), 0}, IsNear(-59777.145851188019)},
        {"PV real term", Fn_PV, {0.05, 10.5, -100, 1000, 1}, IsNear(242.7342343650549)},
        {"FV", Fn_FV, {0.06 / 12, 10, -2, -5, 1}, IsNear(25.81403374060179)},
        {"FV negative rate", Fn_FV, {-0.02, 12, -100, 1000}, IsNear(291.69965759119981)},
        {"NPER", Fn_NPER, {0.01, -1, -10, 100, 1}, IsNear(59.673865674294625)},
        {"NPER to a target", Fn_NPER, {0.01, -100, -1000, 10000}, IsNear(60.082122853761724)},
        {"NPER that never pays off", Fn_NPER, {0.1, -100, 2000}, IsError(ERR_NUM)},
        {"PPMT", Fn_PPMT, {0.1 / 12, 1, 24, 20}, IsNear(-0.75623186008366339)},
        {"PPMT last period", Fn_PPMT, {0.08, 10, 10, 200000}, IsNear(-27598.053462421376)},
        {"IPMT", Fn_IPMT, {0.1 / 12, 1, 36, 80}, IsNear(-0.66666666666666663)},
        {"IPMT in advance", Fn_IPMT, {0.1 / 12, 3, 36, 8000, 0, 1}, IsNear(-61.328821818101829)},
        {"ISPMT", Fn_ISPMT, {0.1 / 12, 1, 36, 8000000}, IsNear(-64814.814814814815)},
        {"ISPMT term 0", Fn_ISPMT, {0.1, 1, 0, 100}, IsError(ERR_DIV0)},
    };
    RunRoutineCases(cases);
}

// The annuity equation divides by the rate, so a rate of 0 needs its own branch in which the
// amounts simply add up.
TEST_F(FinancialAnnuities, ZeroRateTakesTheClosedForms)
{
    // PMT(0,12,1200,600,1) is -(1200 + 600) / 12 = -150, and the type has no effect without
    // interest. CUMPRINC over periods 4 to 6 is three payments of 100. The last row reaches a zero
    // denominator without a zero rate: (1 - 2)^2 - 1 = 0.
    static const RoutineCase cases[] = {
        {"PV", Fn_PV, {0, 10, -100}, IsNear(1000)},
        {"PV real term", Fn_PV, {0, 2.5, -100, 50}, IsNear(200)},
        {"FV", Fn_FV, {0, 10, -100, -1000}, IsNear(2000)},
        {"PMT", Fn_PMT, {0, 12, 1200}, IsNear(-100)},
        {"PMT with fv", Fn_PMT, {0, 12, 1200, 600, 1}, IsNear(-150)},
        {"NPER", Fn_NPER, {0, -100, 1000}, IsNear(10)},
        {"IPMT", Fn_IPMT, {0, 3, 12, 1200}, IsNear(0)},
        {"PPMT", Fn_PPMT, {0, 3, 12, 1200}, IsNear(-100)},
        {"CUMIPMT", Fn_CUMIPMT, {0, 12, 1200, 1, 12, 0}, IsNear(0)},
        {"CUMPRINC", Fn_CUMPRINC, {0, 12, 1200, 4, 6, 1}, IsNear(-300)},
        // What has no finite value is an error, never a number.
        {"PMT without periods", Fn_PMT, {0, 0, 100}, IsError(ERR_NUM)},
        {"NPER without payments", Fn_NPER, {0, 0, 100}, IsError(ERR_NUM)},
        {"PMT rate making a zero denominator", Fn_PMT, {-2, 2, 100}, IsError(ERR_NUM)},
    };
    RunRoutineCases(cases);
}

TEST_F(FinancialAnnuities, CumulativeInterestAndPrincipal)
{
    const double rate = 0.09 / 12;
    // The range is inclusive, so 13 to 24 is twelve payments, and interest and principal together
    // make 12 * 1005.78 = 12069.34. In advance the first payment of 998.29 comes off before
    // interest: (125000 - 998.29) * 0.0075 = 930.01. Over the whole term the principal must equal
    // the loan, even at 2e9 periods, where the growth factor overflows.
    static const RoutineCase cases[] = {
        {"CUMIPMT", Fn_CUMIPMT, {rate, 360, 125000, 13, 24, 0}, IsNear(-11135.232130750843)},
        {"CUMPRINC", Fn_CUMPRINC, {rate, 360, 125000, 13, 24, 0}, IsNear(-934.10712342089835)},
        {"CUMIPMT in advance", Fn_CUMIPMT, {rate, 360, 125000, 1, 1, 1}, IsNear(-930.01281683984382)},
        {"CUMPRINC in advance", Fn_CUMPRINC, {rate, 360, 125000, 1, 12, 1}, IsNear(-853.9963730434232)},
        {"CUMPRINC of the whole loan", Fn_CUMPRINC, {rate, 360, 125000, 1, 360, 0}, IsNear(-125000)},
        {"CUMPRINC of a very long loan", Fn_CUMPRINC, {rate, 2e9, 125000, 1, 2e9, 0}, IsNear(-125000)},
        {"CUMPRINC negative rate", Fn_CUMPRINC, {-0.01, 10, 1000, 1, 10, 0}, IsNear(-1000)},
        {"start 0", Fn_CUMIPMT, {rate, 360, 125000, 0, 24, 0}, IsError(ERR_NUM)},
        {"start after end", Fn_CUMIPMT, {rate, 360, 125000, 24, 13, 0}, IsError(ERR_NUM)},
        {"end beyond the loan", Fn_CUMPRINC, {rate, 360, 125000, 13, 2e9, 0}, IsError(ERR_NUM)},
    };
    RunRoutineCases(cases);
}

TEST_F(FinancialAnnuities, RateSolvesLongLoansFromAnyGuess)
{
    // The growth row has no payments, so it can be solved directly: (20000 / 5000)^(1/60) - 1 =
    // 0.023374. Ten payments of 100 against 1000 give exactly 0, where the formula divides by the
    // rate. When all amounts have the same sign, no rate balances them. A guess of -1 makes 1 +
    // rate zero and is refused.
    static const RoutineCase cases[] = {
        {"mortgage", Fn_RATE, {360, -1000, 150000}, IsNear(0.0058502533767596622)},
        {"mortgage from a far guess", Fn_RATE, {360, -1000, 150000, 0, 0, 0.9}, IsNear(0.0058502533767596622)},
        {"mortgage from a negative guess", Fn_RATE, {360, -1000, 150000, 0, 0, -0.5}, IsNear(0.0058502533767596622)},
        {"four-year loan", Fn_RATE, {48, -2, 80}, IsNear(0.0077014724882020439)},
        {"growth to a target", Fn_RATE, {60, 0, -5000, 20000}, IsNear(0.02337389199677491)},
        {"payments in advance", Fn_RATE, {10, 100, 1000, -3000, 1}, IsNear(0.052180163443415334)},
        {"zero rate", Fn_RATE, {10, -100, 1000}, IsNear(0)},
        {"no solution", Fn_RATE, {10, 100, 1000}, IsError(ERR_NUM)},
        {"guess outside the rates", Fn_RATE, {360, -1000, 150000, 0, 0, -1}, IsError(ERR_NUM)},
    };
    RunRoutineCases(cases);
}

TEST_F(FinancialAnnuities, RateConversions)
{
    // EFFECT is (1 + 0.0525 / 4)^4 - 1 and truncates the periods, so 4.9 counts as 4. NOMINAL
    // keeps the fraction: 2.5 * (1.1^(1 / 2.5) - 1) = 0.09715. Both reject fewer than one period.
    static const RoutineCase cases[] = {
        {"EFFECT", Fn_EFFECT, {0.0525, 4}, IsNear(0.053542667370758058)},
        {"EFFECT truncates periods", Fn_EFFECT, {0.0525, 4.9}, IsNear(0.053542667370758058)},
        {"EFFECT rate 0", Fn_EFFECT, {0, 4}, IsError(ERR_NUM)},
        {"EFFECT under one period", Fn_EFFECT, {0.05, 0.9}, IsError(ERR_NUM)},
        {"NOMINAL", Fn_NOMINAL, {0.053543, 4}, IsNear(0.052500319868355863)},
        {"NOMINAL keeps fractional periods", Fn_NOMINAL, {0.1, 2.5}, IsNear(0.097150295635211659)},
        {"NOMINAL half a period", Fn_NOMINAL, {0.1, 0.5}, IsError(ERR_NUM)},
        {"NOMINAL negative rate", Fn_NOMINAL, {-0.1, 4}, IsError(ERR_NUM)},
    };
    RunRoutineCases(cases);
}

struct CashFlowCase {
    const char* name;
    FunctionRoutine routine;
    // An initializer_list refers to its elements without owning them. The tables are therefore
    // brace-initialised in place, which keeps the elements alive as long as the table; a case
    // assembled in a function and returned would be left dangling.
    std::initializer_list<std::vector<double>> slots;
    // Positions, counted from 0, of the slots passed as arrays even when they hold a single value.
    std::initializer_list<int> arraySlots;
    ValueExpect expect;
};

void RunCashFlowCases(const CashFlowCase* cases, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        SCOPED_TRACE(cases[i].name);
        CellValue result = CallWithArrays(cases[i].routine, cases[i].slots, cases[i].arraySlots);
        EXPECT_TRUE(ValueMatches(result, cases[i].expect));
        // Frees whatever the result may hold, and only after the comparison has read it.
        FreeCellValue(&result);
    }
}

std::vector<double> MortgageFlows()
{
    // One loan followed by 360 monthly payments. IRR on this list must find the same rate as
    // RATE(360,-1000,150000), since swapping the signs does not move the root.
    std::vector<double> flows(361, 1000.0);
    flows[0] = -150000.0;
    return flows;
}

TEST_F(FinancialAnnuities, CashFlowFunctions)
{
    static const std::vector<double> mortgage = MortgageFlows();
    // NPV discounts the first flow by a full period: -100 / 1.1 + 30 / 1.21 + 42 / 1.331 + 68 /
    // 1.4641 = 11.884. The flows -100, 230, -132 have two roots, 10% and 20%, and the guess
    // decides which is returned. XNPV truncates each date before subtracting: 39060.2 and 39000.7
    // are 60 days apart, although their plain difference of 59.5 would truncate to 59. MIRR
    // spreads its growth over all positions, so the extra -10 in the list adds a period.
    static const CashFlowCase cases[] = {
        {"NPV discounts the first value", Fn_NPV, {{0.1}, {-100, 30, 42, 68}}, {1}, IsNear(11.88443412335223)},
        {"NPV over several arguments", Fn_NPV, {{0.1}, {-10000}, {3000, 4200}, {6800}}, {2}, IsNear(1188.443412335223)},
        {"NPV of nothing", Fn_NPV, {{0.1}}, {}, IsNear(0)},
        {"IRR", Fn_IRR, {{-70, 12, 15, 18, 21, 26}}, {0}, IsNear(0.08663094803653161)},
        {"IRR negative", Fn_IRR, {{-70000, 12000, 15000, 18000, 21000}}, {0}, IsNear(-0.021244848273410992)},
        {"IRR mortgage", Fn_IRR, {mortgage}, {0}, IsNear(0.0058502533767596622)},
        {"IRR picks the root near a low guess", Fn_IRR, {{-100, 230, -132}, {0.05}}, {0}, IsNear(0.1)},
        {"IRR picks the root near a high guess", Fn_IRR, {{-100, 230, -132}, {0.3}}, {0}, IsNear(0.2)},
        {"IRR near total loss", Fn_IRR, {{-100, 1}}, {0}, IsNear(-0.99)},
        {"IRR of a huge gain", Fn_IRR, {{-1, 1e6}}, {0}, IsNear(999999)},
        {"IRR of no numbers is the guess", Fn_IRR, {{NAN, NAN}, {0.25}}, {0}, IsNear(0.25)},
        {"IRR of gains only", Fn_IRR, {{10, 20, 30}}, {0}, IsError(ERR_NUM)},
        {"MIRR", Fn_MIRR, {{-120, 39, 30, 21, 37, 46}, {0.1}, {0.12}}, {0}, IsNear(0.12609413036590514)},
        {"MIRR counts positions in the whole list", Fn_MIRR, {{-120, -10, 39, 30, 21, 37, 46}, {0.1}, {0.12}}, {0},
         IsNear(0.090669520819103525)},
        {"MIRR outlay between incomes", Fn_MIRR, {{-120, 39, -30, 21, 37, 46}, {0.1}, {0.12}}, {0},
         IsNear(0.038800406628738238)},
        {"MIRR without outlay", Fn_MIRR, {{0, 39, 30}, {0.1}, {0.12}}, {0}, IsError(ERR_DIV0)},
        {"XNPV", Fn_XNPV, {{0.09}, {-10, 2.75, 4.25, 3.25, 2.75}, {0, 60, 303, 411, 456}}, {1, 2},
         IsNear(2.0866476020315368)},
        {"XNPV drops fractions of days", Fn_XNPV,
         {{0.09}, {-10, 2.75, 4.25, 3.25, 2.75}, {39000.7, 39060.2, 39303.9, 39411, 39456.5}}, {1, 2},
         IsNear(2.0866476020315368)},
        {"XNPV one date", Fn_XNPV, {{0.09}, {-10}, {0}}, {1, 2}, IsError(ERR_NUM)},
        {"XNPV counts differ", Fn_XNPV, {{0.09}, {-10, 2, 3}, {0, 60}}, {1, 2}, IsError(ERR_NUM)},
        {"XNPV date before the first", Fn_XNPV, {{0.09}, {-10, 2, 3}, {100, 60, 200}}, {1, 2}, IsError(ERR_NUM)},
        {"XIRR", Fn_XIRR, {{-10, 2.75, 4.25, 3.25, 2.75}, {0, 60, 303, 411, 456}}, {0, 1}, IsNear(0.37336253351883153)},
        {"XIRR of gains only", Fn_XIRR, {{10, 2.75}, {0, 60}}, {0, 1}, IsError(ERR_NUM)},
        {"FVSCHEDULE", Fn_FVSCHEDULE, {{1}, {0.09, 0.11, 0.1}}, {1}, IsNear(1.09 * 1.11 * 1.1)},
        {"FVSCHEDULE skips blanks", Fn_FVSCHEDULE, {{100}, {0.09, NAN, 0.1}}, {1}, IsNear(100 * 1.09 * 1.1)},
        {"FVSCHEDULE of one rate", Fn_FVSCHEDULE, {{100}, {0.05}}, {}, IsNear(105)},
    };
    RunCashFlowCases(cases, sizeof cases / sizeof cases[0]);
}

// An error among the cash flows is passed on by NPV, MIRR and FVSCHEDULE, but IRR reports ERR_NUM
// whatever the error was.
TEST_F(FinancialAnnuities, CashFlowErrorsInTheValues)
{
    static const struct {
        const char* name;
        FunctionRoutine routine;
        int valuesSlot;
        int itemType;
        int expected;
    } cases[] = {
        {"IRR", Fn_IRR, 0, VAL_ERROR, ERR_NUM},
        {"MIRR", Fn_MIRR, 0, VAL_ERROR, ERR_DIV0},
        {"NPV", Fn_NPV, 1, VAL_ERROR, ERR_DIV0},
        {"FVSCHEDULE", Fn_FVSCHEDULE, 1, VAL_ERROR, ERR_DIV0},
        {"FVSCHEDULE with a text", Fn_FVSCHEDULE, 1, VAL_TEXT, ERR_VALUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CellValue args[30] = {};
        // Fills the leading slots with 0.1, a value that works as rate, guess or principal. The
        // slot under test is then overwritten with the array.
        for (int i = 0; i < 3; i++) {
            args[i].type = VAL_NUMBER;
            args[i].number = 0.1;
        }
        args[c.valuesSlot] = MakeArgValue(FlowArg({-70, 12, 15}));
        // Points into the array itself, so the middle element can be changed into something
        // FlowArg cannot produce.
        CellValue* item = &args[c.valuesSlot].array.items[1];
        if (c.itemType == VAL_TEXT) {
            // The text is duplicated on its own so that freeing the array can release it. The type
            // is switched afterwards, once the string exists.
            ASSERT_EQ(1, DupString(&item->text, L"abc"));
        } else {
            item->error = ERR_DIV0;
        }
        item->type = (uint16_t)c.itemType;
        CellValue result = {};
        EvalContext context = {};
        c.routine(args, &result, &context);
        // The array belongs to the test, so it is freed here. The expected result is a bare error
        // code and does not depend on the arguments still existing.
        FreeCellValue(&args[c.valuesSlot]);
        EXPECT_TRUE(ValueMatches(result, IsError((ErrorCode)c.expected)));
    }
}

// Makes allocations fail one at a time while each routine gathers its cash flows. The routine must
// then return its error code and leave no memory behind.
TEST_F(FinancialAnnuities, CashFlowListsThatCannotGrow)
{
    static const struct {
        const char* name;
        FunctionRoutine routine;
        int valuesSlot;
        // -1 marks a routine that takes no dates.
        int datesSlot;
        // The result expected after a failed allocation. IRR gives ERR_NUM, the others ERR_NA.
        int error;
    } cases[] = {
        {"NPV", Fn_NPV, 1, -1, ERR_NA},
        {"IRR", Fn_IRR, 0, -1, ERR_NUM},
        {"MIRR", Fn_MIRR, 0, -1, ERR_NA},
        {"XNPV", Fn_XNPV, 1, 2, ERR_NA},
        {"XIRR", Fn_XIRR, 0, 1, ERR_NA},
        {"FVSCHEDULE", Fn_FVSCHEDULE, 1, -1, ERR_NA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CellValue args[30];
        CellValue result;
        long start = 0;
        int failures = RunEachAllocationFailing({
            .prepare =
                [&] {
                    // Taken before the arguments are built, so that freeing them has to bring the
                    // count back to this value.
                    start = CountLiveBlocks();
                    // The check of the previous run freed the arguments, so every run starts from
                    // blank values.
                    for (CellValue& arg : args) arg = {};
                    for (int i = 0; i < 3; i++) {
                        args[i].type = VAL_NUMBER;
                        args[i].number = 0.1;
                    }
                    args[c.valuesSlot] = MakeArgValue(FlowArg({-70, 12, 15, 18, 21, 26}));
                    // Dates begin at the smallest value, because a date before the first would be
                    // an error of its own and hide the effect of the failed allocation.
                    if (c.datesSlot >= 0) args[c.datesSlot] = MakeArgValue(FlowArg({0, 31, 59, 90, 120, 151}));
                    result = {};
                },
            .act =
                [&] {
                    EvalContext context = {};
                    c.routine(args, &result, &context);
                },
            .check =
                [&](AllocationFailureRun& run) {
                    // Compared while the arguments still exist, so that a difference can only come
                    // from blocks the routine left behind.
                    EXPECT_EQ(run.heldBefore, CountLiveBlocks());
                    for (CellValue& arg : args) FreeCellValue(&arg);
                    run.expectedHeld = start;   // the arguments, made before the act, are freed
                    // In a run where no allocation failed the same arguments must give a number,
                    // which shows that the errors in the other runs come from the failures.
                    if (!run.failed) {
                        EXPECT_EQ(VAL_NUMBER, result.type);
                        return;
                    }
                    EXPECT_TRUE(ValueMatches(result, IsError((ErrorCode)c.error)));
                },
            .limit = 1000,
        });
        // Without this, a routine that made no allocation would pass without testing anything.
        EXPECT_GT(failures, 0) << "the list was built without allocating";
    }
}

class FinancialAnnuityFormulas : public FormulaTest {};

TEST_F(FinancialAnnuityFormulas, AnnuitiesInFormulas)
{
    // Two commas in a row leave an argument empty, as in PMT(...,100,,1), and it counts as 0.
    // Typed straight into NPV, the text "42" and TRUE are flows of 42 and 1, each taking its own
    // period. The date serials from 39083 lie 0, 60, 303, 411 and 456 days from the first, so XNPV
    // and XIRR match the direct calls, and 39539.9 loses its fraction.
    static const FormulaCase cases[] = {
        {L"=PMT(0.08/12,120,100)", IsNear(-1.2132759435535694)},
        {L"=PMT(0.08/12,120,100,,1)", IsNear(-1.2052410035300358)},
        {L"=PMT(0,12,1200)", IsNear(-100)},
        {L"=PV(0.08/12,240,5)", IsNear(-597.77145851188027)},
        {L"=PV(0.08/12,12*20,500,,0)", IsNear(-59777.14585118777)},
        {L"=PV(0,10,-100)", IsNear(1000)},
        {L"=FV(0.06/12,10,-2,-5,1)", IsNear(25.81403374060179)},
        {L"=IPMT(0.1/12,1,36,80)", IsNear(-0.66666666666666663)},
        {L"=IPMT(0.1/12,1,3*12,8000)", IsNear(-66.66666666666667)},
        {L"=PPMT(0.1/12,1,24,20)", IsNear(-0.75623186008366339)},
        {L"=PPMT(0.08,10,10,200000)", IsNear(-27598.05346242139)},
        {L"=NPER(0.01,-1,-10,100,1)", IsNear(59.673865674294625)},
        {L"=NPER(0,-100,1000)", IsNear(10)},
        {L"=RATE(48,-2,80)", IsNear(0.0077014724882020439)},
        {L"=RATE(360,-1000,150000)", IsNear(0.0058502533767596622)},
        {L"=CUMIPMT(0.09/12,30*12,125000,13,24,0)", IsNear(-11135.232130750841)},
        {L"=CUMPRINC(0.09/12,360,125000,13,24,0)", IsNear(-934.10712342089835)},
        {L"=CUMIPMT(0.09/12,360,125000,24,13,0)", IsError(ERR_NUM)},
        {L"=NPV(0.1,-10000,3000,4200,6800)", IsNear(1188.4434123352212)},
        {L"=NPV(0.08,8000,9200,10000,12000,14500)-40000", IsNear(1922.061554932363)},
        {L"=NPV(0.1,{-100,30},\"42\",TRUE)", IsNear(-100 / 1.1 + 30 / 1.21 + 42 / 1.331 + 1 / 1.4641)},
        {L"=IRR({-70,12,15,18,21,26})", IsNear(0.08663094803653161)},
        {L"=IRR({-70000,12000,15000,18000,21000})", IsNear(-0.02124484827341103)},
        {L"=MIRR({-120,39,30,21,37,46},0.1,0.12)", IsNear(0.12609413036590514)},
        {L"=MIRR({-120,-10,39,30,21,37,46},0.1,0.12)", IsNear(0.090669520819103525)},
        {L"=MIRR({1,2,3},0.1,0.12)", IsError(ERR_DIV0)},
        {L"=XNPV(0.09,{-10,2.75,4.25,3.25,2.75},{39083,39143,39386,39494,39539})", IsNear(2.0866476020315368)},
        {L"=XIRR({-10,2.75,4.25,3.25,2.75},{39083,39143,39386,39494,39539.9})", IsNear(0.37336253351883153)},
        {L"=XIRR({10,2.75},{39083,39143})", IsError(ERR_NUM)},
        {L"=EFFECT(0.0525,4.9)", IsNear(0.053542667370758058)},
        {L"=NOMINAL(0.053543,4)", IsNear(0.052500319868355863)},
        {L"=NOMINAL(0.053543,0.5)", IsError(ERR_NUM)},
        {L"=FVSCHEDULE(1,{0.09,0.11,0.1})", IsNear(1.09 * 1.11 * 1.1)},
    };
    RunFormulaCases(cases, {.text = FORMULA_TEXT_DATE_SERIALS, .context = FormulaTest::Context()});
}

TEST_F(FinancialAnnuityFormulas, CashFlowsFromCells)
{
    // Rows and columns count from 0, so row 0 and column 0 are A1 and the loop's last row, 360, is
    // A361.
    PutValue(SHEET1, 0, 0, NumberValue(-150000));  // A1:A361, a monthly mortgage
    for (int row = 1; row <= 360; row++) PutValue(SHEET1, row, 0, NumberValue(1000));
    PutValue(SHEET1, 0, 1, NumberValue(-70));  // B1:B3 holds an error
    PutValue(SHEET1, 1, 1, ErrorValue(ERR_DIV0));
    PutValue(SHEET1, 2, 1, NumberValue(15));
    PutValue(SHEET1, 0, 2, TextValue(L"x"));  // C1:C2 holds no number
    PutValue(SHEET1, 1, 2, TextValue(L"y"));
    PutValue(SHEET1, 0, 3, NumberValue(0.09));  // D1:D3 with D2 blank
    PutValue(SHEET1, 2, 3, NumberValue(0.1));
    PutValue(SHEET1, 0, 4, NumberValue(0.09));  // E1:E2 with a text
    PutValue(SHEET1, 1, 4, TextValue(L"abc"));
    // Cells are treated differently from typed arguments. Text in a range is skipped and takes up
    // no period, so NPV(0.1,C1:C2,A2) discounts A2 by one period only: 1000 / 1.1. IRR over text
    // alone has no flows and returns its guess, 0.1 by default. FVSCHEDULE skips the blank D2 but
    // rejects the text in E2 with ERR_VALUE.
    static const FormulaCase cases[] = {
        {L"=IRR(A1:A361)", IsNear(0.0058502533767596622)},
        {L"=IRR(C1:C2)", IsNear(0.1)},
        {L"=IRR(C1:C2,0.3)", IsNear(0.3)},
        {L"=IRR(B1:B3)", IsError(ERR_NUM)},
        {L"=NPV(0.1,B1:B3)", IsError(ERR_DIV0)},
        {L"=MIRR(B1:B3,0.1,0.1)", IsError(ERR_DIV0)},
        {L"=NPV(0.1,C1:C2,A2)", IsNear(1000 / 1.1)},
        {L"=FVSCHEDULE(1,D1:D3)", IsNear(1.09 * 1.1)},
        {L"=FVSCHEDULE(1,E1:E2)", IsError(ERR_VALUE)},
    };
    RunFormulaCases(cases, {.text = FORMULA_TEXT_DATE_SERIALS, .context = FormulaTest::Context()});
}

}  // namespace
