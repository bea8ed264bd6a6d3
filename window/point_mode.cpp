// Point mode: while a formula is typed in the formula bar, a press in the
// grid writes the reference of the cells pointed at into the text at the
// caret, and each later point replaces the reference written before.
#include "window/drag_operations.h"
#include "window/grid_painting.h"
#include "window/selection.h"
#include "workbook/formulas.h"
#include "workbook/screen_invalidation.h"
#include "workbook/workbooks.h"
#include "workbook/values.h"

#include <stdlib.h>

// Where the reference goes in the formula bar's text.
struct PointReplaceRecord {
    int32_t start;      // fixed while point mode is on
    int32_t end;        // the end of the reference written last
};
static PointReplaceRecord PointReplace;

static int MayPrecedeReference(WCHAR c)
{
    return IsOperatorChar(c) || c == L' ' || c == L'(' || c == FormulaListSeparator();
}

void EnterPointMode()
{
    HWND bar = MainChildWindows.formulaBar;
    if (!bar) return;
    int length = GetWindowTextLengthW(bar);
    if (length <= 0) return;
    WCHAR* text = (WCHAR*)malloc(((size_t)length + 1) * sizeof(WCHAR));
    if (!text) return;
    GetWindowTextW(bar, text, length + 1);
    DWORD start = 0, end = 0;
    SendMessageW(bar, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    int allowed = (text[0] == L'=' || text[0] == L'+' || text[0] == L'-') && start > 0 &&
                  (int)start <= length && MayPrecedeReference(text[start - 1]);
    free(text);
    if (!allowed) return;
    PointState.pointMode = 1;
    PointReplace.start = (int32_t)start;
    PointReplace.end = (int32_t)end;
}

void InvalidatePointRange(CellRange range)
{
    if (range.firstRow > 0) range.firstRow--;
    if (range.firstColumn > 0) range.firstColumn--;
    InvalidateRange(&range, RANGE_EXACT);
}

void SetPointRange(const CellRange* range)
{
    Sheet* sheet = ActiveSheet();
    PointState.range = *range;
    if (sheet) GrowRangeOverMerges(&sheet->grid, &PointState.range);
    InsertPointReference();
    InvalidatePointRange(PointState.range);
}

void InsertPointReference()
{
    HWND bar = MainChildWindows.formulaBar;
    if (!bar) return;
    const CellRange& r = PointState.range;
    WCHAR text[32] = L"";
    FormatCellAddress(r.firstRow, r.firstColumn, ROW_RELATIVE, COLUMN_RELATIVE, text);
    if (r.firstRow != r.lastRow || r.firstColumn != r.lastColumn) {
        int used = lstrlenW(text);
        text[used++] = L':';
        FormatCellAddress(r.lastRow, r.lastColumn, ROW_RELATIVE, COLUMN_RELATIVE, text + used);
    }
    SendMessageW(bar, EM_SETSEL, (WPARAM)PointReplace.start, (LPARAM)PointReplace.end);
    SendMessageW(bar, EM_REPLACESEL, TRUE, (LPARAM)text);
    PointReplace.end = PointReplace.start + lstrlenW(text);
    SendMessageW(bar, EM_SETSEL, (WPARAM)PointReplace.end, (LPARAM)PointReplace.end);
}

void LeavePointMode()
{
    if (!PointState.pointMode) return;
    PointState.pointMode = 0;
    InvalidatePointRange(PointState.range);
}
