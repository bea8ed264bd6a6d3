// Formulas entered in cells as the formula bar enters them, for the function
// tests: cells named by addresses such as "B3", rows and columns of entries,
// and tables of formulas with the values they give.
#pragma once

#include "tests/workbook/formula_test_support.h"

#include <vector>

struct FormulaCase {
    const wchar_t* formula;
    const wchar_t* expected;  // as DescribeValue writes it
};

class CellFormulaTest : public FormulaTest {
protected:
    static void ParseAddress(const wchar_t* address, int* row, int* column)
    {
        int c = 0, r = 0;
        for (; *address >= L'A' && *address <= L'Z'; address++) c = c * 26 + (*address - L'A' + 1);
        for (; *address >= L'0' && *address <= L'9'; address++) r = r * 10 + (*address - L'0');
        *row = r - 1;
        *column = c - 1;
    }

    // Enters text at an address such as "B3", as the formula bar does.
    void Put(int sheet, const wchar_t* address, const wchar_t* text, uint16_t xf = 15)
    {
        int row, column;
        ParseAddress(address, &row, &column);
        WCHAR* copy = NULL;
        ASSERT_EQ(1, DupString(&copy, text));
        ASSERT_EQ(1, SetCellText(sheet, row, column, copy, xf, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT));
    }
    void Put(const wchar_t* address, const wchar_t* text) { Put(SHEET1, address, text); }

    // Enters a column of texts from the address down.
    void PutColumn(int sheet, const wchar_t* top, std::vector<const wchar_t*> texts)
    {
        int row, column;
        ParseAddress(top, &row, &column);
        for (const wchar_t* text : texts) {
            std::wstring address = DescribeCellPosition(row++, column);
            Put(sheet, address.c_str(), text);
        }
    }

    // Enters a row of texts from the address rightwards.
    void PutRow(int sheet, const wchar_t* left, std::vector<const wchar_t*> texts)
    {
        int row, column;
        ParseAddress(left, &row, &column);
        for (const wchar_t* text : texts) {
            std::wstring address = DescribeCellPosition(row, column++);
            Put(sheet, address.c_str(), text);
        }
    }

    std::wstring ValueAt(int sheet, const wchar_t* address)
    {
        int row, column;
        ParseAddress(address, &row, &column);
        SheetRange cell = {(int16_t)sheet, {(uint16_t)row, (uint8_t)column, (uint16_t)row, (uint8_t)column}};
        CellValue out = {};
        GetCellValueAt(&cell, &out);
        std::wstring text = DescribeValue(out);
        FreeCellValue(&out);
        return text;
    }

    // The value of the formula entered at the address. CW1 lies in the first
    // row, so it never lowers the rows that searches stop at.
    std::wstring Compute(const wchar_t* formula, const wchar_t* at = L"CW1", int sheet = SHEET1)
    {
        Put(sheet, at, formula);
        return ValueAt(sheet, at);
    }

    void RunCells(const FormulaCase* cases, size_t count)
    {
        for (size_t i = 0; i < count; i++) {
            SCOPED_TRACE(cases[i].formula);
            EXPECT_EQ(cases[i].expected, Compute(cases[i].formula));
        }
    }

    // What the formula evaluates to before a cell narrows it: areas as
    // sheet!range, arrays whole. Evaluated for CW1 of the sheet.
    void RunExpressions(const FormulaCase* cases, size_t count, int sheet = SHEET1, int arrayFlag = 0)
    {
        for (size_t i = 0; i < count; i++) {
            SCOPED_TRACE(cases[i].formula);
            EXPECT_EQ(cases[i].expected, Evaluated(cases[i].formula, Context(sheet, 0, 100, arrayFlag), 0));
        }
    }

    // Makes the range an array-formula range of the sheet holding the formula
    // in each of its cells.
    void EnterArrayFormula(const wchar_t* first, const wchar_t* last, const wchar_t* formula)
    {
        int r1, c1, r2, c2;
        ParseAddress(first, &r1, &c1);
        ParseAddress(last, &r2, &c2);
        GridBody* grid = SheetGrid(SHEET1);
        ASSERT_EQ(1, ReallocOrComplain(&grid->arrayFormulas, (grid->arrayFormulaCount + 1) * sizeof(ArrayFormula)));
        ArrayFormula* entry = &grid->arrayFormulas[grid->arrayFormulaCount++];
        entry->range = {(uint16_t)r1, (uint8_t)c1, (uint16_t)r2, (uint8_t)c2};
        ASSERT_EQ(1, DupString(&entry->text, formula));
        for (int r = r1; r <= r2; r++) {
            for (int c = c1; c <= c2; c++) Put(SHEET1, DescribeCellPosition(r, c).c_str(), formula);
        }
    }
};

#define RUN_CELLS(cases) RunCells(cases, sizeof cases / sizeof cases[0])
#define RUN_EXPRESSIONS(cases, ...) RunExpressions(cases, sizeof cases / sizeof cases[0], ##__VA_ARGS__)
