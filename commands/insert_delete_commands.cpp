// Deleting and inserting cells, rows and columns: what each command moves,
// the tests that the move is possible, what falls off or is deleted, and the
// undo record (DeleteRows, DeleteColumns, InsertRows, InsertColumns); turning
// a sheet's filter off (RemoveSheetFilter, UnhideRowRange); the dialog shared
// by Insert > Cells and Edit > Delete and the Cmd handlers. The moving itself,
// with the rewriting of every reference, is ShiftCellsKeepingTexts.
#include "commands/commands.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/drawing_objects.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"
#include "workbook/screen_invalidation.h"
#include "workbook/services.h"
#include "workbook/workbooks.h"
#include "resources/resource_ids.h"

enum { LAST_ROW = 65535, LAST_COLUMN = 255, ROW_COUNT = 65536, COLUMN_COUNT = 256 };
// Objects of this placement float free of the cells: a shift never moves them.
enum { PLACEMENT_FREE_FLOATING = 3 };

// The undo record just pushed, given the pusher's result.
static UndoRecord* PushedRecord(int pushed)
{
    return pushed && UndoStack.count > 0 ? &UndoStack.records[UndoStack.count - 1] : NULL;
}

// Where the shift keeps the texts it rewrites: references to deleted cells
// turn into #REF!, and only the old texts let undo give them back.
static RewrittenTexts* KeptTexts(UndoRecord* record)
{
    return record ? &record->rewritten : NULL;
}

// After a change that shifted nothing, the view catches up as a shift would have made it.
static void RefreshAfterUnshiftedChange()
{
    CurrentWorkbook()->modified = 1;
    ScrollRangeStale.rows = 1;
    ScrollRangeStale.columns = 1;
    RefreshFormulaBar();
    LayoutMainWindow();
}

// Removes the range's cells and what hangs on them (array formulas, merged
// areas, comments, hyperlinks, validation, conditional formats).
static void RemoveRangeContents(const SheetRange* range)
{
    DeleteCellsInRange(range);
    ClearRangeForPaste(range, PASTE_ALL);
    RemoveRangeFromValidation(range);
}

static int RejectPartialEdits(const SheetRange* range)
{
    return RejectPartialArrayEdit(range) || RejectPartialMergeEdit(range);
}

// Sets the selection again to itself, which repaints it and refreshes the bars.
static void ReselectSelection(int sheet)
{
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return;
    CellRange selection = grid->selection;
    SelectRange(&selection);
    InvalidateGridArea();
}

void UnhideRowRange(const SheetRange* range)
{
    GridBody* grid = SheetGrid(range->sheet);
    if (!grid) return;
    for (int i = 0; i < grid->rows.count; i++) {
        RowInfo* info = (RowInfo*)grid->rows.items[i];
        if (info->row >= range->range.firstRow && info->row <= range->range.lastRow)
            info->flags &= ~(uint32_t)ROW_HIDDEN;
    }
    CurrentWorkbook()->modified = 1;
    RefreshVolatileCells();
    LayoutMainWindow();
    UpdateObjectRects(range->sheet);
    // The formula bar's refresh also recomputes the status bar's AutoCalculate
    // value, which rows coming into view change.
    RefreshFormulaBar();
}

void RemoveSheetFilter(int sheet)
{
    Workbook* book = CurrentWorkbook();
    if (!book || sheet < 0 || sheet >= book->sheetCount) return;
    Sheet* target = book->sheets[sheet];
    if (!target || (target->kind != SK_WORKSHEET && target->kind != SK_MACRO)) return;
    if (!(target->grid.filterFlags & 3)) return;
    SheetRange shown = {(int16_t)sheet, target->grid.filterRange};
    FreeAutoFilter(target);
    UnhideRowRange(&shown);
}

int DeleteRows(const SheetRange* range)
{
    const CellRange* r = &range->range;
    int sheet = range->sheet;
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return 0;
    int entire = IsWholeRows(r);
    int shiftsBelow = r->lastRow < LAST_ROW;
    SheetRange below = MakeSheetRange(sheet, r->lastRow + 1, r->firstColumn, LAST_ROW, r->lastColumn);
    if (RejectPartialEdits(range) || (shiftsBelow && RejectPartialEdits(&below))) return 0;

    const CellRange* filter = &grid->filterRange;
    if ((grid->filterFlags & 1) && filter->firstRow >= r->firstRow && filter->firstRow <= r->lastRow &&
        filter->firstColumn <= r->lastColumn && filter->lastColumn >= r->firstColumn)
        RemoveSheetFilter(sheet);

    UndoRecord* record = PushedRecord(PushCompleteRangeUndo(entire ? UNDO_DELETE_ROWS : UNDO_DELETE_CELLS, range));
    if (record && entire) {
        record->actionRange = *r;
        SaveUndoRowInfo(range);
    } else if (record) {
        record->shiftDirection = 1;
    }

    RemoveRangeContents(range);
    if (entire) DeleteRowInfoRange(range);
    if (shiftsBelow) ShiftCellsKeepingTexts(&below, -(r->lastRow - r->firstRow + 1), 0, KeptTexts(record));
    else RefreshAfterUnshiftedChange();
    ReselectSelection(sheet);
    return 1;
}

int DeleteColumns(const SheetRange* range)
{
    const CellRange* r = &range->range;
    int sheet = range->sheet;
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return 0;
    int entire = IsWholeColumns(r);
    int shiftsRight = r->lastColumn < LAST_COLUMN;
    SheetRange right = MakeSheetRange(sheet, r->firstRow, r->lastColumn + 1, r->lastRow, LAST_COLUMN);
    if (RejectPartialEdits(range) || (shiftsRight && RejectPartialEdits(&right))) return 0;

    const CellRange* filter = &grid->filterRange;
    if ((grid->filterFlags & 3) && filter->firstColumn <= r->lastColumn && filter->lastColumn >= r->firstColumn) {
        ShowMessage(IDS_AUTOFILTER_COLUMNS, MB_OK);
        return 0;
    }

    UndoRecord* record = PushedRecord(PushCompleteRangeUndo(entire ? UNDO_DELETE_COLUMNS : UNDO_DELETE_CELLS, range));
    if (record && entire) {
        record->actionRange = *r;
        SaveColumnInfosToUndo(range);
    } else if (record) {
        record->shiftDirection = 0;
    }

    RemoveRangeContents(range);
    if (entire) DeleteColumnInfoRange(range);
    if (shiftsRight) ShiftCellsKeepingTexts(&right, 0, -(r->lastColumn - r->firstColumn + 1), KeptTexts(record));
    else RefreshAfterUnshiftedChange();
    ReselectSelection(sheet);
    return 1;
}

// 1 when an object that moves with the cells reaches past the last row
// (column) that can still take it after the insert.
static int ObjectBlocksInsert(const GridBody* grid, int lastRow, int lastColumn)
{
    for (int i = 0; i < grid->objectCount; i++) {
        const DrawingObject* object = &grid->objects[i];
        if (object->placement == PLACEMENT_FREE_FLOATING) continue;
        if (object->bottomRight.row > lastRow || object->bottomRight.column > lastColumn) return 1;
    }
    return 0;
}

// 1 when the band holds a cell record; with TEXT_ONLY only a cell with entered text counts.
enum BandCellKind { ANY_CELL = 0, TEXT_ONLY = 1 };
static int BandHoldsCell(const SheetRange* band, BandCellKind kind)
{
    CellRangeCursor cursor = StartSheetRangeCursor(band->sheet, &band->range);
    for (Cell* cell; (cell = StepCellRangeCursor(&cursor));) {
        if (kind == ANY_CELL || (cell->inputText && cell->inputText[0])) return 1;
    }
    return 0;
}

static int RefuseNoRoom(HWND owner)
{
    ShowOwnedMessage(owner, IDS_NO_ROOM_TO_INSERT, MB_OK);
    return 0;
}

int InsertRows(HWND owner, const SheetRange* range)
{
    const CellRange* r = &range->range;
    int sheet = range->sheet;
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return 0;
    int n = r->lastRow - r->firstRow + 1;
    // Rows r1..65535-n move down; when the gap reaches the sheet's end (the
    // whole sheet inserted, say) nothing moves and the rows are already empty.
    int movesLast = LAST_ROW - n;
    int moves = movesLast >= r->firstRow;
    SheetRange offEnd = MakeSheetRange(sheet, ROW_COUNT - n, r->firstColumn, LAST_ROW, r->lastColumn);
    if (BandHoldsCell(&offEnd, ANY_CELL)) return RefuseNoRoom(owner);
    SheetRange moving = moves ? MakeSheetRange(sheet, r->firstRow, r->firstColumn, movesLast, r->lastColumn) : SheetRange{};
    if (moves && RejectPartialEdits(&moving)) return 0;
    if (ObjectBlocksInsert(grid, movesLast, LAST_COLUMN)) return RefuseNoRoom(owner);

    UndoRecord* record = PushedRecord(PushUndoRecord(sheet, IsWholeRows(r) ? UNDO_INSERT_ROWS : UNDO_INSERT_CELLS));
    if (record) record->shiftDirection = 1;
    if (moves) ShiftCellsKeepingTexts(&moving, n, 0, KeptTexts(record));
    else RefreshAfterUnshiftedChange();
    return 1;
}

int InsertColumns(HWND owner, const SheetRange* range)
{
    const CellRange* r = &range->range;
    int sheet = range->sheet;
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return 0;
    int n = r->lastColumn - r->firstColumn + 1;
    int movesLast = LAST_COLUMN - n;
    int moves = movesLast >= r->firstColumn;
    int entire = IsWholeColumns(r);
    // The band that falls off the sheet's right edge: formatted empty cells
    // there do not block the insert and are dropped.
    SheetRange fallsOff = MakeSheetRange(sheet, r->firstRow, COLUMN_COUNT - n, r->lastRow, LAST_COLUMN);
    if (BandHoldsCell(&fallsOff, TEXT_ONLY)) return RefuseNoRoom(owner);
    SheetRange moving = moves ? MakeSheetRange(sheet, r->firstRow, r->firstColumn, r->lastRow, movesLast) : SheetRange{};
    if (moves && RejectPartialEdits(&moving)) return 0;
    if (ObjectBlocksInsert(grid, LAST_ROW, movesLast)) return RefuseNoRoom(owner);

    UndoRecord* record =
        PushedRecord(PushCompleteRangeUndo(entire ? UNDO_INSERT_COLUMNS : UNDO_INSERT_CELLS, &fallsOff));
    if (record && entire) {
        record->actionRange = fallsOff.range;
        SaveColumnInfosToUndo(&fallsOff);
    } else if (record) {
        record->shiftDirection = 0;
    }
    DeleteCellsInRange(&fallsOff);
    if (entire) DeleteColumnInfoRange(&fallsOff);
    if (moves) ShiftCellsKeepingTexts(&moving, 0, n, KeptTexts(record));
    else RefreshAfterUnshiftedChange();
    return 1;
}

// ---------------------------------------------------------------------------
// The dialog and the commands
// ---------------------------------------------------------------------------

int ApplyInsertDeleteChoice(HWND owner, int isInsert, int choice, const SheetRange* range)
{
    SheetRange widened = *range;
    switch (choice) {
    case IDC_SHIFT_ACROSS: return isInsert ? InsertColumns(owner, range) : DeleteColumns(range);
    case IDC_SHIFT_ALONG: return isInsert ? InsertRows(owner, range) : DeleteRows(range);
    case IDC_ENTIRE_ROWS:
        widened.range.firstColumn = 0;
        widened.range.lastColumn = LAST_COLUMN;
        return isInsert ? InsertRows(owner, &widened) : DeleteRows(&widened);
    case IDC_ENTIRE_COLUMNS:
        widened.range.firstRow = 0;
        widened.range.lastRow = LAST_ROW;
        return isInsert ? InsertColumns(owner, &widened) : DeleteColumns(&widened);
    }
    return 0;
}

static const DialogControlText InsertDialogTexts[] = {
    {0, IDS_INSERT_CAPTION},
    {IDC_SHIFT_ACROSS, IDS_INSERT_SHIFT_RIGHT},
    {IDC_SHIFT_ALONG, IDS_INSERT_SHIFT_DOWN},
    {IDC_ENTIRE_ROWS, IDS_ENTIRE_ROWS},
    {IDC_ENTIRE_COLUMNS, IDS_ENTIRE_COLUMNS},
    {IDOK, IDS_INSERT_DELETE_OK},
    {IDCANCEL, IDS_INSERT_DELETE_CANCEL},
};

static const DialogControlText DeleteDialogTexts[] = {
    {0, IDS_DELETE_CAPTION},
    {IDC_SHIFT_ACROSS, IDS_DELETE_SHIFT_LEFT},
    {IDC_SHIFT_ALONG, IDS_DELETE_SHIFT_UP},
    {IDC_ENTIRE_ROWS, IDS_ENTIRE_ROWS},
    {IDC_ENTIRE_COLUMNS, IDS_ENTIRE_COLUMNS},
    {IDOK, IDS_INSERT_DELETE_OK},
    {IDCANCEL, IDS_INSERT_DELETE_CANCEL},
};

// The active sheet's selection as a range of the active sheet; 0 off a worksheet or macro sheet.
static int GetCellSelection(SheetRange* out)
{
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    if (!book || !sheet || (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO)) return 0;
    *out = {(int16_t)book->activeSheet, sheet->grid.selection};
    return 1;
}

// OK of the dialog: the checked button's action on the selection. Whatever
// the action did (a refusal has shown its message), the dialog closes.
static void ApplyCheckedChoice(HWND dialog)
{
    int isInsert = (int)GetWindowLongPtrW(dialog, DWLP_USER);
    int choice = IDC_SHIFT_ALONG;
    for (int button = IDC_SHIFT_ACROSS; button <= IDC_ENTIRE_COLUMNS; button++) {
        if (IsDlgButtonChecked(dialog, button) == BST_CHECKED) choice = button;
    }
    SheetRange selection;
    if (GetCellSelection(&selection)) ApplyInsertDeleteChoice(isInsert ? dialog : NULL, isInsert, choice, &selection);
}

// The dialog's parameter is 1 for the insert form, 0 for the delete form.
INT_PTR CALLBACK InsertDeleteDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        if (lParam)
            SetDialogTexts(dialog, InsertDialogTexts, (int)(sizeof InsertDialogTexts / sizeof InsertDialogTexts[0]));
        else SetDialogTexts(dialog, DeleteDialogTexts, (int)(sizeof DeleteDialogTexts / sizeof DeleteDialogTexts[0]));
        CheckRadioButton(dialog, IDC_SHIFT_ACROSS, IDC_ENTIRE_COLUMNS, IDC_SHIFT_ALONG);
        SetFocus(GetDlgItem(dialog, IDC_SHIFT_ALONG));
        return FALSE;
    }
    if (message != WM_COMMAND) return FALSE;
    return EndDialogOnButton(dialog, wParam, ApplyCheckedChoice);
}

// Removes the active sheet's selected drawing object; no undo record is pushed.
static void DeleteSelectedObject(Sheet* sheet)
{
    GridBody* grid = &sheet->grid;
    int index = grid->selectedObject;
    RedrawObject(index);
    grid->selectedObject = -1;
    InvalidateGridArea();
    DeleteDrawingObject(sheet, index);
    CurrentWorkbook()->modified = 1;
}

void CmdDelete(WPARAM command)
{
    (void)command;
    SheetRange selection;
    if (!GetCellSelection(&selection)) return;
    Sheet* sheet = ActiveSheet();
    if (sheet->grid.selectedObject >= 0 && sheet->grid.selectedObject < sheet->grid.objectCount)
        DeleteSelectedObject(sheet);
    else if (IsWholeRows(&selection.range)) DeleteRows(&selection);
    else if (IsWholeColumns(&selection.range)) DeleteColumns(&selection);
    else RunCommandDialog(IDD_INSERT_DELETE, InsertDeleteDlgProc, 0);
}

void CmdInsertCells(WPARAM command)
{
    (void)command;
    SheetRange selection;
    if (!GetCellSelection(&selection)) return;
    if (IsWholeRows(&selection.range)) InsertRows(MainChildWindows.main, &selection);
    else if (!IsWholeColumns(&selection.range)) RunCommandDialog(IDD_INSERT_DELETE, InsertDeleteDlgProc, 1);
    else InsertColumns(MainChildWindows.main, &selection);
}

void CmdInsertRows(WPARAM command)
{
    (void)command;
    SheetRange selection;
    if (!GetCellSelection(&selection)) return;
    ApplyInsertDeleteChoice(MainChildWindows.main, 1, IDC_ENTIRE_ROWS, &selection);
}

void CmdInsertColumns(WPARAM command)
{
    (void)command;
    SheetRange selection;
    if (!GetCellSelection(&selection)) return;
    ApplyInsertDeleteChoice(MainChildWindows.main, 1, IDC_ENTIRE_COLUMNS, &selection);
}
