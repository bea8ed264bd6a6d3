// A sheet's place and name in its workbook: MoveSheet takes a sheet out and
// puts it back elsewhere, RenameSheetKeepingTexts gives it a new name with
// every text that names it rewritten, and RenumberKeptSheetIndexes brings the
// indexes kept outside the sheets (undo records, Go To's way back, the
// clipboard's block) in line after a move or an insertion. Formula texts name
// sheets by name; everything else names them by index.
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/cell_blocks.h"
#include "workbook/formulas.h"
#include "workbook/recalculation.h"
#include "workbook/services.h"

#include <string.h>
#include <wchar.h>

int ReorderedSheetIndex(const SheetReorder* change, int index)
{
    if (index < 0) return index;
    if (change->from < 0) return index >= change->to ? index + 1 : index;
    if (index == change->from) return change->to;
    if (change->from < change->to && index > change->from && index <= change->to) return index - 1;
    if (change->from > change->to && index >= change->to && index < change->from) return index + 1;
    return index;
}

// A name scope (0 the workbook, else sheet index + 1) after the change.
static uint16_t ReorderedScope(const SheetReorder* change, int scope)
{
    return scope == 0 ? 0 : (uint16_t)(ReorderedSheetIndex(change, scope - 1) + 1);
}

static void RenumberUndoRecord(const SheetReorder* change, UndoRecord* record)
{
    record->sheet = (int16_t)ReorderedSheetIndex(change, record->sheet);
    record->block.range.sheet = (int16_t)ReorderedSheetIndex(change, record->block.range.sheet);
    record->nameScope = ReorderedScope(change, record->nameScope);
    for (int i = 0; i < record->rewritten.count; i++) {
        RewrittenText* text = &record->rewritten.items[i];
        if (text->place != REWRITTEN_NAME) text->sheet = (int16_t)ReorderedSheetIndex(change, text->sheet);
    }
}

void RenumberKeptSheetIndexes(const SheetReorder* change)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return;
    for (int i = 0; i < UndoStack.count; i++) {
        if (UndoStack.records[i].workbook == OpenWorkbooks.current) RenumberUndoRecord(change, &UndoStack.records[i]);
    }
    book->gotoReturn.sheet = (int16_t)ReorderedSheetIndex(change, book->gotoReturn.sheet);
    if (InternalClipboard.present && InternalClipboard.workbook == OpenWorkbooks.current)
        InternalClipboard.block.range.sheet = (int16_t)ReorderedSheetIndex(change, InternalClipboard.block.range.sheet);
}

// 1 when the text may hold a reference over a range of sheets.
static int MayHoldSheetSpan(const WCHAR* text)
{
    const WCHAR* bang = text ? wcschr(text, L'!') : NULL;
    return bang && wmemchr(text, L':', (size_t)(bang - text)) != NULL;
}

// Precedents name sheets by index and follow the change; a reference over a
// range of sheets takes in the sheets that now stand between its two ends,
// so its cell is scanned afresh.
static void RenumberPrecedents(const SheetReorder* change)
{
    Workbook* book = CurrentWorkbook();
    DropDependentsIndex(book);
    int marking = 1;
    for (int s = 0; s < book->sheetCount; s++) {
        Sheet* sheet = book->sheets[s];
        if (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO) continue;
        SortedVector* cells = &sheet->grid.cells;
        for (int c = 0; c < cells->count; c++) {
            Cell* cell = (Cell*)cells->items[c];
            if (!cell->inputText) continue;
            if (MayHoldSheetSpan(cell->inputText)) {
                ScanFormulaPrecedents(s, cell);
                if (marking) marking = InvalidateDependents(s, cell, MARK_SELF);
                continue;
            }
            for (int i = 0; i < cell->precedentCount; i++)
                cell->precedents[i].sheet = (int16_t)ReorderedSheetIndex(change, cell->precedents[i].sheet);
            IndexCellDependents(s, cell);
        }
    }
    if (!marking) InvalidateAllFormulas();
    for (int i = 0; i < book->nameCount; i++) {
        if (MayHoldSheetSpan(book->names[i].definition)) RefreshNameUsers(book->names[i].name);
    }
}

int MoveSheet(int from, int to)
{
    Workbook* book = CurrentWorkbook();
    if (!book || from < 0 || from >= book->sheetCount || to < 0 || to >= book->sheetCount) return 0;
    if (from == to) return 1;
    Sheet* moving = book->sheets[from];
    if (from < to) memmove(&book->sheets[from], &book->sheets[from + 1], (size_t)(to - from) * sizeof(Sheet*));
    else memmove(&book->sheets[to + 1], &book->sheets[to], (size_t)(from - to) * sizeof(Sheet*));
    book->sheets[to] = moving;
    SheetReorder change = {from, to};
    book->activeSheet = ReorderedSheetIndex(&change, book->activeSheet);
    for (int i = 0; i < book->nameCount; i++) book->names[i].scope = ReorderedScope(&change, book->names[i].scope);
    for (int i = 0; i < MacroStack.depth; i++)
        MacroStack.frames[i].sheet = ReorderedSheetIndex(&change, MacroStack.frames[i].sheet);
    RenumberKeptSheetIndexes(&change);
    RenumberPrecedents(&change);
    book->modified = 1;
    return 1;
}

// The renamed sheet and its new name, for the stored texts.
struct SheetRenaming {
    int sheet;
    const WCHAR* name;
};

static WCHAR* RenameInStoredText(const WCHAR* formula, const RewrittenText* place, void* context)
{
    const SheetRenaming* renaming = (const SheetRenaming*)context;
    int formulaSheet = place->place == REWRITTEN_VALIDATION || place->place == REWRITTEN_OBJECT ? place->sheet : 0;
    return RenameSheetInFormulaText(formulaSheet, formula, renaming->sheet, renaming->name);
}

static void RenameInCells(int s, GridBody* grid, int sheet, const WCHAR* name, RewrittenTexts* kept)
{
    for (int i = 0; i < grid->cells.count; i++) {
        Cell* cell = (Cell*)grid->cells.items[i];
        if (!cell->inputText) continue;
        WCHAR* result = RenameSheetInFormulaText(s, cell->inputText, sheet, name);
        if (!result || result == cell->inputText) continue;
        KeepRewrittenText(kept, RewrittenPlace(REWRITTEN_CELL, s, cell->row, cell->column, 0), cell->inputText);
        cell->inputText = result;
    }
}

// A cell whose text changed drops its compiled form and is computed again.
static void RescanRenamedCells(const RewrittenTexts* kept)
{
    Workbook* book = CurrentWorkbook();
    for (int i = 0; i < kept->count; i++) {
        const RewrittenText* at = &kept->items[i];
        if (at->place != REWRITTEN_CELL) continue;
        GridBody* grid = &book->sheets[at->sheet]->grid;
        int index;
        if (!FindCell(&grid->cells, at->index, at->item, &index)) continue;
        Cell* cell = (Cell*)grid->cells.items[index];
        ScanFormulaPrecedents(at->sheet, cell);
        InvalidateDependents(at->sheet, cell, MARK_SELF);
    }
}

void RenameSheetKeepingTexts(int sheet, const WCHAR* name, RewrittenTexts* kept)
{
    Workbook* book = CurrentWorkbook();
    if (!book || sheet < 0 || sheet >= book->sheetCount) return;
    for (int s = 0; s < book->sheetCount; s++) {
        Sheet* other = book->sheets[s];
        if (other->kind == SK_WORKSHEET || other->kind == SK_MACRO) RenameInCells(s, &other->grid, sheet, name, kept);
    }
    SheetRenaming renaming = {sheet, name};
    RewriteStoredTexts(RenameInStoredText, &renaming, kept);
    Sheet* renamed = book->sheets[sheet];
    wcsncpy(renamed->name, name, 31);
    renamed->name[31] = 0;
    RescanRenamedCells(kept);
    for (int i = 0; i < kept->count; i++) {
        if (kept->items[i].place == REWRITTEN_NAME) RefreshNameUsers(book->names[kept->items[i].index].name);
    }
    book->modified = 1;
}
