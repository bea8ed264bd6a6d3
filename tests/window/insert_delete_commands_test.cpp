// Inserting and deleting through the real window: a row inserted above data
// whose formulas follow, deleted again, and both undone; the shared dialog
// (790) in its insert and delete forms, confirmed and cancelled.
#include "tests/window/gui_test_support.h"
#include "tests/common/cell_support.h"
#include "resources/resource_ids.h"

#include <string>

namespace {

// Menu commands are posted to the main window and pumped through its message loop, and the outcome
// is read back as cell texts and the label of the undo item. A command that opens a dialog needs
// its answer queued with ExpectDialogs first, because the dialog runs inside the pumping that
// Command does.
class InsertDeleteGuiTest : public GuiTest {
protected:
    static GridBody* Grid() { return &ActiveSheet()->grid; }

    static void Command(WORD id)
    {
        PostMessageW(MainChildWindows.main, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        PumpMessages();
    }
};

TEST_F(InsertDeleteGuiTest, ARowInsertedAboveFormulasMovesThemAndUndoTakesBothBack)
{
    ASSERT_EQ(1, EnterCellText(0, 1, 0, L"2"));
    ASSERT_EQ(1, EnterCellText(0, 2, 0, L"=A2*10"));
    // The chain is easy to check by hand: A2 is 2, A3 is 2*10 = 20, and A4 sums them to 22.
    ASSERT_EQ(1, EnterCellText(0, 3, 0, L"=SUM(A2:A3)"));
    // Only C2 is selected, yet the whole of row 2 moves down, as the checks in column A show.
    SelectCells(1, 2, 1, 2);

    Command(IDM_INSERT_ROWS);
    EXPECT_EQ(L"(none)", EnteredTextAt(1, 0));
    EXPECT_EQ(L"2", EnteredTextAt(2, 0));
    EXPECT_EQ(L"=A3*10", EnteredTextAt(3, 0));
    EXPECT_EQ(L"=SUM(A3:A4)", EnteredTextAt(4, 0));
    EXPECT_EQ(L"22", DescribeCellValue(0, 4, 0));
    EXPECT_EQ(L"취소 행 삽입\tCtrl+Z", UndoItemText());

    // Columns 0 to 255 select the entire row, so the delete command removes the row without
    // asking; the single cell in the dialog test makes it ask.
    SelectCells(1, 0, 1, 255);
    Command(IDM_DELETE);
    EXPECT_EQ(L"2", EnteredTextAt(1, 0));
    EXPECT_EQ(L"=SUM(A2:A3)", EnteredTextAt(3, 0));
    EXPECT_EQ(L"취소 행 삭제\tCtrl+Z", UndoItemText());

    // Undo runs backwards: the first brings back the deleted blank row, the second takes away the
    // inserted one.
    Key('Z', KEY_CTRL);
    PumpMessages();
    EXPECT_EQ(L"=SUM(A3:A4)", EnteredTextAt(4, 0));
    EXPECT_EQ(L"(none)", EnteredTextAt(1, 0));
    Key('Z', KEY_CTRL);
    PumpMessages();
    EXPECT_EQ(L"2", EnteredTextAt(1, 0));
    EXPECT_EQ(L"=A2*10", EnteredTextAt(2, 0));
    EXPECT_EQ(L"=SUM(A2:A3)", EnteredTextAt(3, 0));
    EXPECT_EQ(L"22", DescribeCellValue(0, 3, 0));
}

TEST_F(InsertDeleteGuiTest, TheDialogShowsItsFormAndActsOnTheCheckedButton)
{
    ASSERT_EQ(1, EnterCellText(0, 1, 1, L"b"));
    ASSERT_EQ(1, EnterCellText(0, 1, 2, L"c"));
    SelectCells(1, 1, 1, 1);
    // The callback runs while the dialog is open, before IDOK closes it, so the button it checks
    // is the one acted on.
    ExpectDialogs({{L"삽입", IDOK, L"", 0, 0, [](HWND dialog) {
                        EXPECT_EQ(L"셀을 오른쪽으로 밀기", DialogItemText(dialog, IDC_SHIFT_ACROSS));
                        EXPECT_EQ(L"셀을 아래로 밀기", DialogItemText(dialog, IDC_SHIFT_ALONG));
                        EXPECT_EQ(L"행 전체", DialogItemText(dialog, IDC_ENTIRE_ROWS));
                        EXPECT_EQ(L"열 전체", DialogItemText(dialog, IDC_ENTIRE_COLUMNS));
                        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dialog, IDC_SHIFT_ALONG));
                        // The dialog starts with the shift downwards checked. Choosing the shift
                        // to the right moves b from column 1 to 2 and c from 2 to 3, within the
                        // same row.
                        CheckRadioButton(dialog, IDC_SHIFT_ACROSS, IDC_ENTIRE_COLUMNS, IDC_SHIFT_ACROSS);
                    }}});
    Command(IDM_INSERT_CELLS);
    ASSERT_EQ(1u, AnsweredDialogs().size());
    EXPECT_EQ(L"b", EnteredTextAt(1, 2));
    EXPECT_EQ(L"c", EnteredTextAt(1, 3));
    EXPECT_EQ(L"취소 셀 삽입\tCtrl+Z", UndoItemText());

    ExpectDialogs({{L"삭제", IDCANCEL, L"", 0, 0, [](HWND dialog) {
                        EXPECT_EQ(L"셀을 왼쪽으로 밀기", DialogItemText(dialog, IDC_SHIFT_ACROSS));
                        EXPECT_EQ(L"셀을 위로 밀기", DialogItemText(dialog, IDC_SHIFT_ALONG));
                    }}});
    Command(IDM_DELETE);
    EXPECT_EQ(L"b", EnteredTextAt(1, 2));
    // The label still names the insertion, so the cancelled deletion left no undo step of its own.
    EXPECT_EQ(L"취소 셀 삽입\tCtrl+Z", UndoItemText()) << "Cancel changes nothing";

    ExpectDialogs({{L"삭제", IDOK, L"", 0, 0, [](HWND dialog) {
                        CheckRadioButton(dialog, IDC_SHIFT_ACROSS, IDC_ENTIRE_COLUMNS, IDC_SHIFT_ACROSS);
                    }}});
    Command(IDM_DELETE);
    // The cell deleted is the blank B2 made by the insertion; b and c move left into their old
    // columns.
    EXPECT_EQ(L"b", EnteredTextAt(1, 1));
    EXPECT_EQ(L"c", EnteredTextAt(1, 2));
    EXPECT_EQ(L"취소 셀 삭제\tCtrl+Z", UndoItemText());
}

}  // namespace
