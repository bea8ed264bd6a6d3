// The window classes, the main window and its children, and the tables that
// dispatch its messages and commands.
#pragma once

#include "workbook/workbook.h"
#include "workbook/services.h"
#include "commands/commands.h"

// ---------------------------------------------------------------------------
// Window classes, the main window and its dispatch tables
// ---------------------------------------------------------------------------
// The main window's children that only the view talks to (the model's share
// is MainChildWindows); each NULL while absent.
struct FrameChildWindowSet {
    HWND verticalScroll;        // ScrollControl, id 3
    HWND horizontalScroll;      // ScrollControl, id 4
    HWND cornerBox;             // STATIC between the two scroll controls
    HWND tabArrows;             // up-down control, id 6: position 1 of 0 to 2
    HWND statusBar;             // id 11
    WNDPROC formulaBarProc;     // the formula bar's own window procedure
};
extern FrameChildWindowSet FrameChildWindows;

// The view's drawing objects made at start-up beside SharedDrawingTools (whose
// uiFont is the user-interface font); deleted by FreeGdiResources.
enum { PATTERN_BRUSH_COUNT = 17 };
struct ViewDrawingToolSet {
    HFONT uiBoldFont;                               // the user-interface font at weight 700
    HBRUSH patternBrushes[PATTERN_BRUSH_COUNT];     // fill patterns 2 to 18, from bitmaps 23 to 39
};
extern ViewDrawingToolSet ViewDrawingTools;

// Timer state shared with the handlers that start timers 1 and 2.
struct MainTimerRecord {
    LPARAM autoScrollPoint;     // client position, packed as in WM_MOUSEMOVE, of the last move of a drag
    int32_t commentTimerOn;     // 1 while timer 2 runs
    CellAddress commentCell;    // the cell whose press started timer 2
};
extern MainTimerRecord MainTimers;
enum { AUTO_SCROLL_TIMER = 1, COMMENT_TIMER = 2 };


// Whether a window class has a procedure of its own; a class without one takes
// the default window procedure, so its windows paint and answer nothing.
enum HandlerState { NO_OWN_PROCEDURE = 0, OWN_PROCEDURE = 1 };

struct WindowClassEntry {
    const WCHAR* name;
    WNDPROC procedure;
    const char* procedureName;
    UINT style;
    int extraBytes;
    HandlerState state;
};
enum { WINDOW_CLASS_COUNT = 19 };
extern const WindowClassEntry WindowClassTable[WINDOW_CLASS_COUNT];
// 0 when all nineteen classes are registered; 1 at the first failure (the later ones are not tried).
int RegisterWindowClasses();

// A message of the main window; a row with no handler goes to the default
// window procedure, which shows nothing and changes nothing of the model.
typedef LRESULT (*MainMessageHandler)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
struct MainMessageEntry {
    UINT message;
    MainMessageHandler handler;     // NULL: the program does not handle the message
};
enum { MAIN_MESSAGE_COUNT = 20 };
extern const MainMessageEntry MainMessageTable[MAIN_MESSAGE_COUNT];

// A menu, accelerator or toolbar command; a row with no handler does nothing.
typedef void (*CommandHandler)(WPARAM command);
struct CommandEntry {
    WORD id;
    CommandHandler handler;         // NULL: the command is not available
};
enum { COMMAND_COUNT = 101 };
extern const CommandEntry CommandTable[COMMAND_COUNT];
// The row of the command id, or NULL.
const CommandEntry* FindCommand(WORD id);

// Creates the main window and its children; MainChildWindows.main stays NULL
// when the main window could not be made, and then nothing else is created.
void CreateMainWindows();
// The rebar's current band order, styles and widths copied into BarLayout.
void CaptureBarLayout();
LRESULT CALLBACK CellvaneWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
