// What the other folders and the tests call of the macro runner: its
// installation at start-up, running a macro, the consent a workbook read from
// a file needs before its code runs, writing values into cells, and the hooks
// (the clock and sleep of WAIT, the Esc key) that tests replace.
#pragma once

#include "workbook/workbook.h"
#include "workbook/services.h"

// ---------------------------------------------------------------------------
// Installation
// ---------------------------------------------------------------------------

// The runner's side of the model's macro services.
extern const MacroServiceTable MacroRunnerServices;
// Installs the macro services and the function library whose macro rows run
// the routines of this folder (the built-in catalogue with those routines in
// place of its own); start-up calls it once, after the function library.
void InstallMacroRunner();

// ---------------------------------------------------------------------------
// Running macros
// ---------------------------------------------------------------------------

// The deepest nesting of running macros; a macro started beneath it gives
// #NUM! and runs nothing, before the stack of the thread can run out.
enum { MACRO_DEPTH_LIMIT = 100 };
// How many cells a macro runs between two looks at the Esc key.
enum { MACRO_BREAK_INTERVAL = 256 };

// Who started a macro: a custom function in a formula may not run commands,
// for the cells being evaluated beneath it must outlive it.
enum MacroStart { MACRO_STARTED_BY_USER = 0, MACRO_STARTED_BY_FORMULA = 1 };

// Runs the macro that the reference text (a defined name or a reference; the
// context's sheet is the default sheet) names on a macro sheet, from that cell
// down, with the arguments (not owned; NULL for none) and a copy by value of
// the caller. The result slot (may be NULL) is #N/A first and takes the value
// RETURN gave. 1 when the macro ran; 0 when the text names no macro-sheet cell,
// the nesting is too deep (the result is then #NUM!), or after the
// out-of-memory box.
int RunMacro(CellValue* args, int count, CellValue* result, const WCHAR* reference, const EvalContext* context,
             const CellValue* caller, MacroStart start);

// The process-wide state of the running macros.
struct MacroRunnerRecord {
    int32_t stopping;       // 1 once the user chose to stop: every running macro ends; cleared at depth 0
    uint32_t cellsRun;      // cells run since the last look at the Esc key
};
extern MacroRunnerRecord MacroRunner;

// What the runner reads of the machine, through routines that tests replace.
struct MacroRunnerHookRecord {
    double (*readClock)();      // the local date and time as a serial (days since 1899-12-30)
    void (*sleep)(DWORD milliseconds);
    int (*escapePressed)();     // 1 when Esc was pressed since the last look
};
extern MacroRunnerHookRecord MacroRunnerHooks;
// Looks at the Esc key; when it was pressed, asks whether to stop the macro
// and, on yes, makes every running macro end. 1 when the macros stop.
int CheckMacroBreak();

// ---------------------------------------------------------------------------
// Consent before a file's code runs
// ---------------------------------------------------------------------------

// How the question at load is answered: asked (the default), or set for
// tests by a setting; no built-in default enables a file's code.
enum MacroConsentAnswer { MACRO_CONSENT_ASK = 0, MACRO_CONSENT_ENABLE = 1, MACRO_CONSENT_REFUSE = 2 };
struct MacroConsentRecord {
    int32_t answer;     // MacroConsentAnswer
};
extern MacroConsentRecord MacroConsent;

// 1 when the workbook's macros, custom functions and library calls may run:
// one the user made, or one read from a file whose macros the user enabled.
int MacrosMayRun(const Workbook* book);
// 1 when the workbook holds code: a macro sheet, a name whose definition is a
// cell of one, or a CALL or REGISTER in any formula.
int WorkbookHoldsCode(const Workbook* book);

// ---------------------------------------------------------------------------
// Values written by macros
// ---------------------------------------------------------------------------

// Writes the value into the cell as its input: a one-area list or an area is
// the value at the implicit intersection, an array its element for the
// context; a text is stored as text (after an apostrophe where it would read
// as something else) and the cell keeps its format. 1, or 0 after the
// out-of-memory box.
int StoreValueInCell(int sheet, int row, int column, const CellValue* value, EvalContext* context);
// Writes an array whose rows and columns are those of the range element by
// element, any other value into the range's first cell (a sheet of -1 is the
// context's). 1, or 0 after the out-of-memory box.
int StoreValueInRange(const SheetRange* range, const CellValue* value, EvalContext* context);
// The definition text that makes a defined name stand for the value: numbers
// with 15 digits, texts quoted (="it is", a quote joined as CHAR(34)), TRUE, FALSE, error names,
// references absolute with their sheet (a sheet of -1 is the context's),
// arrays in braces; NULL for an empty value (no definition). Owned by the
// caller; NULL also after the out-of-memory box (*failed then 1).
WCHAR* FormatDefinitionText(const CellValue* value, const EvalContext* context, int* failed);
