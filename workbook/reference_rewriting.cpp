// Rewriting the A1 references of a formula text: copying a formula to
// another cell and re-anchoring it (defined names and rule formulas are
// written relative to A1). AdjustFormulaRefs and ReanchorFormula are called
// by the evaluator, the cell blocks and the commands that move formulas.
#include "workbook.h"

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
// list separator or ")", so row-only ranges such as 1:3 are never read as cells.
static int SkipNumberConstant(const WCHAR* text, int start, int end)
{
    int bad;
    int p = ScanNumberLiteral(text, start, end, &bad);
    if (!bad) return p;
    WCHAR list = FormulaListSeparator();
    while (p < end && text[p] != list && text[p] != L')') p++;
    return p;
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

// Writes the sheet prefix of a reference: "!" alone for a bare prefix, else
// the sheet's current name, quoted with inner apostrophes doubled when needed.
static int AppendSheetPrefix(RewriteBuffer* buffer, int sheet, int bare)
{
    if (bare) return AppendRewrite(buffer, L"!", 1);
    Workbook* book = CurrentWorkbook();
    const WCHAR* name = book->sheets[sheet]->name;
    if (!NameNeedsQuotes(name)) return AppendRewrite(buffer, name, (int)wcslen(name)) && AppendRewrite(buffer, L"!", 1);
    if (!AppendRewrite(buffer, L"'", 1)) return 0;
    for (const WCHAR* c = name; *c; c++) {
        if (!AppendRewrite(buffer, c, 1)) return 0;
        if (*c == L'\'' && !AppendRewrite(buffer, c, 1)) return 0;
    }
    return AppendRewrite(buffer, L"'!", 2);
}

// A parsed reference and the corners it is being moved to.
struct MovedReference {
    int sheet;          // sheet to write, -1 for none
    int bare;           // written with a bare "!"
    int firstRow, firstColumn, lastRow, lastColumn;
    uint32_t flags;     // ReferenceFlag bits
    int offSheet;       // fell off the sheet: written as #REF!
};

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

WCHAR* AdjustFormulaRefs(FormulaRewriteMode mode, int formulaSheet, WCHAR* text, const CellRange* range, int rows,
                         int columns, RewriteQualify qualify)
{
    (void)range;
    if (!text || (text[0] != L'=' && text[0] != L'+' && text[0] != L'-')) return text;
    // The shift modes follow cells moved by insertion, deletion and moves;
    // they arrive with the cell blocks, and until then a text stays as it is.
    if (mode != REWRITE_COPY && mode != REWRITE_REANCHOR) return text;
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
        int r = IsNameOrFunctionAt(formulaSheet, text, i, length) ? -1
                                                                  : ParseReference(text, i, length, &parsed, &flags, REF_A1);
        int referenceEnd = r;
        while (referenceEnd > i && text[referenceEnd - 1] == L' ') referenceEnd--;
        // A reference must not run straight into a name character.
        if (r < 0 || (referenceEnd < length && IsNameChar(text[referenceEnd]))) {
            i = wordEnd;
            continue;
        }
        MovedReference moved = {parsed.sheet, text[i] == L'!', parsed.range.firstRow, parsed.range.firstColumn,
                                parsed.range.lastRow, parsed.range.lastColumn, flags, 0};
        int changed = 0;
        MoveReferencePart(&moved.firstRow, rows, !(flags & REF_FIRST_ROW_ABSOLUTE), SHEET_ROWS, mode, &changed,
                          &moved.offSheet);
        MoveReferencePart(&moved.lastRow, rows, !(flags & REF_LAST_ROW_ABSOLUTE), SHEET_ROWS, mode, &changed,
                          &moved.offSheet);
        MoveReferencePart(&moved.firstColumn, columns, !(flags & REF_FIRST_COLUMN_ABSOLUTE), SHEET_COLUMNS, mode,
                          &changed, &moved.offSheet);
        MoveReferencePart(&moved.lastColumn, columns, !(flags & REF_LAST_COLUMN_ABSOLUTE), SHEET_COLUMNS, mode,
                          &changed, &moved.offSheet);
        if (mode == REWRITE_REANCHOR && qualify == REWRITE_QUALIFY && moved.sheet < 0 && formulaSheet >= 0 &&
            formulaSheet < CurrentWorkbook()->sheetCount) {
            moved.sheet = formulaSheet;
            changed = 1;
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
    if (!buffer.text) return text;
    if (!AppendRewrite(&buffer, text + copied, length - copied)) {
        FreeAndNull(&buffer.text);
        return NULL;
    }
    FreeAndNull(&text);
    return buffer.text;
}

WCHAR* ReanchorFormula(const WCHAR* text, uint16_t row, uint8_t column)
{
    WCHAR* copy = NULL;
    if (!text || !DupString(&copy, text)) return NULL;
    WCHAR* moved = AdjustFormulaRefs(REWRITE_REANCHOR, -1, copy, NULL, row, column, REWRITE_KEEP_SHEETS);
    if (!moved) FreeAndNull(&copy);
    return moved;
}
