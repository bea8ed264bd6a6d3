// Bytes and texts placed right before an inaccessible page, so that any read
// or write past their end faults at once instead of going unnoticed.
#pragma once

#include <windows.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

// Room that ends where a PAGE_NOACCESS page begins. Each placement goes to the
// end of the room and replaces the one before; the room grows when a larger
// placement needs it.
class GuardedBlock {
public:
    GuardedBlock() = default;
    explicit GuardedBlock(const std::vector<uint8_t>& bytes) { Place(bytes); }
    GuardedBlock(const GuardedBlock&) = delete;
    GuardedBlock& operator=(const GuardedBlock&) = delete;
    ~GuardedBlock() { Release(); }

    // `size` bytes of `fill` that end at the guard; NULL when there is no memory.
    uint8_t* Reserve(size_t size, uint8_t fill = 0)
    {
        if (!base || size > room) {
            Release();
            SYSTEM_INFO info;
            GetSystemInfo(&info);
            size_t page = info.dwPageSize;
            room = (size + page - 1) / page * page;
            base = (uint8_t*)VirtualAlloc(NULL, room + page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
            DWORD old;
            if (base && !VirtualProtect(base + room, page, PAGE_NOACCESS, &old)) Release();
            if (!base) return NULL;
        }
        placed = size;
        memset(base + room - size, fill, size);
        return base + room - size;
    }
    const uint8_t* Place(const void* bytes, size_t size)
    {
        uint8_t* at = Reserve(size);
        if (at && size) memcpy(at, bytes, size);
        return at;
    }
    const uint8_t* Place(const std::vector<uint8_t>& bytes) { return Place(bytes.data(), bytes.size()); }

    // The last placement and its length.
    const uint8_t* data() const { return base ? base + room - placed : NULL; }
    int length() const { return (int)placed; }

private:
    void Release()
    {
        if (base) VirtualFree(base, 0, MEM_RELEASE);
        base = NULL;
        room = placed = 0;
    }
    uint8_t* base = NULL;
    size_t room = 0;     // bytes before the guard page
    size_t placed = 0;   // bytes of the last placement
};

// Texts against the guard, with room made for `units` characters up front.
class GuardedText {
public:
    explicit GuardedText(size_t units = 40000) { block.Reserve((units + 1) * sizeof(WCHAR)); }

    // The text with its terminator as the last character before the guard.
    const WCHAR* Place(const std::wstring& text) { return PlaceUnits(text, 1); }
    // The text without a terminator: its last character touches the guard, so a
    // routine given the range [0, size) faults on any read at or past its end.
    const WCHAR* PlaceUnterminated(const std::wstring& text) { return PlaceUnits(text, 0); }
    bool ready() const { return block.data() != NULL; }

private:
    const WCHAR* PlaceUnits(const std::wstring& text, size_t terminator)
    {
        return (const WCHAR*)block.Place(text.c_str(), (text.size() + terminator) * sizeof(WCHAR));
    }
    GuardedBlock block;
};
