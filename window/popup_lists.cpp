// The lists that drop down from the arrows in a cell: the in-cell list of a
// list validation rule and the AutoFilter's column lists, both windows of the
// class FilterComboList (FilterComboListWndProc), opened by OpenCellArrowList
// from a press on the arrow. The open list is the one ComboList names, kept
// with its workbook and sheet, so the message loop closes it as it closes a
// drop-down control's list. Placement: a whole number of items, below the
// button, above it when the screen has more room there.
#include "window/popup_lists.h"
#include "window/main_window.h"
#include "commands/commands.h"
#include "objects/controls.h"
#include "resources/resource_ids.h"
#include "workbook/cells.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"
#include "workbook/screen_invalidation.h"
#include "workbook/services.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"

#include <string.h>
#include <wchar.h>

// A press on an arrow leads to a hidden pop-up that is filled, measured, placed and only then
// shown; its one child list box holds the entries. The pop-up passes list box messages on to that
// child, so the filling code addresses the pop-up as if it were the list itself. A choice comes
// back as the child's notification and is written to the active cell or applied to the filter
// column. The window keeps the arrow as an index into the sheet's objects, looked up again when
// needed. ComboList is set before the filling and loses its window when the list is refused, used
// or destroyed.
enum { FILTER_LIST_CHILD = 1, FILTER_LIST_MAX_VALUES = 1000, ARROW_BUTTON_SIDE = 16, LAST_ROW = 65535 };

// ---------------------------------------------------------------------------
// The list window
// ---------------------------------------------------------------------------

static HWND ListChild(HWND window)
{
    return GetDlgItem(window, FILTER_LIST_CHILD);
}

// The choice of a validation list: the chosen text becomes the active cell's input.
static void EnterChosenListText(HWND list, int item)
{
    Workbook* book = CurrentWorkbook();
    GridBody* grid = book ? SheetGrid(book->activeSheet) : NULL;
    if (!grid) return;
    int length = (int)SendMessageW(list, LB_GETTEXTLEN, (WPARAM)item, 0);
    // LB_GETTEXTLEN answers LB_ERR, which is -1, for an item that does not exist; nothing is
    // entered then.
    if (length < 0) return;
    WCHAR* text;
    if (!AllocOrComplain(&text, (size_t)(length + 1) * sizeof(WCHAR))) return;
    SendMessageW(list, LB_GETTEXT, (WPARAM)item, (LPARAM)text);
    int row = grid->activeCell.row, column = grid->activeCell.column;
    // The cell's present format index is read first and handed back with the text, so a choice
    // changes the content and not the format.
    uint16_t xf = GetCellXfIndex(book->activeSheet, row, column);
    // An empty entry reaches SetCellText as NULL, not as an empty string.
    if (!text[0]) FreeAndNull(&text);
    SetCellText(book->activeSheet, row, column, text, xf, CELL_MARK_DEPENDENTS, CELL_AUTOFIT);
    book->modified = 1;
    RefreshFormulaBar();
}

// 1 when the list's arrow is still an object of the sheet the list was opened on.
static DrawingObject* ListArrowObject(int index)
{
    Workbook* book = CurrentWorkbook();
    // The index means something only in the object array of the sheet the list was opened on, so
    // another current workbook or active sheet gives NULL. So does an index that is out of range
    // or now belongs to an object that is not a drop-down.
    if (!book || ComboList.workbook != OpenWorkbooks.current || ComboList.sheet != book->activeSheet) return NULL;
    GridBody* grid = SheetGrid(book->activeSheet);
    if (!grid || index < 0 || index >= grid->objectCount || grid->objects[index].type != OT_DROP_DOWN) return NULL;
    return &grid->objects[index];
}

// The choice of the list, taken by the arrow's cell or its filter column; the
// pop-up goes away by a posted close, never inside its own notification.
static void ChooseFilterComboItem(HWND window)
{
    // Once ComboList no longer names this window its choice has been taken, so a further
    // notification is ignored.
    if (ComboList.window != window) return;
    HWND list = ListChild(window);
    int item = (int)SendMessageW(list, LB_GETCURSEL, 0, 0);
    int index = (int)GetWindowLongPtrW(window, 0);
    DrawingObject* arrow = ListArrowObject(index);
    // The pop-up is hidden but not destroyed here, because the code below still reads texts from
    // its list.
    ShowWindow(window, SW_HIDE);
    if (item != LB_ERR && arrow) {
        // Stored counting from 1: the first entry, item 0, becomes 1.
        arrow->selectedItem = (uint16_t)(item + 1);
        GridBody* grid = SheetGrid(CurrentWorkbook()->activeSheet);
        if (index == grid->listArrowObject) EnterChosenListText(list, item);
        else ChooseFilterListItem(GetFilterArrowOrdinal(index), item, list);
    }
    // Only now: the custom filter dialog read its values from the list.
    if (ComboList.window == window) ComboList.window = NULL;
    // The arrow is looked up anew because applying the choice may have changed the sheet's
    // objects, which would leave the earlier pointer stale.
    arrow = ListArrowObject(index);
    if (arrow) {
        arrow->pressedPart = 0;
        RedrawObject(index);
    }
    PostMessageW(window, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK FilterComboListWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        RECT client;
        GetClientRect(window, &client);
        // The pop-up is created with no size, so the child starts empty too and gets its real size
        // from WM_SIZE. LBS_SORT affects LB_ADDSTRING only; texts sent with LB_INSERTSTRING stay
        // where they are put.
        HWND list = CreateWindowExW(
            0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_SORT | LBS_NOTIFY, 0, 0,
            client.right, client.bottom, window, (HMENU)(INT_PTR)FILTER_LIST_CHILD, GetModuleHandleW(NULL), NULL);
        // Returning -1 makes CreateWindowExW fail, which OpenCellArrowList sees as a NULL window.
        return list ? 0 : -1;
    }
    case WM_SIZE: MoveWindow(ListChild(window), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE); return 0;
    // A message used on the pop-up by the filling, measuring or choosing code must be listed here,
    // or it ends in DefWindowProcW and never reaches the list box.
    case WM_SETFONT:
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_SETCURSEL:
    case LB_GETCURSEL:
    case LB_GETTEXT:
    case LB_GETTEXTLEN:
    case LB_GETCOUNT:
    case LB_GETITEMHEIGHT:
    case LB_FINDSTRINGEXACT:
    case LB_RESETCONTENT: return SendMessageW(ListChild(window), message, wParam, lParam);
    case WM_COMMAND:
        // A list box does not send LBN_SELCHANGE for LB_SETCURSEL, so preselecting an entry on
        // opening is not taken as a choice.
        if (LOWORD(wParam) == FILTER_LIST_CHILD && HIWORD(wParam) == LBN_SELCHANGE) ChooseFilterComboItem(window);
        return 0;
    case WM_DESTROY:
        // The comparison keeps the late end of an old pop-up from clearing the record of a newer
        // one.
        if (ComboList.window == window) ComboList.window = NULL;
        return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

// ---------------------------------------------------------------------------
// Filling
// ---------------------------------------------------------------------------

// Appends the text at the end of the list without sorting it in.
static void AppendListEntry(HWND window, const WCHAR* text)
{
    // Index -1 means the end of the list. A NULL text still makes an entry, an empty one.
    SendMessageW(window, LB_INSERTSTRING, (WPARAM)-1, (LPARAM)(text ? text : L""));
}

// The display texts of the area's cells, row by row, as entries; the walk
// ends once no cell of that sheet follows.
static int AppendAreaEntries(HWND window, const SheetRange* area)
{
    GridBody* grid = SheetGrid(area->sheet);
    if (!grid) return 0;
    int count = 0;
    HDC dc = GetDC(MainChildWindows.main);
    for (int row = area->range.firstRow; row <= area->range.lastRow; row++) {
        int column = area->range.firstColumn;
        for (; column <= area->range.lastColumn; column++) {
            int index;
            int found = FindCell(&grid->cells, row, column, &index);
            // For a cell that is not stored, FindCell gives the position where it would stand; a
            // position at the end means no stored cell follows. A list over a whole column whose
            // sheet ends in row 10 thus stops there instead of adding thousands of empty entries.
            // Gaps before that point do become empty entries.
            if (!found && index >= grid->cells.count) break;
            WCHAR* text = found ? GetCellDisplayTextOn(dc, area->sheet, (Cell*)grid->cells.items[index]) : NULL;
            AppendListEntry(window, text);
            FreeAndNull(&text);
            count++;
        }
        // The column is still within the range only if the inner loop broke off, so this ends the
        // row loop as well.
        if (column <= area->range.lastColumn) break;
    }
    ReleaseDC(MainChildWindows.main, dc);
    return count;
}

// Splits the literal list at the regional list separator, leading blanks of each piece dropped.
static int AppendLiteralEntries(HWND window, const WCHAR* list)
{
    // With a comma as separator, "yes, no,,maybe" gives four entries: "yes", "no", an empty one
    // and "maybe". Blanks at the end of a piece stay, and an empty or NULL list gives one empty
    // entry.
    WCHAR separator = FormulaListSeparator();
    int count = 0;
    const WCHAR* p = list ? list : L"";
    for (;;) {
        while (*p == L' ') p++;
        const WCHAR* end = p;
        while (*end && *end != separator) end++;
        int length = (int)(end - p);
        WCHAR* piece;
        // When memory runs out the pieces added so far remain, and their count is returned.
        if (!AllocOrComplain(&piece, (size_t)(length + 1) * sizeof(WCHAR))) return count;
        memcpy(piece, p, (size_t)length * sizeof(WCHAR));
        piece[length] = 0;
        AppendListEntry(window, piece);
        FreeAndNull(&piece);
        count++;
        // The end is tested after the piece is added, so the last piece, which no separator
        // follows, is counted too.
        if (!*end) return count;
        p = end + 1;
    }
}

// Returns the number of entries, 0 for a list that is empty, or -1 when no list rule with a
// drop-down covers the active cell; the caller shows no list for -1.
int FillValidationList(HWND window)
{
    Workbook* book = CurrentWorkbook();
    GridBody* grid = book ? SheetGrid(book->activeSheet) : NULL;
    if (!grid) return -1;
    const ValidationRule* rule = NULL;
    // The first matching entry wins, since the outer loop stops once a rule is found.
    for (int i = 0; i < grid->validationCount && !rule; i++) {
        const ValidationEntry* entry = &grid->validations[i];
        if (entry->rule.type != VTYPE_LIST || entry->rule.noDropDown) continue;
        for (int r = 0; r < entry->rangeCount; r++) {
            if (RangeHoldsCell(&entry->ranges[r], grid->activeCell.row, grid->activeCell.column)) rule = &entry->rule;
        }
    }
    if (!rule) return -1;
    SendMessageW(window, LB_RESETCONTENT, 0, 0);
    if (rule->literalList) return AppendLiteralEntries(window, rule->formula1);
    if (!rule->formula1) return 0;
    // One rule can cover many cells, so its formula is rebuilt for the active cell before it is
    // evaluated. The new text is freed here.
    WCHAR* text = ReanchorFormula(rule->formula1, grid->activeCell.row, grid->activeCell.column);
    if (!text) return 0;
    EvalContext context = {book->activeSheet, grid->activeCell.row, grid->activeCell.column, 0};
    CellValue value;
    int start = text[0] == L'=' ? 1 : 0;
    EvaluateReferenceText(text, start, (int)wcslen(text), &value, &context);
    FreeAndNull(&text);
    int count = 0;
    // Only a result that is an area supplies entries; any other leaves the list empty with a count
    // of 0.
    if (value.type == VAL_AREA) {
        SheetRange area = value.area.area;
        // A negative sheet means the reference names none, so the active sheet is used.
        if (area.sheet < 0) area.sheet = (int16_t)book->activeSheet;
        count = AppendAreaEntries(window, &area);
    }
    FreeCellValue(&value);
    return count;
}

// Returns the number of entries, or -1 when the sheet has no active filter or the arrow's column
// lies outside the filter range. The resulting order is three fixed entries, the sorted distinct
// values, then the two blanks entries if a blank was met.
int FillFilterList(int index, HWND window)
{
    Workbook* book = CurrentWorkbook();
    int sheet = book ? book->activeSheet : -1;
    GridBody* grid = SheetGrid(sheet);
    if (!grid || !(grid->filterFlags & 1) || !grid->filterCriteria) return -1;
    CellRange* r = &grid->filterRange;
    int column = GetFilterArrowOrdinal(index);
    if (column < 0 || column > r->lastColumn - r->firstColumn) return -1;
    SendMessageW(window, LB_RESETCONTENT, 0, 0);
    // Rows typed just below the list belong to it.
    while (r->lastRow < LAST_ROW) {
        int filled = 0;
        for (int c = r->firstColumn; c <= r->lastColumn && !filled; c++) {
            const WCHAR* text = GetCellTextOrNull(sheet, r->lastRow + 1, c);
            filled = text && text[0];
        }
        if (!filled) break;
        r->lastRow++;
    }
    int target = r->firstColumn + column;
    int blanks = 0, values = 0;
    HDC dc = GetDC(MainChildWindows.main);
    // The first row of the range holds the headings and is skipped. The limit counts distinct
    // values, not rows.
    for (int row = r->firstRow + 1; row <= r->lastRow && values < FILTER_LIST_MAX_VALUES; row++) {
        int at;
        if (!FindCell(&grid->cells, row, target, &at)) {
            blanks = 1;
            // No stored cell follows, so the remaining rows could only be blank, which is already
            // noted.
            if (at >= grid->cells.count) break;
            continue;
        }
        WCHAR* text = GetCellDisplayTextOn(dc, sheet, (Cell*)grid->cells.items[at]);
        if (!text || !text[0]) {
            // LB_FINDSTRINGEXACT ignores case, so "Oslo" and "OSLO" share one entry, spelled as
            // first met.
            blanks = 1;
        } else if (SendMessageW(window, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text) == LB_ERR) {
            SendMessageW(window, LB_ADDSTRING, 0, (LPARAM)text);
            values++;
        }
        FreeAndNull(&text);
    }
    ReleaseDC(MainChildWindows.main, dc);
    // The fixed entries go in after the values, so the duplicate search cannot mistake a cell's
    // text for one of them and sorting does not move them.
    SendMessageWide(window, LB_INSERTSTRING, FILTER_ITEM_ALL, (LPARAM)LoadUiString(IDS_FILTER_LIST_ALL));
    SendMessageWide(window, LB_INSERTSTRING, FILTER_ITEM_TOP_TEN, (LPARAM)LoadUiString(IDS_FILTER_LIST_TOP_TEN));
    SendMessageWide(window, LB_INSERTSTRING, FILTER_ITEM_CUSTOM, (LPARAM)LoadUiString(IDS_FILTER_LIST_CUSTOM));
    if (blanks) {
        SendMessageWide(window, LB_INSERTSTRING, (WPARAM)-1, (LPARAM)LoadUiString(IDS_FILTER_LIST_BLANKS));
        SendMessageWide(window, LB_INSERTSTRING, (WPARAM)-1, (LPARAM)LoadUiString(IDS_FILTER_LIST_NON_BLANKS));
    }
    // FilterListSelection needs this to know whether the last two entries are the blanks pair.
    grid->filterCriteria[column].blanksListed = blanks;
    // Four distinct values and a blank give 4 + 3 + 2 = 9 entries.
    return values + 3 + (blanks ? 2 : 0);
}

// The entry of the filter list that the column's criterion stands for.
static int FilterListSelection(HWND window, const FilterCriterion* criterion, int count)
{
    const FilterCondition* first = &criterion->conditions[0];
    int single = criterion->conditions[1].type == FCT_NONE;
    // Tested before the conditions, so a top-ten criterion is recognised whatever they hold.
    if (criterion->top10) return FILTER_ITEM_TOP_TEN;
    if (first->type == FCT_NONE) return FILTER_ITEM_ALL;
    // The blanks pair is found from the end: with 9 entries, item 7 stands for blanks and item 8
    // for non-blanks.
    if (criterion->blanksListed && single && first->type == FCT_BLANKS) return count - 2;
    if (criterion->blanksListed && single && first->type == FCT_NON_BLANKS) return count - 1;
    if (first->type == FCT_COMPARE && first->op == 2 && single && first->text) {
        // The search begins after the custom entry but wraps round to the top, and it can also hit
        // the blanks pair. Hence the check below that the hit is a value.
        int found = (int)SendMessageW(window, LB_FINDSTRINGEXACT, FILTER_ITEM_CUSTOM, (LPARAM)first->text);
        int values = count - (criterion->blanksListed ? 2 : 0);
        if (found >= FILTER_ITEM_FIRST_VALUE && found < values) return found;
    }
    // Whatever no single entry expresses, such as two conditions or a value no longer listed,
    // shows as custom.
    return FILTER_ITEM_CUSTOM;
}

// ---------------------------------------------------------------------------
// Opening and placing
// ---------------------------------------------------------------------------

void ConvertClientRectToScreen(RECT* out, const RECT* client)
{
    POINT corners[2] = {{client->left, client->top}, {client->right, client->bottom}};
    // A NULL target window means screen coordinates. Without a main window the rectangle is passed
    // on unchanged.
    if (MainChildWindows.main) MapWindowPoints(MainChildWindows.main, NULL, corners, 2);
    *out = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// A height of whole items for the pixels available: 2 of border, the rest items.
static int WholeItemsHeight(int available, int itemHeight)
{
    // With items of 16 pixels, 100 available pixels give 6 items and a height of 98. Room for less
    // than one item still gives one, 18 pixels. An item height of 0 is returned early because it
    // would divide by zero.
    if (itemHeight <= 0) return available;
    int height = itemHeight * ((available - 2) / itemHeight) + 2;
    return height < itemHeight + 2 ? itemHeight + 2 : height;
}

void PlaceCellArrowList(const ListPlacementRequest* request, const RECT* workArea, RECT* out)
{
    const RECT* button = &request->button;
    int below = workArea->bottom - button->bottom;
    int top, height;
    // Opening upwards needs both too little room below and more room above. With the work area
    // ending at 768, a button from 700 to 716 and 146 wanted, 52 pixels remain below, so the list
    // runs from 554 to 700.
    int above = below < request->wanted && below < button->top;
    if (above) {
        height = WholeItemsHeight(button->top < request->wanted ? button->top : request->wanted, request->itemHeight);
        top = button->top - height;
    } else {
        height = WholeItemsHeight(below < request->wanted ? below : request->wanted, request->itemHeight);
        top = request->kind == LIST_FOR_VALIDATION ? button->bottom - 1 : button->bottom;
    }
    // Right edges are aligned and the list extends to the left; the validation list sits one pixel
    // further left and overlaps the button by one pixel.
    int left = button->right - request->width - (request->kind == LIST_FOR_VALIDATION ? 1 : 0);
    if (left < 0) left = 0;
    *out = {left, top, left + request->width, top + height};
}

// The width of the validation list: the arrow's cell column (or its merged
// range's columns) and 16 pixels more.
static int ValidationListWidth(const GridBody* grid, const DrawingObject* arrow)
{
    int sheet = CurrentWorkbook()->activeSheet;
    int row = arrow->topLeft.row, column = arrow->topLeft.column;
    int first = column, last = column;
    int merged = FindMergedRange(grid, row, column);
    // FindMergedRange gives a negative index for a cell that is not merged; the width is then that
    // of the one column, so 64 pixels become 80.
    if (merged >= 0) {
        first = grid->merged[merged].firstColumn;
        last = grid->merged[merged].lastColumn;
    }
    int width = 0;
    for (int c = first; c <= last; c++) width += GetColumnPixelWidth(sheet, c);
    return width + 16;
}

// Returns 0 when the press is not on an arrow button, leaving it to the caller, and 1 when the
// press is used up, even if no list could be shown.
int OpenCellArrowList(int index, const RECT* objectRect, POINT point)
{
    Workbook* book = CurrentWorkbook();
    GridBody* grid = book ? SheetGrid(book->activeSheet) : NULL;
    if (!grid || index < 0 || index >= grid->objectCount) return 0;
    DrawingObject* arrow = &grid->objects[index];
    // The arrow is the button in the cell's bottom-right corner; the rest of the cell is the cell's.
    int side = ARROW_BUTTON_SIDE;
    // The button shrinks to fit a small cell: an object 12 pixels high gives a side of 11.
    if (side > objectRect->right - objectRect->left - 1) side = objectRect->right - objectRect->left - 1;
    if (side > objectRect->bottom - objectRect->top - 1) side = objectRect->bottom - objectRect->top - 1;
    RECT button = {objectRect->right - 1 - side, objectRect->bottom - 1 - side, objectRect->right - 1,
                   objectRect->bottom - 1};
    if (side <= 0 || !PtInRect(&button, point)) return 0;
    ListKind kind = index == grid->listArrowObject ? LIST_FOR_VALIDATION : LIST_FOR_FILTER;
    if (kind == LIST_FOR_FILTER && (!(grid->filterFlags & 1) || !IsOneCellArrowObject(arrow))) return 0;
    // The old list goes before the new one is recorded; its WM_DESTROY clears ComboList.window.
    if (ComboList.window && IsWindow(ComboList.window)) DestroyWindow(ComboList.window);
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, L"FilterComboList", L"", WS_POPUP, 0, 0, 0, 0,
                                  MainChildWindows.main, NULL, GetModuleHandleW(NULL), NULL);
    if (!window) return 1;
    SetWindowLongPtrW(window, 0, index);
    // The font must be set before the item height is asked for below, because the list box derives
    // that height from it.
    SendMessageW(window, WM_SETFONT, (WPARAM)GetFontHandle(arrow->font), FALSE);
    ComboList.window = window;
    ComboList.sheet = book->activeSheet;
    ComboList.workbook = OpenWorkbooks.current;
    int count = kind == LIST_FOR_VALIDATION ? FillValidationList(window) : FillFilterList(index, window);
    if (count < 0) {
        ComboList.window = NULL;
        DestroyWindow(window);
        return 1;
    }
    arrow->itemCount = (uint16_t)count;
    RECT workArea;
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0)) workArea = {0, 0, 1024, 768};
    ListPlacementRequest request;
    request.kind = kind;
    ConvertClientRectToScreen(&request.button, &button);
    request.itemHeight = (int)SendMessageW(window, LB_GETITEMHEIGHT, 0, 0);
    int lines = count;
    // Only the validation list is held to the arrow's line count: 20 entries with 8 drop lines and
    // 16-pixel items ask for 8 * 16 + 2 = 130 pixels. The filter list asks for all its entries and
    // is cut to the room on the screen.
    if (kind == LIST_FOR_VALIDATION && arrow->dropLines < lines) lines = arrow->dropLines;
    if (lines < 1) lines = 1;
    request.wanted = request.itemHeight * lines + 2;
    request.width = kind == LIST_FOR_VALIDATION ? ValidationListWidth(grid, arrow) : 15 * GridMetrics.charWidth;
    RECT placed;
    PlaceCellArrowList(&request, &workArea, &placed);
    // Shown without activation, so the main window stays active.
    SetWindowPos(window, HWND_TOP, placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (kind == LIST_FOR_VALIDATION) {
        WCHAR* current = NULL;
        int at;
        if (FindCell(&grid->cells, grid->activeCell.row, grid->activeCell.column, &at))
            current = GetCellDisplayText(book->activeSheet, (Cell*)grid->cells.items[at]);
        // The entries are display texts, so the cell's display text is sought. Without a match
        // nothing is selected.
        LRESULT found = SendMessageW(window, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)(current ? current : L""));
        if (found != LB_ERR) SendMessageW(window, LB_SETCURSEL, (WPARAM)found, 0);
        FreeAndNull(&current);
    } else {
        // FillFilterList has already refused a column outside the filter range, so it can index
        // the criteria here.
        int column = GetFilterArrowOrdinal(index);
        SendMessageW(window, LB_SETCURSEL, (WPARAM)FilterListSelection(window, &grid->filterCriteria[column], count),
                     0);
    }
    // The arrow is drawn pressed while the list is open; ChooseFilterComboItem resets this after a
    // choice.
    arrow->pressedPart = 1;
    RedrawObject(index);
    return 1;
}
