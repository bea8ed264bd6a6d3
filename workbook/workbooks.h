// The open workbooks and their sheets: the current workbook and active sheet,
// creating and releasing workbooks, inserting, finding and releasing sheets.
#pragma once

#include "workbook/workbook.h"

struct RewrittenTexts;

// The current workbook, or NULL when none is open.
Workbook* CurrentWorkbook();
// The active sheet of the current workbook, or NULL.
Sheet* ActiveSheet();

// Appends a workbook with the defaults and makes it current; 1, or 0 after
// the out-of-memory box with the previous workbook current again.
int CreateWorkbook(const WCHAR* path);
// Replaces the current workbook's tab font, made from its font 0.
void CreateTabFont();
// Releases everything the current workbook owns, its undo records and any
// clipboard block taken from it; the record stays in OpenWorkbooks.
void FreeWorkbook();
// Inserts a sheet at the position and makes it active; 1, or 0 after the
// message (out of memory or sheet limit) with the workbook unchanged.
int InsertSheet(int position, const WCHAR* name, int kind, SheetUndoFlag undo);
// How a change of sheet order moves indexes: the sheet at `from` goes to `to`
// (the others close up and make room), or with from = -1 a new sheet comes in
// at `to`.
struct SheetReorder {
    int from;
    int to;
};
// The index a sheet has after the change (negative indexes stay).
int ReorderedSheetIndex(const SheetReorder* change, int index);
// Renumbers the sheet indexes that the current workbook's undo records, Go
// To's way back and the clipboard's block keep.
void RenumberKeptSheetIndexes(const SheetReorder* change);
// Takes the sheet out at `from` and puts it in at `to`, renumbering every
// index that names a sheet (active sheet, name scopes, precedents, macro
// frames and what RenumberKeptSheetIndexes renumbers); a reference over a
// range of sheets covers the sheets that then stand between its ends. 1, or
// 0 for an index out of range.
int MoveSheet(int from, int to);
// Gives the sheet the name, rewriting every text that names it (formulas of
// every sheet, rule formulas, object links, series of charts and chart
// objects, defined names); the texts replaced are appended to `kept`.
void RenameSheetKeepingTexts(int sheet, const WCHAR* name, RewrittenTexts* kept);
// Resets the active sheet of the current workbook for the kind.
void InitSheet(int kind, int visibility);
// Index of the first sheet with the name (A-Z folded), or -1.
int FindSheetByName(const WCHAR* name);
// Repairs the precedents of formula cells after a sheet was inserted or deleted
// at the index and marks the cells that changed; 1, or 0 after the out-of-memory
// box with every formula left for a recalculation.
int FixFormulasForSheetChange(SheetChangeKind change, const WCHAR* name, int index);
// Before the sheet of that index is deleted: every reference over a range of
// sheets that ends on it ends on its neighbour inside the range (#REF! when
// it held that sheet alone); the deletion then computes such cells again.
// The texts replaced go to `kept` (NULL frees them), for an undo to put back.
void NarrowSheetSpansForDeletion(int deleted, RewrittenTexts* kept);
// 1 when the pattern occurs in the text, A-Z folded; else 0.
int ContainsTextNoCase(const WCHAR* text, const WCHAR* pattern);
// Releases one sheet of the current workbook; its slot becomes NULL.
void FreeSheet(int index);

// Gives a filter column its starting criterion: no blanks listed, And, Top 10
// off (top, count 10, items), both conditions unused and without text. Any
// texts it held are the caller's to free first.
void ResetFilterCriterion(FilterCriterion* criterion);
// Release routines of the ownership tree; each tolerates NULL and empty parts.
void FreeAutoFilter(Sheet* sheet);
void FreeSheetObjects(Sheet* sheet);
void FreeObjectParts(DrawingObject* object);
void DeleteDrawingObject(Sheet* sheet, int index);
void FreeCells(SortedVector* cells);
void FreeCell(Cell* cell);
void FreeColumnInfos(SortedVector* columns);
void FreeRowInfos(SortedVector* rows);
void FreeArrayFormulas(GridBody* grid);
void FreeValidationRules(GridBody* grid);
void FreeValidationRule(ValidationRule* rule);
void FreeMergedRanges(GridBody* grid);
void FreeHyperlinks(GridBody* grid);
void FreeConditionalFormats(GridBody* grid);
void FreeConditionalFormat(ConditionalFormat* format);
void FreeChartRecord(ChartRecord* chart);
void FreeChartSeries(ChartSeries* series);
void FreeDefinedName(DefinedName* name);
// Refreshes the formulas that use the current workbook's defined name `index`,
// then frees it and closes the gap in the table; nothing for a bad index.
void DeleteDefinedName(int index);
// Empty one table of the workbook (a file's own tables replace them).
void FreeXfTable(Workbook* book);
void FreeStyleTable(Workbook* book);
void FreeFontTable(Workbook* book);
// Deletes a font, pen or brush handle when it is not NULL, and clears it.
void DeleteGdiObject(HGDIOBJ* handle);

// The default 64-colour palette of a new workbook.
extern const COLORREF DefaultPalette[64];

// Holds the open workbooks for an operation whose message boxes or dialogs run
// modal loops (calls nest); each hold is ended by one ReleaseOpenWorkbooks,
// and the last one posts the kept messages to the main window again.
void HoldOpenWorkbooks();
void ReleaseOpenWorkbooks();
// 1 while any operation holds the open workbooks.
int OpenWorkbooksHeld();
// Keeps a message back until the hold ends; a close is kept once, and a
// message beyond the capacity is dropped (0).
int KeepBackMessage(UINT message, WPARAM wParam, LPARAM lParam);

// Makes the open workbook current (activation macros and refreshes included);
// nothing when it already is.
void SwitchWorkbook(int index);
// Makes the sheet of the current workbook the active one, running the
// deactivate and activate macros when it changes, and refreshes the view. An
// entry in progress is committed first; when that is refused nothing changes.
void ActivateSheet(int sheet);

// The sheet-protection verifier of the password: its first 255 UTF-16 units
// converted to the system code page, each byte turned by its position and
// folded with the byte count (0xCE4B for an empty password; for ASCII the
// bytes are the units).
uint16_t HashProtectionPassword(const WCHAR* password);
// The same fold over bytes already in the code page.
uint16_t HashPasswordBytes(const unsigned char* bytes, int count);
