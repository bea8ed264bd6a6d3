// Direct calls of catalogue routines with argument slots built as the caller's
// conversion leaves them, and checks of the result value against an expectation.
#pragma once

#include <math.h>
#include <wchar.h>

#include <string>

#include "functions/functions.h"
#include "tests/common/test_support.h"

// One argument slot: empty (a missing optional argument), number, text, logical or error.
struct RoutineArg {
    uint16_t type = VAL_EMPTY;
    double number = 0;
    const wchar_t* text = nullptr;
};

constexpr RoutineArg NumArg(double value) { return {VAL_NUMBER, value, nullptr}; }
constexpr RoutineArg TextArg(const wchar_t* text) { return {VAL_TEXT, 0, text}; }
constexpr RoutineArg BoolArg(int value) { return {VAL_LOGICAL, (double)value, nullptr}; }
constexpr RoutineArg ErrorArg(ErrorCode code) { return {VAL_ERROR, (double)code, nullptr}; }

// Fills the 30 slots: the arguments first (texts copied into model memory), the rest empty.
inline void FillRoutineSlots(const RoutineArg* args, int count, CellValue* slots)
{
    for (int i = 0; i < 30; i++) {
        CellValue& slot = slots[i];
        slot = CellValue{};
        slot.type = VAL_EMPTY;
        if (i >= count) continue;
        slot.type = args[i].type;
        if (args[i].type == VAL_NUMBER) slot.number = args[i].number;
        if (args[i].type == VAL_LOGICAL) slot.logical = (int32_t)args[i].number;
        if (args[i].type == VAL_ERROR) slot.error = (int32_t)args[i].number;
        if (args[i].type == VAL_TEXT) {
            slot.text = NULL;
            if (!DupString(&slot.text, args[i].text)) ADD_FAILURE() << "no memory for an argument";
        }
    }
}

inline void FreeRoutineSlots(CellValue* slots)
{
    for (int i = 0; i < 30; i++) FreeCellValue(&slots[i]);
}

// The result of one call; frees what it owns when it goes.
struct RoutineResult {
    CellValue value{};
    RoutineResult() { value.type = VAL_EMPTY; }
    RoutineResult(const RoutineResult&) = delete;
    RoutineResult& operator=(const RoutineResult&) = delete;
    ~RoutineResult() { FreeCellValue(&value); }
};

// Calls the routine with the arguments and a context on sheet 0, cell A1.
inline void CallRoutine(FunctionRoutine routine, const RoutineArg* args, int count, RoutineResult* out)
{
    CellValue slots[30];
    FillRoutineSlots(args, count, slots);
    EvalContext context{};
    out->value.type = VAL_EMPTY;
    routine(slots, &out->value, &context);
    FreeRoutineSlots(slots);
}

// What a call should give: a number within a relative tolerance (absolute when
// the expected number is 0), an exact text, or an error.
struct RoutineExpect {
    uint16_t type;
    double number;
    const wchar_t* text;
    double tolerance;
};

constexpr RoutineExpect IsNumber(double value, double tolerance = 0) { return {VAL_NUMBER, value, nullptr, tolerance}; }
constexpr RoutineExpect IsText(const wchar_t* text) { return {VAL_TEXT, 0, text, 0}; }
constexpr RoutineExpect IsError(ErrorCode code) { return {VAL_ERROR, (double)code, nullptr, 0}; }

inline std::string DescribeText(const wchar_t* text)
{
    std::string out = "text \"";
    for (const wchar_t* p = text; p && *p; p++) out += (*p < 128) ? (char)*p : '?';
    return out + "\"";
}

inline std::string DescribeValue(const CellValue& value)
{
    char buffer[64];
    if (value.type == VAL_TEXT) return DescribeText(value.text);
    if (value.type == VAL_NUMBER) snprintf(buffer, sizeof buffer, "number %.17g", value.number);
    else if (value.type == VAL_ERROR) snprintf(buffer, sizeof buffer, "error %d", (int)value.error);
    else snprintf(buffer, sizeof buffer, "value of kind %d", (int)value.type);
    return buffer;
}

inline std::string DescribeExpect(const RoutineExpect& expect)
{
    char buffer[80];
    if (expect.type == VAL_TEXT) return DescribeText(expect.text);
    if (expect.type == VAL_NUMBER) snprintf(buffer, sizeof buffer, "number %.17g within %g", expect.number, expect.tolerance);
    else snprintf(buffer, sizeof buffer, "error %d", (int)expect.number);
    return buffer;
}

inline ::testing::AssertionResult ValueMatches(const CellValue& value, const RoutineExpect& expect)
{
    bool ok = value.type == expect.type;
    if (ok && expect.type == VAL_NUMBER) {
        double allowed = expect.tolerance * (expect.number != 0 ? fabs(expect.number) : 1);
        ok = expect.tolerance == 0 ? value.number == expect.number : fabs(value.number - expect.number) <= allowed;
    }
    if (ok && expect.type == VAL_TEXT) ok = value.text && wcscmp(value.text, expect.text) == 0;
    if (ok && expect.type == VAL_ERROR) ok = value.error == (int32_t)expect.number;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << DescribeValue(value) << ", want " << DescribeExpect(expect);
}

// One row of a routine table: up to four arguments (the others empty, as missing
// optional arguments arrive) and the expected result.
struct RoutineCase {
    const char* label;
    FunctionRoutine routine;
    RoutineArg args[4];
    RoutineExpect expect;
};

inline void RunRoutineCases(const RoutineCase* cases, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        const RoutineCase& c = cases[i];
        SCOPED_TRACE(c.label);
        RoutineResult result;
        CallRoutine(c.routine, c.args, 4, &result);
        EXPECT_TRUE(ValueMatches(result.value, c.expect));
    }
}

// Runs a routine whose result is a text with the first allocation failing: the
// result is #N/A after exactly one out-of-memory box, and nothing is left held.
inline void ExpectNotAvailableWithoutMemory(FunctionRoutine routine, const RoutineArg* args, int count)
{
    CellValue slots[30];
    FillRoutineSlots(args, count, slots);
    long before = CountLiveBlocks();
    ClearMessageBoxes();
    CellValue result{};
    EvalContext context{};
    SetAllocationFailure(1);
    routine(slots, &result, &context);
    SetAllocationFailure(0);
    EXPECT_TRUE(ValueMatches(result, IsError(ERR_NA)));
    EXPECT_EQ(1, CountMessageBoxes(L"메모리 부족"));
    EXPECT_EQ(before, CountLiveBlocks());
    FreeCellValue(&result);
    FreeRoutineSlots(slots);
}

// One formula (without its "=") and what it should give.
struct FormulaCase {
    const wchar_t* formula;
    RoutineExpect expect;
};

// Evaluates each formula through the interpreter on the first sheet of a new
// workbook, with "." and "," as decimal and list separators; the regional
// settings are put back afterwards.
inline void RunFormulaCases(const FormulaCase* cases, size_t count)
{
    LocaleSettingsRecord saved = LocaleSettings;
    SetTestLocale(TEST_LOCALE_POINT);
    ASSERT_EQ(1, CreateWorkbook(NULL));
    for (size_t i = 0; i < count; i++) {
        SCOPED_TRACE(DescribeText(cases[i].formula));
        RoutineResult result;
        EvalContext context{};
        EvaluateFormula(cases[i].formula, 0, (int)wcslen(cases[i].formula), &result.value, &context);
        EXPECT_TRUE(ValueMatches(result.value, cases[i].expect));
    }
    LocaleSettings = saved;
}

// Runs the routine table as RunRoutineCases does, then evaluates every label
// that is a whole formula without blanks through the interpreter on a new workbook with "."
// and "," as separators, expecting the same result: the table then also checks
// the catalogue letters and the conversions in front of the routine.
inline void RunRoutineCasesAsFormulas(const RoutineCase* cases, size_t count)
{
    RunRoutineCases(cases, count);
    LocaleSettingsRecord saved = LocaleSettings;
    SetTestLocale(TEST_LOCALE_POINT);
    ASSERT_EQ(1, CreateWorkbook(NULL));
    for (size_t i = 0; i < count; i++) {
        const RoutineCase& c = cases[i];
        std::wstring formula;
        for (const char* p = c.label; *p; p++) formula += (wchar_t)(unsigned char)*p;
        int end = (int)formula.size();
        // A label with a note after the call ("FACT(171) overflows") is no formula.
        if (formula.find(L' ') != std::wstring::npos) continue;
        if (CheckExpression(0, formula.c_str(), 0, end, EXPR_LIST_ENDS, NULL) != end) continue;
        SCOPED_TRACE(testing::Message() << "as a formula: " << c.label);
        RoutineResult result;
        EvalContext context{};
        EvaluateFormula(formula.c_str(), 0, end, &result.value, &context);
        EXPECT_TRUE(ValueMatches(result.value, c.expect));
    }
    LocaleSettings = saved;
}

