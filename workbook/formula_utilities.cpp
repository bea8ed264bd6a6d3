// Small routines the formula functions and commands share: wildcard matching,
// weekday arithmetic, filter state, sheet extents and cell texts.
#include "workbook.h"

#include <wchar.h>

static int SameChar(WCHAR a, WCHAR b, WildcardCase sensitivity)
{
    return sensitivity == WILDCARD_CASE_SENSITIVE ? a == b : FoldToLower(a) == FoldToLower(b);
}

static int HasWildcards(const WCHAR* pattern)
{
    for (; *pattern; pattern++) {
        if (*pattern == L'*' || *pattern == L'?' || *pattern == L'~') return 1;
    }
    return 0;
}

// Matches pattern against the whole of text; the pattern holds wildcards.
static int MatchWildcards(const WCHAR* pattern, const WCHAR* text, WildcardCase sensitivity)
{
    while (*pattern) {
        if (*pattern == L'*') {
            // Tails are tried from the whole text down to the empty one.
            size_t length = wcslen(text);
            for (size_t start = 0; start <= length; start++) {
                if (MatchWildcards(pattern + 1, text + start, sensitivity)) return 1;
            }
            return 0;
        }
        if (!*text) return 0;
        if (*pattern == L'?') {
            pattern++;
            text++;
            continue;
        }
        if (pattern[0] == L'~' && (pattern[1] == L'*' || pattern[1] == L'?' || pattern[1] == L'~')) {
            if (!SameChar(pattern[1], *text, sensitivity)) return 0;
            pattern += 2;
            text++;
            continue;
        }
        if (!SameChar(*pattern, *text, sensitivity)) return 0;
        pattern++;
        text++;
    }
    return *text == 0;
}

int WildcardMatch(const WCHAR* pattern, const WCHAR* text, WildcardCase sensitivity)
{
    if (!pattern) pattern = L"";
    if (!text) text = L"";
    if (!*pattern) return *text == 0;
    if (!HasWildcards(pattern)) {
        for (; *pattern && *text; pattern++, text++) {
            if (!SameChar(*pattern, *text, sensitivity)) return 0;
        }
        return *pattern == 0 && *text == 0;
    }
    return MatchWildcards(pattern, text, sensitivity);
}

// 0 Monday ... 6 Sunday.
static int WeekdayOfSerial(int32_t serial)
{
    int w = (int)(((int64_t)serial + 2415019) % 7);
    return w < 0 ? w + 7 : w;
}

int32_t AddWeekdays(int32_t serial, int32_t count)
{
    if (count == 0) return serial;
    int w = WeekdayOfSerial(serial);
    int startWeekday = w < 5;
    int32_t result = serial + 7 * (count / 5);
    w = WeekdayOfSerial(result);
    if (count > 0) {
        int rest = count % 5;
        result += rest;
        if (!startWeekday) result += 4 - w;
        if (rest + (startWeekday ? w : 4) > 4) result += 2;
    } else {
        int m = (-count) % 5;
        if (!startWeekday) result += 7 - w;
        result -= m;
        if ((startWeekday ? w : 0) - m < 0) result -= 2;
    }
    return result;
}

int AreWideStringsEqual(const WCHAR* a, const WCHAR* b)
{
    if (!a || !b) return a == b;
    return wcscmp(a, b) == 0;
}

int SheetHasActiveFilter(int sheetIndex)
{
    Workbook* book = CurrentWorkbook();
    if (!book || sheetIndex < 0 || sheetIndex >= book->sheetCount) return 0;
    Sheet* sheet = book->sheets[sheetIndex];
    if (!sheet || sheet->kind != SK_WORKSHEET) return 0;
    const GridBody* grid = &sheet->grid;
    if (grid->filterFlags & 2) return 1;
    if (!(grid->filterFlags & 1) || !grid->filterCriteria) return 0;
    int columns = grid->filterRange.lastColumn - grid->filterRange.firstColumn + 1;
    for (int i = 0; i < columns; i++) {
        if (grid->filterCriteria[i].top10 || grid->filterCriteria[i].conditions[0].type != 0) return 1;
    }
    return 0;
}

int LastUsedRow(int sheetIndex)
{
    Workbook* book = CurrentWorkbook();
    if (!book || sheetIndex < 0 || sheetIndex >= book->sheetCount) return 0;
    Sheet* sheet = book->sheets[sheetIndex];
    if (!sheet || sheet->kind == SK_CHART) return 0;
    const GridBody* grid = &sheet->grid;
    int last = 0;
    if (grid->cells.count > 0) last = ((Cell*)grid->cells.items[grid->cells.count - 1])->row;
    if (grid->rows.count > 0) {
        int row = ((RowInfo*)grid->rows.items[grid->rows.count - 1])->row;
        if (row > last) last = row;
    }
    for (int i = 0; i < grid->mergedCount; i++) {
        if (grid->merged[i].lastRow > last) last = grid->merged[i].lastRow;
    }
    return last;
}

int ClampRangeToUsedRows(SheetRange* range)
{
    int last = LastUsedRow(range->sheet);
    if (range->range.lastRow > last) range->range.lastRow = (uint16_t)last;
    return last;
}

const WCHAR* GetSheetCellText(const GridBody* grid, int row, int column)
{
    int index;
    if (!grid || !FindCell(&grid->cells, row, column, &index)) return NULL;
    return ((const Cell*)grid->cells.items[index])->inputText;
}

const WCHAR* GetCellTextOrNull(int sheetIndex, int row, int column)
{
    return GetSheetCellText(SheetGrid(sheetIndex), row, column);
}
