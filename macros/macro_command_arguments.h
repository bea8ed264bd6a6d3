// What the macro commands share: the sheets a command may run on, and their
// number and reference arguments read the one way.
#pragma once

#include "workbook/workbook.h"

enum MacroSheetRule { MACRO_GRID = 0, MACRO_WORKSHEET = 1 };
// 1 when the active sheet of the current workbook is a worksheet or a macro
// sheet (MACRO_GRID) or a worksheet (MACRO_WORKSHEET).
int MacroGridSheetActive(MacroSheetRule rule);
// 1 when the menu offers its cell commands: the active sheet is a worksheet or
// macro sheet, it is not protected and no drawing object is selected on it.
int MacroCellsEditable();
// 1 with the number truncated toward zero when the argument is a number.
int MacroNumberArgument(const CellValue* argument, int* number);
// 1 with the first area of an area or area list argument, sheet -1 made the
// active sheet; 0 for any other kind.
int MacroFirstArea(const CellValue* argument, SheetRange* area);
// MacroFirstArea of a reference on a worksheet or macro sheet, else 0.
int MacroReferenceRange(const CellValue* argument, SheetRange* area);
// The range a command acts on: the reference when given (on a worksheet or
// macro sheet), else the active sheet's selection when that sheet is one.
int MacroTargetRange(const CellValue* argument, SheetRange* range);
// 1 with the one cell a reference argument names on a worksheet or macro
// sheet, sheet -1 made the evaluating sheet; 0 for any other argument or for
// more than one cell.
int MacroSingleCell(const CellValue* argument, const EvalContext* context, SheetRange* cell);
