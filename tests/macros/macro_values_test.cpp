// Arguments, results, names and values of macros: ARGUMENT and RETURN of
// custom functions by kind, the definitions SET.NAME writes, SET.VALUE, and
// values written into cells keeping the cell's format and staying texts.
#include "tests/macros/macro_test_support.h"

namespace {

// Sends values through ARGUMENT, RETURN, SET.NAME, SET.VALUE and StoreValueInCell, then reads back
// what the name or cell holds. A macro is typed in first, then started by a worksheet formula
// through Compute or Put, or directly through Run, and only afterwards are definitions, shown
// values and input texts compared. Shown texts come back in single quotes, which tells the text
// '12' from the number 12. Tests that reuse one name for many cases rebuild the model each time,
// so that no definition carries over.
class MacroValuesTest : public MacroTest {};

TEST_F(MacroValuesTest, CustomFunctionArgumentsAreConvertedToTheirAllowedKinds)
{
    // The type decides between converting and refusing: for type 1 the text "12" becomes 12 and
    // TRUE becomes 1, but "abc" gives #VALUE!. The array case goes through SUM because 1+2+3=6
    // shows that all three elements arrived.
    static const struct {
        const wchar_t* type;        // ARGUMENT's type, empty for none
        const wchar_t* formula;     // on the first sheet
        const wchar_t* expected;
    } cases[] = {
        {L"1", L"=Echo(\"12\")", L"12"},
        {L"1", L"=Echo(\"abc\")", L"#VALUE!"},
        {L"1", L"=Echo(TRUE)", L"1"},
        {L"2", L"=Echo(12)", L"'12'"},
        {L"2", L"=Echo(\"say \"&CHAR(34)&\"hi\"&CHAR(34))", L"'say \"hi\"'"},
        {L"2", L"=Echo(\"=1+1\")", L"'=1+1'"},     // a text never becomes code
        {L"2", L"=Echo(\"x\")", L"'x'"},           // nor a name that stands for itself
        {L"4", L"=Echo(1)", L"TRUE"},
        {L"8", L"=Echo(B5)", L"42"},
        {L"16", L"=Echo(1/0)", L"#DIV/0!"},
        {L"64", L"=SUM(Echo({1,2,3}))", L"6"},
        {L"", L"=Echo(5)", L"5"},
        {L"", L"=Echo(\"t\")", L"'t'"},
        {L"", L"=Echo()", L"#N/A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.formula << " of type " << c.type);
        ResetModelState();
        SetUp();
        AddName(L"Echo", L"=Macro1!$A$1");
        Put(SHEET1, L"B5", L"42");
        // An empty type leaves the line as =ARGUMENT("v",), with its second argument present but
        // blank.
        std::wstring argument = std::wstring(L"=ARGUMENT(\"v\",") + c.type + L")";
        Macro(L"A1", {argument.c_str(), L"=RETURN(v)"});
        EXPECT_EQ(c.expected, Compute(c.formula, L"D1"));
    }
}

TEST_F(MacroValuesTest, ArgumentsAreTakenInOrderAndWrittenWhereAsked)
{
    AddName(L"Place", L"=Macro1!$A$1");
    // Place(1,2,5) hands out one value per ARGUMENT: 1 to Sheet1!C1 under the name first, 2 to C2
    // without a name, 5 to third. The fourth finds none left and shows #N/A, but RETURN still runs
    // and gives 1+5=6.
    Macro(L"A1", {L"=ARGUMENT(\"first\",1,Sheet1!C1)", L"=ARGUMENT(,,Sheet1!C2)", L"=ARGUMENT(\"third\")",
                  L"=ARGUMENT()", L"=RETURN(first+third)"});
    EXPECT_EQ(L"6", Compute(L"=Place(1,2,5)", L"E1"));
    EXPECT_EQ(L"1", ValueAt(SHEET1, L"C1"));
    EXPECT_EQ(L"2", ValueAt(SHEET1, L"C2"));
    // An argument written to a cell is named by reference, so first reads whatever C1 holds;
    // third, with no cell given, holds its value itself.
    EXPECT_EQ(L"=Sheet1!$C$1", Definition(L"first"));
    EXPECT_EQ(L"5", Definition(L"third"));
    EXPECT_EQ(L"#N/A", ValueAt(MACRO1, L"A4"));
}

TEST_F(MacroValuesTest, SetNameDefinesTheNameAsTheValue)
{
    std::wstring longText(300, L'a');
    std::wstring longArray = L"=SET.NAME(\"x\",{\"" + longText + L"\"})";
    // A quote inside a text is written as CHAR(34) in the definition. The macro's own sheet is
    // accepted before the name and another sheet gives #NAME?; a call without a value leaves x
    // undefined.
    static const struct {
        std::wstring line;
        const wchar_t* shown;       // the line's value
        const wchar_t* definition;  // of x afterwards
    } cases[] = {
        {L"=SET.NAME(\"x\",12.5)", L"TRUE", L"12.5"},
        {L"=SET.NAME(\"x\",\"x\")", L"TRUE", L"=\"x\""},
        {L"=SET.NAME(\"x\",\"a\"&CHAR(34)&\"b\")", L"TRUE", L"=\"a\"&CHAR(34)&\"b\""},
        {L"=SET.NAME(\"x\",1=1)", L"TRUE", L"TRUE"},
        {L"=SET.NAME(\"x\",1/0)", L"TRUE", L"#DIV/0!"},
        {L"=SET.NAME(\"x\",Sheet1!A1:B2)", L"TRUE", L"=Sheet1!$A$1:$B$2"},
        {L"=SET.NAME(\"x\",{1,\"a\";TRUE,2})", L"TRUE", L"{1,\"a\";TRUE,2}"},
        {L"=SET.NAME(\" x \",1)", L"TRUE", L"1"},
        {L"=SET.NAME(\"Macro1!x\",1)", L"TRUE", L"1"},
        {L"=SET.NAME(\"x\")", L"TRUE", L"(none)"},
        {L"=SET.NAME(\"1x\",1)", L"#NAME?", L"(none)"},
        {L"=SET.NAME(\"Sheet1!x\",1)", L"#NAME?", L"(none)"},
        {longArray, L"TRUE", L"#N/A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // An x left from the case before would hide the cases that expect "(none)".
        ResetModelState();
        SetUp();
        Macro(L"A1", {c.line.c_str(), L"=RETURN(x)"});
        Run(L"Macro1!A1");
        EXPECT_EQ(c.shown, ValueAt(MACRO1, L"A1"));
        EXPECT_EQ(c.definition, Definition(L"x"));
    }
}

TEST_F(MacroValuesTest, ANameSetToItsOwnNameReadsAsThatText)
{
    // The definition must be the quoted text ="x"; a bare x would refer to itself instead of
    // giving "xx".
    Macro(L"A1", {L"=SET.NAME(\"x\",\"x\")", L"=RETURN(x&x)"});
    EXPECT_EQ(L"'xx'", Run(L"Macro1!A1"));
}

TEST_F(MacroValuesTest, SetValueShowsAValueInAFormulaAndReplacesAConstant)
{
    // A1 holds a formula and A2 a constant, because SET.VALUE treats them differently: the formula
    // stays and only its shown value changes, while the constant is replaced.
    Put(SHEET1, L"A1", L"=1+1");
    Put(SHEET1, L"A2", L"7");
    AddName(L"Second", L"=Sheet1!$A$2");
    // Sum is defined by a calculation, not by a plain reference, so SET.VALUE has no cell to write
    // to and gives #VALUE!.
    AddName(L"Sum", L"=Sheet1!$A$1+1");
    static const struct {
        const wchar_t* line;
        const wchar_t* shown;
    } lines[] = {
        {L"=SET.VALUE(Sheet1!A1,5)", L"TRUE"},
        {L"=SET.VALUE(\"Second\",\"text\")", L"TRUE"},
        {L"=SET.VALUE(\"Sum\",1)", L"#VALUE!"},
        {L"=SET.VALUE(\"Nothing\",1)", L"#NAME?"},
        {L"=SET.VALUE((Sheet1!C1,Sheet1!C3),1)", L"#REF!"},
        {L"=SET.VALUE(3,1)", L"#VALUE!"},
    };
    std::vector<const wchar_t*> column;
    for (const auto& line : lines) column.push_back(line.line);
    Macro(L"A1", column);
    Run(L"Macro1!A1");
    // Each line's own cell is checked, which also shows that an error in one line does not keep
    // the next from running.
    for (int i = 0; i < (int)(sizeof lines / sizeof lines[0]); i++) {
        SCOPED_TRACE(lines[i].line);
        EXPECT_EQ(lines[i].shown, ValueAt(MACRO1, i, 0));
    }
    EXPECT_EQ(L"5", ValueAt(SHEET1, L"A1"));
    EXPECT_STREQ(L"=1+1", CellAt(SHEET1, L"A1")->inputText);
    EXPECT_EQ(L"'text'", ValueAt(SHEET1, L"A2"));
    // The 5 lasts only until the formula is computed again, when 1+1 gives 2.
    RecalculateWorkbook();
    EXPECT_EQ(L"2", ValueAt(SHEET1, L"A1"));
}

TEST_F(MacroValuesTest, AValueStoredInACellKeepsItsFormatAndStaysAText)
{
    // A cell format of its own, with a date's number format.
    Workbook* book = CurrentWorkbook();
    // The table grows by one record, which is filled before xfCount is raised; the old count is
    // then the index of the new format.
    ASSERT_EQ(1, ReallocOrComplain(&book->xfs, (size_t)(book->xfCount + 1) * sizeof(XfRecord)));
    book->xfs[book->xfCount] = book->xfs[15];
    book->xfs[book->xfCount].numberFormat = 14;
    uint16_t dateFormat = (uint16_t)book->xfCount++;
    Put(SHEET1, L"A1", L"1", dateFormat);
    // A text that typing would turn into something else is stored behind an apostrophe, and one
    // that begins with an apostrophe gets a second. A plain text needs none.
    static const struct {
        CellValue value;
        const wchar_t* input;
        const wchar_t* shown;
    } cases[] = {
        {TextValue(L"1/2"), L"'1/2", L"'1/2'"},
        {TextValue(L"=A9"), L"'=A9", L"'=A9'"},
        {TextValue(L"TRUE"), L"'TRUE", L"'TRUE'"},
        {TextValue(L"'quoted"), L"''quoted", L"''quoted'"},
        {TextValue(L"plain"), L"plain", L"'plain'"},
        {NumberValue(45000), L"45000", L"45000"},
        {LogicalValue(0), L"FALSE", L"FALSE"},
        {ErrorValue(ERR_DIV0), L"#DIV/0!", L"#DIV/0!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EvalContext context = Context(MACRO1, 0, 0);
        // Each case writes over the one before in the same cell, so the date format has to survive
        // texts, a number, a logical and an error in turn.
        ASSERT_EQ(1, StoreValueInCell(SHEET1, 0, 0, &c.value, &context));
        EXPECT_STREQ(c.input, CellAt(SHEET1, L"A1")->inputText);
        EXPECT_EQ(c.shown, ValueAt(SHEET1, L"A1"));
        EXPECT_EQ(dateFormat, CellAt(SHEET1, L"A1")->format);
    }
    for (const auto& c : cases) FreeCellValue(const_cast<CellValue*>(&c.value));
}

TEST_F(MacroValuesTest, AMacroStartedByAFormulaMayRewriteTheCellBeingComputed)
{
    AddName(L"Rewrite", L"=Macro1!$A$1");
    // ARGUMENT writes "replaced" into B1 while B1's formula is still waiting for the macro. The
    // formula's own result, 1+0, must not then overwrite that text.
    Macro(L"A1", {L"=ARGUMENT(,2,Sheet1!B1)", L"=RETURN(1)"});
    Put(SHEET1, L"B1", L"=Rewrite(\"replaced\")+0");
    EXPECT_STREQ(L"replaced", CellAt(SHEET1, L"B1")->inputText);
    EXPECT_EQ(L"'replaced'", ValueAt(SHEET1, L"B1"));
}

TEST_F(MacroValuesTest, AMacroStartedByAFormulaRunsNoCommand)
{
    // WAIT is a command equivalent: beneath a formula it gives FALSE and waits for nothing.
    AddName(L"Later", L"=Macro1!$A$1");
    // The target lies one second ahead of the test clock; 15 digits keep that fraction of a day
    // from being rounded away.
    AddName(L"Target", NumberToText(Machine.now + 1.0 / 86400, 15));
    Macro(L"A1", {L"=RETURN(WAIT(Target))"});
    EXPECT_EQ(L"FALSE", Compute(L"=Later()", L"C3"));
    EXPECT_EQ(0u, Machine.sleeps.size());
    // Run directly, the same macro does wait: WAIT gives TRUE and at least one sleep is recorded,
    // so the FALSE above came from the formula that started it.
    EXPECT_EQ(L"TRUE", Run(L"Macro1!A1"));
    EXPECT_LT(0u, Machine.sleeps.size());
}

}  // namespace
