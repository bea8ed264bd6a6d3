// Printing a chart sheet: the chart drawn into a printer page with fonts and
// spacing at the printer's resolution. Other files call PrintChartPage.
#include "objects/charts.h"
#include "workbook/workbook.h"
#include "workbook/workbooks.h"

int PrintChartPage(HDC printer, const RECT* page, int xResolution, int yResolution)
{
    Sheet* sheet = ActiveSheet();
    if (!sheet || sheet->kind != SK_CHART || ChartLayout.busy) return 0;
    HDC screen = GetDC(NULL);
    int screenX = GetDeviceCaps(screen, LOGPIXELSX), screenY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(NULL, screen);
    SetChartSpacing(xResolution, screenX, yResolution, screenY);
    ChartLayout.plot = *page;
    ChartLayout.printing = 1;
    ChartLayout.printerResolution = yResolution;
    ChartLayout.dc = printer;
    SetBkMode(printer, TRANSPARENT);
    RenderChart(&sheet->chart);
    ChartLayout.printing = 0;
    return 1;
}
