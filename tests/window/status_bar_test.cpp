// The status bar of the real main window: the address part, the AutoCalc
// result over the selection for every function (hidden rows left out except
// by the count of filled cells), the END part and the layout of the parts.
#include "tests/window/gui_test_support.h"
#include "workbook/cells.h"
#include "workbook/memory.h"

#include <commctrl.h>
#include <string>

namespace {

// Checks the text and the edges of the three status bar parts: the address in part 0, the AutoCalc
// result in part 1 and END in part 2. The tests change cells, the selection, the keyboard state or
// the window size, and then ask the status bar control itself what it shows. No test calls for a
// repaint of the bar, so a right answer also proves that the change reached it.
class StatusBarTest : public GuiTest {
protected:
    void TearDown() override
    {
        // These settings are globals that outlast a test, so they go back to zero before the next
        // one starts.
        BarSettings.autoCalcFunction = 0;
        KeyboardState.endMode = 0;
        GuiTest::TearDown();
    }
    GridBody* Grid() { return &ActiveSheet()->grid; }
    void Put(int row, const wchar_t* text)
    {
        WCHAR* copy = NULL;
        // A failed ASSERT leaves only this helper: the test is marked as failed but carries on.
        ASSERT_TRUE(DupString(&copy, text));
        ASSERT_TRUE(SetCellText(0, row, 0, copy, 15, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT));
    }
    std::wstring Part(int part)
    {
        WCHAR text[256] = L"";
        // SB_GETTEXTW is given no buffer size, so a part's text has to stay under 256 characters.
        SendMessageW(FrameChildWindows.statusBar, SB_GETTEXTW, (WPARAM)part, (LPARAM)text);
        return text;
    }
};

TEST_F(StatusBarTest, AutoCalcShowsEachFunctionOverTheSelection)
{
    Put(0, L"2");
    Put(1, L"4");
    Put(2, L"x");
    Put(3, L"10");
    // Row 3 holds the 10. With it hidden, the sum over all four rows stays 2 + 4 = 6 instead of
    // 16, while the count of filled cells still reaches 4.
    ASSERT_TRUE(PutRowInfo(&Grid()->rows, 3, ROW_HIDDEN, 255));
    static const struct {
        const char* name;
        int function;
        CellRange selection;
        const wchar_t* shown;
    } cases[] = {
        {"sum", 6, {0, 0, 1, 0}, L"합계=6"},
        {"average", 1, {0, 0, 1, 0}, L"평균=3"},
        {"count of filled cells with a text", 2, {0, 0, 2, 0}, L"개수=3"},
        {"count of numbers: only one", 3, {1, 0, 2, 0}, L""},
        {"count of numbers", 3, {0, 0, 2, 0}, L"수치 개수=2"},
        {"maximum", 4, {0, 0, 2, 0}, L"최대값=4"},
        {"minimum", 5, {0, 0, 2, 0}, L"최소값=2"},
        {"a single number shows nothing", 6, {0, 0, 0, 0}, L""},
        {"a hidden row drops out of the sum", 6, {0, 0, 3, 0}, L"합계=6"},
        {"but not out of the count", 2, {0, 0, 3, 0}, L"개수=4"},
        {"none", 0, {0, 0, 3, 0}, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the selection changes, because that change is what brings the new result into
        // the bar.
        BarSettings.autoCalcFunction = c.function;
        SetSelection(Grid(), &c.selection, NULL, SELECT_NO_SCROLL);
        EXPECT_EQ(Part(1), c.shown);
    }
}

TEST_F(StatusBarTest, AddressAndEndPartsFollowTheActiveCellAndEndMode)
{
    // The last cell of the sheet: row 65535 counted from zero shows as 65536, and column 255 as
    // IV.
    SelectCell(Grid(), CellAddress{65535, 255}, SELECT_MAKE_ACTIVE, SELECT_SCROLL);
    EXPECT_EQ(Part(0), L"IV65536") << "seven characters in full";
    SetFocus(MainChildWindows.main);
    Key(VK_END);
    EXPECT_EQ(Part(2), L"END");
    Key(VK_END);
    EXPECT_EQ(Part(2), L"");
    ASSERT_TRUE(InsertSheet(1, L"Chart1", SK_CHART, SHEET_NO_UNDO));
    EXPECT_EQ(Part(0), L"") << "a chart sheet has no address";
    EXPECT_EQ(Part(1), L"");
}

TEST_F(StatusBarTest, PartsKeepTheAddressWidthAndEndBesideTheSizeGrip)
{
    // The cast makes both elements int, as a braced list in a range for needs a single type.
    for (int width : {(int)GUI_WINDOW_WIDTH, GUI_WINDOW_WIDTH + 200}) {
        SCOPED_TRACE(width);
        MoveWindow(MainChildWindows.main, 0, 0, width, GUI_WINDOW_HEIGHT, TRUE);
        PumpMessages();
        RECT client;
        GetClientRect(MainChildWindows.main, &client);
        // No font is selected into this DC, so both widths are measured in its default font, and
        // the edges match only if the layout measures likewise.
        HDC dc = GetDC(FrameChildWindows.statusBar);
        SIZE zero, end;
        GetTextExtentPoint32W(dc, L"0", 1, &zero);
        GetTextExtentPoint32W(dc, L"END", 3, &end);
        ReleaseDC(FrameChildWindows.statusBar, dc);
        int edges[3] = {};
        ASSERT_EQ(SendMessageW(FrameChildWindows.statusBar, SB_GETPARTS, 3, (LPARAM)edges), 3);
        // With a client area 800 wide, a scroll bar 17 wide and END measuring 30, the last two
        // edges are 783 - 30 = 753 and 800 - 17 = 783.
        int grip = client.right - GetSystemMetrics(SM_CXVSCROLL);
        EXPECT_EQ(edges[0], 7 * zero.cx);
        EXPECT_EQ(edges[1], grip - end.cx);
        EXPECT_EQ(edges[2], grip);
    }
}

}  // namespace
