// The base conversions with their two's complement and places rules, DELTA,
// GESTEP and FACTDOUBLE, called directly with converted argument slots.
#include "tests/common/routine_support.h"

namespace {

// Checks conversions between binary, octal, decimal and hexadecimal digits, with a few small
// numeric functions beside them, against literal expected results. Most tests build a table whose
// rows hold a label, a routine, its argument slots and the expected number, text or error, and
// hand it to RunRoutineCases. One test asks for a text result while memory is refused. The last
// test uses formula strings instead, so its arguments pass through the catalogue's conversions
// before a routine sees them. The tests share no state of their own, so rows and tests can be
// added independently.
class BaseConversionTest : public ModelTest {};

// Binary and octal sources arrive as numbers whose decimal digits are read as digits of the base,
// so 101 means 5, while hexadecimal sources arrive as text. Ten digits is the full width, and only
// at that width can a value be negative. Binary 1000000000 is 512 - 1024 = -512, while the nine
// ones of 111111111 stay at +511. In the same way hexadecimal 8000000000 is 2^39 - 2^40 =
// -549755813888, but nine F are simply 16^9 - 1.
TEST_F(BaseConversionTest, ReadsSourcesOfEachBase)
{
    // The expected negatives come from subtracting the base to the tenth power. Octal 7000000000
    // is 7 * 8^9 = 939524096, less 8^10 = 1073741824, which gives -134217728. The length limit
    // counts digits and not size, so the text 00000000001 is refused although its value is 1. The
    // row for -4294967295 guards the order of sign test and narrowing: its low 32 bits are 1, so
    // narrowing first would accept it.
    static const RoutineCase cases[] = {
        {"BIN2DEC(101)", Fn_BIN2DEC, {NumArg(101)}, IsNumber(5)},
        {"BIN2DEC of ten ones is -1", Fn_BIN2DEC, {NumArg(1111111111)}, IsNumber(-1)},
        {"BIN2DEC(1000000000) is the lowest", Fn_BIN2DEC, {NumArg(1000000000)}, IsNumber(-512)},
        {"BIN2DEC(111111111) is the highest", Fn_BIN2DEC, {NumArg(111111111)}, IsNumber(511)},
        {"BIN2DEC truncates", Fn_BIN2DEC, {NumArg(101.9)}, IsNumber(5)},
        {"BIN2DEC(0)", Fn_BIN2DEC, {NumArg(0)}, IsNumber(0)},
        {"BIN2DEC(12) has a digit 2", Fn_BIN2DEC, {NumArg(12)}, IsError(ERR_NUM)},
        {"BIN2DEC of eleven digits", Fn_BIN2DEC, {NumArg(10000000000.0)}, IsError(ERR_NUM)},
        // Only the low 32 bits of these would read as binary 101 and 1.
        {"BIN2DEC(4294967397)", Fn_BIN2DEC, {NumArg(4294967397.0)}, IsError(ERR_NUM)},
        {"BIN2DEC(4294967297)", Fn_BIN2DEC, {NumArg(4294967297.0)}, IsError(ERR_NUM)},
        {"BIN2DEC(1e300)", Fn_BIN2DEC, {NumArg(1e300)}, IsError(ERR_NUM)},
        {"BIN2DEC(-1)", Fn_BIN2DEC, {NumArg(-1)}, IsError(ERR_NUM)},
        {"BIN2DEC(-4294967295) is no binary 1", Fn_BIN2DEC, {NumArg(-4294967295.0)}, IsError(ERR_NUM)},

        {"OCT2DEC(54)", Fn_OCT2DEC, {NumArg(54)}, IsNumber(44)},
        {"OCT2DEC(777)", Fn_OCT2DEC, {NumArg(777)}, IsNumber(511)},
        {"OCT2DEC of ten sevens", Fn_OCT2DEC, {NumArg(7777777777.0)}, IsNumber(-1)},
        {"OCT2DEC(7000000000)", Fn_OCT2DEC, {NumArg(7000000000.0)}, IsNumber(-134217728)},
        {"OCT2DEC(777777777) is the highest", Fn_OCT2DEC, {NumArg(777777777)}, IsNumber(134217727)},
        {"OCT2DEC ten digits from 1", Fn_OCT2DEC, {NumArg(1000000000)}, IsError(ERR_NUM)},
        {"OCT2DEC ten digits from 6", Fn_OCT2DEC, {NumArg(6777777777.0)}, IsError(ERR_NUM)},
        {"OCT2DEC(58)", Fn_OCT2DEC, {NumArg(58)}, IsError(ERR_NUM)},
        {"OCT2DEC of eleven digits", Fn_OCT2DEC, {NumArg(17777777777.0)}, IsError(ERR_NUM)},
        // The low 32 bits of this negative number are the octal digits 3300000000.
        {"OCT2DEC(-994967296)", Fn_OCT2DEC, {NumArg(-994967296)}, IsError(ERR_NUM)},

        {"HEX2DEC(A5)", Fn_HEX2DEC, {TextArg(L"A5")}, IsNumber(165)},
        {"HEX2DEC(a5)", Fn_HEX2DEC, {TextArg(L"a5")}, IsNumber(165)},
        {"HEX2DEC of ten F", Fn_HEX2DEC, {TextArg(L"FFFFFFFFFF")}, IsNumber(-1)},
        {"HEX2DEC(8000000000)", Fn_HEX2DEC, {TextArg(L"8000000000")}, IsNumber(-549755813888.0)},
        {"HEX2DEC(7FFFFFFFFF)", Fn_HEX2DEC, {TextArg(L"7FFFFFFFFF")}, IsNumber(549755813887.0)},
        {"HEX2DEC of nine F stays positive", Fn_HEX2DEC, {TextArg(L"FFFFFFFFF")}, IsNumber(68719476735.0)},
        {"HEX2DEC empty", Fn_HEX2DEC, {TextArg(L"")}, IsNumber(0)},
        {"HEX2DEC(G1)", Fn_HEX2DEC, {TextArg(L"G1")}, IsError(ERR_NUM)},
        {"HEX2DEC with a space", Fn_HEX2DEC, {TextArg(L"A5 ")}, IsError(ERR_NUM)},
        {"HEX2DEC of eleven digits", Fn_HEX2DEC, {TextArg(L"00000000001")}, IsError(ERR_NUM)},
    };
    RunRoutineCases(cases);
}

// Places is a minimum width filled with leading zeros, and its fraction is dropped, so 2.9 pads 1
// to 01. It never shortens a result: DEC2BIN(9,2) still gives all four digits of 1001. Negative
// values are written with ten digits whatever valid places says, as BIN2HEX of ten ones with
// places 2 shows. Places is still checked for them, so DEC2BIN(-1,11) is an error.
TEST_F(BaseConversionTest, WritesDigitsPlacesAndTwosComplement)
{
    // Negative results are the value plus the base to the tenth power: DEC2HEX(-256) is 2^40 -
    // 256, or FFFFFFFF00. Between two bases the sign has to be taken from the source and extended
    // again for the target. Thus fffffffe00 is first read as -512 and then written as 512 + 512...
    // in ten bits, 1000000000, while FFFFFFFDFF is -513 and no longer fits. The order of
    // truncation and range test differs by function: DEC2BIN accepts -512.9 as -512, but DEC2HEX
    // refuses 2147483647.5.
    static const RoutineCase cases[] = {
        {"BIN2HEX(101,3)", Fn_BIN2HEX, {NumArg(101), NumArg(3)}, IsText(L"005")},
        {"BIN2HEX(0)", Fn_BIN2HEX, {NumArg(0)}, IsText(L"0")},
        {"BIN2HEX(1,10)", Fn_BIN2HEX, {NumArg(1), NumArg(10)}, IsText(L"0000000001")},
        {"BIN2HEX places truncated", Fn_BIN2HEX, {NumArg(1), NumArg(2.9)}, IsText(L"01")},
        {"BIN2HEX(1,11)", Fn_BIN2HEX, {NumArg(1), NumArg(11)}, IsError(ERR_NUM)},
        {"BIN2HEX(1,-1)", Fn_BIN2HEX, {NumArg(1), NumArg(-1)}, IsError(ERR_NUM)},
        {"BIN2HEX of ten ones", Fn_BIN2HEX, {NumArg(1111111111)}, IsText(L"FFFFFFFFFF")},
        {"BIN2HEX of ten ones, places 2", Fn_BIN2HEX, {NumArg(1111111111), NumArg(2)}, IsText(L"FFFFFFFFFF")},
        {"BIN2OCT of ten ones", Fn_BIN2OCT, {NumArg(1111111111), NumArg(3)}, IsText(L"7777777777")},
        {"BIN2OCT(1000000000)", Fn_BIN2OCT, {NumArg(1000000000)}, IsText(L"7777777000")},
        {"BIN2OCT(111)", Fn_BIN2OCT, {NumArg(111)}, IsText(L"7")},
        {"BIN2OCT(2)", Fn_BIN2OCT, {NumArg(2)}, IsError(ERR_NUM)},

        {"DEC2BIN(9,2)", Fn_DEC2BIN, {NumArg(9), NumArg(2)}, IsText(L"1001")},
        {"DEC2BIN(-1)", Fn_DEC2BIN, {NumArg(-1)}, IsText(L"1111111111")},
        {"DEC2BIN(-512)", Fn_DEC2BIN, {NumArg(-512)}, IsText(L"1000000000")},
        {"DEC2BIN truncates before the range test", Fn_DEC2BIN, {NumArg(-512.9)}, IsText(L"1000000000")},
        {"DEC2BIN(511.9)", Fn_DEC2BIN, {NumArg(511.9)}, IsText(L"111111111")},
        {"DEC2BIN(512)", Fn_DEC2BIN, {NumArg(512)}, IsError(ERR_NUM)},
        {"DEC2BIN(-513)", Fn_DEC2BIN, {NumArg(-513)}, IsError(ERR_NUM)},
        {"DEC2BIN(-1,11)", Fn_DEC2BIN, {NumArg(-1), NumArg(11)}, IsError(ERR_NUM)},

        {"DEC2HEX(100)", Fn_DEC2HEX, {NumArg(100)}, IsText(L"64")},
        {"DEC2HEX(100,3)", Fn_DEC2HEX, {NumArg(100), NumArg(3)}, IsText(L"064")},
        {"DEC2HEX(-1)", Fn_DEC2HEX, {NumArg(-1)}, IsText(L"FFFFFFFFFF")},
        {"DEC2HEX(-256)", Fn_DEC2HEX, {NumArg(-256)}, IsText(L"FFFFFFFF00")},
        {"DEC2HEX(2147483647)", Fn_DEC2HEX, {NumArg(2147483647.0)}, IsText(L"7FFFFFFF")},
        {"DEC2HEX(-2147483648)", Fn_DEC2HEX, {NumArg(-2147483648.0)}, IsText(L"FF80000000")},
        {"DEC2HEX tests the number before truncating", Fn_DEC2HEX, {NumArg(2147483647.5)}, IsError(ERR_NUM)},
        {"DEC2HEX(1e300)", Fn_DEC2HEX, {NumArg(1e300)}, IsError(ERR_NUM)},
        // No result is longer than ten digits, so larger places are refused.
        {"DEC2HEX(1,10)", Fn_DEC2HEX, {NumArg(1), NumArg(10)}, IsText(L"0000000001")},
        {"DEC2HEX(1,12)", Fn_DEC2HEX, {NumArg(1), NumArg(12)}, IsError(ERR_NUM)},
        {"DEC2HEX(1,1e10)", Fn_DEC2HEX, {NumArg(1), NumArg(1e10)}, IsError(ERR_NUM)},
        {"DEC2OCT(58,3)", Fn_DEC2OCT, {NumArg(58), NumArg(3)}, IsText(L"072")},
        {"DEC2OCT(-1)", Fn_DEC2OCT, {NumArg(-1)}, IsText(L"7777777777")},
        {"DEC2OCT(-536870912)", Fn_DEC2OCT, {NumArg(-536870912)}, IsText(L"4000000000")},
        {"DEC2OCT(536870911)", Fn_DEC2OCT, {NumArg(536870911)}, IsText(L"3777777777")},
        {"DEC2OCT(536870912)", Fn_DEC2OCT, {NumArg(536870912)}, IsError(ERR_NUM)},

        {"HEX2BIN(F,8)", Fn_HEX2BIN, {TextArg(L"F"), NumArg(8)}, IsText(L"00001111")},
        {"HEX2BIN(1FF)", Fn_HEX2BIN, {TextArg(L"1FF")}, IsText(L"111111111")},
        {"HEX2BIN(200)", Fn_HEX2BIN, {TextArg(L"200")}, IsError(ERR_NUM)},
        {"HEX2BIN(fffffffe00)", Fn_HEX2BIN, {TextArg(L"fffffffe00")}, IsText(L"1000000000")},
        {"HEX2BIN(FFFFFFFDFF) is below -512", Fn_HEX2BIN, {TextArg(L"FFFFFFFDFF")}, IsError(ERR_NUM)},
        {"HEX2BIN(XYZ)", Fn_HEX2BIN, {TextArg(L"XYZ")}, IsError(ERR_NUM)},
        {"HEX2OCT(F,3)", Fn_HEX2OCT, {TextArg(L"F"), NumArg(3)}, IsText(L"017")},
        {"HEX2OCT of ten F", Fn_HEX2OCT, {TextArg(L"FFFFFFFFFF")}, IsText(L"7777777777")},
        {"HEX2OCT(20000000)", Fn_HEX2OCT, {TextArg(L"20000000")}, IsError(ERR_NUM)},

        {"OCT2BIN(3,3)", Fn_OCT2BIN, {NumArg(3), NumArg(3)}, IsText(L"011")},
        {"OCT2BIN of ten sevens", Fn_OCT2BIN, {NumArg(7777777777.0)}, IsText(L"1111111111")},
        {"OCT2BIN(7777777000)", Fn_OCT2BIN, {NumArg(7777777000.0)}, IsText(L"1000000000")},
        {"OCT2BIN(1000) is 512", Fn_OCT2BIN, {NumArg(1000)}, IsError(ERR_NUM)},
        {"OCT2HEX(100,3)", Fn_OCT2HEX, {NumArg(100), NumArg(3)}, IsText(L"040")},
        {"OCT2HEX(100,4)", Fn_OCT2HEX, {NumArg(100), NumArg(4)}, IsText(L"0040")},
        {"OCT2HEX of ten sevens", Fn_OCT2HEX, {NumArg(7777777777.0)}, IsText(L"FFFFFFFFFF")},
        {"OCT2HEX(7000000000)", Fn_OCT2HEX, {NumArg(7000000000.0)}, IsText(L"FFF8000000")},
    };
    RunRoutineCases(cases);
}

// The arguments are valid and give 005 in the table above, so a different result here can come
// only from the refused memory. This covers the path where the number has been read correctly but
// its digits cannot be stored.
TEST_F(BaseConversionTest, TextResultWithoutMemoryIsNotAvailable)
{
    static const RoutineArg args[] = {NumArg(101), NumArg(3)};
    // The 2 is the number of slots in args and has to change together with that array.
    ExpectNotAvailableWithoutMemory(Fn_BIN2HEX, args, 2);
}

// A second argument left out counts as 0 for both step tests: DELTA(0) compares 0 with 0 and gives
// 1, and GESTEP(-1) finds -1 below 0 and gives 0. GESTEP includes equality, so GESTEP(5,5) is 1.
// FACTDOUBLE multiplies every second number downwards, so 7 gives 7 * 5 * 3 * 1 = 105 and 6 gives
// 6 * 4 * 2 = 48.
TEST_F(BaseConversionTest, StepTestsAndDoubleFactorial)
{
    // In doubles 0.1 + 0.2 is 0.30000000000000004, so a tolerance inside DELTA would turn that row
    // into 1. FACTDOUBLE truncates before it tests the sign, which is why -0.5 becomes 0 and gives
    // 1 while -1 is refused. The result for 20 is 2^10 * 10! = 3715891200, already above the
    // largest signed 32-bit integer, so the product has to be kept in a wider type.
    static const RoutineCase cases[] = {
        {"DELTA(5,4)", Fn_DELTA, {NumArg(5), NumArg(4)}, IsNumber(0)},
        {"DELTA(5,5)", Fn_DELTA, {NumArg(5), NumArg(5)}, IsNumber(1)},
        {"DELTA(0)", Fn_DELTA, {NumArg(0)}, IsNumber(1)},
        {"DELTA(0.1+0.2,0.3) is exact", Fn_DELTA, {NumArg(0.1 + 0.2), NumArg(0.3)}, IsNumber(0)},
        {"GESTEP(5,5)", Fn_GESTEP, {NumArg(5), NumArg(5)}, IsNumber(1)},
        {"GESTEP(-4,-5)", Fn_GESTEP, {NumArg(-4), NumArg(-5)}, IsNumber(1)},
        {"GESTEP(-1)", Fn_GESTEP, {NumArg(-1)}, IsNumber(0)},
        {"GESTEP(4,5)", Fn_GESTEP, {NumArg(4), NumArg(5)}, IsNumber(0)},

        {"FACTDOUBLE(6)", Fn_FACTDOUBLE, {NumArg(6)}, IsNumber(48)},
        {"FACTDOUBLE(7)", Fn_FACTDOUBLE, {NumArg(7)}, IsNumber(105)},
        {"FACTDOUBLE(9)", Fn_FACTDOUBLE, {NumArg(9)}, IsNumber(945)},
        {"FACTDOUBLE(0)", Fn_FACTDOUBLE, {NumArg(0)}, IsNumber(1)},
        {"FACTDOUBLE(1)", Fn_FACTDOUBLE, {NumArg(1)}, IsNumber(1)},
        {"FACTDOUBLE(6.9)", Fn_FACTDOUBLE, {NumArg(6.9)}, IsNumber(48)},
        {"FACTDOUBLE(-0.5) truncates to 0", Fn_FACTDOUBLE, {NumArg(-0.5)}, IsNumber(1)},
        {"FACTDOUBLE(-1)", Fn_FACTDOUBLE, {NumArg(-1)}, IsError(ERR_NUM)},
        {"FACTDOUBLE(20)", Fn_FACTDOUBLE, {NumArg(20)}, IsNumber(3715891200.0)},
        // Beyond the double range, and far beyond 32 bits: no infinite number, no long loop.
        {"FACTDOUBLE(400)", Fn_FACTDOUBLE, {NumArg(400)}, IsError(ERR_NUM)},
        {"FACTDOUBLE(1e12)", Fn_FACTDOUBLE, {NumArg(1e12)}, IsError(ERR_NUM)},
    };
    RunRoutineCases(cases);
}

// Values that two other spreadsheet programs computed, among them conversions of
// text arguments to numbers by the catalogue's letters. Their BESSELJ values
// differ from the exact ones in the last digits, as the runtime's do.
TEST_F(BaseConversionTest, SampleFormulasThroughTheCatalogue)
{
    // The formulas are written without a leading equals sign. Quoted digits such as "1111111111"
    // must become a number before BIN2DEC reads them, while "A5" has to reach HEX2DEC as text. In
    // IMSUM the number 5 and TRUE both join the real part, 3 + 5 + 1 = 9. IMDIV multiplies out to
    // (3380 + 8112i) / 676 = 5 + 12i.
    static const FormulaCase cases[] = {
        {L"BIN2DEC(\"1111111111\")", IsNumber(-1)},
        {L"DEC2HEX(100)", IsText(L"64")},
        {L"HEX2DEC(\"A5\")", IsNumber(165)},
        {L"OCT2BIN(\"3\",3)", IsText(L"011")},
        {L"OCT2HEX(\"100\",4)", IsText(L"0040")},
        {L"DELTA(5,4)", IsNumber(0)},
        {L"GESTEP(-1)", IsNumber(0)},
        {L"BESSELJ(1.9,2)", IsNumber(0.3299257276923874, 1e-14)},
        {L"BESSELJ(10,0)", IsNumber(-0.24593576445134843, 1e-14)},
        {L"IMCONJUGATE(\"3+4i\")", IsText(L"3-4i")},
        {L"IMDIV(\"-238+240i\",\"10+24i\")", IsText(L"5+12i")},
        {L"IMSUM(\"3+4i\",5,TRUE)", IsText(L"9+4i")},
        {L"CONVERT(1,\"mi\",\"km\")", IsNumber(1.609344, 1e-15)},
        {L"BESSELK(2,2)", IsNumber(0.25375975456605586, 1e-9)},
        {L"DEC2BIN(-1)", IsText(L"1111111111")},
    };
    RunFormulaCases(cases, {.workbook = FORMULAS_ON_NEW_POINT_WORKBOOK});
}

}  // namespace
