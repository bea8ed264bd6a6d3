// The recalculation fixture and its listing of a cell's precedents.
#pragma once

#include "tests/common/cell_support.h"

#include <string>
#include <vector>

class RecalculationTest : public FormulaTest {
protected:
    static std::vector<std::wstring> Precedents(const Cell* cell)
    {
        std::vector<std::wstring> list;
        for (int i = 0; i < cell->precedentCount; i++)
            list.push_back(std::to_wstring(cell->precedents[i].sheet) + L"!" + DescribeRange(cell->precedents[i].range));
        return list;
    }
};
