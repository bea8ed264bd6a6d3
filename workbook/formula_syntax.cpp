// The grammar of formula text: character classes, operator precedence, the
// checker CheckExpression (called by input classification and the evaluator)
// and the small scanners that step over operands, numbers and constants.
// Positions are indexes into a UTF-16 text; every end is exclusive.
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/services.h"
#include "workbook/arithmetic.h"

#include <string.h>

// Nesting of CheckExpression calls now running; the checker refuses a text
// nested deeper than FORMULA_NESTING_LIMIT.
static int CheckNesting;
// Set when the running check reached the limit: every check still open fails
// at once, so that a text refused for its depth costs one walk down, not a
// fresh walk of the rest for every level (read as a bare word) on the way up.
// Each outermost entry point starts it afresh.
static int CheckTooDeep;
// Set by the last CheckFunctionCall when it found a function it knows called
// with "(" but refused the arguments: such a text is a call that is wrong, not
// a bare word.
static int CheckCallRefused;

static void StartCheck()
{
    if (CheckNesting == 0) CheckTooDeep = 0;
}

int IsOperatorChar(WCHAR c)
{
    return c == FormulaListSeparator() || IsOperatorSymbol(c);
}

int GetOperatorPrecedence(WCHAR c, OperatorKind kind)
{
    if (c == L':') return 9;
    if (c == FormulaListSeparator()) return 8;
    if (c == L' ') return 7;
    if ((c == L'+' || c == L'-') && kind == OPERATOR_UNARY) return 6;
    if (c == L'^') return 5;
    if (c == L'*' || c == L'/' || c == L'%') return 4;
    if (c == L'+' || c == L'-') return 3;
    if (c == L'&') return 2;
    return 1;
}

int SkipBlanks(const WCHAR* text, int position, int end)
{
    while (position < end && text[position] == L' ') position++;
    return position;
}

int SkipBlanksToOperator(const WCHAR* text, int position, int end)
{
    int next = SkipBlanks(text, position, end);
    if (next >= end) return end;
    if (next > position && IsOperatorChar(text[next])) return next;
    return position;
}

int FindClosingParen(const WCHAR* text, int open, int end)
{
    int depth = 0;
    for (int i = open; i < end; i++) {
        if (text[i] == L'(') {
            depth++;
        } else if (text[i] == L')') {
            if (--depth == 0) return i;
        }
    }
    return -1;
}

int ScanNumberLiteral(const WCHAR* text, int start, int end, int* bad)
{
    int p = start;
    *bad = 0;
    while (p < end && IsDigit(text[p])) p++;
    if (p < end && text[p] == FormulaDecimalSeparator()) {
        if (p + 1 >= end || !IsDigit(text[p + 1])) {
            *bad = 1;
            return p;
        }
        p++;
        while (p < end && IsDigit(text[p])) p++;
    }
    int q = SkipBlanks(text, p, end);
    if (q < end && (text[q] == L'E' || text[q] == L'e')) {
        q = SkipBlanks(text, q + 1, end);
        if (q < end && (text[q] == L'+' || text[q] == L'-')) q = SkipBlanks(text, q + 1, end);
        if (q >= end || !IsDigit(text[q])) {
            *bad = 1;
            return p;
        }
        while (q < end && IsDigit(text[q])) q++;
        p = q;
    }
    return p;
}

int SkipNumberLiteral(const WCHAR* text, int start, int end)
{
    int bad;
    return ScanNumberLiteral(text, start, end, &bad);
}

int SkipOpenParen(const WCHAR* text, int start, int end)
{
    int p = start;
    while (p < end && text[p] != L'(') p++;
    if (p >= end) return end;
    return SkipBlanks(text, p + 1, end);
}

int MatchKeywordAt(const WCHAR* text, int position, int end, const WCHAR* keyword)
{
    for (int i = 0; keyword[i]; i++) {
        if (position + i >= end || FoldToUpper(text[position + i]) != keyword[i]) return 0;
    }
    return 1;
}

// The end of a bare word: the next list separator or ")" or the end.
static int SkipBareWord(const WCHAR* text, int start, int end)
{
    WCHAR list = FormulaListSeparator();
    int p = start;
    while (p < end && text[p] != list && text[p] != L')') p++;
    return p;
}

static int OnlyBlanksFrom(const WCHAR* text, int position, int end)
{
    return SkipBlanks(text, position, end) >= end;
}

int ClassifyConstant(const WCHAR* text, int start, int end, CellValue* out)
{
    if (start >= end) return 0;
    // TRUE, FALSE and the error literals are exactly the constant table.
    for (int i = 0; i < CONSTANT_TABLE_SIZE; i++) {
        const WCHAR* literal = ConstantTable[i].literal;
        if (MatchKeywordAt(text, start, end, literal) && OnlyBlanksFrom(text, start + (int)wcslen(literal), end)) {
            if (out) ConstantTable[i].routine(NULL, out, NULL);
            return 1;
        }
    }
    double number;
    if (ParseNumberText(text, start, end, &number, NUMBER_NO_THOUSANDS)) {
        if (out) {
            out->number = number;
            out->type = VAL_NUMBER;
        }
        return 1;
    }
    if (!out) return 1;
    int last = end;
    while (last > start && text[last - 1] == L' ') last--;
    int first = start;
    if (last - first >= 2 && text[first] == L'"' && text[last - 1] == L'"') {
        first++;
        last--;
    }
    WCHAR* copy = NULL;
    if (!AllocOrComplain(&copy, (size_t)(last - first + 1) * sizeof(WCHAR))) {
        InitErrorValue(out, ERR_NA);
        return 1;
    }
    memcpy(copy, text + first, (size_t)(last - first) * sizeof(WCHAR));
    copy[last - first] = 0;
    out->text = copy;
    out->type = VAL_TEXT;
    return 1;
}

// Sets an unset format hint.
static void SetFormatHint(int* formatHint, int value)
{
    if (formatHint && *formatHint == -1) *formatHint = value;
}

// The argument list of the call named at start, checked in one walk; found
// (may be NULL) receives the span of every argument read, also when a later
// one fails. The position after the ")", or -1.
static int CheckArgumentList(int sheet, const WCHAR* text, int start, int end, const char* letters, int* formatHint,
                             CallArguments* found)
{
    WCHAR list = FormulaListSeparator();
    if (found) found->count = 0;
    int p = SkipOpenParen(text, start, end);
    int count = (int)strlen(letters);
    if (count > CALL_ARGUMENT_SLOTS) count = CALL_ARGUMENT_SLOTS;
    if (count == 0) return (p < end && text[p] == L')') ? p + 1 : -1;
    for (int i = 0; i < count; i++) {
        if (i > 0) {
            if (p < end && text[p] == L')') {
                int allOptional = 1;
                for (int j = i; j < count; j++) allOptional &= (letters[j] >= 'a' && letters[j] <= 'z');
                if (allOptional) return p + 1;
            }
            if (p >= end || text[p] != list) return -1;
            p = SkipBlanks(text, p + 1, end);
        }
        int argumentEnd = CheckExpression(sheet, text, p, end, EXPR_LIST_ENDS, formatHint);
        if (argumentEnd < 0) return -1;
        if (found) {
            found->starts[i] = p;
            found->ends[i] = argumentEnd;
            found->count = i + 1;
        }
        if (argumentEnd == p && letters[i] >= 'A' && letters[i] <= 'Z') return -1;
        p = argumentEnd;
    }
    return (p < end && text[p] == L')') ? p + 1 : -1;
}

static int CheckArguments(int sheet, const WCHAR* text, int start, int end, const char* letters, int* formatHint)
{
    StartCheck();
    return CheckArgumentList(sheet, text, start, end, letters, formatHint, NULL);
}

int FindCallArguments(int sheet, const WCHAR* text, int start, int end, const char* letters, CallArguments* found)
{
    StartCheck();
    return CheckArgumentList(sheet, text, start, end, letters, NULL, found);
}

// The letters of a custom function: 29 optional arguments that keep references.
static const char CustomFunctionLetters[] = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbb";

int CheckFunctionCall(int sheet, const WCHAR* text, int start, int end, int* formatHint)
{
    StartCheck();
    CheckCallRefused = 0;
    int savedHint = formatHint ? *formatHint : -1;
    int result = -1;
    int row = FindBuiltinFunction(text, start, end, LOOKUP_CALL);
    if (row >= 0) {
        SetFormatHint(formatHint, FunctionResultFormat(&FunctionLibrary.functions[row]));
        result = CheckArguments(sheet, text, start, end, FunctionLibrary.functions[row].letters, formatHint);
    } else if ((row = FindAddInFunction(text, start, end, LOOKUP_CALL)) >= 0) {
        SetFormatHint(formatHint, 0);
        result = CheckArguments(sheet, text, start, end, FunctionLibrary.addIns[row].letters, formatHint);
    } else if ((row = FindErrorLiteral(text, start, end)) >= 0) {
        SetFormatHint(formatHint, 0);
        // The blanks after a constant are read as after any operand, so that in
        // =#REF! B1 (a copy moved A1 off the sheet) the blank is the intersection.
        return start + (int)wcslen(ConstantTable[row].literal);
    } else if (FindMacroNameCall(text, start, end) >= 0 || IsForeignFunctionCall(text, start, end)) {
        SetFormatHint(formatHint, 0);
        result = CheckArguments(sheet, text, start, end, CustomFunctionLetters, formatHint);
    }
    // A call whose arguments fail leaves the hint to whatever the text turns out to be.
    if (result < 0 && formatHint) *formatHint = savedHint;
    if (result < 0 && row >= 0 && !CheckTooDeep) CheckCallRefused = 1;
    return result;
}

// Whether a call of a known function whose arguments are refused may still be
// read as a bare word: the evaluator reads stored texts so, typed entries may not.
enum RefusedCallRule { REFUSED_CALL_IS_BARE_WORD = 0, REFUSED_CALL_FAILS = 1 };

// The position after the operand that begins with a name character: a call or
// constant, a defined name, a reference, or else a bare word.
static int SkipNameOperand(int sheet, const WCHAR* text, int start, int end, int* formatHint, RefusedCallRule rule)
{
    int p = CheckFunctionCall(sheet, text, start, end, formatHint);
    if (p >= 0) return p;
    if (rule == REFUSED_CALL_FAILS && CheckCallRefused) return -1;
    // A call refused for its depth is no bare word: the whole check fails.
    if (CheckTooDeep) return -1;
    SheetSpan span;
    SheetRange range;
    uint32_t flags;
    p = ParseSheetSpanReference(text, start, end, &span, &range, &flags);
    if (p >= 0) return p;
    int16_t nameIndex;
    p = ParseDefinedNameRef(sheet, text, start, end, &nameIndex);
    if (p >= 0) return p;
    p = ParseReference(text, start, end, &range, &flags, REF_A1);
    if (p >= 0) return p;
    return SkipBareWord(text, start, end);
}

// Checks one array constant from its "{"; the position after "}" and its
// blanks, or -1.
static int CheckArrayConstant(int sheet, const WCHAR* text, int open, int end)
{
    WCHAR column = FormulaColumnSeparator();
    int p = open + 1;
    int firstRowCount = -1;
    int count = 0;
    for (;;) {
        p = SkipBlanks(text, p, end);
        if (p >= end) return -1;
        int elementEnd = CheckExpression(sheet, text, p, end, EXPR_LIST_ENDS, NULL);
        if (elementEnd < 0 || !ClassifyConstant(text, p, elementEnd, NULL)) return -1;
        count++;
        if (elementEnd >= end) return -1;
        WCHAR c = text[elementEnd];
        if (c == column) {
            p = elementEnd + 1;
            continue;
        }
        if (c != L';' && c != L'}') return -1;
        if (firstRowCount < 0) {
            firstRowCount = count;
        } else if (count != firstRowCount) {
            return -1;
        }
        count = 0;
        p = elementEnd + 1;
        if (c == L'}') return SkipBlanks(text, p, end);
    }
}

// The checker proper; CheckExpression wraps it with the nesting count.
static int CheckExpressionSpan(int sheet, const WCHAR* text, int start, int end, ExpressionUnionFlag unionFlag,
                               int* formatHint)
{
    WCHAR list = FormulaListSeparator();
    WCHAR decimal = FormulaDecimalSeparator();
    int p = start;
    if (start == 0 && end > 1 && text[0] == L'=') p = 1;
    // Set once an operator or sign has been read: the operand after it must not be empty.
    int operandRequired = 0;
    for (;;) {
        p = SkipBlanks(text, p, end);
        if (p >= end) return -1;
        WCHAR c = text[p];
        if (c == L'"') {
            int close = FindCharFrom(text, L'"', p + 1);
            p = (close >= 0 && close < end) ? close + 1 : end;
        } else if (c == L'(') {
            int close = FindClosingParen(text, p, end);
            if (close < 0) return -1;
            if (CheckExpression(sheet, text, p + 1, close, EXPR_LIST_UNITES, formatHint) != close) return -1;
            p = close + 1;
        } else if (c == L'+' || c == L'-') {
            if (p == end - 1) return -1;
            unionFlag = EXPR_LIST_ENDS;
            operandRequired = 1;
            p++;
            continue;
        } else if (c == L'{') {
            p = CheckArrayConstant(sheet, text, p, end);
            if (p < 0) return -1;
        } else if (IsDigit(c) || c == decimal) {
            int bad;
            p = ScanNumberLiteral(text, p, end, &bad);
            if (bad) return -1;
        } else if (IsNameChar(c)) {
            p = SkipNameOperand(sheet, text, p, end, formatHint, REFUSED_CALL_FAILS);
            if (p < 0) return -1;
        } else {
            // No operand here. At the start the caller decides whether an empty
            // expression is allowed; after an operator or a sign it is missing.
            return operandRequired ? -1 : p;
        }

        // After the operand: find the operator that follows it.
        p = SkipBlanksToOperator(text, p, end);
        if (p >= end) return end;
        c = text[p];
        if (c == L')' || (c == list && unionFlag == EXPR_LIST_ENDS)) return p;

        // Postfix percent signs; a % followed by an operand is the remainder.
        while (c == L'%') {
            int next = SkipBlanks(text, p + 1, end);
            if (next >= end) return end;
            WCHAR n = text[next];
            if (n == L')' || (n == list && unionFlag == EXPR_LIST_ENDS)) return next;
            if (!IsOperatorChar(n)) break;
            p = next;
            c = n;
        }
        if (c == L')' || (c == list && unionFlag == EXPR_LIST_ENDS)) return p;
        if (c != list && c != L' ' && !IsOperatorSymbol(c)) return p;
        int length = 1;
        if ((c == L'>' && p + 1 < end && text[p + 1] == L'=') ||
            (c == L'<' && p + 1 < end && (text[p + 1] == L'=' || text[p + 1] == L'>'))) {
            length = 2;
        }
        // A blank (intersection) may stand before a closing character; any
        // other operator needs an operand after it.
        operandRequired = c != L' ';
        p += length;
    }
}

int CheckExpression(int sheet, const WCHAR* text, int start, int end, ExpressionUnionFlag unionFlag, int* formatHint)
{
    StartCheck();
    if (CheckNesting >= FORMULA_NESTING_LIMIT) CheckTooDeep = 1;
    if (CheckTooDeep) return -1;
    CheckNesting++;
    int result = CheckExpressionSpan(sheet, text, start, end, unionFlag, formatHint);
    CheckNesting--;
    return CheckTooDeep ? -1 : result;
}

int SkipOperand(int sheet, const WCHAR* text, int start, int end)
{
    StartCheck();
    int p = SkipBlanks(text, start, end);
    // Signs in a row are stepped over together, so a long run costs no stack.
    while (p < end && (text[p] == L'+' || text[p] == L'-')) p = SkipBlanks(text, p + 1, end);
    if (p >= end) return end;
    WCHAR c = text[p];
    if (c == L'"') {
        int close = FindCharFrom(text, L'"', p + 1);
        p = (close >= 0 && close < end) ? close + 1 : end;
    } else if (IsDigit(c) || c == FormulaDecimalSeparator()) {
        p = SkipNumberLiteral(text, p, end);
    } else if (c == L'(') {
        int close = FindClosingParen(text, p, end);
        p = close < 0 ? end : close + 1;
    } else if (c == L'{') {
        p++;
        for (;;) {
            int elementEnd = CheckExpression(sheet, text, SkipBlanks(text, p, end), end, EXPR_LIST_ENDS, NULL);
            if (elementEnd < 0 || elementEnd >= end) return end;
            p = elementEnd + 1;
            if (text[elementEnd] == L'}') break;
        }
        p = SkipBlanks(text, p, end);
    } else if (IsNameChar(c)) {
        p = SkipNameOperand(sheet, text, p, end, NULL, REFUSED_CALL_IS_BARE_WORD);
        if (p < 0) return end;
    }
    return SkipBlanksToOperator(text, p, end);
}
