// Merged ranges of sheet substreams: ReadMergedCellsRecord adds the ranges of
// a MERGEDCELLS record to the active sheet, FinishMergedCellRecords frees the
// overlap index the reader keeps while a sheet loads, WriteMergedCellsRecords
// writes a sheet's list back in records of at most 1,027 ranges;
// GrowLoadedArray is the growth step of the arrays these range readers append to.
#include "files/files.h"
#include "files/workbook_file.h"
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/byte_order.h"

#include <string.h>

enum { MERGED_RANGES_PER_RECORD = 1027, LAST_SHEET_COLUMN = 255 };

// The overlap index cuts the sheet into blocks of 64 rows by 16 columns; each
// kept range is filed in every block it touches. Kept ranges are disjoint, so
// a block (1,024 cells) holds at most 1,024 of them, and the filings of all
// kept ranges grow with their number and the cells they cover, not with the
// square of their number.
enum {
    MERGED_BLOCK_ROW_SHIFT = 6, MERGED_BLOCK_COLUMN_SHIFT = 4,
    MERGED_BLOCK_ROWS = 65536 >> MERGED_BLOCK_ROW_SHIFT, MERGED_BLOCK_COLUMNS = 256 >> MERGED_BLOCK_COLUMN_SHIFT,
    MERGED_BLOCKS = MERGED_BLOCK_ROWS * MERGED_BLOCK_COLUMNS,
};

struct MergedRangeFiling {
    int32_t range;                  // index in grid->merged
    int32_t next;                   // next filing of the same block; -1 = none
};

// The index of the sheet being read; its filings describe grid->merged[0..filed).
static struct {
    const GridBody* grid;           // the sheet indexed; NULL = no index
    int32_t filed;                  // ranges of grid->merged filed
    int32_t capacity;               // ranges grid->merged has room for
    int32_t* heads;                 // owned: MERGED_BLOCKS first filings (-1 = none), then per block row
                                    // the number of filings in its blocks
    MergedRangeFiling* filings;     // owned, grown by GrowLoadedArray
    int32_t filingCount;
} MergedIndex;

void FinishMergedCellRecords()
{
    FreeAndNull(&MergedIndex.heads);
    FreeAndNull(&MergedIndex.filings);
    MergedIndex = {};
}

// Files grid->merged[index] in the blocks it touches: 1; 0 after the box.
static int FileMergedRange(const CellRange* merged, int32_t index)
{
    const CellRange* range = &merged[index];
    int32_t* bandCounts = MergedIndex.heads + MERGED_BLOCKS;
    for (int by = range->firstRow >> MERGED_BLOCK_ROW_SHIFT; by <= range->lastRow >> MERGED_BLOCK_ROW_SHIFT; by++) {
        for (int bx = range->firstColumn >> MERGED_BLOCK_COLUMN_SHIFT;
             bx <= range->lastColumn >> MERGED_BLOCK_COLUMN_SHIFT; bx++) {
            if (!GrowLoadedArray(&MergedIndex.filings, MergedIndex.filingCount, sizeof(MergedRangeFiling))) return 0;
            int32_t* head = &MergedIndex.heads[by * MERGED_BLOCK_COLUMNS + bx];
            MergedIndex.filings[MergedIndex.filingCount] = {index, *head};
            *head = MergedIndex.filingCount++;
            bandCounts[by]++;
        }
    }
    return 1;
}

// Makes MergedIndex describe the grid's merged ranges, building it afresh
// for another sheet or a list changed behind it: 1; 0 after the box.
static int IndexMergedRanges(const GridBody* grid)
{
    if (MergedIndex.grid == grid && MergedIndex.filed == grid->mergedCount) return 1;
    FinishMergedCellRecords();
    size_t headsSize = (MERGED_BLOCKS + MERGED_BLOCK_ROWS) * sizeof(int32_t);
    if (!AllocOrComplain(&MergedIndex.heads, headsSize)) return 0;
    memset(MergedIndex.heads, 0xFF, MERGED_BLOCKS * sizeof(int32_t));
    memset(MergedIndex.heads + MERGED_BLOCKS, 0, MERGED_BLOCK_ROWS * sizeof(int32_t));
    for (int32_t i = 0; i < grid->mergedCount; i++) {
        if (!FileMergedRange(grid->merged, i)) {
            FinishMergedCellRecords();
            return 0;
        }
    }
    MergedIndex.grid = grid;
    MergedIndex.filed = MergedIndex.capacity = grid->mergedCount;
    return 1;
}

// 1 when the range overlaps a range filed in the index. Block rows holding
// nothing are passed over whole, and any filing of a block the range covers
// overlaps it, so a range over most of the sheet costs little more than its
// block rows.
static int OverlapsIndexedRange(const CellRange* merged, const CellRange* range)
{
    const int32_t* bandCounts = MergedIndex.heads + MERGED_BLOCKS;
    for (int by = range->firstRow >> MERGED_BLOCK_ROW_SHIFT; by <= range->lastRow >> MERGED_BLOCK_ROW_SHIFT; by++) {
        if (!bandCounts[by]) continue;
        int rowsCovered = range->firstRow <= by << MERGED_BLOCK_ROW_SHIFT &&
                          range->lastRow >= ((by + 1) << MERGED_BLOCK_ROW_SHIFT) - 1;
        for (int bx = range->firstColumn >> MERGED_BLOCK_COLUMN_SHIFT;
             bx <= range->lastColumn >> MERGED_BLOCK_COLUMN_SHIFT; bx++) {
            int32_t filing = MergedIndex.heads[by * MERGED_BLOCK_COLUMNS + bx];
            if (filing < 0) continue;
            if (rowsCovered && range->firstColumn <= bx << MERGED_BLOCK_COLUMN_SHIFT &&
                range->lastColumn >= ((bx + 1) << MERGED_BLOCK_COLUMN_SHIFT) - 1) {
                return 1;
            }
            for (; filing >= 0; filing = MergedIndex.filings[filing].next) {
                if (RangesOverlap(&merged[MergedIndex.filings[filing].range], range)) return 1;
            }
        }
    }
    return 0;
}

int GrowLoadedArray(void* array, int32_t count, size_t size)
{
    // Counts 0, 1, 2, 4, ... fill the block: it doubles, so n appends cost O(n).
    if (count & (count - 1)) return 1;
    return ReallocOrComplain(array, (size_t)(count ? 2 * count : 1) * size);
}

int ReadRecordRange(CellRange* out)
{
    uint8_t bytes[8];
    if (!ReadContinuedBytes(bytes, 8)) return 0;
    uint16_t firstRow = LoadU16(bytes), lastRow = LoadU16(bytes + 2);
    uint16_t firstColumn = LoadU16(bytes + 4), lastColumn = LoadU16(bytes + 6);
    if (firstRow > lastRow || firstColumn > lastColumn || lastColumn > LAST_SHEET_COLUMN) return 0;
    *out = {firstRow, (uint8_t)firstColumn, lastRow, (uint8_t)lastColumn};
    return 1;
}

void AppendRecordRange(ContinuedRecordBuffer* record, const CellRange* range)
{
    AppendRecordU16(record, range->firstRow);
    AppendRecordU16(record, range->lastRow);
    AppendRecordU16(record, range->firstColumn);
    AppendRecordU16(record, range->lastColumn);
}

int ReadMergedCellsRecord()
{
    GridBody* grid = SheetGrid(CurrentWorkbook()->activeSheet);
    if (!grid || RecordBytesLeft() < 2) return 1;
    int count = ReadRecordU16();
    if (count > RecordBytesLeft() / 8) count = RecordBytesLeft() / 8;
    if (count == 0) return 1;
    if (!IndexMergedRanges(grid)) return 0;
    if (grid->mergedCount + count > MergedIndex.capacity) {
        // The list at least doubles, so a sheet of many records is not copied once per record.
        int32_t capacity = grid->mergedCount + count;
        if (capacity < 2 * MergedIndex.capacity) capacity = 2 * MergedIndex.capacity;
        CellRange* grown = grid->merged;
        if (!ReallocOrComplain(&grown, (size_t)capacity * sizeof(CellRange))) return 0;
        grid->merged = grown;
        MergedIndex.capacity = capacity;
    }
    for (int i = 0; i < count; i++) {
        CellRange range;
        if (!ReadRecordRange(&range)) continue;
        // A cell belongs to one merged range at most: the first one read keeps it.
        if (OverlapsIndexedRange(grid->merged, &range)) continue;
        grid->merged[grid->mergedCount] = range;
        if (!FileMergedRange(grid->merged, grid->mergedCount)) {
            FinishMergedCellRecords();
            return 0;
        }
        MergedIndex.filed = ++grid->mergedCount;
    }
    return 1;
}

void WriteMergedCellsRecords(int version, const GridBody* grid)
{
    if (version != FORMULA_BIFF8) return;
    static ContinuedRecordBuffer record;
    for (int first = 0; first < grid->mergedCount; first += MERGED_RANGES_PER_RECORD) {
        int count = grid->mergedCount - first;
        if (count > MERGED_RANGES_PER_RECORD) count = MERGED_RANGES_PER_RECORD;
        StartRecord(&record, BIFF_MERGEDCELLS);
        AppendRecordU16(&record, (uint16_t)count);
        for (int i = first; i < first + count; i++) AppendRecordRange(&record, &grid->merged[i]);
        EndRecord(&record);
    }
}
