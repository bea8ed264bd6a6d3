// Macro commands that change cells: the clipboard, clearing, filling, the
// format of the selection, sorting, and inserting and deleting cells. Each
// drives the engine its menu command uses, with that command's guards, undo
// and messages, and gives FALSE when the command is not available or the
// engine refused (nothing half done), else TRUE. None shows a dialog.
#include "macros/macros.h"
#include "macros/macro_routines.h"
#include "macros/macro_command_arguments.h"
#include "commands/commands.h"
#include "workbook/cell_blocks.h"
#include "workbook/formulas.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "workbook/number_formats.h"
#include "workbook/recalculation.h"
#include "workbook/services.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"
#include "resources/resource_ids.h"

#include <string.h>
#include <wchar.h>

// ---------------------------------------------------------------------------
// Clipboard
// ---------------------------------------------------------------------------

// The paste of COPY and CUT into to_reference: nothing without one; FALSE
// when it lies on a sheet that is not a grid or the paste was refused.
static int PasteIntoReference(const CellValue* to)
{
    if (to->type == VAL_EMPTY) return 1;
    SheetRange destination;
    if (!MacroReferenceRange(to, &destination)) return 0;
    return PasteClipboardOutcome(PASTE_ALL, &destination, PASTE_OP_NONE, PASTE_BLANKS, PASTE_EXTEND_SELECTION) !=
           PASTE_REFUSED;
}

CATALOGUE_ROUTINE(Fn_COPY)
{
    SetLogicalValue(result, 0);
    SheetRange source;
    if (!MacroTargetRange(&args[0], &source)) return;
    // Under a filter only the rows it shows are copied, and a merged area
    // that the filter hides in part cannot be.
    BlockHiddenFlag hidden = HasFilteredRowsInRange(&source) ? BLOCK_SKIP_HIDDEN : BLOCK_KEEP_HIDDEN;
    if (hidden == BLOCK_SKIP_HIDDEN && RejectPartlyHiddenMerge(&source)) return;
    if (!CopyRangeToClipboard(&source, hidden)) return;
    SetLogicalValue(result, PasteIntoReference(&args[1]));
}

CATALOGUE_ROUTINE(Fn_CUT)
{
    SetLogicalValue(result, 0);
    SheetRange source;
    if (!MacroTargetRange(&args[0], &source) || !CutRange(&source)) return;
    SetLogicalValue(result, PasteIntoReference(&args[1]));
}

CATALOGUE_ROUTINE(Fn_PASTE)
{
    SetLogicalValue(result, 0);
    SheetRange destination;
    if (!MacroTargetRange(&args[0], &destination)) return;
    // An empty clipboard pastes nothing and is no refusal.
    PasteOutcome outcome =
        PasteClipboardOutcome(PASTE_ALL, &destination, PASTE_OP_NONE, PASTE_BLANKS, PASTE_EXTEND_SELECTION);
    SetLogicalValue(result, outcome != PASTE_REFUSED);
}

CATALOGUE_ROUTINE(Fn_PASTE_SPECIAL)
{
    SetLogicalValue(result, 0);
    // Into the selection, which the paste does not extend.
    static const CellValue selection = {};
    SheetRange destination;
    if (!MacroTargetRange(&selection, &destination)) return;
    int type = 1, operation = 1;
    if (!MacroNumberArgument(&args[0], &type) || type < 1 || type > 6) type = 1;
    if (!MacroNumberArgument(&args[1], &operation) || operation < 1 || operation > 5) operation = 1;
    PasteBlanksFlag blanks = args[2].type == VAL_LOGICAL && args[2].logical ? PASTE_SKIP_BLANKS : PASTE_BLANKS;
    PasteOutcome outcome =
        PasteClipboardOutcome((PasteType)type, &destination, (PasteOperation)operation, blanks, PASTE_KEEP_SELECTION);
    SetLogicalValue(result, outcome != PASTE_REFUSED);
}

CATALOGUE_ROUTINE(Fn_UNDO)
{
    (void)args;
    CmdUndo(0);
    SetLogicalValue(result, 1);
}

// ---------------------------------------------------------------------------
// Clearing and filling
// ---------------------------------------------------------------------------

CATALOGUE_ROUTINE(Fn_CLEAR)
{
    SetLogicalValue(result, 0);
    if (!MacroGridSheetActive(MACRO_GRID)) return;
    int type = 3;
    MacroNumberArgument(&args[0], &type);
    int cleared = 1;
    switch (type) {
    case 1: cleared = ClearAllInSelection(); break;
    case 2: cleared = ClearFormatsInSelection(); break;
    case 3: cleared = ClearContentsInSelection(); break;
    case 4: cleared = ClearCommentsInSelection(); break;
    default: break;
    }
    SetLogicalValue(result, cleared);
}

static void FillResult(CellValue* result, int undoType, int (*fill)())
{
    SetLogicalValue(result, FillSelectionWithUndo(undoType, fill));
}

CATALOGUE_ROUTINE(Fn_FILL_DOWN)
{
    (void)args;
    FillResult(result, UNDO_FILL_DOWN, FillDownSelection);
}

CATALOGUE_ROUTINE(Fn_FILL_RIGHT)
{
    (void)args;
    FillResult(result, UNDO_FILL_RIGHT, FillRightSelection);
}

CATALOGUE_ROUTINE(Fn_FILL_UP)
{
    (void)args;
    FillResult(result, UNDO_FILL_UP, FillUpSelection);
}

CATALOGUE_ROUTINE(Fn_FILL_LEFT)
{
    (void)args;
    FillResult(result, UNDO_FILL_LEFT, FillLeftSelection);
}

// ---------------------------------------------------------------------------
// Formats of the selection
// ---------------------------------------------------------------------------

// Palette numbers 1 to 56 as workbook palette indexes.
enum { MACRO_PALETTE_FIRST = 1, MACRO_PALETTE_LAST = 56, MACRO_PALETTE_OFFSET = 7 };
enum { AUTOMATIC_BORDER_COLOUR = 64 };

static void SetChange(FormatChangeValue* field, int value)
{
    field->set = 1;
    field->value = value;
}

// The change applied to the selection as Format Cells applies it; the menu
// offers it only on a sheet that is not protected and while no drawing object
// is selected.
static void ApplyMacroFormatChange(const FormatChange* change, CellValue* result)
{
    SetLogicalValue(result, MacroCellsEditable() && ApplyFormatChange(change));
}

CATALOGUE_ROUTINE(Fn_FORMAT_NUMBER)
{
    FormatChange change = {};
    SetLogicalValue(result, 0);
    // A format code is not added for a command that cannot run.
    if (!MacroCellsEditable()) return;
    // The format code is added, or General given, after the out-of-memory box.
    long failures = CountAllocationFailures();
    int id = FindOrAddNumberFormat(args[0].type == VAL_TEXT && args[0].text ? args[0].text : L"");
    if (failures != CountAllocationFailures()) return;
    SetChange(&change.numberFormat, id);
    ApplyMacroFormatChange(&change, result);
}

CATALOGUE_ROUTINE(Fn_ALIGNMENT)
{
    FormatChange change = {};
    int number;
    if (MacroNumberArgument(&args[0], &number) && number >= 1 && number <= 8) SetChange(&change.horizontal, number - 1);
    if (args[1].type == VAL_LOGICAL) SetChange(&change.wrap, args[1].logical ? 1 : 0);
    if (MacroNumberArgument(&args[2], &number) && number >= 1 && number <= 5) SetChange(&change.vertical, number - 1);
    ApplyMacroFormatChange(&change, result);
}

CATALOGUE_ROUTINE(Fn_CELL_PROTECTION)
{
    FormatChange change = {};
    if (args[0].type == VAL_LOGICAL) SetChange(&change.locked, args[0].logical ? 1 : 0);
    if (args[1].type == VAL_LOGICAL) SetChange(&change.hidden, args[1].logical ? 1 : 0);
    ApplyMacroFormatChange(&change, result);
}

// 1 when the text holds the word, letters compared without regard to case.
static int ContainsWordFolded(const WCHAR* text, const WCHAR* word)
{
    int length = (int)wcslen(word);
    for (const WCHAR* p = text; *p; p++) {
        if (_wcsnicmp(p, word, length) == 0) return 1;
    }
    return 0;
}

CATALOGUE_ROUTINE(Fn_FONT_PROPERTIES)
{
    FormatChange change = {};
    if (args[0].type == VAL_TEXT) {
        change.faceSet = 1;
        change.face = args[0].text;
    }
    if (args[1].type == VAL_TEXT) {
        SetChange(&change.bold, ContainsWordFolded(args[1].text, L"굵게"));
        SetChange(&change.italic, ContainsWordFolded(args[1].text, L"기울임꼴"));
    }
    if (args[2].type == VAL_NUMBER) SetChange(&change.height, (int)(args[2].number * 20));
    if (args[3].type == VAL_LOGICAL) SetChange(&change.strikeOut, args[3].logical ? 1 : 0);
    if (args[8].type == VAL_NUMBER) SetChange(&change.underline, args[8].number > 0 ? 1 : 0);
    int colour;
    if (MacroNumberArgument(&args[9], &colour)) {
        if (colour == 0) SetChange(&change.colour, AUTOMATIC_FONT_COLOUR);
        else if (colour >= MACRO_PALETTE_FIRST && colour <= MACRO_PALETTE_LAST)
            SetChange(&change.colour, colour + MACRO_PALETTE_OFFSET);
    }
    ApplyMacroFormatChange(&change, result);
}

CATALOGUE_ROUTINE(Fn_PATTERNS)
{
    FormatChange change = {};
    int number;
    if (MacroNumberArgument(&args[0], &number) && number >= 0 && number <= 18) SetChange(&change.pattern, number);
    if (MacroNumberArgument(&args[1], &number) && number >= MACRO_PALETTE_FIRST && number <= MACRO_PALETTE_LAST)
        SetChange(&change.patternColour, number + MACRO_PALETTE_OFFSET);
    if (MacroNumberArgument(&args[2], &number) && number >= MACRO_PALETTE_FIRST && number <= MACRO_PALETTE_LAST)
        SetChange(&change.background, number + MACRO_PALETTE_OFFSET);
    change.colourSwap = 1;
    ApplyMacroFormatChange(&change, result);
}

static void SetEdge(FormatChange* change, int edge, int style, int colour)
{
    change->edges[edge].set = 1;
    change->edges[edge].style = style;
    change->edges[edge].colour = (uint8_t)colour;
}

// The line of an edge argument and its colour argument: 1 when the edge
// counts, with its style and palette index.
static int BorderLine(const CellValue* edge, const CellValue* colour, int* style, int* index)
{
    int styleNumber = -1, colourNumber = -1;
    int styleGiven = MacroNumberArgument(edge, &styleNumber) && styleNumber >= 0 && styleNumber <= 7;
    int colourGiven = MacroNumberArgument(colour, &colourNumber) && colourNumber >= 0 && colourNumber <= MACRO_PALETTE_LAST;
    if (!styleGiven && !colourGiven) return 0;
    *style = styleGiven ? styleNumber : 1;
    *index = colourGiven && colourNumber > 0 ? colourNumber + MACRO_PALETTE_OFFSET : AUTOMATIC_BORDER_COLOUR;
    return 1;
}

CATALOGUE_ROUTINE(Fn_BORDER)
{
    FormatChange change = {};
    const Sheet* sheet = ActiveSheet();
    int oneRow = 0, oneColumn = 0;
    if (sheet) {
        const CellRange& selection = sheet->grid.selection;
        oneRow = selection.firstRow == selection.lastRow;
        oneColumn = selection.firstColumn == selection.lastColumn;
    }
    // Later edges overwrite what earlier ones set; each side brings the
    // inside lines that run along it.
    static const struct {
        int argument, colourArgument;
        int edge, inside;           // inside -1: the four outer edges
    } sides[] = {
        {2, 8, FORMAT_EDGE_RIGHT, FORMAT_EDGE_INSIDE_VERTICAL},
        {1, 7, FORMAT_EDGE_LEFT, FORMAT_EDGE_INSIDE_VERTICAL},
        {4, 10, FORMAT_EDGE_BOTTOM, FORMAT_EDGE_INSIDE_HORIZONTAL},
        {3, 9, FORMAT_EDGE_TOP, FORMAT_EDGE_INSIDE_HORIZONTAL},
        {0, 6, -1, -1},
    };
    for (const auto& side : sides) {
        int style, colour;
        if (!BorderLine(&args[side.argument], &args[side.colourArgument], &style, &colour)) continue;
        if (side.edge < 0) {
            SetEdge(&change, FORMAT_EDGE_TOP, style, colour);
            SetEdge(&change, FORMAT_EDGE_LEFT, style, colour);
            SetEdge(&change, FORMAT_EDGE_BOTTOM, style, colour);
            SetEdge(&change, FORMAT_EDGE_RIGHT, style, colour);
            continue;
        }
        SetEdge(&change, side.edge, style, colour);
        int alone = side.inside == FORMAT_EDGE_INSIDE_VERTICAL ? oneColumn : oneRow;
        if (!alone) SetEdge(&change, side.inside, style, colour);
    }
    ApplyMacroFormatChange(&change, result);
}

// ---------------------------------------------------------------------------
// Sizing
// ---------------------------------------------------------------------------

CATALOGUE_ROUTINE(Fn_STANDARD_WIDTH)
{
    SetLogicalValue(result, 0);
    if (!MacroCellsEditable()) return;
    if (args[0].type == VAL_NUMBER) SetStandardWidth(CurrentWorkbook()->activeSheet, args[0].number);
    SetLogicalValue(result, 1);
}

// GOAL.SEEK: the search of the Goal Seek dialog, without its status dialog and
// without an undo record: a formula cell whose value is a number, a target,
// and a changing cell that is empty or holds a number.
CATALOGUE_ROUTINE(Fn_GOAL_SEEK)
{
    SetLogicalValue(result, 0);
    GoalSeekRequest request = {};
    if (!MacroSingleCell(&args[0], context, &request.setCell) || args[1].type != VAL_NUMBER ||
        !MacroSingleCell(&args[2], context, &request.changingCell)) {
        return;
    }
    request.target = args[1].number;
    const Cell* formula = FindCellAt(&request.setCell);
    if (!formula || !formula->inputText || formula->inputText[0] != L'=') return;
    EvaluateCell(request.setCell.sheet, (Cell*)formula);
    if (formula->value.type != VAL_NUMBER) return;
    const Cell* changing = FindCellAt(&request.changingCell);
    if (changing && changing->inputText && changing->inputText[0] && changing->value.type != VAL_NUMBER) return;
    if (changing && changing->inputText && changing->inputText[0] == L'=') return;
    if (RejectProtectedCellEdit(&request.changingCell)) return;
    if (!GoalSeek(&request)) return;
    SetLogicalValue(result, 1);
}

// FILTER.SHOW.ALL: every row the AutoFilter hides shown again, as Show All does.
CATALOGUE_ROUTINE(Fn_FILTER_SHOW_ALL)
{
    (void)args;
    if (SheetHasActiveFilter(CurrentWorkbook()->activeSheet)) ShowAllFilter();
    SetLogicalValue(result, 1);
}

// ---------------------------------------------------------------------------
// Sorting
// ---------------------------------------------------------------------------

// A key reference as its offset in the sort range: a column when sorting
// rows, else a row; 0 outside the range; empty: 0 for the first key, else -1.
static int SortKeyOffset(const CellValue* key, int first, int byColumns)
{
    SheetRange area;
    if (!MacroFirstArea(key, &area)) return first ? 0 : -1;
    const CellRange& range = SortSettings.range.range;
    int offset = byColumns ? area.range.firstRow - range.firstRow : area.range.firstColumn - range.firstColumn;
    int size = byColumns ? range.lastRow - range.firstRow : range.lastColumn - range.firstColumn;
    return offset < 0 || offset > size ? 0 : offset;
}

CATALOGUE_ROUTINE(Fn_SORT)
{
    SetLogicalValue(result, 0);
    if (!MacroCellsEditable()) return;
    SetSortRangeFromSelection();
    int number;
    int byColumns = MacroNumberArgument(&args[0], &number) && number != 1;
    if (byColumns) SortSettings.options |= SORT_BY_COLUMNS;
    else SortSettings.options &= ~SORT_BY_COLUMNS;
    for (int i = 0; i < 3; i++) {
        SortSettings.keys[i] = SortKeyOffset(&args[1 + 2 * i], i == 0, byColumns);
        SortSettings.ascending[i] = !MacroNumberArgument(&args[2 + 2 * i], &number) || number == 1;
    }
    if (MacroNumberArgument(&args[7], &number) && number == 0) GuessSortHeader();
    else if (args[7].type == VAL_NUMBER && number == 1) SortSettings.options |= SORT_HEADER;
    else SortSettings.options &= ~SORT_HEADER;
    SortSettings.customOrder = MacroNumberArgument(&args[8], &number) ? number : 1;
    if (args[9].type == VAL_LOGICAL && args[9].logical) SortSettings.options |= SORT_CASE_SENSITIVE;
    else SortSettings.options &= ~SORT_CASE_SENSITIVE;
    SetLogicalValue(result, SortRange());
}

// ---------------------------------------------------------------------------
// Inserting and deleting cells
// ---------------------------------------------------------------------------

// INSERT and EDIT.DELETE: whole rows or columns as they are, else the shift
// (1 across, 2 along, 3 entire rows, 4 entire columns; another number 2).
// Shifting cells is not offered while the sheet has a filter.
static void InsertOrDelete(const CellValue* shift, int isInsert, CellValue* result)
{
    SetLogicalValue(result, 0);
    if (!MacroCellsEditable()) return;
    SheetRange selection = {(int16_t)CurrentWorkbook()->activeSheet, ActiveSheet()->grid.selection};
    static const int choices[] = {IDC_SHIFT_ACROSS, IDC_SHIFT_ALONG, IDC_ENTIRE_ROWS, IDC_ENTIRE_COLUMNS};
    int choice;
    if (IsWholeRows(&selection.range)) {
        choice = IDC_SHIFT_ALONG;
    } else if (IsWholeColumns(&selection.range)) {
        choice = IDC_SHIFT_ACROSS;
    } else {
        int number = 2;
        if (!MacroNumberArgument(shift, &number) || number < 1 || number > 4) number = 2;
        choice = choices[number - 1];
        if (number <= 2 && (ActiveSheet()->grid.filterFlags & 3)) {
            SetLogicalValue(result, 1);
            return;
        }
    }
    SetLogicalValue(result, ApplyInsertDeleteChoice(isInsert ? MainChildWindows.main : NULL, isInsert, choice, &selection));
}

CATALOGUE_ROUTINE(Fn_INSERT)
{
    InsertOrDelete(&args[0], 1, result);
}

CATALOGUE_ROUTINE(Fn_EDIT_DELETE)
{
    InsertOrDelete(&args[0], 0, result);
}
