// Paste Special: the dialog that chooses what of the internal block is pasted
// and how it is combined with the destination (RunPasteSpecialDialog,
// PasteSpecialDlgProc), and CmdPasteSpecial, which pastes the choice with
// PasteInternalBlock. Every opening starts from "모두", "없음" and no skipping.
#include "commands/commands.h"
#include "workbook/cell_blocks.h"
#include "workbook/memory.h"
#include "workbook/services.h"
#include "workbook/workbooks.h"

#include "resources/resource_ids.h"

// The dialog's texts: its caption, one per control from the first label to
// the check box, and its two buttons.
// clang-format off
static const DialogControlText PasteSpecialTexts[] = {
    // control                      text
    {0,                             IDS_PASTE_SPECIAL_TITLE},
    {IDC_PASTE_LABEL,               IDS_PASTE_SPECIAL_FIRST},
    {IDC_PASTE_ALL,                 IDS_PASTE_SPECIAL_FIRST + 1},
    {IDC_PASTE_FORMULAS,            IDS_PASTE_SPECIAL_FIRST + 2},
    {IDC_PASTE_VALUES,              IDS_PASTE_SPECIAL_FIRST + 3},
    {IDC_PASTE_FORMATS,             IDS_PASTE_SPECIAL_FIRST + 4},
    {IDC_PASTE_COMMENTS,            IDS_PASTE_SPECIAL_FIRST + 5},
    {IDC_PASTE_ALL_EXCEPT_BORDERS,  IDS_PASTE_SPECIAL_FIRST + 6},
    {IDC_PASTE_VALIDATION,          IDS_PASTE_SPECIAL_FIRST + 7},
    {IDC_OPERATION_LABEL,           IDS_PASTE_SPECIAL_FIRST + 8},
    {IDC_OPERATION_NONE,            IDS_PASTE_SPECIAL_FIRST + 9},
    {IDC_OPERATION_ADD,             IDS_PASTE_SPECIAL_FIRST + 10},
    {IDC_OPERATION_SUBTRACT,        IDS_PASTE_SPECIAL_FIRST + 11},
    {IDC_OPERATION_MULTIPLY,        IDS_PASTE_SPECIAL_FIRST + 12},
    {IDC_OPERATION_DIVIDE,          IDS_PASTE_SPECIAL_FIRST + 13},
    {IDC_SKIP_BLANKS,               IDS_PASTE_SPECIAL_LAST},
    {IDOK,                          IDS_PASTE_SPECIAL_OK},
    {IDCANCEL,                      IDS_PASTE_SPECIAL_CANCEL},
};
// clang-format on
static_assert(IDS_PASTE_SPECIAL_LAST - IDS_PASTE_SPECIAL_FIRST == IDC_SKIP_BLANKS - IDC_PASTE_LABEL,
              "one text per control from the first label to the check box");

// 1 plus the index of the first checked button of the run of `count` ids
// from `first`, checked in id order; count when none before the last is checked.
static int FirstCheckedButton(HWND dialog, int first, int count)
{
    int index = 0;
    while (index < count - 1 && IsDlgButtonChecked(dialog, first + index) != BST_CHECKED) index++;
    return index + 1;
}

static void ReadPasteSpecialChoices(HWND dialog, PasteSpecialChoices* choices)
{
    choices->type = (PasteType)FirstCheckedButton(dialog, IDC_PASTE_ALL, PASTE_VALIDATION);
    choices->operation = (PasteOperation)FirstCheckedButton(dialog, IDC_OPERATION_NONE, PASTE_OP_DIVIDE);
    choices->blanks = IsDlgButtonChecked(dialog, IDC_SKIP_BLANKS) == BST_CHECKED ? PASTE_SKIP_BLANKS : PASTE_BLANKS;
}

static INT_PTR CALLBACK PasteSpecialDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        SetDialogTexts(dialog, PasteSpecialTexts, (int)(sizeof PasteSpecialTexts / sizeof PasteSpecialTexts[0]));
        CheckRadioButton(dialog, IDC_PASTE_ALL, IDC_PASTE_VALIDATION, IDC_PASTE_ALL);
        CheckRadioButton(dialog, IDC_OPERATION_NONE, IDC_OPERATION_DIVIDE, IDC_OPERATION_NONE);
        CheckDlgButton(dialog, IDC_SKIP_BLANKS, BST_UNCHECKED);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    int id = LOWORD(wParam);
    if (id == IDOK) {
        ReadPasteSpecialChoices(dialog, (PasteSpecialChoices*)GetWindowLongPtrW(dialog, DWLP_USER));
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

int RunPasteSpecialDialog(PasteSpecialChoices* choices)
{
    return RunCommandDialog(IDD_PASTE_SPECIAL, PasteSpecialDlgProc, (LPARAM)choices) == IDOK;
}

void CmdPasteSpecial(WPARAM command)
{
    (void)command;
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    // Only the program's own block can be pasted specially, never other text.
    if (!book || !sheet || !CanPaste(book->activeSheet) || !InternalClipboard.present) return;
    PasteSpecialChoices choices = {PASTE_ALL, PASTE_OP_NONE, PASTE_BLANKS};
    if (!RunPasteSpecialDialog(&choices)) return;
    SheetRange selection = {(int16_t)book->activeSheet, sheet->grid.selection};
    PasteInternalBlock(choices.type, &selection, choices.operation, choices.blanks, PASTE_EXTEND_SELECTION);
}
