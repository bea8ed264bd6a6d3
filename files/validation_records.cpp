// Data validation of sheet substreams: ReadValidationRecord takes DVAL and
// DV into the active sheet's validation entries; WriteValidationRecords
// writes them back (Excel 97 only). Formula values are kept in their stored
// form: a number as its text, a literal list as its items, anything else as
// formula text with "=".
#include "files/files.h"
#include "files/workbook_file.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"

#include <string.h>
#include <wchar.h>

enum {
    DVAL_BYTES = 18,
    VALIDATION_TEXT_LIMIT = 255,    // characters of a title or message written
    LITERAL_LIST_LIMIT = 255,       // characters a tStr can count
};
// Option flags of DV: fields and their shifts, then single bits.
static const uint32_t DV_TYPE_MASK = 0x0F, DV_ERROR_STYLE_SHIFT = 4, DV_ERROR_STYLE_MASK = 0x07,
                      DV_OPERATOR_SHIFT = 20, DV_OPERATOR_MASK = 0x0F, DV_LITERAL_LIST = 0x0080,
                      DV_IGNORE_BLANK = 0x0100, DV_NO_DROP_DOWN = 0x0200, DV_SHOW_INPUT = 0x00040000,
                      DV_SHOW_ERROR = 0x00080000;
static const uint32_t NO_OBJECT_ID = 0xFFFFFFFF;

// Reads a u16 count and a BIFF8 string into *slot (NULL for a string of one
// character 0, or one the record cannot hold): 1; 0 after the box.
static int ReadValidationString(WCHAR** slot)
{
    *slot = NULL;
    if (RecordBytesLeft() < 3) {
        BiffRecord.overrun = 1;
        return 1;
    }
    int count = ReadRecordU16();
    if (count > RecordBytesLeft() - 1) {
        BiffRecord.overrun = 1;
        return 1;
    }
    if (!ReadBiffStringAlloc(FORMULA_BIFF8, count, slot)) return 0;
    if (count == 1 && (*slot)[0] == 0) FreeAndNull(slot);
    return 1;
}

// 1 when the text is "=" and a double quote, ends with a double quote and
// every run of double quotes between them has even length: a literal list.
static int IsQuotedList(const WCHAR* text)
{
    int length = (int)wcslen(text);
    if (length <= 3 || text[0] != L'=' || text[1] != L'"' || text[length - 1] != L'"') return 0;
    for (int i = 2; i < length - 1;) {
        if (text[i] != L'"') {
            i++;
            continue;
        }
        int run = 0;
        while (i < length - 1 && text[i] == L'"') {
            run++;
            i++;
        }
        if (run % 2) return 0;
    }
    return 1;
}

// Reads a u16 token length, 2 bytes not used and the tokens into *slot in
// stored form (NULL for length 0): 1; 0 after the box. Tokens the record
// cannot hold set the cursor's overrun.
static int ReadValidationFormula(WCHAR** slot)
{
    *slot = NULL;
    if (RecordBytesLeft() < 4) {
        BiffRecord.overrun = 1;
        return 1;
    }
    int length = ReadRecordU16();
    ReadRecordU16();
    if (length == 0) return 1;
    if (length > RecordBytesLeft()) {
        BiffRecord.overrun = 1;
        return 1;
    }
    const uint8_t* tokens = BiffRecord.body + BiffRecord.position;
    const WCHAR* text = FormulaFromTokens(tokens, (uint16_t)length, length, 0, 0, FORMULA_BIFF8, TOKENS_FROM_FILE);
    ReadRecordBytes(NULL, (uint32_t)length);
    int textLength = (int)wcslen(text);
    double number;
    if (textLength > 1 && text[0] == L'=' && ParseNumberText(text, 1, textLength, &number, NUMBER_NO_THOUSANDS)) {
        return DupString(slot, text + 1);
    }
    if (!IsQuotedList(text)) return DupString(slot, text);
    if (!AllocOrComplain(slot, (size_t)(textLength - 2) * sizeof(WCHAR))) return 0;
    memcpy(*slot, text + 2, (size_t)(textLength - 3) * sizeof(WCHAR));
    (*slot)[textLength - 3] = 0;
    return 1;
}

// Appends a copy of the entry to the active sheet's validation entries: 1; 0
// after the box with nothing appended (the entry stays the caller's).
static int AppendValidationRule(GridBody* grid, const ValidationEntry* entry)
{
    if (!GrowLoadedArray(&grid->validations, grid->validationCount, sizeof(ValidationEntry))) return 0;
    grid->validations[grid->validationCount++] = *entry;
    return 1;
}

// DVAL: the input-box position and the list-arrow object, the drawing object
// read before with the record's object id (none when no object has it).
static void ReadValidationList(GridBody* grid)
{
    if (RecordBytesLeft() < DVAL_BYTES) return;
    ReadRecordU16();
    grid->promptPosition.x = (LONG)ReadRecordU32();
    grid->promptPosition.y = (LONG)ReadRecordU32();
    uint32_t arrow = ReadRecordU32();
    grid->listArrowObject = arrow <= 0xFFFF ? FindLoadedObject(CurrentWorkbook()->activeSheet, (uint16_t)arrow) : -1;
}

// The object id the drawing writer gives the list-arrow object: its number
// among the objects written; NO_OBJECT_ID for none or one not written.
static uint32_t ListArrowObjectId(const GridBody* grid)
{
    int arrow = grid->listArrowObject;
    if (arrow < 0 || arrow >= grid->objectCount || !IsWrittenObject8(&grid->objects[arrow])) return NO_OBJECT_ID;
    uint32_t id = 0;
    for (int i = 0; i <= arrow; i++) id += IsWrittenObject8(&grid->objects[i]) ? 1 : 0;
    return id;
}

// DV: one rule and its ranges. A record too short for what its counts and
// lengths announce is passed over, as is one without a range in the sheet.
static int ReadValidation(GridBody* grid)
{
    if (RecordBytesLeft() < 4) return 1;
    uint32_t flags = ReadRecordU32();
    ValidationEntry entry = {};
    ValidationRule* rule = &entry.rule;
    rule->type = (int32_t)(flags & DV_TYPE_MASK);
    rule->errorStyle = (int32_t)((flags >> DV_ERROR_STYLE_SHIFT) & DV_ERROR_STYLE_MASK);
    rule->literalList = (flags & DV_LITERAL_LIST) ? 1 : 0;
    rule->ignoreBlank = (flags & DV_IGNORE_BLANK) ? 1 : 0;
    rule->noDropDown = (flags & DV_NO_DROP_DOWN) ? 1 : 0;
    rule->showInput = (flags & DV_SHOW_INPUT) ? 1 : 0;
    rule->showError = (flags & DV_SHOW_ERROR) ? 1 : 0;
    rule->op = (int32_t)((flags >> DV_OPERATOR_SHIFT) & DV_OPERATOR_MASK);
    WCHAR** slots[] = {&rule->inputTitle, &rule->errorTitle, &rule->inputText, &rule->errorText};
    int ok = 1;
    for (int i = 0; i < 4 && ok; i++) ok = ReadValidationString(slots[i]);
    if (ok) ok = ReadValidationFormula(&rule->formula1);
    if (ok) ok = ReadValidationFormula(&rule->formula2);
    int count = ok && RecordBytesLeft() >= 2 ? ReadRecordU16() : 0;
    if (ok && !BiffRecord.overrun) {
        // Many ranges go on in CONTINUE records; one cut off spoils the record.
        ok = AllocOrComplain(&entry.ranges, (size_t)(count ? count : 1) * sizeof(CellRange));
        for (int i = 0; ok && i < count && !BiffRecord.overrun; i++) {
            if (ReadRecordRange(&entry.ranges[entry.rangeCount])) entry.rangeCount++;
        }
        MergeAdjacentRanges(&entry.rangeCount, entry.ranges);
        if (ok && entry.rangeCount > 0 && !BiffRecord.overrun) {
            ok = AppendValidationRule(grid, &entry);
            if (ok) return 1;
        }
    }
    FreeValidationRule(rule);
    FreeAndNull(&entry.ranges);
    return ok;
}

int ReadValidationRecord()
{
    GridBody* grid = SheetGrid(CurrentWorkbook()->activeSheet);
    if (!grid) return 1;
    if (BiffRecord.id == BIFF_DVAL) {
        ReadValidationList(grid);
        return 1;
    }
    return ReadValidation(grid);
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

// A title or message as u16 count and BIFF8 string; an absent one as one character 0.
static void AppendValidationString(ContinuedRecordBuffer* record, const WCHAR* text)
{
    static const uint8_t absent[4] = {1, 0, 0, 0};
    if (!text) {
        AppendToRecord(record, absent, 4);
        return;
    }
    static BiffStringForm form;
    MeasureBiffString(FORMULA_BIFF8, text, VALIDATION_TEXT_LIMIT, &form);
    AppendRecordU16(record, (uint16_t)form.count);
    AppendBiffString(record, FORMULA_BIFF8, &form);
}

// The tStr token of a literal list, each list separator a character 0, cut
// to the characters its count byte can say: the token's length.
static uint16_t BuildLiteralListToken(const WCHAR* list, uint8_t* tokens)
{
    int count = (int)wcslen(list);
    if (count > LITERAL_LIST_LIMIT) count = LITERAL_LIST_LIMIT;
    int wide = 0;
    for (int i = 0; i < count; i++) wide |= list[i] > 0xFF;
    tokens[0] = tStr;
    tokens[1] = (uint8_t)count;
    tokens[2] = (uint8_t)wide;
    WCHAR separator = FormulaListSeparator();
    for (int i = 0; i < count; i++) {
        WCHAR c = list[i] == separator ? 0 : list[i];
        if (wide) {
            tokens[3 + 2 * i] = (uint8_t)c;
            tokens[4 + 2 * i] = (uint8_t)(c >> 8);
        } else {
            tokens[3 + i] = (uint8_t)c;
        }
    }
    return (uint16_t)(3 + (wide ? 2 : 1) * count);
}

// A formula as u16 length, u16 0, tokens and constant data; u32 0 when there
// is none or it does not compile.
static void AppendValidationFormula(ContinuedRecordBuffer* record, int sheet, const WCHAR* text, int literalList,
                                    OperandClass operandClass)
{
    static uint8_t tokens[FORMULA_TOKEN_CAPACITY], data[FORMULA_EXTRA_CAPACITY];
    uint16_t tokenLength = 0, dataLength = 0;
    if (text && literalList) {
        tokenLength = BuildLiteralListToken(text, tokens);
    } else if (text) {
        CompileFormula(sheet, text, FORMULA_BIFF8, operandClass, TARGET_WORKBOOK, &tokenLength, tokens, &dataLength,
                       data, COMPILE_RELATIVE_REFS, COMPILE_CELL_FORMULA);
    }
    AppendRecordU16(record, (uint16_t)(tokenLength + dataLength));
    AppendRecordU16(record, 0);
    AppendToRecord(record, tokens, tokenLength);
    AppendToRecord(record, data, dataLength);
}

static uint32_t ValidationFlags(const ValidationRule* rule)
{
    return ((uint32_t)rule->type & DV_TYPE_MASK) |
           ((uint32_t)(rule->errorStyle & DV_ERROR_STYLE_MASK) << DV_ERROR_STYLE_SHIFT) |
           (rule->literalList ? DV_LITERAL_LIST : 0) | (rule->ignoreBlank ? DV_IGNORE_BLANK : 0) |
           (rule->noDropDown ? DV_NO_DROP_DOWN : 0) | (rule->showInput ? DV_SHOW_INPUT : 0) |
           (rule->showError ? DV_SHOW_ERROR : 0) | ((uint32_t)(rule->op & DV_OPERATOR_MASK) << DV_OPERATOR_SHIFT);
}

void WriteValidationRecords(int version, int sheet)
{
    const GridBody* grid = SheetGrid(sheet);
    if (version != FORMULA_BIFF8 || !grid || grid->validationCount == 0) return;
    static ContinuedRecordBuffer record;
    StartRecord(&record, BIFF_DVAL);
    AppendRecordU16(&record, 4);
    AppendRecordU32(&record, (uint32_t)grid->promptPosition.x);
    AppendRecordU32(&record, (uint32_t)grid->promptPosition.y);
    AppendRecordU32(&record, ListArrowObjectId(grid));
    AppendRecordU32(&record, (uint32_t)grid->validationCount);
    EndRecord(&record);
    for (int i = 0; i < grid->validationCount; i++) {
        const ValidationEntry* entry = &grid->validations[i];
        const ValidationRule* rule = &entry->rule;
        StartRecord(&record, BIFF_DV);
        AppendRecordU32(&record, ValidationFlags(rule));
        AppendValidationString(&record, rule->inputTitle);
        AppendValidationString(&record, rule->errorTitle);
        AppendValidationString(&record, rule->inputText);
        AppendValidationString(&record, rule->errorText);
        AppendValidationFormula(&record, sheet, rule->formula1, rule->literalList, CLASS_REFERENCE);
        AppendValidationFormula(&record, sheet, rule->formula2, 0, CLASS_VALUE);
        AppendRecordU16(&record, (uint16_t)entry->rangeCount);
        for (int r = 0; r < entry->rangeCount; r++) AppendRecordRange(&record, &entry->ranges[r]);
        EndRecord(&record);
    }
}
