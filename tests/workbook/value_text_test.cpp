// Value text and date serials: the 1900 calendar with its fictitious leap day,
// day fractions, the short texts of dates, times and numbers, and addresses.
#include "tests/common/test_support.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

namespace {

// Table-driven checks of the conversions between dates, times, numbers, addresses and their texts,
// with SCOPED_TRACE putting the current row into a failure message. The first group works on plain
// values: DateToSerial and SerialToDate are compared with fixed serials and then with each other,
// beside time fractions, rounding and addresses. The second group runs as TEST_P under locale
// parameters, so its expected number texts pass through Localised, and its date and time test
// overrides single settings with SET_LOCALE before it converts.
class DateSerialTest : public ModelTest {};

TEST_F(DateSerialTest, DateToSerialCountsTheFictitiousLeapDay)
{
    // Serials below 60 follow the real calendar and those above it run one day ahead, so the way a
    // date is written matters at the gap: day 60 of January and 29 February both give 60, yet 1
    // March gives 61, though all three are the same real day. 30 February is counted on the real
    // calendar as 2 March, hence 62. Months and days out of range carry over: day 0 of December
    // 2004 is 25 days before serial 38346, so 38321.
    static const struct {
        int year, month, day;
        int32_t serial;
    } cases[] = {
        {1900, 1, 1, 1},
        {1899, 12, 31, 0},
        {1899, 12, 30, -1},
        {1900, 2, 28, 59},
        {1900, 2, 29, 60},
        {1900, 1, 60, 60},
        {1900, 3, 1, 61},
        {1900, 2, 30, 62},
        {1904, 1, 1, 1462},
        {2004, 10, 12, 38272},
        {2024, 3, 15, 45366},
        {2024, 13, 1, 45658},   // month 13 is January of the next year
        {2005, 0, 25, 38346},   // month 0 is December of the year before
        {2005, -9, 25, 38071},   // month -9 is March of the year before
        {2004, 12, 0, 38321},   // day 0 is the last day of the month before
        {2004, 3, -29, 38017},  // day -29 of March 2004 is 31 January
        {9999, 12, 31, 2958465},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << '-' << c.month << '-' << c.day);
        EXPECT_EQ(c.serial, DateToSerial(c.year, c.month, c.day));
    }
}

TEST_F(DateSerialTest, SerialToDateInvertsDateToSerial)
{
    // The negative rows pin the calendar below serial 0: -693594 is 1 January of the year 1, one
    // less is 31 December of the year 0, and 306 days before that is 29 February.
    static const struct {
        int32_t serial;
        int year, month, day;
    } cases[] = {
        {60, 1900, 2, 29},
        {59, 1900, 2, 28},
        {61, 1900, 3, 1},
        {1, 1900, 1, 1},
        {0, 1899, 12, 31},
        {-1, 1899, 12, 30},
        {38346, 2004, 12, 25},
        {2958466, 10000, 1, 1},
        {-693594, 1, 1, 1},
        {-693595, 0, 12, 31},
        {-693901, 0, 2, 29},    // the year 0 is a leap year
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        int year, month, day;
        SerialToDate(c.serial, &year, &month, &day);
        EXPECT_EQ(c.year, year);
        EXPECT_EQ(c.month, month);
        EXPECT_EQ(c.day, day);
    }
    // Round trip from before the year 1 (the proleptic calendar goes on) past the year 9999.
    for (int32_t serial = -1000000; serial <= 3000000; serial++) {
        int year, month, day;
        SerialToDate(serial, &year, &month, &day);
        // ASSERT stops at the first mismatch; with 4,000,001 round trips, one systematic slip
        // would otherwise report millions of failures. The range crosses serial 60, so 29 February
        // 1900 has to survive the trip too.
        ASSERT_EQ(serial, DateToSerial(year, month, day)) << year << '-' << month << '-' << day;
    }
}

TEST_F(DateSerialTest, HugeArgumentsStayInsideTheirRange)
{
    // 2,000,000,000 years are some 7.3e11 days, far beyond int32_t, so the result is held at the
    // nearest limit instead of wrapping. The day argument can overflow as well: 1 January 2024 is
    // serial 45292, and INT32_MAX - 1 further days pass the limit.
    EXPECT_EQ(INT32_MAX, DateToSerial(2000000000, 1, 1));
    EXPECT_EQ(INT32_MIN, DateToSerial(-2000000000, 1, 1));
    EXPECT_EQ(INT32_MAX, DateToSerial(2024, 1, INT32_MAX));
    int year, month, day;
    SerialToDate(INT32_MAX, &year, &month, &day);
    // INT32_MAX days are about 5.88 million years, so this bound shows that the year did not wrap
    // without fixing the exact date.
    EXPECT_GT(year, 5000000);
    SerialToDate(INT32_MIN, &year, &month, &day);
    EXPECT_LT(year, -5000000);
}

TEST_F(DateSerialTest, TimeFractions)
{
    // Whole days are dropped and the rest is rounded to full seconds: 0.9999999 * 86400 = 86399.99
    // becomes 86400, reported as hour 24 and not as hour 0. The sign stays on the hours, so -0.25
    // is -6. 1e300, infinity and NaN have no usable fraction and give zeros.
    static const struct {
        double value;
        int hours, minutes, seconds;
    } cases[] = {
        {0.5, 12, 0, 0},
        {0.9999999, 24, 0, 0},  // rounds up to the next midnight
        {1.25, 6, 0, 0},
        {0.4375, 10, 30, 0},
        {38346.75, 18, 0, 0},
        {-0.25, -6, 0, 0},
        {1e300, 0, 0, 0},
        {INFINITY, 0, 0, 0},
        {NAN, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        int hours, minutes, seconds;
        FractionToTime(c.value, &hours, &minutes, &seconds);
        EXPECT_EQ(c.hours, hours);
        EXPECT_EQ(c.minutes, minutes);
        EXPECT_EQ(c.seconds, seconds);
    }
    // 37800 / 86400 is exactly 7/16, so this result can be compared without tolerance. Hours past
    // 24 are not wrapped, and the last argument counts milliseconds.
    EXPECT_EQ(0.4375, TimeToFraction(10, 30, 0, 0));
    EXPECT_DOUBLE_EQ(0.5213541666666667, TimeToFraction(12, 30, 45, 0));
    EXPECT_DOUBLE_EQ(25.0 / 24, TimeToFraction(25, 0, 0, 0));
    EXPECT_DOUBLE_EQ(1.5 / 86400, TimeToFraction(0, 0, 1, 500));
}

TEST_F(DateSerialTest, RoundHalfAway)
{
    // In double arithmetic 0.49999999999999994 + 0.5 is exactly 1, and 2^52 + 1 + 0.5 goes to the
    // even neighbour 2^52 + 2. From 2^52 on a double holds no fraction, so such values must come
    // back unchanged. EXPECT_EQ takes -0.0 and 0 as equal, so the sign of a zero result is not
    // checked.
    static const struct {
        double value, rounded;
    } cases[] = {
        {2.5, 3}, {-2.5, -3}, {0.49, 0}, {-0.49, 0}, {1.5, 2}, {-1.5, -2}, {0, 0},
        // floor(x + 0.5) gets these wrong: the sum rounds before the floor.
        {0.49999999999999994, 0},
        {4503599627370497.0, 4503599627370497.0},
        {-4503599627370497.0, -4503599627370497.0},
        {1e300, 1e300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hexfloat << c.value);
        EXPECT_EQ(c.rounded, RoundHalfAway(c.value));
    }
}

TEST_F(DateSerialTest, ColumnLettersRowNumbersAndAddresses)
{
    // Columns count from 0 and the letters have no zero digit: 26 is AA, and IV is 9 * 26 + 22 =
    // 256, less one. Columns outside 0 to 255 give an empty text.
    static const struct {
        int column;
        const wchar_t* letters;
    } columns[] = {
        {0, L"A"}, {25, L"Z"}, {26, L"AA"}, {51, L"AZ"}, {52, L"BA"}, {255, L"IV"}, {256, L""}, {-1, L""},
    };
    for (const auto& c : columns) {
        SCOPED_TRACE(c.column);
        EXPECT_STREQ(c.letters, FormatColumnLetters(c.column));
    }
    EXPECT_STREQ(L"1", FormatRowNumber(0));
    EXPECT_STREQ(L"65536", FormatRowNumber(65535));

    static const struct {
        int row, column;
        RowAbsoluteFlag rowAbsolute;
        ColumnAbsoluteFlag columnAbsolute;
        const wchar_t* address;
    } addresses[] = {
        {0, 0, ROW_ABSOLUTE, COLUMN_ABSOLUTE, L"$A$1"},
        {0, 0, ROW_RELATIVE, COLUMN_RELATIVE, L"A1"},
        {1, 2, ROW_ABSOLUTE, COLUMN_RELATIVE, L"C$2"},
        {65535, 255, ROW_RELATIVE, COLUMN_ABSOLUTE, L"$IV65536"},
    };
    for (const auto& c : addresses) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.address));
        // The longest address, $IV$65536, needs 9 units and a terminator. The first check compares
        // pointers: FormatCellAddress returns the buffer it was given.
        WCHAR out[16];
        EXPECT_EQ(out, FormatCellAddress(c.row, c.column, c.rowAbsolute, c.columnAbsolute, out));
        EXPECT_STREQ(c.address, out);
    }
}

class ValueTextTest : public LocaleTest {};
INSTANTIATE_LOCALE_TESTS(ValueTextTest);

TEST_P(ValueTextTest, NumberToTextUsesFifteenDigitsAndThreeExponentDigits)
{
    // The digits are significant ones, and trailing zeros are dropped. The exponent form starts
    // when the exponent is below -4 or reaches the number of digits, judged after rounding:
    // 99999.875 with 5 digits rounds to 100000, exponent 5, so 1E+005, while 1234.75 with 4 digits
    // stays plain.
    static const struct {
        double value;
        int digits;
        const wchar_t* text;    // "." stands for the decimal separator
    } cases[] = {
        {0.1 + 0.2, 15, L"0.3"},
        {1e20, 15, L"1E+020"},
        {1.5e-5, 15, L"1.5E-005"},
        {100, 15, L"100"},
        {1000000, 15, L"1000000"},
        {-2.5, 15, L"-2.5"},
        {0.1, 15, L"0.1"},
        {1.0 / 3, 15, L"0.333333333333333"},
        {2.0 / 3, 15, L"0.666666666666667"},
        {0.0001, 15, L"0.0001"},
        {0.00001, 15, L"1E-005"},
        {999999999999999, 15, L"999999999999999"},
        {1e15, 15, L"1E+015"},
        {123456789012345678.0, 15, L"1.23456789012346E+017"},
        {0.99999999999999989, 15, L"1"},
        {-1e-300, 15, L"-1E-300"},
        {1.7976931348623157e308, 15, L"1.79769313486232E+308"},
        {-0.0, 15, L"0"},
        {0, 15, L"0"},
        {1234567, 6, L"1.23457E+006"},
        {1234, 3, L"1.23E+003"},
        {0.000123456, 3, L"0.000123"},
        {0.1 + 0.2, 17, L"0.30000000000000004"},
        {INFINITY, 15, L"#NUM!"},
        {NAN, 15, L"#NUM!"},
        // Binary fractions and integers whose exact digits fit need no rounding.
        {13.625, 15, L"13.625"},
        {-2686.3125, 15, L"-2686.3125"},
        {5154.09375, 15, L"5154.09375"},
        {-0.125, 15, L"-0.125"},
        {0.000030517578125, 15, L"3.0517578125E-005"},
        {0.00095367431640625, 15, L"0.00095367431640625"},
        {9.5367431640625e-7, 15, L"9.5367431640625E-007"},
        {4503599627370497.0, 17, L"4503599627370497"},
        {1e17, 17, L"1E+017"},
        {1e18, 15, L"1E+018"},
        {120000, 2, L"1.2E+005"},
        {0.5, 1, L"0.5"},
        // One digit too many for the precision: rounded.
        {9.313225746154785e-10, 15, L"9.31322574615479E-010"},
        {4503599627370497.0, 15, L"4.5035996273705E+015"},
        {1234.75, 4, L"1235"},
        {99999.875, 5, L"1E+005"},
        {0.015625, 3, L"0.0156"},
        {1152921504606846976.0, 15, L"1.15292150460685E+018"},
        {4.9406564584124654e-324, 15, L"4.94065645841247E-324"},
    };
    for (const auto& c : cases) {
        std::wstring expected = Localised(c.text);
        SCOPED_TRACE(testing::Message() << expected);
        EXPECT_EQ(expected, std::wstring(NumberToText(c.value, c.digits)));
    }
}

// Random binary fractions (some with more digits than the precision shows)
// against the C library's %G, where that writes no exponent.
TEST_P(ValueTextTest, NumberToTextAgreesWithPrintfOnBinaryFractions)
{
    uint64_t seed = 12345;
    auto next = [&seed]() {
        // The low bits of a generator of this kind repeat after short periods, so 20 are dropped;
        // the 44 left are enough for the largest modulus below, 2^44.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return seed >> 20;
    };
    for (int k = 0; k < 20000; k++) {
        // An integer below 2^44 over a power of two up to 2^39 is exact in a double, so both sides
        // round the same finite decimal, such as 109 / 2^3 = 13.625.
        double value = ldexp((double)(next() % (1ull << (1 + next() % 44))), -(int)(next() % 40));
        if (next() % 2) value = -value;
        int digits = 1 + (int)(next() % 17);
        char printed[64];
        snprintf(printed, sizeof printed, "%.*G", digits, value);
        // C requires only two exponent digits (1E+20) where NumberToText writes three (1E+020), so
        // these texts cannot be compared.
        if (strchr(printed, 'E')) continue;
        std::wstring expected(printed, printed + strlen(printed));
        // Negating a zero above gives -0.0, which %G prints with its sign.
        if (expected == L"-0") expected = L"0";
        SCOPED_TRACE(testing::Message() << printed << " with " << digits << " digits");
        ASSERT_EQ(Localised(expected.c_str()), std::wstring(NumberToText(value, digits)));
    }
}

TEST_P(ValueTextTest, DateAndTimeTextsFollowTheRegionalOrder)
{
    // Order 0 is month, day, year; 1 is day, month, year; 2 is year, month, day. A day fraction is
    // dropped, not rounded: 38272.9 is still 12 October.
    static const struct {
        const wchar_t* order;
        const wchar_t* separator;
        double serial;
        const wchar_t* text;
    } cases[] = {
        {L"0", L"/", 38272, L"10/12/04"},
        {L"1", L"/", 38272, L"12/10/04"},
        {L"2", L"/", 38272, L"04/10/12"},
        {L"", L"-", 38272.9, L"04-10-12"},
        {L"0", L"/", 38711, L"12/25/05"},
        // The separator the Korean system settings leave after their ". " is cut.
        {L"2", L".", 2958465, L"99.12.31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.text));
        SET_LOCALE(dateOrder, c.order);
        SET_LOCALE(dateSeparator, c.separator);
        EXPECT_STREQ(c.text, DateToText(c.serial));
    }
    // Values beyond every serial are cut to the serial range, not converted blindly.
    EXPECT_NE(L'\0', DateToText(1e300)[0]);
    EXPECT_NE(L'\0', DateToText(-INFINITY)[0]);
    EXPECT_STREQ(L"10:30:00", TimeToText(38272.4375));
    EXPECT_STREQ(L"23:59:58", TimeToText(0.99998));
    // The checks above expect colons, so the separator changes only here. 1.25 gives 06 and not 30
    // hours, because whole days are left out.
    SET_LOCALE(timeSeparator, L".");
    EXPECT_STREQ(L"06.00.00", TimeToText(1.25));
}

}  // namespace
