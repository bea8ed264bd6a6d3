// The dependents index of a workbook: every formula cell of a worksheet filed
// under the cells and ranges of its precedent list, so that marking reaches the
// cells that read a changed cell without scanning the sheets. Kept in step by
// IndexCellDependents, ForgetIndexedCell and DropDependentsIndex; read by
// recalculation through the Visit... routines.
// Invariant: while built, the live links are exactly the worksheet cells with
// precedents or volatility 1, each filed under the pieces of its precedents.
#include "workbook/workbook.h"
#include "workbook/workbooks.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"

#include <string.h>

// A precedent range is filed column by column; within a column its rows are
// cut into aligned blocks of 16^level rows (levels 0 to 4, the last the whole
// column), largest first, so that a whole column costs one entry and finding
// the ranges that hold a cell looks at one block per level.
enum { INDEX_LEVELS = 5, LEVEL_SHIFT = 4, BLOCK_MASK = 15 };
// Dead entries and links tolerated before the index is built again, beyond half of all.
enum { INDEX_SLACK = 4096 };

// A cell known to the index; slot s is links[s - 1].
struct DependentLink {
    Cell* cell;         // NULL once released: its entries are dead and skipped
    int32_t sheet;      // index of the cell's sheet
    int32_t entryCount; // entries filed for it
};

// One piece of a precedent, filed under its key.
struct DependentEntry {
    int32_t slot;       // the link's slot; -1 - g for the range group g
    int32_t next;       // the next entry under the same key; -1 = none
};

// A range read by many formulas (a lookup table, a column summed by many
// cells) would cost every reader all the pieces of the range. A precedent of
// more than GROUPED_CELLS cells is filed once as a group, under the pieces of
// the range, and each reader is a member of the group: one entry per reader.
enum { GROUPED_CELLS = 32 };

struct RangeGroup {
    SheetRange range;   // the sheet is always given
    int32_t head;       // the last member; -1 = none
};

struct GroupMember {
    int32_t slot;
    int32_t next;       // the member filed before it; -1 = none
};

// Open addressing by key; a key is never removed (a rebuild of the index starts afresh).
struct DependentBucket {
    uint64_t key;       // 0 = unused
    int32_t head;       // the last entry filed under the key
};

struct DependentsIndex {
    int32_t sheetCount;         // sheets of the workbook when the index was built
    uint8_t* columnLevels;      // sheetCount x 256 bytes: bit L set once a piece of level L lies in the column
    DependentLink* links;
    int32_t linkCount, linkCapacity;
    int32_t liveLinks;
    DependentEntry* entries;
    int32_t entryCount, entryCapacity;
    int32_t deadEntries;        // entries of released links
    DependentBucket* buckets;
    int32_t bucketCount;        // a power of two
    int32_t bucketShift;        // 64 - log2(bucketCount)
    int32_t usedBuckets;
    int32_t* volatileSlots;     // slots of cells of volatility 1, released ones among them
    int32_t volatileCount, volatileCapacity;
    RangeGroup* groups;
    int32_t groupCount, groupCapacity;
    GroupMember* members;
    int32_t memberCount, memberCapacity;
    int32_t* groupSlots;        // open addressing of the groups by range: group + 1; 0 = unused
    int32_t groupSlotCount;     // a power of two, or 0
};

// Grows an array of fixed-size items to hold at least `needed`, doubling;
// count and capacity are the caller's. 1, or 0 after the out-of-memory box.
static int GrowIndexArray(void* items, int32_t* capacity, int needed, size_t size)
{
    if (needed <= *capacity) return 1;
    int grown = *capacity ? *capacity : 64;
    while (grown < needed) grown *= 2;
    if (!ReallocOrComplain(items, (size_t)grown * size)) return 0;
    *capacity = grown;
    return 1;
}

static uint64_t PieceKey(int sheet, int column, int level, int block)
{
    return ((uint64_t)(sheet + 1) << 32) | ((uint64_t)column << 24) | ((uint64_t)level << 16) | (uint64_t)block;
}

// Sixteen neighbouring blocks of a column go to neighbouring buckets, so that a
// walk down a column reads the table in order.
static uint32_t BucketOf(const DependentsIndex* index, uint64_t key)
{
    uint32_t group = (uint32_t)(((key >> 4) * 0x9E3779B97F4A7C15ull) >> (index->bucketShift + 4));
    return (group << 4) | (uint32_t)(key & 15);
}

static DependentBucket* FindBucket(const DependentsIndex* index, uint64_t key)
{
    if (!index->bucketCount) return NULL;
    uint32_t mask = (uint32_t)index->bucketCount - 1;
    for (uint32_t at = BucketOf(index, key);; at = (at + 1) & mask) {
        DependentBucket* bucket = &index->buckets[at];
        if (bucket->key == key) return bucket;
        if (!bucket->key) return NULL;
    }
}

// Rehashes into a table of `count` buckets; 1, or 0 after the box with the old table kept.
static int ResizeBuckets(DependentsIndex* index, int count)
{
    DependentBucket* fresh = NULL;
    if (!AllocZeroed(&fresh, (size_t)count * sizeof(DependentBucket))) return 0;
    int shift = 64;
    for (int n = count; n > 1; n >>= 1) shift--;
    DependentsIndex moved = *index;
    moved.buckets = fresh;
    moved.bucketCount = count;
    moved.bucketShift = shift;
    uint32_t mask = (uint32_t)count - 1;
    for (int i = 0; i < index->bucketCount; i++) {
        const DependentBucket* old = &index->buckets[i];
        if (!old->key) continue;
        uint32_t at = BucketOf(&moved, old->key);
        while (fresh[at].key) at = (at + 1) & mask;
        fresh[at] = *old;
    }
    FreeAndNull(&index->buckets);
    index->buckets = fresh;
    index->bucketCount = count;
    index->bucketShift = shift;
    return 1;
}

// Files one piece of the slot's precedent; 1, or 0 after the box.
static int FileEntry(DependentsIndex* index, uint64_t key, int slot)
{
    if ((index->usedBuckets + 1) * 2 > index->bucketCount &&
        !ResizeBuckets(index, index->bucketCount ? index->bucketCount * 2 : 1024))
        return 0;
    if (!GrowIndexArray(&index->entries, &index->entryCapacity, index->entryCount + 1, sizeof(DependentEntry)))
        return 0;
    DependentBucket* bucket = FindBucket(index, key);
    if (!bucket) {
        uint32_t mask = (uint32_t)index->bucketCount - 1;
        uint32_t at = BucketOf(index, key);
        while (index->buckets[at].key) at = (at + 1) & mask;
        bucket = &index->buckets[at];
        bucket->key = key;
        bucket->head = -1;
        index->usedBuckets++;
    }
    index->entries[index->entryCount] = {slot, bucket->head};
    bucket->head = index->entryCount++;
    if (slot > 0) index->links[slot - 1].entryCount++;
    return 1;
}

static int FileBlocks(DependentsIndex* index, int sheet, int column, int level, uint32_t first, uint32_t last,
                      int slot)
{
    for (uint32_t block = first; block < last; block++) {
        if (!FileEntry(index, PieceKey(sheet, column, level, (int)block), slot)) return 0;
    }
    if (first < last) index->columnLevels[sheet * 256 + column] |= (uint8_t)(1u << level);
    return 1;
}

// Files rows first..last of one column of a precedent on the sheet.
static int FileColumnPieces(DependentsIndex* index, int sheet, int column, int first, int last, int slot)
{
    uint32_t low = (uint32_t)first, high = (uint32_t)last + 1;  // [low, high) in blocks of the level
    for (int level = 0; low < high; level++) {
        uint32_t up = (low + BLOCK_MASK) & ~(uint32_t)BLOCK_MASK;
        uint32_t down = high & ~(uint32_t)BLOCK_MASK;
        if (level == INDEX_LEVELS - 1 || up >= down) return FileBlocks(index, sheet, column, level, low, high, slot);
        if (!FileBlocks(index, sheet, column, level, low, up, slot)) return 0;
        if (!FileBlocks(index, sheet, column, level, down, high, slot)) return 0;
        low = up >> LEVEL_SHIFT;
        high = down >> LEVEL_SHIFT;
    }
    return 1;
}

static uint32_t HashGroupRange(const SheetRange* range)
{
    const CellRange* r = &range->range;
    uint64_t key = ((uint64_t)(uint16_t)range->sheet << 48) ^ ((uint64_t)r->firstRow << 32) ^
                   ((uint64_t)r->lastRow << 16) ^ ((uint64_t)r->firstColumn << 8) ^ r->lastColumn;
    return (uint32_t)((key * 0x9E3779B97F4A7C15ull) >> 32);
}

// The slot of the group table where the range's group is, or the empty slot where it would go.
static int32_t* FindGroupSlot(const DependentsIndex* index, const SheetRange* range)
{
    uint32_t mask = (uint32_t)index->groupSlotCount - 1;
    for (uint32_t at = HashGroupRange(range) & mask;; at = (at + 1) & mask) {
        int32_t* slot = &index->groupSlots[at];
        if (!*slot) return slot;
        const RangeGroup* group = &index->groups[*slot - 1];
        if (group->range.sheet == range->sheet && EqualRanges(&group->range.range, &range->range)) return slot;
    }
}

// Rehashes the groups into a table of `count` slots; 1, or 0 after the box with the old table kept.
static int ResizeGroupSlots(DependentsIndex* index, int count)
{
    int32_t* fresh = NULL;
    if (!AllocZeroed(&fresh, (size_t)count * sizeof(int32_t))) return 0;
    FreeAndNull(&index->groupSlots);
    index->groupSlots = fresh;
    index->groupSlotCount = count;
    for (int g = 0; g < index->groupCount; g++) *FindGroupSlot(index, &index->groups[g].range) = g + 1;
    return 1;
}

// Makes the slot a member of the group of the range on the sheet, filing a new
// group under the range's pieces; 1, or 0 after the box.
static int FileGroupMember(DependentsIndex* index, int sheet, const CellRange* range, int slot)
{
    SheetRange key = {(int16_t)sheet, *range};
    if ((index->groupCount + 1) * 2 > index->groupSlotCount &&
        !ResizeGroupSlots(index, index->groupSlotCount ? index->groupSlotCount * 2 : 256))
        return 0;
    int32_t* found = FindGroupSlot(index, &key);
    if (!*found) {
        if (!GrowIndexArray(&index->groups, &index->groupCapacity, index->groupCount + 1, sizeof(RangeGroup))) return 0;
        int group = index->groupCount++;
        index->groups[group] = {key, -1};
        *found = group + 1;
        for (int column = range->firstColumn; column <= range->lastColumn; column++) {
            if (!FileColumnPieces(index, sheet, column, range->firstRow, range->lastRow, -1 - group)) return 0;
        }
    }
    if (!GrowIndexArray(&index->members, &index->memberCapacity, index->memberCount + 1, sizeof(GroupMember))) return 0;
    RangeGroup* group = &index->groups[*found - 1];
    index->members[index->memberCount] = {slot, group->head};
    group->head = index->memberCount++;
    index->links[slot - 1].entryCount++;
    return 1;
}

static int RangeCells(const CellRange* range)
{
    return (range->lastRow - range->firstRow + 1) * (range->lastColumn - range->firstColumn + 1);
}

// Gives the cell a slot and files its precedents when it has any or is
// volatile; 1, or 0 after the box (the index is then to be dropped).
static int FileCell(DependentsIndex* index, int sheet, Cell* cell)
{
    cell->dependentsSlot = 0;
    if (cell->precedentCount == 0 && cell->volatility != VK_VOLATILE) return 1;
    if (!GrowIndexArray(&index->links, &index->linkCapacity, index->linkCount + 1, sizeof(DependentLink))) return 0;
    int slot = ++index->linkCount;
    index->links[slot - 1] = {cell, sheet, 0};
    index->liveLinks++;
    cell->dependentsSlot = slot;
    for (int i = 0; i < cell->precedentCount; i++) {
        const SheetRange* p = &cell->precedents[i];
        int on = p->sheet < 0 ? sheet : p->sheet;
        // A precedent on a sheet that does not exist holds no cell to change.
        if (on >= index->sheetCount) continue;
        if (RangeCells(&p->range) > GROUPED_CELLS) {
            if (!FileGroupMember(index, on, &p->range, slot)) return 0;
            continue;
        }
        for (int column = p->range.firstColumn; column <= p->range.lastColumn; column++) {
            if (!FileColumnPieces(index, on, column, p->range.firstRow, p->range.lastRow, slot)) return 0;
        }
    }
    if (cell->volatility == VK_VOLATILE) {
        if (!GrowIndexArray(&index->volatileSlots, &index->volatileCapacity, index->volatileCount + 1,
                            sizeof(int32_t)))
            return 0;
        index->volatileSlots[index->volatileCount++] = slot;
    }
    return 1;
}

static void ReleaseSlot(DependentsIndex* index, Cell* cell)
{
    int slot = cell->dependentsSlot;
    cell->dependentsSlot = 0;
    if (slot < 1 || slot > index->linkCount || index->links[slot - 1].cell != cell) return;
    DependentLink* link = &index->links[slot - 1];
    index->deadEntries += link->entryCount;
    link->cell = NULL;
    index->liveLinks--;
}

// The index of a workbook with no formula cell to file: it holds no memory,
// so that a workbook without formulas, or whose last formula went, costs
// nothing to index. Never written to.
static DependentsIndex EmptyIndex;

static void FreeIndex(DependentsIndex* index)
{
    if (index == &EmptyIndex) return;
    FreeAndNull(&index->columnLevels);
    FreeAndNull(&index->links);
    FreeAndNull(&index->entries);
    FreeAndNull(&index->buckets);
    FreeAndNull(&index->volatileSlots);
    FreeAndNull(&index->groups);
    FreeAndNull(&index->members);
    FreeAndNull(&index->groupSlots);
    FreeAndNull(&index);
}

void DropDependentsIndex(Workbook* book)
{
    // The index goes when sheets are numbered anew, which renumbers what the
    // derived tables hold too.
    NoteCellChange();
    if (book) book->sheetNumbering++;
    if (!book || !book->dependents) return;
    FreeIndex(book->dependents);
    book->dependents = NULL;
}

// A new index with no links for the workbook's sheets, or NULL after the box.
static DependentsIndex* NewIndex(const Workbook* book)
{
    DependentsIndex* index = NULL;
    if (!AllocZeroed(&index, sizeof(DependentsIndex))) return NULL;
    index->sheetCount = book->sheetCount;
    if (!AllocZeroed(&index->columnLevels, (size_t)(book->sheetCount > 0 ? book->sheetCount : 1) * 256)) {
        FreeAndNull(&index);
        return NULL;
    }
    return index;
}

int BuildDependentsIndex()
{
    Workbook* book = CurrentWorkbook();
    if (!book) return 0;
    if (book->dependents) return 1;
    int formulas = 0, precedents = 0;
    for (int s = 0; s < book->sheetCount; s++) {
        Sheet* sheet = book->sheets[s];
        if (!sheet || sheet->kind == SK_CHART) continue;
        for (int i = 0; i < sheet->grid.cells.count; i++) {
            Cell* cell = (Cell*)sheet->grid.cells.items[i];
            cell->dependentsSlot = 0;
            if (sheet->kind == SK_WORKSHEET && (cell->precedentCount || cell->volatility == VK_VOLATILE)) formulas++;
            // A grouped precedent is a member of its group, no piece of its own.
            for (int p = 0; p < cell->precedentCount; p++) precedents += RangeCells(&cell->precedents[p].range) <= GROUPED_CELLS;
        }
    }
    if (!formulas) {
        book->dependents = &EmptyIndex;
        return 1;
    }
    DependentsIndex* index = NewIndex(book);
    if (!index) return 0;
    int ok = 1;
    // Sized for the common case of one piece per precedent, so that filing does not regrow.
    if (ok && formulas) ok = GrowIndexArray(&index->links, &index->linkCapacity, formulas, sizeof(DependentLink));
    if (ok && precedents)
        ok = GrowIndexArray(&index->entries, &index->entryCapacity, precedents, sizeof(DependentEntry));
    int buckets = 1024;
    while (buckets < precedents * 2 && buckets < (1 << 26)) buckets *= 2;
    if (ok && precedents) ok = ResizeBuckets(index, buckets);
    for (int s = 0; s < book->sheetCount && ok; s++) {
        Sheet* sheet = book->sheets[s];
        if (!sheet || sheet->kind != SK_WORKSHEET) continue;
        for (int i = 0; i < sheet->grid.cells.count && ok; i++) ok = FileCell(index, s, (Cell*)sheet->grid.cells.items[i]);
    }
    if (!ok) {
        FreeIndex(index);
        return 0;
    }
    book->dependents = index;
    return 1;
}

// Frees an index whose last link went; the workbook keeps the empty one.
static void EmptyIndexWhenUnused(Workbook* book)
{
    if (book->dependents != &EmptyIndex && book->dependents->liveLinks == 0) {
        FreeIndex(book->dependents);
        book->dependents = &EmptyIndex;
    }
}

void IndexCellDependents(int sheet, Cell* cell)
{
    Workbook* book = CurrentWorkbook();
    DependentsIndex* index = book ? book->dependents : NULL;
    if (!index) return;
    ReleaseSlot(index, cell);
    if (sheet < 0 || sheet >= book->sheetCount || !book->sheets[sheet] ||
        (index != &EmptyIndex && sheet >= index->sheetCount)) {
        DropDependentsIndex(book);
        return;
    }
    int files = book->sheets[sheet]->kind == SK_WORKSHEET &&
                (cell->precedentCount || cell->volatility == VK_VOLATILE);
    if (files && index == &EmptyIndex) {
        index = NewIndex(book);
        book->dependents = index;
        if (!index) return;
    }
    if (files && !FileCell(index, sheet, cell)) {
        DropDependentsIndex(book);
        return;
    }
    EmptyIndexWhenUnused(book);
    index = book->dependents;
    if (index == &EmptyIndex) return;
    // Released links leave dead entries behind; once they outweigh the live
    // ones the index is built afresh, which keeps the cost per change constant.
    int dead = index->deadEntries + (index->linkCount - index->liveLinks);
    if (dead > (index->entryCount + index->memberCount + index->linkCount) / 2 + INDEX_SLACK) {
        DropDependentsIndex(book);
        BuildDependentsIndex();
    }
}

void ForgetIndexedCell(Cell* cell)
{
    if (!cell->dependentsSlot) return;
    for (int i = 0; i < OpenWorkbooks.count; i++) {
        Workbook* book = &OpenWorkbooks.books[i];
        DependentsIndex* index = book->dependents;
        int slot = cell->dependentsSlot;
        if (index && slot <= index->linkCount && index->links[slot - 1].cell == cell) {
            ReleaseSlot(index, cell);
            EmptyIndexWhenUnused(book);
            break;
        }
    }
    cell->dependentsSlot = 0;
}

// Calls visit for each live entry under the key.
static void VisitKey(const DependentsIndex* index, uint64_t key, DependentVisitor visit, void* context)
{
    const DependentBucket* bucket = FindBucket(index, key);
    if (!bucket) return;
    for (int e = bucket->head; e >= 0; e = index->entries[e].next) {
        int slot = index->entries[e].slot;
        if (slot > 0) {
            const DependentLink* link = &index->links[slot - 1];
            if (link->cell) visit(context, link->cell, link->sheet);
            continue;
        }
        for (int m = index->groups[-1 - slot].head; m >= 0; m = index->members[m].next) {
            const DependentLink* link = &index->links[index->members[m].slot - 1];
            if (link->cell) visit(context, link->cell, link->sheet);
        }
    }
}

void VisitCellDependents(int sheet, int row, int column, DependentVisitor visit, void* context)
{
    Workbook* book = CurrentWorkbook();
    const DependentsIndex* index = book ? book->dependents : NULL;
    if (!index || sheet < 0 || sheet >= index->sheetCount || column < 0 || column > 255) return;
    unsigned levels = index->columnLevels[sheet * 256 + column];
    for (int level = 0; levels; level++, levels >>= 1) {
        if (levels & 1) VisitKey(index, PieceKey(sheet, column, level, row >> (LEVEL_SHIFT * level)), visit, context);
    }
}

void VisitRangeDependents(const SheetRange* range, DependentVisitor visit, void* context)
{
    Workbook* book = CurrentWorkbook();
    const DependentsIndex* index = book ? book->dependents : NULL;
    int sheet = range->sheet;
    if (!index || sheet < 0 || sheet >= index->sheetCount) return;
    const CellRange* r = &range->range;
    // Looking up every block of the range costs more than one pass over the
    // keys once the range is large; either way each entry is met once.
    int64_t lookups = 0;
    for (int column = r->firstColumn; column <= r->lastColumn; column++) {
        unsigned levels = index->columnLevels[sheet * 256 + column];
        for (int level = 0; levels; level++, levels >>= 1) {
            int shift = LEVEL_SHIFT * level;
            if (levels & 1) lookups += (r->lastRow >> shift) - (r->firstRow >> shift) + 1;
        }
    }
    if (lookups <= index->usedBuckets) {
        for (int column = r->firstColumn; column <= r->lastColumn; column++) {
            unsigned levels = index->columnLevels[sheet * 256 + column];
            for (int level = 0; levels; level++, levels >>= 1) {
                if (!(levels & 1)) continue;
                int shift = LEVEL_SHIFT * level;
                for (int block = r->firstRow >> shift; block <= r->lastRow >> shift; block++)
                    VisitKey(index, PieceKey(sheet, column, level, block), visit, context);
            }
        }
        return;
    }
    for (int i = 0; i < index->bucketCount; i++) {
        uint64_t key = index->buckets[i].key;
        if (!key || (int)(key >> 32) - 1 != sheet) continue;
        int column = (int)(key >> 24) & 0xFF;
        int level = (int)(key >> 16) & 0xFF;
        int first = (int)(key & 0xFFFF) << (LEVEL_SHIFT * level);
        int last = first + (1 << (LEVEL_SHIFT * level)) - 1;
        if (column < r->firstColumn || column > r->lastColumn || last < r->firstRow || first > r->lastRow) continue;
        VisitKey(index, key, visit, context);
    }
}

void VisitVolatileCells(DependentVisitor visit, void* context)
{
    Workbook* book = CurrentWorkbook();
    const DependentsIndex* index = book ? book->dependents : NULL;
    if (!index) return;
    for (int i = 0; i < index->volatileCount; i++) {
        const DependentLink* link = &index->links[index->volatileSlots[i] - 1];
        if (link->cell) visit(context, link->cell, link->sheet);
    }
}
