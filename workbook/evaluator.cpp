// The expression evaluator, which reads a formula from its text: EvaluateExpression
// reads one operand, then applies the operators that follow by precedence,
// recursing on the text of each right operand, parenthesised group and defined
// name. EvaluateFormula narrows the result to one cell value;
// EvaluateReferenceText insists on a reference. The compiled forms of
// formulas (formula_programs.cpp, formula_compiler.cpp) run through the same
// operations and wrappers (EvaluateSpanWith, ApplyFormulaOperator) and give
// what this evaluator gives for the text.
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/recalculation.h"
#include "workbook/services.h"
#include "workbook/arithmetic.h"

#include <stdio.h>
#include <string>
#include <math.h>
#include <stddef.h>
#include <string.h>
#include <wchar.h>

// Recursions of EvaluateExpression now running (see EVALUATION_DEPTH_LIMIT).
static int EvaluationDepth;
// Set when the running evaluation reached the depth or the work limit:
// everything still to evaluate in it gives #VALUE! at once, so that a name used
// twice in its own definition (=Twice+Twice) ends after a walk down, not after
// 2^limit steps. Cleared when the outermost evaluation returns; a cell formula
// evaluated on demand meanwhile (EvaluateFormula) runs with its own.
static int EvaluationLimitReached;

// The value of a defined name computed in the running evaluation, for one
// evaluating cell and array flag.
struct NameValue {
    int16_t nameIndex;
    EvalContext context;
    CellValue value;    // owned
};

// What one evaluation (the outermost EvaluateExpression, or one cell formula
// computed on demand) keeps until it returns: the names it has computed, so
// that a name used again (or names defined by each other: A=B+B, B=C+C, ...)
// costs one computation, and the steps it has taken, against the work limit.
struct EvaluationScope {
    NameValue* names;   // owned
    int32_t nameCount;
    int32_t nameCapacity;
    long steps;         // EvaluateExpression calls
};
static EvaluationScope Scope;

// A text value holding text[first, last); #N/A when it cannot be copied.
static void SetTextSpan(CellValue* out, const WCHAR* text, int first, int last)
{
    WCHAR* copy = NULL;
    if (!AllocOrComplain(&copy, (size_t)(last - first + 1) * sizeof(WCHAR))) {
        SetErrorValue(out, ERR_NA);
        return;
    }
    memcpy(copy, text + first, (size_t)(last - first) * sizeof(WCHAR));
    copy[last - first] = 0;
    out->text = copy;
    out->type = VAL_TEXT;
}

static int IsSingleCell(const CellRange* range)
{
    return range->firstRow == range->lastRow && range->firstColumn == range->lastColumn;
}

// ---------------------------------------------------------------------------
// Element operations: out receives the result; the operands are working
// values that may be converted in place and are freed by the caller.
// ---------------------------------------------------------------------------

typedef void (*ElementOperation)(CellValue* out, CellValue* left, CellValue* right);

enum ArithmeticKind { ARITH_ADD, ARITH_SUBTRACT, ARITH_MULTIPLY, ARITH_DIVIDE, ARITH_REMAINDER, ARITH_POWER };

static void ApplyArithmetic(CellValue* out, CellValue* left, CellValue* right, ArithmeticKind kind)
{
    CoerceToNumber(left);
    CoerceToNumber(right);
    if (left->type == VAL_ERROR) {
        SetErrorValue(out, (ErrorCode)left->error);
        return;
    }
    if (right->type == VAL_ERROR) {
        SetErrorValue(out, (ErrorCode)right->error);
        return;
    }
    if (left->type != VAL_NUMBER || right->type != VAL_NUMBER) {
        SetErrorValue(out, ERR_VALUE);
        return;
    }
    double l = left->number;
    double r = right->number;
    switch (kind) {
    case ARITH_ADD: SetFiniteNumberValue(out, l + r); break;
    case ARITH_SUBTRACT: SetFiniteNumberValue(out, l - r); break;
    case ARITH_MULTIPLY: SetFiniteNumberValue(out, l * r); break;
    case ARITH_DIVIDE:
        if (r == 0) {
            SetErrorValue(out, ERR_DIV0);
        } else {
            SetFiniteNumberValue(out, l / r);
        }
        break;
    case ARITH_REMAINDER:
        if (r == 0) {
            SetErrorValue(out, ERR_DIV0);
        } else {
            SetFiniteNumberValue(out, fmod(l, r));
        }
        break;
    case ARITH_POWER: SetFiniteNumberValue(out, pow(l, r)); break;
    }
}

static void ApplyAdd(CellValue* out, CellValue* left, CellValue* right)
{
    ApplyArithmetic(out, left, right, ARITH_ADD);
}

static void ApplySubtract(CellValue* out, CellValue* left, CellValue* right)
{
    ApplyArithmetic(out, left, right, ARITH_SUBTRACT);
}

static void ApplyMultiply(CellValue* out, CellValue* left, CellValue* right)
{
    ApplyArithmetic(out, left, right, ARITH_MULTIPLY);
}

static void ApplyDivide(CellValue* out, CellValue* left, CellValue* right)
{
    ApplyArithmetic(out, left, right, ARITH_DIVIDE);
}

static void ApplyRemainder(CellValue* out, CellValue* left, CellValue* right)
{
    ApplyArithmetic(out, left, right, ARITH_REMAINDER);
}

static void ApplyPower(CellValue* out, CellValue* left, CellValue* right)
{
    ApplyArithmetic(out, left, right, ARITH_POWER);
}

// Postfix percent: a multiplication by the double 0.01.
static void ApplyPercent(CellValue* out, CellValue* operand)
{
    CoerceToNumber(operand);
    if (operand->type == VAL_ERROR) {
        SetErrorValue(out, (ErrorCode)operand->error);
    } else if (operand->type != VAL_NUMBER) {
        SetErrorValue(out, ERR_VALUE);
    } else {
        SetFiniteNumberValue(out, operand->number * 0.01);
    }
}

static void ApplyConcat(CellValue* out, CellValue* left, CellValue* right)
{
    CoerceToText(left);
    CoerceToText(right);
    if (left->type == VAL_ERROR) {
        SetErrorValue(out, (ErrorCode)left->error);
        return;
    }
    if (right->type == VAL_ERROR) {
        SetErrorValue(out, (ErrorCode)right->error);
        return;
    }
    if (left->type != VAL_TEXT || right->type != VAL_TEXT) {
        SetErrorValue(out, ERR_VALUE);
        return;
    }
    const WCHAR* l = left->text ? left->text : L"";
    const WCHAR* r = right->text ? right->text : L"";
    size_t leftLength = wcslen(l);
    size_t rightLength = wcslen(r);
    if (leftLength + rightLength > TEXT_VALUE_LIMIT) {
        SetErrorValue(out, ERR_VALUE);
        return;
    }
    WCHAR* joined = NULL;
    if (!AllocOrComplain(&joined, (leftLength + rightLength + 1) * sizeof(WCHAR))) {
        SetErrorValue(out, ERR_NA);
        return;
    }
    memcpy(joined, l, leftLength * sizeof(WCHAR));
    memcpy(joined + leftLength, r, (rightLength + 1) * sizeof(WCHAR));
    out->text = joined;
    out->type = VAL_TEXT;
}

// Numbers are equal within min(|x|, |y|) x 1e-15; exactly when one side
// stands for an empty value.
static int CompareNumbers(double x, double y, int exact)
{
    if (!exact && fabs(x - y) <= fmin(fabs(x), fabs(y)) * 1e-15) return 0;
    if (x == y) return 0;
    return x < y ? -1 : 1;
}

static int CompareTexts(const WCHAR* x, const WCHAR* y)
{
    if (!x) x = L"";
    if (!y) y = L"";
    for (;; x++, y++) {
        WCHAR a = FoldToLower(*x);
        WCHAR b = FoldToLower(*y);
        if (a != b) return a < b ? -1 : 1;
        if (!a) return 0;
    }
}

// Across kinds numbers sort below texts and texts below logicals.
static int KindRank(uint16_t type)
{
    switch (type) {
    case VAL_NUMBER: return 0;
    case VAL_TEXT: return 1;
    case VAL_LOGICAL: return 2;
    default: return -1;
    }
}

// What an empty operand stands for against a value of the kind: 0, the empty
// text or FALSE.
static void StandInForEmpty(CellValue* value, uint16_t kind)
{
    value->type = kind;
    if (kind == VAL_NUMBER) value->number = 0;
    if (kind == VAL_TEXT) value->text = NULL;
    if (kind == VAL_LOGICAL) value->logical = 0;
}

enum ComparisonKind { COMPARE_EQUAL, COMPARE_NOT_EQUAL, COMPARE_LESS, COMPARE_LESS_EQUAL, COMPARE_GREATER,
                      COMPARE_GREATER_EQUAL };

static void ApplyComparison(CellValue* out, CellValue* left, CellValue* right, ComparisonKind kind)
{
    if (left->type == VAL_ERROR) {
        SetErrorValue(out, (ErrorCode)left->error);
        return;
    }
    if (right->type == VAL_ERROR) {
        SetErrorValue(out, (ErrorCode)right->error);
        return;
    }
    CellValue x = *left;
    CellValue y = *right;
    if ((x.type != VAL_EMPTY && KindRank(x.type) < 0) || (y.type != VAL_EMPTY && KindRank(y.type) < 0)) {
        SetErrorValue(out, ERR_VALUE);
        return;
    }
    int exact = 0;
    if (x.type == VAL_EMPTY && y.type != VAL_EMPTY) {
        StandInForEmpty(&x, y.type);
        exact = 1;
    } else if (y.type == VAL_EMPTY && x.type != VAL_EMPTY) {
        StandInForEmpty(&y, x.type);
        exact = 1;
    }
    int order = 0;
    if (x.type != y.type) {
        order = KindRank(x.type) < KindRank(y.type) ? -1 : 1;
    } else if (x.type == VAL_NUMBER) {
        order = CompareNumbers(x.number, y.number, exact);
    } else if (x.type == VAL_TEXT) {
        order = CompareTexts(x.text, y.text);
    } else if (x.type == VAL_LOGICAL) {
        order = x.logical - y.logical;
    }
    int result = 0;
    switch (kind) {
    case COMPARE_EQUAL: result = order == 0; break;
    case COMPARE_NOT_EQUAL: result = order != 0; break;
    case COMPARE_LESS: result = order < 0; break;
    case COMPARE_LESS_EQUAL: result = order <= 0; break;
    case COMPARE_GREATER: result = order > 0; break;
    case COMPARE_GREATER_EQUAL: result = order >= 0; break;
    }
    // Two cases of the comparison table that the stand-ins do not give: a
    // text is above the empty value even when it is the empty text, and the
    // empty value is never <= a logical.
    if (kind == COMPARE_GREATER && left->type == VAL_TEXT && right->type == VAL_EMPTY) result = 1;
    if (kind == COMPARE_LESS_EQUAL && left->type == VAL_EMPTY && right->type == VAL_LOGICAL) result = 0;
    SetLogicalValue(out, result);
}

static void ApplyEqual(CellValue* out, CellValue* left, CellValue* right)
{
    ApplyComparison(out, left, right, COMPARE_EQUAL);
}

static void ApplyNotEqual(CellValue* out, CellValue* left, CellValue* right)
{
    ApplyComparison(out, left, right, COMPARE_NOT_EQUAL);
}

static void ApplyLess(CellValue* out, CellValue* left, CellValue* right)
{
    ApplyComparison(out, left, right, COMPARE_LESS);
}

static void ApplyLessEqual(CellValue* out, CellValue* left, CellValue* right)
{
    ApplyComparison(out, left, right, COMPARE_LESS_EQUAL);
}

static void ApplyGreater(CellValue* out, CellValue* left, CellValue* right)
{
    ApplyComparison(out, left, right, COMPARE_GREATER);
}

static void ApplyGreaterEqual(CellValue* out, CellValue* left, CellValue* right)
{
    ApplyComparison(out, left, right, COMPARE_GREATER_EQUAL);
}

// The binary operators that work on values, longest spelling first.
struct ValueOperator {
    const WCHAR* spelling;
    FormulaOperator code;
    ElementOperation operation;
};

static constexpr ValueOperator ValueOperators[] = {
    // spelling  code                      operation
    {L">=", FORMULA_OP_GREATER_EQUAL, ApplyGreaterEqual},
    {L"<=", FORMULA_OP_LESS_EQUAL, ApplyLessEqual},
    {L"<>", FORMULA_OP_NOT_EQUAL, ApplyNotEqual},
    {L"+", FORMULA_OP_ADD, ApplyAdd},
    {L"-", FORMULA_OP_SUBTRACT, ApplySubtract},
    {L"*", FORMULA_OP_MULTIPLY, ApplyMultiply},
    {L"/", FORMULA_OP_DIVIDE, ApplyDivide},
    {L"%", FORMULA_OP_REMAINDER, ApplyRemainder},
    {L"^", FORMULA_OP_POWER, ApplyPower},
    {L"&", FORMULA_OP_CONCAT, ApplyConcat},
    {L"=", FORMULA_OP_EQUAL, ApplyEqual},
    {L"<", FORMULA_OP_LESS, ApplyLess},
    {L">", FORMULA_OP_GREATER, ApplyGreater},
};

// The table is indexed by the operator's code.
static constexpr int ValueOperatorsInCodeOrder()
{
    for (int i = 0; i < (int)(sizeof ValueOperators / sizeof ValueOperators[0]); i++) {
        if (ValueOperators[i].code != i) return 0;
    }
    return 1;
}
static_assert(ValueOperatorsInCodeOrder(), "ValueOperators follows FormulaOperator");

FormulaOperator FindValueOperator(const WCHAR* text, int position, int end, int* length)
{
    for (const ValueOperator& op : ValueOperators) {
        int n = (int)wcslen(op.spelling);
        if (position + n <= end && wcsncmp(text + position, op.spelling, (size_t)n) == 0) {
            *length = n;
            return op.code;
        }
    }
    *length = 1;
    return FORMULA_OP_NONE;
}

// The element operation of a value operator; NULL for the others.
static ElementOperation ValueOperation(FormulaOperator code)
{
    return code < FORMULA_OP_UNION ? ValueOperators[code].operation : NULL;
}

// ---------------------------------------------------------------------------
// Applying operations to operands that may be areas or arrays
// ---------------------------------------------------------------------------

// In an array formula an area operand becomes its value (one cell) or the
// array of its cells; `always` makes a single cell a one-element array too.
static void AreaToArrayOperand(CellValue* value, EvalContext* context, int always)
{
    if (value->type != VAL_AREA) return;
    SheetRange area = value->area.area;
    if (area.sheet < 0) area.sheet = (int16_t)context->sheet;
    if (!always && IsSingleCell(&area.range)) {
        GetCellValueAt(&area, value);
        return;
    }
    CellValue cells = {};
    value->area.area = area;
    CoerceValue(value, &cells, VAL_ARRAY, context);
    *value = cells;
}

// Outside array formulas an operand is narrowed to one value.
static void NarrowOperand(CellValue* value, EvalContext* context)
{
    if (value->type == VAL_AREA) DereferenceArea(value, context);
    if (value->type == VAL_ARRAY) PickArrayElement(value, context);
}

static void ApplyElementwise(CellValue* left, CellValue* right, EvalContext* context, ElementOperation operation)
{
    if (left->type == VAL_AREA_LIST) CollapseAreaList(left);
    if (right->type == VAL_AREA_LIST) CollapseAreaList(right);
    CellValue result = {};
    if (context->arrayFlag) {
        AreaToArrayOperand(left, context, 0);
        AreaToArrayOperand(right, context, 0);
    } else {
        NarrowOperand(left, context);
        NarrowOperand(right, context);
    }
    int leftArray = left->type == VAL_ARRAY && left->array.items;
    int rightArray = right->type == VAL_ARRAY && right->array.items;
    if (leftArray || rightArray) {
        // Broadcast: a side of one row or one column is repeated along the other.
        int rows, columns;
        if (leftArray && rightArray) {
            int lr = left->array.rows, lc = left->array.columns, rr = right->array.rows, rc = right->array.columns;
            rows = lr == 1 ? rr : rr == 1 ? lr : (lr < rr ? lr : rr);
            columns = lc == 1 ? rc : rc == 1 ? lc : (lc < rc ? lc : rc);
        } else {
            const ArrayValue* only = leftArray ? &left->array : &right->array;
            rows = only->rows;
            columns = only->columns;
        }
        CellValue* items = NULL;
        // Two broadcast sides can ask for more elements than an array may hold.
        if ((int64_t)rows * columns > ARRAY_ELEMENT_LIMIT ||
            !AllocZeroed(&items, (size_t)rows * columns * sizeof(CellValue))) {
            SetErrorValue(&result, ERR_NA);
        } else {
            for (int i = 0; i < rows; i++) {
                for (int j = 0; j < columns; j++) {
                    CellValue* l = left;
                    CellValue* r = right;
                    if (leftArray) {
                        int li = left->array.rows == 1 ? 0 : i, lj = left->array.columns == 1 ? 0 : j;
                        l = &left->array.items[li * left->array.columns + lj];
                    }
                    if (rightArray) {
                        int ri = right->array.rows == 1 ? 0 : i, rj = right->array.columns == 1 ? 0 : j;
                        r = &right->array.items[ri * right->array.columns + rj];
                    }
                    operation(&items[i * columns + j], l, r);
                }
            }
            result.array.items = items;
            result.array.rows = (uint16_t)rows;
            result.array.columns = (uint16_t)columns;
            result.type = VAL_ARRAY;
        }
    } else if (left->type == VAL_ARRAY || right->type == VAL_ARRAY) {
        SetErrorValue(&result, ERR_NA);
    } else {
        operation(&result, left, right);
    }
    FreeCellValue(left);
    FreeCellValue(right);
    *left = result;
}

static void ApplyUnaryElementwise(CellValue* value, EvalContext* context,
                                  void (*operation)(CellValue* out, CellValue* operand))
{
    if (value->type == VAL_AREA_LIST) CollapseAreaList(value);
    if (context->arrayFlag) {
        AreaToArrayOperand(value, context, 1);
    } else {
        NarrowOperand(value, context);
    }
    CellValue result = {};
    if (value->type == VAL_ARRAY) {
        int count = value->array.items ? value->array.rows * value->array.columns : 0;
        CellValue* items = NULL;
        if (count == 0 || !AllocZeroed(&items, (size_t)count * sizeof(CellValue))) {
            SetErrorValue(&result, ERR_NA);
        } else {
            for (int i = 0; i < count; i++) operation(&items[i], &value->array.items[i]);
            result.array = {items, value->array.rows, value->array.columns};
            result.type = VAL_ARRAY;
        }
    } else {
        operation(&result, value);
    }
    FreeCellValue(value);
    *value = result;
}

// ---------------------------------------------------------------------------
// Reference operators
// ---------------------------------------------------------------------------

static void CollapseSingleAreaList(CellValue* value)
{
    if (value->type == VAL_AREA_LIST && value->areaList.count == 1) CollapseAreaList(value);
}

static void ApplyRangeOperator(CellValue* left, CellValue* right)
{
    CollapseSingleAreaList(left);
    CollapseSingleAreaList(right);
    if (left->type != VAL_AREA || right->type != VAL_AREA) {
        FreeCellValue(left);
        FreeCellValue(right);
        SetErrorValue(left, ERR_REF);
        return;
    }
    CellRange* a = &left->area.area.range;
    const CellRange* b = &right->area.area.range;
    if (b->firstRow < a->firstRow) a->firstRow = b->firstRow;
    if (b->firstColumn < a->firstColumn) a->firstColumn = b->firstColumn;
    if (b->lastRow > a->lastRow) a->lastRow = b->lastRow;
    if (b->lastColumn > a->lastColumn) a->lastColumn = b->lastColumn;
}

static void ApplyIntersection(CellValue* left, CellValue* right)
{
    CollapseSingleAreaList(left);
    CollapseSingleAreaList(right);
    if (left->type != VAL_AREA || right->type != VAL_AREA) {
        FreeCellValue(left);
        FreeCellValue(right);
        SetErrorValue(left, ERR_REF);
        return;
    }
    CellRange common;
    if (!IntersectRanges(&left->area.area.range, &right->area.area.range, &common)) {
        SetErrorValue(left, ERR_NULL);
        return;
    }
    left->area.area.range = common;
}

// The sheet, count and areas of an area or a list of areas.
static void ViewAreas(const CellValue* value, int* sheet, int* count, const CellRange** areas)
{
    if (value->type == VAL_AREA) {
        *sheet = value->area.area.sheet;
        *count = 1;
        *areas = &value->area.area.range;
    } else {
        *sheet = value->areaList.sheet;
        *count = value->areaList.count;
        *areas = value->areaList.areas;
    }
}

static void ApplyUnion(CellValue* left, CellValue* right)
{
    int leftOk = left->type == VAL_AREA || left->type == VAL_AREA_LIST;
    int rightOk = right->type == VAL_AREA || right->type == VAL_AREA_LIST;
    int leftSheet = -1, rightSheet = -1, leftCount = 0, rightCount = 0;
    const CellRange* leftAreas = NULL;
    const CellRange* rightAreas = NULL;
    if (leftOk) ViewAreas(left, &leftSheet, &leftCount, &leftAreas);
    if (rightOk) ViewAreas(right, &rightSheet, &rightCount, &rightAreas);
    CellValue result = {};
    if (!leftOk || !rightOk || (leftSheet >= 0 && rightSheet >= 0 && leftSheet != rightSheet)) {
        SetErrorValue(&result, ERR_REF);
    } else {
        CellRange* areas = NULL;
        int count = leftCount + rightCount;
        if (count > 0xFFFF || !AllocOrComplain(&areas, (size_t)count * sizeof(CellRange))) {
            if (count > 0xFFFF) ShowOutOfMemory();
            SetErrorValue(&result, ERR_NA);
        } else {
            // A single left area goes after the areas of a right list.
            if (left->type == VAL_AREA && right->type == VAL_AREA_LIST) {
                memcpy(areas, rightAreas, (size_t)rightCount * sizeof(CellRange));
                areas[rightCount] = leftAreas[0];
            } else {
                memcpy(areas, leftAreas, (size_t)leftCount * sizeof(CellRange));
                memcpy(areas + leftCount, rightAreas, (size_t)rightCount * sizeof(CellRange));
            }
            result.areaList.sheet = (int16_t)(leftSheet >= 0 ? leftSheet : rightSheet);
            result.areaList.count = (uint16_t)count;
            result.areaList.areas = areas;
            result.type = VAL_AREA_LIST;
        }
    }
    FreeCellValue(left);
    FreeCellValue(right);
    *left = result;
}

// ---------------------------------------------------------------------------
// Operands
// ---------------------------------------------------------------------------

// A number literal with an optional sign; the position after it. The digits
// are gathered and converted in one correctly rounded step, as typed numbers
// are: adding them one by one would round at every digit (0.3 would not be 0.3).
int EvaluateNumberLiteral(const WCHAR* text, int p, int end, CellValue* out)
{
    WCHAR decimal = FormulaDecimalSeparator();
    int negative = 0;
    if (text[p] == L'+' || text[p] == L'-') negative = text[p++] == L'-';
    std::string digits;
    int significant = 0;    // digits seen from the first nonzero one
    int magnitude = 0;      // the value is about 10^(magnitude - 1)
    int afterPoint = 0;
    auto take = [&](WCHAR c) {
        digits += (char)c;
        if (c != L'0' || significant) {
            if (!significant) magnitude = afterPoint ? -afterPoint + 1 : 0;
            significant++;
        }
    };
    while (p < end && IsDigit(text[p])) take(text[p++]);
    if (significant) magnitude = significant;
    if (p < end && text[p] == decimal) {
        p++;
        digits += '.';
        while (p < end && IsDigit(text[p])) {
            afterPoint++;
            take(text[p++]);
        }
    }
    int q = SkipBlanks(text, p, end);
    int exponent = 0;
    if (q < end && (text[q] == L'E' || text[q] == L'e')) {
        q = SkipBlanks(text, q + 1, end);
        int negativeExponent = 0;
        if (q < end && (text[q] == L'+' || text[q] == L'-')) {
            negativeExponent = text[q] == L'-';
            q = SkipBlanks(text, q + 1, end);
        }
        if (q < end && IsDigit(text[q])) {
            for (; q < end && IsDigit(text[q]); q++) {
                if (exponent < 100000) exponent = exponent * 10 + (text[q] - L'0');
            }
            if (negativeExponent) exponent = -exponent;
            p = q;
        }
    }
    // Zero stays zero whatever its exponent (a bare separator reads as zero).
    double value = 0;
    if (significant) {
        if (exponent) {
            char written[16];
            snprintf(written, sizeof written, "e%d", exponent);
            digits.append(written);
        }
        value = ConvertNormalisedDigits(digits.data(), digits.size(), magnitude + exponent);
    }
    SetFiniteNumberValue(out, negative ? -value : value);
    return p;
}

int EvaluateArrayConstant(const WCHAR* text, int open, int end, CellValue* out, EvalContext* context)
{
    WCHAR column = FormulaColumnSeparator();
    int rows = 0, columns = 0, count = 0, total = 0;
    int p = open + 1;
    int ragged = 0;
    for (;;) {
        p = SkipBlanks(text, p, end);
        int elementEnd = CheckExpression(context->sheet, text, p, end, EXPR_LIST_ENDS, NULL);
        if (elementEnd < 0 || elementEnd >= end) {
            if (out) SetErrorValue(out, ERR_VALUE);
            return end;
        }
        count++;
        total++;
        p = elementEnd + 1;
        if (text[elementEnd] == column) continue;
        if (rows++ == 0) {
            columns = count;
        } else if (count != columns) {
            ragged = 1;
        }
        count = 0;
        if (text[elementEnd] == L'}') break;
    }
    int after = SkipBlanks(text, p, end);
    if (!out) return after;
    if (ragged || rows > 0xFFFF || columns > 0xFFFF) {
        SetErrorValue(out, ERR_VALUE);
        return after;
    }
    CellValue* items = NULL;
    if (!AllocZeroed(&items, (size_t)total * sizeof(CellValue))) {
        SetErrorValue(out, ERR_NA);
        return after;
    }
    p = open + 1;
    for (int i = 0; i < total; i++) {
        p = SkipBlanks(text, p, end);
        int elementEnd = CheckExpression(context->sheet, text, p, end, EXPR_LIST_ENDS, NULL);
        ClassifyConstant(text, p, elementEnd, &items[i]);
        p = elementEnd + 1;
    }
    out->array.items = items;
    out->array.rows = (uint16_t)rows;
    out->array.columns = (uint16_t)columns;
    out->type = VAL_ARRAY;
    return after;
}

void ForgetNameValues()
{
    for (int i = 0; i < Scope.nameCount; i++) FreeCellValue(&Scope.names[i].value);
    FreeAndNull(&Scope.names);
    Scope.nameCount = Scope.nameCapacity = 0;
}

// The kept value of the name for this context, or NULL.
static const NameValue* FindNameValue(int nameIndex, const EvalContext* context)
{
    for (int i = 0; i < Scope.nameCount; i++) {
        const NameValue* kept = &Scope.names[i];
        if (kept->nameIndex == nameIndex && kept->context.sheet == context->sheet &&
            kept->context.row == context->row && kept->context.column == context->column &&
            (kept->context.arrayFlag != 0) == (context->arrayFlag != 0))
            return kept;
    }
    return NULL;
}

// A new entry at the end of the kept names; NULL after the out-of-memory box.
static NameValue* AddNameValue()
{
    if (Scope.nameCount == Scope.nameCapacity) {
        int capacity = Scope.nameCapacity ? Scope.nameCapacity * 2 : 8;
        NameValue* grown = Scope.names;
        if (!ReallocOrComplain(&grown, (size_t)capacity * sizeof(NameValue))) return NULL;
        Scope.names = grown;
        Scope.nameCapacity = capacity;
    }
    return &Scope.names[Scope.nameCount++];
}

void EvaluateDefinedName(int nameIndex, CellValue* out, EvalContext* context)
{
    // While a macro runs, names and cells may change between two uses: nothing is kept.
    int keep = MacroStack.depth == 0;
    const NameValue* kept = keep ? FindNameValue(nameIndex, context) : NULL;
    if (kept) {
        CopyCellValue(&kept->value, out);
        return;
    }
    WCHAR* definition = ReanchorFormula(CurrentWorkbook()->names[nameIndex].definition, context->row,
                                        context->column);
    if (!definition) {
        SetErrorValue(out, ERR_NA);
        return;
    }
    EvaluateExpression(definition, 0, (int)wcslen(definition), out, context);
    FreeAndNull(&definition);
    // A value cut short by a limit is no value of the name.
    if (!keep || EvaluationLimitReached) return;
    NameValue* entry = AddNameValue();
    if (!entry) {
        FreeCellValue(out);
        SetErrorValue(out, ERR_NA);
        return;
    }
    entry->nameIndex = (int16_t)nameIndex;
    entry->context = *context;
    entry->value = *out;
    CopyCellValue(&entry->value, out);
}

// A reference that ends at `position`: an area, or when the list separator
// follows, a list of areas on one sheet. The position after the operand.
static int EvaluateReferenceOperand(const WCHAR* text, int position, int end, const SheetRange* first,
                                    CellValue* out, EvalContext* context)
{
    WCHAR list = FormulaListSeparator();
    if (position >= end || text[position] != list) {
        out->area.area = *first;
        if (out->area.area.sheet < 0) out->area.area.sheet = (int16_t)context->sheet;
        out->type = VAL_AREA;
        return position;
    }
    CellRange* areas = NULL;
    if (!AllocOrComplain(&areas, sizeof(CellRange))) {
        SetErrorValue(out, ERR_NA);
        return end;
    }
    int sheet = first->sheet;
    int count = 1;
    areas[0] = first->range;
    int p = position;
    while (p < end && text[p] == list) {
        SheetRange next;
        uint32_t flags;
        int q = ParseReference(text, SkipBlanks(text, p + 1, end), end, &next, &flags, REF_A1);
        if (q < 0 || (q < end && text[q] != list) || (sheet >= 0 && next.sheet >= 0 && next.sheet != sheet) ||
            count == 0xFFFF) {
            FreeAndNull(&areas);
            SetErrorValue(out, ERR_VALUE);
            return end;
        }
        if (!ReallocOrComplain(&areas, (size_t)(count + 1) * sizeof(CellRange))) {
            FreeAndNull(&areas);
            SetErrorValue(out, ERR_NA);
            return end;
        }
        areas[count++] = next.range;
        p = q;
    }
    out->areaList.sheet = (int16_t)sheet;
    out->areaList.count = (uint16_t)count;
    out->areaList.areas = areas;
    out->type = VAL_AREA_LIST;
    return p;
}

// A reference over a range of sheets that ends at `position`, used where
// one area is needed: the area when the span holds one sheet, else #VALUE!
// (a function's argument stands for one argument per sheet instead). The
// position after the operand.
static int EvaluateSheetSpanOperand(const SheetSpan* span, const SheetRange* reference, int position, CellValue* out)
{
    int sheet = NextSheetOfSpan(span, -1);
    if (sheet < 0 || NextSheetOfSpan(span, sheet) >= 0) {
        SetErrorValue(out, ERR_VALUE);
        return position;
    }
    out->type = VAL_AREA;
    out->area.area = {(int16_t)sheet, reference->range};
    return position;
}

// The operand that begins with a name character: a call or constant, a
// reference over a range of sheets, a defined name, a reference, or else a
// bare word, which is its own text.
static int EvaluateNameOperand(const WCHAR* text, int start, int end, CellValue* out, EvalContext* context)
{
    int p = EvaluateCheckedCall(text, start, end, out, context);
    if (p >= 0) return p;
    SheetSpan span;
    SheetRange spanned;
    uint32_t spanFlags;
    p = ParseSheetSpanReference(text, start, end, &span, &spanned, &spanFlags);
    if (p >= 0) return EvaluateSheetSpanOperand(&span, &spanned, p, out);
    int16_t nameIndex;
    p = ParseDefinedNameRef(context->sheet, text, start, end, &nameIndex);
    if (p >= 0) {
        EvaluateDefinedName(nameIndex, out, context);
        return p;
    }
    SheetRange reference;
    uint32_t flags;
    p = ParseReference(text, start, end, &reference, &flags, REF_A1);
    if (p >= 0) return EvaluateReferenceOperand(text, p, end, &reference, out, context);
    WCHAR list = FormulaListSeparator();
    p = start;
    while (p < end && text[p] != list && text[p] != L')') p++;
    SetTextSpan(out, text, start, p);
    return p;
}

// ---------------------------------------------------------------------------
// Operators
// ---------------------------------------------------------------------------

void ApplyFormulaOperator(FormulaOperator op, CellValue* out, CellValue* right, EvalContext* context)
{
    switch (op) {
    case FORMULA_OP_UNION: ApplyUnion(out, right); break;
    case FORMULA_OP_INTERSECTION: ApplyIntersection(out, right); break;
    case FORMULA_OP_RANGE: ApplyRangeOperator(out, right); break;
    case FORMULA_OP_NONE: FreeCellValue(right); break;
    default: ApplyElementwise(out, right, context, ValueOperation(op)); break;
    }
}

void ApplyPercentOperator(CellValue* out, EvalContext* context)
{
    ApplyUnaryElementwise(out, context, ApplyPercent);
}

FormulaOperator FindReferenceOperator(WCHAR c)
{
    if (c == FormulaListSeparator()) return FORMULA_OP_UNION;
    if (c == L' ') return FORMULA_OP_INTERSECTION;
    if (c == L':') return FORMULA_OP_RANGE;
    return FORMULA_OP_NONE;
}

// Combines out (the left operand) with the right operand text[operator + its
// length, end), evaluated from the text.
static void ApplyBinaryOperator(const WCHAR* text, int position, int end, CellValue* out, EvalContext* context,
                                int* unary)
{
    WCHAR c = text[position];
    CellValue right = {};
    FormulaOperator reference = FindReferenceOperator(c);
    if (reference != FORMULA_OP_NONE) {
        EvaluateReferenceText(text, position + 1, end, &right, context);
        ApplyFormulaOperator(reference, out, &right, context);
        return;
    }
    if (c == L'+' && *unary) {
        *unary = 0;
        FreeCellValue(out);
        EvaluateExpression(text, position + 1, end, out, context);
        return;
    }
    if (c == L'-' && *unary) {
        *unary = 0;
        FreeCellValue(out);
        SetFiniteNumberValue(out, 0);
    }
    int length;
    FormulaOperator operation = FindValueOperator(text, position, end, &length);
    if (operation == FORMULA_OP_NONE) return;
    EvaluateExpression(text, position + length, end, &right, context);
    ApplyFormulaOperator(operation, out, &right, context);
}

int OperatorLength(const WCHAR* text, int position, int end)
{
    WCHAR c = text[position];
    if (position + 1 < end && ((c == L'>' && text[position + 1] == L'=') ||
                               (c == L'<' && (text[position + 1] == L'=' || text[position + 1] == L'>')))) {
        return 2;
    }
    return 1;
}

// Steps over the operator at the position and its blanks. *afterOperand stays
// set for a % that is postfix (followed by an operator or the end).
static int StepOverOperator(const WCHAR* text, int position, int end, int* afterOperand)
{
    int next = SkipBlanks(text, position + OperatorLength(text, position, end), end);
    *afterOperand = text[position] == L'%' && (next >= end || IsOperatorChar(text[next]));
    return next;
}

int ScanTighterOperand(int sheet, const WCHAR* text, int position, int end, int precedence)
{
    int afterOperand;
    int q = StepOverOperator(text, position, end, &afterOperand);
    for (;;) {
        if (!afterOperand) {
            q = SkipOperand(sheet, text, q, end);
            afterOperand = 1;
            continue;
        }
        if (q >= end) return end;
        WCHAR c = text[q];
        if (IsOperatorChar(c)) {
            if (GetOperatorPrecedence(c, OPERATOR_BINARY) <= precedence) return q;
            q = StepOverOperator(text, q, end, &afterOperand);
        } else {
            int next = SkipOperand(sheet, text, q, end);
            if (next <= q) return q;
            q = next;
        }
    }
}

// Applies the operators from `position` on to out, by precedence.
static void ApplyOperators(const WCHAR* text, int position, int end, CellValue* out, EvalContext* context, int unary)
{
    WCHAR list = FormulaListSeparator();
    int p = position;
    while (p < end) {
        while (text[p] == L'%') {
            int next = SkipBlanks(text, p + 1, end);
            if (next >= end || text[next] == list || text[next] == L')') {
                ApplyPercentOperator(out, context);
                return;
            }
            if (!IsOperatorChar(text[next])) break;
            ApplyPercentOperator(out, context);
            p = next;
        }
        int r = SkipOperand(context->sheet, text, p + OperatorLength(text, p, end), end);
        if (r >= end) {
            ApplyBinaryOperator(text, p, end, out, context, &unary);
            return;
        }
        int current = GetOperatorPrecedence(text[p], unary ? OPERATOR_UNARY : OPERATOR_BINARY);
        int next = GetOperatorPrecedence(text[r], OPERATOR_BINARY);
        int stop = next <= current ? r : ScanTighterOperand(context->sheet, text, r, end, current);
        ApplyBinaryOperator(text, p, stop, out, context, &unary);
        p = stop;
    }
}

// The evaluator proper; EvaluateExpression wraps it with the depth count.
static void EvaluateSpan(const WCHAR* text, int start, int end, CellValue* out, EvalContext* context)
{
    WCHAR list = FormulaListSeparator();
    WCHAR decimal = FormulaDecimalSeparator();
    int p = start;
    if (start == 0 && end - start > 1 && text[0] == L'=') p = 1;
    p = SkipBlanks(text, p, end);
    if (p >= end) return;
    int unary = 0;
    WCHAR c = text[p];
    int signedNumber = (c == L'+' || c == L'-') && p + 1 < end && (IsDigit(text[p + 1]) || text[p + 1] == decimal);
    if (c == L'"') {
        int close = FindCharFrom(text, L'"', p + 1);
        if (close < 0 || close >= end) {
            SetTextSpan(out, text, p, end);
            return;
        }
        SetTextSpan(out, text, p + 1, close);
        p = close + 1;
    } else if (c == L'(') {
        int close = FindClosingParen(text, p, end);
        if (close < 0) {
            SetTextSpan(out, text, p, end);
            return;
        }
        EvaluateExpression(text, p + 1, close, out, context);
        p = close + 1;
    } else if ((c == L'+' || c == L'-') && !signedNumber) {
        unary = 1;
    } else if (c == L'{') {
        p = EvaluateArrayConstant(text, p, end, out, context);
    } else if (IsDigit(c) || c == decimal || signedNumber) {
        p = EvaluateNumberLiteral(text, p, end, out);
    } else if (IsNameChar(c)) {
        p = EvaluateNameOperand(text, p, end, out, context);
    }
    if (!unary) {
        p = SkipBlanksToOperator(text, p, end);
        if (p >= end || text[p] == list || text[p] == L')') return;
    }
    ApplyOperators(text, p, end, out, context, unary);
}

// The outermost evaluation has returned: what its scope kept goes.
static void EndOutermostEvaluation()
{
    EvaluationLimitReached = 0;
    ForgetNameValues();
    Scope.steps = 0;
}

void EvaluateSpanWith(SpanEvaluator evaluate, const void* span, CellValue* out, EvalContext* context)
{
    out->type = VAL_EMPTY;
    if (EvaluationDepth >= EVALUATION_DEPTH_LIMIT || ++Scope.steps > EVALUATION_WORK_LIMIT)
        EvaluationLimitReached = 1;
    if (EvaluationLimitReached) {
        SetErrorValue(out, ERR_VALUE);
        if (EvaluationDepth == 0) EndOutermostEvaluation();
        return;
    }
    EvaluationDepth++;
    evaluate(span, out, context);
    EvaluationDepth--;
    if (EvaluationDepth == 0) EndOutermostEvaluation();
}

// A span of formula text, for the wrappers.
struct TextSpan {
    const WCHAR* text;
    int start;
    int end;
};

static void EvaluateTextSpan(const void* span, CellValue* out, EvalContext* context)
{
    const TextSpan* s = (const TextSpan*)span;
    EvaluateSpan(s->text, s->start, s->end, out, context);
}

void EvaluateExpression(const WCHAR* text, int start, int end, CellValue* out, EvalContext* context)
{
    TextSpan span = {text, start, end};
    EvaluateSpanWith(EvaluateTextSpan, &span, out, context);
}

void EvaluateFormulaWith(SpanEvaluator evaluate, const void* span, CellValue* out, EvalContext* context)
{
    // A cell computed on demand while another evaluation runs (or is being cut
    // short at a limit) gets its own value, names and steps; the outer
    // evaluation carries on with its own afterwards.
    int outerLimitReached = EvaluationLimitReached;
    EvaluationScope outer = Scope;
    EvaluationLimitReached = 0;
    Scope = {};
    EvaluateSpanWith(evaluate, span, out, context);
    ForgetNameValues();
    Scope = outer;
    EvaluationLimitReached = outerLimitReached;
    if (out->type == VAL_AREA_LIST) CollapseAreaList(out);
    if (out->type == VAL_AREA) DereferenceArea(out, context);
    if (out->type == VAL_ARRAY) PickArrayElement(out, context);
}

void EvaluateFormula(const WCHAR* text, int start, int end, CellValue* out, EvalContext* context)
{
    TextSpan span = {text, start, end};
    EvaluateFormulaWith(EvaluateTextSpan, &span, out, context);
}

void KeepOnlyReference(CellValue* out)
{
    switch (out->type) {
    case VAL_EMPTY:
    case VAL_NUMBER:
    case VAL_TEXT:
    case VAL_LOGICAL:
    case VAL_ARRAY:
        FreeCellValue(out);
        SetErrorValue(out, ERR_REF);
        break;
    default:
        break;
    }
}

void EvaluateReferenceText(const WCHAR* text, int start, int end, CellValue* out, EvalContext* context)
{
    EvaluateExpression(text, start, end, out, context);
    KeepOnlyReference(out);
}

void ConcatenateValues(CellValue* out, CellValue* left, CellValue* right)
{
    ApplyConcat(out, left, right);
}

int CurrentEvaluationDepth()
{
    return EvaluationDepth;
}
