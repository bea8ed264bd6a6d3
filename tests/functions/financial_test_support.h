// Calling financial routines with plain arguments and checking their results.
#pragma once

#include <gtest/gtest.h>

#include <math.h>

#include <wchar.h>

#include <initializer_list>
#include <string>

#include "functions/financial.h"
#include "functions/functions.h"
#include "tests/workbook/formula_test_support.h"

// Marks an argument slot that stays empty (an absent optional argument).
const double ABSENT = NAN;
// The expected error of a row that expects a number.
const int NO_ERROR_EXPECTED = -1;

// The serial of a calendar date.
inline double Serial(int year, int month, int day)
{
    return DateToSerial(year, month, day);
}

// Runs the routine on number arguments, ABSENT leaving a slot empty.
inline CellValue CallWithNumbers(FunctionRoutine routine, std::initializer_list<double> numbers)
{
    CellValue args[30] = {};
    int slot = 0;
    for (double number : numbers) {
        if (!isnan(number)) {
            args[slot].type = VAL_NUMBER;
            args[slot].number = number;
        }
        slot++;
    }
    CellValue result = {};
    EvalContext context = {};
    routine(args, &result, &context);
    return result;
}

// Checks a result against a number (relative tolerance, absolute near 0) or an error.
inline void ExpectFinancialResult(const CellValue& result, double expected, int error, double tolerance = 1e-9)
{
    if (error != NO_ERROR_EXPECTED) {
        ASSERT_EQ(result.type, VAL_ERROR);
        EXPECT_EQ(result.error, error);
        return;
    }
    ASSERT_EQ(result.type, VAL_NUMBER) << "error " << (result.type == VAL_ERROR ? result.error : -1);
    EXPECT_NEAR(result.number, expected, tolerance * fmax(1.0, fabs(expected)));
}

// One call of a routine on number arguments and what it should give.
struct FinancialCase {
    const char* name;
    FunctionRoutine routine;
    std::initializer_list<double> args;
    double expected;
    int error;
};

inline void RunFinancialCases(const FinancialCase* cases, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        SCOPED_TRACE(cases[i].name);
        ExpectFinancialResult(CallWithNumbers(cases[i].routine, cases[i].args), cases[i].expected, cases[i].error);
    }
}

// The formula with each DATE(year,month,day) replaced by its serial, so that
// the cases do not lean on the date functions.
inline std::wstring WithDateSerials(const wchar_t* formula)
{
    std::wstring text = formula, out;
    size_t at = 0;
    for (;;) {
        size_t found = text.find(L"DATE(", at);
        if (found == std::wstring::npos) break;
        int year = 0, month = 0, day = 0, used = 0;
        swscanf(text.c_str() + found, L"DATE(%d,%d,%d)%n", &year, &month, &day, &used);
        if (used == 0) {
            ADD_FAILURE() << "unreadable DATE in the formula";
            break;
        }
        out += text.substr(at, found - at) + std::to_wstring(DateToSerial(year, month, day));
        at = found + used;
    }
    return out + text.substr(at);
}

// A formula evaluated on the first sheet and what it should give.
struct FinancialFormulaCase {
    const wchar_t* formula;
    double expected;
    int error;
};

inline void RunFinancialFormulas(const FinancialFormulaCase* cases, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        SCOPED_TRACE(testing::Message() << cases[i].formula);
        std::wstring text = WithDateSerials(cases[i].formula);
        CellValue out = {};
        EvalContext context = FormulaTest::Context();
        EvaluateFormula(text.c_str(), 0, (int)text.size(), &out, &context);
        ExpectFinancialResult(out, cases[i].expected, cases[i].error);
        FreeCellValue(&out);
    }
}
