// Demand-driven recalculation: precedent lists, dirty marking through the
// dependents index, evaluation of dirty cells after their dirty precedents,
// circularity detection and the refresh of volatile cells. Every walk over
// cells uses explicit stacks that double as they grow, so the depth of a chain
// never reaches the C stack and a push costs constant time.
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/recalculation.h"
#include "workbook/screen_invalidation.h"
#include "workbook/services.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

static void RepaintConditionalRanges();

// One explicit stack of fixed-size entries.
struct EntryStack {
    void* items;
    int32_t count;
    int32_t capacity;
    size_t size;    // bytes per entry
    int32_t spare;  // the SpareStackKind whose kept block it borrows and gives back; -1 = none
};

// Blocks this large come straight from the system, which maps them afresh, a
// page fault per page, each time one is made: the workbook keeps one of each
// kind between walks, so that a long chain costs no more the second time.
enum { SPARE_STACK_BYTES = 256 * 1024 };

// An empty stack, on the block kept for its kind when there is one.
static EntryStack StartEntryStack(size_t size, int spare)
{
    EntryStack stack = {NULL, 0, 0, size, spare};
    Workbook* book = CurrentWorkbook();
    if (book && spare >= 0 && book->spareStacks[spare].items) {
        stack.items = book->spareStacks[spare].items;
        stack.capacity = (int32_t)(book->spareStacks[spare].bytes / size);
        book->spareStacks[spare].items = NULL;
        book->spareStacks[spare].bytes = 0;
    }
    return stack;
}

// Pushes a copy of entry, doubling the stack when it is full; 1, or 0 after
// the out-of-memory box with the stack unchanged.
static int PushEntry(EntryStack* stack, const void* entry)
{
    if (stack->count == stack->capacity) {
        void* grown = stack->items;
        int capacity = stack->capacity ? stack->capacity * 2 : 16;
        if (!ReallocOrComplain(&grown, (size_t)capacity * stack->size)) return 0;
        stack->items = grown;
        stack->capacity = capacity;
    }
    // Entries are whole 32-bit words; copied in line, a push costs a few stores.
    uint32_t* to = (uint32_t*)((char*)stack->items + (size_t)stack->count * stack->size);
    const uint32_t* from = (const uint32_t*)entry;
    for (size_t i = 0; i < stack->size / sizeof(uint32_t); i++) to[i] = from[i];
    stack->count++;
    return 1;
}

static void* TopEntry(EntryStack* stack)
{
    return (char*)stack->items + (size_t)(stack->count - 1) * stack->size;
}

// Frees the stack, or gives a large block to the workbook to keep (a larger one than it holds).
static void FreeEntryStack(EntryStack* stack)
{
    Workbook* book = CurrentWorkbook();
    size_t bytes = (size_t)stack->capacity * stack->size;
    if (book && stack->spare >= 0 && stack->items && bytes >= SPARE_STACK_BYTES &&
        bytes > book->spareStacks[stack->spare].bytes) {
        FreeAndNull(&book->spareStacks[stack->spare].items);
        book->spareStacks[stack->spare].items = stack->items;
        book->spareStacks[stack->spare].bytes = bytes;
        stack->items = NULL;
    }
    FreeAndNull(&stack->items);
    stack->count = stack->capacity = 0;
}

void FreeSpareStacks(Workbook* book)
{
    for (SpareStack& spare : book->spareStacks) {
        FreeAndNull(&spare.items);
        spare.bytes = 0;
    }
}

static Sheet* SheetAt(const Workbook* book, int index)
{
    if (!book || index < 0 || index >= book->sheetCount) return NULL;
    return book->sheets[index];
}

// Appends the range to the cell's precedents unless an equal one is there;
// 0 after the out-of-memory box.
static int AddPrecedentRange(Cell* cell, const SheetRange* range)
{
    for (int i = 0; i < cell->precedentCount; i++) {
        const SheetRange* p = &cell->precedents[i];
        if (p->sheet == range->sheet && EqualRanges(&p->range, &range->range)) return 1;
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
static int CellFormatIsText(const Workbook* book, const Cell* cell)
{
    return book && cell->format < book->xfCount && book->xfs[cell->format].numberFormat == 49;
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
    int32_t precedent;          // index of the precedent being walked
    int32_t walking;            // 1 while the cursor walks that precedent's cells
    CellRangeCursor cursor;
};
static_assert(sizeof(EvaluationFrame) % sizeof(uint32_t) == 0, "stack entries are whole words");

// A formula's result becomes the cell's value; an empty result is the number 0.
static void StoreFormulaResult(Cell* cell, CellValue* result)
{
    if (result->type == VAL_EMPTY) {
        result->type = VAL_NUMBER;
        result->number = 0;
    }
    cell->value = *result;
}

// Computes the cell's value from its input text once its precedents are done.
// A cell that reads itself sees its old value with any text already freed, so
// numbers keep adding up and a text reads as #N/A. A program kept beside the
// text stands for a text already classified as a formula.
static void ComputeCellValue(int sheetIndex, Cell* cell)
{
    FreeCellValue(&cell->value);
    const WCHAR* text = cell->inputText;
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = SheetAt(book, sheetIndex);
    int inArray = sheet && CellInArrayFormula(sheet, cell);
    CellValue result;
    if (cell->programState == PROGRAM_KEPT && !CellFormatIsText(book, cell) &&
        RunFormulaProgram(sheetIndex, cell, inArray, &result)) {
        StoreFormulaResult(cell, &result);
        return;
    }
    InputClassification typed = {};
    int kind = text ? ClassifyInput(sheetIndex, text, &typed) : INPUT_EMPTY;
    if (kind != INPUT_EMPTY && CellFormatIsText(book, cell)) kind = INPUT_TEXT;
    switch (kind) {
    case INPUT_EMPTY:
        cell->value.type = VAL_EMPTY;
        break;
    case INPUT_FORMULA: {
        if (cell->programState == PROGRAM_UNTRIED || cell->programState == PROGRAM_TREE_NEXT)
            CompileFormulaProgram(sheetIndex, cell);
        if (cell->programState == PROGRAM_KEPT && RunFormulaProgram(sheetIndex, cell, inArray, &result)) {
            StoreFormulaResult(cell, &result);
            break;
        }
        if (cell->programState == PROGRAM_TREE_LATER) cell->programState = PROGRAM_TREE_NEXT;
        EvalContext context = {sheetIndex, cell->row, cell->column, inArray};
        result.type = VAL_EMPTY;
        // A macro that the formula starts may give this very cell a new text:
        // the formula is read from a copy, and a cell rewritten meanwhile
        // keeps the value its new text gave.
        int length = (int)wcslen(text);
        WCHAR local[256];
        WCHAR* held = NULL;
        WCHAR* copy = local;
        if (length >= (int)(sizeof local / sizeof local[0])) {
            if (!DupString(&held, text)) {
                InitErrorValue(&cell->value, ERR_NA);
                break;
            }
            copy = held;
        } else {
            memcpy(local, text, (size_t)(length + 1) * sizeof(WCHAR));
        }
        EvaluateFormula(copy, 0, length, &result, &context);
        FreeAndNull(&held);
        if (cell->inputText != text) {
            FreeCellValue(&result);
            break;
        }
        StoreFormulaResult(cell, &result);
        break;
    }
    case INPUT_NUMBER:
        cell->value.type = VAL_NUMBER;
        cell->value.number = typed.number;
        break;
    case INPUT_LOGICAL:
        SetLogicalValue(&cell->value, typed.logical);
        break;
    case INPUT_ERROR:
        InitErrorValue(&cell->value, (ErrorCode)typed.error);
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
    NoteCellChange();
}

// Changes noted by NoteCellChange in any workbook since the program started.
static uint32_t CellChanges;

void NoteCellChange()
{
    CellChanges++;
}

uint32_t CellChangeCount()
{
    return CellChanges;
}

// The ranges of more than one cell that evaluations have walked to the end
// since the last cell change, in an open-addressing table, so that a range
// that many formulas read (a lookup table, a column a thousand SUMIFs read) is
// walked once and looking one up costs the same however many there are. Every
// cell such a range held was computed then, and nothing has made one dirty
// since.
struct CleanRanges {
    SheetRange* slots;      // sheet -1 = free
    int32_t capacity;       // a power of two; 0 until the first range
    int32_t count;
    uint32_t stamp;         // CellChangeCount when the table was last emptied
};

static uint32_t HashSheetRange(const SheetRange* area)
{
    uint32_t h = (uint32_t)area->sheet * 0x9E3779B1u;
    h = (h ^ ((uint32_t)area->range.firstRow << 8 | area->range.firstColumn)) * 0x85EBCA77u;
    h = (h ^ ((uint32_t)area->range.lastRow << 8 | area->range.lastColumn)) * 0xC2B2AE3Du;
    return h ^ (h >> 15);
}

static int SameSheetRange(const SheetRange* a, const SheetRange* b)
{
    return a->sheet == b->sheet && EqualRanges(&a->range, &b->range);
}

// The table is a cache: it takes its memory from the C heap, not from the
// model's allocator, so that running short only costs walks again (no box)
// and the model's block counts stay those of the model.

// The workbook's table, emptied when a cell has changed since it was filled;
// NULL when there is no memory for it (every range is then walked).
static CleanRanges* CurrentCleanRanges(Workbook* book)
{
    if (!book->cleanRanges) book->cleanRanges = (CleanRanges*)calloc(1, sizeof(CleanRanges));
    if (!book->cleanRanges) return NULL;
    CleanRanges* clean = book->cleanRanges;
    if (clean->stamp != CellChanges) {
        for (int i = 0; i < clean->capacity; i++) clean->slots[i].sheet = -1;
        clean->count = 0;
        clean->stamp = CellChanges;
    }
    return clean;
}

static int IsRangeClean(const CleanRanges* clean, const SheetRange* area)
{
    if (!clean || !clean->capacity || clean->stamp != CellChanges) return 0;
    uint32_t mask = (uint32_t)clean->capacity - 1;
    for (uint32_t at = HashSheetRange(area) & mask;; at = (at + 1) & mask) {
        const SheetRange* slot = &clean->slots[at];
        if (slot->sheet < 0) return 0;
        if (SameSheetRange(slot, area)) return 1;
    }
}

static void PlaceCleanRange(SheetRange* slots, int capacity, const SheetRange* area)
{
    uint32_t mask = (uint32_t)capacity - 1;
    uint32_t at = HashSheetRange(area) & mask;
    while (slots[at].sheet >= 0) at = (at + 1) & mask;
    slots[at] = *area;
}

// Notes a range walked to its end; a failure to grow only costs a second
// walk. Nothing is noted once a cell has changed meanwhile.
static void NoteCleanRange(CleanRanges* clean, const SheetRange* area)
{
    if (!clean || clean->stamp != CellChanges || IsRangeClean(clean, area)) return;
    if ((clean->count + 1) * 2 > clean->capacity) {
        int capacity = clean->capacity ? clean->capacity * 2 : 16;
        SheetRange* slots = (SheetRange*)malloc((size_t)capacity * sizeof(SheetRange));
        if (!slots) return;
        for (int i = 0; i < capacity; i++) slots[i].sheet = -1;
        for (int i = 0; i < clean->capacity; i++) {
            if (clean->slots[i].sheet >= 0) PlaceCleanRange(slots, capacity, &clean->slots[i]);
        }
        free(clean->slots);
        clean->slots = slots;
        clean->capacity = capacity;
    }
    PlaceCleanRange(clean->slots, clean->capacity, area);
    clean->count++;
}

void FreeCleanRanges(Workbook* book)
{
    if (!book->cleanRanges) return;
    free(book->cleanRanges->slots);
    free(book->cleanRanges);
    book->cleanRanges = NULL;
}

static int IsSingleCellRange(const CellRange* range)
{
    return range->firstRow == range->lastRow && range->firstColumn == range->lastColumn;
}

// Cells the precedent walks of EvaluateCell have looked at, for the tests.
static long PrecedentStepsTaken;

long CountPrecedentSteps()
{
    return PrecedentStepsTaken;
}

void EvaluateCell(int sheetIndex, Cell* start)
{
    Workbook* book = CurrentWorkbook();
    EntryStack frames = StartEntryStack(sizeof(EvaluationFrame), SPARE_EVALUATION_FRAMES);
    CleanRanges* clean = book ? CurrentCleanRanges(book) : NULL;
    EvaluationFrame first = {};
    first.sheet = sheetIndex;
    first.cell = start;
    if (!PushEntry(&frames, &first)) {
        start->state = CS_DIRTY;
        NoteCellChange();
        FreeEntryStack(&frames);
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
            Sheet* sheet = SheetAt(book, area.sheet);
            int skip = !sheet || sheet->kind != SK_WORKSHEET;
            // A clean range holds no dirty cell: every one it held was
            // computed since the last change. A single cell is looked at directly.
            int single = IsSingleCellRange(&area.range);
            if (!skip && single) {
                // One cell: looked up, no cursor to set up and step.
                int at;
                if (FindCell(&sheet->grid.cells, area.range.firstRow, area.range.firstColumn, &at)) {
                    Cell* candidate = (Cell*)sheet->grid.cells.items[at];
                    PrecedentStepsTaken++;
                    if (candidate->state == CS_DIRTY) {
                        next = candidate;
                        nextSheet = area.sheet;
                        break;
                    }
                }
                top->precedent++;
                continue;
            }
            if (!skip && !top->walking) {
                skip = !single && IsRangeClean(clean, &area);
                if (!skip) {
                    top->cursor = StartCellRangeCursor(&sheet->grid.cells, &area.range);
                    top->walking = 1;
                }
            }
            if (!skip) {
                for (Cell* candidate; (candidate = StepCellRangeCursor(&top->cursor));) {
                    PrecedentStepsTaken++;
                    if (candidate->state == CS_DIRTY) {
                        next = candidate;
                        nextSheet = area.sheet;
                        break;
                    }
                }
                if (next) break;
                if (!single) NoteCleanRange(clean, &area);
            }
            top->precedent++;
            top->walking = 0;
        }
        if (next) {
            EvaluationFrame frame = {};
            frame.sheet = nextSheet;
            frame.cell = next;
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
}

// Invalidates on screen the cell and the empty neighbours its text may spill into.
static void InvalidateSpill(int sheetIndex, const Cell* cell)
{
    Workbook* book = CurrentWorkbook();
    if (!book || sheetIndex != book->activeSheet || !ScreenIsWatched()) return;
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

// 1 when the active worksheet has a list box or drop-down with an input range,
// which a marking walk may have to redraw.
static int ActiveSheetHasListControls()
{
    Sheet* active = ActiveSheet();
    if (!active || active->kind != SK_WORKSHEET) return 0;
    for (int i = 0; i < active->grid.objectCount; i++) {
        const DrawingObject* object = &active->grid.objects[i];
        if ((object->type == OT_LIST_BOX || object->type == OT_DROP_DOWN) && object->inputRange) return 1;
    }
    return 0;
}

// A cell found to depend on the one a marking walk stands on.
struct MarkCandidate {
    uint64_t order;     // sheet, row and column in one key: where a scan of the sheets meets the cell
    Cell* cell;
    int32_t sheet;
};

// A changed cell (or, at the root of a range walk, the changed range) whose
// dependents are being marked; its candidates lie in the candidate stack.
struct MarkFrame {
    SheetRange range;
    int32_t begin;      // the frame's candidates are [begin, end), sorted by order
    int32_t next;       // the first not yet looked at
    int32_t end;
    uint64_t after;     // the next dependent is the first non-dirty one from this order on
};
static_assert(sizeof(MarkFrame) % sizeof(uint32_t) == 0 && sizeof(MarkCandidate) % sizeof(uint32_t) == 0,
              "stack entries are whole words");

// One marking walk. The dependents of each visited cell are taken in the
// order a scan of every worksheet's cells would meet them, as if the sheets
// were scanned afresh for each: the candidates of a cell are gathered once,
// sorted, and skipped as they turn dirty. Cells of volatility 1 depend on every
// cell; they are kept sorted once per walk, with links that skip the dirty ones.
struct MarkWalk {
    Workbook* book;             // the current workbook
    EntryStack frames;          // MarkFrame
    EntryStack candidates;      // MarkCandidate
    MarkCandidate* volatiles;   // owned: the volatile cells not dirty when the walk began, sorted
    int32_t* volatileSkip;      // owned: volatileCount + 1 links towards the next one that may not be dirty
    int32_t volatileCount;
    const Cell* unmarkedStart;  // the changed cell when it is not to be marked: it counts as visited
    int32_t spill;              // 1: marked cells are invalidated on screen
    int32_t listControls;       // 1: the active worksheet has list controls to redraw
    int32_t failed;             // an allocation failed (the box has been shown)
};

static uint64_t MarkOrder(int sheet, const Cell* cell)
{
    return ((uint64_t)sheet << 24) | ((uint64_t)cell->row << 8) | cell->column;
}

// 1 when the cell can be marked by the walk: on a worksheet, not dirty, not the unmarked start.
static int IsMarkable(const MarkWalk* walk, const Cell* cell, int sheet)
{
    const Workbook* book = walk->book;
    if (cell->state == CS_DIRTY || cell == walk->unmarkedStart) return 0;
    return sheet >= 0 && sheet < book->sheetCount && book->sheets[sheet] && book->sheets[sheet]->kind == SK_WORKSHEET;
}

static void CollectCandidate(void* context, Cell* cell, int sheet)
{
    MarkWalk* walk = (MarkWalk*)context;
    if (walk->failed || !IsMarkable(walk, cell, sheet)) return;
    MarkCandidate candidate = {MarkOrder(sheet, cell), cell, sheet};
    if (!PushEntry(&walk->candidates, &candidate)) walk->failed = 1;
}

static int CompareMarkCandidates(const void* a, const void* b)
{
    uint64_t x = ((const MarkCandidate*)a)->order, y = ((const MarkCandidate*)b)->order;
    return x < y ? -1 : x > y ? 1 : 0;
}

// Gathers the volatile cells that the walk may mark, sorted; 1, or 0 after the box.
static int CollectVolatiles(MarkWalk* walk)
{
    EntryStack found = StartEntryStack(sizeof(MarkCandidate), -1);
    EntryStack saved = walk->candidates;
    walk->candidates = found;
    VisitVolatileCells(CollectCandidate, walk);
    found = walk->candidates;
    walk->candidates = saved;
    if (walk->failed) {
        FreeEntryStack(&found);
        return 0;
    }
    walk->volatiles = (MarkCandidate*)found.items;
    walk->volatileCount = found.count;
    if (found.count == 0) return 1;
    qsort(walk->volatiles, (size_t)found.count, sizeof(MarkCandidate), CompareMarkCandidates);
    if (!AllocOrComplain(&walk->volatileSkip, (size_t)(found.count + 1) * sizeof(int32_t))) return 0;
    for (int i = 0; i <= found.count; i++) walk->volatileSkip[i] = i;
    return 1;
}

// The first volatile cell from the order on that is not dirty, or NULL.
static MarkCandidate* NextVolatile(MarkWalk* walk, uint64_t after)
{
    int low = 0, high = walk->volatileCount;
    while (low < high) {
        int middle = (low + high) / 2;
        if (walk->volatiles[middle].order < after) low = middle + 1;
        else high = middle;
    }
    // Dirty cells stay dirty for the rest of the walk: each link, once it is
    // known to lead past one, points further, and the path is shortened.
    int* skip = walk->volatileSkip;
    int at = low;
    while (at < walk->volatileCount) {
        if (skip[at] != at) {
            at = skip[at] = skip[skip[at]];
            continue;
        }
        if (walk->volatiles[at].cell->state != CS_DIRTY) return &walk->volatiles[at];
        skip[at] = at + 1;
        at++;
    }
    return NULL;
}

// Pushes a frame for the range with its candidates gathered and sorted; 1, or 0 after the box.
static int PushMarkFrame(MarkWalk* walk, const SheetRange* range, int single)
{
    int begin = walk->candidates.count;
    if (single) VisitCellDependents(range->sheet, range->range.firstRow, range->range.firstColumn, CollectCandidate, walk);
    else VisitRangeDependents(range, CollectCandidate, walk);
    if (walk->failed) return 0;
    int end = walk->candidates.count;
    if (end - begin > 1)
        qsort((MarkCandidate*)walk->candidates.items + begin, (size_t)(end - begin), sizeof(MarkCandidate),
              CompareMarkCandidates);
    MarkFrame frame = {*range, begin, begin, end, 0};
    if (!PushEntry(&walk->frames, &frame)) {
        walk->failed = 1;
        return 0;
    }
    return 1;
}

// The frame's next dependent that is not dirty, in scan order, or NULL; the
// frame then stands after it.
static MarkCandidate* NextDependent(MarkWalk* walk, MarkFrame* frame)
{
    MarkCandidate* own = NULL;
    MarkCandidate* items = (MarkCandidate*)walk->candidates.items;
    while (frame->next < frame->end) {
        MarkCandidate* c = &items[frame->next];
        if (c->order >= frame->after && c->cell->state != CS_DIRTY) {
            own = c;
            break;
        }
        frame->next++;
    }
    MarkCandidate* other = walk->volatileCount ? NextVolatile(walk, frame->after) : NULL;
    MarkCandidate* chosen = own && (!other || own->order <= other->order) ? own : other;
    if (chosen) frame->after = chosen->order + 1;
    return chosen;
}

// Marks what a cell ends up depending on when the index or a stack could not
// be had: every formula cell of every worksheet, a superset of its dependents.
static void MarkEveryFormulaCell(const MarkWalk* walk)
{
    Workbook* book = CurrentWorkbook();
    for (int s = 0; s < book->sheetCount; s++) {
        Sheet* sheet = book->sheets[s];
        if (!sheet || sheet->kind != SK_WORKSHEET) continue;
        for (int i = 0; i < sheet->grid.cells.count; i++) {
            Cell* cell = (Cell*)sheet->grid.cells.items[i];
            if (!IsMarkable(walk, cell, s) || (cell->precedentCount == 0 && cell->volatility != VK_VOLATILE)) continue;
            cell->state = CS_DIRTY;
            NoteCellChange();
            if (walk->spill) InvalidateSpill(s, cell);
            CellRange here = {cell->row, cell->column, cell->row, cell->column};
            RedrawListControlsOver(s, &here);
        }
    }
}

// Marks the dependents of the root range depth first; 1, or 0 after the
// out-of-memory box, every formula cell then being marked.
static int RunMarkWalk(MarkWalk* walk, const SheetRange* root, int single)
{
    walk->listControls = ActiveSheetHasListControls();
    if (BuildDependentsIndex() && CollectVolatiles(walk) && PushMarkFrame(walk, root, single)) {
        while (walk->frames.count > 0) {
            MarkFrame* top = (MarkFrame*)TopEntry(&walk->frames);
            MarkCandidate* found = NextDependent(walk, top);
            if (!found) {
                if (walk->listControls) RedrawListControlsOver(top->range.sheet, &top->range.range);
                walk->candidates.count = top->begin;
                walk->frames.count--;
                continue;
            }
            Cell* cell = found->cell;
            int sheet = found->sheet;
            cell->state = CS_DIRTY;
            NoteCellChange();
            if (walk->spill) InvalidateSpill(sheet, cell);
            // A frame whose last dependent this is, with no volatile cell to
            // come and nothing to redraw when it ends, would only end after
            // this dependent's walk: it ends now, so a chain keeps one frame.
            if (found == (MarkCandidate*)walk->candidates.items + top->end - 1 && !walk->volatileCount &&
                !walk->listControls) {
                walk->candidates.count = top->begin;
                walk->frames.count--;
            }
            SheetRange here = {(int16_t)sheet, {cell->row, cell->column, cell->row, cell->column}};
            if (!PushMarkFrame(walk, &here, 1)) break;
        }
    } else {
        walk->failed = 1;
    }
    int ok = !walk->failed;
    if (!ok) MarkEveryFormulaCell(walk);
    FreeEntryStack(&walk->frames);
    FreeEntryStack(&walk->candidates);
    FreeAndNull(&walk->volatiles);
    FreeAndNull(&walk->volatileSkip);
    RepaintConditionalRanges();
    return ok;
}

int InvalidateDependents(int sheetIndex, Cell* start, MarkSelfFlag self)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return 1;
    if (self == MARK_SELF) start->state = CS_DIRTY;
    NoteCellChange();
    InvalidateSpill(sheetIndex, start);
    MarkWalk walk = {};
    walk.book = book;
    walk.frames = StartEntryStack(sizeof(MarkFrame), SPARE_MARK_FRAMES);
    walk.candidates = StartEntryStack(sizeof(MarkCandidate), SPARE_MARK_CANDIDATES);
    // An unmarked starting cell counts as visited, so a formula that reads
    // itself keeps the value it was just given.
    walk.unmarkedStart = self == MARK_SELF ? NULL : start;
    walk.spill = 1;
    SheetRange root = {(int16_t)sheetIndex, {start->row, start->column, start->row, start->column}};
    return RunMarkWalk(&walk, &root, 1);
}

int InvalidateRangeDependents(const SheetRange* seed)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return 1;
    MarkWalk walk = {};
    walk.book = book;
    walk.frames = StartEntryStack(sizeof(MarkFrame), SPARE_MARK_FRAMES);
    walk.candidates = StartEntryStack(sizeof(MarkCandidate), SPARE_MARK_CANDIDATES);
    return RunMarkWalk(&walk, seed, 0);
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

// 1 when the cell holds a constant whose value stands: its text is read
// once, when it is entered or loaded, and never again to compute it, so a
// number keeps its double and a number in the text format "@" stays one.
static int HoldsComputedConstant(int sheet, const Cell* cell)
{
    const WCHAR* text = cell->inputText;
    if (!text || cell->state < CS_VALUE_VALID) return 0;
    if (text[0] != L'=' && text[0] != L'+' && text[0] != L'-') return 1;
    return ClassifyInput(sheet, text, NULL) != INPUT_FORMULA;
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
            // Every cell with a formula: it may have lost the precedent that would mark it.
            if (cell->inputText && !HoldsComputedConstant(s, cell)) cell->state = CS_DIRTY;
        }
    }
    NoteCellChange();
    InvalidateGridArea();
}

void InvalidateDisplayTexts(const CellRange* range)
{
    Sheet* sheet = ActiveSheet();
    if (!sheet || sheet->kind == SK_CHART) return;
    CellRangeCursor cursor = StartCellRangeCursor(&sheet->grid.cells, range);
    for (Cell* cell; (cell = StepCellRangeCursor(&cursor));) {
        if (cell->state == CS_DISPLAY_VALID) cell->state = CS_VALUE_VALID;
    }
}

// Every cell of the sheet but its computed constants becomes dirty (a sheet
// that is no grid is left alone).
static void MarkSheetCellsDirty(int sheet)
{
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return;
    for (int i = 0; i < grid->cells.count; i++) {
        Cell* cell = (Cell*)grid->cells.items[i];
        if (!HoldsComputedConstant(sheet, cell)) cell->state = CS_DIRTY;
    }
    NoteCellChange();
}

void RecalculateWorkbook()
{
    Workbook* book = CurrentWorkbook();
    if (!book) return;
    for (int s = 0; s < book->sheetCount; s++) {
        if (book->sheets[s] && book->sheets[s]->kind == SK_WORKSHEET) MarkSheetCellsDirty(s);
    }
    // Only a walk over every cell can tell that no cycle is left: the flag is
    // cleared here and set again by any cell of a cycle computed below.
    book->circularMet = 0;
    for (int s = 0; s < book->sheetCount; s++) {
        if (!book->sheets[s] || book->sheets[s]->kind != SK_WORKSHEET) continue;
        const SortedVector* cells = &book->sheets[s]->grid.cells;
        for (int i = 0; i < cells->count; i++) {
            Cell* cell = (Cell*)cells->items[i];
            if (cell->state == CS_DIRTY) EvaluateCell(s, cell);
        }
    }
    InvalidateGridArea();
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

// Rebuilds the precedent list and volatility from the text; 1, or 0 after the
// box when the list could not grow (the cell then volatile).
static int ScanPrecedentText(int sheetIndex, Cell* cell)
{
    cell->precedentCount = 0;
    cell->volatility = VK_NONE;
    const WCHAR* text = cell->inputText;
    Workbook* book = CurrentWorkbook();
    // Only a text that begins with "=", "+" or "-" can be a formula.
    if (!text || (text[0] != L'=' && text[0] != L'+' && text[0] != L'-') || CellFormatIsText(book, cell)) return 1;
    if (ClassifyInput(sheetIndex, text, NULL) != INPUT_FORMULA) return 1;
    // The text has just been classified: computing the cell need not do it again.
    CompileFormulaProgram(sheetIndex, cell);
    // A kept code names no name, function or other sheet: the cells it
    // reads, in the order of its text, are what the scan below would find.
    int position = 0, row, column;
    if (ProgramListsCells(cell)) {
        while (NextProgramCell(cell, &position, &row, &column)) {
            SheetRange area = {(int16_t)sheetIndex, {(uint16_t)row, (uint8_t)column, (uint16_t)row, (uint8_t)column}};
            if (!AddPrecedentRange(cell, &area)) return MarkPrecedentsIncomplete(cell);
        }
        return 1;
    }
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
        SheetSpan span;
        after = ParseSheetSpanReference(text, i, end, &span, &area, &flags);
        if (after > i) {
            for (int s = NextSheetOfSpan(&span, -1); s >= 0; s = NextSheetOfSpan(&span, s)) {
                area.sheet = (int16_t)s;
                if (!AddPrecedentRange(cell, &area)) return MarkPrecedentsIncomplete(cell);
            }
            i = after;
            continue;
        }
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

int ScanFormulaPrecedents(int sheetIndex, Cell* cell)
{
    // The text, a name or the structure changed: what was compiled from the
    // text is stale, and the index must file the cell under its new precedents.
    DropFormulaProgram(cell);
    int ok = ScanPrecedentText(sheetIndex, cell);
    IndexCellDependents(sheetIndex, cell);
    return ok;
}
