// Formulas: the function catalogue's rows and lookups, formula syntax and the
// checker, references and defined names, the evaluator, argument collection,
// reference rewriting and the formula utilities the functions share.
#pragma once

#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"

// ---------------------------------------------------------------------------
// The function catalogue
// ---------------------------------------------------------------------------

// Every catalogue routine: 30 converted argument slots owned by the caller (NULL
// for an entry without letters), the result it must fill completely, the context.
typedef void (*FunctionRoutine)(CellValue* args, CellValue* result, EvalContext* context);

// The category of a catalogue row, kept as a signed byte in its flags. The two
// macro categories are called only from a macro sheet while a macro runs.
enum FunctionCategory : int8_t {
    CATEGORY_UNLISTED = -1,             // listed in no category (GETPIVOTDATA)
    CATEGORY_NONE = 0,                  // CALL
    CATEGORY_FINANCIAL = 1,
    CATEGORY_DATE_TIME = 2,
    CATEGORY_MATH_TRIG = 3,             // math and trigonometry
    CATEGORY_STATISTICAL = 4,
    CATEGORY_LOOKUP_REFERENCE = 5,
    CATEGORY_DATABASE = 6,
    CATEGORY_TEXT = 7,
    CATEGORY_LOGICAL = 8,
    CATEGORY_INFORMATION = 9,
    CATEGORY_ENGINEERING = 10,
    CATEGORY_MACRO_CONTROL = 11,
    CATEGORY_MACRO_COMMANDS = 12,
};

struct FunctionEntry {
    const WCHAR* name;          // upper case; rows sorted by UTF-16 code units
    const char* letters;        // one ArgumentType letter per argument
    FunctionRoutine routine;
    uint32_t flags;             // main: BIFF index (bit 15 command), FunctionCategory <<16, format <<24;
                                // add-in: FunctionCategory
    const WCHAR* description;   // argument list shown after "NAME("; NULL for none
};

struct ConstantEntry {
    const WCHAR* literal;
    FunctionRoutine routine;
    int16_t code;               // BIFF index of TRUE/FALSE, or the negated BIFF error code
};

enum { CONSTANT_TABLE_SIZE = 9 };
// The constants, sorted by UTF-16 code units of the literal.
extern const ConstantEntry ConstantTable[CONSTANT_TABLE_SIZE];
// Their routines, which the catalogue's TRUE, FALSE, NA and GETPIVOTDATA rows share.
void Fn_TRUE(CellValue* args, CellValue* result, EvalContext* context);
void Fn_FALSE(CellValue* args, CellValue* result, EvalContext* context);
void Fn_NA(CellValue* args, CellValue* result, EvalContext* context);

// Parts of a catalogue row's flags; a command equivalent acts on the workbook
// or the window as a menu command does.
enum { FUNCTION_COMMAND_EQUIVALENT = 0x8000 };
inline int FunctionBiffIndex(const FunctionEntry* e) { return (int)(e->flags & 0xFFFF); }
inline FunctionCategory FunctionCategoryOf(const FunctionEntry* e)
{
    return (FunctionCategory)(int8_t)((e->flags >> 16) & 0xFF);
}
inline int FunctionResultFormat(const FunctionEntry* e) { return (int)(int8_t)((e->flags >> 24) & 0xFF); }

// How a catalogue name is looked up: as a call (the name directly followed by
// "(" at the position) or as the whole text.
enum CatalogueLookup { LOOKUP_WHOLE_TEXT = 0, LOOKUP_CALL = 1 };
// Index of the main-catalogue row named at the position, or -1.
int FindBuiltinFunction(const WCHAR* text, int position, int end, CatalogueLookup mode);
// Index of the add-in row named at the position, or -1.
int FindAddInFunction(const WCHAR* text, int position, int end, CatalogueLookup mode);
// 0 when the name stands at the position (text folded to upper case); else the
// difference of the first unequal characters, 1 when the text ends first.
int CompareNameAt(const WCHAR* text, int position, int end, const WCHAR* name);
// Index of the constant (TRUE, FALSE, an error literal) that begins at the position, or -1.
int FindErrorLiteral(const WCHAR* text, int position, int end);
// 1 when the text (a reference, or a defined name whose definition is one)
// names a range on a macro sheet, written to out; 0 otherwise. The default
// sheet (-1 for none) is given to a reference written without one.
int ResolveMacroRef(int defaultSheet, const WCHAR* text, SheetRange* out);
// Index of the defined name called at the position as a custom function (a
// name on a macro sheet followed by "("), or -1.
int FindMacroNameCall(const WCHAR* text, int position, int end);
// 1 when a call of a name that the workbook's file brought as an add-in or
// newer function (its add-in names) and that no catalogue holds stands at
// the position: such a call is kept as written and evaluates to #NAME?.
int IsForeignFunctionCall(const WCHAR* text, int position, int end);
// Evaluates the call whose name starts at the position into out (overwritten).
void EvaluateFunctionCall(const WCHAR* text, int position, int end, CellValue* out, EvalContext* context);
// Evaluates the call or constant at the position when the checker accepts one
// there, finding its arguments in the same walk: the position after it, or -1
// with out untouched.
int EvaluateCheckedCall(const WCHAR* text, int position, int end, CellValue* out, EvalContext* context);
// Evaluates and converts the arguments of the call at the position, then runs
// the routine; a NULL routine runs the custom function of defined name nameIndex.
void EvaluateArguments(const WCHAR* text, int position, int end, CellValue* out, EvalContext* context,
                       FunctionRoutine routine, const char* letters, int nameIndex);
struct CallArguments;
struct SheetSpan;
struct FormulaTree;
// What a name followed by "(" (or a constant) calls.
struct CallTarget {
    FunctionRoutine routine;    // NULL for a custom function
    const char* letters;
    int nameIndex;              // the defined name of a custom function, else -1
    int gated;                  // FALSE instead of a call: a macro function outside a running macro
    int blockIf;                // IF outside a running macro: FALSE when called with its condition alone
    int constantLength;         // a constant: the length of its text (no argument list), else 0
};
// The target of the call named at the position, as the evaluator finds it
// for the context; 0 when nothing callable stands there.
int FindCallTarget(const WCHAR* text, int position, int end, const EvalContext* context, CallTarget* target);
// 1 when the call gives FALSE without evaluating its arguments (a macro
// function outside a running macro, or the block form of IF).
int CallIsGated(const WCHAR* text, int end, const CallTarget* target, const CallArguments* found);
// Converts an evaluated argument by its ArgumentType letter, in place.
void ConvertArgumentSlot(CellValue* slot, char letter, EvalContext* context);
// 1 when an argument of the letter is evaluated with the array flag set.
int ArgumentEvaluatesAsArray(char letter);
// Fills the slots from *slot on with the area on each sheet of the span, each
// converted by its slot's letter, and moves *slot past them; 0 when the sheets
// need more than the count of slots (the slots filled stay for the caller to free).
int PlaceSheetSpanSlots(const SheetSpan* span, const CellRange* range, CellValue* slots, int* slot, int count,
                        const char* letters, EvalContext* context);
// Runs the routine once, or once per element of the mapped array argument that
// drives the call; consumes the argument slots and leaves the result in out.
void CallRoutine(CellValue* args, int letterCount, CellValue* out, FunctionRoutine routine, const char* letters,
                 EvalContext* context);
// A conversion applied in place to a value or to each element of an array.
typedef void (*ValueConverter)(CellValue* value);
// Adds the add-in row's name to the current workbook's add-in names unless it
// is there (ignoring case); a failed growth leaves the list as it was.
void NoteAddInFunctionUse(int row);

// ---------------------------------------------------------------------------
// Formula syntax, references and names, the expression evaluator
// ---------------------------------------------------------------------------

// The regional separators that take part in the syntax. Where a setting is
// empty (never read), "," and "." stand in, so that no formula character is
// ever the terminator.
inline WCHAR FormulaListSeparator() { return LocaleSettings.listSeparator[0] ? LocaleSettings.listSeparator[0] : L','; }
inline WCHAR FormulaDecimalSeparator()
{
    return LocaleSettings.decimalSeparator[0] ? LocaleSettings.decimalSeparator[0] : L'.';
}
inline WCHAR FormulaColumnSeparator()
{
    return LocaleSettings.thousandsSeparator[0] ? LocaleSettings.thousandsSeparator[0] : L',';
}

// Whether the regional list separator joins areas (inside parentheses) or ends
// the expression (arguments, array elements, the top level).
enum ExpressionUnionFlag { EXPR_LIST_ENDS = 0, EXPR_LIST_UNITES = 1 };
// Whether a + or - is a sign that begins an expression.
enum OperatorKind { OPERATOR_BINARY = 0, OPERATOR_UNARY = 1 };

// The characters that may join operands: & * : < = > ^ % + - /. Tested by a
// switch, inline, because every character of every formula read passes here.
inline int IsOperatorSymbol(WCHAR c)
{
    switch (c) {
    case L'&': case L'*': case L':': case L'<': case L'=': case L'>':
    case L'^': case L'%': case L'+': case L'-': case L'/':
        return 1;
    default:
        return 0;
    }
}
// 1 when the character may be part of a name.
inline int IsNameChar(WCHAR c)
{
    if (c == FormulaListSeparator() || c == L' ') return 0;
    return !IsOperatorSymbol(c) && c != L'(' && c != L')' && c != L',';
}
// 1 when the character is an operator character.
int IsOperatorChar(WCHAR c);
// Precedence of the operator character (higher binds tighter).
int GetOperatorPrecedence(WCHAR c, OperatorKind kind);
// The first position at or after `position` that is not a blank, at most end.
int SkipBlanks(const WCHAR* text, int position, int end);
// Where an operand that ends at `position` hands over: end when only blanks
// follow, the next operator character after blanks, else `position` itself.
int SkipBlanksToOperator(const WCHAR* text, int position, int end);
// Position of the ")" that closes the "(" at `open`, or -1.
int FindClosingParen(const WCHAR* text, int open, int end);
// Nesting of parentheses, calls and array elements beyond which the checker
// refuses a text, so that no text can exhaust the stack.
enum { FORMULA_NESTING_LIMIT = 100 };
// The position where the expression ends, or -1 when the text there is no
// valid expression. The format hint (may be NULL) receives the result format
// of the first function called while it still holds -1.
int CheckExpression(int sheet, const WCHAR* text, int start, int end, ExpressionUnionFlag unionFlag, int* formatHint);
// The position after the call or constant at start, or -1.
int CheckFunctionCall(int sheet, const WCHAR* text, int start, int end, int* formatHint);
// The arguments of a call, as one walk of the checker finds them.
enum { CALL_ARGUMENT_SLOTS = 30 };
struct CallArguments {
    int count;                          // arguments read before the ")" (or before the check failed)
    int starts[CALL_ARGUMENT_SLOTS];    // each argument's span [start, end) in the text
    int ends[CALL_ARGUMENT_SLOTS];
};
// Checks the argument list of the call named at start by its letters: the
// position after its ")", or -1; found receives the spans of the arguments read.
int FindCallArguments(int sheet, const WCHAR* text, int start, int end, const char* letters, CallArguments* found);
// The position after the next operand (see SkipBlanksToOperator for what follows it).
int SkipOperand(int sheet, const WCHAR* text, int start, int end);
// The position after the number literal at start (without sign).
int SkipNumberLiteral(const WCHAR* text, int start, int end);
// SkipNumberLiteral that also sets *bad when a decimal separator or an
// exponent mark has no digit after it (the position then stops before it).
int ScanNumberLiteral(const WCHAR* text, int start, int end, int* bad);
// The position after the next "(" and the blanks behind it (end when none).
int SkipOpenParen(const WCHAR* text, int start, int end);
// 1 when the upper-case keyword stands at the position (text folded to upper case).
int MatchKeywordAt(const WCHAR* text, int position, int end, const WCHAR* keyword);
// 0 for an empty span; otherwise 1 and, when out is given, the span as a
// constant: a logical, an error, a number, or the text without surrounding quotes.
int ClassifyConstant(const WCHAR* text, int start, int end, CellValue* out);

// Absolute parts of a parsed reference (written with "$" in A1 notation).
enum ReferenceFlag : uint32_t {
    REF_LAST_COLUMN_ABSOLUTE = 1,
    REF_LAST_ROW_ABSOLUTE = 2,
    REF_FIRST_COLUMN_ABSOLUTE = 4,
    REF_FIRST_ROW_ABSOLUTE = 8,
};
enum ReferenceNotation { REF_R1C1 = 0, REF_A1 = 1 };
// Whether a "!" with no sheet name before it means the active sheet.
enum BareSheetPrefix { BARE_PREFIX_REFUSED = 0, BARE_PREFIX_ACTIVE_SHEET = 1 };
// The position where the reference at start ends, or -1; the sheet is -1 when
// none is written. Flags receive ReferenceFlag bits.
int ParseReference(const WCHAR* text, int start, int end, SheetRange* out, uint32_t* flags,
                   ReferenceNotation notation);
// The position after the column letters; column receives A = 0 ... (-1 for none).
int ParseColumnLetters(const WCHAR* text, int start, int end, int* column);
// The position after a sheet prefix and its blanks (or where the text begins
// when there is none) with the sheet or -1; -1 for an empty text or a bad quoted prefix.
int ParseSheetPrefix(const WCHAR* text, int start, int end, BareSheetPrefix bare, int* sheet);
// Index of the first worksheet or macro sheet with that name (A-Z folded), or -1.
int FindRefSheetByName(const WCHAR* name, int length);
// The sheets of a reference over a range of sheets, in the order written.
struct SheetSpan {
    int16_t first;
    int16_t last;
};
// The position where a reference over a range of sheets at start ends
// ("Sheet1:Sheet3!A1:B2", "'My Sheet:Sheet3'!A1"), as ParseReference gives
// it, with both sheets and the range (its sheet the first); -1 when none
// stands there or a sheet is unknown.
int ParseSheetSpanReference(const WCHAR* text, int start, int end, SheetSpan* span, SheetRange* out,
                            uint32_t* flags);
// The index of each sheet of the span in sheet order, from the earlier of its
// two sheets to the later one, skipping sheets that hold no cells (charts).
int NextSheetOfSpan(const SheetSpan* span, int previous);
// The position after the defined name at start (sheet-level before
// workbook-level for the sheet), or -1.
int ParseDefinedNameRef(int sheet, const WCHAR* text, int start, int end, int16_t* nameIndex);
// The first workbook-level and the first sheet-level defined name with that
// name and a definition; each -1 when absent.
void FindDefinedName(const WCHAR* name, int length, int sheet, int* workbookIndex, int* sheetIndex);
// Between these two (they nest) the current workbook's names do not change,
// and FindDefinedName answers from an index built at the outermost Begin,
// not by scanning the names (a save compiles every formula, each asking).
// Without memory for the index, or for another workbook, it scans.
void BeginNameLookups();
void EndNameLookups();
// 1 when the whole text is a reference, or a defined name whose definition is
// one; a reference without a sheet gets the default sheet. 0 otherwise.
int ResolveRangeText(const WCHAR* text, SheetRange* out, ReferenceNotation notation, int defaultSheet);
// 1 when a sheet name must be written in apostrophes in a formula.
int NameNeedsQuotes(const WCHAR* sheetName);

// Evaluator recursions (operands, parentheses, arguments, defined names)
// beyond which evaluation gives #VALUE! instead of exhausting the stack; names
// that refer to each other end here.
enum { EVALUATION_DEPTH_LIMIT = 400 };
// Evaluator steps (operands, groups, arguments, names) one formula may take,
// beyond which the rest of it gives #VALUE!, so that no text keeps the program
// busy for long.
enum { EVALUATION_WORK_LIMIT = 1000000 };
// Drops the values of defined names kept for the running evaluation (after a
// macro ran in it, which may have changed names or cells).
void ForgetNameValues();
// Evaluates the span into out (overwritten, whatever it held); the value may be
// of any kind, areas and arrays included.
void EvaluateExpression(const WCHAR* text, int start, int end, CellValue* out, EvalContext* context);
// EvaluateExpression narrowed to the one value a cell holds.
void EvaluateFormula(const WCHAR* text, int start, int end, CellValue* out, EvalContext* context);
// Reads a number literal with an optional sign at p into out (a number, or
// #NUM! when it overflows); the position after it.
int EvaluateNumberLiteral(const WCHAR* text, int p, int end, CellValue* out);
// The recursions of the text evaluator now running, against EVALUATION_DEPTH_LIMIT.
int CurrentEvaluationDepth();
// Joins two single values as & does: out receives the text, or an error
// (#VALUE! past the text limit, #N/A without memory); the operands are working
// values that may be converted in place and are freed by the caller.
void ConcatenateValues(CellValue* out, CellValue* left, CellValue* right);

// The operators of formulas as the evaluator applies them: the value
// operators in the order of the evaluator's table, then the reference ones.
enum FormulaOperator : uint8_t {
    FORMULA_OP_GREATER_EQUAL,
    FORMULA_OP_LESS_EQUAL,
    FORMULA_OP_NOT_EQUAL,
    FORMULA_OP_ADD,
    FORMULA_OP_SUBTRACT,
    FORMULA_OP_MULTIPLY,
    FORMULA_OP_DIVIDE,
    FORMULA_OP_REMAINDER,
    FORMULA_OP_POWER,
    FORMULA_OP_CONCAT,
    FORMULA_OP_EQUAL,
    FORMULA_OP_LESS,
    FORMULA_OP_GREATER,
    FORMULA_OP_UNION,           // the list separator
    FORMULA_OP_INTERSECTION,    // a blank
    FORMULA_OP_RANGE,           // ":"
    FORMULA_OP_NONE,            // a character that applies nothing
};
// The value operator spelt at the position (*length its length, 1 for none), or FORMULA_OP_NONE.
FormulaOperator FindValueOperator(const WCHAR* text, int position, int end, int* length);
// The reference operator the character stands for, or FORMULA_OP_NONE.
FormulaOperator FindReferenceOperator(WCHAR c);
// Combines out (the left operand) with the evaluated right operand as the
// operator does; both are consumed and the result is left in out.
void ApplyFormulaOperator(FormulaOperator op, CellValue* out, CellValue* right, EvalContext* context);
// The postfix percent applied to out.
void ApplyPercentOperator(CellValue* out, EvalContext* context);
// The length of the operator at the position: 2 for >=, <= and <>, else 1.
int OperatorLength(const WCHAR* text, int position, int end);
// The end of a right operand that starts with the operator at `position` and
// takes in everything that binds tighter than `precedence`.
int ScanTighterOperand(int sheet, const WCHAR* text, int position, int end, int precedence);
// A defined name: its definition, moved from A1 to the evaluating cell, is
// evaluated in the same context, once per evaluation; every use gets a copy.
void EvaluateDefinedName(int nameIndex, CellValue* out, EvalContext* context);
// An array constant from its "{" into out: the position after "}" and its
// blanks. Its elements are constants, not evaluated; a text whose rows differ
// in length (which the checker refuses) gives #VALUE!. With out NULL only the
// position is found.
int EvaluateArrayConstant(const WCHAR* text, int open, int end, CellValue* out, EvalContext* context);
// Anything but an area, a list of areas or an error becomes #REF!.
void KeepOnlyReference(CellValue* out);
// Evaluates one span from some form of it (its text, or a compiled program).
typedef void (*SpanEvaluator)(const void* span, CellValue* out, EvalContext* context);
// Runs the evaluator as EvaluateExpression does around a span (the depth and
// work limits, the outermost evaluation's names): out is overwritten.
void EvaluateSpanWith(SpanEvaluator evaluate, const void* span, CellValue* out, EvalContext* context);
// The same as EvaluateFormula does it: in a scope of its own, narrowed to one value.
void EvaluateFormulaWith(SpanEvaluator evaluate, const void* span, CellValue* out, EvalContext* context);

// Compiled forms of formulas, kept beside the text. A formula of cell
// references on its own sheet, numbers, text constants, + - * / ^ &, signs
// and parentheses runs from a small program of its own; any other formula of
// a worksheet runs from a tree of its spans, operands and calls resolved once,
// which applies the evaluator's own operations in the evaluator's order.
// Compiles the formula of a cell whose text has just been classified as a
// formula and keeps the program, or notes that the text evaluator computes it.
// A formula with no code gets its tree when it is computed a second time
// (PROGRAM_TREE_NEXT), so that one computed once costs no compilation.
void CompileFormulaProgram(int sheet, Cell* cell);
// Computes the cell (inArray: it lies in an array formula) from its kept
// program when the program still matches the text, the regional separators,
// the names and the sheets; 1 with the value in out, or 0 (out untouched, a
// stale program dropped) when the text must be evaluated.
int RunFormulaProgram(int sheet, Cell* cell, int inArray, CellValue* out);
// Frees the program kept for the cell; its next evaluation compiles it again.
void DropFormulaProgram(Cell* cell);
// 1 when the cell keeps a code of cell references, which NextProgramCell lists.
int ProgramListsCells(const Cell* cell);
// The tree of a formula on a worksheet (C heap), or NULL when the text
// evaluator must compute it (or there is no memory; no box is shown).
FormulaTree* CompileFormulaTree(int sheet, const WCHAR* text);
// Computes the formula from its tree as EvaluateFormula computes it from its text.
void RunFormulaTree(const FormulaTree* tree, CellValue* out, EvalContext* context);
// The same as EvaluateExpression computes the whole text: the value may be of any kind.
void RunFormulaTreeExpression(const FormulaTree* tree, CellValue* out, EvalContext* context);
void FreeFormulaTree(FormulaTree* tree);
// The cells a kept program reads, in the order its text names them: from
// *position 0, 1 with the next one's row and column (and *position moved on),
// or 0 after the last one or when no program is kept.
int NextProgramCell(const Cell* cell, int* position, int* row, int* column);
// EvaluateExpression where a reference is required: anything but an area, a
// list of areas or an error becomes #REF!.
void EvaluateReferenceText(const WCHAR* text, int start, int end, CellValue* out, EvalContext* context);

// Rewriting the references of a formula text.
// REWRITE_SHEET_DELETED: the sheet whose index is `rows` is about to go; a
// reference over a range of sheets that ends on it ends on its neighbour
// inside the range instead (#REF! when it was the only sheet).
enum FormulaRewriteMode {
    REWRITE_SHIFT = 1,
    REWRITE_COPY = 2,
    REWRITE_REANCHOR = 3,
    REWRITE_RULE_SHIFT = 4,
    REWRITE_SHEET_DELETED = 5,
    REWRITE_SHEET_RENAMED = 6,  // through RenameSheetInFormulaText only
};
// Whether a reanchored reference without a sheet gets the formula's sheet written.
enum RewriteQualify { REWRITE_KEEP_SHEETS = 0, REWRITE_QUALIFY = 1 };
// The text with its references moved by rows and columns (the text given when
// nothing changed; otherwise a new text, the given one freed); NULL after the
// out-of-memory box, with the given text untouched.
WCHAR* AdjustFormulaRefs(FormulaRewriteMode mode, int formulaSheet, WCHAR* text, const CellRange* range, int rows,
                         int columns, RewriteQualify qualify);
// AdjustFormulaRefs that leaves the given text alone: the same pointer when
// nothing changed, else a new text the caller owns; NULL after the box.
WCHAR* RewriteFormulaRefs(FormulaRewriteMode mode, int formulaSheet, const WCHAR* text, const CellRange* range,
                          int rows, int columns, RewriteQualify qualify);
// The formula text with every reference that names the sheet (alone or as an
// end of a range of sheets) naming it by the new name instead, quoted as
// needed, the rest of the text as it stands; called while the sheet still
// bears its old name. The same pointer when nothing names the sheet, else a
// new text the caller owns; NULL after the out-of-memory box.
WCHAR* RenameSheetInFormulaText(int formulaSheet, const WCHAR* text, int sheet, const WCHAR* newName);
// A new copy of the text whose relative references are moved by row and
// column; NULL after the out-of-memory box. The caller frees it.
WCHAR* ReanchorFormula(const WCHAR* text, uint16_t row, uint8_t column);
// Adds the distance to both corners of the range, in place, without checks.
void OffsetRange(CellRange* range, int rows, int columns);
// Rebuilds the precedents of every formula of the current workbook that uses
// the defined name and marks it and its dependents dirty.
void RefreshNameUsers(const WCHAR* name);
// A list of doubles collected from function arguments; the options are set
// by the caller before the first collection.
struct NumberList {
    int32_t numbersOnly;    // 1: only cell values that are numbers; 0: every cell value coerced
    int32_t stopAtError;    // 1: the first error ends the collection
    int32_t skipSubtotals;  // 1: skip cells whose text holds "SUBTOTAL(" (numbers only)
    int32_t hiddenRows;     // 0 all rows, 1 skip hidden rows, 2 skip them when the sheet is filtered
    double* values;         // owned by the caller
    int32_t count;
    int32_t capacity;
    CellValue error;        // empty, or the error that stopped the collection
};
// Sorts the list ascending in place.
void SortNumberList(NumberList* list);

// Function calls: numbers of one argument into a list (see NumberList).
void CollectNumbers(const CellValue* value, int sheet, NumberList* list);
void AppendNumbers(const CellValue* value, int sheet, NumberList* list);
// AppendNumbers for each present argument slot first..last; 1, or 0 with the
// error that ended the collection in result and the list's numbers freed.
int AppendSlotNumbers(const CellValue* args, int first, int last, int sheet, NumberList* list, CellValue* result);

// ---------------------------------------------------------------------------
// Formula utilities
// ---------------------------------------------------------------------------

enum WildcardCase { WILDCARD_IGNORE_CASE = 0, WILDCARD_CASE_SENSITIVE = 1 };
// 1 when the whole text matches the pattern (* ? and ~ escapes).
int WildcardMatch(const WCHAR* pattern, const WCHAR* text, WildcardCase sensitivity);
// The serial `count` weekdays (Monday to Friday) away; count may be negative.
int32_t AddWeekdays(int32_t serial, int32_t count);
// 1 when both are NULL or both are equal unit for unit.
int AreWideStringsEqual(const WCHAR* a, const WCHAR* b);
// 1 when the worksheet is filtered in place or has an AutoFilter criterion in use.
int SheetHasActiveFilter(int sheetIndex);
// The largest row among the last cell, the last row record and the merged ranges.
int LastUsedRow(int sheetIndex);
// Lowers the range's last row to LastUsedRow; returns LastUsedRow.
int ClampRangeToUsedRows(SheetRange* range);
// The input text of the cell of the current workbook's sheet, or NULL when there is no cell.
const WCHAR* GetCellTextOrNull(int sheetIndex, int row, int column);

