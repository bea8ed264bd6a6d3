// Reference and name parsing: A1 and R1C1 references with sheet prefixes,
// defined names with sheet scope before workbook scope, and ResolveRangeText
// for every dialog and object that keeps a range as text. All lookups are
// against the current workbook.
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/formulas.h"
#include "workbook/arithmetic.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <utility>

// Both limits are zero-based, so they stand for row 65536 and column IV; the corner parsers
// compare number - 1 with them.
enum { LAST_ROW = 65535, LAST_COLUMN = 255 };

static int IsAsciiLetter(WCHAR c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// Characters of a sheet name that may stand without apostrophes.
static int IsPlainSheetNameChar(WCHAR c)
{
    return c == L'_' || (c < 0x80 ? (IsAsciiLetter(c) || IsDigit(c)) : IsCharAlphaNumericW(c) != 0);
}

// Reads decimal digits into *value, saturating far above any valid row; the
// position after them.
static int ReadDigits(const WCHAR* text, int start, int end, int* value)
{
    int p = start;
    *value = 0;
    while (p < end && IsDigit(text[p])) {
        // Digits past the cap are still consumed but no longer added, so the value stays below 100
        // million and cannot overflow an int.
        if (*value < 10000000) *value = *value * 10 + (text[p] - L'0');
        p++;
    }
    return p;
}

// Letters count from A = 1 to Z = 26, so "AB" gives 1 * 26 + 2 = 28 and is stored zero-based as
// 27. With no letter at start the column is -1 and start itself is returned.
int ParseColumnLetters(const WCHAR* text, int start, int end, int* column)
{
    int p = start;
    int value = 0;
    while (p < end && IsAsciiLetter(text[p])) {
        // A long word stops growing here but is read to its end; the value is by then far above
        // LAST_COLUMN, so ParseA1Corner refuses it.
        if (value < 100000) value = value * 26 + (FoldToUpper(text[p]) - L'A' + 1);
        p++;
    }
    *column = value - 1;
    return p;
}

// Only worksheets and macro sheets can be found, so a sheet of another kind reads as unknown (-1).
int FindRefSheetByName(const WCHAR* name, int length)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return -1;
    for (int i = 0; i < book->sheetCount; i++) {
        Sheet* sheet = book->sheets[i];
        if (!sheet || (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO)) continue;
        // The name is a slice of a longer text, so its length is compared too; otherwise "Sheet1"
        // would match the start of "Sheet10".
        if ((int)wcslen(sheet->name) == length && EqualTextNoCase(sheet->name, name, length)) return i;
    }
    return -1;
}

// Returns where the reference or name itself begins, or -1 when the text cannot be read. No prefix
// is not a failure: the position is then valid and *sheet stays -1, which callers take as "no
// sheet written".
int ParseSheetPrefix(const WCHAR* text, int start, int end, BareSheetPrefix bare, int* sheet)
{
    *sheet = -1;
    int p = start;
    // The "=" is skipped only at the very start of the text, so the same parser serves a whole
    // formula and a piece in the middle of one.
    if (start == 0 && end > 1 && text[0] == L'=') p = 1;
    p = SkipBlanks(text, p, end);
    if (p >= end) return -1;
    if (text[p] == L'\'') {
        // A doubled apostrophe stands for one inside the quotes, so a sheet
        // whose name holds an apostrophe can be named.
        WCHAR name[32];
        int length = 0;
        int tooLong = 0;
        int q = p + 1;
        for (;;) {
            if (q >= end) return -1;
            WCHAR c = text[q];
            if (c == L'\'') {
                if (q + 1 < end && text[q + 1] == L'\'') {
                    q++;
                } else {
                    break;
                }
            } else if (c != 0 && wcschr(L":\\/?*", c)) {
                // A sheet name cannot hold these characters. The 0 character is excluded by its
                // own test because wcschr would find the terminator of the set.
                return -1;
            }
            // A name beyond 31 characters is not stored, but the scan goes on to the closing
            // apostrophe and tooLong then refuses the whole prefix.
            if (length < 31) {
                name[length++] = c;
            } else {
                tooLong = 1;
            }
            q++;
        }
        if (q + 1 >= end || text[q + 1] != L'!' || tooLong) return -1;
        int index = FindRefSheetByName(name, length);
        if (index < 0) return -1;
        *sheet = index;
        return SkipBlanks(text, q + 2, end);
    }
    int q = p;
    while (q < end && IsPlainSheetNameChar(text[q])) q++;
    // Without a "!" the run is no sheet name but the start of the reference or name, such as "B7",
    // so its own position is returned.
    if (q >= end || text[q] != L'!') return p;
    if (q == p) {
        // ParseReference accepts a bare "!" as the active sheet, while ParseDefinedNameRef refuses
        // it.
        if (bare != BARE_PREFIX_ACTIVE_SHEET) return -1;
        Workbook* book = CurrentWorkbook();
        if (!book || book->activeSheet < 0 || book->activeSheet >= book->sheetCount) return -1;
        *sheet = book->activeSheet;
        return SkipBlanks(text, q + 1, end);
    }
    int index = FindRefSheetByName(text + p, q - p);
    if (index < 0) return start;
    *sheet = index;
    return SkipBlanks(text, q + 1, end);
}

// Reads a sheet name of a span prefix at *at: quoted (an inner apostrophe
// doubled) or a plain run. A quoted name may hold both sheets ("'A:B'"); its
// second sheet then goes to *second. The sheet's index, or -1.
static int ReadSpanSheetName(const WCHAR* text, int* at, int end, int* second)
{
    // Room for two names of 31 characters and the colon between them. The text is never
    // terminated, so it goes on with an explicit length.
    WCHAR name[64];
    int length = 0, colon = -1;
    int q = *at;
    if (q < end && text[q] == L'\'') {
        for (q++;; q++) {
            if (q >= end) return -1;
            WCHAR c = text[q];
            if (c == L'\'') {
                if (q + 1 >= end || text[q + 1] != L'\'') break;
                q++;
            } else if (c == L':') {
                // Refuses a second colon, and any colon when the caller passes no place for a
                // second sheet, as for the name after "Sheet1:".
                if (colon >= 0 || !second) return -1;
                colon = length;
            } else if (wcschr(L"\\/?*", c)) {
                return -1;
            }
            if (length == 63) return -1;
            name[length++] = c;
        }
        q++;
    } else {
        while (q < end && IsPlainSheetNameChar(text[q])) {
            if (length == 31) return -1;
            name[length++] = text[q++];
        }
    }
    *at = q;
    // A quoted text may have grown to 63 characters in case it held two names, so the limit for a
    // single one is checked only here.
    if (colon < 0) return length && length <= 31 ? FindRefSheetByName(name, length) : -1;
    // For 'Jan:Mar' the colon is at 3 and the length is 7, which leaves 3 characters for the
    // second name.
    int rest = length - colon - 1;
    if (colon == 0 || rest <= 0 || colon > 31 || rest > 31) return -1;
    *second = FindRefSheetByName(name + colon + 1, rest);
    return *second >= 0 ? FindRefSheetByName(name, colon) : -1;
}

// Returns the position after the reference, or -1. The span is written only on success, but *out
// and *flags may already be overwritten when -1 is returned, so callers must not read them then.
int ParseSheetSpanReference(const WCHAR* text, int start, int end, SheetSpan* span, SheetRange* out,
                            uint32_t* flags)
{
    int p = start;
    if (start == 0 && end > 1 && text[0] == L'=') p = 1;
    p = SkipBlanks(text, p, end);
    int last = -1;
    int first = ReadSpanSheetName(text, &p, end, &last);
    if (first < 0) return -1;
    if (last < 0) {
        // Each sheet written on its own: "Sheet1:Sheet3" or "'My Sheet':'Q1-Q2'".
        if (p >= end || text[p] != L':') return -1;
        p++;
        last = ReadSpanSheetName(text, &p, end, NULL);
        if (last < 0) return -1;
    }
    if (p >= end || text[p] != L'!') return -1;
    int q = ParseReference(text, SkipBlanks(text, p + 1, end), end, out, flags, REF_A1);
    // The cells after the "!" must not name a sheet of their own; ParseReference leaves out->sheet
    // at -1 when they do not.
    if (q < 0 || out->sheet >= 0) return -1;
    // The sheets keep the order in which they were written, so first may be greater than last;
    // NextSheetOfSpan sorts them itself.
    span->first = (int16_t)first;
    span->last = (int16_t)last;
    out->sheet = (int16_t)first;
    return q;
}

// Steps through the span: pass -1 to begin, then the sheet returned last, until -1 comes back. A
// span from 4 to 2 gives 2, 3, 4, leaving out sheets that are neither worksheets nor macro sheets.
int NextSheetOfSpan(const SheetSpan* span, int previous)
{
    Workbook* book = CurrentWorkbook();
    int low = span->first < span->last ? span->first : span->last;
    int high = span->first < span->last ? span->last : span->first;
    for (int s = previous < low ? low : previous + 1; book && s <= high && s < book->sheetCount; s++) {
        const Sheet* sheet = book->sheets[s];
        if (sheet && (sheet->kind == SK_WORKSHEET || sheet->kind == SK_MACRO)) return s;
    }
    return -1;
}

// One corner of a reference: the position after it, or -1.
struct ReferenceCorner {
    int row;
    int column;
    // Set by a "$" in A1 notation and by the lack of brackets in R1C1 notation.
    int rowAbsolute;
    int columnAbsolute;
};

// Column and row are both required, so "A:A" and "1:3" are no references here. "$C$5" gives column
// 2 and row 4, both absolute.
static int ParseA1Corner(const WCHAR* text, int start, int end, ReferenceCorner* corner)
{
    int p = start;
    corner->columnAbsolute = p < end && text[p] == L'$';
    if (corner->columnAbsolute) p++;
    if (p >= end || !IsAsciiLetter(text[p])) return -1;
    p = ParseColumnLetters(text, p, end, &corner->column);
    if (corner->column < 0 || corner->column > LAST_COLUMN) return -1;
    corner->rowAbsolute = p < end && text[p] == L'$';
    if (corner->rowAbsolute) p++;
    if (p >= end || !IsDigit(text[p])) return -1;
    int number;
    p = ReadDigits(text, p, end, &number);
    if (number < 1 || number - 1 > LAST_ROW) return -1;
    corner->row = number - 1;
    return p;
}

// "R" or "C" followed by "[n]" (relative flag, absolute number) or "n".
static int ParseR1C1Part(const WCHAR* text, int start, int end, WCHAR letter, int limit, int* value, int* absolute)
{
    int p = start;
    if (p >= end || text[p] != letter) return -1;
    p++;
    int bracketed = p < end && text[p] == L'[';
    if (bracketed) p++;
    if (p >= end || !IsDigit(text[p])) return -1;
    int number;
    p = ReadDigits(text, p, end, &number);
    if (bracketed) {
        if (p >= end || text[p] != L']') return -1;
        p++;
    }
    if (number < 1 || number - 1 > limit) return -1;
    *value = number - 1;
    *absolute = !bracketed;
    return p;
}

// The number in brackets is a position and not a distance: "R[5]C2" is row 4 relative and column 1
// absolute, both zero-based. Only capital R and C are accepted.
static int ParseR1C1Corner(const WCHAR* text, int start, int end, ReferenceCorner* corner)
{
    int p = ParseR1C1Part(text, start, end, L'R', LAST_ROW, &corner->row, &corner->rowAbsolute);
    if (p < 0) return -1;
    return ParseR1C1Part(text, p, end, L'C', LAST_COLUMN, &corner->column, &corner->columnAbsolute);
}

// Reads an optional sheet prefix, one corner, and a second one after ":" or "..". Returns end when
// only blanks follow, which lets ResolveRangeText test that the whole text was used. On -1 neither
// *out nor *flags has been written.
int ParseReference(const WCHAR* text, int start, int end, SheetRange* out, uint32_t* flags,
                   ReferenceNotation notation)
{
    int sheet;
    int p = ParseSheetPrefix(text, start, end, BARE_PREFIX_ACTIVE_SHEET, &sheet);
    if (p < 0) return -1;
    int (*parseCorner)(const WCHAR*, int, int, ReferenceCorner*) =
        notation == REF_A1 ? ParseA1Corner : ParseR1C1Corner;
    ReferenceCorner first, last;
    p = parseCorner(text, p, end, &first);
    if (p < 0) return -1;
    // A single cell is a range whose corners coincide, flags included, so "$A1" sets the absolute
    // bit of both the first and the last column.
    last = first;
    int result;
    int next = SkipBlanks(text, p, end);
    if (next >= end) {
        result = end;
    } else {
        int separator = 0;
        if (text[next] == L':') {
            separator = 1;
        } else if (text[next] == L'.' && next + 1 < end && text[next + 1] == L'.') {
            separator = 2;
        }
        int second = separator ? parseCorner(text, SkipBlanks(text, next + separator, end), end, &last) : -1;
        // A failed corner may already have stored its column, as in "A1:B", so last must be set
        // back to first before the reference is taken as one cell.
        if (separator && second < 0) {
            // Not a second corner: the ":" is left to the range operator.
            last = first;
            result = next;
        } else {
            result = SkipBlanksToOperator(text, separator ? second : p, end);
        }
    }
    // Put the corners in order; the absolute flags travel with their parts.
    if (last.row < first.row) {
        std::swap(first.row, last.row);
        std::swap(first.rowAbsolute, last.rowAbsolute);
    }
    // Rows and columns are ordered apart from each other: "$B1:A5" becomes A1:$B5, where the
    // columns trade places with their flags and the rows stay.
    if (last.column < first.column) {
        std::swap(first.column, last.column);
        std::swap(first.columnAbsolute, last.columnAbsolute);
    }
    // The corners were checked against LAST_ROW and LAST_COLUMN, so the narrower row and column
    // types lose nothing.
    out->sheet = (int16_t)sheet;
    out->range.firstRow = (uint16_t)first.row;
    out->range.firstColumn = (uint8_t)first.column;
    out->range.lastRow = (uint16_t)last.row;
    out->range.lastColumn = (uint8_t)last.column;
    uint32_t bits = 0;
    if (first.rowAbsolute) bits |= REF_FIRST_ROW_ABSOLUTE;
    if (first.columnAbsolute) bits |= REF_FIRST_COLUMN_ABSOLUTE;
    if (last.rowAbsolute) bits |= REF_LAST_ROW_ABSOLUTE;
    if (last.columnAbsolute) bits |= REF_LAST_COLUMN_ABSOLUTE;
    *flags = bits;
    return result;
}

// The index of the name lookups while the names hold still: the first entry
// with a definition of each scope and A-Z-folded name, open-addressed. It
// names the table it was built for; another table, or another count, is
// looked up by scanning.
static struct NameLookupIndex {
    int32_t depth;              // BeginNameLookups not yet ended
    const Workbook* book;
    // Not owned. FindIndexedName reads entries through this pointer, so the index may be used only
    // while the workbook still has the same table.
    const DefinedName* names;
    int32_t count;
    uint32_t mask;              // slots - 1
    int32_t* slots;             // owned: entry numbers, -1 free; NULL = no index
} NameLookups;

static uint32_t HashNameKey(int scope, const WCHAR* name, int length)
{
    // Letters are folded because NameEntryMatches ignores case: names that compare equal must hash
    // alike or the probe would miss them.
    uint32_t hash = 2166136261u ^ (uint32_t)scope;
    for (int i = 0; i < length; i++) hash = (hash ^ (uint32_t)FoldToUpper(name[i])) * 16777619u;
    return hash * 16777619u;
}

// 1 when entry i is a name with a definition of the scope spelt as name[0, length).
static int NameEntryMatches(const DefinedName* entry, int scope, const WCHAR* name, int length)
{
    return entry->definition && entry->name && entry->scope == scope && (int)wcslen(entry->name) == length &&
           EqualTextNoCase(entry->name, name, length);
}

// Calls nest, and only the outermost builds the index. Names must not be edited in place before
// the matching EndNameLookups, since an unchanged table and count hide that. With no workbook or
// memory the depth still counts and lookups scan instead.
void BeginNameLookups()
{
    if (NameLookups.depth++ > 0) return;
    Workbook* book = CurrentWorkbook();
    if (!book) return;
    // A power of two lets slots - 1 act as a mask, and at least twice the name count keeps free
    // slots to end each probe. 100 names take 256 slots.
    uint32_t slots = 64;
    while (slots < (uint32_t)book->nameCount * 2) slots *= 2;
    int32_t* table = (int32_t*)malloc((size_t)slots * sizeof(int32_t));
    if (!table) return;
    // Bytes of 0xFF make each slot -1, which means free.
    memset(table, 0xFF, (size_t)slots * sizeof(int32_t));
    for (int i = 0; i < book->nameCount; i++) {
        const DefinedName* entry = &book->names[i];
        if (!entry->definition || !entry->name) continue;
        int length = (int)wcslen(entry->name);
        uint32_t slot = HashNameKey(entry->scope, entry->name, length) & (slots - 1);
        // The probe stops at a free slot or at an entry with the same scope and name. The earlier
        // entry then keeps the slot, so the index gives the same answer as the scan in
        // FindDefinedName.
        while (table[slot] >= 0 && !NameEntryMatches(&book->names[table[slot]], entry->scope, entry->name, length)) {
            slot = (slot + 1) & (slots - 1);
        }
        if (table[slot] < 0) table[slot] = i;
    }
    NameLookups.book = book;
    NameLookups.names = book->names;
    NameLookups.count = book->nameCount;
    NameLookups.mask = slots - 1;
    NameLookups.slots = table;
}

void EndNameLookups()
{
    // Only the call that ends the outermost level frees the index; a call without a matching begin
    // does nothing.
    if (NameLookups.depth == 0 || --NameLookups.depth > 0) return;
    free(NameLookups.slots);
    NameLookups = {};
}

// The entry of the index for the scope and name; -1 when none.
static int FindIndexedName(int scope, const WCHAR* name, int length)
{
    // The caller must have checked that slots is not NULL and that the index belongs to the
    // current table.
    uint32_t slot = HashNameKey(scope, name, length) & NameLookups.mask;
    for (; NameLookups.slots[slot] >= 0; slot = (slot + 1) & NameLookups.mask) {
        int i = NameLookups.slots[slot];
        if (NameEntryMatches(&NameLookups.names[i], scope, name, length)) return i;
    }
    return -1;
}

// Reports the workbook-wide entry and the sheet's own entry separately, each -1 when missing, and
// leaves the choice to the caller.
void FindDefinedName(const WCHAR* name, int length, int sheet, int* workbookIndex, int* sheetIndex)
{
    *workbookIndex = -1;
    *sheetIndex = -1;
    Workbook* book = CurrentWorkbook();
    if (!book) return;
    if (NameLookups.slots && NameLookups.book == book && NameLookups.names == book->names &&
        NameLookups.count == book->nameCount) {
        *workbookIndex = FindIndexedName(0, name, length);
        // A scope is the sheet index plus one, with 0 for the workbook, so sheet 2 is looked up
        // under scope 3. A negative sheet finds workbook names only.
        if (sheet >= 0 && sheet + 1 <= 0xFFFF) *sheetIndex = FindIndexedName(sheet + 1, name, length);
        return;
    }
    for (int i = 0; i < book->nameCount; i++) {
        const DefinedName* entry = &book->names[i];
        if (!entry->definition || !entry->name) continue;
        if (entry->scope != 0 && (sheet < 0 || entry->scope != sheet + 1)) continue;
        int* slot = entry->scope != 0 ? sheetIndex : workbookIndex;
        // The first matching entry of each scope wins, as in the index.
        if (*slot >= 0) continue;
        if ((int)wcslen(entry->name) != length || !EqualTextNoCase(entry->name, name, length)) continue;
        *slot = i;
        if (*workbookIndex >= 0 && *sheetIndex >= 0) return;
    }
}

// A prefix replaces the given sheet as the scope to search: "Sheet2!Rate" tries the names of
// Sheet2 and then those of the workbook. Returns the position after the name, or -1.
int ParseDefinedNameRef(int sheet, const WCHAR* text, int start, int end, int16_t* nameIndex)
{
    int prefixSheet;
    int p = ParseSheetPrefix(text, start, end, BARE_PREFIX_REFUSED, &prefixSheet);
    if (p < 0) return -1;
    int q = p;
    while (q < end && IsNameChar(text[q]) && text[q] != L'!') q++;
    // A word that runs into "!" is a sheet name and not a defined name.
    if (q == p || (q < end && text[q] == L'!')) return -1;
    int workbookIndex, sheetIndex;
    FindDefinedName(text + p, q - p, prefixSheet >= 0 ? prefixSheet : sheet, &workbookIndex, &sheetIndex);
    int found = sheetIndex >= 0 ? sheetIndex : workbookIndex;
    // The index is handed back in 16 bits, so an entry beyond that range counts as not found.
    if (found < 0 || found > INT16_MAX) return -1;
    *nameIndex = (int16_t)found;
    return SkipBlanksToOperator(text, q, end);
}

// Returns 1 only when the whole text is one reference or one defined name, and leaves *out alone
// otherwise. A name is followed once: a definition that is itself another name does not resolve.
int ResolveRangeText(const WCHAR* text, SheetRange* out, ReferenceNotation notation, int defaultSheet)
{
    if (!text) return 0;
    int length = (int)wcslen(text);
    int16_t nameIndex;
    if (length > 0 && ParseDefinedNameRef(defaultSheet, text, 0, length, &nameIndex) == length) {
        // The name was just found in the current workbook, so that workbook exists here.
        text = CurrentWorkbook()->names[nameIndex].definition;
        if (!text) return 0;
        length = (int)wcslen(text);
    }
    SheetRange range;
    uint32_t flags;
    if (length == 0 || ParseReference(text, 0, length, &range, &flags, notation) != length) return 0;
    // This also covers a name's definition that gives no sheet.
    if (range.sheet < 0) range.sheet = (int16_t)defaultSheet;
    *out = range;
    return 1;
}

int NameNeedsQuotes(const WCHAR* sheetName)
{
    if (!sheetName || !sheetName[0]) return 0;
    // Digits count as plain characters, but RewriteReferences reads a leading digit as a number
    // constant, so a sheet called 2024 must be quoted to be recognised as a sheet.
    if (IsDigit(sheetName[0])) return 1;
    for (const WCHAR* c = sheetName; *c; c++) {
        if (!IsPlainSheetNameChar(*c)) return 1;
    }
    return 0;
}
