// Blocks and loops of macros run whole: which branch runs, how often a loop
// body runs, where BREAK and NEXT go, and WAIT against a clock the test moves.
#include "tests/macros/macro_test_support.h"

namespace {

// Each macro starts at Macro1!A1 and its RETURN gives what the run did.
struct MacroRunCase {
    const wchar_t* label;
    // One formula to a cell, entered downwards from A1, so the first entry is row 1 of the macro.
    std::vector<const wchar_t*> lines;
    // The value as Run describes it: a text stands in single quotes, a number or an error stands
    // bare, so '5' and 5 differ.
    const wchar_t* expected;
};

// Runs tables of macros. The workbook of the last case stays in place after the loop, and two
// tests read a name from it afterwards, so the order of their cases matters.
class MacroFlowControlTest : public MacroTest {
protected:
    // Runs each case in a fresh workbook, after `prepare` when given.
    void RunMacroCases(const std::vector<MacroRunCase>& cases, void (*prepare)() = nullptr)
    {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.label);
            // Names such as s, n and i that one macro sets must not reach the next. The framework
            // calls SetUp once for a test, so it has to be repeated after each reset.
            ResetModelState();
            SetUp();
            // Comes after the reset, which would wipe the cells it fills, and before the run that
            // reads them.
            if (prepare) prepare();
            Macro(L"A1", c.lines);
            EXPECT_EQ(c.expected, Run(L"Macro1!A1"));
        }
    }
};

TEST_F(MacroFlowControlTest, BlocksRunTheBranchOfTheirFirstTrueCondition)
{
    // The heads stand in rows 1 and 3, ELSE in row 5 and END.IF in row 7. Each branch returns its
    // own letter, so 'after' from row 8 would mean that no branch ran.
    auto chain = [](const wchar_t* first, const wchar_t* second) {
        return std::vector<const wchar_t*>{first, L"=RETURN(\"a\")", second, L"=RETURN(\"b\")", L"=ELSE()",
                                           L"=RETURN(\"c\")", L"=END.IF()", L"=RETURN(\"after\")"};
    };
    // Skipping a false branch has to count nested heads. With =if(TRUE) counted, the ELSE in row 3
    // and the END.IF in row 5 belong to the inner block, row 6 closes the outer one and row 7
    // returns 'after'. With = IF(TRUE) not counted, the ELSE in row 3 is the outer block's own.
    RunMacroCases({
        {L"if taken", chain(L"=IF(TRUE)", L"=ELSE.IF(TRUE)"), L"'a'"},
        {L"else if taken", chain(L"=IF(FALSE)", L"=ELSE.IF(TRUE)"), L"'b'"},
        {L"else taken", chain(L"=IF(FALSE)", L"=ELSE.IF(FALSE)"), L"'c'"},
        {L"a lower-case IF counts as a block",
         {L"=IF(FALSE)", L"=if(TRUE)", L"=ELSE()", L"=RETURN(\"inner else\")", L"=END.IF()", L"=END.IF()",
          L"=RETURN(\"after\")"},
         L"'after'"},
        {L"an IF after = and a space counts as none",
         {L"=IF(FALSE)", L"= IF(TRUE)", L"=ELSE()", L"=RETURN(\"else\")", L"=END.IF()", L"=RETURN(\"after\")"},
         L"'else'"},
        {L"an ELSE.IF run through from a taken branch ends the block",
         {L"=IF(TRUE)", L"=SET.NAME(\"r\",\"a\")", L"=ELSE.IF(TRUE)", L"=SET.NAME(\"r\",\"b\")", L"=END.IF()",
          L"=RETURN(r)"},
         L"'a'"},
        {L"a nested block is skipped whole, a value IF is no block",
         {L"=IF(FALSE)", L"=IF(TRUE)", L"=IF(TRUE,1,2)", L"=ELSE()", L"=RETURN(\"inner\")", L"=END.IF()",
          L"=ELSE()", L"=RETURN(\"outer else\")", L"=END.IF()"},
         L"'outer else'"},
        {L"an unclosed block ends the macro", {L"=IF(FALSE)", L"=RETURN(1)"}, L"#N/A"},
    });
}

TEST_F(MacroFlowControlTest, LoopsRunTheirBodiesAsOftenAsTheirHeadsSay)
{
    // s collects the counter on each pass, and the slash is followed by its value after the loop.
    // From 1 to 6 by 2 the passes see 1, 3 and 5, and the counter stops at 7, giving '135/7'.
    auto counted = [](const wchar_t* head) {
        return std::vector<const wchar_t*>{L"=SET.NAME(\"s\",\"\")", head, L"=SET.NAME(\"s\",s&i)", L"=NEXT()",
                                           L"=RETURN(s&\"/\"&i)"};
    };
    // A FOR that makes no pass still sets its counter: from 3 to 1 gives '/3'. In the nested case
    // BREAK ends the endless WHILE once per outer pass, so s gets one digit for each i.
    RunMacroCases({
        {L"FOR counts up", counted(L"=FOR(\"i\",1,3)"), L"'123/4'"},
        {L"FOR with a step", counted(L"=FOR(\"i\",1,6,2)"), L"'135/7'"},
        {L"FOR counts down with a negative step", counted(L"=FOR(\"i\",3,1,-1)"), L"'321/0'"},
        {L"FOR past its end at the start", counted(L"=FOR(\"i\",3,1)"), L"'/3'"},
        {L"FOR counting down from below its end", counted(L"=FOR(\"i\",1,3,-1)"), L"'/1'"},
        {L"FOR with an invalid name", {L"=FOR(\"1x\",1,3)", L"=RETURN(\"body\")", L"=NEXT()", L"=RETURN(\"after\")"},
         L"'after'"},
        {L"WHILE tests its condition each time",
         {L"=SET.NAME(\"n\",0)", L"=WHILE(n<5)", L"=SET.NAME(\"n\",n+1)", L"=NEXT()", L"=RETURN(n)"}, L"5"},
        {L"BREAK leaves the inner loop only",
         {L"=SET.NAME(\"s\",\"\")", L"=FOR(\"i\",1,2)", L"=WHILE(TRUE)", L"=SET.NAME(\"s\",s&i)", L"=BREAK()",
          L"=NEXT()", L"=NEXT()", L"=RETURN(s&\"/\"&i)"},
         L"'12/3'"},
        {L"a loop whose head gives an error is left",
         {L"=SET.NAME(\"n\",0)", L"=FOR(\"i\",1,1/0)", L"=SET.NAME(\"n\",n+1)", L"=NEXT()", L"=WHILE(#N/A)",
          L"=SET.NAME(\"n\",n+1)", L"=NEXT()", L"=RETURN(n)"},
         L"0"},
        {L"a loop without NEXT ends the macro", {L"=WHILE(FALSE)", L"=RETURN(1)"}, L"#N/A"},
        {L"NEXT without a loop ends the macro", {L"=SET.NAME(\"n\",1)", L"=NEXT()", L"=RETURN(1)"}, L"#N/A"},
    });
    // Reads the workbook of the last case: SET.NAME took effect before the stray NEXT ended the
    // macro, and it is not taken back.
    EXPECT_EQ(L"1", Definition(L"n"));
}

TEST_F(MacroFlowControlTest, ForCellVisitsTheAreaRowByRow)
{
    // c is a name that refers to the visited cell, so s&c appends that cell's value.
    auto walk = [](const wchar_t* head) {
        return std::vector<const wchar_t*>{L"=SET.NAME(\"s\",\"\")", head, L"=SET.NAME(\"s\",s&c)", L"=NEXT()",
                                           L"=RETURN(s)"};
    };
    // A lambda without captures converts to the plain function pointer that RunMacroCases takes;
    // one with captures would not compile here.
    static void (*filled)() = [] {
        Put(SHEET1, L"A1", L"a");
        Put(SHEET1, L"B1", L"b");
        Put(SHEET1, L"A2", L"c");
        Put(SHEET1, L"B2", L"d");
    };
    // Going by columns would give 'acbd' instead.
    RunMacroCases({
        {L"every cell", walk(L"=FOR.CELL(\"c\",Sheet1!A1:B2)"), L"'abcd'"},
        {L"a single column", walk(L"=FOR.CELL(\"c\",Sheet1!B1:B2)"), L"'bd'"},
    }, filled);
    // Unlike FOR's counter, the name does not step past the end: it still refers to the last cell
    // visited.
    EXPECT_EQ(L"=Sheet1!$B$2", Definition(L"c"));
    // A blank cell joins s as an empty text, so both cases below end with 'd'.
    static void (*lastOnly)() = [] { Put(SHEET1, L"B2", L"d"); };
    RunMacroCases({
        {L"blanks skipped", walk(L"=FOR.CELL(\"c\",Sheet1!A1:B2,TRUE)"), L"'d'"},
        {L"blanks visited", walk(L"=FOR.CELL(\"c\",Sheet1!A1:B2)"), L"'d'"},
    }, lastOnly);
    // Without a prepare step the range is blank, so no cell is left to visit and s keeps its empty
    // text.
    RunMacroCases({
        {L"an empty area skipped whole", walk(L"=FOR.CELL(\"c\",Sheet1!A1:B2,TRUE)"), L"''"},
    });
}

TEST_F(MacroFlowControlTest, WaitSleepsUntilTheMomentInSlicesOrNotAtAll)
{
    static const struct {
        const wchar_t* label;
        double ahead;           // the target minus now, in seconds
        // At 100 milliseconds a slice, half a second makes 5 and two seconds make 20.
        int sleeps;             // slices slept
        double slept;           // milliseconds in all, at least
    } cases[] = {
        {L"a moment past", -3600, 0, 0},
        {L"the same time of day yesterday", -86400, 0, 0},
        {L"now", 0, 0, 0},
        {L"half a second ahead", 0.5, 5, 500},
        {L"two seconds ahead", 2, 20, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ResetModelState();
        SetUp();
        // The clock counts in days, hence the division by 86400. Writing the target with 15 digits
        // can shift it slightly.
        AddName(L"Target", NumberToText(Machine.now + c.ahead / 86400, 15));
        Macro(L"A1", {L"=WAIT(Target)", L"=RETURN(\"woke\")"});
        EXPECT_EQ(L"'woke'", Run(L"Macro1!A1"));
        // The last slice may be a millisecond long for the rounding of the target.
        EXPECT_LE(c.sleeps, (int)Machine.sleeps.size());
        // The extra slice is allowed just where sleeping is expected; for a moment now or past the
        // bound is 0.
        EXPECT_GE(c.sleeps + (c.sleeps ? 1 : 0), (int)Machine.sleeps.size());
        double slept = 0;
        for (DWORD s : Machine.sleeps) {
            EXPECT_LE(s, 100u);
            slept += s;
        }
        // One millisecond of slack, so 499 passes for 500.
        EXPECT_GE(slept + 1, c.slept);
    }
}

TEST_F(MacroFlowControlTest, EscDuringWaitStopsTheMacro)
{
    // Ten seconds would take about 100 slices, so three sleeps show a wait broken off, not
    // finished.
    AddName(L"Target", NumberToText(Machine.now + 10.0 / 86400, 15));
    Macro(L"A1", {L"=WAIT(Target)", L"=RETURN(\"woke\")"});
    Machine.escapeAtLook = 3;
    // Queued before the run because the box opens inside it. After this answer the macro ends with
    // #N/A and its RETURN is not reached.
    QueueMessageBoxAnswers({IDYES});
    EXPECT_EQ(L"#N/A", Run(L"Macro1!A1"));
    EXPECT_EQ(3u, Machine.sleeps.size());
    EXPECT_EQ(1u, RecordedMessageBoxes().size());
}

}  // namespace
