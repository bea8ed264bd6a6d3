// The model's allocation routines (exhaustion is reported once, where it
// happens), small text helpers, the message boxes and the test countdown.
#pragma once

#include "workbook/workbook.h"

// Allocates into *slot; 1, or 0 after the out-of-memory box with *slot NULL.
int AllocOrComplain(void* slot, size_t size);
// Resizes the block in *slot (NULL allocates); 1, or 0 after the box with the old block kept.
int ReallocOrComplain(void* slot, size_t size);
// AllocOrComplain, then zero-fills the block.
int AllocZeroed(void* slot, size_t size);
// Frees the block in *slot, if any, and clears the slot.
void FreeAndNull(void* slot);
// Shows the "메모리 부족" box.
void ShowOutOfMemory();
// Copies source into *out (NULL gives NULL); 1, or 0 after the box with *out untouched.
int DupString(WCHAR** out, const WCHAR* source);
// Index of the first ch at or after start, or -1.
int FindCharFrom(const WCHAR* text, WCHAR ch, int start);
// Pointer behind the last backslash of the path (the path itself when none).
const WCHAR* GetFileNamePart(const WCHAR* path);
// 1 when opening the path would reach a device, not a file: its file name is
// a device's (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, CONIN$, CONOUT$,
// CLOCK$) with any extension, or the path is in the device namespace (\\.\).
int IsDeviceName(const WCHAR* path);
// -1, 1 or 0 (NaN compares equal) for two doubles, qsort style.
int CompareDoubles(const void* a, const void* b);
// The decimal text of value in a static buffer that the next call overwrites.
const WCHAR* FormatUnsigned(uint16_t value);

// Test support: the allocation after `after` more successful ones fails
// (0 = never); and the number of heap blocks held through these helpers.
void SetAllocationFailure(int after);
long CountLiveBlocks();
// The most bytes held at once through these helpers since ResetPeakBytes
// (which starts the count again from the bytes held now).
uint64_t CountPeakBytes();
void ResetPeakBytes();
// The out-of-memory reports (boxes) since the process started: an operation
// that sees the count change knows that something it built is incomplete.
long CountAllocationFailures();

// ---------------------------------------------------------------------------
// Message boxes
// ---------------------------------------------------------------------------

// Shows the string-table text `id` in a box owned by the main window with the
// default caption; returns the button chosen.
int ShowMessage(UINT id, UINT type);
// As ShowMessage with the box owned by the window (a dialog that asked for the change).
int ShowOwnedMessage(HWND owner, UINT id, UINT type);
// As ShowOwnedMessage with the string-table text `caption` as the box's caption.
int ShowOwnedCaptionedMessage(HWND owner, UINT id, UINT caption, UINT type);
// As ShowMessage, with the text formatted by one %s argument.
int ShowMessageArg(UINT id, UINT type, const WCHAR* arg);
// As ShowMessageArg (arg NULL: the text as it stands) with the string-table
// text `caption` as the box's caption.
int ShowCaptionedMessage(UINT id, UINT caption, UINT type, const WCHAR* arg);
// Shows a text that is not in the string table (a rule's own alert) in a box
// owned by the main window with the caption (NULL: the default); the button chosen.
int ShowMessageText(const WCHAR* text, const WCHAR* caption, UINT type);
// 1 while a box of ShowMessageText is up: keys that reach the grid or the
// formula bar meanwhile were typed at the box, and those windows drop them.
int IsMessageBoxShowing();
// A replacement for MessageBoxW that tests install to record and answer boxes.
typedef int (*MessageBoxHandler)(const WCHAR* text, const WCHAR* caption, UINT type);
extern MessageBoxHandler MessageBoxHook;
// The text of a string-table entry in a static buffer (empty when absent).
const WCHAR* LoadUiString(UINT id);

