// The font preview of the Font page: a sample text in the face, size, colour
// and styles the page's controls hold, at the active sheet's zoom, in a font
// made for each paint. FontPreviewWndProc, MakeFontPreviewFont.
#include "window/picker_controls.h"
#include "window/view_layout.h"
#include "resources/resource_ids.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "workbook/wide_text.h"
#include "workbook/workbooks.h"

#include <wchar.h>

// Draws the sample text centred on white in a font built from the page's current controls.
// FontPreviewWndProc hands painting to PaintControlWindow with PaintFontPreview as the callback,
// which finds the page, calls MakeFontPreviewFont and deletes the font after use. Nothing is kept
// between paints, so a changed control shows at the next repaint.
enum { DEFAULT_PREVIEW_POINTS = 10 };

// The first font the system lists for the face gives its pitch, family and character set.
static int CALLBACK TakeFirstFont(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM data)
{
    (void)metrics, (void)type;
    LOGFONTW* out = (LOGFONTW*)data;
    out->lfPitchAndFamily = font->lfPitchAndFamily;
    out->lfCharSet = font->lfCharSet;
    // Returning 0 stops the enumeration, so later fonts cannot overwrite the first.
    return 0;
}

// The selected entry of the face list (a list box or a combo box), else "Arial".
static void ReadPreviewFace(HWND page, WCHAR* face, int capacity)
{
    // Set first, so that each early return below leaves a usable face.
    lstrcpynW(face, L"Arial", capacity);
    HWND list = GetDlgItem(page, FONT_PAGE_FACE_LIST);
    if (!list) return;
    WCHAR name[64];
    GetClassNameW(list, name, 64);
    // List boxes and combo boxes take different messages for the same questions, so the class name
    // picks the set.
    int combo = lstrcmpiW(name, L"ComboBox") == 0;
    LRESULT index = SendMessageW(list, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
    if (index < 0) return;
    LRESULT length = SendMessageW(list, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, (WPARAM)index, 0);
    // Up to 255 characters fit the buffer with their terminating null.
    if (length <= 0 || length >= 256) return;
    WCHAR text[256];
    if (SendMessageW(list, combo ? CB_GETLBTEXT : LB_GETTEXT, (WPARAM)index, (LPARAM)text) <= 0) return;
    lstrcpynW(face, text, capacity);
}

static int IsChecked(HWND page, int id)
{
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

// The screen's vertical pixels per inch at the active sheet's zoom.
static int ZoomedPixelsPerInch()
{
    if (GridMetrics.pixelsPerInchY > 0) return GridMetrics.pixelsPerInchY;
    HDC screen = GetDC(NULL);
    int ppi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(NULL, screen);
    Sheet* sheet = ActiveSheet();
    // A screen of 96 pixels per inch at zoom 150 gives 144; a zoom of 0 counts as 100.
    return MulDiv(ppi, sheet && sheet->zoom ? sheet->zoom : 100, 100);
}

// The caller owns the returned font and must delete it. It can be NULL, while the colour is set
// regardless.
HFONT MakeFontPreviewFont(HWND page, COLORREF* colour)
{
    LOGFONTW lf = {};
    ReadPreviewFace(page, lf.lfFaceName, LF_FACESIZE);
    Workbook* book = CurrentWorkbook();
    if (book && book->fontCount > 0) {
        // These values stay in force when the enumeration below finds no font for the face.
        lf.lfPitchAndFamily = book->fonts[0].pitchAndFamily;
        lf.lfCharSet = book->fonts[0].charSet;
    }
    HDC screen = GetDC(NULL);
    if (screen) {
        EnumFontsWide(screen, lf.lfFaceName, TakeFirstFont, (LPARAM)&lf);
        ReleaseDC(NULL, screen);
    }
    BOOL read = FALSE;
    int points = (int)GetDlgItemInt(page, FONT_PAGE_SIZE_EDIT, &read, TRUE);
    if (!read || points <= 0) points = DEFAULT_PREVIEW_POINTS;
    // Points times 20 are twips, 1440 to the inch: 10 points at 96 pixels per inch give 200 * 96 /
    // 1440, rounded to 13. The minus sign asks for character height rather than cell height.
    lf.lfHeight = -MulDiv(points * 20, ZoomedPixelsPerInch(), 1440);
    lf.lfWeight = IsChecked(page, FONT_PAGE_BOLD) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (BYTE)IsChecked(page, FONT_PAGE_ITALIC);
    lf.lfUnderline = (BYTE)IsChecked(page, FONT_PAGE_UNDERLINE);
    lf.lfStrikeOut = (BYTE)IsChecked(page, FONT_PAGE_STRIKE_OUT);
    int entry = 0;
    HWND picker = GetDlgItem(page, FONT_PAGE_COLOUR_PICKER);
    if (picker) entry = (int)SendMessageW(picker, CB_GETCURSEL, 0, 0);
    // No selection arrives as -1 and falls back to entry 0, which keeps the palette index within 0
    // to 63.
    if (entry < 0 || entry > 63) entry = 0;
    *colour = book ? book->palette[entry] : RGB(0, 0, 0);
    return CreateFontIndirectW(&lf);
}

static void PaintFontPreview(HWND window, int kind, HDC dc)
{
    (void)kind;
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, (HBRUSH)GetStockObject(WHITE_BRUSH));
    // The window's extra bytes may hold the page's handle; if they hold 0, the parent is taken as
    // the page.
    HWND page = (HWND)GetWindowLongPtrW(window, 0);
    if (!page) page = GetParent(window);
    const WCHAR* text = LoadUiString(IDS_FONT_PREVIEW_SAMPLE);
    if (!page || !text) return;
    COLORREF colour = RGB(0, 0, 0);
    HFONT font = MakeFontPreviewFont(page, &colour);
    HGDIOBJ previous = font ? SelectObject(dc, font) : NULL;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    int length = (int)wcslen(text);
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc, text, length, &size);
    TextOutW(dc, (client.right - size.cx) / 2, (client.bottom - size.cy) / 2, text, length);
    if (font) {
        // The font has to leave the device context before it is deleted.
        SelectObject(dc, previous);
        DeleteObject(font);
    }
}

LRESULT CALLBACK FontPreviewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT || message == WM_PRINTCLIENT) {
        return PaintControlWindow(window, message, wParam, PaintFontPreview, 0);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
