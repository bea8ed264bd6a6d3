// Printing the active sheet: the page layout of a print job (margins, header
// and footer, repeated title rows and columns, centring, fit to page), one
// page drawn at printer resolution, the printed border styles and File > Print.
#pragma once

#include "workbook/workbook.h"

// What a printer page offers, in printer pixels.
struct PrintPageGeometry {
    RECT printable;               // the area the device can mark, in its own coordinates
    int paperWidth, paperHeight;  // the whole sheet of paper
    int offsetX, offsetY;         // where the printable area starts on the paper
    int dpiX, dpiY;               // printer pixels per inch
    int screenDpiX, screenDpiY;
    int zeroWidth;  // width of "0" in the printer's default font
};
// Reads the printer's geometry and the screen's resolution; 0 when the device
// reports no resolution.
int MeasurePrinterPage(HDC printer, PrintPageGeometry* out);

// One print job's layout of the active worksheet, made by PreparePrintLayout.
struct PrintLayout {
    PrintPageGeometry page;
    RECT cells;                       // where the cells of a page go (margins, header and footer, the inset taken off)
    CellRange range;                  // the rows and columns printed
    int wholeSheet;                   // pages fill to their right edge with columns beyond the range
    int dpiX, dpiY, zeroWidth;        // the measures cells are drawn at: the printer's, less when fitted to the page
    int scaleX, scaleY;               // printer pixels per screen pixel at those measures, at least 1
    int fitPerMille;                  // the fit-to-page scale, 1000 = none
    int titleFirstRow, titleLastRow;  // rows repeated at the top of each page; -1 none
    int titleFirstColumn, titleLastColumn;  // columns repeated at the left; -1 none
    int centreHorizontally, centreVertically;
    const WCHAR* header;  // the sheet's header and footer texts with their codes; NULL none
    const WCHAR* footer;
    int headerTop;  // printer y of the header's top and of the footer's bottom
    int footerBottom;
    int pageCount;  // pages of the job (the &N code)
};
enum PrintRangeKind { PRINT_SELECTION = 0, PRINT_WHOLE_SHEET = 1 };
// The cells' area of a page: the printable area less the margins and two
// screen pixels at printer scale on the top and left, where a page's first
// row and column draw their top and left edges.
RECT PrintedCellArea(const PrintPageGeometry* page, const PrintSettings* settings);
// Lays out the active worksheet for printing the range on pages of that
// geometry, with the sheet's print settings and print titles; counts the pages.
// 0 when the active sheet is no worksheet or macro sheet.
int PreparePrintLayout(const PrintPageGeometry* page, const CellRange* range, PrintRangeKind kind, PrintLayout* out);

// The rows and columns of one page.
struct PrintedPageSpan {
    CellAddress start;              // first body row and column
    int lastRow, lastColumn;        // last body row and column taken (hidden ones included)
    int repeatRows, repeatColumns;  // the title rows (columns) are drawn before the body
    int width, height;              // printer pixels the page's cells take
    int nextRow, nextColumn;        // after the last row and column taken (may pass the range and the sheet)
};
// Which rows and columns the page that starts at `start` takes: at least its
// first visible row and column, then as many whole ones as fit.
void LayOutPrintedPage(const PrintLayout* layout, CellAddress start, PrintedPageSpan* out);
// The start of the page after the one laid out, going down a band of columns
// first and then across; 0 when it was the last page.
int NextPrintedPageStart(const PrintLayout* layout, const PrintedPageSpan* span, CellAddress* next);
// Draws a laid-out page (cells, header and footer) without starting or ending
// the printer page; page counts from 1.
void DrawPrintedPage(HDC dc, const PrintLayout* layout, const PrintedPageSpan* span, int page);
// Draws the active chart sheet's chart over the page's printable area (less
// the inset) without starting or ending the printer page; 0 when the active
// sheet is no chart sheet or a chart is being drawn already.
int DrawPrintedChartPage(HDC dc, const PrintPageGeometry* page);
// Starts a printer page, draws the page that begins at `start` and ends the
// page, reporting where the next page of the band starts; 0 when the printer
// refused to start or end the page.
int PrintPage(HDC printer, const PrintLayout* layout, CellAddress start, int page, PrintedPageSpan* span);

// The left, centre and right sections of a header or footer text ("&L", "&C"
// and "&R" start them; text before any goes to the centre) with its codes
// replaced: &P the page, &N the page count, &D the date, &T the time, &F the
// workbook's file name, &A the sheet's name, && an ampersand; the font codes
// (&B, &I, &U, &S, &E, &X, &Y, &"face", &size) are dropped. Each section is cut
// at `capacity` - 1 characters.
enum { PRINT_SECTION_CAPACITY = 256 };
void ExpandHeaderFooterText(const WCHAR* text, int page, int pages, WCHAR sections[3][PRINT_SECTION_CAPACITY]);

// A row's height (a column's width) on the printer: twips x dpi / 1440
// (1/256 characters x the width of "0" / 256); 0 when hidden.
int RowHeightOnPrinter(int row, int dpiY);
int ColumnWidthOnPrinter(int sheet, int column, int zeroWidth);
// A printed cell edge in a BIFF line style and palette colour (64 and others
// above 63 black) over x in [x1, x2), its lines going up from the boundary y;
// dashes follow x / patternScale and lines are lineScale thick.
void DrawPrintedHorizontalBorder(HDC dc, int x1, int x2, int y, int style, int colour, int lineScale, int patternScale);
// The same for a vertical edge over y in [y1, y2), going left from x.
void DrawPrintedVerticalBorder(HDC dc, int x, int y1, int y2, int style, int colour, int patternScale, int lineScale);

// The spooler's abort procedure: repaints windows while a job runs and never cancels it.
BOOL CALLBACK PrintAbortProc(HDC printer, int error);
// Prints the active sheet on the printer as one job: a worksheet or macro
// sheet from A1 to its used range or its selection, a chart sheet on one page.
// 1 when the job was printed (an empty sheet gives an empty document); 0 when
// nothing could be started, or after the box saying that the printer failed
// part-way and the job was abandoned. The main window takes no input meanwhile.
int PrintActiveSheet(HDC printer, PrintRangeKind kind);
// File > Print: the print dialog, then every page of the active sheet (All or
// the selection); a printer that fails part-way ends the job and says so.
void CmdPrint(WPARAM command);
