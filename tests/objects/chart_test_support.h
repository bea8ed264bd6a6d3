// Test support for the chart drawing: a fixture with a workbook, and builders
// of text-free charts, of charts as made from a selection, of fonts and of
// series data. Drawing is recorded and painted with the shared drawing support.
#pragma once

#include <wctype.h>

#include <string>
#include <vector>

#include "objects/charts.h"
#include "tests/common/drawing_support.h"
#include "tests/common/value_support.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"

class ChartTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        ASSERT_EQ(1, CreateWorkbook(NULL));
        book = CurrentWorkbook();
        ChartLayout.busy = 0;
    }
    void TearDown() override
    {
        ChartLayout.busy = 0;
        ModelTest::TearDown();
    }

    // The palette colour of an index of the current workbook.
    COLORREF Palette(int index) const { return book->palette[index]; }

    // Text size in the workbook font, measured on a screen device.
    SIZE Measure(const std::wstring& text, int font = 0) const
    {
        HDC dc = CreateCompatibleDC(NULL);
        HGDIOBJ old = SelectObject(dc, GetFontHandle(font));
        SIZE size = {0, 0};
        GetTextExtentPoint32W(dc, text.c_str(), (int)text.size(), &size);
        if (text.empty()) {
            TEXTMETRICW metrics;
            GetTextMetricsW(dc, &metrics);
            size.cy = metrics.tmHeight;
        }
        SelectObject(dc, old);
        DeleteDC(dc);
        return size;
    }

    // Sets the layout as DrawChart does, for calling one step alone.
    void BeginPass(HDC dc, const RECT& rect)
    {
        SetChartSpacing(1, 1, 1, 1);
        ChartLayout.plot = rect;
        InflateRect(&ChartLayout.plot, -5, -5);
        ChartLayout.printing = 0;
        ChartLayout.printerResolution = 0;
        ChartLayout.dc = dc;
        SetBkMode(dc, TRANSPARENT);
        BeginChartPlot();
    }

    Workbook* book = NULL;
};

// A chart with series count series (texts NULL, automatic colours, solid
// lines, no markers), no title, legend off, and axes with neither tick marks
// nor tick labels, so that a plot takes exactly the 5-pixel inset.
inline void MakeTextFreeChart(ChartRecord* chart, int type, int seriesCount)
{
    InitChartRecord(chart);
    chart->type = type;
    chart->valueAxis.flags = AXIS_LINE;
    chart->categoryAxis.flags = AXIS_LINE;
    if (seriesCount > 0) {
        ASSERT_EQ(1, AllocZeroed(&chart->series, (size_t)seriesCount * sizeof(ChartSeries)));
        chart->seriesCount = seriesCount;
        for (int i = 0; i < seriesCount; i++) {
            ChartSeries* s = &chart->series[i];
            s->lineColour = s->fillColour = CHART_AUTOMATIC_COLOUR;
            s->markerBorderColour = s->markerFillColour = CHART_AUTOMATIC_COLOUR;
        }
    }
}

// A copy of font 0 appended to the workbook as a chart font; its index.
inline uint16_t AppendChartFont(int height, int weight)
{
    Workbook* book = CurrentWorkbook();
    FontRecord* fonts = book->fonts;
    EXPECT_EQ(1, ReallocOrComplain(&fonts, (size_t)(book->fontCount + 1) * sizeof(FontRecord)));
    book->fonts = fonts;
    FontRecord* font = &fonts[book->fontCount];
    *font = fonts[0];
    font->height = (uint16_t)height;
    font->weight = (uint16_t)weight;
    font->reserved = 1;
    font->screenFont = font->printerFont = NULL;
    font->cachedZoom = 0;
    return (uint16_t)book->fontCount++;
}

// The text of an array constant of one column: numbers as typed, texts quoted.
inline std::wstring ArrayConstant(const std::vector<std::wstring>& elements)
{
    std::wstring text = L"{";
    for (size_t i = 0; i < elements.size(); i++) text += (i ? L"," : L"") + elements[i];
    return text + L"}";
}

// A chart as New Chart makes it from a selection: four chart fonts appended
// to the workbook (legend and labels 10 pt, title 12 pt bold, axis titles
// 10 pt bold), gridlines on the value axis and automatic colours; with the
// legend shown at the right and one unnamed series per list of values over
// the categories, written as the array constants the selection resolves to.
inline void MakeSelectionChart(ChartRecord* chart, int type, const std::vector<std::wstring>& categories,
                               const std::vector<std::vector<double>>& values)
{
    InitChartRecord(chart);
    chart->type = type;
    chart->valueAxis.flags |= AXIS_GRIDLINES;
    ASSERT_EQ(1, AllocZeroed(&chart->fontMap, 4 * sizeof(ChartFontMap)));
    chart->fontMapCount = 4;
    for (int i = 0; i < 4; i++) {
        chart->fontMap[i].scaleBasis = (uint16_t)(i & 1);
        chart->fontMap[i].font = AppendChartFont(i == 2 ? 240 : 200, i < 2 ? 400 : 700);
    }
    chart->legendFont = chart->fontMap[0].font;
    chart->categoryAxis.labelFont = chart->valueAxis.labelFont = chart->fontMap[1].font;
    chart->titleFont = chart->fontMap[2].font;
    chart->categoryAxis.titleFont = chart->valueAxis.titleFont = chart->fontMap[3].font;
    chart->legendShown = 1;
    chart->legendPosition = 3;
    if (values.empty()) return;
    ASSERT_EQ(1, AllocZeroed(&chart->series, values.size() * sizeof(ChartSeries)));
    chart->seriesCount = (int)values.size();
    std::vector<std::wstring> quoted;
    for (const auto& c : categories) {
        bool number = !c.empty() && (iswdigit(c[0]) || c[0] == L'-');
        quoted.push_back(number ? c : L"\"" + c + L"\"");
    }
    for (size_t i = 0; i < values.size(); i++) {
        ChartSeries* s = &chart->series[i];
        s->lineColour = s->fillColour = CHART_AUTOMATIC_COLOUR;
        s->markerBorderColour = s->markerFillColour = CHART_AUTOMATIC_COLOUR;
        s->labelFont = chart->fontMap[1].font;
        std::vector<std::wstring> numbers;
        for (double v : values[i]) numbers.push_back(NumberToText(v, 15));
        if (!categories.empty()) {
            ASSERT_EQ(1, DupString(&s->categories, ArrayConstant(quoted).c_str()));
        }
        ASSERT_EQ(1, DupString(&s->values, ArrayConstant(numbers).c_str()));
    }
}

// A bold copy of font 0's face at 24 points added to the workbook; its index.
inline int AddLargeFont()
{
    int font = FindOrAddFont(CurrentWorkbook()->fonts[0].face, FONT_BOLD, 480, AUTOMATIC_FONT_COLOUR);
    EXPECT_NE(0, font);
    return font;
}

// An array value of numbers in one column.
inline CellValue NumberArray(const std::vector<double>& numbers)
{
    return MakeArgValue(ColumnArg(numbers));
}

// An array of texts in one column.
inline CellValue TextArray(const std::vector<std::wstring>& texts)
{
    std::vector<RoutineArg> items;
    for (const std::wstring& text : texts) items.push_back(TextArg(text.c_str()));
    return MakeArgValue(ArrayArg((int)texts.size(), 1, items));
}

// One block per series with the given values, categories 1 to n, the series' formatting.
inline SeriesData* MakeSeriesData(const ChartRecord* chart, const std::vector<std::vector<double>>& values)
{
    SeriesData* data = NULL;
    EXPECT_EQ(1, AllocZeroed(&data, (size_t)chart->seriesCount * sizeof(SeriesData)));
    for (int i = 0; i < chart->seriesCount; i++) {
        const ChartSeries* s = &chart->series[i];
        SeriesData* d = &data[i];
        if (i < (int)values.size()) {
            d->values = NumberArray(values[i]);
            std::vector<double> numbers;
            for (size_t j = 0; j < values[i].size(); j++) numbers.push_back((double)(j + 1));
            d->categories = NumberArray(numbers);
        }
        CopySeriesFormatting(s, d);
        d->valueFormat = d->categoryFormat = 15;
    }
    return data;
}
