// Files opened by their UTF-16 paths through the wide-character file call,
// and the names that would open a device instead of a file.
#pragma once

#include "workbook/workbook.h"

// 1 when opening the path would reach a device, not a file: its file name is
// a device's (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, CONIN$, CONOUT$,
// CLOCK$) with any extension, or the path is in the device namespace (\\.\).
int IsDeviceName(const WCHAR* path);
// Opens the UTF-16 path as it stands, through CreateFileW, so that no
// conversion can make it name another file; a device name is refused with
// ERROR_INVALID_NAME. INVALID_HANDLE_VALUE on failure.
HANDLE CreateFileWide(const WCHAR* path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                      DWORD disposition, DWORD flags, HANDLE templateFile);
