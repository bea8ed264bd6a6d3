// Copying and re-anchoring the references of formula texts.
#include "tests/workbook/formula_test_support.h"

class ReferenceRewritingTest : public FormulaTest {};

// The rewritten form of a text (the copy handed over is consumed).
static std::wstring Rewritten(FormulaRewriteMode mode, const wchar_t* text, int rows, int columns,
                              RewriteQualify qualify = REWRITE_KEEP_SHEETS, int formulaSheet = SHEET1)
{
    WCHAR* copy = NULL;
    DupString(&copy, text);
    WCHAR* result = AdjustFormulaRefs(mode, formulaSheet, copy, NULL, rows, columns, qualify);
    std::wstring out = result ? result : L"(null)";
    FreeAndNull(&result);
    return out;
}

TEST_F(ReferenceRewritingTest, CopiesRelativePartsAndKeepsAbsoluteOnes)
{
    AddName(L"Q1Sales", L"=Sheet2!$A$1");
    static const struct {
        const wchar_t* text;
        int rows, columns;
        const wchar_t* copied;
    } cases[] = {
        {L"=A1+$B$1", 1, 1, L"=B2+$B$1"},
        {L"=A$1+$A1", 1, 1, L"=B$1+$A2"},
        {L"=SUM(A1:B2)", 2, 0, L"=SUM(A3:B4)"},
        {L"=A1..B2", 1, 0, L"=A2:B3"},
        {L"=A1:A1", 1, 0, L"=A2"},                          // equal corners are written as one cell
        {L"=A1 + B1", 1, 0, L"=A2 + B2"},
        {L"=A1", -1, 0, L"=#REF!"},                         // off the sheet
        {L"=IV1", 0, 1, L"=#REF!"},
        {L"=A1 B1", -1, 0, L"=#REF! #REF!"},
        {L"=SUM(A1 $B$1:$B$5)", -1, 0, L"=SUM(#REF! $B$1:$B$5)"},
        {L"=Sheet2!A1+1", -1, 0, L"=#REF!+1"},              // the error alone, without its sheet
        {L"=!IV1 \"a", 0, 1, L"=#REF! \"a"},
        {L"=Sheet2!A1", 1, 0, L"=Sheet2!A2"},
        {L"='My Sheet'!A1", 0, 1, L"='My Sheet'!B1"},
        {L"='It''s'!A1", 1, 0, L"='It''s'!A2"},             // the apostrophe stays doubled
        {L"=sheet2!A1", 1, 0, L"=Sheet2!A2"},               // written with the sheet's name
        {L"=!A1", 1, 0, L"=!A2"},                           // a bare "!" stays bare
        {L"=\"A1\"&A1", 1, 0, L"=\"A1\"&A2"},               // nothing inside strings
        {L"=SUM(1:3)", 1, 0, L"=SUM(1:3)"},                 // row-only ranges are numbers here
        {L"=1.5E3+A1", 1, 0, L"=1.5E3+A2"},
        {L"=LOG10(A1)", 1, 0, L"=LOG10(A2)"},               // function names are kept
        {L"=Q1Sales+Q1", 1, 0, L"=Q1Sales+Q2"},             // a defined name is no reference
        {L"=Q1x+1", 1, 0, L"=Q1x+1"},                       // nor is a reference run into a name
        {L"=$A$1", 5, 5, L"=$A$1"},
        {L"=A1", 0, 0, L"=A1"},
        {L"+A1", 1, 0, L"+A2"},
        {L"A1", 1, 0, L"A1"},                               // no formula
        {L"", 1, 0, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::wstring copied = Rewritten(REWRITE_COPY, c.text, c.rows, c.columns);
        EXPECT_EQ(c.copied, copied);
        // A formula stays a formula wherever it is copied to.
        int length = (int)wcslen(c.text);
        if (length > 0 && CheckExpression(SHEET1, c.text, 0, length, EXPR_LIST_ENDS, NULL) == length) {
            EXPECT_EQ((int)copied.size(), CheckExpression(SHEET1, copied.c_str(), 0, (int)copied.size(),
                                                          EXPR_LIST_ENDS, NULL));
        }
    }
}

TEST_F(ReferenceRewritingTest, ReanchorsByWrappingAroundTheSheet)
{
    static const struct {
        const wchar_t* text;
        int rows, columns;
        RewriteQualify qualify;
        const wchar_t* moved;
    } cases[] = {
        {L"=A1", -1, 0, REWRITE_KEEP_SHEETS, L"=A65536"},
        {L"=A1", 0, -1, REWRITE_KEEP_SHEETS, L"=IV1"},
        {L"=A1+$A$1", 2, 3, REWRITE_KEEP_SHEETS, L"=D3+$A$1"},
        {L"=A1", 0, 0, REWRITE_QUALIFY, L"=Sheet2!A1"},      // a reference without a sheet gets the formula's
        {L"=$A$1+Sheet1!B1", 0, 0, REWRITE_QUALIFY, L"=Sheet2!$A$1+Sheet1!B1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.moved, Rewritten(REWRITE_REANCHOR, c.text, c.rows, c.columns, c.qualify, SHEET2));
    }
    WCHAR* copy = ReanchorFormula(L"=B1*2", 2, 1);
    ASSERT_NE(nullptr, copy);
    EXPECT_STREQ(L"=C3*2", copy);
    FreeAndNull(&copy);
}

TEST_F(ReferenceRewritingTest, KeepsTheTextWhenNothingChangesOrMemoryRunsOut)
{
    WCHAR* text = NULL;
    DupString(&text, L"=$A$1+1");
    EXPECT_EQ(text, AdjustFormulaRefs(REWRITE_COPY, SHEET1, text, NULL, 3, 3, REWRITE_KEEP_SHEETS));
    FreeAndNull(&text);

    long blocks = CountLiveBlocks();
    DupString(&text, L"=A1+B1");
    SetAllocationFailure(1);
    EXPECT_EQ(nullptr, AdjustFormulaRefs(REWRITE_COPY, SHEET1, text, NULL, 1, 0, REWRITE_KEEP_SHEETS));
    EXPECT_STREQ(L"=A1+B1", text);                  // still the caller's
    EXPECT_EQ(1, CountMessageBoxes(L"메모리 부족"));
    FreeAndNull(&text);
    EXPECT_EQ(blocks, CountLiveBlocks());
}

TEST_F(ReferenceRewritingTest, RewritesTextsLongerThanTheFirstBuffer)
{
    std::wstring text = L"=A1", expected = L"=A2";
    for (int i = 0; i < 1500; i++) {
        text += L"+B1";
        expected += L"+B2";
    }
    EXPECT_EQ(expected, Rewritten(REWRITE_COPY, text.c_str(), 1, 0));
}
