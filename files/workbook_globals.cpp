// The workbook globals substream: ReadGlobalsSubstream dispatches its records
// to their handlers (sheet list, window, code page, country, date system,
// writer's name, and the formatting, string and name records of their files);
// WriteGlobalsSubstream writes the whole substream in its fixed order.
#include "files/workbook_file.h"
#include "files/files.h"
#include "workbook/workbook.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"

#include <string.h>
#include <wchar.h>

#include "resources/resource_ids.h"

// The writer's name as kept: a flag byte (1: 16-bit characters) and the bytes.
enum { USER_NAME_BYTES = 109, BIFF5_USER_NAME_BYTES = 31 };

// The sheet kind of a BOUNDSHEET type byte.
static int SheetKindOfBoundSheet(uint8_t type)
{
    static const int32_t kinds[] = {SK_WORKSHEET, SK_MACRO, SK_CHART};
    return type < 3 ? kinds[type] : SK_MODULE;
}

static uint8_t BoundSheetTypeOfKind(int kind)
{
    return kind == SK_WORKSHEET ? 0 : kind == SK_MACRO ? 1 : kind == SK_CHART ? 2 : 6;
}

static int ReadBoundSheetRecord(int version)
{
    Workbook* book = CurrentWorkbook();
    if (RecordBytesLeft() < 8) {
        ShowMessage(IDS_WORKBOOK_DAMAGED, MB_OK);
        return 0;
    }
    ReadRecordU32();
    int visibility = ReadRecordU8() & 3;
    int kind = SheetKindOfBoundSheet(ReadRecordU8());
    int length = ReadRecordU8();
    if (LoaderScratch.sheetCount > 0) {
        // The sheet table has room for 256 sheets in the file's writer; more
        // than the model holds is refused.
        if (book->sheetCount >= MAX_SHEETS) {
            ShowMessage(IDS_TOO_MANY_SHEETS, MB_OK);
            return 0;
        }
        // Appended here rather than inserted: the scopes of names read so far
        // are the file's numbers, which an insertion would shift.
        // The table doubles whenever its count reaches a power of two, so that a
        // file of many sheets is not copied once per sheet.
        int count = book->sheetCount;
        if ((count & (count - 1)) == 0) {
            Sheet** grown = book->sheets;
            if (!ReallocOrComplain(&grown, (size_t)(2 * count) * sizeof(Sheet*))) return 0;
            book->sheets = grown;
        }
        if (!AllocZeroed(&book->sheets[book->sheetCount], sizeof(Sheet))) return 0;
        book->sheetCount++;
    }
    book->activeSheet = LoaderScratch.sheetCount;
    LoaderScratch.sheetCount++;
    InitSheet(kind, visibility);
    Sheet* sheet = ActiveSheet();
    ReadBiffString(version, length, sheet->name, 32);
    // A character that no reference may name in a sheet name would leave the
    // formulas that refer to the sheet unreadable.
    for (WCHAR* c = sheet->name; *c; c++) {
        if (*c < 0x20 || wcschr(L":\\/?*[]", *c)) *c = L'_';
    }
    if (!sheet->name[0]) swprintf(sheet->name, 32, L"Sheet%d", LoaderScratch.sheetCount);
    return 1;
}

static int ReadWindow1Record(int)
{
    Workbook* book = CurrentWorkbook();
    if (RecordBytesLeft() < 12) return 1;
    ReadRecordBytes(NULL, 8);
    uint16_t options = ReadRecordU16();
    book->hScrollShown = (options >> 3) & 1;
    book->vScrollShown = (options >> 4) & 1;
    book->tabsShown = (options >> 5) & 1;
    LoaderScratch.activeTab = ReadRecordU16();
    return 1;
}

static int ReadCodePageRecord(int)
{
    Workbook* book = CurrentWorkbook();
    if (RecordBytesLeft() < 2) return 1;
    uint16_t codePage = ReadRecordU16();
    book->fileCodePage = codePage;
    // 1200 names UTF-16, which no 8-bit text of the file is in.
    if (codePage != 1200 && codePage != 1201 && IsValidCodePage(codePage)) book->conversionCodePage = codePage;
    return 1;
}

static int ReadCountryRecord(int)
{
    Workbook* book = CurrentWorkbook();
    if (RecordBytesLeft() < 4) return 1;
    book->country[0] = ReadRecordU16();
    book->country[1] = ReadRecordU16();
    return 1;
}

static int ReadDateModeRecord(int)
{
    if (RecordBytesLeft() >= 1) CurrentWorkbook()->dates1904 = ReadRecordU8() != 0;
    return 1;
}

// Keeps the writer's name in the BIFF8 form whatever the file's version: its
// flag byte (1: 16-bit characters, 0: one byte each), then as many whole
// characters as the record and the field hold; the length counts them.
static int ReadWriteAccessRecord(int version)
{
    Workbook* book = CurrentWorkbook();
    book->userNameLength = 0;
    memset(book->userName, 0, sizeof book->userName);
    int length, flag = 0;
    WCHAR wide[BIFF5_USER_NAME_BYTES + 1];
    if (version == FORMULA_BIFF8) {
        if (RecordBytesLeft() < 3) return 1;
        length = ReadRecordU16();
        flag = ReadRecordU8() & 1;
    } else {
        if (RecordBytesLeft() < 1) return 1;
        length = ReadRecordU8();
        // BIFF5 holds bytes of the code page.
        int bytes = length < RecordBytesLeft() ? length : RecordBytesLeft();
        length = WidenCodePageText(BiffRecord.body + BiffRecord.position, bytes, wide, BIFF5_USER_NAME_BYTES + 1);
        flag = HasWideChars(wide);
    }
    int unit = flag ? 2 : 1;
    int room = USER_NAME_BYTES / unit;
    if (length > room) length = room;
    book->userName[0] = (uint8_t)flag;
    if (version == FORMULA_BIFF8) {
        if (length > RecordBytesLeft() / unit) length = RecordBytesLeft() / unit;
        ReadRecordBytes(book->userName + 1, (uint32_t)(length * unit));
    } else {
        for (int i = 0; i < length; i++) {
            book->userName[1 + unit * i] = (uint8_t)wide[i];
            if (flag) book->userName[2 + unit * i] = (uint8_t)(wide[i] >> 8);
        }
    }
    book->userNameLength = (uint16_t)length;
    return 1;
}

static int RefuseEncryptedFile(int)
{
    ShowMessage(IDS_PASSWORD_PROTECTED, MB_OK);
    return 0;
}

static int ReadSstRecord(int)
{
    return ReadSharedStrings();
}

// The handlers of the globals records; a record not listed is passed over.
static const struct {
    uint16_t id;
    int (*read)(int version);
} GlobalsRecordHandlers[] = {
    // id      handler
    {0x0017, ReadExternSheetRecord},
    {0x0018, ReadNameRecord},
    {0x0218, ReadNameRecord},
    {0x0022, ReadDateModeRecord},
    {0x0023, ReadExternNameRecord},
    {0x0223, ReadExternNameRecord},
    {0x002F, RefuseEncryptedFile},
    {0x0031, ReadFontRecord},
    {0x0231, ReadFontRecord},
    {0x003D, ReadWindow1Record},
    {0x0042, ReadCodePageRecord},
    {0x005C, ReadWriteAccessRecord},
    {0x0085, ReadBoundSheetRecord},
    {0x008C, ReadCountryRecord},
    {0x0092, ReadPaletteRecord},
    {0x00E0, ReadXfRecord},
    {0x00EB, ReadDrawingGroupRecord},
    {0x00FC, ReadSstRecord},
    {0x01AE, ReadSupportingBookRecord},
    {0x0293, ReadStyleRecord},
    {0x041E, ReadFormatRecord},
};

int ReadGlobalsRecord(int version)
{
    for (const auto& handler : GlobalsRecordHandlers) {
        if (handler.id == BiffRecord.id) return handler.read(version);
    }
    return 1;
}

int ReadGlobalsSubstream(int version)
{
    for (;;) {
        int result = ReadBiffRecord();
        if (result != BIFF_RECORD_READ) {
            ShowMessage(IDS_WORKBOOK_DAMAGED, MB_OK);
            return 0;
        }
        if (BiffRecord.id == BIFF_EOF) break;
        if (!ReadGlobalsRecord(version)) return 0;
    }
    if (!CheckFormattingTables()) return 0;
    CheckNameScopes(version);
    // Formulas of names read sheet names, so the sheets come first.
    FileExternReferences.externSheets = LoaderScratch.externSheets;
    FileExternReferences.externSheetsLength = LoaderScratch.externSheetsLength;
    FileExternReferences.supportingBooks = LoaderScratch.supportingBooks;
    FileExternReferences.supportingBookCount = LoaderScratch.supportingBookCount;
    return NameFormulasFromTokens(version);
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

void WriteWindow1Record(const Workbook* book)
{
    uint16_t options = (uint16_t)((book->tabsShown ? 0x20 : 0) | (book->vScrollShown ? 0x10 : 0) |
                                  (book->hScrollShown ? 0x08 : 0));
    const uint16_t body[9] = {0, 0, 15315, 8970, options, (uint16_t)book->activeSheet, 0, 1, 600};
    WriteStreamU16(BIFF_WINDOW1);
    WriteStreamU16(18);
    for (uint16_t value : body) WriteStreamU16(value);
}

static void WriteWriteAccessRecord(int version, const Workbook* book)
{
    uint8_t body[112];
    memset(body, ' ', sizeof body);
    int flag = book->userName[0] & 1;
    int length = book->userNameLength;
    if (version == FORMULA_BIFF8) {
        if (length > USER_NAME_BYTES / (flag ? 2 : 1)) length = USER_NAME_BYTES / (flag ? 2 : 1);
        body[0] = (uint8_t)length;
        body[1] = (uint8_t)(length >> 8);
        body[2] = (uint8_t)flag;
        memcpy(body + 3, book->userName + 1, (size_t)length * (flag ? 2 : 1));
        if (flag) memset(body + 3 + 2 * length, 0, (size_t)(USER_NAME_BYTES - 2 * length));
        WriteRecordBytes(BIFF_WRITEACCESS, body, 112);
        return;
    }
    // BIFF5 holds bytes of the code page: 16-bit characters are converted.
    WCHAR wide[USER_NAME_BYTES + 1];
    for (int i = 0; i < length; i++) {
        wide[i] = flag ? (WCHAR)(book->userName[1 + 2 * i] | book->userName[2 + 2 * i] << 8) : book->userName[1 + i];
    }
    wide[length] = 0;
    BiffStringForm form;
    TextPlace before = SetTextPlace({TEXT_PLACE_UNREPORTED, -1, 0, 0});
    MeasureBiffString(FORMULA_BIFF5, wide, BIFF5_USER_NAME_BYTES, &form);
    SetTextPlace(before);
    body[0] = (uint8_t)form.count;
    memcpy(body + 1, form.narrow, (size_t)form.count);
    WriteRecordBytes(BIFF_WRITEACCESS, body, 32);
}

// Writes the BOUNDSHEET of each sheet, remembering where its stream offset goes.
static void WriteBoundSheetRecords(int version, const Workbook* book)
{
    static ContinuedRecordBuffer record;
    for (int i = 0; i < book->sheetCount && i < 256; i++) {
        const Sheet* sheet = book->sheets[i];
        BiffStringForm form;
        TextPlace before = SetTextPlace({TEXT_PLACE_SHEET_NAME, i, 0, 0});
        MeasureBiffString(version, sheet->name, 255, &form);
        SetTextPlace(before);
        WriteStreamU16(BIFF_BOUNDSHEET);
        WriteStreamU16((uint16_t)(7 + form.bytes));
        CompoundWriter.boundSheetOffsets[i] = GetStreamFileOffset();
        WriteStreamU32(0);
        WriteStreamU8((uint8_t)sheet->visibility);
        WriteStreamU8(BoundSheetTypeOfKind(sheet->kind));
        WriteStreamU8((uint8_t)form.count);
        StartRecord(&record, BIFF_BOUNDSHEET);
        AppendBiffString(&record, version, &form);
        WriteStreamBytes(record.body, record.length);
    }
}

// Records written with a fixed two-byte body, in order, for the versions marked.
enum FixedRecordVersions { FIXED_BOTH = 0, FIXED_BIFF8 = 8, FIXED_BIFF5 = 7 };
struct FixedRecord {
    uint16_t id;
    uint16_t value;
    int8_t versions;        // FixedRecordVersions
};
static const FixedRecord ProtectionRecords[] = {
    // id      value  versions
    {0x0019, 0, FIXED_BOTH},    // WINDOWPROTECT
    {0x0012, 0, FIXED_BOTH},    // PROTECT
    {0x0013, 0, FIXED_BOTH},    // PASSWORD
    {0x01AF, 0, FIXED_BIFF8},   // PROT4REV
    {0x01BC, 0, FIXED_BIFF8},   // PROT4REVPASS
};
static const FixedRecord BackupRecords[] = {
    {0x0040, 0, FIXED_BOTH},    // BACKUP
    {0x008D, 0, FIXED_BOTH},    // HIDEOBJ
};

static void WriteFixedRecords(int version, const FixedRecord* rows, int count)
{
    for (int i = 0; i < count; i++) {
        if (rows[i].versions == FIXED_BOTH || rows[i].versions == version) WriteRecordU16(rows[i].id, rows[i].value);
    }
}

void WriteGlobalsSubstream(int version)
{
    Workbook* book = CurrentWorkbook();
    int biff8 = version == FORMULA_BIFF8;
    BeginSubstream(version, SUBSTREAM_GLOBALS, -1);
    if (biff8) {
        WriteRecordU16(0x00E1, book->fileCodePage);   // INTERFACEHDR
    } else {
        WriteEmptyRecord(0x00E1);
    }
    WriteRecordU16(0x00C1, 0);                        // MMS
    if (!biff8) {
        WriteEmptyRecord(0x00BF);                     // TOOLBARHDR
        WriteEmptyRecord(0x00C0);                     // TOOLBAREND
    }
    WriteEmptyRecord(0x00E2);                         // INTERFACEEND
    if (book->userNameLength) WriteWriteAccessRecord(version, book);
    // BIFF5 text is 8-bit: a code page of UTF-16 read from another file would misname it.
    WriteRecordU16(BIFF_CODEPAGE, !biff8 && book->fileCodePage == 1200 ? book->conversionCodePage : book->fileCodePage);
    if (biff8) {
        WriteRecordU16(0x0161, 0);                    // DSF
        WriteStreamU16(0x013D);                       // TABID
        int tabs = book->sheetCount < 256 ? book->sheetCount : 256;
        WriteStreamU16((uint16_t)(2 * tabs));
        for (int i = 0; i < tabs; i++) WriteStreamU16((uint16_t)(i + 1));
    }
    WriteRecordU16(0x009C, 14);                       // FNGROUPCOUNT
    if (!biff8) {
        WriteExternSheets(-1);
        WriteNameRecords(version);
    }
    WriteFixedRecords(version, ProtectionRecords, (int)(sizeof ProtectionRecords / sizeof ProtectionRecords[0]));
    WriteWindow1Record(book);
    WriteFixedRecords(version, BackupRecords, (int)(sizeof BackupRecords / sizeof BackupRecords[0]));
    WriteRecordU16(BIFF_DATEMODE, book->dates1904 ? 1 : 0);
    WriteRecordU16(0x000E, 1);                        // PRECISION
    if (biff8) WriteRecordU16(0x01B7, 0);             // REFRESHALL
    WriteRecordU16(0x00DA, 0);                        // BOOKBOOL
    WriteFormattingRecords(version);
    if (biff8) WriteRecordU16(0x0160, 1);             // USESELFS
    WriteBoundSheetRecords(version, book);
    if (book->country[0] || book->country[1]) WriteRecord2U16(BIFF_COUNTRY, book->country[0], book->country[1]);
    if (biff8) {
        WriteBiff8ExternReferences();
        WriteDrawingGroup();
        WriteSharedStrings();
    }
    WriteEofRecord();
}
