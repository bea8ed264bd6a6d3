// Printing the active sheet page by page: PreparePrintLayout fixes a job's
// page area, scale, titles and page count; LayOutPrintedPage takes the rows
// and columns of one page; DrawPrintedPage draws them at printer resolution
// with the printed border styles; PrintActiveSheet and CmdPrint run the job.
// Pages go down a band of columns first, then across to the next band.
#include "window/printing.h"
#include "window/grid_painting.h"
#include "objects/charts.h"
#include "resources/resource_ids.h"
#include "workbook/cells.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/services.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"

#include <commdlg.h>
#include <string.h>
#include <wchar.h>

enum { LAST_ROW = 65535, LAST_COLUMN = 255, EXCEL95_LAST_ROW = 16383 };
enum { GRIDLINE_COLOUR = 22 };
enum { STYLE_THIN = 1, STYLE_MEDIUM = 2, STYLE_THICK = 5, STYLE_DOUBLE = 6, STYLE_HAIR = 7, STYLE_SLANTED = 13 };
// Offsets in the kept page set-up bytes.
enum { SETUP_PAGES_WIDE = 6, SETUP_PAGES_TALL = 8, SETUP_HEADER_MARGIN = 16, SETUP_FOOTER_MARGIN = 24 };
// The smallest fit-to-page scale tried, per mille.
enum { FIT_SMALLEST = 100 };
static const double DefaultHeaderMargin = 0.5;  // inches, when the sheet keeps no page set-up

// ---------------------------------------------------------------------------
// Sizes and border lines on the printer
// ---------------------------------------------------------------------------

int RowHeightOnPrinter(int row, int dpiY)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return 0;
    return MulDiv(GetRowHeight(book->activeSheet, row), dpiY, 1440);
}

int ColumnWidthOnPrinter(int sheet, int column, int zeroWidth)
{
    return MulDiv(zeroWidth, GetColumnWidth(sheet, column), 256);
}

static COLORREF PrintedColour(int index)
{
    Workbook* book = CurrentWorkbook();
    return book && index >= 0 && index < 64 ? book->palette[index] : RGB(0, 0, 0);
}

static int PositiveMod(int value, int period)
{
    int m = value % period;
    return m < 0 ? m + period : m;
}

// Whether a dashed style marks the unit u along the edge (u = position / pattern scale).
static int DashMarks(int style, int u)
{
    switch (style) {
    case 3: return PositiveMod(u, 4) < 3;
    case 4: return PositiveMod(u, 4) < 2;
    case STYLE_HAIR: return PositiveMod(u, 2) == 0;
    case 8: return PositiveMod(u, 12) < 9;
    case 9:
    case 10: return PositiveMod(u, 18) < 9 || PositiveMod(u, 6) < 3;
    case 11:
    case 12: return PositiveMod(u, 24) < 9 || PositiveMod(u, 6) < 3;
    default: return 1;
    }
}

static int SlantedMarks(int u)
{
    return PositiveMod(u, 18) < 10 || PositiveMod(u, 6) < 4;
}

// One line of an edge, `depth` lines from the boundary (0 the line touching
// it), over [from, to) along the edge: solid, or in runs of the dash.
struct EdgeLine {
    HDC dc;
    int vertical;   // the edge runs down the page
    int boundary;   // y of a horizontal edge, x of a vertical one
    int thickness;  // pixels of one line
    int patternScale;
    HBRUSH brush;
};

static void FillAcross(const EdgeLine* e, int depth, int from, int to)
{
    if (to <= from) return;
    int edge = e->boundary - depth * e->thickness;
    RECT r = e->vertical ? RECT{edge - e->thickness, from, edge, to} : RECT{from, edge - e->thickness, to, edge};
    FillRect(e->dc, &r, e->brush);
}

// Marks the runs of units that `marks` accepts; shift moves the dash along the edge.
static void FillDashed(const EdgeLine* e, int depth, int from, int to, int style, int shift)
{
    int scale = e->patternScale > 0 ? e->patternScale : 1;
    int runStart = -1;
    for (int t = from; t <= to; t++) {
        int on = 0;
        if (t < to) {
            int u = t >= 0 ? t / scale : -((-t + scale - 1) / scale);
            on = style == STYLE_SLANTED ? SlantedMarks(u - shift) : DashMarks(style, u);
        }
        if (on && runStart < 0) runStart = t;
        if (!on && runStart >= 0) {
            FillAcross(e, depth, runStart, t);
            runStart = -1;
        }
    }
}

static void DrawPrintedEdge(HDC dc, int vertical, int boundary, int from, int to, int style, int colour, int lineScale,
                            int patternScale)
{
    if (style <= 0 || style > STYLE_SLANTED || to <= from) return;
    HBRUSH brush = CreateSolidBrush(PrintedColour(colour));
    if (!brush) return;
    int scale = lineScale > 0 ? lineScale : 1;
    EdgeLine e = {dc, vertical, boundary, scale, patternScale, brush};
    switch (style) {
    case STYLE_THIN: FillAcross(&e, 0, from, to); break;
    case STYLE_MEDIUM:
    case STYLE_THICK:
        FillAcross(&e, 0, from, to);
        FillAcross(&e, 1, from, to);
        break;
    case STYLE_DOUBLE: FillAcross(&e, 1, from, to); break;
    case STYLE_HAIR:
        e.thickness = 1;
        FillDashed(&e, 0, from, to, style, 0);
        break;
    case STYLE_SLANTED:
        FillDashed(&e, 0, from, to, style, 0);
        FillDashed(&e, 1, from, to, style, 2);
        break;
    default:
        FillDashed(&e, 0, from, to, style, 0);
        if (style == 8 || style == 10 || style == 12) FillDashed(&e, 1, from, to, style, 0);
        break;
    }
    DeleteObject(brush);
}

void DrawPrintedHorizontalBorder(HDC dc, int x1, int x2, int y, int style, int colour, int lineScale, int patternScale)
{
    DrawPrintedEdge(dc, 0, y, x1, x2, style, colour, lineScale, patternScale);
}

void DrawPrintedVerticalBorder(HDC dc, int x, int y1, int y2, int style, int colour, int patternScale, int lineScale)
{
    DrawPrintedEdge(dc, 1, x, y1, y2, style, colour, lineScale, patternScale);
}

// The share of a thick or double edge on the far side of its boundary: scale
// solid lines going into the cell that follows the edge.
static void DrawEdgeExtension(HDC dc, int vertical, int boundary, int from, int to, const CellBorderLine* line,
                              int scale)
{
    if (line->style != STYLE_THICK && line->style != STYLE_DOUBLE) return;
    DrawPrintedEdge(dc, vertical, boundary + scale, from, to, STYLE_THIN, line->colour, scale, 1);
}

// ---------------------------------------------------------------------------
// Headers and footers
// ---------------------------------------------------------------------------

static void AppendSection(WCHAR* section, const WCHAR* text)
{
    size_t used = wcslen(section);
    if (used + 1 >= PRINT_SECTION_CAPACITY) return;
    lstrcpynW(section + used, text, (int)(PRINT_SECTION_CAPACITY - used));
}

static const WCHAR* FileNameOf(const WCHAR* path)
{
    const WCHAR* name = path;
    for (const WCHAR* c = path; *c; c++) {
        if (*c == L'\\' || *c == L'/' || *c == L':') name = c + 1;
    }
    return name;
}

// The text a field code stands for; NULL for a code that only changes the font.
static const WCHAR* HeaderFieldText(WCHAR code, int page, int pages, WCHAR* buffer, int capacity)
{
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    SYSTEMTIME now;
    switch (code) {
    case L'P':
    case L'p': wsprintfW(buffer, L"%d", page); return buffer;
    case L'N':
    case L'n': wsprintfW(buffer, L"%d", pages); return buffer;
    case L'A':
    case L'a': return sheet ? sheet->name : L"";
    case L'F':
    case L'f': return book && book->path ? FileNameOf(book->path) : L"";
    case L'&': return L"&";
    case L'D':
    case L'd':
        ReadLocalClock(&now);
        if (!GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, NULL, buffer, capacity)) buffer[0] = 0;
        return buffer;
    case L'T':
    case L't':
        ReadLocalClock(&now);
        if (!GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &now, NULL, buffer, capacity)) buffer[0] = 0;
        return buffer;
    default: return NULL;
    }
}

void ExpandHeaderFooterText(const WCHAR* text, int page, int pages, WCHAR sections[3][PRINT_SECTION_CAPACITY])
{
    for (int i = 0; i < 3; i++) sections[i][0] = 0;
    if (!text) return;
    int current = 1;
    WCHAR buffer[64];
    for (const WCHAR* c = text; *c; c++) {
        if (*c != L'&') {
            WCHAR one[2] = {*c, 0};
            AppendSection(sections[current], one);
            continue;
        }
        WCHAR code = c[1];
        if (!code) break;
        c++;
        if (code == L'L' || code == L'l') current = 0;
        else if (code == L'C' || code == L'c') current = 1;
        else if (code == L'R' || code == L'r') current = 2;
        else if (code == L'"') {
            // A font face and style, up to the closing quote.
            while (c[1] && c[1] != L'"') c++;
            if (c[1]) c++;
        } else if (code >= L'0' && code <= L'9') {
            while (c[1] >= L'0' && c[1] <= L'9') c++;
        } else {
            const WCHAR* field = HeaderFieldText(code, page, pages, buffer, 64);
            if (field) AppendSection(sections[current], field);
        }
    }
}

// The font of header and footer texts: the workbook's first font at the printer's resolution, made for one page.
static HFONT MakeHeaderFooterFont(int dpiY)
{
    Workbook* book = CurrentWorkbook();
    if (!book || book->fontCount <= 0) return NULL;
    LOGFONTW lf;
    DescribeFontRecord(&book->fonts[0], &lf);
    lf.lfHeight = -MulDiv(book->fonts[0].height, dpiY, 1440);
    return CreateFontIndirectW(&lf);
}

// Line height of the header font in printer pixels, with a quarter for spacing.
static int HeaderLineHeight(int dpiY)
{
    Workbook* book = CurrentWorkbook();
    int twips = book && book->fontCount > 0 ? book->fonts[0].height : 200;
    return MulDiv(twips, dpiY, 1440) * 5 / 4;
}

static void DrawSections(HDC dc, const RECT* area, int y, const WCHAR* text, int page, int pages, int fromBottom)
{
    WCHAR sections[3][PRINT_SECTION_CAPACITY];
    ExpandHeaderFooterText(text, page, pages, sections);
    for (int i = 0; i < 3; i++) {
        int length = (int)wcslen(sections[i]);
        if (!length) continue;
        SIZE size = {0, 0};
        GetTextExtentPoint32W(dc, sections[i], length, &size);
        int x = i == 0   ? area->left
                : i == 1 ? area->left + (area->right - area->left - size.cx) / 2
                         : area->right - size.cx;
        TextOutW(dc, x, fromBottom ? y - size.cy : y, sections[i], length);
    }
}

static void DrawHeaderAndFooter(HDC dc, const PrintLayout* layout, int page)
{
    int header = layout->header && layout->header[0], footer = layout->footer && layout->footer[0];
    if (!header && !footer) return;
    HFONT font = MakeHeaderFooterFont(layout->page.dpiY);
    HGDIOBJ previous = font ? SelectObject(dc, font) : NULL;
    SetTextColor(dc, RGB(0, 0, 0));
    if (header) DrawSections(dc, &layout->cells, layout->headerTop, layout->header, page, layout->pageCount, 0);
    if (footer) DrawSections(dc, &layout->cells, layout->footerBottom, layout->footer, page, layout->pageCount, 1);
    if (font) {
        SelectObject(dc, previous);
        DeleteObject(font);
    }
}

// ---------------------------------------------------------------------------
// Page layout
// ---------------------------------------------------------------------------

int MeasurePrinterPage(HDC printer, PrintPageGeometry* out)
{
    memset(out, 0, sizeof *out);
    out->dpiX = GetDeviceCaps(printer, LOGPIXELSX);
    out->dpiY = GetDeviceCaps(printer, LOGPIXELSY);
    if (out->dpiX <= 0 || out->dpiY <= 0) return 0;
    out->paperWidth = GetDeviceCaps(printer, PHYSICALWIDTH);
    out->paperHeight = GetDeviceCaps(printer, PHYSICALHEIGHT);
    out->offsetX = GetDeviceCaps(printer, PHYSICALOFFSETX);
    out->offsetY = GetDeviceCaps(printer, PHYSICALOFFSETY);
    int horizontal = GetDeviceCaps(printer, HORZRES), vertical = GetDeviceCaps(printer, VERTRES);
    if (out->paperWidth <= 0) out->paperWidth = horizontal;
    if (out->paperHeight <= 0) out->paperHeight = vertical;
    out->printable.left = out->offsetX < 0 ? -out->offsetX : 0;
    out->printable.top = out->offsetY < 0 ? -out->offsetY : 0;
    int right = out->paperWidth - out->offsetX, bottom = out->paperHeight - out->offsetY;
    out->printable.right = horizontal < right ? horizontal : right;
    out->printable.bottom = vertical < bottom ? vertical : bottom;
    HDC screen = GetDC(NULL);
    out->screenDpiX = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    out->screenDpiY = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(NULL, screen);
    if (out->screenDpiX <= 0) out->screenDpiX = 96;
    if (out->screenDpiY <= 0) out->screenDpiY = 96;
    SIZE zero = {0, 0};
    GetTextExtentPoint32W(printer, L"0", 1, &zero);
    out->zeroWidth = zero.cx > 0 ? zero.cx : MulDiv(out->dpiX, 7, 96);
    return 1;
}

static double SetupDouble(const PrintSettings* settings, int offset, double otherwise)
{
    if (!settings || !settings->setupPresent) return otherwise;
    double value;
    memcpy(&value, settings->setup + offset, sizeof value);
    return value >= 0 && value < 100 ? value : otherwise;
}

static int SetupU16(const PrintSettings* settings, int offset, int otherwise)
{
    if (!settings || !settings->setupPresent) return otherwise;
    return settings->setup[offset] | settings->setup[offset + 1] << 8;
}

// A margin in printer pixels from the paper's edge; margins beyond 100 inches count as none.
static int MarginPixels(double inches, int dpi)
{
    return inches > 0 && inches < 100 ? (int)(inches * dpi) : 0;
}

RECT PrintedCellArea(const PrintPageGeometry* page, const PrintSettings* settings)
{
    RECT area = page->printable;
    if (settings) {
        RECT margins = {MarginPixels(settings->margins[0], page->dpiX) - page->offsetX,
                        MarginPixels(settings->margins[2], page->dpiY) - page->offsetY,
                        page->paperWidth - MarginPixels(settings->margins[1], page->dpiX) - page->offsetX,
                        page->paperHeight - MarginPixels(settings->margins[3], page->dpiY) - page->offsetY};
        RECT inside;
        if (IntersectRect(&inside, &area, &margins)) area = inside;
    }
    area.left += MulDiv(2, page->dpiX, page->screenDpiX);
    area.top += MulDiv(2, page->dpiY, page->screenDpiY);
    if (area.right < area.left) area.right = area.left;
    if (area.bottom < area.top) area.bottom = area.top;
    return area;
}

// The rows (or columns) of the sheet's print titles: a whole-row range gives
// rows, a whole-column range columns (down to the last row of an Excel 95
// sheet, as such a file writes them); the definition may join both.
static void FindPrintTitles(PrintLayout* layout)
{
    layout->titleFirstRow = layout->titleLastRow = -1;
    layout->titleFirstColumn = layout->titleLastColumn = -1;
    Workbook* book = CurrentWorkbook();
    for (int i = 0; i < book->nameCount; i++) {
        const DefinedName* name = &book->names[i];
        if (name->scope != book->activeSheet + 1 || !name->name || !name->definition) continue;
        if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, name->name, -1, L"Print_Titles", -1) != CSTR_EQUAL) {
            continue;
        }
        const WCHAR* text = name->definition;
        int end = (int)wcslen(text), position = text[0] == L'=' ? 1 : 0;
        while (position < end) {
            SheetRange range;
            uint32_t flags;
            int after = ParseReference(text, position, end, &range, &flags, REF_A1);
            if (after < 0) break;
            const CellRange& r = range.range;
            if (r.firstColumn == 0 && r.lastColumn == LAST_COLUMN && r.lastRow >= r.firstRow) {
                layout->titleFirstRow = r.firstRow;
                layout->titleLastRow = r.lastRow;
            } else if (r.firstRow == 0 && r.lastRow >= EXCEL95_LAST_ROW && r.lastColumn >= r.firstColumn) {
                layout->titleFirstColumn = r.firstColumn;
                layout->titleLastColumn = r.lastColumn;
            }
            position = after;
            while (position < end && (text[position] == L',' || text[position] == L';' || text[position] == L' ' ||
                                      text[position] == LocaleSettings.listSeparator[0])) {
                position++;
            }
        }
        return;
    }
}

static void ApplyFit(PrintLayout* layout, int perMille)
{
    const PrintPageGeometry& page = layout->page;
    layout->fitPerMille = perMille;
    layout->dpiX = MulDiv(page.dpiX, perMille, 1000);
    layout->dpiY = MulDiv(page.dpiY, perMille, 1000);
    layout->zeroWidth = MulDiv(page.zeroWidth, perMille, 1000);
    if (layout->dpiX < 1) layout->dpiX = 1;
    if (layout->dpiY < 1) layout->dpiY = 1;
    layout->scaleX = MulDiv(layout->dpiX, 1, page.screenDpiX);
    layout->scaleY = MulDiv(layout->dpiY, 1, page.screenDpiY);
    if (layout->scaleX < 1) layout->scaleX = 1;
    if (layout->scaleY < 1) layout->scaleY = 1;
}

// Counts the pages of the job and how many bands across and pages down the
// longest band it takes.
static int CountPrintedPages(const PrintLayout* layout, int* bands, int* tallest)
{
    int pages = 0, inBand = 0;
    *bands = 1;
    *tallest = 0;
    CellAddress start = {layout->range.firstRow, layout->range.firstColumn};
    for (;;) {
        PrintedPageSpan span;
        LayOutPrintedPage(layout, start, &span);
        pages++;
        inBand++;
        if (inBand > *tallest) *tallest = inBand;
        CellAddress next;
        if (!NextPrintedPageStart(layout, &span, &next)) break;
        if (next.column != start.column) {
            (*bands)++;
            inBand = 0;
        }
        start = next;
    }
    return pages;
}

static int FitsPages(PrintLayout* layout, int perMille, int wide, int tall)
{
    ApplyFit(layout, perMille);
    int bands, tallest;
    CountPrintedPages(layout, &bands, &tallest);
    return (wide <= 0 || bands <= wide) && (tall <= 0 || tallest <= tall);
}

// Fit to page: the largest scale, per mille and at most 1000, at which the
// range takes no more pages across and down than the page set-up allows (0
// pages in a direction leaves that direction free); the smallest scale tried
// when none does. Pages shrink as the scale does, so the scale is searched by halves.
static void FitToPages(PrintLayout* layout, int wide, int tall)
{
    if (FitsPages(layout, 1000, wide, tall)) return;
    int low = FIT_SMALLEST, high = 1000;  // low is taken unless a larger scale fits; high does not fit
    while (high - low > 1) {
        int middle = (low + high) / 2;
        if (FitsPages(layout, middle, wide, tall)) low = middle;
        else high = middle;
    }
    ApplyFit(layout, low);
}

int PreparePrintLayout(const PrintPageGeometry* page, const CellRange* range, PrintRangeKind kind, PrintLayout* out)
{
    memset(out, 0, sizeof *out);
    Sheet* sheet = ActiveSheet();
    if (!sheet || (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO)) return 0;
    const PrintSettings* settings = &sheet->grid.print;
    out->page = *page;
    out->range = *range;
    out->wholeSheet = kind == PRINT_WHOLE_SHEET;
    out->cells = PrintedCellArea(page, settings);
    out->centreHorizontally = settings->centreHorizontally != 0;
    out->centreVertically = settings->centreVertically != 0;
    out->header = settings->header && settings->header[0] ? settings->header : NULL;
    out->footer = settings->footer && settings->footer[0] ? settings->footer : NULL;
    // The header and footer keep clear of the cells.
    int line = HeaderLineHeight(page->dpiY);
    if (out->header) {
        int top =
            MarginPixels(SetupDouble(settings, SETUP_HEADER_MARGIN, DefaultHeaderMargin), page->dpiY) - page->offsetY;
        out->headerTop = top > page->printable.top ? top : page->printable.top;
        if (out->cells.top < out->headerTop + line) out->cells.top = out->headerTop + line;
    }
    if (out->footer) {
        int bottom = page->paperHeight -
                     MarginPixels(SetupDouble(settings, SETUP_FOOTER_MARGIN, DefaultHeaderMargin), page->dpiY) -
                     page->offsetY;
        out->footerBottom = bottom < page->printable.bottom ? bottom : page->printable.bottom;
        if (out->cells.bottom > out->footerBottom - line) out->cells.bottom = out->footerBottom - line;
    }
    if (out->cells.bottom < out->cells.top) out->cells.bottom = out->cells.top;
    FindPrintTitles(out);
    if (settings->fitToPage) {
        FitToPages(out, SetupU16(settings, SETUP_PAGES_WIDE, 1), SetupU16(settings, SETUP_PAGES_TALL, 1));
    } else {
        ApplyFit(out, 1000);
    }
    int bands, tallest;
    out->pageCount = CountPrintedPages(out, &bands, &tallest);
    return 1;
}

// Takes whole rows (columns) from first to last into `room` pixels: at least
// the first visible one; the sum taken and the index after the last taken.
static int TakeLines(int sheet, int vertical, int first, int last, int room, int dpi, int zeroWidth, int* after)
{
    int used = 0, taken = 0, i = first;
    for (; i <= last; i++) {
        int size = vertical ? MulDiv(GetRowHeight(sheet, i), dpi, 1440) : ColumnWidthOnPrinter(sheet, i, zeroWidth);
        if (size == 0) continue;
        if (taken && used + size > room) break;
        used += size;
        taken = 1;
    }
    *after = i;
    return used;
}

static int LinesSize(int sheet, int vertical, int first, int last, int dpi, int zeroWidth)
{
    int after;
    return first < 0 ? 0 : TakeLines(sheet, vertical, first, last, 1 << 30, dpi, zeroWidth, &after);
}

void LayOutPrintedPage(const PrintLayout* layout, CellAddress start, PrintedPageSpan* out)
{
    memset(out, 0, sizeof *out);
    Workbook* book = CurrentWorkbook();
    int sheet = book ? book->activeSheet : 0;
    out->start = start;
    int roomY = layout->cells.bottom - layout->cells.top, roomX = layout->cells.right - layout->cells.left;
    int titleHeight = 0, titleWidth = 0;
    if (layout->titleFirstRow >= 0 && start.row > layout->titleLastRow) {
        titleHeight = LinesSize(sheet, 1, layout->titleFirstRow, layout->titleLastRow, layout->dpiY, 0);
        // Titles that leave no room for the body are not repeated.
        out->repeatRows = titleHeight < roomY;
        if (!out->repeatRows) titleHeight = 0;
    }
    if (layout->titleFirstColumn >= 0 && start.column > layout->titleLastColumn) {
        titleWidth = LinesSize(sheet, 0, layout->titleFirstColumn, layout->titleLastColumn, 0, layout->zeroWidth);
        out->repeatColumns = titleWidth < roomX;
        if (!out->repeatColumns) titleWidth = 0;
    }
    int lastColumn = layout->wholeSheet ? (int)LAST_COLUMN : (int)layout->range.lastColumn;
    int height = titleHeight + TakeLines(sheet, 1, start.row, layout->range.lastRow, roomY - titleHeight, layout->dpiY,
                                         0, &out->nextRow);
    int width = titleWidth + TakeLines(sheet, 0, start.column, lastColumn, roomX - titleWidth, 0, layout->zeroWidth,
                                       &out->nextColumn);
    out->lastRow = out->nextRow - 1;
    out->lastColumn = out->nextColumn - 1;
    out->height = height < roomY ? height : roomY;
    out->width = width < roomX ? width : roomX;
}

int NextPrintedPageStart(const PrintLayout* layout, const PrintedPageSpan* span, CellAddress* next)
{
    if (span->nextRow <= layout->range.lastRow) {
        *next = {(uint16_t)span->nextRow, span->start.column};
        return 1;
    }
    if (span->nextColumn <= layout->range.lastColumn) {
        *next = {layout->range.firstRow, (uint8_t)span->nextColumn};
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Drawing a page
// ---------------------------------------------------------------------------

// A run of rows or columns drawn one after the other; a page has at most two
// of each: the titles and the body.
struct LineRun {
    int first, last;
    int inRange;  // the run's columns count as printed ones: gridlines are drawn
};

static int PageRuns(int repeat, int titleFirst, int titleLast, int first, int last, LineRun runs[2])
{
    int count = 0;
    if (repeat) runs[count++] = {titleFirst, titleLast, 1};
    runs[count++] = {first, last, 0};
    return count;
}

// Where one cell lies and what of it is drawn.
struct PrintedCell {
    RECT rect;
    int row, column;
    int firstRow, firstColumn;  // the page's first row (column): its top (left) edge is drawn here
    int inRange;                // the column is one of those printed
};

// A missing border becomes a gridline where the sheet shows them.
static CellBorderLine EdgeOrGridline(const CellBorderLine* border, int gridline)
{
    if (border->style) return *border;
    return gridline ? CellBorderLine{STYLE_THIN, GRIDLINE_COLOUR} : CellBorderLine{0, 0};
}

// One edge of a cell: along the top (vertical 0) or the left (vertical 1)
// when `leading`, else along the bottom or the right.
struct CellEdge {
    int vertical, leading;
    int boundary, from, to;  // the edge's boundary and its extent along it
};

static CellEdge EdgeOf(const RECT* r, int side)
{
    switch (side) {
    case CELL_SIDE_TOP: return {0, 1, r->top, r->left, r->right};
    case CELL_SIDE_LEFT: return {1, 1, r->left, r->top, r->bottom};
    case CELL_SIDE_BOTTOM: return {0, 0, r->bottom, r->left, r->right};
    default: return {1, 0, r->right, r->top, r->bottom};
    }
}

// A leading edge is drawn on the page's first row (column) only, the cell
// before having drawn it otherwise, but the far share of a thick or double
// line is this cell's on every row; a trailing edge is always drawn.
static void DrawCellEdge(HDC dc, const PrintLayout* layout, const CellEdge* e, const CellBorderLine* border, int first,
                         int gridline)
{
    int lineScale = e->vertical ? layout->scaleX : layout->scaleY;
    int patternScale = e->vertical ? layout->scaleY : layout->scaleX;
    if (!e->leading || first) {
        CellBorderLine line = EdgeOrGridline(border, gridline);
        DrawPrintedEdge(dc, e->vertical, e->boundary, e->from, e->to, line.style, line.colour, lineScale, patternScale);
    }
    if (e->leading) DrawEdgeExtension(dc, e->vertical, e->boundary, e->from, e->to, border, lineScale);
}

static void DrawPrintedCell(HDC dc, const PrintLayout* layout, const PrintedCell* c, int gridlines)
{
    PrintedCellFace face;
    DescribePrintedCell(dc, c->row, c->column, &face);
    const RECT& r = c->rect;
    FillCellPattern(dc, face.pattern, &r, face.patternColour, face.background);
    int grid = gridlines && c->inRange;
    // Top, left, bottom, right; a filled cell's own far edges show no gridline.
    static const int order[4] = {CELL_SIDE_TOP, CELL_SIDE_LEFT, CELL_SIDE_BOTTOM, CELL_SIDE_RIGHT};
    for (int side : order) {
        if (!(face.owns & (1u << side))) continue;
        CellEdge edge = EdgeOf(&r, side);
        int first = side == CELL_SIDE_TOP ? c->firstRow : c->firstColumn;
        DrawCellEdge(dc, layout, &edge, &face.sides[side], first, edge.leading ? grid : grid && !face.xfFilled);
    }
    PrintedTextScale scale = {layout->dpiY, layout->scaleX, layout->zeroWidth};
    DrawPrintedCellText(dc, &r, c->row, c->column, &scale);
}

void DrawPrintedPage(HDC dc, const PrintLayout* layout, const PrintedPageSpan* span, int page)
{
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    if (!book || !sheet) return;
    int saved = SaveDC(dc);
    SetBkMode(dc, TRANSPARENT);
    DrawHeaderAndFooter(dc, layout, page);
    const RECT& area = layout->cells;
    int x0 = area.left, y0 = area.top;
    if (layout->centreHorizontally) x0 += (area.right - area.left - span->width) / 2;
    if (layout->centreVertically) y0 += (area.bottom - area.top - span->height) / 2;
    // The first row and column draw their outer edges into the inset before the area.
    IntersectClipRect(dc, area.left - MulDiv(2, layout->page.dpiX, layout->page.screenDpiX),
                      area.top - MulDiv(2, layout->page.dpiY, layout->page.screenDpiY), area.right, area.bottom);
    int gridlines = (sheet->grid.viewFlags & SVF_GRIDLINES) != 0;
    int lastColumn = span->lastColumn;
    LineRun rows[2], columns[2];
    int rowRuns =
        PageRuns(span->repeatRows, layout->titleFirstRow, layout->titleLastRow, span->start.row, span->lastRow, rows);
    int columnRuns = PageRuns(span->repeatColumns, layout->titleFirstColumn, layout->titleLastColumn,
                              span->start.column, lastColumn, columns);
    int y = y0, firstRow = 1;
    for (int i = 0; i < rowRuns && y < area.bottom; i++) {
        for (int row = rows[i].first; row <= rows[i].last && y < area.bottom; row++) {
            int h = RowHeightOnPrinter(row, layout->dpiY);
            if (h == 0) continue;
            int x = x0, firstColumn = 1;
            for (int j = 0; j < columnRuns && x < area.right; j++) {
                for (int column = columns[j].first; column <= columns[j].last && x < area.right; column++) {
                    int w = ColumnWidthOnPrinter(book->activeSheet, column, layout->zeroWidth);
                    if (w == 0) continue;
                    int inRange = columns[j].inRange ||
                                  (column >= layout->range.firstColumn && column <= layout->range.lastColumn);
                    PrintedCell cell = {{x, y, x + w, y + h}, row, column, firstRow, firstColumn, inRange};
                    DrawPrintedCell(dc, layout, &cell, gridlines);
                    firstColumn = 0;
                    x += w;
                }
            }
            firstRow = 0;
            y += h;
        }
    }
    RestoreDC(dc, saved);
}

int PrintPage(HDC printer, const PrintLayout* layout, CellAddress start, int page, PrintedPageSpan* span)
{
    LayOutPrintedPage(layout, start, span);
    if (StartPage(printer) <= 0) return 0;
    DrawPrintedPage(printer, layout, span, page);
    return EndPage(printer) > 0;
}

// ---------------------------------------------------------------------------
// The print job
// ---------------------------------------------------------------------------

BOOL CALLBACK PrintAbortProc(HDC printer, int error)
{
    (void)printer, (void)error;
    // Only painting runs meanwhile: a command or an edit must not change the
    // sheet under the job (the main window is disabled as well).
    MSG message;
    while (PeekMessageW(&message, NULL, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageW(&message);
    return TRUE;
}

// The pages of the active worksheet; 0 when the printer failed.
static int PrintGridPages(HDC printer, const PrintPageGeometry* page, PrintRangeKind kind)
{
    Sheet* sheet = ActiveSheet();
    GridBody* grid = &sheet->grid;
    if (grid->cells.count == 0) return 1;
    CellRange range = grid->selection;
    if (kind == PRINT_WHOLE_SHEET) {
        CellAddress used;
        FindUsedRange(&grid->cells, &used);
        range = {0, 0, used.row, used.column};
    }
    PrintLayout layout;
    if (!PreparePrintLayout(page, &range, kind, &layout)) return 1;
    CellAddress start = {range.firstRow, range.firstColumn};
    for (int number = 1;; number++) {
        PrintedPageSpan span;
        if (!PrintPage(printer, &layout, start, number, &span)) return 0;
        if (!NextPrintedPageStart(&layout, &span, &start)) return 1;
    }
}

int DrawPrintedChartPage(HDC dc, const PrintPageGeometry* page)
{
    RECT area = PrintedCellArea(page, NULL);
    SetBkMode(dc, TRANSPARENT);
    return PrintChartPage(dc, &area, page->dpiX, page->dpiY);
}

static int PrintChartSheetPage(HDC printer, const PrintPageGeometry* page)
{
    if (StartPage(printer) <= 0) return 0;
    DrawPrintedChartPage(printer, page);
    return EndPage(printer) > 0;
}

int PrintActiveSheet(HDC printer, PrintRangeKind kind)
{
    Sheet* sheet = ActiveSheet();
    if (!printer || !sheet) return 0;
    if (SetAbortProc(printer, PrintAbortProc) <= 0) return 0;
    PrintPageGeometry page;
    if (!MeasurePrinterPage(printer, &page)) return 0;
    HWND main = MainChildWindows.main;
    BOOL wasDisabled = main ? EnableWindow(main, FALSE) : TRUE;
    DOCINFOW document = {};
    document.cbSize = sizeof document;
    document.lpszDocName = L"Cellvane";
    int printed = StartDocW(printer, &document) > 0;
    if (printed) {
        if (sheet->kind == SK_WORKSHEET || sheet->kind == SK_MACRO) {
            printed = PrintGridPages(printer, &page, kind);
        } else if (sheet->kind == SK_CHART) {
            printed = PrintChartSheetPage(printer, &page);
        }
        if (printed) printed = EndDoc(printer) > 0;
        if (!printed) AbortDoc(printer);
    }
    if (main && !wasDisabled) EnableWindow(main, TRUE);
    if (!printed) ShowMessage(IDS_PRINT_FAILED, MB_OK | MB_ICONEXCLAMATION);
    return printed;
}

void CmdPrint(WPARAM command)
{
    (void)command;
    Sheet* sheet = ActiveSheet();
    if (!sheet) return;
    PRINTDLGW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = MainChildWindows.main;
    dialog.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE;
    if (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO) dialog.Flags |= PD_NOSELECTION;
    if (!PrintDlgW(&dialog)) return;
    if (dialog.hDC) {
        PrintActiveSheet(dialog.hDC, (dialog.Flags & PD_SELECTION) ? PRINT_SELECTION : PRINT_WHOLE_SHEET);
        DeleteDC(dialog.hDC);
    }
    if (dialog.hDevMode) GlobalFree(dialog.hDevMode);
    if (dialog.hDevNames) GlobalFree(dialog.hDevNames);
}
