// Sheet substreams written and read back in BIFF8 and BIFF5: every kind of
// cell, rows, columns, view and print settings, the row index of a long
// stream; RK numbers; and hostile sheet records passed over soundly.
#include "tests/files/workbook_file_test_support.h"
#include "workbook/number_formats.h"
#include "workbook/recalculation.h"

#include <math.h>
#include <string.h>

#include <map>

namespace {

// The round-trip tests save the same source workbook once for each entry, BIFF8 first, so an
// expectation inside such a loop has to hold for both formats. A result that only BIFF8 can give
// belongs outside the loop, as in the row limit test.
static const int Versions[] = {FORMULA_BIFF8, FORMULA_BIFF5};

// Comparing bit patterns is stricter than comparing doubles: 0.0 and -0.0 are equal as numbers but
// differ here, and a rounding error in the last place shows up too. memcpy reads the
// representation without breaking the aliasing rules.
static uint64_t Bits(double x)
{
    uint64_t bits;
    memcpy(&bits, &x, 8);
    return bits;
}

// The two low bits of an RK number say how to read the other thirty: bit 0 divides by 100 and bit
// 1 marks a signed integer. 0x8F is 143 = 35 * 4 + 3, the integer 35 taken as hundredths.
// 0xFFFFFFFE has only bit 1 set, and its upper bits are the integer -1.
TEST(RkNumberTest, DecodedAndClassified)
{
    static const struct {
        uint32_t rk;
        double value;
    } decoded[] = {
        {0x00000003, 0.0},
        {0x0000008F, 35 * 0.01},        // 0.35000000000000003, a multiplication
        {0x3FF00000, 1.0},
        {0xFFFFFFFE, -1.0},
        {1234567u * 4 + 3, 1234567 * 0.01},
    };
    for (const auto& row : decoded) {
        SCOPED_TRACE(row.rk);
        EXPECT_EQ(Bits(row.value), Bits(DecodeRkNumber(row.rk)));
    }
    // Every form that is given must bring the number back bit for bit.
    static const struct {
        // The form equals the low two bits of the encoding, and -1 means that no RK form is exact.
        // 123456789 has too many significant bits for the shortened double but fits thirty signed
        // bits, hence 2. 536870912 is 2^29, one past the largest integer, yet as a power of two it
        // fits form 0; adding 1 leaves no form.
        double value;
        int form;
    } classified[] = {
        {1.0, 0}, {-0.0, 0}, {42.0, 0}, {123456789.0, 2}, {-123456789.0, 2}, {12345.67, 3}, {0.5, 0},
        {0.1, 1}, {0.35, -1}, {1.0 / 3, -1}, {1.5e300, -1}, {536870912.0, 0}, {536870913.0, -1},
        // x × 100 is a whole number only once rounded to a double.
        {-6230.57, 3},
    };
    for (const auto& row : classified) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(row.form, ClassifyRkNumber(row.value));
        // Form -1 has no encoding, so the way back is tried only for forms 0 to 3. 0.35 shows why
        // the check is on bits: 35 * 0.01 gives 0.35000000000000003, so form 3 would change the
        // number and must be refused.
        if (row.form >= 0) {
            EXPECT_EQ(Bits(row.value), Bits(DecodeRkNumber(EncodeRkNumber(row.value, row.form))));
        }
    }
}

// The last two bytes 0xFF mark a result that is not a number, byte 0 gives its kind and byte 2
// holds the logical or the error code. In the second row byte 2 is 0, so the result is FALSE
// although the bytes around it are filled.
TEST(FormulaResultTest, KindByteAloneDecidesTheCachedResult)
{
    // Other writers leave data in the bytes that a result kind does not use.
    static const struct {
        uint8_t bytes[8];
        ValueType type;
        int detail;         // the logical, or the error code
        // Kinds 0 and 3 are both text, but only kind 0 announces a STRING record. Kind 3 is the
        // empty text and is complete as it stands, so a reader must not wait for more.
        int isText;         // a STRING record may follow
    } rows[] = {
        {{1, 0, 1, 0, 0, 0, 0xFF, 0xFF},          VAL_LOGICAL, 1,         0},
        {{1, 0x41, 0, 0x7C, 0x12, 0x9A, 0xFF, 0xFF}, VAL_LOGICAL, 0,     0},
        {{1, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  VAL_LOGICAL, 1,        0},
        {{2, 0, 0x07, 0, 0, 0, 0xFF, 0xFF},        VAL_ERROR,   ERR_DIV0, 0},
        {{2, 0x33, 0x2A, 0x01, 0x02, 0x03, 0xFF, 0xFF}, VAL_ERROR, ERR_NA, 0},
        {{0, 0x55, 0x66, 0x77, 0, 0, 0xFF, 0xFF},  VAL_TEXT,    0,        1},
        {{3, 0x01, 0x02, 0, 0, 0, 0xFF, 0xFF},     VAL_TEXT,    0,        0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << (int)row.bytes[0] << "/" << (int)row.bytes[1]);
        CellValue value;
        // Starts at a value that no row expects, so a call that leaves the flag unwritten fails
        // the comparison.
        int isText = -1;
        ASSERT_EQ(1, FormulaResultValue(row.bytes, &value, &isText));
        EXPECT_EQ(row.type, value.type);
        EXPECT_EQ(row.isText, isText);
        // The detail is compared only for the type that uses it; for text rows the table's 0 is a
        // filler.
        if (row.type == VAL_LOGICAL) {
            EXPECT_EQ(row.detail, value.logical);
        }
        if (row.type == VAL_ERROR) {
            EXPECT_EQ(row.detail, (int)value.error);
        }
        FreeCellValue(&value);
    }
}

class SheetRecordTest : public WorkbookFileTest {
protected:
    GridBody* SavedGrid() { return &Saved()->sheets[0]->grid; }
    GridBody* LoadedGrid() { return &Loaded()->sheets[0]->grid; }
    // Looks the cell up in the loaded grid and gives NULL when the position is empty. The pointer
    // leads into that grid, so the tests fetch it again after each reload instead of keeping it.
    const Cell* LoadedCell(int row, int column)
    {
        int index;
        return FindCell(&LoadedGrid()->cells, row, column, &index) ? (const Cell*)LoadedGrid()->cells.items[index]
                                                                    : NULL;
    }
    // Appends an XF like 15 with the number format; its index.
    uint16_t AddXfWithFormat(int numberFormat)
    {
        Workbook* book = Saved();
        XfRecord* grown = book->xfs;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns one. The table pointer is replaced before anything is
        // read through it, since growing may move the table.
        EXPECT_TRUE(ReallocOrComplain(&grown, (size_t)(book->xfCount + 1) * sizeof(XfRecord)));
        book->xfs = grown;
        // Copying entry 15 gives the new XF the default cell's other attributes, so a test varies
        // nothing but the number format.
        book->xfs[book->xfCount] = book->xfs[15];
        book->xfs[book->xfCount].numberFormat = (uint16_t)numberFormat;
        // The old count is the new entry's index; the increment makes the entry part of the table.
        return (uint16_t)book->xfCount++;
    }
};

// Builds one sheet with constants, formulas, formatted blanks and a number with shortened text,
// then saves it in both formats. After each reload the entered text and the value type are checked
// for all table rows, and selected values to the last bit.
TEST_F(SheetRecordTest, EveryKindOfCellRoundTrips)
{
    // The append calls name no workbook, so the one to be filled is made current first.
    OpenWorkbooks.current = 0;
    // Built-in format 49 is the text format "@". Under it 00123 keeps its zeros and =A1 stays text
    // instead of becoming a formula, which the rows with 1 in the @ column rely on.
    uint16_t textFormat = AddXfWithFormat(49);
    uint16_t filled = AddXfWithFormat(2);
    static const struct {
        int row, column;
        const wchar_t* entered;
        int textFormat;
        ValueType type;
        const wchar_t* expected;    // the entered text read back
    } cells[] = {
        // row col entered            @  value        read back
        {0, 0, L"42",                 0, VAL_NUMBER,  L"42"},
        {0, 1, L"2.5",                0, VAL_NUMBER,  L"2.5"},
        {0, 2, L"1E+300",             0, VAL_NUMBER,  L"1E+300"},
        {0, 3, L"0.35",               0, VAL_NUMBER,  L"0.35"},
        {0, 4, L"12345.67",           0, VAL_NUMBER,  L"12345.67"},
        {1, 0, L"plain text",         0, VAL_TEXT,    L"plain text"},
        {1, 1, L"'123",               0, VAL_TEXT,    L"'123"},
        {1, 2, L"'TRUE",              0, VAL_TEXT,    L"'TRUE"},
        {1, 3, L"00123",              1, VAL_TEXT,    L"00123"},
        {1, 4, L"=A1",                1, VAL_TEXT,    L"=A1"},
        {2, 0, L"TRUE",               0, VAL_LOGICAL, L"TRUE"},
        {2, 1, L"FALSE",              0, VAL_LOGICAL, L"FALSE"},
        {2, 2, L"#DIV/0!",            0, VAL_ERROR,   L"#DIV/0!"},
        {2, 3, L"#N/A",               0, VAL_ERROR,   L"#N/A"},
        {3, 0, L"=A1*2",              0, VAL_NUMBER,  L"=A1*2"},
        {3, 1, L"=\"ab\"&\"cd\"",     0, VAL_TEXT,    L"=\"ab\"&\"cd\""},
        {3, 2, L"=1<2",               0, VAL_LOGICAL, L"=1<2"},
        {3, 3, L"=1/0",               0, VAL_ERROR,   L"=1/0"},
        {3, 4, L"=SUM(A1:E1)",        0, VAL_NUMBER,  L"=SUM(A1:E1)"},
    };
    for (const auto& cell : cells) {
        ASSERT_EQ(1, AppendCellText(cell.entered, cell.row, cell.column, cell.textFormat ? textFormat : 15));
    }
    // Two formatted blanks side by side and one alone.
    ASSERT_EQ(1, AppendLoadedCell(NULL, 4, 0, filled));
    ASSERT_EQ(1, AppendLoadedCell(NULL, 4, 1, filled));
    ASSERT_EQ(1, AppendLoadedCell(NULL, 4, 5, filled));
    // A loaded number whose entered text shows fewer digits than it has.
    CellValue exact;
    exact.type = VAL_NUMBER;
    // The sum is 0.30000000000000004, while typing the text 0.3 gives a different double. The cell
    // must therefore be written from its stored value; going through the text would lose the last
    // digit.
    exact.number = 0.1 + 0.2;
    WCHAR* rendered;
    ASSERT_TRUE(DupString(&rendered, L"0.3"));
    ASSERT_EQ(1, AppendLoadedValue(rendered, 5, 0, 15, &exact, CS_VALUE_VALID));
    for (int version : Versions) {
        SCOPED_TRACE(version);
        ASSERT_EQ(1, SaveAndReload(version));
        for (const auto& cell : cells) {
            SCOPED_TRACE(testing::PrintToString(std::wstring(cell.entered)));
            const Cell* loaded = LoadedCell(cell.row, cell.column);
            ASSERT_TRUE(loaded != NULL);
            EXPECT_EQ(std::wstring(cell.expected), std::wstring(loaded->inputText));
            EXPECT_EQ(cell.type, loaded->value.type);
        }
        // 12345.67 is one of the numbers that RK form 3 can hold, as 1234567 hundredths, so a
        // compact record must not change it.
        EXPECT_EQ(Bits(12345.67), Bits(LoadedCell(0, 4)->value.number));
        // The number is the one the entered text reads as, to the last bit.
        double typed;
        // 0.35 is the opposite case: the RK form in hundredths would be one bit off. Typing the
        // text again gives the reference, so the file value and a typed value agree.
        ASSERT_EQ(1, ClassifyTypedNumber(0, L"0.35", &typed));
        EXPECT_EQ(Bits(typed), Bits(LoadedCell(0, 3)->value.number));
        EXPECT_EQ(std::wstring(L"abcd"), std::wstring(LoadedCell(3, 1)->value.text));
        // A1 holds 42, so =A1*2 must come back with 84 as its value, not just with its formula
        // text.
        EXPECT_EQ(84.0, LoadedCell(3, 0)->value.number);
        EXPECT_EQ(Bits(0.1 + 0.2), Bits(LoadedCell(5, 0)->value.number));
        for (int column : {0, 1, 5}) {
            ASSERT_TRUE(LoadedCell(4, column) != NULL) << column;
            EXPECT_EQ(filled, LoadedCell(4, column)->format);
        }
    }
}

// A1:A3 hold 1, 2 and 3, and C1:C3 carry one formula over them. After a reload there must be a
// single array range ending at row index 2, and each of its cells must still show the formula's
// text.
TEST_F(SheetRecordTest, SharedAndArrayFormulasRoundTrip)
{
    OpenWorkbooks.current = 0;
    for (int row = 0; row < 3; row++) ASSERT_EQ(1, AppendCellText(std::to_wstring(row + 1).c_str(), row, 0, 15));
    ASSERT_EQ(1, AppendCellText(L"=A1:A3*2", 0, 2, 15));
    ASSERT_EQ(1, AppendCellText(L"=A1:A3*2", 1, 2, 15));
    ASSERT_EQ(1, AppendCellText(L"=A1:A3*2", 2, 2, 15));
    // The order is first row, first column, last row, last column, so this is C1:C3. The range is
    // registered after its three cells have been entered.
    CellRange array = {0, 2, 2, 2};
    ASSERT_EQ(1, AddArrayFormulaRange(0, &array));
    for (int version : Versions) {
        SCOPED_TRACE(version);
        ASSERT_EQ(1, SaveAndReload(version));
        ASSERT_EQ(1, LoadedGrid()->arrayFormulaCount);
        EXPECT_EQ(2, LoadedGrid()->arrayFormulas[0].range.lastRow);
        for (int row = 0; row < 3; row++) {
            ASSERT_TRUE(LoadedCell(row, 2) != NULL);
            EXPECT_EQ(std::wstring(L"=A1:A3*2"), LoadedCell(row, 2)->inputText);
        }
    }
}

// Formulas with functions that cannot be calculated here must survive a load and save with their
// text intact and show #NAME? as their value. The two names are put into the workbook's add-in
// list by hand, as if a file had brought them.
TEST_F(SheetRecordTest, CallsOfFunctionsThisProgramLacksAreKept)
{
    OpenWorkbooks.current = 0;
    // The add-in and newer functions that another program's file names.
    Workbook* book = Saved();
    for (const wchar_t* name : {L"Comment", L"_xlfn.IFS"}) {
        // The array grows by one slot first, and the count goes up only as the name is copied into
        // that slot.
        ASSERT_TRUE(ReallocOrComplain(&book->addins, (size_t)(book->addinCount + 1) * sizeof(WCHAR*)));
        ASSERT_TRUE(DupString(&book->addins[book->addinCount++], name));
    }
    static const wchar_t* const formulas[] = {
        L"=Comment(A1)", L"=_xlfn.IFS(A1>0,1,TRUE,2)+1", L"=LENB(\"ab\")", L"=MIDB(\"abc\",1,2)",
        L"=PHONETIC(A1)", L"=IF(A1,Comment(A1,2),3)",
    };
    // A1 is 5, which counts as true, so =IF(A1,Comment(A1,2),3) takes the branch with the unknown
    // call and ends in #NAME? and not in 3. The formulas start one row lower to keep A1 free.
    ASSERT_EQ(1, AppendCellText(L"5", 0, 0, 15));
    for (int i = 0; i < (int)(sizeof formulas / sizeof formulas[0]); i++) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(formulas[i])));
        // Checked before the cell is added: if a name were not recognised, the formula would
        // become plain text, and the text comparison after the reload would still succeed.
        EXPECT_EQ(INPUT_FORMULA, ClassifyInput(0, formulas[i], NULL));
        ASSERT_EQ(1, AppendCellText(formulas[i], i + 1, 0, 15));
    }
    // A name the file did not bring stays text as typed.
    EXPECT_EQ(INPUT_TEXT, ClassifyInput(0, L"=Nowhere(A1)", NULL));
    for (int version : Versions) {
        SCOPED_TRACE(version);
        ASSERT_EQ(1, SaveAndReload(version));
        for (int i = 0; i < (int)(sizeof formulas / sizeof formulas[0]); i++) {
            SCOPED_TRACE(testing::PrintToString(std::wstring(formulas[i])));
            const Cell* cell = LoadedCell(i + 1, 0);
            ASSERT_TRUE(cell != NULL);
            EXPECT_EQ(std::wstring(formulas[i]), std::wstring(cell->inputText));
            ASSERT_EQ(VAL_ERROR, cell->value.type);
            EXPECT_EQ(ERR_NAME, cell->value.error);
        }
    }
}

// Row, column and XF index, 16 bits each: the six bytes that the single-cell records of these
// tests start with. Values are not checked, so a test can pass a column or XF that does not exist.
static std::vector<uint8_t> CellHeader(uint16_t row, uint16_t column, uint16_t xf)
{
    std::vector<uint8_t> body;
    AppendU16(body, row);
    AppendU16(body, column);
    AppendU16(body, xf);
    return body;
}

// The rk argument is the raw encoded number. The caller writes n * 4 + 2 for the integer n, so 9 *
// 4 + 2 stands for 9.
static std::vector<uint8_t> RkBody(uint16_t row, uint16_t column, uint16_t xf, uint32_t rk)
{
    std::vector<uint8_t> body = CellHeader(row, column, xf);
    AppendU32(body, rk);
    return body;
}

// Writes an ordinary workbook, puts malformed records into its sheet substream and loads the
// result. The load must succeed without a message box, keep what is usable and drop the rest: out
// of all the cell records only three cells remain.
TEST_F(SheetRecordTest, HostileSheetRecordsArePassedOver)
{
    OpenWorkbooks.current = 0;
    // The workbook is written at the start of an emptied file, so no bytes of an earlier, longer
    // save are left behind it.
    file.Truncate(0);
    ASSERT_EQ(1, WriteXlsWorkbook(file.handle));
    std::vector<uint8_t> stream = ReadWorkbookStream(file.handle);
    std::vector<uint8_t> extra;
    // Cells out of order and repeated: the vector stays sorted, the last one wins.
    AppendRecord(extra, BIFF_RK, RkBody(5, 1, 15, 7 * 4 + 2));
    AppendRecord(extra, BIFF_RK, RkBody(2, 0, 15, 8 * 4 + 2));
    AppendRecord(extra, BIFF_RK, RkBody(5, 1, 15, 9 * 4 + 2));
    // Column 300 would land on column 44 if cut to a byte.
    AppendRecord(extra, BIFF_RK, RkBody(6, 300, 15, 1 * 4 + 2));
    // An XF beyond the table is the default format.
    AppendRecord(extra, BIFF_RK, RkBody(7, 0, 60000, 3 * 4 + 2));
    // MULRK whose last column disagrees with its length, and one whose last wraps.
    std::vector<uint8_t> mulrk;
    // Row 8 from column 0 with two XF and RK pairs of six bytes each. Two pairs end at column 1,
    // but the record claims 5, so none of its cells are taken.
    AppendU16(mulrk, 8);
    AppendU16(mulrk, 0);
    for (int i = 0; i < 2; i++) {
        AppendU16(mulrk, 15);
        AppendU32(mulrk, 4 * 4 + 2);
    }
    AppendU16(mulrk, 5);
    AppendRecord(extra, BIFF_MULRK, mulrk);
    // The first column becomes 255 and the last 256. Now the length agrees, since 256 - 255 + 1 is
    // two pairs, but the last column lies past the sheet and would become 0 if cut to a byte.
    mulrk[2] = 0xFF;
    mulrk[mulrk.size() - 2] = 0x00;
    mulrk[mulrk.size() - 1] = 0x01;
    AppendRecord(extra, BIFF_MULRK, mulrk);
    // FORMULA whose token length passes its record, then a STRING that follows no text result.
    std::vector<uint8_t> formula = CellHeader(9, 0, 15);
    // Eight zero bytes are the cached result, the number 0. The flags and a reserved field follow,
    // then a token length of 200 with only three token bytes behind it. Row 9 must stay empty.
    for (int i = 0; i < 8; i++) formula.push_back(0);
    AppendU16(formula, 0);
    AppendU32(formula, 0);
    AppendU16(formula, 200);
    formula.push_back(tInt);
    AppendU16(formula, 5);
    AppendRecord(extra, BIFF_FORMULA, formula);
    std::vector<uint8_t> string;
    // Length 2, a zero byte for one-byte characters, then "hi". With no text result pending there
    // is no cell for it to go to.
    AppendU16(string, 2);
    string.push_back(0);
    string.push_back('h');
    string.push_back('i');
    AppendRecord(extra, BIFF_STRING, string);
    // A LABELSST index beyond the table.
    std::vector<uint8_t> label = CellHeader(10, 0, 15);
    AppendU32(label, 99999);
    AppendRecord(extra, BIFF_LABELSST, label);
    // COLINFO running backwards, one starting past the sheet, one to column 256.
    static const uint16_t colinfos[][2] = {{9, 3}, {300, 310}, {250, 256}};
    for (const auto& range : colinfos) {
        std::vector<uint8_t> body;
        AppendU16(body, range[0]);
        AppendU16(body, range[1]);
        AppendU16(body, 4000);
        AppendU16(body, 15);
        AppendU16(body, 1);
        AppendU16(body, 0);
        AppendRecord(extra, BIFF_COLINFO, body);
    }
    // ROW records out of order and repeated.
    for (uint16_t row : {4, 1, 4}) {
        std::vector<uint8_t> body;
        AppendU16(body, row);
        AppendU16(body, 0);
        AppendU16(body, 256);
        AppendU16(body, (uint16_t)(300 + row));
        AppendU32(body, 0);
        AppendU16(body, 0x0140);
        AppendU16(body, 0);
        AppendRecord(extra, BIFF_ROW, body);
    }
    // A SELECTION that claims more references than it holds.
    std::vector<uint8_t> selection;
    // Pane 3, active cell at row 2 and column 1, active reference 5, then a count of 65535 with no
    // reference behind it. The active cell is complete and is still used.
    selection.push_back(3);
    AppendU16(selection, 2);
    AppendU16(selection, 1);
    AppendU16(selection, 5);
    AppendU16(selection, 0xFFFF);
    AppendRecord(extra, BIFF_SELECTION, selection);
    ClearMessageBoxes();
    // The extra records go into the sheet's own substream, where the reader meets them like any
    // others. Dropping them must not fail the load.
    ASSERT_EQ(1, LoadStream(FORMULA_BIFF8, WithSheetRecords(stream, extra)));
    EXPECT_TRUE(RecordedMessageBoxes().empty());
    GridBody* grid = LoadedGrid();
    std::vector<std::pair<int, int>> positions;
    for (int i = 0; i < grid->cells.count; i++) {
        const Cell* cell = (const Cell*)grid->cells.items[i];
        positions.push_back({cell->row, cell->column});
    }
    // Sorted by row, then column, with the repeated cell present once. Nothing from rows 6, 8, 9
    // and 10 may appear, since those came from the malformed records.
    std::vector<std::pair<int, int>> expected = {{2, 0}, {5, 1}, {7, 0}};
    EXPECT_EQ(expected, positions);
    EXPECT_EQ(9.0, LoadedCell(5, 1)->value.number);
    EXPECT_EQ(15, LoadedCell(7, 0)->format);
    std::vector<int> columns;
    for (int i = 0; i < grid->columns.count; i++) columns.push_back(((const ColumnInfo*)grid->columns.items[i])->column);
    ASSERT_EQ(6u, columns.size());
    EXPECT_EQ(250, columns.front());
    EXPECT_EQ(255, columns.back());
    // Row 0 has the ROW record that every written sheet has.
    ASSERT_EQ(3, grid->rows.count);
    EXPECT_EQ(1, ((const RowInfo*)grid->rows.items[1])->row);
    EXPECT_EQ(4, ((const RowInfo*)grid->rows.items[2])->row);
    EXPECT_EQ(304, ((const RowInfo*)grid->rows.items[2])->height);
    EXPECT_EQ(2, grid->activeCell.row);
}

// Gives settings values that differ from each other, so that a mixed-up field or index shows, then
// reads them back from both formats. The grid pointer keeps referring to the saved workbook
// throughout, which lets the loop compare against it.
TEST_F(SheetRecordTest, RowsColumnsViewAndPrintSettingsRoundTrip)
{
    OpenWorkbooks.current = 0;
    GridBody* grid = SavedGrid();
    ASSERT_EQ(1, AppendCellText(L"x", 40, 3, 15));
    ASSERT_EQ(1, PutRowInfo(&grid->rows, 3, 0, 600));
    ASSERT_EQ(1, PutRowInfo(&grid->rows, 5, ROW_HIDDEN, 255));
    ASSERT_EQ(1, PutRowInfo(&grid->rows, 6, ROW_SET_BY_HAND, 400));
    // Three equal neighbours can be written as one COLINFO range. The check below looks at column
    // 3, the middle one, which is right only if the whole range is spread out again.
    for (int column = 2; column <= 4; column++) ASSERT_EQ(1, SetColumnInfo(&grid->columns, column, 0, 3000, 15));
    ASSERT_EQ(1, SetColumnInfo(&grid->columns, 7, COLUMN_HIDDEN, 2000, 15));
    // Three flags are cleared and three set while the others are left alone. Both groups are
    // checked after loading, so a flag that falls back to a default is noticed in either
    // direction.
    grid->viewFlags = (grid->viewFlags & ~(uint32_t)(SVF_STANDARD_WIDTH | SVF_STANDARD_HEIGHT | SVF_GRIDLINES)) |
                      SVF_FROZEN | SVF_SHOW_FORMULAS | SVF_PROTECTED;
    // Widths count in 1/256 of a character, so this is ten characters.
    grid->defaultColumnWidth = 10 * 256;
    grid->defaultRowHeight = 300;
    grid->split = {3, 2};
    grid->scrollOrigin = {10, 5};
    grid->activeCell = {12, 6};
    grid->selection = {12, 6, 14, 8};
    for (int i = 0; i < 4; i++) grid->print.gutters[i] = (uint16_t)(i + 1);
    ASSERT_TRUE(DupString(&grid->print.header, L"&CHeader"));
    // 0.5 and 1.25 are exact in binary, so plain equality is enough after the round trip.
    grid->print.margins[0] = 0.5;
    grid->print.margins[3] = 1.25;
    grid->print.printGridlines = 1;
    grid->print.centreVertically = 1;
    grid->print.fitToPage = 1;
    grid->print.setupPresent = 1;
    // The 34 bytes get the values 0 to 33, so a shifted or swapped field changes the comparison.
    // They are compared as a block, without regard to what the single fields mean.
    for (int i = 0; i < 34; i++) grid->print.setup[i] = (uint8_t)i;
    grid->password = 0xCAFE;
    // Printer settings: a wide DEVMODE with two driver bytes.
    ASSERT_TRUE(AllocZeroed(&grid->print.printerSettings, 222));
    grid->print.printerSettingsSize = 222;
    memcpy(grid->print.printerSettings, L"Printer", 16);
    // In a wide DEVMODE the structure size is at byte 68, the count of driver bytes at 70 and the
    // form name at 102. 220 + 2 gives the 222 bytes allocated, and the last two are the driver's
    // own data.
    grid->print.printerSettings[68] = 220;
    grid->print.printerSettings[70] = 2;
    memcpy(grid->print.printerSettings + 102, L"A4", 6);
    grid->print.printerSettings[220] = 0xAB;
    grid->print.printerSettings[221] = 0xCD;
    Saved()->sheets[0]->zoom = 75;
    Saved()->sheets[0]->tabColour = 10;
    for (int version : Versions) {
        SCOPED_TRACE(version);
        ASSERT_EQ(1, SaveAndReload(version));
        GridBody* loaded = LoadedGrid();
        RowInfo row;
        GetRowInfo(&loaded->rows, 3, &row);
        EXPECT_EQ(600, row.height);
        GetRowInfo(&loaded->rows, 5, &row);
        EXPECT_TRUE(row.flags & ROW_HIDDEN);
        GetRowInfo(&loaded->rows, 6, &row);
        // Compared as a whole and not as a bit test: row 6 must come back set by hand and with no
        // other flag.
        EXPECT_EQ(ROW_SET_BY_HAND, row.flags);
        EXPECT_EQ(400, row.height);
        ColumnInfo column;
        GetColumnInfo(&loaded->columns, 3, &column);
        EXPECT_EQ(3000, column.width);
        GetColumnInfo(&loaded->columns, 7, &column);
        EXPECT_TRUE(column.flags & COLUMN_HIDDEN);
        EXPECT_EQ(10 * 256, loaded->defaultColumnWidth);
        EXPECT_EQ(300, loaded->defaultRowHeight);
        EXPECT_EQ(0u, loaded->viewFlags & (SVF_STANDARD_WIDTH | SVF_STANDARD_HEIGHT | SVF_GRIDLINES));
        EXPECT_EQ(SVF_FROZEN | SVF_SHOW_FORMULAS | SVF_PROTECTED,
                  loaded->viewFlags & (SVF_FROZEN | SVF_SHOW_FORMULAS | SVF_PROTECTED));
        EXPECT_EQ(3, loaded->split.row);
        EXPECT_EQ(2, loaded->split.column);
        EXPECT_EQ(10, loaded->scrollOrigin.row);
        EXPECT_EQ(5, loaded->scrollOrigin.column);
        EXPECT_EQ(12, loaded->activeCell.row);
        EXPECT_EQ(8, loaded->selection.lastColumn);
        EXPECT_EQ(14, loaded->selection.lastRow);
        EXPECT_EQ(4, loaded->print.gutters[3]);
        ASSERT_TRUE(loaded->print.header != NULL);
        EXPECT_EQ(std::wstring(L"&CHeader"), loaded->print.header);
        // No footer was set, so the load must leave the pointer NULL and not create an empty
        // string.
        EXPECT_TRUE(loaded->print.footer == NULL);
        EXPECT_EQ(0.5, loaded->print.margins[0]);
        EXPECT_EQ(1.25, loaded->print.margins[3]);
        EXPECT_EQ(1, loaded->print.printGridlines);
        EXPECT_EQ(1, loaded->print.centreVertically);
        EXPECT_EQ(1, loaded->print.fitToPage);
        EXPECT_EQ(0, memcmp(grid->print.setup, loaded->print.setup, 34));
        EXPECT_EQ(0xCAFE, loaded->password);
        ASSERT_EQ(222u, loaded->print.printerSettingsSize);
        // The wide layout is expected from both formats, so whatever form the file itself uses,
        // the loaded block has to match the original.
        EXPECT_EQ(0, memcmp(loaded->print.printerSettings, L"Printer", 16));
        EXPECT_EQ(220, loaded->print.printerSettings[68]);
        EXPECT_EQ(0, memcmp(loaded->print.printerSettings + 102, L"A4", 6));
        EXPECT_EQ(0xCD, loaded->print.printerSettings[221]);
        EXPECT_EQ(75, Loaded()->sheets[0]->zoom);
        EXPECT_EQ(10, Loaded()->sheets[0]->tabColour);
    }
}

// Follows the index of a long stream as a reader would: from INDEX to each DBCELL, from there back
// to the block's first ROW record, and on to the first cell. The final reload checks that all 3000
// * 4 = 12000 cells are still there.
TEST_F(SheetRecordTest, RowIndexPointsAtEveryBlockOfALongStream)
{
    OpenWorkbooks.current = 0;
    for (int row = 0; row < 3000; row++) {
        for (int column = 0; column < 4; column++) {
            ASSERT_EQ(1, AppendCellText(std::to_wstring(row * 4 + column + 0.5).c_str(), row, column, 15));
        }
    }
    file.Truncate(0);
    ASSERT_EQ(1, WriteXlsWorkbook(file.handle));
    std::vector<uint8_t> stream = ReadWorkbookStream(file.handle);
    // Past 65536 bytes the offsets need their upper 16 bits; a shorter stream would not show if
    // those were lost.
    ASSERT_LT(65536u, stream.size());
    std::vector<StreamRecord> records = SplitRecords(stream);
    std::map<uint32_t, const StreamRecord*> byOffset;
    // The map holds pointers into records, so that vector must not change while the map is in use.
    for (const StreamRecord& record : records) byOffset[record.offset] = &record;
    std::vector<StreamRecord> indexes = RecordsWithId(records, BIFF_INDEX);
    ASSERT_EQ(1u, indexes.size());
    const std::vector<uint8_t>& index = indexes[0].body;
    // One slot of four bytes for each block of 32 rows, after 16 fixed bytes. 2999 / 32 + 1 is 94
    // blocks, so the body has 16 + 376 = 392 bytes; the last block holds only 24 rows.
    ASSERT_EQ(16u + 4 * (2999 / 32 + 1), index.size());
    for (size_t slot = 16; slot < index.size(); slot += 4) {
        SCOPED_TRACE(slot);
        uint32_t offset = (uint32_t)BodyU16(index, slot) | (uint32_t)BodyU16(index, slot + 2) << 16;
        // Tested before the lookup because operator[] would add a null entry for an unknown offset
        // and the next line would read through it.
        ASSERT_TRUE(byOffset.count(offset));
        const StreamRecord* dbcell = byOffset[offset];
        ASSERT_EQ(BIFF_DBCELL, dbcell->id);
        // The DBCELL record counts backwards from its own start, so the distance is subtracted to
        // reach the block's first ROW record.
        uint32_t back = (uint32_t)BodyU16(dbcell->body, 0) | (uint32_t)BodyU16(dbcell->body, 2) << 16;
        ASSERT_TRUE(byOffset.count(offset - back));
        EXPECT_EQ(BIFF_ROW, byOffset[offset - back]->id);
        // The first row's cells start where the first row offset says.
        uint32_t firstCells = offset - back + 20 + BodyU16(dbcell->body, 4);
        ASSERT_TRUE(byOffset.count(firstCells));
        EXPECT_NE(BIFF_ROW, byOffset[firstCells]->id);
    }
    ASSERT_EQ(1, SaveAndReload(FORMULA_BIFF8));
    EXPECT_EQ(12000, LoadedGrid()->cells.count);
}

// BIFF5 ends at row index 16383, so two of the three cells cannot be stored. The save still
// succeeds and one box covers both. The source workbook keeps its cells, which is why the BIFF8
// save afterwards brings back all three.
TEST_F(SheetRecordTest, Biff5SavesCutRowsBelowItsLastWithAWarning)
{
    OpenWorkbooks.current = 0;
    ASSERT_EQ(1, AppendCellText(L"kept", 16383, 0, 15));
    ASSERT_EQ(1, AppendCellText(L"beyond", 16384, 0, 15));
    ASSERT_EQ(1, AppendCellText(L"last", 65535, 1, 15));
    ClearMessageBoxes();
    ASSERT_EQ(1, SaveAndReload(FORMULA_BIFF5));
    ASSERT_EQ(1u, RecordedMessageBoxes().size());
    EXPECT_EQ(1, CountMessageBoxes(L"Rows below row 16384 cannot be saved in this file type and are left out"));
    ASSERT_EQ(1, LoadedGrid()->cells.count);
    EXPECT_EQ(16383, ((const Cell*)LoadedGrid()->cells.items[0])->row);
    // BIFF8 keeps every row, the last of the sheet included.
    ClearMessageBoxes();
    ASSERT_EQ(1, SaveAndReload(FORMULA_BIFF8));
    EXPECT_TRUE(RecordedMessageBoxes().empty());
    ASSERT_EQ(3, LoadedGrid()->cells.count);
    EXPECT_EQ(65535, ((const Cell*)LoadedGrid()->cells.items[2])->row);
}

// Each row starts with a fresh workbook in a given code page, saves it as BIFF5 and compares the
// whole message. One box must name the affected places; text that the code page can hold gives no
// box. A BIFF8 save of the same workbook must then stay silent.
TEST_F(SheetRecordTest, Biff5SaysOnceWhichTextsItCouldNotWriteExactly)
{
    static const wchar_t* const Lead =
        L"The workbook was saved, but some text could not be written exactly in this file type: characters "
        L"outside the workbook's code page were replaced by similar ones, and text too long for the file type "
        L"was cut.\n";
    // Longer than a BIFF5 label can hold. The table cannot contain this string itself, so its "*"
    // entry is replaced by it when the cell is entered.
    const std::wstring longText(2100, L'a');
    static const struct {
        const char* name;
        UINT codePage;
        const wchar_t* sheetName;
        std::vector<const wchar_t*> texts;      // A1, B1, ...
        const wchar_t* formatCode;              // of every text cell; NULL General
        const wchar_t* listed;                  // what the message lists; NULL no message
    } rows[] = {
        {"Latin letters in a Western code page", 1252, L"Sheet1", {L"Ünïcödé"}, NULL, NULL},
        {"Hangul in the Korean code page", 949, L"Sheet1", {L"한글 text"}, NULL, NULL},
        {"letters of another Latin script", 1250, L"Sheet1", {L"Ünïcödé"}, NULL, L"Cells: Sheet1!A1"},
        {"Hangul in a Western code page", 1252, L"Sheet1", {L"plain", L"한글"}, NULL, L"Cells: Sheet1!B1"},
        {"a formula's string and its result count once", 1252, L"Sheet1", {L"=\"한\"&\"글\""}, NULL,
         L"Cells: Sheet1!A1"},
        {"text longer than a label holds", 1252, L"Sheet1", {L"plain", L"*"}, NULL, L"Cells: Sheet1!B1"},
        {"a sheet name", 1252, L"표", {L"plain"}, NULL, L"Sheet names: 표"},
        {"a number format", 1252, L"Sheet1", {L"1"}, L"0\"원\"",
         L"Other texts: number formats, fonts, names, comments, objects or charts"},
        {"more cells than are listed", 1252, L"Sheet1",
         {L"한", L"한", L"한", L"한", L"한", L"한", L"한", L"한", L"한"}, NULL,
         L"Cells: Sheet1!A1, Sheet1!B1, Sheet1!C1, Sheet1!D1, Sheet1!E1, Sheet1!F1, Sheet1!G1, Sheet1!H1, and more"},
    };
    // The row with nine affected cells tests the limit of the list: A1 to H1 are named and the
    // ninth becomes "and more". In the formula row both the formula's string and its result are
    // affected, yet A1 is listed once.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // FreeWorkbook works on the current workbook and leaves the count to its caller, so the
        // last one is made current, freed and then counted off until none is left.
        while (OpenWorkbooks.count > 0) {
            OpenWorkbooks.current = OpenWorkbooks.count - 1;
            FreeWorkbook();
            OpenWorkbooks.count--;
        }
        ASSERT_EQ(1, CreateWorkbook(L"C:\\tests\\Saved.xls"));
        // The code page has to be in place before saving, since it decides which characters of the
        // row can be written.
        Saved()->conversionCodePage = (uint16_t)row.codePage;
        wcscpy(Saved()->sheets[0]->name, row.sheetName);
        uint16_t xf = row.formatCode ? AddXfWithFormat(FindOrAddNumberFormat(row.formatCode)) : 15;
        for (size_t c = 0; c < row.texts.size(); c++) {
            const wchar_t* text = wcscmp(row.texts[c], L"*") == 0 ? longText.c_str() : row.texts[c];
            ASSERT_EQ(1, AppendCellText(text, 0, (int)c, xf));
        }
        ClearMessageBoxes();
        ASSERT_EQ(1, SaveAndReload(FORMULA_BIFF5));
        if (!row.listed) {
            EXPECT_TRUE(RecordedMessageBoxes().empty());
        } else {
            ASSERT_EQ(1u, RecordedMessageBoxes().size());
            // The full text is compared, so a place that is listed twice, left out or put under
            // another heading fails.
            EXPECT_EQ(std::wstring(Lead) + row.listed, RecordedMessageBoxes()[0].text);
        }
        // The save is kept: every cell is there, the plain ones as they were.
        ASSERT_EQ((int)row.texts.size(), LoadedGrid()->cells.count);
        // Lossy cells are only counted, because their text may differ after the load. Where A1 is
        // plain, it must be unchanged even though another text in the workbook was not written
        // exactly.
        if (wcscmp(row.texts[0], L"plain") == 0) {
            EXPECT_STREQ(L"plain", LoadedCell(0, 0)->inputText);
        }
        // Excel 97 files hold every text.
        ClearMessageBoxes();
        ASSERT_EQ(1, SaveAndReload(FORMULA_BIFF8));
        EXPECT_TRUE(RecordedMessageBoxes().empty());
    }
}

// Gives the sheet a merged range, a filter, a validation and a conditional format, each with
// memory of its own, and writes it once. The file is then loaded again and again with a different
// allocation failing, and a load that reports success is checked for completeness.
TEST_F(SheetRecordTest, ExhaustedMemoryWhileReadingRangeRecordsShowsOneBoxAndLeaksNothing)
{
    OpenWorkbooks.current = 0;
    GridBody* grid = SavedGrid();
    CellRange merged = {0, 0, 1, 1};
    ASSERT_EQ(1, AddMergedRange(0, &merged));
    // The filter range spans columns 0 and 1, so there is one criterion for each. Both are reset
    // before the second gets a condition.
    ASSERT_EQ(1, AllocZeroed(&grid->filterCriteria, 2 * sizeof(FilterCriterion)));
    grid->filterFlags = 1;
    grid->filterRange = {3, 0, 9, 1};
    for (int i = 0; i < 2; i++) ResetFilterCriterion(&grid->filterCriteria[i]);
    grid->filterCriteria[1].conditions[0] = {6, 2, NULL};
    // The text is attached after the condition was assigned, because that assignment sets its
    // pointer to NULL.
    ASSERT_EQ(1, DupString(&grid->filterCriteria[1].conditions[0].text, L"x"));
    ASSERT_EQ(1, AllocZeroed(&grid->validations, sizeof(ValidationEntry)));
    // Zeroed memory leaves the strings that are not set here as NULL. The count is raised only
    // once the array exists.
    grid->validationCount = 1;
    ValidationEntry* entry = &grid->validations[0];
    entry->rule.type = VTYPE_WHOLE_NUMBER;
    ASSERT_EQ(1, DupString(&entry->rule.inputTitle, L"title"));
    ASSERT_EQ(1, DupString(&entry->rule.formula1, L"=A1"));
    ASSERT_EQ(1, AllocOrComplain(&entry->ranges, sizeof(CellRange)));
    // This array is not zeroed, so the range is filled in before the count makes it visible.
    entry->ranges[0] = {5, 5, 6, 5};
    entry->rangeCount = 1;
    ASSERT_EQ(1, AllocZeroed(&grid->conditionalFormats, sizeof(ConditionalFormat)));
    grid->conditionalFormatCount = 1;
    ConditionalFormat* format = &grid->conditionalFormats[0];
    ASSERT_EQ(1, AllocOrComplain(&format->ranges, sizeof(CellRange)));
    format->ranges[0] = {7, 7, 7, 7};
    format->rangeCount = 1;
    ASSERT_EQ(1, AllocZeroed(&format->conditions, 2 * sizeof(FormatCondition)));
    format->conditionCount = 2;
    for (int i = 0; i < 2; i++) {
        format->conditions[i].type = 2;
        ASSERT_EQ(1, DupString(&format->conditions[i].formula1, i ? L"=B1" : L"=A1"));
    }
    file.Truncate(0);
    ASSERT_EQ(1, WriteXlsWorkbook(file.handle));
    LoadEachAllocationFailing(
        [&](AllocationFailureRun& run, int result) {
            // A load that failed has nothing to look at; only one that reported success must meet
            // the expectations below.
            if (!result) return;
            // A load that went on after a box may lack the filter's criteria, nothing else.
            EXPECT_EQ(1, LoadedGrid()->mergedCount);
            ASSERT_EQ(1, LoadedGrid()->conditionalFormatCount);
            EXPECT_EQ(2, LoadedGrid()->conditionalFormats[0].conditionCount);
            ASSERT_EQ(1, LoadedGrid()->validationCount);
            EXPECT_STREQ(L"title", LoadedGrid()->validations[0].rule.inputTitle);
            // Missing criteria are accepted only when an allocation really failed in this run.
            // Without a failure the criteria must be there, with the text of the second column's
            // condition.
            if (run.failed && !LoadedGrid()->filterCriteria) return;
            ASSERT_TRUE(LoadedGrid()->filterCriteria != NULL);
            EXPECT_STREQ(L"x", LoadedGrid()->filterCriteria[1].conditions[0].text);
        },
        2000);
}

}  // namespace

namespace {

// The regional values of a Korean system: year-month-day order, ". " between
// the date's parts (kept as its first character) and a trailing full stop.
static void SetKoreanTestLocale()
{
    // Sets a complete base locale first; the lines below replace single values, so this call has
    // to come before them.
    SetTestLocale(TEST_LOCALE_POINT);
    SET_LOCALE(dateOrder, L"2");
    SET_LOCALE(dateSeparator, L".");
    SET_LOCALE(shortDatePicture, L"yyyy. M. d.");
    SET_LOCALE(am, L"오전");
    SET_LOCALE(pm, L"오후");
    SET_LOCALE(currencySymbol, L"\x20A9");
    SET_LOCALE(leadingZeroHours, L"1");
    // Korean months are a number and a suffix, so the full and the short name are the same string,
    // from 1월 to 12월.
    for (int i = 0; i < 12; i++) {
        WCHAR month[16];
        swprintf(month, 16, L"%d월", i + 1);
        SetLocaleValue(LocaleSettings.monthNames[i], 64, month);
        SetLocaleValue(LocaleSettings.abbrevMonthNames[i], 64, month);
    }
}

// Doubles of the kinds that files hold, and of no kind at all.
static std::vector<double> RandomDoubles(int count)
{
    std::vector<double> values;
    // The seed must not be zero: shifts and exclusive ors would keep the state at zero for good.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    while ((int)values.size() < count) {
        uint64_t r = next();
        double x;
        switch (r % 6) {
        case 0:     // any finite double
            // Random bits can form an infinity or a NaN, which are not cell numbers, so the draw
            // is repeated until the value is finite.
            do {
                uint64_t bits = next();
                memcpy(&x, &bits, 8);
            } while (!isfinite(x));
            break;
        case 1: x = (double)(int64_t)(next() % 80000) + (double)(next() % 86400) / 86400; break;     // date and time
        case 2: x = (double)(next() % 86400) / 86400; break;                                         // time of day
        // The remainder is made signed before 1000000 is taken away, or small ones would wrap to
        // huge unsigned numbers. The range is -10000.00 to 9999.99.
        case 3: x = (double)((int64_t)(next() % 2000000) - 1000000) / 100; break;                    // money
        case 4: x = (double)(int64_t)(next() % 3000000) / 10000 - 150; break;                        // any sign
        // Dropping 11 bits leaves 53, as many as a double holds, and the divisor is 2^53. The
        // result lies between -500000 and 500000 and uses the full precision.
        default: x = ((double)(next() >> 11) / 9007199254740992.0 - 0.5) * 1e6; break;               // 17 digits
        }
        values.push_back(x);
    }
    // 23:59:59 as a fraction of a day, summed from parts so that the last bits carry rounding.
    values.push_back(23.0 / 24 + 59.0 / 1440 + 59.0 / 86400);
    values.push_back(-12345.6789);
    values.push_back(45000.5);
    return values;
}

// Lays the numbers out as a table: the row selects the double and the column the number format.
// xfs holds the XF index for each column and must be filled before the cells are added.
class LoadedNumberTest : public WorkbookFileTest {
protected:
    std::vector<uint16_t> xfs;

    // One XF per built-in number format and per custom code the corpus uses.
    void AddFormatXfs()
    {
        Workbook* book = Saved();
        // A copy and not a reference, because adding XFs may move the table it came from.
        XfRecord base = book->xfs[15];
        for (int id = 0; id <= 49; id++) {
            // The ids 23 to 36 are left out. That gives 36 built-in formats, and with the 8 custom
            // codes 44 columns.
            if (id > 22 && id < 37) continue;
            base.numberFormat = (uint16_t)id;
            xfs.push_back((uint16_t)AddXf(base));
        }
        static const wchar_t* const custom[] = {L"[$-409]#,##0.00", L"yyyy\\-mm\\-dd", L"[$-409]mm/dd/yy",
                                                L"mm/dd/yy", L"[$-409]yyyy\\-mm\\-dd", L"[h]:mm:ss",
                                                L"yyyy\"년\" m\"월\" d\"일\"", L"hh:mm:ss.000"};
        for (const wchar_t* code : custom) {
            int id = FindOrAddNumberFormat(code);
            ASSERT_LT(0, id);
            base.numberFormat = (uint16_t)id;
            xfs.push_back((uint16_t)AddXf(base));
        }
    }
    // Checks the cell count first and then each number against the double of its row, bit for bit,
    // whatever the format. It stops after ten mismatches, since one general error would otherwise
    // report hundreds of thousands of cells.
    void ExpectSameDoubles(const Workbook* book, const std::vector<double>& values, const char* stage)
    {
        SCOPED_TRACE(stage);
        const SortedVector* cells = &book->sheets[0]->grid.cells;
        ASSERT_EQ((int)(values.size() * xfs.size()), cells->count);
        int failures = 0;
        for (int i = 0; i < cells->count && failures < 10; i++) {
            const Cell* cell = (const Cell*)cells->items[i];
            double expected = values[cell->row];
            if (cell->value.type != VAL_NUMBER || Bits(cell->value.number) != Bits(expected)) {
                ADD_FAILURE() << "row " << cell->row << " format " << book->xfs[cell->format].numberFormat
                              << testing::PrintToString(std::wstring(cell->inputText ? cell->inputText : L""))
                              << " type " << cell->value.type << " " << std::hexfloat << cell->value.number << " for "
                              << expected;
                failures++;
            }
        }
    }
};

// Follows each double through display text, retyping, recalculation and both file formats, under
// English and then Korean settings. 10003 rows fit below the BIFF5 limit of 16384, so no cell is
// cut, and 44 formats make 440132 cells per round.
TEST_F(LoadedNumberTest, EveryDoubleComesBackThroughLoadRecalculationAndSave)
{
    std::vector<double> values = RandomDoubles(10000);
    for (int korean = 0; korean < 2; korean++) {
        SCOPED_TRACE(korean ? "Korean settings" : "English settings");
        // The locale is set before formats and cells are added, because the entered text made from
        // a number depends on it.
        if (korean) SetKoreanTestLocale();
        else SetTestLocale(TEST_LOCALE_POINT);
        ASSERT_NO_FATAL_FAILURE(AddFormatXfs());
        OpenWorkbooks.current = 0;
        for (int row = 0; row < (int)values.size(); row++) {
            for (size_t f = 0; f < xfs.size(); f++) ASSERT_EQ(1, AppendLoadedNumber(row, (int)f, xfs[f], values[row]));
        }
        // Each loaded number's entered text types the same double again.
        const SortedVector* cells = &Saved()->sheets[0]->grid.cells;
        int mismatches = 0;
        for (int i = 0; i < cells->count && mismatches < 10; i++) {
            const Cell* cell = (const Cell*)cells->items[i];
            double typed;
            // Zero is exempt from the bit comparison, since its sign need not survive as text; the
            // text must still read as a number.
            if (!ClassifyTypedNumber(0, cell->inputText, &typed) ||
                (Bits(typed) != Bits(cell->value.number) && cell->value.number != 0)) {
                ADD_FAILURE() << testing::PrintToString(std::wstring(cell->inputText)) << " for "
                              << cell->value.number;
                mismatches++;
            }
        }
        RecalculateWorkbook();
        // Recalculation must leave constants alone. If it derived them again from their text, a
        // lost bit would show here, before a file is involved.
        ExpectSameDoubles(Saved(), values, "recalculated");
        for (int version : Versions) {
            SCOPED_TRACE(version);
            ASSERT_EQ(1, SaveAndReload(version));
            ExpectSameDoubles(Loaded(), values, "saved and read again");
            // The reloaded workbook is the last one open. It is freed after each format so that
            // two large copies do not pile up and the next save starts with the source workbook
            // alone.
            OpenWorkbooks.current = OpenWorkbooks.count - 1;
            FreeWorkbook();
            OpenWorkbooks.count--;
        }
        // The indexes belong to the workbook that is about to be replaced. Left in place, they
        // would add columns to the next round and point at XFs of the old table.
        xfs.clear();
        ASSERT_NO_FATAL_FAILURE(StartOver());
    }
}

}  // namespace
