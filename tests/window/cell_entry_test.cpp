// Typing into cells through the real loop and keys: the first character starts
// an entry in the formula bar, Enter, Tab and the arrows commit it, Esc drops
// it; array entries, formula errors, validation alerts answered through the
// harness, Hangul text, texts longer than a code-page buffer, and the status
// bar's address and AutoCalc parts.
#include "tests/common/cell_support.h"
#include "tests/common/file_support.h"
#include "tests/window/gui_test_support.h"
#include "files/files.h"
#include "resources/resource_ids.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"

#include <commctrl.h>
#include <string>

namespace {

// Drives the application with posted keys, clicks and dialog answers, then reads the result back
// from the grid, the formula bar, the status bar and the screen. The tests follow EditMode: 0 at
// rest, 1 while a typed entry is being entered, 2 while a cell's text is edited. A committed entry
// ends in the cell store, which TextAt reads as typed and DisplayAt as shown, while a refused one
// stays in the bar with EditMode 2. Alerts are answered from a queue, so ExpectDialogs comes
// before the key or click that raises them.
class CellEntryTest : public GuiTest {
protected:
    void TearDown() override
    {
        // The setting is global and would outlast the test that switched the sum on.
        BarSettings.autoCalcFunction = 0;
        GuiTest::TearDown();
    }
    // Looked up afresh on each call, so the helpers follow a change of sheet or workbook; a kept
    // pointer would go on reading the old sheet.
    GridBody* Grid() { return &ActiveSheet()->grid; }
    // Dark pixels inside the cell as the screen shows it, a margin of three
    // pixels left out for the gridlines and the active cell's frame.
    int DarkPixelsInCell(int row, int column)
    {
        PixelImage image;
        // A failed capture gives -1, which fails both the "equals 0" and the "greater than 0"
        // checks instead of passing for an empty cell.
        if (!CaptureCellInside(row, column, 3, &image)) return -1;
        int dark = 0;
        // All three colour channels must be below 96, so a light or strongly coloured pixel does
        // not count as text.
        for (uint32_t pixel : image.pixels) dark += (pixel & 0xFF) < 96 && ((pixel >> 8) & 0xFF) < 96 && ((pixel >> 16) & 0xFF) < 96;
        return dark;
    }
    // The text as entered, formulas included. "(none)" means the store holds no cell there, which
    // differs from an empty result for a cell without text.
    std::wstring TextAt(int row, int column)
    {
        int index;
        const GridBody* grid = Grid();
        if (!FindCell(&grid->cells, row, column, &index)) return L"(none)";
        const Cell* cell = (const Cell*)grid->cells.items[index];
        return cell->inputText ? cell->inputText : L"";
    }
    std::wstring DisplayAt(int row, int column)
    {
        int index;
        if (!FindCell(&Grid()->cells, row, column, &index)) return L"(none)";
        // The display text is a block the caller frees, so it is copied into the string first.
        WCHAR* text = GetCellDisplayText(CurrentWorkbook()->activeSheet, (Cell*)Grid()->cells.items[index]);
        std::wstring shown = text ? text : L"";
        FreeAndNull(&text);
        return shown;
    }
    std::wstring BarText()
    {
        HWND bar = MainChildWindows.formulaBar;
        // GetWindowTextW writes a terminator, hence the extra character; the second resize trims
        // the string to the length really copied.
        std::wstring text((size_t)GetWindowTextLengthW(bar) + 1, L'\0');
        text.resize((size_t)GetWindowTextW(bar, &text[0], (int)text.size()));
        return text;
    }
    std::wstring StatusPart(int part)
    {
        WCHAR text[256] = L"";
        // The message carries no buffer size, so a part's text has to fit into the 256 characters
        // with its terminator.
        SendMessageW(FrameChildWindows.statusBar, SB_GETTEXTW, (WPARAM)part, (LPARAM)text);
        return text;
    }
    // Selects directly, without keys. The column is cut to eight bits, so it must lie in 0 to 255.
    void GoTo(int row, int column) { SelectCell(Grid(), CellAddress{(uint16_t)row, (uint8_t)column}, SELECT_MAKE_ACTIVE, SELECT_SCROLL); }
};

TEST_F(CellEntryTest, TypedNumbersAndASumShowInTheCellsAndTheStatusBar)
{
    BarSettings.autoCalcFunction = 6;   // sum
    for (const wchar_t* number : {L"1", L"2", L"3"}) {
        Type(number);
        EXPECT_EQ(EditMode, 1) << "the first character starts an entry";
        Key(VK_RETURN);
    }
    EXPECT_EQ(Grid()->activeCell.row, 3) << "each Enter moves down";
    // Three Enters ended on A4. Three Ups reach A1, Right gives B1, and Down moves on to B2 so
    // that the active cell's frame is away from B1 while its pixels are counted.
    Key(VK_UP);
    Key(VK_UP);
    Key(VK_UP);
    Key(VK_RIGHT);
    Key(VK_DOWN);
    EXPECT_EQ(DarkPixelsInCell(0, 1), 0) << "B1 is empty before the entry";
    Key(VK_UP);
    Type(L"=SUM(A1:A3)");
    Key(VK_RETURN);
    EXPECT_EQ(EditMode, 0);
    EXPECT_EQ(TextAt(0, 1), L"=SUM(A1:A3)");
    EXPECT_EQ(DisplayAt(0, 1), L"6");
    EXPECT_GT(DarkPixelsInCell(0, 1), 0) << "B1 paints its value";
    Key(VK_UP);
    EXPECT_EQ(StatusPart(0), L"B1");
    // The selection grows from B1: Shift+Up has no room, two Shift+Downs give B1:B3, and
    // Shift+Left gives A1:B3.
    Key(VK_UP, KEY_SHIFT);    // no change: already the first row
    Key(VK_DOWN, KEY_SHIFT);
    Key(VK_DOWN, KEY_SHIFT);
    EXPECT_EQ(StatusPart(0), L"B1") << "the active cell stays while the selection grows";
    Key(VK_LEFT, KEY_SHIFT);
    EXPECT_EQ(StatusPart(1), std::wstring(L"합계=") + L"12") << "1 + 2 + 3 and the sum 6 in A1:B3";
    WCHAR label[64];
    EXPECT_EQ(std::wstring(FormatUndoMenuLabel(label, 64)), L"취소 입력\tCtrl+Z");
}

TEST_F(CellEntryTest, ANumberEnteredIntoAColumnOfTheDefaultWidthWidensItToShowTheNumber)
{
    static const struct {
        const wchar_t* text;
        int setByHand;      // the column has a width of its own
        int widened;
    } rows[] = {
        {L"2026-12-28", 0, 1},
        {L"=NOW()", 0, 1},
        {L"2026-12-28 10:30", 0, 1},
        {L"=TODAY()", 0, 1},
        {L"12:30", 0, 0},               // fits as it is
        {L"1234567890123", 0, 1},       // no decimals to drop
        {L"1.23456789012", 0, 0},       // General drops decimals to fit
        {L"2026-12-28", 1, 0},
    };
    int sheet = CurrentWorkbook()->activeSheet;
    // Measured before the first entry, because column 0 is itself widened by the first row of the
    // table.
    int standard = GetColumnPixelWidth(sheet, 0);
    for (int c = 0; c < (int)(sizeof rows / sizeof rows[0]); c++) {
        SCOPED_TRACE(testing::Message() << rows[c].text << (rows[c].setByHand ? " by hand" : ""));
        if (rows[c].setByHand) {
            // Gives the column the standard width as a setting of its own. Its size stays the
            // same, so only the fact that it was set can stop the widening.
            ASSERT_EQ(1, SetColumnInfo(&Grid()->columns, c, 0, STANDARD_COLUMN_WIDTH, 15));
        }
        // Every row of the table has its own column, so one widening cannot affect the next case.
        GoTo(0, c);
        Type(rows[c].text);
        Key(VK_RETURN);
        int index;
        ASSERT_TRUE(FindCell(&Grid()->cells, 0, c, &index));
        Cell* cell = (Cell*)Grid()->cells.items[index];
        std::wstring shown = DisplayAt(0, c);
        HDC dc = GetDC(MainChildWindows.main);
        // Measured with the font of the cell's own format, read after the commit, since the entry
        // may have given the cell another format.
        HGDIOBJ old = SelectObject(dc, GetXfFontHandle(cell->format));
        SIZE extent;
        GetTextExtentPoint32W(dc, shown.c_str(), (int)shown.size(), &extent);
        SelectObject(dc, old);
        ReleaseDC(MainChildWindows.main, dc);
        int width = GetColumnPixelWidth(sheet, c);
        if (rows[c].widened) {
            EXPECT_GT(width, standard);
            EXPECT_LT(extent.cx, width) << "the painter shows " << std::string(shown.begin(), shown.end())
                                        << " rather than #";
        } else {
            EXPECT_EQ(standard, width);
        }
    }
    // Dates read from a text file widen their columns the same way.
    ASSERT_TRUE(CreateWorkbook(NULL));
    TemporaryFolder folder;
    std::wstring path = folder.Path(L"dates.csv");
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    static const char text[] = "2026-12-28,12:30\r\n";
    DWORD written = 0;
    // The size less one leaves out the string's terminator, so the file holds 18 bytes of text.
    ASSERT_TRUE(WriteFile(file, text, sizeof text - 1, &written, NULL));
    // Writing left the file pointer at the end; the import gets the same handle, so it is moved
    // back to the first byte.
    SetFilePointer(file, 0, NULL, FILE_BEGIN);
    ASSERT_EQ(1, ImportDelimitedText(file, DELIMITED_CSV));
    CloseHandle(file);
    sheet = CurrentWorkbook()->activeSheet;
    // The date widens column 0, while 12:30 in column 1 fits and leaves the standard width, just
    // as when typed.
    EXPECT_GT(GetColumnPixelWidth(sheet, 0), standard);
    EXPECT_EQ(standard, GetColumnPixelWidth(sheet, 1));
}

TEST_F(CellEntryTest, EscapeDropsTheEntryAndArrowsCommitOnlyWhileEntering)
{
    Type(L"7");
    Key(VK_RETURN);
    // Enter moved down to A2, so the selection returns to A1 to overwrite the 7.
    GoTo(0, 0);
    Type(L"99");
    Key(VK_ESCAPE);
    EXPECT_EQ(EditMode, 0);
    EXPECT_EQ(TextAt(0, 0), L"7");
    EXPECT_EQ(BarText(), L"7") << "the bar shows the cell's text again";
    Type(L"12");
    Key(VK_DOWN);
    EXPECT_EQ(TextAt(0, 0), L"12");
    EXPECT_EQ(Grid()->activeCell.row, 1);
    // Down has committed the 12 and moved to A2, so F2 opens that empty cell.
    Key(VK_F2);
    EXPECT_EQ(EditMode, 2) << "F2 in the grid edits the active cell";
    Key(VK_DOWN);
    EXPECT_EQ(Grid()->activeCell.row, 1) << "while editing Down moves the caret";
    Key(VK_F2);
    EXPECT_EQ(EditMode, 1) << "F2 in the bar switches to entering";
    Key(VK_ESCAPE);
}

TEST_F(CellEntryTest, AltEnterBreaksTheLineAndTheKeypadPointIsTheRegionalSeparator)
{
    Type(L"a");
    Key(VK_RETURN, KEY_ALT);
    Type(L"b");
    Key(VK_RETURN);
    EXPECT_EQ(TextAt(0, 0), L"a\nb");
    int index;
    ASSERT_TRUE(FindCell(&Grid()->cells, 0, 0, &index));
    // A cell holds only an index into the workbook's format records; the wrap flag is found on the
    // record.
    uint16_t xf = ((Cell*)Grid()->cells.items[index])->format;
    EXPECT_TRUE(CurrentWorkbook()->xfs[xf].flags & XF_WRAP) << "a multi-line text wraps";
    GoTo(1, 0);
    Type(L"1");
    // Bits 16 to 23 of lParam carry the scan code, and 0x53 is the keypad's point key. That marks
    // this character as the keypad's, so with a comma as separator the cell gets 1,5.
    PostMessageW(MainChildWindows.formulaBar, WM_CHAR, L'.', 1 | (0x53 << 16));
    // Handles the posted character before the 5 is typed, so the order stays 1, separator, 5.
    PumpMessages();
    Type(L"5");
    Key(VK_RETURN);
    EXPECT_EQ(TextAt(1, 0), std::wstring(L"1") + LocaleSettings.decimalSeparator + L"5");
}

TEST_F(CellEntryTest, OnAProtectedSheetTheBarRefusesLockedCellsAndHidesHiddenFormulas)
{
    // Works on a copy of record 15, so other cells with that format keep showing their formulas;
    // FindOrAddXf supplies the index for the changed copy.
    XfRecord hidden = CurrentWorkbook()->xfs[15];
    hidden.flags |= XF_FORMULA_HIDDEN;
    uint16_t xf = 0;
    ASSERT_TRUE(FindOrAddXf(&hidden, &xf));
    WCHAR* text = NULL;
    ASSERT_TRUE(DupString(&text, L"=1+2"));
    ASSERT_TRUE(SetCellText(0, 0, 0, text, xf, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT));
    Grid()->viewFlags |= SVF_PROTECTED;
    // The flag is set straight on the sheet, so the bar has to be told to read the cell again.
    RefreshFormulaBar();
    EXPECT_EQ(BarText(), L"") << "a hidden formula shows nothing";
    ExpectDialogs({{L"Cell is protected", IDOK}});
    Click(MainChildWindows.formulaBar, 5, 5);
    EXPECT_EQ(EditMode, 0) << "a click on a locked cell starts no edit";
    Grid()->viewFlags &= ~SVF_PROTECTED;
    RefreshFormulaBar();
    EXPECT_EQ(BarText(), L"=1+2");
    Click(MainChildWindows.formulaBar, 5, 5);
    EXPECT_EQ(EditMode, 2) << "a click into the bar edits the cell";
    Key(VK_ESCAPE);
}

TEST_F(CellEntryTest, AFormulaWithAnErrorStaysInTheBarForCorrection)
{
    // The completion continues the refused text: "=1+" stays in the bar, "1" is added at the end,
    // and the second Enter stores "=1+1".
    static const struct {
        const wchar_t* typed;       // into A1, B1, ...
        const wchar_t* completion;  // typed at the end of the bar afterwards
        const wchar_t* stored;
    } cases[] = {
        {L"=1+", L"1", L"=1+1"},
        {L"=SUM(A1:A3", L")", L"=SUM(A1:A3)"},
    };
    for (int i = 0; i < (int)(sizeof cases / sizeof cases[0]); i++) {
        const auto& c = cases[i];
        SCOPED_TRACE(testing::Message() << std::wstring(c.typed));
        // The second formula lands in B1, outside the A1:A3 it sums, so it does not refer to
        // itself.
        GoTo(0, i);
        ExpectDialogs({{L"There is an error in the formula you entered", IDOK}});
        Type(c.typed);
        Key(VK_RETURN);
        EXPECT_EQ(EditMode, 2);
        EXPECT_EQ(BarText(), c.typed);
        // No cell at all, which shows that the refused formula was never stored, not even as text.
        EXPECT_EQ(TextAt(0, i), L"(none)");
        Type(c.completion);
        Key(VK_RETURN);
        EXPECT_EQ(TextAt(0, i), c.stored);
    }
}

// Characters typed while the formula-error box is up go to the box; they do
// not end in the bar's text once it is answered.
TEST_F(CellEntryTest, KeysTypedWhileAnErrorBoxIsUpAreNotEntered)
{
    ExpectDialogs({{L"There is an error in the formula you entered", IDOK}});
    Type(L"=1+");
    HWND bar = MainChildWindows.formulaBar;
    // Posted without pumping in between, so both letters already wait behind the Enter when the
    // box opens, and its message loop is the one that meets them.
    PostMessageW(bar, WM_CHAR, L'\r', 1);
    for (WCHAR c : {L'z', L'z'}) PostMessageW(bar, WM_CHAR, c, 1);
    PumpMessages();
    EXPECT_EQ(EditMode, 2);
    EXPECT_EQ(BarText(), L"=1+");
    Type(L"1");
    EXPECT_EQ(BarText(), L"=1+1") << "the bar takes keys again once the box is gone";
    Key(VK_ESCAPE);
}

TEST_F(CellEntryTest, ArrayEntryFillsTheSelectionAndUndoRestoresTheArrayRanges)
{
    // An old array formula over A1:A2 that the new one replaces.
    CellRange old = {0, 0, 1, 0};
    // An array is a recorded range plus the same formula in each of its cells, so the set-up needs
    // both this call and the loop.
    ASSERT_TRUE(AddArrayFormulaRange(0, &old));
    for (int row = 0; row < 2; row++) {
        WCHAR* text = NULL;
        ASSERT_TRUE(DupString(&text, L"=2"));
        ASSERT_TRUE(SetCellText(0, row, 0, text, 15, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT));
    }
    // The order is first row, first column, last row, last column: {0, 0, 1, 0} above is A1:A2,
    // and this is A1:B2.
    CellRange both = {0, 0, 1, 1};
    SetSelection(Grid(), &both, NULL, SELECT_NO_SCROLL);
    Type(L"=1+1");
    Key(VK_RETURN, KEY_CTRL | KEY_SHIFT);
    for (int row = 0; row < 2; row++) {
        for (int column = 0; column < 2; column++) EXPECT_EQ(TextAt(row, column), L"=1+1");
    }
    // One range, not two: the new array over A1:B2 has taken the place of the old one over A1:A2.
    ASSERT_EQ(Grid()->arrayFormulaCount, 1);
    EXPECT_EQ(Grid()->arrayFormulas[0].range.lastColumn, 1);
    EXPECT_EQ(BarText(), L"{=1+1}") << "an array cell not being edited shows its formula in braces";
    // Editing the whole array as one plain entry is refused: only an array entry replaces it.
    SetSelection(Grid(), &both, NULL, SELECT_NO_SCROLL);
    Key(VK_F2);
    ASSERT_EQ(EditMode, 2);
    EXPECT_EQ(BarText(), L"=1+1");
    ExpectDialogs({{L"배열을 부분적으로 변경할 수 없습니다", IDOK}});
    Key(VK_RETURN);
    EXPECT_EQ(EditMode, 2);
    // The refusal left the edit open, so it is dropped before the undo, which then applies to the
    // array entry.
    Key(VK_ESCAPE);
    CmdUndo(IDM_UNDO);
    ASSERT_EQ(Grid()->arrayFormulaCount, 1) << "undo brings the replaced array back";
    // The last column is 0 again, so the restored range is A1:A2; B1, filled only by the new
    // array, is gone from the store.
    EXPECT_EQ(Grid()->arrayFormulas[0].range.lastColumn, 0);
    EXPECT_EQ(TextAt(0, 0), L"=2");
    EXPECT_EQ(TextAt(0, 1), L"(none)");
}

TEST_F(CellEntryTest, AnArrayEntryOverMergedCellsIsRefused)
{
    // A1:B1 is merged and lies inside the A1:B2 selected below, so the array would cover a merged
    // range.
    CellRange merged = {0, 0, 0, 1};
    ASSERT_TRUE(AddMergedRange(0, &merged));
    CellRange area = {0, 0, 1, 1};
    SetSelection(Grid(), &area, NULL, SELECT_NO_SCROLL);
    ExpectDialogs({{L"병합된 셀에서 배열 수식은 유효하지 않습니다", IDOK}});
    Type(L"=1");
    Key(VK_RETURN, KEY_CTRL | KEY_SHIFT);
    EXPECT_EQ(Grid()->arrayFormulaCount, 0);
    Key(VK_ESCAPE);
}

TEST_F(CellEntryTest, HangulTypedIntoACellIsStoredWhole)
{
    // Characters as a wide loop delivers them, one UTF-16 unit per syllable.
    Type(L"한글 입력");
    Key(VK_RETURN);
    EXPECT_EQ(TextAt(0, 0), L"한글 입력");
    // Keys from the input system: each syllable a packet key that the loop's
    // TranslateMessage turns into its character.
    GoTo(1, 0);
    // SendInput delivers to whichever window has the keyboard focus, not to a chosen handle, so
    // the main window must be in front first.
    SetForegroundWindow(MainChildWindows.main);
    SetFocus(MainChildWindows.main);
    for (const wchar_t* c = L"가나"; *c; c++) {
        // A press and a release. Zeroing leaves the virtual key at 0, as KEYEVENTF_UNICODE
        // requires; the character travels in wScan.
        INPUT keys[2] = {};
        for (INPUT& key : keys) {
            key.type = INPUT_KEYBOARD;
            key.ki.wScan = *c;
            key.ki.dwFlags = KEYEVENTF_UNICODE;
        }
        keys[1].ki.dwFlags |= KEYEVENTF_KEYUP;
        ASSERT_EQ(SendInput(2, keys, sizeof(INPUT)), 2u);
        // Injected keys arrive later through the message queue, so each syllable gets up to two
        // seconds to show in the bar before the next is sent.
        PumpUntil([&] { return BarText().size() == (size_t)(c - L"가나" + 1); }, 2000);
    }
    EXPECT_EQ(BarText(), L"가나");
    Key(VK_RETURN);
    EXPECT_EQ(TextAt(1, 0), L"가나");
}

TEST_F(CellEntryTest, LongTextsAndTextsOutsideTheCodePageSurviveEditing)
{
    // Three thousand characters, with some that code page 949 lacks.
    std::wstring text;
    // Three characters a thousand times over, so a loss at a buffer's edge or in a code-page
    // conversion would show in the comparison.
    for (int i = 0; i < 1000; i++) text += L"가ĀЖ";
    WCHAR* copy = NULL;
    ASSERT_TRUE(DupString(&copy, text.c_str()));
    ASSERT_TRUE(SetCellText(0, 0, 0, copy, 15, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT));
    RefreshFormulaBar();
    EXPECT_EQ(BarText(), text) << "the bar shows the whole text";
    Key(VK_F2);
    Key(VK_RETURN);
    EXPECT_EQ(TextAt(0, 0), text) << "editing and pressing Enter changes nothing";
    GoTo(0, 0);
    Key(VK_F2);
    // Inserts at the caret without a key press. The expected text ends in the new letter, so F2
    // must have put the caret at the end.
    SendMessageW(MainChildWindows.formulaBar, EM_REPLACESEL, TRUE, (LPARAM)L"Ж");
    Key(VK_RETURN);
    EXPECT_EQ(TextAt(0, 0), text + L"Ж") << "a modified text is read whole";
}

TEST_F(CellEntryTest, ASheetChangeWhileEnteringCommitsTheEntryFirst)
{
    ASSERT_TRUE(InsertSheet(1, L"Second", SK_WORKSHEET, SHEET_NO_UNDO));
    ActivateSheet(0);
    Type(L"5");
    ASSERT_EQ(EditMode, 1);
    ActivateSheet(1);
    EXPECT_EQ(EditMode, 0);
    EXPECT_EQ(CurrentWorkbook()->activeSheet, 1);
    // TextAt reads the active sheet, so the first sheet is shown again to prove that the 5 went
    // there and not to the second.
    ActivateSheet(0);
    EXPECT_EQ(TextAt(0, 0), L"5");
}

TEST_F(CellEntryTest, ValidationAlertsTakeBackOrKeepTheEntryByTheAnswer)
{
    // Stored before the rule exists; this is the value that both refused entries must leave in
    // place.
    Type(L"4");
    Key(VK_RETURN);
    ASSERT_GE(AddValidationRule(Grid(), CellRange{0, 0, 0, 0}, {VTYPE_WHOLE_NUMBER, VO_BETWEEN, VES_STOP, L"1", L"10"}), 0);
    static const struct {
        const char* name;
        const wchar_t* typed;
        int answer;
        const wchar_t* kept;    // A1's text afterwards
        int editMode;           // after the answer
        int modified;           // the workbook is marked modified afterwards
    } cases[] = {
        {"Retry hands the text back", L"2.5", IDRETRY, L"4", 2, 0},
        {"Cancel takes the entry back", L"2.5", IDCANCEL, L"4", 0, 0},
        {"a whole number in the bounds passes", L"6", 0, L"6", 0, 1},
    };
    // The order matters: the two refused cases need the 4 still in A1, and only the last one
    // replaces it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GoTo(0, 0);
        // Cleared for each case, so the flag afterwards tells of this entry alone; a refused entry
        // must leave it clear.
        CurrentWorkbook()->modified = 0;
        // An answer of 0 stands for no alert: 6 lies between 1 and 10, while 2.5 is no whole
        // number.
        if (c.answer) ExpectDialogs({{L"입력한 값이 잘못되었습니다", c.answer}});
        Type(c.typed);
        Key(VK_RETURN);
        EXPECT_EQ(TextAt(0, 0), c.kept);
        EXPECT_EQ(EditMode, c.editMode);
        EXPECT_EQ(c.modified, CurrentWorkbook()->modified != 0);
        if (c.answer == IDRETRY) {
            EXPECT_EQ(BarText(), c.typed);
            // Retry leaves the cell in edit mode, which must end before the next case selects A1
            // and types.
            Key(VK_ESCAPE);
        }
    }
}

TEST_F(CellEntryTest, WarningAndInformationAlertsLetTheEntryStand)
{
    ASSERT_GE(AddValidationRule(Grid(), CellRange{0, 0, 0, 0}, {VTYPE_TEXT_LENGTH, VO_LESS_OR_EQUAL, VES_WARNING, L"3"}), 0);
    ASSERT_GE(AddValidationRule(Grid(), CellRange{0, 1, 0, 1}, {VTYPE_LIST, VO_BETWEEN, VES_INFORMATION, L"Yes,No", NULL, 1}), 0);
    // Answers are queued in the order of the entries: Yes for the length warning in A1, then OK
    // for the list notice in B1.
    ExpectDialogs({{L"계속하시겠습니까?", IDYES}, {L"입력한 값이 잘못되었습니다", IDOK}});
    Type(L"1234");
    Key(VK_TAB);
    EXPECT_EQ(TextAt(0, 0), L"1234") << "four characters break the rule; Yes keeps them";
    Type(L"yes");
    Key(VK_TAB);
    EXPECT_EQ(TextAt(0, 1), L"yes") << "the list matches only in case; OK keeps it";
    // Tab had moved on to C1. "No" matches a list item exactly, so it goes in with no further
    // answer queued.
    GoTo(0, 1);
    Type(L"No");
    Key(VK_RETURN);
    EXPECT_EQ(TextAt(0, 1), L"No");
}

}  // namespace
