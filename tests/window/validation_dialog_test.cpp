// The data-validation sheet through the real window: its pages as a user
// sees them, a list typed into it that shows its arrow at the cell, a value
// the type refuses keeping the page, a stored formula shown again at the
// active cell, and the question when the selection meets two rules.
#include "tests/window/gui_test_support.h"
#include "tests/common/cell_support.h"
#include "commands/commands.h"
#include "resources/resource_ids.h"

#include <commctrl.h>

#include <string>

namespace {

// Opens the data-validation sheet by its menu command and works it from callbacks that run while
// it is open. A callback picks types, fills in fields and turns pages, and the queued button then
// closes the sheet. What OK stored is read from the grid's validation entries, and what was
// refused or asked from the recorded message boxes. Some tests put rules on the grid directly
// first, to see how the sheet opens on rules that already exist.
class ValidationGuiTest : public GuiTest {
protected:
    GridBody* Grid() { return &ActiveSheet()->grid; }
    // The sheet is opened and answered while the messages are pumped, so the expected dialogs and
    // message box answers must be queued before this call.
    void Run()
    {
        PostMessageW(MainChildWindows.main, WM_COMMAND, MAKEWPARAM(IDM_DATA_VALIDATION, 0), 0);
        PumpMessages();
    }
    // A control that does not exist also reads as disabled, because IsWindowEnabled gives FALSE
    // for a null window.
    static bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }
};

TEST_F(ValidationGuiTest, PagesFollowTheChosenTypeOperatorAndStyle)
{
    SelectCells(1, 1, 1, 1);
    ExpectDialogs({{L"데이터 유효성", IDCANCEL, L"", 0, 0, [](HWND sheet) {
                        HWND page = CurrentSheetPage(sheet);
                        // A failed ASSERT in a callback leaves only the callback, not the test
                        // around it.
                        ASSERT_NE(page, (HWND)NULL);
                        EXPECT_EQ(DialogItemText(page, IDC_VALIDATION_TYPE_LABEL), L"제한 대상:");
                        // A new rule allows any value: nothing to type, no operator.
                        EXPECT_EQ(SendDlgItemMessageW(page, IDC_VALIDATION_TYPE, CB_GETCOUNT, 0, 0), 8);
                        EXPECT_FALSE(IsDlgItemVisible(page, IDC_VALIDATION_VALUE1));
                        EXPECT_FALSE(Enabled(page, IDC_VALIDATION_OP));
                        EXPECT_FALSE(Enabled(page, IDC_VALIDATION_IGNORE_BLANK));
                        EXPECT_FALSE(IsDlgItemVisible(page, IDC_VALIDATION_DROP_DOWN));
                        ChooseComboItem(page, IDC_VALIDATION_TYPE, VTYPE_DATE);
                        // Equal compares with one value, so the second value field stays hidden.
                        ChooseComboItem(page, IDC_VALIDATION_OP, VO_EQUAL);
                        EXPECT_EQ(DialogItemText(page, IDC_VALIDATION_VALUE1_LABEL), L"날짜:");
                        EXPECT_TRUE(IsDlgItemVisible(page, IDC_VALIDATION_VALUE1));
                        EXPECT_FALSE(IsDlgItemVisible(page, IDC_VALIDATION_VALUE2));
                        EXPECT_TRUE(Enabled(page, IDC_VALIDATION_OP));
                        // A list turns the value field into its source and brings up the drop-down
                        // choice, which was hidden for a new rule.
                        ChooseComboItem(page, IDC_VALIDATION_TYPE, VTYPE_LIST);
                        EXPECT_TRUE(IsDlgItemVisible(page, IDC_VALIDATION_DROP_DOWN));
                        EXPECT_EQ(DialogItemText(page, IDC_VALIDATION_VALUE1_LABEL), L"원본:");
                        SetDlgItemTextW(page, IDC_VALIDATION_VALUE1, L"a,b");
                        // Pages count from zero, so this is the third one. The page handle has to
                        // be fetched again, since each page is its own window.
                        SendMessageW(sheet, PSM_SETCURSEL, 2, 0);
                        HWND alert = CurrentSheetPage(sheet);
                        ASSERT_NE(alert, page) << "the error page is shown";
                        EXPECT_EQ(DialogItemText(alert, IDC_VALIDATION_SHOW_ERROR),
                                  L"유효하지 않은 데이터를 입력하면 오류 메시지 표시");
                        // Indexed by the style's value, so the order here must match the VES_
                        // constants.
                        static const LPCWSTR icons[] = {IDI_HAND, IDI_EXCLAMATION, IDI_ASTERISK};
                        for (int style : {VES_WARNING, VES_INFORMATION, VES_STOP}) {
                            SCOPED_TRACE(style);
                            ChooseComboItem(alert, IDC_VALIDATION_STYLE, style);
                            // Handles can be compared because LoadIconW returns the same shared
                            // handle each time for a system icon.
                            EXPECT_EQ((HICON)SendDlgItemMessageW(alert, IDC_VALIDATION_STYLE_ICON, STM_GETICON, 0, 0),
                                      LoadIconW(NULL, icons[style]));
                        }
                    }}});
    Run();
    EXPECT_EQ(AnsweredDialogs().size(), 1u);
    EXPECT_EQ(Grid()->validationCount, 0) << "Cancel changes nothing";
    // Cancel must leave no undo step either.
    EXPECT_EQ(UndoStack.count, 0);
}

TEST_F(ValidationGuiTest, AListTypedIntoTheSheetShowsItsArrowAtTheCell)
{
    SelectCells(1, 1, 1, 1);
    ExpectDialogs({{L"데이터 유효성", IDOK, L"", 0, 0, [](HWND sheet) {
                        HWND page = CurrentSheetPage(sheet);
                        ChooseComboItem(page, IDC_VALIDATION_TYPE, VTYPE_LIST);
                        // Typed without an equals sign, the text is a literal list with commas
                        // between the items, and is stored just as typed.
                        SetDlgItemTextW(page, IDC_VALIDATION_VALUE1, L"사과,배,감");
                        SendMessageW(sheet, PSM_SETCURSEL, 1, 0);
                        HWND input = CurrentSheetPage(sheet);
                        // Showing the input message is on for a new rule, so the title and text
                        // below need no box ticked first.
                        EXPECT_EQ(IsDlgButtonChecked(input, IDC_VALIDATION_SHOW_INPUT), (UINT)BST_CHECKED);
                        SetDlgItemTextW(input, IDC_VALIDATION_INPUT_TITLE, L"과일");
                        SetDlgItemTextW(input, IDC_VALIDATION_INPUT_TEXT, L"목록에서 고르세요");
                    }}});
    Run();
    ASSERT_EQ(Grid()->validationCount, 1);
    const ValidationEntry& entry = Grid()->validations[0];
    EXPECT_EQ(entry.rule.type, VTYPE_LIST);
    EXPECT_EQ(entry.rule.literalList, 1);
    EXPECT_STREQ(entry.rule.formula1, L"사과,배,감");
    // The flag is negative: 0 means that the cell does get its arrow.
    EXPECT_EQ(entry.rule.noDropDown, 0);
    ASSERT_EQ(entry.rangeCount, 1);
    EXPECT_EQ(DescribeRange(entry.ranges[0]), L"B2");
    // An index into the grid's objects, negative when there is no arrow; it must be checked before
    // it is used below.
    ASSERT_GE(Grid()->listArrowObject, 0) << "the prompt was placed again";
    const DrawingObject& arrow = Grid()->objects[Grid()->listArrowObject];
    // The arrow's frame starts in the cell's own column B and ends in column C.
    EXPECT_EQ(arrow.topLeft.column, 1);
    EXPECT_EQ(arrow.topLeft.row, 1);
    EXPECT_EQ(arrow.bottomRight.column, 2);
    EXPECT_STREQ(entry.rule.inputTitle, L"과일");
    EXPECT_STREQ(entry.rule.inputText, L"목록에서 고르세요");
    // The rule just added is number 0 in the grid's list, so 0 here names that rule.
    EXPECT_EQ(Grid()->promptRule, 0) << "the input message is shown beside the cell";
    EXPECT_EQ(Grid()->promptCell.row, 1);
    EXPECT_EQ(Grid()->promptCell.column, 1);
    EXPECT_EQ(UndoItemText(), L"취소 데이터 유효성\tCtrl+Z");
}

TEST_F(ValidationGuiTest, AListWithoutSourceKeepsThePageOpen)
{
    // Sends message boxes to a recorder, so the refusal neither waits for a user nor needs an
    // entry among the expected dialogs.
    MessageBoxHook = RecordMessageBox;
    SelectCells(0, 0, 0, 0);
    bool stayed = false;
    // The callback writes to a local by reference, which works because it runs inside Run, while
    // this function is still active.
    ExpectDialogs({{L"데이터 유효성", IDCANCEL, L"", 0, 0, [&stayed](HWND sheet) {
                        ChooseComboItem(CurrentSheetPage(sheet), IDC_VALIDATION_TYPE, VTYPE_LIST);
                        // Sent directly, so the refusal is over before the next line looks at the
                        // sheet. The queued Cancel closes the sheet afterwards.
                        SendMessageW(sheet, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                        stayed = IsWindowVisible(sheet) && CurrentSheetPage(sheet) != NULL;
                    }}});
    Run();
    EXPECT_TRUE(stayed);
    ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(RecordedMessageBoxes()[0].text, L"Expression must be a reference or list");
    EXPECT_EQ(RecordedMessageBoxes()[0].caption, L"Cellvane");
    EXPECT_EQ(Grid()->validationCount, 0);
}

TEST_F(ValidationGuiTest, AStoredFormulaShowsAtTheActiveCell)
{
    ValidationSetup setup;
    setup.type = VTYPE_WHOLE_NUMBER;
    setup.op = VO_GREATER;
    // Rule formulas are held as seen from A1. A2 lies one row below A1, so at C5, which is row 4
    // and column 2 from zero, the same rule means C6.
    setup.formula1 = L"=A2";
    ASSERT_GE(AddValidationRule(Grid(), R(L"C5"), setup), 0);
    SelectCells(4, 2, 4, 2);
    std::wstring shown;
    // The formula is read but not changed, so OK sends it through both conversions: from A1 to the
    // active cell for display, and back for storage.
    ExpectDialogs({{L"데이터 유효성", IDOK, L"", 0, 0, [&shown](HWND sheet) {
                        shown = DialogItemText(CurrentSheetPage(sheet), IDC_VALIDATION_VALUE1);
                    }}});
    Run();
    EXPECT_EQ(shown, L"=C6");
    ASSERT_EQ(Grid()->validationCount, 1);
    EXPECT_STREQ(Grid()->validations[0].rule.formula1, L"=A2") << "OK stores it back relative to A1";
}

TEST_F(ValidationGuiTest, TwoRulesInTheSelectionAskBeforeOneNewRule)
{
    ValidationSetup number;
    number.type = VTYPE_WHOLE_NUMBER;
    number.op = VO_GREATER;
    number.formula1 = L"0";
    ValidationSetup list;
    list.type = VTYPE_LIST;
    list.formula1 = L"a,b";
    list.literalList = 1;
    // Two different rules on neighbouring cells, so that the selection A1:A2 meets both.
    ASSERT_GE(AddValidationRule(Grid(), R(L"A1"), number), 0);
    ASSERT_GE(AddValidationRule(Grid(), R(L"A2"), list), 0);
    MessageBoxHook = RecordMessageBox;
    // First round: Cancel in the question must end the command before a sheet appears.
    QueueMessageBoxAnswers({IDCANCEL});
    SelectCells(0, 0, 1, 0);
    Run();
    ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(RecordedMessageBoxes()[0].text,
              L"하나 이상의 유효성 유형을 선택해야 합니다.\r현재 설정을 지우고 계속하시겠습니까?");
    // The low four bits hold the button set; the mask drops the icon and other flags.
    EXPECT_EQ(RecordedMessageBoxes()[0].type & 0xF, (UINT)MB_OKCANCEL);
    EXPECT_EQ(AnsweredDialogs().size(), 0u) << "Cancel opens no sheet";

    // Starts at -1, which is no type in the list, so a callback that never ran cannot pass for the
    // right answer.
    int type = -1;
    // Second round: both rules are still there, so the same question comes again and OK now leads
    // on to the sheet.
    QueueMessageBoxAnswers({IDOK});
    ExpectDialogs({{L"데이터 유효성", IDOK, L"", 0, 0, [&type](HWND sheet) {
                        type = (int)SendDlgItemMessageW(CurrentSheetPage(sheet), IDC_VALIDATION_TYPE, CB_GETCURSEL, 0, 0);
                    }}});
    Run();
    EXPECT_EQ(type, VTYPE_ANY_VALUE) << "a new rule";
    EXPECT_EQ(Grid()->validationCount, 0) << "OK with any value clears both";
}

}  // namespace
