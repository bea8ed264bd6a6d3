// Painting the main window's client area: the grid with its borders, fills
// and cell texts, the sheet tabs and the objects; the point-mode frame.
#pragma once

#include "workbook/workbook.h"
#include "workbook/services.h"
#include "commands/commands.h"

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
// One edge of a set drawn at once, as DrawHorizontalBorder or DrawVerticalBorder
// draws it without spill: over from to to inclusive along the edge, with the
// boundary below (right of) it.
struct BorderEdge {
    int from, to, boundary;
    uint8_t style, colour;
};
enum BorderDirection { BORDER_HORIZONTAL = 0, BORDER_VERTICAL = 1 };
enum { BORDER_EDGE_BATCH = 256 };  // edges DrawBorderEdges takes in one call
// Draws edges of one direction that share no pixel, as many calls of the
// single-edge routine would, with the solid lines of each colour in one
// device call; at most BORDER_EDGE_BATCH of them. Leaves the stock black pen selected.
void DrawBorderEdges(HDC dc, const BorderEdge* edges, int count, BorderDirection direction);
// Fills the rectangle with a BIFF fill pattern in two RGB colours: 2 to 18 the
// pattern brushes (tiled from the context's origin), 0, 1 and any other value
// solid in the background colour.
void FillCellPattern(HDC dc, int pattern, const RECT* rect, COLORREF patternColour, COLORREF background);
// Between these two calls (they nest) the solid pens and brushes that the edge
// and fill routines and TakeSolidPen make are kept, one per colour, and reused;
// the last EndPaintTools deletes them. Only the thread that paints calls them.
void BeginPaintTools();
void EndPaintTools();
// A solid pen one pixel wide, the kept one while a paint keeps them; NULL when
// none can be made. Give it back with ReleaseSolidPen once it is no longer selected.
HPEN TakeSolidPen(COLORREF colour);
// Deletes a pen from TakeSolidPen unless the paint keeps it.
void ReleaseSolidPen(HPEN pen);
// The height of a line of text (tmHeight) in the font, which is selected in
// dc; kept per font while a paint keeps its tools. The font must live as long.
int TakeFontHeight(HDC dc, HFONT font);

// ---------------------------------------------------------------------------
// Cell text drawing
// ---------------------------------------------------------------------------

enum GridlineEraseFlag { GRIDLINE_KEEP = 0, GRIDLINE_MAY_ERASE = 1 };
enum CellInvertFlag { CELL_NORMAL = 0, CELL_INVERTED = 1 };
// Whether the font selected before the text is selected again afterwards; a
// painter that draws many texts leaves the last one's font selected instead.
enum CellFontFlag { CELL_FONT_RESTORE = 0, CELL_FONT_LEAVE = 1 };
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
    CellFontFlag font;                  // whether the previous font is selected again at the end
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
// Cells on a printed page: the grid's choice of format, fill, borders and text
// for a painter that draws the lines itself
// ---------------------------------------------------------------------------

// The sides of a cell, in the order of a condition's border overrides.
enum CellSide { CELL_SIDE_LEFT = 0, CELL_SIDE_RIGHT = 1, CELL_SIDE_TOP = 2, CELL_SIDE_BOTTOM = 3 };
struct CellBorderLine {
    uint8_t style;      // BorderLineStyle; 0 none
    uint8_t colour;     // palette index; 64 automatic
};
// What the cell of the active sheet shows, chosen as the grid chooses it.
struct PrintedCellFace {
    int xf;                         // the format in force (inside a merged range its top-left cell's)
    int xfFilled;                   // that format has a fill pattern
    int pattern;                    // FillPattern after the condition
    COLORREF patternColour, background;
    unsigned owns;                  // bit per CellSide: the side lies on the cell's (or its merged range's) outline
    CellBorderLine sides[4];        // by CellSide; style 0 on a side without a border or not owned
};
// Describes the cell at (row, column) of the active worksheet; dc is the page
// the display texts are measured for (a dirty cell is evaluated first).
void DescribePrintedCell(HDC dc, int row, int column, PrintedCellFace* out);
// Printer measures handed to the cell text drawer.
struct PrintedTextScale {
    int dpiY;           // printer dots per inch vertically (row heights, font sizes)
    int scale;          // printer pixels per screen line
    int zeroWidth;      // printer width of "0" (column widths)
};
// Draws what the cell shows into rect on the page: its own text (the entered
// text when the sheet shows formulas), its merged range's, or the text that
// spills in from a neighbour in its row.
void DrawPrintedCellText(HDC dc, const RECT* rect, int row, int column, const PrintedTextScale* scale);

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
