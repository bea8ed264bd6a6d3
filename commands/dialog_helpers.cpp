// The small helpers that the dialog procedures share: numbers, enabling,
// showing and focusing controls, formulas and owned texts read from and
// written to edit controls, the texts a dialog gets when it opens, and the
// modal run of a command's dialog and the end of one on OK or Cancel. Every
// text passes through the wide-text wrappers.
#include "commands/commands.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/services.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"

#include <commctrl.h>
#include <string.h>

int GetDlgItemNumber(HWND dialog, int id, double* out)
{
    WCHAR text[32];
    text[0] = 0;
    GetDlgItemTextWide(dialog, id, text, 32);
    if (!text[0]) return 0;
    Workbook* book = CurrentWorkbook();
    int sheet = book ? book->activeSheet : 0;
    return ClassifyTypedNumber(sheet, text, out);
}

void EnableDlgItem(HWND dialog, int id, DlgItemEnableFlag enable)
{
    EnableWindow(GetDlgItem(dialog, id), enable == DLG_ITEM_ENABLED ? TRUE : FALSE);
}

void ShowDlgItem(HWND dialog, int id, DlgItemShowFlag show)
{
    ShowWindow(GetDlgItem(dialog, id), show == DLG_ITEM_SHOWN ? SW_SHOW : SW_HIDE);
}

void FocusDlgItemText(HWND dialog, int id)
{
    HWND edit = GetDlgItem(dialog, id);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
}

void SetDlgItemFormula(HWND dialog, int id, const WCHAR* formula)
{
    Sheet* sheet = ActiveSheet();
    if (!formula || formula[0] != L'=' || !sheet) {
        SetDlgItemTextWide(dialog, id, formula);
        return;
    }
    WCHAR* shown = ReanchorFormula(formula, sheet->grid.activeCell.row, sheet->grid.activeCell.column);
    SetDlgItemTextWide(dialog, id, shown ? shown : formula);
    FreeAndNull(&shown);
}

int GetDlgItemWideText(HWND dialog, int id, WCHAR** text)
{
    HWND control = GetDlgItem(dialog, id);
    int length = control ? GetWindowTextLengthW(control) : 0;
    if (length <= 0) {
        FreeAndNull(text);
        return 1;
    }
    if (!ReallocOrComplain(text, ((size_t)length + 1) * sizeof(WCHAR))) return 0;
    GetWindowTextW(control, *text, length + 1);
    return 1;
}

void SetDialogTexts(HWND dialog, const DialogControlText* texts, int count)
{
    for (int i = 0; i < count; i++) {
        if (texts[i].control == 0) SetWindowTextWide(dialog, LoadUiString(texts[i].text));
        else SetDlgItemTextWide(dialog, texts[i].control, LoadUiString(texts[i].text));
    }
}

INT_PTR RunCommandDialog(int templateId, DLGPROC procedure, LPARAM parameter)
{
    // A message that the dialog's loop dispatches must not free the workbook
    // the dialog works on.
    HoldOpenWorkbooks();
    INT_PTR result = DialogBoxParamW(GetModuleHandleW(NULL), MAKEINTRESOURCEW(templateId), MainChildWindows.main,
                                     procedure, parameter);
    ReleaseOpenWorkbooks();
    return result;
}

// The string-table text in the system code page, into out (capacity bytes).
static const char* AnsiUiString(UINT id, char* out, int capacity)
{
    if (!WideCharToMultiByte(CP_ACP, 0, LoadUiString(id), -1, out, capacity, NULL, NULL)) out[0] = 0;
    out[capacity - 1] = 0;
    return out;
}

void RunCommandPropertySheet(UINT caption, const CommandSheetPage* pages, int count)
{
    enum { TITLE_BYTES = 64 };
    if (count > COMMAND_SHEET_PAGES) count = COMMAND_SHEET_PAGES;
    char titles[COMMAND_SHEET_PAGES][TITLE_BYTES];
    char captionText[TITLE_BYTES];
    PROPSHEETPAGEA sheetPages[COMMAND_SHEET_PAGES];
    memset(sheetPages, 0, sizeof sheetPages);
    for (int i = 0; i < count; i++) {
        sheetPages[i].dwSize = sizeof sheetPages[i];
        sheetPages[i].dwFlags = PSP_USETITLE;
        sheetPages[i].hInstance = GetModuleHandleW(NULL);
        sheetPages[i].pszTemplate = MAKEINTRESOURCEA(pages[i].templateId);
        sheetPages[i].pfnDlgProc = pages[i].procedure;
        sheetPages[i].pszTitle = AnsiUiString(pages[i].title, titles[i], TITLE_BYTES);
        sheetPages[i].lParam = pages[i].parameter;
    }
    PROPSHEETHEADERA header;
    memset(&header, 0, sizeof header);
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.hwndParent = MainChildWindows.main;
    header.hInstance = GetModuleHandleW(NULL);
    header.pszCaption = AnsiUiString(caption, captionText, TITLE_BYTES);
    header.nPages = (UINT)count;
    header.nStartPage = 0;
    header.ppsp = sheetPages;
    // A message that the sheet's loop dispatches must not free the workbook it works on.
    HoldOpenWorkbooks();
    PropertySheetA(&header);
    ReleaseOpenWorkbooks();
}

INT_PTR EndDialogOnButton(HWND dialog, WPARAM wParam, DialogChoiceReader readChoice)
{
    int id = LOWORD(wParam);
    if (id == IDOK) {
        readChoice(dialog);
        EndDialog(dialog, IDOK);
    } else if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
    } else {
        return FALSE;
    }
    return TRUE;
}
