// Test support for the chart drawing: a fixture with a workbook, and builders
// of text-free charts and of series data. Drawing is recorded and painted with
// the shared drawing support.
#pragma once

#include <string>
#include <vector>

#include "objects/charts.h"
#include "tests/common/drawing_support.h"
#include "tests/common/value_support.h"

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
