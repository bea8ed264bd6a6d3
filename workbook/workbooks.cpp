// The open-workbook list, creation of workbooks and sheets with their defaults,
// lookup of sheets by name and the repair of precedents when sheets come and go.
// Sheets are addressed by index; inserting or deleting one renumbers name
// scopes, macro frames and precedent lists.
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/cell_blocks.h"
#include "workbook/number_formats.h"
#include "workbook/recalculation.h"
#include "workbook/drawing_objects.h"
#include "workbook/services.h"
#include "workbook/formulas.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "resources/resource_ids.h"

OpenWorkbookList OpenWorkbooks;
MacroStackRecord MacroStack;

const COLORREF DefaultPalette[64] = {
    // index 0-7 repeat 8-15
    RGB(0x00, 0x00, 0x00), RGB(0xFF, 0xFF, 0xFF), RGB(0xFF, 0x00, 0x00), RGB(0x00, 0xFF, 0x00),
    RGB(0x00, 0x00, 0xFF), RGB(0xFF, 0xFF, 0x00), RGB(0xFF, 0x00, 0xFF), RGB(0x00, 0xFF, 0xFF),
    // 8-15
    RGB(0x00, 0x00, 0x00), RGB(0xFF, 0xFF, 0xFF), RGB(0xFF, 0x00, 0x00), RGB(0x00, 0xFF, 0x00),
    RGB(0x00, 0x00, 0xFF), RGB(0xFF, 0xFF, 0x00), RGB(0xFF, 0x00, 0xFF), RGB(0x00, 0xFF, 0xFF),
    // 16-23
    RGB(0x80, 0x00, 0x00), RGB(0x00, 0x80, 0x00), RGB(0x00, 0x00, 0x80), RGB(0x80, 0x80, 0x00),
    RGB(0x80, 0x00, 0x80), RGB(0x00, 0x80, 0x80), RGB(0xC0, 0xC0, 0xC0), RGB(0x80, 0x80, 0x80),
    // 24-31
    RGB(0x99, 0x99, 0xFF), RGB(0x99, 0x33, 0x66), RGB(0xFF, 0xFF, 0xCC), RGB(0xCC, 0xFF, 0xFF),
    RGB(0x66, 0x00, 0x66), RGB(0xFF, 0x80, 0x80), RGB(0x00, 0x66, 0xCC), RGB(0xCC, 0xCC, 0xFF),
    // 32-39
    RGB(0x00, 0x00, 0x80), RGB(0xFF, 0x00, 0xFF), RGB(0xFF, 0xFF, 0x00), RGB(0x00, 0xFF, 0xFF),
    RGB(0x80, 0x00, 0x80), RGB(0x80, 0x00, 0x00), RGB(0x00, 0x80, 0x80), RGB(0x00, 0x00, 0xFF),
    // 40-47
    RGB(0x00, 0xCC, 0xFF), RGB(0xCC, 0xFF, 0xFF), RGB(0xCC, 0xFF, 0xCC), RGB(0xFF, 0xFF, 0x99),
    RGB(0x99, 0xCC, 0xFF), RGB(0xFF, 0x99, 0xCC), RGB(0xCC, 0x99, 0xFF), RGB(0xFF, 0xCC, 0x99),
    // 48-55
    RGB(0x33, 0x66, 0xFF), RGB(0x33, 0xCC, 0xCC), RGB(0x99, 0xCC, 0x00), RGB(0xFF, 0xCC, 0x00),
    RGB(0xFF, 0x99, 0x00), RGB(0xFF, 0x66, 0x00), RGB(0x66, 0x66, 0x99), RGB(0x96, 0x96, 0x96),
    // 56-63
    RGB(0x00, 0x33, 0x66), RGB(0x33, 0x99, 0x66), RGB(0x00, 0x33, 0x00), RGB(0x33, 0x33, 0x00),
    RGB(0x99, 0x33, 0x00), RGB(0x99, 0x33, 0x66), RGB(0x33, 0x33, 0x99), RGB(0x33, 0x33, 0x33),
};

// The built-in styles of a new workbook, in table order.
static const StyleEntry DefaultStyles[6] = {
    // XF (bit 15 built-in)  style id  outline
    {16 | 0x8000, 3, 0xFF},     // Comma
    {17 | 0x8000, 6, 0xFF},     // Comma [0]
    {18 | 0x8000, 4, 0xFF},     // Currency
    {19 | 0x8000, 7, 0xFF},     // Currency [0]
    {0 | 0x8000, 0, 0xFF},      // Normal
    {20 | 0x8000, 5, 0xFF},     // Percent
};

Workbook* CurrentWorkbook()
{
    if (OpenWorkbooks.count <= 0 || OpenWorkbooks.current < 0 || OpenWorkbooks.current >= OpenWorkbooks.count)
        return NULL;
    return &OpenWorkbooks.books[OpenWorkbooks.current];
}

Sheet* ActiveSheet()
{
    Workbook* book = CurrentWorkbook();
    if (!book || book->activeSheet < 0 || book->activeSheet >= book->sheetCount) return NULL;
    return book->sheets[book->activeSheet];
}

static int EqualNoCase(const WCHAR* a, const WCHAR* b)
{
    while (*a && FoldToLower(*a) == FoldToLower(*b)) {
        a++;
        b++;
    }
    return FoldToLower(*a) == FoldToLower(*b);
}

int ContainsTextNoCase(const WCHAR* text, const WCHAR* pattern)
{
    if (!text || !pattern) return 0;
    if (!*pattern) return 1;
    for (; *text; text++) {
        const WCHAR* t = text;
        const WCHAR* p = pattern;
        while (*t && *p && FoldToLower(*t) == FoldToLower(*p)) {
            t++;
            p++;
        }
        if (!*p) return 1;
    }
    return 0;
}

int FindSheetByName(const WCHAR* name)
{
    Workbook* book = CurrentWorkbook();
    if (!book || !name) return -1;
    for (int i = 0; i < book->sheetCount; i++) {
        if (book->sheets[i] && EqualNoCase(book->sheets[i]->name, name)) return i;
    }
    return -1;
}

// Text metrics of the main window's default font (the screen's when there is no window).
static void GetDefaultFontMetrics(TEXTMETRICW* metrics, int* pixelsPerInchY)
{
    HDC dc = GetDC(MainChildWindows.main);
    GetTextMetricsW(dc, metrics);
    *pixelsPerInchY = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(MainChildWindows.main, dc);
}

int ComputeDefaultFontHeight(int charHeight, int internalLeading, int pixelsPerInchY)
{
    if (pixelsPerInchY <= 0) pixelsPerInchY = 96;
    int h = (charHeight - internalLeading) * 1440 / pixelsPerInchY;
    return (h + 10) / 20 * 20;
}

// The four identical fonts of a new workbook; 1, or 0 after the box.
static int AddDefaultFonts(Workbook* book)
{
    TEXTMETRICW metrics;
    int ppi;
    GetDefaultFontMetrics(&metrics, &ppi);
    if (!AllocZeroed(&book->fonts, 4 * sizeof(FontRecord))) return 0;
    for (int i = 0; i < 4; i++) {
        FontRecord* font = &book->fonts[i];
        font->height = (uint16_t)ComputeDefaultFontHeight(metrics.tmHeight, metrics.tmInternalLeading, ppi);
        font->colour = 0x7FFF;
        font->weight = 400;
        // The metrics' flags say "variable pitch" by a set bit 0, which a font
        // description reads as a pitch of its own: the family is kept and the
        // pitch written the way a font is asked for (as a font read from a file is).
        font->pitchAndFamily = (uint8_t)((metrics.tmPitchAndFamily & 0xF0) |
                                         (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH ? VARIABLE_PITCH : FIXED_PITCH));
        font->charSet = metrics.tmCharSet;
        wcscpy(font->face, L"Arial");
    }
    book->fontCount = 4;
    return 1;
}

// The 21 cell formats of a new workbook; 1, or 0 after the box.
static int AddDefaultCellFormats(Workbook* book)
{
    if (!AllocZeroed(&book->xfs, 21 * sizeof(XfRecord))) return 0;
    for (int i = 0; i < 21; i++) {
        XfRecord* xf = &book->xfs[i];
        xf->flags = 0x01;                   // locked
        if (i != 15) xf->flags |= 0x04;     // style XF, except the default cell format
        xf->verticalAlign = 2;
        xf->patternColour = 64;
        xf->backgroundColour = 65;
        if (i == 1 || i == 2 || (i >= 16 && i <= 20)) xf->font = 1;
        else if (i == 3 || i == 4) xf->font = 2;
    }
    book->xfs[16].numberFormat = 43;
    book->xfs[17].numberFormat = 41;
    book->xfs[18].numberFormat = 44;
    book->xfs[19].numberFormat = 42;
    book->xfs[20].numberFormat = 9;
    book->xfCount = 21;
    return 1;
}

static int AddDefaultStyles(Workbook* book)
{
    if (!AllocOrComplain(&book->styles, sizeof DefaultStyles)) return 0;
    memcpy(book->styles, DefaultStyles, sizeof DefaultStyles);
    book->styleCount = 6;
    return 1;
}

// The next "Book%d" into *path; 1, or 0 after the box.
WorkbookHoldRecord WorkbookHold;

void HoldOpenWorkbooks()
{
    WorkbookHold.depth++;
}

void ReleaseOpenWorkbooks()
{
    if (WorkbookHold.depth > 0) WorkbookHold.depth--;
    if (WorkbookHold.depth > 0) return;
    HWND main = MainChildWindows.main;
    for (int i = 0; main && i < WorkbookHold.keptCount; i++) {
        const KeptMessage& kept = WorkbookHold.kept[i];
        PostMessageW(main, kept.message, kept.wParam, kept.lParam);
    }
    // The close goes last, so that what was asked before it is done first.
    if (main && WorkbookHold.closeKept) PostMessageW(main, WM_CLOSE, 0, 0);
    WorkbookHold.keptCount = 0;
    WorkbookHold.closeKept = 0;
}

int OpenWorkbooksHeld()
{
    return WorkbookHold.depth > 0;
}

int KeepBackMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        WorkbookHold.closeKept = 1;
        return 1;
    }
    if (WorkbookHold.keptCount == KEPT_MESSAGE_CAPACITY) return 0;
    WorkbookHold.kept[WorkbookHold.keptCount++] = {message, wParam, lParam};
    return 1;
}

static int MakeDefaultBookName(WCHAR** path)
{
    WCHAR name[32];
    OpenWorkbooks.lastDefaultName++;
    swprintf(name, 32, L"Book%d", OpenWorkbooks.lastDefaultName);
    return DupString(path, name);
}

int CreateWorkbook(const WCHAR* path)
{
    Workbook* grown = OpenWorkbooks.books;
    if (!ReallocOrComplain(&grown, (size_t)(OpenWorkbooks.count + 1) * sizeof(Workbook))) return 0;
    OpenWorkbooks.books = grown;

    RunActivationMacro(1);
    int previous = OpenWorkbooks.current;
    OpenWorkbooks.current = OpenWorkbooks.count;
    OpenWorkbooks.count++;
    if (OpenWorkbooks.count == 1) EnableToolbarCommand(CMD_SAVE, 1);

    Workbook* book = &OpenWorkbooks.books[OpenWorkbooks.current];
    memset(book, 0, sizeof *book);
    int ok = path ? DupString(&book->path, path) : MakeDefaultBookName(&book->path);
    if (ok) {
        book->fileCodePage = (uint16_t)GetACP();
        book->conversionCodePage = book->fileCodePage;
        memcpy(book->palette, DefaultPalette, sizeof DefaultPalette);
        ok = AddBuiltinNumberFormats(book) && AddDefaultCellFormats(book) && AddDefaultStyles(book) &&
             AddDefaultFonts(book);
    }
    if (ok) {
        book->vScrollShown = book->hScrollShown = book->tabsShown = 1;
        ok = InsertSheet(0, NULL, SK_WORKSHEET, SHEET_NO_UNDO);
    }
    if (!ok) {
        FreeWorkbook();
        OpenWorkbooks.count--;
        if (OpenWorkbooks.count == 0) EnableToolbarCommand(CMD_SAVE, 0);
        OpenWorkbooks.current = previous;
        return 0;
    }
    CreateTabFont();
    if (!path) RefreshAfterBookSwitch();
    return 1;
}

void CreateTabFont()
{
    Workbook* book = CurrentWorkbook();
    if (!book) return;
    DeleteGdiObject((HGDIOBJ*)&book->tabFont);
    TEXTMETRICW metrics;
    int ppi;
    GetDefaultFontMetrics(&metrics, &ppi);
    LOGFONTA lf;
    memset(&lf, 0, sizeof lf);
    lf.lfHeight = -(metrics.tmHeight - metrics.tmInternalLeading);
    lf.lfWeight = 400;
    if (book->fontCount > 0) {
        lf.lfCharSet = book->fonts[0].charSet;
        lf.lfPitchAndFamily = book->fonts[0].pitchAndFamily;
        WideCharToMultiByte(book->conversionCodePage, 0, book->fonts[0].face, -1, lf.lfFaceName,
                            LF_FACESIZE, NULL, NULL);
        lf.lfFaceName[LF_FACESIZE - 1] = 0;
    }
    book->tabFont = CreateFontIndirectA(&lf);
}

void InitSheet(int kind, int visibility)
{
    Sheet* sheet = ActiveSheet();
    if (!sheet) return;
    // The index files cells by sheet index and only those of worksheets.
    DropDependentsIndex(CurrentWorkbook());
    memset(sheet->name, 0, sizeof sheet->name);
    sheet->visibility = visibility;
    sheet->bofVersion = 0;
    sheet->kind = kind;
    sheet->zoom = 100;
    sheet->tabColour = 0;
    memset(&sheet->activateMacro, 0, sizeof sheet->activateMacro);
    memset(&sheet->deactivateMacro, 0, sizeof sheet->deactivateMacro);
    if (kind == SK_CHART) {
        InitChartRecord(&sheet->chart);
        return;
    }
    memset(&sheet->grid, 0, sizeof sheet->grid);
    sheet->grid.viewFlags = SVF_STANDARD_WIDTH | SVF_STANDARD_HEIGHT | SVF_GRIDLINES | SVF_HEADERS;
    if (kind != SK_WORKSHEET) sheet->grid.viewFlags |= SVF_SHOW_FORMULAS;
    sheet->grid.selectedObject = -1;
    sheet->grid.listArrowObject = -1;
    sheet->grid.promptRule = -1;
}

// The first free "Sheet%d", "Chart%d" or "Macro%d" into name.
static void MakeDefaultSheetName(int kind, WCHAR name[32])
{
    const WCHAR* pattern = kind == SK_WORKSHEET ? L"Sheet%d" : kind == SK_CHART ? L"Chart%d" : L"Macro%d";
    for (int n = 1;; n++) {
        swprintf(name, 32, pattern, n);
        if (FindSheetByName(name) < 0) return;
    }
}

int InsertSheet(int position, const WCHAR* name, int kind, SheetUndoFlag undo)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return 0;
    if (book->sheetCount >= MAX_SHEETS) {
        ShowMessage(IDS_NO_ROOM_TO_INSERT, MB_OK);
        return 0;
    }
    if (position < 0) position = 0;
    if (position > book->sheetCount) position = book->sheetCount;
    Sheet** grown = book->sheets;
    if (!ReallocOrComplain(&grown, (size_t)(book->sheetCount + 1) * sizeof(Sheet*))) return 0;
    book->sheets = grown;
    Sheet* sheet;
    if (!AllocZeroed(&sheet, sizeof(Sheet))) return 0;

    memmove(&book->sheets[position + 1], &book->sheets[position],
            (size_t)(book->sheetCount - position) * sizeof(Sheet*));
    book->sheets[position] = sheet;
    book->sheetCount++;
    book->activeSheet = position;
    InitSheet(kind, 0);

    if (name) {
        wcsncpy(sheet->name, name, 31);
        sheet->name[31] = 0;
    } else {
        WCHAR made[32];
        MakeDefaultSheetName(kind, made);
        wcscpy(sheet->name, made);
    }
    for (int i = 0; i < book->nameCount; i++) {
        if (book->names[i].scope > position) book->names[i].scope++;
    }
    // Every kind of sheet moves the ones after it along, so precedents on
    // those are renumbered whatever the new sheet is.
    FixFormulasForSheetChange(SHEET_INSERTED, sheet->name, position);
    for (int i = 0; i < MacroStack.depth; i++) {
        if (MacroStack.frames[i].sheet >= position) MacroStack.frames[i].sheet++;
    }
    RefreshFormulaBar();
    LayoutMainWindow();
    ScrollSheetTabsToActive();
    if (undo == SHEET_PUSH_UNDO) {
        PushSheetInsertUndo(position, kind);
        book->modified = 1;
    }
    return 1;
}

// 1 when the text may hold a reference over a range of sheets.
static int HoldsSheetSpan(const WCHAR* text)
{
    const WCHAR* bang = wcschr(text, L'!');
    return bang && wmemchr(text, L':', (size_t)(bang - text)) != NULL;
}

// Renumbers or removes the precedents of one formula cell; returns 1 when
// the cell needs its value computed again.
static int FixCellPrecedents(int sheet, Cell* cell, SheetChangeKind change, const WCHAR* name, int index)
{
    if (change == SHEET_INSERTED) {
        // A reference over a range of sheets may now take in the new one.
        if (ContainsTextNoCase(cell->inputText, name) || HoldsSheetSpan(cell->inputText)) {
            ScanFormulaPrecedents(sheet, cell);
            return 1;
        }
        for (int i = 0; i < cell->precedentCount; i++) {
            if (cell->precedents[i].sheet >= index) cell->precedents[i].sheet++;
        }
        IndexCellDependents(sheet, cell);
        return 0;
    }
    int removed = 0, kept = 0;
    for (int i = 0; i < cell->precedentCount; i++) {
        SheetRange p = cell->precedents[i];
        if (p.sheet == index) {
            removed = 1;
            continue;
        }
        if (p.sheet > index) p.sheet--;
        cell->precedents[kept++] = p;
    }
    cell->precedentCount = kept;
    IndexCellDependents(sheet, cell);
    return removed;
}

void NarrowSheetSpansForDeletion(int deleted, RewrittenTexts* kept)
{
    Workbook* book = CurrentWorkbook();
    for (int s = 0; book && s < book->sheetCount; s++) {
        Sheet* sheet = book->sheets[s];
        if (!sheet || (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO)) continue;
        for (int c = 0; c < sheet->grid.cells.count; c++) {
            Cell* cell = (Cell*)sheet->grid.cells.items[c];
            if (!cell->inputText || !HoldsSheetSpan(cell->inputText)) continue;
            WCHAR* narrowed = RewriteFormulaRefs(REWRITE_SHEET_DELETED, s, cell->inputText, NULL, deleted, 0,
                                                 REWRITE_KEEP_SHEETS);
            // Without memory the text stays as it was.
            if (!narrowed || narrowed == cell->inputText) continue;
            DropFormulaProgram(cell);
            KeepRewrittenText(kept, RewrittenPlace(REWRITTEN_CELL, s, cell->row, cell->column, 0), cell->inputText);
            cell->inputText = narrowed;
        }
    }
}

int FixFormulasForSheetChange(SheetChangeKind change, const WCHAR* name, int index)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return 1;
    // Sheets were renumbered: the index is built afresh when first needed,
    // from the lists as they stand then, and kept in step from there on.
    DropDependentsIndex(book);
    long failures = CountAllocationFailures();
    int marking = 1;    // cleared when a dependents walk fails: everything is marked at the end
    for (int s = 0; s < book->sheetCount; s++) {
        Sheet* sheet = book->sheets[s];
        if (!sheet || (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO)) continue;
        SortedVector* cells = &sheet->grid.cells;
        for (int c = 0; c < cells->count; c++) {
            Cell* cell = (Cell*)cells->items[c];
            if (!cell->inputText) continue;
            if (FixCellPrecedents(s, cell, change, name, index) && cell->state != CS_DIRTY && marking)
                marking = InvalidateDependents(s, cell, MARK_SELF);
        }
    }
    if (!marking) InvalidateAllFormulas();
    return failures == CountAllocationFailures();
}

void SwitchWorkbook(int index)
{
    if (index < 0 || index >= OpenWorkbooks.count || index == OpenWorkbooks.current) return;
    RunActivationMacro(1);
    OpenWorkbooks.current = index;
    RefreshAfterBookSwitch();
}

void ActivateSheet(int sheet)
{
    Workbook* book = CurrentWorkbook();
    if (!book || sheet < 0 || sheet >= book->sheetCount) return;
    // An entry typed on the sheet being left is committed there first, or the
    // sheet stays when the commit is refused.
    if (EditMode != EDIT_NONE && !FinishCellEntry()) return;
    if (sheet != book->activeSheet) {
        RunActivationMacro(1);
        book->activeSheet = sheet;
        RunActivationMacro(0);
    }
    LayoutMainWindow();
    RefreshFormulaBar();
    ScrollSheetTabsToActive();
}
