// Rewriting the A1 references of a formula text: following cells moved on
// the active sheet (shift, and the rule shift in which only absolute parts
// follow), copying a formula to another cell and re-anchoring it (defined
// names and rule formulas are written relative to A1), naming a renamed
// sheet by its new name; offsetting a range;
// refreshing the formulas that use a defined name. AdjustFormulaRefs and
// ReanchorFormula are called by the evaluator, the cell blocks, the shifting
// of cells and the commands that move formulas.
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/recalculation.h"
#include "workbook/services.h"


#include <string.h>
#include <wchar.h>

enum { SHEET_ROWS = 65536, SHEET_COLUMNS = 256, REWRITE_INITIAL_CAPACITY = 2048 };

// The rewritten text, grown as needed so that no length of formula is cut.
struct RewriteBuffer {
    WCHAR* text;        // owned; NULL until the first reference changes
    int length;         // characters written, without the terminator
    int capacity;       // characters allocated
};

// Appends n characters; 0 after the out-of-memory box.
static int AppendRewrite(RewriteBuffer* buffer, const WCHAR* characters, int n)
{
    if (buffer->length + n + 1 > buffer->capacity) {
        int capacity = buffer->capacity ? buffer->capacity : REWRITE_INITIAL_CAPACITY;
        while (buffer->length + n + 1 > capacity) capacity *= 2;
        if (!ReallocOrComplain(&buffer->text, (size_t)capacity * sizeof(WCHAR))) return 0;
        buffer->capacity = capacity;
    }
    memcpy(buffer->text + buffer->length, characters, (size_t)n * sizeof(WCHAR));
    buffer->length += n;
    buffer->text[buffer->length] = 0;
    return 1;
}

// A number constant is copied as it stands; a malformed one runs to the next
// list separator or ")", so row-only ranges such as 1:3 are never read as
// cells. At least its first character is passed (the decimal separator may be
// the list separator too).
static int SkipNumberConstant(const WCHAR* text, int start, int end)
{
    int bad;
    int p = ScanNumberLiteral(text, start, end, &bad);
    if (bad) {
        WCHAR list = FormulaListSeparator();
        while (p < end && text[p] != list && text[p] != L')') p++;
    }
    return p > start ? p : start + 1;
}

// Defined names and function names are recognised before references, so
// that a name such as Q1Sales is never taken for the cell Q1.
static int IsNameOrFunctionAt(int sheet, const WCHAR* text, int position, int end)
{
    int16_t nameIndex;
    return ParseDefinedNameRef(sheet, text, position, end, &nameIndex) >= 0 ||
           FindBuiltinFunction(text, position, end, LOOKUP_CALL) >= 0 ||
           FindAddInFunction(text, position, end, LOOKUP_CALL) >= 0 || FindMacroNameCall(text, position, end) >= 0;
}

// Writes a sheet's name as a formula names it: quoted, with inner
// apostrophes doubled, when it needs quotes.
static int AppendSheetName(RewriteBuffer* buffer, const WCHAR* name)
{
    if (!NameNeedsQuotes(name)) return AppendRewrite(buffer, name, (int)wcslen(name));
    if (!AppendRewrite(buffer, L"'", 1)) return 0;
    for (const WCHAR* c = name; *c; c++) {
        if (!AppendRewrite(buffer, c, 1)) return 0;
        if (*c == L'\'' && !AppendRewrite(buffer, c, 1)) return 0;
    }
    return AppendRewrite(buffer, L"'", 1);
}

// Writes the sheet prefix of a reference: "!" alone for a bare prefix, else
// the sheet's current name, quoted with inner apostrophes doubled when needed.
static int AppendSheetPrefix(RewriteBuffer* buffer, int sheet, int bare)
{
    if (bare) return AppendRewrite(buffer, L"!", 1);
    return AppendSheetName(buffer, CurrentWorkbook()->sheets[sheet]->name) && AppendRewrite(buffer, L"!", 1);
}

// A parsed reference and the corners it is being moved to.
struct MovedReference {
    int sheet;          // sheet to write, -1 for none
    int bare;           // written with a bare "!"
    int firstRow, firstColumn, lastRow, lastColumn;
    uint32_t flags;     // ReferenceFlag bits
    int offSheet;       // fell off the sheet or into deleted cells: written as #REF!
};

// Moves one relative part by the distance. Copying past the sheet's edge
// marks the reference as fallen off; re-anchoring wraps around instead.
static void MoveReferencePart(int* value, int distance, int relative, int size, FormulaRewriteMode mode,
                              int* changed, int* offSheet)
{
    if (!relative || distance == 0) return;
    *changed = 1;
    int moved = *value + distance;
    if (mode == REWRITE_REANCHOR) {
        moved = ((moved % size) + size) % size;
    } else if (moved < 0 || moved >= size) {
        *offSheet = 1;
    }
    *value = moved;
}

static void MoveRelativeParts(int rows, int columns, MovedReference* ref, int* changed, FormulaRewriteMode mode)
{
    uint32_t f = ref->flags;
    MoveReferencePart(&ref->firstRow, rows, !(f & REF_FIRST_ROW_ABSOLUTE), SHEET_ROWS, mode, changed, &ref->offSheet);
    MoveReferencePart(&ref->lastRow, rows, !(f & REF_LAST_ROW_ABSOLUTE), SHEET_ROWS, mode, changed, &ref->offSheet);
    MoveReferencePart(&ref->firstColumn, columns, !(f & REF_FIRST_COLUMN_ABSOLUTE), SHEET_COLUMNS, mode, changed,
                      &ref->offSheet);
    MoveReferencePart(&ref->lastColumn, columns, !(f & REF_LAST_COLUMN_ABSOLUTE), SHEET_COLUMNS, mode, changed,
                      &ref->offSheet);
}

// A formula copied by the distance: relative parts follow, and a part that
// leaves the sheet makes the reference #REF!.
static void AdjustRefForCopy(int rows, int columns, MovedReference* ref, int* changed)
{
    MoveRelativeParts(rows, columns, ref, changed, REWRITE_COPY);
}

// A formula re-anchored by the distance: relative parts follow and wrap around
// the sheet's edges; with the qualify flag a reference without a sheet gets
// the formula's sheet written.
static void AdjustRefForAnchor(int rows, int columns, MovedReference* ref, int* changed, RewriteQualify qualify,
                               int formulaSheet)
{
    MoveRelativeParts(rows, columns, ref, changed, REWRITE_REANCHOR);
    if (qualify == REWRITE_QUALIFY && ref->sheet < 0 && formulaSheet >= 0 &&
        formulaSheet < CurrentWorkbook()->sheetCount) {
        ref->sheet = formulaSheet;
        *changed = 1;
    }
}

// Corners of a reference, as bits of the classification masks.
enum { CORNER_TOP_LEFT = 1, CORNER_TOP_RIGHT = 2, CORNER_BOTTOM_LEFT = 4, CORNER_BOTTOM_RIGHT = 8, CORNER_ALL = 15 };

// What a shift does to a reference, by where its corners lie.
enum ShiftAction {
    SHIFT_LAST_ROW_BEFORE_TARGET,       // last row = target's first row - 1
    SHIFT_LAST_COLUMN_BEFORE_TARGET,
    SHIFT_FIRST_COLUMN_AFTER_TARGET,    // first column = target's last column + 1
    SHIFT_FIRST_ROW_AFTER_TARGET,
    SHIFT_REFERENCE_LOST,               // every corner lands on moved-over cells
    SHIFT_ROWS_FIRST_NOT_BEFORE_TARGET, // first row = max(target's first, first + rows); last row + rows
    SHIFT_LAST_ROW,
    SHIFT_COLUMNS_FIRST_NOT_BEFORE_TARGET,
    SHIFT_LAST_COLUMN,
    SHIFT_ROWS_LAST_NOT_AFTER_TARGET,   // first row + rows; last row = min(target's last, last + rows)
    SHIFT_COLUMNS_LAST_NOT_AFTER_TARGET,
    SHIFT_EVERY_PART,
};

// The corner-classification table: the corners inside the moved range R and
// those inside its target T only (inside T and not inside R). Any other
// combination leaves the reference as it is.
static const struct {
    uint8_t insideMoved;
    uint8_t insideTargetOnly;
    ShiftAction action;
} ShiftRules[] = {
    // inside R                                   inside T only                                  action
    {0, CORNER_BOTTOM_LEFT | CORNER_BOTTOM_RIGHT, SHIFT_LAST_ROW_BEFORE_TARGET},
    {0, CORNER_TOP_RIGHT | CORNER_BOTTOM_RIGHT, SHIFT_LAST_COLUMN_BEFORE_TARGET},
    {0, CORNER_TOP_LEFT | CORNER_BOTTOM_LEFT, SHIFT_FIRST_COLUMN_AFTER_TARGET},
    {0, CORNER_TOP_LEFT | CORNER_TOP_RIGHT, SHIFT_FIRST_ROW_AFTER_TARGET},
    {0, CORNER_ALL, SHIFT_REFERENCE_LOST},
    {CORNER_BOTTOM_LEFT | CORNER_BOTTOM_RIGHT, CORNER_TOP_LEFT | CORNER_TOP_RIGHT, SHIFT_ROWS_FIRST_NOT_BEFORE_TARGET},
    {CORNER_BOTTOM_LEFT | CORNER_BOTTOM_RIGHT, 0, SHIFT_LAST_ROW},
    {CORNER_TOP_RIGHT | CORNER_BOTTOM_RIGHT, CORNER_TOP_LEFT | CORNER_BOTTOM_LEFT, SHIFT_COLUMNS_FIRST_NOT_BEFORE_TARGET},
    {CORNER_TOP_RIGHT | CORNER_BOTTOM_RIGHT, 0, SHIFT_LAST_COLUMN},
    {CORNER_TOP_LEFT, CORNER_BOTTOM_LEFT, SHIFT_ROWS_LAST_NOT_AFTER_TARGET},
    {CORNER_TOP_LEFT | CORNER_TOP_RIGHT, CORNER_BOTTOM_LEFT | CORNER_BOTTOM_RIGHT, SHIFT_ROWS_LAST_NOT_AFTER_TARGET},
    {CORNER_TOP_LEFT, CORNER_TOP_RIGHT, SHIFT_COLUMNS_LAST_NOT_AFTER_TARGET},
    {CORNER_TOP_LEFT | CORNER_BOTTOM_LEFT, CORNER_TOP_RIGHT | CORNER_BOTTOM_RIGHT, SHIFT_COLUMNS_LAST_NOT_AFTER_TARGET},
    {CORNER_ALL, 0, SHIFT_EVERY_PART},
};

// A rectangle in plain integers, so that a target may be computed without wrapping.
struct PlainRange {
    int firstRow, firstColumn, lastRow, lastColumn;
};

static int PlainRangeHolds(const PlainRange* range, int row, int column)
{
    return row >= range->firstRow && row <= range->lastRow && column >= range->firstColumn &&
           column <= range->lastColumn;
}

// Sets one part of a shifted reference; under the rule shift only an absolute part follows.
static void SetShiftedPart(int* part, int value, uint32_t absoluteFlag, uint32_t flags, FormulaRewriteMode mode)
{
    if (mode == REWRITE_RULE_SHIFT && !(flags & absoluteFlag)) return;
    *part = value;
}

// Cells of the active sheet moved: the corners of the reference are classed
// against the moved range and its target, and the table says which parts follow.
static void AdjustRefForShift(const CellRange* range, int rows, int columns, MovedReference* ref, int* changed,
                              FormulaRewriteMode mode)
{
    PlainRange moved = {range->firstRow, range->firstColumn, range->lastRow, range->lastColumn};
    PlainRange target = {moved.firstRow + rows, moved.firstColumn + columns, moved.lastRow + rows,
                         moved.lastColumn + columns};
    const int cornerRows[4] = {ref->firstRow, ref->firstRow, ref->lastRow, ref->lastRow};
    const int cornerColumns[4] = {ref->firstColumn, ref->lastColumn, ref->firstColumn, ref->lastColumn};
    int insideMoved = 0, insideTargetOnly = 0;
    for (int corner = 0; corner < 4; corner++) {
        if (PlainRangeHolds(&moved, cornerRows[corner], cornerColumns[corner])) insideMoved |= 1 << corner;
        else if (PlainRangeHolds(&target, cornerRows[corner], cornerColumns[corner])) insideTargetOnly |= 1 << corner;
    }
    int rule = -1;
    for (int i = 0; i < (int)(sizeof ShiftRules / sizeof ShiftRules[0]); i++) {
        if (ShiftRules[i].insideMoved == insideMoved && ShiftRules[i].insideTargetOnly == insideTargetOnly) {
            rule = i;
            break;
        }
    }
    if (rule < 0) return;
    uint32_t f = ref->flags;
    MovedReference before = *ref;
    switch (ShiftRules[rule].action) {
    case SHIFT_LAST_ROW_BEFORE_TARGET:
        SetShiftedPart(&ref->lastRow, target.firstRow - 1, REF_LAST_ROW_ABSOLUTE, f, mode);
        break;
    case SHIFT_LAST_COLUMN_BEFORE_TARGET:
        SetShiftedPart(&ref->lastColumn, target.firstColumn - 1, REF_LAST_COLUMN_ABSOLUTE, f, mode);
        break;
    case SHIFT_FIRST_COLUMN_AFTER_TARGET:
        SetShiftedPart(&ref->firstColumn, target.lastColumn + 1, REF_FIRST_COLUMN_ABSOLUTE, f, mode);
        break;
    case SHIFT_FIRST_ROW_AFTER_TARGET:
        SetShiftedPart(&ref->firstRow, target.lastRow + 1, REF_FIRST_ROW_ABSOLUTE, f, mode);
        break;
    case SHIFT_REFERENCE_LOST: {
        // Under the rule shift the relative parts follow the rule's own
        // ranges, so only an absolute part in the moving direction is lost.
        int rowsLost = rows != 0 && (f & (REF_FIRST_ROW_ABSOLUTE | REF_LAST_ROW_ABSOLUTE));
        int columnsLost = columns != 0 && (f & (REF_FIRST_COLUMN_ABSOLUTE | REF_LAST_COLUMN_ABSOLUTE));
        if (mode != REWRITE_RULE_SHIFT || rowsLost || columnsLost) ref->offSheet = 1;
        break;
    }
    case SHIFT_ROWS_FIRST_NOT_BEFORE_TARGET: {
        int first = ref->firstRow + rows;
        SetShiftedPart(&ref->firstRow, first > target.firstRow ? first : target.firstRow, REF_FIRST_ROW_ABSOLUTE, f,
                       mode);
        SetShiftedPart(&ref->lastRow, ref->lastRow + rows, REF_LAST_ROW_ABSOLUTE, f, mode);
        break;
    }
    case SHIFT_LAST_ROW:
        SetShiftedPart(&ref->lastRow, ref->lastRow + rows, REF_LAST_ROW_ABSOLUTE, f, mode);
        break;
    case SHIFT_COLUMNS_FIRST_NOT_BEFORE_TARGET: {
        int first = ref->firstColumn + columns;
        SetShiftedPart(&ref->firstColumn, first > target.firstColumn ? first : target.firstColumn,
                       REF_FIRST_COLUMN_ABSOLUTE, f, mode);
        SetShiftedPart(&ref->lastColumn, ref->lastColumn + columns, REF_LAST_COLUMN_ABSOLUTE, f, mode);
        break;
    }
    case SHIFT_LAST_COLUMN:
        SetShiftedPart(&ref->lastColumn, ref->lastColumn + columns, REF_LAST_COLUMN_ABSOLUTE, f, mode);
        break;
    case SHIFT_ROWS_LAST_NOT_AFTER_TARGET: {
        int last = ref->lastRow + rows;
        SetShiftedPart(&ref->firstRow, ref->firstRow + rows, REF_FIRST_ROW_ABSOLUTE, f, mode);
        SetShiftedPart(&ref->lastRow, last < target.lastRow ? last : target.lastRow, REF_LAST_ROW_ABSOLUTE, f, mode);
        break;
    }
    case SHIFT_COLUMNS_LAST_NOT_AFTER_TARGET: {
        int last = ref->lastColumn + columns;
        SetShiftedPart(&ref->firstColumn, ref->firstColumn + columns, REF_FIRST_COLUMN_ABSOLUTE, f, mode);
        SetShiftedPart(&ref->lastColumn, last < target.lastColumn ? last : target.lastColumn,
                       REF_LAST_COLUMN_ABSOLUTE, f, mode);
        break;
    }
    case SHIFT_EVERY_PART:
        SetShiftedPart(&ref->firstRow, ref->firstRow + rows, REF_FIRST_ROW_ABSOLUTE, f, mode);
        SetShiftedPart(&ref->lastRow, ref->lastRow + rows, REF_LAST_ROW_ABSOLUTE, f, mode);
        SetShiftedPart(&ref->firstColumn, ref->firstColumn + columns, REF_FIRST_COLUMN_ABSOLUTE, f, mode);
        SetShiftedPart(&ref->lastColumn, ref->lastColumn + columns, REF_LAST_COLUMN_ABSOLUTE, f, mode);
        break;
    }
    // The callers keep moves on the sheet; a part that still leaves it loses the reference.
    if (ref->firstRow < 0 || ref->lastRow >= SHEET_ROWS || ref->firstColumn < 0 || ref->lastColumn >= SHEET_COLUMNS ||
        ref->lastRow < 0 || ref->firstRow >= SHEET_ROWS || ref->lastColumn < 0 || ref->firstColumn >= SHEET_COLUMNS)
        ref->offSheet = 1;
    if (ref->offSheet || ref->firstRow != before.firstRow || ref->lastRow != before.lastRow ||
        ref->firstColumn != before.firstColumn || ref->lastColumn != before.lastColumn)
        *changed = 1;
}

// A shift rewrites only references to the active sheet: those without a
// sheet in a formula of the active sheet, and those naming it (a bare "!"
// means whichever sheet is active when evaluated, so it never follows).
static int ShiftTouches(const MovedReference* ref, int formulaSheet)
{
    Workbook* book = CurrentWorkbook();
    if (ref->sheet < 0) return formulaSheet == book->activeSheet;
    return !ref->bare && ref->sheet == book->activeSheet;
}

static int AppendMovedReference(RewriteBuffer* buffer, const MovedReference* ref)
{
    // A reference that fell off the sheet is the error alone: Sheet2!#REF! would
    // read as a bare word, the text of everything up to the next separator.
    if (ref->offSheet) return AppendRewrite(buffer, L"#REF!", 5);
    if (ref->sheet >= 0 && !AppendSheetPrefix(buffer, ref->sheet, ref->bare)) return 0;
    WCHAR address[16];
    uint32_t f = ref->flags;
    FormatCellAddress(ref->firstRow, ref->firstColumn, (f & REF_FIRST_ROW_ABSOLUTE) ? ROW_ABSOLUTE : ROW_RELATIVE,
                      (f & REF_FIRST_COLUMN_ABSOLUTE) ? COLUMN_ABSOLUTE : COLUMN_RELATIVE, address);
    if (!AppendRewrite(buffer, address, (int)wcslen(address))) return 0;
    int single = ref->firstRow == ref->lastRow && ref->firstColumn == ref->lastColumn && ((f >> 2) & 3) == (f & 3);
    if (single) return 1;
    FormatCellAddress(ref->lastRow, ref->lastColumn, (f & REF_LAST_ROW_ABSOLUTE) ? ROW_ABSOLUTE : ROW_RELATIVE,
                      (f & REF_LAST_COLUMN_ABSOLUTE) ? COLUMN_ABSOLUTE : COLUMN_RELATIVE, address);
    return AppendRewrite(buffer, L":", 1) && AppendRewrite(buffer, address, (int)wcslen(address));
}

// The neighbour of the sheet one step toward `toward`.
static int StepTowards(int sheet, int toward)
{
    return sheet < toward ? sheet + 1 : sheet - 1;
}

// Rewrites the reference over a range of sheets text[start, end): a copy or
// re-anchor moves its relative parts, a sheet deletion narrows its sheets;
// a shift of one sheet's cells leaves it alone. The span goes into the
// buffer only when it changes (*copied then moves past it). 0 after the
// out-of-memory box.
static int RewriteSheetSpan(RewriteBuffer* buffer, const WCHAR* text, int start, int end, const SheetSpan* span,
                            const SheetRange* parsed, uint32_t flags, FormulaRewriteMode mode, int rows, int columns,
                            int* copied)
{
    int bang = end;
    while (bang > start && text[bang - 1] != L'!') bang--;
    int changed = 0;
    if (mode == REWRITE_SHEET_DELETED) {
        int first = span->first, last = span->last;
        if (first != rows && last != rows) return 1;
        if (!AppendRewrite(buffer, text + *copied, start - *copied)) return 0;
        *copied = end;
        if (first == last) return AppendRewrite(buffer, L"#REF!", 5);
        if (first == rows) first = StepTowards(first, last);
        else last = StepTowards(last, first);
        // A deleted sheet's successors are numbered one lower afterwards, by name nothing changes.
        const Workbook* book = CurrentWorkbook();
        return AppendSheetName(buffer, book->sheets[first]->name) && AppendRewrite(buffer, L":", 1) &&
               AppendSheetName(buffer, book->sheets[last]->name) &&
               AppendRewrite(buffer, text + bang - 1, end - bang + 1);
    }
    if (mode != REWRITE_COPY && mode != REWRITE_REANCHOR) return 1;
    MovedReference moved = {-1, 0, parsed->range.firstRow, parsed->range.firstColumn, parsed->range.lastRow,
                            parsed->range.lastColumn, flags, 0};
    if (mode == REWRITE_COPY) AdjustRefForCopy(rows, columns, &moved, &changed);
    else AdjustRefForAnchor(rows, columns, &moved, &changed, REWRITE_KEEP_SHEETS, -1);
    if (!changed) return 1;
    int kept = moved.offSheet ? start : bang;
    if (!AppendRewrite(buffer, text + *copied, kept - *copied) || !AppendMovedReference(buffer, &moved)) return 0;
    *copied = end;
    return 1;
}

// The position of the "!" that ends the sheet part of text[start, end).
static int FindSheetBang(const WCHAR* text, int start, int end)
{
    int bang = end;
    while (bang > start && text[bang - 1] != L'!') bang--;
    return bang - 1;
}

// The name to write for a sheet of a reference: the new name for the renamed one.
static const WCHAR* NameAfterRename(int sheet, int renamed, const WCHAR* newName)
{
    return sheet == renamed ? newName : CurrentWorkbook()->sheets[sheet]->name;
}

static WCHAR* RewriteReferences(FormulaRewriteMode mode, int formulaSheet, const WCHAR* text, const CellRange* range,
                                int rows, int columns, RewriteQualify qualify, const WCHAR* newName);

WCHAR* AdjustFormulaRefs(FormulaRewriteMode mode, int formulaSheet, WCHAR* text, const CellRange* range, int rows,
                         int columns, RewriteQualify qualify)
{
    WCHAR* result = RewriteFormulaRefs(mode, formulaSheet, text, range, rows, columns, qualify);
    if (result && result != text) FreeAndNull(&text);
    return result;
}

WCHAR* RewriteFormulaRefs(FormulaRewriteMode mode, int formulaSheet, const WCHAR* text, const CellRange* range,
                          int rows, int columns, RewriteQualify qualify)
{
    return RewriteReferences(mode, formulaSheet, text, range, rows, columns, qualify, NULL);
}

// Under REWRITE_SHEET_RENAMED, `rows` is the renamed sheet and newName its new name.
static WCHAR* RewriteReferences(FormulaRewriteMode mode, int formulaSheet, const WCHAR* text, const CellRange* range,
                                int rows, int columns, RewriteQualify qualify, const WCHAR* newName)
{
    WCHAR* unchanged = const_cast<WCHAR*>(text);
    if (!text || (text[0] != L'=' && text[0] != L'+' && text[0] != L'-')) return unchanged;
    int shifting = mode == REWRITE_SHIFT || mode == REWRITE_RULE_SHIFT;
    if (shifting && (!range || !CurrentWorkbook())) return unchanged;
    if (mode == REWRITE_SHEET_RENAMED && (!newName || !CurrentWorkbook())) return unchanged;
    int length = (int)wcslen(text);
    int i = text[0] == L'=' ? SkipBlanks(text, 1, length) : 0;
    RewriteBuffer buffer = {};
    int copied = 0;     // text before this position is in the buffer
    while (i < length) {
        WCHAR c = text[i];
        if (c == L'"') {
            int close = FindCharFrom(text, L'"', i + 1);
            i = close < 0 ? length : close + 1;
            continue;
        }
        if ((c >= L'0' && c <= L'9') || c == FormulaDecimalSeparator()) {
            i = SkipNumberConstant(text, i, length);
            continue;
        }
        if (!IsNameChar(c)) {
            i++;
            continue;
        }
        int wordEnd = i;
        while (wordEnd < length && IsNameChar(text[wordEnd])) wordEnd++;
        SheetRange parsed;
        uint32_t flags;
        SheetSpan span;
        int spanEnd = ParseSheetSpanReference(text, i, length, &span, &parsed, &flags);
        if (spanEnd >= 0) {
            while (spanEnd > i && text[spanEnd - 1] == L' ') spanEnd--;
            if (mode == REWRITE_SHEET_RENAMED) {
                if ((span.first == rows || span.last == rows) &&
                    (!AppendRewrite(&buffer, text + copied, i - copied) ||
                     !AppendSheetName(&buffer, NameAfterRename(span.first, rows, newName)) ||
                     !AppendRewrite(&buffer, L":", 1) ||
                     !AppendSheetName(&buffer, NameAfterRename(span.last, rows, newName)))) {
                    FreeAndNull(&buffer.text);
                    return NULL;
                }
                if (span.first == rows || span.last == rows) copied = FindSheetBang(text, i, spanEnd);
                i = spanEnd;
                continue;
            }
            if (!RewriteSheetSpan(&buffer, text, i, spanEnd, &span, &parsed, flags, mode, rows, columns, &copied)) {
                FreeAndNull(&buffer.text);
                return NULL;
            }
            i = spanEnd;
            continue;
        }
        if (mode == REWRITE_SHEET_DELETED) {
            i = wordEnd;
            continue;
        }
        int r = IsNameOrFunctionAt(formulaSheet, text, i, length) ? -1
                                                                  : ParseReference(text, i, length, &parsed, &flags, REF_A1);
        int referenceEnd = r;
        while (referenceEnd > i && text[referenceEnd - 1] == L' ') referenceEnd--;
        // A reference must not run straight into a name character.
        if (r < 0 || (referenceEnd < length && IsNameChar(text[referenceEnd]))) {
            i = wordEnd;
            continue;
        }
        // A bare "!" names whichever sheet is active, not the renamed one.
        if (mode == REWRITE_SHEET_RENAMED) {
            if (parsed.sheet == rows && text[i] != L'!') {
                if (!AppendRewrite(&buffer, text + copied, i - copied) || !AppendSheetName(&buffer, newName)) {
                    FreeAndNull(&buffer.text);
                    return NULL;
                }
                copied = FindSheetBang(text, i, referenceEnd);
            }
            i = referenceEnd;
            continue;
        }
        MovedReference moved = {parsed.sheet, text[i] == L'!', parsed.range.firstRow, parsed.range.firstColumn,
                                parsed.range.lastRow, parsed.range.lastColumn, flags, 0};
        int changed = 0;
        if (shifting) {
            if (ShiftTouches(&moved, formulaSheet)) AdjustRefForShift(range, rows, columns, &moved, &changed, mode);
        } else if (mode == REWRITE_COPY) {
            AdjustRefForCopy(rows, columns, &moved, &changed);
        } else {
            AdjustRefForAnchor(rows, columns, &moved, &changed, qualify, formulaSheet);
        }
        if (changed) {
            if (!AppendRewrite(&buffer, text + copied, i - copied) || !AppendMovedReference(&buffer, &moved)) {
                FreeAndNull(&buffer.text);
                return NULL;
            }
            copied = referenceEnd;
        }
        i = referenceEnd;
    }
    if (!buffer.text) return unchanged;
    if (!AppendRewrite(&buffer, text + copied, length - copied)) {
        FreeAndNull(&buffer.text);
        return NULL;
    }
    return buffer.text;
}

WCHAR* RenameSheetInFormulaText(int formulaSheet, const WCHAR* text, int sheet, const WCHAR* newName)
{
    return RewriteReferences(REWRITE_SHEET_RENAMED, formulaSheet, text, NULL, sheet, 0, REWRITE_KEEP_SHEETS, newName);
}

WCHAR* ReanchorFormula(const WCHAR* text, uint16_t row, uint8_t column)
{
    WCHAR* copy = NULL;
    if (!text || !DupString(&copy, text)) return NULL;
    WCHAR* moved = AdjustFormulaRefs(REWRITE_REANCHOR, -1, copy, NULL, row, column, REWRITE_KEEP_SHEETS);
    if (!moved) FreeAndNull(&copy);
    return moved;
}

void OffsetRange(CellRange* range, int rows, int columns)
{
    range->firstRow = (uint16_t)(range->firstRow + rows);
    range->lastRow = (uint16_t)(range->lastRow + rows);
    range->firstColumn = (uint8_t)(range->firstColumn + columns);
    range->lastColumn = (uint8_t)(range->lastColumn + columns);
}


void RefreshNameUsers(const WCHAR* name)
{
    Workbook* book = CurrentWorkbook();
    if (!book || !name) return;
    for (int s = 0; s < book->sheetCount; s++) {
        Sheet* sheet = book->sheets[s];
        if (!sheet || (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO)) continue;
        SortedVector* cells = &sheet->grid.cells;
        for (int i = 0; i < cells->count; i++) {
            Cell* cell = (Cell*)cells->items[i];
            if (!cell->inputText || !ContainsTextNoCase(cell->inputText, name)) continue;
            if (ClassifyInput(s, cell->inputText, NULL) != INPUT_FORMULA) continue;
            if (!FormulaReferencesName(s, cell->inputText, name)) continue;
            ScanFormulaPrecedents(s, cell);
            if (cell->state != CS_DIRTY) InvalidateDependents(s, cell, MARK_SELF);
        }
    }
}
