// Indexes of lookup lines (SearchLineExactly, SearchLineInOrder,
// FreeLookupIndexes): the first cell of each value along one row or one
// column of a worksheet, in a hash table, and the cells of each kind in the
// order of the line with whether they rise or fall, built once per line and
// kept in the workbook while no cell of any workbook changes
// (CellChangeCount), so that a thousand lookups in one table cost one walk of
// the table and a probe or a binary search each.
// Invariant: a kept index holds, for each value met along its line, the
// first cell that holds it, the first and the last error cell, and every
// cell of a kind that lookups compare, by kind in line order. The indexes are a
// cache: their memory comes from the C heap, not the model's allocator, so
// that running short only means searching without one (no box), and the
// model's block counts stay those of the model.
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"

#include <stdlib.h>
#include <string.h>

// One cell of a line, chained with the others of its bucket in the order of the line.
struct LineEntry {
    Cell* cell;
    uint32_t hash;
    int32_t position;   // from 0 along the line
    int32_t next;       // the next entry of the bucket; -1 = none
};

// A cell of a line among those of its kind, in the order of the line.
struct LineOrderEntry {
    Cell* cell;
    int32_t position;  // from 0 along the line
};

// The kinds of value a lookup compares: a key meets only entries of its own.
enum LineKindIndex { LINE_NUMBERS = 0, LINE_TEXTS = 1, LINE_LOGICALS = 2, LINE_KIND_COUNT = 3 };

// The cells of one kind along a line.
struct LineKind {
    LineOrderEntry* entries;  // into the index's order array, not owned
    int32_t count;
    uint8_t rising;   // each entry is at least the one before it
    uint8_t falling;  // each entry is at most the one before it
};

struct LineIndex {
    SheetRange line;    // sheet -1 = a free place
    LineEntry* entries; // owned
    int32_t entryCount;
    int32_t* heads;     // owned: bucketCount first entries, -1 = none
    int32_t bucketCount;    // a power of two
    int32_t firstError; // position of the first error cell; -1 = none
    int32_t errorCode;
    int32_t lastError;  // position of the last error cell; -1 = none
    int32_t lastErrorCode;
    LineOrderEntry* order;  // owned: the entries of the kinds, numbers first, then texts, then logicals
    LineKind kinds[LINE_KIND_COUNT];
    int32_t orderUsable;  // 0 when there was no memory to sort the kinds: ordered searches scan
};

// The indexes a workbook keeps; when more lines are searched, the oldest goes.
enum { KEPT_LINE_INDEXES = 8 };

struct LookupIndexes {
    uint32_t stamp;     // CellChangeCount when the indexes were built
    LineIndex lines[KEPT_LINE_INDEXES];
    int32_t nextPlace;  // the place the next index takes
};

// Lines searched and indexes built since the program started (for tests).
static LookupIndexCounts Counts;

LookupIndexCounts CountLookupIndexes()
{
    return Counts;
}

static uint32_t MixHash(uint32_t h, uint32_t word)
{
    h = (h ^ word) * 0x01000193u;
    return h ^ (h >> 13);
}

// The hash of a value that a lookup can find equal (never 0), or 0 for a
// value that is equal to nothing: an empty value, an error, an area.
static uint32_t HashLookupValue(const CellValue* value)
{
    uint32_t h = 0x811C9DC5u;
    switch (value->type) {
    case VAL_NUMBER: {
        double number = value->number == 0 ? 0 : value->number;   // -0 is 0
        uint32_t words[2];
        memcpy(words, &number, sizeof words);
        h = MixHash(MixHash(MixHash(h, 1), words[0]), words[1]);
        break;
    }
    case VAL_TEXT:
        h = MixHash(h, 2);
        for (const WCHAR* p = value->text ? value->text : L""; *p; p++) h = MixHash(h, FoldToLower(*p));
        break;
    case VAL_LOGICAL: h = MixHash(MixHash(h, 3), value->logical != 0); break;
    default: return 0;
    }
    return h ? h : 1;
}

static int LookupValuesEqual(const CellValue* a, const CellValue* b)
{
    if (a->type != b->type) return 0;
    switch (a->type) {
    case VAL_NUMBER: return a->number == b->number;
    case VAL_LOGICAL: return (a->logical != 0) == (b->logical != 0);
    case VAL_TEXT: {
        const WCHAR* x = a->text ? a->text : L"";
        const WCHAR* y = b->text ? b->text : L"";
        for (; FoldToLower(*x) == FoldToLower(*y); x++, y++) {
            if (!*x) return 1;
        }
        return 0;
    }
    default: return 0;
    }
}

// The kind a lookup compares a value as; -1 for one that compares with nothing.
static int LineKindOf(const CellValue* value)
{
    switch (value->type) {
    case VAL_NUMBER: return LINE_NUMBERS;
    case VAL_TEXT: return LINE_TEXTS;
    case VAL_LOGICAL: return LINE_LOGICALS;
    default: return -1;
    }
}

// The order of two values of one kind as lookups have it: numbers by value,
// texts by UTF-16 code units after A-Z are folded to a-z, logicals as 0 and 1.
static int CompareLineValues(const CellValue* a, const CellValue* b)
{
    switch (a->type) {
    case VAL_NUMBER: return a->number < b->number ? -1 : a->number > b->number ? 1 : 0;
    case VAL_LOGICAL: return (a->logical != 0) - (b->logical != 0);
    case VAL_TEXT: {
        const WCHAR* x = a->text ? a->text : L"";
        const WCHAR* y = b->text ? b->text : L"";
        for (;; x++, y++) {
            WCHAR p = FoldToLower(*x), q = FoldToLower(*y);
            if (p != q) return p < q ? -1 : 1;
            if (!p) return 0;
        }
    }
    default: return 0;
    }
}

static void FreeLineIndex(LineIndex* index)
{
    free(index->entries);
    free(index->heads);
    free(index->order);
    memset(index, 0, sizeof *index);
    index->line.sheet = -1;
}

void FreeLookupIndexes(Workbook* book)
{
    if (!book->lookupIndexes) return;
    for (LineIndex& index : book->lookupIndexes->lines) FreeLineIndex(&index);
    free(book->lookupIndexes);
    book->lookupIndexes = NULL;
}

// The entry of the index equal to the value, or NULL.
static const LineEntry* FindLineEntry(const LineIndex* index, const CellValue* value, uint32_t hash)
{
    for (int e = index->heads[hash & (uint32_t)(index->bucketCount - 1)]; e >= 0; e = index->entries[e].next) {
        const LineEntry* entry = &index->entries[e];
        if (entry->hash == hash && LookupValuesEqual(&entry->cell->value, value)) return entry;
    }
    return NULL;
}

static int IsColumnLine(const CellRange* range)
{
    return range->firstColumn == range->lastColumn && range->firstRow != range->lastRow;
}

// Parts the first `ordered` entries of the order array by kind, each kind in
// the order of the line, and notes whether each kind rises or falls. Without
// memory for the copy this takes, the kinds stay empty and orderUsable 0.
static void SortLineKinds(LineIndex* index, int ordered)
{
    for (LineKind& kind : index->kinds) kind = {index->order, 0, 1, 1};
    LineOrderEntry* copy = (LineOrderEntry*)malloc((size_t)(ordered ? ordered : 1) * sizeof(LineOrderEntry));
    if (!copy) return;
    memcpy(copy, index->order, (size_t)ordered * sizeof(LineOrderEntry));
    for (int i = 0; i < ordered; i++) {
        int k = LineKindOf(&copy[i].cell->value);
        if (k >= 0) index->kinds[k].count++;
    }
    int start[LINE_KIND_COUNT];
    for (int k = 0, next = 0; k < LINE_KIND_COUNT; k++) {
        start[k] = next;
        index->kinds[k].entries = index->order + next;
        next += index->kinds[k].count;
    }
    for (int i = 0; i < ordered; i++) {
        int k = LineKindOf(&copy[i].cell->value);
        if (k >= 0) index->order[start[k]++] = copy[i];
    }
    free(copy);
    for (LineKind& kind : index->kinds) {
        for (int i = 1; i < kind.count; i++) {
            int order = CompareLineValues(&kind.entries[i - 1].cell->value, &kind.entries[i].cell->value);
            if (order > 0) kind.rising = 0;
            if (order < 0) kind.falling = 0;
        }
    }
    index->orderUsable = 1;
}

// Builds the index of the line, computing its dirty cells; 1, or 0 when there
// is no memory for it. *keepable is cleared when a cell was read while it was
// being computed (its value is about to change without a change being noted).
static int BuildLineIndex(const SheetRange* line, LineIndex* index, int* keepable)
{
    memset(index, 0, sizeof *index);
    index->line = *line;
    index->firstError = index->lastError = -1;
    GridBody* grid = SheetGrid(line->sheet);
    int cells = 0;
    CellRangeCursor cursor = StartCellRangeCursor(grid ? &grid->cells : NULL, &line->range);
    while (StepCellRangeCursor(&cursor)) cells++;
    int buckets = 16;
    while (buckets < cells * 2) buckets *= 2;
    index->heads = (int32_t*)malloc((size_t)buckets * sizeof(int32_t));
    index->entries = (LineEntry*)malloc((size_t)(cells ? cells : 1) * sizeof(LineEntry));
    index->order = (LineOrderEntry*)malloc((size_t)(cells ? cells : 1) * sizeof(LineOrderEntry));
    if (!index->heads || !index->entries || !index->order) {
        FreeLineIndex(index);
        return 0;
    }
    index->bucketCount = buckets;
    for (int i = 0; i < buckets; i++) index->heads[i] = -1;
    Counts.built++;
    Workbook* book = CurrentWorkbook();
    int down = IsColumnLine(&line->range);
    int ordered = 0;
    cursor = StartCellRangeCursor(grid ? &grid->cells : NULL, &line->range);
    for (Cell* cell; index->entryCount < cells && (cell = StepCellRangeCursor(&cursor));) {
        if (cell->state == CS_DIRTY) EvaluateCell(line->sheet, cell);
        if (cell->state == CS_EVALUATING) {
            if (book) book->circularMet = 1;
            *keepable = 0;
        }
        int position = down ? cell->row - line->range.firstRow : cell->column - line->range.firstColumn;
        if (cell->value.type == VAL_ERROR && index->firstError < 0) {
            index->firstError = position;
            index->errorCode = cell->value.error;
        }
        if (cell->value.type == VAL_ERROR) {
            index->lastError = position;
            index->lastErrorCode = cell->value.error;
        }
        // Filed in the order of the line for now, parted by kind below.
        if (LineKindOf(&cell->value) >= 0) index->order[ordered++] = {cell, position};
        uint32_t hash = HashLookupValue(&cell->value);
        if (!hash || FindLineEntry(index, &cell->value, hash)) continue;
        // A value is filed once, at its first cell, so a chain's order does not matter.
        int32_t* head = &index->heads[hash & (uint32_t)(buckets - 1)];
        index->entries[index->entryCount] = {cell, hash, position, *head};
        *head = index->entryCount++;
    }
    SortLineKinds(index, ordered);
    return 1;
}

// The index of the line: the one the workbook keeps, else one built into
// *built (with *keepable saying whether it may be kept); NULL when there is
// no grid or no memory.
static LineIndex* TakeLineIndex(const SheetRange* line, LineIndex* built, int* keepable)
{
    Workbook* book = CurrentWorkbook();
    if (!book || !SheetGrid(line->sheet)) return NULL;
    Counts.searched++;
    LookupIndexes* kept = book->lookupIndexes;
    if (!kept) {
        kept = book->lookupIndexes = (LookupIndexes*)calloc(1, sizeof(LookupIndexes));
        if (!kept) return NULL;
        for (LineIndex& index : kept->lines) index.line.sheet = -1;
        kept->stamp = CellChangeCount();
    }
    if (kept->stamp != CellChangeCount()) {
        for (LineIndex& index : kept->lines) FreeLineIndex(&index);
        kept->stamp = CellChangeCount();
    }
    for (LineIndex& candidate : kept->lines) {
        if (candidate.line.sheet == line->sheet && EqualRanges(&candidate.line.range, &line->range)) return &candidate;
    }
    *keepable = 1;
    return BuildLineIndex(line, built, keepable) ? built : NULL;
}

// After a search: an index built for it is kept in the place of the oldest,
// or dropped when computing the line's cells changed cells (a walk given up
// for want of memory) or met a cell being computed.
static void KeepLineIndex(LineIndex* index, LineIndex* built, int keepable)
{
    if (index != built) return;
    LookupIndexes* kept = CurrentWorkbook()->lookupIndexes;
    if (!keepable || kept->stamp != CellChangeCount()) {
        FreeLineIndex(built);
        return;
    }
    LineIndex* place = &kept->lines[kept->nextPlace];
    kept->nextPlace = (kept->nextPlace + 1) % KEPT_LINE_INDEXES;
    FreeLineIndex(place);
    *place = *built;
}

int SearchLineExactly(const SheetRange* line, const CellValue* key, LineMatch* match)
{
    LineIndex built;
    int keepable = 1;
    LineIndex* index = TakeLineIndex(line, &built, &keepable);
    if (!index) return 0;
    match->error = index->firstError;
    match->errorCode = index->errorCode;
    uint32_t hash = HashLookupValue(key);
    const LineEntry* found = hash ? FindLineEntry(index, key, hash) : NULL;
    match->equal = found ? found->position : -1;
    KeepLineIndex(index, &built, keepable);
    return 1;
}

// The first entry of the kind for which `beyond` holds, where it fails for
// every entry before it (a binary search when the kind's order makes that
// so, else a walk); count when there is none.
static int FirstEntryBeyond(const LineKind* kind, const CellValue* key, int (*beyond)(int order), int ordered)
{
    if (!ordered) {
        int i = 0;
        while (i < kind->count && !beyond(CompareLineValues(&kind->entries[i].cell->value, key))) i++;
        return i;
    }
    int low = 0, high = kind->count;
    while (low < high) {
        int middle = low + (high - low) / 2;
        if (beyond(CompareLineValues(&kind->entries[middle].cell->value, key))) high = middle;
        else low = middle + 1;
    }
    return low;
}

static int IsGreater(int order)
{
    return order > 0;
}

static int IsLess(int order)
{
    return order < 0;
}

int SearchLineInOrder(const SheetRange* line, const CellValue* key, LineOrderQuery query, LineOrderMatch* match)
{
    LineIndex built;
    int keepable = 1;
    LineIndex* index = TakeLineIndex(line, &built, &keepable);
    if (!index) return 0;
    if (!index->orderUsable) {
        KeepLineIndex(index, &built, keepable);
        return 0;
    }
    match->position = -1;
    match->lastError = index->lastError;
    match->lastErrorCode = index->lastErrorCode;
    int k = LineKindOf(key);
    const LineKind* kind = k >= 0 ? &index->kinds[k] : NULL;
    if (kind && kind->count > 0) {
        if (query == LINE_LAST_NOT_GREATER) {
            int i = kind->count - 1;
            if (kind->rising) {
                i = FirstEntryBeyond(kind, key, IsGreater, 1) - 1;
            } else {
                while (i >= 0 && CompareLineValues(&kind->entries[i].cell->value, key) > 0) i--;
            }
            if (i >= 0) match->position = kind->entries[i].position;
        } else {
            int less = query == LINE_FIRST_LESS;
            int i = FirstEntryBeyond(kind, key, less ? IsLess : IsGreater, less ? kind->falling : kind->rising);
            if (i < kind->count) match->position = kind->entries[i].position;
        }
    }
    KeepLineIndex(index, &built, keepable);
    return 1;
}
