// The criteria matcher: one value against a criterion of every kind and
// operator, COUNTIF over a column of mixed values, and records against
// criteria ranges as the advanced filter asks.
#include "functions/criteria.h"
#include "tests/functions/sheet_formula_support.h"

namespace {

// A criterion or a cell value, built fresh for each row.
struct ValueSpec {
    uint16_t type;
    double number;
    const wchar_t* text;
};

constexpr ValueSpec EMPTY = {VAL_EMPTY, 0, nullptr};
constexpr ValueSpec ARRAY = {VAL_ARRAY, 5, nullptr};  // a one-element array holding the number
constexpr ValueSpec Num(double value) { return {VAL_NUMBER, value, nullptr}; }
constexpr ValueSpec Text(const wchar_t* text) { return {VAL_TEXT, 0, text}; }
constexpr ValueSpec Bool(int value) { return {VAL_LOGICAL, (double)value, nullptr}; }
constexpr ValueSpec Error(ErrorCode code) { return {VAL_ERROR, (double)code, nullptr}; }

CellValue MakeValue(const ValueSpec& spec)
{
    switch (spec.type) {
    case VAL_NUMBER: return NumberValue(spec.number);
    case VAL_TEXT: return TextValue(spec.text);
    case VAL_LOGICAL: return LogicalValue((int)spec.number);
    case VAL_ERROR: return ErrorValue((ErrorCode)(int)spec.number);
    case VAL_ARRAY: {
        CellValue value = {};
        EXPECT_EQ(1, AllocZeroed(&value.array.items, sizeof(CellValue)));
        value.array.items[0] = NumberValue(spec.number);
        value.array.rows = 1;
        value.array.columns = 1;
        value.type = VAL_ARRAY;
        return value;
    }
    default: {
        CellValue value = {};
        value.type = VAL_EMPTY;
        return value;
    }
    }
}

struct MatchCase {
    const char* label;
    ValueSpec criterion;
    ValueSpec value;
    int expected;
};

class CriteriaTest : public SheetFormulaTest {
protected:
    static void RunMatchCases(const MatchCase* cases, size_t count)
    {
        for (size_t i = 0; i < count; i++) {
            const MatchCase& c = cases[i];
            SCOPED_TRACE(c.label);
            CellValue criterion = MakeValue(c.criterion);
            CellValue value = MakeValue(c.value);
            EXPECT_EQ(c.expected, MatchCriterion(&criterion, &value));
            FreeCellValue(&criterion);
            FreeCellValue(&value);
        }
    }
};

TEST_F(CriteriaTest, CriteriaThatAreNotText)
{
    static const MatchCase cases[] = {
        {"empty criterion, number 0", EMPTY, Num(0), 1},
        {"empty criterion, number 5", EMPTY, Num(5), 0},
        {"empty criterion, empty cell", EMPTY, EMPTY, 0},
        {"empty criterion, empty text", EMPTY, Text(L""), 0},
        {"empty criterion, text 0", EMPTY, Text(L"0"), 0},
        {"empty criterion, FALSE", EMPTY, Bool(0), 0},

        {"5, number 5", Num(5), Num(5), 1},
        {"5, a hair above 5: no tolerance", Num(5), Num(5.000000000000001), 0},
        {"5, text 5", Num(5), Text(L"5"), 1},
        {"5, text 5.0", Num(5), Text(L"5.0"), 1},
        {"5, text abc", Num(5), Text(L"abc"), 0},
        {"1, TRUE", Num(1), Bool(1), 0},
        {"0, empty cell", Num(0), EMPTY, 0},
        {"5, an array holding 5", Num(5), ARRAY, 0},

        {"TRUE, TRUE", Bool(1), Bool(1), 1},
        {"TRUE, FALSE", Bool(1), Bool(0), 0},
        {"TRUE, number 1", Bool(1), Num(1), 0},
        {"TRUE, text TRUE", Bool(1), Text(L"TRUE"), 0},
        {"FALSE, empty cell", Bool(0), EMPTY, 0},

        {"#N/A, #N/A", Error(ERR_NA), Error(ERR_NA), 1},
        {"#N/A, #VALUE!", Error(ERR_NA), Error(ERR_VALUE), 0},
        {"#N/A, text #N/A", Error(ERR_NA), Text(L"#N/A"), 0},

        {"array criterion, number 5", ARRAY, Num(5), 0},
        {"array criterion, array", ARRAY, ARRAY, 0},
    };
    RunMatchCases(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(CriteriaTest, EqualityAndPlainTextCriteria)
{
    static const MatchCase cases[] = {
        {"= alone, empty cell", Text(L"="), EMPTY, 1},
        {"= alone, number 0", Text(L"="), Num(0), 0},
        {"= alone, empty text", Text(L"="), Text(L""), 0},
        {"=5, number 5", Text(L"=5"), Num(5), 1},
        {"=5, text 5.0", Text(L"=5"), Text(L"5.0"), 1},
        {"=5, empty cell", Text(L"=5"), EMPTY, 0},
        {"=abc, ABC", Text(L"=abc"), Text(L"ABC"), 1},
        {"=abc, abcd", Text(L"=abc"), Text(L"abcd"), 0},
        {"=a*, ABC", Text(L"=a*"), Text(L"ABC"), 1},
        {"=true, TRUE", Text(L"=true"), Bool(1), 1},
        {"=true, FALSE", Text(L"=true"), Bool(0), 0},
        {"=#n/a, #N/A", Text(L"=#n/a"), Error(ERR_NA), 1},
        {"=5, an array", Text(L"=5"), ARRAY, 0},

        {"empty text, empty cell", Text(L""), EMPTY, 1},
        {"empty text, empty text", Text(L""), Text(L""), 1},
        {"empty text, number 0", Text(L""), Num(0), 0},
        {"empty text, FALSE", Text(L""), Bool(0), 0},
        {"5, number 5", Text(L"5"), Num(5), 1},
        {"5, text 5", Text(L"5"), Text(L"5"), 1},
        {"5, text 5.0", Text(L"5"), Text(L"5.0"), 1},
        {"5, text abc", Text(L"5"), Text(L"abc"), 0},
        {"50%, number 0.5", Text(L"50%"), Num(0.5), 1},
        {"a date, its serial", Text(L"1/15/2024"), Num(45306), 1},
        {"abc, ABC", Text(L"abc"), Text(L"ABC"), 1},
        {"abc, abcd", Text(L"abc"), Text(L"abcd"), 0},
        {"a*, ABC", Text(L"a*"), Text(L"ABC"), 1},
        {"a*, bA: the whole text must match", Text(L"a*"), Text(L"bA"), 0},
        {"?b, ab", Text(L"?b"), Text(L"ab"), 1},
        {"?b, b", Text(L"?b"), Text(L"b"), 0},
        {"~*, *", Text(L"~*"), Text(L"*"), 1},
        {"~*, a", Text(L"~*"), Text(L"a"), 0},
        {"~*, **", Text(L"~*"), Text(L"**"), 0},
        {"~?, ?", Text(L"~?"), Text(L"?"), 1},
        {"a~~b, a~b", Text(L"a~~b"), Text(L"a~b"), 1},
        {"TRUE, TRUE", Text(L"TRUE"), Bool(1), 1},
        {"TRUE, text TRUE", Text(L"TRUE"), Text(L"true"), 1},
        {"TRUE, FALSE", Text(L"TRUE"), Bool(0), 0},
        {"#n/a, #N/A", Text(L"#n/a"), Error(ERR_NA), 1},
        {"#n/a, #NUM!", Text(L"#n/a"), Error(ERR_NUM), 0},
        {"> alone is plain text", Text(L">"), Text(L">"), 1},
        {"> alone, number", Text(L">"), Num(5), 0},
        {"< alone is plain text", Text(L"<"), Text(L"<"), 1},
        {"5, an array", Text(L"5"), ARRAY, 0},
    };
    RunMatchCases(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(CriteriaTest, NotEqualCriteria)
{
    static const MatchCase cases[] = {
        {"<> alone, empty cell", Text(L"<>"), EMPTY, 0},
        {"<> alone, number 0", Text(L"<>"), Num(0), 1},
        {"<> alone, empty text", Text(L"<>"), Text(L""), 1},
        {"<> alone, TRUE", Text(L"<>"), Bool(1), 1},
        {"<> alone, an error", Text(L"<>"), Error(ERR_DIV0), 1},
        {"<> alone, an array", Text(L"<>"), ARRAY, 0},
        {"<>5, number 5", Text(L"<>5"), Num(5), 0},
        {"<>5, number 4", Text(L"<>5"), Num(4), 1},
        {"<>5, text 5.0", Text(L"<>5"), Text(L"5.0"), 0},
        {"<>5, text abc", Text(L"<>5"), Text(L"abc"), 1},
        {"<>5, empty cell", Text(L"<>5"), EMPTY, 1},
        {"<>a*, ABC", Text(L"<>a*"), Text(L"ABC"), 0},
        {"<>a*, bcd", Text(L"<>a*"), Text(L"bcd"), 1},
        {"<>#N/A, #N/A", Text(L"<>#N/A"), Error(ERR_NA), 0},
        {"<>#N/A, #DIV/0!", Text(L"<>#N/A"), Error(ERR_DIV0), 1},
        {"<>#N/A, number", Text(L"<>#N/A"), Num(1), 1},
        {"<>#N/A, text", Text(L"<>#N/A"), Text(L"x"), 1},
        {"<>#N/A, TRUE", Text(L"<>#N/A"), Bool(1), 1},
        {"<>true, TRUE", Text(L"<>true"), Bool(1), 0},
        {"<>true, FALSE", Text(L"<>true"), Bool(0), 1},
    };
    RunMatchCases(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(CriteriaTest, OrderingCriteria)
{
    static const MatchCase cases[] = {
        {">=10, 10", Text(L">=10"), Num(10), 1},
        {">=10, 9.5", Text(L">=10"), Num(9.5), 0},
        {">=10, text 20: a number operand never meets a text", Text(L">=10"), Text(L"20"), 0},
        {">=10, empty cell", Text(L">=10"), EMPTY, 0},
        {">=b, b", Text(L">=b"), Text(L"b"), 1},
        {">=b, B", Text(L">=b"), Text(L"B"), 1},
        {">=b, a", Text(L">=b"), Text(L"a"), 0},
        {">=b, number", Text(L">=b"), Num(5), 0},
        {"<=5, 5", Text(L"<=5"), Num(5), 1},
        {"<=5, 6", Text(L"<=5"), Num(6), 0},
        {"<=b, B", Text(L"<=b"), Text(L"B"), 1},
        {"<=b, c", Text(L"<=b"), Text(L"c"), 0},
        {">5, 6", Text(L">5"), Num(6), 1},
        {">5, 5", Text(L">5"), Num(5), 0},
        {">5, text 6", Text(L">5"), Text(L"6"), 0},
        {">5, text abc", Text(L">5"), Text(L"abc"), 0},
        {">b, C", Text(L">b"), Text(L"C"), 1},
        {">b, c", Text(L">b"), Text(L"c"), 1},
        {">b, B", Text(L">b"), Text(L"B"), 0},
        {">b, b1", Text(L">b"), Text(L"b1"), 1},
        {">b, [ sorts after the folded letters", Text(L">b"), Text(L"["), 0},
        {"<5, -1", Text(L"<5"), Num(-1), 1},
        {"<b, a", Text(L"<b"), Text(L"a"), 1},
        {"<b, B", Text(L"<b"), Text(L"B"), 0},
        {"<b, empty text", Text(L"<b"), Text(L""), 1},
        {"<b, empty cell", Text(L"<b"), EMPTY, 0},
        {">=1/15/2024, that day", Text(L">=1/15/2024"), Num(45306), 1},
        {">=1/15/2024, the day before", Text(L">=1/15/2024"), Num(45305), 0},
        {"<1/15/2024, the day before", Text(L"<1/15/2024"), Num(45305), 1},
        {">5, #N/A", Text(L">5"), Error(ERR_NA), 0},

        {">=FALSE, TRUE", Text(L">=FALSE"), Bool(1), 1},
        {">=false, FALSE", Text(L">=false"), Bool(0), 1},
        {">=TRUE, FALSE", Text(L">=TRUE"), Bool(0), 0},
        {">=x, TRUE", Text(L">=x"), Bool(1), 1},
        {">=x, FALSE", Text(L">=x"), Bool(0), 0},
        {"<=TRUE, TRUE", Text(L"<=TRUE"), Bool(1), 1},
        {"<=TRUE, FALSE", Text(L"<=TRUE"), Bool(0), 1},
        {"<=FALSE, TRUE", Text(L"<=FALSE"), Bool(1), 0},
        {"<=x, FALSE", Text(L"<=x"), Bool(0), 1},
        {">FALSE, TRUE", Text(L">FALSE"), Bool(1), 1},
        {">FALSE, FALSE", Text(L">FALSE"), Bool(0), 0},
        {">TRUE, TRUE", Text(L">TRUE"), Bool(1), 0},
        {">TRUE, FALSE", Text(L">TRUE"), Bool(0), 0},
        {"<TRUE, FALSE", Text(L"<TRUE"), Bool(0), 1},
        {"<TRUE, TRUE", Text(L"<TRUE"), Bool(1), 0},
        {"<FALSE, FALSE", Text(L"<FALSE"), Bool(0), 0},
        {"<FALSE, TRUE", Text(L"<FALSE"), Bool(1), 0},
    };
    RunMatchCases(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(CriteriaTest, NumberCriterionConvertsTheTextInPlace)
{
    CellValue criterion = NumberValue(5);
    CellValue value = TextValue(L"5.0");
    EXPECT_EQ(1, MatchCriterion(&criterion, &value));
    EXPECT_EQ(L"5", DescribeValue(value));
    FreeCellValue(&value);

    // The text criterion leaves the value as it was.
    CellValue pattern = TextValue(L"5");
    value = TextValue(L"5.0");
    EXPECT_EQ(1, MatchCriterion(&pattern, &value));
    EXPECT_EQ(L"'5.0'", DescribeValue(value));
    FreeCellValue(&value);
    FreeCellValue(&pattern);
}

TEST_F(CriteriaTest, CountIfOverAColumnOfMixedValues)
{
    // A1:A7: the number 5, the texts 5, 5.0 and abc, TRUE, an empty cell, #N/A.
    EnterRows(0, 0, {{L"5"}, {L"=\"5\""}, {L"=\"5.0\""}, {L"abc"}, {L"TRUE"}, {nullptr}, {L"=NA()"}});
    static const FormulaCase cases[] = {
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
    ExpectComputed(cases, sizeof cases / sizeof cases[0]);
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
    auto accepted = [&](int firstColumn, int lastColumn, int lastRow) {
        SheetRange list = {SHEET1, {0, 0, 4, 2}};
        SheetRange criteria = {SHEET1, {9, (uint8_t)firstColumn, (uint16_t)lastRow, (uint8_t)lastColumn}};
        std::wstring names;
        for (int row = 1; row <= 4; row++) {
            if (MatchCriteriaRange(&list, row, &criteria)) names += ValueAt(SHEET1, row, 0);
        }
        return names;
    };
    static const struct {
        const char* label;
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
    EnterRows(1, 6, {{L"y"}});
    SheetRange list = {SHEET1, {0, 0, 2, 2}};
    SheetRange criteria = {SHEET1, {0, 6, 1, 6}};
    EXPECT_EQ(0, MatchCriteriaRange(&list, 1, &criteria));
    EXPECT_EQ(1, MatchCriteriaRange(&list, 2, &criteria));
    // Without an empty database header the condition names no column.
    SheetRange named = {SHEET1, {0, 0, 2, 0}};
    EXPECT_EQ(1, MatchCriteriaRange(&named, 1, &criteria));
}

}  // namespace
