// Chart records: the defaults of a new chart.
#include "../workbook/workbook.h"

#include <string.h>

static void InitChartAxis(ChartAxis* axis)
{
    // Axis line, ticks and labels on; gridlines, logarithm and fixed bits off;
    // any other bits are kept.
    uint32_t flags = (axis->flags & ~0xF2u) | 0x0Du;
    memset(axis, 0, sizeof *axis);
    axis->flags = flags;
}

void InitChartRecord(ChartRecord* chart)
{
    ChartAxis category = chart->categoryAxis, value = chart->valueAxis;
    memset(chart, 0, sizeof *chart);
    chart->categoryAxis.flags = category.flags;
    chart->valueAxis.flags = value.flags;
    InitChartAxis(&chart->categoryAxis);
    InitChartAxis(&chart->valueAxis);
}
