// CALL: arguments converted by their letters onto the stack of either calling
// convention, results read back by the result letter, texts a procedure
// changes in place, value records and copies both ways, the limit of 27
// arguments, procedures that fault or unbalance the stack, and missing
// libraries, procedures and workbooks whose code may not run.
#include "tests/macros/macro_test_support.h"

namespace {

class MacroLibraryCallsTest : public MacroTest {};

// CALL of a procedure of the tests' library, with the type text and the rest
// of the arguments as written.
std::wstring CallOf(const wchar_t* procedure, const wchar_t* type, const wchar_t* arguments = L"")
{
    std::wstring formula = std::wstring(L"=CALL(\"call_test_library.dll\",\"") + procedure + L"\",\"" + type + L"\"";
    if (*arguments) formula += std::wstring(L",") + arguments;
    return formula + L")";
}

TEST_F(MacroLibraryCallsTest, ArgumentsAndResultsByLetter)
{
    static const struct {
        const wchar_t* procedure;
        const wchar_t* type;
        const wchar_t* arguments;
        const wchar_t* expected;
    } cases[] = {
        {L"AddDoubles", L"BBB", L"1.5,2.25", L"3.75"},                  // stdcall, two words per double
        {L"SubtractDoubles", L"BBB", L"10,2.5", L"7.5"},                // cdecl leaves its arguments
        {L"LengthPlus", L"JCJ", L"\"abcd\",10.9", L"14"},               // a text pointer, a truncated number
        {L"LengthPlus", L"JCJ", L"12345,0", L"5"},                      // a number given as text
        {L"CountedLength", L"JD", L"\"xyz\"", L"3003"},                 // a counted text
        {L"UpperInPlace", L"1F", L"\"Hello\"", L"'HELLO'"},             // changed in place, read back
        {L"UpperInPlace", L">F", L"\"abc\"", L"'ABC'"},
        {L"UpperInPlace", L"FF", L"\"mixed Case\"", L"'MIXED CASE'"},
        {L"NegateLogical", L"AA", L"FALSE", L"TRUE"},
        {L"NegateLogical", L"AA", L"TRUE", L"FALSE"},
        {L"MinusOneShort", L"H", L"", L"65535"},
        {L"MinusOneShort", L"I", L"", L"-1"},
        {L"DoublePointed", L"1E", L"21", L"42"},
        {L"TripleInteger", L"1N", L"14", L"42"},
        {L"RecordOf", L"BP", L"7.25", L"1007.25"},                      // a number arrives as a record of type 1
        {L"RecordOf", L"BP", L"TRUE", L"4000"},
        {L"RecordOf", L"BP", L"", L"128000"},                           // a missing value
        {L"RecordOf", L"BP", L"\"q\"", L"2001"},                        // a counted text of one byte
        {L"MakeRecord", L"PJB", L"1,6.5", L"6.5"},                      // a record returned
        {L"MakeRecord", L"PJB", L"2,0", L"'hello'"},
        {L"MakeRecord", L"PJB", L"4,1", L"TRUE"},
        {L"MakeRecord", L"PJB", L"16,7", L"#DIV/0!"},
        {L"MakeRecord", L"PJB", L"16,99", L"#N/A"},
        {L"MakeRecord", L"PJB", L"128,0", L"0"},                        // empty, which a cell shows as 0
        {L"SumBlock", L"BK", L"5", L"1105"},                            // a number is a 1 x 1 array
        {L"MakeBlock", L"K", L"", L"1.5"},                              // the same layout back (its first element)
        {L"Same", L"RR", L"\"copied\"", L"'copied'"},                   // a value's own copy, both ways
        {L"Same", L"RR", L"-2.5", L"-2.5"},
        {L"Same", L"1R", L"\"kept\"", L"'kept'"},
        {L"Greeting", L"C", L"", L"'hi there'"},
        {L"NoText", L"C", L"", L"#N/A"},
        {L"AddDoubles", L"!BB", L"1,2", L"TRUE"},
        {L"MinusOneShort", L"", L"", L"TRUE"},
        {L"UpperInPlace", L"GC", L"\"abc\"", L"#N/A"},                  // no argument of letter G
        {L"UpperInPlace", L"5C", L"\"abc\"", L"#N/A"},                  // no fifth argument
        {L"AddDoubles", L"ZBB", L"1,2", L"#N/A"},                       // an unknown result letter
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.procedure << " " << c.type << " " << c.arguments);
        EXPECT_EQ(c.expected, Compute(CallOf(c.procedure, c.type, c.arguments).c_str()));
    }
    std::wstring block = CallOf(L"MakeBlock", L"K").substr(1);
    EXPECT_EQ(L"4", Compute((L"=SUM(" + block + L")").c_str()));
    EXPECT_EQ(L"2", Compute((L"=ROWS(" + block + L")").c_str()));
}

TEST_F(MacroLibraryCallsTest, OnlyTwentySevenArgumentsAreConverted)
{
    std::wstring type = L"J" + std::wstring(30, L'J');
    std::wstring arguments;
    for (int i = 1; i <= 27; i++) arguments += (i > 1 ? L"," : L"") + std::to_wstring(i);
    int expected = 0;
    for (int i = 1; i <= 27; i++) expected += i * i;
    EXPECT_EQ(std::to_wstring(expected), Compute(CallOf(L"WeightedSum", type.c_str(), arguments.c_str()).c_str()));
}

TEST_F(MacroLibraryCallsTest, MissingLibrariesAndProceduresCallNothing)
{
    EXPECT_EQ(L"#N/A", Compute(L"=CALL(\"no_such_library.dll\",\"AddDoubles\",\"BBB\",1,2)"));
    EXPECT_EQ(L"#N/A", Compute(CallOf(L"NoSuchProcedure", L"BBB", L"1,2").c_str()));
    EXPECT_EQ(L"#N/A", Compute(L"=CALL(\"\",\"AddDoubles\",\"BBB\",1,2)"));
    // A name the code page cannot spell would reach another procedure.
    EXPECT_EQ(L"#N/A", Compute(CallOf(L"Add\x0434oubles", L"BBB", L"1,2").c_str()));
}

TEST_F(MacroLibraryCallsTest, AProcedureThatFaultsOrUnbalancesTheStackGivesNA)
{
    static const struct {
        const wchar_t* label;
        const wchar_t* procedure;
        const wchar_t* type;
        const wchar_t* arguments;
    } cases[] = {
        {L"writes through a null pointer", L"Crash", L"JJ", L"0"},
        {L"removes more words than it was given", L"TakesTwo", L"JJ", L"5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(L"#N/A", Compute(CallOf(c.procedure, c.type, c.arguments).c_str()));
        // The program goes on, and calls work as before.
        EXPECT_EQ(L"3", Compute(CallOf(L"AddDoubles", L"BBB", L"1,2").c_str()));
        EXPECT_EQ(L"7", Compute(CallOf(L"TakesTwo", L"JJJ", L"3,4").c_str()));
    }
}

TEST_F(MacroLibraryCallsTest, AWorkbookWhoseCodeMayNotRunLoadsNothing)
{
    const wchar_t* call = L"=CALL(\"call_refused_library.dll\",\"AddDoubles\",\"BBB\",1,2)";
    CurrentWorkbook()->openedFromFile = 1;
    CurrentWorkbook()->macrosEnabled = 0;
    EXPECT_EQ(L"#N/A", Compute(call));
    EXPECT_EQ(NULL, GetModuleHandleA("call_refused_library.dll"));
    CurrentWorkbook()->macrosEnabled = 1;
    EXPECT_EQ(L"3", Compute(call));
    // Loaded once and kept for later calls.
    EXPECT_NE(nullptr, GetModuleHandleA("call_refused_library.dll"));
}

}  // namespace
