// The settings kept in the registry between runs: the bar switches and the
// AutoCalc function, the rebar's band layout, the recent-file list and where
// they are stored.
#pragma once

#include "workbook/workbook.h"
#include "workbook/services.h"
#include "commands/commands.h"

// ---------------------------------------------------------------------------
// Settings kept in the registry between runs
// ---------------------------------------------------------------------------

// The status bar's AutoCalc functions, in the order of its menu.
enum AutoCalcFunctionCode {
    AUTOCALC_NONE = 0,
    AUTOCALC_AVERAGE = 1,
    AUTOCALC_COUNT = 2,
    AUTOCALC_COUNT_NUMBERS = 3,
    AUTOCALC_MAXIMUM = 4,
    AUTOCALC_MINIMUM = 5,
    AUTOCALC_SUM = 6,
};
// The bar switches of the application window and the AutoCalc function,
// read from the registry at start-up and written back at exit.
struct BarSettingsRecord {
    int32_t toolbarShown;       // 1 shown, 0 hidden
    int32_t formulaBarShown;    // 1 shown (on worksheets and macro sheets), 0 hidden
    int32_t statusBarShown;     // 1 shown, 0 hidden
    int32_t autoCalcFunction;   // AutoCalcFunctionCode
};
extern BarSettingsRecord BarSettings;
// Format > Program: the toolbar (416), formula bar (417) and status bar (418)
// shown or hidden, the window laid out again; the status bar's parts are
// written afresh when it is shown.
void CmdToggleToolbar(WPARAM command);
void CmdToggleFormulaBar(WPARAM command);
void CmdToggleStatusBar(WPARAM command);

// Where the settings live: the root (HKEY_CURRENT_USER) and the two subkeys.
// Tests point these at a key of their own.
struct SettingsStoreRecord {
    HKEY root;
    const WCHAR* optionsKey;
    const WCHAR* recentFilesKey;
};
extern SettingsStoreRecord SettingsStore;

// Band style bit that marks a band hidden in the stored layout.
enum { BAND_STYLE_HIDDEN = 8 };
// One rebar band as stored: its index in the rebar, its style and its width.
struct BandSettings {
    int position;
    int style;
    int width;
};
// The two bands (toolbar, id 7; formula bar, id 9) in rebar order: the view
// inserts them as ReadBarLayout leaves them and keeps them current while it
// runs, so SaveBarLayout finds their positions, styles and widths here.
struct BarLayoutRecord {
    BandSettings toolbar;
    BandSettings formulaBar;
    int formulaBarFirst; // 1 when the formula-bar band is inserted before the toolbar band
};
extern BarLayoutRecord BarLayout;


// Reads the nine recent-file slots (slots left as they are when the key is
// missing; a missing, mistyped or over-long value leaves its slot NULL).
void LoadRecentFiles();
// Writes the nine slots, an empty string for each unused one; silent on failure.
void SaveRecentFiles();
// Frees the nine slots and clears them.
void FreeRecentFiles();
// Sets BarLayout and the bar switches from the stored layout, or the defaults
// (toolbar first, both bands clientWidth wide and shown) when no 24-byte layout
// is stored; then the status bar switch and AutoCalc function when stored.
void ReadBarLayout(int clientWidth);
// Writes BarLayout (hidden bit from the switches) and the status bar settings;
// silent when the key cannot be created.
void SaveBarLayout();
