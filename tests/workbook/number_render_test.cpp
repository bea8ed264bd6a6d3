// Number rendering: sections, conditions and colours, digits, grouping, scaling,
// scientific notation, fractions, dates and times, fitting and fill, and a fuzz
// run over mutated codes.
#include "tests/common/test_support.h"
#include "tests/common/guarded_memory.h"

#include <math.h>
#include <string.h>

#include <random>
#include <string>

namespace {

// Regional settings of a month-day-year locale with English names; the
// previous settings come back after each test.
class NumberRenderTest : public ModelTest {
protected:
    // A whole copy of the record, since tests overwrite single fields of the global settings
    // directly.
    LocaleSettingsRecord saved;
    void SetUp() override
    {
        ModelTest::SetUp();
        // Taken before UseEnglishLocale overwrites the record, otherwise TearDown would put the
        // English settings back instead of the earlier ones.
        saved = LocaleSettings;
        UseEnglishLocale();
    }
    void TearDown() override
    {
        LocaleSettings = saved;
        ModelTest::TearDown();
    }
    static void UseEnglishLocale()
    {
        // Index 0 is Monday, so Saturday is at 5, the entry that the regional test renames.
        static const wchar_t* days[7] = {L"Monday", L"Tuesday", L"Wednesday", L"Thursday",
                                          L"Friday", L"Saturday", L"Sunday"};
        static const wchar_t* months[12] = {L"January", L"February", L"March",     L"April",
                                            L"May",     L"June",     L"July",      L"August",
                                            L"September", L"October", L"November", L"December"};
        LocaleSettingsRecord& l = LocaleSettings;
        // The zero fill does more than clear old values: the three-character wcsncpy calls below
        // write no terminator and rely on the zeros already there.
        memset(&l, 0, sizeof l);
        wcscpy(l.dateOrder, L"0");
        wcscpy(l.dateSeparator, L"/");
        wcscpy(l.timeSeparator, L":");
        wcscpy(l.decimalSeparator, L".");
        wcscpy(l.thousandsSeparator, L",");
        wcscpy(l.currencySymbol, L"$");
        wcscpy(l.listSeparator, L",");
        for (int i = 0; i < 7; i++) {
            wcscpy(l.dayNames[i], days[i]);
            wcsncpy(l.abbrevDayNames[i], days[i], 3);
        }
        for (int i = 0; i < 12; i++) {
            wcscpy(l.monthNames[i], months[i]);
            wcsncpy(l.abbrevMonthNames[i], months[i], 3);
        }
        wcscpy(l.am, L"AM");
        wcscpy(l.pm, L"PM");
        wcscpy(l.ampmUpper, L"AM/PM");
        wcscpy(l.ampmLower, L"am/pm");
        wcscpy(l.apUpper, L"A/P");
        wcscpy(l.apLower, L"a/p");
        // These are the texts drawn for the markers in a code: with amUpper changed, "h AM/PM"
        // shows the new text.
        wcscpy(l.amUpper, L"AM");
        wcscpy(l.amLower, L"am");
        wcscpy(l.pmUpper, L"PM");
        wcscpy(l.pmLower, L"pm");
        wcscpy(l.amLetterUpper, L"A");
        wcscpy(l.amLetterLower, L"a");
        wcscpy(l.pmLetterUpper, L"P");
        wcscpy(l.pmLetterLower, L"p");
    }
};

struct RenderCase {
    // May be NULL, which renders the value as General does.
    const wchar_t* code;
    double value;
    const wchar_t* expected;
};

// Renders without a device context, a width or a colour argument. Nothing is measured then, so a
// "*" fill adds no characters: "*-0" shows 5 as "5".
void ExpectRendered(const RenderCase* cases, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        const RenderCase& c = cases[i];
        // A std::wstring must not be built from a null pointer, so a NULL code gets a text of its
        // own in the trace.
        SCOPED_TRACE(testing::Message() << "code " << (c.code ? std::wstring(c.code) : L"(null)") << " value "
                                        << c.value);
        EXPECT_STREQ(c.expected, FormatNumber(c.value, c.code, NULL, 0, NULL));
    }
}

// A second section taken for a negative number gets the value without its sign, so "0;(0)" shows
// -5 as "(5)". With a single section the minus is put before the result. An empty section shows
// nothing, while a missing one passes the number to another section.
TEST_F(NumberRenderTest, SectionsConditionsAndColours)
{
    static const struct {
        const wchar_t* code;
        double value;
        const wchar_t* expected;
        // Red is 2 and Blue is 4. The colour has to come from the section that was chosen: 50
        // fails the condition of "[Green][>=100]0;0", so Green is not reported.
        int colour;     // -1: the out-argument stays untouched
    } cases[] = {
        {L"[Red]0;[Blue]-0", -5, L"-5", 4},
        {L"[Red]0;[Blue]-0", 5, L"5", 2},
        {L"[>=100]\"big\";\"small\"", 150, L"big", -1},
        {L"[>=100]\"big\";\"small\"", 50, L"small", -1},
        {L"[>=100]\"big\";\"small\"", -5, L"small", -1},
        {L"[Red]", 5, L"5", -1},
        {L"[Red]", -5, L"-5", -1},
        {L";;;", 5, L"", -1},
        {L";;;", 0, L"", -1},
        {L";;;", -5, L"", -1},
        {L"0;(0)", -5, L"(5)", -1},
        {L"0;-0;", 0, L"", -1},
        {L"0;-0;\"zero\"", 0, L"zero", -1},
        {L"0;-0", 0, L"0", -1},
        {L"0", -5, L"-5", -1},
        {L";0", 5, L"", -1},
        {L";0", -5, L"5", -1},
        {L"[<0]\"neg\";[=0]\"zero\";\"pos\"", 0, L"zero", -1},
        {L"[<0]\"neg\";[=0]\"zero\";\"pos\"", 7, L"pos", -1},
        {L"[<0]\"neg\";[=0]\"zero\";\"pos\"", -7, L"neg", -1},
        {L"[>=100][Red]0;0", 150, L"150", 2},
        {L"[Green][>=100]0;0", 50, L"50", -1},
        {L"[$-409]0.0", 5, L"5.0", -1},
        {L"[>abc]0", 5, L"5", -1},          // a condition whose number does not read is dropped
        {L"[>=10 0", 5, L"[>=10 5", -1},    // "[" without "]" is a literal
        {L"[>1;0]0", 5, L"[>1", -1},        // "]" beyond the ";" does not close the group
        {L"\"a;b\";0", 5, L"a;b", -1},
        {L"\\;0", 5, L";5", -1},
        {L"", 5, L"", -1},
        {NULL, 1.5, L"1.5", -1},
        {L"General", -0.5, L"-0.5", -1},
        {L"0;0;0;@", -0.0, L"0", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << (c.code ? std::wstring(c.code) : L"(null)") << " value "
                                        << c.value);
        // A value that is no colour number, which lets the check tell an untouched argument from a
        // written one.
        uint16_t colour = 0x1234;
        EXPECT_STREQ(c.expected, FormatNumber(c.value, c.code, NULL, 0, &colour));
        EXPECT_EQ(c.colour < 0 ? 0x1234 : c.colour, colour);
    }
}

// Bracket groups for colour and condition are taken off the front of a section and the rest is
// kept as its code. An elapsed-time group ends that prefix, so in "[h][Red]0" the colour stays in
// the code and section 1 has none.
TEST_F(NumberRenderTest, ParsedSections)
{
    static const struct {
        const wchar_t* code;
        // 0 is an absent section or one with nothing after its bracket groups, 1 an empty one, 2 a
        // code and 3 a code with a condition. Sections after the fourth are ignored.
        int kinds[4];
        // 8 means that no colour was given. Names are read without regard to case: "[cyan]0" gives
        // 7.
        int colour;         // of section 1
        // 0 is no condition, 1 is "=", 5 is "<=" and 6 is "<>".
        int op;             // of section 1
        double threshold;
        const wchar_t* firstCode;   // NULL: none
    } cases[] = {
        {L"", {1, 0, 0, 0}, 8, 0, 0, NULL},
        {L"0", {2, 0, 0, 0}, 8, 0, 0, L"0"},
        {L"0;", {2, 1, 0, 0}, 8, 0, 0, L"0"},
        {L";;;", {1, 1, 1, 1}, 8, 0, 0, NULL},
        {L"[Red]", {0, 0, 0, 0}, 2, 0, 0, L"General"},
        {L"[Red];0", {0, 2, 0, 0}, 2, 0, 0, L"General"},
        {L"[Blue][<=5]0", {3, 0, 0, 0}, 4, 5, 5, L"0"},
        {L"[<>-2.5]#", {3, 0, 0, 0}, 8, 6, -2.5, L"#"},
        {L"[=3]0;[>3]0;0;@;0;0", {3, 3, 2, 2}, 8, 1, 3, L"0"},
        {L"[h]:mm", {2, 0, 0, 0}, 8, 0, 0, L"[h]:mm"},
        {L"[Red][ss]", {2, 0, 0, 0}, 2, 0, 0, L"[ss]"},
        {L"[h][Red]0", {2, 0, 0, 0}, 8, 0, 0, L"[h][Red]0"},
        {L"[cyan]0", {2, 0, 0, 0}, 7, 0, 0, L"0"},
        {L"\"a;b\";0", {2, 2, 0, 0}, 8, 0, 0, L"\"a;b\""},
        {L"0*", {2, 0, 0, 0}, 8, 0, 0, L"0*"},
        {L"0\\", {2, 0, 0, 0}, 8, 0, 0, L"0\\"},
        {L"0_", {2, 0, 0, 0}, 8, 0, 0, L"0_"},
        {L"\"open", {2, 0, 0, 0}, 8, 0, 0, L"\"open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << std::wstring(c.code));
        FormatSection sections[4];
        ParseFormatSections(c.code, sections);
        // The kinds of the four entries are checked even for a short code, so the parser has to
        // fill in the absent sections as well.
        for (int s = 0; s < 4; s++) EXPECT_EQ(c.kinds[s], sections[s].kind) << "section " << s;
        EXPECT_EQ(c.colour, sections[0].colour);
        EXPECT_EQ(c.op, sections[0].op);
        // Exact comparison works because the thresholds used, such as -2.5, have exact binary
        // values.
        EXPECT_EQ(c.threshold, sections[0].threshold);
        if (c.firstCode) EXPECT_STREQ(c.firstCode, sections[0].code);
        else EXPECT_EQ(nullptr, sections[0].code);
        // The section codes are read above, so the sections can be freed only after those checks.
        FreeFormatSections(sections);
    }
}

// There is no tolerance: 1 + 1e-15 is a few steps of a double above 1 and does not equal it.
// SOP_NONE gives 0 even for equal numbers, so a section without a condition has to be handled by
// the caller.
TEST_F(NumberRenderTest, SectionConditionsCompareExactly)
{
    static const struct {
        int op;
        double threshold, value;
        int expected;
    } cases[] = {
        {SOP_NONE, 0, 0, 0},        {SOP_EQUAL, 1, 1, 1},     {SOP_EQUAL, 1, 1 + 1e-15, 0},
        {SOP_GREATER, 1, 1, 0},     {SOP_GREATER, 1, 2, 1},   {SOP_GREATER_EQUAL, 1, 1, 1},
        {SOP_LESS, 1, 0.5, 1},      {SOP_LESS, 1, 1, 0},      {SOP_LESS_EQUAL, 1, 1, 1},
        {SOP_NOT_EQUAL, 1, 1, 0},   {SOP_NOT_EQUAL, 1, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << " " << c.threshold << " value " << c.value);
        EXPECT_EQ(c.expected, TestSectionCondition(c.op, c.threshold, c.value));
    }
}

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The stored double counts, not the
// decimal text: 1.005 lies just below its written value and gives 1.00. A negative number that
// rounds to zero keeps its minus, as -0.001 does in "-0.00".
TEST_F(NumberRenderTest, DigitsGroupingScalingAndLiterals)
{
    // A comma after the last digit placeholder divides by 1000: "0,," turns 1234567890 into
    // 1234.56789 and shows 1235. Each percent sign multiplies by 100, so "0%%" shows 0.01 as
    // "100%%". For a digit that is not needed "0" writes a zero, "?" a blank and "#" nothing,
    // which is why "#.##" shows 0.5 as ".5". An "@" in a number section writes the value as
    // General does.
    static const RenderCase cases[] = {
        {L"#,##0.00", 1234.5, L"1,234.50"},
        {L"#,##0.00", 12, L"12.00"},
        {L"#,##0.00", 1234.567, L"1,234.57"},
        {L"$#,##0.00", 1234.567, L"$1,234.57"},
        {L"0.00", 1234.567, L"1234.57"},
        {L"#,##0", 0, L"0"},
        {L"#,##0", 1234567, L"1,234,567"},
        {L"#,##0", 12345678, L"12,345,678"},
        {L"#,##0", 123, L"123"},
        {L"#,##0", -1234, L"-1,234"},
        {L"0,000", 12, L"0,012"},
        {L"0000", 12, L"0012"},
        {L"000", 12, L"012"},
        {L"0", 2.5, L"3"},
        {L"0", -2.5, L"-3"},
        {L"0.0,", 1234567, L"1234.6"},
        {L"0,,", 1234567890, L"1235"},
        {L"#,##0,", 1234567, L"1,235"},
        {L"0%", 0.125, L"13%"},
        {L"0.00%", 0.5, L"50.00%"},
        {L"0%%", 0.01, L"100%%"},
        {L"0.00", -0.001, L"-0.00"},
        {L"0.00", 1.005, L"1.00"},
        {L"0.00", 2.5, L"2.50"},
        {L"#.##", 0.5, L".5"},
        {L"0.##", 1, L"1."},
        {L"0.#0", 1.05, L"1.05"},
        {L"0.0000000000000000000", 0.5, L"0.5000000000000000000"},
        {L"\\$#,##0", 1234, L"$1,234"},
        {L"0\" kg\"", 5, L"5 kg"},
        {L"0_)", 5, L"5 "},
        {L"*-0", 5, L"5"},
        {L"(0)", 5, L"(5)"},
        {L"0 @", 0.25, L"0 0.25"},
        {L"$#,##0_);($#,##0)", -1234, L"($1,234)"},
        {L"_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)", 0, L" - "},
        {L"_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)", -1234, L" (1,234)"},
        {L"\"x\"General", 1234.5, L"x1234.5"},
        {L"General", 1e20, L"1E+020"},
        {L"General%", 0.5, L"50%"},
        {L"??.??", 1.5, L" 1.5 "},
    };
    // The count comes from the array itself, so rows can be added without changing a number here.
    ExpectRendered(cases, sizeof cases / sizeof cases[0]);
}

// Rounding the digits can raise the exponent: 9.999 becomes 10.00 and is shown as 1.00E+01. "E-"
// leaves out the plus of a positive exponent, while "E+" writes it.
TEST_F(NumberRenderTest, ScientificNotation)
{
    // The placeholders before the point set the scale. "##0" moves the exponent in steps of three,
    // so 0.5 is 500.0E-3, and 999999 rounds up to the next step, 1.0E+6. "00" keeps two digits
    // before the point and ".00" keeps none, giving 12.3E+3 and .12E+05 for 12345. Scaling comes
    // first: two percent signs take 1.7e308 beyond the range of a double, hence "#NUM!".
    static const RenderCase cases[] = {
        {L"0.00E+00", 12345, L"1.23E+04"},
        {L"0.00E+00", 0.001234, L"1.23E-03"},
        {L"0.00E+00", 0, L"0.00E+00"},
        {L"0.00E+00", 9.999, L"1.00E+01"},
        {L"0.00E+00", 1000, L"1.00E+03"},
        {L"0.00E+00", -12345, L"-1.23E+04"},
        {L"0.00E+00", 1e308, L"1.00E+308"},
        {L"0.00E+00", 4.9406564584124654e-324, L"4.94E-324"},
        {L"0.00E-00", 12345, L"1.23E04"},
        {L"0.00E-00", 0.001, L"1.00E-03"},
        {L"00.0E+0", 12345, L"12.3E+3"},
        {L".00E+00", 12345, L".12E+05"},
        {L"##0.0E+0", 12345, L"12.3E+3"},
        {L"##0.0E+0", 0.001234, L"1.2E-3"},
        {L"##0.0E+0", 0.5, L"500.0E-3"},
        {L"##0.0E+0", 999999, L"1.0E+6"},
        {L"0E+0", 5, L"5E+0"},
        // Scaled below the smallest double: zero, whatever range a register kept.
        {L"0.00E+00,", 4.9406564584124654e-324, L"0.00E+00"},
        {L"##0.0E+0,,", 4.9406564584124654e-324, L"0.0E+0"},
        {L"0.00E+00%%", 1.7e308, L"#NUM!"},
    };
    ExpectRendered(cases, sizeof cases / sizeof cases[0]);
}

// The placeholders limit the digits of the denominator, and the nearest fraction wins: with one
// digit 0.99 is closer to 1/1 than to 8/9. With a whole-number part that carries into it, and a
// "?" fraction is then blanked at its full width. "0" placeholders keep it visible as 0/1. Without
// a whole-number part the fraction is improper, so 2.5 is 5/2.
TEST_F(NumberRenderTest, Fractions)
{
    static const RenderCase cases[] = {
        {L"# ?/?", 0.5, L" 1/2"},
        {L"# ?/?", 2.75, L"2 3/4"},
        {L"# ?/?", 0.99, L"1    "},
        {L"# ?/?", 2, L"2    "},
        {L"# ?/?", -2.75, L"-2 3/4"},
        {L"# ?\?/?\?", 3.14159, L"3 14/99"},
        {L"# ?\?/?\?", 0.5, L"  1/ 2"},
        {L"?/?", 2.5, L"5/2"},
        {L"?/?", 3, L"3/1"},
        {L"?/?", 12.5, L"25/2"},
        {L"?/?", 0.99, L"1/1"},
        {L"0/0", 0.25, L"1/4"},
        {L"# 0/0", 2, L"2 0/1"},
        {L"00/00", 0.5, L"01/02"},
        {L"?/?", 1.5e25, L"15000000000000000285212672/1"},
        {L"?/?%", 1.7e308, L"#NUM!"},
        // Long denominators are searched up to five digits, so this stays quick.
        {L"# ?????????" L"/?????????", 3.14159265358979, L"3     14093/    99532"},
    };
    ExpectRendered(cases, sizeof cases / sizeof cases[0]);
}

// A section whose condition admits only negative numbers carries its own sign;
// any other section chosen for a negative number gets the minus put before it.
TEST_F(NumberRenderTest, SignOfConditionalSections)
{
    // In "[<0]-0.0;0.0" the minus is a literal of the section and the number is written without
    // its sign, so -7.3 shows one minus. "[=-1]" admits just -1, so its text appears with no sign
    // at all. "[>-10]" also admits 5, so the minus has to be added there.
    static const RenderCase cases[] = {
        {L"[<0]-0.0;0.0", -7.3, L"-7.3"},
        {L"[<0]-0.0;0.0", 7.3, L"7.3"},
        {L"[>0]0.0;[<0]-0.0;0", -7.3, L"-7.3"},
        {L"[<=-1]-0.0;0.0", -7.3, L"-7.3"},
        {L"[=-1]\"minus one\";0", -1, L"minus one"},
        {L"0.0;[<0]-0.0", -7.3, L"-7.3"},
        // Conditions that also admit positive numbers keep the minus.
        {L"[<5]0.0;0.0", -7.3, L"-7.3"},
        {L"[<=0]0.0;0.0", -7.3, L"-7.3"},
        {L"[>-10]0.0;0", -7.3, L"-7.3"},
        {L"[>0]0.0;[<>0]0.0;0", -7.3, L"-7.3"},
    };
    ExpectRendered(cases, sizeof cases / sizeof cases[0]);
}

// "[$symbol-locale]" shows the symbol wherever it stands; a bare "[$-locale]"
// shows nothing; the digits of the locale are never placeholders.
TEST_F(NumberRenderTest, LocaleGroups)
{
    // The group is part of the section it stands in: for -66.666 the second section writes its own
    // "-", then the symbol, then 66.67. A colour may stand before the group, and blanks around it
    // are kept, as in "5 " for "0 [$-409]".
    static const RenderCase cases[] = {
        {L"[$$-409]#,##0.00", 2581.4, L"$2,581.40"},
        {L"[$$-409]#,##0.00;-[$$-409]#,##0.00", -66.666, L"-$66.67"},
        {L"[$$-409]#,##0.00;[Red]-[$$-409]#,##0.00", -66.666, L"-$66.67"},
        {L"#,##0.00 [$\u20ac-407]", 1234.5, L"1,234.50 \u20ac"},
        {L"[$\u20ac-407] #,##0.00", 2, L"\u20ac 2.00"},
        {L"[Red][$\u20ac-407]0", 3, L"\u20ac3"},
        {L"[$-409]#,##0.00", 2581.4, L"2,581.40"},
        {L"0 [$-409]", 5, L"5 "},
        {L"[$USD]0", 5, L"USD5"},
        {L"[$-412]0;[$-412]-0", -5, L"-5"},
        {L"[$-409]0.0", 5, L"5.0"},
        {L"0[$", 5, L"5[$"},            // without "]" the characters are literals
        {L"0[$-4;0", 5, L"5[$-4"},      // nor does a "]" beyond the ";" close it
    };
    ExpectRendered(cases, sizeof cases / sizeof cases[0]);
    ASSERT_EQ(1, CreateWorkbook(NULL));
    // 45366 is 15 March 2024. The group at the front must not hide that this is a date code.
    EXPECT_STREQ(L"03/15/24", FormatNumber(45366, L"[$-409]mm/dd/yy", NULL, 0, NULL));
}

// A number after the slash fixes the denominator, and the fraction is rounded to it but not
// reduced: 0.25 with "?/8" is 2/8.
TEST_F(NumberRenderTest, FixedDenominators)
{
    // For 2.3 the remainder gives 0.3 * 8 = 2.4, so 2/8. For 2.99 it gives 7.92, which rounds to
    // 8/8 and carries into the whole number. Without a whole-number part 1.5 becomes 12/8.
    static const RenderCase cases[] = {
        {L"?/8", 0.25, L"2/8"},
        {L"# ?/100", 2.72, L"2 72/100"},
        {L"# ?/8", 2.3, L"2 2/8"},
        {L"# ?\?/16", 0.5, L"  8/16"},
        {L"?/8", 1.5, L"12/8"},
        {L"?/8", 0, L"0/8"},
        {L"# ?/8", 2, L"2    "},        // a blank fraction hides the denominator too
        {L"# ?/8", 2.99, L"3    "},     // rounds up to the next whole number
        {L"# ?/8", -2.3, L"-2 2/8"},
        {L"# ?/10", 0.38, L" 4/10"},    // the "0" of 10 is a digit, not a placeholder
        {L"0/4", 0.5, L"2/4"},
    };
    ExpectRendered(cases, sizeof cases / sizeof cases[0]);
}

// "m" means minutes after an hour or before a seconds token, even with quoted text between, and
// months elsewhere. So "h:m" shows 12:5, while "m" alone shows the month of the same kind of
// value.
TEST_F(NumberRenderTest, DatesAndTimes)
{
    ASSERT_EQ(1, CreateWorkbook(NULL));
    // The day number of 1 January 2000, a Saturday, in the 1900 date system.
    const double jan1st2000 = 36526;
    // The time is rounded at the finest unit before it is split into fields. 0.9999999 of a day is
    // 86399.99 seconds and becomes a full day: "hh:mm:ss" shows 00:00:00, "[h]:mm" shows 24:00,
    // and a code with a date moves on to the next day. Bracketed units count the whole value, so
    // 1.5 days in "[h]" are 36 hours.
    static const RenderCase cases[] = {
        {L"h:mm AM/PM", 0.75, L"6:00 PM"},
        {L"h:mm AM/PM", 0, L"12:00 AM"},
        {L"h:mm AM/PM", 0.5, L"12:00 PM"},
        {L"h:mm am/pm", 0.75, L"6:00 pm"},
        {L"h A/P", 0.75, L"6 P"},
        {L"hh a/p", 0.25, L"06 a"},
        {L"[h]:mm:ss", 1.5, L"36:00:00"},
        {L"[h]", 1000.5, L"24012"},
        {L"[mm]:ss", 1.0 / 24, L"60:00"},
        {L"[m]", 5.0 / 1440, L"5"},
        {L"[ss]", 1.0 / 1440, L"60"},
        {L"[s]", 5.0 / 86400, L"5"},
        {L"mm:ss.0", 61.25 / 86400, L"01:01.3"},
        {L"mm:ss.0", 59.96 / 86400, L"01:00.0"},
        {L"ss.00", 1.5 / 86400, L"01.50"},
        // Fractions of a second after any seconds token, to the thousandth,
        // rounded at the finest digit shown, which carries into the minutes.
        {L"hh:mm:ss.00", 0.5 + 59.5 / 86400, L"12:00:59.50"},
        {L"hh:mm:ss.00", 0.5 + 59.996 / 86400, L"12:01:00.00"},
        {L"hh:mm:ss.00 AM/PM", 0.5 + 59.994 / 86400, L"12:00:59.99 PM"},
        {L"ss.000", 1.23456 / 86400, L"01.235"},
        {L"mm:ss.000", 62.125 / 86400, L"01:02.125"},
        {L"s.00", 1.23456 / 86400, L"1.23"},
        {L"s.0", 3.25 / 86400, L"3.3"},
        {L"[ss].0", 12.5 / 86400, L"12.5"},
        {L"[s].000", 59.9996 / 86400, L"60.000"},
        {L"[h]:mm:ss.0", 1 + 3599.5 / 86400, L"24:59:59.5"},
        {L"hh:mm:ss.000", 0.999999999, L"00:00:00.000"},
        {L"ss.000", 1e12, L"######"},
        {L"mm/dd/yy", jan1st2000, L"01/01/00"},
        {L"m/d/yyyy", jan1st2000, L"1/1/2000"},
        {L"dddd", jan1st2000, L"Saturday"},
        {L"ddd d mmm", jan1st2000, L"Sat 1 Jan"},
        {L"mmmm mmmmm", jan1st2000, L"January J"},
        {L"yyyy-mm-dd", 45366, L"2024-03-15"},
        {L"dd-mmm-yy", 1, L"01-Jan-00"},
        {L"dddd", 1, L"Sunday"},
        {L"yyyy-mm-dd", 60, L"1900-02-29"},
        {L"yyyy-mm-dd", -1, L"-1900-01-01"},
        {L"yyyy-mm-dd hh:mm", 1e12, L"####-##-## ##:##"},
        {L"yyy", jan1st2000, L"00y"},
        {L"h:m", 0.5 + 5.0 / 1440, L"12:5"},
        {L"m:ss", 65.0 / 86400, L"1:05"},
        {L"m", jan1st2000 + 0.5 + 5.0 / 1440, L"1"},
        {L"mm \"min\" ss", 65.0 / 86400, L"01 min 05"},
        {L"hh:mm:ss", 0.9999999, L"00:00:00"},
        {L"h:mm:ss AM/PM", 0.9999999, L"12:00:00 AM"},
        {L"[h]:mm", 0.9999999, L"24:00"},
        {L"yyyy-mm-dd hh:mm", jan1st2000 + 0.9999999, L"2000-01-02 00:00"},
        {L"dddd hh:mm", jan1st2000 + 0.9999999, L"Sunday 00:00"},
        {L"h:mm", 0.75, L"18:00"},
        {L"\"d\" \\h 0", 5, L"d h 5"},
    };
    // The rows also cover the edges of the calendar. Day 60 is 29 February 1900, which the 1900
    // system counts although that year had none. A negative day number is shown as the date of its
    // absolute value with a minus before it, and one far beyond the calendar turns the fields into
    // "#".
    ExpectRendered(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(NumberRenderTest, DatesOfThe1904System)
{
    ASSERT_EQ(1, CreateWorkbook(NULL));
    // The date system belongs to the workbook, so the flag is set on the one just created, before
    // anything is rendered.
    CurrentWorkbook()->dates1904 = 1;
    // Day 0 is 1 January 1904 here. The two systems are 1462 days apart, so 34519 is the same date
    // as 35981 in the 1900 system.
    static const RenderCase cases[] = {
        {L"yyyy-mm-dd", 0, L"1904-01-01"},
        {L"dddd", 0, L"Friday"},
        {L"yyyy-mm-dd", 34519, L"1998-07-05"},
    };
    ExpectRendered(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(NumberRenderTest, RegionalSeparatorsAndNames)
{
    ASSERT_EQ(1, CreateWorkbook(NULL));
    // Codes keep "." and "," as their own signs whatever the locale; the settings replace them in
    // the output. This holds in dates too, so the points of "dd.mm.yy" come out as commas.
    wcscpy(LocaleSettings.decimalSeparator, L",");
    wcscpy(LocaleSettings.thousandsSeparator, L".");
    wcscpy(LocaleSettings.dayNames[5], L"토요일");
    // The "AM/PM" token takes its morning text from this field, so 0.25 with "h AM/PM" shows it
    // after the hour.
    wcscpy(LocaleSettings.amUpper, L"오전");
    static const RenderCase cases[] = {
        {L"0.00", 1.23456, L"1,23"},
        {L"#,##0.00", 1234.5, L"1.234,50"},
        {L"dd.mm.yy", 36526, L"01,01,00"},
        {L"General", 2.5, L"2,5"},
        {L"dddd", 36526, L"토요일"},
        {L"h AM/PM", 0.25, L"6 오전"},
        {L"mm:ss.00", 1.5 / 86400, L"00:01,50"},
    };
    ExpectRendered(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(NumberRenderTest, HugeValuesStayInsideTheBuffer)
{
    // In full, 1e308 needs 309 digits, more than the buffer holds.
    const WCHAR* text = FormatNumber(1e308, L"0", NULL, 0, NULL);
    // The result is cut to the capacity less one, which leaves room for the terminator. The next
    // check shows that the leading digits are the ones kept.
    EXPECT_EQ((size_t)RENDERED_NUMBER_CAPACITY - 1, wcslen(text));
    EXPECT_EQ(0, wcsncmp(text, L"10000000000000000", 17));

    // The same limit for text copied from the code: the 400 literal characters use up the buffer
    // before the digit is reached.
    std::wstring code = L"\"" + std::wstring(400, L'x') + L"\"0";
    EXPECT_EQ((size_t)RENDERED_NUMBER_CAPACITY - 1, wcslen(FormatNumber(5, code.c_str(), NULL, 0, NULL)));

    // This is 2 to the power 63, one more than the largest signed 64-bit integer, so the digits
    // cannot come from a conversion to that type.
    EXPECT_STREQ(L"9223372036854775808", FormatNumber(9223372036854775808.0, L"0", NULL, 0, NULL));
    EXPECT_STREQ(L"#NUM!", FormatNumber(INFINITY, L"0", NULL, 0, NULL));
}

// A memory surface with a real font; widths are measured here, never assumed.
class NumberFittingTest : public NumberRenderTest {
protected:
    // The handles start as NULL because TearDown also runs when an assertion stops SetUp halfway,
    // and it must know what was created.
    HDC dc = NULL;
    HFONT font = NULL;
    HGDIOBJ previous = NULL;
    void SetUp() override
    {
        NumberRenderTest::SetUp();
        dc = CreateCompatibleDC(NULL);
        ASSERT_NE(nullptr, dc);
        // A negative height asks for the character height in pixels rather than the height of the
        // whole cell.
        font = CreateFontW(-13, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
        ASSERT_NE(nullptr, font);
        // The earlier font is kept because it has to go back into the context before the new one
        // can be deleted.
        previous = SelectObject(dc, font);
    }
    void TearDown() override
    {
        if (dc) {
            // The order matters: a font that is still selected into a device context must not be
            // deleted.
            SelectObject(dc, previous);
            DeleteDC(dc);
        }
        if (font) DeleteObject(font);
        NumberRenderTest::TearDown();
    }
    // Uses the font selected at the moment of the call, so a result holds only while that font
    // stays selected.
    int Measure(const wchar_t* text)
    {
        SIZE size = {0, 0};
        GetTextExtentPoint32W(dc, text, (int)wcslen(text), &size);
        return size.cx;
    }
};

// General gives up decimals until the text fits, but not digits of the whole number: 1234.56789 in
// the width of "12" still shows 1235. In exponent form the shortest result is one digit with its
// exponent. A code with fixed decimals such as "0.000" is not shortened.
TEST_F(NumberFittingTest, GeneralNumbersShortenToTheWidth)
{
    static const struct {
        const wchar_t* code;
        double value;
        const wchar_t* widthOf;     // the width is that of this text
        const wchar_t* expected;
    } cases[] = {
        {L"General", 1234.56789, L"1234.568", L"1234.568"},
        {L"General", 1234.56789, L"1234.56789", L"1234.56789"},
        {L"General", 1234.56789, L"12", L"1235"},
        {L"General", 0.123456789, L"0.123", L"0.123"},     // no rounding of a rounded value
        {L"General", 0.12345, L"0.12", L"0.12"},
        {L"General", 1.23456789012e20, L"1.235E+020", L"1.235E+020"},
        {L"General", 1.23456789012e20, L"1", L"1E+020"},
        {L"0.000", 1234.56789, L"1", L"1234.568"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value << " width of " << std::wstring(c.widthOf));
        EXPECT_STREQ(c.expected, FormatNumber(c.value, c.code, dc, Measure(c.widthOf), NULL));
    }
    // What the code writes before General takes its share of the width.
    EXPECT_STREQ(L"ab1234.6", FormatNumber(1234.56789, L"\"ab\"General", dc, Measure(L"ab") + Measure(L"1234.6"), NULL));
}

TEST_F(NumberFittingTest, FillRepeatsIntoTheRoomLeft)
{
    int five = Measure(L"5");
    int dash = Measure(L"-");
    // The widths below are counted in dashes, so a font that gave the dash no width would make the
    // cases meaningless.
    ASSERT_GT(dash, 0);
    static const struct {
        const wchar_t* code;
        int dashes;             // room for this many dashes beside "5", plus half of one
        const wchar_t* expected;
    } cases[] = {
        {L"0*-", 3, L"5---"},
        {L"*-0", 3, L"---5"},
        {L"0*-", 0, L"5"},
        {L"0*-", -1, L"5"},     // already wider than the width
        {L"0*", 3, L"5"},       // a "*" without its character fills nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.code) << " with room for " << c.dashes);
        // The extra half dash keeps the count clear of a pixel more or less: room for three and a
        // half dashes must give three.
        int width = five + c.dashes * dash + dash / 2;
        // For -1 the formula is replaced by a width one pixel narrower than the digit itself, so
        // no room is left at all.
        if (c.dashes < 0) width = five - 1;
        EXPECT_STREQ(c.expected, FormatNumber(5, c.code, dc, width, NULL));
    }
    // The buffer bounds a fill into a very wide cell.
    EXPECT_EQ((size_t)RENDERED_NUMBER_CAPACITY - 1, wcslen(FormatNumber(5, L"0*-", dc, 1000000, NULL)));
}

// Such a character never uses up the room left, so a fill that repeats it until the width is
// reached would not end, and a division by its width would fail.
TEST_F(NumberFittingTest, FillCharacterOfNoWidthFillsNothing)
{
    // A character that some font draws with no advance, searched for rather than
    // assumed: zero-width characters and the narrowest glyphs of tiny fonts.
    static const wchar_t candidates[] = {0x200B, 0xFEFF, 0x200D, 0x0300, 0x00AD, L'\'', L'.', L'|', L' '};
    static const int heights[] = {-13, -2, -1};
    wchar_t zeroWidth = 0;
    HFONT found = NULL;
    for (int height : heights) {
        HFONT tiny = CreateFontW(height, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
        SelectObject(dc, tiny);
        for (wchar_t c : candidates) {
            wchar_t text[2] = {c, 0};
            if (Measure(text) == 0) {
                zeroWidth = c;
                break;
            }
        }
        // The usual font goes back in first, so that the tiny one can be deleted when no candidate
        // matched. The font that did match is kept in found for the rendering below.
        SelectObject(dc, font);
        if (zeroWidth) {
            found = tiny;
            break;
        }
        DeleteObject(tiny);
    }
    // Nothing is left to free here: without a match the loop has deleted its fonts and the usual
    // one is selected again.
    if (!zeroWidth) GTEST_SKIP() << "no font here draws a character without width";
    SelectObject(dc, found);
    wchar_t code[4] = {L'0', L'*', zeroWidth, 0};
    EXPECT_STREQ(L"5", FormatNumber(5, code, dc, 200, NULL));
    // Deselects the found font before it is deleted and leaves the context as TearDown expects it.
    SelectObject(dc, font);
    DeleteObject(found);
}

TEST_F(NumberFittingTest, FuzzedCodesAndValuesRenderSafely)
{
    ASSERT_EQ(1, CreateWorkbook(NULL));
    GuardedText guard;
    ASSERT_TRUE(guard.ready());
    // The fixed seed makes a failing round come up again on the next run of the same build.
    std::mt19937 random(20240601);
    // Characters with a meaning in number codes, so that edits tend to open quotes, groups,
    // escapes or exponents rather than add plain text.
    static const wchar_t pieces[] = L"0#?.,;%Ee+-/\\\"_*[]<>=hHmMsSdDyYAMP/@ General";
    // Edge values: both zeros, the smallest subnormal and a normal number at the lower limit, the
    // largest double, 2 to the power 31, a number just below 2 to the power 63, and a time that
    // rounds up to a full day.
    const double special[] = {0.0,  -0.0,      4.9406564584124654e-324, -2.2250738585072014e-308,
                              1e308, -1e308,   -1.0,  -36526.75, 0.9999999, 1e15, 2147483648.0,
                              9.2e18, 1e-5,    0.5, 1.7976931348623157e308, 1.5e25};
    std::uniform_int_distribution<int> pick(0, 1 << 30);
    for (int round = 0; round < 4000; round++) {
        std::wstring code = BuiltinNumberFormats[pick(random) % BUILTIN_FORMAT_COUNT].code;
        // Up to five edits; with none the built-in code is rendered as it stands.
        int edits = pick(random) % 6;
        for (int e = 0; e < edits; e++) {
            // The position may equal the length, which inserts at the end. The code may be empty
            // after earlier edits.
            size_t at = code.empty() ? 0 : pick(random) % (code.size() + 1);
            switch (pick(random) % 4) {
            // The -1 leaves out the terminator of the literal, which would otherwise put a null
            // character inside the code.
            case 0: code.insert(at, 1, pieces[pick(random) % (sizeof pieces / sizeof pieces[0] - 1)]); break;
            case 1: if (at < code.size()) code.erase(at, 1); break;
            // Cutting the code can leave a quote, a bracket or an escape open at its very end.
            case 2: code.resize(at); break;
            // Inserting a whole built-in code can bring a code to more than four sections.
            default: code.insert(at, BuiltinNumberFormats[pick(random) % BUILTIN_FORMAT_COUNT].code); break;
            }
        }
        // About one round in three takes an edge value. The others scale a number between -2^29
        // and 2^29 by a power of two from -60 to 59, which spreads them over many magnitudes.
        double value = (pick(random) % 3 == 0) ? special[pick(random) % (sizeof special / sizeof special[0])]
                                                : ldexp((double)pick(random) - (1 << 29), pick(random) % 120 - 60);
        SCOPED_TRACE(testing::Message() << "round " << round << " value " << value);
        const WCHAR* placed = guard.Place(code);
        // Odd rounds pass the device context and so run the measuring, shortening and filling;
        // even rounds go without it.
        const WCHAR* text = FormatNumber(value, placed, (round & 1) ? dc : NULL, 120, NULL);
        ASSERT_LT(wcslen(text), (size_t)RENDERED_NUMBER_CAPACITY);
        // A code without letters of its own (but the exponent's) shows none
        // either, such as the inf or nan of a conversion gone wrong.
        int codeLetters = 0;
        // E and e are left out because a number in exponent form may show one even when the code
        // has no letters. "#NUM!" has letters of its own and is excepted below.
        for (WCHAR c : code) codeLetters |= iswalpha(c) && c != L'E' && c != L'e';
        if (!codeLetters && wcscmp(text, L"#NUM!") != 0) {
            for (const WCHAR* c = text; *c; c++) ASSERT_FALSE(iswalpha(*c) && *c != L'E' && *c != L'e') << text;
        }
        FormatSection sections[4];
        ParseFormatSections(placed, sections);
        // Sections are freed in each round, whatever the edited code made of them.
        FreeFormatSections(sections);
        for (int index = 0; index < 4; index++) {
            int start = 0, end = 0;
            uint8_t colour = 0;
            // The bounds are checked only for a section that was found. They are offsets into the
            // code, and end may equal its length.
            if (LocateFormatSection(placed, index, &start, &end, &colour)) {
                ASSERT_TRUE(start >= 0 && start <= end && end <= (int)code.size());
            }
        }

        // The buffer has exactly the capacity that was announced for this text and code, so the
        // two functions have to agree for edited codes as well.
        std::vector<WCHAR> out(TextSectionCapacity(L"abc", placed));
        ApplyTextSection(L"abc", placed, out.data());
        // Strictly less, because the terminator must fit into the announced capacity too.
        ASSERT_LT(wcslen(out.data()), out.size());
        // The result is ignored: NULL is a valid answer for a code that grows too long, and the
        // call is here to run the parser over broken codes.
        DelocaliseFormatCode(placed);
    }
}

}  // namespace
