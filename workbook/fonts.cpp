// The font and cell-format (XF) tables of the current workbook: find-or-add
// sharing, the screen font cached in each font record for one zoom, and the
// enumeration of a face on the system. Both tables only grow while a workbook
// is open, so the indexes that cells, columns, objects and charts hold stay valid.
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/services.h"

#include <string.h>
#include <wchar.h>

// Style bits of a font record.
static const uint16_t FontItalicBit = 0x02;
static const uint16_t FontStrikeOutBit = 0x08;

// Faces compare with A-Z folded, within the 32 units of the record.
static int FacesEqual(const WCHAR* a, const WCHAR* b)
{
    for (int i = 0; i < 32; i++) {
        if (FoldToLower(a[i]) != FoldToLower(b[i])) return 0;
        if (!a[i]) return 1;
    }
    return 1;
}

// The face through the current workbook's code page into a LOGFONTA face: at most
// 31 bytes, dropping whole characters from the end when it is longer.
static void FaceToNarrow(const WCHAR* face, char out[LF_FACESIZE])
{
    Workbook* book = CurrentWorkbook();
    UINT codePage = book && book->conversionCodePage ? book->conversionCodePage : CP_ACP;
    for (int length = (int)wcsnlen(face, 31); length > 0; length--) {
        int n = WideCharToMultiByte(codePage, 0, face, length, out, LF_FACESIZE - 1, NULL, NULL);
        if (n > 0) {
            out[n] = 0;
            return;
        }
    }
    out[0] = 0;
}

int AreFontsEqual(const FontRecord* a, const FontRecord* b)
{
    return a->height == b->height && a->style == b->style && a->weight == b->weight &&
           a->underline == b->underline && a->pitchAndFamily == b->pitchAndFamily && a->charSet == b->charSet &&
           a->colour == b->colour && a->reserved == b->reserved && FacesEqual(a->face, b->face);
}

int EnumFontsWide(HDC dc, const WCHAR* face, FONTENUMPROCA callback, LPARAM data)
{
    char narrow[LF_FACESIZE];
    FaceToNarrow(face, narrow);
    // An empty face would enumerate every family; it names none.
    if (!narrow[0]) return 1;
    return EnumFontsA(dc, narrow, callback, data);
}

int CALLBACK EnumFontsProc(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM data)
{
    (void)metrics;
    (void)type;
    memcpy((LOGFONTA*)data, font, sizeof(LOGFONTA));
    return 0;
}

int FindOrAddFont(const WCHAR* face, uint32_t styleFlags, int height, int colour)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return 0;
    FontRecord font;
    memset(&font, 0, sizeof font);
    font.height = (uint16_t)height;
    font.colour = (uint16_t)colour;
    if (styleFlags & FONT_ITALIC) font.style |= FontItalicBit;
    if (styleFlags & FONT_STRIKE_OUT) font.style |= FontStrikeOutBit;
    font.weight = (styleFlags & FONT_BOLD) ? 700 : 400;
    font.underline = (styleFlags & FONT_UNDERLINE) ? 1 : 0;
    if (face) wcsncpy(font.face, face, 31);

    // A face the system does not know keeps font 0's family and character set.
    if (book->fontCount > 0) {
        font.pitchAndFamily = book->fonts[0].pitchAndFamily;
        font.charSet = book->fonts[0].charSet;
    }
    LOGFONTA found;
    memset(&found, 0, sizeof found);
    HDC dc = GetDC(MainChildWindows.main);
    EnumFontsWide(dc, font.face, EnumFontsProc, (LPARAM)&found);
    ReleaseDC(MainChildWindows.main, dc);
    if (found.lfFaceName[0]) {
        font.pitchAndFamily = found.lfPitchAndFamily;
        font.charSet = found.lfCharSet;
    }

    for (int i = 0; i < book->fontCount; i++) {
        if (AreFontsEqual(&book->fonts[i], &font)) return i;
    }
    FontRecord* grown = book->fonts;
    if (!ReallocOrComplain(&grown, (size_t)(book->fontCount + 1) * sizeof(FontRecord))) return 0;
    book->fonts = grown;
    book->fonts[book->fontCount] = font;
    return book->fontCount++;
}

int GetObjectFontIndex()
{
    return FindOrAddFont(L"Tahoma", FONT_PLAIN, 160, AUTOMATIC_FONT_COLOUR);
}

HFONT GetFontHandle(int index)
{
    Workbook* book = CurrentWorkbook();
    if (!book || book->fontCount <= 0) return NULL;
    if (index < 0 || index >= book->fontCount) index = 0;
    FontRecord* font = &book->fonts[index];
    UpdateGridMetrics();
    if (font->screenFont && font->cachedZoom == GridMetrics.zoom) return font->screenFont;

    font->cachedZoom = (int16_t)GridMetrics.zoom;
    DeleteGdiObject((HGDIOBJ*)&font->screenFont);
    LOGFONTA lf;
    memset(&lf, 0, sizeof lf);
    lf.lfHeight = -MulDiv(font->height, GridMetrics.pixelsPerInchY, 1440);
    lf.lfWeight = font->weight;
    lf.lfItalic = (font->style & FontItalicBit) ? 1 : 0;
    lf.lfStrikeOut = (font->style & FontStrikeOutBit) ? 1 : 0;
    // Only the single underlines (1 and accounting 0x21) draw a line; a double one draws none.
    lf.lfUnderline = font->underline & 1;
    lf.lfCharSet = font->charSet;
    lf.lfPitchAndFamily = font->pitchAndFamily;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    FaceToNarrow(font->face, lf.lfFaceName);
    font->screenFont = CreateFontIndirectA(&lf);
    return font->screenFont;
}

// Whole-record equality, field by field: the padding of a record is never compared.
static int AreXfsEqual(const XfRecord* a, const XfRecord* b)
{
    return a->font == b->font && a->numberFormat == b->numberFormat && a->flags == b->flags &&
           a->horizontalAlign == b->horizontalAlign && a->verticalAlign == b->verticalAlign &&
           a->fillPattern == b->fillPattern && a->patternColour == b->patternColour &&
           a->backgroundColour == b->backgroundColour && a->topStyle == b->topStyle &&
           a->topColour == b->topColour && a->leftStyle == b->leftStyle && a->leftColour == b->leftColour &&
           a->bottomStyle == b->bottomStyle && a->bottomColour == b->bottomColour &&
           a->rightStyle == b->rightStyle && a->rightColour == b->rightColour && a->extraByte == b->extraByte;
}

int FindOrAddXf(const XfRecord* record, uint16_t* index)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return 0;
    for (int i = 0; i < book->xfCount; i++) {
        if (AreXfsEqual(&book->xfs[i], record)) {
            *index = (uint16_t)i;
            return 1;
        }
    }
    XfRecord* grown = book->xfs;
    if (!ReallocOrComplain(&grown, (size_t)(book->xfCount + 1) * sizeof(XfRecord))) return 0;
    book->xfs = grown;
    book->xfs[book->xfCount] = *record;
    *index = (uint16_t)book->xfCount++;
    return 1;
}

HFONT GetXfFontHandle(int xf)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return NULL;
    return GetFontHandle(xf >= 0 && xf < book->xfCount ? book->xfs[xf].font : 0);
}

void DescribeFontRecord(const FontRecord* font, LOGFONTW* out)
{
    memset(out, 0, sizeof *out);
    out->lfWeight = font->weight;
    out->lfItalic = (font->style & FontItalicBit) ? 1 : 0;
    out->lfStrikeOut = (font->style & FontStrikeOutBit) ? 1 : 0;
    // Only the single underlines (1 and accounting 0x21) draw a line; a double one draws none.
    out->lfUnderline = font->underline & 1;
    out->lfCharSet = font->charSet;
    out->lfPitchAndFamily = font->pitchAndFamily;
    lstrcpynW(out->lfFaceName, font->face, LF_FACESIZE);
}

HFONT GetPrinterFont(int index, int resolution)
{
    Workbook* book = CurrentWorkbook();
    if (!book || book->fontCount <= 0) return NULL;
    if (index < 0 || index >= book->fontCount) index = 0;
    FontRecord* font = &book->fonts[index];
    if (font->printerFont && font->printerResolution == resolution) return font->printerFont;
    // Another printer (or a page scaled to fit) needs the font at its own
    // resolution: the old handle is replaced.
    if (font->printerFont) DeleteObject(font->printerFont);
    LOGFONTW lf;
    DescribeFontRecord(font, &lf);
    lf.lfHeight = -(int)((int64_t)font->height * resolution / 1440);
    font->printerFont = CreateFontIndirectW(&lf);
    font->printerResolution = resolution;
    return font->printerFont;
}
