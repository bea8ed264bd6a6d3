// Row and column sizing: heights, widths, hiding and showing rows and columns,
// the sheet's standard width and column autofit (SetRowHeight, SetColumnWidth,
// SetStandardWidth, HideRows, HideColumns, UnhideColumns, AutoFitColumns,
// PushColumnUndo), the three sizing dialogs and the Format > Row and Column
// commands. Heights are twips, widths 1/256 of a character; the dialogs speak
// points and characters.
#include "commands/commands.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/drawing_objects.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"
#include "workbook/services.h"
#include "workbook/values.h"
#include "workbook/wide_text.h"
#include "workbook/workbooks.h"
#include "resources/resource_ids.h"

#include <math.h>

// Every size change here follows one path: a command checks that the selection is editable, a
// dialog or an engine function takes over, an undo record is asked for while the old sizes still
// stand, the row or column records are rewritten, and the window is then laid out again. The three
// dialogs share one procedure and one table, and go from text to number to engine through
// ReadSizingEntry and ApplySizingEntry. A row height or column width of 0 hides the lines instead.
// The selection is fetched anew when a dialog is confirmed, so nothing is handed from the command
// to the dialog.
enum { LAST_ROW = 65535, LAST_COLUMN = 255, COLUMN_COUNT = 256 };
// In stored units the limit is 255 * 256 = 65280, which still fits the uint16_t that holds a
// width; 256 characters would wrap to 0.
static const double MAX_COLUMN_CHARACTERS = 255;

// ---------------------------------------------------------------------------
// Engines
// ---------------------------------------------------------------------------

int PushColumnUndo(int type, const SheetRange* range)
{
    // The push has to come first, since the next line finds the new record as the top of the
    // stack. A result of 0 means that no record was added and nothing was saved.
    if (!PushUndoRecord(range->sheet, type)) return 0;
    UndoStack.records[UndoStack.count - 1].actionRange = range->range;
    SaveColumnInfosToUndo(range);
    return 1;
}

// What every size change ends with: cells that read sizes recomputed, the
// texts of the touched cells rebuilt, the window laid out afresh.
static void RefreshAfterSizing(int sheet, const CellRange* texts)
{
    // Callers store the new sizes before they come here, because both the recalculation and the
    // layout read them. Object rectangles come last, after the window has its new layout.
    RefreshVolatileCells();
    InvalidateDisplayTexts(texts);
    Workbook* book = CurrentWorkbook();
    if (book) book->modified = 1;
    LayoutMainWindow();
    UpdateObjectRects(sheet);
}

// A column's width affects the texts of all its cells, so the rows are widened to the full sheet
// while the columns stay as given.
static CellRange WholeHeightOf(const CellRange* range)
{
    return {0, range->firstColumn, LAST_ROW, range->lastColumn};
}

// The counterpart for row heights: the rows stay as given and the columns run from 0 to
// LAST_COLUMN.
static CellRange WholeWidthOf(const CellRange* range)
{
    return {range->firstRow, 0, range->lastRow, LAST_COLUMN};
}

// The width in 1/256 character of a column made one character wider than the
// measured text, never more than 255 characters.
int ColumnWidthForTextExtent(int extent, int charWidth)
{
    // Metrics that give no character width yield 0, which AutoFitColumns takes as nothing to set,
    // and the division is avoided.
    if (charWidth <= 0) return 0;
    // Three pixels are added to the text before dividing. With an extent of 32 and 7 pixels per
    // character this is 35 / 7 = 5 characters, stored as 1280.
    double characters = (double)(extent + 3) / charWidth;
    if (characters > MAX_COLUMN_CHARACTERS) characters = MAX_COLUMN_CHARACTERS;
    return (int)floor(characters * 256 + 0.5);
}

// The pixel width of the cell's text as the grid would show it; 0 for none.
static int MeasureCellText(HDC dc, int sheet, const GridBody* grid, Cell* cell)
{
    // Only shown owns memory. In the formula view text borrows the cell's own input, which must
    // not be freed here, so the release at the end goes through shown and never through text.
    WCHAR* shown = NULL;
    const WCHAR* text = NULL;
    if (grid->viewFlags & SVF_SHOW_FORMULAS) {
        text = cell->inputText;
    } else {
        shown = GetCellDisplayTextOn(dc, sheet, cell);
        text = shown;
    }
    int extent = 0;
    if (text && text[0]) {
        // The extent depends on the cell's own font, so that font is selected for the measurement
        // and the previous one is put back before the device context is used for the next cell.
        HGDIOBJ previous = SelectObject(dc, GetXfFontHandle(cell->format));
        SIZE size = {};
        if (GetTextExtentPoint32W(dc, text, (int)wcslen(text), &size)) extent = size.cx;
        SelectObject(dc, previous);
    }
    FreeAndNull(&shown);
    return extent;
}

// Works in two passes: the first walks the cells and keeps the largest width needed in each
// column, the second writes those widths. The undo flag lets a caller leave out the undo record.
void AutoFitColumns(const SheetRange* range, ColumnUndoFlag undo)
{
    GridBody* grid = SheetGrid(range->sheet);
    if (!grid) return;
    if (undo == COLUMNS_PUSH_UNDO) PushColumnUndo(UNDO_COLUMN_WIDTH, range);
    // Brings the metrics up to date before GridMetrics.charWidth is used to turn pixels into
    // characters below.
    UpdateGridMetrics();
    // Indexed by the sheet's column number, not by the offset in the range, hence one slot for
    // each possible column.
    int widest[COLUMN_COUNT] = {};
    HDC dc = GetDC(MainChildWindows.main);
    CellRangeCursor cursor = StartCellRangeCursor(&grid->cells, &range->range);
    while (Cell* cell = StepCellRangeCursor(&cursor)) {
        int merged = FindMergedRange(grid, cell->row, cell->column);
        // Text in a merge that spans several columns has more room than its first column, so it
        // must not widen that one. A merge within a single column is still measured.
        if (merged >= 0 && grid->merged[merged].firstColumn != grid->merged[merged].lastColumn) continue;
        int width = ColumnWidthForTextExtent(MeasureCellText(dc, range->sheet, grid, cell), GridMetrics.charWidth);
        if (width > widest[cell->column]) widest[cell->column] = width;
    }
    ReleaseDC(MainChildWindows.main, dc);
    for (int column = range->range.firstColumn; column <= range->range.lastColumn; column++) {
        // A slot still at 0 had no cell that gave a width, so the column keeps the width and the
        // flags it had.
        if (widest[column] <= 0) continue;
        ColumnInfo info;
        GetColumnInfo(&grid->columns, column, &info);
        // The column now has a width of its own, so it stops following the default. Clearing the
        // hidden flag as well means that fitting a hidden column with content makes it visible.
        uint32_t flags = info.flags & ~(uint32_t)(COLUMN_DEFAULT_WIDTH | COLUMN_HIDDEN);
        if (!SetColumnInfo(&grid->columns, column, flags, (uint16_t)widest[column], info.xf)) break;
    }
    CellRange texts = WholeHeightOf(&range->range);
    RefreshAfterSizing(range->sheet, &texts);
}

// Also reached from SetRowHeight when the height is 0, so it pushes its own undo record and does
// its own refresh.
void HideRows(const SheetRange* range)
{
    GridBody* grid = SheetGrid(range->sheet);
    if (!grid) return;
    PushRowUndo(UNDO_HIDE_ROWS, range);
    for (int row = range->range.firstRow; row <= range->range.lastRow; row++) {
        RowInfo info;
        GetRowInfo(&grid->rows, row, &info);
        // The height is written back unchanged beside the hidden flag, so the row still knows its
        // size when it is shown again. A failed store ends the loop, and the refresh below still
        // runs for the rows already changed.
        if (!PutRowInfo(&grid->rows, row, info.flags | ROW_HIDDEN, info.height)) break;
    }
    CurrentWorkbook()->modified = 1;
    RefreshVolatileCells();
    LayoutMainWindow();
    UpdateObjectRects(range->sheet);
    // The formula bar's refresh also recomputes the AutoCalculate value,
    // which the hidden rows leave.
    RefreshFormulaBar();
}

void HideColumns(const SheetRange* range)
{
    GridBody* grid = SheetGrid(range->sheet);
    if (!grid) return;
    PushColumnUndo(UNDO_HIDE_COLUMNS, range);
    for (int column = range->range.firstColumn; column <= range->range.lastColumn; column++) {
        ColumnInfo info;
        GetColumnInfo(&grid->columns, column, &info);
        // Width and format index are passed back as they were read; only the flag changes, so
        // showing the column later needs no other source for its width.
        if (!SetColumnInfo(&grid->columns, column, info.flags | COLUMN_HIDDEN, info.width, info.xf)) break;
    }
    CurrentWorkbook()->modified = 1;
    LayoutMainWindow();
    UpdateObjectRects(range->sheet);
}

// The range must span the hidden columns. To bring back C, select B:D, that is columns 1 to 3, and
// the record of column 2 loses its flag.
void UnhideColumns(const SheetRange* range)
{
    GridBody* grid = SheetGrid(range->sheet);
    if (!grid) return;
    PushColumnUndo(UNDO_UNHIDE_COLUMNS, range);
    // Walks the stored records instead of the column numbers, so no record is created for a column
    // that has none.
    for (int i = 0; i < grid->columns.count; i++) {
        ColumnInfo* info = (ColumnInfo*)grid->columns.items[i];
        if (info->column >= range->range.firstColumn && info->column <= range->range.lastColumn)
            info->flags &= ~(uint32_t)COLUMN_HIDDEN;
    }
    CurrentWorkbook()->modified = 1;
    LayoutMainWindow();
    UpdateObjectRects(range->sheet);
}

void SetRowHeight(const SheetRange* range, double points)
{
    GridBody* grid = SheetGrid(range->sheet);
    if (!grid) return;
    // This must stand before the undo push: HideRows pushes a record of its own, and a second one
    // would make the user undo twice.
    if (points == 0) {
        HideRows(range);
        return;
    }
    PushRowUndo(UNDO_ROW_HEIGHT, range);
    // Rounds to the nearest twip: 12.75 points give 12.75 * 20 = 255. The dialog's limit of 409
    // points gives 8180, well inside 16 bits.
    uint16_t twips = (uint16_t)floor(points * 20 + 0.5);
    // A range that covers whole columns reaches every row, so one default is stored instead of
    // 65536 row records.
    if (IsWholeColumns(&range->range)) {
        // The whole sheet: the default changes and every row follows it.
        grid->viewFlags = (grid->viewFlags & ~(uint32_t)SVF_STANDARD_HEIGHT) | SVF_UNSYNCED_HEIGHT;
        grid->defaultRowHeight = twips;
        for (int i = 0; i < grid->rows.count; i++) {
            RowInfo* info = (RowInfo*)grid->rows.items[i];
            // Rows that have records are turned back to the default, or they would keep their old
            // heights beside the new one. The hidden flag is not touched in this branch.
            info->flags = (info->flags & ~(uint32_t)ROW_SET_BY_HAND) | ROW_DEFAULT_HEIGHT;
            info->height = 0;
        }
    } else {
        for (int row = range->range.firstRow; row <= range->range.lastRow; row++) {
            RowInfo info;
            GetRowInfo(&grid->rows, row, &info);
            // A height given for particular rows marks them as set by hand and also shows those
            // that were hidden.
            uint32_t flags = (info.flags & ~(uint32_t)(ROW_DEFAULT_HEIGHT | ROW_HIDDEN)) | ROW_SET_BY_HAND;
            if (!PutRowInfo(&grid->rows, row, flags, twips)) break;
        }
    }
    CellRange texts = WholeWidthOf(&range->range);
    RefreshAfterSizing(range->sheet, &texts);
}

void SetColumnWidth(const SheetRange* range, double characters)
{
    GridBody* grid = SheetGrid(range->sheet);
    if (!grid) return;
    // As with rows, 0 hands over to HideColumns before any undo record is pushed, so the operation
    // stays one undo step.
    if (characters == 0) {
        HideColumns(range);
        return;
    }
    PushColumnUndo(UNDO_COLUMN_WIDTH, range);
    // Rounds to the nearest 1/256 of a character: 8.43 * 256 = 2158.08 is stored as 2158, which
    // the dialog later shows as 8.43 again.
    uint16_t width = (uint16_t)floor(characters * 256 + 0.5);
    for (int column = range->range.firstColumn; column <= range->range.lastColumn; column++) {
        ColumnInfo info;
        GetColumnInfo(&grid->columns, column, &info);
        uint32_t flags = info.flags & ~(uint32_t)(COLUMN_DEFAULT_WIDTH | COLUMN_HIDDEN);
        if (!SetColumnInfo(&grid->columns, column, flags, width, info.xf)) break;
    }
    CellRange texts = WholeHeightOf(&range->range);
    RefreshAfterSizing(range->sheet, &texts);
}

void SetStandardWidth(int sheet, double characters)
{
    GridBody* grid = SheetGrid(sheet);
    // Written as a negated range test so that a NaN is refused along with negative widths and
    // those above 255. Zero is accepted here as a plain width and does not hide anything.
    if (!grid || !(characters >= 0 && characters <= MAX_COLUMN_CHARACTERS)) return;
    // Without an undo record the sheet is left as it was.
    if (!PushUndoRecord(sheet, UNDO_STANDARD_WIDTH)) return;
    grid->viewFlags &= ~(uint32_t)SVF_STANDARD_WIDTH;
    grid->defaultColumnWidth = (uint16_t)floor(characters * 256 + 0.5);
    RefreshVolatileCells();
    // Any column without a width of its own follows the default, so the texts of the whole sheet
    // are dropped and not just those of the selection.
    CellRange all = {0, 0, LAST_ROW, LAST_COLUMN};
    InvalidateDisplayTexts(&all);
    CurrentWorkbook()->modified = 1;
    LayoutMainWindow();
    RecomputeActiveSheetObjectRects();
}

// ---------------------------------------------------------------------------
// The dialogs
// ---------------------------------------------------------------------------

// What sets one sizing dialog apart, by SizingDialogKind.
struct SizingDialogRow {
    int edit;
    // In the unit the user types: points for the row height, characters for the two widths.
    double limit;           // the largest number accepted; the smallest is 0
    // The message shown when ReadSizingEntry turns the entry down; both width dialogs share one.
    UINT refusal;
    DialogControlText texts[4];
};
// clang-format off
static const SizingDialogRow SizingDialogs[] = {
    // edit                  limit  refusal                  caption, label, OK, Cancel
    {IDC_ROW_HEIGHT_EDIT,     409, IDS_ROW_HEIGHT_RANGE,   {{0, IDS_ROW_HEIGHT_CAPTION}, {IDC_ROW_HEIGHT_LABEL, IDS_ROW_HEIGHT_LABEL},
                                                            {IDOK, IDS_SIZING_OK}, {IDCANCEL, IDS_SIZING_CANCEL}}},
    {IDC_COLUMN_WIDTH_EDIT,   255, IDS_COLUMN_WIDTH_RANGE, {{0, IDS_COLUMN_WIDTH_CAPTION}, {IDC_COLUMN_WIDTH_LABEL, IDS_COLUMN_WIDTH_LABEL},
                                                            {IDOK, IDS_SIZING_OK}, {IDCANCEL, IDS_SIZING_CANCEL}}},
    {IDC_STANDARD_WIDTH_EDIT, 255, IDS_COLUMN_WIDTH_RANGE, {{0, IDS_STANDARD_WIDTH_CAPTION}, {IDC_STANDARD_WIDTH_LABEL, IDS_STANDARD_WIDTH_LABEL},
                                                            {IDOK, IDS_SIZING_OK}, {IDCANCEL, IDS_SIZING_CANCEL}}},
};
// clang-format on
static_assert(sizeof SizingDialogs / sizeof SizingDialogs[0] == SIZING_KIND_COUNT, "one row per SizingDialogKind");

// A size as the dialogs show it: two decimals beyond the whole part.
static void FormatSizingNumber(double value, WCHAR* out, int capacity)
{
    // Counts the digits before the decimal point, at least one, so that the precision passed on
    // grows with the number: 12.75 has two and asks for 4 digits, 8.43 has one and asks for 3.
    int digits = 1;
    for (double whole = floor(fabs(value)); whole >= 10; whole /= 10) digits++;
    lstrcpynW(out, NumberToText(value, digits + 2), capacity);
}

// The preset is the size shared by the whole selection. When the sizes differ, or there is no
// grid, out stays the empty string and the edit field opens blank.
void FormatSizingPreset(SizingDialogKind kind, WCHAR* out, int capacity)
{
    out[0] = 0;
    Workbook* book = CurrentWorkbook();
    GridBody* grid = book ? SheetGrid(book->activeSheet) : NULL;
    if (!grid) return;
    int sheet = book->activeSheet;
    const CellRange* s = &grid->selection;
    if (kind == SIZING_STANDARD_WIDTH) {
        FormatSizingNumber(DefaultColumnWidth(grid) / 256.0, out, capacity);
    } else if (kind == SIZING_ROW_HEIGHT) {
        // The active cell's row gives the size to compare with, and the first row that differs
        // ends the search with an empty preset. The column branch works the same way.
        int height = GetRowHeight(sheet, grid->activeCell.row);
        for (int row = s->firstRow; row <= s->lastRow; row++) {
            if (GetRowHeight(sheet, row) != height) return;
        }
        FormatSizingNumber(height / 20.0, out, capacity);
    } else {
        int width = GetColumnWidth(sheet, grid->activeCell.column);
        for (int column = s->firstColumn; column <= s->lastColumn; column++) {
            if (GetColumnWidth(sheet, column) != width) return;
        }
        FormatSizingNumber(width / 256.0, out, capacity);
    }
}

// Accepts text only if it parses as a number within the dialog's limits. On a refusal value is
// left untouched, so callers must look at the result first.
int ReadSizingEntry(SizingDialogKind kind, const WCHAR* text, double* value)
{
    int length = (int)wcslen(text);
    double number = 0;
    if (length == 0 || !ParseNumberText(text, 0, length, &number, NUMBER_NO_THOUSANDS)) return 0;
    // Both ends are allowed, so 0 and the limit itself pass, and the negated form also refuses a
    // NaN.
    if (!(number >= 0 && number <= SizingDialogs[kind].limit)) return 0;
    *value = number;
    return 1;
}

void ApplySizingEntry(SizingDialogKind kind, double value)
{
    SheetRange selection;
    // The selection is checked again on OK. If it can't be edited, nothing is applied.
    if (!GetEditableSelection(&selection)) return;
    if (kind == SIZING_ROW_HEIGHT) SetRowHeight(&selection, value);
    else if (kind == SIZING_COLUMN_WIDTH) SetColumnWidth(&selection, value);
    else SetStandardWidth(selection.sheet, value);
}

enum { SIZING_ENTRY_CAPACITY = 16 };    // 15 characters are read

// Shared body of the three dialog procedures; kind picks the table row, and so the edit control,
// the limit and the texts.
static INT_PTR SizingDlgProc(HWND dialog, UINT message, WPARAM wParam, SizingDialogKind kind)
{
    const SizingDialogRow* row = &SizingDialogs[kind];
    if (message == WM_INITDIALOG) {
        SetDialogTexts(dialog, row->texts, (int)(sizeof row->texts / sizeof row->texts[0]));
        WCHAR preset[32];
        FormatSizingPreset(kind, preset, 32);
        SetDlgItemTextWide(dialog, row->edit, preset);
        FocusDlgItemText(dialog, row->edit);
        // FALSE tells Windows to keep the focus set on the line before; TRUE would let it move the
        // focus to the default control.
        return FALSE;
    }
    if (message != WM_COMMAND) return FALSE;
    int id = LOWORD(wParam);
    if (id == IDOK) {
        WCHAR text[SIZING_ENTRY_CAPACITY] = L"";
        GetDlgItemTextWide(dialog, row->edit, text, SIZING_ENTRY_CAPACITY);
        double value = 0;
        // A refused entry leaves the dialog open with the focus back in the edit field, so the
        // user can correct it.
        if (!ReadSizingEntry(kind, text, &value)) {
            ShowOwnedMessage(dialog, row->refusal, MB_OK);
            FocusDlgItemText(dialog, row->edit);
            return TRUE;
        }
        ApplySizingEntry(kind, value);
        EndDialog(dialog, IDOK);
    } else if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
    } else {
        return FALSE;
    }
    return TRUE;
}

// Windows calls a dialog procedure with a fixed set of parameters that has no room for the kind,
// so each dialog has a small function that supplies it.
INT_PTR CALLBACK RowHeightDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    return SizingDlgProc(dialog, message, wParam, SIZING_ROW_HEIGHT);
}

INT_PTR CALLBACK ColumnWidthDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    return SizingDlgProc(dialog, message, wParam, SIZING_COLUMN_WIDTH);
}

INT_PTR CALLBACK StandardWidthDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    return SizingDlgProc(dialog, message, wParam, SIZING_STANDARD_WIDTH);
}

// ---------------------------------------------------------------------------
// The commands
// ---------------------------------------------------------------------------

void CmdRowHeight(WPARAM command)
{
    (void)command;
    SheetRange selection;
    // The check comes before the dialog so that the user isn't asked for a height that can't be
    // applied. The range itself is not passed on; ApplySizingEntry fetches it again.
    if (GetEditableSelection(&selection)) RunCommandDialog(IDD_ROW_HEIGHT, RowHeightDlgProc, 0);
}

void CmdRowAutoFit(WPARAM command)
{
    (void)command;
    SheetRange selection;
    if (!GetEditableSelection(&selection)) return;
    AutofitRowHeights(&selection, ROWS_PUSH_UNDO);
    CurrentWorkbook()->modified = 1;
    LayoutMainWindow();
}

void CmdHideRows(WPARAM command)
{
    (void)command;
    SheetRange selection;
    if (GetEditableSelection(&selection)) HideRows(&selection);
}

void CmdUnhideRows(WPARAM command)
{
    (void)command;
    SheetRange selection;
    if (!GetEditableSelection(&selection)) return;
    // Has to precede UnhideRowRange, since the record must hold the rows as they were while
    // hidden.
    PushRowUndo(UNDO_UNHIDE_ROWS, &selection);
    UnhideRowRange(&selection);
}

void CmdColumnWidth(WPARAM command)
{
    (void)command;
    SheetRange selection;
    if (GetEditableSelection(&selection)) RunCommandDialog(IDD_COLUMN_WIDTH, ColumnWidthDlgProc, 0);
}

void CmdColumnAutoFit(WPARAM command)
{
    (void)command;
    SheetRange selection;
    // AutoFitColumns ends with its own refresh and marks the workbook modified, so nothing follows
    // here, unlike in CmdRowAutoFit.
    if (GetEditableSelection(&selection)) AutoFitColumns(&selection, COLUMNS_PUSH_UNDO);
}

void CmdHideColumns(WPARAM command)
{
    (void)command;
    SheetRange selection;
    if (GetEditableSelection(&selection)) HideColumns(&selection);
}

void CmdUnhideColumns(WPARAM command)
{
    (void)command;
    SheetRange selection;
    if (GetEditableSelection(&selection)) UnhideColumns(&selection);
}

void CmdStandardWidth(WPARAM command)
{
    (void)command;
    SheetRange selection;
    // The selection only serves as the permission check and, on OK, to name the sheet; the new
    // width applies to the sheet's default.
    if (GetEditableSelection(&selection)) RunCommandDialog(IDD_STANDARD_WIDTH, StandardWidthDlgProc, 0);
}
