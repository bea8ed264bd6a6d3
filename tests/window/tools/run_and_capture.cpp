// run_and_capture OUT.png PROGRAM [FILE]: starts the program (with the file
// as its argument), waits until its main window is up and the program idle,
// writes a PNG of the whole screen, closes the window with WM_CLOSE and exits
// with the program's exit code; 2 when it did not start, show its window or end.
#include "tests/window/screen_capture.h"

#include <stdio.h>

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: run_and_capture OUT.png PROGRAM [FILE]\n");
        return 2;
    }
    char command[4 * MAX_PATH];
    if (argc == 4) snprintf(command, sizeof command, "\"%s\" \"%s\"", argv[2], argv[3]);
    else snprintf(command, sizeof command, "\"%s\"", argv[2]);
    const char* failure = NULL;
    int code = RunProgramAndClose(command, L"Cellvane", CAPTURE_SCREEN, argv[1], &failure);
    if (code < 0) {
        fprintf(stderr, "run_and_capture: %s\n", failure);
        return 2;
    }
    return code;
}
