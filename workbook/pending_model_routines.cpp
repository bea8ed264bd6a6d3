// Routines that cell entry and row fitting already call but whose own topics
// (form controls, drawing-object anchors, object text layout) are not built
// yet. Each is deleted here when its topic defines it.
#include "workbook.h"

// Placeholder until form controls are linked to cells: no control follows a cell.
void UpdateLinkedControls(const SheetRange* range, const CellValue* value)
{
    (void)range;
    (void)value;
}

// Placeholder until object text is laid out: lines end only at a carriage
// return or line feed (no word wrapping) and nothing is drawn.
int DrawWrappedText(HDC dc, const WCHAR* text, int length, int width, WrapDrawFlag draw, int y, int align, int x,
                    const RECT* clip, int* lines, int extra, WrapJustifyFlag justify, int* widest)
{
    (void)width;
    (void)draw;
    (void)align;
    (void)x;
    (void)clip;
    (void)extra;
    (void)justify;
    SIZE one;
    GetTextExtentPoint32W(dc, L"1", 1, &one);
    int count = 0;
    for (int i = 0; i < length;) {
        while (i < length && text[i] != L'\r' && text[i] != L'\n') i++;
        if (i < length && text[i] == L'\r') i++;
        if (i < length && text[i] == L'\n') i++;
        count++;
    }
    *lines = count;
    *widest = 0;
    return y + count * one.cy;
}
