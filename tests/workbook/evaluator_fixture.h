// The evaluator's fixture: a workbook with numbers in B1 and B2, a text in C1
// and a number on Sheet2, and a check of a table of formulas and their values.
#pragma once

#include "tests/common/cell_support.h"

class EvaluatorTest : public FormulaTest {
protected:
    void SetUp() override
    {
        FormulaTest::SetUp();
        PutValue(SHEET1, 0, 1, NumberValue(2), L"2");       // B1
        PutValue(SHEET1, 1, 1, NumberValue(3), L"3");       // B2
        PutValue(SHEET1, 0, 2, TextValue(L"abc"), L"abc");  // C1
        PutValue(SHEET2, 0, 0, NumberValue(20), L"20");     // Sheet2!A1
    }
};

struct EvaluationCase {
    const wchar_t* text;
    const wchar_t* value;
};

inline void CheckEvaluations(const EvaluationCase* cases, size_t count, EvalContext context, int narrow)
{
    for (size_t i = 0; i < count; i++) {
        SCOPED_TRACE(cases[i].text);
        EXPECT_EQ(cases[i].value, FormulaTest::Evaluated(cases[i].text, context, narrow));
    }
}

#define CHECK_EVALUATIONS(cases, context, narrow) CheckEvaluations(cases, sizeof cases / sizeof cases[0], context, narrow)
