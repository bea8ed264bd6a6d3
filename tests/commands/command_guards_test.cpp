// The command guards: protection, parts of array formulas and of merged
// areas, hidden parts of merged areas, and the selection undo.
#include "commands/commands.h"
#include "resources/resource_ids.h"
#include "tests/common/cell_support.h"

namespace {

const wchar_t* const ProtectedText = L"Cell is protected.\nUnprotect sheet first.";
const wchar_t* const ArrayPartText = L"배열을 부분적으로 변경할 수 없습니다";
const wchar_t* const MergePartText = L"병합된 셀의 일부분을 변경할 수 없습니다";

class CommandGuardTest : public ModelTest {
protected:
    // The base SetUp runs before the workbook is created, and grid is taken last because it points
    // into that workbook's active sheet. The fixture borrows the pointer and doesn't free it.
    void SetUp() override
    {
        ModelTest::SetUp();
        ASSERT_TRUE(CreateWorkbook(NULL));
        grid = &ActiveSheet()->grid;
    }
    // An unlocked copy of the default format, as Format Cells would make it.
    uint16_t UnlockedXf()
    {
        // The record is copied by value, so clearing the lock bit leaves format 15 itself locked.
        // The protection test relies on that for its empty cells.
        XfRecord record = CurrentWorkbook()->xfs[15];
        record.flags &= ~XF_LOCKED;
        uint16_t index = 0;
        // EXPECT is used because gtest's ASSERT macros can't be used in a function that returns a
        // value.
        EXPECT_TRUE(FindOrAddXf(&record, &index));
        return index;
    }
    GridBody* grid = nullptr;
};

struct GuardCase {
    const wchar_t* name;
    const wchar_t* range;   // the range the guard is asked about
    // Serves both as the guard's expected return value and as the expected number of message
    // boxes, so a refusal must be reported exactly once.
    int refused;
};

TEST_F(CommandGuardTest, ProtectionRefusesTheFirstLockedPositionOnAProtectedSheet)
{
    uint16_t unlocked = UnlockedXf();
    // The four cells are filled while the sheet is still unprotected, so the setup doesn't depend
    // on how cell entry treats protection.
    for (const wchar_t* cell : {L"B2", L"C2", L"B3", L"C3"}) {
        CellRange at = R(cell);
        ASSERT_TRUE(EnterCellText(0, at.firstRow, at.firstColumn, L"1", unlocked));
    }
    grid->viewFlags |= SVF_PROTECTED;
    // B2:D3 differs from the first case by D2 and D3, which hold no cell and so count with the
    // locked default format. Column E has 65536 such positions and must still give one box, not
    // one for each.
    static const GuardCase cases[] = {
        {L"every cell unlocked", L"B2:C3", 0},
        {L"one empty default cell added", L"B2:D3", 1},
        {L"an empty cell alone", L"A1", 1},
        {L"a whole column", L"E1:E65536", 1},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearMessageBoxes();
        SheetRange range = On(0, c.range);
        EXPECT_EQ(RejectProtectedCellEdit(&range), c.refused);
        EXPECT_EQ(CountMessageBoxes(ProtectedText), c.refused);
    }
    grid->viewFlags &= ~SVF_PROTECTED;
    SheetRange locked = On(0, L"A1:D9");
    EXPECT_EQ(RejectProtectedCellEdit(&locked), 0) << "an unprotected sheet allows locked cells";
}

TEST_F(CommandGuardTest, ArrayAndMergeGuardsRefuseOnlyPartsOfTheirEntries)
{
    CellRange array = R(L"B2:C3");
    CellRange merged = R(L"E5:F6");
    ASSERT_TRUE(AddArrayFormulaRange(0, &array));
    ASSERT_TRUE(AddMergedRange(0, &merged));
    static const struct {
        const wchar_t* range;
        // A partial guard refuses when the range cuts through an entry, an any guard as soon as it
        // touches one. C3 is one of the array's four cells, so both array columns are 1, while
        // A1:D4 holds the array whole and is 0, 1. F6:G7 shares just F6 with the merge E5:F6.
        int partialArray, arrayInRange, partialMerge, anyMerge;
    } cases[] = {
        // range        partial array, any array, partial merge, any merge
        {L"B2:C3",      0, 1, 0, 0},
        {L"A1:D4",      0, 1, 0, 0},
        {L"C3",         1, 1, 0, 0},
        {L"C1:C9",      1, 1, 0, 0},
        {L"D2",         0, 0, 0, 0},
        {L"E5:F6",      0, 0, 0, 1},
        {L"A1:Z99",     0, 1, 0, 1},
        {L"F6:G7",      0, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.range, c.range + wcslen(c.range)));
        SheetRange range = On(0, c.range);
        ClearMessageBoxes();
        EXPECT_EQ(RejectPartialArrayEdit(&range), c.partialArray);
        EXPECT_EQ(RejectArrayInRange(&range), c.arrayInRange);
        // Both array guards show the same text, so their boxes add up: 2 for C3, 1 for A1:D4, 0
        // for D2.
        EXPECT_EQ(CountMessageBoxes(ArrayPartText), c.partialArray + c.arrayInRange);
        ClearMessageBoxes();
        EXPECT_EQ(RejectPartialMergeEdit(&range), c.partialMerge);
        // The silent form must give the same answer as the warning form. For A1:Z99 it returns 1
        // while the count below stays 0.
        EXPECT_EQ(RejectMergedCellsInRange(&range, MERGE_SILENT), c.anyMerge);
        EXPECT_EQ(CountMessageBoxes(MergePartText), c.partialMerge) << "the silent form shows nothing";
        // Without this the partial guard's box would be counted again: F6:G7 would show 2 boxes
        // where the warning form adds 1.
        ClearMessageBoxes();
        EXPECT_EQ(RejectMergedCellsInRange(&range, MERGE_WARN), c.anyMerge);
        EXPECT_EQ(CountMessageBoxes(MergePartText), c.anyMerge);
    }
}

TEST_F(CommandGuardTest, PartlyHiddenMergeCountsHiddenRowsAndColumnsInsideTheRange)
{
    CellRange merged = R(L"B2:C5");
    ASSERT_TRUE(AddMergedRange(0, &merged));
    // Rows are zero-based, so hideRow(2) hides sheet row 3. A failed ASSERT in here leaves the
    // lambda, not the test.
    auto hideRow = [&](int row) { ASSERT_TRUE(PutRowInfo(&grid->rows, row, ROW_HIDDEN, 255)); };
    SheetRange whole = On(0, L"A1:D9");
    EXPECT_EQ(RejectPartlyHiddenMerge(&whole), 0) << "nothing hidden";
    hideRow(2);
    EXPECT_EQ(RejectPartlyHiddenMerge(&whole), 1) << "one of four rows hidden";
    // The merge covers row indexes 1 to 4, but this range cuts it down to index 2, which is
    // hidden. What remains is wholly hidden, so it isn't partly hidden.
    SheetRange lower = On(0, L"A3:D3");
    EXPECT_EQ(RejectPartlyHiddenMerge(&lower), 0) << "inside the range the only row is hidden";
    for (int row : {1, 3, 4}) hideRow(row);
    EXPECT_EQ(RejectPartlyHiddenMerge(&whole), 0) << "every row hidden";
    // The boxes aren't cleared between the four calls, so this total shows that the one refusal,
    // with row 3 alone hidden, was also the one message.
    EXPECT_EQ(CountMessageBoxes(MergePartText), 1);
}

TEST_F(CommandGuardTest, ActiveCellArrayEditPassesOnlyWhenTheWholeArrayIsSelected)
{
    CellRange array = R(L"B2:C3");
    ASSERT_TRUE(AddArrayFormulaRange(0, &array));
    // Zero-based row and column, so this is B2, the top left cell of the array.
    grid->activeCell = {1, 1};
    static const struct {
        const wchar_t* selection;
        // The selection has to equal the array. A1:D4 contains all of B2:C3 and is still refused,
        // unlike in the range guard RejectPartialArrayEdit, which accepts it.
        int refused;
    } cases[] = {{L"B2:C3", 0}, {L"B2", 1}, {L"A1:D4", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.selection, c.selection + wcslen(c.selection)));
        ClearMessageBoxes();
        grid->selection = R(c.selection);
        EXPECT_EQ(RejectActiveCellArrayEdit(), c.refused);
        EXPECT_EQ(CountMessageBoxes(ArrayPartText), c.refused);
    }
    grid->activeCell = {5, 5};
    grid->selection = R(L"F6");
    EXPECT_EQ(RejectActiveCellArrayEdit(), 0) << "an active cell outside every array";
}

TEST_F(CommandGuardTest, SelectionUndoOfClearingStopsAtTheLastUsedRow)
{
    // Row index 2 is A3, the one filled cell, which makes row 3 the last used row of the sheet.
    ASSERT_TRUE(EnterCellText(0, 2, 0, L"x"));
    grid->selection = R(L"A1:B65536");
    ASSERT_TRUE(PushSelectionUndo(UNDO_CLEAR));
    ASSERT_TRUE(PushSelectionUndo(UNDO_ENTRY));
    // Fatal on purpose, because the next lines index records 0 and 1. Both were pushed for the
    // same selection, so the difference in their last rows comes from the undo type alone.
    ASSERT_EQ(UndoStack.count, 2);
    EXPECT_EQ(UndoStack.records[0].block.range.range.lastRow, 2) << "clearing saves rows 1 to 3 only";
    EXPECT_EQ(UndoStack.records[1].block.range.range.lastRow, 65535) << "an entry saves the whole selection";
}

}  // namespace
