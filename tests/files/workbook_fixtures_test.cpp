// The globals of workbooks made by other spreadsheet programs, and the same
// files damaged on purpose: every load ends with a result and its message,
// never a crash, a hang or a leak.
#include "files/workbook_file.h"
#include "tests/files/workbook_file_test_support.h"

#include <stdlib.h>
#include <string.h>

#include <map>
#include <regex>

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
    // Its sheet names hold UTF-16 bytes that no code page reads.
    {"b5_unicode_text.xls", FORMULA_BIFF5, 0, {NULL, NULL}},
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
        ASSERT_NO_FATAL_FAILURE(StartOver());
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

namespace {

// The JSON string literal that starts at text[at] (at its opening quote).
static std::wstring ReadJsonString(const std::string& text, size_t at)
{
    std::wstring out;
    std::string utf8;
    auto flush = [&]() {
        if (utf8.empty()) return;
        WCHAR buffer[4096];
        int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), buffer, 4096);
        out.append(buffer, n > 0 ? (size_t)n : 0);
        utf8.clear();
    };
    for (size_t i = at + 1; i < text.size() && text[i] != '"'; i++) {
        if (text[i] != '\\') {
            utf8.push_back(text[i]);
            continue;
        }
        char c = text[++i];
        flush();
        if (c == 'u') {
            out.push_back((WCHAR)strtoul(text.substr(i + 1, 4).c_str(), NULL, 16));
            i += 4;
        } else {
            out.push_back(c == 'n' ? L'\n' : c == 't' ? L'\t' : (WCHAR)c);
        }
    }
    flush();
    return out;
}

// The formulas of a sidecar, keyed by sheet name, "!" and cell address.
static std::map<std::wstring, std::wstring> SidecarFormulas(const std::string& path)
{
    std::map<std::wstring, std::wstring> formulas;
    std::vector<uint8_t> bytes = ReadWholeFile(path);
    std::string text(bytes.begin(), bytes.end());
    std::wstring sheet, cell;
    size_t line = 0;
    while (line < text.size()) {
        size_t end = text.find('\n', line);
        if (end == std::string::npos) end = text.size();
        std::string row = text.substr(line, end - line);
        size_t key = row.find_first_not_of(' ');
        if (key != std::string::npos && row.compare(key, 10, "\"sheet\": \"") == 0) {
            sheet = ReadJsonString(row, key + 9);
        } else if (key != std::string::npos && row.compare(key, 9, "\"cell\": \"") == 0) {
            cell = ReadJsonString(row, key + 8);
        } else if (key != std::string::npos && row.compare(key, 12, "\"formula\": \"") == 0) {
            formulas[sheet + L"!" + cell] = ReadJsonString(row, key + 11);
        }
        line = end + 1;
    }
    return formulas;
}

static std::wstring CellName(int row, int column)
{
    WCHAR text[16];
    FormatCellAddress(row, column, ROW_RELATIVE, COLUMN_RELATIVE, text);
    return text;
}

// The formula records of every sheet substream of a file's stream, each with
// its sheet, cell and tokens (a shared formula's tokens in place of its tExp).
struct FileFormula {
    int sheet;
    uint16_t row;
    uint8_t column;
    std::vector<uint8_t> tokens;    // the token bytes, then any constant-array data
    uint16_t tokenLength;
};

static std::vector<FileFormula> CollectFileFormulas(const std::vector<StreamRecord>& records)
{
    std::vector<FileFormula> formulas;
    int sheet = -1, depth = 0;
    std::vector<StreamRecord> shared;
    for (size_t i = 0; i < records.size(); i++) {
        const StreamRecord& record = records[i];
        if (record.id == BIFF_BOF) {
            if (depth++ == 0) sheet++;
            continue;
        }
        if (record.id == BIFF_EOF) {
            depth--;
            continue;
        }
        if (record.id == 0x04BC) shared.push_back(record);
        if (record.id != 0x0006 || record.body.size() < 22) continue;
        FileFormula formula;
        formula.sheet = sheet - 1;      // substream 0 is the globals
        formula.row = BodyU16(record.body, 0);
        formula.column = (uint8_t)BodyU16(record.body, 2);
        formula.tokenLength = BodyU16(record.body, 20);
        formula.tokens.assign(record.body.begin() + 22, record.body.end());
        if (!formula.tokens.empty() && formula.tokens[0] == tExp) {
            // The SHRFMLA that follows the block's first cell holds the tokens.
            for (size_t j = i + 1; j < records.size() && j < i + 3; j++) {
                if (records[j].id == 0x04BC) shared.push_back(records[j]);
            }
            int found = 0;
            for (const StreamRecord& block : shared) {
                if (formula.row < BodyU16(block.body, 0) || formula.row > BodyU16(block.body, 2) ||
                    formula.column < block.body[4] || formula.column > block.body[5]) {
                    continue;
                }
                formula.tokenLength = BodyU16(block.body, 8);
                formula.tokens.assign(block.body.begin() + 10, block.body.end());
                found = 1;
            }
            if (!found) continue;
        }
        formulas.push_back(formula);
    }
    return formulas;
}

// Spelling that the formula language allows both ways: the apostrophes
// around sheet names (the sidecars write "'It's'" where formulas double the
// inner one), outside string constants.
static std::wstring CanonicalFormula(const std::wstring& text)
{
    std::wstring out;
    int inString = 0;
    for (WCHAR c : text) {
        if (c == L'"') inString = !inString;
        if (c != L'\'' || inString) out.push_back(c);
    }
    return out;
}

// A range of one cell ("A1:A1") written as that cell, which means the same.
static std::wstring OneCellRangesAsCells(const std::wstring& text)
{
    static const std::wregex oneCell(L"(\\$?[A-Z]{1,3}\\$?[0-9]+):\\1(?![0-9])");
    return std::regex_replace(text, oneCell, L"$1");
}

TEST_F(WorkbookFixtureTest, FormulasOfOtherProgramsFilesReadBack)
{
    int compared = 0;
    for (const FixtureGlobals& fixture : Fixtures) {
        SCOPED_TRACE(fixture.file);
        std::string path = SharedFixturePath(fixture.file);
        std::map<std::wstring, std::wstring> expected =
            SidecarFormulas(path.substr(0, path.size() - 4) + ".json");
        std::vector<uint8_t> bytes = ReadWholeFile(path);
        ASSERT_EQ(1, LoadBytes(bytes));
        std::vector<StreamRecord> records = SplitRecords(ReadWorkbookStream(file.handle));
        // The file's external-reference tables, as the reader keeps them.
        std::vector<uint8_t> externSheets;
        std::vector<SupportingBook> books;
        int externNames = 0;
        for (const StreamRecord& record : records) {
            if (record.id == BIFF_EOF) break;
            if (record.id == BIFF_EXTERNSHEET && fixture.version == FORMULA_BIFF8) externSheets = record.body;
            if (record.id == BIFF_EXTERNNAME) externNames++;
            if (record.id == BIFF_SUPBOOK) {
                books.push_back({BodyU16(record.body, 0), (uint16_t)(record.body.size() - 2),
                                 const_cast<uint8_t*>(record.body.data() + 2), externNames});
            }
        }
        FileExternReferences = {externSheets.empty() ? NULL : externSheets.data(), (int)externSheets.size(),
                                books.empty() ? NULL : books.data(), (int)books.size()};
        for (const FileFormula& formula : CollectFileFormulas(records)) {
            ASSERT_LT(formula.sheet, Loaded()->sheetCount);
            std::wstring where = std::wstring(Loaded()->sheets[formula.sheet]->name) + L"!" +
                                 CellName(formula.row, formula.column);
            SCOPED_TRACE(testing::PrintToString(where));
            std::wstring text = FormulaFromTokens(formula.tokens.data(), formula.tokenLength,
                                                  (int)formula.tokens.size(), formula.row, formula.column,
                                                  fixture.version, TOKENS_FROM_FILE);
            auto sidecar = expected.find(where);
            // BIFF5 sidecars read the strings of these files in another way.
            int ascii = 1;
            if (sidecar != expected.end()) {
                for (WCHAR c : sidecar->second) ascii &= c < 0x80;
                // They read string constants as 16-bit text too.
                if (sidecar->second.find(L'"') != std::wstring::npos) ascii = 0;
            }
            if (sidecar != expected.end() && (fixture.version == FORMULA_BIFF8 || ascii)) {
                EXPECT_EQ(CanonicalFormula(sidecar->second), CanonicalFormula(text));
                compared++;
            }
            // Compiled again, the text gives tokens that read as the same text.
            uint8_t tokens[FORMULA_TOKEN_CAPACITY], data[FORMULA_EXTRA_CAPACITY];
            uint16_t tokenLength = 0, dataLength = 0;
            ASSERT_EQ(1, CompileFormula(formula.sheet, text.c_str(), fixture.version, CLASS_VALUE, TARGET_WORKBOOK,
                                        &tokenLength, tokens, &dataLength, data, COMPILE_ABSOLUTE_REFS,
                                        COMPILE_CELL_FORMULA))
                << testing::PrintToString(text);
            std::vector<uint8_t> compiled(tokens, tokens + tokenLength);
            compiled.insert(compiled.end(), data, data + dataLength);
            FileExternReferences = {};
            std::wstring again = FormulaFromTokens(compiled.data(), tokenLength, (int)compiled.size(), formula.row,
                                                   formula.column, fixture.version, TOKENS_FROM_COMPILER);
            FileExternReferences = {externSheets.empty() ? NULL : externSheets.data(), (int)externSheets.size(),
                                    books.empty() ? NULL : books.data(), (int)books.size()};
            EXPECT_EQ(OneCellRangesAsCells(text), OneCellRangesAsCells(again));
        }
        FileExternReferences = {};
        ASSERT_NO_FATAL_FAILURE(StartOver());
    }
    EXPECT_LT(200, compared);
}

}  // namespace
