// Copying and re-anchoring the references of formula texts.
#include "tests/common/cell_support.h"

namespace {

class ReferenceRewritingTest : public FormulaTest {};

// The rewritten form of a text (the copy handed over is consumed).
std::wstring Rewritten(FormulaRewriteMode mode, const wchar_t* text, int rows, int columns,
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
        {L"=Sheet1:Sheet2!A1*2", 1, 1, L"=Sheet1:Sheet2!B2*2"},     // over a range of sheets
        {L"='My Sheet:It''s'!A1:B2", 1, 0, L"='My Sheet:It''s'!A2:B3"},
        {L"='Sheet2':'My Sheet'!$A1", 0, 1, L"='Sheet2':'My Sheet'!$A1"},
        {L"=Sheet1:Sheet2!A1+1", -1, 0, L"=#REF!+1"},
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

// A range given 1-based, as the sheet shows it: rows first and last, columns
// first and last (A = 1).
CellRange Rows1(int first, int last, int firstColumn = 1, int lastColumn = 256)
{
    return CellRange{(uint16_t)(first - 1), (uint8_t)(firstColumn - 1), (uint16_t)(last - 1), (uint8_t)(lastColumn - 1)};
}

std::wstring Shifted(FormulaRewriteMode mode, int formulaSheet, const wchar_t* text, CellRange moved, int rows,
                            int columns)
{
    WCHAR* copy = NULL;
    DupString(&copy, text);
    WCHAR* result = AdjustFormulaRefs(mode, formulaSheet, copy, &moved, rows, columns, REWRITE_KEEP_SHEETS);
    std::wstring out = result ? result : L"(null)";
    FreeAndNull(&result);
    return out;
}

TEST_F(ReferenceRewritingTest, ShiftsReferencesByWhereTheirCornersLie)
{
    // Two rows inserted above row 5 move rows 5 to 65534 down; rows 5 to 7
    // deleted move rows 8 to 65536 up; column moves likewise.
    const CellRange insertRows = Rows1(5, 65534), deleteRows = Rows1(8, 65536);
    const CellRange insertColumn = Rows1(1, 65536, 3, 255), deleteColumn = Rows1(1, 65536, 4, 256);
    const CellRange cellsDownInB = Rows1(5, 65534, 2, 2);
    static const struct {
        const wchar_t* text;
        int moved;      // 0 insert rows, 1 delete rows, 2 insert column C, 3 delete column C, 4 cells of B down
        const wchar_t* shifted;
    } cases[] = {
        {L"=A10", 0, L"=A12"},
        {L"=A3:A10", 0, L"=A3:A12"},
        {L"=A4:A5", 0, L"=A4:A7"},
        {L"=A3", 0, L"=A3"},
        {L"=A65535:A65536", 0, L"=#REF!"},                  // pushed past the last row
        {L"=SUM(A1:B2)+$C$20", 0, L"=SUM(A1:B2)+$C$22"},
        {L"=A6", 1, L"=#REF!"},
        {L"=A5:A7", 1, L"=#REF!"},
        {L"=A10", 1, L"=A7"},
        {L"=$A$10", 1, L"=$A$7"},
        {L"=A3:A10", 1, L"=A3:A7"},
        {L"=A3:A6", 1, L"=A3:A4"},
        {L"=A6:A10", 1, L"=A5:A7"},
        {L"=A6:B6+A4", 1, L"=#REF!+A4"},
        {L"=B1:D1", 2, L"=B1:E1"},
        {L"=C1", 2, L"=D1"},
        {L"=IV1", 2, L"=#REF!"},
        {L"=C1", 3, L"=#REF!"},
        {L"=B1:D1", 3, L"=B1:C1"},
        {L"=C1:E1", 3, L"=C1:D1"},
        {L"=E7", 3, L"=D7"},
        {L"=B10", 4, L"=B12"},
        {L"=C10", 4, L"=C10"},                               // outside the moved strip
        {L"=B3:B10", 4, L"=B3:B12"},
        {L"=A5:C5", 4, L"=A5:C5"},                           // the strip runs through it: left alone
        {L"=\"A10\"&A10", 0, L"=\"A10\"&A12"},               // nothing inside strings
        {L"=SUM(1:3)", 0, L"=SUM(1:3)"},                     // row-only ranges are numbers here
        {L"=LOG10(A10)", 0, L"=LOG10(A12)"},                 // function names are kept
        {L"=Sheet1!A10", 0, L"=Sheet1!A12"},
        {L"=sheet1!A10", 0, L"=Sheet1!A12"},                 // written back with the sheet's name
        {L"=!A10", 0, L"=!A10"},                             // a bare "!" never follows
        {L"=Sheet2!A10", 0, L"=Sheet2!A10"},                 // another sheet's cells did not move
        {L"A10", 0, L"A10"},                                 // no formula
    };
    const CellRange ranges[] = {insertRows, deleteRows, insertColumn, deleteColumn, cellsDownInB};
    const int rows[] = {2, -3, 0, 0, 2}, columns[] = {0, 0, 1, -1, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.shifted, Shifted(REWRITE_SHIFT, SHEET1, c.text, ranges[c.moved], rows[c.moved], columns[c.moved]));
    }
}

TEST_F(ReferenceRewritingTest, ShiftTouchesOnlyReferencesToTheActiveSheet)
{
    CurrentWorkbook()->activeSheet = SHEET2;
    static const struct {
        int formulaSheet;
        const wchar_t* text;
        const wchar_t* shifted;
    } cases[] = {
        {SHEET2, L"=A10", L"=A12"},
        {SHEET1, L"=A10", L"=A10"},                          // a formula of another sheet means its own A10
        {SHEET1, L"=Sheet2!A10+A10", L"=Sheet2!A12+A10"},
        {MY_SHEET, L"='Sheet2'!A10", L"=Sheet2!A12"},
        {SHEET2, L"=Sheet1!A10", L"=Sheet1!A10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.shifted, Shifted(REWRITE_SHIFT, c.formulaSheet, c.text, Rows1(5, 65534), 2, 0));
    }
}

TEST_F(ReferenceRewritingTest, RuleShiftMovesOnlyAbsoluteParts)
{
    static const struct {
        const wchar_t* text;
        const wchar_t* shifted;
    } cases[] = {
        {L"=$A$10", L"=$A$7"},
        {L"=A10", L"=A10"},          // relative parts follow the rule's own ranges
        {L"=A$10", L"=A$7"},
        {L"=$A10", L"=$A10"},        // an absolute column does not move with rows
        {L"=A6", L"=A6"},            // relative, in the deleted rows: kept
        {L"=$A$6", L"=#REF!"},
        {L"=A$6:A7", L"=#REF!"},
        {L"=A6:$A$10", L"=A6:$A$7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.shifted, Shifted(REWRITE_RULE_SHIFT, SHEET1, c.text, Rows1(8, 65536), -3, 0));
    }
}

TEST_F(ReferenceRewritingTest, OffsetRangeMovesBothCorners)
{
    CellRange range = Rows1(3, 4, 2, 5);
    OffsetRange(&range, 2, -1);
    EXPECT_EQ(L"A5:D6", DescribeRange(range));
}

TEST_F(ReferenceRewritingTest, DeletingAnEndSheetNarrowsReferencesOverARangeOfSheets)
{
    // Sheets: Sheet1, Sheet2, My Sheet, It's, Chart1, Macro1.
    static const struct {
        const wchar_t* text;
        int deleted;
        const wchar_t* narrowed;
    } cases[] = {
        {L"=Sheet1:Sheet2!A1", 0, L"=Sheet2:Sheet2!A1"},
        {L"=Sheet1:Sheet2!A1", 1, L"=Sheet1:Sheet1!A1"},
        {L"=SUM(Sheet2:Sheet1!A1:B2, 1)", 1, L"=SUM(Sheet1:Sheet1!A1:B2, 1)"},
        {L"=SUM('Sheet1:My Sheet'!A1)", 0, L"=SUM(Sheet2:'My Sheet'!A1)"},
        {L"=SUM(Sheet1:Macro1!A1)", 5, L"=SUM(Sheet1:Chart1!A1)"},
        {L"=SUM(Sheet1:Macro1!A1)", 2, L"=SUM(Sheet1:Macro1!A1)"},      // a sheet inside the range
        {L"=SUM(Sheet2:Sheet2!A1)+Sheet2!A1", 1, L"=SUM(#REF!)+Sheet2!A1"},
        {L"=\"Sheet1:Sheet2!A1\"", 0, L"=\"Sheet1:Sheet2!A1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.narrowed, Rewritten(REWRITE_SHEET_DELETED, c.text, c.deleted, 0));
    }
}

}  // namespace
