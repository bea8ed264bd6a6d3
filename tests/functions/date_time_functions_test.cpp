// The date and time functions called with converted arguments: calendar parts,
// times of day and the carry at midnight, weekday and week numbering, spans
// between dates, workdays with holidays, the replaced clock, and the 1904 shift
// of date arguments and date results.
#include "tests/common/routine_support.h"

#include <math.h>

namespace {

// Fixture for calling the Fn_ routines directly with ready-made arguments, so these tests see
// neither the formula parser nor the conversion of arguments. Rows run through RunRoutineCases or
// RunWorkdayCases. DateFormulaTest derives from this class and checks many of the same results
// through whole formulas.
class DateTimeFunctionsTest : public ModelTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so that the locale chosen next is laid over a finished
        // model.
        ModelTest::SetUp();
        // The text cases depend on this locale: it reads dates month first, so "1/6/2004" is 6
        // January (37992) and not 1 June.
        SetTestLocale(TEST_LOCALE_POINT);
    }
};

// Serials of the 1900 system used below.
constexpr int JAN_31_1900 = 31;
// From 1 March 1900 on, a serial is one more than the real count of days since 31 December 1899,
// because serial 60 stands for a 29 February 1900 that the calendar did not have. JAN_31_1900 lies
// before that gap and the constants from here on lie after it.
constexpr int DEC_31_2002 = 37621;
constexpr int MAR_15_2003 = 37695;
constexpr int DEC_29_2003 = 37984;
constexpr int DEC_31_2003 = 37986;
// The weekday in these names can be checked from the serial: the remainder by 7 is 1 for a Sunday,
// up to 6 for a Friday and 0 for a Saturday. 37988 = 7 x 5426 + 6 is a Friday, and 37996 = 7 x
// 5428 is a Saturday.
constexpr int FRI_JAN_2_2004 = 37988;
constexpr int MON_JAN_5_2004 = 37991;
constexpr int TUE_JAN_6_2004 = 37992;
constexpr int THU_JAN_8_2004 = 37994;
constexpr int FRI_JAN_9_2004 = 37995;
constexpr int SAT_JAN_10_2004 = 37996;
constexpr int SUN_JAN_11_2004 = 37997;
constexpr int MON_JAN_12_2004 = 37998;
constexpr int TUE_JAN_13_2004 = 37999;
constexpr int WED_JAN_14_2004 = 38000;
constexpr int JAN_15_2004 = 38001;
constexpr int JAN_31_2004 = 38017;
constexpr int FEB_29_2004 = 38046;
constexpr int MAR_1_2004 = 38047;
// One day short of a full year after MAR_15_2003. The distance is 38060 - 37695 = 365 days, and
// the full year would be 366 because 29 February 2004 lies between.
constexpr int MAR_14_2004 = 38060;
constexpr int DEC_31_2004 = 38352;
constexpr int JAN_1_2005 = 38353;
constexpr int JAN_1_2006 = 38718;
// A Monday whose week has its Thursday on 1 January 2009. The year ends from here to JAN_1_2012
// are picked for week numbers that belong to the neighbouring year.
constexpr int DEC_29_2008 = 39811;
constexpr int DEC_31_2009 = 40178;
constexpr int JAN_1_2010 = 40179;
constexpr int JAN_1_2012 = 40909;
// A Monday, so January 2024 holds four full working weeks plus Monday to Wednesday, 23 weekdays in
// all.
constexpr int JAN_1_2024 = 45292;
constexpr int JAN_15_2024 = 45306;
constexpr int JAN_31_2024 = 45322;
constexpr int MAR_15_2024 = 45366;
// The day that both the fixed clock below and SetTestClock in DateFormulaTest are set to. Change
// all three together.
constexpr int JUN_15_2024 = 45458;
// The last day with a four-digit year. It is no limit for the routines: YEAR of the next serial is
// expected to give 10000.
constexpr int DEC_31_9999 = 2958465;

// Years below 1900 are counted from 1900, so 4 means 1904 and -5 means 1895. Months and days out
// of range carry over: month 0 of 2004 is December 2003 and month -13 is November 2002, which
// gives 37561. Day 0 is the last day of the month before, so day -364 of January 2004 is 37986 -
// 364 = 37622, 1 January 2003.
TEST_F(DateTimeFunctionsTest, DateAndItsParts)
{
    // Serials at or below 0 count back through the real calendar: 0 is 31 December 1899, -1 is the
    // 30th, and -36525 falls on 30 December 1799. 1 January 1895 lies 1826 days before serial 1
    // and so is -1825. Arguments too large for a date give ERR_NUM, not a wrapped value.
    static const RoutineCase cases[] = {
        {"DATE(2004,2,29)", Fn_DATE, {NumArg(2004), NumArg(2), NumArg(29)}, IsNumber(FEB_29_2004)},
        {"DATE(4,1,1)", Fn_DATE, {NumArg(4), NumArg(1), NumArg(1)}, IsNumber(1462)},
        {"DATE(2004,13,1)", Fn_DATE, {NumArg(2004), NumArg(13), NumArg(1)}, IsNumber(JAN_1_2005)},
        {"DATE(2024,13,1)", Fn_DATE, {NumArg(2024), NumArg(13), NumArg(1)}, IsNumber(45658)},
        {"DATE(2004,1,0)", Fn_DATE, {NumArg(2004), NumArg(1), NumArg(0)}, IsNumber(DEC_31_2003)},
        {"DATE(2004,2,29.9) truncates", Fn_DATE, {NumArg(2004.9), NumArg(2.9), NumArg(29.9)}, IsNumber(FEB_29_2004)},
        {"DATE(1900,2,29)", Fn_DATE, {NumArg(1900), NumArg(2), NumArg(29)}, IsNumber(60)},
        {"DATE(1900,1,60)", Fn_DATE, {NumArg(1900), NumArg(1), NumArg(60)}, IsNumber(60)},
        // Months far outside 1 to 12 land in the right year.
        {"DATE(2004,25,1)", Fn_DATE, {NumArg(2004), NumArg(25), NumArg(1)}, IsNumber(JAN_1_2006)},
        {"DATE(2004,-13,1)", Fn_DATE, {NumArg(2004), NumArg(-13), NumArg(1)}, IsNumber(37561)},
        {"DATE(2004,1,-364)", Fn_DATE, {NumArg(2004), NumArg(1), NumArg(-364)}, IsNumber(DEC_31_2002 + 1)},
        {"DATE(-5,1,1) is 1895", Fn_DATE, {NumArg(-5), NumArg(1), NumArg(1)}, IsNumber(-1825)},
        {"DATE(9999,12,31)", Fn_DATE, {NumArg(9999), NumArg(12), NumArg(31)}, IsNumber(DEC_31_9999)},
        {"DATE(1e10,1,1)", Fn_DATE, {NumArg(1e10), NumArg(1), NumArg(1)}, IsError(ERR_NUM)},
        {"DATE(2004,1,1e15)", Fn_DATE, {NumArg(2004), NumArg(1), NumArg(1e15)}, IsError(ERR_NUM)},

        {"DAY(60)", Fn_DAY, {NumArg(60)}, IsNumber(29)},
        {"MONTH(60)", Fn_MONTH, {NumArg(60)}, IsNumber(2)},
        {"YEAR(0)", Fn_YEAR, {NumArg(0)}, IsNumber(1899)},
        {"DAY(0)", Fn_DAY, {NumArg(0)}, IsNumber(31)},
        {"DAY(-1)", Fn_DAY, {NumArg(-1)}, IsNumber(30)},
        {"DAY(45366)", Fn_DAY, {NumArg(MAR_15_2024)}, IsNumber(15)},
        {"DAY(38046.99)", Fn_DAY, {NumArg(FEB_29_2004 + 0.99)}, IsNumber(29)},
        {"YEAR(2958466)", Fn_YEAR, {NumArg(DEC_31_9999 + 1)}, IsNumber(10000)},
        {"MONTH(-36525)", Fn_MONTH, {NumArg(-36525)}, IsNumber(12)},
        {"YEAR(1e10)", Fn_YEAR, {NumArg(1e10)}, IsError(ERR_NUM)},
        {"DAY(-1e10)", Fn_DAY, {NumArg(-1e10)}, IsError(ERR_NUM)},
    };
    RunRoutineCases(cases);
}

// The parts are taken after rounding to whole seconds. 0.9999999 of a day is 86399.99 seconds,
// which rounds to 86400 and reads as 0:00:00, while 0.99998 is 86398.27 and still reads as second
// 58. A negative time keeps its sign in each part: -0.25 is -21600 seconds, hour -6.
TEST_F(DateTimeFunctionsTest, TimesOfDayCarryIntoTheNextDay)
{
    // TIME differs from the functions that read a time. It truncates its arguments, so 1.9, 0.9
    // and 59.9 make 1:00:59 or 3659 seconds, where SECOND rounds 1.6 up to 2. It also leaves its
    // result unwrapped: 25 hours give 25/24, and -30 minutes give a negative fraction.
    static const RoutineCase cases[] = {
        {"HOUR(0.75)", Fn_HOUR, {NumArg(0.75)}, IsNumber(18)},
        {"MINUTE(0.5+1/1440)", Fn_MINUTE, {NumArg(0.5 + 1.0 / 1440)}, IsNumber(1)},
        {"SECOND(1.6 s) rounds", Fn_SECOND, {NumArg(1.6 / 86400)}, IsNumber(2)},
        {"HOUR(45366.5)", Fn_HOUR, {NumArg(MAR_15_2024 + 0.5)}, IsNumber(12)},
        // Just below a whole day rounds to midnight of the next day.
        {"HOUR(0.9999999)", Fn_HOUR, {NumArg(0.9999999)}, IsNumber(0)},
        {"MINUTE(0.9999999)", Fn_MINUTE, {NumArg(0.9999999)}, IsNumber(0)},
        {"SECOND(0.9999999)", Fn_SECOND, {NumArg(0.9999999)}, IsNumber(0)},
        {"HOUR(1.9999999)", Fn_HOUR, {NumArg(1.9999999)}, IsNumber(0)},
        {"SECOND(0.99998)", Fn_SECOND, {NumArg(0.99998)}, IsNumber(58)},
        {"HOUR(-0.25)", Fn_HOUR, {NumArg(-0.25)}, IsNumber(-6)},
        {"MINUTE(-0.25-1/1440)", Fn_MINUTE, {NumArg(-0.25 - 1.0 / 1440)}, IsNumber(-1)},
        {"HOUR(-0.9999999)", Fn_HOUR, {NumArg(-0.9999999)}, IsNumber(0)},
        {"TIME(12,30,45)", Fn_TIME, {NumArg(12), NumArg(30), NumArg(45)}, IsNumber(0.5213541666666667, 1e-15)},
        {"TIME(25,0,0)", Fn_TIME, {NumArg(25), NumArg(0), NumArg(0)}, IsNumber(25.0 / 24, 1e-15)},
        {"TIME(0,-30,0)", Fn_TIME, {NumArg(0), NumArg(-30), NumArg(0)}, IsNumber(-30.0 / 1440, 1e-15)},
        {"TIME(1.9,0.9,59.9)", Fn_TIME, {NumArg(1.9), NumArg(0.9), NumArg(59.9)},
         IsNumber((3600.0 + 59) / 86400, 1e-15)},
    };
    RunRoutineCases(cases);
}

// The two functions are not symmetrical. DATEVALUE drops the time from a text holding both, but
// refuses a text with a time alone. TIMEVALUE drops the date, and a date alone is midnight, so it
// gives 0 and no error. 6:45 PM is 18.75 / 24 = 0.78125.
TEST_F(DateTimeFunctionsTest, DateAndTimeTexts)
{
    static const RoutineCase cases[] = {
        {"DATEVALUE(3/15/2024)", Fn_DATEVALUE, {TextArg(L"3/15/2024")}, IsNumber(MAR_15_2024)},
        {"DATEVALUE(2024-03-15)", Fn_DATEVALUE, {TextArg(L"2024-03-15")}, IsNumber(MAR_15_2024)},
        {"DATEVALUE drops the time", Fn_DATEVALUE, {TextArg(L"3/15/2024 18:00")}, IsNumber(MAR_15_2024)},
        {"DATEVALUE(abc)", Fn_DATEVALUE, {TextArg(L"abc")}, IsError(ERR_VALUE)},
        {"DATEVALUE(6:45 PM)", Fn_DATEVALUE, {TextArg(L"6:45 PM")}, IsError(ERR_VALUE)},
        {"DATEVALUE of empty", Fn_DATEVALUE, {TextArg(L"")}, IsError(ERR_VALUE)},
        {"TIMEVALUE(6:45 PM)", Fn_TIMEVALUE, {TextArg(L"6:45 PM")}, IsNumber(0.78125, 1e-15)},
        {"TIMEVALUE keeps only the time", Fn_TIMEVALUE, {TextArg(L"3/15/2024 6:00")}, IsNumber(0.25, 1e-15)},
        {"TIMEVALUE of a date", Fn_TIMEVALUE, {TextArg(L"3/15/2024")}, IsNumber(0)},
        {"TIMEVALUE(abc)", Fn_TIMEVALUE, {TextArg(L"abc")}, IsError(ERR_VALUE)},
    };
    RunRoutineCases(cases);
}

// Held at namespace scope because the hook is a plain function that gets only the place to write
// to, so it has no other way to reach the test's chosen time.
SYSTEMTIME FixedClock;

// Copies the whole structure at each call, so a change to FixedClock shows in the next reading
// without setting the hook again.
void ReadFixedClock(SYSTEMTIME* now)
{
    *now = FixedClock;
}

// Runs the same clock reading twice, first with the 1900 system and then in a workbook that uses
// 1904 dates. Only the whole-day part of the result may differ between the two, by 1462.
TEST_F(DateTimeFunctionsTest, NowAndTodayReadTheReplacedClock)
{
    // Clears the fields not set below. wDayOfWeek therefore stays 0, a Sunday, although 15 June
    // 2024 is a Saturday, so the expected values rest on the date and time fields alone.
    memset(&FixedClock, 0, sizeof FixedClock);
    FixedClock.wYear = 2024;
    FixedClock.wMonth = 6;
    FixedClock.wDay = 15;
    FixedClock.wHour = 18;
    FixedClock.wMinute = 30;
    FixedClock.wSecond = 15;
    // Half a second, so that a NOW that dropped the milliseconds would miss the expected value.
    FixedClock.wMilliseconds = 500;
    // Must come before the first call of NOW or TODAY, which would otherwise not read the fixed
    // time.
    LocalClockHook = ReadFixedClock;
    // 18:30:15.5 is 66615.5 seconds, about 0.771 of a day. The .5 carries the 500 milliseconds set
    // above.
    double time = (18 * 3600 + 30 * 60 + 15.5) / 86400;

    RoutineResult now, today;
    CallRoutine(Fn_NOW, nullptr, 0, &now);
    CallRoutine(Fn_TODAY, nullptr, 0, &today);
    EXPECT_TRUE(ValueMatches(now.value, IsNumber(JUN_15_2024 + time, 1e-15)));
    EXPECT_TRUE(ValueMatches(today.value, IsNumber(JUN_15_2024)));

    // The date system is a setting of the workbook. The ASSERT ends the test if there is no new
    // workbook, before the next line writes through CurrentWorkbook().
    ASSERT_EQ(1, CreateWorkbook(NULL));
    CurrentWorkbook()->dates1904 = 1;
    RoutineResult now1904, today1904;
    CallRoutine(Fn_NOW, nullptr, 0, &now1904);
    CallRoutine(Fn_TODAY, nullptr, 0, &today1904);
    // The day becomes 45458 - 1462 = 43996, while the time of day is the same fraction as before.
    EXPECT_TRUE(ValueMatches(now1904.value, IsNumber(JUN_15_2024 - 1462 + time, 1e-15)));
    EXPECT_TRUE(ValueMatches(today1904.value, IsNumber(JUN_15_2024 - 1462)));
}

// Serial 61, 1 March 1900, shows the three weekday numberings: 61 = 7 x 8 + 5 is a Thursday, which
// is 5 counted from Sunday as 1, 4 counted from Monday as 1, and 3 counted from Monday as 0. The
// counting runs on below zero, so serial -1 is a Friday, two days before the Sunday at serial 1.
TEST_F(DateTimeFunctionsTest, WeekdaysAndWeekNumbers)
{
    // Week type 0 gives a week to the year that holds its Thursday. 1 January 2005 is a Saturday
    // whose Thursday is 30 December 2004, hence week 53; 29 December 2008 has its Thursday on 1
    // January 2009, hence week 1. In the other types week 1 is the one holding 1 January, however
    // short, so 1 January 2005 is in week 1 there.
    static const RoutineCase cases[] = {
        // 1 January 1900 counts as a Sunday.
        {"WEEKDAY(1)", Fn_WEEKDAY, {NumArg(1)}, IsNumber(1)},
        {"WEEKDAY(61)", Fn_WEEKDAY, {NumArg(61)}, IsNumber(5)},
        {"WEEKDAY(61,2)", Fn_WEEKDAY, {NumArg(61), NumArg(2)}, IsNumber(4)},
        {"WEEKDAY(61,3)", Fn_WEEKDAY, {NumArg(61), NumArg(3)}, IsNumber(3)},
        {"WEEKDAY(45366)", Fn_WEEKDAY, {NumArg(MAR_15_2024)}, IsNumber(6)},
        {"WEEKDAY(45366,2)", Fn_WEEKDAY, {NumArg(MAR_15_2024), NumArg(2)}, IsNumber(5)},
        {"WEEKDAY(45366,3)", Fn_WEEKDAY, {NumArg(MAR_15_2024), NumArg(3)}, IsNumber(4)},
        {"WEEKDAY(45366,7) as 1", Fn_WEEKDAY, {NumArg(MAR_15_2024), NumArg(7)}, IsNumber(6)},
        {"WEEKDAY(45366,2.9) as 2", Fn_WEEKDAY, {NumArg(MAR_15_2024), NumArg(2.9)}, IsNumber(5)},
        {"WEEKDAY of a Sunday, type 2", Fn_WEEKDAY, {NumArg(SUN_JAN_11_2004), NumArg(2)}, IsNumber(7)},
        {"WEEKDAY(-1)", Fn_WEEKDAY, {NumArg(-1)}, IsNumber(6)},
        {"WEEKDAY(-1,3)", Fn_WEEKDAY, {NumArg(-1), NumArg(3)}, IsNumber(4)},

        {"WEEKNUM(1 Jan 2005)", Fn_WEEKNUM, {NumArg(JAN_1_2005)}, IsNumber(1)},
        {"WEEKNUM(1 Jan 2005,1)", Fn_WEEKNUM, {NumArg(JAN_1_2005), NumArg(1)}, IsNumber(1)},
        {"WEEKNUM(1 Jan 2005,0)", Fn_WEEKNUM, {NumArg(JAN_1_2005), NumArg(0)}, IsNumber(53)},
        {"WEEKNUM(3 Jan 2005+,0)", Fn_WEEKNUM, {NumArg(JAN_1_2005 + 2), NumArg(0)}, IsNumber(1)},
        {"WEEKNUM(31 Dec 2004,1)", Fn_WEEKNUM, {NumArg(DEC_31_2004), NumArg(1)}, IsNumber(53)},
        {"WEEKNUM(15 Mar 2024,2)", Fn_WEEKNUM, {NumArg(MAR_15_2024), NumArg(2)}, IsNumber(11)},
        {"WEEKNUM(15 Mar 2024,1)", Fn_WEEKNUM, {NumArg(MAR_15_2024), NumArg(1)}, IsNumber(11)},
        // 1 January 2004 is a Thursday: a Thursday week starts on it, a Friday week a day before.
        {"WEEKNUM(Fri 2 Jan 2004,5)", Fn_WEEKNUM, {NumArg(FRI_JAN_2_2004), NumArg(5)}, IsNumber(1)},
        {"WEEKNUM(Fri 2 Jan 2004,6)", Fn_WEEKNUM, {NumArg(FRI_JAN_2_2004), NumArg(6)}, IsNumber(2)},
        {"WEEKNUM(Fri 2 Jan 2004,13) as 6", Fn_WEEKNUM, {NumArg(FRI_JAN_2_2004), NumArg(13)}, IsNumber(2)},
        {"WEEKNUM(29 Dec 2008,0) is week 1 of 2009", Fn_WEEKNUM, {NumArg(DEC_29_2008), NumArg(0)}, IsNumber(1)},
        {"WEEKNUM(31 Dec 2009,0)", Fn_WEEKNUM, {NumArg(DEC_31_2009), NumArg(0)}, IsNumber(53)},
        {"WEEKNUM(1 Jan 2010,0)", Fn_WEEKNUM, {NumArg(JAN_1_2010), NumArg(0)}, IsNumber(53)},
        {"WEEKNUM(1 Jan 2012,0)", Fn_WEEKNUM, {NumArg(JAN_1_2012), NumArg(0)}, IsNumber(52)},
        {"WEEKNUM(29 Dec 2003,0)", Fn_WEEKNUM, {NumArg(DEC_29_2003), NumArg(0)}, IsNumber(1)},
        {"WEEKNUM(1e10)", Fn_WEEKNUM, {NumArg(1e10)}, IsError(ERR_NUM)},
    };
    RunRoutineCases(cases);
}

// Units are matched without regard to case, and an unknown or empty unit gives ERR_NUM, as does an
// end before the start. "m" and "y" count completed steps: 31 January to 1 March is one month,
// because day 1 has not reached day 31. "ym" is the months left after whole years, so 15 January
// 2003 to 20 March 2005 gives 2.
TEST_F(DateTimeFunctionsTest, DateDifInEveryUnit)
{
    // "md" counts from the start's day placed in the month before the end when the end's day is
    // smaller. From 15 March 2003 to 14 March 2004 that is 15 February to 14 March 2004, 28 days;
    // day 31 of February 2004 is 2 March, one day after 1 March, hence -1. "yd" treats a missing
    // day differently: 29 February 2004 to 1 March 2005 is 1, where carrying 29 February over into
    // March would give 0.
    static const RoutineCase cases[] = {
        {"31 Jan to 1 Mar 2004, m", Fn_DATEDIF, {NumArg(JAN_31_2004), NumArg(MAR_1_2004), TextArg(L"m")}, IsNumber(1)},
        {"31 Jan to 1 Mar 2004, d", Fn_DATEDIF, {NumArg(JAN_31_2004), NumArg(MAR_1_2004), TextArg(L"d")}, IsNumber(30)},
        // Day 31 of February runs into March.
        {"31 Jan to 1 Mar 2004, md", Fn_DATEDIF, {NumArg(JAN_31_2004), NumArg(MAR_1_2004), TextArg(L"md")},
         IsNumber(-1)},
        {"31 Jan to 1 Mar 2004, y", Fn_DATEDIF, {NumArg(JAN_31_2004), NumArg(MAR_1_2004), TextArg(L"y")}, IsNumber(0)},
        {"31 Jan to 1 Mar 2004, ym", Fn_DATEDIF, {NumArg(JAN_31_2004), NumArg(MAR_1_2004), TextArg(L"ym")},
         IsNumber(1)},
        {"31 Jan to 1 Mar 2004, yd", Fn_DATEDIF, {NumArg(JAN_31_2004), NumArg(MAR_1_2004), TextArg(L"yd")},
         IsNumber(30)},
        {"15 Mar 2003 to 14 Mar 2004, y", Fn_DATEDIF, {NumArg(MAR_15_2003), NumArg(MAR_14_2004), TextArg(L"y")},
         IsNumber(0)},
        {"15 Mar 2003 to 14 Mar 2004, yd", Fn_DATEDIF, {NumArg(MAR_15_2003), NumArg(MAR_14_2004), TextArg(L"yd")},
         IsNumber(365)},
        {"15 Mar 2003 to 14 Mar 2004, m", Fn_DATEDIF, {NumArg(MAR_15_2003), NumArg(MAR_14_2004), TextArg(L"m")},
         IsNumber(11)},
        {"15 Mar 2003 to 14 Mar 2004, ym", Fn_DATEDIF, {NumArg(MAR_15_2003), NumArg(MAR_14_2004), TextArg(L"YM")},
         IsNumber(11)},
        {"15 Mar 2003 to 14 Mar 2004, md", Fn_DATEDIF, {NumArg(MAR_15_2003), NumArg(MAR_14_2004), TextArg(L"Md")},
         IsNumber(28)},
        {"15 Jan 2003 to 20 Mar 2005, yd", Fn_DATEDIF, {NumArg(37636), NumArg(38431), TextArg(L"yd")}, IsNumber(64)},
        {"15 Jan 2003 to 20 Mar 2005, ym", Fn_DATEDIF, {NumArg(37636), NumArg(38431), TextArg(L"ym")}, IsNumber(2)},
        {"15 Jan 2003 to 20 Mar 2005, y", Fn_DATEDIF, {NumArg(37636), NumArg(38431), TextArg(L"Y")}, IsNumber(2)},
        {"15 Jan 2003 to 20 Mar 2005, md", Fn_DATEDIF, {NumArg(37636), NumArg(38431), TextArg(L"md")}, IsNumber(5)},
        {"29 Feb 2004 to 1 Mar 2005, yd", Fn_DATEDIF, {NumArg(FEB_29_2004), NumArg(38412), TextArg(L"yd")},
         IsNumber(1)},
        {"same day, d", Fn_DATEDIF, {NumArg(JAN_15_2004), NumArg(JAN_15_2004 + 0.9), TextArg(L"d")}, IsNumber(0)},
        {"1 Jan 2000 to 1 Jan 2004, m", Fn_DATEDIF, {NumArg(36526), NumArg(37987), TextArg(L"m")}, IsNumber(48)},
        {"backwards", Fn_DATEDIF, {NumArg(MAR_1_2004), NumArg(JAN_31_2004), TextArg(L"d")}, IsError(ERR_NUM)},
        {"unknown unit", Fn_DATEDIF, {NumArg(JAN_31_2004), NumArg(MAR_1_2004), TextArg(L"dd")}, IsError(ERR_NUM)},
        {"empty unit", Fn_DATEDIF, {NumArg(JAN_31_2004), NumArg(MAR_1_2004), TextArg(L"")}, IsError(ERR_NUM)},
    };
    RunRoutineCases(cases);
}

// The day of the start date does not matter, only its month, and the month count is truncated. 13
// months before January 2004 is December 2002.
TEST_F(DateTimeFunctionsTest, MonthEnds)
{
    // The row with -24049 goes back 2004 years to January of year 0 and one month more, to 31
    // December of the year before. That is accepted and gives -693961, so a far negative serial is
    // a valid result here; only a count like 1e10 gives ERR_NUM.
    static const RoutineCase cases[] = {
        {"EOMONTH(15 Jan 2004,1)", Fn_EOMONTH, {NumArg(JAN_15_2004), NumArg(1)}, IsNumber(FEB_29_2004)},
        {"EOMONTH(15 Jan 2004,-13)", Fn_EOMONTH, {NumArg(JAN_15_2004), NumArg(-13)}, IsNumber(DEC_31_2002)},
        {"EOMONTH(15 Jan 2004,0)", Fn_EOMONTH, {NumArg(JAN_15_2004), NumArg(0)}, IsNumber(JAN_31_2004)},
        {"EOMONTH(15 Jan 2004,-1)", Fn_EOMONTH, {NumArg(JAN_15_2004), NumArg(-1)}, IsNumber(DEC_31_2003)},
        {"EOMONTH(15 Jan 2004,11)", Fn_EOMONTH, {NumArg(JAN_15_2004), NumArg(11)}, IsNumber(DEC_31_2004)},
        {"EOMONTH(15 Jan 2004,1.9)", Fn_EOMONTH, {NumArg(JAN_15_2004), NumArg(1.9)}, IsNumber(FEB_29_2004)},
        {"EOMONTH(15 Jan 2024,1)", Fn_EOMONTH, {NumArg(45306), NumArg(1)}, IsNumber(45351)},
        // February 1900 ends on the 28th here, although serial 60 exists.
        {"EOMONTH(31 Jan 1900,1)", Fn_EOMONTH, {NumArg(JAN_31_1900), NumArg(1)}, IsNumber(59)},
        {"EOMONTH(15 Jan 2004,-24049)", Fn_EOMONTH, {NumArg(JAN_15_2004), NumArg(-24049)}, IsNumber(-693961)},
        {"EOMONTH(15 Jan 2004,1e10)", Fn_EOMONTH, {NumArg(JAN_15_2004), NumArg(1e10)}, IsError(ERR_NUM)},
    };
    RunRoutineCases(cases);
}

// Month steps and 30/360 counts come from the financial day-count cores; these
// rows hold the date functions to them.
TEST_F(DateTimeFunctionsTest, MonthStepsAndYearFractions)
{
    // In the default method an end on the 31st moves to the 1st of the next month if the start is
    // before the 30th: 28 February to 31 March 2004 counts to 1 April, 2 x 30 + 1 - 28 = 33. With
    // TRUE the 31st becomes the 30th, giving 32. A start on 29 February 2004 is taken as the 30th,
    // and the end on the 31st then becomes the 30th as well, giving 30. Swapping the dates does
    // not just flip the sign: 33 one way, -32 the other.
    static const RoutineCase cases[] = {
        // Only the real last day of February counts as its month's end.
        {"DAYS360(28 Feb 2004,31 Mar 2004)", Fn_DAYS360, {NumArg(38045), NumArg(38077)}, IsNumber(33)},
        {"DAYS360(28 Feb 2004,31 Mar 2004,TRUE)", Fn_DAYS360, {NumArg(38045), NumArg(38077), BoolArg(1)},
         IsNumber(32)},
        {"DAYS360(29 Feb 2004,31 Mar 2004)", Fn_DAYS360, {NumArg(FEB_29_2004), NumArg(38077)}, IsNumber(30)},
        {"DAYS360(15 Jan 2004,31 Jan 2004)", Fn_DAYS360, {NumArg(JAN_15_2004), NumArg(JAN_31_2004)}, IsNumber(16)},
        {"DAYS360(15 Jan 2004,31 Jan 2004,TRUE)", Fn_DAYS360, {NumArg(JAN_15_2004), NumArg(JAN_31_2004), BoolArg(1)},
         IsNumber(15)},
        {"DAYS360(31 Jan 2005,28 Feb 2005)", Fn_DAYS360, {NumArg(38383), NumArg(38411)}, IsNumber(28)},
        {"DAYS360 backwards", Fn_DAYS360, {NumArg(38077), NumArg(38045)}, IsNumber(-32)},
        {"DAYS360 over 10^9 days", Fn_DAYS360, {NumArg(-1.5e9), NumArg(1.5e9)}, IsError(ERR_NUM)},

        {"EDATE(31 Jan 2004,1)", Fn_EDATE, {NumArg(JAN_31_2004), NumArg(1)}, IsNumber(FEB_29_2004)},
        {"EDATE(31 Mar 2003,-1)", Fn_EDATE, {NumArg(37711), NumArg(-1)}, IsNumber(37680)},
        {"EDATE(31 Jan 1900,1)", Fn_EDATE, {NumArg(JAN_31_1900), NumArg(1)}, IsNumber(59)},
        {"EDATE(15 Jan 2004,1.9)", Fn_EDATE, {NumArg(JAN_15_2004), NumArg(1.9)}, IsNumber(JAN_15_2004 + 31)},
        {"EDATE(15 Jan 2004,-24)", Fn_EDATE, {NumArg(JAN_15_2004), NumArg(-24)}, IsNumber(JAN_15_2004 - 730)},
        {"EDATE by 10^8 years", Fn_EDATE, {NumArg(JAN_15_2004), NumArg(9.9e8)}, IsError(ERR_NUM)},
        {"EDATE(15 Jan 2004,1e10)", Fn_EDATE, {NumArg(JAN_15_2004), NumArg(1e10)}, IsError(ERR_NUM)},

        {"YEARFRAC basis 1 is actual/actual", Fn_YEARFRAC, {NumArg(37987), NumArg(38169), NumArg(1)},
         IsNumber(182.0 / 366, 1e-15)},
        {"YEARFRAC basis 0", Fn_YEARFRAC, {NumArg(37987), NumArg(38169), NumArg(0)}, IsNumber(0.5)},
        {"YEARFRAC without basis", Fn_YEARFRAC, {NumArg(37987), NumArg(38169)}, IsNumber(0.5)},
        {"YEARFRAC basis 2", Fn_YEARFRAC, {NumArg(37987), NumArg(38169), NumArg(2)}, IsNumber(182.0 / 360, 1e-15)},
        {"YEARFRAC basis 3", Fn_YEARFRAC, {NumArg(37987), NumArg(38169), NumArg(3)}, IsNumber(182.0 / 365, 1e-15)},
        {"YEARFRAC basis 4", Fn_YEARFRAC, {NumArg(37987), NumArg(38169), NumArg(4.9)}, IsNumber(0.5)},
        {"YEARFRAC backwards", Fn_YEARFRAC, {NumArg(38169), NumArg(37987), NumArg(3)}, IsNumber(-182.0 / 365, 1e-15)},
        {"YEARFRAC basis 5", Fn_YEARFRAC, {NumArg(37987), NumArg(38169), NumArg(5)}, IsError(ERR_NUM)},
        {"YEARFRAC basis -1", Fn_YEARFRAC, {NumArg(37987), NumArg(38169), NumArg(-1)}, IsError(ERR_NUM)},
    };
    // EDATE holds the day to the length of the target month, so 31 January 2004 plus one month is
    // 29 February. The YEARFRAC rows all span 1 January to 1 July 2004, 182 real days or 180 days
    // of 30/360, which is why bases 0 and 4 give exactly 0.5. The basis is truncated, so 4.9 is 4,
    // and swapped dates give a negative fraction.
    RunRoutineCases(cases);
}

// Two dates or a date and a count, and holidays as an array constant arrives
// (none: the argument is left out).
struct WorkdayCase {
    const char* label;
    FunctionRoutine routine;
    // The start date as a serial, in the date system of the current workbook.
    double first;
    // The end date for NETWORKDAYS, but a signed number of working days for WORKDAY. Only the
    // first is a date, so only the first shifts in a 1904 workbook.
    double second;
    // Need be neither sorted nor unique, and may hold texts and errors, which some rows use on
    // purpose.
    std::vector<RoutineArg> holidays;
    ValueExpect expect;
};

// Runs each row on its own. A mismatch is reported with EXPECT, so one wrong row does not hide the
// rows after it.
void RunWorkdayCases(const WorkdayCase* cases, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        const WorkdayCase& c = cases[i];
        // Puts the row's label into any failure message, since all rows fail at the same source
        // line.
        SCOPED_TRACE(c.label);
        // The two plain numbers turn into RoutineArg here, which lets the rows give dates without
        // NumArg.
        std::vector<RoutineArg> args = {c.first, c.second};
        // The holidays go in as a single third argument, an array of one row with a column for
        // each holiday, and not as further arguments.
        if (!c.holidays.empty()) args.push_back(ArrayArg(1, (int)c.holidays.size(), c.holidays));
        RoutineResult result;
        // The pointer and count are taken after the push_back above, which may move the vector's
        // storage.
        CallRoutine(c.routine, args.data(), (int)args.size(), &result);
        EXPECT_TRUE(ValueMatches(result.value, c.expect));
    }
}

// Both ends count, so Monday 5 to Monday 12 is 6 and a single Tuesday is 1. January 2024 has 23
// weekdays, less two holidays 21. Holidays are taken off before the sign is applied: Friday 9 back
// to Monday 5 with the 6th off is -(5 - 1) = -4.
TEST_F(DateTimeFunctionsTest, NetworkdaysCountsWeekdaysLessHolidays)
{
    // A holiday is truncated to its day, so 37992 and 37992.5 are the same day off. One that falls
    // on a weekend or outside the span changes nothing, and even 1e300 is passed over, whereas an
    // end date of 1e10 gives ERR_NUM. A date given as text is converted, but a text that is no
    // date gives ERR_VALUE.
    static const WorkdayCase cases[] = {
        {"Mon 5 to Fri 9 Jan 2004", Fn_NETWORKDAYS, MON_JAN_5_2004, FRI_JAN_9_2004, {}, IsNumber(5)},
        {"one holiday", Fn_NETWORKDAYS, MON_JAN_5_2004, FRI_JAN_9_2004, {NumArg(TUE_JAN_6_2004)}, IsNumber(4)},
        {"Mon 5 to Mon 12", Fn_NETWORKDAYS, MON_JAN_5_2004, MON_JAN_12_2004, {}, IsNumber(6)},
        {"Fri 9 to Mon 12", Fn_NETWORKDAYS, FRI_JAN_9_2004, MON_JAN_12_2004, {}, IsNumber(2)},
        {"Sat 10 to Sat 17", Fn_NETWORKDAYS, SAT_JAN_10_2004, SAT_JAN_10_2004 + 7, {}, IsNumber(5)},
        {"Sun 11 to Sat 17", Fn_NETWORKDAYS, SUN_JAN_11_2004, SAT_JAN_10_2004 + 7, {}, IsNumber(5)},
        {"one day", Fn_NETWORKDAYS, TUE_JAN_6_2004, TUE_JAN_6_2004, {}, IsNumber(1)},
        {"January 2024 less two", Fn_NETWORKDAYS, JAN_1_2024, JAN_31_2024, {NumArg(JAN_1_2024), NumArg(JAN_15_2024)},
         IsNumber(21)},
        // A weekend holds no weekday; a range that runs backwards counts negatively.
        {"Sat 10 to Sun 11", Fn_NETWORKDAYS, SAT_JAN_10_2004, SUN_JAN_11_2004, {}, IsNumber(0)},
        {"Sun 11 to Sun 11", Fn_NETWORKDAYS, SUN_JAN_11_2004, SUN_JAN_11_2004, {}, IsNumber(0)},
        {"Fri 9 back to Mon 5", Fn_NETWORKDAYS, FRI_JAN_9_2004, MON_JAN_5_2004, {NumArg(TUE_JAN_6_2004)},
         IsNumber(-4)},
        {"Sun 11 back to Sat 10", Fn_NETWORKDAYS, SUN_JAN_11_2004, SAT_JAN_10_2004, {}, IsNumber(0)},
        // A day off twice is still one day off.
        {"a holiday listed twice", Fn_NETWORKDAYS, MON_JAN_5_2004, FRI_JAN_9_2004,
         {NumArg(TUE_JAN_6_2004), NumArg(TUE_JAN_6_2004 + 0.5)}, IsNumber(4)},
        {"holidays outside or on weekends", Fn_NETWORKDAYS, MON_JAN_5_2004, FRI_JAN_9_2004,
         {NumArg(SAT_JAN_10_2004), NumArg(MON_JAN_12_2004), NumArg(FRI_JAN_2_2004)}, IsNumber(5)},
        {"holiday at both ends", Fn_NETWORKDAYS, MON_JAN_5_2004, FRI_JAN_9_2004,
         {NumArg(MON_JAN_5_2004), NumArg(FRI_JAN_9_2004), NumArg(1e300)}, IsNumber(3)},
        {"an error among the holidays", Fn_NETWORKDAYS, MON_JAN_5_2004, FRI_JAN_9_2004,
         {NumArg(TUE_JAN_6_2004), ErrorArg(ERR_DIV0)}, IsError(ERR_DIV0)},
        {"a word among the holidays", Fn_NETWORKDAYS, MON_JAN_5_2004, FRI_JAN_9_2004,
         {TextArg(L"x")}, IsError(ERR_VALUE)},
        {"a date text among the holidays", Fn_NETWORKDAYS, MON_JAN_5_2004, FRI_JAN_9_2004,
         {TextArg(L"1/6/2004")}, IsNumber(4)},
        {"beyond the serials", Fn_NETWORKDAYS, MON_JAN_5_2004, 1e10, {}, IsError(ERR_NUM)},
    };
    // The count comes from sizeof, which works because cases is an array here; inside
    // RunWorkdayCases it is only a pointer.
    RunWorkdayCases(cases, sizeof cases / sizeof cases[0]);
}

// The start day is not counted, so it makes no difference whether it is itself a holiday. From
// Monday 5 plus 3, with the 6th and 9th off, the steps are Wednesday 7, Thursday 8 and Monday 12.
// A count of 0 gives back the start even on a weekend or a holiday, and 0.9 truncates to 0.
TEST_F(DateTimeFunctionsTest, WorkdayStepsOverWeekendsAndHolidays)
{
    // One row lists the 13th before the 12th and another lists the 12th twice, so the result may
    // depend on neither order nor repetition. In the two "too far" rows the count itself fits a
    // 32-bit int, but the calendar days it spans do not: 1.6e9 working days are 2.24e9 days, above
    // 2147483647.
    static const WorkdayCase cases[] = {
        {"Fri 9 + 1", Fn_WORKDAY, FRI_JAN_9_2004, 1, {}, IsNumber(MON_JAN_12_2004)},
        {"Fri 9 + 1, 12 off", Fn_WORKDAY, FRI_JAN_9_2004, 1, {NumArg(MON_JAN_12_2004)}, IsNumber(TUE_JAN_13_2004)},
        {"Fri 9 + 1, 12 and 13 off",
         Fn_WORKDAY,
         FRI_JAN_9_2004,
         1,
         {NumArg(TUE_JAN_13_2004), NumArg(MON_JAN_12_2004)},
         IsNumber(WED_JAN_14_2004)},
        {"Fri 9 + 1, 12 listed twice",
         Fn_WORKDAY,
         FRI_JAN_9_2004,
         1,
         {NumArg(MON_JAN_12_2004), NumArg(MON_JAN_12_2004)},
         IsNumber(TUE_JAN_13_2004)},
        {"Thu 8 + 1, Fri 9 off", Fn_WORKDAY, THU_JAN_8_2004, 1, {NumArg(FRI_JAN_9_2004)}, IsNumber(MON_JAN_12_2004)},
        {"Mon 12 + 1, the start off",
         Fn_WORKDAY,
         MON_JAN_12_2004,
         1,
         {NumArg(MON_JAN_12_2004)},
         IsNumber(TUE_JAN_13_2004)},
        {"Fri 9 + 1, a Saturday off",
         Fn_WORKDAY,
         FRI_JAN_9_2004,
         1,
         {NumArg(SAT_JAN_10_2004)},
         IsNumber(MON_JAN_12_2004)},
        // The days pushed over hold a holiday of their own.
        {"Mon 5 + 3, Tue 6 and Fri 9 off",
         Fn_WORKDAY,
         MON_JAN_5_2004,
         3,
         {NumArg(TUE_JAN_6_2004), NumArg(FRI_JAN_9_2004)},
         IsNumber(MON_JAN_12_2004)},
        {"Mon 12 - 1", Fn_WORKDAY, MON_JAN_12_2004, -1, {}, IsNumber(FRI_JAN_9_2004)},
        {"Mon 12 - 1, Fri 9 off", Fn_WORKDAY, MON_JAN_12_2004, -1, {NumArg(FRI_JAN_9_2004)}, IsNumber(THU_JAN_8_2004)},
        {"Tue 13 - 1, Mon 12 off",
         Fn_WORKDAY,
         TUE_JAN_13_2004,
         -1,
         {NumArg(MON_JAN_12_2004)},
         IsNumber(FRI_JAN_9_2004)},
        {"Mon 12 - 1, the start off",
         Fn_WORKDAY,
         MON_JAN_12_2004,
         -1,
         {NumArg(MON_JAN_12_2004)},
         IsNumber(FRI_JAN_9_2004)},
        {"Sat 10 + 0 stays", Fn_WORKDAY, SAT_JAN_10_2004, 0, {NumArg(SAT_JAN_10_2004)}, IsNumber(SAT_JAN_10_2004)},
        {"Sat 10 + 0.9 stays", Fn_WORKDAY, SAT_JAN_10_2004 + 0.5, 0.9, {}, IsNumber(SAT_JAN_10_2004)},
        {"Sat 10 + 1", Fn_WORKDAY, SAT_JAN_10_2004, 1, {}, IsNumber(MON_JAN_12_2004)},
        {"Sat 10 - 1", Fn_WORKDAY, SAT_JAN_10_2004, -1, {}, IsNumber(FRI_JAN_9_2004)},
        {"Mon 5 + 10", Fn_WORKDAY, MON_JAN_5_2004, 10, {}, IsNumber(MON_JAN_5_2004 + 14)},
        {"an error among the holidays", Fn_WORKDAY, FRI_JAN_9_2004, 1, {ErrorArg(ERR_NA)}, IsError(ERR_NA)},
        {"too far", Fn_WORKDAY, FRI_JAN_9_2004, 2e9, {}, IsError(ERR_NUM)},
        {"too far back", Fn_WORKDAY, 0, -1.6e9, {}, IsError(ERR_NUM)},
    };
    RunWorkdayCases(cases, sizeof cases / sizeof cases[0]);
}

// In a 1904 workbook every date argument names a day 1462 serials later in
// the 1900 system and every date result is given back 1462 lower.
TEST_F(DateTimeFunctionsTest, Dates1904ShiftArgumentsAndResults)
{
    // The flag below has to be set before any row runs, and it needs a current workbook to be set
    // on.
    ASSERT_EQ(1, CreateWorkbook(NULL));
    CurrentWorkbook()->dates1904 = 1;
    // Arguments go up by 1462 and results come down by it: EDATE(59,12) reads 1521, 29 February
    // 1904, steps to 28 February 1905 and gives 424. Results that are not dates are left alone:
    // WEEKDAY(0) looks at 1462 = 7 x 208 + 6, a Friday, and returns 6. Two-digit years still count
    // from 1900 and not from 1904, so DATE(4,1,1) is 0.
    static const RoutineCase cases[] = {
        {"DATE(1904,1,1)", Fn_DATE, {NumArg(1904), NumArg(1), NumArg(1)}, IsNumber(0)},
        {"DATE(4,1,1)", Fn_DATE, {NumArg(4), NumArg(1), NumArg(1)}, IsNumber(0)},
        {"DATE(2004,2,29)", Fn_DATE, {NumArg(2004), NumArg(2), NumArg(29)}, IsNumber(FEB_29_2004 - 1462)},
        {"DATE(1900,1,1)", Fn_DATE, {NumArg(1900), NumArg(1), NumArg(1)}, IsNumber(-1461)},
        {"YEAR(0)", Fn_YEAR, {NumArg(0)}, IsNumber(1904)},
        {"DAY(0)", Fn_DAY, {NumArg(0)}, IsNumber(1)},
        {"MONTH(-1)", Fn_MONTH, {NumArg(-1)}, IsNumber(12)},
        {"WEEKDAY(0) is a Friday", Fn_WEEKDAY, {NumArg(0)}, IsNumber(6)},
        {"WEEKNUM(0,0)", Fn_WEEKNUM, {NumArg(0), NumArg(0)}, IsNumber(53)},
        {"EOMONTH(0,1)", Fn_EOMONTH, {NumArg(0), NumArg(1)}, IsNumber(59)},
        {"DATEDIF(0,366,d)", Fn_DATEDIF, {NumArg(0), NumArg(366), TextArg(L"d")}, IsNumber(366)},
        {"DATEDIF(0,366,md)", Fn_DATEDIF, {NumArg(0), NumArg(366), TextArg(L"md")}, IsNumber(0)},
        {"DATEVALUE(1/1/1904)", Fn_DATEVALUE, {TextArg(L"1/1/1904")}, IsNumber(0)},
        {"HOUR(0.75) has no shift", Fn_HOUR, {NumArg(0.75)}, IsNumber(18)},
        {"EDATE(29 Feb 1904,12)", Fn_EDATE, {NumArg(59), NumArg(12)}, IsNumber(424)},
        {"YEARFRAC(1 Jan 1904,29 Feb 1904,1)", Fn_YEARFRAC, {NumArg(0), NumArg(59), NumArg(1)},
         IsNumber(59.0 / 366, 1e-15)},
    };
    RunRoutineCases(cases);

    // Friday 1 January 1904 is serial 0; holidays shift as the dates do.
    static const WorkdayCase workdays[] = {
        {"WORKDAY(0,1)", Fn_WORKDAY, 0, 1, {}, IsNumber(3)},
        {"WORKDAY(0,1), Monday off", Fn_WORKDAY, 0, 1, {NumArg(3)}, IsNumber(4)},
        {"WORKDAY(1,0)", Fn_WORKDAY, 1, 0, {}, IsNumber(1)},
        {"NETWORKDAYS(0,10)", Fn_NETWORKDAYS, 0, 10, {}, IsNumber(7)},
        {"NETWORKDAYS(0,10), Monday off", Fn_NETWORKDAYS, 0, 10, {NumArg(3)}, IsNumber(6)},
    };
    // With serial 0 a Friday, the next workday is Monday, serial 3, or 4 if serial 3 is off.
    // Serial 10 is the Monday after, so 0 to 10 holds Friday, five weekdays and Monday, 7 in all.
    // WORKDAY(1,0) returns its Saturday unchanged, which shows that the shift in and the shift out
    // cancel.
    RunWorkdayCases(workdays, sizeof workdays / sizeof workdays[0]);
}

// Through the interpreter: the arguments converted by the catalogue's letters,
// holidays as array constants and as cells.
class DateFormulaTest : public DateTimeFunctionsTest {
protected:
    void SetUp() override
    {
        // Brings in the locale that the date texts and number formats of these tests are read
        // with.
        DateTimeFunctionsTest::SetUp();
        // The clock stands at noon, which is why NOW() is expected to be TODAY() plus 0.5.
        SetTestClock(2024, 6, 15);
        // Cells and the 1904 flag need a workbook. A fatal failure in SetUp makes the test
        // framework skip the test body.
        ASSERT_EQ(1, CreateWorkbook(NULL));
    }

    // Enters text as if typed, on sheet 0 with row and column counted from 0, so (3, 0) is A4. A
    // date text becomes a date and a leading = makes a formula. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    void PutCellText(int row, int column, const wchar_t* text) { ASSERT_EQ(1, EnterCellText(0, row, column, text)); }
};

// Repeats results from the direct calls above, now with nested DATE calls, texts in place of dates
// and array constants as holidays. A row that fails here while its direct call passes points at
// the parsing or conversion of arguments and not at the routine.
TEST_F(DateFormulaTest, FormulasGiveTheDateResults)
{
    // These formulas separate arguments with commas, unlike the two tests below, which use | and
    // have to ask for localised text.
    static const FormulaCase cases[] = {
        {L"DATE(2024,13,1)", IsNumber(45658)},
        {L"DATEVALUE(\"2024-03-15\")", IsNumber(MAR_15_2024)},
        {L"DATEVALUE(\"3/15/2024\")", IsNumber(MAR_15_2024)},
        {L"TIME(12,30,45)", IsNumber(0.5213541666666667, 1e-15)},
        {L"TIMEVALUE(\"6:45 PM\")", IsNumber(0.78125, 1e-15)},
        {L"DAY(45366)", IsNumber(15)},
        {L"WEEKDAY(45366,2)", IsNumber(5)},
        {L"WEEKDAY(45366,3)", IsNumber(4)},
        {L"EOMONTH(DATE(2024,1,15),1)", IsNumber(45351)},
        {L"NETWORKDAYS(DATE(2024,1,1),DATE(2024,1,31),{45292,45306})", IsNumber(21)},
        {L"WEEKNUM(DATE(2024,3,15),2)", IsNumber(11)},
        {L"DATE(2004,2,29)", IsNumber(FEB_29_2004)},
        {L"DATE(4,1,1)", IsNumber(1462)},
        {L"DATE(2004,1,0)", IsNumber(DEC_31_2003)},
        {L"DAY(60)+MONTH(60)", IsNumber(31)},
        {L"YEAR(0)", IsNumber(1899)},
        {L"DAY(-1)", IsNumber(30)},
        {L"HOUR(0.75)", IsNumber(18)},
        {L"MINUTE(0.5+1/1440)", IsNumber(1)},
        {L"HOUR(0.9999999)", IsNumber(0)},
        {L"TIME(25,0,0)", IsNumber(25.0 / 24, 1e-15)},
        {L"WEEKDAY(1)", IsNumber(1)},
        {L"WEEKDAY(61)", IsNumber(5)},
        {L"WEEKDAY(\"3/15/2024\")", IsNumber(6)},
        {L"DATEDIF(DATE(2004,1,31),DATE(2004,3,1),\"m\")", IsNumber(1)},
        {L"DATEDIF(DATE(2004,1,31),DATE(2004,3,1),\"d\")", IsNumber(30)},
        {L"DATEDIF(DATE(2004,1,31),DATE(2004,3,1),\"md\")", IsNumber(-1)},
        {L"DATEDIF(DATE(2003,3,15),DATE(2004,3,14),\"y\")", IsNumber(0)},
        {L"DATEDIF(DATE(2003,3,15),DATE(2004,3,14),\"yd\")", IsNumber(365)},
        {L"DATEDIF(DATE(2003,3,15),DATE(2004,3,14),\"ym\")", IsNumber(11)},
        {L"DATEDIF(DATE(2004,3,1),DATE(2004,1,31),\"d\")", IsError(ERR_NUM)},
        {L"EOMONTH(DATE(2004,1,15),-13)", IsNumber(DEC_31_2002)},
        {L"NETWORKDAYS(DATE(2004,1,5),DATE(2004,1,9))", IsNumber(5)},
        {L"NETWORKDAYS(DATE(2004,1,5),DATE(2004,1,9),DATE(2004,1,7))", IsNumber(4)},
        {L"NETWORKDAYS(DATE(2004,1,5),DATE(2004,1,12))", IsNumber(6)},
        {L"NETWORKDAYS(DATE(2004,1,5),DATE(2004,1,9),{37992,\"x\"})", IsError(ERR_VALUE)},
        {L"WORKDAY(DATE(2004,1,9),1)", IsNumber(MON_JAN_12_2004)},
        {L"WORKDAY(DATE(2004,1,9),1,DATE(2004,1,12))", IsNumber(TUE_JAN_13_2004)},
        {L"WORKDAY(DATE(2004,1,9),1,{37998,37999})", IsNumber(WED_JAN_14_2004)},
        {L"WEEKNUM(DATE(2005,1,1),1)", IsNumber(1)},
        {L"WEEKNUM(DATE(2005,1,1),0)", IsNumber(53)},
        {L"YEARFRAC(DATE(2004,1,1),DATE(2004,7,1),5)", IsError(ERR_NUM)},
        {L"YEARFRAC(DATE(2004,1,1),DATE(2004,7,1),1)", IsNumber(182.0 / 366, 1e-15)},
        {L"DAYS360(DATE(2004,2,28),DATE(2004,3,31))", IsNumber(33)},
        {L"DAYS360(DATE(2004,2,28),DATE(2004,3,31),TRUE)", IsNumber(32)},
        {L"EDATE(DATE(2004,1,31),1)", IsNumber(FEB_29_2004)},
        {L"TODAY()", IsNumber(JUN_15_2024)},
        {L"NOW()", IsNumber(JUN_15_2024 + 0.5)},
    };
    // Options not named in the braces keep their defaults.
    RunFormulaCases(cases, {.workbook = FORMULAS_ON_NEW_POINT_WORKBOOK});
}

// Between 5 and 16 January 2004 lie 10 weekdays; the cells name the 6th, the 12th and the 6th
// again, so two days go and 8 remain. Five workdays on from the 5th are the 7th, 8th, 9th, 13th
// and 14th.
TEST_F(DateFormulaTest, HolidaysInCells)
{
    PutCellText(0, 0, L"1/6/2004");
    PutCellText(1, 0, L"1/12/2004");
    // Repeats A1, so that a holiday found twice in a range has to count once, as it does in an
    // array.
    PutCellText(2, 0, L"1/6/2004");
    static const FormulaCase cases[] = {
        {L"NETWORKDAYS(DATE(2004|1|5)|DATE(2004|1|16)|A1:A3)", IsNumber(8)},
        // Empty cells of the range are no holidays.
        {L"NETWORKDAYS(DATE(2004|1|5)|DATE(2004|1|16)|A1:A10)", IsNumber(8)},
        {L"WORKDAY(DATE(2004|1|5)|5|A1:A3)", IsNumber(WED_JAN_14_2004)},
        {L"WORKDAY(DATE(2004|1|5)|5|(A1|A2))", IsNumber(WED_JAN_14_2004)},
    };
    // The | in these formulas is the separator of the localised text, both between arguments and
    // in the union (A1|A2), so this option has to go with them.
    RunFormulaCases(cases, {.text = FORMULA_TEXT_LOCALISED});

    // Entered only after the first table has run: that table reads A1:A10, and an error in A4
    // would turn its result from 8 into #DIV/0!.
    PutCellText(3, 0, L"=1/0");
    static const FormulaCase failing[] = {
        {L"NETWORKDAYS(DATE(2004|1|5)|DATE(2004|1|16)|A1:A4)", IsError(ERR_DIV0)},
        {L"WORKDAY(DATE(2004|1|5)|5|A1:A4)", IsError(ERR_DIV0)},
    };
    // A4 is part of both ranges now, and its error has to come out as the result in place of being
    // skipped like an empty cell.
    RunFormulaCases(failing, {.text = FORMULA_TEXT_LOCALISED});
}

// The 1904 shift on the way in (typed dates, date arguments, holidays) and on
// the way out (date results and date codes).
TEST_F(DateFormulaTest, Dates1904ThroughFormulas)
{
    // Set before any formula is evaluated, on the workbook made in SetUp.
    CurrentWorkbook()->dates1904 = 1;
    // YEAR("3/15/2024") goes through both directions: the text becomes 45366 - 1462 = 43904, and
    // YEAR adds 1462 again before it reads 2024. A shift missing on either side would show as a
    // year about four off. TEXT does the same for format codes, so serial 0 prints as 1904-01-01.
    static const FormulaCase cases[] = {
        {L"DATE(1904|1|1)", IsNumber(0)},
        {L"YEAR(0)", IsNumber(1904)},
        {L"DATEVALUE(\"1/1/1904\")", IsNumber(0)},
        {L"YEAR(\"3/15/2024\")", IsNumber(2024)},
        {L"TEXT(0|\"yyyy-mm-dd\")", IsText(L"1904-01-01")},
        {L"TEXT(DATE(2024|3|15)|\"yyyy-mm-dd\")", IsText(L"2024-03-15")},
        {L"WORKDAY(0|1|{3})", IsNumber(4)},
        {L"NETWORKDAYS(0|10|{3})", IsNumber(6)},
        {L"EDATE(59|12)", IsNumber(424)},
        {L"EOMONTH(0|1)", IsNumber(59)},
        {L"TODAY()", IsNumber(JUN_15_2024 - 1462)},
    };
    // The expected values hold only in the workbook flagged above, so no option for a new workbook
    // is passed here.
    RunFormulaCases(cases, {.text = FORMULA_TEXT_LOCALISED});
}

}  // namespace
