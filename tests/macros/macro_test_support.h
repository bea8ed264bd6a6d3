// Driving macros in the macros' tests: a workbook with a macro sheet (the
// six sheets of FormulaTest), macro columns typed into it, runs of a macro by
// its reference, and a clock, sleep and Esc key that the tests control.
#pragma once

#include "macros/macros.h"
#include "tests/common/cell_support.h"

#include <string>
#include <vector>

// A clock that moves only when the runner sleeps, and an Esc key that is
// pressed at the Nth look.
struct FakeMachine {
    double now;                 // serial date and time
    std::vector<DWORD> sleeps;  // every sleep asked for, in order
    int looks;                  // looks at the Esc key so far
    int escapeAtLook;           // the look at which Esc is pressed; 0 = never
};
extern FakeMachine Machine;

class MacroTest : public FormulaTest {
protected:
    void SetUp() override
    {
        FormulaTest::SetUp();
        Machine = {};
        Machine.now = 45000.5;
        MacroRunnerHooks.readClock = [] { return Machine.now; };
        MacroRunnerHooks.sleep = [](DWORD milliseconds) {
            Machine.sleeps.push_back(milliseconds);
            Machine.now += milliseconds / 86400000.0;
        };
        MacroRunnerHooks.escapePressed = [] {
            Machine.looks++;
            return Machine.escapeAtLook != 0 && Machine.looks == Machine.escapeAtLook ? 1 : 0;
        };
    }

    // Types the lines into the macro sheet's column from the address down.
    static void Macro(const wchar_t* top, std::vector<const wchar_t*> lines) { PutColumn(MACRO1, top, lines); }

    // Runs the macro the reference names, from the active cell of the first
    // sheet, and describes what it returned ("not run: ..." when RunMacro
    // gave 0).
    static std::wstring Run(const wchar_t* reference, std::vector<CellValue> args = {})
    {
        EvalContext context = Context(MACRO1, 0, 0);
        CellValue caller = {};
        caller.type = VAL_ERROR;
        caller.error = ERR_REF;
        CellValue result = {};
        int ran = RunMacro(args.empty() ? NULL : args.data(), (int)args.size(), &result, reference, &context, &caller,
                           MACRO_STARTED_BY_USER);
        for (CellValue& arg : args) FreeCellValue(&arg);
        std::wstring described = (ran ? L"" : L"not run: ") + DescribeValue(result);
        FreeCellValue(&result);
        EXPECT_EQ(0, MacroStack.depth);
        return described;
    }

    // The definition of the defined name (any scope), or "(none)".
    static std::wstring Definition(const wchar_t* name)
    {
        const Workbook* book = CurrentWorkbook();
        for (int i = 0; i < book->nameCount; i++) {
            if (book->names[i].name && _wcsicmp(book->names[i].name, name) == 0) {
                return book->names[i].definition ? book->names[i].definition : L"(null)";
            }
        }
        return L"(none)";
    }
};
