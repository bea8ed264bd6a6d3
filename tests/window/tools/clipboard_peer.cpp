// clipboard_peer read FILE | put-unicode FILE | put-ansi FILE: another program
// on the clipboard. "read" writes the clipboard's CF_UNICODETEXT (UTF-16, no
// terminator) to the file; "put-unicode" puts the file's UTF-16 text on the
// clipboard as CF_UNICODETEXT, "put-ansi" its bytes as CF_TEXT. Exit code 0,
// or 1 when the clipboard could not be opened or held no text, 2 on bad use.
#include <windows.h>

#include <stdio.h>
#include <string.h>
#include <vector>

// The clipboard may be held for a moment by the program under test.
static int OpenClipboardSoon()
{
    for (int i = 0; i < 100; i++) {
        if (OpenClipboard(NULL)) return 1;
        Sleep(20);
    }
    return 0;
}

static int ReadText(const char* path)
{
    if (!OpenClipboardSoon()) return 1;
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    const WCHAR* text = data ? (const WCHAR*)GlobalLock(data) : NULL;
    int result = 1;
    if (text) {
        size_t units = wcsnlen(text, GlobalSize(data) / sizeof(WCHAR));
        FILE* out = fopen(path, "wb");
        if (out) {
            result = fwrite(text, sizeof(WCHAR), units, out) == units ? 0 : 1;
            fclose(out);
        }
        GlobalUnlock(data);
    }
    CloseClipboard();
    return result;
}

static int PutText(const char* path, UINT format)
{
    FILE* in = fopen(path, "rb");
    if (!in) return 1;
    std::vector<char> bytes;
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, in)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(in);
    size_t terminator = format == CF_UNICODETEXT ? sizeof(WCHAR) : 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size() + terminator);
    void* into = block ? GlobalLock(block) : NULL;
    if (!into) return 1;
    if (!bytes.empty()) memcpy(into, bytes.data(), bytes.size());
    GlobalUnlock(block);
    if (!OpenClipboardSoon()) {
        GlobalFree(block);
        return 1;
    }
    EmptyClipboard();
    int result = SetClipboardData(format, block) ? 0 : 1;
    if (result) GlobalFree(block);
    CloseClipboard();
    return result;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: clipboard_peer read|put-unicode|put-ansi FILE\n");
        return 2;
    }
    if (strcmp(argv[1], "read") == 0) return ReadText(argv[2]);
    if (strcmp(argv[1], "put-unicode") == 0) return PutText(argv[2], CF_UNICODETEXT);
    if (strcmp(argv[1], "put-ansi") == 0) return PutText(argv[2], CF_TEXT);
    fprintf(stderr, "clipboard_peer: unknown mode %s\n", argv[1]);
    return 2;
}
