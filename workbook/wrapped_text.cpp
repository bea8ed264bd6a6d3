// Word-wrapped text: lines broken at spaces to fit a width, measured or drawn,
// optionally justified. Objects, comments and validation prompts are laid out
// with it. Other files call DrawWrappedText.
#include "workbook/workbook.h"
#include "workbook/memory.h"
#include "workbook/drawing_objects.h"

static SIZE MeasureText(HDC dc, const WCHAR* text, int length)
{
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc, text, length, &size);
    return size;
}

// The number of characters of text[0..length) that the next line takes before
// its break: the longest prefix that fits, moved back to after the last space
// when that would cut a word; never 0 while characters remain.
static int FitWrappedLine(HDC dc, const WCHAR* text, int length, int remaining, int width)
{
    if (length == 0 || MeasureText(dc, text, length).cx <= width) return length;
    int low = 1, high = length;
    while (low < high) {
        int middle = (low + high + 1) / 2;
        if (MeasureText(dc, text, middle).cx <= width) low = middle;
        else high = middle - 1;
    }
    WCHAR next = low < remaining ? text[low] : 0;
    if (text[low - 1] != L' ' && next != 0 && next != L'\n' && next != L'\r' && next != L' ') {
        for (int k = low - 1; k >= 0; k--) {
            if (text[k] == L' ') return k + 1;
        }
    }
    return low;
}

// Draws one line with its spaces widened so that it fills the width (without
// widening when the advances cannot be had).
static void DrawJustifiedLine(HDC dc, const WCHAR* text, int length, int x, int y, int slack, const RECT* clip)
{
    INT* advances = NULL;
    if (!AllocOrComplain(&advances, (size_t)length * sizeof(INT))) {
        ExtTextOutW(dc, x, y, clip ? ETO_CLIPPED : 0, clip, text, (UINT)length, NULL);
        return;
    }
    int spaces = 0;
    for (int i = 0; i < length; i++) {
        advances[i] = MeasureText(dc, text + i, 1).cx;
        if (text[i] == L' ') spaces++;
    }
    for (int i = 0; i < length && spaces > 0; i++) {
        if (text[i] != L' ') continue;
        int share = slack / spaces;
        advances[i] += share;
        slack -= share;
        spaces--;
    }
    ExtTextOutW(dc, x, y, clip ? ETO_CLIPPED : 0, clip, text, (UINT)length, advances);
    FreeAndNull(&advances);
}

int DrawWrappedText(HDC dc, const WCHAR* text, int length, int width, WrapDrawFlag draw, int y, int align, int x,
                    const RECT* clip, int* lines, int extra, WrapJustifyFlag justify, int* widest)
{
    int widestLine = 0, count = 0;
    int given = lines ? *lines : 0;
    int remainingLines = given;
    int i = 0;
    while (i < length) {
        int end = i;
        while (end < length && text[end] != L'\r' && text[end] != L'\n') end++;
        int take = FitWrappedLine(dc, text + i, end - i, length - i, width);
        int shown = take;
        while (shown > 0 && text[i + shown - 1] == L' ') shown--;
        SIZE size = MeasureText(dc, shown ? text + i : L"1", shown ? shown : 1);
        int w = shown ? size.cx : 0;
        if (w > widestLine) widestLine = w;
        if (draw == WRAP_DRAW && shown > 0) {
            int left = align == 2 || align == 6 ? x + (width - w + 2) / 2 : align == 3 ? x + width - w + 1 : x + 1;
            if (justify == WRAP_JUSTIFY && remainingLines > 1) {
                DrawJustifiedLine(dc, text + i, shown, left, y - 1, width - w, clip);
            } else {
                ExtTextOutW(dc, left, y - 1, clip ? ETO_CLIPPED : 0, clip, text + i, (UINT)shown, NULL);
            }
        }
        i += take;
        while (i < length && text[i] == L' ') i++;
        if (i < length && text[i] == L'\r') i++;
        if (i < length && text[i] == L'\n') i++;
        y += size.cy;
        count++;
        if (draw == WRAP_DRAW) {
            if (remainingLines >= 2) {
                int step = extra / (remainingLines - 1);
                y += step;
                extra -= step;
            }
            remainingLines--;
        }
    }
    if (draw == WRAP_MEASURE && lines) *lines = count;
    if (widest) *widest = widestLine;
    return y;
}
