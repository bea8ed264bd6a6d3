// Committing the formula bar's text into the active cell or, as an array
// formula, into the selection, with its undo record and the check of the
// cells' data-validation rules: CommitCellEntry, SetCellFromEntry,
// CompareValidationValue, EvaluateValidationBound and CheckArrayPartEdit.
#include "window/cell_entry.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/drawing_objects.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/number_formats.h"
#include "workbook/recalculation.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"
#include "resources/resource_ids.h"

#include <math.h>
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

int EvaluateValidationBound(const WCHAR* text, double* out, CellAddress cell)
{
    InputClassification typed;
    if (ClassifyInput(CurrentWorkbook()->activeSheet, text, &typed) != INPUT_FORMULA) {
        *out = typed.number;
        return 1;
    }
    CellValue value;
    if (!EvaluateTextAtCell(text, &value, cell.row, cell.column)) return 0;
    CoerceToNumber(&value);
    if (value.type != VAL_NUMBER) {
        FreeCellValue(&value);
        return 0;
    }
    *out = value.number;
    return 1;
}

int CompareValidationValue(const ValidationRule* rule, CellAddress cell, double x)
{
    double low, high;
    if (!EvaluateValidationBound(rule->formula1, &low, cell)) return 0;
    switch (rule->op) {
    case VO_BETWEEN: return EvaluateValidationBound(rule->formula2, &high, cell) && low <= x && x <= high;
    case VO_NOT_BETWEEN: return EvaluateValidationBound(rule->formula2, &high, cell) && (x < low || x > high);
    case VO_EQUAL: return x == low;
    case VO_NOT_EQUAL: return x != low;
    case VO_GREATER: return x > low;
    case VO_LESS: return x < low;
    case VO_GREATER_OR_EQUAL: return x >= low;
    case VO_LESS_OR_EQUAL: return x <= low;
    default: return 0;
    }
}

// 1 when the value is an item of the literal list (items split at the
// regional list separator): a text equal to one in case, or a number equal
// to one that reads as a number.
static int ListHoldsValue(const WCHAR* list, const CellValue* value)
{
    WCHAR separator = FormulaListSeparator();
    int sheet = CurrentWorkbook()->activeSheet;
    const WCHAR* item = list ? list : L"";
    for (;;) {
        const WCHAR* end = wcschr(item, separator);
        size_t length = end ? (size_t)(end - item) : wcslen(item);
        if (value->type == VAL_TEXT && wcslen(value->text) == length && wcsncmp(value->text, item, length) == 0)
            return 1;
        if (value->type == VAL_NUMBER) {
            WCHAR* copy = NULL;
            double number = 0;
            if (AllocOrComplain(&copy, (length + 1) * sizeof(WCHAR))) {
                memcpy(copy, item, length * sizeof(WCHAR));
                copy[length] = 0;
                int isNumber = ClassifyTypedNumber(sheet, copy, &number);
                FreeAndNull(&copy);
                if (isNumber && number == value->number) return 1;
            }
        }
        if (!end) return 0;
        item = end + 1;
    }
}

static int ValuesMatch(const CellValue* a, const CellValue* b)
{
    if (a->type != b->type) return 0;
    switch (a->type) {
    case VAL_NUMBER: return a->number == b->number;
    case VAL_TEXT: return wcscmp(a->text, b->text) == 0;
    case VAL_LOGICAL: return a->logical == b->logical;
    case VAL_ERROR: return a->error == b->error;
    default: return 0;
    }
}

// 1 when a cell record of the source range (the rule's first formula moved
// to the cell) has the same kind and an equal value.
static int RangeHoldsValue(const ValidationRule* rule, CellAddress at, const CellValue* value)
{
    int sheet = CurrentWorkbook()->activeSheet;
    WCHAR* moved = rule->formula1 ? ReanchorFormula(rule->formula1, at.row, at.column) : NULL;
    if (!moved) return 0;
    SheetRange source;
    const WCHAR* reference = moved[0] == L'=' ? moved + 1 : moved;
    int resolved = ResolveRangeText(reference, &source, REF_A1, sheet);
    FreeAndNull(&moved);
    GridBody* grid = resolved ? SheetGrid(source.sheet) : NULL;
    if (!grid) return 0;
    const CellRange* r = &source.range;
    int index;
    FindCell(&grid->cells, r->firstRow, r->firstColumn, &index);
    for (; index < grid->cells.count; index++) {
        Cell* cell = (Cell*)grid->cells.items[index];
        if (cell->row > r->lastRow) break;
        if (cell->column < r->firstColumn || cell->column > r->lastColumn) continue;
        CellValue candidate;
        GetCellValue(source.sheet, cell, &candidate);
        int match = ValuesMatch(&candidate, value);
        FreeCellValue(&candidate);
        if (match) return 1;
    }
    return 0;
}

// The length of the value as text: a number with 15 significant digits, a
// logical as TRUE or FALSE; -1 for an error.
static int ValueTextLength(const CellValue* value)
{
    switch (value->type) {
    case VAL_NUMBER: return (int)wcslen(NumberToText(value->number, 15));
    case VAL_TEXT: return (int)wcslen(value->text);
    case VAL_LOGICAL: return value->logical ? 4 : 5;
    case VAL_EMPTY: return 0;
    default: return -1;
    }
}

// 1 when the cell's value passes the rule.
static int PassesValidation(const ValidationRule* rule, CellAddress at, const CellValue* value)
{
    switch (rule->type) {
    case VTYPE_WHOLE_NUMBER:
    case VTYPE_DECIMAL:
    case VTYPE_DATE:
    case VTYPE_TIME:
        if (value->type != VAL_NUMBER) return 0;
        if (rule->type == VTYPE_WHOLE_NUMBER && value->number != trunc(value->number)) return 0;
        return CompareValidationValue(rule, at, value->number);
    case VTYPE_LIST:
        return rule->literalList ? ListHoldsValue(rule->formula1, value) : RangeHoldsValue(rule, at, value);
    case VTYPE_TEXT_LENGTH: {
        int length = ValueTextLength(value);
        return length >= 0 && CompareValidationValue(rule, at, length);
    }
    case VTYPE_CUSTOM:
        return EvaluateConditionText(rule->formula1, at.row, at.column);
    default:
        return 1;
    }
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
    int sheet = CurrentWorkbook()->activeSheet;
    GridBody* grid = SheetGrid(sheet);
    if (!grid || grid->validationCount == 0) return 1;
    for (int row = target->firstRow; row <= target->lastRow; row++) {
        for (int column = target->firstColumn; column <= target->lastColumn; column++) {
            CellAddress at = {(uint16_t)row, (uint8_t)column};
            int rule = FindValidationRule(at);
            if (rule < 0) continue;
            const ValidationRule* r = &grid->validations[rule].rule;
            int index;
            if (!r->showError || r->type == VTYPE_ANY_VALUE || !FindCell(&grid->cells, row, column, &index)) continue;
            Cell* cell = (Cell*)grid->cells.items[index];
            if (cell->state == CS_DIRTY) EvaluateCell(sheet, cell);
            if (PassesValidation(r, at, &cell->value)) continue;
            int answer = ShowValidationAlert(r);
            if (answer == IDYES || answer == IDOK) continue;
            if (answer == IDRETRY || answer == IDNO) {
                WCHAR* taken = NULL;
                DupString(&taken, cell->inputText);
                CmdUndo(IDM_UNDO);
                ReturnTextToBar(taken ? taken : L"");
                FreeAndNull(&taken);
                return 0;
            }
            CmdUndo(IDM_UNDO);
            return 0;
        }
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
    FreeAndNull(&text);
    EditMode = EDIT_NONE;
    RefreshFormulaBarFromActiveCell();
    if (MainChildWindows.main) SetFocus(MainChildWindows.main);
    book->modified = 1;
    if (ValidateEntry(r)) return 1;
    book->modified = wasModified;
    return 0;
}
