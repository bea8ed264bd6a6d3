// The formula bar: FormulaBarEditProc, which decides what Enter, Tab, the
// arrows, Esc, F2 and Alt+Enter mean while a cell is entered or edited, and
// RefreshFormulaBarFromActiveCell, which shows the active cell's text again.
// The bar holds the whole text in UTF-16: nothing is cut or passed through a
// code page on the way in or out.
#include "window/cell_entry.h"
#include "window/drag_operations.h"
#include "window/main_window.h"
#include "window/selection.h"
#include "workbook/cells.h"
#include "workbook/drawing_objects.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/workbooks.h"
#include "resources/resource_ids.h"

#include <string.h>
#include <wchar.h>

enum { NUMPAD_DECIMAL_SCAN_CODE = 0x53 };

static int KeyDown(int key)
{
    return (GetKeyState(key) & 0x8000) != 0;
}

// The active sheet's selection as a range of the current workbook.
static SheetRange ActiveSelectionRange()
{
    Workbook* book = CurrentWorkbook();
    return SheetRange{(int16_t)book->activeSheet, book->sheets[book->activeSheet]->grid.selection};
}

// Puts the text into the bar with the caret at the start, as unmodified.
static void ShowInBar(const WCHAR* text)
{
    HWND bar = MainChildWindows.formulaBar;
    SetWindowTextW(bar, text);
    SendMessageW(bar, EM_SETSEL, 0, 0);
    SendMessageW(bar, EM_SETMODIFY, FALSE, 0);
}

void RefreshFormulaBarFromActiveCell()
{
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    if (MainChildWindows.formulaBar && sheet && (sheet->kind == SK_WORKSHEET || sheet->kind == SK_MACRO)) {
        CellAddress at;
        GetActiveCellOrMergeStart(&sheet->grid, &at);
        SheetRange position = {(int16_t)book->activeSheet, {at.row, at.column, at.row, at.column}};
        uint16_t xf = GetCellXfIndex(book->activeSheet, at.row, at.column);
        int hidden = (sheet->grid.viewFlags & SVF_PROTECTED) && xf < book->xfCount &&
                     (book->xfs[xf].flags & XF_FORMULA_HIDDEN);
        const WCHAR* text = hidden ? L"" : GetCellTextOrEmpty(&position);
        WCHAR* braced = NULL;
        if (!hidden && EditMode != EDIT_EDITING && IsInArrayFormula(at.row, at.column)) {
            size_t length = wcslen(text);
            if (AllocOrComplain(&braced, (length + 3) * sizeof(WCHAR))) {
                braced[0] = L'{';
                memcpy(braced + 1, text, length * sizeof(WCHAR));
                braced[length + 1] = L'}';
                braced[length + 2] = 0;
            }
        }
        ShowInBar(braced ? braced : text);
        FreeAndNull(&braced);
    }
    ShowActiveCellAddress();
    UpdateStatusAutoCalc();
}

int FinishCellEntryBeforeMove()
{
    if (EditMode == EDIT_NONE) return 1;
    if (CheckArrayPartEdit()) return 0;
    return CommitCellEntry(ENTRY_PLAIN);
}

static LRESULT PassOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcW(FrameChildWindows.formulaBarProc, window, message, wParam, lParam);
}

// Ctrl+Shift+Enter: the bar's formula into every cell of the selection,
// unless a merged area meets it.
static void CommitArrayEntry()
{
    SheetRange selection = ActiveSelectionRange();
    if (RejectMergedCellsInRange(&selection, MERGE_SILENT)) {
        ShowMessageText(LoadUiString(IDS_ARRAY_IN_MERGED_CELLS), L"Cellvane", MB_OK);
        return;
    }
    CommitCellEntry(ENTRY_ARRAY);
}

static LRESULT BarOnKeyDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (wParam) {
    case VK_RETURN:
        // The character message commits a plain entry.
        if (KeyDown(VK_CONTROL) && KeyDown(VK_SHIFT)) CommitArrayEntry();
        return 0;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        if (EditMode != EDIT_ENTERING) break;
        if (CommitCellEntry(ENTRY_PLAIN)) {
            if (wParam == VK_LEFT) MoveCursorLeft();
            else if (wParam == VK_UP) MoveCursorUp();
            else if (wParam == VK_RIGHT) MoveCursorRight();
            else MoveCursorDown();
        }
        return 0;
    case VK_F2:
        if (EditMode != EDIT_NONE) EditMode = EditMode == EDIT_ENTERING ? EDIT_EDITING : EDIT_ENTERING;
        break;
    default:
        break;
    }
    return PassOn(window, message, wParam, lParam);
}

static LRESULT BarOnChar(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (wParam) {
    case L'\t':
        if (!CheckArrayPartEdit() && CommitCellEntry(ENTRY_PLAIN)) MoveActiveCellOnTab();
        return 0;
    case L'\r':
        if (!CheckArrayPartEdit() && CommitCellEntry(ENTRY_PLAIN)) MoveActiveCellOnEnter();
        return 0;
    case VK_ESCAPE:
        EditMode = EDIT_NONE;
        RefreshFormulaBarFromActiveCell();
        if (MainChildWindows.main) SetFocus(MainChildWindows.main);
        return 0;
    case L'.':
        if (((lParam >> 16) & 0xFF) == NUMPAD_DECIMAL_SCAN_CODE) wParam = FormulaDecimalSeparator();
        break;
    case L'\n':
        // The line feed that Ctrl+Enter translates to: Ctrl+Shift+Enter has
        // committed an array entry, and a plain line break is Alt+Enter's.
        if (KeyDown(VK_CONTROL)) return 0;
        break;
    default:
        break;
    }
    return PassOn(window, message, wParam, lParam);
}

static LRESULT BarOnLButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!ActiveSheet()) return PassOn(window, message, wParam, lParam);
    SheetRange selection = ActiveSelectionRange();
    if (RejectProtectedCellEdit(&selection) || RejectActiveCellArrayEdit()) return 0;
    EndModeOff();
    EditModeState was = EditMode;
    EditMode = EDIT_EDITING;
    if (was == EDIT_NONE) RefreshFormulaBarFromActiveCell();
    return PassOn(window, message, wParam, lParam);
}

LRESULT CALLBACK FormulaBarEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Keys typed while a box is up belong to the box, not to the next entry.
    if (IsMessageBoxShowing() && message >= WM_KEYFIRST && message <= WM_KEYLAST) return 0;
    // A key or a click in the bar ends the pointing at cells of the grid.
    if (message == WM_KEYDOWN || message == WM_CHAR || message == WM_LBUTTONDOWN) LeavePointMode();
    switch (message) {
    case WM_KEYDOWN:
        return BarOnKeyDown(window, message, wParam, lParam);
    case WM_CHAR:
        return BarOnChar(window, message, wParam, lParam);
    case WM_SYSKEYDOWN:
        // Alt+Enter breaks the line; no other Alt key leaves the bar.
        if (wParam == VK_RETURN) SendMessageW(window, EM_REPLACESEL, TRUE, (LPARAM)L"\n");
        return 0;
    case WM_SYSCHAR:
    case WM_SYSCOMMAND:
        return 0;
    case WM_LBUTTONDOWN:
        return BarOnLButtonDown(window, message, wParam, lParam);
    default:
        return PassOn(window, message, wParam, lParam);
    }
}
