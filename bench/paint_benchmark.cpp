// How fast the grid paints a full screen of formatted cells: one line per
// workload with the cells shown, the time of one paint and the rate, so that
// changes to the painter can be compared.
//   paint_benchmark.exe                       each workload at 1280 x 1024 and at 1920 x 1080
//   paint_benchmark.exe --png OUT [W H]       the same sheet painted once at W x H
//                                             (800 x 600) and written to OUT as a PNG
// The sheet is a report: a merged title, a header row with a fill and a thick
// bottom border, then data rows of texts, numbers in four number formats,
// formulas, thin borders round every cell, a fill on every other row, a
// conditional format over one column, comments, frozen panes below the header
// and right of the first column, a selected range and five sheet tabs.
#include "bench/bench_timing.h"
#include "files/files.h"
#include "functions/functions.h"
#include "objects/controls.h"
#include "window/window.h"
#include "window/grid_painting.h"
#include "window/view_layout.h"
#include "workbook/workbook.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/drawing_objects.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

enum { DATA_ROWS = 400, REPEATS = 15 };
// Palette entries of the default palette the report uses.
enum { LIGHT_YELLOW = 26, PALE_BLUE = 44, ROSE = 45, DARK_BLUE = 12, TAB_GREEN = 10 };
// Built-in number formats: #,##0.00, 0.0%, m/d/yy, #,##0.
enum { FORMAT_MONEY = 4, FORMAT_PERCENT = 10, FORMAT_DATE = 14, FORMAT_THOUSANDS = 3 };

// An XF like the default one with the changes of `change`.
static uint16_t ReportXf(void (*change)(XfRecord*))
{
    XfRecord record = CurrentWorkbook()->xfs[DEFAULT_COLUMN_XF];
    change(&record);
    uint16_t index = DEFAULT_COLUMN_XF;
    FindOrAddXf(&record, &index);
    return index;
}

static void Enter(int row, int column, const WCHAR* text, uint16_t xf)
{
    WCHAR* copy = NULL;
    if (DupString(&copy, text)) SetCellText(0, row, column, copy, xf, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT);
}

static void ThinBox(XfRecord* x)
{
    x->topStyle = x->leftStyle = x->bottomStyle = x->rightStyle = 1;
    x->topColour = x->leftColour = x->bottomColour = x->rightColour = 64;
}

static int BoldFont()
{
    const FontRecord* base = &CurrentWorkbook()->fonts[0];
    return FindOrAddFont(base->face, FONT_BOLD, base->height, AUTOMATIC_FONT_COLOUR);
}

static void AddMerge(GridBody* grid, CellRange range)
{
    if (!ReallocOrComplain(&grid->merged, (size_t)(grid->mergedCount + 1) * sizeof(CellRange))) return;
    grid->merged[grid->mergedCount++] = range;
}

// Values of column E above 1,000 are filled rose.
static void AddConditionalFormat(GridBody* grid, int lastRow)
{
    ConditionalFormat* format = NULL;
    if (!AllocZeroed(&format, sizeof *format)) return;
    FormatCondition* condition = NULL;
    CellRange* range = NULL;
    if (!AllocZeroed(&condition, sizeof *condition) || !AllocZeroed(&range, sizeof *range) ||
        !DupString(&condition->formula1, L"1000")) {
        FreeAndNull(&condition);
        FreeAndNull(&range);
        FreeAndNull(&format);
        return;
    }
    *range = {2, 4, (uint16_t)lastRow, 4};
    condition->type = 1;
    condition->op = 5;
    condition->patternFlag = 1;
    condition->pattern = {1, 1};
    condition->background = {1, ROSE};
    format->rangeCount = 1;
    format->ranges = range;
    format->conditionCount = 1;
    format->conditions = condition;
    grid->conditionalFormats = format;
    grid->conditionalFormatCount = 1;
}

static void AddComment(int row, int column, const WCHAR* text)
{
    DrawingObject comment;
    memset(&comment, 0, sizeof comment);
    if (!DupString(&comment.text, text)) return;
    comment.commentRow = (uint16_t)row;
    comment.commentColumn = (uint8_t)column;
    CreateCommentObject(0, &comment);
}

// The report on the first sheet with `rows` data rows, and four more sheets.
static void BuildReport(int rows)
{
    CreateWorkbook(NULL);
    Workbook* book = CurrentWorkbook();
    static int bold;
    bold = BoldFont();
    uint16_t title = ReportXf([](XfRecord* x) {
        x->font = (uint16_t)bold;
        x->horizontalAlign = 2;
        x->fillPattern = 1;
        x->backgroundColour = PALE_BLUE;
    });
    uint16_t header = ReportXf([](XfRecord* x) {
        ThinBox(x);
        x->font = (uint16_t)bold;
        x->horizontalAlign = 2;
        x->fillPattern = 1;
        x->backgroundColour = LIGHT_YELLOW;
        x->bottomStyle = 5;
    });
    static const struct {
        uint16_t format;
        int filled;
    } kinds[] = {{0, 0}, {FORMAT_DATE, 0}, {FORMAT_THOUSANDS, 0}, {FORMAT_MONEY, 0}, {FORMAT_MONEY, 0},
                 {FORMAT_PERCENT, 0}};
    static int kind, filled;
    uint16_t body[6][2];
    for (kind = 0; kind < 6; kind++) {
        for (filled = 0; filled < 2; filled++) {
            body[kind][filled] = ReportXf([](XfRecord* x) {
                ThinBox(x);
                x->numberFormat = kinds[kind].format;
                if (filled) {
                    x->fillPattern = 1;
                    x->backgroundColour = PALE_BLUE;
                }
            });
        }
    }
    // The date column is as wide as thirteen characters, so that a long regional date fits.
    SetColumnInfo(&book->sheets[0]->grid.columns, 1, 0, 13 * 256, DEFAULT_COLUMN_XF);
    Enter(0, 0, L"Quarterly orders by region", title);
    AddMerge(&book->sheets[0]->grid, {0, 0, 0, 6});
    static const WCHAR* headings[] = {L"Region", L"Date", L"Units", L"Price", L"Total", L"Share", L"Note"};
    for (int c = 0; c < 7; c++) Enter(1, c, headings[c], header);
    static const WCHAR* regions[] = {L"North", L"South", L"East", L"West", L"Central"};
    WCHAR text[64];
    for (int i = 0; i < rows; i++) {
        int row = 2 + i, f = i % 2;
        Enter(row, 0, regions[i % 5], body[0][f]);
        swprintf(text, 64, L"%d", 45000 + i * 3);
        Enter(row, 1, text, body[1][f]);
        swprintf(text, 64, L"%d", 10 + (i * 37) % 90);
        Enter(row, 2, text, body[2][f]);
        swprintf(text, 64, L"%d.%02d", 5 + (i * 13) % 40, (i * 7) % 100);
        Enter(row, 3, text, body[3][f]);
        swprintf(text, 64, L"=C%d*D%d", row + 1, row + 1);
        Enter(row, 4, text, body[4][f]);
        swprintf(text, 64, L"=E%d/SUM(E$3:E$%d)", row + 1, rows + 2);
        Enter(row, 5, text, body[5][f]);
        if (i % 7 == 3) Enter(row, 6, L"checked by the regional office", body[0][f]);
    }
    AddConditionalFormat(&book->sheets[0]->grid, rows + 1);
    AddComment(2, 0, L"The first region of the list.");
    AddComment(1, 4, L"Units times price.");
    static const WCHAR* names[] = {L"Summary", L"Charts", L"Regions", L"Notes"};
    for (const WCHAR* name : names) InsertSheet(book->sheetCount, name, SK_WORKSHEET, SHEET_NO_UNDO);
    book->sheets[3]->tabColour = TAB_GREEN;
    book->activeSheet = 0;
    book->firstVisibleTab = 0;
    GridBody* grid = &book->sheets[0]->grid;
    grid->split = {2, 1};
    grid->scrollOrigin = {2, 1};
    grid->viewFlags |= SVF_FROZEN;
    grid->selection = {4, 2, 6, 3};
    grid->activeCell = {4, 2};
}

// GridMetrics as the layout leaves them for a client area of that size with
// no bars: the headers, the cell area, a vertical scroll bar, and the tab
// strip beside a horizontal scroll bar at the bottom.
static void LayOutClient(int width, int height)
{
    GridMetrics.zoom = 0;
    UpdateGridMetrics();
    GridMetricsRecord& m = GridMetrics;
    ViewLayoutRecord& view = ViewLayout;
    int bar = GetSystemMetrics(SM_CYHSCROLL);
    view.areaTop = view.headerTop = 0;
    view.headerLeft = 0;
    view.clientRight = width;
    view.areaBottom = m.clientAreaBottom = height;
    m.cellAreaTop = view.headerTop + m.lineHeight;
    m.cellAreaLeft = m.charWidth * 3 + 3;
    m.cellAreaRight = width - GetSystemMetrics(SM_CXVSCROLL);
    m.cellAreaBottom = m.gridAreaBottom = height - bar;
    view.tabArrowsRight = 2 * GetSystemMetrics(SM_CXHSCROLL);
    view.tabStripRight = width / 2;
    SetRect(&m.cellArea, m.cellAreaLeft, m.cellAreaTop, m.cellAreaRight, m.cellAreaBottom);
}

// The index after `index` in a pane walk: past the frozen indexes on to the scrolling pane's first.
static int NextPaneIndex(int index, int split, int origin)
{
    return index + 1 == split ? origin : index + 1;
}

// The cells the cell area shows: the frozen ones and those of the scrolling pane up to its edges.
static int CountShownCells(int sheet)
{
    const GridBody* grid = SheetGrid(sheet);
    const GridMetricsRecord& m = GridMetrics;
    int rows = 0, columns = 0;
    int y = m.cellAreaTop;
    int row = grid->split.row ? grid->frozen.row : grid->scrollOrigin.row;
    for (; row < 65536 && y < m.cellAreaBottom; row = NextPaneIndex(row, grid->split.row, grid->scrollOrigin.row)) {
        int h = MulDiv(GetRowHeight(sheet, row), m.pixelsPerInchY, 1440);
        rows += h > 0;
        y += h;
    }
    int x = m.cellAreaLeft;
    int column = grid->split.column ? grid->frozen.column : grid->scrollOrigin.column;
    for (; column < 256 && x < m.cellAreaRight;
         column = NextPaneIndex(column, grid->split.column, grid->scrollOrigin.column)) {
        int w = MulDiv(m.columnUnit, GetColumnWidth(sheet, column), 256 * 1024);
        columns += w > 0;
        x += w;
    }
    return rows * columns;
}

struct PaintCanvas {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;
    uint32_t* pixels;
    int width, height;
};

static int OpenCanvas(PaintCanvas* canvas, int width, int height)
{
    BITMAPINFO info;
    memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = NULL;
    canvas->bitmap = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    canvas->dc = CreateCompatibleDC(NULL);
    if (!canvas->bitmap || !canvas->dc) return 0;
    canvas->previous = SelectObject(canvas->dc, canvas->bitmap);
    canvas->pixels = (uint32_t*)bits;
    canvas->width = width;
    canvas->height = height;
    RECT all = {0, 0, width, height};
    FillRect(canvas->dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    return 1;
}

static void CloseCanvas(PaintCanvas* canvas)
{
    if (canvas->dc) {
        SelectObject(canvas->dc, canvas->previous);
        DeleteDC(canvas->dc);
    }
    if (canvas->bitmap) DeleteObject(canvas->bitmap);
}

static void PaintWhole(const PaintCanvas* canvas)
{
    RECT all = {0, 0, canvas->width, canvas->height};
    PaintMainClient(canvas->dc, &all);
    GdiFlush();
}

// What each workload leaves of the cells' work before a paint.
enum PaintWorkload { PAINT_KEPT = 0, PAINT_TEXTS = 1, PAINT_EVALUATE = 2 };
static const char* const WorkloadNames[] = {
    "paint, texts and values kept",
    "paint, texts built",
    "paint, cells computed and texts built",
};

static void PrepareWorkload(PaintWorkload workload)
{
    GridBody* grid = SheetGrid(0);
    for (int i = 0; i < grid->cells.count; i++) {
        Cell* cell = (Cell*)grid->cells.items[i];
        if (workload == PAINT_EVALUATE) cell->state = CS_DIRTY;
        else if (workload == PAINT_TEXTS && cell->state == CS_DISPLAY_VALID) cell->state = CS_VALUE_VALID;
    }
}

static int RunBenchmark(int width, int height)
{
    BuildReport(DATA_ROWS);
    LayOutClient(width, height);
    PaintCanvas canvas = {};
    if (!OpenCanvas(&canvas, width, height)) {
        printf("no canvas\n");
        return 1;
    }
    int shown = CountShownCells(0);
    PaintWhole(&canvas);
    for (int w = PAINT_KEPT; w <= PAINT_EVALUATE; w++) {
        double times[REPEATS];
        for (int r = 0; r < REPEATS; r++) {
            PrepareWorkload((PaintWorkload)w);
            double start = Seconds();
            PaintWhole(&canvas);
            times[r] = Seconds() - start;
        }
        qsort(times, REPEATS, sizeof(double), CompareSeconds);
        double median = times[REPEATS / 2];
        printf("%-40s %4d x %4d %6d cells %9.4f s (fastest %.4f s) %9.0f cells/s\n", WorkloadNames[w], width, height,
               shown, median, times[0], median > 0 ? shown / median : 0.0);
        fflush(stdout);
    }
    CloseCanvas(&canvas);
    return 0;
}

// The canvas as a PNG: its pixels turned into the bottom-up 24-bit rows the encoder takes.
static int WriteCanvasPng(const PaintCanvas* canvas, const char* path)
{
    uint32_t stride = ((uint32_t)canvas->width * 3 + 3) / 4 * 4;
    uint32_t size = 40 + stride * (uint32_t)canvas->height;
    uint8_t* dib = (uint8_t*)calloc(1, size);
    if (!dib) return 0;
    BITMAPINFOHEADER* header = (BITMAPINFOHEADER*)dib;
    header->biSize = 40;
    header->biWidth = canvas->width;
    header->biHeight = canvas->height;
    header->biPlanes = 1;
    header->biBitCount = 24;
    for (int y = 0; y < canvas->height; y++) {
        uint8_t* row = dib + 40 + stride * (uint32_t)(canvas->height - 1 - y);
        for (int x = 0; x < canvas->width; x++) {
            uint32_t pixel = canvas->pixels[(size_t)y * canvas->width + x];
            row[x * 3] = (uint8_t)pixel;
            row[x * 3 + 1] = (uint8_t)(pixel >> 8);
            row[x * 3 + 2] = (uint8_t)(pixel >> 16);
        }
    }
    PngJob job = {};
    job.source = dib;
    job.sourceSize = size;
    job.gamma = 0.45455;
    int ok = EncodePngPicture(&job) == PNG_DONE;
    free(dib);
    FILE* file = ok ? fopen(path, "wb") : NULL;
    ok = file && fwrite(job.result, 1, job.resultSize, file) == job.resultSize;
    if (file && fclose(file) != 0) ok = 0;
    FreeAndNull(&job.result);
    return ok;
}

static int WritePicture(const char* path, int width, int height)
{
    BuildReport(40);
    LayOutClient(width, height);
    PaintCanvas canvas = {};
    int ok = OpenCanvas(&canvas, width, height);
    if (ok) {
        PaintWhole(&canvas);
        ok = WriteCanvasPng(&canvas, path);
    }
    CloseCanvas(&canvas);
    printf(ok ? "wrote %s\n" : "could not write %s\n", path);
    return ok ? 0 : 1;
}

int main(int argc, char** argv)
{
    Application.instance = GetModuleHandleW(NULL);
    ReadLocaleSettings();
    InstallFunctionLibrary(&BuiltinFunctionLibrary);
    InstallObjectServices(&DrawingObjectServices);
    InstallCompilerServices(&TokenCompilerServices);
    CreateGdiResources();
    int result;
    if (argc >= 3 && strcmp(argv[1], "--png") == 0) {
        int width = argc >= 5 ? atoi(argv[3]) : 800, height = argc >= 5 ? atoi(argv[4]) : 600;
        if (width < 100 || height < 100 || width > 4000 || height > 4000) {
            printf("usage: paint_benchmark.exe --png OUT [W H], W and H from 100 to 4000\n");
            return 2;
        }
        result = WritePicture(argv[2], width, height);
    } else {
        result = RunBenchmark(1280, 1024);
        if (result == 0) result = RunBenchmark(1920, 1080);
    }
    FreeGdiResources();
    return result;
}
