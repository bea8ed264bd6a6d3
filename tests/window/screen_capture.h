// Pictures of windows and of the screen for the GUI tests and the screenshot
// tool: 32-bit pixels read back from the display and written as PNG files,
// and the running program found and closed from another process.
#pragma once

#include <windows.h>

#include <stdint.h>
#include <vector>

// Pixels as 0x00RRGGBB, rows top first.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[(size_t)y * (size_t)width + (size_t)x]; }
};

// The rectangle of the screen (screen coordinates) as it is shown; 1, or 0 when it could not be read.
int CaptureScreenRect(const RECT* rect, PixelImage* out);
// The whole screen.
int CaptureScreen(PixelImage* out);
// What the window shows on the screen, its frame included.
int CaptureWindow(HWND window, PixelImage* out);
// Writes the image as an 8-bit RGB PNG; 1, or 0 when the file could not be written.
int WritePngFile(const PixelImage& image, const char* path);

// The visible top-level window of the class that belongs to the process; NULL when none.
HWND FindProcessWindow(DWORD processId, const WCHAR* className);

// What RunProgramAndClose takes a picture of, once the program is idle.
enum CaptureArea { CAPTURE_NOTHING = 0, CAPTURE_SCREEN = 1, CAPTURE_WINDOW = 2 };
// Starts the command line, waits until the program is idle with its window of
// the class shown, writes the picture to pngPath, closes the window with
// WM_CLOSE and waits for the end: the program's exit code, or -1 with *failure
// saying what went wrong (the program is then ended).
int RunProgramAndClose(const WCHAR* commandLine, const WCHAR* className, CaptureArea area, const char* pngPath,
                       const char** failure);
