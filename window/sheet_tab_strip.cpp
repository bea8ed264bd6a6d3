// The sheet-tab strip below the cells: where it lies, which tabs it shows from
// the workbook's first visible tab, where each tab starts and how wide its
// name is, and the scrolling that keeps the active sheet's tab in view. The
// painter, the hit tester and ScrollSheetTabStrip all lay the tabs out here,
// so a tab is hit where it is painted. Each tab starts h (half the strip's
// height) after the previous tab's name ends, so neighbours overlap by h.
#include "window/view_layout.h"
#include "workbook/workbooks.h"

#include <wchar.h>

int IsShownTab(const Workbook* book, int sheet)
{
    return book->sheets[sheet] && book->sheets[sheet]->visibility == 0;
}

int NextShownTab(const Workbook* book, int sheet)
{
    for (int i = sheet + 1; i < book->sheetCount; i++) {
        if (IsShownTab(book, i)) return i;
    }
    return -1;
}

int SheetBeforeFirstTab(int firstTab)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return -1;
    if (firstTab > book->sheetCount) firstTab = book->sheetCount;
    for (int i = firstTab - 1; i >= 0; i--) {
        if (IsShownTab(book, i)) return i;
    }
    return -1;
}

// The workbook's first visible tab, 0 when it names no sheet.
static int FirstVisibleTab(const Workbook* book)
{
    int first = book->firstVisibleTab;
    return first >= 0 && first < book->sheetCount ? first : 0;
}

int GetSheetTabNameWidth(HDC dc, int sheet)
{
    Workbook* book = CurrentWorkbook();
    if (!book || sheet < 0 || sheet >= book->sheetCount || !book->sheets[sheet]) return 0;
    HGDIOBJ old = book->tabFont ? SelectObject(dc, book->tabFont) : NULL;
    const WCHAR* name = book->sheets[sheet]->name;
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc, name, (int)wcsnlen(name, sizeof book->sheets[sheet]->name / sizeof(WCHAR)), &size);
    if (old) SelectObject(dc, old);
    return size.cx;
}

int MeasureSheetTabStrip(SheetTabStrip* out)
{
    Workbook* book = CurrentWorkbook();
    if (!book || book->sheetCount <= 0) return 0;
    out->top = GridMetrics.cellAreaBottom;
    out->bottom = GridMetrics.clientAreaBottom;
    out->left = ViewLayout.tabArrowsRight;
    out->right = ViewLayout.tabStripRight;
    out->slant = (out->bottom - out->top) / 2;
    int first = FirstVisibleTab(book);
    out->first = IsShownTab(book, first) ? first : NextShownTab(book, first);
    out->before = SheetBeforeFirstTab(out->first >= 0 ? out->first : book->sheetCount);
    out->active = book->activeSheet;
    return 1;
}

// The tab of `sheet` at x `left`, after the tab of `previous` (-1 none).
static void PlaceSheetTab(const SheetTabStrip* strip, HDC dc, int sheet, int previous, int left, SheetTab* tab)
{
    tab->sheet = sheet;
    tab->left = left;
    if (sheet < 0) return;
    const Workbook* book = CurrentWorkbook();
    tab->nameWidth = GetSheetTabNameWidth(dc, sheet);
    tab->behindLeft = previous >= 0 && sheet != strip->active;
    tab->behindRight = sheet != strip->active && NextShownTab(book, sheet) == strip->active;
}

void FirstSheetTab(const SheetTabStrip* strip, HDC dc, SheetTab* tab)
{
    PlaceSheetTab(strip, dc, strip->first, strip->before, strip->left, tab);
}

void NextSheetTab(const SheetTabStrip* strip, HDC dc, SheetTab* tab)
{
    int next = NextShownTab(CurrentWorkbook(), tab->sheet);
    PlaceSheetTab(strip, dc, next, tab->sheet, tab->left + strip->slant + tab->nameWidth, tab);
}

void ScrollSheetTabStrip()
{
    Workbook* book = CurrentWorkbook();
    SheetTabStrip strip;
    if (!book || !MeasureSheetTabStrip(&strip)) return;
    int active = book->activeSheet;
    if (active < 0 || active >= book->sheetCount) return;
    int first = FirstVisibleTab(book);
    if (active < first) {
        first = active;
    } else {
        while (first < active && !IsShownTab(book, first)) first++;
        HDC dc = GetDC(MainChildWindows.main);
        // Each tab before the active one takes its name's width + h; the
        // active one its name's width + 2h, its slanted ends included.
        int h = strip.slant;
        int x = strip.left;
        for (int i = first; i < active; i++) {
            if (IsShownTab(book, i)) x += GetSheetTabNameWidth(dc, i) + h;
        }
        int needed = GetSheetTabNameWidth(dc, active) + 2 * h;
        // A tab wider than the strip never fits: it is shown first, cut off.
        while (x + needed > strip.right && first < active) {
            x -= GetSheetTabNameWidth(dc, first) + h;
            first++;
            while (first < active && !IsShownTab(book, first)) first++;
        }
        ReleaseDC(MainChildWindows.main, dc);
    }
    book->firstVisibleTab = (int16_t)first;
    if (MainChildWindows.main) InvalidateRect(MainChildWindows.main, NULL, FALSE);
}
