// The chart record that chart sheets and chart objects own: the chart's type,
// axes, series and fonts. Part of the shared records (workbook.h includes it);
// its defaults and deep copy are declared in drawing_objects.h.
#pragma once

#include <windows.h>
#include <stdint.h>

// Chart types; surface and bubble charts get titles but no legend and no plot.
enum ChartType : int32_t {
    CHART_COLUMN = 0, CHART_BAR = 1, CHART_LINE = 2, CHART_PIE = 3, CHART_SCATTER = 4,
    CHART_AREA = 5, CHART_DOUGHNUT = 6, CHART_RADAR = 7, CHART_SURFACE = 8, CHART_BUBBLE = 9,
};

enum ChartAxisFlag : uint32_t {
    AXIS_LINE = 0x01,
    AXIS_GRIDLINES = 0x02,
    AXIS_TICK_MARKS = 0x04,
    AXIS_TICK_LABELS = 0x08,
    AXIS_LOGARITHMIC = 0x10,
    AXIS_FIXED_MINIMUM = 0x20,
    AXIS_FIXED_MAXIMUM = 0x40,
    AXIS_FIXED_UNIT = 0x80,
};

// Colour indexes from 64 up are automatic; charts store this one.
enum { CHART_AUTOMATIC_COLOUR = 77 };

struct ChartAxis {
    uint32_t flags;         // ChartAxisFlag bits
    double minimum;         // the user's value under a fixed bit, else the last automatic one
    double maximum;
    double majorUnit;       // 0 on a logarithmic axis
    uint16_t labelFont;     // workbook font index of the tick labels
    WCHAR* title;           // owned
    uint16_t titleFont;
};

struct ChartFontMap {
    uint16_t scaleBasis;    // the file's font-basis flag, written back unchanged
    uint16_t font;          // workbook font index
};

struct ChartSeries {
    WCHAR* name;            // owned; NULL shows "Series%d"
    WCHAR* nameFormula;     // owned reference text of the cell whose text the name follows; NULL = none
    WCHAR* categories;      // owned formula text
    WCHAR* values;          // owned formula text
    uint16_t categoryCount; // as read from a file
    uint16_t valueCount;    // as read from a file
    uint16_t dataSource;    // bit 0 categories are constants, bit 1 values are constants
    uint16_t newSeries;     // the file's new-series flag, kept
    uint16_t lineColour;
    uint16_t fillColour;
    uint16_t linePattern;   // 0 solid, 1-4 and 6-8 dashed and dotted, 5 none
    uint16_t markerType;    // 0 none, 1-9
    int32_t markerBorderColour;     // -1 = no border
    int32_t markerFillColour;       // -1 = no fill
    uint16_t labelFlags;    // 0x01 value, 0x02 percentage, 0x04 label and percentage, 0x10 category, 0x20 bubble
    uint16_t labelFont;
    uint16_t parentSeries;  // 0 ordinary; else the 1-based series a trend line or error bars belong to
    uint8_t trendType;
    uint8_t trendOrder;
    double trendIntercept;
    double trendForecast;
    double trendBackcast;
    uint8_t trendShowEquation;
    uint8_t trendShowRSquared;
    int32_t trendInterceptSet;
};

struct ChartRecord {
    int32_t type;           // ChartType
    WCHAR* title;           // owned
    uint16_t titleFont;
    int32_t seriesCount;
    ChartSeries* series;    // owned
    ChartAxis categoryAxis;
    ChartAxis valueAxis;
    int32_t fontMapCount;
    ChartFontMap* fontMap;  // owned
    int32_t varyColours;    // the file's vary-colours flag: a pie's slices take their category's automatic colour
    int32_t legendShown;
    int32_t legendPosition; // 0 bottom, 1 corner (top right), 2 top, 3 right, 4 left
    uint16_t legendFont;
    uint16_t defaultTextFonts[4];   // by the file's default-text id; kept for the writer, not drawn
};
