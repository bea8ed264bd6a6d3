// The keys typed while the main window has the focus: MainOnKeyDown turns key
// presses into moves, selection changes, paging, End mode, workbook and sheet
// switching, recalculation and macro shortcuts; MainOnChar into Tab and Enter
// moves, object cycling and the start of a cell entry. The message loop is
// wide, so a character arrives here as one UTF-16 unit (a Hangul syllable
// whole) and goes on to the formula bar as such.
#include "window/cell_entry.h"
#include "window/hyperlinks.h"
#include "window/main_window.h"
#include "window/selection.h"
#include "window/view_layout.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"
#include "workbook/screen_invalidation.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"
#include "resources/resource_ids.h"

#include <wchar.h>

KeyboardStateRecord KeyboardState;

enum { LAST_ROW = 65535 };
// The built-in percent formats "0%" and "0.00%": typed digits go before the sign.
enum { PERCENT_FORMAT = 9, PERCENT_DECIMALS_FORMAT = 10 };
// The BIFF NAME flag of a command macro on a macro sheet.
enum { NAME_COMMAND_MACRO = 0x0008 };

void EndModeOff()
{
    if (!KeyboardState.endMode) return;
    KeyboardState.endMode = 0;
    UpdateEndIndicator();
}

static int KeyHeld(int key)
{
    return (GetKeyState(key) & 0x8000) != 0;
}

static SelectionExtendFlag ExtendWhenShift()
{
    return KeyHeld(VK_SHIFT) ? SELECT_EXTEND : SELECT_MOVE;
}

// After Page Up or Page Down: the row becomes the active row and the only
// selected cell, without scrolling again.
static void ActivatePagedRow(GridBody* grid, int row)
{
    CellAddress before = grid->activeCell;
    CellAddress at = {(uint16_t)row, grid->activeCell.column};
    grid->activeCell = at;
    InvalidateActiveCellMove(before, at);
    SelectCell(grid, at, SELECT_KEEP_ACTIVE, SELECT_NO_SCROLL);
    RefreshFormulaBarFromActiveCell();
    PlaceValidationPrompt();
}

// Home: to the split column of the active row, or with Ctrl of the split row;
// with Shift the selection's first column (and row) move there instead.
static void GoHome(GridBody* grid, int ctrl)
{
    CellAddress target = {ctrl ? grid->split.row : grid->activeCell.row, grid->split.column};
    if (KeyHeld(VK_SHIFT)) {
        CellRange range = grid->selection;
        range.firstColumn = target.column;
        if (ctrl) range.firstRow = target.row;
        SetSelection(grid, &range, NULL, SELECT_NO_SCROLL);
    } else {
        SelectCell(grid, target, SELECT_MAKE_ACTIVE, SELECT_SCROLL);
    }
}

// The key on a worksheet or macro sheet: 1 when it was handled (its result in
// *result), 0 when it goes on to the keys of every sheet kind.
static int GridKeyDown(int sheet, GridBody* grid, WPARAM key, LRESULT* result)
{
    int ctrl = KeyHeld(VK_CONTROL);
    *result = 0;
    switch (key) {
    case VK_RETURN:
    case VK_SHIFT:
    case VK_CONTROL:
        return 0;
    case VK_PRIOR:
        if (ctrl || EditMode != EDIT_NONE || grid->scrollOrigin.row <= grid->split.row) return 0;
        ActivatePagedRow(grid, ScrollPageUp());
        return 1;
    case VK_NEXT:
        if (ctrl || EditMode != EDIT_NONE || grid->scrollOrigin.row >= LAST_ROW) return 0;
        ActivatePagedRow(grid, ScrollPageDown());
        return 1;
    case VK_END:
        if (ctrl) {
            GoToLastUsedCell(sheet, grid, ExtendWhenShift());
        } else {
            KeyboardState.endMode = !KeyboardState.endMode;
            UpdateEndIndicator();
        }
        return 1;
    case VK_HOME:
        if (KeyboardState.endMode && !ctrl) GoToLastUsedCell(sheet, grid, ExtendWhenShift());
        else GoHome(grid, ctrl);
        EndModeOff();
        return 1;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        if (ctrl || KeyboardState.endMode) {
            BlockJumpSource source = ctrl ? JUMP_FROM_CTRL : JUMP_FROM_END_MODE;
            int direction = key == VK_LEFT || key == VK_UP ? -1 : 1;
            if (key == VK_LEFT || key == VK_RIGHT) JumpToBlockEdgeHorizontal(grid, direction, source, ExtendWhenShift());
            else JumpToBlockEdgeVertical(grid, direction, source, ExtendWhenShift());
            UpdateEndIndicator();
        } else if (key == VK_LEFT) {
            MoveCursorLeft();
        } else if (key == VK_UP) {
            MoveCursorUp();
        } else if (key == VK_RIGHT) {
            MoveCursorRight();
        } else {
            MoveCursorDown();
        }
        return 1;
    }
    case VK_DELETE: {
        EndModeOff();
        const CommandEntry* clear = FindCommand(IDM_CLEAR_CONTENTS);
        if (clear && clear->handler) clear->handler(IDM_CLEAR_CONTENTS);
        return 1;
    }
    case VK_F2:
        EndModeOff();
        BeginCellEdit();
        return 1;
    default:
        EndModeOff();
        return 0;
    }
}

// Ctrl+letter: the first command macro of the current workbook whose
// shortcut is the key's letter (case folded) runs; 1 when one did.
static int RunShortcutMacro(WPARAM key)
{
    WCHAR letter = (WCHAR)MapVirtualKeyW((UINT)key, MAPVK_VK_TO_CHAR);
    if (!letter) return 0;
    letter = (WCHAR)(UINT_PTR)CharUpperW((WCHAR*)(UINT_PTR)letter);
    Workbook* book = CurrentWorkbook();
    for (int i = 0; i < book->nameCount; i++) {
        const DefinedName* name = &book->names[i];
        WCHAR shortcut = (WCHAR)(UINT_PTR)CharUpperW((WCHAR*)(UINT_PTR)(WCHAR)name->shortcut);
        if (!(name->flags & NAME_COMMAND_MACRO) || !name->shortcut || shortcut != letter) continue;
        Sheet* sheet = ActiveSheet();
        EvalContext context = {book->activeSheet, sheet->grid.activeCell.row, sheet->grid.activeCell.column, 0};
        CellValue caller = {};
        caller.type = VAL_ERROR;
        caller.error = ERR_REF;
        CellValue result = {};
        RunDefinedNameMacro(NULL, 0, &result, i, &context, &caller);
        FreeCellValue(&result);
        return 1;
    }
    return 0;
}

// The keys of every sheet kind.
static LRESULT AnyKeyDown(WPARAM key)
{
    int ctrl = KeyHeld(VK_CONTROL);
    switch (key) {
    case VK_TAB: {
        if (!ctrl) return 1;
        int count = OpenWorkbooks.count;
        SwitchWorkbook((OpenWorkbooks.current + (KeyHeld(VK_SHIFT) ? count - 1 : 1)) % count);
        return 0;
    }
    case VK_PRIOR:
        if (ctrl) ActivatePreviousSheet();
        return 0;
    case VK_NEXT:
        if (ctrl) ActivateNextSheet();
        return 0;
    case VK_F9:
        RecalculateWorkbook();
        return 0;
    default:
        return ctrl && RunShortcutMacro(key) ? 0 : 1;
    }
}

static int ShowsGrid(const Sheet* sheet)
{
    return sheet && (sheet->kind == SK_WORKSHEET || sheet->kind == SK_MACRO);
}

LRESULT MainOnKeyDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)window, (void)message, (void)lParam;
    Sheet* sheet = ActiveSheet();
    if (!sheet) return 1;
    if (IsMessageBoxShowing()) return 0;    // typed at the box
    LRESULT result = 0;
    if (ShowsGrid(sheet) && GridKeyDown(CurrentWorkbook()->activeSheet, &sheet->grid, wParam, &result)) return result;
    return AnyKeyDown(wParam);
}

// Tab with an object selected: the next (Shift: previous) drawing object in
// the sheet's order, cyclically, passing over list arrows and comments.
static void CycleSelectedObject(GridBody* grid)
{
    int step = KeyHeld(VK_SHIFT) ? -1 : 1;
    int old = grid->selectedObject;
    for (int n = 1; n <= grid->objectCount; n++) {
        int i = ((old + step * n) % grid->objectCount + grid->objectCount) % grid->objectCount;
        const DrawingObject* object = &grid->objects[i];
        if (object->placement == 1 || object->type == OT_COMMENT) continue;
        grid->selectedObject = i;
        RedrawObject(old);
        RedrawObject(i);
        return;
    }
}

// Enter in End mode: to the sheet's last used column in the active row, or
// with Shift the selection's columns spanning from the active column to it.
static void EnterInEndMode(int sheet, GridBody* grid)
{
    CellAddress target = {grid->activeCell.row, (uint8_t)LastUsedColumn(sheet)};
    if (KeyHeld(VK_SHIFT)) {
        CellRange range = grid->selection;
        int from = grid->activeCell.column, to = target.column;
        range.firstColumn = (uint8_t)(from < to ? from : to);
        range.lastColumn = (uint8_t)(from < to ? to : from);
        SetSelection(grid, &range, NULL, SELECT_NO_SCROLL);
    } else {
        SelectCell(grid, target, SELECT_MAKE_ACTIVE, SELECT_SCROLL);
    }
    EndModeOff();
}

// A character typed into the grid starts an entry in the formula bar (or goes
// on with it), unless the protection or array guard refuses.
static void TypeIntoEntry(int sheet, GridBody* grid, WCHAR ch, LPARAM keyData)
{
    SheetRange selection = {(int16_t)sheet, grid->selection};
    if (RejectProtectedCellEdit(&selection) || RejectPartialArrayEdit(&selection)) return;
    if (ch < 32 && ch != L'\b') return;
    HWND bar = MainChildWindows.formulaBar;
    if (!bar) return;
    if (EditMode == EDIT_NONE) {
        SetWindowTextW(bar, L"");
        EditMode = EDIT_ENTERING;
        SetFocus(bar);
        Workbook* book = CurrentWorkbook();
        uint16_t xf = GetCellXfIndex(sheet, grid->activeCell.row, grid->activeCell.column);
        int format = xf < book->xfCount ? book->xfs[xf].numberFormat : 0;
        if (ch >= L'0' && ch <= L'9' && (format == PERCENT_FORMAT || format == PERCENT_DECIMALS_FORMAT)) {
            SetWindowTextW(bar, L"%");
            SendMessageW(bar, EM_SETSEL, 0, 0);
        }
    }
    // Backspace in the grid starts an empty entry and goes no further.
    if (ch != L'\b') SendMessageW(bar, WM_CHAR, (WPARAM)ch, keyData);
}

LRESULT MainOnChar(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)window, (void)message;
    Sheet* sheet = ActiveSheet();
    if (!ShowsGrid(sheet) || KeyHeld(VK_CONTROL) || IsMessageBoxShowing()) return 0;
    int index = CurrentWorkbook()->activeSheet;
    GridBody* grid = &sheet->grid;
    switch (wParam) {
    case L'\t':
        if (grid->selectedObject >= 0 && grid->objectCount > 0) CycleSelectedObject(grid);
        else MoveActiveCellOnTab();
        break;
    case L'\r':
        // Enter follows the active cell's link; only a cell without one moves on.
        if (KeyboardState.endMode) EnterInEndMode(index, grid);
        else if (KeyHeld(VK_SHIFT) || !FollowHyperlink(grid, grid->activeCell.row, grid->activeCell.column))
            MoveActiveCellOnEnter();
        break;
    case VK_ESCAPE:
        break;
    default:
        TypeIntoEntry(index, grid, (WCHAR)wParam, lParam);
        break;
    }
    return 0;
}
