// Fill and series as engines on the model: the four fills with re-anchored
// references and their undo, the merged-area guard asked before any undo
// record, fills that run out of memory, the series table (steps, stops,
// growth, month carry, weekdays, the 1904 system) and the suggested step.
#include "commands/commands.h"
#include "tests/workbook/block_test_support.h"

#include <string>

namespace {

// Runs the fill commands, the fill engine and the series engine on Sheet1 and compares cell texts,
// formats, messages and undo records. The table tests empty the sheet, put the source cells,
// select, take a snapshot, run, compare, then undo and expect the snapshot again. The commands and
// engines take their range from the grid's selection, so Select has to come before the call. The
// memory tests use the same kind of snapshot to show that a failed run changed neither the sheet
// nor the undo stack.
const wchar_t* const MergePartText = L"병합된 셀의 일부분을 변경할 수 없습니다";

class FillCommandsTest : public BlockTest {
protected:
    void TearDown() override
    {
        FreeUndoStack();
        BlockTest::TearDown();
    }

    // The active cell is the top left even for fills up and left, whose source is the opposite
    // edge of the range.
    static void Select(const wchar_t* range)
    {
        Grid()->selection = R(range);
        Grid()->activeCell = {Grid()->selection.firstRow, Grid()->selection.firstColumn};
    }

    static std::wstring Sheet() { return SnapshotWithoutRows(SHEET1); }

    // The default format with the number format; 15 when it could not be added.
    static uint16_t FormatWithNumberFormat(int numberFormat)
    {
        XfRecord xf = CurrentWorkbook()->xfs[15];
        xf.numberFormat = (uint16_t)numberFormat;
        uint16_t index = 15;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns one.
        EXPECT_EQ(1, FindOrAddXf(&xf, &index));
        return index;
    }

    static void Clear()
    {
        // The whole grid, 256 columns by 65536 rows, so nothing a former case wrote outside its
        // selection survives.
        SheetRange whole = On(SHEET1, L"A1:IV65536");
        DeleteCellsInRange(&whole);
        // Emptied here so that each case can expect exactly one record after its command.
        FreeUndoStack();
    }

    // "A1=text,B2=text" for the cells the addresses name, "(none)" or
    // "(null)" where there is no cell or no text.
    static std::wstring Texts(std::initializer_list<const wchar_t*> cells)
    {
        std::wstring out;
        for (const wchar_t* cell : cells) {
            if (!out.empty()) out += L",";
            // Gives the text as entered, not the computed value, so a formula brings its own
            // equals sign and =B1 in A1 reads "A1==B1".
            out += std::wstring(cell) + L"=" + TextAt(SHEET1, cell);
        }
        return out;
    }
};

TEST_F(FillCommandsTest, EachFillCopiesItsEdgeWithReferencesReanchoredAndUndoes)
{
    typedef void (*FillCommand)(WPARAM);
    // The underscore keeps the type apart from the fixture's Put function, which the loop below
    // calls.
    struct Put_ {
        const wchar_t* cell;
        const wchar_t* text;
    };
    struct Case {
        const char* name;
        FillCommand command;
        const wchar_t* selection;
        // The arrays behind these lists live as long as the static table, because they are created
        // in its initializer.
        std::initializer_list<Put_> cells;
        std::initializer_list<const wchar_t*> looked;
        const wchar_t* expected;
        const wchar_t* undoName;
    };
    // In the row with absolute parts, A2 is copied two rows down to A4, so just the rows without a
    // dollar sign move, from 1 to 3. Filling up takes A4 as its source: =B4 becomes =B1 three rows
    // higher and replaces the old text. An empty source is copied as well, which removes the 5
    // from C2.
    static const Case cases[] = {
        {"down", CmdFillDown, L"A1:A5", {{L"A1", L"=B1"}}, {L"A1", L"A2", L"A5", L"A6"},
         L"A1==B1,A2==B2,A5==B5,A6=(none)", L"아래로 채우기"},
        {"down, absolute parts stay", CmdFillDown, L"A2:A4", {{L"A2", L"=$B$1+B$1+$B1+B1"}}, {L"A4"},
         L"A4==$B$1+B$1+$B3+B3", L"아래로 채우기"},
        {"down over two columns", CmdFillDown, L"A1:B3", {{L"A1", L"1"}, {L"B1", L"=A1*2"}, {L"B2", L"x"}},
         {L"A3", L"B2", L"B3"}, L"A3=1,B2==A2*2,B3==A3*2", L"아래로 채우기"},
        {"right", CmdFillRight, L"A1:D1", {{L"A1", L"=A2"}}, {L"B1", L"D1", L"E1"}, L"B1==B2,D1==D2,E1=(none)",
         L"오른쪽으로 채우기"},
        {"up from the last row", CmdFillUp, L"A1:A4", {{L"A1", L"old"}, {L"A4", L"=B4"}}, {L"A1", L"A3"},
         L"A1==B1,A3==B3", L"위쪽으로 채우기"},
        {"left from the last column", CmdFillLeft, L"A1:D1", {{L"D1", L"=D2"}}, {L"A1", L"C1"}, L"A1==A2,C1==C2",
         L"왼쪽으로 채우기"},
        {"an empty source empties the rest", CmdFillDown, L"C1:C3", {{L"C2", L"5"}}, {L"C2"}, L"C2=(none)",
         L"아래로 채우기"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        for (const Put_& p : c.cells) Put(SHEET1, p.cell, p.text);
        Select(c.selection);
        // Taken after the source cells are in place, so the undo has to bring back overwritten
        // cells as well as remove new ones.
        const std::wstring before = Sheet();
        ClearMessageBoxes();
        c.command(0);
        EXPECT_EQ(0u, RecordedMessageBoxes().size());
        EXPECT_EQ(c.expected, Texts(c.looked));
        ASSERT_EQ(1, UndoStack.count);
        EXPECT_STREQ(c.undoName, GetUndoTypeName(UndoStack.records[0].type));
        ExpectConsistentSheet(SHEET1);
        ExecuteUndo();
        EXPECT_EQ(before, Sheet());
    }
}

TEST_F(FillCommandsTest, AFilledCellTakesTheFormatAndItsDependentsFollow)
{
    uint16_t currency = FormatWithNumberFormat(7);
    Put(SHEET1, L"A1", L"4", currency);
    Put(SHEET1, L"A3", L"1");
    Put(SHEET1, L"C1", L"=A3*10");
    Select(L"A1:A3");
    EXPECT_EQ(L"10", ValueAt(SHEET1, L"C1"));
    // A3 changes from 1 to 4 and takes A1's format instead of its own. C1 lies outside the
    // selection but reads A3, so it has to go from 10 to 40.
    CmdFillDown(0);
    EXPECT_EQ(currency, CellAt(SHEET1, L"A3")->format);
    EXPECT_EQ(L"40", ValueAt(SHEET1, L"C1"));
}

TEST_F(FillCommandsTest, TheMergedAreaGuardRefusesBeforeAnyUndoRecordAndOnlyTheCommandAsksProtection)
{
    Put(SHEET1, L"A1", L"1");
    // The merged area reaches into column B, so the selection A1:A5 covers only part of it.
    AddMerged(SHEET1, L"A3:B3");
    Select(L"A1:A5");
    const std::wstring before = Sheet();
    typedef void (*FillCommand)(WPARAM);
    static const FillCommand commands[] = {CmdFillDown, CmdFillRight, CmdFillUp, CmdFillLeft};
    for (FillCommand command : commands) {
        ClearMessageBoxes();
        command(0);
        ASSERT_EQ(1u, RecordedMessageBoxes().size());
        EXPECT_EQ(MergePartText, RecordedMessageBoxes()[0].text);
        EXPECT_EQ(before, Sheet());
        EXPECT_EQ(0, UndoStack.count) << "a refused fill leaves no undo record";
    }
    // The zeros mean that neither a step nor a stop is given; the merged area alone is enough for
    // the refusal.
    SeriesRequest series = {SERIES_COLUMNS, SERIES_LINEAR, SERIES_DAY, 0, 0, 0, 0};
    ClearMessageBoxes();
    FillSeries(&series);
    EXPECT_EQ(1u, RecordedMessageBoxes().size());
    EXPECT_EQ(0, UndoStack.count);
    // A result of 1 means refused and 0 means filled, as the call on the protected sheet below
    // shows.
    EXPECT_EQ(1, FillDownSelection()) << "the engine refuses alone too";

    Grid()->viewFlags |= SVF_PROTECTED;
    // Keeps clear of the merged area, so that protection is the only thing left that can stop the
    // fill.
    Select(L"A1:A2");
    ClearMessageBoxes();
    CmdFillDown(0);
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
    EXPECT_EQ(L"(none)", TextAt(SHEET1, L"A2")) << "the command leaves a protected sheet alone";
    // Protection is checked in the command only; a new caller of the engine has to check it
    // itself.
    EXPECT_EQ(0, FillDownSelection());
    EXPECT_EQ(L"1", TextAt(SHEET1, L"A2")) << "the engine does not ask";
}

TEST_F(FillCommandsTest, AFillThatRunsOutOfMemoryLeavesTheSheetAsItWas)
{
    Put(SHEET1, L"A1", L"=B1+1");
    Put(SHEET1, L"A3", L"x");
    AddComment(SHEET1, L"A1", L"note");
    Select(L"A1:A6");
    const std::wstring before = Sheet();
    RunEachAllocationFailing({
        .prepare = [&] { FreeUndoStack(); },
        .act = [&] { CmdFillDown(0); },
        .check =
            [&](AllocationFailureRun& run) {
                // A run in which nothing failed has filled the sheet and cannot match the
                // snapshot; its result is checked after the loop.
                if (!run.failed) return;
                EXPECT_EQ(before, Sheet());
                EXPECT_EQ(0, UndoStack.count);
                run.keeps = true;   // the sheet's vectors may keep grown capacity
            },
    });
    // The source moved five rows down, from B1 to B6.
    EXPECT_EQ(L"=B6+1", TextAt(SHEET1, L"A6"));
}

TEST_F(FillCommandsTest, SeriesTable)
{
    struct Put_ {
        const wchar_t* cell;
        const wchar_t* text;
    };
    struct Case {
        const char* name;
        const wchar_t* selection;
        // In order: direction, kind, date unit, whether a step is given, the step, whether a stop
        // is given, the stop. A step not given counts as 1.
        SeriesRequest request;
        std::initializer_list<Put_> cells;
        std::initializer_list<const wchar_t*> looked;
        const wchar_t* expected;
        // Has a default so that only the row for the 1904 system needs to name it.
        int dates1904 = 0;
    };
    // With step -3 and stop 2, column A runs 10, 7, 4 and ends because 1 would pass the stop,
    // while column B runs 20, 17, 14, 11 and fills its range; each line stops by itself. In binary
    // 0.1 + 0.2 is slightly more than 0.3, so results are rounded to fifteen digits. For whole
    // days, 45457.75 and 2.9 are cut to 45457 and 2, giving 45459. 1e10 times 1e300 exceeds the
    // largest double, so that line writes nothing.
    static const Case cases[] = {
        {"linear to a stop met exactly", L"A1:F1", {SERIES_ROWS, SERIES_LINEAR, SERIES_DAY, 1, 2, 1, 7},
         {{L"A1", L"1"}}, {L"A1", L"B1", L"C1", L"D1", L"E1", L"F1"},
         L"A1=1,B1=3,C1=5,D1=7,E1=(none),F1=(none)"},
        {"no step given is 1", L"A1:C1", {SERIES_ROWS, SERIES_LINEAR, SERIES_DAY, 0, 0, 0, 0}, {{L"A1", L"4"}},
         {L"B1", L"C1"}, L"B1=5,C1=6"},
        {"down the columns with a falling step", L"A1:B4", {SERIES_COLUMNS, SERIES_LINEAR, SERIES_DAY, 1, -3, 1, 2},
         {{L"A1", L"10"}, {L"B1", L"20"}}, {L"A2", L"A3", L"A4", L"B4"}, L"A2=7,A3=4,A4=(none),B4=11"},
        // Falling values never pass a stop above them: only a value above it ends the line.
        {"growth below a stop does not stop early", L"A1:E1", {SERIES_ROWS, SERIES_GROWTH, SERIES_DAY, 1, 0.5, 1, 0.1},
         {{L"A1", L"0.08"}}, {L"B1", L"C1", L"D1", L"E1"}, L"B1=0.04,C1=0.02,D1=0.01,E1=0.005"},
        {"growth past the stop", L"A1:E1", {SERIES_ROWS, SERIES_GROWTH, SERIES_DAY, 1, 2, 1, 20},
         {{L"A1", L"3"}}, {L"B1", L"C1", L"D1", L"E1"}, L"B1=6,C1=12,D1=(none),E1=(none)"},
        {"fifteen digits", L"A1:C1", {SERIES_ROWS, SERIES_LINEAR, SERIES_DAY, 1, 0.2, 0, 0}, {{L"A1", L"0.1"}},
         {L"B1", L"C1"}, L"B1=0.3,C1=0.5"},
        {"a row starting with text is left alone", L"A1:C2", {SERIES_ROWS, SERIES_LINEAR, SERIES_DAY, 1, 1, 0, 0},
         {{L"A1", L"x"}, {L"A2", L"1"}}, {L"B1", L"C1", L"B2", L"C2"}, L"B1=(none),C1=(none),B2=2,C2=3"},
        // 31 January 2023: day 31 of February runs into 3 March, and each
        // later step adds a month to the previous result.
        {"months from the 31st", L"A1:D1", {SERIES_ROWS, SERIES_DATE, SERIES_MONTH, 1, 1, 0, 0},
         {{L"A1", L"44957"}}, {L"B1", L"C1", L"D1"}, L"B1=44988,C1=45019,D1=45049"},
        // 1 December 2023 by three months: 1 March and 1 June 2024.
        {"months carried into the year", L"A1:C1", {SERIES_ROWS, SERIES_DATE, SERIES_MONTH, 1, 3, 0, 0},
         {{L"A1", L"45261"}}, {L"B1", L"C1"}, L"B1=45352,C1=45444"},
        {"months back over the year", L"A1:B1", {SERIES_ROWS, SERIES_DATE, SERIES_MONTH, 1, -13, 0, 0},
         {{L"A1", L"45352"}}, {L"B1"}, L"B1=44958"},
        // Friday 14 June 2024, then Monday 17 and Tuesday 18.
        {"weekdays from a Friday", L"A1:C1", {SERIES_ROWS, SERIES_DATE, SERIES_WEEKDAY, 1, 1, 0, 0},
         {{L"A1", L"45457"}}, {L"B1", L"C1"}, L"B1=45460,C1=45461"},
        {"days, the step and time cut to whole days", L"A1:B1", {SERIES_ROWS, SERIES_DATE, SERIES_DAY, 1, 2.9, 0, 0},
         {{L"A1", L"45457.75"}}, {L"B1"}, L"B1=45459"},
        // 29 February 2024 a year on is 1 March 2025.
        {"a year from 29 February", L"A1:B1", {SERIES_ROWS, SERIES_DATE, SERIES_YEAR, 1, 1, 0, 0},
         {{L"A1", L"45351"}}, {L"B1"}, L"B1=45717"},
        // 1 January 2024 in the 1904 system, a month on.
        {"months under the 1904 system", L"A1:B1", {SERIES_ROWS, SERIES_DATE, SERIES_MONTH, 1, 1, 0, 0},
         {{L"A1", L"43830"}}, {L"B1"}, L"B1=43861", 1},
        {"no date after 9999", L"A1:B1", {SERIES_ROWS, SERIES_DATE, SERIES_DAY, 1, 1, 0, 0}, {{L"A1", L"2958465"}},
         {L"B1"}, L"B1=(none)"},
        {"a number that overflows ends the line", L"A1:C1", {SERIES_ROWS, SERIES_GROWTH, SERIES_DAY, 1, 1e300, 0, 0},
         {{L"A1", L"1e10"}}, {L"B1", L"C1"}, L"B1=(none),C1=(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        // Set in each pass, otherwise the 1904 system would carry over into the rows after the one
        // that asks for it.
        CurrentWorkbook()->dates1904 = c.dates1904;
        for (const Put_& p : c.cells) Put(SHEET1, p.cell, p.text);
        Select(c.selection);
        const std::wstring before = Sheet();
        ClearMessageBoxes();
        FillSeries(&c.request);
        EXPECT_EQ(0u, RecordedMessageBoxes().size());
        EXPECT_EQ(c.expected, Texts(c.looked));
        // One record is expected even from the rows that write no cell, such as the overflowing
        // one.
        ASSERT_EQ(1, UndoStack.count);
        EXPECT_STREQ(L"연속 데이터 채우기", GetUndoTypeName(UndoStack.records[0].type));
        ExecuteUndo();
        EXPECT_EQ(before, Sheet());
    }
}

TEST_F(FillCommandsTest, SeriesCellsTakeTheStartFormatAndMemoryFailuresChangeNothing)
{
    uint16_t date = FormatWithNumberFormat(14);
    Put(SHEET1, L"A1", L"45457", date);
    // Has the default format and a small number, so the second row shows that each row continues
    // from its own start.
    Put(SHEET1, L"A2", L"1");
    Select(L"A1:D2");
    SeriesRequest request = {SERIES_ROWS, SERIES_DATE, SERIES_DAY, 1, 7, 0, 0};
    const std::wstring before = Sheet();
    RunEachAllocationFailing({
        .prepare = [&] { FreeUndoStack(); },
        .act = [&] { FillSeries(&request); },
        .check =
            [&](AllocationFailureRun& run) {
                // As with the fill, only failed runs are compared with the snapshot; the run that
                // succeeds leaves its cells for the checks below.
                if (!run.failed) return;
                EXPECT_EQ(before, Sheet());
                EXPECT_EQ(0, UndoStack.count);
                run.keeps = true;
            },
    });
    EXPECT_EQ(date, CellAt(SHEET1, L"D1")->format);
    // D1 is three steps of 7 from A1: 45457 + 21 = 45478. The second row gives 1 + 21 = 22.
    EXPECT_EQ(L"45478", TextAt(SHEET1, L"D1"));
    EXPECT_EQ(L"22", TextAt(SHEET1, L"D2"));
}

TEST_F(FillCommandsTest, SuggestedStep)
{
    Put(SHEET1, L"A1", L"2");
    Put(SHEET1, L"B1", L"5");
    Put(SHEET1, L"A2", L"2.5");
    Put(SHEET1, L"E1", L"x");
    Put(SHEET1, L"F1", L"1");
    struct Case {
        const wchar_t* selection;
        int direction;
        const wchar_t* step;    // NULL: the edit stays empty
    };
    // Only cells inside the selection count: for A1:A3 along the rows the step is 1, although B1
    // holds a 5 that would give 3. In E1:F3 the number in F1 does not help, since the first cell
    // is text.
    static const Case cases[] = {
        {L"A1:C3", SERIES_ROWS, L"3"},          // B1 - A1
        {L"A1:C3", SERIES_COLUMNS, L"0.5"},     // A2 - A1
        {L"A1:A3", SERIES_ROWS, L"1"},          // one column wide
        {L"A1:C1", SERIES_COLUMNS, L"1"},       // one row high
        {L"B1:C2", SERIES_ROWS, L"1"},          // no number next to the first
        {L"E1:F3", SERIES_ROWS, NULL},          // the first holds text
        {L"H1:J3", SERIES_ROWS, NULL},          // the first is empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selection << " " << c.direction);
        Select(c.selection);
        const WCHAR* step = SuggestSeriesStep(c.direction);
        if (!c.step) {
            EXPECT_EQ(nullptr, step);
        } else {
            EXPECT_STREQ(c.step, step);
        }
    }
}

}  // namespace
