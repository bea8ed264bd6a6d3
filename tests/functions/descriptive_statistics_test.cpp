// The summarising statistical functions through their catalogue routines, with
// arguments as they arrive after conversion (numbers, arrays, errors).
#include "tests/functions/statistics_test_support.h"

class DescriptiveStatisticsTest : public StatisticsTest {};

static const double Exact = 1e-15;

TEST_F(DescriptiveStatisticsTest, MeansCountsAndExtremes)
{
    static const std::vector<StatCase> cases = {
        {L"AVERAGE", {N(1), N(2), N(3), N(4), N(10)}, Num(4)},
        {L"AVERAGE", {A(1, 3, {N(10), L(1), S(L"abc")})}, Num(10)},
        {L"AVERAGE", {A(1, 1, {S(L"abc")})}, Err(ERR_DIV0)},
        {L"AVERAGE", {Row({1, 2}), A(1, 1, {E(ERR_NA)})}, Err(ERR_NA)},
        {L"AVERAGEA", {A(1, 3, {N(10), L(1), S(L"abc")})}, Num(11.0 / 3)},
        {L"AVERAGEA", {A(1, 2, {N(1), E(ERR_DIV0)})}, Err(ERR_DIV0)},
        {L"AVERAGEA", {A(1, 1, {S(L"")}), Omit(), N(3)}, Num(1.5)},  // an omitted slot is passed over
        {L"AVEDEV", {N(2), N(4), N(9)}, Num(8.0 / 3)},
        {L"AVEDEV", {A(1, 1, {S(L"x")})}, Err(ERR_NUM)},
        {L"DEVSQ", {N(4), N(5), N(8), N(7)}, Num(10)},
        {L"DEVSQ", {A(1, 1, {L(1)})}, Err(ERR_DIV0)},
        {L"GEOMEAN", {N(2), N(8)}, Num(4)},
        {L"GEOMEAN", {N(2), N(0)}, Err(ERR_NUM)},
        {L"GEOMEAN", {A(1, 1, {S(L"x")})}, Err(ERR_NUM)},
        {L"HARMEAN", {N(1), N(2)}, Num(4.0 / 3)},
        {L"HARMEAN", {N(1), N(-2)}, Err(ERR_NUM)},
        {L"HARMEAN", {A(1, 1, {S(L"x")})}, Err(ERR_DIV0)},
        {L"COUNT", {A(1, 4, {N(1), E(ERR_DIV0), S(L"2"), N(3)}), N(5)}, Num(3)},
        {L"COUNTA", {A(1, 4, {N(1), E(ERR_NA), S(L""), L(0)}), S(L"x"), E(ERR_REF)}, Num(6)},
        {L"MAX", {A(1, 2, {S(L"a"), S(L"b")})}, Num(0)},
        {L"MAX", {N(-4), Row({-7, -2}), N(-3)}, Num(-2)},
        {L"MAX", {Row({1, 9}), A(1, 1, {E(ERR_REF)})}, Err(ERR_REF)},
        {L"MIN", {N(1), N(5), N(-3)}, Num(-3)},
        {L"MAXA", {A(1, 2, {N(-1), S(L"abc")})}, Num(0)},  // text counts as 0
        {L"MAXA", {N(-5), L(1)}, Num(-5)},                 // a logical given directly is not taken
        {L"MAXA", {A(1, 2, {N(-1), L(1)})}, Num(1)},
        {L"MINA", {N(1), L(1)}, Num(1)},
        {L"MINA", {A(1, 2, {N(4), L(0)})}, Num(0)},
        {L"MINA", {N(3), E(ERR_NUM)}, Err(ERR_NUM)},
    };
    RunStatCases(cases, Exact);
}

TEST_F(DescriptiveStatisticsTest, SpreadIsSummedAboutTheMean)
{
    std::vector<StatArg> tens;
    for (int i = 0; i < 30; i++) tens.push_back(Numbers(1, 11, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}));
    static const std::vector<StatCase> cases = {
        {L"VAR", {N(1e9 + 1), N(1e9 + 2), N(1e9 + 3)}, Num(1)},
        {L"VARP", {N(1e9 + 1), N(1e9 + 2), N(1e9 + 3)}, Num(2.0 / 3)},
        {L"STDEV", {Row({1e12 + 2, 1e12 + 4, 1e12 + 6})}, Num(2)},
        {L"VAR", {N(2), N(4), N(4), N(4), N(5), N(5), N(7), N(9)}, Num(32.0 / 7)},
        {L"VAR", {N(5)}, Err(ERR_DIV0)},
        {L"VARP", {N(5)}, Num(0)},
        {L"STDEVP", {N(2), N(4), N(4), N(4), N(5), N(5), N(7), N(9)}, Num(2)},
        {L"VARA", {A(1, 3, {N(1), L(1), S(L"x")})}, Num(1.0 / 3)},  // 1, 1 and 0
        {L"VARPA", {A(1, 2, {N(2), L(0)})}, Num(1)},
        {L"STDEVA", {A(1, 2, {N(2), S(L"text")})}, Num(sqrt(2.0))},
        {L"STDEVPA", {A(1, 2, {N(2), E(ERR_NA)})}, Err(ERR_NA)},
        {L"VAR", {Row({1, 2}), A(1, 1, {E(ERR_DIV0)})}, Err(ERR_DIV0)},
        {L"SKEW", {N(3), N(4), N(5), N(2), N(3), N(4), N(5), N(6), N(4), N(7)}, Num(0.3595430714067975)},
        {L"SKEW", {N(1e9 + 3), N(1e9 + 4), N(1e9 + 5), N(1e9 + 2), N(1e9 + 3), N(1e9 + 4), N(1e9 + 5),
                   N(1e9 + 6), N(1e9 + 4), N(1e9 + 7)},
         Num(0.3595430714067975)},
        {L"SKEW", {A(1, 4, {S(L"head"), N(1), N(2), N(6)})}, Num(1.457862967321305)},  // the text is passed over
        {L"SKEW", {N(4), N(4), N(4)}, Err(ERR_DIV0)},
        {L"SKEW", {N(1), N(2)}, Err(ERR_DIV0)},
        {L"KURT", {N(3), N(4), N(5), N(2), N(3), N(4), N(5), N(6), N(4), N(7)}, Num(-0.15179963720841435)},
        {L"KURT", {N(1), N(2), N(3)}, Err(ERR_DIV0)},
        {L"KURT", {N(2), N(2), N(2), N(2)}, Err(ERR_DIV0)},
    };
    RunStatCases(cases, 1e-12);
    // 330 values of 10 overflow any running product.
    CellValue mean = CallStatistic(L"GEOMEAN", tens);
    ExpectStatValue(mean, Num(10), 1e-14);
}

TEST_F(DescriptiveStatisticsTest, OrderStatistics)
{
    static const std::vector<StatCase> cases = {
        {L"LARGE", {Row({3, 5, 1, 9, 7}), N(2)}, Num(7)},
        {L"LARGE", {Row({3, 5, 1}), N(3.9)}, Num(1)},
        {L"LARGE", {Row({3, 5, 1}), N(4)}, Err(ERR_NUM)},
        {L"SMALL", {Row({3, 5, 1, 9, 7}), N(4)}, Num(7)},
        {L"SMALL", {Row({3, 5, 1}), N(0.5)}, Err(ERR_NUM)},
        {L"MEDIAN", {N(1), N(2), N(3), N(4)}, Num(2.5)},
        {L"MEDIAN", {N(4), N(1), N(3)}, Num(3)},
        {L"MEDIAN", {A(1, 1, {S(L"x")})}, Err(ERR_NUM)},
        {L"MODE", {N(1), N(2), N(2), N(3), N(3)}, Num(2)},
        {L"MODE", {N(1), N(2), N(2), N(3), N(3), N(3)}, Num(3)},
        {L"MODE", {N(1), N(2), N(3)}, Err(ERR_NA)},
        {L"MODE", {Row({5, 1, 5, 1, 9})}, Num(1)},
        {L"PERCENTILE", {Row({1, 2, 3, 4, 5}), N(1)}, Num(5)},
        {L"PERCENTILE", {Row({1, 2, 3, 4, 5}), N(0.3)}, Num(2.2)},
        {L"PERCENTILE", {Row({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), N(0.95)}, Num(9.549999999999999)},
        {L"PERCENTILE", {N(7), N(0.4)}, Num(7)},
        {L"PERCENTILE", {Row({1, 2}), N(1.1)}, Err(ERR_NUM)},
        {L"PERCENTILE", {A(1, 1, {S(L"x")}), N(0.5)}, Err(ERR_NUM)},
        {L"QUARTILE", {Row({1, 2, 3, 4, 5}), N(4.9)}, Num(5)},
        {L"QUARTILE", {Row({1, 2, 3, 4, 5}), N(1)}, Num(2)},
        {L"QUARTILE", {Row({1, 2, 3, 4, 5}), N(5)}, Err(ERR_NUM)},
        {L"PERCENTRANK", {Row({1, 2, 3, 4}), N(2.5), N(3)}, Num(0.5)},
        {L"PERCENTRANK", {Row({1, 2, 3, 4}), N(1)}, Num(0)},
        {L"PERCENTRANK", {Row({1, 2, 3, 4}), N(5)}, Err(ERR_NA)},
        {L"PERCENTRANK", {Row({1, 2, 3, 4}), N(2), N(0)}, Err(ERR_NUM)},
        {L"PERCENTRANK", {Row({13, 12, 11, 8, 4, 3, 2, 1, 1, 1}), N(2)}, Num(0.333)},
        {L"PERCENTRANK", {Row({1, 2, 4}), N(3), N(1)}, Num(0.8)},  // 0.75 rounded half away
        {L"PERCENTRANK", {Row({6}), N(6)}, Num(1)},
        {L"RANK", {N(3), Row({1, 3, 3, 5})}, Num(2)},
        {L"RANK", {N(3), Row({1, 3, 3, 5}), N(1)}, Num(2)},
        {L"RANK", {N(3.5), Row({7, 3.5, 3.5, 1, 2}), N(1)}, Num(3)},
        {L"RANK", {N(4), Row({1, 3, 3, 5})}, Err(ERR_NA)},
        {L"TRIMMEAN", {Row({1, 2, 3, 4, 5, 6, 7, 8, 9, 100}), N(0.25)}, Num(5.5)},
        {L"TRIMMEAN", {Row({1, 2, 3}), N(1)}, Err(ERR_NUM)},
        {L"TRIMMEAN", {A(1, 1, {S(L"x")}), N(0.1)}, Err(ERR_DIV0)},
    };
    RunStatCases(cases, Exact);
}

TEST_F(DescriptiveStatisticsTest, FrequencyKeepsTheOrderOfTheBins)
{
    CellValue table = CallStatistic(L"FREQUENCY", {Row({0, 1, 2, 6}), Col({5, 1})});
    ExpectStatArray(table, 3, 1, {Num(1), Num(2), Num(1)}, 0);
    FreeCellValue(&table);

    // Equal bins: the first of them counts; without bins everything is split at 0.
    table = CallStatistic(L"FREQUENCY", {Row({1, 1, 3, -2}), Row({1, 1})});
    ExpectStatArray(table, 3, 1, {Num(3), Num(0), Num(1)}, 0);
    FreeCellValue(&table);
    table = CallStatistic(L"FREQUENCY", {Row({-1, 0, 2}), A(1, 1, {S(L"no bins")})});
    ExpectStatArray(table, 2, 1, {Num(2), Num(1)}, 0);
    FreeCellValue(&table);

    table = CallStatistic(L"FREQUENCY", {A(1, 2, {N(1), E(ERR_NA)}), Row({2})});
    ExpectStatArray(table, 2, 1, {Num(1), Num(0)}, 0);  // data errors are passed over
    FreeCellValue(&table);
    table = CallStatistic(L"FREQUENCY", {Row({1}), A(1, 2, {N(1), E(ERR_NA)})});
    ExpectStatValue(table, Err(ERR_NA), 0);
}

TEST_F(DescriptiveStatisticsTest, Scalars)
{
    static const std::vector<StatCase> cases = {
        {L"STANDARDIZE", {N(42), N(40), N(1.5)}, Num(4.0 / 3)},
        {L"STANDARDIZE", {N(42), N(40), N(-1)}, Err(ERR_NUM)},
        {L"PERMUT", {N(5), N(0)}, Num(1)},
        {L"PERMUT", {N(5), N(1)}, Num(5)},
        {L"PERMUT", {N(5.9), N(2.2)}, Num(20)},
        {L"PERMUT", {N(0), N(0)}, Err(ERR_NUM)},
        {L"PERMUT", {N(3), N(4)}, Err(ERR_NUM)},
        {L"PERMUT", {N(1e9), N(1e9)}, Err(ERR_NUM)},  // overflows, and stops early
        {L"FISHERINV", {N(0.972955)}, Num(0.7499999673941483)},
        {L"FISHERINV", {N(400)}, Num(1)},
        {L"FISHERINV", {N(-400)}, Num(-1)},
    };
    RunStatCases(cases, 1e-15);
}

class DescriptiveSheetTest : public StatisticsSheetTest {};

// Cells without a value never count; text in a reference counts as 0 for the
// functions whose names end in A and is passed over by the others.
TEST_F(DescriptiveSheetTest, ReferencesSkipCellsWithoutValues)
{
    PutColumn(0, 0, {S(L"Score"), N(1), N(2), Omit(), N(3)});  // A1 a header, A4 only formatted
    PutColumn(0, 1, {N(10), L(1), S(L"abc"), E(ERR_DIV0), S(L"")});
    PutColumn(0, 2, {S(L"a"), S(L"b")});
    PutColumn(0, 3, {N(5), Omit(), N(7)});
    static const std::vector<StatCase> cases = {
        {L"VAR", {Area(0, 0, 4, 0)}, Num(1)},
        {L"VARA", {Area(1, 0, 4, 0)}, Num(1)},
        {L"VARA", {Area(0, 0, 4, 0)}, Num(5.0 / 3)},  // the header is a 0
        {L"STDEVPA", {Area(0, 0, 4, 0)}, Num(sqrt(1.25))},
        {L"VARA", {Area(0, 0, 65535, 0)}, Num(5.0 / 3)},  // a whole column
        {L"SKEW", {Area(0, 0, 4, 0)}, Num(0)},
        {L"TRIMMEAN", {Area(0, 3, 2, 3), N(0)}, Num(6)},
        {L"MINA", {Area(0, 3, 2, 3)}, Num(5)},
        {L"MAXA", {Area(0, 2, 1, 2), N(-1)}, Num(0)},
        {L"MAX", {Area(0, 2, 1, 2)}, Num(0)},
        {L"MIN", {Area(0, 2, 1, 2)}, Num(0)},
        {L"AVERAGEA", {Area(0, 1, 2, 1)}, Num(11.0 / 3)},
        {L"AVERAGE", {Area(0, 1, 2, 1)}, Num(10)},
        {L"AVERAGEA", {Area(0, 1, 3, 1)}, Err(ERR_DIV0)},  // the error cell is the result
        {L"COUNTA", {Area(0, 1, 4, 1)}, Num(5)},
        {L"COUNTA", {Area(0, 0, 65535, 255)}, Num(13)},
        {L"COUNT", {Area(0, 1, 4, 1)}, Num(1)},
        {L"RANK", {N(2), Area(0, 0, 4, 0)}, Num(2)},
        {L"PERCENTILE", {Area(10, 0, 12, 2), N(0.5)}, Err(ERR_NA)},  // no cells at all
        {L"PERCENTILE", {Area(0, 2, 1, 2), N(0.5)}, Err(ERR_NUM)},   // cells, but no number
        {L"MEDIAN", {Area(0, 0, 4, 0), Area(0, 3, 2, 3)}, Num(3)},
    };
    RunStatCases(cases, 1e-14);
    static const std::vector<FormulaCase> formulas = {
        {L"=VARA(A1:A5)", Num(5.0 / 3)},
        {L"=VARA(A1:A65536)", Num(5.0 / 3)},
        {L"=SKEW(A1:A5)", Num(0)},
        {L"=MAXA(C1:C2,-1)", Num(0)},
        {L"=COUNTA(B1:B5)", Num(5)},
        {L"=RANK(2,A1:A5)", Num(2)},
        {L"=RANK(2,(A1:A5,D1:D3),1)", Num(2)},
        {L"=PERCENTILE(A11:C13,0.5)", Err(ERR_NA)},
        {L"=AVERAGE(B1:B3,D1:D3)", Num(22.0 / 3)},
    };
    RunFormulaCases(formulas, 1e-14);
}

// Through the interpreter, with the conversions the catalogue letters make;
// the first rows are values that other spreadsheet programs computed.
TEST_F(DescriptiveStatisticsTest, FormulasThroughTheInterpreter)
{
    static const std::vector<FormulaCase> cases = {
        {L"=AVERAGE(1,2,3,4,10)", Num(4)},
        {L"=MODE(1,2,2,3,3,3)", Num(3)},
        {L"=MIN(1,5,-3)", Num(-3)},
        {L"=MINA(1,TRUE)", Num(1)},
        {L"=SMALL({3,5,1,9,7},4)", Num(7)},
        {L"=SKEW(3,4,5,2,3,4,5,6,4,7)", Num(0.3595430714067975)},
        {L"=PERCENTILE({1,2,3,4,5,6,7,8,9,10},0.95)", Num(9.549999999999999)},
        {L"=PERCENTRANK({13,12,11,8,4,3,2,1,1,1},2)", Num(0.333)},
        {L"=RANK(3.5,{7,3.5,3.5,1,2},1)", Err(ERR_REF)},  // its second argument must be a reference
        {L"=FISHERINV(0.972955)", Num(0.7499999673941483)},
        {L"=VAR(1000000001,1000000002,1000000003)", Num(1)},
        {L"=VAR(5)", Err(ERR_DIV0)},
        {L"=VARP(5)", Num(0)},
        {L"=STDEV(TRUE,3)", Num(sqrt(2.0))},  // a logical given directly is converted by the letter
        {L"=MAXA(-5,TRUE)", Num(-5)},
        {L"=MEDIAN(1,2,3,4)", Num(2.5)},
        {L"=MODE(1,2,3)", Err(ERR_NA)},
        {L"=QUARTILE({1,2,3,4,5},4.9)", Num(5)},
        {L"=PERCENTRANK({1,2,3,4},2.5,3)", Num(0.5)},
        {L"=PERCENTRANK({1,2,3,4},2,0)", Err(ERR_NUM)},
        {L"=TRIMMEAN({1,2,3,4,5,6,7,8,9,100},0.25)", Num(5.5)},
        {L"=PERMUT(5,2)", Num(20)},
        {L"=PERMUT(0,0)", Err(ERR_NUM)},
        {L"=GEOMEAN(2,0)", Err(ERR_NUM)},
        {L"=HARMEAN(1,2)", Num(4.0 / 3)},
        {L"=KURT(1,2,3)", Err(ERR_DIV0)},
        {L"=FREQUENCY({0,1,2,6},{5;1})", Num(1)},
        {L"=AVERAGE(1,#N/A)", Err(ERR_NA)},
    };
    RunFormulaCases(cases, 1e-14);
    CellValue table = EvaluateStatFormula(L"=FREQUENCY({0,1,2,6},{5;1})");
    ExpectStatArray(table, 3, 1, {Num(1), Num(2), Num(1)}, 0);
    FreeCellValue(&table);
}
