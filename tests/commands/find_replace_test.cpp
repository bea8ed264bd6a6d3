// Find and replace: the order of the search by rows and by columns, both
// ways, from column IV; entered texts, display texts and comments; within a
// selection; the replacement of pieces, wildcards, case and whole cells;
// Replace All with its one undo record and the stops it makes; the dialog's
// buttons and settings.
#include "commands/commands.h"
#include "resources/resource_ids.h"
#include "tests/common/dialog_support.h"
#include "tests/workbook/block_test_support.h"

#include <string>

namespace {

// Drives searching and replacing through one shared record, FindSettings, together with the grid's
// selection and active cell. A test first fills the settings and builds the pattern, then places
// the selection, and only then calls FindNext, ReplaceCurrent or ReplaceAll, which take their
// input from that state. Outcomes are read from the active cell, the cell texts, the undo stack
// and the recorded message boxes, whose wording is compared with the constants below. The dialog
// tests fill the same record from the controls, which is how settings last from one opening to the
// next.
const wchar_t* const NothingFoundText = L"없습니다";
const wchar_t* const ArrayPartText = L"배열을 부분적으로 변경할 수 없습니다";
const wchar_t* const ProtectedText = L"Cell is protected.\nUnprotect sheet first.";

// Gives the tests short ways to set up a search and to describe the active cell and the selection
// as text.
class FindReplaceTest : public BlockTest {
protected:
    // The undo stack is global, so its records are released here, before the base class takes down
    // its own state.
    void TearDown() override
    {
        FreeUndoStack();
        BlockTest::TearDown();
    }

    // The defaults describe a plain forward search by rows in entered texts, so a test names only
    // what differs. Designated initializers have to follow the order of declaration, so a
    // reordered field would break the calls below.
    struct Search {
        const wchar_t* find;
        int lookIn = FIND_IN_FORMULAS;
        int order = FIND_BY_ROWS;
        int direction = FIND_FORWARD;
        int matchCase = 0;
        int wholeCell = 0;
        const wchar_t* replace = L"";
    };

    // Starts from reset settings, so nothing from an earlier search carries over. Both texts are
    // heap copies owned by FindSettings.
    static void SetSearch(const Search& search)
    {
        ResetFindSettings();
        ASSERT_EQ(1, DupString(&FindSettings.findText, search.find));
        ASSERT_EQ(1, DupString(&FindSettings.replaceText, search.replace));
        FindSettings.lookIn = search.lookIn;
        FindSettings.order = search.order;
        FindSettings.direction = search.direction;
        FindSettings.matchCase = search.matchCase;
        FindSettings.wholeCell = search.wholeCell;
        // Comes last because the pattern is derived from the find text and the whole-cell setting;
        // changing either afterwards would leave it out of date.
        ASSERT_EQ(1, BuildFindPattern());
    }

    // Without an explicit active cell the top left cell of the range becomes active, which is
    // where the search starts.
    static void Select(const wchar_t* range, const wchar_t* active = NULL)
    {
        Grid()->selection = R(range);
        CellRange at = active ? R(active) : Grid()->selection;
        Grid()->activeCell = {at.firstRow, at.firstColumn};
    }

    // The returned std::wstring copies the address before the local buffer goes out of scope.
    static std::wstring ActiveCell()
    {
        WCHAR text[16];
        return FormatCellAddress(Grid()->activeCell.row, Grid()->activeCell.column, ROW_RELATIVE, COLUMN_RELATIVE, text);
    }

    static std::wstring Selection()
    {
        return DescribeRanges(1, &Grid()->selection);
    }
};

// One search start with its order and direction, and the cell it has to reach.
struct OrderRow {
    const wchar_t* from;
    int order;
    int direction;
    const wchar_t* found;
};

// Uses the same four matches for every row of the table, so only the start, the order and the
// direction decide the result.
TEST_F(FindReplaceTest, FindNextWalksByRowsOrByColumnsEitherWayAndWraps)
{
    // In row order the matches are A1, C2, A3, B3; in column order A1, A3, B3, C2.
    for (const wchar_t* cell : {L"A1", L"C2", L"A3", L"B3"}) Put(SHEET1, cell, L"pear");
    // Filled cells that do not match, which the walk has to step over: going back from B2 by rows
    // it passes A2 and B1 before it reaches A1.
    Put(SHEET1, L"B1", L"plum");
    Put(SHEET1, L"A2", L"fig");
    // From B2, going forward by rows meets C2 in the same row, and by columns B3 in the same
    // column. IV is the last column, so a search from IV2 goes on in row 3 and finds A3, and one
    // from IV3 wraps to A1. IV65536 is the last cell of the sheet: forward from it starts over at
    // the top, backward finds B3.
    static const OrderRow rows[] = {
        // from     order            direction       found
        {L"B2",     FIND_BY_ROWS,    FIND_FORWARD,   L"C2"},
        {L"B2",     FIND_BY_COLUMNS, FIND_FORWARD,   L"B3"},
        {L"B2",     FIND_BY_ROWS,    FIND_BACKWARD,  L"A1"},
        {L"B2",     FIND_BY_COLUMNS, FIND_BACKWARD,  L"A3"},
        {L"B3",     FIND_BY_ROWS,    FIND_FORWARD,   L"A1"},
        {L"C2",     FIND_BY_COLUMNS, FIND_FORWARD,   L"A1"},
        {L"A1",     FIND_BY_ROWS,    FIND_BACKWARD,  L"B3"},
        {L"A1",     FIND_BY_COLUMNS, FIND_BACKWARD,  L"C2"},
        {L"C2",     FIND_BY_ROWS,    FIND_FORWARD,   L"A3"},
        {L"IV2",    FIND_BY_ROWS,    FIND_FORWARD,   L"A3"},
        {L"IV3",    FIND_BY_ROWS,    FIND_FORWARD,   L"A1"},
        {L"IV65536", FIND_BY_ROWS,   FIND_FORWARD,   L"A1"},
        {L"IV65536", FIND_BY_ROWS,   FIND_BACKWARD,  L"B3"},
    };
    for (const OrderRow& row : rows) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(row.from)) << " order " << row.order
                                        << " direction " << row.direction);
        SetSearch({.find = L"pear", .order = row.order, .direction = row.direction});
        // Selects a single cell, so the whole sheet is searched and the selection moves along with
        // the active cell.
        Select(row.from);
        ASSERT_EQ(1, FindNext(NULL, FIND_REPORT));
        EXPECT_EQ(row.found, ActiveCell());
        EXPECT_EQ(row.found, Selection()) << "the found cell alone is selected";
    }
    // Each search above found something, so even with reporting on no box may have appeared.
    EXPECT_EQ(0, (int)RecordedMessageBoxes().size());
}

// Starts on the only match, so the search has to go all the way round and accept the starting cell
// itself.
TEST_F(FindReplaceTest, TheOnlyMatchStaysActiveAndNoMatchSaysSo)
{
    Put(SHEET1, L"B2", L"only");
    Put(SHEET1, L"C3", L"other");
    for (int order : {FIND_BY_ROWS, FIND_BY_COLUMNS}) {
        SCOPED_TRACE(order);
        SetSearch({.find = L"only", .order = order});
        Select(L"B2");
        EXPECT_EQ(1, FindNext(NULL, FIND_REPORT));
        EXPECT_EQ(L"B2", ActiveCell());
    }
    SetSearch({.find = L"missing"});
    // Both modes return 0 when nothing matches; only the reporting one shows a box. The active
    // cell stays where the last successful search left it.
    EXPECT_EQ(0, FindNext(NULL, FIND_SILENT));
    EXPECT_EQ(0, (int)RecordedMessageBoxes().size());
    EXPECT_EQ(0, FindNext(NULL, FIND_REPORT));
    ASSERT_EQ(1, (int)RecordedMessageBoxes().size());
    EXPECT_EQ(NothingFoundText, RecordedMessageBoxes()[0].text);
    EXPECT_EQ(L"찾기", RecordedMessageBoxes()[0].caption);
    EXPECT_EQ(L"B2", ActiveCell());
}

// A find text with its place and whole-cell setting, and the cells it has to match.
struct LookInRow {
    const wchar_t* find;
    int lookIn;
    int wholeCell;
    const wchar_t* matches;     // the cells of A1:A6 that match, in order
};

// Uses cells whose entered text and displayed value differ, so that looking in the wrong one gives
// a different list.
TEST_F(FindReplaceTest, FormulasValuesAndCommentsAreSearchedAsEachShowsItself)
{
    // Copies an existing format and changes only its number format; FindOrAddXf then delivers the
    // index under which A2 uses it.
    XfRecord percent = CurrentWorkbook()->xfs[15];
    percent.numberFormat = 9;   // 0%
    uint16_t xf = 0;
    ASSERT_EQ(1, FindOrAddXf(&percent, &xf));
    Put(SHEET1, L"A1", L"=5*2");
    Put(SHEET1, L"A2", L"0.1", xf);
    Put(SHEET1, L"A3", L"2.1");
    Put(SHEET1, L"A4", L"1");
    Put(SHEET1, L"A5", L"Plain Text");
    AddComment(SHEET1, L"A6", L"see text");
    // "1" in values matches the results 10 in A1 and 10% in A2, but in formulas it misses A1,
    // whose entry is =5*2. "5" is the reverse case, found only in that entry. "%" exists only in
    // A2's display. With whole cells, "1" leaves just A4. "see" is found in A6's comment but not
    // among entered texts, since a comment is not cell content.
    static const LookInRow rows[] = {
        // find         look in             whole  matches
        {L"1",          FIND_IN_VALUES,     0,     L"A1 A2 A3 A4"},
        {L"1",          FIND_IN_VALUES,     1,     L"A4"},
        {L"1",          FIND_IN_FORMULAS,   0,     L"A2 A3 A4"},
        {L"5",          FIND_IN_FORMULAS,   0,     L"A1"},
        {L"5",          FIND_IN_VALUES,     0,     L""},
        {L"%",          FIND_IN_VALUES,     0,     L"A2"},
        {L"TEXT",       FIND_IN_FORMULAS,   0,     L"A5"},
        {L"p*t",        FIND_IN_FORMULAS,   1,     L"A5"},
        {L"text",       FIND_IN_COMMENTS,   0,     L"A6"},
        {L"see",        FIND_IN_FORMULAS,   0,     L""},
    };
    for (const LookInRow& row : rows) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(row.find)) << " look in " << row.lookIn
                                        << " whole " << row.wholeCell);
        SetSearch({.find = row.find, .lookIn = row.lookIn, .wholeCell = row.wholeCell});
        // Starting in A6, the last cell of interest, makes the walk wrap and meet the matches in
        // order from A1. A6 itself comes last.
        Select(L"A6");
        std::wstring found;
        // Collects matches until the search returns to one already listed, with six rounds as the
        // upper limit. The substring test is enough because all the addresses are two characters
        // long, so none is part of another.
        for (int i = 0; i < 6 && FindNext(NULL, FIND_SILENT); i++) {
            std::wstring at = ActiveCell();
            if (found.find(at) != std::wstring::npos) break;
            found += (found.empty() ? L"" : L" ") + at;
        }
        EXPECT_EQ(row.matches, found);
    }
}

// C1 and A12 hold the text too but lie outside A1:B10, so reaching either would show that the
// search left the selection.
TEST_F(FindReplaceTest, WithinASelectionTheActiveCellMovesAndTheSelectionStays)
{
    Put(SHEET1, L"C1", L"x");
    Put(SHEET1, L"B5", L"x");
    Put(SHEET1, L"A12", L"x");
    SetSearch({.find = L"x"});
    Select(L"A1:B10");
    ASSERT_EQ(1, FindNext(NULL, FIND_REPORT));
    EXPECT_EQ(L"B5", ActiveCell());
    EXPECT_EQ(L"A1:B10", Selection());
    ASSERT_EQ(1, FindNext(NULL, FIND_REPORT)) << "the only match in the selection again";
    EXPECT_EQ(L"B5", ActiveCell());
    SetSearch({.find = L"x", .order = FIND_BY_COLUMNS});
    // By columns from B6, the walk goes down to B10, wraps to A1, passes column A and comes down
    // column B to B5.
    Select(L"A1:B10", L"B6");
    ASSERT_EQ(1, FindNext(NULL, FIND_REPORT));
    EXPECT_EQ(L"B5", ActiveCell());
    EXPECT_EQ(L"A1:B10", Selection());
}

// A cell text, the search applied to it and the text expected afterwards.
struct ReplaceRow {
    const wchar_t* text;
    const wchar_t* find;
    const wchar_t* replace;
    int matchCase;
    int wholeCell;
    const wchar_t* expected;
};

// Calls ReplaceInCell on one cell directly, without the search, the undo record or the messages of
// the commands.
TEST_F(FindReplaceTest, ReplaceInCellReplacesThePiecesTheFindTextMatches)
{
    // The scan goes on after each replaced piece and does not read its own output: "aaa" with "aa"
    // to "a" gives "aa", and "b" to "bb" ends after one step. A star takes the rest of the text,
    // so "b*" turns "abcabc" into "ax", while "b?" removes "bc" twice. A tilde makes the next
    // character literal: "~*" is a star, and "~~*" is a tilde followed by anything.
    static const ReplaceRow rows[] = {
        // text         find     replace  case whole  expected
        {L"banana",     L"a",    L"b",    0,   0,     L"bbnbnb"},
        {L"banana",     L"A",    L"b",    1,   0,     L"banana"},
        {L"Banana",     L"b",    L"c",    0,   0,     L"canana"},
        {L"abc",        L"?",    L"x",    0,   0,     L"xxx"},
        {L"abcabc",     L"b*",   L"x",    0,   0,     L"ax"},
        {L"abcabc",     L"b?",   L"",     0,   0,     L"aa"},
        {L"aaa",        L"aa",   L"a",    0,   0,     L"aa"},
        {L"a*b",        L"~*",   L"+",    0,   0,     L"a+b"},
        {L"a~b~",       L"~~*",  L"!",    0,   0,     L"a!"},
        {L"abc",        L"abc",  L"z",    0,   1,     L"z"},
        {L"ab",         L"b",    L"bb",   0,   0,     L"abb"},
    };
    for (const ReplaceRow& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.text) + L" / " + row.find));
        Put(SHEET1, L"D4", row.text);
        SetSearch({.find = row.find, .matchCase = row.matchCase, .wholeCell = row.wholeCell, .replace = row.replace});
        int index;
        // Row 3 and column 3 are zero-based and mean D4. ReplaceInCell takes the cell's index in
        // the list, not its address.
        ASSERT_EQ(1, FindCell(&Grid()->cells, 3, 3, &index));
        // The result 1 does not mean that the text changed: the case-sensitive "A" in "banana"
        // also returns 1 and leaves the text alone.
        ASSERT_EQ(1, ReplaceInCell(SHEET1, &Grid()->cells, index));
        EXPECT_EQ(row.expected, TextAt(SHEET1, L"D4"));
    }
}

// Replaces references inside formulas as well as plain text, so the new formula texts also have to
// be parsed and calculated.
TEST_F(FindReplaceTest, ReplaceAllChangesEveryMatchWithOneUndoRecord)
{
    Put(SHEET1, L"A1", L"1");
    Put(SHEET1, L"A2", L"2");
    Put(SHEET1, L"B1", L"=A1+A1");
    Put(SHEET1, L"B2", L"=A1*3");
    Put(SHEET1, L"C5", L"A1 in text");
    SetSearch({.find = L"A1", .replace = L"A2"});
    // D9 is empty and the selection is a single cell, so the replacement covers the whole sheet.
    Select(L"D9");
    ASSERT_EQ(1, ReplaceAll(NULL));
    EXPECT_EQ(L"=A2+A2", TextAt(SHEET1, L"B1"));
    EXPECT_EQ(L"=A2*3", TextAt(SHEET1, L"B2"));
    EXPECT_EQ(L"A2 in text", TextAt(SHEET1, L"C5"));
    EXPECT_EQ(L"4", ValueAt(SHEET1, L"B1")) << "the formula reads its new precedents";
    EXPECT_EQ(L"6", ValueAt(SHEET1, L"B2"));
    // Three cells changed, but one undo has to take them all back.
    ASSERT_EQ(1, UndoStack.count);
    EXPECT_EQ(UNDO_REPLACE, UndoStack.records[0].type);
    EXPECT_EQ(1, CurrentWorkbook()->modified);

    ExecuteUndo();
    EXPECT_EQ(L"=A1+A1", TextAt(SHEET1, L"B1"));
    EXPECT_EQ(L"A1 in text", TextAt(SHEET1, L"C5"));
    // The old formula is calculated again with A1 as its source: 1 + 1 is 2.
    EXPECT_EQ(L"2", ValueAt(SHEET1, L"B1"));

    // A replacement that finds nothing reports it and must not leave an empty undo record.
    SetSearch({.find = L"zzz"});
    EXPECT_EQ(0, ReplaceAll(NULL));
    EXPECT_EQ(0, UndoStack.count);
    EXPECT_EQ(1, CountMessageBoxes(NothingFoundText));
}

// An array formula can only be changed as a whole, so a selection holding just part of one has to
// stop the run.
TEST_F(FindReplaceTest, ReplaceAllStopsAtAnArrayTheSelectionCutsThrough)
{
    // In vector order: A1, C1 (of the array C1:C3), A2, C2, C3.
    Put(SHEET1, L"A1", L"a1");
    Put(SHEET1, L"A2", L"a2");
    EnterArrayFormula(L"C1", L"C3", L"=\"a\"");
    SetSearch({.find = L"a", .replace = L"b"});
    // Leaves C3 out, which cuts the array C1:C3. A1 comes before the array in the order of the
    // walk and A2 after its first cell.
    Select(L"A1:C2", L"A1");
    EXPECT_EQ(0, ReplaceAll(NULL));
    EXPECT_EQ(L"b1", TextAt(SHEET1, L"A1")) << "the replacement made before the array stays";
    EXPECT_EQ(L"=\"a\"", TextAt(SHEET1, L"C1"));
    EXPECT_EQ(L"a2", TextAt(SHEET1, L"A2")) << "a cell after the stop is not reached";
    // The active cell moves to the place of the stop, while the selection stays as it was.
    EXPECT_EQ(L"C1", ActiveCell());
    EXPECT_EQ(L"A1:C2", Selection());
    EXPECT_EQ(1, CountMessageBoxes(ArrayPartText));
    // A stopped run still keeps its one record, and undoing it restores A1.
    ASSERT_EQ(1, UndoStack.count);
    ExecuteUndo();
    EXPECT_EQ(L"a1", TextAt(SHEET1, L"A1"));

    // Drops the box of the first run, so that the last check counts only what the second run
    // shows.
    ClearMessageBoxes();
    Select(L"A1:C3", L"A1");
    EXPECT_EQ(1, ReplaceAll(NULL)) << "a selection holding the whole array";
    EXPECT_EQ(L"=\"b\"", TextAt(SHEET1, L"C3"));
    EXPECT_EQ(L"b2", TextAt(SHEET1, L"A2"));
    EXPECT_EQ(0, (int)RecordedMessageBoxes().size());
}

// Covers both commands on a protected sheet; neither may change a cell or leave a record.
TEST_F(FindReplaceTest, ReplacingOnAProtectedSheetStopsAtTheFirstLockedCellWithoutUndo)
{
    Put(SHEET1, L"A1", L"apple");
    Put(SHEET1, L"A2", L"apple");
    Grid()->viewFlags |= SVF_PROTECTED;
    SetSearch({.find = L"apple", .replace = L"pear"});
    Select(L"A1");
    EXPECT_EQ(0, ReplaceAll(NULL));
    EXPECT_EQ(0, ReplaceCurrent(NULL, REPLACE_STAY));
    EXPECT_EQ(L"apple", TextAt(SHEET1, L"A1"));
    EXPECT_EQ(L"apple", TextAt(SHEET1, L"A2"));
    EXPECT_EQ(0, UndoStack.count);
    // One box from each command: ReplaceAll stops at A1 and does not report again for A2.
    EXPECT_EQ(2, CountMessageBoxes(ProtectedText));
}

// Runs the replacement with allocations failing and requires that every outcome can be led back to
// the first snapshot, either because nothing changed or through one undo.
TEST_F(FindReplaceTest, AReplaceAllThatRunsOutOfMemoryCanBeUndoneToTheSheetAsItWas)
{
    Put(SHEET1, L"A1", L"banana");
    Put(SHEET1, L"B2", L"=LEN(\"aa\")");
    Put(SHEET1, L"C3", L"plain");
    Select(L"D9");
    // Rows fitted as entries fit them, so that the refit after an undo changes none.
    SheetRange rows = On(SHEET1, L"A1:IV9");
    ASSERT_EQ(1, AutofitRowHeights(&rows, ROWS_NO_UNDO));
    std::wstring before = Snapshot(SHEET1);
    AllocationFailureSteps steps;
    // Gives each run the same start: no undo records, fresh settings and the same selection.
    steps.prepare = [&]() {
        FreeUndoStack();
        SetSearch({.find = L"a", .replace = L"xyz"});
        Select(L"D9");
    };
    steps.act = [] { ReplaceAll(NULL); };
    steps.check = [&](AllocationFailureRun& run) {
        // A run without a failure is left as it is; the checks after the loop look at its finished
        // result.
        if (!run.failed) return;
        ExpectConsistentSheet(SHEET1);
        // Without a record there is no way back, so the sheet has to be equal to the snapshot
        // already.
        if (UndoStack.count == 0) {
            EXPECT_EQ(before, Snapshot(SHEET1)) << "no record of a replacement that did not happen";
            return;
        }
        // What was replaced before the box stays, and the one record takes it back.
        run.keeps = true;
        ASSERT_EQ(1, UndoStack.count);
        ExecuteUndo();
        EXPECT_EQ(before, Snapshot(SHEET1));
    };
    EXPECT_LT(0, RunEachAllocationFailing(steps));
    // Each a of "banana" becomes "xyz". In B2 the replaced text is the string inside the formula,
    // "xyzxyz", so its length is 6.
    EXPECT_EQ(L"bxyznxyznxyz", TextAt(SHEET1, L"A1"));
    EXPECT_EQ(L"6", ValueAt(SHEET1, L"B2"));
    ExecuteUndo();
    EXPECT_EQ(before, Snapshot(SHEET1));
}

// Follows single replacements, each of which leaves an undo record of its own.
TEST_F(FindReplaceTest, ReplaceCurrentChangesTheActiveCellAndMovesOn)
{
    Put(SHEET1, L"A1", L"cat");
    Put(SHEET1, L"B4", L"cat");
    Put(SHEET1, L"C9", L"dog");
    SetSearch({.find = L"cat", .replace = L"cow"});
    Select(L"A1");
    ASSERT_EQ(1, ReplaceCurrent(NULL, REPLACE_FIND_NEXT));
    EXPECT_EQ(L"cow", TextAt(SHEET1, L"A1"));
    EXPECT_EQ(L"B4", ActiveCell());
    ASSERT_EQ(1, UndoStack.count);
    // B4 is the last "cat". The replacement still counts as a success although the search after it
    // finds nothing.
    ASSERT_EQ(1, ReplaceCurrent(NULL, REPLACE_FIND_NEXT));
    EXPECT_EQ(L"cow", TextAt(SHEET1, L"B4"));
    EXPECT_EQ(L"B4", ActiveCell()) << "no match left: the cell stays, silently";
    EXPECT_EQ(0, (int)RecordedMessageBoxes().size());
    Select(L"C9");
    // C9 holds "dog", so there is nothing to replace in the active cell: the command returns 0,
    // reports it and adds no record.
    EXPECT_EQ(0, ReplaceCurrent(NULL, REPLACE_STAY));
    EXPECT_EQ(1, CountMessageBoxes(NothingFoundText));
    EXPECT_EQ(2, UndoStack.count);
    // Takes back only the latest replacement, in B4; A1 keeps its new text.
    ExecuteUndo();
    EXPECT_EQ(L"cat", TextAt(SHEET1, L"B4"));
    EXPECT_EQ(L"cow", TextAt(SHEET1, L"A1"));
}

// ---------------------------------------------------------------------------
// The dialog
// ---------------------------------------------------------------------------

struct ButtonRow {
    // Nonzero opens the dialog in its replace form. The value also serves as the expected
    // visibility of the controls of that form.
    int replaceForm;
    int sheetProtected;
    const wchar_t* find;
    int findNext, replace, replaceAll;
};

// Opens a new dialog for each combination and reads the buttons after the text is set.
TEST_F(FindReplaceTest, TheButtonsFollowTheFindTextTheFormAndTheProtection)
{
    // In the find form Replace only switches forms, so it is enabled without a find text, while in
    // the replace form it needs one. Protection disables both replace buttons in either form but
    // leaves searching available.
    static const ButtonRow rows[] = {
        // replace  protected  find    next replace all
        {0,         0,         L"",    0,   1,      0},
        {0,         0,         L"x",   1,   1,      1},
        {1,         0,         L"",    0,   0,      0},
        {1,         0,         L"x",   1,   1,      1},
        {0,         1,         L"x",   1,   0,      0},
        {1,         1,         L"x",   1,   0,      0},
    };
    for (const ButtonRow& row : rows) {
        SCOPED_TRACE(testing::Message() << "replace form " << row.replaceForm << " protected " << row.sheetProtected
                                        << " text " << testing::PrintToString(std::wstring(row.find)));
        // The sheet is shared by all rows of the table, so protection has to be cleared as well as
        // set.
        if (row.sheetProtected) {
            Grid()->viewFlags |= SVF_PROTECTED;
        } else {
            Grid()->viewFlags &= ~SVF_PROTECTED;
        }
        ModelessDialog dialog(IDD_FIND_REPLACE, FindReplaceDlgProc, row.replaceForm);
        dialog.SetText(IDC_FIND_EDIT, row.find);
        EXPECT_EQ(row.findNext, dialog.IsEnabled(IDOK));
        EXPECT_EQ(row.replace, dialog.IsEnabled(IDC_FIND_REPLACE));
        EXPECT_EQ(row.replaceAll, dialog.IsEnabled(IDC_FIND_REPLACE_ALL));
        EXPECT_EQ(row.replaceForm, dialog.IsShown(IDC_REPLACE_EDIT));
        EXPECT_EQ(row.replaceForm, dialog.IsShown(IDC_FIND_REPLACE_ALL));
        EXPECT_EQ(!row.replaceForm, dialog.IsShown(IDC_FIND_LOOK_IN));
    }
}

// Reads the settings twice from one dialog, once in each form, and then opens a second dialog to
// see what was kept.
TEST_F(FindReplaceTest, TheDialogReadsItsSettingsAndKeepsThemForTheNextOpening)
{
    Put(SHEET1, L"A1", L"Pear");
    Put(SHEET1, L"B1", L"pear");
    {
        ModelessDialog dialog(IDD_FIND_REPLACE, FindReplaceDlgProc, 0);
        dialog.SetText(IDC_FIND_EDIT, L"pear");
        // Position 1 selects values here and columns in the order list; position 0 is the default
        // of each.
        SendMessageW(dialog.Item(IDC_FIND_LOOK_IN), CB_SETCURSEL, 1, 0);
        SendMessageW(dialog.Item(IDC_FIND_ORDER), CB_SETCURSEL, 1, 0);
        SendMessageW(dialog.Item(IDC_FIND_MATCH_CASE), BM_SETCHECK, BST_CHECKED, 0);
        // Shift reverses the search. The test marks the key as down in this thread's keyboard
        // state, where the high bit, 0x80, means pressed, and sets it back after reading, so that
        // later steps run without Shift.
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_SHIFT] = 0x80;
        SetKeyboardState(keys);
        ASSERT_EQ(1, ReadFindSettings(dialog.Handle()));
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
        EXPECT_STREQ(L"pear", FindSettings.findText);
        EXPECT_STREQ(L"", FindSettings.replaceText) << "an empty edit gives an empty text";
        // The stars on both sides let the text match anywhere in a cell; with whole cells no such
        // pattern is built.
        EXPECT_STREQ(L"*pear*", FindSettings.pattern);
        EXPECT_EQ(FIND_IN_VALUES, FindSettings.lookIn);
        EXPECT_EQ(FIND_BY_COLUMNS, FindSettings.order);
        EXPECT_EQ(FIND_BACKWARD, FindSettings.direction) << "Shift held";
        EXPECT_EQ(1, FindSettings.matchCase);

        dialog.Press(IDC_FIND_REPLACE);
        EXPECT_EQ(1, FindSettings.replaceMode) << "Replace in the find form switches forms";
        EXPECT_EQ(1, dialog.IsShown(IDC_REPLACE_EDIT));
        EXPECT_EQ(0, dialog.IsShown(IDC_FIND_LOOK_IN));
        EXPECT_EQ(L"Pear", TextAt(SHEET1, L"A1")) << "switching forms replaces nothing";
        dialog.SetText(IDC_REPLACE_EDIT, L"fig");
        // The look-in list still has its earlier choice, but it is hidden in this form and must
        // not affect the second reading.
        SendMessageW(dialog.Item(IDC_FIND_WHOLE_CELL), BM_SETCHECK, BST_CHECKED, 0);
        ASSERT_EQ(1, ReadFindSettings(dialog.Handle()));
        EXPECT_EQ(FIND_IN_FORMULAS, FindSettings.lookIn) << "the replace form searches entered texts";
        EXPECT_EQ(nullptr, FindSettings.pattern) << "no pattern for whole cells";
        EXPECT_EQ(FIND_FORWARD, FindSettings.direction);
    }
    // The first dialog is closed by now, so what appears here comes from FindSettings alone. The
    // look-in list shows position 0 because the last reading, in the replace form, stored entered
    // texts; the order by columns was not touched and stays. The LPARAM 0 decides the form,
    // although the previous dialog ended in the replace form.
    ModelessDialog again(IDD_FIND_REPLACE, FindReplaceDlgProc, 0);
    EXPECT_EQ(L"pear", again.Text(IDC_FIND_EDIT));
    EXPECT_EQ(L"fig", again.Text(IDC_REPLACE_EDIT));
    EXPECT_EQ(0, (int)SendMessageW(again.Item(IDC_FIND_LOOK_IN), CB_GETCURSEL, 0, 0));
    EXPECT_EQ(1, (int)SendMessageW(again.Item(IDC_FIND_ORDER), CB_GETCURSEL, 0, 0));
    EXPECT_EQ(BST_CHECKED, (int)SendMessageW(again.Item(IDC_FIND_WHOLE_CELL), BM_GETCHECK, 0, 0));
    EXPECT_EQ(0, again.IsShown(IDC_REPLACE_EDIT)) << "Find opens the find form";
}

}  // namespace
