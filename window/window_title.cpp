// The main window's title, the view's side of the model's UpdateMainTitle:
// UpdateMainWindowTitle.
#include "window/hyperlinks.h"
#include "workbook/memory.h"
#include "workbook/workbooks.h"
#include "resources/resource_ids.h"

#include <wchar.h>

// Puts the application caption into the main window's title, followed by a dash and the current
// workbook's file name when there is one; without a main window it does nothing.
void UpdateMainWindowTitle()
{
    if (!MainChildWindows.main) return;
    WCHAR title[2 * MAX_PATH];
    lstrcpynW(title, LoadUiString(IDS_APP_CAPTION), 64);
    const Workbook* book = CurrentWorkbook();
    if (book) {
        size_t used = wcslen(title);
        // The limit of 4 counts the terminator, so three characters are added.
        lstrcpynW(title + used, L" - ", 4);
        lstrcpynW(title + used + 3, GetFileNamePart(book->path ? book->path : L""), (int)(2 * MAX_PATH - used - 3));
    }
    SetWindowTextWide(MainChildWindows.main, title);
}
