// The Edit menu's Undo item text for the undo stack as it stands.
#include "window/window.h"
#include "workbook/workbook.h"
#include "workbook/memory.h"
#include "workbook/cell_blocks.h"

#include <wchar.h>

#include "resources/resource_ids.h"

WCHAR* FormatUndoMenuLabel(WCHAR* out, int capacity)
{
    WCHAR word[64];
    wcsncpy(word, LoadUiString(IDS_UNDO), 63);
    word[63] = 0;
    if (UndoStack.count > 0) {
        const WCHAR* name = GetUndoTypeName(UndoStack.records[UndoStack.count - 1].type);
        swprintf(out, (size_t)capacity, L"%ls %ls\tCtrl+Z", word, name);
    } else {
        swprintf(out, (size_t)capacity, L"%ls\tCtrl+Z", word);
    }
    return out;
}
