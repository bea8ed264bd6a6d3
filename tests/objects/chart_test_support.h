// Test support for the chart drawing: a recorder that plays drawing into an
// enhanced metafile and decodes its records with the pen and brush in force,
// a 32-bit top-down DIB-section canvas with pixel probes, a fixture with a
// workbook, and builders of text-free charts and of series data.
#pragma once

#include <string>
#include <vector>

#include "objects/charts.h"
#include "tests/common/test_support.h"

// ---------------------------------------------------------------------------
// Recorder
// ---------------------------------------------------------------------------

enum ChartRecordKind {
    CR_POLYLINE, CR_POLYGON, CR_RECTANGLE, CR_ELLIPSE, CR_PIE, CR_PIXEL, CR_TEXT, CR_FILL, CR_BLIT, CR_LINE,
};

struct ChartDrawn {
    ChartRecordKind kind;
    std::vector<POINT> points;  // vertices; a pie's start and end; a pixel's point; a text's reference point
    RECT box;                   // the box of a rectangle, ellipse or pie (as stored), a fill or blit's rectangle
    COLORREF colour;            // a pixel's colour, or the text colour
    std::wstring text;
    bool penNull;
    COLORREF penColour;
    bool brushNull;
    COLORREF brushColour;
};

struct ChartRecording {
    std::vector<ChartDrawn> items;
    int created = 0;    // pens and brushes made while recording
    int deleted = 0;    // of those, deleted again

    std::vector<const ChartDrawn*> Of(ChartRecordKind kind) const;
    // The texts drawn, in order.
    std::vector<std::wstring> Texts() const;
    // The first text item with this text, or NULL.
    const ChartDrawn* FindText(const std::wstring& text) const;
};

// Runs draw on a metafile device of width x height and decodes what it drew.
template <typename Draw>
ChartRecording RecordChartDrawing(int width, int height, Draw draw);

HDC BeginChartRecording(int width, int height);
ChartRecording EndChartRecording(HDC dc);

template <typename Draw>
ChartRecording RecordChartDrawing(int width, int height, Draw draw)
{
    HDC dc = BeginChartRecording(width, height);
    draw(dc);
    return EndChartRecording(dc);
}

// ---------------------------------------------------------------------------
// Canvas
// ---------------------------------------------------------------------------

struct ChartCanvas {
    HDC dc = NULL;
    HBITMAP bitmap = NULL;
    HGDIOBJ previous = NULL;
    uint32_t* pixels = NULL;
    int width = 0, height = 0;

    ChartCanvas(int w, int h, COLORREF background = RGB(255, 255, 255));
    ~ChartCanvas();
    COLORREF Pixel(int x, int y) const;
    // Pixels of the colour inside [left, right) x [top, bottom).
    int Count(COLORREF colour, int left, int top, int right, int bottom) const;
    // Pixels outside the rectangle that differ from the colour.
    int CountOutside(const RECT& rect, COLORREF colour) const;
    void Save(const char* path) const;      // a 24-bit .bmp, for looking at
};

// ---------------------------------------------------------------------------
// Fixture and builders
// ---------------------------------------------------------------------------

class ChartTest : public ModelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The palette colour of an index of the current workbook.
    COLORREF Palette(int index) const;
    // Text size in the workbook font, measured on a screen device.
    SIZE Measure(const std::wstring& text, int font = 0) const;
    // Sets the layout as DrawChart does, for calling one step alone.
    void BeginPass(HDC dc, const RECT& rect);

    Workbook* book = NULL;
};

// A chart with series count series (texts NULL, automatic colours, solid
// lines, no markers), no title, legend off, and axes with neither tick marks
// nor tick labels, so that a plot takes exactly the 5-pixel inset.
void MakeTextFreeChart(ChartRecord* chart, int type, int seriesCount);
// A chart as New Chart makes it from a selection: four chart fonts appended
// to the workbook (legend and labels 10 pt, title 12 pt bold, axis titles
// 10 pt bold), gridlines on the value axis and automatic colours; with the
// legend shown at the right and one unnamed series per list of values over
// the categories, written as the array constants the selection resolves to.
void MakeSelectionChart(ChartRecord* chart, int type, const std::vector<std::wstring>& categories,
                        const std::vector<std::vector<double>>& values);
// A bold copy of font 0's face at 24 points added to the workbook; its index.
int AddLargeFont();
// An array value of numbers in one column.
CellValue NumberArray(const std::vector<double>& numbers);
// An array of texts in one column.
CellValue TextArray(const std::vector<std::wstring>& texts);
// One block per series with the given values, categories 1 to n, the series' formatting.
SeriesData* MakeSeriesData(const ChartRecord* chart, const std::vector<std::vector<double>>& values);
