// CHITEST, FTEST, TTEST, ZTEST and PROB over arrays and cells.
#include "tests/functions/statistics_test_support.h"

class StatisticalTestsTest : public StatisticsTest {};

TEST_F(StatisticalTestsTest, TestsOverArrays)
{
    const StatArg a = Row({3, 4, 5, 8, 9, 1, 2, 4, 5}), b = Row({6, 19, 3, 2, 14, 4, 5, 17, 1});
    static const std::vector<StatCase> cases = {
        {L"CHITEST", {Numbers(3, 2, {58, 35, 11, 25, 10, 23}), Numbers(3, 2, {45.35, 47.65, 17.56, 18.44, 16.09, 16.91})},
         Num(0.00030819201700830947)},
        {L"CHITEST", {Numbers(2, 2, {1, 2, 3, 4}), Numbers(2, 2, {1, 2, 3, 4})}, Num(1)},
        {L"CHITEST", {Col({1, 2, 3}), Col({1, 2, 3})}, Err(ERR_NA)},
        {L"CHITEST", {Numbers(2, 2, {1, 2, 3, 4}), Row({1, 2, 3, 4})}, Err(ERR_NA)},
        {L"CHITEST", {Numbers(2, 2, {1, 2, 3, 4}), Numbers(2, 2, {1, 0, 3, 4})}, Err(ERR_DIV0)},
        {L"CHITEST", {A(2, 2, {N(1), N(2), E(ERR_REF), N(4)}), A(2, 2, {N(1), E(ERR_NUM), N(3), N(4)})}, Err(ERR_NUM)},
        {L"FTEST", {Row({6, 7, 9, 15, 21}), Row({20, 28, 31, 38, 40})}, Num(0.6483178467861745)},
        {L"FTEST", {Row({1, 2, 3}), Row({11, 12, 13})}, Num(1)},
        {L"FTEST", {Row({4, 4, 4}), Row({1, 2, 3})}, Err(ERR_DIV0)},
        {L"FTEST", {Row({4}), Row({1, 2, 3})}, Err(ERR_DIV0)},
        {L"FTEST", {Row({1e9 + 1, 1e9 + 2, 1e9 + 3}), Row({11, 12, 13})}, Num(1)},
        {L"TTEST", {a, b, N(2), N(1)}, Num(0.19601578492528207)},
        {L"TTEST", {a, b, N(1.9), N(1)}, Num(0.098007892462641053)},  // tails truncated to 1
        {L"TTEST", {a, b, N(2), N(2)}, Num(0.19199588676039622)},
        {L"TTEST", {a, b, N(2), N(3)}, Num(0.20229392336867789)},
        {L"TTEST", {a, Row({6, 19, 3}), N(2), N(1)}, Err(ERR_NA)},
        {L"TTEST", {a, b, N(3), N(1)}, Err(ERR_NUM)},
        {L"TTEST", {a, b, N(2), N(0)}, Err(ERR_NUM)},
        {L"TTEST", {Row({1, 2, 3}), Row({2, 3, 4}), N(2), N(1)}, Err(ERR_DIV0)},  // every difference equal
        {L"TTEST", {Row({5, 5}), Row({7, 7}), N(2), N(2)}, Err(ERR_DIV0)},
        {L"TTEST", {A(1, 3, {N(1), S(L"x"), N(2)}), Row({1, 100, 3}), N(2), N(1)},
         Num(0.5)},  // the pair with the text is dropped: differences 0 and -1
        {L"TTEST", {Row({1, 2}), A(1, 2, {N(1), E(ERR_REF)}), N(2), N(2)}, Err(ERR_REF)},
        {L"ZTEST", {Row({3, 6, 7, 8, 6, 5, 4, 2, 1, 9}), N(4)}, Num(0.09057419685136376)},
        {L"ZTEST", {Row({3, 6, 7, 8, 6, 5, 4, 2, 1, 9}), N(4), N(2)}, Num(0.040995160500191487)},
        {L"ZTEST", {N(5), N(4)}, Err(ERR_DIV0)},
        {L"ZTEST", {Row({1, 2}), N(4), N(0)}, Err(ERR_NUM)},
        {L"ZTEST", {A(1, 1, {S(L"x")}), N(4)}, Err(ERR_NA)},
        {L"PROB", {Row({1, 2, 3}), Row({0.2, 0.3, 0.5}), N(2), N(3)}, Num(0.8)},
        {L"PROB", {Row({1, 2, 3}), Row({0.2, 0.3, 0.5}), N(2)}, Num(0.3)},
        {L"PROB", {Row({0, 1, 2, 3}), Row({0.2, 0.3, 0.1, 0.4}), N(2)}, Num(0.1)},
        {L"PROB", {Row({0, 1, 2, 3}), Row({0.2, 0.3, 0.1, 0.4}), N(1), N(3)}, Num(0.8)},
        {L"PROB", {Row({1, 2, 3}), Row({0.7, 0.2, 0.1}), N(1)}, Num(0.7)},  // adds up to 1 only within rounding
        {L"PROB", {Row({1, 2, 3}), Row({0.2, 0.3, 0.4}), N(2)}, Err(ERR_NUM)},
        {L"PROB", {Row({1, 2, 3}), Row({0, 0.5, 0.5}), N(2)}, Err(ERR_NUM)},
        {L"PROB", {Row({1, 2, 3}), Row({0.5, 0.5}), N(2)}, Err(ERR_NA)},
        {L"PROB", {Row({1, 2}), A(1, 2, {N(1), E(ERR_REF)}), N(2)}, Err(ERR_REF)},
        {L"PROB", {Numbers(2, 1, {1, 2}), Row({0.5, 0.5}), N(1)}, Num(0.5)},  // shapes may differ
    };
    RunStatCases(cases, 1e-9);
}

TEST_F(StatisticalTestsTest, ManyDegreesOfFreedom)
{
    std::vector<double> a, b;
    for (int i = 0; i < 300; i++) {
        a.push_back((i * 37 % 101) / 10.0);
        b.push_back((i * 53 % 97) / 10.0 + 0.4);
    }
    RunStatCases({{L"TTEST", {Row(a), Row(b), N(2), N(2)}, Num(0.42827964185691446)}}, 1e-9);
}

// The same samples moved far from zero give the same probabilities.
TEST_F(StatisticalTestsTest, DataFarFromZero)
{
    std::vector<double> a = {3, 4, 5, 8, 9, 1, 2, 4, 5}, b = {6, 19, 3, 2, 14, 4, 5, 17, 1};
    std::vector<double> z = {3, 6, 7, 8, 6, 5, 4, 2, 1, 9};
    for (double& v : a) v += 1e9;
    for (double& v : b) v += 1e9;
    for (double& v : z) v += 1e9;
    static const std::vector<StatCase> cases = {
        {L"TTEST", {Row(a), Row(b), N(2), N(1)}, Num(0.19601578492528207)},
        {L"TTEST", {Row(a), Row(b), N(2), N(2)}, Num(0.19199588676039622)},
        {L"TTEST", {Row(a), Row(b), N(2), N(3)}, Num(0.20229392336867789)},
        {L"FTEST", {Row(a), Row(b)}, Num(0.012763404751747401)},
        {L"ZTEST", {Row(z), N(1e9 + 4)}, Num(0.09057419685136376)},
        {L"ZTEST", {Row(z), N(1e9 + 4), N(2)}, Num(0.040995160500191487)},
    };
    RunStatCases(cases, 1e-9);
}

class StatisticalTestsSheetTest : public StatisticsSheetTest {};

TEST_F(StatisticalTestsSheetTest, CellsThatAreNotNumbersArePassedOver)
{
    PutColumn(0, 0, {S(L"Values"), N(3), N(6), N(7), N(8), N(6), N(5), N(4), N(2), N(1), N(9), Omit()});
    PutColumn(0, 1, {N(1), N(2), N(3)});
    PutColumn(0, 2, {N(0.2), N(0.3), N(0.5)});
    static const std::vector<StatCase> cases = {
        {L"ZTEST", {Area(0, 0, 11, 0), N(4)}, Num(0.09057419685136376)},
        {L"PROB", {Area(0, 1, 2, 1), Area(0, 2, 2, 2), N(2), N(3)}, Num(0.8)},
        {L"PROB", {Area(0, 1, 65535, 1), Area(0, 2, 65535, 2), N(2), N(3)}, Num(0.8)},
        {L"FTEST", {Area(0, 0, 65535, 0), Area(0, 1, 2, 1)}, Num(0.2706619069876018)},
    };
    RunStatCases(cases, 1e-9);
}

TEST_F(StatisticalTestsTest, FormulasThroughTheInterpreter)
{
    static const std::vector<FormulaCase> cases = {
        {L"=TTEST({3,4,5,8,9,1,2,4,5},{6,19,3,2,14,4,5,17,1},2,1)", Num(0.19601578492528207)},
        {L"=FTEST({6,7,9,15,21},{20,28,31,38,40})", Num(0.6483178467861749)},
        {L"=PROB({0,1,2,3},{0.2,0.3,0.1,0.4},2)", Num(0.1)},
        {L"=PROB({0,1,2,3},{0.2,0.3,0.1,0.4},1,3)", Num(0.8)},
        {L"=CHITEST({1;2;3},{1;2;3})", Err(ERR_NA)},
        {L"=CHITEST({1,2;3,4},{1,2;3,4})", Num(1)},
        {L"=TTEST({1,2,3},{1,2},2,1)", Err(ERR_NA)},
        {L"=TTEST({1,2,3},{1,2,4},3,1)", Err(ERR_NUM)},
        {L"=ZTEST(5,4)", Err(ERR_DIV0)},
        {L"=ZTEST({1,2},4,0)", Err(ERR_NUM)},
    };
    RunFormulaCases(cases, 1e-12);
}
