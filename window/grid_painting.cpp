// The main window's client area painted straight onto its device context, with
// no back buffer: the headers, then the cells row by row (fill, comment mark,
// edge repairs, bottom and right edges, text, selection frame), the "CIR"
// mark, the sheet tabs and the drawing objects; a chart sheet through the
// chart renderer. MainOnPaint, PaintMainClient. Later steps draw over earlier
// ones, so the order of the steps in each cell is part of the picture.
#include "window/grid_painting.h"
#include "window/main_window.h"
#include "window/view_layout.h"
#include "objects/charts.h"
#include "objects/controls.h"
#include "workbook/cells.h"
#include "workbook/formulas.h"
#include "workbook/number_formats.h"
#include "workbook/recalculation.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"

#include <string.h>
#include <wchar.h>

PointStateRecord PointState;

enum { LAST_ROW = 65535, LAST_COLUMN = 255 };
// The order of a condition's border overrides.
enum ConditionBorderSide { CONDITION_LEFT = 0, CONDITION_RIGHT = 1, CONDITION_TOP = 2, CONDITION_BOTTOM = 3 };
// Palette entry of the gridline grey.
enum { GRIDLINE_COLOUR = 22, AUTOMATIC_LINE_COLOUR = 64 };
enum { BORDER_THIN = 1, BORDER_DOTTED = 4, BORDER_THICK = 5, BORDER_DOUBLE = 6 };
enum { ALIGN_GENERAL = 0, ALIGN_CENTRE = 2, ALIGN_RIGHT = 3, ALIGN_CENTRE_ACROSS = 6 };
// The narrowest column whose cells keep their comment mark (five pixels) and
// double lines inside their own rectangle.
enum { ROW_BATCH_MIN_WIDTH = 6 };
static const COLORREF LightGrey = RGB(192, 192, 192);

// What every step of one paint reads.
struct GridPaint {
    HDC dc;
    Workbook* book;
    int sheet;              // index of the active sheet
    GridBody* grid;
    HFONT headerFont;       // the header labels, at the sheet's zoom
    HFONT headerBoldFont;   // the labels of the active row and column
    int formulaView;        // the sheet shows entered texts
    int gridlines;          // the sheet shows gridlines
    int objectSelected;     // a drawing object is selected: no inversion, no frame
    const PrintedTextScale* print;  // the printer's measures on a printed page; NULL on the screen
};

// One cell position with what its edges are chosen from: the record (NULL
// when none), its format and the condition that holds for it.
struct PaintedPosition {
    int inSheet;            // 0 for a neighbour beyond the sheet's edge
    int row, column;
    Cell* cell;
    const XfRecord* xf;     // the cell's own format, else its column's
    const FormatCondition* condition;
};

static const XfRecord* XfAt(const Workbook* book, int xf)
{
    static const XfRecord none = {};
    return xf >= 0 && xf < book->xfCount ? &book->xfs[xf] : &none;
}

static Cell* CellRecordAt(const GridBody* grid, int row, int column)
{
    int index;
    return FindCell(&grid->cells, row, column, &index) ? (Cell*)grid->cells.items[index] : NULL;
}

static int ColumnDefaultXf(const GridBody* grid, int column)
{
    ColumnInfo info;
    GetColumnInfo(&grid->columns, column, &info);
    return info.xf;
}

// Evaluates a dirty cell and builds the text it shows, so that its value is
// current before the conditions test it.
static void BuildShownText(const GridPaint* p, Cell* cell)
{
    if (cell->state < CS_DISPLAY_VALID) BuildCellDisplayText(p->dc, p->sheet, cell);
}

static void LocatePosition(const GridPaint* p, int row, int column, PaintedPosition* out)
{
    out->inSheet = row >= 0 && row <= LAST_ROW && column >= 0 && column <= LAST_COLUMN;
    out->row = row;
    out->column = column;
    out->cell = NULL;
    out->condition = NULL;
    out->xf = XfAt(p->book, DEFAULT_COLUMN_XF);
    if (!out->inSheet) return;
    out->cell = CellRecordAt(p->grid, row, column);
    out->xf = XfAt(p->book, out->cell ? out->cell->format : ColumnDefaultXf(p->grid, column));
    static const CellValue empty = {};
    out->condition = FindFormatCondition(p->grid, row, column, out->cell ? &out->cell->value : &empty);
}

static void FillLightGrey(HDC dc, int left, int top, int right, int bottom)
{
    RECT rect = {left, top, right, bottom};
    if (right > left && bottom > top) FillRect(dc, &rect, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
}

// Selects the pen and draws the two-point line (its end point not drawn); the pen stays selected.
static void DrawLine(HDC dc, int x1, int y1, int x2, int y2, HPEN pen)
{
    SelectObject(dc, pen);
    POINT points[2] = {{x1, y1}, {x2, y2}};
    Polyline(dc, points, 2);
}

static void InvertPixels(HDC dc, int x, int y, int width, int height)
{
    if (width > 0 && height > 0) PatBlt(dc, x, y, width, height, DSTINVERT);
}

// ---------------------------------------------------------------------------
// Headers
// ---------------------------------------------------------------------------

// One raised header cell; the active one has black right and bottom edges.
static void PaintHeaderCell(HDC dc, int left, int top, int right, int bottom, int active)
{
    int r = right - 1, b = bottom - 1;
    HPEN white = (HPEN)GetStockObject(WHITE_PEN);
    DrawLine(dc, left, top, left, b, white);
    DrawLine(dc, left + 1, top, r, top, white);
    HPEN grey = GetSharedDrawingTools()->greyPen;
    HPEN edge = active || !grey ? (HPEN)GetStockObject(BLACK_PEN) : grey;
    DrawLine(dc, r, top, r, bottom, edge);
    DrawLine(dc, left, b, r, b, edge);
    FillLightGrey(dc, left + 1, top + 1, r, b);
}

static int TextWidthOf(HDC dc, const WCHAR* text)
{
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc, text, (int)wcslen(text), &size);
    return size.cx;
}

// The header fonts at the sheet's zoom: the shared ones at 100, else made
// from their descriptions (*made then says both must be deleted).
static void MakeHeaderFonts(int zoom, HFONT* normal, HFONT* bold, int* made)
{
    HFONT ui = GetSharedDrawingTools()->uiFont;
    *normal = ui;
    *bold = ViewDrawingTools.uiBoldFont;
    *made = 0;
    if (zoom == 100 && *normal && *bold) return;
    LOGFONTW description;
    HGDIOBJ source = ui ? (HGDIOBJ)ui : GetStockObject(DEFAULT_GUI_FONT);
    if (!GetObjectW(source, sizeof description, &description)) return;
    description.lfHeight = MulDiv(description.lfHeight, zoom, 100);
    description.lfWeight = FW_NORMAL;
    *normal = CreateFontIndirectW(&description);
    description.lfWeight = FW_BOLD;
    *bold = CreateFontIndirectW(&description);
    *made = 1;
}

static void DrawHeaderLabel(const GridPaint* p, const WCHAR* label, int active, int x, int y, int centreIn)
{
    HFONT font = active ? p->headerBoldFont : p->headerFont;
    if (font && font != GetCurrentObject(p->dc, OBJ_FONT)) SelectObject(p->dc, font);
    int width = TextWidthOf(p->dc, label);
    TextOutW(p->dc, x + (centreIn - width) / 2, y, label, (int)wcslen(label));
}

// The column header cells of columns first to last from x, skipping those
// before xFrom and stopping at the first that starts at or after xTo; the x
// after the last one painted.
static int PaintColumnHeaderRange(const GridPaint* p, int x, int first, int last, int xFrom, int xTo)
{
    const GridMetricsRecord& m = GridMetrics;
    const ViewLayoutRecord& view = ViewLayout;
    for (int column = first; column <= last; column++) {
        int width = GetColumnPixelWidth(p->sheet, column);
        if (width == 0) continue;
        if (x >= xTo) break;
        int right = x + width;
        if (right > xFrom) {
            int active = column == p->grid->activeCell.column;
            PaintHeaderCell(p->dc, x, view.headerTop, right, m.cellAreaTop, active);
            SetTextColor(p->dc, RGB(0, 0, 0));
            DrawHeaderLabel(p, FormatColumnLetters(column), active, x, view.headerTop, width);
        }
        x = right;
    }
    return x;
}

// The header strip between xFrom and xTo, the corner box included.
static void PaintColumnHeaders(const GridPaint* p, int xFrom, int xTo)
{
    const GridMetricsRecord& m = GridMetrics;
    const ViewLayoutRecord& view = ViewLayout;
    const GridBody* grid = p->grid;
    PaintHeaderCell(p->dc, view.headerLeft, view.headerTop, m.cellAreaLeft, m.cellAreaTop, 0);
    int x = m.cellAreaLeft;
    if (grid->split.column != 0) {
        x = PaintColumnHeaderRange(p, x, grid->frozen.column, grid->split.column - 1, xFrom, xTo);
    }
    x = PaintColumnHeaderRange(p, x, grid->scrollOrigin.column, LAST_COLUMN, xFrom, xTo);
    if (x < xTo && x < m.cellAreaRight) FillLightGrey(p->dc, x, view.headerTop, m.cellAreaRight, m.cellAreaTop);
}

static void PaintRowHeader(const GridPaint* p, int row, int top, int bottom)
{
    const GridMetricsRecord& m = GridMetrics;
    const ViewLayoutRecord& view = ViewLayout;
    int active = row == p->grid->activeCell.row;
    PaintHeaderCell(p->dc, view.headerLeft, top, m.cellAreaLeft, bottom, active);
    const GridBody* grid = p->grid;
    int filtered = row > grid->filterRange.firstRow && row <= grid->filterRange.lastRow &&
                   SheetHasActiveFilter(p->sheet);
    SetTextColor(p->dc, filtered ? RGB(0, 0, 255) : RGB(0, 0, 0));
    DrawHeaderLabel(p, FormatRowNumber(row), active, view.headerLeft, top, m.cellAreaLeft - view.headerLeft);
}

// ---------------------------------------------------------------------------
// Cells
// ---------------------------------------------------------------------------

struct EdgeBorder {
    uint8_t style, colour;
};

static int TakeBorder(EdgeBorder* out, int style, int colour)
{
    if (style == 0) return 0;
    out->style = (uint8_t)style;
    out->colour = (uint8_t)colour;
    return 1;
}

static int TakeConditionBorder(EdgeBorder* out, const FormatCondition* condition, int side)
{
    if (!condition || !condition->borderFlag || !condition->borders[side].set) return 0;
    return TakeBorder(out, condition->borders[side].style, condition->borders[side].colour);
}

// The style and colour of one side of an XF, sides in ConditionBorderSide order.
static EdgeBorder XfBorder(const XfRecord* xf, int side)
{
    switch (side) {
    case CONDITION_LEFT: return {xf->leftStyle, xf->leftColour};
    case CONDITION_RIGHT: return {xf->rightStyle, xf->rightColour};
    case CONDITION_TOP: return {xf->topStyle, xf->topColour};
    default: return {xf->bottomStyle, xf->bottomColour};
    }
}

static int OppositeSide(int side)
{
    static const int opposite[4] = {CONDITION_RIGHT, CONDITION_LEFT, CONDITION_BOTTOM, CONDITION_TOP};
    return opposite[side];
}

// The border of one side of a cell, shared with the neighbour across it: the
// first that has a style of the cell's condition, the neighbour's condition,
// the cell's format, the neighbour cell's format, and when neither cell
// exists the column defaults (for a vertical side also the neighbouring
// column's). Style 0 when none has one.
static EdgeBorder ChooseEdgeBorder(const GridPaint* p, const PaintedPosition* cell, const PaintedPosition* next,
                                   int side)
{
    EdgeBorder border = {0, 0};
    int across = OppositeSide(side);
    if (TakeConditionBorder(&border, cell->condition, side)) return border;
    if (next->inSheet && TakeConditionBorder(&border, next->condition, across)) return border;
    EdgeBorder own = XfBorder(cell->xf, side);
    if (TakeBorder(&border, own.style, own.colour)) return border;
    if (next->cell) {
        EdgeBorder theirs = XfBorder(next->xf, across);
        TakeBorder(&border, theirs.style, theirs.colour);
        return border;
    }
    if (cell->cell) return border;
    EdgeBorder column = XfBorder(XfAt(p->book, ColumnDefaultXf(p->grid, cell->column)), side);
    if (TakeBorder(&border, column.style, column.colour)) return border;
    int vertical = side == CONDITION_LEFT || side == CONDITION_RIGHT;
    if (vertical && next->inSheet) {
        EdgeBorder beyond = XfBorder(XfAt(p->book, ColumnDefaultXf(p->grid, next->column)), across);
        TakeBorder(&border, beyond.style, beyond.colour);
    }
    return border;
}

// The pattern and two colours of the cell's fill, inverted for a selected cell.
static void ChooseCellFill(const GridPaint* p, const XfRecord* xf, const FormatCondition* condition, int inverted,
                           int* patternOut, COLORREF* frontOut, COLORREF* backOut)
{
    int pattern = xf->fillPattern;
    int patternColour = pattern ? xf->patternColour : 64;
    int background = pattern ? xf->backgroundColour : 65;
    if (condition && condition->patternFlag) {
        if (condition->pattern.set) pattern = condition->pattern.value;
        if (condition->foreground.set) patternColour = condition->foreground.value;
        if (condition->background.set) background = condition->background.value;
    }
    COLORREF front = patternColour >= 0 && patternColour < 64 ? p->book->palette[patternColour] : RGB(0, 0, 0);
    COLORREF back = background >= 0 && background < 64 ? p->book->palette[background] : RGB(255, 255, 255);
    if (inverted) {
        front ^= 0xFFFFFF;
        back ^= 0xFFFFFF;
    }
    *patternOut = pattern;
    *frontOut = front;
    *backOut = back;
}

// The red triangle in the top-right corner of a cell with a comment; a merged
// range carries its top-left cell's comment in its top-right cell.
static void PaintCommentMark(const GridPaint* p, const RECT* r, int row, int column, const CellRange* merged)
{
    int commentRow = row, commentColumn = column;
    if (merged) {
        if (row != merged->firstRow || column != merged->lastColumn) return;
        commentRow = merged->firstRow;
        commentColumn = merged->firstColumn;
    }
    if (FindCommentObject(commentRow, commentColumn) < 0) return;
    HPEN red = GetSharedDrawingTools()->redPen;
    if (!red) return;
    for (int j = 0; j < 5; j++) DrawLine(p->dc, r->right - 5 + j, r->top + j, r->right, r->top + j, red);
}

// A thick or double edge drawn by the neighbour reaches one line into this
// cell, which the fill has just covered: that line is drawn again.
static void RepairEdge(const GridPaint* p, const EdgeBorder* border, int x1, int y1, int x2, int y2)
{
    if (border->style != BORDER_THICK && border->style != BORDER_DOUBLE) return;
    COLORREF colour = border->colour < 64 ? p->book->palette[border->colour] : RGB(0, 0, 0);
    HPEN pen = TakeSolidPen(colour);
    if (!pen) return;
    DrawLine(p->dc, x1, y1, x2, y2, pen);
    SelectObject(p->dc, GetStockObject(BLACK_PEN));
    ReleaseSolidPen(pen);
}

// The bottom (or right) edge: the point range's dotted frame, the line under
// the frozen rows (or beside the frozen columns), the borders, else the gridline.
static EdgeBorder ChooseFarEdge(const GridPaint* p, const PaintedPosition* cell, const PaintedPosition* next, int side,
                                int fillPattern)
{
    int bottom = side == CONDITION_BOTTOM;
    int along = bottom ? cell->column : cell->row;
    int index = bottom ? cell->row : cell->column;
    const CellRange& point = PointState.range;
    int alongFirst = bottom ? point.firstColumn : point.firstRow, alongLast = bottom ? point.lastColumn : point.lastRow;
    int first = bottom ? point.firstRow : point.firstColumn, last = bottom ? point.lastRow : point.lastColumn;
    if (PointState.pointMode && along >= alongFirst && along <= alongLast && (index == last || index + 1 == first)) {
        return {BORDER_DOTTED, AUTOMATIC_LINE_COLOUR};
    }
    int split = bottom ? p->grid->split.row : p->grid->split.column;
    if (split != 0 && split == index + 1) return {BORDER_THIN, AUTOMATIC_LINE_COLOUR};
    EdgeBorder border = ChooseEdgeBorder(p, cell, next, side);
    if (border.style == 0 && p->gridlines && fillPattern == 0) border = {BORDER_THIN, GRIDLINE_COLOUR};
    return border;
}

static int IsGridline(const EdgeBorder* edge)
{
    return edge->style == BORDER_THIN && edge->colour == GRIDLINE_COLOUR;
}

// Draws into r the text of the cell at index `owner` of the row (the painted
// cell's own, its merged range's, or a neighbour's that spills into it); 1
// when the painted cell's right gridline was overdrawn.
static int DrawTextInto(const GridPaint* p, const RECT* r, int row, int column, int owner, int mergedIndex,
                        int paintedXf, int inverted, GridlineEraseFlag erase)
{
    Cell* cell = (Cell*)p->grid->cells.items[owner];
    BuildShownText(p, cell);
    CellTextRequest request = {};
    request.dc = p->dc;
    request.clip = *r;
    request.text = p->formulaView ? cell->inputText : cell->displayText;
    request.valueType = p->formulaView ? (int)VAL_TEXT : (int)cell->value.type;
    if (!request.text) return 0;
    request.mergedIndex = mergedIndex;
    request.grid = p->grid;
    request.column = column;
    request.row = row;
    request.sheet = p->sheet;
    request.textCell = owner;
    request.paintedXf = paintedXf;
    request.eraseGridline = erase;
    request.inverted = inverted ? CELL_INVERTED : CELL_NORMAL;
    request.condition = FindFormatCondition(p->grid, cell->row, cell->column, &cell->value);
    request.font = CELL_FONT_LEAVE;
    if (p->print) {
        request.print = 1;
        request.printerDpiY = p->print->dpiY;
        request.printScale = p->print->scale;
        request.printerZeroWidth = p->print->zeroWidth;
    }
    return DrawCellText(&request);
}

static int HasEnteredText(const Cell* cell)
{
    return cell->inputText && cell->inputText[0];
}

// The index of the nearest record of the row with entered text in a shown
// column, walking from index by step; -1 when the row has none that way.
static int FindSpillSource(const GridPaint* p, int row, int index, int step)
{
    const SortedVector* cells = &p->grid->cells;
    for (int i = index; i >= 0 && i < cells->count; i += step) {
        const Cell* cell = (const Cell*)cells->items[i];
        if (cell->row != row) return -1;
        if (!HasEnteredText(cell) || GetColumnPixelWidth(p->sheet, cell->column) == 0) continue;
        return i;
    }
    return -1;
}

// 1 when the text of the record may run into an empty cell on the side given:
// from the left texts aligned general, left or centre, from the right texts
// aligned centre or right, and from either side any value centred across
// cells; never the text of a merged range.
static int SpillsToward(const GridPaint* p, int index, int fromLeft)
{
    Cell* cell = (Cell*)p->grid->cells.items[index];
    BuildShownText(p, cell);
    int align = XfAt(p->book, cell->format)->horizontalAlign;
    if (FindMergedRange(p->grid, cell->row, cell->column) >= 0) return 0;
    if (align == ALIGN_CENTRE_ACROSS) return 1;
    if (cell->value.type != VAL_TEXT) return 0;
    return fromLeft ? align <= ALIGN_CENTRE : align == ALIGN_CENTRE || align == ALIGN_RIGHT;
}

// The text of an empty cell: its merged range's, else what spills in from the
// nearest texts on its left and right.
static void DrawBorrowedText(const GridPaint* p, const RECT* r, int row, int column, int mergedIndex, int xf,
                             int inverted)
{
    const GridBody* grid = p->grid;
    if (mergedIndex >= 0) {
        const CellRange* merged = &grid->merged[mergedIndex];
        int owner;
        if (FindCell(&grid->cells, merged->firstRow, merged->firstColumn, &owner) &&
            HasEnteredText((const Cell*)grid->cells.items[owner])) {
            DrawTextInto(p, r, row, column, owner, mergedIndex, xf, inverted, GRIDLINE_MAY_ERASE);
        }
        return;
    }
    if (p->formulaView) return;
    int index;
    int found = FindCell(&grid->cells, row, column, &index);
    int erased = 0;
    if (column > 0) {
        int left = FindSpillSource(p, row, index - 1, -1);
        if (left >= 0 && SpillsToward(p, left, 1)) {
            erased = DrawTextInto(p, r, row, column, left, -1, xf, inverted, GRIDLINE_MAY_ERASE);
        }
    }
    if (column < LAST_COLUMN) {
        int right = FindSpillSource(p, row, found ? index + 1 : index, 1);
        if (right >= 0 && SpillsToward(p, right, 0)) {
            DrawTextInto(p, r, row, column, right, -1, xf, inverted, erased ? GRIDLINE_KEEP : GRIDLINE_MAY_ERASE);
        }
    }
}

// The three-pixel frame that straddles the selection's outline, XOR-ed so
// that it shows on any colour: each cell inverts its own share of it.
static void PaintSelectionFrame(const GridPaint* p, const RECT* r, int row, int column)
{
    const CellRange& s = p->grid->selection;
    int r1 = s.firstRow, r2 = s.lastRow, c1 = s.firstColumn, c2 = s.lastColumn;
    int inColumns = column >= c1 && column <= c2, inRows = row >= r1 && row <= r2;
    int width = r->right - r->left;
    HDC dc = p->dc;
    if ((row == r1 || row == r2 + 1) && inColumns) InvertPixels(dc, r->left, r->top, width, 1);
    if ((column == c1 || column == c2 + 1) && inRows) {
        int top = r->top + (row == r1 && column == c1 ? 1 : 0);
        InvertPixels(dc, r->left, top, 1, r->bottom - top);
    }
    if ((row == r2 || row == r1 - 1) && inColumns) {
        int left = r->left + (row == r2 && column == c1 ? 1 : 0);
        InvertPixels(dc, left, r->bottom - 2, r->right - left, 2);
    }
    if ((column == c2 || column == c1 - 1) && inRows) {
        int top = r->top + (row == r1 && column == c2 ? 1 : 0);
        int bottom = r->bottom - (row == r2 && column == c2 ? 2 : 0);
        InvertPixels(dc, r->right - 2, top, 2, bottom - top);
    }
    if (column == c2 + 1 && row == r2 + 1) InvertPixels(dc, r->left, r->top, 1, 1);
    if (column == c2 + 1 && row == r1 - 1) InvertPixels(dc, r->left, r->bottom - 2, 1, 2);
    if (column == c1 - 1 && row == r2 + 1) InvertPixels(dc, r->right - 2, r->top, 2, 1);
    if (column == c1 - 1 && row == r1 - 1) InvertPixels(dc, r->right - 2, r->bottom - 2, 2, 2);
}

// One cell of a row band with what its steps need, found before any is drawn.
struct RowCell {
    RECT r;
    int column;
    Cell* cell;       // the record; NULL when none
    int mergedIndex;  // the merged range holding it; -1 none
    int xfIndex;      // its own format, its column's or its merged range's
    int inverted;     // shown in inverse colours
    int pattern;      // the fill and its two colours, inversion applied
    COLORREF front, back;
    EdgeBorder top, left;      // the shared edges above and left, whose thick or
                               // double line reaches into this cell; style 0 none
    EdgeBorder bottom, right;  // the edges this cell draws; style 0 none
    int rightFirst;            // the right edge is drawn before the bottom one
};

// The cell's own format, else its column's; inside a merged range the top-left cell's, else that column's.
static int FormatInForce(const GridBody* grid, const Cell* cell, int column, const CellRange* merged)
{
    if (merged) {
        Cell* topLeft = CellRecordAt(grid, merged->firstRow, merged->firstColumn);
        return topLeft ? topLeft->format : ColumnDefaultXf(grid, merged->firstColumn);
    }
    return cell ? cell->format : ColumnDefaultXf(grid, column);
}

static void PrepareRowCell(const GridPaint* p, RowCell* out, const RECT* r, int row, int column)
{
    GridBody* grid = p->grid;
    PaintedPosition here;
    Cell* cell = CellRecordAt(grid, row, column);
    if (cell && HasEnteredText(cell)) BuildShownText(p, cell);
    LocatePosition(p, row, column, &here);
    int mergedIndex = FindMergedRange(grid, row, column);
    const CellRange* merged = mergedIndex >= 0 ? &grid->merged[mergedIndex] : NULL;

    const CellAddress& active = grid->activeCell;
    int inverted = !p->objectSelected && RangeHoldsCell(&grid->selection, row, column) &&
                   !(row == active.row && column == active.column) &&
                   !(merged && RangeHoldsCell(merged, active.row, active.column));

    int xfIndex = FormatInForce(grid, cell, column, merged);
    const XfRecord* xf = XfAt(p->book, xfIndex);
    here.xf = xf;

    out->r = *r;
    out->column = column;
    out->cell = cell;
    out->mergedIndex = mergedIndex;
    out->xfIndex = xfIndex;
    out->inverted = inverted;
    ChooseCellFill(p, xf, here.condition, inverted, &out->pattern, &out->front, &out->back);

    PaintedPosition above, left, below, right;
    LocatePosition(p, row - 1, column, &above);
    LocatePosition(p, row, column - 1, &left);
    LocatePosition(p, row + 1, column, &below);
    LocatePosition(p, row, column + 1, &right);
    out->top = out->left = out->bottom = out->right = {0, 0};
    if (!merged || row == merged->firstRow) out->top = ChooseEdgeBorder(p, &here, &above, CONDITION_TOP);
    if (!merged || column == merged->firstColumn) out->left = ChooseEdgeBorder(p, &here, &left, CONDITION_LEFT);
    if (!merged || row == merged->lastRow) {
        out->bottom = ChooseFarEdge(p, &here, &below, CONDITION_BOTTOM, xf->fillPattern);
    }
    if (!merged || column == merged->lastColumn) {
        out->right = ChooseFarEdge(p, &here, &right, CONDITION_RIGHT, xf->fillPattern);
    }
    // The two edges share the corner pixel: a gridline gives it up to a border
    // or a pane line, so those run unbroken from cell to cell.
    out->rightFirst = IsGridline(&out->right) && !IsGridline(&out->bottom);
}

static int SameFill(const RowCell* a, const RowCell* b)
{
    return a->pattern == b->pattern && a->front == b->front && a->back == b->back;
}

// The right edges of the band whose turn (before or after the bottom edges) it is.
static void DrawRightEdges(const GridPaint* p, const RowCell* cells, int count, int rightFirst)
{
    BorderEdge edges[BORDER_EDGE_BATCH];
    int n = 0;
    for (int i = 0; i < count; i++) {
        const RowCell* c = &cells[i];
        if (c->rightFirst != rightFirst || c->right.style == 0) continue;
        edges[n++] = {(int)c->r.top, (int)c->r.bottom, (int)c->r.right, c->right.style, c->right.colour};
    }
    DrawBorderEdges(p->dc, edges, n, BORDER_VERTICAL);
}

// The cells of a band, each step for all of them before the next: the fills
// (a run of cells with the same fill at once), comment marks and edge
// repairs, right and bottom edges, texts and the selection frame. This draws
// what painting the cells one by one draws, because a cell draws only inside
// its own rectangle except for the last pixel column of its top and bottom
// lines, which the next cell's fill would cover: a cell followed by another
// in the band leaves that pixel out. Each cell must be at least
// ROW_BATCH_MIN_WIDTH pixels wide, so that its marks and lines stay inside it.
static void PaintRowCells(const GridPaint* p, RowCell* cells, int count, int row)
{
    HDC dc = p->dc;
    int top = cells[0].r.top, bottom = cells[0].r.bottom;
    for (int i = 0, j; i < count; i = j) {
        j = i + 1;
        while (j < count && SameFill(&cells[i], &cells[j])) j++;
        RECT run = {cells[i].r.left, top, cells[j - 1].r.right, bottom};
        FillCellPattern(dc, cells[i].pattern, &run, cells[i].front, cells[i].back);
    }
    for (int i = 0; i < count; i++) {
        RowCell* c = &cells[i];
        const CellRange* merged = c->mergedIndex >= 0 ? &p->grid->merged[c->mergedIndex] : NULL;
        int reach = i + 1 < count ? 0 : 1;  // the pixel beyond the cell, when no cell follows
        PaintCommentMark(p, &c->r, row, c->column, merged);
        RepairEdge(p, &c->top, c->r.left, c->r.top, c->r.right + reach, c->r.top);
        RepairEdge(p, &c->left, c->r.left, c->r.top, c->r.left, c->r.bottom + 1);
    }
    DrawRightEdges(p, cells, count, 1);
    BorderEdge edges[BORDER_EDGE_BATCH];
    for (int i = 0; i < count; i++) {
        const RowCell* c = &cells[i];
        int reach = i + 1 < count ? 0 : 1;
        edges[i] = {(int)c->r.left, (int)c->r.right - 1 + reach, (int)c->r.bottom, c->bottom.style, c->bottom.colour};
    }
    DrawBorderEdges(dc, edges, count, BORDER_HORIZONTAL);
    DrawRightEdges(p, cells, count, 0);
    const GridBody* grid = p->grid;
    for (int i = 0; i < count; i++) {
        const RowCell* c = &cells[i];
        int index;
        if (c->cell && HasEnteredText(c->cell) && FindCell(&grid->cells, row, c->column, &index)) {
            DrawTextInto(p, &c->r, row, c->column, index, c->mergedIndex, c->xfIndex, c->inverted, GRIDLINE_MAY_ERASE);
        } else {
            DrawBorrowedText(p, &c->r, row, c->column, c->mergedIndex, c->xfIndex, c->inverted);
        }
    }
    if (!p->objectSelected) {
        for (int i = 0; i < count; i++) PaintSelectionFrame(p, &cells[i].r, row, cells[i].column);
    }
}

static_assert((int)CELL_SIDE_LEFT == (int)CONDITION_LEFT && (int)CELL_SIDE_RIGHT == (int)CONDITION_RIGHT &&
                  (int)CELL_SIDE_TOP == (int)CONDITION_TOP && (int)CELL_SIDE_BOTTOM == (int)CONDITION_BOTTOM,
              "the page's sides are the condition's");

// The paint record of the active worksheet for a printed page.
static int StartPrintedPaint(HDC dc, GridPaint* p, const PrintedTextScale* scale)
{
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    if (!book || !sheet || (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO)) return 0;
    *p = {};
    p->dc = dc;
    p->book = book;
    p->sheet = book->activeSheet;
    p->grid = &sheet->grid;
    p->formulaView = (p->grid->viewFlags & SVF_SHOW_FORMULAS) != 0;
    p->print = scale;
    return 1;
}

void DescribePrintedCell(HDC dc, int row, int column, PrintedCellFace* out)
{
    *out = {};
    GridPaint p;
    if (!StartPrintedPaint(dc, &p, NULL)) return;
    Cell* cell = CellRecordAt(p.grid, row, column);
    if (cell && HasEnteredText(cell)) BuildShownText(&p, cell);
    PaintedPosition here;
    LocatePosition(&p, row, column, &here);
    int mergedIndex = FindMergedRange(p.grid, row, column);
    const CellRange* merged = mergedIndex >= 0 ? &p.grid->merged[mergedIndex] : NULL;
    out->xf = FormatInForce(p.grid, cell, column, merged);
    here.xf = XfAt(p.book, out->xf);
    out->xfFilled = here.xf->fillPattern != 0;
    ChooseCellFill(&p, here.xf, here.condition, 0, &out->pattern, &out->patternColour, &out->background);
    static const int step[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};     // rows, columns by side
    for (int side = 0; side < 4; side++) {
        int owned = !merged || (side == CELL_SIDE_LEFT && column == merged->firstColumn) ||
                    (side == CELL_SIDE_RIGHT && column == merged->lastColumn) ||
                    (side == CELL_SIDE_TOP && row == merged->firstRow) ||
                    (side == CELL_SIDE_BOTTOM && row == merged->lastRow);
        if (!owned) continue;
        out->owns |= 1u << side;
        PaintedPosition next;
        LocatePosition(&p, row + step[side][0], column + step[side][1], &next);
        EdgeBorder border = ChooseEdgeBorder(&p, &here, &next, side);
        out->sides[side] = {border.style, border.colour};
    }
}

void DrawPrintedCellText(HDC dc, const RECT* rect, int row, int column, const PrintedTextScale* scale)
{
    GridPaint p;
    if (!StartPrintedPaint(dc, &p, scale)) return;
    Cell* cell = CellRecordAt(p.grid, row, column);
    int mergedIndex = FindMergedRange(p.grid, row, column);
    const CellRange* merged = mergedIndex >= 0 ? &p.grid->merged[mergedIndex] : NULL;
    int xf = FormatInForce(p.grid, cell, column, merged);
    int index;
    if (cell && HasEnteredText(cell) && FindCell(&p.grid->cells, row, column, &index)) {
        DrawTextInto(&p, rect, row, column, index, mergedIndex, xf, 0, GRIDLINE_MAY_ERASE);
    } else {
        DrawBorrowedText(&p, rect, row, column, mergedIndex, xf, 0);
    }
}

// The cells of one row over columns first to last from x, up to the first
// column that starts at or after xTo; the x after the last one painted. A
// band with a column too narrow to hold a cell's marks is painted cell by cell.
static int PaintCellRow(const GridPaint* p, int x, int top, int bottom, int first, int last, int row, int xTo)
{
    RowCell cells[LAST_COLUMN + 1];
    int count = 0, narrow = 0;
    for (int column = first; column <= last; column++) {
        int width = GetColumnPixelWidth(p->sheet, column);
        if (width == 0) continue;
        if (x >= xTo) break;
        RECT r = {x, top, x + width, bottom};
        PrepareRowCell(p, &cells[count++], &r, row, column);
        if (width < ROW_BATCH_MIN_WIDTH) narrow = 1;
        x += width;
    }
    if (count == 0) return x;
    if (narrow) {
        for (int i = 0; i < count; i++) PaintRowCells(p, &cells[i], 1, row);
    } else {
        PaintRowCells(p, cells, count, row);
    }
    return x;
}

// Rows first to last from y with their headers: rows ending above yFrom are
// skipped, the first starting at or below yTo stops the band; the y after the
// last row painted.
static int PaintRowRange(const GridPaint* p, int y, int first, int last, int yFrom, int yTo, int xTo)
{
    const GridMetricsRecord& m = GridMetrics;
    const GridBody* grid = p->grid;
    for (int row = first; row <= last; row++) {
        int height = GetRowPixelHeight(p->sheet, row);
        if (height == 0) continue;
        if (y >= yTo) break;
        int bottom = y + height;
        if (bottom > yFrom) {
            if (grid->viewFlags & SVF_HEADERS) PaintRowHeader(p, row, y, bottom);
            int x = m.cellAreaLeft;
            if (grid->split.column != 0) {
                x = PaintCellRow(p, x, y, bottom, grid->frozen.column, grid->split.column - 1, row, xTo);
            }
            x = PaintCellRow(p, x, y, bottom, grid->scrollOrigin.column, LAST_COLUMN, row, xTo);
            if (x < xTo && x < m.cellAreaRight) FillLightGrey(p->dc, x, y, m.cellAreaRight, bottom);
        }
        y = bottom;
    }
    return y;
}

static void PaintCellRows(const GridPaint* p, int yFrom, int yTo, int xTo)
{
    const GridMetricsRecord& m = GridMetrics;
    const ViewLayoutRecord& view = ViewLayout;
    const GridBody* grid = p->grid;
    int y = m.cellAreaTop;
    if (grid->split.row != 0) y = PaintRowRange(p, y, grid->frozen.row, grid->split.row - 1, yFrom, yTo, xTo);
    y = PaintRowRange(p, y, grid->scrollOrigin.row, LAST_ROW, yFrom, yTo, xTo);
    if (y < yTo && y < m.cellAreaBottom) FillLightGrey(p->dc, view.headerLeft, y, m.cellAreaRight, m.cellAreaBottom);
}

// ---------------------------------------------------------------------------
// Objects and tabs
// ---------------------------------------------------------------------------

// The objects that paint an opaque face over the cells, which the cells leave
// out of the clip region so that they do not flicker through: in-cell list
// arrows (placement 1) are drawn over their cell.
static int HasOpaqueFace(const DrawingObject* object)
{
    switch (object->type) {
    case OT_SPINNER:
    case OT_BUTTON:
    case OT_LIST_BOX:
    case OT_SCROLL_BAR:
    case OT_CHART:
    case OT_PICTURE:
        return 1;
    case OT_DROP_DOWN:
        return object->placement != 1;
    default:
        return 0;
    }
}

// A comment is drawn over the cells only when it stays shown; otherwise its
// window shows it on pointing.
static int IsOverlayObject(const DrawingObject* object)
{
    int type = object->type;
    return (type >= OT_LINE && type <= OT_POLYGON) || type == OT_CHECK_BOX || type == OT_OPTION_BUTTON ||
           type == OT_LABEL || (type >= OT_SPINNER && type <= OT_DROP_DOWN) || type == OT_AUTOSHAPE ||
           (type == OT_COMMENT && object->commentShown);
}

static void ExcludeOpaqueObjects(const GridPaint* p)
{
    POINT none = {0, 0};
    for (int i = 0; i < p->grid->objectCount; i++) {
        if (!HasOpaqueFace(&p->grid->objects[i])) continue;
        RECT rect = p->grid->objects[i].rect;
        ApplyObjectOpInPanes(OBJECT_OP_EXCLUDE_CLIP, p->dc, p->sheet, i, &rect, none);
    }
}

// The drawing objects over the cells in every pane, the selected object's
// XOR frame and the validation input message on show.
static void PaintObjectsOverlay(const GridPaint* p)
{
    GridBody* grid = p->grid;
    POINT none = {0, 0};
    for (int i = 0; i < grid->objectCount; i++) {
        if (!IsOverlayObject(&grid->objects[i])) continue;
        RECT rect = grid->objects[i].rect;
        ApplyObjectOpInPanes(OBJECT_OP_PAINT, p->dc, p->sheet, i, &rect, none);
    }
    if (grid->selectedObject >= 0 && grid->selectedObject < grid->objectCount) {
        RECT rect = grid->objects[grid->selectedObject].rect;
        rect.left -= 2;
        rect.top -= 2;
        rect.right += 3;
        rect.bottom += 3;
        HPEN pen = CreatePen(PS_SOLID, 4, RGB(255, 255, 255));
        if (pen) {
            HGDIOBJ previous = SelectObject(p->dc, pen);
            ApplyObjectOpInPanes(OBJECT_OP_XOR_RECTANGLE, p->dc, p->sheet, grid->selectedObject, &rect, none);
            SelectObject(p->dc, previous);
            DeleteObject(pen);
        }
    }
    if (grid->promptRule >= 0 && grid->promptRule < grid->validationCount) {
        CellRange cell = {grid->promptCell.row, grid->promptCell.column, grid->promptCell.row, grid->promptCell.column};
        RECT rect;
        GetRangePixelRect(p->sheet, &cell, &rect);
        ApplyObjectOpInPanes(OBJECT_OP_VALIDATION_PROMPT, p->dc, p->sheet, -1, &rect, none);
    }
}

// White for the active sheet, else its tab colour, else light grey.
static COLORREF TabFillColour(const Workbook* book, int sheet)
{
    if (sheet == book->activeSheet) return RGB(255, 255, 255);
    int colour = book->sheets[sheet]->tabColour;
    return colour > 0 && colour < 64 ? book->palette[colour] : LightGrey;
}

static void FillTabPolygon(HDC dc, const POINT* points, int count, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    if (!brush) return;
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Polygon(dc, points, count);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
}

// The end of the tab of a shown sheet before the first shown tab, at the
// strip's left end; behind the first tab's slant when that tab is active.
static void PaintTabBeforeFirst(const GridPaint* p, const SheetTabStrip* strip)
{
    if (strip->before < 0) return;
    int x0 = strip->left, top = strip->top, bottom = strip->bottom, h = strip->slant;
    POINT tip = strip->first == strip->active ? POINT{x0 + h / 2, top + h} : POINT{x0 + h, top};
    POINT points[3] = {{x0, bottom - 1}, tip, {x0, top}};
    FillTabPolygon(p->dc, points, 3, TabFillColour(p->book, strip->before));
    DrawLine(p->dc, x0, bottom - 1, tip.x, tip.y, (HPEN)GetStockObject(BLACK_PEN));
}

// The sheet-tab strip below the cells: a trapezoid per shown sheet from the
// first shown tab, each overlapping the one before by h at the top; a tab
// lies behind the inactive tab before it and behind the active tab after it,
// and the active tab in front of both its neighbours, joined to the sheet by
// a gap in the strip's top line.
static void PaintSheetTabs(const GridPaint* p, const SheetTabStrip* strip)
{
    const Workbook* book = p->book;
    HDC dc = p->dc;
    int top = strip->top, bottom = strip->bottom;
    int h = strip->slant, x0 = strip->left, xR = strip->right;
    if (xR <= x0 || bottom <= top) return;
    int saved = SaveDC(dc);
    IntersectClipRect(dc, x0, top, xR, bottom);
    FillLightGrey(dc, x0, top, xR, bottom);
    if (book->tabFont) SelectObject(dc, book->tabFont);
    SetBkMode(dc, TRANSPARENT);
    PaintTabBeforeFirst(p, strip);

    int activeLeft = -1, activeRight = -1;
    SheetTab tab;
    for (FirstSheetTab(strip, dc, &tab); tab.sheet >= 0; NextSheetTab(strip, dc, &tab)) {
        int s = tab.sheet, x = tab.left, w = tab.nameWidth;
        int active = s == book->activeSheet;
        if ((tab.behindLeft ? x + (bottom - top) / 4 : x) >= xR) break;
        const WCHAR* name = book->sheets[s]->name;
        POINT points[7];
        int n = 0;
        if (tab.behindLeft) {
            points[n++] = {x + h, top};
            points[n++] = {x + h / 2, top + h};
            points[n++] = {x + h, bottom - 1};
        } else {
            points[n++] = {x, top};
            points[n++] = {x + h, bottom - 1};
        }
        points[n++] = {x + h + w, bottom - 1};
        if (tab.behindRight) {
            points[n++] = {x + h + w + h / 2, top + h};
            points[n++] = {x + h + w, top};
        } else {
            points[n++] = {x + 2 * h + w, top};
        }
        COLORREF fill = TabFillColour(book, s);
        FillTabPolygon(dc, points, n, fill);
        int tabColour = book->sheets[s]->tabColour;
        HPEN coloured = active && tabColour > 0 && tabColour < 64 ? CreatePen(PS_SOLID, 2, book->palette[tabColour])
                                                                   : NULL;
        SelectObject(dc, coloured ? coloured : (HPEN)GetStockObject(BLACK_PEN));
        Polyline(dc, points, n);
        SelectObject(dc, GetStockObject(BLACK_PEN));
        if (coloured) DeleteObject(coloured);
        int sum = GetRValue(fill) + GetGValue(fill) + GetBValue(fill);
        SetTextColor(dc, sum < 382 ? RGB(255, 255, 255) : RGB(0, 0, 0));
        TextOutW(dc, x + h, top, name, (int)wcslen(name));
        if (active) {
            activeLeft = x;
            activeRight = x + 2 * h + w;
        }
    }
    HPEN black = (HPEN)GetStockObject(BLACK_PEN);
    if (activeLeft < 0) {
        DrawLine(dc, x0, top, xR, top, black);
    } else {
        DrawLine(dc, x0, top, activeLeft, top, black);
        DrawLine(dc, activeRight, top, xR, top, black);
    }
    RestoreDC(dc, saved);
}

// ---------------------------------------------------------------------------
// The client area
// ---------------------------------------------------------------------------

static int MeetsUpdate(HDC dc, int left, int top, int right, int bottom)
{
    RECT rect = {left, top, right, bottom};
    return right > left && bottom > top && RectVisible(dc, &rect);
}

// Headers, cells, the "CIR" mark and the scroll ranges of a worksheet or macro sheet.
static void PaintGridSheet(GridPaint* p, const RECT* update)
{
    const GridMetricsRecord& m = GridMetrics;
    const ViewLayoutRecord& view = ViewLayout;
    HDC dc = p->dc;
    SetBkMode(dc, TRANSPARENT);
    int made = 0;
    MakeHeaderFonts(GridMetrics.zoom ? GridMetrics.zoom : 100, &p->headerFont, &p->headerBoldFont, &made);
    int xTo = update->right < m.cellAreaRight ? update->right : m.cellAreaRight;
    if (MeetsUpdate(dc, view.headerLeft, view.headerTop, m.cellAreaRight, m.cellAreaTop)) {
        int saved = SaveDC(dc);
        IntersectClipRect(dc, view.headerLeft, view.headerTop, m.cellAreaRight, m.cellAreaTop);
        PaintColumnHeaders(p, update->left, xTo);
        RestoreDC(dc, saved);
    }
    if (MeetsUpdate(dc, view.headerLeft, m.cellAreaTop, m.cellAreaRight, m.cellAreaBottom)) {
        // The objects' exclusion and the cell clip end with this block, before the tabs and objects paint.
        int saved = SaveDC(dc);
        IntersectClipRect(dc, view.headerLeft, m.cellAreaTop, m.cellAreaRight, m.cellAreaBottom);
        ExcludeOpaqueObjects(p);
        int yTo = update->bottom < m.cellAreaBottom ? update->bottom : m.cellAreaBottom;
        PaintCellRows(p, update->top, yTo, xTo);
        RestoreDC(dc, saved);
    }
    HFONT ui = GetSharedDrawingTools()->uiFont;
    if ((p->grid->viewFlags & SVF_HEADERS) && p->book->circularMet && ui) {
        SelectObject(dc, ui);
        SetTextColor(dc, RGB(0, 0, 0));
        int width = TextWidthOf(dc, L"CIR");
        TextOutW(dc, (m.cellAreaLeft - view.headerLeft - width) / 2, view.headerTop, L"CIR", 3);
    }
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    if (made) {
        DeleteObject(p->headerFont);
        DeleteObject(p->headerBoldFont);
    }
    if (ScrollRangeStale.rows || ScrollRangeStale.columns) ApplyScrollRanges();
}

void PaintMainClient(HDC dc, const RECT* update)
{
    const GridMetricsRecord& m = GridMetrics;
    const ViewLayoutRecord& view = ViewLayout;
    int saved = SaveDC(dc);
    BeginPaintTools();
    IntersectClipRect(dc, update->left, update->top, update->right, update->bottom);
    // The three pixels between the rebar and the sheet area belong to no child.
    RECT gap = {0, view.areaTop - 3, view.clientRight, view.areaTop};
    if (gap.top >= 0) FillRect(dc, &gap, GetSysColorBrush(COLOR_BTNFACE));
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    if (!book || !sheet) {
        RECT rest = {0, view.areaTop, view.clientRight, view.areaBottom};
        FillRect(dc, &rest, (HBRUSH)GetStockObject(GRAY_BRUSH));
        RestoreDC(dc, saved);
        EndPaintTools();
        return;
    }
    SetTextColor(dc, RGB(0, 0, 0));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    GridPaint p = {};
    p.dc = dc;
    p.book = book;
    p.sheet = book->activeSheet;
    int grid = sheet->kind == SK_WORKSHEET || sheet->kind == SK_MACRO;
    RECT body = {view.headerLeft, view.areaTop, m.cellAreaRight, m.cellAreaBottom};
    if (grid) {
        p.grid = &sheet->grid;
        p.formulaView = (p.grid->viewFlags & SVF_SHOW_FORMULAS) != 0;
        p.gridlines = (p.grid->viewFlags & SVF_GRIDLINES) != 0;
        p.objectSelected = p.grid->selectedObject >= 0;
        PaintGridSheet(&p, update);
    } else if (sheet->kind == SK_CHART) {
        DrawChart(dc, &sheet->chart, &body);
    } else {
        FillRect(dc, &body, (HBRUSH)GetStockObject(WHITE_BRUSH));
    }
    SheetTabStrip strip;
    if (book->tabsShown && MeasureSheetTabStrip(&strip) &&
        MeetsUpdate(dc, strip.left, strip.top, strip.right, strip.bottom)) {
        PaintSheetTabs(&p, &strip);
    }
    if (sheet->kind == SK_WORKSHEET) PaintObjectsOverlay(&p);
    RestoreDC(dc, saved);
    EndPaintTools();
}

LRESULT MainOnPaint(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)message, (void)wParam, (void)lParam;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (dc) PaintMainClient(dc, &paint.rcPaint);
    EndPaint(window, &paint);
    return 0;
}
