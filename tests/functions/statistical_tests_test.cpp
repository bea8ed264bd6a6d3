// CHITEST, FTEST, TTEST, ZTEST and PROB over arrays and cells.
#include "functions/statistics.h"
#include "tests/common/routine_support.h"

namespace {

// Runs five statistical functions with tabled arguments and compares each result with a number or
// an error code. Three routes lead to the same functions: argument values built in the test, areas
// of cells filled beforehand, and formula text evaluated by the interpreter. Several samples recur
// across the routes and must give the same number each time, so a difference between them points
// to the route and not to the mathematics. The fixtures add nothing to their base classes; they
// only keep the tests that need cells apart from the others.
class StatisticalTestsTest : public ModelTest {};

// Mixes plain results with the limits of the functions: sizes that do not agree give #N/A,
// parameters out of range #NUM!, and samples without any spread #DIV/0!.
TEST_F(StatisticalTestsTest, TestsOverArrays)
{
    // Both rows hold nine values because type 1 of TTEST works on pairs; the row of three values
    // further down gives #N/A for that reason.
    const RoutineArg a = RowArg({3, 4, 5, 8, 9, 1, 2, 4, 5}), b = RowArg({6, 19, 3, 2, 14, 4, 5, 17, 1});
    // For {10,20,30} against {15,15,30} CHITEST adds 25/15 + 25/15 + 0 = 3.33, which with 2
    // degrees of freedom gives exp(-3.33 / 2) = 0.1889. Where both arrays hold an error, the one
    // at the earlier position is expected: #NUM! in the second element, not #REF! in the third.
    // PROB without an upper limit gives the probability of exactly that value, and a probability
    // of 0 or a total other than 1 is refused.
    static const std::vector<CatalogueCase> cases = {
        {L"CHITEST",
         {NumbersArg(3, 2, {58, 35, 11, 25, 10, 23}), NumbersArg(3, 2, {45.35, 47.65, 17.56, 18.44, 16.09, 16.91})},
         IsNumber(0.00030819201700830947)},
        {L"CHITEST", {NumbersArg(2, 2, {1, 2, 3, 4}), NumbersArg(2, 2, {1, 2, 3, 4})}, IsNumber(1)},
        // A single column or row has n - 1 degrees of freedom, a single cell none.
        {L"CHITEST", {ColumnArg({10, 20, 30}), ColumnArg({15, 15, 30})}, IsNumber(0.18887560283756183)},
        {L"CHITEST", {RowArg({10, 20, 30}), RowArg({15, 15, 30})}, IsNumber(0.18887560283756183)},
        {L"CHITEST", {RowArg({10, 20}), RowArg({15, 15})}, IsNumber(0.067889154861829024)},
        {L"CHITEST", {RowArg({10}), RowArg({15})}, IsError(ERR_NA)},
        {L"CHITEST", {ColumnArg({1, 2, 3}), RowArg({1, 2, 3})}, IsError(ERR_NA)},
        {L"CHITEST", {NumbersArg(2, 2, {1, 2, 3, 4}), RowArg({1, 2, 3, 4})}, IsError(ERR_NA)},
        {L"CHITEST", {NumbersArg(2, 2, {1, 2, 3, 4}), NumbersArg(2, 2, {1, 0, 3, 4})}, IsError(ERR_DIV0)},
        {L"CHITEST",
         {ArrayArg(2, 2, {NumArg(1), NumArg(2), ErrorArg(ERR_REF), NumArg(4)}),
          ArrayArg(2, 2, {NumArg(1), ErrorArg(ERR_NUM), NumArg(3), NumArg(4)})},
         IsError(ERR_NUM)},
        {L"FTEST", {RowArg({6, 7, 9, 15, 21}), RowArg({20, 28, 31, 38, 40})}, IsNumber(0.6483178467861745)},
        {L"FTEST", {RowArg({1, 2, 3}), RowArg({11, 12, 13})}, IsNumber(1)},
        {L"FTEST", {RowArg({4, 4, 4}), RowArg({1, 2, 3})}, IsError(ERR_DIV0)},
        {L"FTEST", {RowArg({4}), RowArg({1, 2, 3})}, IsError(ERR_DIV0)},
        {L"FTEST", {RowArg({1e9 + 1, 1e9 + 2, 1e9 + 3}), RowArg({11, 12, 13})}, IsNumber(1)},
        {L"TTEST", {a, b, NumArg(2), NumArg(1)}, IsNumber(0.19601578492528207)},
        {L"TTEST", {a, b, NumArg(1.9), NumArg(1)}, IsNumber(0.098007892462641053)},  // tails truncated to 1
        {L"TTEST", {a, b, NumArg(2), NumArg(2)}, IsNumber(0.19199588676039622)},
        {L"TTEST", {a, b, NumArg(2), NumArg(3)}, IsNumber(0.20229392336867789)},
        {L"TTEST", {a, RowArg({6, 19, 3}), NumArg(2), NumArg(1)}, IsError(ERR_NA)},
        {L"TTEST", {a, b, NumArg(3), NumArg(1)}, IsError(ERR_NUM)},
        {L"TTEST", {a, b, NumArg(2), NumArg(0)}, IsError(ERR_NUM)},
        {L"TTEST",
         {RowArg({1, 2, 3}), RowArg({2, 3, 4}), NumArg(2), NumArg(1)},
         IsError(ERR_DIV0)},  // every difference equal
        {L"TTEST", {RowArg({5, 5}), RowArg({7, 7}), NumArg(2), NumArg(2)}, IsError(ERR_DIV0)},
        {L"TTEST",
         {ArrayArg(1, 3, {NumArg(1), TextArg(L"x"), NumArg(2)}), RowArg({1, 100, 3}), NumArg(2), NumArg(1)},
         IsNumber(0.5)},  // the pair with the text is dropped: differences 0 and -1
        {L"TTEST",
         {RowArg({1, 2}), ArrayArg(1, 2, {NumArg(1), ErrorArg(ERR_REF)}), NumArg(2), NumArg(2)},
         IsError(ERR_REF)},
        {L"ZTEST", {RowArg({3, 6, 7, 8, 6, 5, 4, 2, 1, 9}), NumArg(4)}, IsNumber(0.09057419685136376)},
        {L"ZTEST", {RowArg({3, 6, 7, 8, 6, 5, 4, 2, 1, 9}), NumArg(4), NumArg(2)}, IsNumber(0.040995160500191487)},
        {L"ZTEST", {NumArg(5), NumArg(4)}, IsError(ERR_DIV0)},
        {L"ZTEST", {RowArg({1, 2}), NumArg(4), NumArg(0)}, IsError(ERR_NUM)},
        {L"ZTEST", {ArrayArg(1, 1, {TextArg(L"x")}), NumArg(4)}, IsError(ERR_NA)},
        {L"PROB", {RowArg({1, 2, 3}), RowArg({0.2, 0.3, 0.5}), NumArg(2), NumArg(3)}, IsNumber(0.8)},
        {L"PROB", {RowArg({1, 2, 3}), RowArg({0.2, 0.3, 0.5}), NumArg(2)}, IsNumber(0.3)},
        {L"PROB", {RowArg({0, 1, 2, 3}), RowArg({0.2, 0.3, 0.1, 0.4}), NumArg(2)}, IsNumber(0.1)},
        {L"PROB", {RowArg({0, 1, 2, 3}), RowArg({0.2, 0.3, 0.1, 0.4}), NumArg(1), NumArg(3)}, IsNumber(0.8)},
        {L"PROB",
         {RowArg({1, 2, 3}), RowArg({0.7, 0.2, 0.1}), NumArg(1)},
         IsNumber(0.7)},  // adds up to 1 only within rounding
        {L"PROB", {RowArg({1, 2, 3}), RowArg({0.2, 0.3, 0.4}), NumArg(2)}, IsError(ERR_NUM)},
        {L"PROB", {RowArg({1, 2, 3}), RowArg({0, 0.5, 0.5}), NumArg(2)}, IsError(ERR_NUM)},
        {L"PROB", {RowArg({1, 2, 3}), RowArg({0.5, 0.5}), NumArg(2)}, IsError(ERR_NA)},
        {L"PROB", {RowArg({1, 2}), ArrayArg(1, 2, {NumArg(1), ErrorArg(ERR_REF)}), NumArg(2)}, IsError(ERR_REF)},
        {L"PROB", {NumbersArg(2, 1, {1, 2}), RowArg({0.5, 0.5}), NumArg(1)}, IsNumber(0.5)},  // shapes may differ
    };
    RunCatalogueCases(cases, 1e-9);
}

// Type 2 pools the samples, so 300 values in each give 300 + 300 - 2 = 598 degrees of freedom,
// against 16 for the nine-value rows used elsewhere.
TEST_F(StatisticalTestsTest, ManyDegreesOfFreedom)
{
    std::vector<double> a, b;
    for (int i = 0; i < 300; i++) {
        // The remainders scatter the values without a random source, which keeps the expected
        // number fixed: i = 3 gives 111 % 101 = 10, so 1.0 here, and 159 % 97 = 62, so 6.6 in b.
        a.push_back((i * 37 % 101) / 10.0);
        b.push_back((i * 53 % 97) / 10.0 + 0.4);
    }
    RunCatalogueCases({{L"TTEST", {RowArg(a), RowArg(b), NumArg(2), NumArg(2)}, IsNumber(0.42827964185691446)}}, 1e-9);
}

// The same samples moved far from zero give the same probabilities.
TEST_F(StatisticalTestsTest, DataFarFromZero)
{
    std::vector<double> a = {3, 4, 5, 8, 9, 1, 2, 4, 5}, b = {6, 19, 3, 2, 14, 4, 5, 17, 1};
    std::vector<double> z = {3, 6, 7, 8, 6, 5, 4, 2, 1, 9};
    // Whole numbers near 1e9 are exact in a double, so the spread of the samples does not change.
    // Their squares, near 1e18, lie beyond 2^53, where whole numbers stop being exact, so a
    // variance taken as the difference of two large sums would lose its digits.
    for (double& v : a) v += 1e9;
    for (double& v : b) v += 1e9;
    for (double& v : z) v += 1e9;
    // The initialiser reads the vectors, so the shifts above have to come first. The mean that
    // ZTEST is given moves along: the sample mean becomes 1e9 + 5.1 against 1e9 + 4, still 1.1
    // apart.
    static const std::vector<CatalogueCase> cases = {
        {L"TTEST", {RowArg(a), RowArg(b), NumArg(2), NumArg(1)}, IsNumber(0.19601578492528207)},
        {L"TTEST", {RowArg(a), RowArg(b), NumArg(2), NumArg(2)}, IsNumber(0.19199588676039622)},
        {L"TTEST", {RowArg(a), RowArg(b), NumArg(2), NumArg(3)}, IsNumber(0.20229392336867789)},
        {L"FTEST", {RowArg(a), RowArg(b)}, IsNumber(0.012763404751747401)},
        {L"ZTEST", {RowArg(z), NumArg(1e9 + 4)}, IsNumber(0.09057419685136376)},
        {L"ZTEST", {RowArg(z), NumArg(1e9 + 4), NumArg(2)}, IsNumber(0.040995160500191487)},
    };
    RunCatalogueCases(cases, 1e-9);
}

class StatisticalTestsSheetTest : public ValueSheetTest {};

TEST_F(StatisticalTestsSheetTest, CellsThatAreNotNumbersArePassedOver)
{
    // Twelve cells, rows 0 to 11: a title, the ten numbers of the ZTEST array test and an empty
    // cell. The result must equal the array's 0.0906, so neither the title nor the empty cell may
    // count as a 0.
    PutColumn(0, 0,
              {TextArg(L"Values"), NumArg(3), NumArg(6), NumArg(7), NumArg(8), NumArg(6), NumArg(5), NumArg(4),
               NumArg(2), NumArg(1), NumArg(9), EmptyArg()});
    PutColumn(0, 1, {NumArg(1), NumArg(2), NumArg(3)});
    // Pairs row by row with the column before it, so the values 2 to 3 have the probability 0.3 +
    // 0.5 = 0.8.
    PutColumn(0, 2, {NumArg(0.2), NumArg(0.3), NumArg(0.5)});
    // Row 65535 is the last of the sheet. PROB over both whole columns must still give 0.8,
    // because the rows below the third hold no pair. FTEST takes areas of different lengths, since
    // it needs only the variance of each.
    static const std::vector<CatalogueCase> cases = {
        {L"ZTEST", {AreaArg(0, 0, 11, 0), NumArg(4)}, IsNumber(0.09057419685136376)},
        {L"PROB", {AreaArg(0, 1, 2, 1), AreaArg(0, 2, 2, 2), NumArg(2), NumArg(3)}, IsNumber(0.8)},
        {L"PROB", {AreaArg(0, 1, 65535, 1), AreaArg(0, 2, 65535, 2), NumArg(2), NumArg(3)}, IsNumber(0.8)},
        {L"FTEST", {AreaArg(0, 0, 65535, 0), AreaArg(0, 1, 2, 1)}, IsNumber(0.2706619069876018)},
    };
    RunCatalogueCases(cases, 1e-9);
}

TEST_F(StatisticalTestsTest, FormulasThroughTheInterpreter)
{
    // In an array constant a comma starts a new column and a semicolon a new row: {1;2;3} is one
    // column, {1,2;3,4} two rows of two.
    static const std::vector<FormulaCase> cases = {
        {L"=TTEST({3,4,5,8,9,1,2,4,5},{6,19,3,2,14,4,5,17,1},2,1)", IsNumber(0.19601578492528207)},
        {L"=FTEST({6,7,9,15,21},{20,28,31,38,40})", IsNumber(0.6483178467861749)},
        {L"=PROB({0,1,2,3},{0.2,0.3,0.1,0.4},2)", IsNumber(0.1)},
        {L"=PROB({0,1,2,3},{0.2,0.3,0.1,0.4},1,3)", IsNumber(0.8)},
        {L"=CHITEST({1;2;3},{1;2;3})", IsNumber(1)},
        {L"=CHITEST({1,2;3,4},{1,2;3,4})", IsNumber(1)},
        {L"=TTEST({1,2,3},{1,2},2,1)", IsError(ERR_NA)},
        {L"=TTEST({1,2,3},{1,2,4},3,1)", IsError(ERR_NUM)},
        {L"=ZTEST(5,4)", IsError(ERR_DIV0)},
        {L"=ZTEST({1,2},4,0)", IsError(ERR_NUM)},
    };
    RunFormulaCases(cases, WholeFormulaRun(1e-12));
}

}  // namespace
