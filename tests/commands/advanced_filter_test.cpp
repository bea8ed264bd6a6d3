// The advanced filter as an engine on the model: in place by a criteria
// range, copies with and without repeated records, the case of repeated
// texts, display texts copied, the guards and undo of a copy, a copy cut at
// the last row, the cost of finding repeats, and the dialog's references.
#include "commands/commands.h"
#include "resources/resource_ids.h"
#include "tests/common/dialog_support.h"
#include "tests/workbook/block_test_support.h"

#include <string>

namespace {

// The dialog test counts message boxes by this text, so new wording in the dialog has to be
// carried over here or the count of refusals falls to zero.
const wchar_t* const BadReference = L"참조가 잘못되었습니다";

// Most tests lay out cells on the first sheet, call the engine through Run and read the outcome
// from the shown rows, the filter fields of the grid, the copied texts or the undo stack. The last
// test goes through the dialog procedure instead, which is how a list on another sheet is reached.
class AdvancedFilterTest : public BlockTest {
protected:
    void TearDown() override
    {
        // The undo stack is global and the tests compare its count with exact numbers, so an entry
        // left by one test would upset the next.
        FreeUndoStack();
        BlockTest::TearDown();
    }

    // Rows are numbered from 1 here, as on the sheet, while EnterRows and EnterCell count rows and
    // columns from 0.
    static std::wstring ShownRows(int first, int last) { return ShownRowsOf(Grid(), first, last); }

    // The entered texts of the rows of the range, "," between cells and "|" between rows.
    static std::wstring Texts(const wchar_t* range)
    {
        CellRange r = R(range);
        std::wstring out;
        for (int row = r.firstRow; row <= r.lastRow; row++) {
            if (row > r.firstRow) out += L"|";
            for (int column = r.firstColumn; column <= r.lastColumn; column++) {
                if (column > r.firstColumn) out += L",";
                Cell* cell = CellAt(SHEET1, row, column);
                // A missing cell and a cell without text both read as empty, so two blank cells in
                // a row give ",".
                out += cell && cell->inputText ? cell->inputText : L"";
            }
        }
        return out;
    }

    // A null criteria or copyTo becomes an empty range. For the criteria the separate flag is also
    // 0, so the engine is told outright that there are none.
    static int Run(int mode, const wchar_t* list, const wchar_t* criteria, const wchar_t* copyTo, int unique)
    {
        SheetRange l = On(SHEET1, list), c = criteria ? On(SHEET1, criteria) : SheetRange{},
                   t = copyTo ? On(SHEET1, copyTo) : SheetRange{};
        return RunAdvancedFilter(mode, &l, criteria != NULL, &c, &t, unique);
    }
};

TEST_F(AdvancedFilterTest, InPlaceHidesTheRowsTheCriteriaRejectAndShowAllEndsIt)
{
    EnterRows(0, 0, {
        {L"Name", L"N", L"K"},
        {L"x", L"1", L"p"},
        {L"y", L"2", L"q"},
        {L"x", L"3", L"r"},
    });
    EnterRows(0, 5, {{L"Name"}, {L"x"}});
    ASSERT_EQ(1, Run(ADVANCED_IN_PLACE, L"A1:C4", L"F1:F2", NULL, 0));
    EXPECT_EQ(L"1 2 4", ShownRows(1, 4));
    EXPECT_EQ(2, Grid()->filterFlags);
    CellRange list = R(L"A1:C4");
    // The remembered range is the whole list with its header row, not just the records.
    EXPECT_TRUE(EqualRanges(&list, &Grid()->filterRange));
    ShowAllFilter();
    EXPECT_EQ(0, Grid()->filterFlags);
    EXPECT_EQ(L"1 2 3 4", ShownRows(1, 4));

    // Criteria that every row passes leave the sheet unfiltered.
    EnterRows(1, 5, {{L"*"}});
    ASSERT_EQ(1, Run(ADVANCED_IN_PLACE, L"A1:C4", L"F1:F2", NULL, 0));
    EXPECT_EQ(0, Grid()->filterFlags);
}

TEST_F(AdvancedFilterTest, UniqueDropsRecordsEqualToAnEarlierOneAsTheSortCompares)
{
    struct Case {
        const char* name;
        std::initializer_list<std::initializer_list<const wchar_t*>> rows;
        int caseSensitive;
        const wchar_t* shown;
    };
    // The shown rows include the header as row 1. "1.0" is entered as the number 1 and so repeats
    // row 2, while "'1" is a text and stays. A blank differs from 0, but two different error
    // values count as the same.
    static const Case cases[] = {
        {"numbers and texts", {{L"n", L"t"}, {L"1", L"a"}, {L"1", L"a"}, {L"2", L"b"}}, 0, L"1 2 4"},
        {"case folded", {{L"n", L"t"}, {L"1", L"a"}, {L"1", L"A"}, {L"1", L"b"}}, 0, L"1 2 4"},
        {"case kept", {{L"n", L"t"}, {L"1", L"a"}, {L"1", L"A"}, {L"1", L"b"}}, 1, L"1 2 3 4"},
        {"a number is not its text", {{L"n", L"t"}, {L"1", L"x"}, {L"'1", L"x"}, {L"1.0", L"x"}}, 0, L"1 2 3"},
        {"blanks are equal", {{L"n", L"t"}, {L"", L"x"}, {L"", L"x"}, {L"0", L"x"}}, 0, L"1 2 4"},
        {"errors are equal", {{L"n", L"t"}, {L"#N/A", L"x"}, {L"#DIV/0!", L"x"}, {L"TRUE", L"x"}}, 0, L"1 2 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left rows hidden and cells filled. Both are cleared so that each case
        // starts from an unfiltered, empty list.
        ShowAllFilter();
        SheetRange all = On(SHEET1, L"A1:B4");
        DeleteCellsInRange(&all);
        EnterRows(0, 0, c.rows);
        // Case sensitivity is no argument of the filter: it comes from the global sort settings,
        // so every case sets it, also to turn it off again.
        SortSettings.options = c.caseSensitive ? SORT_CASE_SENSITIVE : 0;
        ASSERT_EQ(1, Run(ADVANCED_IN_PLACE, L"A1:B4", NULL, NULL, 1));
        EXPECT_EQ(c.shown, ShownRows(1, 4));
    }
}

TEST_F(AdvancedFilterTest, CopyWritesHeaderAndPassingRowsAsDisplayedWithUndo)
{
    XfRecord xf = CurrentWorkbook()->xfs[15];
    xf.numberFormat = 2;    // 0.00
    uint16_t twoPlaces = 15;
    ASSERT_EQ(1, FindOrAddXf(&xf, &twoPlaces));
    EnterRows(0, 0, {
        {L"n", L"t"},
        {L"", L"a"},
        {L"", L"a"},
        {L"", L"b"},
    });
    // These two cells are put separately because they need the two-place format. The 1.5 then
    // displays as 1.50, which tells a copied display text from a copied input.
    Put(SHEET1, L"A2", L"1.5", twoPlaces);
    Put(SHEET1, L"A3", L"1.5", twoPlaces);
    Put(SHEET1, L"A4", L"=A2*2");
    // This cell lies inside the destination, so undo has to bring back old content and not merely
    // clear what was copied.
    Put(L"E2", L"old");
    std::wstring before = SnapshotWithoutRows(SHEET1);
    ASSERT_EQ(1, Run(ADVANCED_COPY, L"A1:B4", NULL, L"D1", 1));
    EXPECT_EQ(L"n,t|1.50,a|3,b", Texts(L"D1:E3"));
    EXPECT_EQ(twoPlaces, CellAt(SHEET1, L"D2")->format);
    // The copied text is "1.50", yet the cell still holds the number 1.5 and the format of its
    // source.
    EXPECT_EQ(L"1.5", ValueAt(SHEET1, L"D2"));
    EXPECT_EQ(L",", Texts(L"D4:E4"));
    // The list itself is not filtered by a copy.
    EXPECT_EQ(L"1 2 3 4", ShownRows(1, 4));
    // Header and records form a single undo entry, so one undo restores the whole destination.
    ASSERT_EQ(1, UndoStack.count);
    ExecuteUndo();
    EXPECT_EQ(before, SnapshotWithoutRows(SHEET1));
}

TEST_F(AdvancedFilterTest, CopyAsksTheGuardsOnItsDestinationFirst)
{
    EnterRows(0, 0, {{L"n"}, {L"1"}, {L"2"}});
    AddMerged(SHEET1, L"D2:E2");
    std::wstring before = SnapshotWithoutRows(SHEET1);
    // Three rows from E1 cover E1:E3, which takes in E2 but not D2, and so only half of the merged
    // area. The refusal comes before anything is written or recorded for undo.
    EXPECT_EQ(0, Run(ADVANCED_COPY, L"A1:A3", NULL, L"E1", 0));
    EXPECT_EQ(1, CountMessageBoxes(L"병합된 셀의 일부분을 변경할 수 없습니다"));
    EXPECT_EQ(0, UndoStack.count);
    EXPECT_EQ(before, SnapshotWithoutRows(SHEET1));
    // Past the merged area the copy goes through.
    ASSERT_EQ(1, Run(ADVANCED_COPY, L"A1:A3", NULL, L"G1", 0));
    EXPECT_EQ(L"n|1|2", Texts(L"G1:G3"));
}

TEST_F(AdvancedFilterTest, CopyStopsAtTheLastRowAndColumn)
{
    EnterRows(0, 0, {{L"n", L"m"}, {L"1", L"2"}, {L"3", L"4"}});
    // IV is the last column and 65536 the last row, so of this list of 3 rows by 2 columns only
    // "n" and "1" fit. The cut copy still returns 1 and can be undone.
    ASSERT_EQ(1, Run(ADVANCED_COPY, L"A1:B3", NULL, L"IV65535", 0));
    EXPECT_EQ(L"n", TextAt(SHEET1, L"IV65535"));
    EXPECT_EQ(L"1", TextAt(SHEET1, L"IV65536"));
    EXPECT_EQ(1, UndoStack.count);
}

TEST_F(AdvancedFilterTest, FindingRepeatsCostsAboutOneSearchPerCell)
{
    // All different, so a test of each record against every earlier one
    // would read about 2,000,000 cells.
    enum { ROWS = 2000 };
    EnterCell(SHEET1, 0, 0, L"n");
    for (int row = 1; row <= ROWS; row++) EnterCell(SHEET1, row, 0, std::to_wstring(row).c_str());
    // Taken after the cells are entered, so that only the searches of the filter are counted.
    long searches = CountCellSearches();
    SheetRange list = MakeSheetRange(SHEET1, 0, 0, ROWS, 0);
    SheetRange none = {};
    ASSERT_EQ(1, RunAdvancedFilter(ADVANCED_IN_PLACE, &list, 0, &none, &none, 1));
    // The limit is 20,000 searches for 2000 records. Comparing all pairs would take 2000 * 1999 /
    // 2 = 1,999,000 comparisons, so a quadratic method fails clearly without any timing.
    EXPECT_LT(CountCellSearches() - searches, 10L * ROWS);
    EXPECT_EQ(0, Grid()->filterFlags);
}

TEST_F(AdvancedFilterTest, DialogRefusesReferencesItCannotUseAndRunsTheRest)
{
    EnterRows(0, 0, {{L"Name"}, {L"x"}, {L"y"}});
    EnterRows(0, 3, {{L"Name"}, {L"y"}});
    PutColumn(SHEET2, L"A1", {L"Name", L"p", L"q"});
    // The dialog proposes the block of cells around the selection. Columns B and C stay empty so
    // that this block ends at A and does not take in the criteria in D.
    SelectCells(L"A2");
    struct Case {
        const char* name;
        int copy;
        const wchar_t* list;
        const wchar_t* criteria;
        const wchar_t* copyTo;
        int refusedItem;        // 0: accepted
    };
    // Each refused case has one unusable reference, so the focus shows which box was blamed. The
    // two accepted cases leave their results on the sheet for the checks after the loop.
    static const Case cases[] = {
        {"list on another sheet in place", 0, L"Sheet2!A1:A3", L"", L"", IDC_ADVANCED_LIST},
        {"list not a reference", 0, L"A1:", L"", L"", IDC_ADVANCED_LIST},
        {"criteria not a reference", 0, L"A1:A3", L"zz!!", L"", IDC_ADVANCED_CRITERIA},
        {"copy without a place", 1, L"A1:A3", L"D1:D2", L"", IDC_ADVANCED_COPY_TO},
        {"copy of a list on another sheet", 1, L"Sheet2!A1:A3", L"", L"F1", 0},
        {"in place", 0, L"A1:A3", L"D1:D2", L"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearMessageBoxes();
        ModelessDialog dialog(IDD_ADVANCED_FILTER, AdvancedFilterDlgProc, 0);
        EXPECT_EQ(L"$A$1:$A$3", dialog.Text(IDC_ADVANCED_LIST));
        EXPECT_FALSE(IsWindowEnabled(dialog.Item(IDC_ADVANCED_COPY_TO)));
        if (c.copy) {
            // CheckRadioButton moves the mark without sending a click, so the press after it is
            // what lets the dialog enable the destination box.
            CheckRadioButton(dialog.Handle(), IDC_ADVANCED_IN_PLACE, IDC_ADVANCED_COPY, IDC_ADVANCED_COPY);
            dialog.Press(IDC_ADVANCED_COPY);
            EXPECT_TRUE(IsWindowEnabled(dialog.Item(IDC_ADVANCED_COPY_TO)));
        }
        dialog.SetText(IDC_ADVANCED_LIST, c.list);
        dialog.SetText(IDC_ADVANCED_CRITERIA, c.criteria);
        dialog.SetText(IDC_ADVANCED_COPY_TO, c.copyTo);
        dialog.Press(IDOK);
        EXPECT_EQ(c.refusedItem ? 1 : 0, CountMessageBoxes(BadReference));
        if (c.refusedItem) {
            EXPECT_EQ(dialog.Item(c.refusedItem), GetFocus());
        }
    }
    // The criteria in D1:D2 ask for "y", so the in place case hides row 2 with "x". F1:F3 holds
    // the copy from the second sheet, made without criteria.
    EXPECT_EQ(L"1 3", ShownRows(1, 3));
    EXPECT_EQ(L"Name|p|q", Texts(L"F1:F3"));
}

}  // namespace
