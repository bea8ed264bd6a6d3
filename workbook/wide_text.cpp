// The crossing between the program's UTF-16 texts and windows driven through
// their ANSI forms: SetWindowTextWide, GetWindowTextWide, SendMessageWide and
// their dialog-item forms, and the check-box helpers. No allocation: every
// conversion uses a stack buffer of WIDE_TEXT_ANSI_BYTES bytes.
#include "workbook/wide_text.h"

#include <string.h>

enum {
    WIDE_TEXT_ANSI_BYTES = 1024,    // every ANSI buffer, terminator included
    WIDE_TEXT_MESSAGE_UNITS = 256,  // the caller's UTF-16 buffer of the reading messages
    WIDE_TEXT_SB_SETTEXTA = WM_USER + 1,
};

// How SendMessageWide treats lParam.
enum WideTextMessageKind { WIDE_TEXT_TEXT_IN, WIDE_TEXT_TEXT_OUT };

struct WideTextMessageRow {
    UINT message;
    WideTextMessageKind kind;
    UINT lengthMessage;     // reading messages: the item's length query; 0 = bounded by wParam
    LRESULT refusal;        // reading messages: the result of an item too long for the buffer
};

// message                  kind               lengthMessage      refusal
static const WideTextMessageRow WideTextMessages[] = {
    {EM_REPLACESEL,         WIDE_TEXT_TEXT_IN,  0,                 0},
    {CB_ADDSTRING,          WIDE_TEXT_TEXT_IN,  0,                 0},
    {CB_INSERTSTRING,       WIDE_TEXT_TEXT_IN,  0,                 0},
    {CB_FINDSTRINGEXACT,    WIDE_TEXT_TEXT_IN,  0,                 0},
    {LB_ADDSTRING,          WIDE_TEXT_TEXT_IN,  0,                 0},
    {LB_INSERTSTRING,       WIDE_TEXT_TEXT_IN,  0,                 0},
    {LB_FINDSTRINGEXACT,    WIDE_TEXT_TEXT_IN,  0,                 0},
    {WIDE_TEXT_SB_SETTEXTA, WIDE_TEXT_TEXT_IN,  0,                 0},
    {WM_GETTEXT,            WIDE_TEXT_TEXT_OUT, 0,                 0},
    {CB_GETLBTEXT,          WIDE_TEXT_TEXT_OUT, CB_GETLBTEXTLEN,   CB_ERR},
    {LB_GETTEXT,            WIDE_TEXT_TEXT_OUT, LB_GETTEXTLEN,     LB_ERR},
};

static const WideTextMessageRow* FindWideTextMessage(UINT message)
{
    for (const WideTextMessageRow& row : WideTextMessages)
        if (row.message == message) return &row;
    return NULL;
}

// The UTF-16 units of the character starting at text (a surrogate pair is one).
static int WideTextCharUnits(const WCHAR* text)
{
    if (IS_HIGH_SURROGATE(text[0]) && IS_LOW_SURROGATE(text[1])) return 2;
    return 1;
}

// Writes the ANSI form of text (NULL = empty) into out, terminated, cut after
// the last whole character that leaves room for the terminator.
static void ConvertWideTextToAnsi(const WCHAR* text, char (&out)[WIDE_TEXT_ANSI_BYTES])
{
    out[0] = 0;
    if (!text || !text[0]) return;
    int whole = WideCharToMultiByte(CP_ACP, 0, text, -1, out, WIDE_TEXT_ANSI_BYTES, NULL, NULL);
    if (whole > 0) {
        out[whole - 1] = 0;
        return;
    }
    // Too long: one character at a time, so that a double-byte character that
    // would straddle the limit is left out whole.
    int used = 0;
    for (const WCHAR* at = text; *at;) {
        int units = WideTextCharUnits(at);
        char piece[8];
        int bytes = WideCharToMultiByte(CP_ACP, 0, at, units, piece, (int)sizeof piece, NULL, NULL);
        if (bytes <= 0 || used + bytes > WIDE_TEXT_ANSI_BYTES - 1) break;
        memcpy(out + used, piece, (size_t)bytes);
        used += bytes;
        at += units;
    }
    out[used] = 0;
}

// Writes the UTF-16 form of the terminated ANSI text into out (capacity units,
// nothing written below 1), terminated, cut after the last whole character
// that fits; a lead byte left without its trail byte is dropped.
static void ConvertAnsiTextToWide(char* text, WCHAR* out, int capacity)
{
    if (!out || capacity < 1) return;
    out[0] = 0;
    // A control that cut its text to the buffer may leave half a character.
    for (char* at = text; *at; at++) {
        if (!IsDBCSLeadByteEx(CP_ACP, (BYTE)at[0])) continue;
        if (!at[1]) {
            *at = 0;
            break;
        }
        at++;
    }
    if (!text[0]) return;
    int whole = MultiByteToWideChar(CP_ACP, 0, text, -1, out, capacity);
    if (whole > 0) {
        out[whole - 1] = 0;
        return;
    }
    int used = 0;
    for (const char* at = text; *at;) {
        int bytes = IsDBCSLeadByteEx(CP_ACP, (BYTE)at[0]) ? 2 : 1;
        WCHAR piece[4];
        int units = MultiByteToWideChar(CP_ACP, 0, at, bytes, piece, 4);
        if (units <= 0 || used + units > capacity - 1) break;
        memcpy(out + used, piece, (size_t)units * sizeof(WCHAR));
        used += units;
        at += bytes;
    }
    out[used] = 0;
}

// Ends the ANSI buffer after the length a call reported (none when it failed),
// whether or not the call terminated it.
static void TerminateAnsiAnswer(char (&ansi)[WIDE_TEXT_ANSI_BYTES], LRESULT length)
{
    if (length < 0) length = 0;
    if (length > WIDE_TEXT_ANSI_BYTES - 1) length = WIDE_TEXT_ANSI_BYTES - 1;
    ansi[length] = 0;
}

BOOL SetWindowTextWide(HWND window, const WCHAR* text)
{
    char ansi[WIDE_TEXT_ANSI_BYTES];
    ConvertWideTextToAnsi(text, ansi);
    return SetWindowTextA(window, ansi);
}

BOOL SetDlgItemTextWide(HWND dialog, int id, const WCHAR* text)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control) return 0;
    return SetWindowTextWide(control, text);
}

int GetWindowTextWide(HWND window, WCHAR* out, int capacity)
{
    char ansi[WIDE_TEXT_ANSI_BYTES];
    ansi[0] = 0;
    int length = window ? GetWindowTextA(window, ansi, WIDE_TEXT_ANSI_BYTES) : 0;
    TerminateAnsiAnswer(ansi, length);
    ConvertAnsiTextToWide(ansi, out, capacity);
    return length;
}

int GetDlgItemTextWide(HWND dialog, int id, WCHAR* out, int capacity)
{
    return GetWindowTextWide(GetDlgItem(dialog, id), out, capacity);
}

// Reads a text message's answer through the ANSI buffer into the caller's
// 256-unit buffer. WM_GETTEXT's capacity is bounded by the buffer; a list item
// whose length the control reports as too long is refused, since the control
// writes it whole.
static LRESULT SendTextOutMessage(HWND window, const WideTextMessageRow& row, WPARAM wParam, WCHAR* out)
{
    char ansi[WIDE_TEXT_ANSI_BYTES];
    ansi[0] = 0;
    if (row.lengthMessage) {
        LRESULT length = SendMessageA(window, row.lengthMessage, wParam, 0);
        if (length >= WIDE_TEXT_ANSI_BYTES) {
            out[0] = 0;
            return row.refusal;
        }
    } else if (wParam > WIDE_TEXT_ANSI_BYTES) {
        wParam = WIDE_TEXT_ANSI_BYTES;
    }
    LRESULT result = SendMessageA(window, row.message, wParam, (LPARAM)ansi);
    TerminateAnsiAnswer(ansi, result);
    ConvertAnsiTextToWide(ansi, out, WIDE_TEXT_MESSAGE_UNITS);
    return result;
}

LRESULT SendMessageWide(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const WideTextMessageRow* row = FindWideTextMessage(message);
    if (!row || !lParam) return SendMessageA(window, message, wParam, lParam);
    if (row->kind == WIDE_TEXT_TEXT_OUT) return SendTextOutMessage(window, *row, wParam, (WCHAR*)lParam);
    char ansi[WIDE_TEXT_ANSI_BYTES];
    ConvertWideTextToAnsi((const WCHAR*)lParam, ansi);
    return SendMessageA(window, message, wParam, (LPARAM)ansi);
}

LRESULT SendDlgItemMessageWide(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageWide(GetDlgItem(dialog, id), message, wParam, lParam);
}

LRESULT SetDlgItemCheck(HWND dialog, int id, int flag)
{
    return SendDlgItemMessageA(dialog, id, BM_SETCHECK, flag ? BST_CHECKED : BST_UNCHECKED, 0);
}

int IsDlgItemChecked(HWND dialog, int id)
{
    return SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}
