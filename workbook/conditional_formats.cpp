// Which condition of a sheet's conditional formats holds for a cell now.
// Comparisons here are exact (no tolerance) and rank empty < numbers < texts
// < logicals, unlike the formula operators.
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/recalculation.h"

#include <wchar.h>

// <0, 0, >0 comparing two texts with A-Z folded.
static int CompareFolded(const WCHAR* a, const WCHAR* b)
{
    if (!a) a = L"";
    if (!b) b = L"";
    while (*a && FoldToLower(*a) == FoldToLower(*b)) {
        a++;
        b++;
    }
    return (int)FoldToLower(*a) - (int)FoldToLower(*b);
}

int ConditionValuesEqual(const CellValue* a, const CellValue* b)
{
    switch (a->type) {
    case VAL_EMPTY:
        return b->type == VAL_EMPTY || (b->type == VAL_TEXT && (!b->text || !b->text[0]));
    case VAL_NUMBER:
        return b->type == VAL_NUMBER && b->number == a->number;
    case VAL_TEXT:
        return b->type == VAL_TEXT && CompareFolded(a->text, b->text) == 0;
    case VAL_LOGICAL:
        return b->type == VAL_LOGICAL && (b->logical != 0) == (a->logical != 0);
    default:
        return 0;
    }
}

int ConditionValueGreater(const CellValue* a, const CellValue* b)
{
    switch (a->type) {
    case VAL_NUMBER:
        return b->type == VAL_EMPTY || (b->type == VAL_NUMBER && b->number < a->number);
    case VAL_TEXT:
        return b->type == VAL_EMPTY || b->type == VAL_NUMBER ||
               (b->type == VAL_TEXT && CompareFolded(b->text, a->text) < 0);
    case VAL_LOGICAL:
        return b->type == VAL_EMPTY || b->type == VAL_NUMBER || b->type == VAL_TEXT ||
               (b->type == VAL_LOGICAL && a->logical && !b->logical);
    default:
        return 0;
    }
}

// 1 and the value of the formula text (relative to A1) evaluated at the cell
// of the active sheet; 0 when the moved copy could not be made.
int EvaluateTextAtCell(const WCHAR* text, CellValue* out, int row, int column)
{
    out->type = VAL_EMPTY;
    WCHAR* moved = ReanchorFormula(text, (uint16_t)row, (uint8_t)column);
    if (!moved) return 0;
    Workbook* book = CurrentWorkbook();
    EvalContext context = {book ? book->activeSheet : 0, (uint16_t)row, (uint8_t)column, 0};
    EvaluateFormula(moved, 0, (int)wcslen(moved), out, &context);
    FreeAndNull(&moved);
    return 1;
}

// 1 when the text evaluated at the cell converts to TRUE, else 0.
int EvaluateConditionText(const WCHAR* text, int row, int column)
{
    CellValue value;
    if (!text || !EvaluateTextAtCell(text, &value, row, column)) return 0;
    CoerceToBoolean(&value);
    if (value.type == VAL_LOGICAL) return value.logical != 0;
    FreeCellValue(&value);
    return 0;
}

// 1 when the cell-value condition holds for x with the bounds p and q.
static int CellValueConditionHolds(int op, const CellValue* x, const CellValue* p, const CellValue* q)
{
    switch (op) {
    case 1: return !ConditionValueGreater(p, x) && !ConditionValueGreater(x, q);
    case 2: return ConditionValueGreater(p, x) || ConditionValueGreater(x, q);
    case 3: return ConditionValuesEqual(x, p);
    case 4: return !ConditionValuesEqual(x, p);
    case 5: return ConditionValueGreater(x, p);
    case 6: return ConditionValueGreater(p, x);
    case 7: return !ConditionValueGreater(p, x);
    case 8: return !ConditionValueGreater(x, p);
    default: return 0;
    }
}

// Evaluates a condition's text at the cell; a missing text gives the empty value.
static void EvaluateBound(const WCHAR* text, CellValue* out, int row, int column)
{
    out->type = VAL_EMPTY;
    if (text && !EvaluateTextAtCell(text, out, row, column)) {
        InitErrorValue(out, ERR_NA);
    }
}

const FormatCondition* FindFormatCondition(const GridBody* grid, int row, int column, const CellValue* value)
{
    if (value->type == VAL_ERROR) return NULL;
    const ConditionalFormat* format = NULL;
    for (int i = 0; i < grid->conditionalFormatCount && !format; i++) {
        const ConditionalFormat* candidate = &grid->conditionalFormats[i];
        for (int r = 0; r < candidate->rangeCount; r++) {
            if (RangeHoldsCell(&candidate->ranges[r], row, column)) {
                format = candidate;
                break;
            }
        }
    }
    if (!format) return NULL;
    for (int c = 0; c < format->conditionCount; c++) {
        const FormatCondition* condition = &format->conditions[c];
        int holds;
        if (condition->type == 1) {
            CellValue p, q;
            EvaluateBound(condition->formula1, &p, row, column);
            EvaluateBound(condition->formula2, &q, row, column);
            int twoBounds = condition->op == 1 || condition->op == 2;
            if (p.type == VAL_ERROR || (twoBounds && q.type == VAL_ERROR)) holds = 0;
            else holds = CellValueConditionHolds(condition->op, value, &p, &q);
            FreeCellValue(&p);
            FreeCellValue(&q);
        } else {
            holds = EvaluateConditionText(condition->formula1, row, column);
        }
        if (holds) return condition;
    }
    return NULL;
}
