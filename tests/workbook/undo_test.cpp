// The undo stack and undo execution: the limit of records, what a record owns
// and frees, the Undo item's label, the formula-bar pass-through, and a round
// trip per kind of action: act, undo, and find the workbook as it was.
#include "tests/common/allocation_failures.h"
#include "tests/workbook/block_test_support.h"

#include <commctrl.h>

#include <functional>

namespace {

// Undo is tested by comparing text snapshots of a whole workbook and counts of live memory blocks.
// FillSheet builds a workbook whose cells, names and sheets refer to one another, a test pushes a
// record and then changes the workbook, and ExecuteUndo has to restore the snapshot. The record
// must be pushed before the change, because it saves what the change destroys. The tests share the
// global UndoStack, whose newest record Top returns so that a test can add what the push leaves
// out.
class UndoTest : public BlockTest {
protected:
    void SetUp() override
    {
        BlockTest::SetUp();
        FillSheet();
    }

    void TearDown() override
    {
        // These globals are not part of the workbook, so they are cleared here to keep one test's
        // edit mode and windows from reaching the next.
        EditMode = EDIT_NONE;
        MainChildWindows.formulaBar = NULL;
        MainChildWindows.toolbar = NULL;
        BlockTest::TearDown();
    }

    // Sheet1 holds cells, formats, a row and a column record, a merged range,
    // a comment and both kinds of rules; Sheet2 refers to it.
    void FillSheet()
    {
        // A copy of format 15 with another font gives a second format. Its index lands in bold,
        // which the tests use wherever a cell's format has to differ.
        XfRecord xf = CurrentWorkbook()->xfs[15];
        xf.font = 1;
        ASSERT_EQ(1, FindOrAddXf(&xf, &bold));
        Put(SHEET1, L"A1", L"1");
        // This chain of references (A2 on A1, C5 on both, Sheet2 on D8 and on the name) makes a
        // wrongly restored position or value show up in other cells too.
        Put(SHEET1, L"A2", L"=A1+1");
        Put(SHEET1, L"B3", L"text", bold);
        Put(SHEET1, L"C5", L"=SUM(A1:A2)");
        Put(SHEET1, L"D8", L"8");
        // An empty text with a format makes a cell that carries nothing but its format, which undo
        // has to bring back as well.
        Put(SHEET1, L"E2", L"", bold);
        ASSERT_EQ(1, SetColumnInfo(&Grid()->columns, 1, 0, 3000, 15));
        AddMerged(SHEET1, L"B6:C6");
        AddComment(SHEET1, L"D8", L"note");
        AddValidation(SHEET1, L"=v", {L"A1:A4"});
        AddConditionalFormat(SHEET1, L"=c", {L"B1:B9"});
        AddName(L"Rate", L"=Sheet1!$A$1");
        Put(SHEET2, L"A1", L"=Sheet1!D8*2");
        Put(SHEET2, L"A2", L"=Rate*3");
        // The last column gets a cell and, below, a width, so that inserting a column has
        // something to push off the sheet.
        Put(SHEET1, L"IV3", L"last");
        ASSERT_EQ(1, SetColumnInfo(&Grid()->columns, 255, 0, 999, 15));
        DupString(&CurrentWorkbook()->sheets[CHART1]->chart.title, L"Sales");
        Grid()->selection = R(L"A1");
        // Rows fitted as entries fit them, then one set by hand.
        SheetRange rows = On(SHEET1, L"A1:IV8");
        // No undo record is pushed here, so the stack is still empty when a test begins.
        ASSERT_EQ(1, AutofitRowHeights(&rows, ROWS_NO_UNDO));
        // This must follow the autofit, which would replace the height. The "row height" trip
        // relies on 600 differing from the fitted one.
        ASSERT_EQ(1, PutRowInfo(&Grid()->rows, 2, ROW_SET_BY_HAND, 600));
    }

    // Everything of the workbook an undo must bring back.
    static std::wstring WorkbookSnapshot()
    {
        Workbook* book = CurrentWorkbook();
        std::wstring text;
        for (int s = 0; s < book->sheetCount; s++) {
            Sheet* sheet = book->sheets[s];
            text += L"sheet " + std::to_wstring(s) + L" kind " + std::to_wstring(sheet->kind) + L" shown " +
                    std::to_wstring(sheet->visibility) + L"\n";
            // A chart sheet has no cells to describe, so its title stands for its content.
            if (sheet->kind == SK_CHART)
                text += L"chart " + std::wstring(sheet->chart.title ? sheet->chart.title : L"(none)") + L"\n";
            else
                text += Snapshot(s);
        }
        for (int i = 0; i < book->nameCount; i++) {
            const DefinedName* n = &book->names[i];
            // A name without a definition is written as an empty text, because building a string
            // from a null pointer is not allowed.
            text += L"name " + std::wstring(n->name) + L"=" + (n->definition ? n->definition : L"") + L" scope " +
                    std::to_wstring(n->scope) + L" flags " + std::to_wstring(n->flags) + L"\n";
        }
        return text;
    }

    // Valid only while the stack holds a record. Fetch it again after a push, since a full stack
    // moves its records down.
    static UndoRecord* Top() { return &UndoStack.records[UndoStack.count - 1]; }

    uint16_t bold = 0;
};

// Deletes whole rows (1-based) as the command does, saving its record first.
void DeleteRowsWithUndo(int first, int last)
{
    SheetRange rows = {SHEET1, {(uint16_t)(first - 1), 0, (uint16_t)(last - 1), 255}};
    // The push saves the cells and has to come before the deletion. Row records are not part of it
    // and are saved separately below.
    ASSERT_EQ(1, PushRangeUndo(UNDO_DELETE_ROWS, &rows));
    UndoStack.records[UndoStack.count - 1].actionRange = rows.range;
    SaveUndoRowInfo(&rows);
    DeleteCellsInRange(&rows);
    ClearRangeForPaste(&rows, PASTE_ALL);
    // `last` is 1-based and so is also the 0-based index of the first row after the deleted ones.
    // For rows 3 to 4 the moved part starts at index 4 and shifts by -2.
    SheetRange below = {SHEET1, {(uint16_t)last, 0, 65535, 255}};
    ShiftCells(&below, -(last - first + 1), 0);
}

TEST_F(UndoTest, EveryKindOfActionIsUndoneToTheSameWorkbook)
{
    // A trip's action pushes exactly one record, itself or through the command it calls, and
    // changes something the snapshot shows. A new kind of action can be added to the table on
    // those terms.
    struct RoundTrip {
        const char* name;
        // For the insert trips that push a bare record the selection covers just the inserted
        // cells, as with A2:IV4 for three rows. It is the only place where their extent is given,
        // so it must be set before the push.
        const wchar_t* selection;   // selected before the action
        std::function<void()> act;
    };
    const RoundTrip trips[] = {
        {"entry", L"A1", [this]() {
             SheetRange a2 = On(SHEET1, L"A2");
             ASSERT_EQ(1, PushRangeUndo(UNDO_ENTRY, &a2));
             Put(SHEET1, L"A2", L"changed");
         }},
        {"clear", L"A1", [this]() {
             SheetRange all = On(SHEET1, L"A1:E8");
             ASSERT_EQ(1, PushRangeUndo(UNDO_CLEAR, &all));
             DeleteCellsInRange(&all);
             ClearRangeForPaste(&all, PASTE_ALL);
         }},
        {"paste", L"A1", [this]() {
             SheetRange to = On(SHEET1, L"A1:B2");
             ASSERT_EQ(1, PushRangeUndo(UNDO_PASTE, &to));
             CellBlock block;
             SheetRange from = On(SHEET2, L"A1:B2");
             // The source is copied into a block before the target is cleared, and the block is
             // the caller's to free after pasting.
             ASSERT_EQ(1, MakeCellBlock(&block, &from, BLOCK_KEEP_HIDDEN));
             ClearRangeForPaste(&to, PASTE_ALL);
             PasteBlock(&block, &to, PASTE_ALL, 0, PASTE_MARK_DEPENDENTS, PASTE_OP_NONE, PASTE_BLANKS);
             FreeCellBlock(&block);
         }},
        {"delete rows", L"A1", [this]() { DeleteRowsWithUndo(3, 4); }},
        {"delete columns", L"A1", [this]() {
             SheetRange columns = On(SHEET1, L"E1:E65536");
             ASSERT_EQ(1, PushRangeUndo(UNDO_DELETE_COLUMNS, &columns));
             // The push does not fill in the range acted on, so the action stores it itself.
             Top()->actionRange = columns.range;
             SaveColumnInfosToUndo(&columns);
             DeleteCellsInRange(&columns);
             ClearRangeForPaste(&columns, PASTE_ALL);
             SheetRange right = On(SHEET1, L"F1:IV65536");
             ShiftCells(&right, 0, -1);
         }},
        {"delete worksheet", L"A1", [this]() {
             SheetRange all = On(SHEET1, L"A1:IV65536");
             ASSERT_EQ(1, PushRangeUndo(UNDO_DELETE_WORKSHEET, &all));
             // The cells saved by the push do not include row heights or column widths, so a
             // deleted sheet needs these two calls as well.
             SaveUndoRowInfo(&all);
             SaveColumnInfosToUndo(&all);
             ASSERT_EQ(1, DeleteActiveSheet());
         }},
        {"delete chart sheet", L"A1", [this]() {
             Sheet* chart = CurrentWorkbook()->sheets[CHART1];
             ASSERT_EQ(1, PushUndoRecord(CHART1, UNDO_DELETE_CHART));
             // The record gets its own copy of the chart while the sheet still exists.
             ASSERT_EQ(1, CopyChartRecord(&Top()->chart, &chart->chart));
             // The deletion works on the active sheet, so the chart sheet has to be made active
             // first.
             ActivateSheet(CHART1);
             ASSERT_EQ(1, DeleteActiveSheet());
         }},
        {"insert cells down", L"A2:B3", [this]() {
             ASSERT_EQ(1, PushUndoRecord(SHEET1, UNDO_INSERT_CELLS));  // no block when shifted down
             // Direction 1 stands for a vertical shift and 0 for a horizontal one, both here and
             // in the delete trips.
             Top()->shiftDirection = 1;
             // The strip stops two rows short of the sheet's end: row 65534 moved by 2 reaches
             // 65536, the last row.
             SheetRange strip = On(SHEET1, L"A2:B65534");
             ShiftCells(&strip, 2, 0);
         }},
        {"insert cells right", L"A5:A6", [this]() {
             ASSERT_EQ(1, PushUndoRecord(SHEET1, UNDO_INSERT_CELLS));
             Top()->shiftDirection = 0;
             SheetRange strip = On(SHEET1, L"A5:IU6");
             ShiftCells(&strip, 0, 1);
         }},
        {"insert rows", L"A2:IV4", [this]() {
             ASSERT_EQ(1, PushUndoRecord(SHEET1, UNDO_INSERT_ROWS));
             SheetRange rows = On(SHEET1, L"A2:IV65533");
             ShiftCells(&rows, 3, 0);
         }},
        {"insert columns", L"B1:B65536", [this]() {
             // Column IV has no place to move to, so its cell and width are saved and removed
             // before the shift. The moved range then ends at IU.
             SheetRange pushedOff = On(SHEET1, L"IV1:IV65536");
             ASSERT_EQ(1, PushRangeUndo(UNDO_INSERT_COLUMNS, &pushedOff));
             Top()->actionRange = pushedOff.range;
             SaveColumnInfosToUndo(&pushedOff);
             DeleteCellsInRange(&pushedOff);
             DeleteColumnInfoRange(&pushedOff);
             SheetRange columns = On(SHEET1, L"B1:IU65536");
             ShiftCells(&columns, 0, 1);
         }},
        {"insert worksheet", L"A1", [this]() { ASSERT_EQ(1, InsertSheet(1, NULL, SK_WORKSHEET, SHEET_PUSH_UNDO)); }},
        {"insert chart sheet", L"A1", [this]() { ASSERT_EQ(1, InsertSheet(0, NULL, SK_CHART, SHEET_PUSH_UNDO)); }},
        {"insert macro sheet", L"A1", [this]() { ASSERT_EQ(1, InsertSheet(6, NULL, SK_MACRO, SHEET_PUSH_UNDO)); }},
        {"insert name", L"A1", [this]() {
             ASSERT_EQ(1, PushUndoRecord(SHEET1, UNDO_INSERT_NAME));
             // Read before the name is added, the count is the index the new name will get.
             Top()->nameIndex = (uint16_t)CurrentWorkbook()->nameCount;
             AddName(L"Fresh", L"=Sheet1!$D$8");
         }},
        {"update name", L"A1", [this]() {
             DefinedName* name = &CurrentWorkbook()->names[0];
             ASSERT_EQ(1, PushUndoRecord(SHEET1, UNDO_UPDATE_NAME));
             Top()->nameIndex = 0;
             Top()->nameScope = name->scope;
             Top()->formulaText = name->definition;     // the old text passes to the record
             // The text now belongs to the record. Without this line the name and the record would
             // both own it, and it would be freed twice.
             name->definition = NULL;
             DupString(&name->definition, L"=Sheet1!$D$8");
             name->scope = 2;
             RefreshNameUsers(name->name);
         }},
        {"delete name", L"A1", [this]() {
             Workbook* book = CurrentWorkbook();
             ASSERT_EQ(1, PushUndoRecord(SHEET1, UNDO_DELETE_NAME));
             Top()->nameIndex = 0;
             Top()->nameFlags = book->names[0].flags;
             Top()->nameText = book->names[0].name;
             Top()->formulaText = book->names[0].definition;
             RefreshNameUsers(L"Rate");      // while the name still exists
             book->names[0].name = book->names[0].definition = NULL;
             // Rate is the only name in the workbook, so removing index 0 leaves none.
             book->nameCount = 0;
         }},
        {"cell format", L"A1:B3", [this]() {
             SheetRange selection = On(SHEET1, L"A1:B3");
             ASSERT_EQ(1, PushRangeUndo(UNDO_CELL_FORMAT, &selection));
             // The texts stay as they were and only the formats change. B1 did not exist before,
             // so undo has to remove it and not just reset its format.
             Put(SHEET1, L"A1", L"1", bold);
             Put(SHEET1, L"B3", L"text", 15);
             Put(SHEET1, L"B1", L"", bold);
         }},
        {"cell format of whole columns", L"B1:B65536", [this]() {
             SheetRange columns = On(SHEET1, L"B1:B65536");
             ASSERT_EQ(1, PushRangeUndo(UNDO_CELL_FORMAT, &columns));
             // Whole-column formatting also changes the column's own record, which the saved cells
             // do not cover.
             SaveColumnInfosToUndo(&columns);
             ASSERT_EQ(1, SetColumnInfo(&Grid()->columns, 1, 0, 3000, bold));
             Put(SHEET1, L"B3", L"text", 15);
         }},
        {"row height", L"A1", [this]() {
             // Row 3 is the one set to 600 by hand, so fitting it changes its height. The call
             // pushes its own record.
             SheetRange row = On(SHEET1, L"A3:IV3");
             ASSERT_EQ(1, AutofitRowHeights(&row, ROWS_PUSH_UNDO));
         }},
        {"hide rows", L"A1", [this]() {
             SheetRange rows = On(SHEET1, L"A5:IV6");
             ASSERT_EQ(1, PushRowUndo(UNDO_HIDE_ROWS, &rows));
             ASSERT_EQ(1, PutRowInfo(&Grid()->rows, 4, ROW_HIDDEN, 255));
             ASSERT_EQ(1, PutRowInfo(&Grid()->rows, 5, ROW_HIDDEN, 255));
         }},
        {"column width", L"A1", [this]() {
             // Column B has a width record and C has none, so undo must restore the one and take
             // the other away.
             SheetRange columns = On(SHEET1, L"B1:C65536");
             ASSERT_EQ(1, PushUndoRecord(SHEET1, UNDO_COLUMN_WIDTH));
             Top()->actionRange = columns.range;
             SaveColumnInfosToUndo(&columns);
             ASSERT_EQ(1, SetColumnInfo(&Grid()->columns, 1, 0, 5000, 15));
             ASSERT_EQ(1, SetColumnInfo(&Grid()->columns, 2, COLUMN_HIDDEN, 5000, 15));
         }},
        {"view state", L"A1", [this]() {
             // Nothing is saved beyond the push here: the record itself has to hold the sheet's
             // name, zoom, flags, split and active cell.
             ASSERT_EQ(1, PushUndoRecord(SHEET1, UNDO_ZOOM));
             Sheet* sheet = CurrentWorkbook()->sheets[SHEET1];
             sheet->zoom = 200;
             wcscpy(sheet->name, L"Renamed");
             // Flipping the flags changes them whatever they were, where setting them might change
             // nothing.
             Grid()->viewFlags ^= SVF_GRIDLINES | SVF_FROZEN;
             Grid()->split = {4, 2};
             Grid()->activeCell = {9, 9};
         }},
        {"protection", L"A1", [this]() {
             ASSERT_EQ(1, PushUndoRecord(SHEET1, UNDO_PROTECTION));
             Grid()->password = 0x1234;
             Grid()->viewFlags |= SVF_PROTECTED;
         }},
        {"sort", L"A1", [this]() {
             SheetRange range = On(SHEET1, L"A1:A2");
             ASSERT_EQ(1, PushRangeUndo(UNDO_SORT, &range));
             // The sort is imitated by exchanging the two cells, with the formula pointing the
             // other way.
             Put(SHEET1, L"A1", L"=A2+1");
             Put(SHEET1, L"A2", L"1");
         }},
        {"delete cells up", L"B2:B3", [this]() {
             SheetRange cells = On(SHEET1, L"B2:B3");
             ASSERT_EQ(1, PushRangeUndo(UNDO_DELETE_CELLS, &cells));
             Top()->shiftDirection = 1;
             DeleteCellsInRange(&cells);
             ClearRangeForPaste(&cells, PASTE_ALL);
             SheetRange below = On(SHEET1, L"B4:B65536");
             ShiftCells(&below, -2, 0);
         }},
        {"delete cells left", L"E1:E3", [this]() {
             SheetRange cells = On(SHEET1, L"E1:E3");
             ASSERT_EQ(1, PushRangeUndo(UNDO_DELETE_CELLS, &cells));
             Top()->shiftDirection = 0;
             DeleteCellsInRange(&cells);
             ClearRangeForPaste(&cells, PASTE_ALL);
             // The row's remaining cells include IV3, which moves to IU3 and must find its way
             // back.
             SheetRange right = On(SHEET1, L"F1:IV3");
             ShiftCells(&right, 0, -1);
         }},
        {"edit comment", L"A1", [this]() {
             SheetRange cell = On(SHEET1, L"D8");
             ASSERT_EQ(1, PushRangeUndo(UNDO_EDIT_COMMENT, &cell));
             RemoveCommentsIn(&cell);
             AddComment(SHEET1, L"D8", L"rewritten");
         }},
        {"hide sheet", L"A1", [this]() {
             ASSERT_EQ(1, PushUndoRecord(SHEET2, UNDO_HIDE_SHEET));
             HideSheet(SHEET2, 1);
         }},
        {"validation", L"A1", [this]() {
             SheetRange range = On(SHEET1, L"A1:B4");
             ASSERT_EQ(1, PushRangeUndo(UNDO_VALIDATION, &range));
             // The existing rule covers A1:A4, inside the range, so it loses its cells before the
             // new one is added.
             RemoveRangeFromValidation(&range);
             AddValidation(SHEET1, L"=new", {L"A1:B4"});
         }},
        {"conditional format", L"A1", [this]() {
             SheetRange range = On(SHEET1, L"B2:B3");
             ASSERT_EQ(1, PushRangeUndo(UNDO_CONDITIONAL_FORMAT, &range));
             // Taking B2:B3 out of B1:B9 leaves B1 and B4:B9, and undo has to give the single
             // range again.
             RemoveConditionalFormatsIn(&range);
             AddConditionalFormat(SHEET1, L"=new", {L"B2:B3"});
         }},
    };
    for (const auto& trip : trips) {
        SCOPED_TRACE(trip.name);
        // A fresh model for each trip keeps a failed undo from spoiling the trips after it. Only
        // FormulaTest's set-up is repeated, followed by the same filling.
        ResetModelState();
        FormulaTest::SetUp();
        FillSheet();
        // Selected before the snapshot, so the selection counts as part of the state to return to.
        Grid()->selection = R(trip.selection);
        std::wstring before = WorkbookSnapshot();
        int records = UndoStack.count;
        trip.act();
        // A fatal assertion inside the lambda leaves only the lambda, so the test has to ask for
        // the failure itself.
        if (HasFatalFailure()) return;
        ASSERT_EQ(records + 1, UndoStack.count);
        // An action without effect would pass the comparison after undo for no reason, so the
        // change is checked first.
        EXPECT_NE(before, WorkbookSnapshot());
        ExecuteUndo();
        EXPECT_EQ(records, UndoStack.count);
        EXPECT_EQ(before, WorkbookSnapshot());
        // Chart sheets have no cell grid to check.
        for (int s = 0; s < CurrentWorkbook()->sheetCount; s++) {
            if (CurrentWorkbook()->sheets[s]->kind != SK_CHART) ExpectConsistentSheet(s);
        }
    }
}

// Undoing a Clear while memory runs out: after the one box the workbook is as
// it was before the undo and the record is still on the stack (so a later
// undo can bring the cells back), or the undo went through whole.
TEST_F(UndoTest, OutOfMemoryUndoingAClearKeepsTheRecordAndTheCells)
{
    const std::wstring filled = WorkbookSnapshot();
    std::wstring cleared;
    // The filled sheet cleared with its undo record pushed.
    auto clear = [&] {
        SheetRange all = On(SHEET1, L"A1:E8");
        ASSERT_EQ(1, PushRangeUndo(UNDO_CLEAR, &all));
        DeleteCellsInRange(&all);
        ClearRangeForPaste(&all, PASTE_ALL);
        cleared = WorkbookSnapshot();
        ASSERT_NE(filled, cleared);
    };
    // This first run without failures records the cleared snapshot that the check compares with.
    clear();
    ResetModelState();
    // Counted with no workbook alive, this is the level memory must fall back to once a run's
    // workbook has been freed.
    const long empty = CountLiveBlocks();
    RunEachAllocationFailing({
        .prepare =
            [&] {
                // Tearing down and setting up again gives each run the same starting workbook,
                // whatever the failed undo before it left.
                TearDown();
                SetUp();
                clear();
            },
        .act = [] { ExecuteUndo(); },
        .check =
            [&](AllocationFailureRun& run) {
                // Without a failed allocation the undo must be complete: the record is used up and
                // the cells are back.
                if (!run.failed) {
                    EXPECT_EQ(0, UndoStack.count);
                    EXPECT_EQ(filled, WorkbookSnapshot());
                    return;
                }
                ASSERT_EQ(1, UndoStack.count);
                EXPECT_EQ(UNDO_CLEAR, Top()->type);
                EXPECT_EQ(cleared, WorkbookSnapshot());
                ExecuteUndo();  // the record kept brings the cells back
                EXPECT_EQ(filled, WorkbookSnapshot());
                // The cells put back keep index entries the model owns: only
                // freeing the workbook tells a leak from them.
                ResetModelState();
                run.expectedHeld = empty;
            },
        .limit = 400,
    });
}

// Deleting a sheet that defined names and other sheets' formulas refer to,
// while memory runs out: after the one box a recalculation gives the workbook
// a deletion without failure gives.
TEST_F(UndoTest, OutOfMemoryDeletingAReferredSheetLeavesARecalculationRight)
{
    // For the first build the fixture's own set-up has already run; later ones must replace the
    // workbook the last run used.
    auto build = [&](int first) {
        if (!first) {
            TearDown();
            SetUp();
        }
        // Far reaches the deleted sheet through a name, Sheet2 uses Far, and MY_SHEET uses Sheet2.
        // The loss of Sheet1 therefore has to pass through names and a further sheet to reach the
        // last cell.
        AddName(L"Far", L"=Sheet1!$D$8+1");
        Put(SHEET2, L"B1", L"=Far*2");
        Put(SHEET2, L"B2", L"=Sheet2!A2+Rate");
        Put(MY_SHEET, L"A1", L"=Rate+Sheet2!B1");
        for (int s = 0; s < CurrentWorkbook()->sheetCount; s++) {
            if (CurrentWorkbook()->sheets[s]->kind != SK_CHART) Snapshot(s);  // every value computed
        }
        ActivateSheet(SHEET1);
    };
    build(1);
    ASSERT_EQ(1, DeleteActiveSheet());
    // A deletion without failures supplies the values that the runs with a failed allocation must
    // also reach.
    const std::wstring deleted = WorkbookSnapshot();
    ResetModelState();
    const long empty = CountLiveBlocks();
    int result = 0;
    RunEachAllocationFailing({
        .prepare = [&] { build(0); },
        .act = [&] { result = DeleteActiveSheet(); },
        .check =
            [&](AllocationFailureRun& run) {
                // The result is 1 only when no allocation failed, yet the next line wants the same
                // workbook in both cases.
                EXPECT_EQ(!run.failed, result);
                EXPECT_EQ(deleted, WorkbookSnapshot());
                // The sheet is gone even after the box: only freeing the
                // workbook tells a leak from what the deletion freed.
                ResetModelState();
                run.expectedHeld = empty;
            },
        .limit = 400,
    });
}

TEST_F(UndoTest, TheSeventeenthPushFreesTheOldest)
{
    // The count includes the filled workbook, so later differences come from the undo records
    // alone.
    long before = CountLiveBlocks();
    SheetRange cells = On(SHEET1, L"A1:D8");
    for (int i = 0; i < UNDO_LIMIT; i++) {
        ASSERT_EQ(1, PushRangeUndo(UNDO_ENTRY, &cells));
        Top()->nameScope = (uint16_t)i;     // tells the records apart
    }
    long sixteen = CountLiveBlocks();
    long oneBlock = (sixteen - before) / UNDO_LIMIT;
    // The records must own memory, or the equal counts after the extra push would prove nothing.
    ASSERT_LT(0, oneBlock);
    ASSERT_EQ(1, PushRangeUndo(UNDO_CLEAR, &cells));
    EXPECT_EQ(UNDO_LIMIT, UndoStack.count);
    // The records moved down by one, so the second one pushed, marked 1, is now at the bottom.
    EXPECT_EQ(1, UndoStack.records[0].nameScope);          // the first one pushed is gone
    EXPECT_EQ(UNDO_CLEAR, Top()->type);
    // The new record saves the same range as the one dropped, so what is added and what is freed
    // cancel out.
    EXPECT_EQ(sixteen, CountLiveBlocks());                  // its block was freed
    FreeUndoStack();
    EXPECT_EQ(0, UndoStack.count);
    EXPECT_EQ(before, CountLiveBlocks());
}

TEST_F(UndoTest, RecordsOfEveryTypeInAnyOrderFreeExactlyWhatTheyOwn)
{
    long before = CountLiveBlocks();
    SheetRange cells = On(SHEET1, L"A1:E9");
    uint32_t seed = 12345;
    for (int i = 0; i < 5 * UNDO_TYPE_COUNT; i++) {
        // The fixed seed repeats the same sequence in every run, so a failure can be reproduced.
        // The type comes from the upper bits because the low bits of such a generator repeat after
        // a short period.
        seed = seed * 1103515245u + 12345u;
        int type = (int)((seed >> 16) % UNDO_TYPE_COUNT);
        SCOPED_TRACE(type);
        // The cases are grouped by what a record is given to own: nothing, a chart, texts, rows,
        // columns or a block of cells. Five rounds push far more than the stack holds, so records
        // are freed both by eviction and by the final call.
        switch (type) {
        case UNDO_INSERT_CELLS: case UNDO_INSERT_ROWS: case UNDO_INSERT_WORKSHEET: case UNDO_INSERT_NAME:
        case UNDO_ZOOM: case UNDO_HIDE_SHEET:
            ASSERT_EQ(1, PushUndoRecord(SHEET1, type));     // nothing saved besides the view state
            break;
        case UNDO_DELETE_CHART:
            ASSERT_EQ(1, PushUndoRecord(CHART1, type));
            ASSERT_EQ(1, CopyChartRecord(&Top()->chart, &CurrentWorkbook()->sheets[CHART1]->chart));
            break;
        case UNDO_UPDATE_NAME:
            ASSERT_EQ(1, PushUndoRecord(SHEET1, type));
            // The record gets a copy, since the workbook keeps its own name and will free that
            // itself.
            DupString(&Top()->formulaText, L"=Sheet1!$A$1");
            break;
        case UNDO_DELETE_NAME:
            ASSERT_EQ(1, PushUndoRecord(SHEET1, type));
            DupString(&Top()->nameText, L"Rate");
            DupString(&Top()->formulaText, L"=Sheet1!$A$1");
            break;
        case UNDO_ROW_HEIGHT: case UNDO_HIDE_ROWS: case UNDO_UNHIDE_ROWS:
            ASSERT_EQ(1, PushRowUndo(type, &cells));
            break;
        case UNDO_COLUMN_WIDTH: case UNDO_HIDE_COLUMNS: case UNDO_UNHIDE_COLUMNS:
            ASSERT_EQ(1, PushUndoRecord(SHEET1, type));
            SaveColumnInfosToUndo(&cells);
            break;
        case UNDO_DELETE_ROWS: case UNDO_DELETE_WORKSHEET:
            ASSERT_EQ(1, PushRangeUndo(type, &cells));
            SaveUndoRowInfo(&cells);
            SaveColumnInfosToUndo(&cells);
            break;
        default:
            ASSERT_EQ(1, PushRangeUndo(type, &cells));
            break;
        }
        ASSERT_LE(UndoStack.count, UNDO_LIMIT);
    }
    FreeUndoStack();
    // A higher count would mean that some record kept memory after it was dropped.
    EXPECT_EQ(before, CountLiveBlocks());       // nothing freed twice, nothing left behind
}

TEST_F(UndoTest, AChartSheetRecordKeepsOnlyItsNameAndZoom)
{
    Sheet* chart = CurrentWorkbook()->sheets[CHART1];
    chart->zoom = 150;
    chart->grid.viewFlags = 0xFF;               // not a grid: never read
    ASSERT_EQ(1, PushUndoRecord(CHART1, UNDO_DELETE_CHART));
    EXPECT_EQ(0, Top()->workbook);
    EXPECT_EQ(CHART1, Top()->sheet);
    EXPECT_STREQ(L"Chart1", Top()->sheetName);
    EXPECT_EQ(150, Top()->zoom);
    // The 0xFF set above must not appear, and the default width stays zero for the same reason:
    // these fields belong to a grid.
    EXPECT_EQ(0u, Top()->viewFlags);
    EXPECT_EQ(0, Top()->defaultColumnWidth);
    Grid()->viewFlags |= 0x300;                 // only the low eight bits are kept
    Grid()->password = 0x4444;
    ASSERT_EQ(1, PushUndoRecord(SHEET1, UNDO_PROTECTION));
    EXPECT_EQ(Grid()->viewFlags & 0xFF, Top()->viewFlags);
    EXPECT_EQ(0x4444, Top()->password);
}

TEST_F(UndoTest, ClosingAWorkbookRemovesExactlyItsRecords)
{
    ASSERT_EQ(1, CreateWorkbook(NULL));     // workbook 1
    ASSERT_EQ(1, CreateWorkbook(NULL));     // workbook 2
    SheetRange a1 = On(0, L"A1:B2");
    // The records of three workbooks are mixed, so removing those of one leaves gaps that have to
    // be closed.
    const int owners[] = {0, 1, 2, 1, 0, 2};
    for (int i = 0; i < 6; i++) {
        // A record belongs to the workbook that is current when it is pushed, so this comes before
        // the push.
        OpenWorkbooks.current = owners[i];
        BlockTest::Put(0, L"A1", L"x");
        ASSERT_EQ(1, PushRangeUndo(UNDO_ENTRY, &a1));
        Top()->nameScope = (uint16_t)i;
    }
    OpenWorkbooks.current = 1;
    FreeWorkbook();
    ASSERT_EQ(4, UndoStack.count);
    // Closing workbook 1 drops the records pushed as 1 and 3. The others keep their order, and
    // those of workbook 2 now carry 1: the row {2, 1} was pushed third for workbook 2.
    const int kept[][2] = {{0, 0}, {2, 1}, {4, 0}, {5, 1}};  // pushed as, workbook now
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(kept[i][0], UndoStack.records[i].nameScope);
        EXPECT_EQ(kept[i][1], UndoStack.records[i].workbook);
    }
    // The slots given up must hold no block pointer, or the same block could be freed a second
    // time.
    for (int i = 4; i < UNDO_LIMIT; i++) EXPECT_EQ(nullptr, UndoStack.records[i].block.cells);
    // FreeWorkbook leaves the list of books alone, so the test moves the last book into the gap
    // and lowers the count before closing it as number 1.
    memmove(&OpenWorkbooks.books[1], &OpenWorkbooks.books[2], sizeof(Workbook));
    OpenWorkbooks.count = 2;
    OpenWorkbooks.current = 1;
    FreeWorkbook();
    OpenWorkbooks.count = 1;
    OpenWorkbooks.current = 0;
    // What is left are the records pushed as 0 and 4, both of workbook 0.
    EXPECT_EQ(2, UndoStack.count);
}

TEST_F(UndoTest, NameRecordsHandTheirTextsBackOnce)
{
    Workbook* book = CurrentWorkbook();
    long before = CountLiveBlocks();
    ASSERT_EQ(1, PushUndoRecord(SHEET1, UNDO_DELETE_NAME));
    Top()->nameIndex = 0;
    Top()->nameText = book->names[0].name;
    Top()->formulaText = book->names[0].definition;
    // The record now holds both texts, so the name gives up its pointers and a single owner
    // remains.
    book->names[0].name = book->names[0].definition = NULL;
    book->nameCount = 0;
    ExecuteUndo();
    ASSERT_EQ(1, book->nameCount);
    EXPECT_STREQ(L"Rate", book->names[0].name);
    EXPECT_STREQ(L"=Sheet1!$A$1", book->names[0].definition);
    // An equal count shows that the texts went back to the name and that the used record kept
    // nothing.
    EXPECT_EQ(before, CountLiveBlocks());
    // The formula =Rate*3 gives 3 again because Rate points at A1, which holds 1.
    EXPECT_EQ(L"3", ValueAt(SHEET2, L"A2"));

    // A record that is dropped instead frees the texts it holds.
    ASSERT_EQ(1, PushUndoRecord(SHEET1, UNDO_UPDATE_NAME));
    DupString(&Top()->formulaText, L"=1");
    ASSERT_EQ(1, PushUndoRecord(SHEET1, UNDO_DELETE_NAME));
    DupString(&Top()->nameText, L"Old");
    DupString(&Top()->formulaText, L"=2");
    FreeUndoStack();
    EXPECT_EQ(before, CountLiveBlocks());
}

TEST_F(UndoTest, UndoingAnUnhiddenSheetHidesItPlainly)
{
    CurrentWorkbook()->sheets[SHEET2]->visibility = 2;     // very hidden
    ASSERT_EQ(1, PushUndoRecord(SHEET2, UNDO_UNHIDE_SHEET));
    UnhideSheet(SHEET2);
    // Unhiding also activates the sheet, so hiding it again has to choose another active sheet.
    EXPECT_EQ(SHEET2, CurrentWorkbook()->activeSheet);
    ExecuteUndo();
    // The state returned to is 1, plainly hidden, and not the 2 the sheet had before.
    EXPECT_EQ(1, CurrentWorkbook()->sheets[SHEET2]->visibility);
    EXPECT_EQ(MY_SHEET, CurrentWorkbook()->activeSheet);   // the next shown sheet
    ExecuteUndo();                                              // an empty stack: nothing happens
    EXPECT_EQ(0, UndoStack.count);
}

TEST_F(UndoTest, UndoSwitchesToTheRecordsWorkbook)
{
    SheetRange a1 = On(SHEET1, L"A1");
    ASSERT_EQ(1, PushRangeUndo(UNDO_ENTRY, &a1));
    Put(SHEET1, L"A1", L"changed");
    ASSERT_EQ(1, CreateWorkbook(NULL));
    // Creating a workbook makes it current, so the record now belongs to one in the background.
    ASSERT_EQ(1, OpenWorkbooks.current);
    ExecuteUndo();
    // Undo must make the record's workbook current before it restores cells, and leave it so.
    EXPECT_EQ(0, OpenWorkbooks.current);
    EXPECT_EQ(L"1", TextAt(SHEET1, L"A1"));
}

}  // namespace
