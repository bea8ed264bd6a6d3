// The criteria matcher: one value against a criterion of every kind and
// operator, COUNTIF over a column of mixed values, and records against
// criteria ranges as the advanced filter asks.
#include "functions/criteria.h"
#include "tests/common/routine_support.h"

namespace {

// An empty criterion or cell, and a one-element array holding the number 5.
const RoutineArg EMPTY = EmptyArg();
// Every table row that uses it expects no match, even against the number 5: the matcher does not
// unwrap an array, however small.
const RoutineArg ARRAY = ArrayArg(1, 1, {5});

// Criterion and value are kept as descriptions and turned into real cell values for each run, so
// the static tables own nothing that matching could alter.
struct MatchCase {
    // Names the criterion first and the value after the comma; it is what a failure report shows.
    const char* label;
    RoutineArg criterion;
    RoutineArg value;
    int expected;
};

class CriteriaTest : public FormulaTest {
protected:
    // Runs one table through MatchCriterion. Both values are built anew for every row because
    // matching can rewrite the value in place. A mismatch is only recorded, so the later rows
    // still run and both values are still freed.
    static void RunMatchCases(const MatchCase* cases, size_t count)
    {
        for (size_t i = 0; i < count; i++) {
            const MatchCase& c = cases[i];
            SCOPED_TRACE(c.label);
            CellValue criterion = MakeArgValue(c.criterion);
            CellValue value = MakeArgValue(c.value);
            EXPECT_EQ(c.expected, MatchCriterion(&criterion, &value));
            FreeCellValue(&criterion);
            FreeCellValue(&value);
        }
    }
};

TEST_F(CriteriaTest, CriteriaThatAreNotText)
{
    // An empty criterion stands for the number 0 and matches nothing else here, not even an empty
    // cell. A number criterion compares exactly, but also accepts a text that reads as the same
    // number, so 5 meets "5.0". Types are otherwise kept apart: TRUE does not meet 1, and an error
    // matches only the same error, not its spelling as text.
    static const MatchCase cases[] = {
        {"empty criterion, number 0", EMPTY, NumArg(0), 1},
        {"empty criterion, number 5", EMPTY, NumArg(5), 0},
        {"empty criterion, empty cell", EMPTY, EMPTY, 0},
        {"empty criterion, empty text", EMPTY, TextArg(L""), 0},
        {"empty criterion, text 0", EMPTY, TextArg(L"0"), 0},
        {"empty criterion, FALSE", EMPTY, BoolArg(0), 0},

        {"5, number 5", NumArg(5), NumArg(5), 1},
        {"5, a hair above 5: no tolerance", NumArg(5), NumArg(5.000000000000001), 0},
        {"5, text 5", NumArg(5), TextArg(L"5"), 1},
        {"5, text 5.0", NumArg(5), TextArg(L"5.0"), 1},
        {"5, text abc", NumArg(5), TextArg(L"abc"), 0},
        {"1, TRUE", NumArg(1), BoolArg(1), 0},
        {"0, empty cell", NumArg(0), EMPTY, 0},
        {"5, an array holding 5", NumArg(5), ARRAY, 0},

        {"TRUE, TRUE", BoolArg(1), BoolArg(1), 1},
        {"TRUE, FALSE", BoolArg(1), BoolArg(0), 0},
        {"TRUE, number 1", BoolArg(1), NumArg(1), 0},
        {"TRUE, text TRUE", BoolArg(1), TextArg(L"TRUE"), 0},
        {"FALSE, empty cell", BoolArg(0), EMPTY, 0},

        {"#N/A, #N/A", ErrorArg(ERR_NA), ErrorArg(ERR_NA), 1},
        {"#N/A, #VALUE!", ErrorArg(ERR_NA), ErrorArg(ERR_VALUE), 0},
        {"#N/A, text #N/A", ErrorArg(ERR_NA), TextArg(L"#N/A"), 0},

        {"array criterion, number 5", ARRAY, NumArg(5), 0},
        {"array criterion, array", ARRAY, ARRAY, 0},
    };
    RunMatchCases(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(CriteriaTest, EqualityAndPlainTextCriteria)
{
    // The operand is read as it would be typed: "50%" is 0.5 and "1/15/2024" the serial 45306.
    // What is left as text is compared without regard to case and must cover the whole value; *
    // and ? are wildcards and ~ makes the next character literal. "=" alone matches an empty cell
    // but not an empty text, whereas an empty criterion text matches both. A lone ">" or "<" has
    // no operand and is taken as ordinary text.
    static const MatchCase cases[] = {
        {"= alone, empty cell", TextArg(L"="), EMPTY, 1},
        {"= alone, number 0", TextArg(L"="), NumArg(0), 0},
        {"= alone, empty text", TextArg(L"="), TextArg(L""), 0},
        {"=5, number 5", TextArg(L"=5"), NumArg(5), 1},
        {"=5, text 5.0", TextArg(L"=5"), TextArg(L"5.0"), 1},
        {"=5, empty cell", TextArg(L"=5"), EMPTY, 0},
        {"=abc, ABC", TextArg(L"=abc"), TextArg(L"ABC"), 1},
        {"=abc, abcd", TextArg(L"=abc"), TextArg(L"abcd"), 0},
        {"=a*, ABC", TextArg(L"=a*"), TextArg(L"ABC"), 1},
        {"=true, TRUE", TextArg(L"=true"), BoolArg(1), 1},
        {"=true, FALSE", TextArg(L"=true"), BoolArg(0), 0},
        {"=#n/a, #N/A", TextArg(L"=#n/a"), ErrorArg(ERR_NA), 1},
        {"=5, an array", TextArg(L"=5"), ARRAY, 0},

        {"empty text, empty cell", TextArg(L""), EMPTY, 1},
        {"empty text, empty text", TextArg(L""), TextArg(L""), 1},
        {"empty text, number 0", TextArg(L""), NumArg(0), 0},
        {"empty text, FALSE", TextArg(L""), BoolArg(0), 0},
        {"5, number 5", TextArg(L"5"), NumArg(5), 1},
        {"5, text 5", TextArg(L"5"), TextArg(L"5"), 1},
        {"5, text 5.0", TextArg(L"5"), TextArg(L"5.0"), 1},
        {"5, text abc", TextArg(L"5"), TextArg(L"abc"), 0},
        {"50%, number 0.5", TextArg(L"50%"), NumArg(0.5), 1},
        {"a date, its serial", TextArg(L"1/15/2024"), NumArg(45306), 1},
        {"abc, ABC", TextArg(L"abc"), TextArg(L"ABC"), 1},
        {"abc, abcd", TextArg(L"abc"), TextArg(L"abcd"), 0},
        {"a*, ABC", TextArg(L"a*"), TextArg(L"ABC"), 1},
        {"a*, bA: the whole text must match", TextArg(L"a*"), TextArg(L"bA"), 0},
        {"?b, ab", TextArg(L"?b"), TextArg(L"ab"), 1},
        {"?b, b", TextArg(L"?b"), TextArg(L"b"), 0},
        {"~*, *", TextArg(L"~*"), TextArg(L"*"), 1},
        {"~*, a", TextArg(L"~*"), TextArg(L"a"), 0},
        {"~*, **", TextArg(L"~*"), TextArg(L"**"), 0},
        {"~?, ?", TextArg(L"~?"), TextArg(L"?"), 1},
        {"a~~b, a~b", TextArg(L"a~~b"), TextArg(L"a~b"), 1},
        {"TRUE, TRUE", TextArg(L"TRUE"), BoolArg(1), 1},
        {"TRUE, text TRUE", TextArg(L"TRUE"), TextArg(L"true"), 1},
        {"TRUE, FALSE", TextArg(L"TRUE"), BoolArg(0), 0},
        {"#n/a, #N/A", TextArg(L"#n/a"), ErrorArg(ERR_NA), 1},
        {"#n/a, #NUM!", TextArg(L"#n/a"), ErrorArg(ERR_NUM), 0},
        {"> alone is plain text", TextArg(L">"), TextArg(L">"), 1},
        {"> alone, number", TextArg(L">"), NumArg(5), 0},
        {"< alone is plain text", TextArg(L"<"), TextArg(L"<"), 1},
        {"5, an array", TextArg(L"5"), ARRAY, 0},
    };
    RunMatchCases(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(CriteriaTest, NotEqualCriteria)
{
    // "<>" alone asks for anything that is not an empty cell, so an empty text, 0 and even an
    // error match; the array is refused all the same. With an operand, values of another type
    // count as different: "<>5" accepts "abc" and an empty cell. The text "5.0" is still refused,
    // because it equals 5 under the same conversion that equality uses.
    static const MatchCase cases[] = {
        {"<> alone, empty cell", TextArg(L"<>"), EMPTY, 0},
        {"<> alone, number 0", TextArg(L"<>"), NumArg(0), 1},
        {"<> alone, empty text", TextArg(L"<>"), TextArg(L""), 1},
        {"<> alone, TRUE", TextArg(L"<>"), BoolArg(1), 1},
        {"<> alone, an error", TextArg(L"<>"), ErrorArg(ERR_DIV0), 1},
        {"<> alone, an array", TextArg(L"<>"), ARRAY, 0},
        {"<>5, number 5", TextArg(L"<>5"), NumArg(5), 0},
        {"<>5, number 4", TextArg(L"<>5"), NumArg(4), 1},
        {"<>5, text 5.0", TextArg(L"<>5"), TextArg(L"5.0"), 0},
        {"<>5, text abc", TextArg(L"<>5"), TextArg(L"abc"), 1},
        {"<>5, empty cell", TextArg(L"<>5"), EMPTY, 1},
        {"<>a*, ABC", TextArg(L"<>a*"), TextArg(L"ABC"), 0},
        {"<>a*, bcd", TextArg(L"<>a*"), TextArg(L"bcd"), 1},
        {"<>#N/A, #N/A", TextArg(L"<>#N/A"), ErrorArg(ERR_NA), 0},
        {"<>#N/A, #DIV/0!", TextArg(L"<>#N/A"), ErrorArg(ERR_DIV0), 1},
        {"<>#N/A, number", TextArg(L"<>#N/A"), NumArg(1), 1},
        {"<>#N/A, text", TextArg(L"<>#N/A"), TextArg(L"x"), 1},
        {"<>#N/A, TRUE", TextArg(L"<>#N/A"), BoolArg(1), 1},
        {"<>true, TRUE", TextArg(L"<>true"), BoolArg(1), 0},
        {"<>true, FALSE", TextArg(L"<>true"), BoolArg(0), 1},
    };
    RunMatchCases(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(CriteriaTest, OrderingCriteria)
{
    // Ordering is stricter about types than equality: ">=10" refuses the text "20", although "=5"
    // accepts the text "5.0". Text operands ignore case, so ">b" refuses "B". An empty cell does
    // not count as an empty text: "<b" accepts the latter only. Logical values order FALSE below
    // TRUE, and in the ">=x" rows an operand that is not logical acts as TRUE would.
    static const MatchCase cases[] = {
        {">=10, 10", TextArg(L">=10"), NumArg(10), 1},
        {">=10, 9.5", TextArg(L">=10"), NumArg(9.5), 0},
        {">=10, text 20: a number operand never meets a text", TextArg(L">=10"), TextArg(L"20"), 0},
        {">=10, empty cell", TextArg(L">=10"), EMPTY, 0},
        {">=b, b", TextArg(L">=b"), TextArg(L"b"), 1},
        {">=b, B", TextArg(L">=b"), TextArg(L"B"), 1},
        {">=b, a", TextArg(L">=b"), TextArg(L"a"), 0},
        {">=b, number", TextArg(L">=b"), NumArg(5), 0},
        {"<=5, 5", TextArg(L"<=5"), NumArg(5), 1},
        {"<=5, 6", TextArg(L"<=5"), NumArg(6), 0},
        {"<=b, B", TextArg(L"<=b"), TextArg(L"B"), 1},
        {"<=b, c", TextArg(L"<=b"), TextArg(L"c"), 0},
        {">5, 6", TextArg(L">5"), NumArg(6), 1},
        {">5, 5", TextArg(L">5"), NumArg(5), 0},
        {">5, text 6", TextArg(L">5"), TextArg(L"6"), 0},
        {">5, text abc", TextArg(L">5"), TextArg(L"abc"), 0},
        {">b, C", TextArg(L">b"), TextArg(L"C"), 1},
        {">b, c", TextArg(L">b"), TextArg(L"c"), 1},
        {">b, B", TextArg(L">b"), TextArg(L"B"), 0},
        {">b, b1", TextArg(L">b"), TextArg(L"b1"), 1},
        {">b, [ sorts after the folded letters", TextArg(L">b"), TextArg(L"["), 0},
        {"<5, -1", TextArg(L"<5"), NumArg(-1), 1},
        {"<b, a", TextArg(L"<b"), TextArg(L"a"), 1},
        {"<b, B", TextArg(L"<b"), TextArg(L"B"), 0},
        {"<b, empty text", TextArg(L"<b"), TextArg(L""), 1},
        {"<b, empty cell", TextArg(L"<b"), EMPTY, 0},
        {">=1/15/2024, that day", TextArg(L">=1/15/2024"), NumArg(45306), 1},
        {">=1/15/2024, the day before", TextArg(L">=1/15/2024"), NumArg(45305), 0},
        {"<1/15/2024, the day before", TextArg(L"<1/15/2024"), NumArg(45305), 1},
        {">5, #N/A", TextArg(L">5"), ErrorArg(ERR_NA), 0},

        {">=FALSE, TRUE", TextArg(L">=FALSE"), BoolArg(1), 1},
        {">=false, FALSE", TextArg(L">=false"), BoolArg(0), 1},
        {">=TRUE, FALSE", TextArg(L">=TRUE"), BoolArg(0), 0},
        {">=x, TRUE", TextArg(L">=x"), BoolArg(1), 1},
        {">=x, FALSE", TextArg(L">=x"), BoolArg(0), 0},
        {"<=TRUE, TRUE", TextArg(L"<=TRUE"), BoolArg(1), 1},
        {"<=TRUE, FALSE", TextArg(L"<=TRUE"), BoolArg(0), 1},
        {"<=FALSE, TRUE", TextArg(L"<=FALSE"), BoolArg(1), 0},
        {"<=x, FALSE", TextArg(L"<=x"), BoolArg(0), 1},
        {">FALSE, TRUE", TextArg(L">FALSE"), BoolArg(1), 1},
        {">FALSE, FALSE", TextArg(L">FALSE"), BoolArg(0), 0},
        {">TRUE, TRUE", TextArg(L">TRUE"), BoolArg(1), 0},
        {">TRUE, FALSE", TextArg(L">TRUE"), BoolArg(0), 0},
        {"<TRUE, FALSE", TextArg(L"<TRUE"), BoolArg(0), 1},
        {"<TRUE, TRUE", TextArg(L"<TRUE"), BoolArg(1), 0},
        {"<FALSE, FALSE", TextArg(L"<FALSE"), BoolArg(0), 0},
        {"<FALSE, TRUE", TextArg(L"<FALSE"), BoolArg(1), 0},
    };
    RunMatchCases(cases, sizeof cases / sizeof cases[0]);
}

// Pins a side effect that callers must reckon with: a number criterion may change the value it is
// given, so a value that has to keep its text needs a copy.
TEST_F(CriteriaTest, NumberCriterionConvertsTheTextInPlace)
{
    CellValue criterion = NumberValue(5);
    CellValue value = TextValue(L"5.0");
    EXPECT_EQ(1, MatchCriterion(&criterion, &value));
    // Numbers are described bare and texts in single quotes, so the missing quotes and the lost
    // ".0" show that the text has become the number 5.
    EXPECT_EQ(L"5", DescribeValue(value));
    FreeCellValue(&value);

    // The text criterion leaves the value as it was.
    CellValue pattern = TextValue(L"5");
    // The first value was converted and then freed, so the second half needs a new text to start
    // from.
    value = TextValue(L"5.0");
    EXPECT_EQ(1, MatchCriterion(&pattern, &value));
    // Equality was found here too, by way of the number 5, yet the value still has its quotes and
    // its original spelling.
    EXPECT_EQ(L"'5.0'", DescribeValue(value));
    FreeCellValue(&value);
    FreeCellValue(&pattern);
}

// Each inner list is one row, so the entries run down column A. The formulas ="5" and ="5.0" are
// needed to get texts, since a typed 5 would become a number, and nullptr leaves A6 empty.
TEST_F(CriteriaTest, CountIfOverAColumnOfMixedValues)
{
    // A1:A7: the number 5, the texts 5, 5.0 and abc, TRUE, an empty cell, #N/A.
    EnterRows(0, 0, {{L"5"}, {L"=\"5\""}, {L"=\"5.0\""}, {L"abc"}, {L"TRUE"}, {nullptr}, {L"=NA()"}});
    // The 3 for criterion 5 comes from A1, A2 and A3, the last through its conversion to a number.
    // "<>" counts all but the empty A6, the error included, while "<>#N/A" counts all but A7, the
    // empty cell included. ">4" finds only the number in A1, because ordering skips the texts "5"
    // and "5.0". "A*" finds abc but not TRUE, which is no text.
    static const CellCase cases[] = {
        {L"=COUNTIF(A1:A7,5)", L"3"},
        {L"=COUNTIF(A1:A7,\"5\")", L"3"},
        {L"=COUNTIF(A1:A7,\"=\")", L"1"},
        {L"=COUNTIF(A1:A7,\"<>\")", L"6"},
        {L"=COUNTIF(A1:A7,\"\")", L"1"},
        {L"=COUNTIF(A1:A7,B1)", L"0"},  // an empty cell as criterion matches only the number 0
        {L"=COUNTIF(A1:A7,TRUE)", L"1"},
        {L"=COUNTIF(A1:A7,\">=FALSE\")", L"1"},
        {L"=COUNTIF(A1:A7,\"A*\")", L"1"},
        {L"=COUNTIF(A1:A7,\"#n/a\")", L"1"},
        {L"=COUNTIF(A1:A7,#N/A)", L"1"},  // the error itself reaches the matcher
        {L"=COUNTIF(A1:A7,\"<>#N/A\")", L"6"},
        {L"=COUNTIF(A1:A7,\">4\")", L"1"},
    };
    RunCells(cases);
}

// The advanced filter's question: which records of a list a criteria range accepts.
TEST_F(CriteriaTest, RecordsAgainstCriteriaRanges)
{
    // The list A1:C5; its third header is the number 2004.
    EnterRows(0, 0, {{L"Name", L"City", L"2004"},
                     {L"Ann", L"Oslo", L"10"},
                     {L"Bob", L"Rome", L"20"},
                     {L"Cid", L"Oslo", L"30"},
                     {L"Dan", L"Paris", L"40"}});
    // Criteria ranges, each from row 10 down: header row first.
    EnterRows(9, 4, {{L"City", L"city", L"Colour", L"=\"2004\"", L"Name", L"City", L"City"},
                     {L"*o*", L"<P", L"red", L">25", nullptr, L"Rome", L"Oslo"},
                     {nullptr, nullptr, nullptr, nullptr, nullptr, L"Paris", L">=P"}});
    // Returns the names of the accepted records, joined in list order. The criteria always start
    // at the header in row index 9, so a last row of 9 means no condition rows, 10 means one and
    // 11 means two.
    auto accepted = [&](int firstColumn, int lastColumn, int lastRow) {
        // Bounds are zero-based and inclusive, in the order first row, first column, last row,
        // last column: this is A1:C5 with its header row.
        SheetRange list = {SHEET1, {0, 0, 4, 2}};
        SheetRange criteria = {SHEET1, {9, (uint8_t)firstColumn, (uint16_t)lastRow, (uint8_t)lastColumn}};
        std::wstring names;
        // Starts at 1 to pass over the header. Each record is asked about once, so one that
        // satisfies several criteria rows still adds its name a single time.
        for (int row = 1; row <= 4; row++) {
            // ValueAt describes a text with its quotes, which is why the expected strings look
            // like 'Ann''Bob'.
            if (MatchCriteriaRange(&list, row, &criteria)) names += ValueAt(SHEET1, row, 0);
        }
        return names;
    };
    // Conditions within a row must all hold, while one satisfied row is enough. For columns 9 to
    // 10 the first row asks for Rome and Oslo at once, which no record meets; the second asks for
    // Paris and ">=P", which leaves Dan. A header row alone accepts nothing, but a blank row below
    // it sets no condition and accepts everything. Headers are matched without regard to case, so
    // "city" also finds City.
    static const struct {
        const char* label;
        // Zero-based sheet columns of the criteria range, 4 being E, and its last row.
        int firstColumn, lastColumn, lastRow;
        const wchar_t* expected;
    } cases[] = {
        {"header row only", 4, 4, 9, L""},
        {"one condition", 4, 4, 10, L"'Ann''Bob''Cid'"},
        {"the same column twice in a row: both hold", 4, 5, 10, L"'Ann''Cid'"},
        {"a header naming no column is ignored", 6, 6, 10, L"'Ann''Bob''Cid''Dan'"},
        {"a text header equals the number header 2004", 7, 7, 10, L"'Cid''Dan'"},
        {"an empty criteria row accepts every record", 8, 8, 11, L"'Ann''Bob''Cid''Dan'"},
        {"two rows: either holds, each record once", 9, 9, 11, L"'Bob''Dan'"},
        {"rows of two conditions", 9, 10, 11, L"'Dan'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.expected, accepted(c.firstColumn, c.lastColumn, c.lastRow));
    }
}

TEST_F(CriteriaTest, EmptyHeadersPairWithEmptyHeaders)
{
    // B1 is an empty header; the criteria cell G2 stands under the empty G1.
    EnterRows(0, 0, {{L"Name", nullptr, L"Age"}, {L"Ann", L"x", L"30"}, {L"Bob", L"y", L"40"}});
    // Only G2 is filled. G1 stays blank and serves as the empty criteria header.
    EnterRows(1, 6, {{L"y"}});
    SheetRange list = {SHEET1, {0, 0, 2, 2}};
    SheetRange criteria = {SHEET1, {0, 6, 1, 6}};
    // The blank G1 pairs with the blank B1, so the condition applies to the second column: Ann has
    // x there and is refused, while Bob has y and is accepted.
    EXPECT_EQ(0, MatchCriteriaRange(&list, 1, &criteria));
    EXPECT_EQ(1, MatchCriteriaRange(&list, 2, &criteria));
    // Without an empty database header the condition names no column.
    SheetRange named = {SHEET1, {0, 0, 2, 0}};
    // The list is now A1:A3, whose only header is Name. The condition is therefore dropped, like
    // the one under Colour in the test above, and the record refused before is accepted.
    EXPECT_EQ(1, MatchCriteriaRange(&named, 1, &criteria));
}

}  // namespace
