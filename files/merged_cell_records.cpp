// Merged ranges of sheet substreams: ReadMergedCellsRecord adds the ranges of
// a MERGEDCELLS record to the active sheet, WriteMergedCellsRecords writes a
// sheet's list back in records of at most 1,027 ranges; GrowLoadedArray is
// the growth step of the arrays these range readers append to.
#include "files.h"
#include "workbook_file.h"
#include "../workbook/workbook.h"
#include "../workbook/cells.h"
#include "../workbook/workbooks.h"
#include "../workbook/memory.h"

enum { MERGED_RANGES_PER_RECORD = 1027, LAST_SHEET_COLUMN = 255 };

int GrowLoadedArray(void* array, int32_t count, size_t size)
{
    // Counts 0, 1, 2, 4, ... fill the block: it doubles, so n appends cost O(n).
    if (count & (count - 1)) return 1;
    return ReallocOrComplain(array, (size_t)(count ? 2 * count : 1) * size);
}

static uint16_t LoadU16(const uint8_t* at)
{
    return (uint16_t)(at[0] | at[1] << 8);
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
    CellRange* grown = grid->merged;
    if (!ReallocOrComplain(&grown, (size_t)(grid->mergedCount + count) * sizeof(CellRange))) return 0;
    grid->merged = grown;
    for (int i = 0; i < count; i++) {
        CellRange range;
        if (!ReadRecordRange(&range)) continue;
        // A cell belongs to one merged range at most: the first one read keeps it.
        int overlaps = 0;
        for (int m = 0; m < grid->mergedCount && !overlaps; m++) overlaps = RangesOverlap(&grid->merged[m], &range);
        if (!overlaps) grid->merged[grid->mergedCount++] = range;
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
