// What the model asks of the main window: the child-window handles and the
// refreshes after a change. Each acts on the window only once it exists.
#include "../workbook/workbook.h"

#include <commctrl.h>

MainChildWindowSet MainChildWindows;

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
