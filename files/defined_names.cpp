// Defined names and external references in workbook files: the readers of
// NAME, EXTERNSHEET, SUPBOOK and EXTERNNAME, CheckNameScopes, and the writers
// of the same tables. The writers number the EXTERNSHEET entries as
// GetExternSheetIndex does: the add-in entry, one per sheet, the entry of
// sheet-level names, the entry of macros and names.
#include "files/workbook_file.h"
#include "files/files.h"
#include "workbook/workbook.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"

#include <string.h>
#include <wchar.h>

#include "resources/resource_ids.h"

// Reading puts names and add-in names straight into the current workbook, while sheet references
// and supporting books wait in LoaderScratch. CheckNameScopes has to follow, once the sheets and
// the EXTERNSHEET texts are in, because a BIFF5 scope means nothing until both are known. On
// saving, formulas compile to tokens that hold positions in the EXTERNSHEET table, so the order of
// the entries written here is part of every such formula's meaning. Records are built in the
// shared NameRecord buffer, so one has to be ended before the next is started. BeginNameSave and
// EndNameSave bracket a save and may nest.
enum {
    // The fixed fields that ReadNameRecord takes before the name's text: 2 + 1 + 1 + 2 + 2 + 2 + 4
    // = 14 bytes.
    NAME_HEAD_BYTES = 14,
    NAME_BUILTIN = 0x0020,
    NAME_HIDDEN = 0x0001,
    // Fills both sheet fields of an EXTERNSHEET entry that stands for no particular sheet.
    NO_SHEET = 0xFFFE,
    BUILTIN_NAME_COUNT = 14,
    // Has to stay the index of "_FilterDatabase" in BuiltinNames.
    FILTER_DATABASE_CODE = 13,
};

// The texts of the built-in names, by their code.
static const WCHAR* const BuiltinNames[BUILTIN_NAME_COUNT] = {
    L"Consolidate_Area", L"Auto_Open", L"Auto_Close", L"Extract", L"Database", L"Criteria", L"Print_Area",
    L"Print_Titles", L"Recorder", L"Data_Form", L"Auto_Activate", L"Auto_Deactivate", L"Sheet_Title",
    L"_FilterDatabase",
};

// While a save runs the names hold still: whether any has a sheet's scope is
// found once, at BeginNameSave, not at every reference that a formula compiles.
static struct {
    // Only the outermost begin takes the snapshot, and only the end that matches it clears it.
    int32_t depth;          // BeginNameSave not yet ended
    const Workbook* book;   // the workbook, names and count that sheetLevel was found for
    const DefinedName* names;
    int32_t count;
    int32_t sheetLevel;
} NameSave;

// A scope of 0 means the whole workbook; otherwise it is the one-based number of a sheet.
static int ScanForSheetLevelNames(const Workbook* book)
{
    for (int i = 0; i < book->nameCount; i++) {
        if (book->names[i].scope != 0) return 1;
    }
    return 0;
}

int HasSheetLevelNames(const Workbook* book)
{
    // The stored answer counts only for the same book with the same name array and count, so a
    // table that was moved or grown is scanned again. A scope changed in place would go unnoticed,
    // which is why names must not be edited during a save.
    if (NameSave.depth > 0 && NameSave.book == book && NameSave.names == book->names &&
        NameSave.count == book->nameCount) {
        return NameSave.sheetLevel;
    }
    return ScanForSheetLevelNames(book);
}

void BeginNameSave()
{
    // Runs on nested calls too, since EndNameSave calls EndNameLookups each time; the two must
    // stay paired.
    BeginNameLookups();
    if (NameSave.depth++ > 0) return;
    const Workbook* book = CurrentWorkbook();
    // The depth is already raised here, so the matching EndNameSave still balances. NameSave.book
    // stays NULL, and HasSheetLevelNames falls back to scanning.
    if (!book) return;
    NameSave.book = book;
    NameSave.names = book->names;
    NameSave.count = book->nameCount;
    NameSave.sheetLevel = ScanForSheetLevelNames(book);
}

void EndNameSave()
{
    // An end without a begin leaves the depth at 0. Clearing the whole struct also drops the
    // pointers into the name table, which may move once the save is over.
    if (NameSave.depth > 0 && --NameSave.depth == 0) NameSave = {};
    EndNameLookups();
}

// 1 when the workbook has a macro sheet or any defined name.
static int HasMacroSheetsOrNames(const Workbook* book)
{
    if (book->nameCount > 0) return 1;
    for (int i = 0; i < book->sheetCount; i++) {
        if (book->sheets[i]->kind == SK_MACRO) return 1;
    }
    return 0;
}

// Appends an empty entry to the name table: its address; NULL after the box.
static DefinedName* AppendDefinedNameEntry(Workbook* book)
{
    // Growing through a local copy leaves book->names and the count untouched on failure. On
    // success the table may have moved, so DefinedName pointers taken earlier are no longer valid.
    DefinedName* grown = book->names;
    if (!ReallocOrComplain(&grown, (size_t)(book->nameCount + 1) * sizeof(DefinedName))) return NULL;
    book->names = grown;
    DefinedName* name = &book->names[book->nameCount++];
    // Zeroing gives a valid name without a formula: no definition, no tokens, lengths of 0 and
    // workbook scope.
    memset(name, 0, sizeof *name);
    return name;
}

// Returns 1 for a record that was taken or passed over, 0 when loading has to stop. The formula is
// kept as raw tokens; nothing here turns it into text.
int ReadNameRecord(int version)
{
    Workbook* book = CurrentWorkbook();
    if (RecordBytesLeft() < NAME_HEAD_BYTES) {
        ShowMessage(IDS_WORKBOOK_DAMAGED, MB_OK);
        return 0;
    }
    uint16_t flags = ReadRecordU16();
    uint8_t shortcut = ReadRecordU8();
    int nameLength = ReadRecordU8();
    uint16_t tokenLength = ReadRecordU16();
    uint16_t externSheet = ReadRecordU16();
    uint16_t sheet = ReadRecordU16();
    // Not kept, but read so that the name's text comes next.
    ReadRecordU32();
    WCHAR* text = NULL;
    if (flags & NAME_BUILTIN) {
        WCHAR code[2];
        // A built-in name is stored as one character whose value is the code, so two places hold
        // it and its terminator. Code 6, for example, becomes "Print_Area".
        ReadBiffString(version, nameLength, code, 2);
        // Codes without a built-in text name nothing this program knows.
        if (code[0] >= BUILTIN_NAME_COUNT) return 1;
        if (!DupString(&text, BuiltinNames[code[0]])) return 0;
    } else if (!ReadBiffStringAlloc(version, nameLength, &text)) {
        return 0;
    }
    DefinedName* name = AppendDefinedNameEntry(book);
    // The text belongs to no entry yet, so it has to be freed here; from the assignment to
    // name->name on, the workbook owns it.
    if (!name) {
        FreeAndNull(&text);
        return 0;
    }
    name->flags = flags;
    name->shortcut = shortcut;
    // For BIFF5 this is only the one-based number of an EXTERNSHEET text, and must not be used as
    // a sheet number until CheckNameScopes has replaced it.
    name->scope = version == FORMULA_BIFF8 ? sheet : externSheet;
    name->name = text;
    if (tokenLength == 0) return 1;
    int rest = RecordBytesLeft();
    if (tokenLength > rest) {
        // Tokens cut off by the record's end are no formula.
        return DupString(&name->definition, L"=#REF!");
    }
    // Tokens and the constant data behind them share one block, split at tokenLength: with 20
    // bytes left and a tokenLength of 11, the data takes the last 9. If memory runs out, the entry
    // stays in the table with its name but without a formula.
    if (!AllocOrComplain(&name->tokens, (size_t)rest)) return 0;
    ReadRecordBytes(name->tokens, (uint32_t)rest);
    name->tokenLength = tokenLength;
    name->tokenDataLength = (uint16_t)(rest - tokenLength);
    return 1;
}

// Turns each scope into 0 or the number of an existing sheet. It needs the complete sheet list
// and, for BIFF5, the texts still held in LoaderScratch.
void CheckNameScopes(int version)
{
    Workbook* book = CurrentWorkbook();
    for (int i = 0; i < book->nameCount; i++) {
        DefinedName* name = &book->names[i];
        if (name->scope == 0) continue;
        if (version == FORMULA_BIFF8) {
            // A scope past the last sheet falls back to the whole workbook.
            if (name->scope > book->sheetCount) name->scope = 0;
            continue;
        }
        // A BIFF5 scope is the number of an EXTERNSHEET text that names the sheet.
        int scope = 0;
        // Scope 0 was skipped above, so scope - 1 cannot go below the array.
        if (name->scope <= LoaderScratch.externSheetTextCount) {
            const WCHAR* text = LoaderScratch.externSheetTexts[name->scope - 1];
            // An empty text is only a terminator, so text + 1 would point past it; the test on
            // text[0] prevents that.
            for (int s = 0; text && text[0] && s < book->sheetCount; s++) {
                // The first character is the type byte, so the name starts at the second. If the
                // second EXTERNSHEET text names the fifth sheet, a scope of 2 becomes 5. The
                // comparison is exact, including case.
                if (wcscmp(book->sheets[s]->name, text + 1) == 0) {
                    scope = s + 1;
                    break;
                }
            }
        }
        // A text that matches no sheet leaves 0, which makes the name workbook-wide.
        name->scope = (uint16_t)scope;
    }
}

// Appends owned text to the array of count entries: 1; 0 after the box (text freed).
static int AppendText(WCHAR*** array, int32_t* count, WCHAR* text)
{
    WCHAR** grown = *array;
    if (!ReallocOrComplain(&grown, (size_t)(*count + 1) * sizeof(WCHAR*))) {
        FreeAndNull(&text);
        return 0;
    }
    grown[(*count)++] = text;
    *array = grown;
    return 1;
}

// BIFF8 holds the whole table in one record, kept here as raw bytes. BIFF5 has one record per
// entry, and its texts are appended in file order because names refer to them by position.
int ReadExternSheetRecord(int version)
{
    if (version == FORMULA_BIFF8) {
        int length = RecordBytesLeft();
        uint8_t* copy;
        // An empty record still gets one byte, so the allocation is never for zero bytes.
        if (!AllocOrComplain(&copy, (size_t)(length > 0 ? length : 1))) return 0;
        ReadRecordBytes(copy, (uint32_t)length);
        // The earlier copy is released only when the new one is complete; a second record replaces
        // the first.
        FreeAndNull(&LoaderScratch.externSheets);
        LoaderScratch.externSheets = copy;
        LoaderScratch.externSheetsLength = length;
        return 1;
    }
    if (RecordBytesLeft() < 1) return 1;
    int length = ReadRecordU8();
    int left = RecordBytesLeft();
    const uint8_t* at = BiffRecord.body + BiffRecord.position;
    // The type byte is counted in the length except before a sheet name.
    int bytes = left > 0 && at[0] == 0x03 ? length + 1 : length;
    // A stored length of 3 before a sheet name such as "Jan" gives 4 bytes, type included, while a
    // length of 1 with another type gives just the type byte. Either is cut to what the record
    // really holds.
    if (bytes > left) bytes = left;
    WCHAR* text;
    if (!AllocOrComplain(&text, (size_t)(bytes + 1) * sizeof(WCHAR))) return 0;
    text[0] = 0;
    if (bytes > 0) {
        // The type byte is kept as the first character, where CheckNameScopes expects it.
        text[0] = at[0];
        WidenCodePageText(at + 1, bytes - 1, text + 1, bytes);
    }
    ReadRecordBytes(NULL, (uint32_t)bytes);
    return AppendText(&LoaderScratch.externSheetTexts, &LoaderScratch.externSheetTextCount, text);
}

int ReadSupportingBookRecord(int)
{
    if (RecordBytesLeft() < 2) return 1;
    SupportingBook* grown = LoaderScratch.supportingBooks;
    if (!ReallocOrComplain(&grown, (size_t)(LoaderScratch.supportingBookCount + 1) * sizeof(SupportingBook))) return 0;
    LoaderScratch.supportingBooks = grown;
    SupportingBook* book = &grown[LoaderScratch.supportingBookCount];
    memset(book, 0, sizeof *book);
    book->firstWord = ReadRecordU16();
    int rest = RecordBytesLeft();
    if (!AllocOrComplain(&book->rest, (size_t)(rest > 0 ? rest : 1))) return 0;
    ReadRecordBytes(book->rest, (uint32_t)rest);
    book->restLength = (uint16_t)rest;
    // The EXTERNNAME records after this one append to the add-ins, so the present count is the
    // index of the first name that follows this book.
    book->firstName = CurrentWorkbook()->addinCount;
    // Counted last, so that an entry whose bytes could not be allocated is not taken for a
    // complete one.
    LoaderScratch.supportingBookCount++;
    return 1;
}

int ReadExternNameRecord(int version)
{
    Workbook* book = CurrentWorkbook();
    // Two bytes, four bytes and the length byte come before the text, as WriteExternNames writes
    // them.
    if (RecordBytesLeft() < 7) return 1;
    ReadRecordU16();
    ReadRecordU32();
    int length = ReadRecordU8();
    WCHAR* text;
    if (!ReadBiffStringAlloc(version, length, &text)) return 0;
    // The formula of an add-in name, and whatever other kinds carry, are not kept.
    return AppendText(&book->addins, &book->addinCount, text);
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

static ContinuedRecordBuffer NameRecord;

// Has to come directly after the add-in book or add-in sheet entry, to which these records belong;
// both callers do so.
static void WriteExternNames(int version)
{
    Workbook* book = CurrentWorkbook();
    for (int i = 0; i < book->addinCount; i++) {
        BiffStringForm form;
        MeasureBiffString(version, book->addins[i], 255, &form);
        StartRecord(&NameRecord, BIFF_EXTERNNAME);
        AppendRecordU16(&NameRecord, 0);
        AppendRecordU32(&NameRecord, 0);
        AppendRecordU8(&NameRecord, (uint8_t)form.count);
        AppendBiffString(&NameRecord, version, &form);
        // The same formula for every add-in: a length word of 2, then two bytes of tokens.
        static const uint8_t refError[4] = {2, 0, 0x1C, 0x17};
        AppendToRecord(&NameRecord, refError, 4);
        EndRecord(&NameRecord);
    }
}

// The built-in code of a name (compared without regard to case), or -1.
static int BuiltinNameCode(const WCHAR* name)
{
    // A NULL name skips the loop and gives -1.
    for (int code = 0; name && code < BUILTIN_NAME_COUNT; code++) {
        // The invariant locale keeps the result independent of the user's language settings.
        if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, name, -1, BuiltinNames[code], -1) == CSTR_EQUAL) {
            return code;
        }
    }
    return -1;
}

// The "_FilterDatabase" name of each worksheet with an autofilter.
static void WriteFilterDatabaseNames(int version)
{
    Workbook* book = CurrentWorkbook();
    int addins = book->addinCount > 0 ? 1 : 0;
    for (int i = 0; i < book->sheetCount; i++) {
        const Sheet* sheet = book->sheets[i];
        // Only the lowest filter flag decides whether a sheet gets the name.
        if (sheet->kind != SK_WORKSHEET || !(sheet->grid.filterFlags & 1)) continue;
        const CellRange& range = sheet->grid.filterRange;
        StartRecord(&NameRecord, BIFF_NAME);
        if (version == FORMULA_BIFF8) {
            AppendRecordU16(&NameRecord, NAME_HIDDEN | NAME_BUILTIN);
            AppendRecordU8(&NameRecord, 0);
            AppendRecordU8(&NameRecord, 1);
            // Token byte, EXTERNSHEET index and four words of range: 1 + 2 + 8 = 11.
            AppendRecordU16(&NameRecord, 11);
            AppendRecordU16(&NameRecord, 0);
            AppendRecordU16(&NameRecord, (uint16_t)(i + 1));
            AppendRecordU32(&NameRecord, 0);
            AppendRecordU8(&NameRecord, 0);
            AppendRecordU8(&NameRecord, FILTER_DATABASE_CODE);
            AppendRecordU8(&NameRecord, tArea3d);
            // The index counts from 0 while the scope above counts from 1. For the first sheet of
            // a workbook with add-ins, the index is 1 because the add-in entry takes place 0, and
            // the scope is 1.
            AppendRecordU16(&NameRecord, (uint16_t)(i + addins));
            AppendRecordU16(&NameRecord, range.firstRow);
            AppendRecordU16(&NameRecord, range.lastRow);
            AppendRecordU16(&NameRecord, range.firstColumn);
            AppendRecordU16(&NameRecord, range.lastColumn);
        } else {
            // BIFF5 gets the name spelled out in 15 characters, so the built-in flag must stay
            // off.
            AppendRecordU16(&NameRecord, NAME_HIDDEN);
            AppendRecordU8(&NameRecord, 0);
            AppendRecordU8(&NameRecord, 15);
            // 1 token byte, 2 for the reference, 8 of filler, 4 for the sheets, 4 for the rows and
            // 2 for the columns make 21.
            AppendRecordU16(&NameRecord, 21);
            AppendRecordU16(&NameRecord, (uint16_t)(i + 1 + addins));
            AppendRecordU16(&NameRecord, (uint16_t)(i + 1));
            AppendRecordU32(&NameRecord, 0);
            AppendToRecord(&NameRecord, "_FilterDatabase", 15);
            AppendRecordU8(&NameRecord, tArea3d);
            // The negated one-based EXTERNSHEET number as a 16-bit value: the first sheet gives
            // 0xFFFF (-1), or 0xFFFE (-2) when an add-in entry comes before it.
            AppendRecordU16(&NameRecord, (uint16_t)(0xFFFF - i - addins));
            static const uint8_t zeros[6] = {0};
            AppendToRecord(&NameRecord, zeros, 6);
            AppendRecordU16(&NameRecord, 1);
            AppendRecordU16(&NameRecord, (uint16_t)i);
            AppendRecordU16(&NameRecord, (uint16_t)i);
            AppendRecordU16(&NameRecord, range.firstRow);
            AppendRecordU16(&NameRecord, range.lastRow);
            AppendRecordU8(&NameRecord, range.firstColumn);
            AppendRecordU8(&NameRecord, range.lastColumn);
        }
        EndRecord(&NameRecord);
    }
}

void WriteNameRecords(int version)
{
    Workbook* book = CurrentWorkbook();
    int addins = book->addinCount > 0 ? 1 : 0;
    static uint8_t tokens[FORMULA_TOKEN_CAPACITY], data[FORMULA_EXTRA_CAPACITY];
    for (int i = 0; i < book->nameCount; i++) {
        DefinedName* name = &book->names[i];
        int code = BuiltinNameCode(name->name);
        if (code >= 0) {
            // The flag follows the present text, not what was loaded, so a renamed name gains or
            // loses it. This changes the workbook's own entry, not just the record.
            name->flags |= NAME_BUILTIN;
        } else {
            name->flags &= (uint16_t)~NAME_BUILTIN;
        }
        uint16_t tokenLength = 0, dataLength = 0;
        // A name without a definition is written with both lengths 0.
        if (name->definition) {
            CompileFormula(-1, name->definition, version, CLASS_REFERENCE, TARGET_WORKBOOK, &tokenLength, tokens,
                           &dataLength, data, COMPILE_ABSOLUTE_REFS, COMPILE_CELL_FORMULA);
        }
        BiffStringForm form;
        MeasureBiffString(version, name->name, 255, &form);
        StartRecord(&NameRecord, BIFF_NAME);
        AppendRecordU16(&NameRecord, name->flags);
        AppendRecordU8(&NameRecord, name->shortcut);
        // For a built-in name the text is the single code character, whatever the length of its
        // spelled-out name.
        AppendRecordU8(&NameRecord, (uint8_t)(code >= 0 ? 1 : form.count));
        AppendRecordU16(&NameRecord, tokenLength);
        uint16_t externSheet = 0;
        // BIFF5 also wants the number of the sheet's EXTERNSHEET entry: scope 2 gives 3 when the
        // add-in entry comes first.
        if (version != FORMULA_BIFF8 && name->scope != 0) externSheet = (uint16_t)(name->scope + addins);
        AppendRecordU16(&NameRecord, externSheet);
        AppendRecordU16(&NameRecord, name->scope);
        AppendRecordU32(&NameRecord, 0);
        if (code >= 0) {
            // A BIFF8 string has an option byte before its characters; 0 announces one-byte
            // characters.
            if (version == FORMULA_BIFF8) AppendRecordU8(&NameRecord, 0);
            AppendRecordU8(&NameRecord, (uint8_t)code);
        } else if (version == FORMULA_BIFF8) {
            AppendBiffString(&NameRecord, version, &form);
        } else {
            AppendToRecord(&NameRecord, form.narrow, (uint32_t)form.count);
        }
        // Tokens first, then their data: ReadNameRecord splits the rest of the record in this
        // order.
        AppendToRecord(&NameRecord, tokens, tokenLength);
        AppendToRecord(&NameRecord, data, dataLength);
        EndRecord(&NameRecord);
    }
    // Coming last, the filter names leave the workbook's own names at places 1 to nameCount.
    WriteFilterDatabaseNames(version);
}

// Notes every range of sheets that a formula of the workbook names (the
// definitions of names and the formulas of cells), compiling each once.
static void CollectExternSheetRanges()
{
    Workbook* book = CurrentWorkbook();
    static uint8_t tokens[FORMULA_TOKEN_CAPACITY], data[FORMULA_EXTRA_CAPACITY];
    uint16_t tokenLength, dataLength;
    // CompileFormula adds the ranges it meets to ExternSheetRanges, and that is all these passes
    // are for; the tokens are overwritten and never used. Starting from 0 drops the ranges of an
    // earlier save.
    ExternSheetRanges.count = 0;
    for (int i = 0; i < book->nameCount; i++) {
        if (!book->names[i].definition) continue;
        CompileFormula(-1, book->names[i].definition, FORMULA_BIFF8, CLASS_REFERENCE, TARGET_WORKBOOK, &tokenLength,
                       tokens, &dataLength, data, COMPILE_ABSOLUTE_REFS, COMPILE_CELL_FORMULA);
    }
    for (int s = 0; s < book->sheetCount; s++) {
        const Sheet* sheet = book->sheets[s];
        if (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO) continue;
        for (int i = 0; i < sheet->grid.cells.count; i++) {
            const Cell* cell = (const Cell*)sheet->grid.cells.items[i];
            // Only formulas can name sheets; other texts need no compiling.
            if (!cell->inputText || cell->inputText[0] != L'=' || !wcschr(cell->inputText, L'!')) continue;
            CompileFormula(s, cell->inputText, FORMULA_BIFF8, CLASS_VALUE, TARGET_WORKBOOK, &tokenLength, tokens,
                           &dataLength, data, COMPILE_ABSOLUTE_REFS, COMPILE_CELL_FORMULA);
        }
    }
}

static void WriteSupportingBook(uint16_t sheets, uint16_t kind)
{
    WriteRecord2U16(BIFF_SUPBOOK, sheets, kind);
}

// EXTERNSHEET entries name a supporting book by its position, so the books come first and in fixed
// order: add-ins if there are any, this workbook, then the macro book. Each entry is three words:
// book, first sheet, last sheet.
void WriteBiff8ExternReferences()
{
    Workbook* book = CurrentWorkbook();
    int addins = book->addinCount > 0 ? 1 : 0;
    int macros = HasMacroSheetsOrNames(book);
    if (addins) {
        WriteSupportingBook(1, 0x3A01);
        WriteExternNames(FORMULA_BIFF8);
    }
    WriteSupportingBook((uint16_t)book->sheetCount, 0x0401);
    if (macros) {
        static const uint8_t macroBook[6] = {0, 0, 1, 0, 0, 0};
        WriteRecordBytes(BIFF_SUPBOOK, macroBook, 6);
    }
    // Has to run before the record is started, because the entry count at its head includes the
    // ranges.
    CollectExternSheetRanges();
    int ranges = ExternSheetRanges.count;
    StartRecord(&NameRecord, BIFF_EXTERNSHEET);
    // Must equal the number of entries appended below, under the same conditions. With add-ins,
    // three sheets, one workbook-level name and two ranges it is 1 + 3 + 0 + 1 + 2 = 7.
    int count = addins + book->sheetCount + HasSheetLevelNames(book) + (macros || ranges ? 1 : 0) + ranges;
    AppendRecordU16(&NameRecord, (uint16_t)count);
    // This workbook's place among the supporting books: 1 after an add-in book, otherwise 0.
    uint16_t self = (uint16_t)addins;
    if (addins) {
        const uint16_t entry[3] = {0, NO_SHEET, NO_SHEET};
        for (uint16_t v : entry) AppendRecordU16(&NameRecord, v);
    }
    for (int i = 0; i < book->sheetCount; i++) {
        const uint16_t entry[3] = {self, (uint16_t)i, (uint16_t)i};
        for (uint16_t v : entry) AppendRecordU16(&NameRecord, v);
    }
    if (HasSheetLevelNames(book)) {
        const uint16_t entry[3] = {self, NO_SHEET, NO_SHEET};
        for (uint16_t v : entry) AppendRecordU16(&NameRecord, v);
    }
    if (macros || ranges) {
        // Without macros and names the place is kept, for the ranges' numbering.
        const uint16_t entry[3] = {(uint16_t)(macros ? self + 1 : self), NO_SHEET, NO_SHEET};
        for (uint16_t v : entry) AppendRecordU16(&NameRecord, v);
    }
    // Ranges come last so that their number does not shift the other entries. With add-ins, three
    // sheets and no sheet-level names, the places before them are 0 to 4 and the first range is
    // entry 5.
    for (int i = 0; i < ranges; i++) {
        const uint16_t entry[3] = {self, ExternSheetRanges.first[i], ExternSheetRanges.last[i]};
        for (uint16_t v : entry) AppendRecordU16(&NameRecord, v);
    }
    EndRecord(&NameRecord);
    WriteNameRecords(FORMULA_BIFF8);
}

// Writes the BIFF5 table as seen from one sheet. That sheet's entry is a marker instead of its
// name but keeps its place, so entry numbers are the same whichever sheet is passed; an index that
// matches no sheet gives names throughout.
void WriteExternSheets(int sheet)
{
    Workbook* book = CurrentWorkbook();
    int addins = book->addinCount > 0 ? 1 : 0;
    int sheetNames = HasSheetLevelNames(book);
    int macros = HasMacroSheetsOrNames(book);
    // Must match the EXTERNSHEET records that follow: three sheets, add-ins and one workbook-level
    // name give 3 + 1 + 0 + 1 = 5.
    WriteRecordU16(BIFF_EXTERNCOUNT, (uint16_t)(book->sheetCount + macros + sheetNames + addins));
    static const uint8_t addinEntry[2] = {1, 0x3A}, selfEntry[2] = {1, 0x02}, bookEntry[2] = {1, 0x04},
                         macroEntry[2] = {1, 0x00};
    if (addins) {
        WriteRecordBytes(BIFF_EXTERNSHEET, addinEntry, 2);
        WriteExternNames(FORMULA_BIFF5);
    }
    for (int i = 0; i < book->sheetCount; i++) {
        if (i == sheet) {
            WriteRecordBytes(BIFF_EXTERNSHEET, selfEntry, 2);
            continue;
        }
        BiffStringForm form;
        // The text place tells which sheet's name is being measured; the previous one is put back
        // right after.
        TextPlace before = SetTextPlace({TEXT_PLACE_SHEET_NAME, i, 0, 0});
        MeasureBiffString(FORMULA_BIFF5, book->sheets[i]->name, 255, &form);
        SetTextPlace(before);
        StartRecord(&NameRecord, BIFF_EXTERNSHEET);
        // The count leaves out the type byte 0x03 that follows, which is why ReadExternSheetRecord
        // adds one for sheet names. The two-byte entries above do count their type byte.
        AppendRecordU8(&NameRecord, (uint8_t)form.count);
        AppendRecordU8(&NameRecord, 0x03);
        AppendToRecord(&NameRecord, form.narrow, (uint32_t)form.count);
        EndRecord(&NameRecord);
    }
    // These two stay behind the sheets, in this order, to keep the numbering that compiled
    // formulas use.
    if (sheetNames) WriteRecordBytes(BIFF_EXTERNSHEET, bookEntry, 2);
    if (macros) WriteRecordBytes(BIFF_EXTERNSHEET, macroEntry, 2);
}
