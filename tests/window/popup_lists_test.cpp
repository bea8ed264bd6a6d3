// The lists that drop down from cell arrows and controls, through the real
// window and loop: a press on a validation arrow opens its list below or
// above the cell and a choice enters it; a filter arrow's list filters its
// column and Show All brings every row back; a drop-down control's list sets
// its linked cell. The placement rule itself is a table of screens.
#include "tests/common/cell_support.h"
#include "tests/window/gui_test_support.h"
#include "commands/commands.h"
#include "objects/controls.h"
#include "resources/resource_ids.h"
#include "window/popup_lists.h"
#include "workbook/cells.h"
#include "workbook/drawing_objects.h"
#include "workbook/workbooks.h"

#include <string>
#include <vector>

namespace {

class PopupListTest : public GuiTest {
protected:
    // The main window receives the posted input and is also the base for converting points to
    // screen coordinates.
    HWND Main() { return MainChildWindows.main; }
    GridBody* Grid() { return &ActiveSheet()->grid; }
    // Gives the index of the active sheet, as the cell and object functions take it. Within the
    // fixture this name hides the type Sheet.
    int Sheet() { return CurrentWorkbook()->activeSheet; }
    // Client point of a sheet pixel (the sheet is not scrolled in these tests).
    POINT Client(int x, int y) { return POINT{GridMetrics.cellAreaLeft + x, GridMetrics.cellAreaTop + y}; }
    void Post(UINT message, POINT at, WPARAM keys)
    {
        // The message is posted and not sent, so it passes through the queue and the real loop.
        // Pumping at once lets the program finish with it before the test goes on.
        PostMessageW(Main(), message, keys, MAKELPARAM(at.x, at.y));
        PumpMessages();
    }
    void Press(POINT at)
    {
        POINT screen = at;
        ClientToScreen(Main(), &screen);
        // The real cursor is moved as well, so code that asks for the cursor's position gets the
        // same point as the one in the message.
        SetCursorPos(screen.x, screen.y);
        PumpMessages();
        Post(WM_LBUTTONDOWN, at, MK_LBUTTON);
        Post(WM_LBUTTONUP, at, 0);
    }
    // A press on the button in the bottom-right corner of the arrow object.
    void PressArrow(int index)
    {
        // The rectangle is in sheet pixels, so Client adds the space taken by the headings. Five
        // pixels in from the corner is inside the button.
        const RECT& r = Grid()->objects[index].rect;
        Press(Client(r.right - 5, r.bottom - 5));
    }
    void GoTo(int row, int column)
    {
        // Not scrolling keeps the sheet's origin in place, which Client relies on.
        SelectCell(Grid(), CellAddress{(uint16_t)row, (uint8_t)column}, SELECT_MAKE_ACTIVE, SELECT_NO_SCROLL);
        PumpMessages();
    }
    static std::vector<std::wstring> Entries(HWND list)
    {
        std::vector<std::wstring> items;
        int count = (int)SendMessageW(list, LB_GETCOUNT, 0, 0);
        for (int i = 0; i < count; i++) {
            WCHAR text[256] = L"";
            // The buffer takes 255 characters and the terminator. A longer entry is not read and
            // appears as an empty text, so the positions of the others stay right.
            if (SendMessageW(list, LB_GETTEXTLEN, (WPARAM)i, 0) < 256) SendMessageW(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
            items.push_back(text);
        }
        return items;
    }
    // The open list window's own list box.
    static HWND OpenList() { return ComboList.window ? GetWindow(ComboList.window, GW_CHILD) : NULL; }
    // Chooses the entry as a click on it does.
    static void Choose(int item)
    {
        HWND list = OpenList();
        ASSERT_NE(list, (HWND)NULL);
        SendMessageW(list, LB_SETCURSEL, (WPARAM)item, 0);
        // LB_SETCURSEL does not notify the parent, so the message that a mouse click would cause
        // is sent by hand. The popup may be gone afterwards, and the list handle is not used
        // again.
        SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE), (LPARAM)list);
        PumpMessages();
    }
    std::wstring ShownRows(int first, int last) { return ShownRowsOf(Grid(), first, last); }
    static void Enter(int row, int column, const wchar_t* text)
    {
        ASSERT_EQ(1, EnterCellText(CurrentWorkbook()->activeSheet, row, column, text));
    }
};

TEST_F(PopupListTest, ValidationArrowOpensItsListAndAChoiceIsEntered)
{
    struct Case {
        const char* name;
        const wchar_t* formula;
        int literal;
        std::vector<std::wstring> entries;
        int choose;
        const wchar_t* entered;
    };
    // A gap inside the source stays as an empty entry and keeps its place, so p is entry 3. The
    // cells A6 to A9 do not exist and add nothing, so both ranges give the same five entries.
    static const Case cases[] = {
        {"literal, blanks after the separator dropped", L"Yes, No", 1, {L"Yes", L"No"}, 1, L"No"},
        {"a source with a gap", L"=$A$1:$A$5", 0, {L"k", L"m", L"", L"p", L"q"}, 3, L"p"},
        {"a source whose last cells are missing", L"=$A$1:$A$9", 0, {L"k", L"m", L"", L"p", L"q"}, 0, L"k"},
    };
    Enter(0, 0, L"k");
    Enter(1, 0, L"m");
    // Row 2 is skipped so that A3 stays empty and makes the gap in the source.
    Enter(3, 0, L"p");
    Enter(4, 0, L"q");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ValidationSetup rule;
        rule.type = VTYPE_LIST;
        rule.formula1 = c.formula;
        rule.literalList = c.literal;
        // The old rule is removed first, so that C2 has one rule and the new one gets index 0.
        FreeValidationRules(Grid());
        ASSERT_EQ(AddValidationRule(Grid(), CellRange{1, 2, 1, 2}, rule), 0);    // C2
        // Selecting the cell is what brings up its arrow, so the rule has to be in place before
        // this.
        GoTo(1, 2);
        ASSERT_GE(Grid()->listArrowObject, 0);
        PressArrow(Grid()->listArrowObject);
        ASSERT_NE(OpenList(), (HWND)NULL);
        EXPECT_EQ(c.entries, Entries(OpenList()));
        RECT list, cell;
        GetWindowRect(ComboList.window, &list);
        CellRange c2 = {1, 2, 1, 2};
        GetRangePixelRect(Sheet(), &c2, &cell);
        POINT below = Client(cell.left, cell.bottom);
        ClientToScreen(Main(), &below);
        EXPECT_EQ(list.top, below.y - 1) << "below the button, overlapping it by a pixel";
        // The arrow is drawn pressed as long as its list is open, and closing the list must
        // release it.
        EXPECT_EQ(1, Grid()->objects[Grid()->listArrowObject].pressedPart);
        Choose(c.choose);
        EXPECT_EQ(ComboList.window, (HWND)NULL);
        EXPECT_EQ(c.entered, EnteredTextAt(1, 2));
        EXPECT_EQ(0, Grid()->objects[Grid()->listArrowObject].pressedPart);
    }
    // Opened again, the list selects what the cell holds.
    PressArrow(Grid()->listArrowObject);
    // The last case entered k, which is entry 0. The final choice is entry 4, because the empty
    // gap counts as entry 2.
    ASSERT_NE(OpenList(), (HWND)NULL);
    EXPECT_EQ(0, (int)SendMessageW(OpenList(), LB_GETCURSEL, 0, 0));
    Choose(4);
    EXPECT_EQ(L"q", EnteredTextAt(1, 2));
}

TEST_F(PopupListTest, FilterArrowListFiltersItsColumnAndShowAllBringsRowsBack)
{
    // The NULL leaves a cell with no entry at all, which the blanks choice needs. Apple and apple
    // differ in case alone and have to share one entry of the list.
    static const wchar_t* const rows[][2] = {
        {L"name", L"kind"}, {L"a", L"pear"}, {L"b", L"apple"}, {L"c", NULL}, {L"d", L"pear"}, {L"e", L"Apple"},
    };
    for (int r = 0; r < 6; r++) {
        for (int c = 0; c < 2; c++) {
            if (rows[r][c]) Enter(r, c, rows[r][c]);
        }
    }
    GoTo(0, 0);
    SendMessageW(Main(), WM_COMMAND, IDM_AUTOFILTER, 0);
    PumpMessages();
    ASSERT_EQ(1, Grid()->filterFlags);
    // The filter adds one arrow object per column. With no other objects on the sheet, the
    // object's index is also the column's.
    ASSERT_EQ(2, Grid()->objectCount);
    PressArrow(1);
    ASSERT_NE(OpenList(), (HWND)NULL);
    EXPECT_EQ((std::vector<std::wstring>{L"(모두)", L"(선택적...)", L"(사용자 정의...)", L"apple", L"pear",
                                         L"(필드 값 없음)", L"(필드 값 있음)"}),
              Entries(OpenList()));
    EXPECT_EQ(0, (int)SendMessageW(OpenList(), LB_GETCURSEL, 0, 0));
    Choose(4);
    EXPECT_EQ(ComboList.window, (HWND)NULL);
    // The row numbers count from 1 and include the heading. The pears are in rows 2 and 5, and the
    // heading in row 1 stays in view.
    EXPECT_EQ(L"1 2 5", ShownRows(1, 6));
    EXPECT_EQ(std::wstring(L"pear"), Grid()->filterCriteria[1].conditions[0].text);

    // Opened again, the list shows the choice; blanks only.
    PressArrow(1);
    ASSERT_NE(OpenList(), (HWND)NULL);
    EXPECT_EQ(4, (int)SendMessageW(OpenList(), LB_GETCURSEL, 0, 0));
    // Entry 5 selects the rows with no value. That is row 4, and the earlier choice of pear is
    // replaced, not combined with it.
    Choose(5);
    EXPECT_EQ(L"1 4", ShownRows(1, 6));

    // The first column's list serves the first column.
    PressArrow(0);
    ASSERT_NE(OpenList(), (HWND)NULL);
    EXPECT_EQ(L"(모두)", Entries(OpenList())[0]);
    Choose(0);
    // Choosing all in the first column lifts no condition of the second, so the same rows stay in
    // view.
    EXPECT_EQ(L"1 4", ShownRows(1, 6));

    // Esc closes an open list and changes nothing.
    PressArrow(1);
    ASSERT_NE(OpenList(), (HWND)NULL);
    // The key goes to the main window and not to the list, and it still has to close the list.
    PostMessageW(Main(), WM_KEYDOWN, VK_ESCAPE, 0);
    PumpMessages();
    EXPECT_EQ(ComboList.window, (HWND)NULL);
    EXPECT_EQ(0, Grid()->objects[1].pressedPart);
    EXPECT_EQ(L"1 4", ShownRows(1, 6));

    SendMessageW(Main(), WM_COMMAND, IDM_SHOW_ALL, 0);
    PumpMessages();
    EXPECT_EQ(L"1 2 3 4 5 6", ShownRows(1, 6));
    EXPECT_EQ(FCT_NONE, Grid()->filterCriteria[1].conditions[0].type);
    // The same command that set up the filter takes it away, together with its arrow objects.
    SendMessageW(Main(), WM_COMMAND, IDM_AUTOFILTER, 0);
    PumpMessages();
    EXPECT_EQ(0, Grid()->filterFlags);
    EXPECT_EQ(0, Grid()->objectCount);
}

TEST_F(PopupListTest, DropDownControlListSetsItsLinkedCell)
{
    Enter(0, 0, L"red");
    Enter(1, 0, L"green");
    Enter(2, 0, L"blue");
    int index = AppendAnchoredObject(Sheet(), OT_DROP_DOWN, 2, ObjectAnchor{2, 0, 1, 0}, ObjectAnchor{4, 0, 2, 0});
    ASSERT_GE(index, 0);
    DrawingObject& control = Grid()->objects[index];
    // The object gets its own copies of the two texts, not pointers to the literals.
    ASSERT_EQ(1, DupString(&control.inputRange, L"$A$1:$A$3"));
    ASSERT_EQ(1, DupString(&control.linkedCell, L"$E$1"));
    control.dropLines = 8;
    UpdateWindow(Main());
    const RECT& r = Grid()->objects[index].rect;
    Press(Client(r.right - 4, (r.top + r.bottom) / 2));
    ASSERT_NE(OpenList(), (HWND)NULL);
    EXPECT_EQ((std::vector<std::wstring>{L"red", L"green", L"blue"}), Entries(OpenList()));
    Choose(2);
    EXPECT_EQ(ComboList.window, (HWND)NULL);
    // Controls count their items from 1, so the third entry, index 2 in the list box, is 3. The
    // linked cell E1 receives that number and not the text blue.
    EXPECT_EQ(3, Grid()->objects[index].selectedItem);
    EXPECT_EQ(L"3", DescribeCellValue(Sheet(), 0, 4));
}

TEST_F(PopupListTest, ListsOpenBelowOrAboveInWholeItems)
{
    struct Case {
        const char* name;
        ListKind kind;
        RECT button;
        // The wanted height includes 2 pixels of border: 82 is eight items of 10 pixels plus 2.
        int wanted, width;
        RECT expected;
    };
    static const RECT screen = {0, 0, 1000, 600};
    static const Case cases[] = {
        // 10-pixel items: height(n) = 10 x ((n - 2) / 10) + 2.
        {"validation below, one pixel up", LIST_FOR_VALIDATION, {300, 100, 316, 116}, 82, 100, {215, 115, 315, 197}},
        {"filter below, flush", LIST_FOR_FILTER, {300, 100, 316, 116}, 82, 100, {216, 116, 316, 198}},
        {"near the bottom: above", LIST_FOR_FILTER, {300, 560, 316, 576}, 82, 100, {216, 478, 316, 560}},
        {"validation near the bottom: above", LIST_FOR_VALIDATION, {300, 560, 316, 576}, 82, 100,
         {215, 478, 315, 560}},
        {"too long for either side: cut to whole items below", LIST_FOR_FILTER, {300, 250, 316, 266}, 502, 100,
         {216, 266, 316, 598}},
        {"too long, more room above: cut above", LIST_FOR_FILTER, {300, 400, 316, 416}, 502, 100,
         {216, 8, 316, 400}},
        {"not left of the screen", LIST_FOR_FILTER, {10, 100, 26, 116}, 42, 100, {0, 116, 100, 158}},
    };
    // The filter list has its right side on the button's: 316 - 100 = 216. The validation list is
    // shifted one pixel left and, when below, one up. Near the bottom the list ends at the
    // button's top: 560 - 82 = 478. A left side of 26 - 100 = -74 is moved to 0 and the width is
    // kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListPlacementRequest request = {c.kind, c.button, 10, c.wanted, c.width};
        RECT placed;
        // A list that fits on neither side is cut to whole items on the roomier one. Below a
        // button ending at 266 there are 334 pixels, so 33 items and the border take 332 and end
        // at 598. Above a button starting at 400, 39 items take 392 and start at 8.
        PlaceCellArrowList(&request, &screen, &placed);
        EXPECT_EQ(c.expected.left, placed.left);
        EXPECT_EQ(c.expected.top, placed.top);
        EXPECT_EQ(c.expected.right, placed.right);
        EXPECT_EQ(c.expected.bottom, placed.bottom);
    }
}

}  // namespace
