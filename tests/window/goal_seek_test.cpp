// Goal seek through the real window: Format > Data > Goal Seek asks for the
// cells, OK in the status dialog keeps the result under its undo label and
// Cancel puts the cell back; a formula the cell cannot move is reported and
// leaves everything as it was.
#include "tests/window/gui_test_support.h"
#include "tests/common/cell_support.h"
#include "resources/resource_ids.h"

#include <string>

namespace {

// Runs the command as the menu does. A test first queues an answer for each dialog it expects, the
// questions and then the outcome, and then calls Run.
class GoalSeekGuiTest : public GuiTest {
protected:
    int Sheet() { return CurrentWorkbook()->activeSheet; }
    static DialogAnswer Ask(const wchar_t* set, const wchar_t* target, const wchar_t* changing)
    {
        // The texts are copied into strings that the lambda captures by value, since it runs after
        // this function has returned.
        std::wstring s = set, t = target, c = changing;
        return {L"목표값 찾기", IDOK, L"", 0, 0, [s, t, c](HWND dialog) {
                    SetDlgItemTextW(dialog, IDC_GOAL_SET_CELL, s.c_str());
                    SetDlgItemTextW(dialog, IDC_GOAL_TARGET, t.c_str());
                    SetDlgItemTextW(dialog, IDC_GOAL_CHANGING_CELL, c.c_str());
                }};
    }
    void Run()
    {
        // The command is posted, not sent, so the dialogs open and are answered inside
        // PumpMessages.
        PostMessageW(MainChildWindows.main, WM_COMMAND, MAKEWPARAM(IDM_GOAL_SEEK, 0), 0);
        PumpMessages();
    }
};

TEST_F(GoalSeekGuiTest, OkKeepsTheResultAndCancelPutsTheCellBack)
{
    // B1 holds the square of A1, so a target of 4 is reached at A1 = 2.
    ASSERT_EQ(1, EnterCellText(Sheet(), 0, 1, L"=A1*A1"));
    struct Case {
        int answer;
        const wchar_t* a1;      // A1's entered text afterwards
        int records;            // undo records left
    };
    // Cancel comes first: it must leave A1 without a cell, so the OK case starts from the same
    // empty sheet and ends with 2 and one record.
    static const Case cases[] = {{IDCANCEL, L"(none)", 0}, {IDOK, L"2", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        std::wstring shown;
        // `shown` may be captured by reference because the dialog runs within Run, inside the same
        // pass of the loop.
        ExpectDialogs({Ask(L"B1", L"4", L"A1"), {L"목표값 찾기 상태", c.answer, L"", 0, 0, [&shown](HWND dialog) {
                                                     shown = DialogItemText(dialog, IDC_GOAL_STATUS_OUTCOME) + L" " +
                                                             DialogItemText(dialog, IDC_GOAL_STATUS_RESULT);
                                                 }}});
        Run();
        EXPECT_EQ(shown, L"해답을 찾았습니다. 4");
        EXPECT_EQ(EnteredTextAt(0, 0), c.a1);
        EXPECT_EQ(UndoStack.count, c.records);
    }
    EXPECT_EQ(UndoItemText(), L"취소 목표값 찾기\tCtrl+Z");
    EXPECT_TRUE(CurrentWorkbook()->modified);
}

TEST_F(GoalSeekGuiTest, CancelTakesBackOnlyItsOwnRecord)
{
    ASSERT_EQ(1, EnterCellText(Sheet(), 0, 0, L"3"));
    ASSERT_EQ(1, EnterCellText(Sheet(), 0, 1, L"=A1*2"));
    // EnterCellText leaves no undo record itself, so one is pushed first, as for a typed entry in
    // C1. It is the record that must survive.
    SheetRange c1 = On(Sheet(), L"C1");
    ASSERT_EQ(1, PushRangeUndo(UNDO_ENTRY, &c1));
    ASSERT_EQ(1, EnterCellText(Sheet(), 0, 2, L"kept"));
    // Reaching 10 with =A1*2 would take A1 to 5, so reading 3 afterwards shows that Cancel
    // restored the old value.
    ExpectDialogs({Ask(L"B1", L"10", L"A1"), {L"목표값 찾기 상태", IDCANCEL}});
    Run();
    EXPECT_EQ(EnteredTextAt(0, 0), L"3");
    EXPECT_EQ(EnteredTextAt(0, 2), L"kept") << "the entry's record below stays untouched";
    ASSERT_EQ(UndoStack.count, 1);
    EXPECT_EQ(UndoStack.records[0].type, UNDO_ENTRY);
}

TEST_F(GoalSeekGuiTest, AFormulaTheCellCannotMoveIsReportedAndNothingChanges)
{
    ASSERT_EQ(1, EnterCellText(Sheet(), 0, 0, L"7"));
    // B1 depends on C1 and not on A1, so no value of A1 can change it.
    ASSERT_EQ(1, EnterCellText(Sheet(), 0, 1, L"=C1*2"));
    ExpectDialogs({Ask(L"B1", L"3", L"A1"), {L"바뀌지 않으므로", IDOK}});
    Run();
    // Two dialogs, the questions and the report: the status dialog with its choice to keep a
    // result does not appear.
    EXPECT_EQ(AnsweredDialogs().size(), 2u);
    EXPECT_EQ(EnteredTextAt(0, 0), L"7");
    EXPECT_EQ(UndoStack.count, 0);
}

}  // namespace
