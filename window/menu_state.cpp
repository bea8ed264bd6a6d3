// The menu state: each submenu, as it is about to open, is brought in line
// with the current workbook, its active sheet and the selection (items
// enabled, greyed, checked and renamed; the recent-file and window lists
// rebuilt). MainOnInitMenuPopup, ModifyMenuWide, HasOtherVisibleSheet,
// HasHiddenSheet. Nothing is kept between calls.
#include "window/window.h"
#include "window/menu_state.h"
#include "window/registry_settings.h"
#include "objects/controls.h"
#include "workbook/workbook.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/cell_blocks.h"
#include "workbook/services.h"

#include <string.h>

#include "resources/resource_ids.h"

// The ANSI form of a menu text, cut at the last whole character that fits
// the 128-byte buffer.
static void NarrowMenuText(const WCHAR* text, char* out)
{
    // The size matches the 128-byte array each caller passes as `out`. The pointer carries no
    // length, so this constant and the arrays in ModifyMenuWide and AppendMenuItemWide have to
    // change together.
    enum { MENU_TEXT_BYTES = 128 };
    char whole[1024];
    // A null text is converted as an empty one. When the conversion fails, as for a text whose
    // ANSI form does not fit 1024 bytes, the result is an empty string, not a partial one.
    if (WideCharToMultiByte(CP_ACP, 0, text ? text : L"", -1, whole, sizeof whole, NULL, NULL) <= 0) whole[0] = 0;
    int length = 0;
    while (whole[length]) {
        // A lead byte directly before the terminator counts as one byte, so the scan cannot step
        // over the terminating zero.
        int size = IsDBCSLeadByte((BYTE)whole[length]) && whole[length + 1] ? 2 : 1;
        // One byte stays free for the zero. With 126 bytes taken and a two-byte character next,
        // 126 + 2 = 128 exceeds 127, so the text ends at 126 bytes and no half character is left.
        if (length + size > MENU_TEXT_BYTES - 1) break;
        length += size;
    }
    memcpy(out, whole, (size_t)length);
    out[length] = 0;
}

BOOL ModifyMenuWide(HMENU menu, UINT item, UINT flags, UINT_PTR newId, const WCHAR* text)
{
    // With these flags the last argument is item data or a bitmap handle, not text, so converting
    // it would read memory that holds no string.
    if (flags & (MF_OWNERDRAW | MF_BITMAP)) return ModifyMenuA(menu, item, flags, newId, (const char*)text);
    char narrow[128];
    NarrowMenuText(text, narrow);
    return ModifyMenuA(menu, item, flags | MF_STRING, newId, narrow);
}

// The item goes to the end of the menu, enabled and unchecked. Both callers empty the menu first,
// so the order of the calls is the order shown.
static void AppendMenuItemWide(HMENU menu, UINT id, const WCHAR* text)
{
    char narrow[128];
    NarrowMenuText(text, narrow);
    AppendMenuA(menu, MF_STRING, id, narrow);
}

int HasOtherVisibleSheet()
{
    const Workbook* book = CurrentWorkbook();
    // Without a workbook the loop condition fails at once and the answer is 0. UpdateSheetMenu
    // greys the hide command on 0, so the last visible sheet cannot be hidden from the menu.
    for (int i = 0; book && i < book->sheetCount; i++) {
        if (i != book->activeSheet && book->sheets[i]->visibility == 0) return 1;
    }
    return 0;
}

int HasHiddenSheet()
{
    const Workbook* book = CurrentWorkbook();
    for (int i = 0; book && i < book->sheetCount; i++) {
        if (book->sheets[i]->visibility == 1) return 1;
    }
    return 0;
}

// The last row and column of a sheet: a selection reaching both edges covers
// whole rows or whole columns.
enum { SHEET_LAST_ROW = 65535, SHEET_LAST_COLUMN = 255 };

// What the menus are brought in line with; every field 0 without a workbook.
struct MenuConditions {
    // 1 when there is both a workbook and an active sheet.
    int open;
    int worksheet, macroSheet, chartSheet;
    int grid;                   // worksheet or macro sheet
    int objectSelected;         // worksheet with a selected drawing object
    // A worksheet counts while no object is selected on it; a macro sheet always counts, since its
    // object selection is not looked at.
    int cells;                  // commands act on cells
    int worksheetCells;         // worksheet without a selected object
    int protectedSheet;
    // Each combines the condition of its name with the sheet not being protected.
    int cellsEditable, gridEditable, worksheetEditable, worksheetCellsEditable;
    int hasPassword;
    int wholeRows, wholeColumns;
    int chartObject, drawingObject, picture;
    // These are set for worksheets alone. The last two also require filterPresent.
    int filterPresent, autofilterOn, filterActive;
    int commentHere;
    int gridlines, headers, formulas, frozen;
    int zoom;                   // of a grid; 0 otherwise
    // Read before the test for a workbook, so it can be 1 with none open.
    int canUndo;
};

// 1 when a comment is anchored at the active cell, or at the first cell of the
// merged range that holds it.
static int CommentAtActiveCell(const GridBody* grid)
{
    int row = grid->activeCell.row, column = grid->activeCell.column;
    for (int i = 0; i < grid->mergedCount; i++) {
        // A comment in a merged range is looked up at the range's first cell. For a range over
        // rows 1-2 and columns 1-2, an active cell at row 2, column 2 is looked up as row 1,
        // column 1.
        const CellRange* merged = &grid->merged[i];
        if (row >= merged->firstRow && row <= merged->lastRow && column >= merged->firstColumn &&
            column <= merged->lastColumn) {
            row = merged->firstRow;
            column = merged->firstColumn;
            break;
        }
    }
    return FindCommentObject(row, column) >= 0;
}

// Takes one snapshot for all updaters, in stages: undo, then workbook and sheet kind, then the
// grid. The later fields are computed from the earlier ones, so the order of the assignments
// matters.
static MenuConditions ReadMenuConditions()
{
    // Zeroing everything here is what lets the early returns below leave the remaining conditions
    // off.
    MenuConditions c = {};
    const Workbook* book = CurrentWorkbook();
    const Sheet* sheet = ActiveSheet();
    // During cell entry, undo belongs to the edit control of the formula bar, so that control is
    // asked; otherwise the program's own undo stack decides.
    if (EditMode != EDIT_NONE) {
        c.canUndo = MainChildWindows.formulaBar && SendMessageW(MainChildWindows.formulaBar, EM_CANUNDO, 0, 0);
    } else {
        c.canUndo = UndoStack.count > 0;
    }
    if (!book || !sheet) return c;
    c.open = 1;
    c.worksheet = sheet->kind == SK_WORKSHEET;
    c.macroSheet = sheet->kind == SK_MACRO;
    c.chartSheet = sheet->kind == SK_CHART;
    c.grid = c.worksheet || c.macroSheet;
    if (!c.grid) return c;
    const GridBody* grid = &sheet->grid;
    const DrawingObject* object = NULL;
    // An index outside the object list, negative or past its end, counts as no selected object.
    if (c.worksheet && grid->selectedObject >= 0 && grid->selectedObject < grid->objectCount) {
        object = &grid->objects[grid->selectedObject];
    }
    c.objectSelected = object != NULL;
    c.worksheetCells = c.worksheet && !object;
    c.cells = c.worksheetCells || c.macroSheet;
    c.protectedSheet = (grid->viewFlags & SVF_PROTECTED) != 0;
    c.cellsEditable = c.cells && !c.protectedSheet;
    c.gridEditable = !c.protectedSheet;    // a grid: other sheets returned above
    c.worksheetEditable = c.worksheet && !c.protectedSheet;
    c.worksheetCellsEditable = c.worksheetCells && !c.protectedSheet;
    c.hasPassword = c.protectedSheet && grid->password != 0;
    c.wholeRows = grid->selection.firstColumn == 0 && grid->selection.lastColumn == SHEET_LAST_COLUMN;
    c.wholeColumns = c.cells && grid->selection.firstRow == 0 && grid->selection.lastRow == SHEET_LAST_ROW;
    if (object) {
        int type = object->type;
        c.chartObject = type == OT_CHART;
        c.drawingObject = type == OT_LINE || type == OT_RECTANGLE || type == OT_OVAL || type == OT_ARC ||
                          type == OT_TEXT_BOX || type == OT_POLYGON || type == OT_AUTOSHAPE;
        c.picture = type == OT_PICTURE;
    }
    c.filterPresent = c.worksheet && (grid->filterFlags & 3) != 0;
    // Bit 0 tells the two filter conditions apart: flags of 2 give filterPresent without
    // autofilterOn, while 1 or 3 give both.
    c.autofilterOn = c.filterPresent && (grid->filterFlags & 1) != 0;
    c.filterActive = c.filterPresent && SheetHasActiveFilter(book->activeSheet);
    c.commentHere = c.cells && CommentAtActiveCell(grid);
    c.gridlines = (grid->viewFlags & SVF_GRIDLINES) != 0;
    c.headers = (grid->viewFlags & SVF_HEADERS) != 0;
    c.formulas = (grid->viewFlags & SVF_SHOW_FORMULAS) != 0;
    c.frozen = (grid->viewFlags & SVF_FROZEN) != 0;
    c.zoom = sheet->zoom;
    return c;
}

// A lookup by command also searches the submenus, so `menu` may be an ancestor of the menu that
// holds the item; UpdateFilterItems relies on this when it gets the whole bar. An id that is not
// found changes nothing.
static void EnableById(HMENU menu, UINT id, int enable)
{
    EnableMenuItem(menu, id, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

// Meant for entries such as submenus, which are addressed by place. Positions start at 0 and count
// separators, so adding or removing an item in the menu resource shifts the numbers the updaters
// pass here.
static void EnableByPosition(HMENU menu, UINT position, int enable)
{
    EnableMenuItem(menu, position, MF_BYPOSITION | (enable ? MF_ENABLED : MF_GRAYED));
}

static void CheckById(HMENU menu, UINT id, int check)
{
    CheckMenuItem(menu, id, MF_BYCOMMAND | (check ? MF_CHECKED : MF_UNCHECKED));
}

// Gives the item its text and its enabled or greyed state.
static void RenameById(HMENU menu, UINT id, UINT text, int enable)
{
    // The id is given twice, once to find the item and once to keep it as its command. The state
    // goes along in the flags because the call replaces the item's old state together with its
    // text.
    ModifyMenuWide(menu, id, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED), id, LoadUiString(text));
}

// Deletes from the front until the menu is empty. An invalid handle gives a count of -1, which
// ends the loop as well.
static void DeleteEveryItem(HMENU menu)
{
    while (GetMenuItemCount(menu) > 0) DeleteMenu(menu, 0, MF_BYPOSITION);
}

static void UpdateFileMenu(HMENU menu, const MenuConditions* c)
{
    static const UINT Items[] = {IDM_CLOSE, IDM_SAVE, IDM_SAVE_AS, IDM_PRINT};
    for (UINT id : Items) EnableById(menu, id, c->open);
    // Position 6 is the submenu that UpdateWindowMenu fills, as the path {0, 6} in SubmenuTable
    // shows; without a workbook it has nothing to list.
    EnableByPosition(menu, 6, c->open);
}

static void UpdateRecentFilesMenu(HMENU menu, const MenuConditions* c)
{
    (void)c;
    DeleteEveryItem(menu);
    for (int slot = 0; slot < RECENT_FILE_COUNT; slot++) {
        if (!RecentFiles[slot]) continue;
        const WCHAR* name = GetFileNamePart(RecentFiles[slot]);
        // The id comes from the slot, not from the place in the menu, so a skipped slot does not
        // shift the others: with slots 0 and 2 filled, the ids are IDM_RECENT_FIRST and
        // IDM_RECENT_FIRST + 2.
        if (name[0]) AppendMenuItemWide(menu, (UINT)(IDM_RECENT_FIRST + slot), name);
    }
}

static void UpdateWindowMenu(HMENU menu, const MenuConditions* c)
{
    (void)c;
    DeleteEveryItem(menu);
    for (int i = 0; i < OpenWorkbooks.count; i++) {
        const WCHAR* path = OpenWorkbooks.books[i].path;
        // The id carries the index into OpenWorkbooks, and the check mark below is placed by the
        // same sum. A workbook without a path gets an empty name but still keeps its entry, so ids
        // and indexes stay in step.
        AppendMenuItemWide(menu, (UINT)(IDM_WINDOW_FIRST + i), GetFileNamePart(path ? path : L""));
    }
    if (CurrentWorkbook()) CheckById(menu, (UINT)(IDM_WINDOW_FIRST + OpenWorkbooks.current), 1);
}

static void UpdateEditMenu(HMENU menu, const MenuConditions* c)
{
    WCHAR undo[128];
    FormatUndoMenuLabel(undo, 128);
    ModifyMenuWide(menu, IDM_UNDO, MF_BYCOMMAND | (c->canUndo ? MF_ENABLED : MF_GRAYED), IDM_UNDO, undo);
    EnableById(menu, IDM_CUT, c->cells);
    // Copying is wider than cutting: it also covers a selected chart object and a chart sheet,
    // where `cells` is 0.
    EnableById(menu, IDM_COPY, c->worksheetCells || c->chartObject || c->macroSheet || c->chartSheet);
    int paste = c->cells && CurrentWorkbook() && CanPaste(CurrentWorkbook()->activeSheet);
    EnableById(menu, IDM_PASTE, paste);
    // Paste special needs the program's own clipboard content in addition to everything plain
    // paste needs.
    EnableById(menu, IDM_PASTE_SPECIAL, paste && InternalClipboard.present);
    EnableByPosition(menu, 7, c->cellsEditable);
    EnableByPosition(menu, 8, c->cells);
    // Whole rows or columns can be deleted without asking which way cells should move, so the item
    // takes the text without a dialog.
    int noDialog = !c->open || c->chartSheet || c->wholeRows || c->wholeColumns;
    // With a filter present, deleting part of the rows is greyed. A selection of a few cells gives
    // noDialog 0 and a greyed item, while whole rows give noDialog 1 and keep it enabled on an
    // unprotected sheet.
    RenameById(menu, IDM_DELETE, noDialog ? IDS_MENU_DELETE : IDS_MENU_DELETE_DIALOG,
               c->gridEditable && !(c->filterPresent && !noDialog));
    EnableById(menu, IDM_DELETE_SHEET, c->open && CanDeleteActiveSheet());
    EnableById(menu, IDM_MOVE_COPY_SHEET, c->open);
    EnableById(menu, IDM_FIND, c->grid);
    EnableById(menu, IDM_GO_TO, c->grid);
    EnableById(menu, IDM_REPLACE, c->gridEditable);
}

static void UpdateInsertMenu(HMENU menu, const MenuConditions* c)
{
    int noDialog = !c->open || c->chartSheet || c->wholeRows || c->wholeColumns;
    // The same filter rule as for deletion. cellsEditable already implies an open grid sheet, so
    // testing for whole rows or columns is enough here; unlike deletion, a selected object greys
    // the item.
    RenameById(menu, IDM_INSERT_CELLS, noDialog ? IDS_MENU_INSERT_CELLS : IDS_MENU_INSERT_CELLS_DIALOG,
               c->cellsEditable && !(c->filterPresent && !c->wholeRows && !c->wholeColumns));
    EnableById(menu, IDM_INSERT_ROWS, c->cellsEditable);
    EnableById(menu, IDM_INSERT_COLUMNS, c->cellsEditable);
    EnableById(menu, IDM_INSERT_WORKSHEET, c->open);
    EnableById(menu, IDM_INSERT_MACRO_SHEET, c->open);
    EnableByPosition(menu, 4, c->open);
    EnableById(menu, IDM_INSERT_CHART_OBJECT, c->worksheetEditable);
    EnableById(menu, IDM_INSERT_FUNCTION, c->cells);
    EnableByPosition(menu, 8, c->cells);
    RenameById(menu, IDM_INSERT_COMMENT, c->commentHere ? IDS_MENU_EDIT_COMMENT : IDS_MENU_INSERT_COMMENT,
               c->cellsEditable);
    EnableByPosition(menu, 11, c->worksheetEditable);
    EnableByPosition(menu, 12, c->worksheetEditable);
}

static void UpdateFormatMenu(HMENU menu, const MenuConditions* c)
{
    // The control text is what remains for a selected object that is neither chart, drawing nor
    // picture. Without a workbook the cell text is used.
    UINT text = IDS_MENU_FORMAT_CONTROL;
    if (!c->open || c->cells) text = IDS_MENU_FORMAT_CELLS;
    else if (c->chartSheet || c->chartObject) text = IDS_MENU_FORMAT_CHART;
    else if (c->drawingObject) text = IDS_MENU_FORMAT_DRAWING;
    else if (c->picture) text = IDS_MENU_FORMAT_PICTURE;
    RenameById(menu, IDM_FORMAT_CELLS, text, CanFormatCells());
    EnableByPosition(menu, 1, c->cellsEditable);
    EnableByPosition(menu, 2, c->cellsEditable);
    // Positions 3 and 4 hold the submenus of UpdateSheetMenu and UpdateWorkbookViewMenu, which are
    // useful on a chart sheet too, so an open workbook is enough.
    EnableByPosition(menu, 3, c->open);
    EnableByPosition(menu, 4, c->open);
    EnableById(menu, IDM_CONDITIONAL_FORMATTING, c->cellsEditable);
    // With no workbook the item keeps the text it had and is merely greyed.
    if (c->open) {
        RenameById(menu, IDM_FREEZE_PANES, c->frozen ? IDS_MENU_UNFREEZE_PANES : IDS_MENU_FREEZE_PANES, c->cells);
    } else {
        EnableById(menu, IDM_FREEZE_PANES, 0);
    }
    // The data submenu opens on a protected sheet as well; UpdateDataMenu greys the items inside
    // it.
    EnableByPosition(menu, 10, c->worksheetCells);
}

static void UpdateSheetMenu(HMENU menu, const MenuConditions* c)
{
    EnableById(menu, IDM_HIDE_SHEET, c->open && HasOtherVisibleSheet());
    EnableById(menu, IDM_UNHIDE_SHEET, c->open && HasHiddenSheet());
    // Each row ties a command to the condition that checks it, through a pointer to member, so a
    // further view toggle needs a row here and a field in MenuConditions.
    static const struct {
        UINT id;
        int MenuConditions::*checked;
    } Toggles[] = {
        {IDM_GRIDLINES, &MenuConditions::gridlines},
        {IDM_HEADERS, &MenuConditions::headers},
        {IDM_FORMULAS, &MenuConditions::formulas},
    };
    for (const auto& toggle : Toggles) {
        CheckById(menu, toggle.id, c->*toggle.checked);
        EnableById(menu, toggle.id, c->grid);
    }
    EnableByPosition(menu, 5, c->grid);
    UINT text = !c->protectedSheet ? IDS_MENU_PROTECT : c->hasPassword ? IDS_MENU_UNPROTECT_PASSWORD
                                                                       : IDS_MENU_UNPROTECT;
    RenameById(menu, IDM_PROTECT_SHEET, text, c->grid);
}

static void UpdateZoomMenu(HMENU menu, const MenuConditions* c)
{
    // The ids stand beside the percentages they are checked for. A zoom of 100 checks 406 and
    // leaves IDM_ZOOM_OTHER unchecked; a zoom of 125 matches no row, so IDM_ZOOM_OTHER is checked
    // instead.
    static const struct {
        UINT id;
        int zoom;
    } Presets[] = {{405, 75}, {406, 100}, {407, 150}, {408, 200}};
    int preset = 0;
    for (const auto& row : Presets) {
        int checked = c->grid && c->zoom == row.zoom;
        CheckById(menu, row.id, checked);
        preset |= checked;
    }
    CheckById(menu, IDM_ZOOM_OTHER, !preset);
}

static void UpdateWorkbookViewMenu(HMENU menu, const MenuConditions* c)
{
    (void)c;
    // A null workbook unchecks all three items.
    const Workbook* book = CurrentWorkbook();
    CheckById(menu, IDM_VERTICAL_SCROLL_BAR, book && book->vScrollShown);
    CheckById(menu, IDM_HORIZONTAL_SCROLL_BAR, book && book->hScrollShown);
    CheckById(menu, IDM_SHEET_TABS, book && book->tabsShown);
}

static void UpdateProgramMenu(HMENU menu, const MenuConditions* c)
{
    (void)c;
    CheckById(menu, IDM_TOOLBAR, BarSettings.toolbarShown);
    CheckById(menu, IDM_FORMULA_BAR, BarSettings.formulaBarShown);
    CheckById(menu, IDM_STATUS_BAR, BarSettings.statusBarShown);
}

static void UpdateDataMenu(HMENU menu, const MenuConditions* c)
{
    EnableById(menu, IDM_SORT, c->worksheetCellsEditable);
    EnableByPosition(menu, 1, c->worksheetCellsEditable);
    EnableById(menu, IDM_DATA_VALIDATION, c->worksheetCellsEditable);
}

// The filter items, brought in line whenever a submenu without an updater of
// its own opens (the filter submenu among them).
static void UpdateFilterItems(HMENU menu, const MenuConditions* c)
{
    // Receives the menu bar rather than the opening submenu, and finds both items by command at
    // whatever depth they lie.
    CheckById(menu, IDM_AUTOFILTER, c->autofilterOn);
    EnableById(menu, IDM_SHOW_ALL, c->filterActive);
}

// One signature for all updaters lets the table hold them; those that need no conditions ignore
// the second argument.
typedef void (*MenuUpdater)(HMENU menu, const MenuConditions* c);
// The submenus with an updater, by their positions from the menu bar (-1 ends a path).
struct SubmenuEntry {
    // A path of three positions, such as {3, 3, 5}, has no -1 at its end; the bound of 3 in
    // FindSubmenu stops it.
    int path[3];
    MenuUpdater update;
};
// clang-format off
static const SubmenuEntry SubmenuTable[] = {
    // path           updater
    {{0, -1, -1},     UpdateFileMenu},          // 파일
    {{0, 2, -1},      UpdateRecentFilesMenu},   // 파일 > 최근에 사용한 파일
    {{0, 6, -1},      UpdateWindowMenu},        // 파일 > 창
    {{1, -1, -1},     UpdateEditMenu},          // 편집
    {{2, -1, -1},     UpdateInsertMenu},        // 삽입
    {{3, -1, -1},     UpdateFormatMenu},        // 서식
    {{3, 3, -1},      UpdateSheetMenu},         // 서식 > 시트
    {{3, 3, 5},       UpdateZoomMenu},          // 서식 > 시트 > 확대/축소
    {{3, 4, -1},      UpdateWorkbookViewMenu},  // 서식 > 파일
    {{3, 5, -1},      UpdateProgramMenu},       // 서식 > 프로그램
    {{3, 10, -1},     UpdateDataMenu},          // 서식 > 데이터
};
// clang-format on

static HMENU FindSubmenu(HMENU bar, const int* path)
{
    // Follows the path one level at a time. A position that holds no submenu yields NULL, which
    // ends the walk and matches no opening menu.
    HMENU menu = bar;
    for (int i = 0; i < 3 && path[i] >= 0 && menu; i++) menu = GetSubMenu(menu, path[i]);
    return menu;
}

LRESULT MainOnInitMenuPopup(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)message, (void)lParam;
    HMENU opening = (HMENU)wParam;
    // An accelerator opens its item's menu only in thought, and would be
    // dropped for an item greyed there: a command reached by its key checks
    // its own preconditions, so every item of that menu is let through.
    if (Application.translatingAccelerator) {
        int count = GetMenuItemCount(opening);
        for (int i = 0; i < count; i++) EnableMenuItem(opening, (UINT)i, MF_BYPOSITION | MF_ENABLED);
        return 0;
    }
    // The editor is closed before the conditions are read, so they describe the state that remains
    // after it is gone.
    CloseCommentEditor();
    MenuConditions conditions = ReadMenuConditions();
    HMENU bar = GetMenu(window);
    for (const SubmenuEntry& entry : SubmenuTable) {
        // The submenu is recognised by its handle, looked up afresh from the bar each time. The
        // first match runs its updater and ends the search, so a submenu in the table does not
        // reach UpdateFilterItems.
        if (bar && FindSubmenu(bar, entry.path) == opening) {
            entry.update(opening, &conditions);
            return 0;
        }
    }
    if (bar) UpdateFilterItems(bar, &conditions);
    return 0;
}
