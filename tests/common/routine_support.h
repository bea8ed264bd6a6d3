// Driving the code by direct calls of catalogue routines: argument slots built
// from the arguments a table describes, as the caller's conversion leaves them;
// calls by routine or by catalogue name; tables of calls with what they give;
// and cells that hold values placed straight into them.
#pragma once

#include "functions/functions.h"
#include "tests/common/cell_support.h"
#include "tests/common/value_support.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/values.h"

#include <string.h>
#include <wchar.h>

#include <string>
#include <vector>

// The serial of a calendar date in the 1900 system, as a number argument takes it.
inline double Serial(int year, int month, int day)
{
    return DateToSerial(year, month, day);
}

// The 30 argument slots of a call: the arguments first, the rest empty. The
// slots own what they hold and free it when they go.
struct RoutineSlots {
    CellValue slots[30];
    RoutineSlots(const RoutineArg* args, int count)
    {
        for (int i = 0; i < 30; i++) slots[i] = i < count ? MakeArgValue(args[i]) : CellValue{};
    }
    explicit RoutineSlots(const std::vector<RoutineArg>& args) : RoutineSlots(args.data(), (int)args.size()) {}
    RoutineSlots(const RoutineSlots&) = delete;
    RoutineSlots& operator=(const RoutineSlots&) = delete;
    ~RoutineSlots()
    {
        for (CellValue& slot : slots) FreeCellValue(&slot);
    }
};

// The result of one call; frees what it owns when it goes.
struct RoutineResult {
    CellValue value{};
    RoutineResult() { value.type = VAL_EMPTY; }
    RoutineResult(const RoutineResult&) = delete;
    RoutineResult& operator=(const RoutineResult&) = delete;
    ~RoutineResult() { FreeCellValue(&value); }
};

// Calls the routine with the arguments and a context on sheet 0, cell A1;
// the caller frees the value it returns.
inline CellValue CallRoutine(FunctionRoutine routine, const RoutineArg* args, int count)
{
    RoutineSlots slots(args, count);
    CellValue result = {};
    EvalContext context{};
    routine(slots.slots, &result, &context);
    return result;
}
inline CellValue CallRoutine(FunctionRoutine routine, const std::vector<RoutineArg>& args)
{
    return CallRoutine(routine, args.data(), (int)args.size());
}
inline void CallRoutine(FunctionRoutine routine, const RoutineArg* args, int count, RoutineResult* out)
{
    FreeCellValue(&out->value);
    out->value = CallRoutine(routine, args, count);
}

// The routine of a catalogue name; NULL after a failure when there is no such row.
inline FunctionRoutine CatalogueRoutine(const wchar_t* name)
{
    for (const FunctionEntry& e : FunctionCatalogue)
        if (wcscmp(e.name, name) == 0) return e.routine;
    ADD_FAILURE() << "no catalogue row " << name;
    return nullptr;
}

// Calls the routine of the catalogue name as CallRoutine does; an error of
// code -1 when there is no such row.
inline CellValue CallCatalogueRoutine(const wchar_t* name, const std::vector<RoutineArg>& args)
{
    FunctionRoutine routine = CatalogueRoutine(name);
    if (routine) return CallRoutine(routine, args);
    CellValue missing = {};
    missing.type = VAL_ERROR;
    missing.error = -1;
    return missing;
}

// One row of a routine table: the arguments (the slots after them empty, as
// missing optional arguments arrive) and the expected result.
struct RoutineCase {
    const char* label;
    FunctionRoutine routine;
    std::vector<RoutineArg> args;
    ValueExpect expect;
};

inline void RunRoutineCases(const RoutineCase* cases, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        const RoutineCase& c = cases[i];
        SCOPED_TRACE(c.label);
        RoutineResult result;
        CallRoutine(c.routine, c.args.data(), (int)c.args.size(), &result);
        EXPECT_TRUE(ValueMatches(result.value, c.expect));
    }
}
template <size_t N>
void RunRoutineCases(const RoutineCase (&cases)[N])
{
    RunRoutineCases(cases, N);
}

// Runs the routine table as RunRoutineCases does, then evaluates every label
// that is a whole formula without blanks through the interpreter on a new
// workbook with "." and "," as separators, expecting the same result: the
// table then also checks the catalogue letters and the conversions in front
// of the routine.
inline void RunRoutineCasesAsFormulas(const RoutineCase* cases, size_t count)
{
    RunRoutineCases(cases, count);
    LocaleSettingsRecord saved = LocaleSettings;
    SetTestLocale(TEST_LOCALE_POINT);
    ASSERT_EQ(1, CreateWorkbook(NULL));
    std::vector<std::wstring> texts;
    for (size_t i = 0; i < count; i++) texts.emplace_back(cases[i].label, cases[i].label + strlen(cases[i].label));
    std::vector<FormulaCase> formulas;
    for (size_t i = 0; i < count; i++) {
        const std::wstring& formula = texts[i];
        int end = (int)formula.size();
        // A label with a note after the call ("FACT(171) overflows") is no formula.
        if (formula.find(L' ') != std::wstring::npos) continue;
        if (CheckExpression(0, formula.c_str(), 0, end, EXPR_LIST_ENDS, NULL) != end) continue;
        formulas.push_back({formula.c_str(), cases[i].expect});
    }
    {
        SCOPED_TRACE("as a formula");
        RunFormulaCases(formulas);
    }
    LocaleSettings = saved;
}
template <size_t N>
void RunRoutineCasesAsFormulas(const RoutineCase (&cases)[N])
{
    RunRoutineCasesAsFormulas(cases, N);
}

// One row of a table of calls by catalogue name.
struct CatalogueCase {
    const wchar_t* name;
    std::vector<RoutineArg> args;
    ValueExpect expect;
};

// Calls each row's routine; a number that states no tolerance is held to
// `relative`, and every call leaves no block held.
inline void RunCatalogueCases(const std::vector<CatalogueCase>& cases, double relative)
{
    for (const CatalogueCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " row " << (&c - &cases[0]));
        long blocks = CountLiveBlocks();
        CellValue result = CallCatalogueRoutine(c.name, c.args);
        EXPECT_TRUE(ValueMatches(result, WithTableTolerance(c.expect, relative)));
        FreeCellValue(&result);
        EXPECT_EQ(blocks, CountLiveBlocks()) << "blocks held after the call";
    }
}

// Runs a routine whose result is a text with the first allocation failing: the
// result is #N/A after exactly one out-of-memory box, and nothing is left held.
inline void ExpectNotAvailableWithoutMemory(FunctionRoutine routine, const RoutineArg* args, int count)
{
    RoutineSlots slots(args, count);
    long before = CountLiveBlocks();
    ClearMessageBoxes();
    CellValue result{};
    EvalContext context{};
    SetAllocationFailure(1);
    routine(slots.slots, &result, &context);
    SetAllocationFailure(0);
    EXPECT_TRUE(ValueMatches(result, IsError(ERR_NA)));
    EXPECT_EQ(1, CountMessageBoxes(L"메모리 부족"));
    EXPECT_EQ(before, CountLiveBlocks());
    FreeCellValue(&result);
}

// A workbook whose first sheet holds the cells a test puts there, each with
// its value placed straight into it.
class ValueSheetTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        ASSERT_EQ(1, CreateWorkbook(NULL));
    }
    // A cell holding the value; a format-only cell when the value is empty.
    static void Put(int row, int column, const RoutineArg& value, uint16_t xf = 15)
    {
        ASSERT_EQ(1, EnterCellText(0, row, column, value.type == VAL_EMPTY ? L"" : L"entered", xf));
        Cell* cell = CellAt(0, row, column);
        ASSERT_NE(nullptr, cell);
        FreeCellValue(&cell->value);
        cell->value = MakeArgValue(value);
        cell->state = CS_VALUE_VALID;
    }
    static void PutColumn(int firstRow, int column, const std::vector<RoutineArg>& values)
    {
        for (size_t i = 0; i < values.size(); i++) Put(firstRow + (int)i, column, values[i]);
    }
};
