// The Bessel functions against standard values, their refusals, and the
// trapezoid error functions.
#include "tests/common/routine_support.h"

namespace {

// Compares the Bessel and error functions with literal reference values and checks which arguments
// they refuse. Three tests are tables run by RunRoutineCases, where a numeric expectation may
// carry a tolerance, chosen to suit the function and the argument. The last test calls ERF and
// ERFC itself over a range of arguments and checks only their bounds, which a table of single
// points could miss. Across the tables, results too large for a double are expected as ERR_NUM and
// not as an infinite number.
class BesselErfTest : public ModelTest {};

// Being relative, the tolerance asks for the same number of digits at every size. BESSELK(100,0),
// about 4.7e-45, must agree to about 5e-54, where an absolute 1e-9 would even let 0 pass.
const double STANDARD = 1e-9;  // relative agreement with the standard values

TEST_F(BesselErfTest, ModifiedBesselFunctionsMatchStandardValues)
{
    // The extreme rows sit on both sides of a limit. BESSELI(700,0) still fits a double at
    // 1.5e302, but at 800 the result does not. Order 2e9 fits a signed 32-bit integer and gives 0
    // for BESSELI at x = 1, whereas 1e10 does not fit and is an error. The BESSELK arguments 1.999
    // and 2.001 lie close together so that a jump near 2 would show.
    static const RoutineCase cases[] = {
        {"BESSELI(1.5,1)", Fn_BESSELI, {NumArg(1.5), NumArg(1)}, IsNumber(0.98166642857790759, STANDARD)},
        // Eight terms of the series give 2683.85 here.
        {"BESSELI(10,0)", Fn_BESSELI, {NumArg(10), NumArg(0)}, IsNumber(2815.7166284662545, STANDARD)},
        {"BESSELI(30,2)", Fn_BESSELI, {NumArg(30), NumArg(2)}, IsNumber(730436828561.38036, STANDARD)},
        {"BESSELI(100,1)", Fn_BESSELI, {NumArg(100), NumArg(1)}, IsNumber(1.0683693903381625e+42, STANDARD)},
        {"BESSELI(700,0)", Fn_BESSELI, {NumArg(700), NumArg(0)}, IsNumber(1.5295933476718737e+302, STANDARD)},
        {"BESSELI(0.01,3)", Fn_BESSELI, {NumArg(0.01), NumArg(3)}, IsNumber(2.0833463541992189e-8, STANDARD)},
        {"BESSELI(0.5,10)", Fn_BESSELI, {NumArg(0.5), NumArg(10)}, IsNumber(2.6430419258812795e-13, STANDARD)},
        {"BESSELI(20,30)", Fn_BESSELI, {NumArg(20), NumArg(30)}, IsNumber(0.082132462497325631, STANDARD)},
        {"BESSELI(50,80)", Fn_BESSELI, {NumArg(50), NumArg(80)}, IsNumber(0.00015508872082842242, STANDARD)},
        {"BESSELI(-3,3) is odd", Fn_BESSELI, {NumArg(-3), NumArg(3)}, IsNumber(-0.95975362949600786, STANDARD)},
        {"BESSELI(5,5.9) uses order 5", Fn_BESSELI, {NumArg(5), NumArg(5.9)}, IsNumber(2.1579745473225465, STANDARD)},
        {"BESSELI(0,0)", Fn_BESSELI, {NumArg(0), NumArg(0)}, IsNumber(1)},
        {"BESSELI(0,2)", Fn_BESSELI, {NumArg(0), NumArg(2)}, IsNumber(0)},
        {"BESSELI(1,-1)", Fn_BESSELI, {NumArg(1), NumArg(-1)}, IsError(ERR_NUM)},
        {"BESSELI(800,0) overflows", Fn_BESSELI, {NumArg(800), NumArg(0)}, IsError(ERR_NUM)},
        {"BESSELI(1,2e9) underflows at once", Fn_BESSELI, {NumArg(1), NumArg(2e9)}, IsNumber(0)},
        {"BESSELI(1,1e10) order beyond 32 bits", Fn_BESSELI, {NumArg(1), NumArg(1e10)}, IsError(ERR_NUM)},

        {"BESSELK(1,0)", Fn_BESSELK, {NumArg(1), NumArg(0)}, IsNumber(0.42102443824070833, STANDARD)},
        {"BESSELK(1,1)", Fn_BESSELK, {NumArg(1), NumArg(1)}, IsNumber(0.60190723019723457, STANDARD)},
        {"BESSELK(1,2)", Fn_BESSELK, {NumArg(1), NumArg(2)}, IsNumber(1.6248388986351775, STANDARD)},
        {"BESSELK(1.5,1)", Fn_BESSELK, {NumArg(1.5), NumArg(1)}, IsNumber(0.27738780045684382, STANDARD)},
        // The asymptotic series taken at x = n gives 0.252810 here.
        {"BESSELK(2,2)", Fn_BESSELK, {NumArg(2), NumArg(2)}, IsNumber(0.25375975456605586, STANDARD)},
        {"BESSELK(12,1)", Fn_BESSELK, {NumArg(12), NumArg(1)}, IsNumber(2.2907574647671878e-6, STANDARD)},
        {"BESSELK(0.01,0)", Fn_BESSELK, {NumArg(0.01), NumArg(0)}, IsNumber(4.7212447301610949, STANDARD)},
        {"BESSELK(0.01,3)", Fn_BESSELK, {NumArg(0.01), NumArg(3)}, IsNumber(7999900.001249882, STANDARD)},
        {"BESSELK(1.999,4)", Fn_BESSELK, {NumArg(1.999), NumArg(4)}, IsNumber(2.2009619012563063, STANDARD)},
        {"BESSELK(2.001,4)", Fn_BESSELK, {NumArg(2.001), NumArg(4)}, IsNumber(2.1908834527683694, STANDARD)},
        {"BESSELK(5,0)", Fn_BESSELK, {NumArg(5), NumArg(0)}, IsNumber(0.0036910983340425943, STANDARD)},
        {"BESSELK(9.55,1)", Fn_BESSELK, {NumArg(9.55), NumArg(1)}, IsNumber(2.9976366597719434e-5, STANDARD)},
        {"BESSELK(9.56,3)", Fn_BESSELK, {NumArg(9.56), NumArg(3)}, IsNumber(4.4065617913908744e-5, STANDARD)},
        {"BESSELK(20,30)", Fn_BESSELK, {NumArg(20), NumArg(30)}, IsNumber(0.16883087719470801, STANDARD)},
        {"BESSELK(100,0)", Fn_BESSELK, {NumArg(100), NumArg(0)}, IsNumber(4.656628229175902e-45, STANDARD)},
        {"BESSELK(600,2)", Fn_BESSELK, {NumArg(600), NumArg(2)}, IsNumber(1.3603517240552285e-262, STANDARD)},
        {"BESSELK(0.3,40)", Fn_BESSELK, {NumArg(0.3), NumArg(40)}, IsNumber(9.2183706538971528e+78, STANDARD)},
        {"BESSELK(3,171)", Fn_BESSELK, {NumArg(3), NumArg(171)}, IsNumber(2.7694843190659563e+276, STANDARD)},
        {"BESSELK(1,200) overflows", Fn_BESSELK, {NumArg(1), NumArg(200)}, IsError(ERR_NUM)},
        {"BESSELK(3,2e9) overflows without a long loop", Fn_BESSELK, {NumArg(3), NumArg(2e9)}, IsError(ERR_NUM)},
        {"BESSELK(1e6,2e9) underflows", Fn_BESSELK, {NumArg(1e6), NumArg(2e9)}, IsNumber(0)},
        {"BESSELK(0,1)", Fn_BESSELK, {NumArg(0), NumArg(1)}, IsError(ERR_NUM)},
        {"BESSELK(-1,1)", Fn_BESSELK, {NumArg(-1), NumArg(1)}, IsError(ERR_NUM)},
        {"BESSELK(1,-1)", Fn_BESSELK, {NumArg(1), NumArg(-1)}, IsError(ERR_NUM)},
    };
    RunRoutineCases(cases);
}

TEST_F(BesselErfTest, BesselFunctionsOfTheFirstAndSecondKind)
{
    // Only the order is truncated: BESSELJ(2.9,2.9) keeps x = 2.9 and uses order 2. The tolerances
    // are looser at x = 50 and for BESSELY(10,0). A function that oscillates around zero has small
    // values there, and the same absolute error then weighs more in relative terms.
    static const RoutineCase cases[] = {
        {"BESSELJ(1.9,2)", Fn_BESSELJ, {NumArg(1.9), NumArg(2)}, IsNumber(0.32992572769238722, 1e-14)},
        {"BESSELJ(10,0)", Fn_BESSELJ, {NumArg(10), NumArg(0)}, IsNumber(-0.24593576445134834, 1e-14)},
        {"BESSELJ(2.9,2.9) uses order 2", Fn_BESSELJ, {NumArg(2.9), NumArg(2.9)}, IsNumber(0.48322705049065494, 1e-14)},
        {"BESSELJ(-2.5,1)", Fn_BESSELJ, {NumArg(-2.5), NumArg(1)}, IsNumber(-0.49709410246427404, 1e-14)},
        {"BESSELJ(50,3)", Fn_BESSELJ, {NumArg(50), NumArg(3)}, IsNumber(0.092734804061634432, 1e-12)},
        {"BESSELJ(1,-1)", Fn_BESSELJ, {NumArg(1), NumArg(-1)}, IsError(ERR_NUM)},
        {"BESSELJ(5,2e9) has underflowed", Fn_BESSELJ, {NumArg(5), NumArg(2e9)}, IsNumber(0)},
        {"BESSELY(1.9,2)", Fn_BESSELY, {NumArg(1.9), NumArg(2)}, IsNumber(-0.66987867900128895, 1e-14)},
        {"BESSELY(10,0)", Fn_BESSELY, {NumArg(10), NumArg(0)}, IsNumber(0.055671167283599391, 1e-13)},
        {"BESSELY(0.5,1)", Fn_BESSELY, {NumArg(0.5), NumArg(1)}, IsNumber(-1.4714723926702431, 1e-14)},
        {"BESSELY(50,3)", Fn_BESSELY, {NumArg(50), NumArg(3)}, IsNumber(0.064459122060222487, 1e-12)},
        // The library gives -inf at 0 and NaN below it.
        {"BESSELY(0,0)", Fn_BESSELY, {NumArg(0), NumArg(0)}, IsError(ERR_NUM)},
        {"BESSELY(-1,1)", Fn_BESSELY, {NumArg(-1), NumArg(1)}, IsError(ERR_NUM)},
        {"BESSELY(1,-1)", Fn_BESSELY, {NumArg(1), NumArg(-1)}, IsError(ERR_NUM)},
        {"BESSELY(0.1,500) overflows", Fn_BESSELY, {NumArg(0.1), NumArg(500)}, IsError(ERR_NUM)},
    };
    RunRoutineCases(cases);
}

// With one argument ERF runs from 0 to it, and with two it runs between them, so swapping the
// limits only flips the sign. A negative limit is refused in either position. ERF(2,3) is a small
// difference of values near 1, so it is checked against the tails: 0.004677735 - 0.000022090 =
// 0.004655644.
TEST_F(BesselErfTest, ErrorFunctionsToFullPrecision)
{
    // ERFC(5) is about 1.5e-12. Computed as 1 - ERF(5) it would keep only about four digits,
    // because doubles just below 1 are 1.1e-16 apart, so the 1e-14 tolerance demands a direct
    // calculation of the tail.
    static const RoutineCase cases[] = {
        // The trapezoid value, about 3e-7 below erf(1) = 0.8427007929.
        {"ERF(1)", Fn_ERF, {NumArg(1)}, IsNumber(0.8427007929497149, 1e-15)},
        {"ERF(0.5,1)", Fn_ERF, {NumArg(0.5), NumArg(1)}, IsNumber(0.3222009151366684, 1e-15)},
        {"ERF(1,0.5)", Fn_ERF, {NumArg(1), NumArg(0.5)}, IsNumber(-0.3222009151366684, 1e-15)},
        {"ERF(2,3) from the tails", Fn_ERF, {NumArg(2), NumArg(3)}, IsNumber(0.00465564448404868, 1e-13)},
        {"ERF(0)", Fn_ERF, {NumArg(0)}, IsNumber(0)},
        {"ERF(-1)", Fn_ERF, {NumArg(-1)}, IsError(ERR_NUM)},
        {"ERF(-1,1)", Fn_ERF, {NumArg(-1), NumArg(1)}, IsError(ERR_NUM)},
        {"ERF(1,-1)", Fn_ERF, {NumArg(1), NumArg(-1)}, IsError(ERR_NUM)},
        // With the limit itself, 500 steps no longer resolve the bell (1.17 here).
        {"ERF(1000)", Fn_ERF, {NumArg(1000)}, IsNumber(1, 1e-15)},
        {"ERF(0.5,1000)", Fn_ERF, {NumArg(0.5), NumArg(1000)}, IsNumber(0.4795001221869535, 1e-15)},
        {"ERF(200,1000)", Fn_ERF, {NumArg(200), NumArg(1000)}, IsNumber(0)},
        {"ERF(5.8) stays within 1", Fn_ERF, {NumArg(5.8)}, IsNumber(1, 1e-15)},
        {"ERFC(1)", Fn_ERFC, {NumArg(1)}, IsNumber(0.15729920705028513, 1e-15)},
        {"ERFC(3)", Fn_ERFC, {NumArg(3)}, IsNumber(2.2090496998585438e-05, 1e-14)},
        {"ERFC(5) keeps its digits", Fn_ERFC, {NumArg(5)}, IsNumber(1.5374597944280351e-12, 1e-14)},
        {"ERFC(0)", Fn_ERFC, {NumArg(0)}, IsNumber(1)},
        {"ERFC(-1)", Fn_ERFC, {NumArg(-1)}, IsError(ERR_NUM)},
    };
    RunRoutineCases(cases);
}

TEST_F(BesselErfTest, ComplementNeverFallsBelowZero)
{
    // Counting in whole tenths keeps rounding errors from adding up. The steps are 0, 0.3, 0.6 and
    // so on up to 120, far past the point where ERFC becomes too small for a double and 0 is the
    // right answer.
    for (int tenth = 0; tenth <= 1200; tenth += 3) {
        SCOPED_TRACE(tenth);
        RoutineArg args[] = {NumArg(tenth / 10.0)};
        RoutineResult erf, erfc;
        CallRoutine(Fn_ERF, args, 1, &erf);
        CallRoutine(Fn_ERFC, args, 1, &erfc);
        // The types are asserted first because an error result has no number to compare, and a
        // failed ASSERT ends the test before the bounds are read.
        ASSERT_EQ(VAL_NUMBER, erf.value.type);
        ASSERT_EQ(VAL_NUMBER, erfc.value.type);
        // The bounds have no tolerance on purpose: a sum that rounds to 1.0000000000000002 must
        // fail, since its complement would be negative.
        EXPECT_LE(erf.value.number, 1);
        EXPECT_GE(erfc.value.number, 0);
    }
}

}  // namespace
