// Defined names: the syntax of a typed name, adding, replacing and deleting
// with undo and with the formulas that use the name following, command
// macros, and the Define Name dialog's list, re-anchoring and refusals.
#include "commands/commands.h"
#include "resources/resource_ids.h"
#include "tests/common/cell_support.h"
#include "tests/common/dialog_support.h"

#include <string>

namespace {

// Exercises the name parser, DefineName and the Define Name dialog procedure, checking the names
// array, the undo records and the values of formulas that use a name. The first tests call the
// engine directly, the later ones type into a dialog window and look at both its list and the
// model. They share the current workbook and the global UndoStack, and address names by index,
// which follows the order of adding. Two scope numberings meet here: a request passes a sheet
// index or -1 for the workbook, while a stored sheet-level name holds the sheet index plus one.
const wchar_t* const InvalidNameText = L"유효하지 않은 이름입니다";

class DefinedNamesTest : public FormulaTest {
protected:
    void TearDown() override
    {
        // UndoStack is global and tests here expect exact counts such as 3 or 0, so each test
        // gives up its records before the base class tears down.
        FreeUndoStack();
        FormulaTest::TearDown();
    }

    static Workbook* Book() { return CurrentWorkbook(); }

    // Writes the model fields directly instead of running a selection command. The active cell
    // becomes the top left of the range, and the dialog reads relative references from that cell.
    static void Activate(int sheet, const wchar_t* cell)
    {
        Book()->activeSheet = sheet;
        GridBody* grid = &Book()->sheets[sheet]->grid;
        grid->selection = R(cell);
        grid->activeCell = {grid->selection.firstRow, grid->selection.firstColumn};
    }

    // The pointer goes into the stack's own array, so read it at once and do not keep it over
    // another change or undo. It is NULL on an empty stack; callers dereference it only after a
    // change that was recorded.
    static const UndoRecord* TopUndo() { return UndoStack.count ? &UndoStack.records[UndoStack.count - 1] : NULL; }
};

struct ParseRow {
    int sheet;
    const wchar_t* text;
    int valid;
    const wchar_t* name;    // the name proper when valid
    // -1 when the text has no sheet prefix, otherwise the index of the sheet; compared only for
    // valid rows.
    int scope;
};

TEST_F(DefinedNamesTest, ParseDefinedNameReadsNamesAndPrefixesOfTheSheet)
{
    // Valid does not mean usable as a name: empty and blank texts pass with an empty name, though
    // a sheet prefix with nothing after it is refused. A prefix must spell the sheet passed in, in
    // any case of letters, and a sheet name with a space needs its quotes.
    static const ParseRow rows[] = {
        // sheet    text                    valid name          scope
        {SHEET1,    L"Sales_2004",          1,    L"Sales_2004", -1},
        {SHEET1,    L"tax.rate",            1,    L"tax.rate",   -1},
        {SHEET1,    L"  _x9  ",             1,    L"_x9",        -1},
        {SHEET1,    L"A1",                  1,    L"A1",         -1},
        {SHEET1,    L"",                    1,    L"",           -1},
        {SHEET1,    L"   ",                 1,    L"",           -1},
        {SHEET1,    L"Sheet1!Total",        1,    L"Total",      SHEET1},
        {SHEET1,    L"sheet1!Total ",       1,    L"Total",      SHEET1},
        {SHEET1,    L"'Sheet1'!Total",      1,    L"Total",      SHEET1},
        {MY_SHEET,  L"'my sheet'!Total",    1,    L"Total",      MY_SHEET},
        {SHEET1,    L"2004Sales",           0,    L"",           -1},
        {SHEET1,    L"my name",             0,    L"",           -1},
        {SHEET1,    L"a-b",                 0,    L"",           -1},
        {SHEET1,    L"이름",                0,    L"",           -1},
        {SHEET1,    L".rate",               0,    L"",           -1},
        {SHEET1,    L"Sheet2!Total",        0,    L"",           -1},
        {SHEET1,    L"Sheet1!",             0,    L"",           -1},
        {SHEET1,    L"Sheet1! ",            0,    L"",           -1},
        {MY_SHEET,  L"My Sheet!Total",      0,    L"",           -1},
        {SHEET1,    L"'Sheet2'!Total",      0,    L"",           -1},
    };
    for (const ParseRow& row : rows) {
        SCOPED_TRACE(testing::Message() << "\"" << testing::PrintToString(std::wstring(row.text)) << "\"");
        // The parser ends the name by writing a 0 into the text, so it needs a writable copy
        // rather than the literal.
        WCHAR text[64];
        wcscpy(text, row.text);
        // Starting values that no valid row expects, so an output the parser forgot to set fails
        // the comparison.
        int start = -1, end = -1, scope = 99;
        ASSERT_EQ(row.valid, ParseDefinedName(row.sheet, text, &start, &end, &scope));
        if (!row.valid) continue;
        EXPECT_EQ(std::wstring(row.name), std::wstring(text + start, text + end));
        EXPECT_EQ(0, text[end]) << "the text is cut after the name";
        EXPECT_EQ(row.scope, scope);
    }
}

TEST_F(DefinedNamesTest, AddReplaceAndDeleteAreUndoneWithTheFormulasThatUseTheName)
{
    Put(L"A1", L"5");
    Put(L"B2", L"7");
    // The last two arguments are the shortcut letter, 0 for none, and the scope, -1 for the
    // workbook.
    ASSERT_EQ(1, DefineName(SHEET1, L"Total", L"=Sheet1!$A$1", 0, -1));
    ASSERT_EQ(1, Book()->nameCount);
    EXPECT_EQ(UNDO_INSERT_NAME, TopUndo()->type);
    EXPECT_EQ(0, TopUndo()->nameIndex);
    // C1 is entered once and never again, so its later values 14 and 10 show that changing the
    // name alone recalculates it.
    Put(L"C1", L"=Total*2");
    EXPECT_EQ(L"10", ValueAt(SHEET1, L"C1"));

    ASSERT_EQ(1, DefineName(SHEET1, L"TOTAL", L"=Sheet1!$B$2", 0, -1)) << "the same name in another case";
    ASSERT_EQ(1, Book()->nameCount);
    // The replaced name keeps the spelling it was first given; only the definition changes.
    EXPECT_STREQ(L"Total", Book()->names[0].name);
    EXPECT_STREQ(L"=Sheet1!$B$2", Book()->names[0].definition);
    EXPECT_EQ(UNDO_UPDATE_NAME, TopUndo()->type);
    // The record holds the definition that was replaced, which the second undo below puts back.
    EXPECT_STREQ(L"=Sheet1!$A$1", TopUndo()->formulaText);
    EXPECT_EQ(L"14", ValueAt(SHEET1, L"C1"));

    // A NULL definition asks for deletion.
    ASSERT_EQ(1, DefineName(SHEET1, L"Total", NULL, 0, -1));
    EXPECT_EQ(0, Book()->nameCount);
    EXPECT_EQ(UNDO_DELETE_NAME, TopUndo()->type);
    EXPECT_NE(L"14", ValueAt(SHEET1, L"C1")) << "the formula no longer reads B2";
    EXPECT_EQ(0, DefineName(SHEET1, L"Total", NULL, 0, -1)) << "nothing left to delete";
    // Insert, update and delete made one record each; the refused second delete added none.
    EXPECT_EQ(3, UndoStack.count);

    // The undos run backwards through the deletion, the replacement and the insertion, and C1
    // follows each of them.
    ExecuteUndo();
    ASSERT_EQ(1, Book()->nameCount);
    EXPECT_STREQ(L"Total", Book()->names[0].name);
    EXPECT_STREQ(L"=Sheet1!$B$2", Book()->names[0].definition);
    EXPECT_EQ(L"14", ValueAt(SHEET1, L"C1"));
    ExecuteUndo();
    EXPECT_STREQ(L"=Sheet1!$A$1", Book()->names[0].definition);
    EXPECT_EQ(L"10", ValueAt(SHEET1, L"C1"));
    ExecuteUndo();
    EXPECT_EQ(0, Book()->nameCount);
    EXPECT_NE(L"10", ValueAt(SHEET1, L"C1"));
    EXPECT_EQ(1, Book()->modified);
}

TEST_F(DefinedNamesTest, AWorkbookLevelRequestChangesTheSheetsOwnNameOfThatSpelling)
{
    ASSERT_EQ(1, DefineName(SHEET1, L"Rate", L"=Sheet1!$A$1", 0, -1));
    // An explicit sheet scope adds a second name instead of replacing the workbook-level one at
    // index 0.
    ASSERT_EQ(1, DefineName(SHEET1, L"Rate", L"=Sheet1!$A$2", 0, SHEET1));
    ASSERT_EQ(2, Book()->nameCount) << "a sheet-level name beside the workbook-level one";
    EXPECT_EQ(SHEET1 + 1, Book()->names[1].scope);

    // Scope -1 looks first for a name owned by the sheet passed in, so index 1 changes here and
    // index 0 stays.
    ASSERT_EQ(1, DefineName(SHEET1, L"Rate", L"=Sheet1!$A$3", 0, -1));
    EXPECT_STREQ(L"=Sheet1!$A$1", Book()->names[0].definition);
    EXPECT_STREQ(L"=Sheet1!$A$3", Book()->names[1].definition);

    ASSERT_EQ(1, DefineName(SHEET2, L"Rate", L"=Sheet2!$A$4", 0, -1)) << "Sheet2 sees the workbook-level name";
    EXPECT_STREQ(L"=Sheet2!$A$4", Book()->names[0].definition);
    EXPECT_EQ(2, Book()->nameCount);
}

struct MacroNameRow {
    const wchar_t* definition;
    int commandMacro;
};

TEST_F(DefinedNamesTest, OnlyADefinitionOnAMacroSheetKeepsTheShortcutLetter)
{
    static const MacroNameRow rows[] = {
        {L"=Macro1!$A$1",       1},
        {L"=Macro1!$B$2:$B$9",  1},
        {L"=Sheet1!$A$1",       0},
        {L"=7",                 0},
    };
    for (const MacroNameRow& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.definition)));
        // Each row starts from a command macro with a letter, so a replacement by =Sheet1!$A$1 has
        // to clear the flag and the old 'q', not just ignore the new 'r'.
        ASSERT_EQ(1, DefineName(SHEET1, L"Run", L"=Macro1!$C$1", 'q', -1));
        ASSERT_EQ(1, DefineName(SHEET1, L"Run", row.definition, 'r', -1));
        EXPECT_EQ(row.commandMacro ? 0x0008 : 0, Book()->names[0].flags & 0x0008);
        EXPECT_EQ(row.commandMacro ? 'r' : 0, Book()->names[0].shortcut);
        // Deleting empties the array again, so that Fresh lands at index 0 too.
        ASSERT_EQ(1, DefineName(SHEET1, L"Run", NULL, 0, -1));
        ASSERT_EQ(1, DefineName(SHEET1, L"Fresh", row.definition, 's', -1));
        EXPECT_EQ(row.commandMacro ? 's' : 0, Book()->names[0].shortcut) << "a new name";
        ASSERT_EQ(1, DefineName(SHEET1, L"Fresh", NULL, 0, -1));
    }
}

// ---------------------------------------------------------------------------
// The dialog
// ---------------------------------------------------------------------------

TEST_F(DefinedNamesTest, TheDialogStoresADefinitionRelativeToA1AndShowsItFromTheActiveCell)
{
    Activate(SHEET1, L"C3");
    ModelessDialog dialog(IDD_DEFINE_NAME, DefineNameDlgProc, 0);
    EXPECT_EQ(L"=Sheet1!$C$3", dialog.Text(IDC_NAME_REFERS_EDIT)) << "the selection at the start";
    dialog.SetText(IDC_NAME_EDIT, L"Left");
    dialog.SetText(IDC_NAME_REFERS_EDIT, L"=A1");
    dialog.Press(IDC_NAME_ADD);
    dialog.SetText(IDC_NAME_EDIT, L"Fixed");
    dialog.SetText(IDC_NAME_REFERS_EDIT, L"=$A$1+B$2");
    dialog.Press(IDC_NAME_ADD);
    ASSERT_EQ(2, Book()->nameCount);
    // Stored definitions are relative to A1. Seen from C3, A1 is two rows up and two columns left;
    // the same offset from A1 wraps round the 65536 by 256 grid to row 65535 and column IU. B$2 is
    // one column left, which wraps to IV, and its row stays fixed.
    EXPECT_STREQ(L"=Sheet1!IU65535", Book()->names[0].definition);
    EXPECT_STREQ(L"=Sheet1!$A$1+Sheet1!IV$2", Book()->names[1].definition);
    // The list is sorted while the model keeps the order of adding, so list item 1 is Left, which
    // is names[0].
    ASSERT_EQ((std::vector<std::wstring>{L"Fixed", L"Left"}), dialog.ListItems(IDC_NAME_LIST));

    // From E7, two up and two left is C5, and one column left is D with row 2 fixed. From A1 the
    // stored text shows unchanged.
    static const struct {
        const wchar_t* active;
        const wchar_t* left;
        const wchar_t* fixed;
    } shown[] = {
        {L"C3", L"=Sheet1!A1", L"=Sheet1!$A$1+Sheet1!B$2"},
        {L"E7", L"=Sheet1!C5", L"=Sheet1!$A$1+Sheet1!D$2"},
        {L"A1", L"=Sheet1!IU65535", L"=Sheet1!$A$1+Sheet1!IV$2"},
    };
    for (const auto& row : shown) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.active)));
        Activate(SHEET1, row.active);
        // The dialog stays open while the active cell moves; choosing the item again is what
        // rewrites the edits from the new cell.
        dialog.ChooseListItem(IDC_NAME_LIST, 1);
        EXPECT_EQ(L"Left", dialog.Text(IDC_NAME_EDIT));
        EXPECT_EQ(row.left, dialog.Text(IDC_NAME_REFERS_EDIT));
        dialog.ChooseListItem(IDC_NAME_LIST, 0);
        EXPECT_EQ(row.fixed, dialog.Text(IDC_NAME_REFERS_EDIT));
    }
    EXPECT_EQ(0, (int)RecordedMessageBoxes().size());
}

TEST_F(DefinedNamesTest, TheListShowsWhatTheActiveSheetSees)
{
    AddName(L"Total", L"=Sheet1!$A$1");
    // AddName takes the stored form of the scope, hence the plus one.
    AddName(L"Total", L"=Sheet1!$A$2", SHEET1 + 1);
    AddName(L"total", L"=Sheet2!$A$2", SHEET2 + 1);
    AddName(L"Hidden", L"=Sheet1!$A$3");
    // The fourth name added; this flag does not keep it out of the list, whereas the missing
    // definition of the next one does.
    Book()->names[3].flags = 0x0001;
    AddName(L"Undefined", NULL);
    AddName(L"Alpha", L"=Sheet1!$A$4");

    Activate(SHEET1, L"A1");
    {
        ModelessDialog dialog(IDD_DEFINE_NAME, DefineNameDlgProc, 0);
        // Sheet1's own Total, marked by a tab and a star, takes the place of the workbook-level
        // one, and the name owned by Sheet2 is not shown.
        EXPECT_EQ((std::vector<std::wstring>{L"Alpha", L"Hidden", L"Total\t*"}), dialog.ListItems(IDC_NAME_LIST));
    }
    Activate(SHEET2, L"A1");
    {
        ModelessDialog dialog(IDD_DEFINE_NAME, DefineNameDlgProc, 0);
        EXPECT_EQ((std::vector<std::wstring>{L"Alpha", L"Hidden", L"Total", L"total\t*"}),
                  dialog.ListItems(IDC_NAME_LIST))
            << "a workbook-level name gives way only to a name of exactly its spelling";
    }
}

TEST_F(DefinedNamesTest, TheDialogDefinesASheetsOwnNameAndDeletesWithAnEmptyDefinition)
{
    Activate(SHEET1, L"B2");
    ModelessDialog dialog(IDD_DEFINE_NAME, DefineNameDlgProc, 0);
    dialog.SetText(IDC_NAME_EDIT, L"Sheet1!Total");
    dialog.SetText(IDC_NAME_REFERS_EDIT, L"=$B$2");
    // The result is 1 when the dialog may close and 0 when it must stay. Calling the function
    // directly leaves the window open for the steps that follow.
    EXPECT_EQ(1, AddNameFromDialog(dialog.Handle()));
    ASSERT_EQ(1, Book()->nameCount);
    EXPECT_STREQ(L"Total", Book()->names[0].name);
    EXPECT_EQ(SHEET1 + 1, Book()->names[0].scope);
    EXPECT_EQ((std::vector<std::wstring>{L"Total\t*"}), dialog.ListItems(IDC_NAME_LIST));

    dialog.SetText(IDC_NAME_EDIT, L"");
    EXPECT_EQ(1, AddNameFromDialog(dialog.Handle())) << "OK with no name just closes";
    EXPECT_EQ(1, Book()->nameCount);

    dialog.SetText(IDC_NAME_EDIT, L"Sheet1!Total");
    dialog.SetText(IDC_NAME_REFERS_EDIT, L"");
    EXPECT_EQ(1, AddNameFromDialog(dialog.Handle()));
    EXPECT_EQ(0, Book()->nameCount);
    EXPECT_EQ(UNDO_DELETE_NAME, TopUndo()->type);
    EXPECT_TRUE(dialog.ListItems(IDC_NAME_LIST).empty());

    ASSERT_EQ(1, DefineName(SHEET1, L"Keep", L"=Sheet1!$A$1", 0, -1));
    // Delete finds Keep despite the blanks and the other case, and does not mind that the
    // definition typed differs from the stored one.
    dialog.SetText(IDC_NAME_EDIT, L" keep ");
    dialog.SetText(IDC_NAME_REFERS_EDIT, L"=A1");
    dialog.Press(IDC_NAME_DELETE);
    EXPECT_EQ(0, Book()->nameCount);
    EXPECT_EQ(L"", dialog.Text(IDC_NAME_EDIT));
    EXPECT_EQ(L"", dialog.Text(IDC_NAME_REFERS_EDIT));
    EXPECT_EQ(0, (int)RecordedMessageBoxes().size());
}

TEST_F(DefinedNamesTest, AnInvalidNameIsRefusedAndTheDialogStays)
{
    // The last name is well formed but its prefix is not the active sheet, which is refused in the
    // same way.
    static const wchar_t* const names[] = {L"2004Sales", L"my name", L"a-b", L"합계", L"Sheet2!Total"};
    Activate(SHEET1, L"A1");
    ModelessDialog dialog(IDD_DEFINE_NAME, DefineNameDlgProc, 0);
    for (const wchar_t* name : names) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        // Cleared in each pass so that exactly one message can be counted for each name.
        ClearMessageBoxes();
        dialog.SetText(IDC_NAME_EDIT, name);
        EXPECT_EQ(0, AddNameFromDialog(dialog.Handle()));
        ASSERT_EQ(1, (int)RecordedMessageBoxes().size());
        EXPECT_EQ(InvalidNameText, RecordedMessageBoxes()[0].text);
        EXPECT_EQ(L"Cellvane", RecordedMessageBoxes()[0].caption);
    }
    EXPECT_EQ(0, Book()->nameCount);
    EXPECT_EQ(0, UndoStack.count);
}

TEST_F(DefinedNamesTest, TheShortcutEditGivesACommandMacroItsLetter)
{
    Activate(SHEET1, L"A1");
    ModelessDialog dialog(IDD_DEFINE_NAME, DefineNameDlgProc, 0);
    dialog.SetText(IDC_NAME_EDIT, L"Run");
    dialog.SetText(IDC_NAME_REFERS_EDIT, L"=Macro1!$A$1");
    dialog.SetText(IDC_NAME_KEY_EDIT, L"k");
    dialog.Press(IDC_NAME_ADD);
    // The key edit is not touched between the two adds; a name for a plain cell must end up
    // without a letter whatever the edit holds.
    dialog.SetText(IDC_NAME_EDIT, L"Plain");
    dialog.SetText(IDC_NAME_REFERS_EDIT, L"=$A$1");
    dialog.Press(IDC_NAME_ADD);
    ASSERT_EQ(2, Book()->nameCount);
    EXPECT_EQ('k', Book()->names[0].shortcut);
    EXPECT_EQ(0, Book()->names[1].shortcut);

    // Emptied first, so the k seen after choosing Run can only come from the stored name.
    dialog.SetText(IDC_NAME_KEY_EDIT, L"");
    dialog.ChooseListItem(IDC_NAME_LIST, 1);
    EXPECT_EQ(L"Run", dialog.Text(IDC_NAME_EDIT));
    EXPECT_EQ(L"k", dialog.Text(IDC_NAME_KEY_EDIT));
    dialog.ChooseListItem(IDC_NAME_LIST, 0);
    EXPECT_EQ(L"", dialog.Text(IDC_NAME_KEY_EDIT));
}

}  // namespace
