// Format changes applied to the selection: DeriveXf (the new format of one
// position), PushFormatUndo and ApplyFormatChange with merging, the
// whole-column path and the rule that clears the disagreeing facing borders
// of the cells beside the selection. A format is never edited in place: every
// new one is found or added in the XF table.
#include "commands/commands.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"
#include "workbook/services.h"
#include "workbook/workbooks.h"

#include <string.h>

enum { SHEET_LAST_ROW = 65535, SHEET_LAST_COLUMN = 255, TEXT_FORMAT_ID = 49 };
enum { PATTERN_NONE = 0, PATTERN_SOLID = 1, AUTOMATIC_PATTERN_COLOUR = 64, AUTOMATIC_BACKGROUND = 65 };

// The four edges an XfRecord keeps, by FormatEdge (top, left, bottom, right).
struct XfEdgeFields {
    uint8_t XfRecord::*style;
    uint8_t XfRecord::*colour;
};
static const XfEdgeFields XfEdges[4] = {
    {&XfRecord::topStyle, &XfRecord::topColour},
    {&XfRecord::leftStyle, &XfRecord::leftColour},
    {&XfRecord::bottomStyle, &XfRecord::bottomColour},
    {&XfRecord::rightStyle, &XfRecord::rightColour},
};

// The record of the XF, XF 15's for an index outside the table.
static const XfRecord* XfOf(const Workbook* book, int xf)
{
    if (xf >= 0 && xf < book->xfCount) return &book->xfs[xf];
    return &book->xfs[book->xfCount > 15 ? 15 : 0];
}

static int ChangesFont(const FormatChange* change)
{
    return change->faceSet || change->bold.set || change->italic.set || change->underline.set ||
           change->strikeOut.set || change->height.set || change->colour.set;
}

static int ChangesFill(const FormatChange* change)
{
    return change->pattern.set || change->patternColour.set || change->background.set;
}

static int ChangesAnything(const FormatChange* change)
{
    for (const FormatChangeEdge& edge : change->edges) {
        if (edge.set) return 1;
    }
    return change->numberFormat.set || change->horizontal.set || change->wrap.set || change->vertical.set ||
           change->merge.set || ChangesFont(change) || ChangesFill(change) || change->locked.set || change->hidden.set;
}

// The font of the new format: each attribute from the change when set, else
// from the old font (bold is a weight above 400, underline bit 0 alone). 1, or
// 0 after the out-of-memory box.
static int DeriveFont(const Workbook* book, XfRecord* record, const FormatChange* change)
{
    const FontRecord* old = &book->fonts[record->font < book->fontCount ? record->font : 0];
    const WCHAR* face = change->faceSet && change->face ? change->face : old->face;
    int bold = change->bold.set ? change->bold.value : old->weight > 400;
    int italic = change->italic.set ? change->italic.value : (old->style & 0x02) != 0;
    int underline = change->underline.set ? change->underline.value : (old->underline & 1) != 0;
    int strikeOut = change->strikeOut.set ? change->strikeOut.value : (old->style & 0x08) != 0;
    int height = change->height.set ? change->height.value : old->height;
    int colour = change->colour.set ? change->colour.value : old->colour;
    uint32_t style = (bold ? FONT_BOLD : FONT_PLAIN) | (italic ? FONT_ITALIC : FONT_PLAIN) |
                     (underline ? FONT_UNDERLINE : FONT_PLAIN) | (strikeOut ? FONT_STRIKE_OUT : FONT_PLAIN);
    long failures = CountAllocationFailures();
    int font = FindOrAddFont(face, style, height, colour);
    if (failures != CountAllocationFailures()) return 0;
    record->font = (uint16_t)font;
    return 1;
}

static void PutEdge(XfRecord* record, int edge, const FormatChangeEdge* from)
{
    if (!from->set) return;
    record->*XfEdges[edge].style = (uint8_t)from->style;
    record->*XfEdges[edge].colour = from->colour;
}

// Top and bottom come from the outer edges on the selection's first and last
// rows and from the inside horizontal edge between them; left and right the same way.
static void DeriveBorders(XfRecord* record, const FormatChange* change, int row, int column, const CellRange* s)
{
    const FormatChangeEdge* e = change->edges;
    PutEdge(record, FORMAT_EDGE_TOP, row == s->firstRow ? &e[FORMAT_EDGE_TOP] : &e[FORMAT_EDGE_INSIDE_HORIZONTAL]);
    PutEdge(record, FORMAT_EDGE_BOTTOM, row == s->lastRow ? &e[FORMAT_EDGE_BOTTOM] : &e[FORMAT_EDGE_INSIDE_HORIZONTAL]);
    if (column == s->firstColumn) PutEdge(record, FORMAT_EDGE_LEFT, &e[FORMAT_EDGE_LEFT]);
    else if (column > s->firstColumn) PutEdge(record, FORMAT_EDGE_LEFT, &e[FORMAT_EDGE_INSIDE_VERTICAL]);
    if (column == s->lastColumn) PutEdge(record, FORMAT_EDGE_RIGHT, &e[FORMAT_EDGE_RIGHT]);
    else if (column < s->lastColumn) PutEdge(record, FORMAT_EDGE_RIGHT, &e[FORMAT_EDGE_INSIDE_VERTICAL]);
}

static void SwapColours(XfRecord* record)
{
    uint8_t pattern = record->patternColour;
    record->patternColour = record->backgroundColour;
    record->backgroundColour = pattern;
}

// A solid fill shows its background colour. A change that names the colour
// of a solid fill as its pattern colour (colourSwap) has the two exchanged
// around it; otherwise no pattern means automatic colours, and a background
// colour without a pattern makes the fill solid.
static void DeriveFill(XfRecord* record, const FormatChange* change)
{
    if (change->colourSwap && record->fillPattern == PATTERN_SOLID) SwapColours(record);
    if (change->pattern.set) record->fillPattern = (uint8_t)change->pattern.value;
    if (change->patternColour.set) record->patternColour = (uint8_t)change->patternColour.value;
    if (change->background.set) record->backgroundColour = (uint8_t)change->background.value;
    if (change->colourSwap) {
        if (record->fillPattern == PATTERN_SOLID) SwapColours(record);
    } else {
        if (record->fillPattern == PATTERN_NONE) {
            record->patternColour = AUTOMATIC_PATTERN_COLOUR;
            if (change->pattern.set) record->backgroundColour = AUTOMATIC_BACKGROUND;
            else if (change->background.set) record->fillPattern = PATTERN_SOLID;
        }
        if (record->fillPattern == PATTERN_SOLID) record->patternColour = AUTOMATIC_PATTERN_COLOUR;
    }
    if (record->patternColour == AUTOMATIC_BACKGROUND) record->patternColour = AUTOMATIC_PATTERN_COLOUR;
    if (record->backgroundColour == AUTOMATIC_PATTERN_COLOUR) record->backgroundColour = AUTOMATIC_BACKGROUND;
}

static void SetFlag(XfRecord* record, uint32_t flag, const FormatChangeValue* from)
{
    if (!from->set) return;
    if (from->value & 1) record->flags |= flag;
    else record->flags &= ~flag;
}

int DeriveXf(uint16_t old, uint16_t* out, const FormatChange* change, int row, int column, const CellRange* selection)
{
    *out = old;
    const Workbook* book = CurrentWorkbook();
    if (!book || book->xfCount == 0) return 0;
    XfRecord record = *XfOf(book, old);
    if (change->numberFormat.set) record.numberFormat = (uint16_t)change->numberFormat.value;
    if (change->horizontal.set) record.horizontalAlign = (uint8_t)change->horizontal.value;
    SetFlag(&record, XF_WRAP, &change->wrap);
    if (change->vertical.set) record.verticalAlign = (uint8_t)change->vertical.value;
    if (ChangesFont(change) && !DeriveFont(book, &record, change)) return 0;
    DeriveBorders(&record, change, row, column, selection);
    if (ChangesFill(change)) DeriveFill(&record, change);
    SetFlag(&record, XF_LOCKED, &change->locked);
    SetFlag(&record, XF_FORMULA_HIDDEN, &change->hidden);
    return FindOrAddXf(&record, out);
}

// ---------------------------------------------------------------------------
// Applying a change
// ---------------------------------------------------------------------------

// The formats one change derives, kept by old format and by where the
// position lies on the selection's edges (the only thing besides the old
// format that DeriveXf reads), so that a large selection finds each font and
// format once.
enum { DERIVED_XF_SLOTS = 256 };
struct DerivedXfCache {
    const FormatChange* change;
    CellRange selection;
    int32_t count;
    struct {
        uint16_t old;
        uint8_t place;
        uint16_t result;
    } slots[DERIVED_XF_SLOTS];
};

static int PlaceOnSelection(const CellRange* s, int row, int column)
{
    return (row == s->firstRow) | (row == s->lastRow) << 1 | (column == s->firstColumn) << 2 |
           (column == s->lastColumn) << 3 | (column > s->firstColumn) << 4 | (column < s->lastColumn) << 5;
}

static int DeriveCachedXf(DerivedXfCache* cache, uint16_t old, uint16_t* out, int row, int column)
{
    uint8_t place = (uint8_t)PlaceOnSelection(&cache->selection, row, column);
    for (int i = 0; i < cache->count; i++) {
        if (cache->slots[i].old == old && cache->slots[i].place == place) {
            *out = cache->slots[i].result;
            return 1;
        }
    }
    if (!DeriveXf(old, out, cache->change, row, column, &cache->selection)) return 0;
    if (cache->count < DERIVED_XF_SLOTS) cache->slots[cache->count++] = {old, place, *out};
    return 1;
}

// Gives the cell its new format; a cell that goes into or out of the text
// format "@" has its entry read afresh.
static void SetCellFormat(int sheet, Cell* cell, uint16_t xf)
{
    const Workbook* book = CurrentWorkbook();
    int wasText = XfOf(book, cell->format)->numberFormat == TEXT_FORMAT_ID;
    int isText = XfOf(book, xf)->numberFormat == TEXT_FORMAT_ID;
    cell->format = xf;
    if (wasText == isText) return;
    ScanFormulaPrecedents(sheet, cell);
    cell->state = CS_DIRTY;
    InvalidateDependents(sheet, cell, MARK_SELF);
}

static uint16_t ColumnXf(const GridBody* grid, int column)
{
    ColumnInfo info;
    GetColumnInfo(&grid->columns, column, &info);
    return info.xf;
}

// The position's own format, or for a position without a cell a new empty
// cell in its column's format, derived from the change; 1, or 0 after the box.
static int FormatPosition(DerivedXfCache* cache, int sheet, GridBody* grid, int row, int column)
{
    int index;
    if (FindCell(&grid->cells, row, column, &index)) {
        Cell* cell = (Cell*)grid->cells.items[index];
        uint16_t xf;
        if (!DeriveCachedXf(cache, cell->format, &xf, row, column)) return 0;
        SetCellFormat(sheet, cell, xf);
        return 1;
    }
    uint16_t xf;
    if (!DeriveCachedXf(cache, ColumnXf(grid, column), &xf, row, column)) return 0;
    return SetCellText(sheet, row, column, NULL, xf, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT);
}

enum NeighbourCreateFlag { NEIGHBOURS_EXISTING = 0, NEIGHBOURS_CREATED = 1 };

// The format with its facing edge cleared, found or added; 1, or 0 after the box.
static int ClearXfEdge(uint16_t xf, int edge, uint16_t* out)
{
    XfRecord record = *XfOf(CurrentWorkbook(), xf);
    record.*XfEdges[edge].style = 0;
    record.*XfEdges[edge].colour = 0;
    return FindOrAddXf(&record, out);
}

// The neighbour's facing edge goes when it is a line that differs from the
// edge the position was just given; a missing neighbour, with
// NEIGHBOURS_CREATED, becomes an empty cell of its column's format without
// that edge. 1, or 0 after the out-of-memory box.
static int ClearNeighbourEdge(int sheet, GridBody* grid, int row, int column, int facing, const FormatChangeEdge* given,
                              NeighbourCreateFlag create)
{
    if (row < 0 || row > SHEET_LAST_ROW || column < 0 || column > SHEET_LAST_COLUMN) return 1;
    int index;
    uint16_t xf;
    if (FindCell(&grid->cells, row, column, &index)) {
        Cell* cell = (Cell*)grid->cells.items[index];
        const XfRecord* record = XfOf(CurrentWorkbook(), cell->format);
        int style = record->*XfEdges[facing].style, colour = record->*XfEdges[facing].colour;
        if (style == 0 || (style == given->style && colour == given->colour)) return 1;
        if (!ClearXfEdge(cell->format, facing, &xf)) return 0;
        cell->format = xf;
        return 1;
    }
    if (create == NEIGHBOURS_EXISTING) return 1;
    if (!ClearXfEdge(ColumnXf(grid, column), facing, &xf)) return 0;
    return SetCellText(sheet, row, column, NULL, xf, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT);
}

// The edge of the change that the position's side takes: the outer edge on
// the selection's border (unless the sheet ends there), the inside one within.
static const FormatChangeEdge* SideEdge(const FormatChange* change, int atOuter, int sheetEnds, int outer, int inside)
{
    const FormatChangeEdge* edge = atOuter ? &change->edges[outer] : &change->edges[inside];
    if (!edge->set || (atOuter && sheetEnds)) return NULL;
    return edge;
}

// The neighbour rule at one position: a position inside a merged area looks
// beyond the area's own sides only.
static int ClearNeighbourEdges(const FormatChange* change, int sheet, GridBody* grid, const CellRange* s, int row,
                               int column, NeighbourCreateFlag create)
{
    CellRange area = {(uint16_t)row, (uint8_t)column, (uint16_t)row, (uint8_t)column};
    int merged = FindMergedRange(grid, row, column);
    if (merged >= 0) area = grid->merged[merged];
    const FormatChangeEdge* edge;
    if (row == area.firstRow &&
        (edge = SideEdge(change, row == s->firstRow, row == 0, FORMAT_EDGE_TOP, FORMAT_EDGE_INSIDE_HORIZONTAL)) &&
        !ClearNeighbourEdge(sheet, grid, row - 1, column, FORMAT_EDGE_BOTTOM, edge, create))
        return 0;
    if (column == area.firstColumn &&
        (edge =
             SideEdge(change, column == s->firstColumn, column == 0, FORMAT_EDGE_LEFT, FORMAT_EDGE_INSIDE_VERTICAL)) &&
        !ClearNeighbourEdge(sheet, grid, row, column - 1, FORMAT_EDGE_RIGHT, edge, create))
        return 0;
    if (row == area.lastRow &&
        (edge = SideEdge(change, row == s->lastRow, row == SHEET_LAST_ROW, FORMAT_EDGE_BOTTOM,
                         FORMAT_EDGE_INSIDE_HORIZONTAL)) &&
        !ClearNeighbourEdge(sheet, grid, row + 1, column, FORMAT_EDGE_TOP, edge, create))
        return 0;
    if (column == area.lastColumn &&
        (edge = SideEdge(change, column == s->lastColumn, column == SHEET_LAST_COLUMN, FORMAT_EDGE_RIGHT,
                         FORMAT_EDGE_INSIDE_VERTICAL)) &&
        !ClearNeighbourEdge(sheet, grid, row, column + 1, FORMAT_EDGE_LEFT, edge, create))
        return 0;
    return 1;
}

// The neighbouring column format loses its facing edge when that is a line
// other than the edge given; 1, or 0 after the box.
static int ClearNeighbourColumnEdge(GridBody* grid, int column, int facing, const FormatChangeEdge* given)
{
    if (!given || column < 0 || column > SHEET_LAST_COLUMN) return 1;
    ColumnInfo info;
    GetColumnInfo(&grid->columns, column, &info);
    const XfRecord* record = XfOf(CurrentWorkbook(), info.xf);
    int style = record->*XfEdges[facing].style, colour = record->*XfEdges[facing].colour;
    if (style == 0 || (style == given->style && colour == given->colour)) return 1;
    uint16_t xf;
    return ClearXfEdge(info.xf, facing, &xf) && SetColumnInfo(&grid->columns, column, info.flags, info.width, xf);
}

// Whole columns: the column formats, then their neighbours' facing edges,
// then the columns' existing cells; no empty cell is made.
static int FormatWholeColumns(DerivedXfCache* cache, int sheet, GridBody* grid)
{
    const CellRange* s = &cache->selection;
    const FormatChange* change = cache->change;
    for (int column = s->firstColumn; column <= s->lastColumn; column++) {
        ColumnInfo info;
        GetColumnInfo(&grid->columns, column, &info);
        uint16_t xf;
        if (!DeriveCachedXf(cache, info.xf, &xf, -1, column) ||
            !SetColumnInfo(&grid->columns, column, info.flags, info.width, xf))
            return 0;
    }
    for (int column = s->firstColumn; column <= s->lastColumn; column++) {
        const FormatChangeEdge* left =
            SideEdge(change, column == s->firstColumn, column == 0, FORMAT_EDGE_LEFT, FORMAT_EDGE_INSIDE_VERTICAL);
        const FormatChangeEdge* right = SideEdge(change, column == s->lastColumn, column == SHEET_LAST_COLUMN,
                                                 FORMAT_EDGE_RIGHT, FORMAT_EDGE_INSIDE_VERTICAL);
        if (!ClearNeighbourColumnEdge(grid, column - 1, FORMAT_EDGE_RIGHT, left) ||
            !ClearNeighbourColumnEdge(grid, column + 1, FORMAT_EDGE_LEFT, right))
            return 0;
    }
    CellRangeCursor cursor = StartCellRangeCursor(&grid->cells, s);
    for (Cell* cell; (cell = StepCellRangeCursor(&cursor));) {
        uint16_t xf;
        if (!DeriveCachedXf(cache, cell->format, &xf, cell->row, cell->column)) return 0;
        SetCellFormat(sheet, cell, xf);
        if (!ClearNeighbourEdges(change, sheet, grid, s, cell->row, cell->column, NEIGHBOURS_EXISTING)) return 0;
    }
    return 1;
}

// Every position of the selection, row by row, each followed by its neighbours.
static int FormatPositions(DerivedXfCache* cache, int sheet, GridBody* grid)
{
    const CellRange* s = &cache->selection;
    for (int row = s->firstRow; row <= s->lastRow; row++) {
        for (int column = s->firstColumn; column <= s->lastColumn; column++) {
            if (!FormatPosition(cache, sheet, grid, row, column) ||
                !ClearNeighbourEdges(cache->change, sheet, grid, s, row, column, NEIGHBOURS_CREATED))
                return 0;
        }
    }
    return 1;
}

// Merging keeps the first entry of the selection (in cell order) with that
// cell's format, moved into the top-left cell; everything else is emptied.
static int MergeSelection(int sheet, GridBody* grid)
{
    CellRange s = grid->selection;
    SheetRange range = {(int16_t)sheet, s};
    WCHAR* text = NULL;
    uint16_t xf = 0;
    int found = 0;
    CellRangeCursor cursor = StartCellRangeCursor(&grid->cells, &s);
    for (Cell* cell; (cell = StepCellRangeCursor(&cursor));) {
        if (cell->inputText && cell->inputText[0]) {
            if (!DupString(&text, cell->inputText)) return 0;
            xf = cell->format;
            found = 1;
            break;
        }
    }
    ClearRangeContents(&range);
    ClearRangeForPaste(&range, PASTE_FORMULAS);
    if (found && !SetCellText(sheet, s.firstRow, s.firstColumn, text, xf, CELL_MARK_DEPENDENTS, CELL_AUTOFIT)) return 0;
    return AddMergedRange(sheet, &s);
}

int PushFormatUndo(const FormatChange* change)
{
    Workbook* book = CurrentWorkbook();
    GridBody* grid = SheetGrid(book->activeSheet);
    if (!grid) return 0;
    // The cells beside the selection whose facing borders may be cleared are
    // kept too, so that undo gives them back.
    CellRange r = grid->selection;
    if (change->edges[FORMAT_EDGE_TOP].set && r.firstRow > 0) r.firstRow--;
    if (change->edges[FORMAT_EDGE_BOTTOM].set && r.lastRow < SHEET_LAST_ROW) r.lastRow++;
    if (change->edges[FORMAT_EDGE_LEFT].set && r.firstColumn > 0) r.firstColumn--;
    if (change->edges[FORMAT_EDGE_RIGHT].set && r.lastColumn < SHEET_LAST_COLUMN) r.lastColumn++;
    SheetRange range = {(int16_t)book->activeSheet, r};
    long failures = CountAllocationFailures();
    if (!PushCompleteRangeUndo(UNDO_CELL_FORMAT, &range)) return 0;
    if (IsWholeColumns(&r)) SaveColumnInfosToUndo(&range);
    if (failures == CountAllocationFailures()) return 1;
    DiscardTopUndoRecord();
    return 0;
}

// A merge must not cut through a merged area or an array, nor change a locked
// cell of a protected sheet: 1 when one of the guards refused (after its message).
static int RejectMerge(int sheet, const GridBody* grid)
{
    SheetRange range = {(int16_t)sheet, grid->selection};
    return RejectPartialMergeEdit(&range) || RejectPartialArrayEdit(&range) || RejectProtectedCellEdit(&range);
}

int ApplyFormatChange(const FormatChange* change)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return 0;
    int sheet = book->activeSheet;
    GridBody* grid = SheetGrid(sheet);
    if (!grid || book->sheets[sheet]->kind == SK_CHART) return 0;
    // A sheet closed with OK and nothing chosen changes nothing, and makes no empty cells.
    if (!ChangesAnything(change)) return 1;
    int merging = change->merge.set && change->merge.value == 1 && !IsSingleCellSelection(grid);
    if (merging && RejectMerge(sheet, grid)) return 0;
    if (!PushFormatUndo(change)) return 0;

    long failures = CountAllocationFailures();
    SheetRange range = {(int16_t)sheet, grid->selection};
    int done = 1;
    if (change->merge.set && change->merge.value == 0) RemoveMergedRangesIn(&range);
    if (merging) done = MergeSelection(sheet, grid);
    // Large enough to live off the stack: one change at a time.
    static DerivedXfCache cache;
    cache.change = change;
    cache.selection = grid->selection;
    cache.count = 0;
    if (done)
        done = IsWholeColumns(&cache.selection) ? FormatWholeColumns(&cache, sheet, grid)
                                                : FormatPositions(&cache, sheet, grid);
    // A change that ran out of memory part-way is taken back whole by its undo record.
    if (!done || failures != CountAllocationFailures()) {
        ExecuteUndo();
        return 0;
    }

    book->modified = 1;
    ScrollRangeStale.rows = 1;
    ScrollRangeStale.columns = 1;
    if (change->faceSet || change->bold.set || change->italic.set || change->height.set) RefitRowHeights(&range);
    if (change->numberFormat.set || change->locked.set) RefreshVolatileCells();
    // What a cell shows depends on its number format, its font and its width in that font.
    InvalidateDisplayTexts(&range.range);
    if (change->merge.set || change->hidden.set) RefreshFormulaBar();
    InvalidateGridArea();
    return 1;
}
