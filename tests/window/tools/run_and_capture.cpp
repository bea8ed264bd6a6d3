// run_and_capture OUT.png PROGRAM [FILE]: starts the program (with the file
// as its argument), waits until its main window is up and the program idle,
// writes a PNG of the whole screen, closes the window with WM_CLOSE and exits
// with the program's exit code; 2 when it did not start, show its window or end.
#include "tests/window/screen_capture.h"

#include <shellapi.h>
#include <stdio.h>

#include <string>

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: run_and_capture OUT.png PROGRAM [FILE]\n");
        return 2;
    }
    // The program and the file as UTF-16 arguments: a file name outside the
    // ANSI code page reaches the program as it is.
    int count = 0;
    WCHAR** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide || count != argc) {
        fprintf(stderr, "run_and_capture: the command line could not be read\n");
        return 2;
    }
    std::wstring command = L"\"" + std::wstring(wide[2]) + L"\"";
    if (argc == 4) command += L" \"" + std::wstring(wide[3]) + L"\"";
    LocalFree(wide);
    const char* failure = NULL;
    int code = RunProgramAndClose(command.c_str(), L"Cellvane", CAPTURE_SCREEN, argv[1], &failure);
    if (code < 0) {
        fprintf(stderr, "run_and_capture: %s\n", failure);
        return 2;
    }
    return code;
}
