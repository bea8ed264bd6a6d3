// The service tables through which the model reaches the layers above it,
// their null services, and the model's share of the view's refreshes (the
// metrics it measures with, the edit state).
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"
#include "workbook/services.h"

#include <wchar.h>

MainChildWindowSet MainChildWindows;
GridMetricsRecord GridMetrics;
EditModeState EditMode;
ScrollRangeStaleRecord ScrollRangeStale;

static void ChangeNoWindow() {}
static void EnableNoToolbarCommand(int, int) {}
static void GetNoSheetAreaRect(RECT* out) { SetRectEmpty(out); }
static int CommitNoEntry() { return 1; }

const ViewServiceTable NullViewServices = {
    ChangeNoWindow,         // refreshFormulaBar
    ChangeNoWindow,         // layoutMainWindow
    ChangeNoWindow,         // scrollSheetTabsToActive
    EnableNoToolbarCommand, // enableToolbarCommand
    ChangeNoWindow,         // endFormulaBarEdit
    ChangeNoWindow,         // invalidateGridArea
    ChangeNoWindow,         // showValidationPrompt
    GetNoSheetAreaRect,     // getSheetAreaRect
    ChangeNoWindow,         // updateMainTitle
    CommitNoEntry,          // finishCellEntry
};
ViewServiceTable ViewServices = NullViewServices;

ViewServiceTable InstallViewServices(const ViewServiceTable* table)
{
    ViewServiceTable previous = ViewServices;
    ViewServices = table ? *table : NullViewServices;
    return previous;
}

static void UpdateNoLinkedControls(const SheetRange*, const CellValue*) {}
static void RedrawNoObject(int) {}
static int FindNoGroupBox(int, int) { return -1; }
static void ResolveNoChartSeries(const ChartRecord* chart, CellValue* out)
{
    for (int i = 0; i < 2 * chart->seriesCount; i++) out[i].type = VAL_EMPTY;
}

static int WriteNoChartBitmap(HANDLE) { return 0; }

const ObjectServiceTable NullObjectServices = {UpdateNoLinkedControls, RedrawNoObject, FindNoGroupBox,
                                               ResolveNoChartSeries, WriteNoChartBitmap};
ObjectServiceTable ObjectServices = NullObjectServices;

ObjectServiceTable InstallObjectServices(const ObjectServiceTable* table)
{
    ObjectServiceTable previous = ObjectServices;
    ObjectServices = table ? *table : NullObjectServices;
    return previous;
}

static int MayReferToAnyName(int, const WCHAR*, const WCHAR*) { return 1; }

const CompilerServiceTable NullCompilerServices = {MayReferToAnyName};
CompilerServiceTable CompilerServices = NullCompilerServices;

CompilerServiceTable InstallCompilerServices(const CompilerServiceTable* table)
{
    CompilerServiceTable previous = CompilerServices;
    CompilerServices = table ? *table : NullCompilerServices;
    return previous;
}

FunctionLibraryTable FunctionLibrary = {NULL, 0, NULL, 0};

FunctionLibraryTable InstallFunctionLibrary(const FunctionLibraryTable* table)
{
    FunctionLibraryTable previous = FunctionLibrary;
    FunctionLibrary = table ? *table : FunctionLibraryTable{NULL, 0, NULL, 0};
    return previous;
}

// Runs no macro: a custom function gives #N/A.
static int RunNoDefinedNameMacro(CellValue*, int, CellValue* result, int, EvalContext*, const CellValue*)
{
    InitErrorValue(result, ERR_NA);
    return 0;
}
static void RunNoActivationMacro(int) {}
static void RunNoMacro(const WCHAR*, const EvalContext*, const CellValue*) {}

const MacroServiceTable NullMacroServices = {RunNoDefinedNameMacro, RunNoActivationMacro, RunNoMacro};
MacroServiceTable MacroServices = NullMacroServices;

MacroServiceTable InstallMacroServices(const MacroServiceTable* table)
{
    MacroServiceTable previous = MacroServices;
    MacroServices = table ? *table : NullMacroServices;
    return previous;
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

void LayoutMainWindow()
{
    UpdateGridMetrics();
    ViewServices.layoutMainWindow();
}

void EndFormulaBarEdit()
{
    EditMode = EDIT_NONE;
    ViewServices.endFormulaBarEdit();
}

void RefreshAfterBookSwitch()
{
    EditMode = EDIT_NONE;
    UpdateMainTitle();
    LayoutMainWindow();
    if (OpenWorkbooks.count > 0) RefreshFormulaBar();
    RunActivationMacro(0);
}
