// Complex-number texts: reading and writing them under the regional decimal
// separator, and the COMPLEX and IM... routines.
#include "tests/common/routine_support.h"

#include <string.h>

namespace {

// Each test runs with "." as the decimal separator unless it sets another; the
// regional settings are put back afterwards.
class ComplexNumbersTest : public ModelTest {
protected:
    // Room for the separator character and its terminating zero. The array's size also sets how
    // much both memcpy calls move, so it must not exceed the size of the field in LocaleSettings.
    WCHAR savedSeparator[2];
    void SetUp() override
    {
        // The base fixture is set up before the separator is saved, and TearDown undoes the two
        // steps in reverse order, so the base teardown already sees the original separator again.
        ModelTest::SetUp();
        // The copy has to be taken before the next line overwrites the shared setting; otherwise
        // TearDown would put back the test's dot instead of the user's separator.
        memcpy(savedSeparator, LocaleSettings.decimalSeparator, sizeof savedSeparator);
        SetDecimalSeparator(L'.');
    }
    void TearDown() override
    {
        // Restores from the copy made in SetUp, however often the test changed the separator in
        // between.
        memcpy(LocaleSettings.decimalSeparator, savedSeparator, sizeof savedSeparator);
        ModelTest::TearDown();
    }
    // Writes straight into the shared LocaleSettings, so the new separator affects both the
    // reading and the writing of numbers from here on. A test may call it again at any point,
    // because TearDown relies on the saved copy and not on the last value set.
    static void SetDecimalSeparator(WCHAR separator)
    {
        LocaleSettings.decimalSeparator[0] = separator;
        LocaleSettings.decimalSeparator[1] = 0;
    }
};

// Expected angle of a negative real number; half of it is the angle of a purely imaginary one such
// as i.
const double PI_DOUBLE = 3.141592653589793;

// The accepted rows show the grammar: a real term, an imaginary term, or a real term followed by
// an imaginary one. Blanks may stand even inside a number, so "1 e - 2" reads as 0.01. A bare
// suffix counts as 1 with its sign. The rejected rows cover a reversed order ("4i+3"), a doubled
// sign, an upper-case suffix, an exponent without digits, and a value beyond the range of a double
// ("1e400").
TEST_F(ComplexNumbersTest, ParsesComplexTexts)
{
    static const struct {
        const wchar_t* text;
        // The expected return value. In a row with 0 here the remaining fields are only fillers.
        int parsed;
        double real, imaginary;
        // Stays 0 when the text has no imaginary term, as in "1e2", so callers can tell a plain
        // real number from one written with i or j.
        WCHAR suffix;
    } cases[] = {
        {L"3+4i", 1, 3, 4, L'i'},
        {L" - 2.5 j ", 1, 0, -2.5, L'j'},
        {L"i", 1, 0, 1, L'i'},
        {L"-j", 1, 0, -1, L'j'},
        {L"1e2", 1, 100, 0, 0},
        {L"1.5E-1+2e1i", 1, 0.15, 20, L'i'},
        {L"1 e - 2", 1, 0.01, 0, 0},
        {L".5i", 1, 0, 0.5, L'i'},
        {L"5.", 1, 5, 0, 0},
        {L"3 + 4 i", 1, 3, 4, L'i'},
        {L"3-i", 1, 3, -1, L'i'},
        {L"+2.5e-3j", 1, 0, 0.0025, L'j'},
        // The digits are converted as one decimal number: exactly the double nearest 0.3.
        {L"0.3", 1, 0.3, 0, 0},
        {L"0.1+0.7i", 1, 0.1, 0.7, L'i'},
        {L"12345678901234567890123456789012345678901234567890", 1, 1.2345678901234567e49, 0, 0},
        {L"0.000000000000000000000000000000000000000000000000001", 1, 1e-51, 0, 0},
        {L"3+4", 0, 0, 0, 0},
        {L"3+i4", 0, 0, 0, 0},
        {L"4i+3", 0, 0, 0, 0},
        {L"3+-4i", 0, 0, 0, 0},
        {L"3I", 0, 0, 0, 0},
        {L"1E", 0, 0, 0, 0},
        {L"1,5", 0, 0, 0, 0},
        {L"1e400", 0, 0, 0, 0},
        {L"", 0, 0, 0, 0},
        {L" ", 0, 0, 0, 0},
        {L"+", 0, 0, 0, 0},
        {L".", 0, 0, 0, 0},
        {L"ii", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text);
        // No row expects -7 or a question mark, so an output that the parser failed to set, or set
        // on a rejected text, shows up in the comparisons below.
        double real = -7, imaginary = -7;
        WCHAR suffix = L'?';
        // A wrong return value ends the whole test here, since the outputs would then mean
        // nothing; the value mismatches below let the loop go on.
        ASSERT_EQ(c.parsed, ParseComplexText(c.text, &real, &imaginary, &suffix));
        if (!c.parsed) {
            EXPECT_EQ(-7, real);  // outputs untouched
            continue;
        }
        // Compared without tolerance: "1.5E-1+2e1i" has to give the very double that the literal
        // 0.15 stands for.
        EXPECT_EQ(c.real, real);
        EXPECT_EQ(c.imaginary, imaginary);
        EXPECT_EQ(c.suffix, suffix);
    }
}

TEST_F(ComplexNumbersTest, FormatsWithTheRegionalDecimalSeparator)
{
    // Replaces the dot chosen by SetUp, before anything is parsed or formatted.
    SetDecimalSeparator(L',');
    double real = 0, imaginary = 0;
    WCHAR suffix = 0;
    ASSERT_EQ(1, ParseComplexText(L"1,5+2i", &real, &imaginary, &suffix));
    EXPECT_EQ(1.5, real);
    EXPECT_EQ(2, imaginary);
    // With the comma in force the dot no longer belongs to a number, so this text is refused
    // rather than read as 1.5 or 15.
    EXPECT_EQ(0, ParseComplexText(L"1.5+2i", &real, &imaginary, &suffix));

    // The labels separate arguments with a semicolon where the comma is the decimal sign. IMSUM
    // passes through both directions: "1,5+i" is read as 1.5+i, 1 is added, and the sum is written
    // as "2,5+i".
    static const RoutineCase cases[] = {
        {"COMPLEX(1.5,2)", Fn_COMPLEX, {NumArg(1.5), NumArg(2)}, IsText(L"1,5+2i")},
        {"IMSUM(1,5+i;1)", Fn_IMSUM, {TextArg(L"1,5+i"), NumArg(1)}, IsText(L"2,5+i")},
        {"IMREAL(,25j)", Fn_IMREAL, {TextArg(L",25j")}, IsNumber(0)},
        {"IMAGINARY(,25j)", Fn_IMAGINARY, {TextArg(L",25j")}, IsNumber(0.25)},
    };
    RunRoutineCases(cases);
}

TEST_F(ComplexNumbersTest, BuildsAndTakesApartComplexNumbers)
{
    // Zero parts are left out of the text unless both are zero, and a coefficient of 1 or -1
    // leaves only its sign and the suffix. Numbers are written to 15 significant digits, so
    // 0.1+0.2, which is not exactly 0.3 as a double, still appears as 0.3. A bad suffix argument
    // gives ERR_VALUE, while an unreadable complex text gives ERR_NUM.
    static const RoutineCase cases[] = {
        {"COMPLEX(3,4)", Fn_COMPLEX, {NumArg(3), NumArg(4)}, IsText(L"3+4i")},
        {"COMPLEX(3,-1)", Fn_COMPLEX, {NumArg(3), NumArg(-1)}, IsText(L"3-i")},
        {"COMPLEX(0,1,j)", Fn_COMPLEX, {NumArg(0), NumArg(1), TextArg(L"j")}, IsText(L"j")},
        {"COMPLEX(0,-2.5)", Fn_COMPLEX, {NumArg(0), NumArg(-2.5)}, IsText(L"-2.5i")},
        {"COMPLEX(5,0)", Fn_COMPLEX, {NumArg(5), NumArg(0)}, IsText(L"5")},
        {"COMPLEX(0,0)", Fn_COMPLEX, {NumArg(0), NumArg(0)}, IsText(L"0")},
        {"COMPLEX(1e20,0.1+0.2)", Fn_COMPLEX, {NumArg(1e20), NumArg(0.1 + 0.2)}, IsText(L"1E+020+0.3i")},
        {"COMPLEX(1,1,I)", Fn_COMPLEX, {NumArg(1), NumArg(1), TextArg(L"I")}, IsError(ERR_VALUE)},
        {"COMPLEX(1,1,empty text)", Fn_COMPLEX, {NumArg(1), NumArg(1), TextArg(L"")}, IsError(ERR_VALUE)},
        {"COMPLEX(1,1,ij)", Fn_COMPLEX, {NumArg(1), NumArg(1), TextArg(L"ij")}, IsError(ERR_VALUE)},

        {"IMABS(3+4i)", Fn_IMABS, {TextArg(L"3+4i")}, IsNumber(5)},
        {"IMREAL(3+4i)", Fn_IMREAL, {TextArg(L"3+4i")}, IsNumber(3)},
        {"IMREAL(0.3)", Fn_IMREAL, {TextArg(L"0.3")}, IsNumber(0.3)},
        {"IMAGINARY(3+4i)", Fn_IMAGINARY, {TextArg(L"3+4i")}, IsNumber(4)},
        {"IMAGINARY(5)", Fn_IMAGINARY, {TextArg(L"5")}, IsNumber(0)},
        {"IMARGUMENT(0)", Fn_IMARGUMENT, {TextArg(L"0")}, IsError(ERR_DIV0)},
        {"IMARGUMENT(i)", Fn_IMARGUMENT, {TextArg(L"i")}, IsNumber(PI_DOUBLE / 2)},
        {"IMARGUMENT(-1)", Fn_IMARGUMENT, {TextArg(L"-1")}, IsNumber(PI_DOUBLE)},
        {"IMABS(abc)", Fn_IMABS, {TextArg(L"abc")}, IsError(ERR_NUM)},
        {"IMCONJUGATE(3+4i)", Fn_IMCONJUGATE, {TextArg(L"3+4i")}, IsText(L"3-4i")},
        {"IMCONJUGATE(3)", Fn_IMCONJUGATE, {TextArg(L"3")}, IsText(L"3")},
        {"IMCONJUGATE(-2j)", Fn_IMCONJUGATE, {TextArg(L"-2j")}, IsText(L"2j")},
        {"IMCONJUGATE(3+4)", Fn_IMCONJUGATE, {TextArg(L"3+4")}, IsError(ERR_NUM)},
    };
    RunRoutineCases(cases);
}

TEST_F(ComplexNumbersTest, ComputesOnOneComplexNumber)
{
    // The texts pin the rounding as well as the mathematics. (2+3i) cubed is exactly -46+9i, yet
    // 9.00000000000001i is expected, so computing the power by repeated multiplication would
    // change the result. IMSQRT gives the principal root, whose real part is not negative: -3-4j
    // yields 1-2j. Zero may be raised to a positive power only, and IMEXP(1000) exceeds the range
    // of a double.
    static const RoutineCase cases[] = {
        {"IMCOS(1+i)", Fn_IMCOS, {TextArg(L"1+i")}, IsText(L"0.833730025131149-0.988897705762865i")},
        {"IMSIN(1+i)", Fn_IMSIN, {TextArg(L"1+i")}, IsText(L"1.29845758141598+0.634963914784736i")},
        {"IMEXP(1+i)", Fn_IMEXP, {TextArg(L"1+i")}, IsText(L"1.46869393991589+2.28735528717884i")},
        {"IMEXP(1000) overflows", Fn_IMEXP, {TextArg(L"1000")}, IsError(ERR_NUM)},
        {"IMLN(3+4i)", Fn_IMLN, {TextArg(L"3+4i")}, IsText(L"1.6094379124341+0.927295218001612i")},
        {"IMLN(0)", Fn_IMLN, {TextArg(L"0")}, IsError(ERR_NUM)},
        {"IMLOG10(100)", Fn_IMLOG10, {TextArg(L"100")}, IsText(L"2")},
        {"IMLOG2(8j)", Fn_IMLOG2, {TextArg(L"8j")}, IsText(L"3+2.2661800709136j")},
        {"IMPOWER(0,2)", Fn_IMPOWER, {TextArg(L"0"), NumArg(2)}, IsText(L"0")},
        {"IMPOWER(0,0)", Fn_IMPOWER, {TextArg(L"0"), NumArg(0)}, IsError(ERR_NUM)},
        {"IMPOWER(0,-1)", Fn_IMPOWER, {TextArg(L"0"), NumArg(-1)}, IsError(ERR_NUM)},
        {"IMPOWER(2+3i,3)", Fn_IMPOWER, {TextArg(L"2+3i"), NumArg(3)}, IsText(L"-46+9.00000000000001i")},
        {"IMPOWER(2,10)", Fn_IMPOWER, {TextArg(L"2"), NumArg(10)}, IsText(L"1024")},
        {"IMPOWER(-2j,0)", Fn_IMPOWER, {TextArg(L"-2j"), NumArg(0)}, IsText(L"1")},
        {"IMSQRT(3+4i)", Fn_IMSQRT, {TextArg(L"3+4i")}, IsText(L"2+i")},
        {"IMSQRT(-4)", Fn_IMSQRT, {TextArg(L"-4")}, IsText(L"2i")},
        {"IMSQRT(-4i)", Fn_IMSQRT, {TextArg(L"-4i")}, IsText(L"1.4142135623731-1.4142135623731i")},
        {"IMSQRT(2i)", Fn_IMSQRT, {TextArg(L"2i")}, IsText(L"1+i")},
        {"IMSQRT(4)", Fn_IMSQRT, {TextArg(L"4")}, IsText(L"2")},
        {"IMSQRT(-3-4j)", Fn_IMSQRT, {TextArg(L"-3-4j")}, IsText(L"1-2j")},
    };
    RunRoutineCases(cases);
}

TEST_F(ComplexNumbersTest, CombinesTwoComplexNumbers)
{
    // Two different suffixes are an error, but the code depends on the routine: IMDIV gives
    // ERR_NUM and IMSUB gives ERR_VALUE. A real operand has no suffix and adopts the other one's,
    // so 4 divided by 2j is -2j. The first row works out as (3380+8112i)/676 = 5+12i after
    // multiplying by the conjugate of the divisor.
    static const RoutineCase cases[] = {
        {"IMDIV(-238+240i,10+24i)", Fn_IMDIV, {TextArg(L"-238+240i"), TextArg(L"10+24i")}, IsText(L"5+12i")},
        {"IMDIV(1+i,1+j)", Fn_IMDIV, {TextArg(L"1+i"), TextArg(L"1+j")}, IsError(ERR_NUM)},
        {"IMDIV(1,0)", Fn_IMDIV, {TextArg(L"1"), TextArg(L"0")}, IsError(ERR_NUM)},
        {"IMDIV(4,2j) takes the second suffix", Fn_IMDIV, {TextArg(L"4"), TextArg(L"2j")}, IsText(L"-2j")},
        {"IMDIV(x,1)", Fn_IMDIV, {TextArg(L"x"), TextArg(L"1")}, IsError(ERR_NUM)},
        {"IMSUB(1+i,1+j)", Fn_IMSUB, {TextArg(L"1+i"), TextArg(L"1+j")}, IsError(ERR_VALUE)},
        {"IMSUB(5+3i,2+i)", Fn_IMSUB, {TextArg(L"5+3i"), TextArg(L"2+i")}, IsText(L"3+2i")},
        {"IMSUB(1,1+4i)", Fn_IMSUB, {TextArg(L"1"), TextArg(L"1+4j")}, IsText(L"-4j")},
        {"IMSUB(1,y)", Fn_IMSUB, {TextArg(L"1"), TextArg(L"y")}, IsError(ERR_NUM)},
    };
    RunRoutineCases(cases);
}

TEST_F(ComplexNumbersTest, SumsAndProductsOverArguments)
{
    // TRUE counts as 1 and FALSE as 0, so 3+4i, 5 and TRUE add up to 9+4i, and FALSE turns a
    // product into 0. An error argument comes back unchanged instead of becoming ERR_NUM.
    static const RoutineCase cases[] = {
        {"IMSUM(3+4i,5,TRUE)", Fn_IMSUM, {TextArg(L"3+4i"), NumArg(5), BoolArg(1)}, IsText(L"9+4i")},
        {"IMSUM(1+i,1+j)", Fn_IMSUM, {TextArg(L"1+i"), TextArg(L"1+j")}, IsError(ERR_VALUE)},
        {"IMSUM(3j,2)", Fn_IMSUM, {TextArg(L"3j"), TextArg(L"2")}, IsText(L"2+3j")},
        {"IMSUM(1,FALSE)", Fn_IMSUM, {TextArg(L"1"), BoolArg(0)}, IsText(L"1")},
        {"IMSUM(abc)", Fn_IMSUM, {TextArg(L"abc")}, IsError(ERR_NUM)},
        {"IMSUM(1,#DIV/0!)", Fn_IMSUM, {TextArg(L"1"), ErrorArg(ERR_DIV0)}, IsError(ERR_DIV0)},
        {"IMPRODUCT(1+i,1-i)", Fn_IMPRODUCT, {TextArg(L"1+i"), TextArg(L"1-i")}, IsText(L"2")},
        {"IMPRODUCT(2,3)", Fn_IMPRODUCT, {TextArg(L"2"), NumArg(3)}, IsText(L"6")},
        {"IMPRODUCT(2i,TRUE)", Fn_IMPRODUCT, {TextArg(L"2i"), BoolArg(1)}, IsText(L"2i")},
        {"IMPRODUCT(2i,FALSE)", Fn_IMPRODUCT, {TextArg(L"2i"), BoolArg(0)}, IsText(L"0")},
        {"IMPRODUCT(i,j)", Fn_IMPRODUCT, {TextArg(L"i"), TextArg(L"j")}, IsError(ERR_VALUE)},
    };
    RunRoutineCases(cases);
}

TEST_F(ComplexNumbersTest, SumsAndProductsOverARangeWithABlankCell)
{
    // A1 holds the text 1+i and A3 the number 2, as computed values; A2 stays blank.
    ASSERT_EQ(1, CreateWorkbook(NULL));
    // Only rows 0 and 2 are entered, which leaves a gap at A2 inside the range.
    for (int row : {0, 2}) {
        ASSERT_EQ(1, EnterCellText(0, row, 0, row == 0 ? L"1+i" : L"2"));
        Cell* cell = CellAt(0, row, 0);
        ASSERT_NE(nullptr, cell);
        // The value that the entry stored must be released before it is overwritten, or its memory
        // would be lost.
        FreeCellValue(&cell->value);
        cell->value = row == 0 ? TextValue(L"1+i") : NumberValue(2);
        // Set together with the value, because both are planted by hand instead of coming from a
        // calculation.
        cell->state = CS_VALUE_VALID;
    }
    // The blank cell takes part as 0 and is not skipped: the product (1+i)*0*2 is 0, while the sum
    // (1+i)+0+2 is 3+i.
    static const struct {
        FunctionRoutine routine;
        const wchar_t* expected;
    } cases[] = {{Fn_IMPRODUCT, L"0"}, {Fn_IMSUM, L"3+i"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Fresh zeroed slots for each routine, so nothing the first call did to its arguments
        // reaches the second.
        CellValue slots[30] = {};
        slots[0].type = VAL_AREA;
        slots[0].area.area = {0, {0, 0, 2, 0}};  // A1:A3
        CellValue result{};
        EvalContext context{};
        // Called directly with the area as its first argument, without a formula in between, so
        // the test itself has to free the result.
        c.routine(slots, &result, &context);
        EXPECT_TRUE(ValueMatches(result, IsText(c.expected)));
        FreeCellValue(&result);
    }
}

TEST_F(ComplexNumbersTest, TextResultWithoutMemoryIsNotAvailable)
{
    // COMPLEX(3,4) has to allocate its result "3+4i", which makes it a fit routine for the
    // failing-memory check. The count passed below must equal the number of elements here.
    static const RoutineArg args[] = {NumArg(3), NumArg(4)};
    ExpectNotAvailableWithoutMemory(Fn_COMPLEX, args, 2);
}

}  // namespace
