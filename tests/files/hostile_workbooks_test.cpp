// Workbook files made to fail (the hostile fixtures, and streams made here in
// their image): each is read, refused or saved soundly, and leaves nothing
// held that the workbook does not own.
#include "files/workbook_file.h"
#include "tests/files/workbook_file_test_support.h"
#include "tests/common/cell_support.h"

#include <string.h>

namespace {

class HostileWorkbookTest : public WorkbookFileTest {
protected:
    // Reads the hostile fixture into a new workbook: ReadXlsWorkbook's result.
    int LoadHostile(const char* name)
    {
        std::vector<uint8_t> bytes = ReadWholeFile(HostileWorkbookPath(name));
        EXPECT_FALSE(bytes.empty()) << name;
        return LoadBytes(bytes);
    }
    // The entered text of a cell of the loaded workbook's first sheet; "" when none.
    std::wstring LoadedText(int row, int column)
    {
        Workbook* book = Loaded();
        SortedVector* cells = &book->sheets[0]->grid.cells;
        int index;
        if (!FindCell(cells, row, column, &index)) return L"";
        const Cell* cell = (const Cell*)cells->items[index];
        return cell->inputText ? cell->inputText : L"";
    }
    // Frees the loaded workbook, which must leave the heap as it was.
    void ExpectLoadedFreed(long before)
    {
        FreeWorkbook();
        OpenWorkbooks.count--;
        OpenWorkbooks.current = 0;
        EXPECT_EQ(before, CountLiveBlocks());
    }
};

// An SST body of one string.
std::vector<uint8_t> OneStringSst(const char* text)
{
    std::vector<uint8_t> body;
    AppendU32(body, 1);
    AppendU32(body, 1);
    AppendU16(body, (uint16_t)strlen(text));
    body.push_back(0);
    body.insert(body.end(), text, text + strlen(text));
    return body;
}

// Each shared-string table after the first replaces it: the cells read the
// last one, and none of the earlier ones outlives the load.
TEST_F(HostileWorkbookTest, LaterSharedStringTablesReplaceTheEarlierOnes)
{
    {
        SCOPED_TRACE("two-sst.xls");
        long before = CountLiveBlocks();
        ASSERT_EQ(1, LoadHostile("two-sst.xls"));
        EXPECT_EQ(L"second", LoadedText(0, 1));
        EXPECT_EQ(0, LoaderScratch.stringCount);
        ExpectLoadedFreed(before);
    }
    SCOPED_TRACE("100 tables");
    ASSERT_TRUE(EnterCellText(0, 0, 0, L"first table"));
    file.Truncate(0);
    ASSERT_EQ(1, WriteXlsWorkbook(file.handle));
    std::vector<uint8_t> extra;
    for (int k = 1; k < 100; k++) {
        char text[16];
        snprintf(text, sizeof text, "table %d", k);
        AppendRecord(extra, BIFF_SST, OneStringSst(text));
    }
    std::vector<uint8_t> stream = WithGlobalsRecords(ReadWorkbookStream(file.handle), extra);
    long before = CountLiveBlocks();
    ASSERT_EQ(1, LoadStream(FORMULA_BIFF8, stream));
    EXPECT_EQ(L"table 99", LoadedText(0, 0));
    ExpectLoadedFreed(before);
}

// Sheet-list entries that no substream of their own fills make a workbook
// that could not be saved: the file is refused as damaged, and nothing of it
// stays behind.
TEST_F(HostileWorkbookTest, SheetListEntriesWithoutTheirSubstreamsAreRefused)
{
    long before = CountLiveBlocks();
    ClearMessageBoxes();
    ASSERT_EQ(0, LoadHostile("boundsheet-10000.xls"));
    ASSERT_EQ(1u, RecordedMessageBoxes().size());
    EXPECT_EQ(L"The workbook file is damaged and cannot be read", RecordedMessageBoxes()[0].text);
    ExpectLoadedFreed(before);
}

// MULBLANK rows of 256 columns over all 65,536 rows (34 MB): blanks of the
// default format cost nothing, so the load holds far less than the file's
// size; a blank of another format, and one that empties a cell read before
// it, are kept.
TEST_F(HostileWorkbookTest, BlankCellsThatShowNothingCostNothing)
{
    file.Truncate(0);
    ASSERT_EQ(1, WriteXlsWorkbook(file.handle));
    std::vector<uint8_t> sheet;
    std::vector<uint8_t> number;
    AppendU16(number, 5);
    AppendU16(number, 7);
    AppendU16(number, DEFAULT_COLUMN_XF);
    AppendU32(number, 0);
    AppendU32(number, 0x40000000);
    AppendRecord(sheet, BIFF_NUMBER, number);
    for (int row = 0; row < 65536; row++) {
        std::vector<uint8_t> body;
        AppendU16(body, (uint16_t)row);
        AppendU16(body, 0);
        for (int column = 0; column < 256; column++) {
            AppendU16(body, row == 3 && column == 4 ? (uint16_t)16 : (uint16_t)DEFAULT_COLUMN_XF);
        }
        AppendU16(body, 255);
        AppendRecord(sheet, BIFF_MULBLANK, body);
    }
    std::vector<uint8_t> stream = WithSheetRecords(ReadWorkbookStream(file.handle), sheet);
    WriteStreamFile(file, FORMULA_BIFF8, stream);
    uint64_t fileBytes = file.Contents().size();
    ASSERT_GT(fileBytes, 34000000u);
    ASSERT_EQ(1, CreateWorkbook(L"C:\\tests\\Blanks.xls"));
    ResetPeakBytes();
    uint64_t before = CountPeakBytes();
    ASSERT_EQ(1, ReadXlsWorkbook(file.handle));
    EXPECT_LT(CountPeakBytes() - before, fileBytes / 4);
    SortedVector* cells = &Loaded()->sheets[0]->grid.cells;
    ASSERT_EQ(2, cells->count);
    const Cell* formatted = (const Cell*)cells->items[0];
    EXPECT_EQ(3, formatted->row);
    EXPECT_EQ(4, formatted->column);
    EXPECT_EQ(16, formatted->format);
    const Cell* emptied = (const Cell*)cells->items[1];
    EXPECT_EQ(5, emptied->row);
    EXPECT_EQ(7, emptied->column);
    EXPECT_EQ(NULL, emptied->inputText);
}

}  // namespace
