// Formulas (without their "=") evaluated through the interpreter on the first
// sheet of the current workbook, which keeps its cells and its date system,
// under the regional settings in force: the formula and any expected text are
// localised first ("." the decimal separator, "," the thousands separator,
// "|" the list separator).
#pragma once

#include <string>

#include "tests/functions/routine_call_support.h"

struct LocalisedFormulaCase {
    const wchar_t* formula;
    RoutineExpect expect;
};

inline void RunLocalisedFormulaCases(const LocalisedFormulaCase* cases, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        const LocalisedFormulaCase& c = cases[i];
        std::wstring text = Localised(c.formula);
        SCOPED_TRACE(DescribeText(text.c_str()));
        RoutineExpect expect = c.expect;
        std::wstring expectedText;
        if (expect.type == VAL_TEXT) {
            expectedText = Localised(expect.text);
            expect.text = expectedText.c_str();
        }
        RoutineResult result;
        EvalContext context{};
        EvaluateFormula(text.c_str(), 0, (int)text.size(), &result.value, &context);
        EXPECT_TRUE(ValueMatches(result.value, expect));
    }
}
