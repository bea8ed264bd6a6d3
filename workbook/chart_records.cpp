// The chart record's defaults and deep copy, which the model needs wherever a
// chart is made or a sheet or object holding one is copied. Other files call
// InitChartRecord and CopyChartRecord.
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/drawing_objects.h"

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

int CopyChartSeries(ChartSeries* copy, const ChartSeries* source)
{
    *copy = *source;
    copy->name = copy->nameFormula = copy->categories = copy->values = NULL;
    if (DupString(&copy->name, source->name) && DupString(&copy->nameFormula, source->nameFormula) &&
        DupString(&copy->categories, source->categories) && DupString(&copy->values, source->values))
        return 1;
    FreeChartSeries(copy);
    return 0;
}

int CopyChartRecord(ChartRecord* copy, const ChartRecord* source)
{
    *copy = *source;
    copy->title = copy->categoryAxis.title = copy->valueAxis.title = NULL;
    copy->series = NULL;
    copy->seriesCount = 0;
    copy->fontMap = NULL;
    copy->fontMapCount = 0;
    if (!DupString(&copy->title, source->title) ||
        !DupString(&copy->categoryAxis.title, source->categoryAxis.title) ||
        !DupString(&copy->valueAxis.title, source->valueAxis.title))
        goto failed;
    if (source->fontMapCount > 0 && source->fontMap) {
        if (!AllocOrComplain(&copy->fontMap, (size_t)source->fontMapCount * sizeof(ChartFontMap))) goto failed;
        memcpy(copy->fontMap, source->fontMap, (size_t)source->fontMapCount * sizeof(ChartFontMap));
        copy->fontMapCount = source->fontMapCount;
    }
    if (source->seriesCount > 0 && source->series) {
        if (!AllocZeroed(&copy->series, (size_t)source->seriesCount * sizeof(ChartSeries))) goto failed;
        for (int i = 0; i < source->seriesCount; i++) {
            if (!CopyChartSeries(&copy->series[i], &source->series[i])) goto failed;
            copy->seriesCount = i + 1;
        }
    }
    return 1;

failed:
    FreeChartRecord(copy);
    return 0;
}
