// The drawing code's tests run with its services installed and formulas
// evaluated through the real catalogue.
#include "functions/functions.h"
#include "objects/controls.h"
#include "tests/common/test_support.h"
#include "tests/objects/control_test_support.h"

ControlMacroCallLog ControlMacroCalls;

// Records each macro handed over instead of running it.
static void RecordControlMacroCall(const WCHAR* macro, const EvalContext* context, const CellValue* caller)
{
    ControlMacroCalls.count++;
    lstrcpynW(ControlMacroCalls.macro, macro, (int)(sizeof ControlMacroCalls.macro / sizeof(WCHAR)));
    ControlMacroCalls.caller[0] = 0;
    if (caller->type == VAL_TEXT && caller->text) {
        lstrcpynW(ControlMacroCalls.caller, caller->text, (int)(sizeof ControlMacroCalls.caller / sizeof(WCHAR)));
    }
    ControlMacroCalls.context = *context;
}

void InstallTestServices()
{
    MacroServiceTable macros = NullMacroServices;
    macros.runMacro = RecordControlMacroCall;
    InstallMacroServices(&macros);
    InstallFunctionLibrary(&BuiltinFunctionLibrary);
    InstallObjectServices(&DrawingObjectServices);
}
