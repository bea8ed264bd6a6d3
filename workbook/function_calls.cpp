// Calling the function catalogue: the lookups by name, the gate that keeps
// macro-only functions out of ordinary formulas, argument evaluation and
// conversion by ArgumentType letters, element-by-element calls over arrays,
// and the number collector of the numeric functions. The evaluator reaches
// every function through EvaluateFunctionCall.
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/recalculation.h"
#include "workbook/services.h"

#include <string.h>
#include <wchar.h>

enum { ARGUMENT_SLOTS = 30, CUSTOM_FUNCTION_ARGUMENTS = 29 };

// Where a name stands against the text at a position, in catalogue order.
enum NameOrder { NAME_MATCHES = 0, NAME_TEXT_BEFORE = -1, NAME_TEXT_AFTER = 1 };

// Three-way comparison of the text at the position with a catalogue name: the
// name matches when it stands there as a prefix. A text that ends inside the
// name sorts before it, as a shorter name does.
static NameOrder OrderNameAt(const WCHAR* text, int position, int end, const WCHAR* name)
{
    for (int i = 0; name[i]; i++) {
        if (position + i >= end) return NAME_TEXT_BEFORE;
        int difference = (int)FoldToUpper(text[position + i]) - (int)name[i];
        if (difference != 0) return difference < 0 ? NAME_TEXT_BEFORE : NAME_TEXT_AFTER;
    }
    return NAME_MATCHES;
}

int CompareNameAt(const WCHAR* text, int position, int end, const WCHAR* name)
{
    for (int i = 0; name[i]; i++) {
        if (position + i >= end) return 1;
        int difference = (int)FoldToUpper(text[position + i]) - (int)name[i];
        if (difference != 0) return difference;
    }
    return 0;
}

// The catalogue tables are searched for every word of every formula read,
// checked or compiled, so each has a hash index of its names, built at its
// first search (and again when another table is installed). A name matches in
// call mode when "(" follows it, in whole-text mode when the text ends with
// it; catalogue names hold no "(", so the word to look up is the text up to
// the first "(" (call mode) or up to the end.
enum { CATALOGUE_HASH_SLOTS = 2048, CATALOGUE_HASHED_ROWS = CATALOGUE_HASH_SLOTS / 2 };

struct CatalogueHash {
    const FunctionEntry* rows;  // the table indexed; NULL = none yet
    int32_t count;
    int32_t longest;            // length of the longest name
    int16_t slots[CATALOGUE_HASH_SLOTS];  // row index + 1; 0 = empty
};

static CatalogueHash CatalogueHashes[2];

static uint32_t HashFoldedName(const WCHAR* text, int position, int length)
{
    uint32_t hash = 2166136261u;
    for (int i = 0; i < length; i++) hash = (hash ^ FoldToUpper(text[position + i])) * 16777619u;
    return hash;
}

static void BuildCatalogueHash(CatalogueHash* hash, const FunctionEntry* rows, int count)
{
    memset(hash->slots, 0, sizeof hash->slots);
    hash->rows = rows;
    hash->count = count;
    hash->longest = 0;
    for (int r = 0; r < count; r++) {
        int length = (int)wcslen(rows[r].name);
        if (length > hash->longest) hash->longest = length;
        uint32_t slot = HashFoldedName(rows[r].name, 0, length) & (CATALOGUE_HASH_SLOTS - 1);
        int repeated = 0;
        for (; hash->slots[slot]; slot = (slot + 1) & (CATALOGUE_HASH_SLOTS - 1)) {
            repeated |= wcscmp(rows[hash->slots[slot] - 1].name, rows[r].name) == 0;
        }
        // A name listed twice is found at its first row.
        if (!repeated) hash->slots[slot] = (int16_t)(r + 1);
    }
}

// The row whose name is exactly the `length` characters at the position, or -1.
static int FindHashedName(const CatalogueHash* hash, const WCHAR* text, int position, int length)
{
    uint32_t slot = HashFoldedName(text, position, length) & (CATALOGUE_HASH_SLOTS - 1);
    for (; hash->slots[slot]; slot = (slot + 1) & (CATALOGUE_HASH_SLOTS - 1)) {
        int row = hash->slots[slot] - 1;
        const WCHAR* name = hash->rows[row].name;
        int i = 0;
        while (i < length && name[i] && FoldToUpper(text[position + i]) == name[i]) i++;
        if (i == length && !name[i]) return row;
    }
    return -1;
}

// Binary search of a catalogue too large for its hash index. In call mode a
// name that matches but is not followed by "(" sends the search right, where
// longer names with the same beginning sort; in whole-text mode the name must
// end where the text does.
static int SearchSortedCatalogue(const FunctionEntry* rows, int count, const WCHAR* text, int position, int end,
                                 CatalogueLookup mode)
{
    int low = 0;
    int high = count - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        const WCHAR* name = rows[middle].name;
        NameOrder order = OrderNameAt(text, position, end, name);
        if (order == NAME_MATCHES) {
            int after = position + (int)wcslen(name);
            if (mode == LOOKUP_CALL ? (after < end && text[after] == L'(') : after == end) return middle;
            order = NAME_TEXT_AFTER;
        }
        if (order == NAME_TEXT_BEFORE) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    return -1;
}

static int SearchCatalogue(const FunctionEntry* rows, int count, const WCHAR* text, int position, int end,
                           CatalogueLookup mode)
{
    if (count <= 0 || position >= end) return -1;
    if (count > CATALOGUE_HASHED_ROWS) return SearchSortedCatalogue(rows, count, text, position, end, mode);
    CatalogueHash* hash = &CatalogueHashes[rows == FunctionLibrary.addIns ? 1 : 0];
    if (hash->rows != rows || hash->count != count) BuildCatalogueHash(hash, rows, count);
    int length;
    if (mode == LOOKUP_CALL) {
        int limit = end - position < hash->longest ? end - position : hash->longest;
        length = 0;
        while (length < limit && text[position + length] != L'(') length++;
        if (position + length >= end || text[position + length] != L'(') return -1;
    } else {
        length = end - position;
        if (length > hash->longest) return -1;
    }
    return length > 0 ? FindHashedName(hash, text, position, length) : -1;
}

int FindBuiltinFunction(const WCHAR* text, int position, int end, CatalogueLookup mode)
{
    return SearchCatalogue(FunctionLibrary.functions, FunctionLibrary.functionCount, text, position, end, mode);
}

int FindAddInFunction(const WCHAR* text, int position, int end, CatalogueLookup mode)
{
    return SearchCatalogue(FunctionLibrary.addIns, FunctionLibrary.addInCount, text, position, end, mode);
}

int FindErrorLiteral(const WCHAR* text, int position, int end)
{
    int low = 0;
    int high = CONSTANT_TABLE_SIZE - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        NameOrder order = OrderNameAt(text, position, end, ConstantTable[middle].literal);
        if (order == NAME_MATCHES) return middle;
        if (order == NAME_TEXT_BEFORE) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    return -1;
}

int FindMacroNameCall(const WCHAR* text, int position, int end)
{
    int q = position;
    while (q < end && IsNameChar(text[q])) q++;
    if (q == position || q >= end || text[q] != L'(') return -1;
    Workbook* book = CurrentWorkbook();
    if (!book) return -1;
    int length = q - position;
    for (int i = 0; i < book->nameCount; i++) {
        const DefinedName* entry = &book->names[i];
        if (!entry->name || (int)wcslen(entry->name) != length) continue;
        SheetRange target;
        if (EqualTextNoCase(entry->name, text + position, length) && ResolveMacroRef(-1, entry->definition, &target)) {
            return i;
        }
    }
    return -1;
}

int IsForeignFunctionCall(const WCHAR* text, int position, int end)
{
    int q = position;
    while (q < end && IsNameChar(text[q])) q++;
    Workbook* book = CurrentWorkbook();
    if (q == position || q >= end || text[q] != L'(' || !book) return 0;
    int length = q - position;
    for (int i = 0; i < book->addinCount; i++) {
        const WCHAR* name = book->addins[i];
        if (name && (int)wcslen(name) == length && EqualTextNoCase(name, text + position, length)) return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Argument conversion by ArgumentType letters
// ---------------------------------------------------------------------------

// The sheet an area without a sheet stands for.
static int AreaSheet(const SheetRange* area, const EvalContext* context)
{
    return area->sheet < 0 ? context->sheet : area->sheet;
}

// Dereferences an argument as letter A does, then applies the converter (may be NULL).
static void ConvertArgument(CellValue* value, EvalContext* context, ValueConverter converter)
{
    if (value->type == VAL_AREA_LIST) CollapseAreaList(value);
    if (value->type == VAL_AREA) {
        if (context->arrayFlag) {
            SheetRange area = value->area.area;
            area.sheet = (int16_t)AreaSheet(&area, context);
            if (area.range.firstRow == area.range.lastRow && area.range.firstColumn == area.range.lastColumn) {
                GetCellValueAt(&area, value);
            } else {
                CellValue cells = {};
                CoerceValue(value, &cells, VAL_ARRAY, context);
                *value = cells;
            }
        } else {
            DereferenceArea(value, context);
        }
    } else if (value->type == VAL_ARRAY && !context->arrayFlag) {
        PickArrayElement(value, context);
    }
    if (!converter) return;
    if (value->type == VAL_ARRAY) {
        int count = value->array.rows * value->array.columns;
        for (int i = 0; i < count; i++) converter(&value->array.items[i]);
    } else {
        converter(value);
    }
}

static void ConvertDereference(CellValue* value, EvalContext* context)
{
    ConvertArgument(value, context, NULL);
}

static void ConvertReference(CellValue* value, EvalContext* context)
{
    (void)context;
    if (value->type == VAL_AREA || value->type == VAL_AREA_LIST || value->type == VAL_ERROR) return;
    FreeCellValue(value);
    SetErrorValue(value, ERR_REF);
}

static void ConvertInArrayFormula(CellValue* value, EvalContext* context)
{
    if (context->arrayFlag) ConvertArgument(value, context, NULL);
}

static void ConvertLogical(CellValue* value, EvalContext* context)
{
    ConvertArgument(value, context, CoerceToBoolean);
}

static void ConvertNumber(CellValue* value, EvalContext* context)
{
    ConvertArgument(value, context, CoerceToNumber);
}

static void ConvertText(CellValue* value, EvalContext* context)
{
    ConvertArgument(value, context, CoerceToText);
}

static void ConvertScalarToLogical(CellValue* value, EvalContext* context)
{
    (void)context;
    if (value->type == VAL_EMPTY || value->type == VAL_NUMBER || value->type == VAL_TEXT) CoerceToBoolean(value);
}

static void ConvertScalarToNumber(CellValue* value, EvalContext* context)
{
    (void)context;
    if (value->type == VAL_EMPTY || value->type == VAL_TEXT || value->type == VAL_LOGICAL) CoerceToNumber(value);
}

static void ConvertArrayOperand(CellValue* value, EvalContext* context)
{
    (void)context;
    if (value->type != VAL_EMPTY && value->type != VAL_TEXT && value->type != VAL_LOGICAL) return;
    FreeCellValue(value);
    SetErrorValue(value, ERR_VALUE);
}

static void ConvertKeepingArrays(CellValue* value, EvalContext* context)
{
    if (value->type != VAL_ARRAY) ConvertArgument(value, context, NULL);
}

// What each ArgumentType letter (upper case; lower case is the optional form)
// does with its argument.
struct ArgumentLetterRule {
    char letter;
    int mapped;             // the function runs once per element of an array argument
    int shortCircuit;       // an error argument is the result, without a call
    int arrayEvaluation;    // the argument is evaluated with the array flag set
    void (*convert)(CellValue* value, EvalContext* context);    // NULL: kept as evaluated
};

static const ArgumentLetterRule ArgumentLetterRules[] = {
    // letter  mapped  short-circuit  array evaluation  conversion
    {'A', 1, 0, 0, ConvertDereference},
    {'B', 0, 0, 0, NULL},
    {'C', 1, 1, 0, ConvertReference},
    {'D', 1, 0, 0, ConvertReference},
    {'E', 1, 0, 0, ConvertInArrayFormula},
    {'L', 1, 1, 0, ConvertLogical},
    {'N', 1, 1, 0, ConvertNumber},
    {'P', 0, 1, 0, ConvertScalarToLogical},
    {'Q', 0, 1, 1, ConvertArrayOperand},
    {'R', 0, 1, 0, ConvertScalarToNumber},
    {'S', 1, 1, 0, ConvertText},
    {'T', 0, 0, 0, ConvertKeepingArrays},
    {'U', 0, 1, 0, ConvertArrayOperand},
};

// The rule of a letter; an unknown letter keeps its argument as evaluated.
static const ArgumentLetterRule* FindLetterRule(char letter)
{
    static const ArgumentLetterRule keep = {'?', 0, 0, 0, NULL};
    char upper = (letter >= 'a' && letter <= 'z') ? (char)(letter - 32) : letter;
    for (const ArgumentLetterRule& rule : ArgumentLetterRules) {
        if (rule.letter == upper) return &rule;
    }
    return &keep;
}

void ConvertArgumentSlot(CellValue* slot, char letter, EvalContext* context)
{
    const ArgumentLetterRule* rule = FindLetterRule(letter);
    if (rule->convert) rule->convert(slot, context);
}

int ArgumentEvaluatesAsArray(char letter)
{
    return FindLetterRule(letter)->arrayEvaluation;
}

// ---------------------------------------------------------------------------
// Calls
// ---------------------------------------------------------------------------

// A value that takes the place of an array element: elements stay scalars.
static void NarrowToElement(CellValue* value, EvalContext* context)
{
    if (value->type == VAL_AREA_LIST) CollapseAreaList(value);
    if (value->type == VAL_AREA) {
        EvalContext single = *context;
        single.arrayFlag = 0;
        DereferenceArea(value, &single);
    }
    if (value->type == VAL_ARRAY && !value->array.items) SetErrorValue(value, ERR_NA);
    if (value->type == VAL_ARRAY) {
        CellValue first = value->array.items[0];
        value->array.items[0].type = VAL_EMPTY;
        FreeCellValue(value);
        *value = first;
    }
    if (value->type == VAL_MACRO_JUMP) SetErrorValue(value, ERR_VALUE);
}

static int MappedElementCount(const CellValue* value, char letter)
{
    if (value->type != VAL_ARRAY || !FindLetterRule(letter)->mapped) return 1;
    return value->array.rows * value->array.columns;
}

void CallRoutine(CellValue* args, int letterCount, CellValue* out, FunctionRoutine routine, const char* letters,
                 EvalContext* context)
{
    out->type = VAL_EMPTY;
    if (letterCount == 0) {
        routine(NULL, out, context);
        return;
    }
    int driver = 0;
    int driverSize = 1;
    for (int i = 0; i < letterCount; i++) {
        int size = MappedElementCount(&args[i], letters[i]);
        if (size > 1 && (driverSize == 1 || size < driverSize)) {
            driver = i;
            driverSize = size;
        }
    }
    int arrayDriver = driverSize > 1;
    for (int e = 0; e < driverSize; e++) {
        CellValue call[ARGUMENT_SLOTS] = {};
        CellValue result = {};
        int skipped = 0;
        for (int i = 0; i < letterCount && !skipped; i++) {
            if (MappedElementCount(&args[i], letters[i]) > 1) {
                call[i] = args[i].array.items[e];
            } else if (args[i].type == VAL_ARRAY && FindLetterRule(letters[i])->mapped) {
                call[i] = args[i].array.items[0];
            } else {
                call[i] = args[i];
            }
            if (call[i].type == VAL_ERROR && FindLetterRule(letters[i])->shortCircuit) {
                result = call[i];
                skipped = 1;
            }
        }
        if (!skipped) routine(call, &result, context);
        if (arrayDriver) {
            NarrowToElement(&result, context);
            FreeCellValue(&args[driver].array.items[e]);
            args[driver].array.items[e] = result;
        } else {
            FreeCellValue(&args[driver]);
            args[driver] = result;
        }
    }
    *out = args[driver];
    args[driver].type = VAL_EMPTY;
    for (int i = 0; i < ARGUMENT_SLOTS; i++) FreeCellValue(&args[i]);
}

static int IsMacroSheet(int sheet)
{
    Workbook* book = CurrentWorkbook();
    return book && sheet >= 0 && sheet < book->sheetCount && book->sheets[sheet] &&
           book->sheets[sheet]->kind == SK_MACRO;
}

static const char CustomFunctionLetters[] = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbb";

// The caller reference of a custom function: the evaluating cell, or in an
// array formula the first array-formula range of its sheet that holds it.
static void MakeCallerReference(const EvalContext* context, CellValue* caller)
{
    caller->type = VAL_AREA;
    caller->area.area.sheet = (int16_t)context->sheet;
    caller->area.area.range = {context->row, context->column, context->row, context->column};
    Workbook* book = CurrentWorkbook();
    if (!context->arrayFlag || !book || context->sheet < 0 || context->sheet >= book->sheetCount) return;
    const GridBody* grid = &book->sheets[context->sheet]->grid;
    for (int i = 0; i < grid->arrayFormulaCount; i++) {
        const CellRange* r = &grid->arrayFormulas[i].range;
        if (RangeHoldsCell(r, context->row, context->column)) {
            caller->area.area.range = *r;
            return;
        }
    }
}

int PlaceSheetSpanSlots(const SheetSpan* span, const CellRange* range, CellValue* slots, int* slot, int count,
                        const char* letters, EvalContext* context)
{
    int next = *slot;
    for (int sheet = NextSheetOfSpan(span, -1); sheet >= 0; sheet = NextSheetOfSpan(span, sheet)) {
        if (next == count) return 0;
        slots[next].type = VAL_AREA;
        slots[next].area.area = {(int16_t)sheet, *range};
        ConvertArgumentSlot(&slots[next], letters[next], context);
        next++;
    }
    *slot = next;
    return 1;
}

// An argument that is a reference over a range of sheets stands for one
// argument per sheet, each the area on that sheet, converted by the letter
// of its slot. When text[first, last) is one, the slots are filled from
// *slot on and *slot becomes -(the next free slot) - 1; otherwise *slot is
// left alone. 0 when the sheets need more slots than the function has.
static int PlaceSheetSpanArguments(const WCHAR* text, int first, int last, CellValue* slots, int* slot, int count,
                                   const char* letters, EvalContext* context)
{
    SheetSpan span;
    SheetRange area;
    uint32_t flags;
    int after = ParseSheetSpanReference(text, first, last, &span, &area, &flags);
    if (after < 0 || SkipBlanks(text, after, last) != last) return 1;
    int next = *slot;
    if (!PlaceSheetSpanSlots(&span, &area.range, slots, &next, count, letters, context)) return 0;
    *slot = -next - 1;
    return 1;
}

// Evaluates and converts the arguments whose spans the checker found, then
// runs the routine, or the custom function of defined name nameIndex.
static void EvaluateArgumentSpans(const WCHAR* text, const CallArguments* found, CellValue* out,
                                  EvalContext* context, FunctionRoutine routine, const char* letters, int nameIndex)
{
    int count = (int)strlen(letters);
    if (count > ARGUMENT_SLOTS) count = ARGUMENT_SLOTS;
    CellValue slots[ARGUMENT_SLOTS] = {};
    // Arguments after the ")" are missing; an empty optional one stays empty.
    for (int i = 0, slot = 0; slot < count && i < found->count; i++) {
        int first = found->starts[i], last = found->ends[i];
        if (!PlaceSheetSpanArguments(text, first, last, slots, &slot, count, letters, context)) {
            for (int k = 0; k < ARGUMENT_SLOTS; k++) FreeCellValue(&slots[k]);
            SetErrorValue(out, ERR_VALUE);
            return;
        }
        if (slot < 0) {
            slot = -slot - 1;
            continue;
        }
        int optional = letters[slot] >= 'a' && letters[slot] <= 'z';
        if (last > first || !optional) {
            EvalContext argumentContext = *context;
            if (ArgumentEvaluatesAsArray(letters[slot])) argumentContext.arrayFlag = 1;
            EvaluateExpression(text, first, last, &slots[slot], &argumentContext);
            ConvertArgumentSlot(&slots[slot], letters[slot], &argumentContext);
        }
        slot++;
    }
    if (routine) {
        CallRoutine(slots, count, out, routine, letters, context);
        return;
    }
    CellValue caller;
    MakeCallerReference(context, &caller);
    SetErrorValue(out, ERR_NA);
    RunDefinedNameMacro(slots, CUSTOM_FUNCTION_ARGUMENTS, out, nameIndex, context, &caller);
    for (int i = 0; i < ARGUMENT_SLOTS; i++) FreeCellValue(&slots[i]);
    // The macro may have changed names and cells that values already computed rest on.
    ForgetNameValues();
}

void EvaluateArguments(const WCHAR* text, int position, int end, CellValue* out, EvalContext* context,
                       FunctionRoutine routine, const char* letters, int nameIndex)
{
    if (!routine) letters = CustomFunctionLetters;
    CallArguments found;
    FindCallArguments(context->sheet, text, position, end, letters, &found);
    EvaluateArgumentSpans(text, &found, out, context, routine, letters, nameIndex);
}

// A function this program does not have: its arguments are evaluated as
// any call's, and the call is #NAME?, as other programs without it give.
static void GiveForeignFunctionError(CellValue* args, CellValue* result, EvalContext* context)
{
    (void)args;
    (void)context;
    SetErrorValue(result, ERR_NAME);
}

int FindCallTarget(const WCHAR* text, int position, int end, const EvalContext* context, CallTarget* target)
{
    *target = {NULL, "", -1, 0, 0, 0};
    // Macro functions run only from a macro sheet while a macro runs.
    int macroRunning = MacroStack.depth != 0 && IsMacroSheet(context->sheet);
    // A macro that a formula started may compute but runs no command: the
    // cells being evaluated beneath it must outlive it.
    int formulaStarted = MacroStack.depth != 0 && MacroStack.frames && MacroStack.frames[0].startedByFormula;
    int row = FindBuiltinFunction(text, position, end, LOOKUP_CALL);
    if (row >= 0) {
        const FunctionEntry* entry = &FunctionLibrary.functions[row];
        target->routine = entry->routine;
        target->letters = entry->letters;
        target->gated = (!macroRunning && FunctionCategoryOf(entry) >= CATEGORY_MACRO_CONTROL) ||
                        (formulaStarted && (entry->flags & FUNCTION_COMMAND_EQUIVALENT));
        target->blockIf = !macroRunning && FunctionBiffIndex(entry) == 1;
        return 1;
    }
    row = FindAddInFunction(text, position, end, LOOKUP_CALL);
    if (row >= 0) {
        target->routine = FunctionLibrary.addIns[row].routine;
        target->letters = FunctionLibrary.addIns[row].letters;
        return 1;
    }
    row = FindErrorLiteral(text, position, end);
    if (row >= 0) {
        target->routine = ConstantTable[row].routine;
        target->constantLength = (int)wcslen(ConstantTable[row].literal);
        return 1;
    }
    row = FindMacroNameCall(text, position, end);
    if (row >= 0) {
        target->letters = CustomFunctionLetters;
        target->nameIndex = row;
        target->gated = MacroStack.depth == 0 && IsMacroSheet(context->sheet);
        return 1;
    }
    if (IsForeignFunctionCall(text, position, end)) {
        target->routine = GiveForeignFunctionError;
        target->letters = CustomFunctionLetters;
        return 1;
    }
    return 0;
}

int CallIsGated(const WCHAR* text, int end, const CallTarget* target, const CallArguments* found)
{
    return target->gated ||
           (target->blockIf && found->count == 1 && found->ends[0] < end && text[found->ends[0]] == L')');
}

// Runs the call whose arguments have been found.
static void RunCall(const WCHAR* text, int end, const CallTarget* target, const CallArguments* found, CellValue* out,
                    EvalContext* context)
{
    if (CallIsGated(text, end, target, found)) {
        SetLogicalValue(out, 0);
        return;
    }
    EvaluateArgumentSpans(text, found, out, context, target->routine, target->letters, target->nameIndex);
}

void EvaluateFunctionCall(const WCHAR* text, int position, int end, CellValue* out, EvalContext* context)
{
    CallTarget target;
    if (!FindCallTarget(text, position, end, context, &target)) {
        SetErrorValue(out, ERR_NA);
        return;
    }
    CallArguments found = {};
    if (!target.constantLength) FindCallArguments(context->sheet, text, position, end, target.letters, &found);
    RunCall(text, end, &target, &found, out, context);
}

int EvaluateCheckedCall(const WCHAR* text, int position, int end, CellValue* out, EvalContext* context)
{
    CallTarget target;
    if (!FindCallTarget(text, position, end, context, &target)) return -1;
    CallArguments found = {};
    int after = position + target.constantLength;
    if (!target.constantLength) {
        after = FindCallArguments(context->sheet, text, position, end, target.letters, &found);
        if (after < 0) return -1;
    }
    RunCall(text, end, &target, &found, out, context);
    return after;
}

void NoteAddInFunctionUse(int row)
{
    Workbook* book = CurrentWorkbook();
    if (!book || row < 0 || row >= FunctionLibrary.addInCount) return;
    const WCHAR* name = FunctionLibrary.addIns[row].name;
    int length = (int)wcslen(name);
    for (int i = 0; i < book->addinCount; i++) {
        const WCHAR* known = book->addins[i];
        if (known && (int)wcslen(known) == length && EqualTextNoCase(known, name, length)) return;
    }
    WCHAR* copy = NULL;
    if (!DupString(&copy, name)) return;
    if (!ReallocOrComplain(&book->addins, (size_t)(book->addinCount + 1) * sizeof(WCHAR*))) {
        FreeAndNull(&copy);
        return;
    }
    book->addins[book->addinCount++] = copy;
}

// ---------------------------------------------------------------------------
// Collecting numbers
// ---------------------------------------------------------------------------

// Ends a collection with an error: the numbers are dropped.
static void StopCollection(NumberList* list, int32_t error)
{
    FreeAndNull(&list->values);
    list->count = 0;
    list->capacity = 0;
    SetErrorValue(&list->error, (ErrorCode)error);
}

// Room for `more` numbers; 0 after the collection was ended with #N/A.
static int ReserveNumbers(NumberList* list, int more)
{
    if (list->count + more <= list->capacity) return 1;
    if (!ReallocOrComplain(&list->values, (size_t)(list->count + more) * sizeof(double))) {
        StopCollection(list, ERR_NA);
        return 0;
    }
    list->capacity = list->count + more;
    return 1;
}

// Takes one cell or array value (already a working copy the collector owns);
// 0 when an error ended the collection.
static int TakeCollectedValue(CellValue* value, NumberList* list)
{
    if (!list->numbersOnly) CoerceToNumber(value);
    if (value->type == VAL_NUMBER) {
        if (!ReserveNumbers(list, 1)) return 0;
        list->values[list->count++] = value->number;
    } else if (value->type == VAL_ERROR && list->stopAtError) {
        StopCollection(list, value->error);
        return 0;
    }
    FreeCellValue(value);
    return 1;
}

static int IsRowHidden(const Sheet* sheet, int row)
{
    int index;
    if (!SearchRowInfo(&sheet->grid.rows, row, &index)) return 0;
    return (((const RowInfo*)sheet->grid.rows.items[index])->flags & ROW_HIDDEN) != 0;
}

// The numbers of the existing cells of one area, in cell-vector order.
static void AppendAreaNumbers(int sheetIndex, const CellRange* range, NumberList* list)
{
    Workbook* book = CurrentWorkbook();
    if (!book || sheetIndex < 0 || sheetIndex >= book->sheetCount || !book->sheets[sheetIndex]) return;
    Sheet* sheet = book->sheets[sheetIndex];
    int visited = 0;
    CellRangeCursor cursor = StartCellRangeCursor(&sheet->grid.cells, range);
    while (StepCellRangeCursor(&cursor)) visited++;
    if (!ReserveNumbers(list, visited)) return;
    int skipHidden = list->hiddenRows == 1 || (list->hiddenRows == 2 && SheetHasActiveFilter(sheetIndex));
    cursor = StartCellRangeCursor(&sheet->grid.cells, range);
    for (Cell* cell; (cell = StepCellRangeCursor(&cursor));) {
        if (skipHidden && IsRowHidden(sheet, cell->row)) continue;
        if (list->numbersOnly && list->skipSubtotals && cell->inputText &&
            ContainsTextNoCase(cell->inputText, L"SUBTOTAL(")) {
            continue;
        }
        // A computed number is taken as it stands: no copy to make and free.
        if (cell->state >= CS_VALUE_VALID && cell->value.type == VAL_NUMBER) {
            list->values[list->count++] = cell->value.number;
            continue;
        }
        CellValue value = {};
        GetCellValue(sheetIndex, cell, &value);
        if (!TakeCollectedValue(&value, list)) return;
    }
}

void AppendNumbers(const CellValue* value, int sheet, NumberList* list)
{
    list->error.type = VAL_EMPTY;
    switch (value->type) {
    case VAL_ERROR:
        if (list->stopAtError) StopCollection(list, value->error);
        break;
    case VAL_NUMBER:
        if (ReserveNumbers(list, 1)) list->values[list->count++] = value->number;
        break;
    case VAL_AREA: {
        const SheetRange* area = &value->area.area;
        AppendAreaNumbers(area->sheet < 0 ? sheet : area->sheet, &area->range, list);
        break;
    }
    case VAL_AREA_LIST: {
        const MultiAreaRef* areas = &value->areaList;
        for (int i = 0; i < areas->count && list->error.type == VAL_EMPTY; i++) {
            AppendAreaNumbers(areas->sheet < 0 ? sheet : areas->sheet, &areas->areas[i], list);
        }
        break;
    }
    case VAL_ARRAY: {
        int count = value->array.rows * value->array.columns;
        if (!ReserveNumbers(list, count)) break;
        for (int i = 0; i < count; i++) {
            CellValue element = value->array.items[i];
            // The collector converts its own copy; the argument keeps its text.
            if (element.type == VAL_TEXT && !DupString(&element.text, element.text)) {
                StopCollection(list, ERR_NA);
                return;
            }
            if (!TakeCollectedValue(&element, list)) return;
        }
        break;
    }
    default:
        break;
    }
}

void CollectNumbers(const CellValue* value, int sheet, NumberList* list)
{
    FreeAndNull(&list->values);
    list->count = 0;
    list->capacity = 0;
    AppendNumbers(value, sheet, list);
}

int AppendSlotNumbers(const CellValue* args, int first, int last, int sheet, NumberList* list, CellValue* result)
{
    for (int i = first; i <= last; i++) {
        if (args[i].type == VAL_EMPTY) continue;
        AppendNumbers(&args[i], sheet, list);
        if (list->error.type == VAL_ERROR) {
            SetErrorValue(result, (ErrorCode)list->error.error);
            FreeAndNull(&list->values);
            list->count = 0;
            list->capacity = 0;
            return 0;
        }
    }
    return 1;
}

int ResolveMacroRef(int defaultSheet, const WCHAR* text, SheetRange* out)
{
    SheetRange range;
    if (!text || !ResolveRangeText(text, &range, REF_A1, defaultSheet)) return 0;
    Workbook* book = CurrentWorkbook();
    if (!book || range.sheet < 0 || range.sheet >= book->sheetCount || !book->sheets[range.sheet] ||
        book->sheets[range.sheet]->kind != SK_MACRO) {
        return 0;
    }
    *out = range;
    return 1;
}
