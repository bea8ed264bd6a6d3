// Least squares: LINEST and LOGEST with and without a constant and with
// statistics, TREND and GROWTH with new x values, and the paired measures.
#include "functions/statistics.h"
#include "tests/common/routine_support.h"

namespace {

// Each test runs a table of argument lists through CallCatalogueRoutine or a table runner and
// compares the result with figures worked out beforehand. A routine that returns an array hands
// over memory, so these tests match it first and then release it with FreeCellValue. The tables
// cover coefficients, fit statistics, predictions, paired measures and the error each bad input
// gives. Two further tests feed the same routines from sheet cells and from formula text, which
// also exercises what happens before the call.
class RegressionTest : public ModelTest {};

// Fills the places of the statistics block that have no figure: columns past the second in its
// last three rows, and the error of a constant that was not fitted.
const ValueExpect NotAvailable = IsError(ERR_NA);

TEST_F(RegressionTest, LinestCoefficientsAndStatistics)
{
    // Expected shape and contents of one array result; items run row by row, so item i stands at
    // row i / columns, column i % columns.
    struct Case {
        const char* label;
        std::vector<RoutineArg> args;
        int rows, columns;
        std::vector<ValueExpect> items;
    };
    const RoutineArg y = RowArg({2.1, 3.9, 6.2, 7.8, 10.1});
    const RoutineArg x1 = RowArg({1, 2, 3, 4, 5});
    // Two rows of five, so with y as a row each row is one variable: the first repeats x1, the
    // second is 2, 1, 4, 3, 6.
    const RoutineArg x12 = NumbersArg(2, 5, {1, 2, 3, 4, 5, 2, 1, 4, 3, 6});
    // Coefficients come with the last variable first and the constant at the end: in "two
    // variables" 0.1417 belongs to the second row of x12 and 1.8483 to the first. Without a
    // constant the slope is sum(xy) / sum(xx), here (1 + 6 + 15) / 14. Omitted xs count 1, 2, 3,
    // so 4, 6, 8 gives 2x + 2. The statistics rows hold standard errors, then r2 and the spread, F
    // and the degrees of freedom, and the regression and residual sums. Even without a constant
    // those two sums add up to 39.708, the total about the mean of y.
    static const std::vector<Case> cases = {
        {"line", {ColumnArg({1, 3, 5}), ColumnArg({1, 2, 3})}, 1, 2, {IsNumber(2), IsNumber(-1)}},
        {"no constant",
         {ColumnArg({1, 3, 5}), ColumnArg({1, 2, 3}), BoolArg(0)},
         1,
         2,
         {IsNumber(22.0 / 14), IsNumber(0)}},
        {"xs omitted", {RowArg({4, 6, 8})}, 1, 2, {IsNumber(2), IsNumber(2)}},
        {"block", {NumbersArg(2, 2, {3, 5, 7, 9}), NumbersArg(2, 2, {1, 2, 3, 4})}, 1, 2, {IsNumber(2), IsNumber(1)}},
        {"one variable",
         {y, x1, BoolArg(1), BoolArg(1)},
         5,
         2,
         {IsNumber(1.99), IsNumber(0.050000000000000222), IsNumber(0.059721576223896419), IsNumber(0.19807406022327449),
          IsNumber(0.99730532890097713), IsNumber(0.18885620632287068), IsNumber(1110.3084112149521), IsNumber(3),
          IsNumber(39.600999999999996), IsNumber(0.1070000000000001)}},
        {"two variables",
         {y, x12, BoolArg(1), BoolArg(1)},
         5,
         3,
         {IsNumber(0.14166666666666672), IsNumber(1.8483333333333332), IsNumber(0.021666666666666878),
          IsNumber(0.033333333333333381), IsNumber(0.04055175020198819), IsNumber(0.07688375063113875),
          IsNumber(0.99973137235149928), IsNumber(0.073029674334022254), NotAvailable, IsNumber(3721.6249999999889),
          IsNumber(2), NotAvailable, IsNumber(39.69733333333333), IsNumber(0.010666666666666697), NotAvailable}},
        // The same fit with x far from zero: a column of ones beside x near 1e8
        // would leave the normal equations almost singular.
        {"far from zero",
         {y, RowArg({1e8 + 1, 1e8 + 2, 1e8 + 3, 1e8 + 4, 1e8 + 5}), BoolArg(1), BoolArg(1)},
         5,
         2,
         {IsNumber(1.99), IsNumber(-198999999.94999999), IsNumber(0.059721576223896419), IsNumber(5972157.8015543712),
          IsNumber(0.99730532890097713), IsNumber(0.18885620632287068), IsNumber(1110.3084112149521), IsNumber(3),
          IsNumber(39.600999999999996), IsNumber(0.1070000000000001)}},
        {"no constant with statistics",
         {y, x1, BoolArg(0), BoolArg(1)},
         5,
         2,
         {IsNumber(2.0036363636363636), IsNumber(0), IsNumber(0.022286637585693218), NotAvailable,
          IsNumber(0.99724809289632499), IsNumber(0.16528212794546738), IsNumber(1449.5374376039916), IsNumber(4),
          IsNumber(39.598727272727269), IsNumber(0.10927272727272739)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CellValue r = CallCatalogueRoutine(L"LINEST", c.args);
        EXPECT_TRUE(ArrayMatches(r, c.rows, c.columns, c.items, 1e-9));
        // The EXPECT above does not leave the loop, so a mismatch still releases the array.
        FreeCellValue(&r);
    }
    // Two points and two coefficients leave no degree of freedom: the spread
    // and what rests on it are not finite.
    CellValue r = CallCatalogueRoutine(L"LINEST", {ColumnArg({1, 3}), ColumnArg({1, 2}), BoolArg(1), BoolArg(1)});
    // The items are read by index below, which is valid only for an array, so another kind of
    // result ends the test here.
    ASSERT_EQ(VAL_ARRAY, r.type);
    // In the 5 by 2 block, 2 and 3 are the standard errors, 5 is the spread of y and 6 is F; all
    // of them divide by the degrees of freedom or by a residual that is zero.
    for (int i : {2, 3, 5, 6}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(VAL_ERROR, r.array.items[i].type);
        EXPECT_EQ(ERR_NUM, r.array.items[i].error);
    }
    // Item 7 is row 3, column 1, the degrees of freedom: 2 points less 2 coefficients.
    EXPECT_TRUE(ValueMatches(r.array.items[7], IsNumber(0), 0));
    FreeCellValue(&r);
}

TEST_F(RegressionTest, LogestIsTheFitOfTheLogarithms)
{
    // The ys are 1 * 2^x, so their logarithms lie on a straight line; raising e to the fitted
    // slope and constant gives back 2 and 1.
    CellValue r = CallCatalogueRoutine(L"LOGEST", {ColumnArg({2, 4, 8}), ColumnArg({1, 2, 3})});
    EXPECT_TRUE(ArrayMatches(r, 1, 2, {IsNumber(2), IsNumber(1)}, 1e-12));
    FreeCellValue(&r);
    r = CallCatalogueRoutine(L"LOGEST", {ColumnArg({2, 4, 8}), ColumnArg({1, 2, 3}), BoolArg(0), BoolArg(1)});
    ASSERT_EQ(VAL_ARRAY, r.type);
    // A constant of 0 among the logarithms becomes exactly 1, so no tolerance is needed.
    EXPECT_EQ(1, r.array.items[1].number);  // no constant: 1 in its place
    // Item 3 is the second row's place for the constant's standard error, which has no value when
    // no constant is fitted.
    EXPECT_EQ(VAL_ERROR, r.array.items[3].type);
    FreeCellValue(&r);
}

TEST_F(RegressionTest, FitErrors)
{
    // Shapes are checked as well as counts: a 2 by 2 block against a row of four gives #REF!
    // though both hold four numbers. One point cannot fix a slope and a constant, hence #NUM!, and
    // zero or negative ys have no logarithm. With y as a column each x column is a variable, so
    // the new row {4, 5} brings two where the fit has one; with y as a row the same holds for
    // rows. Equal x columns give LINEST #N/A, while xs without spread give TREND #DIV/0!.
    static const std::vector<CatalogueCase> cases = {
        {L"LINEST", {ColumnArg({1, 2, 3}), ColumnArg({1, 2})}, IsError(ERR_REF)},
        {L"LINEST", {RowArg({1, 2, 3}), RowArg({1, 2})}, IsError(ERR_REF)},
        {L"LINEST", {NumbersArg(2, 2, {1, 2, 3, 4}), RowArg({1, 2, 3, 4})}, IsError(ERR_REF)},
        {L"LINEST", {NumArg(4)}, IsError(ERR_NUM)},
        {L"LINEST", {ArrayArg(3, 1, {NumArg(1), TextArg(L"x"), NumArg(3)})}, IsError(ERR_VALUE)},
        {L"LINEST",
         {ColumnArg({1, 2, 4}), NumbersArg(3, 2, {1, 1, 2, 2, 3, 3})},
         IsError(ERR_NA)},  // two equal columns
        {L"LOGEST", {ColumnArg({1, -2, 4})}, IsError(ERR_NUM)},
        {L"TREND", {ColumnArg({1, 2, 3}), ColumnArg({5, 5, 5})}, IsError(ERR_DIV0)},
        {L"TREND", {ColumnArg({1, 2, 3}), ColumnArg({1, 2})}, IsError(ERR_REF)},
        {L"TREND", {ColumnArg({1, 2, 3}), EmptyArg(), RowArg({4, 5})}, IsError(ERR_REF)},
        {L"TREND", {RowArg({1, 2, 3}), RowArg({1, 2, 3}), NumbersArg(2, 1, {1, 2})}, IsError(ERR_REF)},
        {L"GROWTH", {NumArg(5)}, IsError(ERR_NUM)},
        {L"GROWTH", {NumArg(5), RowArg({1, 2})}, IsError(ERR_REF)},
        {L"GROWTH", {ColumnArg({1, 0, 4})}, IsError(ERR_NUM)},
        {L"TREND", {ColumnArg({1, 2, 3}), ArrayArg(3, 1, {NumArg(1), BoolArg(1), NumArg(3)})}, IsError(ERR_VALUE)},
    };
    // A tolerance of 0 suffices because every expectation is an error.
    RunCatalogueCases(cases, 0);
}

TEST_F(RegressionTest, TrendAndGrowthPredictAtNewValues)
{
    // Carries the routine name too, since TREND and GROWTH share the table.
    struct Case {
        const char* label;
        const wchar_t* name;
        std::vector<RoutineArg> args;
        int rows, columns;
        std::vector<ValueExpect> items;
    };
    // Unlike LINEST, which fits several variables together, TREND fits each x column or row
    // separately. In "column per fit" the new rows are (4, 2) and (0, 10): the first column gives
    // 2 * 4 + 1 = 9 and 1, the second -2 + 11 = 9 and 1. "block" pairs cells one to one, and its
    // result takes the shape of the new xs. "single y" works with one point because no constant is
    // fitted: x counts as 1, so the prediction at 2 is 5^2 = 25.
    static const std::vector<Case> cases = {
        {"known ys only", L"TREND", {ColumnArg({1, 2, 3})}, 3, 1, {IsNumber(1), IsNumber(2), IsNumber(3)}},
        {"new x", L"TREND", {ColumnArg({1, 2, 3}), EmptyArg(), NumArg(4)}, 1, 1, {IsNumber(4)}},
        {"no constant",
         L"TREND",
         {ColumnArg({2, 4, 7}), ColumnArg({1, 2, 3}), ColumnArg({10}), BoolArg(0)},
         1,
         1,
         {IsNumber(310.0 / 14)}},
        // Each x column is a line of its own: y = 2x + 1 against the first, y = -x + 11 against the second.
        {"column per fit",
         L"TREND",
         {ColumnArg({3, 5, 7}), NumbersArg(3, 2, {1, 8, 2, 6, 3, 4}), NumbersArg(2, 2, {4, 2, 0, 10})},
         2,
         2,
         {IsNumber(9), IsNumber(9), IsNumber(1), IsNumber(1)}},
        {"row per fit",
         L"TREND",
         {RowArg({3, 5, 7}), NumbersArg(2, 3, {1, 2, 3, 8, 6, 4}), NumbersArg(2, 2, {4, 0, 2, 10})},
         2,
         2,
         {IsNumber(9), IsNumber(1), IsNumber(9), IsNumber(1)}},
        {"block",
         L"TREND",
         {NumbersArg(2, 2, {3, 5, 7, 9}), NumbersArg(2, 2, {1, 2, 3, 4}), RowArg({5, 6, 7})},
         1,
         3,
         {IsNumber(11), IsNumber(13), IsNumber(15)}},
        {"single y", L"GROWTH", {NumArg(5), EmptyArg(), NumArg(2), BoolArg(0)}, 1, 1, {IsNumber(25)}},
        {"growth",
         L"GROWTH",
         {RowArg({33100, 47300, 69000, 102000, 150000, 220000}), RowArg({11, 12, 13, 14, 15, 16}), NumArg(17)},
         1,
         1,
         {IsNumber(320196.71836347318)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CellValue r = CallCatalogueRoutine(c.name, c.args);
        EXPECT_TRUE(ArrayMatches(r, c.rows, c.columns, c.items, 1e-12));
        FreeCellValue(&r);
    }
}

TEST_F(RegressionTest, PairedMeasures)
{
    // The means are 5 and 6, and the sums about them are 11 for the products, 36 for xs and 58 for
    // ys. So the slope is 11 / 36, the intercept 5 - 6 * 11 / 36, the covariance 11 / 7 and the
    // correlation 11 / sqrt(36 * 58).
    const RoutineArg ys = RowArg({2, 3, 9, 1, 8, 7, 5}), xs = RowArg({6, 5, 11, 7, 5, 4, 4});
    // The same pairs far from zero: sums about the means keep every digit.
    const RoutineArg farYs = RowArg({1e9 + 2, 1e9 + 3, 1e9 + 9, 1e9 + 1, 1e9 + 8, 1e9 + 7, 1e9 + 5});
    // Squares near 1e18 are stored in steps of 128, so a method subtracting raw sums of squares
    // would lose the 36 that the slope divides by.
    const RoutineArg farXs = RowArg({1e9 + 6, 1e9 + 5, 1e9 + 11, 1e9 + 7, 1e9 + 5, 1e9 + 4, 1e9 + 4});
    // The ys come before the xs. In the text case the pairs (1, 1), (2, 3) and (3, 5) remain,
    // giving slope 2, and the 100 beside the text plays no part. STEYX divides by n - 2, so two
    // points give #DIV/0!. The last two cases fix which error wins: pairs are taken in order, and
    // within a pair the y comes before the x.
    static const std::vector<CatalogueCase> cases = {
        {L"SLOPE", {ys, xs}, IsNumber(0.30555555555555556)},
        {L"SLOPE", {farYs, farXs}, IsNumber(0.30555555555555556)},
        {L"INTERCEPT", {ys, xs}, IsNumber(3.1666666666666667)},
        {L"FORECAST", {NumArg(8), ys, xs}, IsNumber(5.6111111111111111)},
        {L"FORECAST", {NumArg(1e9 + 8), farYs, farXs}, IsNumber(1e9 + 5.6111111111111111)},
        {L"STEYX", {ys, xs}, IsNumber(3.3057189502100413)},
        {L"STEYX", {farYs, farXs}, IsNumber(3.3057189502100413)},
        {L"PEARSON", {ys, xs}, IsNumber(0.24072846024282469)},
        {L"PEARSON", {farYs, farXs}, IsNumber(0.24072846024282469)},
        {L"CORREL", {xs, ys}, IsNumber(0.24072846024282469)},
        {L"RSQ", {ys, xs}, IsNumber(0.057950191570881226)},
        {L"COVAR", {ys, xs}, IsNumber(1.5714285714285714)},
        {L"COVAR", {RowArg({1, 2, 3}), RowArg({1, 2, 3})}, IsNumber(2.0 / 3)},
        {L"CORREL", {RowArg({1, 2, 4}), RowArg({1, 2, 4})}, IsNumber(1)},
        {L"PEARSON", {RowArg({1, 2, 4}), ColumnArg({1, 2, 4})}, IsNumber(1)},  // shapes may differ
        // A text drops its pair only.
        {L"SLOPE",
         {ArrayArg(1, 4, {NumArg(1), NumArg(3), TextArg(L"x"), NumArg(5)}), RowArg({1, 2, 100, 3})},
         IsNumber(2)},
        {L"SLOPE", {RowArg({1, 2}), RowArg({1, 2, 3})}, IsError(ERR_NA)},
        {L"SLOPE", {RowArg({1}), RowArg({1})}, IsError(ERR_DIV0)},
        {L"SLOPE", {RowArg({1, 2}), RowArg({3, 3})}, IsError(ERR_DIV0)},
        {L"INTERCEPT", {RowArg({1, 2}), RowArg({3, 3})}, IsError(ERR_DIV0)},
        {L"STEYX", {RowArg({1, 2}), RowArg({3, 4})}, IsError(ERR_DIV0)},
        {L"PEARSON", {RowArg({1, 1, 1}), RowArg({1, 2, 3})}, IsError(ERR_DIV0)},
        {L"COVAR", {ArrayArg(1, 1, {TextArg(L"a")}), RowArg({1})}, IsError(ERR_DIV0)},
        {L"SLOPE",
         {ArrayArg(1, 2, {NumArg(1), ErrorArg(ERR_REF)}), ArrayArg(1, 2, {ErrorArg(ERR_NUM), NumArg(2)})},
         IsError(ERR_NUM)},
        {L"SLOPE",
         {ArrayArg(1, 2, {ErrorArg(ERR_REF), NumArg(1)}), ArrayArg(1, 2, {ErrorArg(ERR_NUM), NumArg(2)})},
         IsError(ERR_REF)},
    };
    RunCatalogueCases(cases, 1e-12);
}

// Serves the test that passes cell areas instead of arrays and so must fill cells first.
class RegressionSheetTest : public ValueSheetTest {};

TEST_F(RegressionSheetTest, RangesOfCells)
{
    PutColumn(0, 0, {NumArg(1), NumArg(3), NumArg(5)});
    PutColumn(0, 1, {NumArg(1), NumArg(2), NumArg(3)});
    // The middle cell stays empty, to show how each routine treats a gap.
    PutColumn(0, 2, {NumArg(1), EmptyArg(), NumArg(5)});
    CellValue r = CallCatalogueRoutine(L"LINEST", {AreaArg(0, 0, 2, 0), AreaArg(0, 1, 2, 1)});
    EXPECT_TRUE(ArrayMatches(r, 1, 2, {IsNumber(2), IsNumber(-1)}, 1e-12));
    FreeCellValue(&r);
    // LINEST refuses an empty cell, while SLOPE skips its pair and still finds (5 - 1) / (3 - 1) =
    // 2. The areas down to row 65535 give the same slope as the three filled rows, so the empty
    // rows below add no pairs.
    static const std::vector<CatalogueCase> cases = {
        {L"LINEST", {AreaArg(0, 2, 2, 2), AreaArg(0, 1, 2, 1)}, IsError(ERR_VALUE)},  // an empty cell
        {L"SLOPE", {AreaArg(0, 0, 2, 0), AreaArg(0, 1, 2, 1)}, IsNumber(2)},
        {L"SLOPE", {AreaArg(0, 0, 65535, 0), AreaArg(0, 1, 65535, 1)}, IsNumber(2)},
        {L"SLOPE", {AreaArg(0, 2, 2, 2), AreaArg(0, 1, 2, 1)}, IsNumber(2)},  // the pair with the empty cell is dropped
        {L"CORREL", {AreaArg(0, 0, 2, 0), AreaArg(0, 1, 1, 1)}, IsError(ERR_NA)},
    };
    RunCatalogueCases(cases, 1e-12);
}

TEST_F(RegressionTest, FormulasThroughTheInterpreter)
{
    // The LINEST row names only the slope, the first item of {2, -1}; the full statistics array is
    // checked after the table. The double commas in TREND and GROWTH leave out the known xs, which
    // then count from 1.
    static const std::vector<FormulaCase> cases = {
        {L"=SLOPE({2,3,9,1,8,7,5},{6,5,11,7,5,4,4})", IsNumber(0.3055555555555556)},
        {L"=GROWTH({33100,47300,69000,102000,150000,220000},{11,12,13,14,15,16},17)", IsNumber(320196.7183634738)},
        {L"=LINEST({1,3,5},{1,2,3})", IsNumber(2)},
        {L"=TREND({1;2;3},,4)", IsNumber(4)},
        {L"=GROWTH(5,,2,FALSE)", IsNumber(25)},
        {L"=GROWTH(5)", IsError(ERR_NUM)},
        {L"=COVAR({1,2,3},{1,2,3})", IsNumber(2.0 / 3)},
        {L"=CORREL({1,2,4},{1,2,4})", IsNumber(1)},
        {L"=FORECAST(8,{2,3,9,1,8,7,5},{6,5,11,7,5,4,4})", IsNumber(5.6111111111111111)},
        {L"=SLOPE({1},{1})", IsError(ERR_DIV0)},
    };
    RunFormulaCases(cases, WholeFormulaRun(1e-12));
    CellValue fit = EvaluateFormulaText(L"=LINEST({1,3,5},{1,2,3},TRUE,TRUE)", WholeFormulaRun());
    // The shape is read only once the result is known to be an array.
    ASSERT_EQ(VAL_ARRAY, fit.type);
    EXPECT_EQ(5, fit.array.rows);
    EXPECT_EQ(2, fit.array.columns);
    FreeCellValue(&fit);
}

}  // namespace
