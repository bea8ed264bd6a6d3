// Input classification and value parsing: numbers, fractions, times and dates
// under both decimal separators, with the clock on 15 June 2024.
#include "tests/common/test_support.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>

namespace {

// Adds nothing to LocaleTest; it names the suite whose tests are repeated for the locales
// instantiated below. Tests that depend on a separator pass their text through Localised or set
// the separator themselves.
class InputClassificationTest : public LocaleTest {};
INSTANTIATE_LOCALE_TESTS(InputClassificationTest);

TEST_P(InputClassificationTest, ParseNumberText)
{
    static const struct {
        const wchar_t* text;    // "." decimal, "," thousands
        // With NUMBER_NO_THOUSANDS a separator makes the text no number at all: "1,234.5" is
        // refused, not read as 1 or as 1234.5.
        NumberThousandsFlag thousands;
        int ok;
        // An exponent out of range is still a number: 1e-400 gives 0 and 1e400 infinity. Zero
        // digits stay 0 whatever the exponent, so 0e400 is 0. The exponent 99999999999 does not
        // fit 32 bits and must not wrap to a small one.
        double value;
    } cases[] = {
        {L"1,234.5", NUMBER_THOUSANDS, 1, 1234.5},
        {L"1,234.5", NUMBER_NO_THOUSANDS, 0, 0},
        {L"1,234,567", NUMBER_THOUSANDS, 1, 1234567},
        {L"1,23", NUMBER_THOUSANDS, 0, 0},      // a thousands separator needs exactly three digits
        {L"1,2345", NUMBER_THOUSANDS, 0, 0},
        {L",123", NUMBER_THOUSANDS, 0, 0},
        {L"1e3", NUMBER_THOUSANDS, 1, 1000},
        {L"1 E+3", NUMBER_THOUSANDS, 1, 1000},
        {L"-2.5e-1", NUMBER_THOUSANDS, 1, -0.25},
        {L"5 E 2", NUMBER_THOUSANDS, 1, 500},
        {L"1e", NUMBER_THOUSANDS, 0, 0},
        {L"1e+", NUMBER_THOUSANDS, 0, 0},
        {L"1e3 x", NUMBER_THOUSANDS, 0, 0},
        {L".5", NUMBER_THOUSANDS, 1, 0.5},
        {L"5.", NUMBER_THOUSANDS, 1, 5},
        {L".", NUMBER_THOUSANDS, 0, 0},
        {L"- 5", NUMBER_THOUSANDS, 1, -5},
        {L"  +7  ", NUMBER_THOUSANDS, 1, 7},
        {L"-", NUMBER_THOUSANDS, 0, 0},
        {L"   ", NUMBER_THOUSANDS, 0, 0},
        {L"", NUMBER_THOUSANDS, 0, 0},
        {L"12abc", NUMBER_THOUSANDS, 0, 0},
        {L"1.2.3", NUMBER_THOUSANDS, 0, 0},
        {L"--5", NUMBER_THOUSANDS, 0, 0},
        {L"0e400", NUMBER_THOUSANDS, 1, 0},
        {L"1e-400", NUMBER_THOUSANDS, 1, 0},
        {L"1e400", NUMBER_THOUSANDS, 1, INFINITY},   // the callers make it #NUM!
        {L"1e99999999999", NUMBER_THOUSANDS, 1, INFINITY},
    };
    for (const auto& c : cases) {
        std::wstring text = Localised(c.text);
        SCOPED_TRACE(testing::Message() << '"' << text << '"');
        // No case expects -99, so a reader that reports success without writing the value fails
        // the comparison below.
        double value = -99;
        ASSERT_EQ(c.ok, ParseNumberText(text.c_str(), 0, (int)text.size(), &value, c.thousands));
        if (c.ok) {
            // Compared exactly, since a conversion that is off by one unit in the last place
            // counts as wrong here.
            EXPECT_EQ(c.value, value);
        }
    }
    // The digits are converted in one correctly rounded step: typed 0.3 is the
    // double nearest to 0.3, not the sum 0.1 + 0.2.
    double typed = 0;
    std::wstring point3 = Localised(L"0.3");
    ASSERT_EQ(1, ParseNumberText(point3.c_str(), 0, 3, &typed, NUMBER_NO_THOUSANDS));
    EXPECT_EQ(0.3, typed);
    EXPECT_NE(0.1 + 0.2, typed);
    // Only the given range is read.
    ASSERT_EQ(1, ParseNumberText(L"x12y", 1, 3, &typed, NUMBER_NO_THOUSANDS));
    // The end index is exclusive: 1..3 covers the characters at 1 and 2, so neither "x" nor "y"
    // spoils the number.
    EXPECT_EQ(12, typed);
    ASSERT_EQ(1, ParseNumberText(L"-0", 0, 2, &typed, NUMBER_NO_THOUSANDS));
    // Negative zero compares equal to 0, so only its sign bit would show that a typed "-0" had
    // kept its sign.
    EXPECT_FALSE(signbit(typed));
}

// The double nearest to the decimal text, as the C library's correctly
// rounded conversion gives it for the same digits written with ".".
static double NearestDouble(const std::wstring& pointText)
{
    // Narrowing character by character is enough because the callers pass only ASCII digits,
    // signs, "." and "e". strtod takes its decimal mark from the C library's locale and not from
    // LocaleSettings, hence the text with ".".
    std::string narrow(pointText.begin(), pointText.end());
    return strtod(narrow.c_str(), NULL);
}

TEST_P(InputClassificationTest, ParseNumberTextRoundsEveryDecimalCorrectly)
{
    // Decimals whose digit-by-digit sums land one unit in the last place
    // off, and the hardest cases of up to 17 significant digits: halfway
    // points, the largest and smallest doubles, and long fractions.
    static const wchar_t* const cases[] = {
        L"0.3", L"0.08", L"0.09", L"0.7", L"0.1", L"0.2", L"1.1", L"2.675", L"123456.789", L"0.000123",
        L"9007199254740993", L"9007199254740992.5", L"1.7976931348623157e308", L"2.2250738585072014e-308",
        L"4.9406564584124654e-324", L"0.30000000000000004", L"12345678901234567", L"1.2345678901234567",
        L"0.12345678901234567", L"99999999999999999", L"5e-324", L"1,234.56789012345", L"8.589973e9",
        L"7.038531e-26", L"3.0540412e5", L"0.1e1", L"100000000000000000000000", L"1.00000000000000011",
    };
    // As an example, 9007199254740993 is 2^53 + 1 and lies halfway between the doubles ending in
    // 992 and 994; rounding to even gives 9007199254740992.
    for (const wchar_t* c : cases) {
        std::wstring text = Localised(c);
        SCOPED_TRACE(testing::Message() << '"' << std::string(text.begin(), text.end()) << '"');
        std::wstring point = c;
        // strtod stops at a comma and would read "1,234.56789012345" as 1, so the separators are
        // taken out of its copy while ParseNumberText still gets them.
        point.erase(std::remove(point.begin(), point.end(), L','), point.end());
        double value = -99;
        ASSERT_EQ(1, ParseNumberText(text.c_str(), 0, (int)text.size(), &value, NUMBER_THOUSANDS));
        EXPECT_EQ(NearestDouble(point), value);
    }
}

TEST_P(InputClassificationTest, ParseNumberTextMatchesTheCLibraryOverARandomSweep)
{
    // Random digit strings of 1 to 17 significant digits at random decimal
    // positions and exponents; a fixed seed keeps a failure repeatable.
    unsigned state = 12345;
    // A linear congruential generator whose unsigned arithmetic wraps at 32 bits. The lowest bits
    // of such a generator repeat after short periods, so the low eight are shifted away before the
    // remainder is taken.
    auto next = [&state](unsigned range) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % range;
    };
    int mismatches = 0;
    // Mismatches are reported and counted rather than asserted, so one run shows up to five
    // failing numbers and then stops.
    for (int n = 0; n < 20000 && mismatches < 5; n++) {
        int length = 1 + (int)next(17);
        std::wstring digits;
        // The first digit is 1 to 9 and the others 0 to 9, so no digit is lost as a leading zero
        // and length is the count of digits from the first significant one.
        for (int d = 0; d < length; d++) digits += (wchar_t)(L'0' + (d == 0 ? 1 + next(9) : next(10)));
        // The point may stand before the first digit or after the last. For "123", 0 gives "0.123"
        // once the zero is put in front, and 3 gives "123.", which the parser also takes.
        int point = (int)next((unsigned)length + 1);
        std::wstring point_text = digits.substr(0, (size_t)point) + L"." + digits.substr((size_t)point);
        if (point == 0) point_text = L"0" + point_text;
        // About one number in three gets an exponent from -300 to 300. Seventeen digits before the
        // point with e300 pass the largest double; both conversions must then give infinity.
        if (next(3) == 0) point_text += L"e" + std::to_wstring((int)next(601) - 300);
        std::wstring text = point_text;
        // Only the copy for ParseNumberText gets the regional separator; point_text keeps "." for
        // strtod. No thousands separators are generated, which is why the parser is called without
        // them.
        std::replace(text.begin(), text.end(), L'.', LocaleSettings.decimalSeparator[0]);
        double value = -99;
        ASSERT_EQ(1, ParseNumberText(text.c_str(), 0, (int)text.size(), &value, NUMBER_NO_THOUSANDS));
        double expected = NearestDouble(point_text);
        if (expected != value) {
            mismatches++;
            ADD_FAILURE() << std::string(point_text.begin(), point_text.end()) << " gave " << value;
        }
    }
}

TEST_P(InputClassificationTest, ParseMixedFraction)
{
    static const struct {
        const wchar_t* text;
        int ok;
        // The sign covers the whole and the fraction together: "-1 1/2" is -(1 + 1/2) = -1.5, not
        // -0.5.
        double value;
        // The digit count of the denominator's value, not of its text: "1/04" gives 1, "3/16"
        // gives 2 and "0/100" gives 3.
        int digits;
    } cases[] = {
        {L"1 1/4", 1, 1.25, 1},
        {L"12 3/16", 1, 12.1875, 2},
        {L"-1 1/2", 1, -1.5, 1},
        {L" 2  1/2", 1, 2.5, 1},
        {L"1 1/04", 1, 1.25, 1},
        {L"0 0/100", 1, 0, 3},
        {L"1/4", 0, 0, 0},
        {L"1 1/0", 0, 0, 0},
        {L"1 1/4 ", 0, 0, 0},
        {L"1 3 /4", 0, 0, 0},
        {L"1 1/", 0, 0, 0},
        {L"1 /4", 0, 0, 0},
    };
    // Spaces may stand before the whole number, and several may stand between it and the fraction.
    // A space inside or after the fraction refuses the text, as do a missing whole number and a
    // zero denominator.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << std::wstring(c.text) << '"');
        double value = -99;
        int digits = -1;
        int length = (int)wcslen(c.text);
        ASSERT_EQ(c.ok, ParseMixedFraction(c.text, 0, length, &value, &digits));
        if (!c.ok) continue;
        EXPECT_EQ(c.value, value);
        EXPECT_EQ(c.digits, digits);
        // The digit count may be left out by passing NULL.
        EXPECT_EQ(1, ParseMixedFraction(c.text, 0, length, &value, NULL));
    }
}

TEST_P(InputClassificationTest, ParseTimeText)
{
    static const struct {
        const wchar_t* text;    // "." decimal
        int ok;
        // With a fraction of a second and just two parts, the parts are minutes and seconds:
        // "1:30.5" is 1 minute and 30.5 seconds. The fraction is cut to whole milliseconds, so
        // .1234 gives 123 and .12 gives 120.
        double hours, minutes, seconds, milliseconds;
        // 20 stands for hours and minutes and 21 for seconds as well; 18 and 19 are the same two
        // with a day half. A fraction of a second gives 47 even when a day half follows.
        int format;
    } cases[] = {
        {L"10:30", 1, 10, 30, 0, 0, 20},
        {L"10:30:15", 1, 10, 30, 15, 0, 21},
        {L"10:30 PM", 1, 22, 30, 0, 0, 18},
        {L"10:30:15 pm", 1, 22, 30, 15, 0, 19},
        {L"6:45 PM", 1, 18, 45, 0, 0, 18},
        {L"12 AM", 1, 0, 0, 0, 0, 18},
        {L"12 PM", 1, 12, 0, 0, 0, 18},
        {L"10 a", 1, 10, 0, 0, 0, 18},
        {L"10 P  ", 1, 22, 0, 0, 0, 18},
        {L"1:30.5", 1, 0, 1, 30, 500, 47},
        {L"1:2:3.1234", 1, 1, 2, 3, 123, 47},
        {L"1:02:03.12 AM", 1, 1, 2, 3, 120, 47},
        {L"10:", 1, 10, 0, 0, 0, 20},
        {L"10: ", 1, 10, 0, 0, 0, 20},
        {L"10:30:", 1, 10, 30, 0, 0, 20},
        {L"10:30 ", 1, 10, 30, 0, 0, 20},
        {L"10:75", 1, 10, 75, 0, 0, 20},     // minutes have no limit
        {L"25:00", 1, 25, 0, 0, 0, 20},      // hours are limited only with AM/PM
        {L"13 PM", 0, 0, 0, 0, 0, 0},
        {L"13:00 AM", 0, 0, 0, 0, 0, 0},
        {L"10", 0, 0, 0, 0, 0, 0},
        {L"10 ", 0, 0, 0, 0, 0, 0},
        {L"10 x", 0, 0, 0, 0, 0, 0},
        {L"10:30 AMX", 0, 0, 0, 0, 0, 0},
        {L"10:30AM", 0, 0, 0, 0, 0, 0},
        {L"10:30x", 0, 0, 0, 0, 0, 0},
        {L"1:30.", 0, 0, 0, 0, 0, 0},
        {L" 10:30", 0, 0, 0, 0, 0, 0},
        {L":30", 0, 0, 0, 0, 0, 0},
        {L"", 0, 0, 0, 0, 0, 0},
    };
    // A number without a time separator is a time only with a day half after a space: "12 AM" is
    // hour 0 and "10" is refused. "10:30AM" fails for want of the space.
    for (const auto& c : cases) {
        std::wstring text = Localised(c.text);
        SCOPED_TRACE(testing::Message() << '"' << text << '"');
        double value = -99;
        int format = -1;
        ASSERT_EQ(c.ok, ParseTimeText(text.c_str(), &value, &format));
        if (!c.ok) continue;
        // The tolerance of a few units in the last place lets the parser add up the parts in
        // another order than TimeToFraction does.
        EXPECT_DOUBLE_EQ(TimeToFraction(c.hours, c.minutes, c.seconds, c.milliseconds), value);
        EXPECT_EQ(c.format, format);
    }
    double value;
    ASSERT_EQ(1, ParseTimeText(L"10:30", &value, NULL));
    // 10.5 / 24 is 7/16, which a double holds exactly, so this one is compared without tolerance.
    EXPECT_EQ(0.4375, value);
}

TEST_P(InputClassificationTest, ParseTimeTextMatchesTheRegionalDayHalves)
{
    SET_LOCALE(am, L"오전");
    SET_LOCALE(pm, L"오후");
    // The time separator has precedence over the decimal one: even where "." is also the decimal
    // separator, "3.15" is 3 hours and 15 minutes, and the second day half makes it 15:15.
    SET_LOCALE(timeSeparator, L".");
    double value;
    int format;
    ASSERT_EQ(1, ParseTimeText(L"3.15 오후", &value, &format));
    EXPECT_DOUBLE_EQ(TimeToFraction(15, 15, 0, 0), value);
    EXPECT_EQ(18, format);
    ASSERT_EQ(1, ParseTimeText(L"12 오전", &value, &format));
    // Hour 12 of the first half is midnight, so the fraction is 0.
    EXPECT_EQ(0, value);
    // Once the settings name other day halves, the English ones are no longer taken.
    EXPECT_EQ(0, ParseTimeText(L"3 AM", &value, &format));
}

TEST_P(InputClassificationTest, ParseDateText)
{
    static const struct {
        // "0" reads month, day, year; "1" day, month, year; "2" year, month, day. Parts that
        // cannot fit the order may be read otherwise: "25/12/2004" under "0" is still 25 December,
        // as 25 is no month.
        const wchar_t* order;
        const wchar_t* text;
        int ok;
        // A date without a year takes the clock's 2024, so "Dec 25" under "0" is 45651. Two-digit
        // years up to 29 fall in the 2000s and 30 in the 1900s: "1/2/29" gives 47120, "1/2/30"
        // 10960. Under "1" a number after a leading month name is a year, so "Dec 25" is 1
        // December 2025, 45992. A time after the date adds its fraction of a day: 6:00 adds 0.25.
        double serial;
    } cases[] = {
        {L"0", L"12/25/2004", 1, 38346},
        {L"0", L"25/12/2004", 1, 38346},
        {L"0", L"2004-12-25", 1, 38346},
        {L"0", L" 12 / 25 - 2004", 1, 38346},
        {L"0", L"Dec 25", 1, 45651},
        {L"0", L"december 25", 1, 45651},
        {L"0", L"Dec/25/2004", 1, 38346},
        {L"0", L"25-Dec-2004", 1, 38346},
        {L"0", L"12/25/04 10:00", 1, 38346 + 10.0 / 24},
        {L"0", L"2004/12/25 10:30 PM", 1, 38346 + 22.5 / 24},
        {L"0", L"12/25 6:00", 1, 45651.25},
        {L"0", L"1/2/30", 1, 10960},
        {L"0", L"1/2/29", 1, 47120},
        {L"0", L"3/4", 1, 45355},
        {L"0", L"3/45", 1, 45396},       // the day runs into the next month
        {L"0", L"1/0", 1, 45291},
        {L"0", L"3/2024", 0, 0},
        {L"0", L"3/123", 0, 0},
        {L"0", L"13/4", 0, 0},
        {L"0", L"Dec 2004", 0, 0},
        {L"0", L"25 Dec", 0, 0},
        {L"0", L"12/25/150", 0, 0},
        {L"0", L"1/2/3/4", 0, 0},
        {L"0", L"12/25/2004x", 0, 0},
        {L"0", L"12/", 0, 0},
        {L"0", L"abc", 0, 0},
        {L"0", L"", 0, 0},
        {L"0", L"2004 Dec", 0, 0},
        {L"0", L"12/Dec/04", 0, 0},
        {L"0", L"25/12/4", 0, 0},
        {L"0", L"1 Dec 2004", 1, 38322},
        {L"0", L"99999999999/1/1", 1, 2147483647},  // a year past every serial is cut
        {L"1", L"1/2/2004", 1, 38018},
        {L"1", L"Jan 2004", 1, 37987},
        {L"1", L"25 Dec", 1, 45651},
        {L"1", L"25/12", 1, 45651},
        {L"1", L"Dec 25", 1, 45992},     // a month name first takes a year
        {L"1", L"Jan 150", 0, 0},
        {L"1", L"1/2/30", 1, 10990},
        {L"1", L"12/25/2004", 1, 38346},
        {L"1", L"25/12/04", 1, 38346},
        {L"1", L"Dec/12/04", 1, 38333},
        {L"1", L"12/Dec/04", 1, 38333},
        {L"1", L"013/12/04", 0, 0},
        {L"2", L"2004 Dec", 1, 38322},
        {L"2", L"12/25", 1, 45651},
        {L"2", L"04/12/25", 1, 38346},
        {L"2", L"04/Dec/25", 1, 38346},
        {L"2", L"25/12/04", 1, 45995},
        {L"2", L"25/12/004", 0, 0},
        {L"2", L"1/2/30", 1, 36952},    // 30 is day-like: 30 February 2001
        {L"2", L"2004-12-25", 1, 38346},
        {L"2", L"3/15/2024", 1, 45366},
        {L"2", L"2024-03-15", 1, 45366},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "order " << std::wstring(c.order) << " \"" << std::wstring(c.text) << '"');
        // Set for each case, so all three orders are run under each locale of the suite, whatever
        // order that locale brings.
        SET_LOCALE(dateOrder, c.order);
        double serial = -99;
        ASSERT_EQ(c.ok, ParseDateText(c.text, &serial));
        if (c.ok) {
            EXPECT_DOUBLE_EQ(c.serial, serial);
        }
    }
}

TEST_P(InputClassificationTest, ParseDateTextWithPointSeparatorAndTheDateSystem)
{
    // The Korean system settings give year-month-day with "." once cut to one character.
    SET_LOCALE(dateOrder, L"2");
    SET_LOCALE(dateSeparator, L".");
    double serial;
    ASSERT_EQ(1, ParseDateText(L"2004.12.25", &serial));
    EXPECT_EQ(38346, serial);
    // A space after the separator does not end the date, so both spellings give the same serial.
    ASSERT_EQ(1, ParseDateText(L"2004. 12. 25", &serial));
    EXPECT_EQ(38346, serial);

    // The date system is a property of the workbook, so one must be open before the flag can be
    // set.
    ASSERT_EQ(1, CreateWorkbook(NULL));
    CurrentWorkbook()->dates1904 = 1;
    ASSERT_EQ(1, ParseDateText(L"2004-12-25", &serial));
    // Day counts of the 1904 system begin 1462 days later, so the same day has a smaller serial:
    // 38346 - 1462 = 36884.
    EXPECT_EQ(38346 - 1462, serial);
}

TEST_P(InputClassificationTest, ClassifyInput)
{
    static const struct {
        const wchar_t* text;    // "." decimal, "," thousands
        int classification;
        // The value after the marks are applied: "%" divides by 100, so "12.5%" is 0.125, and
        // parentheses negate, so "(100)" is -100. "3/4" is the date 4 March, as a fraction needs a
        // whole number before it.
        double number;
        // Compared for numbers alone; in the other rows it is a filler. After a currency symbol
        // only a plain number is taken, so "$3/4" is text although "3/4" is a date.
        int kind;
        // Its meaning depends on the kind. For percent and currency it is 2 when decimals were
        // typed, even for the single one of "12.5%", and otherwise 0; for a fraction it is the
        // denominator's digits; for a time it is the format ParseTimeText reports.
        int count;
        // One column for two results: the truth value in the logical rows and the error code in
        // the error rows.
        int logicalOrError;
    } cases[] = {
        {L"", INPUT_EMPTY, 0, IFK_GENERAL, 0, 0},
        {L"1,234.5", INPUT_NUMBER, 1234.5, IFK_GENERAL, 0, 0},
        {L"1,23", INPUT_TEXT, 0, IFK_GENERAL, 0, 0},
        {L"0", INPUT_NUMBER, 0, IFK_GENERAL, 0, 0},
        {L"+5", INPUT_NUMBER, 5, IFK_GENERAL, 0, 0},
        {L"- 5", INPUT_NUMBER, -5, IFK_GENERAL, 0, 0},
        {L"1e3", INPUT_NUMBER, 1000, IFK_GENERAL, 0, 0},
        {L"1e", INPUT_TEXT, 0, IFK_GENERAL, 0, 0},
        {L".5", INPUT_NUMBER, 0.5, IFK_GENERAL, 0, 0},
        {L".", INPUT_TEXT, 0, IFK_GENERAL, 0, 0},
        {L"12%", INPUT_NUMBER, 0.12, IFK_PERCENT, 0, 0},
        {L"12.5%", INPUT_NUMBER, 0.125, IFK_PERCENT, 2, 0},
        {L"-5%", INPUT_NUMBER, -0.05, IFK_PERCENT, 0, 0},
        {L"1 1/2", INPUT_NUMBER, 1.5, IFK_FRACTION, 1, 0},
        {L"1 1/2%", INPUT_NUMBER, 0.015, IFK_PERCENT, 2, 0},
        {L"3/4", INPUT_NUMBER, 45355, IFK_DATE, 0, 0},
        {L"12/25/2004", INPUT_NUMBER, 38346, IFK_DATE, 0, 0},
        {L"10:30", INPUT_NUMBER, 0.4375, IFK_TIME, 20, 0},
        {L"10:30:15", INPUT_NUMBER, (10 * 3600 + 30 * 60 + 15) / 86400.0, IFK_TIME, 21, 0},
        {L"13 PM", INPUT_TEXT, 0, IFK_GENERAL, 0, 0},
        {L"(100)", INPUT_NUMBER, -100, IFK_GENERAL, 0, 0},
        {L"(1,234.5)", INPUT_NUMBER, -1234.5, IFK_GENERAL, 0, 0},
        {L"()", INPUT_TEXT, 0, IFK_GENERAL, 0, 0},
        {L"(abc)", INPUT_TEXT, 0, IFK_GENERAL, 0, 0},
        {L"$1,234.50", INPUT_NUMBER, 1234.5, IFK_CURRENCY, 2, 0},
        {L"$1,234", INPUT_NUMBER, 1234, IFK_CURRENCY, 0, 0},
        {L"$-3", INPUT_NUMBER, -3, IFK_CURRENCY, 0, 0},
        {L"$", INPUT_TEXT, 0, IFK_GENERAL, 0, 0},
        {L"$3/4", INPUT_TEXT, 0, IFK_GENERAL, 0, 0},
        {L"Dec 25", INPUT_NUMBER, 45651, IFK_DATE, 0, 0},
        {L"true", INPUT_LOGICAL, 0, IFK_GENERAL, 0, 1},
        {L"FALSE", INPUT_LOGICAL, 0, IFK_GENERAL, 0, 0},
        {L"#n/a", INPUT_ERROR, 0, IFK_GENERAL, 0, ERR_NA},
        {L"#DIV/0!", INPUT_ERROR, 0, IFK_GENERAL, 0, ERR_DIV0},
        {L"1E400", INPUT_ERROR, 0, IFK_GENERAL, 0, ERR_NUM},
        {L"-1E400%", INPUT_ERROR, 0, IFK_GENERAL, 0, ERR_NUM},
        {L"$1E400", INPUT_ERROR, 0, IFK_GENERAL, 0, ERR_NUM},
        {L"abc", INPUT_TEXT, 0, IFK_GENERAL, 0, 0},
        {L"'123", INPUT_TEXT, 0, IFK_GENERAL, 0, 0},
        {L" 12", INPUT_TEXT, 0, IFK_GENERAL, 0, 0},
        {L"12 apples", INPUT_TEXT, 0, IFK_GENERAL, 0, 0},
    };
    for (const auto& c : cases) {
        std::wstring text = Localised(c.text);
        SCOPED_TRACE(testing::Message() << '"' << text << '"');
        // No field starts at 0, so an expected 0 has to be written by ClassifyInput and cannot be
        // left over from a cleared structure.
        InputClassification found = {-1, -99, -1, -1, -1, -1, 99};
        ASSERT_EQ(c.classification, ClassifyInput(0, text.c_str(), &found));
        EXPECT_EQ(c.classification, found.kind);
        EXPECT_EQ(-1, found.formulaFormat);
        if (c.classification == INPUT_NUMBER) {
            // Dividing a percentage by 100 may round differently from the literal in the table,
            // hence the tolerance.
            EXPECT_DOUBLE_EQ(c.number, found.number);
            EXPECT_EQ(c.kind, found.formatKind);
            EXPECT_EQ(c.count, found.count);
        }
        if (c.classification == INPUT_LOGICAL) {
            EXPECT_EQ(c.logicalOrError, found.logical);
        }
        if (c.classification == INPUT_ERROR) {
            EXPECT_EQ(c.logicalOrError, found.error);
        }
        // The finding may be left out.
        EXPECT_EQ(c.classification, ClassifyInput(0, text.c_str(), NULL));
    }
    // A null text counts as an empty one.
    EXPECT_EQ(INPUT_EMPTY, ClassifyInput(0, NULL, NULL));
    double typed;
    std::wstring point3 = Localised(L"0.3");
    ASSERT_EQ(1, ClassifyTypedNumber(0, point3.c_str(), &typed));
    EXPECT_EQ(0.3, typed) << "a typed number is the double nearest to its digits";
}

TEST_P(InputClassificationTest, ClassifyInputTakesTheRegionalCurrencySymbol)
{
    SET_LOCALE(currencySymbol, L"kr");
    InputClassification found;
    // The symbol may be longer than one character and matches without regard to case: "KR12" fits
    // "kr". The "$" below is then an ordinary character and makes the input text.
    EXPECT_EQ(INPUT_NUMBER, ClassifyInput(0, L"KR12", &found));
    EXPECT_EQ(12, found.number);
    EXPECT_EQ(IFK_CURRENCY, found.formatKind);
    EXPECT_EQ(INPUT_TEXT, ClassifyInput(0, L"$12", &found));
    // Without a symbol nothing is taken for currency.
    SET_LOCALE(currencySymbol, L"");
    EXPECT_EQ(INPUT_TEXT, ClassifyInput(0, L"x12", &found));
}
}  // namespace
