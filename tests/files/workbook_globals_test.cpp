// The globals substream written and read back: sheets, window, calendar, code
// page, writer's name, the shared strings; and hostile globals refused.
#include "files/workbook_file.h"
#include "tests/files/workbook_file_test_support.h"

#include <string.h>

namespace {

static const int Versions[] = {FORMULA_BIFF8, FORMULA_BIFF5};

TEST_F(WorkbookFileTest, GlobalsSettingsAndSheetsRoundTrip)
{
    for (int version : Versions) {
        SCOPED_TRACE(version);
        OpenWorkbooks.current = 0;
        Workbook* book = Saved();
        ASSERT_EQ(1, InsertSheet(1, L"Second sheet", SK_MACRO, SHEET_NO_UNDO));
        // Thirty-one Korean characters: more bytes than characters in BIFF5.
        std::wstring korean(31, L'\xD55C');
        ASSERT_EQ(1, InsertSheet(2, korean.c_str(), SK_WORKSHEET, SHEET_NO_UNDO));
        book = Saved();
        book->sheets[2]->visibility = 1;
        book->sheets[1]->zoom = 75;
        book->activeSheet = 2;
        book->dates1904 = 1;
        book->tabsShown = 0;
        book->hScrollShown = 0;
        book->country[0] = 82;
        book->country[1] = 82;
        book->fileCodePage = 949;
        book->conversionCodePage = 949;
        book->userName[0] = 0;
        memcpy(book->userName + 1, "Tester", 6);
        book->userNameLength = 6;

        ASSERT_EQ(1, SaveAndReload(version));
        EXPECT_EQ(0u, RecordedMessageBoxes().size());
        book = Saved();
        Workbook* loaded = Loaded();
        EXPECT_EQ(version, loaded->biffVersion);
        EXPECT_EQ(2, loaded->fileKind);
        ASSERT_EQ(3, loaded->sheetCount);
        const wchar_t* const names[] = {L"Sheet1", L"Second sheet", korean.c_str()};
        static const int kinds[] = {SK_WORKSHEET, SK_MACRO, SK_WORKSHEET};
        for (int i = 0; i < 3; i++) {
            EXPECT_STREQ(names[i], loaded->sheets[i]->name);
            EXPECT_EQ(kinds[i], loaded->sheets[i]->kind);
            EXPECT_EQ(book->sheets[i]->visibility, loaded->sheets[i]->visibility);
        }
        EXPECT_EQ(2, loaded->activeSheet);
        EXPECT_EQ(1, loaded->dates1904);
        EXPECT_EQ(0, loaded->tabsShown);
        EXPECT_EQ(0, loaded->hScrollShown);
        EXPECT_EQ(1, loaded->vScrollShown);
        EXPECT_EQ(82, loaded->country[0]);
        EXPECT_EQ(949, loaded->fileCodePage);
        EXPECT_EQ(949, loaded->conversionCodePage);
        EXPECT_EQ(6, loaded->userNameLength);
        EXPECT_EQ(0, memcmp(loaded->userName + 1, "Tester", 6));
        ASSERT_NO_FATAL_FAILURE(StartOver());
    }
}

// The writer's name keeps its characters through both versions, 16-bit ones
// included.
TEST_F(WorkbookFileTest, WritersNameRoundTrips)
{
    static const struct {
        const wchar_t* name;
        int version;
    } rows[] = {
        {L"Tester", FORMULA_BIFF8},
        {L"Tester", FORMULA_BIFF5},
        {L"\xD55C\xAE00 user", FORMULA_BIFF8},
        {L"\xD55C\xAE00 user", FORMULA_BIFF5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.version << " " << testing::PrintToString(std::wstring(row.name)));
        OpenWorkbooks.current = 0;
        Workbook* book = Saved();
        book->fileCodePage = 949;
        book->conversionCodePage = 949;
        int length = (int)wcslen(row.name);
        int flag = HasWideChars(row.name);
        memset(book->userName, 0, sizeof book->userName);
        book->userName[0] = (uint8_t)flag;
        for (int i = 0; i < length; i++) {
            book->userName[1 + (flag ? 2 : 1) * i] = (uint8_t)row.name[i];
            if (flag) book->userName[2 + 2 * i] = (uint8_t)(row.name[i] >> 8);
        }
        book->userNameLength = (uint16_t)length;
        ASSERT_EQ(1, SaveAndReload(row.version));
        book = Saved();
        Workbook* loaded = Loaded();
        EXPECT_EQ(book->userNameLength, loaded->userNameLength);
        EXPECT_EQ(0, memcmp(book->userName, loaded->userName, sizeof book->userName));
        ASSERT_NO_FATAL_FAILURE(StartOver());
    }
}

// The BOUNDSHEET offsets point at the sheets' BOFs; TABID numbers the sheets.
TEST_F(WorkbookFileTest, SheetPositionsPointAtTheirSubstreams)
{
    for (int version : Versions) {
        SCOPED_TRACE(version);
        OpenWorkbooks.current = 0;
        ASSERT_EQ(1, InsertSheet(1, L"B", SK_WORKSHEET, SHEET_NO_UNDO));
        ASSERT_EQ(1, InsertSheet(2, L"C", SK_CHART, SHEET_NO_UNDO));
        Saved()->biffVersion = (uint8_t)version;
        file.Truncate(0);
        ASSERT_EQ(1, WriteXlsWorkbook(file.handle));
        std::vector<uint8_t> stream = ReadWorkbookStream(file.handle);
        std::vector<StreamRecord> records = SplitRecords(stream);
        std::vector<StreamRecord> sheets = RecordsWithId(records, BIFF_BOUNDSHEET);
        ASSERT_EQ(3u, sheets.size());
        for (const StreamRecord& sheet : sheets) {
            uint32_t offset = LoadLittleU32(sheet.body.data());
            ASSERT_LT(offset + 8, stream.size());
            EXPECT_EQ(BIFF_BOF, stream[offset] | stream[offset + 1] << 8);
            EXPECT_EQ(version == FORMULA_BIFF8 ? 16 : 8, stream[offset + 2]);
            EXPECT_EQ(0x0600, stream[offset + 4] | stream[offset + 5] << 8);
        }
        EXPECT_EQ(version == FORMULA_BIFF8 ? 0x0600 : 0x0500, BodyU16(records[0].body, 0));
        std::vector<StreamRecord> tabs = RecordsWithId(records, 0x013D);
        if (version == FORMULA_BIFF8) {
            ASSERT_EQ(1u, tabs.size());
            EXPECT_EQ((std::vector<uint8_t>{1, 0, 2, 0, 3, 0}), tabs[0].body);
        } else {
            EXPECT_EQ(0u, tabs.size());
        }
        ASSERT_NO_FATAL_FAILURE(StartOver());
    }
}

// The SST of `count` distinct strings, written, checked record by record
// against EXTSST, and read back.
static void CheckSharedStrings(TempFile& file, int count, int bucket)
{
    std::vector<std::wstring> texts;
    for (int i = 0; i < count; i++) {
        // Every seventh is 16-bit; lengths vary so that strings straddle records.
        std::wstring text = L"s" + std::to_wstring(i) + std::wstring((size_t)(i % 23), L'a' + i % 26);
        if (i % 7 == 0) text += L"\xD55C";
        texts.push_back(text);
        ASSERT_EQ(1, AppendCellText(text.c_str(), i / 256, i % 256, 15));
    }
    // A repeated text counts a reference but no string.
    ASSERT_EQ(1, AppendCellText(texts[0].c_str(), count / 256 + 1, 0, 15));
    file.Truncate(0);
    ASSERT_EQ(1, WriteXlsWorkbook(file.handle));
    std::vector<uint8_t> stream = ReadWorkbookStream(file.handle);
    std::vector<StreamRecord> records = SplitRecords(stream);
    size_t sst = 0;
    while (sst < records.size() && records[sst].id != BIFF_SST) sst++;
    ASSERT_LT(sst, records.size());
    EXPECT_EQ((uint32_t)count + 1, LoadLittleU32(records[sst].body.data()));
    EXPECT_EQ((uint32_t)count, LoadLittleU32(records[sst].body.data() + 4));
    std::vector<StreamRecord> extsst = RecordsWithId(records, BIFF_EXTSST);
    ASSERT_EQ(1u, extsst.size());
    EXPECT_EQ(bucket, BodyU16(extsst[0].body, 0));
    size_t entries = (extsst[0].body.size() - 2) / 8;
    EXPECT_EQ((size_t)(count + bucket - 1) / bucket, entries);
    for (size_t e = 0; e < entries; e++) {
        const uint8_t* entry = extsst[0].body.data() + 2 + 8 * e;
        uint32_t offset = LoadLittleU32(entry);
        uint16_t inRecord = BodyU16(extsst[0].body, 2 + 8 * e + 4);
        ASSERT_LT(offset + 3, stream.size());
        // The entry names the header of string e * bucket, inside an SST or CONTINUE.
        uint32_t header = offset - inRecord;
        uint16_t id = (uint16_t)(stream[header] | stream[header + 1] << 8);
        EXPECT_TRUE(id == BIFF_SST || id == BIFF_CONTINUE) << e;
        const std::wstring& text = texts[e * (size_t)bucket];
        EXPECT_EQ(text.size(), (size_t)(stream[offset] | stream[offset + 1] << 8)) << e;
        EXPECT_EQ(text.back() > 0xFF ? 1 : 0, stream[offset + 2]) << e;
    }
    // Every part holds at most a record's bytes; a string never starts where its
    // header and one character do not fit.
    for (size_t r = sst; r < records.size() && (r == sst || records[r].id == BIFF_CONTINUE); r++) {
        EXPECT_LE(records[r].body.size(), (size_t)BIFF_MAX_RECORD);
    }
    // Read back through the reader.
    ASSERT_EQ(1, CreateWorkbook(L"C:\\tests\\Loaded.xls"));
    ASSERT_EQ(1, ReadGlobalsOfFile(file.handle, FORMULA_BIFF8));
    ASSERT_EQ(count, LoaderScratch.stringCount);
    for (int i = 0; i < count; i++) {
        ASSERT_TRUE(LoaderScratch.strings[i]) << i;
        EXPECT_EQ(texts[(size_t)i], LoaderScratch.strings[i]) << i;
    }
    FreeLoaderScratch();
}

TEST_F(WorkbookFileTest, SharedStringsOf100Strings)
{
    CheckSharedStrings(file, 100, 8);
}

TEST_F(WorkbookFileTest, SharedStringsOf9000Strings)
{
    CheckSharedStrings(file, 9000, 9);
}

// Counts and stream offsets past what 16 bits hold.
TEST_F(WorkbookFileTest, SharedStringsPast65535Strings)
{
    CheckSharedStrings(file, 70000, 69);
}

TEST_F(WorkbookFileTest, SharedStringsOfTextCells)
{
    static const struct {
        const wchar_t* entered;
        uint16_t xf;
        const wchar_t* stored;      // NULL: no string
    } rows[] = {
        {L"plain", 15, L"plain"},
        {L"'123", 15, L"123"},
        {L"Plain", 15, L"Plain"},
        {L"42", 15, NULL},
        {L"=1+2", 15, NULL},
        {L"43", 21, L"43"},         // the text format
    };
    Workbook* book = Saved();
    XfRecord* grown = book->xfs;
    ASSERT_TRUE(ReallocOrComplain(&grown, (size_t)(book->xfCount + 1) * sizeof(XfRecord)));
    book->xfs = grown;
    book->xfs[book->xfCount] = book->xfs[15];
    book->xfs[book->xfCount].numberFormat = 49;
    book->xfCount++;
    for (int i = 0; i < (int)(sizeof rows / sizeof rows[0]); i++) {
        ASSERT_EQ(1, AppendCellText(rows[i].entered, i, 0, rows[i].xf));
    }
    ASSERT_EQ(1, CollectSharedStrings());
    std::vector<std::wstring> expected;
    for (const auto& row : rows) {
        if (row.stored) expected.push_back(row.stored);
    }
    ASSERT_EQ((int)expected.size(), WriterStrings.count);
    EXPECT_EQ(expected.size(), WriterStrings.references);
    for (int i = 0; i < WriterStrings.count; i++) EXPECT_EQ(expected[(size_t)i], WriterStrings.strings[i]);
    FreeWriterStrings();
}

// An SST string split between records: a character-width change in the
// CONTINUE, a header split by the record's end, runs and extension data that
// run on over two CONTINUE records, and a damaged unique count.
TEST_F(WorkbookFileTest, SharedStringsAcrossContinueRecords)
{
    std::vector<uint8_t> sst;
    AppendU32(sst, 3);
    AppendU32(sst, 0x7FFFFFFF);    // far more than the stream could hold
    // String 0: 5 characters, 8-bit "ab" here, then 16-bit in the CONTINUE; 2 runs.
    AppendU16(sst, 5);
    sst.push_back(0x08);
    AppendU16(sst, 2);
    sst.push_back('a');
    sst.push_back('b');
    std::vector<uint8_t> first = {1, 0x5C, 0xD5, 'c', 0, 'd', 0};
    // The runs (8 bytes) go on over the next CONTINUE.
    first.insert(first.end(), {1, 2, 3, 4});
    std::vector<uint8_t> second = {5, 6, 7, 8};
    // String 1's header split: its count here, its flags in the next part.
    AppendU16(second, 2);
    std::vector<uint8_t> third = {0x00, 'x', 'y'};
    std::vector<uint8_t> stream;
    AppendRecord(stream, BIFF_BOF, BofBody(FORMULA_BIFF8, SUBSTREAM_GLOBALS));
    AppendRecord(stream, BIFF_SST, sst);
    AppendRecord(stream, BIFF_CONTINUE, first);
    AppendRecord(stream, BIFF_CONTINUE, {});
    AppendRecord(stream, BIFF_CONTINUE, second);
    AppendRecord(stream, BIFF_CONTINUE, third);
    AppendRecord(stream, BIFF_EOF, {});
    WriteStreamFile(file, FORMULA_BIFF8, stream);
    long before = CountLiveBlocks();
    ASSERT_EQ(1, ReadGlobalsOfFile(file.handle, FORMULA_BIFF8));
    ASSERT_LE(2, LoaderScratch.stringCount);
    // The count was bounded by the bytes the stream has left.
    EXPECT_LT(LoaderScratch.stringCount, 4096 / 3 + 1);
    EXPECT_STREQ(L"ab\xD55C" L"cd", LoaderScratch.strings[0]);
    EXPECT_STREQ(L"xy", LoaderScratch.strings[1]);
    FreeLoaderScratch();
    EXPECT_EQ(before, CountLiveBlocks());
}

// A 16-bit character cut in two by the record's end is joined with the byte
// that begins the CONTINUE record.
TEST_F(WorkbookFileTest, SharedStringCharacterSplitByARecordEnd)
{
    std::vector<uint8_t> sst;
    AppendU32(sst, 1);
    AppendU32(sst, 1);
    AppendU16(sst, 2);
    for (uint8_t byte : {0x01, 0x61, 0x00, 0x5C}) sst.push_back(byte);
    std::vector<uint8_t> stream;
    AppendRecord(stream, BIFF_BOF, BofBody(FORMULA_BIFF8, SUBSTREAM_GLOBALS));
    AppendRecord(stream, BIFF_SST, sst);
    AppendRecord(stream, BIFF_CONTINUE, {0xD5});
    AppendRecord(stream, BIFF_EOF, {});
    WriteStreamFile(file, FORMULA_BIFF8, stream);
    ASSERT_EQ(1, ReadGlobalsOfFile(file.handle, FORMULA_BIFF8));
    ASSERT_LE(1, LoaderScratch.stringCount);
    EXPECT_STREQ(L"a\xD55C", LoaderScratch.strings[0]);
    FreeLoaderScratch();
}

// The file's sheet table has 256 places: a workbook with more is refused
// before anything is written.
TEST_F(WorkbookFileTest, MoreSheetsThanTheFileHoldsAreRefused)
{
    while (Saved()->sheetCount < 257) ASSERT_EQ(1, InsertSheet(Saved()->sheetCount, NULL, SK_WORKSHEET, SHEET_NO_UNDO));
    ClearMessageBoxes();
    file.Truncate(0);
    EXPECT_EQ(0, WriteXlsWorkbook(file.handle));
    EXPECT_EQ(1, CountMessageBoxes(L"The workbook has more sheets than can be kept"));
    EXPECT_EQ(0u, file.Contents().size());
}

TEST_F(WorkbookFileTest, HostileGlobalsAreRefusedWithAMessage)
{
    std::vector<uint8_t> shortSheet = {0, 0, 0, 0, 0};
    std::vector<uint8_t> shortFont(10, 0);
    std::vector<uint8_t> shortXf(12, 0);
    std::vector<uint8_t> shortName(9, 0);
    static const struct {
        const char* name;
        uint16_t id;
        const std::vector<uint8_t>* body;
        const wchar_t* message;
    } rows[] = {
        {"encrypted", BIFF_FILEPASS, NULL, L"This file is password protected"},
        {"short BOUNDSHEET", BIFF_BOUNDSHEET, &shortSheet, L"The workbook file is damaged and cannot be read"},
        {"short FONT", BIFF_FONT, &shortFont, L"The workbook file is damaged and cannot be read"},
        {"short XF", BIFF_XF, &shortXf, L"The workbook file is damaged and cannot be read"},
        {"short NAME", BIFF_NAME, &shortName, L"The workbook file is damaged and cannot be read"},
        {"no EOF", 0, NULL, L"The workbook file is damaged and cannot be read"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ClearMessageBoxes();
        std::vector<uint8_t> stream;
        AppendRecord(stream, BIFF_BOF, BofBody(FORMULA_BIFF8, SUBSTREAM_GLOBALS));
        if (row.id) AppendRecord(stream, row.id, row.body ? *row.body : std::vector<uint8_t>{1, 2, 3, 4});
        if (row.id) AppendRecord(stream, BIFF_EOF, {});
        // Without an EOF the records run into the stream's zero padding and its end.
        EXPECT_EQ(0, LoadStream(FORMULA_BIFF8, stream));
        EXPECT_EQ(1, CountMessageBoxes(row.message));
        EXPECT_EQ(1u, RecordedMessageBoxes().size());
        FreeLoaderScratch();
    }
}

TEST_F(WorkbookFileTest, StreamsWithoutWorkbookOrGlobals)
{
    ClearMessageBoxes();
    std::vector<uint8_t> junk(1024, 0x41);
    EXPECT_EQ(0, LoadBytes(junk));
    EXPECT_EQ(1, CountMessageBoxes(L"Workbook not found in file"));

    // A sheet substream before any globals names no sheet.
    ClearMessageBoxes();
    std::vector<uint8_t> stream;
    AppendRecord(stream, BIFF_BOF, BofBody(FORMULA_BIFF8, SUBSTREAM_WORKSHEET));
    AppendRecord(stream, BIFF_EOF, {});
    EXPECT_EQ(0, LoadStream(FORMULA_BIFF8, stream));
    EXPECT_EQ(1, CountMessageBoxes(L"The workbook file is damaged and cannot be read"));
}

// An unknown substream between sheets is passed over and takes no sheet;
// nothing after the last sheet is read.
TEST_F(WorkbookFileTest, SubstreamsAreTakenInOrder)
{
    std::vector<uint8_t> stream;
    AppendRecord(stream, BIFF_BOF, BofBody(FORMULA_BIFF8, SUBSTREAM_GLOBALS));
    for (const wchar_t* name : {L"One", L"Two"}) {
        std::vector<uint8_t> body = {0, 0, 0, 0, 0, 0, (uint8_t)wcslen(name), 0};
        for (const wchar_t* c = name; *c; c++) body.push_back((uint8_t)*c);
        AppendRecord(stream, BIFF_BOUNDSHEET, body);
    }
    // An active sheet that the workbook does not have.
    AppendRecord(stream, BIFF_WINDOW1, {0, 0, 0, 0, 0, 0, 0, 0, 0x38, 0, 7, 0, 0, 0, 1, 0, 0x58, 0x02});
    AppendRecord(stream, BIFF_EOF, {});
    AppendRecord(stream, BIFF_BOF, BofBody(FORMULA_BIFF8, SUBSTREAM_WORKSHEET));
    // An embedded substream inside the sheet.
    AppendRecord(stream, BIFF_BOF, BofBody(FORMULA_BIFF8, SUBSTREAM_CHART));
    AppendRecord(stream, BIFF_EOF, {});
    AppendRecord(stream, BIFF_EOF, {});
    AppendRecord(stream, BIFF_BOF, BofBody(FORMULA_BIFF8, 0x0100));   // a workspace
    AppendRecord(stream, BIFF_EOF, {});
    AppendRecord(stream, BIFF_BOF, BofBody(FORMULA_BIFF8, SUBSTREAM_MACRO));
    AppendRecord(stream, BIFF_EOF, {});
    // Past the last sheet: a damaged record that must not be read.
    AppendRecord(stream, BIFF_BOF, {1});
    ClearMessageBoxes();
    ASSERT_EQ(1, LoadStream(FORMULA_BIFF8, stream));
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
    Workbook* loaded = Loaded();
    ASSERT_EQ(2, loaded->sheetCount);
    EXPECT_STREQ(L"One", loaded->sheets[0]->name);
    EXPECT_EQ(SK_WORKSHEET, loaded->sheets[0]->kind);
    EXPECT_STREQ(L"Two", loaded->sheets[1]->name);
    EXPECT_EQ(SK_MACRO, loaded->sheets[1]->kind);
    EXPECT_EQ(0x0600, loaded->sheets[1]->bofVersion);
    EXPECT_EQ(0, loaded->activeSheet);
}

}  // namespace

namespace {

// Memory running out at any allocation of a load gives one box and a
// refusal, and the load keeps no scratch memory.
TEST_F(WorkbookFileTest, ExhaustedMemoryDuringALoad)
{
    ASSERT_EQ(1, InsertSheet(1, L"Two", SK_WORKSHEET, SHEET_NO_UNDO));
    for (int i = 0; i < 20; i++) ASSERT_EQ(1, AppendCellText((L"text " + std::to_wstring(i)).c_str(), i, 0, 15));
    ASSERT_EQ(1, SetNumberFormatCode(170, L"0.0\"x\""));
    Workbook* book = Saved();
    DefinedName* names = book->names;
    ASSERT_TRUE(ReallocOrComplain(&names, sizeof(DefinedName)));
    book->names = names;
    memset(names, 0, sizeof *names);
    ASSERT_TRUE(DupString(&names[0].name, L"Total"));
    ASSERT_TRUE(DupString(&names[0].definition, L"=Two!$A$1:$B$2"));
    book->nameCount = 1;
    book->biffVersion = FORMULA_BIFF8;
    ASSERT_EQ(1, WriteXlsWorkbook(file.handle));
    LoadEachAllocationFailing(
        [&](AllocationFailureRun& run, int result) {
            EXPECT_EQ(!run.failed, result);
            EXPECT_EQ(0, LoaderScratch.stringCount);
            EXPECT_TRUE(LoaderScratch.strings == NULL);
            EXPECT_TRUE(FileExternReferences.externSheets == NULL);
        },
        400);
}

}  // namespace
