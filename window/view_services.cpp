// The view services of the main window: the window side of the refreshes the
// model asks for after a change. Each acts on a window only once it exists.
// Start-up installs MainWindowViewServices; the view calls these routines itself.
#include "window/window.h"
#include "window/cell_entry.h"
#include "window/hyperlinks.h"
#include "window/selection.h"
#include "window/view_layout.h"
#include "workbook/workbook.h"
#include "workbook/services.h"
#include "workbook/workbooks.h"

#include <commctrl.h>

void EnableMainToolbarCommand(int command, int enable)
{
    if (MainChildWindows.toolbar) {
        SendMessageW(MainChildWindows.toolbar, TB_ENABLEBUTTON, (WPARAM)command, MAKELPARAM(enable ? TRUE : FALSE, 0));
    }
}

static void FocusMainWindow()
{
    if (MainChildWindows.main) SetFocus(MainChildWindows.main);
}

static void InvalidateMainGridArea()
{
    if (!MainChildWindows.main) return;
    // Before the panes are laid out the cell area is not known: all of the window is.
    const RECT* area = IsRectEmpty(&GridMetrics.cellArea) ? NULL : &GridMetrics.cellArea;
    InvalidateRect(MainChildWindows.main, area, FALSE);
}

static void GoToMainRange(const CellRange* range, int scroll)
{
    Sheet* sheet = ActiveSheet();
    if (!sheet || (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO)) return;
    CellAddress active = {range->firstRow, range->firstColumn};
    SetSelection(&sheet->grid, range, &active, SELECT_SCROLL);
    if (!scroll) return;
    SetTopRow(range->firstRow, SCROLL_REFRESH_VOLATILE);
    SetLeftColumn(range->firstColumn, SCROLL_REFRESH_VOLATILE);
}

static void SelectActiveSheetRange(const CellRange* range)
{
    Sheet* sheet = ActiveSheet();
    if (sheet) SetSelection(&sheet->grid, range, NULL, SELECT_NO_SCROLL);
}

void GetMainSheetAreaRect(RECT* out)
{
    SetRectEmpty(out);
    if (!MainChildWindows.main) return;
    GetClientRect(MainChildWindows.main, out);
    RECT bar = {0, 0, 0, 0};
    if (MainChildWindows.rebar) GetWindowRect(MainChildWindows.rebar, &bar);
    out->top += bar.bottom - bar.top + 3;
}

static void SelectSingleActiveSheetCell(int row, int column)
{
    Sheet* sheet = ActiveSheet();
    if (sheet) SelectCell(&sheet->grid, CellAddress{(uint16_t)row, (uint8_t)column}, SELECT_MAKE_ACTIVE, SELECT_SCROLL);
}

static void MoveActiveCellInSelection(int row, int column)
{
    GoToCell(row, column);
    InvalidateSelection();
}

const ViewServiceTable MainWindowViewServices = {
    .refreshFormulaBar = RefreshFormulaBarFromActiveCell,
    .layoutMainWindow = LayoutMainView,
    .scrollSheetTabsToActive = ScrollSheetTabStrip,
    .enableToolbarCommand = EnableMainToolbarCommand,
    .endFormulaBarEdit = FocusMainWindow,
    .invalidateGridArea = InvalidateMainGridArea,
    .showValidationPrompt = PlaceValidationPrompt,
    .getSheetAreaRect = GetMainSheetAreaRect,
    .updateMainTitle = UpdateMainWindowTitle,
    .finishCellEntry = FinishCellEntryBeforeMove,
    .goToRange = GoToMainRange,
    .selectRange = SelectActiveSheetRange,
    .selectSingleCell = SelectSingleActiveSheetCell,
    .moveActiveCellTo = MoveActiveCellInSelection,
};
