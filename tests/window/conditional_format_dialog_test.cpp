// The conditional-format sheet through the real window: a condition typed
// into its first page, the page's controls following type and operator, a
// between condition with one value keeping the page, and the Format button
// opening the restricted Format Cells sheet on the page of the override, and a
// red fill chosen there painting the cells the rule holds for, before and
// after a save as .xls and a reopen.
#include "tests/window/gui_test_support.h"
#include "tests/common/file_support.h"
#include "files/files.h"
#include "tests/common/cell_support.h"
#include "commands/commands.h"
#include "resources/resource_ids.h"

#include <commctrl.h>

#include <string>

namespace {

// The tests post the Conditional Formatting command and queue callbacks that work the sheet's
// controls when it opens. Afterwards they compare the rule stored in the active grid with what was
// entered, and the last one also counts red pixels on the screen. ExpectDialogs has to come before
// Run, because Run pumps messages until the dialogs have been answered. Grid looks the active
// sheet up at each call, so it stays valid after a workbook is closed and reopened.
class ConditionalFormatGuiTest : public GuiTest {
protected:
    GridBody* Grid() { return &ActiveSheet()->grid; }
    void Run()
    {
        PostMessageW(MainChildWindows.main, WM_COMMAND, MAKEWPARAM(IDM_CONDITIONAL_FORMATTING, 0), 0);
        PumpMessages();
    }
    // Pure red pixels inside the cell as the screen shows it.
    static int RedPixelsInCell(int row, int column)
    {
        PixelImage image;
        // The 3 keeps the count away from the cell's edges. A failed capture gives -1, which fails
        // both the check for red and the check for exactly 0, so it cannot pass as an unpainted
        // cell.
        if (!CaptureCellInside(row, column, 3, &image)) return -1;
        int red = 0;
        for (uint32_t pixel : image.pixels) {
            // Red sits in bits 16 to 23, green in 8 to 15 and blue in the lowest eight. 0xFF0000
            // counts; white, 0xFFFFFF, does not, because its green is 255.
            red += ((pixel >> 16) & 0xFF) > 200 && ((pixel >> 8) & 0xFF) < 60 && (pixel & 0xFF) < 60;
        }
        return red;
    }
};

TEST_F(ConditionalFormatGuiTest, AConditionTypedIntoTheFirstPageFormatsTheSelection)
{
    SelectCells(0, 0, 9, 0);
    ExpectDialogs({{L"조건부 서식", IDOK, L"", 0, 0, [](HWND sheet) {
                        HWND page = CurrentSheetPage(sheet);
                        ASSERT_NE(page, (HWND)NULL);
                        EXPECT_EQ(SendDlgItemMessageW(page, IDC_CONDITION_TYPE, CB_GETCURSEL, 0, 0), 0);
                        EXPECT_EQ(SendDlgItemMessageW(page, IDC_CONDITION_OP, CB_GETCOUNT, 0, 0), 8);
                        EXPECT_TRUE(IsDlgItemVisible(page, IDC_CONDITION_VALUE2)) << "a new condition is a between";
                        EXPECT_EQ(DialogItemText(page, IDC_CONDITION_AND), L"그리고");
                        // The type is switched to formula and back, so the operator and value
                        // boxes are seen both hiding and returning.
                        ChooseComboItem(page, IDC_CONDITION_TYPE, 1);
                        EXPECT_FALSE(IsDlgItemVisible(page, IDC_CONDITION_OP)) << "a formula has no operator";
                        EXPECT_FALSE(IsDlgItemVisible(page, IDC_CONDITION_VALUE2));
                        ChooseComboItem(page, IDC_CONDITION_TYPE, 0);
                        ChooseComboItem(page, IDC_CONDITION_OP, 4);  // greater than
                        EXPECT_TRUE(IsDlgItemVisible(page, IDC_CONDITION_OP));
                        EXPECT_FALSE(IsDlgItemVisible(page, IDC_CONDITION_VALUE2));
                        SetDlgItemTextW(page, IDC_CONDITION_VALUE1, L"100");
                    }}});
    Run();
    ASSERT_EQ(Grid()->conditionalFormatCount, 1);
    const ConditionalFormat& format = Grid()->conditionalFormats[0];
    ASSERT_EQ(format.conditionCount, 1) << "the untouched pages hold no value and are dropped";
    // Stored types and operators count from 1 while the combo boxes count from 0: type item 0
    // becomes 1 and operator item 4 becomes 5. The typed 100 is kept as the formula =100.
    EXPECT_EQ(format.conditions[0].type, 1);
    EXPECT_EQ(format.conditions[0].op, 5);
    EXPECT_STREQ(format.conditions[0].formula1, L"=100");
    EXPECT_EQ(format.needsRecalc, 0);
    ASSERT_EQ(format.rangeCount, 1);
    EXPECT_EQ(DescribeRange(format.ranges[0]), L"A1:A10");
    EXPECT_EQ(UndoItemText(), L"취소 조건부 서식\tCtrl+Z");
}

TEST_F(ConditionalFormatGuiTest, ABetweenWithOneValueKeepsThePage)
{
    // The complaint is recorded instead of shown, so no real box waits for an answer while the
    // sheet is being tested.
    MessageBoxHook = RecordMessageBox;
    SelectCells(0, 0, 0, 0);
    bool stayed = false;
    ExpectDialogs({{L"조건부 서식", IDCANCEL, L"", 0, 0, [&stayed](HWND sheet) {
                        SetDlgItemTextW(CurrentSheetPage(sheet), IDC_CONDITION_VALUE1, L"1");
                        // OK is pressed from inside the callback with the second value still
                        // empty. The sheet is checked right afterwards, and the queued Cancel then
                        // closes it, so no rule may be left behind.
                        SendMessageW(sheet, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                        stayed = IsWindowVisible(sheet) && CurrentSheetPage(sheet) != NULL;
                    }}});
    Run();
    EXPECT_TRUE(stayed);
    ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(RecordedMessageBoxes()[0].text, L"필요한 최대값 또는 최대값을 찾을 수 없습니다");
    EXPECT_EQ(RecordedMessageBoxes()[0].caption, L"Cellvane");
    EXPECT_EQ(Grid()->conditionalFormatCount, 0);
}

TEST_F(ConditionalFormatGuiTest, FormatOpensTheRestrictedSheetOnTheBorderPage)
{
    FormatCondition bordered = {};
    bordered.type = 1;
    bordered.op = 5;
    ASSERT_EQ(1, DupString(&bordered.formula1, L"=0"));
    bordered.borderFlag = 1;
    bordered.borders[EDGE_BOTTOM] = {1, 2, 10};
    CellRange a1 = R(L"A1");
    ASSERT_EQ(1, AddConditionalFormatRange(CurrentWorkbook()->activeSheet, &bordered, 1, 0, &a1));
    // The test's own copy of the formula is freed once the rule has been added; the rule's formula
    // is still read at the end, so it must not share this string.
    FreeAndNull(&bordered.formula1);
    SelectCells(0, 0, 0, 0);
    // Opening the sheet on the Border page must not overwrite the start page remembered for the
    // ordinary Format Cells command.
    int remembered = FormatCellsSettings.startPage;
    int pages = 0, current = -1;
    ExpectDialogs({{L"조건부 서식", IDCANCEL, L"", 0, 0, [](HWND sheet) {
                        SendMessageW(CurrentSheetPage(sheet), WM_COMMAND, MAKEWPARAM(IDC_CONDITION_FORMAT, BN_CLICKED), 0);
                    }},
                   {L"셀 서식", IDCANCEL, L"", 0, 0, [&pages, &current](HWND sheet) {
                        HWND tabs = (HWND)SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0);
                        pages = (int)SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0);
                        // Tabs count from 0, so with Font, Border and Patterns the Border page is
                        // 1. The rule overrides just the border, which is why the sheet opens
                        // there.
                        current = (int)SendMessageW(tabs, TCM_GETCURSEL, 0, 0);
                    }}});
    Run();
    EXPECT_EQ(AnsweredDialogs().size(), 2u);
    EXPECT_EQ(pages, 3) << "Font, Border and Patterns only";
    EXPECT_EQ(current, 1) << "the Border page";
    EXPECT_EQ(FormatCellsSettings.startPage, remembered) << "the remembered page is kept";
    EXPECT_STREQ(Grid()->conditionalFormats[0].conditions[0].formula1, L"=0") << "Cancel changes nothing";
}

TEST_F(ConditionalFormatGuiTest, ARedFillAboveAHundredIsPaintedAndSurvivesASaveAndReopen)
{
    enum { RED = 10, PATTERNS_OF_RESTRICTED_SHEET = 2 };
    for (int row = 0; row < 10; row++) {
        // The values rise by 25 from 0. Row index 4 holds exactly 100 and must stay unpainted,
        // since the rule asks for greater than; rows 5 to 9, with 125 to 225, turn red.
        ASSERT_EQ(1, EnterCellText(0, row, 0, std::to_wstring(row * 25).c_str()));     // 0 to 225
    }
    SelectCells(0, 0, 9, 0);
    ExpectDialogs({{L"조건부 서식", IDOK, L"", 0, 0, [](HWND sheet) {
                        HWND page = CurrentSheetPage(sheet);
                        ChooseComboItem(page, IDC_CONDITION_OP, 4);  // greater than
                        SetDlgItemTextW(page, IDC_CONDITION_VALUE1, L"100");
                        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_CONDITION_FORMAT, BN_CLICKED), 0);
                    }},
                   {L"셀 서식", IDOK, L"", 0, 0, [](HWND sheet) {
                        // The Patterns page has to be made current first, because the next line
                        // takes its combo box from whichever page is showing.
                        ASSERT_TRUE(PropSheet_SetCurSel(sheet, NULL, PATTERNS_OF_RESTRICTED_SHEET));
                        ChooseComboItem(PropSheet_GetCurrentPageHwnd(sheet), IDC_BACKGROUND, RED);
                    }}});
    Run();
    ASSERT_EQ(AnsweredDialogs().size(), 2u);
    // The selection moves to D21, away from the measured cells, so that its highlight cannot
    // change their pixels.
    SelectCells(20, 3, 20, 3);
    TemporaryFolder folder;
    std::wstring path = folder.Path(L"Rule.xls");
    for (const char* stage : {"as set", "after a save and reopen"}) {
        SCOPED_TRACE(stage);
        ASSERT_EQ(Grid()->conditionalFormatCount, 1);
        // A cell is about 60 x 12 pixels inside its margins: most of it red.
        for (int row = 0; row < 10; row++) {
            SCOPED_TRACE(row * 25);
            if (row * 25 > 100) EXPECT_GT(RedPixelsInCell(row, 0), 300);
            else EXPECT_EQ(RedPixelsInCell(row, 0), 0);
        }
        // The two letters separate "as set" from "after a save and reopen". The first pass ends by
        // saving, closing and reopening the workbook, so the second pass makes the same checks on
        // what was read from the file.
        if (stage[0] == 'a' && stage[1] == 's') {
            ASSERT_EQ(SAVE_WRITTEN, SaveWorkbookToPath(path.c_str(), SAVE_FROM_SAVE_AS));
            RemoveOpenWorkbook(OpenWorkbooks.current);
            ASSERT_EQ(1, OpenWorkbookFile(path.c_str(), RECENT_FILE_KEEP));
        }
    }
}

}  // namespace
