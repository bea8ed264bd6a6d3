// The formula checker, the number-format hint and the operand scanners.
#include "tests/common/cell_support.h"

namespace {

class FormulaSyntaxTest : public FormulaTest {};

// 1 when the checker takes the whole text as a formula.
int Accepts(const std::wstring& text, int* hint = NULL)
{
    return CheckExpression(SHEET1, text.c_str(), 0, (int)text.size(), EXPR_LIST_ENDS, hint) == (int)text.size();
}

TEST_F(FormulaSyntaxTest, AcceptsAndRefusesFormulas)
{
    AddName(L"Rate", L"=0.05");
    AddName(L"MyFn", L"=Macro1!$A$1");
    std::wstring thirty = L"=SUM(1", thirtyOne;
    for (int i = 2; i <= 30; i++) thirty += L",1";
    thirtyOne = thirty + L",1)";
    thirty += L")";
    static const struct {
        const wchar_t* text;
        int accepted;
    } cases[] = {
        {L"=1+2", 1},
        {L"=SUM(1,,2)", 1},                 // optional arguments may be empty
        {L"=SUM(1 )", 1},
        {L"=sum(A1:A3)", 1},
        {L"=DAYS360(A1,B1)", 1},
        {L"=IF(TRUE,,2)", 1},
        {L"={1,2;3,4}", 1},
        {L"={1,A1}", 1},
        {L"=A1 B1", 1},                     // intersection
        {L"=A1 + B1", 1},                   // blanks before an operator are skipped
        {L"=A1:B2 C1:C5", 1},
        {L"=foo", 1},                       // a bare word runs to the next separator
        {L"=foo bar", 1},
        {L"=foo+1", 1},
        {L"=\"abc", 1},                     // an unclosed string runs to the end
        {L"=5 E 2", 1},
        {L"=-2^2", 1},
        {L"=2*-3", 1},
        {L"=10%3", 1},
        {L"=50%%", 1},
        {L"=1-2%-3", 1},
        {L"=(A1,B1)", 1},
        {L"=SUM((A1,B1))", 1},
        {L"=TRUE()", 1},
        {L"=TRUE", 1},
        {L"=#N/A", 1},
        {L"=#REF! B1", 1},                  // a blank after a constant is the intersection too
        {L"=#REF! #REF!", 1},
        {L"=1>=2", 1},
        {L"=1<>2", 1},
        {L"=Rate*2", 1},
        {L"=Sheet2!A1", 1},
        {L"='My Sheet'!B2", 1},
        {L"='It''s'!B2", 1},
        {L"=MyFn(1,2)", 1},                 // a custom function takes up to 29 arguments
        {L"=1+", 0},                        // the operand after + is missing
        {L"=()", 0},
        {L"=SUM (A1)", 0},                  // with a blank SUM is no call
        {L"={1,2;3}", 0},
        {L"={}", 0},
        {L"=IF()", 0},                      // the condition is required
        {L"=NOT(TRUE,1)", 0},               // too many arguments
        {L"=TRUEVALUE", 0},
        {L"=(-A1,B1)", 0},                  // after a sign the separator no longer joins areas
        {L"=5 E", 0},
        {L"=.", 0},
        {L"=1.", 0},
        {L"=(1", 0},
        {L"=1)", 0},
        {L"=SUM(1,2", 0},
        {L"=1+*2", 0},
        {L"=SUM(1+)", 0},                   // an operator needs its right operand inside a call too
        {L"=(2*)", 0},
        {L"=", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.accepted, Accepts(c.text));
    }
    EXPECT_EQ(1, Accepts(thirty));
    EXPECT_EQ(0, Accepts(thirtyOne));
}

TEST_F(FormulaSyntaxTest, FormatHintComesFromTheFirstCall)
{
    static const struct {
        const wchar_t* text;
        int hint;
    } cases[] = {
        {L"=SUM(A1:A3)+DATE(2004,1,1)", 14},    // SUM's format is -1, so DATE still sets it
        {L"=ROUND(NOW(),0)", 0},
        {L"=NOW()", 22},
        {L"=SUM(NOW())", 22},
        {L"=1+2", -1},
        {L"=SUM(1)", -1},
        {L"=TRUE", 0},                          // a constant sets 0
        {L"=EDATE(1,2)", 0},                    // so does an add-in function
        {L"=PMT(1,2,3)+DATE(1,2,3)", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int hint = -1;
        EXPECT_EQ(1, Accepts(c.text, &hint));
        EXPECT_EQ(c.hint, hint);
    }
}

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
    EXPECT_EQ(0, ClassifyConstant(L"x", 0, 0, NULL));
    EXPECT_EQ(1, ClassifyConstant(L"x", 0, 1, NULL));
}

TEST_F(FormulaSyntaxTest, SkipsOneOperand)
{
    static const struct {
        const wchar_t* text;
        int end;
    } cases[] = {
        {L"1+2", 1},
        {L"12.5E+3*2", 7},
        {L"\"a+b\"*2", 5},
        {L"(1+(2))*3", 7},
        {L"-  -5^2", 5},                        // signs are stepped over with their blanks
        {L"A1 B1", 2},                          // the blank is the intersection operator
        {L"A1  +B1", 4},                        // blanks lead to the operator
        {L"A1:B2,C1", 5},
        {L"SUM(1,2)+1", 8},
        {L"{1,2}+1", 5},
        {L"foo+1", 5},                          // a bare word takes in operators
        {L"5%", 1},                             // a postfix % is not part of the operand
        {L"(1+2", 4},                           // no closing parenthesis: to the end
        {L"  7  ", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.end, SkipOperand(SHEET1, c.text, 0, (int)wcslen(c.text)));
    }
}

TEST_F(FormulaSyntaxTest, MatchesKeywordsAndNumberLiterals)
{
    EXPECT_EQ(1, MatchKeywordAt(L"=if(x", 1, 5, L"IF("));
    EXPECT_EQ(0, MatchKeywordAt(L"=if(x", 1, 3, L"IF("));     // the text ends first
    EXPECT_EQ(0, MatchKeywordAt(L"=iff(", 1, 5, L"IF("));
    EXPECT_EQ(5, SkipNumberLiteral(L"5 E 2", 0, 5));
    EXPECT_EQ(1, SkipNumberLiteral(L"5 Ex", 0, 4));           // no exponent digits: the literal ends at 5
    EXPECT_EQ(4, SkipOpenParen(L"f(  1)", 0, 6));
}

TEST_F(FormulaSyntaxTest, FollowsTheRegionalSeparators)
{
    EXPECT_EQ(1, IsNameChar(L';'));
    SetTestLocale(TEST_LOCALE_COMMA);   // decimal ",", thousands ".", list ";"
    static const struct {
        const wchar_t* text;
        int accepted;
    } cases[] = {
        {L"=SUM(1;2)", 1},
        {L"=1,5+1", 1},
        {L"={1.2;3.4}", 1},                     // "." separates columns, ";" rows
        {L"=(A1;B1)", 1},
        {L"=SUM(1,2)", 1},                      // one argument, the number 1,2
        {L"=NOT(TRUE;1)", 0},
        {L"=1.5", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.accepted, Accepts(c.text));
    }
    EXPECT_EQ(0, IsNameChar(L','));     // never a name character
    EXPECT_EQ(0, IsNameChar(L';'));
    EXPECT_EQ(8, GetOperatorPrecedence(L';', OPERATOR_BINARY));
}

TEST_F(FormulaSyntaxTest, RefusesNestingBeyondTheLimit)
{
    std::wstring deep = L"=" + std::wstring(FORMULA_NESTING_LIMIT - 1, L'(') + L"1" +
                        std::wstring(FORMULA_NESTING_LIMIT - 1, L')');
    EXPECT_EQ(1, Accepts(deep));
    std::wstring deeper = L"=" + std::wstring(10000, L'(') + L"1" + std::wstring(10000, L')');
    EXPECT_EQ(0, Accepts(deeper));
    std::wstring calls = L"=";
    for (int i = 0; i < 5000; i++) calls += L"ABS(";
    calls += L"1" + std::wstring(5000, L')');
    EXPECT_EQ(0, Accepts(calls));
}

}  // namespace
