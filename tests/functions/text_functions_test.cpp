// The text functions called with their arguments as the catalogue's
// conversions leave them: code-unit counting, case folding, searching with
// wildcards, substitution, the repeat limit, and numbers rendered through
// the number formats under the regional separators.
#include "tests/common/routine_support.h"

#include <string>

namespace {

// Calls the text functions directly with prepared arguments, then runs many of the same cases as
// formulas through the interpreter. Most tests are a table of calls with the expected text, number
// or error, handed to a shared runner; tests that need another kind of check loop over their own
// small structs. This fixture fixes the locale, so expected texts can be written with a decimal
// point and grouping commas. Two further fixtures repeat DOLLAR and FIXED for the locales of a
// parameterised suite, where the expected texts are converted before the comparison.
class TextFunctionsTest : public ModelTest {
protected:
    void SetUp() override
    {
        // This override replaces the base version, which therefore has to be called by hand before
        // anything is added.
        ModelTest::SetUp();
        // Expected texts such as 1,234.57 and $1,234.50 hold only under these separators and this
        // currency sign.
        SetTestLocale(TEST_LOCALE_POINT);
    }
};

// U+1F600 as its two code units.
#define SMILE L"\xD83D\xDE00"

// Positions start at 1, and fractions are cut off before the range is checked: 2.9 counts as 2,
// and -0.5 becomes 0 and is accepted, while -1 gives #VALUE!. A count or start beyond the text is
// no error but is limited to what is there.
TEST_F(TextFunctionsTest, PiecesCountCodeUnits)
{
    // The surrogate pair counts as two, so LEN gives 3 with the letter behind it and LEFT may
    // return half of the pair. The counts of 1e300 fit no integer type, so they have to be limited
    // while still doubles. REPLACE(abcdef,2,3,XY) keeps "a", drops "bcd" and goes on with "ef".
    static const RoutineCase cases[] = {
        {"LEN(abc)", Fn_LEN, {TextArg(L"abc")}, IsNumber(3)},
        {"LEN of empty", Fn_LEN, {TextArg(L"")}, IsNumber(0)},
        {"LEN of a surrogate pair", Fn_LEN, {TextArg(SMILE L"a")}, IsNumber(3)},
        {"LEFT(abc)", Fn_LEFT, {TextArg(L"abc")}, IsText(L"a")},
        {"LEFT(abc,2.9)", Fn_LEFT, {TextArg(L"abc"), NumArg(2.9)}, IsText(L"ab")},
        {"LEFT(abc,0)", Fn_LEFT, {TextArg(L"abc"), NumArg(0)}, IsText(L"")},
        {"LEFT(abc,1e300)", Fn_LEFT, {TextArg(L"abc"), NumArg(1e300)}, IsText(L"abc")},
        {"LEFT(abc,-1)", Fn_LEFT, {TextArg(L"abc"), NumArg(-1)}, IsError(ERR_VALUE)},
        {"LEFT splits a surrogate pair", Fn_LEFT, {TextArg(SMILE L"a"), NumArg(1)}, IsText(L"\xD83D")},
        {"RIGHT(abc)", Fn_RIGHT, {TextArg(L"abc")}, IsText(L"c")},
        {"RIGHT(abc,5)", Fn_RIGHT, {TextArg(L"abc"), NumArg(5)}, IsText(L"abc")},
        {"RIGHT(abc,2)", Fn_RIGHT, {TextArg(L"abc"), NumArg(2)}, IsText(L"bc")},
        {"RIGHT(abc,-0.5) is 0", Fn_RIGHT, {TextArg(L"abc"), NumArg(-0.5)}, IsText(L"")},
        {"RIGHT(abc,-1)", Fn_RIGHT, {TextArg(L"abc"), NumArg(-1)}, IsError(ERR_VALUE)},
        {"MID(spreadsheet,3,4)", Fn_MID, {TextArg(L"spreadsheet"), NumArg(3), NumArg(4)}, IsText(L"read")},
        {"MID(abc,2,100)", Fn_MID, {TextArg(L"abc"), NumArg(2), NumArg(100)}, IsText(L"bc")},
        {"MID(abc,3,1)", Fn_MID, {TextArg(L"abc"), NumArg(3), NumArg(1)}, IsText(L"c")},
        {"MID(abc,4,1)", Fn_MID, {TextArg(L"abc"), NumArg(4), NumArg(1)}, IsText(L"")},
        {"MID(abc,1e300,1)", Fn_MID, {TextArg(L"abc"), NumArg(1e300), NumArg(1)}, IsText(L"")},
        {"MID(abc,0,1)", Fn_MID, {TextArg(L"abc"), NumArg(0), NumArg(1)}, IsError(ERR_VALUE)},
        {"MID(abc,1,-1)", Fn_MID, {TextArg(L"abc"), NumArg(1), NumArg(-1)}, IsError(ERR_VALUE)},
        {"MID(abc,1.9,1.9)", Fn_MID, {TextArg(L"abc"), NumArg(1.9), NumArg(1.9)}, IsText(L"a")},
        {"REPLACE(abcdef,2,3,XY)", Fn_REPLACE, {TextArg(L"abcdef"), NumArg(2), NumArg(3), TextArg(L"XY")},
         IsText(L"aXYef")},
        {"REPLACE(abc,1,0,X) inserts", Fn_REPLACE, {TextArg(L"abc"), NumArg(1), NumArg(0), TextArg(L"X")},
         IsText(L"Xabc")},
        {"REPLACE past the end appends", Fn_REPLACE, {TextArg(L"abc"), NumArg(9), NumArg(2), TextArg(L"X")},
         IsText(L"abcX")},
        {"REPLACE to the end", Fn_REPLACE, {TextArg(L"abc"), NumArg(2), NumArg(1e300), TextArg(L"X")},
         IsText(L"aX")},
        {"REPLACE(abc,0,1,X)", Fn_REPLACE, {TextArg(L"abc"), NumArg(0), NumArg(1), TextArg(L"X")},
         IsError(ERR_VALUE)},
        {"REPLACE(abc,1,-1,X)", Fn_REPLACE, {TextArg(L"abc"), NumArg(1), NumArg(-1), TextArg(L"X")},
         IsError(ERR_VALUE)},
    };
    RunRoutineCases(cases);
}

// Case is changed unit by unit, so the length stays the same: the sharp s has no single capital
// and is left as it is. PROPER raises a letter that follows a non-letter, which turns "2nd
// o'neil-x" into "2Nd O'Neil-X".
TEST_F(TextFunctionsTest, CaseFoldsLettersOfEveryScript)
{
    // Some literals are split, as in \x00DF followed by a separate "e", because a hex escape takes
    // every hex digit that follows and would swallow the letter. The Hangul syllable has no case
    // but still counts as a letter, so the "a" after it stays small. CHAR accepts 1 to 255, while
    // CODE returns the whole unit, here 0xD55C.
    static const RoutineCase cases[] = {
        {"LOWER(MiXeD)", Fn_LOWER, {TextArg(L"MiXeD")}, IsText(L"mixed")},
        {"UPPER(straße)", Fn_UPPER, {TextArg(L"stra\x00DF" L"e")}, IsText(L"STRA\x00DF" L"E")},
        {"UPPER of é", Fn_UPPER, {TextArg(L"\x00E9t\x00E9")}, IsText(L"\x00C9T\x00C9")},
        {"UPPER of Cyrillic", Fn_UPPER, {TextArg(L"\x043F\x0440\x0438\x0432\x0435\x0442, \x043C\x0438\x0440")},
         IsText(L"\x041F\x0420\x0418\x0412\x0415\x0422, \x041C\x0418\x0420")},
        {"LOWER of Greek", Fn_LOWER, {TextArg(L"\x0393\x0395\x0399\x0386")}, IsText(L"\x03B3\x03B5\x03B9\x03AC")},
        {"LOWER of É", Fn_LOWER, {TextArg(L"\x00C9T\x00C9")}, IsText(L"\x00E9t\x00E9")},
        {"PROPER(hello wORLD)", Fn_PROPER, {TextArg(L"hello wORLD")}, IsText(L"Hello World")},
        {"PROPER(2nd)", Fn_PROPER, {TextArg(L"2nd o'neil-x")}, IsText(L"2Nd O'Neil-X")},
        // é is a letter, so the run goes on and "l" is lowered; é itself keeps its case.
        {"PROPER(élAN)", Fn_PROPER, {TextArg(L"\x00E9lAN")}, IsText(L"\x00E9lan")},
        {"PROPER of Hangul", Fn_PROPER, {TextArg(L"\xD55C" L"ab")}, IsText(L"\xD55C" L"ab")},
        {"TRIM", Fn_TRIM, {TextArg(L"  a   b  ")}, IsText(L"a b")},
        {"TRIM of spaces only", Fn_TRIM, {TextArg(L"   ")}, IsText(L"")},
        {"TRIM keeps tabs and no-break spaces", Fn_TRIM, {TextArg(L"\ta \x00A0 b")}, IsText(L"\ta \x00A0 b")},
        {"CLEAN", Fn_CLEAN, {TextArg(L"a\tb\x1F" L"c\x7F" L"d\x80")}, IsText(L"abcd\x80")},
        {"CHAR(65)", Fn_CHAR, {NumArg(65)}, IsText(L"A")},
        {"CHAR(65.9)", Fn_CHAR, {NumArg(65.9)}, IsText(L"A")},
        {"CHAR(233)", Fn_CHAR, {NumArg(233)}, IsText(L"\x00E9")},
        {"CHAR(255)", Fn_CHAR, {NumArg(255)}, IsText(L"\x00FF")},
        {"CHAR(256)", Fn_CHAR, {NumArg(256)}, IsError(ERR_VALUE)},
        {"CHAR(0)", Fn_CHAR, {NumArg(0)}, IsError(ERR_VALUE)},
        {"CODE(A)", Fn_CODE, {TextArg(L"Abc")}, IsNumber(65)},
        {"CODE(한)", Fn_CODE, {TextArg(L"\xD55C")}, IsNumber(0xD55C)},
        {"CODE of empty", Fn_CODE, {TextArg(L"")}, IsError(ERR_VALUE)},
        {"T(text)", Fn_T, {TextArg(L"x")}, IsText(L"x")},
        {"T(5)", Fn_T, {NumArg(5)}, IsText(L"")},
        {"T(TRUE)", Fn_T, {BoolArg(1)}, IsText(L"")},
        {"T(empty)", Fn_T, {}, IsText(L"")},
        {"T(#DIV/0!)", Fn_T, {ErrorArg(ERR_DIV0)}, IsError(ERR_DIV0)},
    };
    RunRoutineCases(cases);

    // EXACT gives a logical value, so its type is checked here as well as its content. The two
    // words differ only in case, which has to be enough to make them unequal.
    RoutineResult different;
    RoutineArg pair[] = {TextArg(L"w"), TextArg(L"W")};
    CallRoutine(Fn_EXACT, pair, 2, &different);
    EXPECT_EQ(VAL_LOGICAL, different.value.type);
    EXPECT_EQ(0, different.value.logical);
    // The opposite case: a routine that returned 0 for every pair would pass the check above but
    // not this one.
    RoutineResult same;
    RoutineArg twins[] = {TextArg(L"w"), TextArg(L"w")};
    CallRoutine(Fn_EXACT, twins, 2, &same);
    EXPECT_EQ(1, same.value.logical);
}

// Both functions give a position counted from the beginning of the text, even when the search
// starts later: "b" in "abcb" from 3 is found at 4. No match and a start outside the text both
// give #VALUE!.
TEST_F(TextFunctionsTest, FindIsExactAndSearchTakesWildcards)
{
    // An empty search text matches at the start position as long as that is at most one past the
    // end: in "abc" a start of 4 gives 4, a start of 5 an error. The text searched for a*c ends in
    // "d", so a match need not reach the end. In the last row SEARCH passes over the small
    // accented letter and finds the capital at 2.
    static const RoutineCase cases[] = {
        {"FIND(b,abcb,3)", Fn_FIND, {TextArg(L"b"), TextArg(L"abcb"), NumArg(3)}, IsNumber(4)},
        {"FIND(B,abc)", Fn_FIND, {TextArg(L"B"), TextArg(L"abc")}, IsError(ERR_VALUE)},
        {"FIND(S,spreadsheet)", Fn_FIND, {TextArg(L"S"), TextArg(L"spreadsheet")}, IsError(ERR_VALUE)},
        {"FIND(a,abc,4)", Fn_FIND, {TextArg(L"a"), TextArg(L"abc"), NumArg(4)}, IsError(ERR_VALUE)},
        {"FIND(a,abc,0)", Fn_FIND, {TextArg(L"a"), TextArg(L"abc"), NumArg(0)}, IsError(ERR_VALUE)},
        {"FIND(cd,abc)", Fn_FIND, {TextArg(L"cd"), TextArg(L"abc")}, IsError(ERR_VALUE)},
        {"FIND(a?c,abc) has no wildcards", Fn_FIND, {TextArg(L"a?c"), TextArg(L"abc")}, IsError(ERR_VALUE)},
        {"FIND(?,a?c)", Fn_FIND, {TextArg(L"?"), TextArg(L"a?c")}, IsNumber(2)},
        {"FIND of empty in abc", Fn_FIND, {TextArg(L""), TextArg(L"abc")}, IsNumber(1)},
        {"FIND of empty from 3", Fn_FIND, {TextArg(L""), TextArg(L"abc"), NumArg(3)}, IsNumber(3)},
        {"FIND of empty at the end", Fn_FIND, {TextArg(L""), TextArg(L"abc"), NumArg(4)}, IsNumber(4)},
        {"FIND of empty past the end", Fn_FIND, {TextArg(L""), TextArg(L"abc"), NumArg(5)}, IsError(ERR_VALUE)},
        {"FIND of empty in empty", Fn_FIND, {TextArg(L""), TextArg(L"")}, IsNumber(1)},
        {"FIND(a) in empty", Fn_FIND, {TextArg(L"a"), TextArg(L"")}, IsError(ERR_VALUE)},
        {"FIND counts code units", Fn_FIND, {TextArg(L"a"), TextArg(SMILE L"a")}, IsNumber(3)},

        {"SEARCH(B,abc)", Fn_SEARCH, {TextArg(L"B"), TextArg(L"abc")}, IsNumber(2)},
        {"SEARCH(a?c,xxabc)", Fn_SEARCH, {TextArg(L"a?c"), TextArg(L"xxabc")}, IsNumber(3)},
        {"SEARCH(a*c,xxabbbc)", Fn_SEARCH, {TextArg(L"a*c"), TextArg(L"xxabbbcd")}, IsNumber(3)},
        {"SEARCH(~*,a*b)", Fn_SEARCH, {TextArg(L"~*"), TextArg(L"a*b")}, IsNumber(2)},
        {"SEARCH(~?,ab?)", Fn_SEARCH, {TextArg(L"~?"), TextArg(L"ab?")}, IsNumber(3)},
        // A closing "~" escapes nothing: it is a tilde, not an escape of the star added behind it.
        {"SEARCH(a~,xa~b)", Fn_SEARCH, {TextArg(L"a~"), TextArg(L"xa~b")}, IsNumber(2)},
        {"SEARCH(a~,xa*)", Fn_SEARCH, {TextArg(L"a~"), TextArg(L"xa*")}, IsError(ERR_VALUE)},
        {"SEARCH(~~,a~b)", Fn_SEARCH, {TextArg(L"~~"), TextArg(L"a~b")}, IsNumber(2)},
        {"SEARCH(b,abcb,3)", Fn_SEARCH, {TextArg(L"b"), TextArg(L"abcb"), NumArg(3)}, IsNumber(4)},
        {"SEARCH(B,abc,0)", Fn_SEARCH, {TextArg(L"B"), TextArg(L"abc"), NumArg(0)}, IsError(ERR_VALUE)},
        {"SEARCH(B,abc,4)", Fn_SEARCH, {TextArg(L"B"), TextArg(L"abc"), NumArg(4)}, IsError(ERR_VALUE)},
        {"SEARCH(x?,abx)", Fn_SEARCH, {TextArg(L"x?"), TextArg(L"abx")}, IsError(ERR_VALUE)},
        {"SEARCH of empty", Fn_SEARCH, {TextArg(L""), TextArg(L"abc"), NumArg(2)}, IsNumber(2)},
        {"SEARCH of empty in empty", Fn_SEARCH, {TextArg(L""), TextArg(L"")}, IsNumber(1)},
        {"SEARCH(*) in empty", Fn_SEARCH, {TextArg(L"*"), TextArg(L"")}, IsError(ERR_VALUE)},
        {"SEARCH folds only ASCII", Fn_SEARCH, {TextArg(L"\x00C9"), TextArg(L"\x00E9\x00C9")}, IsNumber(2)},
    };
    RunRoutineCases(cases);
}

// The scan goes from left to right and continues behind each match, so "aaaa" holds "aa" twice and
// becomes "bb". In "aaa" only one "a" is left after the first match, so there is no second
// occurrence to replace.
TEST_F(TextFunctionsTest, SubstituteReplacesOccurrencesWithoutOverlap)
{
    // The instance number is cut to a whole number first: 1.9 picks the first occurrence and 0
    // stands for all of them. A negative number, or one above the number of matches, returns the
    // text unchanged and not an error. An empty old text also changes nothing.
    static const RoutineCase cases[] = {
        {"every", Fn_SUBSTITUTE, {TextArg(L"a-b-c"), TextArg(L"-"), TextArg(L"+")}, IsText(L"a+b+c")},
        {"instance 2", Fn_SUBSTITUTE, {TextArg(L"a-b-c"), TextArg(L"-"), TextArg(L"+"), NumArg(2)},
         IsText(L"a-b+c")},
        {"instance 3 of 2", Fn_SUBSTITUTE, {TextArg(L"a-b-c"), TextArg(L"-"), TextArg(L"+"), NumArg(3)},
         IsText(L"a-b-c")},
        {"instance 0 is every", Fn_SUBSTITUTE, {TextArg(L"a-b-c"), TextArg(L"-"), TextArg(L"+"), NumArg(0)},
         IsText(L"a+b+c")},
        {"instance 1.9 is 1", Fn_SUBSTITUTE, {TextArg(L"a-b-c"), TextArg(L"-"), TextArg(L"+"), NumArg(1.9)},
         IsText(L"a+b-c")},
        {"negative instance", Fn_SUBSTITUTE, {TextArg(L"a-b-c"), TextArg(L"-"), TextArg(L"+"), NumArg(-1)},
         IsText(L"a-b-c")},
        {"no overlap", Fn_SUBSTITUTE, {TextArg(L"aaaa"), TextArg(L"aa"), TextArg(L"b")}, IsText(L"bb")},
        {"no overlap, second", Fn_SUBSTITUTE, {TextArg(L"aaa"), TextArg(L"aa"), TextArg(L"b"), NumArg(2)},
         IsText(L"aaa")},
        {"with case", Fn_SUBSTITUTE, {TextArg(L"aAa"), TextArg(L"A"), TextArg(L"x")}, IsText(L"axa")},
        {"to empty", Fn_SUBSTITUTE, {TextArg(L"a-b-c"), TextArg(L"-"), TextArg(L"")}, IsText(L"abc")},
        {"grows", Fn_SUBSTITUTE, {TextArg(L"a-b"), TextArg(L"-"), TextArg(L"<->")}, IsText(L"a<->b")},
        {"empty old text", Fn_SUBSTITUTE, {TextArg(L"abc"), TextArg(L""), TextArg(L"x")}, IsText(L"abc")},
        {"at the end", Fn_SUBSTITUTE, {TextArg(L"abc"), TextArg(L"bc"), TextArg(L"X")}, IsText(L"aX")},
    };
    RunRoutineCases(cases);
}

// A text of `length` copies of the unit.
std::wstring RepeatedText(wchar_t unit, size_t length)
{
    // This constructor takes the count first, the reverse of the helper's own parameters. Swapped
    // arguments would still compile, but for L'a' they would give 97 copies of a wrong character.
    return std::wstring(length, unit);
}

// A result may hold 32767 code units; one more gives #VALUE! and not a shortened text.
TEST_F(TextFunctionsTest, ResultsThatMultiplyStopAtTheLongestCellText)
{
    // The strings are static like the table that is built from their c_str() pointers, so those
    // pointers stay valid when the test is repeated in one process and the table is not built
    // again.
    static const std::wstring longest = RepeatedText(L'a', 32767);
    // Replacing each "a" by "aa" doubles this to 32768 units, exactly one too many.
    static const std::wstring half = RepeatedText(L'a', 16384);
    // At 32768 units the input itself is over the limit, but removing the "b" brings the result
    // down to 32767. The limit thus applies to the result and not to the source text.
    static const std::wstring longestAndB = longest + L"b";
    // The large counts catch arithmetic in 32 bits: 2^32 + 1 would wrap to 1 and return "ab" in
    // place of the error. With an empty text the count does not matter, so even 1e300 gives an
    // empty result.
    static const RoutineCase cases[] = {
        {"REPT(ab,3)", Fn_REPT, {TextArg(L"ab"), NumArg(3)}, IsText(L"ababab")},
        {"REPT(ab,2.9)", Fn_REPT, {TextArg(L"ab"), NumArg(2.9)}, IsText(L"abab")},
        {"REPT(ab,0)", Fn_REPT, {TextArg(L"ab"), NumArg(0)}, IsText(L"")},
        {"REPT(ab,-3)", Fn_REPT, {TextArg(L"ab"), NumArg(-3)}, IsText(L"")},
        {"REPT of empty, many times", Fn_REPT, {TextArg(L""), NumArg(1e300)}, IsText(L"")},
        {"REPT(a,32767)", Fn_REPT, {TextArg(L"a"), NumArg(32767)}, IsText(longest.c_str())},
        {"REPT(a,32768)", Fn_REPT, {TextArg(L"a"), NumArg(32768)}, IsError(ERR_VALUE)},
        // 2 x 2^31 wraps to 0 in 32 bits.
        {"REPT(ab,2^31)", Fn_REPT, {TextArg(L"ab"), NumArg(2147483648.0)}, IsError(ERR_VALUE)},
        {"REPT(ab,2^32+1)", Fn_REPT, {TextArg(L"ab"), NumArg(4294967297.0)}, IsError(ERR_VALUE)},
        {"REPT(ab,1e300)", Fn_REPT, {TextArg(L"ab"), NumArg(1e300)}, IsError(ERR_VALUE)},
        {"SUBSTITUTE to the longest", Fn_SUBSTITUTE, {TextArg(half.c_str()), TextArg(L"a"), TextArg(L"aa")},
         IsError(ERR_VALUE)},
        {"SUBSTITUTE that shortens", Fn_SUBSTITUTE, {TextArg(longestAndB.c_str()), TextArg(L"b"), TextArg(L"")},
         IsText(longest.c_str())},
    };
    RunRoutineCases(cases);
}

// Uses 30 arguments at once, then a call with a gap, to show that the order is kept and that
// nothing is dropped or added between the pieces.
TEST_F(TextFunctionsTest, ConcatenateJoinsEverySlotInOrder)
{
    RoutineArg args[30];
    std::wstring expected;
    static const wchar_t* const parts[] = {L"a", L"bc", L"", L"d"};
    // The four parts repeat, one of them empty. Thirty arguments make seven full rounds of 4 units
    // plus "a" and "bc", 31 units in all, and the expected text is built in the same loop so that
    // both follow one order.
    for (int i = 0; i < 30; i++) {
        args[i] = TextArg(parts[i % 4]);
        expected += parts[i % 4];
    }
    RoutineResult all;
    CallRoutine(Fn_CONCATENATE, args, 30, &all);
    EXPECT_TRUE(ValueMatches(all.value, IsText(expected.c_str())));

    // Absent arguments between given ones add nothing.
    RoutineArg gaps[] = {TextArg(L"x"), {}, TextArg(L"y")};
    RoutineResult joined;
    CallRoutine(Fn_CONCATENATE, gaps, 3, &joined);
    EXPECT_TRUE(ValueMatches(joined.value, IsText(L"xy")));
}

// VALUE reads the number its argument's conversion made of the text.
TEST_F(TextFunctionsTest, ValueTakesTheConvertedNumber)
{
    // Needs its own loop because the argument has to be converted before the routine is called, a
    // step the shared tables have no place for.
    struct ValueCase {
        const wchar_t* text;
        ValueExpect expect;
    };
    // Grouping commas and the currency sign are part of a readable number. A word gives #VALUE!,
    // and so does one with a single opening quote.
    static const ValueCase cases[] = {
        {L"1,234", IsNumber(1234)},
        {L"$1,234.50", IsNumber(1234.5)},
        {L"abc", IsError(ERR_VALUE)},
        {L"\"abc", IsError(ERR_VALUE)},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text);
        RoutineArg arg = TextArg(c.text);
        RoutineSlots slots(&arg, 1);
        // Converts the slot in place, turning the text into a number or an error, as would happen
        // to the argument of a formula. Without this step VALUE would be handed the raw text.
        CoerceToNumber(&slots.slots[0]);
        CellValue result{};
        EvalContext context{};
        Fn_VALUE(slots.slots, &result, &context);
        EXPECT_TRUE(ValueMatches(result, c.expect));
        // The result is a plain CellValue filled by a direct call, so it is released here in each
        // pass.
        FreeCellValue(&result);
    }
}

// Covers the parts of a format code one at a time: percent, grouping, leading zeros, dates, times,
// names, General, a section for negative numbers and quoted text.
TEST_F(TextFunctionsTest, TextRendersThroughTheFormatCode)
{
    // Dates are day numbers: 36526 is 1 January 2000, and 45366 lies 8840 days later, on 15 March
    // 2024. The time is 0.75 of a day, 18:00, plus 90 seconds, hence 6:01:30 PM. In "0;(0)" the
    // second section replaces the minus sign by brackets. Written in full, 1e300 has 301 digits,
    // and an error is expected rather than a part of them.
    static const RoutineCase cases[] = {
        {"TEXT(0.5,0%)", Fn_TEXT, {NumArg(0.5), TextArg(L"0%")}, IsText(L"50%")},
        {"TEXT(1234.567,#,##0.00)", Fn_TEXT, {NumArg(1234.567), TextArg(L"#,##0.00")}, IsText(L"1,234.57")},
        {"TEXT(12,000)", Fn_TEXT, {NumArg(12), TextArg(L"000")}, IsText(L"012")},
        {"TEXT(36526,yyyy-mm-dd)", Fn_TEXT, {NumArg(36526), TextArg(L"yyyy-mm-dd")}, IsText(L"2000-01-01")},
        {"TEXT(45366,yyyy-mm-dd)", Fn_TEXT, {NumArg(45366), TextArg(L"yyyy-mm-dd")}, IsText(L"2024-03-15")},
        {"TEXT of a time", Fn_TEXT, {NumArg(0.75 + 90.0 / 86400), TextArg(L"h:mm:ss AM/PM")},
         IsText(L"6:01:30 PM")},
        {"TEXT of month and day names", Fn_TEXT, {NumArg(36526), TextArg(L"dddd mmmm")},
         IsText(L"Saturday January")},
        {"TEXT with General", Fn_TEXT, {NumArg(1.5), TextArg(L"General")}, IsText(L"1.5")},
        {"TEXT with a negative section", Fn_TEXT, {NumArg(-3), TextArg(L"0;(0)")}, IsText(L"(3)")},
        {"TEXT with quoted text", Fn_TEXT, {NumArg(3), TextArg(L"0\" kg\"")}, IsText(L"3 kg")},
        {"TEXT(1e300,0) would be cut short", Fn_TEXT, {NumArg(1e300), TextArg(L"0")}, IsError(ERR_VALUE)},
    };
    RunRoutineCases(cases);
}

// DOLLAR and FIXED under both decimal conventions: expectations are written
// with "." and "," and localised before they are compared.
class NumberTextTest : public LocaleTest {};

// Halves round away from zero: 2.5 gives 3 and -0.5 gives -1. Negative decimals round to the left
// of the point, so 1250 with -2 becomes 1,300. FIXED(1.005,2) must give 1.01, although the nearest
// double lies slightly below 1.005.
TEST_P(NumberTextTest, DollarAndFixedRoundAndUseTheRegionalSeparators)
{
    // A row describes one of three outcomes: a text, an error, or a result of which only the
    // length is checked.
    struct NumberTextCase {
        const char* label;
        FunctionRoutine routine;
        // Elements a row leaves out are value-initialised, the same as the explicit {} in the
        // FIXED row without decimals, and stand for absent arguments. All three can therefore be
        // passed in every call.
        RoutineArg args[3];
        const wchar_t* text;    // NULL: the error below
        // Read only when text is NULL. ERR_NA then marks the row with 127 decimals and is not an
        // expected error, so this table cannot express a call that should return #N/A.
        ErrorCode error;
    };
    // A value that rounds to zero loses its sign, so -0.004 gives $0.00 without brackets. Decimals
    // are cut to whole numbers, 1.9 to 1, and may not exceed 127: with 128 the result is #VALUE!.
    // A very low number such as -400 is allowed and rounds everything to 0.
    static const NumberTextCase cases[] = {
        {"DOLLAR(1234.567)", Fn_DOLLAR, {NumArg(1234.567)}, L"$1,234.57", ERR_NA},
        {"DOLLAR(1234.567,2)", Fn_DOLLAR, {NumArg(1234.567), NumArg(2)}, L"$1,234.57", ERR_NA},
        {"DOLLAR(-1234.567,0)", Fn_DOLLAR, {NumArg(-1234.567), NumArg(0)}, L"($1,235)", ERR_NA},
        {"DOLLAR(1250,-2)", Fn_DOLLAR, {NumArg(1250), NumArg(-2)}, L"$1,300", ERR_NA},
        {"DOLLAR(-0.004)", Fn_DOLLAR, {NumArg(-0.004)}, L"$0.00", ERR_NA},
        {"DOLLAR(2.5,0)", Fn_DOLLAR, {NumArg(2.5), NumArg(0)}, L"$3", ERR_NA},
        {"DOLLAR(1,1.9)", Fn_DOLLAR, {NumArg(1), NumArg(1.9)}, L"$1.0", ERR_NA},
        {"DOLLAR(5,-400)", Fn_DOLLAR, {NumArg(5), NumArg(-400)}, L"$0", ERR_NA},
        {"DOLLAR(1,128)", Fn_DOLLAR, {NumArg(1), NumArg(128)}, NULL, ERR_VALUE},
        {"FIXED(1234.567,1)", Fn_FIXED, {NumArg(1234.567), NumArg(1)}, L"1,234.6", ERR_NA},
        {"FIXED(1234.567,1,TRUE)", Fn_FIXED, {NumArg(1234.567), NumArg(1), BoolArg(1)}, L"1234.6", ERR_NA},
        {"FIXED(1234.567,2,TRUE)", Fn_FIXED, {NumArg(1234.567), NumArg(2), BoolArg(1)}, L"1234.57", ERR_NA},
        {"FIXED(1234.567,,FALSE)", Fn_FIXED, {NumArg(1234.567), {}, BoolArg(0)}, L"1,234.57", ERR_NA},
        {"FIXED(-0.5,0)", Fn_FIXED, {NumArg(-0.5), NumArg(0)}, L"-1", ERR_NA},
        {"FIXED(-1234567.891,-3)", Fn_FIXED, {NumArg(-1234567.891), NumArg(-3)}, L"-1,235,000", ERR_NA},
        {"FIXED(1.005,2)", Fn_FIXED, {NumArg(1.005), NumArg(2)}, L"1.01", ERR_NA},
        {"FIXED(1e20,0)", Fn_FIXED, {NumArg(1e20), NumArg(0)}, L"100,000,000,000,000,000,000", ERR_NA},
        {"FIXED(0.5,127)", Fn_FIXED, {NumArg(0.5), NumArg(127)}, NULL, ERR_NA},
        {"FIXED(1e300,0) would be cut short", Fn_FIXED, {NumArg(1e300), NumArg(0)}, NULL, ERR_VALUE},
    };
    for (const NumberTextCase& c : cases) {
        SCOPED_TRACE(c.label);
        RoutineResult result;
        CallRoutine(c.routine, c.args, 3, &result);
        if (c.text) {
            // The converted text is kept in a variable so that the pointer from c_str() stays
            // valid during the comparison.
            std::wstring expected = Localised(c.text);
            EXPECT_TRUE(ValueMatches(result.value, IsText(expected.c_str())));
        } else if (c.error == ERR_NA) {
            // 127 decimals are allowed: "0." and 127 digits.
            ASSERT_EQ(VAL_TEXT, result.value.type);
            // Comparing only the length keeps the check independent of which decimal separator is
            // in force.
            EXPECT_EQ(129u, wcslen(result.value.text));
        } else {
            EXPECT_TRUE(ValueMatches(result.value, IsError(c.error)));
        }
    }
}

// The body of a TEST_P runs only for the parameters its suite is instantiated with, so a new
// parameterised fixture needs such a line too.
INSTANTIATE_LOCALE_TESTS(NumberTextTest);

// Replaces the currency sign and expects it to come out unchanged, in front of the number and
// inside the brackets of a negative amount.
TEST_F(TextFunctionsTest, DollarKeepsEveryCurrencySymbolLiteral)
{
    // Positive and negative results are written out separately, since the negative form has its
    // own layout.
    struct SymbolCase {
        const wchar_t* symbol;
        const wchar_t* positive;
        const wchar_t* negative;
    };
    // A full stop, a letter of the date codes or of the exponent would change
    // the code's meaning if the symbol stood in it unescaped.
    static const SymbolCase cases[] = {
        {L"\x20A9", L"\x20A9" L"1,234.57", L"(\x20A9" L"1,234.57)"},
        {L"kr.", L"kr.1,234.57", L"(kr.1,234.57)"},
        {L"E", L"E1,234.57", L"(E1,234.57)"},
        {L"\"", L"\"1,234.57", L"(\"1,234.57)"},
    };
    for (const SymbolCase& c : cases) {
        SCOPED_TRACE(c.symbol);
        // Has to precede both calls, because they are expected to show the symbol of the current
        // pass.
        SET_LOCALE(currencySymbol, c.symbol);
        RoutineResult positive, negative;
        RoutineArg up[] = {NumArg(1234.567)};
        RoutineArg down[] = {NumArg(-1234.567)};
        CallRoutine(Fn_DOLLAR, up, 1, &positive);
        CallRoutine(Fn_DOLLAR, down, 1, &negative);
        EXPECT_TRUE(ValueMatches(positive.value, IsText(c.positive)));
        EXPECT_TRUE(ValueMatches(negative.value, IsText(c.negative)));
    }
}

// When no memory can be had, the result must be #N/A and not an empty or partial text.
TEST_F(TextFunctionsTest, TextResultsWithoutMemoryAreNotAvailable)
{
    // Four arguments are the most a row needs, for REPLACE; the other rows leave the rest absent,
    // and the loop passes all four each time.
    struct MemoryCase {
        const char* label;
        FunctionRoutine routine;
        RoutineArg args[4];
    };
    // SEARCH is listed although it returns a number, so the rule is not limited to functions whose
    // result is a text. CHAR shows that a single character is enough to need memory.
    static const MemoryCase cases[] = {
        {"CHAR", Fn_CHAR, {NumArg(65)}},
        {"REPT", Fn_REPT, {TextArg(L"ab"), NumArg(3)}},
        {"SUBSTITUTE", Fn_SUBSTITUTE, {TextArg(L"a-b"), TextArg(L"-"), TextArg(L"+")}},
        {"REPLACE", Fn_REPLACE, {TextArg(L"abc"), NumArg(1), NumArg(1), TextArg(L"x")}},
        {"SEARCH", Fn_SEARCH, {TextArg(L"b"), TextArg(L"abc")}},
        {"DOLLAR", Fn_DOLLAR, {NumArg(1)}},
        {"PROPER", Fn_PROPER, {TextArg(L"ab")}},
        {"T", Fn_T, {TextArg(L"ab")}},
    };
    for (const MemoryCase& c : cases) {
        SCOPED_TRACE(c.label);
        ExpectNotAvailableWithoutMemory(c.routine, c.args, 4);
    }
}

// Through the interpreter: the arguments converted by the catalogue's letters.
TEST_F(TextFunctionsTest, FormulasGiveTheTextResults)
{
    // The formulas stand without a leading "=". EXACT is wrapped in IF so that its logical value
    // becomes 1 or 0 and can be compared as a number. CHAR(9) supplies the tab that CLEAN has to
    // remove. An error in an argument, as in LEFT(abc,1/0), comes back as the result.
    static const FormulaCase cases[] = {
        {L"LEFT(\"abc\")", IsText(L"a")},
        {L"MID(\"spreadsheet\",3,4)", IsText(L"read")},
        {L"LOWER(\"MiXeD\")", IsText(L"mixed")},
        {L"CLEAN(\"a\"&CHAR(9)&\"b\")", IsText(L"ab")},
        {L"IF(EXACT(\"w\",\"w\"),1,0)", IsNumber(1)},
        {L"IF(EXACT(\"w\",\"W\"),1,0)", IsNumber(0)},
        {L"FIND(\"S\",\"spreadsheet\")", IsError(ERR_VALUE)},
        {L"SEARCH(\"~*\",\"a*b\")", IsNumber(2)},
        {L"TEXT(1234.567,\"#,##0.00\")", IsText(L"1,234.57")},
        {L"TEXT(45366,\"yyyy-mm-dd\")", IsText(L"2024-03-15")},
        {L"TEXT(12,\"000\")", IsText(L"012")},
        {L"TEXT(0.5,\"0%\")", IsText(L"50%")},
        {L"TEXT(0.75,\"hh:mm\")", IsText(L"18:00")},
        {L"TEXT(0.5+1.2345/86400,\"hh:mm:ss.00\")", IsText(L"12:00:01.23")},
        {L"FIXED(1234.567,2,TRUE)", IsText(L"1234.57")},
        {L"DOLLAR(1234.567,2)", IsText(L"$1,234.57")},
        {L"FIND(\"b\",\"abcb\",3)", IsNumber(4)},
        {L"FIND(\"\",\"abc\")", IsNumber(1)},
        {L"FIND(\"a\",\"abc\",4)", IsError(ERR_VALUE)},
        {L"SEARCH(\"B\",\"abc\")", IsNumber(2)},
        {L"SEARCH(\"a?c\",\"xxabc\")", IsNumber(3)},
        {L"SEARCH(\"\",\"\")", IsNumber(1)},
        {L"MID(\"abc\",4,1)", IsText(L"")},
        {L"MID(\"abc\",0,1)", IsError(ERR_VALUE)},
        {L"RIGHT(\"abc\",5)", IsText(L"abc")},
        {L"SUBSTITUTE(\"a-b-c\",\"-\",\"+\",2)", IsText(L"a-b+c")},
        {L"TRIM(\"  a   b  \")", IsText(L"a b")},
        {L"PROPER(\"hello wORLD\")", IsText(L"Hello World")},
        {L"CHAR(256)", IsError(ERR_VALUE)},
        {L"CODE(\"\")", IsError(ERR_VALUE)},
        {L"T(5)", IsText(L"")},
        {L"T(1/0)", IsError(ERR_DIV0)},
        {L"VALUE(\"1,234\")", IsNumber(1234)},
        {L"VALUE(\"abc\")", IsError(ERR_VALUE)},
        // Numbers and logical values arrive as their texts.
        {L"LEN(123.5)", IsNumber(5)},
        {L"CONCATENATE(\"a\",1.5,TRUE)", IsText(L"a1.5TRUE")},
        {L"REPT(\"ab\",3)", IsText(L"ababab")},
        {L"REPT(\"a\",32768)", IsError(ERR_VALUE)},
        {L"LEFT(\"abc\",1/0)", IsError(ERR_DIV0)},
    };
    // Names only the option this run sets; members left out of the initialiser keep their
    // defaults.
    RunFormulaCases(cases, {.workbook = FORMULAS_ON_NEW_POINT_WORKBOOK});
}

// Combines the parameterised locale with an open workbook, which the direct routine calls above do
// without.
class NumberTextFormulaTest : public LocaleTest {
protected:
    void SetUp() override
    {
        // The base class prepares the locale for the current parameter, so it goes first and the
        // workbook is created under that locale.
        LocaleTest::SetUp();
        // A fatal failure in SetUp makes the framework skip the test body, so no formula is
        // evaluated without a workbook.
        ASSERT_EQ(1, CreateWorkbook(NULL));
    }
};

// Repeats part of the DOLLAR and FIXED table as formulas, so that reading numbers and argument
// separators in the formula text is covered along with writing the result.
TEST_P(NumberTextFormulaTest, DollarAndFixedFollowTheRegionalSeparators)
{
    // Arguments are separated by "|" here, because "," already serves as the grouping sign in
    // these texts. The last row passes its number as a quoted text, so the conversion from text
    // must follow the regional decimal sign as well.
    static const FormulaCase cases[] = {
        {L"DOLLAR(1234.567)", IsText(L"$1,234.57")},
        {L"DOLLAR(-1234.567|0)", IsText(L"($1,235)")},
        {L"DOLLAR(1250|-2)", IsText(L"$1,300")},
        {L"FIXED(1234.567|1)", IsText(L"1,234.6")},
        {L"FIXED(1234.567|1|TRUE)", IsText(L"1234.6")},
        {L"FIXED(-0.5|0)", IsText(L"-1")},
        {L"FIXED(\"1234.5\"|1)", IsText(L"1,234.5")},
    };
    // Without this option the formulas would keep the neutral notation of the table, in which "|"
    // stands between the arguments.
    RunFormulaCases(cases, {.text = FORMULA_TEXT_LOCALISED});
}

// Each parameterised fixture is instantiated on its own; the line for NumberTextTest does not
// cover this one.
INSTANTIATE_LOCALE_TESTS(NumberTextFormulaTest);

}  // namespace
