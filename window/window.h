// What the other folders need of the window layer: the view services that
// start-up installs, start-up itself, the message loop and shut-down. The
// window's own files share the topic headers beside this one.
#pragma once

#include "workbook/workbook.h"
#include "workbook/services.h"
#include "commands/commands.h"

// ---------------------------------------------------------------------------
// The view services and the Edit menu
// ---------------------------------------------------------------------------

// The main window's side of the model's view services, which start-up
// installs with InstallViewServices.
extern const ViewServiceTable MainWindowViewServices;
// Writes the Edit menu's Undo item text for the stack as it stands into out
// (capacity units); returns out.
WCHAR* FormatUndoMenuLabel(WCHAR* out, int capacity);

// ---------------------------------------------------------------------------
// The application: start-up, the message loop and shut-down
// ---------------------------------------------------------------------------

// Process-wide handles of the running program.
struct ApplicationRecord {
    HINSTANCE instance;         // every resource load and window creation uses it
    HACCEL accelerators;        // table 50, loaded at the end of start-up; NULL before
    UINT clipboardFormat;       // the private format "Cellvane" that marks the program's own cell block
    int32_t translatingAccelerator; // 1 while the loop looks a key up in the accelerators
};
extern ApplicationRecord Application;

// Start-up from the instance, the command-line tail (CommandLineTail) and the
// show command: 0 when the main window is up and the loop may run; 1 when a
// window class could not be registered, 16 when the main window could not be
// made (nothing shown in either case).
int StartApplication(HINSTANCE instance, const WCHAR* commandLine, int show);
// What follows the program's name on the UTF-16 command line (the program's
// name ends at its closing quote when it starts with one, else at the first
// blank), without the blanks before it: the path to open, kept UTF-16 so that
// a name outside the ANSI code page opens its own file.
const WCHAR* CommandLineTail(const WCHAR* commandLine);
// One message of the loop: the accelerators, character translation, the click
// that only closes an open drop-down list, else dispatch.
void ProcessLoopMessage(MSG* message);
// Runs the loop until the quit message; its exit code.
int RunMessageLoop();
// After the loop: recent files and bar layout written back, shared objects freed.
void ShutDownApplication();
// Makes the user-interface fonts from the main window's font (and gives the
// formula bar the regular one), the shared pens, brushes and bitmaps, and the
// pattern brushes; a handle that cannot be made stays NULL.
void CreateGdiResources();
// Deletes the shared fonts, pens, brushes and bitmaps, frees the undo stack,
// the internal clipboard block and the macro frames.
void FreeGdiResources();
