// Following a cell's hyperlink: the file it names is opened (or made
// current) and the cells it refers to are selected. FollowHyperlink. The
// texts are copied before anything opens or closes, since a workbook that
// closes takes its hyperlinks with it.
#include "window/hyperlinks.h"
#include "window/selection.h"
#include "workbook/workbook.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/cells.h"

#include <string.h>
#include <wchar.h>

#include "resources/resource_ids.h"

// The link's own text in a box captioned "Invalid link".
static void ShowInvalidLink(const WCHAR* text)
{
    WCHAR caption[64];
    lstrcpynW(caption, LoadUiString(IDS_INVALID_LINK), 64);
    ShowMessageText(text, caption, MB_OK);
}

// The target's file part made absolute against the current workbook's folder
// (when it holds no ":"), with each "\.\" shortened to "\"; a new text in
// *out: 1, or 0 after the out-of-memory box.
static int MakeLinkPath(const WCHAR* file, int length, WCHAR** out)
{
    const Workbook* book = CurrentWorkbook();
    const WCHAR* path = book && book->path ? book->path : L"";
    int folder = 0;
    if (!wmemchr(file, L':', (size_t)length)) folder = (int)(GetFileNamePart(path) - path);
    WCHAR* joined;
    if (!AllocOrComplain(&joined, (size_t)(folder + length + 1) * sizeof(WCHAR))) return 0;
    wmemcpy(joined, path, (size_t)folder);
    wmemcpy(joined + folder, file, (size_t)length);
    joined[folder + length] = 0;
    for (WCHAR* dot; (dot = wcsstr(joined, L"\\.\\")) != NULL;) memmove(dot, dot + 2, (wcslen(dot + 2) + 1) * sizeof(WCHAR));
    *out = joined;
    return 1;
}

// Selects the reference in the current workbook, activating its sheet, and
// scrolls it into view; "Invalid link" when it names no cells.
static void SelectLinkReference(const WCHAR* reference)
{
    Workbook* book = CurrentWorkbook();
    SheetRange range;
    if (!book || !ResolveRangeText(reference, &range, REF_A1, book->activeSheet) || range.sheet < 0 ||
        range.sheet >= book->sheetCount || !SheetGrid(range.sheet)) {
        ShowInvalidLink(reference);
        return;
    }
    if (range.sheet != book->activeSheet) ActivateSheet(range.sheet);
    CellAddress first = {(uint16_t)range.range.firstRow, (uint8_t)range.range.firstColumn};
    SetSelection(SheetGrid(range.sheet), &range.range, &first, SELECT_SCROLL);
}

int FollowHyperlink(const GridBody* grid, int row, int column)
{
    const WCHAR* found = NULL;
    for (int i = 0; grid && i < grid->hyperlinkCount; i++) {
        if (grid->hyperlinks[i].row == row && grid->hyperlinks[i].column == column) {
            found = grid->hyperlinks[i].target;
            break;
        }
    }
    if (!found) return 0;
    WCHAR* target;
    if (!DupString(&target, found)) return 0;
    const WCHAR* file = target;
    int fileLength = (int)wcslen(target);
    const WCHAR* reference = L"";
    if (target[0] == L'[') {
        const WCHAR* close = wcschr(target, L']');
        if (!close) {
            ShowInvalidLink(target);
            FreeAndNull(&target);
            return 0;
        }
        file = target + 1;
        fileLength = (int)(close - file);
        reference = close + 1;
    }
    WCHAR* path = NULL;
    WCHAR* earlierPath = NULL;
    int earlier = OpenWorkbooks.current;
    const Workbook* before = CurrentWorkbook();
    int earlierModified = before ? before->modified : 1;
    int opened = MakeLinkPath(file, fileLength, &path) && (!before || DupString(&earlierPath, before->path)) &&
                 OpenWorkbookFile(path, RECENT_FILE_ADD);
    if (opened && !earlierModified && earlierPath) {
        // The earlier workbook goes when it is untouched, still open and no longer current.
        if (earlier >= 0 && earlier < OpenWorkbooks.count && earlier != OpenWorkbooks.current &&
            OpenWorkbooks.books[earlier].path && wcscmp(OpenWorkbooks.books[earlier].path, earlierPath) == 0) {
            RemoveOpenWorkbook(earlier);
        }
    }
    if (opened && reference[0]) SelectLinkReference(reference);
    FreeAndNull(&earlierPath);
    FreeAndNull(&path);
    FreeAndNull(&target);
    return opened;
}
