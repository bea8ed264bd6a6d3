// The common format of a selection as the Format Cells pages show it, and the
// change the pages' state asks for: GatherFormatCellsState,
// MarkFormatDifferences and BuildFormatChange. A mixed attribute is one whose
// determinate flag is 0.
#include "commands/commands.h"
#include "workbook/cells.h"
#include "workbook/number_formats.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"

#include <string.h>
#include <wchar.h>

// Reads the formats of a selection into a FormatCellsState and turns an edited state back into a
// FormatChange. The first position supplies the values and marks them determinate; later positions
// can only clear those flags, so the walk must start at the top-left corner. Borders are gathered
// separately, because a line between two positions may be stored on either of them or in a column
// format. BuildFormatChange runs after the state has been edited, and takes some attributes when
// they are determinate and others only when they are marked changed.
enum { SHEET_LAST_ROW = 65535, SHEET_LAST_COLUMN = 255 };

// An index outside the table falls back on XF 15, or on XF 0 in a shorter table: index 40 among 30
// records gives 15, among 10 records it gives 0. The table must hold at least one record, which is
// why GatherFormatCellsState returns early when xfCount is 0.
static const XfRecord* GatheredXf(const Workbook* book, int xf)
{
    if (xf >= 0 && xf < book->xfCount) return &book->xfs[xf];
    return &book->xfs[book->xfCount > 15 ? 15 : 0];
}

// Font 0 stands in for an index outside the table, so the workbook needs at least one font.
static const FontRecord* GatheredFont(const Workbook* book, int font)
{
    return &book->fonts[font >= 0 && font < book->fontCount ? font : 0];
}

// The lengths are compared first because EqualTextNoCase is given one length for both texts.
// Without that test, a 5-letter name that begins an 11-letter one would count as equal.
int SameFontFace(const WCHAR* a, const WCHAR* b)
{
    size_t length = wcslen(a);
    return length == wcslen(b) && EqualTextNoCase(a, b, (int)length);
}

static void MarkIfDifferent(FormatAttribute* attribute, int a, int b)
{
    if (a != b) attribute->determinate = 0;
}

// Only clears flags and never sets one, so comparing every later format with the first is enough,
// in whatever order they come. The values of the first position stay in the state even where they
// become mixed. Needs a current workbook whose XF table is not empty.
void MarkFormatDifferences(int a, int b, FormatCellsState* state)
{
    if (a == b) return;
    const Workbook* book = CurrentWorkbook();
    const XfRecord* x = GatheredXf(book, a);
    const XfRecord* y = GatheredXf(book, b);
    // Two different font indexes may still share most attributes, so each attribute is compared by
    // itself; a pair that differs in height alone leaves face and colour determinate.
    if (x->font != y->font) {
        const FontRecord* f = GatheredFont(book, x->font);
        const FontRecord* g = GatheredFont(book, y->font);
        if (!SameFontFace(f->face, g->face)) state->faceDeterminate = 0;
        MarkIfDifferent(&state->height, f->height, g->height);
        MarkIfDifferent(&state->colour, f->colour, g->colour);
        MarkIfDifferent(&state->bold, f->weight, g->weight);
        MarkIfDifferent(&state->italic, f->style & 0x02, g->style & 0x02);
        MarkIfDifferent(&state->underline, f->underline, g->underline);
        MarkIfDifferent(&state->strikeOut, f->style & 0x08, g->style & 0x08);
    }
    // A cleared numberSet also makes BuildFormatChange leave the number formats of the selection
    // alone.
    if (x->numberFormat != y->numberFormat) state->numberSet = 0;
    MarkIfDifferent(&state->horizontal, x->horizontalAlign, y->horizontalAlign);
    MarkIfDifferent(&state->vertical, x->verticalAlign, y->verticalAlign);
    // Both sides are masked with the same flag, so the other bits of flags cannot make wrap look
    // mixed.
    MarkIfDifferent(&state->wrap, x->flags & XF_WRAP, y->flags & XF_WRAP);
    MarkIfDifferent(&state->pattern, x->fillPattern, y->fillPattern);
    MarkIfDifferent(&state->patternColour, x->patternColour, y->patternColour);
    MarkIfDifferent(&state->background, x->backgroundColour, y->backgroundColour);
    MarkIfDifferent(&state->locked, x->flags & XF_LOCKED, y->flags & XF_LOCKED);
    MarkIfDifferent(&state->hidden, x->flags & XF_FORMULA_HIDDEN, y->flags & XF_FORMULA_HIDDEN);
}

// ---------------------------------------------------------------------------
// Effective edges
// ---------------------------------------------------------------------------

struct GatheredEdge {
    // 0 means no line; the fallbacks below test the style alone, never the colour.
    int style;
    int colour;
};

// The default case answers for the right edge, so callers pass one of the four outer edges and not
// an inside one.
static GatheredEdge EdgeOfXf(int xf, int edge)
{
    const XfRecord* x = GatheredXf(CurrentWorkbook(), xf);
    switch (edge) {
    case FORMAT_EDGE_TOP: return {x->topStyle, x->topColour};
    case FORMAT_EDGE_LEFT: return {x->leftStyle, x->leftColour};
    case FORMAT_EDGE_BOTTOM: return {x->bottomStyle, x->bottomColour};
    default: return {x->rightStyle, x->rightColour};
    }
}

// Positions off the sheet, such as row -1 or column 256, give NULL like an empty position, so
// callers may ask for a neighbour without checking the sheet's limits.
static Cell* GridCellAt(const GridBody* grid, int row, int column)
{
    int index;
    if (row < 0 || row > SHEET_LAST_ROW || column < 0 || column > SHEET_LAST_COLUMN) return NULL;
    return FindCell(&grid->cells, row, column, &index) ? (Cell*)grid->cells.items[index] : NULL;
}

// Unlike GridCellAt, this does not check the column; callers keep it within 0 to 255.
static int ColumnFormat(const GridBody* grid, int column)
{
    ColumnInfo info;
    GetColumnInfo(&grid->columns, column, &info);
    return info.xf;
}

// A top (bottom) edge that the cell does not draw itself is the facing edge
// of the cell above (below), whatever it is; without that cell, none for a
// cell and the column format's own edge for an empty position.
static GatheredEdge EffectiveRowEdge(const GridBody* grid, int row, int column, int edge)
{
    Cell* cell = GridCellAt(grid, row, column);
    if (cell) {
        GatheredEdge own = EdgeOfXf(cell->format, edge);
        if (own.style) return own;
    }
    int top = edge == FORMAT_EDGE_TOP;
    // On the sheet's first or last row the neighbour lies off the sheet and comes back NULL, which
    // leads to the same two cases as an empty neighbour.
    Cell* neighbour = GridCellAt(grid, top ? row - 1 : row + 1, column);
    if (neighbour) return EdgeOfXf(neighbour->format, top ? FORMAT_EDGE_BOTTOM : FORMAT_EDGE_TOP);
    // A cell's own format overrides its column's, so a cell without a line here does not take one
    // from the column format.
    if (cell) return {0, 0};
    return EdgeOfXf(ColumnFormat(grid, column), edge);
}

// Left and right also fall back on the neighbouring column's format.
static GatheredEdge EffectiveColumnEdge(const GridBody* grid, int row, int column, int edge)
{
    int left = edge == FORMAT_EDGE_LEFT;
    int facing = left ? FORMAT_EDGE_RIGHT : FORMAT_EDGE_LEFT;
    int beside = left ? column - 1 : column + 1;
    // At the sheet's edge there is no column beside, and this test keeps column -1 or 256 from
    // reaching ColumnFormat.
    int atSheetEdge = left ? column == 0 : column == SHEET_LAST_COLUMN;
    Cell* cell = GridCellAt(grid, row, column);
    if (cell) {
        GatheredEdge own = EdgeOfXf(cell->format, edge);
        if (own.style || atSheetEdge) return own.style ? own : GatheredEdge{0, 0};
        Cell* neighbour = GridCellAt(grid, row, beside);
        // The neighbour's facing edge is the answer even when it is no line. An empty neighbour
        // shows its column's format, so that is where its edge comes from.
        return EdgeOfXf(neighbour ? neighbour->format : ColumnFormat(grid, beside), facing);
    }
    GatheredEdge own = EdgeOfXf(ColumnFormat(grid, column), edge);
    if (atSheetEdge) return own;
    Cell* neighbour = GridCellAt(grid, row, beside);
    // For an empty position, a line drawn by an existing neighbour wins over the position's own
    // column format, which counts only when the neighbour draws none.
    if (neighbour) {
        GatheredEdge theirs = EdgeOfXf(neighbour->format, facing);
        return theirs.style ? theirs : own;
    }
    // With both positions empty the two column formats decide, the own one first. If column 3 has
    // no left line and column 2 has a right line of style 1, the left edge of an empty position in
    // column 3 is style 1.
    return own.style ? own : EdgeOfXf(ColumnFormat(grid, beside), facing);
}

// ---------------------------------------------------------------------------
// Gathering
// ---------------------------------------------------------------------------

static FormatAttribute Determinate(int value)
{
    // The attribute starts as not changed, so IfChanged passes it on only if it is marked after
    // gathering.
    return {1, 0, value};
}

// The values of the first position, with every attribute determinate.
static void RecordFirstPosition(int xf, int merged, FormatCellsState* state)
{
    const Workbook* book = CurrentWorkbook();
    const XfRecord* x = GatheredXf(book, xf);
    const FontRecord* f = GatheredFont(book, x->font);
    WCHAR code[FORMAT_CODE_CAPACITY];
    int category = 0, detail = 0;
    ClassifyNumberFormat(OpenWorkbooks.current, xf, &category, &detail, code);
    state->numberSet = 1;
    state->numberCategory = category;
    state->numberDecimals = detail;
    // lstrcpynW cuts a code that is too long and still ends it with a null; the face name below is
    // copied the same way.
    lstrcpynW(state->numberCode, code, (int)(sizeof state->numberCode / sizeof(WCHAR)));
    state->horizontal = Determinate(x->horizontalAlign);
    state->vertical = Determinate(x->verticalAlign);
    state->wrap = Determinate((x->flags & XF_WRAP) != 0);
    state->merge = Determinate(merged >= 0);
    state->faceDeterminate = 1;
    lstrcpynW(state->face, f->face, (int)(sizeof state->face / sizeof(WCHAR)));
    state->height = Determinate(f->height);
    // The automatic colour is kept as -1 in the state; BuildFormatChange turns it back into
    // AUTOMATIC_FONT_COLOUR.
    state->colour = Determinate(f->colour == AUTOMATIC_FONT_COLOUR ? -1 : f->colour);
    // Weights become a plain 0 or 1: 700 gives 1, 400 gives 0.
    state->bold = Determinate(f->weight > 400);
    state->italic = Determinate((f->style & 0x02) != 0);
    state->underline = Determinate(f->underline & 1);
    state->strikeOut = Determinate((f->style & 0x08) != 0);
    // Edges start determinate with no line. A slot that no position reaches, such as the inside
    // edges of a single cell, therefore stays "none" and not mixed.
    for (FormatBorderEdge& edge : state->edges) edge = {1, 0, 0, 0};
    state->pattern = Determinate(x->fillPattern);
    state->patternColour = Determinate(x->patternColour);
    state->background = Determinate(x->backgroundColour);
    state->locked = Determinate((x->flags & XF_LOCKED) != 0);
    state->hidden = Determinate((x->flags & XF_FORMULA_HIDDEN) != 0);
}

// Once this holds, no later position can alter the state, because flags are only cleared after the
// first position. It lets the walk over a large selection stop early.
static int AllMixed(const FormatCellsState* s)
{
    const FormatAttribute* attributes[] = {&s->horizontal, &s->vertical,  &s->wrap,    &s->merge,
                                           &s->height,     &s->colour,    &s->bold,    &s->italic,
                                           &s->underline,  &s->strikeOut, &s->pattern, &s->patternColour,
                                           &s->background, &s->locked,    &s->hidden};
    if (s->numberSet || s->faceDeterminate) return 0;
    for (const FormatAttribute* attribute : attributes) {
        if (attribute->determinate) return 0;
    }
    for (const FormatBorderEdge& edge : s->edges) {
        if (edge.determinate) return 0;
    }
    return 1;
}

// The first position that reaches an edge records it; a later one that
// differs makes it mixed, and a mixed edge is not looked at again.
struct EdgeGathering {
    // Needed because a determinate edge of style 0 can mean either "not reached yet" or "found to
    // have no line".
    int seen[FORMAT_EDGE_COUNT];
};

// Both edge finders share this signature, so GatherEdge can treat rows and columns alike.
typedef GatheredEdge (*EdgeFinder)(const GridBody* grid, int row, int column, int edge);

static void GatherEdge(EdgeGathering* gathering, FormatCellsState* state, int slot, const GridBody* grid, int row,
                       int column, int edge, EdgeFinder find)
{
    FormatBorderEdge* gathered = &state->edges[slot];
    // Leaving here also saves the cell lookups of the finder for an edge already known to be
    // mixed.
    if (!gathered->determinate) return;
    GatheredEdge found = find(grid, row, column, edge);
    if (!gathering->seen[slot]) {
        gathering->seen[slot] = 1;
        gathered->style = found.style;
        gathered->colour = found.colour;
    } else if (gathered->style != found.style || gathered->colour != found.colour) {
        gathered->determinate = 0;
    }
}

// Each inside border is gathered once, as the bottom or right edge of the position before it, so
// top and left are read only on the first row and column. In a selection of rows 2 to 4, the
// bottoms of rows 2 and 3 go to the inside horizontal slot and that of row 4 to the bottom slot.
static void GatherPositionEdges(EdgeGathering* g, FormatCellsState* state, const GridBody* grid, const CellRange* r,
                                int row, int column)
{
    if (row == r->firstRow) GatherEdge(g, state, FORMAT_EDGE_TOP, grid, row, column, FORMAT_EDGE_TOP, EffectiveRowEdge);
    if (column == r->firstColumn)
        GatherEdge(g, state, FORMAT_EDGE_LEFT, grid, row, column, FORMAT_EDGE_LEFT, EffectiveColumnEdge);
    GatherEdge(g, state, row == r->lastRow ? FORMAT_EDGE_BOTTOM : FORMAT_EDGE_INSIDE_HORIZONTAL, grid, row, column,
               FORMAT_EDGE_BOTTOM, EffectiveRowEdge);
    GatherEdge(g, state, column == r->lastColumn ? FORMAT_EDGE_RIGHT : FORMAT_EDGE_INSIDE_VERTICAL, grid, row, column,
               FORMAT_EDGE_RIGHT, EffectiveColumnEdge);
}

// A later position's merge state against the first: an unmerged one beside a
// merged first, or the top-left of another area, makes merging mixed.
static void GatherMerge(const GridBody* grid, const CellRange* r, int merged, FormatCellsState* state)
{
    // This is the 0 or 1 that RecordFirstPosition stored; it stays readable after the flag is
    // cleared.
    int firstMerged = state->merge.value;
    if (merged < 0) {
        if (firstMerged) state->merge.determinate = 0;
        return;
    }
    const CellRange* area = &grid->merged[merged];
    if (!firstMerged || area->firstRow != r->firstRow || area->firstColumn != r->firstColumn)
        state->merge.determinate = 0;
}

void GatherFormatCellsState(int sheet, const CellRange* r, FormatCellsState* state)
{
    memset(state, 0, sizeof *state);
    const GridBody* grid = SheetGrid(sheet);
    // The state stays all zero here, so every attribute reads as mixed and none as changed.
    if (!grid || !CurrentWorkbook() || CurrentWorkbook()->xfCount == 0) return;
    // Takes the last item as the lowest cell, which relies on the cell list being in row order.
    int lastCellRow = grid->cells.count > 0 ? ((Cell*)grid->cells.items[grid->cells.count - 1])->row : -1;
    EdgeGathering edges = {};
    int firstXf = 15;
    for (int row = r->firstRow; row <= r->lastRow; row++) {
        for (int column = r->firstColumn; column <= r->lastColumn; column++) {
            Cell* cell = GridCellAt(grid, row, column);
            int xf = cell ? cell->format : ColumnFormat(grid, column);
            int merged = FindMergedRange(grid, row, column);
            // Must come before any comparison, since it sets every flag anew and gives firstXf the
            // format the others are measured against.
            if (row == r->firstRow && column == r->firstColumn) {
                firstXf = xf;
                RecordFirstPosition(xf, merged, state);
            } else if (merged < 0 ||
                       (grid->merged[merged].firstRow == row && grid->merged[merged].firstColumn == column)) {
                MarkFormatDifferences(firstXf, xf, state);
                GatherMerge(grid, r, merged, state);
            }
            GatherPositionEdges(&edges, state, grid, r, row, column);
            if (AllMixed(state)) return;
        }
        // Below the last cell, positions take their formats from the columns, so one such row
        // stands for the rest. With the last cell in row 5, a whole-column selection is walked
        // from row 0 to row 6 and not through all 65536 rows.
        if (grid->cells.count == 0 || row > lastCellRow) break;
    }
}

// ---------------------------------------------------------------------------
// The change the state asks for
// ---------------------------------------------------------------------------

static FormatChangeValue IfDeterminate(const FormatAttribute* attribute)
{
    // A mixed attribute is left unset, so each cell keeps its own value for it.
    return {attribute->determinate ? 1 : 0, attribute->value};
}

static FormatChangeValue IfChanged(const FormatAttribute* attribute)
{
    return {attribute->changed ? 1 : 0, attribute->value};
}

// Returns 0 only when BuildNumberFormatCode does; the other attributes are filled in all the same.
// The face in the change points into the state, so the state must outlive the change and keep its
// face text until the change has been applied.
int BuildFormatChange(FormatCellsState* state, FormatChange* change)
{
    memset(change, 0, sizeof *change);
    int built = 1;
    if (state->numberShown && state->numberSet) {
        uint16_t id = 0;
        built = BuildNumberFormatCode(state->numberCategory, state->numberDecimals, &id, state->numberCode);
        // A code that could not be built leaves the number format unset.
        change->numberFormat = {built, id};
    }
    // A shown page passes on its determinate values even when they were not edited, while fonts,
    // borders and fills need their changed mark. A mixed merge stays unset, so ApplyFormatChange
    // neither merges nor unmerges.
    if (state->alignmentShown) {
        change->horizontal = IfDeterminate(&state->horizontal);
        change->wrap = IfDeterminate(&state->wrap);
        change->vertical = IfDeterminate(&state->vertical);
        change->merge = IfDeterminate(&state->merge);
    }
    change->faceSet = state->faceChanged;
    change->face = state->face;
    change->bold = IfChanged(&state->bold);
    change->italic = IfChanged(&state->italic);
    change->underline = IfChanged(&state->underline);
    change->strikeOut = IfChanged(&state->strikeOut);
    change->height = IfChanged(&state->height);
    change->colour = IfChanged(&state->colour);
    // The state's -1 must be mapped back before the value reaches DeriveFont, which hands it to
    // the font table as it is.
    if (change->colour.value == -1) change->colour.value = AUTOMATIC_FONT_COLOUR;
    for (int i = 0; i < FORMAT_EDGE_COUNT; i++) {
        const FormatBorderEdge* edge = &state->edges[i];
        change->edges[i] = {edge->changed ? 1 : 0, edge->style, (uint8_t)edge->colour};
    }
    change->pattern = IfChanged(&state->pattern);
    change->patternColour = IfChanged(&state->patternColour);
    change->background = IfChanged(&state->background);
    if (state->protectionShown) {
        change->locked = IfDeterminate(&state->locked);
        change->hidden = IfDeterminate(&state->hidden);
    }
    // With no swap, DeriveFill takes its other branch: a background colour chosen alone on a cell
    // without a pattern makes the fill solid.
    change->colourSwap = 0;
    return built;
}
