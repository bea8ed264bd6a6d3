// The sheet commands through the real window: a sheet inserted, renamed and
// moved from the menus with its dialogs, then saved and opened again with
// its names and references; the unhide and tab-colour dialogs.
#include "tests/window/gui_test_support.h"
#include "tests/common/cell_support.h"
#include "tests/common/file_support.h"
#include "files/files.h"
#include "resources/resource_ids.h"

#include <string>

namespace {

// Runs the sheet commands through the main window and checks the workbook after each one. A
// command is posted and handled while messages are pumped, so the answer to its dialog must be
// queued with ExpectDialogs beforehand; the callback in that answer checks and fills the controls.
// Cells are read through the sheet's name, because a move changes the indexes. The readers return
// a bracketed marker for a missing sheet or text, so a failed comparison shows what was absent.
class SheetCommandsGuiTest : public GuiTest {
protected:
    // Asked for at each use, so no test holds a workbook pointer across the opening of a file.
    static Workbook* Book() { return CurrentWorkbook(); }

    // Posted so that the command arrives through the message loop, as a menu choice does.
    static void Command(WORD id)
    {
        PostMessageW(MainChildWindows.main, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        PumpMessages();
    }

    // Joins the names with commas in tab order, with none before the first, so that one comparison
    // covers both order and names.
    static std::wstring SheetOrder()
    {
        std::wstring text;
        for (int i = 0; i < Book()->sheetCount; i++) text += (i ? L"," : L"") + std::wstring(Book()->sheets[i]->name);
        return text;
    }

    // Gives the text as entered, such as a formula, where ValueOn gives the calculated value.
    static std::wstring TextOn(const wchar_t* sheet, int row, int column)
    {
        int index = FindSheetByName(sheet);
        if (index < 0) return L"(no sheet)";
        int at;
        SortedVector* cells = &Book()->sheets[index]->grid.cells;
        // The index is meaningful only when the cell was found, so it is not read before this
        // test.
        if (!FindCell(cells, row, column, &at)) return L"(none)";
        const Cell* cell = (const Cell*)cells->items[at];
        return cell->inputText ? cell->inputText : L"(null)";
    }

    static std::wstring ValueOn(const wchar_t* sheet, int row, int column)
    {
        int index = FindSheetByName(sheet);
        return index < 0 ? L"(no sheet)" : DescribeCellValue(index, row, column);
    }

    // Adds a name directly to the workbook, without a dialog. The entry pointer is taken only
    // after the array has grown, since growing may move it.
    static void AddWorkbookName(const wchar_t* name, const wchar_t* definition)
    {
        Workbook* book = Book();
        ASSERT_EQ(1, ReallocOrComplain(&book->names, (size_t)(book->nameCount + 1) * sizeof(DefinedName)));
        DefinedName* entry = &book->names[book->nameCount++];
        // New array memory holds arbitrary bytes, so the fields not set below have to start at
        // zero.
        memset(entry, 0, sizeof *entry);
        ASSERT_EQ(1, DupString(&entry->name, name));
        ASSERT_EQ(1, DupString(&entry->definition, definition));
    }
};

TEST_F(SheetCommandsGuiTest, ASheetInsertedRenamedAndMovedKeepsItsReferencesThroughASaveAndReopen)
{
    // Copied as a string, because the sheet gets another index and the file is opened again later.
    const std::wstring first = Book()->sheets[0]->name;
    int sheetsBefore = Book()->sheetCount;
    ASSERT_EQ(1, EnterCellText(0, 0, 0, L"5"));

    Command(IDM_INSERT_WORKSHEET);
    ASSERT_EQ(sheetsBefore + 1, Book()->sheetCount);
    int added = Book()->sheetCount - 1;
    EXPECT_EQ(added, Book()->activeSheet);
    const std::wstring made = Book()->sheets[added]->name;
    // The values form a chain over both sheets: 5 * 2 = 10 on the new sheet, 10 + 1 = 11 back on
    // the first, and 10 * 3 = 30 through the defined name.
    ASSERT_EQ(1, EnterCellText(added, 0, 0, (L"=" + first + L"!A1*2").c_str()));
    ASSERT_EQ(1, EnterCellText(0, 0, 1, (L"=" + made + L"!A1+1").c_str()));
    AddWorkbookName(L"Doubled", (L"=" + made + L"!$A$1").c_str());
    ASSERT_EQ(1, EnterCellText(0, 0, 2, L"=Doubled*3"));
    EXPECT_EQ(L"30", ValueOn(first.c_str(), 0, 2));

    ExpectDialogs({{L"시트 이름", IDOK, L"", 0, 0, [made](HWND dialog) {
                        EXPECT_EQ(L"시트 이름:", DialogItemText(dialog, IDC_RENAME_SHEET_LABEL));
                        EXPECT_EQ(made, DialogItemText(dialog, IDC_RENAME_SHEET_EDIT));
                        SetDlgItemTextW(dialog, IDC_RENAME_SHEET_EDIT, L"Data 1");
                    }}});
    Command(IDM_RENAME_SHEET);
    ASSERT_EQ(1u, AnsweredDialogs().size());
    EXPECT_STREQ(L"Data 1", Book()->sheets[added]->name);
    // The new name contains a space, so the rewritten references have to put it in quotes, in
    // cells and in the defined name alike.
    EXPECT_EQ(L"='Data 1'!A1+1", TextOn(first.c_str(), 0, 1));
    EXPECT_STREQ(L"='Data 1'!$A$1", Book()->names[0].definition);

    ExpectDialogs({{L"이동/복사", IDOK, L"", 0, 0, [first](HWND dialog) {
                        EXPECT_EQ(L"선택한 시트를 이동합니다", DialogItemText(dialog, IDC_MOVE_COPY_LABEL));
                        HWND list = GetDlgItem(dialog, IDC_MOVE_COPY_LIST);
                        // The callback leaves the selection at entry 0, so OK moves the sheet
                        // before the first one.
                        EXPECT_EQ(0, (int)SendMessageW(list, LB_GETCURSEL, 0, 0));
                        int items = (int)SendMessageW(list, LB_GETCOUNT, 0, 0);
                        WCHAR text[64] = {};
                        // The list has one entry more than there are sheets to move before: the
                        // last one stands for the end.
                        SendMessageW(list, LB_GETTEXT, (WPARAM)(items - 1), (LPARAM)text);
                        EXPECT_STREQ(L"(끝으로 이동)", text);
                        SendMessageW(list, LB_GETTEXT, 0, (LPARAM)text);
                        EXPECT_EQ(first, text);
                    }}});
    Command(IDM_MOVE_COPY_SHEET);
    EXPECT_STREQ(L"Data 1", Book()->sheets[0]->name) << "moved before the first sheet";
    EXPECT_EQ(0, Book()->activeSheet);
    // The first sheet is no longer at index 0, yet its formula must still give 11.
    EXPECT_EQ(L"11", ValueOn(first.c_str(), 0, 1));
    // Taken before the save, to compare with the order after opening.
    const std::wstring order = SheetOrder();

    TemporaryFolder folder;
    const std::wstring path = folder.Path(L"Sheets.xls");
    ASSERT_EQ(1, SaveWorkbookToPath(path.c_str(), SAVE_PLAIN));
    // From here on names, formulas and values are checked as they come back from the file.
    ASSERT_EQ(1, OpenWorkbookFile(path.c_str(), RECENT_FILE_KEEP));
    EXPECT_EQ(order, SheetOrder());
    EXPECT_EQ(L"='Data 1'!A1+1", TextOn(first.c_str(), 0, 1));
    EXPECT_EQ(L"=" + first + L"!A1*2", TextOn(L"Data 1", 0, 0));
    EXPECT_EQ(L"11", ValueOn(first.c_str(), 0, 1));
    EXPECT_EQ(L"30", ValueOn(first.c_str(), 0, 2));
    ASSERT_EQ(1, Book()->nameCount);
    EXPECT_STREQ(L"Doubled", Book()->names[0].name);
    EXPECT_STREQ(L"='Data 1'!$A$1", Book()->names[0].definition);
}

TEST_F(SheetCommandsGuiTest, TheUnhideDialogOffersHiddenSheetsAndTheTabColourDialogSetsTheColour)
{
    while (Book()->sheetCount < 3) Command(IDM_INSERT_WORKSHEET);
    ASSERT_EQ(3, Book()->sheetCount);
    Book()->sheets[2]->visibility = 2;  // very hidden, as a file may leave it
    // The hide command works on the active sheet, so the middle one is activated first.
    ActivateSheet(1);
    const std::wstring hidden = Book()->sheets[1]->name;
    Command(IDM_HIDE_SHEET);
    // Visibility is 0 for a shown sheet, 1 for a hidden one and 2 for a very hidden one.
    EXPECT_EQ(1, Book()->sheets[1]->visibility);

    ExpectDialogs({{L"숨기기 취소", IDOK, L"", 0, 0, [hidden](HWND dialog) {
                        HWND list = GetDlgItem(dialog, IDC_UNHIDE_SHEET_LIST);
                        ASSERT_EQ(1, (int)SendMessageW(list, LB_GETCOUNT, 0, 0)) << "the very hidden sheet is left out";
                        WCHAR text[64] = {};
                        SendMessageW(list, LB_GETTEXT, 0, (LPARAM)text);
                        EXPECT_EQ(hidden, text);
                    }}});
    // The callback selects nothing, so OK has to act on the entry the dialog itself preselected.
    Command(IDM_UNHIDE_SHEET);
    EXPECT_EQ(0, Book()->sheets[1]->visibility);
    // Unhiding also makes the sheet active, which the tab colour command below relies on.
    EXPECT_EQ(1, Book()->activeSheet);
    EXPECT_EQ(L"취소 시트 숨기기 취소\tCtrl+Z", UndoItemText());

    ExpectDialogs({{L"시트 탭 색 서식", IDOK, L"", 0, 0, [](HWND dialog) {
                        EXPECT_EQ(L"시트 탭 색:", DialogItemText(dialog, IDC_TAB_COLOUR_LABEL));
                        // -1 means that no entry is selected, as the sheet has no tab colour yet.
                        EXPECT_EQ(-1, (int)SendDlgItemMessageW(dialog, IDC_TAB_COLOUR_PICKER, CB_GETCURSEL, 0, 0));
                        SendDlgItemMessageW(dialog, IDC_TAB_COLOUR_PICKER, CB_SETCURSEL, 10, 0);
                    }}});
    Command(IDM_SHEET_TAB_COLOR);
    // The index chosen in the picker is stored as the colour.
    EXPECT_EQ(10, Book()->sheets[1]->tabColour);
    // The second opening must show the stored 10. The callback then clears the selection, so
    // Cancel has a real change to discard.
    ExpectDialogs({{L"시트 탭 색 서식", IDCANCEL, L"", 0, 0, [](HWND dialog) {
                        EXPECT_EQ(10, (int)SendDlgItemMessageW(dialog, IDC_TAB_COLOUR_PICKER, CB_GETCURSEL, 0, 0));
                        SendDlgItemMessageW(dialog, IDC_TAB_COLOUR_PICKER, CB_SETCURSEL, (WPARAM)-1, 0);
                    }}});
    Command(IDM_SHEET_TAB_COLOR);
    EXPECT_EQ(10, Book()->sheets[1]->tabColour) << "Cancel keeps the colour";
}

}  // namespace
