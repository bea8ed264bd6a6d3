// What the commands layer offers: the guards that every command changing
// cells asks first, the dialog helpers the dialog procedures share, and the
// small selection and editing routines the commands and the view share.
#pragma once

#include "workbook/workbook.h"
#include "window/window.h"

// ---------------------------------------------------------------------------
// Command guards
// ---------------------------------------------------------------------------

// Each guard returns 1 when the change is refused, after its message in a box
// owned by the main window (default caption, OK), and 0 when it may go on. The
// range's sheet is an index into the current workbook's sheets.

// Refuses when the sheet is protected and a position of the range (empty ones
// included) has a locked effective format: "Cell is protected.\nUnprotect sheet first."
int RejectProtectedCellEdit(const SheetRange* range);
// Refuses when an array-formula range of the sheet meets the range without lying wholly inside it.
int RejectPartialArrayEdit(const SheetRange* range);
// Refuses when a merged area of the sheet meets the range without lying wholly inside it.
int RejectPartialMergeEdit(const SheetRange* range);
enum MergeWarnFlag { MERGE_SILENT = 0, MERGE_WARN = 1 };
// Refuses when any merged area of the sheet meets the range; the message only with MERGE_WARN.
int RejectMergedCellsInRange(const SheetRange* range, MergeWarnFlag warn);
// Refuses when, for a merged area meeting the range, the part inside the range
// has some but not all of its rows, or of its columns, hidden.
int RejectPartlyHiddenMerge(const SheetRange* range);
// Refuses when the active cell lies in an array-formula range of the active
// sheet (the first in stored order that holds it) that is not exactly the selection.
int RejectActiveCellArrayEdit();
// Refuses when any array-formula range of the sheet meets the range.
int RejectArrayInRange(const SheetRange* range);

// The command guards, dialog-free selection routines and BeginCellEdit as the
// window layer reaches them; start-up installs it with InstallCommandServices.
extern const CommandServiceTable CommandGuardServices;

// ---------------------------------------------------------------------------
// Selection and editing routines (IsSingleCellSelection, which the cursor
// movement of the view needs too, is the window layer's)
// ---------------------------------------------------------------------------

// Pushes an undo record of the type for the active sheet's selection, first
// lowered to the last used row for clearing (1), cutting (2) and replacing
// (41); PushRangeUndo's result (0 after the out-of-memory box).
int PushSelectionUndo(int undoType);
// Del and Clear Contents: unless the protection or partial-array guard
// refuses, an undo record "지우기" of the whole selection, then the entered
// texts of its cells removed (records and formats stay) with their array
// formulas and hyperlinks; the grid and formula bar refreshed.
void ClearContentsInSelection();
// Starts editing the active cell in the formula bar (EditMode 2, caret at the
// end of its text) unless the protection or array guard refuses with its message.
void BeginCellEdit();

// ---------------------------------------------------------------------------
// Dialog helpers
// ---------------------------------------------------------------------------

// 1 and *out when the control's text (at most 31 characters) is not empty and
// reads as a number under the regional settings; else 0 and *out is not to be used.
int GetDlgItemNumber(HWND dialog, int id, double* out);
enum DlgItemEnableFlag { DLG_ITEM_DISABLED = 0, DLG_ITEM_ENABLED = 1 };
void EnableDlgItem(HWND dialog, int id, DlgItemEnableFlag enable);
enum DlgItemShowFlag { DLG_ITEM_HIDDEN = 0, DLG_ITEM_SHOWN = 1 };
void ShowDlgItem(HWND dialog, int id, DlgItemShowFlag show);
// Gives the edit control the focus with all of its text selected.
void FocusDlgItemText(HWND dialog, int id);
// Shows a stored formula (relative to A1) as the user sees it: a text
// beginning with "=" re-anchored to the active cell; anything else, or a
// failed rewrite, unchanged; NULL as an empty edit.
void SetDlgItemFormula(HWND dialog, int id, const WCHAR* formula);
// Reads the control's text into the owned string *text (NULL for an empty
// control, the old string freed); 1, or 0 after the out-of-memory box with
// the old string kept.
int GetDlgItemWideText(HWND dialog, int id, WCHAR** text);
