// The model's engine together with the function catalogue: formulas that call
// catalogue functions checked, classified, evaluated, recalculated and moved
// with shifted cells. The model's own tests run without the catalogue.
#include "tests/common/allocation_failures.h"
#include "tests/workbook/evaluator_fixture.h"
#include "tests/workbook/formula_syntax_fixture.h"
#include "tests/workbook/number_format_table_fixture.h"
#include "tests/workbook/recalculation_fixture.h"
#include "tests/workbook/shift_cells_fixture.h"

namespace {

class InputClassificationTest : public LocaleTest {};
INSTANTIATE_LOCALE_TESTS(InputClassificationTest);

// ---------------------------------------------------------------------------
// Evaluation
// ---------------------------------------------------------------------------

TEST_F(EvaluatorTest, BuildsArraysInArrayFormulas)
{
    static const EvaluationCase cases[] = {
        {L"={1,2,3}+{10;20}", L"{11,12,13;21,22,23}"},
        {L"={1,2,3}+{10,20}", L"{11,22}"},
        {L"={1;2}*{3;4;5}", L"{3;8}"},
        {L"={1,2}*2", L"{2,4}"},
        {L"=2-{1;2}", L"{1;0}"},
        {L"=-{1,2}", L"{-1,-2}"},
        {L"={1,2}%", L"{0.01,0.02}"},
        {L"={1,\"a\"}&\"x\"", L"{'1x','ax'}"},
        {L"={1,A1;\"x\",TRUE}", L"{1,'A1';'x',TRUE}"},     // elements are constants, not evaluated
        {L"={#N/A,-1.5, 2}", L"{#N/A,-1.5,2}"},
        {L"={1,2}={1,3}", L"{TRUE,FALSE}"},
        {L"=B1:B2+1", L"{3;4}"},
        {L"=B1+1", L"3"},                                   // a single cell is its value
        {L"=B1:B2%", L"{0.02;0.03}"},
        {L"=B1%", L"{0.02}"},
        {L"={1,2;3}", L"#VALUE!"},                          // rows of different lengths
        {L"=ABS({-1,2;-3,4})", L"{1,2;3,4}"},               // a function runs once per element
        {L"=ABS(B1:B2-5)", L"{3;2}"},
    };
    CHECK_EVALUATIONS(cases, Context(SHEET1, 9, 9, 1), 0);
    EXPECT_EQ(L"1", Evaluated(L"=ABS({-1,2,-3})", Context()));     // elsewhere: the first element
}

TEST_F(EvaluatorTest, EndsRecursionAtTheDepthLimit)
{
    AddName(L"Name1", L"=Name2+1");
    AddName(L"Name2", L"=Name1");
    AddName(L"Self", L"=Self");
    AddName(L"Twice", L"=Twice+Twice");     // each level doubles the work below it
    AddName(L"Thrice", L"=Thrice&Thrice&Thrice");
    long blocks = CountLiveBlocks();
    EXPECT_EQ(L"#VALUE!", Evaluated(L"=Name1", Context()));
    EXPECT_EQ(L"#VALUE!", Evaluated(L"=Self*2", Context()));
    EXPECT_EQ(L"#VALUE!", Evaluated(L"=Twice", Context()));
    EXPECT_EQ(L"#VALUE!", Evaluated(L"=1+Thrice", Context()));
    EXPECT_EQ(L"3", Evaluated(L"=1+2", Context()));    // the next evaluation starts afresh
    std::wstring nested = L"=" + std::wstring(10000, L'(') + L"1" + std::wstring(10000, L')');
    EXPECT_EQ(L"#VALUE!", Evaluated(nested, Context()));
    std::wstring signs = L"=" + std::wstring(10000, L'-') + L"1";
    EXPECT_EQ(L"#VALUE!", Evaluated(signs, Context()));
    std::wstring calls = L"=";
    for (int i = 0; i < 3000; i++) calls += L"TRUE(";
    EXPECT_EQ(L"'" + calls.substr(1) + L"'", Evaluated(calls, Context()));
    std::wstring shallow = L"=" + std::wstring(50, L'(') + L"1" + std::wstring(50, L')');
    EXPECT_EQ(L"1", Evaluated(shallow, Context()));
    EXPECT_EQ(blocks, CountLiveBlocks());
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
    // A cell read on demand after the limit was reached computes its own value.
    Cell* pending = PutValue(SHEET1, 5, 1, NumberValue(0), L"=1+1");     // B6, not yet computed
    pending->state = CS_DIRTY;
    EXPECT_EQ(L"#VALUE!", Evaluated(L"=B6+Twice", Context()));
    EXPECT_EQ(L"2", DescribeValue(pending->value));
}

// ---------------------------------------------------------------------------
// The formula checker
// ---------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------
// Classifying typed formulas
// ---------------------------------------------------------------------------

TEST_P(InputClassificationTest, ClassifyInputChecksFormulas)
{
    static const struct {
        const wchar_t* text;    // "|" list separator
        int classification;
        int formulaFormat;
    } cases[] = {
        {L"=SUM(A1:A3)", INPUT_FORMULA, -1},
        {L"= 1+2", INPUT_FORMULA, -1},
        {L"=SUM(A1:A3)+DATE(2004|1|1)", INPUT_FORMULA, 14},
        {L"=1+", INPUT_TEXT, -1},
        {L"=", INPUT_TEXT, -1},
        {L"+A1", INPUT_FORMULA, -1},
        {L"-A1*2", INPUT_FORMULA, -1},
        {L"+", INPUT_TEXT, -1},
        {L"-DATE(2004|1|1)", INPUT_FORMULA, 14},
        {L"+DATE(2004|1|", INPUT_TEXT, -1},
    };
    ASSERT_EQ(1, CreateWorkbook(NULL));
    for (const auto& c : cases) {
        std::wstring text = Localised(c.text);
        SCOPED_TRACE(testing::Message() << '"' << text << '"');
        InputClassification found;
        EXPECT_EQ(c.classification, ClassifyInput(0, text.c_str(), &found));
        EXPECT_EQ(c.formulaFormat, found.formulaFormat);
    }
}

// ---------------------------------------------------------------------------
// Format hints of formulas
// ---------------------------------------------------------------------------

// Formulas take the format hint of their first function and HYPERLINK its font.
TEST_F(NumberFormatTableTest, FormulaHintsAndTheHyperlinkFont)
{
    ASSERT_EQ(INPUT_FORMULA, ClassifyInput(-1, L"=1", NULL));
    Workbook* book = CurrentWorkbook();
    uint16_t text = PutFormattedColumn();
    static const struct {
        const wchar_t* input;
        int row;            // -1: no sheet
        int format;
    } cases[] = {
        {L"=PMT(0.1,2,3)", -1, 8},
        {L"=PMT(0.1,2,3)", 0, 2},
        {L"=DATE(2004,1,2)", 1, 14},
        {L"=1+2", 1, 3},
        {L"=HYPERLINK(\"http://a\")", 2, 49},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "input " << std::wstring(c.input) << " row " << c.row);
        uint16_t xf = ChooseXfForInput(c.input, c.row < 0 ? -1 : 0, c.row < 0 ? 0 : c.row, 0);
        EXPECT_EQ(c.format, book->xfs[xf].numberFormat);
    }

    uint16_t xf = ChooseXfForInput(L"=hyperlink(\"http://a\")", -1, 0, 0);
    const FontRecord* font = &book->fonts[book->xfs[xf].font];
    EXPECT_STREQ(book->fonts[0].face, font->face);
    EXPECT_EQ(book->fonts[0].height, font->height);
    EXPECT_NE(0, font->underline);
    EXPECT_EQ(12, font->colour);
    EXPECT_EQ(400, font->weight);
    EXPECT_EQ(xf, ChooseXfForInput(L"=HYPERLINK(\"http://b\")", -1, 0, 0));
    // A text-formatted cell keeps its font.
    uint16_t kept = ChooseXfForInput(L"=HYPERLINK(\"http://a\")", 0, 2, 0);
    EXPECT_EQ(book->xfs[text].font, book->xfs[kept].font);
}

// ---------------------------------------------------------------------------
// Recalculation
// ---------------------------------------------------------------------------

TEST_F(RecalculationTest, EnteredValuesAndFormulasCompute)
{
    static const struct {
        const wchar_t* text;
        const wchar_t* value;
    } cases[] = {
        {L"12.5", L"12.5"},
        {L"TRUE", L"TRUE"},
        {L"#DIV/0!", L"#DIV/0!"},
        {L"'0042", L"'0042'"},  // one apostrophe keeps a text
        {L"hello", L"'hello'"},
        {L"=1+2*3", L"7"},
        {L"=B9", L"0"},  // an empty result is the number 0
        {L"=IF(1>2,\"a\",\"b\")", L"'b'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EnterCell(SHEET1, 0, 0, c.text);
        EXPECT_EQ(c.value, ValueAt(SHEET1, 0, 0));
        EXPECT_EQ(CS_VALUE_VALID, CellAt(SHEET1, 0, 0)->state);
    }
}

TEST_F(RecalculationTest, PrecedentsAndVolatility)
{
    AddName(L"Twice", L"=A1*2");
    AddName(L"Total", L"=SUM(A1:A3)");
    AddName(L"Far", L"=Sheet2!$B$2:$C$3+1");
    static const struct {
        const wchar_t* text;
        std::vector<std::wstring> precedents;
        int volatility;
    } cases[] = {
        {L"=A1+B2:C3", {L"0!A1", L"0!B2:C3"}, VK_NONE},
        {L"=A1+A1", {L"0!A1"}, VK_NONE},  // exact duplicates are dropped
        {L"=A1:A2+A2", {L"0!A1:A2", L"0!A2"}, VK_NONE},  // overlapping ranges are kept
        {L"=Sheet2!A1*2", {L"1!A1"}, VK_NONE},
        {L"=\"A1\"&B1", {L"0!B1"}, VK_NONE},  // a reference inside a string is no precedent
        {L"=1.5E+3+C4", {L"0!C4"}, VK_NONE},
        {L"=Twice+1", {L"0!A1"}, VK_NONE},
        {L"=Total", {}, VK_VOLATILE},
        {L"=Far", {L"1!B2:C3"}, VK_NONE},  // only the first reference of the definition
        {L"=NOW()", {}, VK_VOLATILE},
        {L"=INFO(\"osversion\")", {}, VK_INFO},
        {L"=CELL(\"width\",A1)", {L"0!A1"}, VK_CELL},
        {L"=NOW()+CELL(\"width\",A1)", {L"0!A1"}, VK_CELL},  // the later word wins
        {L"=CELL(\"width\",A1)+rand()", {L"0!A1"}, VK_VOLATILE},
        {L"=!A1", {L"-1!A1"}, VK_VOLATILE},  // read on the active sheet, so refreshed always
        {L"plain text A1", {}, VK_NONE},
        {L"12", {}, VK_NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EnterCell(SHEET1, 20, 5, c.text);
        Cell* cell = CellAt(SHEET1, 20, 5);
        ASSERT_NE(nullptr, cell);
        EXPECT_EQ(c.precedents, Precedents(cell));
        EXPECT_EQ(c.volatility, cell->volatility);
    }
}

TEST_F(RecalculationTest, VolatileCellsRefreshByKind)
{
    EnterCell(SHEET1, 0, 0, L"=NOW()");
    EnterCell(SHEET1, 1, 0, L"=INFO(\"osversion\")");
    EnterCell(SHEET1, 2, 0, L"=CELL(\"width\",Z9)");
    Cell* now = CellAt(SHEET1, 0, 0);
    Cell* info = CellAt(SHEET1, 1, 0);
    Cell* cell = CellAt(SHEET1, 2, 0);
    auto settle = [&] {
        for (Cell* c : {now, info, cell}) {
            if (c->state == CS_DIRTY) EvaluateCell(SHEET1, c);
        }
    };
    settle();
    EnterCell(SHEET1, 9, 9, L"7");  // any change marks the volatile cell
    EXPECT_EQ(CS_DIRTY, now->state);
    EXPECT_EQ(CS_VALUE_VALID, info->state);
    EXPECT_EQ(CS_VALUE_VALID, cell->state);
    settle();
    RefreshScrolledVolatileCells();
    EXPECT_EQ(CS_DIRTY, now->state);
    EXPECT_EQ(CS_DIRTY, info->state);
    EXPECT_EQ(CS_VALUE_VALID, cell->state);
    settle();
    RefreshVolatileCells();
    EXPECT_EQ(CS_DIRTY, now->state);
    EXPECT_EQ(CS_VALUE_VALID, info->state);
    EXPECT_EQ(CS_DIRTY, cell->state);
}

// ---------------------------------------------------------------------------
// Shifting cells
// ---------------------------------------------------------------------------

TEST_F(ShiftCellsTest, EveryFailedAllocationLeavesAConsistentSheet)
{
    auto build = [this]() {
        FreeSheet(SHEET1);
        ASSERT_EQ(1, AllocZeroed(&CurrentWorkbook()->sheets[SHEET1], sizeof(Sheet)));
        CurrentWorkbook()->activeSheet = SHEET1;
        InitSheet(SK_WORKSHEET, 0);
        wcscpy(CurrentWorkbook()->sheets[SHEET1]->name, L"Sheet1");
        Put(SHEET1, L"A1", L"1");
        Put(SHEET1, L"A2", L"=A1*2");
        Put(SHEET1, L"B2", L"text");
        Put(SHEET1, L"C9", L"=SUM(A1:A2)");
        AddMerged(SHEET1, L"A3:B3");
        AddValidation(SHEET1, L"=$A$1", {L"A1:B3"});
        AddConditionalFormat(SHEET1, L"=A1>0", {L"A1:B9"});
        AddComment(SHEET1, L"B2", L"note");
        DefinedName* total = &CurrentWorkbook()->names[0];
        FreeAndNull(&total->definition);
        DupString(&total->definition, L"=Sheet1!$C$9");
    };
    AddName(L"Total", L"=Sheet1!$C$9");
    SheetRange source = On(SHEET1, L"A1:B3");
    CellBlock block;
    int ok = 0;
    long freed = 0;
    RunEachAllocationFailing({
        .prepare =
            [&] {
                FreeSheet(SHEET1);
                DropDependentsIndex(CurrentWorkbook());
                freed = CountLiveBlocks();
                build();
            },
        .act =
            [&] {
                ok = MakeCellBlock(&block, &source, BLOCK_KEEP_HIDDEN);
                if (ok && CountMessageBoxes(L"메모리 부족") == 0) {
                    SheetRange to = On(SHEET1, L"D4:E6");
                    ClearRangeForPaste(&to, PASTE_ALL);
                    PasteBlock(&block, &to, PASTE_ALL, 0, PASTE_MARK_DEPENDENTS, PASTE_OP_NONE, PASTE_BLANKS);
                }
                if (CountMessageBoxes(L"메모리 부족") == 0) {
                    SheetRange rows = On(SHEET1, L"A2:IV65535");
                    ok = ShiftCells(&rows, 1, 0);
                }
            },
        .check =
            [&](AllocationFailureRun& run) {
                FreeCellBlock(&block);
                ExpectConsistentSheet(SHEET1);
                if (!run.failed) {
                    EXPECT_EQ(1, ok);
                    return;
                }
                // What the failed paste or shift left is the sheet's and the
                // index's: only freeing them tells a leak from it.
                FreeSheet(SHEET1);
                DropDependentsIndex(CurrentWorkbook());
                run.expectedHeld = freed;
            },
        .limit = 400,
    });
    EXPECT_EQ(L"=A1*2", TextAt(SHEET1, L"A3"));
    EXPECT_EQ(L"=SUM(A1:A3)", TextAt(SHEET1, L"C10"));
    EXPECT_EQ(L"=D5*2", TextAt(SHEET1, L"D6"));
    EXPECT_EQ(L"B3=note,E6=note", CommentCells(SHEET1));
    EXPECT_STREQ(L"=Sheet1!$C$10", CurrentWorkbook()->names[0].definition);
}

TEST_F(ShiftCellsTest, FormulasFollowTheMovedCells)
{
    Put(SHEET1, L"A10", L"3");
    Put(SHEET1, L"A3", L"4");
    Put(SHEET1, L"B1", L"=SUM(A3:A10)");
    Put(SHEET1, L"B2", L"=A10*2");
    Put(SHEET1, L"C12", L"=ROW()");
    Put(SHEET1, L"C20", L"=ROW()+COLUMN()");
    Put(SHEET2, L"A1", L"=Sheet1!A10+1");
    Put(SHEET2, L"A2", L"=A10");           // Sheet2's own A10
    EXPECT_EQ(L"12", ValueAt(SHEET1, L"C12"));
    EXPECT_EQ(L"23", ValueAt(SHEET1, L"C20"));
    InsertRows(5, 2);
    EXPECT_EQ(L"=SUM(A3:A12)", TextAt(SHEET1, L"B1"));
    EXPECT_EQ(L"=A12*2", TextAt(SHEET1, L"B2"));
    EXPECT_EQ(L"6", ValueAt(SHEET1, L"B2"));
    // Recalculated though their texts are the same.
    EXPECT_EQ(CS_DIRTY, CellAt(SHEET1, L"C14")->state);
    EXPECT_EQ(CS_DIRTY, CellAt(SHEET1, L"C22")->state);
    EXPECT_EQ(L"14", ValueAt(SHEET1, L"C14"));
    EXPECT_EQ(L"25", ValueAt(SHEET1, L"C22"));
    EXPECT_EQ(L"=Sheet1!A12+1", TextAt(SHEET2, L"A1"));
    EXPECT_EQ(L"4", ValueAt(SHEET2, L"A1"));
    EXPECT_EQ(L"=A10", TextAt(SHEET2, L"A2"));
    Put(SHEET1, L"C9", L"=ROW()");
    EXPECT_EQ(L"9", ValueAt(SHEET1, L"C9"));
    DeleteRows(5, 8);
    EXPECT_EQ(L"=SUM(A3:A8)", TextAt(SHEET1, L"B1"));
    EXPECT_EQ(L"7", ValueAt(SHEET1, L"B1"));
    EXPECT_EQ(L"10", ValueAt(SHEET1, L"C10"));
    EXPECT_EQ(L"5", ValueAt(SHEET1, L"C5"));                    // moved up into the place of deleted rows
    DeleteRows(8, 8);
    EXPECT_EQ(L"=#REF!*2", TextAt(SHEET1, L"B2"));
    EXPECT_EQ(L"#REF!", ValueAt(SHEET1, L"B2"));
}

}  // namespace
