// The dense matrix cores (LU determinant and inverse, product, transpose) and
// MDETERM, MINVERSE and MMULT over arrays, numbers and areas.
#include <windows.h>

#include "functions/statistics.h"
#include "tests/common/allocation_failures.h"
#include "tests/common/routine_support.h"

namespace {

// Checks the matrix code at three levels: the cores called directly on row-major double buffers,
// the routines called through the catalogue with cell values, and whole formulas run by the
// interpreter. Direct tests compare status codes and numbers, and the caller frees the buffers
// that the cores hand back. Catalogue tests look at the result's type, its error code or its
// elements, then release it with FreeCellValue. One test makes allocations fail in turn and
// compares live block counts to show that nothing stays behind.
class MatricesTest : public ModelTest {};

// A well-conditioned n x n matrix with entries in [-1, 1] and a heavy diagonal.
std::vector<double> SampleMatrix(int n)
{
    std::vector<double> a(n * n);
    unsigned state = 12345;
    for (int i = 0; i < n * n; i++) {
        // Unsigned arithmetic wraps by definition, so the fixed seed gives the same matrix on
        // every run. The remainder 0 to 2000 becomes -1.0 to 1.0 in steps of 0.001.
        state = state * 1103515245u + 12345u;
        a[i] = ((state >> 8) % 2001) / 1000.0 - 1.0;
    }
    // Each diagonal entry ends up between n - 1 and n + 1, while the other n - 1 entries of its
    // row add up to at most n - 1 in magnitude. This keeps the inverse accurate enough for the
    // tight tolerances below.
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
    // The third case expands to 1*(50-48) - 2*(40-42) + 3*(32-35) = -3. The two permutation
    // matrices check the sign: one exchange gives -1, two give +1. The singular matrices must
    // report MATRIX_OK with determinant 0, since zero is a valid answer here and not a failure.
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
        // Starts at a value no case expects, so a core that returned MATRIX_OK without storing a
        // result would be noticed.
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
    // The pointer starts as a non-null dummy that is never dereferenced, so the null check proves
    // that InvertMatrix itself clears the output for a singular matrix.
    double singular[4] = {1, 2, 2, 4}, *inverse = (double*)1;
    EXPECT_EQ(MATRIX_SINGULAR, InvertMatrix(singular, 2, &inverse));
    EXPECT_EQ(nullptr, inverse);

    double wide[6] = {1, 2, 3, 4, 5, 6};
    double* t = TransposeMatrix(wide, 2, 3);
    ASSERT_NE(nullptr, t);
    // The rows 1 2 3 and 4 5 6 become the three rows 1 4, 2 5 and 3 6. A non-square input shows up
    // any mix-up of row and column counts.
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
    // On failure the determinant output is left untouched, unlike the inverse pointer, which must
    // be null.
    EXPECT_EQ(99, d);
    double* inverse = NULL;
    MatrixStatus status = MATRIX_NO_MEMORY;
    int failures = RunEachAllocationFailing({
        .prepare = [&] { inverse = NULL; },
        .act = [&] { status = InvertMatrix(a.data(), 4, &inverse); },
        .check =
            [&](AllocationFailureRun& run) {
                // A run in which no allocation failed owns a real inverse, which must be freed
                // here or the block count at the end would not match.
                if (!run.failed) {
                    FreeAndNull(&inverse);
                    return;
                }
                EXPECT_EQ(MATRIX_NO_MEMORY, status);
                EXPECT_EQ(nullptr, inverse);
            },
        .limit = 10,
    });
    // Pins the number of allocations in InvertMatrix that can fail; a change to its scratch
    // buffers has to change this number too.
    EXPECT_EQ(3, failures);
    EXPECT_EQ(before, CountLiveBlocks());

    // Through the catalogue every failure gives #N/A until enough memory is there.
    RoutineArg matrix = NumbersArg(4, 4, a);
    CellValue slots[30] = {};
    CellValue result = {};
    long start = 0;
    RunEachAllocationFailing({
        .prepare =
            [&] {
                // Counted before the argument is built, so that the check can state the level
                // reached once the argument is gone again.
                start = CountLiveBlocks();
                slots[0] = MakeArgValue(matrix);
                result = {};
            },
        .act =
            [&] {
                EvalContext context = {0, 0, 0, 0};
                Fn_MINVERSE(slots, &result, &context);
            },
        .check =
            [&](AllocationFailureRun& run) {
                if (run.failed) {
                    EXPECT_EQ(VAL_ERROR, result.type);
                    EXPECT_EQ(ERR_NA, result.error);
                } else {
                    EXPECT_EQ(VAL_ARRAY, result.type);
                }
                // The order matters: the result is freed first, so the comparison with heldBefore
                // shows that the routine left nothing else behind while the argument is still
                // alive. Only then is the argument freed and the expected level lowered to match.
                FreeCellValue(&result);
                EXPECT_EQ(run.heldBefore, CountLiveBlocks());
                FreeCellValue(&slots[0]);
                run.expectedHeld = start;   // the argument, made before the act, is freed
            },
        .limit = 20,
    });
}

TEST_F(MatricesTest, MatrixFunctionsOverArraysAndNumbers)
{
    // Elements must be real numbers: the text "2" and a boolean are refused, not converted, and an
    // #N/A element of MMULT yields ERR_VALUE instead of being passed on. In the overflow case the
    // product 1e200 * 1e200 is beyond the range of a double, which gives ERR_NUM.
    static const std::vector<CatalogueCase> cases = {
        {L"MDETERM", {NumArg(5)}, IsNumber(5)},
        {L"MDETERM", {NumbersArg(2, 2, {1, 2, 3, 4})}, IsNumber(-2)},
        {L"MDETERM", {NumbersArg(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 10})}, IsNumber(-3)},
        {L"MDETERM", {NumbersArg(2, 3, {1, 2, 3, 4, 5, 6})}, IsError(ERR_VALUE)},
        {L"MDETERM", {ArrayArg(2, 2, {NumArg(1), TextArg(L"2"), NumArg(3), NumArg(4)})}, IsError(ERR_VALUE)},
        {L"MDETERM", {NumbersArg(2, 2, {1e200, 1, 1, 1e200})}, IsError(ERR_NUM)},  // overflows
        {L"MINVERSE", {NumbersArg(2, 3, {1, 2, 3, 4, 5, 6})}, IsError(ERR_VALUE)},
        {L"MINVERSE", {NumbersArg(2, 2, {1, 2, 2, 4})}, IsError(ERR_NUM)},
        {L"MINVERSE", {ArrayArg(1, 1, {BoolArg(1)})}, IsError(ERR_VALUE)},
        {L"MMULT", {NumbersArg(2, 3, {1, 2, 3, 4, 5, 6}), NumbersArg(2, 3, {1, 2, 3, 4, 5, 6})}, IsError(ERR_VALUE)},
        {L"MMULT", {NumbersArg(1, 2, {1, 2}), ArrayArg(2, 1, {NumArg(1), ErrorArg(ERR_NA)})}, IsError(ERR_VALUE)},
    };
    RunCatalogueCases(cases, 1e-12);

    // The determinant is -2, so the inverse is {4, -2, -3, 1} divided by -2.
    CellValue r = CallCatalogueRoutine(L"MINVERSE", {NumbersArg(2, 2, {1, 2, 3, 4})});
    EXPECT_TRUE(ArrayMatches(r, 2, 2, {IsNumber(-2), IsNumber(1), IsNumber(1.5), IsNumber(-0.5)}, 1e-14));
    FreeCellValue(&r);
    // A plain number counts as a 1 x 1 matrix, and the routine still answers with an array.
    r = CallCatalogueRoutine(L"MINVERSE", {NumArg(4)});
    EXPECT_TRUE(ArrayMatches(r, 1, 1, {IsNumber(0.25)}, 0));
    FreeCellValue(&r);
    // The first element is 1*7 + 2*9 + 3*11 = 58 and the last is 4*8 + 5*10 + 6*12 = 154.
    r = CallCatalogueRoutine(L"MMULT", {NumbersArg(2, 3, {1, 2, 3, 4, 5, 6}), NumbersArg(3, 2, {7, 8, 9, 10, 11, 12})});
    EXPECT_TRUE(ArrayMatches(r, 2, 2, {IsNumber(58), IsNumber(64), IsNumber(139), IsNumber(154)}, 0));
    FreeCellValue(&r);
    r = CallCatalogueRoutine(L"MMULT", {NumArg(2), NumArg(3)});
    EXPECT_TRUE(ArrayMatches(r, 1, 1, {IsNumber(6)}, 0));
    FreeCellValue(&r);
}

// A 50 x 50 matrix is past what an expansion by minors could ever finish
// (50! terms); the time of the elimination is measured by bench/function_benchmark.
TEST_F(MatricesTest, FiftyByFiftyMatricesAreComputed)
{
    std::vector<double> a = SampleMatrix(50);
    CellValue d = CallCatalogueRoutine(L"MDETERM", {NumbersArg(50, 50, a)});
    CellValue inverse = CallCatalogueRoutine(L"MINVERSE", {NumbersArg(50, 50, a)});
    CellValue product = CallCatalogueRoutine(L"MMULT", {NumbersArg(50, 50, a), NumbersArg(50, 50, a)});
    EXPECT_EQ(VAL_NUMBER, d.type);
    // The dominant positive diagonal makes the determinant positive. Its size is around 50^50,
    // about 1e85, well within the range of a double.
    EXPECT_GT(d.number, 0);
    ASSERT_EQ(VAL_ARRAY, inverse.type);
    EXPECT_EQ(50, inverse.array.rows);
    ASSERT_EQ(VAL_ARRAY, product.type);
    EXPECT_EQ(50, product.array.columns);
    FreeCellValue(&d);
    FreeCellValue(&inverse);
    FreeCellValue(&product);
}

class MatricesSheetTest : public ValueSheetTest {};

TEST_F(MatricesSheetTest, AreasMustBeAllNumbers)
{
    PutColumn(0, 0, {NumArg(1), NumArg(3)});
    PutColumn(0, 1, {NumArg(2), NumArg(4)});
    PutColumn(0, 2, {NumArg(5), EmptyArg()});  // C2 only formatted
    // A1:B2 holds 1, 2, 3, 4 and gives -2. B1:C2 takes in the empty C2, which is refused instead
    // of being read as zero.
    static const std::vector<CatalogueCase> cases = {
        {L"MDETERM", {AreaArg(0, 0, 1, 1)}, IsNumber(-2)},
        {L"MDETERM", {AreaArg(0, 1, 1, 2)}, IsError(ERR_VALUE)},
    };
    RunCatalogueCases(cases, 1e-14);
    // Row A1:B1 times column A1:A2 is 1*1 + 2*3 = 7.
    CellValue r = CallCatalogueRoutine(L"MMULT", {AreaArg(0, 0, 0, 1), AreaArg(0, 0, 1, 0)});
    EXPECT_TRUE(ArrayMatches(r, 1, 1, {IsNumber(7)}, 0));
    FreeCellValue(&r);
}

TEST_F(MatricesTest, FormulasThroughTheInterpreter)
{
    // In array constants a comma separates columns and a semicolon separates rows. MINVERSE(4) and
    // MMULT(2,3) are expected as plain numbers here, while the direct catalogue calls above return
    // 1 x 1 arrays.
    static const std::vector<FormulaCase> cases = {
        {L"=MDETERM({1,2;3,4})", IsNumber(-2)},
        {L"=MDETERM(5)", IsNumber(5)},
        {L"=MDETERM({1,2,3;4,5,6})", IsError(ERR_VALUE)},
        {L"=MINVERSE({1,2;2,4})", IsError(ERR_NUM)},
        {L"=MINVERSE(4)", IsNumber(0.25)},
        {L"=MMULT(2,3)", IsNumber(6)},
        {L"=MMULT({1,2,3;4,5,6},{1,2,3;4,5,6})", IsError(ERR_VALUE)},
        {L"=MDETERM(\"text\")", IsError(ERR_VALUE)},
    };
    RunFormulaCases(cases, WholeFormulaRun(1e-14));
    CellValue inverse = EvaluateFormulaText(L"=MINVERSE({1,2;3,4})", WholeFormulaRun());
    EXPECT_TRUE(ArrayMatches(inverse, 2, 2, {IsNumber(-2), IsNumber(1), IsNumber(1.5), IsNumber(-0.5)}, 1e-14));
    FreeCellValue(&inverse);
}

}  // namespace
