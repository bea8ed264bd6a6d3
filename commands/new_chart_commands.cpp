// A new chart from the selection: Insert > Chart > Sheet (CmdInsertChartSheet)
// and InitChartFromSelection, which gives a new chart sheet's or chart
// object's chart its fonts, gridlines and one series read from a worksheet's
// selection.
#include "commands/commands.h"
#include "workbook/cell_blocks.h"
#include "workbook/drawing_objects.h"
#include "workbook/memory.h"
#include "workbook/services.h"
#include "workbook/workbooks.h"

enum { CHART_FONT_COUNT = 4, FONT_INDEX_LIMIT = 0xFFFF };

// Appends a chart font made from font 0 (height in twips, weight 400 or 700)
// to the current workbook: 1 and its index, or 0 after the out-of-memory box
// or when the table has no room for another index.
static int AppendChartFont(int height, int weight, uint16_t* index)
{
    Workbook* book = CurrentWorkbook();
    if (book->fontCount < 1 || book->fontCount >= FONT_INDEX_LIMIT) return 0;
    FontRecord* grown = book->fonts;
    if (!ReallocOrComplain(&grown, (size_t)(book->fontCount + 1) * sizeof(FontRecord))) return 0;
    book->fonts = grown;
    FontRecord* font = &book->fonts[book->fontCount];
    *font = book->fonts[0];
    font->height = (uint16_t)height;
    font->weight = (uint16_t)weight;
    font->reserved = 1;     // a chart's own font, never shared with cells
    font->screenFont = NULL;
    font->cachedZoom = 0;
    font->printerFont = NULL;
    *index = (uint16_t)book->fontCount++;
    return 1;
}

// Four new fonts in the chart's font map: 0 the legend's, 1 the labels', 2 the
// title's (bold, larger), 3 the axis titles' (bold). Those that could not be
// made stay font 0.
static void GiveChartFonts(ChartRecord* chart, uint16_t fonts[CHART_FONT_COUNT])
{
    static const struct {
        int height;     // twips
        int weight;
    } Made[CHART_FONT_COUNT] = {{200, 400}, {200, 400}, {240, 700}, {200, 700}};
    ChartFontMap* map = NULL;
    if (!AllocZeroed(&map, CHART_FONT_COUNT * sizeof(ChartFontMap))) return;
    FreeAndNull(&chart->fontMap);
    chart->fontMap = map;
    chart->fontMapCount = 0;
    for (int i = 0; i < CHART_FONT_COUNT; i++) {
        if (!AppendChartFont(Made[i].height, Made[i].weight, &fonts[i])) break;
        map[i] = {(uint16_t)(i & 1), fonts[i]};
        chart->fontMapCount++;
    }
}

// The data of the chart: the selection clipped to the used area, or the
// region around a single selected cell.
static CellRange ChartDataRange(int sheet)
{
    CellRange range = SheetGrid(sheet)->selection;
    if (range.firstRow != range.lastRow || range.firstColumn != range.lastColumn) {
        ClipRangeToUsedArea(sheet, &range);
    } else {
        FindCurrentRegion(sheet, CellAddress{range.firstRow, range.firstColumn}, &range);
    }
    return range;
}

// One series over the range: two columns give categories from the first and
// values from the second; more columns (two rows) categories from the first
// row and values from the second; a single row or column is the values alone.
// 1, or 0 when the shape makes no series or memory ran out (after the box).
static int MakeSeriesFromRange(ChartRecord* chart, int sheet, const CellRange* range, uint16_t labelFont)
{
    int columns = range->lastColumn - range->firstColumn + 1;
    int rows = range->lastRow - range->firstRow + 1;
    if (!((columns == 1 && rows > 1) || columns == 2 || (columns > 2 && rows <= 2))) return 0;
    SheetRange values = {(int16_t)sheet, *range};
    SheetRange categories = values;
    int withCategories = rows > 1 && columns > 1;
    if (withCategories && columns == 2) {
        categories.range.lastColumn = categories.range.firstColumn;
        values.range.firstColumn = values.range.lastColumn;
    } else if (withCategories) {
        categories.range.lastRow = categories.range.firstRow;
        values.range.firstRow = values.range.lastRow;
    }
    ChartSeries* series = NULL;
    if (!AllocZeroed(&series, sizeof(ChartSeries))) return 0;
    series->lineColour = series->fillColour = CHART_AUTOMATIC_COLOUR;
    series->markerBorderColour = series->markerFillColour = CHART_AUTOMATIC_COLOUR;
    series->labelFont = labelFont;
    series->values = FormatRangeReference(&values, REF_CHART_SERIES);
    if (withCategories) series->categories = FormatRangeReference(&categories, REF_CHART_SERIES);
    if (!series->values || (withCategories && !series->categories)) {
        FreeChartSeries(series);
        FreeAndNull(&series);
        return 0;
    }
    for (int i = 0; i < chart->seriesCount; i++) FreeChartSeries(&chart->series[i]);
    FreeAndNull(&chart->series);
    chart->series = series;
    chart->seriesCount = 1;
    return 1;
}

int InitChartFromSelection(ChartRecord* chart, int dataSheet)
{
    chart->valueAxis.flags |= AXIS_GRIDLINES;
    uint16_t fonts[CHART_FONT_COUNT] = {0, 0, 0, 0};
    GiveChartFonts(chart, fonts);
    chart->legendFont = chart->defaultTextFonts[0] = fonts[0];
    chart->categoryAxis.labelFont = chart->valueAxis.labelFont = chart->defaultTextFonts[1] = fonts[1];
    chart->titleFont = fonts[2];
    chart->categoryAxis.titleFont = chart->valueAxis.titleFont = fonts[3];
    if (!SheetGrid(dataSheet)) return 0;
    CellRange range = ChartDataRange(dataSheet);
    return MakeSeriesFromRange(chart, dataSheet, &range, fonts[1]);
}

// The sheet the chart's data comes from: the active sheet when it is a
// worksheet, else the first worksheet; -1 when the workbook has none.
static int ChartDataSheet()
{
    Workbook* book = CurrentWorkbook();
    if (book->sheets[book->activeSheet]->kind == SK_WORKSHEET) return book->activeSheet;
    for (int i = 0; i < book->sheetCount; i++) {
        if (book->sheets[i]->kind == SK_WORKSHEET) return i;
    }
    return -1;
}

void CmdInsertChartSheet(WPARAM command)
{
    (void)command;
    Workbook* book = CurrentWorkbook();
    if (!book || !ActiveSheet()) return;
    int dataSheet = ChartDataSheet();
    if (!InsertSheet(book->sheetCount, NULL, SK_CHART, SHEET_PUSH_UNDO)) return;
    InitChartFromSelection(&ActiveSheet()->chart, dataSheet);
    InvalidateGridArea();
}
