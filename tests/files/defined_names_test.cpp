// Defined names, add-in names and the external-sheet tables through files,
// and the open macro's name, which a load keeps for the caller.
#include "files/workbook_file.h"
#include "tests/files/workbook_file_test_support.h"

#include <string.h>
#include <wchar.h>

namespace {

static const int Versions[] = {FORMULA_BIFF8, FORMULA_BIFF5};

static void AddAddInName(const wchar_t* name)
{
    Workbook* book = CurrentWorkbook();
    WCHAR** grown = book->addins;
    ASSERT_TRUE(ReallocOrComplain(&grown, (size_t)(book->addinCount + 1) * sizeof(WCHAR*)));
    book->addins = grown;
    ASSERT_TRUE(DupString(&book->addins[book->addinCount++], name));
}

TEST_F(WorkbookFileTest, NamesAndAddInNamesRoundTrip)
{
    static const struct {
        const wchar_t* name;
        const wchar_t* definition;
        int scope;
        const wchar_t* loadedName;      // a built-in name comes back in its own spelling
    } names[] = {
        {L"Rate", L"=Sheet1!$A$1", 0, L"Rate"},
        {L"Block", L"='My Sheet'!$B$2:$C$4", 0, L"Block"},
        {L"Local", L"='My Sheet'!$D$1", 2, L"Local"},
        {L"print_area", L"=Third!$A$1:$D$10", 3, L"Print_Area"},
        {L"Twice", L"=Rate*2", 0, L"Twice"},
        {L"Constant", L"=0.25", 0, L"Constant"},
    };
    for (int version : Versions) {
        SCOPED_TRACE(version);
        OpenWorkbooks.current = 0;
        ASSERT_EQ(1, InsertSheet(1, L"My Sheet", SK_WORKSHEET, SHEET_NO_UNDO));
        ASSERT_EQ(1, InsertSheet(2, L"Third", SK_WORKSHEET, SHEET_NO_UNDO));
        for (const auto& row : names) AddDefinedName(row.name, row.definition, row.scope);
        AddAddInName(L"EFFECT");
        AddAddInName(L"MYADDIN");
        ASSERT_EQ(1, SaveAndReload(version));
        EXPECT_EQ(0u, RecordedMessageBoxes().size());
        Workbook* loaded = Loaded();
        ASSERT_EQ((int)(sizeof names / sizeof names[0]), loaded->nameCount);
        for (int i = 0; i < loaded->nameCount; i++) {
            SCOPED_TRACE(i);
            const DefinedName& name = loaded->names[i];
            EXPECT_STREQ(names[i].loadedName, name.name);
            EXPECT_STREQ(names[i].definition, name.definition);
            EXPECT_EQ(names[i].scope, name.scope);
            EXPECT_EQ(0, name.tokenLength);
            EXPECT_TRUE(name.tokens == NULL);
        }
        EXPECT_EQ(0x20, loaded->names[3].flags & 0x20);
        ASSERT_EQ(2, loaded->addinCount);
        EXPECT_STREQ(L"EFFECT", loaded->addins[0]);
        EXPECT_STREQ(L"MYADDIN", loaded->addins[1]);
        ASSERT_NO_FATAL_FAILURE(StartOver());
    }
}

// The external-sheet tables the writers number formulas by.
TEST_F(WorkbookFileTest, ExternSheetTablesAsWritten)
{
    ASSERT_EQ(1, InsertSheet(1, L"Two", SK_WORKSHEET, SHEET_NO_UNDO));
    AddDefinedName(L"Local", L"=Two!$A$1", 2);
    AddAddInName(L"EFFECT");
    Saved()->biffVersion = FORMULA_BIFF8;
    ASSERT_EQ(1, WriteXlsWorkbook(file.handle));
    std::vector<StreamRecord> records = SplitRecords(ReadWorkbookStream(file.handle));
    std::vector<StreamRecord> books = RecordsWithId(records, BIFF_SUPBOOK);
    ASSERT_EQ(3u, books.size());
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 0x01, 0x3A}), books[0].body);
    EXPECT_EQ((std::vector<uint8_t>{2, 0, 0x01, 0x04}), books[1].body);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 1, 0, 0, 0}), books[2].body);
    std::vector<StreamRecord> sheets = RecordsWithId(records, BIFF_EXTERNSHEET);
    ASSERT_EQ(1u, sheets.size());
    // Add-ins, the two sheets, sheet-level names, macros and names.
    static const uint16_t expected[] = {5, 0, 0xFFFE, 0xFFFE, 1, 0, 0, 1, 1, 1, 1, 0xFFFE, 0xFFFE, 2, 0xFFFE, 0xFFFE};
    ASSERT_EQ(sizeof expected, sheets[0].body.size());
    for (size_t i = 0; i < sizeof expected / sizeof expected[0]; i++) {
        EXPECT_EQ(expected[i], BodyU16(sheets[0].body, 2 * i)) << i;
    }
    // The sheet writers and the compiler number the sheets the same way.
    EXPECT_EQ(1, GetExternSheetIndex(FORMULA_BIFF8, 0));
    EXPECT_EQ(3, GetExternSheetIndex(FORMULA_BIFF8, -2));
    std::vector<StreamRecord> externNames = RecordsWithId(records, BIFF_EXTERNNAME);
    ASSERT_EQ(1u, externNames.size());
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 6, 0, 'E', 'F', 'F', 'E', 'C', 'T', 2, 0, 0x1C, 0x17}),
              externNames[0].body);
}

// A name over a range of sheets gets an EXTERNSHEET entry of its own and
// reads back as written.
TEST_F(WorkbookFileTest, RangesOfSheetsThroughFiles)
{
    for (int version : Versions) {
        SCOPED_TRACE(version);
        OpenWorkbooks.current = 0;
        ASSERT_EQ(1, InsertSheet(1, L"Two", SK_WORKSHEET, SHEET_NO_UNDO));
        ASSERT_EQ(1, InsertSheet(2, L"Three", SK_WORKSHEET, SHEET_NO_UNDO));
        AddDefinedName(L"Across", L"=Sheet1:Three!$A$1:$B$2", 0);
        AddDefinedName(L"Pair", L"=Two:Three!$C$3", 0);
        ASSERT_EQ(1, SaveAndReload(version));
        Workbook* loaded = Loaded();
        ASSERT_EQ(2, loaded->nameCount);
        EXPECT_STREQ(L"=Sheet1:Three!$A$1:$B$2", loaded->names[0].definition);
        EXPECT_STREQ(L"=Two:Three!$C$3", loaded->names[1].definition);
        if (version == FORMULA_BIFF8) {
            std::vector<StreamRecord> sheets =
                RecordsWithId(SplitRecords(ReadWorkbookStream(file.handle)), BIFF_EXTERNSHEET);
            ASSERT_EQ(1u, sheets.size());
            // The three sheets, the macros and names, then the two ranges.
            static const uint16_t expected[] = {6, 0, 0, 0, 0, 1, 1, 0, 2, 2, 1, 0xFFFE, 0xFFFE, 0, 0, 2, 0, 1, 2};
            ASSERT_EQ(sizeof expected, sheets[0].body.size());
            for (size_t i = 0; i < sizeof expected / sizeof expected[0]; i++) {
                EXPECT_EQ(expected[i], BodyU16(sheets[0].body, 2 * i)) << i;
            }
        }
        ASSERT_NO_FATAL_FAILURE(StartOver());
    }
}

// What a NAME record from a file may hold that is not a sound name.
TEST_F(WorkbookFileTest, DamagedNamesFromAFile)
{
    std::vector<uint8_t> stream;
    AppendRecord(stream, BIFF_BOF, BofBody(FORMULA_BIFF8, SUBSTREAM_GLOBALS));
    AppendRecord(stream, BIFF_BOUNDSHEET, {0, 0, 0, 0, 0, 0, 1, 0, 'S'});
    // Tokens longer than the record: kept as #REF!.
    AppendRecord(stream, BIFF_NAME, {0, 0, 0, 3, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'C', 'u', 't', 0x1E, 1});
    // A built-in code beyond the built-in names: not kept.
    AppendRecord(stream, BIFF_NAME, {0x20, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40});
    // A scope beyond the sheets: workbook scope.
    AppendRecord(stream, BIFF_NAME, {0, 0, 0, 3, 3, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 'F', 'a', 'r', 0x1E, 7, 0});
    // The filter names are made afresh by the writer; one of another spelling stays.
    AppendRecord(stream, BIFF_NAME, {0x21, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 13});
    std::vector<uint8_t> filter = {0, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (char c : std::string("_filterDatabase")) filter.push_back((uint8_t)c);
    AppendRecord(stream, BIFF_NAME, filter);
    AppendRecord(stream, BIFF_EOF, {});
    AppendRecord(stream, BIFF_BOF, BofBody(FORMULA_BIFF8, SUBSTREAM_WORKSHEET));
    AppendRecord(stream, BIFF_EOF, {});
    ASSERT_EQ(1, LoadStream(FORMULA_BIFF8, stream));
    Workbook* loaded = Loaded();
    ASSERT_EQ(3, loaded->nameCount);
    EXPECT_STREQ(L"Cut", loaded->names[0].name);
    EXPECT_STREQ(L"=#REF!", loaded->names[0].definition);
    EXPECT_STREQ(L"Far", loaded->names[1].name);
    EXPECT_EQ(0, loaded->names[1].scope);
    EXPECT_STREQ(L"=7", loaded->names[1].definition);
    EXPECT_STREQ(L"_filterDatabase", loaded->names[2].name);
}

// A BIFF5 name's scope is the number of an EXTERNSHEET text.
TEST_F(WorkbookFileTest, Biff5NameScopesFollowTheirExternSheetTexts)
{
    std::vector<uint8_t> stream;
    AppendRecord(stream, BIFF_BOF, BofBody(FORMULA_BIFF5, SUBSTREAM_GLOBALS));
    AppendRecord(stream, BIFF_BOUNDSHEET, {0, 0, 0, 0, 0, 0, 1, 'A'});
    AppendRecord(stream, BIFF_BOUNDSHEET, {0, 0, 0, 0, 0, 0, 1, 'B'});
    AppendRecord(stream, BIFF_EXTERNCOUNT, {3, 0});
    AppendRecord(stream, BIFF_EXTERNSHEET, {1, 0x03, 'B'});
    AppendRecord(stream, BIFF_EXTERNSHEET, {1, 0x03, 'A'});
    AppendRecord(stream, BIFF_EXTERNSHEET, {1, 0x04});
    static const struct {
        uint8_t externSheet;
        int scope;
    } rows[] = {{1, 2}, {2, 1}, {3, 0}, {9, 0}};
    for (const auto& row : rows) {
        AppendRecord(stream, BIFF_NAME, {0, 0, 0, 1, 0, 0, row.externSheet, 0, 0, 0, 0, 0, 0, 0, 'N'});
    }
    AppendRecord(stream, BIFF_EOF, {});
    for (int sheet = 0; sheet < 2; sheet++) {
        AppendRecord(stream, BIFF_BOF, BofBody(FORMULA_BIFF5, SUBSTREAM_WORKSHEET));
        AppendRecord(stream, BIFF_EOF, {});
    }
    ASSERT_EQ(1, LoadStream(FORMULA_BIFF5, stream));
    Workbook* loaded = Loaded();
    ASSERT_EQ(4, loaded->nameCount);
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].scope, loaded->names[i].scope);
    }
}

// The open macro goes to the macro services with the name's formula and the
// file's name; when the load fails it does not run.
struct OpenMacroCall {
    std::wstring reference;
    std::wstring caller;
    int sheet;
};
static std::vector<OpenMacroCall> OpenMacroCalls;

static int RunNothing(CellValue*, int, CellValue* result, int, EvalContext*, const CellValue*)
{
    result->type = VAL_ERROR;
    result->error = ERR_NA;
    return 0;
}
static void ActivateNothing(int) {}
static void ConfirmNothing() {}
static void RecordMacroReference(const WCHAR* reference, const EvalContext* context, const CellValue* caller)
{
    OpenMacroCalls.push_back({reference, caller->type == VAL_TEXT ? caller->text : L"", context->sheet});
}

TEST_F(WorkbookFileTest, TheReaderLeavesTheOpenMacroToTheCallerThatOpenedTheWorkbook)
{
    ASSERT_EQ(1, InsertSheet(1, L"Macros", SK_MACRO, SHEET_NO_UNDO));
    AddDefinedName(L"auto_open", L"=Macros!$A$1", 0);
    Saved()->activeSheet = 0;
    static const MacroServiceTable recording = {
        .runDefinedNameMacro = RunNothing,
        .runActivationMacro = ActivateNothing,
        .runMacro = RecordMacroReference,
        .confirmWorkbookMacros = ConfirmNothing,
    };
    MacroServiceTable previous = InstallMacroServices(&recording);
    OpenMacroCalls.clear();
    int result = SaveAndReload(FORMULA_BIFF8);
    InstallMacroServices(&previous);
    ASSERT_EQ(1, result);
    EXPECT_EQ(0u, OpenMacroCalls.size()) << "the reader runs no macro";
    // The name the caller finds the macro by comes back with its definition.
    const Workbook* book = CurrentWorkbook();
    int found = -1;
    for (int i = 0; i < book->nameCount; i++) {
        if (book->names[i].name && wcscmp(book->names[i].name, L"Auto_Open") == 0) found = i;
    }
    ASSERT_GE(found, 0);
    EXPECT_STREQ(L"=Macros!$A$1", book->names[found].definition);
}

}  // namespace
