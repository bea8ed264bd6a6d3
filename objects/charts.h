// The chart renderer as the other folders call it: resolving series texts,
// axis scaling, drawing a chart onto a device context, and the bitmap export.
// The chart records themselves are shared model records in workbook/workbook.h.
#pragma once

#include "workbook/workbook.h"

// ---------------------------------------------------------------------------
// Series data: the numbers and labels of one series for one drawing pass
// ---------------------------------------------------------------------------

struct SeriesData {
    CellValue categories;       // an array of labels, empty, or an error
    CellValue values;           // an array of numbers, empty, or an error
    uint16_t lineColour;        // the series' own formatting, copied
    uint16_t fillColour;
    uint16_t linePattern;
    uint16_t markerType;
    int32_t markerBorderColour;
    int32_t markerFillColour;
    uint16_t labelFlags;
    uint16_t labelFont;
    uint16_t categoryFormat;    // XF of the first category cell; 15 when none
    uint16_t valueFormat;       // XF of the first value cell; 15 when none
};

// Copies the eight formatting fields of a series into its block.
void CopySeriesFormatting(const ChartSeries* series, SeriesData* block);
// An owned array of one block per series, or NULL when the chart has no series
// or the array cannot be had (after the out-of-memory box).
SeriesData* ResolveSeriesData(const ChartRecord* chart);
// Frees the values of the chart's series count blocks and the array (NULL is allowed).
void FreeSeriesData(const ChartRecord* chart, SeriesData* data);
// The categories and values of each series, as ResolveSeriesData makes them,
// into out[2i] and out[2i + 1]; every value empty when they cannot be had
// (after the out-of-memory box). The caller frees them.
void ResolveChartSeriesValues(const ChartRecord* chart, CellValue* out);
// The index in the current workbook of the sheet that holds the chart (a chart
// sheet, or the worksheet of a chart object); -1 when it is held by none.
int FindChartSheet(const ChartRecord* chart);

// ---------------------------------------------------------------------------
// Axis scaling
// ---------------------------------------------------------------------------

enum ChartAxisChoice { AXIS_X = 0, AXIS_VALUE = 1 };
enum RunningSumFlag { NO_RUNNING_SUMS = 0, RUNNING_SUMS = 1 };

// Scales the axis over every series (the values for AXIS_VALUE, the categories
// for AXIS_X), honouring its fixed parts, and stores minimum, maximum and unit;
// *n is the largest element count of a series. Always scales: an allocation
// failure of the running sums is reported and that series counts as 0 to 0.
void ScaleAxis(int* n, ChartRecord* chart, const SeriesData* data, ChartAxisChoice axis);
// A tidy linear scale covering minimum to maximum.
void ComputeNiceScale(double minimum, double maximum, double* low, double* high, double* unit);

// The tick values of a scaled axis, lowest first, the last at or beyond the
// maximum; at most capacity of them. Returns the count.
enum { MAX_AXIS_TICKS = 1000 };
int ListAxisTicks(const ChartAxis* axis, double* ticks, int capacity);
// The distance of v from the axis minimum and the axis span, both in the
// axis's own measure (decades on a logarithmic axis).
double AxisOffset(const ChartAxis* axis, double v);
double AxisSpan(const ChartAxis* axis);
// A floating-point pixel coordinate truncated toward zero, kept within the
// coordinate space that the drawing routines can step through.
int TruncatePixel(double value);

// ---------------------------------------------------------------------------
// Layout of one drawing pass
// ---------------------------------------------------------------------------

// The spacing values, in device pixels; each has its direction for printing.
enum ChartSpacing {
    SPACING_LEGEND_GAP,             // vertical: top or bottom legend to the plot
    SPACING_HORIZONTAL_TITLE_GAP,   // vertical: horizontal axis title to the plot
    SPACING_TITLE_GAP,              // vertical: below the chart title
    SPACING_CATEGORY_LABEL_GAP,     // vertical: category ticks to their labels
    SPACING_BOTTOM_LABEL_GAP,       // vertical: bottom ticks to their labels
    SPACING_BAR_LABEL_GAP,          // horizontal: bar category labels to their ticks
    SPACING_VALUE_LABEL_GAP,        // horizontal: value labels to their ticks
    SPACING_SIDE_LEGEND_GAP,        // horizontal: side or corner legend to the plot
    SPACING_VERTICAL_TITLE_GAP,     // horizontal: right of the vertical axis title
    SPACING_LEGEND_TEXT_GAP,        // horizontal: legend square to its text
    SPACING_LEGEND_COLUMN_GAP,      // horizontal: between top or bottom legend entries
    SPACING_LEGEND_ROW_GAP,         // vertical: between side legend entries
    SPACING_CATEGORY_TICK,          // vertical: category tick length
    SPACING_BOTTOM_TICK,            // vertical: bottom-axis tick length
    SPACING_BAR_TICK,               // horizontal: bar category tick length
    SPACING_VALUE_TICK,             // horizontal: value tick length
    SPACING_COUNT
};

// The process-wide state of the chart being drawn; one chart at a time.
struct ChartLayoutRecord {
    uint16_t spacing[SPACING_COUNT];    // pixels, by ChartSpacing
    RECT plot;                  // device pixels; every step takes its band from it
    RECT area;                  // the plot rectangle as the plot step found it: every label lies inside
    int32_t printing;           // 1 while printing
    int32_t printerResolution;  // vertical pixels per inch handed to GetPrinterFont while printing
    HDC dc;                     // the surface drawn on
    int32_t busy;               // nonzero while a pass runs; a nested pass is refused
};
extern ChartLayoutRecord ChartLayout;

// Sets the spacing values to their screen values scaled by x and y ratios
// (numerator / denominator each; 1 / 1 on the screen).
void SetChartSpacing(int xNumerator, int xDenominator, int yNumerator, int yDenominator);
// Draws the chart into the rectangle of dc: white fill, plot inset by 5,
// screen spacings and fonts; drawing is clipped to the rectangle. Does nothing
// while another chart is being drawn.
void DrawChart(HDC dc, ChartRecord* chart, const RECT* rect);
// Runs the pipeline on the layout already set up (DrawChart or printing).
void RenderChart(ChartRecord* chart);
// Selects the workbook font (printer font while printing) and returns the font
// it replaced, NULL when there was no font to select; RestoreChartFont takes it back.
HFONT SelectChartFont(int font);
void RestoreChartFont(HFONT previous);
// The colour of a palette index of the current workbook; an index from 64 up
// (or below 0) gives palette entry `automatic`.
COLORREF ChartColour(int index, int automatic);
// The palette indexes series i is drawn with. An automatic colour takes the
// chart colours of the palette in series order: fills from entries 24 to 31,
// lines of line, scatter and radar charts from entries 32 to 39; the outlines
// of columns, bars and areas are black. A marker colour follows the line.
int SeriesFillIndex(const SeriesData* data, int i);
int SeriesLineIndex(const ChartRecord* chart, const SeriesData* data, int i);
int SeriesMarkerIndex(const ChartRecord* chart, const SeriesData* data, int i, int marker);
// The fill and outline of slice j of pie or doughnut series s: automatic fills
// take entries 24 to 31 by slice in a pie and by series in a doughnut (each
// ring one colour); automatic outlines are black, so that pale slices and the
// slices of one ring stay apart.
int SliceFillIndex(const ChartRecord* chart, const SeriesData* data, int s, int j);
int SliceOutlineIndex(const SeriesData* series);
// The label text of an element: a number with 15 digits, a text unchanged,
// anything else empty. Points into a buffer the next call may overwrite.
const WCHAR* ChartElementText(const CellValue* element);
// Text size in the font the device context holds.
SIZE MeasureChartText(const WCHAR* text);
// The size of text[0, length); an empty span takes the font's height.
SIZE MeasureChartSpan(const WCHAR* text, int length);
// Black text with its top-left corner at (x, y): all of it, or text[0, length).
void DrawChartText(int x, int y, const WCHAR* text);
void DrawChartSpan(int x, int y, const WCHAR* text, int length);
// The workbook font's handle, at printer resolution while printing.
HFONT ChartFontHandle(int font);
// 1 for the chart types whose shapes are filled (columns, bars, areas, slices):
// their automatic outlines are black.
int IsFilledChart(int type);
// The data label of element j of a series by its label flags (under 0x37):
// exactly 0x01 the value v, exactly 0x10 category j of the first series;
// NULL for no label. Points into a buffer the next call may overwrite.
const WCHAR* ChartDataLabel(int flags, double v, const SeriesData* data, int j);
// The number an element counts as: a number itself, a logical 1 or 0, anything else 0.
double ChartElementNumber(const CellValue* element);
// The name of series i as the legend shows it, in a buffer the next call overwrites.
const WCHAR* ChartSeriesName(const ChartRecord* chart, int i);

// ---------------------------------------------------------------------------
// Labels of the plot: kept whole inside the plot area and clear of each other
// ---------------------------------------------------------------------------

// Starts the labels of a plot: the area becomes the plot rectangle as it is
// now, and no label has been placed.
void BeginChartPlot();
// Keeps a data label to be drawn in `font` after every shape of the plot: at
// (x, y), or moved up or down by whole lines to clear the labels placed
// before it; left out when no place is clear.
void QueueChartLabel(int x, int y, int font, const WCHAR* text);
// Draws the queued labels in order and empties the queue.
void DrawQueuedLabels();
// A label of a row by index: its text and box, or NULL when it is not drawn.
// The text may live in a buffer that the next call overwrites.
typedef const WCHAR* (*ChartLabelOf)(const void* context, int j, RECT* box);
// 1 when labels 0, k, 2k, ... of the row stand clear of their neighbours by
// `gap` pixels (round a circle, the last clear of the first too).
int AreLabelsClear(int count, int k, ChartLabelOf labelOf, const void* context, int gap, int circular);
// The smallest k at which the labels stand clear; count when only the first can be drawn.
int ChooseLabelStep(int count, ChartLabelOf labelOf, const void* context, int gap, int circular);
// Places labels 0, k, 2k, ... of the row with PlaceChartText.
void PlaceLabelRow(int count, int k, ChartLabelOf labelOf, const void* context);
// The least room between two labels: a space in the font the device context holds.
int ChartLabelGap();

void DrawLegend(const ChartRecord* chart, const SeriesData* data);
void DrawVerticalAxisTitle(const ChartRecord* chart);
void DrawHorizontalAxisTitle(const ChartRecord* chart);

// ---------------------------------------------------------------------------
// Axis parts shared by the plots
// ---------------------------------------------------------------------------

// Makes the automatic unit of a linear axis the next coarser of 1, 2, 5 x 10^k
// and widens the free bounds to whole units of it; 0 when there is nothing
// coarser to take (a fixed unit, a logarithmic axis, or no fewer ticks).
int CoarsenAxisUnit(ChartAxis* axis);

// The room of the value labels left of the plot: half a label above the top,
// half a label below the bottom inside the area, room for `belowZero` pixels
// of labels under the zero line of a scale that goes below 0, the automatic
// unit coarsened until the labels stand clear at the plot's height, then the
// widest label and the ticks at the left. With VALUE_LABELS_AT_ZERO the
// labels stand left of an axis inside the plot and no width is taken.
enum ValueLabelPlace { VALUE_LABELS_AT_LEFT = 0, VALUE_LABELS_AT_ZERO = 1 };
void ReserveValueLabelSpace(int valueFormat, ChartRecord* chart, int belowZero, ValueLabelPlace place);
// Coarsens the automatic unit until the value labels, in their font, stand
// clear of each other along a vertical axis `extent` pixels long.
void FitValueLabelsToHeight(ChartAxis* axis, int valueFormat, int extent);
// The width the value labels and ticks take left of their axis.
int MeasureValueLabelWidth(int valueFormat, const ChartRecord* chart);
void ReserveCategoryLabelSpace(const ChartRecord* chart);
void ReserveBottomValueLabelSpace(const ChartRecord* chart, const ChartAxis* axis);
// The depth of a bottom axis's ticks and labels under it.
int MeasureBottomLabelDepth(const ChartAxis* axis);
// Fits the labels under a horizontal value axis: the outer ones kept inside
// the area, `leftOfZero` pixels kept free left of the axis's zero line on a
// scale that goes below 0, and the automatic unit coarsened until they stand clear.
void FitBottomValueLabels(ChartAxis* axis, int valueFormat, int leftOfZero);
void ReserveBarCategoryLabelSpace(const ChartRecord* chart, const SeriesData* data);
// The width a bar plot's category labels and ticks take left of its zero line.
int MeasureBarCategoryWidth(const ChartRecord* chart, const SeriesData* data);
void DrawValueGridlines(const ChartRecord* chart);
void DrawCategoryGridlines(int n);
void DrawBarCategoryGridlines(int n);
void DrawVerticalValueGridlines(const ChartRecord* chart, const ChartAxis* axis);
void DrawValueAxisLine(int x);
void DrawCategoryAxisLine(int y);
void DrawValueTicksAndLabels(int x, int valueFormat, const ChartRecord* chart, int bottom, int top);
void DrawBottomValueTicksAndLabels(int y, int valueFormat, const ChartRecord* chart, const ChartAxis* axis);
void DrawCategoryTicksAndLabels(int n, int y, const SeriesData* data, const ChartRecord* chart);
void DrawBarCategoryTicksAndLabels(int n, int x, const SeriesData* data, const ChartRecord* chart);
// The y of the value 0 on a vertical axis when its scale spans 0, else the plot's bottom.
int ValueZeroLineY(const ChartAxis* axis);
// The room that column, line and area plots share: category labels under
// the plot (or under the zero line) and value labels at the left.
void ReserveColumnFrame(ChartRecord* chart, const SeriesData* data);
// ReserveColumnFrame, then gridlines, axis lines and value ticks; returns
// the y of the category baseline.
int DrawColumnFrame(ChartRecord* chart, const SeriesData* data, int n);
// The shared light-grey gridline pen (made on first use before the view exists); never deleted here.
HPEN ChartGridlinePen();
// The formatted tick label of v in the XF's number format, in a buffer the next call overwrites.
const WCHAR* FormatAxisValue(double v, int xf);

// ---------------------------------------------------------------------------
// Plots and their drawing primitives
// ---------------------------------------------------------------------------

// A one-pixel line in a chart line pattern (5 draws nothing) and palette colour
// (automatic: black), end pixel excluded; stepped only inside the clip box.
void DrawPatternLine(HDC dc, int pattern, int x0, int y0, int x1, int y1, int colour);
// A point marker of type 1 to 9 around (x, y); colour -1 means none.
void DrawMarker(HDC dc, int type, int x, int y, int border, int fill);

// The plots fit the automatic units of their axes to the room they find, so
// they take the chart to write the fitted scale back.
void PlotColumns(ChartRecord* chart, const SeriesData* data, int n);
void PlotBars(ChartRecord* chart, const SeriesData* data, int n);
void PlotLines(ChartRecord* chart, const SeriesData* data, int n);
void PlotScatter(ChartRecord* chart, const SeriesData* data);
void PlotArea(ChartRecord* chart, const SeriesData* data, int n);
void PlotPie(const ChartRecord* chart, const SeriesData* data);
void PlotRadar(ChartRecord* chart, const SeriesData* data, int n);

// ---------------------------------------------------------------------------
// Bitmap export
// ---------------------------------------------------------------------------

// A moveable global block holding the packed 8-bit bitmap of the current chart
// with the workbook palette as its colour table; the caller owns it. NULL when
// it cannot be made.
HGLOBAL ConvertChartBitmapToDib();
// Writes the current chart as a bitmap file to a file opened for writing; 1, or
// 0 when the bitmap could not be made or a write fell short (nothing is shown:
// the caller reports the failed save).
int WriteChartBmp(HANDLE file);

// Prints the active chart sheet's chart into the page rectangle of a printer
// device with its resolutions; 1, or 0 when the active sheet is no chart sheet
// or a chart is being drawn already.
int PrintChartPage(HDC printer, const RECT* page, int xResolution, int yResolution);
