// What the commands layer offers the window: the menu commands (each a
// CommandHandler of the window's command table), the open workbooks with the
// recent-file list, the guards that every command changing cells asks first,
// the dialog helpers the dialog procedures share, and the small selection and
// editing routines the commands and the view share.
#pragma once

#include "workbook/workbook.h"
#include "workbook/formulas.h"
#include "workbook/services.h"
#include "workbook/wide_text.h"
#include "workbook/cell_blocks.h"

#include <commctrl.h>

// ---------------------------------------------------------------------------
// Command guards
// ---------------------------------------------------------------------------

// Each guard returns 1 when the change is refused, after its message in a box
// owned by the main window (default caption, OK), and 0 when it may go on. The
// range's sheet is an index into the current workbook's sheets.

// Refuses when the sheet is protected and a position of the range (empty ones
// included) has a locked effective format: "Cell is protected.\nUnprotect sheet first."
int RejectProtectedCellEdit(const SheetRange* range);
// Refuses when an array-formula range of the sheet meets the range without lying wholly inside it.
int RejectPartialArrayEdit(const SheetRange* range);
// Refuses when a merged area of the sheet meets the range without lying wholly inside it.
int RejectPartialMergeEdit(const SheetRange* range);
enum MergeWarnFlag { MERGE_SILENT = 0, MERGE_WARN = 1 };
// Refuses when any merged area of the sheet meets the range; the message only with MERGE_WARN.
int RejectMergedCellsInRange(const SheetRange* range, MergeWarnFlag warn);
// Refuses when, for a merged area meeting the range, the part inside the range
// has some but not all of its rows, or of its columns, hidden.
int RejectPartlyHiddenMerge(const SheetRange* range);
// Refuses when the active cell lies in an array-formula range of the active
// sheet (the first in stored order that holds it) that is not exactly the selection.
int RejectActiveCellArrayEdit();
// Refuses when any array-formula range of the sheet meets the range.
int RejectArrayInRange(const SheetRange* range);

// ---------------------------------------------------------------------------
// Selection and editing routines
// ---------------------------------------------------------------------------

// 1 when the selection is one cell or exactly one merged range, else 0.
int IsSingleCellSelection(const GridBody* grid);

// Pushes an undo record of the type for the active sheet's selection, first
// lowered to the last used row for clearing (1), cutting (2) and replacing
// (41); PushRangeUndo's result (0 after the out-of-memory box).
int PushSelectionUndo(int undoType);
// PushSelectionUndo that leaves no half-made record: 1 when the record is on
// the stack whole; 0 after the out-of-memory box with the stack as it was (but
// for the oldest record, dropped to make room).
int PushSelectionUndoWhole(int undoType);
// PushRangeUndo that leaves no half-made record, as PushSelectionUndoWhole.
int PushRangeUndoWhole(int undoType, const SheetRange* range);
// Del and Clear Contents: unless the protection or partial-array guard
// refuses, an undo record "지우기" of the whole selection, then the entered
// texts of its cells removed (records and formats stay) with their array
// formulas and hyperlinks; the grid and formula bar refreshed. Like every
// clear of the selection: 1 when cleared, 0 when refused, off a worksheet or
// macro sheet, or after the out-of-memory box (the sheet as it was).
int ClearContentsInSelection();
// The entered texts of the range's cells removed (records and formats stay)
// with their array formulas and hyperlinks, without guards or undo; the grid
// and formula bar refreshed, the rows refitted.
void ClearRangeContents(const SheetRange* range);
// Clear All: unless the protection or partial-array guard refuses, an undo
// record "지우기" of the whole selection, then its formats, contents and
// comments cleared and the selection taken out of the data validation that
// covers it (a rule's range split around it; a rule left without cells goes).
int ClearAllInSelection();
// Clear Formats: unless the protection guard refuses, an undo record, then
// every cell record of the selection set to format 15 (the column records
// too for whole columns) and the merged areas lying inside it dissolved.
int ClearFormatsInSelection();
// Clear Comments: unless the protection guard refuses, ClearCommentsWithUndo
// of the selection.
int ClearCommentsInSelection();
// An undo record "지우기" of the range, then the comments of its cells deleted.
// Like every clear, one that runs out of memory leaves the sheet as it was
// after the one out-of-memory box.
int ClearCommentsWithUndo(const SheetRange* range);
// Starts editing the active cell in the formula bar (EDIT_EDITING, caret at the
// end of its text) unless the protection or array guard refuses with its message.
void BeginCellEdit();

// ---------------------------------------------------------------------------
// Range utilities
// ---------------------------------------------------------------------------

// The block of filled cells (cells with entered text) around the cell of the
// sheet, grown over filled neighbours (diagonal ones too) and without a last
// row that holds a SUBTOTAL call: 1 and the block in *out; 0 when the cell and
// its neighbours are empty.
int FindCurrentRegion(int sheet, CellAddress cell, CellRange* out);
// A range of several rows (columns) that ends below (right of) the sheet's last
// cell with text ends there instead, never before its first row (column).
void ClipRangeToUsedArea(int sheet, CellRange* range);

// How FormatRangeReference writes a range: the absolute parts as the bits of
// ReferenceFlag, and these.
enum RangeReferenceFlag : uint32_t {
    REF_A1_STYLE = 0x10,        // otherwise R1C1
    REF_WORKBOOK_NAME = 0x20,   // "[file name]" before the sheet name
    REF_EQUALS = 0x40,          // begins with "="
    REF_OWNED_COPY = 0x80,      // a new string the caller frees
    REF_ALL_ABSOLUTE = 0x0F,
    // The forms in use: AutoSum's, Go To's, a defined name's and a chart series'.
    REF_AUTOSUM = REF_A1_STYLE,
    REF_GO_TO = REF_A1_STYLE | REF_ALL_ABSOLUTE,
    REF_DEFINED_NAME = REF_EQUALS | REF_A1_STYLE | REF_ALL_ABSOLUTE,
    REF_CHART_SERIES = REF_OWNED_COPY | REF_EQUALS | REF_A1_STYLE | REF_ALL_ABSOLUTE,
};
// The range as reference text: "=" first with REF_EQUALS; the sheet name and
// "!" unless the range's sheet is -1 (quoted, apostrophes doubled, when the
// name needs it); the first cell, and ":" with the last cell unless the range
// is one cell written the same twice. With REF_OWNED_COPY a new string (NULL
// after the out-of-memory box); otherwise a shared buffer that the next call
// overwrites.
WCHAR* FormatRangeReference(const SheetRange* range, int flags);

// ---------------------------------------------------------------------------
// New chart from the selection
// ---------------------------------------------------------------------------

// Gives a new chart its value-axis gridlines, four new chart fonts (appended
// to the workbook's table each time; those memory does not allow stay font 0)
// and one series from the data sheet's selection: clipped to the used area,
// or the region around a single selected cell; two columns give categories
// and values, more columns over at most two rows the same by rows, one row or
// column the values alone. 1 when the series was made; 0 when the data's
// shape makes none (one cell, three or more rows and columns), the data sheet
// is -1, or memory ran out (after the box).
int InitChartFromSelection(ChartRecord* chart, int dataSheet);

// ---------------------------------------------------------------------------
// Dialog helpers
// ---------------------------------------------------------------------------

// 1 and *out when the control's text (at most 31 characters) is not empty and
// reads as a number under the regional settings; else 0 and *out is not to be used.
int GetDlgItemNumber(HWND dialog, int id, double* out);
enum DlgItemEnableFlag { DLG_ITEM_DISABLED = 0, DLG_ITEM_ENABLED = 1 };
void EnableDlgItem(HWND dialog, int id, DlgItemEnableFlag enable);
enum DlgItemShowFlag { DLG_ITEM_HIDDEN = 0, DLG_ITEM_SHOWN = 1 };
void ShowDlgItem(HWND dialog, int id, DlgItemShowFlag show);
// Gives the edit control the focus with all of its text selected.
void FocusDlgItemText(HWND dialog, int id);
// Shows a stored formula (relative to A1) as the user sees it: a text
// beginning with "=" re-anchored to the active cell; anything else, or a
// failed rewrite, unchanged; NULL as an empty edit.
void SetDlgItemFormula(HWND dialog, int id, const WCHAR* formula);
// A text a dialog gets when it opens: the string-table text for the control
// (0: the dialog's caption).
struct DialogControlText {
    int control;
    UINT text;
};
void SetDialogTexts(HWND dialog, const DialogControlText* texts, int count);
// Runs the dialog template modally with the main window as owner, the open
// workbooks held meanwhile; the dialog's end code (-1 when it could not be made).
INT_PTR RunCommandDialog(int templateId, DLGPROC procedure, LPARAM parameter);
// The WM_COMMAND of a dialog's OK and Cancel: OK runs the reader (which
// copies the dialog's choice out or acts on it) and ends the dialog with
// IDOK, Cancel ends it with IDCANCEL; TRUE for those two, FALSE for any other.
typedef void (*DialogChoiceReader)(HWND dialog);
INT_PTR EndDialogOnButton(HWND dialog, WPARAM wParam, DialogChoiceReader readChoice);
// Reads the control's text into the owned string *text (NULL for an empty
// control, the old string freed); 1, or 0 after the out-of-memory box with
// the old string kept.
int GetDlgItemWideText(HWND dialog, int id, WCHAR** text);
// One page of a command's property sheet: its template, its title in the
// string table, its procedure and its creation parameter (the lParam of the
// PROPSHEETPAGEA the page gets at WM_INITDIALOG).
struct CommandSheetPage {
    int templateId;
    UINT title;
    DLGPROC procedure;
    LPARAM parameter;
};
enum { COMMAND_SHEET_PAGES = 8 };
// Runs a property sheet of at most COMMAND_SHEET_PAGES pages without an Apply
// button, owned by the main window, opening on its first page, the open
// workbooks held meanwhile; caption and titles from the string table in the
// system code page. Its pages tell their caller how it ended.
void RunCommandPropertySheet(UINT caption, const CommandSheetPage* pages, int count);

// ---------------------------------------------------------------------------
// Defined names
// ---------------------------------------------------------------------------

// Reads a name typed for the sheet: blanks, an optional prefix naming that
// sheet ("Sheet1!" when its name needs no quotes, or "'My Sheet'!"), a name of
// A-Z, a-z, "_" and then also 0-9 and ".", blanks. 1 when valid, with the text
// cut after the name, [*start, *end) the name and *scope the sheet when the
// prefix was given, else -1; an empty or blank text gives 1 with start = end.
// 0 for anything else (another sheet's prefix, a prefix alone included).
int ParseDefinedName(int sheet, WCHAR* text, int* start, int* end, int* scope);
// Adds (undo "name 삽입"), replaces (undo "update name") or, with a NULL
// definition, deletes (undo "name 삭제") the current workbook's name for the
// sheet; the sheet's own name of that spelling is the one a workbook-level
// request (scope -1) changes. A definition that refers to a macro sheet makes
// a command macro with the shortcut letter. 1 when done; 0 when there was
// nothing to delete, or after the out-of-memory box with nothing changed.
int DefineName(int sheet, const WCHAR* name, const WCHAR* definition, int shortcut, int scope);
// The Define Name dialog's operations: the list of the names the active sheet
// sees (a sheet's own names followed by a tab and "*"); Add (and OK), which is
// 1 when the dialog may close and 0 after the box of an invalid name; Delete.
void FillNameList(HWND dialog);
int AddNameFromDialog(HWND dialog);
void DeleteNameFromDialog(HWND dialog);
INT_PTR CALLBACK DefineNameDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Find and replace
// ---------------------------------------------------------------------------

enum FindLookIn { FIND_IN_FORMULAS = 1, FIND_IN_VALUES = 2, FIND_IN_COMMENTS = 3 };
enum FindOrder { FIND_BY_ROWS = 1, FIND_BY_COLUMNS = 2 };
enum FindDirection { FIND_FORWARD = 1, FIND_BACKWARD = 2 };
// The search settings, kept for the whole process and shared with the macro
// commands that find and replace.
struct FindSettingsRecord {
    WCHAR* findText;        // owned; NULL before the first search
    WCHAR* pattern;         // owned "*" + find text + "*"; NULL while whole-cell matching is on
    WCHAR* replaceText;     // owned; NULL before the first search
    int32_t matchCase;      // 1: case-sensitive (ASCII letters)
    int32_t wholeCell;      // 1: the whole text must match
    int32_t lookIn;         // FindLookIn
    int32_t replaceMode;    // 1 while the dialog shows its replace form
    int32_t order;          // FindOrder
    int32_t direction;      // FindDirection
};
#define FIND_SETTINGS_INITIAL {NULL, NULL, NULL, 0, 0, FIND_IN_FORMULAS, 0, FIND_BY_ROWS, FIND_FORWARD}
extern FindSettingsRecord FindSettings;
// Frees the texts and puts the initial settings back.
void ResetFindSettings();
// The pattern from the find text (none with whole-cell matching); 0 after the out-of-memory box.
int BuildFindPattern();
// 1 when the text (NULL: none) matches the find text as the settings say.
int MatchFindPattern(const WCHAR* text);
// 1 when the cell's entered text (looking in formulas) or display text (built
// first when it is not valid) matches.
int CellMatchesFind(int sheet, Cell* cell);
enum FindReportFlag { FIND_SILENT = 0, FIND_REPORT = 1 };
// Makes the next match after the active cell active, in the settings' order
// and direction, wrapping round the search area (the active cell comes last):
// 1; 0 when none matches, after "없습니다" with FIND_REPORT.
int FindNext(HWND owner, FindReportFlag report);
// Replaces inside the entered text of the cell at the index of the sheet's
// cell vector; 1, or 0 after the out-of-memory box with the cell as it was.
int ReplaceInCell(int sheet, SortedVector* cells, int index);
// Replaces every match of the search area in the entered texts, with one undo
// record "바꾸기" made before the first change: 1 when done; 0 after
// "없습니다" when nothing matched, or after the message of a locked cell of a
// protected sheet or of an array that the selection cuts through, which
// stops it with the cells it did not reach unchanged.
int ReplaceAll(HWND owner);
enum ReplaceNextFlag { REPLACE_STAY = 0, REPLACE_FIND_NEXT = 1 };
// Replaces in the active cell when it matches (else "없습니다") unless a guard
// refuses, with undo "바꾸기"; then with REPLACE_FIND_NEXT the next match
// becomes active silently. 1 when replaced.
int ReplaceCurrent(HWND owner, ReplaceNextFlag findNext);
// The dialog's buttons: Find Next while the find edit has text; Replace and
// Replace All never on a protected sheet, and not while the edit is empty
// (Replace only in the replace form).
void EnableFindButtons(HWND dialog, int replaceMode, int sheetProtected);
// The dialog's controls into FindSettings (the direction backward while Shift
// is held), then BuildFindPattern; 0 after the out-of-memory box.
int ReadFindSettings(HWND dialog);
INT_PTR CALLBACK FindReplaceDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Insert Function and AutoSum
// ---------------------------------------------------------------------------

// What the function chooser remembers between openings.
struct InsertFunctionSettingsRecord {
    int32_t category;       // the list index last chosen; 0 "모두"
};
extern InsertFunctionSettingsRecord InsertFunctionSettings;
// The argument description as the chooser shows it; a macro function's with
// brackets around the arguments its letters make optional.
void FormatFunctionDescription(const FunctionEntry* entry, WCHAR* out, int capacity);
// The template put between the parentheses: the description without blanks
// and full stops, its commas the regional list separator.
void FormatArgumentTemplate(const FunctionEntry* entry, WCHAR* out, int capacity);
// The run of numbers (cached values, formula results too) right above the
// cell, else right left of it, that AutoSum adds: 1 and the range, or 0.
int FindAutoSumRange(int sheet, CellAddress first, CellRange* out);
// Puts "NAME(" and ")" at the start of the entry in the formula bar, and for a
// function with arguments its template between them with the first argument selected.
void InsertFunctionCall(const FunctionEntry* entry);
// The chooser's function list for the category (0 all; the macro categories
// only on a macro sheet), the two catalogues merged by name; the signature
// "NAME(description)" of the chosen function.
void FillFunctionList(HWND dialog, int category, int macroSheet);
void ShowFunctionSignature(HWND dialog);
// The chooser's record (its WM_INITDIALOG parameter, kept in DWLP_USER): what
// it offers and what OK took.
struct InsertFunctionChoice {
    int macroSheet;                 // 1 on a macro sheet: the macro categories are offered
    const FunctionEntry* chosen;    // NULL = none
};
INT_PTR CALLBACK InsertFunctionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Fill and series
// ---------------------------------------------------------------------------

// Fills the selection of the source's sheet with the source range, which lies
// in it: the source row or column repeated over the selection with relative
// references re-anchored, as by a copy. 0 when done; 1 when the selection
// meets a merged area (after the message) or the copy of the source ran out
// of memory (after the box), with nothing changed. Protection and array
// formulas are not asked about.
int FillFromSourceRange(const SheetRange* source);
// FillFromSourceRange from the active sheet's selection's first row, first
// column, last row or last column; its result (1 also off a worksheet or macro sheet).
int FillDownSelection();
int FillRightSelection();
int FillUpSelection();
int FillLeftSelection();
// A fill command: unless the sheet may not be edited (silently) or the
// selection meets a merged area (the message), an undo record of the type and
// the fill; 1 when filled, 0 when refused or after the out-of-memory box (the
// selection put back from the record).
int FillSelectionWithUndo(int undoType, int (*fill)());

enum SeriesDirection { SERIES_ROWS = 1, SERIES_COLUMNS = 2 };
enum SeriesType { SERIES_LINEAR = 1, SERIES_GROWTH = 2, SERIES_DATE = 3 };
enum SeriesDateUnit { SERIES_DAY = 1, SERIES_WEEKDAY = 2, SERIES_MONTH = 3, SERIES_YEAR = 4 };
// What Fill > Series generates.
struct SeriesRequest {
    int32_t direction;  // SeriesDirection
    int32_t type;       // SeriesType
    int32_t dateUnit;   // SeriesDateUnit, for SERIES_DATE
    int32_t stepGiven;  // 0: the step is 1
    double step;
    int32_t stopGiven;  // 0: the series runs to the selection's edge
    double stop;
};
// Unless the selection meets a merged area (the message shown), an undo record
// "연속 데이터 채우기" of the selection, then from the number in the first cell of
// each row (SERIES_ROWS) or column of the selection the further cells of that
// line written as number texts of 15 digits in the start cell's format: each
// the previous plus the step, times the step, or the date the step's days,
// weekdays, months or years later (whole numbers, the month's overflow carried
// into the year, a day past a month's end into the next month). The line ends
// before a value past the stop value (above it for a step of 0 or more, below
// it for a negative step), a date off the calendar or a number that overflowed.
// Lines whose start holds no number stay as they were. Out of memory (one box)
// leaves the sheet as it was.
void FillSeries(const SeriesRequest* request);
// The step the series dialog offers for the direction: "1" when the selection
// is one line across it, else the difference between the first cell and the
// next one along the direction when both hold numbers, else "1"; NULL when the
// first cell holds no number. A shared buffer the next call overwrites.
const WCHAR* SuggestSeriesStep(int direction);
// Enables or disables the series dialog's four date-unit buttons.
void EnableDateUnitButtons(HWND dialog, DlgItemEnableFlag enable);

// ---------------------------------------------------------------------------
// Go To
// ---------------------------------------------------------------------------

// 1 and the range when the whole text is a reference (with or without a
// sheet name; none means the active sheet) or a defined name that refers to
// one, on a worksheet or macro sheet of the current workbook; else 0.
int ParseGoToReference(const WCHAR* text, SheetRange* out);
// Selects the range on its sheet (-1: the active one), which becomes active,
// with the range's first cell active and shown (with GOTO_SCROLL also the
// pane's top-left cell); the sheet and selection left become the workbook's
// way back (gotoReturn). 1 when done; 0 with nothing changed when the target
// sheet is hidden, the sheet left has no cells, or the entry in progress on it
// could not be committed.
int GoToReference(const SheetRange* range, GoToScrollFlag scroll);

// ---------------------------------------------------------------------------
// Open workbooks and the recent-file list
// ---------------------------------------------------------------------------

enum { RECENT_FILE_COUNT = 9 };
// The recent-file paths, slot 0 first; NULL for an unused slot. The window
// keeps them in the registry between runs.
extern WCHAR* RecentFiles[RECENT_FILE_COUNT];
// Puts the path first in the recent-file list: an entry of the same path (A-Z
// folded) moves up, else a copy goes in and the ninth entry drops out.
void AddRecentFilePath(const WCHAR* path);
// Takes the entry of exactly that path out of the list (the later ones move
// up); nothing when the path is not listed.
void RemoveRecentFilePath(const WCHAR* path);

enum RecentFileFlag { RECENT_FILE_KEEP = 0, RECENT_FILE_ADD = 1 };
// Opens the file into a new current workbook with the reader of its type, or
// makes the open workbook of the same file name (any folder, A-Z folded)
// current. An untouched first "Book1" gives way to the file once it is read.
// With RECENT_FILE_ADD the path goes first in the recent-file list. A workbook
// file read with a defined name "Auto_Open" then has its open macro run
// through the macro services. 1 when opened or made current; 0 after the
// message (an unknown type, a file that cannot be opened, a failed read), with
// the open workbooks as they were.
int OpenWorkbookFile(const WCHAR* path, RecentFileFlag recent);
// Opens the file the command line names (one pair of enclosing double quotes
// removed) as OpenWorkbookFile does, with the recent-file list; 0 without a
// message when no such file can be read.
int OpenCommandLineFile(const WCHAR* commandLine);
// A new workbook from "Book.xlt" beside the program, with the next "Book%d"
// name: 1; without the template, the result of CreateWorkbook(NULL).
int NewWorkbookFromTemplate();
// Frees the open workbook at the index without a question and takes it out
// of the list; the current index follows the workbook it named (the next one
// when it is the one removed, the one before it at the end, -1 when none is left).
void RemoveOpenWorkbook(int index);

// ---------------------------------------------------------------------------
// Closing and saving
// ---------------------------------------------------------------------------

// Closes the current workbook, asking first whether to save a modified one:
// 0 when it was closed; 1 when it stays open (Cancel, or a save that failed
// or was cancelled).
int CloseWorkbook();
// The save question for the current workbook (Yes saves it as File > Save
// does): 1 when it is to stay open (Cancel, or Yes and the save failed or was
// cancelled); else 0.
int ConfirmSaveChanges();

// Saves the current workbook to the path as File > Save does: a path that a
// plain save cannot write (no known type, a template) goes to the Save As
// dialog. 1 when written; 0 when refused, cancelled or failed (after the message).
int SaveWorkbookAskingName(const WCHAR* path);
// The Save As dialog with the path as the proposed name; the chosen list
// entry decides the format. After a save other than a bitmap the workbook
// takes the new path, the title and the recent-file list follow. The result
// of the save; 0 when cancelled or refused (after the message).
int RunSaveAsDialog(const WCHAR* path);

// ---------------------------------------------------------------------------
// The clipboard: cut, copy and paste, and Paste Special
// ---------------------------------------------------------------------------

// The private clipboard format "Cellvane": its presence (with no data) says
// that the Windows clipboard and the internal block belong together.
UINT ClipboardMarkerFormat();
// 1 when a paste into the sheet can do something: a worksheet with no object
// selected, or a macro sheet, and either the internal block with its marker on
// the clipboard, or text there. A block whose marker has gone is dropped.
int CanPaste(int sheet);
// 1 when the sheet has an active filter and the range holds a hidden row or column.
int HasFilteredRowsInRange(const SheetRange* range);
// Makes the internal block from the range (hidden rows and columns left out
// with BLOCK_SKIP_HIDDEN) and puts its text and the marker on the Windows
// clipboard; 1, or 0 after the out-of-memory box with the old block, and the
// clipboard, as they were.
int CopyRangeToClipboard(const SheetRange* range, BlockHiddenFlag hidden);
// Cut: unless a guard refuses, the range copied, an undo record "잘라내기"
// pushed and the range emptied at once; 1 when cut, 0 when refused or when
// memory ran out (after the one box, with the sheet as it was).
int CutRange(const SheetRange* range);

// A growing UTF-16 text; all zero when empty.
struct ClipboardText {
    WCHAR* text;            // owned; NUL-terminated once finished
    int32_t length;         // characters, without the terminator
    int32_t capacity;       // characters allocated
};
// Appends the text (NULL: the terminator); 1, or 0 after the out-of-memory box
// with the buffer freed and emptied.
int AppendClipboardText(ClipboardText* buffer, const WCHAR* text);
enum ClipboardTextSource { CLIPBOARD_DISPLAY_TEXT = 0, CLIPBOARD_ENTERED_TEXT = 1 };
// The block as the clipboard's text: the present cells of each row from the
// range's first column, TAB between columns, CR LF after each row up to the
// row of the last present cell. 1 with the finished text in *out; 0 after the
// out-of-memory box with *out empty.
int RenderCellBlockText(const CellBlock* block, ClipboardTextSource source, ClipboardText* out);
// RenderCellBlockText of the block with the entered texts while the active
// sheet shows formulas, else the displayed ones.
int RenderClipboardText(const CellBlock* block, ClipboardText* text);
// Puts the text on the Windows clipboard as CF_UNICODETEXT and CF_TEXT (the
// system code page) with the marker; 0 when the clipboard could not be opened,
// with the clipboard as it was.
int PutClipboardText(const ClipboardText* text);

enum PasteSelectionFlag { PASTE_KEEP_SELECTION = 0, PASTE_EXTEND_SELECTION = 1 };
// 1 when a block of the range's size fits the destination selection and the
// area it covers passes the protection, array and merge guards; 0 after the
// message ("붙여넣기" caption for the size refusals).
int CheckPasteSize(const CellRange* block, const SheetRange* destination);
// The area a block of the range's size covers when pasted into the selection:
// a single cell tiled over it, a row repeated down it, a column across it,
// else the block's size from its first cell (whole columns down to the
// sheet's last used row or the block's last cell).
SheetRange PasteTargetArea(const CellRange* block, const SheetRange* destination, int lastBlockRow);
// An undo record "붙여넣기" of the area, then the area cleared of what the
// type replaces; 1, or 0 after the out-of-memory box with no record left and
// the sheet unchanged.
int PushPasteUndo(const SheetRange* area, PasteType type);
// Ends a paste begun when CountAllocationFailures was `failures`: one that met
// the out-of-memory box is undone (0); else the workbook is marked modified,
// the view refreshed and, with PASTE_EXTEND_SELECTION, the selection grown
// over the area (1).
int FinishPaste(const SheetRange* destination, const SheetRange* area, PasteSelectionFlag selection, long failures);
// Pastes the internal block into the destination selection by the type,
// operation and blanks flag; 1 when pasted, 0 when there is no block, when it
// was refused (after the message) or when memory ran out (after the one box,
// the sheet as it was, no undo record).
int PasteInternalBlock(PasteType type, const SheetRange* destination, PasteOperation operation,
                       PasteBlanksFlag blanks, PasteSelectionFlag selection);
// Pastes the text as values: one piece per cell, TAB between fields, CR (an LF
// after it skipped) between rows; text beyond 256 fields or 65,536 rows is cut
// off before counting. Results as PasteInternalBlock's; an empty text pastes nothing (0).
int PasteTextIntoRange(const WCHAR* text, int32_t length, const SheetRange* destination,
                       PasteSelectionFlag selection);
// Stores text[first, end) as the cell's entered text (none for an empty
// piece) keeping its effective format; 1, or 0 after the out-of-memory box.
int SetCellFromPastedText(const WCHAR* text, int32_t first, int32_t end, int sheet, int row, int column);
// The text on the Windows clipboard (CF_UNICODETEXT, else CF_TEXT in the
// system code page, each read no further than its block) pasted by
// PasteTextIntoRange; 0 when there is none.
int PasteClipboardText(const SheetRange* destination, PasteSelectionFlag selection);
// The internal block when its marker is on the clipboard, else the
// clipboard's text; a block whose marker has gone is dropped. 1 when there was
// something to paste (it may have been refused), 0 when there was nothing.
int PasteClipboard(PasteType type, const SheetRange* destination, PasteOperation operation, PasteBlanksFlag blanks,
                   PasteSelectionFlag selection);
enum PasteOutcome { PASTE_NOTHING = -1, PASTE_REFUSED = 0, PASTE_DONE = 1 };
// PasteClipboard telling a refused paste (or one that ran out of memory) from
// one with nothing to paste.
PasteOutcome PasteClipboardOutcome(PasteType type, const SheetRange* destination, PasteOperation operation,
                                   PasteBlanksFlag blanks, PasteSelectionFlag selection);
// Puts the bitmap of the active chart sheet's chart, or of the selected chart
// object's, on the Windows clipboard as CF_DIB; nothing when it cannot be made.
void CopyChartSheetBitmap();

// What the Paste Special dialog gathers.
struct PasteSpecialChoices {
    PasteType type;
    PasteOperation operation;
    PasteBlanksFlag blanks;
};
// Runs the Paste Special dialog owned by the main window; 1 with the choices
// on OK, 0 on Cancel.
int RunPasteSpecialDialog(PasteSpecialChoices* choices);

// ---------------------------------------------------------------------------
// Deleting and inserting cells, rows and columns
// ---------------------------------------------------------------------------

// Each range lies on the active sheet of the current workbook. A refusal (its
// message shown) comes before the undo record and leaves the sheet as it was;
// no protection test is made. The result is 1 when done, 0 when refused.

// Deletes the range and moves what lies below it in its columns (right of it
// in its rows) into the gap, with undo "행 삭제" ("열 삭제") for entire rows
// (columns), else "셀 삭제". Deleting rows that hold the AutoFilter's header
// row turns the filter off; deleting columns that cross an active filter is
// refused with its message.
int DeleteRows(const SheetRange* range);
int DeleteColumns(const SheetRange* range);
// Opens a gap of the range's rows (columns) at its first row (column) within
// its columns (rows), with undo "행 삽입" ("열 삽입") for entire rows (columns),
// else "셀 삽입". Refused with "삽입할 공간이 없습니다" (a box owned by the
// owner window) when cells or objects that follow the cells would be pushed
// off the sheet; columns that hold only formatted empty cells there are dropped.
int InsertRows(HWND owner, const SheetRange* range);
int InsertColumns(HWND owner, const SheetRange* range);
// Turns the sheet's AutoFilter or advanced filter off: the criteria and the
// filter arrows go and every row of the filter's range is shown again.
void RemoveSheetFilter(int sheet);
// Shows the hidden rows of the range and brings the view, the volatile
// cells and the object rectangles up to date.
void UnhideRowRange(const SheetRange* range);
// What the dialog shared by Insert > Cells and Edit > Delete does on OK with
// the checked button (IDC_SHIFT_ACROSS to IDC_ENTIRE_COLUMNS) on the range:
// its insert form with isInsert 1, its delete form with 0.
int ApplyInsertDeleteChoice(HWND owner, int isInsert, int choice, const SheetRange* range);
INT_PTR CALLBACK InsertDeleteDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Sorting
// ---------------------------------------------------------------------------

enum SortOption { SORT_HEADER = 1, SORT_CASE_SENSITIVE = 2, SORT_BY_COLUMNS = 4 };
// What a sort is asked to do, kept for the whole process: the dialog opens
// with the last directions and options.
struct SortSettingsRecord {
    int32_t keys[3];        // the key's offset in the range (a column when sorting rows); -1 = not in use (keys 2, 3)
    int32_t ascending[3];   // 1 ascending, 0 descending
    int32_t options;        // SortOption bits
    SheetRange range;       // the range to sort; after a sort with a header, its data lines only
    int32_t customOrder;    // set to 1 by the dialog; sorting does not read it
};
#define SORT_SETTINGS_INITIAL {{0, -1, -1}, {1, 1, 1}, 0, {0, {0, 0, 0, 0}}, 1}
extern SortSettingsRecord SortSettings;
enum SortCaseFlag { SORT_IGNORE_CASE = 0, SORT_MATCH_CASE = 1 };
enum SortOrder { SORT_A_FIRST = 0, SORT_EQUAL = 1, SORT_B_FIRST = 2 };
// The SortOrder of two key cells (NULL: none) in the direction: blanks (no
// cell, no entered text) last either way; then by kind (ascending numbers,
// texts, logicals, errors; descending the reverse) and a text that gives no
// value after those; numbers exactly, texts by UTF-16 units with A-Z folded
// unless SORT_MATCH_CASE, FALSE before TRUE, errors all equal.
int CompareSortCells(const Cell* a, const Cell* b, int ascending, SortCaseFlag sensitivity);
// The settings' range: the active sheet's selection, or the current region
// around a single selected cell (which becomes the selection), clipped to the
// used area.
void SetSortRangeFromSelection();
// Sets the header bit when the range's first two lines differ in kind (all
// numbers, all texts, anything else); clears it for a range of one line.
void GuessSortHeader();
// Sorts the settings' range, lines with equal keys keeping their order, with
// undo "정렬"; moved formulas move their relative references as a copy does,
// comments follow their rows. 1 when it ran; 0 when a guard refused (after
// its message) or memory ran out (after the box, with the sheet as it was and
// no undo record).
int SortRange();
// The display text of the cell as a key's caption: 1 with it in out; 0 with
// an empty out when there is no cell or no text.
int GetSortKeyCaption(int sheet, int row, int column, WCHAR* out, int capacity);
// Lists the first 20 lines of the range as keys in the dialog's three key
// combos (the second and third after "(없음)"), named by their header cells
// when the header box is checked.
void FillSortKeyCombos(HWND dialog);
INT_PTR CALLBACK SortDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// The AutoFilter
// ---------------------------------------------------------------------------

// The entries of a column's filter list: all, Top 10, custom, the values
// (sorted), and, when the column has blank cells, blanks and non-blanks last.
enum FilterListItem { FILTER_ITEM_ALL = 0, FILTER_ITEM_TOP_TEN = 1, FILTER_ITEM_CUSTOM = 2, FILTER_ITEM_FIRST_VALUE = 3 };
// The entries of the custom dialog's operator lists, in their order.
enum CustomFilterEntry {
    CUSTOM_ENTRY_NONE = 0, CUSTOM_ENTRY_EQUAL = 1, CUSTOM_ENTRY_NOT_EQUAL = 2, CUSTOM_ENTRY_GREATER = 3,
    CUSTOM_ENTRY_GREATER_EQUAL = 4, CUSTOM_ENTRY_LESS = 5, CUSTOM_ENTRY_LESS_EQUAL = 6, CUSTOM_ENTRY_BEGINS = 7,
    CUSTOM_ENTRY_NOT_BEGINS = 8, CUSTOM_ENTRY_ENDS = 9, CUSTOM_ENTRY_NOT_ENDS = 10, CUSTOM_ENTRY_CONTAINS = 11,
    CUSTOM_ENTRY_NOT_CONTAINS = 12,
};
// 1 when a cell passes the condition: its display text (NULL when none),
// whether it is blank, and its number when it holds one. Numbers compare as
// numbers when the condition's text reads as one; otherwise = and <> match
// the text as a pattern (* ? ~, any case), <= and >= ask for an equal text.
int TestFilterCondition(const FilterCondition* condition, const WCHAR* text, int blank, int isNumber, double number);
// Shows the active sheet's filter range again and hides every data row that
// fails a column's criterion (the first failing column decides).
void ApplyAutoFilter();
// The Top 10 boundary of the active sheet's filter column from its numbers:
// the count-th largest (smallest), or the share of the range of values for a
// percentage; 0 without numbers.
void SetTopTenThreshold(int column);
// A Top 10 count as typed: below 1 gives 1, above 500 gives 500.
int ClampTopTenCount(double count);
// Puts an AutoFilter on the selection lowered to the used area, or on the
// current region around a single selected cell, with one arrow and one
// criterion per column, and empties the undo stack: 1; 0 when no range was
// found or memory ran out (after the box, with nothing made).
int TurnAutoFilterOn();
// Every criterion cleared and the filter applied again; without an
// AutoFilter, the advanced filter in place removed.
void ShowAllFilter();
// The criterion for a plain entry of the list (all, a value, blanks or non-
// blanks by its position among itemCount entries); 0 after the out-of-memory box.
int SetFilterCriterionToItem(FilterCriterion* criterion, int item, int itemCount, const WCHAR* text);
// The choice of entry `item` of the column's filter list (its list box):
// the criterion it stands for, through the Top 10 or custom dialog where it
// asks for one, then the filter applied. 1 when applied; 0 when a dialog was
// cancelled or nothing could be set.
int ChooseFilterListItem(int column, int item, HWND list);
// The custom dialog's entry showing the condition, with its value text (the
// stars of begins, ends and contains taken off) in value.
int CustomFilterEntryOfCondition(const FilterCondition* condition, WCHAR* value, int capacity);
// The condition an entry and value of the custom dialog stand for (entry 0
// clears it); 1, or 0 after the out-of-memory box with the condition unchanged.
int SetConditionFromCustomEntry(FilterCondition* condition, int entry, const WCHAR* value);
INT_PTR CALLBACK TopTenFilterDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK CustomFilterDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// ---------------------------------------------------------------------------
// Row and column sizing
// ---------------------------------------------------------------------------

// Each range lies on a worksheet or macro sheet of the current workbook, the
// active one but for SetStandardWidth's. Each pushes its undo record first
// (none when the sheet is not there), marks the workbook modified and lays the
// window out again; running out of memory stops at the row or column it met.

// Pushes an undo record of the type for the range's sheet with the range and
// copies of its columns' records; 0 when there is no such sheet.
int PushColumnUndo(int type, const SheetRange* range);
enum ColumnUndoFlag { COLUMNS_NO_UNDO = 0, COLUMNS_PUSH_UNDO = 1 };
// Each column of the range that holds text in the range's rows (cells of a
// merged area over several columns left out) becomes one character wider than
// its widest text, shown and at most 255 characters; undo "열 너비" with
// COLUMNS_PUSH_UNDO. Columns without text keep their width.
void AutoFitColumns(const SheetRange* range, ColumnUndoFlag undo);
// The autofit width in 1/256 character of a text `extent` pixels wide when a
// character is `charWidth` pixels: (extent + 3) / charWidth characters, at most 255.
int ColumnWidthForTextExtent(int extent, int charWidth);
// Hides the range's rows (undo "행 숨기기") or columns ("열 숨기기"), or shows its
// columns again ("열 숨기기 취소"), their sizes kept.
void HideRows(const SheetRange* range);
void HideColumns(const SheetRange* range);
void UnhideColumns(const SheetRange* range);
// Rows of the range `points` high, set by hand and shown (undo "행 높이"); over
// every row the sheet's default height changes instead and every row returns
// to it, hidden rows staying hidden. 0 hides the rows.
void SetRowHeight(const SheetRange* range, double points);
// Columns of the range `characters` wide and shown (undo "열 너비"); 0 hides them.
void SetColumnWidth(const SheetRange* range, double characters);
// The sheet's standard column width in characters (undo "표준 너비"); nothing
// for a value outside 0 to 255.
void SetStandardWidth(int sheet, double characters);

// The three sizing dialogs, in the order of their table.
enum SizingDialogKind {
    SIZING_ROW_HEIGHT = 0,
    SIZING_COLUMN_WIDTH = 1,
    SIZING_STANDARD_WIDTH = 2,
    SIZING_KIND_COUNT = 3
};
// The number a sizing dialog opens with for the active sheet: the active row's
// height in points (column's width in characters) when every row (column) of
// the selection has it, else empty; the standard width always. Whole digits
// and two more significant ones.
void FormatSizingPreset(SizingDialogKind kind, WCHAR* out, int capacity);
// 1 and *value when the text is a number the dialog accepts (0 to 409 points,
// 0 to 255 characters); else 0, which the dialog refuses with its message.
int ReadSizingEntry(SizingDialogKind kind, const WCHAR* text, double* value);
// The dialog's OK: the engine of the kind on the active sheet's selection,
// unless the selection may not be changed (a selected object, a protected sheet).
void ApplySizingEntry(SizingDialogKind kind, double value);
INT_PTR CALLBACK RowHeightDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ColumnWidthDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK StandardWidthDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Goal seek
// ---------------------------------------------------------------------------

// What a goal seek asks for and what it found.
struct GoalSeekRequest {
    SheetRange setCell;         // one cell: the formula
    double target;
    SheetRange changingCell;    // one cell: a value or empty
    double result;              // the formula's value after the search; 0 when not a number
};
enum GoalSeekOutcome {
    GOAL_SEEK_FOUND = 1,        // the formula gives the target
    GOAL_SEEK_NOT_FOUND = 2,    // 100 steps did not reach it: the last value stays
    GOAL_SEEK_NO_EFFECT = 3,    // the formula's value never moved with the changing cell
    GOAL_SEEK_NO_NUMBER = 4,    // no step gave a number
};
// Varies the changing cell by Newton steps until the formula's value meets the
// target and writes the last value into it as a number with its format; a
// GoalSeekOutcome. With GOAL_SEEK_NO_EFFECT and GOAL_SEEK_NO_NUMBER the cell is
// as it was. 0 when the cells do not make a search (no formula cell, the same
// cell twice) or after the out-of-memory box, the cell put back where possible.
int GoalSeek(GoalSeekRequest* request);
// Dialog 1100's checks in order, into the request: 1 when all pass; else 0
// after the failed check's message, its edit focused with the text selected.
int ReadGoalSeekDialog(HWND dialog, GoalSeekRequest* request);
// Dialog 1100 (lParam the request, filled on OK) and 1110 (lParam the request found).
INT_PTR CALLBACK GoalSeekDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK GoalSeekStatusDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Sheet commands
// ---------------------------------------------------------------------------

// 1 when, of the sheets other than the active one, one is shown and one is a
// worksheet (not necessarily the same sheet); else 0.
int CanDeleteActiveSheet();
// Inserts a sheet of the kind (SK_WORKSHEET or SK_MACRO) at the end under the
// first free default name, with undo, and makes it active; 1, or 0 after the message.
int InsertSheetAtEnd(int kind);
// Deletes the active sheet with an undo record that brings it back (its cells,
// row and column records, or its chart); 1, or 0 when CanDeleteActiveSheet fails.
int DeleteSheetWithUndo();
// Hides the active sheet (state 1 hidden, 2 very hidden) with undo and shows
// the next shown sheet; the caller has made sure another sheet is shown.
void SetActiveSheetHidden(int state);
// Shows the hidden sheet with undo and makes it active.
void UnhideSheetWithUndo(int sheet);
// The length of the name in bytes of the system's ANSI code page.
int SheetNameAnsiLength(const WCHAR* name);
// Renames the active sheet with undo, rewriting every text that names it:
// 1, or 0 after the message (owned by the owner window) when the name is
// empty or longer than 31 bytes, holds * / : ? \ [ or ], begins or ends with
// an apostrophe, or is another sheet's name in any case.
int RenameActiveSheet(HWND owner, const WCHAR* name);
enum SheetCopyFlag { SHEET_MOVE = 0, SHEET_COPY = 1 };
// Moves the active sheet before sheet `before` (the sheet count: to the end),
// or puts a copy of it there under the first free default name, which becomes
// active; no undo record, and the records kept follow their sheets. 1, or 0
// for an index out of range or a copy that could not be inserted (after the message).
int MoveOrCopyActiveSheet(int before, SheetCopyFlag copy);
// Gives the active sheet's tab the palette colour (-1 or 0: none).
void SetActiveSheetTabColour(int colour);
INT_PTR CALLBACK MoveCopySheetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK RenameSheetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK UnhideSheetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK TabColorDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The advanced filter
// ---------------------------------------------------------------------------

enum AdvancedFilterMode { ADVANCED_IN_PLACE = 1, ADVANCED_COPY = 2 };
// Filters the list (its first row the field names) by the criteria range when
// one is given (as the database functions match it) and, with unique, drops
// each record equal in every field to an earlier one (as a sort compares
// them, the sort settings' case bit deciding). The active sheet's filter goes
// first. In place (the list on the active sheet) the failing rows are hidden
// and, when any was, the sheet is filtered in place over the list. A copy
// writes the header and the passing records' display texts with their
// formats to the active sheet from copy-to's top-left cell (its sheet is not
// used), cut at row 65,536 and column IV, after the guards on that block and
// an undo record "붙여넣기". 1 when done; 0 when refused (after the message),
// or when memory ran out (after the box, the sheet as it was).
int RunAdvancedFilter(int mode, const SheetRange* list, int criteriaGiven, const SheetRange* criteria,
                      const SheetRange* copyTo, int unique);
INT_PTR CALLBACK AdvancedFilterDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Data validation
// ---------------------------------------------------------------------------

// The rule a validation sheet edits (a copy, owned while the sheet runs) and
// whether the sheet ended with OK; every page's creation parameter.
struct ValidationEdit {
    ValidationRule rule;
    int32_t accepted;
};
// A new rule: every field 0 or none but ignore blank, show input and show error.
void InitValidationRule(ValidationRule* rule);
// How many validation entries of the active sheet have a range meeting the
// selection; *first the index of the first of them, -1 when none.
int FindSelectionValidations(int* first);
// The string ids of the Settings page's two value labels for the type and
// operator (0: empty); 1 when the operator list is enabled for the type.
int GetValidationLabels(int type, int op, UINT* first, UINT* second);
// Shows, hides, labels and enables the Settings page's controls for the rule.
void UpdateValidationLabels(HWND page, const ValidationRule* rule);
// Checks the rule's values as typed at the active cell by its type, setting
// its literal-list flag; 0 when they fit, else the id of the message.
UINT CheckValidationValues(ValidationRule* rule);
// Drops the values the rule's type and operator do not use.
void DropUnusedValidationValues(ValidationRule* rule);
// Puts the edited rule on the active worksheet's selection: an undo record
// "데이터 유효성" first, the selection cut out of every rule, then (unless the
// rule is of any value without texts) its formulas moved to A1 and the rule
// merged with an equal one; the prompt is placed again. Frees the rule's
// texts; 1, or 0 after the out-of-memory box (nothing changed when the record
// could not be made).
int ApplyValidationRule(ValidationRule* rule);
// The property sheet on a copy of entry `entry`'s rule (-1: a new rule), then
// ApplyValidationRule on OK; 1 when a rule was applied.
int EditValidationRule(int entry);
// The icon of the error page for a ValidationErrorStyle (the system's shared icons).
HICON GetValidationStyleIcon(int style);
// The pages 1000, 1020 and 1030; lParam at WM_INITDIALOG is their PROPSHEETPAGE,
// whose lParam is the ValidationEdit.
INT_PTR CALLBACK ValidationSettingsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK InputMessagePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ErrorAlertPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// ---------------------------------------------------------------------------
// View, zoom, frozen panes and protection
// ---------------------------------------------------------------------------

// A password's buffer: 255 units and the terminator.
enum { PASSWORD_CAPACITY = 256 };
// The active sheet's zoom in percent (not checked here), after an undo record
// "확대/축소"; the window laid out and the cells' texts rebuilt for it.
void SetSheetZoom(int percent);
// 1 and the whole percent when the text is a number that truncates to 10 to
// 400; else 0, which the zoom dialog refuses with "Zoom percent not 10-400".
int ReadZoomEntry(const WCHAR* text, int* percent);
INT_PTR CALLBACK ZoomDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Freezes the panes of the active worksheet or macro sheet at its active cell
// (the merged area's first cell) with undo "틀 고정": the rows above it and the
// columns left of it, from the scrolling pane's top row and left column, stay
// in view, and the pane scrolls to the cell. On frozen panes it unfreezes
// them (undo "틀 고정 취소") and scrolls back to the frozen area's first cell.
// 1 when done; 0 off a grid sheet, or with the active cell at the pane's top
// left already (nothing frozen, no undo record).
int FreezePanesAtActiveCell();
// Protects (protect 1) or unprotects the sheet: protecting keeps the verifier
// of the password (none for NULL or empty); unprotecting a sheet with a
// verifier needs a password that gives it. A selected object is deselected.
// 1 when the state changed; 0 for a sheet already in that state or a wrong
// password, with nothing changed. No undo record.
int SetSheetProtection(int sheet, int protect, const WCHAR* password);
// 1 and the active sheet's selection when the menu lets its cells be changed:
// a worksheet with no object selected or a macro sheet, not protected; else
// 0. The commands reached by keys that the menu greys ask it first.
int GetEditableSelection(SheetRange* out);

// ---------------------------------------------------------------------------
// The data form
// ---------------------------------------------------------------------------

enum { DATA_FORM_FIELDS = 256 };
// One showing of the data form: the list and the record shown with the
// texts of its fields; owned by the caller while the form is open.
struct DataFormState {
    int32_t sheet;                      // the list's sheet, the active one
    CellRange list;                     // header row r1, first column c1, last record row r2, last column c2
    int32_t currentRow;                 // sheet row of the record shown; r2 + 1 is the new record
    int32_t filling;                    // set while the dialog fills its edits, whose changes are then ignored
    int32_t criteriaMode;               // nonzero while the form shows and edits criteria
    WCHAR* names[DATA_FORM_FIELDS];     // owned display texts of the header cells
    WCHAR* values[DATA_FORM_FIELDS];    // owned: the record's fields as shown and edited; NULL = empty
    int32_t readOnly[DATA_FORM_FIELDS]; // the field is shown as text, not edited
    WCHAR* criteria[DATA_FORM_FIELDS];  // owned; NULL = no criterion for the field
    int32_t fieldCount;                 // c2 - c1 + 1
    int32_t firstShown;                 // the field in the dialog's first visible row
};
enum DataFormDirection { DATA_FORM_PREVIOUS = 0, DATA_FORM_NEXT = 1 };
// What the dialog's buttons and record scroll bar show for the state.
struct DataFormButtons {
    int32_t newEnabled;
    int32_t deleteEnabled;
    int32_t scrollEnabled;
    int32_t scrollMaximum;  // records, and the new record when there is one; minimum 1
    int32_t scrollPosition;
};
// The list around a single selected cell, else the selection clipped to
// the used area, with the header cells' texts as field names and the first
// record current: 1; 0 when the list starts in the last row (no message),
// meets an array formula or a merged area (after the guard's message), or
// memory ran out (after the box). The caller frees the state.
int OpenDataForm(DataFormState* state);
// Frees every string of the state.
void FreeDataFormState(DataFormState* state);
// 1 when no cell of the row in the list's columns has entered text (0 for a
// row beyond the sheet).
int IsListRowEmpty(const DataFormState* state, int row);
// 1 when the list has a new record below it: it ends before the sheet's last
// row and the row below is empty.
int HasNewDataFormRecord(const DataFormState* state);
int IsOnNewDataFormRecord(const DataFormState* state);
// The current record's fields: display texts (formulas and, on a protected
// sheet, locked cells read-only); on the new record empty, or a formula of
// the record above moved down one row, read-only.
void LoadDataFormRecord(DataFormState* state);
// Stores the field's value as the entered text of its cell in the current
// row unless it equals old exactly: 1 when written.
int WriteDataFormCell(DataFormState* state, int field, const WCHAR* old);
// Writes the edited fields of the record (the new record only when a field
// that can be edited holds text, the list then growing by one), refitting the
// row: 1 when something was written. No undo record is pushed.
int WriteDataFormRecord(DataFormState* state);
// Enter: the record written, then the previous record, or the next one (the
// new record after the last when there is one; after an append a fresh new
// record), whose fields are loaded.
void EnterDataFormRecord(DataFormState* state, DataFormDirection direction);
// Moves by records, not above the first nor below the new record (the last
// record when there is none).
void MoveDataFormRecord(DataFormState* state, int distance);
// Deletes the current record, with undo "지우기": the list columns of the
// records below move up one row and the last row of the list is emptied.
// 1 when deleted; 0 on the new record, on a protected sheet, or when memory
// ran out (after the box, the sheet as it was).
int DeleteDataFormRecord(DataFormState* state);
// 1 when the cell of the field in the row meets its criterion, read as typed
// and matched as the database functions match.
int FieldMatchesCriterion(const DataFormState* state, int row, int field);
// 1 when every field with a criterion meets it (no criteria: every record).
int RecordMatchesCriteria(const DataFormState* state, int row);
// Makes the nearest record before (after) the current one that meets the
// criteria current: 1; 0 when none does, the current record kept.
int FindDataFormRecord(DataFormState* state, DataFormDirection direction);
void GetDataFormButtons(const DataFormState* state, DataFormButtons* out);
// "조건" in criteria mode, "새 레코드" on the new record, else "record / records".
void FormatDataFormCounter(const DataFormState* state, WCHAR* out, int capacity);
// The form's dialog; its parameter is the DataFormState.
INT_PTR CALLBACK DataFormDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Conditional formatting
// ---------------------------------------------------------------------------

struct FormatCellsState;
enum { CONDITION_SLOTS = 3 };
// The selection's conditions in three slots: a copy of the first conditional
// format meeting the selection, with each later one keeping only what it
// shares (a colour not shared becomes -1); each slot type 1, operator 1 when
// none meets it. 1, or 0 after the out-of-memory box with the slots empty.
int GatherConditionSlots(FormatCondition slots[CONDITION_SLOTS]);
// Frees the slots' texts and zero-fills them.
void FreeConditionSlots(FormatCondition slots[CONDITION_SLOTS]);
// A stored value as the page shows it: empty for none, "=5" as 5, anything
// else as stored.
const WCHAR* GetConditionDisplayValue(const WCHAR* stored);
// Replaces the slot's text by "=" and the text; 1, or 0 after the box with the slot unchanged.
int PrefixEqualsSign(WCHAR** slot, const WCHAR* text);
// A value as typed at the active cell rewritten in place into its stored form
// (a formula moved to A1; a text quoted; a number, logical or error after
// "="), *hasReferences set when it reads cells; 1, or 0 after the box with the
// typed text left as it was.
int NormalizeConditionValue(WCHAR** slot, int* hasReferences);
// Replaces every conditional format on the active worksheet's selection by the
// slots that hold a condition (values in stored form; moved together): an undo record
// "조건부 서식" first, then the selection cut out of every format and added to
// the one with exactly these conditions. Frees the slots' texts; 1, or 0 after
// the out-of-memory box (nothing changed when no record could be made).
int ApplyConditionSlots(FormatCondition slots[CONDITION_SLOTS]);
// The condition page's operator list, second value and its label shown as
// the page's type and operator lists ask.
void ShowConditionControls(HWND page);
// The restricted Format Cells state from a slot's overrides (only what is set
// is determinate, automatic colour as -1), and the slot's overrides rebuilt
// from the determinate attributes after OK.
void GatherConditionFormat(const FormatCondition* slot, FormatCellsState* state);
void TakeConditionFormat(FormatCondition* slot, const FormatCellsState* state);
// The page the slot's Format button opens the restricted sheet on, by its
// position there: 0 Font, 1 Border, 2 Patterns for the slot's first kind of
// override, 0 when it has none.
int GetConditionFormatPage(const FormatCondition* slot);
// Page 1080 of the conditional-format sheet; its parameter names its slot.
INT_PTR CALLBACK ConditionPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Menu commands: each takes the command id (its low word) it was reached by
// ---------------------------------------------------------------------------

// File > New (110), Open (111), Close (112), Save (113), Save As (114), the
// recent-file items (118 to 126; a file that cannot be opened leaves the list)
// and Exit (127, which asks the main window to close).
void CmdNew(WPARAM command);
void CmdOpen(WPARAM command);
void CmdClose(WPARAM command);
void CmdSave(WPARAM command);
void CmdSaveAs(WPARAM command);
void CmdOpenRecentFile(WPARAM command);
void CmdExit(WPARAM command);
// Edit > Undo (130): while the formula bar is edited, the undo of its edit
// control; else the top undo record applied and popped (ExecuteUndo).
void CmdUndo(WPARAM command);
// Edit > Clear > All (140), Formats (141), Contents (142, also the Del key)
// and Comments (143): the Clear...InSelection engine of each.
void CmdClearAll(WPARAM command);
void CmdClearFormats(WPARAM command);
void CmdClearContents(WPARAM command);
void CmdClearComments(WPARAM command);
// Edit > Cut (131), Copy (132) and Paste (133): while the formula bar is
// edited, its edit control's own; else on a worksheet or macro sheet CutRange,
// a copy of the selection (a chart's bitmap on a chart sheet or with a chart
// object selected) and PasteClipboard of everything into the selection.
void CmdCut(WPARAM command);
void CmdCopy(WPARAM command);
void CmdPaste(WPARAM command);
// Edit > Paste Special (134): the dialog, then PasteInternalBlock of its
// choices into the selection, which grows to what was pasted.
void CmdPasteSpecial(WPARAM command);
// Edit > Fill > Down (135, Ctrl+D), Right (136, Ctrl+R), Up (137) and Left
// (138): nothing where the menu greys them (GetEditableSelection: a protected
// sheet, a selected object); unless the selection meets a merged area (the
// message shown, no undo record), an undo record of the selection, then its
// Fill...Selection engine.
// A fill that runs out of memory leaves the sheet as it was after one box.
void CmdFillDown(WPARAM command);
void CmdFillRight(WPARAM command);
void CmdFillUp(WPARAM command);
void CmdFillLeft(WPARAM command);
// Edit > Fill > Series (139): dialog 810, whose OK runs FillSeries.
void CmdFillSeries(WPARAM command);
// Edit > Delete (144): the selected drawing object removed (no undo record),
// else entire rows or columns deleted, else the dialog's delete form. Insert >
// Cells (160): entire rows inserted, else the dialog's insert form, else (for
// entire columns) columns inserted. Insert > Rows (161) and Columns (162):
// the selection's rows (columns) inserted as entire rows (columns).
void CmdDelete(WPARAM command);
void CmdInsertCells(WPARAM command);
void CmdInsertRows(WPARAM command);
void CmdInsertColumns(WPARAM command);
// Format > Sheet: Gridlines (403, undo "눈금선"), Row and Column Headers
// (404, "행/열 머리글"), Formulas (411, "수식"), the zoom presets 75, 100, 150
// and 200% (405-408) and Other (409, dialog 630), Protect (410: dialog 1120,
// or 1130 for a sheet with a password, then undo "보호"; a wrong password
// leaves no record and says "암호가 잘못되었습니다"); Freeze Panes (420);
// Format > Workbook: the vertical and horizontal scroll bars and the sheet
// tabs (413-415, no undo). Each on a worksheet or macro sheet only, but for
// the workbook switches.
void CmdToggleGridlines(WPARAM command);
void CmdToggleHeaders(WPARAM command);
void CmdToggleFormulas(WPARAM command);
void CmdZoomPreset(WPARAM command);
void CmdZoomOther(WPARAM command);
void CmdProtectSheet(WPARAM command);
void CmdFreezePanes(WPARAM command);
void CmdToggleVerticalScrollBar(WPARAM command);
void CmdToggleHorizontalScrollBar(WPARAM command);
void CmdToggleSheetTabs(WPARAM command);
// Format > Row: Height (391, dialog 460), AutoFit (392, undo "행 높이"), Hide
// (393) and Unhide (394, undo "행 숨기기 취소"); Format > Column: Width (395,
// dialog 470), AutoFit Selection (396), Hide (397), Unhide (398) and Standard
// Width (399, dialog 480). Each acts on the active sheet's selection, and does
// nothing where the menu greys it: off a worksheet or macro sheet, with an
// object selected, on a protected sheet.
void CmdRowHeight(WPARAM command);
void CmdRowAutoFit(WPARAM command);
void CmdHideRows(WPARAM command);
void CmdUnhideRows(WPARAM command);
void CmdColumnWidth(WPARAM command);
void CmdColumnAutoFit(WPARAM command);
void CmdHideColumns(WPARAM command);
void CmdUnhideColumns(WPARAM command);
void CmdStandardWidth(WPARAM command);
// Edit > Go To (149, Ctrl+G) on a worksheet or macro sheet: dialog 590, preset
// with the way back, whose OK (enabled only for a reference ParseGoToReference
// accepts) runs GoToReference.
void CmdGoTo(WPARAM command);
// Insert > Chart > Sheet (164): a new chart sheet at the end, "Chart%d", with
// undo "차트 삽입", its chart made from the selection of the active worksheet
// (else of the first worksheet; with none the chart has no data).
void CmdInsertChartSheet(WPARAM command);
// Insert > Worksheet (163) and Insert > Macro (166): a new sheet at the end.
// Edit > Delete Sheet (145), Edit > Move or Copy Sheet (146, dialog 1050),
// Format > Sheet > Rename (400, dialog 560), Hide (401), Unhide (402, dialog
// 1070) and Tab Colour (412, dialog 1090).
void CmdInsertWorksheet(WPARAM command);
void CmdInsertMacroSheet(WPARAM command);
void CmdDeleteSheet(WPARAM command);
void CmdMoveCopySheet(WPARAM command);
void CmdRenameSheet(WPARAM command);
void CmdHideSheet(WPARAM command);
void CmdUnhideSheet(WPARAM command);
void CmdSheetTabColor(WPARAM command);
// Edit > Find (147) and Edit > Replace (148): the find and replace dialog in its two forms.
void CmdFind(WPARAM command);
void CmdReplace(WPARAM command);
// Insert > Name > Define (168): the Define Name dialog.
void CmdDefineName(WPARAM command);
// Insert > Function (167) and AutoSum (389), both unless the protection or
// partial-array guard refuses on the selection: the function chooser, or a
// SUM over the numbers above or left of the selection, in the formula bar.
void CmdInsertFunction(WPARAM command);
// Command 170 (Ctrl+;) and 171 (Ctrl+Shift+;, Ctrl+.): today's date or the
// time of day as text at the caret of an entry in progress, else as the
// formula bar's whole text of a new entry that Enter stores.
void CmdEnterDate(WPARAM command);
void CmdEnterTime(WPARAM command);
// Command 169: the selection becomes the active cell, and the comment editor
// opens beside it.
void CmdInsertComment(WPARAM command);
// Command 150: edits the active cell of a worksheet or macro sheet in the
// formula bar (BeginCellEdit) unless an entry is already in progress.
void CmdEditCell(WPARAM command);
// Data > Sort (421): the sort dialog on the active worksheet or macro sheet,
// whose OK runs SortRange.
void CmdSort(WPARAM command);
// Data > Filter > AutoFilter (422): the AutoFilter on (TurnAutoFilterOn) or
// off; Show All (423): ShowAllFilter.
void CmdAutoFilter(WPARAM command);
void CmdShowAllFilter(WPARAM command);
// Data > Filter > Advanced Filter (424): its dialog, whose OK runs RunAdvancedFilter.
void CmdAdvancedFilter(WPARAM command);
// Data > Form (425): the data form over the list of the active worksheet or
// macro sheet; a delete asks first.
void CmdDataForm(WPARAM command);
// Format > Data > Goal Seek (427) on a worksheet: dialog 1100, an undo record
// of the changing cell, GoalSeek, and dialog 1110 whose OK keeps the result
// and whose Cancel undoes that record (only while it is still the top one).
void CmdGoalSeek(WPARAM command);
// Format > Data > Validation (426) on a worksheet: the rule meeting the
// selection edited, or a new one (after a question when the selection meets
// two or more rules).
void CmdDataValidation(WPARAM command);
// Format > Conditional Formatting (419) on a worksheet: the three condition
// pages on the selection's conditions, then ApplyConditionSlots on OK.
void CmdConditionalFormatting(WPARAM command);

// ---------------------------------------------------------------------------
// The state shared by the pages of one Format Cells sheet
// ---------------------------------------------------------------------------

// An attribute gathered from the selection: determinate 1 when one value holds
// for the whole selection or the user chose one, 0 when mixed; changed 1 when
// the user set a value other than the gathered one. All 32-bit.
struct FormatAttribute {
    int32_t determinate;
    int32_t changed;
    int32_t value;
};
struct FormatBorderEdge {
    int32_t determinate;
    int32_t changed;
    int32_t style;          // BorderLineStyle
    int32_t colour;         // palette index; 64 automatic
};
// The edges in the order of the Border page and its exemplar.
enum FormatEdge {
    FORMAT_EDGE_TOP = 0, FORMAT_EDGE_LEFT = 1, FORMAT_EDGE_BOTTOM = 2, FORMAT_EDGE_RIGHT = 3, FORMAT_EDGE_INSIDE_VERTICAL = 4,
    FORMAT_EDGE_INSIDE_HORIZONTAL = 5, FORMAT_EDGE_COUNT = 6,
};
// Owned by the caller of the sheet for as long as the sheet runs.
struct FormatCellsState {
    int32_t restricted;             // nonzero: only the Font, Border and Patterns pages
    int32_t numberShown;
    int32_t numberSet;              // the Number page's format is to be applied
    int32_t numberCategory;         // 0-10, the Number page's list order
    int32_t numberDecimals;         // 0-15
    WCHAR numberCode[257];
    int32_t alignmentShown;
    FormatAttribute horizontal, vertical, wrap;
    FormatAttribute merge;          // value 1 when the first cell lies in a merged area
    int32_t faceDeterminate, faceChanged;
    WCHAR face[33];
    FormatAttribute height;         // twips
    FormatAttribute colour;         // palette index, -1 automatic
    FormatAttribute bold, italic, underline, strikeOut;
    FormatBorderEdge edges[FORMAT_EDGE_COUNT];  // by FormatEdge
    FormatAttribute pattern, patternColour, background;
    int32_t protectionShown;
    FormatAttribute locked, hidden;
};

// ---------------------------------------------------------------------------
// Format changes and the Format Cells sheet
// ---------------------------------------------------------------------------

// One attribute of a FormatChange: it changes only while set is nonzero.
struct FormatChangeValue {
    int32_t set;
    int32_t value;
};
struct FormatChangeEdge {
    int32_t set;
    int32_t style;          // BorderLineStyle
    uint8_t colour;         // palette index; 64 automatic
};
// Independent changes of cell formats, applied to a selection. Built zero-filled.
struct FormatChange {
    FormatChangeValue numberFormat;     // number-format id
    FormatChangeValue horizontal;       // 0-7, as XfRecord
    FormatChangeValue wrap;             // bit 0
    FormatChangeValue vertical;         // 0-4, as XfRecord
    FormatChangeValue merge;            // 1 merge the selection, 0 unmerge
    int32_t faceSet;
    const WCHAR* face;                  // not owned
    FormatChangeValue bold, italic, underline, strikeOut;  // 0 or 1 (underline: single)
    FormatChangeValue height;           // twips
    FormatChangeValue colour;           // font colour, palette index; 0x7FFF automatic
    FormatChangeEdge edges[FORMAT_EDGE_COUNT];  // by FormatEdge
    int32_t colourSwap;                 // nonzero: the colour of a solid fill comes as the pattern colour
    FormatChangeValue pattern;          // FillPattern 0-18
    FormatChangeValue patternColour;    // palette index; 64 automatic
    FormatChangeValue background;       // palette index; 65 automatic
    FormatChangeValue locked, hidden;   // bit 0
};

// The new format of the position (row -1 for a whole column's format) of the
// selection from its old one and the change, found or added in the XF table:
// 1 and *out; 0 after the out-of-memory box with *out = old.
int DeriveXf(uint16_t old, uint16_t* out, const FormatChange* change, int row, int column, const CellRange* selection);
// The undo record "셀 서식" of the active sheet's selection, grown by the cells
// beside it whose facing borders the change may clear, with the column records
// of whole columns: 1; 0 after the out-of-memory box with the stack as it was.
int PushFormatUndo(const FormatChange* change);
// Applies the change to the selection of the active sheet with one undo record:
// merging or unmerging, the formats of its positions (whole columns: their
// column formats and existing cells; otherwise every position, empty ones
// made into cells), the facing borders of the cells beside it cleared where
// they disagree. A merge that a partial merged area or array, or on a protected
// sheet a locked cell, forbids is refused with its message: 0 and nothing
// changed. 0 also after the out-of-memory box (before anything changed); else
// 1 (a change that sets nothing pushes no record and changes nothing).
int ApplyFormatChange(const FormatChange* change);

// 1 when the two font faces are equal with A-Z folded.
int SameFontFace(const WCHAR* a, const WCHAR* b);
// Clears the determinate flag of every attribute in which the formats a and b differ.
void MarkFormatDifferences(int a, int b, FormatCellsState* state);
// Fills the state with the common format of the range of the sheet: every flag
// reset, then the values of the first position and, position by position, the
// attributes that differ made indeterminate, the borders gathered from each
// position's own or its neighbours' facing edges. The rows after the last
// row holding a cell (but one) are not visited.
void GatherFormatCellsState(int sheet, const CellRange* range, FormatCellsState* state);
// The change that the state asks for once the sheet closed with OK (the face
// points into the state). 0 when the number format could not be made (after
// the out-of-memory box), with the other attributes still in the change.
int BuildFormatChange(FormatCellsState* state, FormatChange* change);

// ---------------------------------------------------------------------------
// Chart Format sheet and series editing
// ---------------------------------------------------------------------------

// The chart being edited by the Chart Format sheet, and where it opens.
enum ChartFormatPage {
    CHART_PAGE_TYPE = 0, CHART_PAGE_SERIES = 1, CHART_PAGE_TITLES = 2, CHART_PAGE_AXES = 3, CHART_PAGE_LEGEND = 4,
    CHART_PAGE_COUNT = 5,
};
struct ChartFormatRecord {
    ChartRecord edit;       // the deep copy every page edits while the sheet is open; empty otherwise
    int32_t lastPage;       // ChartFormatPage active when the last sheet closed; the next opens there
    int32_t applied;        // 1 once the sheet being run was closed with OK
    int32_t fontCount;      // the workbook's font count when the sheet opened
};
extern ChartFormatRecord ChartFormat;

// The chart Chart Format works on: the active chart sheet's, or that of the
// active worksheet's selected chart object (its index in *objectIndex, else -1); NULL when none.
ChartRecord* FindEditableChart(int* objectIndex);
// Format for a chart: the sheet on a copy of the chart, which replaces the
// chart after OK (the chart redrawn, the workbook modified; no undo record).
// Cancel leaves the chart and the workbook's fonts as they were.
void EditChart();
// Runs the Chart Format sheet on ChartFormat.edit, opening on the last page: 1 after OK.
int RunChartFormatSheet();
// Removes the fonts appended to the current workbook since it had fontCount of them.
void DropFontsAddedSince(int fontCount);

// Stores the typed limits of the axis under its fixed bits: on a logarithmic
// axis a minimum rounded down and a maximum up to powers of ten (1 for 0 or
// less). 0 when accepted; else the message id of the refusal (a fixed
// minimum not below a fixed maximum, a fixed step of 0 or less on a linear axis).
int StoreAxisLimits(ChartAxis* axis, double minimum, double maximum, double unit);
// The number in the edit; 0 when its text is not a number.
double ReadAxisValue(HWND page, int id);
// 1 when control id of the Axes page is enabled for the chart type and axis flags.
int IsAxisControlEnabled(int type, uint32_t categoryFlags, uint32_t valueFlags, int id);
void UpdateAxesControls(HWND page);
void EnableLegendPositions(HWND page);

INT_PTR CALLBACK ChartTypePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ChartSeriesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ChartTitlesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ChartAxesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ChartLegendPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SeriesDataPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SeriesPatternsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SeriesLabelsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// What a page does when it becomes active, and when it is left (0 keeps it, after its message).
typedef void (*ChartPageHandler)(HWND page);
typedef int (*ChartPageLeaveHandler)(HWND page);
// The notifications of a Chart Format page: becoming active stores the page's
// index as the last page; leaving asks the handler; OK marks the sheet applied.
// 1 with the dialog answer in *answer when the notification was one of them.
int HandleChartPageNotify(HWND page, LPARAM lParam, int pageIndex, ChartPageHandler activate,
                          ChartPageLeaveHandler leave, INT_PTR* answer);
// The index of the first checked radio button of count from first; 0 when none.
int ReadCheckedRadio(HWND page, int first, int count);
// Sets count controls from first to the string-table texts from firstText.
void SetPageTexts(HWND page, int first, UINT firstText, int count);
// One page of a property sheet.
struct PropertyPageEntry {
    int templateId;
    DLGPROC procedure;
};
// Runs a modal property sheet without Apply button (caption and page titles
// from the string table, titles consecutive from firstTitle), the open
// workbooks held meanwhile; PropertySheetW's result.
int RunPropertySheetPages(HWND owner, UINT caption, UINT firstTitle, const PropertyPageEntry* pages, int count,
                          int startPage, LPARAM parameter);

// Whether a series text is the values or the categories.
enum SeriesRangeKind { SERIES_CATEGORIES = 0, SERIES_VALUES = 1 };
// The canonical form of a typed series text compiled on the sheet: constants
// as array constants (numbers only for values; labels for categories that mix
// texts with other items), a defined name or array as typed, or references,
// unions and parentheses on one sheet made 3-D and absolute. 1 with the
// owned text in *out (NULL for an empty category text); 0 when the text is
// not valid (an empty value text, a function, two sheets) or memory ran out.
int NormalizeSeriesRangeText(int sheet, const WCHAR* text, SeriesRangeKind kind, WCHAR** out);
// NormalizeSeriesRangeText of the page's edit control on the active sheet.
int NormalizeSeriesRange(HWND page, WCHAR** out, SeriesRangeKind kind, int control);
// Rewrites the items of a constant array's data (header and items, length
// bytes, capacity bytes of room) as numbers or as strings; the new length,
// or 0 when the data is not a whole array or the result does not fit.
int ConvertArrayToNumbers(uint8_t* data, int length, int capacity);
int ConvertArrayToLabels(uint8_t* data, int length, int capacity);
// Removes series index with the trend lines that belong to it, renumbering the
// parents of those after it.
void RemoveChartSeries(ChartRecord* chart, int index);
// A new series for the chart ("Series%d", automatic colours, the first
// series' X labels where series share them): 1, or 0 after the out-of-memory box.
int MakeNewChartSeries(const ChartRecord* chart, ChartSeries* series);
// Stores the series (taking over its texts) at index, or appends it when index
// is the count; gives it the chart's label font when it shows labels; copies
// its X labels to the other series of charts that share them. The 1-based
// index stored at, or 0 after the out-of-memory box.
int StoreChartSeries(ChartRecord* chart, int index, ChartSeries* series);
// The data-label choice the Labels page shows for the stored flags.
int ShownLabelChoice(int type, uint16_t labelFlags);
// The series list of page 660 filled anew, series select chosen.
void FillSeriesNameList(HWND page, int select);
// Runs the series sheet on a new series (index = the count) or a copy of series index, and stores it after OK.
void EditChartSeries(HWND page, int index);
// Runs the series sheet for a new or an existing series: 1 after OK.
int RunSeriesSheet(HWND owner, int isNew);
// Which page a Format Cells sheet opens on, remembered for the process, and
// how the sheet being run ended.
struct FormatCellsSettingsRecord {
    int32_t startPage;      // the page's index in the full sheet (FormatCellsPage)
    int32_t applied;        // 1 once the sheet being run was closed with OK
};
extern FormatCellsSettingsRecord FormatCellsSettings;
enum FormatCellsPage {
    FORMAT_PAGE_NUMBER = 0, FORMAT_PAGE_ALIGNMENT = 1, FORMAT_PAGE_FONT = 2, FORMAT_PAGE_BORDER = 3,
    FORMAT_PAGE_PATTERNS = 4, FORMAT_PAGE_PROTECTION = 5, FORMAT_PAGE_COUNT = 6,
};
// A Format Cells property sheet ready for PropertySheetW: its header, its
// pages (each with the state as its parameter) and the texts they point at.
enum { FORMAT_SHEET_TEXT = 32 };
struct FormatCellsSheet {
    PROPSHEETHEADERW header;
    PROPSHEETPAGEW pages[FORMAT_PAGE_COUNT];
    WCHAR caption[FORMAT_SHEET_TEXT];
    WCHAR titles[FORMAT_PAGE_COUNT][FORMAT_SHEET_TEXT];
};
// Fills the sheet owned by the window: all six pages, or with state->restricted
// only Font, Border and Patterns, opening on the remembered start page (the
// first when the sheet has no page of that index).
void BuildFormatCellsSheet(HWND owner, FormatCellsState* state, FormatCellsSheet* sheet);
// Runs the Format Cells property sheet modally: 1 when it closed with OK.
int RunFormatCellsSheet(HWND owner, FormatCellsState* state);
// 1 when Format > Cells can act on the active sheet: a chart sheet, or a
// worksheet or macro sheet that is not protected; the menu greys it otherwise.
int CanFormatCells();
// Format > Cells (390, Ctrl+1): unless the sheet is protected, the sheet for
// the selection's common format, then its changes applied as one undoable change.
void CmdFormatCells(WPARAM command);

// The page procedures (templates 490, 500, 510, 530, 540, 550). Each page
// shows the state it is given and writes the user's choices back into it
// when it is left; a rejected value keeps its page.
INT_PTR CALLBACK NumberPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AlignmentPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FontPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK BorderPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PatternsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ProtectionPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// Adds the face to the Font page's face list once (vertical faces left out); 1, to go on.
int CALLBACK AddFontFaceEnumProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM page);
// A two-state box checked per value when determinate is positive, else a
// three-state box showing the indeterminate state.
void SetTriStateCheckBox(HWND dialog, int control, int determinate, int value);

// The selection values a picker control holds beside its items, read and set
// with CB_GETCURSEL and CB_SETCURSEL.
enum PickerValue { PICKER_NOTHING = -2, PICKER_AUTOMATIC = -1, PICKER_NONE = -3 };
// Window values of a picker (32-bit each, at these byte offsets).
enum PickerWindowValue {
    PICKER_SELECTION = 0,  // the current selection
    PICKER_OPTION = 4,     // ColorPicker: "없음" offered; BorderPicker: thin styles only
};

// ---------------------------------------------------------------------------
// Format Object sheet
// ---------------------------------------------------------------------------

// The object being edited by the Format Object sheet.
struct ObjectFormatRecord {
    DrawingObject edit;     // the deep copy every page edits while the sheet is open; empty otherwise
    int32_t applied;        // 1 once the sheet being run was closed with OK
    FormatCellsState font;  // the Font page's state for objects that carry text
};
extern ObjectFormatRecord ObjectFormat;
// The Font page's state from the object's font: every attribute determinate.
void FillObjectFontState(const DrawingObject* object, FormatCellsState* state);
// When the Font page changed any attribute, the object's font becomes the
// workbook's font with the page's attributes (found or added): 1; else 0.
int ApplyObjectFontState(DrawingObject* object, const FormatCellsState* state);

// 1 when an autoshape of the shape type takes text (all but 0 and the connectors 32 to 40).
int ShapeTakesText(int shapeType);
// 1 for lines, arcs and the line and connector autoshapes: the objects that carry arrowheads.
int IsLineLikeObject(const DrawingObject* object);
// The page templates of the object's sheet, Macro and Properties last, into
// templates (room for 6); their count, with the caption's string id in *caption.
int ChooseObjectPages(const DrawingObject* object, int* templates, UINT* caption);
// 0 when the text (a leading "=" allowed) is a reference to one cell: on a
// sheet it names, or on the active sheet when that is a worksheet or macro sheet; 1 otherwise.
int CheckLinkReference(const WCHAR* text);
// Nonzero when the text resolves as a range or defined name on the active sheet.
int ParseLinkReference(const WCHAR* text);
// Removes the property whose whole id (flag bits included) is id, freeing the
// block of a vertex or segment list; 1 when one was removed.
int RemoveObjectProperty(DrawingObject* object, uint32_t id);
// The Colors and Lines page's choices (colour picker selections: -1
// automatic, -3 none; arrowheads 0 for none) as properties: fill and line
// unless the object is a line, the arrowheads of line-like objects (0
// removes the property). 1, or 0 after the out-of-memory box.
int StoreObjectColours(DrawingObject* object, int fill, int line, int startArrow, int endArrow);
// A spinner's or scroll bar's numbers as typed, the maximum, step and page at
// most 30,000: 0 when stored; the message id when the maximum is below the minimum.
int StoreControlLimits(DrawingObject* object, unsigned value, unsigned minimum, unsigned maximum, unsigned increment,
                       unsigned page);
// 1 when the Properties page offers "move and size with cells" for the object type.
int CanObjectResizeWithCells(int type);
// Replaces object index of the sheet by the edited copy (taking over what it
// owns): canonical macro, link and input-range texts, a rectangle given text
// made a text box, controls' linked cells written, other option buttons
// cleared, a list without input range at item 0; the workbook marked
// modified and the object redrawn. 1; 0 after the out-of-memory box with the
// copy still the caller's.
int FinishObjectEdit(int sheet, int index, DrawingObject* edited);
// Runs the sheet on the copy: 1 after OK.
int RunObjectFormatSheet(const DrawingObject* object);
// Format for the active worksheet's selected object other than a chart: the
// sheet on a copy, which replaces the object after OK (no undo record).
void EditDrawingObject();
INT_PTR CALLBACK ObjectTextPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK CheckBoxValuePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ListBoxPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DropDownPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ScrollBarPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ColorsLinesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ObjectMacroPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ObjectPlacementPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
