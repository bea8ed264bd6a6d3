// AND, OR, NOT, IF and the block IF of macro sheets, through real formulas.
#include "tests/common/cell_support.h"

namespace {

class LogicalTest : public FormulaTest {};

TEST_F(LogicalTest, ValueForms)
{
    EnterCell(SHEET1, 0, 0, L"TRUE");
    EnterCell(SHEET1, 1, 0, L"text");
    EnterCell(SHEET1, 2, 0, L"2");
    EnterCell(SHEET1, 0, 2, L"x");
    EnterCell(SHEET1, 1, 2, L"y");
    EnterCell(SHEET1, 2, 2, L"z");
    EnterCell(SHEET1, 1, 1, L"=1/0");
    // Inside a range, texts are passed over: A1:A3 holds TRUE, a text and 2 and gives TRUE.
    // Written as an argument, "x" is an error while "true" converts.
    static const struct {
        const wchar_t* formula;
        const wchar_t* value;
    } cases[] = {
        {L"=AND(TRUE,1,\"x\")", L"#VALUE!"},
        {L"=AND(C1:C3)", L"#VALUE!"},  // nothing counted
        {L"=AND(A1:A3)", L"TRUE"},
        {L"=OR(0,FALSE)", L"FALSE"},
        {L"=AND(B1:B2)", L"#DIV/0!"},
        {L"=AND(\"true\")", L"TRUE"},
        {L"=OR(A1:A3,FALSE)", L"TRUE"},
        {L"=IF(FALSE,1)", L"FALSE"},
        {L"=IF(TRUE,,2)", L"0"},
        {L"=IF(1,\"a\",\"b\")", L"'a'"},
        {L"=IF(\"x\",1,2)", L"#VALUE!"},
        {L"=IF(TRUE,1,1/0)", L"1"},
        {L"=IF(#N/A,1,2)", L"#N/A"},
        {L"=NOT(0)", L"TRUE"},
        {L"=NOT(\"FALSE\")", L"TRUE"},
        {L"=IF(TRUE)", L"FALSE"},  // the block form is refused outside a running macro
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(c.value, Evaluated(c.formula, Context()));
    }
    EXPECT_EQ(L"{FALSE,TRUE}", Evaluated(L"=NOT({1,0})", Context(SHEET1, 9, 9, 1), 0));
}

// The jump a FALSE block condition on row 5 (index 4) of column A makes.
TEST_F(LogicalTest, BlockFormFindsItsTarget)
{
    // ELSE and END.IF send the jump to the row after them, so ELSE at index 8 gives 9; ELSE.IF at
    // 7 gives 7 itself with flag 1, since its own condition is still to be tested. A nested block
    // IF is skipped with its END.IF, and without a match the jump goes to 65535.
    static const struct {
        std::vector<std::pair<int, const wchar_t*>> lines;  // row index, text
        const wchar_t* expected;
    } cases[] = {
        {{{8, L"=ELSE()"}}, L"row 9 flag 0"},
        {{{5, L"=IF(A1)"}, {6, L"=END.IF()"}, {8, L"=ELSE()"}}, L"row 9 flag 0"},
        {{{7, L"=ELSE.IF(A2)"}}, L"row 7 flag 1"},
        {{{6, L"=end.if()"}}, L"row 7 flag 0"},
        {{{6, L"=IF(A1,1,2)"}, {7, L"=END.IF()"}}, L"row 8 flag 0"},  // a value IF opens no block
        {{}, L"row 65535 flag 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // The rows written for one case must not be found by the next, so the model is emptied and
        // set up anew.
        ResetModelState();
        FormulaTest::SetUp();
        for (const auto& line : c.lines) PutValue(MACRO1, line.first, 0, LogicalValue(1), line.second);
        MacroFrame frame = {};
        frame.sheet = MACRO1;
        frame.row = 4;
        // The block form needs a running macro; one frame at the row of the IF stands for it.
        MacroStack.frames = &frame;
        MacroStack.depth = 1;
        CellValue out = {};
        EvalContext context = Context(MACRO1, 4, 0);
        const wchar_t* text = L"IF(FALSE)";
        EvaluateFunctionCall(text, 0, (int)wcslen(text), &out, &context);
        // The frame is a local variable, so the stack lets go of it before the assertion, which
        // may leave the function.
        MacroStack.frames = NULL;
        MacroStack.depth = 0;
        ASSERT_EQ(VAL_MACRO_JUMP, out.type);
        wchar_t described[64];
        swprintf(described, 64, L"row %d flag %d", out.jump.row, out.jump.flag);
        EXPECT_STREQ(c.expected, described);
        EXPECT_EQ(MACRO1, out.jump.sheet);
    }
}

}  // namespace
