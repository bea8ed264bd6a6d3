// Wildcards, weekday arithmetic, filter state and sheet extents.
#include "tests/common/test_support.h"

#include <string>

namespace {

class FormulaUtilitiesTest : public ModelTest {};

TEST_F(FormulaUtilitiesTest, WildcardMatch)
{
    static const struct {
        const wchar_t* pattern;
        const wchar_t* text;
        WildcardCase sensitivity;
        int expected;
    } cases[] = {
        {L"a*c", L"abc", WILDCARD_IGNORE_CASE, 1},
        {L"a*c", L"ac", WILDCARD_IGNORE_CASE, 1},
        {L"a*c", L"aXYc", WILDCARD_IGNORE_CASE, 1},
        {L"a*c", L"abcd", WILDCARD_IGNORE_CASE, 0},
        {L"a?c", L"ac", WILDCARD_IGNORE_CASE, 0},
        {L"a?c", L"abc", WILDCARD_IGNORE_CASE, 1},
        {L"~*", L"*", WILDCARD_IGNORE_CASE, 1},
        {L"~*", L"a", WILDCARD_IGNORE_CASE, 0},
        {L"~?x", L"?x", WILDCARD_IGNORE_CASE, 1},
        {L"~~", L"~", WILDCARD_IGNORE_CASE, 1},
        {L"~a", L"~a", WILDCARD_IGNORE_CASE, 1},  // a tilde before an ordinary character is itself
        {L"ab*", L"ABC", WILDCARD_IGNORE_CASE, 1},
        {L"ab*", L"ABC", WILDCARD_CASE_SENSITIVE, 0},
        {L"abc", L"abcd", WILDCARD_IGNORE_CASE, 0},  // no wildcards: the whole text
        {L"abc", L"ABC", WILDCARD_IGNORE_CASE, 1},
        {L"abc", L"ABC", WILDCARD_CASE_SENSITIVE, 0},
        {L"", L"", WILDCARD_IGNORE_CASE, 1},
        {L"", L"a", WILDCARD_IGNORE_CASE, 0},
        {L"*", L"", WILDCARD_IGNORE_CASE, 1},
        {L"?", L"", WILDCARD_IGNORE_CASE, 0},
        {L"*b*", L"aaa", WILDCARD_IGNORE_CASE, 0},
        {L"\u00C4*", L"\u00E4x", WILDCARD_IGNORE_CASE, 0},  // folding is ASCII only
        {L"*a*b", L"xaybzb", WILDCARD_IGNORE_CASE, 1},
        {L"*a*b", L"xaybzc", WILDCARD_IGNORE_CASE, 0},
        {L"a*~*", L"ab*", WILDCARD_IGNORE_CASE, 1},
        {L"a*~*", L"ab", WILDCARD_IGNORE_CASE, 0},
        {L"*?", L"", WILDCARD_IGNORE_CASE, 0},
        {L"**a", L"ba", WILDCARD_IGNORE_CASE, 1},
        {L"a*", L"a", WILDCARD_IGNORE_CASE, 1},
        {L"*~", L"x~", WILDCARD_IGNORE_CASE, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pattern << " ~ " << c.text);
        EXPECT_EQ(c.expected, WildcardMatch(c.pattern, c.text, c.sensitivity));
    }
}

TEST_F(FormulaUtilitiesTest, AddWeekdays)
{
    const int32_t friday = 36532;  // 7 January 2000
    const int32_t saturday = friday + 1;
    static const struct {
        int32_t serial, count, expected;
    } cases[] = {
        {friday, 1, friday + 3},      // Monday 10 January
        {friday, -5, friday - 7},     // Friday 31 December 1999
        {friday, 0, friday},
        {saturday, 0, saturday},      // a Saturday stays a Saturday
        {saturday, 1, saturday + 2},  // the following Monday
        {saturday, -1, saturday - 1}, // the preceding Friday
        {friday - 4, 4, friday},      // Monday + 4 is Friday
        {friday - 4, 5, friday + 3},  // Monday + 5 is next Monday
        {friday, 10, friday + 14},
        {friday + 3, -1, friday},     // Monday - 1 is Friday
        {friday + 2, 1, friday + 3},  // Sunday + 1 is Monday
        {friday + 2, -1, friday},     // Sunday - 1 is Friday
        {friday, 6, friday + 10},
        {friday - 2, -3, friday - 7}, // Wednesday - 3 is the previous Friday
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.serial << " + " << c.count);
        EXPECT_EQ(c.expected, AddWeekdays(c.serial, c.count));
    }
}

TEST_F(FormulaUtilitiesTest, AreWideStringsEqual)
{
    EXPECT_EQ(1, AreWideStringsEqual(NULL, NULL));
    EXPECT_EQ(0, AreWideStringsEqual(L"", NULL));
    EXPECT_EQ(0, AreWideStringsEqual(NULL, L""));
    EXPECT_EQ(1, AreWideStringsEqual(L"", L""));
    EXPECT_EQ(0, AreWideStringsEqual(L"a", L"A"));
}

TEST_F(FormulaUtilitiesTest, FilterStateAndExtents)
{
    ASSERT_EQ(1, CreateWorkbook(NULL));
    ASSERT_EQ(1, InsertSheet(1, NULL, SK_CHART, SHEET_NO_UNDO));
    Workbook* book = CurrentWorkbook();
    GridBody* grid = &book->sheets[0]->grid;
    EXPECT_EQ(0, SheetHasActiveFilter(0));
    EXPECT_EQ(0, SheetHasActiveFilter(1));
    EXPECT_EQ(0, SheetHasActiveFilter(7));
    grid->filterFlags = 2;
    EXPECT_EQ(1, SheetHasActiveFilter(0));
    FilterCriterion criteria[2] = {};
    grid->filterFlags = 1;
    grid->filterRange = {0, 0, 9, 1};
    grid->filterCriteria = criteria;
    EXPECT_EQ(0, SheetHasActiveFilter(0));  // arrows shown but nothing chosen
    criteria[1].conditions[0].type = 1;
    EXPECT_EQ(1, SheetHasActiveFilter(0));
    criteria[1].conditions[0].type = 0;
    criteria[0].top10 = 1;
    EXPECT_EQ(1, SheetHasActiveFilter(0));
    grid->filterCriteria = NULL;
    grid->filterFlags = 0;

    EXPECT_EQ(0, LastUsedRow(0));
    CellRange merged[1] = {{5, 0, 12, 2}};
    grid->merged = merged;
    grid->mergedCount = 1;
    EXPECT_EQ(12, LastUsedRow(0));
    SheetRange whole = {0, {0, 0, 65535, 0}};
    EXPECT_EQ(12, ClampRangeToUsedRows(&whole));
    EXPECT_EQ(12, whole.range.lastRow);
    SheetRange shorter = {0, {0, 0, 3, 0}};
    ClampRangeToUsedRows(&shorter);
    EXPECT_EQ(3, shorter.range.lastRow);
    grid->merged = NULL;
    grid->mergedCount = 0;
}

TEST_F(FormulaUtilitiesTest, ClassifyNumberFormat)
{
    SetTestLocale(TEST_LOCALE_POINT);
    ASSERT_EQ(1, CreateWorkbook(NULL));
    Workbook* book = CurrentWorkbook();
    // A code given here is added to the table (or found there) and its id used;
    // otherwise the id is used as it stands.
    static const struct {
        int id;
        const wchar_t* code;
        int category;
        int detail;
        const wchar_t* display;  // what a custom code shows
    } cases[] = {
        {0, NULL, NFC_GENERAL, 0, L""},
        {2, NULL, NFC_NUMBER, 2, L""},
        {38, NULL, NFC_NUMBER, 0, L""},
        {7, NULL, NFC_CURRENCY, 2, L""},  // by its id, whatever regional code it holds
        {10, NULL, NFC_PERCENT, 2, L""},
        {11, NULL, NFC_SCIENTIFIC, 2, L""},
        {48, NULL, NFC_SCIENTIFIC, 1, L""},
        {13, NULL, NFC_FRACTION, 2, L""},
        {14, NULL, NFC_DATE, 0, L""},
        {22, NULL, NFC_DATE, 0, L""},
        {19, NULL, NFC_TIME, 19, L""},
        {46, NULL, NFC_TIME, 46, L""},
        {43, NULL, NFC_ACCOUNTING, 2, L""},
        {49, NULL, NFC_TEXT, 0, L""},
        {0, L"0.000", NFC_NUMBER, 3, L""},
        {0, L"0.0%", NFC_PERCENT, 1, L""},
        {0, L"# ?\?\?/?\?\?", NFC_FRACTION, 3, L""},
        {0, L"# ?\?/?", NFC_CUSTOM, 0, L"# ?\?/?"},
        {0, L"0.0E+00", NFC_SCIENTIFIC, 1, L""},
        {0, L"0.0E+0", NFC_CUSTOM, 0, L"0.0E+0"},
        {0, L"0.0#", NFC_CUSTOM, 0, L"0.0#"},
        {0, L"0.", NFC_CUSTOM, 0, L"0."},
        {0, L"$#,##0.000", NFC_CURRENCY, 3, L""},
        {0, L"\"$\"#,##0.0", NFC_CURRENCY, 1, L""},  // the quoted symbol the automatic formats write
        {0, L"$* #,##0.00", NFC_ACCOUNTING, 2, L""},
        {0, L"$#,##0.", NFC_CUSTOM, 0, L"$#,##0."},
        {0, L"#,##0.0", NFC_CUSTOM, 0, L"#,##0.0"},
        {0, L"hh:mm:ss", NFC_TIME, 0, L""},
        {0, L"HH:MM:SS", NFC_TIME, 0, L""},
        {0, L"hh:mm", NFC_CUSTOM, 0, L"hh:mm"},
        {0, L"hh:mm:ss.0", NFC_CUSTOM, 0, L"hh:mm:ss.0"},
        {0, L"yyyy-mm-dd", NFC_CUSTOM, 0, L"yyyy-mm-dd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << (c.code ? c.code : L""));
        XfRecord record = book->xfs[15];
        record.numberFormat = (uint16_t)(c.code ? FindOrAddNumberFormat(c.code) : c.id);
        uint16_t xf;
        ASSERT_EQ(1, FindOrAddXf(&record, &xf));
        int category = -1, detail = -1;
        WCHAR display[FORMAT_CODE_CAPACITY] = L"left over";
        ClassifyNumberFormat(OpenWorkbooks.current, xf, &category, &detail, display);
        EXPECT_EQ(c.category, category);
        EXPECT_EQ(c.detail, detail);
        EXPECT_STREQ(c.display, display);
    }

    // The regional short date, and formats that do not exist.
    XfRecord record = book->xfs[15];
    record.numberFormat = (uint16_t)FindOrAddNumberFormat(LocaleSettings.shortDateCode);
    uint16_t xf;
    ASSERT_EQ(1, FindOrAddXf(&record, &xf));
    int category = -1, detail = -1;
    ClassifyNumberFormat(OpenWorkbooks.current, xf, &category, &detail, NULL);
    EXPECT_EQ(NFC_DATE, category);
    ClassifyNumberFormat(OpenWorkbooks.current, book->xfCount, &category, &detail, NULL);
    EXPECT_EQ(NFC_GENERAL, category);
    ClassifyNumberFormat(OpenWorkbooks.count, 15, &category, &detail, NULL);
    EXPECT_EQ(NFC_GENERAL, category);
}

// Patterns with many stars are decided, match or no match. The sizes are
// chosen so that a matcher that backtracks over every way of placing the
// stars (about 4000^20 of them) would never finish; the time of the linear
// one is measured by bench/function_benchmark.
TEST_F(FormulaUtilitiesTest, WildcardMatchDecidesPatternsWithManyStars)
{
    std::wstring pattern, text(4000, L'a');
    for (int i = 0; i < 10; i++) pattern += L"*a*b";
    EXPECT_EQ(0, WildcardMatch(pattern.c_str(), text.c_str(), WILDCARD_IGNORE_CASE));
    text += L"b";
    std::wstring matching;
    for (int i = 0; i < 10; i++) matching += L"*a";
    matching += L"*b";
    EXPECT_EQ(1, WildcardMatch(matching.c_str(), text.c_str(), WILDCARD_IGNORE_CASE));
}

}  // namespace
