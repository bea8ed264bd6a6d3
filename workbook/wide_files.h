// Files opened by their UTF-16 paths through the wide-character file call:
// CreateFileWide.
#pragma once

#include "workbook/workbook.h"

// Opens the UTF-16 path as it stands, through the wide-character call, so that
// no conversion can make it name another file; a device name (IsDeviceName) is
// refused with ERROR_INVALID_NAME. INVALID_HANDLE_VALUE on failure.
HANDLE CreateFileWide(const WCHAR* path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                      DWORD disposition, DWORD flags, HANDLE templateFile);
