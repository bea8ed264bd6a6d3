// The Chart Format command and its property sheet: EditChart copies the chart
// of the active chart sheet or selected chart object into ChartFormat.edit,
// RunChartFormatSheet shows the Type, Series, Titles, Axes and Legend pages
// on that copy, and OK moves the copy into the chart. StoreAxisLimits is the
// Axes page's reading rule; the Series page lives in series_editing.cpp.
#include "commands/commands.h"
#include "objects/charts.h"
#include "resources/resource_ids.h"
#include "workbook/drawing_objects.h"
#include "workbook/memory.h"
#include "workbook/screen_invalidation.h"
#include "workbook/services.h"
#include "workbook/values.h"
#include "workbook/wide_text.h"
#include "workbook/workbooks.h"

#include <commctrl.h>
#include <math.h>
#include <string.h>

// Chart formatting happens on a private copy, so nothing reaches the real chart until the property
// sheet is accepted. Each page writes its controls into the copy when the user leaves it, and the
// Axes and Legend pages also store their check boxes at each click. HandleChartPageNotify routes
// the sheet's notifications: activation refreshes whatever depends on choices made on other pages,
// leaving can be refused, and applying sets the flag that EditChart acts on. After the modal loop
// EditChart looks the chart up again, then either moves the copy in or discards it along with the
// fonts added meanwhile. This one record is shared by all pages, so only one sheet can be in use
// at a time.
ChartFormatRecord ChartFormat = {};

enum {
    CHART_TYPE_COUNT = 10,
    LEGEND_POSITION_COUNT = 5,
    AXIS_DIGITS = 15,
    AXIS_CONTROL_COUNT = 11,    // controls per axis column; the value axis's ids follow the category axis's
};

// The controls of one axis column, as offsets from its first id.
enum AxisControl {
    // Adding an offset to IDC_CATEGORY_AXIS_FIRST or IDC_VALUE_AXIS_FIRST gives the control's id,
    // so both columns must keep this same order in the dialog template. The value axis's gridlines
    // box, for example, is IDC_VALUE_AXIS_FIRST + 1.
    AXC_LINE = 0, AXC_GRIDLINES = 1, AXC_TICK_MARKS = 2, AXC_TICK_LABELS = 3, AXC_LOGARITHMIC = 4,
    AXC_FIXED_MINIMUM = 5, AXC_MINIMUM = 6, AXC_FIXED_MAXIMUM = 7, AXC_MAXIMUM = 8, AXC_FIXED_UNIT = 9, AXC_UNIT = 10,
};

// The axis flag behind each check box of a column, with its label.
// clang-format off
static const struct AxisCheckBox {
    int control;        // AxisControl
    uint32_t flag;      // ChartAxisFlag
    UINT text;          // 0: the axis name, set apart
} AxisCheckBoxes[] = {
    // control              flag                    text
    {AXC_LINE,              AXIS_LINE,              0},
    {AXC_GRIDLINES,         AXIS_GRIDLINES,         IDS_AXIS_GRIDLINES},
    {AXC_TICK_MARKS,        AXIS_TICK_MARKS,        IDS_AXIS_TICK_MARKS},
    {AXC_TICK_LABELS,       AXIS_TICK_LABELS,       IDS_AXIS_TICK_LABELS},
    {AXC_LOGARITHMIC,       AXIS_LOGARITHMIC,       IDS_AXIS_LOGARITHMIC},
    {AXC_FIXED_MINIMUM,     AXIS_FIXED_MINIMUM,     IDS_AXIS_MINIMUM},
    {AXC_FIXED_MAXIMUM,     AXIS_FIXED_MAXIMUM,     IDS_AXIS_MAXIMUM},
    {AXC_FIXED_UNIT,        AXIS_FIXED_UNIT,        IDS_AXIS_MAJOR_UNIT},
};
// clang-format on

static int IsPieLike(int type) { return type == CHART_PIE || type == CHART_DOUGHNUT; }

// Marks the page's answer to a notification: 0 lets it go on, PSNRET_INVALID_NOCHANGEPAGE keeps the page.
static INT_PTR AnswerPageNotification(HWND page, LONG_PTR result)
{
    // A dialog procedure can't return a notification's result directly: the property sheet reads
    // it from DWLP_MSGRESULT, and only when the procedure itself returns TRUE.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, result);
    return TRUE;
}

// Returns 1 when the notification was dealt with, and the page procedure must then return *answer;
// on 0, *answer is left as it was. Either handler may be NULL. A leave handler returns 0 to keep
// the user on the page.
int HandleChartPageNotify(HWND page, LPARAM lParam, int pageIndex, ChartPageHandler activate, ChartPageLeaveHandler leave,
                          INT_PTR* answer)
{
    const NMHDR* header = (const NMHDR*)lParam;
    if (header->code == PSN_SETACTIVE) {
        // Kept after the sheet closes, so the next RunChartFormatSheet opens on the page last
        // shown.
        ChartFormat.lastPage = pageIndex;
        if (activate) activate(page);
        *answer = AnswerPageNotification(page, 0);
        return 1;
    }
    // The sheet sends this both when another tab is chosen and when OK is pressed, so the active
    // page's values are stored before PSN_APPLY arrives, and a refusal here also stops OK from
    // closing the sheet.
    if (header->code == PSN_KILLACTIVE) {
        int kept = leave && !leave(page);
        *answer = AnswerPageNotification(page, kept ? PSNRET_INVALID_NOCHANGEPAGE : 0);
        return 1;
    }
    // Cancel never sends this, which is how an accepted sheet is told from a cancelled one.
    // Several pages may receive it in turn; setting the flag again does no harm.
    if (header->code == PSN_APPLY) {
        ChartFormat.applied = 1;
        *answer = AnswerPageNotification(page, PSNRET_NOERROR);
        return 1;
    }
    return 0;
}

// Gives the zero-based position of the checked button among `count` consecutive ids. The result is
// 0 both when the first button is checked and when none is.
int ReadCheckedRadio(HWND page, int first, int count)
{
    for (int i = 0; i < count; i++) {
        if (IsDlgItemChecked(page, first + i)) return i;
    }
    return 0;
}

// Control ids and string ids advance together, so both runs must be consecutive and in the same
// order.
void SetPageTexts(HWND page, int first, UINT firstText, int count)
{
    for (int i = 0; i < count; i++) SetDlgItemTextWide(page, first + i, LoadUiString(firstText + (UINT)i));
}

// ---------------------------------------------------------------------------
// Type page (640)
// ---------------------------------------------------------------------------

static int LeaveTypePage(HWND page)
{
    ChartFormat.edit.type = ReadCheckedRadio(page, IDC_CHART_TYPE_FIRST, CHART_TYPE_COUNT);
    return 1;
}

INT_PTR CALLBACK ChartTypePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    if (message == WM_INITDIALOG) {
        SetPageTexts(page, IDC_CHART_TYPE_FIRST, IDS_CHART_TYPE_FIRST, CHART_TYPE_COUNT);
        int type = ChartFormat.edit.type;
        // The radio's offset is the type's number itself, so the buttons must stand in the order
        // of the chart type values. A type outside 0 to 9 checks no button.
        if (type >= 0 && type < CHART_TYPE_COUNT) SetDlgItemCheck(page, IDC_CHART_TYPE_FIRST + type, 1);
        return TRUE;
    }
    INT_PTR answer = FALSE;
    if (message == WM_NOTIFY && HandleChartPageNotify(page, lParam, CHART_PAGE_TYPE, NULL, LeaveTypePage, &answer))
        return answer;
    return FALSE;
}

// ---------------------------------------------------------------------------
// Titles page (670)
// ---------------------------------------------------------------------------

static void ActivateTitlesPage(HWND page)
{
    // Done on each activation rather than once at WM_INITDIALOG, because the type may have changed
    // on the Type page since this page was created.
    int type = ChartFormat.edit.type;
    SetDlgItemTextWide(page, IDC_CATEGORY_TITLE_LABEL,
                       LoadUiString(type == CHART_SCATTER ? IDS_X_VALUE_AXIS : IDS_X_CATEGORY_AXIS));
    DlgItemEnableFlag axes = IsPieLike(type) || type == CHART_RADAR ? DLG_ITEM_DISABLED : DLG_ITEM_ENABLED;
    // Relies on the labels and edits of both axis titles having consecutive ids.
    for (int id = IDC_CATEGORY_TITLE_LABEL; id <= IDC_VALUE_TITLE; id++) EnableDlgItem(page, id, axes);
}

static int LeaveTitlesPage(HWND page)
{
    ChartRecord* chart = &ChartFormat.edit;
    // All three titles are read whatever the type, so axis titles in disabled edits are kept when
    // the chart is a pie. The first failed read stops the chain, and the 0 keeps the page open.
    return GetDlgItemWideText(page, IDC_CHART_TITLE, &chart->title) &&
           GetDlgItemWideText(page, IDC_CATEGORY_TITLE, &chart->categoryAxis.title) &&
           GetDlgItemWideText(page, IDC_VALUE_TITLE, &chart->valueAxis.title);
}

INT_PTR CALLBACK ChartTitlesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    if (message == WM_INITDIALOG) {
        const ChartRecord* chart = &ChartFormat.edit;
        SetDlgItemTextWide(page, IDC_CHART_TITLE_LABEL, LoadUiString(IDS_CHART_TITLE_LABEL));
        SetDlgItemTextWide(page, IDC_CHART_TITLE, chart->title ? chart->title : L"");
        SetDlgItemTextWide(page, IDC_CATEGORY_TITLE, chart->categoryAxis.title ? chart->categoryAxis.title : L"");
        SetDlgItemTextWide(page, IDC_VALUE_TITLE_LABEL, LoadUiString(IDS_Y_VALUE_AXIS));
        SetDlgItemTextWide(page, IDC_VALUE_TITLE, chart->valueAxis.title ? chart->valueAxis.title : L"");
        return TRUE;
    }
    INT_PTR answer = FALSE;
    if (message == WM_NOTIFY &&
        HandleChartPageNotify(page, lParam, CHART_PAGE_TITLES, ActivateTitlesPage, LeaveTitlesPage, &answer))
        return answer;
    return FALSE;
}

// ---------------------------------------------------------------------------
// Axes page (680)
// ---------------------------------------------------------------------------

int StoreAxisLimits(ChartAxis* axis, double minimum, double maximum, double unit)
{
    uint32_t flags = axis->flags;
    int logarithmic = (flags & AXIS_LOGARITHMIC) != 0;
    if (flags & AXIS_FIXED_MINIMUM) {
        // A logarithmic axis starts and ends on whole powers of ten: a minimum of 50 goes down to
        // 10 and, below, a maximum of 50 goes up to 100. Zero and negative values have no
        // logarithm and become 1.
        if (logarithmic) minimum = minimum <= 0 ? 1 : pow(10, floor(log10(minimum)));
        axis->minimum = minimum;
    }
    if (flags & AXIS_FIXED_MAXIMUM) {
        if (logarithmic) maximum = maximum <= 0 ? 1 : pow(10, ceil(log10(maximum)));
        axis->maximum = maximum;
    }
    if (flags & AXIS_FIXED_UNIT) axis->majorUnit = unit;
    // Compared after the rounding, so a logarithmic 20 to 30 passes as 10 to 100, while 100 to 100
    // is refused. With only one end fixed there is nothing to compare yet. The negated test
    // refuses equal limits too.
    if ((flags & AXIS_FIXED_MINIMUM) && (flags & AXIS_FIXED_MAXIMUM) && !(axis->minimum < axis->maximum))
        return IDS_AXIS_INVERTED;
    // The step is checked on linear axes only; on a logarithmic one its controls are disabled.
    if (!logarithmic && (flags & AXIS_FIXED_UNIT) && axis->majorUnit <= 0) return IDS_AXIS_NO_STEP;
    return 0;
}

// A field that can't be read as a number counts as 0, so a fixed step left like that on a linear
// axis is refused by StoreAxisLimits.
double ReadAxisValue(HWND page, int id)
{
    double value = 0;
    return GetDlgItemNumber(page, id, &value) ? value : 0;
}

// Decides from the type and flags alone, without touching the dialog. An edit is enabled only
// while its "fixed" box is checked, and the step controls only while the axis is linear. A scatter
// chart whose category axis has just AXIS_FIXED_MINIMUM set gets its minimum edit enabled, but not
// its maximum or step edit.
int IsAxisControlEnabled(int type, uint32_t categoryFlags, uint32_t valueFlags, int id)
{
    int scatter = type == CHART_SCATTER;
    // The category column's ids all lie below the value column's, so one comparison tells which
    // axis the control belongs to.
    if (id < IDC_VALUE_AXIS_FIRST) {
        int offset = id - IDC_CATEGORY_AXIS_FIRST;
        int linear = !(categoryFlags & AXIS_LOGARITHMIC);
        switch (offset) {
        case AXC_LINE:
        case AXC_GRIDLINES:
        case AXC_TICK_MARKS: return !IsPieLike(type) && type != CHART_RADAR;
        case AXC_MINIMUM: return scatter && (categoryFlags & AXIS_FIXED_MINIMUM);
        case AXC_MAXIMUM: return scatter && (categoryFlags & AXIS_FIXED_MAXIMUM);
        case AXC_FIXED_UNIT: return scatter && linear;
        case AXC_UNIT: return scatter && linear && (categoryFlags & AXIS_FIXED_UNIT);
        // The remaining category controls, such as the logarithmic and fixed-limit boxes, apply
        // only to scatter charts, whose X axis carries numbers.
        default: return scatter;
        }
    }
    int offset = id - IDC_VALUE_AXIS_FIRST;
    int shown = !IsPieLike(type);
    int linear = !(valueFlags & AXIS_LOGARITHMIC);
    switch (offset) {
    case AXC_MINIMUM: return shown && (valueFlags & AXIS_FIXED_MINIMUM);
    case AXC_MAXIMUM: return shown && (valueFlags & AXIS_FIXED_MAXIMUM);
    case AXC_FIXED_UNIT: return shown && linear;
    case AXC_UNIT: return shown && linear && (valueFlags & AXIS_FIXED_UNIT);
    // Unlike the category axis, the value axis stays available for radar charts; only pies and
    // doughnuts disable it.
    default: return shown;
    }
}

void UpdateAxesControls(HWND page)
{
    const ChartRecord* chart = &ChartFormat.edit;
    // One loop covers both columns, which works only because the value axis's ids start directly
    // after the category axis's last one.
    for (int id = IDC_CATEGORY_AXIS_FIRST; id < IDC_VALUE_AXIS_FIRST + AXIS_CONTROL_COUNT; id++) {
        int enabled = IsAxisControlEnabled(chart->type, chart->categoryAxis.flags, chart->valueAxis.flags, id);
        EnableDlgItem(page, id, enabled ? DLG_ITEM_ENABLED : DLG_ITEM_DISABLED);
    }
}

// The check boxes of both columns read back into the axis flags.
static void ReadAxisCheckBoxes(HWND page)
{
    ChartAxis* axes[2] = {&ChartFormat.edit.categoryAxis, &ChartFormat.edit.valueAxis};
    for (int a = 0; a < 2; a++) {
        int first = a == 0 ? IDC_CATEGORY_AXIS_FIRST : IDC_VALUE_AXIS_FIRST;
        for (const AxisCheckBox& box : AxisCheckBoxes) {
            // Disabled boxes are read as well. They still show the flags they were loaded with, so
            // settings that don't apply to the present type are kept.
            if (IsDlgItemChecked(page, first + box.control)) axes[a]->flags |= box.flag;
            else axes[a]->flags &= ~box.flag;
        }
    }
}

// The three edits of an axis column: its value where the bit is fixed or the
// scale was just computed, else empty.
static void ShowAxisLimits(HWND page, int first, const ChartAxis* axis, int computed)
{
    static const struct {
        int control;
        uint32_t flag;
    } Edits[] = {{AXC_MINIMUM, AXIS_FIXED_MINIMUM}, {AXC_MAXIMUM, AXIS_FIXED_MAXIMUM}, {AXC_UNIT, AXIS_FIXED_UNIT}};
    // Must stay in the order of Edits, since one index is used for both.
    const double values[3] = {axis->minimum, axis->maximum, axis->majorUnit};
    for (int i = 0; i < 3; i++) {
        // Computed values appear even in disabled edits, so a user who then checks a "fixed" box
        // starts from the automatic limit instead of an empty field.
        int shown = computed || (axis->flags & Edits[i].flag);
        SetDlgItemTextWide(page, first + Edits[i].control, shown ? NumberToText(values[i], AXIS_DIGITS) : L"");
    }
}

// Runs at every activation because the type and the series may have been changed on other pages,
// which alters both the usable controls and the automatic scale.
static void ActivateAxesPage(HWND page)
{
    ChartRecord* chart = &ChartFormat.edit;
    SetDlgItemTextWide(page, IDC_CATEGORY_AXIS_FIRST,
                       LoadUiString(chart->type == CHART_SCATTER ? IDS_X_VALUE_AXIS : IDS_X_CATEGORY_AXIS));
    UpdateAxesControls(page);
    int withSeries = chart->seriesCount > 0;
    int valueComputed = withSeries && !IsPieLike(chart->type);
    int categoryComputed = withSeries && chart->type == CHART_SCATTER;
    SeriesData* data = withSeries ? ResolveSeriesData(chart) : NULL;
    // Without series data there is nothing to scale, so only the fixed limits are shown.
    if (!data) valueComputed = categoryComputed = 0;
    int n = 0;
    // Scaling has to come before ShowAxisLimits, which reads the limits from the chart copy's
    // axes.
    if (valueComputed) ScaleAxis(&n, chart, data, AXIS_VALUE);
    if (categoryComputed) ScaleAxis(&n, chart, data, AXIS_X);
    FreeSeriesData(chart, data);
    ShowAxisLimits(page, IDC_CATEGORY_AXIS_FIRST, &chart->categoryAxis, categoryComputed);
    ShowAxisLimits(page, IDC_VALUE_AXIS_FIRST, &chart->valueAxis, valueComputed);
}

// Only the numbers are read here, since the flags were stored at each click. The category axis
// goes first; if it is refused, the value axis is not read and the page stays.
static int LeaveAxesPage(HWND page)
{
    ChartAxis* axes[2] = {&ChartFormat.edit.categoryAxis, &ChartFormat.edit.valueAxis};
    for (int a = 0; a < 2; a++) {
        int first = a == 0 ? IDC_CATEGORY_AXIS_FIRST : IDC_VALUE_AXIS_FIRST;
        UINT refusal = (UINT)StoreAxisLimits(axes[a], ReadAxisValue(page, first + AXC_MINIMUM),
                                             ReadAxisValue(page, first + AXC_MAXIMUM),
                                             ReadAxisValue(page, first + AXC_UNIT));
        if (refusal) {
            ShowOwnedMessage(page, refusal, MB_OK);
            return 0;
        }
    }
    return 1;
}

INT_PTR CALLBACK ChartAxesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // The value axis has the same name for every type and is set once. The category axis's
        // name depends on the type, so ActivateAxesPage sets it, and the table's 0 text makes the
        // loop below skip it.
        SetDlgItemTextWide(page, IDC_VALUE_AXIS_FIRST, LoadUiString(IDS_Y_VALUE_AXIS));
        const ChartAxis* axes[2] = {&ChartFormat.edit.categoryAxis, &ChartFormat.edit.valueAxis};
        for (int a = 0; a < 2; a++) {
            int first = a == 0 ? IDC_CATEGORY_AXIS_FIRST : IDC_VALUE_AXIS_FIRST;
            for (const AxisCheckBox& box : AxisCheckBoxes) {
                if (box.text) SetDlgItemTextWide(page, first + box.control, LoadUiString(box.text));
                SetDlgItemCheck(page, first + box.control, (axes[a]->flags & box.flag) != 0);
            }
        }
        return TRUE;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        // The flags must be stored first, because UpdateAxesControls works from them and not from
        // the boxes.
        ReadAxisCheckBoxes(page);
        UpdateAxesControls(page);
        return TRUE;
    }
    INT_PTR answer = FALSE;
    if (message == WM_NOTIFY &&
        HandleChartPageNotify(page, lParam, CHART_PAGE_AXES, ActivateAxesPage, LeaveAxesPage, &answer))
        return answer;
    return FALSE;
}

// ---------------------------------------------------------------------------
// Legend page (710)
// ---------------------------------------------------------------------------

void EnableLegendPositions(HWND page)
{
    // Works from the copy and not from the check box, so a click must store legendShown before
    // calling this. It also serves as the page's activation handler.
    DlgItemEnableFlag shown = ChartFormat.edit.legendShown ? DLG_ITEM_ENABLED : DLG_ITEM_DISABLED;
    for (int id = IDC_LEGEND_POSITION_FIRST; id <= IDC_LEGEND_POSITION_LAST; id++) EnableDlgItem(page, id, shown);
}

static int LeaveLegendPage(HWND page)
{
    ChartRecord* chart = &ChartFormat.edit;
    // A hidden legend always stores position 0, so the earlier placement is not kept once the page
    // is left with the box clear.
    chart->legendPosition =
        chart->legendShown ? ReadCheckedRadio(page, IDC_LEGEND_POSITION_FIRST, LEGEND_POSITION_COUNT) : 0;
    return 1;
}

INT_PTR CALLBACK ChartLegendPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    ChartRecord* chart = &ChartFormat.edit;
    if (message == WM_INITDIALOG) {
        SetDlgItemTextWide(page, IDC_LEGEND_SHOWN, LoadUiString(IDS_LEGEND_SHOWN));
        SetDlgItemTextWide(page, IDC_LEGEND_PLACEMENT_LABEL, LoadUiString(IDS_LEGEND_PLACEMENT));
        SetPageTexts(page, IDC_LEGEND_POSITION_FIRST, IDS_LEGEND_POSITION_FIRST, LEGEND_POSITION_COUNT);
        SetDlgItemCheck(page, IDC_LEGEND_SHOWN, chart->legendShown != 0);
        int position = chart->legendPosition;
        if (position >= 0 && position < LEGEND_POSITION_COUNT)
            SetDlgItemCheck(page, IDC_LEGEND_POSITION_FIRST + position, 1);
        return TRUE;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        chart->legendShown = IsDlgItemChecked(page, IDC_LEGEND_SHOWN);
        EnableLegendPositions(page);
        return TRUE;
    }
    INT_PTR answer = FALSE;
    if (message == WM_NOTIFY &&
        HandleChartPageNotify(page, lParam, CHART_PAGE_LEGEND, EnableLegendPositions, LeaveLegendPage, &answer))
        return answer;
    return FALSE;
}

// ---------------------------------------------------------------------------
// The sheet and the command
// ---------------------------------------------------------------------------

// clang-format off
static const struct ChartPageEntry {
    // Rows must stand in the order of the page constants: the sheet numbers its pages by row,
    // while each page reports its own constant as lastPage, which is later used as the start row.
    // The tab titles are also taken by row, from consecutive string ids.
    int page;           // ChartFormatPage
    int templateId;
    DLGPROC procedure;
} ChartPages[CHART_PAGE_COUNT] = {
    // page                 template                    procedure
    {CHART_PAGE_TYPE,       IDD_CHART_TYPE_PAGE,        ChartTypePageProc},
    {CHART_PAGE_SERIES,     IDD_CHART_SERIES_PAGE,      ChartSeriesPageProc},
    {CHART_PAGE_TITLES,     IDD_CHART_TITLES_PAGE,      ChartTitlesPageProc},
    {CHART_PAGE_AXES,       IDD_CHART_AXES_PAGE,        ChartAxesPageProc},
    {CHART_PAGE_LEGEND,     IDD_CHART_LEGEND_PAGE,      ChartLegendPageProc},
};
// clang-format on

enum { CHART_SHEET_TEXT = 32 };

// Builds and runs a modal property sheet, returning PropertySheetW's result. `parameter` reaches
// each page through its PROPSHEETPAGEW's lParam. The arrays hold CHART_PAGE_COUNT pages, so a
// larger count is cut to that, and captions are cut to 31 characters plus the terminator.
int RunPropertySheetPages(HWND owner, UINT caption, UINT firstTitle, const PropertyPageEntry* pages, int count,
                          int startPage, LPARAM parameter)
{
    PROPSHEETPAGEW sheetPages[CHART_PAGE_COUNT];
    WCHAR titles[CHART_PAGE_COUNT][CHART_SHEET_TEXT];
    WCHAR captionText[CHART_SHEET_TEXT];
    if (count > CHART_PAGE_COUNT) count = CHART_PAGE_COUNT;
    lstrcpynW(captionText, LoadUiString(caption), CHART_SHEET_TEXT);
    for (int i = 0; i < count; i++) {
        lstrcpynW(titles[i], LoadUiString(firstTitle + (UINT)i), CHART_SHEET_TEXT);
        PROPSHEETPAGEW* page = &sheetPages[i];
        memset(page, 0, sizeof *page);
        page->dwSize = sizeof *page;
        // Without this flag the sheet would ignore pszTitle and take the tab's text from the
        // dialog template.
        page->dwFlags = PSP_USETITLE;
        page->hInstance = GetModuleHandleW(NULL);
        page->pszTemplate = MAKEINTRESOURCEW(pages[i].templateId);
        page->pfnDlgProc = pages[i].procedure;
        page->pszTitle = titles[i];
        page->lParam = parameter;
    }
    PROPSHEETHEADERW header = {};
    header.dwSize = sizeof header;
    // PSH_PROPSHEETPAGE says that ppsp is an array of page structures and not of handles.
    // PSH_NOAPPLYNOW removes the Apply button, leaving OK as the way to accept.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.hwndParent = owner;
    header.hInstance = GetModuleHandleW(NULL);
    header.pszCaption = captionText;
    header.nPages = (UINT)count;
    // A start page outside the range falls back to the first page.
    header.nStartPage = startPage >= 0 && startPage < count ? (UINT)startPage : 0;
    header.ppsp = sheetPages;
    // A message that the sheet's loop dispatches must not free the workbook it works on.
    HoldOpenWorkbooks();
    // Returns only when the sheet has closed, so the page and title buffers on this stack frame
    // live as long as the sheet needs them.
    INT_PTR result = PropertySheetW(&header);
    ReleaseOpenWorkbooks();
    return (int)result;
}

int RunChartFormatSheet()
{
    PropertyPageEntry pages[CHART_PAGE_COUNT];
    for (int i = 0; i < CHART_PAGE_COUNT; i++) pages[i] = {ChartPages[i].templateId, ChartPages[i].procedure};
    // Cleared before each run, or an earlier OK would make a cancelled sheet look accepted. The
    // answer comes from this flag and not from PropertySheetW's result, so a sheet that fails to
    // open counts as cancelled.
    ChartFormat.applied = 0;
    RunPropertySheetPages(MainChildWindows.main, IDS_CHART_FORMAT_CAPTION, IDS_CHART_PAGE_FIRST, pages,
                          CHART_PAGE_COUNT, ChartFormat.lastPage, 0);
    return ChartFormat.applied ? 1 : 0;
}

// Returns a pointer into the sheet's own storage, which the caller must not keep across anything
// that may change the workbook. *objectIndex is the selected object's index on a worksheet, and -1
// for a chart sheet or when NULL is returned.
ChartRecord* FindEditableChart(int* objectIndex)
{
    *objectIndex = -1;
    Sheet* sheet = ActiveSheet();
    if (!sheet) return NULL;
    if (sheet->kind == SK_CHART) return &sheet->chart;
    if (sheet->kind != SK_WORKSHEET) return NULL;
    int selected = sheet->grid.selectedObject;
    // Covers both no selection (a negative index) and an index past the end of the objects.
    if (selected < 0 || selected >= sheet->grid.objectCount) return NULL;
    DrawingObject* object = &sheet->grid.objects[selected];
    if (object->type != OT_CHART) return NULL;
    *objectIndex = selected;
    return &object->chart;
}

// Cuts the current workbook's font list back to its first fontCount entries, deleting the GDI
// fonts of the rest. With 12 given and 14 present, entries 12 and 13 go and the count returns to
// 12. No record that stays in use may refer to the dropped entries.
void DropFontsAddedSince(int fontCount)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return;
    for (int i = fontCount; i < book->fontCount; i++) {
        FontRecord* font = &book->fonts[i];
        if (font->screenFont) DeleteObject(font->screenFont);
        if (font->printerFont) DeleteObject(font->printerFont);
        font->screenFont = NULL;
        font->printerFont = NULL;
    }
    if (fontCount < book->fontCount) book->fontCount = fontCount;
}

void EditChart()
{
    int objectIndex = -1;
    ChartRecord* chart = FindEditableChart(&objectIndex);
    Workbook* book = CurrentWorkbook();
    if (!chart || !book) return;
    // If the copy can't be made, the sheet is not shown and the chart stays untouched.
    if (!CopyChartRecord(&ChartFormat.edit, chart)) return;
    // Taken before the sheet runs, so that cancelling can tell the fonts added by the pages from
    // those already there.
    ChartFormat.fontCount = book->fontCount;
    int accepted = RunChartFormatSheet();
    // The sheet's loop may have let the workbook change under it: find the chart again.
    int objectAgain = -1;
    ChartRecord* target = FindEditableChart(&objectAgain);
    // Both the address and the index must match; otherwise the edits are dropped rather than
    // written into a different chart.
    if (!accepted || target != chart || objectAgain != objectIndex) {
        FreeChartRecord(&ChartFormat.edit);
        // The shared record outlives this call, so it must not keep pointers to what was just
        // freed.
        memset(&ChartFormat.edit, 0, sizeof ChartFormat.edit);
        // The label fonts the series pages added belong to the discarded copy alone.
        DropFontsAddedSince(ChartFormat.fontCount);
        return;
    }
    // The old contents are freed first, since the assignment below overwrites the only pointers to
    // them. That assignment hands over the copy's allocations, and clearing the copy afterwards
    // leaves the chart as their single owner.
    FreeChartRecord(chart);
    *chart = ChartFormat.edit;
    memset(&ChartFormat.edit, 0, sizeof ChartFormat.edit);
    // An embedded chart needs only its own object redrawn; a chart sheet fills the whole area.
    if (objectIndex >= 0) RedrawObject(objectIndex);
    else InvalidateGridArea();
    book->modified = 1;
}
