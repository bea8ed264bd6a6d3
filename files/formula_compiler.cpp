// The formula compiler: formula text as the model keeps it into BIFF8, BIFF5
// or Pocket Excel tokens, the values of constant arrays going to a data buffer
// of their own. Called by the workbook writers, by the engines that bring a
// text into canonical form through FormulaFromTokens, and by the model (the
// short form of CompileFormula). It splits a text with the model's own
// scanners (CheckExpression, SkipOperand, ParseReference, the catalogue
// lookups), so it sees operands exactly where the evaluator does.
#include "files/workbook_file.h"
#include "files/files.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/services.h"
#include "workbook/arithmetic.h"

#include <math.h>
#include <string.h>
#include <wchar.h>

// Levels of CompileOperand beyond which a text (one the checker never saw)
// is refused rather than run the stack out.
enum { COMPILE_DEPTH_LIMIT = 400 };

// The functions whose call makes a formula volatile: CELL, INDIRECT, INFO,
// NOW, OFFSET, RAND, TODAY.
static const uint16_t VolatileFunctions[] = {125, 148, 244, 74, 78, 63, 221};

// Where 3-D references get their sheet numbers: files number them as their
// EXTERNSHEET table does, the model reads its own sheet indexes.
enum SheetNumbering { NUMBER_EXTERN_SHEETS = 0, NUMBER_MODEL_SHEETS = 1 };

// A buffer being filled; a write that does not fit fails the whole compilation.
struct TokenSink {
    uint8_t* bytes;
    uint16_t* length;
    int capacity;
    int* failed;
};

// The argument record of the recursive compiler; every level passes it down
// unchanged but for the span and the class.
struct CompileContext {
    int sheet;              // the formula's sheet; -1 for workbook-level text
    const WCHAR* text;
    int start;              // the span to compile
    int end;
    TokenSink* tokens;
    TokenSink* data;        // constant-array values
    int version;            // FORMULA_BIFF8 or FORMULA_BIFF5
    OperandClass operandClass;
    int target;             // a FormulaTarget: the string forms
    int relative;           // references that are not fully absolute become tRefN and tAreaN
    int array;              // an array formula: value arguments take the array class
    SheetNumbering numbering;
    int* depth;             // CompileOperand levels open
};

// ---------------------------------------------------------------------------
// Emitting bytes
// ---------------------------------------------------------------------------

// Reserves n bytes at the end of the sink; NULL (the compilation failed) when they do not fit.
static uint8_t* ReserveBytes(TokenSink* sink, int n)
{
    if (*sink->failed || *sink->length + n > sink->capacity) {
        *sink->failed = 1;
        return NULL;
    }
    uint8_t* at = sink->bytes + *sink->length;
    *sink->length = (uint16_t)(*sink->length + n);
    return at;
}

static void EmitByte(TokenSink* sink, int value)
{
    uint8_t* at = ReserveBytes(sink, 1);
    if (at) at[0] = (uint8_t)value;
}

static void EmitTokenU16(TokenSink* sink, int value)
{
    uint8_t* at = ReserveBytes(sink, 2);
    if (!at) return;
    at[0] = (uint8_t)(value & 0xFF);
    at[1] = (uint8_t)((value >> 8) & 0xFF);
}

static void EmitTokenDouble(TokenSink* sink, double value)
{
    uint8_t* at = ReserveBytes(sink, 8);
    if (at) memcpy(at, &value, 8);
}

static void EmitZeroBytes(TokenSink* sink, int n)
{
    uint8_t* at = ReserveBytes(sink, n);
    if (at) memset(at, 0, (size_t)n);
}

static void Fail(const CompileContext* c)
{
    *c->tokens->failed = 1;
}

static int Failed(const CompileContext* c)
{
    return *c->tokens->failed;
}

// 1 when every character is below 256, so one byte each holds it.
static int FitsInBytes(const WCHAR* characters, int count)
{
    for (int i = 0; i < count; i++) {
        if (characters[i] > 0xFF) return 0;
    }
    return 1;
}

// The characters, one byte each or UTF-16.
static void EmitCharacters(TokenSink* sink, const WCHAR* characters, int count, int wide)
{
    for (int i = 0; i < count; i++) {
        if (wide) {
            EmitTokenU16(sink, characters[i]);
        } else {
            EmitByte(sink, characters[i] & 0xFF);
        }
    }
}

// Whether a string is written with its flags byte and, if so, in UTF-16.
struct StringForm {
    int flagged;
    int wide;
};

static StringForm ChooseStringForm(const CompileContext* c, const WCHAR* characters, int count)
{
    if (c->target == TARGET_POCKET) return {1, 1};
    if (c->version == FORMULA_BIFF8) return {1, !FitsInBytes(characters, count)};
    return {0, 0};
}

// BIFF5 text in the workbook's code page, its byte count first: a text of
// more than 255 bytes does not compile.
static void EmitCodePageString(const CompileContext* c, TokenSink* sink, const WCHAR* characters, int count)
{
    uint8_t bytes[255];
    int n = count > 255 ? -1 : NarrowCodePageText(characters, count, bytes, 255);
    if (n < 0) {
        Fail(c);
        return;
    }
    EmitByte(sink, n);
    for (int i = 0; i < n; i++) EmitByte(sink, bytes[i]);
}

static void EmitStringToken(const CompileContext* c, const WCHAR* characters, int count)
{
    // The one-byte count cannot say more; such a text does not compile.
    if (count > 255) {
        Fail(c);
        return;
    }
    StringForm form = ChooseStringForm(c, characters, count);
    if (!form.flagged) {
        EmitByte(c->tokens, tStr);
        EmitCodePageString(c, c->tokens, characters, count);
        return;
    }
    EmitByte(c->tokens, tStr);
    EmitByte(c->tokens, count);
    if (form.flagged) EmitByte(c->tokens, form.wide);
    EmitCharacters(c->tokens, characters, count, form.wide);
}

// The id of an operand token in the context's class.
static int ClassedId(const CompileContext* c, int id)
{
    if (c->operandClass == CLASS_VALUE) return id + TOKEN_VALUE_CLASS;
    if (c->operandClass == CLASS_ARRAY) return id + TOKEN_ARRAY_CLASS;
    return id;
}

// ---------------------------------------------------------------------------
// Operands
// ---------------------------------------------------------------------------

static int CompileOperand(CompileContext c);

// The bare word at start: up to the next list separator or ")", as a string.
static int CompileBareWord(const CompileContext* c, int start)
{
    WCHAR list = FormulaListSeparator();
    int p = start;
    while (p < c->end && c->text[p] != list && c->text[p] != L')') p++;
    EmitStringToken(c, c->text + start, p - start);
    return p;
}

static int CompileNumber(const CompileContext* c, int start)
{
    const WCHAR* text = c->text;
    int digits = (text[start] == L'+' || text[start] == L'-') ? start + 1 : start;
    int after = SkipNumberLiteral(text, digits, c->end);
    double value;
    if (after == digits || !ParseNumberText(text, start, after, &value, NUMBER_NO_THOUSANDS)) {
        return CompileBareWord(c, start);
    }
    if (value == 0 && text[start] == L'-') {
        // Minus zero keeps its sign as the operator it was written with.
        EmitByte(c->tokens, tInt);
        EmitTokenU16(c->tokens, 0);
        EmitByte(c->tokens, tUminus);
    } else if (!isfinite(value)) {
        // No cell can hold it: the number is the error it evaluates to.
        EmitByte(c->tokens, tErr);
        EmitByte(c->tokens, ErrorCodeToTokenByte(ERR_NUM));
    } else if (value >= 0 && value <= 65535 && value == floor(value)) {
        EmitByte(c->tokens, tInt);
        EmitTokenU16(c->tokens, (int)value);
    } else {
        EmitByte(c->tokens, tNum);
        EmitTokenDouble(c->tokens, value);
    }
    return after;
}

// The string at the quote: its characters up to the next quote or the end.
static int CompileString(const CompileContext* c, int quote)
{
    int close = FindCharFrom(c->text, L'"', quote + 1);
    if (close < 0 || close >= c->end) close = c->end;
    EmitStringToken(c, c->text + quote + 1, close - quote - 1);
    return close < c->end ? close + 1 : c->end;
}

// One element of a constant array as a typed value in the data buffer.
static void EmitArrayValue(const CompileContext* c, int start, int end)
{
    CellValue value = {};
    if (!ClassifyConstant(c->text, start, end, &value)) {
        Fail(c);
        return;
    }
    TokenSink* data = c->data;
    if (value.type == VAL_NUMBER) {
        EmitByte(data, 1);
        EmitTokenDouble(data, value.number);
    } else if (value.type == VAL_TEXT) {
        int count = (int)wcslen(value.text);
        StringForm form = ChooseStringForm(c, value.text, count);
        EmitByte(data, 2);
        if (form.flagged) {
            EmitTokenU16(data, count);
            EmitByte(data, form.wide);
            EmitCharacters(data, value.text, count, form.wide);
        } else {
            EmitCodePageString(c, data, value.text, count);
        }
    } else if (value.type == VAL_LOGICAL) {
        EmitByte(data, 4);
        EmitByte(data, value.logical ? 1 : 0);
        EmitZeroBytes(data, 7);
    } else {
        EmitByte(data, 16);
        EmitByte(data, ErrorCodeToTokenByte(value.type == VAL_ERROR ? value.error : ERR_NA));
        EmitZeroBytes(data, 7);
    }
    FreeCellValue(&value);
}

// A constant array from its "{": tArray in the tokens, its size and values in
// the data. A ragged or empty array, which the checker refuses, does not compile.
static int CompileArrayConstant(const CompileContext* c, int open)
{
    const WCHAR* text = c->text;
    WCHAR columnSeparator = FormulaColumnSeparator();
    EmitByte(c->tokens, c->operandClass == CLASS_VALUE ? tArray + TOKEN_VALUE_CLASS : tArray + TOKEN_ARRAY_CLASS);
    EmitZeroBytes(c->tokens, 7);
    uint8_t* head = ReserveBytes(c->data, 3);
    int columns = 0, rows = 0, count = 0;
    int p = open + 1;
    int closed = 0;
    while (!closed && !Failed(c)) {
        p = SkipBlanks(text, p, c->end);
        int elementEnd = p < c->end ? CheckExpression(c->sheet, text, p, c->end, EXPR_LIST_ENDS, NULL) : -1;
        if (elementEnd < 0 || elementEnd >= c->end) break;
        EmitArrayValue(c, p, elementEnd);
        count++;
        WCHAR separator = text[elementEnd];
        p = elementEnd + 1;
        if (separator == columnSeparator) continue;
        if (rows == 0) columns = count;
        if (count != columns) break;
        rows++;
        count = 0;
        if (separator == L'}') {
            closed = 1;
        } else if (separator != L';') {
            break;
        }
    }
    if (!closed || columns > 256 || rows > 65535) {
        Fail(c);
        return c->end;
    }
    if (head) {
        // BIFF5 holds the plain counts (256 columns as 0), the other forms each less 1.
        int less = c->version == FORMULA_BIFF5 && c->target != TARGET_POCKET ? 0 : 1;
        head[0] = (uint8_t)(columns - less);
        head[1] = (uint8_t)((rows - less) & 0xFF);
        head[2] = (uint8_t)((rows - less) >> 8);
    }
    return SkipBlanks(text, p, c->end);
}

// The flags byte of a BIFF8 corner, or the high bits of a BIFF5 row word.
static int RelativeBits(int rowAbsolute, int columnAbsolute)
{
    return (columnAbsolute ? 0 : 0x40) | (rowAbsolute ? 0 : 0x80);
}

struct CompiledCorner {
    int row;
    int column;
    int rowAbsolute;
    int columnAbsolute;
};

static void EmitRowWord(const CompileContext* c, const CompiledCorner* corner)
{
    EmitTokenU16(c->tokens, (corner->row & 0x3FFF) | (RelativeBits(corner->rowAbsolute, corner->columnAbsolute) << 8));
}

static void EmitColumnAndFlags(const CompileContext* c, const CompiledCorner* corner)
{
    EmitByte(c->tokens, corner->column);
    EmitByte(c->tokens, RelativeBits(corner->rowAbsolute, corner->columnAbsolute));
}

// The body of one cell: BIFF8 row and column word, BIFF5 row word and column byte.
static void EmitCellBody(const CompileContext* c, const CompiledCorner* corner)
{
    if (c->version == FORMULA_BIFF8) {
        EmitTokenU16(c->tokens, corner->row);
        EmitColumnAndFlags(c, corner);
    } else {
        EmitRowWord(c, corner);
        EmitByte(c->tokens, corner->column);
    }
}

// The body of an area: both rows first, then both columns.
static void EmitAreaBody(const CompileContext* c, const CompiledCorner* first, const CompiledCorner* last)
{
    if (c->version == FORMULA_BIFF8) {
        EmitTokenU16(c->tokens, first->row);
        EmitTokenU16(c->tokens, last->row);
        EmitColumnAndFlags(c, first);
        EmitColumnAndFlags(c, last);
    } else {
        EmitRowWord(c, first);
        EmitRowWord(c, last);
        EmitByte(c->tokens, first->column);
        EmitByte(c->tokens, last->column);
    }
}

// The EXTERNSHEET field of a 3-D reference to the sheets sheet to lastSheet;
// BIFF5 adds the sheet range.
static void EmitSheetFields(const CompileContext* c, int sheet, int lastSheet, int bare)
{
    int index;
    if (c->numbering == NUMBER_MODEL_SHEETS) {
        index = sheet;
    } else if (lastSheet != sheet && c->version == FORMULA_BIFF8) {
        index = GetExternSheetRangeIndex(sheet, lastSheet);
        if (index < 0) Fail(c);
    } else {
        index = GetExternSheetIndex(c->version, bare ? -3 : sheet);
    }
    EmitTokenU16(c->tokens, index);
    if (c->version != FORMULA_BIFF8) {
        EmitZeroBytes(c->tokens, 8);
        EmitTokenU16(c->tokens, sheet);
        EmitTokenU16(c->tokens, lastSheet);
    }
}

// A single cell without a sheet in the reference class stays a reference
// only where a range, an intersection or nothing follows it.
static int SingleCellStaysReference(const CompileContext* c, int after)
{
    if (after >= c->end) return 1;
    WCHAR next = c->text[after];
    if (next == L':') return c->text[after - 1] != L' ';
    return next == L' ';
}

// The reference of the range; a 3-D one spans its sheet to lastSheet.
static void EmitReference(const CompileContext* c, int start, int after, const SheetRange* range, int lastSheet,
                          uint32_t flags)
{
    CompiledCorner first = {range->range.firstRow, range->range.firstColumn, (flags & REF_FIRST_ROW_ABSOLUTE) != 0,
                            (flags & REF_FIRST_COLUMN_ABSOLUTE) != 0};
    CompiledCorner last = {range->range.lastRow, range->range.lastColumn, (flags & REF_LAST_ROW_ABSOLUTE) != 0,
                           (flags & REF_LAST_COLUMN_ABSOLUTE) != 0};
    int single = first.row == last.row && first.column == last.column && first.rowAbsolute == last.rowAbsolute &&
                 first.columnAbsolute == last.columnAbsolute;
    if (range->sheet >= 0) {
        int bare = c->text[start] == L'!';
        if (single) {
            EmitByte(c->tokens, c->operandClass == CLASS_REFERENCE ? tRef3d : tRef3d + TOKEN_VALUE_CLASS);
            EmitSheetFields(c, range->sheet, lastSheet, bare);
            EmitCellBody(c, &first);
        } else {
            int arrayId = c->version == FORMULA_BIFF8 ? tArea3d : tArea3d + TOKEN_VALUE_CLASS;
            int id = c->operandClass == CLASS_REFERENCE ? tArea3d
                     : c->operandClass == CLASS_VALUE   ? tArea3d + TOKEN_VALUE_CLASS
                                                        : arrayId;
            EmitByte(c->tokens, id);
            EmitSheetFields(c, range->sheet, lastSheet, bare);
            EmitAreaBody(c, &first, &last);
        }
        return;
    }
    int absolute = single ? first.rowAbsolute && first.columnAbsolute : flags == 15;
    int offsets = c->relative && !absolute;
    if (single) {
        int id = offsets ? tRefN : tRef;
        int reference = c->operandClass == CLASS_REFERENCE && SingleCellStaysReference(c, after);
        EmitByte(c->tokens, reference ? id : id + TOKEN_VALUE_CLASS);
        EmitCellBody(c, &first);
    } else {
        EmitByte(c->tokens, ClassedId(c, offsets ? tAreaN : tArea));
        EmitAreaBody(c, &first, &last);
    }
}

// Zero bytes after a name index: 2 in BIFF8, 12 in BIFF5.
static void EmitNameTail(const CompileContext* c)
{
    EmitZeroBytes(c->tokens, c->version == FORMULA_BIFF8 ? 2 : 12);
}

// A defined name: tName, or tNameX for a sheet-level name written with its sheet.
static void EmitDefinedName(const CompileContext* c, int start, int nameIndex)
{
    int prefixSheet;
    ParseSheetPrefix(c->text, start, c->end, BARE_PREFIX_REFUSED, &prefixSheet);
    if (prefixSheet >= 0 && CurrentWorkbook()->names[nameIndex].scope != 0) {
        EmitByte(c->tokens, ClassedId(c, tNameX));
        EmitTokenU16(c->tokens, GetExternSheetIndex(c->version, -2));
        if (c->version != FORMULA_BIFF8) EmitZeroBytes(c->tokens, 8);
    } else {
        EmitByte(c->tokens, ClassedId(c, tName));
    }
    EmitTokenU16(c->tokens, nameIndex + 1);
    EmitNameTail(c);
}

// The class of argument `index` by its ArgumentType letter.
static OperandClass ArgumentClass(const CompileContext* c, const char* letters, int index)
{
    char letter = index < (int)strlen(letters) ? letters[index] : 'V';
    if (letter >= 'a' && letter <= 'z') letter = (char)(letter - 'a' + 'A');
    if (strchr("BCEPRU", letter)) return CLASS_REFERENCE;
    if (letter == 'Q') return CLASS_ARRAY;
    return c->array ? CLASS_ARRAY : CLASS_VALUE;
}

// Where the argument that begins at p ends: the first list separator or ")"
// outside parentheses, braces, strings and quoted sheet names; c->end when
// none. The syntax checker stops inside the call of a function it does not
// know, which this scan passes over.
static int ScanArgumentEnd(const CompileContext* c, int p)
{
    const WCHAR* text = c->text;
    WCHAR list = FormulaListSeparator();
    int depth = 0;
    for (; p < c->end; p++) {
        WCHAR ch = text[p];
        if (ch == L'"' || ch == L'\'') {
            int close = FindCharFrom(text, ch, p + 1);
            if (close < 0 || close >= c->end) return c->end;
            p = close;
        } else if (ch == L'(' || ch == L'{') {
            depth++;
        } else if (ch == L')' || ch == L'}') {
            if (depth == 0) return p;
            depth--;
        } else if (ch == list && depth == 0) {
            return p;
        }
    }
    return c->end;
}

// Compiles the arguments of the call named at start, each in the class of its
// letter (all in the value class when letters is NULL); the argument count.
static int CompileArguments(const CompileContext* c, int start, const char* letters)
{
    const WCHAR* text = c->text;
    WCHAR list = FormulaListSeparator();
    int p = SkipOpenParen(text, start, c->end);
    if (p >= c->end || text[p] == L')') return 0;
    int count = 0;
    for (;;) {
        int argumentEnd = CheckExpression(c->sheet, text, p, c->end, EXPR_LIST_ENDS, NULL);
        int scanned = ScanArgumentEnd(c, p);
        if (scanned > argumentEnd) argumentEnd = scanned;
        if (argumentEnd < 0 || count >= 0x7F) {
            Fail(c);
            return count;
        }
        if (SkipBlanks(text, p, argumentEnd) >= argumentEnd) {
            EmitByte(c->tokens, tMissArg);
        } else {
            CompileContext argument = *c;
            argument.start = p;
            argument.end = argumentEnd;
            argument.operandClass = letters ? ArgumentClass(c, letters, count) : CLASS_VALUE;
            CompileOperand(argument);
        }
        count++;
        if (argumentEnd >= c->end || text[argumentEnd] != list) return count;
        p = SkipBlanks(text, argumentEnd + 1, c->end);
    }
}

// tFuncVar that calls the name pushed before the arguments.
static void EmitNamedCall(const CompileContext* c, int count)
{
    EmitByte(c->tokens, tFuncVar + TOKEN_VALUE_CLASS);
    EmitByte(c->tokens, count + 1);
    EmitTokenU16(c->tokens, TOKEN_NAMED_CALL);
}

static int AllUpperCase(const char* letters)
{
    for (const char* l = letters; *l; l++) {
        if (*l < 'A' || *l > 'Z') return 0;
    }
    return 1;
}

static void CompileBuiltinCall(const CompileContext* c, int start, int row)
{
    const FunctionEntry* entry = &FunctionLibrary.functions[row];
    int word = FunctionBiffIndex(entry);
    int count = CompileArguments(c, start, entry->letters);
    int value = c->operandClass == CLASS_VALUE;
    if (word == 4 && count == 1) {
        // SUM of one argument is the attribute form.
        EmitByte(c->tokens, tAttr);
        EmitByte(c->tokens, ATTR_SUM);
        EmitTokenU16(c->tokens, 0);
    } else if (!(word & 0x8000) && AllUpperCase(entry->letters)) {
        EmitByte(c->tokens, value ? tFunc + TOKEN_VALUE_CLASS : tFunc);
        EmitTokenU16(c->tokens, word);
    } else {
        EmitByte(c->tokens, value ? tFuncVar + TOKEN_VALUE_CLASS : tFuncVar);
        EmitByte(c->tokens, count);
        EmitTokenU16(c->tokens, word);
    }
}

// The 1-based position of the add-in name in the workbook's list (A-Z
// folded); one past the list when it is not there.
static int AddInPosition(const WCHAR* name)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return 1;
    int length = (int)wcslen(name);
    for (int i = 0; i < book->addinCount; i++) {
        const WCHAR* entry = book->addins[i];
        if (entry && (int)wcslen(entry) == length && EqualTextNoCase(entry, name, length)) return i + 1;
    }
    return book->addinCount + 1;
}

// tNameX of the add-in name at the 1-based position of the workbook's list.
static void EmitAddInName(const CompileContext* c, int position)
{
    EmitByte(c->tokens, tNameX);
    if (c->version == FORMULA_BIFF8) {
        EmitTokenU16(c->tokens, GetExternSheetIndex(c->version, -1));
    } else {
        EmitTokenU16(c->tokens, 1);
        EmitZeroBytes(c->tokens, 8);
    }
    EmitTokenU16(c->tokens, position);
    EmitNameTail(c);
}

static void CompileAddInCall(const CompileContext* c, int start, int row)
{
    const FunctionEntry* entry = &FunctionLibrary.addIns[row];
    EmitAddInName(c, AddInPosition(entry->name));
    EmitNamedCall(c, CompileArguments(c, start, entry->letters));
}

static void CompileMacroCall(const CompileContext* c, int start, int nameIndex)
{
    EmitByte(c->tokens, tName);
    EmitTokenU16(c->tokens, nameIndex + 1);
    EmitNameTail(c);
    EmitNamedCall(c, CompileArguments(c, start, NULL));
}

// TRUE and FALSE as tBool, the error literals as tErr.
static void EmitLiteral(const CompileContext* c, int row)
{
    int code = ConstantTable[row].code;
    if (code == 34 || code == 35) {
        EmitByte(c->tokens, tBool);
        EmitByte(c->tokens, code == 34 ? 1 : 0);
    } else {
        EmitByte(c->tokens, tErr);
        EmitByte(c->tokens, -code);
    }
}

// The end of a call NAME(...) at start whose parentheses close before the
// end (strings and quoted sheet names skipped); -1 when the text is no call.
// *paren receives the position of the opening parenthesis.
static int FindCallEnd(const CompileContext* c, int start, int* paren)
{
    const WCHAR* text = c->text;
    int p = start;
    while (p < c->end && (IsNameChar(text[p]) || text[p] == L'.')) p++;
    if (p == start || p >= c->end || text[p] != L'(') return -1;
    *paren = p;
    int depth = 0;
    for (; p < c->end; p++) {
        WCHAR ch = text[p];
        if (ch == L'"' || ch == L'\'') {
            int close = FindCharFrom(text, ch, p + 1);
            if (close < 0 || close >= c->end) return -1;
            p = close;
        } else if (ch == L'(') {
            depth++;
        } else if (ch == L')' && --depth == 0) {
            return p + 1;
        }
    }
    return -1;
}

// A call of a defined name, or of a function this program does not know that
// the workbook lists as an add-in name (a file's user-defined functions and
// the functions written with a prefix), keeping its arguments: the end of the
// call, or -1 when the text at start is no such call.
static int CompileNamedCall(const CompileContext* c, int start)
{
    int paren;
    int end = FindCallEnd(c, start, &paren);
    if (end < 0 || paren - start > 255) return -1;
    int16_t nameIndex;
    if (ParseDefinedNameRef(c->sheet, c->text, start, paren, &nameIndex) == paren) {
        CompileMacroCall(c, start, nameIndex);
        return end;
    }
    WCHAR name[256];
    memcpy(name, c->text + start, (size_t)(paren - start) * sizeof(WCHAR));
    name[paren - start] = 0;
    Workbook* book = CurrentWorkbook();
    int position = AddInPosition(name);
    if (!book || position > book->addinCount) return -1;
    EmitAddInName(c, position);
    EmitNamedCall(c, CompileArguments(c, paren, NULL));
    return end;
}

// A name of the workbook that has no definition yet, spelt at start (A-Z
// folded; the sheet's own before the workbook's): its index, or -1; *after is
// where the name ends.
static int FindUndefinedName(const CompileContext* c, int start, int* after)
{
    Workbook* book = CurrentWorkbook();
    int q = start;
    while (q < c->end && IsNameChar(c->text[q]) && c->text[q] != L'!') q++;
    *after = q;
    if (!book || q == start) return -1;
    int found = -1;
    for (int i = 0; i < book->nameCount; i++) {
        const DefinedName& name = book->names[i];
        if (name.definition || !name.name || (int)wcslen(name.name) != q - start ||
            !EqualTextNoCase(name.name, c->text + start, q - start)) {
            continue;
        }
        if (name.scope == c->sheet + 1) return i;
        if (name.scope == 0 && found < 0) found = i;
    }
    return found;
}

// One sheet name of a range prefix at p: quoted (inner apostrophes doubled)
// or plain up to the stop character; its sheet index in *sheet and the
// position after it, or -1.
static int ParseRangeSheetName(const CompileContext* c, int p, WCHAR stop, int* sheet)
{
    const WCHAR* text = c->text;
    WCHAR name[32];
    int length = 0;
    int q = p;
    if (q < c->end && text[q] == L'\'') {
        for (q++;; q++) {
            if (q >= c->end) return -1;
            if (text[q] == L'\'') {
                if (q + 1 < c->end && text[q + 1] == L'\'') {
                    q++;
                } else {
                    break;
                }
            }
            if (length == 31) return -1;
            name[length++] = text[q];
        }
        q++;
    } else {
        while (q < c->end && text[q] != stop && text[q] != L'!' && IsNameChar(text[q]) && text[q] != L'\'') {
            if (length == 31) return -1;
            name[length++] = text[q++];
        }
    }
    if (length == 0) return -1;
    *sheet = FindRefSheetByName(name, length);
    return *sheet >= 0 ? q : -1;
}

// A reference over a range of sheets, "Sheet1:Sheet3!A1" or
// "'My Sheet':'Q1-Q2'!A1:B2", as the token decoder writes it: the position
// after it, or -1 when the text at start is none.
static int CompileSheetRangeReference(const CompileContext* c, int start)
{
    int first, last;
    int p = ParseRangeSheetName(c, start, L':', &first);
    if (p < 0 || p >= c->end || c->text[p] != L':') return -1;
    p = ParseRangeSheetName(c, p + 1, L'!', &last);
    if (p < 0 || p >= c->end || c->text[p] != L'!' || last == first) return -1;
    SheetRange range;
    uint32_t flags;
    int after = ParseReference(c->text, p + 1, c->end, &range, &flags, REF_A1);
    if (after < 0 || range.sheet >= 0) return -1;
    range.sheet = (int16_t)(first < last ? first : last);
    EmitReference(c, start, after, &range, first < last ? last : first, flags);
    return after;
}

// The operand that begins with a name character: a defined name, a reference
// or a bare word when no call or literal stands there, else the call or literal.
static int CompileNameOperand(const CompileContext* c, int start)
{
    const WCHAR* text = c->text;
    int callEnd = CheckFunctionCall(c->sheet, text, start, c->end, NULL);
    // A call of a function that the file brought as an add-in name goes back through that name.
    if (callEnd >= 0 && IsForeignFunctionCall(text, start, c->end)) callEnd = -1;
    if (callEnd < 0) {
        int namedCallEnd = CompileNamedCall(c, start);
        if (namedCallEnd >= 0) return namedCallEnd;
        int rangeEnd = CompileSheetRangeReference(c, start);
        if (rangeEnd >= 0) return rangeEnd;
        int16_t nameIndex;
        int after = ParseDefinedNameRef(c->sheet, text, start, c->end, &nameIndex);
        if (after >= 0) {
            EmitDefinedName(c, start, nameIndex);
            return after;
        }
        SheetRange range;
        uint32_t flags;
        after = ParseReference(text, start, c->end, &range, &flags, REF_A1);
        if (after >= 0) {
            EmitReference(c, start, after, &range, range.sheet, flags);
            return after;
        }
        int undefined = FindUndefinedName(c, start, &after);
        if (undefined >= 0) {
            EmitDefinedName(c, start, undefined);
            return after;
        }
        return CompileBareWord(c, start);
    }
    // The checker's end falls short of a call that holds a call it does not know.
    int paren;
    int scannedEnd = FindCallEnd(c, start, &paren);
    if (scannedEnd > callEnd) callEnd = scannedEnd;
    int row = FindBuiltinFunction(text, start, c->end, LOOKUP_CALL);
    if (row >= 0) {
        CompileBuiltinCall(c, start, row);
    } else if ((row = FindAddInFunction(text, start, c->end, LOOKUP_CALL)) >= 0) {
        CompileAddInCall(c, start, row);
    } else if ((row = FindErrorLiteral(text, start, c->end)) >= 0) {
        EmitLiteral(c, row);
        // The blanks after a literal may be the intersection operator.
        return start + (int)wcslen(ConstantTable[row].literal);
    } else if ((row = FindMacroNameCall(text, start, c->end)) >= 0) {
        CompileMacroCall(c, start, row);
    }
    return callEnd;
}

// ---------------------------------------------------------------------------
// Operators
// ---------------------------------------------------------------------------

// How an operator found in the text acts.
enum OperatorForm { FORM_INFIX = 0, FORM_SIGN = 1, FORM_POSTFIX_PERCENT = 2, FORM_INTERSECTION = 3 };

struct FoundOperator {
    int at;             // where its text begins
    int length;         // characters up to where its right-hand side begins
    WCHAR character;    // the first character (a blank for the intersection)
    OperatorForm form;
};

// The operator that follows an operand ending at `position`: the next
// operator character after blanks, else a blank that is the intersection. 0
// at the end of the span, at ")" or at anything else.
static int FindOperatorAfter(const CompileContext* c, int position, FoundOperator* out)
{
    const WCHAR* text = c->text;
    WCHAR list = FormulaListSeparator();
    int q = SkipBlanks(text, position, c->end);
    if (q >= c->end || text[q] == L')') return 0;
    WCHAR ch = text[q];
    if (!IsOperatorChar(ch)) {
        if (q == position) return 0;
        *out = {position, q - position, L' ', FORM_INTERSECTION};
        return 1;
    }
    int length = 1;
    if (q + 1 < c->end && ((ch == L'<' && (text[q + 1] == L'=' || text[q + 1] == L'>')) ||
                           (ch == L'>' && text[q + 1] == L'='))) {
        length = 2;
    }
    OperatorForm form = FORM_INFIX;
    if (ch == L'%') {
        int next = SkipBlanks(text, q + 1, c->end);
        if (next >= c->end || text[next] == list || text[next] == L')' || IsOperatorChar(text[next])) {
            form = FORM_POSTFIX_PERCENT;
        }
    }
    *out = {q, length, ch, form};
    return 1;
}

static int PrecedenceOf(const FoundOperator* op)
{
    return GetOperatorPrecedence(op->character, op->form == FORM_SIGN ? OPERATOR_UNARY : OPERATOR_BINARY);
}

// The token of an infix operator.
static int InfixTokenOf(const CompileContext* c, const FoundOperator* op)
{
    static const struct {
        const WCHAR* text;
        uint8_t token;
    } infix[] = {
        // text   token
        {L"^", tPower}, {L"*", tMul}, {L"/", tDiv}, {L"&", tConcat}, {L"=", tEQ}, {L"<", tLT}, {L"<=", tLE},
        {L"<>", tNE}, {L">", tGT}, {L">=", tGE}, {L"+", tAdd}, {L"-", tSub}, {L":", tRange},
    };
    if (op->form == FORM_INTERSECTION) return tIsect;
    if (op->character == FormulaListSeparator()) return tUnion;
    for (const auto& row : infix) {
        if ((int)wcslen(row.text) == op->length && wcsncmp(c->text + op->at, row.text, (size_t)op->length) == 0) {
            return row.token;
        }
    }
    return 0;
}

// The right-hand side of the operator over [start, end), then its token.
static void CompileOperator(const CompileContext* c, const FoundOperator* op, int start, int end)
{
    CompileContext right = *c;
    right.start = start;
    right.end = end;
    int reference = op->form == FORM_INFIX && (op->character == L':' || op->character == FormulaListSeparator());
    right.operandClass = reference ? CLASS_REFERENCE : CLASS_VALUE;
    CompileOperand(right);
    if (op->form == FORM_SIGN) {
        EmitByte(c->tokens, op->character == L'+' ? tUplus : tUminus);
    } else if (op->character == L'%') {
        // The remainder is MOD of the two operands.
        EmitByte(c->tokens, tFuncVar + TOKEN_VALUE_CLASS);
        EmitByte(c->tokens, 2);
        EmitTokenU16(c->tokens, 39);
    } else {
        EmitByte(c->tokens, InfixTokenOf(c, op));
    }
}

// The end of the operand after an operator's text.
static int SkipOperandAfter(const CompileContext* c, const FoundOperator* op)
{
    return SkipOperand(c->sheet, c->text, op->at + op->length, c->end);
}

// The operators after the operand that ends at `position`, by precedence
// climbing: an operator takes the next operand alone unless the operator
// after that binds tighter, so operators of equal precedence group from the
// left. A pending sign is the first operator. Returns where it stopped.
static int CompileOperators(const CompileContext* c, int position, int signPending)
{
    for (;;) {
        if (Failed(c)) return c->end;
        FoundOperator op;
        if (signPending) {
            op = {position, 1, c->text[position], FORM_SIGN};
            signPending = 0;
        } else if (!FindOperatorAfter(c, position, &op)) {
            return SkipBlanks(c->text, position, c->end);
        }
        if (op.form == FORM_POSTFIX_PERCENT) {
            EmitByte(c->tokens, tPercent);
            position = op.at + 1;
            continue;
        }
        int rightStart = op.at + op.length;
        int rightEnd = SkipOperandAfter(c, &op);
        if (rightEnd < c->end) {
            int precedence = PrecedenceOf(&op);
            FoundOperator next;
            while (FindOperatorAfter(c, rightEnd, &next) && PrecedenceOf(&next) > precedence) {
                rightEnd = next.form == FORM_POSTFIX_PERCENT ? next.at + 1 : SkipOperandAfter(c, &next);
                if (rightEnd >= c->end) break;
            }
        }
        if (rightEnd > c->end) rightEnd = c->end;
        CompileOperator(c, &op, rightStart, rightEnd);
        if (rightEnd >= c->end) return c->end;
        position = rightEnd;
    }
}

// One operand at the start of the span and the operators that follow it, up
// to the end of the span or a ")"; the position where it stopped.
static int CompileOperandSpan(const CompileContext* c)
{
    const WCHAR* text = c->text;
    WCHAR decimal = FormulaDecimalSeparator();
    int p = SkipBlanks(text, c->start, c->end);
    if (p >= c->end) return p;
    WCHAR ch = text[p];
    int after = p;
    int signPending = 0;
    if (ch == L'"') {
        after = CompileString(c, p);
    } else if (ch == L'(') {
        int close = FindClosingParen(text, p, c->end);
        if (close < 0) {
            // Without its ")" the rest of the span is one string.
            EmitStringToken(c, text + p, c->end - p);
            return c->end;
        }
        CompileContext inside = *c;
        inside.start = p + 1;
        inside.end = close;
        CompileOperand(inside);
        EmitByte(c->tokens, tParen);
        after = close + 1;
    } else if ((ch == L'+' || ch == L'-') && (p + 1 >= c->end || !(IsDigit(text[p + 1]) || text[p + 1] == decimal))) {
        signPending = 1;
    } else if (ch == L'{') {
        after = CompileArrayConstant(c, p);
    } else if (IsDigit(ch) || ch == decimal || ch == L'+' || ch == L'-') {
        after = CompileNumber(c, p);
    } else if (IsNameChar(ch)) {
        after = CompileNameOperand(c, p);
    }
    return CompileOperators(c, after, signPending);
}

static int CompileOperand(CompileContext c)
{
    if (Failed(&c)) return c.end;
    if (*c.depth >= COMPILE_DEPTH_LIMIT) {
        Fail(&c);
        return c.end;
    }
    (*c.depth)++;
    int stop = CompileOperandSpan(&c);
    (*c.depth)--;
    return stop;
}

// ---------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------

// Compiles the whole text into the sinks; 1, or 0 with both lengths 0.
static int CompileText(int sheet, const WCHAR* text, int version, OperandClass operandClass, int target,
                       TokenSink* tokens, TokenSink* data, CompileReferenceMode relative, CompileArrayFlag array,
                       SheetNumbering numbering)
{
    *tokens->length = 0;
    *data->length = 0;
    int end = text ? (int)wcslen(text) : 0;
    int start = 0;
    if (end > 1 && text[0] == L'=') start = SkipBlanks(text, 1, end);
    int depth = 0;
    CompileContext c = {sheet, text, start, end, tokens, data, version, operandClass, target,
                        relative == COMPILE_RELATIVE_REFS, array == COMPILE_ARRAY_FORMULA, numbering, &depth};
    // A text is taken only whole: what is left after the expression would be lost.
    if (end > 0 && SkipBlanks(text, CompileOperand(c), end) < end) *tokens->failed = 1;
    int length = *tokens->length;
    TokenLayout layout = GetTokenLayout(version, target);
    int count = (int)(sizeof VolatileFunctions / sizeof VolatileFunctions[0]);
    if (!*tokens->failed && HasVolatileCall(tokens->bytes, length, VolatileFunctions, count, layout)) {
        if (ReserveBytes(tokens, 4)) {
            memmove(tokens->bytes + 4, tokens->bytes, (size_t)length);
            static const uint8_t volatileMark[4] = {tAttr, ATTR_VOLATILE, 0, 0};
            memcpy(tokens->bytes, volatileMark, 4);
        }
    }
    if (*tokens->failed) {
        *tokens->length = 0;
        *data->length = 0;
        return 0;
    }
    return 1;
}

int CompileFormula(int sheet, const WCHAR* text, int version, OperandClass operandClass, int target,
                   uint16_t* tokenLength, uint8_t* tokens, uint16_t* dataLength, uint8_t* data,
                   CompileReferenceMode relative, CompileArrayFlag array)
{
    int failed = 0;
    TokenSink tokenSink = {tokens, tokenLength, FORMULA_TOKEN_CAPACITY, &failed};
    TokenSink dataSink = {data, dataLength, FORMULA_EXTRA_CAPACITY, &failed};
    return CompileText(sheet, text, version, operandClass, target, &tokenSink, &dataSink, relative, array,
                       NUMBER_EXTERN_SHEETS);
}

// The model's form: value class, BIFF8, and 3-D references that hold the
// model's sheet index, which is what the model's token readers look up.
uint16_t CompileFormula(int sheet, const WCHAR* text, uint8_t* tokens, int tokenCapacity, uint8_t* extra,
                        int extraCapacity)
{
    int end = text ? (int)wcslen(text) : 0;
    if (end == 0 || CheckExpression(sheet, text, 0, end, EXPR_LIST_UNITES, NULL) != end) return 0;
    int failed = 0;
    uint16_t tokenLength = 0, dataLength = 0;
    TokenSink tokenSink = {tokens, &tokenLength, tokenCapacity < 0xFFFF ? tokenCapacity : 0xFFFF, &failed};
    TokenSink dataSink = {extra, &dataLength, extraCapacity < 0xFFFF ? extraCapacity : 0xFFFF, &failed};
    CompileText(sheet, text, FORMULA_BIFF8, CLASS_VALUE, TARGET_WORKBOOK, &tokenSink, &dataSink,
                COMPILE_ABSOLUTE_REFS, COMPILE_CELL_FORMULA, NUMBER_MODEL_SHEETS);
    return tokenLength;
}


// Operand tokens come in three classes (0x20, 0x40 and 0x60 added to a base);
// these are the bases of the two name tokens.
enum { OPERAND_NAME = 0x03, OPERAND_NAME_X = 0x19 };

// 1 when the 1-based index selects a name of the workbook equal to the given one.
static int NameIndexMatches(int index, const WCHAR* name)
{
    Workbook* book = CurrentWorkbook();
    if (index < 1 || index > book->nameCount) return 0;
    const WCHAR* candidate = book->names[index - 1].name;
    int length = (int)wcslen(name);
    return candidate && (int)wcslen(candidate) == length && EqualTextNoCase(candidate, name, length);
}

static int FindNameInFormulaTokens(int sheet, const WCHAR* text, const WCHAR* name)
{
    if (!text || !name || !CurrentWorkbook()) return 0;
    uint8_t tokens[FORMULA_TOKEN_CAPACITY];
    uint8_t extra[FORMULA_EXTRA_CAPACITY];
    int length = CompileFormula(sheet, text, tokens, FORMULA_TOKEN_CAPACITY, extra, FORMULA_EXTRA_CAPACITY);
    if (length > FORMULA_TOKEN_CAPACITY) length = FORMULA_TOKEN_CAPACITY;
    for (int i = 0; i < length;) {
        int size = FormulaTokenSize(tokens, i, length, LAYOUT_BIFF8);
        if (size == 0) return 0;
        uint8_t id = tokens[i];
        if (id >= 0x20) {
            int operand = id & 0x1F;
            if (operand == OPERAND_NAME && NameIndexMatches(tokens[i + 1] | (tokens[i + 2] << 8), name)) return 1;
            if (operand == OPERAND_NAME_X && NameIndexMatches(tokens[i + 3] | (tokens[i + 4] << 8), name)) return 1;
        }
        i += size;
    }
    return 0;
}

const CompilerServiceTable TokenCompilerServices = {
    .formulaReferencesName = FindNameInFormulaTokens,
};
