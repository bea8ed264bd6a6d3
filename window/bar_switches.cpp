// The application's bar switches from the Format menu: the toolbar, the
// formula bar and the status bar shown or hidden (CmdToggleToolbar,
// CmdToggleFormulaBar, CmdToggleStatusBar). They change no workbook and push
// no undo record; the registry keeps them between runs.
#include "window/cell_entry.h"
#include "window/registry_settings.h"
#include "workbook/services.h"

void CmdToggleToolbar(WPARAM command)
{
    (void)command;
    BarSettings.toolbarShown = !BarSettings.toolbarShown;
    LayoutMainWindow();
}

void CmdToggleFormulaBar(WPARAM command)
{
    (void)command;
    BarSettings.formulaBarShown = !BarSettings.formulaBarShown;
    LayoutMainWindow();
}

void CmdToggleStatusBar(WPARAM command)
{
    (void)command;
    BarSettings.statusBarShown = !BarSettings.statusBarShown;
    // A hidden bar's parts are left as they were: a shown one gets them afresh.
    ShowActiveCellAddress();
    UpdateStatusAutoCalc();
    UpdateEndIndicator();
    LayoutMainWindow();
}
