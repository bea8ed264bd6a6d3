// What the model asks of the main window: the child-window handles, the
// zoom-dependent grid metrics and the refreshes after a change. Each acts on
// the window only once it exists.
#include "../workbook/workbook.h"
#include "../objects/charts.h"
#include "../objects/controls.h"

#include <commctrl.h>
#include <string.h>

MainChildWindowSet MainChildWindows;
GridMetricsRecord GridMetrics;
SharedDrawingToolSet SharedDrawingTools;

int CreateSharedDrawingTools()
{
    if (!SharedDrawingTools.lightGreyPen) SharedDrawingTools.lightGreyPen = CreatePen(PS_SOLID, 1, RGB(192, 192, 192));
    return CreateControlDrawingTools() && SharedDrawingTools.lightGreyPen != NULL;
}

void DeleteSharedDrawingTools()
{
    DeleteGdiObject((HGDIOBJ*)&SharedDrawingTools.lightGreyPen);
    DeleteControlDrawingTools();
}

HFONT GetPrinterFont(int index, int resolution)
{
    Workbook* book = CurrentWorkbook();
    if (!book || book->fontCount <= 0) return NULL;
    if (index < 0 || index >= book->fontCount) index = 0;
    FontRecord* font = &book->fonts[index];
    if (font->printerFont) return font->printerFont;
    LOGFONTW lf;
    memset(&lf, 0, sizeof lf);
    lf.lfHeight = -(int)((int64_t)font->height * resolution / 1440);
    lf.lfWeight = font->weight;
    lf.lfItalic = (font->style & 0x02) ? 1 : 0;
    lf.lfStrikeOut = (font->style & 0x08) ? 1 : 0;
    lf.lfUnderline = font->underline & 1;
    lf.lfCharSet = font->charSet;
    lf.lfPitchAndFamily = font->pitchAndFamily;
    lstrcpynW(lf.lfFaceName, font->face, LF_FACESIZE);
    font->printerFont = CreateFontIndirectW(&lf);
    return font->printerFont;
}

void GetSheetAreaRect(RECT* out)
{
    SetRectEmpty(out);
    if (!MainChildWindows.main) return;
    GetClientRect(MainChildWindows.main, out);
    RECT bar = {0, 0, 0, 0};
    if (MainChildWindows.rebar) GetWindowRect(MainChildWindows.rebar, &bar);
    out->top += bar.bottom - bar.top + 3;
}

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

void UpdateGridMetrics()
{
    Sheet* sheet = ActiveSheet();
    // A zoom outside the valid span counts as 100, so that the metrics stay usable.
    int zoom = sheet && sheet->zoom >= 10 && sheet->zoom <= 400 ? sheet->zoom : 100;
    if (GridMetrics.zoom == zoom) return;
    HDC dc = GetDC(MainChildWindows.main);
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    SIZE zero;
    GetTextExtentPoint32W(dc, L"0", 1, &zero);
    GridMetrics.charWidth = MulDiv(zero.cx, zoom, 100);
    GridMetrics.lineHeight = MulDiv(metrics.tmHeight, zoom, 100) + 1;
    GridMetrics.pixelsPerInchX = MulDiv(GetDeviceCaps(dc, LOGPIXELSX), zoom, 100);
    GridMetrics.pixelsPerInchY = MulDiv(GetDeviceCaps(dc, LOGPIXELSY), zoom, 100);
    ReleaseDC(MainChildWindows.main, dc);
    GridMetrics.zoom = zoom;
}

void EnableToolbarCommand(int command, int enable)
{
    if (MainChildWindows.toolbar) {
        SendMessageW(MainChildWindows.toolbar, TB_ENABLEBUTTON, (WPARAM)command, MAKELPARAM(enable ? TRUE : FALSE, 0));
    }
}

void RefreshFormulaBar()
{
    if (MainChildWindows.formulaBar) InvalidateRect(MainChildWindows.formulaBar, NULL, TRUE);
}

void LayoutMainWindow()
{
    UpdateGridMetrics();
    if (MainChildWindows.main) InvalidateRect(MainChildWindows.main, NULL, TRUE);
}

void ScrollSheetTabsToActive()
{
    Workbook* book = CurrentWorkbook();
    if (!book) return;
    if (book->activeSheet < book->firstVisibleTab) book->firstVisibleTab = (int16_t)book->activeSheet;
    // A first tab that is hidden moves back to the nearest visible one before it.
    while (book->firstVisibleTab > 0 && book->sheets[book->firstVisibleTab] &&
           book->sheets[book->firstVisibleTab]->visibility != 0) {
        book->firstVisibleTab--;
    }
    if (MainChildWindows.main) InvalidateRect(MainChildWindows.main, NULL, FALSE);
}

void RefreshAfterBookSwitch()
{
    LayoutMainWindow();
    RefreshFormulaBar();
    RunActivationMacro(0);
}

// Finds the defined name of the activation entry; the macro itself runs once
// the macro runner is part of the program (until then a found name is left
// alone, so activation has no effect).
void RunActivationMacro(int which)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return;
    Sheet* sheet = ActiveSheet();
    const MacroEntry* entry = NULL;
    if (sheet) entry = which == 0 ? &sheet->activateMacro : &sheet->deactivateMacro;
    if (!entry || !entry->set) entry = which == 0 ? &book->activateMacro : &book->deactivateMacro;
    if (!entry->set || !entry->name) return;
    for (int i = 0; i < book->nameCount; i++) {
        if (book->names[i].name && lstrcmpiW(book->names[i].name, entry->name) == 0) return;
    }
}
