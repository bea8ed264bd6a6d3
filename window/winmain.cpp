// The entry point of Cellvane.exe: start-up, the message loop, shut-down.
#include "window/window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    (void)previous;
    int failure = StartApplication(instance, commandLine, show);
    if (failure) return failure;
    int code = RunMessageLoop();
    ShutDownApplication();
    return code;
}
