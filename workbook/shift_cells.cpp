// Inserting and deleting cells: moving the cells of a range of the active
// sheet by a number of rows or columns with everything anchored to them (row
// and column records, frozen panes, array formulas, merged ranges, rules,
// objects, comments, hyperlinks), then rewriting every reference to the moved
// cells in the workbook. ShiftCells is called by the insert and delete
// commands and by undo, which passes the opposite distance; the commands keep
// the texts the rewriting replaced (ShiftCellsKeepingTexts), which undo puts
// back (PutBackRewrittenTexts): a reference to deleted cells turns into #REF!,
// and no opposite shift can tell where it pointed.
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/cell_blocks.h"
#include "workbook/formulas.h"
#include "workbook/recalculation.h"
#include "workbook/drawing_objects.h"
#include "workbook/services.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

enum { LAST_ROW = 65535, LAST_COLUMN = 255 };

// A rectangle in plain integers: the vacated strip and the target of a move
// may reach past the sheet's edge.
struct ShiftArea {
    int firstRow, firstColumn, lastRow, lastColumn;
};

static int AreaHolds(const ShiftArea* area, int row, int column)
{
    return row >= area->firstRow && row <= area->lastRow && column >= area->firstColumn &&
           column <= area->lastColumn;
}

static int AreaHoldsRow(const ShiftArea* area, int row)
{
    return row >= area->firstRow && row <= area->lastRow;
}

static int AreaHoldsColumn(const ShiftArea* area, int column)
{
    return column >= area->firstColumn && column <= area->lastColumn;
}

// The areas one shift works with.
struct ShiftPlan {
    int sheet;
    ShiftArea moved;        // R, the range given
    ShiftArea target;       // R moved by the distance
    ShiftArea vacated;      // V: the strip between the old and the new place
    int rows, columns;      // the distance; one of them is 0
    int allColumns;         // R spans every column
    int allRows;            // R spans every row
    RewrittenTexts* kept;   // where replaced texts go; NULL frees them
};

static ShiftPlan MakeShiftPlan(const SheetRange* range, int rows, int columns)
{
    ShiftPlan plan;
    const CellRange* r = &range->range;
    plan.sheet = SheetOfRange(range);
    plan.moved = {r->firstRow, r->firstColumn, r->lastRow, r->lastColumn};
    plan.target = {r->firstRow + rows, r->firstColumn + columns, r->lastRow + rows, r->lastColumn + columns};
    plan.vacated = plan.moved;
    if (rows > 0) {
        plan.vacated.firstRow = r->lastRow + 1;
        plan.vacated.lastRow = r->lastRow + rows;
    } else if (rows < 0) {
        plan.vacated.firstRow = r->firstRow + rows;
        plan.vacated.lastRow = r->firstRow - 1;
    }
    if (columns > 0) {
        plan.vacated.firstColumn = r->lastColumn + 1;
        plan.vacated.lastColumn = r->lastColumn + columns;
    } else if (columns < 0) {
        plan.vacated.firstColumn = r->firstColumn + columns;
        plan.vacated.lastColumn = r->firstColumn - 1;
    }
    plan.rows = rows;
    plan.columns = columns;
    plan.allColumns = r->firstColumn == 0 && r->lastColumn == LAST_COLUMN;
    plan.allRows = r->firstRow == 0 && r->lastRow == LAST_ROW;
    plan.kept = NULL;
    return plan;
}

// 1 when the position is one the move writes over: in the target, not in R.
static int IsOverwritten(const ShiftPlan* plan, int row, int column)
{
    return AreaHolds(&plan->target, row, column) && !AreaHolds(&plan->moved, row, column);
}

// qsort order of the cell vector (Cell** items): by row, then column.
static int CompareCellPositions(const void* a, const void* b)
{
    const Cell* x = *(const Cell* const*)a;
    const Cell* y = *(const Cell* const*)b;
    if (x->row != y->row) return x->row < y->row ? -1 : 1;
    if (x->column != y->column) return x->column < y->column ? -1 : 1;
    return 0;
}

// Cells move; whatever already sits where they land is deleted first, so that
// the vector never holds two cells at one position.
static void ShiftSheetCells(const ShiftPlan* plan, GridBody* grid)
{
    for (int i = grid->cells.count - 1; i >= 0; i--) {
        const Cell* cell = (const Cell*)grid->cells.items[i];
        if (IsOverwritten(plan, cell->row, cell->column)) DeleteCellRecord(plan->sheet, &grid->cells, i);
    }
    for (int i = 0; i < grid->cells.count; i++) {
        Cell* cell = (Cell*)grid->cells.items[i];
        if (!AreaHolds(&plan->moved, cell->row, cell->column)) continue;
        cell->row = (uint16_t)(cell->row + plan->rows);
        cell->column = (uint8_t)(cell->column + plan->columns);
    }
    if (plan->rows != 0 && !plan->allColumns) {
        SettleSortedVector(&grid->cells);
        qsort(grid->cells.items.block, (size_t)grid->cells.count, sizeof(void*), CompareCellPositions);
    }
    NoteCellChange();
}

static int TopLeftMoves(const ShiftPlan* plan, const CellRange* range)
{
    return AreaHolds(&plan->moved, range->firstRow, range->firstColumn);
}

// The key of a row or column record, read and written as a plain integer.
struct InfoKey {
    SortedVectorKey get;
    void (*set)(void* record, int key);
};

static void SetRecordRow(void* record, int row)
{
    ((RowInfo*)record)->row = (uint16_t)row;
}

static void SetRecordColumn(void* record, int column)
{
    ((ColumnInfo*)record)->column = (uint8_t)column;
}

static const InfoKey RowKey = {RowInfoKey, SetRecordRow};
static const InfoKey ColumnKey = {ColumnInfoKey, SetRecordColumn};

// Row (column) records of whole rows (columns) in [first, last] move by the
// distance; records where they land are dropped.
static void ShiftInfoRecords(SortedVector* vector, const InfoKey* key, int first, int last, int distance)
{
    int kept = 0;
    for (int i = 0; i < vector->count; i++) {
        void* record = vector->items[i];
        int at = (int)key->get(record);
        int moves = at >= first && at <= last;
        if (!moves && at >= first + distance && at <= last + distance) {
            FreeAndNull(&record);
            continue;
        }
        if (moves) key->set(record, at + distance);
        vector->items[kept++] = record;
    }
    vector->count = kept;
}

// The split row (column) after rows (columns) were inserted or deleted: an
// insertion above it pushes it on; a deletion pulls it back by the deleted
// rows above it, always leaving at least one frozen row.
static int MoveSplit(int split, int frozen, int distance, int movedFirst, int vacatedFirst, int vacatedLast)
{
    if (distance > 0) return movedFirst < split ? split + distance : split;
    if (vacatedFirst >= split) return split;
    int last = vacatedLast < split - 1 ? vacatedLast : split - 1;
    int moved = split - (last - vacatedFirst + 1);
    return moved < frozen + 1 ? frozen + 1 : moved;
}

static void ShiftFrozenRows(const ShiftPlan* plan, GridBody* grid)
{
    if (grid->split.row == 0) return;
    int split = MoveSplit(grid->split.row, grid->frozen.row, plan->rows, plan->moved.firstRow,
                          plan->vacated.firstRow, plan->vacated.lastRow);
    if (split > LAST_ROW) split = LAST_ROW;
    grid->split.row = (uint16_t)split;
    grid->scrollOrigin.row = (uint16_t)split;
}

static void ShiftFrozenColumns(const ShiftPlan* plan, GridBody* grid)
{
    if (grid->split.column == 0) return;
    int split = MoveSplit(grid->split.column, grid->frozen.column, plan->columns, plan->moved.firstColumn,
                          plan->vacated.firstColumn, plan->vacated.lastColumn);
    if (split > LAST_COLUMN) split = LAST_COLUMN;
    grid->split.column = (uint8_t)split;
    grid->scrollOrigin.column = (uint8_t)split;
}

// A coordinate of a move-and-size anchor along the moving direction: it moves
// when it lies in R's span (and the object's other-direction span lies in R),
// or in V's span likewise; moving out of V it is pinned to V's edge. A pin
// past the sheet's last row or column stays on it, at its far edge.
static int MoveAnchorCoordinate(int* index, uint16_t* offset, int distance, int inMoved, int inVacated,
                                int vacatedFirst, int vacatedLast, int last, int unit)
{
    if (!inMoved && !inVacated) return 0;
    int moved = *index + distance;
    if (inVacated && distance < 0 && moved < vacatedFirst) {
        *index = vacatedFirst;
        *offset = 0;
    } else if (inVacated && distance > 0 && moved > vacatedLast) {
        *index = vacatedLast + 1;
        *offset = 0;
        if (*index > last) {
            *index = last;
            *offset = (uint16_t)unit;
        }
    } else {
        if (moved < 0) moved = 0;
        if (moved > last) moved = last;
        *index = moved;
    }
    return 1;
}

static int SpanInside(const ShiftArea* area, int first, int last, int rowsDirection)
{
    if (rowsDirection) return AreaHoldsColumn(area, first) && AreaHoldsColumn(area, last);
    return AreaHoldsRow(area, first) && AreaHoldsRow(area, last);
}

static int MoveSizeAnchor(const ShiftPlan* plan, ObjectAnchor* anchor, const DrawingObject* object)
{
    int changed = 0;
    if (plan->rows != 0) {
        int first = object->topLeft.column, last = object->bottomRight.column;
        int inMoved = AreaHoldsRow(&plan->moved, anchor->row) && SpanInside(&plan->moved, first, last, 1);
        int inVacated = AreaHoldsRow(&plan->vacated, anchor->row) && SpanInside(&plan->vacated, first, last, 1);
        int row = anchor->row;
        changed |= MoveAnchorCoordinate(&row, &anchor->yOffset, plan->rows, inMoved, inVacated, plan->vacated.firstRow,
                                        plan->vacated.lastRow, LAST_ROW, 256);
        anchor->row = (uint16_t)row;
    }
    if (plan->columns != 0) {
        int first = object->topLeft.row, last = object->bottomRight.row;
        int inMoved = AreaHoldsColumn(&plan->moved, anchor->column) && SpanInside(&plan->moved, first, last, 0);
        int inVacated =
            AreaHoldsColumn(&plan->vacated, anchor->column) && SpanInside(&plan->vacated, first, last, 0);
        int column = anchor->column;
        changed |= MoveAnchorCoordinate(&column, &anchor->xOffset, plan->columns, inMoved, inVacated,
                                        plan->vacated.firstColumn, plan->vacated.lastColumn, LAST_COLUMN, 1024);
        anchor->column = (uint16_t)column;
    }
    return changed;
}

// An object that moves but keeps its size follows its top-left cell.
static void ShiftFixedSizeObject(const ShiftPlan* plan, int index, DrawingObject* object)
{
    int tlInMoved = AreaHolds(&plan->moved, object->topLeft.row, object->topLeft.column);
    int tlInVacated = AreaHolds(&plan->vacated, object->topLeft.row, object->topLeft.column);
    int handled = tlInMoved || tlInVacated;
    if (plan->rows != 0 && plan->allColumns &&
        (AreaHoldsRow(&plan->moved, object->bottomRight.row) || AreaHoldsRow(&plan->vacated, object->bottomRight.row)))
        handled = 1;
    if (!handled) return;
    int moved = 0;
    if (tlInMoved || tlInVacated) {
        int row = object->topLeft.row, column = object->topLeft.column;
        if (plan->rows != 0)
            moved |= MoveAnchorCoordinate(&row, &object->topLeft.yOffset, plan->rows, tlInMoved, tlInVacated,
                                          plan->vacated.firstRow, plan->vacated.lastRow, LAST_ROW, 256);
        if (plan->columns != 0)
            moved |= MoveAnchorCoordinate(&column, &object->topLeft.xOffset, plan->columns, tlInMoved, tlInVacated,
                                          plan->vacated.firstColumn, plan->vacated.lastColumn, LAST_COLUMN, 1024);
        object->topLeft.row = (uint16_t)row;
        object->topLeft.column = (uint16_t)column;
    }
    object->bottomRight = object->topLeft;
    MoveAnchorByRows(plan->sheet, &object->bottomRight, object->rect.bottom - object->rect.top - 1);
    MoveAnchorByColumns(plan->sheet, &object->bottomRight, object->rect.right - object->rect.left - 1);
    if (moved) ComputeObjectRect(plan->sheet, index);
}

static void ShiftSheetObjects(const ShiftPlan* plan, GridBody* grid)
{
    for (int i = 0; i < grid->objectCount; i++) {
        DrawingObject* object = &grid->objects[i];
        if (object->placement == 0 || object->placement == 1) {
            // Each coordinate is judged on the object as it was before any moved.
            DrawingObject before = *object;
            int changed = MoveSizeAnchor(plan, &object->topLeft, &before);
            changed |= MoveSizeAnchor(plan, &object->bottomRight, &before);
            if (changed) ComputeObjectRect(plan->sheet, i);
        } else if (object->placement == 2) {
            ShiftFixedSizeObject(plan, i, object);
        } else if (object->placement == 3 && object->type == OT_COMMENT &&
                   AreaHolds(&plan->moved, object->commentRow, object->commentColumn)) {
            MoveCommentAnchor(plan->sheet, i, object->commentRow + plan->rows, object->commentColumn + plan->columns);
        }
    }
}

static void ShiftHyperlinks(const ShiftPlan* plan, GridBody* grid)
{
    int kept = 0;
    for (int i = 0; i < grid->hyperlinkCount; i++) {
        Hyperlink* link = &grid->hyperlinks[i];
        if (IsOverwritten(plan, link->row, link->column)) {
            FreeAndNull(&link->target);
            continue;
        }
        if (AreaHolds(&plan->moved, link->row, link->column)) {
            link->row = (uint16_t)(link->row + plan->rows);
            link->column = (uint8_t)(link->column + plan->columns);
        }
        grid->hyperlinks[kept++] = *link;
    }
    grid->hyperlinkCount = kept;
}

int ShiftRangeList(const SheetRange* range, int rows, int columns, int32_t* count, CellRange** ranges)
{
    int ok = 1;
    int examined = *count;  // parts appended by a split are not examined again
    for (int i = 0; i < examined; i++) {
        CellRange part;
        if (!IntersectRanges(&(*ranges)[i], &range->range, &part)) continue;
        if (!SplitRangeAround(count, ranges, i, &part)) {
            ok = 0;
            continue;
        }
        OffsetRange(&(*ranges)[i], rows, columns);
    }
    return ok;
}

void KeepRewrittenText(RewrittenTexts* kept, RewrittenText place, WCHAR* old)
{
    if (!kept) {
        FreeAndNull(&old);
        return;
    }
    if (kept->count == kept->capacity) {
        int capacity = kept->capacity ? kept->capacity * 2 : 16;
        RewrittenText* grown = kept->items;
        if (!ReallocOrComplain(&grown, (size_t)capacity * sizeof(RewrittenText))) {
            FreeAndNull(&old);
            return;
        }
        kept->items = grown;
        kept->capacity = capacity;
    }
    place.text = old;
    kept->items[kept->count++] = place;
}

RewrittenText RewrittenPlace(RewrittenTextPlace place, int sheet, int index, int item, int field)
{
    RewrittenText at = {};
    at.place = place;
    at.sheet = (int16_t)sheet;
    at.index = index;
    at.item = item;
    at.field = (uint8_t)field;
    return at;
}

// Passes one stored text through the rewriter. Texts that are references
// without a leading "=" (linked cells, input ranges, series) are rewritten as
// the formula they stand for. 0 after the box, text kept.
static int RewriteStoredText(WCHAR** text, RewrittenText place, StoredTextRewriter rewrite, void* context,
                             RewrittenTexts* kept)
{
    if (!*text || !**text) return 1;
    WCHAR first = (*text)[0];
    WCHAR* result;
    if (first == L'=' || first == L'+' || first == L'-') {
        result = rewrite(*text, &place, context);
        if (!result) return 0;
        if (result == *text) return 1;
    } else {
        size_t length = wcslen(*text);
        WCHAR* formula;
        if (!AllocOrComplain(&formula, (length + 2) * sizeof(WCHAR))) return 0;
        formula[0] = L'=';
        memcpy(formula + 1, *text, (length + 1) * sizeof(WCHAR));
        result = rewrite(formula, &place, context);
        int changed = result && result != formula;
        FreeAndNull(&formula);
        if (!changed) return result ? 1 : 0;
        memmove(result, result + 1, wcslen(result) * sizeof(WCHAR));
    }
    KeepRewrittenText(kept, place, *text);
    *text = result;
    return 1;
}

static int RewriteChartTexts(ChartRecord* chart, RewrittenText place, StoredTextRewriter rewrite, void* context,
                             RewrittenTexts* kept)
{
    int ok = 1;
    for (int i = 0; i < chart->seriesCount; i++) {
        ChartSeries* series = &chart->series[i];
        WCHAR** texts[] = {&series->nameFormula, &series->categories, &series->values};
        for (int field = 0; field < 3; field++) {
            RewrittenText at = RewrittenPlace((RewrittenTextPlace)place.place, place.sheet, place.index, i, field);
            ok &= RewriteStoredText(texts[field], at, rewrite, context, kept);
        }
    }
    return ok;
}

static int RewriteGridTexts(int s, GridBody* grid, StoredTextRewriter rewrite, void* context, RewrittenTexts* kept)
{
    int ok = 1;
    for (int i = 0; i < grid->validationCount; i++) {
        ValidationRule* rule = &grid->validations[i].rule;
        ok &= RewriteStoredText(&rule->formula1, RewrittenPlace(REWRITTEN_VALIDATION, s, i, 0, 1), rewrite, context,
                                kept);
        ok &= RewriteStoredText(&rule->formula2, RewrittenPlace(REWRITTEN_VALIDATION, s, i, 0, 2), rewrite, context,
                                kept);
    }
    for (int i = 0; i < grid->objectCount; i++) {
        DrawingObject* object = &grid->objects[i];
        WCHAR** texts[] = {&object->macro, &object->linkedCell, &object->inputRange};
        for (int field = 0; field < 3; field++)
            ok &= RewriteStoredText(texts[field], RewrittenPlace(REWRITTEN_OBJECT, s, i, 0, field), rewrite, context,
                                    kept);
        if (object->type == OT_CHART)
            ok &= RewriteChartTexts(&object->chart, RewrittenPlace(REWRITTEN_OBJECT_SERIES, s, i, 0, 0), rewrite,
                                    context, kept);
    }
    return ok;
}

int RewriteStoredTexts(StoredTextRewriter rewrite, void* context, RewrittenTexts* kept)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return 1;
    int ok = 1;
    for (int s = 0; s < book->sheetCount; s++) {
        Sheet* sheet = book->sheets[s];
        if (!sheet) continue;
        if (sheet->kind == SK_WORKSHEET || sheet->kind == SK_MACRO)
            ok &= RewriteGridTexts(s, &sheet->grid, rewrite, context, kept);
        else if (sheet->kind == SK_CHART)
            ok &= RewriteChartTexts(&sheet->chart, RewrittenPlace(REWRITTEN_CHART_SERIES, s, 0, 0, 0), rewrite,
                                    context, kept);
    }
    for (int i = 0; i < book->nameCount; i++) {
        DefinedName* name = &book->names[i];
        WCHAR* old = name->definition;
        ok &= RewriteStoredText(&name->definition, RewrittenPlace(REWRITTEN_NAME, 0, i, 0, 0), rewrite, context, kept);
        if (name->definition != old) RefreshNameUsers(name->name);
    }
    return ok;
}

// The shift of a stored text: rule formulas follow by their absolute parts only.
static WCHAR* ShiftStoredText(const WCHAR* formula, const RewrittenText* place, void* context)
{
    const ShiftPlan* plan = (const ShiftPlan*)context;
    CellRange moved = {(uint16_t)plan->moved.firstRow, (uint8_t)plan->moved.firstColumn,
                       (uint16_t)plan->moved.lastRow, (uint8_t)plan->moved.lastColumn};
    int validation = place->place == REWRITTEN_VALIDATION;
    int sheet = validation || place->place == REWRITTEN_OBJECT ? place->sheet : 0;
    return RewriteFormulaRefs(validation ? REWRITE_RULE_SHIFT : REWRITE_SHIFT, sheet, formula, &moved, plan->rows,
                              plan->columns, REWRITE_KEEP_SHEETS);
}

// 1 when a cell without precedents shows its own position (ROW() or COLUMN()).
static int ReadsOwnPosition(const Cell* cell, int rows)
{
    return ContainsTextNoCase(cell->inputText, rows != 0 ? L"ROW(" : L"COLUMN(");
}

// The formulas of one sheet's cells.
static int RewriteSheetFormulas(const ShiftPlan* plan, const SheetRange* range, int s, Sheet* sheet)
{
    int ok = 1;
    int active = s == CurrentWorkbook()->activeSheet;
    GridBody* grid = &sheet->grid;
    for (int i = 0; i < grid->cells.count; i++) {
        Cell* cell = (Cell*)grid->cells.items[i];
        if (!cell->inputText) continue;
        if (cell->precedentCount == 0) {
            // The moved cells now lie in the target.
            if (active && AreaHolds(&plan->target, cell->row, cell->column) && ReadsOwnPosition(cell, plan->rows))
                InvalidateDependents(s, cell, MARK_SELF);
            continue;
        }
        WCHAR* old = cell->inputText;
        WCHAR* result = RewriteFormulaRefs(REWRITE_SHIFT, s, old, &range->range, plan->rows, plan->columns,
                                           REWRITE_KEEP_SHEETS);
        if (!result) {
            ok = 0;
            continue;
        }
        if (result == old) continue;
        // Undo finds the cell where it stood before the shift.
        int row = cell->row, column = cell->column;
        if (s == plan->sheet && AreaHolds(&plan->target, row, column)) {
            row -= plan->rows;
            column -= plan->columns;
        }
        KeepRewrittenText(plan->kept, RewrittenPlace(REWRITTEN_CELL, s, row, column, 0), old);
        cell->inputText = result;
        ScanFormulaPrecedents(s, cell);
        InvalidateDependents(s, cell, MARK_SELF);
    }
    return ok;
}

int ShiftCells(const SheetRange* range, int rows, int columns)
{
    return ShiftCellsKeepingTexts(range, rows, columns, NULL);
}

int ShiftCellsKeepingTexts(const SheetRange* range, int rows, int columns, RewrittenTexts* kept)
{
    Workbook* book = CurrentWorkbook();
    if (!book || (rows == 0 && columns == 0)) return 1;
    ShiftPlan plan = MakeShiftPlan(range, rows, columns);
    plan.kept = kept;
    GridBody* grid = SheetGrid(plan.sheet);
    if (!grid) return 1;
    // Positions are 16- and 8-bit: a move past the sheet's edge would wrap them.
    if (plan.target.firstRow < 0 || plan.target.lastRow > LAST_ROW || plan.target.firstColumn < 0 ||
        plan.target.lastColumn > LAST_COLUMN)
        return 0;
    SheetRange moved = {(int16_t)plan.sheet, range->range};
    int ok = 1;

    ShiftSheetCells(&plan, grid);
    book->modified = 1;
    RefreshFormulaBar();

    for (int i = 0; i < grid->arrayFormulaCount; i++) {
        if (TopLeftMoves(&plan, &grid->arrayFormulas[i].range)) OffsetRange(&grid->arrayFormulas[i].range, rows, columns);
    }
    for (int i = 0; i < grid->mergedCount; i++) {
        if (TopLeftMoves(&plan, &grid->merged[i])) OffsetRange(&grid->merged[i], rows, columns);
    }
    if ((grid->filterFlags & 1) && TopLeftMoves(&plan, &grid->filterRange)) OffsetRange(&grid->filterRange, rows, columns);
    for (int i = 0; i < grid->validationCount; i++) {
        ValidationEntry* entry = &grid->validations[i];
        ok &= ShiftRangeList(&moved, rows, columns, &entry->rangeCount, &entry->ranges);
    }

    if (rows != 0 && plan.allColumns) {
        ShiftInfoRecords(&grid->rows, &RowKey, plan.moved.firstRow, plan.moved.lastRow, rows);
        ShiftFrozenRows(&plan, grid);
        LayoutMainWindow();
    } else if (rows != 0) {
        ScrollRangeStale.rows = 1;
    }
    if (columns != 0 && plan.allRows) {
        ShiftInfoRecords(&grid->columns, &ColumnKey, plan.moved.firstColumn, plan.moved.lastColumn, columns);
        ShiftFrozenColumns(&plan, grid);
        LayoutMainWindow();
    } else if (columns != 0) {
        ScrollRangeStale.columns = 1;
    }

    ShiftSheetObjects(&plan, grid);
    ShiftHyperlinks(&plan, grid);
    for (int i = 0; i < grid->conditionalFormatCount; i++) {
        ConditionalFormat* format = &grid->conditionalFormats[i];
        ok &= ShiftRangeList(&moved, rows, columns, &format->rangeCount, &format->ranges);
    }
    ShowValidationPrompt();
    if (!plan.allRows && !plan.allColumns) InvalidateGridArea();

    for (int s = 0; s < book->sheetCount; s++) {
        Sheet* sheet = book->sheets[s];
        if (sheet && (sheet->kind == SK_WORKSHEET || sheet->kind == SK_MACRO))
            ok &= RewriteSheetFormulas(&plan, &moved, s, sheet);
    }
    ok &= RewriteStoredTexts(ShiftStoredText, &plan, kept);
    return ok;
}

// The slot of a kept text's place, or NULL when the place is gone.
static WCHAR** RewrittenTextSlot(Workbook* book, const RewrittenText* at)
{
    if (at->place == REWRITTEN_NAME) return at->index < book->nameCount ? &book->names[at->index].definition : NULL;
    if (at->sheet < 0 || at->sheet >= book->sheetCount || !book->sheets[at->sheet]) return NULL;
    Sheet* sheet = book->sheets[at->sheet];
    ChartRecord* chart = NULL;
    if (at->place == REWRITTEN_CHART_SERIES) {
        if (sheet->kind != SK_CHART) return NULL;
        chart = &sheet->chart;
    } else if (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO) {
        return NULL;
    }
    GridBody* grid = &sheet->grid;
    switch (at->place) {
    case REWRITTEN_CELL: {
        int index;
        if (!FindCell(&grid->cells, at->index, at->item, &index)) return NULL;
        return &((Cell*)grid->cells.items[index])->inputText;
    }
    case REWRITTEN_VALIDATION:
        if (at->index >= grid->validationCount) return NULL;
        return at->field == 1 ? &grid->validations[at->index].rule.formula1 : &grid->validations[at->index].rule.formula2;
    case REWRITTEN_OBJECT: {
        if (at->index >= grid->objectCount) return NULL;
        DrawingObject* object = &grid->objects[at->index];
        return at->field == 0 ? &object->macro : at->field == 1 ? &object->linkedCell : &object->inputRange;
    }
    case REWRITTEN_OBJECT_SERIES:
        if (at->index >= grid->objectCount || grid->objects[at->index].type != OT_CHART) return NULL;
        chart = &grid->objects[at->index].chart;
        break;
    default:
        break;
    }
    if (!chart || at->item >= chart->seriesCount) return NULL;
    ChartSeries* series = &chart->series[at->item];
    return at->field == 0 ? &series->nameFormula : at->field == 1 ? &series->categories : &series->values;
}

void PutBackRewrittenTexts(RewrittenTexts* kept)
{
    Workbook* book = CurrentWorkbook();
    for (int i = 0; book && i < kept->count; i++) {
        RewrittenText* at = &kept->items[i];
        WCHAR** slot = RewrittenTextSlot(book, at);
        if (!slot) continue;
        FreeAndNull(slot);
        *slot = at->text;
        at->text = NULL;
        if (at->place == REWRITTEN_CELL) {
            int index;
            GridBody* grid = &book->sheets[at->sheet]->grid;
            FindCell(&grid->cells, at->index, at->item, &index);
            Cell* cell = (Cell*)grid->cells.items[index];
            ScanFormulaPrecedents(at->sheet, cell);
            InvalidateDependents(at->sheet, cell, MARK_SELF);
        } else if (at->place == REWRITTEN_NAME) {
            RefreshNameUsers(book->names[at->index].name);
        }
    }
    FreeRewrittenTexts(kept);
}

void FreeRewrittenTexts(RewrittenTexts* kept)
{
    for (int i = 0; i < kept->count; i++) FreeAndNull(&kept->items[i].text);
    FreeAndNull(&kept->items);
    kept->count = 0;
    kept->capacity = 0;
}
