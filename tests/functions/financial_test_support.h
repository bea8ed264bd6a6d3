// Calling financial routines with plain arguments and checking their results.
#pragma once

#include <gtest/gtest.h>

#include <math.h>

#include <initializer_list>

#include "functions/financial.h"
#include "functions/functions.h"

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
