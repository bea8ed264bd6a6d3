// The chart as a picture: the current chart drawn afresh off screen and
// converted to a packed 8-bit device-independent bitmap whose colour table is
// the workbook's 64-colour palette, for the clipboard and for .bmp files.
#include "objects/charts.h"
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/services.h"
#include "workbook/byte_order.h"

#include <string.h>

enum {
    DIB_HEADER_SIZE = 40,
    DIB_PALETTE_SIZE = 64,
    DIB_PIXELS_OFFSET = DIB_HEADER_SIZE + DIB_PALETTE_SIZE * 4,     // 296
    BMP_FILE_HEADER_SIZE = 14,
    DIB_PIXELS_PER_METRE = 3780,    // 96 dots per inch
};

// The chart shown by the active sheet and the rectangle it is shown in: a
// chart sheet's area of the window, or the selected chart object's rectangle.
static ChartRecord* FindCurrentChart(RECT* rect)
{
    Sheet* sheet = ActiveSheet();
    if (!sheet) return NULL;
    if (sheet->kind == SK_CHART) {
        GetSheetAreaRect(rect);
        rect->bottom -= GridMetrics.clientAreaBottom - GridMetrics.gridAreaBottom;
        return &sheet->chart;
    }
    GridBody* grid = &sheet->grid;
    int selected = grid->selectedObject;
    if (selected < 0 || selected >= grid->objectCount || grid->objects[selected].type != OT_CHART) return NULL;
    *rect = grid->objects[selected].rect;
    return &grid->objects[selected].chart;
}

// The current chart (the active chart sheet, else the selected chart object of
// the active worksheet) drawn into a screen-compatible bitmap the caller
// deletes; NULL when there is no chart or no bitmap could be made.
static HBITMAP RenderChartBitmap()
{
    RECT rect;
    ChartRecord* chart = FindCurrentChart(&rect);
    if (!chart) return NULL;
    OffsetRect(&rect, -rect.left, -rect.top);
    if (rect.right <= 0 || rect.bottom <= 0) return NULL;
    HDC screen = GetDC(MainChildWindows.main);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, rect.right, rect.bottom);
    HDC memory = bitmap ? CreateCompatibleDC(screen) : NULL;
    if (memory) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        DrawChart(memory, chart, &rect);
        SelectObject(memory, previous);
        DeleteDC(memory);
    } else if (bitmap) {
        DeleteObject(bitmap);
        bitmap = NULL;
    }
    ReleaseDC(MainChildWindows.main, screen);
    return bitmap;
}

// The header and colour table of the packed bitmap.
static void WriteDibHeader(uint8_t* block, int width, int height, uint32_t imageSize)
{
    StoreU32(block + 0, DIB_HEADER_SIZE);
    StoreU32(block + 4, (uint32_t)width);
    StoreU32(block + 8, (uint32_t)height);
    StoreU16(block + 12, 1);
    StoreU16(block + 14, 8);
    StoreU32(block + 16, BI_RGB);
    StoreU32(block + 20, imageSize);
    StoreU32(block + 24, DIB_PIXELS_PER_METRE);
    StoreU32(block + 28, DIB_PIXELS_PER_METRE);
    StoreU32(block + 32, DIB_PALETTE_SIZE);
    StoreU32(block + 36, 0);
    Workbook* book = CurrentWorkbook();
    for (int i = 0; i < DIB_PALETTE_SIZE; i++) {
        COLORREF colour = book ? book->palette[i] : DefaultPalette[i];
        uint8_t* entry = block + DIB_HEADER_SIZE + 4 * i;
        entry[0] = GetBValue(colour);
        entry[1] = GetGValue(colour);
        entry[2] = GetRValue(colour);
        entry[3] = 0;
    }
}

// Copies the rendered bitmap into the block's pixel rows through an 8-bit
// section with the block's colour table: the graphics system picks the
// nearest palette colour of every pixel. 1 when the section could be made.
static int QuantiseChartBitmap(HBITMAP rendered, uint8_t* block, int width, int height, uint32_t imageSize)
{
    // A BITMAPINFO with room for the 64 colours that follow its header.
    uint8_t infoBlock[DIB_PIXELS_OFFSET];
    memcpy(infoBlock, block, DIB_PIXELS_OFFSET);
    void* bits = NULL;
    HBITMAP section = CreateDIBSection(NULL, (BITMAPINFO*)infoBlock, DIB_RGB_COLORS, &bits, NULL, 0);
    if (!section) return 0;
    HDC source = CreateCompatibleDC(NULL), target = CreateCompatibleDC(NULL);
    HGDIOBJ oldSource = SelectObject(source, rendered), oldTarget = SelectObject(target, section);
    BitBlt(target, 0, 0, width, height, source, 0, 0, SRCCOPY);
    GdiFlush();
    memcpy(block + DIB_PIXELS_OFFSET, bits, imageSize);
    SelectObject(target, oldTarget);
    SelectObject(source, oldSource);
    DeleteDC(target);
    DeleteDC(source);
    DeleteObject(section);
    return 1;
}

HGLOBAL ConvertChartBitmapToDib()
{
    HBITMAP rendered = RenderChartBitmap();
    if (!rendered) return NULL;
    BITMAP info;
    GetObjectW(rendered, sizeof info, &info);
    int width = info.bmWidth, height = info.bmHeight;
    uint32_t stride = ((uint32_t)width + 3) & ~3u;
    uint32_t imageSize = stride * (uint32_t)height;
    HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DIB_PIXELS_OFFSET + imageSize);
    uint8_t* block = global ? (uint8_t*)GlobalLock(global) : NULL;
    int ok = 0;
    if (block) {
        WriteDibHeader(block, width, height, imageSize);
        ok = QuantiseChartBitmap(rendered, block, width, height, imageSize);
        GlobalUnlock(global);
    }
    DeleteObject(rendered);
    if (!ok && global) {
        GlobalFree(global);
        global = NULL;
    }
    return global;
}

// 1 when all `size` bytes were written.
static int WriteAll(HANDLE file, const void* bytes, DWORD size)
{
    DWORD written = 0;
    return WriteFile(file, bytes, size, &written, NULL) && written == size;
}

int WriteChartBmp(HANDLE file)
{
    HGLOBAL global = ConvertChartBitmapToDib();
    if (!global) return 0;
    uint8_t* block = (uint8_t*)GlobalLock(global);
    int ok = 0;
    if (block) {
        uint32_t imageSize = block[20] | block[21] << 8 | block[22] << 16 | (uint32_t)block[23] << 24;
        uint8_t header[BMP_FILE_HEADER_SIZE];
        StoreU16(header + 0, 0x4D42);
        StoreU32(header + 2, imageSize + DIB_PIXELS_OFFSET + BMP_FILE_HEADER_SIZE);
        StoreU32(header + 6, 0);
        StoreU32(header + 10, DIB_PIXELS_OFFSET + BMP_FILE_HEADER_SIZE);
        ok = WriteAll(file, header, sizeof header) && WriteAll(file, block, DIB_PIXELS_OFFSET + imageSize);
        GlobalUnlock(global);
    }
    GlobalFree(global);
    return ok;
}
