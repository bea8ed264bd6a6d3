// The text of one cell drawn into the rectangle of the painted cell: laid out
// in the rectangle of the cell that owns the text (its merged range, or its
// centre-across run) and clipped to the painted cell, so each cell the text
// covers shows its own slice. DrawCellText.
#include "window/grid_painting.h"
#include "workbook/cells.h"
#include "workbook/drawing_objects.h"
#include "workbook/memory.h"
#include "workbook/workbooks.h"

enum CellTextAlign {
    TEXT_GENERAL = 0, TEXT_LEFT = 1, TEXT_CENTRE = 2, TEXT_RIGHT = 3, TEXT_FILL = 4, TEXT_JUSTIFY = 5,
    TEXT_CENTRE_ACROSS = 6, TEXT_DISTRIBUTED = 7,
};
enum CellTextVerticalAlign {
    TEXT_TOP = 0, TEXT_MIDDLE = 1, TEXT_BOTTOM = 2, TEXT_VERTICAL_JUSTIFY = 3, TEXT_VERTICAL_DISTRIBUTED = 4,
};
enum CellTextPlace { PLACE_LEFT, PLACE_RIGHT, PLACE_CENTRE, PLACE_DISTRIBUTED };

// Where each alignment puts a number, a text and a logical value or error.
struct CellTextPlaceRow {
    CellTextPlace number, text, other;
};
// clang-format off
static const CellTextPlaceRow CellTextPlaces[] = {
    // number,       text,              logical and error
    /* 0 general */ {PLACE_RIGHT,  PLACE_LEFT,        PLACE_CENTRE},
    /* 1 left */    {PLACE_LEFT,   PLACE_LEFT,        PLACE_LEFT},
    /* 2 centre */  {PLACE_CENTRE, PLACE_CENTRE,      PLACE_CENTRE},
    /* 3 right */   {PLACE_RIGHT,  PLACE_RIGHT,       PLACE_RIGHT},
    /* 4 fill */    {PLACE_LEFT,   PLACE_LEFT,        PLACE_LEFT},
    /* 5 justify */ {PLACE_LEFT,   PLACE_LEFT,        PLACE_LEFT},
    /* 6 across */  {PLACE_CENTRE, PLACE_CENTRE,      PLACE_CENTRE},
    /* 7 distributed */ {PLACE_LEFT, PLACE_DISTRIBUTED, PLACE_LEFT},
};
// clang-format on
static_assert(sizeof(CellTextPlaces) / sizeof(CellTextPlaces[0]) == 8, "one row per alignment 0 to 7");

static const XfRecord* CellTextXf(const Workbook* book, int xf)
{
    static const XfRecord none = {};
    return book && xf >= 0 && xf < book->xfCount ? &book->xfs[xf] : &none;
}

// A column's width and a row's height on the screen, or on the printer page.
static int ColumnPixels(const CellTextRequest* request, int column)
{
    if (!request->print) return GetColumnPixelWidth(request->sheet, column);
    return MulDiv(request->printerZeroWidth, GetColumnWidth(request->sheet, column), 256);
}

static int RowPixels(const CellTextRequest* request, int row)
{
    if (!request->print) return GetRowPixelHeight(request->sheet, row);
    return MulDiv(GetRowHeight(request->sheet, row), request->printerDpiY, 1440);
}

static int ColumnSpan(const CellTextRequest* request, int first, int last)
{
    int sum = 0;
    for (int c = first; c <= last; c++) sum += ColumnPixels(request, c);
    return sum;
}

static int RowSpan(const CellTextRequest* request, int first, int last)
{
    int sum = 0;
    for (int r = first; r <= last; r++) sum += RowPixels(request, r);
    return sum;
}

// The rectangle the text is laid out in: that of its own cell, merged range or
// centre-across run, placed against the painted cell's rectangle.
static RECT CellTextRect(const CellTextRequest* request, const Cell* owner, const XfRecord* xf)
{
    RECT rect = request->clip;
    const GridBody* grid = request->grid;
    int column = request->column;
    if (request->mergedIndex >= 0 && request->mergedIndex < grid->mergedCount) {
        const CellRange* range = &grid->merged[request->mergedIndex];
        rect.left -= ColumnSpan(request, range->firstColumn, column - 1);
        rect.top -= RowSpan(request, range->firstRow, request->row - 1);
        rect.right += ColumnSpan(request, column + 1, range->lastColumn);
        rect.bottom += RowSpan(request, request->row + 1, range->lastRow);
    } else if (owner->column < column) {
        rect.left -= ColumnSpan(request, owner->column, column - 1);
        rect.right = rect.left + ColumnPixels(request, owner->column);
    } else if (owner->column > column) {
        rect.right += ColumnSpan(request, column + 1, owner->column);
        rect.left = rect.right - ColumnPixels(request, owner->column);
    }
    if (xf->horizontalAlign == TEXT_CENTRE_ACROSS) {
        Workbook* book = CurrentWorkbook();
        int expected = owner->column + 1;
        for (int i = request->textCell + 1; i < grid->cells.count && expected <= 255; i++, expected++) {
            const Cell* next = (const Cell*)grid->cells.items[i];
            if (next->row != owner->row || next->column != expected) break;
            if (next->inputText && next->inputText[0]) break;
            if (CellTextXf(book, next->format)->horizontalAlign != TEXT_CENTRE_ACROSS) break;
            if (FindMergedRange(grid, next->row, next->column) >= 0) break;
            rect.right += ColumnPixels(request, next->column);
        }
    }
    return rect;
}

// A font of its own when the condition changes the style; NULL otherwise.
static HFONT MakeConditionFont(const CellTextRequest* request, const XfRecord* xf)
{
    const FormatCondition* condition = request->condition;
    if (!condition) return NULL;
    if (!condition->strikeOut.set && !condition->italic.set && !condition->bold.set && !condition->underline.set) {
        return NULL;
    }
    Workbook* book = CurrentWorkbook();
    if (!book || book->fontCount <= 0) return NULL;
    const FontRecord* font = &book->fonts[xf->font < book->fontCount ? xf->font : 0];
    LOGFONTW lf;
    DescribeFontRecord(font, &lf);
    int dpi = request->print ? request->printerDpiY : GridMetrics.pixelsPerInchY;
    lf.lfHeight = -MulDiv(font->height, dpi, 1440);
    if (condition->strikeOut.set) lf.lfStrikeOut = condition->strikeOut.value ? 1 : 0;
    if (condition->italic.set) lf.lfItalic = condition->italic.value ? 1 : 0;
    if (condition->bold.set) lf.lfWeight = condition->bold.value ? 700 : 400;
    if (condition->underline.set) lf.lfUnderline = condition->underline.value == 1;
    return CreateFontIndirectW(&lf);
}

static COLORREF CellTextColour(const CellTextRequest* request, const Cell* owner)
{
    int index = owner->displayColour;
    const FormatCondition* condition = request->condition;
    if (condition && condition->fontFlag && condition->colour.set) index = condition->colour.value;
    Workbook* book = CurrentWorkbook();
    // Automatic and any index without a palette entry (a file's value) draw black.
    COLORREF colour = index >= 0 && index < 64 && book ? book->palette[index] : RGB(0, 0, 0);
    return request->inverted ? colour ^ 0xFFFFFF : colour;
}

static SIZE TextExtent(HDC dc, const WCHAR* text, int length)
{
    SIZE size = {0, 0};
    if (length > 0) GetTextExtentPoint32W(dc, text, length, &size);
    return size;
}

static int TextWidth(HDC dc, const WCHAR* text, int length)
{
    return TextExtent(dc, text, length).cx;
}

// A single-line text measured once, and only when its width is needed.
struct TextMeasure {
    HDC dc;
    const WCHAR* text;
    int length;
    int measured;  // size holds the text's extent
    SIZE size;
};

static int MeasureWidth(TextMeasure* measure)
{
    if (!measure->measured) measure->size = TextExtent(measure->dc, measure->text, measure->length);
    measure->measured = 1;
    return measure->size.cx;
}

// A line of text is as high as its font, whatever its characters: the height
// of a measured text, else the font's, which a painter keeps for its paint.
static int MeasureHeight(TextMeasure* measure, HFONT font, CellFontFlag keep)
{
    if (measure->measured || keep != CELL_FONT_LEAVE || !font) {
        MeasureWidth(measure);
        return measure->size.cy;
    }
    return TakeFontHeight(measure->dc, font);
}

static int IsEastAsian(WCHAR c)
{
    return c >= 0x3000 && c <= 0x9FFF;
}

// Distributed text: the spaces dropped and the other characters spread over
// the rectangle, or centred when no gap lies between them. Returns 1 when
// drawn; 0 when it is to be drawn left aligned instead (too wide, or no
// memory for the work buffers).
static int DrawDistributedText(const CellTextRequest* request, const WCHAR* text, int length, int left, int right,
                               int y)
{
    HDC dc = request->dc;
    if (TextWidth(dc, text, length) >= right - left - 1) return 0;
    WCHAR* characters = NULL;
    INT* advances = NULL;
    if (!AllocOrComplain(&characters, (size_t)length * sizeof(WCHAR))) return 0;
    if (!AllocOrComplain(&advances, (size_t)length * sizeof(INT))) {
        FreeAndNull(&characters);
        return 0;
    }
    int count = 0, gaps = 0, sum = 0;
    int spaceSince = 0;
    for (int i = 0; i < length; i++) {
        if (text[i] == L' ') {
            spaceSince = 1;
            continue;
        }
        // A gap before this character is marked by negating the advance before it.
        if (count > 0 && (IsEastAsian(text[i]) || spaceSince || IsEastAsian(characters[count - 1]))) {
            advances[count - 1] = -advances[count - 1] - 1;
            gaps++;
        }
        characters[count] = text[i];
        advances[count] = TextWidth(dc, text + i, 1);
        sum += advances[count];
        count++;
        spaceSince = 0;
    }
    if (gaps == 0) {
        ExtTextOutW(dc, left + (right - sum - left - 1) / 2, y, ETO_CLIPPED, &request->clip, characters,
                    (UINT)count, NULL);
    } else {
        int extra = right - left - 1 - sum;
        for (int i = 0; i < count; i++) {
            if (advances[i] >= 0) continue;
            advances[i] = -advances[i] - 1;
            int share = extra / gaps;
            advances[i] += share;
            extra -= share;
            gaps--;
        }
        ExtTextOutW(dc, left + 1, y, ETO_CLIPPED, &request->clip, characters, (UINT)count, advances);
    }
    FreeAndNull(&advances);
    FreeAndNull(&characters);
    return 1;
}

// 1 when the painted cell's right gridline may be overdrawn by the text that
// reaches its right edge.
static int MayEraseGridline(const CellTextRequest* request, const Cell* owner, int align)
{
    const GridBody* grid = request->grid;
    if (!request->eraseGridline || request->mergedIndex >= 0) return 0;
    if (!(grid->viewFlags & SVF_GRIDLINES) || (grid->viewFlags & SVF_SHOW_FORMULAS)) return 0;
    if (request->column >= 255) return 0;
    if (align == TEXT_FILL || align == TEXT_JUSTIFY || align == TEXT_DISTRIBUTED) return 0;
    if (CellTextXf(CurrentWorkbook(), request->paintedXf)->fillPattern != 0) return 0;
    if (FindMergedRange(grid, request->row, request->column + 1) >= 0) return 0;
    if (owner->column <= request->column) {
        SheetRange next = {(int16_t)request->sheet, {(uint16_t)request->row, (uint8_t)(request->column + 1),
                                            (uint16_t)request->row, (uint8_t)(request->column + 1)}};
        const WCHAR* text = GetCellTextOrEmpty(&next);
        if (text && text[0]) return 0;
    }
    return 1;
}

static void EraseGridline(const CellTextRequest* request)
{
    HDC dc = request->dc;
    const RECT* clip = &request->clip;
    // On a page the line is as wide as a printed gridline, and always white.
    int black = request->inverted && !request->print;
    HGDIOBJ previous = SelectObject(dc, GetStockObject(black ? BLACK_PEN : WHITE_PEN));
    int lines = request->print && request->printScale > 1 ? request->printScale : 1;
    for (int k = 1; k <= lines; k++) {
        MoveToEx(dc, clip->right - k, clip->top, NULL);
        LineTo(dc, clip->right - k, clip->bottom);
    }
    SelectObject(dc, previous);
}

// The wrapped form: lines broken to the rectangle's width, placed by the
// vertical alignment and clipped to the painted cell.
static void DrawWrappedCellText(const CellTextRequest* request, const RECT* rect, int length, const XfRecord* xf)
{
    HDC dc = request->dc;
    int width = rect->right - rect->left - 3;
    int lines = 0;
    int height = DrawWrappedText(dc, request->text, length, width, WRAP_MEASURE, 0, 0, 0, NULL, &lines, 0,
                                 WRAP_NO_JUSTIFY, NULL);
    int y = rect->top, extra = 0;
    switch (xf->verticalAlign) {
    case TEXT_MIDDLE: y = rect->top + (rect->bottom - height - rect->top) / 2; break;
    case TEXT_BOTTOM: y = rect->bottom - height; break;
    case TEXT_VERTICAL_JUSTIFY:
    case TEXT_VERTICAL_DISTRIBUTED: {
        int slack = rect->bottom - height - rect->top - 1;
        extra = slack > 0 ? slack : 0;
        break;
    }
    default: break;
    }
    int align = xf->horizontalAlign;
    WrapJustifyFlag justify = align == TEXT_JUSTIFY || align == TEXT_DISTRIBUTED ? WRAP_JUSTIFY : WRAP_NO_JUSTIFY;
    DrawWrappedText(dc, request->text, length, width, WRAP_DRAW, y, align, rect->left, &request->clip, &lines,
                    extra, justify, NULL);
}

int DrawCellText(const CellTextRequest* request)
{
    const GridBody* grid = request->grid;
    if (!grid || !request->text || request->textCell < 0 || request->textCell >= grid->cells.count) return 0;
    HDC dc = request->dc;
    const Cell* owner = (const Cell*)grid->cells.items[request->textCell];
    Workbook* book = CurrentWorkbook();
    const XfRecord* xf = CellTextXf(book, owner->format);

    HFONT made = MakeConditionFont(request, xf);
    HFONT font = made;
    if (!font) font = request->print ? GetXfPrinterFont(owner->format, request->printerDpiY) : GetXfFontHandle(owner->format);
    // Selecting a font is costly, and most cells of a row share one.
    HGDIOBJ previousFont = font && font != GetCurrentObject(dc, OBJ_FONT) ? SelectObject(dc, font) : NULL;
    COLORREF previousColour = SetTextColor(dc, CellTextColour(request, owner));
    int previousMode = SetBkMode(dc, TRANSPARENT);

    RECT rect = CellTextRect(request, owner, xf);
    const WCHAR* text = request->text;
    int length = (int)wcslen(text);
    int align = xf->horizontalAlign;
    int erased = 0;
    int wrapWidth = rect.right - rect.left - 3;
    // A width with no room for a character cannot be wrapped: the text then takes one line.
    if (request->valueType == VAL_TEXT && (xf->flags & XF_WRAP) && align != TEXT_FILL && wrapWidth > 0) {
        DrawWrappedCellText(request, &rect, length, xf);
    } else {
        int numeric = request->valueType == VAL_NUMBER || request->valueType == VAL_LOGICAL ||
                      request->valueType == VAL_ERROR;
        TextMeasure measure = {dc, text, length, 0, {0, 0}};
        if (numeric && MeasureWidth(&measure) > rect.right - rect.left - 1) {
            text = L"#";
            length = 1;
            align = TEXT_FILL;
            measure = {dc, text, length, 0, {0, 0}};
        }
        const CellTextPlaceRow* places = &CellTextPlaces[align < 8 ? align : TEXT_GENERAL];
        CellTextPlace place = request->valueType == VAL_NUMBER ? places->number
                              : request->valueType == VAL_TEXT ? places->text
                              : numeric                       ? places->other
                                                              : PLACE_LEFT;
        // A text placed at the left of its own cell starts inside the painted
        // cell whatever its width, which then matters only for the gridline.
        int widthNeeded = place != PLACE_LEFT || align == TEXT_FILL || rect.left != request->clip.left;
        int w = widthNeeded ? MeasureWidth(&measure) : 0;
        int x = place == PLACE_RIGHT    ? rect.right - w - 2
                : place == PLACE_CENTRE ? rect.left + (rect.right - w - rect.left - 1) / 2
                                        : rect.left + 1;
        int h = length > 0 ? MeasureHeight(&measure, made ? NULL : font, request->font) : 0;
        if (length == 0) {
            TEXTMETRICW metrics;
            if (GetTextMetricsW(dc, &metrics)) h = metrics.tmHeight;
        }
        int y = xf->verticalAlign == TEXT_MIDDLE   ? rect.top + (rect.bottom - h - rect.top - 1) / 2
                : xf->verticalAlign == TEXT_BOTTOM ? rect.bottom - h - 1
                                                   : rect.top;
        int drawn = place == PLACE_DISTRIBUTED && DrawDistributedText(request, text, length, rect.left, rect.right, y);
        if (!drawn && x < request->clip.right && (!widthNeeded || x + w > request->clip.left)) {
            if (MayEraseGridline(request, owner, align) && x + MeasureWidth(&measure) >= request->clip.right) {
                EraseGridline(request);
                erased = 1;
            }
            ExtTextOutW(dc, x, y, ETO_CLIPPED, &request->clip, text, (UINT)length, NULL);
            // Fill repeats the text across the rectangle; an empty text repeats nothing.
            int repeats = align == TEXT_FILL && w > 0 ? (rect.right - rect.left - 3) / w : 0;
            for (int k = 1; k < repeats; k++) {
                ExtTextOutW(dc, x + k * w, y, ETO_CLIPPED, &request->clip, text, (UINT)length, NULL);
            }
        }
    }

    SetBkMode(dc, previousMode);
    SetTextColor(dc, previousColour);
    if (previousFont && (made || request->font == CELL_FONT_RESTORE)) SelectObject(dc, previousFont);
    if (made) DeleteObject(made);
    return erased;
}

HFONT GetXfPrinterFont(int xf, int dpi)
{
    Workbook* book = CurrentWorkbook();
    return GetPrinterFont(book && xf >= 0 && xf < book->xfCount ? book->xfs[xf].font : 0, dpi);
}
