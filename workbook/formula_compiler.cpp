// Formula trees: a formula of a worksheet compiled once into the spans the
// evaluator would read it as (CompileFormulaTree), each with its operand and
// its operators, and run without reading the text again (RunFormulaTree).
// The tree follows the text evaluator step for step: every span it would
// evaluate is one span node run through EvaluateSpanWith (so the depth and
// work limits fall where they fall for the text), operators and calls go
// through the evaluator's own operations, and constants, references, sheets,
// names and catalogue rows are resolved once. What depends on more than the
// text, the separators, the sheets and the names (a "!" meaning the active
// sheet, a custom function) is refused, and the text evaluator computes it.
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/arithmetic.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <vector>

// What a node of the tree computes.
enum TreeNodeKind : uint8_t {
    TREE_SPAN,      // one evaluated span: the operand, then the operators
    TREE_CONSTANT,  // a copy of constants[a]
    TREE_AREA,      // the area; sheet -1 is the evaluating sheet
    TREE_NAME,      // the defined name of index a
    TREE_CALL,      // the routine over args[a, a + b), letterCount slots
    TREE_FALSE,     // a call that gives FALSE without evaluating its arguments
    TREE_ARRAY,     // the array constant whose "{" is at text position a, read up to b
};

// A node that stands where a span is expected (the whole text, an argument,
// a right operand) but is no TREE_SPAN is a span of that operand alone, with
// no operator: one step of the evaluator all the same.
struct TreeNode {
    uint8_t kind;           // a TreeNodeKind
    int32_t a;              // span: operand node or -1; constant, name: index; call: first argument
    int32_t b;              // span: first operator; call: argument count
    int32_t c;              // span: operator count; call: slots the routine takes
    union {
        struct {
            FunctionRoutine routine;
            const char* letters;    // the catalogue row's letters (static)
        } call;
        SheetRange area;
    };
};

// How an operator takes its right operand.
enum TreeOperatorKind : uint8_t {
    TREE_OP_PERCENT,        // postfix %, no right operand
    TREE_OP_REFERENCE,      // right evaluated and required to be a reference
    TREE_OP_VALUE,          // right evaluated, then the value operator
    TREE_OP_UNARY_PLUS,     // the value becomes the right operand as it is
    TREE_OP_UNARY_MINUS,    // 0 minus the right operand
    TREE_OP_NOTHING,        // a character that applies nothing
};

struct TreeOperator {
    uint8_t kind;           // a TreeOperatorKind
    uint8_t op;             // a FormulaOperator
    int32_t right;          // span node of the right operand, or -1
};

// How one argument of a call fills its slots.
enum TreeArgumentKind : uint8_t {
    TREE_ARG_SPAN,          // the span node evaluated into the slot, then converted by the letter
    TREE_ARG_SHEETS,        // the area on each sheet of the span, one slot each
    TREE_ARG_TOO_MANY,      // the sheets need more slots than the function has: #VALUE!
};

struct TreeArgument {
    uint8_t kind;           // a TreeArgumentKind
    uint8_t slot;           // the first slot it fills
    uint8_t arrayEvaluation;    // evaluated with the array flag set
    int32_t span;           // span node
    SheetSpan sheets;
    CellRange range;
};

// One block from the C heap: a cache that running short of memory only
// leaves uncompiled, with no box. Constants point into its pool.
struct FormulaTree {
    size_t bytes;           // the size of the block
    const WCHAR* text;      // the text compiled (array constants are read from it)
    int32_t root;           // the span node of the whole text
    TreeNode* nodes;        // the arrays below lie in the same block
    TreeOperator* operators;
    TreeArgument* arguments;
    CellValue* constants;   // numbers, errors, and texts and lists of areas held in the pool
};

// A constant while the tree is compiled: its text or areas lie in the pools.
struct PendingConstant {
    CellValue value;
    int32_t textOffset;     // text: where it starts in the text pool, else -1
    int32_t areasOffset;    // list of areas: where they start in the area pool, else -1
};

// Nesting of spans beyond which a formula is left to the text evaluator.
enum { TREE_NESTING_LIMIT = 200 };
// Bytes all trees together may hold: beyond them formulas are left to the
// text, so that the cache never takes the room a large workbook's cells need
// (a 32-bit process has 2 GB; a lookup's tree takes about 300 bytes).
enum { TREE_BYTES_LIMIT = 64 * 1024 * 1024 };
static size_t TreeBytesHeld;

// The compiler's state: the tree grows in vectors and is copied into one block at the end.
struct TreeCompiler {
    int sheet;
    const WCHAR* text;
    WCHAR list;
    WCHAR decimal;
    std::vector<TreeNode> nodes;
    std::vector<TreeOperator> operators;
    std::vector<TreeArgument> arguments;
    std::vector<PendingConstant> constants;
    // The operators and arguments of the spans and calls being compiled, on
    // top of each other: each moves its own to the tree once its inner spans
    // are done, so that the tree keeps those of one span together.
    std::vector<TreeOperator> pendingOperators;
    std::vector<TreeArgument> pendingArguments;
    std::vector<WCHAR> texts;
    std::vector<CellRange> areas;
    int nesting;
    int refused;
};

// Whether a span of a lone operand may be the operand's node itself.
enum TreeSpanForm { SPAN_NODE_ALWAYS = 0, SPAN_MAY_BE_OPERAND = 1 };

static int CompileTreeSpan(TreeCompiler* c, int start, int end, TreeSpanForm form = SPAN_MAY_BE_OPERAND);

static int AddTreeNode(TreeCompiler* c, uint8_t kind)
{
    TreeNode node = {};
    node.kind = kind;
    node.a = -1;
    c->nodes.push_back(node);
    return (int)c->nodes.size() - 1;
}

// A constant node of the value, with its text or areas in the pools.
static int AddTreeConstant(TreeCompiler* c, const CellValue* value, int textOffset = -1, int areasOffset = -1)
{
    c->constants.push_back({*value, textOffset, areasOffset});
    int node = AddTreeNode(c, TREE_CONSTANT);
    c->nodes[node].a = (int)c->constants.size() - 1;
    return node;
}

// A text constant of text[first, last).
static int AddTreeText(TreeCompiler* c, int first, int last)
{
    CellValue value = {};
    value.type = VAL_TEXT;
    int offset = (int)c->texts.size();
    c->texts.insert(c->texts.end(), c->text + first, c->text + last);
    c->texts.push_back(0);
    return AddTreeConstant(c, &value, offset);
}

static int AddTreeError(TreeCompiler* c, ErrorCode code)
{
    CellValue value = {};
    InitErrorValue(&value, code);
    return AddTreeConstant(c, &value);
}

// 1 when a reference at the position names its sheet by a bare "!", which
// means whichever sheet is active when it is read.
static int IsBareSheetReference(const WCHAR* text, int position, int end)
{
    int p = position;
    if (position == 0 && end > 1 && text[0] == L'=') p = 1;
    p = SkipBlanks(text, p, end);
    return p < end && text[p] == L'!';
}

// 1 when a defined name is spelt as the run of name characters at the position:
// followed by "(" it may become a custom function when its definition changes.
static int RunNamesDefinedName(const WCHAR* text, int position, int end)
{
    Workbook* book = CurrentWorkbook();
    int q = position;
    while (q < end && IsNameChar(text[q])) q++;
    int length = q - position;
    for (int i = 0; book && i < book->nameCount; i++) {
        const WCHAR* name = book->names[i].name;
        if (name && (int)wcslen(name) == length && EqualTextNoCase(name, text + position, length)) return 1;
    }
    return 0;
}

// A call's arguments, slot by slot as the evaluator fills them. They are
// added together once the spans inside them (calls of their own) are done.
static void CompileTreeArguments(TreeCompiler* c, int node, const CallArguments* found, const char* letters)
{
    int count = (int)strlen(letters);
    if (count > CALL_ARGUMENT_SLOTS) count = CALL_ARGUMENT_SLOTS;
    size_t mark = c->pendingArguments.size();
    for (int i = 0, slot = 0; slot < count && i < found->count && !c->refused; i++) {
        int start = found->starts[i], last = found->ends[i];
        TreeArgument argument = {};
        argument.slot = (uint8_t)slot;
        argument.span = -1;
        SheetSpan span;
        SheetRange area;
        uint32_t flags;
        int after = ParseSheetSpanReference(c->text, start, last, &span, &area, &flags);
        if (after >= 0 && SkipBlanks(c->text, after, last) == last) {
            int sheets = 0;
            for (int s = NextSheetOfSpan(&span, -1); s >= 0; s = NextSheetOfSpan(&span, s)) sheets++;
            argument.sheets = span;
            argument.range = area.range;
            if (slot + sheets > count) {
                argument.kind = TREE_ARG_TOO_MANY;
                c->pendingArguments.push_back(argument);
                break;
            }
            argument.kind = TREE_ARG_SHEETS;
            c->pendingArguments.push_back(argument);
            slot += sheets;
            continue;
        }
        int optional = letters[slot] >= 'a' && letters[slot] <= 'z';
        if (last > start || !optional) {
            argument.kind = TREE_ARG_SPAN;
            argument.arrayEvaluation = (uint8_t)ArgumentEvaluatesAsArray(letters[slot]);
            argument.span = CompileTreeSpan(c, start, last);
            c->pendingArguments.push_back(argument);
        }
        slot++;
    }
    TreeNode* call = &c->nodes[node];
    call->a = (int)c->arguments.size();
    call->b = (int)(c->pendingArguments.size() - mark);
    call->c = count;
    c->arguments.insert(c->arguments.end(), c->pendingArguments.begin() + (ptrdiff_t)mark, c->pendingArguments.end());
    c->pendingArguments.resize(mark);
}

// The operand that begins with a name character, as the evaluator reads it:
// a call or constant, a reference over a range of sheets, a defined name, a
// reference (or a list of them), or else a bare word. *node receives it; the
// position after it.
static int CompileTreeNameOperand(TreeCompiler* c, int start, int end, int* node)
{
    const WCHAR* text = c->text;
    EvalContext context = {c->sheet, 0, 0, 0};
    CallTarget target;
    if (FindCallTarget(text, start, end, &context, &target)) {
        // A custom function runs a macro; it stays with the text evaluator.
        if (target.nameIndex >= 0) {
            c->refused = 1;
            return end;
        }
        CallArguments found = {};
        int after = start + target.constantLength;
        if (!target.constantLength) after = FindCallArguments(c->sheet, text, start, end, target.letters, &found);
        if (after >= 0) {
            if (CallIsGated(text, end, &target, &found)) {
                *node = AddTreeNode(c, TREE_FALSE);
                return after;
            }
            *node = AddTreeNode(c, TREE_CALL);
            c->nodes[*node].call.routine = target.routine;
            c->nodes[*node].call.letters = target.letters;
            CompileTreeArguments(c, *node, &found, target.letters);
            return after;
        }
    } else {
        int q = start;
        while (q < end && IsNameChar(text[q])) q++;
        if (q < end && text[q] == L'(' && RunNamesDefinedName(text, start, end)) {
            c->refused = 1;
            return end;
        }
    }
    SheetSpan span;
    SheetRange spanned;
    uint32_t flags;
    int p = ParseSheetSpanReference(text, start, end, &span, &spanned, &flags);
    if (p >= 0) {
        int sheet = NextSheetOfSpan(&span, -1);
        if (sheet < 0 || NextSheetOfSpan(&span, sheet) >= 0) {
            *node = AddTreeError(c, ERR_VALUE);
        } else {
            *node = AddTreeNode(c, TREE_AREA);
            c->nodes[*node].area = {(int16_t)sheet, spanned.range};
        }
        return p;
    }
    int16_t nameIndex;
    p = ParseDefinedNameRef(c->sheet, text, start, end, &nameIndex);
    if (p >= 0) {
        *node = AddTreeNode(c, TREE_NAME);
        c->nodes[*node].a = nameIndex;
        return p;
    }
    SheetRange reference;
    p = ParseReference(text, start, end, &reference, &flags, REF_A1);
    if (p >= 0) {
        if (IsBareSheetReference(text, start, end)) {
            c->refused = 1;
            return end;
        }
        if (p >= end || text[p] != c->list) {
            *node = AddTreeNode(c, TREE_AREA);
            c->nodes[*node].area = reference;
            return p;
        }
        // A list of areas on one sheet, each a reference followed by the
        // separator or the end; anything else makes it #VALUE!.
        std::vector<CellRange> areas(1, reference.range);
        int sheet = reference.sheet;
        while (p < end && text[p] == c->list) {
            SheetRange next;
            int from = SkipBlanks(text, p + 1, end);
            int q = ParseReference(text, from, end, &next, &flags, REF_A1);
            if (q >= 0 && IsBareSheetReference(text, from, end)) {
                c->refused = 1;
                return end;
            }
            if (q < 0 || (q < end && text[q] != c->list) || (sheet >= 0 && next.sheet >= 0 && next.sheet != sheet) ||
                areas.size() == 0xFFFF) {
                *node = AddTreeError(c, ERR_VALUE);
                return end;
            }
            areas.push_back(next.range);
            p = q;
        }
        CellValue list = {};
        list.type = VAL_AREA_LIST;
        list.areaList.sheet = (int16_t)sheet;
        list.areaList.count = (uint16_t)areas.size();
        int offset = (int)c->areas.size();
        c->areas.insert(c->areas.end(), areas.begin(), areas.end());
        *node = AddTreeConstant(c, &list, -1, offset);
        return p;
    }
    p = start;
    while (p < end && text[p] != c->list && text[p] != L')') p++;
    *node = AddTreeText(c, start, p);
    return p;
}

static void AddTreeOperator(TreeCompiler* c, uint8_t kind, FormulaOperator op, int right)
{
    TreeOperator entry = {kind, (uint8_t)op, right};
    c->pendingOperators.push_back(entry);
}

// One operator and its right operand text[position + its length, end), as
// the evaluator applies it.
static void CompileTreeBinary(TreeCompiler* c, int position, int end, int* unary)
{
    const WCHAR* text = c->text;
    WCHAR ch = text[position];
    FormulaOperator reference = FindReferenceOperator(ch);
    if (reference != FORMULA_OP_NONE) {
        int right = CompileTreeSpan(c, position + 1, end);
        AddTreeOperator(c, TREE_OP_REFERENCE, reference, right);
        return;
    }
    int minus = 0;
    if (ch == L'+' && *unary) {
        *unary = 0;
        int right = CompileTreeSpan(c, position + 1, end);
        AddTreeOperator(c, TREE_OP_UNARY_PLUS, FORMULA_OP_NONE, right);
        return;
    }
    if (ch == L'-' && *unary) {
        *unary = 0;
        minus = 1;
    }
    int length;
    FormulaOperator op = FindValueOperator(text, position, end, &length);
    if (op == FORMULA_OP_NONE) {
        AddTreeOperator(c, TREE_OP_NOTHING, op, -1);
        return;
    }
    int right = CompileTreeSpan(c, position + length, end);
    AddTreeOperator(c, minus ? TREE_OP_UNARY_MINUS : TREE_OP_VALUE, op, right);
}

// The operators from the position on, by precedence, as the evaluator takes them.
static void CompileTreeOperators(TreeCompiler* c, int position, int end, int unary)
{
    const WCHAR* text = c->text;
    int p = position;
    while (p < end && !c->refused) {
        while (text[p] == L'%') {
            int next = SkipBlanks(text, p + 1, end);
            if (next >= end || text[next] == c->list || text[next] == L')') {
                AddTreeOperator(c, TREE_OP_PERCENT, FORMULA_OP_NONE, -1);
                return;
            }
            if (!IsOperatorChar(text[next])) break;
            AddTreeOperator(c, TREE_OP_PERCENT, FORMULA_OP_NONE, -1);
            p = next;
        }
        int r = SkipOperand(c->sheet, text, p + OperatorLength(text, p, end), end);
        if (r >= end) {
            CompileTreeBinary(c, p, end, &unary);
            return;
        }
        int current = GetOperatorPrecedence(text[p], unary ? OPERATOR_UNARY : OPERATOR_BINARY);
        int next = GetOperatorPrecedence(text[r], OPERATOR_BINARY);
        int stop = next <= current ? r : ScanTighterOperand(c->sheet, text, r, end, current);
        CompileTreeBinary(c, p, stop, &unary);
        p = stop;
    }
}

// The span text[start, end) as one span node, or as its operand's node; its index.
static int CompileTreeSpan(TreeCompiler* c, int start, int end, TreeSpanForm form)
{
    if (c->refused || ++c->nesting > TREE_NESTING_LIMIT) {
        c->refused = 1;
        return AddTreeNode(c, TREE_SPAN);
    }
    const WCHAR* text = c->text;
    int p = start;
    if (start == 0 && end - start > 1 && text[0] == L'=') p = 1;
    p = SkipBlanks(text, p, end);
    int operand = -1;
    int unary = 0;
    int stopped = p >= end;     // nothing after the operand is read
    if (!stopped) {
        WCHAR ch = text[p];
        int signedNumber =
            (ch == L'+' || ch == L'-') && p + 1 < end && (IsDigit(text[p + 1]) || text[p + 1] == c->decimal);
        if (ch == L'"') {
            int close = FindCharFrom(text, L'"', p + 1);
            if (close < 0 || close >= end) {
                operand = AddTreeText(c, p, end);
                stopped = 1;
            } else {
                operand = AddTreeText(c, p + 1, close);
                p = close + 1;
            }
        } else if (ch == L'(') {
            int close = FindClosingParen(text, p, end);
            if (close < 0) {
                operand = AddTreeText(c, p, end);
                stopped = 1;
            } else {
                // The group is a step of its own, which its operand alone is not.
                operand = CompileTreeSpan(c, p + 1, close, SPAN_NODE_ALWAYS);
                p = close + 1;
            }
        } else if ((ch == L'+' || ch == L'-') && !signedNumber) {
            unary = 1;
        } else if (ch == L'{') {
            // Read again at each run, as the evaluator reads it: it makes a new array anyway.
            EvalContext context = {c->sheet, 0, 0, 0};
            operand = AddTreeNode(c, TREE_ARRAY);
            c->nodes[operand].a = p;
            c->nodes[operand].b = end;
            p = EvaluateArrayConstant(text, p, end, NULL, &context);
        } else if (IsDigit(ch) || ch == c->decimal || signedNumber) {
            CellValue number = {};
            p = EvaluateNumberLiteral(text, p, end, &number);
            operand = AddTreeConstant(c, &number);
        } else if (IsNameChar(ch)) {
            p = CompileTreeNameOperand(c, p, end, &operand);
        }
    }
    size_t mark = c->pendingOperators.size();
    if (!stopped && !c->refused) {
        int applied = 1;
        if (!unary) {
            p = SkipBlanksToOperator(text, p, end);
            if (p >= end || text[p] == c->list || text[p] == L')') applied = 0;
        }
        if (applied) CompileTreeOperators(c, p, end, unary);
    }
    c->nesting--;
    int count = (int)(c->pendingOperators.size() - mark);
    if (form == SPAN_MAY_BE_OPERAND && count == 0 && operand >= 0 && c->nodes[operand].kind != TREE_SPAN)
        return operand;
    int node = AddTreeNode(c, TREE_SPAN);
    TreeNode* span = &c->nodes[node];
    span->a = operand;
    span->b = (int)c->operators.size();
    span->c = count;
    c->operators.insert(c->operators.end(), c->pendingOperators.begin() + (ptrdiff_t)mark, c->pendingOperators.end());
    c->pendingOperators.resize(mark);
    return node;
}

// Rounds a size up to a multiple of 8, so that each array of the block is aligned.
static size_t AlignTreeSize(size_t size)
{
    return (size + 7) & ~(size_t)7;
}

FormulaTree* CompileFormulaTree(int sheetIndex, const WCHAR* text)
{
    Workbook* book = CurrentWorkbook();
    if (!book || !text || sheetIndex < 0 || sheetIndex >= book->sheetCount || !book->sheets[sheetIndex] ||
        book->sheets[sheetIndex]->kind != SK_WORKSHEET)
        return NULL;
    // One compiler kept for every compilation, so that its vectors keep their
    // room: a compilation then allocates only the tree's block.
    static TreeCompiler c;
    static int compiling;
    if (compiling) return NULL;
    c.nodes.clear();
    c.operators.clear();
    c.arguments.clear();
    c.constants.clear();
    c.texts.clear();
    c.areas.clear();
    c.pendingOperators.clear();
    c.pendingArguments.clear();
    c.sheet = sheetIndex;
    c.text = text;
    c.list = FormulaListSeparator();
    c.decimal = FormulaDecimalSeparator();
    c.nesting = 0;
    c.refused = 0;
    compiling = 1;
    int root = CompileTreeSpan(&c, 0, (int)wcslen(text));
    compiling = 0;
    if (c.refused) return NULL;
    size_t header = AlignTreeSize(sizeof(FormulaTree));
    size_t nodes = AlignTreeSize(c.nodes.size() * sizeof(TreeNode));
    size_t operators = AlignTreeSize(c.operators.size() * sizeof(TreeOperator));
    size_t arguments = AlignTreeSize(c.arguments.size() * sizeof(TreeArgument));
    size_t constants = AlignTreeSize(c.constants.size() * sizeof(CellValue));
    size_t areas = AlignTreeSize(c.areas.size() * sizeof(CellRange));
    size_t texts = c.texts.size() * sizeof(WCHAR);
    size_t bytes = header + nodes + operators + arguments + constants + areas + texts;
    if (TreeBytesHeld + bytes > TREE_BYTES_LIMIT) return NULL;
    uint8_t* block = (uint8_t*)malloc(bytes);
    if (!block) return NULL;
    TreeBytesHeld += bytes;
    FormulaTree* tree = (FormulaTree*)block;
    tree->bytes = bytes;
    uint8_t* at = block + header;
    tree->text = text;
    tree->root = root;
    tree->nodes = (TreeNode*)at;
    at += nodes;
    tree->operators = (TreeOperator*)at;
    at += operators;
    tree->arguments = (TreeArgument*)at;
    at += arguments;
    tree->constants = (CellValue*)at;
    at += constants;
    CellRange* areaPool = (CellRange*)at;
    at += areas;
    WCHAR* textPool = (WCHAR*)at;
    if (!c.nodes.empty()) memcpy(tree->nodes, c.nodes.data(), c.nodes.size() * sizeof(TreeNode));
    if (!c.operators.empty()) memcpy(tree->operators, c.operators.data(), c.operators.size() * sizeof(TreeOperator));
    if (!c.arguments.empty()) memcpy(tree->arguments, c.arguments.data(), c.arguments.size() * sizeof(TreeArgument));
    if (!c.areas.empty()) memcpy(areaPool, c.areas.data(), c.areas.size() * sizeof(CellRange));
    if (!c.texts.empty()) memcpy(textPool, c.texts.data(), texts);
    for (size_t i = 0; i < c.constants.size(); i++) {
        const PendingConstant* pending = &c.constants[i];
        tree->constants[i] = pending->value;
        if (pending->textOffset >= 0) tree->constants[i].text = textPool + pending->textOffset;
        if (pending->areasOffset >= 0) tree->constants[i].areaList.areas = areaPool + pending->areasOffset;
    }
    return tree;
}

void FreeFormulaTree(FormulaTree* tree)
{
    if (!tree) return;
    TreeBytesHeld -= tree->bytes;
    free(tree);
}

// ---------------------------------------------------------------------------
// Running a tree
// ---------------------------------------------------------------------------

// A span node of a tree, as EvaluateSpanWith hands it back.
struct TreeSpan {
    const FormulaTree* tree;
    int node;
};

static void RunTreeSpanBody(const void* span, CellValue* out, EvalContext* context);

// The span node evaluated as the evaluator evaluates a span: out is overwritten.
static void RunTreeSpan(const FormulaTree* tree, int node, CellValue* out, EvalContext* context)
{
    TreeSpan span = {tree, node};
    EvaluateSpanWith(RunTreeSpanBody, &span, out, context);
}

static void RunTreeCall(const FormulaTree* tree, const TreeNode* call, CellValue* out, EvalContext* context)
{
    CellValue slots[CALL_ARGUMENT_SLOTS] = {};
    for (int i = 0; i < call->b; i++) {
        const TreeArgument* argument = &tree->arguments[call->a + i];
        int slot = argument->slot;
        if (argument->kind == TREE_ARG_SPAN) {
            EvalContext argumentContext = *context;
            if (argument->arrayEvaluation) argumentContext.arrayFlag = 1;
            RunTreeSpan(tree, argument->span, &slots[slot], &argumentContext);
            ConvertArgumentSlot(&slots[slot], call->call.letters[slot], &argumentContext);
        } else if (argument->kind == TREE_ARG_SHEETS) {
            PlaceSheetSpanSlots(&argument->sheets, &argument->range, slots, &slot, call->c, call->call.letters, context);
        } else {
            // The sheets fill what slots there are before the call gives up.
            PlaceSheetSpanSlots(&argument->sheets, &argument->range, slots, &slot, call->c, call->call.letters, context);
            for (int k = 0; k < CALL_ARGUMENT_SLOTS; k++) FreeCellValue(&slots[k]);
            SetErrorValue(out, ERR_VALUE);
            return;
        }
    }
    CallRoutine(slots, call->c, out, call->call.routine, call->call.letters, context);
}

// The operand node into out (empty on entry).
static void RunTreeOperand(const FormulaTree* tree, int index, CellValue* out, EvalContext* context)
{
    const TreeNode* node = &tree->nodes[index];
    switch (node->kind) {
    case TREE_SPAN: RunTreeSpan(tree, index, out, context); break;
    case TREE_CONSTANT: CopyCellValue(&tree->constants[node->a], out); break;
    case TREE_AREA:
        out->type = VAL_AREA;
        out->area.area = node->area;
        if (out->area.area.sheet < 0) out->area.area.sheet = (int16_t)context->sheet;
        break;
    case TREE_NAME: EvaluateDefinedName(node->a, out, context); break;
    case TREE_CALL: RunTreeCall(tree, node, out, context); break;
    case TREE_ARRAY: EvaluateArrayConstant(tree->text, node->a, node->b, out, context); break;
    default: SetLogicalValue(out, 0); break;
    }
}

static void RunTreeSpanBody(const void* span, CellValue* out, EvalContext* context)
{
    const TreeSpan* s = (const TreeSpan*)span;
    const FormulaTree* tree = s->tree;
    const TreeNode* node = &tree->nodes[s->node];
    if (node->kind != TREE_SPAN) {
        RunTreeOperand(tree, s->node, out, context);
        return;
    }
    if (node->a >= 0) RunTreeOperand(tree, node->a, out, context);
    for (int i = 0; i < node->c; i++) {
        const TreeOperator* op = &tree->operators[node->b + i];
        CellValue right = {};
        switch (op->kind) {
        case TREE_OP_PERCENT: ApplyPercentOperator(out, context); break;
        case TREE_OP_REFERENCE:
            RunTreeSpan(tree, op->right, &right, context);
            KeepOnlyReference(&right);
            ApplyFormulaOperator((FormulaOperator)op->op, out, &right, context);
            break;
        case TREE_OP_UNARY_PLUS:
            FreeCellValue(out);
            RunTreeSpan(tree, op->right, out, context);
            break;
        case TREE_OP_UNARY_MINUS:
            FreeCellValue(out);
            SetFiniteNumberValue(out, 0);
            RunTreeSpan(tree, op->right, &right, context);
            ApplyFormulaOperator((FormulaOperator)op->op, out, &right, context);
            break;
        case TREE_OP_VALUE:
            RunTreeSpan(tree, op->right, &right, context);
            ApplyFormulaOperator((FormulaOperator)op->op, out, &right, context);
            break;
        default: break;
        }
    }
}

void RunFormulaTree(const FormulaTree* tree, CellValue* out, EvalContext* context)
{
    TreeSpan span = {tree, tree->root};
    EvaluateFormulaWith(RunTreeSpanBody, &span, out, context);
}

void RunFormulaTreeExpression(const FormulaTree* tree, CellValue* out, EvalContext* context)
{
    RunTreeSpan(tree, tree->root, out, context);
}
