// Cells and their containers: the sorted-vector search, finding and storing
// cells, row and column records and their pixel geometry, merged ranges and
// extents, fonts and cell formats.
#pragma once

#include "workbook/workbook.h"

// ---------------------------------------------------------------------------
// Cells, sorted vectors, columns and rows
// ---------------------------------------------------------------------------

// The grid body of sheet `sheet` of the current workbook; NULL for a chart
// sheet, a bad index or no workbook.
GridBody* SheetGrid(int sheet);
// Binary search of a sorted vector for `key` (keyOf gives a record's key); 1 and
// the index, or 0 and the insertion index.
typedef uint32_t (*SortedVectorKey)(const void* record);
int SearchSortedVector(const SortedVector* vector, uint32_t key, SortedVectorKey keyOf, int* index);
// Puts an allocated record at index, growing a full vector by `step` slots (by
// its capacity once that is larger); 1, or 0 after the out-of-memory box with
// the vector unchanged and the record still the caller's. It moves the
// records between the index and the last insertion or removal.
int InsertSortedVectorItem(SortedVector* vector, int index, void* record, int step);
// Takes the record at index out of the vector (the caller frees it).
void RemoveSortedVectorItem(SortedVector* vector, int index);
// Closes the gap, so that items.block[0] to items.block[count - 1] are the
// records in order (for sorting them or handing them on as one array).
void SettleSortedVector(SortedVector* vector);

// The effective format of a position: the cell's own, else its column's, else 15.
uint16_t GetCellXfIndex(int sheet, int row, int column);
// A new string (the caller frees it) with the text the grid shows for the cell; NULL when none.
WCHAR* GetCellDisplayText(int sheet, Cell* cell);
// The same, measured on the caller's device context, for callers that build many.
WCHAR* GetCellDisplayTextOn(HDC dc, int sheet, Cell* cell);
// Creates or overwrites the row's record; 1, or 0 after the out-of-memory box with the vector unchanged.
int PutRowInfo(SortedVector* rows, int row, uint32_t flags, uint16_t height);
enum RowUndoFlag { ROWS_NO_UNDO = 0, ROWS_PUSH_UNDO = 1 };
// Fits the heights of the range's rows (255 to 8,180 twips) to their cells' lines;
// 1, or 0 after the out-of-memory box (rows before the failing one are fitted).
int AutofitRowHeights(const SheetRange* range, RowUndoFlag undo);
// Index of the first merged range of the body that holds the cell, or -1.
int FindMergedRange(const GridBody* grid, int row, int column);
// Writes the overlap of a and b into out (an inverted range when they are apart);
// 1 when it is not empty, else 0.
int IntersectRanges(const CellRange* a, const CellRange* b, CellRange* out);
// 1 when the range holds the cell, else 0.
int RangeHoldsCell(const CellRange* range, int row, int column);
// 1 when a and b are the same range, else 0. Field by field: the padding of
// a CellRange is not part of its value, so ranges are never compared as bytes.
int EqualRanges(const CellRange* a, const CellRange* b);
// 1 when a and b share at least one cell, else 0.
int RangesOverlap(const CellRange* a, const CellRange* b);
// 1 when the range spans every column (whole rows), else 0.
int IsWholeRows(const CellRange* range);
// 1 when the range spans every row (whole columns), else 0.
int IsWholeColumns(const CellRange* range);
// The range of the sheet from the first cell to the last.
SheetRange MakeSheetRange(int sheet, int firstRow, int firstColumn, int lastRow, int lastColumn);
// 1 when every cell of inner lies in outer, else 0.
int RangeInsideRange(const CellRange* inner, const CellRange* outer);
// Removes and frees every hyperlink of the range's sheet whose cell lies in the range.
void RemoveHyperlinksInRange(const SheetRange* range);
// 1 when the cell lies in one of the active sheet's array-formula ranges.
int IsInArrayFormula(int row, int column);
// The input text of the cell at the range's first corner, or a shared empty
// text (never NULL, never freed by the caller).
const WCHAR* GetCellTextOrEmpty(const SheetRange* address);
// The largest column used by the sheet's cells, column records and merged ranges; 0 when none.
int LastUsedColumn(int sheet);
// The largest row and, separately, the largest column of cells with input text; 0 and 0 when none.
void FindUsedRange(const SortedVector* cells, CellAddress* out);
// Merges touching ranges (same columns and adjacent rows, or same rows and
// adjacent columns) until none touch; *count shrinks, later ranges move down.
void MergeAdjacentRanges(int32_t* count, CellRange* ranges);

// Cells: binary search by row then column; 1 and the index, or 0 and the insertion point.
int FindCell(const SortedVector* cells, int row, int column, int* index);
// The FindCell calls made since the program started (for tests of what a walk costs).
long CountCellSearches();
// A walk over the cells that exist inside a range, in the vector's order (row
// by row, left to right). It starts with a binary search for the range's first
// row and steps forward, leaping over the cells left and right of the range's
// columns, so a range costs its own cells and a search per row it spans. The
// vector is read afresh at every step: reading a cell may compute others. A
// caller that removes the cell just returned steps `index` back by one.
struct CellRangeCursor {
    const SortedVector* cells;  // the walked vector; NULL = a walk of nothing
    CellRange range;
    int32_t index;              // position of the next cell to look at; the cell
                                // last returned is at index - 1
};
// A cursor before the range's first cell; cells may be NULL.
CellRangeCursor StartCellRangeCursor(const SortedVector* cells, const CellRange* range);
// The same over the cells of sheet `sheet` of the current workbook (SheetGrid);
// a walk of nothing for a chart sheet, a bad index or no workbook.
CellRangeCursor StartSheetRangeCursor(int sheet, const CellRange* range);
// The next cell inside the range, or NULL at the end (then index is the
// position of the first cell past the range).
Cell* StepCellRangeCursor(CellRangeCursor* cursor);

// Finds the cell at (row, column), or makes it empty and inserts it in order, and
// gives it the input text (owned; an old one is freed) and XF. The cell, with
// *existed saying whether it was there; NULL after the out-of-memory box, with
// the vector unchanged and the text freed.
Cell* PutCellInput(SortedVector* cells, int row, int column, WCHAR* text, uint16_t xf, int* existed);
// Stores entered text (ownership passes) and format, rescans and computes the cell;
// 1, or 0 after the out-of-memory box: with the text not stored when the cell
// could not be made, else with the text stored and what could not be finished
// left for a recalculation (dirty cells, a volatile cell, all formulas dirty).
enum CellDependentsFlag { CELL_KEEP_DEPENDENTS = 0, CELL_MARK_DEPENDENTS = 1 };
enum CellAutofitFlag { CELL_NO_AUTOFIT = 0, CELL_AUTOFIT = 1 };
int SetCellText(int sheet, int row, int column, WCHAR* text, uint16_t xf, CellDependentsFlag dependents,
                CellAutofitFlag autofit);

// Sheet geometry. Column widths in 1/256 of the character width, row heights in
// twips; pixels at the active sheet's zoom, measured from the sheet's top-left.
enum { STANDARD_COLUMN_WIDTH = 2048, STANDARD_ROW_HEIGHT = 255 };
// 1 and the record's index, or 0 and the insertion index.
int SearchColumnInfo(const SortedVector* columns, int column, int* index);
int SearchRowInfo(const SortedVector* rows, int row, int* index);
// The record's values, or flags 1 (default), width 0 and XF 15 without a record.
void GetColumnInfo(const SortedVector* columns, int column, ColumnInfo* out);
// The record's values, or flags 1 (default) and height 0 without a record.
void GetRowInfo(const SortedVector* rows, int row, RowInfo* out);
// Width in 1/256 of the character width (0 when hidden).
int GetColumnWidth(int sheet, int column);
// Height in twips (0 when hidden).
int GetRowHeight(int sheet, int row);
// The width (height) in force for a column (row) of the sheet without a
// record of its own: the standard size while the sheet's view flag asks for
// it, else the sheet's own default; 1/256 characters (twips).
uint16_t DefaultColumnWidth(const GridBody* grid);
uint16_t DefaultRowHeight(const GridBody* grid);
// The column's width (row's height) in pixels at the active sheet's zoom, as
// every pixel position rounds it; 0 when hidden.
int GetColumnPixelWidth(int sheet, int column);
int GetRowPixelHeight(int sheet, int row);
// Pixel x of the point `fraction`/1024 into the column.
int GetColumnX(int sheet, int column, int fraction);
// Pixel y of the point `fraction`/256 into the row.
int GetRowY(int sheet, int row, int fraction);
// The pixel rectangle from the first cell's top-left to the last cell's bottom-right.
void GetRangePixelRect(int sheet, const CellRange* range, RECT* out);

// ---------------------------------------------------------------------------
// Fonts and cell formats
// ---------------------------------------------------------------------------

// Style arguments of FindOrAddFont, combined with |.
enum FontStyleFlag : uint32_t {
    FONT_PLAIN = 0,
    FONT_BOLD = 0x01,
    FONT_ITALIC = 0x02,
    FONT_UNDERLINE = 0x04,
    FONT_STRIKE_OUT = 0x08,
};
enum { AUTOMATIC_FONT_COLOUR = 0x7FFF };

// Index of the current workbook's first font equal to the one described,
// appended when there is none; 0 (font 0 stands in) after the out-of-memory box.
int FindOrAddFont(const WCHAR* face, uint32_t styleFlags, int height, int colour);
// The font of new objects, controls, comments and prompts (Tahoma 8 pt, automatic colour).
int GetObjectFontIndex();
// 1 when every field but the cached handles is equal (faces A-Z folded).
int AreFontsEqual(const FontRecord* a, const FontRecord* b);
// Enumerates the system fonts of the face (converted through the current
// workbook's code page) with the callback; returns the callback's last answer.
int EnumFontsWide(HDC dc, const WCHAR* face, FONTENUMPROCA callback, LPARAM data);
// Copies the first font's LOGFONTA into *(LOGFONTA*)data and stops the enumeration.
int CALLBACK EnumFontsProc(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM data);
// The font's handle at the active sheet's zoom, made on first use and kept in the
// font record; an index outside the table gives font 0's; NULL without a workbook.
HFONT GetFontHandle(int index);
// 1 and the index of an equal XF (appended when none); 0 after the
// out-of-memory box with the table and *index unchanged.
int FindOrAddXf(const XfRecord* record, uint16_t* index);
// GetFontHandle of the XF's font (font 0 for an XF outside the table).
HFONT GetXfFontHandle(int xf);

// The rounded default font height in twips from the screen font's metrics.
int ComputeDefaultFontHeight(int charHeight, int internalLeading, int pixelsPerInchY);
// Fills *out with the record's weight, italic, strike-out, single underline,
// character set, pitch and face; the height is 0 for the caller to set.
void DescribeFontRecord(const FontRecord* font, LOGFONTW* out);
// The workbook font at printer resolution (vertical pixels per inch), made on
// first use and kept in the font record with its resolution; asked for at
// another resolution it is made again (the old handle is deleted, so it must
// not be selected anywhere). NULL without a workbook.
HFONT GetPrinterFont(int font, int resolution);
