// The data-validation rule engine: FindValidationRule, EvaluateValidationBound,
// CompareValidationValue, PassesValidation and the walk that finds the cells
// of an entry failing their rules (StartValidationWalk, NextValidationFailure).
// Rule formulas are stored relative to A1 and evaluated at the tested cell.
#include "workbook/validation_rules.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"

#include <math.h>
#include <string.h>
#include <wchar.h>

int FindValidationRule(CellAddress cell)
{
    Sheet* sheet = ActiveSheet();
    if (!sheet) return -1;
    const GridBody* grid = &sheet->grid;
    for (int i = 0; i < grid->validationCount; i++) {
        const ValidationEntry* entry = &grid->validations[i];
        for (int r = 0; r < entry->rangeCount; r++) {
            if (RangeHoldsCell(&entry->ranges[r], cell.row, cell.column)) return i;
        }
    }
    return -1;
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

// 1 when the values have the same type and are equal: numbers exactly, texts
// in case, logicals and errors by code; empty values never match.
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
    if (!resolved) return 0;
    CellRangeCursor cursor = StartSheetRangeCursor(source.sheet, &source.range);
    for (Cell* cell; (cell = StepCellRangeCursor(&cursor));) {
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

int PassesValidation(const ValidationRule* rule, CellAddress at, const CellValue* value)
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

ValidationWalk StartValidationWalk(const CellRange* range)
{
    Workbook* book = CurrentWorkbook();
    int sheet = book ? book->activeSheet : -1;
    GridBody* grid = SheetGrid(sheet);
    int checked = grid && grid->validationCount > 0;
    ValidationWalk walk = {sheet, StartCellRangeCursor(checked ? &grid->cells : NULL, range), NULL, -1};
    return walk;
}

int NextValidationFailure(ValidationWalk* walk)
{
    GridBody* grid = SheetGrid(walk->sheet);
    walk->failed = NULL;
    walk->rule = -1;
    for (Cell* cell; grid && (cell = StepCellRangeCursor(&walk->cells));) {
        CellAddress at = {cell->row, cell->column};
        int rule = FindValidationRule(at);
        if (rule < 0) continue;
        const ValidationRule* r = &grid->validations[rule].rule;
        if (!r->showError || r->type == VTYPE_ANY_VALUE) continue;
        if (cell->state == CS_DIRTY) EvaluateCell(walk->sheet, cell);
        if (PassesValidation(r, at, &cell->value)) continue;
        walk->failed = cell;
        walk->rule = rule;
        return 1;
    }
    return 0;
}
