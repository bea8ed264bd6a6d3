// Ctrl+; and Ctrl+Shift+; type the date and the time into the formula bar
// (from the test clock), and Insert > Comment opens the editor on the active
// cell; the comment then shows while the button is held on its cell.
#include "tests/common/cell_support.h"
#include "tests/window/gui_test_support.h"
#include "objects/controls.h"
#include "resources/resource_ids.h"
#include "workbook/cells.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"

#include <string>

namespace {

// Plays keys, commands and mouse messages into the main window and reads the outcome from the
// formula bar, the cells and the shared state in EditMode, CommentWindow and MainTimers. Posted
// messages take effect only when PumpMessages runs, so that state is read after it. The key tests
// follow an entry from the formula bar to the stored cell or to its refusal; the comment test
// follows one comment from its editor to its display under a held button.
class SmallInsertTest : public GuiTest {
protected:
    HWND Main() { return MainChildWindows.main; }
    GridBody* Grid() { return &ActiveSheet()->grid; }
    int Sheet() { return CurrentWorkbook()->activeSheet; }
    std::wstring BarText()
    {
        WCHAR text[256] = L"";
        // Text beyond 255 characters would be cut off, since the buffer also holds the terminator.
        GetWindowTextW(MainChildWindows.formulaBar, text, 256);
        return text;
    }
    // Measured from the first row and column, so the point is right only while the grid is not
    // scrolled.
    POINT CellCentre(int row, int column)
    {
        return POINT{GridMetrics.cellAreaLeft + GetColumnX(Sheet(), column, 512) - GetColumnX(Sheet(), 0, 0),
                     GridMetrics.cellAreaTop + GetRowY(Sheet(), row, 128) - GetRowY(Sheet(), 0, 0)};
    }
};

TEST_F(SmallInsertTest, DateAndTimeKeysTypeIntoTheFormulaBar)
{
    // Only the date is given; the time cases expect noon, which is 0.5 as a fraction of a day.
    SetTestClock(2026, 12, 28);
    int serial = DateToSerial(2026, 12, 28);
    std::wstring date = DateToText(serial);
    std::wstring time = TimeToText(0.5);
    struct Case {
        const char* name;
        const wchar_t* typed;   // before the key
        int modifiers;
        UINT key;
        std::wstring bar;
        std::wstring stored;    // the cell's value after Enter
    };
    const Case cases[] = {
        {"Ctrl+; on an idle bar", L"", KEY_CTRL, VK_OEM_1, date, std::to_wstring(serial)},
        {"Ctrl+Shift+;", L"", KEY_CTRL | KEY_SHIFT, VK_OEM_1, time, L"0.5"},
        {"Ctrl+. is the time too", L"", KEY_CTRL, VK_OEM_PERIOD, time, L"0.5"},
        {"Ctrl+; after a plus sign", L"=1+", KEY_CTRL, VK_OEM_1, L"=1+" + date, L""},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own row, 1 to 4, so an entry stored by one case cannot be met by the
        // next.
        row++;
        SelectCell(Grid(), CellAddress{(uint16_t)row, 1}, SELECT_MAKE_ACTIVE, SELECT_NO_SCROLL);
        SetFocus(Main());
        Type(c.typed);
        Key(c.key, c.modifiers);
        EXPECT_EQ(BarText(), c.bar);
        EXPECT_NE(EditMode, EDIT_NONE);
        // An empty expected value marks an entry that is not to be stored: the unfinished formula
        // is dropped with Escape, which also ends the edit before the next case.
        if (c.stored.empty()) {
            Key(VK_ESCAPE);
            continue;
        }
        EXPECT_EQ(CellAt(Sheet(), row, 1), (Cell*)NULL) << "nothing is stored before Enter";
        Key(VK_RETURN);
        std::wstring value = DescribeCellValue(Sheet(), row, 1);
        // The value is searched for inside the description, so other text around it does no harm.
        EXPECT_NE(value.find(c.stored), std::wstring::npos) << std::string(value.begin(), value.end());
    }
}

TEST_F(SmallInsertTest, DateKeyOnAProtectedLockedCellIsRefused)
{
    // The flag is set directly on the grid, and the cell's own format is left alone, so the
    // refusal relies on cells being locked by default.
    Grid()->viewFlags |= SVF_PROTECTED;
    ExpectDialogs({{L"", IDOK}});
    SetFocus(Main());
    Key(VK_OEM_1, KEY_CTRL);
    EXPECT_EQ(EditMode, EDIT_NONE);
    EXPECT_EQ(AnsweredDialogs().size(), 1u);
    Grid()->viewFlags &= ~SVF_PROTECTED;
}

TEST_F(SmallInsertTest, InsertCommentEditsThenShowsWhileTheButtonIsHeld)
{
    // The block is C3:E5 with D4 active inside it, so the checks for row 3 show that the command
    // shrinks the selection to the active cell.
    CellRange block = {2, 2, 4, 4};
    CellAddress active = {3, 3};
    SetSelection(Grid(), &block, &active, SELECT_NO_SCROLL);
    SendMessageW(Main(), WM_COMMAND, IDM_INSERT_COMMENT, 0);
    PumpMessages();
    EXPECT_EQ(Grid()->selection.firstRow, 3);
    EXPECT_EQ(Grid()->selection.lastRow, 3);
    ASSERT_NE(CommentWindow.child, (HWND)NULL);
    SetFocus(CommentWindow.child);
    Type(L"memo");
    // Taking the focus from the editor ends the edit; only then is the comment looked up at its
    // cell.
    SetFocus(Main());
    PumpMessages();
    ASSERT_GE(FindCommentObject(3, 3), 0);

    SelectCell(Grid(), CellAddress{0, 0}, SELECT_MAKE_ACTIVE, SELECT_NO_SCROLL);
    POINT at = CellCentre(3, 3);
    PostMessageW(Main(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PumpMessages();
    EXPECT_TRUE(MainTimers.commentTimerOn);
    // The timer message is posted by hand, so the test need not wait for the real delay.
    PostMessageW(Main(), WM_TIMER, COMMENT_TIMER, 0);
    PumpMessages();
    EXPECT_NE(CommentWindow.showing, (HWND)NULL);
    PostMessageW(Main(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    PumpMessages();
    EXPECT_EQ(CommentWindow.showing, (HWND)NULL);

    // Moving off the cell before the timer fires cancels it.
    PostMessageW(Main(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PumpMessages();
    POINT away = CellCentre(6, 6);
    PostMessageW(Main(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(away.x, away.y));
    PumpMessages();
    EXPECT_FALSE(MainTimers.commentTimerOn);
    // Ends the press begun above, so the window does not stay in a mouse drag.
    PostMessageW(Main(), WM_LBUTTONUP, 0, MAKELPARAM(away.x, away.y));
    PumpMessages();
}

} // namespace
