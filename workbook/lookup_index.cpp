// Exact-match indexes of lookup lines (SearchLineExactly, FreeLookupIndexes):
// the first cell of each value along one row or one column of a worksheet,
// in a hash table built once per line and kept in the workbook while no cell
// of any workbook changes (CellChangeCount), so that a thousand exact
// lookups in one table cost one walk of the table and a probe each.
// Invariant: a kept index holds, for each value met along its line, the
// first cell that holds it, and the first error cell. The indexes are a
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

struct LineIndex {
    SheetRange line;    // sheet -1 = a free place
    LineEntry* entries; // owned
    int32_t entryCount;
    int32_t* heads;     // owned: bucketCount first entries, -1 = none
    int32_t bucketCount;    // a power of two
    int32_t firstError; // position of the first error cell; -1 = none
    int32_t errorCode;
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

static void FreeLineIndex(LineIndex* index)
{
    free(index->entries);
    free(index->heads);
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

// Builds the index of the line, computing its dirty cells; 1, or 0 when there
// is no memory for it. *keepable is cleared when a cell was read while it was
// being computed (its value is about to change without a change being noted).
static int BuildLineIndex(const SheetRange* line, LineIndex* index, int* keepable)
{
    memset(index, 0, sizeof *index);
    index->line = *line;
    index->firstError = -1;
    GridBody* grid = SheetGrid(line->sheet);
    int cells = 0;
    CellRangeCursor cursor = StartCellRangeCursor(grid ? &grid->cells : NULL, &line->range);
    while (StepCellRangeCursor(&cursor)) cells++;
    int buckets = 16;
    while (buckets < cells * 2) buckets *= 2;
    index->heads = (int32_t*)malloc((size_t)buckets * sizeof(int32_t));
    index->entries = (LineEntry*)malloc((size_t)(cells ? cells : 1) * sizeof(LineEntry));
    if (!index->heads || !index->entries) {
        FreeLineIndex(index);
        return 0;
    }
    index->bucketCount = buckets;
    for (int i = 0; i < buckets; i++) index->heads[i] = -1;
    Counts.built++;
    Workbook* book = CurrentWorkbook();
    int down = IsColumnLine(&line->range);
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
        uint32_t hash = HashLookupValue(&cell->value);
        if (!hash || FindLineEntry(index, &cell->value, hash)) continue;
        // A value is filed once, at its first cell, so a chain's order does not matter.
        int32_t* head = &index->heads[hash & (uint32_t)(buckets - 1)];
        index->entries[index->entryCount] = {cell, hash, position, *head};
        *head = index->entryCount++;
    }
    return 1;
}

int SearchLineExactly(const SheetRange* line, const CellValue* key, LineMatch* match)
{
    Workbook* book = CurrentWorkbook();
    if (!book || !SheetGrid(line->sheet)) return 0;
    Counts.searched++;
    LookupIndexes* kept = book->lookupIndexes;
    if (!kept) {
        kept = book->lookupIndexes = (LookupIndexes*)calloc(1, sizeof(LookupIndexes));
        if (!kept) return 0;
        for (LineIndex& index : kept->lines) index.line.sheet = -1;
        kept->stamp = CellChangeCount();
    }
    if (kept->stamp != CellChangeCount()) {
        for (LineIndex& index : kept->lines) FreeLineIndex(&index);
        kept->stamp = CellChangeCount();
    }
    LineIndex* index = NULL;
    for (LineIndex& candidate : kept->lines) {
        if (candidate.line.sheet == line->sheet && EqualRanges(&candidate.line.range, &line->range)) index = &candidate;
    }
    LineIndex built;
    int keepable = 1;
    if (!index) {
        if (!BuildLineIndex(line, &built, &keepable)) return 0;
        index = &built;
    }
    match->error = index->firstError;
    match->errorCode = index->errorCode;
    uint32_t hash = HashLookupValue(key);
    const LineEntry* found = hash ? FindLineEntry(index, key, hash) : NULL;
    match->equal = found ? found->position : -1;
    if (index != &built) return 1;
    // Computing the line's cells may itself have changed cells (a walk given
    // up for want of memory): such an index is used once and dropped.
    if (!keepable || kept->stamp != CellChangeCount()) {
        FreeLineIndex(&built);
        return 1;
    }
    LineIndex* place = &kept->lines[kept->nextPlace];
    kept->nextPlace = (kept->nextPlace + 1) % KEPT_LINE_INDEXES;
    FreeLineIndex(place);
    *place = built;
    return 1;
}
