// Files opened by their UTF-16 paths through the wide-character file call:
// CreateFileWide.
#include "workbook/wide_files.h"
#include "workbook/memory.h"

HANDLE CreateFileWide(const WCHAR* path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                      DWORD disposition, DWORD flags, HANDLE templateFile)
{
    if (IsDeviceName(path)) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(path, access, share, security, disposition, flags, templateFile);
}
