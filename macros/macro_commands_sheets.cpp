// Macro commands for the sheets of the current workbook, the selection and
// saving: each drives the engine of its menu command, key or mouse action and
// gives a logical result (#VALUE! for a sheet name that names no sheet).
#include "macros/macros.h"
#include "macros/macro_routines.h"
#include "macros/macro_command_arguments.h"
#include "commands/commands.h"
#include "workbook/memory.h"
#include "workbook/services.h"
#include "workbook/recalculation.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"

#include <string.h>
#include <wchar.h>

// WORKBOOK.ACTIVATE and ACTIVATE: the named sheet made active.
static void ActivateNamedSheet(const CellValue* name, CellValue* result)
{
    SetLogicalValue(result, 0);
    if (name->type != VAL_TEXT || !name->text || !name->text[0]) return;
    int sheet = FindSheetByName(name->text);
    if (sheet < 0) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    ActivateSheet(sheet);
    SetLogicalValue(result, CurrentWorkbook()->activeSheet == sheet);
}

CATALOGUE_ROUTINE(Fn_WORKBOOK_ACTIVATE)
{
    ActivateNamedSheet(&args[0], result);
}

CATALOGUE_ROUTINE(Fn_ACTIVATE)
{
    ActivateNamedSheet(&args[0], result);
}

CATALOGUE_ROUTINE(Fn_WORKBOOK_INSERT)
{
    SetLogicalValue(result, 0);
    const Sheet* active = CurrentWorkbook() ? ActiveSheet() : NULL;
    if (!active) return;
    int kind = active->kind;
    int number;
    if (MacroNumberArgument(&args[0], &number)) kind = number == 1 ? SK_WORKSHEET : number == 2 ? SK_CHART : SK_MACRO;
    SetLogicalValue(result, InsertSheetAtEnd(kind));
}

CATALOGUE_ROUTINE(Fn_SAVE)
{
    (void)args;
    Workbook* book = CurrentWorkbook();
    SetLogicalValue(result, book && SaveWorkbookAskingName(book->path));
}

// SELECT of cells: the area (the current selection when none is given) with
// the active cell inside it.
static void SelectCells(const CellValue* selection, const CellValue* activeCell, CellValue* result)
{
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    CellRange area = sheet->grid.selection;
    if (selection->type == VAL_AREA_LIST && selection->areaList.count != 1) {
        SetErrorValue(result, ERR_REF);
        return;
    }
    SheetRange given;
    if (MacroFirstArea(selection, &given)) {
        if (given.sheet != book->activeSheet) {
            SetErrorValue(result, ERR_REF);
            return;
        }
        area = given.range;
    }
    int row = area.firstRow, column = area.firstColumn;
    if (activeCell->type != VAL_EMPTY) {
        SheetRange cell;
        if (!MacroFirstArea(activeCell, &cell) || cell.sheet != book->activeSheet ||
            (activeCell->type == VAL_AREA_LIST && activeCell->areaList.count != 1)) {
            SetErrorValue(result, ERR_REF);
            return;
        }
        row = cell.range.firstRow;
        column = cell.range.firstColumn;
    }
    if (row < area.firstRow || column < area.firstColumn || row > area.lastRow || column > area.lastColumn) {
        SetErrorValue(result, ERR_REF);
        return;
    }
    sheet->grid.selectedObject = -1;
    SelectRange(&area);
    MoveActiveCellTo(row, column);
    RefreshFormulaBar();
    ShowValidationPrompt();
    SetLogicalValue(result, 1);
}

CATALOGUE_ROUTINE(Fn_SELECT)
{
    SetLogicalValue(result, 0);
    if (!MacroGridSheetActive(MACRO_GRID)) return;
    const CellValue* selection = &args[0];
    if (selection->type == VAL_EMPTY && args[1].type == VAL_EMPTY) {
        SetLogicalValue(result, 1);
        return;
    }
    if (selection->type == VAL_AREA || selection->type == VAL_AREA_LIST || selection->type == VAL_EMPTY) {
        SelectCells(selection, &args[1], result);
        return;
    }
    SetErrorValue(result, ERR_VALUE);
}

// The sheet a name argument names, made active: 1; 0 with #VALUE! in the
// result for a name that names no sheet. Without a name the active sheet stays.
static int ActivateSheetArgument(const CellValue* name, CellValue* result)
{
    if (name->type != VAL_TEXT || !name->text || !name->text[0]) return 1;
    int sheet = FindSheetByName(name->text);
    if (sheet < 0) {
        SetErrorValue(result, ERR_VALUE);
        return 0;
    }
    ActivateSheet(sheet);
    return CurrentWorkbook()->activeSheet == sheet;
}

// 1 when a running macro's frame is on the sheet.
static int SheetRunsAMacro(int sheet)
{
    for (int i = 0; i < MacroStack.depth; i++) {
        if (MacroStack.frames[i].sheet == sheet) return 1;
    }
    return 0;
}

CATALOGUE_ROUTINE(Fn_WORKBOOK_DELETE)
{
    SetLogicalValue(result, 0);
    if (!CurrentWorkbook() || !ActivateSheetArgument(&args[0], result)) return;
    if (SheetRunsAMacro(CurrentWorkbook()->activeSheet)) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    SetLogicalValue(result, DeleteSheetWithUndo());
}

CATALOGUE_ROUTINE(Fn_WORKBOOK_NAME)
{
    SetLogicalValue(result, 0);
    if (!CurrentWorkbook()) return;
    int sheet = FindSheetByName(args[0].text);
    int length = (int)wcslen(args[1].text);
    if (sheet < 0 || length < 1 || length > 31) {
        SetErrorValue(result, ERR_VALUE);
        return;
    }
    ActivateSheet(sheet);
    if (CurrentWorkbook()->activeSheet != sheet) return;
    SetLogicalValue(result, RenameActiveSheet(MainChildWindows.main, args[1].text));
}

// 1 when a sheet other than the active one is shown.
static int OtherSheetShown()
{
    const Workbook* book = CurrentWorkbook();
    for (int i = 0; i < book->sheetCount; i++) {
        if (i != book->activeSheet && book->sheets[i]->visibility == 0) return 1;
    }
    return 0;
}

CATALOGUE_ROUTINE(Fn_WORKBOOK_HIDE)
{
    SetLogicalValue(result, 0);
    if (!CurrentWorkbook() || !ActivateSheetArgument(&args[0], result) || !OtherSheetShown()) return;
    SetActiveSheetHidden(args[1].type == VAL_LOGICAL && args[1].logical ? 2 : 1);
    SetLogicalValue(result, 1);
}

CATALOGUE_ROUTINE(Fn_WORKBOOK_UNHIDE)
{
    SetLogicalValue(result, 0);
    const Workbook* book = CurrentWorkbook();
    if (!book) return;
    int sheet = -1;
    if (args[0].type == VAL_TEXT && args[0].text && args[0].text[0]) {
        sheet = FindSheetByName(args[0].text);
        if (sheet < 0) {
            SetErrorValue(result, ERR_VALUE);
            return;
        }
    } else {
        for (int i = 0; i < book->sheetCount && sheet < 0; i++) {
            if (book->sheets[i]->visibility != 0) sheet = i;
        }
    }
    if (sheet < 0 || book->sheets[sheet]->visibility == 0) return;
    UnhideSheetWithUndo(sheet);
    SetLogicalValue(result, 1);
}

CATALOGUE_ROUTINE(Fn_PROTECT_DOCUMENT)
{
    SetLogicalValue(result, 0);
    if (!MacroGridSheetActive(MACRO_GRID)) return;
    int protect = args[0].type != VAL_LOGICAL || args[0].logical;
    const WCHAR* password = args[2].type == VAL_TEXT ? args[2].text : NULL;
    SetLogicalValue(result, SetSheetProtection(CurrentWorkbook()->activeSheet, protect, password));
}

CATALOGUE_ROUTINE(Fn_CALCULATE_NOW)
{
    (void)args;
    RecalculateWorkbook();
    SetLogicalValue(result, 1);
}

// EDIT.COLOR: palette colour 1 to 56 (entry colour + 7) takes the given
// components, each held to 0 to 255; the grid is drawn again.
CATALOGUE_ROUTINE(Fn_EDIT_COLOR)
{
    SetLogicalValue(result, 0);
    if (args[0].type != VAL_NUMBER || !(args[0].number >= 1 && args[0].number < 57)) return;
    Workbook* book = CurrentWorkbook();
    COLORREF* entry = &book->palette[(int)args[0].number + 7];
    int components[3] = {GetRValue(*entry), GetGValue(*entry), GetBValue(*entry)};
    for (int i = 0; i < 3; i++) {
        const CellValue* given = &args[1 + i];
        if (given->type != VAL_NUMBER) continue;
        components[i] = given->number <= 0 ? 0 : given->number >= 255 ? 255 : (int)given->number;
    }
    *entry = RGB(components[0], components[1], components[2]);
    book->modified = 1;
    InvalidateGridArea();
    SetLogicalValue(result, 1);
}

// COLOR.PALETTE: an empty text gives the current workbook the default 64
// colours; a file name gives it the colours of the open workbook of that name
// (its folder left out, any case), FALSE when none is open.
CATALOGUE_ROUTINE(Fn_COLOR_PALETTE)
{
    SetLogicalValue(result, 0);
    Workbook* book = CurrentWorkbook();
    const COLORREF* source = NULL;
    if (!args[0].text[0]) {
        source = DefaultPalette;
    } else {
        for (int i = 0; i < OpenWorkbooks.count && !source; i++) {
            const Workbook* other = &OpenWorkbooks.books[i];
            if (other->path && _wcsicmp(GetFileNamePart(other->path), args[0].text) == 0) source = other->palette;
        }
    }
    if (!source) return;
    if (source != book->palette) memcpy(book->palette, source, sizeof book->palette);
    book->modified = 1;
    InvalidateGridArea();
    SetLogicalValue(result, 1);
}

// ON.SHEET: the activation (or, with FALSE, deactivation) macro of the named
// sheet, or without a name of the workbook, set to a copy of the macro text or
// cleared without one. The text is a name, looked up at each activation.
CATALOGUE_ROUTINE(Fn_ON_SHEET)
{
    SetLogicalValue(result, 0);
    Workbook* book = CurrentWorkbook();
    int activate = args[2].type != VAL_LOGICAL || args[2].logical;
    MacroEntry* slot = NULL;
    if (args[0].type == VAL_TEXT && args[0].text[0]) {
        int sheet = FindSheetByName(args[0].text);
        if (sheet < 0) {
            SetErrorValue(result, ERR_VALUE);
            return;
        }
        slot = activate ? &book->sheets[sheet]->activateMacro : &book->sheets[sheet]->deactivateMacro;
    } else {
        slot = activate ? &book->activateMacro : &book->deactivateMacro;
    }
    FreeAndNull(&slot->name);
    slot->set = 0;
    if (args[1].type == VAL_TEXT && args[1].text[0]) {
        if (!DupString(&slot->name, args[1].text)) return;
        slot->set = 1;
    }
    SetLogicalValue(result, 1);
}

CATALOGUE_ROUTINE(Fn_BEEP)
{
    (void)args;
    MessageBeep(MB_OK);
    SetLogicalValue(result, 1);
}
