// Goal seek as an engine and as dialog 1100's checks: searches that find the
// target, miss it, or cannot move the formula (the cell then left as it was),
// and each check of the dialog with its message and the edit it focuses.
#include "commands/commands.h"
#include "resources/resource_ids.h"
#include "tests/common/cell_support.h"
#include "tests/common/dialog_support.h"

#include <math.h>

#include <string>

namespace {

// The searches run without a dialog: a test enters the cells, fills a GoalSeekRequest with the
// formula cell, the target and the changing cell, and calls GoalSeek. The return value tells the
// outcome, request.result the value reached, and the changing cell's entered text shows what was
// written to the sheet.
class GoalSeekTest : public FormulaTest {
protected:
    // The two placeholders keep a missing cell apart from a cell without text. The search must not
    // leave an empty cell behind where there was none, and a null text alone would hide that.
    static std::wstring Entered(int row, int column)
    {
        Cell* cell = CellAt(SHEET1, row, column);
        if (!cell) return L"(none)";
        return cell->inputText ? cell->inputText : L"(null)";
    }
};

TEST_F(GoalSeekTest, SearchFindsMissesOrLeavesTheCellAsItWas)
{
    struct Case {
        const wchar_t* a1;      // the changing cell's text; NULL: no cell
        const wchar_t* b1;      // the formula
        const wchar_t* c1;      // a cell the formula may read; NULL: none
        double target;
        int outcome;
        const wchar_t* a1After; // "(none)": still no cell
        double result;          // checked when the outcome is FOUND
    };
    // For =A1*3+1 and target 10 the answer is 3, as 3 * 3 + 1 = 10. The fourth case reaches A1
    // through C1: 4 + 1 = 5, doubled 10. No real square is -1, so that search must end without
    // success, and its last value is not fixed by the table.
    static const Case cases[] = {
        // A1 starts at 0: the slope there is flat, so A1 jumps to 2 and stops.
        {NULL, L"=A1*A1", NULL, 4, GOAL_SEEK_FOUND, L"2", 4},
        {L"1", L"=A1*3+1", NULL, 10, GOAL_SEEK_FOUND, L"3", 10},
        {NULL, L"=A1-5", NULL, 0, GOAL_SEEK_FOUND, L"5", 0},
        {L"1", L"=C1*2", L"=A1+1", 10, GOAL_SEEK_FOUND, L"4", 10},
        {L"3", L"=A1*2", NULL, 6, GOAL_SEEK_FOUND, L"3", 6},
        {L"1", L"=A1*A1", NULL, -1, GOAL_SEEK_NOT_FOUND, NULL, 0},
        // The formula does not read A1: nothing changes.
        {L"7", L"=C1*2", L"5", 3, GOAL_SEEK_NO_EFFECT, L"7", 0},
        {NULL, L"=C1*2", L"5", 3, GOAL_SEEK_NO_EFFECT, L"(none)", 0},
        // An error at every step near A1.
        {L"1", L"=SQRT(A1-100)", NULL, 2, GOAL_SEEK_NO_NUMBER, L"1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.a1 ? c.a1 : L"-") << " " << c.b1 << " " << c.target);
        SheetRange row = On(SHEET1, L"A1:C1");
        DeleteCellsInRange(&row);
        if (c.a1) {
            ASSERT_EQ(1, EnterCellText(SHEET1, 0, 0, c.a1));
        }
        // C1 goes in before the formula in B1, so B1 is computed from an input that is already
        // there.
        if (c.c1) {
            ASSERT_EQ(1, EnterCellText(SHEET1, 0, 2, c.c1));
        }
        ASSERT_EQ(1, EnterCellText(SHEET1, 0, 1, c.b1));
        // The result starts as 12345, a value no case expects, so a search that reports success
        // without storing a result is caught.
        GoalSeekRequest request = {On(SHEET1, L"B1"), c.target, On(SHEET1, L"A1"), 12345};
        EXPECT_EQ(GoalSeek(&request), c.outcome);
        if (c.a1After) {
            EXPECT_EQ(Entered(0, 0), c.a1After);
        }
        if (c.outcome == GOAL_SEEK_FOUND) {
            // The comparison is exact. A value that merely came close to the target would fail
            // here.
            EXPECT_EQ(request.result, c.result);
        }
        if (c.outcome == GOAL_SEEK_NOT_FOUND) {
            // The last value stays as an ordinary number.
            InputClassification kind = {};
            EXPECT_EQ(ClassifyInput(SHEET1, Entered(0, 0).c_str(), &kind), INPUT_NUMBER);
            EXPECT_NE(request.result, c.target);
        }
    }
}

TEST_F(GoalSeekTest, TheChangingCellKeepsItsFormat)
{
    GridBody* grid = &CurrentWorkbook()->sheets[SHEET1]->grid;
    // The 20 is the format index given to A1. Writing the found number must not replace it, and
    // 7.5 is that number because 7.5 + 1 = 8.5.
    ASSERT_EQ(1, EnterCellText(SHEET1, 0, 0, L"1", 20));
    ASSERT_EQ(1, EnterCellText(SHEET1, 0, 1, L"=A1+1"));
    GoalSeekRequest request = {On(SHEET1, L"B1"), 8.5, On(SHEET1, L"A1"), 0};
    ASSERT_EQ(GoalSeek(&request), GOAL_SEEK_FOUND);
    EXPECT_EQ(Entered(0, 0), L"7.5");
    EXPECT_EQ(CellAt(SHEET1, 0, 0)->format, 20);
    // A1 and B1 are the two cells; a trial value written elsewhere would raise the count.
    EXPECT_EQ(grid->cells.count, 2);
}

// The dialogs are opened modeless, so a test can fill the edits and call ReadGoalSeekDialog
// itself, without a message loop waiting for a button.
class GoalSeekDialogTest : public GoalSeekTest {};

TEST_F(GoalSeekDialogTest, ChecksRunInOrderAndFocusTheFailingEdit)
{
    ASSERT_EQ(1, EnterCellText(SHEET1, 0, 0, L"2"));          // A1 a number
    ASSERT_EQ(1, EnterCellText(SHEET1, 0, 1, L"=A1*A1"));     // B1 a formula giving a number
    ASSERT_EQ(1, EnterCellText(SHEET1, 0, 2, L"=\"x\"&A1"));  // C1 a formula giving text
    ASSERT_EQ(1, EnterCellText(SHEET1, 1, 0, L"abc"));        // A2 text
    ASSERT_EQ(1, EnterCellText(SHEET1, 1, 1, L"=A1"));        // B2 a formula
    // The name stands for A1 and is typed as the changing cell in a later case, showing that the
    // edit accepts a defined name as well as an address.
    AddName(L"Seed", L"=Sheet1!$A$1");
    struct Case {
        const wchar_t* set;
        const wchar_t* target;
        const wchar_t* changing;
        const wchar_t* message;     // NULL: every check passes
        int edit;
    };
    // A failing row has one bad entry, so the message and the focused edit point to a single
    // check. B2 shows a number but is a formula, so it cannot be the changing cell, nor can A2
    // with its text. E7 has no cell and passes.
    static const Case cases[] = {
        {L"B1:", L"4", L"A1", L"참조가 잘못되었습니다", IDC_GOAL_SET_CELL},
        {L"B1:B2", L"4", L"A1", L"하나의 셀을 참조해야 합니다", IDC_GOAL_SET_CELL},
        {L"D9", L"4", L"A1", L"셀에 수식이 있어야 합니다", IDC_GOAL_SET_CELL},
        {L"A1", L"4", L"A3", L"셀에 수식이 있어야 합니다", IDC_GOAL_SET_CELL},
        {L"C1", L"4", L"A1", L"셀에 있는 수식의 결과가 숫자여야 합니다", IDC_GOAL_SET_CELL},
        {L"B1", L"four", L"A1", L"입력한 값이 잘못되었습니다", IDC_GOAL_TARGET},
        {L"B1", L"", L"A1", L"입력한 값이 잘못되었습니다", IDC_GOAL_TARGET},
        {L"B1", L"4", L"Nowhere!A1", L"참조가 잘못되었습니다", IDC_GOAL_CHANGING_CELL},
        {L"B1", L"4", L"A1:A2", L"하나의 셀을 참조해야 합니다", IDC_GOAL_CHANGING_CELL},
        {L"B1", L"4", L"B2", L"셀에 값이 있어야 합니다", IDC_GOAL_CHANGING_CELL},
        {L"B1", L"4", L"A2", L"셀에 값이 있어야 합니다", IDC_GOAL_CHANGING_CELL},
        {L"B1", L"4", L"A1", NULL, 0},
        {L"B1", L"4", L"Seed", NULL, 0},
        {L"B1", L"4", L"E7", NULL, 0},                         // an empty cell is a value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.set << " " << c.target << " " << c.changing);
        GoalSeekRequest request = {};
        ModelessDialog dialog(IDD_GOAL_SEEK, GoalSeekDlgProc, (LPARAM)&request);
        ShowWindow(dialog.Handle(), SW_SHOW);
        dialog.SetText(IDC_GOAL_SET_CELL, c.set);
        dialog.SetText(IDC_GOAL_TARGET, c.target);
        dialog.SetText(IDC_GOAL_CHANGING_CELL, c.changing);
        // The recorded messages are cleared after the edits are filled, so the count of 1 below
        // covers the reading of the dialog and nothing before it.
        ClearMessageBoxes();
        int read = ReadGoalSeekDialog(dialog.Handle(), &request);
        EXPECT_EQ(read, c.message == NULL);
        if (c.message) {
            ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
            EXPECT_EQ(RecordedMessageBoxes()[0].text, c.message);
            EXPECT_EQ(GetFocus(), dialog.Item(c.edit));
            // The start values are ones a correct answer cannot have, as the start must come back
            // as 0. The whole text should be selected, ready to be typed over: for "B1:" that is 0
            // to 3, for the empty target 0 to 0.
            DWORD start = 1, end = 0;
            SendMessageW(dialog.Item(c.edit), EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
            EXPECT_EQ(start, 0u);
            EXPECT_EQ(end, wcslen(c.edit == IDC_GOAL_SET_CELL ? c.set : c.edit == IDC_GOAL_TARGET ? c.target
                                                                                                 : c.changing));
        } else {
            EXPECT_TRUE(RecordedMessageBoxes().empty());
            EXPECT_EQ(request.target, 4);
            EXPECT_EQ(request.setCell.sheet, SHEET1);
            // Columns count from 0, so 1 is column B.
            EXPECT_EQ(request.setCell.range.firstColumn, 1);
            EXPECT_EQ(request.changingCell.sheet, SHEET1);
        }
    }
}

TEST_F(GoalSeekDialogTest, ALockedChangingCellOnAProtectedSheetIsRefusedByTheGuard)
{
    ASSERT_EQ(1, EnterCellText(SHEET1, 0, 1, L"=A1*A1"));
    // Protection is switched on after the formula is in. A1 has no cell at all, and it must still
    // count as locked.
    CurrentWorkbook()->sheets[SHEET1]->grid.viewFlags |= SVF_PROTECTED;
    GoalSeekRequest request = {};
    ModelessDialog dialog(IDD_GOAL_SEEK, GoalSeekDlgProc, (LPARAM)&request);
    ShowWindow(dialog.Handle(), SW_SHOW);
    dialog.SetText(IDC_GOAL_SET_CELL, L"B1");
    dialog.SetText(IDC_GOAL_TARGET, L"4");
    dialog.SetText(IDC_GOAL_CHANGING_CELL, L"A1");
    ClearMessageBoxes();
    EXPECT_EQ(ReadGoalSeekDialog(dialog.Handle(), &request), 0);
    ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
    EXPECT_NE(RecordedMessageBoxes()[0].text.find(L"protected"), std::wstring::npos);
    EXPECT_EQ(GetFocus(), dialog.Item(IDC_GOAL_CHANGING_CELL));
}

TEST_F(GoalSeekDialogTest, TheDialogOpensOnTheActiveCellAndTheStatusShowsTheOutcome)
{
    // The active cell has to be set before the dialog is created, because the dialog fills its
    // first edit while opening. Row 4 and column 2 count from 0, which makes C5.
    CurrentWorkbook()->sheets[SHEET1]->grid.activeCell = {4, 2};
    GoalSeekRequest request = {};
    ModelessDialog dialog(IDD_GOAL_SEEK, GoalSeekDlgProc, (LPARAM)&request);
    EXPECT_EQ(dialog.Text(IDC_GOAL_SET_CELL), L"C5");
    EXPECT_EQ(dialog.Text(IDC_GOAL_SET_CELL_LABEL), L"수식 셀:");
    EXPECT_EQ(dialog.Text(IDC_GOAL_TARGET_LABEL), L"찾는 값:");
    EXPECT_EQ(dialog.Text(IDC_GOAL_CHANGING_LABEL), L"값을 바꿀 셀:");

    struct Case {
        double target, result;
        const wchar_t* outcome;
        const wchar_t* shownTarget;
        const wchar_t* shownResult;
    };
    // The outcome text depends on whether the result equals the target. The last case shows how
    // strict this is: 1e-300 is not 0, so it counts as a miss, and it must appear as 1E-300 and
    // not be rounded to 0.
    static const Case cases[] = {
        {4, 4, L"해답을 찾았습니다.", L"4", L"4"},
        {0.1, 0.1, L"해답을 찾았습니다.", L"0.1", L"0.1"},
        {-1, 0, L"해답을 찾지 못했습니다.", L"-1", L"0"},
        {0, 1e-300, L"해답을 찾지 못했습니다.", L"0", L"1E-300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownResult);
        // No search runs here. The request is filled in by hand with a target and a result, which
        // lets the status dialog be tested with values that a search would hardly produce.
        GoalSeekRequest found = {On(SHEET1, L"B1"), c.target, On(SHEET1, L"A1"), c.result};
        ModelessDialog status(IDD_GOAL_SEEK_STATUS, GoalSeekStatusDlgProc, (LPARAM)&found);
        wchar_t caption[64] = L"";
        GetWindowTextW(status.Handle(), caption, 64);
        EXPECT_STREQ(caption, L"목표값 찾기 상태");
        EXPECT_EQ(status.Text(IDC_GOAL_STATUS_OUTCOME), c.outcome);
        EXPECT_EQ(status.Text(IDC_GOAL_STATUS_TARGET), c.shownTarget);
        EXPECT_EQ(status.Text(IDC_GOAL_STATUS_RESULT), c.shownResult);
    }
}

}  // namespace
