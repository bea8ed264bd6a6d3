// Go To through the real window: Ctrl+G opens dialog 590 preset with the way
// back, OK follows what the edit holds, and the next Go To offers the way back.
#include "tests/window/gui_test_support.h"
#include "resources/resource_ids.h"

#include <string>

namespace {

// Reads the Go To dialog from within its scripted answers: what the edit offers and whether OK can
// be pressed.
class GoToGuiTest : public GuiTest {
protected:
    static std::wstring EditText(HWND dialog)
    {
        WCHAR text[96] = L"";
        GetDlgItemTextW(dialog, IDC_GOTO_REFERENCE, text, 96);
        return text;
    }

    static bool OkEnabled(HWND dialog) { return IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE; }
};

TEST_F(GoToGuiTest, CtrlGGoesToAnotherSheetAndOffersTheWayBack)
{
    // The space in the name makes quotes necessary in a reference, which the typed text and the
    // way back both exercise.
    ASSERT_EQ(1, InsertSheet(1, L"Data Two", SK_WORKSHEET, SHEET_NO_UNDO));
    // A chart sheet has no cells, so a reference to it must be refused although the sheet exists.
    ASSERT_EQ(1, InsertSheet(2, L"Chart9", SK_CHART, SHEET_NO_UNDO));
    ActivateSheet(0);
    // C3 is the place left by the first jump, and so the way back that the second dialog must
    // offer.
    SelectCell(&ActiveSheet()->grid, CellAddress{2, 2}, SELECT_MAKE_ACTIVE, SELECT_SCROLL);
    SetFocus(MainChildWindows.main);

    ExpectDialogs({{L"이동", IDOK, L"", 0, 0, [](HWND dialog) {
                        WCHAR label[16] = L"";
                        GetDlgItemTextW(dialog, IDC_GOTO_LABEL, label, 16);
                        EXPECT_STREQ(L"참조:", label);
                        EXPECT_EQ(L"Sheet1!$A$1", EditText(dialog)) << "a new workbook's way back";
                        EXPECT_TRUE(OkEnabled(dialog));
                        // A chart sheet, an unknown sheet and an unfinished range disable OK. The
                        // valid reference has to stay last, because the dialog is then closed with
                        // OK and follows the text left in the edit.
                        static const struct {
                            const wchar_t* text;
                            bool ok;
                        } typed[] = {{L"Chart9!A1", false}, {L"Nowhere!A1", false}, {L"B2:", false},
                                     {L"'Data Two'!B2:D4", true}};
                        for (const auto& t : typed) {
                            SetDlgItemTextW(dialog, IDC_GOTO_REFERENCE, t.text);
                            EXPECT_EQ(t.ok, OkEnabled(dialog)) << std::string(t.text, t.text + wcslen(t.text));
                        }
                    }}});
    Key('G', KEY_CTRL);
    PumpMessages();
    ASSERT_EQ(1u, AnsweredDialogs().size());
    EXPECT_EQ(1, CurrentWorkbook()->activeSheet);
    const GridBody* grid = &ActiveSheet()->grid;
    // Rows and columns count from 0, so B2:D4 is 1 to 3 in both directions, with its first cell,
    // B2, active.
    EXPECT_EQ(1, grid->selection.firstRow);
    EXPECT_EQ(3, grid->selection.lastRow);
    EXPECT_EQ(3, grid->selection.lastColumn);
    EXPECT_EQ(1, grid->activeCell.row);
    EXPECT_EQ(1, grid->activeCell.column);

    // The edit is left as it was preset, so OK alone must lead back to C3 on the first sheet.
    ExpectDialogs({{L"이동", IDOK, L"", 0, 0, [](HWND dialog) {
                        EXPECT_EQ(L"Sheet1!$C$3", EditText(dialog));
                    }}});
    Key('G', KEY_CTRL);
    PumpMessages();
    EXPECT_EQ(0, CurrentWorkbook()->activeSheet);
    EXPECT_EQ(2, ActiveSheet()->grid.activeCell.row);
    EXPECT_EQ(2, ActiveSheet()->grid.activeCell.column);

    // Going back is itself a jump, so the offer has swapped to the range just left, written in
    // full with the quoted sheet name.
    ExpectDialogs({{L"이동", IDCANCEL, L"", 0, 0, [](HWND dialog) {
                        EXPECT_EQ(L"'Data Two'!$B$2:$D$4", EditText(dialog));
                    }}});
    Key('G', KEY_CTRL);
    PumpMessages();
    // The count covers the whole test: two jumps and this cancelled dialog.
    EXPECT_EQ(3u, AnsweredDialogs().size());
    EXPECT_EQ(0, CurrentWorkbook()->activeSheet) << "Cancel stays";
}

}  // namespace
