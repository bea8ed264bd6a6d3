// Every key binding of the grid through the real loop: where the active cell
// and the selection go, End mode and its indicator, paging, sheet and
// workbook switching, recalculation, the start of an entry, object cycling.
#include "tests/window/gui_test_support.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"
#include "resources/resource_ids.h"

#include <commctrl.h>
#include <functional>
#include <string>

namespace {

// Keys go through the real message loop, and the tests then read the state they change: the active
// sheet's grid, KeyboardState, EditMode and the status bar. Put fills cells directly in the model,
// so a test can prepare a sheet without using the keys it is about to check. Grid looks up the
// active sheet on each call, so it follows a sheet or workbook switch.
class KeyboardInputTest : public GuiTest {
protected:
    GridBody* Grid() { return &ActiveSheet()->grid; }
    void Put(int row, int column, const wchar_t* text)
    {
        WCHAR* copy = NULL;
        ASSERT_TRUE(DupString(&copy, text));
        // SetCellText is handed the duplicate, not the caller's literal. The 15 is the index of
        // the cell's format record, the same one the percent test starts from.
        ASSERT_TRUE(SetCellText(CurrentWorkbook()->activeSheet, row, column, copy, 15, CELL_MARK_DEPENDENTS,
                                CELL_NO_AUTOFIT));
    }
    // End mode is shown in part 2 of the status bar, as END or as no text.
    std::wstring EndPart()
    {
        WCHAR text[64] = L"";
        SendMessageW(FrameChildWindows.statusBar, SB_GETTEXTW, 2, (LPARAM)text);
        return text;
    }
};

// One key from a known start: the active cell B2 of a sheet whose cells
// B2:B4 and D2 are filled, End mode as given.
struct KeyCase {
    const char* name;
    UINT key;
    int modifiers;
    int endMode;            // End mode before the key
    int row, column;        // the active cell afterwards
    // The selection is stored with its first corner above and left of its last, whichever way it
    // was extended: Shift+Home from B2 gives {1, 0, 1, 1} while the active cell stays B2.
    CellRange selection;    // afterwards
    int endModeAfter;
};

TEST_F(KeyboardInputTest, GridKeysMoveExtendJumpAndToggleEndMode)
{
    // The filled cells explain the targets. Down from B2 stops at B4, the end of the block, and
    // Right passes the blank C2 to reach D2. The last used cell is D4, {3, 3}: the lowest used
    // row, from B4, crossed with the rightmost used column, from D2. D4 itself is blank.
    static const KeyCase cases[] = {
        // name                          key        modifiers             end  row col  selection     end after
        {"Down steps",                   VK_DOWN,   KEY_PLAIN,            0,   2, 1,   {2, 1, 2, 1}, 0},
        {"Up steps",                     VK_UP,     KEY_PLAIN,            0,   0, 1,   {0, 1, 0, 1}, 0},
        {"Left steps",                   VK_LEFT,   KEY_PLAIN,            0,   1, 0,   {1, 0, 1, 0}, 0},
        {"Right steps",                  VK_RIGHT,  KEY_PLAIN,            0,   1, 2,   {1, 2, 1, 2}, 0},
        {"Shift+Down extends",           VK_DOWN,   KEY_SHIFT,            0,   1, 1,   {1, 1, 2, 1}, 0},
        {"Ctrl+Down jumps to the block's end", VK_DOWN, KEY_CTRL,         0,   3, 1,   {3, 1, 3, 1}, 0},
        {"Ctrl+Down keeps End mode",     VK_DOWN,   KEY_CTRL,             1,   3, 1,   {3, 1, 3, 1}, 1},
        {"End, Down jumps and ends",     VK_DOWN,   KEY_PLAIN,            1,   3, 1,   {3, 1, 3, 1}, 0},
        {"End, Right jumps to D2",       VK_RIGHT,  KEY_PLAIN,            1,   1, 3,   {1, 3, 1, 3}, 0},
        {"Ctrl+Shift+Down extends",      VK_DOWN,   KEY_CTRL | KEY_SHIFT, 0,   1, 1,   {1, 1, 3, 1}, 0},
        {"End turns End mode on",        VK_END,    KEY_PLAIN,            0,   1, 1,   {1, 1, 1, 1}, 1},
        {"End again turns it off",       VK_END,    KEY_PLAIN,            1,   1, 1,   {1, 1, 1, 1}, 0},
        {"Ctrl+End to the last used",    VK_END,    KEY_CTRL,             0,   3, 3,   {3, 3, 3, 3}, 0},
        {"Ctrl+Shift+End extends",       VK_END,    KEY_CTRL | KEY_SHIFT, 0,   1, 1,   {1, 1, 3, 3}, 0},
        {"Home to column A",             VK_HOME,   KEY_PLAIN,            0,   1, 0,   {1, 0, 1, 0}, 0},
        {"Ctrl+Home to A1",              VK_HOME,   KEY_CTRL,             0,   0, 0,   {0, 0, 0, 0}, 0},
        {"Shift+Home extends left",      VK_HOME,   KEY_SHIFT,            0,   1, 1,   {1, 0, 1, 1}, 0},
        {"Ctrl+Shift+Home extends to A1", VK_HOME,  KEY_CTRL | KEY_SHIFT, 0,   1, 1,   {0, 0, 1, 1}, 0},
        {"End, Home to the last used",   VK_HOME,   KEY_PLAIN,            1,   3, 3,   {3, 3, 3, 3}, 0},
        {"Enter moves down",             VK_RETURN, KEY_PLAIN,            0,   2, 1,   {2, 1, 2, 1}, 0},
        {"Shift+Enter moves up",         VK_RETURN, KEY_SHIFT,            0,   0, 1,   {0, 1, 0, 1}, 0},
        {"End, Enter to the last column", VK_RETURN, KEY_PLAIN,           1,   1, 3,   {1, 3, 1, 3}, 0},
        {"End, Shift+Enter spans to it", VK_RETURN, KEY_SHIFT,            1,   1, 1,   {1, 1, 1, 3}, 0},
        {"Tab moves right",              VK_TAB,    KEY_PLAIN,            0,   1, 2,   {1, 2, 1, 2}, 0},
        {"Shift+Tab moves left",         VK_TAB,    KEY_SHIFT,            0,   1, 0,   {1, 0, 1, 0}, 0},
        {"Tab ends End mode",            VK_TAB,    KEY_PLAIN,            1,   1, 2,   {1, 2, 1, 2}, 0},
        {"F9 ends End mode",             VK_F9,     KEY_PLAIN,            1,   1, 1,   {1, 1, 1, 1}, 0},
        {"Shift keeps End mode",         VK_SHIFT,  KEY_PLAIN,            1,   1, 1,   {1, 1, 1, 1}, 1},
        {"Ctrl+letter without a macro",  'Q',       KEY_CTRL,             0,   1, 1,   {1, 1, 1, 1}, 0},
        {"Esc does nothing",             VK_ESCAPE, KEY_PLAIN,            0,   1, 1,   {1, 1, 1, 1}, 0},
    };
    // All rows share one sheet, so cells, selection, focus and End mode are set again before each
    // key.
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const wchar_t* cell : {L"B2", L"B3", L"B4", L"D2"}) {
            // The name is decoded by character: D2 gives row '2' - '1' = 1 and column 'D' - 'A' =
            // 3. This works only for one letter and one digit.
            Put(cell[1] - L'1', cell[0] - L'A', L"1");
        }
        SelectCell(Grid(), CellAddress{1, 1}, SELECT_MAKE_ACTIVE, SELECT_SCROLL);
        SetFocus(MainChildWindows.main);
        KeyboardState.endMode = c.endMode;
        // End mode was written straight into the state, so the status bar has to be brought into
        // line by hand.
        UpdateEndIndicator();
        Key(c.key, c.modifiers);
        EXPECT_EQ(Grid()->activeCell.row, c.row);
        EXPECT_EQ(Grid()->activeCell.column, c.column);
        const CellRange& s = Grid()->selection;
        // The failure message prints the actual range; the casts make its columns appear as
        // numbers whatever integer type holds them.
        EXPECT_TRUE(s.firstRow == c.selection.firstRow && s.firstColumn == c.selection.firstColumn &&
                    s.lastRow == c.selection.lastRow && s.lastColumn == c.selection.lastColumn)
            << Grid()->selection.firstRow << "," << (int)Grid()->selection.firstColumn << ":"
            << Grid()->selection.lastRow << "," << (int)Grid()->selection.lastColumn;
        EXPECT_EQ(KeyboardState.endMode, c.endModeAfter);
        EXPECT_EQ(EndPart(), c.endModeAfter ? L"END" : L"");
        EXPECT_EQ(EditMode, 0);
    }
    // KeyboardState is global, so End mode is switched off again when the table is done.
    KeyboardState.endMode = 0;
}

TEST_F(KeyboardInputTest, PagingSheetAndWorkbookKeys)
{
    ASSERT_TRUE(InsertSheet(1, L"Second", SK_WORKSHEET, SHEET_NO_UNDO));
    ActivateSheet(0);
    Key(VK_NEXT);
    // The length of a page depends on the window's size, so the row reached is recorded and the
    // later checks are relative to it. If Page Down reached row 20, Page Up would scroll back to
    // row 0 and put the active cell on row 19.
    int paged = Grid()->activeCell.row;
    EXPECT_GT(paged, 5) << "Page Down moves the active cell a page down";
    EXPECT_EQ(Grid()->scrollOrigin.row, paged);
    Key(VK_PRIOR);
    EXPECT_EQ(Grid()->scrollOrigin.row, 0);
    EXPECT_EQ(Grid()->activeCell.row, paged - 1) << "Page Up: the row above the old top row";
    Key(VK_NEXT, KEY_CTRL);
    EXPECT_EQ(CurrentWorkbook()->activeSheet, 1) << "Ctrl+Page Down: the next sheet";
    Key(VK_PRIOR, KEY_CTRL);
    EXPECT_EQ(CurrentWorkbook()->activeSheet, 0) << "Ctrl+Page Up: the previous sheet";
    // The new workbook becomes current at index 1. With two workbooks open, Ctrl+Tab wraps from 1
    // to 0, and Ctrl+Shift+Tab wraps from 0 back to 1.
    ASSERT_TRUE(CreateWorkbook(NULL));
    ASSERT_EQ(OpenWorkbooks.current, 1);
    SetFocus(MainChildWindows.main);
    Key(VK_TAB, KEY_CTRL);
    EXPECT_EQ(OpenWorkbooks.current, 0) << "Ctrl+Tab: the next workbook, cyclically";
    Key(VK_TAB, KEY_CTRL | KEY_SHIFT);
    EXPECT_EQ(OpenWorkbooks.current, 1) << "Ctrl+Shift+Tab: the previous one";
}

TEST_F(KeyboardInputTest, F9ComputesEveryWorksheetCellAgain)
{
    Put(0, 0, L"=1+1");
    Cell* cell = (Cell*)Grid()->cells.items[0];
    // The cell must not be waiting for calculation already; otherwise the test could not show that
    // F9 computes up-to-date cells too.
    ASSERT_NE(cell->state, CS_DIRTY);
    cell->value.number = 99;    // a stale value that only a recalculation replaces
    Key(VK_F9);
    CellValue value = {};
    GetCellValue(0, cell, &value);
    EXPECT_EQ(value.type, VAL_NUMBER);
    // The 99 planted above has given way to 1+1, worked out anew from the formula.
    EXPECT_EQ(value.number, 2);
}

TEST_F(KeyboardInputTest, DeleteClearsTheSelectionsTextsUndoably)
{
    Put(0, 0, L"5");
    Put(1, 0, L"x");
    // B1 depends on A1 and lies outside the selection: it shows 10 now, 0 once A1 is cleared, and
    // 10 again after the undo.
    Put(0, 1, L"=A1*2");
    CellRange column = {0, 0, 1, 0};
    SetSelection(Grid(), &column, NULL, SELECT_NO_SCROLL);
    KeyboardState.endMode = 1;
    Key(VK_DELETE);
    EXPECT_EQ(KeyboardState.endMode, 0) << "Delete ends End mode";
    for (int row = 0; row < 2; row++) {
        int index;
        ASSERT_TRUE(FindCell(&Grid()->cells, row, 0, &index)) << "the record stays";
        // Delete removes the text but not the cell's record, so the record is found with a NULL
        // input text.
        EXPECT_EQ(((Cell*)Grid()->cells.items[index])->inputText, (WCHAR*)NULL);
    }
    SheetRange b1 = {0, {0, 1, 0, 1}};
    CellValue value = {};
    GetCellValueAt(&b1, &value);
    EXPECT_EQ(value.number, 0) << "the dependent follows the cleared cell";
    WCHAR label[64];
    EXPECT_EQ(std::wstring(FormatUndoMenuLabel(label, 64)), L"취소 지우기\tCtrl+Z");
    CmdUndo(IDM_UNDO);
    GetCellValueAt(&b1, &value);
    EXPECT_EQ(value.number, 10);
    Grid()->viewFlags |= SVF_PROTECTED;
    // The refusal opens a modal dialog while the key is being handled, so its answer must be
    // queued before the key is sent.
    ExpectDialogs({{L"Cell is protected", IDOK}});
    SetFocus(MainChildWindows.main);
    Key(VK_DELETE);
    GetCellValueAt(&b1, &value);
    EXPECT_EQ(value.number, 10) << "a protected sheet keeps its texts";
    Grid()->viewFlags &= ~SVF_PROTECTED;
}

TEST_F(KeyboardInputTest, TypingStartsAnEntryUnlessAGuardRefuses)
{
    // A cell formatted "0%": the digits go before the percent sign.
    XfRecord percent = CurrentWorkbook()->xfs[15];
    percent.numberFormat = 9;
    uint16_t xf = 0;
    ASSERT_TRUE(FindOrAddXf(&percent, &xf));
    WCHAR* none = NULL;
    ASSERT_TRUE(DupString(&none, L""));
    // The cell needs a record of its own to carry the percent format before anything is typed into
    // it.
    ASSERT_TRUE(SetCellText(0, 0, 0, none, xf, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT));
    Type(L"5");
    WCHAR text[32];
    GetWindowTextW(MainChildWindows.formulaBar, text, 32);
    // Only 5 was typed; the percent sign comes from the cell's format.
    EXPECT_STREQ(text, L"5%");
    // Escape drops the open entry, so that Backspace starts a new one instead of editing this one.
    Key(VK_ESCAPE);
    Key(VK_BACK);
    EXPECT_EQ(EditMode, 1) << "Backspace starts an empty entry";
    GetWindowTextW(MainChildWindows.formulaBar, text, 32);
    EXPECT_STREQ(text, L"");
    Key(VK_ESCAPE);
    Grid()->viewFlags |= SVF_PROTECTED;
    ExpectDialogs({{L"Cell is protected", IDOK}});
    Type(L"x");
    // EditMode stays 0: the refusal comes before any entry is opened.
    EXPECT_EQ(EditMode, 0) << "a locked cell of a protected sheet refuses the entry";
    Grid()->viewFlags &= ~SVF_PROTECTED;
}

TEST_F(KeyboardInputTest, TabCyclesTheSelectedObjectPassingOverComments)
{
    // The objects get indexes 0, 1 and 2 in this order, with the comment in the middle, so a step
    // in either direction has to pass over it.
    for (int type : {OT_RECTANGLE, OT_COMMENT, OT_OVAL}) {
        DrawingObject object = {};
        object.type = type;
        object.bottomRight = {1, 0, 1, 0};
        ASSERT_GE(AppendDrawingObject(0, &object, OBJECT_COMPUTE_RECT), 0);
    }
    // With an object selected, Tab moves among the objects. From 0 it skips the comment at 1 and
    // reaches 2, then wraps to 0; Shift+Tab from 0 wraps back to 2.
    Grid()->selectedObject = 0;
    Key(VK_TAB);
    EXPECT_EQ(Grid()->selectedObject, 2);
    Key(VK_TAB);
    EXPECT_EQ(Grid()->selectedObject, 0) << "cyclically";
    Key(VK_TAB, KEY_SHIFT);
    EXPECT_EQ(Grid()->selectedObject, 2);
    // An index of -1 means that no object is selected.
    Grid()->selectedObject = -1;
}

}  // namespace
