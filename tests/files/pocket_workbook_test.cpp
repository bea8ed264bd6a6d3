// Pocket Excel workbooks written and read back, files made byte by byte that
// the reader takes or refuses, and mutations of written files.
#include "files/workbook_file.h"
#include "tests/common/allocation_failures.h"
#include "tests/files/workbook_file_test_support.h"
#include "tests/common/cell_support.h"
#include "tests/common/hang_watchdog.h"
#include "workbook/wide_files.h"

#include <string.h>


namespace {

// A .pxl file made byte by byte.
struct PxlBytes {
    std::vector<uint8_t> bytes;

    PxlBytes& U8(int value)
    {
        bytes.push_back((uint8_t)value);
        return *this;
    }
    PxlBytes& U16(int value)
    {
        AppendU16(bytes, (uint16_t)value);
        return *this;
    }
    PxlBytes& Chars(const wchar_t* text)
    {
        for (; *text; text++) U16(*text);
        return *this;
    }
    PxlBytes& Double(double value)
    {
        uint8_t raw[8];
        memcpy(raw, &value, 8);
        bytes.insert(bytes.end(), raw, raw + 8);
        return *this;
    }
    // BOF of the globals (5) or of a worksheet (0x10).
    PxlBytes& Bof(int type) { return U8(9).U16(0x010F).U16(type); }
    // XF with the font, format index and alignment byte; the rest as a new format has it.
    PxlBytes& Xf(int font, int format, int alignment)
    {
        U8(0xE0).U16(font).U16(format).U16(0xFFFF).U16(0xFFFF).U16(2).U8(alignment).U8(0);
        return U16(0xFF).U16(0xFF).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0);
    }
    PxlBytes& Number(int row, int column, int xf, double value) { return U8(3).U16(row).U8(column).U16(xf).Double(value); }
    PxlBytes& BoundSheet(const wchar_t* name) { return U8(0x85).U8(0).U8((int)wcslen(name)).Chars(name); }
};

// Tests that write the current workbook as .pxl and read files into a new one.
class PocketWorkbookTest : public WorkbookFileTest {
protected:
    void SetUp() override
    {
        WorkbookFileTest::SetUp();
        SetTestLocale(TEST_LOCALE_POINT);
    }
    // Writes workbook 0 and reads the file into a new workbook, current
    // afterwards: ReadPxlWorkbook's result.
    int SavePxlAndReload()
    {
        OpenWorkbooks.current = 0;
        file.Truncate(0);
        if (!WritePxlWorkbook(file.handle)) return -1;
        if (!CreateWorkbook(L"C:\\tests\\Loaded.pxl")) return -1;
        return ReadPxlWorkbook(file.handle);
    }
    // Reads the bytes as a file into a new workbook: ReadPxlWorkbook's result.
    int LoadPxl(const std::vector<uint8_t>& bytes)
    {
        file.Replace(bytes);
        if (!CreateWorkbook(L"C:\\tests\\Loaded.pxl")) return -1;
        return ReadPxlWorkbook(file.handle);
    }
    // After a refused load the caller closes the half-read workbook: then no
    // workbook but the saved one is open and the heap holds what it held before.
    void CloseRefusedWorkbook(long before)
    {
        FreeWorkbook();
        OpenWorkbooks.count--;
        OpenWorkbooks.current = 0;
        EXPECT_EQ(1, OpenWorkbooks.count);
        EXPECT_EQ(before, CountLiveBlocks());
    }
};

// "A1 xf=15 =entered text -> value" for every cell of a sheet, in vector order.
std::vector<std::wstring> DescribeCells(const Workbook* book, int sheet)
{
    std::vector<std::wstring> out;
    const GridBody* grid = &book->sheets[sheet]->grid;
    for (int i = 0; i < grid->cells.count; i++) {
        const Cell* cell = (const Cell*)grid->cells.items[i];
        out.push_back(DescribeCellPosition(cell->row, cell->column) + L" xf=" + std::to_wstring(cell->format) + L" " +
                      (cell->inputText ? cell->inputText : L"") + L" -> " + DescribeValue(cell->value));
    }
    return out;
}

// The workbook of the round trip: three worksheets, a chart and a macro sheet with
// cells of every kind, formulas, fonts, cell and number formats, names,
// column widths, row heights, a selection, frozen panes and a zoom.
void BuildRoundTripWorkbook()
{
    Workbook* book = CurrentWorkbook();
    ASSERT_EQ(1, InsertSheet(1, L"Second", SK_WORKSHEET, SHEET_NO_UNDO));
    ASSERT_EQ(1, InsertSheet(2, L"My Third", SK_WORKSHEET, SHEET_NO_UNDO));
    ASSERT_EQ(1, InsertSheet(3, L"Chart1", SK_CHART, SHEET_NO_UNDO));
    ASSERT_EQ(1, InsertSheet(4, L"Macro1", SK_MACRO, SHEET_NO_UNDO));
    int font = AddFont(L"Arial", 240, 0x02);
    XfRecord formatted = book->xfs[15];
    formatted.font = (uint16_t)font;
    formatted.numberFormat = (uint16_t)FindOrAddNumberFormat(L"0.0\"x\"");
    formatted.flags = XF_LOCKED | XF_FORMULA_HIDDEN | XF_WRAP;
    formatted.horizontalAlign = 3;
    formatted.verticalAlign = 1;
    formatted.topStyle = formatted.bottomStyle = 1;
    formatted.topColour = 12;
    formatted.bottomColour = 20;
    formatted.fillPattern = 1;
    formatted.backgroundColour = 13;
    formatted.patternColour = 64;
    int custom = AddXf(formatted);
    XfRecord text = book->xfs[15];
    text.numberFormat = 49;
    int textXf = AddXf(text);
    XfRecord dated = book->xfs[15];
    dated.numberFormat = (uint16_t)FindOrAddNumberFormat(L"mm/dd/yy");
    int datedXf = AddXf(dated);
    AddDefinedName(L"Rate", L"=Sheet1!$B$1", 0);
    AddDefinedName(L"Local", L"=Second!$A$1:$B$3", 2);
    static const struct {
        int sheet, row, column;
        const wchar_t* text;
        int xf;     // -1: the default; 1, 2, 3: the three formats added
    } cells[] = {
        {0, 0, 0, L"Name", -1},
        {0, 0, 1, L"123", -1},
        {0, 0, 2, L"TRUE", -1},
        {0, 0, 3, L"#DIV/0!", -1},
        {0, 1, 0, L"'123", -1},
        {0, 1, 1, L"123", 2},
        {0, 1, 2, L"2.5", 1},
        {0, 1, 3, L"7/6/2009", 3},
        {0, 2, 0, L"=B1*2", -1},
        {0, 2, 1, L"=Second!A1+1", -1},
        {0, 2, 2, L"=SUM({1,2;3,4})", -1},
        {0, 2, 3, L"=\"ab\"&\"cd\"", -1},
        {0, 2, 4, L"=INDEX({\"x\",\"yz\"},1,2)", -1},
        {0, 2, 5, L"=Rate+'My Third'!B2", -1},
        {0, 2, 6, L"=1/0", -1},
        {0, 2, 7, L"=NOW()>1", -1},
        {0, 3, 0, L"", 1},
        {1, 0, 0, L"41", -1},
        {1, 4, 2, L"Second sheet", 1},
        {2, 1, 1, L"7", -1},
        {4, 0, 0, L"=RETURN(1)", -1},
    };
    const int xfs[] = {15, custom, textXf, datedXf};
    for (const auto& cell : cells) {
        ASSERT_EQ(1, EnterCellText(cell.sheet, cell.row, cell.column, cell.text, (uint16_t)xfs[cell.xf < 0 ? 0 : cell.xf]));
    }
    GridBody* second = &book->sheets[1]->grid;
    for (int column = 1; column <= 3; column++) ASSERT_EQ(1, SetColumnInfo(&second->columns, column, 0, 3000, 15));
    ASSERT_EQ(1, SetColumnInfo(&second->columns, 4, COLUMN_HIDDEN, 2000, 15));
    ASSERT_EQ(1, SetColumnInfo(&second->columns, 5, COLUMN_DEFAULT_WIDTH, 0, (uint16_t)custom));
    ASSERT_EQ(1, PutRowInfo(&second->rows, 1, ROW_SET_BY_HAND, 600));
    ASSERT_EQ(1, PutRowInfo(&second->rows, 2, ROW_DEFAULT_HEIGHT | ROW_HIDDEN, 0));
    second->viewFlags &= ~(uint32_t)(SVF_GRIDLINES | SVF_STANDARD_WIDTH | SVF_STANDARD_HEIGHT);
    second->defaultColumnWidth = 2560;
    second->defaultRowHeight = 300;
    GridBody* first = &book->sheets[0]->grid;
    first->viewFlags |= SVF_FROZEN;
    first->split = {2, 1};
    first->scrollOrigin = {5, 3};
    first->selection = {1, 1, 2, 2};
    first->activeCell = {2, 2};
    book->sheets[0]->zoom = 75;
    book->activeSheet = 1;
}

// A workbook with several sheets, formulas, formats, names and column
// widths comes back as it was written.
TEST_F(PocketWorkbookTest, WorkbookRoundTrips)
{
    ASSERT_NO_FATAL_FAILURE(BuildRoundTripWorkbook());
    ASSERT_EQ(1, SavePxlAndReload());
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
    const Workbook* saved = Saved();
    const Workbook* loaded = Loaded();
    EXPECT_EQ(1, loaded->fileKind);
    EXPECT_EQ(2, loaded->biffVersion);
    ASSERT_EQ(5, loaded->sheetCount);
    static const wchar_t* const names[] = {L"Sheet1", L"Second", L"My Third", L"Chart1", L"Macro1"};
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(names[i], loaded->sheets[i]->name);
        // The chart and macro sheets come back as empty worksheets.
        EXPECT_EQ(SK_WORKSHEET, loaded->sheets[i]->kind);
        EXPECT_EQ(75, loaded->sheets[i]->zoom);
        if (i < 3) {
            EXPECT_EQ(DescribeCells(saved, i), DescribeCells(loaded, i));
        }
    }
    EXPECT_EQ(0, loaded->sheets[3]->grid.cells.count);
    EXPECT_EQ(0, loaded->sheets[4]->grid.cells.count);
    EXPECT_EQ(1, loaded->activeSheet);
    // Spot checks that do not lean on the saved side: the apostrophe kept,
    // the text format's number without one, a formula's text result.
    OpenWorkbooks.current = OpenWorkbooks.count - 1;
    EXPECT_STREQ(L"'123", CellAt(0, 1, 0)->inputText);
    EXPECT_STREQ(L"123", CellAt(0, 1, 1)->inputText);
    EXPECT_EQ(L"'123'", DescribeValue(CellAt(0, 1, 1)->value));
    EXPECT_EQ(L"'abcd'", DescribeValue(CellAt(0, 2, 3)->value));
    EXPECT_EQ(CS_VALUE_VALID, CellAt(0, 2, 3)->state);
    EXPECT_EQ(L"'yz'", DescribeValue(CellAt(0, 2, 4)->value));
    EXPECT_EQ(L"130", DescribeCellValue(0, 2, 5));
    // Fonts, cell formats and number formats.
    ASSERT_EQ(saved->fontCount, loaded->fontCount);
    const FontRecord& font = loaded->fonts[loaded->fontCount - 1];
    EXPECT_STREQ(L"Arial", font.face);
    EXPECT_EQ(240, font.height);
    EXPECT_EQ(0x02, font.style);
    EXPECT_EQ(10, font.colour);
    EXPECT_EQ(700, font.weight);
    EXPECT_EQ(0x7FFF, loaded->fonts[0].colour);
    ASSERT_EQ(saved->xfCount, loaded->xfCount);
    for (int i = 21; i < saved->xfCount; i++) {
        SCOPED_TRACE(i);
        const XfRecord& a = saved->xfs[i];
        const XfRecord& b = loaded->xfs[i];
        EXPECT_EQ(a.font, b.font);
        EXPECT_EQ(a.flags, b.flags);
        EXPECT_EQ(a.horizontalAlign, b.horizontalAlign);
        EXPECT_EQ(a.verticalAlign, b.verticalAlign);
        EXPECT_EQ(a.fillPattern, b.fillPattern);
        EXPECT_EQ(a.topStyle, b.topStyle);
        EXPECT_EQ(a.bottomStyle, b.bottomStyle);
        EXPECT_EQ(a.leftStyle, b.leftStyle);
        // The file counts colours from palette entry 8: the eight fixed
        // colours below come back as the same colours of entries 8 to 15.
        const uint8_t colours[][2] = {{a.patternColour, b.patternColour}, {a.backgroundColour, b.backgroundColour},
                                      {a.topColour, b.topColour}, {a.bottomColour, b.bottomColour},
                                      {a.leftColour, b.leftColour}, {a.rightColour, b.rightColour}};
        for (const auto& pair : colours) {
            if (pair[0] >= 64) {
                EXPECT_EQ(pair[0], pair[1]);
            } else {
                ASSERT_LT(pair[1], 64);
                EXPECT_EQ(saved->palette[pair[0]], loaded->palette[pair[1]]) << (int)pair[0] << " " << (int)pair[1];
            }
        }
        int at = FindNumberFormat(loaded, b.numberFormat);
        ASSERT_LT(at, loaded->formatCount);
        EXPECT_STREQ(saved->formats[FindNumberFormat(saved, a.numberFormat)].code, loaded->formats[at].code);
    }
    // Names.
    ASSERT_EQ(2, loaded->nameCount);
    EXPECT_STREQ(L"Rate", loaded->names[0].name);
    EXPECT_STREQ(L"=Sheet1!$B$1", loaded->names[0].definition);
    EXPECT_EQ(0, loaded->names[0].scope);
    EXPECT_STREQ(L"Local", loaded->names[1].name);
    EXPECT_STREQ(L"=Second!$A$1:$B$3", loaded->names[1].definition);
    EXPECT_EQ(2, loaded->names[1].scope);
    EXPECT_TRUE(loaded->names[0].tokens == NULL);
    // Columns, rows and the view.
    const GridBody* second = &loaded->sheets[1]->grid;
    for (int column = 0; column <= 6; column++) {
        SCOPED_TRACE(column);
        ColumnInfo a, b;
        GetColumnInfo(&saved->sheets[1]->grid.columns, column, &a);
        GetColumnInfo(&second->columns, column, &b);
        EXPECT_EQ(a.flags, b.flags);
        EXPECT_EQ(a.xf, b.xf);
        if (!(a.flags & COLUMN_DEFAULT_WIDTH)) {
            EXPECT_EQ(a.width, b.width);
        }
    }
    EXPECT_EQ(2560, second->defaultColumnWidth);
    EXPECT_EQ(300, second->defaultRowHeight);
    EXPECT_EQ(0u, second->viewFlags & (SVF_STANDARD_WIDTH | SVF_STANDARD_HEIGHT | SVF_GRIDLINES));
    int index;
    ASSERT_TRUE(SearchRowInfo(&second->rows, 1, &index));
    EXPECT_EQ(600, ((const RowInfo*)second->rows.items[index])->height);
    EXPECT_TRUE(((const RowInfo*)second->rows.items[index])->flags & ROW_SET_BY_HAND);
    ASSERT_TRUE(SearchRowInfo(&second->rows, 2, &index));
    EXPECT_TRUE(((const RowInfo*)second->rows.items[index])->flags & ROW_HIDDEN);
    const GridBody* first = &loaded->sheets[0]->grid;
    EXPECT_TRUE(first->viewFlags & SVF_FROZEN);
    EXPECT_EQ(2, first->split.row);
    EXPECT_EQ(1, first->split.column);
    EXPECT_EQ(5, first->scrollOrigin.row);
    EXPECT_EQ(3, first->scrollOrigin.column);
    EXPECT_EQ(1, first->selection.firstRow);
    EXPECT_EQ(2, first->selection.lastColumn);
    EXPECT_EQ(2, first->activeCell.row);
    EXPECT_EQ(2, first->activeCell.column);
}

// Files that are no Pocket Excel workbook, or whose records cannot be
// followed, are refused with one message; the caller then closes the
// workbook and nothing of the load stays in memory.
TEST_F(PocketWorkbookTest, FilesThatCannotBeReadAreRefused)
{
    const std::wstring damaged = L"The workbook file is damaged and cannot be read";
    const std::wstring password = L"This file is password protected";
    PxlBytes globals;
    globals.Bof(5).BoundSheet(L"Data").U8(10);
    std::vector<uint8_t> compound = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0, 0, 0};
    static const struct Row {
        const char* what;
        std::vector<uint8_t> (*bytes)(const PxlBytes& globals, const std::vector<uint8_t>& compound);
        int passwordMessage;
    } rows[] = {
        {"an empty file", [](const PxlBytes&, const std::vector<uint8_t>&) { return std::vector<uint8_t>(); }, 0},
        {"comma-separated text",
         [](const PxlBytes&, const std::vector<uint8_t>&) {
             std::string text = "a,b\r\n1,2\r\n";
             return std::vector<uint8_t>(text.begin(), text.end());
         },
         0},
        {"a compound file", [](const PxlBytes&, const std::vector<uint8_t>& c) { return c; }, 0},
        {"a worksheet BOF first",
         [](const PxlBytes&, const std::vector<uint8_t>&) { return PxlBytes().Bof(0x10).U8(10).bytes; }, 0},
        {"an unknown record id",
         [](const PxlBytes& g, const std::vector<uint8_t>&) { return PxlBytes(g).Bof(0x10).U8(0x99).U8(10).bytes; }, 0},
        {"a record cut by the end",
         [](const PxlBytes& g, const std::vector<uint8_t>&) {
             PxlBytes b(g);
             b.Bof(0x10).Number(0, 0, 0, 1);
             b.bytes.resize(b.bytes.size() - 3);
             return b.bytes;
         },
         0},
        {"a text longer than the file",
         [](const PxlBytes& g, const std::vector<uint8_t>&) {
             return PxlBytes(g).Bof(0x10).U8(4).U16(0).U8(0).U16(0).U16(1000).Chars(L"short").bytes;
         },
         0},
        {"a worksheet no BOUNDSHEET names",
         [](const PxlBytes& g, const std::vector<uint8_t>&) {
             return PxlBytes(g).Bof(0x10).U8(10).Bof(0x10).Number(0, 0, 0, 1).U8(10).bytes;
         },
         0},
        {"a constant-array value of no known type",
         [](const PxlBytes& g, const std::vector<uint8_t>&) {
             PxlBytes b(g);
             b.Bof(0x10).U8(6).U16(0).U8(0).U16(0).Double(0).U8(0).U16(8);
             b.U8(tArray + TOKEN_VALUE_CLASS).U16(0).U16(0).U16(0).U8(0);
             b.U8(0).U16(0).U8(7).Double(0).U8(10);
             return b.bytes;
         },
         0},
        {"a cell before the first worksheet",
         [](const PxlBytes& g, const std::vector<uint8_t>&) { return PxlBytes(g).Number(0, 0, 0, 1).bytes; }, 0},
        {"a sheet named inside a worksheet",
         [](const PxlBytes& g, const std::vector<uint8_t>&) {
             return PxlBytes(g).Bof(0x10).Number(0, 0, 0, 1).BoundSheet(L"Late").bytes;
         },
         0},
        {"a password", [](const PxlBytes& g, const std::vector<uint8_t>&) { return PxlBytes(g).U8(0x2F).bytes; }, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        long before = CountLiveBlocks();
        ClearMessageBoxes();
        HangWatchdog watchdog(row.what);
        EXPECT_EQ(0, LoadPxl(row.bytes(globals, compound)));
        ASSERT_EQ(1u, RecordedMessageBoxes().size());
        EXPECT_EQ(row.passwordMessage ? password : damaged, RecordedMessageBoxes()[0].text);
        CloseRefusedWorkbook(before);
    }
}

// What a file names that does not exist is kept inside the tables: the
// first XF replaces the default cell format and the others follow the 21
// defaults; font, format and XF indexes, column ranges and STRING records
// that name nothing are taken as the readers of Excel files take them.
TEST_F(PocketWorkbookTest, IndexesAndRecordsThatNameNothingAreChecked)
{
    PxlBytes b;
    b.Bof(5).U8(0x31).U16(200).U16(0).U16(0xFF).U16(400).U16(0).U8(0).U8(0).U8(0).U8(0).U8(5).Chars(L"Arial");
    b.U8(0x1E).U8(3).Chars(L"0.0");
    b.Xf(0, 0, 0x33).Xf(40, 233, 0x20).Xf(0, 234, 0x20).Xf(0, 100, 0x20);
    b.BoundSheet(L"Data").U8(10).Bof(0x10);
    // A STRING before any cell and one after a number are dropped.
    b.U8(7).U16(2).Chars(L"hi");
    b.Number(0, 0, 3, 5).U8(7).U16(2).Chars(L"no");
    b.Number(0, 1, 900, 6);
    // COLINFO running backwards, and one running past the last column.
    b.U8(0x7D).U16(9).U16(3).U16(4000).U16(0).U8(2);
    b.U8(0x7D).U16(250).U16(300).U16(4000).U16(2).U8(2);
    b.U8(10);
    ASSERT_EQ(1, LoadPxl(b.bytes));
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
    const Workbook* book = Loaded();
    ASSERT_EQ(24, book->xfCount);
    EXPECT_EQ(3, book->xfs[15].horizontalAlign);
    EXPECT_EQ(2, book->xfs[15].verticalAlign);
    EXPECT_EQ(XF_LOCKED, book->xfs[15].flags);
    // Font 40 of a file with one font is font 0.
    EXPECT_EQ(0, book->xfs[21].font);
    EXPECT_STREQ(L"0.0", GetFormatCodeById(book->xfs[21].numberFormat));
    // Format 234 beyond the one FORMAT record, and 100, are General.
    EXPECT_EQ(0, book->xfs[22].numberFormat);
    EXPECT_EQ(0, book->xfs[23].numberFormat);
    const GridBody* grid = &book->sheets[0]->grid;
    EXPECT_EQ((std::vector<std::wstring>{L"A1 xf=23 5 -> 5", L"B1 xf=15 6 -> 6"}), DescribeCells(book, 0));
    ColumnInfo info;
    for (int column = 3; column <= 9; column++) {
        GetColumnInfo(&grid->columns, column, &info);
        EXPECT_TRUE(info.flags & COLUMN_DEFAULT_WIDTH) << column;
    }
    GetColumnInfo(&grid->columns, 255, &info);
    EXPECT_EQ(4000, info.width);
    EXPECT_EQ(22, info.xf);
    ASSERT_EQ(6, grid->columns.count);
    EXPECT_EQ(250, ((const ColumnInfo*)grid->columns.items[0])->column);
}

// The built-in format indexes read as the formats they stand for and are
// written back as the first index of the same format.
TEST_F(PocketWorkbookTest, BuiltinFormatIndexes)
{
    static const struct {
        int index;
        int id;                 // -1: by the code
        const wchar_t* code;
        int written;
    } rows[] = {
        {0, 0, NULL, 0},
        {1, 2, NULL, 1},
        {2, -1, L"0.00_);(0.00)", 2},
        {9, -1, L"\"$\"#,##0.00", 9},
        {18, 14, NULL, 18},
        {22, -1, L"dd\\-mmm\\-yy", 22},
        {36, -1, L"#\\ ?\?\?/?\?\?", 36},
        {39, 49, NULL, 39},
        {47, 14, NULL, 18},
        {50, 0, NULL, 0},
        {71, -1, L"d \\d\\e mmmm \\d\\e yyyy", 71},
    };
    PxlBytes b;
    b.Bof(5).Xf(0, 0, 0x30);
    for (const auto& row : rows) b.Xf(0, row.index, 0x30);
    b.U8(10);
    ASSERT_EQ(1, LoadPxl(b.bytes));
    Workbook* book = Loaded();
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        SCOPED_TRACE(rows[i].index);
        uint16_t id = book->xfs[21 + i].numberFormat;
        if (rows[i].id >= 0) {
            EXPECT_EQ(rows[i].id, id);
        } else {
            EXPECT_STREQ(rows[i].code, GetFormatCodeById(id));
        }
    }
    // Written again: no FORMAT record, and each XF with the first index of its format.
    file.Truncate(0);
    ASSERT_EQ(1, WritePxlWorkbook(file.handle));
    std::vector<uint8_t> written = file.Contents();
    std::vector<int> indexes;
    for (size_t at = 0; at + 23 <= written.size(); at++) {
        if (written[at] == 0xE0 && written[at + 5] == 0xFF && written[at + 7] == 0xFF) {
            indexes.push_back(BodyU16(written, at + 3));
            at += 22;
        }
    }
    ASSERT_EQ(sizeof rows / sizeof rows[0] + 1, indexes.size());
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) EXPECT_EQ(rows[i].written, indexes[i + 1]) << rows[i].index;
}

// A write that the system refuses is reported, never taken for success.
TEST_F(PocketWorkbookTest, AFailedWriteIsReported)
{
    ASSERT_EQ(1, EnterCellText(0, 0, 0, L"kept"));
    HANDLE readOnly = CreateFileWide(file.path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                     OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, readOnly);
    EXPECT_EQ(0, WritePxlWorkbook(readOnly));
    CloseHandle(readOnly);
    ASSERT_EQ(1u, RecordedMessageBoxes().size());
    EXPECT_EQ(L"Unable to write output file", RecordedMessageBoxes()[0].text);
}

// Memory running out at any allocation of a load or a save gives one box
// and a refusal; a refused load keeps nothing once its workbook is closed.
TEST_F(PocketWorkbookTest, ExhaustedMemory)
{
    ASSERT_NO_FATAL_FAILURE(BuildRoundTripWorkbook());
    file.Truncate(0);
    ASSERT_EQ(1, WritePxlWorkbook(file.handle));
    long before = 0;
    int result = 0;
    RunEachAllocationFailing({
        .prepare =
            [&] {
                before = CountLiveBlocks();
                ASSERT_EQ(1, CreateWorkbook(L"C:\\tests\\Loaded.pxl"));
            },
        .act = [&] { result = ReadPxlWorkbook(file.handle); },
        .check =
            [&](AllocationFailureRun& run) {
                EXPECT_EQ(!run.failed, result);
                if (result) return;
                CloseRefusedWorkbook(before);
                run.expectedHeld = before;
            },
        .limit = 1000,
    });
    RunEachAllocationFailing({
        .prepare =
            [&] {
                OpenWorkbooks.current = 0;
                file.Truncate(0);
            },
        .act = [&] { result = WritePxlWorkbook(file.handle); },
        .check = [&](AllocationFailureRun& run) { EXPECT_EQ(!run.failed, result); },
        .limit = 100,
    });
}

// Bytes of written files changed, cut and repeated at places a seeded
// generator picks: every file is read or refused with one message, without
// a crash or a hang, and a refused one leaves nothing behind.
TEST_F(PocketWorkbookTest, MutatedFilesAreReadOrRefused)
{
    ASSERT_NO_FATAL_FAILURE(BuildRoundTripWorkbook());
    file.Truncate(0);
    ASSERT_EQ(1, WritePxlWorkbook(file.handle));
    const std::vector<uint8_t> original = file.Contents();
    ASSERT_GT(original.size(), 200u);
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    HangWatchdog watchdog("mutated .pxl files", 240);
    int read = 0, refused = 0;
    for (int round = 0; round < 4000; round++) {
        SCOPED_TRACE(round);
        std::vector<uint8_t> bytes = original;
        int edits = 1 + (int)next(4);
        for (int e = 0; e < edits && !bytes.empty(); e++) {
            size_t at = next((uint32_t)bytes.size());
            switch (next(5)) {
            case 0: bytes[at] ^= (uint8_t)(1 << next(8)); break;
            case 1: bytes[at] = (uint8_t)next(256); break;
            case 2: bytes[at] = next(2) ? 0xFF : 0x00; break;
            case 3: bytes.resize(at); break;
            default: {
                size_t length = 1 + next(16);
                if (at + length > bytes.size()) length = bytes.size() - at;
                std::vector<uint8_t> piece(bytes.begin() + at, bytes.begin() + at + length);
                bytes.insert(bytes.begin() + next((uint32_t)bytes.size()), piece.begin(), piece.end());
                break;
            }
            }
        }
        long before = CountLiveBlocks();
        ClearMessageBoxes();
        ResetPeakBytes();
        int result = LoadPxl(bytes);
        EXPECT_LT(CountPeakBytes(), 64u << 20);
        if (result == 1) {
            read++;
            EXPECT_EQ(0u, RecordedMessageBoxes().size());
            FreeWorkbook();
            OpenWorkbooks.count--;
            OpenWorkbooks.current = 0;
            EXPECT_EQ(before, CountLiveBlocks());
        } else {
            refused++;
            ASSERT_EQ(0, result);
            EXPECT_EQ(1u, RecordedMessageBoxes().size());
            CloseRefusedWorkbook(before);
        }
    }
    // Both outcomes are met, so the mutations reach past the first record.
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
