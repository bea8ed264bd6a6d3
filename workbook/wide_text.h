// The one crossing point between the program's UTF-16 texts and windows driven
// through their ANSI forms, shared by the view and the dialogs: texts go
// through the system ANSI code page in 1024-byte stack buffers. A text whose
// ANSI form exceeds 1023 bytes is cut at its last whole character; a text read
// back is cut at the last whole character that fits the caller's capacity,
// and always terminated.
#pragma once

#include "workbook/workbook.h"

// Sets the window's text (NULL = empty); the result of SetWindowTextA.
BOOL SetWindowTextWide(HWND window, const WCHAR* text);
// SetWindowTextWide on the dialog's control with that id; 0 when it is missing.
BOOL SetDlgItemTextWide(HWND dialog, int id, const WCHAR* text);
// Reads at most 1023 bytes of the window's text into out (capacity UTF-16
// units, terminator included; nothing written when capacity < 1); the ANSI
// length in bytes that GetWindowTextA returned, 0 for a missing window.
int GetWindowTextWide(HWND window, WCHAR* out, int capacity);
// GetWindowTextWide on the dialog's control with that id; same result.
int GetDlgItemTextWide(HWND dialog, int id, WCHAR* out, int capacity);
// Sends the ANSI form of the message: the text messages (EM_REPLACESEL, the
// list and combo box add, insert and exact-find messages, SB_SETTEXTA) get the
// ANSI form of the UTF-16 text in lParam; WM_GETTEXT, CB_GETLBTEXT and
// LB_GETTEXT read into a 1024-byte buffer and convert into the caller's
// UTF-16 buffer of 256 units (an item too long for the buffer is refused with
// LB_ERR or CB_ERR and an empty text). Every other message goes unchanged. The
// result of the ANSI message: indexes and lengths count ANSI bytes.
LRESULT SendMessageWide(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// SendMessageWide to the dialog's control with that id.
LRESULT SendDlgItemMessageWide(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
// Checks the box when the flag is nonzero, else clears it; BM_SETCHECK's result.
LRESULT SetDlgItemCheck(HWND dialog, int id, int flag);
// 1 when the box is checked; 0 when clear, indeterminate or missing.
int IsDlgItemChecked(HWND dialog, int id);
