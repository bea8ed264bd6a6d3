// The globals of workbooks made by other spreadsheet programs, and the same
// files damaged on purpose: every load ends with a result and its message,
// never a crash, a hang or a leak.
#include "tests/files/workbook_file_test_support.h"

#include <string.h>

namespace {

// What the fixtures' sidecars give about their globals.
struct FixtureGlobals {
    const char* file;
    int version;
    int dates1904;
    std::vector<const wchar_t*> sheets;     // BIFF5 sheets: as the bytes read one to one;
                                            // NULL where the sidecar gives no sound name
};

static const FixtureGlobals Fixtures[] = {
    // Its first sheet's name holds UTF-16 bytes with a zero among them.
    {"b5_unicode_text.xls", FORMULA_BIFF5, 0, {NULL, L"\x00E5" L"e,g\x009E\x008A"}},
    {"b5_values_basic.xls", FORMULA_BIFF5, 0, {L"Values"}},
    {"charts_embedded.xls", FORMULA_BIFF8, 0, {L"Charts"}},
    {"comments.xls", FORMULA_BIFF8, 0, {L"Notes"}},
    {"date1904.xls", FORMULA_BIFF8, 1, {L"Mac"}},
    {"defined_names.xls", FORMULA_BIFF8, 0, {L"Main", L"Other"}},
    {"formatting_styles.xls", FORMULA_BIFF8, 0, {L"Styles"}},
    {"gn_chart_sheet.xls", FORMULA_BIFF8, 0, {L"Data", L"LineChart", L"PieChart"}},
    {"merged_cells.xls", FORMULA_BIFF8, 0, {L"Merged"}},
    {"multisheet_refs.xls", FORMULA_BIFF8, 0,
     {L"Sheet1", L"My Sheet", L"2019", L"Q1-Q2", L"It's", L"\xD55C\xAE00", L"A1B2", L"Sheet3"}},
    {"picture_png.xls", FORMULA_BIFF8, 0, {L"Picture"}},
    {"shared_formulas.xls", FORMULA_BIFF8, 0, {L"Shared"}},
    {"sst_continue.xls", FORMULA_BIFF8, 0, {L"Strings"}},
    {"values_basic.xls", FORMULA_BIFF8, 0, {L"Values"}},
};

// The text that 8-bit bytes (each unit of `latin` one byte) read as in the code page.
static std::wstring ThroughCodePage(const wchar_t* latin, UINT codePage)
{
    std::string bytes;
    for (const wchar_t* c = latin; *c; c++) bytes.push_back((char)*c);
    WCHAR out[64];
    int n = MultiByteToWideChar(codePage, 0, bytes.data(), (int)bytes.size(), out, 63);
    return std::wstring(out, n > 0 ? (size_t)n : 0);
}

class WorkbookFixtureTest : public WorkbookFileTest {
protected:
    void SetUp() override
    {
        WorkbookFileTest::SetUp();
        if (SharedFixturePath("").empty()) GTEST_SKIP() << "the shared fixtures folder is absent: " CELLVANE_SHARED_FIXTURES;
    }
};

TEST_F(WorkbookFixtureTest, GlobalsOfOtherProgramsFilesAreRead)
{
    for (const FixtureGlobals& fixture : Fixtures) {
        SCOPED_TRACE(fixture.file);
        std::vector<uint8_t> bytes = ReadWholeFile(SharedFixturePath(fixture.file));
        ASSERT_FALSE(bytes.empty());
        ClearMessageBoxes();
        int result = LoadBytes(bytes);
        for (const RecordedMessageBox& box : RecordedMessageBoxes()) ADD_FAILURE() << testing::PrintToString(box.text);
        ASSERT_EQ(1, result);
        Workbook* loaded = Loaded();
        EXPECT_EQ(fixture.version, loaded->biffVersion);
        EXPECT_EQ(fixture.dates1904, loaded->dates1904);
        // Every sidecar gives CODEPAGE 1200, which converts no 8-bit text.
        EXPECT_EQ(1200, loaded->fileCodePage);
        EXPECT_NE(1200, loaded->conversionCodePage);
        ASSERT_EQ((int)fixture.sheets.size(), loaded->sheetCount);
        for (size_t i = 0; i < fixture.sheets.size(); i++) {
            if (!fixture.sheets[i]) continue;
            std::wstring expected = fixture.version == FORMULA_BIFF5
                                        ? ThroughCodePage(fixture.sheets[i], loaded->conversionCodePage)
                                        : std::wstring(fixture.sheets[i]);
            EXPECT_EQ(expected, loaded->sheets[i]->name) << i;
        }
        EXPECT_EQ(0, LoaderScratch.stringCount);
        ResetModelState();
        ASSERT_EQ(1, CreateWorkbook(L"C:\\tests\\Saved.xls"));
    }
}

TEST_F(WorkbookFixtureTest, DefinedNamesOfAnotherProgramsFile)
{
    std::vector<uint8_t> bytes = ReadWholeFile(SharedFixturePath("defined_names.xls"));
    ASSERT_EQ(1, LoadBytes(bytes));
    Workbook* loaded = Loaded();
    // Workbook names for a cell, a range, a constant formula, a string constant,
    // a formula of other names; "LocalVal" on each of the two sheets.
    int locals = 0;
    for (int i = 0; i < loaded->nameCount; i++) {
        const DefinedName& name = loaded->names[i];
        SCOPED_TRACE(testing::Message() << i);
        ASSERT_TRUE(name.name);
        ASSERT_TRUE(name.definition) << name.name;
        EXPECT_EQ(L'=', name.definition[0]);
        EXPECT_TRUE(wcsstr(name.definition, L"#N/A") == NULL) << name.definition;
        if (wcscmp(name.name, L"LocalVal") == 0) {
            locals++;
            EXPECT_NE(0, name.scope);
            EXPECT_TRUE(wcsstr(name.definition, name.scope == 1 ? L"Main!" : L"Other!") != NULL) << name.definition;
        } else {
            EXPECT_EQ(0, name.scope) << name.name;
        }
    }
    EXPECT_EQ(2, locals);
    static const wchar_t* const workbookNames[] = {L"TaxRate", L"Items", L"TwoPi"};
    for (const wchar_t* wanted : workbookNames) {
        int found = 0;
        for (int i = 0; i < loaded->nameCount; i++) found |= wcscmp(loaded->names[i].name, wanted) == 0;
        EXPECT_TRUE(found) << testing::PrintToString(std::wstring(wanted));
    }
}

// A small deterministic generator, so that a failing case can be named.
struct MutationRandom {
    uint32_t state;
    uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
};

enum MutationKind { FLIP_BYTES, CUT_RECORD, MAX_LENGTH, BREAK_CONTINUE, MUTATION_KINDS };

// Damages the stream in one of the ways a bad file is damaged.
static std::vector<uint8_t> Mutate(const std::vector<uint8_t>& stream, MutationKind kind, MutationRandom& random)
{
    std::vector<uint8_t> bytes = stream;
    std::vector<StreamRecord> records = SplitRecords(bytes);
    if (records.empty()) return bytes;
    const StreamRecord& record = records[random.Below((uint32_t)records.size())];
    switch (kind) {
    case FLIP_BYTES:
        for (int i = 0, n = 1 + (int)random.Below(8); i < n; i++) {
            size_t at = record.offset + random.Below((uint32_t)record.body.size() + 4);
            bytes[at] ^= (uint8_t)(1 + random.Below(255));
        }
        break;
    case CUT_RECORD:
        bytes.resize(record.offset + random.Below((uint32_t)record.body.size() + 4));
        break;
    case MAX_LENGTH: {
        // A count or length field of the body, or the record's own length.
        uint16_t value = random.Below(2) ? 0xFFFF : 0x2020;
        size_t at = record.body.size() >= 2 && random.Below(2) ? record.offset + 4 + random.Below((uint32_t)record.body.size() - 1)
                                                               : record.offset + 2;
        bytes[at] = (uint8_t)value;
        bytes[at + 1] = (uint8_t)(value >> 8);
        break;
    }
    case BREAK_CONTINUE: {
        std::vector<size_t> continues;
        for (size_t i = 0; i < records.size(); i++) {
            if (records[i].id == BIFF_CONTINUE) continues.push_back(i);
        }
        const StreamRecord& target =
            continues.empty() ? record : records[continues[random.Below((uint32_t)continues.size())]];
        if (random.Below(2)) {
            bytes[target.offset] = 0x3D;        // the CONTINUE becomes another record
        } else {
            bytes.erase(bytes.begin() + target.offset, bytes.begin() + target.offset + 4 + target.body.size());
        }
        break;
    }
    default:
        break;
    }
    return bytes;
}

TEST_F(WorkbookFixtureTest, DamagedFilesGiveAResultAndNothingElse)
{
    std::vector<std::vector<uint8_t>> streams;
    std::vector<int> versions;
    for (const FixtureGlobals& fixture : Fixtures) {
        std::vector<uint8_t> bytes = ReadWholeFile(SharedFixturePath(fixture.file));
        file.Replace(bytes);
        streams.push_back(ReadWorkbookStream(file.handle));
        versions.push_back(fixture.version);
    }
    ResetModelState();
    long before = CountLiveBlocks();
    MutationRandom random = {12345};
    int loaded = 0, refused = 0;
    for (int n = 0; n < 3000; n++) {
        size_t which = random.Below((uint32_t)streams.size());
        MutationKind kind = (MutationKind)random.Below(MUTATION_KINDS);
        std::vector<uint8_t> stream = Mutate(streams[which], kind, random);
        WriteStreamFile(file, versions[which], stream);
        ClearMessageBoxes();
        ASSERT_EQ(1, CreateWorkbook(L"C:\\tests\\Damaged.xls"));
        int result = ReadXlsWorkbook(file.handle);
        // A refusal shows one message; a load shows none.
        if (result) {
            loaded++;
        } else {
            refused++;
            ASSERT_EQ(1u, RecordedMessageBoxes().size()) << "case " << n << " of " << Fixtures[which].file;
        }
        while (OpenWorkbooks.count > 0) {
            OpenWorkbooks.current = OpenWorkbooks.count - 1;
            FreeWorkbook();
            OpenWorkbooks.count--;
        }
        FreeAndNull(&OpenWorkbooks.books);
        ASSERT_EQ(before, CountLiveBlocks()) << "case " << n << " of " << Fixtures[which].file;
    }
    EXPECT_LT(0, loaded);
    EXPECT_LT(0, refused);
}

}  // namespace
