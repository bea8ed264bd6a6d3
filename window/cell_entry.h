// Typing into cells: the formula bar and the commit of an entry, the
// validation prompt, the status bar and the keys of the main window.
#pragma once

#include "workbook/workbook.h"
#include "workbook/services.h"
#include "commands/commands.h"

// ---------------------------------------------------------------------------
// Formula bar and cell entry
// ---------------------------------------------------------------------------

// The formula bar's window procedure, which replaces the edit control's own
// (kept in FrameChildWindows.formulaBarProc): Enter, Tab and the arrows
// commit, Esc drops the entry, F2 switches entering and editing, Alt+Enter
// inserts a line feed, a click starts editing unless a guard refuses.
LRESULT CALLBACK FormulaBarEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The view's refresh of the formula bar: the whole entered text of the active
// cell (or of the top-left cell of its merged range; nothing for a hidden
// formula on a protected sheet; in braces inside an array range unless
// editing) with the caret at the start; then the status bar's address and
// AutoCalc parts.
void RefreshFormulaBarFromActiveCell();

enum ArrayEntryFlag { ENTRY_PLAIN = 0, ENTRY_ARRAY = 1 };
// Stores the bar's text in the active cell (or the top-left cell of its merged
// range) or, as an array formula, in every cell of the selection, after an
// undo record "입력" of the selection; then tests the cells' validation rules.
// 1 when the entry stands (the caller moves the active cell); 0 when it was
// refused, cancelled or handed back to the bar for correction (after the box).
int CommitCellEntry(ArrayEntryFlag array);
// SetCellText of the active sheet with the text (ownership passes) and the
// format ChooseXfForInput picks for it there, dependents marked, no row autofit.
int SetCellFromEntry(int row, int column, WCHAR* text);
// While editing: 1 after its message when the selection is exactly one of the
// sheet's array-formula ranges (which only an array entry may replace); else 0.
int CheckArrayPartEdit();
// Commits the entry in progress as a click elsewhere does: 1 when nothing was
// being edited or the entry stands, 0 when it was refused and stays in the bar.
int FinishCellEntryBeforeMove();

// ---------------------------------------------------------------------------
// Data-validation prompt
// ---------------------------------------------------------------------------

// The view's ShowValidationPrompt, after every change of the active cell: the
// previous arrow and message removed, then for the active cell's rule the list
// arrow (a list rule with a drop-down) at the right edge of the cell or of its
// merged range, and the input message (when the rule shows one) placed beside
// the cell, or the bottom-right cell of its merged range, for the next paint.
void PlaceValidationPrompt();
// Removes the list arrow (its area redrawn) and the input message.
void RemoveValidationArrow();

// ---------------------------------------------------------------------------
// Status bar
// ---------------------------------------------------------------------------

// The status bar's part edges: the address seven digit widths wide, END as wide as its word at
// the right end before a scroll-bar-wide strip, AutoCalc between.
void LayoutStatusBarParts();
// The status bar's first part: the active cell's address on a worksheet or macro sheet, else empty.
void ShowActiveCellAddress();
// Its second part: the AutoCalc function's name, "=" and its value over the selection
// when more than one value counts; empty otherwise.
void UpdateStatusAutoCalc();
// Its third part: "END" while End mode is on.
void UpdateEndIndicator();
// The AutoCalc menu at the screen point; a choice becomes AutoCalcFunction.
void ShowAutoCalcMenu(POINT screen);

// ---------------------------------------------------------------------------
// Keyboard input
// ---------------------------------------------------------------------------

// Clears End mode and refreshes its indicator, when it was on.
void EndModeOff();
// WM_KEYDOWN of the main window: 1 for a key left alone (no workbook; Tab or
// an unbound key without Ctrl; Ctrl with no macro shortcut), else 0.
LRESULT MainOnKeyDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// WM_CHAR of the main window: Tab, Enter, and any other character starting or
// continuing an entry in the formula bar; 0.
LRESULT MainOnChar(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The nearest shown sheet before (after) the active one becomes active.
void ActivatePreviousSheet();
void ActivateNextSheet();
