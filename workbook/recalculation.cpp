// Demand-driven recalculation: precedent lists, dirty marking, evaluation of
// dirty cells after their dirty precedents, circularity detection and the
// refresh of volatile cells. Every walk over cells uses explicit stacks grown
// one entry at a time, so the depth of a chain never reaches the C stack.
#include "workbook.h"
#include "values.h"
#include "cells.h"
#include "workbooks.h"
#include "memory.h"
#include "formulas.h"
#include "recalculation.h"
#include "screen_invalidation.h"
#include "services.h"

#include <string.h>
#include <wchar.h>

static void RepaintConditionalRanges();

// One explicit stack of fixed-size entries, grown one entry at a time.
struct EntryStack {
    void* items;
    int32_t count;
    int32_t capacity;
    size_t size;    // bytes per entry
};

// Pushes a copy of entry; 1, or 0 after the out-of-memory box.
static int PushEntry(EntryStack* stack, const void* entry)
{
    if (stack->count == stack->capacity) {
        void* grown = stack->items;
        if (!ReallocOrComplain(&grown, (size_t)(stack->capacity + 1) * stack->size)) return 0;
        stack->items = grown;
        stack->capacity++;
    }
    memcpy((char*)stack->items + (size_t)stack->count * stack->size, entry, stack->size);
    stack->count++;
    return 1;
}

static void* TopEntry(EntryStack* stack)
{
    return (char*)stack->items + (size_t)(stack->count - 1) * stack->size;
}

static void FreeEntryStack(EntryStack* stack)
{
    FreeAndNull(&stack->items);
    stack->count = stack->capacity = 0;
}

static Sheet* SheetAt(int index)
{
    Workbook* book = CurrentWorkbook();
    if (!book || index < 0 || index >= book->sheetCount) return NULL;
    return book->sheets[index];
}

// Appends the range to the cell's precedents unless an equal one is there;
// 0 after the out-of-memory box.
static int AddPrecedentRange(Cell* cell, const SheetRange* range)
{
    for (int i = 0; i < cell->precedentCount; i++) {
        const SheetRange* p = &cell->precedents[i];
        if (p->sheet == range->sheet && memcmp(&p->range, &range->range, sizeof(CellRange)) == 0) return 1;
    }
    if (cell->precedentCount == cell->precedentCapacity) {
        SheetRange* grown = cell->precedents;
        if (!ReallocOrComplain(&grown, (size_t)(cell->precedentCapacity + 2) * sizeof(SheetRange))) return 0;
        cell->precedents = grown;
        cell->precedentCapacity += 2;
    }
    cell->precedents[cell->precedentCount++] = *range;
    return 1;
}

// 1 when the cell's format is the text format, under which input is never computed.
static int CellFormatIsText(int sheetIndex, const Cell* cell)
{
    Workbook* book = CurrentWorkbook();
    uint16_t xf = GetCellXfIndex(sheetIndex, cell->row, cell->column);
    return book && xf < book->xfCount && book->xfs[xf].numberFormat == 49;
}

// 1 when the cell lies in one of its sheet's array-formula ranges.
static int CellInArrayFormula(const Sheet* sheet, const Cell* cell)
{
    for (int i = 0; i < sheet->grid.arrayFormulaCount; i++) {
        if (RangeHoldsCell(&sheet->grid.arrayFormulas[i].range, cell->row, cell->column)) return 1;
    }
    return 0;
}

// A cell being evaluated: where its walk over its precedents stands.
struct EvaluationFrame {
    int32_t sheet;
    Cell* cell;
    int32_t precedent;      // index of the precedent being walked
    int32_t position;       // index in the precedent sheet's cell vector; -1 = walk not started
};

// Computes the cell's value from its input text once its precedents are done.
// A cell that reads itself sees its old value with any text already freed, so
// numbers keep adding up and a text reads as #N/A.
static void ComputeCellValue(int sheetIndex, Cell* cell)
{
    FreeCellValue(&cell->value);
    const WCHAR* text = cell->inputText;
    double number = 0;
    int logical = 0, error = 0;
    int kind = text ? ClassifyInput(sheetIndex, text, &number, &logical, &error, NULL, NULL, NULL) : INPUT_EMPTY;
    if (kind != INPUT_EMPTY && CellFormatIsText(sheetIndex, cell)) kind = INPUT_TEXT;
    switch (kind) {
    case INPUT_EMPTY:
        cell->value.type = VAL_EMPTY;
        break;
    case INPUT_FORMULA: {
        Sheet* sheet = SheetAt(sheetIndex);
        EvalContext context = {sheetIndex, cell->row, cell->column, CellInArrayFormula(sheet, cell)};
        CellValue result;
        result.type = VAL_EMPTY;
        EvaluateFormula(text, 0, (int)wcslen(text), &result, &context);
        if (result.type == VAL_EMPTY) {
            result.type = VAL_NUMBER;
            result.number = 0;
        }
        cell->value = result;
        break;
    }
    case INPUT_NUMBER:
        cell->value.type = VAL_NUMBER;
        cell->value.number = number;
        break;
    case INPUT_LOGICAL:
        SetLogicalValue(&cell->value, logical);
        break;
    case INPUT_ERROR:
        InitErrorValue(&cell->value, (ErrorCode)error);
        break;
    default: {
        const WCHAR* shown = text[0] == L'\'' ? text + 1 : text;
        cell->value.type = VAL_TEXT;
        if (!DupString(&cell->value.text, shown)) {
            InitErrorValue(&cell->value, ERR_NA);
        }
        break;
    }
    }
}

// Resets the cells left on the stack when it could not grow, so that they do
// not read as circular for ever; their values are computed again next time.
static void AbandonEvaluation(EntryStack* frames)
{
    for (int i = 0; i < frames->count; i++) ((EvaluationFrame*)frames->items)[i].cell->state = CS_DIRTY;
}

void EvaluateCell(int sheetIndex, Cell* start)
{
    EntryStack frames = {NULL, 0, 0, sizeof(EvaluationFrame)};
    EntryStack scanned = {NULL, 0, 0, sizeof(SheetRange)};
    EvaluationFrame first = {sheetIndex, start, 0, -1};
    if (!PushEntry(&frames, &first)) {
        start->state = CS_DIRTY;
        return;
    }
    start->state = CS_EVALUATING;
    while (frames.count > 0) {
        EvaluationFrame* top = (EvaluationFrame*)TopEntry(&frames);
        Cell* cell = top->cell;
        Cell* next = NULL;
        int nextSheet = 0;
        while (top->precedent < cell->precedentCount && !next) {
            SheetRange area = cell->precedents[top->precedent];
            if (area.sheet < 0) area.sheet = (int16_t)top->sheet;
            Sheet* sheet = SheetAt(area.sheet);
            int skip = !sheet || sheet->kind != SK_WORKSHEET;
            if (!skip && top->position < 0) {
                for (int i = 0; i < scanned.count; i++) {
                    const SheetRange* done = &((SheetRange*)scanned.items)[i];
                    if (done->sheet == area.sheet && RangeInsideRange(&area.range, &done->range)) {
                        skip = 1;
                        break;
                    }
                }
                if (!skip) FindCell(&sheet->grid.cells, area.range.firstRow, area.range.firstColumn, &top->position);
            }
            if (!skip) {
                const SortedVector* cells = &sheet->grid.cells;
                while (top->position < cells->count) {
                    Cell* candidate = (Cell*)cells->items[top->position];
                    if (candidate->row > area.range.lastRow) break;
                    top->position++;
                    if (candidate->column >= area.range.firstColumn && candidate->column <= area.range.lastColumn &&
                        candidate->state == CS_DIRTY) {
                        next = candidate;
                        nextSheet = area.sheet;
                        break;
                    }
                }
                if (next) break;
                PushEntry(&scanned, &area);  // a failure only costs a second walk
            }
            top->precedent++;
            top->position = -1;
        }
        if (next) {
            EvaluationFrame frame = {nextSheet, next, 0, -1};
            if (!PushEntry(&frames, &frame)) {
                AbandonEvaluation(&frames);
                break;
            }
            next->state = CS_EVALUATING;
            continue;
        }
        ComputeCellValue(top->sheet, cell);
        cell->state = CS_VALUE_VALID;
        frames.count--;
    }
    FreeEntryStack(&frames);
    FreeEntryStack(&scanned);
}

// The cell that a dependents walk has reached, with where its scan stands.
struct DependentFrame {
    int32_t sheet;
    uint16_t row;
    uint8_t column;
    int32_t scanSheet;      // sheet and cell index the scan for its dependents has reached
    int32_t scanIndex;
};

// 1 when cell (on sheet scanSheet) depends on the cell at sheet/row/column.
static int DependsOnCell(const Cell* cell, int scanSheet, int sheet, int row, int column)
{
    if (cell->volatility == VK_VOLATILE) return 1;
    for (int i = 0; i < cell->precedentCount; i++) {
        const SheetRange* p = &cell->precedents[i];
        int onSheet = p->sheet < 0 ? scanSheet : p->sheet;
        if (onSheet == sheet && RangeHoldsCell(&p->range, row, column)) return 1;
    }
    return 0;
}

// Invalidates on screen the cell and the empty neighbours its text may spill into.
static void InvalidateSpill(int sheetIndex, const Cell* cell)
{
    Workbook* book = CurrentWorkbook();
    if (!book || sheetIndex != book->activeSheet) return;
    Sheet* sheet = book->sheets[sheetIndex];
    const SortedVector* cells = &sheet->grid.cells;
    int last = sheet->grid.lastVisible.column;
    if (last < cell->column) last = cell->column;
    int index;
    FindCell(cells, cell->row, cell->column, &index);
    for (int i = index + 1; i < cells->count; i++) {
        const Cell* other = (const Cell*)cells->items[i];
        if (other->row != cell->row) break;
        if (other->inputText && other->inputText[0]) {
            if (other->column - 1 < last) last = other->column - 1;
            break;
        }
    }
    if (last < cell->column) last = cell->column;
    CellRange range = {cell->row, cell->column, cell->row, (uint8_t)last};
    InvalidateRange(&range, RANGE_EXACT);
}

// Redraws the list boxes and drop-downs of the active worksheet whose items
// lie in the range on the given sheet.
static void RedrawListControlsOver(int sheetIndex, const CellRange* range)
{
    Workbook* book = CurrentWorkbook();
    Sheet* active = ActiveSheet();
    if (!book || !active || active->kind != SK_WORKSHEET) return;
    for (int i = 0; i < active->grid.objectCount; i++) {
        const DrawingObject* object = &active->grid.objects[i];
        if ((object->type != OT_LIST_BOX && object->type != OT_DROP_DOWN) || !object->inputRange) continue;
        SheetRange items;
        if (!ResolveRangeText(object->inputRange, &items, REF_A1, book->activeSheet)) continue;
        if (items.sheet == sheetIndex && RangesOverlap(&items.range, range)) RedrawObject(i);
    }
}

int InvalidateDependents(int sheetIndex, Cell* start, MarkSelfFlag self)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return 1;
    EntryStack stack = {NULL, 0, 0, sizeof(DependentFrame)};
    if (self == MARK_SELF) start->state = CS_DIRTY;
    const Cell* unmarkedStart = self == MARK_SELF ? NULL : start;
    InvalidateSpill(sheetIndex, start);
    DependentFrame first = {sheetIndex, start->row, start->column, 0, 0};
    if (!PushEntry(&stack, &first)) return 0;
    int ok = 1;
    while (stack.count > 0) {
        DependentFrame* top = (DependentFrame*)TopEntry(&stack);
        Cell* found = NULL;
        int foundSheet = 0;
        for (; top->scanSheet < book->sheetCount && !found; top->scanSheet++, top->scanIndex = 0) {
            Sheet* sheet = book->sheets[top->scanSheet];
            if (!sheet || sheet->kind != SK_WORKSHEET) continue;
            const SortedVector* cells = &sheet->grid.cells;
            while (top->scanIndex < cells->count) {
                Cell* cell = (Cell*)cells->items[top->scanIndex++];
                // An unmarked starting cell counts as visited, so a formula
                // that reads itself keeps the value it was just given.
                if (cell->state != CS_DIRTY && cell != unmarkedStart &&
                    DependsOnCell(cell, top->scanSheet, top->sheet, top->row, top->column)) {
                    found = cell;
                    foundSheet = top->scanSheet;
                    break;
                }
            }
            if (found) break;
        }
        if (!found) {
            CellRange here = {top->row, top->column, top->row, top->column};
            RedrawListControlsOver(top->sheet, &here);
            stack.count--;
            continue;
        }
        found->state = CS_DIRTY;
        InvalidateSpill(foundSheet, found);
        DependentFrame frame = {foundSheet, found->row, found->column, 0, 0};
        if (!PushEntry(&stack, &frame)) {
            ok = 0;
            break;
        }
    }
    FreeEntryStack(&stack);
    RepaintConditionalRanges();
    return ok;
}

// The range-seeded form of the walk above, without screen invalidation of cells.
struct RangeFrame {
    SheetRange range;
    int32_t scanSheet;
    int32_t scanIndex;
};

static int DependsOnRange(const Cell* cell, int scanSheet, const SheetRange* range)
{
    if (cell->volatility == VK_VOLATILE) return 1;
    for (int i = 0; i < cell->precedentCount; i++) {
        const SheetRange* p = &cell->precedents[i];
        int onSheet = p->sheet < 0 ? scanSheet : p->sheet;
        if (onSheet == range->sheet && RangesOverlap(&p->range, &range->range)) return 1;
    }
    return 0;
}

int InvalidateRangeDependents(const SheetRange* seed)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return 1;
    EntryStack stack = {NULL, 0, 0, sizeof(RangeFrame)};
    RangeFrame first = {*seed, 0, 0};
    if (!PushEntry(&stack, &first)) return 0;
    int ok = 1;
    while (stack.count > 0) {
        RangeFrame* top = (RangeFrame*)TopEntry(&stack);
        Cell* found = NULL;
        int foundSheet = 0;
        for (; top->scanSheet < book->sheetCount; top->scanSheet++, top->scanIndex = 0) {
            Sheet* sheet = book->sheets[top->scanSheet];
            if (!sheet || sheet->kind != SK_WORKSHEET) continue;
            const SortedVector* cells = &sheet->grid.cells;
            while (top->scanIndex < cells->count) {
                Cell* cell = (Cell*)cells->items[top->scanIndex++];
                if (cell->state != CS_DIRTY && DependsOnRange(cell, top->scanSheet, &top->range)) {
                    found = cell;
                    foundSheet = top->scanSheet;
                    break;
                }
            }
            if (found) break;
        }
        if (!found) {
            RedrawListControlsOver(top->range.sheet, &top->range.range);
            stack.count--;
            continue;
        }
        found->state = CS_DIRTY;
        RangeFrame frame = {{(int16_t)foundSheet, {found->row, found->column, found->row, found->column}}, 0, 0};
        if (!PushEntry(&stack, &frame)) {
            ok = 0;
            break;
        }
    }
    FreeEntryStack(&stack);
    RepaintConditionalRanges();
    return ok;
}

// Invalidates on screen the ranges of the active sheet's conditional formats
// that need recalculation.
static void RepaintConditionalRanges()
{
    Sheet* sheet = ActiveSheet();
    if (!sheet || (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO)) return;
    for (int i = 0; i < sheet->grid.conditionalFormatCount; i++) {
        const ConditionalFormat* format = &sheet->grid.conditionalFormats[i];
        if (!format->needsRecalc) continue;
        for (int r = 0; r < format->rangeCount; r++) InvalidateRange(&format->ranges[r], RANGE_EXACT);
    }
}

// Marks the volatile cells of the given kinds on the sheets chosen.
static void RefreshVolatileKinds(int firstSheet, int lastSheet, int kindA, int kindB)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return;
    for (int s = firstSheet; s <= lastSheet && s < book->sheetCount; s++) {
        Sheet* sheet = book->sheets[s];
        if (!sheet || sheet->kind != SK_WORKSHEET) continue;
        for (int i = 0; i < sheet->grid.cells.count; i++) {
            Cell* cell = (Cell*)sheet->grid.cells.items[i];
            if (cell->state != CS_DIRTY && (cell->volatility == kindA || cell->volatility == kindB))
                InvalidateDependents(s, cell, MARK_SELF);
        }
    }
}

void RefreshVolatileCells()
{
    Workbook* book = CurrentWorkbook();
    if (book) RefreshVolatileKinds(0, book->sheetCount - 1, VK_VOLATILE, VK_CELL);
}

void RefreshScrolledVolatileCells()
{
    Workbook* book = CurrentWorkbook();
    if (book) RefreshVolatileKinds(book->activeSheet, book->activeSheet, VK_VOLATILE, VK_INFO);
}

void InvalidateAllFormulas()
{
    Workbook* book = CurrentWorkbook();
    if (!book) return;
    for (int s = 0; s < book->sheetCount; s++) {
        Sheet* sheet = book->sheets[s];
        if (!sheet || sheet->kind != SK_WORKSHEET) continue;
        for (int i = 0; i < sheet->grid.cells.count; i++) {
            Cell* cell = (Cell*)sheet->grid.cells.items[i];
            // Every cell with text: a formula may have lost the precedent that would mark it.
            if (cell->inputText) cell->state = CS_DIRTY;
        }
    }
    InvalidateGridArea();
}

void InvalidateDisplayTexts(const CellRange* range)
{
    Sheet* sheet = ActiveSheet();
    if (!sheet || sheet->kind == SK_CHART) return;
    int index;
    const SortedVector* cells = &sheet->grid.cells;
    FindCell(cells, range->firstRow, range->firstColumn, &index);
    for (int i = index; i < cells->count; i++) {
        Cell* cell = (Cell*)cells->items[i];
        if (cell->row > range->lastRow) break;
        if (cell->column >= range->firstColumn && cell->column <= range->lastColumn && cell->state == CS_DISPLAY_VALID)
            cell->state = CS_VALUE_VALID;
    }
}

// Words whose call makes a formula volatile, with the kind each gives.
static const struct {
    const WCHAR* keyword;
    uint8_t kind;
} VolatileWords[] = {
    // keyword             kind
    {L"INDEX(", VK_VOLATILE},
    {L"INDIRECT(", VK_VOLATILE},
    {L"OFFSET(", VK_VOLATILE},
    {L"RAND(", VK_VOLATILE},
    {L"RANDBETWEEN(", VK_VOLATILE},
    {L"SUBTOTAL(", VK_VOLATILE},
    {L"TODAY(", VK_VOLATILE},
    {L"NOW(", VK_VOLATILE},
    {L"INFO(", VK_INFO},
    {L"CELL(", VK_CELL},
};

static int IsDecimalSeparator(WCHAR c)
{
    return LocaleSettings.decimalSeparator[0] && c == LocaleSettings.decimalSeparator[0];
}

// The first reference of a name's definition, when it begins with one.
static int NameStartsWithReference(const WCHAR* definition, SheetRange* out)
{
    if (!definition) return 0;
    int start = definition[0] == L'=' ? 1 : 0;
    int end = (int)wcslen(definition);
    uint32_t flags;
    return ParseReference(definition, start, end, out, &flags, REF_A1) > start;
}

// A precedent list that could not grow misses precedents: the cell then counts
// as depending on every cell, so that any change computes it again. Returns 0.
static int MarkPrecedentsIncomplete(Cell* cell)
{
    cell->volatility = VK_VOLATILE;
    return 0;
}

int ScanFormulaPrecedents(int sheetIndex, Cell* cell)
{
    cell->precedentCount = 0;
    cell->volatility = VK_NONE;
    const WCHAR* text = cell->inputText;
    if (!text || CellFormatIsText(sheetIndex, cell)) return 1;
    if (ClassifyInput(sheetIndex, text, NULL, NULL, NULL, NULL, NULL, NULL) != INPUT_FORMULA) return 1;
    Workbook* book = CurrentWorkbook();
    int end = (int)wcslen(text);
    int bareSheetReference = 0;
    int i = 1;
    while (i < end && text[i] == L' ') i++;
    while (i < end) {
        WCHAR c = text[i];
        if (c == L'"') {
            i++;
            while (i < end && text[i] != L'"') i++;
            i++;
            continue;
        }
        if ((c >= L'0' && c <= L'9') || IsDecimalSeparator(c)) {
            // A separator with no digit after it is no number and is stepped over alone.
            int after = SkipNumberLiteral(text, i, end);
            i = after > i ? after : i + 1;
            continue;
        }
        if (!IsNameChar(c) && c != L'!' && c != L'\'' && c != L'$') {
            i++;
            continue;
        }
        int16_t nameIndex;
        int after = IsNameChar(c) ? ParseDefinedNameRef(sheetIndex, text, i, end, &nameIndex) : -1;
        if (after > i) {
            SheetRange first;
            if (NameStartsWithReference(book->names[nameIndex].definition, &first)) {
                if (first.sheet < 0) first.sheet = (int16_t)sheetIndex;
                if (!AddPrecedentRange(cell, &first)) return MarkPrecedentsIncomplete(cell);
            } else {
                cell->volatility = VK_VOLATILE;
            }
            i = after;
            continue;
        }
        SheetRange area;
        uint32_t flags;
        after = ParseReference(text, i, end, &area, &flags, REF_A1);
        if (after > i) {
            // "!A1" is read on whichever sheet is active, so no precedent on
            // the formula's own sheet can keep it current: it is volatile.
            if (text[i] == L'!') {
                bareSheetReference = 1;
                area.sheet = -1;
            } else if (area.sheet < 0) {
                area.sheet = (int16_t)sheetIndex;
            }
            if (!AddPrecedentRange(cell, &area)) return MarkPrecedentsIncomplete(cell);
            i = after;
            continue;
        }
        if (!IsNameChar(c)) {
            i++;
            continue;
        }
        int wordEnd = i;
        while (wordEnd < end && IsNameChar(text[wordEnd])) wordEnd++;
        int addin = FindAddInFunction(text, i, end, LOOKUP_CALL);
        if (addin >= 0) NoteAddInFunctionUse(addin);
        for (const auto& word : VolatileWords) {
            if (MatchKeywordAt(text, i, end, word.keyword)) {
                cell->volatility = word.kind;
                break;
            }
        }
        i = wordEnd;
    }
    if (bareSheetReference) cell->volatility = VK_VOLATILE;
    return 1;
}
