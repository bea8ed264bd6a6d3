// The fixture of the hostile-formula tests: a formula entered as the formula
// bar enters it, a cell's value computed when dirty, and the memory ceiling.
#pragma once

#include "tests/common/cell_support.h"

#include <string>

// The most the model may hold through its allocator while a hostile input runs.
inline const uint64_t MemoryCeiling = 64u << 20;

class HostileFormulaTest : public FormulaTest {
protected:
    // Enters the text into a cell of Sheet1 as the formula bar does; the result of SetCellText.
    static int Enter(int row, int column, const std::wstring& text)
    {
        WCHAR* copy = NULL;
        EXPECT_EQ(1, DupString(&copy, text.c_str()));
        return SetCellText(SHEET1, row, column, copy, 15, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT);
    }

    // The value of a cell of the sheet, computed when dirty, described.
    static std::wstring ValueAt(int sheet, int row, int column)
    {
        SheetRange address = {(int16_t)sheet, {(uint16_t)row, (uint8_t)column, (uint16_t)row, (uint8_t)column}};
        CellValue value = {};
        GetCellValueAt(&address, &value);
        std::wstring text = DescribeValue(value);
        FreeCellValue(&value);
        return text;
    }
};
