// The pens, brushes and bitmaps shared by the drawing code, made once at
// start-up and deleted at exit. Other files call CreateSharedDrawingTools and
// DeleteSharedDrawingTools, and read SharedDrawingTools or GetSharedDrawingTools.
#include "objects/controls.h"
#include "workbook/workbook.h"
#include "workbook/workbooks.h"
#include "resources/resource_ids.h"

// Static storage starts with every handle null, and null is what CreateSharedDrawingTools reads as
// "not made yet".
SharedDrawingToolSet SharedDrawingTools;

// A second call after a partial failure makes just the tools still missing, so those that exist
// are neither leaked nor replaced.
int CreateSharedDrawingTools()
{
    SharedDrawingToolSet* tools = &SharedDrawingTools;
    if (!tools->lightGreyPen) tools->lightGreyPen = CreatePen(PS_SOLID, 1, RGB(192, 192, 192));
    HINSTANCE instance = GetModuleHandleW(NULL);
    if (!tools->greyPen) tools->greyPen = CreatePen(PS_SOLID, 1, RGB(0x80, 0x80, 0x80));
    if (!tools->redPen) tools->redPen = CreatePen(PS_SOLID, 1, RGB(0xFF, 0, 0));
    if (!tools->bluePen) tools->bluePen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0xFF));
    if (!tools->blueBrush) tools->blueBrush = CreateSolidBrush(RGB(0, 0, 0xFF));
    if (!tools->glyphBitmap) tools->glyphBitmap = LoadBitmapW(instance, MAKEINTRESOURCEW(IDB_CONTROL_GLYPHS));
    if (!tools->trackBitmap) tools->trackBitmap = LoadBitmapW(instance, MAKEINTRESOURCEW(IDB_SCROLL_TRACK));
    // The brush is built from trackBitmap, so the bitmap has to be loaded first; if that load
    // failed, the brush stays null too and the function returns 0.
    if (!tools->trackBrush && tools->trackBitmap) tools->trackBrush = CreatePatternBrush(tools->trackBitmap);
    if (!tools->uiFont) {
        HDC screen = GetDC(NULL);
        // A negative height asks CreateFontW for the character height without internal leading. At
        // 96 dpi, 8 points give 8 * 96 / 72 = 10.67, rounded to -11.
        int height = -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72);
        ReleaseDC(NULL, screen);
        tools->uiFont = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                    DEFAULT_PITCH | FF_SWISS, L"Helvetica");
    }
    return tools->lightGreyPen && tools->greyPen && tools->redPen && tools->bluePen && tools->blueBrush && tools->glyphBitmap &&
           tools->trackBitmap && tools->trackBrush && tools->uiFont;
}

void DeleteSharedDrawingTools()
{
    SharedDrawingToolSet* tools = &SharedDrawingTools;
    // Deleting a pattern brush does not delete its bitmap, so trackBitmap needs an entry of its
    // own. A tool added to the set must be listed here as well.
    HGDIOBJ* handles[] = {
        (HGDIOBJ*)&tools->lightGreyPen, (HGDIOBJ*)&tools->greyPen, (HGDIOBJ*)&tools->redPen,
        (HGDIOBJ*)&tools->bluePen, (HGDIOBJ*)&tools->blueBrush, (HGDIOBJ*)&tools->trackBrush,
        (HGDIOBJ*)&tools->trackBitmap, (HGDIOBJ*)&tools->glyphBitmap, (HGDIOBJ*)&tools->uiFont,
    };
    for (HGDIOBJ* handle : handles) DeleteGdiObject(handle);
}

const SharedDrawingToolSet* GetSharedDrawingTools()
{
    // greyPen alone stands for the whole set. The returned pointer is never null, but a handle
    // inside it can be if its creation failed.
    if (!SharedDrawingTools.greyPen) CreateSharedDrawingTools();
    return &SharedDrawingTools;
}
