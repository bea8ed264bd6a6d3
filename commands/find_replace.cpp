// Find and replace over the cells of the active sheet (their entered texts or
// display texts) and its comments: the process-wide FindSettings, FindNext,
// ReplaceAll, ReplaceCurrent and ReplaceInCell, and the dialog of Edit > Find
// and Edit > Replace (CmdFind, CmdReplace). The search area is the selection,
// or the whole sheet when one cell or one merged area is selected.
#include "commands/commands.h"
#include "resources/resource_ids.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/number_formats.h"
#include "workbook/recalculation.h"
#include "workbook/services.h"
#include "workbook/workbooks.h"

#include <string.h>
#include <wchar.h>

// Finds and replaces text by wildcard matching, with all choices held in one shared settings
// record. The dialog copies its controls into that record and rebuilds the search pattern before
// it starts a search or a replacement, so code that changes the find text or the whole-cell choice
// must rebuild the pattern before matching. A search takes a snapshot of the area, picks the match
// nearest after the active cell in the chosen order and direction, and moves there. Replacing
// checks protection and array formulas first, then records undo, and only then rewrites the
// entered text of a cell.
FindSettingsRecord FindSettings = FIND_SETTINGS_INITIAL;

// The last row and column are zero-based, so the sheet has 65536 rows by 256 columns, the sizes
// FindDistance counts with.
enum { OBJECT_COMMENT = 25, FIND_EDIT_LIMIT = 255, LAST_SHEET_ROW = 65535, LAST_SHEET_COLUMN = 255 };

// Frees the three owned texts before the record is overwritten, since the assignment alone would
// lose their pointers.
void ResetFindSettings()
{
    FreeAndNull(&FindSettings.findText);
    FreeAndNull(&FindSettings.pattern);
    FreeAndNull(&FindSettings.replaceText);
    FindSettings = FIND_SETTINGS_INITIAL;
}

// Derives the pattern from the find text so that a match may lie anywhere in a cell: "ab" becomes
// "*ab*". For a whole-cell search the pattern stays NULL, because MatchFindPattern then uses the
// find text itself. Returns 0 only when the memory cannot be had.
int BuildFindPattern()
{
    FreeAndNull(&FindSettings.pattern);
    if (FindSettings.wholeCell) return 1;
    size_t length = FindSettings.findText ? wcslen(FindSettings.findText) : 0;
    // Three more than the text: the two stars and the terminating zero, so "ab" takes 5
    // characters.
    if (!AllocOrComplain(&FindSettings.pattern, (length + 3) * sizeof(WCHAR))) return 0;
    FindSettings.pattern[0] = L'*';
    if (length) memcpy(FindSettings.pattern + 1, FindSettings.findText, length * sizeof(WCHAR));
    FindSettings.pattern[length + 1] = L'*';
    FindSettings.pattern[length + 2] = 0;
    return 1;
}

static WildcardCase FindCase()
{
    return FindSettings.matchCase ? WILDCARD_CASE_SENSITIVE : WILDCARD_IGNORE_CASE;
}

// A NULL text never matches, whatever the pattern, and neither does anything match while the
// pattern in use is NULL.
int MatchFindPattern(const WCHAR* text)
{
    if (!text) return 0;
    const WCHAR* pattern = FindSettings.wholeCell ? FindSettings.findText : FindSettings.pattern;
    return pattern && WildcardMatch(pattern, text, FindCase());
}

// Compares the entered text when looking in formulas and the display text for any other choice. A
// display text that is not yet valid is built first, so a search can change the state of the cells
// it visits.
int CellMatchesFind(int sheet, Cell* cell)
{
    if (FindSettings.lookIn == FIND_IN_FORMULAS) return MatchFindPattern(cell->inputText);
    if (cell->state < CS_DISPLAY_VALID) {
        HDC dc = GetDC(MainChildWindows.main);
        BuildCellDisplayText(dc, sheet, cell);
        ReleaseDC(MainChildWindows.main, dc);
    }
    return MatchFindPattern(cell->displayText);
}

// The search of one FindNext or ReplaceAll: the sheet, its cells and the area.
struct FindArea {
    int sheet;
    GridBody* grid;
    CellRange range;
    int wholeSheet;     // 1 when one cell (or merged area) is selected
};

// Copies the range but keeps a pointer to the grid. Moving the active cell during a search
// therefore leaves the area as it was, while the cells are read live.
static FindArea ActiveFindArea()
{
    Workbook* book = CurrentWorkbook();
    FindArea area = {book->activeSheet, &book->sheets[book->activeSheet]->grid, {}, 0};
    area.wholeSheet = IsSingleCellSelection(area.grid);
    area.range = area.wholeSheet ? CellRange{0, 0, LAST_SHEET_ROW, LAST_SHEET_COLUMN} : area.grid->selection;
    return area;
}

static int InRange(const CellRange* range, int row, int column)
{
    return row >= range->firstRow && row <= range->lastRow && column >= range->firstColumn &&
           column <= range->lastColumn;
}

static Cell* CellOfVector(const FindArea* area, int index)
{
    return (Cell*)area->grid->cells.items[index];
}

static int IsAreaMatch(const FindArea* area, int index)
{
    Cell* cell = CellOfVector(area, index);
    // The range is tested first, so no display text is built for cells outside the area.
    return InRange(&area->range, cell->row, cell->column) && CellMatchesFind(area->sheet, cell);
}

// The first index from `from` up to (not including) end whose cell matches, or end.
static int FindForwardInCells(const FindArea* area, int from, int end)
{
    for (int i = from; i < end; i++) {
        if (IsAreaMatch(area, i)) return i;
    }
    return end;
}

// The first index from `from` down to (not including) stop whose cell matches, or stop.
static int FindBackwardInCells(const FindArea* area, int from, int stop)
{
    for (int i = from; i > stop; i--) {
        if (IsAreaMatch(area, i)) return i;
    }
    return stop;
}

// How far the position lies after the active cell in the search order and
// direction, wrapping round the sheet: 0 for the next one, the active cell last.
static long FindDistance(CellAddress position, CellAddress active)
{
    const long cells = 65536L * 256L;
    long at, from;
    if (FindSettings.order == FIND_BY_COLUMNS) {
        at = (long)position.column * 65536L + position.row;
        from = (long)active.column * 65536L + active.row;
    } else {
        at = (long)position.row * 256L + position.column;
        from = (long)active.row * 256L + active.column;
    }
    long step = FindSettings.direction == FIND_BACKWARD ? from - at : at - from;
    // The remainder of a negative number is negative in C++, so the cell count is added and the
    // remainder taken again to bring it into 0 to 16777215.
    return ((step - 1) % cells + cells) % cells;
}

// 1 when the new position comes before the candidate in the search order.
static int FindNextCellByColumns(CellAddress candidate, CellAddress position, CellAddress active)
{
    return FindDistance(position, active) < FindDistance(candidate, active);
}

// The matching cell or comment found first, or found = 0.
struct FindResult {
    int found;
    CellAddress position;
};

static void KeepBetter(FindResult* best, CellAddress position, CellAddress active)
{
    if (!best->found || FindNextCellByColumns(best->position, position, active)) {
        best->found = 1;
        best->position = position;
    }
}

// Goes through all objects and keeps the nearest match, so the order of the object list does not
// matter. A matching comment on the active cell is chosen only when no other cell has one.
static FindResult FindCommentMatch(const FindArea* area)
{
    FindResult best = {};
    for (int i = 0; i < area->grid->objectCount; i++) {
        const DrawingObject* object = &area->grid->objects[i];
        if (object->type != OBJECT_COMMENT || !InRange(&area->range, object->commentRow, object->commentColumn)) {
            continue;
        }
        if (MatchFindPattern(object->text)) {
            KeepBetter(&best, CellAddress{object->commentRow, object->commentColumn}, area->grid->activeCell);
        }
    }
    return best;
}

// The cell vector is sorted by rows, so the first match met need not be the first by columns;
// every match in the area is weighed by its distance from the active cell.
static FindResult FindCellMatchByColumns(const FindArea* area)
{
    FindResult best = {};
    const SortedVector* cells = &area->grid->cells;
    int first = 0;
    int end = cells->count;
    if (!area->wholeSheet) {
        FindCell(cells, area->range.firstRow, area->range.firstColumn, &first);
        int last;
        // When the corner cell does not exist, FindCell gives the index where it would stand,
        // which is already the exclusive end. The span from first to end can hold cells left or
        // right of the selection, such as D2 or A3 for B2:C4; IsAreaMatch drops those.
        end = FindCell(cells, area->range.lastRow, area->range.lastColumn, &last) ? last + 1 : last;
    }
    for (int i = first; i < end; i++) {
        if (!IsAreaMatch(area, i)) continue;
        Cell* cell = CellOfVector(area, i);
        KeepBetter(&best, CellAddress{cell->row, cell->column}, area->grid->activeCell);
    }
    return best;
}

// The index in the cell vector of the first cell after the active one by
// rows; from column IV that is the next row's first cell.
static int IndexAfterActiveCell(const FindArea* area)
{
    CellAddress active = area->grid->activeCell;
    int index;
    if (active.column < LAST_SHEET_COLUMN) {
        FindCell(&area->grid->cells, active.row, (uint8_t)(active.column + 1), &index);
    } else if (active.row < LAST_SHEET_ROW) {
        FindCell(&area->grid->cells, (uint16_t)(active.row + 1), 0, &index);
    } else {
        // After the very last cell of the sheet nothing follows, so the first pass is empty and
        // the search wraps at once.
        index = area->grid->cells.count;
    }
    return index;
}

// Searches in two passes over the sorted vector and stops at the first match. With 10 cells and
// the active one at index 4, forward tries 5 to 9, then 0 to 4; backward tries 3 to 0, then 9 to
// 4. The active cell comes last either way, so it is found again when it is the only match.
static FindResult FindCellMatchByRows(const FindArea* area)
{
    FindResult result = {};
    int count = area->grid->cells.count;
    int index;
    if (FindSettings.direction == FIND_BACKWARD) {
        int start;
        // The result of FindCell is not needed: if the active cell is not stored, start is the
        // place where it would stand, and the cells before it are still those below start.
        FindCell(&area->grid->cells, area->grid->activeCell.row, area->grid->activeCell.column, &start);
        index = FindBackwardInCells(area, start - 1, -1);
        if (index < 0) {
            index = FindBackwardInCells(area, count - 1, start - 1);
            // The backward search returns its stop value when it finds nothing, here start - 1,
            // which can be a valid index; it must become -1 or a cell that does not match would be
            // reported.
            if (index == start - 1) index = -1;
        }
    } else {
        int start = IndexAfterActiveCell(area);
        index = FindForwardInCells(area, start, count);
        if (index == count) {
            index = FindForwardInCells(area, 0, start);
            // The same for the forward search, whose miss is start, the index of a cell already
            // tried.
            if (index == start) index = -1;
        }
    }
    if (index >= 0 && index < count) {
        Cell* cell = CellOfVector(area, index);
        result.found = 1;
        result.position = CellAddress{cell->row, cell->column};
    }
    return result;
}

// Within a selection only the active cell moves, so the selection stays and the next search covers
// the same area. Otherwise the found cell becomes the selection, and the next search covers the
// whole sheet again.
static void GoToFoundCell(const FindArea* area, CellAddress position)
{
    if (area->wholeSheet) {
        SelectSingleCell(position.row, position.column);
    } else {
        MoveActiveCellTo(position.row, position.column);
    }
}

static void ShowNothingFound()
{
    ShowCaptionedMessage(IDS_FIND_NOTHING, IDS_FIND_CAPTION, MB_OK, NULL);
}

// Returns 1 when a match was found and made active. Looking in comments comes before the choice of
// order, as FindCommentMatch handles both orders itself. With any report value but FIND_REPORT a
// miss shows no message.
int FindNext(HWND owner, FindReportFlag report)
{
    (void)owner;
    Sheet* sheet = ActiveSheet();
    if (!sheet || (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO)) return 0;
    FindArea area = ActiveFindArea();
    FindResult result;
    if (FindSettings.lookIn == FIND_IN_COMMENTS) {
        result = FindCommentMatch(&area);
    } else if (FindSettings.order == FIND_BY_COLUMNS) {
        result = FindCellMatchByColumns(&area);
    } else {
        result = FindCellMatchByRows(&area);
    }
    if (!result.found) {
        if (report == FIND_REPORT) ShowNothingFound();
        return 0;
    }
    GoToFoundCell(&area, result.position);
    return 1;
}

// ---------------------------------------------------------------------------
// Replacing
// ---------------------------------------------------------------------------

// The text with every piece that the find text matches replaced, scanning
// from the left, the shortest piece first: an owned text, or NULL after the
// out-of-memory box.
static WCHAR* ReplacedText(const WCHAR* text, const WCHAR* find, const WCHAR* replacement)
{
    int length = (int)wcslen(text);
    int findLength = (int)wcslen(find);
    int replacementLength = (int)wcslen(replacement);
    // A find text ending in a "*" of its own (not one that "~" makes literal) takes the rest of the text.
    int tildes = 0;
    while (tildes < findLength - 1 && find[findLength - 2 - tildes] == L'~') tildes++;
    // An even number of tildes before the star leaves it a wildcard, as in "a~~*"; an odd number
    // makes it literal, as in "a~*". With "n*" on "banana" only the piece to the end, "nana", is
    // tried at 2; the shortest piece would be "n" alone and leave "ana" behind.
    int toEnd = findLength > 0 && find[findLength - 1] == L'*' && tildes % 2 == 0;
    size_t capacity = (size_t)length + 1;
    WCHAR* out = NULL;
    WCHAR* piece = NULL;
    if (!AllocOrComplain(&out, capacity * sizeof(WCHAR)) || !AllocOrComplain(&piece, capacity * sizeof(WCHAR))) {
        FreeAndNull(&out);
        return NULL;
    }
    size_t used = 0;
    int d = 0;
    while (d < length) {
        int matchEnd = -1;
        // Pieces have at least one character, so d advances on every match and the loop ends.
        for (int i = toEnd ? length : d + 1; i <= length && matchEnd < 0; i++) {
            memcpy(piece, text + d, (size_t)(i - d) * sizeof(WCHAR));
            piece[i - d] = 0;
            if (WildcardMatch(find, piece, FindCase())) matchEnd = i;
        }
        size_t adding = matchEnd < 0 ? 1 : (size_t)replacementLength;
        // Keeps room for the addition and the final zero. With capacity 4, 3 characters used and 5
        // to add, 9 are needed and 18 are allocated.
        if (used + adding + 1 > capacity) {
            capacity = (used + adding + 1) * 2;
            if (!ReallocOrComplain(&out, capacity * sizeof(WCHAR))) {
                // The NULL left here is what the code after the loop tests; the piece buffer is
                // still freed there and the caller gets NULL.
                FreeAndNull(&out);
                break;
            }
        }
        if (matchEnd < 0) {
            out[used++] = text[d++];
        } else {
            memcpy(out + used, replacement, (size_t)replacementLength * sizeof(WCHAR));
            used += (size_t)replacementLength;
            // Scanning goes on behind the match in the source text, so the replacement is never
            // searched itself and "a" to "aa" comes to an end.
            d = matchEnd;
        }
    }
    FreeAndNull(&piece);
    if (out) out[used] = 0;
    return out;
}

// Changes the entered text, also if the match was made on the display text. A whole-cell search
// puts the replacement in place of the entire text. Protection, array formulas and undo are not
// handled here; the callers must do that first. Returns 0 when memory for the new text runs out,
// otherwise the result of SetCellText.
int ReplaceInCell(int sheet, SortedVector* cells, int index)
{
    Cell* cell = (Cell*)cells->items[index];
    const WCHAR* replacement = FindSettings.replaceText ? FindSettings.replaceText : L"";
    WCHAR* text = NULL;
    if (FindSettings.wholeCell) {
        if (!DupString(&text, replacement)) return 0;
    } else {
        text = ReplacedText(cell->inputText ? cell->inputText : L"",
                            FindSettings.findText ? FindSettings.findText : L"", replacement);
        if (!text) return 0;
    }
    // The cell is computed again from its new text, and so is what depends on it.
    return SetCellText(sheet, cell->row, cell->column, text, cell->format, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT);
}

// The array-formula range that holds the cell and reaches outside the
// selection, or NULL.
static const ArrayFormula* ArrayCutBySelection(const GridBody* grid, int row, int column)
{
    for (int i = 0; i < grid->arrayFormulaCount; i++) {
        const CellRange* array = &grid->arrayFormulas[i].range;
        if (!InRange(array, row, column)) continue;
        const CellRange* s = &grid->selection;
        if (array->firstRow < s->firstRow || array->lastRow > s->lastRow || array->firstColumn < s->firstColumn ||
            array->lastColumn > s->lastColumn) {
            return &grid->arrayFormulas[i];
        }
    }
    return NULL;
}

// 1 when the matched cell may not change: a locked cell of a protected sheet
// (after the guard's message), or within a selection a cell of an array that
// the selection cuts through (made active, after the message).
static int RejectReplaceAt(const FindArea* area, const Cell* cell)
{
    SheetRange at = {(int16_t)area->sheet, {cell->row, cell->column, cell->row, cell->column}};
    if (RejectProtectedCellEdit(&at)) return 1;
    // With the whole sheet as the area the selection is only one cell or merged area, so the test
    // would call nearly any larger array cut; it is skipped.
    if (area->wholeSheet || !ArrayCutBySelection(area->grid, cell->row, cell->column)) return 0;
    MoveActiveCellTo(cell->row, cell->column);
    ShowMessage(IDS_ARRAY_PART_CHANGE, MB_OK);
    return 1;
}

// The one undo record of a Replace All: the used area of the sheet, or the
// selection down to the last used row.
static int PushReplaceAllUndo(const FindArea* area)
{
    if (!area->wholeSheet) return PushSelectionUndoWhole(UNDO_REPLACE);
    SheetRange used = {(int16_t)area->sheet,
                       {0, 0, (uint16_t)LastUsedRow(area->sheet), (uint8_t)LastUsedColumn(area->sheet)}};
    return PushRangeUndoWhole(UNDO_REPLACE, &used);
}

// Goes once through the cell vector from its start, without regard to the active cell, the order
// or the direction. Returns 1 only when every match was handled. If the second of three matches is
// rejected, the first stays replaced under its undo record and the result is 0.
int ReplaceAll(HWND owner)
{
    (void)owner;
    Sheet* sheet = ActiveSheet();
    if (!sheet || (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO)) return 0;
    FindArea area = ActiveFindArea();
    // The first match is looked for before anything else, so a search without a match leaves no
    // undo record and no modified mark.
    int index = FindForwardInCells(&area, 0, area.grid->cells.count);
    if (index == area.grid->cells.count) {
        ShowNothingFound();
        return 0;
    }
    int replaced = 0;
    int stopped = 0;
    while (index < area.grid->cells.count) {
        if (RejectReplaceAt(&area, CellOfVector(&area, index))) {
            stopped = 1;
            break;
        }
        // The record is made only once something is about to change.
        if (!replaced && !PushReplaceAllUndo(&area)) return 0;
        if (!ReplaceInCell(area.sheet, &area.grid->cells, index)) {
            stopped = 1;
            // The undo record exists by now, so a failed replacement is treated as a change: the
            // formula bar is refreshed and the workbook marked modified.
            replaced = 1;
            break;
        }
        replaced = 1;
        // Goes on behind the replaced cell, so a replacement that contains the find text is not
        // matched again.
        index = FindForwardInCells(&area, index + 1, area.grid->cells.count);
    }
    if (replaced) {
        RefreshFormulaBar();
        CurrentWorkbook()->modified = 1;
    }
    return !stopped;
}

// Replaces only in the active cell, and only if that cell matches; otherwise it reports that
// nothing was found and does not look further. The undo record comes after the checks, so a
// refused edit leaves none. The result tells whether the replacement succeeded, not whether a next
// match was found.
int ReplaceCurrent(HWND owner, ReplaceNextFlag findNext)
{
    Sheet* sheet = ActiveSheet();
    if (!sheet || (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO)) return 0;
    int sheetIndex = CurrentWorkbook()->activeSheet;
    GridBody* grid = &sheet->grid;
    int index;
    if (!FindCell(&grid->cells, grid->activeCell.row, grid->activeCell.column, &index) ||
        !CellMatchesFind(sheetIndex, (Cell*)grid->cells.items[index])) {
        ShowNothingFound();
        return 0;
    }
    SheetRange active = {(int16_t)sheetIndex,
                         {grid->activeCell.row, grid->activeCell.column, grid->activeCell.row, grid->activeCell.column}};
    if (RejectProtectedCellEdit(&active) || RejectPartialArrayEdit(&active)) return 0;
    if (!PushRangeUndoWhole(UNDO_REPLACE, &active)) return 0;
    int done = ReplaceInCell(sheetIndex, &grid->cells, index);
    RefreshFormulaBar();
    CurrentWorkbook()->modified = 1;
    if (findNext == REPLACE_FIND_NEXT) FindNext(owner, FIND_SILENT);
    return done;
}

// ---------------------------------------------------------------------------
// The Find and Replace dialog
// ---------------------------------------------------------------------------

static const DialogControlText FindDialogTexts[] = {
    // control              string
    {0,                     IDS_FIND_CAPTION},
    {IDC_FIND_LABEL,        IDS_FIND_WHAT},
    {IDC_REPLACE_LABEL,     IDS_FIND_REPLACE_WITH},
    {IDC_FIND_LOOK_IN_LABEL, IDS_FIND_LOOK_IN},
    {IDC_FIND_ORDER_LABEL,  IDS_FIND_SEARCH},
    {IDC_FIND_MATCH_CASE,   IDS_FIND_MATCH_CASE},
    {IDC_FIND_WHOLE_CELL,   IDS_FIND_WHOLE_CELL},
    {IDOK,                  IDS_FIND_NEXT},
    {IDCANCEL,              IDS_FIND_CLOSE},
    {IDC_FIND_REPLACE_ALL,  IDS_FIND_REPLACE_ALL},
};

// The controls that only one of the two forms shows.
static const int FindFormOnly[] = {IDC_FIND_LOOK_IN_LABEL, IDC_FIND_LOOK_IN};
static const int ReplaceFormOnly[] = {IDC_REPLACE_LABEL, IDC_REPLACE_EDIT, IDC_FIND_REPLACE_ALL};

static int IsFindEditEmpty(HWND dialog)
{
    return GetWindowTextLengthW(GetDlgItem(dialog, IDC_FIND_EDIT)) == 0;
}

// Called whenever the find text or the form changes. The Replace button of the Find form only
// switches forms, so an empty find text does not disable it there; a protected sheet disables it
// in both forms. Finding needs only a find text.
void EnableFindButtons(HWND dialog, int replaceMode, int sheetProtected)
{
    int empty = IsFindEditEmpty(dialog);
    EnableDlgItem(dialog, IDOK, empty ? DLG_ITEM_DISABLED : DLG_ITEM_ENABLED);
    int replaceOff = sheetProtected || (replaceMode && empty);
    EnableDlgItem(dialog, IDC_FIND_REPLACE, replaceOff ? DLG_ITEM_DISABLED : DLG_ITEM_ENABLED);
    EnableDlgItem(dialog, IDC_FIND_REPLACE_ALL, sheetProtected || empty ? DLG_ITEM_DISABLED : DLG_ITEM_ENABLED);
}

static int ActiveSheetProtected()
{
    Sheet* sheet = ActiveSheet();
    return sheet && (sheet->grid.viewFlags & SVF_PROTECTED) != 0;
}

// Shows the controls of the form FindSettings.replaceMode names and hides the others.
static void ShowFindForm(HWND dialog)
{
    int replacing = FindSettings.replaceMode;
    for (int id : FindFormOnly) ShowDlgItem(dialog, id, replacing ? DLG_ITEM_HIDDEN : DLG_ITEM_SHOWN);
    for (int id : ReplaceFormOnly) ShowDlgItem(dialog, id, replacing ? DLG_ITEM_SHOWN : DLG_ITEM_HIDDEN);
    // This button belongs to both forms with a different caption, so it is in neither of the two
    // lists.
    SetDlgItemTextWide(dialog, IDC_FIND_REPLACE,
                       LoadUiString(replacing ? IDS_FIND_REPLACE_BUTTON : IDS_FIND_REPLACE_DIALOG_BUTTON));
    EnableFindButtons(dialog, replacing, ActiveSheetProtected());
}

// Relies on the strings of a list having consecutive ids from firstString on; chosen is the
// zero-based position.
static void FillFindList(HWND dialog, int id, UINT firstString, int count, int chosen)
{
    for (int i = 0; i < count; i++) {
        SendDlgItemMessageWide(dialog, id, CB_ADDSTRING, 0, (LPARAM)LoadUiString(firstString + (UINT)i));
    }
    SendDlgItemMessageWide(dialog, id, CB_SETCURSEL, (WPARAM)chosen, 0);
}

static void InitFindDialog(HWND dialog, int replaceMode)
{
    // Set before the controls are filled, because ShowFindForm reads it, as does the EN_CHANGE
    // handler that runs when the edit text changes.
    FindSettings.replaceMode = replaceMode;
    SetDialogTexts(dialog, FindDialogTexts, sizeof FindDialogTexts / sizeof FindDialogTexts[0]);
    SetDlgItemTextWide(dialog, IDC_FIND_EDIT, FindSettings.findText);
    SetDlgItemTextWide(dialog, IDC_REPLACE_EDIT, FindSettings.replaceText);
    // The limit holds for what the user types; it does not shorten a text already set.
    SendDlgItemMessageWide(dialog, IDC_FIND_EDIT, EM_LIMITTEXT, FIND_EDIT_LIMIT, 0);
    SendDlgItemMessageWide(dialog, IDC_REPLACE_EDIT, EM_LIMITTEXT, FIND_EDIT_LIMIT, 0);
    int lookIn = FindSettings.lookIn >= FIND_IN_FORMULAS && FindSettings.lookIn <= FIND_IN_COMMENTS
                     ? FindSettings.lookIn
                     : FIND_IN_FORMULAS;
    // The look-in values start at 1 and the list positions at 0, so one is subtracted here and
    // added again in ReadFindSettings.
    FillFindList(dialog, IDC_FIND_LOOK_IN, IDS_FIND_LOOK_IN_FIRST, 3, lookIn - 1);
    FillFindList(dialog, IDC_FIND_ORDER, IDS_FIND_ORDER_FIRST, 2, FindSettings.order == FIND_BY_COLUMNS ? 1 : 0);
    SetDlgItemCheck(dialog, IDC_FIND_MATCH_CASE, FindSettings.matchCase);
    SetDlgItemCheck(dialog, IDC_FIND_WHOLE_CELL, FindSettings.wholeCell);
    ShowFindForm(dialog);
}

// Fetches both texts before freeing the old ones, so a failure there leaves the settings
// untouched. Empty edits become owned empty strings. The pattern is rebuilt last, since it depends
// on the new find text and the whole-cell choice. Callers go on only after a nonzero result.
int ReadFindSettings(HWND dialog)
{
    WCHAR* find = NULL;
    WCHAR* replace = NULL;
    if (!GetDlgItemWideText(dialog, IDC_FIND_EDIT, &find) || !GetDlgItemWideText(dialog, IDC_REPLACE_EDIT, &replace) ||
        (!find && !DupString(&find, L"")) || (!replace && !DupString(&replace, L""))) {
        FreeAndNull(&find);
        FreeAndNull(&replace);
        return 0;
    }
    FreeAndNull(&FindSettings.findText);
    FreeAndNull(&FindSettings.replaceText);
    FindSettings.findText = find;
    FindSettings.replaceText = replace;
    if (FindSettings.replaceMode) {
        // The look-in list is hidden in this form and a replacement edits the entered text, so the
        // entered text is what gets matched.
        FindSettings.lookIn = FIND_IN_FORMULAS;
    } else {
        LRESULT chosen = SendDlgItemMessageWide(dialog, IDC_FIND_LOOK_IN, CB_GETCURSEL, 0, 0);
        // Without a chosen entry the list answers CB_ERR, which is negative, and formulas are
        // taken.
        FindSettings.lookIn = chosen >= 0 ? (int)chosen + 1 : FIND_IN_FORMULAS;
    }
    LRESULT order = SendDlgItemMessageWide(dialog, IDC_FIND_ORDER, CB_GETCURSEL, 0, 0);
    FindSettings.order = order == 1 ? FIND_BY_COLUMNS : FIND_BY_ROWS;
    // Holding Shift while pressing a button searches backward; the direction is read anew each
    // time.
    FindSettings.direction = GetKeyState(VK_SHIFT) < 0 ? FIND_BACKWARD : FIND_FORWARD;
    FindSettings.matchCase = IsDlgItemChecked(dialog, IDC_FIND_MATCH_CASE);
    FindSettings.wholeCell = IsDlgItemChecked(dialog, IDC_FIND_WHOLE_CELL);
    return BuildFindPattern();
}

// In the Find form the first press only switches to the Replace form; what was typed stays in the
// controls and nothing is replaced. In the Replace form it replaces in the active cell and moves
// to the next match.
static void OnFindReplaceButton(HWND dialog)
{
    if (!FindSettings.replaceMode) {
        FindSettings.replaceMode = 1;
        ShowFindForm(dialog);
        return;
    }
    if (ReadFindSettings(dialog)) ReplaceCurrent(dialog, REPLACE_FIND_NEXT);
}

// The dialog stays open after Find Next and Replace, so the user can step through matches. The
// settings are read at each action, so closing with Cancel drops only what was changed since the
// last one.
INT_PTR CALLBACK FindReplaceDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        InitFindDialog(dialog, lParam ? 1 : 0);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK:
        if (ReadFindSettings(dialog)) FindNext(dialog, FIND_REPORT);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    case IDC_FIND_EDIT:
        if (HIWORD(wParam) == EN_CHANGE) EnableFindButtons(dialog, FindSettings.replaceMode, ActiveSheetProtected());
        return TRUE;
    case IDC_FIND_REPLACE:
        OnFindReplaceButton(dialog);
        return TRUE;
    case IDC_FIND_REPLACE_ALL:
        // Closes only after a complete Replace All; if nothing was found or it stopped early, the
        // dialog stays open.
        if (ReadFindSettings(dialog) && ReplaceAll(dialog)) EndDialog(dialog, IDOK);
        return TRUE;
    }
    return FALSE;
}

// Opens the dialog only on worksheets and macro sheets, the same kinds that the search and replace
// functions accept. The mode chooses which form is shown first.
static void RunFindDialog(int replaceMode)
{
    Sheet* sheet = ActiveSheet();
    if (!sheet || (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO)) return;
    RunCommandDialog(IDD_FIND_REPLACE, FindReplaceDlgProc, replaceMode);
}

void CmdFind(WPARAM command)
{
    (void)command;
    RunFindDialog(0);
}

void CmdReplace(WPARAM command)
{
    (void)command;
    RunFindDialog(1);
}
