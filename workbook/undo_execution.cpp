// Undo execution: ExecuteUndo applies the top record of the undo stack by its
// type and pops it, and the structure operations it uses (row and column
// records, deleting the active sheet, deleting a defined name, hiding and
// unhiding sheets). Parts a record hands back on undo (a chart, name texts,
// block texts) leave the record, so that freeing it afterwards frees nothing twice.
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/cell_blocks.h"
#include "workbook/formulas.h"
#include "workbook/recalculation.h"
#include "workbook/drawing_objects.h"
#include "workbook/services.h"

#include <string.h>
#include <wchar.h>

enum { LAST_ROW = 65535, LAST_COLUMN = 255 };

// The top record, or NULL on an empty stack.
static UndoRecord* TopUndoRecord()
{
    return UndoStack.count > 0 ? &UndoStack.records[UndoStack.count - 1] : NULL;
}

// Frees the records of a row or column vector whose key lies from first to
// last, closing the gap.
static void DeleteInfoRecords(SortedVector* vector, int first, int last, SortedVectorKey keyOf)
{
    int kept = 0;
    for (int i = 0; i < vector->count; i++) {
        void* record = vector->items[i];
        int key = (int)keyOf(record);
        if (key >= first && key <= last) {
            FreeAndNull(&record);
            continue;
        }
        vector->items[kept++] = record;
    }
    vector->count = kept;
}

void DeleteRowInfoRange(const SheetRange* range)
{
    GridBody* grid = SheetGrid(range->sheet);
    if (grid) DeleteInfoRecords(&grid->rows, range->range.firstRow, range->range.lastRow, RowInfoKey);
}

void DeleteColumnInfoRange(const SheetRange* range)
{
    GridBody* grid = SheetGrid(range->sheet);
    if (grid) DeleteInfoRecords(&grid->columns, range->range.firstColumn, range->range.lastColumn, ColumnInfoKey);
}

int SetColumnInfo(SortedVector* columns, int column, uint32_t flags, uint16_t width, uint16_t format)
{
    int index;
    ColumnInfo* info;
    if (SearchColumnInfo(columns, column, &index)) {
        info = (ColumnInfo*)columns->items[index];
    } else {
        if (!AllocZeroed(&info, sizeof(ColumnInfo))) return 0;
        info->column = (uint8_t)column;
        if (!InsertSortedVectorItem(columns, index, info, INFO_VECTOR_STEP)) {
            FreeAndNull(&info);
            return 0;
        }
    }
    info->flags = flags;
    info->width = width;
    info->xf = format;
    return 1;
}

// Puts every saved row (column) record of the record back on its sheet.
static void PutBackSavedRows(const UndoRecord* record)
{
    GridBody* grid = SheetGrid(record->sheet);
    if (!grid) return;
    for (int i = 0; i < record->savedRows.count; i++) {
        const RowInfo* info = (const RowInfo*)record->savedRows.items[i];
        PutRowInfo(&grid->rows, info->row, info->flags, info->height);
    }
}

static void PutBackSavedColumns(const UndoRecord* record)
{
    GridBody* grid = SheetGrid(record->sheet);
    if (!grid) return;
    for (int i = 0; i < record->savedColumns.count; i++) {
        const ColumnInfo* info = (const ColumnInfo*)record->savedColumns.items[i];
        SetColumnInfo(&grid->columns, info->column, info->flags, info->width, info->xf);
    }
}

static void RestoreUndoRowInfo()
{
    UndoRecord* record = TopUndoRecord();
    if (!record) return;
    SheetRange rows = {record->sheet, record->actionRange};
    DeleteRowInfoRange(&rows);
    PutBackSavedRows(record);
}

// Replaces the row (column) records of the top record's action range by the saved ones.
static void RestoreUndoColumnInfo()
{
    UndoRecord* record = TopUndoRecord();
    if (!record) return;
    SheetRange columns = {record->sheet, record->actionRange};
    DeleteColumnInfoRange(&columns);
    PutBackSavedColumns(record);
}

// 1 when a comment object of the sheet belongs to the cell.
static int CellHasComment(const GridBody* grid, int row, int column)
{
    for (int i = 0; i < grid->objectCount; i++) {
        const DrawingObject* object = &grid->objects[i];
        if (object->type == OT_COMMENT && object->commentRow == row && object->commentColumn == column) return 1;
    }
    return 0;
}

// Pastes the block back over its own range as Paste All does. The sheet's
// protection is lifted meanwhile: a restored format must keep its locked flag.
static void PasteBlockOverItself(CellBlock* block)
{
    GridBody* grid = SheetGrid(block->range.sheet);
    if (!grid) return;
    uint32_t flags = grid->viewFlags;
    grid->viewFlags &= ~(uint32_t)SVF_PROTECTED;
    ClearRangeForPaste(&block->range, PASTE_ALL);
    PasteBlock(block, &block->range, PASTE_ALL, OpenWorkbooks.current, PASTE_MARK_DEPENDENTS, PASTE_OP_NONE,
               PASTE_BLANKS);
    grid->viewFlags = flags;
}

// Whether a block put back fits the heights of its rows to the cells again.
// Inserting and deleting cells fits no row, so their undo leaves the heights
// as they are (or as the record's saved row records make them).
enum BlockRowHeights { BLOCK_REFIT_ROWS = 0, BLOCK_KEEP_HEIGHTS = 1 };

// Puts each cell of the block back at its own position, then its rules, row
// heights and the comments whose cells have none now.
static void PasteBlockCellsBack(CellBlock* block, BlockRowHeights heights = BLOCK_REFIT_ROWS)
{
    int sheet = block->range.sheet;
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return;
    uint32_t flags = grid->viewFlags;
    grid->viewFlags &= ~(uint32_t)SVF_PROTECTED;
    for (int i = 0; i < block->cellCount; i++) {
        CellAddress at = {block->cells[i].row, block->cells[i].column};
        PasteBlockCell(block, PASTE_ALL, OpenWorkbooks.current, at, sheet, at, PASTE_MARK_DEPENDENTS, PASTE_OP_NONE,
                       PASTE_BLANKS);
    }
    grid->viewFlags = flags;
    // A merged range whose top-left cell held nothing has no block cell to bring it back.
    for (int i = 0; i < block->mergedCount; i++) {
        const CellRange* merged = &block->merged[i];
        int hasCell = 0;
        for (int c = 0; c < block->cellCount && !hasCell; c++)
            hasCell = block->cells[c].row == merged->firstRow && block->cells[c].column == merged->firstColumn;
        if (!hasCell) AddMergedRange(sheet, merged);
    }
    PasteBlockRules(PASTE_ALL, sheet, block, 0, 0);
    if (heights == BLOCK_REFIT_ROWS) RefitRowHeights(&block->range);
    for (int i = 0; i < block->commentCount; i++) {
        const DrawingObject* comment = &block->comments[i];
        if (CellHasComment(grid, comment->commentRow, comment->commentColumn)) continue;
        DrawingObject copy;
        if (!CopyDrawingObject(&copy, comment)) continue;
        if (AppendDrawingObject(sheet, &copy, OBJECT_COMPUTE_RECT) < 0) FreeObjectParts(&copy);
    }
}

// A formatting action is undone by storing every cell of the block afresh,
// its text handed over from the block.
static void RestoreFormattedCells(CellBlock* block)
{
    int sheet = block->range.sheet;
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return;
    ClearRangeForPaste(&block->range, PASTE_ALL);
    DeleteCellsInRange(&block->range);
    for (int i = 0; i < block->cellCount; i++) {
        BlockCell* cell = &block->cells[i];
        WCHAR* text = cell->text;
        cell->text = NULL;
        SetCellText(sheet, cell->row, cell->column, text, cell->format, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT);
    }
    for (int i = 0; i < block->arrayFormulaCount; i++) AddArrayFormulaRange(sheet, &block->arrayFormulas[i].range);
    for (int i = 0; i < block->mergedCount; i++) AddMergedRange(sheet, &block->merged[i]);
    for (int i = 0; i < block->commentCount; i++) {
        DrawingObject copy;
        if (!CopyDrawingObject(&copy, &block->comments[i])) continue;
        if (CreateCommentObject(sheet, &copy) < 0) FreeObjectParts(&copy);
    }
    PasteBlockRules(PASTE_ALL, sheet, block, 0, 0);
    RefitRowHeights(&block->range);
    InvalidateGridArea();
    ScrollRangeStale.rows = 1;
    ScrollRangeStale.columns = 1;
    EndFormulaBarEdit();
    RefreshFormulaBar();
}

// Puts the top record's block back into its sheet as the type asks.
static void RestoreUndoCells(int type)
{
    UndoRecord* record = TopUndoRecord();
    if (!record) return;
    CellBlock* block = &record->block;
    switch (type) {
    case UNDO_ENTRY: case UNDO_PASTE: case UNDO_SORT: case UNDO_FILL_DOWN: case UNDO_FILL_RIGHT: case UNDO_FILL_UP:
    case UNDO_FILL_LEFT: case UNDO_FILL_SERIES: case UNDO_REPLACE: case UNDO_INSERT_COMMENT: case UNDO_EDIT_COMMENT:
    case UNDO_GOAL_SEEK:
        PasteBlockOverItself(block);
        break;
    // A change of whole columns saved their records: the column formats come back too.
    case UNDO_CELL_FORMAT:
        RestoreFormattedCells(block);
        if (IsWholeColumns(&block->range.range)) {
            DeleteColumnInfoRange(&block->range);
            PutBackSavedColumns(record);
        }
        break;
    case UNDO_VALIDATION: case UNDO_CONDITIONAL_FORMAT:
        ClearRangeForPaste(&block->range, PASTE_ALL);
        PasteBlockCellsBack(block);
        break;
    // A clear may have left some of the range's comments and rules in place
    // (Clear Formats keeps them all): they go before the block brings back its
    // own, so that none is doubled. A clear of whole columns saved their
    // records, whose default formats come back too.
    case UNDO_CLEAR:
        ClearRangeForPaste(&block->range, PASTE_ALL);
        PasteBlockCellsBack(block);
        PutBackSavedColumns(record);
        break;
    case UNDO_CUT:
        PasteBlockCellsBack(block);
        break;
    case UNDO_DELETE_ROWS: case UNDO_DELETE_COLUMNS: case UNDO_DELETE_WORKSHEET: case UNDO_INSERT_COLUMNS:
    case UNDO_DELETE_MACRO_SHEET: case UNDO_DELETE_CELLS:
        PasteBlockCellsBack(block, BLOCK_KEEP_HEIGHTS);
        break;
    default:
        break;
    }
}

// The sheet to show instead of the active one: the next shown sheet, else the
// nearest shown one before it, else sheet 0.
static int FindNextVisibleSheet()
{
    Workbook* book = CurrentWorkbook();
    if (!book) return 0;
    for (int i = book->activeSheet + 1; i < book->sheetCount; i++) {
        if (book->sheets[i] && book->sheets[i]->visibility == 0) return i;
    }
    for (int i = book->activeSheet - 1; i >= 1; i--) {
        if (book->sheets[i] && book->sheets[i]->visibility == 0) return i;
    }
    return 0;
}

int DeleteActiveSheet()
{
    Workbook* book = CurrentWorkbook();
    if (!book || book->sheetCount <= 1) return 0;
    int deleted = book->activeSheet;
    int next = FindNextVisibleSheet();
    WCHAR name[32];
    memcpy(name, book->sheets[deleted]->name, sizeof name);
    NarrowSheetSpansForDeletion(deleted, NULL);
    DropDependentsIndex(book);  // the sheets after the deleted one are numbered anew
    FreeSheet(deleted);
    memmove(&book->sheets[deleted], &book->sheets[deleted + 1], (size_t)(book->sheetCount - deleted - 1) * sizeof(Sheet*));
    book->sheetCount--;
    if (next > deleted) next--;
    book->activeSheet = next;
    int kept = 0;
    for (int i = 0; i < book->nameCount; i++) {
        DefinedName* entry = &book->names[i];
        if (entry->scope == deleted + 1) {
            FreeDefinedName(entry);
            continue;
        }
        if (entry->scope > deleted + 1) entry->scope--;
        book->names[kept++] = *entry;
    }
    book->nameCount = kept;
    for (int i = 0; i < MacroStack.depth; i++) {
        if (MacroStack.frames[i].sheet > deleted) MacroStack.frames[i].sheet--;
    }
    int fixed = FixFormulasForSheetChange(SHEET_DELETED, name, deleted);
    LayoutMainWindow();
    ScrollSheetTabsToActive();
    book->modified = 1;
    RefreshFormulaBar();
    return fixed;
}

void DeleteDefinedName(int index)
{
    Workbook* book = CurrentWorkbook();
    if (!book || index < 0 || index >= book->nameCount) return;
    RefreshNameUsers(book->names[index].name);
    FreeDefinedName(&book->names[index]);
    memmove(&book->names[index], &book->names[index + 1], (size_t)(book->nameCount - index - 1) * sizeof(DefinedName));
    book->nameCount--;
}

void UnhideSheet(int sheet)
{
    Workbook* book = CurrentWorkbook();
    if (!book || sheet < 0 || sheet >= book->sheetCount) return;
    book->sheets[sheet]->visibility = 0;
    book->modified = 1;
    ActivateSheet(sheet);
}

void HideSheet(int sheet, int state)
{
    Workbook* book = CurrentWorkbook();
    if (!book || sheet < 0 || sheet >= book->sheetCount) return;
    book->sheets[sheet]->visibility = state;
    book->modified = 1;
    ActivateSheet(FindNextVisibleSheet());
}

// ---------------------------------------------------------------------------
// The restore of each UndoType
// ---------------------------------------------------------------------------

typedef void (*UndoRestorer)(UndoRecord* record);

static void ActivateRecordSheet(UndoRecord* record)
{
    ActivateSheet(record->sheet);
}

static void RestoreCellsOfRecord(UndoRecord* record)
{
    ActivateSheet(record->sheet);
    RestoreUndoCells(record->type);
}

// Moves a band of the record's sheet by the distance (rows or columns).
static void ShiftBand(const UndoRecord* record, int firstRow, int firstColumn, int lastRow, int lastColumn, int rows,
                      int columns)
{
    if (firstRow > lastRow || firstColumn > lastColumn) return;
    SheetRange band = MakeSheetRange(record->sheet, firstRow, firstColumn, lastRow, lastColumn);
    ShiftCells(&band, rows, columns);
}

static void RestoreDeletedRows(UndoRecord* record)
{
    ActivateSheet(record->sheet);
    const CellRange* b = &record->block.range.range;
    int n = b->lastRow - b->firstRow + 1;
    ShiftBand(record, b->firstRow, 0, LAST_ROW - n, LAST_COLUMN, n, 0);
    PutBackRewrittenTexts(&record->rewritten);
    RestoreUndoCells(record->type);
    RestoreUndoRowInfo();
}

static void RestoreDeletedColumns(UndoRecord* record)
{
    ActivateSheet(record->sheet);
    const CellRange* b = &record->block.range.range;
    int n = b->lastColumn - b->firstColumn + 1;
    ShiftBand(record, 0, b->firstColumn, LAST_ROW, LAST_COLUMN - n, 0, n);
    PutBackRewrittenTexts(&record->rewritten);
    RestoreUndoCells(record->type);
    RestoreUndoColumnInfo();
}

static void RestoreDeletedGridSheet(UndoRecord* record)
{
    int kind = record->type == UNDO_DELETE_MACRO_SHEET ? SK_MACRO : SK_WORKSHEET;
    if (!InsertSheet(record->sheet, record->sheetName, kind, SHEET_NO_UNDO)) return;
    RestoreUndoCells(record->type);
    PutBackSavedRows(record);
    PutBackSavedColumns(record);
    // References over a range of sheets that ended on it were narrowed; they reach it again.
    PutBackRewrittenTexts(&record->rewritten);
    // Formulas that reach the sheet through a name lost it with the sheet; they take it up again.
    Workbook* book = CurrentWorkbook();
    for (int i = 0; i < book->nameCount; i++) {
        if (ContainsTextNoCase(book->names[i].definition, record->sheetName)) RefreshNameUsers(book->names[i].name);
    }
}

static void RestoreDeletedChartSheet(UndoRecord* record)
{
    if (!InsertSheet(record->sheet, record->sheetName, SK_CHART, SHEET_NO_UNDO)) return;
    Sheet* sheet = CurrentWorkbook()->sheets[record->sheet];
    FreeChartRecord(&sheet->chart);
    sheet->chart = record->chart;
    memset(&record->chart, 0, sizeof record->chart);
}

static void RestoreInsertedCells(UndoRecord* record)
{
    ActivateSheet(record->sheet);
    const CellRange* s = &record->view.selection;
    if (record->shiftDirection == 0) {
        int n = s->lastColumn - s->firstColumn + 1;
        ShiftBand(record, s->firstRow, s->lastColumn + 1, s->lastRow, LAST_COLUMN, 0, -n);
        PutBackRewrittenTexts(&record->rewritten);
        // The formatted empty cells that fell off the right edge come back.
        if (record->block.cellCount > 0) PasteBlockCellsBack(&record->block, BLOCK_KEEP_HEIGHTS);
    } else {
        int n = s->lastRow - s->firstRow + 1;
        ShiftBand(record, s->lastRow + 1, s->firstColumn, LAST_ROW, s->lastColumn, -n, 0);
        PutBackRewrittenTexts(&record->rewritten);
    }
}

static void RestoreInsertedRows(UndoRecord* record)
{
    ActivateSheet(record->sheet);
    const CellRange* s = &record->view.selection;
    int n = s->lastRow - s->firstRow + 1;
    ShiftBand(record, s->lastRow + 1, 0, LAST_ROW, LAST_COLUMN, -n, 0);
    PutBackRewrittenTexts(&record->rewritten);
}

static void RestoreInsertedColumns(UndoRecord* record)
{
    ActivateSheet(record->sheet);
    const CellRange* s = &record->view.selection;
    int n = s->lastColumn - s->firstColumn + 1;
    ShiftBand(record, 0, s->lastColumn + 1, LAST_ROW, LAST_COLUMN, 0, -n);
    PutBackRewrittenTexts(&record->rewritten);
    RestoreUndoCells(record->type);
    RestoreUndoColumnInfo();
}

static void RestoreInsertedSheet(UndoRecord* record)
{
    ActivateSheet(record->sheet);
    DeleteActiveSheet();
}

static void RestoreInsertedName(UndoRecord* record)
{
    ActivateSheet(record->sheet);
    DeleteDefinedName(record->nameIndex);
}

static void RestoreUpdatedName(UndoRecord* record)
{
    ActivateSheet(record->sheet);
    Workbook* book = CurrentWorkbook();
    if (record->nameIndex >= book->nameCount) return;
    DefinedName* name = &book->names[record->nameIndex];
    name->flags = record->nameFlags;
    name->shortcut = record->nameShortcut;
    name->scope = record->nameScope;
    FreeAndNull(&name->definition);
    name->definition = record->formulaText;
    record->formulaText = NULL;
    RefreshNameUsers(name->name);
}

static void RestoreDeletedName(UndoRecord* record)
{
    ActivateSheet(record->sheet);
    Workbook* book = CurrentWorkbook();
    int index = record->nameIndex <= book->nameCount ? record->nameIndex : book->nameCount;
    DefinedName* grown = book->names;
    if (!ReallocOrComplain(&grown, (size_t)(book->nameCount + 1) * sizeof(DefinedName))) return;
    book->names = grown;
    memmove(&grown[index + 1], &grown[index], (size_t)(book->nameCount - index) * sizeof(DefinedName));
    DefinedName* name = &grown[index];
    memset(name, 0, sizeof *name);
    name->flags = record->nameFlags;
    name->shortcut = record->nameShortcut;
    name->scope = record->nameScope;
    name->name = record->nameText;
    name->definition = record->formulaText;
    record->nameText = NULL;
    record->formulaText = NULL;
    book->nameCount++;
    RefreshNameUsers(name->name);
}

static void RestoreCellFormat(UndoRecord* record)
{
    ActivateSheet(record->sheet);
    RestoreUndoCells(record->type);
    const CellRange* s = &record->view.selection;
    if (s->firstRow == 0 && s->lastRow == LAST_ROW) {
        SheetRange columns = MakeSheetRange(record->sheet, 0, s->firstColumn, LAST_ROW, s->lastColumn);
        DeleteColumnInfoRange(&columns);
        PutBackSavedColumns(record);
    }
}

static void RestoreRowRecords(UndoRecord* record)
{
    ActivateSheet(record->sheet);
    RestoreUndoRowInfo();
}

static void RestoreColumnRecords(UndoRecord* record)
{
    ActivateSheet(record->sheet);
    RestoreUndoColumnInfo();
}

static void RestoreProtection(UndoRecord* record)
{
    ActivateSheet(record->sheet);
    GridBody* grid = SheetGrid(record->sheet);
    if (grid) grid->password = record->password;
}

static void RestoreDeletedCells(UndoRecord* record)
{
    ActivateSheet(record->sheet);
    const CellRange* s = &record->view.selection;
    if (record->shiftDirection == 0) {
        int n = s->lastColumn - s->firstColumn + 1;
        ShiftBand(record, s->firstRow, s->firstColumn, s->lastRow, LAST_COLUMN - n, 0, n);
    } else {
        int n = s->lastRow - s->firstRow + 1;
        ShiftBand(record, s->firstRow, s->firstColumn, LAST_ROW - n, s->lastColumn, n, 0);
    }
    PutBackRewrittenTexts(&record->rewritten);
    RestoreUndoCells(record->type);
}

// The sheet takes its old name back first, so that the texts the rename
// rewrote name it again when they are scanned.
static void RestoreRenamedSheet(UndoRecord* record)
{
    ActivateSheet(record->sheet);
    Sheet* sheet = ActiveSheet();
    if (!sheet) return;
    memcpy(sheet->name, record->sheetName, sizeof sheet->name);
    sheet->name[31] = 0;
    PutBackRewrittenTexts(&record->rewritten);
}

static void RestoreHiddenSheet(UndoRecord* record)
{
    UnhideSheet(record->sheet);
}

static void RestoreUnhiddenSheet(UndoRecord* record)
{
    HideSheet(record->sheet, 1);
}

static int SamePlace(const ObjectPlace* a, const ObjectPlace* b)
{
    return memcmp(&a->topLeft, &b->topLeft, sizeof a->topLeft) == 0 &&
           memcmp(&a->bottomRight, &b->bottomRight, sizeof a->bottomRight) == 0;
}

// The object the record acted on: at its recorded index when it still lies
// there as the action left it, else the first object of its type and place;
// -1 when none is left (it was deleted or changed since, without undo).
static int FindRecordObject(const UndoRecord* record)
{
    GridBody* grid = SheetGrid(record->sheet);
    if (!grid) return -1;
    for (int pass = 0; pass < 2; pass++) {
        for (int i = 0; i < grid->objectCount; i++) {
            if (pass == 0 && i != record->objectIndex) continue;
            const DrawingObject* object = &grid->objects[i];
            ObjectPlace place;
            GetObjectPlace(object, &place);
            if (object->type == record->objectType && SamePlace(&place, &record->objectAfter)) return i;
        }
    }
    return -1;
}

// A moved or resized object goes back where it lay, and stays selected.
static void RestoreObjectPlace(UndoRecord* record)
{
    ActivateSheet(record->sheet);
    int index = FindRecordObject(record);
    if (index < 0) return;
    DrawingObject* object = &SheetGrid(record->sheet)->objects[index];
    object->topLeft = record->objectBefore.topLeft;
    object->bottomRight = record->objectBefore.bottomRight;
    object->lineDirection = record->objectBefore.lineDirection;
    object->page = record->objectBefore.page;
    ComputeObjectRect(record->sheet, index);
    InvalidateGridArea();
}

// A drawn object is deleted again.
static void RestoreDrawnObject(UndoRecord* record)
{
    ActivateSheet(record->sheet);
    int index = FindRecordObject(record);
    Workbook* book = CurrentWorkbook();
    if (index < 0 || !book) return;
    GridBody* grid = SheetGrid(record->sheet);
    DeleteDrawingObject(book->sheets[record->sheet], index);
    if (grid->selectedObject == index) grid->selectedObject = -1;
    else if (grid->selectedObject > index) grid->selectedObject--;
    InvalidateGridArea();
}

// The restore of every UndoType, in code order.
static const UndoRestorer UndoRestorers[UNDO_TYPE_COUNT] = {
    RestoreCellsOfRecord,       // 0 entry
    RestoreCellsOfRecord,       // 1 clear
    RestoreCellsOfRecord,       // 2 cut
    RestoreCellsOfRecord,       // 3 paste
    RestoreDeletedRows,         // 4 delete rows
    RestoreDeletedColumns,      // 5 delete columns
    RestoreDeletedGridSheet,    // 6 delete worksheet
    RestoreDeletedChartSheet,   // 7 delete chart sheet
    RestoreInsertedCells,       // 8 insert cells
    RestoreInsertedRows,        // 9 insert rows
    RestoreInsertedColumns,     // 10 insert columns
    RestoreInsertedSheet,       // 11 insert worksheet
    RestoreInsertedSheet,       // 12 insert chart sheet
    RestoreInsertedName,        // 13 insert name
    RestoreUpdatedName,         // 14 update name
    RestoreDeletedName,         // 15 delete name
    RestoreCellFormat,          // 16 cell format
    RestoreRowRecords,          // 17 row height
    RestoreRowRecords,          // 18 hide rows
    RestoreRowRecords,          // 19 unhide rows
    RestoreColumnRecords,       // 20 column width
    RestoreColumnRecords,       // 21 hide columns
    RestoreColumnRecords,       // 22 unhide columns
    ActivateRecordSheet,        // 23 standard width
    RestoreRenamedSheet,        // 24 rename sheet
    ActivateRecordSheet,        // 25 gridlines
    ActivateRecordSheet,        // 26 headers
    ActivateRecordSheet,        // 27 zoom
    RestoreProtection,          // 28 protection
    ActivateRecordSheet,        // 29 freeze panes
    ActivateRecordSheet,        // 30 unfreeze panes
    RestoreCellsOfRecord,       // 31 sort
    RestoreDeletedGridSheet,    // 32 delete macro sheet
    RestoreInsertedSheet,       // 33 insert macro sheet
    ActivateRecordSheet,        // 34 show formulas
    RestoreDeletedCells,        // 35 delete cells
    RestoreCellsOfRecord,       // 36 fill down
    RestoreCellsOfRecord,       // 37 fill right
    RestoreCellsOfRecord,       // 38 fill up
    RestoreCellsOfRecord,       // 39 fill left
    RestoreCellsOfRecord,       // 40 fill series
    RestoreCellsOfRecord,       // 41 replace
    RestoreCellsOfRecord,       // 42 insert comment
    RestoreCellsOfRecord,       // 43 edit comment
    RestoreHiddenSheet,         // 44 hide sheet
    RestoreUnhiddenSheet,       // 45 unhide sheet
    RestoreCellsOfRecord,       // 46 validation
    RestoreCellsOfRecord,       // 47 conditional format
    RestoreCellsOfRecord,       // 48 goal seek
    RestoreObjectPlace,         // 49 move object
    RestoreObjectPlace,         // 50 resize object
    RestoreDrawnObject,         // 51 draw object
};

// The view state of the record comes back to the active sheet.
static void RestoreViewState(const UndoRecord* record)
{
    Sheet* sheet = ActiveSheet();
    if (!sheet) return;
    memcpy(sheet->name, record->sheetName, sizeof sheet->name);
    sheet->name[31] = 0;
    sheet->zoom = record->zoom;
    if (sheet->kind == SK_WORKSHEET || sheet->kind == SK_MACRO) {
        GridBody* grid = &sheet->grid;
        grid->viewFlags = (grid->viewFlags & ~0xFFu) | (record->viewFlags & 0xFF);
        grid->defaultColumnWidth = record->defaultColumnWidth;
        grid->defaultRowHeight = record->defaultRowHeight;
        grid->frozen = record->view.frozen;
        grid->split = record->view.split;
        grid->scrollOrigin = record->view.scrollOrigin;
        grid->lastVisible = record->view.lastVisible;
        grid->activeCell = record->view.activeCell;
        grid->selection = record->view.selection;
    }
    ScrollRangeStale.rows = 1;
    ScrollRangeStale.columns = 1;
    RefreshFormulaBar();
}

// What a range held before a restore: its block and the records of its rows
// (which pasting the block back fits afresh).
struct RangeBefore {
    CellBlock block;
    int32_t rowCount;
    RowInfo* rows;      // owned copies
};

static void FreeRangeBefore(RangeBefore* before)
{
    FreeCellBlock(&before->block);
    FreeAndNull(&before->rows);
    before->rowCount = 0;
}

// Copies the range; 1, or 0 after the out-of-memory box with nothing kept.
static int TakeRangeBefore(const SheetRange* range, RangeBefore* before)
{
    *before = {};
    GridBody* grid = SheetGrid(range->sheet);
    int first = 0, last = 0;
    if (grid) {
        SearchRowInfo(&grid->rows, range->range.firstRow, &first);
        SearchRowInfo(&grid->rows, range->range.lastRow + 1, &last);
    }
    if (!MakeCellBlock(&before->block, range, BLOCK_KEEP_HIDDEN) ||
        (last > first && !AllocOrComplain(&before->rows, (size_t)(last - first) * sizeof(RowInfo)))) {
        FreeRangeBefore(before);
        return 0;
    }
    for (int i = first; i < last; i++) before->rows[before->rowCount++] = *(const RowInfo*)grid->rows.items[i];
    return 1;
}

// Puts what a range held before a restore back over it, as it was.
static void PutRangeBefore(RangeBefore* before)
{
    const SheetRange* range = &before->block.range;
    ClearRangeForPaste(range, PASTE_ALL);
    DeleteCellsInRange(range);
    PasteBlockCellsBack(&before->block);
    GridBody* grid = SheetGrid(range->sheet);
    if (grid) {
        DeleteRowInfoRange(range);
        for (int i = 0; i < before->rowCount; i++)
            PutRowInfo(&grid->rows, before->rows[i].row, before->rows[i].flags, before->rows[i].height);
    }
    InvalidateGridArea();
    RefreshFormulaBar();
}

void ExecuteUndo()
{
    UndoRecord* record = TopUndoRecord();
    if (!record) return;
    if (record->workbook != OpenWorkbooks.current && record->workbook >= 0 && record->workbook < OpenWorkbooks.count)
        SwitchWorkbook(record->workbook);
    int type = record->type;
    int sheetIndex = record->sheet;
    if (type < 0 || type >= UNDO_TYPE_COUNT) return;
    // A restore that meets an out-of-memory box stays undone and keeps its
    // record for another try; one that pastes the record's cells is taken back
    // to the cells the range held before, copied first.
    int takesBack = UndoRestorers[type] == RestoreCellsOfRecord;
    RangeBefore before = {};
    long failures = CountAllocationFailures();
    if (takesBack && !TakeRangeBefore(&record->block.range, &before)) return;
    UndoRestorers[type](record);
    if (failures != CountAllocationFailures()) {
        if (takesBack) PutRangeBefore(&before);
        FreeRangeBefore(&before);
        return;
    }
    FreeRangeBefore(&before);
    // The record stays in its slot until it is freed below, no longer counted.
    UndoStack.count--;
    if (UndoStack.count == 0) EnableToolbarCommand(CMD_UNDO, 0);
    if (type != UNDO_INSERT_WORKSHEET && type != UNDO_INSERT_CHART && type != UNDO_INSERT_MACRO_SHEET &&
        type != UNDO_UNHIDE_SHEET)
        RestoreViewState(record);
    FreeUndoRecord(record);
    LayoutMainWindow();
    RefreshVolatileCells();
    Sheet* sheet = ActiveSheet();
    if (sheet && sheet->kind == SK_WORKSHEET) {
        CellRange all = {0, 0, LAST_ROW, LAST_COLUMN};
        InvalidateDisplayTexts(&all);
        ShowValidationPrompt();
    }
    if (type >= UNDO_ROW_HEIGHT && type <= UNDO_UNHIDE_COLUMNS) UpdateObjectRects(sheetIndex);
}
