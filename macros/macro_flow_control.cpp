// The flow-control functions of macros: ELSE, ELSE.IF, WHILE, BREAK, NEXT,
// FOR, FOR.CELL, GOTO, RETURN and WAIT. Each acts on the top macro frame and
// steers the runner with a jump value; the block and loop scans walk the
// frame's column for the marker formulas, counting the nesting.
#include "macros/macros.h"
#include "macros/macro_routines.h"
#include "commands/commands.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"

#include <math.h>
#include <string.h>
#include <wchar.h>

// The longest sleep of WAIT between two looks at the Esc key, in milliseconds.
static const double WAIT_SLICE = 100;

static const MacroFrame* TopFrame()
{
    return &MacroStack.frames[MacroStack.depth - 1];
}

// A jump to the row of the top frame's sheet and column.
static MacroJump JumpInColumn(uint32_t row, uint8_t flag)
{
    const MacroFrame* frame = TopFrame();
    MacroJump jump = {2, flag, (int16_t)frame->sheet, (uint16_t)(row > 0xFFFF ? 0xFFFF : row), frame->column};
    return jump;
}

static void SetJumpValue(CellValue* result, MacroJump jump)
{
    result->jump = jump;
    result->type = VAL_MACRO_JUMP;
}

// The jump from NEXT back to the head of its loop: a WHILE line is run anew
// (flag 0), a FOR or FOR.CELL line goes on counting (flag 1). A NEXT with no
// loop above it ends the macro, rather than starting its column again.
static MacroJump FindLoopHead()
{
    const MacroFrame* frame = TopFrame();
    GridBody* grid = SheetGrid(frame->sheet);
    if (!grid) return JumpInColumn(0xFFFF, 0);
    int nesting = 0;
    int index;
    FindCell(&grid->cells, frame->row, 0, &index);
    for (index--; index >= 0; index--) {
        const Cell* cell = (const Cell*)grid->cells.items[index];
        if (cell->column != frame->column || !cell->inputText) continue;
        MacroMarker marker = MacroMarkerOf(frame->sheet, cell->inputText);
        if (marker == MARKER_NEXT) {
            nesting++;
        } else if (marker == MARKER_WHILE || marker == MARKER_FOR || marker == MARKER_FOR_CELL) {
            if (nesting == 0) return JumpInColumn(cell->row, marker == MARKER_WHILE ? 0 : 1);
            nesting--;
        }
    }
    return JumpInColumn(0xFFFF, 0);
}

// ---------------------------------------------------------------------------
// Blocks
// ---------------------------------------------------------------------------

CATALOGUE_ROUTINE(Fn_ELSE)
{
    (void)args;
    // A false condition jumps past the ELSE line: it runs only at the end of a taken branch.
    SetJumpValue(result, FindMacroBlockTarget(SCAN_BLOCK_END));
}

CATALOGUE_ROUTINE(Fn_ELSE_IF)
{
    if (TopFrame()->jumpFlag == 0) {
        // Reached by running through a taken branch: the block is done.
        SetJumpValue(result, FindMacroBlockTarget(SCAN_BLOCK_END));
    } else if (args[0].logical) {
        SetLogicalValue(result, 1);
    } else {
        SetJumpValue(result, FindMacroBlockTarget(SCAN_FALSE_BRANCH));
    }
}

// ---------------------------------------------------------------------------
// Loops
// ---------------------------------------------------------------------------

CATALOGUE_ROUTINE(Fn_WHILE)
{
    if (args[0].logical) SetLogicalValue(result, 1);
    else SetJumpValue(result, FindMacroBlockTarget(SCAN_LOOP_END));
}

CATALOGUE_ROUTINE(Fn_BREAK)
{
    (void)args;
    SetJumpValue(result, FindMacroBlockTarget(SCAN_LOOP_END));
}

CATALOGUE_ROUTINE(Fn_NEXT)
{
    (void)args;
    SetJumpValue(result, FindLoopHead());
}

int ReadMacroNameText(const CellValue* text, int sheet, WCHAR* buffer, int* start, int* end, int* scope)
{
    if (text->type != VAL_TEXT || !text->text || wcslen(text->text) >= MACRO_NAME_CAPACITY) return 0;
    wcscpy(buffer, text->text);
    return ParseDefinedName(sheet, buffer, start, end, scope);
}

// The value of the counter's name text evaluated as a formula in the context.
static void EvaluateCounterName(const WCHAR* name, CellValue* out, EvalContext* context)
{
    out->type = VAL_EMPTY;
    EvaluateExpression(name, 0, (int)wcslen(name), out, context);
}

// Defines the counter's name at the macro sheet's level; 1, or 0 after the
// out-of-memory box.
static int DefineCounterName(const WCHAR* name, const WCHAR* definition)
{
    const MacroFrame* frame = TopFrame();
    return DefineName(frame->sheet, name, definition, 0, frame->sheet);
}

CATALOGUE_ROUTINE(Fn_FOR)
{
    WCHAR name[MACRO_NAME_CAPACITY];
    int start, end, scope;
    if (!ReadMacroNameText(&args[0], context->sheet, name, &start, &end, &scope) || start == end) {
        SetJumpValue(result, FindMacroBlockTarget(SCAN_LOOP_END));
        return;
    }
    name[end] = 0;
    double step = args[3].type == VAL_NUMBER ? args[3].number : 1;
    double counter = args[1].number;
    if (TopFrame()->jumpFlag) {
        CellValue current;
        EvaluateCounterName(name + start, &current, context);
        int number = current.type == VAL_NUMBER;
        counter = number ? current.number + step : 0;
        FreeCellValue(&current);
        if (!number) {
            SetJumpValue(result, FindMacroBlockTarget(SCAN_LOOP_END));
            return;
        }
    }
    DefineCounterName(name + start, NumberToText(counter, 15));
    // A loop that counts down ends below its end, one that counts up above it.
    int done = step < 0 ? counter < args[2].number : counter > args[2].number;
    if (done) SetJumpValue(result, FindMacroBlockTarget(SCAN_LOOP_END));
    else SetLogicalValue(result, 1);
}

// The next cell of the area after (row, column), row by row; 0 past its last cell.
static int StepThroughArea(const CellRange* area, int* row, int* column)
{
    if (*column < area->lastColumn) {
        (*column)++;
        return 1;
    }
    if (*row >= area->lastRow || *row >= 0xFFFF) return 0;
    (*row)++;
    *column = area->firstColumn;
    return 1;
}

// The area FOR.CELL walks: the argument's first area, or the active sheet's
// selection; 0 when it lies on no worksheet or macro sheet.
static int FindForCellArea(const CellValue* argument, EvalContext* context, SheetRange* area)
{
    Workbook* book = CurrentWorkbook();
    if (argument->type == VAL_EMPTY) {
        Sheet* active = ActiveSheet();
        if (!active) return 0;
        area->sheet = (int16_t)book->activeSheet;
        area->range = active->grid.selection;
    } else if (argument->type == VAL_AREA) {
        *area = argument->area.area;
    } else if (argument->type == VAL_AREA_LIST && argument->areaList.count > 0) {
        area->sheet = argument->areaList.sheet;
        area->range = argument->areaList.areas[0];
    } else {
        return 0;
    }
    if (area->sheet < 0) area->sheet = (int16_t)context->sheet;
    if (area->sheet >= book->sheetCount) return 0;
    int kind = book->sheets[area->sheet]->kind;
    return kind == SK_WORKSHEET || kind == SK_MACRO;
}

CATALOGUE_ROUTINE(Fn_FOR_CELL)
{
    WCHAR name[MACRO_NAME_CAPACITY];
    int start, end, scope;
    SheetRange area;
    if (!ReadMacroNameText(&args[0], context->sheet, name, &start, &end, &scope) || start == end ||
        !FindForCellArea(&args[1], context, &area)) {
        SetJumpValue(result, FindMacroBlockTarget(SCAN_LOOP_END));
        return;
    }
    name[end] = 0;
    int row = area.range.firstRow, column = area.range.firstColumn;
    int inside = 1;
    if (TopFrame()->jumpFlag) {
        CellValue current;
        EvaluateCounterName(name + start, &current, context);
        SheetRange at;
        inside = ResolveSingleArea(&current, context, &at);
        FreeCellValue(&current);
        if (inside) {
            row = at.range.firstRow;
            column = at.range.firstColumn;
            inside = StepThroughArea(&area.range, &row, &column);
        }
    }
    if (inside && args[2].type == VAL_LOGICAL && args[2].logical) {
        while (inside && !GetCellTextOrNull(area.sheet, row, column)) {
            inside = StepThroughArea(&area.range, &row, &column);
        }
    }
    if (!inside || row > area.range.lastRow || column > area.range.lastColumn) {
        SetJumpValue(result, FindMacroBlockTarget(SCAN_LOOP_END));
        return;
    }
    SheetRange current = {area.sheet, {(uint16_t)row, (uint8_t)column, (uint16_t)row, (uint8_t)column}};
    DefineCounterName(name + start, FormatRangeReference(&current, REF_DEFINED_NAME));
    SetLogicalValue(result, 1);
}

// ---------------------------------------------------------------------------
// Jumps and the macro's end
// ---------------------------------------------------------------------------

CATALOGUE_ROUTINE(Fn_GOTO)
{
    SheetRange target;
    if (args[0].type == VAL_AREA_LIST && args[0].areaList.count > 0) {
        // Of several areas the first is the one gone to.
        target.sheet = args[0].areaList.sheet;
        target.range = args[0].areaList.areas[0];
        if (target.sheet < 0) target.sheet = (int16_t)context->sheet;
    } else if (!ResolveSingleArea(&args[0], context, &target)) {
        SetErrorValue(result, ERR_REF);
        return;
    }
    MacroJump jump = {2, 0, target.sheet, target.range.firstRow, target.range.firstColumn};
    SetJumpValue(result, jump);
}

CATALOGUE_ROUTINE(Fn_RETURN)
{
    MacroFrame* frame = &MacroStack.frames[MacroStack.depth - 1];
    FreeCellValue(&frame->returnValue);
    if (args[0].type == VAL_EMPTY) InitErrorValue(&frame->returnValue, ERR_NA);
    else CoerceValue(&args[0], &frame->returnValue, args[0].type, context);
    SetJumpValue(result, JumpInColumn(0xFFFF, 0));
}

CATALOGUE_ROUTINE(Fn_WAIT)
{
    if (MainChildWindows.main) UpdateWindow(MainChildWindows.main);
    SetLogicalValue(result, 1);
    if (args[0].type != VAL_NUMBER) return;
    // The whole date and time is compared: a moment already past is no wait.
    double target = args[0].number;
    for (double now = MacroRunnerHooks.readClock(); now < target; now = MacroRunnerHooks.readClock()) {
        double milliseconds = ceil((target - now) * 86400000.0);
        MacroRunnerHooks.sleep(milliseconds < WAIT_SLICE ? (DWORD)milliseconds : WAIT_SLICE);
        if (CheckMacroBreak()) return;
    }
}
