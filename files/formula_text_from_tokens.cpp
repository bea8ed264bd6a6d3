// Formula text from tokens: FormulaFromTokens turns a BIFF8, BIFF5 or Pocket
// Excel token string into A1 formula text for the file readers and for the
// round trips that bring texts into canonical form; AppendSheetName and
// AppendDefinedName write the names that references and name tokens show.
// The pending operands lie side by side in one buffer, each known by the
// position where its text begins; operators insert characters at those
// positions, so an operand's text always runs to the end of the buffer.
#include "files/workbook_file.h"
#include "files/files.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/services.h"
#include "workbook/byte_order.h"

#include <string.h>
#include <wchar.h>

FileExternReferenceRecord FileExternReferences;

// The text of the last call: "=" and the operands, then a terminator.
static WCHAR FormulaText[FORMULA_TEXT_CAPACITY];

// The state of one conversion.
struct TokenReading {
    const uint8_t* tokens;
    int length;             // token bytes
    int available;          // bytes readable at tokens: the tokens and the constant-array data
    int dataCursor;         // the next constant-array byte, from length on
    uint16_t baseRow;
    uint8_t baseColumn;
    TokenLayout layout;
    FormulaTokenSource source;
    Workbook* book;         // may be NULL
    int textLength;         // units of FormulaText in use, terminator excluded
    int depth;              // pending operands
    uint16_t operands[FORMULA_OPERAND_LIMIT];   // where each operand's text begins
    int broken;             // cut off, short of operands or out of room
};

static const WCHAR UnreadableFormulaText[] = L"=#N/A";

// ---------------------------------------------------------------------------
// The text buffer and the operand stack
// ---------------------------------------------------------------------------

static void AppendUnits(TokenReading* r, const WCHAR* units, int count)
{
    if (r->broken) return;
    if (r->textLength + count >= FORMULA_TEXT_CAPACITY) {
        r->broken = 1;
        return;
    }
    memcpy(FormulaText + r->textLength, units, (size_t)count * sizeof(WCHAR));
    r->textLength += count;
}

static void AppendString(TokenReading* r, const WCHAR* text)
{
    AppendUnits(r, text, (int)wcslen(text));
}

static void AppendUnit(TokenReading* r, WCHAR unit)
{
    AppendUnits(r, &unit, 1);
}

// Inserts the units at `at`, moving the rest of the text up.
static void InsertUnits(TokenReading* r, int at, const WCHAR* units, int count)
{
    if (r->broken) return;
    if (r->textLength + count >= FORMULA_TEXT_CAPACITY) {
        r->broken = 1;
        return;
    }
    memmove(FormulaText + at + count, FormulaText + at, (size_t)(r->textLength - at) * sizeof(WCHAR));
    memcpy(FormulaText + at, units, (size_t)count * sizeof(WCHAR));
    r->textLength += count;
}

// Starts a new operand at the end of the text.
static void PushOperand(TokenReading* r)
{
    if (r->depth >= FORMULA_OPERAND_LIMIT) {
        r->broken = 1;
        return;
    }
    r->operands[r->depth++] = (uint16_t)r->textLength;
}

// 1 when at least `count` operands are pending; else the string is broken.
static int HasOperands(TokenReading* r, int count)
{
    if (r->depth < count) r->broken = 1;
    return !r->broken;
}

// The top operand takes the one below it: the units go between them.
static void JoinTopOperands(TokenReading* r, const WCHAR* units, int count)
{
    InsertUnits(r, r->operands[r->depth - 1], units, count);
    r->depth--;
}

// Puts the units before the top operand's text.
static void PrefixTopOperand(TokenReading* r, const WCHAR* units, int count)
{
    InsertUnits(r, r->operands[r->depth - 1], units, count);
}

// Writes text produced by a name writer at the end; it returns -1 when out of room.
static void AdoptWrittenEnd(TokenReading* r, int end)
{
    if (end < 0) {
        r->broken = 1;
    } else {
        r->textLength = end;
    }
}

// ---------------------------------------------------------------------------
// Sheet and name texts
// ---------------------------------------------------------------------------

static const Sheet* SheetAt(int sheet)
{
    Workbook* book = CurrentWorkbook();
    if (!book || sheet < 0 || sheet >= book->sheetCount) return NULL;
    return book->sheets[sheet];
}

static int PutUnits(WCHAR* buffer, int capacity, int position, const WCHAR* units, int count)
{
    if (position < 0 || position + count > capacity) return -1;
    memcpy(buffer + position, units, (size_t)count * sizeof(WCHAR));
    return position + count;
}

int AppendSheetName(WCHAR* buffer, int capacity, int position, int sheet)
{
    const Sheet* target = SheetAt(sheet);
    if (!target) return PutUnits(buffer, capacity, position, L"#REF!", 5);
    const WCHAR* name = target->name;
    if (!NameNeedsQuotes(name)) return PutUnits(buffer, capacity, position, name, (int)wcslen(name));
    // Apostrophes inside are doubled, as the reference parser reads them.
    int p = PutUnits(buffer, capacity, position, L"'", 1);
    for (const WCHAR* c = name; *c && p >= 0; c++) {
        p = PutUnits(buffer, capacity, p, c, 1);
        if (*c == L'\'') p = PutUnits(buffer, capacity, p, c, 1);
    }
    return PutUnits(buffer, capacity, p, L"'", 1);
}

int AppendDefinedName(WCHAR* buffer, int capacity, int position, int name)
{
    Workbook* book = CurrentWorkbook();
    if (!book || name < 0 || name >= book->nameCount) return -1;
    const DefinedName* entry = &book->names[name];
    int p = position;
    if (entry->scope != 0) {
        p = AppendSheetName(buffer, capacity, p, entry->scope - 1);
        p = PutUnits(buffer, capacity, p, L"!", 1);
    }
    const WCHAR* text = entry->name ? entry->name : L"";
    return PutUnits(buffer, capacity, p, text, (int)wcslen(text));
}

// ---------------------------------------------------------------------------
// Operand tokens
// ---------------------------------------------------------------------------

// One corner of a reference as the token stores it.
struct TokenCorner {
    int row;
    int column;
    int rowRelative;
    int columnRelative;
};

// A corner from its row and column word (BIFF8: flags in the column word) or
// its row word and column byte (BIFF5: flags in the row word).
static TokenCorner ReadCorner(const TokenReading* r, const uint8_t* rowBytes, const uint8_t* columnBytes)
{
    TokenCorner corner;
    if (r->layout == LAYOUT_BIFF8) {
        int columnWord = LoadU16(columnBytes);
        corner.row = LoadU16(rowBytes);
        corner.column = columnWord & 0xFF;
        corner.rowRelative = (columnWord & 0x8000) != 0;
        corner.columnRelative = (columnWord & 0x4000) != 0;
    } else {
        int rowWord = LoadU16(rowBytes);
        corner.row = rowWord & 0x3FFF;
        corner.column = columnBytes[0];
        corner.rowRelative = (rowWord & 0x8000) != 0;
        corner.columnRelative = (rowWord & 0x4000) != 0;
    }
    return corner;
}

// Relative parts of tRefN and tAreaN are offsets from the base cell; the
// sum wraps round the sheet as the offsets do.
static void AddBaseCell(const TokenReading* r, TokenCorner* corner)
{
    int rows = r->layout == LAYOUT_BIFF8 ? 65536 : 16384;
    if (corner->rowRelative) corner->row = (corner->row + r->baseRow) % rows;
    if (corner->columnRelative) corner->column = (corner->column + r->baseColumn) % 256;
}

static void AppendCorner(TokenReading* r, const TokenCorner* corner)
{
    WCHAR address[16];
    FormatCellAddress(corner->row, corner->column, corner->rowRelative ? ROW_RELATIVE : ROW_ABSOLUTE,
                      corner->columnRelative ? COLUMN_RELATIVE : COLUMN_ABSOLUTE, address);
    AppendString(r, address);
}

static void AppendArea(TokenReading* r, const TokenCorner* first, const TokenCorner* last)
{
    AppendCorner(r, first);
    AppendUnit(r, L':');
    AppendCorner(r, last);
}

// The offsets of the row and column fields in the reference tokens.
struct ReferenceLayout {
    int firstRow, firstColumn, lastRow, lastColumn;
};

static ReferenceLayout AreaFields(const TokenReading* r, int head)
{
    // BIFF8: rows, then column words; BIFF5: row words, then column bytes.
    if (r->layout == LAYOUT_BIFF8) return {head, head + 4, head + 2, head + 6};
    return {head, head + 4, head + 2, head + 5};
}

static void ReadCellToken(TokenReading* r, int offset)
{
    const uint8_t* token = r->tokens + offset;
    TokenCorner corner = ReadCorner(r, token + 1, token + 3);
    if (TokenBaseId(token[0]) == tRefN) AddBaseCell(r, &corner);
    PushOperand(r);
    AppendCorner(r, &corner);
}

static void ReadAreaToken(TokenReading* r, int offset)
{
    const uint8_t* token = r->tokens + offset;
    ReferenceLayout fields = AreaFields(r, 1);
    TokenCorner first = ReadCorner(r, token + fields.firstRow, token + fields.firstColumn);
    TokenCorner last = ReadCorner(r, token + fields.lastRow, token + fields.lastColumn);
    if (TokenBaseId(token[0]) == tAreaN) {
        AddBaseCell(r, &first);
        AddBaseCell(r, &last);
    }
    PushOperand(r);
    AppendArea(r, &first, &last);
}

static void ReadReferenceError(TokenReading* r, int offset)
{
    (void)offset;
    PushOperand(r);
    AppendString(r, ErrorCodeText(ERR_REF));
}

// Sheet numbers of a 3-D reference: the sheets, BARE_SHEET for a reference
// written with "!" alone, NO_SHEET_PREFIX for one written with neither (no
// sheet index can be either).
enum { BARE_SHEET = 0xFFFE, NO_SHEET_PREFIX = 0x10000 };

// Writes the sheet prefix and the address text of a 3-D reference; a sheet
// that is no sheet of the workbook makes the whole reference #REF!.
static void AppendSheetReference(TokenReading* r, int firstSheet, int lastSheet, const TokenCorner* first,
                                 const TokenCorner* last)
{
    PushOperand(r);
    if (firstSheet == BARE_SHEET) {
        AppendUnit(r, L'!');
    } else if (firstSheet != NO_SHEET_PREFIX) {
        if (!SheetAt(firstSheet) || !SheetAt(lastSheet)) {
            AppendString(r, ErrorCodeText(ERR_REF));
            return;
        }
        if (!r->broken) AdoptWrittenEnd(r, AppendSheetName(FormulaText, FORMULA_TEXT_CAPACITY - 1, r->textLength, firstSheet));
        if (lastSheet != firstSheet) {
            AppendUnit(r, L':');
            if (!r->broken) AdoptWrittenEnd(r, AppendSheetName(FormulaText, FORMULA_TEXT_CAPACITY - 1, r->textLength, lastSheet));
        }
        AppendUnit(r, L'!');
    }
    if (last) {
        AppendArea(r, first, last);
    } else {
        AppendCorner(r, first);
    }
}

// The first and last sheet of EXTERNSHEET entry `index` of the file; 0 when
// the file has no such entry.
static int ReadFileExternSheet(int index, int* supportingBook, int* firstSheet, int* lastSheet)
{
    const FileExternReferenceRecord& table = FileExternReferences;
    if (!table.externSheets || table.externSheetsLength < 2) return 0;
    int count = LoadU16(table.externSheets);
    if (index >= count || 2 + 6 * (index + 1) > table.externSheetsLength) return 0;
    const uint8_t* entry = table.externSheets + 2 + 6 * index;
    *supportingBook = LoadU16(entry);
    *firstSheet = LoadU16(entry + 2);
    *lastSheet = LoadU16(entry + 4);
    return 1;
}

// 1 when SUPBOOK `index` of the file is the workbook itself (or the file has
// no SUPBOOK table, as the compiler's own token strings have none).
static int IsFileSelfBook(int index)
{
    if (FileExternReferences.supportingBookCount == 0) return 1;
    if (index >= FileExternReferences.supportingBookCount) return 0;
    const SupportingBook& book = FileExternReferences.supportingBooks[index];
    return book.restLength == 2 && book.rest[0] == 0x01 && book.rest[1] == 0x04;
}

// The sheets of a BIFF8 3-D reference with EXTERNSHEET index `index`. Tokens
// of the compiler number the sheets after the add-in entry, and their last
// entry stands for a reference written with "!" alone.
static void ReadBiff8Sheets(const TokenReading* r, int index, int* firstSheet, int* lastSheet)
{
    int supportingBook;
    if (r->source == TOKENS_FROM_FILE) {
        // Sheets of another workbook are no sheets of this one: they read as #REF!.
        if (!ReadFileExternSheet(index, &supportingBook, firstSheet, lastSheet) ||
            !IsFileSelfBook(supportingBook)) {
            *firstSheet = *lastSheet = 0x7FFF;
        }
        return;
    }
    int addins = r->book && r->book->addinCount > 0 ? 1 : 0;
    int range = index - FirstExternSheetRangeIndex();
    if (index != GetExternSheetIndex(FORMULA_BIFF8, -3) && range >= 0 && range < ExternSheetRanges.count) {
        *firstSheet = ExternSheetRanges.first[range];
        *lastSheet = ExternSheetRanges.last[range];
        return;
    }
    *firstSheet = *lastSheet = index == GetExternSheetIndex(FORMULA_BIFF8, -3) ? BARE_SHEET : index - addins;
}

static void ReadCell3dToken(TokenReading* r, int offset)
{
    const uint8_t* token = r->tokens + offset;
    int firstSheet, lastSheet;
    TokenCorner corner;
    if (r->layout == LAYOUT_BIFF8) {
        ReadBiff8Sheets(r, LoadU16(token + 1), &firstSheet, &lastSheet);
        if (r->source == TOKENS_FROM_FILE) {
            if (firstSheet == 0xFFFF) firstSheet = 0;
            if (lastSheet == 0xFFFF) lastSheet = 0;
        }
        corner = ReadCorner(r, token + 3, token + 5);
    } else {
        int negative = LoadI16(token + 1) < 0;
        firstSheet = negative ? (int)LoadU16(token + 11) : BARE_SHEET;
        lastSheet = negative ? (int)LoadU16(token + 13) : BARE_SHEET;
        corner = ReadCorner(r, token + 15, token + 17);
    }
    AppendSheetReference(r, firstSheet, lastSheet, &corner, NULL);
}

static void ReadArea3dToken(TokenReading* r, int offset)
{
    const uint8_t* token = r->tokens + offset;
    int firstSheet, lastSheet;
    ReferenceLayout fields;
    if (r->layout == LAYOUT_BIFF8) {
        ReadBiff8Sheets(r, LoadU16(token + 1), &firstSheet, &lastSheet);
        // A negative first sheet names none; only Excel's marker keeps the "!".
        if (firstSheet >= 0x8000 && firstSheet != BARE_SHEET) firstSheet = NO_SHEET_PREFIX;
        fields = AreaFields(r, 3);
    } else {
        firstSheet = LoadU16(token + 11);
        lastSheet = LoadU16(token + 13);
        fields = AreaFields(r, 15);
    }
    TokenCorner first = ReadCorner(r, token + fields.firstRow, token + fields.firstColumn);
    TokenCorner last = ReadCorner(r, token + fields.lastRow, token + fields.lastColumn);
    AppendSheetReference(r, firstSheet, lastSheet, &first, &last);
}

// Appends the characters of a string of `count` characters at bytes, two
// bytes each when wide; a character 0 stands for the list separator.
static void AppendCharacters(TokenReading* r, const uint8_t* bytes, int count, int wide)
{
    for (int i = 0; i < count; i++) {
        WCHAR c = wide ? (WCHAR)LoadU16(bytes + 2 * i) : (WCHAR)bytes[i];
        AppendUnit(r, c ? c : FormulaListSeparator());
    }
}

// BIFF5 text: bytes in the workbook's code page.
static void AppendCodePageCharacters(TokenReading* r, const uint8_t* bytes, int count)
{
    WCHAR text[256];
    int n = WidenCodePageText(bytes, count < 255 ? count : 255, text, 256);
    for (int i = 0; i < n; i++) AppendUnit(r, text[i] ? text[i] : FormulaListSeparator());
}

static void ReadStringToken(TokenReading* r, int offset)
{
    const uint8_t* token = r->tokens + offset;
    PushOperand(r);
    AppendUnit(r, L'"');
    if (r->layout == LAYOUT_BIFF5) {
        AppendCodePageCharacters(r, token + 2, token[1]);
    } else {
        AppendCharacters(r, token + 3, token[1], token[2] != 0);
    }
    AppendUnit(r, L'"');
}

static void ReadIntegerToken(TokenReading* r, int offset)
{
    PushOperand(r);
    AppendString(r, FormatUnsigned((uint16_t)LoadU16(r->tokens + offset + 1)));
}

static void ReadNumberToken(TokenReading* r, int offset)
{
    PushOperand(r);
    AppendString(r, NumberToText(LoadF64(r->tokens + offset + 1), 15));
}

static const WCHAR* LogicalText(int value)
{
    return ValueTexts[value ? VALUE_TEXT_TRUE : VALUE_TEXT_FALSE];
}

static void ReadBooleanToken(TokenReading* r, int offset)
{
    PushOperand(r);
    AppendString(r, LogicalText(r->tokens[offset + 1]));
}

static void ReadErrorToken(TokenReading* r, int offset)
{
    PushOperand(r);
    AppendString(r, ErrorCodeText(TokenByteToErrorCode(r->tokens[offset + 1])));
}

// A defined name by its 1-based index; nothing outside the table.
static void AppendNameText(TokenReading* r, int position, int withSheet)
{
    if (!r->book || position < 1 || position > r->book->nameCount) return;
    if (withSheet) {
        AdoptWrittenEnd(r, AppendDefinedName(FormulaText, FORMULA_TEXT_CAPACITY - 1, r->textLength, position - 1));
    } else if (r->book->names[position - 1].name) {
        AppendString(r, r->book->names[position - 1].name);
    }
}

static void ReadNameToken(TokenReading* r, int offset)
{
    PushOperand(r);
    if (!r->broken) AppendNameText(r, LoadU16(r->tokens + offset + 1), 0);
}

// An add-in function name by its 1-based position in the workbook's list.
static void AppendAddInName(TokenReading* r, int position)
{
    if (r->book && position >= 1 && position <= r->book->addinCount && r->book->addins[position - 1]) {
        AppendString(r, r->book->addins[position - 1]);
    }
}

// 1 when EXTERNSHEET entry `index` of the file belongs to the add-in SUPBOOK.
static int IsFileAddInEntry(int index)
{
    int supportingBook, firstSheet, lastSheet;
    if (!ReadFileExternSheet(index, &supportingBook, &firstSheet, &lastSheet)) return 0;
    if (supportingBook >= FileExternReferences.supportingBookCount) return 0;
    const SupportingBook& book = FileExternReferences.supportingBooks[supportingBook];
    return book.firstWord == 1 && book.restLength >= 2 && book.rest[0] == 0x01 && book.rest[1] == 0x3A;
}

static void ReadExternalNameToken(TokenReading* r, int offset)
{
    const uint8_t* token = r->tokens + offset;
    int addIn;
    int position;
    if (r->layout == LAYOUT_BIFF8) {
        int index = LoadU16(token + 1);
        position = LoadU16(token + 3);
        if (r->source == TOKENS_FROM_FILE) {
            int supportingBook, firstSheet, lastSheet;
            if (!ReadFileExternSheet(index, &supportingBook, &firstSheet, &lastSheet)) {
                PushOperand(r);
                return;
            }
            addIn = IsFileAddInEntry(index);
            // Each SUPBOOK numbers its own EXTERNNAMEs from 1.
            if (addIn) position += FileExternReferences.supportingBooks[supportingBook].firstName;
        } else {
            addIn = index == 0 && r->book && r->book->addinCount > 0;
        }
    } else {
        addIn = LoadI16(token + 1) >= 0;
        position = LoadU16(token + 11);
    }
    PushOperand(r);
    if (r->broken) return;
    if (addIn) {
        AppendAddInName(r, position);
    } else {
        AppendNameText(r, position, 1);
    }
}

// The text of one constant-array value at the data cursor; 0 when it runs
// past the readable bytes.
static int AppendArrayValue(TokenReading* r)
{
    int left = r->available - r->dataCursor;
    const uint8_t* value = r->tokens + r->dataCursor;
    if (left < 1) return 0;
    int type = value[0];
    if (type == 2) {
        int wideForm = r->layout != LAYOUT_BIFF5;
        int head = wideForm ? 4 : 2;
        if (left < head) return 0;
        int count = wideForm ? LoadU16(value + 1) : value[1];
        int wide = wideForm && value[3] != 0;
        int size = head + count * (wide ? 2 : 1);
        if (left < size) return 0;
        AppendUnit(r, L'"');
        if (wideForm) {
            AppendCharacters(r, value + head, count, wide);
        } else {
            AppendCodePageCharacters(r, value + head, count);
        }
        AppendUnit(r, L'"');
        r->dataCursor += size;
        return 1;
    }
    if (left < 9) return 0;
    if (type == 1) {
        AppendString(r, NumberToText(LoadF64(value + 1), 15));
    } else if (type == 4) {
        AppendString(r, LogicalText(value[1]));
    } else if (type == 16) {
        AppendString(r, ErrorCodeText(TokenByteToErrorCode(value[1])));
    } else {
        return 0;   // no other kind is ever written
    }
    r->dataCursor += 9;
    return 1;
}

static void ReadArrayToken(TokenReading* r, int offset)
{
    if (r->tokens[offset] == tArray) return;    // the reference class holds no array
    if (r->available - r->dataCursor < 3) {
        r->broken = 1;
        return;
    }
    const uint8_t* head = r->tokens + r->dataCursor;
    // BIFF5 writers store the plain counts (0 columns meaning 256), BIFF8 and
    // Pocket Excel each count less 1.
    int plain = r->layout == LAYOUT_BIFF5;
    int columns = plain ? (head[0] ? head[0] : 256) : head[0] + 1;
    int rows = plain ? LoadU16(head + 1) : LoadU16(head + 1) + 1;
    if (rows == 0) {
        r->broken = 1;
        return;
    }
    r->dataCursor += 3;
    PushOperand(r);
    AppendUnit(r, L'{');
    for (int row = 0; row < rows && !r->broken; row++) {
        if (row > 0) AppendUnit(r, L';');
        for (int column = 0; column < columns && !r->broken; column++) {
            if (column > 0) AppendUnit(r, FormulaColumnSeparator());
            if (!AppendArrayValue(r)) r->broken = 1;
        }
    }
    AppendUnit(r, L'}');
}

// Label references: the entered text of a cell of the active sheet.
static void ReadExtendedToken(TokenReading* r, int offset)
{
    const uint8_t* token = r->tokens + offset;
    if (r->length - offset < 6) return;
    int subId = token[1];
    if (subId != 2 && subId != 3 && subId != 6 && subId != 7 && subId != 10) return;
    PushOperand(r);
    const WCHAR* text = r->book ? GetCellTextOrNull(r->book->activeSheet, LoadU16(token + 2), token[4]) : NULL;
    if (!text) return;
    if (text[0] == L'\'') text++;
    AppendString(r, text);
}

// ---------------------------------------------------------------------------
// Operators and function calls
// ---------------------------------------------------------------------------

static void ReadBinaryOperator(TokenReading* r, int offset)
{
    static const WCHAR* const texts[] = {
        L"+", L"-", L"*", L"/", L"^", L"&", L"<", L"<=", L"=", L">=", L">", L"<>", L" ", NULL, L":",
    };
    static_assert(sizeof texts / sizeof texts[0] == tRange - tAdd + 1, "one text per binary operator");
    if (!HasOperands(r, 2)) return;
    uint8_t id = r->tokens[offset];
    if (id == tUnion) {
        WCHAR list = FormulaListSeparator();
        JoinTopOperands(r, &list, 1);
    } else {
        JoinTopOperands(r, texts[id - tAdd], (int)wcslen(texts[id - tAdd]));
    }
}

static void ReadSignOperator(TokenReading* r, int offset)
{
    if (HasOperands(r, 1)) PrefixTopOperand(r, r->tokens[offset] == tUplus ? L"+" : L"-", 1);
}

static void ReadPercentOperator(TokenReading* r, int offset)
{
    (void)offset;
    if (HasOperands(r, 1)) AppendUnit(r, L'%');
}

static void ReadParenthesis(TokenReading* r, int offset)
{
    (void)offset;
    if (!HasOperands(r, 1)) return;
    PrefixTopOperand(r, L"(", 1);
    AppendUnit(r, L')');
}

static void ReadMissingArgument(TokenReading* r, int offset)
{
    (void)offset;
    PushOperand(r);
}

// The catalogue entry whose index word equals the token's, or NULL.
static const FunctionEntry* FindFunctionByIndex(int word)
{
    for (int i = 0; i < FunctionLibrary.functionCount; i++) {
        if (FunctionBiffIndex(&FunctionLibrary.functions[i]) == word) return &FunctionLibrary.functions[i];
    }
    return NULL;
}

// NAME(arguments) over the top `count` operands, or a new operand NAME().
static void ApplyFunction(TokenReading* r, const WCHAR* name, int count)
{
    if (count == 0) {
        PushOperand(r);
        AppendString(r, name);
        AppendString(r, L"()");
        return;
    }
    if (!HasOperands(r, count)) return;
    WCHAR list = FormulaListSeparator();
    for (int i = 1; i < count; i++) JoinTopOperands(r, &list, 1);
    PrefixTopOperand(r, L"(", 1);
    PrefixTopOperand(r, name, (int)wcslen(name));
    AppendUnit(r, L')');
}

static void ReadAttributeToken(TokenReading* r, int offset)
{
    if (!(r->tokens[offset + 1] & ATTR_SUM)) return;   // spacing, choose and volatile marks give no text
    if (!HasOperands(r, 1)) return;
    ApplyFunction(r, FindFunctionByIndex(4)->name, 1);
}

static void ReadFunctionToken(TokenReading* r, int offset)
{
    const FunctionEntry* entry = FindFunctionByIndex(LoadU16(r->tokens + offset + 1));
    if (!entry) {
        // A function this program does not know has no text that reads back:
        // the formula becomes #N/A.
        r->broken = 1;
        return;
    }
    ApplyFunction(r, entry->name, (int)strlen(entry->letters));
}

// A call of the name that the operand below the arguments holds.
static void ApplyNamedCall(TokenReading* r, int count)
{
    if (!HasOperands(r, count > 1 ? count : 1)) return;
    if (count > 1) {
        WCHAR list = FormulaListSeparator();
        for (int i = 2; i < count; i++) JoinTopOperands(r, &list, 1);
        JoinTopOperands(r, L"(", 1);
        AppendUnit(r, L')');
    } else {
        AppendString(r, L"()");
    }
}

static void ReadVariableFunctionToken(TokenReading* r, int offset)
{
    const uint8_t* token = r->tokens + offset;
    int count = token[1] & 0x7F;
    int word = LoadU16(token + 2);
    if (word == TOKEN_NAMED_CALL) {
        ApplyNamedCall(r, count);
        return;
    }
    const FunctionEntry* entry = FindFunctionByIndex(word);
    if (!entry) {
        r->broken = 1;
        return;
    }
    ApplyFunction(r, entry->name, count);
}

// ---------------------------------------------------------------------------
// The walk
// ---------------------------------------------------------------------------

typedef void (*TokenReader)(TokenReading* r, int offset);

// By reference-class id; NULL: the token gives no text.
static const TokenReader TokenReaders[0x40] = {
    NULL,                       // 0x00
    NULL,                       // 0x01 tExp
    NULL,                       // 0x02 tTbl
    ReadBinaryOperator,         // 0x03 tAdd
    ReadBinaryOperator,         // 0x04 tSub
    ReadBinaryOperator,         // 0x05 tMul
    ReadBinaryOperator,         // 0x06 tDiv
    ReadBinaryOperator,         // 0x07 tPower
    ReadBinaryOperator,         // 0x08 tConcat
    ReadBinaryOperator,         // 0x09 tLT
    ReadBinaryOperator,         // 0x0A tLE
    ReadBinaryOperator,         // 0x0B tEQ
    ReadBinaryOperator,         // 0x0C tGE
    ReadBinaryOperator,         // 0x0D tGT
    ReadBinaryOperator,         // 0x0E tNE
    ReadBinaryOperator,         // 0x0F tIsect
    ReadBinaryOperator,         // 0x10 tUnion
    ReadBinaryOperator,         // 0x11 tRange
    ReadSignOperator,           // 0x12 tUplus
    ReadSignOperator,           // 0x13 tUminus
    ReadPercentOperator,        // 0x14 tPercent
    ReadParenthesis,            // 0x15 tParen
    ReadMissingArgument,        // 0x16 tMissArg
    ReadStringToken,            // 0x17 tStr
    ReadExtendedToken,          // 0x18 extended token
    ReadAttributeToken,         // 0x19 tAttr
    NULL,                       // 0x1A
    NULL,                       // 0x1B
    ReadErrorToken,             // 0x1C tErr
    ReadBooleanToken,           // 0x1D tBool
    ReadIntegerToken,           // 0x1E tInt
    ReadNumberToken,            // 0x1F tNum
    ReadArrayToken,             // 0x20 tArray
    ReadFunctionToken,          // 0x21 tFunc
    ReadVariableFunctionToken,  // 0x22 tFuncVar
    ReadNameToken,              // 0x23 tName
    ReadCellToken,              // 0x24 tRef
    ReadAreaToken,              // 0x25 tArea
    NULL,                       // 0x26 tMemArea: its sub-expression follows as ordinary tokens
    NULL,                       // 0x27 tMemErr: passed over with its sub-expression
    NULL,                       // 0x28 tMemNoMem
    NULL,                       // 0x29 tMemFunc
    ReadReferenceError,         // 0x2A tRefErr
    ReadReferenceError,         // 0x2B tAreaErr
    ReadCellToken,              // 0x2C tRefN
    ReadAreaToken,              // 0x2D tAreaN
    NULL,                       // 0x2E tMemAreaN
    NULL,                       // 0x2F tMemNoMemN
    NULL,                       // 0x30
    NULL,                       // 0x31
    NULL,                       // 0x32
    NULL,                       // 0x33
    NULL,                       // 0x34
    NULL,                       // 0x35
    NULL,                       // 0x36
    NULL,                       // 0x37
    NULL,                       // 0x38
    ReadExternalNameToken,      // 0x39 tNameX
    ReadCell3dToken,            // 0x3A tRef3d
    ReadArea3dToken,            // 0x3B tArea3d
    ReadReferenceError,         // 0x3C tRefErr3d
    ReadReferenceError,         // 0x3D tAreaErr3d
    NULL,                       // 0x3E
    NULL,                       // 0x3F
};
static_assert(sizeof TokenReaders / sizeof TokenReaders[0] == 0x40, "one row per reference-class id");

// The bytes the walk passes over at offset: the token's size, and for a
// tMemErr the sub-expression it hides; 0 when that runs past the tokens.
static int StepOverToken(const TokenReading* r, int offset)
{
    int size = FormulaTokenSize(r->tokens, offset, r->length, r->layout);
    if (size == 0 || TokenBaseId(r->tokens[offset]) != tMemErr) return size;
    int hidden = LoadU16(r->tokens + offset + 5);
    return size + hidden <= r->length - offset ? size + hidden : 0;
}

const WCHAR* FormulaFromTokens(const uint8_t* tokens, uint16_t length, int available, uint16_t baseRow,
                               uint8_t baseColumn, int version, FormulaTokenSource source)
{
    TokenReading r = {};
    r.tokens = tokens;
    r.length = length;
    r.available = available;
    r.dataCursor = length;
    r.baseRow = baseRow;
    r.baseColumn = baseColumn;
    r.book = CurrentWorkbook();
    r.source = source;
    int pocket = r.book && r.book->fileKind == 1;
    r.layout = version == FORMULA_BIFF8 ? LAYOUT_BIFF8 : pocket ? LAYOUT_POCKET : LAYOUT_BIFF5;
    r.broken = (!tokens && length > 0) || available < length;
    FormulaText[0] = L'=';
    r.textLength = 1;
    for (int offset = 0; offset < r.length && !r.broken;) {
        int size = StepOverToken(&r, offset);
        if (size == 0) {
            r.broken = 1;
            break;
        }
        uint8_t id = tokens[offset];
        TokenReader reader = id < 0x80 ? TokenReaders[TokenBaseId(id) & 0x3F] : NULL;
        if (reader) reader(&r, offset);
        offset += size;
    }
    if (r.broken) {
        wcscpy(FormulaText, UnreadableFormulaText);
        return FormulaText;
    }
    FormulaText[r.textLength] = 0;
    return FormulaText;
}
