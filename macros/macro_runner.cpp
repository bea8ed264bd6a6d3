// The macro runner: RunMacro pushes a frame, runs the macro's column cell by
// cell following the jumps of the flow-control functions, and pops the frame;
// the macro services built on it (custom functions, shortcut keys, activation
// and control macros); the Esc check, the hooks and the installation.
// Invariant: MacroStack.depth returns to its former value whatever a macro did.
#include "macros/macros.h"
#include "macros/macro_routines.h"
#include "functions/functions.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/recalculation.h"
#include "resources/resource_ids.h"

#include <string.h>
#include <wchar.h>

MacroRunnerRecord MacroRunner;

// ---------------------------------------------------------------------------
// The machine the runner reads
// ---------------------------------------------------------------------------

// The local date and time as a serial.
static double ReadSystemClock()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return DateToSerial(now.wYear, now.wMonth, now.wDay) +
           TimeToFraction(now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
}

static void SleepForReal(DWORD milliseconds)
{
    Sleep(milliseconds);
}

// An Esc key press waiting in the thread's queue is taken from it; a key held
// down counts too.
static int EscapeKeyPressed()
{
    MSG message;
    if (PeekMessageW(&message, NULL, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE) && message.wParam == VK_ESCAPE) {
        PeekMessageW(&message, NULL, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE);
        return 1;
    }
    return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
}

MacroRunnerHookRecord MacroRunnerHooks = {ReadSystemClock, SleepForReal, EscapeKeyPressed};

int CheckMacroBreak()
{
    if (MacroRunner.stopping) return 1;
    if (!MacroRunnerHooks.escapePressed()) return 0;
    if (ShowMessage(IDS_MACRO_STOP_QUESTION, MB_YESNO | MB_ICONQUESTION) == IDYES) MacroRunner.stopping = 1;
    return MacroRunner.stopping;
}

// ---------------------------------------------------------------------------
// Running a macro
// ---------------------------------------------------------------------------

static MacroFrame* TopMacroFrame()
{
    return &MacroStack.frames[MacroStack.depth - 1];
}

// A new frame on the stack for the macro that begins at the range's first
// cell; 0 after the out-of-memory box with the stack as it was.
static int PushMacroFrame(const SheetRange* first, CellValue* args, int count, const CellValue* caller,
                          MacroStart start)
{
    if (MacroStack.capacity < MacroStack.depth + 1) {
        MacroFrame* grown = MacroStack.frames;
        if (!ReallocOrComplain(&grown, (size_t)(MacroStack.depth + 1) * sizeof(MacroFrame))) return 0;
        MacroStack.frames = grown;
        MacroStack.capacity = MacroStack.depth + 1;
    }
    MacroFrame* frame = &MacroStack.frames[MacroStack.depth];
    memset(frame, 0, sizeof *frame);
    frame->caller = *caller;
    frame->sheet = first->sheet;
    frame->row = first->range.firstRow;
    frame->column = first->range.firstColumn;
    InitErrorValue(&frame->returnValue, ERR_NA);
    frame->arguments = args;
    frame->argumentCount = (uint8_t)(count < 0 ? 0 : count > 255 ? 255 : count);
    frame->startedByFormula = start == MACRO_STARTED_BY_FORMULA;
    MacroStack.depth++;
    return 1;
}

static int IsLoopHead(int sheet, const WCHAR* text)
{
    MacroMarker marker = MacroMarkerOf(sheet, text);
    return marker == MARKER_WHILE || marker == MARKER_FOR || marker == MARKER_FOR_CELL;
}

// Runs the top frame's column until it ends: nothing follows its position on
// the sheet, a jump reached the stop row, its sheet is gone or the user
// stopped the macros.
static void RunTopMacroFrame()
{
    for (;;) {
        if (MacroRunner.stopping) return;
        MacroFrame* frame = TopMacroFrame();
        GridBody* grid = SheetGrid(frame->sheet);
        if (!grid) return;
        int index;
        int found = FindCell(&grid->cells, frame->row, frame->column, &index);
        if (index == grid->cells.count) return;
        if (found) {
            EvaluateCell(frame->sheet, (Cell*)grid->cells.items[index]);
            // The cell may have started other macros, which moved the frames.
            frame = TopMacroFrame();
            grid = SheetGrid(frame->sheet);
            SheetRange here = {(int16_t)frame->sheet, {frame->row, frame->column, frame->row, frame->column}};
            Cell* cell = grid ? FindCellAt(&here) : NULL;
            int loopError = cell && cell->value.type == VAL_ERROR && IsLoopHead(frame->sheet, cell->inputText);
            if (cell && (cell->value.type == VAL_MACRO_JUMP || loopError)) {
                // A loop whose head gives an error (its arguments were errors)
                // can never end by its counter: it is left, the error shown.
                MacroJump jump = loopError ? FindMacroBlockTarget(SCAN_LOOP_END) : cell->value.jump;
                // A jump the cell shows no more: the sheet shows TRUE where it was taken.
                if (!loopError) SetLogicalValue(&cell->value, 1);
                frame->sheet = jump.sheet;
                frame->row = jump.row;
                frame->column = jump.column;
                frame->jumpFlag = jump.flag;
                if (++MacroRunner.cellsRun >= MACRO_BREAK_INTERVAL) {
                    MacroRunner.cellsRun = 0;
                    if (CheckMacroBreak()) return;
                }
                continue;
            }
            frame->jumpFlag = 0;
            if (++MacroRunner.cellsRun >= MACRO_BREAK_INTERVAL) {
                MacroRunner.cellsRun = 0;
                if (CheckMacroBreak()) return;
            }
        }
        if (frame->row == 0xFFFF) return;
        frame->row++;
    }
}

int RunMacro(CellValue* args, int count, CellValue* result, const WCHAR* reference, const EvalContext* context,
             const CellValue* caller, MacroStart start)
{
    if (result) InitErrorValue(result, ERR_NA);
    SheetRange first;
    if (!ResolveMacroRef(context->sheet, reference, &first)) return 0;
    if (MacroStack.depth >= MACRO_DEPTH_LIMIT || MacroRunner.stopping) {
        if (result) result->error = ERR_NUM;
        return 0;
    }
    CellValue noCaller = {};
    InitErrorValue(&noCaller, ERR_REF);
    if (!PushMacroFrame(&first, args, count, caller ? caller : &noCaller, start)) return 0;
    RunTopMacroFrame();
    MacroFrame* frame = TopMacroFrame();
    if (result) *result = frame->returnValue;
    else FreeCellValue(&frame->returnValue);
    frame->returnValue.type = VAL_EMPTY;
    MacroStack.depth--;
    if (MacroStack.depth == 0) {
        MacroRunner.stopping = 0;
        MacroRunner.cellsRun = 0;
    }
    // Names and cells may have changed under values that outer evaluations keep.
    ForgetNameValues();
    return 1;
}

// ---------------------------------------------------------------------------
// The macro services
// ---------------------------------------------------------------------------

// A custom function (its caller is the calling cell's reference) or a
// shortcut key (its caller is #REF!) runs the macro of the defined name.
static int RunDefinedNameMacroOfBook(CellValue* args, int count, CellValue* result, int nameIndex,
                                     EvalContext* context, const CellValue* caller)
{
    Workbook* book = CurrentWorkbook();
    int fromFormula = caller && (caller->type == VAL_AREA || caller->type == VAL_AREA_LIST);
    if (!book || nameIndex < 0 || nameIndex >= book->nameCount) {
        if (result) InitErrorValue(result, ERR_NA);
        return 0;
    }
    if (!MacrosMayRun(book)) {
        // A file's code that the user has not let run is no function of this workbook.
        if (result) InitErrorValue(result, ERR_NAME);
        return 0;
    }
    return RunMacro(args, count, result, book->names[nameIndex].definition, context, caller,
                    fromFormula ? MACRO_STARTED_BY_FORMULA : MACRO_STARTED_BY_USER);
}

// The first defined name equal to the text without regard to case, or -1.
static int FindMacroNameIndex(const Workbook* book, const WCHAR* text)
{
    for (int i = 0; text && i < book->nameCount; i++) {
        const WCHAR* name = book->names[i].name;
        if (name && CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, name, -1, text, -1) == CSTR_EQUAL) return i;
    }
    return -1;
}

// The activate (0) or deactivate (1) macro of the active sheet when it has
// one of that kind, else the workbook's.
static void RunActivationMacroOfBook(int which)
{
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    if (!book || !sheet || !MacrosMayRun(book)) return;
    const MacroEntry* own = which == 0 ? &sheet->activateMacro : &sheet->deactivateMacro;
    const MacroEntry* shared = which == 0 ? &book->activateMacro : &book->deactivateMacro;
    const MacroEntry* entry = own->set ? own : shared;
    if (!entry->set) return;
    int index = FindMacroNameIndex(book, entry->name);
    if (index < 0) return;
    EvalContext context = {book->activeSheet, 0, 0, 0};
    CellValue caller = {};
    InitErrorValue(&caller, ERR_REF);
    RunMacro(NULL, 0, NULL, book->names[index].definition, &context, &caller, MACRO_STARTED_BY_USER);
}

// A control's macro or the open macro.
static void RunReferencedMacro(const WCHAR* macro, const EvalContext* context, const CellValue* caller)
{
    if (!MacrosMayRun(CurrentWorkbook())) return;
    RunMacro(NULL, 0, NULL, macro, context, caller, MACRO_STARTED_BY_USER);
}

// Asks about the workbook just read, before its open macro may run.
static void ConfirmLoadedWorkbookMacros()
{
    Workbook* book = CurrentWorkbook();
    if (!book || !book->openedFromFile || book->macrosEnabled || !WorkbookHoldsCode(book)) return;
    int enable = MacroConsent.answer == MACRO_CONSENT_ENABLE;
    if (MacroConsent.answer == MACRO_CONSENT_ASK) {
        enable = ShowMessage(IDS_MACRO_CONSENT_QUESTION, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
    }
    if (!enable) return;
    book->macrosEnabled = 1;
    // The custom functions computed while the file was read gave #NAME?.
    RecalculateWorkbook();
}

const MacroServiceTable MacroRunnerServices = {
    .runDefinedNameMacro = RunDefinedNameMacroOfBook,
    .runActivationMacro = RunActivationMacroOfBook,
    .runMacro = RunReferencedMacro,
    .confirmWorkbookMacros = ConfirmLoadedWorkbookMacros,
};

void InstallMacroRunner()
{
    InstallMacroFunctionLibrary();
    InstallMacroServices(&MacroRunnerServices);
}
