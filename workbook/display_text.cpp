// The cached display text and colour of cells: BuildCellDisplayText renders a
// cell's value through its number format, GetNumberCellPixelWidth gives the room
// a number has, ApplyTextSection renders a text through a code's text section, and
// WidenColumnToShowNumber widens a default-width column for a number it does not fit.
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/number_formats.h"
#include "workbook/recalculation.h"
#include "workbook/services.h"
#include "workbook/cell_blocks.h"
#include "workbook/drawing_objects.h"

#include <string.h>
#include <wchar.h>

enum { ALIGN_CENTRE_ACROSS = 6, TEXT_SECTION = 3 };

static const XfRecord* FindXf(const Workbook* book, int xf)
{
    return (xf >= 0 && xf < book->xfCount) ? &book->xfs[xf] : NULL;
}

int GetNumberCellPixelWidth(int sheet, const Cell* cell)
{
    Workbook* book = CurrentWorkbook();
    GridBody* grid = SheetGrid(sheet);
    if (!book || !grid) return 0;
    int width = 0;
    int merged = FindMergedRange(grid, cell->row, cell->column);
    if (merged >= 0) {
        const CellRange* range = &grid->merged[merged];
        for (int c = range->firstColumn; c <= range->lastColumn; c++) width += GetColumnPixelWidth(sheet, c);
        return width - 3;
    }
    width = GetColumnPixelWidth(sheet, cell->column);
    const XfRecord* xf = FindXf(book, cell->format);
    if (xf && xf->horizontalAlign == ALIGN_CENTRE_ACROSS) {
        // The centred text spreads over the empty centred-across cells after it.
        for (int c = cell->column + 1; c <= 255; c++) {
            int index;
            if (!FindCell(&grid->cells, cell->row, c, &index)) break;
            const Cell* next = (const Cell*)grid->cells.items[index];
            const XfRecord* nextXf = FindXf(book, next->format);
            if ((next->inputText && next->inputText[0]) || !nextXf ||
                nextXf->horizontalAlign != ALIGN_CENTRE_ACROSS || FindMergedRange(grid, cell->row, c) >= 0)
                break;
            width += GetColumnPixelWidth(sheet, c);
        }
    }
    return width - 3;
}

size_t TextSectionCapacity(const WCHAR* text, const WCHAR* code)
{
    uint64_t textLength = text ? wcslen(text) : 0;
    uint64_t codeLength = code ? wcslen(code) : 0;
    uint64_t ats = 0;
    for (uint64_t i = 0; i < codeLength; i++) ats += code[i] == L'@';
    // Counted in 64 bits: a need whose bytes a size cannot hold saturates, so
    // that the allocation fails instead of being sized by a wrapped count.
    uint64_t need = codeLength + (ats + 1) * textLength + 1;
    const uint64_t largest = SIZE_MAX / sizeof(WCHAR);
    return (size_t)(need < largest ? need : largest);
}

void ApplyTextSection(const WCHAR* text, const WCHAR* code, WCHAR* out)
{
    const WCHAR* shown = text ? text : L"";
    int start, end;
    uint8_t colour;
    if (!LocateFormatSection(code, TEXT_SECTION, &start, &end, &colour) || end == start) {
        wcscpy(out, shown);
        return;
    }
    int n = 0;
    for (int i = start; i < end;) {
        WCHAR c = code[i];
        int next = SkipFormatCodeUnit(code, i, end);
        if (c == L'"') {
            int stop = (next > i + 1 && code[next - 1] == L'"') ? next - 1 : next;
            for (int j = i + 1; j < stop; j++) out[n++] = code[j];
        } else if (c == L'@') {
            for (const WCHAR* t = shown; *t; t++) out[n++] = *t;
        } else if (c == L'\\') {
            if (next > i + 1) out[n++] = code[i + 1];
        } else if (c == L'_') {
            out[n++] = L' ';
        } else if (c == L'[' && next > i + 1) {
            // A locale group shows its currency symbol.
            int symbol = LocaleGroupSymbol(code, i, next);
            for (int j = 0; j < symbol; j++) out[n++] = code[i + 2 + j];
        } else {
            // Fill has no meaning in a text: "*" is copied like any character.
            out[n++] = c;
            next = i + 1;
        }
        i = next;
    }
    out[n] = 0;
}

// The display text of a number, fitted in the cell's font when a surface is given.
static int BuildNumberText(HDC dc, int sheet, Cell* cell, WCHAR** text)
{
    const WCHAR* code = GetXfFormatCode(cell->format);
    const WCHAR* shown;
    if (dc) {
        HFONT font = GetXfFontHandle(cell->format);
        HGDIOBJ previous = font ? SelectObject(dc, font) : NULL;
        int width = GetNumberCellPixelWidth(sheet, cell);
        shown = FormatNumber(cell->value.number, code, dc, width, &cell->displayColour);
        if (previous) SelectObject(dc, previous);
    } else {
        shown = FormatNumber(cell->value.number, code, NULL, 0, &cell->displayColour);
    }
    return DupString(text, shown);
}

static int BuildTextText(Cell* cell, WCHAR** text)
{
    const WCHAR* code = GetXfFormatCode(cell->format);
    if (!AllocOrComplain(text, TextSectionCapacity(cell->value.text, code) * sizeof(WCHAR))) return 0;
    ApplyTextSection(cell->value.text, code, *text);
    int start, end;
    uint8_t colour;
    if (LocateFormatSection(code, TEXT_SECTION, &start, &end, &colour) && colour < FORMAT_NO_COLOUR)
        cell->displayColour = colour;
    return 1;
}

int BuildCellDisplayText(HDC dc, int sheet, Cell* cell)
{
    if (cell->state < CS_VALUE_VALID) EvaluateCell(sheet, cell);
    Workbook* book = CurrentWorkbook();
    if (!book) return 0;
    const XfRecord* xf = FindXf(book, cell->format);
    cell->displayColour = AUTOMATIC_FONT_COLOUR;
    if (xf && xf->font < book->fontCount) cell->displayColour = book->fonts[xf->font].colour;
    FreeAndNull(&cell->displayText);
    // While the new text is built the cell must not count as showing one, so that
    // a failure below leaves it to be built again.
    if (cell->state > CS_VALUE_VALID) cell->state = CS_VALUE_VALID;

    WCHAR* text = NULL;
    int ok = 1;
    switch (cell->value.type) {
    case VAL_NUMBER:
        ok = BuildNumberText(dc, sheet, cell, &text);
        break;
    case VAL_TEXT:
        ok = BuildTextText(cell, &text);
        break;
    case VAL_LOGICAL:
        ok = DupString(&text, ValueTexts[cell->value.logical ? VALUE_TEXT_TRUE : VALUE_TEXT_FALSE]);
        break;
    case VAL_ERROR:
        ok = DupString(&text, ErrorCodeText(cell->value.error));
        break;
    default:
        break;
    }
    if (!ok) return 0;
    cell->displayText = text;
    cell->state = CS_DISPLAY_VALID;
    return 1;
}

int WidenColumnToShowNumber(int sheet, int row, int column)
{
    GridBody* grid = SheetGrid(sheet);
    int index;
    if (!grid || !MainChildWindows.main || !FindCell(&grid->cells, row, column, &index)) return 0;
    Cell* cell = (Cell*)grid->cells.items[index];
    ColumnInfo info;
    GetColumnInfo(&grid->columns, column, &info);
    if (!(info.flags & COLUMN_DEFAULT_WIDTH) || (info.flags & COLUMN_HIDDEN)) return 0;
    HDC dc = GetDC(MainChildWindows.main);
    HGDIOBJ old = SelectObject(dc, GetXfFontHandle(cell->format));
    SIZE extent = {0, 0};
    if (BuildCellDisplayText(dc, sheet, cell) && cell->value.type == VAL_NUMBER && cell->displayText) {
        GetTextExtentPoint32W(dc, cell->displayText, (int)wcslen(cell->displayText), &extent);
    }
    SelectObject(dc, old);
    ReleaseDC(MainChildWindows.main, dc);
    // The painter shows a number that is wider than the column less one pixel as "#".
    if (extent.cx == 0 || extent.cx < GetColumnPixelWidth(sheet, column) || GridMetrics.columnUnit <= 0) return 0;
    int width = MulDiv(extent.cx + 3, 256 * 1024, GridMetrics.columnUnit);
    if (width > 255 * 256) width = 255 * 256;
    if (!SetColumnInfo(&grid->columns, column, 0, (uint16_t)width, info.xf)) return 0;
    CellRange whole = {0, (uint8_t)column, 65535, (uint8_t)column};
    InvalidateDisplayTexts(&whole);
    LayoutMainWindow();
    UpdateObjectRects(sheet);
    return 1;
}
