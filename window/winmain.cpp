// The entry point of Cellvane.exe: start-up, the message loop, shut-down.
#include "window/window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    (void)previous;
    // The ANSI tail would carry a name outside the code page fitted to another file's.
    (void)commandLine;
    int failure = StartApplication(instance, CommandLineTail(GetCommandLineW()), show);
    if (failure) return failure;
    int code = RunMessageLoop();
    ShutDownApplication();
    return code;
}
