// What undo, pasting and shifting cells ask of the view: the formula-bar edit
// state, the Edit menu's Undo item text, activating a sheet or a workbook, the
// scroll-range flags and the grid refreshes. Each acts on the window only once
// it exists.
#include "../workbook/workbook.h"

#include <wchar.h>

#include "../resources/resource_ids.h"

int32_t EditMode;
int32_t RowScrollRangeStale;
int32_t ColumnScrollRangeStale;

void SwitchWorkbook(int index)
{
    if (index < 0 || index >= OpenWorkbooks.count) return;
    RunActivationMacro(1);
    OpenWorkbooks.current = index;
    RefreshAfterBookSwitch();
}

void ActivateSheet(int sheet)
{
    Workbook* book = CurrentWorkbook();
    if (!book || sheet < 0 || sheet >= book->sheetCount) return;
    if (sheet != book->activeSheet) {
        RunActivationMacro(1);
        book->activeSheet = sheet;
        RunActivationMacro(0);
    }
    LayoutMainWindow();
    RefreshFormulaBar();
    ScrollSheetTabsToActive();
}

// Placeholder until the grid view draws validation prompts: there is no list
// arrow or prompt to bring in line.
void ShowValidationPrompt()
{
}

void InvalidateGridArea()
{
    if (!MainChildWindows.main) return;
    // Before the panes are laid out the cell area is not known: all of the window is.
    const RECT* area = IsRectEmpty(&GridMetrics.cellArea) ? NULL : &GridMetrics.cellArea;
    InvalidateRect(MainChildWindows.main, area, FALSE);
}

void EndFormulaBarEdit()
{
    EditMode = 0;
    if (MainChildWindows.main) SetFocus(MainChildWindows.main);
}

WCHAR* FormatUndoMenuLabel(WCHAR* out, int capacity)
{
    WCHAR word[64];
    wcsncpy(word, LoadUiString(IDS_UNDO), 63);
    word[63] = 0;
    if (UndoStack.count > 0) {
        const WCHAR* name = GetUndoTypeName(UndoStack.records[UndoStack.count - 1].type);
        swprintf(out, (size_t)capacity, L"%ls %ls\tCtrl+Z", word, name);
    } else {
        swprintf(out, (size_t)capacity, L"%ls\tCtrl+Z", word);
    }
    return out;
}
