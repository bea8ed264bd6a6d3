// What a macro reads of the workbook, and the comments it reads and writes:
// ACTIVE.CELL, SELECTION, CALLER, DEREF, REFTEXT, TEXTREF, EVALUATE, GET.NOTE,
// NOTE and GET.OBJECT.
// References given back are areas on a real sheet index.
#include "macros/macro_routines.h"
#include "commands/commands.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/drawing_objects.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/screen_invalidation.h"
#include "workbook/services.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

static const double NOTE_READ_LIMIT = 255;  // characters GET.NOTE gives at most when counted

// The active sheet when it is a worksheet or a macro sheet, else NULL.
static Sheet* ActiveGridSheet()
{
    Sheet* sheet = ActiveSheet();
    return sheet && (sheet->kind == SK_WORKSHEET || sheet->kind == SK_MACRO) ? sheet : NULL;
}

static void SetAreaValue(CellValue* result, int sheet, const CellRange& range)
{
    result->type = VAL_AREA;
    result->area.area.sheet = (int16_t)sheet;
    result->area.area.range = range;
}

CATALOGUE_ROUTINE(Fn_ACTIVE_CELL)
{
    (void)args;
    Sheet* sheet = ActiveGridSheet();
    if (!sheet) {
        SetFiniteNumberValue(result, 0);
        return;
    }
    CellAddress cell = sheet->grid.activeCell;
    SetAreaValue(result, CurrentWorkbook()->activeSheet, {cell.row, cell.column, cell.row, cell.column});
}

CATALOGUE_ROUTINE(Fn_SELECTION)
{
    (void)args;
    Sheet* sheet = ActiveGridSheet();
    if (!sheet) {
        SetFiniteNumberValue(result, 0);
        return;
    }
    SetAreaValue(result, CurrentWorkbook()->activeSheet, sheet->grid.selection);
}

CATALOGUE_ROUTINE(Fn_CALLER)
{
    (void)args;
    if (MacroStack.depth == 0 || !MacroStack.frames) {
        InitErrorValue(result, ERR_NA);
        return;
    }
    const CellValue* caller = &MacroStack.frames[MacroStack.depth - 1].caller;
    CoerceValue(caller, result, caller->type, context);
}

CATALOGUE_ROUTINE(Fn_DEREF)
{
    // The letter rule hands over an area, an area list or an error; the slot
    // is the caller's to free, so the routine works on the value it moves out.
    *result = args[0];
    args[0].type = VAL_EMPTY;
    if (result->type == VAL_AREA_LIST) CollapseAreaList(result);
    if (result->type == VAL_AREA) DereferenceArea(result, context);
}

// The first area of a reference value with a real sheet index; 0 for anything else.
static int FirstArea(const CellValue* reference, const EvalContext* context, SheetRange* out)
{
    if (reference->type == VAL_AREA) {
        *out = reference->area.area;
    } else if (reference->type == VAL_AREA_LIST && reference->areaList.count > 0) {
        out->sheet = reference->areaList.sheet;
        out->range = reference->areaList.areas[0];
    } else {
        return 0;
    }
    if (out->sheet < 0) out->sheet = (int16_t)context->sheet;
    return 1;
}

CATALOGUE_ROUTINE(Fn_REFTEXT)
{
    SheetRange range;
    if (!FirstArea(&args[0], context, &range)) {
        InitErrorValue(result, ERR_NA);
        return;
    }
    int a1 = args[1].type == VAL_LOGICAL && args[1].logical;
    int flags = REF_WORKBOOK_NAME | REF_ALL_ABSOLUTE | REF_OWNED_COPY | (a1 ? (int)REF_A1_STYLE : 0);
    WCHAR* text = FormatRangeReference(&range, flags);
    if (!text) {
        InitErrorValue(result, ERR_NA);
        return;
    }
    result->type = VAL_TEXT;
    result->text = text;
}

CATALOGUE_ROUTINE(Fn_TEXTREF)
{
    // The letter rule hands over a text; A1 only when a1 is TRUE, else R1C1.
    int a1 = args[1].type == VAL_LOGICAL && args[1].logical;
    SheetRange area;
    if (args[0].type != VAL_TEXT || !ResolveRangeText(args[0].text, &area, a1 ? REF_A1 : REF_R1C1, context->sheet)) {
        InitErrorValue(result, ERR_REF);
        return;
    }
    SetAreaValue(result, area.sheet < 0 ? context->sheet : area.sheet, area.range);
}

CATALOGUE_ROUTINE(Fn_EVALUATE)
{
    const WCHAR* text = args[0].type == VAL_TEXT ? args[0].text : L"";
    int end = (int)wcslen(text);
    int start = 0;
    while (start < end && text[start] == L' ') start++;
    if (start < end && CheckExpression(context->sheet, text, start, end, EXPR_LIST_UNITES, NULL) == end) {
        EvaluateExpression(text, start, end, result, context);
        return;
    }
    SetTextValue(result, text);
}

// The cell GET.NOTE and NOTE work on: the reference's first cell, or the
// active cell of the active sheet without one; 0 when there is none.
static int NoteTargetCell(const CellValue* reference, const EvalContext* context, SheetRange* cell)
{
    if (reference->type == VAL_EMPTY) {
        Sheet* sheet = ActiveGridSheet();
        if (!sheet) return 0;
        CellAddress active = sheet->grid.activeCell;
        *cell = {(int16_t)CurrentWorkbook()->activeSheet, {active.row, active.column, active.row, active.column}};
        return 1;
    }
    if (!FirstArea(reference, context, cell)) return 0;
    const Workbook* book = CurrentWorkbook();
    if (!book || cell->sheet >= book->sheetCount || !book->sheets[cell->sheet]) return 0;
    cell->range.lastRow = cell->range.firstRow;
    cell->range.lastColumn = cell->range.firstColumn;
    return 1;
}

int FindCellComment(int sheet, int row, int column)
{
    const Workbook* book = CurrentWorkbook();
    if (!book || sheet < 0 || sheet >= book->sheetCount || !book->sheets[sheet]) return -1;
    const GridBody* grid = &book->sheets[sheet]->grid;
    for (int i = 0; i < grid->objectCount; i++) {
        const DrawingObject* object = &grid->objects[i];
        if (object->type == OT_COMMENT && object->commentRow == row && object->commentColumn == column) return i;
    }
    return -1;
}

// The comment record of the cell, or NULL.
static DrawingObject* CellComment(const SheetRange* cell)
{
    int index = FindCellComment(cell->sheet, cell->range.firstRow, cell->range.firstColumn);
    return index < 0 ? NULL : &CurrentWorkbook()->sheets[cell->sheet]->grid.objects[index];
}

// A number argument truncated, or the fallback when it is empty.
static double WholeNumberOr(const CellValue* value, double fallback)
{
    if (value->type != VAL_NUMBER) return fallback;
    return value->number < 0 ? -(double)(long long)-value->number : (double)(long long)value->number;
}

CATALOGUE_ROUTINE(Fn_GET_NOTE)
{
    SheetRange cell;
    if (!NoteTargetCell(&args[0], context, &cell)) {
        InitErrorValue(result, ERR_NA);
        return;
    }
    const DrawingObject* comment = CellComment(&cell);
    const WCHAR* text = comment && comment->text ? comment->text : L"";
    size_t length = wcslen(text);
    double start = WholeNumberOr(&args[1], 1);
    if (start < 1) start = 1;
    if (start > (double)length) {
        SetTextValue(result, L"");
        return;
    }
    size_t from = (size_t)start - 1;
    size_t count = length - from;
    if (args[2].type == VAL_NUMBER) {
        double wanted = WholeNumberOr(&args[2], 0);
        wanted = wanted < 0 ? 0 : wanted > NOTE_READ_LIMIT ? NOTE_READ_LIMIT : wanted;
        if ((size_t)wanted < count) count = (size_t)wanted;
    }
    WCHAR* copy = NULL;
    if (!AllocOrComplain(&copy, (count + 1) * sizeof(WCHAR))) {
        InitErrorValue(result, ERR_NA);
        return;
    }
    memcpy(copy, text + from, count * sizeof(WCHAR));
    copy[count] = 0;
    result->type = VAL_TEXT;
    result->text = copy;
}

// A new comment on the cell holding a copy of the text, undoable; 0 when
// memory ran out (after the box, nothing added).
static int AddCellComment(const SheetRange* cell, const WCHAR* text)
{
    DrawingObject object;
    memset(&object, 0, sizeof object);
    size_t length = wcslen(text);
    if (!AllocOrComplain(&object.text, (length + 1) * sizeof(WCHAR))) return 0;
    memcpy(object.text, text, (length + 1) * sizeof(WCHAR));
    object.commentRow = cell->range.firstRow;
    object.commentColumn = cell->range.firstColumn;
    if (!PushCompleteRangeUndo(UNDO_INSERT_COMMENT, cell)) {
        FreeAndNull(&object.text);
        return 0;
    }
    if (CreateCommentObject(cell->sheet, &object) < 0) {
        FreeObjectParts(&object);
        return 0;
    }
    return 1;
}

// The comment's text with num characters from start (1-based) replaced by the
// added text; 0 after the out-of-memory box or when it would exceed the
// longest text.
static int ReplaceCommentPart(DrawingObject* comment, const WCHAR* added, const CellValue* startArg,
                              const CellValue* countArg, WCHAR** replaced)
{
    const WCHAR* old = comment->text ? comment->text : L"";
    double n = (double)wcslen(old);
    double begin = WholeNumberOr(startArg, 1);
    begin = begin < 1 ? 1 : begin > n + 1 ? n + 1 : begin;
    double count = WholeNumberOr(countArg, n);
    count = count < 0 ? 0 : count > n - begin + 1 ? n - begin + 1 : count;
    size_t head = (size_t)begin - 1, cut = (size_t)count, tail = (size_t)n - head - cut;
    size_t middle = wcslen(added);
    size_t length = head + middle + tail;
    if (length > TEXT_VALUE_LIMIT) return 0;
    if (!AllocOrComplain(replaced, (length + 1) * sizeof(WCHAR))) return 0;
    memcpy(*replaced, old, head * sizeof(WCHAR));
    memcpy(*replaced + head, added, middle * sizeof(WCHAR));
    memcpy(*replaced + head + middle, old + head + cut, tail * sizeof(WCHAR));
    (*replaced)[length] = 0;
    return 1;
}

CATALOGUE_ROUTINE(Fn_NOTE)
{
    SheetRange cell;
    if (!NoteTargetCell(&args[1], context, &cell)) {
        SetLogicalValue(result, 0);
        return;
    }
    const WCHAR* added = args[0].type == VAL_TEXT ? args[0].text : L"";
    DrawingObject* comment = CellComment(&cell);
    int done = 1;
    if (comment) {
        WCHAR* replaced = NULL;
        done = ReplaceCommentPart(comment, added, &args[2], &args[3], &replaced);
        if (done && !replaced[0]) {
            // Removing the comment is a clear of the cell's comments: the
            // protection guard may refuse it, and it can be undone.
            FreeAndNull(&replaced);
            done = !RejectProtectedCellEdit(&cell);
            if (done) ClearCommentsWithUndo(&cell);
        } else if (done) {
            FreeAndNull(&comment->text);
            comment->text = replaced;
        }
    } else if (added[0]) {
        done = AddCellComment(&cell, added);
    }
    Workbook* book = CurrentWorkbook();
    if (done && cell.sheet == book->activeSheet) InvalidateRange(&cell.range, RANGE_EXACT);
    if (done) book->modified = 1;
    SetLogicalValue(result, done);
}

// The object GET.OBJECT asks about on the active sheet: the one the id text
// numbers (1-based), or without an id the selected object of a worksheet; -1
// for none or a number outside the sheet's objects.
static int ObjectOfId(const CellValue* id, const Sheet* sheet)
{
    int sheetIndex = CurrentWorkbook()->activeSheet;
    double number = -1;
    if (id->type == VAL_TEXT) {
        InputClassification found;
        if (ClassifyInput(sheetIndex, id->text, &found) == INPUT_NUMBER) number = found.number - 1;
    } else if (id->type == VAL_EMPTY && sheet->kind == SK_WORKSHEET) {
        number = sheet->grid.selectedObject;
    }
    if (!(number >= 0 && number < sheet->grid.objectCount)) return -1;
    return (int)number;
}

// The anchor cell as absolute R1C1 text without a sheet.
static void SetAnchorCellText(CellValue* result, const ObjectAnchor& anchor)
{
    WCHAR text[32];
    swprintf(text, 32, L"R%uC%u", (unsigned)anchor.row + 1, (unsigned)anchor.column + 1);
    SetTextValue(result, text);
}

// The anchor's offsets inside its cell in points: across, 1/1024 of the
// column's width in 1/256 characters of the grid's character width; down,
// 1/256 of the row's height in twips.
static void SetAnchorOffset(CellValue* result, int sheet, const ObjectAnchor& anchor, int down)
{
    if (down) {
        SetFiniteNumberValue(result, MulDiv(anchor.yOffset, GetRowHeight(sheet, anchor.row), 5120));
        return;
    }
    UpdateGridMetrics();
    int width = GetColumnWidth(sheet, anchor.column);
    int inch = GridMetrics.pixelsPerInchX > 0 ? GridMetrics.pixelsPerInchX : 96;
    SetFiniteNumberValue(result, MulDiv(anchor.xOffset * width, GridMetrics.charWidth * 72, inch * 262144));
}

// Whether objects of the type hold a text GET.OBJECT gives part of.
static int ObjectTypeHasText(int type)
{
    static const int types[] = {6, 7, 11, 12, 14, 19, 30};
    for (int t : types) {
        if (t == type) return 1;
    }
    return 0;
}

static void SetObjectTextPart(CellValue* result, const DrawingObject* object, const CellValue* startArg,
                              const CellValue* countArg)
{
    const WCHAR* text = object->text ? object->text : L"";
    double length = (double)wcslen(text);
    double start = WholeNumberOr(startArg, 1);
    if (start < 1) start = 1;
    double count = WholeNumberOr(countArg, 255);
    if (start > length || count <= 0) {
        SetTextValue(result, L"");
        return;
    }
    if (count > length - start + 1) count = length - start + 1;
    WCHAR* part = NULL;
    if (!AllocOrComplain(&part, ((size_t)count + 1) * sizeof(WCHAR))) {
        InitErrorValue(result, ERR_NA);
        return;
    }
    memcpy(part, text + (size_t)start - 1, (size_t)count * sizeof(WCHAR));
    part[(size_t)count] = 0;
    result->type = VAL_TEXT;
    result->text = part;
}

CATALOGUE_ROUTINE(Fn_GET_OBJECT)
{
    Sheet* sheet = ActiveSheet();
    int index = sheet ? ObjectOfId(&args[1], sheet) : -1;
    if (index < 0) {
        InitErrorValue(result, ERR_VALUE);
        return;
    }
    int sheetIndex = CurrentWorkbook()->activeSheet;
    const DrawingObject* object = &sheet->grid.objects[index];
    switch (SaturateToInt32(args[0].number)) {
    case 1: SetFiniteNumberValue(result, object->type); return;
    // The word the record keeps of the object's state: the part of a control
    // held pressed, nonzero while it is held.
    case 2: SetLogicalValue(result, object->pressedPart != 0); return;
    case 3: SetFiniteNumberValue(result, index); return;
    case 4: SetAnchorCellText(result, object->topLeft); return;
    case 5: SetAnchorOffset(result, sheetIndex, object->topLeft, 0); return;
    case 6: SetAnchorOffset(result, sheetIndex, object->topLeft, 1); return;
    case 7: SetAnchorCellText(result, object->bottomRight); return;
    case 8: SetAnchorOffset(result, sheetIndex, object->bottomRight, 0); return;
    case 9: SetAnchorOffset(result, sheetIndex, object->bottomRight, 1); return;
    case 10:
        if (object->macro) SetTextValue(result, object->macro);
        else SetLogicalValue(result, 0);
        return;
    case 11: SetFiniteNumberValue(result, object->placement <= 0 ? 1 : object->placement); return;
    case 12:
        if (ObjectTypeHasText(object->type)) SetObjectTextPart(result, object, &args[2], &args[3]);
        else InitErrorValue(result, ERR_VALUE);
        return;
    default: InitErrorValue(result, ERR_VALUE); return;
    }
}
