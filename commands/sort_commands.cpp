// Sorting a range of the active sheet by up to three keys: the order of two
// cells (CompareSortCells), the range and header guessed from the selection,
// SortRange, which renumbers the cells in place, and Data > Sort with its
// dialog. Lines whose keys compare equal keep their order: the merge sort
// below is stable and iterative, so sorted input costs no stack depth.
#include "commands/commands.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/drawing_objects.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"
#include "workbook/services.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"
#include "resources/resource_ids.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <algorithm>

// Sorting is planned first and carried out after. The range, keys and options live in
// SortSettings, which the dialog fills and SortRange reads. One record is built per line with its
// key cells, an index list is merge sorted by comparing those records, and the result is turned
// into a new line number for each old line. Cells then get new coordinates in place, formulas are
// adjusted, and the cell vector is put back in order. A line is a row, or a column when sorting by
// columns, and keys are offsets within the range, with a negative one meaning unused.
SortSettingsRecord SortSettings = SORT_SETTINGS_INITIAL;

// The second value caps how many lines FillSortKeyCombos offers as keys, however large the range
// is.
enum { SORT_KEY_COUNT = 3, SORT_COMBO_LINES = 20 };

// ---------------------------------------------------------------------------
// The order of two cells
// ---------------------------------------------------------------------------

static int IsBlankSortCell(const Cell* cell)
{
    // Blank is decided by the input, not by the value: a formula whose result is an empty text has
    // input and is sorted as a text.
    return !cell || !cell->inputText || !cell->inputText[0];
}

// The rank of a value's kind among non-blank cells: numbers, texts, logicals,
// errors ascending, the reverse descending; anything else (a text that gives
// no value) after them in either direction.
static int SortKindRank(const Cell* cell, int ascending)
{
    int rank;
    switch (cell->value.type) {
    case VAL_NUMBER: rank = 0; break;
    case VAL_TEXT: rank = 1; break;
    case VAL_LOGICAL: rank = 2; break;
    case VAL_ERROR: rank = 3; break;
    default: return 4;
    }
    // Descending mirrors the ranks, so errors get 0, logicals 1, texts 2 and numbers 3. The
    // default case has returned 4 already and therefore stays last in both directions.
    return ascending ? rank : 3 - rank;
}

static WCHAR FoldSortUnit(WCHAR unit, SortCaseFlag sensitivity)
{
    // Only A to Z are folded, by adding 32, so 'A' (65) becomes 'a' (97). Accented and other
    // letters keep their code even when case is ignored.
    return sensitivity == SORT_IGNORE_CASE && unit >= L'A' && unit <= L'Z' ? (WCHAR)(unit + 32) : unit;
}

// -1, 0 or 1 for two texts by UTF-16 code units.
static int CompareSortTexts(const WCHAR* a, const WCHAR* b, SortCaseFlag sensitivity)
{
    if (!a) a = L"";
    if (!b) b = L"";
    for (;; a++, b++) {
        // The terminator takes part as 0, so a text that is the start of another goes first: "ab"
        // comes before "abc", where 0 meets 'c'.
        WCHAR x = FoldSortUnit(*a, sensitivity), y = FoldSortUnit(*b, sensitivity);
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
}

// Decides in three steps: blanks, then kinds, then values of the same kind. The cells must already
// hold valid values, since nothing is evaluated here; PlanSortedLines takes care of that.
int CompareSortCells(const Cell* a, const Cell* b, int ascending, SortCaseFlag sensitivity)
{
    int blankA = IsBlankSortCell(a), blankB = IsBlankSortCell(b);
    // Handled before the direction is looked at, so blank cells end up last in a descending sort
    // too.
    if (blankA || blankB) return blankA && blankB ? SORT_EQUAL : blankA ? SORT_B_FIRST : SORT_A_FIRST;
    int rankA = SortKindRank(a, ascending), rankB = SortKindRank(b, ascending);
    // The ranks already contain the direction, so this result must not be reversed again as the
    // value comparison below is.
    if (rankA != rankB) return rankA < rankB ? SORT_A_FIRST : SORT_B_FIRST;
    int order = 0;
    switch (a->value.type) {
    case VAL_NUMBER: order = a->value.number < b->value.number ? -1 : a->value.number > b->value.number ? 1 : 0; break;
    case VAL_TEXT: order = CompareSortTexts(a->value.text, b->value.text, sensitivity); break;
    case VAL_LOGICAL: order = a->value.logical - b->value.logical; break;
    // Two errors count as equal whatever they are, so the next key or the old order decides
    // between them.
    default: order = 0; break;
    }
    if (order == 0) return SORT_EQUAL;
    if (!ascending) order = -order;
    return order < 0 ? SORT_A_FIRST : SORT_B_FIRST;
}

// ---------------------------------------------------------------------------
// The range and the header
// ---------------------------------------------------------------------------

static SortCaseFlag SortCaseOfSettings()
{
    return (SortSettings.options & SORT_CASE_SENSITIVE) ? SORT_MATCH_CASE : SORT_IGNORE_CASE;
}

// When this is set, the lines that move are columns and the keys are rows; otherwise the other way
// round.
static int SortsColumns()
{
    return (SortSettings.options & SORT_BY_COLUMNS) != 0;
}

// The cell at the position with a valid value, or NULL.
static Cell* EvaluatedCellAt(int sheet, int row, int column)
{
    SheetRange address = MakeSheetRange(sheet, row, column, row, column);
    Cell* cell = FindCellAt(&address);
    // A cell whose value is out of date is computed first, as SortLineKind looks at the type of
    // the value.
    if (cell && cell->state < CS_VALUE_VALID) EvaluateCell(sheet, cell);
    return cell;
}

// Fixes the range that the dialog and SortRange work on. A selection of several cells is taken as
// it stands; a single cell is widened to the region around it.
void SetSortRangeFromSelection()
{
    Workbook* book = CurrentWorkbook();
    if (!book) return;
    int sheet = book->activeSheet;
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return;
    CellRange region;
    // The region is also selected on the sheet, so the user sees what will be sorted.
    if (IsSingleCellSelection(grid) && FindCurrentRegion(sheet, grid->activeCell, &region)) SelectRange(&region);
    CellRange range = grid->selection;
    // Cuts a selection such as whole columns down to the used area, so that no records are built
    // for the empty lines beyond it.
    ClipRangeToUsedArea(sheet, &range);
    SortSettings.range = {(int16_t)sheet, range};
}

// 1 every position of the line holds a number, 2 every one a text, else 0.
static int SortLineKind(int sheet, const CellRange* range, int line, int byColumns)
{
    int first = byColumns ? range->firstRow : range->firstColumn;
    int last = byColumns ? range->lastRow : range->lastColumn;
    // -1 means that no position has been looked at yet, which keeps the first cell's kind apart
    // from a real 0.
    int kind = -1;
    for (int position = first; position <= last; position++) {
        Cell* cell = byColumns ? EvaluatedCellAt(sheet, position, line) : EvaluatedCellAt(sheet, line, position);
        int here = !cell ? 0 : cell->value.type == VAL_NUMBER ? 1 : cell->value.type == VAL_TEXT ? 2 : 0;
        if (kind == -1) kind = here;
        // One missing cell, one other kind or a mix of numbers and texts settles the answer as 0,
        // so the scan stops early.
        if (here != kind || here == 0) return 0;
    }
    return kind < 0 ? 0 : kind;
}

// Takes the first line for a header when its kind differs from that of the second. "Name, Age"
// over "Bob, 30" gives 2 against 0, so a header; over "Bob, Oslo" it gives 2 against 2, so none.
void GuessSortHeader()
{
    const CellRange* r = &SortSettings.range.range;
    int byColumns = SortsColumns();
    int first = byColumns ? r->firstColumn : r->firstRow;
    int last = byColumns ? r->lastColumn : r->lastRow;
    SortSettings.options &= ~SORT_HEADER;
    // With a single line there is nothing to compare, and the flag stays cleared from the line
    // above.
    if (last <= first) return;
    int sheet = SortSettings.range.sheet;
    if (SortLineKind(sheet, r, first, byColumns) != SortLineKind(sheet, r, first + 1, byColumns))
        SortSettings.options |= SORT_HEADER;
}

// ---------------------------------------------------------------------------
// Sorting
// ---------------------------------------------------------------------------

// One line of the range being sorted.
struct SortKeyRow {
    Cell* keys[SORT_KEY_COUNT];  // the key cells of the line; NULL = none or the key not in use
    uint16_t oldLine;            // the line's row (column) before sorting
    uint16_t newLine;            // where the line first line + this index moves to
};

// -1 when line a goes before line b, else 1: keys in turn, then the old
// order, which keeps equal lines as they were.
static int CompareSortKeyRows(const SortKeyRow* a, const SortKeyRow* b, SortCaseFlag sensitivity)
{
    for (int k = 0; k < SORT_KEY_COUNT; k++) {
        // The first unused key ends the list: with keys 0, -1, 2 only the first one counts.
        // PlanSortedLines stops at the same point when it collects the key cells.
        if (SortSettings.keys[k] < 0) break;
        int order = CompareSortCells(a->keys[k], b->keys[k], SortSettings.ascending[k], sensitivity);
        if (order != SORT_EQUAL) return order == SORT_A_FIRST ? -1 : 1;
    }
    // Old line numbers differ between records, so two different lines never compare as equal and
    // the result is fully determined.
    return a->oldLine < b->oldLine ? -1 : 1;
}

// Bottom-up merge sort of the index list by the records' order; 1, or 0
// after the out-of-memory box with the list unchanged.
static int MergeSortKeyRows(const SortKeyRow* rows, uint32_t* order, int count)
{
    uint32_t* spare;
    if (!AllocOrComplain(&spare, (size_t)count * sizeof(uint32_t))) return 0;
    SortCaseFlag sensitivity = SortCaseOfSettings();
    uint32_t* from = order;
    uint32_t* to = spare;
    // Each pass merges sorted runs of this width into runs twice as long, then the two buffers
    // trade places. Five lines take three passes, with widths 1, 2 and 4.
    for (int width = 1; width < count; width *= 2) {
        for (int start = 0; start < count; start += 2 * width) {
            // Both bounds are clamped for a short tail. With 5 lines, width 2 and start 4, middle
            // and end are both 5, so the lone line is just copied across.
            int middle = start + width < count ? start + width : count;
            int end = start + 2 * width < count ? start + 2 * width : count;
            int i = start, j = middle, out = start;
            // The right run gives a line only when it goes strictly before the left one; otherwise
            // the left one is taken, so earlier lines keep their lead.
            while (i < middle && j < end)
                to[out++] = CompareSortKeyRows(&rows[from[j]], &rows[from[i]], sensitivity) < 0 ? from[j++] : from[i++];
            while (i < middle) to[out++] = from[i++];
            while (j < end) to[out++] = from[j++];
        }
        uint32_t* swap = from;
        from = to;
        to = swap;
    }
    // After an odd number of passes, such as the three for five lines, the sorted list lies in
    // spare and has to be copied back before spare is freed.
    if (from != order) memcpy(order, from, (size_t)count * sizeof(uint32_t));
    FreeAndNull(&spare);
    return 1;
}

// The order of the cell vector: by row, then column.
static bool CellPlaceBefore(const void* a, const void* b)
{
    const Cell* x = (const Cell*)a;
    const Cell* y = (const Cell*)b;
    return x->row != y->row ? x->row < y->row : x->column < y->column;
}

// Moves the cells of the range to the lines the records give; a moved
// formula's relative references move with it, as a copy's would.
static void RenumberSortedCells(int sheet, GridBody* grid, const CellRange* r, const SortKeyRow* rows, int firstLine,
                                int byColumns)
{
    SettleSortedVector(&grid->cells);
    int start;
    // The search is used for its position: start receives the place in the vector where the first
    // row begins, whether or not a cell stands in column 0.
    FindCell(&grid->cells, r->firstRow, 0, &start);
    int end = start;
    // The vector runs by row, so this walk also passes cells left and right of the range. They are
    // skipped but stay in the slice that is sorted afterwards. Cells change their coordinates
    // without changing their place in the vector, so each one is visited once, with its old line
    // still in it.
    for (; end < grid->cells.count; end++) {
        Cell* cell = (Cell*)grid->cells.items.block[end];
        if (cell->row > r->lastRow) break;
        if (cell->column < r->firstColumn || cell->column > r->lastColumn) continue;
        int line = byColumns ? cell->column : cell->row;
        // A cell ahead of the first data line has no record, and the index below would be
        // negative.
        if (line < firstLine) continue;
        // A signed shift: a line going from 7 to 3 gives -4, one that stays gives 0 and needs no
        // work.
        int moved = rows[line - firstLine].newLine - line;
        if (moved == 0) continue;
        int rowDelta = byColumns ? 0 : moved, columnDelta = byColumns ? moved : 0;
        int rewritten = 0;
        if (cell->precedentCount > 0) {
            // The text is adjusted by the same shift as the cell: a formula =A5*2 moved from row 5
            // to row 3 becomes =A3*2.
            WCHAR* text = AdjustFormulaRefs(REWRITE_COPY, sheet, cell->inputText, NULL, rowDelta, columnDelta,
                                            REWRITE_KEEP_SHEETS);
            // On failure the old text is kept and the loop goes on; SortRange notices through the
            // count of allocation failures and undoes the whole sort.
            if (text) cell->inputText = text;
            rewritten = 1;
        }
        // The new place is stored before the precedents are scanned, so the scan gets the cell
        // where it now stands.
        cell->row = (uint16_t)(cell->row + rowDelta);
        cell->column = (uint8_t)(cell->column + columnDelta);
        // A formula without precedents may still read its own position (ROW()).
        if (rewritten) ScanFormulaPrecedents(sheet, cell);
        if (rewritten || (cell->inputText && ClassifyInput(sheet, cell->inputText, NULL) == INPUT_FORMULA))
            cell->state = CS_DIRTY;
    }
    // Brings the vector back into the order that lookups depend on. The slice is enough, because
    // no cell leaves the rows of the range.
    std::sort(grid->cells.items.block + start, grid->cells.items.block + end, CellPlaceBefore);
    NoteCellChange();
}

// Comments are drawing objects with an anchor of their own and don't follow the cells by
// themselves. Only the anchor's row changes, which is why SortRange calls this for sorted rows and
// not for sorted columns.
static void MoveSortedComments(int sheet, GridBody* grid, const CellRange* r, const SortKeyRow* rows, int firstLine)
{
    for (int i = 0; i < grid->objectCount; i++) {
        const DrawingObject* object = &grid->objects[i];
        // The row test keeps the index into rows from going negative, and RangeHoldsCell keeps it
        // from running past the last line.
        if (object->type != OT_COMMENT || object->commentRow < firstLine ||
            !RangeHoldsCell(r, object->commentRow, object->commentColumn))
            continue;
        int target = rows[object->commentRow - firstLine].newLine;
        if (target != object->commentRow) MoveCommentAnchor(sheet, i, target, object->commentColumn);
    }
}

// Builds the records of the lines from firstLine to lastLine and gives each
// its new line; 0 after the out-of-memory box.
static int PlanSortedLines(int sheet, const CellRange* r, int firstLine, int lastLine, int byColumns, SortKeyRow** out)
{
    int count = lastLine - firstLine + 1;
    SortKeyRow* rows;
    uint32_t* order;
    // Zeroed memory leaves the key pointers NULL, so a line without a cell at a key position
    // compares as blank and goes last.
    if (!AllocZeroed(&rows, (size_t)count * sizeof(SortKeyRow))) return 0;
    if (!AllocOrComplain(&order, (size_t)count * sizeof(uint32_t))) {
        FreeAndNull(&rows);
        return 0;
    }
    for (int i = 0; i < count; i++) {
        rows[i].oldLine = (uint16_t)(firstLine + i);
        order[i] = (uint32_t)i;
    }
    // One walk over the range's cells finds every key cell.
    CellRangeCursor cursor = StartSheetRangeCursor(sheet, r);
    for (Cell* cell; (cell = StepCellRangeCursor(&cursor));) {
        int line = byColumns ? cell->column : cell->row;
        // Keys are stored relative to the range: in B2:E9, column C has offset 1.
        int offset = byColumns ? cell->row - r->firstRow : cell->column - r->firstColumn;
        for (int k = 0; k < SORT_KEY_COUNT && SortSettings.keys[k] >= 0; k++) {
            if (SortSettings.keys[k] != offset) continue;
            // This is where values are made valid for the comparisons, which only read them.
            if (cell->state < CS_VALUE_VALID) EvaluateCell(sheet, cell);
            rows[line - firstLine].keys[k] = cell;
        }
    }
    if (!MergeSortKeyRows(rows, order, count)) {
        FreeAndNull(&order);
        FreeAndNull(&rows);
        return 0;
    }
    for (int rank = 0; rank < count; rank++) rows[order[rank]].newLine = (uint16_t)(firstLine + rank);
    FreeAndNull(&order);
    *out = rows;
    return 1;
}

// Returns 1 when the range is sorted, even if there was at most one data line, and 0 when it was
// refused or had to be given up.
int SortRange()
{
    SheetRange whole = SortSettings.range;
    int sheet = whole.sheet;
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return 0;
    // Merged cells and arrays can't be split up line by line, so such a range is refused before
    // anything is recorded or changed.
    if (RejectMergedCellsInRange(&whole, MERGE_WARN) || RejectArrayInRange(&whole)) return 0;
    // The record is more than the user's undo: it is also the way back if a formula can't be
    // rewritten halfway through. Without it the sort doesn't start.
    if (!PushRangeUndoWhole(UNDO_SORT, &whole)) return 0;
    int byColumns = SortsColumns();
    // Points into the settings, so the narrowing below lasts beyond this call, while whole keeps
    // the full range that the undo record was made from.
    CellRange* r = &SortSettings.range.range;
    // The header is a line in the direction of sorting: the first row for rows, the first column
    // for columns. With a header in row 1, the data starts at row 2.
    int firstLine = (byColumns ? r->firstColumn : r->firstRow) + ((SortSettings.options & SORT_HEADER) ? 1 : 0);
    int lastLine = byColumns ? r->lastColumn : r->lastRow;
    // Without the header the settings keep the data lines alone, as a sort
    // started again from them would see them.
    if (firstLine <= lastLine) {
        if (byColumns) r->firstColumn = (uint8_t)firstLine;
        else r->firstRow = (uint16_t)firstLine;
    }
    if (lastLine > firstLine) {
        SortKeyRow* rows = NULL;
        if (!PlanSortedLines(sheet, r, firstLine, lastLine, byColumns, &rows)) {
            // No cell has been touched yet, so the record is simply dropped instead of being
            // carried out.
            DiscardTopUndoRecord();
            return 0;
        }
        // Taken just before the cells are changed, so that any difference afterwards stems from
        // the rewriting.
        long failures = CountAllocationFailures();
        RenumberSortedCells(sheet, grid, r, rows, firstLine, byColumns);
        if (!byColumns) MoveSortedComments(sheet, grid, r, rows, firstLine);
        FreeAndNull(&rows);
        // A formula that could not be rewritten would read the wrong cells:
        // the record just pushed puts the range back as it was.
        if (failures != CountAllocationFailures()) {
            ExecuteUndo();
            return 0;
        }
    }
    // Built from the narrowed range, so the hyperlinks of a header line are left alone.
    SheetRange sorted = {(int16_t)sheet, *r};
    RemoveHyperlinksInRange(&sorted);
    InvalidateRangeDependents(&sorted);
    InvalidateGridArea();
    RefreshFormulaBar();
    CurrentWorkbook()->modified = 1;
    return 1;
}

// ---------------------------------------------------------------------------
// The dialog
// ---------------------------------------------------------------------------

static const DialogControlText SortDialogTexts[] = {
    {0, IDS_SORT_CAPTION},
    {IDC_SORT_LABEL, IDS_SORT_CAPTION},
    {IDC_SORT_KEY_LABEL, IDS_SORT_KEY_LABEL},
    {IDC_SORT_ASCENDING_FIRST, IDS_SORT_ASCENDING},
    {IDC_SORT_ASCENDING_FIRST + 1, IDS_SORT_ASCENDING},
    {IDC_SORT_ASCENDING_FIRST + 2, IDS_SORT_ASCENDING},
    {IDC_SORT_DESCENDING_FIRST, IDS_SORT_DESCENDING},
    {IDC_SORT_DESCENDING_FIRST + 1, IDS_SORT_DESCENDING},
    {IDC_SORT_DESCENDING_FIRST + 2, IDS_SORT_DESCENDING},
    {IDC_SORT_HEADER, IDS_SORT_HEADER},
    {IDC_SORT_MATCH_CASE, IDS_SORT_MATCH_CASE},
    {IDOK, IDS_SORT_OK},
    {IDCANCEL, IDS_SORT_CANCEL},
};

// Gives the cell's displayed text as a key name. A missing or empty cell gives 0 and an empty
// string, and the caller then falls back on the row number or column letters.
int GetSortKeyCaption(int sheet, int row, int column, WCHAR* out, int capacity)
{
    out[0] = 0;
    SheetRange address = MakeSheetRange(sheet, row, column, row, column);
    Cell* cell = FindCellAt(&address);
    if (!cell) return 0;
    WCHAR* text = GetCellDisplayText(sheet, cell);
    if (!text) return 0;
    wcsncpy(out, text, (size_t)capacity - 1);
    // wcsncpy writes no terminator when it cuts a long text off, so the last place is always set.
    out[capacity - 1] = 0;
    // The display text is a copy that this function has to free.
    FreeAndNull(&text);
    return out[0] != 0;
}

// The pattern with the name in place of its "%s", into out.
static void FormatSortKeyName(const WCHAR* pattern, const WCHAR* name, WCHAR* out, int capacity)
{
    int used = 0, n = 0;
    // Stops one short of capacity to leave room for the terminator, cutting long names. Only the
    // first "%s" is replaced: "Row %s" with "12" gives "Row 12".
    for (const WCHAR* p = pattern; *p && n < capacity - 1; p++) {
        if (!used && p[0] == L'%' && p[1] == L's') {
            for (const WCHAR* a = name; *a && n < capacity - 1; a++) out[n++] = *a;
            used = 1;
            p++;
        } else {
            out[n++] = *p;
        }
    }
    out[n] = 0;
}

// Rebuilds the three lists from the current state of the dialog. The second and third start with
// an entry for no key, so their indexes are one higher than in the first, and ApplySortDialog has
// to take that off again.
void FillSortKeyCombos(HWND dialog)
{
    for (int id = IDC_SORT_KEY_FIRST; id < IDC_SORT_KEY_FIRST + SORT_KEY_COUNT; id++) {
        SendDlgItemMessageW(dialog, id, CB_RESETCONTENT, 0, 0);
        if (id != IDC_SORT_KEY_FIRST)
            SendDlgItemMessageWide(dialog, id, CB_ADDSTRING, 0, (LPARAM)LoadUiString(IDS_SORT_NO_KEY));
    }
    const SheetRange* range = &SortSettings.range;
    const CellRange* r = &range->range;
    // Orientation and header are read from the controls, not from SortSettings, because a change
    // in the dialog isn't stored until OK.
    int byColumns = SendDlgItemMessageW(dialog, IDC_SORT_ORIENTATION, CB_GETCURSEL, 0, 0) == 1;
    int header = IsDlgItemChecked(dialog, IDC_SORT_HEADER);
    int first = byColumns ? r->firstRow : r->firstColumn;
    int last = byColumns ? r->lastRow : r->lastColumn;
    for (int line = first; line <= last && line < first + SORT_COMBO_LINES; line++) {
        WCHAR entry[256];
        // With a header, the caption comes from the first cell of each line offered. If it is
        // empty, the bracketed form of the plain name is used instead.
        int captioned = header && (byColumns ? GetSortKeyCaption(range->sheet, line, r->firstColumn, entry, 256)
                                             : GetSortKeyCaption(range->sheet, r->firstRow, line, entry, 256));
        if (!captioned) {
            UINT format = byColumns ? (header ? IDS_SORT_ROW_BRACKETED : IDS_SORT_ROW)
                                    : (header ? IDS_SORT_COLUMN_BRACKETED : IDS_SORT_COLUMN);
            const WCHAR* name = byColumns ? FormatRowNumber(line) : FormatColumnLetters(line);
            FormatSortKeyName(LoadUiString(format), name, entry, 256);
        }
        for (int id = IDC_SORT_KEY_FIRST; id < IDC_SORT_KEY_FIRST + SORT_KEY_COUNT; id++)
            SendDlgItemMessageWide(dialog, id, CB_ADDSTRING, 0, (LPARAM)entry);
    }
    // Index 0 means the first line for the first key and no key for the other two.
    for (int id = IDC_SORT_KEY_FIRST; id < IDC_SORT_KEY_FIRST + SORT_KEY_COUNT; id++)
        SendDlgItemMessageW(dialog, id, CB_SETCURSEL, 0, 0);
}

static void InitSortDialog(HWND dialog)
{
    // The order matters: the header guess needs the range, and FillSortKeyCombos below reads the
    // header box and the orientation list, so both must be set before it.
    SetSortRangeFromSelection();
    GuessSortHeader();
    SetDialogTexts(dialog, SortDialogTexts, (int)(sizeof SortDialogTexts / sizeof SortDialogTexts[0]));
    SetDlgItemCheck(dialog, IDC_SORT_HEADER, (SortSettings.options & SORT_HEADER) != 0);
    // Rows are added first and columns second, so index 1 stands for columns wherever the list is
    // read.
    SendDlgItemMessageWide(dialog, IDC_SORT_ORIENTATION, CB_ADDSTRING, 0, (LPARAM)LoadUiString(IDS_SORT_ROWS));
    SendDlgItemMessageWide(dialog, IDC_SORT_ORIENTATION, CB_ADDSTRING, 0, (LPARAM)LoadUiString(IDS_SORT_COLUMNS));
    SendDlgItemMessageW(dialog, IDC_SORT_ORIENTATION, CB_SETCURSEL, SortsColumns() ? 1 : 0, 0);
    FillSortKeyCombos(dialog);
    const GridBody* grid = SheetGrid(SortSettings.range.sheet);
    const CellRange* r = &SortSettings.range.range;
    if (grid) {
        // Offers the active cell's own line as the first key: with D7 active in B2:F20, column 3 -
        // 1 gives entry 2.
        int active = SortsColumns() ? grid->activeCell.row - r->firstRow : grid->activeCell.column - r->firstColumn;
        // A line beyond the entries offered clears the selection of the list, and ApplySortDialog
        // reads that as entry 0.
        if (active >= 0) SendDlgItemMessageW(dialog, IDC_SORT_KEY_FIRST, CB_SETCURSEL, (WPARAM)active, 0);
    }
    for (int k = 0; k < SORT_KEY_COUNT; k++) {
        SetDlgItemCheck(dialog, IDC_SORT_ASCENDING_FIRST + k, SortSettings.ascending[k] != 0);
        SetDlgItemCheck(dialog, IDC_SORT_DESCENDING_FIRST + k, SortSettings.ascending[k] == 0);
    }
    SetDlgItemCheck(dialog, IDC_SORT_MATCH_CASE, (SortSettings.options & SORT_CASE_SENSITIVE) != 0);
}

static void ApplySortDialog(HWND dialog)
{
    for (int k = 0; k < SORT_KEY_COUNT; k++) {
        int chosen = (int)SendDlgItemMessageW(dialog, IDC_SORT_KEY_FIRST + k, CB_GETCURSEL, 0, 0);
        if (chosen < 0) chosen = 0;
        // Turns a list index into an offset in the range. Entry 3 of the second list is offset 2,
        // and its entry 0 becomes -1, the mark of an unused key.
        SortSettings.keys[k] = k == 0 ? chosen : chosen - 1;
        SortSettings.ascending[k] = IsDlgItemChecked(dialog, IDC_SORT_ASCENDING_FIRST + k) ? 1 : 0;
    }
    // Built up from nothing, so a box that is no longer ticked also clears its option.
    int options = 0;
    if (IsDlgItemChecked(dialog, IDC_SORT_HEADER)) options |= SORT_HEADER;
    if (IsDlgItemChecked(dialog, IDC_SORT_MATCH_CASE)) options |= SORT_CASE_SENSITIVE;
    if (SendDlgItemMessageW(dialog, IDC_SORT_ORIENTATION, CB_GETCURSEL, 0, 0) == 1) options |= SORT_BY_COLUMNS;
    SortSettings.options = options;
    SortSettings.customOrder = 1;
    SortRange();
    EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK SortDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        InitSortDialog(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    // Besides the two buttons, a new orientation or a click on the header box refills the key
    // lists, since both change the names they show; this also puts the chosen keys back to entry
    // 0.
    int id = LOWORD(wParam);
    if (id == IDOK) ApplySortDialog(dialog);
    else if (id == IDCANCEL) EndDialog(dialog, IDCANCEL);
    else if ((id == IDC_SORT_ORIENTATION && HIWORD(wParam) == CBN_SELCHANGE) ||
             (id == IDC_SORT_HEADER && HIWORD(wParam) == BN_CLICKED))
        FillSortKeyCombos(dialog);
    else return FALSE;
    return TRUE;
}

void CmdSort(WPARAM command)
{
    (void)command;
    Sheet* sheet = ActiveSheet();
    // Only worksheets and macro sheets get the dialog; with another kind or no active sheet the
    // command does nothing.
    if (!sheet || (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO)) return;
    RunCommandDialog(IDD_SORT, SortDlgProc, 0);
}
