// The scalar math and trigonometry routines, the factorial, binomial and angle
// cores, and the random-number generator.
#include "tests/common/routine_support.h"

#include <math.h>

namespace {

// Checks scalar math routines by feeding them literal arguments and comparing the returned value
// or error code with a fixed expectation. Most tests fill a table of label, routine, arguments and
// expected result and hand it to a shared runner; the integer conversions, the factorial, binomial
// and angle cores and the random fraction are also called directly, because they answer edge cases
// differently from the routines. The last test goes in by formula text instead of by function. The
// random tests share the generator's state, so they seed it before drawing and depend on the order
// of the draws.
class ArithmeticTest : public ModelTest {};

// Serves both as an argument and as an expected value. Rows that compare with it without a
// tolerance need the routine to return this very double, so the digits must not be shortened.
const double PI_DOUBLE = 3.141592653589793;

// Pins the direction of each rounding routine. ROUNDUP, EVEN and ODD move away from zero,
// ROUNDDOWN and TRUNC move towards it, and INT goes down: INT(-2.5) is -3 while TRUNC(-5.9) is -5.
TEST_F(ArithmeticTest, RoundsTheDecimalNumberTheUserSees)
{
    // A plain floor or ceiling of the scaled value would give 0.28 for ROUNDDOWN(0.29,2) and 0.4
    // for ROUNDUP(0.1+0.2,1), so scaling noise has to be absorbed first. Digit counts are cut to
    // whole numbers (2.9 acts as 2) and may be huge: 1e10 digits leave 1.5 alone and -1e10 digits
    // give 0. ROUNDUP(5,-400) is an error because the next step away from zero would be 1e400,
    // beyond a double. ODD(0) is 1, as zero is even and must still move.
    static const RoutineCase cases[] = {
        // Scaled in binary these are 28.999999999999996 and 3.0000000000000004.
        {"ROUNDDOWN(0.29,2)", Fn_ROUNDDOWN, {NumArg(0.29), NumArg(2)}, IsNumber(0.29)},
        {"ROUNDUP(0.1+0.2,1)", Fn_ROUNDUP, {NumArg(0.1 + 0.2), NumArg(1)}, IsNumber(0.3)},
        {"TRUNC(-2.567,1)", Fn_TRUNC, {NumArg(-2.567), NumArg(1)}, IsNumber(-2.5)},
        {"TRUNC(5.9)", Fn_TRUNC, {NumArg(5.9)}, IsNumber(5)},
        {"TRUNC(-5.9)", Fn_TRUNC, {NumArg(-5.9)}, IsNumber(-5)},
        {"ROUNDUP(-2.1,0)", Fn_ROUNDUP, {NumArg(-2.1), NumArg(0)}, IsNumber(-3)},
        {"ROUNDDOWN(-2.9,0)", Fn_ROUNDDOWN, {NumArg(-2.9), NumArg(0)}, IsNumber(-2)},
        {"ROUNDUP(2.11,1)", Fn_ROUNDUP, {NumArg(2.11), NumArg(1)}, IsNumber(2.2)},
        {"ROUNDUP(5,0) stays", Fn_ROUNDUP, {NumArg(5), NumArg(0)}, IsNumber(5)},
        {"ROUNDDOWN(1234.5678,-2)", Fn_ROUNDDOWN, {NumArg(1234.5678), NumArg(-2)}, IsNumber(1200)},
        {"ROUNDUP(1234.5678,-2)", Fn_ROUNDUP, {NumArg(1234.5678), NumArg(-2)}, IsNumber(1300)},
        {"ROUNDDOWN(1.2345,2.9) uses 2 digits", Fn_ROUNDDOWN, {NumArg(1.2345), NumArg(2.9)}, IsNumber(1.23)},
        // Beyond 32-bit integers and beyond the double range of the scaled value.
        {"ROUNDDOWN(30000000000.5,0)", Fn_ROUNDDOWN, {NumArg(30000000000.5), NumArg(0)}, IsNumber(30000000000.0)},
        {"ROUNDUP(-30000000000.5,0)", Fn_ROUNDUP, {NumArg(-30000000000.5), NumArg(0)}, IsNumber(-30000000001.0)},
        {"ROUNDUP(1e300,20)", Fn_ROUNDUP, {NumArg(1e300), NumArg(20)}, IsNumber(1e300)},
        {"ROUNDDOWN(1.5,1e10)", Fn_ROUNDDOWN, {NumArg(1.5), NumArg(1e10)}, IsNumber(1.5)},
        {"ROUNDDOWN(123.4,-1e10)", Fn_ROUNDDOWN, {NumArg(123.4), NumArg(-1e10)}, IsNumber(0)},
        {"ROUNDUP(5,-400)", Fn_ROUNDUP, {NumArg(5), NumArg(-400)}, IsError(ERR_NUM)},

        {"INT(-2.5)", Fn_INT, {NumArg(-2.5)}, IsNumber(-3)},
        {"INT(2.5)", Fn_INT, {NumArg(2.5)}, IsNumber(2)},
        {"EVEN(1.5)", Fn_EVEN, {NumArg(1.5)}, IsNumber(2)},
        {"EVEN(-1)", Fn_EVEN, {NumArg(-1)}, IsNumber(-2)},
        {"EVEN(2)", Fn_EVEN, {NumArg(2)}, IsNumber(2)},
        {"ODD(0)", Fn_ODD, {NumArg(0)}, IsNumber(1)},
        {"ODD(2)", Fn_ODD, {NumArg(2)}, IsNumber(3)},
        {"ODD(-2)", Fn_ODD, {NumArg(-2)}, IsNumber(-3)},
        {"ODD(1)", Fn_ODD, {NumArg(1)}, IsNumber(1)},
    };
    RunRoutineCasesAsFormulas(cases);
}

// Covers the routines built on a quotient, where the sign rules and the treatment of a zero
// divisor differ from one routine to the next.
TEST_F(ArithmeticTest, MultiplesRemaindersAndQuotients)
{
    // A zero step gives 0 in CEILING but ERR_DIV0 in FLOOR, and a step of the opposite sign is
    // ERR_NUM in both. With both negative the count of steps is rounded: -2.5 / -2 is 1.25, down
    // to 1, so FLOOR gives -2. MOD takes the divisor's sign: -1e17 leaves -5 on division by 7, and
    // adding 7 gives 2. An exact multiple such as MOD(-6,3) must stay 0 and not become 3. QUOTIENT
    // cuts towards zero, so -2.5 becomes -2, yet 0.7 / 0.1 must count as 7.
    static const RoutineCase cases[] = {
        {"CEILING(5,0)", Fn_CEILING, {NumArg(5), NumArg(0)}, IsNumber(0)},
        {"CEILING(2.5,1)", Fn_CEILING, {NumArg(2.5), NumArg(1)}, IsNumber(3)},
        {"CEILING(-2.5,-1)", Fn_CEILING, {NumArg(-2.5), NumArg(-1)}, IsNumber(-3)},
        {"CEILING(-5,2)", Fn_CEILING, {NumArg(-5), NumArg(2)}, IsError(ERR_NUM)},
        {"CEILING(0.3,0.1)", Fn_CEILING, {NumArg(0.3), NumArg(0.1)}, IsNumber(0.3, 1e-15)},
        {"FLOOR(5,0)", Fn_FLOOR, {NumArg(5), NumArg(0)}, IsError(ERR_DIV0)},
        {"FLOOR(5,-2)", Fn_FLOOR, {NumArg(5), NumArg(-2)}, IsError(ERR_NUM)},
        {"FLOOR(-2.5,-2)", Fn_FLOOR, {NumArg(-2.5), NumArg(-2)}, IsNumber(-2)},
        // 0.7 / 0.1 is 6.999999999999999 in binary.
        {"FLOOR(0.7,0.1)", Fn_FLOOR, {NumArg(0.7), NumArg(0.1)}, IsNumber(0.7, 1e-15)},
        {"FLOOR(0,3)", Fn_FLOOR, {NumArg(0), NumArg(3)}, IsNumber(0)},

        {"MOD(-3,2)", Fn_MOD, {NumArg(-3), NumArg(2)}, IsNumber(1)},
        {"MOD(3,-2)", Fn_MOD, {NumArg(3), NumArg(-2)}, IsNumber(-1)},
        {"MOD(-10,3)", Fn_MOD, {NumArg(-10), NumArg(3)}, IsNumber(2)},
        {"MOD(5.5,2)", Fn_MOD, {NumArg(5.5), NumArg(2)}, IsNumber(1.5)},
        {"MOD(-6,3)", Fn_MOD, {NumArg(-6), NumArg(3)}, IsNumber(0)},
        {"MOD(1,0)", Fn_MOD, {NumArg(1), NumArg(0)}, IsError(ERR_DIV0)},
        // x - floor(x / d) x d gives 0 here: the quotient is past 2^53.
        {"MOD(1e17,3)", Fn_MOD, {NumArg(1e17), NumArg(3)}, IsNumber(1)},
        {"MOD(-1e17,7)", Fn_MOD, {NumArg(-1e17), NumArg(7)}, IsNumber(2)},

        {"QUOTIENT(5,2)", Fn_QUOTIENT, {NumArg(5), NumArg(2)}, IsNumber(2)},
        {"QUOTIENT(-5,2)", Fn_QUOTIENT, {NumArg(-5), NumArg(2)}, IsNumber(-2)},
        {"QUOTIENT(5,0)", Fn_QUOTIENT, {NumArg(5), NumArg(0)}, IsError(ERR_DIV0)},
        {"QUOTIENT(0.7,0.1)", Fn_QUOTIENT, {NumArg(0.7), NumArg(0.1)}, IsNumber(7)},
        {"QUOTIENT(1e10,3)", Fn_QUOTIENT, {NumArg(1e10), NumArg(3)}, IsNumber(3333333333.0)},
    };
    RunRoutineCasesAsFormulas(cases);
}

// Checks domain errors and overflow as well as values: a result that C would return as infinity or
// NaN has to come back as an error code.
TEST_F(ArithmeticTest, PowersRootsAndLogarithms)
{
    // The power rows differ from C's pow, which returns 1 for any base with exponent 0: here
    // POWER(0,0) and POWER(-2,0) are both ERR_NUM. A zero base with a negative exponent is
    // ERR_DIV0 instead. EXP(-745) expects the smallest positive double, so tiny results must not
    // be flushed to zero. LOG without a base uses 10, and LOG(8,1) is ERR_DIV0 because ln(1), the
    // divisor, is 0, while a negative base is ERR_NUM.
    static const RoutineCase cases[] = {
        {"ABS(-2)", Fn_ABS, {NumArg(-2)}, IsNumber(2)},
        {"SIGN(-0.5)", Fn_SIGN, {NumArg(-0.5)}, IsNumber(-1)},
        {"SIGN(0)", Fn_SIGN, {NumArg(0)}, IsNumber(0)},
        {"SIGN(3)", Fn_SIGN, {NumArg(3)}, IsNumber(1)},
        {"POWER(0,0)", Fn_POWER, {NumArg(0), NumArg(0)}, IsError(ERR_NUM)},
        {"POWER(0,-1)", Fn_POWER, {NumArg(0), NumArg(-1)}, IsError(ERR_DIV0)},
        {"POWER(-2,0)", Fn_POWER, {NumArg(-2), NumArg(0)}, IsError(ERR_NUM)},
        {"POWER(-8,0.5)", Fn_POWER, {NumArg(-8), NumArg(0.5)}, IsError(ERR_NUM)},
        {"POWER(-2,3)", Fn_POWER, {NumArg(-2), NumArg(3)}, IsNumber(-8)},
        {"POWER(0,2)", Fn_POWER, {NumArg(0), NumArg(2)}, IsNumber(0)},
        {"POWER(-8,1.5) has no real value", Fn_POWER, {NumArg(-8), NumArg(1.5)}, IsError(ERR_NUM)},
        {"POWER(10,400) overflows", Fn_POWER, {NumArg(10), NumArg(400)}, IsError(ERR_NUM)},
        {"SQRT(2)", Fn_SQRT, {NumArg(2)}, IsNumber(1.4142135623730951)},
        {"SQRT(-1)", Fn_SQRT, {NumArg(-1)}, IsError(ERR_NUM)},
        {"SQRTPI(1)", Fn_SQRTPI, {NumArg(1)}, IsNumber(1.7724538509055159, 1e-15)},
        {"SQRTPI(-1)", Fn_SQRTPI, {NumArg(-1)}, IsError(ERR_NUM)},
        {"EXP(-745)", Fn_EXP, {NumArg(-745)}, IsNumber(5e-324)},
        {"EXP(1)", Fn_EXP, {NumArg(1)}, IsNumber(2.718281828459045, 1e-15)},
        {"EXP(1000) overflows", Fn_EXP, {NumArg(1000)}, IsError(ERR_NUM)},
        {"LN(1)", Fn_LN, {NumArg(1)}, IsNumber(0)},
        {"LN(0)", Fn_LN, {NumArg(0)}, IsError(ERR_NUM)},
        {"LN(-1)", Fn_LN, {NumArg(-1)}, IsError(ERR_NUM)},
        // ln(1000) x log10(e) and ln(1000) / ln(10) are both 2.9999999999999996.
        {"LOG10(1000)", Fn_LOG10, {NumArg(1000)}, IsNumber(3)},
        {"LOG10(0)", Fn_LOG10, {NumArg(0)}, IsError(ERR_NUM)},
        {"LOG(1000)", Fn_LOG, {NumArg(1000)}, IsNumber(3)},
        {"LOG(1000,10)", Fn_LOG, {NumArg(1000), NumArg(10)}, IsNumber(3)},
        {"LOG(100)", Fn_LOG, {NumArg(100)}, IsNumber(2)},
        {"LOG(8,2)", Fn_LOG, {NumArg(8), NumArg(2)}, IsNumber(3, 1e-15)},
        {"LOG(8,1)", Fn_LOG, {NumArg(8), NumArg(1)}, IsError(ERR_DIV0)},
        {"LOG(0,2)", Fn_LOG, {NumArg(0), NumArg(2)}, IsError(ERR_NUM)},
        {"LOG(8,-2)", Fn_LOG, {NumArg(8), NumArg(-2)}, IsError(ERR_NUM)},
    };
    RunRoutineCasesAsFormulas(cases);
}

// Exercises the angle conversions and the circular and hyperbolic functions with their inverses,
// mainly at the ends of their domains and where a textbook formula loses its digits.
TEST_F(ArithmeticTest, AnglesAndCircularAndHyperbolicFunctions)
{
    // ATAN2 takes x before y, the reverse of C's atan2: ATAN2(0,1) is the point straight up, PI/2,
    // and ATAN2(-1,0) is PI. TANH(1000) must be 1 even though e^1000 overflows, so dividing two
    // raw exponentials would give NaN; COSH(1000) really is too large and is an error. ATANH and
    // FISHER are infinite at 1, hence ERR_NUM there. For ATANH(1e-20), 1 + x and 1 - x both round
    // to 1, so a direct logarithm of their ratio would return 0.
    static const RoutineCase cases[] = {
        {"PI()", Fn_PI, {}, IsNumber(PI_DOUBLE)},
        {"DEGREES(PI())", Fn_DEGREES, {NumArg(PI_DOUBLE)}, IsNumber(180, 1e-15)},
        {"RADIANS(180)", Fn_RADIANS, {NumArg(180)}, IsNumber(PI_DOUBLE, 1e-15)},
        {"SIN(PI()/2)", Fn_SIN, {NumArg(PI_DOUBLE / 2)}, IsNumber(1)},
        {"COS(0)", Fn_COS, {NumArg(0)}, IsNumber(1)},
        {"TAN(PI()/4)", Fn_TAN, {NumArg(PI_DOUBLE / 4)}, IsNumber(1, 1e-15)},
        {"ASIN(0.5)", Fn_ASIN, {NumArg(0.5)}, IsNumber(0.5235987755982989, 1e-15)},
        {"ASIN(1.5)", Fn_ASIN, {NumArg(1.5)}, IsError(ERR_NUM)},
        {"ACOS(-1)", Fn_ACOS, {NumArg(-1)}, IsNumber(PI_DOUBLE)},
        {"ACOS(-1.01)", Fn_ACOS, {NumArg(-1.01)}, IsError(ERR_NUM)},
        {"ATAN(1)", Fn_ATAN, {NumArg(1)}, IsNumber(0.7853981633974483)},
        {"ATAN2(1,1)", Fn_ATAN2, {NumArg(1), NumArg(1)}, IsNumber(0.7853981633974483)},
        {"ATAN2(0,0)", Fn_ATAN2, {NumArg(0), NumArg(0)}, IsError(ERR_DIV0)},
        {"ATAN2(0,1)", Fn_ATAN2, {NumArg(0), NumArg(1)}, IsNumber(PI_DOUBLE / 2)},
        {"ATAN2(0,-1)", Fn_ATAN2, {NumArg(0), NumArg(-1)}, IsNumber(-PI_DOUBLE / 2)},
        {"ATAN2(-1,0)", Fn_ATAN2, {NumArg(-1), NumArg(0)}, IsNumber(PI_DOUBLE)},
        {"ATAN2(1,0)", Fn_ATAN2, {NumArg(1), NumArg(0)}, IsNumber(0)},
        {"SINH(1)", Fn_SINH, {NumArg(1)}, IsNumber(1.1752011936438014, 1e-15)},
        {"COSH(1)", Fn_COSH, {NumArg(1)}, IsNumber(1.5430806348152437, 1e-15)},
        {"COSH(1000) overflows", Fn_COSH, {NumArg(1000)}, IsError(ERR_NUM)},
        {"TANH(0.5)", Fn_TANH, {NumArg(0.5)}, IsNumber(0.46211715726000974, 1e-15)},
        {"TANH(1000)", Fn_TANH, {NumArg(1000)}, IsNumber(1)},
        {"TANH(-1000)", Fn_TANH, {NumArg(-1000)}, IsNumber(-1)},
        {"ASINH(1)", Fn_ASINH, {NumArg(1)}, IsNumber(0.881373587019543, 1e-15)},
        // ln(x + sqrt(x^2 + 1)) cancels to ln(0) here and to ln(1) for tiny x.
        {"ASINH(-1e10)", Fn_ASINH, {NumArg(-1e10)}, IsNumber(-23.7189981105004, 1e-15)},
        {"ASINH(1e-20)", Fn_ASINH, {NumArg(1e-20)}, IsNumber(1e-20, 1e-15)},
        {"ACOSH(1)", Fn_ACOSH, {NumArg(1)}, IsNumber(0)},
        {"ACOSH(0.5)", Fn_ACOSH, {NumArg(0.5)}, IsError(ERR_NUM)},
        {"ATANH(0.5)", Fn_ATANH, {NumArg(0.5)}, IsNumber(0.5493061443340548, 1e-15)},
        {"ATANH(1e-20)", Fn_ATANH, {NumArg(1e-20)}, IsNumber(1e-20, 1e-15)},
        {"ATANH(1)", Fn_ATANH, {NumArg(1)}, IsError(ERR_NUM)},
        {"ATANH(-1)", Fn_ATANH, {NumArg(-1)}, IsError(ERR_NUM)},
        {"FISHER(0.5)", Fn_FISHER, {NumArg(0.5)}, IsNumber(0.5493061443340548, 1e-15)},
        {"FISHER(1)", Fn_FISHER, {NumArg(1)}, IsError(ERR_NUM)},
    };
    RunRoutineCasesAsFormulas(cases);
}

// Tests the routines through the table first and then their cores directly, since the cores have
// no error codes and signal the same edge cases through plain numbers.
TEST_F(ArithmeticTest, FactorialsAndCombinations)
{
    // Arguments are cut to whole numbers before the sign test, so FACT(-0.5) is 0! = 1 while
    // FACT(-1) is an error. 170! is the largest factorial a double can hold. COMBIN(60,30) is
    // above 2^53, where the steps of the product may round, so it gets a wider tolerance.
    // COMBIN(1e10,1) would fit a double easily, but the argument does not fit 32 bits and is
    // refused.
    static const RoutineCase cases[] = {
        {"FACT(3.9)", Fn_FACT, {NumArg(3.9)}, IsNumber(6)},
        {"FACT(-0.5)", Fn_FACT, {NumArg(-0.5)}, IsNumber(1)},
        {"FACT(10)", Fn_FACT, {NumArg(10)}, IsNumber(3628800)},
        {"FACT(170)", Fn_FACT, {NumArg(170)}, IsNumber(7.257415615307999e+306, 1e-15)},
        {"FACT(171) overflows", Fn_FACT, {NumArg(171)}, IsError(ERR_NUM)},
        {"FACT(1e10) overflows at once", Fn_FACT, {NumArg(1e10)}, IsError(ERR_NUM)},
        {"FACT(-1)", Fn_FACT, {NumArg(-1)}, IsError(ERR_NUM)},
        {"COMBIN(5,2)", Fn_COMBIN, {NumArg(5), NumArg(2)}, IsNumber(10)},
        {"COMBIN(5.9,2.9)", Fn_COMBIN, {NumArg(5.9), NumArg(2.9)}, IsNumber(10)},
        {"COMBIN(2,5)", Fn_COMBIN, {NumArg(2), NumArg(5)}, IsError(ERR_NUM)},
        {"COMBIN(5,-1)", Fn_COMBIN, {NumArg(5), NumArg(-1)}, IsError(ERR_NUM)},
        {"COMBIN(5,0)", Fn_COMBIN, {NumArg(5), NumArg(0)}, IsNumber(1)},
        {"COMBIN(60,30)", Fn_COMBIN, {NumArg(60), NumArg(30)}, IsNumber(118264581564861424.0, 1e-14)},
        // The shorter side of the product: one step, not two billion.
        {"COMBIN(2e9,2e9-1)", Fn_COMBIN, {NumArg(2e9), NumArg(2e9 - 1)}, IsNumber(2e9)},
        {"COMBIN(2e9,1e9) overflows", Fn_COMBIN, {NumArg(2e9), NumArg(1e9)}, IsError(ERR_NUM)},
        {"COMBIN(1e10,1) beyond 32 bits", Fn_COMBIN, {NumArg(1e10), NumArg(1)}, IsError(ERR_NUM)},
    };
    RunRoutineCasesAsFormulas(cases);

    // The factorial core answers 1 for zero and for negative input, and infinity past 170, where
    // the FACT routine reports ERR_NUM. A caller of the core has to test for these cases itself.
    EXPECT_EQ(120, ComputeFactorial(5));
    EXPECT_EQ(1, ComputeFactorial(0));
    EXPECT_EQ(1, ComputeFactorial(-3));
    EXPECT_TRUE(isinf(ComputeFactorial(171)));
    EXPECT_EQ(1, ComputeBinomialCoefficient(7, 0));
    // With more items chosen than exist, the factors run 3, 2, 1, 0. Once the product is 0 it
    // can't change, so stopping there spares about two billion further steps.
    EXPECT_EQ(0, ComputeBinomialCoefficient(3, 2000000000));  // the product reaches 0 early
}

// The two 32-bit conversions part at the edges: the checked one refuses a
// number whose whole part does not fit, the saturating one clamps it.
TEST_F(ArithmeticTest, TruncateToInt32RefusesWhatSaturateToInt32Clamps)
{
    // Rows sit on both sides of each limit. The fraction is dropped before the range test, so
    // 2147483647.9 and -2147483648.9 still fit, while 2147483648.0 and -2147483649.0 do not. NaN
    // is refused by one conversion and becomes 0 in the other.
    static const struct {
        double number;
        int fits;           // TruncateToInt32's return
        // Rows that do not fit carry a 0 here that is never compared.
        int32_t truncated;  // its *out when it fits
        int32_t saturated;  // SaturateToInt32
    } cases[] = {
        {0.0, 1, 0, 0},
        {1.9, 1, 1, 1},
        {-1.9, 1, -1, -1},
        {2147483647.0, 1, INT32_MAX, INT32_MAX},
        {2147483647.9, 1, INT32_MAX, INT32_MAX},
        {2147483648.0, 0, 0, INT32_MAX},
        {-2147483648.0, 1, INT32_MIN, INT32_MIN},
        {-2147483648.9, 1, INT32_MIN, INT32_MIN},
        {-2147483649.0, 0, 0, INT32_MIN},
        {1e300, 0, 0, INT32_MAX},
        {HUGE_VAL, 0, 0, INT32_MAX},
        {-HUGE_VAL, 0, 0, INT32_MIN},
        {NAN, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Adds the input number to any failure message from this pass, since the expectations
        // below are the same lines for every row.
        SCOPED_TRACE(testing::Message() << c.number);
        // A marker that no row expects as its truncated value, so both a missing write on success
        // and a stray write on refusal show up.
        int32_t out = 12345;
        EXPECT_EQ(c.fits, TruncateToInt32(c.number, &out));
        EXPECT_EQ(c.fits ? c.truncated : 12345, out);  // untouched when it does not fit
        EXPECT_EQ(c.saturated, SaturateToInt32(c.number));
    }
}

// Tests the angle core directly. It takes y first, unlike the ATAN2 routine, so swapping the
// arguments here would break the rows on the axes.
TEST_F(ArithmeticTest, AngleOfAPoint)
{
    // The origin is the special row: the core returns -PI/2 for it, where C's atan2 gives 0 and
    // the ATAN2 routine reports ERR_DIV0. The last row, (-1, -1), checks that both signs are used:
    // y / x alone is 1 and would give PI/4 instead of -3 PI/4.
    static const struct {
        double y, x, angle;
    } cases[] = {
        {0, 0, -PI_DOUBLE / 2}, {0, -1, PI_DOUBLE}, {1, 0, PI_DOUBLE / 2}, {-1, 0, -PI_DOUBLE / 2},
        {0, 2, 0},             {1, 1, PI_DOUBLE / 4}, {-1, -1, -3 * PI_DOUBLE / 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << ", " << c.x);
        EXPECT_DOUBLE_EQ(c.angle, ComputeAtan2(c.y, c.x));
    }
}

// Each draw advances one shared generator state, so the expected values hold only for this order
// of seeding and drawing. Another draw placed between a seed and its check would shift the
// sequence.
TEST_F(ArithmeticTest, RandomNumbersStayBelowOne)
{
    // The generator's recurrence from seed 1 hands out 41, 18467, 6334.
    SeedRandomGenerator(1);
    // A draw is a whole number from 0 to 32767 divided by 32768. Dividing by a power of two is
    // exact in a double, so these comparisons need no tolerance.
    EXPECT_EQ(41 / 32768.0, DrawRandomFraction());
    EXPECT_EQ(18467 / 32768.0, DrawRandomFraction());
    EXPECT_EQ(6334 / 32768.0, DrawRandomFraction());

    // From this seed the next value is the largest, 32767.
    static const uint32_t SEED_BEFORE_MAXIMUM = 4028364353u;
    RoutineResult rand;
    // Must come right before the call: RAND has to take the very next value, giving 32767 / 32768,
    // just under 1.
    SeedRandomGenerator(SEED_BEFORE_MAXIMUM);
    CallRoutine(Fn_RAND, NULL, 0, &rand);
    ASSERT_EQ(VAL_NUMBER, rand.value.type);
    EXPECT_EQ(32767 / 32768.0, rand.value.number);

    static const RoutineArg dice[] = {NumArg(1), NumArg(6)};
    RoutineResult roll;
    // RAND has used up the maximum, so the generator is put back to the same point for
    // RANDBETWEEN.
    SeedRandomGenerator(SEED_BEFORE_MAXIMUM);
    CallRoutine(Fn_RANDBETWEEN, dice, 2, &roll);
    // The largest fraction times the 6 possible values is about 5.9998, which floors to 5, and
    // adding the lower bound 1 gives 6. A fraction of exactly 1 would give 7, outside the range.
    EXPECT_TRUE(ValueMatches(roll.value, IsNumber(6)));

    // A fixed seed keeps the 2000 rolls the same on every run, so a failure can be repeated.
    SeedRandomGenerator(7);
    for (int i = 0; i < 2000; i++) {
        RoutineResult value;
        CallRoutine(Fn_RANDBETWEEN, dice, 2, &value);
        // ASSERT leaves the test at the first bad roll, which avoids thousands of repeated
        // messages but also skips the table below. The type is checked first because the number
        // has meaning only in a numeric result.
        ASSERT_EQ(VAL_NUMBER, value.value.type);
        ASSERT_TRUE(value.value.number >= 1 && value.value.number <= 6 && value.value.number == floor(value.value.number))
            << value.value.number;
    }

    // Neither row depends on the generator's state. Reversed bounds are an error, but 2.9 and 2.1
    // are both cut to 2 before they are compared, which leaves 2 as the single possible result.
    static const RoutineCase cases[] = {
        {"RANDBETWEEN(6,1)", Fn_RANDBETWEEN, {NumArg(6), NumArg(1)}, IsError(ERR_NUM)},
        {"RANDBETWEEN(2.9,2.1)", Fn_RANDBETWEEN, {NumArg(2.9), NumArg(2.1)}, IsNumber(2)},
    };
    RunRoutineCasesAsFormulas(cases);
}

// Halves go away from zero on both sides, so ROUND(-2.5,0) is -3, and a half is judged on the
// decimal number as written and not on its binary value.
TEST_F(ArithmeticTest, RoundsHalvesAwayFromZero)
{
    // ROUND(5,-400) is 0, unlike ROUNDUP with the same arguments, because the nearest multiple of
    // a huge step is zero. MROUND rounds the count of multiples: -5 / -2 is 2.5, up to 3, and 3
    // times -2 is -6. Its zero multiple gives 0, and opposite signs are an error.
    static const RoutineCase cases[] = {
        {"ROUND(2.5,0)", Fn_ROUND, {NumArg(2.5), NumArg(0)}, IsNumber(3)},
        {"ROUND(-2.5,0)", Fn_ROUND, {NumArg(-2.5), NumArg(0)}, IsNumber(-3)},
        {"ROUND(1234,-2)", Fn_ROUND, {NumArg(1234), NumArg(-2)}, IsNumber(1200)},
        {"ROUND(0.49,0)", Fn_ROUND, {NumArg(0.49), NumArg(0)}, IsNumber(0)},
        // 1.005 x 100 is 100.49999999999999 in binary.
        {"ROUND(1.005,2)", Fn_ROUND, {NumArg(1.005), NumArg(2)}, IsNumber(1.01)},
        {"ROUND(-1.005,2)", Fn_ROUND, {NumArg(-1.005), NumArg(2)}, IsNumber(-1.01)},
        {"ROUND(2.675,2)", Fn_ROUND, {NumArg(2.675), NumArg(2)}, IsNumber(2.68)},
        {"ROUND(30000000000.5,0)", Fn_ROUND, {NumArg(30000000000.5), NumArg(0)}, IsNumber(30000000001.0)},
        {"ROUND(5,-400)", Fn_ROUND, {NumArg(5), NumArg(-400)}, IsNumber(0)},
        {"MROUND(10,0)", Fn_MROUND, {NumArg(10), NumArg(0)}, IsNumber(0)},
        {"MROUND(-10,3)", Fn_MROUND, {NumArg(-10), NumArg(3)}, IsError(ERR_NUM)},
        {"MROUND(10,3)", Fn_MROUND, {NumArg(10), NumArg(3)}, IsNumber(9)},
        {"MROUND(-5,-2)", Fn_MROUND, {NumArg(-5), NumArg(-2)}, IsNumber(-6)},
        // 0.15 / 0.1 is 1.4999999999999998 in binary.
        {"MROUND(0.15,0.1)", Fn_MROUND, {NumArg(0.15), NumArg(0.1)}, IsNumber(0.2, 1e-15)},
    };
    RunRoutineCasesAsFormulas(cases);
}

// Covers GCD and LCM with separate arguments first, then with the same kind of numbers held in one
// array argument.
TEST_F(ArithmeticTest, DivisorsAndMultiples)
{
    // Fractions are cut first, so LCM(4.9,6) is LCM(4,6) = 12. Zero leaves a GCD unchanged, and
    // GCD(0) is 0, but any zero makes LCM an error. LCM(2^52,3) would be 3 x 2^52, past 2^53 where
    // doubles skip whole numbers, so it is refused; GCD still accepts 1e17. Error arguments come
    // back as their own code, not as ERR_NUM.
    static const RoutineCase cases[] = {
        {"GCD(12,18,0)", Fn_GCD, {NumArg(12), NumArg(18), NumArg(0)}, IsNumber(6)},
        {"GCD(12.9,18)", Fn_GCD, {NumArg(12.9), NumArg(18)}, IsNumber(6)},
        {"GCD(0)", Fn_GCD, {NumArg(0)}, IsNumber(0)},
        {"GCD(7)", Fn_GCD, {NumArg(7)}, IsNumber(7)},
        {"GCD(-4,2)", Fn_GCD, {NumArg(-4), NumArg(2)}, IsError(ERR_NUM)},
        {"GCD(1e17,3e16)", Fn_GCD, {NumArg(1e17), NumArg(3e16)}, IsNumber(1e16)},
        {"GCD(4,#N/A)", Fn_GCD, {NumArg(4), ErrorArg(ERR_NA)}, IsError(ERR_NA)},
        {"LCM(4,6,8)", Fn_LCM, {NumArg(4), NumArg(6), NumArg(8)}, IsNumber(24)},
        {"LCM(25,40)", Fn_LCM, {NumArg(25), NumArg(40)}, IsNumber(200)},
        {"LCM(4,0)", Fn_LCM, {NumArg(4), NumArg(0)}, IsError(ERR_NUM)},
        {"LCM(4.9,6)", Fn_LCM, {NumArg(4.9), NumArg(6)}, IsNumber(12)},
        // 32-bit products overflow here.
        {"LCM(100000,99999)", Fn_LCM, {NumArg(100000), NumArg(99999)}, IsNumber(9999900000.0)},
        {"LCM(2^52,3)", Fn_LCM, {NumArg(4503599627370496.0), NumArg(3)}, IsError(ERR_NUM)},
        {"LCM(1e20)", Fn_LCM, {NumArg(1e20)}, IsError(ERR_NUM)},
        {"LCM(3,#DIV/0!)", Fn_LCM, {NumArg(3), ErrorArg(ERR_DIV0)}, IsError(ERR_DIV0)},
    };
    RunRoutineCasesAsFormulas(cases);

    // Numbers inside arrays count as given one by one.
    CellValue items[3] = {};
    for (int i = 0; i < 3; i++) items[i].type = VAL_NUMBER;
    items[0].number = 8;
    items[1].number = 12;
    items[2].number = 20;
    // The routines are called directly with an argument array whose first slot alone is filled;
    // the rest stay zeroed.
    CellValue slots[30] = {};
    slots[0].type = VAL_ARRAY;
    // The slot refers to the three items as a 1 by 3 array, so they have to stay alive until both
    // calls below are done.
    slots[0].array = {items, 1, 3};
    CellValue result{};
    EvalContext context{};
    // The GCD of 8 and 12 is 4, and 20 keeps it at 4. The LCM call below goes from 24 for the
    // first two to 120 with 20. Using just the first item would give 8 in both cases.
    Fn_GCD(slots, &result, &context);
    EXPECT_TRUE(ValueMatches(result, IsNumber(4)));
    Fn_LCM(slots, &result, &context);
    EXPECT_TRUE(ValueMatches(result, IsNumber(120)));
}

// The second argument picks the form, from 0, the classic spelling and the default, to 4, the
// shortest. Higher forms allow larger subtractions.
TEST_F(ArithmeticTest, RomanNumeralsInTheirForms)
{
    // 499 tells all five forms apart: CDXCIX is 400 + 90 + 9, LDVLIV is 450 + 45 + 4, XDIX is 490
    // + 9, VDIV is 495 + 4 and ID is 500 - 1. Booleans are not read as 1 and 0: TRUE means form 0
    // and FALSE means form 4. Numeric text is converted, other text is ERR_VALUE. Zero gives empty
    // text, and numbers from 4000 up or below 0 are errors.
    static const RoutineCase cases[] = {
        {"ROMAN(499)", Fn_ROMAN, {NumArg(499)}, IsText(L"CDXCIX")},
        {"ROMAN(499,1)", Fn_ROMAN, {NumArg(499), NumArg(1)}, IsText(L"LDVLIV")},
        {"ROMAN(499,2)", Fn_ROMAN, {NumArg(499), NumArg(2)}, IsText(L"XDIX")},
        {"ROMAN(499,3)", Fn_ROMAN, {NumArg(499), NumArg(3)}, IsText(L"VDIV")},
        {"ROMAN(499,4)", Fn_ROMAN, {NumArg(499), NumArg(4)}, IsText(L"ID")},
        {"ROMAN(1999)", Fn_ROMAN, {NumArg(1999)}, IsText(L"MCMXCIX")},
        {"ROMAN(1999,4)", Fn_ROMAN, {NumArg(1999), NumArg(4)}, IsText(L"MIM")},
        {"ROMAN(990,2)", Fn_ROMAN, {NumArg(990), NumArg(2)}, IsText(L"XM")},
        {"ROMAN(95,1)", Fn_ROMAN, {NumArg(95), NumArg(1)}, IsText(L"VC")},
        {"ROMAN(49,2)", Fn_ROMAN, {NumArg(49), NumArg(2)}, IsText(L"IL")},
        {"ROMAN(3888)", Fn_ROMAN, {NumArg(3888)}, IsText(L"MMMDCCCLXXXVIII")},
        {"ROMAN(3999)", Fn_ROMAN, {NumArg(3999)}, IsText(L"MMMCMXCIX")},
        {"ROMAN(3.9)", Fn_ROMAN, {NumArg(3.9)}, IsText(L"III")},
        {"ROMAN(0)", Fn_ROMAN, {NumArg(0)}, IsText(L"")},
        {"ROMAN(4000)", Fn_ROMAN, {NumArg(4000)}, IsError(ERR_VALUE)},
        {"ROMAN(-1)", Fn_ROMAN, {NumArg(-1)}, IsError(ERR_VALUE)},
        {"ROMAN(499,5)", Fn_ROMAN, {NumArg(499), NumArg(5)}, IsError(ERR_VALUE)},
        {"ROMAN(499,-1)", Fn_ROMAN, {NumArg(499), NumArg(-1)}, IsError(ERR_VALUE)},
        {"ROMAN(499,1e10)", Fn_ROMAN, {NumArg(499), NumArg(1e10)}, IsError(ERR_VALUE)},
        {"ROMAN(499,TRUE)", Fn_ROMAN, {NumArg(499), BoolArg(1)}, IsText(L"CDXCIX")},
        {"ROMAN(499,FALSE)", Fn_ROMAN, {NumArg(499), BoolArg(0)}, IsText(L"ID")},
        {"ROMAN(499,\"2\")", Fn_ROMAN, {NumArg(499), TextArg(L"2")}, IsText(L"XDIX")},
        {"ROMAN(499,\"x\")", Fn_ROMAN, {NumArg(499), TextArg(L"x")}, IsError(ERR_VALUE)},
        {"ROMAN(499,#DIV/0!)", Fn_ROMAN, {NumArg(499), ErrorArg(ERR_DIV0)}, IsError(ERR_DIV0)},
    };
    RunRoutineCasesAsFormulas(cases);

    // ROMAN is the one routine in these tables that returns text, so it gets an additional check
    // on running out of memory. With memory at hand this argument would give XII.
    static const RoutineArg args[] = {NumArg(12)};
    ExpectNotAvailableWithoutMemory(Fn_ROMAN, args, 1);
}

// Values that two other spreadsheet programs computed; FACT(170) is compared
// loosely, as their product in double precision ends a few units lower in the
// last place than the correctly rounded one computed here.
TEST_F(ArithmeticTest, SampleFormulasThroughTheCatalogue)
{
    // The expected FACT(170) here ends in 8004e+306 and the earlier table's in 7999e+306. They
    // differ by about 7e-16 of their size, so one result can pass both only because the tolerance
    // of 1e-15 is relative. FACTDOUBLE appears in this table alone: 9 x 7 x 5 x 3 x 1 = 945.
    static const FormulaCase cases[] = {
        {L"INT(-2.5)", IsNumber(-3)},
        {L"INT(2.5)", IsNumber(2)},
        {L"TRUNC(-2.567,1)", IsNumber(-2.5)},
        {L"EVEN(1.5)", IsNumber(2)},
        {L"MOD(-10,3)", IsNumber(2)},
        {L"MOD(5.5,2)", IsNumber(1.5)},
        {L"MOD(1,0)", IsError(ERR_DIV0)},
        {L"SQRT(2)", IsNumber(1.4142135623730951)},
        {L"EXP(-745)", IsNumber(5e-324)},
        {L"FACT(10)", IsNumber(3628800)},
        {L"FACT(170)", IsNumber(7.257415615308004e+306, 1e-15)},
        {L"FACTDOUBLE(9)", IsNumber(945)},
        {L"LCM(4,6,8)", IsNumber(24)},
        {L"LCM(25,40)", IsNumber(200)},
        {L"ASIN(0.5)", IsNumber(0.5235987755982989, 1e-15)},
        {L"ACOS(-1)", IsNumber(3.141592653589793)},
        {L"ATAN(1)", IsNumber(0.7853981633974483)},
        {L"ATAN2(1,1)", IsNumber(0.7853981633974483)},
        {L"COSH(1)", IsNumber(1.5430806348152437, 1e-15)},
        {L"ROMAN(499,4)", IsText(L"ID")},
        {L"ROUND(1.005,2)", IsNumber(1.01)},
        {L"GCD(12,18,0)", IsNumber(6)},
    };
    RunFormulaCases(cases, {.workbook = FORMULAS_ON_NEW_POINT_WORKBOOK});
}

}  // namespace
