// The AutoFilter of the active sheet: turning it on and off, Show All, the
// test of one column's condition (TestFilterCondition), applying every
// column's criterion (ApplyAutoFilter), the Top 10 boundary, the choice made
// in a column's filter list (ChooseFilterListItem) and the Top 10 and custom
// dialogs with their mapping between conditions and the custom dialog's
// entries. A criterion's column is its index from the filter range's first column.
#include "commands/commands.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/drawing_objects.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"
#include "workbook/screen_invalidation.h"
#include "workbook/services.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"
#include "resources/resource_ids.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <commctrl.h>

// Keeps one criterion for each column of the filter range and hides the data rows that fail any of
// them. Turning the filter on builds the criteria array and the arrow objects. A choice in a
// column's list changes that column's criterion, directly or through a dialog, and ApplyAutoFilter
// then works out the hidden rows afresh from the whole array. A Top 10 criterion needs its
// threshold computed between the dialog and the applying, since applying merely compares with the
// stored number. The criteria live in the active sheet's grid and own their condition texts.
enum { FILTER_ON = 1, FILTER_IN_PLACE = 2, TOP_TEN_MAX = 500 };
// How close two numbers must be to count as equal for = and <>.
static const double FILTER_EQUAL_TOLERANCE = 5.6e-17;

// A grid that is not NULL implies a current workbook, which is why the functions below test the
// grid and then use the workbook without a test.
static GridBody* ActiveGrid()
{
    Workbook* book = CurrentWorkbook();
    return book ? SheetGrid(book->activeSheet) : NULL;
}

// ---------------------------------------------------------------------------
// One condition
// ---------------------------------------------------------------------------

// 1 when the two texts are equal with A-Z folded (NULL reads as empty).
static int EqualTextsNoCase(const WCHAR* a, const WCHAR* b)
{
    if (!a) a = L"";
    if (!b) b = L"";
    for (;; a++, b++) {
        // Folding covers the 26 ASCII letters and no others: "ABC" equals "abc", while accented
        // capitals stay different from their small forms.
        WCHAR x = *a >= L'A' && *a <= L'Z' ? (WCHAR)(*a + 32) : *a;
        WCHAR y = *b >= L'A' && *b <= L'Z' ? (WCHAR)(*b + 32) : *b;
        if (x != y) return 0;
        if (!x) return 1;
    }
}

// Returns 1 when the cell satisfies the condition. The operators combine three bits, 1 for less, 2
// for equal and 4 for greater: 3 is less or equal, 6 is greater or equal, and 5, less or greater,
// is not equal. The text is what the cell displays, and blank is passed separately.
int TestFilterCondition(const FilterCondition* condition, const WCHAR* text, int blank, int isNumber, double number)
{
    switch (condition->type) {
    case FCT_NONE: return 1;
    case FCT_BLANKS: return blank;
    case FCT_NON_BLANKS: return !blank;
    case FCT_COMPARE: break;
    default: return 0;
    }
    const WCHAR* operand = condition->text ? condition->text : L"";
    const WCHAR* cellText = text ? text : L"";
    InputClassification kind;
    Workbook* book = CurrentWorkbook();
    // A numeric comparison needs a number on both sides, so the operand's text is classified like
    // typed input. If either side is text, the text rules in the cases below apply.
    int numeric = isNumber && ClassifyInput(book ? book->activeSheet : 0, operand, &kind) == INPUT_NUMBER;
    double value = numeric ? kind.number : 0;
    switch (condition->op) {
    // Order is defined for numbers alone: a text cell never passes less-than or greater-than.
    case 1: return numeric && number < value;
    case 4: return numeric && number > value;
    // Between texts only the equal half of the operator can hold, here and in case 6.
    case 3: return numeric ? number <= value : EqualTextsNoCase(cellText, operand);
    case 6: return numeric ? number >= value : EqualTextsNoCase(cellText, operand);
    case 2:
        // Doubles from 0.5 upwards lie at least 1.1e-16 apart, so between such numbers the
        // tolerance accepts nothing but exact equality; it has an effect on smaller ones.
        if (numeric) return fabs(number - value) < FILTER_EQUAL_TOLERANCE;
        // The operand is a pattern here, which is how the custom dialog's begins, ends and
        // contains entries work: they are stored as equality with asterisks added.
        if (!blank) return WildcardMatch(operand, cellText, WILDCARD_IGNORE_CASE);
        // A blank cell equals nothing but an empty operand; case 5 is the exact opposite.
        return operand[0] == 0;
    case 5:
        if (numeric) return fabs(number - value) > FILTER_EQUAL_TOLERANCE;
        if (!blank) return !WildcardMatch(operand, cellText, WILDCARD_IGNORE_CASE);
        return operand[0] != 0;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------
// Applying the criteria
// ---------------------------------------------------------------------------

// 1 when the cell (NULL: none) passes the column's criterion.
static int CellPassesCriterion(HDC dc, int sheet, Cell* cell, const FilterCriterion* criterion)
{
    // A cell whose state is below CS_VALUE_VALID has no usable value yet, so it is calculated
    // before its type and number are read.
    if (cell && cell->state < CS_VALUE_VALID) EvaluateCell(sheet, cell);
    int isNumber = cell && cell->value.type == VAL_NUMBER;
    double number = isNumber ? cell->value.number : 0;
    // Top 10 replaces the two conditions altogether. Blank and text cells fail it, and a number
    // equal to the threshold passes.
    if (criterion->top10) {
        if (!isNumber) return 0;
        return criterion->top ? number >= criterion->threshold : number <= criterion->threshold;
    }
    const FilterCondition* first = &criterion->conditions[0];
    const FilterCondition* second = &criterion->conditions[1];
    if (first->type == FCT_NONE && second->type == FCT_NONE) return 1;
    // A missing cell or one without input gets no text and counts as blank, as does a cell that
    // displays nothing. The text belongs to this function and is freed below.
    WCHAR* text = cell && cell->inputText && cell->inputText[0] ? GetCellDisplayTextOn(dc, sheet, cell) : NULL;
    int blank = !text || !text[0];
    int passes = TestFilterCondition(first, text, blank, isNumber, number);
    // The second condition is tested where it can still change the result: after a failure under
    // Or, after a pass under And. An unset second condition must be left out, because FCT_NONE
    // passes everything and would let each row through under Or.
    if (second->type != FCT_NONE && (criterion->joinWithOr ? !passes : passes))
        passes = TestFilterCondition(second, text, blank, isNumber, number);
    FreeAndNull(&text);
    return passes;
}

// Gives the row's record the hidden bit, making the record when there is none.
static void HideFilteredRow(GridBody* grid, int row)
{
    // The current flags and height are read first, so that hiding adds one bit and the row returns
    // at its old height.
    RowInfo info;
    GetRowInfo(&grid->rows, row, &info);
    PutRowInfo(&grid->rows, row, info.flags | ROW_HIDDEN, info.height);
}

// Recomputes the hidden rows of the active sheet from all the criteria, and does nothing when no
// AutoFilter is on. Call it after any change to a criterion.
void ApplyAutoFilter()
{
    Workbook* book = CurrentWorkbook();
    GridBody* grid = ActiveGrid();
    if (!grid || !(grid->filterFlags & FILTER_ON) || !grid->filterCriteria) return;
    int sheet = book->activeSheet;
    const CellRange r = grid->filterRange;
    SheetRange whole = {(int16_t)sheet, r};
    // Rows hidden under earlier criteria have to come back before the test, since the loop below
    // can hide rows but never shows one.
    UnhideRowRange(&whole);
    HDC dc = GetDC(MainChildWindows.main);
    // The first row of the range holds the headings and is never tested or hidden.
    for (int row = r.firstRow + 1; row <= r.lastRow; row++) {
        for (int column = r.firstColumn; column <= r.lastColumn; column++) {
            const FilterCriterion* criterion = &grid->filterCriteria[column - r.firstColumn];
            // Columns without a criterion are passed over before the cell lookup, which spares a
            // search for each row.
            if (!criterion->top10 && criterion->conditions[0].type == FCT_NONE &&
                criterion->conditions[1].type == FCT_NONE)
                continue;
            int index;
            Cell* cell = FindCell(&grid->cells, row, column, &index) ? (Cell*)grid->cells.items[index] : NULL;
            if (CellPassesCriterion(dc, sheet, cell, criterion)) continue;
            HideFilteredRow(grid, row);
            // One failing column settles the row: criteria of different columns must hold
            // together.
            break;
        }
    }
    ReleaseDC(MainChildWindows.main, dc);
    RefreshVolatileCells();
    UpdateObjectRects(sheet);
    RefreshFormulaBar();
}

// Computes the boundary number that CellPassesCriterion compares with. The column counts from the
// filter range's first column and is not checked here, so the caller must pass one inside the
// range, with the criterion's count, end and unit already set.
void SetTopTenThreshold(int column)
{
    Workbook* book = CurrentWorkbook();
    GridBody* grid = ActiveGrid();
    if (!grid || !grid->filterCriteria) return;
    FilterCriterion* criterion = &grid->filterCriteria[column];
    const CellRange* r = &grid->filterRange;
    // The difference leaves out the heading row: a range of rows 1 to 10 has 9 data rows. That is
    // also the most numbers the column can hold, hence the size of the array.
    int rows = r->lastRow - r->firstRow;
    // Remains 0 when the column has no numbers, where no cell could pass anyway.
    criterion->threshold = 0;
    double* numbers;
    if (rows <= 0 || !AllocOrComplain(&numbers, (size_t)rows * sizeof(double))) return;
    int count = 0;
    CellRange data = {(uint16_t)(r->firstRow + 1), (uint8_t)(r->firstColumn + column), r->lastRow,
                      (uint8_t)(r->firstColumn + column)};
    CellRangeCursor cursor = StartSheetRangeCursor(book->activeSheet, &data);
    for (Cell* cell; (cell = StepCellRangeCursor(&cursor));) {
        if (cell->state < CS_VALUE_VALID) EvaluateCell(book->activeSheet, cell);
        if (cell->value.type == VAL_NUMBER && count < rows) numbers[count++] = cell->value.number;
    }
    if (count > 0) {
        qsort(numbers, (size_t)count, sizeof(double), CompareDoubles);
        int n = criterion->count;
        double low = numbers[0], high = numbers[count - 1];
        // The percentage is of the span between the lowest and highest number, not of how many
        // cells there are. For numbers from 0 to 200, the top 10 percent starts at 0 + 90 * 200 *
        // 0.01 = 180.
        if (criterion->percent) {
            criterion->threshold =
                criterion->top ? low + (100 - n) * (high - low) * 0.01 : low + n * (high - low) * 0.01;
        } else if (criterion->top) {
            // With 2, 5, 7, 9 sorted and n = 3, the threshold is numbers[1] = 5, so 5, 7 and 9
            // pass. Cells that tie with the threshold pass too, so more than n rows can remain.
            // With fewer than n numbers the lowest is used and they all pass.
            criterion->threshold = count >= n ? numbers[count - n] : low;
        } else {
            criterion->threshold = count >= n ? numbers[n - 1] : high;
        }
    }
    FreeAndNull(&numbers);
}

// ---------------------------------------------------------------------------
// Turning the filter on and off, and Show All
// ---------------------------------------------------------------------------

// The range a new AutoFilter covers: 1 with it in *out; 0 when none can be found.
static int FindAutoFilterRange(int sheet, GridBody* grid, CellRange* out)
{
    // One selected cell stands for the block of data around it; a larger selection is taken as it
    // is, trimmed below.
    if (IsSingleCellSelection(grid)) return FindCurrentRegion(sheet, grid->activeCell, out);
    CellRange r = grid->selection;
    int lastRow = LastUsedRow(sheet), lastColumn = LastUsedColumn(sheet);
    // Cuts a selection of whole columns or rows back to the used area, but never above its own
    // first row: rows 5 to 65535 with 40 as the last used row become 5 to 40, and with 2 as the
    // last used row just 5.
    if (r.lastRow > lastRow) r.lastRow = (uint16_t)(lastRow > r.firstRow ? lastRow : r.firstRow);
    if (r.lastColumn > lastColumn) r.lastColumn = (uint8_t)(lastColumn > r.firstColumn ? lastColumn : r.firstColumn);
    // A range trimmed to one cell has no data under its heading, so no filter is made.
    if (r.firstRow == r.lastRow && r.firstColumn == r.lastColumn) return 0;
    *out = r;
    return 1;
}

// Returns 1 with the filter on, or 0 when no range is found or memory or an arrow fails. The
// grid's filter fields are set after the last step that can fail, so a 0 never leaves a half-built
// AutoFilter.
int TurnAutoFilterOn()
{
    Workbook* book = CurrentWorkbook();
    GridBody* grid = ActiveGrid();
    if (!grid) return 0;
    int sheet = book->activeSheet;
    if (grid->filterFlags & FILTER_IN_PLACE) RemoveSheetFilter(sheet);
    CellRange range;
    if (!FindAutoFilterRange(sheet, grid, &range)) return 0;
    int columns = range.lastColumn - range.firstColumn + 1;
    FilterCriterion* criteria;
    if (!AllocZeroed(&criteria, (size_t)columns * sizeof(FilterCriterion))) return 0;
    for (int i = 0; i < columns; i++) ResetFilterCriterion(&criteria[i]);
    // Marks where the new arrows begin in the object list, so that undoing a partial set deletes
    // from the end down to here and leaves the sheet's earlier objects alone.
    int firstArrow = grid->objectCount;
    for (int column = range.firstColumn; column <= range.lastColumn; column++) {
        if (AppendCellArrowObject(sheet, range.firstRow, column) >= 0) continue;
        // Without every arrow the filter would serve the wrong columns.
        while (grid->objectCount > firstArrow) DeleteDrawingObject(book->sheets[sheet], grid->objectCount - 1);
        FreeAndNull(&criteria);
        return 0;
    }
    grid->filterFlags = FILTER_ON;
    grid->filterRange = range;
    // The grid takes over the array here; up to this point the function had to free it itself on
    // failure.
    grid->filterCriteria = criteria;
    // Undo records hold rows and cells from before the filter, which undoing
    // would bring back under arrows that no longer fit them.
    FreeUndoStack();
    EnableToolbarCommand(CMD_UNDO, 0);
    // Columns 0 to 255 span the full width of the sheet, since the filter acts on entire rows and
    // not just on its own columns.
    CellRange rows = {range.firstRow, 0, range.lastRow, 255};
    InvalidateRange(&rows, RANGE_EXACT);
    return 1;
}

void CmdAutoFilter(WPARAM command)
{
    (void)command;
    Workbook* book = CurrentWorkbook();
    GridBody* grid = ActiveGrid();
    if (!grid) return;
    if (grid->filterFlags & FILTER_ON) {
        // Copied before the removal, because the rows to repaint are needed after the filter has
        // gone.
        CellRange old = grid->filterRange;
        RemoveSheetFilter(book->activeSheet);
        CellRange rows = {old.firstRow, 0, old.lastRow, 255};
        InvalidateRange(&rows, RANGE_EXACT);
        RefreshFormulaBar();
        return;
    }
    TurnAutoFilterOn();
}

// With an AutoFilter on, clears the criteria but keeps the filter and its arrows. In the other
// case it removes the sheet's filter as a whole.
void ShowAllFilter()
{
    Workbook* book = CurrentWorkbook();
    GridBody* grid = ActiveGrid();
    if (!grid) return;
    if ((grid->filterFlags & FILTER_ON) && grid->filterCriteria) {
        int columns = grid->filterRange.lastColumn - grid->filterRange.firstColumn + 1;
        for (int i = 0; i < columns; i++) {
            FilterCriterion* criterion = &grid->filterCriteria[i];
            criterion->top10 = 0;
            for (FilterCondition& condition : criterion->conditions) {
                condition.type = FCT_NONE;
                condition.op = 0;
                // The condition owns its text, so dropping the type alone would leak it.
                FreeAndNull(&condition.text);
            }
        }
        // With no criterion left, this unhides the range and hides nothing again.
        ApplyAutoFilter();
        InvalidateGridArea();
    } else {
        RemoveSheetFilter(book->activeSheet);
    }
    LayoutMainWindow();
}

void CmdShowAllFilter(WPARAM command)
{
    (void)command;
    ShowAllFilter();
}

// ---------------------------------------------------------------------------
// The choice made in a filter list
// ---------------------------------------------------------------------------

static void ClearFilterCondition(FilterCondition* condition)
{
    condition->type = FCT_NONE;
    condition->op = 0;
    FreeAndNull(&condition->text);
}

// Condition 1 of the type (and the text for a comparison), condition 2 and
// Top 10 cleared; 0 after the out-of-memory box with the criterion unchanged.
static int SetSingleCondition(FilterCriterion* criterion, uint8_t type, uint8_t op, const WCHAR* text)
{
    WCHAR* copy = NULL;
    // The copy is made before anything is cleared. That keeps the criterion intact on failure, and
    // lets the text passed in be one the criterion itself holds.
    if (text && !DupString(&copy, text)) return 0;
    criterion->top10 = 0;
    ClearFilterCondition(&criterion->conditions[0]);
    ClearFilterCondition(&criterion->conditions[1]);
    criterion->conditions[0].type = type;
    criterion->conditions[0].op = op;
    criterion->conditions[0].text = copy;
    return 1;
}

// Turns a list position into a criterion. The two blank entries, when listed, are the last two: in
// a list of 10 items, 8 is blanks and 9 is non-blanks. Other positions compare with the item's
// text by operator 2, equality. The Top 10 and custom entries must be handled before this call, as
// ChooseFilterListItem does.
int SetFilterCriterionToItem(FilterCriterion* criterion, int item, int itemCount, const WCHAR* text)
{
    if (item == FILTER_ITEM_ALL) return SetSingleCondition(criterion, FCT_NONE, 0, NULL);
    if (criterion->blanksListed && item == itemCount - 2) return SetSingleCondition(criterion, FCT_BLANKS, 0, NULL);
    if (criterion->blanksListed && item == itemCount - 1) return SetSingleCondition(criterion, FCT_NON_BLANKS, 0, NULL);
    return SetSingleCondition(criterion, FCT_COMPARE, 2, text ? text : L"");
}

// The Top 10 and custom dialogs' record, kept in DWLP_USER.
struct FilterDialogState {
    // Points into the grid's criteria array, so it is good only as long as that array is.
    FilterCriterion* criterion;
    HWND list;  // the filter list whose value items the custom dialog offers
};

// Returns 1 after the filter has been applied again, and 0 for a cancelled dialog, a column
// outside the range or a failed allocation. The list may be NULL, in which case it counts as
// having no items.
int ChooseFilterListItem(int column, int item, HWND list)
{
    GridBody* grid = ActiveGrid();
    if (!grid || !(grid->filterFlags & FILTER_ON) || !grid->filterCriteria) return 0;
    int columns = grid->filterRange.lastColumn - grid->filterRange.firstColumn + 1;
    if (column < 0 || column >= columns) return 0;
    FilterCriterion* criterion = &grid->filterCriteria[column];
    int count = list ? (int)SendMessageW(list, LB_GETCOUNT, 0, 0) : 0;
    FilterDialogState state = {criterion, list};
    if (item == FILTER_ITEM_TOP_TEN) {
        if (RunCommandDialog(IDD_TOP_TEN_FILTER, TopTenFilterDlgProc, (LPARAM)&state) != IDOK) return 0;
        // The dialog stores the count, end and unit; the threshold that follows from them must be
        // ready before ApplyAutoFilter runs below.
        SetTopTenThreshold(column);
    } else if (item == FILTER_ITEM_CUSTOM) {
        criterion->listWindow = list;
        INT_PTR result = RunCommandDialog(IDD_CUSTOM_FILTER, CustomFilterDlgProc, (LPARAM)&state);
        // The dialog's procedure may have been left by a switch of sheets.
        GridBody* now = ActiveGrid();
        // The criterion is looked up again from the grid, and only if the same grid is still
        // active, instead of using the pointer taken before the dialog ran.
        if (now == grid && grid->filterCriteria) grid->filterCriteria[column].listWindow = NULL;
        if (result != IDOK) return 0;
    } else {
        WCHAR text[256] = L"";
        // The length excludes the closing zero, so a text of up to 255 characters fits the buffer.
        // A longer one is not fetched.
        if (list && item >= 0 && item < count && SendMessageW(list, LB_GETTEXTLEN, (WPARAM)item, 0) < 256)
            SendMessageW(list, LB_GETTEXT, (WPARAM)item, (LPARAM)text);
        if (!SetFilterCriterionToItem(criterion, item, count, text)) return 0;
    }
    ApplyAutoFilter();
    InvalidateGridArea();
    LayoutMainWindow();
    return 1;
}

// ---------------------------------------------------------------------------
// The Top 10 dialog
// ---------------------------------------------------------------------------

static const DialogControlText TopTenDialogTexts[] = {
    {0, IDS_TOP_TEN_CAPTION},
    {IDC_TOP_TEN_LABEL, IDS_TOP_TEN_LABEL},
    {IDOK, IDS_FILTER_OK},
    {IDCANCEL, IDS_FILTER_CANCEL},
};

// Brings a typed count into 1 to 500 before the conversion to an integer: 0.5 gives 1, 10.7 gives
// 10 and 900 gives 500. The first test is written as a negation so that a NaN also ends up as 1.
int ClampTopTenCount(double count)
{
    if (!(count >= 1)) return 1;
    if (count > (double)TOP_TEN_MAX) return TOP_TEN_MAX;
    return (int)count;
}

static void InitTopTenDialog(HWND dialog, const FilterCriterion* criterion)
{
    SetDialogTexts(dialog, TopTenDialogTexts, (int)(sizeof TopTenDialogTexts / sizeof TopTenDialogTexts[0]));
    SendDlgItemMessageWide(dialog, IDC_TOP_TEN_END, CB_ADDSTRING, 0, (LPARAM)LoadUiString(IDS_TOP_TEN_TOP));
    SendDlgItemMessageWide(dialog, IDC_TOP_TEN_END, CB_ADDSTRING, 0, (LPARAM)LoadUiString(IDS_TOP_TEN_BOTTOM));
    // Entry 0 is the top and entry 1 the bottom, the order in which they were added;
    // ApplyTopTenDialog reads the index the same way.
    SendDlgItemMessageW(dialog, IDC_TOP_TEN_END, CB_SETCURSEL, criterion->top ? 0 : 1, 0);
    SendDlgItemMessageWide(dialog, IDC_TOP_TEN_UNIT, CB_ADDSTRING, 0, (LPARAM)LoadUiString(IDS_TOP_TEN_ITEMS));
    SendDlgItemMessageWide(dialog, IDC_TOP_TEN_UNIT, CB_ADDSTRING, 0, (LPARAM)LoadUiString(IDS_TOP_TEN_PERCENT));
    SendDlgItemMessageW(dialog, IDC_TOP_TEN_UNIT, CB_SETCURSEL, criterion->percent ? 1 : 0, 0);
    // UDM_SETRANGE takes the maximum in the low word and the minimum in the high word, hence the
    // order of the arguments.
    SendDlgItemMessageW(dialog, IDC_TOP_TEN_SPIN, UDM_SETRANGE, 0, MAKELPARAM(TOP_TEN_MAX, 1));
    SetDlgItemTextWide(dialog, IDC_TOP_TEN_COUNT, FormatUnsigned(criterion->count));
}

static void ApplyTopTenDialog(HWND dialog, FilterCriterion* criterion)
{
    double count = 0;
    // An unreadable count becomes 0, which the clamp then raises to 1.
    if (!GetDlgItemNumber(dialog, IDC_TOP_TEN_COUNT, &count)) count = 0;
    criterion->top10 = 1;
    // A list without a selection answers -1, which reads as top here and as items in the unit list
    // below.
    criterion->top = SendDlgItemMessageW(dialog, IDC_TOP_TEN_END, CB_GETCURSEL, 0, 0) != 1;
    criterion->count = (uint16_t)ClampTopTenCount(count);
    criterion->percent = SendDlgItemMessageW(dialog, IDC_TOP_TEN_UNIT, CB_GETCURSEL, 0, 0) == 1;
    EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK TopTenFilterDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // The record is kept with the window because later messages do not carry it. It lives on
        // the stack of ChooseFilterListItem, which waits for the dialog to end.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        InitTopTenDialog(dialog, ((FilterDialogState*)lParam)->criterion);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    FilterDialogState* state = (FilterDialogState*)GetWindowLongPtrW(dialog, DWLP_USER);
    // DWLP_USER is zero until WM_INITDIALOG has stored the record, so OK is acted on only once it
    // is there.
    if (LOWORD(wParam) == IDOK && state) ApplyTopTenDialog(dialog, state->criterion);
    else if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
    else return FALSE;
    return TRUE;
}

// ---------------------------------------------------------------------------
// The custom dialog
// ---------------------------------------------------------------------------

// The operator of each entry 1 to 6 of the custom dialog's operator lists.
static const uint8_t CustomEntryOperators[7] = {0, 2, 5, 4, 6, 1, 3};

static const DialogControlText CustomDialogTexts[] = {
    {0, IDS_CUSTOM_FILTER_CAPTION},
    {IDC_CUSTOM_FILTER_LABEL, IDS_CUSTOM_FILTER_LABEL},
    {IDC_CUSTOM_FILTER_AND, IDS_CUSTOM_FILTER_AND},
    {IDC_CUSTOM_FILTER_OR, IDS_CUSTOM_FILTER_OR},
    {IDOK, IDS_FILTER_OK},
    {IDCANCEL, IDS_FILTER_CANCEL},
};

// Splits a stored condition into the dialog's entry number, which is returned, and the text
// without its asterisks. Operator 5 with "*ab*" gives the does-not-contain entry and "ab".
// SetConditionFromCustomEntry is the way back. The buffer must hold at least one character.
int CustomFilterEntryOfCondition(const FilterCondition* condition, WCHAR* value, int capacity)
{
    value[0] = 0;
    if (condition->type == FCT_NONE) return CUSTOM_ENTRY_NONE;
    const WCHAR* text = condition->text ? condition->text : L"";
    int length = (int)wcslen(text);
    int entry = CUSTOM_ENTRY_NONE;
    for (int i = 1; i <= 6; i++) {
        // A blanks or non-blanks condition has operator 0, which matches none of the six, so it
        // shows as no entry.
        if (CustomEntryOperators[i] == condition->op) entry = i;
    }
    int start = 0, end = length;
    if (condition->op == 2 || condition->op == 5) {
        int negated = condition->op == 5;
        // This test has to come first, because a text with an asterisk at both ends would also
        // satisfy the two that follow. A lone "*" meets none of them and stays an ordinary
        // equality.
        if (length > 2 && text[0] == L'*' && text[length - 1] == L'*') {
            // Adding negated works because each negative entry directly follows its positive one.
            entry = CUSTOM_ENTRY_CONTAINS + negated;
            start = 1;
            end = length - 1;
        } else if (length >= 2 && text[length - 1] == L'*') {
            entry = CUSTOM_ENTRY_BEGINS + negated;
            end = length - 1;
        } else if (length >= 2 && text[0] == L'*') {
            entry = CUSTOM_ENTRY_ENDS + negated;
            start = 1;
        }
    }
    // A text too long for the buffer is cut to leave room for the closing zero.
    int n = end - start < capacity - 1 ? end - start : capacity - 1;
    memcpy(value, text + start, (size_t)n * sizeof(WCHAR));
    value[n] = 0;
    return entry;
}

// Builds the stored condition from the dialog's entry and value: the does-not-begin entry with
// "ab" becomes operator 5 with "ab*". An entry outside the list clears the condition. Returns 0
// after a failed allocation, with the condition unchanged.
int SetConditionFromCustomEntry(FilterCondition* condition, int entry, const WCHAR* value)
{
    if (entry <= CUSTOM_ENTRY_NONE || entry > CUSTOM_ENTRY_NOT_CONTAINS) {
        ClearFilterCondition(condition);
        return 1;
    }
    if (!value) value = L"";
    size_t length = wcslen(value);
    WCHAR* text;
    // Room for an asterisk at each end and the closing zero.
    if (!AllocOrComplain(&text, (length + 3) * sizeof(WCHAR))) return 0;
    uint8_t op;
    WCHAR* out = text;
    if (entry <= 6) {
        op = CustomEntryOperators[entry];
    } else {
        // Past the six plain operators, odd entries are the positive forms and even ones their
        // negations, so parity chooses between equal and not equal.
        op = (entry % 2) ? 2 : 5;
        // Ends-with and contains need a leading asterisk. The comparison depends on their entries
        // being numbered after the begins-with pair.
        if (entry >= CUSTOM_ENTRY_ENDS) *out++ = L'*';
    }
    memcpy(out, value, length * sizeof(WCHAR));
    out += length;
    if (entry == CUSTOM_ENTRY_BEGINS || entry == CUSTOM_ENTRY_NOT_BEGINS || entry >= CUSTOM_ENTRY_CONTAINS)
        *out++ = L'*';
    *out = 0;
    // The old text is freed once the new one is complete, so a failure above loses nothing.
    FreeAndNull(&condition->text);
    condition->type = FCT_COMPARE;
    condition->op = op;
    condition->text = text;
    return 1;
}

// The value items of the filter list (after the three fixed entries and
// before the two blank entries) into the value combo.
static void FillCustomValueCombo(HWND dialog, int id, const FilterDialogState* state)
{
    if (!state->list) return;
    int count = (int)SendMessageW(state->list, LB_GETCOUNT, 0, 0);
    // Stops before the blank entries, which are commands of the list and not values found in the
    // column.
    int last = count - (state->criterion->blanksListed ? 2 : 0);
    for (int i = FILTER_ITEM_FIRST_VALUE; i < last; i++) {
        WCHAR text[256] = L"";
        // Items that would not fit the buffer are left out of the combo instead of being offered
        // cut short.
        if (SendMessageW(state->list, LB_GETTEXTLEN, (WPARAM)i, 0) >= 256) continue;
        SendMessageW(state->list, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
        SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, (LPARAM)text);
    }
}

static void InitCustomFilterDialog(HWND dialog, const FilterDialogState* state)
{
    SetDialogTexts(dialog, CustomDialogTexts, (int)(sizeof CustomDialogTexts / sizeof CustomDialogTexts[0]));
    static const int operatorCombos[2] = {IDC_CUSTOM_FILTER_OPERATOR1, IDC_CUSTOM_FILTER_OPERATOR2};
    static const int valueCombos[2] = {IDC_CUSTOM_FILTER_VALUE1, IDC_CUSTOM_FILTER_VALUE2};
    for (int c = 0; c < 2; c++) {
        // Entries are added in numeric order, so the combo's index is the entry number. Both
        // CB_SETCURSEL below and the reading in ApplyCustomFilterDialog depend on that.
        for (int entry = CUSTOM_ENTRY_NONE; entry <= CUSTOM_ENTRY_NOT_CONTAINS; entry++)
            SendDlgItemMessageWide(dialog, operatorCombos[c], CB_ADDSTRING, 0,
                                   (LPARAM)LoadUiString(IDS_CUSTOM_FILTER_ENTRY_FIRST + entry));
        FillCustomValueCombo(dialog, valueCombos[c], state);
        WCHAR value[256];
        // Restores the condition already set for the column, so that reopening the dialog shows
        // the present filter.
        int entry = CustomFilterEntryOfCondition(&state->criterion->conditions[c], value, 256);
        SendDlgItemMessageW(dialog, operatorCombos[c], CB_SETCURSEL, (WPARAM)entry, 0);
        SetDlgItemTextWide(dialog, valueCombos[c], value);
    }
    CheckRadioButton(dialog, IDC_CUSTOM_FILTER_AND, IDC_CUSTOM_FILTER_OR,
                     state->criterion->joinWithOr ? IDC_CUSTOM_FILTER_OR : IDC_CUSTOM_FILTER_AND);
}

static void ApplyCustomFilterDialog(HWND dialog, FilterCriterion* criterion)
{
    // CellPassesCriterion looks at Top 10 first, so conditions set here would have no effect while
    // that flag stood.
    criterion->top10 = 0;
    criterion->joinWithOr = IsDlgItemChecked(dialog, IDC_CUSTOM_FILTER_OR);
    static const int operatorCombos[2] = {IDC_CUSTOM_FILTER_OPERATOR1, IDC_CUSTOM_FILTER_OPERATOR2};
    static const int valueCombos[2] = {IDC_CUSTOM_FILTER_VALUE1, IDC_CUSTOM_FILTER_VALUE2};
    for (int c = 0; c < 2; c++) {
        int entry = (int)SendDlgItemMessageW(dialog, operatorCombos[c], CB_GETCURSEL, 0, 0);
        WCHAR value[256] = L"";
        GetDlgItemTextWide(dialog, valueCombos[c], value, 256);
        // A combo without a selection answers -1 and is treated as the empty entry, which clears
        // the condition. When memory runs out the return skips EndDialog, so the dialog stays
        // open.
        if (!SetConditionFromCustomEntry(&criterion->conditions[c], entry < 0 ? 0 : entry, value)) return;
    }
    EndDialog(dialog, IDOK);
}

// Works as TopTenFilterDlgProc does, but also needs the record's list for filling the value
// combos. Cancel leaves the criterion as it was, since the controls are read on OK alone.
INT_PTR CALLBACK CustomFilterDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        InitCustomFilterDialog(dialog, (const FilterDialogState*)lParam);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    FilterDialogState* state = (FilterDialogState*)GetWindowLongPtrW(dialog, DWLP_USER);
    if (LOWORD(wParam) == IDOK && state) ApplyCustomFilterDialog(dialog, state->criterion);
    else if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
    else return FALSE;
    return TRUE;
}
