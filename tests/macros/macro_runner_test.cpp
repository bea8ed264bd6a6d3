// The runner: where a macro ends, what its caller gets, jumps, the gate of
// the macro-only functions, the nesting bound and the Esc break.
#include "tests/macros/macro_test_support.h"

// Types small macros into a macro sheet, starts them by reference, by a worksheet formula or by
// activating a sheet, and compares the described result, the defined names and the cell values
// with what is expected. Many macros leave their trace through SET.NAME, so an undefined name
// shows that a line had no effect. The fixture's hooks read and change the one Machine defined
// here, which SetUp clears. MacroStack.depth and MacroRunner.stopping outlive a run, so tests
// check that both are back at 0.
FakeMachine Machine;

namespace {

class MacroRunnerTest : public MacroTest {};

TEST_F(MacroRunnerTest, WhereAMacroEndsAndWhatItsCallerGets)
{
    // A run keeps to the column it began in. From A1 the gaps at A2 and A3 are passed and A4 gives
    // 7; from B1 the RETURN in A9 is not reached, so the result is #N/A.
    static const struct {
        const wchar_t* label;
        std::vector<std::pair<const wchar_t*, const wchar_t*>> cells;  // address on the macro sheet, text
        const wchar_t* reference;
        const wchar_t* expected;
    } cases[] = {
        {L"an empty start with nothing after it", {}, L"Macro1!A1", L"#N/A"},
        {L"no RETURN", {{L"A1", L"=SET.NAME(\"x\",1)"}}, L"Macro1!A1", L"#N/A"},
        {L"gaps passed while a cell follows in another column",
         {{L"A1", L"1"}, {L"Z3", L"x"}, {L"A4", L"=RETURN(7)"}}, L"Macro1!A1", L"7"},
        {L"the end when nothing follows anywhere", {{L"A1", L"1"}, {L"B1", L"x"}, {L"A9", L"=RETURN(7)"}},
         L"Macro1!B1", L"#N/A"},
        {L"RETURN with no value", {{L"A1", L"=RETURN()"}}, L"Macro1!A1", L"#N/A"},
        {L"a defined name", {{L"C5", L"=RETURN(\"c\")"}}, L"Start", L"'c'"},
        {L"a worksheet cell", {{L"A1", L"=RETURN(1)"}}, L"Sheet1!A1", L"not run: #N/A"},
        {L"no reference", {{L"A1", L"=RETURN(1)"}}, L"a b", L"not run: #N/A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The model is rebuilt for each case, since a cell left by an earlier one, such as the
        // RETURN in A9, could change where a later run ends.
        ResetModelState();
        MacroTest::SetUp();
        AddName(L"Start", L"=Macro1!$C$5");
        for (const auto& cell : c.cells) Put(MACRO1, cell.first, cell.second);
        EXPECT_EQ(c.expected, Run(c.reference));
    }
}

TEST_F(MacroRunnerTest, JumpsShowTrueAndTheStopRowIsStillRun)
{
    // GOTO(A3) shows TRUE in its own cell and passes over A2, so skipped stays undefined. RETURN
    // in A4 settles the result as 2, yet the cell in row 65536 runs as well and defines last.
    Macro(L"A1", {L"=GOTO(A3)", L"=SET.NAME(\"skipped\",1)", L"=SET.NAME(\"reached\",1)", L"=RETURN(2)"});
    Put(MACRO1, L"A65536", L"=SET.NAME(\"last\",1)");
    EXPECT_EQ(L"2", Run(L"Macro1!A1"));
    EXPECT_EQ(L"TRUE", ValueAt(MACRO1, L"A1"));
    EXPECT_EQ(L"(none)", Definition(L"skipped"));
    EXPECT_EQ(L"1", Definition(L"reached"));
    EXPECT_EQ(L"1", Definition(L"last"));
}

TEST_F(MacroRunnerTest, MacroOnlyFunctionsRunOnlyInsideARunningMacro)
{
    AddName(L"Twice", L"=Macro1!$A$1");
    Macro(L"A1", {L"=ARGUMENT(\"n\",1)", L"=RETURN(n*2)"});
    static const struct {
        int sheet;
        const wchar_t* formula;
        const wchar_t* expected;
    } cases[] = {
        {SHEET1, L"=Twice(4)", L"8"},           // a worksheet formula runs the macro
        {MACRO1, L"=Twice(4)", L"FALSE"},       // a macro sheet's waits for a running macro
        {SHEET1, L"=IF(TRUE)", L"FALSE"},
        {SHEET1, L"=IF(TRUE,1,2)", L"1"},
        {SHEET1, L"=SET.NAME(\"y\",1)", L"FALSE"},
        {MACRO1, L"=RETURN(1)", L"FALSE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(c.expected, Compute(c.formula, L"H9", c.sheet));
    }
    // FALSE in the cell alone would not prove that SET.NAME was held back; the undefined name
    // does.
    EXPECT_EQ(L"(none)", Definition(L"y"));
}

TEST_F(MacroRunnerTest, ACustomFunctionCallingItselfEndsAtTheDepthBound)
{
    AddName(L"Deeper", L"=Macro1!$A$1");
    // Nothing in the macro ends the recursion: Deeper(1) asks for Deeper(2), that for Deeper(3),
    // until the nesting bound gives #NUM!, which comes back out through the waiting RETURNs.
    Macro(L"A1", {L"=ARGUMENT(\"n\",1)", L"=RETURN(Deeper(n+1))"});
    EXPECT_EQ(L"#NUM!", Compute(L"=Deeper(1)", L"B1"));
    EXPECT_EQ(0, MacroStack.depth);
    EXPECT_EQ(L"#NUM!", Compute(L"=Deeper(1)", L"B2"));
}

TEST_F(MacroRunnerTest, EscStopsAnEndlessMacroWhenTheUserSaysSo)
{
    // A2 and A3 loop without end, so only the break can stop a run. A1 sets n back to 0 at each
    // start.
    Macro(L"A1", {L"=SET.NAME(\"n\",0)", L"=SET.NAME(\"n\",n+1)", L"=GOTO(A2)"});
    static const struct {
        int answer;
        int stopsAtLook;    // the look at which the macro ends
    } cases[] = {
        {IDYES, 1},
        {IDNO, 2},  // carried on, then stopped at the next press
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        ClearMessageBoxes();
        Machine.looks = 0;
        Machine.escapeAtLook = 1;
        // With IDYES the first box ends the macro. With IDNO it carries on and the second box
        // takes the queued IDYES, which makes two looks and two boxes.
        QueueMessageBoxAnswers({c.answer, IDYES});
        // The second press comes at the look after the first.
        MacroRunnerHooks.escapePressed = [] {
            // Esc counts as pressed at look 1 and at each later look. The fixture's own hook
            // presses at a single look, which would leave the IDNO case running.
            Machine.looks++;
            return Machine.looks >= Machine.escapeAtLook ? 1 : 0;
        };
        EXPECT_EQ(L"#N/A", Run(L"Macro1!A1"));
        EXPECT_EQ(c.stopsAtLook, Machine.looks);
        EXPECT_EQ(c.stopsAtLook, (int)RecordedMessageBoxes().size());
        EXPECT_EQ(0, MacroRunner.stopping);
    }
    // Each look comes after MACRO_BREAK_INTERVAL cells, two a round.
    int rounds = _wtoi(Definition(L"n").c_str());
    // The count is that of the IDNO run, the last one. Its two looks span twice
    // MACRO_BREAK_INTERVAL cells, so at two cells a round about MACRO_BREAK_INTERVAL rounds; one
    // either way allows for A1 and for a stop in mid-round.
    EXPECT_LE(MACRO_BREAK_INTERVAL - 1, rounds);
    EXPECT_GE(MACRO_BREAK_INTERVAL + 1, rounds);
}

TEST_F(MacroRunnerTest, ActivationMacrosRunByTheNameTheSheetOrTheWorkbookGives)
{
    Macro(L"A1", {L"=SET.NAME(\"seen\",seen&\"s\")"});
    Macro(L"B1", {L"=SET.NAME(\"seen\",seen&\"b\")"});
    Macro(L"C1", {L"=SET.NAME(\"seen\",seen&\"d\")"});
    AddName(L"SheetShown", L"=Macro1!$A$1");
    AddName(L"BookShown", L"=Macro1!$B$1");
    AddName(L"SheetLeft", L"=Macro1!$C$1");
    Workbook* book = CurrentWorkbook();
    auto set = [](MacroEntry* entry, const wchar_t* name) {
        entry->set = 1;
        ASSERT_EQ(1, DupString(&entry->name, name));
    };
    set(&book->sheets[SHEET2]->activateMacro, L"sheetshown");  // found without regard to case
    set(&book->sheets[SHEET2]->deactivateMacro, L"SheetLeft");
    set(&book->activateMacro, L"BookShown");
    static const struct {
        int sheet;
        const wchar_t* seen;
    } steps[] = {
        {SHEET2, L"s"},     // the sheet's own
        {MY_SHEET, L"sdb"}, // leaving it, then the workbook's
        {SHEET1, L"sdbb"},
    };
    // The macros append to seen, so it must hold an empty text before the first sheet change.
    Macro(L"D1", {L"=SET.NAME(\"seen\",\"\")"});
    Run(L"Macro1!D1");
    // Entering SHEET2 runs its own macro instead of the workbook's and adds s. Going on to
    // MY_SHEET adds d for leaving SHEET2, then b, as MY_SHEET has no macro of its own; SHEET1 adds
    // another b.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.sheet);
        ActivateSheet(step.sheet);
        EXPECT_EQ(std::wstring(L"=\"") + step.seen + L"\"", Definition(L"seen"));
    }
    // A workbook read from a file whose macros were not let run runs none.
    book->openedFromFile = 1;
    ActivateSheet(SHEET2);
    EXPECT_EQ(L"=\"sdbb\"", Definition(L"seen"));
}

TEST_F(MacroRunnerTest, RunningOutOfMemoryShowsOneBoxAndLeavesNoFrame)
{
    RunEachAllocationFailing({
        .prepare = [this] {
            ResetModelState();
            SetUp();
            AddName(L"Digits", L"=Macro1!$A$1");
            // Digits(3) builds s as "1", "12" and "123", so the run allocates in argument passing,
            // name definitions and the loop.
            Macro(L"A1", {L"=ARGUMENT(\"n\",1)", L"=SET.NAME(\"s\",\"\")", L"=FOR(\"i\",1,n)",
                          L"=SET.NAME(\"s\",s&i)", L"=NEXT()", L"=RETURN(s)"});
        },
        .act = [] { EnterCellText(SHEET1, 0, 2, L"=Digits(3)"); },
        .check =
            [](AllocationFailureRun& run) {
                // What ran before the failure stays: names, cells and undo records.
                run.keeps = true;
                EXPECT_EQ(0, MacroStack.depth);
                EXPECT_EQ(0, MacroRunner.stopping);
            },
    });
    EXPECT_EQ(L"'123'", ValueAt(SHEET1, L"C1"));
}

}  // namespace
