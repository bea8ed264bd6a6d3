// Regional settings: reading the system's values, and the tokens, patterns and
// format codes derived from injected raw values.
#include "tests/common/test_support.h"

#include <string.h>

namespace {

// Derived regional strings are compared with fixed expectations after raw locale fields have been
// injected, and the machine's own settings are checked for shape only. Set-up puts a known test
// locale over the base state, and the tests share the global LocaleSettings record. A table row
// injects its raw fields with SET_LOCALE first and then reads the derived strings, because several
// of them combine more than one field. Two tests bypass the record and call a helper with their
// own buffers.
class RegionalSettingsTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        SetTestLocale(TEST_LOCALE_POINT);
    }
};

// The first non-blank character of a locale item as the system reports it in full.
std::wstring FirstCharacterOfItem(LCTYPE item)
{
    char narrow[64] = "";
    GetLocaleInfoA(LOCALE_USER_DEFAULT, item, narrow, sizeof narrow);
    WCHAR wide[64] = L"";
    // The length -1 converts the terminating null too, and 64 bytes cannot give more than 64 wide
    // characters, so the loop below ends at a null.
    MultiByteToWideChar(CP_ACP, 0, narrow, -1, wide, 64);
    for (WCHAR* p = wide; *p; p++) {
        // Only the plain space is skipped: ". " gives ".", while a no-break space used as
        // thousands separator counts as a character.
        if (*p != L' ') return std::wstring(1, *p);
    }
    // An empty or all-blank item ends here, and the empty result cannot equal a one-character
    // separator.
    return L"";
}

TEST_F(RegionalSettingsTest, SystemValuesReadWithOneCharacterSeparators)
{
    // This replaces the injected test locale with the machine's values, so the checks below can
    // only state relations that hold on different machines.
    ReadLocaleSettings();
    const LocaleSettingsRecord& s = LocaleSettings;
    static const struct {
        const WCHAR* separator;
        LCTYPE item;
    } separators[] = {
        {s.dateSeparator, LOCALE_SDATE},
        {s.timeSeparator, LOCALE_STIME},
        {s.decimalSeparator, LOCALE_SDECIMAL},
        {s.thousandsSeparator, LOCALE_STHOUSAND},
        {s.listSeparator, LOCALE_SLIST},
    };
    for (const auto& row : separators) {
        SCOPED_TRACE(row.item);
        // The length is checked first and fatally, since the comparison below is about a single
        // character.
        ASSERT_EQ(1u, wcslen(row.separator));
        // A separator longer than its buffer (the Korean date separator ". ")
        // keeps its first character, so dates still read and print with one.
        EXPECT_EQ(FirstCharacterOfItem(row.item), std::wstring(row.separator));
    }
    EXPECT_GT(wcslen(s.am), 0u);
    EXPECT_GT(wcslen(s.pm), 0u);
    for (int i = 0; i < 12; i++) EXPECT_GT(wcslen(s.monthNames[i]), 0u) << i;
    EXPECT_GT(wcslen(s.shortDateCode), 0u);
    // The pattern puts a backslash before the separator, so a substring search finds it in any
    // date order.
    EXPECT_NE(nullptr, wcsstr(s.dateEntryPattern, s.dateSeparator));
    // Index 3 has decimals and the red section, index 0 neither. For "$" in mode 0 that is 28
    // characters against 17.
    EXPECT_GT(wcslen(s.currencyCodes[3]), wcslen(s.currencyCodes[0]));
}

TEST_F(RegionalSettingsTest, GetLocaleInfoWideRefusesTextsLongerThanTheCapacity)
{
    // The buffer is filled with "stale" before the failing calls, which shows that a failure
    // empties it instead of leaving the old text.
    WCHAR out[16];
    // Every month name needs more than two bytes in any code page.
    wcscpy(out, L"stale");
    EXPECT_EQ(0, GetLocaleInfoWide(LOCALE_USER_DEFAULT, LOCALE_SMONTHNAME1, out, 2));
    EXPECT_STREQ(L"", out);
    wcscpy(out, L"stale");
    // Sixteen characters would be ample here, so the zero comes from the item number and not from
    // the capacity.
    EXPECT_EQ(0, GetLocaleInfoWide(LOCALE_USER_DEFAULT, 0x7FFF, out, 16));
    EXPECT_STREQ(L"", out);

    char narrow[16];
    // The count includes the terminating null, so ":" gives 2, and the wide call is expected to
    // return the same number.
    int n = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIME, narrow, sizeof narrow);
    ASSERT_GT(n, 0);
    WCHAR expected[16];
    MultiByteToWideChar(CP_ACP, 0, narrow, -1, expected, 16);
    EXPECT_EQ(n, GetLocaleInfoWide(LOCALE_USER_DEFAULT, LOCALE_STIME, out, 16));
    EXPECT_STREQ(expected, out);
}

TEST_F(RegionalSettingsTest, AmPmTokensFoldOnlyAsciiLetters)
{
    // In the second row "a.m" becomes "A.M" with its dot kept, and the one-letter tokens take the
    // first character of each text, giving "A/P". Both Korean texts begin with the same character,
    // so their short token repeats it, and folding changes nothing.
    static const struct {
        const wchar_t* am;
        const wchar_t* pm;
        const wchar_t* ampmUpper;
        const wchar_t* ampmLower;
        const wchar_t* apUpper;
        const wchar_t* apLower;
        const wchar_t* amLower;
        const wchar_t* pmUpper;
        const wchar_t* amLetterUpper;
        const wchar_t* pmLetterLower;
    } cases[] = {
        {L"AM", L"PM", L"AM/PM", L"am/pm", L"A/P", L"a/p", L"am", L"PM", L"A", L"p"},
        {L"a.m", L"Pm", L"A.M/PM", L"a.m/pm", L"A/P", L"a/p", L"a.m", L"PM", L"A", L"p"},
        {L"오전", L"오후", L"오전/오후", L"오전/오후", L"오/오", L"오/오", L"오전", L"오후", L"오", L"오"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.am));
        // Both texts go in before the first check because the joined tokens are built from the
        // pair.
        SET_LOCALE(am, c.am);
        SET_LOCALE(pm, c.pm);
        EXPECT_STREQ(c.ampmUpper, LocaleSettings.ampmUpper);
        EXPECT_STREQ(c.ampmLower, LocaleSettings.ampmLower);
        EXPECT_STREQ(c.apUpper, LocaleSettings.apUpper);
        EXPECT_STREQ(c.apLower, LocaleSettings.apLower);
        EXPECT_STREQ(c.amLower, LocaleSettings.amLower);
        EXPECT_STREQ(c.pmUpper, LocaleSettings.pmUpper);
        EXPECT_STREQ(c.amLetterUpper, LocaleSettings.amLetterUpper);
        EXPECT_STREQ(c.pmLetterLower, LocaleSettings.pmLetterLower);
    }
}

TEST_F(RegionalSettingsTest, EntryPatternsFollowTheDateOrder)
{
    // Order "0" puts the month first, "1" the day and "2" the year; an empty order gives the year
    // first as well. The date separator is escaped with a backslash, the time separator is not.
    static const struct {
        const wchar_t* order;
        const wchar_t* dateSeparator;
        const wchar_t* timeSeparator;
        const wchar_t* datePattern;
        const wchar_t* dateTimePattern;
    } cases[] = {
        {L"0", L"/", L":", L"mm\\/dd\\/yyyy", L"mm\\/dd\\/yyyy hh:mm:ss"},
        {L"1", L".", L":", L"dd\\.mm\\.yyyy", L"dd\\.mm\\.yyyy hh:mm:ss"},
        {L"2", L"/", L".", L"yyyy\\/mm\\/dd", L"yyyy\\/mm\\/dd hh.mm.ss"},
        {L"", L"-", L":", L"yyyy\\-mm\\-dd", L"yyyy\\-mm\\-dd hh:mm:ss"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "order '" << std::wstring(c.order) << "'");
        // The combined pattern depends on all three fields. A check made between these lines would
        // still see a separator of the row before.
        SET_LOCALE(dateOrder, c.order);
        SET_LOCALE(dateSeparator, c.dateSeparator);
        SET_LOCALE(timeSeparator, c.timeSeparator);
        EXPECT_STREQ(c.datePattern, LocaleSettings.dateEntryPattern);
        EXPECT_STREQ(c.dateTimePattern, LocaleSettings.dateTimeEntryPattern);
    }
}

TEST_F(RegionalSettingsTest, DateAndTimeFormatCodes)
{
    // The picture's letters become lower case and its punctuation and spaces each get a backslash,
    // so "M/d/yyyy" becomes "m\/d\/yyyy". Only "1" asks for two-digit hours; "0" and an empty text
    // give "h". An empty picture still leaves the space before the time.
    static const struct {
        const wchar_t* picture;
        const wchar_t* leadingZero;
        const wchar_t* shortDate;
        const wchar_t* dateTime;
    } cases[] = {
        {L"yyyy-MM-dd", L"0", L"yyyy\\-mm\\-dd", L"yyyy\\-mm\\-dd h:mm"},
        {L"M/d/yyyy", L"1", L"m\\/d\\/yyyy", L"m\\/d\\/yyyy hh:mm"},
        {L"yyyy. M. d.", L"0", L"yyyy\\.\\ m\\.\\ d\\.", L"yyyy\\.\\ m\\.\\ d\\. h:mm"},
        {L"gg yy/MM/DD", L"", L"gg\\ yy\\/mm\\/dd", L"gg\\ yy\\/mm\\/dd h:mm"},
        {L"", L"1", L"", L" hh:mm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.picture));
        SET_LOCALE(shortDatePicture, c.picture);
        SET_LOCALE(leadingZeroHours, c.leadingZero);
        EXPECT_STREQ(c.shortDate, LocaleSettings.shortDateCode);
        EXPECT_STREQ(c.dateTime, LocaleSettings.dateTimeCode);
    }
    // A picture that fills its whole buffer is converted to its last character.
    SET_LOCALE(shortDatePicture, L"dddd, MMMM yyyy");
    // The picture's 15 characters grow to 18, one backslash each for the comma and the two spaces.
    EXPECT_STREQ(L"dddd\\,\\ mmmm\\ yyyy", LocaleSettings.shortDateCode);
}

TEST_F(RegionalSettingsTest, CurrencyAndAccountingCodes)
{
    // In both arrays the index is twice the decimals choice plus the second choice, which is red
    // for currency and the symbol for accounting. A positive section ends in "_)" or "_-" where
    // the negative one closes with that character, so the digits line up.
    static const struct {
        const wchar_t* symbol;
        const wchar_t* mode;
        const wchar_t* currency[4];     // plain, red, decimals, decimals and red
        const wchar_t* accounting[4];   // no symbol, symbol, decimals no symbol, decimals symbol
    } cases[] = {
        {L"$", L"0",
         {L"$#,##0_);($#,##0)", L"$#,##0_);[Red]($#,##0)", L"$#,##0.00_);($#,##0.00)",
          L"$#,##0.00_);[Red]($#,##0.00)"},
         {L"_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)", L"_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)",
          L"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)",
          L"_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)"}},
        {L"€", L"8",
         {L"#,##0 \"€\";-#,##0 \"€\"", L"#,##0 \"€\";[Red]-#,##0 \"€\"", L"#,##0.00 \"€\";-#,##0.00 \"€\"",
          L"#,##0.00 \"€\";[Red]-#,##0.00 \"€\""},
         {L"_(* #,##0 ;_(* -#,##0 ;_(* \"-\" ;_(@", L"_(* #,##0 \"€\";_(* -#,##0 \"€\";_(* \"-\" \"€\";_(@",
          L"_(* #,##0.00 ;_(* -#,##0.00 ;_(* \"-\"?? ;_(@",
          L"_(* #,##0.00 \"€\";_(* -#,##0.00 \"€\";_(* \"-\"?? \"€\";_(@"}},
        // Two-digit modes, and a one-character symbol other than "$" quoted.
        {L"\\", L"15",
         {L"#,##0 \"\\\"_);(#,##0 \"\\\")", L"#,##0 \"\\\"_);[Red](#,##0 \"\\\")",
          L"#,##0.00 \"\\\"_);(#,##0.00 \"\\\")", L"#,##0.00 \"\\\"_);[Red](#,##0.00 \"\\\")"},
         {L"_(* #,##0 _);_(* (#,##0 );_(* \"-\" _);_(@_)", L"_(* #,##0 \"\\\"_);_(* (#,##0 \"\\\");_(* \"-\" \"\\\"_);_(@_)",
          L"_(* #,##0.00 _);_(* (#,##0.00 );_(* \"-\"?? _);_(@_)",
          L"_(* #,##0.00 \"\\\"_);_(* (#,##0.00 \"\\\");_(* \"-\"?? \"\\\"_);_(@_)"}},
        {L"kr", L"3",
         {L"\"kr\"#,##0_-;\"kr\"#,##0-", L"\"kr\"#,##0_-;[Red]\"kr\"#,##0-", L"\"kr\"#,##0.00_-;\"kr\"#,##0.00-",
          L"\"kr\"#,##0.00_-;[Red]\"kr\"#,##0.00-"},
         {L"_(* #,##0_-;_(* #,##0-;_(* \"-\"_-;_(@_-", L"_(\"kr\"* #,##0_-;_(\"kr\"* #,##0-;_(\"kr\"* \"-\"_-;_(@_-",
          L"_(* #,##0.00_-;_(* #,##0.00-;_(* \"-\"??_-;_(@_-",
          L"_(\"kr\"* #,##0.00_-;_(\"kr\"* #,##0.00-;_(\"kr\"* \"-\"??_-;_(@_-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << std::wstring(c.mode));
        SET_LOCALE(currencySymbol, c.symbol);
        SET_LOCALE(negativeCurrencyMode, c.mode);
        for (int i = 0; i < 4; i++) {
            EXPECT_STREQ(c.currency[i], LocaleSettings.currencyCodes[i]) << i;
            EXPECT_STREQ(c.accounting[i], LocaleSettings.accountingCodes[i]) << i;
        }
    }
}

TEST_F(RegionalSettingsTest, UnknownCurrencyModesFallBackToModeZero)
{
    // 16 is one above the highest mode used in the test before. "1x" must be refused whole, as
    // reading just its leading digit would select mode 1.
    for (const wchar_t* mode : {L"16", L"99", L"", L"x", L"1x"}) {
        SCOPED_TRACE(testing::Message() << '"' << std::wstring(mode) << '"');
        SET_LOCALE(negativeCurrencyMode, mode);
        EXPECT_STREQ(L"$#,##0_);($#,##0)", LocaleSettings.currencyCodes[0]);
    }
}

TEST_F(RegionalSettingsTest, ExpandCurrencyPatternStaysInsideItsBuffer)
{
    WCHAR out[12];
    wmemset(out, L'#', 12);
    // A capacity of 8 leaves room for seven characters and the null, so the text stops after the
    // decimal point. The buffer itself is returned, which lets the call stand inside an
    // expression.
    EXPECT_EQ(out, ExpandCurrencyPattern(out, 8, L"$#,##0_);($#,##0)", CURRENCY_DECIMALS, CURRENCY_RED,
                                         CURRENCY_WITH_SYMBOL));
    EXPECT_STREQ(L"$#,##0.", out);
    // The first element past the stated capacity still holds its filler.
    EXPECT_EQ(L'#', out[8]);
    EXPECT_STREQ(L"", ExpandCurrencyPattern(out, 12, L"", CURRENCY_DECIMALS, CURRENCY_RED, CURRENCY_WITH_SYMBOL));
}

}  // namespace
