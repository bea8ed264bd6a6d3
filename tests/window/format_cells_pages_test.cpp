// The Format Cells sheet through the real window: Ctrl+1 and the command open
// it on the selection, its six pages are switched, filled and left as a user
// would (a rejected value keeps its page, mixed attributes show as
// three-state boxes and empty pickers), OK applies and Cancel does not; the
// restricted sheet's pages; a protected sheet opens nothing; formats set
// through the sheet paint and survive a save as .xls and a reopen.
#include "tests/window/gui_test_support.h"
#include "tests/common/cell_support.h"
#include "tests/common/file_support.h"

#include "commands/commands.h"
#include "resources/resource_ids.h"

#include <commctrl.h>

#include <functional>
#include <string>

namespace {

// Both numbers serve twice: as the item position sent to a picker and as the value then expected
// in the stored record. The tests rely on position and stored value being the same, as in picking
// item 5 and reading bottomStyle 5.
enum { THICK = 5, RED = 10 };

// The scripted answer of one Format Cells sheet: `drive` works on the sheet
// as a user would, then the sheet gets the answer.
DialogAnswer SheetAnswer(int answer, std::function<void(HWND sheet)> drive)
{
    // The answer holds its own copy of `drive`, because the sheet opens after this function has
    // returned.
    return {L"셀 서식", answer, L"", 0, 0, drive};
}

// Drives the Format Cells sheet of the real main window and then reads the workbook's tables to
// see what OK stored. Control ids belong to a page, so the helpers take the page window, while tab
// helpers take the sheet. A page handle must be fetched again after a page switch.
class FormatCellsGuiTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The start page is a global that outlives a sheet, so without this a test would open on
        // the page that the test before it left.
        FormatCellsSettings.startPage = FORMAT_PAGE_NUMBER;
        // The pages' refusals are recorded and answered, not shown.
        MessageBoxHook = RecordMessageBox;
        // The tests compare exact numbers of message boxes, so the count has to start from zero.
        ClearMessageBoxes();
    }
    void TearDown() override
    {
        // OK leaves undo records behind. They are dropped first, before the base class takes down
        // its part of the fixture.
        FreeUndoStack();
        GuiTest::TearDown();
    }

    static GridBody* Grid() { return &ActiveSheet()->grid; }
    static const XfRecord& XfAt(int row, int column)
    {
        // A cell that does not exist reads as format 15, the one the tests also pass for an
        // unformatted entry. So a missing cell shows up as default formatting and not as a crash;
        // a test that needs the cell to exist checks CellAt itself.
        Cell* cell = ::CellAt(0, row, column);
        return CurrentWorkbook()->xfs[cell ? cell->format : 15];
    }
    // Goes from cell to format record to font record, so a changed font is seen through whatever
    // font index OK gave the cell.
    static const FontRecord& FontAt(int row, int column) { return CurrentWorkbook()->fonts[XfAt(row, column).font]; }

    // Opens the sheet with Ctrl+1, lets `drive` work on it and answers it.
    static void FormatWithSheet(int answer, std::function<void(HWND sheet)> drive)
    {
        // The list of answered dialogs grows through a test, and some tests open the sheet several
        // times, so the check below compares with the count before this call.
        size_t answered = AnsweredDialogs().size();
        // The answer has to be queued before the key is sent, since the sheet is already running
        // its own message loop while the key is being handled.
        ExpectDialogs({SheetAnswer(answer, drive)});
        SetFocus(MainChildWindows.main);
        Key('1', KEY_CTRL);
        PumpMessages();
        // Guards against a sheet that did not open: the checks inside `drive` would then not run,
        // and the test could pass without testing anything.
        EXPECT_EQ(answered + 1, AnsweredDialogs().size());
    }
    static HWND Page(HWND sheet) { return PropertySheetPage(sheet); }
    static int PageIndex(HWND sheet) { return PropertySheetPageIndex(sheet); }
    static BOOL ShowPage(HWND sheet, int index) { return ShowPropertySheetPage(sheet, index); }
    static std::wstring TabText(HWND sheet, int index) { return PropertySheetTabText(sheet, index); }
    static int TabCount(HWND sheet) { return PropertySheetTabCount(sheet); }
    // Chooses the item of a list box or drop-down as a click does.
    static void ChooseListItem(HWND page, int id, int index)
    {
        // LB_SETCURSEL moves the selection without notifying the parent, so the LBN_SELCHANGE that
        // a click would cause is sent by hand. Without it the page would not react to the new
        // item.
        SendDlgItemMessageW(page, id, LB_SETCURSEL, (WPARAM)index, 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), (LPARAM)GetDlgItem(page, id));
    }
    static void ChooseComboItem(HWND page, int id, int index)
    {
        // As with the list box, CB_SETCURSEL sends no notification, so CBN_SELCHANGE follows by
        // hand.
        SendDlgItemMessageW(page, id, CB_SETCURSEL, (WPARAM)index, 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)GetDlgItem(page, id));
    }
    // BM_CLICK acts as a full press and release: the button changes its own state and notifies the
    // page, so nothing more needs sending.
    static void Click(HWND page, int id) { SendDlgItemMessageW(page, id, BM_CLICK, 0, 0); }
    // The low four bits of a button's style hold its type, which tells a BS_AUTOCHECKBOX from a
    // BS_AUTO3STATE.
    static int BoxStyle(HWND page, int id) { return (int)(GetWindowLongW(GetDlgItem(page, id), GWL_STYLE) & 0x0F); }
    // In the colour pickers -1 means the automatic colour and -2 means that nothing is shown. This
    // differs from a plain combo box, where -1 is the answer for no selection.
    static int Picked(HWND page, int id) { return (int)SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0); }
};

TEST_F(FormatCellsGuiTest, TheSheetShowsSixPagesAndOpensOnTheLastOneShown)
{
    // The order matters: a title's place here is the page index that the FORMAT_PAGE constants and
    // startPage use.
    static const wchar_t* const titles[] = {L"숫자", L"맞춤", L"글꼴", L"테두리", L"무늬", L"보호"};
    struct LabelCase {
        int page, control;
        const wchar_t* text;
    };
    // One control from each page. Finding its text shows that the switch brought up the right
    // dialog and not just a different tab.
    static const LabelCase labels[] = {
        {FORMAT_PAGE_NUMBER, IDC_NUMBER_DECIMALS_LABEL, L"소수점 위치:"},
        {FORMAT_PAGE_ALIGNMENT, IDC_MERGE_CELLS, L"셀 병합"},
        {FORMAT_PAGE_FONT, IDC_FONT_STRIKE_OUT, L"취소선"},
        {FORMAT_PAGE_BORDER, IDC_BORDER_STYLE_LABEL, L"스타일:"},
        {FORMAT_PAGE_PATTERNS, IDC_BACKGROUND_LABEL, L"색 1:"},
        {FORMAT_PAGE_PROTECTION, IDC_PROTECTION_NOTE, L"Locked cells can be changed\nwhen the sheet is not protected."},
    };
    // A failed ASSERT inside this lambda leaves the lambda alone; the sheet still gets its answer
    // and the test goes on after FormatWithSheet.
    FormatWithSheet(IDCANCEL, [](HWND sheet) {
        ASSERT_EQ(6, TabCount(sheet));
        for (int i = 0; i < 6; i++) EXPECT_EQ(titles[i], TabText(sheet, i));
        EXPECT_EQ(0, PageIndex(sheet));
        for (const LabelCase& c : labels) {
            SCOPED_TRACE(c.page);
            EXPECT_TRUE(ShowPage(sheet, c.page));
            EXPECT_EQ(c.page, PageIndex(sheet));
            // The page is remembered at the moment of the switch, not when the sheet closes, which
            // is why Cancel keeps it too.
            EXPECT_EQ(c.page, FormatCellsSettings.startPage);
            WCHAR text[128] = L"";
            GetDlgItemTextW(Page(sheet), c.control, text, 128);
            EXPECT_EQ(std::wstring(c.text), text);
        }
    });
    EXPECT_EQ(0, UndoStack.count) << "Cancel changes nothing";
    // Opening the sheet on an empty selection and cancelling must not create cells just to read
    // their formats.
    EXPECT_EQ(0, Grid()->cells.count);

    // The loop above ended on the protection page, so the second sheet has to open there although
    // the first was cancelled.
    FormatWithSheet(IDCANCEL, [](HWND sheet) { EXPECT_EQ(FORMAT_PAGE_PROTECTION, PageIndex(sheet)); });
}

TEST_F(FormatCellsGuiTest, TheNumberPageKeepsARejectedValueOnItsPage)
{
    ASSERT_EQ(1, EnterCellText(0, 0, 0, L"2.5", 15));
    SelectCells(0, 0, 0, 0);
    FormatWithSheet(IDOK, [](HWND sheet) {
        HWND page = Page(sheet);
        EXPECT_EQ(0, SendDlgItemMessageW(page, IDC_NUMBER_CATEGORY, LB_GETCURSEL, 0, 0)) << "일반";
        // The general format has no decimal places to set, so the edit is disabled until another
        // category is chosen.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_NUMBER_DECIMALS)));
        // The category constants double as positions in the list box.
        ChooseListItem(page, IDC_NUMBER_CATEGORY, NFC_NUMBER);
        EXPECT_EQ(L"2", DialogItemText(page, IDC_NUMBER_DECIMALS));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_NUMBER_DECIMALS)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_NUMBER_CODE)));

        // 16 is the first value above the allowed 0 to 15. The page must refuse to be left, so the
        // switch fails, the index stays and one message box is recorded.
        SetDlgItemTextW(page, IDC_NUMBER_DECIMALS, L"16");
        EXPECT_FALSE(ShowPage(sheet, FORMAT_PAGE_FONT));
        EXPECT_EQ(FORMAT_PAGE_NUMBER, PageIndex(sheet));
        EXPECT_EQ(1, CountMessageBoxes(L"Decimal places not 0-15"));

        // A custom code too long for the format table is refused; the text stays.
        ChooseListItem(page, IDC_NUMBER_CATEGORY, NFC_CUSTOM);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_NUMBER_CODE)));
        // 255 zeros and the three characters of the quoted x make 258 characters.
        std::wstring tooLong(255, L'0');
        tooLong += L"\"x\"";
        SetDlgItemTextW(page, IDC_NUMBER_CODE, tooLong.c_str());
        EXPECT_FALSE(ShowPage(sheet, FORMAT_PAGE_FONT));
        EXPECT_EQ(FORMAT_PAGE_NUMBER, PageIndex(sheet));
        EXPECT_EQ(1, CountMessageBoxes(L"Number format not valid"));
        // The buffer is larger than the 258 characters, so text cut short by the page would show
        // as a difference here.
        WCHAR kept[300] = L"";
        GetDlgItemTextW(page, IDC_NUMBER_CODE, kept, 300);
        EXPECT_EQ(tooLong, std::wstring(kept));

        // Choosing a valid category and value again must free the page; the refusals before it
        // leave nothing that blocks the switch.
        ChooseListItem(page, IDC_NUMBER_CATEGORY, NFC_NUMBER);
        SetDlgItemTextW(page, IDC_NUMBER_DECIMALS, L"3");
        EXPECT_TRUE(ShowPage(sheet, FORMAT_PAGE_FONT));
    });
    ASSERT_NE((Cell*)NULL, ::CellAt(0, 0, 0));
    // Three decimals give "0.000". Neither the 16 nor the long custom code may leave a trace in
    // the cell.
    EXPECT_EQ(std::wstring(L"0.000"), GetXfFormatCode(::CellAt(0, 0, 0)->format));
    EXPECT_EQ(L"취소 셀 서식\tCtrl+Z", UndoItemText());
}

TEST_F(FormatCellsGuiTest, OkWithoutTouchingTheNumberPageLeavesNumberFormatsAlone)
{
    // Tests make a format by copying record 15, changing one member and letting FindOrAddXf give
    // the index. The remaining attributes stay at their defaults, so a later difference comes from
    // the sheet.
    XfRecord percent = CurrentWorkbook()->xfs[15];
    percent.numberFormat = 9;
    uint16_t xf = 0;
    ASSERT_EQ(1, FindOrAddXf(&percent, &xf));
    ASSERT_EQ(1, EnterCellText(0, 0, 0, L"0.5", xf));
    ASSERT_EQ(1, EnterCellText(0, 1, 0, L"0.25", xf));
    // Both cells share the format, so the page can show one category for the whole selection.
    SelectCells(0, 0, 1, 0);
    FormatWithSheet(IDOK, [](HWND sheet) {
        EXPECT_EQ(NFC_PERCENT, SendDlgItemMessageW(Page(sheet), IDC_NUMBER_CATEGORY, LB_GETCURSEL, 0, 0));
        EXPECT_EQ(L"0", DialogItemText(Page(sheet), IDC_NUMBER_DECIMALS));
    });
    // Format 9 must stay format 9. Writing back what the page shows, even as an equal code under
    // another number, would fail here.
    EXPECT_EQ(9, XfAt(0, 0).numberFormat);
    EXPECT_EQ(9, XfAt(1, 0).numberFormat);
}

TEST_F(FormatCellsGuiTest, TheAlignmentPageShowsMixedBoxesAsThreeState)
{
    XfRecord wrapped = CurrentWorkbook()->xfs[15];
    wrapped.flags |= XF_WRAP;
    uint16_t xf = 0;
    ASSERT_EQ(1, FindOrAddXf(&wrapped, &xf));
    ASSERT_EQ(1, EnterCellText(0, 0, 0, L"a", xf));
    ASSERT_EQ(1, EnterCellText(0, 0, 1, L"b", 15));
    // A1 wraps and B1 does not, which makes the wrap attribute of the selection mixed.
    SelectCells(0, 0, 0, 1);
    FormatWithSheet(IDOK, [](HWND sheet) {
        ASSERT_TRUE(ShowPage(sheet, FORMAT_PAGE_ALIGNMENT));
        HWND page = Page(sheet);
        // A box gets its third state only where the selection is mixed. The merge box, the same
        // for both cells, stays a plain check box, so a user cannot click it into an undecided
        // state.
        EXPECT_EQ(BS_AUTO3STATE, BoxStyle(page, IDC_WRAP_TEXT));
        EXPECT_EQ(BST_INDETERMINATE, IsDlgButtonChecked(page, IDC_WRAP_TEXT));
        EXPECT_EQ(BS_AUTOCHECKBOX, BoxStyle(page, IDC_MERGE_CELLS));
        EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(page, IDC_MERGE_CELLS));
        EXPECT_EQ(0, Picked(page, IDC_HORIZONTAL)) << "일반";
        // One real change on the same page shows that OK applies the alignment to both cells while
        // the mixed wrap box is skipped.
        ChooseComboItem(page, IDC_HORIZONTAL, 2);
    });
    EXPECT_NE(0u, XfAt(0, 0).flags & XF_WRAP) << "an indeterminate box leaves each cell alone";
    EXPECT_EQ(0u, XfAt(0, 1).flags & XF_WRAP);
    EXPECT_EQ(2, XfAt(0, 0).horizontalAlign);
    EXPECT_EQ(2, XfAt(0, 1).horizontalAlign);

    // Unchecking the merge box of one merged area dissolves it.
    CellRange area = {0, 0, 1, 1};
    ASSERT_EQ(1, AddMergedRange(0, &area));
    SelectCells(0, 0, 1, 1);
    FormatWithSheet(IDOK, [](HWND sheet) {
        // The page is remembered from the first sheet, so no switch is needed. The assertion stops
        // the lambda if it is another page, where the merge box would not be found.
        ASSERT_EQ(FORMAT_PAGE_ALIGNMENT, PageIndex(sheet));
        HWND page = Page(sheet);
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page, IDC_MERGE_CELLS));
        Click(page, IDC_MERGE_CELLS);
    });
    EXPECT_EQ(0, Grid()->mergedCount);
}

TEST_F(FormatCellsGuiTest, TheFontPageRefusesSizesOutsideOneTo409Points)
{
    ASSERT_EQ(1, EnterCellText(0, 0, 0, L"x", 15));
    SelectCells(0, 0, 0, 0);
    FormatCellsSettings.startPage = FORMAT_PAGE_FONT;
    FormatWithSheet(IDOK, [](HWND sheet) {
        HWND page = Page(sheet);
        ASSERT_EQ(FORMAT_PAGE_FONT, PageIndex(sheet));
        EXPECT_LT(0, SendDlgItemMessageW(page, IDC_FONT_FACE, CB_GETCOUNT, 0, 0)) << "the screen's faces";
        // The Clear button belongs to the restricted sheet; the full sheet hides it.
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, IDC_FONT_CLEAR)));
        EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(page, IDC_FONT_BOLD));
        EXPECT_EQ(-1, Picked(page, IDC_FONT_COLOUR)) << "automatic";
        // 410 and 0 lie just outside the limits, -3 is negative and "ten" is no number. 3276 times
        // the 20 units per point is 65520, which still fits 16 unsigned bits, so it takes a range
        // check to refuse it.
        static const wchar_t* const refused[] = {L"410", L"0", L"-3", L"ten", L"3276"};
        int boxes = 0;
        for (const wchar_t* size : refused) {
            SCOPED_TRACE(testing::Message() << (int)wcslen(size));
            SetDlgItemTextW(page, IDC_FONT_SIZE, size);
            EXPECT_FALSE(ShowPage(sheet, FORMAT_PAGE_BORDER));
            EXPECT_EQ(FORMAT_PAGE_FONT, PageIndex(sheet));
            // The count goes up before the comparison, so the five refusals expect 1, 2, 3, 4 and
            // 5 boxes: exactly one box for each refused switch.
            EXPECT_EQ(++boxes, CountMessageBoxes(L"Font size not 1-409"));
        }
        SetDlgItemTextW(page, IDC_FONT_SIZE, L"14");
        Click(page, IDC_FONT_BOLD);
        ChooseComboItem(page, IDC_FONT_COLOUR, RED);
    });
    // Heights are kept in twentieths of a point: 14 * 20 = 280.
    EXPECT_EQ(280, FontAt(0, 0).height);
    EXPECT_EQ(700, FontAt(0, 0).weight);
    EXPECT_EQ(RED, FontAt(0, 0).colour);
}

TEST_F(FormatCellsGuiTest, TheBorderAndPatternsPagesFollowTheirClicks)
{
    ASSERT_EQ(1, EnterCellText(0, 1, 1, L"x", 15));
    SelectCells(1, 1, 1, 1);
    FormatCellsSettings.startPage = FORMAT_PAGE_BORDER;
    FormatWithSheet(IDOK, [](HWND sheet) {
        HWND page = Page(sheet);
        ASSERT_EQ(FORMAT_PAGE_BORDER, PageIndex(sheet));
        EXPECT_EQ(1, Picked(page, IDC_BORDER_STYLE)) << "thin";
        EXPECT_EQ(-1, Picked(page, IDC_BORDER_COLOUR)) << "automatic";
        // No CBN_SELCHANGE is sent here, so the page has to read the style from the picker when an
        // edge is clicked.
        SendDlgItemMessageW(page, IDC_BORDER_STYLE, CB_SETCURSEL, THICK, 0);
        // The exemplar reports a click as a WM_COMMAND whose lParam is the edge, not a window
        // handle. Three clicks on the bottom edge set it, remove it and set it again, so it ends
        // thick.
        HWND exemplar = GetDlgItem(page, IDC_BORDER_EXEMPLAR);
        // The same style and colour twice on one edge removes it; once more gives it back.
        for (int click = 0; click < 3; click++)
            SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_BORDER_EXEMPLAR, 0), FORMAT_EDGE_BOTTOM);
        // Two clicks set the top edge and take it away again.
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_BORDER_EXEMPLAR, 0), FORMAT_EDGE_TOP);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_BORDER_EXEMPLAR, 0), FORMAT_EDGE_TOP);
        // The exemplar keeps a pointer to the sheet's working state in its window bytes. It is
        // read while the sheet is open, since the state belongs to that run of the sheet.
        const FormatCellsState* state = (const FormatCellsState*)GetWindowLongPtrW(exemplar, 0);
        ASSERT_NE((const FormatCellsState*)NULL, state);
        EXPECT_EQ(THICK, state->edges[FORMAT_EDGE_BOTTOM].style);
        // The automatic colour, -1 in the picker, is stored as 64.
        EXPECT_EQ(64, state->edges[FORMAT_EDGE_BOTTOM].colour);
        EXPECT_EQ(0, state->edges[FORMAT_EDGE_TOP].style);
        // Style 0 with the changed mark means "remove this edge", as opposed to an edge that was
        // not touched.
        EXPECT_EQ(1, state->edges[FORMAT_EDGE_TOP].changed);

        ASSERT_TRUE(ShowPage(sheet, FORMAT_PAGE_PATTERNS));
        page = Page(sheet);
        EXPECT_EQ(0, Picked(page, IDC_PATTERN)) << "no fill";
        // The -2 here differs from the -1 of the border colour: without a fill there is no colour,
        // not even the automatic one.
        EXPECT_EQ(-2, Picked(page, IDC_BACKGROUND)) << "no colour shown without a fill";
        // Picking a colour while the pattern is 0 would have no visible effect, so the page itself
        // raises the pattern to 1.
        ChooseComboItem(page, IDC_BACKGROUND, RED);
        EXPECT_EQ(1, Picked(page, IDC_PATTERN)) << "a colour makes the fill solid";
    });
    EXPECT_EQ(THICK, XfAt(1, 1).bottomStyle);
    EXPECT_EQ(0, XfAt(1, 1).topStyle);
    EXPECT_EQ(1, XfAt(1, 1).fillPattern);
    EXPECT_EQ(RED, XfAt(1, 1).backgroundColour);
    // The cell is B1, directly above the formatted B2. It was empty before, so the sheet must have
    // created it.
    EXPECT_NE((Cell*)NULL, ::CellAt(0, 0, 1)) << "the cell above was made for the top edge";
}

TEST_F(FormatCellsGuiTest, TheProtectionPageLeavesAMixedBoxAlone)
{
    XfRecord unlocked = CurrentWorkbook()->xfs[15];
    // The default format is locked, so clearing the bit for A1 alone makes the locked attribute of
    // A1:A2 mixed.
    unlocked.flags &= ~XF_LOCKED;
    uint16_t xf = 0;
    ASSERT_EQ(1, FindOrAddXf(&unlocked, &xf));
    ASSERT_EQ(1, EnterCellText(0, 0, 0, L"a", xf));
    ASSERT_EQ(1, EnterCellText(0, 1, 0, L"b", 15));
    SelectCells(0, 0, 1, 0);
    FormatCellsSettings.startPage = FORMAT_PAGE_PROTECTION;
    FormatWithSheet(IDOK, [](HWND sheet) {
        HWND page = Page(sheet);
        EXPECT_EQ(BST_INDETERMINATE, IsDlgButtonChecked(page, IDC_LOCKED));
        EXPECT_EQ(BS_AUTOCHECKBOX, BoxStyle(page, IDC_FORMULA_HIDDEN));
        // The hidden box is the same for both cells and starts unchecked, so one click sets it for
        // both, while the mixed locked box is left as it is.
        Click(page, IDC_FORMULA_HIDDEN);
    });
    EXPECT_EQ(0u, XfAt(0, 0).flags & XF_LOCKED);
    EXPECT_NE(0u, XfAt(1, 0).flags & XF_LOCKED);
    EXPECT_NE(0u, XfAt(0, 0).flags & XF_FORMULA_HIDDEN);
    EXPECT_NE(0u, XfAt(1, 0).flags & XF_FORMULA_HIDDEN);
}

TEST_F(FormatCellsGuiTest, TheRestrictedSheetHasTheFontBorderAndPatternsPages)
{
    struct StartCase {
        int remembered;
        int opened;     // the page index in the restricted sheet
    };
    // The protection page, 5, lies beyond the three tabs, so the sheet falls back to its first
    // one.
    static const StartCase starts[] = {{FORMAT_PAGE_NUMBER, 0}, {FORMAT_PAGE_FONT, 2}, {FORMAT_PAGE_PROTECTION, 0}};
    for (const StartCase& c : starts) {
        SCOPED_TRACE(c.remembered);
        FormatCellsState state;
        GatherFormatCellsState(0, &Grid()->selection, &state);
        // Set after the gathering, which fills in the state from the selection.
        state.restricted = 1;
        FormatCellsSettings.startPage = c.remembered;
        // Capturing `c` by reference is sound because the sheet runs and ends inside this pass of
        // the loop, in RunFormatCellsSheet below.
        ExpectDialogs({SheetAnswer(IDOK, [&c](HWND sheet) {
                            ASSERT_EQ(3, TabCount(sheet));
                            EXPECT_EQ(L"글꼴", TabText(sheet, 0));
                            EXPECT_EQ(L"테두리", TabText(sheet, 1));
                            EXPECT_EQ(L"무늬", TabText(sheet, 2));
                            EXPECT_EQ(c.opened, PageIndex(sheet));
                            ASSERT_TRUE(ShowPage(sheet, 0));
                            HWND font = Page(sheet);
                            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(font, IDC_FONT_FACE)));
                            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(font, IDC_FONT_SIZE)));
                            // The list of faces is left empty, not just disabled.
                            EXPECT_EQ(0, SendDlgItemMessageW(font, IDC_FONT_FACE, CB_GETCOUNT, 0, 0));
                            EXPECT_TRUE(IsWindowVisible(GetDlgItem(font, IDC_FONT_CLEAR)));
                            Click(font, IDC_FONT_BOLD);
                            // Clear undoes the click on bold just before it and returns the page
                            // to undecided: the box is indeterminate and the colour picker shows
                            // nothing.
                            Click(font, IDC_FONT_CLEAR);
                            EXPECT_EQ(BST_INDETERMINATE, IsDlgButtonChecked(font, IDC_FONT_BOLD));
                            EXPECT_EQ(-2, Picked(font, IDC_FONT_COLOUR));
                            ASSERT_TRUE(ShowPage(sheet, 1));
                            // What is remembered is the page's number in the full sheet, 3 for the
                            // border page, not its position 1 here.
                            EXPECT_EQ(FORMAT_PAGE_BORDER, FormatCellsSettings.startPage);
                            HWND border = Page(sheet);
                            EXPECT_EQ(1, GetWindowLongW(GetDlgItem(border, IDC_BORDER_STYLE), PICKER_OPTION))
                                << "thin styles only";
                            EXPECT_TRUE(IsWindowVisible(GetDlgItem(border, IDC_BORDER_CLEAR)));
                            ASSERT_TRUE(ShowPage(sheet, 2));
                            HWND patterns = Page(sheet);
                            Click(patterns, IDC_PATTERNS_CLEAR);
                            EXPECT_EQ(-2, Picked(patterns, IDC_PATTERN));
                        })});
        // Called directly, because Ctrl+1 opens the full sheet. The return value 1 stands for OK,
        // and the choices are left in `state` for the caller instead of being applied to cells.
        EXPECT_EQ(1, RunFormatCellsSheet(MainChildWindows.main, &state));
        // Cleared attributes must come back as undecided even though the sheet was closed with OK.
        EXPECT_EQ(0, state.bold.determinate) << "cleared";
        EXPECT_EQ(0, state.pattern.determinate);
        // The restricted sheet has no number page, so nothing may claim that it was shown.
        EXPECT_EQ(0, state.numberShown);
    }
}

TEST_F(FormatCellsGuiTest, AProtectedSheetOpensNoSheet)
{
    Grid()->viewFlags |= SVF_PROTECTED;
    SetFocus(MainChildWindows.main);
    Key('1', KEY_CTRL);
    PumpMessages();
    // No answer was queued, so the key must have had no effect at all.
    EXPECT_EQ(0u, AnsweredDialogs().size());
    EXPECT_EQ(0, CanFormatCells());
    // With the flag removed the command is available again, which shows that protection was what
    // blocked it.
    Grid()->viewFlags &= ~SVF_PROTECTED;
    EXPECT_EQ(1, CanFormatCells());
}

// ---------------------------------------------------------------------------
// Through the real window
// ---------------------------------------------------------------------------

// The text the grid painted for the cell: its display text as the paint left it.
std::wstring PaintedText(int row, int column)
{
    // The cell's display text is made by painting, so the window is invalidated and then painted
    // at once by UpdateWindow, without waiting for the message loop.
    InvalidateRect(MainChildWindows.main, NULL, FALSE);
    UpdateWindow(MainChildWindows.main);
    Cell* cell = ::CellAt(0, row, column);
    if (!cell) return L"(none)";
    // The cell exists but the paint left no valid text. The bracketed results make the failed
    // comparison say which case it was.
    if (cell->state != CS_DISPLAY_VALID || !cell->displayText) return L"(not painted)";
    return cell->displayText;
}

TEST_F(FormatCellsGuiTest, ATypedNumberPaintsAsEachFormatTheNumberPageGives)
{
    SelectCells(0, 0, 0, 0);
    SetFocus(MainChildWindows.main);
    Type(L"1234.5");
    Key(VK_RETURN);
    // Return may move the selection, so the cell is selected again before it is formatted.
    SelectCells(0, 0, 0, 0);
    FormatWithSheet(IDOK, [](HWND sheet) {
        HWND page = Page(sheet);
        ChooseListItem(page, IDC_NUMBER_CATEGORY, NFC_CUSTOM);
        SetDlgItemTextW(page, IDC_NUMBER_CODE, L"#,##0.00");
    });
    EXPECT_EQ(L"1,234.50", PaintedText(0, 0));
    FormatWithSheet(IDOK, [](HWND sheet) {
        HWND page = Page(sheet);
        // The code reads as a number with two decimals.
        EXPECT_EQ(NFC_NUMBER, SendDlgItemMessageW(page, IDC_NUMBER_CATEGORY, LB_GETCURSEL, 0, 0));
        EXPECT_EQ(L"2", DialogItemText(page, IDC_NUMBER_DECIMALS));
        // Only the category is chosen, so the page supplies its own default date code.
        ChooseListItem(page, IDC_NUMBER_CATEGORY, NFC_DATE);
    });
    // Serial day 1234 is 18 May 1903 (day 1 is 1 January 1900, with its 29 February).
    std::wstring date = PaintedText(0, 0);
    // 1900 to 1902 take 366 + 365 + 365 = 1096 days, which leaves day 138 of 1903, 18 May. Year
    // and day are looked for separately, since the order and the month's form depend on the
    // default date code.
    EXPECT_NE(std::wstring::npos, date.find(L"1903")) << std::string(date.begin(), date.end());
    EXPECT_NE(std::wstring::npos, date.find(L"18")) << std::string(date.begin(), date.end());
    int category = 0, detail = 0;
    // Confirms through the stored format, independently of the painted text, that the cell now
    // counts as a date.
    ClassifyNumberFormat(OpenWorkbooks.current, ::CellAt(0, 0, 0)->format, &category, &detail, NULL);
    EXPECT_EQ(NFC_DATE, category);
}

TEST_F(FormatCellsGuiTest, AFontAndABorderSetThroughTheSheetSurviveASaveAndAReopen)
{
    TemporaryFolder folder;
    std::wstring path = folder.Path(L"formatted.xls");
    ASSERT_EQ(1, EnterCellText(0, 1, 1, L"bold red", 15));
    SelectCells(1, 1, 1, 1);
    FormatCellsSettings.startPage = FORMAT_PAGE_FONT;
    FormatWithSheet(IDOK, [](HWND sheet) {
        HWND page = Page(sheet);
        SetDlgItemTextW(page, IDC_FONT_SIZE, L"14");
        Click(page, IDC_FONT_BOLD);
        ChooseComboItem(page, IDC_FONT_COLOUR, RED);
        // A picture of the sheet as the user now sees it, where CELLVANE_SHEET_PICTURE names a file.
        char picture[MAX_PATH];
        // The call returns 0 when the variable is not set, so an ordinary run skips the picture.
        if (GetEnvironmentVariableA("CELLVANE_SHEET_PICTURE", picture, MAX_PATH)) {
            // RDW_UPDATENOW with RDW_ALLCHILDREN paints the page's controls before the capture,
            // which would otherwise miss the latest clicks.
            RedrawWindow(sheet, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            PixelImage image;
            EXPECT_EQ(1, CaptureWindow(sheet, &image));
            EXPECT_EQ(1, WritePngFile(image, picture));
        }
        ASSERT_TRUE(ShowPage(sheet, FORMAT_PAGE_BORDER));
        page = Page(sheet);
        SendDlgItemMessageW(page, IDC_BORDER_STYLE, CB_SETCURSEL, THICK, 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_BORDER_EXEMPLAR, 0), FORMAT_EDGE_BOTTOM);
    });
    ASSERT_EQ(1, SaveWorkbookAskingName(path.c_str()));
    // The workbook in memory has to go first, so that the checks below see what was read from the
    // file.
    RemoveOpenWorkbook(OpenWorkbooks.current);
    ASSERT_EQ(1, OpenWorkbookFile(path.c_str(), RECENT_FILE_KEEP));
    EXPECT_EQ(L"bold red", EnteredTextAt(1, 1));
    // The same values as before saving: 14 points as 280, bold as 700, and the palette index and
    // border style unchanged by the file format.
    EXPECT_EQ(280, FontAt(1, 1).height);
    EXPECT_EQ(700, FontAt(1, 1).weight);
    EXPECT_EQ(RED, FontAt(1, 1).colour);
    EXPECT_EQ(THICK, XfAt(1, 1).bottomStyle);
    // A copy for a peer program to read, where CELLVANE_PEER_COPY names one.
    WCHAR copy[MAX_PATH];
    // Done after the checks, and its result is not tested, so it cannot affect the outcome. An
    // existing copy is overwritten.
    if (GetEnvironmentVariableW(L"CELLVANE_PEER_COPY", copy, MAX_PATH)) CopyFileW(path.c_str(), copy, FALSE);
}

}  // namespace
