// Cells and the sorted vectors of cells, column records and row records: the
// binary search every reader uses, entry of text into a cell, row records and
// their fitting to wrapped text, and the small range helpers shared everywhere.
// Invariant: a vector is sorted by its key without duplicates (cells by row, then
// column); a search that misses gives the index at which the key would go.
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/cell_blocks.h"
#include "workbook/number_formats.h"
#include "workbook/recalculation.h"
#include "workbook/drawing_objects.h"
#include "workbook/services.h"

#include <string.h>
#include <wchar.h>

// The UndoType of a change of row heights.
static const int UndoRowHeight = 17;
// Limits of a fitted row height, in twips.
static const int MinFittedHeight = 255;
static const int MaxFittedHeight = 8180;

GridBody* SheetGrid(int sheet)
{
    Workbook* book = CurrentWorkbook();
    if (!book || sheet < 0 || sheet >= book->sheetCount || !book->sheets[sheet]) return NULL;
    if (book->sheets[sheet]->kind == SK_CHART) return NULL;
    return &book->sheets[sheet]->grid;
}

// The sheet a range names; -1 stands for the active sheet.
static int RangeSheet(const SheetRange* range)
{
    if (range->sheet >= 0) return range->sheet;
    Workbook* book = CurrentWorkbook();
    return book ? book->activeSheet : -1;
}

static SheetRange SingleCellRange(int sheet, int row, int column)
{
    SheetRange range;
    range.sheet = (int16_t)sheet;
    range.range.firstRow = range.range.lastRow = (uint16_t)row;
    range.range.firstColumn = range.range.lastColumn = (uint8_t)column;
    return range;
}

int SearchSortedVector(const SortedVector* vector, uint32_t key, SortedVectorKey keyOf, int* index)
{
    int low = 0;
    int high = vector->count - 1;   // signed: an empty vector gives -1
    while (low <= high) {
        int middle = (low + high) / 2;
        uint32_t found = keyOf(vector->items[middle]);
        if (found == key) {
            *index = middle;
            return 1;
        }
        if (found < key) low = middle + 1;
        else high = middle - 1;
    }
    *index = low;
    return 0;
}

// A gap past the last record holds nothing (records were dropped from the
// end by lowering the count): it starts at the count.
static void TrimSortedGap(SortedVector* vector)
{
    SortedSlots* slots = &vector->items;
    if (slots->gapStart > vector->count) slots->gapStart = vector->count;
    if (slots->gapSize == 0 || slots->gapStart == vector->count) slots->gapSize = 0;
}

// Moves the gap (which is not empty) to just before the record at index.
static void MoveSortedGap(SortedSlots* slots, int index)
{
    void** block = slots->block;
    if (index < slots->gapStart) {
        memmove(block + index + slots->gapSize, block + index, (size_t)(slots->gapStart - index) * sizeof(void*));
    } else if (index > slots->gapStart) {
        memmove(block + slots->gapStart, block + slots->gapStart + slots->gapSize,
                (size_t)(index - slots->gapStart) * sizeof(void*));
    }
    slots->gapStart = index;
}

void SettleSortedVector(SortedVector* vector)
{
    TrimSortedGap(vector);
    SortedSlots* slots = &vector->items;
    if (slots->gapSize == 0) return;
    MoveSortedGap(slots, vector->count);
    slots->gapSize = 0;
}

int InsertSortedVectorItem(SortedVector* vector, int index, void* record, int step)
{
    TrimSortedGap(vector);
    SortedSlots* slots = &vector->items;
    if (slots->gapSize == 0 && vector->count >= vector->capacity) {
        void** grown = slots->block;
        // By the step at first, then doubling, so that loading a large sheet
        // copies the pointers a constant number of times per cell.
        int capacity = vector->capacity + (vector->capacity > step ? vector->capacity : step);
        if (!ReallocOrComplain(&grown, (size_t)capacity * sizeof(void*))) return 0;
        slots->block = grown;
        vector->capacity = capacity;
    }
    if (slots->gapSize == 0 && index < vector->count) {
        // The free slots after the records become the gap, before the record at index.
        int free = vector->capacity - vector->count;
        memmove(slots->block + index + free, slots->block + index, (size_t)(vector->count - index) * sizeof(void*));
        slots->gapStart = index;
        slots->gapSize = free;
    }
    if (slots->gapSize == 0) {
        slots->block[vector->count] = record;
    } else {
        MoveSortedGap(slots, index);
        slots->block[slots->gapStart++] = record;
        slots->gapSize--;
    }
    vector->count++;
    // The vector may be a sheet's cells, which a new one changes.
    NoteCellChange();
    return 1;
}

void RemoveSortedVectorItem(SortedVector* vector, int index)
{
    TrimSortedGap(vector);
    SortedSlots* slots = &vector->items;
    if (slots->gapSize == 0) {
        slots->gapStart = index;
    } else {
        MoveSortedGap(slots, index);
    }
    slots->gapSize++;
    vector->count--;
    TrimSortedGap(vector);
}

// Rows and columns in one key: a column past 255 sorts before the next row.
static uint32_t CellKeyOf(int row, int column)
{
    return (uint32_t)row * 256u + (uint32_t)column;
}

static uint32_t CellKey(const void* record)
{
    const Cell* cell = (const Cell*)record;
    return CellKeyOf(cell->row, cell->column);
}

// Where the last search of a cell vector ended, and how far it was from the
// one before. Searches come in runs over neighbouring cells (a chain, a row
// being drawn) or a column's cells, a row's width apart: the next search looks
// one step on first, then gallops out, at a cost growing with the log of the
// distance. The hint is only ever a guess, checked against the keys.
static struct {
    const SortedVector* vector;
    int32_t index;
    int32_t step;       // the last search's index less the one before it
} CellSearchHint;

// FindCell calls since the program started, for tests that a walk of a range costs its cells.
static long CellSearches;

long CountCellSearches()
{
    return CellSearches;
}

int FindCell(const SortedVector* cells, int row, int column, int* index)
{
    CellSearches++;
    uint32_t key = CellKeyOf(row, column);
    int count = cells->count;
    if (count == 0 || key > CellKey(cells->items[count - 1])) {
        *index = count;  // past the last cell, where new cells usually go
        return 0;
    }
    // The answer lies in [low, high]: the first cell at or after the key.
    int low = 0, high = count - 1;
    int hint = CellSearchHint.vector == cells ? CellSearchHint.index : -1;
    // The same step again, or back: a walk down a column, or one that goes
    // to and fro between two rows.
    for (int direction = 1; hint >= 0 && direction >= -1; direction -= 2) {
        int stepped = hint + direction * CellSearchHint.step;
        if (stepped >= 0 && stepped < count && CellKey(cells->items[stepped]) == key) {
            CellSearchHint.index = stepped;
            CellSearchHint.step = stepped - hint;
            *index = stepped;
            return 1;
        }
    }
    if (hint >= 0 && hint < count) {
        if (CellKey(cells->items[hint]) < key) {
            int step = 1;
            low = hint + 1;
            while (low + step <= high && CellKey(cells->items[low + step]) < key) {
                low += step + 1;
                step *= 2;
            }
            if (low + step < high) high = low + step;
        } else {
            int step = 1;
            high = hint;
            while (high - step >= low && CellKey(cells->items[high - step]) >= key) {
                high -= step;
                step *= 2;
            }
            if (high - step > low) low = high - step;
        }
    }
    while (low < high) {
        int middle = low + (high - low) / 2;
        if (CellKey(cells->items[middle]) < key) low = middle + 1;
        else high = middle;
    }
    CellSearchHint.step = hint >= 0 ? low - hint : 0;
    CellSearchHint.vector = cells;
    CellSearchHint.index = low;
    *index = low;
    return CellKey(cells->items[low]) == key;
}

Cell* PutCellInput(SortedVector* cells, int row, int column, WCHAR* text, uint16_t xf, int* existed)
{
    // Cells mostly come in order (readers, filling down): one past the last needs no search.
    int index = cells->count;
    Cell* cell = NULL;
    *existed = index > 0 && CellKey(cells->items[index - 1]) >= CellKeyOf(row, column) &&
               FindCell(cells, row, column, &index);
    if (*existed) {
        cell = (Cell*)cells->items[index];
        FreeAndNull(&cell->inputText);
    } else {
        // The record exists before the vector changes, so that a failure at
        // either step leaves the vector exactly as it was.
        if (!AllocZeroed(&cell, sizeof(Cell))) {
            FreeAndNull(&text);
            return NULL;
        }
        cell->row = (uint16_t)row;
        cell->column = (uint8_t)column;
        if (!InsertSortedVectorItem(cells, index, cell, CELL_VECTOR_STEP)) {
            FreeAndNull(&cell);
            FreeAndNull(&text);
            return NULL;
        }
    }
    cell->inputText = text;
    cell->format = xf;
    NoteCellChange();
    return cell;
}

int SetCellText(int sheet, int row, int column, WCHAR* text, uint16_t xf, CellDependentsFlag dependents,
                CellAutofitFlag autofit)
{
    GridBody* grid = SheetGrid(sheet);
    if (!grid || row < 0 || row > 0xFFFF || column < 0 || column > 0xFF) {
        FreeAndNull(&text);
        return 0;
    }
    SheetRange here = SingleCellRange(sheet, row, column);
    int existed;
    Cell* cell = PutCellInput(&grid->cells, row, column, text, xf, &existed);
    if (!cell) return 0;
    if (existed) {
        cell->state = CS_DIRTY;
        RemoveHyperlinksInRange(&here);
    }
    // The new text stands from here on. Every step still runs after a failure,
    // which leaves what it could not finish dirty (a cell whose precedents are
    // incomplete counts as volatile), so that a recalculation puts it right.
    long failures = CountAllocationFailures();
    ScanFormulaPrecedents(sheet, cell);
    EvaluateCell(sheet, cell);
    // A value built while memory ran out (#N/A in some part) is computed again at the next read.
    if (failures != CountAllocationFailures()) {
        cell->state = CS_DIRTY;
        NoteCellChange();
    }
    UpdateLinkedControls(&here, &cell->value);
    if (autofit == CELL_AUTOFIT) {
        RowInfo info;
        GetRowInfo(&grid->rows, row, &info);
        if (!(info.flags & ROW_SET_BY_HAND)) AutofitRowHeights(&here, ROWS_NO_UNDO);
    }
    if (dependents == CELL_MARK_DEPENDENTS && !InvalidateDependents(sheet, cell, DEPENDENTS_ONLY))
        InvalidateAllFormulas();
    return failures == CountAllocationFailures();
}

WCHAR* GetCellDisplayText(int sheet, Cell* cell)
{
    HDC dc = GetDC(MainChildWindows.main);
    WCHAR* result = GetCellDisplayTextOn(dc, sheet, cell);
    ReleaseDC(MainChildWindows.main, dc);
    return result;
}

WCHAR* GetCellDisplayTextOn(HDC dc, int sheet, Cell* cell)
{
    Workbook* book = CurrentWorkbook();
    if (!book || !cell || sheet < 0 || sheet >= book->sheetCount || !book->sheets[sheet]) return NULL;
    WCHAR* result = NULL;
    if (book->sheets[sheet]->kind != SK_WORKSHEET) {
        DupString(&result, cell->displayText);
        return result;
    }
    // The text is built afresh for the caller; the cell's cache stays as it was.
    WCHAR* cached = cell->displayText;
    uint8_t state = cell->state;
    uint16_t colour = cell->displayColour;
    cell->displayText = NULL;
    BuildCellDisplayText(dc, sheet, cell);
    result = cell->displayText;
    cell->displayText = cached;
    cell->state = state;
    if (state == CS_DIRTY) NoteCellChange();
    cell->displayColour = colour;
    return result;
}

uint16_t GetCellXfIndex(int sheet, int row, int column)
{
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return DEFAULT_COLUMN_XF;
    int index;
    if (FindCell(&grid->cells, row, column, &index)) return ((Cell*)grid->cells.items[index])->format;
    ColumnInfo info;
    GetColumnInfo(&grid->columns, column, &info);
    return info.xf;
}

int PutRowInfo(SortedVector* rows, int row, uint32_t flags, uint16_t height)
{
    int index;
    RowInfo* info;
    if (SearchRowInfo(rows, row, &index)) {
        info = (RowInfo*)rows->items[index];
    } else {
        if (!AllocZeroed(&info, sizeof(RowInfo))) return 0;
        info->row = (uint16_t)row;
        if (!InsertSortedVectorItem(rows, index, info, INFO_VECTOR_STEP)) {
            FreeAndNull(&info);
            return 0;
        }
    }
    info->flags = flags;
    info->height = height;
    return 1;
}

// The height in twips that one cell asks of its row; 0 for a cell that spans rows.
static int MeasureCellHeight(HDC dc, int sheet, const GridBody* grid, Cell* cell)
{
    int merged = FindMergedRange(grid, cell->row, cell->column);
    if (merged >= 0 && grid->merged[merged].firstRow != grid->merged[merged].lastRow) return 0;
    Workbook* book = CurrentWorkbook();
    int wraps = cell->format < book->xfCount && (book->xfs[cell->format].flags & XF_WRAP);
    SelectObject(dc, GetXfFontHandle(cell->format));
    int lines = 1;
    // A cell loaded from a file is measured by what it will show, so it is computed first.
    if (cell->inputText && wraps && merged < 0 && cell->state == CS_DIRTY) EvaluateCell(sheet, cell);
    if (cell->inputText && wraps && merged < 0 && cell->value.type == VAL_TEXT) {
        if (cell->state < CS_DISPLAY_VALID) {
            BuildCellDisplayText(dc, sheet, cell);
            SelectObject(dc, GetXfFontHandle(cell->format));
        }
        if (cell->displayText) {
            int width = GetColumnPixelWidth(sheet, cell->column) - 3;
            int widest;
            DrawWrappedText(dc, cell->displayText, (int)wcslen(cell->displayText), width, WRAP_MEASURE, 0, 0, 0, NULL,
                            &lines, 0, WRAP_NO_JUSTIFY, &widest);
        }
    }
    SIZE one;
    GetTextExtentPoint32W(dc, L"1", 1, &one);
    return MulDiv(lines * one.cy + 1, 1440, GridMetrics.pixelsPerInchY);
}

// Gives a fitted row its height, or a row without cells the default height; 1, or 0 after the box.
static int FitRow(GridBody* grid, int row, int found, int height)
{
    int index;
    int hasRecord = SearchRowInfo(&grid->rows, row, &index);
    RowInfo info;
    GetRowInfo(&grid->rows, row, &info);
    if (found) {
        if (height > MaxFittedHeight) height = MaxFittedHeight;
        if (height < MinFittedHeight) height = MinFittedHeight;
        // A fitted row is shown and follows its contents from now on.
        uint32_t flags = info.flags & ~(uint32_t)(ROW_DEFAULT_HEIGHT | ROW_HIDDEN | ROW_SET_BY_HAND);
        return PutRowInfo(&grid->rows, row, flags, (uint16_t)height);
    }
    if (!hasRecord) return 1;
    return PutRowInfo(&grid->rows, row, (info.flags | ROW_DEFAULT_HEIGHT) & ~(uint32_t)ROW_SET_BY_HAND, info.height);
}

int AutofitRowHeights(const SheetRange* range, RowUndoFlag undo)
{
    int sheet = RangeSheet(range);
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return 1;
    if (undo == ROWS_PUSH_UNDO) PushRowUndo(UndoRowHeight, range);
    UpdateGridMetrics();
    HDC dc = GetDC(MainChildWindows.main);
    int ok = 1;
    for (int row = range->range.firstRow; row <= range->range.lastRow && ok; row++) {
        int found = 0;
        int candidate = MinFittedHeight;
        CellRange line = {(uint16_t)row, 0, (uint16_t)row, 255};
        CellRangeCursor cursor = StartCellRangeCursor(&grid->cells, &line);
        for (Cell* cell; (cell = StepCellRangeCursor(&cursor));) {
            int height = MeasureCellHeight(dc, sheet, grid, cell);
            if (height > 0 && (!found || height > candidate)) {
                candidate = height;
                found = 1;
            }
        }
        ok = FitRow(grid, row, found, candidate);
        if (cursor.index >= grid->cells.count) break;  // no cell lies beyond this row
    }
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    ReleaseDC(MainChildWindows.main, dc);

    RefreshVolatileCells();
    CellRange rows = {range->range.firstRow, 0, range->range.lastRow, 255};
    InvalidateDisplayTexts(&rows);
    CurrentWorkbook()->modified = 1;
    LayoutMainWindow();
    UpdateObjectRects(sheet);
    return ok;
}

int FindMergedRange(const GridBody* grid, int row, int column)
{
    for (int i = 0; i < grid->mergedCount; i++) {
        if (RangeHoldsCell(&grid->merged[i], row, column)) return i;
    }
    return -1;
}

int IntersectRanges(const CellRange* a, const CellRange* b, CellRange* out)
{
    out->firstRow = a->firstRow > b->firstRow ? a->firstRow : b->firstRow;
    out->firstColumn = a->firstColumn > b->firstColumn ? a->firstColumn : b->firstColumn;
    out->lastRow = a->lastRow < b->lastRow ? a->lastRow : b->lastRow;
    out->lastColumn = a->lastColumn < b->lastColumn ? a->lastColumn : b->lastColumn;
    return out->firstRow <= out->lastRow && out->firstColumn <= out->lastColumn;
}

int RangeHoldsCell(const CellRange* range, int row, int column)
{
    return row >= range->firstRow && row <= range->lastRow && column >= range->firstColumn &&
           column <= range->lastColumn;
}

int EqualRanges(const CellRange* a, const CellRange* b)
{
    return a->firstRow == b->firstRow && a->firstColumn == b->firstColumn && a->lastRow == b->lastRow &&
           a->lastColumn == b->lastColumn;
}

int RangesOverlap(const CellRange* a, const CellRange* b)
{
    return a->firstRow <= b->lastRow && b->firstRow <= a->lastRow && a->firstColumn <= b->lastColumn &&
           b->firstColumn <= a->lastColumn;
}

int IsWholeRows(const CellRange* range)
{
    return range->firstColumn == 0 && range->lastColumn == 255;
}

int IsWholeColumns(const CellRange* range)
{
    return range->firstRow == 0 && range->lastRow == 65535;
}

SheetRange MakeSheetRange(int sheet, int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    SheetRange range;
    range.sheet = (int16_t)sheet;
    range.range.firstRow = (uint16_t)firstRow;
    range.range.firstColumn = (uint8_t)firstColumn;
    range.range.lastRow = (uint16_t)lastRow;
    range.range.lastColumn = (uint8_t)lastColumn;
    return range;
}

int RangeInsideRange(const CellRange* inner, const CellRange* outer)
{
    return inner->firstRow >= outer->firstRow && inner->lastRow <= outer->lastRow &&
           inner->firstColumn >= outer->firstColumn && inner->lastColumn <= outer->lastColumn;
}

void RemoveHyperlinksInRange(const SheetRange* range)
{
    GridBody* grid = SheetGrid(RangeSheet(range));
    if (!grid) return;
    int kept = 0;
    for (int i = 0; i < grid->hyperlinkCount; i++) {
        Hyperlink* link = &grid->hyperlinks[i];
        if (RangeHoldsCell(&range->range, link->row, link->column)) {
            FreeAndNull(&link->target);
            continue;
        }
        grid->hyperlinks[kept++] = *link;
    }
    grid->hyperlinkCount = kept;
}

int IsInArrayFormula(int row, int column)
{
    Workbook* book = CurrentWorkbook();
    GridBody* grid = book ? SheetGrid(book->activeSheet) : NULL;
    if (!grid) return 0;
    for (int i = 0; i < grid->arrayFormulaCount; i++) {
        if (RangeHoldsCell(&grid->arrayFormulas[i].range, row, column)) return 1;
    }
    return 0;
}

const WCHAR* GetCellTextOrEmpty(const SheetRange* address)
{
    static const WCHAR empty[1] = {0};
    GridBody* grid = SheetGrid(RangeSheet(address));
    int index;
    if (!grid || !FindCell(&grid->cells, address->range.firstRow, address->range.firstColumn, &index)) return empty;
    const WCHAR* text = ((Cell*)grid->cells.items[index])->inputText;
    return text ? text : empty;
}

int LastUsedColumn(int sheet)
{
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return 0;
    int last = 0;
    for (int i = 0; i < grid->cells.count; i++) {
        int column = ((Cell*)grid->cells.items[i])->column;
        if (column > last) last = column;
    }
    if (grid->columns.count > 0) {
        int column = ((ColumnInfo*)grid->columns.items[grid->columns.count - 1])->column;
        if (column > last) last = column;
    }
    for (int i = 0; i < grid->mergedCount; i++) {
        if (grid->merged[i].lastColumn > last) last = grid->merged[i].lastColumn;
    }
    return last;
}

void FindUsedRange(const SortedVector* cells, CellAddress* out)
{
    out->row = 0;
    out->column = 0;
    for (int i = 0; i < cells->count; i++) {
        const Cell* cell = (const Cell*)cells->items[i];
        if (!cell->inputText || !cell->inputText[0]) continue;
        if (cell->row > out->row) out->row = cell->row;
        if (cell->column > out->column) out->column = cell->column;
    }
}

// Widens `into` by `other` when the two touch along a whole side; 1 when merged.
static int MergeTouchingPair(CellRange* into, const CellRange* other)
{
    if (into->firstColumn == other->firstColumn && into->lastColumn == other->lastColumn) {
        if (other->lastRow + 1 == into->firstRow) {
            into->firstRow = other->firstRow;
            return 1;
        }
        if (other->firstRow == into->lastRow + 1) {
            into->lastRow = other->lastRow;
            return 1;
        }
    }
    if (into->firstRow == other->firstRow && into->lastRow == other->lastRow) {
        if (other->lastColumn + 1 == into->firstColumn) {
            into->firstColumn = other->firstColumn;
            return 1;
        }
        if (other->firstColumn == into->lastColumn + 1) {
            into->lastColumn = other->lastColumn;
            return 1;
        }
    }
    return 0;
}

void MergeAdjacentRanges(int32_t* count, CellRange* ranges)
{
    int merged;
    do {
        merged = 0;
        for (int i = 0; i < *count && !merged; i++) {
            for (int j = i + 1; j < *count && !merged; j++) {
                if (!MergeTouchingPair(&ranges[i], &ranges[j])) continue;
                memmove(&ranges[j], &ranges[j + 1], (size_t)(*count - j - 1) * sizeof(CellRange));
                (*count)--;
                merged = 1;
            }
        }
    } while (merged);
}
