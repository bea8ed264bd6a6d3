// Least squares: LINEST and LOGEST with and without a constant and with
// statistics, TREND and GROWTH with new x values, and the paired measures.
#include "tests/functions/statistics_test_support.h"

class RegressionTest : public StatisticsTest {};

static const StatExpect NotAvailable = Err(ERR_NA);

TEST_F(RegressionTest, LinestCoefficientsAndStatistics)
{
    struct Case {
        const char* label;
        std::vector<StatArg> args;
        int rows, columns;
        std::vector<StatExpect> items;
    };
    const StatArg y = Row({2.1, 3.9, 6.2, 7.8, 10.1});
    const StatArg x1 = Row({1, 2, 3, 4, 5});
    const StatArg x12 = Numbers(2, 5, {1, 2, 3, 4, 5, 2, 1, 4, 3, 6});
    static const std::vector<Case> cases = {
        {"line", {Col({1, 3, 5}), Col({1, 2, 3})}, 1, 2, {Num(2), Num(-1)}},
        {"no constant", {Col({1, 3, 5}), Col({1, 2, 3}), L(0)}, 1, 2, {Num(22.0 / 14), Num(0)}},
        {"xs omitted", {Row({4, 6, 8})}, 1, 2, {Num(2), Num(2)}},
        {"block", {Numbers(2, 2, {3, 5, 7, 9}), Numbers(2, 2, {1, 2, 3, 4})}, 1, 2, {Num(2), Num(1)}},
        {"one variable",
         {y, x1, L(1), L(1)},
         5,
         2,
         {Num(1.99), Num(0.050000000000000222), Num(0.059721576223896419), Num(0.19807406022327449),
          Num(0.99730532890097713), Num(0.18885620632287068), Num(1110.3084112149521), Num(3),
          Num(39.600999999999996), Num(0.1070000000000001)}},
        {"two variables",
         {y, x12, L(1), L(1)},
         5,
         3,
         {Num(0.14166666666666672), Num(1.8483333333333332), Num(0.021666666666666878), Num(0.033333333333333381),
          Num(0.04055175020198819), Num(0.07688375063113875), Num(0.99973137235149928), Num(0.073029674334022254),
          NotAvailable, Num(3721.6249999999889), Num(2), NotAvailable, Num(39.69733333333333),
          Num(0.010666666666666697), NotAvailable}},
        // The same fit with x far from zero: a column of ones beside x near 1e8
        // would leave the normal equations almost singular.
        {"far from zero",
         {y, Row({1e8 + 1, 1e8 + 2, 1e8 + 3, 1e8 + 4, 1e8 + 5}), L(1), L(1)},
         5,
         2,
         {Num(1.99), Num(-198999999.94999999), Num(0.059721576223896419), Num(5972157.8015543712),
          Num(0.99730532890097713), Num(0.18885620632287068), Num(1110.3084112149521), Num(3),
          Num(39.600999999999996), Num(0.1070000000000001)}},
        {"no constant with statistics",
         {y, x1, L(0), L(1)},
         5,
         2,
         {Num(2.0036363636363636), Num(0), Num(0.022286637585693218), NotAvailable, Num(0.99724809289632499),
          Num(0.16528212794546738), Num(1449.5374376039916), Num(4), Num(39.598727272727269),
          Num(0.10927272727272739)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CellValue r = CallStatistic(L"LINEST", c.args);
        ExpectStatArray(r, c.rows, c.columns, c.items, 1e-9);
        FreeCellValue(&r);
    }
    // Two points and two coefficients leave no degree of freedom: the spread
    // and what rests on it are not finite.
    CellValue r = CallStatistic(L"LINEST", {Col({1, 3}), Col({1, 2}), L(1), L(1)});
    ASSERT_EQ(VAL_ARRAY, r.type);
    for (int i : {2, 3, 5, 6}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(VAL_ERROR, r.array.items[i].type);
        EXPECT_EQ(ERR_NUM, r.array.items[i].error);
    }
    ExpectStatValue(r.array.items[7], Num(0), 0);
    FreeCellValue(&r);
}

TEST_F(RegressionTest, LogestIsTheFitOfTheLogarithms)
{
    CellValue r = CallStatistic(L"LOGEST", {Col({2, 4, 8}), Col({1, 2, 3})});
    ExpectStatArray(r, 1, 2, {Num(2), Num(1)}, 1e-12);
    FreeCellValue(&r);
    r = CallStatistic(L"LOGEST", {Col({2, 4, 8}), Col({1, 2, 3}), L(0), L(1)});
    ASSERT_EQ(VAL_ARRAY, r.type);
    EXPECT_EQ(1, r.array.items[1].number);  // no constant: 1 in its place
    EXPECT_EQ(VAL_ERROR, r.array.items[3].type);
    FreeCellValue(&r);
}

TEST_F(RegressionTest, FitErrors)
{
    static const std::vector<StatCase> cases = {
        {L"LINEST", {Col({1, 2, 3}), Col({1, 2})}, Err(ERR_REF)},
        {L"LINEST", {Row({1, 2, 3}), Row({1, 2})}, Err(ERR_REF)},
        {L"LINEST", {Numbers(2, 2, {1, 2, 3, 4}), Row({1, 2, 3, 4})}, Err(ERR_REF)},
        {L"LINEST", {N(4)}, Err(ERR_NUM)},
        {L"LINEST", {A(3, 1, {N(1), S(L"x"), N(3)})}, Err(ERR_VALUE)},
        {L"LINEST", {Col({1, 2, 4}), Numbers(3, 2, {1, 1, 2, 2, 3, 3})}, Err(ERR_NA)},  // two equal columns
        {L"LOGEST", {Col({1, -2, 4})}, Err(ERR_NUM)},
        {L"TREND", {Col({1, 2, 3}), Col({5, 5, 5})}, Err(ERR_DIV0)},
        {L"TREND", {Col({1, 2, 3}), Col({1, 2})}, Err(ERR_REF)},
        {L"TREND", {Col({1, 2, 3}), Omit(), Row({4, 5})}, Err(ERR_REF)},
        {L"TREND", {Row({1, 2, 3}), Row({1, 2, 3}), Numbers(2, 1, {1, 2})}, Err(ERR_REF)},
        {L"GROWTH", {N(5)}, Err(ERR_NUM)},
        {L"GROWTH", {N(5), Row({1, 2})}, Err(ERR_REF)},
        {L"GROWTH", {Col({1, 0, 4})}, Err(ERR_NUM)},
        {L"TREND", {Col({1, 2, 3}), A(3, 1, {N(1), L(1), N(3)})}, Err(ERR_VALUE)},
    };
    RunStatCases(cases, 0);
}

TEST_F(RegressionTest, TrendAndGrowthPredictAtNewValues)
{
    struct Case {
        const char* label;
        const wchar_t* name;
        std::vector<StatArg> args;
        int rows, columns;
        std::vector<StatExpect> items;
    };
    static const std::vector<Case> cases = {
        {"known ys only", L"TREND", {Col({1, 2, 3})}, 3, 1, {Num(1), Num(2), Num(3)}},
        {"new x", L"TREND", {Col({1, 2, 3}), Omit(), N(4)}, 1, 1, {Num(4)}},
        {"no constant", L"TREND", {Col({2, 4, 7}), Col({1, 2, 3}), Col({10}), L(0)}, 1, 1, {Num(310.0 / 14)}},
        // Each x column is a line of its own: y = 2x + 1 against the first, y = -x + 11 against the second.
        {"column per fit", L"TREND", {Col({3, 5, 7}), Numbers(3, 2, {1, 8, 2, 6, 3, 4}), Numbers(2, 2, {4, 2, 0, 10})},
         2, 2, {Num(9), Num(9), Num(1), Num(1)}},
        {"row per fit", L"TREND", {Row({3, 5, 7}), Numbers(2, 3, {1, 2, 3, 8, 6, 4}), Numbers(2, 2, {4, 0, 2, 10})},
         2, 2, {Num(9), Num(1), Num(9), Num(1)}},
        {"block", L"TREND", {Numbers(2, 2, {3, 5, 7, 9}), Numbers(2, 2, {1, 2, 3, 4}), Row({5, 6, 7})}, 1, 3,
         {Num(11), Num(13), Num(15)}},
        {"single y", L"GROWTH", {N(5), Omit(), N(2), L(0)}, 1, 1, {Num(25)}},
        {"growth", L"GROWTH", {Row({33100, 47300, 69000, 102000, 150000, 220000}), Row({11, 12, 13, 14, 15, 16}), N(17)},
         1, 1, {Num(320196.71836347318)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CellValue r = CallStatistic(c.name, c.args);
        ExpectStatArray(r, c.rows, c.columns, c.items, 1e-12);
        FreeCellValue(&r);
    }
}

TEST_F(RegressionTest, PairedMeasures)
{
    const StatArg ys = Row({2, 3, 9, 1, 8, 7, 5}), xs = Row({6, 5, 11, 7, 5, 4, 4});
    // The same pairs far from zero: sums about the means keep every digit.
    const StatArg farYs = Row({1e9 + 2, 1e9 + 3, 1e9 + 9, 1e9 + 1, 1e9 + 8, 1e9 + 7, 1e9 + 5});
    const StatArg farXs = Row({1e9 + 6, 1e9 + 5, 1e9 + 11, 1e9 + 7, 1e9 + 5, 1e9 + 4, 1e9 + 4});
    static const std::vector<StatCase> cases = {
        {L"SLOPE", {ys, xs}, Num(0.30555555555555556)},
        {L"SLOPE", {farYs, farXs}, Num(0.30555555555555556)},
        {L"INTERCEPT", {ys, xs}, Num(3.1666666666666667)},
        {L"FORECAST", {N(8), ys, xs}, Num(5.6111111111111111)},
        {L"FORECAST", {N(1e9 + 8), farYs, farXs}, Num(1e9 + 5.6111111111111111)},
        {L"STEYX", {ys, xs}, Num(3.3057189502100413)},
        {L"STEYX", {farYs, farXs}, Num(3.3057189502100413)},
        {L"PEARSON", {ys, xs}, Num(0.24072846024282469)},
        {L"PEARSON", {farYs, farXs}, Num(0.24072846024282469)},
        {L"CORREL", {xs, ys}, Num(0.24072846024282469)},
        {L"RSQ", {ys, xs}, Num(0.057950191570881226)},
        {L"COVAR", {ys, xs}, Num(1.5714285714285714)},
        {L"COVAR", {Row({1, 2, 3}), Row({1, 2, 3})}, Num(2.0 / 3)},
        {L"CORREL", {Row({1, 2, 4}), Row({1, 2, 4})}, Num(1)},
        {L"PEARSON", {Row({1, 2, 4}), Col({1, 2, 4})}, Num(1)},  // shapes may differ
        // A text drops its pair only.
        {L"SLOPE", {A(1, 4, {N(1), N(3), S(L"x"), N(5)}), Row({1, 2, 100, 3})}, Num(2)},
        {L"SLOPE", {Row({1, 2}), Row({1, 2, 3})}, Err(ERR_NA)},
        {L"SLOPE", {Row({1}), Row({1})}, Err(ERR_DIV0)},
        {L"SLOPE", {Row({1, 2}), Row({3, 3})}, Err(ERR_DIV0)},
        {L"INTERCEPT", {Row({1, 2}), Row({3, 3})}, Err(ERR_DIV0)},
        {L"STEYX", {Row({1, 2}), Row({3, 4})}, Err(ERR_DIV0)},
        {L"PEARSON", {Row({1, 1, 1}), Row({1, 2, 3})}, Err(ERR_DIV0)},
        {L"COVAR", {A(1, 1, {S(L"a")}), Row({1})}, Err(ERR_DIV0)},
        {L"SLOPE", {A(1, 2, {N(1), E(ERR_REF)}), A(1, 2, {E(ERR_NUM), N(2)})}, Err(ERR_NUM)},
        {L"SLOPE", {A(1, 2, {E(ERR_REF), N(1)}), A(1, 2, {E(ERR_NUM), N(2)})}, Err(ERR_REF)},
    };
    RunStatCases(cases, 1e-12);
}

class RegressionSheetTest : public StatisticsSheetTest {};

TEST_F(RegressionSheetTest, RangesOfCells)
{
    PutColumn(0, 0, {N(1), N(3), N(5)});
    PutColumn(0, 1, {N(1), N(2), N(3)});
    PutColumn(0, 2, {N(1), Omit(), N(5)});
    CellValue r = CallStatistic(L"LINEST", {Area(0, 0, 2, 0), Area(0, 1, 2, 1)});
    ExpectStatArray(r, 1, 2, {Num(2), Num(-1)}, 1e-12);
    FreeCellValue(&r);
    static const std::vector<StatCase> cases = {
        {L"LINEST", {Area(0, 2, 2, 2), Area(0, 1, 2, 1)}, Err(ERR_VALUE)},  // an empty cell
        {L"SLOPE", {Area(0, 0, 2, 0), Area(0, 1, 2, 1)}, Num(2)},
        {L"SLOPE", {Area(0, 0, 65535, 0), Area(0, 1, 65535, 1)}, Num(2)},
        {L"SLOPE", {Area(0, 2, 2, 2), Area(0, 1, 2, 1)}, Num(2)},  // the pair with the empty cell is dropped
        {L"CORREL", {Area(0, 0, 2, 0), Area(0, 1, 1, 1)}, Err(ERR_NA)},
    };
    RunStatCases(cases, 1e-12);
}

TEST_F(RegressionTest, FormulasThroughTheInterpreter)
{
    static const std::vector<FormulaCase> cases = {
        {L"=SLOPE({2,3,9,1,8,7,5},{6,5,11,7,5,4,4})", Num(0.3055555555555556)},
        {L"=GROWTH({33100,47300,69000,102000,150000,220000},{11,12,13,14,15,16},17)", Num(320196.7183634738)},
        {L"=LINEST({1,3,5},{1,2,3})", Num(2)},
        {L"=TREND({1;2;3},,4)", Num(4)},
        {L"=GROWTH(5,,2,FALSE)", Num(25)},
        {L"=GROWTH(5)", Err(ERR_NUM)},
        {L"=COVAR({1,2,3},{1,2,3})", Num(2.0 / 3)},
        {L"=CORREL({1,2,4},{1,2,4})", Num(1)},
        {L"=FORECAST(8,{2,3,9,1,8,7,5},{6,5,11,7,5,4,4})", Num(5.6111111111111111)},
        {L"=SLOPE({1},{1})", Err(ERR_DIV0)},
    };
    RunFormulaCases(cases, 1e-12);
    CellValue fit = EvaluateStatFormula(L"=LINEST({1,3,5},{1,2,3},TRUE,TRUE)");
    ASSERT_EQ(VAL_ARRAY, fit.type);
    EXPECT_EQ(5, fit.array.rows);
    EXPECT_EQ(2, fit.array.columns);
    FreeCellValue(&fit);
}
