// Files opened by their UTF-16 paths, and device names: IsDeviceName,
// CreateFileWide.
#include "workbook/wide_files.h"

#include <wchar.h>

// 1 when the `length` characters at text equal word with A-Z folded.
static int IsWordNoCase(const WCHAR* text, int length, const WCHAR* word)
{
    int i = 0;
    for (; i < length && word[i]; i++) {
        WCHAR a = text[i] >= L'a' && text[i] <= L'z' ? (WCHAR)(text[i] - 32) : text[i];
        if (a != word[i]) return 0;
    }
    return i == length && !word[i];
}

int IsDeviceName(const WCHAR* path)
{
    if (!path) return 0;
    if (wcsncmp(path, L"\\\\.\\", 4) == 0) return 1;
    const WCHAR* name = path;
    for (const WCHAR* p = path; *p; p++) {
        if (*p == L'\\' || *p == L'/' || *p == L':') name = p + 1;
    }
    // The system ignores the extension and spaces before it.
    int length = 0;
    while (name[length] && name[length] != L'.') length++;
    while (length > 0 && name[length - 1] == L' ') length--;
    static const WCHAR* const Devices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$"};
    for (const WCHAR* device : Devices) {
        if (IsWordNoCase(name, length, device)) return 1;
    }
    return length == 4 && (IsWordNoCase(name, 3, L"COM") || IsWordNoCase(name, 3, L"LPT")) && name[3] >= L'1' &&
           name[3] <= L'9';
}

HANDLE CreateFileWide(const WCHAR* path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                      DWORD disposition, DWORD flags, HANDLE templateFile)
{
    if (IsDeviceName(path)) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(path, access, share, security, disposition, flags, templateFile);
}
