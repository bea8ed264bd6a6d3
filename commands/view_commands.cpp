// The active sheet's view switches (gridlines, headers, formulas shown), its
// zoom, frozen panes and protection, and the workbook window's switches:
// SetSheetZoom, SetSheetProtection, FreezePanesAtActiveCell, ReadZoomEntry,
// the zoom and password dialogs and the Format > Sheet commands. The
// plain-text password lives only in the command's own buffer, wiped before
// the command returns.
#include "commands/commands.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/drawing_objects.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"
#include "workbook/screen_invalidation.h"
#include "workbook/services.h"
#include "workbook/values.h"
#include "workbook/wide_text.h"
#include "workbook/workbooks.h"
#include "resources/resource_ids.h"

#include <math.h>

// Changes how the active sheet and its workbook window are shown, and turns sheet protection on
// and off. The sheet commands go through ActiveGridSheet, push an undo record while the old state
// still stands, make the change, mark the workbook modified and lay out or redraw what is
// affected. The window switches go through FlipWorkbookSwitch and push no undo record. For
// protection, a dialog fills a buffer owned by CmdProtectSheet, and SetSheetProtection keeps only
// a 16-bit verifier of it. The two limits here are zero-based, for a grid of 65536 rows by 256
// columns.
enum { LAST_ROW = 65535, LAST_COLUMN = 255 };
// Both ends are allowed, and they are compared after the fraction is cut off: 400.9 counts as 400
// and passes, 9.9 counts as 9 and is refused.
static const double ZOOM_SMALLEST = 10, ZOOM_LARGEST = 400;

// The active sheet when it is a worksheet or macro sheet, else NULL.
static Sheet* ActiveGridSheet()
{
    Sheet* sheet = ActiveSheet();
    return sheet && (sheet->kind == SK_WORKSHEET || sheet->kind == SK_MACRO) ? sheet : NULL;
}

// ---------------------------------------------------------------------------
// View switches and zoom
// ---------------------------------------------------------------------------

// Flips the view flag of the active grid sheet after an undo record of the
// type; 1, or 0 off a worksheet or macro sheet.
static int FlipViewFlag(uint32_t flag, int undoType)
{
    Sheet* sheet = ActiveGridSheet();
    if (!sheet) return 0;
    Workbook* book = CurrentWorkbook();
    // The record comes before the flip, while the flag still has its old value.
    PushUndoRecord(book->activeSheet, undoType);
    sheet->grid.viewFlags ^= flag;
    book->modified = 1;
    return 1;
}

void CmdToggleGridlines(WPARAM command)
{
    (void)command;
    if (FlipViewFlag(SVF_GRIDLINES, UNDO_GRIDLINES)) InvalidateGridArea();
}

void CmdToggleHeaders(WPARAM command)
{
    (void)command;
    // Headers take space from the grid, so the window is laid out again, where gridlines need only
    // a redraw.
    if (FlipViewFlag(SVF_HEADERS, UNDO_HEADERS)) LayoutMainWindow();
}

void CmdToggleFormulas(WPARAM command)
{
    (void)command;
    if (!FlipViewFlag(SVF_SHOW_FORMULAS, UNDO_SHOW_FORMULAS)) return;
    LayoutMainWindow();
    RecomputeActiveSheetObjectRects();
}

// Does not check the percentage: callers pass a value already in range, as ReadZoomEntry and the
// preset table do. That also keeps it within the 16-bit field.
void SetSheetZoom(int percent)
{
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    if (!sheet) return;
    PushUndoRecord(book->activeSheet, UNDO_ZOOM);
    sheet->zoom = (uint16_t)percent;
    LayoutMainWindow();
    book->modified = 1;
    CellRange all = {0, 0, LAST_ROW, LAST_COLUMN};
    InvalidateDisplayTexts(&all);
    RecomputeActiveSheetObjectRects();
}

// Leaves *percent untouched when it returns 0, which happens for empty text, text that is not a
// number and a number out of range.
int ReadZoomEntry(const WCHAR* text, int* percent)
{
    int length = (int)wcslen(text);
    double number = 0;
    if (length == 0 || !ParseNumberText(text, 0, length, &number, NUMBER_NO_THOUSANDS)) return 0;
    number = trunc(number);
    // Written as a negated test so that a NaN is refused too. It has to come before the cast,
    // since converting a double that does not fit an int is undefined.
    if (!(number >= ZOOM_SMALLEST && number <= ZOOM_LARGEST)) return 0;
    *percent = (int)number;
    return 1;
}

void CmdZoomPreset(WPARAM command)
{
    static const int Presets[] = {75, 100, 150, 200};  // by id from IDM_ZOOM_FIRST
    // The menu ids must run consecutively in table order: IDM_ZOOM_FIRST + 2 gives 150. An id
    // outside the table is ignored.
    int index = (int)LOWORD(command) - IDM_ZOOM_FIRST;
    if (index < 0 || index >= (int)(sizeof Presets / sizeof Presets[0]) || !ActiveGridSheet()) return;
    SetSheetZoom(Presets[index]);
}

enum { ZOOM_ENTRY_CAPACITY = 16 };  // 15 characters are read

static const DialogControlText ZoomDialogTexts[] = {
    {0, IDS_ZOOM_CAPTION},
    {IDC_ZOOM_LABEL, IDS_ZOOM_LABEL},
    {IDOK, IDS_VIEW_OK},
    {IDCANCEL, IDS_VIEW_CANCEL},
};

INT_PTR CALLBACK ZoomDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    if (message == WM_INITDIALOG) {
        SetDialogTexts(dialog, ZoomDialogTexts, (int)(sizeof ZoomDialogTexts / sizeof ZoomDialogTexts[0]));
        Sheet* sheet = ActiveSheet();
        SetDlgItemTextWide(dialog, IDC_ZOOM_EDIT, FormatUnsigned(sheet ? sheet->zoom : 100));
        FocusDlgItemText(dialog, IDC_ZOOM_EDIT);
        // FALSE tells the dialog manager to leave the focus where it was just set.
        return FALSE;
    }
    if (message != WM_COMMAND) return FALSE;
    int id = LOWORD(wParam);
    if (id == IDOK) {
        WCHAR text[ZOOM_ENTRY_CAPACITY] = L"";
        GetDlgItemTextWide(dialog, IDC_ZOOM_EDIT, text, ZOOM_ENTRY_CAPACITY);
        int percent = 0;
        // A refused entry keeps the dialog open with the focus back on the field; the sheet's zoom
        // changes only after a valid one.
        if (!ReadZoomEntry(text, &percent)) {
            ShowOwnedMessage(dialog, IDS_ZOOM_RANGE, MB_OK);
            FocusDlgItemText(dialog, IDC_ZOOM_EDIT);
            return TRUE;
        }
        SetSheetZoom(percent);
        EndDialog(dialog, IDOK);
    } else if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
    } else {
        return FALSE;
    }
    return TRUE;
}

void CmdZoomOther(WPARAM command)
{
    (void)command;
    if (ActiveGridSheet()) RunCommandDialog(IDD_ZOOM, ZoomDlgProc, 0);
}

// ---------------------------------------------------------------------------
// Frozen panes
// ---------------------------------------------------------------------------

int FreezePanesAtActiveCell()
{
    Sheet* sheet = ActiveGridSheet();
    if (!sheet) return 0;
    Workbook* book = CurrentWorkbook();
    GridBody* grid = &sheet->grid;
    if (grid->viewFlags & SVF_FROZEN) {
        PushUndoRecord(book->activeSheet, UNDO_UNFREEZE_PANES);
        grid->viewFlags &= ~(uint32_t)SVF_FROZEN;
        // Scrolls back to where the frozen part began, so it must be read before `frozen` is
        // cleared on the next line.
        grid->scrollOrigin = grid->frozen;
        grid->frozen = {0, 0};
        grid->split = {0, 0};
    } else {
        CellAddress active;
        GetActiveCellOrMergeStart(grid, &active);
        CellAddress top = grid->scrollOrigin;
        // With the active cell at the top-left corner there is nothing above or left of it to
        // freeze. Returning before the undo push avoids a record for no change.
        if (active.row == top.row && active.column == top.column) return 0;
        PushUndoRecord(book->activeSheet, UNDO_FREEZE_PANES);
        grid->viewFlags |= SVF_FROZEN;
        // An axis on which the active cell is at the window's edge is not split and gets 0. With
        // the window at row 10, column 0 and the active cell at row 14, column 0, `frozen` becomes
        // (10, 0), `split` (14, 0) and scrollOrigin (14, 0), so rows 10 to 13 stay in place.
        grid->frozen.row = top.row == active.row ? 0 : top.row;
        grid->frozen.column = top.column == active.column ? 0 : top.column;
        grid->split.row = top.row < active.row ? active.row : 0;
        grid->split.column = top.column < active.column ? active.column : 0;
        grid->scrollOrigin = active;
    }
    book->modified = 1;
    // The scrollable area starts elsewhere after either change, so both ranges are marked stale
    // before the layout runs.
    ScrollRangeStale.rows = 1;
    ScrollRangeStale.columns = 1;
    LayoutMainWindow();
    InvalidateGridArea();
    return 1;
}

void CmdFreezePanes(WPARAM command)
{
    (void)command;
    FreezePanesAtActiveCell();
}

// ---------------------------------------------------------------------------
// The workbook window's switches
// ---------------------------------------------------------------------------

static void FlipWorkbookSwitch(int32_t Workbook::*shown)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return;
    // Logical negation, not a bit flip, so any nonzero value becomes 0 and the switch holds 0 or 1
    // afterwards.
    book->*shown = !(book->*shown);
    book->modified = 1;
    LayoutMainWindow();
}

void CmdToggleVerticalScrollBar(WPARAM command)
{
    (void)command;
    FlipWorkbookSwitch(&Workbook::vScrollShown);
}

void CmdToggleHorizontalScrollBar(WPARAM command)
{
    (void)command;
    FlipWorkbookSwitch(&Workbook::hScrollShown);
}

void CmdToggleSheetTabs(WPARAM command)
{
    (void)command;
    FlipWorkbookSwitch(&Workbook::tabsShown);
}

// ---------------------------------------------------------------------------
// Protection
// ---------------------------------------------------------------------------

// The verifier a password gives: none for no password or an empty one.
static uint16_t PasswordVerifier(const WCHAR* password)
{
    // 0 is reserved for "no password": SetSheetProtection and ToggleProtection both read a stored
    // 0 that way.
    return password && password[0] ? HashProtectionPassword(password) : 0;
}

// Returns 0 with nothing changed when the sheet has no grid, is already in the wanted state or the
// password does not match. It pushes no undo record; ToggleProtection does that around the call.
int SetSheetProtection(int sheet, int protect, const WCHAR* password)
{
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return 0;
    int isProtected = (grid->viewFlags & SVF_PROTECTED) != 0;
    if (protect) {
        if (isProtected) return 0;
        grid->password = PasswordVerifier(password);
        grid->viewFlags |= SVF_PROTECTED;
    } else {
        if (!isProtected) return 0;
        // Verifiers are compared, as the password text is not kept. A stored 0 skips the
        // comparison, so a sheet protected without a password is released whatever is passed.
        if (grid->password != 0 && PasswordVerifier(password) != grid->password) return 0;
        grid->password = 0;
        grid->viewFlags &= ~(uint32_t)SVF_PROTECTED;
    }
    if (grid->selectedObject >= 0 && grid->selectedObject < grid->objectCount) {
        // The object is redrawn while selectedObject still holds its index; -1 then means no
        // selection.
        RedrawObject(grid->selectedObject);
        grid->selectedObject = -1;
        InvalidateGridArea();
    }
    CurrentWorkbook()->modified = 1;
    RefreshFormulaBar();
    return 1;
}

// The password dialog's record: the edit to read and the caller's buffer.
struct PasswordDialogState {
    // Control id of the password field. It also tells PasswordDlgProc which of the two text tables
    // to use.
    int edit;
    WCHAR* password;  // PASSWORD_CAPACITY units
};

// The edit's text, at most PASSWORD_CAPACITY - 1 units and the terminator.
static void ReadPasswordText(HWND edit, WCHAR* password)
{
    // Read here rather than through the wide-text wrappers, whose buffers
    // would keep a copy of the password on the stack.
    char ansi[PASSWORD_CAPACITY * 2];
    WCHAR wide[PASSWORD_CAPACITY * 2];
    // The length leaves out the terminator, so the converted text has none and it is added below.
    // A missing or empty field, or a failed conversion, gives an empty password.
    int length = edit ? GetWindowTextA(edit, ansi, (int)sizeof ansi) : 0;
    int units = length > 0 ? MultiByteToWideChar(CP_ACP, 0, ansi, length, wide, PASSWORD_CAPACITY * 2) : 0;
    // Leaves room for the terminator in the caller's buffer.
    if (units > PASSWORD_CAPACITY - 1) units = PASSWORD_CAPACITY - 1;
    for (int i = 0; i < units; i++) password[i] = wide[i];
    password[units] = 0;
    // SecureZeroMemory is used because a plain memset of buffers about to go out of scope may be
    // optimized away.
    SecureZeroMemory(ansi, sizeof ansi);
    SecureZeroMemory(wide, sizeof wide);
}

static const DialogControlText ProtectDialogTexts[] = {
    {0, IDS_PROTECT_CAPTION},
    {IDC_PROTECT_LABEL, IDS_PROTECT_LABEL},
    {IDOK, IDS_VIEW_OK},
    {IDCANCEL, IDS_VIEW_CANCEL},
};
static const DialogControlText UnprotectDialogTexts[] = {
    {0, IDS_UNPROTECT_CAPTION},
    {IDC_UNPROTECT_LABEL, IDS_UNPROTECT_LABEL},
    {IDOK, IDS_VIEW_OK},
    {IDCANCEL, IDS_VIEW_CANCEL},
};

// The parameter is the dialog's PasswordDialogState.
static INT_PTR CALLBACK PasswordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // The state is on ToggleProtection's stack, which stays valid because that call waits for
        // the dialog's result.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const PasswordDialogState* state = (const PasswordDialogState*)lParam;
        if (state->edit == IDC_PROTECT_PASSWORD)
            SetDialogTexts(dialog, ProtectDialogTexts, (int)(sizeof ProtectDialogTexts / sizeof ProtectDialogTexts[0]));
        else
            SetDialogTexts(dialog, UnprotectDialogTexts,
                           (int)(sizeof UnprotectDialogTexts / sizeof UnprotectDialogTexts[0]));
        SendDlgItemMessageW(dialog, state->edit, EM_LIMITTEXT, PASSWORD_CAPACITY - 1, 0);
        SetFocus(GetDlgItem(dialog, state->edit));
        return FALSE;
    }
    if (message != WM_COMMAND) return FALSE;
    int id = LOWORD(wParam);
    if (id != IDOK && id != IDCANCEL) return FALSE;
    const PasswordDialogState* state = (const PasswordDialogState*)GetWindowLongPtrW(dialog, DWLP_USER);
    // Cancel leaves the caller's buffer untouched.
    if (id == IDOK) ReadPasswordText(GetDlgItem(dialog, state->edit), state->password);
    EndDialog(dialog, id);
    return TRUE;
}

// Protects or unprotects the active sheet with the password gathered in the
// caller's buffer: 1 when done, 0 when cancelled or the password was wrong.
static int ToggleProtection(WCHAR* password)
{
    Workbook* book = CurrentWorkbook();
    // ActiveGridSheet is not tested for null here; CmdProtectSheet has done so before the call.
    GridBody* grid = &ActiveGridSheet()->grid;
    int isProtected = (grid->viewFlags & SVF_PROTECTED) != 0;
    // Protecting asks for a password each time, and unprotecting only when one was set. Otherwise
    // the buffer is passed on still empty.
    if (!isProtected || grid->password != 0) {
        PasswordDialogState state = {isProtected ? IDC_UNPROTECT_PASSWORD : IDC_PROTECT_PASSWORD, password};
        if (RunCommandDialog(isProtected ? IDD_UNPROTECT_SHEET : IDD_PROTECT_SHEET, PasswordDlgProc, (LPARAM)&state) !=
            IDOK)
            return 0;
    }
    if (!PushUndoRecord(book->activeSheet, UNDO_PROTECTION)) return 0;
    if (SetSheetProtection(book->activeSheet, !isProtected, password)) return 1;
    // The record was pushed before the outcome was known. It has to go again, or Undo would offer
    // a step that changed nothing.
    DiscardTopUndoRecord();
    ShowCaptionedMessage(IDS_WRONG_PASSWORD, IDS_APP_CAPTION, MB_OK, NULL);
    return 0;
}

void CmdProtectSheet(WPARAM command)
{
    (void)command;
    if (!ActiveGridSheet()) return;
    WCHAR password[PASSWORD_CAPACITY] = L"";
    ToggleProtection(password);
    // Wiping here, after the call, covers each way ToggleProtection can return: done, cancelled or
    // refused.
    SecureZeroMemory(password, sizeof password);
}
