// What the window layer offers the layers above it: the wide-text window
// wrappers and the settings kept in the registry between runs.
#pragma once

#include "../workbook/workbook.h"
#include "../workbook/services.h"

// Wide-text window wrappers
// ---------------------------------------------------------------------------

// The one crossing point between the program's UTF-16 texts and windows driven
// through their ANSI forms: texts go through the system ANSI code page in
// 1024-byte stack buffers. A text whose ANSI form exceeds 1023 bytes is cut at
// its last whole character; a text read back is cut at the last whole character
// that fits the caller's capacity, and always terminated.

// Sets the window's text (NULL = empty); the result of SetWindowTextA.
BOOL SetWindowTextWide(HWND window, const WCHAR* text);
// SetWindowTextWide on the dialog's control with that id; 0 when it is missing.
BOOL SetDlgItemTextWide(HWND dialog, int id, const WCHAR* text);
// Reads at most 1023 bytes of the window's text into out (capacity UTF-16
// units, terminator included; nothing written when capacity < 1); the ANSI
// length in bytes that GetWindowTextA returned, 0 for a missing window.
int GetWindowTextWide(HWND window, WCHAR* out, int capacity);
// GetWindowTextWide on the dialog's control with that id; same result.
int GetDlgItemTextWide(HWND dialog, int id, WCHAR* out, int capacity);
// Sends the ANSI form of the message: the text messages (EM_REPLACESEL, the
// list and combo box add, insert and exact-find messages, SB_SETTEXTA) get the
// ANSI form of the UTF-16 text in lParam; WM_GETTEXT, CB_GETLBTEXT and
// LB_GETTEXT read into a 1024-byte buffer and convert into the caller's
// UTF-16 buffer of 256 units (an item too long for the buffer is refused with
// LB_ERR or CB_ERR and an empty text). Every other message goes unchanged. The
// result of the ANSI message: indexes and lengths count ANSI bytes.
LRESULT SendMessageWide(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// SendMessageWide to the dialog's control with that id.
LRESULT SendDlgItemMessageWide(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
// Checks the box when the flag is nonzero, else clears it; BM_SETCHECK's result.
LRESULT SetDlgItemCheck(HWND dialog, int id, int flag);
// 1 when the box is checked; 0 when clear, indeterminate or missing.
int IsDlgItemChecked(HWND dialog, int id);

// ---------------------------------------------------------------------------
// Settings kept in the registry between runs
// ---------------------------------------------------------------------------

// Bar switches of the application window (1 shown, 0 hidden) and the status
// bar's AutoCalc function (0 none, 1 average, 2 count, 3 count of numbers,
// 4 maximum, 5 minimum, 6 sum).
extern int ToolbarShown;
extern int FormulaBarShown;
extern int StatusBarShown;
extern int AutoCalcFunction;

enum { RECENT_FILE_COUNT = 9 };
// The recent-file paths, slot 0 first; NULL for an unused slot.
extern WCHAR* RecentFiles[RECENT_FILE_COUNT];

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

// ---------------------------------------------------------------------------
// The view services and the Edit menu
// ---------------------------------------------------------------------------

// The main window's side of the model's view services, which start-up
// installs with InstallViewServices.
extern const ViewServiceTable MainWindowViewServices;
// Writes the Edit menu's Undo item text for the stack as it stands into out
// (capacity units); returns out.
WCHAR* FormatUndoMenuLabel(WCHAR* out, int capacity);
