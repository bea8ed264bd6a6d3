// Insert Function and AutoSum in a formula bar of their own: the range
// AutoSum finds and what it leaves in the bar, the call and argument template
// with the regional list separator, the chooser's categories and lists, the
// brackets of macro functions' optional arguments, and the guards.
#include "commands/commands.h"
#include "resources/resource_ids.h"
#include "tests/common/dialog_support.h"
#include "tests/common/cell_support.h"

#include <algorithm>
#include <string>

namespace {

const wchar_t* const ProtectedText = L"Cell is protected.\nUnprotect sheet first.";

// Gives the commands an edit control of their own as the formula bar and reads the result back
// from it. Text, selection and EditMode together are the state under test: with EDIT_NONE a call
// starts a new entry, with EDIT_EDITING it goes in at the caret. Both the bar handle and EditMode
// are globals, so SetUp and TearDown set them.
class InsertFunctionTest : public FormulaTest {
protected:
    void SetUp() override
    {
        FormulaTest::SetUp();
        // A popup without a parent or WS_VISIBLE, so it needs no main window and isn't shown.
        // ES_AUTOHSCROLL lets the text run on past the width of 400.
        bar = CreateWindowExW(0, L"EDIT", L"", WS_POPUP | ES_AUTOHSCROLL, 0, 0, 400, 20, NULL, NULL, NULL, NULL);
        ASSERT_NE(bar, (HWND)NULL);
        MainChildWindows.formulaBar = bar;
        EditMode = EDIT_NONE;
    }
    void TearDown() override
    {
        // Cleared before the window is destroyed, so the global never holds the handle of a dead
        // window.
        MainChildWindows.formulaBar = NULL;
        DestroyWindow(bar);
        EditMode = EDIT_NONE;
        FormulaTest::TearDown();
    }

    static void Select(const wchar_t* range)
    {
        GridBody* grid = &ActiveSheet()->grid;
        grid->selection = R(range);
        grid->activeCell = {grid->selection.firstRow, grid->selection.firstColumn};
    }

    std::wstring BarText() const
    {
        WCHAR text[512] = L"";
        GetWindowTextW(bar, text, 512);
        return text;
    }
    // The bar's text with the selection in brackets, or a "|" at the caret.
    std::wstring BarWithSelection() const
    {
        DWORD start = 0, end = 0;
        SendMessageW(bar, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
        std::wstring text = BarText();
        if (start == end) return text.insert(start, L"|");
        // The end bracket goes in first, because inserting at start would shift the end by one.
        // For =SUM(B2) with 5 to 7 selected this gives =SUM([B2]).
        text.insert(end, L"]");
        return text.insert(start, L"[");
    }

    static const FunctionEntry* Builtin(const wchar_t* name)
    {
        int row = FindBuiltinFunction(name, 0, (int)wcslen(name), LOOKUP_WHOLE_TEXT);
        // An EXPECT and a NULL return, since a gtest ASSERT can't be used in a function that
        // returns a value.
        EXPECT_LE(0, row) << "no function named so";
        return row >= 0 ? &FunctionLibrary.functions[row] : NULL;
    }

    HWND bar = NULL;
};

struct AutoSumRow {
    const char* name;
    std::vector<std::pair<const wchar_t*, const wchar_t*>> cells;
    const wchar_t* selection;
    const wchar_t* bar;         // the selected part in brackets, the caret as "|"
};

TEST_F(InsertFunctionTest, AutoSumSumsTheNumbersAboveElseLeftAndCommitsNothing)
{
    // The column above is tried first, and its run must touch the active cell. If the cell above
    // is no number, the row to the left is tried, as in E3 with text in E2. Of the block B3:D5
    // only the first cell counts, so the 3 in C1 is not summed.
    static const AutoSumRow rows[] = {
        {"a column above", {{L"B2", L"1"}, {L"B3", L"2"}, {L"B9", L"3"}, {L"B4", L"4"}, {L"B5", L"5"}, {L"B6", L"6"},
                            {L"B7", L"7"}, {L"B8", L"8"}},
         L"B10", L"=SUM([B2:B9])"},
        {"text ends the run", {{L"B5", L"five"}, {L"B6", L"6"}, {L"B7", L"7"}, {L"B8", L"8"}, {L"B9", L"9"}},
         L"B10", L"=SUM([B6:B9])"},
        {"a row to the left", {{L"A3", L"1"}, {L"B3", L"2"}, {L"C3", L"3"}, {L"D3", L"4"}, {L"E2", L"x"}},
         L"E3", L"=SUM([A3:D3])"},
        {"formula results count", {{L"C1", L"=2*3"}, {L"C2", L"4"}}, L"C3", L"=SUM([C1:C2])"},
        {"an error ends the run", {{L"C1", L"1"}, {L"C2", L"=1/0"}, {L"C3", L"4"}}, L"C4", L"=SUM([C3])"},
        {"a logical is no number", {{L"D2", L"TRUE"}, {L"C3", L"5"}}, L"D3", L"=SUM([C3])"},
        {"a block sums above its first cell", {{L"B1", L"1"}, {L"B2", L"2"}, {L"C1", L"3"}}, L"B3:D5",
         L"=SUM([B1:B2])"},
        {"the sheet's top edge", {{L"B1", L"1"}}, L"B2", L"=SUM([B1])"},
        {"nothing to add", {{L"A1", L"text"}}, L"B2", L"=SUM(|)"},
        {"nothing on the left edge", {}, L"A1", L"=SUM(|)"},
    };
    for (const AutoSumRow& row : rows) {
        SCOPED_TRACE(row.name);
        SheetRange sheet = On(SHEET1, L"A1:IV65536");
        DeleteCellsInRange(&sheet);
        // The bar still holds the previous row's call. With EditMode back at EDIT_NONE the command
        // replaces that text instead of inserting into it.
        EditMode = EDIT_NONE;
        for (const auto& [cell, text] : row.cells) Put(cell, text);
        Select(row.selection);
        CmdInsertFunction(IDM_AUTOSUM);
        EXPECT_EQ(row.bar, BarWithSelection());
        EXPECT_EQ(EDIT_EDITING, EditMode);
        CellRange at = R(row.selection);
        // The sum stands only in the bar: the cell has no record yet, and no undo record has been
        // pushed either.
        EXPECT_EQ(nullptr, CellAt(SHEET1, at.firstRow, at.firstColumn)) << "nothing is committed";
        EXPECT_EQ(0, UndoStack.count);
    }
}

TEST_F(InsertFunctionTest, WhileEditingTheCallGoesInAtTheCaret)
{
    PutColumn(SHEET1, L"B2", {L"1", L"2", L"3"});
    Select(L"B5");
    EditMode = EDIT_EDITING;
    SetWindowTextW(bar, L"=A1+");
    // Position 4 is right behind =A1+, so the call is added at the end and gets no equals sign of
    // its own.
    SendMessageW(bar, EM_SETSEL, 4, 4);
    CmdInsertFunction(IDM_AUTOSUM);
    EXPECT_EQ(L"=A1+SUM([B2:B4])", BarWithSelection()) << "B5 has no number right above it";

    // EditMode is still EDIT_EDITING from the AutoSum, so this replaces the text of a running
    // entry. With the caret at 0 the call lands before the 5, and as NOW takes no arguments the
    // caret ends up behind its closing bracket.
    SetWindowTextW(bar, L"5");
    SendMessageW(bar, EM_SETSEL, 0, 0);
    InsertFunctionCall(Builtin(L"NOW"));
    EXPECT_EQ(L"=NOW()|5", BarWithSelection()) << "at the entry's start the call gets its \"=\"";
}

struct TemplateRow {
    TestLocale locale;
    const wchar_t* function;
    const wchar_t* bar;
};

TEST_F(InsertFunctionTest, TheCallCarriesItsArgumentTemplateWithTheRegionalListSeparator)
{
    // The first pair of brackets is the selection that BarWithSelection marks, on the first
    // argument. Later pairs are real text in the bar and show optional arguments, so =IF( is
    // followed by a selected logical_test and two arguments in brackets of their own.
    static const TemplateRow rows[] = {
        {TEST_LOCALE_POINT, L"SUM",   L"=SUM([number1],[number2,])"},
        {TEST_LOCALE_COMMA, L"SUM",   L"=SUM([number1];[number2;])"},
        {TEST_LOCALE_POINT, L"NOW",   L"=NOW()|"},
        {TEST_LOCALE_POINT, L"ABS",   L"=ABS([number])"},
        {TEST_LOCALE_COMMA, L"IF",    L"=IF([logical_test];[value_if_true];[value_if_false])"},
    };
    for (const TemplateRow& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.function)) + (row.locale == TEST_LOCALE_COMMA ? " ;" : " ,"));
        // Set before the call, as the template takes its list separator from the locale in force
        // when it is built.
        SetTestLocale(row.locale);
        EditMode = EDIT_NONE;
        SetWindowTextW(bar, L"");
        InsertFunctionCall(Builtin(row.function));
        EXPECT_EQ(row.bar, BarWithSelection());
        EXPECT_EQ(EDIT_EDITING, EditMode);
    }
}

TEST_F(InsertFunctionTest, MacroFunctionsShowTheirOptionalArgumentsInBrackets)
{
    // Descriptions as some catalogues give them, without the brackets.
    static const FunctionEntry alert = {L"ALERT", "Sns", NULL, (uint32_t)CATEGORY_MACRO_COMMANDS << 16,
                                        L"message_text, type_num, help_ref"};
    // The letters in the second field stand for the arguments in order, and a lower case letter
    // makes its argument optional. All three are lower case here, so all get brackets, and [type],
    // which has them already, doesn't get a second pair.
    static const FunctionEntry argument = {L"ARGUMENT", "snc", NULL, (uint32_t)CATEGORY_MACRO_CONTROL << 16,
                                           L"name_text, [type], reference"};
    // SUM is in no macro category and its description comes out unchanged. The template drops the
    // blanks and the dots, which turns [number2, ...] into [number2,].
    static const FunctionEntry sum = {L"SUM", "Nn", NULL, (uint32_t)CATEGORY_MATH_TRIG << 16,
                                      L"number1, [number2, ...]"};
    static const struct {
        const FunctionEntry* entry;
        const wchar_t* description;
        const wchar_t* argumentTemplate;
    } rows[] = {
        {&alert,    L"message_text, [type_num], [help_ref]", L"message_text,[type_num],[help_ref]"},
        {&argument, L"[name_text], [type], [reference]",     L"[name_text],[type],[reference]"},
        {&sum,      L"number1, [number2, ...]",              L"number1,[number2,]"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.entry->name)));
        WCHAR text[256];
        FormatFunctionDescription(row.entry, text, 256);
        EXPECT_EQ(row.description, std::wstring(text));
        FormatArgumentTemplate(row.entry, text, 256);
        EXPECT_EQ(row.argumentTemplate, std::wstring(text));
    }
}

// The catalogue rows the list shows, by name.
static std::vector<const FunctionEntry*> ListedFunctions(const ModelessDialog& dialog)
{
    std::vector<const FunctionEntry*> listed;
    for (const std::wstring& name : dialog.ListItems(IDC_FUNCTION_LIST)) {
        // The main catalogue is asked first, so a name found in both yields the main function's
        // row.
        int row = FindBuiltinFunction(name.c_str(), 0, (int)name.size(), LOOKUP_WHOLE_TEXT);
        int addIn = FindAddInFunction(name.c_str(), 0, (int)name.size(), LOOKUP_WHOLE_TEXT);
        EXPECT_TRUE(row >= 0 || addIn >= 0) << "listed but in no catalogue";
        listed.push_back(row >= 0 ? &FunctionLibrary.functions[row] : &FunctionLibrary.addIns[addIn]);
    }
    return listed;
}

TEST_F(InsertFunctionTest, TheChooserOffersTheMacroCategoriesOnlyOnAMacroSheet)
{
    static const struct {
        int sheet;
        int categories;
        int macroFunctionsInAll;
    } rows[] = {
        {SHEET1, 11, 0},
        {MACRO1, 13, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sheet);
        CurrentWorkbook()->activeSheet = row.sheet;
        // 12 is the last position on a macro sheet, where the list runs from 0 to 12. A
        // worksheet's list ends at 10, so the dialog must fall back to 0 there.
        InsertFunctionSettings.category = 12;
        int macroSheet = row.sheet == MACRO1;
        InsertFunctionChoice choice = {macroSheet, NULL};
        ModelessDialog dialog(IDD_INSERT_FUNCTION, InsertFunctionDlgProc, (LPARAM)&choice);
        std::vector<std::wstring> categories = dialog.ListItems(IDC_FUNCTION_CATEGORIES);
        ASSERT_EQ(row.categories, (int)categories.size());
        EXPECT_EQ(L"모두", categories[0]);
        EXPECT_EQ(L"지수", categories[10]);
        int chosen = (int)SendMessageW(dialog.Item(IDC_FUNCTION_CATEGORIES), LB_GETCURSEL, 0, 0);
        EXPECT_EQ(macroSheet ? 12 : 0, chosen) << "a remembered macro category falls back on a worksheet";

        dialog.ChooseListItem(IDC_FUNCTION_CATEGORIES, 0);
        std::vector<const FunctionEntry*> all = ListedFunctions(dialog);
        int macroFunctions = 0;
        for (size_t i = 0; i < all.size(); i++) {
            FunctionCategory category = FunctionCategoryOf(all[i]);
            EXPECT_NE(CATEGORY_UNLISTED, category) << "unlisted " << testing::PrintToString(std::wstring(all[i]->name));
            macroFunctions += category == CATEGORY_MACRO_CONTROL || category == CATEGORY_MACRO_COMMANDS;
            // Compared without regard to case, and equal names may follow each other, as a main
            // function and an add-in can share a name.
            if (i > 0) {
                EXPECT_LE(_wcsicmp(all[i - 1]->name, all[i]->name), 0) << "in name order";
            }
        }
        // Checks whether there are macro functions at all, not how many, so the catalogue can grow
        // without a change here.
        EXPECT_EQ(row.macroFunctionsInAll, macroFunctions > 0);
        EXPECT_EQ(0, SendMessageW(dialog.Item(IDC_FUNCTION_LIST), LB_GETCURSEL, 0, 0));
        EXPECT_EQ(std::wstring(all[0]->name) + L"(number)", dialog.Text(IDC_FUNCTION_SIGNATURE));

        // The category constants serve as positions in the category list, so their order must
        // match it.
        dialog.ChooseListItem(IDC_FUNCTION_CATEGORIES, CATEGORY_LOGICAL);
        EXPECT_EQ(CATEGORY_LOGICAL, InsertFunctionSettings.category);
        for (const FunctionEntry* entry : ListedFunctions(dialog)) {
            EXPECT_EQ(CATEGORY_LOGICAL, FunctionCategoryOf(entry));
        }
        std::vector<std::wstring> logical = dialog.ListItems(IDC_FUNCTION_LIST);
        int ifAt = (int)(std::find(logical.begin(), logical.end(), L"IF") - logical.begin());
        // If IF isn't found, find returns the end and ifAt equals the list's size, which stops the
        // test before a wrong row is chosen.
        ASSERT_LT(ifAt, (int)logical.size());
        dialog.ChooseListItem(IDC_FUNCTION_LIST, ifAt);
        EXPECT_EQ(L"IF(logical_test, [value_if_true], [value_if_false])", dialog.Text(IDC_FUNCTION_SIGNATURE));
        if (macroSheet) {
            dialog.ChooseListItem(IDC_FUNCTION_CATEGORIES, CATEGORY_MACRO_CONTROL);
            // IF belongs to the logical category, as the loop above has shown, so this list holds
            // more than the functions whose own category is macro control.
            std::vector<std::wstring> control = dialog.ListItems(IDC_FUNCTION_LIST);
            EXPECT_NE(control.end(), std::find(control.begin(), control.end(), L"IF")) << "IF is listed with them";
        }
    }
}

TEST_F(InsertFunctionTest, TheListPutsAnAddInBeforeAMainFunctionOfTheSameName)
{
    static const FunctionEntry main[] = {
        {L"ALPHA", "N", NULL, (uint32_t)CATEGORY_MATH_TRIG << 16, L"number"},
        {L"GAMMA", "N", NULL, (uint32_t)CATEGORY_MATH_TRIG << 16, L"number"},
        {L"HIDDEN", "N", NULL, (uint32_t)(uint8_t)CATEGORY_UNLISTED << 16, L"number"},
    };
    static const FunctionEntry addIns[] = {
        {L"BETA", "N", NULL, (uint32_t)CATEGORY_ENGINEERING << 16, L"number"},
        {L"GAMMA", "N", NULL, (uint32_t)CATEGORY_ENGINEERING << 16, L"x"},
    };
    // The counts are given by hand and must match the two arrays.
    FunctionLibraryTable table = {main, 3, addIns, 2};
    // Returns the table in use so far, which is put back at the end; the later tests look up
    // functions in it.
    FunctionLibraryTable installed = InstallFunctionLibrary(&table);
    InsertFunctionChoice choice = {0, NULL};
    {
        // Lives in a block of its own, so the dialog is closed before the real library is
        // installed again.
        ModelessDialog dialog(IDD_INSERT_FUNCTION, InsertFunctionDlgProc, (LPARAM)&choice);
        EXPECT_EQ((std::vector<std::wstring>{L"ALPHA", L"BETA", L"GAMMA", L"GAMMA"}),
                  dialog.ListItems(IDC_FUNCTION_LIST));
        // Both GAMMA rows read the same in the list, and only the signature tells them apart:
        // position 2 shows the add-in's x, not the main function's number.
        dialog.ChooseListItem(IDC_FUNCTION_LIST, 2);
        EXPECT_EQ(L"GAMMA(x)", dialog.Text(IDC_FUNCTION_SIGNATURE));
        dialog.ChooseListItem(IDC_FUNCTION_CATEGORIES, CATEGORY_ENGINEERING);
        EXPECT_EQ((std::vector<std::wstring>{L"BETA", L"GAMMA"}), dialog.ListItems(IDC_FUNCTION_LIST));
    }
    InstallFunctionLibrary(&installed);
}

TEST_F(InsertFunctionTest, OnAProtectedSheetBothCommandsRefuse)
{
    // The commands must refuse before they touch anything: one message each, an empty bar and
    // EditMode still at EDIT_NONE.
    ActiveSheet()->grid.viewFlags |= SVF_PROTECTED;
    Select(L"B2");
    for (int command : {IDM_AUTOSUM, IDM_INSERT_FUNCTION}) {
        SCOPED_TRACE(command);
        ClearMessageBoxes();
        CmdInsertFunction(command);
        EXPECT_EQ(1, CountMessageBoxes(ProtectedText));
        EXPECT_EQ(L"", BarText());
        EXPECT_EQ(EDIT_NONE, EditMode);
    }
}

}  // namespace
