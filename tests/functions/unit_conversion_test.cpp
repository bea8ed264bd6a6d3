// CONVERT and a walk over its whole unit table.
#include "tests/common/routine_support.h"

#include <math.h>

#include <set>
#include <string>

namespace {

// Checks CONVERT in two ways: by calling the routine with unit names as text, and by walking
// ConversionUnitTable and looking units up with FindConversionUnit. The walks go through the
// helper Convert, which folds any error into NaN, so an unexpected error fails a numeric
// comparison and an expected one is tested with isnan. The table tests rely on one another: names
// must be distinct and categories in range before the pairwise walks mean anything. The tests
// change nothing in the table, so their order does not matter.
class UnitConversionTest : public ModelTest {};

// CONVERT(number, from, to) as a number; NaN when the result is not a number.
double Convert(double number, const wchar_t* from, const wchar_t* to)
{
    RoutineArg args[] = {NumArg(number), TextArg(from), TextArg(to)};
    RoutineResult result;
    CallRoutine(Fn_CONVERT, args, 3, &result);
    // NaN compares false with everything, so EXPECT_NEAR fails on it and a failed conversion
    // cannot pass for a number.
    return result.value.type == VAL_NUMBER ? result.value.number : NAN;
}

TEST_F(UnitConversionTest, ConvertsThroughTheBaseMeasure)
{
    // The gallon row is built from smaller measures: 4 qt x 2 pt x 2 cup x 8 oz x 2 tbs x 3 tsp =
    // 768 teaspoons, with 202.84 teaspoons to the litre. An unknown name gives #N/A even when both
    // names are equal, so the names are looked up before anything is converted. From Em to am is a
    // factor of 1e36, which takes 1e300 to 1e336, past the largest double, and gives #NUM!
    // instead.
    static const RoutineCase cases[] = {
        {"lbm to kg", Fn_CONVERT, {NumArg(1), TextArg(L"lbm"), TextArg(L"kg")}, IsNumber(0.45359237, 1e-16)},
        {"ozm to lbm", Fn_CONVERT, {NumArg(16), TextArg(L"ozm"), TextArg(L"lbm")}, IsNumber(1, 1e-15)},
        {"lbf to N", Fn_CONVERT, {NumArg(1), TextArg(L"lbf"), TextArg(L"N")}, IsNumber(4.4482216152605, 1e-15)},
        {"BTU to J", Fn_CONVERT, {NumArg(1), TextArg(L"BTU"), TextArg(L"J")}, IsNumber(1055.05585262, 1e-12)},
        // The Fahrenheit factor is 0.5555555556, not exactly 5/9.
        {"68 F to C", Fn_CONVERT, {NumArg(68), TextArg(L"F"), TextArg(L"C")}, IsNumber(20, 1e-9)},
        {"100 C to F", Fn_CONVERT, {NumArg(100), TextArg(L"C"), TextArg(L"F")}, IsNumber(212, 1e-9)},
        {"0 C to K", Fn_CONVERT, {NumArg(0), TextArg(L"C"), TextArg(L"K")}, IsNumber(273.15, 1e-15)},
        {"0 K to C", Fn_CONVERT, {NumArg(0), TextArg(L"K"), TextArg(L"C")}, IsNumber(-273.15, 1e-15)},
        {"32 F to K", Fn_CONVERT, {NumArg(32), TextArg(L"F"), TextArg(L"K")}, IsNumber(273.15, 1e-15)},
        {"mi to km", Fn_CONVERT, {NumArg(1), TextArg(L"mi"), TextArg(L"km")}, IsNumber(1.609344, 1e-15)},
        {"hr to sec", Fn_CONVERT, {NumArg(1), TextArg(L"hr"), TextArg(L"sec")}, IsNumber(3600, 1e-15)},
        {"yr to day", Fn_CONVERT, {NumArg(1), TextArg(L"yr"), TextArg(L"day")}, IsNumber(365.25, 1e-15)},
        {"gal to l", Fn_CONVERT, {NumArg(1), TextArg(L"gal"), TextArg(L"l")}, IsNumber(768 / 202.84, 1e-15)},
        {"em to m", Fn_CONVERT, {NumArg(1), TextArg(L"em"), TextArg(L"m")}, IsNumber(10, 1e-15)},
        {"kWh to J", Fn_CONVERT, {NumArg(1), TextArg(L"kWh"), TextArg(L"J")}, IsNumber(3600000, 1e-9)},
        {"HP to W", Fn_CONVERT, {NumArg(1), TextArg(L"HP"), TextArg(L"W")}, IsNumber(1 / 0.00134102, 1e-15)},
        {"atm to mmHg", Fn_CONVERT, {NumArg(1), TextArg(L"atm"), TextArg(L"mmHg")}, IsNumber(760, 1e-9)},
        {"Kg: names are case-sensitive", Fn_CONVERT, {NumArg(1), TextArg(L"Kg"), TextArg(L"g")}, IsError(ERR_NA)},
        {"m to sec: categories differ", Fn_CONVERT, {NumArg(1), TextArg(L"m"), TextArg(L"sec")}, IsError(ERR_NA)},
        {"m to xyz", Fn_CONVERT, {NumArg(1), TextArg(L"m"), TextArg(L"xyz")}, IsError(ERR_NA)},
        {"xyz to xyz", Fn_CONVERT, {NumArg(1), TextArg(L"xyz"), TextArg(L"xyz")}, IsError(ERR_NA)},
        {"' m': no trimming", Fn_CONVERT, {NumArg(1), TextArg(L" m"), TextArg(L"m")}, IsError(ERR_NA)},
        {"empty unit", Fn_CONVERT, {NumArg(1), TextArg(L""), TextArg(L"m")}, IsError(ERR_NA)},
        {"beyond the double range", Fn_CONVERT, {NumArg(1e300), TextArg(L"Em"), TextArg(L"am")}, IsError(ERR_NUM)},
    };
    RunRoutineCases(cases);
}

TEST_F(UnitConversionTest, TableHoldsEachCategoryWithDistinctNames)
{
    // Indexed by category, 368 units in all. Adding a unit to the table means raising the count of
    // its category here.
    static const int sizes[10] = {37, 40, 21, 51, 35, 105, 18, 34, 3, 24};
    int counted[10] = {};
    std::set<std::wstring> names;
    for (const ConversionUnit& unit : ConversionUnitTable) {
        SCOPED_TRACE(testing::Message() << "unit " << unit.name);
        // This has to be an assertion that stops the test, because the category indexes counted[]
        // on the next line.
        ASSERT_TRUE(unit.category >= 0 && unit.category <= 9);
        counted[unit.category]++;
        // The set holds std::wstring, so names are compared by their characters and not by
        // pointer. They must differ across the whole table, not just within a category, because
        // the lookup is given a name and no category.
        EXPECT_TRUE(names.insert(unit.name).second) << "name used twice";
        EXPECT_GT(unit.factor, 0);
        // Converting a unit to itself must also give 1 for units with an offset, where the offset
        // has to cancel out.
        EXPECT_NEAR(1, Convert(1, unit.name, unit.name), 1e-15);
    }
    for (int category = 0; category < 10; category++) EXPECT_EQ(sizes[category], counted[category]) << category;
}

TEST_F(UnitConversionTest, PrefixedFamiliesStepByPowersOfTen)
{
    // Case matters here: E is 10^18 and e is 10^1. The empty prefix checks the base unit against
    // itself.
    static const struct {
        const wchar_t* prefix;
        int power;
    } prefixes[] = {
        {L"E", 18}, {L"P", 15}, {L"T", 12}, {L"G", 9}, {L"M", 6}, {L"k", 3}, {L"h", 2}, {L"e", 1}, {L"", 0},
        {L"d", -1}, {L"c", -2}, {L"m", -3}, {L"u", -6}, {L"n", -9}, {L"p", -12}, {L"f", -15}, {L"a", -18},
    };
    // With 17 prefixes, these 20 bases make 340 names, and each of them must be in the table.
    static const wchar_t* const families[] = {L"g", L"u", L"m", L"ang", L"sec", L"Pa", L"mmHg", L"atm", L"N", L"dyn",
                                              L"J", L"e", L"c", L"cal", L"eV", L"Wh", L"W", L"T", L"ga", L"l"};
    for (const wchar_t* base : families) {
        for (const auto& prefix : prefixes) {
            std::wstring name = std::wstring(prefix.prefix) + base;
            SCOPED_TRACE(name.c_str());
            // Dividing by the power makes the tolerance relative. Compared directly, 1 am = 1e-18
            // m would be within 1e-15 of zero, and a factor of 0 would pass.
            EXPECT_NEAR(1, Convert(1, name.c_str(), base) / pow(10.0, prefix.power), 1e-15);
        }
    }
    // Each prefixed factor is the decimal product rounded once, not the base factor times a power.
    double factor = 0, offset = 0;
    // The lookup returns the unit's category, or -1 for a name that is not in the table, as for
    // kHP below. EXPECT_EQ on the factor asks for the exact double, so a product that is off in
    // its last bit fails.
    ASSERT_EQ(5, FindConversionUnit(L"kcal", &factor, &offset));
    EXPECT_EQ(4186.794846, factor);
    ASSERT_EQ(3, FindConversionUnit(L"mmmHg", &factor, &offset));
    EXPECT_EQ(0.13332236842105263, factor);
    EXPECT_EQ(-1, FindConversionUnit(L"kHP", &factor, &offset));
}

TEST_F(UnitConversionTest, UnitsOfOneCategoryConvertBothWays)
{
    for (const ConversionUnit& from : ConversionUnitTable) {
        for (const ConversionUnit& to : ConversionUnitTable) {
            // Both loops run over the whole table, so each pair is tried in both directions and
            // each unit with itself.
            if (from.category != to.category) continue;
            double there = Convert(1, from.name, to.name);
            double back = Convert(there, to.name, from.name);
            // Written as a negated <= so that NaN counts as a failure; back - 1 > 1e-12 would be
            // false for NaN and let it through.
            if (!(fabs(back - 1) <= 1e-12)) {
                ADD_FAILURE() << from.name << " to " << to.name << " and back gives " << back;
                // Stops at the first bad pair, since one wrong entry could otherwise report a
                // failure for many units of its category.
                return;
            }
        }
    }
}

TEST_F(UnitConversionTest, UnitsOfDifferentCategoriesDoNotConvert)
{
    for (int category = 0; category < 10; category++) {
        // The first unit found stands for its category as the source. As each category takes its
        // turn, both directions between two categories are covered.
        const ConversionUnit* first = NULL;
        for (const ConversionUnit& unit : ConversionUnitTable)
            if (!first && unit.category == category) first = &unit;
        // Stops the test before first->name would be read through a null pointer.
        ASSERT_NE(nullptr, first);
        for (const ConversionUnit& other : ConversionUnitTable) {
            if (other.category == category) continue;
            SCOPED_TRACE(other.name);
            // Accepts any error, as Convert does not keep the code; the #N/A itself is checked in
            // the case table of the first test.
            EXPECT_TRUE(isnan(Convert(1, first->name, other.name)));
        }
    }
}

TEST_F(UnitConversionTest, UnitsRelateAsTheirDefinitions)
{
    // The ratio is how many of the second unit make one of the first: 1 kN is 1000 x 1e5 = 1e8
    // dyn. For K to C it is the converted value of 1 K, -272.15, and dividing by a negative ratio
    // still gives 1.
    static const struct {
        const wchar_t* from;
        const wchar_t* to;
        double ratio;
    } relations[] = {
        {L"ft", L"in", 12}, {L"yd", L"ft", 3}, {L"mi", L"ft", 5280}, {L"Nmi", L"km", 1.852}, {L"in", L"cm", 2.54},
        {L"hr", L"mn", 60}, {L"day", L"hr", 24}, {L"mn", L"sec", 60}, {L"tbs", L"tsp", 3}, {L"oz", L"tbs", 2},
        {L"cup", L"oz", 8}, {L"pt", L"cup", 2}, {L"qt", L"pt", 2}, {L"gal", L"qt", 4}, {L"kg", L"mg", 1e6},
        {L"kPa", L"Pa", 1000}, {L"kN", L"dyn", 1e8}, {L"J", L"e", 1e7}, {L"T", L"ga", 1e4}, {L"kW", L"W", 1000},
        {L"ang", L"nm", 0.1}, {L"K", L"C", 1 - 273.15},
    };
    for (const auto& r : relations) {
        SCOPED_TRACE(r.from);
        EXPECT_NEAR(1, Convert(1, r.from, r.to) / r.ratio, 1e-9);
    }
}

}  // namespace
