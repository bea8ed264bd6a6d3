// The entry point of Cellvane.exe: the commands' services for the view,
// start-up, the message loop, shut-down.
#include "window/window.h"
#include "commands/commands.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    (void)previous;
    // The view reaches the commands layer only through this table.
    InstallCommandServices(&CommandGuardServices);
    int failure = StartApplication(instance, commandLine, show);
    if (failure) return failure;
    int code = RunMessageLoop();
    ShutDownApplication();
    return code;
}
