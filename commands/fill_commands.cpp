// Edit > Fill: the first or last row or column of the selection copied over
// the whole selection (CmdFillDown, CmdFillRight, CmdFillUp, CmdFillLeft and
// their Fill...Selection engines), and Fill > Series with its dialog 810
// (CmdFillSeries, FillSeries, SuggestSeriesStep).
#include "commands/commands.h"
#include "objects/controls.h"
#include "resources/resource_ids.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"
#include "workbook/services.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"

#include <math.h>

// The active sheet's selection when the active sheet holds cells; 0 otherwise.
static int GetFillSelection(SheetRange* range)
{
    // Both conditions guard the callers, which read the grid and call CurrentWorkbook() again
    // without testing for NULL. On 0 the range is left unset.
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    if (!book || !sheet || (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO)) return 0;
    *range = {(int16_t)book->activeSheet, sheet->grid.selection};
    return 1;
}

// Copies the source into the whole selection of the source's sheet and returns 0, or 1 when merged
// cells or a failed block stop it before a cell has changed. It records no undo;
// FillSelectionWithUndo does that around it.
int FillFromSourceRange(const SheetRange* source)
{
    SheetRange destination = {source->sheet, SheetGrid(source->sheet)->selection};
    if (RejectMergedCellsInRange(&destination, MERGE_WARN)) return 1;
    // The source lies inside the selection when FillSelectionFrom calls this, so the block has to
    // be made before the clearing below, which would otherwise wipe the cells to be copied.
    CellBlock block = {};
    if (!MakeCellBlock(&block, source, BLOCK_KEEP_HIDDEN)) {
        FreeCellBlock(&block);
        return 1;
    }
    ClearRangeForPaste(&destination, PASTE_ALL);
    PasteBlock(&block, &destination, PASTE_ALL, OpenWorkbooks.current, PASTE_MARK_DEPENDENTS, PASTE_OP_NONE,
               PASTE_BLANKS);
    FreeCellBlock(&block);
    return 0;
}

// Which edge of the selection a fill copies from.
enum FillSource { FILL_FIRST_ROW, FILL_FIRST_COLUMN, FILL_LAST_ROW, FILL_LAST_COLUMN };

// Narrows a copy of the selection to one edge and leaves the selection itself as the destination.
// With rows 3 to 7 selected, FILL_LAST_ROW makes the source row 7 alone, over the same columns,
// and the fill then covers rows 3 to 7.
static int FillSelectionFrom(FillSource edge)
{
    SheetRange source;
    if (!GetFillSelection(&source)) return 1;
    CellRange* r = &source.range;
    switch (edge) {
    case FILL_FIRST_ROW: r->lastRow = r->firstRow; break;
    case FILL_FIRST_COLUMN: r->lastColumn = r->firstColumn; break;
    case FILL_LAST_ROW: r->firstRow = r->lastRow; break;
    case FILL_LAST_COLUMN: r->firstColumn = r->lastColumn; break;
    }
    return FillFromSourceRange(&source);
}

// Like its three siblings, returns the engine's 0 for a fill done and 1 for one refused, and
// leaves the undo record to the caller.
int FillDownSelection()
{
    return FillSelectionFrom(FILL_FIRST_ROW);
}

int FillRightSelection()
{
    return FillSelectionFrom(FILL_FIRST_COLUMN);
}

int FillUpSelection()
{
    return FillSelectionFrom(FILL_LAST_ROW);
}

int FillLeftSelection()
{
    return FillSelectionFrom(FILL_LAST_COLUMN);
}

// The fill commands: the merged-area guard before the undo record, so that a
// refused fill leaves none; a fill that meets the out-of-memory box part-way
// has the selection put back from the record.
static void FillSelectionWithUndo(int undoType, int (*fill)())
{
    SheetRange selection;
    // Ctrl+D and Ctrl+R reach here however the menu stands.
    if (!GetEditableSelection(&selection)) return;
    if (RejectMergedCellsInRange(&selection, MERGE_WARN)) return;
    // Read before the record is pushed and compared after the fill. The comparison catches a
    // failure deep inside the paste, which FillFromSourceRange does not report in its result.
    long failures = CountAllocationFailures();
    // Without a record there would be nothing to put back after a failure, so the fill is not
    // started.
    if (!PushSelectionUndoWhole(undoType)) return;
    fill();
    if (failures != CountAllocationFailures()) ExecuteUndo();
}

void CmdFillDown(WPARAM command)
{
    (void)command;
    FillSelectionWithUndo(UNDO_FILL_DOWN, FillDownSelection);
}

void CmdFillRight(WPARAM command)
{
    (void)command;
    FillSelectionWithUndo(UNDO_FILL_RIGHT, FillRightSelection);
}

void CmdFillUp(WPARAM command)
{
    (void)command;
    FillSelectionWithUndo(UNDO_FILL_UP, FillUpSelection);
}

void CmdFillLeft(WPARAM command)
{
    (void)command;
    FillSelectionWithUndo(UNDO_FILL_LEFT, FillLeftSelection);
}

// ---------------------------------------------------------------------------
// Series
// ---------------------------------------------------------------------------

static const double DAYS_1904_OFFSET = 1462;     // serial of 1 January 1904 in the 1900 system
static const double LAST_DATE_SERIAL = 2958465;   // 31 December 9999

// The number a cell holds, or 0 when there is no cell or no number.
static int CellNumber(int sheet, int row, int column, double* out)
{
    // The cell's address becomes a range of one cell, with the row narrowed to 16 bits and the
    // column to 8; callers must pass positions within the sheet.
    SheetRange at = {(int16_t)sheet, {(uint16_t)row, (uint8_t)column, (uint16_t)row, (uint8_t)column}};
    if (!FindCellAt(&at)) return 0;
    // *out is written for a number alone, so a caller's variable keeps its old content when 0
    // comes back. The value is released on either outcome.
    CellValue value = {};
    GetCellValueAt(&at, &value);
    int number = value.type == VAL_NUMBER;
    if (number) *out = value.number;
    FreeCellValue(&value);
    return number;
}

// The date after v by the step in the unit, in the 1900 system; 0 when it
// leaves the serials of years 1900 to 9999.
static int StepDate(double v, double step, int unit, double* out)
{
    // Bounding v first keeps the conversion to a 32-bit integer below in range. The conversion
    // drops the fraction, so a time of day does not carry on into the series.
    if (v < 0 || v > LAST_DATE_SERIAL) return 0;
    // The step counts whole units, cut towards zero: 1.9 steps by 1 and -1.9 by -1. The clamp
    // keeps the conversion and the additions below within 32 bits, and a step that large leaves
    // the calendar anyway when counted in days.
    double whole = trunc(step);
    if (whole > LAST_DATE_SERIAL) whole = LAST_DATE_SERIAL;
    if (whole < -LAST_DATE_SERIAL) whole = -LAST_DATE_SERIAL;
    int32_t serial = (int32_t)v, d = (int32_t)whole;
    int32_t next;
    if (unit == SERIES_WEEKDAY) {
        next = AddWeekdays(serial, d);
    } else {
        int year, month, day;
        SerialToDate(serial, &year, &month, &day);
        if (unit == SERIES_DAY) day += d;
        else if (unit == SERIES_MONTH) month += d;
        else year += d;
        // Whole years out of the month; the day runs over into the next months.
        int carried = month >= 1 ? (month - 1) / 12 : -((12 - month) / 12);
        // Month 14 gives carried 1, so it becomes month 2 of the next year; month 0 gives -1 and
        // becomes month 12 of the year before. The two branches are needed because integer
        // division cuts towards zero: a plain (0 - 1) / 12 would give 0 and leave month 0.
        year += carried;
        month -= carried * 12;
        if (year < 1900 || year > 9999) return 0;
        next = DateToSerial(year, month, day);
    }
    // The year test above cannot see a day count that runs past the end of 9999 or before the
    // first serial, so the finished serial is tested as well.
    if (next < 0 || next > LAST_DATE_SERIAL) return 0;
    *out = next;
    return 1;
}

// The value after v in the series; 0 when there is none (a date off the
// calendar, a number that overflowed).
static int NextSeriesValue(const SeriesRequest* request, double step, double v, double* out)
{
    // v arrives by value, so the caller may pass the same variable for v and out, as
    // FillSeriesLine does.
    if (request->type == SERIES_LINEAR) *out = v + step;
    else if (request->type == SERIES_GROWTH) *out = v * step;
    else {
        // StepDate works in the 1900 system, so a 1904 serial is shifted up and the result shifted
        // back: 100 becomes 1562, a step of one day gives 1563, and 101 is returned.
        double offset = CurrentWorkbook()->dates1904 ? DAYS_1904_OFFSET : 0;
        if (!StepDate(v + offset, step, request->dateUnit, out)) return 0;
        *out -= offset;
    }
    // Growth can overflow: 1e200 times a step of 1e200 is infinite, which ends the line quietly
    // instead of being written to a cell.
    return isfinite(*out);
}

// 1 when the value lies past the stop value in the step's direction.
static int IsPastStop(const SeriesRequest* request, double step, double v)
{
    // The stop value itself still belongs to the series. A linear series from 1 by 2 with stop 6
    // writes 3 and 5, and ends at 7; with stop 7 it writes the 7 too.
    if (!request->stopGiven) return 0;
    return step >= 0 ? v > request->stop : v < request->stop;
}

// One row (columns) or column (rows) of the series from its start cell: 1, or
// 0 after the out-of-memory box.
static int FillSeriesLine(const SeriesRequest* request, double step, int sheet, const CellRange* range, int line)
{
    int byRows = request->direction == SERIES_ROWS;
    int startRow = byRows ? line : range->firstRow;
    int startColumn = byRows ? range->firstColumn : line;
    double v;
    // A line whose start cell holds no number is skipped but still counts as success, so that
    // FillSeries goes on to the next line.
    if (!CellNumber(sheet, startRow, startColumn, &v)) return 1;
    uint16_t format = GetCellXfIndex(sheet, startRow, startColumn);
    int last = byRows ? range->lastColumn : range->lastRow;
    // Begins one cell after the start, which is never rewritten. The cells beyond a stop value or
    // a failed step keep what they held.
    for (int at = (byRows ? startColumn : startRow) + 1; at <= last; at++) {
        // The running value stays in v at full precision. The 15-digit text made below is for the
        // cell alone, so its rounding does not build up along the line.
        if (!NextSeriesValue(request, step, v, &v) || IsPastStop(request, step, v)) break;
        int row = byRows ? startRow : at, column = byRows ? at : startColumn;
        if (!SetCellFromText(sheet, row, column, NumberToText(v, 15), format, CELL_FIT_NONE)) return 0;
    }
    return 1;
}

// Runs the series along each row or column of the selection on its own, each from its own first
// cell. The merged-cell guard comes before the undo record, so a refusal leaves no record behind.
void FillSeries(const SeriesRequest* request)
{
    SheetRange selection;
    if (!GetFillSelection(&selection)) return;
    if (RejectMergedCellsInRange(&selection, MERGE_WARN)) return;
    long failures = CountAllocationFailures();
    if (!PushSelectionUndoWhole(UNDO_FILL_SERIES)) return;
    // An empty step box means 1, which counts up by one in a linear series and repeats the start
    // value in a growth series.
    double step = request->stepGiven ? request->step : 1;
    const CellRange* r = &selection.range;
    int byRows = request->direction == SERIES_ROWS;
    int first = byRows ? r->firstRow : r->firstColumn, last = byRows ? r->lastRow : r->lastColumn;
    for (int line = first; line <= last; line++) {
        if (!FillSeriesLine(request, step, selection.sheet, r, line)) break;
    }
    // Lines already written are rolled back together with the one that failed. Returning here
    // skips the refit and the modified mark, which belong to a completed series.
    if (failures != CountAllocationFailures()) {
        ExecuteUndo();
        return;
    }
    RefitRowHeights(&selection);
    RefreshFormulaBar();
    InvalidateGridArea();
    CurrentWorkbook()->modified = 1;
}

// Proposes a step from the first two cells in the given direction: 5 followed by 8 gives "3". It
// returns NULL when the sheet has no cells or the first one is no number, and "1" when there is no
// second number to compare.
const WCHAR* SuggestSeriesStep(int direction)
{
    SheetRange selection;
    if (!GetFillSelection(&selection)) return NULL;
    const CellRange* r = &selection.range;
    double first, next;
    if (!CellNumber(selection.sheet, r->firstRow, r->firstColumn, &first)) return NULL;
    int byRows = direction == SERIES_ROWS;
    // Tested before the neighbour is read, so that a selection one cell wide in this direction
    // never takes its step from a cell outside it.
    if (byRows ? r->firstColumn == r->lastColumn : r->firstRow == r->lastRow) return L"1";
    int nextRow = byRows ? r->firstRow : r->firstRow + 1;
    int nextColumn = byRows ? r->firstColumn + 1 : r->firstColumn;
    if (!CellNumber(selection.sheet, nextRow, nextColumn, &next)) return L"1";
    return NumberToText(next - first, 15);
}

// ---------------------------------------------------------------------------
// Dialog 810
// ---------------------------------------------------------------------------

static const DialogControlText SeriesDialogTexts[] = {
    {0, IDS_SERIES_CAPTION},
    {IDC_SERIES_DIRECTION_LABEL, IDS_SERIES_DIRECTION},
    {IDC_SERIES_TYPE_LABEL, IDS_SERIES_TYPE},
    {IDC_SERIES_LINEAR, IDS_SERIES_LINEAR},
    {IDC_SERIES_GROWTH, IDS_SERIES_GROWTH},
    {IDC_SERIES_DATE, IDS_SERIES_DATE},
    {IDC_SERIES_UNIT_LABEL, IDS_SERIES_UNIT},
    {IDC_SERIES_DAY, IDS_SERIES_DAY},
    {IDC_SERIES_WEEKDAY, IDS_SERIES_WEEKDAY},
    {IDC_SERIES_MONTH, IDS_SERIES_MONTH},
    {IDC_SERIES_YEAR, IDS_SERIES_YEAR},
    {IDC_SERIES_STEP_LABEL, IDS_SERIES_STEP},
    {IDC_SERIES_STOP_LABEL, IDS_SERIES_STOP},
    {IDOK, IDS_SERIES_OK},
    {IDCANCEL, IDS_SERIES_CANCEL},
};

// The direction list's entries in SeriesDirection order, from 1.
static int SelectedSeriesDirection(HWND dialog)
{
    LRESULT item = SendDlgItemMessageW(dialog, IDC_SERIES_DIRECTION, CB_GETCURSEL, 0, 0);
    return item == 1 ? SERIES_COLUMNS : SERIES_ROWS;
}

// Relies on the four unit buttons having consecutive ids from day to year.
void EnableDateUnitButtons(HWND dialog, DlgItemEnableFlag enable)
{
    for (int id = IDC_SERIES_DAY; id <= IDC_SERIES_YEAR; id++) EnableDlgItem(dialog, id, enable);
}

// Replaces whatever the step box holds, including a step typed by hand.
static void ShowSuggestedStep(HWND dialog)
{
    SetDlgItemTextWide(dialog, IDC_SERIES_STEP, SuggestSeriesStep(SelectedSeriesDirection(dialog)));
}

static void InitSeriesDialog(HWND dialog)
{
    SetDialogTexts(dialog, SeriesDialogTexts, (int)(sizeof SeriesDialogTexts / sizeof SeriesDialogTexts[0]));
    SendDlgItemMessageWide(dialog, IDC_SERIES_DIRECTION, CB_ADDSTRING, 0, (LPARAM)LoadUiString(IDS_SERIES_ROWS));
    SendDlgItemMessageWide(dialog, IDC_SERIES_DIRECTION, CB_ADDSTRING, 0, (LPARAM)LoadUiString(IDS_SERIES_COLUMNS));
    const CellRange& r = ActiveSheet()->grid.selection;
    // Picks the longer side of the selection: 10 rows by 3 columns compares 9 with 2 and starts
    // with columns. A square selection starts with rows.
    int moreRows = r.lastRow - r.firstRow > r.lastColumn - r.firstColumn;
    SendDlgItemMessageW(dialog, IDC_SERIES_DIRECTION, CB_SETCURSEL, moreRows ? 1 : 0, 0);
    CheckRadioButton(dialog, IDC_SERIES_LINEAR, IDC_SERIES_DATE, IDC_SERIES_LINEAR);
    CheckRadioButton(dialog, IDC_SERIES_DAY, IDC_SERIES_YEAR, IDC_SERIES_DAY);
    EnableDateUnitButtons(dialog, DLG_ITEM_DISABLED);
    // Has to follow CB_SETCURSEL, because the suggestion depends on the direction chosen in the
    // list. Setting the selection from code sends no CBN_SELCHANGE, so the dialog procedure would
    // not do it.
    ShowSuggestedStep(dialog);
}

// The first checked radio of the group as 1, 2, ...
static int CheckedRadio(HWND dialog, int first, int last)
{
    // Needs consecutive ids, in the order of the SERIES_ constants that the result is stored as.
    // With no button checked, the first choice is taken.
    for (int id = first; id <= last; id++) {
        if (IsDlgItemChecked(dialog, id)) return id - first + 1;
    }
    return 1;
}

static void ApplySeriesDialog(HWND dialog)
{
    SeriesRequest request = {};
    request.direction = SelectedSeriesDirection(dialog);
    request.type = CheckedRadio(dialog, IDC_SERIES_LINEAR, IDC_SERIES_DATE);
    request.dateUnit = CheckedRadio(dialog, IDC_SERIES_DAY, IDC_SERIES_YEAR);
    // An unreadable or empty box clears the given flag instead of stopping the dialog; FillSeries
    // then steps by 1 or runs without a stop value.
    request.stepGiven = GetDlgItemNumber(dialog, IDC_SERIES_STEP, &request.step);
    request.stopGiven = GetDlgItemNumber(dialog, IDC_SERIES_STOP, &request.stop);
    FillSeries(&request);
    EndDialog(dialog, IDOK);
}

static INT_PTR CALLBACK FillSeriesDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        InitSeriesDialog(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    int id = LOWORD(wParam);
    if (id == IDOK) ApplySeriesDialog(dialog);
    else if (id == IDCANCEL) EndDialog(dialog, IDCANCEL);
    else if (id >= IDC_SERIES_LINEAR && id <= IDC_SERIES_DATE && HIWORD(wParam) == BN_CLICKED) {
        // The units matter to a date series alone, so each click on a type button sets their state
        // anew.
        EnableDateUnitButtons(dialog, IsDlgItemChecked(dialog, IDC_SERIES_DATE) ? DLG_ITEM_ENABLED : DLG_ITEM_DISABLED);
    } else if (id == IDC_SERIES_DIRECTION && HIWORD(wParam) == CBN_SELCHANGE) {
        ShowSuggestedStep(dialog);
    } else {
        return FALSE;
    }
    return TRUE;
}

void CmdFillSeries(WPARAM command)
{
    (void)command;
    SheetRange selection;
    // Checked before the dialog opens, which also means InitSeriesDialog can read the active
    // sheet's selection without a test of its own.
    if (!GetEditableSelection(&selection)) return;
    RunCommandDialog(IDD_FILL_SERIES, FillSeriesDlgProc, 0);
}
