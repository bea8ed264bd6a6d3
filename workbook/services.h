// What the model asks of the layers above it: the view, the drawing code, the
// formula compiler, the function library and the macro runner. Each is a
// table of function pointers that its layer installs at start-up; until then
// the table holds null services that do nothing (each entry says what it does
// without its layer), so the model runs and is tested on its own.
#pragma once

#include "workbook/workbook.h"
#include "workbook/formulas.h"

// Puts the table (NULL: the null one) in the place of the installed one and
// returns the one it replaces; every Install... below is this.
template <typename Table>
Table InstallServiceTable(Table* installed, const Table* table, const Table& null)
{
    Table previous = *installed;
    *installed = table ? *table : null;
    return previous;
}

// ---------------------------------------------------------------------------
// The view
// ---------------------------------------------------------------------------

// The main window and the children the model talks to; the view fills them in
// when it creates its windows, and each is NULL while absent.
struct MainChildWindowSet {
    HWND main;          // owner of every message box; its default font measures text
    HWND formulaBar;    // the formula-bar edit control
    HWND toolbar;
    HWND rebar;         // holds the toolbar and formula-bar bands; the sheet area starts below it
};
extern MainChildWindowSet MainChildWindows;

enum { CMD_SAVE = 113, CMD_UNDO = 130 };

// Zoom-dependent metrics of the view, for the zoom they were computed at. The
// model reads them; UpdateGridMetrics and the view's layout set them.
struct GridMetricsRecord {
    int32_t charWidth;          // pixels of "0" in the main window's default font x zoom / 100, rounded;
                                // doubled by the view's layout while the sheet shows formulas
    int32_t columnUnit;         // one character of column width in 1/1024 pixel: the width of "0" in
                                // the current workbook's font 0, measured in twips and not rounded to
                                // pixels, x the horizontal pixels per inch at the zoom / 1440
                                // (charWidth x 1024 without a workbook); doubled with charWidth
    int32_t lineHeight;         // that font's character height x zoom / 100, rounded, plus 1
    int32_t pixelsPerInchX;     // the screen's x zoom / 100, rounded
    int32_t pixelsPerInchY;
    int32_t zoom;               // percent the values above belong to; 0 = not computed yet
    int32_t cellAreaLeft;       // pixel edges of the main window's cell area; 0 without a window
    int32_t cellAreaTop;
    int32_t cellAreaRight;
    int32_t cellAreaBottom;
    RECT cellArea;              // the same edges as one rectangle
    int32_t gridAreaBottom;     // pixel bottom of the grid area, kept by the view's layout
    int32_t clientAreaBottom;   // pixel bottom of the client area above the status bar
};
extern GridMetricsRecord GridMetrics;
// Recomputes the zoom-dependent metrics for the active sheet's zoom (100 without
// one) when they were made for another zoom or another default font of the
// current workbook; measures the main window's default font (the screen's
// while there is no window) and the workbook's font 0.
void UpdateGridMetrics();

// How the formula bar is being used; undo, pasting and the view read and set it.
enum EditModeState : int32_t {
    EDIT_NONE = 0,      // the bar shows the active cell's text
    EDIT_ENTERING = 1,  // typing into the grid started an entry: the arrow keys commit it and move
    EDIT_EDITING = 2,   // a click into the bar, F2 or Edit Cell: the arrow keys move the caret
};
extern EditModeState EditMode;

// The scroll ranges that the view sends its scroll controls again at the next
// paint, which clears them: set by a layout and by a change of the active
// sheet's used rows or columns (undo, pasting, shifting, clearing).
struct ScrollRangeStaleRecord {
    int32_t rows;       // 1 when the vertical range is out of date
    int32_t columns;    // 1 when the horizontal range is out of date
};
extern ScrollRangeStaleRecord ScrollRangeStale;

// The window side of the view's refreshes. The null services change no window.
struct ViewServiceTable {
    void (*refreshFormulaBar)();        // shows the active cell's text in the formula bar again
    void (*layoutMainWindow)();         // lays out the panes and scroll bars for the active sheet
    // Moves the current workbook's first visible tab so that the active
    // sheet's tab shows, and repaints the tabs. The null service moves none.
    void (*scrollSheetTabsToActive)();
    void (*enableToolbarCommand)(int command, int enable);
    void (*endFormulaBarEdit)();        // leaves the formula bar and gives the main window the focus
    void (*invalidateGridArea)();       // repaints the cell area of the main window
    void (*showValidationPrompt)();     // brings the list arrow and input prompt in line with the active cell
    void (*getSheetAreaRect)(RECT* out);  // the client rectangle below the rebar; empty without a window
    void (*updateMainTitle)();          // shows the current workbook's file name in the window title
    // Commits the entry in progress before another sheet becomes active: 1
    // when the change may go on, 0 when the entry was refused (after its
    // message) and stays in the formula bar. The null service commits nothing
    // and lets every change go on.
    int (*finishCellEntry)();
    // Selects the range of the active sheet with its first cell active and
    // brought into view; with scroll nonzero its first row and column also
    // become the top row and left column of the scrolling pane. The null
    // service stores the selection, the active cell and with scroll the
    // scroll origin in the active sheet.
    void (*goToRange)(const CellRange* range, int scroll);
    // Makes the range the active sheet's selection (grown over the merged
    // areas it meets), the active cell kept, and repaints what left or joined
    // it. The null service stores the range in the active sheet.
    void (*selectRange)(const CellRange* range);
    // Makes the cell of the active sheet the single selected, active cell,
    // scrolled into view. The null service sets the selection and the active
    // cell and paints nothing.
    void (*selectSingleCell)(int row, int column);
    // Makes the cell of the active sheet active inside the selection, which
    // stays, scrolls it into view and repaints the selection. The null service
    // sets the active cell.
    void (*moveActiveCellTo)(int row, int column);
};
extern ViewServiceTable ViewServices;
// The table of null services, which InstallViewServices(NULL) puts back.
extern const ViewServiceTable NullViewServices;
// Installs the view's table (NULL: the null services); returns the one it replaces.
ViewServiceTable InstallViewServices(const ViewServiceTable* table);

inline void RefreshFormulaBar() { ViewServices.refreshFormulaBar(); }
inline void EnableToolbarCommand(int command, int enable) { ViewServices.enableToolbarCommand(command, enable); }
inline void InvalidateGridArea() { ViewServices.invalidateGridArea(); }
inline void ShowValidationPrompt() { ViewServices.showValidationPrompt(); }
inline void GetSheetAreaRect(RECT* out) { ViewServices.getSheetAreaRect(out); }
inline void UpdateMainTitle() { ViewServices.updateMainTitle(); }
inline int FinishCellEntry() { return ViewServices.finishCellEntry(); }
enum GoToScrollFlag { GOTO_NO_SCROLL = 0, GOTO_SCROLL = 1 };
inline void GoToRange(const CellRange* range, GoToScrollFlag scroll) { ViewServices.goToRange(range, scroll); }
inline void SelectRange(const CellRange* range) { ViewServices.selectRange(range); }
inline void SelectSingleCell(int row, int column) { ViewServices.selectSingleCell(row, column); }
inline void MoveActiveCellTo(int row, int column) { ViewServices.moveActiveCellTo(row, column); }
// Updates the metrics the model measures with, then has the view lay out the window.
void LayoutMainWindow();
inline void ScrollSheetTabsToActive() { ViewServices.scrollSheetTabsToActive(); }
// Ends any editing in the formula bar (EditMode 0) and tells the view.
void EndFormulaBarEdit();
// The refreshes after another workbook became current: editing ends (EditMode
// 0), then the title, the layout, the formula bar (with a workbook open) and
// the activation macro.
void RefreshAfterBookSwitch();

// ---------------------------------------------------------------------------
// The drawing code
// ---------------------------------------------------------------------------

// What the model asks of objects and form controls. The null services touch nothing.
struct ObjectServiceTable {
    // Controls linked into the range take the value (NULL: the range's cells' own).
    void (*updateLinkedControls)(const SheetRange* range, const CellValue* value);
    // Invalidates the object of the active sheet in every pane, with a margin.
    void (*redrawObject)(int index);
    // The group box around object `index` of the sheet, by which option
    // buttons form groups; -1 when none (the null service: never).
    int (*findEnclosingGroupBox)(int sheet, int index);
    // The series of the chart as the cells hold them now, for the file
    // writers: out[2i] the categories and out[2i + 1] the values of series i,
    // each an array, empty or an error, which the caller frees. Null: every
    // value empty, as for series whose cells cannot be read.
    void (*resolveChartSeries)(const ChartRecord* chart, CellValue* out);
    // Writes the active chart sheet's chart as a bitmap file into the file
    // opened for writing: 1; 0 when it could not (nothing shown). Null: 0.
    int (*writeChartBitmap)(HANDLE file);
};
extern ObjectServiceTable ObjectServices;
extern const ObjectServiceTable NullObjectServices;
ObjectServiceTable InstallObjectServices(const ObjectServiceTable* table);

inline int FindObjectGroupBox(int sheet, int index)
{
    return ObjectServices.findEnclosingGroupBox(sheet, index);
}

inline void UpdateLinkedControls(const SheetRange* range, const CellValue* value)
{
    ObjectServices.updateLinkedControls(range, value);
}

// ---------------------------------------------------------------------------
// The formula compiler
// ---------------------------------------------------------------------------

// What the model asks of the token compiler of the file code.
struct CompilerServiceTable {
    // 1 when the formula of a cell of the sheet refers to a defined name of that
    // name (A-Z folded); else 0. Without the compiler every formula may refer
    // to every name (1), so that refreshes stay right at the cost of more work.
    int (*formulaReferencesName)(int sheet, const WCHAR* text, const WCHAR* name);
};
extern CompilerServiceTable CompilerServices;
extern const CompilerServiceTable NullCompilerServices;
CompilerServiceTable InstallCompilerServices(const CompilerServiceTable* table);

inline int FormulaReferencesName(int sheet, const WCHAR* text, const WCHAR* name)
{
    return CompilerServices.formulaReferencesName(sheet, text, name);
}

// ---------------------------------------------------------------------------
// The function library
// ---------------------------------------------------------------------------

struct FunctionEntry;
// The catalogue the interpreter looks function names up in. The null library
// has no rows: every function name is unknown (#NAME?).
struct FunctionLibraryTable {
    const FunctionEntry* functions;     // sorted by UTF-16 code units of the name
    int32_t functionCount;
    const FunctionEntry* addIns;        // sorted likewise
    int32_t addInCount;
};
extern FunctionLibraryTable FunctionLibrary;
FunctionLibraryTable InstallFunctionLibrary(const FunctionLibraryTable* table);

// ---------------------------------------------------------------------------
// The macro runner
// ---------------------------------------------------------------------------

// The macro call stack: one frame per running macro, the last the running one.
// Frames are renumbered when sheets come and go.
struct MacroFrame {
    int32_t sheet;              // macro sheet being run
    uint16_t row;               // row of the cell being run
    uint8_t column;             // column being run
    uint8_t jumpFlag;           // 1 when a jump with the re-entry flag reached the current cell
    CellValue caller;           // a copy by value of the entry's caller; the entry owns what it points to
    CellValue returnValue;      // owned; #N/A until RETURN sets it, handed to the entry at the pop
    CellValue* arguments;       // the entry's argument values, not owned; NULL for none
    uint8_t argumentCount;
    uint8_t argumentsTaken;     // how many ARGUMENT has consumed
    uint8_t startedByFormula;   // 1 when a custom function in a formula started this macro
};
struct MacroStackRecord {
    uint16_t depth;     // 0 when no macro runs
    MacroFrame* frames; // owned, the last the running one
    int32_t capacity;
};
extern MacroStackRecord MacroStack;

// What the model asks of the macro runner. Without the runner the null
// services run no macro.
struct MacroServiceTable {
    // Runs the custom function of defined name nameIndex with the argument slots
    // (owned by the caller) and the caller reference; the result is #N/A unless
    // the macro returns a value. 0 when the name is no macro. Null: #N/A and 0.
    int (*runDefinedNameMacro)(CellValue* args, int count, CellValue* result, int nameIndex, EvalContext* context,
                               const CellValue* caller);
    // Runs the activate (0) or deactivate (1) macro of the active sheet or workbook. Null: nothing.
    void (*runActivationMacro)(int which);
    // Runs the macro the reference text names in the context, with the caller
    // value (a control's number as text). Null: nothing.
    void (*runMacro)(const WCHAR* macro, const EvalContext* context, const CellValue* caller);
    // Called once the current workbook has been read from a file, before its
    // open macro: asks whether the file's macros may run when it holds any.
    // Null: nothing (no macro runs anyway).
    void (*confirmWorkbookMacros)();
};
extern MacroServiceTable MacroServices;
extern const MacroServiceTable NullMacroServices;
MacroServiceTable InstallMacroServices(const MacroServiceTable* table);

inline int RunDefinedNameMacro(CellValue* args, int count, CellValue* result, int nameIndex, EvalContext* context,
                               const CellValue* caller)
{
    return MacroServices.runDefinedNameMacro(args, count, result, nameIndex, context, caller);
}
inline void RunActivationMacro(int which) { MacroServices.runActivationMacro(which); }
inline void ConfirmWorkbookMacros() { MacroServices.confirmWorkbookMacros(); }
