// Edit > Go To: a reference or defined name selected on the active sheet or
// another worksheet or macro sheet, the place left kept as the workbook's
// way back. CmdGoTo with dialog 590, ParseGoToReference and GoToReference.
#include "commands/commands.h"
#include "resources/resource_ids.h"
#include "workbook/formulas.h"
#include "workbook/services.h"
#include "workbook/workbooks.h"

enum { GOTO_TEXT_CAPACITY = 76 };   // the reference the edit holds: 75 characters

int ParseGoToReference(const WCHAR* text, SheetRange* out)
{
    Workbook* book = CurrentWorkbook();
    if (!book || !text) return 0;
    SheetRange range;
    if (!ResolveRangeText(text, &range, REF_A1, book->activeSheet)) return 0;
    if (range.sheet < 0 || range.sheet >= book->sheetCount) return 0;
    int kind = book->sheets[range.sheet]->kind;
    if (kind != SK_WORKSHEET && kind != SK_MACRO) return 0;
    *out = range;
    return 1;
}

int GoToReference(const SheetRange* range, GoToScrollFlag scroll)
{
    Workbook* book = CurrentWorkbook();
    if (!book) return 0;
    int target = range->sheet == -1 ? book->activeSheet : range->sheet;
    if (target < 0 || target >= book->sheetCount || book->sheets[target]->visibility != 0) return 0;
    Sheet* left = book->sheets[book->activeSheet];
    if (left->kind != SK_WORKSHEET && left->kind != SK_MACRO) return 0;
    SheetRange previous = {(int16_t)book->activeSheet, left->grid.selection};
    ActivateSheet(target);
    // An entry that could not be committed keeps the sheet, and the way back stays.
    if (book->activeSheet != target) return 0;
    book->gotoReturn = previous;
    GoToRange(&range->range, scroll);
    return 1;
}

// ---------------------------------------------------------------------------
// Dialog 590
// ---------------------------------------------------------------------------

static const DialogControlText GoToDialogTexts[] = {
    {0, IDS_GOTO_CAPTION},
    {IDC_GOTO_LABEL, IDS_GOTO_REFERENCE},
    {IDOK, IDS_GOTO_OK},
    {IDCANCEL, IDS_GOTO_CANCEL},
};

// The reference in the edit, when it names a range Go To can select.
static int ReadGoToEdit(HWND dialog, SheetRange* out)
{
    WCHAR text[GOTO_TEXT_CAPACITY];
    text[0] = 0;
    GetDlgItemTextWide(dialog, IDC_GOTO_REFERENCE, text, GOTO_TEXT_CAPACITY);
    return ParseGoToReference(text, out);
}

static void EnableGoToOk(HWND dialog)
{
    SheetRange range;
    EnableDlgItem(dialog, IDOK, ReadGoToEdit(dialog, &range) ? DLG_ITEM_ENABLED : DLG_ITEM_DISABLED);
}

static void InitGoToDialog(HWND dialog)
{
    SetDialogTexts(dialog, GoToDialogTexts, (int)(sizeof GoToDialogTexts / sizeof GoToDialogTexts[0]));
    SendDlgItemMessageW(dialog, IDC_GOTO_REFERENCE, EM_LIMITTEXT, GOTO_TEXT_CAPACITY - 1, 0);
    SetDlgItemTextWide(dialog, IDC_GOTO_REFERENCE, FormatRangeReference(&CurrentWorkbook()->gotoReturn, REF_GO_TO));
    EnableGoToOk(dialog);
}

static INT_PTR CALLBACK GoToDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        InitGoToDialog(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    int id = LOWORD(wParam);
    if (id == IDOK) {
        SheetRange range;
        // A disabled OK sends nothing, but Enter in the edit still does.
        if (!ReadGoToEdit(dialog, &range)) return TRUE;
        GoToReference(&range, GOTO_NO_SCROLL);
        EndDialog(dialog, IDOK);
    } else if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
    } else if (id == IDC_GOTO_REFERENCE && HIWORD(wParam) == EN_CHANGE) {
        EnableGoToOk(dialog);
    } else {
        return FALSE;
    }
    return TRUE;
}

void CmdGoTo(WPARAM command)
{
    (void)command;
    Sheet* sheet = ActiveSheet();
    if (!sheet || (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO)) return;
    RunCommandDialog(IDD_GO_TO, GoToDlgProc, 0);
}
