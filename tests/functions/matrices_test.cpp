// The dense matrix cores (LU determinant and inverse, product, transpose) and
// MDETERM, MINVERSE and MMULT over arrays, numbers and areas.
#include <windows.h>

#include "tests/functions/statistics_test_support.h"

class MatricesTest : public StatisticsTest {};

// A well-conditioned n x n matrix with entries in [-1, 1] and a heavy diagonal.
static std::vector<double> SampleMatrix(int n)
{
    std::vector<double> a(n * n);
    unsigned state = 12345;
    for (int i = 0; i < n * n; i++) {
        state = state * 1103515245u + 12345u;
        a[i] = ((state >> 8) % 2001) / 1000.0 - 1.0;
    }
    for (int i = 0; i < n; i++) a[i * n + i] += n;
    return a;
}

TEST_F(MatricesTest, DeterminantByEliminationWithPivoting)
{
    struct Case {
        int n;
        std::vector<double> a;
        double determinant;
    };
    static const Case cases[] = {
        {1, {-4}, -4},
        {2, {1, 2, 3, 4}, -2},
        {3, {1, 2, 3, 4, 5, 6, 7, 8, 10}, -3},
        {3, {0, 0, 1, 0, 1, 0, 1, 0, 0}, -1},  // needs a row exchange at once
        {3, {0, 1, 0, 0, 0, 1, 1, 0, 0}, 1},   // two exchanges
        {2, {1, 2, 2, 4}, 0},
        {3, {1, 2, 3, 2, 4, 6, 0, 1, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        double d = 99;
        ASSERT_EQ(MATRIX_OK, ComputeDeterminant(c.a.data(), c.n, &d));
        EXPECT_NEAR(c.determinant, d, 1e-12);
    }
}

TEST_F(MatricesTest, InverseTimesMatrixIsTheIdentity)
{
    for (int n : {1, 2, 7, 50}) {
        SCOPED_TRACE(n);
        std::vector<double> a = SampleMatrix(n);
        double* inverse = NULL;
        ASSERT_EQ(MATRIX_OK, InvertMatrix(a.data(), n, &inverse));
        double* product = MultiplyMatrices(a.data(), inverse, n, n, n);
        ASSERT_NE(nullptr, product);
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) ASSERT_NEAR(i == j ? 1.0 : 0.0, product[i * n + j], 1e-12);
        FreeAndNull(&inverse);
        FreeAndNull(&product);
    }
    double singular[4] = {1, 2, 2, 4}, *inverse = (double*)1;
    EXPECT_EQ(MATRIX_SINGULAR, InvertMatrix(singular, 2, &inverse));
    EXPECT_EQ(nullptr, inverse);

    double wide[6] = {1, 2, 3, 4, 5, 6};
    double* t = TransposeMatrix(wide, 2, 3);
    ASSERT_NE(nullptr, t);
    static const double expected[6] = {1, 4, 2, 5, 3, 6};
    for (int i = 0; i < 6; i++) EXPECT_EQ(expected[i], t[i]);
    FreeAndNull(&t);
}

// A failed scratch allocation is reported once and is no determinant and no "singular".
TEST_F(MatricesTest, FailedAllocationIsNeitherZeroNorSingular)
{
    std::vector<double> a = SampleMatrix(4);
    long before = CountLiveBlocks();
    SetAllocationFailure(1);
    double d = 99;
    EXPECT_EQ(MATRIX_NO_MEMORY, ComputeDeterminant(a.data(), 4, &d));
    EXPECT_EQ(99, d);
    for (int failure = 1; failure <= 3; failure++) {
        SCOPED_TRACE(failure);
        ClearMessageBoxes();
        SetAllocationFailure(failure);
        double* inverse = NULL;
        MatrixStatus status = InvertMatrix(a.data(), 4, &inverse);
        SetAllocationFailure(0);
        EXPECT_EQ(MATRIX_NO_MEMORY, status);
        EXPECT_EQ(nullptr, inverse);
        EXPECT_EQ(1, CountMessageBoxes(L"메모리 부족"));
    }
    EXPECT_EQ(before, CountLiveBlocks());

    // Through the catalogue every failure gives #N/A until enough memory is there.
    StatArg matrix = Numbers(4, 4, a);
    for (int failure = 1;; failure++) {
        SCOPED_TRACE(failure);
        CellValue slot = BuildStatValue(matrix);
        CellValue slots[30] = {slot};
        CellValue result = {};
        EvalContext context = {0, 0, 0, 0};
        long blocks = CountLiveBlocks();
        ClearMessageBoxes();
        SetAllocationFailure(failure);
        Fn_MINVERSE(slots, &result, &context);
        SetAllocationFailure(0);
        int failed = result.type == VAL_ERROR;
        if (failed) {
            EXPECT_EQ(ERR_NA, result.error);
            EXPECT_EQ(1, CountMessageBoxes(L"메모리 부족"));
        } else {
            EXPECT_EQ(VAL_ARRAY, result.type);
        }
        FreeCellValue(&result);
        EXPECT_EQ(blocks, CountLiveBlocks());
        FreeCellValue(&slots[0]);
        if (!failed) break;
        ASSERT_LT(failure, 20);
    }
}

TEST_F(MatricesTest, MatrixFunctionsOverArraysAndNumbers)
{
    static const std::vector<StatCase> cases = {
        {L"MDETERM", {N(5)}, Num(5)},
        {L"MDETERM", {Numbers(2, 2, {1, 2, 3, 4})}, Num(-2)},
        {L"MDETERM", {Numbers(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 10})}, Num(-3)},
        {L"MDETERM", {Numbers(2, 3, {1, 2, 3, 4, 5, 6})}, Err(ERR_VALUE)},
        {L"MDETERM", {A(2, 2, {N(1), S(L"2"), N(3), N(4)})}, Err(ERR_VALUE)},
        {L"MDETERM", {Numbers(2, 2, {1e200, 1, 1, 1e200})}, Err(ERR_NUM)},  // overflows
        {L"MINVERSE", {Numbers(2, 3, {1, 2, 3, 4, 5, 6})}, Err(ERR_VALUE)},
        {L"MINVERSE", {Numbers(2, 2, {1, 2, 2, 4})}, Err(ERR_NUM)},
        {L"MINVERSE", {A(1, 1, {L(1)})}, Err(ERR_VALUE)},
        {L"MMULT", {Numbers(2, 3, {1, 2, 3, 4, 5, 6}), Numbers(2, 3, {1, 2, 3, 4, 5, 6})}, Err(ERR_VALUE)},
        {L"MMULT", {Numbers(1, 2, {1, 2}), A(2, 1, {N(1), E(ERR_NA)})}, Err(ERR_VALUE)},
    };
    RunStatCases(cases, 1e-12);

    CellValue r = CallStatistic(L"MINVERSE", {Numbers(2, 2, {1, 2, 3, 4})});
    ExpectStatArray(r, 2, 2, {Num(-2), Num(1), Num(1.5), Num(-0.5)}, 1e-14);
    FreeCellValue(&r);
    r = CallStatistic(L"MINVERSE", {N(4)});
    ExpectStatArray(r, 1, 1, {Num(0.25)}, 0);
    FreeCellValue(&r);
    r = CallStatistic(L"MMULT", {Numbers(2, 3, {1, 2, 3, 4, 5, 6}), Numbers(3, 2, {7, 8, 9, 10, 11, 12})});
    ExpectStatArray(r, 2, 2, {Num(58), Num(64), Num(139), Num(154)}, 0);
    FreeCellValue(&r);
    r = CallStatistic(L"MMULT", {N(2), N(3)});
    ExpectStatArray(r, 1, 1, {Num(6)}, 0);
    FreeCellValue(&r);
}

TEST_F(MatricesTest, FiftyByFiftyWithinASecond)
{
    std::vector<double> a = SampleMatrix(50);
    DWORD start = GetTickCount();
    CellValue d = CallStatistic(L"MDETERM", {Numbers(50, 50, a)});
    CellValue inverse = CallStatistic(L"MINVERSE", {Numbers(50, 50, a)});
    CellValue product = CallStatistic(L"MMULT", {Numbers(50, 50, a), Numbers(50, 50, a)});
    EXPECT_LT(GetTickCount() - start, 1000u);
    EXPECT_EQ(VAL_NUMBER, d.type);
    EXPECT_GT(d.number, 0);
    ASSERT_EQ(VAL_ARRAY, inverse.type);
    EXPECT_EQ(50, inverse.array.rows);
    ASSERT_EQ(VAL_ARRAY, product.type);
    EXPECT_EQ(50, product.array.columns);
    FreeCellValue(&d);
    FreeCellValue(&inverse);
    FreeCellValue(&product);
}

class MatricesSheetTest : public StatisticsSheetTest {};

TEST_F(MatricesSheetTest, AreasMustBeAllNumbers)
{
    PutColumn(0, 0, {N(1), N(3)});
    PutColumn(0, 1, {N(2), N(4)});
    PutColumn(0, 2, {N(5), Omit()});  // C2 only formatted
    static const std::vector<StatCase> cases = {
        {L"MDETERM", {Area(0, 0, 1, 1)}, Num(-2)},
        {L"MDETERM", {Area(0, 1, 1, 2)}, Err(ERR_VALUE)},
    };
    RunStatCases(cases, 1e-14);
    CellValue r = CallStatistic(L"MMULT", {Area(0, 0, 0, 1), Area(0, 0, 1, 0)});
    ExpectStatArray(r, 1, 1, {Num(7)}, 0);
    FreeCellValue(&r);
}

TEST_F(MatricesTest, FormulasThroughTheInterpreter)
{
    static const std::vector<FormulaCase> cases = {
        {L"=MDETERM({1,2;3,4})", Num(-2)},
        {L"=MDETERM(5)", Num(5)},
        {L"=MDETERM({1,2,3;4,5,6})", Err(ERR_VALUE)},
        {L"=MINVERSE({1,2;2,4})", Err(ERR_NUM)},
        {L"=MINVERSE(4)", Num(0.25)},
        {L"=MMULT(2,3)", Num(6)},
        {L"=MMULT({1,2,3;4,5,6},{1,2,3;4,5,6})", Err(ERR_VALUE)},
        {L"=MDETERM(\"text\")", Err(ERR_VALUE)},
    };
    RunFormulaCases(cases, 1e-14);
    CellValue inverse = EvaluateStatFormula(L"=MINVERSE({1,2;3,4})");
    ExpectStatArray(inverse, 2, 2, {Num(-2), Num(1), Num(1.5), Num(-0.5)}, 1e-14);
    FreeCellValue(&inverse);
}
