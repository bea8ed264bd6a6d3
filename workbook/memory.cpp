// Heap blocks of the model and the small text and system helpers everything shares.
// Every allocation goes through here so that exhaustion is reported once, where it
// happens, and so that tests can make allocation N fail, count live blocks and
// see the most bytes held at once.
#include "workbook/workbook.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "resources/resource_ids.h"

// Test hooks and bookkeeping of the allocator.
static struct {
    int failAfter;      // successful allocations left before one fails; 0 = never fail
    long liveBlocks;    // blocks currently held through these helpers
    uint64_t liveBytes; // bytes of those blocks, as the heap sized them
    uint64_t peakBytes; // the most liveBytes reached since ResetPeakBytes
    long failures;      // out-of-memory reports since the process started
} AllocatorState;

void SetAllocationFailure(int after)
{
    AllocatorState.failAfter = after;
}

long CountLiveBlocks()
{
    return AllocatorState.liveBlocks;
}

uint64_t CountPeakBytes()
{
    return AllocatorState.peakBytes;
}

void ResetPeakBytes()
{
    AllocatorState.peakBytes = AllocatorState.liveBytes;
}

long CountAllocationFailures()
{
    return AllocatorState.failures;
}

// The model's own heap. Only the thread that runs the window and the model
// allocates from it, so it takes no lock: most of the cost of a block under
// a shared, serialised heap is the locking.
static HANDLE ModelHeap;

static HANDLE TheModelHeap()
{
    if (!ModelHeap) ModelHeap = HeapCreate(HEAP_NO_SERIALIZE, 0, 0);
    return ModelHeap ? ModelHeap : GetProcessHeap();
}

static uint64_t BlockBytes(void* block)
{
    SIZE_T size = HeapSize(TheModelHeap(), 0, block);
    return size == (SIZE_T)-1 ? 0 : size;
}

// Books the bytes of a block the heap has just handed out.
static void AddLiveBytes(void* block)
{
    AllocatorState.liveBytes += BlockBytes(block);
    if (AllocatorState.liveBytes > AllocatorState.peakBytes) AllocatorState.peakBytes = AllocatorState.liveBytes;
}

// 1 when the next allocation must fail for a test.
static int AllocationShouldFail()
{
    if (AllocatorState.failAfter <= 0) return 0;
    AllocatorState.failAfter--;
    return AllocatorState.failAfter == 0;
}

void ShowOutOfMemory()
{
    AllocatorState.failures++;
    ShowMessage(IDS_OUT_OF_MEMORY, MB_OK);
}

int AllocOrComplain(void* slot, size_t size)
{
    void** owner = (void**)slot;
    void* block = AllocationShouldFail() ? NULL : HeapAlloc(TheModelHeap(), 0, size ? size : 1);
    *owner = block;
    if (!block) {
        ShowOutOfMemory();
        return 0;
    }
    AllocatorState.liveBlocks++;
    AddLiveBytes(block);
    return 1;
}

int ReallocOrComplain(void* slot, size_t size)
{
    void** owner = (void**)slot;
    uint64_t before = *owner ? BlockBytes(*owner) : 0;
    void* block = NULL;
    if (!AllocationShouldFail()) {
        block = *owner ? HeapReAlloc(TheModelHeap(), 0, *owner, size ? size : 1)
                       : HeapAlloc(TheModelHeap(), 0, size ? size : 1);
    }
    if (!block) {
        ShowOutOfMemory();
        return 0;
    }
    if (!*owner) AllocatorState.liveBlocks++;
    *owner = block;
    AllocatorState.liveBytes -= before;
    AddLiveBytes(block);
    return 1;
}

int AllocZeroed(void* slot, size_t size)
{
    if (!AllocOrComplain(slot, size)) return 0;
    memset(*(void**)slot, 0, size);
    return 1;
}

void FreeAndNull(void* slot)
{
    void** owner = (void**)slot;
    if (!*owner) return;
    AllocatorState.liveBytes -= BlockBytes(*owner);
    HeapFree(TheModelHeap(), 0, *owner);
    *owner = NULL;
    AllocatorState.liveBlocks--;
}

int DupString(WCHAR** out, const WCHAR* source)
{
    if (!source) {
        *out = NULL;
        return 1;
    }
    size_t bytes = (wcslen(source) + 1) * sizeof(WCHAR);
    WCHAR* copy;
    if (!AllocOrComplain(&copy, bytes)) return 0;
    memcpy(copy, source, bytes);
    *out = copy;
    return 1;
}

int FindCharFrom(const WCHAR* text, WCHAR ch, int start)
{
    for (int i = start; text[i]; i++) {
        if (text[i] == ch) return i;
    }
    return -1;
}

const WCHAR* GetFileNamePart(const WCHAR* path)
{
    const WCHAR* slash = wcsrchr(path, L'\\');
    return slash ? slash + 1 : path;
}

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

int CompareDoubles(const void* a, const void* b)
{
    double x = *(const double*)a, y = *(const double*)b;
    if (x < y) return -1;
    if (x > y) return 1;
    return 0;
}

void SortNumberList(NumberList* list)
{
    if (list->count > 1) qsort(list->values, list->count, sizeof(double), CompareDoubles);
}

const WCHAR* FormatUnsigned(uint16_t value)
{
    static WCHAR buffer[8];
    WCHAR* p = buffer + 7;
    *p = 0;
    unsigned v = value;
    do {
        *--p = (WCHAR)(L'0' + v % 10);
        v /= 10;
    } while (v);
    memmove(buffer, p, (buffer + 8 - p) * sizeof(WCHAR));
    return buffer;
}
