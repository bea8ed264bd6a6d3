// Cell blocks: what a block copies from its range, with and without the
// hidden rows and columns, the deep copies of anchored records, freeing, and
// the internal clipboard.
#include "tests/common/allocation_failures.h"
#include "tests/workbook/block_test_support.h"

namespace {

// Fills small sheets through the BlockTest helpers, copies ranges or objects out of them, and
// compares the copies with expected values and with the originals. A block owns everything it
// holds, so tests look for pointers that differ from the sheet's and release each block with
// FreeCellBlock. Where leaks matter, CountLiveBlocks is read before and after, and two tests
// repeat a copy under failing allocations. The last test works on the global InternalClipboard and
// leaves it empty.
class CellBlocksTest : public BlockTest {};

// Gives each cell as position=text/displayText in block order. A formula shows two equals signs:
// C2 holding =B2*10 reads C2==B2*10/10.
std::wstring BlockCells(const CellBlock& block)
{
    std::wstring text;
    for (int i = 0; i < block.cellCount; i++) {
        const BlockCell& c = block.cells[i];
        if (i) text += L" ";
        text += DescribeCellPosition(c.row, c.column) + L"=" + (c.text ? c.text : L"(null)") + L"/" +
                (c.displayText ? c.displayText : L"(null)");
    }
    return text;
}

TEST_F(CellBlocksTest, CopiesCellsAndCutsAnchoredRecordsToTheBlock)
{
    Put(SHEET1, L"B2", L"1");
    Put(SHEET1, L"C2", L"=B2*10");
    Put(SHEET1, L"B3", L"text");
    // E3 and A2 lie directly beside the block B2:D3, so a bound that is off by one column would
    // pull them in.
    Put(SHEET1, L"E3", L"outside");
    Put(SHEET1, L"A2", L"left of it");
    AddMerged(SHEET1, L"C3:E4");            // partly inside
    AddMerged(SHEET1, L"G1:H1");            // outside
    // Cut to B2:D3, the first range leaves only B2, and D1 lies above the block and drops out. The
    // entry survives with a single range.
    AddValidation(SHEET1, L"=list", {L"A1:B2", L"D1:D1"});
    AddConditionalFormat(SHEET1, L"=A1>0", {L"F1:F9", L"C1:C9"});
    AddComment(SHEET1, L"C3", L"note");
    AddComment(SHEET1, L"F3", L"far");
    // Column numbers start at 0: 2 is C, inside the block, and 6 is G, outside it, so one column
    // record is expected.
    ASSERT_EQ(1, SetColumnInfo(&Grid()->columns, 2, 0, 3000, 15));
    ASSERT_EQ(1, SetColumnInfo(&Grid()->columns, 6, 0, 3000, 15));

    CellBlock block;
    SheetRange range = On(SHEET1, L"B2:D3");
    ASSERT_EQ(1, MakeCellBlock(&block, &range, BLOCK_KEEP_HIDDEN));
    // Without skipping, cells keep their sheet positions; they are not renumbered from the block's
    // corner.
    EXPECT_EQ(L"B2=1/1 C2==B2*10/10 B3=text/text", BlockCells(block));
    EXPECT_EQ(L"C3:D3", DescribeRanges(block.mergedCount, block.merged));
    ASSERT_EQ(1, block.validationCount);
    EXPECT_EQ(L"B2", DescribeRanges(block.validations[0].rangeCount, block.validations[0].ranges));
    // EXPECT_NE on two string pointers compares addresses, not text.
    EXPECT_NE(Grid()->validations[0].rule.formula1, block.validations[0].rule.formula1);    // its own copy
    EXPECT_STREQ(L"no", block.validations[0].rule.errorText);
    ASSERT_EQ(1, block.conditionalFormatCount);
    EXPECT_EQ(L"C2:C3", DescribeRanges(block.conditionalFormats[0].rangeCount, block.conditionalFormats[0].ranges));
    EXPECT_NE(Grid()->conditionalFormats[0].conditions, block.conditionalFormats[0].conditions);
    EXPECT_STREQ(L"=A1>0", block.conditionalFormats[0].conditions[0].formula1);
    ASSERT_EQ(1, block.commentCount);
    EXPECT_STREQ(L"note", block.comments[0].text);
    EXPECT_NE(Grid()->objects[0].text, block.comments[0].text);
    ASSERT_EQ(1, block.columns.count);
    EXPECT_EQ(2, ((ColumnInfo*)block.columns.items[0])->column);
    FreeCellBlock(&block);
    // Freeing also resets counts and pointers, so a freed block reads as empty.
    EXPECT_EQ(0, block.cellCount);
    EXPECT_EQ(nullptr, block.comments);
}

TEST_F(CellBlocksTest, BlockWithoutCellsStillCarriesItsRecords)
{
    // IV is column 255, the last one, and the range runs to the last row, so both sheet limits are
    // exercised. With no cells entered, the merged range, column record and validation must still
    // be copied.
    AddMerged(SHEET1, L"IV10:IV12");
    ASSERT_EQ(1, SetColumnInfo(&Grid()->columns, 255, 0, 1000, 15));
    AddValidation(SHEET1, L"=last", {L"IV1:IV65536"});
    CellBlock block;
    SheetRange lastColumn = On(SHEET1, L"IV1:IV65536");
    ASSERT_EQ(1, MakeCellBlock(&block, &lastColumn, BLOCK_KEEP_HIDDEN));
    EXPECT_EQ(0, block.cellCount);
    EXPECT_EQ(L"IV10:IV12", DescribeRanges(block.mergedCount, block.merged));
    ASSERT_EQ(1, block.columns.count);
    EXPECT_EQ(255, ((ColumnInfo*)block.columns.items[0])->column);
    EXPECT_EQ(1, block.validationCount);
    FreeCellBlock(&block);
}

TEST_F(CellBlocksTest, SkippingHiddenRowsAndColumnsClosesTheGaps)
{
    // Rows 1 to 10 with rows 3 and 4 hidden, column B hidden.
    HideRow(SHEET1, 3);
    // HideRow takes the row number as shown, starting at 1, but HideColumn takes an index starting
    // at 0, so 1 means column B.
    HideRow(SHEET1, 4);
    HideColumn(SHEET1, 1);
    Put(SHEET1, L"A1", L"top");
    Put(SHEET1, L"A3", L"hidden row");
    Put(SHEET1, L"B5", L"hidden column");
    Put(SHEET1, L"A5", L"=A3+C7");
    // C5's number format is text, so its text stays as typed.
    XfRecord textFormat = CurrentWorkbook()->xfs[15];
    textFormat.numberFormat = 49;
    uint16_t textXf;
    ASSERT_EQ(1, FindOrAddXf(&textFormat, &textXf));
    // The same kind of formula as in A5, but under the text format it must come through unshifted.
    Put(SHEET1, L"C5", L"=A3", textXf);
    Put(SHEET1, L"C10", L"end");
    AddMerged(SHEET1, L"A3:C4");                    // wholly in hidden rows
    AddMerged(SHEET1, L"A6:C7");
    AddComment(SHEET1, L"C8", L"below");
    AddComment(SHEET1, L"A4", L"hidden");

    CellBlock block;
    SheetRange range = On(SHEET1, L"A1:C10");
    ASSERT_EQ(1, MakeCellBlock(&block, &range, BLOCK_SKIP_HIDDEN));
    // Ten rows less two hidden and three columns less one hidden leave eight rows by two columns.
    EXPECT_EQ(L"A1:B8", DescribeRange(block.range.range));
    std::wstring cells;
    for (int i = 0; i < block.cellCount; i++)
        cells += DescribeCellPosition(block.cells[i].row, block.cells[i].column) + L"=" + block.cells[i].text + L" ";
    // A5 moves up past the two hidden rows to A3, and its references move by the same two rows: A3
    // becomes A1 and C7 becomes C5. C5 lands on B3 with its text unchanged and C10 on B8, while A3
    // and B5 are dropped as hidden.
    EXPECT_EQ(L"A1=top A3==A1+C5 B3==A3 B8=end ", cells);
    // A6:C7 moves up two rows and loses column B. A3:C4 has no visible row left, so it disappears.
    EXPECT_EQ(L"A4:B5", DescribeRanges(block.mergedCount, block.merged));
    ASSERT_EQ(1, block.commentCount);
    // C8 becomes B6, two rows up and one column left; the comment in the hidden row 4 is not
    // copied.
    EXPECT_EQ(L"B6", DescribeCellPosition(block.comments[0].commentRow, block.comments[0].commentColumn));
    EXPECT_NE(0, block.skipHidden);
    FreeCellBlock(&block);
}

// A chart object with every owned part: texts, a vertex block, a picture and a chart.
void MakeRichObject(DrawingObject* object)
{
    // Parts not set below stay null or zero. The caller releases the object with FreeObjectParts.
    memset(object, 0, sizeof *object);
    object->type = OT_CHART;
    DupString(&object->macro, L"Macro1!A1");
    DupString(&object->linkedCell, L"A1");
    DupString(&object->inputRange, L"B1:B4");
    DupString(&object->text, L"caption");
    DupString(&object->author, L"kim");
    uint8_t* vertices = NULL;
    // Six header bytes and three elements of four bytes make 18, so index 17 is the last byte.
    AllocZeroed(&vertices, 6 + 3 * 4);
    vertices[0] = 3;            // three elements
    vertices[4] = 0xF0;         // of the size 0xFFF0 stands for: 4 bytes
    vertices[5] = 0xFF;
    vertices[17] = 0x5A;        // the last byte of the last element
    // The property stores the block's address as a 32-bit value, so pointers must fit in 32 bits.
    SetObjectProperty(object, 325, (uint32_t)(uintptr_t)vertices);
    SetObjectProperty(object, 385, 0x08000050);
    AllocZeroed(&object->picture.data, 16);
    object->picture.size = 16;
    InitChartRecord(&object->chart);
    DupString(&object->chart.title, L"Sales");
    AllocZeroed(&object->chart.series, sizeof(ChartSeries));
    object->chart.seriesCount = 1;
    DupString(&object->chart.series[0].values, L"Sheet1!$A$1:$A$4");
}

TEST_F(CellBlocksTest, CopiedObjectsOwnEveryPartIncludingTheirChart)
{
    long before = CountLiveBlocks();
    DrawingObject original, copy;
    MakeRichObject(&original);
    ASSERT_EQ(1, CopyDrawingObject(&copy, &original));
    EXPECT_STREQ(L"caption", copy.text);
    EXPECT_NE(original.text, copy.text);
    EXPECT_NE(original.macro, copy.macro);
    EXPECT_NE(original.properties, copy.properties);
    uint32_t a = 0, b = 0;
    GetShapeProperty(&original, 325, &a);
    GetShapeProperty(&copy, 325, &b);
    // Equal values would mean that only the address was copied and both objects shared one vertex
    // block.
    ASSERT_NE(a, b);
    EXPECT_EQ(0x5A, ((uint8_t*)(uintptr_t)b)[17]);      // the whole block came over
    EXPECT_NE(original.picture.data, copy.picture.data);
    EXPECT_NE(original.chart.series, copy.chart.series);  // freeing both must not free one chart twice
    EXPECT_STREQ(L"Sheet1!$A$1:$A$4", copy.chart.series[0].values);
    FreeObjectParts(&copy);
    FreeObjectParts(&original);
    EXPECT_EQ(before, CountLiveBlocks());

    // A failed copy leaves the copy owning nothing and the original intact.
    MakeRichObject(&original);
    int ok = 0;
    // The original is not rebuilt between runs, so each run depends on the one before having left
    // it whole. The copy is freed only after success, as a failed copy owns nothing.
    RunEachAllocationFailing({
        .act = [&] { ok = CopyDrawingObject(&copy, &original); },
        .check =
            [&](AllocationFailureRun&) {
                if (ok) FreeObjectParts(&copy);
            },
        .limit = 50,
    });
    FreeObjectParts(&original);
}

TEST_F(CellBlocksTest, CountsHiddenRowsAndColumnsOfASpan)
{
    HideRow(SHEET1, 3);
    HideRow(SHEET1, 4);
    // A row record alone must not count; only the hidden flag does.
    ASSERT_EQ(1, PutRowInfo(&Grid()->rows, 6, 0, 400));    // row 7: a record, shown
    HideRow(SHEET1, 65536);
    HideColumn(SHEET1, 255);
    static const struct {
        // Both ends are included and start at 0, so hidden rows 3 and 4 are indexes 2 and 3. The
        // span 3 to 2 is reversed and counts as empty although index 3 is hidden; 0 to 65535 adds
        // the hidden last row to give 3.
        int first, last, rows;
    } cases[] = {
        {0, 9, 2}, {2, 2, 1}, {4, 9, 0}, {3, 2, 0}, {0, 65535, 3}, {65535, 65535, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(c.rows, CountHiddenRows(&Grid()->rows, c.first, c.last));
    }
    EXPECT_EQ(1, CountHiddenColumns(&Grid()->columns, 0, 255));
    EXPECT_EQ(0, CountHiddenColumns(&Grid()->columns, 0, 254));
}

TEST_F(CellBlocksTest, EveryFailedAllocationLeavesABlockThatFreesCleanly)
{
    // One record of each kind gives every copying step something to allocate, and hidden row 2
    // gives the skipping mode something to leave out.
    Put(SHEET1, L"A1", L"1");
    Put(SHEET1, L"B1", L"=A1+1");
    Put(SHEET1, L"A2", L"two");
    AddMerged(SHEET1, L"A3:B3");
    AddValidation(SHEET1, L"=list", {L"A1:B2"});
    AddConditionalFormat(SHEET1, L"=A1>0", {L"A1:A3"});
    AddComment(SHEET1, L"B2", L"note");
    ASSERT_EQ(1, SetColumnInfo(&Grid()->columns, 1, 0, 3000, 15));
    HideRow(SHEET1, 2);
    SheetRange range = On(SHEET1, L"A1:B3");
    for (BlockHiddenFlag hidden : {BLOCK_KEEP_HIDDEN, BLOCK_SKIP_HIDDEN}) {
        SCOPED_TRACE(hidden);
        // Left uninitialised, so MakeCellBlock must bring it to a state that can be freed before
        // its first allocation can fail.
        CellBlock block;
        int ok = 0;
        RunEachAllocationFailing({
            .act = [&] { ok = MakeCellBlock(&block, &range, hidden); },
            .check =
                [&](AllocationFailureRun& run) {
                    // The block is freed whether or not it was completed, after which the number
                    // of live blocks must be back where the run began. Success is demanded only of
                    // the run in which no allocation failed.
                    FreeCellBlock(&block);
                    EXPECT_EQ(run.heldBefore, CountLiveBlocks());
                    if (!run.failed) {
                        EXPECT_EQ(1, ok);
                    }
                },
            .limit = 200,
        });
    }
}

TEST_F(CellBlocksTest, ClosingTheSourceWorkbookFreesTheClipboardBlock)
{
    long before = CountLiveBlocks();
    Put(SHEET1, L"A1", L"copied");
    AddComment(SHEET1, L"A1", L"note");
    // Taken after the sheet is filled, so the later comparison covers the clipboard block alone.
    long entered = CountLiveBlocks();
    SheetRange range = On(SHEET1, L"A1:A2");
    ASSERT_EQ(1, MakeCellBlock(&InternalClipboard.block, &range, BLOCK_KEEP_HIDDEN));
    InternalClipboard.present = 1;
    InternalClipboard.workbook = 1;
    DropClipboardBlockOfWorkbook(0);    // a workbook before it closes: the block stays, renumbered
    EXPECT_EQ(1, InternalClipboard.present);
    EXPECT_EQ(0, InternalClipboard.workbook);
    EXPECT_EQ(1, InternalClipboard.block.cellCount);
    // The block now belongs to workbook 0, so the same call that only renumbered it before
    // releases it this time.
    DropClipboardBlockOfWorkbook(0);
    EXPECT_EQ(0, InternalClipboard.present);
    EXPECT_EQ(entered, CountLiveBlocks());
    // Shows that the counter reacts to allocations at all; otherwise the equality above would
    // prove nothing.
    EXPECT_LT(before, entered);
}

}  // namespace
