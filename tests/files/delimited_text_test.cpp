// Delimited text: files read into a sheet (fields, quotes, line ends, code-page
// characters, limits, memory exhaustion), sheets written as bytes, and the two
// read back into each other.
#include "tests/common/allocation_failures.h"
#include "tests/common/cell_support.h"

#include "files/files.h"
#include "workbook/wide_files.h"

#include <iomanip>
#include <random>
#include <math.h>
#include <string>
#include <vector>

namespace {

// Runs the delimited-text reader and writer on a real temporary file and compares exact cells or
// exact bytes. Import puts bytes in the file, hands ImportDelimitedText a fresh read handle and
// leaves the cells in sheet 0, where SheetCells turns them into "A1=text" strings; Export goes the
// other way and returns the file's bytes. The model, the message boxes and the locale are global,
// so table-driven tests reset the model and create a new workbook for each case. The parameterised
// suite repeats the round trips under two locales, and two tests make allocations fail to see what
// a broken-off read or write leaves behind.
const wchar_t InvalidDataText[] = L"Invalid data in input file";
const wchar_t OutOfMemoryText[] = L"메모리 부족";

// One cell of a sheet as "A1=text".
struct ExpectedCell {
    // Capital column letters followed by a row number counted from 1. EnterCells parses this form
    // and SheetCells produces it, so lower case or "$" would match neither.
    const wchar_t* address;
    const wchar_t* text;
};

class DelimitedTextTest : public ModelTest {
protected:
    // SetUp creates the file and TearDown deletes it. PutFileBytes and Export open it with
    // CREATE_ALWAYS, so what an earlier step left in it is gone, and a test that needs old bytes
    // must keep them in a string.
    std::wstring path;

    void SetUp() override
    {
        ModelTest::SetUp();
        // Set again in TearDown, so a zoom changed during one test does not reach the next through
        // this global.
        GridMetrics.zoom = 0;
        ASSERT_EQ(1, CreateWorkbook(NULL));
        WCHAR directory[MAX_PATH];
        WCHAR name[MAX_PATH];
        ASSERT_NE(0u, GetTempPathW(MAX_PATH, directory));
        // With 0 as its number, GetTempFileNameW picks an unused name and also creates the empty
        // file. TearDown therefore has a file to delete even when the test wrote nothing.
        ASSERT_NE(0u, GetTempFileNameW(directory, L"cvd", 0, name));
        path = name;
    }
    void TearDown() override
    {
        DeleteFileW(path.c_str());
        ModelTest::TearDown();
        GridMetrics.zoom = 0;
    }

    void PutFileBytes(const std::string& bytes)
    {
        // Share mode 0 makes this open fail while another handle to the file is still open, so
        // each step has to close its handle before the next one begins.
        HANDLE file = CreateFileWide(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, NULL));
        // A failed ASSERT returns from this helper alone; the caller still runs on. The macro
        // needs a void function, which is why the helpers that return a value use EXPECT.
        ASSERT_EQ(bytes.size(), written);
        CloseHandle(file);
    }

    std::string FileBytes()
    {
        HANDLE file = CreateFileWide(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        EXPECT_NE(INVALID_HANDLE_VALUE, file);
        std::string bytes;
        // ReadFile reports the end of the file as success with 0 bytes read, so the loop needs
        // both conditions. A file of 5,000 bytes arrives as 4,096, then 904, then 0.
        char chunk[4096];
        DWORD read = 0;
        while (ReadFile(file, chunk, sizeof chunk, &read, NULL) && read > 0) bytes.append(chunk, read);
        CloseHandle(file);
        return bytes;
    }

    // Writes the bytes to the file and reads it into the current workbook.
    int Import(const std::string& bytes, int type)
    {
        // Closes its own handle before the read handle is opened below, so the import starts at
        // the first byte of a complete file.
        PutFileBytes(bytes);
        HANDLE file = CreateFileWide(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        EXPECT_NE(INVALID_HANDLE_VALUE, file);
        // The test owns the handle and closes it after the import. The result is 1 for a file read
        // to its end and 0 for one refused part way.
        int result = ImportDelimitedText(file, type);
        CloseHandle(file);
        return result;
    }

    // The bytes WriteDelimitedText gives for the current workbook's active sheet.
    std::string Export(int type)
    {
        HANDLE file = CreateFileWide(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        EXPECT_NE(INVALID_HANDLE_VALUE, file);
        // The result is dropped here, so a failed write shows up only as wrong bytes.
        // WriteThatMeetsOutOfMemoryFails calls the writer directly because it needs that result.
        WriteDelimitedText(file, type);
        CloseHandle(file);
        return FileBytes();
    }

    // Enters the cells, each at its "A1" address.
    void EnterCells(const std::vector<ExpectedCell>& cells)
    {
        for (const ExpectedCell& cell : cells) {
            int column = 0, i = 0;
            // Reads the letters as a number in base 26 with A as 1: "C3" gives column 3 and "AA1"
            // gives 1 * 26 + 1 = 27. The loop stops at the first digit, where _wtoi takes over,
            // and both numbers are lowered by 1 because the model counts from 0.
            for (; cell.address[i] >= L'A' && cell.address[i] <= L'Z'; i++) column = column * 26 + (cell.address[i] - L'A' + 1);
            Enter(_wtoi(cell.address + i) - 1, column - 1, cell.text);
        }
    }

    void Enter(int row, int column, const wchar_t* text)
    {
        // The format is chosen from the text before the text is stored, so a test cell gets the
        // format that suits its input. The target is sheet 0, as in CellAt and SheetCells.
        ASSERT_EQ(1, EnterCellText(0, row, column, text, ChooseXfForInput(text, 0, row, column)));
    }

    Cell* CellAt(int row, int column)
    {
        GridBody* grid = SheetGrid(0);
        int index;
        // The index is used only after FindCell reports a hit. The result points into the grid's
        // own vector, so it must not be kept across ResetModelState; a missing grid or cell gives
        // NULL.
        return grid && FindCell(&grid->cells, row, column, &index) ? (Cell*)grid->cells.items[index] : NULL;
    }

    // Every cell of sheet 0 as "A1=text", in vector order.
    std::vector<std::wstring> SheetCells()
    {
        // The order is left as found and not sorted here: comparing with an expected list thereby
        // also checks that the sheet keeps its cells by row and then by column.
        std::vector<std::wstring> out;
        GridBody* grid = SheetGrid(0);
        for (int i = 0; grid && i < grid->cells.count; i++) {
            const Cell* cell = (const Cell*)grid->cells.items[i];
            WCHAR address[16];
            FormatCellAddress(cell->row, cell->column, ROW_RELATIVE, COLUMN_RELATIVE, address);
            // A cell without text appears as "(null)". This keeps it apart from a cell with empty
            // text and avoids building a string from a null pointer.
            out.push_back(std::wstring(address) + L"=" + (cell->inputText ? cell->inputText : L"(null)"));
        }
        return out;
    }

    // Gives a table's cells the same form as SheetCells, so one vector comparison covers address,
    // text, count and order, and a failure prints both lists.
    static std::vector<std::wstring> Expected(const std::vector<ExpectedCell>& cells)
    {
        std::vector<std::wstring> out;
        for (const ExpectedCell& cell : cells) out.push_back(std::wstring(cell.address) + L"=" + cell.text);
        return out;
    }
};

TEST_F(DelimitedTextTest, ReadsFieldsQuotesAndLineEnds)
{
    struct Case {
        const char* name;
        int type;
        std::string bytes;
        int result;
        // How many invalid-data boxes the case must show. The loop compares the total number of
        // boxes with it too, so a box with another text fails the case.
        int invalidBoxes;
        std::vector<ExpectedCell> cells;
    };
    // A field that opens with a quote may go on after the closing one: in "ab"cd"e the part after
    // ab is taken as it stands, giving abcd"e. A quote inside a field that began without one ends
    // the import with 0, as c"d does, and the cells already read stay. Digits wholly in quotes
    // become the text '123, while "12"3 becomes the number 123.
    static const Case cases[] = {
        {"trailing separator and CR LF", DELIMITED_CSV, "a,b,\r\nc", 1, 0, {{L"A1", L"a"}, {L"B1", L"b"}, {L"A2", L"c"}}},
        {"empty field makes no cell", DELIMITED_CSV, "1,,3", 1, 0, {{L"A1", L"1"}, {L"C1", L"3"}}},
        {"separator and doubled quote inside quotes", DELIMITED_CSV, "\"x,y\",\"say \"\"hi\"\"\"", 1, 0,
         {{L"A1", L"x,y"}, {L"B1", L"say \"hi\""}}},
        {"quoted number stays text", DELIMITED_CSV, "\"123\",123", 1, 0, {{L"A1", L"'123"}, {L"B1", L"123"}}},
        {"quoted part followed by more text", DELIMITED_CSV, "\"ab\"cd\"e,f", 1, 0,
         {{L"A1", L"abcd\"e"}, {L"B1", L"f"}}},
        {"quoted part then digits is a number", DELIMITED_CSV, "\"12\"3", 1, 0, {{L"A1", L"123"}}},
        {"empty quoted field", DELIMITED_CSV, "\"\",b", 1, 0, {{L"B1", L"b"}}},
        {"lone LF and lone CR end lines", DELIMITED_CSV, "a\nb\rc", 1, 0,
         {{L"A1", L"a"}, {L"A2", L"b"}, {L"A3", L"c"}}},
        {"quoted CR LF is one CR", DELIMITED_CSV, "\"a\r\nb\"", 1, 0, {{L"A1", L"a\rb"}}},
        {"quoted LF is kept", DELIMITED_CSV, "\"a\nb\",c", 1, 0, {{L"A1", L"a\nb"}, {L"B1", L"c"}}},
        {"formula text kept as entered", DELIMITED_CSV, "=1+2,x", 1, 0, {{L"A1", L"=1+2"}, {L"B1", L"x"}}},
        {"tab type splits on tabs only", DELIMITED_TAB, "a\tb,c\r\n\t\"d\te\"", 1, 0,
         {{L"A1", L"a"}, {L"B1", L"b,c"}, {L"B2", L"d\te"}}},
        {"Korean text in the ANSI code page", DELIMITED_CSV, "\xC7\xD1\xB1\xDB,x", 1, 0,
         {{L"A1", L"한글"}, {L"B1", L"x"}}},
        {"lead byte at the end of the file", DELIMITED_CSV, "a,\xC7", 1, 0, {{L"A1", L"a"}, {L"B1", L"?"}}},
        {"lead byte before a separator keeps the separator", DELIMITED_CSV, "\xC7,b", 1, 0,
         {{L"A1", L"?"}, {L"B1", L"b"}}},
        {"lead byte at the end inside quotes", DELIMITED_CSV, "\"a\xC7", 0, 1, {}},
        {"empty file", DELIMITED_CSV, "", 1, 0, {}},
        {"quote inside an unquoted field", DELIMITED_CSV, "a,b\r\nc\"d", 0, 1, {{L"A1", L"a"}, {L"B1", L"b"}}},
        {"unclosed quote at the end of the file", DELIMITED_CSV, "a\r\n\"open", 0, 1, {{L"A1", L"a"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the workbook that SetUp or the previous case left, so SheetCells sees only the
        // cells of this case.
        ResetModelState();
        ASSERT_EQ(1, CreateWorkbook(NULL));
        ClearMessageBoxes();
        EXPECT_EQ(c.result, Import(c.bytes, c.type));
        EXPECT_EQ(Expected(c.cells), SheetCells());
        EXPECT_EQ(c.invalidBoxes, CountMessageBoxes(InvalidDataText));
        EXPECT_EQ((size_t)c.invalidBoxes, RecordedMessageBoxes().size());
    }
}

TEST_F(DelimitedTextTest, QuotedNumberKeepsTextFormatAndImportLeavesBookClean)
{
    Workbook* book = CurrentWorkbook();
    // Marked as changed beforehand; otherwise the check for 0 below would pass even if the import
    // left the flag alone.
    book->modified = 1;
    ASSERT_EQ(1, Import("\"123\",=1+2", DELIMITED_CSV));
    ASSERT_NE(nullptr, CellAt(0, 0));
    EXPECT_EQ(15, CellAt(0, 0)->format);
    ASSERT_NE(nullptr, CellAt(0, 1));
    EXPECT_EQ(CS_DIRTY, CellAt(0, 1)->state);     // evaluated when first shown
    EXPECT_EQ(0, book->modified);
    EXPECT_EQ(0, book->activeSheet);
}

// A quoted LF stays in the text and makes a second line, so the row must grow. A quoted CR LF is
// reduced to a CR, which leaves no LF in the cell, and the row keeps its default height.
TEST_F(DelimitedTextTest, LineFeedInAFieldFitsTheRows)
{
    struct Case {
        const char* name;
        std::string bytes;
        int fitted;
    };
    static const Case cases[] = {
        {"quoted LF", "\"one\ntwo\",x", 1},
        {"quoted CR LF", "\"one\r\ntwo\",x", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetModelState();
        ASSERT_EQ(1, CreateWorkbook(NULL));
        ASSERT_EQ(1, Import(c.bytes, DELIMITED_CSV));
        RowInfo info;
        GetRowInfo(&SheetGrid(0)->rows, 0, &info);
        if (c.fitted) {
            // Both are needed: the row must be marked as having a height of its own, and that
            // height must exceed the standard one.
            EXPECT_EQ(0u, info.flags & ROW_DEFAULT_HEIGHT);
            EXPECT_GT(info.height, STANDARD_ROW_HEIGHT);
        } else {
            // No row record may exist at all, which is stronger than a record holding the default
            // height.
            EXPECT_EQ(0, SheetGrid(0)->rows.count);
        }
    }
}

// Builds the files at the limits of rows, fields and field length.
TEST_F(DelimitedTextTest, LimitsOfRowsFieldsAndFieldLength)
{
    std::string fields256, fields257;
    // 255 times "x," and the "y" after it make 256 fields, so "y" lands in column index 255. The
    // "z" added for fields257 is the first field beyond the limit.
    for (int i = 0; i < 255; i++) fields256 += "x,";
    fields256 += "y";
    fields257 = fields256 + ",z";
    // 65,535 line ends put whatever follows them on row index 65535, the last one the reader
    // accepts.
    std::string emptyLines(65535, '\n');
    struct Case {
        const char* name;
        std::string bytes;
        int result;
        int lastRow, lastColumn;    // where the last cell read stands; -1 for none
        size_t lastLength;
    };
    const Case cases[] = {
        {"256 fields", fields256, 1, 0, 255, 1},
        {"257 fields", fields257, 0, 0, 255, 1},
        {"256 fields and a separator", fields256 + ",", 0, 0, 255, 1},
        {"1,023 characters", std::string(1023, 'w'), 1, 0, 0, 1023},
        {"1,024 characters", std::string(1024, 'w'), 0, -1, -1, 0},
        {"1,024 quoted characters", "\"" + std::string(1024, 'w') + "\"", 0, -1, -1, 0},
        {"65,536 lines", emptyLines + "x", 1, 65535, 0, 1},
        {"65,536 lines with a last line end", emptyLines + "x\r\n", 1, 65535, 0, 1},
        {"65,537 lines", emptyLines + "x\r\ny", 0, 65535, 0, 1},
        {"an empty 65,537th line", emptyLines + "\n\n", 0, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetModelState();
        ASSERT_EQ(1, CreateWorkbook(NULL));
        ClearMessageBoxes();
        EXPECT_EQ(c.result, Import(c.bytes, DELIMITED_CSV));
        // A refused file must show exactly one box and an accepted one none; the next line rules
        // out boxes with other texts.
        EXPECT_EQ(c.result ? 0 : 1, CountMessageBoxes(InvalidDataText));
        EXPECT_EQ(c.result ? 0u : 1u, RecordedMessageBoxes().size());
        GridBody* grid = SheetGrid(0);
        if (c.lastRow < 0) {
            EXPECT_EQ(0, grid->cells.count);
            continue;
        }
        ASSERT_GT(grid->cells.count, 0);
        // Cells are kept by row and then by column, so the last item is the rightmost cell of the
        // lowest row that has one.
        const Cell* last = (const Cell*)grid->cells.items[grid->cells.count - 1];
        EXPECT_EQ(c.lastRow, last->row);
        EXPECT_EQ(c.lastColumn, last->column);
        EXPECT_EQ(c.lastLength, wcslen(last->inputText));
    }
}

TEST_F(DelimitedTextTest, WritesRowsColumnsQuotesAndCodePage)
{
    struct Case {
        const char* name;
        int type;
        int showFormulas;
        std::vector<ExpectedCell> cells;
        std::string bytes;
    };
    // CSV rows run to the sheet's last used column: with cells in A1 and C3, the empty row 2 still
    // gets its two commas. Tab rows stop at their own last cell, so the same row is a bare CR LF.
    // Text entered with an apostrophe loses it and gains quotes, so '7 is written as "7" and stays
    // distinct from the number 7. A character that the code page lacks becomes "?".
    static const Case cases[] = {
        {"csv rows carry every separator", DELIMITED_CSV, 0, {{L"A1", L"x"}, {L"C3", L"y"}}, "x,,\r\n,,\r\n,,y\r\n"},
        {"tab rows end at their last cell", DELIMITED_TAB, 0, {{L"A1", L"x"}, {L"C3", L"y"}}, "x\r\n\r\n\t\ty\r\n"},
        {"tab row with only its first cell", DELIMITED_TAB, 0, {{L"C1", L"c"}, {L"A2", L"t"}}, "\t\tc\r\nt\r\n"},
        {"quoting", DELIMITED_CSV, 0,
         {{L"A1", L"a,b"}, {L"B1", L"q\"r"}, {L"C1", L"'abc"}, {L"D1", L"line\nx"}, {L"E1", L"cr\rx"}},
         "\"a,b\",\"q\"\"r\",\"abc\",\"line\nx\",\"cr\rx\"\r\n"},
        {"tab inside a tab-separated field", DELIMITED_TAB, 0, {{L"A1", L"a\tb"}, {L"B1", L"c"}}, "\"a\tb\"\tc\r\n"},
        {"Korean and a character the code page lacks", DELIMITED_CSV, 0, {{L"A1", L"한글"}, {L"B1", L"\x0E01"}},
         "\xC7\xD1\xB1\xDB,?\r\n"},
        {"values shown", DELIMITED_CSV, 0, {{L"A1", L"=1+2"}, {L"B1", L"'7"}}, "3,\"7\"\r\n"},
        {"formulas shown", DELIMITED_CSV, 1, {{L"A1", L"=1+2"}, {L"B1", L"'7"}}, "=1+2,\"7\"\r\n"},
        {"empty sheet", DELIMITED_CSV, 0, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetModelState();
        SetTestLocale(TEST_LOCALE_POINT);
        ASSERT_EQ(1, CreateWorkbook(NULL));
        EnterCells(c.cells);
        // Set after the cells are entered and before the export; the same two cells then give =1+2
        // where the case before gave 3.
        if (c.showFormulas) SheetGrid(0)->viewFlags |= SVF_SHOW_FORMULAS;
        EXPECT_EQ(c.bytes, Export(c.type));
    }
}

TEST_F(DelimitedTextTest, ChartSheetWritesNothing)
{
    // Without a cell the file would be empty for a worksheet too, as the "empty sheet" case above
    // shows, and the test would prove nothing.
    Enter(0, 0, L"x");
    ActiveSheet()->kind = SK_CHART;
    std::string bytes = Export(DELIMITED_CSV);
    // Put back before the comparison, so the sheet has the kind it was created with when TearDown
    // runs.
    ActiveSheet()->kind = SK_WORKSHEET;
    EXPECT_EQ("", bytes);
}

// A suite of its own, because googletest does not allow TEST_F and TEST_P in the same one. It
// inherits the temporary file and the helpers, and GetParam gives the locale.
class DelimitedRoundTripTest : public DelimitedTextTest, public ::testing::WithParamInterface<TestLocale> {};

TEST_P(DelimitedRoundTripTest, SheetWrittenAndReadBackKeepsItsTexts)
{
    SetTestLocale(GetParam());
    static const std::vector<ExpectedCell> cells = {
        {L"A1", L"42"},       {L"B1", L"say \"hi\""}, {L"D1", L"'123"},     {L"A2", L"a,b;c"},
        {L"C2", L"line\nbreak"}, {L"A3", L"한글 텍스트"}, {L"B3", L"'=not"},   {L"C3", L"tab\tinside"},
    };
    for (int type : {DELIMITED_CSV, DELIMITED_TAB}) {
        SCOPED_TRACE(type);
        ResetModelState();
        SetTestLocale(GetParam());
        ASSERT_EQ(1, CreateWorkbook(NULL));
        EnterCells(cells);
        // Entered apart from the table because its spelling depends on the locale. It is entered
        // last but belongs between B1 and D1, which the expected list below also checks.
        Enter(0, 2, Localised(L"1.5").c_str());
        std::string bytes = Export(type);
        // The written bytes are held in a string by now, so the workbook can go; the import fills
        // a new one and cannot pass by finding the old cells.
        ResetModelState();
        SetTestLocale(GetParam());
        ASSERT_EQ(1, CreateWorkbook(NULL));
        ClearMessageBoxes();
        ASSERT_EQ(1, Import(bytes, type));
        EXPECT_EQ(0u, RecordedMessageBoxes().size());
        // The apostrophe of '123 comes back, since digits in quotes are read as text. The text
        // entered as '=not comes back as =not, without its apostrophe.
        std::vector<std::wstring> expected = {L"A1=42", L"B1=say \"hi\"", L"C1=" + Localised(L"1.5"), L"D1='123",
                                              L"A2=a,b;c", L"C2=line\nbreak", L"A3=한글 텍스트", L"B3==not",
                                              L"C3=tab\tinside"};
        EXPECT_EQ(expected, SheetCells());
        Cell* number = CellAt(0, 2);
        ASSERT_NE(nullptr, number);
        // An imported cell can still be waiting for its evaluation, so its value is computed
        // before the type is read. Comparing the texts alone would not show whether 1.5 came back
        // as a number.
        EvaluateCell(0, number);
        EXPECT_EQ(VAL_NUMBER, number->value.type);
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, DelimitedRoundTripTest, ::testing::Values(TEST_LOCALE_POINT, TEST_LOCALE_COMMA),
                         TestLocaleName);

// A cell format like XF 15 with the number-format code.
static uint16_t XfWithCode(const wchar_t* code)
{
    // Worked on as a copy, so XF 15 keeps its own number format and other cells using it do not
    // change.
    XfRecord xf = CurrentWorkbook()->xfs[15];
    xf.numberFormat = (uint16_t)FindOrAddNumberFormat(code);
    uint16_t index = 0;
    // If this fails, the test is marked as failed and index 0 is returned, so the caller continues
    // with a valid number.
    EXPECT_EQ(1, FindOrAddXf(&xf, &index));
    return index;
}

// Numbers at the edges of double precision and of the formats that show them
// are written so that reading the file gives every number back exactly, as a
// number; a date stays a date where its format's text would not read back.
TEST_P(DelimitedRoundTripTest, NumbersComeBackWithTheirValueAndKind)
{
    // Shared by both locales and both file types. The row number in this table is also the row of
    // the cell in the sheet, so the order of the entries matters only in that it must be the same
    // when writing and checking.
    static const struct Row {
        // Compared with ==, so the last bit counts. That is why 0.1 + 0.2 and 2^53 + 2 =
        // 9007199254740994 are here: rounding to 15 digits would change both.
        double value;
        // The shown form may be written only if it reads back to the same value: 0.25 as 25% does,
        // but 0.125 under 0% would lose its half per cent and goes out as 0.125. In the same way
        // 45293.75 is a date and a time, with .75 of a day being 18:00:00.
        const wchar_t* code;    // NULL: General
        const char* written;    // the field expected in the point locale, or NULL
    } rows[] = {
        {2.0 / 3, NULL, NULL},
        {0.1 + 0.2, NULL, NULL},
        {1.0 / 3, L"0.00", NULL},
        {1.5, NULL, "1.5"},
        {9007199254740992.0, NULL, "9007199254740992"},
        {9007199254740994.0, NULL, NULL},
        {123456789012345678.0, NULL, NULL},
        {1.7976931348623157e308, NULL, NULL},
        {-1.7976931348623157e308, NULL, NULL},
        {2.2250738585072014e-308, NULL, NULL},
        {1e-300, NULL, NULL},
        {0.000123456789012345, NULL, NULL},
        {3.141592653589793, L"0.0000", NULL},
        {1234.5, L"#,##0.00", "1234.5"},                    // the thousands separator would need quotes
        {0.125, L"0%", "0.125"},
        {0.25, L"0%", "25%"},
        {45293, L"yyyy. m. d.", "2024-01-02"},              // the regional form does not read back
        {45293, L"m/d/yyyy", "1/2/2024"},
        {45293.75, L"yyyy. m. d. h:mm", "2024-01-02 18:00:00"},
        {0.4375, L"h:mm", "10:30"},
        {0.43750001, L"h:mm:ss", NULL},
        {-100, L"m/d/yyyy", "-100"},                        // no date: its text would be a division
        {0, NULL, "0"},
        {-0.0, NULL, "0"},
        {-42, NULL, "-42"},
        {9999999999.0, NULL, "9999999999"},
        {-9999999999.0, NULL, "-9999999999"},
        {10000000000.0, NULL, "10000000000"},
        {42, L"0.00", "42.00"},
    };
    int rowCount = (int)(sizeof rows / sizeof rows[0]);
    for (int type : {DELIMITED_CSV, DELIMITED_TAB}) {
        SCOPED_TRACE(type);
        ResetModelState();
        SetTestLocale(GetParam());
        ASSERT_EQ(1, CreateWorkbook(NULL));
        for (int i = 0; i < rowCount; i++) {
            // Creates the cell, whose number and state are then set directly. Its text remains
            // "0", so the value expected in the file cannot come from the text, and no parsing of
            // input can round it first.
            Enter(i, 0, L"0");
            Cell* cell = CellAt(i, 0);
            ASSERT_NE(nullptr, cell);
            if (rows[i].code) cell->format = XfWithCode(rows[i].code);
            cell->value.number = rows[i].value;
            cell->state = CS_VALUE_VALID;
        }
        ClearMessageBoxes();
        std::string bytes = Export(type);
        // The expected fields are spelled with a decimal point, so they hold for this locale only.
        // The read-back below covers both.
        if (GetParam() == TEST_LOCALE_POINT) {
            size_t at = 0;
            for (int i = 0; i < rowCount; i++) {
                // The sheet has a single column, so a line is exactly one field, with no separator
                // in either file type. For "1.5" at position 0 the line end is at 3, and the next
                // search starts at 5, past the CR LF.
                size_t lineEnd = bytes.find("\r\n", at);
                ASSERT_NE(std::string::npos, lineEnd);
                if (rows[i].written) {
                    EXPECT_EQ(rows[i].written, bytes.substr(at, lineEnd - at)) << i;
                }
                at = lineEnd + 2;
            }
        }
        ResetModelState();
        SetTestLocale(GetParam());
        ASSERT_EQ(1, CreateWorkbook(NULL));
        ASSERT_EQ(1, Import(bytes, type));
        for (int i = 0; i < rowCount; i++) {
            SCOPED_TRACE(testing::Message() << "row " << i << " value " << std::setprecision(17) << rows[i].value);
            Cell* cell = CellAt(i, 0);
            ASSERT_NE(nullptr, cell);
            EvaluateCell(0, cell);
            ASSERT_EQ(VAL_NUMBER, cell->value.type) << cell->inputText;
            // An exact comparison of doubles. Since -0.0 equals 0, the row with -0.0 passes
            // although the file holds a plain 0.
            EXPECT_EQ(rows[i].value, cell->value.number) << cell->inputText;
        }
        EXPECT_EQ(0u, RecordedMessageBoxes().size());
    }
}

// Numbers of every magnitude, drawn from fixed seeds, come back exactly.
TEST_P(DelimitedRoundTripTest, DrawnNumbersComeBackExactly)
{
    // The fixed seed gives the same numbers on each run and in both locales, so a failure can be
    // repeated.
    std::mt19937_64 random(20240917);
    std::vector<double> values;
    while (values.size() < 3000) {
        double value;
        // The choice depends on how many values have been kept. A draw that is thrown away leaves
        // the count as it was, so the same kind is drawn again and the two kinds strictly
        // alternate.
        if (values.size() % 2) {
            uint64_t bits = random();
            // Uses 64 random bits as a double, which spreads the values over the whole range of
            // exponents, tiny ones included. Infinities and NaNs can come out too and are dropped
            // below.
            memcpy(&value, &bits, sizeof value);
        } else {
            // Decimal-looking values: n / 10^k.
            value = (double)(int64_t)(random() % 2000000001 - 1000000000) / pow(10.0, (double)(random() % 12));
        }
        if (isfinite(value)) values.push_back(value);
    }
    ResetModelState();
    SetTestLocale(GetParam());
    ASSERT_EQ(1, CreateWorkbook(NULL));
    for (size_t i = 0; i < values.size(); i++) {
        // Ten values to a row: value 23 goes to row 2, column 3, and 3,000 values fill 300 rows.
        // The check after the import uses the same mapping.
        Enter((int)(i / 10), (int)(i % 10), L"0");
        Cell* cell = CellAt((int)(i / 10), (int)(i % 10));
        cell->value.number = values[i];
        cell->state = CS_VALUE_VALID;
    }
    std::string bytes = Export(DELIMITED_CSV);
    ResetModelState();
    SetTestLocale(GetParam());
    ASSERT_EQ(1, CreateWorkbook(NULL));
    ASSERT_EQ(1, Import(bytes, DELIMITED_CSV));
    int wrong = 0;
    for (size_t i = 0; i < values.size(); i++) {
        Cell* cell = CellAt((int)(i / 10), (int)(i % 10));
        // A zero is allowed to come back as no cell, while a missing cell for another value ends
        // the test.
        if (values[i] == 0 && !cell) continue;
        ASSERT_NE(nullptr, cell) << i;
        EvaluateCell(0, cell);
        if (cell->value.type != VAL_NUMBER || cell->value.number != values[i]) {
            // Only the first ten differences are printed, but the counter goes on, so the final
            // check gives the full number.
            if (wrong++ < 10) {
                ADD_FAILURE() << std::setprecision(17) << values[i] << " came back from " << cell->inputText;
            }
        }
    }
    EXPECT_EQ(0, wrong);
}

// A cell whose text cannot be built stops the writing: the write fails after
// one box, and a write without a failure gives the whole sheet.
TEST_F(DelimitedTextTest, WriteThatMeetsOutOfMemoryFails)
{
    SetTestLocale(TEST_LOCALE_POINT);
    ResetModelState();
    SetTestLocale(TEST_LOCALE_POINT);
    ASSERT_EQ(1, CreateWorkbook(NULL));
    EnterCells({{L"A1", L"text"}, {L"B1", L"2.5"}, {L"C1", L"=A1&\"s\""}, {L"A2", L"=B1*2"}});
    // The sheet is three columns wide, so the second row gets two commas after its 5. C1 joins
    // "text" and "s", and A2 doubles 2.5.
    const std::string complete = "text,2.5,texts\r\n5,,\r\n";
    HANDLE file = INVALID_HANDLE_VALUE;
    int result = 0;
    RunEachAllocationFailing({
        .prepare =
            [&] {
                // The formulas are computed afresh by every write.
                for (Cell* cell : {CellAt(0, 2), CellAt(1, 0)}) cell->state = CS_DIRTY;
                // Opened again for each run, which empties the file, so a part written before an
                // earlier failure cannot be taken for output of this one.
                file = CreateFileWide(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
                ASSERT_NE(INVALID_HANDLE_VALUE, file);
            },
        .act = [&] { result = WriteDelimitedText(file, DELIMITED_CSV); },
        .check =
            [&](AllocationFailureRun& run) {
                // Must come before FileBytes below: the handle was opened without sharing, so a
                // second open would fail while it lives.
                CloseHandle(file);
                // The writer must return 1 when no allocation failed and 0 when one did. After a
                // failure the contents of the file are not checked.
                EXPECT_EQ(!run.failed, result);
                if (!run.failed) {
                    EXPECT_EQ(complete, FileBytes());
                }
                // A formula whose computation failed holds #N/A in place of its
                // text: computed again, the cells hold what they held before.
                for (Cell* cell : {CellAt(0, 2), CellAt(1, 0)}) EvaluateCell(0, cell);
            },
        .limit = 100,
    });
}

TEST_F(DelimitedTextTest, OutOfMemoryShowsOneBoxAndLeavesASortedSheet)
{
    const std::string bytes = "a,1,\"2\"\r\n\"x\ny\",=A1+1,\xC7\xD1\r\n,,tail";
    // The cells in the order in which the file gives them, which is also the order of the sheet.
    // That lets a broken-off import be compared with the beginning of this list.
    static const std::vector<std::wstring> complete = {L"A1=a", L"B1=1", L"C1='2", L"A2=x\ny", L"B2==A1+1",
                                                        L"C2=한", L"C3=tail"};
    ResetModelState();
    // Counted after a reset and before a workbook exists, so it is the number of blocks the model
    // holds when empty. Failed runs are measured against it.
    const long empty = CountLiveBlocks();
    HANDLE file = INVALID_HANDLE_VALUE;
    int result = 0;
    RunEachAllocationFailing({
        .prepare =
            [&] {
                // Drops the cells of the previous run, whether complete or broken off, so each run
                // begins with an empty sheet.
                ResetModelState();
                ASSERT_EQ(1, CreateWorkbook(NULL));
                PutFileBytes(bytes);
                file = CreateFileWide(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
                ASSERT_NE(INVALID_HANDLE_VALUE, file);
            },
        .act = [&] { result = ImportDelimitedText(file, DELIMITED_CSV); },
        .check =
            [&](AllocationFailureRun& run) {
                CloseHandle(file);
                std::vector<std::wstring> cells = SheetCells();
                if (!run.failed) {
                    EXPECT_EQ(1, result);
                    EXPECT_EQ(complete, cells);
                    return;
                }
                // A failed format choice leaves the cell with its plain format and the
                // import goes on; every other failure stops it.
                if (result == 0) {
                    // Guards the next line, which would step past the end of the complete list if
                    // the sheet held more cells than it.
                    ASSERT_LE(cells.size(), complete.size());
                    // After a stop the sheet must hold an unbroken beginning of the full result:
                    // with three cells read, exactly A1, B1 and C1, with their full texts.
                    EXPECT_EQ(std::vector<std::wstring>(complete.begin(), complete.begin() + cells.size()), cells);
                } else {
                    EXPECT_EQ(complete, cells);
                }
                // The cells read before the failure stay in the workbook.
                ResetModelState();
                // The reset has just freed the workbook and the cells that were read, so a block
                // still held above the empty count would be a leak.
                run.expectedHeld = empty;
            },
        .limit = 1000,
    });
}

TEST_F(DelimitedTextTest, AppendedCellsStaySortedWhatEverTheOrder)
{
    // The arguments are the text, the row, the column and the format. F1 arrives after A2 and must
    // be placed before it, and the second text for A2 replaces the first one along with its
    // format, so three cells remain of four calls.
    ASSERT_EQ(1, AppendCellText(L"b", 1, 0, 15));
    ASSERT_EQ(1, AppendCellText(L"a", 0, 5, 15));
    ASSERT_EQ(1, AppendCellText(L"c", 1, 3, 15));
    ASSERT_EQ(1, AppendCellText(L"b2", 1, 0, 17));
    EXPECT_EQ((std::vector<std::wstring>{L"F1=a", L"A2=b2", L"D2=c"}), SheetCells());
    EXPECT_EQ(17, CellAt(1, 0)->format);
    EXPECT_EQ(CS_DIRTY, CellAt(1, 0)->state);
}

TEST_F(DelimitedTextTest, ByteWritersAreLittleEndian)
{
    HANDLE file = CreateFileWide(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_EQ(1, WriteFileByte(file, 0xAB));
    EXPECT_EQ(1, WriteFileU16(file, 0x1234));
    EXPECT_EQ(1, WriteFileDouble(file, -2.0));
    CloseHandle(file);
    // One byte, two bytes with the low one first, then the eight of the double: -2.0 is
    // 0xC000000000000000, so seven zeros come before the C0. The length of 11 is given because the
    // string would otherwise end at its first zero byte.
    EXPECT_EQ(std::string("\xAB\x34\x12\0\0\0\0\0\0\0\xC0", 11), FileBytes());
}

TEST_F(DelimitedTextTest, CharactersAcrossTheEndOfAReadGiveWhatTheyGiveElsewhere)
{
    // The reader asks the system for 64 KB at a time: the pattern is put so
    // that its first byte is the last of the first read, or near it.
    static const struct {
        const char* name;
        const char* head;       // the start of the pattern's row, before the pattern
        // Counted from 0: the first read covers bytes 0 to 65535, so a pattern at 65535 has its
        // first byte in one read and the rest in the next.
        int offset;             // of the pattern's first byte in the file
        std::string pattern;
        // Texts without addresses, because the pattern may fill one cell, two in a row, or two in
        // successive rows.
        std::vector<std::wstring> last;  // the cells of the pattern's rows
    } cases[] = {
        {"Korean character across the reads", "zzz", 65535, "\xB0\xA1,b\r\n", {L"zzz가", L"b"}},
        {"Korean character before the end of the read", "zz", 65534, "\xB0\xA1,b\r\n", {L"zz가", L"b"}},
        {"lead byte before a separator across the reads", "zzz", 65535, "\xB0,b", {L"zzz?", L"b"}},
        {"lead byte before a line end across the reads", "zzz", 65535, "\xB0\r\nq", {L"zzz?", L"q"}},
        {"CR LF across the reads", "zzz", 65535, "\r\nq", {L"zzz", L"q"}},
        {"CR LF after the first read", "zzzz", 65536, "\r\nq", {L"zzzz", L"q"}},
        {"lead byte ending the file at the end of the read", "zzz", 65535, "\xB0", {L"zzz?"}},
        {"doubled quote across the reads", "\"zz", 65535, "\"\"x\"", {L"zz\"x"}},
    };
    // Together with the heads and offsets above, this leaves a single "x" in the first row. It
    // must leave at least one, or that row makes no cell and the count below is off.
    enum { FILLER_ROWS = 21844 };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetModelState();
        ASSERT_EQ(1, CreateWorkbook(NULL));
        int head = (int)strlen(c.head);
        std::string bytes;
        // Takes up the remainder so that the pattern starts exactly at its offset. For offset
        // 65535 and a head of 3 bytes: 65535 - 3 - 3 * 21843 - 2 = 1.
        bytes.append((size_t)(c.offset - head - 3 * (FILLER_ROWS - 1) - 2), 'x');
        bytes.append("\r\n");
        for (int row = 1; row < FILLER_ROWS; row++) bytes.append("x\r\n");
        bytes.append(c.head);
        bytes.append(c.pattern);
        ClearMessageBoxes();
        EXPECT_EQ(1, Import(bytes, DELIMITED_CSV));
        std::vector<std::wstring> cells = SheetCells();
        // Each filler row makes one cell, so the cells of the pattern start at index FILLER_ROWS.
        ASSERT_EQ(FILLER_ROWS + c.last.size(), cells.size());
        std::vector<std::wstring> last;
        // Cuts at the first "=", which ends the address, so a further "=" in the text would be
        // kept.
        for (size_t i = FILLER_ROWS; i < cells.size(); i++) last.push_back(cells[i].substr(cells[i].find(L'=') + 1));
        EXPECT_EQ(c.last, last);
        EXPECT_TRUE(RecordedMessageBoxes().empty());
    }
}

}  // namespace
