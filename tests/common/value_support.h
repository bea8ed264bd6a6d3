// Values for every way of driving the code: cell values built as the model
// owns them, values and arguments described in tables, readable descriptions
// of values and cell positions (so that table rows stay short and failures say
// what was got), and expectations of a value (a number within a tolerance, an
// exact text, an error) with their check.
#pragma once

#include "tests/common/test_support.h"
#include "workbook/memory.h"
#include "workbook/values.h"

#include <math.h>
#include <string.h>
#include <wchar.h>

#include <string>
#include <vector>

inline CellValue NumberValue(double number)
{
    CellValue value = {};
    value.number = number;
    value.type = VAL_NUMBER;
    return value;
}

inline CellValue LogicalValue(int logical)
{
    CellValue value = {};
    value.logical = logical;
    value.type = VAL_LOGICAL;
    return value;
}

inline CellValue ErrorValue(ErrorCode code)
{
    CellValue value = {};
    value.error = code;
    value.type = VAL_ERROR;
    return value;
}

// A text value with its own copy of the text, made through the model's allocators.
inline CellValue TextValue(const wchar_t* text)
{
    CellValue value = {};
    EXPECT_EQ(1, DupString(&value.text, text));
    value.type = VAL_TEXT;
    return value;
}

// One argument slot, array element or cell value as a table describes it: empty (a
// missing optional argument), a number, a text, a logical, an error, an array
// or an area of the evaluating cell's sheet. A bare number is a number argument.
struct RoutineArg {
    uint16_t type = VAL_EMPTY;
    double number = 0;                  // the number, the logical (0 or 1) or the error code
    const wchar_t* text = nullptr;
    int rows = 0, columns = 0;          // an array's shape; an area's last row and column
    int firstRow = 0, firstColumn = 0;  // an area's first row and column
    std::vector<RoutineArg> items;      // an array's elements, row by row

    RoutineArg() = default;
    RoutineArg(double value) : type(VAL_NUMBER), number(value) {}
};

inline RoutineArg EmptyArg() { return RoutineArg(); }
inline RoutineArg NumArg(double value) { return RoutineArg(value); }
inline RoutineArg TextArg(const wchar_t* text)
{
    RoutineArg arg;
    arg.type = VAL_TEXT;
    arg.text = text;
    return arg;
}
inline RoutineArg BoolArg(int value)
{
    RoutineArg arg;
    arg.type = VAL_LOGICAL;
    arg.number = value;
    return arg;
}
inline RoutineArg ErrorArg(ErrorCode code)
{
    RoutineArg arg;
    arg.type = VAL_ERROR;
    arg.number = code;
    return arg;
}
inline RoutineArg ArrayArg(int rows, int columns, std::vector<RoutineArg> items)
{
    RoutineArg arg;
    arg.type = VAL_ARRAY;
    arg.rows = rows;
    arg.columns = columns;
    arg.items = std::move(items);
    return arg;
}
inline RoutineArg NumbersArg(int rows, int columns, const std::vector<double>& values)
{
    return ArrayArg(rows, columns, std::vector<RoutineArg>(values.begin(), values.end()));
}
inline RoutineArg RowArg(const std::vector<double>& values) { return NumbersArg(1, (int)values.size(), values); }
inline RoutineArg ColumnArg(const std::vector<double>& values) { return NumbersArg((int)values.size(), 1, values); }
// An area of the evaluating cell's sheet, corners counted from 0.
inline RoutineArg AreaArg(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    RoutineArg arg;
    arg.type = VAL_AREA;
    arg.firstRow = firstRow;
    arg.firstColumn = firstColumn;
    arg.rows = lastRow;
    arg.columns = lastColumn;
    return arg;
}

// The argument as a value owned through the model's allocators, so that
// FreeCellValue frees it.
inline CellValue MakeArgValue(const RoutineArg& arg)
{
    CellValue v = {};
    v.type = arg.type;
    switch (arg.type) {
    case VAL_NUMBER: v.number = arg.number; break;
    case VAL_LOGICAL: v.logical = (int32_t)arg.number; break;
    case VAL_ERROR: v.error = (int32_t)arg.number; break;
    case VAL_TEXT:
        if (!DupString(&v.text, arg.text)) ADD_FAILURE() << "no memory for an argument";
        break;
    case VAL_ARRAY:
        v.array.rows = (uint16_t)arg.rows;
        v.array.columns = (uint16_t)arg.columns;
        if (!AllocZeroed(&v.array.items, arg.items.size() * sizeof(CellValue)))
            ADD_FAILURE() << "no memory for an array";
        for (size_t i = 0; v.array.items && i < arg.items.size(); i++) v.array.items[i] = MakeArgValue(arg.items[i]);
        break;
    case VAL_AREA:
        v.area.area.sheet = -1;
        v.area.area.range = {(uint16_t)arg.firstRow, (uint8_t)arg.firstColumn, (uint16_t)arg.rows,
                             (uint8_t)arg.columns};
        break;
    default: v.type = VAL_EMPTY; break;
    }
    return v;
}

// A1-style text of a cell position.
inline std::wstring DescribeCellPosition(int row, int column)
{
    std::wstring letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), (wchar_t)(L'A' + (c - 1) % 26));
    return letters + std::to_wstring(row + 1);
}

// "B3", or "B3:D7" for a range of more than one cell.
inline std::wstring DescribeRange(const CellRange& r)
{
    std::wstring text = DescribeCellPosition(r.firstRow, r.firstColumn);
    if (r.firstRow != r.lastRow || r.firstColumn != r.lastColumn)
        text += L":" + DescribeCellPosition(r.lastRow, r.lastColumn);
    return text;
}

// The ranges joined by commas.
inline std::wstring DescribeRanges(int count, const CellRange* ranges)
{
    std::wstring text;
    for (int i = 0; i < count; i++) text += (i ? L"," : L"") + DescribeRange(ranges[i]);
    return text;
}

inline std::wstring DescribeNumber(double number)
{
    wchar_t buffer[64];
    swprintf(buffer, 64, L"%.15g", number);
    return buffer;
}

// Numbers with 15 significant digits, texts in apostrophes, errors and
// logicals by their names, arrays as {a,b;c,d}, areas as sheet!A1:B2 and lists
// as (sheet!A1,B2).
inline std::wstring DescribeValue(const CellValue& value)
{
    static const wchar_t* const errors[] = {L"#NULL!", L"#DIV/0!", L"#VALUE!", L"#REF!", L"#NAME?", L"#NUM!", L"#N/A"};
    switch (value.type) {
    case VAL_EMPTY: return L"empty";
    case VAL_NUMBER: return DescribeNumber(value.number);
    case VAL_TEXT: return L"'" + std::wstring(value.text ? value.text : L"(null)") + L"'";
    case VAL_LOGICAL: return value.logical ? L"TRUE" : L"FALSE";
    case VAL_ERROR: return (value.error >= 0 && value.error <= 6) ? errors[value.error] : L"#bad";
    case VAL_AREA:
        return std::to_wstring(value.area.area.sheet) + L"!" + DescribeRange(value.area.area.range);
    case VAL_AREA_LIST: {
        std::wstring text = L"(" + std::to_wstring(value.areaList.sheet) + L"!";
        for (int i = 0; i < value.areaList.count; i++) {
            if (i) text += L",";
            text += DescribeRange(value.areaList.areas[i]);
        }
        return text + L")";
    }
    case VAL_ARRAY: {
        std::wstring text = L"{";
        for (int r = 0; r < value.array.rows; r++) {
            if (r) text += L";";
            for (int c = 0; c < value.array.columns; c++) {
                if (c) text += L",";
                text += DescribeValue(value.array.items[r * value.array.columns + c]);
            }
        }
        return text + L"}";
    }
    case VAL_MACRO_JUMP: return L"jump";
    default: return L"kind " + std::to_wstring(value.type);
    }
}

// What a value should be: a number, an exact text or an error. A number
// matches when it equals the expected one or lies within
// max(absolute, relative x |expected|) of it.
struct ValueExpect {
    uint16_t type;
    double number;          // the number, or the error code
    const wchar_t* text;
    double relative;
    double absolute;
};

// A number within a relative tolerance, absolute when the number is 0; 0 = exactly.
inline ValueExpect IsNumber(double value, double tolerance = 0)
{
    return {VAL_NUMBER, value, nullptr, tolerance, value == 0 ? tolerance : 0};
}
// A number within the tolerance (1e-9 unless given) relatively above 1 and absolutely below.
inline ValueExpect IsNear(double value, double tolerance = 1e-9)
{
    return {VAL_NUMBER, value, nullptr, tolerance, tolerance};
}
inline ValueExpect IsText(const wchar_t* text) { return {VAL_TEXT, 0, text, 0, 0}; }
inline ValueExpect IsError(ErrorCode code) { return {VAL_ERROR, (double)code, nullptr, 0, 0}; }

// A number that states no tolerance takes the relative tolerance of its table,
// and at least 1e-300 absolutely.
inline ValueExpect WithTableTolerance(ValueExpect expect, double relative)
{
    if (expect.type == VAL_NUMBER && expect.relative == 0 && expect.absolute == 0) {
        expect.relative = relative;
        expect.absolute = 1e-300;
    }
    return expect;
}

inline std::wstring DescribeExpect(const ValueExpect& expect)
{
    if (expect.type == VAL_TEXT) return L"'" + std::wstring(expect.text) + L"'";
    if (expect.type == VAL_ERROR) return DescribeValue(ErrorValue((ErrorCode)(int)expect.number));
    wchar_t buffer[96];
    swprintf(buffer, 96, L"%.17g within %g (at least %g)", expect.number, expect.relative, expect.absolute);
    return buffer;
}

// A number of `expect` that states no tolerance is held to `relative` when it is 0 or more.
inline ::testing::AssertionResult ValueMatches(const CellValue& value, ValueExpect expect, double relative = -1)
{
    if (relative >= 0) expect = WithTableTolerance(expect, relative);
    bool ok = value.type == expect.type;
    if (ok && expect.type == VAL_NUMBER) {
        double allowed = fmax(expect.absolute, expect.relative * fabs(expect.number));
        ok = value.number == expect.number || fabs(value.number - expect.number) <= allowed;
    }
    if (ok && expect.type == VAL_TEXT) ok = value.text && wcscmp(value.text, expect.text) == 0;
    if (ok && expect.type == VAL_ERROR) ok = value.error == (int32_t)expect.number;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << DescribeValue(value) << ", want " << DescribeExpect(expect);
}

// An array of the shape whose elements match, in row-major order.
inline ::testing::AssertionResult ArrayMatches(const CellValue& value, int rows, int columns,
                                               const std::vector<ValueExpect>& items, double relative = -1)
{
    if (value.type != VAL_ARRAY)
        return ::testing::AssertionFailure() << "got " << DescribeValue(value) << ", want an array";
    if (value.array.rows != rows || value.array.columns != columns)
        return ::testing::AssertionFailure() << "got " << value.array.rows << " x " << value.array.columns << ", want "
                                             << rows << " x " << columns;
    if (items.size() != (size_t)(rows * columns))
        return ::testing::AssertionFailure() << "the table gives " << items.size() << " elements";
    for (int i = 0; i < rows * columns; i++) {
        ::testing::AssertionResult element = ValueMatches(value.array.items[i], items[i], relative);
        if (!element) return ::testing::AssertionFailure() << "element " << i << ": " << element.message();
    }
    return ::testing::AssertionSuccess();
}
