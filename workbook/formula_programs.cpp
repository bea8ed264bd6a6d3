// Formula programs, kept beside the text (CompileFormulaProgram) and run by
// later computations (RunFormulaProgram). A formula of references to cells of
// its own sheet, numbers, text constants, + - * / ^ &, signs and parentheses
// is compiled into a short code of its own, which reads cell values in place;
// whatever it cannot decide alone (a text operand, a dirty cell to compute
// first) sends the computation back to the text. Any other formula of a
// worksheet is compiled into a tree (formula_compiler.cpp). Either gives
// exactly what the text evaluator gives for the text. NextProgramCell lists
// the cells a code reads. Programs live on the C heap: they are a cache, and
// running short of memory only leaves a formula to its text.
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/arithmetic.h"

#include <math.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

static int IsSingleCell(const CellRange* range)
{
    return range->firstRow == range->lastRow && range->firstColumn == range->lastColumn;
}

// Instructions: one byte each, followed by the operand bytes named.
enum ProgramOp : uint8_t {
    OP_END = 0,
    OP_CELL,        // u16 row, u8 column: the value of the cell on the evaluating sheet
    OP_NUMBER,      // 8 bytes: a double
    OP_ADD,
    OP_SUBTRACT,
    OP_MULTIPLY,
    OP_DIVIDE,
    OP_POWER,
    OP_NEGATE,      // 0 - x, as the evaluator reads a leading minus
    OP_TEXT,        // u16 length, then the length characters and a 0: a text constant
    OP_CONCAT,      // &, as the evaluator joins two values
};

// Limits of what is compiled: bytes of code, values held at once, nesting.
enum { PROGRAM_CODE_CAPACITY = 192, PROGRAM_STACK_CAPACITY = 16, PROGRAM_NESTING_LIMIT = 24 };

struct FormulaProgram {
    const WCHAR* text;          // the input text it was compiled from
    WCHAR listSeparator;        // the regional separators the text was read with
    WCHAR decimalSeparator;
    WCHAR columnSeparator;
    int32_t nameCount;          // defined names of the workbook when compiled
    int32_t addinCount;         // add-in names of the workbook when compiled
    int32_t sheetCount;         // sheets, and their numbering, when compiled
    int32_t sheetNumbering;
    int32_t depth;              // recursions the text evaluator takes at most for the text
    FormulaTree* tree;          // owned; NULL for a code
    uint8_t code[1];            // a code's instructions up to OP_END
};

// The compiler's state: a recursive descent over the text, bounded by the nesting limit.
struct ProgramCompiler {
    int sheet;
    const WCHAR* text;
    int position;
    int end;
    uint8_t code[PROGRAM_CODE_CAPACITY];
    int length;
    int stack;          // values the code holds at this point
    int operations;     // operators and parentheses, for the depth bound
    int nesting;
    int failed;
};

static void EmitProgramBytes(ProgramCompiler* c, const void* bytes, int count)
{
    if (c->length + count > PROGRAM_CODE_CAPACITY) {
        c->failed = 1;
        return;
    }
    memcpy(c->code + c->length, bytes, (size_t)count);
    c->length += count;
}

static void EmitProgramOp(ProgramCompiler* c, uint8_t op, int stackChange)
{
    EmitProgramBytes(c, &op, 1);
    c->stack += stackChange;
    if (c->stack > PROGRAM_STACK_CAPACITY) c->failed = 1;
}

static void CompileProgramExpression(ProgramCompiler* c, int precedence);

// A reference to one cell of the evaluating sheet, read as the evaluator would
// read it: no function, constant or defined name may take the text first.
static void CompileProgramReference(ProgramCompiler* c)
{
    const WCHAR* text = c->text;
    int p = c->position;
    WCHAR first = text[p];
    if (!((first >= L'A' && first <= L'Z') || (first >= L'a' && first <= L'z') || first == L'$')) {
        c->failed = 1;
        return;
    }
    int16_t nameIndex;
    SheetRange reference;
    uint32_t flags;
    if (CheckFunctionCall(c->sheet, text, p, c->end, NULL) >= 0 ||
        ParseDefinedNameRef(c->sheet, text, p, c->end, &nameIndex) >= 0) {
        c->failed = 1;
        return;
    }
    int q = ParseReference(text, p, c->end, &reference, &flags, REF_A1);
    if (q <= p || reference.sheet >= 0 || !IsSingleCell(&reference.range) ||
        (q < c->end && !wcschr(L"+-*/^&)", text[q]))) {
        c->failed = 1;
        return;
    }
    uint8_t bytes[4] = {OP_CELL, (uint8_t)reference.range.firstRow, (uint8_t)(reference.range.firstRow >> 8),
                        reference.range.firstColumn};
    EmitProgramBytes(c, bytes, 4);
    if (++c->stack > PROGRAM_STACK_CAPACITY) c->failed = 1;
    c->position = q;
}

// One operand: a number (with its sign), a reference, a parenthesised
// expression, or a minus before an operand.
static void CompileProgramOperand(ProgramCompiler* c)
{
    const WCHAR* text = c->text;
    WCHAR decimal = FormulaDecimalSeparator();
    if (c->failed || c->position >= c->end || ++c->nesting > PROGRAM_NESTING_LIMIT) {
        c->failed = 1;
        return;
    }
    int p = c->position;
    WCHAR ch = text[p];
    int signedNumber = (ch == L'+' || ch == L'-') && p + 1 < c->end && (IsDigit(text[p + 1]) || text[p + 1] == decimal);
    if (IsDigit(ch) || ch == decimal || signedNumber) {
        CellValue literal = {};
        int q = EvaluateNumberLiteral(text, p, c->end, &literal);
        if (literal.type != VAL_NUMBER || (q < c->end && !wcschr(L"+-*/^&)", text[q]))) {
            c->failed = 1;
        } else {
            uint8_t op = OP_NUMBER;
            EmitProgramBytes(c, &op, 1);
            EmitProgramBytes(c, &literal.number, 8);
            if (++c->stack > PROGRAM_STACK_CAPACITY) c->failed = 1;
            c->position = q;
        }
    } else if (ch == L'"') {
        // The evaluator takes everything up to the next quote as the text.
        int close = FindCharFrom(text, L'"', p + 1);
        if (close < 0 || close >= c->end || (close + 1 < c->end && !wcschr(L"+-*/^&)", text[close + 1]))) {
            c->failed = 1;
        } else {
            uint16_t length = (uint16_t)(close - p - 1);
            WCHAR terminator = 0;
            uint8_t head[3] = {OP_TEXT, (uint8_t)length, (uint8_t)(length >> 8)};
            EmitProgramBytes(c, head, 3);
            EmitProgramBytes(c, text + p + 1, length * (int)sizeof(WCHAR));
            EmitProgramBytes(c, &terminator, (int)sizeof(WCHAR));
            if (++c->stack > PROGRAM_STACK_CAPACITY) c->failed = 1;
            c->position = close + 1;
        }
    } else if (ch == L'-') {
        c->position++;
        c->operations++;
        CompileProgramOperand(c);
        EmitProgramOp(c, OP_NEGATE, 0);
    } else if (ch == L'(') {
        c->position++;
        c->operations++;
        CompileProgramExpression(c, 1);
        if (c->position >= c->end || text[c->position] != L')') c->failed = 1;
        c->position++;
    } else {
        CompileProgramReference(c);
    }
    c->nesting--;
}

// Operands joined by the binary operators binding at least as tightly as the
// precedence, left to right: the order in which the evaluator applies them.
static void CompileProgramExpression(ProgramCompiler* c, int precedence)
{
    if (++c->nesting > PROGRAM_NESTING_LIMIT) c->failed = 1;
    CompileProgramOperand(c);
    while (!c->failed && c->position < c->end) {
        WCHAR ch = c->text[c->position];
        uint8_t op;
        int binding;
        switch (ch) {
        case L'+': op = OP_ADD; binding = 3; break;
        case L'-': op = OP_SUBTRACT; binding = 3; break;
        case L'*': op = OP_MULTIPLY; binding = 4; break;
        case L'/': op = OP_DIVIDE; binding = 4; break;
        case L'^': op = OP_POWER; binding = 5; break;
        case L'&': op = OP_CONCAT; binding = 2; break;
        case L')': c->nesting--; return;
        default: c->failed = 1; c->nesting--; return;
        }
        if (binding < precedence) break;
        c->position++;
        c->operations++;
        CompileProgramExpression(c, binding + 1);
        EmitProgramOp(c, op, -1);
    }
    c->nesting--;
}

// A program for the cell's text with the stamps of what it was compiled
// against; NULL when there is no memory (the cell is tried again next time).
static FormulaProgram* NewFormulaProgram(const Workbook* book, const WCHAR* text, size_t codeLength)
{
    FormulaProgram* program = (FormulaProgram*)malloc(offsetof(FormulaProgram, code) + codeLength + 1);
    if (!program) return NULL;
    program->text = text;
    program->listSeparator = FormulaListSeparator();
    program->decimalSeparator = FormulaDecimalSeparator();
    program->columnSeparator = FormulaColumnSeparator();
    program->nameCount = book->nameCount;
    program->addinCount = book->addinCount;
    program->sheetCount = book->sheetCount;
    program->sheetNumbering = book->sheetNumbering;
    program->depth = 0;
    program->tree = NULL;
    program->code[0] = OP_END;
    return program;
}

// Keeps the formula's tree, or refuses the formula when it has none; without
// memory it is tried again at the next computation.
static void CompileFormulaTreeProgram(int sheet, Cell* cell, const Workbook* book)
{
    FormulaTree* tree = CompileFormulaTree(sheet, cell->inputText);
    if (!tree) {
        cell->programState = PROGRAM_REFUSED;
        return;
    }
    FormulaProgram* program = NewFormulaProgram(book, cell->inputText, 0);
    if (!program) {
        FreeFormulaTree(tree);
        return;
    }
    program->tree = tree;
    cell->program = program;
    cell->programState = PROGRAM_KEPT;
}

void CompileFormulaProgram(int sheet, Cell* cell)
{
    Workbook* book = CurrentWorkbook();
    const WCHAR* text = cell->inputText;
    if (!book || !text || text[0] != L'=') return;
    // A tree costs about what one reading of the text costs: a formula that
    // is computed once (a workbook opened, computed and saved) is not worth it.
    if (cell->programState == PROGRAM_TREE_NEXT) {
        CompileFormulaTreeProgram(sheet, cell, book);
        return;
    }
    if (cell->programState != PROGRAM_UNTRIED) return;
    ProgramCompiler c;
    c.sheet = sheet;
    c.text = text;
    c.position = 1;
    c.end = (int)wcslen(text);
    c.length = 0;
    c.stack = 0;
    c.operations = 0;
    c.nesting = 0;
    c.failed = 0;
    CompileProgramExpression(&c, 1);
    EmitProgramOp(&c, OP_END, 0);
    if (c.failed || c.position != c.end || c.stack != 1) {
        cell->programState = PROGRAM_TREE_LATER;
        return;
    }
    // Without memory the cell is simply computed from its text, and tried again next time.
    FormulaProgram* program = NewFormulaProgram(book, text, (size_t)c.length);
    if (!program) return;
    program->depth = 2 + c.operations;
    memcpy(program->code, c.code, (size_t)c.length);
    cell->program = program;
    cell->programState = PROGRAM_KEPT;
}

void DropFormulaProgram(Cell* cell)
{
    if (cell->program) FreeFormulaTree(cell->program->tree);
    free(cell->program);
    cell->program = NULL;
    cell->programState = PROGRAM_UNTRIED;
}

int ProgramListsCells(const Cell* cell)
{
    return cell->programState == PROGRAM_KEPT && !cell->program->tree;
}

int NextProgramCell(const Cell* cell, int* position, int* row, int* column)
{
    if (!ProgramListsCells(cell)) return 0;
    const uint8_t* code = cell->program->code;
    for (int at = *position;;) {
        switch (code[at]) {
        case OP_END:
            *position = at;
            return 0;
        case OP_CELL:
            *row = code[at + 1] | (code[at + 2] << 8);
            *column = code[at + 3];
            *position = at + 4;
            return 1;
        case OP_NUMBER:
            at += 9;
            break;
        case OP_TEXT:
            at += 3 + ((code[at + 1] | (code[at + 2] << 8)) + 1) * (int)sizeof(WCHAR);
            break;
        default:
            at++;
            break;
        }
    }
}

// A value on the program's stack: the value of a cell or a text constant
// (kept by reference until an operator needs it), or a computed number, error
// or joined text.
struct ProgramValue {
    const CellValue* source;    // the cell's value or the constant; NULL once computed
    uint16_t type;              // VAL_NUMBER, VAL_ERROR or VAL_TEXT when computed
    int32_t error;
    double number;
    WCHAR* text;                // owned: a computed VAL_TEXT
};

// What a position without a cell reads as.
static const CellValue NoCellValue = {};

// The operand as a number for arithmetic, as the evaluator coerces it: 1 with
// *value holding a number or an error; 0 when only the text evaluator can tell.
static int ProgramOperandNumber(const ProgramValue* operand, ProgramValue* value)
{
    const CellValue* v = operand->source;
    if (!v) {
        if (operand->type == VAL_TEXT) return 0;
        *value = *operand;
        return 1;
    }
    value->source = NULL;
    switch (v->type) {
    case VAL_NUMBER: value->type = VAL_NUMBER; value->number = v->number; return 1;
    case VAL_EMPTY: value->type = VAL_NUMBER; value->number = 0; return 1;
    case VAL_LOGICAL: value->type = VAL_NUMBER; value->number = v->logical ? 1 : 0; return 1;
    case VAL_ERROR: value->type = VAL_ERROR; value->error = v->error; return 1;
    default: return 0;
    }
}

// Applies an arithmetic instruction as ApplyArithmetic does; 0 when the text must decide.
static int ApplyProgramArithmetic(uint8_t op, const ProgramValue* leftOperand, const ProgramValue* rightOperand,
                                  ProgramValue* out)
{
    ProgramValue left = {}, right = {};
    if (!ProgramOperandNumber(leftOperand, &left) || !ProgramOperandNumber(rightOperand, &right)) return 0;
    out->source = NULL;
    if (left.type == VAL_ERROR || right.type == VAL_ERROR) {
        out->type = VAL_ERROR;
        out->error = left.type == VAL_ERROR ? left.error : right.error;
        return 1;
    }
    double l = left.number, r = right.number, result = 0;
    switch (op) {
    case OP_ADD: result = l + r; break;
    case OP_SUBTRACT: result = l - r; break;
    case OP_MULTIPLY: result = l * r; break;
    case OP_DIVIDE:
        if (r == 0) {
            out->type = VAL_ERROR;
            out->error = ERR_DIV0;
            return 1;
        }
        result = l / r;
        break;
    default: result = pow(l, r); break;
    }
    if (!isfinite(result)) {
        out->type = VAL_ERROR;
        out->error = ERR_NUM;
        return 1;
    }
    out->type = VAL_NUMBER;
    out->number = result;
    return 1;
}

// The operand as a working value for the concatenation, which the caller
// frees: a copy of a value kept by reference, or the computed value itself
// (a computed text passes to it).
static void TakeProgramOperand(ProgramValue* operand, CellValue* out)
{
    *out = {};
    if (operand->source) {
        CopyCellValue(operand->source, out);
    } else if (operand->type == VAL_TEXT) {
        out->type = VAL_TEXT;
        out->text = operand->text;
        operand->text = NULL;
    } else if (operand->type == VAL_ERROR) {
        out->type = VAL_ERROR;
        out->error = operand->error;
    } else {
        out->type = VAL_NUMBER;
        out->number = operand->number;
    }
}

// The operand as TakeProgramOperand gives it, except that a text kept by
// reference (a cell's or a constant) is lent, not copied: 1 when it is lent,
// and the caller must then leave it unfreed.
static int LendProgramText(ProgramValue* operand, CellValue* out)
{
    // A text already freed (the cell reads itself) is copied, which gives #N/A.
    if (operand->source && operand->source->type == VAL_TEXT && operand->source->text) {
        *out = *operand->source;
        return 1;
    }
    TakeProgramOperand(operand, out);
    return 0;
}

// Joins the two operands into *left as the evaluator's & does. The join only
// reads its operands' texts, so those kept by reference are read in place:
// the joined text is the one block a join allocates.
static void ApplyProgramConcat(ProgramValue* left, ProgramValue* right)
{
    CellValue x, y, joined = {};
    int lentLeft = LendProgramText(left, &x);
    int lentRight = LendProgramText(right, &y);
    ConcatenateValues(&joined, &x, &y);
    if (!lentLeft) FreeCellValue(&x);
    if (!lentRight) FreeCellValue(&y);
    *left = {};
    left->type = joined.type;
    if (joined.type == VAL_TEXT) {
        left->text = joined.text;
    } else {
        left->error = joined.error;
    }
}

// Frees the texts computed on the stack, when a run ends early.
static void ReleaseProgramStack(ProgramValue* stack, int top)
{
    for (int i = 0; i < top; i++) {
        if (!stack[i].source && stack[i].type == VAL_TEXT) FreeAndNull(&stack[i].text);
    }
}

int RunFormulaProgram(int sheet, Cell* cell, int inArray, CellValue* out)
{
    if (cell->programState != PROGRAM_KEPT) return 0;
    const FormulaProgram* program = cell->program;
    Workbook* book = CurrentWorkbook();
    if (!book || program->text != cell->inputText || program->listSeparator != FormulaListSeparator() ||
        program->decimalSeparator != FormulaDecimalSeparator() ||
        program->columnSeparator != FormulaColumnSeparator() || program->nameCount != book->nameCount ||
        program->addinCount != book->addinCount || program->sheetCount != book->sheetCount ||
        program->sheetNumbering != book->sheetNumbering) {
        DropFormulaProgram(cell);
        return 0;
    }
    if (program->tree) {
        EvalContext context = {sheet, cell->row, cell->column, inArray};
        out->type = VAL_EMPTY;
        RunFormulaTree(program->tree, out, &context);
        return 1;
    }
    if (inArray) return 0;
    // Near the depth limit the text evaluator decides what the text gives.
    if (sheet < 0 || sheet >= book->sheetCount || !book->sheets[sheet] || book->sheets[sheet]->kind == SK_CHART ||
        CurrentEvaluationDepth() + program->depth >= EVALUATION_DEPTH_LIMIT)
        return 0;
    const SortedVector* cells = &book->sheets[sheet]->grid.cells;
    ProgramValue stack[PROGRAM_STACK_CAPACITY];
    CellValue constants[PROGRAM_STACK_CAPACITY];    // the text constants met, reading the code in place
    int top = 0, constantCount = 0;
    for (const uint8_t* pc = program->code;;) {
        uint8_t op = *pc++;
        switch (op) {
        case OP_END: {
            const ProgramValue* result = &stack[0];
            if (result->source) {
                CopyCellValue(result->source, out);
            } else if (result->type == VAL_TEXT) {
                out->type = VAL_TEXT;
                out->text = result->text;
            } else if (result->type == VAL_ERROR) {
                out->type = VAL_ERROR;
                out->error = result->error;
            } else {
                out->type = VAL_NUMBER;
                out->number = result->number;
            }
            return 1;
        }
        case OP_CELL: {
            int row = pc[0] | (pc[1] << 8), column = pc[2];
            pc += 3;
            int index;
            ProgramValue* value = &stack[top++];
            value->source = &NoCellValue;
            if (!FindCell(cells, row, column, &index)) break;
            Cell* read = (Cell*)cells->items[index];
            // A dirty cell is computed first, at the depth the text evaluator would be at.
            if (read->state == CS_DIRTY) {
                ReleaseProgramStack(stack, top - 1);
                return 0;
            }
            if (read->state == CS_EVALUATING) book->circularMet = 1;
            value->source = &read->value;
            break;
        }
        case OP_NUMBER: {
            ProgramValue* value = &stack[top++];
            value->source = NULL;
            value->type = VAL_NUMBER;
            value->text = NULL;
            memcpy(&value->number, pc, 8);
            pc += 8;
            break;
        }
        case OP_TEXT: {
            int length = pc[0] | (pc[1] << 8);
            CellValue* constant = &constants[constantCount++];
            *constant = {};
            constant->type = VAL_TEXT;
            constant->text = (WCHAR*)(pc + 2);  // read, never freed: it lies in the code
            pc += 2 + (length + 1) * (int)sizeof(WCHAR);
            stack[top++].source = constant;
            break;
        }
        case OP_CONCAT:
            ApplyProgramConcat(&stack[top - 2], &stack[top - 1]);
            top--;
            break;
        case OP_NEGATE: {
            ProgramValue zero = {NULL, VAL_NUMBER, 0, 0, NULL};
            if (!ApplyProgramArithmetic(OP_SUBTRACT, &zero, &stack[top - 1], &stack[top - 1])) {
                ReleaseProgramStack(stack, top);
                return 0;
            }
            break;
        }
        default:
            if (!ApplyProgramArithmetic(op, &stack[top - 2], &stack[top - 1], &stack[top - 2])) {
                ReleaseProgramStack(stack, top);
                return 0;
            }
            top--;
            break;
        }
    }
}
