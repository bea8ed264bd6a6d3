// Cut, copy and paste through the internal block and the Windows clipboard:
// CmdCut, CmdCopy, CmdPaste, CutRange, CopyRangeToClipboard, CanPaste,
// CheckPasteSize, PasteTargetArea, PushPasteUndo, PasteInternalBlock,
// PasteClipboard, FinishPaste and CopyChartSheetBitmap. The marker format on
// the clipboard says whether the internal block is still what it holds.
#include "commands/commands.h"
#include "objects/charts.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"
#include "workbook/services.h"
#include "workbook/workbooks.h"

#include "resources/resource_ids.h"

enum { LAST_ROW = 65535, LAST_COLUMN = 255 };

UINT ClipboardMarkerFormat()
{
    // Registering a name again gives the id it already has.
    return RegisterClipboardFormatW(L"Cellvane");
}

static int IsGridSheet(const Sheet* sheet)
{
    return sheet && (sheet->kind == SK_WORKSHEET || sheet->kind == SK_MACRO);
}

// 1 when the internal block is valid and its marker is on the clipboard; a
// block whose marker has gone (another program took the clipboard) is dropped.
static int InternalBlockOnClipboard()
{
    if (!InternalClipboard.present) return 0;
    if (IsClipboardFormatAvailable(ClipboardMarkerFormat())) return 1;
    DropClipboardBlockOfWorkbook(InternalClipboard.workbook);
    return 0;
}

int CanPaste(int sheetIndex)
{
    Workbook* book = CurrentWorkbook();
    if (!book || sheetIndex < 0 || sheetIndex >= book->sheetCount) return 0;
    const Sheet* sheet = book->sheets[sheetIndex];
    if (!IsGridSheet(sheet) || (sheet->kind == SK_WORKSHEET && sheet->grid.selectedObject >= 0)) return 0;
    int own = InternalBlockOnClipboard();
    return own || IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT);
}

int HasFilteredRowsInRange(const SheetRange* range)
{
    int sheet = SheetOfRange(range);
    GridBody* grid = SheetGrid(sheet);
    if (!grid || !SheetHasActiveFilter(sheet)) return 0;
    const CellRange* r = &range->range;
    return CountHiddenRows(&grid->rows, r->firstRow, r->lastRow) > 0 ||
           CountHiddenColumns(&grid->columns, r->firstColumn, r->lastColumn) > 0;
}

int CopyRangeToClipboard(const SheetRange* range, BlockHiddenFlag hidden)
{
    // The new block and its text are made aside, so that a copy that runs
    // out of memory leaves the old block with the clipboard it belongs to.
    CellBlock made;
    ClipboardText text = {};
    long failures = CountAllocationFailures();
    if (!MakeCellBlock(&made, range, hidden) || failures != CountAllocationFailures() ||
        !RenderClipboardText(&made, &text)) {
        FreeCellBlock(&made);
        return 0;
    }
    if (InternalClipboard.present) FreeCellBlock(&InternalClipboard.block);
    InternalClipboard.block = made;
    InternalClipboard.present = 1;
    InternalClipboard.workbook = OpenWorkbooks.current;
    PutClipboardText(&text);
    FreeAndNull(&text.text);
    Workbook* book = CurrentWorkbook();
    EnableToolbarCommand(IDM_PASTE, CanPaste(book ? book->activeSheet : -1));
    return 1;
}

// The guards every change of a range's cells asks, in order; 1 when one refused.
static int RejectRangeEdit(const SheetRange* range)
{
    return RejectProtectedCellEdit(range) || RejectPartialArrayEdit(range) || RejectPartialMergeEdit(range);
}

// Ends a change of cells that pushed its undo record when
// CountAllocationFailures was `failures`: one that met the out-of-memory box
// is undone by that record (0); else the workbook is marked modified and the
// grid and formula bar refreshed (1).
static int EndRangeChange(long failures)
{
    if (failures != CountAllocationFailures()) {
        ExecuteUndo();
        return 0;
    }
    CurrentWorkbook()->modified = 1;
    ScrollRangeStale.rows = 1;
    ScrollRangeStale.columns = 1;
    InvalidateGridArea();
    RefreshFormulaBar();
    return 1;
}

int CutRange(const SheetRange* range)
{
    if (RejectRangeEdit(range)) return 0;
    // The record comes first: a cut that cannot be undone leaves the
    // clipboard as it was too.
    if (!PushCompleteRangeUndo(UNDO_CUT, range)) return 0;
    if (!CopyRangeToClipboard(range, BLOCK_KEEP_HIDDEN)) {
        DiscardTopUndoRecord();
        return 0;
    }
    long failures = CountAllocationFailures();
    const SheetRange* source = &InternalClipboard.block.range;
    DeleteCellsInRange(source);
    ClearRangeForPaste(source, PASTE_ALL);
    return EndRangeChange(failures);
}

// The size refusal of a paste, in a box captioned "붙여넣기"; 0.
static int RefusePasteSize(UINT message)
{
    ShowCaptionedMessage(message, IDS_PASTE_CAPTION, MB_OK, NULL);
    return 0;
}

int CheckPasteSize(const CellRange* block, const SheetRange* destination)
{
    const CellRange* s = &destination->range;
    int rows = block->lastRow - block->firstRow + 1, columns = block->lastColumn - block->firstColumn + 1;
    int selectedRows = s->lastRow - s->firstRow + 1, selectedColumns = s->lastColumn - s->firstColumn + 1;
    int columnsFit = s->firstColumn + columns - 1 <= LAST_COLUMN, rowsFit = s->firstRow + rows - 1 <= LAST_ROW;
    if (rows == 1 && columns > 1) {
        if (selectedColumns == 1 && !columnsFit) return RefusePasteSize(IDS_NO_ROOM_TO_PASTE);
        if (selectedColumns > 1 && selectedColumns != columns) return RefusePasteSize(IDS_PASTE_SIZE_DIFFERENT);
    } else if (rows > 1 && columns == 1) {
        if (selectedRows == 1 && !rowsFit) return RefusePasteSize(IDS_NO_ROOM_TO_PASTE);
        if (selectedRows > 1 && selectedRows != rows) return RefusePasteSize(IDS_PASTE_SIZE_DIFFERENT);
    } else if (rows > 1) {
        if (selectedColumns == 1 && !columnsFit) return RefusePasteSize(IDS_NO_ROOM_TO_PASTE);
        if (selectedColumns > 1 && selectedColumns != columns) return RefusePasteSize(IDS_PASTE_SIZE_DIFFERENT);
        if (selectedRows == 1 && !rowsFit) return RefusePasteSize(IDS_NO_ROOM_TO_PASTE);
        if (selectedRows > 1 && selectedRows != rows) return RefusePasteSize(IDS_PASTE_SIZE_DIFFERENT);
    }
    SheetRange covered = {(int16_t)SheetOfRange(destination), *s};
    if (selectedRows < rows) covered.range.lastRow = (uint16_t)(s->firstRow + rows - 1);
    if (selectedColumns < columns) covered.range.lastColumn = (uint8_t)(s->firstColumn + columns - 1);
    return !RejectRangeEdit(&covered);
}

SheetRange PasteTargetArea(const CellRange* block, const SheetRange* destination, int lastBlockRow)
{
    int sheet = SheetOfRange(destination);
    const CellRange* s = &destination->range;
    int rows = block->lastRow - block->firstRow + 1, columns = block->lastColumn - block->firstColumn + 1;
    SheetRange area = {(int16_t)sheet, *s};
    if (rows == 1 && columns == 1) return area;
    int lastColumn = columns == 1 && rows > 1 ? s->lastColumn : s->firstColumn + columns - 1;
    int lastRow = s->lastRow;
    if (rows > 1) {
        lastRow = s->firstRow + rows - 1;
        if (block->firstRow == 0 && block->lastRow == LAST_ROW) {
            // Whole columns reach as far as either sheet has anything.
            int used = LastUsedRow(sheet);
            lastRow = used > lastBlockRow ? used : lastBlockRow;
            if (lastRow < s->firstRow) lastRow = s->firstRow;
        }
    }
    area.range.lastRow = (uint16_t)(lastRow > LAST_ROW ? LAST_ROW : lastRow);
    area.range.lastColumn = (uint8_t)(lastColumn > LAST_COLUMN ? LAST_COLUMN : lastColumn);
    return area;
}

int PushPasteUndo(const SheetRange* area, PasteType type)
{
    if (!PushCompleteRangeUndo(UNDO_PASTE, area)) return 0;
    ClearRangeForPaste(area, type);
    return 1;
}

int FinishPaste(const SheetRange* destination, const SheetRange* area, PasteSelectionFlag selection, long failures)
{
    InvalidateRangeDependents(area);
    EndFormulaBarEdit();
    if (!EndRangeChange(failures)) return 0;
    const CellRange* s = &destination->range;
    if (selection == PASTE_EXTEND_SELECTION &&
        (area->range.lastRow > s->lastRow || area->range.lastColumn > s->lastColumn)) {
        CellRange grown = *s;
        if (area->range.lastRow > grown.lastRow) grown.lastRow = area->range.lastRow;
        if (area->range.lastColumn > grown.lastColumn) grown.lastColumn = area->range.lastColumn;
        SelectRange(&grown);
    }
    ShowValidationPrompt();
    return 1;
}

int PasteInternalBlock(PasteType type, const SheetRange* destination, PasteOperation operation,
                       PasteBlanksFlag blanks, PasteSelectionFlag selection)
{
    if (!InternalClipboard.present) return 0;
    const CellBlock* block = &InternalClipboard.block;
    SheetRange target = {(int16_t)SheetOfRange(destination), destination->range};
    if (!CheckPasteSize(&block->range.range, &target)) return 0;
    int lastCellRow = block->cellCount > 0 ? block->cells[block->cellCount - 1].row : -1;
    SheetRange area = PasteTargetArea(&block->range.range, &target, lastCellRow);
    long failures = CountAllocationFailures();
    if (!PushPasteUndo(&area, type)) return 0;
    PasteBlock(block, &area, type, InternalClipboard.workbook, PASTE_KEEP_DEPENDENTS, operation, blanks);
    return FinishPaste(&target, &area, selection, failures);
}

PasteOutcome PasteClipboardOutcome(PasteType type, const SheetRange* destination, PasteOperation operation,
                                   PasteBlanksFlag blanks, PasteSelectionFlag selection)
{
    if (InternalBlockOnClipboard())
        return PasteInternalBlock(type, destination, operation, blanks, selection) ? PASTE_DONE : PASTE_REFUSED;
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) && !IsClipboardFormatAvailable(CF_TEXT)) return PASTE_NOTHING;
    return PasteClipboardText(destination, selection) ? PASTE_DONE : PASTE_REFUSED;
}

int PasteClipboard(PasteType type, const SheetRange* destination, PasteOperation operation, PasteBlanksFlag blanks,
                   PasteSelectionFlag selection)
{
    return PasteClipboardOutcome(type, destination, operation, blanks, selection) != PASTE_NOTHING;
}

void CopyChartSheetBitmap()
{
    HGLOBAL bitmap = ConvertChartBitmapToDib();
    if (!bitmap) return;
    if (!OpenClipboard(MainChildWindows.main)) {
        GlobalFree(bitmap);
        return;
    }
    EmptyClipboard();
    if (!SetClipboardData(CF_DIB, bitmap)) GlobalFree(bitmap);
    CloseClipboard();
}

// The active sheet's selection, when the active sheet is a worksheet or macro sheet.
static int GetGridSelection(SheetRange* range)
{
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    if (!book || !IsGridSheet(sheet)) return 0;
    *range = {(int16_t)book->activeSheet, sheet->grid.selection};
    return 1;
}

// While the formula bar is edited, its edit control does the clipboard
// command itself; 1 when it did.
static int SendToFormulaBarEdit(UINT message)
{
    if (EditMode == EDIT_NONE) return 0;
    if (MainChildWindows.formulaBar) SendMessageW(MainChildWindows.formulaBar, message, 0, 0);
    return 1;
}

void CmdCut(WPARAM command)
{
    (void)command;
    SheetRange selection;
    if (SendToFormulaBarEdit(WM_CUT) || !GetGridSelection(&selection)) return;
    CutRange(&selection);
}

void CmdCopy(WPARAM command)
{
    (void)command;
    if (SendToFormulaBarEdit(WM_COPY)) return;
    Sheet* sheet = ActiveSheet();
    if (!sheet) return;
    SheetRange selection;
    if (sheet->kind == SK_CHART || (IsGridSheet(sheet) && sheet->grid.selectedObject >= 0)) {
        CopyChartSheetBitmap();
    } else if (GetGridSelection(&selection)) {
        // Under a filter only the rows it shows are copied, and a merged area
        // that the filter hides in part cannot be.
        BlockHiddenFlag hidden = HasFilteredRowsInRange(&selection) ? BLOCK_SKIP_HIDDEN : BLOCK_KEEP_HIDDEN;
        if (hidden == BLOCK_SKIP_HIDDEN && RejectPartlyHiddenMerge(&selection)) return;
        CopyRangeToClipboard(&selection, hidden);
    }
}

void CmdPaste(WPARAM command)
{
    (void)command;
    SheetRange selection;
    if (SendToFormulaBarEdit(WM_PASTE) || !GetGridSelection(&selection)) return;
    if (!PasteClipboard(PASTE_ALL, &selection, PASTE_OP_NONE, PASTE_BLANKS, PASTE_EXTEND_SELECTION))
        EnableToolbarCommand(IDM_PASTE, 0);
}
