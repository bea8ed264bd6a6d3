// What the model asks of the main window: the child-window handles, the
// zoom-dependent grid metrics and the refreshes after a change. Each acts on
// the window only once it exists.
#include "../workbook/workbook.h"

#include <commctrl.h>

MainChildWindowSet MainChildWindows;
GridMetricsRecord GridMetrics;

void UpdateGridMetrics()
{
    Sheet* sheet = ActiveSheet();
    // A zoom outside the valid span counts as 100, so that the metrics stay usable.
    int zoom = sheet && sheet->zoom >= 10 && sheet->zoom <= 400 ? sheet->zoom : 100;
    if (GridMetrics.zoom == zoom) return;
    HDC dc = GetDC(MainChildWindows.main);
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    SIZE zero;
    GetTextExtentPoint32W(dc, L"0", 1, &zero);
    GridMetrics.charWidth = MulDiv(zero.cx, zoom, 100);
    GridMetrics.lineHeight = MulDiv(metrics.tmHeight, zoom, 100) + 1;
    GridMetrics.pixelsPerInchX = MulDiv(GetDeviceCaps(dc, LOGPIXELSX), zoom, 100);
    GridMetrics.pixelsPerInchY = MulDiv(GetDeviceCaps(dc, LOGPIXELSY), zoom, 100);
    ReleaseDC(MainChildWindows.main, dc);
    GridMetrics.zoom = zoom;
}

void EnableToolbarCommand(int command, int enable)
{
    if (MainChildWindows.toolbar) {
        SendMessageW(MainChildWindows.toolbar, TB_ENABLEBUTTON, (WPARAM)command, MAKELPARAM(enable ? TRUE : FALSE, 0));
    }
}

void RefreshFormulaBar()
{
    if (MainChildWindows.formulaBar) InvalidateRect(MainChildWindows.formulaBar, NULL, TRUE);
}

void LayoutMainWindow()
{
    UpdateGridMetrics();
    if (MainChildWindows.main) InvalidateRect(MainChildWindows.main, NULL, TRUE);
}

void ScrollSheetTabsToActive()
{
    Workbook* book = CurrentWorkbook();
    if (!book) return;
    if (book->activeSheet < book->firstVisibleTab) book->firstVisibleTab = (int16_t)book->activeSheet;
    // A first tab that is hidden moves back to the nearest visible one before it.
    while (book->firstVisibleTab > 0 && book->sheets[book->firstVisibleTab] &&
           book->sheets[book->firstVisibleTab]->visibility != 0) {
        book->firstVisibleTab--;
    }
    if (MainChildWindows.main) InvalidateRect(MainChildWindows.main, NULL, FALSE);
}

void RefreshAfterBookSwitch()
{
    LayoutMainWindow();
    RefreshFormulaBar();
    RunActivationMacro(0);
}

// Finds the defined name of the activation entry; the macro itself runs once
// the macro runner is part of the program (until then a found name is left
// alone, so activation has no effect).
void RunActivationMacro(int which)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return;
    Sheet* sheet = ActiveSheet();
    const MacroEntry* entry = NULL;
    if (sheet) entry = which == 0 ? &sheet->activateMacro : &sheet->deactivateMacro;
    if (!entry || !entry->set) entry = which == 0 ? &book->activateMacro : &book->deactivateMacro;
    if (!entry->set || !entry->name) return;
    for (int i = 0; i < book->nameCount; i++) {
        if (book->names[i].name && lstrcmpiW(book->names[i].name, entry->name) == 0) return;
    }
}
