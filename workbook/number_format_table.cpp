// The number-format table of a workbook: the built-in codes, lookup, adding and
// replacing codes, translation between internal and display codes, and the
// automatic format of typed input (BuildNumberFormatCode, ChooseXfForInput).
// Entries keep the order they were added in; ids of added codes start at 50.
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/number_formats.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>


const BuiltinNumberFormat BuiltinNumberFormats[BUILTIN_FORMAT_COUNT] = {
    // id  internal code
    {0, L"General"},
    {1, L"0"},
    {2, L"0.00"},
    {3, L"#,##0"},
    {4, L"#,##0.00"},
    {5, L"$#,##0_);($#,##0)"},
    {6, L"$#,##0_);[Red]($#,##0)"},
    {7, L"$#,##0.00_);($#,##0.00)"},
    {8, L"$#,##0.00_);[Red]($#,##0.00)"},
    {9, L"0%"},
    {10, L"0.00%"},
    {11, L"0.00E+00"},
    {12, L"# ?/?"},
    {13, L"# ?\?/?\?"},
    {14, L"m/d/yy"},
    {15, L"dd-mmm-yy"},
    {16, L"dd-mmm"},
    {17, L"mmm-yy"},
    {18, L"h:mm AM/PM"},
    {19, L"h:mm:ss AM/PM"},
    {20, L"h:mm"},
    {21, L"h:mm:ss"},
    {22, L"m/d/yy h:mm"},
    {37, L"#,##0_);(#,##0)"},
    {38, L"#,##0_);[Red](#,##0)"},
    {39, L"#,##0.00_);(#,##0.00)"},
    {40, L"#,##0.00_);[Red](#,##0.00)"},
    {41, L"_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)"},
    {42, L"_($* #,##0_);_($* (#,##0);($* \"-\"_);_(@_)"},
    {43, L"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)"},
    {44, L"_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)"},
    {45, L"mm:ss"},
    {46, L"[h]:mm:ss"},
    {47, L"mm:ss.0"},
    {48, L"##0.0E+0"},
    {49, L"@"},
};

const FormatColourWord FormatColourWords[8] = {
    // colour  internal  display
    {L"Black", L"검정"},    // 0
    {L"White", L"흰색"},    // 1
    {L"Red", L"빨강"},      // 2
    {L"Green", L"녹색"},    // 3
    {L"Blue", L"파랑"},     // 4
    {L"Yellow", L"노랑"},   // 5
    {L"Magenta", L"보라"},  // 6
    {L"Cyan", L"청록"},     // 7
};

static const WCHAR GeneralWord[] = L"General";
static const WCHAR GeneralDisplayWord[] = L"일반";

// 1 when the `length` characters at text equal word, A-Z folded.
static int EqualsFolded(const WCHAR* text, int length, const WCHAR* word)
{
    return (int)wcslen(word) == length && EqualTextNoCase(text, word, length);
}

int FindFormatColourWord(const WCHAR* word, int length, FormatWordForm form)
{
    for (int c = 0; c < 8; c++) {
        const WCHAR* candidate = form == FORMAT_INTERNAL_WORD ? FormatColourWords[c].internal
                                                              : FormatColourWords[c].display;
        if (EqualsFolded(word, length, candidate)) return c;
    }
    return -1;
}

int IsElapsedTimeGroup(const WCHAR* inner, int length)
{
    if (length < 1 || length > 2) return 0;
    WCHAR c = FoldToLower(inner[0]);
    if (c != L'h' && c != L'm' && c != L's') return 0;
    return length == 1 || FoldToLower(inner[1]) == c;
}

int LocaleGroupEnd(const WCHAR* code, int i, int length)
{
    if (i + 1 >= length || code[i] != L'[' || code[i + 1] != L'$') return 0;
    for (int j = i + 2; j < length && code[j] != L';'; j++) {
        if (code[j] == L']') return j + 1;
    }
    return 0;
}

int LocaleGroupSymbol(const WCHAR* code, int i, int end)
{
    int n = 0;
    while (i + 2 + n < end - 1 && code[i + 2 + n] != L'-') n++;
    return n;
}

int SkipFormatCodeUnit(const WCHAR* code, int i, int length)
{
    WCHAR c = code[i];
    int group = LocaleGroupEnd(code, i, length);
    if (group) return group;
    if (c == L'"') {
        i++;
        while (i < length && code[i] != L'"') i++;
        return i < length ? i + 1 : length;
    }
    if (c == L'*' || c == L'\\' || c == L'_') return i + 2 <= length ? i + 2 : length;
    return i + 1;
}

// ---------------------------------------------------------------------------
// Localising and delocalising
// ---------------------------------------------------------------------------

enum FormatTranslation { TO_DISPLAY = 0, TO_INTERNAL = 1 };

struct TranslatedCode {
    WCHAR* text;
    int capacity;   // characters, terminator included
    int length;
    int overflow;
};

static void PutText(TranslatedCode* out, const WCHAR* text, int n)
{
    for (int i = 0; i < n; i++) {
        if (out->length >= out->capacity - 1) {
            out->overflow = 1;
            return;
        }
        out->text[out->length++] = text[i];
    }
}

// Translates the colour words of bracket groups at section starts and the word
// General between the two forms; everything else is copied.
static void TranslateFormatCode(const WCHAR* code, FormatTranslation direction, TranslatedCode* out)
{
    int length = (int)wcslen(code);
    FormatWordForm from = direction == TO_DISPLAY ? FORMAT_INTERNAL_WORD : FORMAT_DISPLAY_WORD;
    const WCHAR* general = direction == TO_DISPLAY ? GeneralWord : GeneralDisplayWord;
    const WCHAR* generalOut = direction == TO_DISPLAY ? GeneralDisplayWord : GeneralWord;
    int generalLength = (int)wcslen(general);
    int sectionStart = 1;
    for (int i = 0; i < length;) {
        WCHAR c = code[i];
        if (c == L'"' || c == L'*' || c == L'\\' || c == L'_') {
            int end = SkipFormatCodeUnit(code, i, length);
            PutText(out, code + i, end - i);
            i = end;
            sectionStart = 0;
        } else if (c == L';') {
            PutText(out, code + i, 1);
            i++;
            sectionStart = 1;
        } else if (c == L'[' && sectionStart) {
            int close = i + 1;
            while (close < length && code[close] != L']' && code[close] != L';') close++;
            if (close >= length || code[close] != L']') {
                PutText(out, code + i, 1);
                i++;
                sectionStart = 0;
                continue;
            }
            const WCHAR* inner = code + i + 1;
            int innerLength = close - i - 1;
            int colour = FindFormatColourWord(inner, innerLength, from);
            if (IsElapsedTimeGroup(inner, innerLength)) {
                PutText(out, code + i, close - i + 1);
                sectionStart = 0;
            } else if (colour >= 0) {
                const WCHAR* word = direction == TO_DISPLAY ? FormatColourWords[colour].display
                                                            : FormatColourWords[colour].internal;
                PutText(out, L"[", 1);
                PutText(out, word, (int)wcslen(word));
                PutText(out, L"]", 1);
            } else {
                PutText(out, code + i, close - i + 1);
            }
            i = close + 1;
        } else if (i + generalLength <= length && wcsncmp(code + i, general, generalLength) == 0) {
            PutText(out, generalOut, (int)wcslen(generalOut));
            i += generalLength;
            sectionStart = 0;
        } else {
            PutText(out, code + i, 1);
            i++;
            sectionStart = 0;
        }
    }
    out->text[out->length] = 0;
}

// Builds the display code of an entry; 1, or 0 after the box.
static int LocaliseEntry(NumberFormat* entry)
{
    FreeAndNull(&entry->displayCode);
    const WCHAR* code = entry->code ? entry->code : L"";
    // Every display word is shorter than its internal word, so the display code
    // never outgrows the internal one.
    int capacity = (int)wcslen(code) + 1;
    WCHAR* display = NULL;
    if (!AllocOrComplain(&display, (size_t)capacity * sizeof(WCHAR))) return 0;
    TranslatedCode out = {display, capacity, 0, 0};
    TranslateFormatCode(code, TO_DISPLAY, &out);
    entry->displayCode = display;
    return 1;
}

// Rebuilds the display code of entry `index` from its code; 1, or 0 after the box
// with the entry keeping no display code.
int LocaliseFormatCode(int index)
{
    Workbook* book = CurrentWorkbook();
    if (!book || index < 0 || index >= book->formatCount) return 0;
    return LocaliseEntry(&book->formats[index]);
}

const WCHAR* DelocaliseFormatCode(const WCHAR* displayCode)
{
    static WCHAR internal[FORMAT_CODE_CAPACITY];
    TranslatedCode out = {internal, FORMAT_CODE_CAPACITY, 0, 0};
    TranslateFormatCode(displayCode ? displayCode : L"", TO_INTERNAL, &out);
    return out.overflow ? NULL : internal;
}

// ---------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// The index: open-addressed hashes of entry numbers, by id and by code. It is
// a cache: it names the table it was built for and its count, and a table
// that moved or changed size behind it is indexed afresh.
// ---------------------------------------------------------------------------

enum { INDEXED_FORMAT_MINIMUM = 64 };    // smaller tables are scanned

struct NumberFormatIndex {
    const NumberFormat* formats;    // the table indexed
    int32_t count;                  // its entries when last indexed
    int32_t capacity;               // entries allocated for the table
    int32_t largestId;              // the largest id of the table (at least FIRST_ADDED_FORMAT_ID - 1)
    uint32_t mask;                  // slots - 1 (a power of two, at least twice the count)
    int32_t* byId;                  // slots: entry number, -1 free
    int32_t* byCode;                // slots as byId; NULL while a code changed since it was built
};

static uint32_t HashFormatId(uint16_t id)
{
    return (uint32_t)id * 2654435761u;
}

static uint32_t HashFormatCode(const WCHAR* code)
{
    uint32_t hash = 2166136261u;
    for (; *code; code++) hash = (hash ^ (uint32_t)*code) * 16777619u;
    return hash;
}

void FreeNumberFormatIndex(Workbook* book)
{
    NumberFormatIndex* index = book->formatIndex;
    if (!index) return;
    free(index->byId);
    free(index->byCode);
    free(index);
    book->formatIndex = NULL;
}

// Enters entry i by id unless an earlier entry has the id (lookups find the first).
static void IndexFormatId(NumberFormatIndex* index, const NumberFormat* formats, int i)
{
    uint32_t slot = HashFormatId(formats[i].id) & index->mask;
    while (index->byId[slot] >= 0) {
        if (formats[index->byId[slot]].id == formats[i].id) return;
        slot = (slot + 1) & index->mask;
    }
    index->byId[slot] = i;
}

static void IndexFormatCode(NumberFormatIndex* index, const NumberFormat* formats, int i)
{
    if (!formats[i].code) return;
    uint32_t slot = HashFormatCode(formats[i].code) & index->mask;
    while (index->byCode[slot] >= 0) {
        if (wcscmp(formats[index->byCode[slot]].code, formats[i].code) == 0) return;
        slot = (slot + 1) & index->mask;
    }
    index->byCode[slot] = i;
}

static int32_t* NewIndexSlots(uint32_t slots)
{
    int32_t* table = (int32_t*)malloc((size_t)slots * sizeof(int32_t));
    if (table) memset(table, 0xFF, (size_t)slots * sizeof(int32_t));
    return table;
}

// Builds the code hash of a valid index; 1, or 0 without memory.
static int BuildCodeIndex(const Workbook* book, NumberFormatIndex* index)
{
    index->byCode = NewIndexSlots(index->mask + 1);
    if (!index->byCode) return 0;
    for (int i = 0; i < book->formatCount; i++) IndexFormatCode(index, book->formats, i);
    return 1;
}

// (Re)builds the index of the table, whose block holds `capacity` entries; 1,
// or 0 with no index kept.
static int BuildFormatIndex(Workbook* book, int capacity)
{
    FreeNumberFormatIndex(book);
    NumberFormatIndex* index = (NumberFormatIndex*)calloc(1, sizeof(NumberFormatIndex));
    if (!index) return 0;
    uint32_t slots = 128;
    while (slots < (uint32_t)book->formatCount * 2) slots *= 2;
    index->formats = book->formats;
    index->count = book->formatCount;
    index->capacity = capacity;
    index->mask = slots - 1;
    index->largestId = FIRST_ADDED_FORMAT_ID - 1;
    index->byId = NewIndexSlots(slots);
    book->formatIndex = index;
    if (!index->byId) {
        FreeNumberFormatIndex(book);
        return 0;
    }
    for (int i = 0; i < book->formatCount; i++) {
        IndexFormatId(index, book->formats, i);
        if (book->formats[i].id > index->largestId) index->largestId = book->formats[i].id;
    }
    return 1;
}

// The index of the table when it is large enough to need one, built when
// missing or stale; NULL: scan the table.
static NumberFormatIndex* ValidFormatIndex(const Workbook* book)
{
    // The index is a cache beside the table, not part of what the table holds.
    Workbook* cached = (Workbook*)book;
    NumberFormatIndex* index = cached->formatIndex;
    if (index && index->formats == book->formats && index->count == book->formatCount) return index;
    if (book->formatCount < INDEXED_FORMAT_MINIMUM) {
        FreeNumberFormatIndex(cached);
        return NULL;
    }
    return BuildFormatIndex(cached, book->formatCount) ? cached->formatIndex : NULL;
}

int FindNumberFormat(const Workbook* book, int id)
{
    NumberFormatIndex* index = ValidFormatIndex(book);
    if (index && id >= 0 && id <= 0xFFFF) {
        uint32_t slot = HashFormatId((uint16_t)id) & index->mask;
        for (; index->byId[slot] >= 0; slot = (slot + 1) & index->mask) {
            if (book->formats[index->byId[slot]].id == (uint16_t)id) return index->byId[slot];
        }
        return book->formatCount;
    }
    int i = 0;
    while (i < book->formatCount && book->formats[i].id != (uint16_t)id) i++;
    return i;
}

const WCHAR* GetFormatCodeById(int id)
{
    Workbook* book = CurrentWorkbook();
    if (!book || book->formatCount == 0) return GeneralWord;
    int index = FindNumberFormat(book, id);
    if (index >= book->formatCount) index = 0;
    return book->formats[index].code ? book->formats[index].code : GeneralWord;
}

// 1 when numbers in the number format of the id show date or time parts.
int FormatHasDateParts(int id)
{
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47)) return 1;
    if ((id >= 0 && id <= 13) || (id >= 37 && id <= 49)) return 0;
    const WCHAR* code = GetFormatCodeById(id);
    int length = code ? (int)wcslen(code) : 0;
    for (int i = 0; i < length;) {
        WCHAR c = FoldToUpper(code[i]);
        if (c == L'[') {
            while (i < length && code[i] != L']') i++;
            i++;
            continue;
        }
        if (c == L'D' || c == L'H' || c == L'M' || c == L'S' || c == L'Y') return 1;
        i = SkipFormatCodeUnit(code, i, length);
    }
    return 0;
}

const WCHAR* GetXfFormatCode(int xf)
{
    Workbook* book = CurrentWorkbook();
    if (!book || xf < 0 || xf >= book->xfCount) return GeneralWord;
    return GetFormatCodeById(book->xfs[xf].numberFormat);
}

// Copies code with its display code into *entry (owned), freeing what the entry
// held only once both exist; 1, or 0 after the box with the entry unchanged.
static int StoreFormatCode(NumberFormat* entry, const WCHAR* code)
{
    NumberFormat fresh = *entry;
    fresh.constant = 0;
    fresh.displayCode = NULL;
    if (!DupString(&fresh.code, code)) return 0;
    if (!LocaliseEntry(&fresh)) {
        FreeAndNull(&fresh.code);
        return 0;
    }
    if (!entry->constant) FreeAndNull(&entry->code);
    FreeAndNull(&entry->displayCode);
    *entry = fresh;
    return 1;
}

// Appends an owned entry; 1, or 0 after the box with the table unchanged. A
// large table grows by half its size at a time, so that loading many formats
// costs each one once.
static int AppendNumberFormat(Workbook* book, int id, const WCHAR* code)
{
    NumberFormatIndex* index = ValidFormatIndex(book);
    int capacity = index ? index->capacity : book->formatCount;
    if (book->formatCount >= capacity) {
        capacity = book->formatCount + 1;
        if (book->formatCount >= INDEXED_FORMAT_MINIMUM) capacity += book->formatCount / 2;
        NumberFormat* grown = book->formats;
        if (!ReallocOrComplain(&grown, (size_t)capacity * sizeof(NumberFormat))) return 0;
        book->formats = grown;
    }
    NumberFormat* entry = &book->formats[book->formatCount];
    memset(entry, 0, sizeof *entry);
    entry->id = (uint16_t)id;
    entry->constant = 1;    // nothing owned yet
    if (!StoreFormatCode(entry, code)) return 0;
    book->formatCount++;
    if (!index) return 1;
    if ((uint32_t)book->formatCount * 2 > index->mask + 1) {
        BuildFormatIndex(book, capacity);
        return 1;
    }
    index->formats = book->formats;
    index->count = book->formatCount;
    index->capacity = capacity;
    if (id > index->largestId) index->largestId = id;
    IndexFormatId(index, book->formats, book->formatCount - 1);
    if (index->byCode) IndexFormatCode(index, book->formats, book->formatCount - 1);
    return 1;
}

static int SetBookFormatCode(Workbook* book, int id, const WCHAR* code)
{
    int index = FindNumberFormat(book, id);
    if (index >= book->formatCount) return AppendNumberFormat(book, id, code);
    if (!StoreFormatCode(&book->formats[index], code)) return 0;
    // The code hash names entries by their old codes; it is built again when next needed.
    if (book->formatIndex) {
        free(book->formatIndex->byCode);
        book->formatIndex->byCode = NULL;
    }
    return 1;
}

int SetNumberFormatCode(int id, const WCHAR* code)
{
    Workbook* book = CurrentWorkbook();
    if (!book || !code) return 0;
    return SetBookFormatCode(book, id, code);
}

int FindOrAddNumberFormat(const WCHAR* code)
{
    Workbook* book = CurrentWorkbook();
    if (!book || !code) return 0;
    int largest = FIRST_ADDED_FORMAT_ID - 1;
    NumberFormatIndex* index = ValidFormatIndex(book);
    if (index && (index->byCode || BuildCodeIndex(book, index))) {
        uint32_t slot = HashFormatCode(code) & index->mask;
        for (; index->byCode[slot] >= 0; slot = (slot + 1) & index->mask) {
            const NumberFormat* entry = &book->formats[index->byCode[slot]];
            if (wcscmp(entry->code, code) == 0) return entry->id;
        }
        largest = index->largestId;
    } else {
        for (int i = 0; i < book->formatCount; i++) {
            const NumberFormat* entry = &book->formats[i];
            if (entry->code && wcscmp(entry->code, code) == 0) return entry->id;
            if (entry->id > largest) largest = entry->id;
        }
    }
    if (largest >= 0xFFFF) return 0;    // no id left
    if (!AppendNumberFormat(book, largest + 1, code)) return 0;
    return largest + 1;
}

int CanStoreNumberFormatCode(const WCHAR* displayCode)
{
    if (!displayCode || !displayCode[0]) return 0;
    const WCHAR* internal = DelocaliseFormatCode(displayCode);
    Workbook* book = CurrentWorkbook();
    if (!internal || !book) return 0;
    int largest = FIRST_ADDED_FORMAT_ID - 1;
    for (int i = 0; i < book->formatCount; i++) {
        const NumberFormat* entry = &book->formats[i];
        if (entry->code && wcscmp(entry->code, internal) == 0) return 1;
        if (entry->id > largest) largest = entry->id;
    }
    return largest < 0xFFFF;
}

// The built-in ids that take the regional codes, with the code each takes.
static const WCHAR* RegionalFormatCode(int id)
{
    switch (id) {
    case 5: return LocaleSettings.currencyCodes[0];
    case 6: return LocaleSettings.currencyCodes[1];
    case 7: return LocaleSettings.currencyCodes[2];
    case 8: return LocaleSettings.currencyCodes[3];
    case 14: return LocaleSettings.shortDateCode;
    case 20: return LocaleSettings.timeCode;
    case 22: return LocaleSettings.dateTimeCode;
    case 41: return LocaleSettings.accountingCodes[0];
    case 42: return LocaleSettings.accountingCodes[1];
    case 43: return LocaleSettings.accountingCodes[2];
    case 44: return LocaleSettings.accountingCodes[3];
    default: return NULL;
    }
}

int AddBuiltinNumberFormats(Workbook* book)
{
    book->formatCount = 0;
    if (!AllocZeroed(&book->formats, BUILTIN_FORMAT_COUNT * sizeof(NumberFormat))) return 0;
    for (int i = 0; i < BUILTIN_FORMAT_COUNT; i++) {
        NumberFormat* entry = &book->formats[i];
        entry->id = BuiltinNumberFormats[i].id;
        entry->constant = 1;
        entry->code = (WCHAR*)BuiltinNumberFormats[i].code;
        if (!LocaliseEntry(entry)) return 0;
        book->formatCount++;
    }
    // A regional code the system could not supply leaves the built-in code.
    for (int i = 0; i < BUILTIN_FORMAT_COUNT; i++) {
        const WCHAR* regional = RegionalFormatCode(BuiltinNumberFormats[i].id);
        if (regional && regional[0] && !SetBookFormatCode(book, BuiltinNumberFormats[i].id, regional)) return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Automatic formats of typed input
// ---------------------------------------------------------------------------

struct CodeBuilder {
    WCHAR text[FORMAT_CODE_CAPACITY];
    int length;
    int overflow;
};

static void AddToCode(CodeBuilder* b, const WCHAR* text)
{
    for (; *text; text++) {
        if (b->length >= FORMAT_CODE_CAPACITY - 1) {
            b->overflow = 1;
            return;
        }
        b->text[b->length++] = *text;
    }
    b->text[b->length] = 0;
}

static void AddRepeated(CodeBuilder* b, const WCHAR* text, int count)
{
    for (int i = 0; i < count && !b->overflow; i++) AddToCode(b, text);
}

static void AddDecimals(CodeBuilder* b, int count)
{
    if (count <= 0) return;
    AddToCode(b, L".");
    AddRepeated(b, L"0", count);
}

static void AddCurrencySymbol(CodeBuilder* b)
{
    const WCHAR* symbol = LocaleSettings.currencySymbol;
    if (wcscmp(symbol, L"$") == 0) {
        AddToCode(b, symbol);
        return;
    }
    AddToCode(b, L"\"");
    AddToCode(b, symbol);
    AddToCode(b, L"\"");
}

int BuildNumberFormatCode(int kind, int count, uint16_t* id, const WCHAR* givenCode)
{
    *id = 0;
    CodeBuilder b;
    b.text[0] = 0;
    b.length = 0;
    b.overflow = 0;
    switch (kind) {
    case IFK_GENERAL:
        return 1;
    case IFK_FIXED:
        AddToCode(&b, L"0");
        AddDecimals(&b, count);
        break;
    case IFK_CURRENCY:
        AddCurrencySymbol(&b);
        AddToCode(&b, L"#,##0");
        AddDecimals(&b, count);
        break;
    case IFK_ACCOUNTING:
        AddCurrencySymbol(&b);
        AddToCode(&b, L"* #,##0");
        AddDecimals(&b, count);
        break;
    case IFK_DATE:
        // Without a regional short date the built-in one serves.
        if (!LocaleSettings.shortDateCode[0]) {
            *id = 14;
            return 1;
        }
        AddToCode(&b, LocaleSettings.shortDateCode);
        break;
    case IFK_TIME:
        if (count != 0) {
            *id = (uint16_t)count;
            return 1;
        }
        AddToCode(&b, L"hh");
        AddToCode(&b, LocaleSettings.timeSeparator);
        AddToCode(&b, L"mm");
        AddToCode(&b, LocaleSettings.timeSeparator);
        AddToCode(&b, L"ss");
        break;
    case IFK_PERCENT:
        AddToCode(&b, L"0");
        AddDecimals(&b, count);
        AddToCode(&b, L"%");
        break;
    case IFK_FRACTION:
        AddToCode(&b, L"# ");
        AddRepeated(&b, L"?", count);
        AddToCode(&b, L"/");
        AddRepeated(&b, L"?", count);
        break;
    case IFK_SCIENTIFIC:
        AddToCode(&b, L"0");
        AddDecimals(&b, count);
        AddToCode(&b, L"E+00");
        break;
    case IFK_TEXT:
        AddToCode(&b, L"@");
        break;
    case IFK_GIVEN: {
        const WCHAR* internal = DelocaliseFormatCode(givenCode);
        if (!internal) return 0;
        AddToCode(&b, internal);
        break;
    }
    default:
        return 1;
    }
    if (b.overflow) return 0;
    int found = FindOrAddNumberFormat(b.text);
    *id = (uint16_t)found;
    return found != 0 || wcscmp(b.text, GetFormatCodeById(0)) == 0;
}

// Format ids that typed numbers never replace.
static int IsProtectedFormat(int id)
{
    return id == 2 || (id >= 5 && id <= 8) || (id >= 14 && id <= 22) || id >= 49;
}

static int BeginsWithHyperlink(const WCHAR* text)
{
    static const WCHAR Prefix[] = L"=HYPERLINK(";
    int n = (int)(sizeof Prefix / sizeof Prefix[0]) - 1;
    return (int)wcslen(text) >= n && EqualTextNoCase(text, Prefix, n);
}

uint16_t ChooseXfForInput(const WCHAR* text, int sheet, int row, int column)
{
    Workbook* book = CurrentWorkbook();
    int base = sheet == -1 ? 15 : GetCellXfIndex(sheet, row, column);
    if (!book || base < 0 || base >= book->xfCount || !text) return (uint16_t)base;
    XfRecord copy = book->xfs[base];

    InputClassification typed;
    int classification = ClassifyInput(sheet, text, &typed);
    if (classification == INPUT_FORMULA) {
        if (typed.formulaFormat != -1 && typed.formulaFormat != 0 && !IsProtectedFormat(copy.numberFormat))
            copy.numberFormat = (uint16_t)typed.formulaFormat;
        if (copy.numberFormat != 49 && BeginsWithHyperlink(text) && book->fontCount > 0) {
            const FontRecord* font0 = &book->fonts[0];
            copy.font = (uint16_t)FindOrAddFont(font0->face, FONT_UNDERLINE, font0->height, 12);
        }
    } else if (classification == INPUT_TEXT) {
        if (wcschr(text, L'\n')) copy.flags |= XF_WRAP;
    } else if (classification == INPUT_NUMBER) {
        uint16_t id = 0;
        BuildNumberFormatCode(typed.formatKind, typed.count, &id, NULL);
        if (id == 0 || IsProtectedFormat(copy.numberFormat)) return (uint16_t)base;
        copy.numberFormat = id;
    }
    uint16_t index = 0;
    if (!FindOrAddXf(&copy, &index)) return (uint16_t)base;
    return index;
}
