// The formula checker, the number-format hint and the operand scanners.
#include "tests/workbook/formula_syntax_fixture.h"
#include "tests/common/cell_support.h"

namespace {

// Feeds literal texts with start and end indexes to the constant classifier, the operand scanners
// and the formula checker, and compares the value, the stop position or the verdict. Content that
// is no logical, error, number or quoted text comes back as text without its trailing blanks, so
// "abc  " gives 'abc'.
TEST_F(FormulaSyntaxTest, ClassifiesConstants)
{
    static const struct {
        const wchar_t* text;
        const wchar_t* value;
    } cases[] = {
        {L"TRUE", L"TRUE"},
        {L"false  ", L"FALSE"},
        {L"#n/a", L"#N/A"},
        {L"#DIV/0! ", L"#DIV/0!"},
        {L"1.5", L"1.5"},
        {L"1e3", L"1000"},
        {L"-2", L"-2"},
        {L"\"abc\"", L"'abc'"},
        {L"\"abc\"  ", L"'abc'"},
        {L"A1", L"'A1'"},
        {L"abc  ", L"'abc'"},
        {L"TRUEX", L"'TRUEX'"},
        {L"1,000", L"'1,000'"},                 // no thousands separators in constants
        {L"\"", L"'\"'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CellValue value = {};
        EXPECT_EQ(1, ClassifyConstant(c.text, 0, (int)wcslen(c.text), &value));
        EXPECT_EQ(c.value, DescribeValue(value));
        FreeCellValue(&value);
    }
    // An empty span gives 0, while a single character is enough for 1; a null output pointer asks
    // for the verdict alone.
    EXPECT_EQ(0, ClassifyConstant(L"x", 0, 0, NULL));
    EXPECT_EQ(1, ClassifyConstant(L"x", 0, 1, NULL));
}

TEST_F(FormulaSyntaxTest, MatchesKeywordsAndNumberLiterals)
{
    // Case is ignored, and the third argument is the end index: with 3, only "if" is in view and
    // the parenthesis falls outside.
    EXPECT_EQ(1, MatchKeywordAt(L"=if(x", 1, 5, L"IF("));
    EXPECT_EQ(0, MatchKeywordAt(L"=if(x", 1, 3, L"IF("));     // the text ends first
    EXPECT_EQ(0, MatchKeywordAt(L"=iff(", 1, 5, L"IF("));
    // Blanks around the exponent letter belong to the literal, so the scan ends at 5.
    EXPECT_EQ(5, SkipNumberLiteral(L"5 E 2", 0, 5));
    EXPECT_EQ(1, SkipNumberLiteral(L"5 Ex", 0, 4));           // no exponent digits: the literal ends at 5
    // The result is the index of the "1", past the name, the parenthesis and two blanks.
    EXPECT_EQ(4, SkipOpenParen(L"f(  1)", 0, 6));
}

TEST_F(FormulaSyntaxTest, RefusesNestingBeyondTheLimit)
{
    // Accepts needs the checker to stop exactly at the text's end, so a partly read formula counts
    // as refused.
    std::wstring deep = L"=" + std::wstring(FORMULA_NESTING_LIMIT - 1, L'(') + L"1" +
                        std::wstring(FORMULA_NESTING_LIMIT - 1, L')');
    EXPECT_EQ(1, Accepts(deep));
    std::wstring deeper = L"=" + std::wstring(10000, L'(') + L"1" + std::wstring(10000, L')');
    EXPECT_EQ(0, Accepts(deeper));
    // Nesting through function arguments must be refused too, not just bare parentheses.
    std::wstring calls = L"=";
    for (int i = 0; i < 5000; i++) calls += L"ABS(";
    calls += L"1" + std::wstring(5000, L')');
    EXPECT_EQ(0, Accepts(calls));
}

}  // namespace
