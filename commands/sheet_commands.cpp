// The commands on whole sheets of the current workbook: inserting a worksheet
// or macro sheet, deleting, moving or copying, renaming, hiding and unhiding
// the active sheet and giving its tab a colour. The engines
// (CanDeleteActiveSheet, DeleteSheetWithUndo, SetActiveSheetHidden,
// RenameActiveSheet, MoveOrCopyActiveSheet, UnhideSheetWithUndo,
// SetActiveSheetTabColour) work on the model; dialogs 560, 1050, 1070 and
// 1090 copy between their controls and the engines.
#include "commands/commands.h"
#include "resources/resource_ids.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/drawing_objects.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"
#include "workbook/services.h"
#include "workbook/workbooks.h"

#include <string.h>
#include <wchar.h>

// Carries out the commands on whole sheets of the current workbook, from the menu command through
// an optional dialog to the change in the model. A Cmd function hands its dialog a pointer to a
// local variable, the dialog writes the user's choice there, and the engine runs once the dialog
// has ended with OK. Renaming differs: its dialog calls the engine while still open, so that a
// refused name can be corrected. Engines that save undo data do so before they change the sheet,
// because the old state is gone afterwards. Sheets are addressed by index, so inserting, moving or
// deleting one shifts the numbers of those behind it.
enum { LAST_ROW = 65535, LAST_COLUMN = 255, SHEET_NAME_LIMIT = 31 };

static int IsGridKind(int kind)
{
    return kind == SK_WORKSHEET || kind == SK_MACRO;
}

// The undo record just pushed, given the pusher's result.
static UndoRecord* PushedRecord(int pushed)
{
    // Points into the undo stack's own array, so use the result before another record is pushed.
    // NULL means nothing was recorded, and callers must test for it.
    return pushed && UndoStack.count > 0 ? &UndoStack.records[UndoStack.count - 1] : NULL;
}

// Returns 1 if the sheets that stay include a visible one and a worksheet. These may be two
// different sheets: with a visible chart and a hidden worksheet left over, the deletion is
// allowed. Without a workbook the loop does not run and the result is 0.
int CanDeleteActiveSheet()
{
    const Workbook* book = CurrentWorkbook();
    int shown = 0, worksheet = 0;
    for (int i = 0; book && i < book->sheetCount; i++) {
        if (i == book->activeSheet) continue;
        if (book->sheets[i]->visibility == 0) shown = 1;
        if (book->sheets[i]->kind == SK_WORKSHEET) worksheet = 1;
    }
    return shown && worksheet;
}

// The sheet count, one past the last index, is the insertion position that means the end.
int InsertSheetAtEnd(int kind)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return 0;
    return InsertSheet(book->sheetCount, NULL, kind, SHEET_PUSH_UNDO);
}

int DeleteSheetWithUndo()
{
    // This also covers the case of no workbook, which is why the pointer fetched next is not
    // tested.
    if (!CanDeleteActiveSheet()) return 0;
    Workbook* book = CurrentWorkbook();
    int active = book->activeSheet;
    Sheet* sheet = book->sheets[active];
    if (IsGridKind(sheet->kind)) {
        // The range spans the full grid, rows 0 to 65535 and columns 0 to 255, so the record
        // covers the sheet wherever its cells lie.
        SheetRange whole = MakeSheetRange(active, 0, 0, LAST_ROW, LAST_COLUMN);
        int type = sheet->kind == SK_MACRO ? UNDO_DELETE_MACRO_SHEET : UNDO_DELETE_WORKSHEET;
        // The row, column and formula texts saved below belong to this record, so they depend on
        // the push having succeeded. Without a record they are skipped and the deletion still goes
        // ahead.
        UndoRecord* record = PushedRecord(PushRangeUndo(type, &whole));
        if (record) {
            SaveUndoRowInfo(&whole);
            SaveColumnInfosToUndo(&whole);
            // A reference over a range of sheets that ends on this one ends on
            // its neighbour afterwards; the record keeps the text it had.
            NarrowSheetSpansForDeletion(active, &record->rewritten);
        }
    } else if (sheet->kind == SK_CHART) {
        UndoRecord* record = PushedRecord(PushUndoRecord(active, UNDO_DELETE_CHART));
        // The record gets its own copy of the chart, since the sheet holding the original is about
        // to go.
        if (record) CopyChartRecord(&record->chart, &sheet->chart);
    }
    DeleteActiveSheet();
    return 1;
}

void SetActiveSheetHidden(int state)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return;
    // The record is pushed while the sheet still has its old visibility.
    PushUndoRecord(book->activeSheet, UNDO_HIDE_SHEET);
    HideSheet(book->activeSheet, state);
}

void UnhideSheetWithUndo(int sheet)
{
    Workbook* book = CurrentWorkbook();
    // The index comes from a dialog choice, with -1 meaning none, so it is checked against the
    // workbook before a record is pushed for it.
    if (!book || sheet < 0 || sheet >= book->sheetCount) return;
    PushUndoRecord(sheet, UNDO_UNHIDE_SHEET);
    UnhideSheet(sheet);
}

// Counts the bytes the name takes in the system's ANSI code page, which can exceed its characters:
// on a double-byte code page, 20 two-byte characters give 40. A null or empty name gives 0. If the
// conversion fails, the count of UTF-16 units stands in.
int SheetNameAnsiLength(const WCHAR* name)
{
    if (!name || !*name) return 0;
    // A source length of -1 makes the conversion include the terminating null, so "Sheet1" reports
    // 7 and the name's length is 6.
    int bytes = WideCharToMultiByte(CP_ACP, 0, name, -1, NULL, 0, NULL, NULL);
    return bytes > 0 ? bytes - 1 : (int)wcslen(name);
}

// 1 when no formula could name a sheet of this name: the characters a name
// may not hold, an apostrophe at either end (the quotes of a sheet prefix
// could not be told from it) and square brackets (which name a workbook).
static int SheetNameHasBadCharacters(const WCHAR* name)
{
    size_t length = wcslen(name);
    if (wcspbrk(name, L"*/:?\\[]")) return 1;
    return length > 0 && (name[0] == L'\'' || name[length - 1] == L'\'');
}

// Checks length, then characters, then uniqueness, showing a message and returning 0 at the first
// failure. Nothing in the model has changed by then, so the caller may simply try again with
// another name.
int RenameActiveSheet(HWND owner, const WCHAR* name)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return 0;
    int length = SheetNameAnsiLength(name);
    // A null name has length 0 and is refused by the first test, before wcslen could read it. Both
    // the ANSI bytes and the UTF-16 units must stay within 31.
    if (length < 1 || length > SHEET_NAME_LIMIT || wcslen(name) > SHEET_NAME_LIMIT) {
        ShowOwnedMessage(owner, IDS_SHEET_NAME_LENGTH, MB_OK);
        return 0;
    }
    if (SheetNameHasBadCharacters(name)) {
        ShowOwnedMessage(owner, IDS_SHEET_NAME_CHARACTERS, MB_OK);
        return 0;
    }
    int active = book->activeSheet;
    // The sheet's own name, in another case too, is no clash.
    int length16 = (int)wcslen(name);
    for (int i = 0; i < book->sheetCount; i++) {
        const WCHAR* other = book->sheets[i]->name;
        // The lengths are compared first because the text comparison covers just length16
        // characters; otherwise a new name "Sheet1" would clash with an existing "Sheet10".
        if (i != active && (int)wcslen(other) == length16 && EqualTextNoCase(other, name, length16)) {
            ShowOwnedMessage(owner, IDS_SHEET_NAME_UNIQUE, MB_OK);
            return 0;
        }
    }
    UndoRecord* record = PushedRecord(PushUndoRecord(active, UNDO_RENAME_SHEET));
    RewrittenTexts replaced = {};
    // Formula texts replaced by the rename go to the undo record if there is one, which then keeps
    // them. Otherwise they land in the local list, which is freed on the next line; with a record
    // that list is still empty.
    RenameSheetKeepingTexts(active, name, record ? &record->rewritten : &replaced);
    FreeRewrittenTexts(&replaced);
    RefreshVolatileCells();
    if (MainChildWindows.main) InvalidateRect(MainChildWindows.main, NULL, TRUE);
    RefreshFormulaBar();
    return 1;
}

// Widens the corner to take in the ranges.
static void TakeInRanges(CellAddress* corner, int count, const CellRange* ranges)
{
    for (int i = 0; i < count; i++) {
        if (ranges[i].lastRow > corner->row) corner->row = ranges[i].lastRow;
        if (ranges[i].lastColumn > corner->column) corner->column = ranges[i].lastColumn;
    }
}

// Copies a worksheet or macro sheet into another: cells, array formulas,
// comments, validation, merged areas, column records and conditional formats.
// The area copied reaches the last row and column that cells, row and column
// records, merged areas, comments, validation or conditional formats use.
static void CopySheetCells(int source, int destination)
{
    // The corner's fields are 16 and 8 bits wide, just enough for the last row 65535 and the last
    // column 255.
    CellAddress last = {(uint16_t)LastUsedRow(source), (uint8_t)LastUsedColumn(source)};
    const GridBody* grid = SheetGrid(source);
    // Validation, conditional formats and comments can lie beyond the last used cell, so they may
    // push the corner outwards. With cells up to row 9 and a validation reaching row 49, rows 0 to
    // 49 are copied.
    for (int i = 0; i < grid->validationCount; i++)
        TakeInRanges(&last, grid->validations[i].rangeCount, grid->validations[i].ranges);
    for (int i = 0; i < grid->conditionalFormatCount; i++)
        TakeInRanges(&last, grid->conditionalFormats[i].rangeCount, grid->conditionalFormats[i].ranges);
    for (int i = 0; i < grid->objectCount; i++) {
        const DrawingObject* comment = &grid->objects[i];
        if (comment->type != OT_COMMENT) continue;
        // A comment counts as a range of one cell, the cell it is attached to. Other drawing
        // objects do not widen the area.
        CellRange at = {comment->commentRow, comment->commentColumn, comment->commentRow, comment->commentColumn};
        TakeInRanges(&last, 1, &at);
    }
    SheetRange used = MakeSheetRange(source, 0, 0, last.row, last.column);
    CellBlock block = {};
    // The block starts zeroed and is freed below whether or not it could be made.
    if (MakeCellBlock(&block, &used, BLOCK_KEEP_HIDDEN)) {
        SheetRange target = MakeSheetRange(destination, 0, 0, last.row, last.column);
        PasteBlock(&block, &target, PASTE_ALL, OpenWorkbooks.current, PASTE_MARK_DEPENDENTS, PASTE_OP_NONE,
                   PASTE_BLANKS);
    }
    FreeCellBlock(&block);
}

// Puts the active sheet, or a copy of it, in front of the sheet at index before; the sheet count
// means the end. A copy is a new sheet of the same kind that is then filled from the source, and
// it is inserted without an undo record.
int MoveOrCopyActiveSheet(int before, SheetCopyFlag copy)
{
    Workbook* book = CurrentWorkbook();
    if (!book || before < 0 || before > book->sheetCount) return 0;
    int active = book->activeSheet;
    if (copy == SHEET_COPY) {
        int kind = book->sheets[active]->kind;
        if (!InsertSheet(before, NULL, kind, SHEET_NO_UNDO)) return 0;
        // From -1 to before describes an insertion rather than a move. The source may have
        // shifted: with the active sheet at 2, a copy put before 1 leaves the source at 3, while
        // one put before 3 leaves it at 2. Reading from the old index could hit the new sheet
        // itself.
        SheetReorder inserted = {-1, before};
        RenumberKeptSheetIndexes(&inserted);
        int source = ReorderedSheetIndex(&inserted, active);
        if (IsGridKind(kind)) {
            CopySheetCells(source, before);
        } else if (kind == SK_CHART) {
            ChartRecord chart = {};
            Sheet* made = book->sheets[before];
            // The copy is built in a local record first, so the new sheet's own chart is released
            // only once a replacement exists. The assignment then hands the contents to the sheet,
            // so the local must not be freed as well.
            if (CopyChartRecord(&chart, &book->sheets[source]->chart)) {
                FreeChartRecord(&made->chart);
                made->chart = chart;
            }
        }
        book->modified = 1;
        return 1;
    }
    // Going before itself or before its right-hand neighbour leaves the sheet where it is, which
    // counts as success.
    if (before == active || before == active + 1) return 1;
    // Taking the sheet out moves those to its right down by one. Moving sheet 1 before sheet 4
    // therefore ends at index 3, whereas moving sheet 3 before sheet 1 ends at 1.
    int to = active < before ? before - 1 : before;
    MoveSheet(active, to);
    ScrollSheetTabsToActive();
    if (MainChildWindows.main) InvalidateRect(MainChildWindows.main, NULL, TRUE);
    RefreshFormulaBar();
    return 1;
}

void SetActiveSheetTabColour(int colour)
{
    Sheet* sheet = ActiveSheet();
    if (!sheet) return;
    // The sheet stores 0 for no colour, so the picker's -1 becomes 0; CmdSheetTabColor translates
    // the other way.
    sheet->tabColour = (uint8_t)(colour < 0 ? 0 : colour);
    CurrentWorkbook()->modified = 1;
    if (MainChildWindows.main) InvalidateRect(MainChildWindows.main, NULL, TRUE);
}

// ---------------------------------------------------------------------------
// The dialogs
// ---------------------------------------------------------------------------

// Adds an item to a list box with its value as the item data.
static void AddListItem(HWND dialog, int list, const WCHAR* text, int value)
{
    // The item data is set at the index the list box returns, which holds good even if the list
    // sorts its items. A negative result is an error and leaves nothing to attach the value to.
    LRESULT item = SendDlgItemMessageW(dialog, list, LB_ADDSTRING, 0, (LPARAM)text);
    if (item >= 0) SendDlgItemMessageW(dialog, list, LB_SETITEMDATA, (WPARAM)item, (LPARAM)value);
}

// The value of the list's selected item, or -1 without a selection.
static int SelectedListValue(HWND dialog, int list)
{
    // The list position would not do as a sheet index, because the lists leave some sheets out.
    // With sheet 1 hidden, row 1 of the move list stands for sheet 2.
    LRESULT item = SendDlgItemMessageW(dialog, list, LB_GETCURSEL, 0, 0);
    if (item < 0) return -1;
    return (int)SendDlgItemMessageW(dialog, list, LB_GETITEMDATA, (WPARAM)item, 0);
}

static const DialogControlText MoveCopyTexts[] = {
    {0, IDS_MOVE_COPY_CAPTION},
    {IDC_MOVE_COPY_LABEL, IDS_MOVE_COPY_LABEL},
    {IDC_MOVE_COPY_BEFORE, IDS_MOVE_COPY_BEFORE},
    {IDC_MOVE_COPY_COPY, IDS_MOVE_COPY_COPY},
    {IDOK, IDS_SHEET_DIALOG_OK},
    {IDCANCEL, IDS_SHEET_DIALOG_CANCEL},
};

// What the move/copy dialog chose.
struct MoveCopyChoice {
    int before;             // the sheet index to go before; the sheet count for the end
    SheetCopyFlag copy;
};

static void ReadMoveCopyChoice(HWND dialog)
{
    // The pointer was stored at WM_INITDIALOG and leads to the command's local variable, which
    // outlives the dialog.
    MoveCopyChoice* choice = (MoveCopyChoice*)GetWindowLongPtrW(dialog, DWLP_USER);
    choice->before = SelectedListValue(dialog, IDC_MOVE_COPY_LIST);
    choice->copy = IsDlgButtonChecked(dialog, IDC_MOVE_COPY_COPY) == BST_CHECKED ? SHEET_COPY : SHEET_MOVE;
}

INT_PTR CALLBACK MoveCopySheetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        SetDialogTexts(dialog, MoveCopyTexts, (int)(sizeof MoveCopyTexts / sizeof MoveCopyTexts[0]));
        const Workbook* book = CurrentWorkbook();
        for (int i = 0; book && i < book->sheetCount; i++) {
            if (book->sheets[i]->visibility == 0) AddListItem(dialog, IDC_MOVE_COPY_LIST, book->sheets[i]->name, i);
        }
        // The closing entry carries the sheet count as its value, which MoveOrCopyActiveSheet
        // takes as the end.
        AddListItem(dialog, IDC_MOVE_COPY_LIST, LoadUiString(IDS_MOVE_COPY_END), book ? book->sheetCount : 0);
        SendDlgItemMessageW(dialog, IDC_MOVE_COPY_LIST, LB_SETCURSEL, 0, 0);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    return EndDialogOnButton(dialog, wParam, ReadMoveCopyChoice);
}

static const DialogControlText RenameTexts[] = {
    {0, IDS_RENAME_SHEET_CAPTION},
    {IDC_RENAME_SHEET_LABEL, IDS_RENAME_SHEET_LABEL},
    {IDOK, IDS_SHEET_DIALOG_OK},
    {IDCANCEL, IDS_SHEET_DIALOG_CANCEL},
};

INT_PTR CALLBACK RenameSheetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    if (message == WM_INITDIALOG) {
        SetDialogTexts(dialog, RenameTexts, (int)(sizeof RenameTexts / sizeof RenameTexts[0]));
        SendDlgItemMessageW(dialog, IDC_RENAME_SHEET_EDIT, EM_LIMITTEXT, SHEET_NAME_LIMIT, 0);
        const Sheet* sheet = ActiveSheet();
        SetDlgItemTextW(dialog, IDC_RENAME_SHEET_EDIT, sheet ? sheet->name : L"");
        FocusDlgItemText(dialog, IDC_RENAME_SHEET_EDIT);
        // FALSE keeps the focus just given to the edit field; TRUE would let the system set it to
        // the default control.
        return FALSE;
    }
    if (message != WM_COMMAND) return FALSE;
    int id = LOWORD(wParam);
    if (id == IDOK) {
        // Room for 31 characters and the terminating null, matching the limit set on the edit
        // field. That limit counts characters, so RenameActiveSheet still has to check the ANSI
        // length.
        WCHAR name[SHEET_NAME_LIMIT + 1] = {};
        GetDlgItemTextW(dialog, IDC_RENAME_SHEET_EDIT, name, SHEET_NAME_LIMIT + 1);
        // A refusal has shown its message; the dialog stays for another try.
        if (RenameActiveSheet(dialog, name)) EndDialog(dialog, IDOK);
    } else if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
    } else {
        return FALSE;
    }
    return TRUE;
}

static const DialogControlText UnhideTexts[] = {
    {0, IDS_UNHIDE_SHEET_CAPTION},
    {IDC_UNHIDE_SHEET_LABEL, IDS_UNHIDE_SHEET_LABEL},
    {IDOK, IDS_SHEET_DIALOG_OK},
    {IDCANCEL, IDS_SHEET_DIALOG_CANCEL},
};

static void ReadUnhideChoice(HWND dialog)
{
    *(int*)GetWindowLongPtrW(dialog, DWLP_USER) = SelectedListValue(dialog, IDC_UNHIDE_SHEET_LIST);
}

INT_PTR CALLBACK UnhideSheetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        SetDialogTexts(dialog, UnhideTexts, (int)(sizeof UnhideTexts / sizeof UnhideTexts[0]));
        const Workbook* book = CurrentWorkbook();
        // Very hidden sheets (state 2) are not offered.
        for (int i = 0; book && i < book->sheetCount; i++) {
            if (book->sheets[i]->visibility == 1) AddListItem(dialog, IDC_UNHIDE_SHEET_LIST, book->sheets[i]->name, i);
        }
        // With no hidden sheet the list is empty and nothing gets selected, so the choice reads as
        // -1 and CmdUnhideSheet does nothing.
        SendDlgItemMessageW(dialog, IDC_UNHIDE_SHEET_LIST, LB_SETCURSEL, 0, 0);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    return EndDialogOnButton(dialog, wParam, ReadUnhideChoice);
}

static const DialogControlText TabColourTexts[] = {
    {0, IDS_TAB_COLOUR_CAPTION},
    {IDC_TAB_COLOUR_LABEL, IDS_TAB_COLOUR_LABEL},
    {IDOK, IDS_SHEET_DIALOG_OK},
    {IDCANCEL, IDS_SHEET_DIALOG_CANCEL},
};

// The colour picker holds a palette index, or -1 for automatic (no colour).
enum { PICKER_AUTOMATIC_COLOUR = -1 };

static void ReadTabColourChoice(HWND dialog)
{
    *(int*)GetWindowLongPtrW(dialog, DWLP_USER) =
        (int)SendDlgItemMessageW(dialog, IDC_TAB_COLOUR_PICKER, CB_GETCURSEL, 0, 0);
}

INT_PTR CALLBACK TabColorDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        SetDialogTexts(dialog, TabColourTexts, (int)(sizeof TabColourTexts / sizeof TabColourTexts[0]));
        int colour = *(int*)lParam;
        // A colour of -1 clears the selection, and reading it back without a selection gives -1
        // again, so automatic survives the round trip.
        SendDlgItemMessageW(dialog, IDC_TAB_COLOUR_PICKER, CB_SETCURSEL, (WPARAM)colour, 0);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    return EndDialogOnButton(dialog, wParam, ReadTabColourChoice);
}

// ---------------------------------------------------------------------------
// The commands
// ---------------------------------------------------------------------------

void CmdInsertWorksheet(WPARAM command)
{
    (void)command;
    InsertSheetAtEnd(SK_WORKSHEET);
}

void CmdInsertMacroSheet(WPARAM command)
{
    (void)command;
    InsertSheetAtEnd(SK_MACRO);
}

void CmdDeleteSheet(WPARAM command)
{
    (void)command;
    DeleteSheetWithUndo();
}

void CmdMoveCopySheet(WPARAM command)
{
    (void)command;
    if (!CurrentWorkbook()) return;
    // Starts as no choice. An OK without a selected row also leaves before at -1, and the command
    // then stops.
    MoveCopyChoice choice = {-1, SHEET_MOVE};
    if (RunCommandDialog(IDD_MOVE_COPY_SHEET, MoveCopySheetDlgProc, (LPARAM)&choice) != IDOK || choice.before < 0)
        return;
    MoveOrCopyActiveSheet(choice.before, choice.copy);
}

void CmdRenameSheet(WPARAM command)
{
    (void)command;
    if (!CurrentWorkbook()) return;
    RunCommandDialog(IDD_RENAME_SHEET, RenameSheetDlgProc, 0);
}

void CmdHideSheet(WPARAM command)
{
    (void)command;
    // State 1 is the one the unhide dialog lists, so the user can bring the sheet back; state 2
    // would keep it off that list.
    SetActiveSheetHidden(1);
}

void CmdUnhideSheet(WPARAM command)
{
    (void)command;
    if (!CurrentWorkbook()) return;
    int chosen = -1;
    if (RunCommandDialog(IDD_UNHIDE_SHEET, UnhideSheetDlgProc, (LPARAM)&chosen) != IDOK || chosen < 0) return;
    UnhideSheetWithUndo(chosen);
}

void CmdSheetTabColor(WPARAM command)
{
    (void)command;
    const Sheet* sheet = ActiveSheet();
    if (!sheet) return;
    // Passed by address, this is both the picker's starting value and the place its result is
    // written.
    int colour = sheet->tabColour ? (int)sheet->tabColour : (int)PICKER_AUTOMATIC_COLOUR;
    if (RunCommandDialog(IDD_TAB_COLOUR, TabColorDlgProc, (LPARAM)&colour) != IDOK) return;
    SetActiveSheetTabColour(colour);
}
