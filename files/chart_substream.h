// Chart substreams, read and written: the records between a chart's BOF and
// EOF, for chart sheets and for the charts that drawing objects embed.
#pragma once

#include "files/workbook_file.h"

// The records of chart substreams (the cached values are cell records).
enum ChartRecordId : uint16_t {
    CH_CACHE_START = 0x0000,    // Excel 95: the cached values follow
    CH_PRINTSIZE = 0x0033, CH_UNITS = 0x1001, CH_CHART = 0x1002, CH_SERIES = 0x1003,
    CH_DATAFORMAT = 0x1006, CH_LINEFORMAT = 0x1007, CH_MARKERFORMAT = 0x1009, CH_AREAFORMAT = 0x100A,
    CH_PIEFORMAT = 0x100B, CH_ATTACHEDLABEL = 0x100C, CH_SERIESTEXT = 0x100D, CH_CHARTFORMAT = 0x1014,
    CH_LEGEND = 0x1015, CH_BAR = 0x1017, CH_LINE = 0x1018, CH_PIE = 0x1019, CH_AREA = 0x101A,
    CH_SCATTER = 0x101B, CH_AXIS = 0x101D, CH_TICK = 0x101E, CH_VALUERANGE = 0x101F, CH_CATSERRANGE = 0x1020,
    CH_AXISLINEFORMAT = 0x1021, CH_CHARTFORMATLINK = 0x1022, CH_DEFAULTTEXT = 0x1024, CH_TEXT = 0x1025,
    CH_FONTX = 0x1026, CH_OBJECTLINK = 0x1027, CH_FRAME = 0x1032, CH_BEGIN = 0x1033, CH_END = 0x1034,
    CH_PLOTAREA = 0x1035, CH_RADAR = 0x103E, CH_SURFACE = 0x103F, CH_RADARAREA = 0x1040, CH_AXISPARENT = 0x1041,
    CH_SHTPROPS = 0x1044, CH_SERTOCRT = 0x1045, CH_AXESUSED = 0x1046, CH_SERPARENT = 0x104A,
    CH_SERAUXTREND = 0x104B, CH_POS = 0x104F, CH_AI = 0x1051, CH_DATAFORMAT3D = 0x105F, CH_FBI = 0x1060,
    CH_AXCEXT = 0x1062, CH_PLOTGROWTH = 0x1064, CH_SIINDEX = 0x1065,
};

// Reads the records after a chart substream's BOF up to its EOF into chart,
// which the caller has initialised (InitSheet or InitChartRecord): 1 at the
// EOF; 0 when the stream ends first (nothing shown; what was read stays);
// -1 after the out-of-memory box. A SHEETLAYOUT in it gives the active sheet
// its tab colour.
int ReadChartSubstream(int version, ChartRecord* chart);
// The first palette index from 8 to 63 of the current workbook whose colour is
// exactly `colour`; 77 (automatic) when none is.
int MatchPaletteColor(COLORREF colour);

// Writes the chart as the body of a chart substream (the caller writes the
// BOF and EOF): `sheet` is the sheet whose cells references without a sheet
// name mean, `rect` the pixels the chart takes on the screen (empty: the
// size the CHART record gives).
void WriteChartRecords(int version, int sheet, const ChartRecord* chart, const RECT* rect);
// The body of chart sheet `sheet`: its chart, then its window records.
void WriteChartSheetSubstream(int version, int sheet);
// One cached value of a chart at row and column, as a cell record.
void WriteChartCacheValue(int version, const CellValue* value, int row, int column);
