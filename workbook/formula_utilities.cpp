// Small routines the formula functions and commands share: wildcard matching,
// weekday arithmetic, filter state, sheet extents, cell texts and the category
// of a cell's number format.
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/number_formats.h"
#include "workbook/formulas.h"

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

// One element of a pattern: a literal character, "?" or "*".
enum WildcardToken { WILDCARD_LITERAL, WILDCARD_ANY_ONE, WILDCARD_ANY_RUN };

// Reads the pattern element at *p (a "~" before *, ? or ~ makes a literal) and
// advances past it.
static WildcardToken ReadWildcardToken(const WCHAR** p, WCHAR* literal)
{
    const WCHAR* at = *p;
    if (at[0] == L'*') {
        *p = at + 1;
        return WILDCARD_ANY_RUN;
    }
    if (at[0] == L'?') {
        *p = at + 1;
        return WILDCARD_ANY_ONE;
    }
    if (at[0] == L'~' && (at[1] == L'*' || at[1] == L'?' || at[1] == L'~')) {
        *literal = at[1];
        *p = at + 2;
        return WILDCARD_LITERAL;
    }
    *literal = at[0];
    *p = at + 1;
    return WILDCARD_LITERAL;
}

// Matches pattern against the whole of text; the pattern holds wildcards.
// A failed element after a "*" lets that "*" take one more character and the
// match go on from there, which decides every pattern in time proportional to
// the pattern's length times the text's, however many stars it holds.
static int MatchWildcards(const WCHAR* pattern, const WCHAR* text, WildcardCase sensitivity)
{
    const WCHAR* p = pattern;
    const WCHAR* t = text;
    const WCHAR* starPattern = NULL;  // just behind the last "*" met
    const WCHAR* starText = NULL;     // where that "*" stopped taking characters
    while (*t) {
        if (*p) {
            const WCHAR* next = p;
            WCHAR literal = 0;
            WildcardToken token = ReadWildcardToken(&next, &literal);
            if (token == WILDCARD_ANY_RUN) {
                starPattern = next;
                starText = t;
                p = next;
                continue;
            }
            if (token == WILDCARD_ANY_ONE || SameChar(literal, *t, sensitivity)) {
                p = next;
                t++;
                continue;
            }
        }
        if (!starPattern) return 0;
        p = starPattern;
        t = ++starText;
    }
    while (*p == L'*') p++;
    return *p == 0;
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

// The same for a sheet body given directly.
static const WCHAR* GetSheetCellText(const GridBody* grid, int row, int column)
{
    int index;
    if (!grid || !FindCell(&grid->cells, row, column, &index)) return NULL;
    return ((const Cell*)grid->cells.items[index])->inputText;
}

const WCHAR* GetCellTextOrNull(int sheetIndex, int row, int column)
{
    return GetSheetCellText(SheetGrid(sheetIndex), row, column);
}

// ---------------------------------------------------------------------------
// Number-format categories
// ---------------------------------------------------------------------------

enum { DETAIL_IS_FORMAT_ID = -1 };

// The categories of the built-in ids; ids absent here are classified by their code.
static const struct {
    uint8_t firstId;
    uint8_t lastId;
    uint8_t category;   // a NumberFormatCategory
    int8_t detail;      // DETAIL_IS_FORMAT_ID: the id itself
} BuiltinFormatCategories[] = {
    // ids    category         detail
    {0, 0, NFC_GENERAL, 0},
    {1, 1, NFC_NUMBER, 0},
    {2, 2, NFC_NUMBER, 2},
    {3, 3, NFC_NUMBER, 0},
    {4, 4, NFC_NUMBER, 2},
    {5, 6, NFC_CURRENCY, 0},
    {7, 8, NFC_CURRENCY, 2},
    {9, 9, NFC_PERCENT, 0},
    {10, 10, NFC_PERCENT, 2},
    {11, 11, NFC_SCIENTIFIC, 2},
    {12, 12, NFC_FRACTION, 1},
    {13, 13, NFC_FRACTION, 2},
    {14, 17, NFC_DATE, 0},
    {18, 21, NFC_TIME, DETAIL_IS_FORMAT_ID},
    {22, 22, NFC_DATE, 0},
    {37, 38, NFC_NUMBER, 0},
    {39, 40, NFC_NUMBER, 2},
    {41, 42, NFC_ACCOUNTING, 0},
    {43, 44, NFC_ACCOUNTING, 2},
    {45, 47, NFC_TIME, DETAIL_IS_FORMAT_ID},
    {48, 48, NFC_SCIENTIFIC, 1},
    {49, 49, NFC_TEXT, 0},
};

// Steps *p over `word` when the code continues with it; 1 when it did.
static int SkipCodeWord(const WCHAR* code, int* p, const WCHAR* word)
{
    int n = (int)wcslen(word);
    if (wcsncmp(code + *p, word, n) != 0) return 0;
    *p += n;
    return 1;
}

// "." and one or more "0" at *p: steps over them and gives their count; 0
// (p unchanged) when the code does not continue so.
static int SkipDotZeros(const WCHAR* code, int* p)
{
    if (code[*p] != L'.') return 0;
    int q = *p + 1;
    while (code[q] == L'0') q++;
    int zeros = q - *p - 1;
    if (zeros > 0) *p = q;
    return zeros;
}

// "0" or "0." and one or more "0" at *p: steps over it and gives the count of
// decimals; -1 (p unchanged) when the code does not continue so.
static int SkipZeroDecimals(const WCHAR* code, int* p)
{
    if (code[*p] != L'0') return -1;
    int q = *p + 1;
    int decimals = SkipDotZeros(code, &q);
    if (decimals == 0 && code[q] == L'.') return -1;
    *p = q;
    return decimals;
}

// "#,##0" and optional decimals to the end of the code: the decimals, or -1.
static int MatchGroupedNumberToEnd(const WCHAR* code, int p)
{
    if (!SkipCodeWord(code, &p, L"#,##0")) return -1;
    int decimals = SkipDotZeros(code, &p);
    return code[p] == 0 ? decimals : -1;
}

// The regional currency symbol as written or, as the automatic currency formats
// write every symbol but "$", in double quotes.
static int SkipCurrencySymbol(const WCHAR* code, int* p)
{
    const WCHAR* symbol = LocaleSettings.currencySymbol;
    if (!symbol[0]) return 0;
    if (SkipCodeWord(code, p, symbol)) return 1;
    int q = *p;
    if (code[q] != L'"') return 0;
    q++;
    if (!SkipCodeWord(code, &q, symbol) || code[q] != L'"') return 0;
    *p = q + 1;
    return 1;
}

// hh T mm T ss, letters in either case, T the regional time separator.
static int IsPlainTimeCode(const WCHAR* code)
{
    static const WCHAR Letters[] = L"hms";
    const WCHAR* separator = LocaleSettings.timeSeparator;
    int p = 0;
    for (int part = 0; part < 3; part++) {
        if (part > 0 && !SkipCodeWord(code, &p, separator)) return 0;
        if (FoldToLower(code[p]) != Letters[part] || FoldToLower(code[p + 1]) != Letters[part]) return 0;
        p += 2;
    }
    return code[p] == 0;
}

// "# ", k "?", "/", k "?": k, or -1.
static int MatchFractionCode(const WCHAR* code)
{
    int p = 0;
    if (!SkipCodeWord(code, &p, L"# ")) return -1;
    int numerator = 0;
    while (code[p] == L'?') {
        p++;
        numerator++;
    }
    if (numerator == 0 || code[p] != L'/') return -1;
    p++;
    int denominator = 0;
    while (code[p] == L'?') {
        p++;
        denominator++;
    }
    return denominator == numerator && code[p] == 0 ? numerator : -1;
}

// The category of an internal code that no built-in id classifies.
static int ClassifyFormatCode(const WCHAR* code, int* detail)
{
    int p = 0;
    int decimals = SkipZeroDecimals(code, &p);
    if (decimals >= 0) {
        *detail = decimals;
        if (code[p] == 0) return NFC_NUMBER;
        if (code[p] == L'%' && code[p + 1] == 0) return NFC_PERCENT;
        if (wcscmp(code + p, L"E+00") == 0) return NFC_SCIENTIFIC;
        *detail = 0;
        return NFC_CUSTOM;
    }
    p = 0;
    if (SkipCurrencySymbol(code, &p)) {
        decimals = MatchGroupedNumberToEnd(code, p);
        if (decimals >= 0) {
            *detail = decimals;
            return NFC_CURRENCY;
        }
        decimals = SkipCodeWord(code, &p, L"* ") ? MatchGroupedNumberToEnd(code, p) : -1;
        if (decimals >= 0) {
            *detail = decimals;
            return NFC_ACCOUNTING;
        }
    }
    if (LocaleSettings.shortDateCode[0] && wcscmp(code, LocaleSettings.shortDateCode) == 0) return NFC_DATE;
    if (IsPlainTimeCode(code)) return NFC_TIME;
    int digits = MatchFractionCode(code);
    if (digits > 0) {
        *detail = digits;
        return NFC_FRACTION;
    }
    return NFC_CUSTOM;
}

// Copies text into a buffer of FORMAT_CODE_CAPACITY characters, cut to fit.
static void CopyFormatCode(WCHAR* buffer, const WCHAR* text)
{
    int n = 0;
    for (; text && text[n] && n < FORMAT_CODE_CAPACITY - 1; n++) buffer[n] = text[n];
    buffer[n] = 0;
}

void ClassifyNumberFormat(int bookIndex, int xf, int* category, int* detail, WCHAR* displayCode)
{
    *category = NFC_GENERAL;
    *detail = 0;
    if (displayCode) displayCode[0] = 0;
    if (bookIndex < 0 || bookIndex >= OpenWorkbooks.count) return;
    const Workbook* book = &OpenWorkbooks.books[bookIndex];
    if (xf < 0 || xf >= book->xfCount) return;
    int id = book->xfs[xf].numberFormat;
    for (const auto& row : BuiltinFormatCategories) {
        if (id >= row.firstId && id <= row.lastId) {
            *category = row.category;
            *detail = row.detail == DETAIL_IS_FORMAT_ID ? id : row.detail;
            return;
        }
    }
    int index = FindNumberFormat(book, id);
    const NumberFormat* entry = index < book->formatCount ? &book->formats[index] : NULL;
    const WCHAR* code = entry && entry->code ? entry->code : BuiltinNumberFormats[0].code;
    *category = ClassifyFormatCode(code, detail);
    if (*category == NFC_CUSTOM && displayCode)
        CopyFormatCode(displayCode, entry && entry->displayCode ? entry->displayCode : code);
}
