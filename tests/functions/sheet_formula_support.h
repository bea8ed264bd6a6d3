// A small sheet filled as the formula bar fills it, and formulas entered into a
// cell of their own and read back as a cell reader gets them.
#pragma once

#include <initializer_list>
#include <string>

#include "tests/workbook/formula_test_support.h"

class SheetFormulaTest : public FormulaTest {
protected:
    // Where Computed enters its formulas: far to the right of every table.
    static constexpr int RESULT_ROW = 0;
    static constexpr int RESULT_COLUMN = 200;

    // Enters text into a cell as typed (NULL or "" leaves the cell alone).
    void EnterCell(int sheet, int row, int column, const wchar_t* text)
    {
        if (!text || !*text) return;
        WCHAR* copy = NULL;
        ASSERT_EQ(1, DupString(&copy, text));
        ASSERT_EQ(1, SetCellText(sheet, row, column, copy, 15, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT));
    }

    // Enters the rows of texts with the first at (row, column) of the first sheet.
    void EnterRows(int row, int column, std::initializer_list<std::initializer_list<const wchar_t*>> rows)
    {
        for (const auto& line : rows) {
            int c = column;
            for (const wchar_t* text : line) EnterCell(SHEET1, row, c++, text);
            row++;
        }
    }

    // The description of a cell's value, computed first when it is dirty.
    std::wstring ValueAt(int sheet, int row, int column)
    {
        SheetRange address = {(int16_t)sheet, {(uint16_t)row, (uint8_t)column, (uint16_t)row, (uint8_t)column}};
        CellValue out = {};
        GetCellValueAt(&address, &out);
        std::wstring text = DescribeValue(out);
        FreeCellValue(&out);
        return text;
    }

    // The value a formula entered on the first sheet computes to.
    std::wstring Computed(const wchar_t* formula)
    {
        EnterCell(SHEET1, RESULT_ROW, RESULT_COLUMN, formula);
        return ValueAt(SHEET1, RESULT_ROW, RESULT_COLUMN);
    }

    // One formula and the description of what it should give.
    struct FormulaCase {
        const wchar_t* formula;
        const wchar_t* expected;
    };

    void ExpectComputed(const FormulaCase* cases, size_t count)
    {
        for (size_t i = 0; i < count; i++) {
            SCOPED_TRACE(testing::Message() << cases[i].formula);
            EXPECT_EQ(cases[i].expected, Computed(cases[i].formula));
        }
    }

    // What a formula may give when an allocation fails while it is evaluated:
    // #N/A, or any value (a header that cannot be read as text takes part in no
    // comparison, so the criteria say something else).
    enum OutOfMemoryResult { OOM_GIVES_NOT_AVAILABLE, OOM_GIVES_ANY_VALUE };

    // Evaluates each formula with the first, second, ... allocation failing until
    // none fails: every run shows exactly one box and leaves nothing held; the
    // run without a failure gives the expected value.
    void ExpectOutOfMemoryHandled(const FormulaCase* cases, size_t count, OutOfMemoryResult rule)
    {
        for (size_t i = 0; i < count; i++) {
            SCOPED_TRACE(testing::Message() << cases[i].formula);
            std::wstring text = cases[i].formula;
            for (int failAt = 1;; failAt++) {
                SCOPED_TRACE(failAt);
                EvalContext context = Context(SHEET1, 30, 30);
                CellValue out = {};
                long blocks = CountLiveBlocks();
                ClearMessageBoxes();
                SetAllocationFailure(failAt);
                EvaluateFormula(text.c_str(), 0, (int)text.size(), &out, &context);
                SetAllocationFailure(0);
                std::wstring got = DescribeValue(out);
                FreeCellValue(&out);
                EXPECT_EQ(blocks, CountLiveBlocks());
                if (CountMessageBoxes(L"메모리 부족") == 0) {
                    EXPECT_EQ(cases[i].expected, got);
                    break;
                }
                EXPECT_EQ(1u, RecordedMessageBoxes().size());
                if (rule == OOM_GIVES_NOT_AVAILABLE) {
                    EXPECT_EQ(L"#N/A", got);
                }
                if (failAt > 5000) {
                    ADD_FAILURE() << "allocations never stop failing";
                    break;
                }
            }
        }
    }
};
