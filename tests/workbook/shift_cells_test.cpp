// Inserting and deleting cells: what follows the moved cells (row records,
// frozen panes, objects, comments, hyperlinks, merged ranges, rules) and the
// formulas, names, rule formulas, object links and chart series rewritten.
#include "tests/workbook/shift_cells_fixture.h"
#include "tests/workbook/block_test_support.h"

namespace {

std::wstring Anchors(const DrawingObject& o)
{
    auto one = [](const ObjectAnchor& a) {
        return DescribeCellPosition(a.row, a.column) + L"+" + std::to_wstring(a.xOffset) + L"/" +
               std::to_wstring(a.yOffset);
    };
    return one(o.topLeft) + L" " + one(o.bottomRight);
}

TEST_F(ShiftCellsTest, FrozenPanesFollowInsertedAndDeletedRows)
{
    static const struct {
        int splitRow;       // first row (0-based) below the frozen rows
        int insertAt, count; // count > 0 inserts above row insertAt, < 0 deletes from it
        int expected;
    } cases[] = {
        {10, 5, -3, 7},     // rows 5 to 7 deleted under rows 1 to 10 frozen: 1 to 7 stay frozen
        {4, 2, -9, 1},      // rows 2 to 10 deleted under rows 1 to 4 frozen: one frozen row is left
        {4, 3, 2, 6},       // two rows inserted above row 3 under rows 1 to 4 frozen
        {4, 6, 2, 4},       // inserted below the frozen rows
        {4, 8, -2, 4},      // deleted below them
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        GridBody* grid = Grid();
        grid->split.row = (uint16_t)c.splitRow;
        grid->frozen.row = 0;
        grid->scrollOrigin.row = (uint16_t)c.splitRow;
        if (c.count > 0) InsertRows(c.insertAt, c.count);
        else DeleteRows(c.insertAt, c.insertAt - c.count - 1);
        EXPECT_EQ(c.expected, grid->split.row);
        EXPECT_EQ(c.expected, grid->scrollOrigin.row);
    }
    // Columns: deleting column B under columns A to C frozen.
    Grid()->split.column = 3;
    SheetRange right = On(SHEET1, L"C1:IV65536");
    ASSERT_EQ(1, ShiftCells(&right, 0, -1));
    EXPECT_EQ(2, Grid()->split.column);
}

TEST_F(ShiftCellsTest, CellsShiftedDownInOneColumnTakeTheirRecordsAlong)
{
    Put(SHEET1, L"B5", L"five");
    Put(SHEET1, L"B6", L"six");
    Put(SHEET1, L"C5", L"stays");
    Put(SHEET1, L"A7", L"left");
    AddComment(SHEET1, L"B6", L"note");
    AddHyperlink(SHEET1, L"B5", L"a.xls");
    AddMerged(SHEET1, L"B6:B7");
    AddMerged(SHEET1, L"A5:C5");          // starts outside the strip: stays
    // Two cells inserted at B5:B6, shifted down.
    SheetRange strip = On(SHEET1, L"B5:B65534");
    ASSERT_EQ(1, ShiftCells(&strip, 2, 0));
    EXPECT_EQ(L"five", TextAt(SHEET1, L"B7"));
    EXPECT_EQ(L"six", TextAt(SHEET1, L"B8"));
    EXPECT_EQ(L"stays", TextAt(SHEET1, L"C5"));
    EXPECT_EQ(L"left", TextAt(SHEET1, L"A7"));
    EXPECT_EQ(L"(none)", TextAt(SHEET1, L"B5"));
    EXPECT_EQ(L"B8=note", CommentCells(SHEET1));
    ASSERT_EQ(1, Grid()->hyperlinkCount);
    EXPECT_EQ(L"B7", DescribeCellPosition(Grid()->hyperlinks[0].row, Grid()->hyperlinks[0].column));
    EXPECT_EQ(L"B8:B9,A5:C5", DescribeRanges(Grid()->mergedCount, Grid()->merged));
    ExpectConsistentSheet(SHEET1);      // the cell vector is sorted again
    // A move past the sheet's edge would wrap positions round: it is refused.
    Put(SHEET1, L"B65536", L"last");
    SheetRange tooFar = On(SHEET1, L"B5:B65536");
    EXPECT_EQ(0, ShiftCells(&tooFar, 1, 0));
    EXPECT_EQ(L"last", TextAt(SHEET1, L"B65536"));
    EXPECT_EQ(L"five", TextAt(SHEET1, L"B7"));
}

TEST_F(ShiftCellsTest, RowRecordsMoveWithWholeRows)
{
    ASSERT_EQ(1, PutRowInfo(&Grid()->rows, 4, 0, 500));     // row 5
    ASSERT_EQ(1, PutRowInfo(&Grid()->rows, 9, 0, 900));     // row 10
    ASSERT_EQ(1, PutRowInfo(&Grid()->rows, 65535, 0, 700)); // the last row: pushed off
    InsertRows(5, 2);
    std::wstring rows;
    for (int i = 0; i < Grid()->rows.count; i++) {
        const RowInfo* r = (const RowInfo*)Grid()->rows.items[i];
        rows += std::to_wstring(r->row + 1) + L":" + std::to_wstring(r->height) + L" ";
    }
    EXPECT_EQ(L"7:500 12:900 ", rows);
    DeleteRows(5, 7);                   // row 7 goes with the deleted rows, row 12 becomes row 9
    ASSERT_EQ(1, Grid()->rows.count);
    EXPECT_EQ(8, ((const RowInfo*)Grid()->rows.items[0])->row);
}

TEST_F(ShiftCellsTest, ObjectsFollowTheirCellsByPlacement)
{
    // Move and size, lying wholly in rows 5 and 6; move and size, from row 2 to row 10;
    // move only, from row 10; a free-floating picture at row 12.
    int inDeleted = AddObject(0, OT_RECTANGLE, {1, 0, 4, 64}, {3, 0, 5, 128});
    int across = AddObject(1, OT_RECTANGLE, {1, 0, 1, 0}, {3, 0, 9, 128});
    int fixedSize = AddObject(2, OT_RECTANGLE, {1, 0, 9, 0}, {2, 512, 11, 0});
    int floating = AddObject(3, OT_PICTURE, {1, 0, 11, 0}, {2, 0, 13, 0});
    AddComment(SHEET1, L"A20", L"follows");
    RECT fixedBefore = Grid()->objects[fixedSize].rect;
    RECT floatingBefore = Grid()->objects[floating].rect;
    DeleteRows(5, 7);
    const DrawingObject* objects = Grid()->objects;
    EXPECT_EQ(L"B5+0/0 D5+0/0", Anchors(objects[inDeleted]));       // pinned to where the rows below now start
    EXPECT_EQ(objects[inDeleted].rect.top + 1, objects[inDeleted].rect.bottom);
    EXPECT_EQ(L"B2+0/0 D7+0/128", Anchors(objects[across]));
    EXPECT_EQ(L"B7+0/0", Anchors(objects[fixedSize]).substr(0, 6));
    EXPECT_EQ(fixedBefore.bottom - fixedBefore.top, objects[fixedSize].rect.bottom - objects[fixedSize].rect.top);
    EXPECT_EQ(fixedBefore.right - fixedBefore.left, objects[fixedSize].rect.right - objects[fixedSize].rect.left);
    EXPECT_EQ(L"B12+0/0 C14+0/0", Anchors(objects[floating]));
    EXPECT_EQ(floatingBefore.top, objects[floating].rect.top);
    EXPECT_EQ(L"A17=follows", CommentCells(SHEET1));
    const DrawingObject& comment = objects[Grid()->objectCount - 1];
    EXPECT_EQ(L"B17", DescribeCellPosition(comment.topLeft.row, comment.topLeft.column));
}

TEST_F(ShiftCellsTest, RulesObjectsChartsAndNamesAreRewritten)
{
    AddValidation(SHEET1, L"=A10+$B$10", {L"A8:A12"});
    AddConditionalFormat(SHEET1, L"=A10>0", {L"A1:A10"});
    DrawingObject box = {};
    box.type = OT_CHECK_BOX;
    DupString(&box.linkedCell, L"$C$10");
    DupString(&box.macro, L"=Sheet1!$D$10");
    ASSERT_LE(0, AppendDrawingObject(SHEET1, &box, OBJECT_COMPUTE_RECT));
    Sheet* chart = CurrentWorkbook()->sheets[CHART1];
    ASSERT_EQ(1, AllocZeroed(&chart->chart.series, sizeof(ChartSeries)));
    chart->chart.seriesCount = 1;
    DupString(&chart->chart.series[0].values, L"Sheet1!$B$6:$B$10");
    DupString(&chart->chart.series[0].categories, L"Sheet2!$A$6:$A$10");
    AddName(L"Total", L"=Sheet1!$A$10");
    AddName(L"Plain", L"=$A$10");           // unqualified: read on sheet 0
    AddName(L"Bare", L"Sheet1!A10");        // a definition without "="
    InsertRows(5, 2);
    const ValidationEntry& rule = Grid()->validations[0];
    EXPECT_STREQ(L"=A10+$B$12", rule.rule.formula1);    // its relative part follows its own ranges
    EXPECT_EQ(L"A10:A14", ValidationRanges(SHEET1, L"=A10+$B$12"));
    EXPECT_EQ(L"A7:A12,A1:A4", ConditionalRanges(SHEET1, L"=A10>0"));  // its formula is not rewritten
    EXPECT_STREQ(L"$C$12", Grid()->objects[0].linkedCell);
    EXPECT_STREQ(L"=Sheet1!$D$12", Grid()->objects[0].macro);
    EXPECT_STREQ(L"Sheet1!$B$8:$B$12", chart->chart.series[0].values);
    EXPECT_STREQ(L"Sheet2!$A$6:$A$10", chart->chart.series[0].categories);
    Workbook* book = CurrentWorkbook();
    EXPECT_STREQ(L"=Sheet1!$A$12", book->names[0].definition);
    EXPECT_STREQ(L"=$A$12", book->names[1].definition);
    EXPECT_STREQ(L"Sheet1!A12", book->names[2].definition);
    // With another sheet active, an unqualified reference in a name means sheet 0's cell and stays.
    book->activeSheet = SHEET2;
    SheetRange rows = On(SHEET2, L"A1:IV65534");
    ASSERT_EQ(1, ShiftCells(&rows, 2, 0));
    EXPECT_STREQ(L"=$A$12", book->names[1].definition);
    EXPECT_STREQ(L"=Sheet1!$A$12", book->names[0].definition);
}

TEST_F(ShiftCellsTest, ArrayFormulasAndMergedRangesMoveWhole)
{
    AddMerged(SHEET1, L"A6:B7");
    AddMerged(SHEET1, L"A3:A5");            // starts above the moved rows
    CellRange array = R(L"C5:C8");
    ASSERT_EQ(1, AddArrayFormulaRange(SHEET1, &array));
    Grid()->filterFlags = 1;
    Grid()->filterRange = R(L"A10:D20");
    InsertRows(5, 2);
    EXPECT_EQ(L"A8:B9,A3:A5", DescribeRanges(Grid()->mergedCount, Grid()->merged));
    EXPECT_EQ(L"C7:C10", DescribeRange(Grid()->arrayFormulas[0].range));
    EXPECT_EQ(L"A12:D22", DescribeRange(Grid()->filterRange));
    Grid()->filterFlags = 0;
}

TEST_F(ShiftCellsTest, ShiftRangeListSplitsAndMovesTheInsidePart)
{
    static const struct {
        const wchar_t* list;
        const wchar_t* moved;
        int rows, columns;
        const wchar_t* shifted;
    } cases[] = {
        {L"A1:A10", L"A5:IV65534", 2, 0, L"A7:A12,A1:A4"},
        {L"B2:D4", L"C1:C65534", 1, 0, L"C3:C5,B2:B4,D2:D4"},
        {L"B2:D4", L"E1:IV65536", 0, 1, L"B2:D4"},             // does not meet the moved range
        {L"A1:J10", L"D4:IV5", 0, 1, L"E4:K5,A1:C10,D1:J3,D6:J10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        int32_t count = 1;
        CellRange* ranges = NULL;
        ASSERT_EQ(1, AllocOrComplain(&ranges, sizeof(CellRange)));
        ranges[0] = R(c.list);
        SheetRange moved = On(SHEET1, c.moved);
        EXPECT_EQ(1, ShiftRangeList(&moved, c.rows, c.columns, &count, &ranges));
        EXPECT_EQ(c.shifted, DescribeRanges(count, ranges));
        FreeAndNull(&ranges);
    }
}

}  // namespace
