// The data form: a list of the active sheet shown one record at a time. The
// record model (DataFormState with its Open..., Load..., Write..., Delete...
// and Find... routines) works on the cells alone; DataFormDlgProc only copies
// between the model and dialog 950. The first row of the list names the
// fields, each further row is a record and row r2 + 1 is the new record,
// which exists only below a list that ends before the sheet's last row.
#include "commands/commands.h"
#include "functions/criteria.h"
#include "objects/controls.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"
#include "workbook/services.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"
#include "resources/resource_ids.h"

#include <string.h>
#include <wchar.h>

// Edits the rows of a worksheet list as records, one at a time, in a dialog. DataFormState carries
// everything between the steps: the list range, the current row, the field texts and the search
// criteria. The usual cycle reads the visible edits into the state, writes changed fields to the
// cells, moves the current row and then refreshes, which loads that row and fills the controls.
// The order matters, since edits are matched to cells through the current row, the first shown
// field and the mode. Records are written while the dialog is open, so Cancel does not take back
// earlier ones.
enum { LAST_ROW = 65535, DATA_FORM_ROWS = 9, DATA_FORM_PAGE = 10 };

// ---------------------------------------------------------------------------
// The record model
// ---------------------------------------------------------------------------

static int FieldColumn(const DataFormState* state, int field)
{
    return state->list.firstColumn + field;
}

static int IsProtectedSheet(const DataFormState* state)
{
    const GridBody* grid = SheetGrid(state->sheet);
    return grid && (grid->viewFlags & SVF_PROTECTED) != 0;
}

// Looks only at the list's own columns; cells beside the list do not count. A row outside the
// sheet is reported as not empty, so callers read it as having no room for a record.
int IsListRowEmpty(const DataFormState* state, int row)
{
    if (row < 0 || row > LAST_ROW) return 0;
    for (int field = 0; field < state->fieldCount; field++) {
        if (GetCellTextOrNull(state->sheet, row, FieldColumn(state, field))) return 0;
    }
    return 1;
}

// The row test comes first: a list that ends in row 65535 has no row below it to append to.
int HasNewDataFormRecord(const DataFormState* state)
{
    return state->list.lastRow < LAST_ROW && IsListRowEmpty(state, state->list.lastRow + 1);
}

// Compares positions only and does not say whether that row is free, which is why
// WriteDataFormRecord also asks HasNewDataFormRecord.
int IsOnNewDataFormRecord(const DataFormState* state)
{
    return state->currentRow == state->list.lastRow + 1;
}

static Cell* ListCell(const DataFormState* state, int row, int field)
{
    SheetRange at = MakeSheetRange(state->sheet, row, FieldColumn(state, field), row, FieldColumn(state, field));
    return FindCellAt(&at);
}

// The cell's display text as a new string ("" without a cell); NULL after the box.
static WCHAR* DisplayTextOf(const DataFormState* state, int row, int field)
{
    Cell* cell = ListCell(state, row, field);
    WCHAR* text = cell ? GetCellDisplayText(state->sheet, cell) : NULL;
    // Also covers a cell that gave no display text, so that NULL is left to mean that even the
    // empty string could not be allocated.
    if (!text) DupString(&text, L"");
    return text;
}

static int IsFormulaText(int sheet, const WCHAR* text)
{
    return text && ClassifyInput(sheet, text, NULL) == INPUT_FORMULA;
}

static int IsLockedPosition(const DataFormState* state, int row, int field)
{
    Workbook* book = CurrentWorkbook();
    uint16_t xf = GetCellXfIndex(state->sheet, row, FieldColumn(state, field));
    // Bit 0 of the cell format's flags decides; an index beyond the format table counts as not
    // locked.
    return xf < book->xfCount && (book->xfs[xf].flags & 1);
}

// Works on a partly filled state too, because OpenDataForm zeroes the struct first and unused
// entries are therefore null.
void FreeDataFormState(DataFormState* state)
{
    for (int i = 0; i < DATA_FORM_FIELDS; i++) {
        FreeAndNull(&state->names[i]);
        FreeAndNull(&state->values[i]);
        FreeAndNull(&state->criteria[i]);
    }
}

// Finds the list and reads its field names. On 0 nothing is left allocated and the form must not
// be shown; on 1 the caller has to call FreeDataFormState. The first record is not loaded here,
// that happens in the dialog's first refresh.
int OpenDataForm(DataFormState* state)
{
    memset(state, 0, sizeof *state);
    Workbook* book = CurrentWorkbook();
    GridBody* grid = book ? SheetGrid(book->activeSheet) : NULL;
    if (!grid) return 0;
    state->sheet = book->activeSheet;
    CellRange list;
    // A single selected cell stands for the region around it. A larger selection, or a cell
    // without a region, is taken as the list itself, cut down to the used area so that whole
    // selected columns do not become thousands of empty records.
    if (!IsSingleCellSelection(grid) || !FindCurrentRegion(state->sheet, grid->activeCell, &list)) {
        list = grid->selection;
        ClipRangeToUsedArea(state->sheet, &list);
    }
    // The field names would fill the last row of the sheet and leave no row for a record.
    if (list.firstRow == LAST_ROW) return 0;
    SheetRange whole = {(int16_t)state->sheet, list};
    if (RejectArrayInRange(&whole) || RejectMergedCellsInRange(&whole, MERGE_WARN)) return 0;
    state->list = list;
    state->fieldCount = list.lastColumn - list.firstColumn + 1;
    for (int field = 0; field < state->fieldCount; field++) {
        state->names[field] = DisplayTextOf(state, list.firstRow, field);
        if (!state->names[field]) {
            FreeDataFormState(state);
            return 0;
        }
    }
    // For a list of only a heading row this is already the new record, since it equals lastRow +
    // 1.
    state->currentRow = list.firstRow + 1;
    return 1;
}

// Replaces the texts and read-only flags with those of the current row, so edits not yet written
// are lost. Call it after writing, or on purpose to undo typing, as Restore does through the
// refresh.
void LoadDataFormRecord(DataFormState* state)
{
    int protectedSheet = IsProtectedSheet(state);
    int row = state->currentRow;
    for (int field = 0; field < state->fieldCount; field++) {
        FreeAndNull(&state->values[field]);
        if (IsOnNewDataFormRecord(state)) {
            // A formula of the record above comes down with the new record.
            const WCHAR* above =
                state->list.firstRow < row - 1 ? GetCellTextOrNull(state->sheet, row - 1, FieldColumn(state, field)) : NULL;
            // The formula is moved down one row: with the last record in row 5, =A5*2 becomes
            // =A6*2 for the new record. The heading row is never a source, because the test above
            // requires the row over the new one to lie below it.
            if (IsFormulaText(state->sheet, above)) {
                WCHAR* copy = NULL;
                if (DupString(&copy, above)) {
                    WCHAR* moved = AdjustFormulaRefs(REWRITE_COPY, state->sheet, copy, NULL, 1, 0, REWRITE_KEEP_SHEETS);
                    // On failure the copy is still ours to free, and the field simply stays
                    // without a value.
                    if (!moved) FreeAndNull(&copy);
                    state->values[field] = moved;
                }
                state->readOnly[field] = 1;
            } else {
                state->readOnly[field] = protectedSheet;
            }
        } else {
            state->values[field] = DisplayTextOf(state, row, field);
            // The entered text is needed for this test, as the display text of a formula cell is
            // its result.
            const WCHAR* entered = GetCellTextOrNull(state->sheet, row, FieldColumn(state, field));
            state->readOnly[field] =
                (protectedSheet && IsLockedPosition(state, row, field)) || IsFormulaText(state->sheet, entered);
        }
    }
}

// Writes one field of the current row unless it equals old, with NULL and the empty text treated
// alike. The cell keeps its present format index, and 0 means that no write was reported.
int WriteDataFormCell(DataFormState* state, int field, const WCHAR* old)
{
    const WCHAR* value = state->values[field] ? state->values[field] : L"";
    if (wcscmp(value, old ? old : L"") == 0) return 0;
    int row = state->currentRow, column = FieldColumn(state, field);
    return SetCellFromText(state->sheet, row, column, value, GetCellXfIndex(state->sheet, row, column), CELL_FIT_NONE);
}

// Stores the loaded texts in the current row and returns 1 when the sheet was changed. An append
// also extends the list, so the same row is the new record before the call and an ordinary one
// after it.
int WriteDataFormRecord(DataFormState* state)
{
    int written = 0;
    if (IsOnNewDataFormRecord(state)) {
        if (!HasNewDataFormRecord(state)) return 0;
        // Only fields the user can edit count as typed; formulas copied from the record above
        // would otherwise append a record each time the empty one is left.
        int typed = 0;
        for (int field = 0; field < state->fieldCount; field++)
            typed |= !state->readOnly[field] && state->values[field] && state->values[field][0];
        if (!typed) return 0;
        // Read-only fields are included this time, because that is how the copied formulas get
        // into the new row.
        for (int field = 0; field < state->fieldCount; field++) {
            if (state->values[field] && state->values[field][0]) written |= WriteDataFormCell(state, field, L"");
        }
        state->list.lastRow++;
    } else {
        for (int field = 0; field < state->fieldCount; field++) {
            if (state->readOnly[field]) continue;
            written |= WriteDataFormCell(state, field,
                                         GetCellTextOrNull(state->sheet, state->currentRow, FieldColumn(state, field)));
        }
        if (!written) return 0;
    }
    // One refit covers the whole record, after its cells have been written.
    SheetRange row = MakeSheetRange(state->sheet, state->currentRow, state->list.firstColumn, state->currentRow,
                                    state->list.lastColumn);
    RefitRowHeights(&row);
    CurrentWorkbook()->modified = 1;
    RefreshFormulaBar();
    return 1;
}

// Removes the current record by moving the later ones up within the list's columns; cells to the
// left and right stay in place. currentRow is not changed, so it then names the record that
// followed, or the new record position if the last one was deleted.
int DeleteDataFormRecord(DataFormState* state)
{
    if (IsOnNewDataFormRecord(state) || IsProtectedSheet(state)) return 0;
    const CellRange* list = &state->list;
    int row = state->currentRow;
    SheetRange moved = MakeSheetRange(state->sheet, row, list->firstColumn, list->lastRow, list->lastColumn);
    // Covers everything from the deleted record to the end of the list, the cells changed below,
    // so the same entry can also roll back a half-finished move.
    if (!PushRangeUndoWhole(UNDO_CLEAR, &moved)) return 0;
    // The block calls below are not checked by their results; comparing this count before and
    // after shows whether memory ran out in one of them.
    long failures = CountAllocationFailures();
    if (row < list->lastRow) {
        // With records in rows 1 to 5 and row 2 deleted, rows 3 to 5 are copied to rows 2 to 4,
        // and row 5 is then cleared as the leftover. Deleting row 5 itself needs only the
        // clearing.
        SheetRange below = MakeSheetRange(state->sheet, row + 1, list->firstColumn, list->lastRow, list->lastColumn);
        SheetRange target = MakeSheetRange(state->sheet, row, list->firstColumn, list->lastRow - 1, list->lastColumn);
        CellBlock block;
        if (MakeCellBlock(&block, &below, BLOCK_KEEP_HIDDEN)) {
            ClearRangeForPaste(&target, PASTE_ALL);
            PasteBlock(&block, &target, PASTE_ALL, OpenWorkbooks.current, PASTE_MARK_DEPENDENTS, PASTE_OP_NONE,
                       PASTE_BLANKS);
        }
        FreeCellBlock(&block);
    }
    SheetRange last = MakeSheetRange(state->sheet, list->lastRow, list->firstColumn, list->lastRow, list->lastColumn);
    // The last row is cleared only after a complete move, as until then it may hold the only copy
    // of its record.
    if (failures == CountAllocationFailures()) {
        InvalidateRangeDependents(&last);
        DeleteCellsInRange(&last);
    }
    // A move cut short by memory would leave records doubled or lost.
    if (failures != CountAllocationFailures()) {
        ExecuteUndo();
        return 0;
    }
    state->list.lastRow--;
    CurrentWorkbook()->modified = 1;
    InvalidateGridArea();
    RefreshFormulaBar();
    return 1;
}

// Turns the criterion text into a typed value and lets MatchCriterion compare it with the cell, so
// 5 is compared as a number and not as a string. Anything that is not a constant, such as >5, is
// passed on as text.
int FieldMatchesCriterion(const DataFormState* state, int row, int field)
{
    const WCHAR* text = state->criteria[field] ? state->criteria[field] : L"";
    InputClassification kind;
    CellValue criterion = {};
    switch (ClassifyInput(state->sheet, text, &kind)) {
    case INPUT_EMPTY: criterion.type = VAL_EMPTY; break;
    case INPUT_NUMBER:
        criterion.type = VAL_NUMBER;
        criterion.number = kind.number;
        break;
    case INPUT_LOGICAL:
        criterion.type = VAL_LOGICAL;
        criterion.logical = kind.logical;
        break;
    case INPUT_ERROR:
        criterion.type = VAL_ERROR;
        criterion.error = kind.error;
        break;
    default:
        criterion.type = VAL_TEXT;
        // Borrowed from the state, so only the cell's value is freed below.
        criterion.text = (WCHAR*)text;
        break;
    }
    SheetRange at = MakeSheetRange(state->sheet, row, FieldColumn(state, field), row, FieldColumn(state, field));
    CellValue value = {};
    GetCellValueAt(&at, &value);
    int matches = MatchCriterion(&criterion, &value);
    FreeCellValue(&value);
    return matches;
}

// Fields are joined by AND, and one without a criterion is skipped. With no criteria at all every
// record matches, which makes Find Previous and Find Next step one record at a time.
int RecordMatchesCriteria(const DataFormState* state, int row)
{
    for (int field = 0; field < state->fieldCount; field++) {
        if (state->criteria[field] && !FieldMatchesCriterion(state, row, field)) return 0;
    }
    return 1;
}

// Searches from the neighbour of the current row without wrapping round. The heading row and the
// new record are not searched, and when nothing matches the current row stays and 0 is returned.
int FindDataFormRecord(DataFormState* state, DataFormDirection direction)
{
    const CellRange* list = &state->list;
    if (direction == DATA_FORM_PREVIOUS) {
        for (int row = state->currentRow - 1; row > list->firstRow; row--) {
            if (!RecordMatchesCriteria(state, row)) continue;
            state->currentRow = row;
            return 1;
        }
    } else {
        for (int row = state->currentRow + 1; row <= list->lastRow; row++) {
            if (!RecordMatchesCriteria(state, row)) continue;
            state->currentRow = row;
            return 1;
        }
    }
    return 0;
}

// Moves and clamps; a distance of 0 only clamps, which the scroll bar uses. With the heading in
// row 0, records in 1 to 5 and row 6 free, moving 10 from row 3 ends at 6 and moving -10 ends at
// 1.
void MoveDataFormRecord(DataFormState* state, int distance)
{
    int last = state->list.lastRow + (HasNewDataFormRecord(state) || IsOnNewDataFormRecord(state) ? 1 : 0);
    int row = state->currentRow + distance;
    if (row > last) row = last;
    // Applied last so that the heading row is never made the current record, even when the list
    // has no records.
    if (row < state->list.firstRow + 1) row = state->list.firstRow + 1;
    state->currentRow = row;
}

// Writes the current record and goes on to the next or previous one. The values are loaded at the
// end in each case, so the caller needs the edits read in beforehand.
void EnterDataFormRecord(DataFormState* state, DataFormDirection direction)
{
    // Has to be asked before writing, since an append moves the end of the list and the answer
    // would then be no.
    int wasNew = IsOnNewDataFormRecord(state);
    WriteDataFormRecord(state);
    if (direction == DATA_FORM_PREVIOUS) {
        MoveDataFormRecord(state, -1);
    } else if (wasNew) {
        // After an append the new record is the row below the one just written.
        if (HasNewDataFormRecord(state)) state->currentRow = state->list.lastRow + 1;
    } else if (state->currentRow < state->list.lastRow) {
        state->currentRow++;
    } else if (HasNewDataFormRecord(state)) {
        state->currentRow = state->list.lastRow + 1;
    }
    LoadDataFormRecord(state);
}

void GetDataFormButtons(const DataFormState* state, DataFormButtons* out)
{
    memset(out, 0, sizeof *out);
    if (state->criteriaMode) {
        out->deleteEnabled = 1;
        return;
    }
    int protectedSheet = IsProtectedSheet(state);
    const CellRange* list = &state->list;
    if (IsOnNewDataFormRecord(state)) {
        // New first appends the record on screen, so there must be room for another one after it.
        // With the list ending in row 5 the current record is row 6 and row 7 must be empty; the
        // limit of 65533 keeps that second row on the sheet.
        out->newEnabled = !protectedSheet && list->lastRow <= LAST_ROW - 2 && IsListRowEmpty(state, list->lastRow + 2);
    } else {
        out->newEnabled = !protectedSheet && HasNewDataFormRecord(state);
        out->deleteEnabled = !protectedSheet;
    }
    out->scrollEnabled = 1;
    // Positions count from the heading row: with the heading in row 0, the last record in row 5
    // and row 6 free, the range ends at 6 and the first record is position 1.
    out->scrollMaximum = list->lastRow - list->firstRow + (HasNewDataFormRecord(state) ? 1 : 0);
    out->scrollPosition = state->currentRow - list->firstRow;
}

void FormatDataFormCounter(const DataFormState* state, WCHAR* out, int capacity)
{
    if (state->criteriaMode) {
        wcsncpy(out, LoadUiString(IDS_DATA_FORM_CRITERIA), (size_t)capacity - 1);
    } else if (IsOnNewDataFormRecord(state)) {
        wcsncpy(out, LoadUiString(IDS_DATA_FORM_NEW), (size_t)capacity - 1);
    } else {
        swprintf(out, (size_t)capacity, L"%d / %d", state->currentRow - state->list.firstRow,
                 state->list.lastRow - state->list.firstRow);
    }
    // wcsncpy writes no terminator when the text fills the space it is given, so the last element
    // is set here; capacity must be at least 1.
    out[capacity - 1] = 0;
}

// ---------------------------------------------------------------------------
// The dialog
// ---------------------------------------------------------------------------

static const DialogControlText DataFormTexts[] = {
    {IDC_DATA_FORM_NEW, IDS_DATA_FORM_NEW},
    {IDC_DATA_FORM_RESTORE, IDS_DATA_FORM_RESTORE},
    {IDC_DATA_FORM_PREVIOUS, IDS_DATA_FORM_PREVIOUS},
    {IDC_DATA_FORM_NEXT, IDS_DATA_FORM_NEXT},
    {IDC_DATA_FORM_CLOSE, IDS_DATA_FORM_CLOSE},
    {IDC_DATA_FORM_UP, IDS_DATA_FORM_UP},
    {IDC_DATA_FORM_DOWN, IDS_DATA_FORM_DOWN},
};

static DataFormState* FormOf(HWND dialog)
{
    return (DataFormState*)GetWindowLongPtrW(dialog, DWLP_USER);
}

// Fills the fixed rows of controls from firstShown on. Each row has a label, an edit and a static
// control with consecutive identifiers; the static one replaces the edit for a read-only field.
static void ShowDataFormFields(HWND dialog, DataFormState* state)
{
    // Setting an edit's text sends EN_CHANGE like typing does; while this is set, DataFormCommand
    // does not enable Restore for it.
    state->filling = 1;
    int focused = 0;
    int first = state->firstShown;
    ShowDlgItem(dialog, IDC_DATA_FORM_UP, first > 0 ? DLG_ITEM_SHOWN : DLG_ITEM_HIDDEN);
    // With 12 fields and 9 rows, Down is shown for firstShown 0 to 2 and hidden at 3, because 3 +
    // 9 reaches the end.
    ShowDlgItem(dialog, IDC_DATA_FORM_DOWN, first + DATA_FORM_ROWS < state->fieldCount ? DLG_ITEM_SHOWN : DLG_ITEM_HIDDEN);
    for (int i = 0; i < DATA_FORM_ROWS; i++) {
        int field = first + i;
        int shown = field < state->fieldCount;
        ShowDlgItem(dialog, IDC_DATA_FORM_LABEL_FIRST + i, shown ? DLG_ITEM_SHOWN : DLG_ITEM_HIDDEN);
        if (!shown) {
            ShowDlgItem(dialog, IDC_DATA_FORM_EDIT_FIRST + i, DLG_ITEM_HIDDEN);
            ShowDlgItem(dialog, IDC_DATA_FORM_STATIC_FIRST + i, DLG_ITEM_HIDDEN);
            continue;
        }
        SetDlgItemTextWide(dialog, IDC_DATA_FORM_LABEL_FIRST + i, state->names[field]);
        int editable = state->criteriaMode || !state->readOnly[field];
        const WCHAR* text = state->criteriaMode ? state->criteria[field] : state->values[field];
        ShowDlgItem(dialog, IDC_DATA_FORM_EDIT_FIRST + i, editable ? DLG_ITEM_SHOWN : DLG_ITEM_HIDDEN);
        ShowDlgItem(dialog, IDC_DATA_FORM_STATIC_FIRST + i, editable ? DLG_ITEM_HIDDEN : DLG_ITEM_SHOWN);
        if (editable) {
            SetDlgItemTextWide(dialog, IDC_DATA_FORM_EDIT_FIRST + i, text ? text : L"");
            if (!focused) focused = IDC_DATA_FORM_EDIT_FIRST + i;
        } else {
            // A formula copied into the new record has no result yet, so its field is shown blank
            // instead of as formula text.
            SetDlgItemTextWide(dialog, IDC_DATA_FORM_STATIC_FIRST + i,
                               IsOnNewDataFormRecord(state) || !text ? L"" : text);
        }
    }
    state->filling = 0;
    // Only once every field is filled: the focus change lets other code run,
    // which must not find edits still holding another record's texts.
    if (focused) FocusDlgItemText(dialog, focused);
}

// Brings counter, buttons, scroll bar and fields in line with the state. In record mode it reloads
// the row from the cells, so edits that should survive must be written before this call.
static void RefreshDataForm(HWND dialog, DataFormState* state)
{
    WCHAR counter[64];
    FormatDataFormCounter(state, counter, 64);
    SetDlgItemTextWide(dialog, IDC_DATA_FORM_COUNTER, counter);
    DataFormButtons buttons;
    GetDataFormButtons(state, &buttons);
    EnableDlgItem(dialog, IDC_DATA_FORM_NEW, buttons.newEnabled ? DLG_ITEM_ENABLED : DLG_ITEM_DISABLED);
    EnableDlgItem(dialog, IDC_DATA_FORM_DELETE, buttons.deleteEnabled ? DLG_ITEM_ENABLED : DLG_ITEM_DISABLED);
    // The fields are about to show freshly loaded texts, so there is nothing to restore until the
    // next edit.
    EnableDlgItem(dialog, IDC_DATA_FORM_RESTORE, DLG_ITEM_DISABLED);
    SetDlgItemTextWide(dialog, IDC_DATA_FORM_DELETE,
                       LoadUiString(state->criteriaMode ? IDS_DATA_FORM_CLEAR : IDS_DATA_FORM_DELETE));
    SetDlgItemTextWide(dialog, IDC_DATA_FORM_CRITERIA,
                       LoadUiString(state->criteriaMode ? IDS_DATA_FORM_RECORDS : IDS_DATA_FORM_CRITERIA));
    HWND scroll = GetDlgItem(dialog, IDC_DATA_FORM_SCROLL);
    EnableWindow(scroll, buttons.scrollEnabled);
    if (buttons.scrollEnabled) {
        // The page size of 1 lets the thumb reach the maximum, as a larger page would end the
        // reachable positions earlier.
        SCROLLINFO info = {sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 1, buttons.scrollMaximum, 1,
                           buttons.scrollPosition, 0};
        SetScrollInfo(scroll, SB_CTL, &info, TRUE);
    }
    if (!state->criteriaMode) LoadDataFormRecord(state);
    ShowDataFormFields(dialog, state);
}

// The visible edits into the values (or criteria); a read-only field keeps its value.
static void ReadDataFormEdits(HWND dialog, DataFormState* state)
{
    // Edit i belongs to field firstShown + i, so this has to run before firstShown, the current
    // row or the mode changes; afterwards the texts would be taken for other fields.
    for (int i = 0; i < DATA_FORM_ROWS && state->firstShown + i < state->fieldCount; i++) {
        int field = state->firstShown + i;
        if (state->criteriaMode) {
            GetDlgItemWideText(dialog, IDC_DATA_FORM_EDIT_FIRST + i, &state->criteria[field]);
        } else if (!state->readOnly[field]) {
            GetDlgItemWideText(dialog, IDC_DATA_FORM_EDIT_FIRST + i, &state->values[field]);
        }
    }
}

static void CommitDataFormEdits(HWND dialog, DataFormState* state)
{
    ReadDataFormEdits(dialog, state);
    if (!state->criteriaMode) WriteDataFormRecord(state);
}

static void FindFromDialog(HWND dialog, DataFormState* state, DataFormDirection direction)
{
    if (state->criteriaMode) {
        // Read while the mode is still set, so that the edits go into the criteria and not into
        // the record's values.
        ReadDataFormEdits(dialog, state);
        state->criteriaMode = 0;
    }
    FindDataFormRecord(state, direction);
    RefreshDataForm(dialog, state);
}

static void DeleteFromDialog(HWND dialog, DataFormState* state)
{
    if (state->criteriaMode) {
        // Clears the criteria of fields scrolled out of view as well, not just the visible ones.
        for (int field = 0; field < state->fieldCount; field++) FreeAndNull(&state->criteria[field]);
    } else if (ShowOwnedMessage(dialog, IDS_DATA_FORM_CONFIRM_DELETE, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK) {
        DeleteDataFormRecord(state);
    }
    RefreshDataForm(dialog, state);
}

static void ScrollDataForm(HWND dialog, DataFormState* state, WPARAM wParam)
{
    // The message carries only 16 bits of position, which is enough because positions count from
    // the heading row and cannot pass 65535.
    int position = HIWORD(wParam);
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
    case SB_LINEDOWN:
    case SB_PAGEUP:
    case SB_PAGEDOWN: {
        int step = LOWORD(wParam) == SB_LINEUP || LOWORD(wParam) == SB_LINEDOWN ? 1 : DATA_FORM_PAGE;
        int up = LOWORD(wParam) == SB_LINEUP || LOWORD(wParam) == SB_PAGEUP;
        // Written first, while currentRow still names the record being shown.
        CommitDataFormEdits(dialog, state);
        MoveDataFormRecord(state, up ? -step : step);
        break;
    }
    case SB_THUMBPOSITION:
        // The edits are not committed here: tracking has already moved currentRow, so they would
        // be written into a different record.
        state->currentRow = state->list.firstRow + position;
        MoveDataFormRecord(state, 0);
        break;
    case SB_THUMBTRACK: {
        // During a drag only the counter follows the thumb; the fields are loaded once, when the
        // thumb is released.
        state->currentRow = state->list.firstRow + position;
        MoveDataFormRecord(state, 0);
        WCHAR counter[64];
        FormatDataFormCounter(state, counter, 64);
        SetDlgItemTextWide(dialog, IDC_DATA_FORM_COUNTER, counter);
        return;
    }
    default: return;
    }
    RefreshDataForm(dialog, state);
}

static void DataFormCommand(HWND dialog, DataFormState* state, int id, int code)
{
    switch (id) {
    case IDOK:
        // Enter starts the search in criteria mode; in record mode it stores the record and moves
        // on, backwards with Shift held.
        if (state->criteriaMode) {
            FindFromDialog(dialog, state, DATA_FORM_NEXT);
            return;
        }
        ReadDataFormEdits(dialog, state);
        EnterDataFormRecord(state, GetKeyState(VK_SHIFT) < 0 ? DATA_FORM_PREVIOUS : DATA_FORM_NEXT);
        break;
    case IDC_DATA_FORM_NEW:
        CommitDataFormEdits(dialog, state);
        // Asked again after the commit, since an append has moved the end of the list. Without a
        // free row the form stays on the current record.
        if (HasNewDataFormRecord(state)) state->currentRow = state->list.lastRow + 1;
        break;
    case IDC_DATA_FORM_DELETE: DeleteFromDialog(dialog, state); return;
    // Leaving the edits unread is the whole action: the refresh below loads the record from the
    // cells again.
    case IDC_DATA_FORM_RESTORE: break;
    case IDC_DATA_FORM_PREVIOUS: FindFromDialog(dialog, state, DATA_FORM_PREVIOUS); return;
    case IDC_DATA_FORM_NEXT: FindFromDialog(dialog, state, DATA_FORM_NEXT); return;
    case IDC_DATA_FORM_CRITERIA:
        // Runs in the old mode, so a record is written before its fields give way to criteria, and
        // criteria are kept before the records return.
        CommitDataFormEdits(dialog, state);
        state->criteriaMode = !state->criteriaMode;
        break;
    case IDC_DATA_FORM_CLOSE:
        if (!state->criteriaMode) CommitDataFormEdits(dialog, state);
        EndDialog(dialog, IDOK);
        return;
    // Drops only what was typed since the last write.
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return;
    case IDC_DATA_FORM_UP:
    case IDC_DATA_FORM_DOWN:
        // The visible edits are saved under their present fields before the window of fields
        // shifts. The record is not written or reloaded, so typing in every field is kept.
        ReadDataFormEdits(dialog, state);
        state->firstShown += id == IDC_DATA_FORM_UP ? -1 : 1;
        if (state->firstShown < 0) state->firstShown = 0;
        ShowDataFormFields(dialog, state);
        return;
    default:
        if (id >= IDC_DATA_FORM_EDIT_FIRST && id < IDC_DATA_FORM_EDIT_FIRST + DATA_FORM_ROWS && code == EN_CHANGE &&
            !state->filling)
            EnableDlgItem(dialog, IDC_DATA_FORM_RESTORE, DLG_ITEM_ENABLED);
        return;
    }
    RefreshDataForm(dialog, state);
}

INT_PTR CALLBACK DataFormDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        DataFormState* state = (DataFormState*)lParam;
        // Later messages, including the notifications sent while the fields are filled, find the
        // state only here.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        SetDialogTexts(dialog, DataFormTexts, (int)(sizeof DataFormTexts / sizeof DataFormTexts[0]));
        Sheet* sheet = CurrentWorkbook()->sheets[state->sheet];
        SetWindowTextWide(dialog, sheet->name);
        RefreshDataForm(dialog, state);
        // FALSE keeps the focus that filling the fields has set; TRUE would let the dialog manager
        // move it to the default control.
        return FALSE;
    }
    DataFormState* state = FormOf(dialog);
    // Messages that arrive before WM_INITDIALOG find no state.
    if (!state) return FALSE;
    if (message == WM_VSCROLL && (HWND)lParam == GetDlgItem(dialog, IDC_DATA_FORM_SCROLL)) {
        ScrollDataForm(dialog, state, wParam);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    DataFormCommand(dialog, state, LOWORD(wParam), HIWORD(wParam));
    return TRUE;
}

void CmdDataForm(WPARAM command)
{
    (void)command;
    DataFormState state;
    if (!OpenDataForm(&state)) return;
    // The result does not matter, because records were written from within the dialog; only the
    // state's strings are left to free.
    RunCommandDialog(IDD_DATA_FORM, DataFormDlgProc, (LPARAM)&state);
    FreeDataFormState(&state);
}
