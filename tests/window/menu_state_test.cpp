// The menu state: each submenu of the real menu bar, as it opens, shows the
// items the current workbook, active sheet and selection allow (greyed,
// checked and renamed items), and accelerators reach their commands even for
// items the menu greys.
#include "tests/window/gui_test_support.h"
#include "tests/common/cell_support.h"

#include "resources/resource_ids.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/cell_blocks.h"
#include "workbook/drawing_objects.h"

#include <functional>
#include <string>

namespace {

// A submenu by its positions from the menu bar (-1 ends the path).
struct MenuPath {
    // Positions count from 0, one for each level: {3, 3, 5} is the fourth menu of the bar, the
    // submenu at its fourth item, then the one at that menu's sixth.
    int path[3];
};
// Separators count as positions too, so an item added to or removed from the menu resource above
// one of these submenus shifts its number here.
static const MenuPath FileMenu = {{0, -1, -1}}, EditMenu = {{1, -1, -1}}, InsertMenu = {{2, -1, -1}},
                      FormatMenu = {{3, -1, -1}}, SheetMenu = {{3, 3, -1}}, ZoomMenu = {{3, 3, 5}},
                      RecentMenu = {{0, 2, -1}}, FilterMenu = {{3, 10, 1}};

static HMENU Submenu(const MenuPath& where)
{
    HMENU menu = GetMenu(MainChildWindows.main);
    // Stops at the first -1, or after three levels for a path such as ZoomMenu that has no end
    // mark. GetSubMenu gives NULL where the item opens no submenu.
    for (int i = 0; i < 3 && where.path[i] >= 0; i++) menu = GetSubMenu(menu, where.path[i]);
    return menu;
}

// Opens the submenu as the menu loop does.
static HMENU Open(const MenuPath& where)
{
    HMENU menu = Submenu(where);
    // Sent, not posted, so the items are up to date when Open returns. lParam is 0 for every
    // submenu, which leaves the handle in wParam as the only thing that tells the window which one
    // is opening.
    SendMessageW(MainChildWindows.main, WM_INITMENUPOPUP, (WPARAM)menu, 0);
    return menu;
}

// What an item shows: its text, and whether it is greyed and checked.
struct ItemState {
    // The whole label, including the tab and the shortcut after it, as in "취소\tCtrl+Z".
    std::wstring text;
    bool greyed;
    bool checked;
};
// The item by id (byPosition 0) or position.
static ItemState StateOf(HMENU menu, UINT item, UINT by)
{
    WCHAR text[256] = L"";
    GetMenuStringW(menu, item, text, 256, by);
    // For an id or position that does not exist this returns -1, with every bit set, so the item
    // reads as greyed and checked with an empty text. For an item that opens a submenu the high
    // byte holds its item count; the flags tested below are in the low byte and are not disturbed.
    UINT state = GetMenuState(menu, item, by);
    return {text, (state & (MF_GRAYED | MF_DISABLED)) != 0, (state & MF_CHECKED) != 0};
}

class MenuStateTest : public GuiTest {
protected:
    // The tests count on the workbook made here being number 0 and having a single sheet.
    void SetUp() override
    {
        GuiTest::SetUp();
        ResetModelState();
        MessageBoxHook = NULL;
        ASSERT_EQ(1, CreateWorkbook(NULL));
    }

public:
    // Public because the table's setters are handed a MenuStateTest pointer, and protected members
    // could not be reached through it.
    GridBody* Grid() { return SheetGrid(CurrentWorkbook()->activeSheet); }
    void Select(const wchar_t* range)
    {
        SheetRange r = On(0, range);
        // 16 bits for the row and 8 for the column just hold the largest sheet position, row 65535
        // and column 255 (IV65536). For A2:IV3 the first cell is row 1, column 0.
        CellAddress first = {(uint16_t)r.range.firstRow, (uint8_t)r.range.firstColumn};
        SetSelection(Grid(), &r.range, &first, SELECT_NO_SCROLL);
    }
};

// One check of a table: after the setting, the item of the submenu shows this.
struct MenuCheck {
    const char* name;
    // Runs on a fresh workbook before the submenu opens. It gets the fixture as an argument
    // because the table is static and its lambdas capture nothing.
    std::function<void(MenuStateTest*)> set;
    MenuPath menu;
    UINT item;
    UINT by;                // MF_BYCOMMAND or MF_BYPOSITION
    const wchar_t* text;    // NULL: not checked
    // Both flags are compared for every row, so a row about one of them must still state the
    // other.
    bool greyed;
    bool checked;
};

static void SelectChartObject(MenuStateTest* test)
{
    (void)test;
    DrawingObject chart = {};
    chart.type = OT_CHART;
    InitChartRecord(&chart.chart);
    int index = AppendDrawingObject(0, &chart, OBJECT_KEEP_RECT);
    ASSERT_GE(index, 0);
    // The selection is an index into the sheet's objects, so it can be set only after
    // AppendDrawingObject has returned one.
    SheetGrid(0)->selectedObject = index;
}

static void AddAutoFilter(MenuStateTest* test)
{
    (void)test;
    // 1 stands for an AutoFilter here; the Advanced Filter test finds 2 after filtering in place.
    // No criterion is set, which is why the Show All row expects that item greyed.
    SheetGrid(0)->filterFlags = 1;
    SheetGrid(0)->filterRange = {0, 0, 10, 2};
}

TEST_F(MenuStateTest, ItemsFollowTheWorkbookSheetAndSelection)
{
    auto nothing = [](MenuStateTest*) {};
    // Three dots at the end of an expected label mean that the command asks first. A2:IV3 spans
    // all 256 columns and B1:B65536 all 65536 rows, so inserting or deleting there needs no
    // question and the dots go. Protection follows the same rule: lifting it asks only when a
    // password is set. Rows marked MF_BYPOSITION give a position counted from 0 in place of an id.
    static const MenuCheck rows[] = {
        {"undo names the entry", [](MenuStateTest*) { SheetRange a1 = On(0, L"A1"); PushRangeUndo(UNDO_ENTRY, &a1); },
         EditMenu, IDM_UNDO, MF_BYCOMMAND, L"취소 입력\tCtrl+Z", false, false},
        {"undo names a column width", [](MenuStateTest*) { PushUndoRecord(0, UNDO_COLUMN_WIDTH); },
         EditMenu, IDM_UNDO, MF_BYCOMMAND, L"취소 열 너비\tCtrl+Z", false, false},
        {"nothing to undo", nothing, EditMenu, IDM_UNDO, MF_BYCOMMAND, L"취소\tCtrl+Z", true, false},
        {"cells: delete asks", nothing, EditMenu, IDM_DELETE, MF_BYCOMMAND, L"삭제...", false, false},
        {"whole rows: delete without a dialog", [](MenuStateTest* t) { t->Select(L"A2:IV3"); },
         EditMenu, IDM_DELETE, MF_BYCOMMAND, L"삭제", false, false},
        {"whole rows: insert cells without a dialog", [](MenuStateTest* t) { t->Select(L"A2:IV3"); },
         InsertMenu, IDM_INSERT_CELLS, MF_BYCOMMAND, L"셀", false, false},
        {"whole columns: insert", [](MenuStateTest* t) { t->Select(L"B1:B65536"); },
         InsertMenu, IDM_INSERT_CELLS, MF_BYCOMMAND, L"셀", false, false},
        {"cells: insert asks", nothing, InsertMenu, IDM_INSERT_CELLS, MF_BYCOMMAND, L"셀...", false, false},
        {"autofilter greys delete for cells", AddAutoFilter, EditMenu, IDM_DELETE, MF_BYCOMMAND, L"삭제...", true, false},
        {"autofilter greys insert for cells", AddAutoFilter, InsertMenu, IDM_INSERT_CELLS, MF_BYCOMMAND, L"셀...", true,
         false},
        {"autofilter allows whole rows", [](MenuStateTest* t) { AddAutoFilter(t); t->Select(L"A2:IV3"); },
         EditMenu, IDM_DELETE, MF_BYCOMMAND, L"삭제", false, false},
        {"autofilter checked", AddAutoFilter, FilterMenu, IDM_AUTOFILTER, MF_BYCOMMAND, NULL, false, true},
        {"show all greyed without a criterion", AddAutoFilter, FilterMenu, IDM_SHOW_ALL, MF_BYCOMMAND, NULL, true,
         false},
        {"chart object: format reads chart", SelectChartObject, FormatMenu, IDM_FORMAT_CELLS, MF_BYCOMMAND,
         L"차트...", false, false},
        {"chart object: no cut", SelectChartObject, EditMenu, IDM_CUT, MF_BYCOMMAND, NULL, true, false},
        {"chart object: copy", SelectChartObject, EditMenu, IDM_COPY, MF_BYCOMMAND, NULL, false, false},
        {"cells: format cells", nothing, FormatMenu, IDM_FORMAT_CELLS, MF_BYCOMMAND, L"셀...\tCtrl+1", false, false},
        {"protected with a password", [](MenuStateTest* t) { t->Grid()->viewFlags |= SVF_PROTECTED; t->Grid()->password = 0x1234; },
         SheetMenu, IDM_PROTECT_SHEET, MF_BYCOMMAND, L"보호 취소...", false, false},
        {"protected without a password", [](MenuStateTest* t) { t->Grid()->viewFlags |= SVF_PROTECTED; },
         SheetMenu, IDM_PROTECT_SHEET, MF_BYCOMMAND, L"보호 취소", false, false},
        {"unprotected", nothing, SheetMenu, IDM_PROTECT_SHEET, MF_BYCOMMAND, L"보호...", false, false},
        {"protected: rows greyed", [](MenuStateTest* t) { t->Grid()->viewFlags |= SVF_PROTECTED; },
         FormatMenu, 1, MF_BYPOSITION, L"행", true, false},
        {"protected: columns greyed", [](MenuStateTest* t) { t->Grid()->viewFlags |= SVF_PROTECTED; },
         FormatMenu, 2, MF_BYPOSITION, L"열", true, false},
        {"protected: conditional formats greyed", [](MenuStateTest* t) { t->Grid()->viewFlags |= SVF_PROTECTED; },
         FormatMenu, IDM_CONDITIONAL_FORMATTING, MF_BYCOMMAND, NULL, true, false},
        {"frozen panes", [](MenuStateTest* t) { t->Grid()->viewFlags |= SVF_FROZEN; },
         FormatMenu, IDM_FREEZE_PANES, MF_BYCOMMAND, L"틀 고정 취소", false, false},
        {"one sheet cannot be deleted", nothing, EditMenu, IDM_DELETE_SHEET, MF_BYCOMMAND, NULL, true, false},
        {"two sheets: delete sheet", [](MenuStateTest*) { InsertSheet(1, NULL, SK_WORKSHEET, SHEET_NO_UNDO); },
         EditMenu, IDM_DELETE_SHEET, MF_BYCOMMAND, NULL, false, false},
        {"gridlines checked", [](MenuStateTest* t) { t->Grid()->viewFlags |= SVF_GRIDLINES; },
         SheetMenu, IDM_GRIDLINES, MF_BYCOMMAND, NULL, false, true},
        {"zoom 150", [](MenuStateTest*) { ActiveSheet()->zoom = 150; }, ZoomMenu, 407, MF_BYCOMMAND, NULL, false, true},
        {"zoom 90 is other", [](MenuStateTest*) { ActiveSheet()->zoom = 90; }, ZoomMenu, IDM_ZOOM_OTHER, MF_BYCOMMAND,
         NULL, false, true},
        {"no workbook: close greyed", [](MenuStateTest*) { RemoveOpenWorkbook(0); }, FileMenu, IDM_CLOSE,
         MF_BYCOMMAND, NULL, true, false},
        {"no workbook: window list greyed", [](MenuStateTest*) { RemoveOpenWorkbook(0); }, FileMenu, 6, MF_BYPOSITION,
         NULL, true, false},
        {"workbook: save", nothing, FileMenu, IDM_SAVE, MF_BYCOMMAND, NULL, false, false},
        {"no workbook: format cells greyed", [](MenuStateTest*) { RemoveOpenWorkbook(0); }, FormatMenu,
         IDM_FORMAT_CELLS, MF_BYCOMMAND, L"셀...\tCtrl+1", true, false},
    };
    for (const MenuCheck& row : rows) {
        SCOPED_TRACE(row.name);
        // A new model for each row keeps flags such as SVF_PROTECTED, or a removed workbook, from
        // reaching the next one. The menu bar itself is not rebuilt, so a row also shows that
        // opening the submenu undoes what an earlier row greyed, checked or renamed.
        ResetModelState();
        MessageBoxHook = NULL;
        ASSERT_EQ(1, CreateWorkbook(NULL));
        row.set(this);
        HMENU menu = Open(row.menu);
        ItemState state = StateOf(menu, row.item, row.by);
        // A std::wstring must not be built from NULL, so rows that leave the text out skip this
        // check.
        if (row.text) {
            EXPECT_EQ(std::wstring(row.text), state.text);
        }
        EXPECT_EQ(row.greyed, state.greyed);
        EXPECT_EQ(row.checked, state.checked);
    }
}

TEST_F(MenuStateTest, RecentFilesShowTheirNamesOnlyAndPasteFollowsTheClipboard)
{
    FreeRecentFiles();
    // The newest path comes first, so other.csv, added last, is at position 0. The two same.xls
    // entries differ only by folder and both stay in the list.
    AddRecentFilePath(L"C:\\one\\same.xls");
    AddRecentFilePath(L"D:\\two\\same.xls");
    AddRecentFilePath(L"C:\\three\\other.csv");
    HMENU recent = Open(RecentMenu);
    ASSERT_EQ(3, GetMenuItemCount(recent));
    EXPECT_EQ(L"other.csv", StateOf(recent, 0, MF_BYPOSITION).text);
    EXPECT_EQ(L"same.xls", StateOf(recent, 1, MF_BYPOSITION).text);
    EXPECT_EQ(L"same.xls", StateOf(recent, 2, MF_BYPOSITION).text);
    // The id follows the position, and it is what tells the two entries with the same name apart.
    EXPECT_EQ((UINT)IDM_RECENT_FIRST + 2, GetMenuItemID(recent, 2));
    FreeRecentFiles();

    // Text from another program can be pasted, but not pasted specially.
    ASSERT_TRUE(OpenClipboard(MainChildWindows.main));
    // Besides clearing the old contents, this makes the main window the clipboard's owner, which
    // SetClipboardData relies on.
    EmptyClipboard();
    // Six bytes are the five characters and the ending zero that CF_TEXT requires. The block must
    // be movable, and once SetClipboardData succeeds it belongs to the system, so it is not freed
    // here.
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 6);
    memcpy(GlobalLock(text), "text!", 6);
    GlobalUnlock(text);
    SetClipboardData(CF_TEXT, text);
    CloseClipboard();
    HMENU edit = Open(EditMenu);
    EXPECT_FALSE(StateOf(edit, IDM_PASTE, MF_BYCOMMAND).greyed);
    EXPECT_TRUE(StateOf(edit, IDM_PASTE_SPECIAL, MF_BYCOMMAND).greyed);
    ASSERT_TRUE(OpenClipboard(MainChildWindows.main));
    EmptyClipboard();
    CloseClipboard();
    // The menu is opened again because its items are brought up to date only as it opens; the
    // state read before still describes the text.
    edit = Open(EditMenu);
    EXPECT_TRUE(StateOf(edit, IDM_PASTE, MF_BYCOMMAND).greyed);
}

TEST_F(MenuStateTest, AcceleratorsReachCommandsThatTheMenuGreys)
{
    // The new workbook has nothing to undo, so opening the menu greys Undo. Without this the item
    // would keep whatever state an earlier opening left.
    Open(EditMenu);
    ASSERT_TRUE(StateOf(Submenu(EditMenu), IDM_UNDO, MF_BYCOMMAND).greyed);
    SetFocus(MainChildWindows.main);
    // Counting before and after the key shows that it produced exactly one command, and the last
    // entry then shows which.
    size_t before = SeenCommands().size();
    Key('Z', KEY_CTRL);
    ASSERT_EQ(before + 1, SeenCommands().size());
    EXPECT_EQ(IDM_UNDO, SeenCommands().back().id);
}

}  // namespace
