// Screen pictures through a 32-bit DIB section, PNG files through libpng,
// and the top-level window of a process found by class.
#include "tests/window/screen_capture.h"

#include <png.h>
#include <stdio.h>
#include <string.h>

#include <string>

// Reads part of the display into 0x00RRGGBB pixels, writes such pixels as an RGB PNG, and runs
// another program from start to exit with at most one picture in between. The screen and window
// captures only work out a rectangle and share one blit from the screen, so a window picture also
// shows whatever covers the window. The run polls for the window by enumerating top-level windows,
// captures while it is open, then posts WM_CLOSE and collects the exit code.
int CaptureScreenRect(const RECT* rect, PixelImage* out)
{
    int width = rect->right - rect->left, height = rect->bottom - rect->top;
    // An empty or inverted rectangle is refused before any GDI object exists, so there is nothing
    // to release here.
    if (width <= 0 || height <= 0) return 0;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = NULL;
    HDC screen = GetDC(NULL);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP section = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    int ok = 0;
    if (memory && section && bits) {
        HGDIOBJ old = SelectObject(memory, section);
        ok = BitBlt(memory, 0, 0, width, height, screen, rect->left, rect->top, SRCCOPY) != 0;
        // GDI may batch drawing calls, so the blit has to be flushed before the processor reads
        // the section's memory.
        GdiFlush();
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
        // before the cleanup.
        SelectObject(memory, old);
        if (ok) {
            out->width = width;
            out->height = height;
            // Rows of 32-bit pixels have no padding, so width * height values in a row are the
            // whole picture. They are copied because the memory goes away with the section.
            out->pixels.assign((const uint32_t*)bits, (const uint32_t*)bits + (size_t)width * (size_t)height);
            // The top byte of a BI_RGB pixel is unused and may hold anything; clearing it keeps
            // the 0x00RRGGBB form.
            for (uint32_t& pixel : out->pixels) pixel &= 0xFFFFFF;
        }
    }
    if (section) DeleteObject(section);
    if (memory) DeleteDC(memory);
    ReleaseDC(NULL, screen);
    return ok;
}

int CaptureScreen(PixelImage* out)
{
    RECT rect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return CaptureScreenRect(&rect, out);
}

int CaptureWindow(HWND window, PixelImage* out)
{
    RECT rect;
    if (!GetWindowRect(window, &rect)) return 0;
    return CaptureScreenRect(&rect, out);
}

int WritePngFile(const PixelImage& image, const char* path)
{
    FILE* file = fopen(path, "wb");
    if (!file) return 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png ? png_create_info_struct(png) : NULL;
    // Built before setjmp, so a jump back from libpng skips no destructor.
    std::vector<png_byte> row((size_t)image.width * 3);
    int ok = 0;
    // libpng reports an error by jumping back here with a nonzero value. The block is then
    // skipped, ok is still 0, and the cleanup below runs as usual.
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_IHDR(png, info, (png_uint_32)image.width, (png_uint_32)image.height, 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < image.height; y++) {
            for (int x = 0; x < image.width; x++) {
                uint32_t pixel = image.At(x, y);
                // PNG wants red, green, blue in that order: 0x00123456 becomes the bytes 0x12,
                // 0x34, 0x56.
                row[(size_t)x * 3] = (png_byte)(pixel >> 16);
                row[(size_t)x * 3 + 1] = (png_byte)(pixel >> 8);
                row[(size_t)x * 3 + 2] = (png_byte)pixel;
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, NULL);
        ok = 1;
    }
    png_destroy_write_struct(png ? &png : NULL, info ? &info : NULL);
    // Closing flushes what stdio still buffers, so a write error may show up only here.
    if (fclose(file) != 0) ok = 0;
    return ok;
}

struct ProcessWindowSearch {
    DWORD processId;
    const WCHAR* className;
    HWND found;
};

static BOOL CALLBACK CheckProcessWindow(HWND window, LPARAM data)
{
    ProcessWindowSearch* search = (ProcessWindowSearch*)data;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    WCHAR name[64];
    // The enumeration passes windows of every process, so the owner is compared first. A class
    // name is cut to 63 characters by the buffer.
    if (owner == search->processId && IsWindowVisible(window) && GetClassNameW(window, name, 64) &&
        lstrcmpW(name, search->className) == 0) {
        search->found = window;
        // FALSE ends the enumeration, so the first match is kept.
        return FALSE;
    }
    return TRUE;
}

HWND FindProcessWindow(DWORD processId, const WCHAR* className)
{
    ProcessWindowSearch search = {processId, className, NULL};
    EnumWindows(CheckProcessWindow, (LPARAM)&search);
    return search.found;
}

int RunProgramAndClose(const WCHAR* commandLine, const WCHAR* className, CaptureArea area, const char* pngPath,
                       const char** failure)
{
    *failure = NULL;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // The call may write into the command line it is given.
    std::wstring command = commandLine;
    if (!CreateProcessW(NULL, &command[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
        *failure = "the program did not start";
        return -1;
    }
    WaitForInputIdle(process.hProcess, 30000);
    HWND window = NULL;
    // The window may appear only after the first idle moment, so it is looked for up to 300 times,
    // 100 ms apart, about 30 seconds.
    for (int i = 0; i < 300 && !window; i++) {
        window = FindProcessWindow(process.dwProcessId, className);
        if (!window) Sleep(100);
    }
    int code = -1;
    if (!window) {
        *failure = "no main window appeared";
    } else {
        if (area != CAPTURE_NOTHING) {
            // Idle once more after the first paint, then let the display catch up.
            WaitForInputIdle(process.hProcess, 10000);
            Sleep(1000);
            PixelImage image;
            int taken = area == CAPTURE_SCREEN ? CaptureScreen(&image) : CaptureWindow(window, &image);
            if (!taken || !WritePngFile(image, pngPath)) *failure = "the picture could not be written";
        }
        // Posted, not sent, so a busy program cannot block this call; the wait below sets the
        // limit.
        PostMessageW(window, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) {
            DWORD exitCode = 0;
            GetExitCodeProcess(process.hProcess, &exitCode);
            // After a failed picture the code stays -1 even when the program ended normally.
            if (!*failure) code = (int)exitCode;
        } else {
            *failure = "the program did not end after WM_CLOSE";
        }
    }
    // Without a window or a timely exit the process may still be running. On one that has already
    // ended the call changes nothing.
    if (code == -1) TerminateProcess(process.hProcess, 2);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}
