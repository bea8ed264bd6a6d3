// The Format Cells command and its property sheet: CmdFormatCells gathers the
// selection's common format, runs the sheet (BuildFormatCellsSheet,
// RunFormatCellsSheet) and applies what the pages changed; CanFormatCells is
// the test the menu greys the item by. FormatCellsSettings keeps the start page.
#include "commands/commands.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "workbook/services.h"
#include "workbook/workbooks.h"

#include "resources/resource_ids.h"

FormatCellsSettingsRecord FormatCellsSettings = {FORMAT_PAGE_NUMBER, 0};

// The six pages in the order of the full sheet.
// clang-format off
static const struct FormatPageEntry {
    int page;           // FormatCellsPage
    int templateId;
    DLGPROC procedure;
    int restricted;     // also in the restricted sheet
} FormatPages[FORMAT_PAGE_COUNT] = {
    // page                     template                procedure           restricted
    {FORMAT_PAGE_NUMBER,        IDD_NUMBER_PAGE,        NumberPageProc,     0},
    {FORMAT_PAGE_ALIGNMENT,     IDD_ALIGNMENT_PAGE,     AlignmentPageProc,  0},
    {FORMAT_PAGE_FONT,          IDD_FONT_PAGE,          FontPageProc,       1},
    {FORMAT_PAGE_BORDER,        IDD_BORDER_PAGE,        BorderPageProc,     1},
    {FORMAT_PAGE_PATTERNS,      IDD_PATTERNS_PAGE,      PatternsPageProc,   1},
    {FORMAT_PAGE_PROTECTION,    IDD_PROTECTION_PAGE,    ProtectionPageProc, 0},
};
// clang-format on

void BuildFormatCellsSheet(HWND owner, FormatCellsState* state, FormatCellsSheet* sheet)
{
    memset(sheet, 0, sizeof *sheet);
    lstrcpynW(sheet->caption, LoadUiString(IDS_FORMAT_CELLS_CAPTION), FORMAT_SHEET_TEXT);
    int count = 0;
    for (const FormatPageEntry& entry : FormatPages) {
        if (state->restricted && !entry.restricted) continue;
        lstrcpynW(sheet->titles[count], LoadUiString(IDS_FORMAT_PAGE_FIRST + entry.page), FORMAT_SHEET_TEXT);
        PROPSHEETPAGEW* page = &sheet->pages[count];
        page->dwSize = sizeof *page;
        page->dwFlags = PSP_USETITLE;
        page->hInstance = GetModuleHandleW(NULL);
        page->pszTemplate = MAKEINTRESOURCEW(entry.templateId);
        page->pfnDlgProc = entry.procedure;
        page->pszTitle = sheet->titles[count];
        page->lParam = (LPARAM)state;
        count++;
    }
    PROPSHEETHEADERW* header = &sheet->header;
    header->dwSize = sizeof *header;
    header->dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header->hwndParent = owner;
    header->hInstance = GetModuleHandleW(NULL);
    header->pszCaption = sheet->caption;
    header->nPages = (UINT)count;
    // The remembered index is that of the full sheet, used as it stands.
    header->nStartPage = FormatCellsSettings.startPage < count ? (UINT)FormatCellsSettings.startPage : 0;
    header->ppsp = sheet->pages;
}

int RunFormatCellsSheet(HWND owner, FormatCellsState* state)
{
    static FormatCellsSheet sheet;  // one sheet at a time; too large for the stack of a command
    BuildFormatCellsSheet(owner, state, &sheet);
    FormatCellsSettings.applied = 0;
    // A message that the sheet's loop dispatches must not free the workbook it works on.
    HoldOpenWorkbooks();
    INT_PTR result = PropertySheetW(&sheet.header);
    ReleaseOpenWorkbooks();
    return result >= 0 && FormatCellsSettings.applied;
}

int CanFormatCells()
{
    const Sheet* sheet = ActiveSheet();
    if (!sheet) return 0;
    if (sheet->kind == SK_CHART) return 1;
    return (sheet->grid.viewFlags & SVF_PROTECTED) == 0;
}

void CmdFormatCells(WPARAM command)
{
    (void)command;
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    if (!book || !sheet || !CanFormatCells()) return;
    // Charts and the other drawing objects have format sheets of their own.
    int chartObject = -1;
    if (FindEditableChart(&chartObject)) {
        EditChart();
        return;
    }
    if (sheet->kind == SK_WORKSHEET && sheet->grid.selectedObject >= 0) {
        EditDrawingObject();
        return;
    }
    FormatCellsState state;
    GatherFormatCellsState(book->activeSheet, &sheet->grid.selection, &state);
    if (!RunFormatCellsSheet(MainChildWindows.main, &state)) return;
    FormatChange change;
    BuildFormatChange(&state, &change);
    ApplyFormatChange(&change);
}
