// Shared helpers of the statistical function tests: argument values described
// in tables, a call of a catalogue routine by name, and result checks.
#pragma once

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "functions/statistics.h"
#include "tests/common/test_support.h"

// One argument (or array element) as a table describes it.
struct StatArg {
    char kind;                  // 'n' number, 'l' logical, 'e' error, 's' text, 'a' array, '-' omitted
    double number;              // the number, the logical (0 or 1) or the error code
    const wchar_t* text;
    int rows, columns;
    std::vector<StatArg> items; // row-major elements of an array
    int firstRow = 0, firstColumn = 0;  // an area reference 'r' ends at rows, columns
};

inline StatArg N(double v) { return {'n', v, nullptr, 0, 0, {}}; }
inline StatArg L(int b) { return {'l', (double)b, nullptr, 0, 0, {}}; }
inline StatArg E(int code) { return {'e', (double)code, nullptr, 0, 0, {}}; }
inline StatArg S(const wchar_t* t) { return {'s', 0, t, 0, 0, {}}; }
inline StatArg Omit() { return {'-', 0, nullptr, 0, 0, {}}; }
inline StatArg A(int rows, int columns, std::vector<StatArg> items) { return {'a', 0, nullptr, rows, columns, items}; }
inline StatArg Numbers(int rows, int columns, std::vector<double> values)
{
    std::vector<StatArg> items;
    for (double v : values) items.push_back(N(v));
    return A(rows, columns, items);
}
// An area of the evaluating cell's sheet, corners counted from 0.
inline StatArg Area(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    StatArg a = {'r', 0, nullptr, lastRow, lastColumn, {}};
    a.firstRow = firstRow;
    a.firstColumn = firstColumn;
    return a;
}
inline StatArg Row(std::vector<double> values) { return Numbers(1, (int)values.size(), values); }
inline StatArg Col(std::vector<double> values) { return Numbers((int)values.size(), 1, values); }

// A value owned through the model's allocators, so that FreeCellValue frees it.
inline CellValue BuildStatValue(const StatArg& arg)
{
    CellValue v = {};
    switch (arg.kind) {
    case 'n':
        v.type = VAL_NUMBER;
        v.number = arg.number;
        break;
    case 'l':
        v.type = VAL_LOGICAL;
        v.logical = (int32_t)arg.number;
        break;
    case 'e':
        v.type = VAL_ERROR;
        v.error = (int32_t)arg.number;
        break;
    case 's':
        v.type = VAL_TEXT;
        DupString(&v.text, arg.text);
        break;
    case 'a': {
        v.type = VAL_ARRAY;
        v.array.rows = (uint16_t)arg.rows;
        v.array.columns = (uint16_t)arg.columns;
        AllocZeroed(&v.array.items, arg.items.size() * sizeof(CellValue));
        for (size_t i = 0; i < arg.items.size(); i++) v.array.items[i] = BuildStatValue(arg.items[i]);
        break;
    }
    case 'r':
        v.type = VAL_AREA;
        v.area.area.sheet = -1;
        v.area.area.range = {(uint16_t)arg.firstRow, (uint8_t)arg.firstColumn, (uint16_t)arg.rows,
                             (uint8_t)arg.columns};
        break;
    default:
        v.type = VAL_EMPTY;
        break;
    }
    return v;
}

inline FunctionRoutine FindStatRoutine(const wchar_t* name)
{
    for (const FunctionEntry& e : FunctionCatalogue)
        if (wcscmp(e.name, name) == 0) return e.routine;
    ADD_FAILURE() << "no catalogue row";
    return nullptr;
}

// Calls the catalogue routine of name with the arguments as converted slots.
inline CellValue CallStatistic(const wchar_t* name, const std::vector<StatArg>& args)
{
    CellValue slots[30] = {};
    for (size_t i = 0; i < args.size() && i < 30; i++) slots[i] = BuildStatValue(args[i]);
    CellValue result = {};
    result.type = VAL_ERROR;
    result.error = -1;
    EvalContext context = {0, 0, 0, 0};
    FunctionRoutine routine = FindStatRoutine(name);
    if (routine) routine(slots, &result, &context);
    for (CellValue& slot : slots) FreeCellValue(&slot);
    return result;
}

// An expected result: a number, or an error when error >= 0.
struct StatExpect {
    double value;
    int error;
};
inline StatExpect Num(double v) { return {v, -1}; }
inline StatExpect Err(int code) { return {0, code}; }

inline void ExpectStatValue(const CellValue& result, const StatExpect& expect, double relative)
{
    if (expect.error >= 0) {
        ASSERT_EQ(VAL_ERROR, result.type);
        EXPECT_EQ(expect.error, result.error);
        return;
    }
    ASSERT_EQ(VAL_NUMBER, result.type) << "error " << (result.type == VAL_ERROR ? result.error : -1);
    double tolerance = fabs(expect.value) * relative;
    EXPECT_NEAR(expect.value, result.number, tolerance > 1e-300 ? tolerance : 1e-300);
}

// A result array of the given shape whose elements match.
inline void ExpectStatArray(const CellValue& result, int rows, int columns, const std::vector<StatExpect>& items,
                            double relative)
{
    ASSERT_EQ(VAL_ARRAY, result.type) << "error " << (result.type == VAL_ERROR ? result.error : -1);
    ASSERT_EQ(rows, result.array.rows);
    ASSERT_EQ(columns, result.array.columns);
    for (int i = 0; i < rows * columns; i++) {
        SCOPED_TRACE(i);
        ExpectStatValue(result.array.items[i], items[i], relative);
    }
}

class StatisticsTest : public ModelTest {};

// A workbook whose first sheet holds the cells a test puts there.
class StatisticsSheetTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        ASSERT_EQ(1, CreateWorkbook(NULL));
    }
    // A cell holding the value; a format-only cell when the value is omitted.
    void Put(int row, int column, const StatArg& value, uint16_t xf = 15)
    {
        WCHAR* text = NULL;
        ASSERT_EQ(1, DupString(&text, value.kind == '-' ? L"" : L"entered"));
        ASSERT_EQ(1, SetCellText(0, row, column, text, xf, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT));
        SheetRange here = {0, {(uint16_t)row, (uint8_t)column, (uint16_t)row, (uint8_t)column}};
        Cell* cell = FindCellAt(&here);
        ASSERT_NE(nullptr, cell);
        FreeCellValue(&cell->value);
        cell->value = BuildStatValue(value);
        cell->state = CS_VALUE_VALID;
    }
    void PutColumn(int firstRow, int column, const std::vector<StatArg>& values)
    {
        for (size_t i = 0; i < values.size(); i++) Put(firstRow + (int)i, column, values[i]);
    }
};

// One row of a table of calls: the function, its arguments and the result.
struct StatCase {
    const wchar_t* name;
    std::vector<StatArg> args;
    StatExpect expect;
};

inline void RunStatCases(const std::vector<StatCase>& cases, double relative)
{
    for (const StatCase& c : cases) {
        std::wstring label = c.name;
        SCOPED_TRACE(std::string(label.begin(), label.end()) + " row " + std::to_string(&c - &cases[0]));
        long blocks = CountLiveBlocks();
        CellValue result = CallStatistic(c.name, c.args);
        ExpectStatValue(result, c.expect, relative);
        FreeCellValue(&result);
        EXPECT_EQ(blocks, CountLiveBlocks()) << "blocks held after the call";
    }
}

// Evaluates formula text (beginning with "=") on the first sheet through the interpreter.
inline CellValue EvaluateStatFormula(const wchar_t* text)
{
    CellValue out = {};
    EvalContext context = {0, 20, 20, 0};
    EvaluateExpression(text, 0, (int)wcslen(text), &out, &context);
    return out;
}

// One formula and its result; an array result is checked by its first element.
struct FormulaCase {
    const wchar_t* formula;
    StatExpect expect;
};

inline void RunFormulaCases(const std::vector<FormulaCase>& cases, double relative)
{
    for (const FormulaCase& c : cases) {
        std::wstring text = c.formula;
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        CellValue result = EvaluateStatFormula(c.formula);
        if (result.type == VAL_ARRAY && result.array.rows * result.array.columns > 0)
            ExpectStatValue(result.array.items[0], c.expect, relative);
        else
            ExpectStatValue(result, c.expect, relative);
        FreeCellValue(&result);
    }
}
