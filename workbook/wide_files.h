// Files opened by their UTF-16 paths through the system ANSI code page, as
// the ANSI file functions take them.
#pragma once

#include "workbook/workbook.h"

// CreateFileA on the ANSI form of the path; INVALID_HANDLE_VALUE on failure,
// and with ERROR_FILENAME_EXCED_RANGE for a path whose ANSI form does not fit
// MAX_PATH (refused, never cut, so that no other file is opened in its place).
HANDLE CreateFileWide(const WCHAR* path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                      DWORD disposition, DWORD flags, HANDLE templateFile);
