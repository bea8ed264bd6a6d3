// Files opened by their UTF-16 paths through the system ANSI code page:
// CreateFileWide.
#include "workbook/wide_files.h"

HANDLE CreateFileWide(const WCHAR* path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                      DWORD disposition, DWORD flags, HANDLE templateFile)
{
    char narrow[MAX_PATH];
    // A path whose ANSI form does not fit is refused rather than truncated,
    // so that a different file is never opened in its place.
    int n = WideCharToMultiByte(CP_ACP, 0, path, -1, narrow, sizeof narrow, NULL, NULL);
    if (n <= 0) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileA(narrow, access, share, security, disposition, flags, templateFile);
}
