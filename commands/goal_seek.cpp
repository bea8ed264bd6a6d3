// Format > Data > Goal Seek: GoalSeek varies a value cell until a formula cell
// gives the target, and CmdGoalSeek asks for the cells in dialog 1100, shows
// the outcome in dialog 1110 and keeps the result or undoes it. During a
// search only the changing cell's cached value moves; its input text is
// written once at the end, or put back as it was when no step could help.
#include "commands/commands.h"
#include "objects/controls.h"
#include "resources/resource_ids.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"
#include "workbook/services.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"

#include <math.h>

enum {
    GOAL_SEEK_ITERATIONS = 100,
    GOAL_SEEK_EDIT_CAPACITY = 45,   // an edit is read as at most 44 characters
    GOAL_SEEK_DIGITS = 15,
};

// 1 when f lies on the target within the relative tolerance of the smaller of the two.
static int MeetsTarget(double f, double target)
{
    double scale = fabs(f) < fabs(target) ? fabs(f) : fabs(target);
    return fabs(f - target) <= scale * 1e-15;
}

// The two cells of a search and what the formula gave along the way.
struct GoalSeekCells {
    int setSheet, changingSheet;
    Cell* formula;
    Cell* changing;
    int numberSteps;    // evaluations after a change that gave a number
    int moved;          // the formula's value differed from its first one at some point
    double first;       // the formula's value before the search (0 when not a number)
    int firstIsNumber;
};

// The formula's value evaluated anew: its number, or 0 when it gives none.
static double EvaluateFormulaCell(GoalSeekCells* cells, int afterChange)
{
    EvaluateCell(cells->setSheet, cells->formula);
    int isNumber = cells->formula->value.type == VAL_NUMBER;
    double f = isNumber ? cells->formula->value.number : 0;
    if (afterChange) {
        cells->numberSteps += isNumber;
        if (isNumber != cells->firstIsNumber || f != cells->first) cells->moved = 1;
    }
    return f;
}

// The changing cell's cached value becomes x and the formula is computed
// again; the formula's value (0 when not a number).
static double ProbeGoalSeek(GoalSeekCells* cells, double x)
{
    FreeCellValue(&cells->changing->value);
    cells->changing->value.type = VAL_NUMBER;
    cells->changing->value.number = x;
    if (cells->changing->state == CS_DISPLAY_VALID) cells->changing->state = CS_VALUE_VALID;
    if (!InvalidateDependents(cells->changingSheet, cells->changing, DEPENDENTS_ONLY)) InvalidateAllFormulas();
    return EvaluateFormulaCell(cells, 1);
}

// What the changing cell held before the search, to put it back.
struct GoalSeekOriginal {
    int existed;
    WCHAR* input;       // owned; NULL for a cell without input
    uint16_t format;
};

static void RestoreChangingCell(const GoalSeekRequest* request, GoalSeekOriginal* original)
{
    int sheet = SheetOfRange(&request->changingCell);
    int row = request->changingCell.range.firstRow, column = request->changingCell.range.firstColumn;
    GridBody* grid = SheetGrid(sheet);
    int index;
    if (!original->existed) {
        if (grid && FindCell(&grid->cells, row, column, &index)) DeleteCellRecord(sheet, &grid->cells, index);
    } else {
        SetCellText(sheet, row, column, original->input, original->format, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT);
        original->input = NULL;     // SetCellText owns it now
    }
    RefreshFormulaBar();
}

// The formula cell's value computed afresh; 0 when it is not a number.
static double ReadGoalSeekResult(const SheetRange* set)
{
    Cell* formula = FindCellAt(set);
    if (formula) EvaluateCell(set->sheet, formula);
    return formula && formula->value.type == VAL_NUMBER ? formula->value.number : 0;
}

int GoalSeek(GoalSeekRequest* request)
{
    request->result = 0;
    int setSheet = SheetOfRange(&request->setCell), changingSheet = SheetOfRange(&request->changingCell);
    SheetRange set = {(int16_t)setSheet, request->setCell.range};
    SheetRange changing = {(int16_t)changingSheet, request->changingCell.range};
    int row = changing.range.firstRow, column = changing.range.firstColumn;
    if (setSheet == changingSheet && set.range.firstRow == row && set.range.firstColumn == column) return 0;
    if (!FindCellAt(&set) || !SheetGrid(changingSheet)) return 0;

    GoalSeekOriginal original = {};
    Cell* before = FindCellAt(&changing);
    original.existed = before != NULL;
    original.format = before ? before->format : GetCellXfIndex(changingSheet, row, column);
    if (before && !DupString(&original.input, before->inputText)) return 0;
    if (!before || !before->inputText || !before->inputText[0]) {
        if (!SetCellFromText(changingSheet, row, column, L"0", original.format, CELL_FIT_NONE)) {
            RestoreChangingCell(request, &original);
            FreeAndNull(&original.input);
            return 0;
        }
    }

    GoalSeekCells cells = {};
    cells.setSheet = setSheet;
    cells.changingSheet = changingSheet;
    cells.formula = FindCellAt(&set);
    cells.changing = FindCellAt(&changing);
    cells.first = EvaluateFormulaCell(&cells, 0);
    cells.firstIsNumber = cells.formula->value.type == VAL_NUMBER;
    double target = request->target;
    int found = 0;
    double x = cells.changing->value.type == VAL_NUMBER ? cells.changing->value.number : 0;
    for (int k = 1; k <= GOAL_SEEK_ITERATIONS; k++) {
        if (cells.formula->value.type == VAL_NUMBER && MeetsTarget(cells.formula->value.number, target)) {
            found = 1;
            break;
        }
        double h = 1.0 / k;
        double x0 = cells.changing->value.type == VAL_NUMBER ? cells.changing->value.number : 0;
        double f0 = cells.formula->value.type == VAL_NUMBER ? cells.formula->value.number : 0;
        double f1 = ProbeGoalSeek(&cells, x0 - h);
        double f2 = ProbeGoalSeek(&cells, x0 + h);
        x = MeetsTarget(f1, f2) ? x0 + 2 * h : x0 - (f0 - target) * 2 * h / (f2 - f1);
        // A step that leaves the doubles ends the search where it stood.
        if (!isfinite(x)) x = x0;
        ProbeGoalSeek(&cells, x);
    }

    // No step gave a number, or none moved the formula: nothing was found
    // that the cell could keep, and it goes back as it was.
    int outcome = found ? GOAL_SEEK_FOUND : GOAL_SEEK_NOT_FOUND;
    if (!found && cells.numberSteps == 0) outcome = GOAL_SEEK_NO_NUMBER;
    else if (!found && !cells.moved) outcome = GOAL_SEEK_NO_EFFECT;
    if (outcome == GOAL_SEEK_NO_NUMBER || outcome == GOAL_SEEK_NO_EFFECT) {
        RestoreChangingCell(request, &original);
        request->result = ReadGoalSeekResult(&set);
        FreeAndNull(&original.input);
        return outcome;
    }
    x = cells.changing->value.type == VAL_NUMBER ? cells.changing->value.number : 0;
    if (!SetCellFromText(changingSheet, row, column, NumberToText(x, GOAL_SEEK_DIGITS), original.format,
                         CELL_FIT_NONE)) {
        RestoreChangingCell(request, &original);
        FreeAndNull(&original.input);
        return 0;
    }
    FreeAndNull(&original.input);
    request->result = ReadGoalSeekResult(&set);
    RefreshFormulaBar();
    return outcome;
}

// ---------------------------------------------------------------------------
// Dialog 1100
// ---------------------------------------------------------------------------

static const DialogControlText GoalSeekDialogTexts[] = {
    {0, IDS_GOAL_SEEK_CAPTION},
    {IDC_GOAL_SET_CELL_LABEL, IDS_GOAL_SET_CELL},
    {IDC_GOAL_TARGET_LABEL, IDS_GOAL_TARGET},
    {IDC_GOAL_CHANGING_LABEL, IDS_GOAL_CHANGING_CELL},
    {IDOK, IDS_GOAL_OK},
    {IDCANCEL, IDS_GOAL_CANCEL},
};

// Focuses the edit with its text selected and shows the message; 0 to keep the dialog open.
static int RefuseGoalSeekEdit(HWND dialog, int edit, UINT message)
{
    FocusDlgItemText(dialog, edit);
    if (message) ShowOwnedMessage(dialog, message, MB_OK);
    return 0;
}

// The one cell the edit names (names allowed, the active sheet by default);
// 0 after the message of the failed check.
static int ReadGoalSeekCell(HWND dialog, int edit, SheetRange* out)
{
    WCHAR text[GOAL_SEEK_EDIT_CAPACITY];
    text[0] = 0;
    GetDlgItemTextWide(dialog, edit, text, GOAL_SEEK_EDIT_CAPACITY);
    Workbook* book = CurrentWorkbook();
    if (!book || !ResolveRangeText(text, out, REF_A1, book->activeSheet) || out->sheet >= book->sheetCount ||
        !SheetGrid(SheetOfRange(out)))
        return RefuseGoalSeekEdit(dialog, edit, IDS_GOAL_BAD_REFERENCE);
    if (out->range.firstRow != out->range.lastRow || out->range.firstColumn != out->range.lastColumn)
        return RefuseGoalSeekEdit(dialog, edit, IDS_GOAL_ONE_CELL);
    out->sheet = (int16_t)SheetOfRange(out);
    return 1;
}

// The input class of the cell's entered text (INPUT_EMPTY without a cell).
static int ClassifyCellInput(const SheetRange* cell)
{
    Cell* found = FindCellAt(cell);
    return found ? ClassifyInput(cell->sheet, found->inputText ? found->inputText : L"", NULL) : INPUT_EMPTY;
}

int ReadGoalSeekDialog(HWND dialog, GoalSeekRequest* request)
{
    if (!ReadGoalSeekCell(dialog, IDC_GOAL_SET_CELL, &request->setCell)) return 0;
    if (ClassifyCellInput(&request->setCell) != INPUT_FORMULA)
        return RefuseGoalSeekEdit(dialog, IDC_GOAL_SET_CELL, IDS_GOAL_NEEDS_FORMULA);
    CellValue value = {};
    GetCellValueAt(&request->setCell, &value);
    int isNumber = value.type == VAL_NUMBER;
    FreeCellValue(&value);
    if (!isNumber) return RefuseGoalSeekEdit(dialog, IDC_GOAL_SET_CELL, IDS_GOAL_NEEDS_NUMBER);
    if (!GetDlgItemNumber(dialog, IDC_GOAL_TARGET, &request->target))
        return RefuseGoalSeekEdit(dialog, IDC_GOAL_TARGET, IDS_GOAL_BAD_VALUE);
    if (!ReadGoalSeekCell(dialog, IDC_GOAL_CHANGING_CELL, &request->changingCell)) return 0;
    int kind = ClassifyCellInput(&request->changingCell);
    if (kind != INPUT_EMPTY && kind != INPUT_NUMBER)
        return RefuseGoalSeekEdit(dialog, IDC_GOAL_CHANGING_CELL, IDS_GOAL_NEEDS_VALUE);
    if (RejectProtectedCellEdit(&request->changingCell)) return RefuseGoalSeekEdit(dialog, IDC_GOAL_CHANGING_CELL, 0);
    return 1;
}

static void InitGoalSeekDialog(HWND dialog)
{
    SetDialogTexts(dialog, GoalSeekDialogTexts, (int)(sizeof GoalSeekDialogTexts / sizeof GoalSeekDialogTexts[0]));
    static const int edits[] = {IDC_GOAL_SET_CELL, IDC_GOAL_TARGET, IDC_GOAL_CHANGING_CELL};
    for (int edit : edits) SendDlgItemMessageW(dialog, edit, EM_LIMITTEXT, GOAL_SEEK_EDIT_CAPACITY - 1, 0);
    const Sheet* sheet = ActiveSheet();
    WCHAR address[16];
    FormatCellAddress(sheet->grid.activeCell.row, sheet->grid.activeCell.column, ROW_RELATIVE, COLUMN_RELATIVE,
                      address);
    SetDlgItemTextWide(dialog, IDC_GOAL_SET_CELL, address);
}

INT_PTR CALLBACK GoalSeekDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        InitGoalSeekDialog(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    int id = LOWORD(wParam);
    if (id == IDOK) {
        GoalSeekRequest* request = (GoalSeekRequest*)GetWindowLongPtrW(dialog, DWLP_USER);
        if (ReadGoalSeekDialog(dialog, request)) EndDialog(dialog, IDOK);
        return TRUE;
    }
    if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Dialog 1110 and the command
// ---------------------------------------------------------------------------

static const DialogControlText GoalSeekStatusTexts[] = {
    {0, IDS_GOAL_STATUS_CAPTION},
    {IDC_GOAL_STATUS_TITLE, IDS_GOAL_STATUS_TITLE},
    {IDC_GOAL_STATUS_TARGET_LABEL, IDS_GOAL_STATUS_TARGET},
    {IDC_GOAL_STATUS_RESULT_LABEL, IDS_GOAL_STATUS_RESULT},
    {IDOK, IDS_GOAL_OK},
    {IDCANCEL, IDS_GOAL_CANCEL},
};

INT_PTR CALLBACK GoalSeekStatusDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        const GoalSeekRequest* request = (const GoalSeekRequest*)lParam;
        SetDialogTexts(dialog, GoalSeekStatusTexts, (int)(sizeof GoalSeekStatusTexts / sizeof GoalSeekStatusTexts[0]));
        SetDlgItemTextWide(dialog, IDC_GOAL_STATUS_OUTCOME,
                           LoadUiString(MeetsTarget(request->result, request->target) ? IDS_GOAL_FOUND
                                                                                      : IDS_GOAL_NOT_FOUND));
        SetDlgItemTextWide(dialog, IDC_GOAL_STATUS_TARGET, NumberToText(request->target, GOAL_SEEK_DIGITS));
        SetDlgItemTextWide(dialog, IDC_GOAL_STATUS_RESULT, NumberToText(request->result, GOAL_SEEK_DIGITS));
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// 1 when the top undo record is still the one the goal seek pushed.
static int IsOwnUndoRecord(int count)
{
    return UndoStack.count == count && count > 0 && UndoStack.records[count - 1].type == UNDO_GOAL_SEEK;
}

void CmdGoalSeek(WPARAM)
{
    Sheet* sheet = ActiveSheet();
    if (!sheet || sheet->kind != SK_WORKSHEET) return;
    GoalSeekRequest request = {};
    if (RunCommandDialog(IDD_GOAL_SEEK, GoalSeekDlgProc, (LPARAM)&request) != IDOK) return;
    // Without its own record the goal seek could not be taken back: it does not start.
    if (!PushCompleteRangeUndo(UNDO_GOAL_SEEK, &request.changingCell)) return;
    int pushed = UndoStack.count;
    int outcome = GoalSeek(&request);
    if (outcome == 0) {
        // Out of memory (the box has been shown): the record puts the cell back.
        if (IsOwnUndoRecord(pushed)) ExecuteUndo();
        return;
    }
    if (outcome == GOAL_SEEK_NO_EFFECT || outcome == GOAL_SEEK_NO_NUMBER) {
        // The search has put the cell back itself: its record stands for nothing.
        if (IsOwnUndoRecord(pushed)) DiscardTopUndoRecord();
        ShowMessage(outcome == GOAL_SEEK_NO_EFFECT ? IDS_GOAL_NO_EFFECT : IDS_GOAL_NO_NUMBER, MB_OK);
        return;
    }
    if (RunCommandDialog(IDD_GOAL_SEEK_STATUS, GoalSeekStatusDlgProc, (LPARAM)&request) == IDOK) {
        Workbook* book = CurrentWorkbook();
        if (book) book->modified = 1;
    } else if (IsOwnUndoRecord(pushed)) {
        ExecuteUndo();
    }
}
