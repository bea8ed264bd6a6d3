// Set-up shared by the formula-language tests: a workbook with the sheets the
// cases name, the point locale, cells placed with known values, defined names,
// and a readable description of any value so that table rows stay short.
#pragma once

#include "tests/common/test_support.h"

#include <stdio.h>
#include <string.h>

#include <string>

// Sheet indexes of the fixture workbook.
enum FormulaTestSheet { SHEET1 = 0, SHEET2 = 1, MY_SHEET = 2, APOSTROPHE_SHEET = 3, CHART1 = 4, MACRO1 = 5 };

// A1-style text of a cell position, for descriptions.
inline std::wstring DescribeCellPosition(int row, int column)
{
    std::wstring letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), (wchar_t)(L'A' + (c - 1) % 26));
    return letters + std::to_wstring(row + 1);
}

inline std::wstring DescribeRange(const CellRange& r)
{
    std::wstring text = DescribeCellPosition(r.firstRow, r.firstColumn);
    if (r.firstRow != r.lastRow || r.firstColumn != r.lastColumn) text += L":" + DescribeCellPosition(r.lastRow, r.lastColumn);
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

// A text value with its own copy of the text.
inline CellValue TextValue(const wchar_t* text)
{
    CellValue value = {};
    DupString(&value.text, text);
    value.type = VAL_TEXT;
    return value;
}

class FormulaTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        SetTestLocale(TEST_LOCALE_POINT);
        ASSERT_EQ(1, CreateWorkbook(NULL));
        ASSERT_EQ(1, InsertSheet(1, L"Sheet2", SK_WORKSHEET, SHEET_NO_UNDO));
        ASSERT_EQ(1, InsertSheet(2, L"My Sheet", SK_WORKSHEET, SHEET_NO_UNDO));
        ASSERT_EQ(1, InsertSheet(3, L"It's", SK_WORKSHEET, SHEET_NO_UNDO));
        ASSERT_EQ(1, InsertSheet(4, L"Chart1", SK_CHART, SHEET_NO_UNDO));
        ASSERT_EQ(1, InsertSheet(5, L"Macro1", SK_MACRO, SHEET_NO_UNDO));
        CurrentWorkbook()->activeSheet = SHEET1;
    }

    // Places a cell whose value is already computed (entry and computation are
    // other topics); the value passes to the cell.
    Cell* PutValue(int sheet, int row, int column, CellValue value, const wchar_t* inputText = L"")
    {
        SortedVector* cells = &CurrentWorkbook()->sheets[sheet]->grid.cells;
        int index;
        EXPECT_EQ(0, FindCell(cells, row, column, &index));
        Cell* cell = NULL;
        EXPECT_EQ(1, AllocZeroed(&cell, sizeof(Cell)));
        cell->row = (uint16_t)row;
        cell->column = (uint8_t)column;
        DupString(&cell->inputText, inputText);
        cell->value = value;
        cell->state = CS_VALUE_VALID;
        EXPECT_EQ(1, InsertSortedVectorItem(cells, index, cell, CELL_VECTOR_STEP));
        return cell;
    }

    // Appends a defined name; scope 0 for the workbook, else sheet index + 1.
    int AddName(const wchar_t* name, const wchar_t* definition, int scope = 0)
    {
        Workbook* book = CurrentWorkbook();
        EXPECT_EQ(1, ReallocOrComplain(&book->names, (size_t)(book->nameCount + 1) * sizeof(DefinedName)));
        DefinedName* entry = &book->names[book->nameCount];
        memset(entry, 0, sizeof *entry);
        entry->scope = (uint16_t)scope;
        DupString(&entry->name, name);
        DupString(&entry->definition, definition);
        return book->nameCount++;
    }

public:
    static EvalContext Context(int sheet = SHEET1, int row = 9, int column = 9, int arrayFlag = 0)
    {
        EvalContext context = {};
        context.sheet = sheet;
        context.row = (uint16_t)row;
        context.column = (uint8_t)column;
        context.arrayFlag = arrayFlag;
        return context;
    }

    // The description of a text evaluated in the context (the value is freed).
    static std::wstring Evaluated(const std::wstring& text, EvalContext context, int narrow = 1)
    {
        CellValue out = {};
        if (narrow) {
            EvaluateFormula(text.c_str(), 0, (int)text.size(), &out, &context);
        } else {
            EvaluateExpression(text.c_str(), 0, (int)text.size(), &out, &context);
        }
        std::wstring description = DescribeValue(out);
        FreeCellValue(&out);
        return description;
    }
};
