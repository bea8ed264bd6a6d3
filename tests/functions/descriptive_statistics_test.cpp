// The summarising statistical functions through their catalogue routines, with
// arguments as they arrive after conversion (numbers, arrays, errors).
#include "functions/statistics.h"
#include "tests/common/routine_support.h"

namespace {

// Adds nothing to ModelTest but a suite name of its own. Tests that need filled cells use
// DescriptiveSheetTest further down instead.
class DescriptiveStatisticsTest : public ModelTest {};

// Leaves next to no room for rounding, so expected values that are not short decimals are written
// as quotients such as 11.0 / 3 or with all their digits.
const double Exact = 1e-15;

// Pins down which arguments take part. In the array 10, TRUE, "abc", AVERAGE sees only the 10,
// while AVERAGEA sees 10, 1 and 0 and gives 11/3. COUNT passes over errors and even the text "2",
// but COUNTA counts errors and empty text. An error inside an array is the result of AVERAGE and
// MAX even when other arguments hold numbers.
TEST_F(DescriptiveStatisticsTest, MeansCountsAndExtremes)
{
    // With no number to work on, the functions differ, and each answer is fixed here: AVERAGE,
    // DEVSQ and HARMEAN give ERR_DIV0, AVEDEV and GEOMEAN give ERR_NUM, and MAX gives 0. Worked
    // rows: AVEDEV of 2, 4, 9 has mean 5 and deviations 3 + 1 + 4, so 8/3; DEVSQ of 4, 5, 8, 7 has
    // mean 6 and squares 4 + 1 + 4 + 1 = 10; HARMEAN of 1 and 2 is 2 / (1 + 1/2) = 4/3.
    static const std::vector<CatalogueCase> cases = {
        {L"AVERAGE", {NumArg(1), NumArg(2), NumArg(3), NumArg(4), NumArg(10)}, IsNumber(4)},
        {L"AVERAGE", {ArrayArg(1, 3, {NumArg(10), BoolArg(1), TextArg(L"abc")})}, IsNumber(10)},
        {L"AVERAGE", {ArrayArg(1, 1, {TextArg(L"abc")})}, IsError(ERR_DIV0)},
        {L"AVERAGE", {RowArg({1, 2}), ArrayArg(1, 1, {ErrorArg(ERR_NA)})}, IsError(ERR_NA)},
        {L"AVERAGEA", {ArrayArg(1, 3, {NumArg(10), BoolArg(1), TextArg(L"abc")})}, IsNumber(11.0 / 3)},
        {L"AVERAGEA", {ArrayArg(1, 2, {NumArg(1), ErrorArg(ERR_DIV0)})}, IsError(ERR_DIV0)},
        {L"AVERAGEA",
         {ArrayArg(1, 1, {TextArg(L"")}), EmptyArg(), NumArg(3)},
         IsNumber(1.5)},  // an omitted slot is passed over
        {L"AVEDEV", {NumArg(2), NumArg(4), NumArg(9)}, IsNumber(8.0 / 3)},
        {L"AVEDEV", {ArrayArg(1, 1, {TextArg(L"x")})}, IsError(ERR_NUM)},
        {L"DEVSQ", {NumArg(4), NumArg(5), NumArg(8), NumArg(7)}, IsNumber(10)},
        {L"DEVSQ", {ArrayArg(1, 1, {BoolArg(1)})}, IsError(ERR_DIV0)},
        {L"GEOMEAN", {NumArg(2), NumArg(8)}, IsNumber(4)},
        {L"GEOMEAN", {NumArg(2), NumArg(0)}, IsError(ERR_NUM)},
        {L"GEOMEAN", {ArrayArg(1, 1, {TextArg(L"x")})}, IsError(ERR_NUM)},
        {L"HARMEAN", {NumArg(1), NumArg(2)}, IsNumber(4.0 / 3)},
        {L"HARMEAN", {NumArg(1), NumArg(-2)}, IsError(ERR_NUM)},
        {L"HARMEAN", {ArrayArg(1, 1, {TextArg(L"x")})}, IsError(ERR_DIV0)},
        {L"COUNT", {ArrayArg(1, 4, {NumArg(1), ErrorArg(ERR_DIV0), TextArg(L"2"), NumArg(3)}), NumArg(5)}, IsNumber(3)},
        {L"COUNTA",
         {ArrayArg(1, 4, {NumArg(1), ErrorArg(ERR_NA), TextArg(L""), BoolArg(0)}), TextArg(L"x"), ErrorArg(ERR_REF)},
         IsNumber(6)},
        {L"MAX", {ArrayArg(1, 2, {TextArg(L"a"), TextArg(L"b")})}, IsNumber(0)},
        {L"MAX", {NumArg(-4), RowArg({-7, -2}), NumArg(-3)}, IsNumber(-2)},
        {L"MAX", {RowArg({1, 9}), ArrayArg(1, 1, {ErrorArg(ERR_REF)})}, IsError(ERR_REF)},
        {L"MIN", {NumArg(1), NumArg(5), NumArg(-3)}, IsNumber(-3)},
        {L"MAXA", {ArrayArg(1, 2, {NumArg(-1), TextArg(L"abc")})}, IsNumber(0)},  // text counts as 0
        {L"MAXA", {NumArg(-5), BoolArg(1)}, IsNumber(-5)},  // a logical given directly is not taken
        {L"MAXA", {ArrayArg(1, 2, {NumArg(-1), BoolArg(1)})}, IsNumber(1)},
        {L"MINA", {NumArg(1), BoolArg(1)}, IsNumber(1)},
        {L"MINA", {ArrayArg(1, 2, {NumArg(4), BoolArg(0)})}, IsNumber(0)},
        {L"MINA", {NumArg(3), ErrorArg(ERR_NUM)}, IsError(ERR_NUM)},
    };
    RunCatalogueCases(cases, Exact);
}

// The rows near 1e9 and 1e12 rule out subtracting two large sums of squares: the squares reach
// 1e18 and 1e24, where a double no longer holds units, and the small difference would be lost.
// Taken about the mean, 1e9+1 to 1e9+3 leave -1, 0 and 1, so VAR is 2/2 and VARP is 2/3.
TEST_F(DescriptiveStatisticsTest, SpreadIsSummedAboutTheMean)
{
    // Spread over 30 arguments of 11 values each, so the geometric mean must also carry its
    // running state from one argument to the next.
    std::vector<RoutineArg> tens;
    for (int i = 0; i < 30; i++) tens.push_back(NumbersArg(1, 11, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}));
    // For 2, 4, 4, 4, 5, 5, 7, 9 the mean is 5 and the squares sum to 32, giving VAR 32/7 and
    // STDEVP sqrt(32/8) = 2. One value is too few for VAR but gives 0 for VARP. SKEW needs three
    // values and KURT four, and both give ERR_DIV0 when all values are equal, since they divide by
    // the spread.
    static const std::vector<CatalogueCase> cases = {
        {L"VAR", {NumArg(1e9 + 1), NumArg(1e9 + 2), NumArg(1e9 + 3)}, IsNumber(1)},
        {L"VARP", {NumArg(1e9 + 1), NumArg(1e9 + 2), NumArg(1e9 + 3)}, IsNumber(2.0 / 3)},
        {L"STDEV", {RowArg({1e12 + 2, 1e12 + 4, 1e12 + 6})}, IsNumber(2)},
        {L"VAR",
         {NumArg(2), NumArg(4), NumArg(4), NumArg(4), NumArg(5), NumArg(5), NumArg(7), NumArg(9)},
         IsNumber(32.0 / 7)},
        {L"VAR", {NumArg(5)}, IsError(ERR_DIV0)},
        {L"VARP", {NumArg(5)}, IsNumber(0)},
        {L"STDEVP",
         {NumArg(2), NumArg(4), NumArg(4), NumArg(4), NumArg(5), NumArg(5), NumArg(7), NumArg(9)},
         IsNumber(2)},
        {L"VARA", {ArrayArg(1, 3, {NumArg(1), BoolArg(1), TextArg(L"x")})}, IsNumber(1.0 / 3)},  // 1, 1 and 0
        {L"VARPA", {ArrayArg(1, 2, {NumArg(2), BoolArg(0)})}, IsNumber(1)},
        {L"STDEVA", {ArrayArg(1, 2, {NumArg(2), TextArg(L"text")})}, IsNumber(sqrt(2.0))},
        {L"STDEVPA", {ArrayArg(1, 2, {NumArg(2), ErrorArg(ERR_NA)})}, IsError(ERR_NA)},
        {L"VAR", {RowArg({1, 2}), ArrayArg(1, 1, {ErrorArg(ERR_DIV0)})}, IsError(ERR_DIV0)},
        {L"SKEW",
         {NumArg(3), NumArg(4), NumArg(5), NumArg(2), NumArg(3), NumArg(4), NumArg(5), NumArg(6), NumArg(4), NumArg(7)},
         IsNumber(0.3595430714067975)},
        {L"SKEW",
         {NumArg(1e9 + 3), NumArg(1e9 + 4), NumArg(1e9 + 5), NumArg(1e9 + 2), NumArg(1e9 + 3), NumArg(1e9 + 4),
          NumArg(1e9 + 5), NumArg(1e9 + 6), NumArg(1e9 + 4), NumArg(1e9 + 7)},
         IsNumber(0.3595430714067975)},
        {L"SKEW",
         {ArrayArg(1, 4, {TextArg(L"head"), NumArg(1), NumArg(2), NumArg(6)})},
         IsNumber(1.457862967321305)},  // the text is passed over
        {L"SKEW", {NumArg(4), NumArg(4), NumArg(4)}, IsError(ERR_DIV0)},
        {L"SKEW", {NumArg(1), NumArg(2)}, IsError(ERR_DIV0)},
        {L"KURT",
         {NumArg(3), NumArg(4), NumArg(5), NumArg(2), NumArg(3), NumArg(4), NumArg(5), NumArg(6), NumArg(4), NumArg(7)},
         IsNumber(-0.15179963720841435)},
        {L"KURT", {NumArg(1), NumArg(2), NumArg(3)}, IsError(ERR_DIV0)},
        {L"KURT", {NumArg(2), NumArg(2), NumArg(2), NumArg(2)}, IsError(ERR_DIV0)},
    };
    // Wider than Exact, yet still strict for the shifted SKEW row. Its mean, 1e9 + 4.3, has no
    // exact double; the nearest is about 5e-8 off, which would move the skewness by about 1e-7.
    // The routine has to make up for that remainder to pass.
    RunCatalogueCases(cases, 1e-12);
    // 330 values of 10 overflow any running product.
    CellValue mean = CallCatalogueRoutine(L"GEOMEAN", tens);
    // 1e330 is beyond the largest double, about 1.8e308, so a plain product would end in infinity.
    // The expected 10 needs a calculation that stays in range, such as one on logarithms, and the
    // tolerance leaves room for its rounding.
    EXPECT_TRUE(ValueMatches(mean, IsNumber(10), 1e-14));
}

// Fractional positions are cut, not rounded: LARGE with 3.9 takes the third largest, QUARTILE with
// 4.9 the maximum, and SMALL with 0.5 becomes position 0 and fails. MODE settles a tie by the
// smallest value, not the first met, so 5, 1, 5, 1, 9 gives 1.
TEST_F(DescriptiveStatisticsTest, OrderStatistics)
{
    // PERCENTILE interpolates at position p * (n - 1): 0.3 * 4 = 1.2 lands a fifth of the way from
    // 2 to 3, hence 2.2. PERCENTRANK without a third argument keeps three digits, so 3 smaller
    // values out of 9 give 0.333. RANK counts the larger values, or the smaller ones when its
    // third argument is 1, and equal values share the better rank. TRIMMEAN drops an even number
    // of values: 10 * 0.25 = 2.5 becomes 2, one from each end, leaving 2 to 9 with mean 5.5.
    static const std::vector<CatalogueCase> cases = {
        {L"LARGE", {RowArg({3, 5, 1, 9, 7}), NumArg(2)}, IsNumber(7)},
        {L"LARGE", {RowArg({3, 5, 1}), NumArg(3.9)}, IsNumber(1)},
        {L"LARGE", {RowArg({3, 5, 1}), NumArg(4)}, IsError(ERR_NUM)},
        {L"SMALL", {RowArg({3, 5, 1, 9, 7}), NumArg(4)}, IsNumber(7)},
        {L"SMALL", {RowArg({3, 5, 1}), NumArg(0.5)}, IsError(ERR_NUM)},
        {L"MEDIAN", {NumArg(1), NumArg(2), NumArg(3), NumArg(4)}, IsNumber(2.5)},
        {L"MEDIAN", {NumArg(4), NumArg(1), NumArg(3)}, IsNumber(3)},
        {L"MEDIAN", {ArrayArg(1, 1, {TextArg(L"x")})}, IsError(ERR_NUM)},
        {L"MODE", {NumArg(1), NumArg(2), NumArg(2), NumArg(3), NumArg(3)}, IsNumber(2)},
        {L"MODE", {NumArg(1), NumArg(2), NumArg(2), NumArg(3), NumArg(3), NumArg(3)}, IsNumber(3)},
        {L"MODE", {NumArg(1), NumArg(2), NumArg(3)}, IsError(ERR_NA)},
        {L"MODE", {RowArg({5, 1, 5, 1, 9})}, IsNumber(1)},
        {L"PERCENTILE", {RowArg({1, 2, 3, 4, 5}), NumArg(1)}, IsNumber(5)},
        {L"PERCENTILE", {RowArg({1, 2, 3, 4, 5}), NumArg(0.3)}, IsNumber(2.2)},
        {L"PERCENTILE", {RowArg({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), NumArg(0.95)}, IsNumber(9.549999999999999)},
        {L"PERCENTILE", {NumArg(7), NumArg(0.4)}, IsNumber(7)},
        {L"PERCENTILE", {RowArg({1, 2}), NumArg(1.1)}, IsError(ERR_NUM)},
        {L"PERCENTILE", {ArrayArg(1, 1, {TextArg(L"x")}), NumArg(0.5)}, IsError(ERR_NUM)},
        {L"QUARTILE", {RowArg({1, 2, 3, 4, 5}), NumArg(4.9)}, IsNumber(5)},
        {L"QUARTILE", {RowArg({1, 2, 3, 4, 5}), NumArg(1)}, IsNumber(2)},
        {L"QUARTILE", {RowArg({1, 2, 3, 4, 5}), NumArg(5)}, IsError(ERR_NUM)},
        {L"PERCENTRANK", {RowArg({1, 2, 3, 4}), NumArg(2.5), NumArg(3)}, IsNumber(0.5)},
        {L"PERCENTRANK", {RowArg({1, 2, 3, 4}), NumArg(1)}, IsNumber(0)},
        {L"PERCENTRANK", {RowArg({1, 2, 3, 4}), NumArg(5)}, IsError(ERR_NA)},
        {L"PERCENTRANK", {RowArg({1, 2, 3, 4}), NumArg(2), NumArg(0)}, IsError(ERR_NUM)},
        {L"PERCENTRANK", {RowArg({13, 12, 11, 8, 4, 3, 2, 1, 1, 1}), NumArg(2)}, IsNumber(0.333)},
        {L"PERCENTRANK", {RowArg({1, 2, 4}), NumArg(3), NumArg(1)}, IsNumber(0.8)},  // 0.75 rounded half away
        {L"PERCENTRANK", {RowArg({6}), NumArg(6)}, IsNumber(1)},
        {L"RANK", {NumArg(3), RowArg({1, 3, 3, 5})}, IsNumber(2)},
        {L"RANK", {NumArg(3), RowArg({1, 3, 3, 5}), NumArg(1)}, IsNumber(2)},
        {L"RANK", {NumArg(3.5), RowArg({7, 3.5, 3.5, 1, 2}), NumArg(1)}, IsNumber(3)},
        {L"RANK", {NumArg(4), RowArg({1, 3, 3, 5})}, IsError(ERR_NA)},
        {L"TRIMMEAN", {RowArg({1, 2, 3, 4, 5, 6, 7, 8, 9, 100}), NumArg(0.25)}, IsNumber(5.5)},
        {L"TRIMMEAN", {RowArg({1, 2, 3}), NumArg(1)}, IsError(ERR_NUM)},
        {L"TRIMMEAN", {ArrayArg(1, 1, {TextArg(L"x")}), NumArg(0.1)}, IsError(ERR_DIV0)},
    };
    RunCatalogueCases(cases, Exact);
}

TEST_F(DescriptiveStatisticsTest, FrequencyKeepsTheOrderOfTheBins)
{
    // The bins are given out of order on purpose. Each count covers the values above the next
    // smaller bin up to and including its own.
    CellValue table = CallCatalogueRoutine(L"FREQUENCY", {RowArg({0, 1, 2, 6}), ColumnArg({5, 1})});
    // Bin 5 takes only the 2, bin 1 takes 0 and 1, and the extra last row takes the 6 above both
    // bins. Sorting the bins in the result would swap the first two rows.
    EXPECT_TRUE(ArrayMatches(table, 3, 1, {IsNumber(1), IsNumber(2), IsNumber(1)}, 0));
    // The array is released before the variable takes the next result, and only after the
    // comparison has read it.
    FreeCellValue(&table);

    // Equal bins: the first of them counts; without bins everything is split at 0.
    table = CallCatalogueRoutine(L"FREQUENCY", {RowArg({1, 1, 3, -2}), RowArg({1, 1})});
    // The bins came as a row, but the counts still form a column.
    EXPECT_TRUE(ArrayMatches(table, 3, 1, {IsNumber(3), IsNumber(0), IsNumber(1)}, 0));
    FreeCellValue(&table);
    table = CallCatalogueRoutine(L"FREQUENCY", {RowArg({-1, 0, 2}), ArrayArg(1, 1, {TextArg(L"no bins")})});
    // Two rows, not one: -1 and 0 fall in the lower group because the bound itself belongs to it,
    // and 2 falls above.
    EXPECT_TRUE(ArrayMatches(table, 2, 1, {IsNumber(2), IsNumber(1)}, 0));
    FreeCellValue(&table);

    table = CallCatalogueRoutine(L"FREQUENCY", {ArrayArg(1, 2, {NumArg(1), ErrorArg(ERR_NA)}), RowArg({2})});
    EXPECT_TRUE(ArrayMatches(table, 2, 1, {IsNumber(1), IsNumber(0)}, 0));  // data errors are passed over
    FreeCellValue(&table);
    table = CallCatalogueRoutine(L"FREQUENCY", {RowArg({1}), ArrayArg(1, 2, {NumArg(1), ErrorArg(ERR_NA)})});
    // An error among the bins, unlike one in the data, replaces the whole table with a single
    // error value.
    EXPECT_TRUE(ValueMatches(table, IsError(ERR_NA), 0));
}

// PERMUT cuts both arguments, so 5.9 and 2.2 give 5 * 4 = 20, and it refuses 0 and 0 although the
// bare formula would give 1. FISHERINV at 400 must reach 1 without forming e^800, which overflows
// a double and would leave infinity over infinity.
TEST_F(DescriptiveStatisticsTest, Scalars)
{
    static const std::vector<CatalogueCase> cases = {
        {L"STANDARDIZE", {NumArg(42), NumArg(40), NumArg(1.5)}, IsNumber(4.0 / 3)},
        {L"STANDARDIZE", {NumArg(42), NumArg(40), NumArg(-1)}, IsError(ERR_NUM)},
        {L"PERMUT", {NumArg(5), NumArg(0)}, IsNumber(1)},
        {L"PERMUT", {NumArg(5), NumArg(1)}, IsNumber(5)},
        {L"PERMUT", {NumArg(5.9), NumArg(2.2)}, IsNumber(20)},
        {L"PERMUT", {NumArg(0), NumArg(0)}, IsError(ERR_NUM)},
        {L"PERMUT", {NumArg(3), NumArg(4)}, IsError(ERR_NUM)},
        {L"PERMUT", {NumArg(1e9), NumArg(1e9)}, IsError(ERR_NUM)},  // overflows, and stops early
        {L"FISHERINV", {NumArg(0.972955)}, IsNumber(0.7499999673941483)},
        {L"FISHERINV", {NumArg(400)}, IsNumber(1)},
        {L"FISHERINV", {NumArg(-400)}, IsNumber(-1)},
    };
    RunCatalogueCases(cases, 1e-15);
}

// Keeps the cases that read references apart from those that only pass values.
class DescriptiveSheetTest : public ValueSheetTest {};

// Cells without a value never count; text in a reference counts as 0 for the
// functions whose names end in A and is passed over by the others.
TEST_F(DescriptiveSheetTest, ReferencesSkipCellsWithoutValues)
{
    PutColumn(0, 0,
              {TextArg(L"Score"), NumArg(1), NumArg(2), EmptyArg(), NumArg(3)});  // A1 a header, A4 only formatted
    // B1:B3 repeats the values of the earlier array cases, so AVERAGE and AVERAGEA must give the
    // same 10 and 11/3 from cells. B4 and B5 show that COUNTA takes errors and empty text.
    PutColumn(0, 1, {NumArg(10), BoolArg(1), TextArg(L"abc"), ErrorArg(ERR_DIV0), TextArg(L"")});
    // Text only: MAX and MIN fall back to 0, and MAXA with an extra -1 gives 0 because the texts
    // count as 0.
    PutColumn(0, 2, {TextArg(L"a"), TextArg(L"b")});
    // The gap in D2 would show as a 0 in MINA, which must stay at 5.
    PutColumn(0, 3, {NumArg(5), EmptyArg(), NumArg(7)});
    // Areas are given as first row, first column, last row, last column, counted from 0. The
    // COUNTA row over the whole sheet adds 4 + 5 + 2 + 2 cells to reach 13, so a value added to
    // any column above changes it.
    static const std::vector<CatalogueCase> cases = {
        {L"VAR", {AreaArg(0, 0, 4, 0)}, IsNumber(1)},
        {L"VARA", {AreaArg(1, 0, 4, 0)}, IsNumber(1)},
        {L"VARA", {AreaArg(0, 0, 4, 0)}, IsNumber(5.0 / 3)},  // the header is a 0
        {L"STDEVPA", {AreaArg(0, 0, 4, 0)}, IsNumber(sqrt(1.25))},
        {L"VARA", {AreaArg(0, 0, 65535, 0)}, IsNumber(5.0 / 3)},  // a whole column
        {L"SKEW", {AreaArg(0, 0, 4, 0)}, IsNumber(0)},
        {L"TRIMMEAN", {AreaArg(0, 3, 2, 3), NumArg(0)}, IsNumber(6)},
        {L"MINA", {AreaArg(0, 3, 2, 3)}, IsNumber(5)},
        {L"MAXA", {AreaArg(0, 2, 1, 2), NumArg(-1)}, IsNumber(0)},
        {L"MAX", {AreaArg(0, 2, 1, 2)}, IsNumber(0)},
        {L"MIN", {AreaArg(0, 2, 1, 2)}, IsNumber(0)},
        {L"AVERAGEA", {AreaArg(0, 1, 2, 1)}, IsNumber(11.0 / 3)},
        {L"AVERAGE", {AreaArg(0, 1, 2, 1)}, IsNumber(10)},
        {L"AVERAGEA", {AreaArg(0, 1, 3, 1)}, IsError(ERR_DIV0)},  // the error cell is the result
        {L"COUNTA", {AreaArg(0, 1, 4, 1)}, IsNumber(5)},
        {L"COUNTA", {AreaArg(0, 0, 65535, 255)}, IsNumber(13)},
        {L"COUNT", {AreaArg(0, 1, 4, 1)}, IsNumber(1)},
        {L"RANK", {NumArg(2), AreaArg(0, 0, 4, 0)}, IsNumber(2)},
        {L"PERCENTILE", {AreaArg(10, 0, 12, 2), NumArg(0.5)}, IsError(ERR_NA)},  // no cells at all
        {L"PERCENTILE", {AreaArg(0, 2, 1, 2), NumArg(0.5)}, IsError(ERR_NUM)},   // cells, but no number
        {L"MEDIAN", {AreaArg(0, 0, 4, 0), AreaArg(0, 3, 2, 3)}, IsNumber(3)},
    };
    RunCatalogueCases(cases, 1e-14);
    // Mostly the same areas in A1 notation, so the parser and the passing of references are tested
    // against the same answers. The union in RANK joins 1, 2, 3 with 5, 7, and AVERAGE over B1:B3
    // and D1:D3 is (10 + 5 + 7) / 3.
    static const std::vector<FormulaCase> formulas = {
        {L"=VARA(A1:A5)", IsNumber(5.0 / 3)},
        {L"=VARA(A1:A65536)", IsNumber(5.0 / 3)},
        {L"=SKEW(A1:A5)", IsNumber(0)},
        {L"=MAXA(C1:C2,-1)", IsNumber(0)},
        {L"=COUNTA(B1:B5)", IsNumber(5)},
        {L"=RANK(2,A1:A5)", IsNumber(2)},
        {L"=RANK(2,(A1:A5,D1:D3),1)", IsNumber(2)},
        {L"=PERCENTILE(A11:C13,0.5)", IsError(ERR_NA)},
        {L"=AVERAGE(B1:B3,D1:D3)", IsNumber(22.0 / 3)},
    };
    RunFormulaCases(formulas, WholeFormulaRun(1e-14));
}

// Through the interpreter, with the conversions the catalogue letters make;
// the first rows are values that other spreadsheet programs computed.
TEST_F(DescriptiveStatisticsTest, FormulasThroughTheInterpreter)
{
    // Some answers differ from the direct routine calls because arguments are converted first.
    // RANK takes an array in OrderStatistics but gives ERR_REF for one here, and STDEV turns TRUE
    // into 1, so 1 and 3 give sqrt(2). The FREQUENCY row expects a single number, the first count
    // of its table.
    static const std::vector<FormulaCase> cases = {
        {L"=AVERAGE(1,2,3,4,10)", IsNumber(4)},
        {L"=MODE(1,2,2,3,3,3)", IsNumber(3)},
        {L"=MIN(1,5,-3)", IsNumber(-3)},
        {L"=MINA(1,TRUE)", IsNumber(1)},
        {L"=SMALL({3,5,1,9,7},4)", IsNumber(7)},
        {L"=SKEW(3,4,5,2,3,4,5,6,4,7)", IsNumber(0.3595430714067975)},
        {L"=PERCENTILE({1,2,3,4,5,6,7,8,9,10},0.95)", IsNumber(9.549999999999999)},
        {L"=PERCENTRANK({13,12,11,8,4,3,2,1,1,1},2)", IsNumber(0.333)},
        {L"=RANK(3.5,{7,3.5,3.5,1,2},1)", IsError(ERR_REF)},  // its second argument must be a reference
        {L"=FISHERINV(0.972955)", IsNumber(0.7499999673941483)},
        {L"=VAR(1000000001,1000000002,1000000003)", IsNumber(1)},
        {L"=VAR(5)", IsError(ERR_DIV0)},
        {L"=VARP(5)", IsNumber(0)},
        {L"=STDEV(TRUE,3)", IsNumber(sqrt(2.0))},  // a logical given directly is converted by the letter
        {L"=MAXA(-5,TRUE)", IsNumber(-5)},
        {L"=MEDIAN(1,2,3,4)", IsNumber(2.5)},
        {L"=MODE(1,2,3)", IsError(ERR_NA)},
        {L"=QUARTILE({1,2,3,4,5},4.9)", IsNumber(5)},
        {L"=PERCENTRANK({1,2,3,4},2.5,3)", IsNumber(0.5)},
        {L"=PERCENTRANK({1,2,3,4},2,0)", IsError(ERR_NUM)},
        {L"=TRIMMEAN({1,2,3,4,5,6,7,8,9,100},0.25)", IsNumber(5.5)},
        {L"=PERMUT(5,2)", IsNumber(20)},
        {L"=PERMUT(0,0)", IsError(ERR_NUM)},
        {L"=GEOMEAN(2,0)", IsError(ERR_NUM)},
        {L"=HARMEAN(1,2)", IsNumber(4.0 / 3)},
        {L"=KURT(1,2,3)", IsError(ERR_DIV0)},
        {L"=FREQUENCY({0,1,2,6},{5;1})", IsNumber(1)},
        {L"=AVERAGE(1,#N/A)", IsError(ERR_NA)},
    };
    RunFormulaCases(cases, WholeFormulaRun(1e-14));
    // Evaluated on its own, the same formula yields the complete table, which has to match the one
    // from the direct call in FrequencyKeepsTheOrderOfTheBins.
    CellValue table = EvaluateFormulaText(L"=FREQUENCY({0,1,2,6},{5;1})", WholeFormulaRun());
    EXPECT_TRUE(ArrayMatches(table, 3, 1, {IsNumber(1), IsNumber(2), IsNumber(1)}, 0));
    FreeCellValue(&table);
}

}  // namespace
