// Pasting cell blocks: putting a block's cells and anchored records back into
// a sheet by paste type and operation, a smaller block repeated over a larger
// destination; clearing a destination of what a paste replaces; cutting
// ranges out of range lists; deleting cell records. PasteBlock, PasteBlockCell,
// PasteBlockRules and ClearRangeForPaste are called by undo and the commands.
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/cell_blocks.h"
#include "workbook/number_formats.h"
#include "workbook/formulas.h"
#include "workbook/recalculation.h"
#include "workbook/drawing_objects.h"
#include "workbook/services.h"

#include <math.h>
#include <string.h>
#include <wchar.h>

// Works out, for a walk over a destination range, what text, format and anchored records end up in
// each cell, with the paste type choosing between the block's share and the destination's.
// PasteBlock sends single cells through PasteBlockCell and moves the block's validation rules and
// conditional formats with PasteBlockRules, once per placement of the block. Formats from another
// workbook are mapped into the current one first. Clearing is a separate step that PasteBlock does
// not call: merged ranges still in place keep overlapping new ones out. Adding rules can move the
// sheet's arrays, so pointers into them are fetched anew after a merge.
enum { LAST_ROW = 65535, LAST_COLUMN = 255, TEXT_NUMBER_FORMAT = 49, FIRST_CUSTOM_FORMAT = 50 };

// The operator texts of the paste operations add to divide.
static const WCHAR* const PasteOperators[] = {L"+", L"-", L"*", L"/"};

// The range moved by the offsets and cut to the sheet; 0 when nothing of it
// stays on the sheet.
static int OffsetRangeOnSheet(const CellRange* range, int rows, int columns, CellRange* out)
{
    // The sums are made in int because the 16-bit and 8-bit fields would wrap. Rows 65530 to 65535
    // moved by 3 become 65533 to 65538, and the end is then cut to 65535.
    int firstRow = range->firstRow + rows, lastRow = range->lastRow + rows;
    int firstColumn = range->firstColumn + columns, lastColumn = range->lastColumn + columns;
    // On this return the output is left untouched, which RangeAt relies on for its starting value.
    if (lastRow < 0 || firstRow > LAST_ROW || lastColumn < 0 || firstColumn > LAST_COLUMN) return 0;
    out->firstRow = (uint16_t)(firstRow < 0 ? 0 : firstRow);
    out->lastRow = (uint16_t)(lastRow > LAST_ROW ? LAST_ROW : lastRow);
    out->firstColumn = (uint8_t)(firstColumn < 0 ? 0 : firstColumn);
    out->lastColumn = (uint8_t)(lastColumn > LAST_COLUMN ? LAST_COLUMN : lastColumn);
    return 1;
}

// The XF table of an open workbook, or the current one's for an index outside the list.
static const Workbook* BookAt(int index)
{
    // With an index outside the list PastedFormat sees the current workbook and so uses the format
    // number without mapping it.
    if (index >= 0 && index < OpenWorkbooks.count) return &OpenWorkbooks.books[index];
    return CurrentWorkbook();
}

// An XF index outside the table counts as not being text.
static int IsTextFormat(const Workbook* book, int xf)
{
    return book && xf >= 0 && xf < book->xfCount && book->xfs[xf].numberFormat == TEXT_NUMBER_FORMAT;
}

// The current workbook's XF equal to XF `format` of workbook `sourceIndex`.
static uint16_t MapXfFromBook(int sourceIndex, uint16_t format)
{
    // Index values mean something only within one workbook, so the record is copied, its font and
    // number format are replaced by equal ones of the current workbook, and the result is looked
    // up or added there.
    Workbook* current = CurrentWorkbook();
    if (!current || sourceIndex < 0 || sourceIndex >= OpenWorkbooks.count) return DEFAULT_COLUMN_XF;
    const Workbook* source = &OpenWorkbooks.books[sourceIndex];
    // The number already refers to the current table, so it goes back unchanged and without a
    // range check.
    if (source == current) return format;
    if (format >= source->xfCount) return DEFAULT_COLUMN_XF;
    // A copy by value: the changes below must not reach the source workbook's own record.
    XfRecord xf = source->xfs[format];
    if (xf.font < source->fontCount) {
        const FontRecord* font = &source->fonts[xf.font];
        uint32_t style = FONT_PLAIN;
        // A weight of 400 stays plain, while 700 turns into the bold flag.
        if (font->weight > 400) style |= FONT_BOLD;
        if (font->style & 0x02) style |= FONT_ITALIC;
        if (font->underline & 1) style |= FONT_UNDERLINE;
        if (font->style & 0x08) style |= FONT_STRIKE_OUT;
        xf.font = (uint16_t)FindOrAddFont(font->face, style, font->height, font->colour);
    }
    // Numbers below 50 are kept as they are. From 50 on a number belongs to its own workbook, so
    // the format is carried over by its code text; when the source has no such code, the cell
    // falls back to format 0.
    if (xf.numberFormat >= FIRST_CUSTOM_FORMAT) {
        int index = FindNumberFormat(source, xf.numberFormat);
        const WCHAR* code = index < source->formatCount ? source->formats[index].code : NULL;
        xf.numberFormat = code ? (uint16_t)FindOrAddNumberFormat(code) : 0;
    }
    uint16_t mapped;
    if (!FindOrAddXf(&xf, &mapped)) return DEFAULT_COLUMN_XF;
    return mapped;
}

// The same mapping with the internal clipboard's workbook as the source; a clipboard workbook
// index outside the open list gives DEFAULT_COLUMN_XF.
uint16_t MapClipboardXf(uint16_t format)
{
    return MapXfFromBook(InternalClipboard.workbook, format);
}

// The block cell at a position of the block, or NULL (the cells are sorted by row, then column).
static const BlockCell* FindBlockCell(const CellBlock* block, int row, int column)
{
    // For a block without cells high starts at -1, so the loop does not run and NULL is returned.
    int low = 0, high = block->cellCount - 1;
    // Row and column form one key that sorts like the cells do, as a column is at most 255. Row 2,
    // column 3 gives 2 * 256 + 3 = 515, which lies after all of row 1 (256 to 511).
    uint32_t key = (uint32_t)row * 256u + (uint32_t)column;
    while (low <= high) {
        int middle = (low + high) / 2;
        const BlockCell* cell = &block->cells[middle];
        uint32_t found = (uint32_t)cell->row * 256u + cell->column;
        if (found == key) return cell;
        if (found < key) low = middle + 1;
        else high = middle - 1;
    }
    return NULL;
}

// Stands in for the format of a block position that has no cell record.
static uint16_t BlockColumnFormat(const CellBlock* block, int column)
{
    ColumnInfo info;
    GetColumnInfo(&block->columns, column, &info);
    return info.xf;
}

// The destination cell's record, or NULL.
static Cell* DestinationCell(GridBody* grid, int row, int column, int* index)
{
    // The index is a position in the sorted cell list and goes stale as soon as a record is added
    // or removed.
    return FindCell(&grid->cells, row, column, index) ? (Cell*)grid->cells.items[*index] : NULL;
}

// How a text takes part in a paste operation.
enum OperandKind { OPERAND_NUMBER, OPERAND_FORMULA, OPERAND_OTHER };

// The checks run in order: a missing text is the number 0, then a formula, then a typed number,
// then a number behind an apostrophe. A lone "=" is not a formula and falls through to the number
// checks. With the apostrophe flag set, '12 counts as 12; without it, that check is skipped.
static int OperandKindOf(int sheet, const WCHAR* text, int formulas, int apostrophe, double* number)
{
    *number = 0;
    if (!text || !text[0]) return OPERAND_NUMBER;  // a missing text counts as 0
    if (formulas && text[0] == L'=' && text[1]) return OPERAND_FORMULA;
    if (ClassifyTypedNumber(sheet, text, number)) return OPERAND_NUMBER;
    if (apostrophe && text[0] == L'\'' && ClassifyTypedNumber(sheet, text + 1, number)) return OPERAND_NUMBER;
    return OPERAND_OTHER;
}

// Joins up to five pieces into a new text; NULL after the box.
static WCHAR* JoinTexts(const WCHAR* const* pieces, int count)
{
    // The lengths are summed first so that one allocation holds the pieces and the closing zero.
    size_t length = 0;
    for (int i = 0; i < count; i++) length += wcslen(pieces[i]);
    WCHAR* out;
    if (!AllocOrComplain(&out, (length + 1) * sizeof(WCHAR))) return NULL;
    // wcscat appends to an existing string, so the buffer must start out as an empty one.
    out[0] = 0;
    for (int i = 0; i < count; i++) wcscat(out, pieces[i]);
    return out;
}

// The text a paste operation stores: the destination D combined with the
// pasted S; *result NULL when the destination's text is kept. 0 after the box.
static int CombineForOperation(int sheet, PasteType type, PasteOperation operation, const WCHAR* pasted,
                               const WCHAR* destination, WCHAR** result)
{
    *result = NULL;
    // For these types the pasted text is a display text, in which a leading "=" or apostrophe is
    // not input syntax. The destination's text is always what was typed, so both are honoured
    // there.
    int values = type == PASTE_VALUES || type == PASTE_VISIBLE_CELLS;
    double s, d;
    int sKind = OperandKindOf(sheet, pasted, !values, !values, &s);
    int dKind = OperandKindOf(sheet, destination, 1, 1, &d);
    // Valid only for the operations from add to divide; PasteBlockCell checks this before the
    // call.
    const WCHAR* op = PasteOperators[operation - PASTE_OP_ADD];
    WCHAR number[64];
    // The destination is the left operand: with 10 in the destination and 4 pasted, subtract
    // stores 6 and divide stores 2.5. An empty destination takes part as 0, so adding 4 to it
    // stores 4.
    if (sKind == OPERAND_NUMBER && dKind == OPERAND_NUMBER) {
        // A blank pasted cell is 0 as well, so dividing by it also stores the error text.
        if (operation == PASTE_OP_DIVIDE && s == 0) return DupString(result, L"#DIV/0!");
        double value = operation == PASTE_OP_ADD        ? d + s
                       : operation == PASTE_OP_SUBTRACT ? d - s
                       : operation == PASTE_OP_MULTIPLY ? d * s
                                                        : d / s;
        return DupString(result, NumberToText(value, 15));
    }
    // The old formula is bracketed so that the operator applies to its whole result: =A1+B1
    // multiplied by a pasted 5 becomes =(A1+B1)*5. The + 1 skips the formula's own equals sign.
    if (sKind == OPERAND_NUMBER && dKind == OPERAND_FORMULA) {
        wcsncpy(number, NumberToText(s, 15), 63);
        // wcsncpy writes no closing zero when the text fills the count, so it is set here.
        number[63] = 0;
        const WCHAR* pieces[] = {L"=(", destination + 1, L")", op, number};
        return (*result = JoinTexts(pieces, 5)) != NULL;
    }
    // Here the pasted formula gets the brackets: 10 in the destination minus a pasted =A1+1
    // becomes =10-(A1+1). Without them the 1 would be added instead of subtracted.
    if (sKind == OPERAND_FORMULA && dKind == OPERAND_NUMBER) {
        wcsncpy(number, NumberToText(d, 15), 63);
        number[63] = 0;
        const WCHAR* pieces[] = {L"=", number, op, L"(", pasted + 1};
        WCHAR* joined = JoinTexts(pieces, 5);
        if (!joined) return 0;
        // The closing bracket is added in a second join, after which the first text is no longer
        // needed and is freed.
        const WCHAR* close[] = {joined, L")"};
        *result = JoinTexts(close, 2);
        FreeAndNull(&joined);
        return *result != NULL;
    }
    // Both sides are bracketed: =A1+1 divided by a pasted =B1*2 becomes =(A1+1)/(B1*2).
    if (sKind == OPERAND_FORMULA && dKind == OPERAND_FORMULA) {
        const WCHAR* pieces[] = {L"=(", destination + 1, L")", op, L"("};
        WCHAR* joined = JoinTexts(pieces, 5);
        if (!joined) return 0;
        const WCHAR* close[] = {joined, pasted + 1, L")"};
        *result = JoinTexts(close, 3);
        FreeAndNull(&joined);
        return *result != NULL;
    }
    // A text that is neither number nor formula, on either side, cannot be calculated with. The
    // result is a copy of the destination's text, so the caller still goes on to store it with the
    // chosen format.
    return DupString(result, destination);
}

// The format stored under types that bring formats: mapped into the current
// workbook, with the destination's borders under type 6, unlocked on a
// protected sheet.
static uint16_t PastedFormat(PasteType type, int sourceBook, uint16_t format, const GridBody* grid,
                             uint16_t destinationFormat)
{
    // Mapping comes first because the steps below read the current workbook's table by this
    // number. Borders come next and unlocking last, so that the unlocked record already has the
    // kept borders.
    Workbook* book = CurrentWorkbook();
    if (BookAt(sourceBook) != book) format = MapXfFromBook(sourceBook, format);
    if (format >= book->xfCount) return format;
    // The shared record cannot be edited, as other cells may use it; a copy with the destination's
    // four borders is looked up or added instead. When that fails, the format keeps the pasted
    // borders.
    if (type == PASTE_ALL_EXCEPT_BORDERS && destinationFormat < book->xfCount) {
        XfRecord xf = book->xfs[format];
        const XfRecord* kept = &book->xfs[destinationFormat];
        xf.topStyle = kept->topStyle;
        xf.topColour = kept->topColour;
        xf.leftStyle = kept->leftStyle;
        xf.leftColour = kept->leftColour;
        xf.bottomStyle = kept->bottomStyle;
        xf.bottomColour = kept->bottomColour;
        xf.rightStyle = kept->rightStyle;
        xf.rightColour = kept->rightColour;
        uint16_t index;
        if (FindOrAddXf(&xf, &index)) format = index;
    }
    // Without this step, a locked format pasted onto a protected sheet would leave the cell closed
    // to further editing.
    if ((grid->viewFlags & SVF_PROTECTED) && format < book->xfCount && (book->xfs[format].flags & XF_LOCKED)) {
        XfRecord xf = book->xfs[format];
        xf.flags &= ~(uint32_t)XF_LOCKED;
        uint16_t index;
        if (FindOrAddXf(&xf, &index)) format = index;
    }
    return format;
}

// A range of the size of `range` with its top-left cell at the destination,
// cut to the sheet (it always keeps the destination cell).
static CellRange RangeAt(const CellRange* range, CellAddress destination)
{
    // For example, a range over rows 1 to 3 and columns 1 to 3 with destination row 10, column 254
    // covers rows 10 to 12 and columns 254 to 255.
    CellRange moved = {destination.row, destination.column, destination.row, destination.column};
    OffsetRangeOnSheet(range, destination.row - range->firstRow, destination.column - range->firstColumn, &moved);
    return moved;
}

// Adds, for each of the block's ranges whose top-left cell is the source, a
// range of its size at the destination (array formulas, merged ranges).
static void AddRangesStartingAt(const CellRange* ranges, int count, CellAddress source, CellAddress destination,
                                int sheet, int (*add)(int, const CellRange*))
{
    // Matching on the top-left cell alone adds a range once per placement, when the walk reaches
    // that corner, and not again for its other cells. A range whose corner is not pasted is not
    // added.
    for (int i = 0; i < count; i++) {
        if (ranges[i].firstRow != source.row || ranges[i].firstColumn != source.column) continue;
        CellRange placed = RangeAt(&ranges[i], destination);
        add(sheet, &placed);
    }
}

// The text a paste puts into the destination before any operation: the
// block cell's text (a formula copied to its new place), its display text,
// or the destination's own text; NULL when there is none.
static WCHAR* PastedText(const CellBlock* block, const BlockCell* cell, PasteType type, int sourceBook,
                         CellAddress source, int sheet, CellAddress destination, const WCHAR* current)
{
    // The caller owns the returned text and must store or free it.
    WCHAR* text = NULL;
    // Display texts are taken as they are: no references are moved and no array formula range is
    // marked.
    if (type == PASTE_VALUES || type == PASTE_VISIBLE_CELLS) {
        if (cell) DupString(&text, cell->displayText);
        return text;
    }
    // The destination's own text goes back in, so that the store below changes nothing but the
    // format.
    if (type == PASTE_FORMATS) {
        DupString(&text, current);
        return text;
    }
    if (!cell || !cell->text || !DupString(&text, cell->text)) return NULL;
    // The distance the cell travels, which is also how far its relative references shift: from row
    // 2 to row 5 gives 3 rows. A cell pasted onto its own address needs no rewriting.
    int rows = destination.row - source.row, columns = destination.column - source.column;
    // In a cell formatted as text, =A1 is just characters, so it must not be rewritten.
    if ((rows || columns) && !IsTextFormat(BookAt(sourceBook), cell->format) &&
        ClassifyInput(sheet, text, NULL) == INPUT_FORMULA) {
        WCHAR* rewritten = AdjustFormulaRefs(REWRITE_COPY, sheet, text, NULL, rows, columns, REWRITE_KEEP_SHEETS);
        if (rewritten) text = rewritten;
    }
    // The array range is registered here, next to the formula it belongs to. Value and format
    // pastes return earlier and so do not mark one.
    for (int i = 0; i < block->arrayFormulaCount; i++)
        AddRangesStartingAt(&block->arrayFormulas[i].range, 1, source, destination, sheet, AddArrayFormulaRange);
    return text;
}

// Stores the text (ownership passes) and format; an empty cell with its
// column's default format is deleted instead.
static void StorePastedCell(int sheet, GridBody* grid, CellAddress at, WCHAR* text, uint16_t format,
                            PasteDependentsFlag dependents)
{
    ColumnInfo column;
    GetColumnInfo(&grid->columns, at.column, &column);
    // Such a record would hold nothing that the column's default does not already give. An empty
    // cell with a different format still needs its record.
    if ((!text || !text[0]) && format == column.xf) {
        FreeAndNull(&text);
        int index;
        // The position is looked up here instead of being passed in, since DeleteCellRecord needs
        // the current one.
        if (FindCell(&grid->cells, at.row, at.column, &index)) DeleteCellRecord(sheet, &grid->cells, index);
        return;
    }
    SetCellText(sheet, at.row, at.column, text, format,
                dependents == PASTE_MARK_DEPENDENTS ? CELL_MARK_DEPENDENTS : CELL_KEEP_DEPENDENTS, CELL_NO_AUTOFIT);
}

// Pastes one block cell in two independent parts: the text and format with the array and merged
// ranges that start there, then the comments anchored to the source. Validation and conditional
// formats are not handled here but in PasteBlockRules.
void PasteBlockCell(const CellBlock* block, PasteType type, int sourceBook, CellAddress source, int destinationSheet,
                    CellAddress destination, PasteDependentsFlag dependents, PasteOperation operation,
                    PasteBlanksFlag blanks)
{
    GridBody* grid = SheetGrid(destinationSheet);
    if (!grid) return;
    // These two types leave the destination's text and format alone.
    if (type != PASTE_COMMENTS && type != PASTE_VALIDATION) {
        const BlockCell* cell = FindBlockCell(block, source.row, source.column);
        int index;
        Cell* target = DestinationCell(grid, destination.row, destination.column, &index);
        // This points into the destination's record, which the store below may replace or delete.
        // PastedText and CombineForOperation work from it before that and hand back new texts.
        const WCHAR* current = target ? target->inputText : NULL;
        WCHAR* text = PastedText(block, cell, type, sourceBook, source, destinationSheet, destination, current);
        uint16_t destinationFormat = GetCellXfIndex(destinationSheet, destination.row, destination.column);
        // Starts with the block column's format for a position without a cell. Formula and value
        // pastes then keep the destination's format, and other types use the block cell's own
        // format where there is one.
        uint16_t format = BlockColumnFormat(block, source.column);
        if (type == PASTE_FORMULAS || type == PASTE_VALUES) format = destinationFormat;
        else if (cell) format = PastedFormat(type, sourceBook, cell->format, grid, destinationFormat);
        // A skipped blank leaves the whole destination cell as it was, its format included, and
        // adds no merged range.
        if (blanks == PASTE_SKIP_BLANKS && (!text || !text[0])) {
            FreeAndNull(&text);
        } else {
            int store = 1;
            // PASTE_FORMATS is excluded because its text is the destination's own: adding would
            // combine the cell with itself and turn 5 into 10.
            if (operation >= PASTE_OP_ADD && operation <= PASTE_OP_DIVIDE && type != PASTE_FORMATS) {
                WCHAR* combined;
                store = CombineForOperation(destinationSheet, type, operation, text, current, &combined);
                // The combined text is separate memory, so the pasted one is freed whether or not
                // combining worked. After a failure the combined text is NULL and nothing is
                // stored.
                FreeAndNull(&text);
                text = combined;
            }
            // Without memory for the combined text the destination stays as it was.
            if (store) StorePastedCell(destinationSheet, grid, destination, text, format, dependents);
            // The merged range is added after the store, and only if it meets none already on the
            // sheet.
            if (type == PASTE_ALL || type == PASTE_FORMATS || type == PASTE_VISIBLE_CELLS)
                AddRangesStartingAt(block->merged, block->mergedCount, source, destination, destinationSheet,
                                    AddMergedRange);
        }
    }
    // This stands outside the blank test, so a comment is pasted even where its blank cell was
    // skipped.
    if (type == PASTE_ALL || type == PASTE_COMMENTS || type == PASTE_VISIBLE_CELLS) {
        for (int i = 0; i < block->commentCount; i++) {
            const DrawingObject* comment = &block->comments[i];
            if (comment->commentRow != source.row || comment->commentColumn != source.column) continue;
            DrawingObject copy;
            // The sheet needs its own copy, as the block keeps its comments for further
            // placements. A comment that cannot be copied is left out and the others go on.
            if (!CopyDrawingObject(&copy, comment)) continue;
            copy.commentRow = destination.row;
            copy.commentColumn = destination.column;
            // Once created, the comment's parts belong to the sheet; on failure they are still
            // held here and must be freed.
            if (CreateCommentObject(destinationSheet, &copy) < 0) FreeObjectParts(&copy);
        }
    }
}

// Rules are equal when every flag and every text is equal (two missing texts are equal).
static int ValidationRulesEqual(const ValidationRule* a, const ValidationRule* b)
{
    // Where a rule applies is not part of the comparison, so equal rules from different places can
    // share one entry.
    return a->type == b->type && a->errorStyle == b->errorStyle && a->literalList == b->literalList &&
           a->ignoreBlank == b->ignoreBlank && a->noDropDown == b->noDropDown && a->showInput == b->showInput &&
           a->showError == b->showError && a->op == b->op && AreWideStringsEqual(a->inputTitle, b->inputTitle) &&
           AreWideStringsEqual(a->inputText, b->inputText) && AreWideStringsEqual(a->errorTitle, b->errorTitle) &&
           AreWideStringsEqual(a->errorText, b->errorText) && AreWideStringsEqual(a->formula1, b->formula1) &&
           AreWideStringsEqual(a->formula2, b->formula2);
}

// Index of the sheet's validation entry with an equal rule, appended (a copy,
// no ranges) when none; -1 after the out-of-memory box.
static int MergeValidationRule(int sheet, const ValidationRule* rule)
{
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return -1;
    // Reusing an equal entry keeps a rule pasted over many cells as one rule with a growing range
    // list.
    for (int i = 0; i < grid->validationCount; i++) {
        if (ValidationRulesEqual(&grid->validations[i].rule, rule)) return i;
    }
    // The zeroed entry starts with no ranges. Callers append them next and then run
    // DropEmptyValidation, so that an entry left without ranges does not stay.
    ValidationEntry entry = {};
    if (!CopyValidationRule(&entry.rule, rule)) return -1;
    ValidationEntry* grown = grid->validations;
    // The grown pointer is a local copy, so after a failure the sheet still has its old array and
    // count.
    if (!ReallocOrComplain(&grown, (size_t)(grid->validationCount + 1) * sizeof(ValidationEntry))) {
        FreeValidationRule(&entry.rule);
        return -1;
    }
    grid->validations = grown;
    // This plain struct copy hands the rule's texts to the sheet's list, so the local entry must
    // not be freed afterwards.
    grown[grid->validationCount] = entry;
    return grid->validationCount++;
}

// The value is compared even when neither side is set, so two unset overrides with different
// leftover values count as different.
static int OverridesEqual(const FontOverride* a, const FontOverride* b)
{
    return a->set == b->set && a->value == b->value;
}

// 1 when every field is equal, the formula texts as strings.
static int FormatConditionsEqual(const FormatCondition* a, const FormatCondition* b)
{
    // The formulas are compared as strings because equal texts may sit at different addresses.
    if (a->type != b->type || a->op != b->op || !AreWideStringsEqual(a->formula1, b->formula1) ||
        !AreWideStringsEqual(a->formula2, b->formula2))
        return 0;
    if (a->fontFlag != b->fontFlag || !OverridesEqual(&a->strikeOut, &b->strikeOut) ||
        !OverridesEqual(&a->italic, &b->italic) || !OverridesEqual(&a->bold, &b->bold) ||
        !OverridesEqual(&a->underline, &b->underline) || !OverridesEqual(&a->colour, &b->colour))
        return 0;
    if (a->borderFlag != b->borderFlag) return 0;
    for (int i = 0; i < 4; i++) {
        const BorderOverride* x = &a->borders[i];
        const BorderOverride* y = &b->borders[i];
        if (x->set != y->set || x->style != y->style || x->colour != y->colour) return 0;
    }
    return a->patternFlag == b->patternFlag && OverridesEqual(&a->pattern, &b->pattern) &&
           OverridesEqual(&a->foreground, &b->foreground) && OverridesEqual(&a->background, &b->background);
}

// Index of the sheet's conditional format with equal conditions, appended
// (copies, no ranges) when none; -1 after the out-of-memory box.
static int MergeConditionalFormat(int sheet, const FormatCondition* conditions, int count, uint16_t flag)
{
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return -1;
    for (int i = 0; i < grid->conditionalFormatCount; i++) {
        const ConditionalFormat* format = &grid->conditionalFormats[i];
        // Conditions are matched position by position: the same conditions in another order make a
        // separate entry.
        if (format->conditionCount != count) continue;
        int equal = 1;
        for (int c = 0; c < count && equal; c++) equal = FormatConditionsEqual(&format->conditions[c], &conditions[c]);
        if (equal) return i;
    }
    ConditionalFormat made = {};
    // The flag is used only for a new entry; an existing one with equal conditions keeps its own.
    made.needsRecalc = flag;
    // A borrowed wrapper that passes the caller's array to the copy function. It owns nothing, so
    // it is not freed.
    ConditionalFormat source = {};
    source.conditionCount = count;
    source.conditions = (FormatCondition*)conditions;
    if (!CopyFormatConditions(&made, &source)) return -1;
    ConditionalFormat* grown = grid->conditionalFormats;
    if (!ReallocOrComplain(&grown, (size_t)(grid->conditionalFormatCount + 1) * sizeof(ConditionalFormat))) {
        FreeConditionalFormat(&made);
        return -1;
    }
    grid->conditionalFormats = grown;
    grown[grid->conditionalFormatCount] = made;
    return grid->conditionalFormatCount++;
}

// Appends the ranges moved by the offsets (parts off the sheet left out); a
// range that cannot be appended is left out after the box.
static void AppendOffsetRanges(int32_t* count, CellRange** ranges, const CellRange* source, int sourceCount,
                               int rowOffset, int columnOffset)
{
    // The list grows by one range at a time, so the count and the array agree after each step,
    // also when a later range fails.
    for (int i = 0; i < sourceCount; i++) {
        CellRange moved;
        if (!OffsetRangeOnSheet(&source[i], rowOffset, columnOffset, &moved)) continue;
        CellRange* grown = *ranges;
        if (!ReallocOrComplain(&grown, (size_t)(*count + 1) * sizeof(CellRange))) continue;
        *ranges = grown;
        grown[(*count)++] = moved;
    }
}

// A rule whose ranges could not be pasted (memory ran out) covers nothing and
// is dropped, so that no rule without ranges stays on the sheet.
static void DropEmptyValidation(GridBody* grid, int index)
{
    // Removing an entry shifts the later ones down, so pointers and indexes taken before this call
    // may no longer fit. With 5 entries and index 2, the last 2 are moved.
    ValidationEntry* entry = &grid->validations[index];
    if (entry->rangeCount > 0) return;
    FreeValidationRule(&entry->rule);
    FreeAndNull(&entry->ranges);
    memmove(entry, entry + 1, (size_t)(grid->validationCount - index - 1) * sizeof(ValidationEntry));
    grid->validationCount--;
}

// The counterpart for conditional formats; here one call frees the whole entry.
static void DropEmptyConditionalFormat(GridBody* grid, int index)
{
    ConditionalFormat* format = &grid->conditionalFormats[index];
    if (format->rangeCount > 0) return;
    FreeConditionalFormat(format);
    memmove(format, format + 1, (size_t)(grid->conditionalFormatCount - index - 1) * sizeof(ConditionalFormat));
    grid->conditionalFormatCount--;
}

// Covers one more range with a rule, sharing an equal rule's entry if the sheet has one. Returns 0
// for a missing sheet or when memory ran out on the way.
int AddValidationRange(int sheet, const ValidationRule* rule, const CellRange* range)
{
    // Appending reports no failure of its own, so the count of failed allocations is compared
    // before and after.
    long failures = CountAllocationFailures();
    int index = MergeValidationRule(sheet, rule);
    if (index < 0) return 0;
    // Taken only after the merge, which may have moved the array.
    ValidationEntry* entry = &SheetGrid(sheet)->validations[index];
    AppendOffsetRanges(&entry->rangeCount, &entry->ranges, range, 1, 0, 0);
    MergeAdjacentRanges(&entry->rangeCount, entry->ranges);
    DropEmptyValidation(SheetGrid(sheet), index);
    return failures == CountAllocationFailures();
}

// Works like AddValidationRange, except that neighbouring ranges are not joined into larger ones.
int AddConditionalFormatRange(int sheet, const FormatCondition* conditions, int count, int needsRecalc,
                              const CellRange* range)
{
    long failures = CountAllocationFailures();
    int index = MergeConditionalFormat(sheet, conditions, count, (uint16_t)needsRecalc);
    if (index < 0) return 0;
    ConditionalFormat* format = &SheetGrid(sheet)->conditionalFormats[index];
    AppendOffsetRanges(&format->rangeCount, &format->ranges, range, 1, 0, 0);
    DropEmptyConditionalFormat(SheetGrid(sheet), index);
    return failures == CountAllocationFailures();
}

// Adds the block's rules at one placement, with the offsets as the distance from the block's
// original position. A rule that cannot be merged is passed over and the rest are still pasted.
void PasteBlockRules(PasteType type, int sheet, const CellBlock* block, int rowOffset, int columnOffset)
{
    if (type == PASTE_ALL || type == PASTE_ALL_EXCEPT_BORDERS || type == PASTE_VALIDATION ||
        type == PASTE_VISIBLE_CELLS) {
        for (int i = 0; i < block->validationCount; i++) {
            const ValidationEntry* source = &block->validations[i];
            int index = MergeValidationRule(sheet, &source->rule);
            if (index < 0) continue;
            // Fetched again in each round, because merging can move the array and dropping an
            // entry shifts it.
            ValidationEntry* entry = &SheetGrid(sheet)->validations[index];
            AppendOffsetRanges(&entry->rangeCount, &entry->ranges, source->ranges, source->rangeCount, rowOffset,
                               columnOffset);
            MergeAdjacentRanges(&entry->rangeCount, entry->ranges);
            DropEmptyValidation(SheetGrid(sheet), index);
        }
    }
    // A format paste brings conditional formats but no validation, and PASTE_VALIDATION the
    // reverse.
    if (type == PASTE_ALL || type == PASTE_FORMATS || type == PASTE_ALL_EXCEPT_BORDERS ||
        type == PASTE_VISIBLE_CELLS) {
        for (int i = 0; i < block->conditionalFormatCount; i++) {
            const ConditionalFormat* source = &block->conditionalFormats[i];
            int index = MergeConditionalFormat(sheet, source->conditions, source->conditionCount,
                                               (uint16_t)source->needsRecalc);
            if (index < 0) continue;
            ConditionalFormat* format = &SheetGrid(sheet)->conditionalFormats[index];
            AppendOffsetRanges(&format->rangeCount, &format->ranges, source->ranges, source->rangeCount, rowOffset,
                               columnOffset);
            DropEmptyConditionalFormat(SheetGrid(sheet), index);
        }
    }
}

// The block's shape decides how it repeats. A single cell fills the whole destination, a single
// row is repeated down it, a single column across it, and a larger block is placed once. Cells go
// in before the rules of the same placement, and the row heights and the display follow at the
// end.
void PasteBlock(const CellBlock* block, const SheetRange* destination, PasteType type, int sourceBook,
                PasteDependentsFlag dependents, PasteOperation operation, PasteBlanksFlag blanks)
{
    int sheet = SheetOfRange(destination);
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return;
    const CellRange* b = &block->range.range;
    const CellRange* d = &destination->range;
    // Plain integers throughout: the walks end at the sheet's last row and
    // column without any counter wrapping around.
    int blockRows = b->lastRow - b->firstRow + 1, blockColumns = b->lastColumn - b->firstColumn + 1;
    int destinationRows = d->lastRow - d->firstRow + 1, destinationColumns = d->lastColumn - d->firstColumn + 1;
    if (blockRows == 1 && blockColumns == 1) {
        CellAddress source = {b->firstRow, b->firstColumn};
        for (int row = d->firstRow; row <= d->lastRow && row <= LAST_ROW; row++) {
            for (int column = d->firstColumn; column <= d->lastColumn && column <= LAST_COLUMN; column++) {
                CellAddress to = {(uint16_t)row, (uint8_t)column};
                PasteBlockCell(block, type, sourceBook, source, sheet, to, dependents, operation, blanks);
                // Each destination cell is a placement of its own, so a 3 by 3 destination moves
                // the rules nine times; equal rules meet in one entry.
                PasteBlockRules(type, sheet, block, row - b->firstRow, column - b->firstColumn);
            }
        }
    } else if (blockRows == 1) {
        // The row is repeated downwards but not sideways: 3 block columns over 5 destination
        // columns fill the first 3, and over 2 columns only 2 are pasted.
        int columns = destinationColumns < blockColumns ? destinationColumns : blockColumns;
        for (int row = d->firstRow; row <= d->lastRow && row <= LAST_ROW; row++) {
            for (int c = 0; c < columns && d->firstColumn + c <= LAST_COLUMN; c++) {
                CellAddress source = {b->firstRow, (uint8_t)(b->firstColumn + c)};
                CellAddress to = {(uint16_t)row, (uint8_t)(d->firstColumn + c)};
                PasteBlockCell(block, type, sourceBook, source, sheet, to, dependents, operation, blanks);
            }
            PasteBlockRules(type, sheet, block, row - b->firstRow, d->firstColumn - b->firstColumn);
        }
    } else if (blockColumns == 1) {
        // The mirrored case: the column repeats to the right and its length is cut to the
        // destination's height.
        int rows = destinationRows < blockRows ? destinationRows : blockRows;
        for (int column = d->firstColumn; column <= d->lastColumn && column <= LAST_COLUMN; column++) {
            for (int r = 0; r < rows && d->firstRow + r <= LAST_ROW; r++) {
                CellAddress source = {(uint16_t)(b->firstRow + r), b->firstColumn};
                CellAddress to = {(uint16_t)(d->firstRow + r), (uint8_t)column};
                PasteBlockCell(block, type, sourceBook, source, sheet, to, dependents, operation, blanks);
            }
            PasteBlockRules(type, sheet, block, d->firstRow - b->firstRow, column - b->firstColumn);
        }
    } else {
        // Only the destination's top-left corner counts here: a block of 2 rows and 3 columns
        // pasted onto one cell fills 2 by 3 cells, as far as the sheet reaches.
        for (int r = 0; r < blockRows && d->firstRow + r <= LAST_ROW; r++) {
            for (int c = 0; c < blockColumns && d->firstColumn + c <= LAST_COLUMN; c++) {
                CellAddress source = {(uint16_t)(b->firstRow + r), (uint8_t)(b->firstColumn + c)};
                CellAddress to = {(uint16_t)(d->firstRow + r), (uint8_t)(d->firstColumn + c)};
                PasteBlockCell(block, type, sourceBook, source, sheet, to, dependents, operation, blanks);
            }
        }
        PasteBlockRules(type, sheet, block, d->firstRow - b->firstRow, d->firstColumn - b->firstColumn);
    }
    SheetRange refit = {(int16_t)sheet, *d};
    // Heights depend on the contents, so they are fitted only after the pasting is done.
    RefitRowHeights(&refit);
    CurrentWorkbook()->modified = 1;
    InvalidateGridArea();
    ScrollRangeStale.rows = 1;
    ScrollRangeStale.columns = 1;
    // The formula bar may be showing a cell that was just pasted over, so its edit ends before it
    // is filled again.
    EndFormulaBarEdit();
    RefreshFormulaBar();
}

// Replaces the entry at the index with the hole and appends up to four outside parts to the list.
// The hole must lie inside the entry. Returns 0 with the list unchanged when memory runs out.
int SplitRangeAround(int32_t* count, CellRange** ranges, int index, const CellRange* hole)
{
    CellRange whole = (*ranges)[index];
    // The side parts take the full height, those above and below only the hole's width, so no cell
    // is covered twice. Rows 0 to 9, columns 0 to 5 around a hole at rows 3 to 4, columns 2 to 3
    // give 20 + 20 + 6 + 10 cells, and with the hole's 4 that makes 60.
    CellRange pieces[4];
    int made = 0;
    // The comparison also guards the subtraction: it is reached only when the hole's first column
    // is at least 1, so the result cannot wrap.
    if (hole->firstColumn > whole.firstColumn)
        pieces[made++] = {whole.firstRow, whole.firstColumn, whole.lastRow, (uint8_t)(hole->firstColumn - 1)};
    if (hole->lastColumn < whole.lastColumn)
        pieces[made++] = {whole.firstRow, (uint8_t)(hole->lastColumn + 1), whole.lastRow, whole.lastColumn};
    if (hole->firstRow > whole.firstRow)
        pieces[made++] = {whole.firstRow, hole->firstColumn, (uint16_t)(hole->firstRow - 1), hole->lastColumn};
    if (hole->lastRow < whole.lastRow)
        pieces[made++] = {(uint16_t)(hole->lastRow + 1), hole->firstColumn, whole.lastRow, hole->lastColumn};
    // When the hole equals the whole range there are no outside parts and nothing is allocated.
    if (made > 0) {
        CellRange* grown = *ranges;
        if (!ReallocOrComplain(&grown, (size_t)(*count + made) * sizeof(CellRange))) return 0;
        *ranges = grown;
        memcpy(&grown[*count], pieces, (size_t)made * sizeof(CellRange));
        *count += made;
    }
    (*ranges)[index] = *hole;
    return 1;
}

// Cuts the hole out of a range list: ranges inside it are dropped, ranges
// that overlap it leave their outside parts at the end of the list. A range
// whose parts cannot be added stays whole.
static void CutRangeOutOfList(int32_t* count, CellRange** ranges, const CellRange* hole)
{
    // The index stays put after a removal, since the next range has moved into the slot. Parts
    // appended by a split are visited later too, but they lie outside the hole and are passed
    // over, so the loop ends.
    for (int i = 0; i < *count;) {
        CellRange part;
        if (!IntersectRanges(&(*ranges)[i], hole, &part)) {
            i++;
            continue;
        }
        // A range wholly inside the hole is simply dropped. Otherwise the split leaves the overlap
        // itself in slot i, and the removal below takes that out. The overlap is passed instead of
        // the hole because the split needs a hole within the range.
        if (!RangeInsideRange(&(*ranges)[i], hole) && !SplitRangeAround(count, ranges, i, &part)) {
            i++;
            continue;
        }
        memmove(&(*ranges)[i], &(*ranges)[i + 1], (size_t)(*count - i - 1) * sizeof(CellRange));
        (*count)--;
    }
}

void RemoveConditionalFormatsIn(const SheetRange* range)
{
    GridBody* grid = SheetGrid(SheetOfRange(range));
    if (!grid) return;
    for (int i = 0; i < grid->conditionalFormatCount;) {
        ConditionalFormat* format = &grid->conditionalFormats[i];
        // Remembered so that only an entry emptied by this cut is removed, not one that had no
        // ranges before.
        int had = format->rangeCount;
        CutRangeOutOfList(&format->rangeCount, &format->ranges, &range->range);
        if (had > 0 && format->rangeCount == 0) {
            FreeConditionalFormat(format);
            memmove(format, format + 1, (size_t)(grid->conditionalFormatCount - i - 1) * sizeof(ConditionalFormat));
            grid->conditionalFormatCount--;
            continue;
        }
        i++;
    }
}

// Cuts the range out of the validation entries in the same way as RemoveConditionalFormatsIn,
// freeing the rule and the range list of an entry that loses its last range.
void RemoveRangeFromValidation(const SheetRange* range)
{
    GridBody* grid = SheetGrid(SheetOfRange(range));
    if (!grid) return;
    for (int i = 0; i < grid->validationCount;) {
        ValidationEntry* entry = &grid->validations[i];
        int had = entry->rangeCount;
        CutRangeOutOfList(&entry->rangeCount, &entry->ranges, &range->range);
        if (had > 0 && entry->rangeCount == 0) {
            FreeValidationRule(&entry->rule);
            FreeAndNull(&entry->ranges);
            memmove(entry, entry + 1, (size_t)(grid->validationCount - i - 1) * sizeof(ValidationEntry));
            grid->validationCount--;
            continue;
        }
        i++;
    }
}

// Only array ranges lying wholly inside are removed; one that reaches outside stays complete. The
// kept entries are moved forward in place and hold their order.
void RemoveArrayFormulasIn(const SheetRange* range)
{
    GridBody* grid = SheetGrid(SheetOfRange(range));
    if (!grid) return;
    int kept = 0;
    for (int i = 0; i < grid->arrayFormulaCount; i++) {
        ArrayFormula* entry = &grid->arrayFormulas[i];
        if (RangeInsideRange(&entry->range, &range->range)) {
            FreeAndNull(&entry->text);
            continue;
        }
        grid->arrayFormulas[kept++] = *entry;
    }
    grid->arrayFormulaCount = kept;
}

// A merged range that only partly overlaps stays, and AddMergedRange will then refuse new ones
// that touch it.
void RemoveMergedRangesIn(const SheetRange* range)
{
    GridBody* grid = SheetGrid(SheetOfRange(range));
    if (!grid) return;
    int kept = 0;
    for (int i = 0; i < grid->mergedCount; i++) {
        if (!RangeInsideRange(&grid->merged[i], &range->range)) grid->merged[kept++] = grid->merged[i];
    }
    grid->mergedCount = kept;
}

void RemoveCommentsIn(const SheetRange* range)
{
    int sheet = SheetOfRange(range);
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return;
    // Walked from the end, so that a deletion does not disturb the indexes still to be visited.
    for (int i = grid->objectCount - 1; i >= 0; i--) {
        const DrawingObject* object = &grid->objects[i];
        // What counts is the cell the comment is anchored to, not where its box is drawn.
        if (object->type == OT_COMMENT && RangeHoldsCell(&range->range, object->commentRow, object->commentColumn))
            DeleteDrawingObject(CurrentWorkbook()->sheets[sheet], i);
    }
}

// Array formulas, merged ranges and hyperlinks go whatever the type; comments, validation and
// conditional formats go only for the types listed. Cell records are not touched here, as storing
// the pasted cells replaces them.
void ClearRangeForPaste(const SheetRange* range, PasteType type)
{
    RemoveArrayFormulasIn(range);
    RemoveMergedRangesIn(range);
    if (type == PASTE_ALL || type == PASTE_COMMENTS || type == PASTE_ALL_EXCEPT_BORDERS || type == PASTE_VISIBLE_CELLS)
        RemoveCommentsIn(range);
    RemoveHyperlinksInRange(range);
    if (type == PASTE_ALL || type == PASTE_ALL_EXCEPT_BORDERS || type == PASTE_VALIDATION ||
        type == PASTE_VISIBLE_CELLS)
        RemoveRangeFromValidation(range);
    if (type == PASTE_ALL || type == PASTE_FORMATS || type == PASTE_ALL_EXCEPT_BORDERS || type == PASTE_VISIBLE_CELLS)
        RemoveConditionalFormatsIn(range);
}

void DeleteCellRecord(int sheet, SortedVector* cells, int index)
{
    Cell* cell = (Cell*)cells->items[index];
    // The dependents are invalidated while the cell can still be read; it is freed next, and its
    // slot is removed last. The cells after it move down by one.
    InvalidateDependents(sheet, cell, DEPENDENTS_ONLY);
    FreeCell(cell);
    RemoveSortedVectorItem(cells, index);
}

void DeleteCellsInRange(const SheetRange* range)
{
    int sheet = SheetOfRange(range);
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return;
    // The cursor's index is stepped back onto the cell just visited before the deletion. The next
    // cell then slides into that position, so the walk goes on without skipping one.
    CellRangeCursor cursor = StartCellRangeCursor(&grid->cells, &range->range);
    while (StepCellRangeCursor(&cursor)) DeleteCellRecord(sheet, &grid->cells, --cursor.index);
}

// 1 when the row's height follows its contents; a hidden row stays hidden.
static int RowFollowsContents(const GridBody* grid, int row)
{
    RowInfo info;
    GetRowInfo(&grid->rows, row, &info);
    if (info.flags & ROW_HIDDEN) return 0;
    // Rows at the default height follow their contents unless the sheet's flag says its heights
    // are not kept in step.
    if (info.flags & ROW_DEFAULT_HEIGHT) return !(grid->viewFlags & SVF_UNSYNCED_HEIGHT);
    return !(info.flags & ROW_SET_BY_HAND);
}

void RefitRowHeights(const SheetRange* range)
{
    int sheet = SheetOfRange(range);
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return;
    // Rows below the last used one hold nothing to fit, so a range over whole columns does not
    // walk all 65536 rows.
    int last = LastUsedRow(sheet);
    if (last > range->range.lastRow) last = range->range.lastRow;
    // Runs of rows that follow their contents are fitted together.
    for (int row = range->range.firstRow; row <= last;) {
        if (!RowFollowsContents(grid, row)) {
            row++;
            continue;
        }
        // With rows 3 to 8 and row 5 hidden, the fitted runs are 3 to 4 and 6 to 8.
        int end = row;
        while (end + 1 <= last && RowFollowsContents(grid, end + 1)) end++;
        // The run spans all columns, because a row's height depends on cells outside the pasted
        // range as well.
        SheetRange run = {(int16_t)sheet, {(uint16_t)row, 0, (uint16_t)end, LAST_COLUMN}};
        AutofitRowHeights(&run, ROWS_NO_UNDO);
        row = end + 1;
    }
}

// Appends without looking for an entry with the same range, and returns 0 for a missing sheet or
// failed memory.
int AddArrayFormulaRange(int sheet, const CellRange* range)
{
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return 0;
    ArrayFormula* grown = grid->arrayFormulas;
    if (!ReallocOrComplain(&grown, (size_t)(grid->arrayFormulaCount + 1) * sizeof(ArrayFormula))) return 0;
    grid->arrayFormulas = grown;
    grown[grid->arrayFormulaCount].range = *range;
    // The new slot is uninitialised memory after growing, so the text must be set before
    // RemoveArrayFormulasIn can free it.
    grown[grid->arrayFormulaCount].text = NULL;
    grid->arrayFormulaCount++;
    return 1;
}

int AddMergedRange(int sheet, const CellRange* range)
{
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return 0;
    // A cell belongs to one merged range at most: a range that meets one
    // already there (the rest of a range cut by a block) is not added.
    for (int i = 0; i < grid->mergedCount; i++) {
        CellRange overlap;
        // A range left out this way still counts as success; 0 means a missing sheet or failed
        // memory.
        if (IntersectRanges(&grid->merged[i], range, &overlap)) return 1;
    }
    CellRange* grown = grid->merged;
    if (!ReallocOrComplain(&grown, (size_t)(grid->mergedCount + 1) * sizeof(CellRange))) return 0;
    grid->merged = grown;
    grown[grid->mergedCount++] = *range;
    return 1;
}
