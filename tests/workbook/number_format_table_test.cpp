// The number-format table: built-in and regional codes, lookup, adding and
// replacing codes, localising, automatic formats and the XF chosen for input.
#include "tests/common/allocation_failures.h"
#include "tests/workbook/number_format_table_fixture.h"
#include "tests/common/test_support.h"

#include <string.h>

#include <string>

namespace {

// The row-by-row table below ties regional fields to ids: currencyCodes[0], [1] and [3] show up as
// ids 5, 6 and 8, accountingCodes[0] and [3] as 41 and 44, and the date, time and date-time codes
// as 14, 20 and 22.
TEST_F(NumberFormatTableTest, NewWorkbookHasTheBuiltinsWithRegionalCodes)
{
    Workbook* book = CurrentWorkbook();
    ASSERT_EQ(BUILTIN_FORMAT_COUNT, book->formatCount);
    // Compared by position, so a new workbook must keep the order of the constant table. The
    // assertion on the count keeps the index inside the workbook's array.
    for (int i = 0; i < BUILTIN_FORMAT_COUNT; i++) EXPECT_EQ(BuiltinNumberFormats[i].id, book->formats[i].id);
    static const struct {
        int id;
        const wchar_t* code;
        int constant;
        // NULL means that the display code equals the internal one, as for codes without a colour
        // name or General.
        const wchar_t* display;
    } cases[] = {
        {0, L"General", 1, L"일반"},
        {3, L"#,##0", 1, L"#,##0"},
        {38, L"#,##0_);[Red](#,##0)", 1, L"#,##0_);[빨강](#,##0)"},
        {46, L"[h]:mm:ss", 1, L"[h]:mm:ss"},
        {49, L"@", 1, L"@"},
        {5, L"\"W\"#,##0;-\"W\"#,##0", 0, L"\"W\"#,##0;-\"W\"#,##0"},
        {6, L"\"W\"#,##0;[Red]-\"W\"#,##0", 0, L"\"W\"#,##0;[빨강]-\"W\"#,##0"},
        {8, L"\"W\"#,##0.00;[Red]-\"W\"#,##0.00", 0, L"\"W\"#,##0.00;[빨강]-\"W\"#,##0.00"},
        {14, L"yyyy\\-mm\\-dd", 0, L"yyyy\\-mm\\-dd"},
        {20, L"hh:mm", 0, L"hh:mm"},
        {22, L"yyyy\\-mm\\-dd hh:mm", 0, L"yyyy\\-mm\\-dd hh:mm"},
        {41, L"_(* #,##0;_(* -#,##0;_(* \"-\";_(@", 0, NULL},
        {44, L"_(\"W\"* #,##0.00;_(\"W\"* -#,##0.00;_(\"W\"* \"-\"??;_(@", 0, NULL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id);
        const NumberFormat* entry = Entry(c.id);
        // Entry gives NULL for an id that is not in the table, so this must stop the test before
        // the dereferences.
        ASSERT_NE(nullptr, entry);
        EXPECT_STREQ(c.code, entry->code);
        EXPECT_EQ(c.constant, entry->constant != 0);
        EXPECT_STREQ(c.display ? c.display : c.code, entry->displayCode);
    }
    // The constant table itself keeps the built-in codes for the file writer.
    EXPECT_STREQ(L"m/d/yy", BuiltinNumberFormats[14].code);
}

TEST_F(NumberFormatTableTest, MissingRegionalCodesKeepTheBuiltins)
{
    // SetUp has already built a workbook from the full settings, so the fields are emptied first
    // and another workbook is created from them.
    LocaleSettings.shortDateCode[0] = 0;
    LocaleSettings.currencyCodes[1][0] = 0;
    ASSERT_EQ(1, CreateWorkbook(NULL));
    EXPECT_STREQ(L"m/d/yy", Entry(14)->code);
    EXPECT_STREQ(L"$#,##0_);[Red]($#,##0)", Entry(6)->code);
    // The fallback works field by field: timeCode was left filled, so id 20 still has the regional
    // code.
    EXPECT_STREQ(L"hh:mm", Entry(20)->code);
    // 99 is not the expected answer, so the check on 14 fails if the call leaves its out-argument
    // alone.
    uint16_t id = 99;
    ASSERT_EQ(1, BuildNumberFormatCode(IFK_DATE, 0, &id, NULL));
    EXPECT_EQ(14, id);
}

TEST_F(NumberFormatTableTest, LookupsFallBackToGeneral)
{
    Workbook* book = CurrentWorkbook();
    // A missing id gives the entry count, one past the last index, not a negative number. Callers
    // must compare with formatCount before they index.
    EXPECT_EQ(book->formatCount, FindNumberFormat(book, 23));
    EXPECT_EQ(2, FindNumberFormat(book, 2));
    EXPECT_EQ(2, FindNumberFormat(book, 0x10002));    // ids compare as 16 bits
    EXPECT_STREQ(L"General", GetFormatCodeById(23));
    EXPECT_STREQ(L"0.00%", GetFormatCodeById(10));
    // This takes an XF index, not a format id: XF 20 carries the percent format.
    EXPECT_STREQ(L"0%", GetXfFormatCode(20));
    // xfCount is the first index past the XF table, and the answer for it is General.
    EXPECT_STREQ(L"General", GetXfFormatCode(book->xfCount));
}

TEST_F(NumberFormatTableTest, AddingAndReplacingCodes)
{
    EXPECT_EQ(2, FindOrAddNumberFormat(L"0.00"));
    // The built-in ids end at 49, so the first new code gets 50. Asking again for the same text
    // finds that entry and adds none.
    EXPECT_EQ(50, FindOrAddNumberFormat(L"0.000"));
    EXPECT_EQ(50, FindOrAddNumberFormat(L"0.000"));
    EXPECT_EQ(51, FindOrAddNumberFormat(L"general"));   // codes compare case-sensitively
    // Localising is case-sensitive here too: "general" is not taken for the General keyword and
    // stays as it is.
    EXPECT_STREQ(L"general", Entry(51)->displayCode);
    // Id 60 is not in the table yet, so setting its code appends an entry and leaves a gap after
    // 51.
    ASSERT_EQ(1, SetNumberFormatCode(60, L"[Blue]0"));
    EXPECT_STREQ(L"[파랑]0", Entry(60)->displayCode);
    // A new id is one more than the largest in the table, 60 + 1, and the gap from 52 to 59 is not
    // filled.
    EXPECT_EQ(61, FindOrAddNumberFormat(L"0.0000"));

    // A constant built-in becomes owned when it is replaced.
    ASSERT_EQ(1, SetNumberFormatCode(3, L"#,##0;[Red]-#,##0"));
    EXPECT_EQ(0, Entry(3)->constant);
    EXPECT_STREQ(L"#,##0;[빨강]-#,##0", Entry(3)->displayCode);
    // The second replacement meets a code the entry already owns, while the first one met a
    // constant code, so both ways of letting go of the old text are run.
    ASSERT_EQ(1, SetNumberFormatCode(3, L"0"));
    EXPECT_STREQ(L"0", Entry(3)->code);
    // Replacing keeps the entry at its index, here equal to its id.
    EXPECT_EQ(3, FindNumberFormat(CurrentWorkbook(), 3));
}

TEST_F(NumberFormatTableTest, OutOfMemoryLeavesTheTableAsItWas)
{
    static const struct {
        const char* name;
        // Zero means failure for both functions, so an added id and a plain 1 can be judged alike.
        int (*run)();
    } operations[] = {
        {"add", [] { return FindOrAddNumberFormat(L"0.000"); }},
        {"replace", [] { return SetNumberFormatCode(3, L"0.0"); }},
        {"append", [] { return SetNumberFormatCode(70, L"0.0"); }},
    };
    for (const auto& operation : operations) {
        SCOPED_TRACE(operation.name);
        // Starting from a new workbook keeps the entries of one operation out of the next. The
        // book pointer taken below is then shared by the runs of this operation.
        ResetModelState();
        ASSERT_EQ(1, CreateWorkbook(NULL));
        Workbook* book = CurrentWorkbook();
        int count = 0, result = 0;
        // A copy of the text, because a replacement may release the string that the entry points
        // to.
        std::wstring code3;
        RunEachAllocationFailing({
            .prepare =
                [&] {
                    count = book->formatCount;
                    code3 = Entry(3)->code;
                },
            .act = [&] { result = operation.run(); },
            .check =
                [&](AllocationFailureRun& run) {
                    // The result must be nonzero exactly when no allocation failed, so a failure
                    // cannot pass for success or the other way round.
                    EXPECT_EQ(!run.failed, result != 0);
                    // A successful run has changed the table, so the comparisons below hold for
                    // failed runs alone.
                    if (result) return;
                    EXPECT_EQ(count, book->formatCount);
                    EXPECT_EQ(code3, Entry(3)->code);
                    // The code and its display form belong together: a failed replacement must
                    // leave both in place.
                    EXPECT_NE(nullptr, Entry(3)->displayCode);
                },
            .limit = 20,
        });
    }
    ResetModelState();
    // A block lost on one of the failure paths would still be counted after the reset.
    EXPECT_EQ(0, CountLiveBlocks());
}

// The first entry with the id, or with the code, found by walking the table:
// what a lookup must give however the table is indexed.
static int ScanForId(const Workbook* book, int id)
{
    // The cast matches the 16-bit comparison of the lookup: -1 is searched as 0xFFFF and 0x10003
    // as 3. Without a match the loop ends at formatCount, the lookup's own answer for a missing
    // id.
    int i = 0;
    while (i < book->formatCount && book->formats[i].id != (uint16_t)id) i++;
    return i;
}

// Gives the id of the first match, not its index, to compare with FindOrAddNumberFormat. Absence
// is -1 because 0 is the id of General.
static int ScanForCode(const Workbook* book, const wchar_t* code)
{
    for (int i = 0; i < book->formatCount; i++) {
        if (book->formats[i].code && wcscmp(book->formats[i].code, code) == 0) return book->formats[i].id;
    }
    return -1;
}

TEST_F(NumberFormatTableTest, LargeTablesAnswerAsAWalkOverThemDoes)
{
    Workbook* book = CurrentWorkbook();
    // Thousands of added codes, codes replaced in place (built-in and added,
    // one made equal to an earlier code), ids set far apart.
    for (int i = 0; i < 3000; i++) {
        wchar_t code[32];
        swprintf(code, 32, L"0.0\"%d\"", i);
        ASSERT_EQ(FIRST_ADDED_FORMAT_ID + i, FindOrAddNumberFormat(code));
    }
    // Entry 3 stands before the added ones, so this text must now be found under id 3 instead of
    // FIRST_ADDED_FORMAT_ID + 7.
    ASSERT_EQ(1, SetNumberFormatCode(3, L"0.0\"7\""));
    ASSERT_EQ(1, SetNumberFormatCode(FIRST_ADDED_FORMAT_ID + 10, L"replaced"));
    // Leaves 0xFFFF as the one id above the largest in use, which the cases below use up.
    ASSERT_EQ(1, SetNumberFormatCode(0xFFFE, L"far"));
    ASSERT_EQ(1, SetNumberFormatCode(60000, L"0.0\"5\""));
    // The order of the rows matters. The code replaced away is added again and takes 0xFFFF, the
    // last 16-bit id, so the later "#,##0" can get none and the call gives 0.
    static const struct {
        const wchar_t* code;
        int id;     // what FindOrAddNumberFormat gives
    } codes[] = {
        {L"0.0\"7\"", 3},                            // the built-in now comes first
        {L"0.0\"5\"", FIRST_ADDED_FORMAT_ID + 5},    // the earlier of two entries
        {L"0.0\"10\"", 0xFFFF},                      // replaced away: added, after the largest id
        {L"replaced", FIRST_ADDED_FORMAT_ID + 10},
        {L"far", 0xFFFE},
        {L"0.0\"2999\"", FIRST_ADDED_FORMAT_ID + 2999},
        {L"#,##0", 0},                                 // replaced: no id left for it
    };
    for (const auto& c : codes) {
        SCOPED_TRACE(testing::Message() << "code " << std::wstring(c.code));
        // The walk must come before the call, which may add the code and so change what the walk
        // finds.
        int expected = ScanForCode(book, c.code);
        EXPECT_EQ(c.id, FindOrAddNumberFormat(c.code));
        if (expected >= 0) {
            EXPECT_EQ(expected, c.id);
        }
    }
    const int added = FIRST_ADDED_FORMAT_ID;
    // The list mixes present and missing ids: added + 3000 is in no entry, while 0xFFFF exists
    // since the loop above and is found through -1 as well.
    for (int id : {0, 3, 49, added, added + 2999, added + 3000, 60000, 0xFFFE, 0xFFFF, 0x10003, -1}) {
        SCOPED_TRACE(testing::Message() << "id " << id);
        EXPECT_EQ(ScanForId(book, id), FindNumberFormat(book, id));
    }
    EXPECT_STREQ(L"far", GetFormatCodeById(0xFFFE));
}

TEST_F(NumberFormatTableTest, LocalisingAndDelocalising)
{
    // A colour is translated among the bracket groups that open a section, also after a condition.
    // Once a digit, a literal or an elapsed-time group such as [h] has come, the brackets stay as
    // written.
    static const struct {
        const wchar_t* internal;
        const wchar_t* display;
        // "[RED]0" cannot make the round trip: its display form gives back "[Red]0".
        int both;   // 1: delocalising the display code gives the internal code back
    } cases[] = {
        {L"[Red]0.00;[Blue]-0.00", L"[빨강]0.00;[파랑]-0.00", 1},
        {L"[Red]General", L"[빨강]일반", 1},
        {L"[RED]0", L"[빨강]0", 0},
        {L"[Black][White][Green][Yellow][Magenta][Cyan]", L"[검정][흰색][녹색][노랑][보라][청록]", 1},
        {L"0[Red]", L"0[Red]", 1},
        {L"0\"Red\"", L"0\"Red\"", 1},
        {L"\"General\"0", L"\"General\"0", 1},
        {L"[>100][Red]0;[<=-1][Blue]0", L"[>100][빨강]0;[<=-1][파랑]0", 1},
        {L"[h]:mm;[mm]:ss", L"[h]:mm;[mm]:ss", 1},
        {L"[h][Red]0", L"[h][Red]0", 1},
        {L"General;-General;General", L"일반;-일반;일반", 1},
        {L"general", L"general", 1},
        {L"[Red", L"[Red", 1},
        {L"[Red;0]", L"[Red;0]", 1},
        {L"\\[Red]0", L"\\[Red]0", 1},
        {L"0\\", L"0\\", 1},
        {L"0*", L"0*", 1},
        {L"\"open", L"\"open", 1},
        {L"", L"", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << std::wstring(c.internal));
        ASSERT_EQ(1, SetNumberFormatCode(80, c.internal));
        EXPECT_STREQ(c.display, Entry(80)->displayCode);
        if (c.both) {
            EXPECT_STREQ(c.internal, DelocaliseFormatCode(c.display));
        }
    }
    EXPECT_STREQ(L"[Red]0", DelocaliseFormatCode(L"[Red]0"));
    EXPECT_STREQ(L"", DelocaliseFormatCode(NULL));

    // The static buffer refuses a code that would outgrow it.
    std::wstring many;
    // The limit applies to the result: 36 names of two characters grow to 36 * 7 = 252, which
    // fits, and one more would make 259. The refusal is NULL, not a shortened code.
    for (int i = 0; i < 36; i++) many += L"일반";
    ASSERT_NE(nullptr, DelocaliseFormatCode(many.c_str()));
    EXPECT_EQ(252u, wcslen(DelocaliseFormatCode(many.c_str())));
    many += L"일반";
    EXPECT_EQ(nullptr, DelocaliseFormatCode(many.c_str()));
}

TEST_F(NumberFormatTableTest, AutomaticFormatCodes)
{
    // The count is the number of decimals for fixed, currency and accounting codes, the digits of
    // a fraction, and for times the id of a format or 0 for "hh:mm:ss". The symbol "$" goes in
    // bare, others in quotes.
    static const struct {
        int kind;
        int count;
        const wchar_t* symbol;
        const wchar_t* given;
        const wchar_t* code;    // NULL: the id below is expected
        // -1 stands for a code that is not built in. Its id depends on what earlier cases added,
        // so it is checked against the first added id.
        int id;
    } cases[] = {
        {IFK_GENERAL, 3, L"$", NULL, NULL, 0},
        {IFK_FIXED, 0, L"$", NULL, L"0", 1},
        {IFK_FIXED, 2, L"$", NULL, L"0.00", 2},
        {IFK_FIXED, 3, L"$", NULL, L"0.000", -1},
        {IFK_FIXED, -1, L"$", NULL, L"0", 1},
        {IFK_CURRENCY, 2, L"$", NULL, L"$#,##0.00", -1},
        {IFK_CURRENCY, 0, L"₩", NULL, L"\"₩\"#,##0", -1},
        {IFK_ACCOUNTING, 2, L"$", NULL, L"$* #,##0.00", -1},
        {IFK_ACCOUNTING, 0, L"kr", NULL, L"\"kr\"* #,##0", -1},
        {IFK_DATE, 0, L"$", NULL, NULL, 14},
        {IFK_TIME, 21, L"$", NULL, NULL, 21},
        {IFK_TIME, 0, L"$", NULL, L"hh:mm:ss", -1},
        {IFK_PERCENT, 0, L"$", NULL, NULL, 9},
        {IFK_PERCENT, 2, L"$", NULL, NULL, 10},
        {IFK_FRACTION, 1, L"$", NULL, NULL, 12},
        {IFK_FRACTION, 2, L"$", NULL, NULL, 13},
        {IFK_FRACTION, 3, L"$", NULL, L"# ?\?\?/?\?\?", -1},
        {IFK_SCIENTIFIC, 2, L"$", NULL, NULL, 11},
        {IFK_SCIENTIFIC, 0, L"$", NULL, L"0E+00", -1},
        {IFK_TEXT, 0, L"$", NULL, NULL, 49},
        {IFK_GIVEN, 0, L"$", L"[빨강]일반", L"[Red]General", -1},
        {IFK_GIVEN, 0, L"$", L"#,##0", NULL, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " count " << c.count);
        wcscpy(LocaleSettings.currencySymbol, c.symbol);
        // No entry has id 999, so a result left unwritten would read as General and fail the
        // comparison.
        uint16_t id = 999;
        ASSERT_EQ(1, BuildNumberFormatCode(c.kind, c.count, &id, c.given));
        if (c.code) {
            EXPECT_STREQ(c.code, GetFormatCodeById(id));
            if (c.id >= 0) EXPECT_EQ(c.id, id);
            else EXPECT_GE(id, FIRST_ADDED_FORMAT_ID);
        } else {
            EXPECT_EQ(c.id, id);
        }
    }
    // Codes that would not fit the buffer are refused.
    uint16_t id = 999;
    EXPECT_EQ(0, BuildNumberFormatCode(IFK_FIXED, 300, &id, NULL));
    // A refusal also sets the id to 0, which is General.
    EXPECT_EQ(0, id);
}

// Choosing an XF leaves the cell as it was: A2 still has format 3 for "TRUE" after a date and a
// percentage were tried on it. "12%" changes the format of A2 but not the "0.00" of A1.
TEST_F(NumberFormatTableTest, FormatChosenForTypedInput)
{
    PutFormattedColumn();
    static const struct {
        const wchar_t* input;
        int row;            // -1: no sheet
        int format;         // number format of the chosen XF
        int sameXf;         // 1: the cell's own XF comes back unchanged
    } cases[] = {
        {L"12%", -1, 9, 0},
        {L"12.5%", -1, 10, 0},
        {L"5", -1, 0, 1},
        {L"5", 0, 2, 1},
        {L"12%", 0, 2, 1},
        {L"2004-1-2", 1, 14, 0},
        {L"12%", 1, 9, 0},
        {L"TRUE", 1, 3, 1},
        {L"", 1, 3, 1},
        {L"abc", 2, 49, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "input " << std::wstring(c.input) << " row " << c.row);
        int sheet = c.row < 0 ? -1 : 0;
        // Without a sheet there is no cell to start from, and XF 15 is the one that comes back for
        // plain input.
        uint16_t before = c.row < 0 ? 15 : GetCellXfIndex(0, c.row, 0);
        uint16_t xf = ChooseXfForInput(c.input, sheet, c.row < 0 ? 0 : c.row, 0);
        // The index must be inside the XF table before the format is read through it.
        ASSERT_LT(xf, CurrentWorkbook()->xfCount);
        EXPECT_EQ(c.format, CurrentWorkbook()->xfs[xf].numberFormat);
        if (c.sameXf) {
            EXPECT_EQ(before, xf);
        }
    }
}

TEST_F(NumberFormatTableTest, WrappingForTextWithLineFeeds)
{
    Workbook* book = CurrentWorkbook();
    // The line feed alone brings the wrap flag: the same call without one gives an XF that lacks
    // it.
    uint16_t wrapped = ChooseXfForInput(L"two\nlines", -1, 0, 0);
    EXPECT_EQ((uint32_t)XF_WRAP, book->xfs[wrapped].flags & XF_WRAP);
    EXPECT_EQ(0u, book->xfs[ChooseXfForInput(L"one line", -1, 0, 0)].flags & XF_WRAP);
}

}  // namespace
