// Texts placed right before an inaccessible page, so that any read past a
// text's end faults at once instead of going unnoticed.
#pragma once

#include <windows.h>
#include <string.h>

#include <string>

class GuardedText {
public:
    // Room for texts of up to `units` characters before the guard page.
    explicit GuardedText(size_t units = 40000)
    {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        page = info.dwPageSize;
        size_t bytes = (units + 1) * sizeof(WCHAR);
        room = (bytes + page - 1) / page * page;
        base = (char*)VirtualAlloc(NULL, room + page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        DWORD old;
        if (base && !VirtualProtect(base + room, page, PAGE_NOACCESS, &old)) {
            VirtualFree(base, 0, MEM_RELEASE);
            base = NULL;
        }
    }
    ~GuardedText()
    {
        if (base) VirtualFree(base, 0, MEM_RELEASE);
    }
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;

    // The text with its terminator as the last character before the guard.
    const WCHAR* Place(const std::wstring& text) { return PlaceUnits(text, 1); }
    // The text without a terminator: its last character touches the guard, so a
    // routine given the range [0, size) faults on any read at or past its end.
    const WCHAR* PlaceUnterminated(const std::wstring& text) { return PlaceUnits(text, 0); }
    bool ready() const { return base != NULL; }

private:
    const WCHAR* PlaceUnits(const std::wstring& text, size_t terminator)
    {
        size_t n = text.size() + terminator;
        if (!base || n * sizeof(WCHAR) > room) return NULL;
        WCHAR* at = (WCHAR*)(base + room) - n;
        memcpy(at, text.c_str(), n * sizeof(WCHAR));
        return at;
    }
    char* base = NULL;
    size_t page = 0;
    size_t room = 0;
};
