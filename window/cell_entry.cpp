// Committing the formula bar's text into the active cell or, as an array
// formula, into the selection, with its undo record and the alerts for cells
// that fail their data-validation rules: CommitCellEntry, SetCellFromEntry and
// CheckArrayPartEdit.
#include "window/cell_entry.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/drawing_objects.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/number_formats.h"
#include "workbook/recalculation.h"
#include "workbook/validation_rules.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"
#include "resources/resource_ids.h"

#include <string.h>
#include <wchar.h>

int SetCellFromEntry(int row, int column, WCHAR* text)
{
    int sheet = CurrentWorkbook()->activeSheet;
    uint16_t xf = ChooseXfForInput(text, sheet, row, column);
    return SetCellText(sheet, row, column, text, xf, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT);
}

int CheckArrayPartEdit()
{
    Sheet* sheet = ActiveSheet();
    if (EditMode == EDIT_NONE || !sheet) return 0;
    const GridBody* grid = &sheet->grid;
    for (int i = 0; i < grid->arrayFormulaCount; i++) {
        if (EqualRanges(&grid->arrayFormulas[i].range, &grid->selection)) {
            ShowMessage(IDS_ARRAY_PART_CHANGE, MB_OK);
            return 1;
        }
    }
    return 0;
}

// A new copy of the formula bar's text; NULL after the out-of-memory box. A
// bar left unmodified while editing gives the cell's own text, so that
// looking at a cell and pressing Enter never changes it.
static WCHAR* ReadEntryText(const SheetRange* position)
{
    HWND bar = MainChildWindows.formulaBar;
    WCHAR* text = NULL;
    if (EditMode == EDIT_EDITING && bar && !SendMessageW(bar, EM_GETMODIFY, 0, 0)) {
        return DupString(&text, GetCellTextOrEmpty(position)) ? text : NULL;
    }
    int length = bar ? GetWindowTextLengthW(bar) : 0;
    if (!AllocOrComplain(&text, ((size_t)length + 1) * sizeof(WCHAR))) return NULL;
    text[0] = 0;
    if (bar) GetWindowTextW(bar, text, length + 1);
    return text;
}

// Puts the text into the bar, all of it selected, for correction, with the focus.
static void ReturnTextToBar(const WCHAR* text)
{
    HWND bar = MainChildWindows.formulaBar;
    EditMode = EDIT_EDITING;
    if (!bar) return;
    SetWindowTextW(bar, text);
    SendMessageW(bar, EM_SETMODIFY, TRUE, 0);
    SetFocus(bar);
    SendMessageW(bar, EM_SETSEL, 0, -1);
}

// The alert for a failed rule: the user's answer.
static int ShowValidationAlert(const ValidationRule* rule)
{
    static const UINT styles[] = {
        MB_ICONERROR | MB_RETRYCANCEL,          // VES_STOP
        MB_ICONWARNING | MB_YESNOCANCEL,        // VES_WARNING
        MB_ICONINFORMATION | MB_OKCANCEL,       // VES_INFORMATION
    };
    int style = rule->errorStyle >= VES_STOP && rule->errorStyle <= VES_INFORMATION ? rule->errorStyle : VES_STOP;
    WCHAR text[1024];
    if (rule->errorText && rule->errorText[0]) {
        lstrcpynW(text, rule->errorText, 1024);
    } else {
        lstrcpynW(text, LoadUiString(style == VES_WARNING ? IDS_INVALID_VALUE_QUESTION : IDS_INVALID_VALUE), 1024);
    }
    const WCHAR* caption = rule->errorTitle && rule->errorTitle[0] ? rule->errorTitle : L"Cellvane";
    return ShowMessageText(text, caption, styles[style]);
}

// Tests the cells of the target against their rules, in row order; 1 when the
// entry stands, 0 when an answer took it back (undone, perhaps into the bar).
static int ValidateEntry(const CellRange* target)
{
    ValidationWalk walk = StartValidationWalk(target);
    while (NextValidationFailure(&walk)) {
        int answer = ShowValidationAlert(&SheetGrid(walk.sheet)->validations[walk.rule].rule);
        if (answer == IDYES || answer == IDOK) continue;
        if (answer == IDRETRY || answer == IDNO) {
            WCHAR* taken = NULL;
            DupString(&taken, walk.failed->inputText);
            CmdUndo(IDM_UNDO);
            ReturnTextToBar(taken ? taken : L"");
            FreeAndNull(&taken);
            return 0;
        }
        CmdUndo(IDM_UNDO);
        return 0;
    }
    return 1;
}

int CommitCellEntry(ArrayEntryFlag array)
{
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    if (!sheet) return 0;
    GridBody* grid = &sheet->grid;
    int sheetIndex = book->activeSheet;
    CellAddress start;
    GetActiveCellOrMergeStart(grid, &start);
    SheetRange position = {(int16_t)sheetIndex, {start.row, start.column, start.row, start.column}};
    WCHAR* text = ReadEntryText(&position);
    if (!text) return 0;
    int kind = ClassifyInput(sheetIndex, text, NULL);
    if (wcslen(text) > 1 && text[0] == L'=' && kind != INPUT_FORMULA) {
        ShowMessageText(LoadUiString(IDS_FORMULA_ERROR), L"Cellvane", MB_OK);
        FreeAndNull(&text);
        EditMode = EDIT_EDITING;
        return 0;
    }
    // An entry that validation takes back leaves the workbook as modified as it was.
    int wasModified = book->modified;
    SheetRange target = array == ENTRY_ARRAY ? SheetRange{(int16_t)sheetIndex, grid->selection} : position;
    // The undo record comes first, so that it holds the array ranges as they were.
    if (!PushSelectionUndo(UNDO_ENTRY)) {
        FreeAndNull(&text);
        return 0;
    }
    if (array == ENTRY_ARRAY) {
        RemoveArrayFormulasIn(&target);
        if (kind == INPUT_FORMULA) AddArrayFormulaRange(sheetIndex, &target.range);
    }
    const CellRange* r = &target.range;
    int stored = 1;
    for (int row = r->firstRow; stored && row <= r->lastRow; row++) {
        for (int column = r->firstColumn; stored && column <= r->lastColumn; column++) {
            WCHAR* copy = NULL;
            stored = DupString(&copy, text) && SetCellFromEntry(row, column, copy);
        }
    }
    RefitRowHeights(&target);
    if (stored && array == ENTRY_PLAIN) WidenColumnToShowNumber(sheetIndex, start.row, start.column);
    FreeAndNull(&text);
    EditMode = EDIT_NONE;
    RefreshFormulaBarFromActiveCell();
    if (MainChildWindows.main) SetFocus(MainChildWindows.main);
    book->modified = 1;
    if (ValidateEntry(r)) return 1;
    book->modified = wasModified;
    return 0;
}
