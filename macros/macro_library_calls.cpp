// CALL: a procedure of a dynamic library called with its arguments converted
// to machine words and memory blocks by a type text, one letter per argument
// and one for the result (the letters A to R of the library-call convention).
// Values pass both ways as copies, so a procedure never holds or frees the
// model's memory; a procedure that faults or unbalances the stack gives #N/A
// and the program goes on. A workbook whose code may not run (MacrosMayRun)
// gets #N/A and nothing is loaded.
#include "macros/macros.h"
#include "macros/macro_routines.h"
#include "workbook/memory.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"

#include <string.h>
#include <wchar.h>

enum {
    CALL_LIBRARY_ARGUMENTS = 27,    // arguments a type text can describe
    CALL_FIRST_ARGUMENT = 3,        // the slot of argument 1 (after module, procedure, type)
    CALL_WORD_CAPACITY = 3 * CALL_LIBRARY_ARGUMENTS,
    CALL_NAME_BYTES = 1024,         // module and procedure names in the ANSI code page
    CALL_RECORD_BYTES = 16,         // a value record (letter P)
};

// Value record types (letter P).
enum CallRecordType {
    RECORD_NUMBER = 1, RECORD_TEXT = 2, RECORD_LOGICAL = 4, RECORD_ERROR = 16, RECORD_ARRAY = 64, RECORD_MISSING = 128,
};

// The error codes of value records, by ErrorCode.
static const uint16_t RecordErrorCodes[] = {0, 7, 15, 23, 29, 36, 42};

// One converted argument: its letter, its words on the stack and the block it
// points to (owned until the call returns).
struct CallArgument {
    char letter;
    uint8_t* block;
    CellValue owned;    // the value a P record's array or an R copy refers to; freed after the call
};

struct CallFrame {
    uint32_t words[CALL_WORD_CAPACITY];
    int wordCount;
    CallArgument arguments[CALL_LIBRARY_ARGUMENTS];
    int argumentCount;
    UINT codePage;      // of argument texts: the workbook's
};

static void PushWord(CallFrame* frame, uint32_t word)
{
    if (frame->wordCount < CALL_WORD_CAPACITY) frame->words[frame->wordCount++] = word;
}

static void PushPointer(CallFrame* frame, const void* pointer)
{
    PushWord(frame, (uint32_t)(uintptr_t)pointer);
}

// A block of the size, zero-filled, or NULL after the out-of-memory box.
static uint8_t* NewBlock(size_t size)
{
    uint8_t* block = NULL;
    if (!AllocZeroed(&block, size)) return NULL;
    return block;
}

// The value as a number: numbers as they are, logicals 0 or 1, numeric texts
// read; anything else 0.
static double NumberOf(const CellValue* value)
{
    if (value->type == VAL_NUMBER) return value->number;
    if (value->type == VAL_LOGICAL) return value->logical ? 1 : 0;
    if (value->type != VAL_TEXT) return 0;
    CellValue copy = {};
    CopyCellValue(value, &copy);
    CoerceToNumber(&copy);
    double number = copy.type == VAL_NUMBER ? copy.number : 0;
    FreeCellValue(&copy);
    return number;
}

static int32_t LogicalOf(const CellValue* value)
{
    if (value->type == VAL_LOGICAL) return value->logical ? 1 : 0;
    return NumberOf(value) != 0 ? 1 : 0;
}

// The value as a text (empty for what is not a text, a number or a logical).
static void TextOf(const CellValue* value, CellValue* out)
{
    *out = {};
    if (value->type != VAL_TEXT && value->type != VAL_NUMBER && value->type != VAL_LOGICAL) {
        SetTextValue(out, L"");
        return;
    }
    CopyCellValue(value, out);
    CoerceToText(out);
    if (out->type != VAL_TEXT) {
        FreeCellValue(out);
        SetTextValue(out, L"");
    }
}

// The byte length of the text in the code page (0 for an empty text or one
// that does not convert).
static int ConvertedLength(const WCHAR* text, UINT codePage)
{
    int length = (int)wcslen(text);
    int bytes = length ? WideCharToMultiByte(codePage, 0, text, length, NULL, 0, NULL, NULL) : 0;
    return bytes > 0 ? bytes : 0;
}

// The text converted into the code page at `out`, which holds `bytes` bytes
// and the terminator.
static void ConvertToBlock(const WCHAR* text, UINT codePage, uint8_t* out, int bytes)
{
    if (bytes) WideCharToMultiByte(codePage, 0, text, (int)wcslen(text), (char*)out, bytes, NULL, NULL);
    out[bytes] = 0;
}

// Letters C and F (counted = 0), D and G (counted = 1): a pointer to the text.
static uint8_t* TextBlock(const CellValue* value, UINT codePage, int counted)
{
    CellValue text;
    TextOf(value, &text);
    const WCHAR* units = text.type == VAL_TEXT ? text.text : L"";
    int bytes = ConvertedLength(units, codePage);
    uint8_t* block = NewBlock((size_t)bytes + 1 + counted);
    if (block) {
        ConvertToBlock(units, codePage, block + counted, bytes);
        if (counted) block[0] = (uint8_t)(bytes > 255 ? 255 : bytes);
    }
    FreeCellValue(&text);
    return block;
}

// Letters K and O: u16 rows, u16 columns, then the doubles row by row from
// byte 8, the layout a procedure returns too. A number is 1 x 1, an array or
// an area its own size (what is not a number 0), anything else 0 x 0. NULL
// for an area of more rows than the count holds.
enum { ARRAY_BLOCK_DOUBLES = 8 };
static uint8_t* ArrayBlock(const CellValue* value, EvalContext* context)
{
    int rows = 0, columns = 0;
    if (value->type == VAL_NUMBER) {
        rows = columns = 1;
    } else if (value->type == VAL_ARRAY) {
        rows = value->array.rows;
        columns = value->array.columns;
    } else if (value->type == VAL_AREA) {
        rows = value->area.area.range.lastRow - value->area.area.range.firstRow + 1;
        columns = value->area.area.range.lastColumn - value->area.area.range.firstColumn + 1;
    }
    if (rows > 0xFFFF) return NULL;
    uint8_t* block = NewBlock(ARRAY_BLOCK_DOUBLES + (size_t)rows * columns * sizeof(double));
    if (!block) return NULL;
    uint16_t shape[2] = {(uint16_t)rows, (uint16_t)columns};
    memcpy(block, shape, sizeof shape);
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < columns; c++) {
            double number = 0;
            if (value->type == VAL_NUMBER) {
                number = value->number;
            } else if (value->type == VAL_ARRAY) {
                const CellValue* item = &value->array.items[r * columns + c];
                if (item->type == VAL_NUMBER) number = item->number;
            } else {
                CellValue cell = {};
                cell.type = VAL_AREA;
                cell.area = value->area;
                cell.area.area.range.firstRow = cell.area.area.range.lastRow =
                    (uint16_t)(value->area.area.range.firstRow + r);
                cell.area.area.range.firstColumn = cell.area.area.range.lastColumn =
                    (uint8_t)(value->area.area.range.firstColumn + c);
                EvalContext single = *context;
                single.arrayFlag = 0;
                DereferenceArea(&cell, &single);
                if (cell.type == VAL_NUMBER) number = cell.number;
                FreeCellValue(&cell);
            }
            memcpy(block + ARRAY_BLOCK_DOUBLES + ((size_t)r * columns + c) * sizeof(double), &number,
                   sizeof number);
        }
    }
    return block;
}

// Letter P: a value record of the value. Its text is in the block; an array
// points at the elements of the argument's own copy (`owned`), which lives
// until the call has returned, so the procedure never reaches the model's.
static uint8_t* RecordBlock(const CellValue* value, UINT codePage, EvalContext* context, CellValue* owned)
{
    CellValue copy = {};
    CopyCellValue(value, &copy);
    if (copy.type == VAL_AREA_LIST) CollapseAreaList(&copy);
    if (copy.type == VAL_AREA) DereferenceArea(&copy, context);
    int bytes = copy.type == VAL_TEXT ? ConvertedLength(copy.text, codePage) : 0;
    if (bytes > 255) bytes = 255;
    uint8_t* block = NewBlock(copy.type == VAL_TEXT ? (size_t)CALL_RECORD_BYTES + 2 + bytes : (size_t)CALL_RECORD_BYTES);
    if (block) {
        uint16_t type = RECORD_MISSING;
        switch (copy.type) {
        case VAL_NUMBER:
            type = RECORD_NUMBER;
            memcpy(block, &copy.number, sizeof(double));
            break;
        case VAL_TEXT: {
            type = RECORD_TEXT;
            uint8_t* counted = block + CALL_RECORD_BYTES;
            WCHAR* units = copy.text;
            int length = (int)wcslen(units);
            // The longest start of the text that fits the count.
            while (length > 0 && WideCharToMultiByte(codePage, 0, units, length, NULL, 0, NULL, NULL) > 255) length--;
            int written = length ? WideCharToMultiByte(codePage, 0, units, length, (char*)counted + 1, bytes, NULL, NULL) : 0;
            counted[0] = (uint8_t)(written > 0 ? written : 0);
            counted[1 + counted[0]] = 0;
            memcpy(block, &counted, sizeof counted);
            break;
        }
        case VAL_LOGICAL: {
            type = RECORD_LOGICAL;
            uint16_t logical = copy.logical ? 1 : 0;
            memcpy(block, &logical, sizeof logical);
            break;
        }
        case VAL_ERROR: {
            type = RECORD_ERROR;
            uint16_t code = copy.error >= ERR_NULL && copy.error <= ERR_NA ? RecordErrorCodes[copy.error] : 42;
            memcpy(block, &code, sizeof code);
            break;
        }
        case VAL_ARRAY: {
            type = RECORD_ARRAY;
            *owned = copy;
            copy.type = VAL_EMPTY;
            uint16_t shape[2] = {owned->array.rows, owned->array.columns};
            memcpy(block, &owned->array.items, sizeof owned->array.items);
            memcpy(block + 4, shape, sizeof shape);
            break;
        }
        default:
            break;
        }
        memcpy(block + 8, &type, sizeof type);
    }
    FreeCellValue(&copy);
    return block;
}

// Converts argument `value` by its letter onto the frame.
static void ConvertCallArgument(CallFrame* frame, char letter, const CellValue* value, EvalContext* context)
{
    CallArgument* argument = &frame->arguments[frame->argumentCount++];
    argument->letter = letter;
    argument->block = NULL;
    argument->owned = {};
    switch (letter) {
    case 'A':
        PushWord(frame, (uint32_t)LogicalOf(value));
        break;
    case 'B': {
        double number = NumberOf(value);
        uint32_t halves[2];
        memcpy(halves, &number, sizeof halves);
        PushWord(frame, halves[0]);
        PushWord(frame, halves[1]);
        break;
    }
    case 'C':
    case 'F':
        argument->block = TextBlock(value, frame->codePage, 0);
        PushPointer(frame, argument->block);
        break;
    case 'D':
    case 'G':
        argument->block = TextBlock(value, frame->codePage, 1);
        PushPointer(frame, argument->block);
        break;
    case 'E': {
        double number = NumberOf(value);
        argument->block = NewBlock(sizeof number);
        if (argument->block) memcpy(argument->block, &number, sizeof number);
        PushPointer(frame, argument->block);
        break;
    }
    case 'H':
    case 'I':
    case 'J':
        PushWord(frame, (uint32_t)SaturateToInt32(NumberOf(value)));
        break;
    case 'K':
        argument->block = ArrayBlock(value, context);
        PushPointer(frame, argument->block);
        break;
    case 'O':
        argument->block = ArrayBlock(value, context);
        PushPointer(frame, argument->block);
        PushPointer(frame, argument->block ? argument->block + 2 : NULL);
        PushPointer(frame, argument->block ? argument->block + ARRAY_BLOCK_DOUBLES : NULL);
        break;
    case 'L': {
        int32_t logical = LogicalOf(value);
        argument->block = NewBlock(sizeof logical);
        if (argument->block) memcpy(argument->block, &logical, sizeof logical);
        PushPointer(frame, argument->block);
        break;
    }
    case 'M':
    case 'N': {
        int32_t number = SaturateToInt32(NumberOf(value));
        argument->block = NewBlock(sizeof number);
        if (argument->block) memcpy(argument->block, &number, sizeof number);
        PushPointer(frame, argument->block);
        break;
    }
    case 'P':
        argument->block = RecordBlock(value, frame->codePage, context, &argument->owned);
        PushPointer(frame, argument->block);
        break;
    case 'R':
        // A copy of its own: what the procedure does to it never reaches the model.
        argument->block = NewBlock(sizeof(CellValue));
        if (argument->block) {
            CopyCellValue(value, &argument->owned);
            memcpy(argument->block, &argument->owned, sizeof(CellValue));
        }
        PushPointer(frame, argument->block);
        break;
    default:
        break;
    }
}

// The call itself, in machine code: the words pushed last first (word 0
// nearest the return address), the procedure called, the stack pointer after
// its return kept for the balance check and then put back, so that procedures
// that remove their arguments and those that leave them both return here.
// A fault inside the procedure resumes at the recovery entry with the
// registers the thunk saved, as if the procedure had returned.
extern "C" {
extern uint32_t CallSavedStack, CallSavedFrame, CallStackAfter, CallIntegerResult, CallFaulted;
extern double CallFloatingResult;
void CallProcedureThunk(FARPROC procedure, const uint32_t* words, int count, int floating);
extern char CallProcedureRecovery[];
uint32_t CallSavedStack, CallSavedFrame, CallStackAfter, CallIntegerResult, CallFaulted;
double CallFloatingResult;
}
asm(".text\n"
    ".globl _CallProcedureThunk\n"
    "_CallProcedureThunk:\n\t"
    "pushl %ebp\n\t"
    "movl %esp, %ebp\n\t"
    "pushl %ebx\n\t"
    "pushl %esi\n\t"
    "pushl %edi\n\t"
    "movl 8(%ebp), %ebx\n\t"
    "movl 12(%ebp), %edi\n\t"
    "movl 16(%ebp), %ecx\n\t"
    "movl %esp, _CallSavedStack\n\t"
    "movl %ebp, _CallSavedFrame\n\t"
    "testl %ecx, %ecx\n\t"
    "jz 2f\n"
    "1:\n\t"
    "pushl -4(%edi,%ecx,4)\n\t"
    "decl %ecx\n\t"
    "jnz 1b\n"
    "2:\n\t"
    "call *%ebx\n\t"
    "movl %esp, _CallStackAfter\n\t"
    "movl _CallSavedFrame, %ebp\n\t"
    "movl _CallSavedStack, %esp\n\t"
    "movl %eax, _CallIntegerResult\n\t"
    "cmpl $0, 20(%ebp)\n\t"
    "je 3f\n\t"
    "fstpl _CallFloatingResult\n"
    "3:\n\t"
    "popl %edi\n\t"
    "popl %esi\n\t"
    "popl %ebx\n\t"
    "popl %ebp\n\t"
    "ret\n"
    ".globl _CallProcedureRecovery\n"
    "_CallProcedureRecovery:\n\t"
    "movl _CallSavedFrame, %ebp\n\t"
    "movl _CallSavedStack, %esp\n\t"
    "movl $1, _CallFaulted\n\t"
    "fninit\n\t"
    "popl %edi\n\t"
    "popl %esi\n\t"
    "popl %ebx\n\t"
    "popl %ebp\n\t"
    "ret\n");

static volatile LONG CallRunning;

// Faults of the machine inside a called procedure end the call, not the
// program; every other exception goes on to its own handlers.
static LONG CALLBACK CatchProcedureFault(EXCEPTION_POINTERS* info)
{
    if (!CallRunning) return EXCEPTION_CONTINUE_SEARCH;
    switch (info->ExceptionRecord->ExceptionCode) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_STACK_OVERFLOW:
        CallRunning = 0;
        info->ContextRecord->Eip = (DWORD)(uintptr_t)CallProcedureRecovery;
        return EXCEPTION_CONTINUE_EXECUTION;
    default:
        return EXCEPTION_CONTINUE_SEARCH;
    }
}

// Calls the procedure; 1 with the results, or 0 when it faulted or left the
// stack pointer neither where it was (it removed its arguments) nor where its
// arguments began (it left them).
static int CallWithWords(FARPROC procedure, const uint32_t* words, int count, int floating, uint32_t* integer,
                         double* floatingResult)
{
    static PVOID handler = NULL;
    if (!handler) handler = AddVectoredExceptionHandler(1, CatchProcedureFault);
    CallFaulted = 0;
    CallRunning = 1;
    CallProcedureThunk(procedure, words, count, floating);
    CallRunning = 0;
    if (CallFaulted) return 0;
    uint32_t removed = CallStackAfter - (CallSavedStack - 4 * (uint32_t)count);
    if (removed != 0 && removed != 4 * (uint32_t)count) return 0;
    *integer = CallIntegerResult;
    *floatingResult = CallFloatingResult;
    return 1;
}

// A text from the ANSI bytes (count -1: up to the NUL).
static void SetTextFromBytes(CellValue* result, const char* bytes, int count)
{
    if (!bytes) {
        InitErrorValue(result, ERR_NA);
        return;
    }
    if (count < 0) count = (int)strlen(bytes);
    int units = count ? MultiByteToWideChar(CP_ACP, 0, bytes, count, NULL, 0) : 0;
    WCHAR* text = NULL;
    if (units < 0 || !AllocOrComplain(&text, ((size_t)units + 1) * sizeof(WCHAR))) {
        InitErrorValue(result, ERR_NA);
        return;
    }
    if (units) MultiByteToWideChar(CP_ACP, 0, bytes, count, text, units);
    text[units] = 0;
    result->type = VAL_TEXT;
    result->text = text;
}

static void SetTextFromAnsi(CellValue* result, const void* pointer)
{
    SetTextFromBytes(result, (const char*)pointer, -1);
}

static void SetTextFromCountedAnsi(CellValue* result, const void* pointer)
{
    const uint8_t* counted = (const uint8_t*)pointer;
    if (!counted) {
        InitErrorValue(result, ERR_NA);
        return;
    }
    SetTextFromBytes(result, (const char*)counted + 1, counted[0]);
}

// An array of numbers from an array block.
static void SetArrayFromNumbers(CellValue* result, const void* pointer)
{
    const uint8_t* block = (const uint8_t*)pointer;
    if (!block) {
        InitErrorValue(result, ERR_NA);
        return;
    }
    uint16_t shape[2];
    memcpy(shape, block, sizeof shape);
    if (shape[0] == 0 || shape[1] == 0 || (size_t)shape[0] * shape[1] > ARRAY_ELEMENT_LIMIT) {
        InitErrorValue(result, ERR_NA);
        return;
    }
    CellValue* items = NULL;
    if (!AllocZeroed(&items, (size_t)shape[0] * shape[1] * sizeof(CellValue))) {
        InitErrorValue(result, ERR_NA);
        return;
    }
    for (int i = 0; i < shape[0] * shape[1]; i++) {
        double number;
        memcpy(&number, block + ARRAY_BLOCK_DOUBLES + (size_t)i * sizeof(double), sizeof number);
        SetFiniteNumberValue(&items[i], number);
    }
    result->type = VAL_ARRAY;
    result->array.items = items;
    result->array.rows = shape[0];
    result->array.columns = shape[1];
}

// A copy of a value of this program's own layout that a procedure gave back
// (letter R, and the elements of a returned array): deep, so that nothing of
// the procedure's memory is kept or freed here. Scalars, texts and arrays of
// them; anything else #N/A.
static void SetValueFromValueCopy(CellValue* result, const CellValue* value)
{
    switch (value->type) {
    case VAL_EMPTY:
    case VAL_NUMBER:
    case VAL_LOGICAL:
        CopyCellValue(value, result);
        return;
    case VAL_ERROR:
        if (value->error >= ERR_NULL && value->error <= ERR_NA) InitErrorValue(result, (ErrorCode)value->error);
        else InitErrorValue(result, ERR_NA);
        return;
    case VAL_TEXT:
        if (value->text) SetTextValue(result, value->text);
        else InitErrorValue(result, ERR_NA);
        return;
    case VAL_ARRAY: {
        const ArrayValue* array = &value->array;
        size_t count = (size_t)array->rows * array->columns;
        CellValue* items = NULL;
        if (!array->items || count == 0 || count > ARRAY_ELEMENT_LIMIT ||
            !AllocZeroed(&items, count * sizeof(CellValue))) {
            InitErrorValue(result, ERR_NA);
            return;
        }
        for (size_t i = 0; i < count; i++) {
            const CellValue* item = &array->items[i];
            if (item->type == VAL_ARRAY) InitErrorValue(&items[i], ERR_NA);
            else SetValueFromValueCopy(&items[i], item);
        }
        result->type = VAL_ARRAY;
        result->array.items = items;
        result->array.rows = array->rows;
        result->array.columns = array->columns;
        return;
    }
    default:
        InitErrorValue(result, ERR_NA);
        return;
    }
}

static void SetValueFromCallOper(CellValue* result, const void* pointer)
{
    const uint8_t* record = (const uint8_t*)pointer;
    if (!record) {
        InitErrorValue(result, ERR_NA);
        return;
    }
    uint16_t type;
    memcpy(&type, record + 8, sizeof type);
    switch (type) {
    case RECORD_NUMBER: {
        double number;
        memcpy(&number, record, sizeof number);
        SetFiniteNumberValue(result, number);
        return;
    }
    case RECORD_TEXT: {
        const uint8_t* counted;
        memcpy(&counted, record, sizeof counted);
        SetTextFromCountedAnsi(result, counted);
        return;
    }
    case RECORD_LOGICAL: {
        uint16_t logical;
        memcpy(&logical, record, sizeof logical);
        SetLogicalValue(result, logical != 0);
        return;
    }
    case RECORD_ERROR: {
        uint16_t code;
        memcpy(&code, record, sizeof code);
        ErrorCode error = ERR_NA;
        for (int e = ERR_NULL; e < ERR_NA; e++) {
            if (RecordErrorCodes[e] == code) error = (ErrorCode)e;
        }
        InitErrorValue(result, error);
        return;
    }
    case RECORD_ARRAY: {
        CellValue array = {};
        array.type = VAL_ARRAY;
        memcpy(&array.array.items, record, sizeof array.array.items);
        memcpy(&array.array.rows, record + 4, sizeof array.array.rows);
        memcpy(&array.array.columns, record + 6, sizeof array.array.columns);
        SetValueFromValueCopy(result, &array);
        return;
    }
    default:
        result->type = VAL_EMPTY;
        return;
    }
}

// The value of a block by its argument's letter (result letters 1 to 9).
static void SetValueFromBlock(CellValue* result, char letter, const uint8_t* block)
{
    if (!block) {
        InitErrorValue(result, ERR_NA);
        return;
    }
    switch (letter) {
    case 'C':
    case 'F':
        SetTextFromAnsi(result, block);
        return;
    case 'D':
    case 'G':
        SetTextFromCountedAnsi(result, block);
        return;
    case 'E': {
        double number;
        memcpy(&number, block, sizeof number);
        SetFiniteNumberValue(result, number);
        return;
    }
    case 'K':
    case 'O':
        SetArrayFromNumbers(result, block);
        return;
    case 'L': {
        int32_t logical;
        memcpy(&logical, block, sizeof logical);
        SetLogicalValue(result, logical != 0);
        return;
    }
    case 'M':
    case 'N': {
        int32_t number;
        memcpy(&number, block, sizeof number);
        SetFiniteNumberValue(result, number);
        return;
    }
    case 'P':
        SetValueFromCallOper(result, block);
        return;
    case 'R': {
        CellValue copy;
        memcpy(&copy, block, sizeof copy);
        SetValueFromValueCopy(result, &copy);
        return;
    }
    default:
        InitErrorValue(result, ERR_NA);
        return;
    }
}

// The block of the first argument of the letter, or NULL.
static const CallArgument* FirstArgumentOf(const CallFrame* frame, char letter)
{
    for (int i = 0; i < frame->argumentCount; i++) {
        if (frame->arguments[i].letter == letter) return &frame->arguments[i];
    }
    return NULL;
}

// Converts what the procedure gave back by the result letter.
static void ConvertCallResult(CellValue* result, char letter, uint32_t integer, double floating,
                              const CallFrame* frame)
{
    const void* pointer = (const void*)(uintptr_t)integer;
    switch (letter) {
    case 0:
    case '!':
        SetLogicalValue(result, 1);
        return;
    case 'A':
        SetLogicalValue(result, (integer & 0xFFFF) != 0);
        return;
    case 'B':
        SetFiniteNumberValue(result, floating);
        return;
    case 'C':
        SetTextFromAnsi(result, pointer);
        return;
    case 'D':
        SetTextFromCountedAnsi(result, pointer);
        return;
    case 'H':
        SetFiniteNumberValue(result, (uint16_t)integer);
        return;
    case 'I':
        SetFiniteNumberValue(result, (int16_t)integer);
        return;
    case 'J':
        SetFiniteNumberValue(result, (int32_t)integer);
        return;
    case 'K':
        SetArrayFromNumbers(result, pointer);
        return;
    case 'E':
    case 'L':
    case 'M':
    case 'N':
    case 'P':
    case 'R':
        if (!pointer) {
            InitErrorValue(result, ERR_NA);
        } else if (letter == 'E') {
            double number;
            memcpy(&number, pointer, sizeof number);
            SetFiniteNumberValue(result, number);
        } else if (letter == 'L') {
            int16_t logical;
            memcpy(&logical, pointer, sizeof logical);
            SetLogicalValue(result, logical != 0);
        } else if (letter == 'M') {
            int16_t number;
            memcpy(&number, pointer, sizeof number);
            SetFiniteNumberValue(result, number);
        } else if (letter == 'N') {
            int32_t number;
            memcpy(&number, pointer, sizeof number);
            SetFiniteNumberValue(result, number);
        } else if (letter == 'P') {
            SetValueFromCallOper(result, pointer);
        } else {
            CellValue copy;
            memcpy(&copy, pointer, sizeof copy);
            SetValueFromValueCopy(result, &copy);
        }
        return;
    case 'F':
    case 'G': {
        const CallArgument* argument = FirstArgumentOf(frame, letter);
        if (!argument) {
            InitErrorValue(result, ERR_NA);
            return;
        }
        SetValueFromBlock(result, letter, argument->block);
        return;
    }
    default:
        break;
    }
    int digit = letter == '>' ? 1 : letter >= '1' && letter <= '9' ? letter - '0' : 0;
    if (digit == 0 || digit > frame->argumentCount) {
        InitErrorValue(result, ERR_NA);
        return;
    }
    const CallArgument* argument = &frame->arguments[digit - 1];
    SetValueFromBlock(result, argument->letter, argument->block);
}

// The procedure name in the ANSI code page into a buffer of CALL_NAME_BYTES;
// 0 when it is empty, does not fit, or holds a character the code page lacks
// (a near character would name another procedure).
static int AnsiName(const WCHAR* text, char* out)
{
    int length = (int)wcslen(text);
    if (length == 0) return 0;
    BOOL lossy = FALSE;
    int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, length, out, CALL_NAME_BYTES - 1, NULL,
                                    &lossy);
    if (bytes <= 0 || lossy) return 0;
    out[bytes] = 0;
    return 1;
}

// Libraries stay loaded once CALL has loaded them, until the program ends: a
// procedure may keep state, or hand out pointers into the library, between calls.
enum { CALL_LIBRARY_LIMIT = 64 };
static struct {
    WCHAR* name;        // owned, as CALL gave it
    HMODULE module;
} CallLibraries[CALL_LIBRARY_LIMIT];

static HMODULE LoadCallLibrary(const WCHAR* name)
{
    int free = -1;
    for (int i = 0; i < CALL_LIBRARY_LIMIT; i++) {
        if (CallLibraries[i].name && _wcsicmp(CallLibraries[i].name, name) == 0) return CallLibraries[i].module;
        if (!CallLibraries[i].name && free < 0) free = i;
    }
    HMODULE module = LoadLibraryW(name);
    if (!module) return NULL;
    // Beyond the table a library is loaded again for each call, and kept.
    if (free >= 0 && DupString(&CallLibraries[free].name, name)) CallLibraries[free].module = module;
    return module;
}

CATALOGUE_ROUTINE(Fn_CALL)
{
    if (!MacrosMayRun(CurrentWorkbook())) {
        InitErrorValue(result, ERR_NA);
        return;
    }
    char procedureName[CALL_NAME_BYTES];
    if (!args[0].text[0] || !AnsiName(args[1].text, procedureName)) {
        InitErrorValue(result, ERR_NA);
        return;
    }
    HMODULE library = LoadCallLibrary(args[0].text);
    FARPROC procedure = library ? GetProcAddress(library, procedureName) : NULL;
    if (!procedure) {
        InitErrorValue(result, ERR_NA);
        return;
    }
    const WCHAR* type = args[2].type == VAL_TEXT ? args[2].text : L"";
    int typeLength = (int)wcslen(type);
    int count = typeLength > 0 ? typeLength - 1 : 0;
    if (count > CALL_LIBRARY_ARGUMENTS) count = CALL_LIBRARY_ARGUMENTS;
    CallFrame frame = {};
    frame.codePage = CurrentWorkbook()->conversionCodePage ? CurrentWorkbook()->conversionCodePage : CP_ACP;
    int refused = 0;
    for (int i = 0; i < count; i++) {
        WCHAR letter = type[i + 1];
        if (letter >= L'a' && letter <= L'z') letter = (WCHAR)(letter - 32);
        ConvertCallArgument(&frame, letter < 0x80 ? (char)letter : '?', &args[CALL_FIRST_ARGUMENT + i], context);
        // An area too tall for an array block is no argument to pass.
        const CallArgument* last = &frame.arguments[frame.argumentCount - 1];
        if ((last->letter == 'K' || last->letter == 'O') && !last->block) refused = 1;
    }
    WCHAR resultLetter = typeLength ? type[0] : 0;
    if (resultLetter >= L'a' && resultLetter <= L'z') resultLetter = (WCHAR)(resultLetter - 32);
    uint32_t integer = 0;
    double floating = 0;
    if (refused || !CallWithWords(procedure, frame.words, frame.wordCount, resultLetter == L'B', &integer, &floating)) {
        InitErrorValue(result, ERR_NA);
    } else {
        ConvertCallResult(result, resultLetter < 0x80 ? (char)resultLetter : '?', integer, floating, &frame);
    }
    for (int i = 0; i < frame.argumentCount; i++) {
        FreeAndNull(&frame.arguments[i].block);
        FreeCellValue(&frame.arguments[i].owned);
    }
}
