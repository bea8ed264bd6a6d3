// The service tables through which the model reaches the layers above it,
// their null services, and the model's share of the view's refreshes (the
// metrics it measures with, the edit state).
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"
#include "workbook/services.h"

#include <wchar.h>

// Holds the state shared between model and view, and the replaceable tables through which the
// model calls the layers above it. Each table starts as a copy of its null table, so a call
// through it works before any layer is installed. An Install function swaps the whole table and
// returns the old one, which a caller can later pass back. UpdateGridMetrics measures fonts for
// the current workbook and zoom and keeps the results until either changes; LayoutMainWindow runs
// it ahead of the view's own layout.
MainChildWindowSet MainChildWindows;
GridMetricsRecord GridMetrics;
EditModeState EditMode;
ScrollRangeStaleRecord ScrollRangeStale;

static void ChangeNoWindow() {}
static void EnableNoToolbarCommand(int, int) {}
static void GetNoSheetAreaRect(RECT* out) { SetRectEmpty(out); }
static int CommitNoEntry() { return 1; }
static void StoreGoToRange(const CellRange* range, int scroll)
{
    Sheet* sheet = ActiveSheet();
    // Only worksheets and macro sheets take a cell selection here; for other kinds, or without an
    // active sheet, the request is dropped.
    if (!sheet || (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO)) return;
    sheet->grid.selection = *range;
    sheet->grid.activeCell = {range->firstRow, range->firstColumn};
    if (scroll) sheet->grid.scrollOrigin = sheet->grid.activeCell;
}
static void StoreSelection(const CellRange* range)
{
    Sheet* sheet = ActiveSheet();
    if (sheet) sheet->grid.selection = *range;
}

static void SelectCellOfNoWindow(int row, int column)
{
    Sheet* sheet = ActiveSheet();
    if (!sheet) return;
    // Both corners are the same cell. The casts keep 16 bits of the row and 8 of the column, so
    // callers must stay within 0 to 65535 and 0 to 255; column 256 would become 0.
    sheet->grid.selection = {(uint16_t)row, (uint8_t)column, (uint16_t)row, (uint8_t)column};
    sheet->grid.activeCell = {(uint16_t)row, (uint8_t)column};
}

static void MoveActiveCellOfNoWindow(int row, int column)
{
    Sheet* sheet = ActiveSheet();
    if (sheet) sheet->grid.activeCell = {(uint16_t)row, (uint8_t)column};
}

// Every member needs an entry: the inline wrappers call through the table without a NULL test, and
// a member left out here would be a NULL pointer. The same holds for a table given to
// InstallViewServices, which replaces all entries at once.
const ViewServiceTable NullViewServices = {
    .refreshFormulaBar = ChangeNoWindow,
    .layoutMainWindow = ChangeNoWindow,
    .scrollSheetTabsToActive = ChangeNoWindow,
    .enableToolbarCommand = EnableNoToolbarCommand,
    .endFormulaBarEdit = ChangeNoWindow,
    .invalidateGridArea = ChangeNoWindow,
    .showValidationPrompt = ChangeNoWindow,
    .getSheetAreaRect = GetNoSheetAreaRect,
    .updateMainTitle = ChangeNoWindow,
    .finishCellEntry = CommitNoEntry,
    .goToRange = StoreGoToRange,
    .selectRange = StoreSelection,
    .selectSingleCell = SelectCellOfNoWindow,
    .moveActiveCellTo = MoveActiveCellOfNoWindow,
};
ViewServiceTable ViewServices = NullViewServices;

ViewServiceTable InstallViewServices(const ViewServiceTable* table)
{
    return InstallServiceTable(&ViewServices, table, NullViewServices);
}

static void UpdateNoLinkedControls(const SheetRange*, const CellValue*) {}
static void RedrawNoObject(int) {}
static int FindNoGroupBox(int, int) { return -1; }
static void ResolveNoChartSeries(const ChartRecord* chart, CellValue* out)
{
    // Each series takes two slots, so three series fill out[0] to out[5] and the caller's array
    // must be that long. Only the type is written; the other members of a slot keep what they
    // held.
    for (int i = 0; i < 2 * chart->seriesCount; i++) out[i].type = VAL_EMPTY;
}

static int WriteNoChartBitmap(HANDLE) { return 0; }

const ObjectServiceTable NullObjectServices = {
    .updateLinkedControls = UpdateNoLinkedControls,
    .redrawObject = RedrawNoObject,
    .findEnclosingGroupBox = FindNoGroupBox,
    .resolveChartSeries = ResolveNoChartSeries,
    .writeChartBitmap = WriteNoChartBitmap,
};
ObjectServiceTable ObjectServices = NullObjectServices;

ObjectServiceTable InstallObjectServices(const ObjectServiceTable* table)
{
    return InstallServiceTable(&ObjectServices, table, NullObjectServices);
}

static int MayReferToAnyName(int, const WCHAR*, const WCHAR*) { return 1; }

const CompilerServiceTable NullCompilerServices = {.formulaReferencesName = MayReferToAnyName};
CompilerServiceTable CompilerServices = NullCompilerServices;

CompilerServiceTable InstallCompilerServices(const CompilerServiceTable* table)
{
    return InstallServiceTable(&CompilerServices, table, NullCompilerServices);
}

// The library without rows.
static const FunctionLibraryTable EmptyFunctionLibrary = {
    .functions = NULL,
    .functionCount = 0,
    .addIns = NULL,
    .addInCount = 0,
};
FunctionLibraryTable FunctionLibrary = EmptyFunctionLibrary;

// The empty library is private to this file, so passing NULL is the way to get it back. Its row
// pointers are NULL, and readers must go by the counts.
FunctionLibraryTable InstallFunctionLibrary(const FunctionLibraryTable* table)
{
    return InstallServiceTable(&FunctionLibrary, table, EmptyFunctionLibrary);
}

// Runs no macro: a custom function gives #N/A.
static int RunNoDefinedNameMacro(CellValue*, int, CellValue* result, int, EvalContext*, const CellValue*)
{
    InitErrorValue(result, ERR_NA);
    return 0;
}
static void RunNoActivationMacro(int) {}
static void RunNoMacro(const WCHAR*, const EvalContext*, const CellValue*) {}
static void ConfirmNoMacros() {}

const MacroServiceTable NullMacroServices = {
    .runDefinedNameMacro = RunNoDefinedNameMacro,
    .runActivationMacro = RunNoActivationMacro,
    .runMacro = RunNoMacro,
    .confirmWorkbookMacros = ConfirmNoMacros,
};
MacroServiceTable MacroServices = NullMacroServices;

MacroServiceTable InstallMacroServices(const MacroServiceTable* table)
{
    return InstallServiceTable(&MacroServices, table, NullMacroServices);
}

// The font whose "0" gave the column unit; its height is in twips.
static struct {
    LOGFONTW font;
    // Tells "never measured" apart from the all-zero font that stands for having no workbook font.
    int measured;
} ColumnUnitFont;

// The width of "0" in twips in the font (lfHeight in twips), measured at one
// logical unit a twip so that it is not rounded to whole pixels; 0 when the
// font cannot be made.
static int MeasureZeroInTwips(HDC dc, const LOGFONTW* font)
{
    LOGFONTW sized = *font;
    // A negative height asks GDI for the character height without internal leading. At one unit a
    // twip, a 10-point font has a height of 200 and is requested as -200, and the width measured
    // is then in twips too.
    sized.lfHeight = -font->lfHeight;
    HFONT handle = CreateFontIndirectW(&sized);
    if (!handle) return 0;
    HGDIOBJ old = SelectObject(dc, handle);
    SIZE zero;
    int ok = GetTextExtentPoint32W(dc, L"0", 1, &zero);
    // A font must not be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(handle);
    return ok ? zero.cx : 0;
}

void UpdateGridMetrics()
{
    Sheet* sheet = ActiveSheet();
    // A zoom outside the valid span counts as 100, so that the metrics stay usable.
    int zoom = sheet && sheet->zoom >= 10 && sheet->zoom <= 400 ? sheet->zoom : 100;
    // Column widths count in digits of the workbook's default font, so another
    // workbook (or a new default font) measures again.
    Workbook* book = CurrentWorkbook();
    LOGFONTW font;
    // The fonts are later compared byte by byte, so bytes that are not filled in, such as those
    // behind the face name, must have a fixed value.
    memset(&font, 0, sizeof font);
    if (book && book->fontCount > 0) {
        DescribeFontRecord(&book->fonts[0], &font);
        // Replaces the height with the record's own positive height in twips, the form that
        // MeasureZeroInTwips expects.
        font.lfHeight = book->fonts[0].height;
    }
    int sameFont = ColumnUnitFont.measured && memcmp(&font, &ColumnUnitFont.font, sizeof font) == 0;
    // Font and zoom together are the key of the stored metrics; when both match, no device context
    // is needed.
    if (GridMetrics.zoom == zoom && sameFont) return;
    HDC dc = GetDC(MainChildWindows.main);
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    SIZE zero;
    GetTextExtentPoint32W(dc, L"0", 1, &zero);
    // At zoom 150, a "0" 8 pixels wide gives 12, a character height of 16 gives 24 + 1 = 25, and
    // 96 pixels per inch give 144.
    GridMetrics.charWidth = MulDiv(zero.cx, zoom, 100);
    GridMetrics.lineHeight = MulDiv(metrics.tmHeight, zoom, 100) + 1;
    GridMetrics.pixelsPerInchX = MulDiv(GetDeviceCaps(dc, LOGPIXELSX), zoom, 100);
    GridMetrics.pixelsPerInchY = MulDiv(GetDeviceCaps(dc, LOGPIXELSY), zoom, 100);
    int twips = font.lfHeight > 0 ? MeasureZeroInTwips(dc, &font) : 0;
    // Needs pixelsPerInchX from above, which already includes the zoom. Scaling by 1024 before the
    // division keeps the fraction of a pixel: 100 twips at 96 pixels per inch give 102400 x 96 /
    // 1440 = 6827, about 6.67 pixels. If the font could not be measured, the rounded charWidth is
    // used instead.
    GridMetrics.columnUnit = twips > 0 ? MulDiv(twips * 1024, GridMetrics.pixelsPerInchX, 1440)
                                       : GridMetrics.charWidth * 1024;
    ReleaseDC(MainChildWindows.main, dc);
    ColumnUnitFont.font = font;
    ColumnUnitFont.measured = 1;
    GridMetrics.zoom = zoom;
}

void LayoutMainWindow()
{
    // Comes first because the view lays out its panes with these metrics.
    UpdateGridMetrics();
    ViewServices.layoutMainWindow();
}

void EndFormulaBarEdit()
{
    // Cleared before the view is told, so code that runs during the change of focus already finds
    // no edit in progress.
    EditMode = EDIT_NONE;
    ViewServices.endFormulaBarEdit();
}

void RefreshAfterBookSwitch()
{
    // Sets the mode directly and not through EndFormulaBarEdit, so the view's endFormulaBarEdit
    // service is not called here.
    EditMode = EDIT_NONE;
    UpdateMainTitle();
    LayoutMainWindow();
    if (OpenWorkbooks.count > 0) RefreshFormulaBar();
    // Runs last, so an activation macro starts with the title, layout and formula bar already
    // showing the new workbook.
    RunActivationMacro(0);
}
