// The one road of every message box: texts from the string table, owned by the
// main window, with a hook through which tests record and answer the boxes.
#include "workbook/workbook.h"
#include "workbook/memory.h"
#include "workbook/services.h"

#include <stdio.h>
#include <wchar.h>

MessageBoxHandler MessageBoxHook;

const WCHAR* LoadUiString(UINT id)
{
    static WCHAR buffer[1024];
    if (LoadStringW(GetModuleHandleW(NULL), id, buffer, 1024) <= 0) buffer[0] = 0;
    return buffer;
}

// Boxes of ShowMessageText up at this moment (a box may open another's owner's box).
static int BoxesShowing;

int IsMessageBoxShowing()
{
    return BoxesShowing > 0;
}

static int ShowBox(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type)
{
    BoxesShowing++;
    int answer = MessageBoxHook ? MessageBoxHook(text, caption, type) : MessageBoxW(owner, text, caption, type);
    BoxesShowing--;
    return answer;
}

int ShowMessageText(const WCHAR* text, const WCHAR* caption, UINT type)
{
    return ShowBox(MainChildWindows.main, text, caption, type);
}

int ShowOwnedMessage(HWND owner, UINT id, UINT type)
{
    WCHAR text[1024];
    wcsncpy(text, LoadUiString(id), 1023);
    text[1023] = 0;
    return ShowBox(owner ? owner : MainChildWindows.main, text, NULL, type);
}

int ShowOwnedCaptionedMessage(HWND owner, UINT id, UINT caption, UINT type)
{
    WCHAR text[1024];
    WCHAR title[256];
    wcsncpy(text, LoadUiString(id), 1023);
    text[1023] = 0;
    wcsncpy(title, LoadUiString(caption), 255);
    title[255] = 0;
    return ShowBox(owner ? owner : MainChildWindows.main, text, title, type);
}

int ShowMessage(UINT id, UINT type)
{
    return ShowOwnedMessage(MainChildWindows.main, id, type);
}

// The text of string `id` with arg in place of its first %s, into text (2048 units).
static void FormatMessageText(UINT id, const WCHAR* arg, WCHAR* text)
{
    WCHAR pattern[1024];
    wcsncpy(pattern, LoadUiString(id), 1023);
    pattern[1023] = 0;
    // Only the first %s takes the argument; any other % stays as written so
    // that a path or name can never act as a format directive.
    WCHAR* out = text;
    WCHAR* end = text + 2047;
    int used = 0;
    for (const WCHAR* p = pattern; *p && out < end; p++) {
        if (!used && p[0] == L'%' && p[1] == L's') {
            for (const WCHAR* a = arg ? arg : L""; *a && out < end; a++) *out++ = *a;
            used = 1;
            p++;
        } else {
            *out++ = *p;
        }
    }
    *out = 0;
}

int ShowMessageArg(UINT id, UINT type, const WCHAR* arg)
{
    WCHAR text[2048];
    FormatMessageText(id, arg, text);
    return ShowMessageText(text, NULL, type);
}

int ShowCaptionedMessage(UINT id, UINT caption, UINT type, const WCHAR* arg)
{
    WCHAR text[2048];
    WCHAR title[256];
    FormatMessageText(id, arg, text);
    wcsncpy(title, LoadUiString(caption), 255);
    title[255] = 0;
    return ShowMessageText(text, title, type);
}
