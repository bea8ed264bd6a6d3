// Merged ranges written in records of at most 1,027 and read back; hostile
// MERGEDCELLS records; the merged ranges of another program's file.
#include "tests/files/workbook_file_test_support.h"
#include "tests/common/value_support.h"

namespace {

class MergedCellRecordTest : public WorkbookFileTest {
protected:
    GridBody* SavedGrid() { return &Saved()->sheets[0]->grid; }
    GridBody* LoadedGrid() { return &Loaded()->sheets[0]->grid; }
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
