// The advanced filter: the rows of a list that a criteria range (laid out as
// the database functions read it) lets through, optionally without repeated
// records, hidden in place or copied to another place: RunAdvancedFilter,
// and Data > Filter > Advanced Filter with its dialog. Repeated records are
// found through a hash of each row's values, so a long list costs about as
// much as reading it.
#include "commands/commands.h"
#include "functions/criteria.h"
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

#include <string.h>
#include <wchar.h>

enum { ADVANCED_FILTER_EDIT_LIMIT = 54, LAST_ROW = 65535, LAST_COLUMN = 255 };

// ---------------------------------------------------------------------------
// Repeated records
// ---------------------------------------------------------------------------

// The rows seen so far, filed by the hash of their values (open addressing).
struct RecordTable {
    int32_t* slots;         // owned: a sheet row, or -1 for an empty slot
    uint32_t mask;          // slots - 1; the slot count is a power of two
    int sheet;
    CellRange columns;      // the list: its first and last column are the fields
    SortCaseFlag sensitivity;
};

static Cell* CellOf(int sheet, int row, int column)
{
    SheetRange at = MakeSheetRange(sheet, row, column, row, column);
    Cell* cell = FindCellAt(&at);
    if (cell && cell->state < CS_VALUE_VALID) EvaluateCell(sheet, cell);
    return cell;
}

// Spreads every bit of the value over the whole word, so that values that
// differ only in their high bits (small whole numbers as doubles) still
// land in different slots.
static uint32_t SpreadBits(uint32_t value)
{
    value ^= value >> 16;
    value *= 0x85EBCA6Bu;
    value ^= value >> 13;
    value *= 0xC2B2AE35u;
    value ^= value >> 16;
    return value;
}

static uint32_t MixHash(uint32_t hash, uint32_t value)
{
    return SpreadBits(hash ^ (SpreadBits(value) + 0x9E3779B9u + (hash << 6) + (hash >> 2)));
}

// A hash that two cells CompareSortCells calls equal share.
static uint32_t HashSortCell(const Cell* cell, SortCaseFlag sensitivity)
{
    if (!cell || !cell->inputText || !cell->inputText[0]) return 1;
    switch (cell->value.type) {
    case VAL_NUMBER: {
        double number = cell->value.number == 0 ? 0 : cell->value.number;    // -0 and 0 are equal
        uint32_t words[2];
        memcpy(words, &number, sizeof words);
        return MixHash(MixHash(2, words[0]), words[1]);
    }
    case VAL_TEXT: {
        uint32_t hash = 3;
        for (const WCHAR* p = cell->value.text; p && *p; p++) {
            WCHAR unit = *p;
            if (sensitivity == SORT_IGNORE_CASE && unit >= L'A' && unit <= L'Z') unit = (WCHAR)(unit + 32);
            hash = MixHash(hash, unit);
        }
        return hash;
    }
    case VAL_LOGICAL: return MixHash(4, (uint32_t)cell->value.logical);
    case VAL_ERROR: return 5;
    default: return 6;
    }
}

static uint32_t HashRecord(const RecordTable* table, int row)
{
    uint32_t hash = 0;
    for (int column = table->columns.firstColumn; column <= table->columns.lastColumn; column++)
        hash = MixHash(hash, HashSortCell(CellOf(table->sheet, row, column), table->sensitivity));
    return hash;
}

static int EqualRecords(const RecordTable* table, int a, int b)
{
    for (int column = table->columns.firstColumn; column <= table->columns.lastColumn; column++) {
        if (CompareSortCells(CellOf(table->sheet, a, column), CellOf(table->sheet, b, column), 1,
                             table->sensitivity) != SORT_EQUAL)
            return 0;
    }
    return 1;
}

// Room for `rows` rows at most half full; 0 after the out-of-memory box.
static int StartRecordTable(RecordTable* table, int sheet, const CellRange* list, int rows)
{
    uint32_t size = 16;
    while (size < (uint32_t)rows * 2) size *= 2;
    if (!AllocOrComplain(&table->slots, size * sizeof(int32_t))) return 0;
    memset(table->slots, 0xFF, size * sizeof(int32_t));
    table->mask = size - 1;
    table->sheet = sheet;
    table->columns = *list;
    table->sensitivity = (SortSettings.options & SORT_CASE_SENSITIVE) ? SORT_MATCH_CASE : SORT_IGNORE_CASE;
    return 1;
}

// 1 when an earlier row equals the row; else the row is filed and 0.
static int SeenBefore(RecordTable* table, int row)
{
    uint32_t slot = HashRecord(table, row) & table->mask;
    for (;; slot = (slot + 1) & table->mask) {
        int32_t earlier = table->slots[slot];
        if (earlier < 0) {
            table->slots[slot] = row;
            return 0;
        }
        if (EqualRecords(table, earlier, row)) return 1;
    }
}

// ---------------------------------------------------------------------------
// Running the filter
// ---------------------------------------------------------------------------

// Marks the list's rows that pass (the header always does): 1 with *passed
// the count; 0 after the out-of-memory box.
static int FindPassingRows(const SheetRange* list, const SheetRange* criteria, int criteriaGiven, int unique,
                           uint8_t* passes, int* passed)
{
    const CellRange* r = &list->range;
    int rows = r->lastRow - r->firstRow + 1;
    RecordTable table = {};
    if (unique && !StartRecordTable(&table, list->sheet, r, rows)) return 0;
    *passed = 0;
    for (int i = 0; i < rows; i++) {
        int row = r->firstRow + i;
        int pass = 1;
        if (i > 0) {
            if (criteriaGiven && !MatchCriteriaRange(list, row, criteria)) pass = 0;
            // Every earlier record counts, whether it passed or not.
            if (unique && SeenBefore(&table, row)) pass = 0;
        }
        passes[i] = (uint8_t)pass;
        *passed += pass;
    }
    FreeAndNull(&table.slots);
    return 1;
}

static void HideFailingRows(const SheetRange* list, const uint8_t* passes)
{
    GridBody* grid = SheetGrid(list->sheet);
    const CellRange* r = &list->range;
    int hidden = 0;
    for (int row = r->firstRow + 1; row <= r->lastRow; row++) {
        if (passes[row - r->firstRow]) continue;
        RowInfo info;
        GetRowInfo(&grid->rows, row, &info);
        if (PutRowInfo(&grid->rows, row, info.flags | ROW_HIDDEN, info.height)) hidden++;
    }
    if (hidden > 0) {
        grid->filterFlags = 2;
        grid->filterRange = *r;
    }
    RefreshVolatileCells();
    UpdateObjectRects(list->sheet);
    RefreshFormulaBar();
    LayoutMainWindow();
}

// The passing rows' display texts and formats written from the top-left of
// the block, which the caller has cleared the way for; 0 after the box.
static int CopyPassingRows(const SheetRange* list, const uint8_t* passes, const SheetRange* block)
{
    const CellRange* r = &list->range;
    const CellRange* b = &block->range;
    int columns = b->lastColumn - b->firstColumn + 1;
    int rows = b->lastRow - b->firstRow + 1;
    // The texts are read before any is written: the block may overlap the list.
    WCHAR** texts;
    uint16_t* formats;
    if (!AllocZeroed(&texts, (size_t)rows * (size_t)columns * sizeof(WCHAR*))) return 0;
    if (!AllocOrComplain(&formats, (size_t)rows * (size_t)columns * sizeof(uint16_t))) {
        FreeAndNull(&texts);
        return 0;
    }
    int copied = 0;
    for (int row = r->firstRow; row <= r->lastRow && copied < rows; row++) {
        if (!passes[row - r->firstRow]) continue;
        for (int j = 0; j < columns; j++) {
            int column = r->firstColumn + j;
            Cell* cell = CellOf(list->sheet, row, column);
            texts[copied * columns + j] = cell ? GetCellDisplayText(list->sheet, cell) : NULL;
            formats[copied * columns + j] = GetCellXfIndex(list->sheet, row, column);
        }
        copied++;
    }
    int ok = 1;
    for (int i = 0; i < copied; i++) {
        for (int j = 0; j < columns; j++) {
            WCHAR** text = &texts[i * columns + j];
            if (*text && !(*text)[0]) FreeAndNull(text);
            ok &= SetCellText(block->sheet, b->firstRow + i, b->firstColumn + j, *text, formats[i * columns + j],
                              CELL_KEEP_DEPENDENTS, CELL_NO_AUTOFIT);
            *text = NULL;
        }
    }
    for (int i = 0; i < rows * columns; i++) FreeAndNull(&texts[i]);
    FreeAndNull(&texts);
    FreeAndNull(&formats);
    return ok;
}

int RunAdvancedFilter(int mode, const SheetRange* list, int criteriaGiven, const SheetRange* criteria,
                      const SheetRange* copyTo, int unique)
{
    Workbook* book = CurrentWorkbook();
    if (!book || !SheetGrid(book->activeSheet)) return 0;
    int active = book->activeSheet;
    SheetRange source = *list;
    source.sheet = (int16_t)SheetOfRange(list);
    SheetRange rules = criteriaGiven ? *criteria : source;
    rules.sheet = (int16_t)SheetOfRange(&rules);
    if (!SheetGrid(source.sheet) || (mode == ADVANCED_IN_PLACE && source.sheet != active)) return 0;
    RemoveSheetFilter(active);
    int rows = source.range.lastRow - source.range.firstRow + 1;
    uint8_t* passes;
    if (!AllocOrComplain(&passes, (size_t)rows)) return 0;
    int passed = 0;
    if (!FindPassingRows(&source, &rules, criteriaGiven, unique, passes, &passed)) {
        FreeAndNull(&passes);
        return 0;
    }
    if (mode == ADVANCED_IN_PLACE) {
        HideFailingRows(&source, passes);
        FreeAndNull(&passes);
        return 1;
    }
    // The rows go to the active sheet, whatever sheet the copy-to reference names.
    const CellRange* to = &copyTo->range;
    int lastRow = to->firstRow + passed - 1, lastColumn = to->firstColumn + source.range.lastColumn -
                                                          source.range.firstColumn;
    SheetRange block = MakeSheetRange(active, to->firstRow, to->firstColumn, lastRow > LAST_ROW ? LAST_ROW : lastRow,
                                      lastColumn > LAST_COLUMN ? LAST_COLUMN : lastColumn);
    if (RejectProtectedCellEdit(&block) || RejectPartialArrayEdit(&block) || RejectPartialMergeEdit(&block) ||
        !PushRangeUndoWhole(UNDO_PASTE, &block)) {
        FreeAndNull(&passes);
        return 0;
    }
    long failures = CountAllocationFailures();
    CopyPassingRows(&source, passes, &block);
    FreeAndNull(&passes);
    if (failures != CountAllocationFailures()) {
        ExecuteUndo();
        return 0;
    }
    InvalidateRangeDependents(&block);
    RefitRowHeights(&block);
    book->modified = 1;
    InvalidateGridArea();
    RefreshFormulaBar();
    return 1;
}

// ---------------------------------------------------------------------------
// The dialog
// ---------------------------------------------------------------------------

static const DialogControlText AdvancedFilterTexts[] = {
    {0, IDS_ADVANCED_FILTER_CAPTION},
    {IDC_ADVANCED_RESULT, IDS_ADVANCED_RESULT},
    {IDC_ADVANCED_IN_PLACE, IDS_ADVANCED_IN_PLACE},
    {IDC_ADVANCED_COPY, IDS_ADVANCED_COPY},
    {IDC_ADVANCED_LIST_LABEL, IDS_ADVANCED_LIST_LABEL},
    {IDC_ADVANCED_CRITERIA_LABEL, IDS_ADVANCED_CRITERIA_LABEL},
    {IDC_ADVANCED_COPY_LABEL, IDS_ADVANCED_COPY_LABEL},
    {IDC_ADVANCED_UNIQUE, IDS_ADVANCED_UNIQUE},
    {IDOK, IDS_FILTER_OK},
    {IDCANCEL, IDS_FILTER_CANCEL},
};

static void EnableCopyToItems(HWND dialog)
{
    DlgItemEnableFlag enable = IsDlgItemChecked(dialog, IDC_ADVANCED_COPY) ? DLG_ITEM_ENABLED : DLG_ITEM_DISABLED;
    EnableDlgItem(dialog, IDC_ADVANCED_COPY_LABEL, enable);
    EnableDlgItem(dialog, IDC_ADVANCED_COPY_TO, enable);
}

static void InitAdvancedFilterDialog(HWND dialog)
{
    SetDialogTexts(dialog, AdvancedFilterTexts, (int)(sizeof AdvancedFilterTexts / sizeof AdvancedFilterTexts[0]));
    CheckRadioButton(dialog, IDC_ADVANCED_IN_PLACE, IDC_ADVANCED_COPY, IDC_ADVANCED_IN_PLACE);
    Workbook* book = CurrentWorkbook();
    GridBody* grid = SheetGrid(book->activeSheet);
    CellRange region;
    if (IsSingleCellSelection(grid) && FindCurrentRegion(book->activeSheet, grid->activeCell, &region)) {
        SelectRange(&region);
    } else {
        region = grid->selection;
    }
    ClipRangeToUsedArea(book->activeSheet, &region);
    SheetRange list = {-1, region};
    SetDlgItemTextWide(dialog, IDC_ADVANCED_LIST, FormatRangeReference(&list, REF_GO_TO));
    SendDlgItemMessageW(dialog, IDC_ADVANCED_LIST, EM_LIMITTEXT, ADVANCED_FILTER_EDIT_LIMIT, 0);
    SendDlgItemMessageW(dialog, IDC_ADVANCED_CRITERIA, EM_LIMITTEXT, ADVANCED_FILTER_EDIT_LIMIT, 0);
    SendDlgItemMessageW(dialog, IDC_ADVANCED_COPY_TO, EM_LIMITTEXT, ADVANCED_FILTER_EDIT_LIMIT, 0);
    EnableCopyToItems(dialog);
}

// Reads the edit as a reference: 1 with it in *out; 0 when it names none.
static int ReadReferenceItem(HWND dialog, int id, SheetRange* out, int* empty)
{
    WCHAR text[ADVANCED_FILTER_EDIT_LIMIT + 1] = L"";
    GetDlgItemTextWide(dialog, id, text, ADVANCED_FILTER_EDIT_LIMIT + 1);
    if (empty) *empty = text[0] == 0;
    return text[0] && ResolveRangeText(text, out, REF_A1, CurrentWorkbook()->activeSheet);
}

static void RefuseReferenceItem(HWND dialog, int id)
{
    FocusDlgItemText(dialog, id);
    ShowMessage(IDS_ADVANCED_BAD_REFERENCE, MB_OK);
}

static void ApplyAdvancedFilterDialog(HWND dialog)
{
    int copying = IsDlgItemChecked(dialog, IDC_ADVANCED_COPY);
    SheetRange list, criteria = {}, copyTo = {};
    int noCriteria = 0;
    int active = CurrentWorkbook()->activeSheet;
    if (!ReadReferenceItem(dialog, IDC_ADVANCED_LIST, &list, NULL) ||
        (!copying && SheetOfRange(&list) != active)) {
        RefuseReferenceItem(dialog, IDC_ADVANCED_LIST);
        return;
    }
    int criteriaGiven = ReadReferenceItem(dialog, IDC_ADVANCED_CRITERIA, &criteria, &noCriteria);
    if (!criteriaGiven && !noCriteria) {
        RefuseReferenceItem(dialog, IDC_ADVANCED_CRITERIA);
        return;
    }
    if (copying && !ReadReferenceItem(dialog, IDC_ADVANCED_COPY_TO, &copyTo, NULL)) {
        RefuseReferenceItem(dialog, IDC_ADVANCED_COPY_TO);
        return;
    }
    RunAdvancedFilter(copying ? ADVANCED_COPY : ADVANCED_IN_PLACE, &list, criteriaGiven, &criteria, &copyTo,
                      IsDlgItemChecked(dialog, IDC_ADVANCED_UNIQUE));
    EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK AdvancedFilterDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        InitAdvancedFilterDialog(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    int id = LOWORD(wParam);
    if (id == IDOK) ApplyAdvancedFilterDialog(dialog);
    else if (id == IDCANCEL) EndDialog(dialog, IDCANCEL);
    else if ((id == IDC_ADVANCED_IN_PLACE || id == IDC_ADVANCED_COPY) && HIWORD(wParam) == BN_CLICKED)
        EnableCopyToItems(dialog);
    else return FALSE;
    return TRUE;
}

void CmdAdvancedFilter(WPARAM command)
{
    (void)command;
    Sheet* sheet = ActiveSheet();
    if (!sheet || (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO)) return;
    RunCommandDialog(IDD_ADVANCED_FILTER, AdvancedFilterDlgProc, 0);
}
