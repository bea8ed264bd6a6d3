// The clipboard's text: a cell block rendered as rows of TAB-separated texts
// (AppendClipboardText, RenderCellBlockText, RenderClipboardText,
// PutClipboardText), and text from
// the clipboard cut into pieces and pasted as values (PasteTextIntoRange,
// SetCellFromPastedText, PasteClipboardText). Text is cut to the sheet (256
// fields, 65,536 rows) before anything is counted.
#include "commands/commands.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "workbook/services.h"
#include "workbook/workbooks.h"

#include <string.h>
#include <wchar.h>

enum { SHEET_ROWS = 65536, SHEET_COLUMNS = 256, FIRST_TEXT_CAPACITY = 256 };

int AppendClipboardText(ClipboardText* buffer, const WCHAR* text)
{
    int32_t add = text ? (int32_t)wcslen(text) : 1;
    if (text && add == 0) return 1;
    if (buffer->length + add + 1 > buffer->capacity) {
        // Doubling keeps a long text linear in its length.
        int64_t capacity = buffer->capacity ? buffer->capacity : FIRST_TEXT_CAPACITY;
        while (capacity < (int64_t)buffer->length + add + 1) capacity *= 2;
        WCHAR* grown = buffer->text;
        if (capacity > INT32_MAX / (int64_t)sizeof(WCHAR) ||
            !ReallocOrComplain(&grown, (size_t)capacity * sizeof(WCHAR))) {
            FreeAndNull(&buffer->text);
            *buffer = {};
            return 0;
        }
        buffer->text = grown;
        buffer->capacity = (int32_t)capacity;
    }
    if (text) {
        memcpy(buffer->text + buffer->length, text, (size_t)add * sizeof(WCHAR));
        buffer->length += add;
    }
    buffer->text[buffer->length] = 0;
    return 1;
}

// The text a block cell gives the clipboard; NULL when it counts as absent.
static const WCHAR* ContributedText(const BlockCell* cell, ClipboardTextSource source)
{
    const WCHAR* text = source == CLIPBOARD_ENTERED_TEXT ? cell->text : cell->displayText;
    return text && text[0] ? text : NULL;
}

// Appends count copies of a one-character text; 1, or 0 after the box.
static int AppendRepeated(ClipboardText* out, const WCHAR* text, int count)
{
    for (int i = 0; i < count; i++) {
        if (!AppendClipboardText(out, text)) return 0;
    }
    return 1;
}

int RenderCellBlockText(const CellBlock* block, ClipboardTextSource source, ClipboardText* out)
{
    *out = {};
    int last = -1;    // the index of the last present cell
    for (int i = 0; i < block->cellCount; i++) {
        if (ContributedText(&block->cells[i], source)) last = i;
    }
    if (last < 0) return AppendClipboardText(out, NULL);
    const CellRange* range = &block->range.range;
    int index = 0;
    for (int row = range->firstRow; row <= block->cells[last].row; row++) {
        int column = range->firstColumn;
        for (; index < block->cellCount && block->cells[index].row == row; index++) {
            const WCHAR* text = ContributedText(&block->cells[index], source);
            if (!text) continue;
            if (!AppendRepeated(out, L"\t", block->cells[index].column - column) || !AppendClipboardText(out, text))
                return 0;
            column = block->cells[index].column;
        }
        if (!AppendClipboardText(out, L"\r\n")) return 0;
    }
    return AppendClipboardText(out, NULL);
}

// A moveable global block holding the bytes; NULL when it cannot be made.
static HGLOBAL MakeGlobalBlock(size_t size, HGLOBAL* made, void** bytes)
{
    *made = GlobalAlloc(GMEM_MOVEABLE, size);
    *bytes = *made ? GlobalLock(*made) : NULL;
    return *made;
}

// Hands the block to the clipboard as the format, or frees it when the
// clipboard does not take it; 1 when taken.
static int GiveClipboardBlock(UINT format, HGLOBAL block)
{
    if (SetClipboardData(format, block)) return 1;
    GlobalFree(block);
    return 0;
}

int RenderClipboardText(const CellBlock* block, ClipboardText* out)
{
    const Sheet* sheet = ActiveSheet();
    ClipboardTextSource source =
        sheet && (sheet->grid.viewFlags & SVF_SHOW_FORMULAS) ? CLIPBOARD_ENTERED_TEXT : CLIPBOARD_DISPLAY_TEXT;
    return RenderCellBlockText(block, source, out);
}

int PutClipboardText(const ClipboardText* text)
{
    if (!OpenClipboard(MainChildWindows.main)) return 0;
    EmptyClipboard();
    // Two bytes per UTF-16 unit hold the text in any system code page.
    size_t units = (size_t)text->length + 1;
    HGLOBAL ansi, wide;
    void* bytes;
    int given = 0;
    if (MakeGlobalBlock(units * 2, &ansi, &bytes)) {
        if (bytes) {
            WideCharToMultiByte(CP_ACP, 0, text->text, (int)units, (char*)bytes, (int)(units * 2), NULL, NULL);
            GlobalUnlock(ansi);
            given |= GiveClipboardBlock(CF_TEXT, ansi);
        } else {
            GlobalFree(ansi);
            given = 1;
        }
    }
    // The text as it is, so that other programs need no code page to read it.
    if (MakeGlobalBlock(units * sizeof(WCHAR), &wide, &bytes)) {
        if (bytes) {
            memcpy(bytes, text->text, units * sizeof(WCHAR));
            GlobalUnlock(wide);
            given |= GiveClipboardBlock(CF_UNICODETEXT, wide);
        } else {
            GlobalFree(wide);
        }
    }
    if (given) SetClipboardData(ClipboardMarkerFormat(), NULL);
    CloseClipboard();
    return 1;
}

// The rows of a pasted text, cut to the sheet: row i runs from starts[i] to
// ends[i] (before its CR); columns is the most fields of a row, at most 256.
struct PastedTextRows {
    const WCHAR* text;
    int32_t rows;
    int32_t columns;
    int32_t* starts;    // owned, rows entries
    int32_t* ends;      // owned, rows entries
};

static void FreePastedTextRows(PastedTextRows* shape)
{
    FreeAndNull(&shape->starts);
    FreeAndNull(&shape->ends);
}

// Calls visit for each row of the text (at most 65,536) with its start and
// end; the number of rows. A final CR, or CR LF, ends the last row.
template <typename Visit>
static int32_t VisitTextRows(const WCHAR* text, int32_t length, Visit visit)
{
    int32_t rows = 0, start = 0;
    for (int32_t i = 0; i < length && rows < SHEET_ROWS; i++) {
        if (text[i] != L'\r') continue;
        visit(rows++, start, i);
        start = i + 1;
        if (start < length && text[start] == L'\n') start++;
        i = start - 1;
    }
    if (rows < SHEET_ROWS && start < length) visit(rows++, start, length);
    return rows;
}

// 1 with the rows measured; 0 after the out-of-memory box.
static int MeasurePastedText(const WCHAR* text, int32_t length, PastedTextRows* shape)
{
    *shape = {text, 0, 0, NULL, NULL};
    int32_t rows = VisitTextRows(text, length, [](int32_t, int32_t, int32_t) {});
    if (!AllocOrComplain(&shape->starts, (size_t)rows * sizeof(int32_t)) ||
        !AllocOrComplain(&shape->ends, (size_t)rows * sizeof(int32_t))) {
        FreePastedTextRows(shape);
        return 0;
    }
    shape->rows = rows;
    VisitTextRows(text, length, [&](int32_t row, int32_t start, int32_t end) {
        shape->starts[row] = start;
        shape->ends[row] = end;
        int32_t fields = 1;
        for (int32_t i = start; i < end && fields < SHEET_COLUMNS; i++) fields += text[i] == L'\t';
        if (fields > shape->columns) shape->columns = fields;
    });
    return 1;
}

int SetCellFromPastedText(const WCHAR* text, int32_t first, int32_t end, int sheet, int row, int column)
{
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return 1;
    int index;
    // An empty piece over an empty position leaves it without a record.
    if (end <= first && !FindCell(&grid->cells, row, column, &index)) return 1;
    WCHAR* piece = NULL;
    if (end > first) {
        if (!AllocOrComplain(&piece, ((size_t)(end - first) + 1) * sizeof(WCHAR))) return 0;
        memcpy(piece, text + first, (size_t)(end - first) * sizeof(WCHAR));
        piece[end - first] = 0;
    }
    return SetCellText(sheet, row, column, piece, GetCellXfIndex(sheet, row, column), CELL_MARK_DEPENDENTS,
                       CELL_NO_AUTOFIT);
}

// Stores the pieces of the text over the area: a row of the area takes text
// row i (row 0 of a one-row text), its cells the fields from the left (field
// 0 of a one-column text); fields a row lacks are empty.
static void StorePastedPieces(const PastedTextRows* shape, const SheetRange* area)
{
    const CellRange* d = &area->range;
    for (int row = d->firstRow; row <= d->lastRow; row++) {
        int textRow = shape->rows == 1 ? 0 : row - d->firstRow;
        int32_t start = shape->starts[textRow], end = shape->ends[textRow];
        int32_t at = start;
        for (int column = d->firstColumn; column <= d->lastColumn; column++) {
            int32_t first = end, last = end;
            if (shape->columns == 1) {
                first = start;
            } else if (at <= end) {
                first = at;
                last = first;
                while (last < end && shape->text[last] != L'\t') last++;
                at = last + 1;
            }
            if (!SetCellFromPastedText(shape->text, first, last, area->sheet, row, column)) return;
        }
    }
}

int PasteTextIntoRange(const WCHAR* text, int32_t length, const SheetRange* destination,
                       PasteSelectionFlag selection)
{
    if (!text || length <= 0) return 0;
    SheetRange target = {(int16_t)SheetOfRange(destination), destination->range};
    PastedTextRows shape;
    if (!MeasurePastedText(text, length, &shape)) return 0;
    CellRange size = {0, 0, (uint16_t)(shape.rows - 1), (uint8_t)(shape.columns - 1)};
    int pasted = 0;
    if (CheckPasteSize(&size, &target)) {
        SheetRange area = PasteTargetArea(&size, &target, SHEET_ROWS - 1);
        long failures = CountAllocationFailures();
        if (PushPasteUndo(&area, PASTE_VALUES)) {
            StorePastedPieces(&shape, &area);
            RefitRowHeights(&area);
            pasted = FinishPaste(&target, &area, selection, failures);
        }
    }
    FreePastedTextRows(&shape);
    return pasted;
}

// The clipboard's text in an owned buffer (*text NULL when there is none),
// each format read no further than its global block; 1, or 0 after the box.
static int ReadClipboardText(WCHAR** text, int32_t* length)
{
    *text = NULL;
    *length = 0;
    if (!OpenClipboard(MainChildWindows.main)) return 1;
    int ok = 1;
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    HANDLE ansi = wide ? NULL : GetClipboardData(CF_TEXT);
    HANDLE block = wide ? wide : ansi;
    const void* bytes = block ? GlobalLock(block) : NULL;
    if (bytes) {
        size_t size = GlobalSize(block);
        if (wide) {
            size_t units = wcsnlen((const WCHAR*)bytes, size / sizeof(WCHAR));
            if (units > 0 && units < INT32_MAX && (ok = AllocOrComplain(text, (units + 1) * sizeof(WCHAR)))) {
                memcpy(*text, bytes, units * sizeof(WCHAR));
                *length = (int32_t)units;
            }
        } else {
            size_t count = strnlen((const char*)bytes, size);
            int units = count > 0 && count < INT32_MAX
                            ? MultiByteToWideChar(CP_ACP, 0, (const char*)bytes, (int)count, NULL, 0)
                            : 0;
            if (units > 0 && (ok = AllocOrComplain(text, ((size_t)units + 1) * sizeof(WCHAR)))) {
                *length = MultiByteToWideChar(CP_ACP, 0, (const char*)bytes, (int)count, *text, units);
            }
        }
        if (*text) (*text)[*length] = 0;
        GlobalUnlock(block);
    }
    CloseClipboard();
    return ok;
}

int PasteClipboardText(const SheetRange* destination, PasteSelectionFlag selection)
{
    WCHAR* text;
    int32_t length;
    if (!ReadClipboardText(&text, &length)) return 0;
    int pasted = PasteTextIntoRange(text, length, destination, selection);
    FreeAndNull(&text);
    return pasted;
}
