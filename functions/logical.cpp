// Logical functions (AND, OR, NOT, IF with its block form on macro sheets);
// TRUE, FALSE and the error literals are the model's constant routines.
#include "functions/functions.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/services.h"
#include "workbook/recalculation.h"

#include <string.h>
#include <wchar.h>

// Counts one element: a number or a logical value counts, TRUE unless 0; 0
// with the error in *result for an error, else 1.
static int TallyLogical(const CellValue* item, int* counted, int* trues, CellValue* result)
{
    if (item->type == VAL_ERROR) {
        SetErrorValue(result, (ErrorCode)item->error);
        return 0;
    }
    // Text and empty items match neither branch and still return 1, so they are passed over
    // without ending the count.
    if (item->type == VAL_NUMBER) {
        (*counted)++;
        *trues += item->number != 0;
    } else if (item->type == VAL_LOGICAL) {
        (*counted)++;
        *trues += item->logical != 0;
    }
    return 1;
}

// Counts the cells an area holds, in row-major order (the empty positions
// count for nothing, so a large area costs what its cells cost).
static int TallyAreaLogicals(const SheetRange* area, EvalContext* context, int* counted, int* trues,
                             CellValue* result)
{
    // A negative sheet number stands for the sheet being evaluated.
    int sheet = area->sheet < 0 ? context->sheet : area->sheet;
    CellRangeCursor cursor = StartSheetRangeCursor(sheet, &area->range);
    for (Cell* cell; (cell = StepCellRangeCursor(&cursor));) {
        CellValue value = {};
        GetCellValue(sheet, cell, &value);
        int ok = TallyLogical(&value, counted, trues, result);
        // Freed before ok is tested, so the early return leaks nothing; the error code is already
        // in result by then.
        FreeCellValue(&value);
        if (!ok) return 0;
    }
    return 1;
}

// Counts the logical elements of AND/OR's arguments; 1, or 0 with the error in *result.
static int CountLogicalArguments(CellValue* args, EvalContext* context, int* counted, int* trues, CellValue* result)
{
    *counted = *trues = 0;
    for (int i = 0; i < 30; i++) {
        // Skips an empty slot and goes on, so an argument left out in the middle does not hide
        // those after it.
        if (args[i].type == VAL_EMPTY) continue;
        // Areas are walked cell by cell and not converted, since an array would need an item for
        // every position, blank ones included.
        if (args[i].type == VAL_AREA) {
            if (!TallyAreaLogicals(&args[i].area.area, context, counted, trues, result)) return 0;
            continue;
        }
        CellValue array;
        // Every other kind is turned into an array, so that one loop can count single values and
        // arrays alike.
        CoerceValue(&args[i], &array, VAL_ARRAY, context);
        if (array.type == VAL_ERROR) {
            *result = array;
            return 0;
        }
        int n = array.array.rows * array.array.columns;
        int ok = 1;
        // The first error ends the loop through ok, so the array is freed at one place whichever
        // way the loop ends.
        for (int e = 0; e < n && ok; e++) ok = TallyLogical(&array.array.items[e], counted, trues, result);
        FreeCellValue(&array);
        if (!ok) return 0;
    }
    return 1;
}

CATALOGUE_ROUTINE(Fn_AND)
{
    int counted, trues;
    if (!CountLogicalArguments(args, context, &counted, &trues, result)) return;
    // With nothing to judge, for example when all arguments are text, there is no truth value to
    // give.
    if (counted == 0) SetErrorValue(result, ERR_VALUE);
    else SetLogicalValue(result, trues == counted);
}

CATALOGUE_ROUTINE(Fn_OR)
{
    int counted, trues;
    // All arguments are counted before the answer is formed, so an error after a TRUE still
    // becomes the result; AND likewise reports an error that follows a FALSE.
    if (!CountLogicalArguments(args, context, &counted, &trues, result)) return;
    if (counted == 0) SetErrorValue(result, ERR_VALUE);
    else SetLogicalValue(result, trues > 0);
}

CATALOGUE_ROUTINE(Fn_NOT)
{
    // Reads the logical field without testing the type, so the argument must already have been
    // converted.
    SetLogicalValue(result, !args[0].logical);
}

// Classifies a macro line by how its text begins. Keywords that end in "(" leave the arguments
// open, and that same "(" keeps "=FOR(" from matching "=FOR.CELL(".
MacroMarker MacroMarkerOf(int sheet, const WCHAR* text)
{
    static const struct {
        const WCHAR* keyword;
        MacroMarker marker;
    } markers[] = {
        // keyword       marker
        {L"=ELSE()", MARKER_ELSE},
        {L"=ELSE.IF(", MARKER_ELSE_IF},
        {L"=END.IF()", MARKER_END_IF},
        {L"=WHILE(", MARKER_WHILE},
        {L"=FOR(", MARKER_FOR},
        {L"=FOR.CELL(", MARKER_FOR_CELL},
        {L"=NEXT()", MARKER_NEXT},
    };
    if (!text) return MARKER_NONE;
    int end = (int)wcslen(text);
    if (MatchKeywordAt(text, 0, end, L"=IF(")) {
        // Only the block form, whose one argument is followed by ")", opens a block.
        int argument = SkipBlanks(text, 4, end);
        // The result is where the expression ends, negative when there is none. In "=IF(A1>0)" it
        // starts at 4 and ends at 8, on the ")", so the line opens a block; in "=IF(A1>0,1,2)"
        // position 8 holds a comma and the line is an ordinary IF.
        int after = CheckExpression(sheet, text, argument, end, EXPR_LIST_ENDS, NULL);
        return after >= 0 && after < end && text[after] == L')' ? MARKER_IF : MARKER_NONE;
    }
    for (const auto& row : markers) {
        if (MatchKeywordAt(text, 0, end, row.keyword)) return row.marker;
    }
    return MARKER_NONE;
}

// Scans downward from the line of the innermost macro frame, in that frame's column, for the line
// where execution goes on. It only computes the jump; the macro stack stays unchanged.
MacroJump FindMacroBlockTarget(MacroScanKind kind)
{
    MacroJump jump = {2, 0, 0, 0xFFFF, 0};
    if (MacroStack.depth == 0) return jump;
    const MacroFrame* frame = &MacroStack.frames[MacroStack.depth - 1];
    jump.sheet = (int16_t)frame->sheet;
    jump.column = frame->column;
    GridBody* grid = SheetGrid(frame->sheet);
    if (!grid) return jump;
    int nesting = 0;
    int index;
    // The scan begins in the row below the frame's, so the line that opened the block is not
    // counted as a nested one.
    FindCell(&grid->cells, frame->row + 1, 0, &index);
    for (; index < grid->cells.count; index++) {
        const Cell* cell = (const Cell*)grid->cells.items[index];
        if (cell->column != frame->column || !cell->inputText) continue;
        MacroMarker marker = MacroMarkerOf(frame->sheet, cell->inputText);
        int loops = kind == SCAN_LOOP_END;
        // Only openers of the kind being scanned nest, so a loop inside an IF block is ignored,
        // and the reverse. Take a false IF with a nested IF at row 11, ELSE at 12, END.IF at 13
        // and ELSE at 14: nesting rises to 1, row 12 is passed over, nesting falls to 0, and the
        // jump goes to row 15.
        if (loops ? marker == MARKER_WHILE || marker == MARKER_FOR || marker == MARKER_FOR_CELL : marker == MARKER_IF) {
            nesting++;
            continue;
        }
        // Only the false-branch scan may stop here; any other scan of an IF block goes on to its
        // END.IF.
        if (kind == SCAN_FALSE_BRANCH && nesting == 0 && (marker == MARKER_ELSE || marker == MARKER_ELSE_IF)) {
            // The ELSE.IF line is run, its condition evaluated anew; an ELSE line is passed.
            jump.flag = marker == MARKER_ELSE_IF;
            jump.row = jump.flag || cell->row == 0xFFFF ? cell->row : (uint16_t)(cell->row + 1);
            return jump;
        }
        if (marker == (loops ? MARKER_NEXT : MARKER_END_IF)) {
            if (nesting == 0) {
                // The last row is kept as it is, because 0xFFFF + 1 would wrap to row 0 in 16
                // bits.
                jump.row = cell->row == 0xFFFF ? 0xFFFF : (uint16_t)(cell->row + 1);
                return jump;
            }
            // This end marker closes an inner block, so the search goes on for the frame's own.
            nesting--;
        }
    }
    // No matching line was found, so jump keeps its initial row, with the frame's sheet and
    // column.
    return jump;
}

// A copy of the chosen value with its own storage (#N/A when the copy fails).
static void CopyChosenValue(const CellValue* chosen, CellValue* result)
{
    *result = *chosen;
    // The assignment above also copied the pointers, so text, area lists and arrays must get
    // storage of their own here; otherwise result and the argument would share it.
    if (chosen->type == VAL_TEXT) {
        if (!chosen->text || !DupString(&result->text, chosen->text)) {
            InitErrorValue(result, ERR_NA);
        }
    } else if (chosen->type == VAL_AREA_LIST) {
        CellRange* areas = NULL;
        size_t bytes = (size_t)chosen->areaList.count * sizeof(CellRange);
        if (!AllocOrComplain(&areas, bytes)) {
            InitErrorValue(result, ERR_NA);
            return;
        }
        memcpy(areas, chosen->areaList.areas, bytes);
        result->areaList.areas = areas;
    } else if (chosen->type == VAL_ARRAY) {
        CopyCellValue(chosen, result);
    }
}

CATALOGUE_ROUTINE(Fn_IF)
{
    Sheet* sheet = CurrentWorkbook() && context->sheet >= 0 && context->sheet < CurrentWorkbook()->sheetCount
                       ? CurrentWorkbook()->sheets[context->sheet]
                       : NULL;
    // On a worksheet the same =IF(A1) is an ordinary IF, so the kind of sheet decides as well as
    // the two absent values.
    int blockForm = sheet && sheet->kind == SK_MACRO && args[1].type == VAL_EMPTY && args[2].type == VAL_EMPTY;
    if (blockForm) {
        if (args[0].logical) {
            SetLogicalValue(result, 1);
            return;
        }
        // A false condition yields a jump in place of a value; a true one gave TRUE above, with no
        // jump.
        result->jump = FindMacroBlockTarget(SCAN_FALSE_BRANCH);
        result->type = VAL_MACRO_JUMP;
        return;
    }
    if (args[0].logical) {
        // The two absent values differ: =IF(TRUE,,5) gives the number 0, while =IF(FALSE,5) gives
        // the logical FALSE.
        if (args[1].type == VAL_EMPTY) {
            result->type = VAL_NUMBER;
            result->number = 0;
        } else {
            CopyChosenValue(&args[1], result);
        }
    } else if (args[2].type == VAL_EMPTY) {
        SetLogicalValue(result, 0);
    } else {
        CopyChosenValue(&args[2], result);
    }
}
