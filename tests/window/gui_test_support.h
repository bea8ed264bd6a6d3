// Driving the program through its real window: a fixture that starts the main
// window once per test process at a fixed size and resets the process-wide
// state between tests; keys, typing and clicks that go through the real
// message loop; message boxes and dialogs answered from a per-test script by a
// WH_CBT hook; a watchdog that ends any modal loop; pictures of windows.
#pragma once

#include "tests/common/message_pump.h"
#include "tests/common/test_support.h"
#include "tests/window/screen_capture.h"
#include "window/window.h"
#include "window/cell_entry.h"
#include "window/grid_painting.h"
#include "window/hyperlinks.h"
#include "window/main_window.h"
#include "window/menu_state.h"
#include "window/registry_settings.h"
#include "window/selection.h"
#include "window/view_layout.h"

#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

enum { GUI_WINDOW_WIDTH = 800, GUI_WINDOW_HEIGHT = 600 };

// Where the GUI tests keep their settings instead of the program's own keys.
extern const WCHAR GuiSettingsRoot[];
// Deletes a registry key with everything below it (nothing when it is missing).
void DeleteRegistryTree(HKEY parent, const WCHAR* name);

// One scripted answer: the next dialog or message box must show a text that
// contains `text` (empty: any text); it is ended with the answer's button id.
// A file dialog first gets the file name typed into its name box and the
// entry of its file-type list chosen (1 the first; 0 leaves the list). A
// message (WM_CLOSE, as a user closing the program while the box is up) can
// be posted to the main window just before the answer, so that the box's own
// loop dispatches it.
// A dialog of the program's own can be filled first as a user would, by
// `fill` with the dialog's window, from the dialog's own modal loop; what fill
// sends runs at once and what it posts runs before the answer.
struct DialogAnswer {
    std::wstring text;
    int answer;
    std::wstring fileName = L"";
    int fileType = 0;
    UINT mainMessage = 0;   // 0: none
    // Called with the dialog once it is set up and before the answer, to read
    // its controls and change them as a user would; empty: none.
    std::function<void(HWND dialog)> prepare = {};
};
// The answers for this test's dialogs, in order. A dialog beyond the script
// fails the test and is cancelled; more dialogs in one test than the cap
// (DIALOG_ANSWER_CAP unless the test sets another) fail it too, so that a box
// shown again after each answer cannot loop for ever.
enum { DIALOG_ANSWER_CAP = 20 };
void ExpectDialogs(std::vector<DialogAnswer> script);
// Sets this test's cap on answered dialogs (each real box costs about two
// seconds under Wine, so a test of the cap itself uses a small one).
void SetDialogAnswerCap(int cap);
// The texts of the dialogs answered in this test, in order.
const std::vector<std::wstring>& AnsweredDialogs();

// The watchdog ends every menu and dialog of the thread and fails the test
// when a test's modal loop is still running after this many milliseconds.
void SetWatchdogDelay(int milliseconds);

// The pump (tests/common/message_pump.h) runs the real loop step,
// ProcessLoopMessage, on every message once the program has started.
// The quit message the loop saw since the test began: 1 and its code in *code, or 0.
int QuitMessageSeen(int* code);

// Keys go to the focus window (the main window when none) with the modifier
// keys held in the thread's key state, so the accelerators and
// TranslateMessage see them as a user's keys.
enum KeyModifier { KEY_PLAIN = 0, KEY_CTRL = 1, KEY_SHIFT = 2, KEY_ALT = 4 };
void Key(UINT virtualKey, int modifiers = KEY_PLAIN);
// Each character as a WM_CHAR to the focus window, through the loop.
void Type(const wchar_t* text);
// A left click at the client point of the window: the cursor is moved there
// first, since handlers read the message position.
void Click(HWND window, int x, int y);

// WM_COMMAND words and lParams that reached the main window since the test began.
struct SeenCommand {
    WORD id;
    LPARAM source;
};
const std::vector<SeenCommand>& SeenCommands();

// The submenu of the menu whose item has the text, searched by position; NULL when none.
HMENU SubmenuNamed(HMENU menu, const wchar_t* text);
// Opens the main menu's Edit menu as the menu loop does and reads its Undo item.
std::wstring UndoItemText();

// The entered text of the active sheet's cell: "(none)" without a cell, "(null)" for a cell without text.
std::wstring EnteredTextAt(int row, int column);
// Selects the range of the active sheet with its first cell active, scrolled into view.
void SelectCells(int firstRow, int firstColumn, int lastRow, int lastColumn);
// The text of a dialog's control, up to 63 characters.
std::wstring DialogItemText(HWND dialog, int id);
// The page a property sheet shows.
inline HWND CurrentSheetPage(HWND sheet)
{
    return (HWND)SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
}
// Chooses the item of the dialog's drop-down list as a user does (CBN_SELCHANGE).
inline void ChooseComboItem(HWND dialog, int id, int index)
{
    SendDlgItemMessageW(dialog, id, CB_SETCURSEL, (WPARAM)index, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)GetDlgItem(dialog, id));
}
inline bool IsDlgItemVisible(HWND dialog, int id)
{
    return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE;
}

// Paints the window's client area into a 32-bit DIB of its size (WM_PRINTCLIENT, then the children with WM_PRINT).
int PaintWindowIntoImage(HWND window, PixelImage* out);

// Sends the Format command (Format Cells, or the chart or object sheet for
// what is selected) with the script expected, and checks every answer was used.
void RunFormatCommand(std::vector<DialogAnswer> script);

// The inside of a cell of the active sheet as the screen shows it (after the
// main window has painted), `margin` pixels left out on each side for the
// gridlines and the active cell's frame; 1, or 0 when it could not be read.
int CaptureCellInside(int row, int column, int margin, PixelImage* out);

// Property sheets. The harness answers a sheet as soon as it is activated,
// before the sheet has made its pages: the answer's `drive` runs from the
// sheet's own modal loop instead (its caption checked first), through a
// message posted before the harness posts the answer. A nested sheet opened
// by a drive gets its own answer; its modal loop also dispatches the outer
// sheet's answer, so a drive opens nested sheets last.
DialogAnswer PropertySheetAnswer(const wchar_t* caption, int answer, std::function<void(HWND sheet)> drive);
// The sheet's current page, its index, and a switch of pages as a click on
// its tab does (FALSE when the page left refused).
HWND PropertySheetPage(HWND sheet);
int PropertySheetPageIndex(HWND sheet);
BOOL ShowPropertySheetPage(HWND sheet, int index);
// The number of tabs and the text of one.
int PropertySheetTabCount(HWND sheet);
std::wstring PropertySheetTabText(HWND sheet, int index);

// Base fixture: the program's main window up at GUI_WINDOW_WIDTH x
// GUI_WINDOW_HEIGHT with one empty workbook, real message boxes answered only
// from the script, and the watchdog running.
class GuiTest : public ModelTest {
protected:
    void SetUp() override;
    void TearDown() override;
};
