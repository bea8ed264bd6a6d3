// The annuity functions, cash flows, rate solvers and rate conversions, against
// values of the standard formulas (computed independently to 30 digits).
#include <vector>

#include "tests/common/test_support.h"
#include "tests/functions/financial_test_support.h"

namespace {

class FinancialAnnuities : public ModelTest {};

// An owned one-row array of numbers; NAN gives an empty element.
CellValue MakeNumberArray(const std::vector<double>& numbers)
{
    CellValue array = {};
    array.type = VAL_ARRAY;
    array.array.rows = 1;
    array.array.columns = (uint16_t)numbers.size();
    EXPECT_EQ(1, AllocZeroed(&array.array.items, numbers.size() * sizeof(CellValue)));
    for (size_t i = 0; i < numbers.size(); i++) {
        if (isnan(numbers[i])) continue;
        array.array.items[i].type = VAL_NUMBER;
        array.array.items[i].number = numbers[i];
    }
    return array;
}

// Runs the routine with the numbers in the given slots and arrays in others.
CellValue CallWithArrays(FunctionRoutine routine, std::initializer_list<std::vector<double>> slots,
                         std::initializer_list<int> arraySlots)
{
    CellValue args[30] = {};
    int slot = 0;
    for (const std::vector<double>& values : slots) {
        int isArray = 0;
        for (int a : arraySlots) isArray |= a == slot;
        if (isArray) {
            args[slot] = MakeNumberArray(values);
        } else if (!values.empty() && !isnan(values[0])) {
            args[slot].type = VAL_NUMBER;
            args[slot].number = values[0];
        }
        slot++;
    }
    CellValue result = {};
    EvalContext context = {};
    routine(args, &result, &context);
    for (CellValue& arg : args) FreeCellValue(&arg);
    return result;
}

TEST_F(FinancialAnnuities, AnnuityFunctionsFollowTheAnnuityEquation)
{
    static const FinancialCase cases[] = {
        {"PMT", Fn_PMT, {0.08 / 12, 120, 100}, -1.2132759435535694, NO_ERROR_EXPECTED},
        {"PMT in advance", Fn_PMT, {0.08 / 12, 120, 100, 0, 1}, -1.2052410035300358, NO_ERROR_EXPECTED},
        {"PMT type 2", Fn_PMT, {0.08 / 12, 120, 100, 50, 2}, -1.4670203111812703, NO_ERROR_EXPECTED},
        {"PMT fractional term", Fn_PMT, {0.08 / 12, 120.9, 100}, -1.2132759435535694, NO_ERROR_EXPECTED},
        {"PMT long term", Fn_PMT, {0.01, 2e9, 1000}, -10, NO_ERROR_EXPECTED},
        {"PV", Fn_PV, {0.08 / 12, 240, 5}, -597.77145851188027, NO_ERROR_EXPECTED},
        {"PV annuity", Fn_PV, {0.08 / 12, 240, 500, ABSENT, 0}, -59777.145851188019, NO_ERROR_EXPECTED},
        {"PV real term", Fn_PV, {0.05, 10.5, -100, 1000, 1}, 242.7342343650549, NO_ERROR_EXPECTED},
        {"FV", Fn_FV, {0.06 / 12, 10, -2, -5, 1}, 25.81403374060179, NO_ERROR_EXPECTED},
        {"FV negative rate", Fn_FV, {-0.02, 12, -100, 1000}, 291.69965759119981, NO_ERROR_EXPECTED},
        {"NPER", Fn_NPER, {0.01, -1, -10, 100, 1}, 59.673865674294625, NO_ERROR_EXPECTED},
        {"NPER to a target", Fn_NPER, {0.01, -100, -1000, 10000}, 60.082122853761724, NO_ERROR_EXPECTED},
        {"NPER that never pays off", Fn_NPER, {0.1, -100, 2000}, 0, ERR_NUM},
        {"PPMT", Fn_PPMT, {0.1 / 12, 1, 24, 20}, -0.75623186008366339, NO_ERROR_EXPECTED},
        {"PPMT last period", Fn_PPMT, {0.08, 10, 10, 200000}, -27598.053462421376, NO_ERROR_EXPECTED},
        {"IPMT", Fn_IPMT, {0.1 / 12, 1, 36, 80}, -0.66666666666666663, NO_ERROR_EXPECTED},
        {"IPMT in advance", Fn_IPMT, {0.1 / 12, 3, 36, 8000, 0, 1}, -61.328821818101829, NO_ERROR_EXPECTED},
        {"ISPMT", Fn_ISPMT, {0.1 / 12, 1, 36, 8000000}, -64814.814814814815, NO_ERROR_EXPECTED},
        {"ISPMT term 0", Fn_ISPMT, {0.1, 1, 0, 100}, 0, ERR_DIV0},
    };
    RunFinancialCases(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(FinancialAnnuities, ZeroRateTakesTheClosedForms)
{
    static const FinancialCase cases[] = {
        {"PV", Fn_PV, {0, 10, -100}, 1000, NO_ERROR_EXPECTED},
        {"PV real term", Fn_PV, {0, 2.5, -100, 50}, 200, NO_ERROR_EXPECTED},
        {"FV", Fn_FV, {0, 10, -100, -1000}, 2000, NO_ERROR_EXPECTED},
        {"PMT", Fn_PMT, {0, 12, 1200}, -100, NO_ERROR_EXPECTED},
        {"PMT with fv", Fn_PMT, {0, 12, 1200, 600, 1}, -150, NO_ERROR_EXPECTED},
        {"NPER", Fn_NPER, {0, -100, 1000}, 10, NO_ERROR_EXPECTED},
        {"IPMT", Fn_IPMT, {0, 3, 12, 1200}, 0, NO_ERROR_EXPECTED},
        {"PPMT", Fn_PPMT, {0, 3, 12, 1200}, -100, NO_ERROR_EXPECTED},
        {"CUMIPMT", Fn_CUMIPMT, {0, 12, 1200, 1, 12, 0}, 0, NO_ERROR_EXPECTED},
        {"CUMPRINC", Fn_CUMPRINC, {0, 12, 1200, 4, 6, 1}, -300, NO_ERROR_EXPECTED},
        // What has no finite value is an error, never a number.
        {"PMT without periods", Fn_PMT, {0, 0, 100}, 0, ERR_NUM},
        {"NPER without payments", Fn_NPER, {0, 0, 100}, 0, ERR_NUM},
        {"PMT rate making a zero denominator", Fn_PMT, {-2, 2, 100}, 0, ERR_NUM},
    };
    RunFinancialCases(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(FinancialAnnuities, CumulativeInterestAndPrincipal)
{
    const double rate = 0.09 / 12;
    static const FinancialCase cases[] = {
        {"CUMIPMT", Fn_CUMIPMT, {rate, 360, 125000, 13, 24, 0}, -11135.232130750843, NO_ERROR_EXPECTED},
        {"CUMPRINC", Fn_CUMPRINC, {rate, 360, 125000, 13, 24, 0}, -934.10712342089835, NO_ERROR_EXPECTED},
        {"CUMIPMT in advance", Fn_CUMIPMT, {rate, 360, 125000, 1, 1, 1}, -930.01281683984382, NO_ERROR_EXPECTED},
        {"CUMPRINC in advance", Fn_CUMPRINC, {rate, 360, 125000, 1, 12, 1}, -853.9963730434232, NO_ERROR_EXPECTED},
        {"CUMPRINC of the whole loan", Fn_CUMPRINC, {rate, 360, 125000, 1, 360, 0}, -125000, NO_ERROR_EXPECTED},
        {"CUMPRINC of a very long loan", Fn_CUMPRINC, {rate, 2e9, 125000, 1, 2e9, 0}, -125000, NO_ERROR_EXPECTED},
        {"CUMPRINC negative rate", Fn_CUMPRINC, {-0.01, 10, 1000, 1, 10, 0}, -1000, NO_ERROR_EXPECTED},
        {"start 0", Fn_CUMIPMT, {rate, 360, 125000, 0, 24, 0}, 0, ERR_NUM},
        {"start after end", Fn_CUMIPMT, {rate, 360, 125000, 24, 13, 0}, 0, ERR_NUM},
        {"end beyond the loan", Fn_CUMPRINC, {rate, 360, 125000, 13, 2e9, 0}, 0, ERR_NUM},
    };
    RunFinancialCases(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(FinancialAnnuities, RateSolvesLongLoansFromAnyGuess)
{
    static const FinancialCase cases[] = {
        {"mortgage", Fn_RATE, {360, -1000, 150000}, 0.0058502533767596622, NO_ERROR_EXPECTED},
        {"mortgage from a far guess", Fn_RATE, {360, -1000, 150000, 0, 0, 0.9}, 0.0058502533767596622,
         NO_ERROR_EXPECTED},
        {"mortgage from a negative guess", Fn_RATE, {360, -1000, 150000, 0, 0, -0.5}, 0.0058502533767596622,
         NO_ERROR_EXPECTED},
        {"four-year loan", Fn_RATE, {48, -2, 80}, 0.0077014724882020439, NO_ERROR_EXPECTED},
        {"growth to a target", Fn_RATE, {60, 0, -5000, 20000}, 0.02337389199677491, NO_ERROR_EXPECTED},
        {"payments in advance", Fn_RATE, {10, 100, 1000, -3000, 1}, 0.052180163443415334, NO_ERROR_EXPECTED},
        {"zero rate", Fn_RATE, {10, -100, 1000}, 0, NO_ERROR_EXPECTED},
        {"no solution", Fn_RATE, {10, 100, 1000}, 0, ERR_NUM},
        {"guess outside the rates", Fn_RATE, {360, -1000, 150000, 0, 0, -1}, 0, ERR_NUM},
    };
    RunFinancialCases(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(FinancialAnnuities, RateConversions)
{
    static const FinancialCase cases[] = {
        {"EFFECT", Fn_EFFECT, {0.0525, 4}, 0.053542667370758058, NO_ERROR_EXPECTED},
        {"EFFECT truncates periods", Fn_EFFECT, {0.0525, 4.9}, 0.053542667370758058, NO_ERROR_EXPECTED},
        {"EFFECT rate 0", Fn_EFFECT, {0, 4}, 0, ERR_NUM},
        {"EFFECT under one period", Fn_EFFECT, {0.05, 0.9}, 0, ERR_NUM},
        {"NOMINAL", Fn_NOMINAL, {0.053543, 4}, 0.052500319868355863, NO_ERROR_EXPECTED},
        {"NOMINAL keeps fractional periods", Fn_NOMINAL, {0.1, 2.5}, 0.097150295635211659, NO_ERROR_EXPECTED},
        {"NOMINAL half a period", Fn_NOMINAL, {0.1, 0.5}, 0, ERR_NUM},
        {"NOMINAL negative rate", Fn_NOMINAL, {-0.1, 4}, 0, ERR_NUM},
    };
    RunFinancialCases(cases, sizeof cases / sizeof cases[0]);
}

struct CashFlowCase {
    const char* name;
    FunctionRoutine routine;
    std::initializer_list<std::vector<double>> slots;
    std::initializer_list<int> arraySlots;
    double expected;
    int error;
};

void RunCashFlowCases(const CashFlowCase* cases, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        SCOPED_TRACE(cases[i].name);
        ExpectFinancialResult(CallWithArrays(cases[i].routine, cases[i].slots, cases[i].arraySlots),
                              cases[i].expected, cases[i].error);
    }
}

std::vector<double> MortgageFlows()
{
    std::vector<double> flows(361, 1000.0);
    flows[0] = -150000.0;
    return flows;
}

TEST_F(FinancialAnnuities, CashFlowFunctions)
{
    static const std::vector<double> mortgage = MortgageFlows();
    static const CashFlowCase cases[] = {
        {"NPV discounts the first value", Fn_NPV, {{0.1}, {-100, 30, 42, 68}}, {1}, 11.88443412335223,
         NO_ERROR_EXPECTED},
        {"NPV over several arguments", Fn_NPV, {{0.1}, {-10000}, {3000, 4200}, {6800}}, {2}, 1188.443412335223,
         NO_ERROR_EXPECTED},
        {"NPV of nothing", Fn_NPV, {{0.1}}, {}, 0, NO_ERROR_EXPECTED},
        {"IRR", Fn_IRR, {{-70, 12, 15, 18, 21, 26}}, {0}, 0.08663094803653161, NO_ERROR_EXPECTED},
        {"IRR negative", Fn_IRR, {{-70000, 12000, 15000, 18000, 21000}}, {0}, -0.021244848273410992,
         NO_ERROR_EXPECTED},
        {"IRR mortgage", Fn_IRR, {mortgage}, {0}, 0.0058502533767596622, NO_ERROR_EXPECTED},
        {"IRR picks the root near a low guess", Fn_IRR, {{-100, 230, -132}, {0.05}}, {0}, 0.1, NO_ERROR_EXPECTED},
        {"IRR picks the root near a high guess", Fn_IRR, {{-100, 230, -132}, {0.3}}, {0}, 0.2, NO_ERROR_EXPECTED},
        {"IRR near total loss", Fn_IRR, {{-100, 1}}, {0}, -0.99, NO_ERROR_EXPECTED},
        {"IRR of a huge gain", Fn_IRR, {{-1, 1e6}}, {0}, 999999, NO_ERROR_EXPECTED},
        {"IRR of no numbers is the guess", Fn_IRR, {{NAN, NAN}, {0.25}}, {0}, 0.25, NO_ERROR_EXPECTED},
        {"IRR of gains only", Fn_IRR, {{10, 20, 30}}, {0}, 0, ERR_NUM},
        {"MIRR", Fn_MIRR, {{-120, 39, 30, 21, 37, 46}, {0.1}, {0.12}}, {0}, 0.12609413036590514, NO_ERROR_EXPECTED},
        {"MIRR counts positions in the whole list", Fn_MIRR, {{-120, -10, 39, 30, 21, 37, 46}, {0.1}, {0.12}}, {0},
         0.090669520819103525, NO_ERROR_EXPECTED},
        {"MIRR outlay between incomes", Fn_MIRR, {{-120, 39, -30, 21, 37, 46}, {0.1}, {0.12}}, {0},
         0.038800406628738238, NO_ERROR_EXPECTED},
        {"MIRR without outlay", Fn_MIRR, {{0, 39, 30}, {0.1}, {0.12}}, {0}, 0, ERR_DIV0},
        {"XNPV", Fn_XNPV, {{0.09}, {-10, 2.75, 4.25, 3.25, 2.75}, {0, 60, 303, 411, 456}}, {1, 2},
         2.0866476020315368, NO_ERROR_EXPECTED},
        {"XNPV drops fractions of days", Fn_XNPV,
         {{0.09}, {-10, 2.75, 4.25, 3.25, 2.75}, {39000.7, 39060.2, 39303.9, 39411, 39456.5}}, {1, 2},
         2.0866476020315368, NO_ERROR_EXPECTED},
        {"XNPV one date", Fn_XNPV, {{0.09}, {-10}, {0}}, {1, 2}, 0, ERR_NUM},
        {"XNPV counts differ", Fn_XNPV, {{0.09}, {-10, 2, 3}, {0, 60}}, {1, 2}, 0, ERR_NUM},
        {"XNPV date before the first", Fn_XNPV, {{0.09}, {-10, 2, 3}, {100, 60, 200}}, {1, 2}, 0, ERR_NUM},
        {"XIRR", Fn_XIRR, {{-10, 2.75, 4.25, 3.25, 2.75}, {0, 60, 303, 411, 456}}, {0, 1}, 0.37336253351883153,
         NO_ERROR_EXPECTED},
        {"XIRR of gains only", Fn_XIRR, {{10, 2.75}, {0, 60}}, {0, 1}, 0, ERR_NUM},
        {"FVSCHEDULE", Fn_FVSCHEDULE, {{1}, {0.09, 0.11, 0.1}}, {1}, 1.09 * 1.11 * 1.1, NO_ERROR_EXPECTED},
        {"FVSCHEDULE skips blanks", Fn_FVSCHEDULE, {{100}, {0.09, NAN, 0.1}}, {1}, 100 * 1.09 * 1.1,
         NO_ERROR_EXPECTED},
        {"FVSCHEDULE of one rate", Fn_FVSCHEDULE, {{100}, {0.05}}, {}, 105, NO_ERROR_EXPECTED},
    };
    RunCashFlowCases(cases, sizeof cases / sizeof cases[0]);
}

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
        for (int i = 0; i < 3; i++) {
            args[i].type = VAL_NUMBER;
            args[i].number = 0.1;
        }
        args[c.valuesSlot] = MakeNumberArray({-70, 12, 15});
        CellValue* item = &args[c.valuesSlot].array.items[1];
        if (c.itemType == VAL_TEXT) {
            ASSERT_EQ(1, DupString(&item->text, L"abc"));
        } else {
            item->error = ERR_DIV0;
        }
        item->type = (uint16_t)c.itemType;
        CellValue result = {};
        EvalContext context = {};
        c.routine(args, &result, &context);
        FreeCellValue(&args[c.valuesSlot]);
        ExpectFinancialResult(result, 0, c.expected);
    }
}

TEST_F(FinancialAnnuities, CashFlowListsThatCannotGrow)
{
    static const struct {
        const char* name;
        FunctionRoutine routine;
        int valuesSlot;
        int datesSlot;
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
        for (int failAt = 1;; failAt++) {
            SCOPED_TRACE(testing::Message() << c.name << " failing allocation " << failAt);
            CellValue args[30] = {};
            for (int i = 0; i < 3; i++) {
                args[i].type = VAL_NUMBER;
                args[i].number = 0.1;
            }
            args[c.valuesSlot] = MakeNumberArray({-70, 12, 15, 18, 21, 26});
            if (c.datesSlot >= 0) args[c.datesSlot] = MakeNumberArray({0, 31, 59, 90, 120, 151});
            long blocks = CountLiveBlocks();
            ClearMessageBoxes();
            SetAllocationFailure(failAt);
            CellValue result = {};
            EvalContext context = {};
            c.routine(args, &result, &context);
            SetAllocationFailure(0);
            int boxes = CountMessageBoxes(L"메모리 부족");
            EXPECT_EQ(blocks, CountLiveBlocks());
            for (CellValue& arg : args) FreeCellValue(&arg);
            if (boxes == 0) {
                EXPECT_EQ(VAL_NUMBER, result.type);
                EXPECT_GT(failAt, 1) << "the list was built without allocating";
                break;
            }
            EXPECT_EQ(1, boxes);
            ExpectFinancialResult(result, 0, c.error);
        }
    }
}

class FinancialAnnuityFormulas : public FormulaTest {};

TEST_F(FinancialAnnuityFormulas, AnnuitiesInFormulas)
{
    static const FinancialFormulaCase cases[] = {
        {L"=PMT(0.08/12,120,100)", -1.2132759435535694, NO_ERROR_EXPECTED},
        {L"=PMT(0.08/12,120,100,,1)", -1.2052410035300358, NO_ERROR_EXPECTED},
        {L"=PMT(0,12,1200)", -100, NO_ERROR_EXPECTED},
        {L"=PV(0.08/12,240,5)", -597.77145851188027, NO_ERROR_EXPECTED},
        {L"=PV(0.08/12,12*20,500,,0)", -59777.14585118777, NO_ERROR_EXPECTED},
        {L"=PV(0,10,-100)", 1000, NO_ERROR_EXPECTED},
        {L"=FV(0.06/12,10,-2,-5,1)", 25.81403374060179, NO_ERROR_EXPECTED},
        {L"=IPMT(0.1/12,1,36,80)", -0.66666666666666663, NO_ERROR_EXPECTED},
        {L"=IPMT(0.1/12,1,3*12,8000)", -66.66666666666667, NO_ERROR_EXPECTED},
        {L"=PPMT(0.1/12,1,24,20)", -0.75623186008366339, NO_ERROR_EXPECTED},
        {L"=PPMT(0.08,10,10,200000)", -27598.05346242139, NO_ERROR_EXPECTED},
        {L"=NPER(0.01,-1,-10,100,1)", 59.673865674294625, NO_ERROR_EXPECTED},
        {L"=NPER(0,-100,1000)", 10, NO_ERROR_EXPECTED},
        {L"=RATE(48,-2,80)", 0.0077014724882020439, NO_ERROR_EXPECTED},
        {L"=RATE(360,-1000,150000)", 0.0058502533767596622, NO_ERROR_EXPECTED},
        {L"=CUMIPMT(0.09/12,30*12,125000,13,24,0)", -11135.232130750841, NO_ERROR_EXPECTED},
        {L"=CUMPRINC(0.09/12,360,125000,13,24,0)", -934.10712342089835, NO_ERROR_EXPECTED},
        {L"=CUMIPMT(0.09/12,360,125000,24,13,0)", 0, ERR_NUM},
        {L"=NPV(0.1,-10000,3000,4200,6800)", 1188.4434123352212, NO_ERROR_EXPECTED},
        {L"=NPV(0.08,8000,9200,10000,12000,14500)-40000", 1922.061554932363, NO_ERROR_EXPECTED},
        {L"=NPV(0.1,{-100,30},\"42\",TRUE)", -100 / 1.1 + 30 / 1.21 + 42 / 1.331 + 1 / 1.4641, NO_ERROR_EXPECTED},
        {L"=IRR({-70,12,15,18,21,26})", 0.08663094803653161, NO_ERROR_EXPECTED},
        {L"=IRR({-70000,12000,15000,18000,21000})", -0.02124484827341103, NO_ERROR_EXPECTED},
        {L"=MIRR({-120,39,30,21,37,46},0.1,0.12)", 0.12609413036590514, NO_ERROR_EXPECTED},
        {L"=MIRR({-120,-10,39,30,21,37,46},0.1,0.12)", 0.090669520819103525, NO_ERROR_EXPECTED},
        {L"=MIRR({1,2,3},0.1,0.12)", 0, ERR_DIV0},
        {L"=XNPV(0.09,{-10,2.75,4.25,3.25,2.75},{39083,39143,39386,39494,39539})", 2.0866476020315368,
         NO_ERROR_EXPECTED},
        {L"=XIRR({-10,2.75,4.25,3.25,2.75},{39083,39143,39386,39494,39539.9})", 0.37336253351883153,
         NO_ERROR_EXPECTED},
        {L"=XIRR({10,2.75},{39083,39143})", 0, ERR_NUM},
        {L"=EFFECT(0.0525,4.9)", 0.053542667370758058, NO_ERROR_EXPECTED},
        {L"=NOMINAL(0.053543,4)", 0.052500319868355863, NO_ERROR_EXPECTED},
        {L"=NOMINAL(0.053543,0.5)", 0, ERR_NUM},
        {L"=FVSCHEDULE(1,{0.09,0.11,0.1})", 1.09 * 1.11 * 1.1, NO_ERROR_EXPECTED},
    };
    RunFinancialFormulas(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(FinancialAnnuityFormulas, CashFlowsFromCells)
{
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
    static const FinancialFormulaCase cases[] = {
        {L"=IRR(A1:A361)", 0.0058502533767596622, NO_ERROR_EXPECTED},
        {L"=IRR(C1:C2)", 0.1, NO_ERROR_EXPECTED},
        {L"=IRR(C1:C2,0.3)", 0.3, NO_ERROR_EXPECTED},
        {L"=IRR(B1:B3)", 0, ERR_NUM},
        {L"=NPV(0.1,B1:B3)", 0, ERR_DIV0},
        {L"=MIRR(B1:B3,0.1,0.1)", 0, ERR_DIV0},
        {L"=NPV(0.1,C1:C2,A2)", 1000 / 1.1, NO_ERROR_EXPECTED},
        {L"=FVSCHEDULE(1,D1:D3)", 1.09 * 1.1, NO_ERROR_EXPECTED},
        {L"=FVSCHEDULE(1,E1:E2)", 0, ERR_VALUE},
    };
    RunFinancialFormulas(cases, sizeof cases / sizeof cases[0]);
}

}  // namespace
