// The undo stack: at most UNDO_LIMIT records, oldest first, each belonging to
// one open workbook; pushing past the limit frees the oldest. A record is
// cleared completely before it is filled and owns only what its pusher put
// in, so freeing a record never touches another's parts.
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/cell_blocks.h"
#include "workbook/services.h"

#include <string.h>
#include <wchar.h>

#include "resources/resource_ids.h"

// Keeps the state needed to undo an action, in one array shared by all open workbooks. Each push
// function goes through PushUndoRecord, which makes room, fills the common fields from the sheet
// and raises the count; the caller then adds its own parts to the new top record at count - 1.
// Records are moved between slots as raw bytes, so ownership of their parts moves too, and the
// vacated slot must be zeroed. The undo toolbar command is switched on with the first record and
// off when a discard or a closing workbook removes the last.
UndoStackRecord UndoStack;

// GetUndoTypeName adds the type to IDS_UNDO_FIRST, so the string ids must run in the same order as
// the undo types, without gaps.
static_assert(IDS_UNDO_LAST - IDS_UNDO_FIRST + 1 == UNDO_TYPE_COUNT, "one display name per UndoType");

const WCHAR* GetUndoTypeName(int type)
{
    if (type < 0 || type >= UNDO_TYPE_COUNT) return L"";
    return LoadUiString(IDS_UNDO_FIRST + type);
}

// Sets a {count, capacity, items} header to empty without freeing anything.
static void ResetVector(SortedVector* vector)
{
    vector->count = 0;
    vector->capacity = 0;
    vector->items = {};
}

// Releases the parts a record owns, then zeroes the whole slot so that no pointer to freed memory
// stays behind. The count is left to the caller.
void FreeUndoRecord(UndoRecord* record)
{
    FreeCellBlock(&record->block);
    FreeChartRecord(&record->chart);
    FreeAndNull(&record->nameText);
    FreeAndNull(&record->formulaText);
    FreeRowInfos(&record->savedRows);
    FreeColumnInfos(&record->savedColumns);
    FreeRewrittenTexts(&record->rewritten);
    memset(record, 0, sizeof *record);
}

// Frees the oldest record when the stack is full; 1.
static int MakeUndoRoom()
{
    if (UndoStack.count < UNDO_LIMIT) return 1;
    FreeUndoRecord(&UndoStack.records[0]);
    // The bytes move down one slot and take ownership with them; the record in slot 0 must already
    // be freed, or its parts would leak.
    memmove(&UndoStack.records[0], &UndoStack.records[1], (UNDO_LIMIT - 1) * sizeof(UndoRecord));
    // The last slot held the record now one below it: it must not keep its parts.
    memset(&UndoStack.records[UNDO_LIMIT - 1], 0, sizeof(UndoRecord));
    UndoStack.count = UNDO_LIMIT - 1;
    return 1;
}

// Returns 0 with the stack untouched when there is no current workbook or no such sheet, because
// this is checked before room is made. On success the new record is on top and its view fields
// describe the sheet as it is at this moment.
int PushUndoRecord(int sheet, int type)
{
    Workbook* book = CurrentWorkbook();
    if (!book || sheet < 0 || sheet >= book->sheetCount || !book->sheets[sheet]) return 0;
    if (!MakeUndoRoom()) return 0;
    const Sheet* source = book->sheets[sheet];
    UndoRecord* record = &UndoStack.records[UndoStack.count];
    memset(record, 0, sizeof *record);
    record->workbook = OpenWorkbooks.current;
    record->type = type;
    record->sheet = (int16_t)sheet;
    memcpy(record->sheetName, source->name, sizeof record->sheetName);
    // The copy takes a fixed number of bytes, so the terminator is set explicitly.
    record->sheetName[31] = 0;
    record->zoom = source->zoom;
    // Only these two kinds are read through the grid body; for other kinds the view fields stay
    // zero from the memset.
    if (source->kind == SK_WORKSHEET || source->kind == SK_MACRO) {
        const GridBody* grid = &source->grid;
        record->viewFlags = grid->viewFlags & 0xFF;
        record->defaultColumnWidth = grid->defaultColumnWidth;
        record->defaultRowHeight = grid->defaultRowHeight;
        record->view.frozen = grid->frozen;
        record->view.split = grid->split;
        record->view.scrollOrigin = grid->scrollOrigin;
        record->view.lastVisible = grid->lastVisible;
        record->view.activeCell = grid->activeCell;
        record->view.selection = grid->selection;
        record->password = grid->password;
    }
    ResetVector(&record->savedColumns);
    ResetVector(&record->savedRows);
    UndoStack.count++;
    // A count of 1 means the stack was empty before this push, so the command is enabled only on
    // that change.
    if (UndoStack.count == 1) EnableToolbarCommand(CMD_UNDO, 1);
    return 1;
}

int PushRangeUndo(int type, const SheetRange* range)
{
    int sheet = SheetOfRange(range);
    if (!PushUndoRecord(sheet, type)) return 0;
    // The block is taken from the sheet SheetOfRange resolved, so it matches the sheet stored in
    // the record.
    SheetRange onSheet = {(int16_t)sheet, range->range};
    return MakeUndoCellBlock(&UndoStack.records[UndoStack.count - 1].block, &onSheet);
}

// All-or-nothing form of PushRangeUndo: if the block fails, the new record is removed again. An
// oldest record dropped to make room does not come back.
int PushCompleteRangeUndo(int type, const SheetRange* range)
{
    // Read before the push, so an allocation failure anywhere in between shows up as a changed
    // counter, even if MakeUndoCellBlock reports success.
    long failures = CountAllocationFailures();
    int sheet = SheetOfRange(range);
    if (!PushUndoRecord(sheet, type)) return 0;
    SheetRange onSheet = {(int16_t)sheet, range->range};
    if (MakeUndoCellBlock(&UndoStack.records[UndoStack.count - 1].block, &onSheet) &&
        failures == CountAllocationFailures())
        return 1;
    DiscardTopUndoRecord();
    return 0;
}

void GetObjectPlace(const DrawingObject* object, ObjectPlace* place)
{
    place->topLeft = object->topLeft;
    place->bottomRight = object->bottomRight;
    place->lineDirection = object->lineDirection;
    place->page = object->page;
}

// Stores the object's present place as objectAfter, so a caller recording a move takes the earlier
// place with GetObjectPlace before changing the object. A null before leaves objectBefore zeroed.
int PushObjectUndo(int type, int sheet, int index, const ObjectPlace* before)
{
    GridBody* grid = SheetGrid(sheet);
    if (!grid || index < 0 || index >= grid->objectCount) return 0;
    if (!PushUndoRecord(sheet, type)) return 0;
    UndoRecord* record = &UndoStack.records[UndoStack.count - 1];
    const DrawingObject* object = &grid->objects[index];
    record->objectIndex = index;
    record->objectType = object->type;
    if (before) record->objectBefore = *before;
    GetObjectPlace(object, &record->objectAfter);
    return 1;
}

void DiscardTopUndoRecord()
{
    if (UndoStack.count == 0) return;
    FreeUndoRecord(&UndoStack.records[UndoStack.count - 1]);
    UndoStack.count--;
    if (UndoStack.count == 0) EnableToolbarCommand(CMD_UNDO, 0);
}

int PushRowUndo(int type, const SheetRange* range)
{
    int sheet = SheetOfRange(range);
    if (!PushUndoRecord(sheet, type)) return 0;
    UndoStack.records[UndoStack.count - 1].actionRange = range->range;
    SheetRange onSheet = {(int16_t)sheet, range->range};
    SaveUndoRowInfo(&onSheet);
    return 1;
}

// Appends a copy of a record to a saved vector; a copy that cannot be made is left out.
static void SaveRecordCopy(SortedVector* saved, const void* record, size_t size)
{
    void* copy;
    if (!AllocOrComplain(&copy, size)) return;
    memcpy(copy, record, size);
    // Inserting at the end keeps the source order. Once inserted, the copy belongs to the saved
    // vector; otherwise it is freed here.
    if (!InsertSortedVectorItem(saved, saved->count, copy, INFO_VECTOR_STEP)) FreeAndNull(&copy);
}

// Copies of the records of a row or column vector whose key lies in
// [first, last], appended to a saved vector of the top record.
static void SaveInfoRecords(SortedVector* saved, const SortedVector* vector, int first, int last, size_t size,
                            SortedVectorKey keyOf)
{
    for (int i = 0; i < vector->count; i++) {
        const void* record = vector->items[i];
        int key = (int)keyOf(record);
        // Stopping early relies on ascending keys. With rows 2, 5 and 9 and a range of 3 to 6, row
        // 2 is skipped, row 5 copied and row 9 ends the loop.
        if (key > last) break;
        if (key >= first) SaveRecordCopy(saved, record, size);
    }
}

// Adds to whichever record is on top, so it must follow the push it belongs to.
void SaveUndoRowInfo(const SheetRange* range)
{
    GridBody* grid = SheetGrid(range->sheet);
    if (!grid || UndoStack.count == 0) return;
    SaveInfoRecords(&UndoStack.records[UndoStack.count - 1].savedRows, &grid->rows, range->range.firstRow,
                    range->range.lastRow, sizeof(RowInfo), RowInfoKey);
}

void SaveColumnInfosToUndo(const SheetRange* range)
{
    GridBody* grid = SheetGrid(range->sheet);
    if (!grid || UndoStack.count == 0) return;
    SaveInfoRecords(&UndoStack.records[UndoStack.count - 1].savedColumns, &grid->columns, range->range.firstColumn,
                    range->range.lastColumn, sizeof(ColumnInfo), ColumnInfoKey);
}

void FreeUndoStack()
{
    for (int i = 0; i < UndoStack.count; i++) FreeUndoRecord(&UndoStack.records[i]);
    UndoStack.count = 0;
}

// Compacts the stack in place, keeping the order. With index 1 and records of workbooks 0, 1, 2,
// the middle one is freed, the last is renumbered to 1 and moved to slot 1, and slot 2 is cleared.
void DropUndoRecordsOfWorkbook(int index)
{
    int kept = 0;
    int had = UndoStack.count;
    for (int i = 0; i < had; i++) {
        UndoRecord* record = &UndoStack.records[i];
        if (record->workbook == index) {
            FreeUndoRecord(record);
            continue;
        }
        // Workbooks above the removed index shift down by one, so their records must follow.
        if (record->workbook > index) record->workbook--;
        if (kept != i) UndoStack.records[kept] = *record;
        kept++;
    }
    // Slots left behind hold copies of records that moved down.
    for (int i = kept; i < had; i++) memset(&UndoStack.records[i], 0, sizeof(UndoRecord));
    UndoStack.count = kept;
    if (had && kept == 0) EnableToolbarCommand(CMD_UNDO, 0);
}

void PushSheetInsertUndo(int position, int kind)
{
    // Any other sheet kind gives -1, and nothing is pushed.
    int type = kind == SK_WORKSHEET ? UNDO_INSERT_WORKSHEET
               : kind == SK_CHART   ? UNDO_INSERT_CHART
               : kind == SK_MACRO   ? UNDO_INSERT_MACRO_SHEET
                                    : -1;
    if (type >= 0) PushUndoRecord(position, type);
}
