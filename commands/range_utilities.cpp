// Range utilities the commands share: the block of filled cells around a cell
// (FindCurrentRegion), a range clipped to the used area (ClipRangeToUsedArea)
// and a range written as reference text (FormatRangeReference).
#include "commands/commands.h"
#include "workbook/cells.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"

#include <wchar.h>

enum { REGION_LAST_ROW = 65535, REGION_LAST_COLUMN = 255 };

// A position counts as filled when its cell has entered text.
static int IsFilled(int sheet, int row, int column)
{
    return GetCellTextOrNull(sheet, row, column) != NULL;
}

static int RowHasFilled(int sheet, int row, int firstColumn, int lastColumn)
{
    for (int column = firstColumn; column <= lastColumn; column++) {
        if (IsFilled(sheet, row, column)) return 1;
    }
    return 0;
}

static int ColumnHasFilled(int sheet, int column, int firstRow, int lastRow)
{
    for (int row = firstRow; row <= lastRow; row++) {
        if (IsFilled(sheet, row, column)) return 1;
    }
    return 0;
}

// The rectangle being grown, as plain integers.
struct RegionEdges {
    int top, left, bottom, right;
};

// One round of growth: up (with the corners above), left, right, down (with
// the corners below). 1 when the rectangle grew, which calls for another round.
static int GrowRegionOnce(int sheet, RegionEdges* e)
{
    int grew = 0;
    if (e->top > 0) {
        if (e->left > 0 && IsFilled(sheet, e->top - 1, e->left - 1)) {
            e->top--;
            e->left--;
            grew = 1;
        }
        if (e->top > 0 && RowHasFilled(sheet, e->top - 1, e->left, e->right)) {
            e->top--;
            grew = 1;
        }
        if (e->top > 0 && e->right < REGION_LAST_COLUMN && IsFilled(sheet, e->top - 1, e->right + 1)) {
            e->top--;
            e->right++;
            grew = 1;
        }
    }
    if (e->left > 0 && ColumnHasFilled(sheet, e->left - 1, e->top, e->bottom)) {
        e->left--;
        grew = 1;
    }
    if (e->right < REGION_LAST_COLUMN && ColumnHasFilled(sheet, e->right + 1, e->top, e->bottom)) {
        e->right++;
        grew = 1;
    }
    if (e->left > 0 && e->bottom < REGION_LAST_ROW && IsFilled(sheet, e->bottom + 1, e->left - 1)) {
        e->bottom++;
        e->left--;
        grew = 1;
    }
    if (e->bottom < REGION_LAST_ROW && RowHasFilled(sheet, e->bottom + 1, e->left, e->right)) {
        e->bottom++;
        grew = 1;
    }
    if (e->right < REGION_LAST_COLUMN && e->bottom < REGION_LAST_ROW && IsFilled(sheet, e->bottom + 1, e->right + 1)) {
        e->bottom++;
        e->right++;
        grew = 1;
    }
    return grew;
}

// Takes an empty edge off the sides that still lie on the start cell; 0 when
// the start cell's row or column is all there is and it is empty.
static int TrimRegion(int sheet, int row, int column, RegionEdges* e)
{
    if (e->top == row && !RowHasFilled(sheet, e->top, e->left, e->right)) {
        if (e->bottom == row) return 0;
        e->top++;
    }
    if (e->bottom == row && !RowHasFilled(sheet, e->bottom, e->left, e->right)) {
        if (e->top == row) return 0;
        e->bottom--;
    }
    if (e->left == column && !ColumnHasFilled(sheet, e->left, e->top, e->bottom)) {
        if (e->right == column) return 0;
        e->left++;
    }
    if (e->right == column && !ColumnHasFilled(sheet, e->right, e->top, e->bottom)) {
        if (e->left == column) return 0;
        e->right--;
    }
    return 1;
}

// 1 when a cell of the row holds a SUBTOTAL call (any case): a totals row.
static int IsTotalsRow(int sheet, int row, int firstColumn, int lastColumn)
{
    for (int column = firstColumn; column <= lastColumn; column++) {
        const WCHAR* text = GetCellTextOrNull(sheet, row, column);
        if (text && ContainsTextNoCase(text, L"SUBTOTAL(")) return 1;
    }
    return 0;
}

int FindCurrentRegion(int sheet, CellAddress cell, CellRange* out)
{
    RegionEdges e = {cell.row, cell.column, cell.row, cell.column};
    while (GrowRegionOnce(sheet, &e)) {
    }
    if (!TrimRegion(sheet, cell.row, cell.column, &e)) return 0;
    if (e.bottom > e.top && IsTotalsRow(sheet, e.bottom, e.left, e.right)) e.bottom--;
    *out = {(uint16_t)e.top, (uint8_t)e.left, (uint16_t)e.bottom, (uint8_t)e.right};
    return 1;
}

void ClipRangeToUsedArea(int sheet, CellRange* range)
{
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return;
    CellAddress used;
    FindUsedRange(&grid->cells, &used);
    if (range->lastRow > range->firstRow && range->lastRow > used.row) {
        range->lastRow = used.row < range->firstRow ? range->firstRow : used.row;
    }
    if (range->lastColumn > range->firstColumn && range->lastColumn > used.column) {
        range->lastColumn = used.column < range->firstColumn ? range->firstColumn : used.column;
    }
}

// The reference text as it is built: bounded, always terminated.
struct ReferenceText {
    WCHAR text[MAX_PATH + 160];
    int length;
};

static void AppendReference(ReferenceText* out, const WCHAR* part)
{
    int room = (int)(sizeof out->text / sizeof(WCHAR)) - 1 - out->length;
    int length = (int)wcslen(part);
    if (length > room) length = room;
    wmemcpy(out->text + out->length, part, (size_t)length);
    out->length += length;
    out->text[out->length] = 0;
}

// A name inside apostrophes, an apostrophe in it doubled as formulas read it.
static void AppendQuotedName(ReferenceText* out, const WCHAR* name)
{
    for (const WCHAR* c = name; *c; c++) {
        WCHAR one[3] = {*c, (WCHAR)(*c == L'\'' ? L'\'' : 0), 0};
        AppendReference(out, one);
    }
}

static void AppendSheetPrefix(ReferenceText* out, const Workbook* book, int sheet, int flags)
{
    const WCHAR* file = book->path ? GetFileNamePart(book->path) : L"";
    const WCHAR* name = book->sheets[sheet]->name;
    int quoted = NameNeedsQuotes(name) || ((flags & REF_WORKBOOK_NAME) && NameNeedsQuotes(file));
    if (quoted) AppendReference(out, L"'");
    if (flags & REF_WORKBOOK_NAME) {
        AppendReference(out, L"[");
        if (quoted) AppendQuotedName(out, file);
        else AppendReference(out, file);
        AppendReference(out, L"]");
    }
    if (quoted) AppendQuotedName(out, name);
    else AppendReference(out, name);
    if (quoted) AppendReference(out, L"'");
    AppendReference(out, L"!");
}

// One cell: A1 style with "$" before each absolute part, or R1C1 with the
// relative parts in brackets.
static void AppendCellReference(ReferenceText* out, int row, int column, int rowAbsolute, int columnAbsolute,
                                int a1Style)
{
    if (a1Style) {
        WCHAR address[16];
        FormatCellAddress(row, column, rowAbsolute ? ROW_ABSOLUTE : ROW_RELATIVE,
                          columnAbsolute ? COLUMN_ABSOLUTE : COLUMN_RELATIVE, address);
        AppendReference(out, address);
        return;
    }
    WCHAR part[32];
    swprintf(part, 32, rowAbsolute ? L"R%d" : L"R[%d]", row + 1);
    AppendReference(out, part);
    swprintf(part, 32, columnAbsolute ? L"C%d" : L"C[%d]", column + 1);
    AppendReference(out, part);
}

WCHAR* FormatRangeReference(const SheetRange* range, int flags)
{
    static ReferenceText shared;
    ReferenceText built = {};
    Workbook* book = CurrentWorkbook();
    if (flags & REF_EQUALS) AppendReference(&built, L"=");
    if (range->sheet != -1 && book && range->sheet >= 0 && range->sheet < book->sheetCount) {
        AppendSheetPrefix(&built, book, range->sheet, flags);
    }
    const CellRange& r = range->range;
    int a1Style = (flags & REF_A1_STYLE) != 0;
    int firstRowAbsolute = (flags & REF_FIRST_ROW_ABSOLUTE) != 0;
    int firstColumnAbsolute = (flags & REF_FIRST_COLUMN_ABSOLUTE) != 0;
    int lastRowAbsolute = (flags & REF_LAST_ROW_ABSOLUTE) != 0;
    int lastColumnAbsolute = (flags & REF_LAST_COLUMN_ABSOLUTE) != 0;
    AppendCellReference(&built, r.firstRow, r.firstColumn, firstRowAbsolute, firstColumnAbsolute, a1Style);
    int singleCell = r.firstRow == r.lastRow && r.firstColumn == r.lastColumn;
    if (!singleCell || firstRowAbsolute != lastRowAbsolute || firstColumnAbsolute != lastColumnAbsolute) {
        AppendReference(&built, L":");
        AppendCellReference(&built, r.lastRow, r.lastColumn, lastRowAbsolute, lastColumnAbsolute, a1Style);
    }
    if (flags & REF_OWNED_COPY) {
        WCHAR* copy = NULL;
        DupString(&copy, built.text);
        return copy;
    }
    shared = built;
    return shared.text;
}
