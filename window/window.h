// What the window layer offers: the settings kept in the registry between
// runs, the view services, start-up, the message loop and shut-down, and the
// main window with its window classes, children and dispatch tables. The
// commands and the layers below come in with commands/commands.h.
#pragma once

#include "workbook/workbook.h"
#include "workbook/services.h"
#include "commands/commands.h"

// ---------------------------------------------------------------------------
// Settings kept in the registry between runs
// ---------------------------------------------------------------------------

// The status bar's AutoCalc functions, in the order of its menu.
enum AutoCalcFunctionCode {
    AUTOCALC_NONE = 0,
    AUTOCALC_AVERAGE = 1,
    AUTOCALC_COUNT = 2,
    AUTOCALC_COUNT_NUMBERS = 3,
    AUTOCALC_MAXIMUM = 4,
    AUTOCALC_MINIMUM = 5,
    AUTOCALC_SUM = 6,
};
// The bar switches of the application window and the AutoCalc function,
// read from the registry at start-up and written back at exit.
struct BarSettingsRecord {
    int32_t toolbarShown;       // 1 shown, 0 hidden
    int32_t formulaBarShown;    // 1 shown (on worksheets and macro sheets), 0 hidden
    int32_t statusBarShown;     // 1 shown, 0 hidden
    int32_t autoCalcFunction;   // AutoCalcFunctionCode
};
extern BarSettingsRecord BarSettings;

// Where the settings live: the root (HKEY_CURRENT_USER) and the two subkeys.
// Tests point these at a key of their own.
struct SettingsStoreRecord {
    HKEY root;
    const WCHAR* optionsKey;
    const WCHAR* recentFilesKey;
};
extern SettingsStoreRecord SettingsStore;

// Band style bit that marks a band hidden in the stored layout.
enum { BAND_STYLE_HIDDEN = 8 };
// One rebar band as stored: its index in the rebar, its style and its width.
struct BandSettings {
    int position;
    int style;
    int width;
};
// The two bands (toolbar, id 7; formula bar, id 9) in rebar order: the view
// inserts them as ReadBarLayout leaves them and keeps them current while it
// runs, so SaveBarLayout finds their positions, styles and widths here.
struct BarLayoutRecord {
    BandSettings toolbar;
    BandSettings formulaBar;
    int formulaBarFirst; // 1 when the formula-bar band is inserted before the toolbar band
};
extern BarLayoutRecord BarLayout;


// Reads the nine recent-file slots (slots left as they are when the key is
// missing; a missing, mistyped or over-long value leaves its slot NULL).
void LoadRecentFiles();
// Writes the nine slots, an empty string for each unused one; silent on failure.
void SaveRecentFiles();
// Frees the nine slots and clears them.
void FreeRecentFiles();
// Sets BarLayout and the bar switches from the stored layout, or the defaults
// (toolbar first, both bands clientWidth wide and shown) when no 24-byte layout
// is stored; then the status bar switch and AutoCalc function when stored.
void ReadBarLayout(int clientWidth);
// Writes BarLayout (hidden bit from the switches) and the status bar settings;
// silent when the key cannot be created.
void SaveBarLayout();

// ---------------------------------------------------------------------------
// The window title and hyperlinks
// ---------------------------------------------------------------------------

// The main window's title: "Cellvane", then " - " and the current workbook's
// file name when one is open.
void UpdateMainWindowTitle();

// Follows the hyperlink of the cell of the sheet body: opens the workbook file
// it names (relative to the current workbook's folder) as File > Open does,
// closes the earlier workbook when it was untouched, and selects the cells
// the link refers to ("Invalid link" when they do not resolve). Nonzero when
// the file was opened or made current; 0 when the cell has no link or the
// file stage failed (after its message), so the caller acts as without link.
int FollowHyperlink(const GridBody* grid, int row, int column);

// ---------------------------------------------------------------------------
// Menu state
// ---------------------------------------------------------------------------

// WM_INITMENUPOPUP: brings the submenu that is opening in line with the
// current workbook, active sheet and selection; 0.
LRESULT MainOnInitMenuPopup(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// ModifyMenuA with the ANSI form of the text (cut to 127 bytes at a whole
// character); owner-drawn and bitmap items get the pointer unchanged.
BOOL ModifyMenuWide(HMENU menu, UINT item, UINT flags, UINT_PTR newId, const WCHAR* text);
// 1 when a sheet other than the active one is shown (visibility 0).
int HasOtherVisibleSheet();
// 1 when a sheet is hidden (visibility 1; very hidden ones do not count).
int HasHiddenSheet();
// 1 when, of the sheets other than the active one, one is shown and one is a
// worksheet (not necessarily the same sheet); else 0.
int CanDeleteActiveSheet();

// ---------------------------------------------------------------------------
// The view services and the Edit menu
// ---------------------------------------------------------------------------

// The main window's side of the model's view services, which start-up
// installs with InstallViewServices.
extern const ViewServiceTable MainWindowViewServices;
// Writes the Edit menu's Undo item text for the stack as it stands into out
// (capacity units); returns out.
WCHAR* FormatUndoMenuLabel(WCHAR* out, int capacity);

// ---------------------------------------------------------------------------
// The application: start-up, the message loop and shut-down
// ---------------------------------------------------------------------------

// Process-wide handles of the running program.
struct ApplicationRecord {
    HINSTANCE instance;         // every resource load and window creation uses it
    HACCEL accelerators;        // table 50, loaded at the end of start-up; NULL before
    UINT clipboardFormat;       // the private format "Cellvane" that marks the program's own cell block
    int32_t translatingAccelerator; // 1 while the loop looks a key up in the accelerators
};
extern ApplicationRecord Application;

// The main window's children that only the view talks to (the model's share
// is MainChildWindows); each NULL while absent.
struct FrameChildWindowSet {
    HWND verticalScroll;        // ScrollControl, id 3
    HWND horizontalScroll;      // ScrollControl, id 4
    HWND cornerBox;             // STATIC between the two scroll controls
    HWND tabArrows;             // up-down control, id 6: position 1 of 0 to 2
    HWND statusBar;             // id 11
    WNDPROC formulaBarProc;     // the formula bar's own window procedure
};
extern FrameChildWindowSet FrameChildWindows;

// The view's drawing objects made at start-up beside SharedDrawingTools (whose
// uiFont is the user-interface font); deleted by FreeGdiResources.
enum { PATTERN_BRUSH_COUNT = 17 };
struct ViewDrawingToolSet {
    HFONT uiBoldFont;                               // the user-interface font at weight 700
    HBRUSH patternBrushes[PATTERN_BRUSH_COUNT];     // fill patterns 2 to 18, from bitmaps 23 to 39
};
extern ViewDrawingToolSet ViewDrawingTools;

// Timer state shared with the handlers that start timers 1 and 2.
struct MainTimerRecord {
    LPARAM autoScrollPoint;     // client position, packed as in WM_MOUSEMOVE, of the last move of a drag
    int32_t commentTimerOn;     // 1 while timer 2 runs
};
extern MainTimerRecord MainTimers;
enum { AUTO_SCROLL_TIMER = 1, COMMENT_TIMER = 2 };

// Start-up from the instance, the ANSI command-line tail and the show
// command: 0 when the main window is up and the loop may run; 1 when a window
// class could not be registered, 16 when the main window could not be made
// (nothing shown in either case).
int StartApplication(HINSTANCE instance, const char* commandLine, int show);
// One message of the loop: the accelerators, character translation, the click
// that only closes an open drop-down list, else dispatch.
void ProcessLoopMessage(MSG* message);
// Runs the loop until the quit message; its exit code.
int RunMessageLoop();
// After the loop: recent files and bar layout written back, shared objects freed.
void ShutDownApplication();
// Makes the user-interface fonts from the main window's font (and gives the
// formula bar the regular one), the shared pens, brushes and bitmaps, and the
// pattern brushes; a handle that cannot be made stays NULL.
void CreateGdiResources();
// Deletes the shared fonts, pens, brushes and bitmaps, frees the undo stack,
// the internal clipboard block and the macro frames.
void FreeGdiResources();

// ---------------------------------------------------------------------------
// Window classes, the main window and its dispatch tables
// ---------------------------------------------------------------------------

// Whether a window class has a procedure of its own; a class without one takes
// the default window procedure, so its windows paint and answer nothing.
enum HandlerState { NO_OWN_PROCEDURE = 0, OWN_PROCEDURE = 1 };

struct WindowClassEntry {
    const WCHAR* name;
    WNDPROC procedure;
    const char* procedureName;
    UINT style;
    int extraBytes;
    HandlerState state;
};
enum { WINDOW_CLASS_COUNT = 19 };
extern const WindowClassEntry WindowClassTable[WINDOW_CLASS_COUNT];
// 0 when all nineteen classes are registered; 1 at the first failure (the later ones are not tried).
int RegisterWindowClasses();

// A message of the main window; a row with no handler goes to the default
// window procedure, which shows nothing and changes nothing of the model.
typedef LRESULT (*MainMessageHandler)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
struct MainMessageEntry {
    UINT message;
    MainMessageHandler handler;     // NULL: the program does not handle the message
};
enum { MAIN_MESSAGE_COUNT = 19 };
extern const MainMessageEntry MainMessageTable[MAIN_MESSAGE_COUNT];

// A menu, accelerator or toolbar command; a row with no handler does nothing.
typedef void (*CommandHandler)(WPARAM command);
struct CommandEntry {
    WORD id;
    CommandHandler handler;         // NULL: the command is not available
};
enum { COMMAND_COUNT = 101 };
extern const CommandEntry CommandTable[COMMAND_COUNT];
// The row of the command id, or NULL.
const CommandEntry* FindCommand(WORD id);

// Creates the main window and its children; MainChildWindows.main stays NULL
// when the main window could not be made, and then nothing else is created.
void CreateMainWindows();
// The rebar's current band order, styles and widths copied into BarLayout.
void CaptureBarLayout();
LRESULT CALLBACK CellvaneWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Border and pattern drawing
// ---------------------------------------------------------------------------

// Whether an edge may draw on the line beyond its boundary: the grid passes
// BORDER_NO_SPILL (that line belongs to the next cell), previews BORDER_SPILL.
enum BorderSpillFlag { BORDER_NO_SPILL = 0, BORDER_SPILL = 1 };
// A horizontal cell edge over the pixel columns x1 to x2 inclusive (nothing
// when x1 > x2) in a BIFF line style (0 or above 13 draws nothing) and
// palette colour (64 and above: black); y is the boundary below the edge, so
// a thin edge is the row y - 1. Leaves the stock black pen selected.
void DrawHorizontalBorder(HDC dc, int x1, int x2, int y, uint8_t style, uint8_t colour, BorderSpillFlag spill);
// The same for a vertical edge over the rows y1 to y2 with x the boundary.
void DrawVerticalBorder(HDC dc, int x, int y1, int y2, uint8_t style, uint8_t colour, BorderSpillFlag spill);
// Fills the rectangle with a BIFF fill pattern in two RGB colours: 2 to 18 the
// pattern brushes (tiled from the context's origin), 0, 1 and any other value
// solid in the background colour.
void FillCellPattern(HDC dc, int pattern, const RECT* rect, COLORREF patternColour, COLORREF background);

// ---------------------------------------------------------------------------
// Cell text drawing
// ---------------------------------------------------------------------------

enum GridlineEraseFlag { GRIDLINE_KEEP = 0, GRIDLINE_MAY_ERASE = 1 };
enum CellInvertFlag { CELL_NORMAL = 0, CELL_INVERTED = 1 };
// What DrawCellText draws and where. The text's cell is the one that owns the
// text: the painted cell itself, the top-left cell of its merged range, or a
// neighbour in the same row whose text spills into it.
struct CellTextRequest {
    HDC dc;
    RECT clip;                  // the painted cell; nothing is drawn outside it
    const WCHAR* text;          // the display text of the text's cell
    int mergedIndex;            // the merged range holding the painted cell; -1 none
    int valueType;              // ValueType of the text's cell; VAL_TEXT when formulas are shown
    const GridBody* grid;       // the sheet body: view flags, cells, merged ranges
    int column, row;            // the painted cell
    int sheet;                  // index of the sheet in the current workbook
    int textCell;               // index of the text's cell in grid->cells
    int paintedXf;              // XF index of the painted cell (its fill pattern)
    GridlineEraseFlag eraseGridline;    // whether the painted cell's right gridline may be overdrawn
    CellInvertFlag inverted;    // the selected cell shown in inverse colours
    const FormatCondition* condition;   // the condition holding for the text's cell; NULL none
    int print;                  // nonzero on a printer page; the three below are then used
    int printerDpiY;            // the printer's dots per inch vertically
    int printScale;             // printer pixels per screen line
    int printerZeroWidth;       // printer width of "0"
};
// Draws the text in its font, colour and alignment (wrapped, filled, "#" for
// a number, logical or error too wide, distributed), clipped to the painted
// cell. 1 when the painted cell's right gridline was overdrawn, else 0.
int DrawCellText(const CellTextRequest* request);
// The printer font of the XF's font at the printer's dots per inch.
HFONT GetXfPrinterFont(int xf, int dpi);

// ---------------------------------------------------------------------------
// The scroll control
// ---------------------------------------------------------------------------

// The class "ScrollControl": vertical with the style bit SBS_VERT, else
// horizontal. Answers SBM_SETSCROLLINFO and SBM_GETSCROLLINFO (range, page,
// position, track position; both return 0) and reports presses to its parent
// as WM_VSCROLL or WM_HSCROLL with the system's codes (line, page, thumb track
// and thumb position; no end-of-scroll), repeating a held arrow or page press
// after 500 ms and then every 50 ms.
LRESULT CALLBACK ScrollControlWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// View layout and scrolling
// ---------------------------------------------------------------------------

// The view's side of LayoutMainWindow: shows or hides the bands, recomputes
// every GridMetrics field for the window size, bars, active sheet, zoom,
// header and formula-view flags, frozen panes and scroll position, stores the
// sheet's last visible row and column, places the scroll controls, corner
// box, sheet-tab arrows and status bar, sets the cell commands' toolbar
// buttons, applies the scroll ranges and invalidates the client area without
// erasing. Without a workbook the cell area is empty and the children hidden.
void LayoutMainView();
// The view's edges that only the view reads, beside the model's GridMetrics,
// in main-window client pixels; LayoutMainView sets them.
struct ViewLayoutRecord {
    int32_t areaTop;            // client top + the rebar's height + 3
    int32_t headerTop;          // top of the column-header strip; equal to areaTop
    int32_t areaBottom;         // client bottom
    int32_t headerLeft;         // left edge of the row-header strip; 0
    int32_t tabArrowsRight;     // right edge of the sheet-tab arrows
    int32_t tabStripRight;      // right end of the sheet tabs: left edge of the horizontal scroll control
    int32_t clientRight;        // client width
};
extern ViewLayoutRecord ViewLayout;
// The client rectangle below the rebar; empty without a main window.
void GetMainSheetAreaRect(RECT* out);
// Enables or disables the toolbar button of the command.
void EnableMainToolbarCommand(int command, int enable);
// Sends the scroll controls the active sheet's ranges, pages and positions
// when the model or a layout marked them stale, and clears the marks.
void ApplyScrollRanges();

enum ScrollRefreshFlag { SCROLL_KEEP_VOLATILE = 0, SCROLL_REFRESH_VOLATILE = 1 };
// Store the scrolling pane's top row (left column, clamped to the sheet),
// lay the window out, and with SCROLL_REFRESH_VOLATILE refresh the volatile
// cells scrolled into view unless the panes are frozen.
void SetTopRow(int row, ScrollRefreshFlag refresh);
void SetLeftColumn(int column, ScrollRefreshFlag refresh);
// Page scrolling of the scrolling pane, never before the split nor past the
// last row or column. ScrollPageDown returns the new top row, ScrollPageUp
// the old top row - 1 (the old top row when it was the split row).
int ScrollPageDown();
int ScrollPageUp();
void ScrollPageRight();
void ScrollPageLeft();
// WM_VSCROLL and WM_HSCROLL of the main window from its own scroll controls:
// line, page and thumb steps of the active sheet; a step of the sheet-tab
// arrows activates the nearest shown sheet before or after the active one and
// sets the arrows back to their middle. 0.
LRESULT MainOnVScroll(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT MainOnHScroll(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Makes the cell of the active sheet active and scrolls it into view: a cell
// scrolled out above or left of the pane becomes its top-left, one below or
// right of it the last one fully shown, a row taller than the area the top row.
void GoToCell(int row, int column);
// The scrolling half of GoToCell; then the formula bar and validation prompt
// follow the new active cell and the main window has the focus.
void ScrollCellIntoView(int row, int column);

// ---------------------------------------------------------------------------
// The sheet-tab strip
// ---------------------------------------------------------------------------

// The nearest sheet before the first shown tab that is not hidden, or -1.
int SheetBeforeFirstTab(int firstTab);
// 1 when the sheet of the book has a tab (it is not hidden), else 0.
int IsShownTab(const Workbook* book, int sheet);
// The next sheet after `sheet` that has a tab, or -1.
int NextShownTab(const Workbook* book, int sheet);
// The pixel width of the sheet's name in the current workbook's tab font on the
// device context (its font restored); 0 for no such sheet.
int GetSheetTabNameWidth(HDC dc, int sheet);

// The strip as the last layout placed it, in main-window client pixels.
struct SheetTabStrip {
    int top, bottom;    // the bottom bar: the cell area's bottom to the status bar's top
    int left, right;    // the tab arrows' right edge to the horizontal scroll control's left edge
    int slant;          // h, the width of a tab's slanted end: half the bar's height
    int first;          // the first shown tab from the workbook's first visible tab; -1 none
    int before;         // the nearest shown sheet before it, whose tab's end shows at `left`; -1 none
    int active;         // the active sheet, whose tab lies in front of its neighbours
};
// The current workbook's strip: 1; 0 without a workbook or sheets.
int MeasureSheetTabStrip(SheetTabStrip* out);
// One tab of the strip, its outline from (left, top) to (left + 2h + nameWidth, top).
struct SheetTab {
    int sheet;          // -1 once the shown tabs have run out
    int left;
    int nameWidth;      // the name in the tab font
    int behindLeft;     // 1 when a tab lies before it and it is not the active one: its
                        // left slope is hidden below the crossing point, half-way down
    int behindRight;    // 1 when the next shown tab is the active one: its right slope likewise
};
// The strip's first shown tab, then each next one, h + nameWidth further right.
void FirstSheetTab(const SheetTabStrip* strip, HDC dc, SheetTab* tab);
void NextSheetTab(const SheetTabStrip* strip, HDC dc, SheetTab* tab);
// The view's ScrollSheetTabsToActive: the first visible tab moves back to the
// active sheet when that lies before it, else forward (over hidden sheets)
// until the active tab fits in the strip or is the first one shown; then the
// tabs are repainted.
void ScrollSheetTabStrip();

// ---------------------------------------------------------------------------
// Selection
// ---------------------------------------------------------------------------

enum ActiveCellFlag { SELECT_KEEP_ACTIVE = 0, SELECT_MAKE_ACTIVE = 1 };
enum SelectionScrollFlag { SELECT_NO_SCROLL = 0, SELECT_SCROLL = 1 };
// The only way the selection and the active cell change. Stores a copy of
// the range grown over the merged ranges it overlaps and repaints what left
// or joined the selection. With an active position the cell becomes active
// (with SELECT_SCROLL through GoToCell), an entry in progress is dropped and
// the formula bar and validation prompt follow it; without one (NULL) the
// active cell, EditMode and the formula bar stay as they are.
void SetSelection(GridBody* grid, const CellRange* range, const CellAddress* active, SelectionScrollFlag scroll);
// SetSelection with the one-cell range at the position, which becomes the
// active cell with SELECT_MAKE_ACTIVE.
void SelectCell(GridBody* grid, CellAddress position, ActiveCellFlag makeActive, SelectionScrollFlag scroll);
// Invalidates the active sheet's selection in every pane, 2 px larger; the
// window is painted later.
void InvalidateSelection();
// Invalidates the cell, 2 px larger, and paints the main window at once.
void InvalidateCell(int row, int column);
// Invalidate the header cell of the column (row) without erasing and paint
// the main window at once; nothing for one beyond the cell area.
void InvalidateColumnHeader(int column);
void InvalidateRowHeader(int row);
// Repaints the headers and cells of the old and the new active cell, those
// of each axis only when the cell moved along it.
void InvalidateActiveCellMove(CellAddress old, CellAddress now);
// Grow the range (the sheet's selection) until it contains every merged range
// of the sheet that it overlaps.
void GrowRangeOverMerges(const GridBody* grid, CellRange* range);
void GrowSelectionOverMerges(GridBody* grid);
// The part of a outside b as one rectangle in *out: 0 when all of a lies in
// b, else 1 (all of a when the part outside is not a rectangle).
int RangeRemainder(const CellRange* a, const CellRange* b, CellRange* out);

// ---------------------------------------------------------------------------
// Cursor movement
// ---------------------------------------------------------------------------

// What the keys leave for the next key.
struct KeyboardStateRecord {
    int32_t endMode;    // 1 after End: the next arrow jumps to the edge of a block of filled cells
};
extern KeyboardStateRecord KeyboardState;

enum SelectionExtendFlag { SELECT_MOVE = 0, SELECT_EXTEND = 1 };
// Whether a block jump came from Ctrl+arrow or from an arrow in End mode,
// which ends End mode.
enum BlockJumpSource { JUMP_FROM_CTRL = 0, JUMP_FROM_END_MODE = 1 };

// One step of the active cell of the sheet (the active one), past the merged
// range it is in and past rows and columns of size 0; the target becomes the
// single selected, active cell, scrolled into view. At the sheet edge, or with
// only unshown lines beyond, the active cell is selected again where it is.
void MoveActiveCellRight(int sheet);
void MoveActiveCellLeft(int sheet);
void MoveActiveCellDown(int sheet);
void MoveActiveCellUp(int sheet);
// The arrow keys on the active sheet: the single step above, or with Shift
// held one edge of the selection moves by one shown row or column (shrinking
// toward the active cell's block of merged ranges when the selection reaches
// beyond it on the far side) and the active cell stays.
void MoveCursorUp();
void MoveCursorDown();
void MoveCursorLeft();
void MoveCursorRight();
// 1 when the selection is one cell or exactly one merged range, else 0.
int IsSingleCellSelection(const GridBody* grid);
// Tab (row by row) and Enter (column by column), Shift reversing: in a single
// cell or merged range the single step right (left) or down (up); else the
// active cell walks through the selection, which stays, skipping unshown rows
// and columns, without scrolling.
void MoveActiveCellOnTab();
void MoveActiveCellOnEnter();
// Ctrl+arrow and End, arrow (direction -1 or +1) on rows (columns) in the
// active column (row): to the last filled cell of a run, or the next filled
// cell, or the last row (column) not hidden. Extending moves the selection's
// edge there instead of the active cell; a jump from End mode ends it.
void JumpToBlockEdgeVertical(GridBody* grid, int direction, BlockJumpSource source, SelectionExtendFlag extend);
void JumpToBlockEdgeHorizontal(GridBody* grid, int direction, BlockJumpSource source, SelectionExtendFlag extend);
// The first row (column) after the given one in the direction whose record is
// not hidden: 1 and the index, or 0 when the sheet edge is passed first.
int NextVisibleRow(const GridBody* grid, int row, int direction, int* out);
int NextVisibleColumn(const GridBody* grid, int column, int direction, int* out);
// Ctrl+End: the cell at the sheet's last used row and column becomes active
// and shown, or with SELECT_EXTEND the selection spans it and the active cell.
void GoToLastUsedCell(int sheet, GridBody* grid, SelectionExtendFlag extend);

// ---------------------------------------------------------------------------
// Hit testing and object picking
// ---------------------------------------------------------------------------

// What lies under a point of the main window's client area.
enum SheetHitCode {
    HIT_NOTHING = 0,        // above the header strip, past row 65536 or column IV, or off a chart sheet's tabs
    HIT_CORNER_BOX = 1,     // where the row and column headers meet
    HIT_COLUMN_HEADER = 2,
    HIT_ROW_HEADER = 3,
    HIT_CELL = 4,
    HIT_SHEET_TAB = 5,
    HIT_RIGHT_OF_CELLS = 6, // right of the cell area, beside the header strip or the cells
    HIT_BOTTOM_BAR = 7,     // the bottom bar up to the cell area's right edge, off every tab
    HIT_BOTTOM_RIGHT = 8,   // the bottom bar right of the cell area's right edge
};
// The hit code of the client point on the active sheet. A cell gives its
// anchor (column and 1/1024 of its width, row and 1/256 of its height); a
// column header the x of the column's left edge; a row header the y of the
// row's top edge; a tab the sheet index. Every out pointer but the anchor may
// be NULL; the anchor is needed for a cell.
SheetHitCode HitTestSheet(int x, int y, ObjectAnchor* anchor, int* columnX, int* rowY, int* tab);
// HIT_SHEET_TAB with the sheet whose painted tab holds the point (the active
// tab in front, else the left one over the right one), or HIT_BOTTOM_BAR.
SheetHitCode HitTestSheetTabs(int x, int y, int* tab);
// The drawing object of the sheet (index `sheet`, body grid) under the point,
// whose anchor is given: a line not selected when the point is within 8 px of
// it, other objects (the selected line too) when the anchor lies within their
// anchors; comments never. The first such object that is no group box, else
// the last group box; -1 for none.
int FindObjectAtPoint(GridBody* grid, const ObjectAnchor* anchor, int sheet, POINT point);
// Deselects the selected object or selects another one: 1; 0 and nothing
// done for an in-cell list arrow (placement 1) or on a protected sheet.
int ToggleObjectSelection(GridBody* grid, int index);
// Makes the object of the active sheet's body the selected one, repainting
// the old selection (cells or object) and the new object.
void SelectDrawingObject(GridBody* grid, int index);

// ---------------------------------------------------------------------------
// Formula bar and cell entry
// ---------------------------------------------------------------------------

// The formula bar's window procedure, which replaces the edit control's own
// (kept in FrameChildWindows.formulaBarProc): Enter, Tab and the arrows
// commit, Esc drops the entry, F2 switches entering and editing, Alt+Enter
// inserts a line feed, a click starts editing unless a guard refuses.
LRESULT CALLBACK FormulaBarEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The view's refresh of the formula bar: the whole entered text of the active
// cell (or of the top-left cell of its merged range; nothing for a hidden
// formula on a protected sheet; in braces inside an array range unless
// editing) with the caret at the start; then the status bar's address and
// AutoCalc parts.
void RefreshFormulaBarFromActiveCell();

enum ArrayEntryFlag { ENTRY_PLAIN = 0, ENTRY_ARRAY = 1 };
// Stores the bar's text in the active cell (or the top-left cell of its merged
// range) or, as an array formula, in every cell of the selection, after an
// undo record "입력" of the selection; then tests the cells' validation rules.
// 1 when the entry stands (the caller moves the active cell); 0 when it was
// refused, cancelled or handed back to the bar for correction (after the box).
int CommitCellEntry(ArrayEntryFlag array);
// SetCellText of the active sheet with the text (ownership passes) and the
// format ChooseXfForInput picks for it there, dependents marked, no row autofit.
int SetCellFromEntry(int row, int column, WCHAR* text);
// While editing: 1 after its message when the selection is exactly one of the
// sheet's array-formula ranges (which only an array entry may replace); else 0.
int CheckArrayPartEdit();
// Commits the entry in progress as a click elsewhere does: 1 when nothing was
// being edited or the entry stands, 0 when it was refused and stays in the bar.
int FinishCellEntryBeforeMove();
// The rule's low (first formula) bound, and for between and not between its
// high bound, compared with x by the rule's operator; 0 when a bound fails.
int CompareValidationValue(const ValidationRule* rule, CellAddress cell, double x);
// 1 and the bound: the number read from a text that is no formula, or the
// formula (relative to A1) evaluated at the cell as a number; 0 otherwise.
int EvaluateValidationBound(const WCHAR* text, double* out, CellAddress cell);

// ---------------------------------------------------------------------------
// Data-validation prompt
// ---------------------------------------------------------------------------

// The first rule of the active sheet, in rule order, one of whose ranges
// holds the cell; -1 when none does.
int FindValidationRule(CellAddress cell);
// The view's ShowValidationPrompt, after every change of the active cell: the
// previous arrow and message removed, then for the active cell's rule the list
// arrow (a list rule with a drop-down) at the right edge of the cell or of its
// merged range, and the input message (when the rule shows one) placed beside
// the cell, or the bottom-right cell of its merged range, for the next paint.
void PlaceValidationPrompt();
// Removes the list arrow (its area redrawn) and the input message.
void RemoveValidationArrow();

// ---------------------------------------------------------------------------
// Status bar
// ---------------------------------------------------------------------------

// The status bar's part edges: the address seven digit widths wide, END as wide as its word at
// the right end before a scroll-bar-wide strip, AutoCalc between.
void LayoutStatusBarParts();
// The status bar's first part: the active cell's address on a worksheet or macro sheet, else empty.
void ShowActiveCellAddress();
// Its second part: the AutoCalc function's name, "=" and its value over the selection
// when more than one value counts; empty otherwise.
void UpdateStatusAutoCalc();
// Its third part: "END" while End mode is on.
void UpdateEndIndicator();
// The AutoCalc menu at the screen point; a choice becomes AutoCalcFunction.
void ShowAutoCalcMenu(POINT screen);

// ---------------------------------------------------------------------------
// Keyboard input
// ---------------------------------------------------------------------------

// Clears End mode and refreshes its indicator, when it was on.
void EndModeOff();
// WM_KEYDOWN of the main window: 1 for a key left alone (no workbook; Tab or
// an unbound key without Ctrl; Ctrl with no macro shortcut), else 0.
LRESULT MainOnKeyDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// WM_CHAR of the main window: Tab, Enter, and any other character starting or
// continuing an entry in the formula bar; 0.
LRESULT MainOnChar(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The nearest shown sheet before (after) the active one becomes active.
void ActivatePreviousSheet();
void ActivateNextSheet();

// ---------------------------------------------------------------------------
// Grid painting
// ---------------------------------------------------------------------------

// The reference being pointed at while a formula is typed: the grid frames
// the range with a dotted line while pointMode is 1.
struct PointStateRecord {
    int32_t pointMode;      // 1 while point mode is on
    CellRange range;        // the range the inserted reference names
};
extern PointStateRecord PointState;

// Paints the main window's client area that meets the update rectangle (and
// the device context's clip region) below the rebar: the three pixels above
// the sheet area in the button face colour; then grey without a
// workbook; else the headers, cells, "CIR" mark and scroll ranges of a
// worksheet or macro sheet, a chart sheet through the chart renderer or
// white for another kind, then the sheet tabs and a worksheet's objects.
// Evaluates the dirty cells it shows; leaves the context as it found it.
void PaintMainClient(HDC dc, const RECT* update);
// WM_PAINT of the main window: PaintMainClient on the update rectangle. 0.
LRESULT MainOnPaint(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
