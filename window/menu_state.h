// The menus brought in line with the workbook, sheet and selection as they open.
#pragma once

#include "workbook/workbook.h"
#include "workbook/services.h"
#include "commands/commands.h"

// ---------------------------------------------------------------------------
// Menu state
// ---------------------------------------------------------------------------

// WM_INITMENUPOPUP: brings the submenu that is opening in line with the
// current workbook, active sheet and selection; 0.
LRESULT MainOnInitMenuPopup(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// ModifyMenuA with the ANSI form of the text (cut to 127 bytes at a whole
// character); owner-drawn and bitmap items get the pointer unchanged.
BOOL ModifyMenuWide(HMENU menu, UINT item, UINT flags, UINT_PTR newId, const WCHAR* text);
// 1 when a sheet other than the active one is shown (visibility 0).
int HasOtherVisibleSheet();
// 1 when a sheet is hidden (visibility 1; very hidden ones do not count).
int HasHiddenSheet();
