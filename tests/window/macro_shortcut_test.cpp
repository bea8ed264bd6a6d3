// A command macro typed by hand into a macro sheet and bound to Ctrl+letter
// runs from the keyboard through the real window.
#include "tests/common/cell_support.h"
#include "tests/window/gui_test_support.h"
#include "commands/commands.h"
#include "workbook/workbooks.h"

namespace {

class MacroShortcutTest : public GuiTest {};

TEST_F(MacroShortcutTest, ATypedCommandMacroRunsFromItsShortcutKey)
{
    ASSERT_EQ(1, InsertSheet(1, L"Macro1", SK_MACRO, SHEET_NO_UNDO));
    ActivateSheet(1);
    static const wchar_t* const lines[] = {
        L"=FOR(\"i\",1,3)",
        L"=SET.VALUE(OFFSET(Sheet1!A1,i-1,0),i*10)",
        L"=NEXT()",
        L"=RETURN()",
    };
    for (const wchar_t* line : lines) {
        Type(line);
        Key(VK_RETURN);
    }
    EXPECT_EQ(lines[1], EnteredTextAt(1, 0));
    ASSERT_EQ(1, DefineName(1, L"Fill", L"=Macro1!$A$1", 'k', -1));
    ActivateSheet(0);
    Key('K', KEY_CTRL);
    PumpMessages(200);
    static const wchar_t* const expected[] = {L"10", L"20", L"30"};
    for (int row = 0; row < 3; row++) {
        SCOPED_TRACE(row);
        EXPECT_EQ(expected[row], DescribeCellValue(0, row, 0));
    }
    EXPECT_EQ(0, MacroStack.depth);
    // A key that no macro is bound to runs nothing.
    Key('Q', KEY_CTRL);
    EXPECT_EQ(L"(none)", EnteredTextAt(3, 0));
}

}  // namespace
