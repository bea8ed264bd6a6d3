// The Clear commands as engines on the model: what each removes and keeps,
// validation coverage split around the cleared range, the guards each asks,
// whole-column formats, the undo record, and clears that run out of memory.
#include "commands/commands.h"
#include "tests/workbook/block_test_support.h"

namespace {

// Runs the four Clear commands on a small prepared sheet and looks at what is left. A test selects
// a range, calls an engine, which works on the grid's selection, and then compares texts, formats,
// merged areas, comments, validation ranges and the undo stack with its table. Undo is judged by
// Snapshot: the text taken before a clear must come back after ExecuteUndo. Cases in a loop share
// one sheet, so a round depends on the previous one having been undone or reset.
const wchar_t* const ProtectedText = L"Cell is protected.\nUnprotect sheet first.";
const wchar_t* const ArrayPartText = L"배열을 부분적으로 변경할 수 없습니다";

// The commands take no range, so a test has to call Select before it calls one.
typedef int (*ClearEngine)();

struct ClearEngineRow {
    const char* name;
    ClearEngine engine;
};

// Used by the out-of-memory test, which puts all four commands through the same steps; the name
// goes into the failure trace.
const ClearEngineRow ClearEngines[] = {
    {"all", ClearAllInSelection},
    {"formats", ClearFormatsInSelection},
    {"contents", ClearContentsInSelection},
    {"comments", ClearCommentsInSelection},
};

class ClearCommandsTest : public BlockTest {
protected:
    void SetUp() override
    {
        BlockTest::SetUp();
        // Works on a copy of format 15, so the format that plain cells use stays as it is and the
        // currency variant gets an index of its own.
        XfRecord xf = CurrentWorkbook()->xfs[15];
        xf.numberFormat = 7;    // currency
        ASSERT_EQ(1, FindOrAddXf(&xf, &currency));
        FillSheet();
    }

    void TearDown() override
    {
        // The tests expect exact record counts, so records left behind must not reach the next
        // test.
        FreeUndoStack();
        BlockTest::TearDown();
    }

    // B2:C3 is what the commands clear: B2 a currency number with a comment,
    // C3 a formula on it; D4 outside uses B2; one merged area lies inside,
    // one sticks out; a validation rule covers B2:D4.
    void FillSheet()
    {
        // B2 = 5 makes D4 = 6. Once B2 is emptied D4 falls to 1, which shows that a clear
        // recalculates cells outside the selection.
        Put(SHEET1, L"B2", L"5", currency);
        Put(SHEET1, L"C3", L"=B2*2");
        Put(SHEET1, L"D4", L"=B2+1");
        AddMerged(SHEET1, L"B3:C3");
        AddMerged(SHEET1, L"C2:D2");
        AddComment(SHEET1, L"B2", L"note");
        AddValidation(SHEET1, L"=v", {L"B2:D4"});
        Select(L"B2:C3");
        // Rows fitted as entries fit them, so that a refit after an undo changes none.
        SheetRange rows = On(SHEET1, L"A1:IV9");
        // The fitting must leave no undo record of its own, because the tests expect exactly one
        // record after a clear.
        ASSERT_EQ(1, AutofitRowHeights(&rows, ROWS_NO_UNDO));
    }

    static void Select(const wchar_t* range)
    {
        // The active cell moves along to the top left corner, so it lies inside the new selection.
        Grid()->selection = R(range);
        Grid()->activeCell = {Grid()->selection.firstRow, Grid()->selection.firstColumn};
    }

    // The merged areas in row order (an undo puts them back at the end).
    static std::wstring Merged()
    {
        // Sorts a copy, so the grid's own order stays untouched. C2:D2 comes before B3:C3 because
        // the row is compared first.
        std::vector<CellRange> merged(Grid()->merged, Grid()->merged + Grid()->mergedCount);
        std::sort(merged.begin(), merged.end(), [](const CellRange& a, const CellRange& b) {
            return a.firstRow != b.firstRow ? a.firstRow < b.firstRow : a.firstColumn < b.firstColumn;
        });
        return DescribeRanges((int)merged.size(), merged.data());
    }

    static int FormatAt(const wchar_t* cell)
    {
        Cell* found = CellAt(SHEET1, cell);
        // -1 stands for a cell without a record, so a removed cell cannot pass for one with format
        // 15.
        return found ? found->format : -1;
    }

    uint16_t currency = 0;
};

TEST_F(ClearCommandsTest, EachCommandRemovesItsPartAndUndoBringsTheSelectionBack)
{
    struct Case {
        ClearEngine engine;
        const char* name;
        // "(null)" is a cell whose record is still there but holds no text.
        const wchar_t* b2Text;
        bool b2Currency;        // B2 keeps its currency format
        const wchar_t* merged;
        const wchar_t* comments;
        const wchar_t* validation;
        const wchar_t* d4Value; // the cell outside that uses B2
    };
    // Clearing everything or the formats splits B3:C3, which lies wholly inside the selection, and
    // keeps C2:D2, which sticks out. Clear All alone cuts the validation: B2:D4 without B2:C3
    // leaves D2:D4 at the side and B4:C4 below.
    static const Case cases[] = {
        // engine                  name        B2     currency merged          comments      validation     D4
        {ClearAllInSelection,      "all",      L"(null)", false, L"C2:D2",       L"",          L"D2:D4,B4:C4", L"1"},
        {ClearFormatsInSelection,  "formats",  L"5",  false, L"C2:D2",       L"B2=note",   L"B2:D4",      L"6"},
        {ClearContentsInSelection, "contents", L"(null)", true,  L"C2:D2,B3:C3", L"B2=note",   L"B2:D4",      L"1"},
        {ClearCommentsInSelection, "comments", L"5",  true,  L"C2:D2,B3:C3", L"",          L"B2:D4",      L"6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rounds share one sheet, so this also confirms that the previous undo recalculated
        // D4.
        EXPECT_EQ(L"6", ValueAt(SHEET1, L"D4"));
        const std::wstring before = Snapshot(SHEET1);
        ClearMessageBoxes();
        c.engine();
        EXPECT_EQ(0u, RecordedMessageBoxes().size());
        EXPECT_EQ(c.b2Text, TextAt(SHEET1, L"B2"));
        EXPECT_EQ(c.b2Currency ? currency : 15, FormatAt(L"B2")) << "the cell record stays in every case";
        EXPECT_EQ(c.merged, Merged());
        EXPECT_EQ(c.comments, CommentCells(SHEET1));
        EXPECT_EQ(c.validation, ValidationRanges(SHEET1, L"=v"));
        EXPECT_EQ(c.d4Value, ValueAt(SHEET1, L"D4"));
        EXPECT_TRUE(CurrentWorkbook()->modified);
        // One record for the whole command, however many kinds of content it removed, so a single
        // undo is enough.
        ASSERT_EQ(1, UndoStack.count);
        EXPECT_STREQ(L"지우기", GetUndoTypeName(UndoStack.records[0].type));
        EXPECT_EQ(R(L"B2:C3").lastRow, UndoStack.records[0].block.range.range.lastRow);
        ExpectConsistentSheet(SHEET1);
        ExecuteUndo();
        EXPECT_EQ(0, UndoStack.count);
        EXPECT_EQ(before, Snapshot(SHEET1));
        // Reset so that the check for a modified workbook in the next round is met by that round's
        // clear and not by this one.
        CurrentWorkbook()->modified = 0;
    }
}

TEST_F(ClearCommandsTest, ClearAllSplitsValidationAroundTheSelection)
{
    struct Case {
        const wchar_t* selection;
        const wchar_t* ranges;  // the rule's list afterwards, in stored order
    };
    // The pieces at the sides keep the full height of the rule, and those above and below are as
    // wide as the selection: taking C3 out of B2:D4 leaves B2:B4, D2:D4, C2 and C4. The comparison
    // follows the stored order, so another way of cutting the same area would fail.
    static const Case cases[] = {
        {L"C2:C4", L"B2:B4,D2:D4"},             // the middle column
        {L"C3", L"B2:B4,D2:D4,C2,C4"},          // sides first, then above and below
        {L"C1:C65536", L"B2:B4,D2:D4"},         // a whole column through it
        {L"A1:B9", L"C2:D4"},                   // one side
        {L"F1:F9", L"B2:D4"},                   // beside it
        {L"B2:D4", L"(none)"},                  // its only range: the rule goes
        {L"A1:E5", L"(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "selection " << DescribeRange(R(c.selection)));
        // Nothing is undone in this loop, so the cut rule is thrown away and a whole one added.
        // The rules are freed before the array that holds them, and the count is zeroed before
        // AddValidation appends to the list.
        FreeValidationRules(Grid());
        FreeAndNull(&Grid()->validations);
        Grid()->validationCount = 0;
        AddValidation(SHEET1, L"=v", {L"B2:D4"});
        Select(c.selection);
        ClearAllInSelection();
        EXPECT_EQ(c.ranges, ValidationRanges(SHEET1, L"=v"));
    }
}

TEST_F(ClearCommandsTest, ARuleWithOtherRangesKeepsThemWhenOneIsCleared)
{
    AddValidation(SHEET1, L"=w", {L"F1:F2", L"H1", L"J1:J3"});
    AddValidation(SHEET1, L"=x", {L"K9"});
    // H1 is one complete range of the rule "=w", so that range disappears and its neighbours close
    // up in their old order.
    Select(L"H1");
    ClearAllInSelection();
    EXPECT_EQ(L"F1:F2,J1:J3", ValidationRanges(SHEET1, L"=w"));
    EXPECT_EQ(L"K9", ValidationRanges(SHEET1, L"=x"));
    EXPECT_EQ(L"B2:D4", ValidationRanges(SHEET1, L"=v"));
}

TEST_F(ClearCommandsTest, ClearFormatsOnWholeColumnsResetsTheirColumnFormats)
{
    struct Case {
        const wchar_t* selection;
        int columnXf15;     // the column record of C takes format 15
    };
    static const Case cases[] = {
        {L"C1:C65536", 1},
        {L"B1:D65536", 1},
        {L"C1:C9", 0},      // not whole columns: the column record keeps its format
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "selection " << DescribeRange(R(c.selection)));
        // Column index 2 is C. The format is set again for each selection, along with a cell C7
        // that lies inside all three of them.
        ASSERT_EQ(1, SetColumnInfo(&Grid()->columns, 2, 0, 3000, currency));
        Put(SHEET1, L"C7", L"7", currency);
        Select(c.selection);
        ClearFormatsInSelection();
        EXPECT_EQ(15, FormatAt(L"C7"));
        // Row index 20 has no cell in column C, so the answer comes from the column record. That
        // row also lies below C1:C9, the selection that must not touch the column format.
        EXPECT_EQ(c.columnXf15 ? 15 : currency, GetCellXfIndex(SHEET1, 20, 2))
            << "an empty cell of the column";
        ExecuteUndo();
        EXPECT_EQ(currency, FormatAt(L"C7"));
        EXPECT_EQ(currency, GetCellXfIndex(SHEET1, 20, 2)) << "undo brings the column's format back";
    }
}

TEST_F(ClearCommandsTest, GuardsRefuseWithTheirMessageAndLeaveNoUndoRecord)
{
    // The array lies apart from the block that FillSheet makes, so its cases do not meet the
    // merged areas or the validation rule.
    CellRange array = R(L"F5:F6");
    ASSERT_EQ(1, AddArrayFormulaRange(SHEET1, &array));
    struct Case {
        const char* name;
        ClearEngine engine;
        const wchar_t* selection;
        bool protectedSheet;
        const wchar_t* message;     // NULL: the command goes on
    };
    // F5 and F5:G5 cover one half of the array F5:F6, which may not lose its formula in part,
    // while F4:F6 covers it whole. Formats and comments leave the formula alone, so those commands
    // may act on one half.
    static const Case cases[] = {
        {"all, protected", ClearAllInSelection, L"B2:C3", true, ProtectedText},
        {"formats, protected", ClearFormatsInSelection, L"B2:C3", true, ProtectedText},
        {"contents, protected", ClearContentsInSelection, L"B2:C3", true, ProtectedText},
        {"comments, protected", ClearCommentsInSelection, L"B2", true, ProtectedText},
        {"all, part of an array", ClearAllInSelection, L"F5", false, ArrayPartText},
        {"contents, part of an array", ClearContentsInSelection, L"F5:G5", false, ArrayPartText},
        {"formats, part of an array", ClearFormatsInSelection, L"F5", false, NULL},
        {"comments, part of an array", ClearCommentsInSelection, L"F5", false, NULL},
        {"contents, the whole array", ClearContentsInSelection, L"F4:F6", false, NULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.protectedSheet) Grid()->viewFlags |= SVF_PROTECTED;
        Select(c.selection);
        const std::wstring before = Snapshot(SHEET1);
        ClearMessageBoxes();
        c.engine();
        if (c.message) {
            EXPECT_EQ(1u, RecordedMessageBoxes().size());
            EXPECT_EQ(1, CountMessageBoxes(c.message));
            EXPECT_EQ(before, Snapshot(SHEET1));
            EXPECT_EQ(0, UndoStack.count);
        } else {
            EXPECT_EQ(0u, RecordedMessageBoxes().size());
            EXPECT_EQ(1, UndoStack.count);
            // Puts the sheet back and empties the stack, so a later refused case can expect 0
            // records.
            ExecuteUndo();
        }
        // Cleared after each case, so the protection does not carry over to a row that expects
        // none.
        Grid()->viewFlags &= ~SVF_PROTECTED;
    }
}

TEST_F(ClearCommandsTest, AClearThatRunsOutOfMemoryLeavesTheSheetAsItWas)
{
    // The comment from FillSheet sits on B2, outside both selections; this one gives Clear
    // Comments something to remove.
    AddComment(SHEET1, L"C2", L"second");
    // Gives the whole-column selection a column format to reset, and so to restore after a
    // failure.
    ASSERT_EQ(1, SetColumnInfo(&Grid()->columns, 2, 0, 3000, currency));
    for (const wchar_t* selection : {L"C2:C3", L"C1:C65536"}) {
        for (const ClearEngineRow& row : ClearEngines) {
            SCOPED_TRACE(testing::Message() << row.name << " of " << DescribeRange(R(selection)));
            // Declared outside the steps because prepare fills it and check reads it, both by
            // reference; the comparison after the loop uses the last value.
            std::wstring before;
            AllocationFailureSteps steps;
            steps.prepare = [&]() {
                FreeUndoStack();
                Select(selection);
                before = Snapshot(SHEET1);
            };
            steps.act = row.engine;
            steps.check = [&](AllocationFailureRun& run) {
                // A run in which no allocation failed has really cleared the sheet, so the checks
                // for an unchanged sheet do not apply to it.
                if (!run.failed) return;
                EXPECT_EQ(before, Snapshot(SHEET1));
                EXPECT_EQ(0, UndoStack.count) << "no record of a clear that did not happen";
                ExpectConsistentSheet(SHEET1);
            };
            EXPECT_LT(0, RunEachAllocationFailing(steps));
            // The run that went through has left its record on the stack. Undoing it checks the
            // undo and also hands the next command an unchanged sheet.
            ExecuteUndo();
            EXPECT_EQ(before, Snapshot(SHEET1)) << "the clear that went through is undone";
        }
    }
}

}  // namespace
