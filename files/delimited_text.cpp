// Comma- and tab-separated text read into and written from a sheet
// (ImportDelimitedText, WriteDelimitedText), with the one-character reader and
// the byte writers that other file writers use.
// Text in the files is in the system ANSI code page; one character is one UTF-16 unit.
#include "files/files.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/number_formats.h"
#include "workbook/formulas.h"
#include "workbook/recalculation.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "resources/resource_ids.h"

// Limits of what is read: rows and columns of the sheet, characters of a field.
enum { LAST_IMPORT_ROW = 65535, LAST_IMPORT_COLUMN = 255, FIELD_CAPACITY = 1023 };
// Bytes gathered before the writer hands them to the system, and asked of it per read.
enum { TEXT_OUTPUT_CAPACITY = 4096, TEXT_INPUT_CAPACITY = 65536 };
// What a character read from a file gives when its bytes do not form one.
static const WCHAR UnreadableChar = L'?';

// ---------------------------------------------------------------------------
// Bytes and characters
// ---------------------------------------------------------------------------

static int WriteFileBytes(HANDLE file, const void* bytes, DWORD count)
{
    DWORD written = 0;
    return WriteFile(file, bytes, count, &written, NULL) && written == count;
}

int WriteFileByte(HANDLE file, uint8_t value)
{
    return WriteFileBytes(file, &value, 1);
}

int WriteFileU16(HANDLE file, uint16_t value)
{
    uint8_t bytes[2] = {(uint8_t)value, (uint8_t)(value >> 8)};
    return WriteFileBytes(file, bytes, 2);
}

int WriteFileDouble(HANDLE file, double value)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    uint8_t bytes[8];
    for (int i = 0; i < 8; i++) bytes[i] = (uint8_t)(bits >> (8 * i));
    return WriteFileBytes(file, bytes, 8);
}

// The file being read, through a buffer: one system read per 64 KB. Only
// the byte just read is ever stepped back over, and it is still in the buffer.
static struct {
    HANDLE file;        // the file the buffer holds bytes of; NULL = none
    DWORD position;     // index of the next byte to give
    DWORD count;        // bytes held
    uint8_t bytes[TEXT_INPUT_CAPACITY];
} TextInput;

// Empties the buffer; the next byte comes from the file's position.
static void StartTextInput(HANDLE file)
{
    TextInput.file = file;
    TextInput.position = 0;
    TextInput.count = 0;
}

// 1 and the next byte of the file; 0 at its end or when the read fails.
static int ReadFileByte(HANDLE file, uint8_t* out)
{
    if (TextInput.file != file) StartTextInput(file);
    if (TextInput.position >= TextInput.count) {
        DWORD read = 0;
        TextInput.position = TextInput.count = 0;
        if (!ReadFile(file, TextInput.bytes, TEXT_INPUT_CAPACITY, &read, NULL) || read == 0) return 0;
        TextInput.count = read;
    }
    *out = TextInput.bytes[TextInput.position++];
    return 1;
}

// Gives the byte just read again on the next read.
static void StepFileBack(HANDLE file)
{
    if (TextInput.file == file && TextInput.position > 0) TextInput.position--;
}

// Where the characters' bytes come from: the import's buffer, or the file's
// own position, one system read per byte, for readers that move the position
// themselves between reads.
struct TextByteSource {
    int (*read)(HANDLE file, uint8_t* out);     // 1 and the next byte; 0 at the end or on failure
    void (*stepBack)(HANDLE file);              // gives the byte just read again on the next read
};

static int ReadPositionByte(HANDLE file, uint8_t* out)
{
    DWORD read = 0;
    return ReadFile(file, out, 1, &read, NULL) && read == 1;
}

static void StepPositionBack(HANDLE file)
{
    SetFilePointer(file, -1, NULL, FILE_CURRENT);
}

static const TextByteSource BufferedBytes = {ReadFileByte, StepFileBack};
static const TextByteSource PositionBytes = {ReadPositionByte, StepPositionBack};

// Reads one ANSI character as one UTF-16 unit: CR LF and a lone CR give CR, a
// lone LF gives CR outside quotes, a NUL or bytes that form no character "?";
// 1, or 0 at the end of the file.
static int ReadCharFrom(const TextByteSource* source, HANDLE file, WCHAR* out, TextQuoteState quotes)
{
    uint8_t bytes[2];
    if (!source->read(file, &bytes[0])) return 0;
    if (bytes[0] == '\r') {
        uint8_t next;
        if (source->read(file, &next) && next != '\n') source->stepBack(file);
        *out = L'\r';
        return 1;
    }
    if (bytes[0] == '\n') {
        *out = quotes == TEXT_INSIDE_QUOTES ? L'\n' : L'\r';
        return 1;
    }
    // Every ANSI code page gives the ASCII bytes their own code and none of
    // them leads a pair: most of a text file costs no conversion call.
    if (bytes[0] >= 0x01 && bytes[0] < 0x80) {
        *out = bytes[0];
        return 1;
    }
    WCHAR unit;
    if (IsDBCSLeadByteEx(CP_ACP, bytes[0])) {
        // A lead byte that ends the file has no character to give.
        if (!source->read(file, &bytes[1])) {
            *out = UnreadableChar;
            return 1;
        }
        if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, (const char*)bytes, 2, &unit, 1) == 1) {
            *out = unit;
            return 1;
        }
        // The byte after a stray lead byte is read again on its own, so that a
        // separator, quote or line end behind it keeps its meaning.
        source->stepBack(file);
        *out = UnreadableChar;
        return 1;
    }
    // A NUL would end the text it is stored in and lose the rest of the field.
    *out = bytes[0] && MultiByteToWideChar(CP_ACP, 0, (const char*)bytes, 1, &unit, 1) == 1 ? unit : UnreadableChar;
    return 1;
}

int ReadTextChar(HANDLE file, WCHAR* out, TextQuoteState quotes)
{
    return ReadCharFrom(&PositionBytes, file, out, quotes);
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

// How reading a field or a line end came out.
enum FieldEnd {
    FIELD_AT_FILE_END,
    FIELD_AT_LINE_END,
    FIELD_AT_SEPARATOR,
    FIELD_INVALID,      // the file breaks the format or a limit
};

enum FieldQuotes { FIELD_QUOTES_REFUSED = 0, FIELD_QUOTES_KEPT = 1 };

// The state of one import.
struct DelimitedImport {
    HANDLE file;
    int sheet;
    WCHAR separator;
    int row;
    int column;
    int lineFeedSeen;                   // a field held a line feed: the rows are fitted
    int length;                         // characters in field, after the prefix slot
    WCHAR field[FIELD_CAPACITY + 2];    // [0] keeps room for an apostrophe; text from [1], NUL-ended
};

static int AddFieldChar(DelimitedImport* import, WCHAR c)
{
    if (import->length >= FIELD_CAPACITY) return 0;
    import->field[1 + import->length++] = c;
    return 1;
}

// Collects an unquoted field (or the rest of one after its quoted part) up to
// its end; a double quote is refused unless the field began quoted.
static FieldEnd ReadPlainField(DelimitedImport* import, FieldQuotes quotes)
{
    for (;;) {
        WCHAR c;
        if (!ReadCharFrom(&BufferedBytes, import->file, &c, TEXT_OUTSIDE_QUOTES)) return FIELD_AT_FILE_END;
        if (c == L'\r') return FIELD_AT_LINE_END;
        if (c == import->separator) return FIELD_AT_SEPARATOR;
        if (c == L'"' && quotes == FIELD_QUOTES_REFUSED) return FIELD_INVALID;
        if (!AddFieldChar(import, c)) return FIELD_INVALID;
    }
}

// Collects a field whose opening quote has been read; *closedAtEnd tells that
// the field ended right after its closing quote.
static FieldEnd ReadQuotedField(DelimitedImport* import, int* closedAtEnd)
{
    *closedAtEnd = 0;
    for (;;) {
        WCHAR c;
        if (!ReadCharFrom(&BufferedBytes, import->file, &c, TEXT_INSIDE_QUOTES)) return FIELD_INVALID;
        if (c != L'"') {
            if (c == L'\n') import->lineFeedSeen = 1;
            if (!AddFieldChar(import, c)) return FIELD_INVALID;
            continue;
        }
        FieldEnd end;
        if (!ReadCharFrom(&BufferedBytes, import->file, &c, TEXT_OUTSIDE_QUOTES)) end = FIELD_AT_FILE_END;
        else if (c == L'\r') end = FIELD_AT_LINE_END;
        else if (c == import->separator) end = FIELD_AT_SEPARATOR;
        else if (c == L'"') {
            if (!AddFieldChar(import, c)) return FIELD_INVALID;
            continue;
        } else {
            if (!AddFieldChar(import, c)) return FIELD_INVALID;
            return ReadPlainField(import, FIELD_QUOTES_KEPT);
        }
        *closedAtEnd = 1;
        return end;
    }
}

// Stores the collected field at the current row and column; an empty field
// makes no cell. A quoted field that reads as a number keeps it as text.
static int StoreField(DelimitedImport* import, int closedAtEnd)
{
    if (import->length == 0) return 1;
    import->field[1 + import->length] = 0;
    WCHAR* text = &import->field[1];
    uint16_t xf;
    if (closedAtEnd && ClassifyInput(import->sheet, text, NULL) == INPUT_NUMBER) {
        import->field[0] = L'\'';
        text = import->field;
        xf = DEFAULT_COLUMN_XF;
    } else {
        xf = ChooseXfForInput(text, import->sheet, import->row, import->column);
    }
    return AppendCellText(text, import->row, import->column, xf);
}

// Moves to the next line after a line end. The last row may end with a line
// end only when nothing follows it; *finished then tells the caller to stop.
static int StartNextLine(DelimitedImport* import, int* finished)
{
    if (import->row < LAST_IMPORT_ROW) {
        import->row++;
        import->column = 0;
        return 1;
    }
    WCHAR c;
    if (ReadCharFrom(&BufferedBytes, import->file, &c, TEXT_OUTSIDE_QUOTES)) return 0;
    *finished = 1;
    return 1;
}

// Reads the whole file; 1, or 0 after the message or the out-of-memory box.
static int ReadDelimitedFields(DelimitedImport* import)
{
    for (;;) {
        WCHAR c;
        if (!ReadCharFrom(&BufferedBytes, import->file, &c, TEXT_OUTSIDE_QUOTES)) return 1;
        FieldEnd end;
        if (c == L'\r') end = FIELD_AT_LINE_END;
        else if (c == import->separator) end = FIELD_AT_SEPARATOR;
        else {
            int closedAtEnd = 0;
            import->length = 0;
            if (c == L'"') end = ReadQuotedField(import, &closedAtEnd);
            else end = AddFieldChar(import, c) ? ReadPlainField(import, FIELD_QUOTES_REFUSED) : FIELD_INVALID;
            if (end == FIELD_INVALID) break;
            if (!StoreField(import, closedAtEnd)) return 0;
        }
        if (end == FIELD_AT_FILE_END) return 1;
        if (end == FIELD_AT_LINE_END) {
            int finished = 0;
            if (!StartNextLine(import, &finished)) break;
            if (finished) return 1;
        } else {
            if (import->column >= LAST_IMPORT_COLUMN) break;
            import->column++;
        }
    }
    ShowMessage(IDS_INVALID_INPUT_DATA, MB_OK);
    return 0;
}

// Row fitting measures a cell's lines only once its value is known, and loaded
// cells are dirty: the cells whose text runs over several lines are evaluated.
static void EvaluateLineFeedCells(int sheet)
{
    GridBody* grid = SheetGrid(sheet);
    for (int i = 0; grid && i < grid->cells.count; i++) {
        Cell* cell = (Cell*)grid->cells.items[i];
        if (cell->state == CS_DIRTY && cell->inputText && wcschr(cell->inputText, L'\n')) EvaluateCell(sheet, cell);
    }
}

// Numbers read into columns of the default width widen them as typed ones
// do; a few cells of each column are measured, which a column of like
// values (dates) needs, so that a long file costs no measure per cell.
static void WidenNumberColumns(int sheet)
{
    enum { CELLS_MEASURED = 16 };
    GridBody* grid = SheetGrid(sheet);
    uint8_t measured[LAST_IMPORT_COLUMN + 1] = {0};
    for (int i = 0; grid && i < grid->cells.count; i++) {
        const Cell* cell = (const Cell*)grid->cells.items[i];
        if (measured[cell->column] >= CELLS_MEASURED) continue;
        measured[cell->column]++;
        if (WidenColumnToShowNumber(sheet, cell->row, cell->column)) measured[cell->column] = CELLS_MEASURED;
    }
}

int ImportDelimitedText(HANDLE file, int type)
{
    Workbook* book = CurrentWorkbook();
    if (!book || !SheetGrid(book->activeSheet)) return 0;
    static DelimitedImport import;  // one import at a time; the field buffer is large
    import.file = file;
    StartTextInput(file);
    import.sheet = book->activeSheet;
    import.separator = type == DELIMITED_TAB ? L'\t' : FormulaListSeparator();
    import.row = 0;
    import.column = 0;
    import.lineFeedSeen = 0;
    import.length = 0;
    if (!ReadDelimitedFields(&import)) return 0;
    book->activeSheet = 0;
    if (import.lineFeedSeen) {
        EvaluateLineFeedCells(0);
        SheetRange whole = {0, {0, 0, LAST_IMPORT_ROW, LAST_IMPORT_COLUMN}};
        if (!AutofitRowHeights(&whole, ROWS_NO_UNDO)) return 0;
    }
    WidenNumberColumns(0);
    book->modified = 0;
    // Built now rather than at the first edit, as a workbook file's is.
    BuildDependentsIndex();
    return 1;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

// Bytes on their way to the file.
struct TextOutput {
    HANDLE file;
    HDC dc;         // the surface display texts are measured on, got once per write
    DWORD used;
    int failed;         // a write to the file failed
    uint8_t bytes[TEXT_OUTPUT_CAPACITY];
};

static void FlushTextOutput(TextOutput* output)
{
    if (output->used && !WriteFileBytes(output->file, output->bytes, output->used)) output->failed = 1;
    output->used = 0;
}

// Converts one UTF-16 unit on its own; what the code page cannot hold becomes
// its default character.
static void PutTextUnit(TextOutput* output, WCHAR unit)
{
    if (output->used + 2 > TEXT_OUTPUT_CAPACITY) FlushTextOutput(output);
    // ASCII is itself in every ANSI code page: most of a file needs no conversion call.
    if (unit >= 0x01 && unit < 0x80) {
        output->bytes[output->used++] = (uint8_t)unit;
        return;
    }
    char* at = (char*)&output->bytes[output->used];
    int count = WideCharToMultiByte(CP_ACP, 0, &unit, 1, at, 2, NULL, NULL);
    if (count <= 0) {
        *at = '?';
        count = 1;
    }
    output->used += (DWORD)count;
}

static int TextNeedsQuotes(const WCHAR* text, WCHAR separator)
{
    for (const WCHAR* p = text; *p; p++)
        if (*p == separator || *p == FormulaListSeparator() || *p == L'"' || *p == L'\r' || *p == L'\n') return 1;
    return 0;
}

// Characters of the longest text a number is written as, terminator included.
enum { NUMBER_FIELD_CAPACITY = RENDERED_NUMBER_CAPACITY };
// How far the search for a 17-digit text that reads back runs from the
// correctly rounded one, in units of its last digit (the digit-by-digit
// reading of numbers is a few units in the last place off), and the most
// zeros written after the decimal separator before an exponent is used.
enum { NUMBER_TEXT_NEIGHBOURS = 48, NUMBER_TEXT_ZEROS = 20 };

// 1 when the field reads back as exactly the number: it needs no quotes (a
// quoted number comes back as text) and the reader takes it for that number.
static int NumberFieldReadsBack(int sheet, const WCHAR* text, double value, WCHAR separator)
{
    double number = 0;
    return !TextNeedsQuotes(text, separator) &&
           ClassifyTypedNumber(sheet, text, &number) && number == value;
}

// 1 when the code shows a date or a time: a y, m, d, h or s outside quotes and groups.
static int CodeShowsDateOrTime(const WCHAR* code)
{
    int length = code ? (int)wcslen(code) : 0;
    for (int i = 0; i < length;) {
        int next = SkipFormatCodeUnit(code, i, length);
        WCHAR c = FoldToLower(code[i]);
        if (c == L'[' && next == i + 1) {
            while (next < length && code[next] != L']') next++;
            next = next < length ? next + 1 : length;
        } else if (next == i + 1 && (c == L'y' || c == L'm' || c == L'd' || c == L'h' || c == L's')) {
            return 1;
        }
        i = next;
    }
    return 0;
}

// The 17 significant digits of |value| as an integer (10^16 to 10^17 - 1),
// correctly rounded, and the decimal exponent of the first of them.
static void ReadSignificantDigits(double value, int64_t* digits, int* exponent)
{
    char text[40];
    snprintf(text, sizeof text, "%.16e", fabs(value));
    int64_t m = 0;
    const char* p = text;
    for (; *p && *p != 'e'; p++)
        if (*p >= '0' && *p <= '9') m = m * 10 + (*p - '0');
    *digits = m;
    *exponent = *p ? atoi(p + 1) : 0;
}

// Writes 17 digits with the decimal separator after `whole` of them (zeros
// added before or after as needed), then the exponent when it is not 0.
static void WriteNumberText(int negative, int64_t digits, int whole, int exponent, WCHAR* out)
{
    WCHAR figures[17];
    for (int i = 16; i >= 0; i--, digits /= 10) figures[i] = (WCHAR)(L'0' + digits % 10);
    int n = 0;
    if (negative) out[n++] = L'-';
    if (whole <= 0) {
        out[n++] = L'0';
        out[n++] = FormulaDecimalSeparator();
        for (int i = whole; i < 0; i++) out[n++] = L'0';
        for (int i = 0; i < 17; i++) out[n++] = figures[i];
    } else {
        for (int i = 0; i < 17 || i < whole; i++) {
            if (i == whole) out[n++] = FormulaDecimalSeparator();
            out[n++] = i < 17 ? figures[i] : L'0';
        }
    }
    if (exponent) n += swprintf(out + n, 8, L"E%c%03d", exponent < 0 ? L'-' : L'+', exponent < 0 ? -exponent : exponent);
    out[n] = 0;
}

// A General text of the number that reads back as it: 15, 16 or 17 significant
// digits; else 17 digits laid out with the decimal separator moved (the
// exponent following it), their last digit moved a little. The reading of a
// number is digit by digit, so some numbers have no correctly rounded text
// that reads back, but a neighbour in one of these layouts does. The 17-digit
// text when none reads back.
static void FindGeneralNumberText(int sheet, double value, WCHAR separator, WCHAR* out)
{
    for (int digits = 15; digits <= 17; digits++) {
        wcscpy(out, NumberToText(value, digits));
        if (NumberFieldReadsBack(sheet, out, value, separator)) return;
    }
    int64_t digits;
    int exponent;
    ReadSignificantDigits(value, &digits, &exponent);
    // Without an exponent first (when the number is not too far from 1), then
    // the decimal separator after the first digit and up to three places either way.
    static const int PointShifts[] = {0, -1, 1, -2, 2, -3, 3};
    int shifts[8], shiftCount = 0;
    if (exponent >= -NUMBER_TEXT_ZEROS && exponent <= 17) shifts[shiftCount++] = exponent;
    for (int shift : PointShifts) shifts[shiftCount++] = shift;
    WCHAR candidate[NUMBER_FIELD_CAPACITY];
    for (int i = 0; i < shiftCount; i++) {
        for (int step = 0; step <= 2 * NUMBER_TEXT_NEIGHBOURS; step++) {
            int64_t moved = digits + (step % 2 ? (step + 1) / 2 : -(step / 2));
            if (moved < 10000000000000000LL || moved > 99999999999999999LL) continue;
            WriteNumberText(value < 0, moved, 1 + shifts[i], exponent - shifts[i], candidate);
            if (NumberFieldReadsBack(sheet, candidate, value, separator)) {
                wcscpy(out, candidate);
                return;
            }
        }
    }
}

// The text a number cell is written as: its format without column fitting when
// that reads back as the number; else, for a date or time format, a form the
// reader takes for one; else a General text that reads back.
static void BuildNumberField(int sheet, const Cell* cell, WCHAR separator, WCHAR* out)
{
    double value = cell->value.number;
    const WCHAR* code = GetXfFormatCode(cell->format);
    // A whole number of at most ten digits shows in General as its digits and
    // sign, which read back whatever the separators: no formatting needed.
    if (code && wcscmp(code, L"General") == 0 && fabs(value) < 1e10 && value == floor(value)) {
        int64_t whole = (int64_t)value;
        WCHAR digits[16];
        int n = 0;
        for (int64_t rest = whole < 0 ? -whole : whole; n == 0 || rest > 0; rest /= 10) digits[n++] = (WCHAR)(L'0' + rest % 10);
        int at = 0;
        if (whole < 0) out[at++] = L'-';
        while (n > 0) out[at++] = digits[--n];
        out[at] = 0;
        return;
    }
    wcsncpy(out, FormatNumber(value, code, NULL, 0, NULL), NUMBER_FIELD_CAPACITY - 1);
    out[NUMBER_FIELD_CAPACITY - 1] = 0;
    if (NumberFieldReadsBack(sheet, out, value, separator)) return;
    if (CodeShowsDateOrTime(code)) {
        static const WCHAR* const DateForms[] = {L"yyyy-mm-dd", L"yyyy-mm-dd hh:mm:ss", L"hh:mm:ss"};
        for (const WCHAR* form : DateForms) {
            wcscpy(out, FormatNumber(value, form, NULL, 0, NULL));
            if (NumberFieldReadsBack(sheet, out, value, separator)) return;
        }
    }
    FindGeneralNumberText(sheet, value, separator, out);
}

// Writes the cell's text as one field: the entered text when the sheet shows
// formulas (without the apostrophe that marks text), else the number as above
// or what the grid shows. 0 after the out-of-memory box.
static int PutCellField(TextOutput* output, int sheet, const GridBody* grid, Cell* cell, WCHAR separator)
{
    const WCHAR* entered = cell->inputText ? cell->inputText : L"";
    int marked = entered[0] == L'\'';
    WCHAR* shown = NULL;
    WCHAR number[NUMBER_FIELD_CAPACITY];
    const WCHAR* text;
    if (grid->viewFlags & SVF_SHOW_FORMULAS) {
        text = entered + marked;
    } else {
        // A value or text built while memory ran out is incomplete: the field is not written.
        long failures = CountAllocationFailures();
        if (cell->state < CS_VALUE_VALID) EvaluateCell(sheet, cell);
        if (cell->value.type == VAL_NUMBER) {
            BuildNumberField(sheet, cell, separator, number);
            text = number;
        } else {
            shown = GetCellDisplayTextOn(output->dc, sheet, cell);
            text = shown ? shown : L"";
        }
        if (failures != CountAllocationFailures()) {
            FreeAndNull(&shown);
            return 0;
        }
    }
    int quoted = marked || TextNeedsQuotes(text, separator);
    if (quoted) PutTextUnit(output, L'"');
    for (const WCHAR* p = text; *p; p++) {
        if (*p == L'"') PutTextUnit(output, L'"');
        PutTextUnit(output, *p);
    }
    if (quoted) PutTextUnit(output, L'"');
    FreeAndNull(&shown);
    return 1;
}

// Hands what is gathered to the file and gives back the device context: 1
// when every write to the file succeeded, else 0 after the message.
static int FinishTextOutput(TextOutput* output)
{
    FlushTextOutput(output);
    ReleaseDC(MainChildWindows.main, output->dc);
    output->dc = NULL;
    if (!output->failed) return 1;
    ShowMessage(IDS_OUTPUT_WRITE_FAILED, MB_OK);
    return 0;
}

int WriteDelimitedText(HANDLE file, int type)
{
    Workbook* book = CurrentWorkbook();
    Sheet* active = ActiveSheet();
    if (!book || !active || (active->kind != SK_WORKSHEET && active->kind != SK_MACRO)) return 1;
    const GridBody* grid = &active->grid;
    const SortedVector* cells = &grid->cells;
    if (cells->count == 0) return 1;
    CellAddress used;
    FindUsedRange(cells, &used);
    WCHAR separator = type == DELIMITED_TAB ? L'\t' : FormulaListSeparator();
    static TextOutput output;
    output.file = file;
    output.dc = GetDC(MainChildWindows.main);
    output.used = 0;
    output.failed = 0;
    int next = 0;   // the first cell of the row being written
    for (int row = 0; row <= used.row && !output.failed; row++) {
        int first = next;
        while (next < cells->count && ((const Cell*)cells->items[next])->row == row) next++;
        int lastColumn = used.column;
        if (type == DELIMITED_TAB) {
            // A tab-separated row ends at its last cell.
            lastColumn = -1;
            for (int i = first; i < next; i++) {
                int column = ((const Cell*)cells->items[i])->column;
                if (column <= used.column) lastColumn = column;
            }
        }
        int at = first;
        for (int column = 0; column <= lastColumn; column++) {
            while (at < next && ((const Cell*)cells->items[at])->column < column) at++;
            if (at < next && ((const Cell*)cells->items[at])->column == column &&
                !PutCellField(&output, book->activeSheet, grid, (Cell*)cells->items[at], separator)) {
                // The out-of-memory box has told the user; the file is incomplete.
                ReleaseDC(MainChildWindows.main, output.dc);
                return 0;
            }
            if (column < lastColumn) PutTextUnit(&output, separator);
        }
        PutTextUnit(&output, L'\r');
        PutTextUnit(&output, L'\n');
    }
    return FinishTextOutput(&output);
}
