// Cell blocks (self-contained copies of a rectangle), pasting, shifting cells,
// the undo stack and its execution, and the internal clipboard.
#pragma once

#include "workbook/workbook.h"
#include "workbook/cells.h"

// One cell of a block, at its position in the block's own coordinates.
struct BlockCell {
    uint16_t row;
    uint8_t column;
    WCHAR* text;            // owned entered text; NULL for a cell with only a format
    uint16_t format;        // XF index in the workbook the block was taken from
    WCHAR* displayText;     // owned copy of the text the grid showed
};

// A self-contained copy of a rectangle of one sheet with everything anchored to
// it. Empty (all zero) until made; owns every pointer; freed exactly once.
struct CellBlock {
    SheetRange range;               // lowered by the hidden rows and columns left out
    int32_t cellCount;
    BlockCell* cells;               // owned, by row then column
    int32_t arrayFormulaCount;
    ArrayFormula* arrayFormulas;    // owned; only the ranges are set
    int32_t commentCount;
    DrawingObject* comments;        // owned deep copies of the comment objects
    int32_t validationCount;
    ValidationEntry* validations;   // owned; range lists cut to the block
    int32_t mergedCount;
    CellRange* merged;              // owned, cut to the block
    SortedVector columns;           // owned ColumnInfo copies of the block's columns
    int32_t conditionalFormatCount;
    ConditionalFormat* conditionalFormats;  // owned; range lists cut to the block
    int32_t skipHidden;             // nonzero: hidden rows and columns were left out, gaps closed
    int32_t enteredOnly;            // nonzero: the cells carry no display texts (an undo block)
};

enum BlockHiddenFlag { BLOCK_KEEP_HIDDEN = 0, BLOCK_SKIP_HIDDEN = 1 };

// What a paste puts into the destination.
enum PasteType : int32_t {
    PASTE_ALL = 1,                  // texts (formulas adjusted), formats and every anchored record
    PASTE_FORMULAS = 2,             // texts and array formulas; destination formats kept
    PASTE_VALUES = 3,               // the source's display texts; destination formats kept
    PASTE_FORMATS = 4,              // formats, merged ranges, conditional formats
    PASTE_COMMENTS = 5,
    PASTE_ALL_EXCEPT_BORDERS = 6,   // no merged ranges, no comments, destination borders kept
    PASTE_VALIDATION = 7,
    PASTE_VISIBLE_CELLS = 8,        // a block made without its hidden rows and columns
};

// How a pasted number is combined with the destination's.
enum PasteOperation : int32_t {
    PASTE_OP_NONE = 1, PASTE_OP_ADD = 2, PASTE_OP_SUBTRACT = 3, PASTE_OP_MULTIPLY = 4, PASTE_OP_DIVIDE = 5,
};
enum PasteBlanksFlag { PASTE_BLANKS = 0, PASTE_SKIP_BLANKS = 1 };
// Whether the cells that depend on a pasted cell are marked dirty.
enum PasteDependentsFlag { PASTE_KEEP_DEPENDENTS = 0, PASTE_MARK_DEPENDENTS = 1 };

// The sheet a range names: its own index, or the active sheet for -1.
int SheetOfRange(const SheetRange* range);
// The keys of row and column records (their row, their column), as the
// sorted vectors of those records order them.
uint32_t RowInfoKey(const void* record);
uint32_t ColumnInfoKey(const void* record);

// Makes the block a copy of the range (hidden rows and columns left out with
// BLOCK_SKIP_HIDDEN); 1, or 0 after the out-of-memory box with what was copied
// still in the block, which the caller frees.
int MakeCellBlock(CellBlock* block, const SheetRange* range, BlockHiddenFlag hidden);
// MakeCellBlock with hidden parts kept and without the cells' display texts,
// which only a paste of values reads: the copy an undo record pastes back
// whole, made without formatting every cell.
int MakeUndoCellBlock(CellBlock* block, const SheetRange* range);
// Frees everything the block owns and leaves it empty.
void FreeCellBlock(CellBlock* block);
// Deep copies of the anchored records; each 1, or 0 after the out-of-memory box
// with the copy left owning nothing.
int CopyDrawingObject(DrawingObject* copy, const DrawingObject* source);
int CopyValidationRule(ValidationRule* copy, const ValidationRule* source);
int CopyFormatCondition(FormatCondition* copy, const FormatCondition* source);
int CopyFormatConditions(ConditionalFormat* copy, const ConditionalFormat* source);
// The hidden rows (columns) from first to last inclusive; rows without a record are shown.
int CountHiddenRows(const SortedVector* rows, int first, int last);
int CountHiddenColumns(const SortedVector* columns, int first, int last);

// Pastes the block over the destination by its shape (a single cell, row or
// column is repeated over a larger destination), refits rows and refreshes.
// sourceBook is the open workbook whose XF indexes the block holds.
void PasteBlock(const CellBlock* block, const SheetRange* destination, PasteType type, int sourceBook,
                PasteDependentsFlag dependents, PasteOperation operation, PasteBlanksFlag blanks);
// Puts what the block holds at source (block coordinates) into the destination cell.
void PasteBlockCell(const CellBlock* block, PasteType type, int sourceBook, CellAddress source, int destinationSheet,
                    CellAddress destination, PasteDependentsFlag dependents, PasteOperation operation,
                    PasteBlanksFlag blanks);
// Adds the block's validation entries and conditional formats to the sheet with
// their ranges moved by the offsets (parts moved off the sheet are left out).
void PasteBlockRules(PasteType type, int sheet, const CellBlock* block, int rowOffset, int columnOffset);
// Puts the range of the sheet under the rule: into the entry of an equal rule
// (a copy of the rule appended when there is none), touching ranges merged;
// 1, or 0 after the out-of-memory box with the range left without the rule.
int AddValidationRange(int sheet, const ValidationRule* rule, const CellRange* range);
// Puts the range of the sheet under the conditions: into the conditional
// format with exactly these conditions (one appended with copies of them and
// the flag when there is none); 1, or 0 after the out-of-memory box with the
// range left without them.
int AddConditionalFormatRange(int sheet, const FormatCondition* conditions, int count, int needsRecalc,
                              const CellRange* range);
// Removes from the range what a paste of the type replaces.
void ClearRangeForPaste(const SheetRange* range, PasteType type);
// Removes and frees every array-formula entry of the range's sheet that lies wholly inside the range.
void RemoveArrayFormulasIn(const SheetRange* range);
// Deletes the comment objects whose cell lies in the range.
void RemoveCommentsIn(const SheetRange* range);
// Cuts the range out of every conditional format (validation entry) of the
// sheet; a format (entry) left without ranges is deleted.
void RemoveConditionalFormatsIn(const SheetRange* range);
void RemoveRangeFromValidation(const SheetRange* range);
// Appends the parts of ranges[index] outside the hole (left, right, then above
// and below within the hole's columns) and shrinks ranges[index] to the hole;
// 1, or 0 after the out-of-memory box with the list unchanged.
int SplitRangeAround(int32_t* count, CellRange** ranges, int index, const CellRange* hole);
// Deletes every cell record inside the range.
void DeleteCellsInRange(const SheetRange* range);
// Marks the cell's dependents dirty, frees it and closes the gap.
void DeleteCellRecord(int sheet, SortedVector* cells, int index);
// Fits the heights of the range's used rows that follow their contents.
void RefitRowHeights(const SheetRange* range);
// Append an array-formula entry (no text) or a merged range; 1, or 0 after the box.
int AddArrayFormulaRange(int sheet, const CellRange* range);
int AddMergedRange(int sheet, const CellRange* range);
// Dissolves the merged ranges lying wholly inside the range; those sticking out stay.
void RemoveMergedRangesIn(const SheetRange* range);
// The current workbook's XF equal to XF `format` of the clipboard's source
// workbook, its font and number format brought over; 15 after the box.
uint16_t MapClipboardXf(uint16_t format);

// Moves what lies in the range of the active sheet by the distance (one of
// rows and columns is 0) and rewrites every reference to the moved cells; 1,
// or 0 when a formula or record could not follow for lack of memory (after the
// box) or, with nothing changed, when the move would leave the sheet.
int ShiftCells(const SheetRange* range, int rows, int columns);

// Where a text lives that a shift rewrote, so that undo can find it again
// once the cells are back in their places.
enum RewrittenTextPlace : uint8_t {
    REWRITTEN_CELL = 0,             // entered text of the cell at (index, item) = (row, column) before the shift
    REWRITTEN_NAME = 1,             // definition of defined name `index`
    REWRITTEN_VALIDATION = 2,       // formula `field` (1 or 2) of validation entry `index`
    REWRITTEN_OBJECT = 3,           // macro (0), linked cell (1) or input range (2) of drawing object `index`
    REWRITTEN_OBJECT_SERIES = 4,    // series `item`'s name (0), categories (1) or values (2) of chart object `index`
    REWRITTEN_CHART_SERIES = 5,     // the same of a chart sheet's own chart (index unused)
};

// One text as it was before a shift rewrote it.
struct RewrittenText {
    uint8_t place;      // RewrittenTextPlace
    uint8_t field;
    int16_t sheet;      // index of the sheet that holds it (unused for names)
    int32_t index;
    int32_t item;
    WCHAR* text;        // owned
};

// The texts one shift rewrote, in the order it met them.
struct RewrittenTexts {
    int32_t count;
    int32_t capacity;
    RewrittenText* items;   // owned
};

// ShiftCells that keeps in `kept` the text each rewrite replaced (NULL keeps
// none); a text that cannot be kept for lack of memory is dropped after the box.
int ShiftCellsKeepingTexts(const SheetRange* range, int rows, int columns, RewrittenTexts* kept);
// After the opposite shift, gives every kept text back to its place (the kept
// texts pass to their places and the list is emptied); a place that no longer
// exists is skipped.
void PutBackRewrittenTexts(RewrittenTexts* kept);
void FreeRewrittenTexts(RewrittenTexts* kept);
// A place with its coordinates (text NULL).
RewrittenText RewrittenPlace(RewrittenTextPlace place, int sheet, int index, int item, int field);
// Hands a replaced text to the list with its place; with a NULL list, or
// after the out-of-memory box, the text is freed.
void KeepRewrittenText(RewrittenTexts* kept, RewrittenText place, WCHAR* old);
// Rewrites one formula text (with its leading "=") of a stored text at the
// place: the same pointer when nothing changes, else a new text the caller
// owns; NULL after the out-of-memory box.
typedef WCHAR* (*StoredTextRewriter)(const WCHAR* formula, const RewrittenText* place, void* context);
// Passes every reference text of the current workbook kept outside cells
// (rule formulas, object macros, links and input ranges, series of chart
// objects and chart sheets, defined names) through the rewriter; a text
// without "=" is rewritten as the formula it stands for. A replaced text goes
// to `kept` with its place, and the users of a changed name are scanned
// again. 1, or 0 when a text stayed as it was for lack of memory (after the box).
int RewriteStoredTexts(StoredTextRewriter rewrite, void* context, RewrittenTexts* kept);
// Splits each range of the list that meets the moved range and moves the
// part inside by the distance; 1, or 0 after the box (that range left as it was).
int ShiftRangeList(const SheetRange* range, int rows, int columns, int32_t* count, CellRange** ranges);

// What each undo record stands for; the Edit menu shows its display name.
enum UndoType : int32_t {
    UNDO_ENTRY = 0, UNDO_CLEAR = 1, UNDO_CUT = 2, UNDO_PASTE = 3, UNDO_DELETE_ROWS = 4, UNDO_DELETE_COLUMNS = 5,
    UNDO_DELETE_WORKSHEET = 6, UNDO_DELETE_CHART = 7, UNDO_INSERT_CELLS = 8, UNDO_INSERT_ROWS = 9,
    UNDO_INSERT_COLUMNS = 10, UNDO_INSERT_WORKSHEET = 11, UNDO_INSERT_CHART = 12, UNDO_INSERT_NAME = 13,
    UNDO_UPDATE_NAME = 14, UNDO_DELETE_NAME = 15, UNDO_CELL_FORMAT = 16, UNDO_ROW_HEIGHT = 17, UNDO_HIDE_ROWS = 18,
    UNDO_UNHIDE_ROWS = 19, UNDO_COLUMN_WIDTH = 20, UNDO_HIDE_COLUMNS = 21, UNDO_UNHIDE_COLUMNS = 22,
    UNDO_STANDARD_WIDTH = 23, UNDO_RENAME_SHEET = 24, UNDO_GRIDLINES = 25, UNDO_HEADERS = 26, UNDO_ZOOM = 27,
    UNDO_PROTECTION = 28, UNDO_FREEZE_PANES = 29, UNDO_UNFREEZE_PANES = 30, UNDO_SORT = 31,
    UNDO_DELETE_MACRO_SHEET = 32, UNDO_INSERT_MACRO_SHEET = 33, UNDO_SHOW_FORMULAS = 34, UNDO_DELETE_CELLS = 35,
    UNDO_FILL_DOWN = 36, UNDO_FILL_RIGHT = 37, UNDO_FILL_UP = 38, UNDO_FILL_LEFT = 39, UNDO_FILL_SERIES = 40,
    UNDO_REPLACE = 41, UNDO_INSERT_COMMENT = 42, UNDO_EDIT_COMMENT = 43, UNDO_HIDE_SHEET = 44,
    UNDO_UNHIDE_SHEET = 45, UNDO_VALIDATION = 46, UNDO_CONDITIONAL_FORMAT = 47, UNDO_GOAL_SEEK = 48,
    UNDO_MOVE_OBJECT = 49, UNDO_RESIZE_OBJECT = 50, UNDO_DRAW_OBJECT = 51,
    UNDO_TYPE_COUNT = 52,
};

enum { UNDO_LIMIT = 16 };

// The view position of a sheet as a record keeps it.
struct UndoViewPosition {
    CellAddress frozen;
    CellAddress split;
    CellAddress scrollOrigin;
    CellAddress lastVisible;
    CellAddress activeCell;
    CellRange selection;
};

// Where a drawing object lies: what undoing its move or resize puts back.
struct ObjectPlace {
    ObjectAnchor topLeft;
    ObjectAnchor bottomRight;
    int32_t lineDirection;
    uint16_t page;              // visible lines of a list box or drop-down
};

// One undoable action: what it touched and what it is about to destroy. A
// record is cleared completely before it is filled and owns only what was put in.
struct UndoRecord {
    int32_t workbook;           // index in OpenWorkbooks
    int32_t type;               // UndoType
    int16_t sheet;              // index of the sheet in its workbook
    WCHAR sheetName[32];        // the sheet's name at push time
    uint16_t zoom;              // percent
    // Kept for worksheets and macro sheets only:
    uint32_t viewFlags;         // SheetViewFlag bits 0 to 7
    uint16_t defaultColumnWidth;    // 1/256 of "0"
    uint16_t defaultRowHeight;      // twips
    UndoViewPosition view;
    uint16_t password;          // the sheet's protection hash
    // Saved by the pusher:
    SortedVector savedColumns;  // owned ColumnInfo copies, in column order
    SortedVector savedRows;     // owned RowInfo copies, in row order
    CellBlock block;
    ChartRecord chart;          // deep copy of a deleted chart sheet's chart
    CellRange actionRange;      // rows or columns of a row or column action
    uint16_t nameIndex;         // position in the workbook's name table
    uint16_t nameFlags;
    uint8_t nameShortcut;
    uint16_t nameScope;         // 0 workbook, else sheet index + 1
    WCHAR* nameText;            // owned
    WCHAR* formulaText;         // owned
    uint8_t shiftDirection;     // 1 cells moved vertically, 0 horizontally
    RewrittenTexts rewritten;   // texts of formulas, names, rules and objects the action's shift rewrote
    // An object action: the object is found again by its type and the place
    // the action left it in, since indexes move as other objects come and go.
    int32_t objectIndex;        // the object's index when the record was pushed
    int32_t objectType;         // ObjectType
    ObjectPlace objectBefore;   // unused for a new object
    ObjectPlace objectAfter;
};

struct UndoStackRecord {
    int32_t count;                      // 0 to UNDO_LIMIT
    UndoRecord records[UNDO_LIMIT];     // oldest first; the last counted is the top
};
extern UndoStackRecord UndoStack;

// Pushes a record of the type for the sheet with its view state (the oldest
// is freed when the stack is full); 1, or 0 when there is no such sheet.
int PushUndoRecord(int sheet, int type);
// PushUndoRecord, then a block of the range; 0 when either fails (a record
// whose block could not be made stays on the stack).
int PushRangeUndo(int type, const SheetRange* range);
// PushRangeUndo that leaves no record behind when the copy met an
// out-of-memory box (it may go on without the part it could not make): 1, or
// 0 after the box with the stack as it was before the push.
int PushCompleteRangeUndo(int type, const SheetRange* range);
// Pushes a record of an object action (UNDO_MOVE_OBJECT, UNDO_RESIZE_OBJECT,
// UNDO_DRAW_OBJECT) for object `index` of the sheet, which lies where the
// action left it; `before` is its place before (NULL for a new object). 1, or
// 0 when there is no such object.
int PushObjectUndo(int type, int sheet, int index, const ObjectPlace* before);
// Copies where the object lies now into the place.
void GetObjectPlace(const DrawingObject* object, ObjectPlace* place);
// Frees the top record and takes it off the stack (the record a failed action pushed).
void DiscardTopUndoRecord();
// Appends copies of the row (column) records of the range's rows (columns) to
// the top record; a copy that cannot be made is left out after the box.
void SaveUndoRowInfo(const SheetRange* range);
void SaveColumnInfosToUndo(const SheetRange* range);
// Frees what an undo record owns and clears it.
void FreeUndoRecord(UndoRecord* record);
// Frees every record and empties the stack; the toolbar is left alone.
void FreeUndoStack();
// Drops the records of workbook `index`; records of later workbooks are renumbered.
void DropUndoRecordsOfWorkbook(int index);
// Records the insertion of a sheet of the kind at the position for undo.
void PushSheetInsertUndo(int position, int kind);
// The display name of an UndoType (empty for one outside the table).
const WCHAR* GetUndoTypeName(int type);

// Applies and pops the top undo record; nothing with an empty stack. After an
// out-of-memory box the record stays on the stack, and the cells of a record
// that restores a range are as they were.
void ExecuteUndo();
// Free the row (column) records of the range's rows (columns), closing the gap.
void DeleteRowInfoRange(const SheetRange* range);
void DeleteColumnInfoRange(const SheetRange* range);
// Updates or inserts the record of the column; 1, or 0 after the box.
int SetColumnInfo(SortedVector* columns, int column, uint32_t flags, uint16_t width, uint16_t format);
// Deletes the active sheet of the current workbook and shows the next visible
// one; 0 (nothing done) when it is the only sheet, and 0 after the out-of-memory
// box (the sheet is gone; the formulas are left dirty for a recalculation).
int DeleteActiveSheet();
// Shows the sheet and activates it; hides it with the state (1 hidden,
// 2 very hidden) and activates the next visible sheet.
void UnhideSheet(int sheet);
void HideSheet(int sheet, int state);

struct InternalClipboardRecord {
    int32_t present;        // nonzero while the block holds a copy
    int32_t workbook;       // the open workbook it was taken from
    CellBlock block;
};
extern InternalClipboardRecord InternalClipboard;

// Drops the block when it came from workbook `index`; renumbers a later one.
void DropClipboardBlockOfWorkbook(int index);

// Undo: pushes a record of the type for the rows of the range with their row
// records; nonzero when pushed.
int PushRowUndo(int type, const SheetRange* range);

