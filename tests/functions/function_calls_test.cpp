// The function catalogue and its lookups, the macro-only gate, argument
// conversion by letters, element-by-element calls and the number collector.
#include "functions/functions.h"
#include "tests/common/allocation_failures.h"
#include "tests/common/cell_support.h"

#include <set>
#include <vector>

namespace {

class FunctionCallsTest : public FormulaTest {};

int IsCatalogueNameChar(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.';
}

// Walks a catalogue for the order the binary search needs, then finds every
// row by its name in both lookup modes.
void CheckCatalogue(const FunctionEntry* rows, int count, int (*find)(const WCHAR*, int, int, CatalogueLookup))
{
    for (int i = 0; i < count; i++) {
        const FunctionEntry& row = rows[i];
        SCOPED_TRACE(row.name);
        if (i > 0) {
            EXPECT_LT(wcscmp(rows[i - 1].name, row.name), 0);
        }
        for (const WCHAR* c = row.name; *c; c++) EXPECT_TRUE(IsCatalogueNameChar(*c));
        EXPECT_LE(strlen(row.letters), 30u);
        EXPECT_NE(nullptr, row.routine);
        std::wstring call = std::wstring(row.name) + L"(";
        EXPECT_EQ(i, find(call.c_str(), 0, (int)call.size(), LOOKUP_CALL));
        std::wstring lower = row.name;
        for (wchar_t& c : lower) c = (wchar_t)towlower(c);
        EXPECT_EQ(i, find(lower.c_str(), 0, (int)lower.size(), LOOKUP_WHOLE_TEXT));
        EXPECT_EQ(-1, find(row.name, 0, (int)wcslen(row.name), LOOKUP_CALL));     // no "(" after it
    }
}

TEST_F(FunctionCallsTest, CataloguesAreSortedAndEveryNameIsFound)
{
    CheckCatalogue(FunctionCatalogue, MAIN_CATALOGUE_SIZE, FindBuiltinFunction);
    CheckCatalogue(AddInCatalogue, ADDIN_CATALOGUE_SIZE, FindAddInFunction);
    std::set<int> indexes;
    for (const FunctionEntry& row : FunctionCatalogue) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(indexes.insert(FunctionBiffIndex(&row)).second);
        EXPECT_EQ(-1, FindAddInFunction(row.name, 0, (int)wcslen(row.name), LOOKUP_WHOLE_TEXT));
    }
    for (int i = 0; i < CONSTANT_TABLE_SIZE; i++) {
        SCOPED_TRACE(ConstantTable[i].literal);
        if (i > 0) {
            EXPECT_LT(wcscmp(ConstantTable[i - 1].literal, ConstantTable[i].literal), 0);
        }
        EXPECT_EQ(i, FindErrorLiteral(ConstantTable[i].literal, 0, (int)wcslen(ConstantTable[i].literal)));
    }
}

TEST_F(FunctionCallsTest, LooksUpNamesAtAPosition)
{
    static const struct {
        const wchar_t* text;
        CatalogueLookup mode;
        const wchar_t* found;   // NULL: none
    } cases[] = {
        {L"sum(A1)", LOOKUP_CALL, L"SUM"},
        {L"SUMX(1)", LOOKUP_CALL, NULL},                // SUMX2MY2 begins with it, but is another name
        {L"SUMX2MY2(1,2)", LOOKUP_CALL, L"SUMX2MY2"},
        {L"DAYS360(A1,B1)", LOOKUP_CALL, L"DAYS360"},   // DAY is a prefix of it
        {L"DAY(1)", LOOKUP_CALL, L"DAY"},
        {L"SUM (A1)", LOOKUP_CALL, NULL},
        {L"COLUMN(A1)", LOOKUP_CALL, L"COLUMN"},
        {L"COLUMNS(A1)", LOOKUP_CALL, L"COLUMNS"},
        {L"column.width(1)", LOOKUP_CALL, L"COLUMN.WIDTH"},
        {L"ISERR(1)", LOOKUP_CALL, L"ISERR"},
        {L"COLUMN", LOOKUP_WHOLE_TEXT, L"COLUMN"},      // a prefix of COLUMN.WIDTH and COLUMNS
        {L"Day", LOOKUP_WHOLE_TEXT, L"DAY"},
        {L"DAYS", LOOKUP_WHOLE_TEXT, NULL},
        {L"", LOOKUP_WHOLE_TEXT, NULL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int row = FindBuiltinFunction(c.text, 0, (int)wcslen(c.text), c.mode);
        if (!c.found) {
            EXPECT_EQ(-1, row);
        } else {
            ASSERT_GE(row, 0);
            EXPECT_STREQ(c.found, FunctionCatalogue[row].name);
        }
    }
    // Inside a longer text: the name starts at the position and the text ends at `end`.
    static const struct {
        const wchar_t* text;
        int position, end;
        CatalogueLookup mode;
        const wchar_t* found;   // NULL: none
    } spans[] = {
        {L"=1+sum(A1)", 3, 10, LOOKUP_CALL, L"SUM"},
        {L"=1+sum(A1)", 4, 10, LOOKUP_CALL, NULL},              // "um(" is no name
        {L"=SUM(A1)", 1, 4, LOOKUP_CALL, NULL},                 // the "(" lies past the end
        {L"=SUM(A1)", 1, 5, LOOKUP_CALL, L"SUM"},
        {L"=SUMIF(A1)", 1, 4, LOOKUP_WHOLE_TEXT, L"SUM"},
        {L"=SUMIF(A1)", 1, 6, LOOKUP_WHOLE_TEXT, L"SUMIF"},
        {L"=SUM(A1)", 5, 5, LOOKUP_CALL, NULL},                 // nothing left
        {L"=A1+COLUMNSX(B1)", 4, 16, LOOKUP_CALL, NULL},
        {L"=ASUMPRODUCTIFDAYS(1)", 1, 21, LOOKUP_CALL, NULL},   // longer than any name
    };
    for (const auto& c : spans) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.text) << " from " << c.position << " to " << c.end);
        int row = FindBuiltinFunction(c.text, c.position, c.end, c.mode);
        if (!c.found) {
            EXPECT_EQ(-1, row);
        } else {
            ASSERT_GE(row, 0);
            EXPECT_STREQ(c.found, FunctionCatalogue[row].name);
        }
    }
    EXPECT_STREQ(L"EDATE", AddInCatalogue[FindAddInFunction(L"edate(1,2)", 0, 10, LOOKUP_CALL)].name);
    EXPECT_EQ(0, CompareNameAt(L"=sum(", 1, 5, L"SUM"));
    EXPECT_EQ(1, CompareNameAt(L"su", 0, 2, L"SUM"));                  // the text ends first
    EXPECT_EQ((int)L'B' - (int)L'M', CompareNameAt(L"SUB", 0, 3, L"SUM"));
    static const struct {
        const wchar_t* text;
        const wchar_t* literal;
    } literals[] = {
        {L"#N/A", L"#N/A"}, {L"#name?+1", L"#NAME?"}, {L"TRUEVALUE", L"TRUE"}, {L"#NUL", NULL}, {L"FALS", NULL},
    };
    for (const auto& c : literals) {
        SCOPED_TRACE(c.text);
        int row = FindErrorLiteral(c.text, 0, (int)wcslen(c.text));
        if (!c.literal) {
            EXPECT_EQ(-1, row);
        } else {
            ASSERT_GE(row, 0);
            EXPECT_STREQ(c.literal, ConstantTable[row].literal);
        }
    }
}

// A call of a function the catalogue knows whose arguments are wrong is a
// formula error, so a typed entry gets the formula-error box; a word that
// names no function stays a bare word.
TEST_F(FunctionCallsTest, AKnownCallWithWrongArgumentsIsNoBareWord)
{
    static const struct {
        const wchar_t* text;
        int accepted;
    } cases[] = {
        {L"=SUM(A1:A3", 0},
        {L"=1+ABS(2", 0},
        {L"=IF(A1,SUM(1,2)", 0},
        {L"=SUM(A1:A3)", 1},
        {L"=IF(A1,SUM(1,2))", 1},
        {L"=foo(1", 1},
        {L"=foo bar", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int length = (int)wcslen(c.text);
        EXPECT_EQ(c.accepted, CheckExpression(SHEET1, c.text, 0, length, EXPR_LIST_ENDS, NULL) == length);
    }
}

TEST_F(FunctionCallsTest, MacroFunctionsRunOnlyInRunningMacros)
{
    AddName(L"MyFn", L"=Macro1!$A$1");
    EvalContext onWorksheet = Context(SHEET1);
    EvalContext onMacroSheet = Context(MACRO1);
    // On a worksheet, and on a macro sheet while no macro runs, the gate answers.
    EXPECT_EQ(L"FALSE", Evaluated(L"=BEEP()", onWorksheet));
    EXPECT_EQ(L"FALSE", Evaluated(L"=IF(TRUE)", onWorksheet));
    EXPECT_EQ(L"FALSE", Evaluated(L"=BEEP()", onMacroSheet));
    EXPECT_EQ(L"FALSE", Evaluated(L"=MyFn(1)", onMacroSheet));
    // A custom function from a worksheet goes to the macro runner.
    EXPECT_EQ(L"#N/A", Evaluated(L"=MyFn(1)", onWorksheet));
    MacroStack.depth = 1;
    EXPECT_NE(L"FALSE", Evaluated(L"=IF(TRUE)", onMacroSheet));
    EXPECT_EQ(L"FALSE", Evaluated(L"=IF(TRUE)", onWorksheet));
    MacroStack.depth = 0;
    // Without its defined name the call is a bare word.
    FreeDefinedName(&CurrentWorkbook()->names[0]);
    EXPECT_EQ(L"'MyFn(1'", Evaluated(L"=MyFn(1)", onWorksheet));
}

TEST_F(FunctionCallsTest, CallsTheConstantsAndGivesErrorsForMissingFunctions)
{
    static const struct {
        const wchar_t* text;
        const wchar_t* value;
    } cases[] = {
        {L"=TRUE", L"TRUE"},
        {L"=true()", L"TRUE"},
        {L"=FALSE", L"FALSE"},
        {L"=#DIV/0!", L"#DIV/0!"},
        {L"=#null!", L"#NULL!"},
        {L"=#VALUE!", L"#VALUE!"},
        {L"=#REF!", L"#REF!"},
        {L"=#NAME?", L"#NAME?"},
        {L"=#NUM!", L"#NUM!"},
        {L"=#N/A", L"#N/A"},
        {L"=NA()", L"#N/A"},
        {L"=END.IF()", L"FALSE"},               // a macro-control function outside a macro
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value, Evaluated(c.text, Context()));
    }
    // A row whose function this build does not have (CALL: there is no macro
    // runner) gives #NAME?, not a crash.
    CellValue out = {};
    EvalContext context = Context();
    const wchar_t* call = L"CALL(\"nolibrary\",\"nothing\")";
    EvaluateFunctionCall(call, 0, (int)wcslen(call), &out, &context);
    EXPECT_EQ(L"#NAME?", DescribeValue(out));
    EvaluateFunctionCall(L"NOSUCH(1)", 0, 9, &out, &context);
    EXPECT_EQ(L"#N/A", DescribeValue(out));
}

// The arguments a recording routine received, described.
std::vector<std::wstring> Received;

void RecordArguments(CellValue* args, CellValue* result, EvalContext* context)
{
    (void)context;
    Received.clear();
    for (int i = 0; i < 30; i++) Received.push_back(DescribeValue(args[i]));
    result->number = 42;
    result->type = VAL_NUMBER;
}

TEST_F(FunctionCallsTest, ConvertsArgumentsByTheirLetters)
{
    PutValue(SHEET1, 0, 0, NumberValue(7));                     // A1
    PutValue(SHEET1, 1, 0, TextValue(L"5"), L"5");              // A2
    PutValue(SHEET1, 2, 0, LogicalValue(1), L"TRUE");           // A3
    static const struct {
        const char* letters;
        const wchar_t* call;
        int row;            // of the evaluating cell in column J
        int arrayFlag;
        const wchar_t* first;
        const wchar_t* second;
        int called;         // 0: an error of a short-circuit letter is the result
    } cases[] = {
        {"NN", L"F(\"5\",TRUE)", 9, 0, L"5", L"1", 1},
        {"N", L"F(\"abc\")", 9, 0, L"#VALUE!", L"empty", 0},
        {"N", L"F(A1:A3)", 1, 0, L"5", L"empty", 1},                   // implicit intersection with row 2
        {"N", L"F(A1:A3)", 9, 0, L"#VALUE!", L"empty", 0},
        {"N", L"F({3,4})", 9, 0, L"3", L"empty", 1},
        {"T", L"F(A1:A2)", 9, 1, L"{7;'5'}", L"empty", 1},             // in an array formula the cells
        {"A", L"F(A1)", 9, 1, L"7", L"empty", 1},                      // a single cell is its value
        {"S", L"F(1.5)", 9, 0, L"'1.5'", L"empty", 1},
        {"S", L"F(A3)", 9, 0, L"'TRUE'", L"empty", 1},
        {"L", L"F(1)", 9, 0, L"TRUE", L"empty", 1},
        {"L", L"F(\"false\")", 9, 0, L"FALSE", L"empty", 1},
        {"L", L"F(\"x\")", 9, 0, L"#VALUE!", L"empty", 0},
        {"C", L"F(1)", 9, 0, L"#REF!", L"empty", 0},
        {"C", L"F(A1:B2)", 9, 0, L"0!A1:B2", L"empty", 1},
        {"D", L"F(\"A1\")", 9, 0, L"#REF!", L"empty", 1},
        {"Q", L"F(A1:B2)", 9, 0, L"0!A1:B2", L"empty", 1},
        {"Q", L"F(\"x\")", 9, 0, L"#VALUE!", L"empty", 0},
        {"Q", L"F({1,2}+1)", 9, 0, L"{2,3}", L"empty", 1},             // evaluated as in an array formula
        {"U", L"F({1,2}+1)", 9, 0, L"2", L"empty", 1},                 // ... which U is not
        {"U", L"F(TRUE)", 9, 0, L"#VALUE!", L"empty", 0},
        {"RR", L"F(\"5\",A1:A3)", 9, 0, L"5", L"0!A1:A3", 1},
        {"RR", L"F(TRUE,{1,2})", 9, 0, L"1", L"{1,2}", 1},
        {"P", L"F(1)", 9, 0, L"TRUE", L"empty", 1},
        {"P", L"F(A1)", 9, 0, L"0!A1", L"empty", 1},
        {"B", L"F(A1,{1})", 9, 0, L"0!A1", L"empty", 1},
        {"BB", L"F(A1,{1})", 9, 0, L"0!A1", L"{1}", 1},
        {"T", L"F({1,2})", 9, 0, L"{1,2}", L"empty", 1},
        {"T", L"F(A2)", 9, 0, L"'5'", L"empty", 1},
        {"E", L"F(A1)", 9, 0, L"0!A1", L"empty", 1},
        {"E", L"F(A1)", 9, 1, L"7", L"empty", 1},
        {"Nn", L"F(1)", 9, 0, L"1", L"empty", 1},                      // missing optional argument
        {"Nn", L"F(1,)", 9, 0, L"1", L"empty", 1},                     // empty optional argument
        {"nN", L"F(,2)", 9, 0, L"empty", L"2", 1},
        {"NN", L"F( 1 , 2 )", 9, 0, L"1", L"2", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        SCOPED_TRACE(c.letters);
        Received.clear();
        CellValue out = {};
        EvalContext context = Context(SHEET1, c.row, 9, c.arrayFlag);
        EvaluateArguments(c.call, 0, (int)wcslen(c.call), &out, &context, RecordArguments, c.letters, -1);
        if (c.called) {
            ASSERT_EQ(30u, Received.size());
            EXPECT_EQ(c.first, Received[0]);
            EXPECT_EQ(c.second, Received[1]);
            EXPECT_EQ(L"42", DescribeValue(out));
        } else {
            EXPECT_EQ(0u, Received.size());
            EXPECT_EQ(c.first, DescribeValue(out));
        }
        FreeCellValue(&out);
    }
}

// Adds the numbers of its first two slots.
int AddCalls;

void AddTwo(CellValue* args, CellValue* result, EvalContext* context)
{
    (void)context;
    AddCalls++;
    if (args[0].type != VAL_NUMBER || args[1].type != VAL_NUMBER) {
        result->error = ERR_VALUE;
        result->type = VAL_ERROR;
        return;
    }
    result->number = args[0].number + args[1].number;
    result->type = VAL_NUMBER;
}

TEST_F(FunctionCallsTest, CallsOncePerElementOfTheDrivingArray)
{
    static const struct {
        const char* letters;
        const wchar_t* call;
        int calls;
        const wchar_t* result;
    } cases[] = {
        {"NN", L"F({1,2,3},{10;20})", 2, L"{11;22}"},        // the smaller array drives, linearly indexed
        {"NN", L"F({1,2,3},5)", 3, L"{6,7,8}"},
        {"NN", L"F({1,2},{5})", 2, L"{6,7}"},                // a one-element array is used for every call
        {"NN", L"F(1,2)", 1, L"3"},
        {"NN", L"F(#N/A,2)", 0, L"#N/A"},                    // N short-circuits an error
        {"NN", L"F({1,#N/A,3},1)", 2, L"{2,#N/A,4}"},        // element by element
        {"AA", L"F(#N/A,2)", 1, L"#VALUE!"},                 // A lets the error through
        {"AN", L"F({1,#DIV/0!},1)", 2, L"{2,#VALUE!}"},
        {"QN", L"F({1,2},{3,4})", 2, L"{#VALUE!,#VALUE!}"}, // Q is not mapped; N drives
        {"BB", L"F({1,2},{3,4})", 1, L"#VALUE!"},            // nothing is mapped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        SCOPED_TRACE(c.letters);
        AddCalls = 0;
        CellValue out = {};
        EvalContext context = Context(SHEET1, 9, 9, 1);
        EvaluateArguments(c.call, 0, (int)wcslen(c.call), &out, &context, AddTwo, c.letters, -1);
        EXPECT_EQ(c.calls, AddCalls);
        EXPECT_EQ(c.result, DescribeValue(out));
        FreeCellValue(&out);
    }
}

TEST_F(FunctionCallsTest, CollectsNumbersByTheListOptions)
{
    PutValue(SHEET1, 0, 0, NumberValue(1), L"1");                       // A1
    PutValue(SHEET1, 1, 0, TextValue(L"5"), L"'5");                     // A2
    PutValue(SHEET1, 2, 0, LogicalValue(1), L"TRUE");                   // A3
    PutValue(SHEET1, 3, 0, CellValue{}, L"");                           // A4, existing and empty
    PutValue(SHEET1, 4, 0, NumberValue(10), L"10");                     // A5, hidden row
    PutValue(SHEET1, 5, 0, NumberValue(3), L"=subtotal(9,A1)");         // A6
    PutValue(SHEET1, 6, 0, ErrorValue(ERR_DIV0), L"=1/0");              // A7
    PutValue(SHEET1, 0, 1, NumberValue(100), L"100");                   // B1, outside column A
    PutValue(SHEET2, 0, 0, NumberValue(-1), L"-1");                     // Sheet2!A1
    ASSERT_EQ(1, PutRowInfo(&CurrentWorkbook()->sheets[SHEET1]->grid.rows, 4, ROW_HIDDEN, 255));

    CellValue columnA = {};
    columnA.type = VAL_AREA;
    columnA.area.area = {-1, {0, 0, 5, 0}};
    CellValue withError = columnA;
    withError.area.area.range.lastRow = 6;
    CellValue twoAreas = {};
    CellRange areas[2] = {{0, 0, 0, 1}, {4, 0, 4, 0}};
    twoAreas.type = VAL_AREA_LIST;
    twoAreas.areaList = {SHEET1, 2, areas};
    CellValue array = {};
    CellValue items[4] = {NumberValue(1), {}, LogicalValue(1), ErrorValue(ERR_NA)};
    items[1] = TextValue(L"2");
    array.type = VAL_ARRAY;
    array.array = {items, 2, 2};
    CellValue number = NumberValue(4.5);
    CellValue error = ErrorValue(ERR_NUM);
    CellValue text = TextValue(L"7");

    static const struct {
        const char* what;
        int numbersOnly, stopAtError, skipSubtotals, hiddenRows;
        int sheet;
        const wchar_t* numbers;     // the list, or the error that stopped it
    } cases[] = {
        {"column A", 1, 0, 0, 0, SHEET1, L"1 10 3"},
        {"column A", 0, 0, 0, 0, SHEET1, L"1 5 1 0 10 3"},         // every cell coerced, the empty one to 0
        {"column A", 1, 0, 1, 0, SHEET1, L"1 10"},                 // no SUBTOTAL cells
        {"column A", 0, 0, 1, 0, SHEET1, L"1 5 1 0 10 3"},         // skipping subtotals needs numbers only
        {"column A", 1, 0, 0, 1, SHEET1, L"1 3"},                  // no hidden rows
        {"column A", 1, 0, 0, 2, SHEET1, L"1 10 3"},               // hidden rows stay without a filter
        {"column A", 1, 0, 0, 0, SHEET2, L"-1"},                   // an area without a sheet is on the given one
        {"with error", 1, 0, 0, 0, SHEET1, L"1 10 3"},
        {"with error", 1, 1, 0, 0, SHEET1, L"#DIV/0!"},
        {"two areas", 1, 0, 0, 0, SHEET2, L"1 100 10"},
        {"array", 1, 0, 0, 0, SHEET1, L"1"},
        {"array", 0, 0, 0, 0, SHEET1, L"1 2 1"},
        {"array", 0, 1, 0, 0, SHEET1, L"#N/A"},
        {"number", 1, 1, 0, 0, SHEET1, L"4.5"},
        {"error", 1, 0, 0, 0, SHEET1, L""},
        {"error", 1, 1, 0, 0, SHEET1, L"#NUM!"},
        {"text", 0, 1, 0, 0, SHEET1, L""},                         // direct texts are for the letters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(c.numbersOnly * 1000 + c.stopAtError * 100 + c.skipSubtotals * 10 + c.hiddenRows);
        const CellValue* value = !strcmp(c.what, "column A")     ? &columnA
                                 : !strcmp(c.what, "with error") ? &withError
                                 : !strcmp(c.what, "two areas")  ? &twoAreas
                                 : !strcmp(c.what, "array")      ? &array
                                 : !strcmp(c.what, "number")     ? &number
                                 : !strcmp(c.what, "error")      ? &error
                                                                 : &text;
        NumberList list = {};
        list.numbersOnly = c.numbersOnly;
        list.stopAtError = c.stopAtError;
        list.skipSubtotals = c.skipSubtotals;
        list.hiddenRows = c.hiddenRows;
        CollectNumbers(value, c.sheet, &list);
        std::wstring collected;
        if (list.error.type != VAL_EMPTY) {
            collected = DescribeValue(list.error);
            EXPECT_EQ(0, list.count);
        }
        for (int i = 0; i < list.count; i++) collected += (i ? L" " : L"") + DescribeNumber(list.values[i]);
        EXPECT_EQ(c.numbers, collected);
        FreeAndNull(&list.values);
    }
    EXPECT_STREQ(L"2", items[1].text);      // the array's own text is untouched
    FreeCellValue(&items[1]);
    FreeCellValue(&text);
}

TEST_F(FunctionCallsTest, AppendingAddsToTheListAndFailsCleanly)
{
    NumberList list = {};
    CellValue number = NumberValue(2);
    CollectNumbers(&number, SHEET1, &list);
    AppendNumbers(&number, SHEET1, &list);
    EXPECT_EQ(2, list.count);
    CollectNumbers(&number, SHEET1, &list);         // a collection starts afresh
    EXPECT_EQ(1, list.count);
    FreeAndNull(&list.values);

    long blocks = CountLiveBlocks();
    SetAllocationFailure(1);
    CollectNumbers(&number, SHEET1, &list);
    EXPECT_EQ(L"#N/A", DescribeValue(list.error));
    EXPECT_EQ(0, list.count);
    EXPECT_EQ(1, CountMessageBoxes(L"메모리 부족"));
    EXPECT_EQ(blocks, CountLiveBlocks());
}

TEST_F(FunctionCallsTest, NotesAddInFunctionsOnce)
{
    int edate = FindAddInFunction(L"EDATE", 0, 5, LOOKUP_WHOLE_TEXT);
    int workday = FindAddInFunction(L"WORKDAY", 0, 7, LOOKUP_WHOLE_TEXT);
    Workbook* book = CurrentWorkbook();
    NoteAddInFunctionUse(edate);
    NoteAddInFunctionUse(workday);
    NoteAddInFunctionUse(edate);
    ASSERT_EQ(2, book->addinCount);
    EXPECT_STREQ(L"EDATE", book->addins[0]);
    EXPECT_STREQ(L"WORKDAY", book->addins[1]);
    book->addins[0][0] = L'e';                      // names already listed match ignoring case
    NoteAddInFunctionUse(edate);
    EXPECT_EQ(2, book->addinCount);
    int erf = FindAddInFunction(L"ERF", 0, 3, LOOKUP_WHOLE_TEXT);
    int failures = RunEachAllocationFailing({
        .act = [&] { NoteAddInFunctionUse(erf); },
        .check =
            [&](AllocationFailureRun& run) {
                if (run.failed) {
                    EXPECT_EQ(2, book->addinCount);
                }
            },
        .limit = 10,
    });
    EXPECT_EQ(2, failures);
    EXPECT_EQ(3, book->addinCount);
}

// References over a range of sheets read each worksheet and macro sheet
// from the first to the last in sheet order; the chart sheet between holds
// no cells.
TEST_F(FunctionCallsTest, ReferencesOverARangeOfSheetsReadEverySheetBetween)
{
    Put(SHEET1, L"A1", L"1");
    Put(SHEET2, L"A1", L"2");
    Put(2, L"A1", L"4");            // My Sheet
    Put(3, L"A1", L"8");            // It's
    Put(5, L"A1", L"16");           // Macro1
    Put(3, L"B2", L"x");
    static const CellCase cases[] = {
        {L"=SUM(Sheet1:Sheet2!A1)", L"3"},
        {L"=SUM(Sheet2:Sheet1!A1)", L"3"},
        {L"=SUM('Sheet1:My Sheet'!A1:A1)", L"7"},
        {L"=SUM('My Sheet':'It''s'!A1)", L"12"},
        {L"=SUM('Sheet2:It''s'!A1, 100)", L"114"},
        {L"=SUM(Sheet1:Macro1!A1)", L"31"},
        {L"=COUNTA(Sheet1:Macro1!A1:B2)", L"6"},
        {L"=MAX(Sheet1:Macro1!A1)", L"16"},
        {L"=AVERAGE(Sheet1:Sheet2!A1)", L"1.5"},
        {L"=Sheet2:Sheet2!A1*3", L"6"},
        {L"=Sheet1:Sheet2!A1", L"#VALUE!"},
        {L"=ABS(Sheet1:Sheet2!A1)", L"#VALUE!"},
    };
    RunCells(cases);
    // A changed cell on a sheet inside the range reaches the formula.
    Put(SHEET1, L"C1", L"=SUM(Sheet1:Macro1!A1)");
    Put(2, L"A1", L"40");
    EXPECT_EQ(L"67", ValueAt(SHEET1, L"C1"));
    // A sheet inserted inside the range is read from then on; deleting the
    // first sheet of the range makes the next one first.
    Put(3, L"C1", L"=SUM(Sheet2:Macro1!A1)");
    CurrentWorkbook()->activeSheet = 2;
    ASSERT_EQ(1, InsertSheet(2, L"New", SK_WORKSHEET, SHEET_NO_UNDO));
    Put(2, L"A1", L"100");
    EXPECT_EQ(L"166", ValueAt(4, L"C1"));
    CurrentWorkbook()->activeSheet = SHEET2;
    ASSERT_EQ(1, DeleteActiveSheet());
    EXPECT_EQ(std::wstring(L"=SUM(New:Macro1!A1)"), CellAt(3, L"C1")->inputText);
    EXPECT_EQ(L"164", ValueAt(3, L"C1"));
}

}  // namespace
