// Moving the active cell and the selection in the real main window: single
// steps over merged ranges and unshown lines, Shift+arrow extension and
// shrinking, the Tab and Enter walk through a selection, block jumps over
// filled runs and hidden rows, and the jump to the last used cell.
#include "tests/common/cell_support.h"
#include "tests/window/gui_test_support.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Checks where cursor moves leave the active cell and the selection, largely from tables of cases.
// Arrange puts merged ranges, hidden lines, selection and active cell into the active sheet's
// grid, the program's move functions are called directly with ShiftHeld faking the key where
// needed, and Address and Describe turn the result back into text to compare. Cases of one test
// share a window and a sheet, so a table case sets its own selection and active cell before it
// moves. Cells are written as text, but rows, columns and hidden spans are zero-based, so the two
// limits here mean row 65536 and column IV.
enum { LAST_ROW = 65535, LAST_COLUMN = 255 };

// Takes zero-based indexes and gives the text form the tables use, so row 4 and column 2 become
// "C5".
std::wstring Address(int row, int column)
{
    std::wstring letters;
    // Column letters have no zero digit, so the count is one-based and 1 is taken off before each
    // division. Column 255 starts as c = 256: 255 % 26 = 21 gives V, then c = 9 gives I, then c =
    // 0 ends the loop with "IV".
    for (int c = column + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), (wchar_t)(L'A' + (c - 1) % 26));
    return letters + std::to_wstring(row + 1);
}

// A range of one cell is written without a colon, so a collapsed selection compares equal to "C2"
// and not to "C2:C2".
std::wstring Describe(const CellRange& range)
{
    std::wstring first = Address(range.firstRow, range.firstColumn);
    if (range.firstRow == range.lastRow && range.firstColumn == range.lastColumn) return first;
    return first + L":" + Address(range.lastRow, range.lastColumn);
}

// Holds Shift in the thread's key state while it lives, when asked.
class ShiftHeld {
public:
    explicit ShiftHeld(bool held)
    {
        // The whole key table is saved first, both to restore it later and so that the changed
        // copy keeps the other keys as they were.
        GetKeyboardState(saved);
        BYTE state[256];
        memcpy(state, saved, sizeof state);
        // The high bit, 0x80, marks a key as down. With held false the two entries are cleared
        // rather than left alone, so a case without Shift doesn't depend on what they held before.
        state[VK_SHIFT] = state[VK_LSHIFT] = held ? 0x80 : 0;
        // This changes the key state of the calling thread only, so the move has to run on this
        // same thread while the object lives.
        SetKeyboardState(state);
    }
    // Restoring in the destructor ties the faked key to a scope: end the scope before any step
    // that must not see Shift.
    ~ShiftHeld() { SetKeyboardState(saved); }

private:
    BYTE saved[256];
};

// The sheet a case starts from: merged ranges ("A1:C3", NULL ends), hidden
// columns and rows (inclusive index spans, first -1 for none), the selection
// and the active cell.
struct Layout {
    // The list ends at a NULL entry, and a NULL pointer in place of the list means no merged
    // ranges.
    const wchar_t* const* merged;
    // Both ends of a span are hidden: 2 and 3 as columns hide C and D, and 1 and 2 as rows hide
    // rows 2 and 3.
    int hiddenColumn, lastHiddenColumn, hiddenRow, lastHiddenRow;
    const wchar_t* selection;
    const wchar_t* active;
};

// A move from a layout, and the active cell (NULL: it stays) and the
// selection it leaves.
struct MoveCase {
    const char* name;
    Layout layout;
    void (*move)();
    // When this is NULL, RunMoves compares with the layout's own active cell, which suits the
    // Shift cases where it must not move.
    const wchar_t* expectedActive;
    const wchar_t* expectedSelection;
};

class CursorMovementTest : public GuiTest {
protected:
    // Asks for the active sheet on each call instead of keeping a pointer.
    GridBody* grid() { return &ActiveSheet()->grid; }
    // Replaces the merged ranges and line records of the previous case, then writes the selection
    // and active cell straight into the grid so that no selection code can adjust them. Cell
    // contents are not cleared, so text entered by a test survives another Arrange. It must stay a
    // void function, because ASSERT_EQ returns without a value.
    void Arrange(const Layout& layout)
    {
        FreeMergedRanges(grid());
        FreeColumnInfos(&grid()->columns);
        FreeRowInfos(&grid()->rows);
        // The first test covers a layout with no list, the second the NULL that ends one.
        for (const wchar_t* const* m = layout.merged; m && *m; m++) {
            CellRange range = R(*m);
            ASSERT_EQ(1, AddMergedRange(0, &range));
        }
        // The test for c >= 0 is what makes -1 mean none. With both ends at -1, the upper bound
        // alone would let one pass through with column -1.
        for (int c = layout.hiddenColumn; c >= 0 && c <= layout.lastHiddenColumn; c++) {
            ASSERT_EQ(1, SetColumnInfo(&grid()->columns, c, COLUMN_HIDDEN, STANDARD_COLUMN_WIDTH, 15));
        }
        for (int r = layout.hiddenRow; r >= 0 && r <= layout.lastHiddenRow; r++) {
            ASSERT_EQ(1, PutRowInfo(&grid()->rows, r, ROW_HIDDEN, STANDARD_ROW_HEIGHT));
        }
        grid()->selection = R(layout.selection);
        // R yields a range even for a single address, so the active cell is taken from its first
        // corner.
        CellRange cell = R(layout.active);
        grid()->activeCell = {cell.firstRow, cell.firstColumn};
        // Comes last, when the hidden lines, the selection and the active cell are all in place.
        LayoutMainWindow();
    }
    // A sheet of no merged ranges or hidden lines with the selection and active cell.
    void Arrange(const wchar_t* selection, const wchar_t* active)
    {
        // The four -1 values switch off both hiding loops, and the NULL skips the merged ranges.
        Arrange(Layout{NULL, -1, -1, -1, -1, selection, active});
    }
    std::wstring ActiveAddress() { return Address(grid()->activeCell.row, grid()->activeCell.column); }
    // Runs each move from its layout, with Shift held when asked, while an
    // entry is in progress, and checks where it leaves the active cell and
    // the selection and whether the entry is still there.
    void RunMoves(const MoveCase* cases, size_t count, bool shift, int editModeAfter)
    {
        // Cases run in table order in the same window. SCOPED_TRACE adds the case name to a
        // failure message, since the checks below are shared by all rows.
        for (const MoveCase* c = cases; c < cases + count; c++) {
            SCOPED_TRACE(c->name);
            Arrange(c->layout);
            // Set again for each case, after Arrange, because a plain step ends the entry and
            // would leave the next case without one.
            EditMode = EDIT_ENTERING;
            {
                // The inner block releases Shift as soon as the move returns, before the checks
                // run.
                ShiftHeld held(shift);
                c->move();
            }
            EXPECT_EQ(std::wstring(c->expectedActive ? c->expectedActive : c->layout.active), ActiveAddress());
            EXPECT_EQ(std::wstring(c->expectedSelection), Describe(grid()->selection));
            // Plain steps expect 0 here and extending moves expect 1, so a move that wrongly drops
            // or keeps the entry is caught.
            EXPECT_EQ(editModeAfter, EditMode);
        }
        // Clears the entry that the Shift cases leave in progress, so that it doesn't outlast the
        // table.
        EditMode = EDIT_NONE;
    }
};

// A step leaves the whole merged range that holds the active cell but keeps the row or column it
// was on: from B2 in A1:C3, right goes to D2 and down to B4. Landing in a merged range selects all
// of it while the active cell stays where the step arrived, as with left from E2, which gives D2
// and B2:D3. When no visible line lies ahead, the active cell stays.
TEST_F(CursorMovementTest, ArrowsStepPastMergedRangesAndUnshownLinesAndStopAtTheSheetEdge)
{
    static const wchar_t* const a1c3[] = {L"A1:C3", NULL};
    static const wchar_t* const b2d3[] = {L"B2:D3", NULL};
    static const wchar_t* const a2a4[] = {L"A2:A4", NULL};
    // Staying put still collapses an ordinary selection: left from A5 in A5:C6 leaves A5 alone.
    // Inside a merged range the selection stays the full range, as in the case with D to IV
    // hidden.
    static const MoveCase cases[] = {
        {"right from column IV stays", {NULL, -1, -1, -1, -1, L"IV5", L"IV5"}, MoveCursorRight, L"IV5", L"IV5"},
        {"left from column A stays", {NULL, -1, -1, -1, -1, L"A5:C6", L"A5"}, MoveCursorLeft, L"A5", L"A5"},
        {"up from row 1 stays", {NULL, -1, -1, -1, -1, L"C1", L"C1"}, MoveCursorUp, L"C1", L"C1"},
        {"down from row 65536 stays", {NULL, -1, -1, -1, -1, L"C65536", L"C65536"}, MoveCursorDown, L"C65536",
         L"C65536"},
        {"a step collapses the selection", {NULL, -1, -1, -1, -1, L"A1:C3", L"B2"}, MoveCursorRight, L"C2", L"C2"},
        {"right out of merged A1:C3 keeps the row", {a1c3, -1, -1, -1, -1, L"A1:C3", L"B2"}, MoveCursorRight, L"D2",
         L"D2"},
        {"down out of merged A1:C3 keeps the column", {a1c3, -1, -1, -1, -1, L"A1:C3", L"B2"}, MoveCursorDown, L"B4",
         L"B4"},
        {"right with D to IV hidden stays in the merged range", {a1c3, 3, LAST_COLUMN, -1, -1, L"A1:C3", L"B2"},
         MoveCursorRight, L"B2", L"A1:C3"},
        {"right over hidden columns C and D", {NULL, 2, 3, -1, -1, L"B1", L"B1"}, MoveCursorRight, L"E1", L"E1"},
        {"down over hidden rows 2 and 3", {NULL, -1, -1, 1, 2, L"A1", L"A1"}, MoveCursorDown, L"A4", L"A4"},
        {"up over hidden rows 1 and 2 stays", {NULL, -1, -1, 0, 1, L"A3", L"A3"}, MoveCursorUp, L"A3", L"A3"},
        {"left into merged B2:D3 lands beside it", {b2d3, -1, -1, -1, -1, L"E2", L"E2"}, MoveCursorLeft, L"D2",
         L"B2:D3"},
        {"up from below merged A2:A4", {a2a4, -1, -1, -1, -1, L"A5", L"A5"}, MoveCursorUp, L"A4", L"A2:A4"},
        {"up out of merged A2:A4", {a2a4, -1, -1, -1, -1, L"A2:A4", L"A3"}, MoveCursorUp, L"A1", L"A1"},
        {"left out of a merged range over a hidden column", {b2d3, 0, 0, -1, -1, L"B2:D3", L"C2"}, MoveCursorLeft,
         L"C2", L"B2:D3"},
    };
    // A step makes the cell active, which drops an entry.
    RunMoves(cases, sizeof cases / sizeof cases[0], false, 0);
}

// The active cell's place decides which edge moves. Up with A4 active in A2:A4 moves the first row
// and grows to A1:A4, while A2 active moves the last row and shrinks to A2:A3. With the active
// cell strictly inside, the axes differ: up moves the last row, but left moves the first column,
// so B1:D1 around C1 becomes A1:D1.
TEST_F(CursorMovementTest, ShiftArrowsMoveOneEdgeOfTheSelectionAndKeepTheActiveCell)
{
    static const wchar_t* const b3b4[] = {L"B3:B4", NULL};
    static const wchar_t* const b1b2[] = {L"B1:B2", NULL};
    static const wchar_t* const a1b1[] = {L"A1:B1", NULL};
    // An edge that would cut a merged range moves on past it. Shrinking A1:B4 up to row 3 would
    // split B3:B4, so the result is A1:B2, and shrinking A1:B5 down to row 2 would split B1:B2, so
    // it is A3:B5. Unlike a plain step, extending right with D to IV hidden doesn't stay: A1:C1
    // reaches column IV.
    static const MoveCase cases[] = {
        {"up with the active cell at the bottom moves the first row", {NULL, -1, -1, -1, -1, L"A2:A4", L"A4"},
         MoveCursorUp, NULL, L"A1:A4"},
        {"up with the active cell at the top moves the last row", {NULL, -1, -1, -1, -1, L"A2:A4", L"A2"},
         MoveCursorUp, NULL, L"A2:A3"},
        {"up with the active cell inside moves the last row", {NULL, -1, -1, -1, -1, L"A2:A4", L"A3"},
         MoveCursorUp, NULL, L"A2:A3"},
        {"up leaves out a merged range the last row would cut", {b3b4, -1, -1, -1, -1, L"A1:B4", L"A1"},
         MoveCursorUp, NULL, L"A1:B2"},
        {"up at row 1 stays", {NULL, -1, -1, -1, -1, L"A1:A3", L"A3"}, MoveCursorUp, NULL, L"A1:A3"},
        {"up from one cell extends above it", {NULL, -1, -1, -1, -1, L"A2", L"A2"}, MoveCursorUp, NULL, L"A1:A2"},
        {"down extends the last row", {NULL, -1, -1, -1, -1, L"A1", L"A1"}, MoveCursorDown, NULL, L"A1:A2"},
        {"down extends over hidden rows", {NULL, -1, -1, 2, 3, L"A1:A2", L"A1"}, MoveCursorDown, NULL, L"A1:A5"},
        {"down with the active cell at the bottom moves the first row", {NULL, -1, -1, -1, -1, L"A1:A4", L"A4"},
         MoveCursorDown, NULL, L"A2:A4"},
        {"down shrinking steps below a merged range", {b1b2, -1, -1, -1, -1, L"A1:B5", L"A5"}, MoveCursorDown, NULL,
         L"A3:B5"},
        {"down shrinking skips hidden rows", {NULL, -1, -1, 1, 2, L"A1:A5", L"A5"}, MoveCursorDown, NULL, L"A4:A5"},
        {"down at row 65536 stays", {NULL, -1, -1, -1, -1, L"A65535:A65536", L"A65535"}, MoveCursorDown, NULL,
         L"A65535:A65536"},
        {"right extends the last column", {NULL, -1, -1, -1, -1, L"B1", L"B1"}, MoveCursorRight, NULL, L"B1:C1"},
        {"right over hidden columns to the sheet edge", {NULL, 3, LAST_COLUMN, -1, -1, L"A1:C1", L"A1"},
         MoveCursorRight, NULL, L"A1:IV1"},
        {"right with the active cell at the right moves the first column", {NULL, -1, -1, -1, -1, L"A1:C1", L"C1"},
         MoveCursorRight, NULL, L"B1:C1"},
        {"left with the active cell at the left moves the last column", {NULL, -1, -1, -1, -1, L"A1:C1", L"A1"},
         MoveCursorLeft, NULL, L"A1:B1"},
        {"left with the active cell inside moves the first column", {NULL, -1, -1, -1, -1, L"B1:D1", L"C1"},
         MoveCursorLeft, NULL, L"A1:D1"},
        {"left at column A stays", {NULL, -1, -1, -1, -1, L"A1:C1", L"C1"}, MoveCursorLeft, NULL, L"A1:C1"},
        {"left never into the active cell's merged range", {a1b1, -1, -1, -1, -1, L"A1:C1", L"A1"},
         MoveCursorLeft, NULL, L"A1:B1"},
        {"right from a merged active cell", {a1b1, -1, -1, -1, -1, L"A1:B1", L"A1"}, MoveCursorRight, NULL, L"A1:C1"},
    };
    // Extending leaves the active cell and an entry alone.
    RunMoves(cases, sizeof cases / sizeof cases[0], true, 1);
}

// Tab goes along rows and Enter down columns, Shift reverses both, and the end of the selection
// wraps to its start. A selection that is one cell or one merged range isn't walked: the same
// calls then act as plain steps and the selection moves along.
TEST_F(CursorMovementTest, TabAndEnterWalkThroughTheSelectionAndWrap)
{
    static const wchar_t* const a1b1[] = {L"A1:B1", NULL};
    static const wchar_t* const a1b2[] = {L"A1:B2", NULL};
    static const wchar_t* const b1c2[] = {L"B1:C2", NULL};
    static const wchar_t* const b2c3[] = {L"B2:C3", NULL};
    struct Case {
        const char* name;
        Layout layout;
        void (*move)();
        bool shift;
        const wchar_t* visits;     // the active cells after each press, space-separated
    };
    // Leaving a merged range skips its remaining cells in that direction, but the walk can still
    // land on a covered cell. With A1:B2 merged in A1:C3, Tab goes from A1 to C1, wraps to A2,
    // which the range covers, and then passes B2 to reach C2. Hidden lines are left out, and if
    // nothing else is visible one press comes back to the start.
    static const Case cases[] = {
        {"tab", {NULL, -1, -1, -1, -1, L"B2:C3", L"B2"}, MoveActiveCellOnTab, false, L"C2 B3 C3 B2"},
        {"shift+tab", {NULL, -1, -1, -1, -1, L"B2:C3", L"B2"}, MoveActiveCellOnTab, true, L"C3 B3 C2 B2"},
        {"enter", {NULL, -1, -1, -1, -1, L"B2:C3", L"B2"}, MoveActiveCellOnEnter, false, L"B3 C2 C3 B2"},
        {"shift+enter", {NULL, -1, -1, -1, -1, L"B2:C3", L"B2"}, MoveActiveCellOnEnter, true, L"C3 C2 B3 B2"},
        {"tab over a merged active cell", {a1b1, -1, -1, -1, -1, L"A1:C2", L"A1"}, MoveActiveCellOnTab, false,
         L"C1 A2 B2 C2 A1"},
        {"tab below a merged range at the first column", {a1b2, -1, -1, -1, -1, L"A1:C3", L"A1"},
         MoveActiveCellOnTab, false, L"C1 A2 C2 A3 B3 C3 A1"},
        {"tab from a merged range at the last column", {b1c2, -1, -1, -1, -1, L"A1:C3", L"B1"}, MoveActiveCellOnTab,
         false, L"A2 B2 A3 B3 C3 A1 B1"},
        {"enter over a merged active cell", {a1b2, -1, -1, -1, -1, L"A1:B3", L"A1"}, MoveActiveCellOnEnter, false,
         L"A3 B1 B3 A1"},
        {"tab skips a hidden column", {NULL, 1, 1, -1, -1, L"A1:C2", L"A1"}, MoveActiveCellOnTab, false,
         L"C1 A2 C2 A1"},
        {"enter skips a hidden row", {NULL, -1, -1, 1, 1, L"A1:B3", L"A1"}, MoveActiveCellOnEnter, false,
         L"A3 B1 B3 A1"},
        {"everything else hidden comes back to the start", {NULL, 1, 2, -1, -1, L"A1:C1", L"A1"},
         MoveActiveCellOnTab, false, L"A1"},
        {"tab in one cell steps right", {NULL, -1, -1, -1, -1, L"B2", L"B2"}, MoveActiveCellOnTab, false, L"C2"},
        {"shift+tab in one cell steps left", {NULL, -1, -1, -1, -1, L"B2", L"B2"}, MoveActiveCellOnTab, true,
         L"A2"},
        {"enter in one cell steps down", {NULL, -1, -1, -1, -1, L"B2", L"B2"}, MoveActiveCellOnEnter, false, L"B3"},
        {"shift+enter in one cell steps up", {NULL, -1, -1, -1, -1, L"B2", L"B2"}, MoveActiveCellOnEnter, true,
         L"B1"},
        {"tab in one merged range steps past it", {b2c3, -1, -1, -1, -1, L"B2:C3", L"B2"}, MoveActiveCellOnTab,
         false, L"D2"},
        {"enter in one merged range steps below it", {b2c3, -1, -1, -1, -1, L"B2:C3", L"B2"},
         MoveActiveCellOnEnter, false, L"B4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arrange(c.layout);
        // Copied before the first press, because grid()->selection is live and a plain step
        // changes it.
        CellRange selection = grid()->selection;
        // True when the selection must survive the presses. It is false for a single cell and for
        // a selection equal to the merged range. The comparison is on text and looks only at the
        // first merged range, so a new case must spell the two alike and list that range first.
        bool walks = c.layout.selection != std::wstring(c.layout.active) &&
                     !(c.layout.merged && c.layout.merged[0] == std::wstring(c.layout.selection));
        std::wstring seen;
        std::wstring expected = c.visits;
        // One press per listed address: "C2 B3 C3 B2" has three spaces, so four presses.
        int presses = 1 + (int)std::count(expected.begin(), expected.end(), L' ');
        for (int i = 0; i < presses; i++) {
            {
                // Shift is faked anew for each press and let go before the address is read.
                ShiftHeld shift(c.shift);
                c.move();
            }
            seen += (i ? L" " : L"") + ActiveAddress();
            if (walks) {
                EXPECT_EQ(Describe(selection), Describe(grid()->selection)) << "the walk keeps the selection";
            }
        }
        // The path is compared as one string, so a failure shows the whole walk and not just the
        // first wrong stop.
        EXPECT_EQ(expected, seen);
    }
}

// The selection is made taller than the walk so that Enter never wraps: from B1, 121 presses end
// at B122, and the first row in view must still be row 0.
TEST_F(CursorMovementTest, TheWalkDoesNotScrollTheView)
{
    Arrange(L"A1:B200", L"B1");
    for (int i = 0; i < 121; i++) MoveActiveCellOnEnter();
    EXPECT_EQ(std::wstring(L"B122"), ActiveAddress());
    EXPECT_EQ(0, grid()->scrollOrigin.row);
}

// From inside a run the jump stops at the run's last filled cell. From a run's end, a lone cell or
// an empty cell it goes on to the next filled cell, or to the sheet edge if there is none. Hidden
// row 5 counts as absent, so B4 and B6 are neighbours and a jump down from B3 ends at B6, not B4.
TEST_F(CursorMovementTest, BlockJumpsStopAtTheEdgesOfFilledRuns)
{
    // Column A: A1:A3, A6, A8:A10 filled. Column B: B3:B4 and B6 filled.
    // Row 5 hidden. Row 12: A12 and C12:E12 filled.
    static const wchar_t* const filled[] = {L"A1", L"A2", L"A3", L"A6", L"A8", L"A9", L"A10", L"B3", L"B4", L"B6",
                                            L"A12", L"C12", L"D12", L"E12"};
    struct Case {
        const char* name;
        const wchar_t* active;
        bool vertical;
        // 1 goes down or right, -1 up or left.
        int direction;
        const wchar_t* expected;
    };
    static const Case cases[] = {
        {"down inside a run stops on its last cell", L"A1", true, 1, L"A3"},
        {"down from a run's end goes over a hidden row to the next filled cell", L"A3", true, 1, L"A6"},
        {"down from a lone cell goes to the next filled cell", L"A6", true, 1, L"A8"},
        {"down from a run's end over empty cells", L"A10", true, 1, L"A12"},
        {"down past the last filled cell runs to the sheet edge", L"A12", true, 1, L"A65536"},
        {"down an empty column runs to the sheet edge", L"F5", true, 1, L"F65536"},
        {"up from a run's end stops on its first cell", L"A10", true, -1, L"A8"},
        {"up from a run's start goes to the filled cell above", L"A8", true, -1, L"A6"},
        {"up from row 1 stays", L"A1", true, -1, L"A1"},
        {"up an empty column from an empty cell runs to row 1", L"F9", true, -1, L"F1"},
        {"down steps over a hidden row inside a run", L"B3", true, 1, L"B6"},
        {"up steps over a hidden row inside a run", L"B6", true, -1, L"B3"},
        {"right to the next filled cell", L"A12", false, 1, L"C12"},
        {"right inside a run", L"C12", false, 1, L"E12"},
        {"right past the last filled cell", L"E12", false, 1, L"IV12"},
        {"left inside a run", L"E12", false, -1, L"C12"},
        {"left to column A", L"C12", false, -1, L"A12"},
    };
    // Index 4 hides row 5. The layout and the filled cells are set once for the whole table, since
    // the jumps change only the selection and active cell.
    Arrange(Layout{NULL, -1, -1, 4, 4, L"A1", L"A1"});
    for (const wchar_t* address : filled) {
        CellRange cell = R(address);
        ASSERT_EQ(1, EnterCellText(0, cell.firstRow, cell.firstColumn, L"1"));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a one-cell selection on its own address, so the result of the
        // previous jump doesn't carry over.
        grid()->selection = R(c.active);
        CellRange cell = R(c.active);
        grid()->activeCell = {cell.firstRow, cell.firstColumn};
        if (c.vertical) JumpToBlockEdgeVertical(grid(), c.direction, JUMP_FROM_CTRL, SELECT_MOVE);
        else JumpToBlockEdgeHorizontal(grid(), c.direction, JUMP_FROM_CTRL, SELECT_MOVE);
        EXPECT_EQ(std::wstring(c.expected), ActiveAddress());
        // SELECT_MOVE collapses the selection onto the target, so the same expected address serves
        // for both checks.
        EXPECT_EQ(std::wstring(c.expected), Describe(grid()->selection));
    }
}

// The jumps build on each other, so their order matters: the second starts from the selection the
// first one left, and End mode is set again once a jump from End mode has cleared it.
TEST_F(CursorMovementTest, ExtendingBlockJumpsMoveTheSelectionsEdgeAndEndModeEndsOnlyFromEnd)
{
    Arrange(L"A1:A2", L"A1");
    // Fills A1:A4, and the next line fills F1, leaving B1:E1 empty for the horizontal jump to
    // cross.
    for (int row = 0; row < 4; row++) ASSERT_EQ(1, EnterCellText(0, row, 0, L"1"));
    ASSERT_EQ(1, EnterCellText(0, 0, 5, L"1"));

    KeyboardState.endMode = 1;
    JumpToBlockEdgeVertical(grid(), 1, JUMP_FROM_CTRL, SELECT_EXTEND);
    EXPECT_EQ(std::wstring(L"A1:A4"), Describe(grid()->selection));
    EXPECT_EQ(std::wstring(L"A1"), ActiveAddress());
    EXPECT_EQ(1, KeyboardState.endMode) << "Ctrl+arrow leaves End mode as it was";

    // The jump is measured along the active cell's row: from A1 over the empty B1:E1 to F1. Only
    // the last column moves, so the rows 1 to 4 from the first jump remain.
    JumpToBlockEdgeHorizontal(grid(), 1, JUMP_FROM_END_MODE, SELECT_EXTEND);
    EXPECT_EQ(std::wstring(L"A1:F4"), Describe(grid()->selection));
    EXPECT_EQ(0, KeyboardState.endMode);

    KeyboardState.endMode = 1;
    // Without extending, the jump starts at the active cell A1 and not at the selection's far
    // corner, so it ends at A4, the last cell of the run.
    JumpToBlockEdgeVertical(grid(), 1, JUMP_FROM_END_MODE, SELECT_MOVE);
    EXPECT_EQ(std::wstring(L"A4"), ActiveAddress());
    EXPECT_EQ(0, KeyboardState.endMode);
}

TEST_F(CursorMovementTest, NextVisibleRowAndColumnSkipHiddenRecordsAndStopAtTheEdge)
{
    // Hides columns IU and IV, the last two of the sheet, and rows 4 to 6.
    Arrange(Layout{NULL, 254, 255, 3, 5, L"A1", L"A1"});
    struct Case {
        const char* name;
        bool rows;
        int from, direction;
        // found is 0 when no visible line lies in that direction, and to is then only a filler
        // that isn't compared.
        int found, to;
    };
    // From column 253 both columns to the right are hidden, so nothing is found. The start may
    // itself be hidden: from 255 the search back passes 254 and finds 253.
    static const Case cases[] = {
        {"row after a visible one", true, 0, 1, 1, 1},
        {"row over hidden rows 4 to 6", true, 2, 1, 1, 6},
        {"row back over hidden rows", true, 6, -1, 1, 2},
        {"no row before row 1", true, 0, -1, 0, 0},
        {"no row after row 65536", true, LAST_ROW, 1, 0, 0},
        {"column over hidden columns to the edge", false, 253, 1, 0, 0},
        {"column back from the edge", false, 255, -1, 1, 253},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int out = 0;
        int found = c.rows ? NextVisibleRow(grid(), c.from, c.direction, &out)
                           : NextVisibleColumn(grid(), c.from, c.direction, &out);
        EXPECT_EQ(c.found, found);
        if (found) {
            EXPECT_EQ(c.to, out);
        }
    }
}

// The last used cell joins the last used row and the last used column, which may come from
// different cells. C5 gives the row and E2 the column, so the target is E5, itself empty.
TEST_F(CursorMovementTest, LastUsedCellIsSelectedOrSpannedWithTheActiveCell)
{
    struct Case {
        const char* name;
        const wchar_t* active;
        SelectionExtendFlag extend;
        const wchar_t* expectedActive;
        const wchar_t* expectedSelection;
    };
    // Extending spans the rectangle between the active cell and E5 whichever side it lies on: from
    // G1 the rows run 1 to 5 and the columns E to G, giving E1:G5. The active cell keeps its
    // place.
    static const Case cases[] = {
        {"moves to the last used row and column", L"B3", SELECT_MOVE, L"E5", L"E5"},
        {"spans from an active cell before it", L"B3", SELECT_EXTEND, L"B3", L"B3:E5"},
        {"spans from an active cell beyond it", L"G7", SELECT_EXTEND, L"G7", L"E5:G7"},
        {"spans crosswise", L"G1", SELECT_EXTEND, L"G1", L"E1:G5"},
    };
    Arrange(L"A1", L"A1");
    ASSERT_EQ(1, EnterCellText(0, 4, 2, L"x"));     // C5
    ASSERT_EQ(1, EnterCellText(0, 1, 4, L"y"));     // E2
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Selection and active cell are reset for each case, while the two entries stay and keep
        // E5 as the target.
        grid()->selection = R(c.active);
        CellRange cell = R(c.active);
        grid()->activeCell = {cell.firstRow, cell.firstColumn};
        GoToLastUsedCell(0, grid(), c.extend);
        EXPECT_EQ(std::wstring(c.expectedActive), ActiveAddress());
        EXPECT_EQ(std::wstring(c.expectedSelection), Describe(grid()->selection));
    }
}

}  // namespace
