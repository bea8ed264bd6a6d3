// Merged ranges written in records of at most 1,027 and read back; hostile
// MERGEDCELLS records; overlapping ranges dropped as the plain first-kept rule
// drops them, also in loads of hundreds of thousands; the merged ranges of
// another program's file.
#include "tests/files/workbook_file_test_support.h"
#include "tests/common/hang_watchdog.h"
#include "tests/common/value_support.h"

#include <random>

namespace {

// A range as a MERGEDCELLS record holds it: first row, last row, first column, last column.
struct RecordRange {
    uint16_t firstRow, lastRow, firstColumn, lastColumn;
};

// MERGEDCELLS records holding the ranges, at most 1,027 to a record.
std::vector<uint8_t> MergedCellsRecords(const std::vector<RecordRange>& ranges)
{
    std::vector<uint8_t> records;
    for (size_t first = 0; first < ranges.size(); first += 1027) {
        size_t count = std::min<size_t>(1027, ranges.size() - first);
        std::vector<uint8_t> body;
        AppendU16(body, (uint16_t)count);
        for (size_t i = first; i < first + count; i++) {
            for (uint16_t value : {ranges[i].firstRow, ranges[i].lastRow, ranges[i].firstColumn, ranges[i].lastColumn}) {
                AppendU16(body, value);
            }
        }
        AppendRecord(records, BIFF_MERGEDCELLS, body);
    }
    return records;
}

// The plain rule: a range is kept unless it is inverted, passes column IV or
// shares a cell with a range kept before it.
std::vector<CellRange> KeptBySimpleRule(const std::vector<RecordRange>& ranges)
{
    std::vector<CellRange> kept;
    for (const RecordRange& r : ranges) {
        if (r.firstRow > r.lastRow || r.firstColumn > r.lastColumn || r.lastColumn > 255) continue;
        bool overlaps = false;
        for (const CellRange& k : kept) {
            bool rowsMeet = !(r.lastRow < k.firstRow || k.lastRow < r.firstRow);
            bool columnsMeet = !(r.lastColumn < k.firstColumn || k.lastColumn < r.firstColumn);
            if (rowsMeet && columnsMeet) overlaps = true;
        }
        if (!overlaps) kept.push_back({r.firstRow, (uint8_t)r.firstColumn, r.lastRow, (uint8_t)r.lastColumn});
    }
    return kept;
}

class MergedCellRecordTest : public WorkbookFileTest {
protected:
    GridBody* SavedGrid() { return &Saved()->sheets[0]->grid; }
    GridBody* LoadedGrid() { return &Loaded()->sheets[0]->grid; }
    // Makes the file a workbook whose first sheet holds the ranges' MERGEDCELLS records.
    void WriteMergedRangesFile(const std::vector<RecordRange>& ranges)
    {
        file.Truncate(0);
        ASSERT_EQ(1, WriteXlsWorkbook(file.handle));
        std::vector<uint8_t> stream = WithSheetRecords(ReadWorkbookStream(file.handle), MergedCellsRecords(ranges));
        WriteStreamFile(file, FORMULA_BIFF8, stream);
    }
    // Reads the file written by WriteMergedRangesFile: ReadXlsWorkbook's result.
    int LoadMergedRangesFile()
    {
        if (!CreateWorkbook(L"C:\\tests\\Loaded.xls")) return -1;
        return ReadXlsWorkbook(file.handle);
    }
};

TEST_F(MergedCellRecordTest, TwoThousandRangesGoInRecordsOf1027AndComeBackInOrder)
{
    std::vector<CellRange> ranges;
    for (int i = 0; i < 2000; i++) {
        ranges.push_back({(uint16_t)(2 * i), (uint8_t)(i % 7), (uint16_t)(2 * i + 1), (uint8_t)(i % 7 + i % 3)});
    }
    GridBody* grid = SavedGrid();
    ASSERT_EQ(1, AllocOrComplain(&grid->merged, ranges.size() * sizeof(CellRange)));
    memcpy(grid->merged, ranges.data(), ranges.size() * sizeof(CellRange));
    grid->mergedCount = (int)ranges.size();
    ASSERT_EQ(1, SaveAndReload(FORMULA_BIFF8));
    std::vector<StreamRecord> records = RecordsWithId(SplitRecords(ReadWorkbookStream(file.handle)), BIFF_MERGEDCELLS);
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(2u + 8 * 1027, records[0].body.size());
    EXPECT_EQ(1027, BodyU16(records[0].body, 0));
    EXPECT_EQ(973, BodyU16(records[1].body, 0));
    // The 1,028th range starts the second record: first row, last row, first column, last column.
    std::vector<uint8_t> expected = {0xCD, 0x03, 0x06, 0x08, 0x07, 0x08, 0x05, 0x00, 0x06, 0x00};
    EXPECT_EQ(expected, std::vector<uint8_t>(records[1].body.begin(), records[1].body.begin() + 10));
    EXPECT_EQ(DescribeRanges((int)ranges.size(), ranges.data()),
              DescribeRanges(LoadedGrid()->mergedCount, LoadedGrid()->merged));
    // Excel 95 files have no merged ranges.
    ASSERT_EQ(1, SaveAndReload(FORMULA_BIFF5));
    EXPECT_EQ(0, LoadedGrid()->mergedCount);
}

TEST_F(MergedCellRecordTest, BadRangesAndCountsArePassedOver)
{
    file.Truncate(0);
    ASSERT_EQ(1, WriteXlsWorkbook(file.handle));
    std::vector<uint8_t> stream = ReadWorkbookStream(file.handle);
    auto mergedBody = [](std::vector<std::vector<uint16_t>> ranges, int count) {
        std::vector<uint8_t> body;
        AppendU16(body, (uint16_t)count);
        for (const auto& range : ranges) {
            for (uint16_t value : range) AppendU16(body, value);
        }
        return body;
    };
    std::vector<uint8_t> extra;
    // first row, last row, first column, last column
    AppendRecord(extra, BIFF_MERGEDCELLS, mergedBody({{0, 1, 0, 2},         // A1:C2
                                                      {5, 3, 0, 0},         // rows inverted
                                                      {0, 0, 4, 3},         // columns inverted
                                                      {0, 0, 250, 300},     // past column IV
                                                      {1, 4, 2, 2},         // overlaps A1:C2
                                                      {9, 9, 0, 255}},      // A10:IV10
                                                     6));
    // A count beyond the ranges the record holds reads those it holds.
    AppendRecord(extra, BIFF_MERGEDCELLS, mergedBody({{20, 21, 1, 1}}, 400));
    // A record too short for its count, and one too short for anything.
    AppendRecord(extra, BIFF_MERGEDCELLS, {5, 0, 1});
    AppendRecord(extra, BIFF_MERGEDCELLS, {});
    // Overlapping a range of an earlier record.
    AppendRecord(extra, BIFF_MERGEDCELLS, mergedBody({{21, 30, 0, 1}, {40, 41, 0, 0}}, 2));
    ClearMessageBoxes();
    ASSERT_EQ(1, LoadStream(FORMULA_BIFF8, WithSheetRecords(stream, extra)));
    EXPECT_TRUE(RecordedMessageBoxes().empty());
    EXPECT_EQ(L"A1:C2,A10:IV10,B21:B22,A41:A42", DescribeRanges(LoadedGrid()->mergedCount, LoadedGrid()->merged));
}

TEST_F(MergedCellRecordTest, OverlappingRangesAreDroppedAsThePlainRuleDropsThem)
{
    // Ranges of every shape, most of them in the first 300 rows and 40 columns
    // so that they meet; the whole sheet comes late, so that it drops all after it.
    std::mt19937 random(20261228);
    auto below = [&random](int limit) { return (uint16_t)(random() % (unsigned)limit); };
    std::vector<RecordRange> ranges;
    for (int i = 0; i < 4000; i++) {
        uint16_t row = below(300), column = below(40);
        switch (i == 3900 ? 7 : below(7)) {
        case 0: ranges.push_back({row, row, column, column}); break;                            // single cell
        case 1: ranges.push_back({row, (uint16_t)(row + below(5)), column, (uint16_t)(column + below(4))}); break;
        case 2: ranges.push_back({row, (uint16_t)(row + below(200)), column, (uint16_t)(column + below(30))}); break;
        case 3: ranges.push_back({0, 65535, column, (uint16_t)(column + below(2))}); break;     // whole columns
        case 4: ranges.push_back({(uint16_t)(row * 200), (uint16_t)(row * 200 + below(2)), 0, 255}); break;
        case 5: ranges.push_back({(uint16_t)(row + 3), row, column, column}); break;            // inverted
        case 6: ranges.push_back({row, row, 250, (uint16_t)(250 + below(12))}); break;          // to column IV and past
        case 7: ranges.push_back({0, 65535, 0, 255}); break;                                    // the whole sheet
        }
    }
    std::vector<CellRange> expected = KeptBySimpleRule(ranges);
    ASSERT_LT(200u, expected.size());
    ASSERT_GT(3000u, expected.size());
    WriteMergedRangesFile(ranges);
    ASSERT_EQ(1, LoadMergedRangesFile());
    EXPECT_EQ(DescribeRanges((int)expected.size(), expected.data()),
              DescribeRanges(LoadedGrid()->mergedCount, LoadedGrid()->merged));
}

TEST_F(MergedCellRecordTest, LoadsOfVeryManyRangesEnd)
{
    struct Load {
        const char* name;
        int count;                  // ranges after the first
        bool wholeSheetFirst;       // the first range is A1:IV65536, dropping all the others
    };
    static const Load loads[] = {
        // name                               count    wholeSheetFirst
        {"200,000 disjoint merged ranges",      200000, false},
        {"100,000 ranges under the whole sheet", 100000, true},
    };
    for (const Load& load : loads) {
        SCOPED_TRACE(load.name);
        std::vector<RecordRange> ranges;
        if (load.wholeSheetFirst) ranges.push_back({0, 65535, 0, 255});
        // Two cells across, 128 to a row.
        for (int i = 0; i < load.count; i++) {
            uint16_t row = (uint16_t)(i / 128), column = (uint16_t)(i % 128 * 2);
            ranges.push_back({row, row, column, (uint16_t)(column + 1)});
        }
        WriteMergedRangesFile(ranges);
        {
            HangWatchdog watchdog(load.name, 300);
            ASSERT_EQ(1, LoadMergedRangesFile());
        }
        const GridBody* grid = LoadedGrid();
        ASSERT_EQ(load.wholeSheetFirst ? 1 : load.count, grid->mergedCount);
        const CellRange& last = grid->merged[grid->mergedCount - 1];
        EXPECT_EQ(load.wholeSheetFirst ? L"A1:IV65536" : L"DW1563:DX1563", DescribeRanges(1, &last));
        FreeWorkbook();
        OpenWorkbooks.count--;
        OpenWorkbooks.current = 0;
    }
}

TEST_F(MergedCellRecordTest, LoadOfManyRangesOutOfMemoryGivesOneBoxAndKeepsNothing)
{
    // Several records, ranges that cross blocks, ranges dropped, and two over many blocks.
    std::vector<RecordRange> ranges;
    for (int i = 0; i < 3000; i++) {
        uint16_t row = (uint16_t)(i / 64 * 2), column = (uint16_t)(i % 64 * 3);
        ranges.push_back({row, (uint16_t)(row + 1), column, (uint16_t)(column + 2)});
        if (i % 10 == 0) ranges.push_back({(uint16_t)(row + 1), (uint16_t)(row + 5), column, column});
    }
    ranges.push_back({200, 65535, 200, 255});
    ranges.push_back({0, 65535, 0, 255});
    std::vector<CellRange> expected = KeptBySimpleRule(ranges);
    WriteMergedRangesFile(ranges);
    LoadEachAllocationFailing(
        [&](AllocationFailureRun& run, int result) {
            if (!result || run.failed) return;
            EXPECT_EQ(DescribeRanges((int)expected.size(), expected.data()),
                      DescribeRanges(LoadedGrid()->mergedCount, LoadedGrid()->merged));
        },
        3000);
}

TEST_F(MergedCellRecordTest, MergedRangesOfAnotherProgramsFileRead)
{
    std::string path = SharedFixturePath("merged_cells.xls");
    if (path.empty()) GTEST_SKIP() << "the shared fixtures folder is absent";
    ASSERT_EQ(1, LoadBytes(ReadWholeFile(path)));
    const GridBody* grid = LoadedGrid();
    // The sidecar's description names a title across columns, a merge to the
    // last column, the merge holding a formula, a vertical one, a block and
    // 40 of one row each (it counts 44; the file holds these 45).
    std::wstring expected = L"A1:C1,J1:IV1,G2:H3,A3:A6,C3:E5";
    for (int row = 10; row <= 49; row++) expected += L",A" + std::to_wstring(row) + L":B" + std::to_wstring(row);
    EXPECT_EQ(expected, DescribeRanges(grid->mergedCount, grid->merged));
}

}  // namespace
