// The cells of workbooks made by other spreadsheet programs: every cell that
// a fixture's sidecar lists reads with its type, value and formula text, and
// reads the same again after the workbook is written back as BIFF8.
#include "tests/files/workbook_file_test_support.h"
#include "workbook/recalculation.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <memory>

namespace {

enum FixtureText { TEXT_DEFINED = 1, TEXT_UNDEFINED = 0 };

// A JSON value of a sidecar.
struct JsonValue {
    enum Kind { NUL, BOOLEAN, NUMBER, STRING, ARRAY, OBJECT } kind = NUL;
    bool boolean = false;
    double number = 0;
    std::wstring text;
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;

    const JsonValue* Find(const char* key) const
    {
        for (const auto& member : members) {
            if (member.first == key) return &member.second;
        }
        return NULL;
    }
};

// A recursive-descent reader of the sidecars' JSON.
struct JsonReader {
    const std::string& text;
    size_t at = 0;

    void SkipSpace()
    {
        while (at < text.size() && strchr(" \t\r\n", text[at])) at++;
    }
    std::string ReadRawString()
    {
        std::string utf8;
        for (at++; at < text.size() && text[at] != '"'; at++) {
            if (text[at] != '\\') {
                utf8.push_back(text[at]);
                continue;
            }
            char c = text[++at];
            if (c == 'u') {
                unsigned unit = (unsigned)strtoul(text.substr(at + 1, 4).c_str(), NULL, 16);
                at += 4;
                // Units kept as UTF-8 of themselves; surrogates do not occur in the sidecars.
                WCHAR w = (WCHAR)unit;
                char bytes[8];
                int n = WideCharToMultiByte(CP_UTF8, 0, &w, 1, bytes, sizeof bytes, NULL, NULL);
                utf8.append(bytes, n > 0 ? (size_t)n : 0);
            } else {
                utf8.push_back(c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c);
            }
        }
        at++;
        return utf8;
    }
    static std::wstring Widen(const std::string& utf8)
    {
        std::wstring out(utf8.size() + 1, L'\0');
        int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), &out[0], (int)out.size());
        out.resize(n > 0 ? (size_t)n : 0);
        return out;
    }
    JsonValue Read()
    {
        SkipSpace();
        JsonValue value;
        char c = at < text.size() ? text[at] : 0;
        if (c == '{') {
            value.kind = JsonValue::OBJECT;
            for (at++;;) {
                SkipSpace();
                if (text[at] == '}') break;
                std::string key = ReadRawString();
                SkipSpace();
                at++;   // ':'
                value.members.push_back({key, Read()});
                SkipSpace();
                if (text[at] == ',') at++;
            }
            at++;
        } else if (c == '[') {
            value.kind = JsonValue::ARRAY;
            for (at++;;) {
                SkipSpace();
                if (text[at] == ']') break;
                value.items.push_back(Read());
                SkipSpace();
                if (text[at] == ',') at++;
            }
            at++;
        } else if (c == '"') {
            value.kind = JsonValue::STRING;
            value.text = Widen(ReadRawString());
        } else if (text.compare(at, 4, "true") == 0 || text.compare(at, 5, "false") == 0) {
            value.kind = JsonValue::BOOLEAN;
            value.boolean = text[at] == 't';
            at += value.boolean ? 4 : 5;
        } else if (text.compare(at, 4, "null") == 0) {
            at += 4;
        } else {
            char* end;
            value.kind = JsonValue::NUMBER;
            value.number = strtod(text.c_str() + at, &end);
            at = (size_t)(end - text.c_str());
        }
        return value;
    }
};

static JsonValue ReadSidecar(const std::string& xlsPath)
{
    std::vector<uint8_t> bytes = ReadWholeFile(xlsPath.substr(0, xlsPath.size() - 4) + ".json");
    std::string text(bytes.begin(), bytes.end());
    JsonReader reader{text};
    return reader.Read();
}

// Row and column of an A1 address.
static void ParseCellAddress(const std::wstring& address, int* row, int* column)
{
    size_t i = 0;
    int letters = 0;
    for (; i < address.size() && address[i] >= L'A' && address[i] <= L'Z'; i++) letters = letters * 26 + (address[i] - L'A' + 1);
    *column = letters - 1;
    *row = _wtoi(address.c_str() + i) - 1;
}

static const Cell* FindSheetCell(const Workbook* book, int sheet, int row, int column)
{
    const GridBody* grid = &book->sheets[sheet]->grid;
    int index;
    return FindCell(&grid->cells, row, column, &index) ? (const Cell*)grid->cells.items[index] : NULL;
}

static int IsAscii(const std::wstring& text)
{
    for (WCHAR c : text) {
        if (c >= 0x80) return 0;
    }
    return 1;
}

// The value a cell's record holds in the file: the sidecar's `cached` where
// it gives one, else its `value`. BIFF5 sidecars cache 16-bit readings of
// 8-bit strings, which are not what the file means.
static const JsonValue* StoredValue(const JsonValue& cell, int version, const char** type)
{
    const JsonValue* cached = cell.Find("cached");
    const JsonValue* typeField = cell.Find("type");
    *type = typeField && typeField->kind == JsonValue::STRING ? (typeField->text == L"n"   ? "n"
                                                                 : typeField->text == L"s" ? "s"
                                                                 : typeField->text == L"b" ? "b"
                                                                 : typeField->text == L"e" ? "e"
                                                                                           : "z")
                                                              : "z";
    if (cached && cached->kind == JsonValue::OBJECT) {
        const JsonValue* cachedType = cached->Find("type");
        int text = cachedType && cachedType->text == L"s";
        if (!(text && version == FORMULA_BIFF5)) {
            *type = cachedType->text == L"n" ? "n" : text ? "s" : cachedType->text == L"b" ? "b" : "e";
            return cached->Find("value");
        }
    }
    return cell.Find("value");
}

// Checks one cell of the book against the sidecar's entry.
static void ExpectSidecarCell(const Workbook* book, int sheet, const JsonValue& entry, int version, FixtureText texts,
                              int* compared)
{
    int row, column;
    ParseCellAddress(entry.Find("cell")->text, &row, &column);
    SCOPED_TRACE(testing::PrintToString(entry.Find("cell")->text));
    const Cell* cell = FindSheetCell(book, sheet, row, column);
    const char* type;
    const JsonValue* value = StoredValue(entry, version, &type);
    if (strcmp(type, "z") == 0) {
        EXPECT_TRUE(!cell || !cell->inputText || !cell->inputText[0]);
        return;
    }
    ASSERT_TRUE(cell != NULL);
    const JsonValue* formula = entry.Find("formula");
    if (formula && formula->kind == JsonValue::STRING) {
        ASSERT_TRUE(cell->inputText != NULL);
        // BIFF5 sidecars read string constants in formulas as 16-bit text.
        int readable = version == FORMULA_BIFF8 || (IsAscii(formula->text) && formula->text.find(L'"') == std::wstring::npos);
        if (texts == TEXT_DEFINED && readable) {
            EXPECT_EQ(CanonicalFormula(formula->text), CanonicalFormula(cell->inputText));
        }
    }
    const CellValue& held = cell->value;
    if (strcmp(type, "n") == 0) {
        ASSERT_EQ(VAL_NUMBER, held.type);
        EXPECT_EQ(value->number, held.number);
    } else if (strcmp(type, "s") == 0) {
        ASSERT_EQ(VAL_TEXT, held.type);
        if (texts == TEXT_DEFINED && (version == FORMULA_BIFF8 || IsAscii(value->text))) {
            EXPECT_EQ(value->text, std::wstring(held.text));
        }
    } else if (strcmp(type, "b") == 0) {
        ASSERT_EQ(VAL_LOGICAL, held.type);
        EXPECT_EQ(value->boolean ? 1 : 0, held.logical);
    } else {
        ASSERT_EQ(VAL_ERROR, held.type);
        EXPECT_EQ(value->text, std::wstring(ErrorCodeText(held.error)));
    }
    (*compared)++;
}

// The cells of a sheet that a file keeps: an empty cell with the format of
// its column shows nothing and is not written.
static std::vector<const Cell*> KeptCells(const Sheet* sheet)
{
    std::vector<const Cell*> kept;
    for (int i = 0; i < sheet->grid.cells.count; i++) {
        const Cell* cell = (const Cell*)sheet->grid.cells.items[i];
        ColumnInfo column;
        GetColumnInfo(&sheet->grid.columns, cell->column, &column);
        if ((!cell->inputText || !cell->inputText[0]) && cell->format == DEFAULT_COLUMN_XF &&
            column.xf == DEFAULT_COLUMN_XF) {
            continue;
        }
        kept.push_back(cell);
    }
    return kept;
}

// What the BIFF5 form cannot hold: text outside the workbook's code page
// and more than 255 bytes of it in one cell.
static int Biff5HoldsText(const WCHAR* text, UINT codePage)
{
    if (!text) return 1;
    BOOL lost = FALSE;
    char bytes[1024];
    int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text, -1, bytes, sizeof bytes, NULL, &lost);
    return n > 0 && n - 1 <= 255 && !lost;
}

// The cells of the two books, sheet by sheet, are alike in entered text,
// format and value; the BIFF5 form is allowed its limits.
static void ExpectSameCells(const Workbook* a, const Workbook* b, int version = FORMULA_BIFF8)
{
    ASSERT_EQ(a->sheetCount, b->sheetCount);
    for (int s = 0; s < a->sheetCount; s++) {
        SCOPED_TRACE(testing::Message() << "sheet " << s);
        std::vector<const Cell*> left = KeptCells(a->sheets[s]), right = KeptCells(b->sheets[s]);
        ASSERT_EQ(left.size(), right.size());
        for (size_t i = 0; i < left.size(); i++) {
            const Cell* x = left[i];
            const Cell* y = right[i];
            SCOPED_TRACE(testing::Message() << x->row << "," << (int)x->column);
            ASSERT_EQ(x->row, y->row);
            ASSERT_EQ(x->column, y->column);
            int fits = version == FORMULA_BIFF8 ||
                       (Biff5HoldsText(x->inputText, a->conversionCodePage) &&
                        (x->value.type != VAL_TEXT || Biff5HoldsText(x->value.text, a->conversionCodePage)));
            if (fits) {
                EXPECT_EQ(OneCellRangesAsCells(x->inputText ? x->inputText : L""),
                          OneCellRangesAsCells(y->inputText ? y->inputText : L""));
            }
            EXPECT_EQ(x->format, y->format);
            ASSERT_EQ(x->value.type, y->value.type);
            if (x->value.type == VAL_NUMBER) {
                EXPECT_EQ(0, memcmp(&x->value.number, &y->value.number, 8));
            }
            if (x->value.type == VAL_TEXT && fits) {
                EXPECT_EQ(std::wstring(x->value.text), std::wstring(y->value.text));
            }
            if (x->value.type == VAL_LOGICAL) {
                EXPECT_EQ(x->value.logical, y->value.logical);
            }
            if (x->value.type == VAL_ERROR) {
                EXPECT_EQ(x->value.error, y->value.error);
            }
        }
    }
}

static const struct {
    const char* file;
    int version;
    FixtureText text;       // TEXT_UNDEFINED: its 8-bit strings hold UTF-16 bytes that no
                            // code page reads, so texts, formulas and sheet names are not compared
} CellFixtures[] = {
    // file                     version        text
    {"b5_unicode_text.xls",     FORMULA_BIFF5, TEXT_UNDEFINED},
    {"b5_values_basic.xls",     FORMULA_BIFF5, TEXT_DEFINED},
    {"charts_embedded.xls",     FORMULA_BIFF8, TEXT_DEFINED},
    {"comments.xls",            FORMULA_BIFF8, TEXT_DEFINED},
    {"date1904.xls",            FORMULA_BIFF8, TEXT_DEFINED},
    {"defined_names.xls",       FORMULA_BIFF8, TEXT_DEFINED},
    {"formatting_styles.xls",   FORMULA_BIFF8, TEXT_DEFINED},
    {"gn_chart_sheet.xls",      FORMULA_BIFF8, TEXT_DEFINED},
    {"merged_cells.xls",        FORMULA_BIFF8, TEXT_DEFINED},
    {"multisheet_refs.xls",     FORMULA_BIFF8, TEXT_DEFINED},
    {"picture_png.xls",         FORMULA_BIFF8, TEXT_DEFINED},
    {"shared_formulas.xls",     FORMULA_BIFF8, TEXT_DEFINED},
    {"sst_continue.xls",        FORMULA_BIFF8, TEXT_DEFINED},
    {"values_basic.xls",        FORMULA_BIFF8, TEXT_DEFINED},
};

// The index of the sheet of a sidecar's cell entry in the sidecar's sheet list; -1 when absent.
static int SidecarSheetIndex(const JsonValue* sheets, const JsonValue& entry)
{
    for (size_t i = 0; i < sheets->items.size(); i++) {
        if (sheets->items[i].text == entry.Find("sheet")->text) return (int)i;
    }
    return -1;
}

class SheetFixtureTest : public WorkbookFileTest {
protected:
    TempFile again;

    void SetUp() override
    {
        WorkbookFileTest::SetUp();
        if (SharedFixturePath("").empty()) GTEST_SKIP() << "the shared fixtures folder is absent: " CELLVANE_SHARED_FIXTURES;
    }
};

TEST_F(SheetFixtureTest, EveryCellOfOtherProgramsFilesReadsAsItsSidecarSays)
{
    int compared = 0;
    for (const auto& fixture : CellFixtures) {
        SCOPED_TRACE(fixture.file);
        std::string path = SharedFixturePath(fixture.file);
        JsonValue sidecar = ReadSidecar(path);
        ClearMessageBoxes();
        ASSERT_EQ(1, LoadBytes(ReadWholeFile(path)));
        EXPECT_TRUE(RecordedMessageBoxes().empty());
        int loadedIndex = OpenWorkbooks.count - 1;
        const JsonValue* sheets = sidecar.Find("sheets");
        ASSERT_TRUE(sheets != NULL);
        for (const JsonValue& entry : sidecar.Find("cells")->items) {
            int sheet = SidecarSheetIndex(sheets, entry);
            if (fixture.text == TEXT_UNDEFINED && (sheet < 0 || sheet >= Loaded()->sheetCount)) continue;
            ASSERT_LE(0, sheet);
            ASSERT_LT(sheet, Loaded()->sheetCount);
            SCOPED_TRACE(testing::PrintToString(entry.Find("sheet")->text));
            ExpectSidecarCell(&OpenWorkbooks.books[loadedIndex], sheet, entry, fixture.version, fixture.text, &compared);
        }
        // Written back as BIFF8, the cells read again as they were.
        OpenWorkbooks.current = loadedIndex;
        CurrentWorkbook()->biffVersion = FORMULA_BIFF8;
        again.Truncate(0);
        ASSERT_EQ(1, WriteXlsWorkbook(again.handle));
        ASSERT_EQ(1, CreateWorkbook(L"C:\\tests\\Again.xls"));
        ASSERT_EQ(1, ReadXlsWorkbook(again.handle));
        ExpectSameCells(&OpenWorkbooks.books[loadedIndex], Loaded());
        ResetModelState();
        ASSERT_EQ(1, CreateWorkbook(L"C:\\tests\\Saved.xls"));
    }
    EXPECT_LT(2000, compared);
}

TEST_F(SheetFixtureTest, ExhaustedMemoryWhileReadingSheetsShowsOneBoxAndLeaksNothing)
{
    // Formulas with text results, shared formulas and their masters, shared
    // strings; comments, a picture and embedded charts.
    for (const char* name : {"values_basic.xls", "shared_formulas.xls", "comments.xls", "picture_png.xls",
                             "charts_embedded.xls"}) {
        SCOPED_TRACE(name);
        file.Replace(ReadWholeFile(SharedFixturePath(name)));
        LoadEachAllocationFailing(
            [&](AllocationFailureRun& run, int result) {
                if (!result || !run.failed) return;
                // A box shown by a load that went on must have cost nothing
                // that a load with all the memory it wants keeps.
                int partial = OpenWorkbooks.count - 1;
                ASSERT_EQ(1, CreateWorkbook(L"C:\\tests\\Full.xls"));
                ASSERT_EQ(1, ReadXlsWorkbook(file.handle));
                ExpectSameCells(&OpenWorkbooks.books[partial], Loaded());
            },
            20000);
        ResetModelState();
        ASSERT_EQ(1, CreateWorkbook(L"C:\\tests\\Saved.xls"));
    }
}

// The recalculated value of a cell against the sidecar's `value`; numbers
// within the sidecar's own tolerance (relative 1e-12).
static void ExpectRecalculatedValue(const Cell* cell, const JsonValue& entry, int version)
{
    const JsonValue* typeField = entry.Find("type");
    const JsonValue* value = entry.Find("value");
    // "z" or no type: an empty cell that only has a format or a note.
    if (!typeField || typeField->kind != JsonValue::STRING || typeField->text == L"z") {
        EXPECT_TRUE(!cell || cell->value.type == VAL_EMPTY);
        return;
    }
    ASSERT_TRUE(cell != NULL);
    const CellValue& held = cell->value;
    if (typeField->text == L"n") {
        ASSERT_EQ(VAL_NUMBER, held.type);
        double tolerance = fabs(value->number) * 1e-12;
        EXPECT_NEAR(value->number, held.number, tolerance);
    } else if (typeField->text == L"s") {
        ASSERT_EQ(VAL_TEXT, held.type);
        if (version == FORMULA_BIFF8 || IsAscii(value->text)) {
            EXPECT_EQ(value->text, std::wstring(held.text));
        }
    } else if (typeField->text == L"b") {
        ASSERT_EQ(VAL_LOGICAL, held.type);
        EXPECT_EQ(value->boolean ? 1 : 0, held.logical);
    } else {
        ASSERT_EQ(VAL_ERROR, held.type);
        EXPECT_EQ(value->text, std::wstring(ErrorCodeText(held.error)));
    }
}

// Recalculated, every cell has the value the sidecar gives, except where
// the two other programs disagree (the sidecar's value is then no reference)
// and in the file whose 8-bit strings hold UTF-16 bytes (its texts, and the
// lengths of them, are not defined); no other difference is allowed. Then
// written as BIFF8 and as BIFF5 and read again, every cell is as it was,
// within what BIFF5 holds (Biff5HoldsText).
TEST_F(SheetFixtureTest, EveryCellSurvivesRecalculationAndBothWrites)
{
    int compared = 0;
    for (const auto& fixture : CellFixtures) {
        SCOPED_TRACE(fixture.file);
        std::string path = SharedFixturePath(fixture.file);
        JsonValue sidecar = ReadSidecar(path);
        ASSERT_EQ(1, LoadBytes(ReadWholeFile(path)));
        int loadedIndex = OpenWorkbooks.count - 1;
        OpenWorkbooks.current = loadedIndex;
        RecalculateWorkbook();
        const Workbook* book = &OpenWorkbooks.books[loadedIndex];
        const JsonValue* sheets = sidecar.Find("sheets");
        for (const JsonValue& entry : sidecar.Find("cells")->items) {
            const JsonValue* agree = entry.Find("peers_agree");
            if (agree && agree->kind == JsonValue::BOOLEAN && !agree->boolean) continue;
            int sheet = SidecarSheetIndex(sheets, entry);
            if (fixture.text == TEXT_UNDEFINED) continue;
            ASSERT_LE(0, sheet);
            std::wstring where = entry.Find("sheet")->text + L"!" + entry.Find("cell")->text;
            SCOPED_TRACE(testing::PrintToString(where));
            int row, column;
            ParseCellAddress(entry.Find("cell")->text, &row, &column);
            ExpectRecalculatedValue(FindSheetCell(book, sheet, row, column), entry, fixture.version);
            compared++;
        }
        // Written in each form and read again, every cell is as it was.
        for (int version : {FORMULA_BIFF8, FORMULA_BIFF5}) {
            SCOPED_TRACE(version);
            OpenWorkbooks.current = loadedIndex;
            uint8_t kept = CurrentWorkbook()->biffVersion;
            CurrentWorkbook()->biffVersion = (uint8_t)version;
            again.Truncate(0);
            ASSERT_EQ(1, WriteXlsWorkbook(again.handle));
            CurrentWorkbook()->biffVersion = kept;
            ASSERT_EQ(1, CreateWorkbook(L"C:\\tests\\Again.xls"));
            ASSERT_EQ(1, ReadXlsWorkbook(again.handle));
            ExpectSameCells(&OpenWorkbooks.books[loadedIndex], Loaded(), version);
            OpenWorkbooks.current = OpenWorkbooks.count - 1;
            FreeWorkbook();
            OpenWorkbooks.count--;
        }
        ResetModelState();
        ASSERT_EQ(1, CreateWorkbook(L"C:\\tests\\Saved.xls"));
    }
    EXPECT_LT(1500, compared);
}

// Criteria over whole-sheet ranges of a sheet whose one far cell is IV65536
// cost the cells present: each of this small file's twenty SUMIF and COUNTIF
// formulas once read all 16.7 million positions, a search for each.
TEST_F(SheetFixtureTest, WholeSheetCriteriaRangesCostTheCellsPresent)
{
    ASSERT_EQ(1, LoadBytes(ReadWholeFile(SharedFixturePath("../hostile/xls/sumif-wholesheet-20.xls"))));
    long searches = CountCellSearches();
    RecalculateWorkbook();
    GridBody* grid = SheetGrid(0);
    ASSERT_TRUE(grid != NULL);
    int formulas = 0;
    for (int i = 0; i < grid->cells.count; i++) {
        const Cell* cell = (const Cell*)grid->cells.items[i];
        if (!cell->inputText || cell->inputText[0] != L'=') continue;
        formulas++;
        EXPECT_EQ(VAL_NUMBER, cell->value.type);
    }
    EXPECT_EQ(20, formulas);
    EXPECT_GT(10000, CountCellSearches() - searches);
}

}  // namespace
