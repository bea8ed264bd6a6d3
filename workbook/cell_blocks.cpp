// Cell blocks: self-contained copies of a rectangle of one sheet with its
// cells and the records anchored to it (array formulas, comments, validation,
// merged ranges, column records, conditional formats), the deep copies of
// those records, and the internal clipboard. MakeCellBlock, FreeCellBlock and
// the copy routines are called by undo, pasting and the commands. A block's
// cells are in the order of the sheet's cell vector (row, then column).
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/cell_blocks.h"
#include "workbook/services.h"
#include "workbook/formulas.h"
#include "workbook/drawing_objects.h"

#include <string.h>

// Copies a rectangle of one sheet into a CellBlock with its own texts and records. MakeCellBlock
// and MakeUndoCellBlock both go through MakeBlockOf, which counts the cells, allocates their array
// and calls FillCellBlock; that copies the cells first, then the records anchored to the range.
// When hidden rows and columns are skipped, HiddenParts takes the sheet's row and column records
// to the steps that move cells, comments and ranges, so that all close up by the same distances.
// FreeCellBlock releases the result, also after a copy that stopped halfway. The internal
// clipboard holds one such block together with the index of its workbook.
InternalClipboardRecord InternalClipboard;

enum { TEXT_NUMBER_FORMAT = 49 };

int SheetOfRange(const SheetRange* range)
{
    // A negative index means the active sheet at the time of the call, so a range kept for later
    // must store the result. With no current workbook the answer is -1.
    if (range->sheet >= 0) return range->sheet;
    Workbook* book = CurrentWorkbook();
    return book ? book->activeSheet : -1;
}

uint32_t RowInfoKey(const void* record)
{
    return ((const RowInfo*)record)->row;
}

uint32_t ColumnInfoKey(const void* record)
{
    return ((const ColumnInfo*)record)->column;
}

int CountHiddenRows(const SortedVector* rows, int first, int last)
{
    // An empty span counts nothing. CloseHiddenGaps depends on this: for a part that starts on the
    // block's first row it asks for the rows up to the one before.
    if (first > last) return 0;
    int index;
    // The records are sorted by row, so the scan starts at the position found for first and can
    // stop at the first record past last. With rows 3 and 5 hidden, the span 2 to 6 gives 2 and
    // the span 4 to 4 gives 0.
    SearchRowInfo(rows, first, &index);
    int hidden = 0;
    for (; index < rows->count; index++) {
        const RowInfo* info = (const RowInfo*)rows->items[index];
        if (info->row > last) break;
        if (info->flags & ROW_HIDDEN) hidden++;
    }
    return hidden;
}

int CountHiddenColumns(const SortedVector* columns, int first, int last)
{
    if (first > last) return 0;
    int index;
    SearchColumnInfo(columns, first, &index);
    int hidden = 0;
    for (; index < columns->count; index++) {
        const ColumnInfo* info = (const ColumnInfo*)columns->items[index];
        if (info->column > last) break;
        if (info->flags & COLUMN_HIDDEN) hidden++;
    }
    return hidden;
}

int CopyFormatCondition(FormatCondition* copy, const FormatCondition* source)
{
    *copy = *source;
    // The structure assignment above also copied the source's pointers. Clearing them before
    // anything is duplicated keeps a failed copy from holding, and its owner from freeing, the
    // source's texts.
    copy->formula1 = copy->formula2 = NULL;
    if (DupString(&copy->formula1, source->formula1) && DupString(&copy->formula2, source->formula2)) return 1;
    FreeAndNull(&copy->formula1);
    return 0;
}

// Copies the conditions only; the range list is left to the caller, who cuts it to the block. The
// count is set last, so a failure leaves the copy with no conditions and a NULL array.
int CopyFormatConditions(ConditionalFormat* copy, const ConditionalFormat* source)
{
    copy->conditionCount = 0;
    copy->conditions = NULL;
    if (source->conditionCount <= 0 || !source->conditions) return 1;
    if (!AllocZeroed(&copy->conditions, (size_t)source->conditionCount * sizeof(FormatCondition))) return 0;
    for (int i = 0; i < source->conditionCount; i++) {
        if (!CopyFormatCondition(&copy->conditions[i], &source->conditions[i])) {
            // The temporary format counts just the i conditions already finished. If the third
            // copy fails, i is 2, and conditions 0 and 1 are freed along with the array; the
            // failed one has already cleaned up after itself.
            ConditionalFormat partial = {0, 0, NULL, i, copy->conditions};
            FreeConditionalFormat(&partial);
            copy->conditions = NULL;
            return 0;
        }
    }
    copy->conditionCount = source->conditionCount;
    return 1;
}

int CopyValidationRule(ValidationRule* copy, const ValidationRule* source)
{
    *copy = *source;
    WCHAR** texts[6] = {&copy->inputTitle, &copy->errorTitle, &copy->inputText,
                        &copy->errorText,  &copy->formula1,   &copy->formula2};
    const WCHAR* sources[6] = {source->inputTitle, source->errorTitle, source->inputText,
                               source->errorText,  source->formula1,   source->formula2};
    // All six pointers are cleared before the first text is duplicated, because FreeValidationRule
    // runs on the copy after any failure and must not find a text of the source there.
    for (WCHAR** text : texts) *text = NULL;
    for (int i = 0; i < 6; i++) {
        if (!DupString(texts[i], sources[i])) {
            FreeValidationRule(copy);
            return 0;
        }
    }
    return 1;
}

// The bytes of a vertex or segment block: its element count times its element
// size (0xFFF0 stands for 4) plus the six-byte head.
static size_t ObjectArrayBlockSize(const uint8_t* block)
{
    // The two fields are read with memcpy because the block need not be aligned. The count is at
    // byte 0 and the element size at byte 4; bytes 2 and 3 play no part. Five elements of size
    // 0xFFF0 give 5 * 4 + 6 = 26 bytes.
    uint16_t count, elementSize;
    memcpy(&count, block, 2);
    memcpy(&elementSize, block + 4, 2);
    if (elementSize == 0xFFF0) elementSize = 4;
    return (size_t)count * elementSize + 6;
}

// Copies the property list with its own vertex and segment blocks; 1, or 0
// after the box with the copy's list holding no block of the source.
static int CopyObjectProperties(DrawingObject* copy, const DrawingObject* source)
{
    copy->properties = NULL;
    copy->propertyCount = 0;
    if (source->propertyCount <= 0 || !source->properties) return 1;
    size_t bytes = (size_t)source->propertyCount * sizeof(ObjectProperty);
    if (!AllocOrComplain(&copy->properties, bytes)) return 0;
    memcpy(copy->properties, source->properties, bytes);
    copy->propertyCount = source->propertyCount;
    // Block values are cleared first, so that a failure leaves none shared.
    for (int i = 0; i < copy->propertyCount; i++) {
        // The property number is the low 12 bits of the id; the bits above it are masked off for
        // the comparison but stay in the copied id.
        uint32_t number = copy->properties[i].id & 0xFFF;
        if (number == 325 || number == 326) copy->properties[i].value = 0;
    }
    // The second pass takes each block's address from the source, since the copy's values are now
    // 0. If an allocation fails, blocks copied so far belong to the copy and the remaining values
    // are still 0, so the caller can free the list as it stands.
    for (int i = 0; i < copy->propertyCount; i++) {
        uint32_t number = copy->properties[i].id & 0xFFF;
        const uint8_t* block = (const uint8_t*)(uintptr_t)source->properties[i].value;
        if ((number != 325 && number != 326) || !block) continue;
        size_t size = ObjectArrayBlockSize(block);
        uint8_t* own;
        if (!AllocOrComplain(&own, size)) return 0;
        memcpy(own, block, size);
        copy->properties[i].value = (uint32_t)(uintptr_t)own;
    }
    return 1;
}

// Starts from a flat copy, then replaces each owned part by one of its own. Every owned pointer is
// cleared before the first allocation, so that FreeObjectParts can run after a failure at any step
// without touching the source.
int CopyDrawingObject(DrawingObject* copy, const DrawingObject* source)
{
    *copy = *source;
    copy->macro = copy->linkedCell = copy->inputRange = copy->text = copy->author = NULL;
    copy->properties = NULL;
    copy->propertyCount = 0;
    copy->picture.data = NULL;
    copy->picture.size = 0;
    // The copy gets a chart of its own, so that freeing both never frees one chart twice.
    memset(&copy->chart, 0, sizeof copy->chart);
    int ok = DupString(&copy->macro, source->macro) && DupString(&copy->linkedCell, source->linkedCell) &&
             DupString(&copy->inputRange, source->inputRange) && DupString(&copy->text, source->text) &&
             DupString(&copy->author, source->author) && CopyObjectProperties(copy, source);
    // The picture's size is set only after its bytes are in place, so a failed allocation leaves
    // an empty picture rather than a size without data.
    if (ok && source->picture.data && source->picture.size > 0) {
        ok = AllocOrComplain(&copy->picture.data, source->picture.size);
        if (ok) {
            memcpy(copy->picture.data, source->picture.data, source->picture.size);
            copy->picture.size = source->picture.size;
        }
    }
    // Only a chart object has its chart record copied; for other types the record stays zeroed.
    if (ok && source->type == OT_CHART) ok = CopyChartRecord(&copy->chart, &source->chart);
    if (ok) return 1;
    // After the parts are freed the whole structure is zeroed, so the caller may drop the copy
    // without freeing it.
    FreeObjectParts(copy);
    memset(copy, 0, sizeof *copy);
    return 0;
}

// Grows an owned array by one element of `size` bytes; 1, or 0 after the box
// with the array unchanged.
static int GrowBlockArray(void* array, int32_t count, size_t size)
{
    // The count itself is not raised here. The caller raises it once the new element is filled, so
    // after a failed fill the spare element lies beyond the count and the next call asks for the
    // same size again: with a count of 3, room for 4 both times.
    return ReallocOrComplain(array, (size_t)(count + 1) * size);
}

// Where the hidden rows and columns of the block's source lie.
struct HiddenParts {
    const SortedVector* rows;
    const SortedVector* columns;
    int firstRow, firstColumn;  // the block's first row and column
    int skip;                   // nonzero: hidden parts are left out and gaps closed
};

static int IsRowHidden(const HiddenParts* hidden, int row)
{
    return CountHiddenRows(hidden->rows, row, row) > 0;
}

static int IsColumnHidden(const HiddenParts* hidden, int column)
{
    return CountHiddenColumns(hidden->columns, column, column) > 0;
}

// An intersection with the block as the block keeps it: with skip hidden,
// 0 when all its rows or all its columns are hidden, else moved to close the gaps.
static int CloseHiddenGaps(const HiddenParts* hidden, CellRange* part)
{
    if (!hidden->skip) return 1;
    int rows = part->lastRow - part->firstRow + 1, columns = part->lastColumn - part->firstColumn + 1;
    // A part with no visible row or column is refused before any arithmetic; otherwise its last
    // row or column could end up before its first.
    if (CountHiddenRows(hidden->rows, part->firstRow, part->lastRow) == rows) return 0;
    if (CountHiddenColumns(hidden->columns, part->firstColumn, part->lastColumn) == columns) return 0;
    // The first edge moves by the hidden rows before it, the last edge by those up to and
    // including it, so hidden rows inside the part shrink it. In a block from row 2 with rows 3
    // and 5 hidden, a part of rows 4 to 6 has gaps of 1 and 2 and becomes rows 3 to 4.
    int firstRowGap = CountHiddenRows(hidden->rows, hidden->firstRow, part->firstRow - 1);
    int lastRowGap = CountHiddenRows(hidden->rows, hidden->firstRow, part->lastRow);
    int firstColumnGap = CountHiddenColumns(hidden->columns, hidden->firstColumn, part->firstColumn - 1);
    int lastColumnGap = CountHiddenColumns(hidden->columns, hidden->firstColumn, part->lastColumn);
    part->firstRow = (uint16_t)(part->firstRow - firstRowGap);
    part->lastRow = (uint16_t)(part->lastRow - lastRowGap);
    part->firstColumn = (uint8_t)(part->firstColumn - firstColumnGap);
    part->lastColumn = (uint8_t)(part->lastColumn - lastColumnGap);
    return 1;
}

// Appends the parts of a range list that meet the block to *count/*ranges;
// returns how many met it (kept or not).
static int AppendIntersections(const HiddenParts* hidden, const CellRange* block, const CellRange* source,
                               int sourceCount, int32_t* count, CellRange** ranges)
{
    int met = 0;
    for (int i = 0; i < sourceCount; i++) {
        CellRange part;
        if (!IntersectRanges(&source[i], block, &part)) continue;
        met++;
        if (!CloseHiddenGaps(hidden, &part)) continue;
        CellRange* grown = *ranges;
        // A part that finds no memory is left out and the loop goes on with the next range; the
        // list built so far stays valid.
        if (!GrowBlockArray(&grown, *count, sizeof(CellRange))) continue;
        *ranges = grown;
        grown[(*count)++] = part;
    }
    return met;
}

static int AnyRangeMeets(const CellRange* ranges, int count, const CellRange* block)
{
    for (int i = 0; i < count; i++) {
        CellRange part;
        if (IntersectRanges(&ranges[i], block, &part)) return 1;
    }
    return 0;
}

// Step 1 of the fill: the cells, positioned in the block and their formulas
// moved with them when gaps were closed; 0 when a text could not be copied.
static int FillBlockCells(CellBlock* block, int sheet, const GridBody* grid, const HiddenParts* hidden)
{
    Workbook* book = CurrentWorkbook();
    const CellRange* r = &block->range.range;
    CellRangeCursor cursor = StartCellRangeCursor(&grid->cells, r);
    // Cells come row by row, so remembering the last hidden row saves a search of the row records
    // for each further cell in it.
    int skippedRow = -1;
    // One device context for every display text: getting one per cell costs
    // more than building the text.
    HDC dc = block->enteredOnly ? NULL : GetDC(MainChildWindows.main);
    int ok = 1;
    for (Cell* cell; (cell = StepCellRangeCursor(&cursor));) {
        if (hidden->skip) {
            if (cell->row == skippedRow) continue;
            if (IsRowHidden(hidden, cell->row)) {
                skippedRow = cell->row;
                continue;
            }
            if (IsColumnHidden(hidden, cell->column)) continue;
        }
        // Counting through the cell's own row is harmless, since hidden cells have been skipped by
        // now. With rows 3 and 5 hidden in a block from row 2, the cell of row 6 has a gap of 2
        // and is stored at row 4.
        int rowGap = hidden->skip ? CountHiddenRows(hidden->rows, r->firstRow, cell->row) : 0;
        int columnGap = hidden->skip ? CountHiddenColumns(hidden->columns, r->firstColumn, cell->column) : 0;
        BlockCell* out = &block->cells[block->cellCount];
        memset(out, 0, sizeof *out);
        out->row = (uint16_t)(cell->row - rowGap);
        out->column = (uint8_t)(cell->column - columnGap);
        out->format = cell->format;
        if (!block->enteredOnly) out->displayText = GetCellDisplayTextOn(dc, sheet, cell);
        if (!DupString(&out->text, cell->inputText)) {
            // This cell is not counted yet, so FreeCellBlock would not reach its display text; it
            // has to be freed here. The break, unlike a return, still passes the release of the
            // device context.
            FreeAndNull(&out->displayText);
            ok = 0;
            break;
        }
        block->cellCount++;
        // In a cell with the text number format an entry such as =A1 is plain text, so it is kept
        // as typed. The index is checked against xfCount before the format is read.
        int textFormat = cell->format < book->xfCount && book->xfs[cell->format].numberFormat == TEXT_NUMBER_FORMAT;
        if ((rowGap || columnGap) && !textFormat && out->text &&
            ClassifyInput(sheet, out->text, NULL) == INPUT_FORMULA) {
            // The formula is shifted by the distance its cell moved, for instance -2 rows for a
            // gap of 2. When no new text comes back, the cell keeps the unshifted copy.
            WCHAR* moved = AdjustFormulaRefs(REWRITE_COPY, sheet, out->text, NULL, -rowGap, -columnGap,
                                             REWRITE_KEEP_SHEETS);
            if (moved) out->text = moved;
        }
    }
    if (dc) ReleaseDC(MainChildWindows.main, dc);
    return ok;
}

static void FillBlockComments(CellBlock* block, const GridBody* grid, const HiddenParts* hidden)
{
    const CellRange* r = &block->range.range;
    for (int i = 0; i < grid->objectCount; i++) {
        const DrawingObject* object = &grid->objects[i];
        if (object->type != OT_COMMENT) continue;
        int row = object->commentRow, column = object->commentColumn;
        if (!RangeHoldsCell(r, row, column)) continue;
        // A comment is tied to a single cell, so it is left out when that cell's row or column is
        // hidden, under the same test as the cells themselves.
        if (hidden->skip && (IsRowHidden(hidden, row) || IsColumnHidden(hidden, column))) continue;
        DrawingObject* grown = block->comments;
        if (!GrowBlockArray(&grown, block->commentCount, sizeof(DrawingObject))) continue;
        block->comments = grown;
        DrawingObject* copy = &grown[block->commentCount];
        // A failed copy is zeroed and not counted, so the next comment reuses its place in the
        // array.
        if (!CopyDrawingObject(copy, object)) continue;
        if (hidden->skip) {
            copy->commentRow = (uint16_t)(row - CountHiddenRows(hidden->rows, r->firstRow, row));
            copy->commentColumn = (uint8_t)(column - CountHiddenColumns(hidden->columns, r->firstColumn, column));
        }
        block->commentCount++;
    }
}

static void FillBlockValidation(CellBlock* block, const GridBody* grid, const HiddenParts* hidden)
{
    const CellRange* r = &block->range.range;
    for (int i = 0; i < grid->validationCount; i++) {
        const ValidationEntry* entry = &grid->validations[i];
        // The test looks at the sheet's ranges before hidden parts are removed. An entry that
        // meets the block only in hidden cells is therefore still copied, with an empty range
        // list.
        if (!AnyRangeMeets(entry->ranges, entry->rangeCount, r)) continue;
        ValidationEntry* grown = block->validations;
        if (!GrowBlockArray(&grown, block->validationCount, sizeof(ValidationEntry))) continue;
        block->validations = grown;
        ValidationEntry* copy = &grown[block->validationCount];
        // The new element must start at zero, because AppendIntersections builds the range list
        // from its count and pointer. The rule is copied first: if that fails, the element owns
        // nothing and can simply stay uncounted.
        memset(copy, 0, sizeof *copy);
        if (!CopyValidationRule(&copy->rule, &entry->rule)) continue;
        AppendIntersections(hidden, r, entry->ranges, entry->rangeCount, &copy->rangeCount, &copy->ranges);
        block->validationCount++;
    }
}

static void FillBlockConditionalFormats(CellBlock* block, const GridBody* grid, const HiddenParts* hidden)
{
    const CellRange* r = &block->range.range;
    for (int i = 0; i < grid->conditionalFormatCount; i++) {
        const ConditionalFormat* format = &grid->conditionalFormats[i];
        // As with validation, a format that touches the block only in hidden cells is still
        // copied, without ranges.
        if (!AnyRangeMeets(format->ranges, format->rangeCount, r)) continue;
        ConditionalFormat* grown = block->conditionalFormats;
        if (!GrowBlockArray(&grown, block->conditionalFormatCount, sizeof(ConditionalFormat))) continue;
        block->conditionalFormats = grown;
        ConditionalFormat* copy = &grown[block->conditionalFormatCount];
        memset(copy, 0, sizeof *copy);
        copy->needsRecalc = format->needsRecalc & 0xFFFF;
        if (!CopyFormatConditions(copy, format)) continue;
        AppendIntersections(hidden, r, format->ranges, format->rangeCount, &copy->rangeCount, &copy->ranges);
        block->conditionalFormatCount++;
    }
}

// Column records are copied with their sheet column numbers, hidden ones included, even when the
// gaps of hidden columns are closed for the cells.
static void FillBlockColumns(CellBlock* block, const GridBody* grid)
{
    const CellRange* r = &block->range.range;
    int index;
    SearchColumnInfo(&grid->columns, r->firstColumn, &index);
    for (; index < grid->columns.count; index++) {
        const ColumnInfo* info = (const ColumnInfo*)grid->columns.items[index];
        if (info->column > r->lastColumn) break;
        ColumnInfo* copy;
        if (!AllocOrComplain(&copy, sizeof(ColumnInfo))) continue;
        *copy = *info;
        // The source is read in column order, so inserting at the end keeps the copy sorted. A
        // record that could not be inserted belongs to nobody and is freed at once.
        if (!InsertSortedVectorItem(&block->columns, block->columns.count, copy, INFO_VECTOR_STEP)) FreeAndNull(&copy);
    }
}

// Fills a block whose range, skip flag and cell array are set; 0 only when a
// cell's text could not be copied (after the box).
static int FillCellBlock(CellBlock* block)
{
    int sheet = SheetOfRange(&block->range);
    GridBody* grid = SheetGrid(sheet);
    // A missing sheet is no failure: the block stays empty and the result is 1.
    if (!grid) return 1;
    const CellRange* r = &block->range.range;
    HiddenParts hidden = {&grid->rows, &grid->columns, r->firstRow, r->firstColumn, block->skipHidden};
    // Only a cell text that cannot be copied ends the fill with 0. When memory runs out for an
    // anchored record, that record or range is left out and the fill goes on, so a result of 1
    // does not prove that every record was copied.
    if (!FillBlockCells(block, sheet, grid, &hidden)) return 0;
    for (int i = 0; i < grid->arrayFormulaCount; i++) {
        CellRange part;
        if (!IntersectRanges(&grid->arrayFormulas[i].range, r, &part) || !CloseHiddenGaps(&hidden, &part)) continue;
        ArrayFormula* grown = block->arrayFormulas;
        if (!GrowBlockArray(&grown, block->arrayFormulaCount, sizeof(ArrayFormula))) continue;
        block->arrayFormulas = grown;
        grown[block->arrayFormulaCount].range = part;
        // Set explicitly because the grown array's new element is not cleared here, and
        // FreeCellBlock later passes these entries to the routine that frees array formulas.
        grown[block->arrayFormulaCount].text = NULL;
        block->arrayFormulaCount++;
    }
    FillBlockComments(block, grid, &hidden);
    FillBlockValidation(block, grid, &hidden);
    AppendIntersections(&hidden, r, grid->merged, grid->mergedCount, &block->mergedCount, &block->merged);
    FillBlockColumns(block, grid);
    FillBlockConditionalFormats(block, grid, &hidden);
    // The range is lowered last because r points into the block itself and every step above reads
    // it in sheet coordinates. Both counts are taken before either edge changes. Rows 2 to 6 with
    // 3 and 5 hidden become 2 to 4; the first row and column stay.
    if (hidden.skip) {
        int hiddenRows = CountHiddenRows(&grid->rows, r->firstRow, r->lastRow);
        int hiddenColumns = CountHiddenColumns(&grid->columns, r->firstColumn, r->lastColumn);
        block->range.range.lastRow = (uint16_t)(r->lastRow - hiddenRows);
        block->range.range.lastColumn = (uint8_t)(r->lastColumn - hiddenColumns);
    }
    return 1;
}

enum BlockTextFlag { BLOCK_WITH_DISPLAY_TEXTS = 0, BLOCK_ENTERED_TEXTS_ONLY = 1 };

static int MakeBlockOf(CellBlock* block, const SheetRange* range, BlockHiddenFlag hidden, BlockTextFlag texts)
{
    // The block is overwritten without being freed, so it must own nothing on entry; a block in
    // use has to go through FreeCellBlock first.
    memset(block, 0, sizeof *block);
    block->range = *range;
    // The sheet is stored as a real index, so the block still names its source after another sheet
    // is activated.
    block->range.sheet = (int16_t)SheetOfRange(range);
    block->skipHidden = hidden == BLOCK_SKIP_HIDDEN;
    block->enteredOnly = texts == BLOCK_ENTERED_TEXTS_ONLY;
    GridBody* grid = SheetGrid(block->range.sheet);
    if (!grid) return 1;
    const CellRange* r = &range->range;
    // This first pass counts the cell records in the range, hidden ones included, so the array has
    // room for whatever the fill keeps and never has to grow. A range without cells leaves the
    // array NULL.
    int count = 0;
    CellRangeCursor cursor = StartCellRangeCursor(&grid->cells, r);
    while (StepCellRangeCursor(&cursor)) count++;
    if (count > 0 && !AllocZeroed(&block->cells, (size_t)count * sizeof(BlockCell))) return 0;
    return FillCellBlock(block);
}

int MakeCellBlock(CellBlock* block, const SheetRange* range, BlockHiddenFlag hidden)
{
    return MakeBlockOf(block, range, hidden, BLOCK_WITH_DISPLAY_TEXTS);
}

int MakeUndoCellBlock(CellBlock* block, const SheetRange* range)
{
    return MakeBlockOf(block, range, BLOCK_KEEP_HIDDEN, BLOCK_ENTERED_TEXTS_ONLY);
}

void FreeCellBlock(CellBlock* block)
{
    for (int i = 0; i < block->cellCount; i++) {
        FreeAndNull(&block->cells[i].text);
        FreeAndNull(&block->cells[i].displayText);
    }
    FreeAndNull(&block->cells);
    block->cellCount = 0;
    // The anchored records have the shapes of a sheet's, so the sheet's own
    // release routines free them.
    Sheet scratch;
    // Zeroing the whole sheet makes every field not set below read as empty, which matters because
    // FreeSheetObjects is given the sheet and not just its grid.
    memset(&scratch, 0, sizeof scratch);
    GridBody* grid = &scratch.grid;
    grid->arrayFormulaCount = block->arrayFormulaCount;
    grid->arrayFormulas = block->arrayFormulas;
    grid->objectCount = block->commentCount;
    grid->objects = block->comments;
    grid->validationCount = block->validationCount;
    grid->validations = block->validations;
    grid->mergedCount = block->mergedCount;
    grid->merged = block->merged;
    grid->columns = block->columns;
    grid->conditionalFormatCount = block->conditionalFormatCount;
    grid->conditionalFormats = block->conditionalFormats;
    FreeArrayFormulas(grid);
    FreeSheetObjects(&scratch);
    FreeValidationRules(grid);
    FreeMergedRanges(grid);
    FreeColumnInfos(&grid->columns);
    FreeConditionalFormats(grid);
    // The arrays were freed through the scratch sheet, so the block's own pointers are stale until
    // this clears them. Afterwards the block is empty and may be filled again.
    memset(block, 0, sizeof *block);
}

// Frees the clipboard block when one is held.
static void DropClipboardBlock()
{
    if (!InternalClipboard.present) return;
    FreeCellBlock(&InternalClipboard.block);
    InternalClipboard.present = 0;
}

void DropClipboardBlockOfWorkbook(int index)
{
    if (!InternalClipboard.present) return;
    // Workbook indexes above the dropped one move down by one, and the clipboard has to follow.
    // With a block from workbook 2, dropping index 1 makes it 1, dropping 2 frees the block, and
    // dropping 3 changes nothing.
    if (InternalClipboard.workbook == index) {
        DropClipboardBlock();
        InternalClipboard.workbook = -1;
    } else if (InternalClipboard.workbook > index) {
        InternalClipboard.workbook--;
    }
}
