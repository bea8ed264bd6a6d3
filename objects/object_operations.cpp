// Screen invalidation of cell ranges and objects of the active sheet.
// Until the main window lays out its panes, a change invalidates the whole
// client area; the watcher lets tests see exactly what was asked for.
#include "../workbook/workbook.h"

InvalidationWatcher InvalidationHook;

void InvalidateRange(const CellRange* range, RangeGrowFlag grow)
{
    (void)grow;
    if (InvalidationHook) InvalidationHook(range, -1);
    if (MainChildWindows.main) InvalidateRect(MainChildWindows.main, NULL, FALSE);
}

void RedrawObject(int index)
{
    if (InvalidationHook) InvalidationHook(NULL, index);
    if (MainChildWindows.main) InvalidateRect(MainChildWindows.main, NULL, FALSE);
}
