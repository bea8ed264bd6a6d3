// Workbook files made to fail (the hostile fixtures, and streams made here in
// their image): each is read, refused or saved soundly, and leaves nothing
// held that the workbook does not own.
#include "files/workbook_file.h"
#include "tests/files/workbook_file_test_support.h"
#include "tests/common/cell_support.h"
#include "tests/common/hang_watchdog.h"
#include "workbook/number_formats.h"

#include <string.h>

#include <functional>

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

// MULBLANK rows of 256 columns over all 65,536 rows, each blank with the XF
// that xf gives for its row and column.
void AppendWholeSheetBlanks(std::vector<uint8_t>& sheet, const std::function<uint16_t(int, int)>& xf)
{
    for (int row = 0; row < 65536; row++) {
        std::vector<uint8_t> body;
        AppendU16(body, (uint16_t)row);
        AppendU16(body, 0);
        for (int column = 0; column < 256; column++) AppendU16(body, xf(row, column));
        AppendU16(body, 255);
        AppendRecord(sheet, BIFF_MULBLANK, body);
    }
}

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
    AppendWholeSheetBlanks(sheet, [](int row, int column) {
        return row == 3 && column == 4 ? (uint16_t)16 : (uint16_t)DEFAULT_COLUMN_XF;
    });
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

// A format of its own on every empty cell of the sheet: as BIFF MULBLANK
// rows of 256 columns over all 65,536 rows (34 MB), and as a Pocket Excel
// file of a million formatted blanks. The load keeps the formatted blanks
// that four times the file's size pays for (and a floor for small files),
// leaves the rest empty without their format, keeps every value (one stands
// at the sheet's last cell, after all the blanks) and says what it left out.
TEST_F(HostileWorkbookTest, FormattedBlanksBeyondWhatTheFilePaysForAreLeftOutAndSaid)
{
    static const std::wstring leftOut = L"The file gives formats to more empty cells than can be kept: some empty "
                                        L"cells were loaded without their formats. Every value, formula and text was "
                                        L"loaded.";
    struct Kind {
        const char* what;
        int (*read)(HANDLE);
    };
    static const Kind kinds[] = {{"xls", ReadXlsWorkbook}, {"pxl", ReadPxlWorkbook}};
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        file.Truncate(0);
        OpenWorkbooks.current = 0;
        // A cell format of its own, with a fill, that every blank has.
        Workbook* book = CurrentWorkbook();
        XfRecord xf = book->xfs[DEFAULT_COLUMN_XF];
        xf.fillPattern = 1;
        ASSERT_EQ(1, ReallocOrComplain(&book->xfs, (size_t)(book->xfCount + 1) * sizeof(XfRecord)));
        const uint16_t filled = (uint16_t)book->xfCount;
        book->xfs[book->xfCount++] = xf;
        if (kind.read == ReadXlsWorkbook) {
            ASSERT_EQ(1, WriteXlsWorkbook(file.handle));
            std::vector<uint8_t> sheet;
            AppendWholeSheetBlanks(sheet, [filled](int, int) { return filled; });
            std::vector<uint8_t> number;
            for (uint16_t word : {(uint16_t)65535, (uint16_t)255, (uint16_t)DEFAULT_COLUMN_XF, (uint16_t)0,
                                  (uint16_t)0, (uint16_t)0, (uint16_t)0x4000}) {
                AppendU16(number, word);
            }
            AppendRecord(sheet, BIFF_NUMBER, number);
            WriteStreamFile(file, FORMULA_BIFF8, WithSheetRecords(ReadWorkbookStream(file.handle), sheet));
        } else {
            for (int i = 0; i < 1000000; i++) {
                ASSERT_EQ(1, SetCellText(0, i / 256, i % 256, NULL, filled, CELL_KEEP_DEPENDENTS, CELL_NO_AUTOFIT));
            }
            ASSERT_EQ(1, EnterCellText(0, 65535, 255, L"2", DEFAULT_COLUMN_XF));
            ASSERT_EQ(1, WritePxlWorkbook(file.handle));
            ResetModelState();
            ASSERT_EQ(1, CreateWorkbook(L"C:\\tests\\Saved.xls"));
        }
        uint64_t fileBytes = file.Contents().size();
        ASSERT_EQ(1, CreateWorkbook(L"C:\\tests\\Blanks.xls"));
        ClearMessageBoxes();
        ResetPeakBytes();
        uint64_t before = CountPeakBytes();
        {
            HangWatchdog watchdog(kind.what, 60);
            ASSERT_EQ(1, kind.read(file.handle));
        }
        EXPECT_LT(CountPeakBytes() - before, 4 * fileBytes + FORMATTED_BLANK_FLOOR * FormattedBlankCost());
        ASSERT_EQ(1u, RecordedMessageBoxes().size());
        EXPECT_EQ(leftOut, RecordedMessageBoxes()[0].text);
        SortedVector* cells = &Loaded()->sheets[0]->grid.cells;
        ASSERT_GT(cells->count, FORMATTED_BLANK_FLOOR);
        const Cell* first = (const Cell*)cells->items[0];
        EXPECT_EQ(0, first->row);
        EXPECT_EQ(0, first->column);
        EXPECT_EQ(1, Loaded()->xfs[first->format].fillPattern);
        const Cell* last = (const Cell*)cells->items[cells->count - 1];
        EXPECT_EQ(65535, last->row);
        EXPECT_EQ(255, last->column);
        EXPECT_STREQ(L"2", last->inputText);
        ResetModelState();
        ASSERT_EQ(1, CreateWorkbook(L"C:\\tests\\Saved.xls"));
    }
}

// 50,000 defined names, one a sheet's, and a formula that uses two of them:
// the save compiles every definition and formula, each asking for names, and
// takes well under a second (a watchdog ends the test far beyond that; it
// took about 40 s when each question walked every name); every name comes
// back with its definition and the formula with its names.
TEST_F(HostileWorkbookTest, TensOfThousandsOfNamesSaveWhole)
{
    enum { NAMES = 50000 };
    Workbook* saved = CurrentWorkbook();
    ASSERT_EQ(1, AllocZeroed(&saved->names, NAMES * sizeof(DefinedName)));
    for (int i = 0; i < NAMES; i++) {
        wchar_t name[16], definition[32];
        swprintf(name, 16, L"N%d", i);
        swprintf(definition, 32, L"=Sheet1!$A$%d", i % 65536 + 1);
        ASSERT_EQ(1, DupString(&saved->names[i].name, name));
        ASSERT_EQ(1, DupString(&saved->names[i].definition, definition));
        saved->names[i].scope = i == 7 ? 1 : 0;
    }
    saved->nameCount = NAMES;
    ASSERT_EQ(1, EnterCellText(0, 0, 1, L"=N7+N49999", 15, CELL_MARK_DEPENDENTS));
    {
        HangWatchdog watchdog("a save of 50,000 names", 20);
        ASSERT_EQ(1, SaveAndReload(FORMULA_BIFF8));
    }
    Workbook* book = Loaded();
    ASSERT_EQ(NAMES, book->nameCount);
    for (int i : {0, 7, 12345, NAMES - 1}) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(OpenWorkbooks.books[0].names[i].name, book->names[i].name);
        EXPECT_STREQ(OpenWorkbooks.books[0].names[i].definition, book->names[i].definition);
        EXPECT_EQ(i == 7 ? 1 : 0, book->names[i].scope);
    }
    EXPECT_EQ(L"=N7+N49999", LoadedText(0, 1));
}

// 50,000 fonts, number formats and cell formats, each cell format naming a
// font and a format of its own, saved and loaded as .xls and as .pxl (which
// keeps no fonts of its own): every cell format comes back with its code.
TEST_F(HostileWorkbookTest, TensOfThousandsOfFormattingRecordsLoadWhole)
{
    enum { RECORDS = 50000 };
    static const struct {
        const char* what;
        int (*write)(HANDLE);
        int (*read)(HANDLE);
        int fonts;      // 1 when the file keeps every font
    } kinds[] = {
        {"xls", WriteXlsWorkbook, ReadXlsWorkbook, 1},
        {"pxl", WritePxlWorkbook, ReadPxlWorkbook, 0},
    };
    Workbook* book = CurrentWorkbook();
    FontRecord font = book->fonts[0];
    XfRecord xf = book->xfs[DEFAULT_COLUMN_XF];
    ASSERT_EQ(1, ReallocOrComplain(&book->fonts, RECORDS * sizeof(FontRecord)));
    ASSERT_EQ(1, ReallocOrComplain(&book->xfs, RECORDS * sizeof(XfRecord)));
    for (int i = book->fontCount; i < RECORDS; i++) {
        book->fonts[i] = font;
        book->fonts[i].height = (uint16_t)(200 + i % 300);
        // Faces the system has, and ones it does not.
        wcscpy(book->fonts[i].face, i % 3 ? L"Arial" : L"No such face");
    }
    book->fontCount = RECORDS;
    for (int i = book->xfCount; i < RECORDS; i++) {
        wchar_t code[32];
        swprintf(code, 32, L"0.00\"x%d\"", i);
        book->xfs[i] = xf;
        book->xfs[i].font = (uint16_t)i;
        book->xfs[i].numberFormat = (uint16_t)FindOrAddNumberFormat(code);
        ASSERT_NE(0, book->xfs[i].numberFormat);
    }
    book->xfCount = RECORDS;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.what);
        OpenWorkbooks.current = 0;
        file.Truncate(0);
        HangWatchdog watchdog(kind.what, 20);
        ASSERT_EQ(1, kind.write(file.handle));
        ASSERT_EQ(1, CreateWorkbook(L"C:\\tests\\Loaded.xls"));
        ASSERT_EQ(1, kind.read(file.handle));
        const Workbook* saved = &OpenWorkbooks.books[0];
        const Workbook* loaded = Loaded();
        ASSERT_GE(loaded->xfCount, RECORDS);
        if (kind.fonts) {
            EXPECT_EQ(RECORDS, loaded->fontCount);
        }
        int wrong = 0;
        for (int i = 21; i < RECORDS; i++) {
            // Each reader keeps the file's cell formats in order after the ones it always has.
            const XfRecord& a = saved->xfs[i];
            const XfRecord& b = loaded->xfs[loaded->xfCount - RECORDS + i];
            int at = FindNumberFormat(loaded, b.numberFormat);
            if (at >= loaded->formatCount ||
                wcscmp(saved->formats[FindNumberFormat(saved, a.numberFormat)].code, loaded->formats[at].code) != 0 ||
                (kind.fonts && wcscmp(saved->fonts[a.font].face, loaded->fonts[b.font].face) != 0)) {
                wrong++;
            }
        }
        EXPECT_EQ(0, wrong);
        FreeWorkbook();
        OpenWorkbooks.count--;
    }
}

}  // namespace
