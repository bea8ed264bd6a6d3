// Sorting as an engine on the model: the order of two cells, the order of a
// sorted column by kind and direction, equal keys keeping their order over
// several keys, moved formulas and comments, the header guess, the guards
// and undo; the key lists of the dialog and its OK.
#include "commands/commands.h"
#include "resources/resource_ids.h"
#include "tests/common/dialog_support.h"
#include "tests/workbook/block_test_support.h"

#include <string>
#include <vector>

namespace {

// Tests share two globals: Ask fills SortSettings, SortRange reads them and may write back to
// them, and the outcome is read from the cells and from UndoStack. A test that sorts twice must
// call Ask again if it needs the first settings.
class SortTest : public BlockTest {
protected:
    void TearDown() override
    {
        // UndoStack is global and outlives the fixture, so it is emptied here. Tests such as the
        // one with a single data row compare UndoStack.count with a fixed number and would
        // otherwise count the records of an earlier test.
        FreeUndoStack();
        BlockTest::TearDown();
    }

    // The settings for a sort of the range by the keys (offsets; -1 unused).
    static void Ask(const wchar_t* range, int options, std::vector<int> keys, std::vector<int> ascending = {1, 1, 1})
    {
        SortSettings.range = On(SHEET1, range);
        SortSettings.options = options;
        // All three slots are written, so a key from the previous case cannot leak into this one.
        // Ask(range, 0, {0}, {0}) gives keys 0, -1, -1 and ascending 0, 1, 1: a missing key is
        // unused, and a missing direction is ascending.
        for (int k = 0; k < 3; k++) {
            SortSettings.keys[k] = k < (int)keys.size() ? keys[k] : -1;
            SortSettings.ascending[k] = k < (int)ascending.size() ? ascending[k] : 1;
        }
    }

    static std::wstring Cells() { return SnapshotWithoutRows(SHEET1); }

    // The entered texts of the column's cells from the first row to the last, "|" between, "-" for none.
    static std::wstring Column(int column, int firstRow, int lastRow)
    {
        std::wstring out;
        for (int row = firstRow; row <= lastRow; row++) {
            if (row > firstRow) out += L"|";
            // CellAt gives NULL where no cell exists; that and a cell without entered text both
            // print "-". A formula cell prints its formula and not its result, which is how the
            // tests see whether references were moved.
            Cell* cell = CellAt(SHEET1, row, column);
            out += cell && cell->inputText ? cell->inputText : L"-";
        }
        return out;
    }
};

// The expected value says which cell comes first once the direction is applied, not which one is
// smaller. Descending, "1" against "2" is therefore SORT_B_FIRST, while a missing cell loses to
// "1" in both directions.
TEST_F(SortTest, CompareSortCellsOrdersByKindThenValueWithBlanksLast)
{
    struct Case {
        const wchar_t* a;       // NULL: no cell
        const wchar_t* b;
        int ascending;
        SortCaseFlag sensitivity;
        int expected;
    };
    // The kinds rank number, text, logical, error when ascending. Errors tie whatever their code,
    // and FALSE precedes TRUE. 0.1 and 0.1000000000000001 differ only in the 16th significant
    // digit, so a comparison rounded to 15 digits would wrongly call them equal. With
    // SORT_MATCH_CASE the character codes decide: "A" (65) comes before "a" (97).
    static const Case cases[] = {
        // a            b            asc  case               expected
        {L"1",          L"2",        1,   SORT_IGNORE_CASE,  SORT_A_FIRST},
        {L"1",          L"2",        0,   SORT_IGNORE_CASE,  SORT_B_FIRST},
        {L"2",          L"2",        1,   SORT_IGNORE_CASE,  SORT_EQUAL},
        {L"0.1",        L"0.1000000000000001", 1, SORT_IGNORE_CASE, SORT_A_FIRST},
        {L"9",          L"a",        1,   SORT_IGNORE_CASE,  SORT_A_FIRST},
        {L"9",          L"a",        0,   SORT_IGNORE_CASE,  SORT_B_FIRST},
        {L"a",          L"TRUE",     1,   SORT_IGNORE_CASE,  SORT_A_FIRST},
        {L"TRUE",       L"#N/A",     1,   SORT_IGNORE_CASE,  SORT_A_FIRST},
        {L"#N/A",       L"TRUE",     0,   SORT_IGNORE_CASE,  SORT_A_FIRST},
        {L"FALSE",      L"TRUE",     1,   SORT_IGNORE_CASE,  SORT_A_FIRST},
        {L"#N/A",       L"#DIV/0!",  1,   SORT_IGNORE_CASE,  SORT_EQUAL},
        {L"a",          L"A",        1,   SORT_IGNORE_CASE,  SORT_EQUAL},
        {L"A",          L"a",        1,   SORT_MATCH_CASE,   SORT_A_FIRST},
        {L"a",          L"A",        0,   SORT_MATCH_CASE,   SORT_A_FIRST},
        // No locale collation: "_" (95) lies between "Z" (90) and "a" (97),
        // so it comes before every letter once A-Z are folded, after the
        // capitals when they are not.
        {L"_",          L"B",        1,   SORT_IGNORE_CASE,  SORT_A_FIRST},
        {L"_",          L"B",        1,   SORT_MATCH_CASE,   SORT_B_FIRST},
        {L"ab",         L"abc",      1,   SORT_IGNORE_CASE,  SORT_A_FIRST},
        {NULL,          L"1",        1,   SORT_IGNORE_CASE,  SORT_B_FIRST},
        {NULL,          L"1",        0,   SORT_IGNORE_CASE,  SORT_B_FIRST},
        {L"#N/A",       NULL,        0,   SORT_IGNORE_CASE,  SORT_A_FIRST},
        {NULL,          NULL,        1,   SORT_IGNORE_CASE,  SORT_EQUAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.a ? c.a : L"(none)") << " vs " << (c.b ? c.b : L"(none)")
                                          << " ascending " << c.ascending << " case " << c.sensitivity);
        SheetRange both = On(SHEET1, L"A1:B1");
        // Both cells are removed first because a NULL entry writes nothing: without this, the cell
        // of the previous case would stand in for the missing one.
        DeleteCellsInRange(&both);
        if (c.a) Put(L"A1", c.a);
        if (c.b) Put(L"B1", c.b);
        EXPECT_EQ(c.expected, CompareSortCells(CellAt(SHEET1, 0, 0), CellAt(SHEET1, 0, 1), c.ascending, c.sensitivity));
    }
}

// Descending is not the ascending result read backwards: the kinds and values turn round, but the
// empty cell stays at the end in both.
TEST_F(SortTest, AColumnSortsByKindInEitherDirectionWithTheEmptyCellLast)
{
    struct Case {
        int ascending;
        const wchar_t* expected;
    };
    static const Case cases[] = {
        {1, L"1|3|b|TRUE|#N/A|-"},
        {0, L"#N/A|TRUE|b|3|1|-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ascending);
        SheetRange column = On(SHEET1, L"A1:A6");
        DeleteCellsInRange(&column);
        PutColumn(SHEET1, L"A1", {L"3", L"b", L"TRUE", L"#N/A"});
        // PutColumn fills A1:A4 only, so A5 is the empty cell in the middle of the range. Placing
        // 1 below it shows that the sort reads past a gap and closes it.
        Put(L"A6", L"1");
        Ask(L"A1:A6", 0, {0}, {c.ascending});
        ASSERT_EQ(1, SortRange());
        EXPECT_EQ(c.expected, Column(0, 0, 5));
    }
}

// The first key puts r2, r4, r6 before r1, r3, r5, r7. The second, descending, puts y before x, so
// r6 falls behind r2 and r4, and r3, r7 come before r1, r5. The third lifts r4 (1) over r2 (2).
// The pairs r3, r7 and r1, r5 tie on all three keys and must keep their entry order.
TEST_F(SortTest, LinesWithEqualKeysKeepTheirOrderOverThreeKeys)
{
    // Column A: the first key, B the second (descending), C the third; D names the row.
    EnterRows(0, 0, {
        {L"2", L"x", L"1", L"r1"},
        {L"1", L"y", L"2", L"r2"},
        {L"2", L"y", L"1", L"r3"},
        {L"1", L"y", L"1", L"r4"},
        {L"2", L"x", L"1", L"r5"},
        {L"1", L"x", L"1", L"r6"},
        {L"2", L"y", L"1", L"r7"},
    });
    Ask(L"A1:D7", 0, {0, 1, 2}, {1, 0, 1});
    ASSERT_EQ(1, SortRange());
    EXPECT_EQ(L"r4|r2|r6|r3|r7|r1|r5", Column(3, 0, 6));
}

TEST_F(SortTest, SortedAndReversedInputOfManyEqualRunsSortsAsTheSlowWayDoes)
{
    // 3,000 rows in runs of equal keys, in order and reversed: an unstable or
    // recursive sort shows here as rows out of their first order or a crash.
    enum { ROWS = 3000 };
    for (int reversed = 0; reversed < 2; reversed++) {
        SCOPED_TRACE(reversed);
        SheetRange all = On(SHEET1, L"A1:B3000");
        DeleteCellsInRange(&all);
        std::vector<std::pair<int, int>> expected;
        for (int row = 0; row < ROWS; row++) {
            // In order, the keys run from 0 to 29 in runs of 100 rows. Reversed, row 0 alone has
            // key 30, rows 1 to 100 have 29, and so on down to key 0 for the last 99 rows. Column
            // B holds the original row number, which tells equal keys apart.
            int key = reversed ? (ROWS - row) / 100 : row / 100;
            EnterCell(SHEET1, row, 0, std::to_wstring(key).c_str());
            EnterCell(SHEET1, row, 1, std::to_wstring(row).c_str());
            expected.push_back({key, row});
        }
        // The reference order comes from the standard library's stable sort. The lambda compares
        // the key alone; comparing whole pairs would also order by row and hide what stability
        // means here.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; });
        Ask(L"A1:B3000", 0, {0});
        ASSERT_EQ(1, SortRange());
        // Mismatches are counted and checked once, so a broken order gives one failure instead of
        // up to 3,000.
        int wrong = 0;
        for (int row = 0; row < ROWS; row++) {
            if (ValueAt(SHEET1, row, 1) != std::to_wstring(expected[(size_t)row].second)) wrong++;
        }
        EXPECT_EQ(0, wrong);
    }
}

// A relative reference shifts by the distance its row moves: C2 goes three rows down, so =B2*2
// becomes =B5*2 and still doubles the 10 of its own row. $B$2 does not shift and picks up
// whichever value lands there.
TEST_F(SortTest, MovedFormulasMoveTheirRelativeReferencesAndCommentsFollowRows)
{
    // Row 2 holds the largest key: it moves to row 5 below the header.
    EnterRows(0, 0, {
        {L"key", L"value", L"twice", L"fixed"},
        {L"9", L"10", L"=B2*2", L"=$B$2+1"},
        {L"1", L"20", L"=B3*2", L""},
        {L"2", L"30", L"=B4*2", L""},
        {L"3", L"40", L"=B5*2", L""},
    });
    AddComment(SHEET1, L"A2", L"nine");
    Ask(L"A1:D5", SORT_HEADER, {0});
    ASSERT_EQ(1, SortRange());
    EXPECT_EQ(L"key|1|2|3|9", Column(0, 0, 4));
    // Each formula still points into its own row, so the column reads as if nothing had moved; the
    // keys in column A prove that the rows did.
    EXPECT_EQ(L"twice|=B2*2|=B3*2|=B4*2|=B5*2", Column(2, 0, 4));
    EXPECT_EQ(L"20", ValueAt(SHEET1, L"C5"));
    EXPECT_EQ(L"fixed|-|-|-|=$B$2+1", Column(3, 0, 4));
    // The absolute reference still reads B2, which now holds 20.
    EXPECT_EQ(L"21", ValueAt(SHEET1, L"D5"));
    EXPECT_EQ(L"A5=nine", CommentCells(SHEET1));
    // The settings keep the data rows only.
    CellRange data = R(L"A2:D5");
    EXPECT_TRUE(EqualRanges(&SortSettings.range.range, &data));
}

// With SORT_BY_COLUMNS a key is a row offset, so key 0 orders the columns by row 1. Column A moves
// two to the right, and its =A1 becomes =C1. The comment stays on A1 although the text it was
// attached to is now in C1, unlike in a sort of rows.
TEST_F(SortTest, SortingColumnsMovesColumnsAndLeavesComments)
{
    EnterRows(0, 0, {
        {L"c", L"a", L"b"},
        {L"=A1", L"2", L"3"},
    });
    AddComment(SHEET1, L"A1", L"stays");
    Ask(L"A1:C2", SORT_BY_COLUMNS, {0});
    ASSERT_EQ(1, SortRange());
    EXPECT_EQ(L"a", TextAt(SHEET1, L"A1"));
    EXPECT_EQ(L"b", TextAt(SHEET1, L"B1"));
    EXPECT_EQ(L"c", TextAt(SHEET1, L"C1"));
    EXPECT_EQ(L"=C1", TextAt(SHEET1, L"C2"));
    EXPECT_EQ(L"A1=stays", CommentCells(SHEET1));
}

// Once the header is set aside, one row is left and there is nothing to reorder. The call still
// counts as done: it returns 1 and leaves an undo record.
TEST_F(SortTest, OneDataRowBelowAHeaderMovesNothing)
{
    EnterRows(0, 0, {{L"name"}, {L"b"}});
    Ask(L"A1:A2", SORT_HEADER, {0}, {0});
    ASSERT_EQ(1, SortRange());
    EXPECT_EQ(L"name|b", Column(0, 0, 1));
    EXPECT_EQ(1, UndoStack.count);
}

// One differing pair between the first and second line is enough for a header: in "mixed over
// numbers" only column A differs. A gap over text counts as a difference too. With SORT_BY_COLUMNS
// the two lines compared are the first two columns.
TEST_F(SortTest, HeaderIsGuessedFromTheKindsOfTheFirstTwoLines)
{
    struct Case {
        const char* name;
        std::initializer_list<std::initializer_list<const wchar_t*>> rows;
        const wchar_t* range;
        int options;
        int header;
    };
    static const Case cases[] = {
        {"texts over numbers", {{L"a", L"b"}, {L"1", L"2"}}, L"A1:B3", 0, 1},
        {"numbers over numbers", {{L"1", L"2"}, {L"3", L"4"}}, L"A1:B3", 0, 0},
        {"texts over texts", {{L"a", L"b"}, {L"c", L"d"}}, L"A1:B3", 0, 0},
        {"mixed over numbers", {{L"a", L"1"}, {L"1", L"2"}}, L"A1:B3", 0, 1},
        {"a gap over texts", {{L"a", L""}, {L"c", L"d"}}, L"A1:B3", 0, 1},
        {"one line", {{L"a", L"b"}}, L"A1:B1", SORT_HEADER, 0},
        {"columns: text column left of numbers", {{L"a", L"1"}, {L"b", L"2"}}, L"A1:B2", SORT_BY_COLUMNS, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SheetRange all = On(SHEET1, L"A1:C3");
        DeleteCellsInRange(&all);
        EnterRows(0, 0, c.rows);
        Ask(c.range, c.options, {0});
        GuessSortHeader();
        // The masked bit is compared with 1 directly, which relies on SORT_HEADER having the value
        // 1.
        EXPECT_EQ(c.header, SortSettings.options & SORT_HEADER);
        // The guess may change the header bit only; the orientation the caller asked for has to
        // survive it.
        EXPECT_EQ(c.options & SORT_BY_COLUMNS, SortSettings.options & SORT_BY_COLUMNS);
    }
}

// The merge A3:B3 sticks out of A1:A3, so moving row 3 of the range would tear it. The refusal
// must leave the cells and the undo stack untouched; a record without a change would make the next
// undo do nothing visible.
TEST_F(SortTest, GuardsRefuseBeforeTheUndoRecordAndUndoPutsTheRowsBack)
{
    EnterRows(0, 0, {{L"3"}, {L"1"}, {L"2"}});
    AddMerged(SHEET1, L"A3:B3");
    Ask(L"A1:A3", 0, {0});
    EXPECT_EQ(0, SortRange());
    EXPECT_EQ(1, CountMessageBoxes(L"병합된 셀의 일부분을 변경할 수 없습니다"));
    EXPECT_EQ(0, UndoStack.count);
    EXPECT_EQ(L"3|1|2", Column(0, 0, 2));

    GridBody* grid = Grid();
    // The merge is dropped straight in the model and not by a command, so the undo stack stays
    // empty and the count of 1 below belongs to the sort alone.
    grid->mergedCount = 0;
    std::wstring before = Cells();
    ASSERT_EQ(1, SortRange());
    EXPECT_EQ(L"1|2|3", Column(0, 0, 2));
    ASSERT_EQ(1, UndoStack.count);
    EXPECT_EQ(UNDO_SORT, UndoStack.records[0].type);
    CmdUndo(0);
    EXPECT_EQ(before, Cells());
}

// A failed allocation may leave one of two states: the cells as they were, or the finished sort
// with its undo record. A half-moved range is the failure this looks for.
TEST_F(SortTest, SortThatRunsOutOfMemoryIsWholeOrNotDoneAtAll)
{
    EnterRows(0, 0, {{L"3", L"=A1+1"}, {L"1", L"=A2+1"}, {L"2", L"=A3+1"}, {L"5", L"=A4+1"}});
    // A sort that goes through first grows the lists the model keeps.
    Ask(L"A1:B4", 0, {0});
    // The trial sort is undone at once, so the snapshot below describes the unsorted cells that
    // all runs are measured against.
    ASSERT_EQ(1, SortRange());
    ExecuteUndo();
    std::wstring before = Cells();
    AllocationFailureSteps steps;
    // The dependents index is a cache that a failure may drop: each run
    // starts, and is measured, without it.
    steps.prepare = [&]() {
        FreeUndoStack();
        DropDependentsIndex(CurrentWorkbook());
        Ask(L"A1:B4", 0, {0});
    };
    steps.act = []() { SortRange(); };
    steps.check = [&](AllocationFailureRun& run) {
        DropDependentsIndex(CurrentWorkbook());
        if (!run.failed) {
            EXPECT_EQ(L"1|2|3|5", Column(0, 0, 3));
        }
        // The cells decide which outcome to check, not run.failed, since an allocation can fail
        // after the rows have moved. In that case the formulas must have moved as well and the
        // undo record must exist.
        if (Column(0, 0, 3) == L"1|2|3|5") {
            // Only what comes after the cells moved met the failure.
            EXPECT_EQ(L"=A1+1|=A2+1|=A3+1|=A4+1", Column(1, 0, 3));
            EXPECT_EQ(1, UndoStack.count);
            run.keeps = true;
            // Undoing the finished sort brings it to the same state as a refused one. The
            // comparison below then covers both outcomes, and the next run starts from unsorted
            // cells.
            ExecuteUndo();
            DropDependentsIndex(CurrentWorkbook());
        }
        EXPECT_EQ(before, Cells());
        ExpectConsistentSheet(SHEET1);
    };
    EXPECT_GT(RunEachAllocationFailing(steps), 0);
}

// The dialog, made modeless over the model.
class SortDialogTest : public SortTest {
protected:
    // Reads the items in list order, so a position in the result equals the index that
    // CB_SETCURSEL and CB_GETCURSEL use.
    static std::vector<std::wstring> ComboItems(HWND combo)
    {
        std::vector<std::wstring> items;
        int count = (int)SendMessageW(combo, CB_GETCOUNT, 0, 0);
        for (int i = 0; i < count; i++) {
            // CB_GETLBTEXT takes no buffer size, so an item and its terminator must fit in these
            // 256 characters.
            WCHAR text[256] = L"";
            SendMessageW(combo, CB_GETLBTEXT, (WPARAM)i, (LPARAM)text);
            items.push_back(text);
        }
        return items;
    }
};

TEST_F(SortDialogTest, KeyCombosNameTheFirstTwentyLinesByHeaderOrLetter)
{
    for (int column = 0; column < 22; column++) {
        // B1 is left empty, so the list has to fall back to the column letter for that one entry.
        // There are 22 columns, two more than the list may show.
        if (column != 1) EnterCell(SHEET1, 0, column, (L"h" + std::to_wstring(column)).c_str());
        EnterCell(SHEET1, 1, column, std::to_wstring(column).c_str());
    }
    SelectCells(L"C2");
    ModelessDialog dialog(IDD_SORT, SortDlgProc, 0);
    // The region A1:V2 with texts over numbers: a header.
    EXPECT_EQ(1, IsDlgButtonChecked(dialog.Handle(), IDC_SORT_HEADER));
    std::vector<std::wstring> first = ComboItems(dialog.Item(IDC_SORT_KEY_FIRST));
    ASSERT_EQ(20u, first.size());
    EXPECT_EQ(L"h0", first[0]);
    EXPECT_EQ(L"(열 B)", first[1]);
    EXPECT_EQ(L"h19", first[19]);
    std::vector<std::wstring> second = ComboItems(dialog.Item(IDC_SORT_KEY_FIRST + 1));
    // The second key has one more item because "none" stands in front. Its indexes are therefore
    // one above the line offset, while in the first key index and offset are equal.
    ASSERT_EQ(21u, second.size());
    EXPECT_EQ(L"(없음)", second[0]);
    // Key 1 starts at the active cell's column.
    EXPECT_EQ(2, (int)SendMessageW(dialog.Item(IDC_SORT_KEY_FIRST), CB_GETCURSEL, 0, 0));

    // CheckDlgButton changes the box without notifying the dialog, so the press that follows is
    // what makes it rebuild the key lists.
    CheckDlgButton(dialog.Handle(), IDC_SORT_HEADER, BST_UNCHECKED);
    dialog.Press(IDC_SORT_HEADER);
    EXPECT_EQ(L"열 A", ComboItems(dialog.Item(IDC_SORT_KEY_FIRST))[0]);
    SendMessageW(dialog.Item(IDC_SORT_ORIENTATION), CB_SETCURSEL, 1, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the notification is sent by hand. The lines are then
    // rows, and the region has two of them.
    SendMessageW(dialog.Handle(), WM_COMMAND, MAKEWPARAM(IDC_SORT_ORIENTATION, CBN_SELCHANGE),
                 (LPARAM)dialog.Item(IDC_SORT_ORIENTATION));
    EXPECT_EQ((std::vector<std::wstring>{L"행 1", L"행 2"}), ComboItems(dialog.Item(IDC_SORT_KEY_FIRST)));
}

// "n" over 1 is text over a number, so the dialog takes row 1 for a header and "name" stays on
// top. Index 1 of the first key is column B, and descending 3, 2, 1 gives c, b, a.
TEST_F(SortDialogTest, OkSortsByTheChosenKeysAndDirections)
{
    EnterRows(0, 0, {
        {L"name", L"n"},
        {L"a", L"1"},
        {L"c", L"3"},
        {L"b", L"2"},
    });
    SelectCells(L"A1");
    ModelessDialog dialog(IDD_SORT, SortDlgProc, 0);
    SendMessageW(dialog.Item(IDC_SORT_KEY_FIRST), CB_SETCURSEL, 1, 0);
    // CheckDlgButton does not clear the other buttons of a radio group, so both are set
    // explicitly.
    CheckDlgButton(dialog.Handle(), IDC_SORT_ASCENDING_FIRST, BST_UNCHECKED);
    CheckDlgButton(dialog.Handle(), IDC_SORT_DESCENDING_FIRST, BST_CHECKED);
    dialog.Press(IDOK);
    EXPECT_EQ(L"name|c|b|a", Column(0, 0, 3));
    EXPECT_EQ(1, SortSettings.keys[0]);
    // The second key was left alone in the dialog, and its "none" entry must come back as the
    // unused key -1.
    EXPECT_EQ(-1, SortSettings.keys[1]);
    EXPECT_EQ(0, SortSettings.ascending[0]);
    EXPECT_EQ(SORT_HEADER, SortSettings.options);
}

}  // namespace
