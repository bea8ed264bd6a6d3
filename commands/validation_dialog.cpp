// Format > Data > Validation: the three-page sheet that sets, changes or
// removes the data-validation rule of the selection, and the engine that puts
// an edited rule on it. CmdDataValidation, EditValidationRule,
// ApplyValidationRule, UpdateValidationLabels and the page procedures. The
// sheet edits a copy; nothing on the sheet changes before OK.
#include "commands/commands.h"
#include "resources/resource_ids.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/services.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"

#include <commctrl.h>
#include <string.h>

// Loads one validation rule into a ValidationEdit, runs three property pages over it and puts the
// result on the selected range. CmdDataValidation picks the rule to start from, and
// EditValidationRule copies it or fills a fresh one. The pages reach the shared edit through
// DWLP_USER and have moved their control values into the rule by the time they are left, so
// PSN_APPLY only sets accepted. ApplyValidationRule then pushes undo, takes the selection out of
// existing rules, drops unused values, shifts formulas to A1 and adds the rule. It frees the
// rule's texts on each path, so callers must not free them again.
void InitValidationRule(ValidationRule* rule)
{
    memset(rule, 0, sizeof *rule);
    rule->ignoreBlank = 1;
    rule->showInput = 1;
    rule->showError = 1;
}

// Counts rules, not ranges; a partial overlap is enough. If entries 2 and 5 touch the selection,
// it returns 2 and sets *first to 2; with no hit *first stays -1.
int FindSelectionValidations(int* first)
{
    Sheet* sheet = ActiveSheet();
    *first = -1;
    if (!sheet) return 0;
    const GridBody* grid = &sheet->grid;
    int count = 0;
    for (int i = 0; i < grid->validationCount; i++) {
        const ValidationEntry* entry = &grid->validations[i];
        for (int r = 0; r < entry->rangeCount; r++) {
            CellRange common;
            if (!IntersectRanges(&entry->ranges[r], &grid->selection, &common)) continue;
            // Only the first hit sets *first, because count is tested before it grows. The break
            // stops an entry with several overlapping ranges from counting twice, which would make
            // CmdDataValidation ask about several rules when there is one.
            if (count++ == 0) *first = i;
            break;
        }
    }
    return count;
}

// The value labels of a type whose operator list is enabled: the low and high
// bound, and the one value of equal and not equal.
struct ValidationLabelSet {
    int32_t type;
    UINT low, high, single;
};
// Having a row here is what enables the operator list for a type. A new type that compares with
// bounds needs a row, or GetValidationLabels gives no labels and both value fields stay hidden.
static const ValidationLabelSet ValidationLabelSets[] = {
    // type                low                        high                     single
    {VTYPE_WHOLE_NUMBER,   IDS_VALIDATION_MINIMUM,    IDS_VALIDATION_MAXIMUM,  IDS_VALIDATION_VALUE},
    {VTYPE_DECIMAL,        IDS_VALIDATION_MINIMUM,    IDS_VALIDATION_MAXIMUM,  IDS_VALIDATION_VALUE},
    {VTYPE_DATE,           IDS_VALIDATION_START_DATE, IDS_VALIDATION_END_DATE, IDS_VALIDATION_DATE},
    {VTYPE_TIME,           IDS_VALIDATION_START_TIME, IDS_VALIDATION_END_TIME, IDS_VALIDATION_TIME},
    {VTYPE_TEXT_LENGTH,    IDS_VALIDATION_MINIMUM,    IDS_VALIDATION_MAXIMUM,  IDS_VALIDATION_LENGTH},
};

// Returns 1 when the operator matters for the type. A label id of 0 means the field is not used: a
// date with VO_BETWEEN gives the start and end date labels, with VO_EQUAL only IDS_VALIDATION_DATE
// and a second id of 0.
int GetValidationLabels(int type, int op, UINT* first, UINT* second)
{
    *first = *second = 0;
    if (type == VTYPE_LIST) *first = IDS_VALIDATION_SOURCE;
    if (type == VTYPE_CUSTOM) *first = IDS_VALIDATION_FORMULA;
    for (const ValidationLabelSet& set : ValidationLabelSets) {
        if (set.type != type) continue;
        switch (op) {
        case VO_BETWEEN: case VO_NOT_BETWEEN: *first = set.low, *second = set.high; break;
        case VO_EQUAL: case VO_NOT_EQUAL: *first = set.single; break;
        case VO_GREATER: case VO_GREATER_OR_EQUAL: *first = set.low; break;
        // An operator not listed above is labelled as an upper bound, so a new operator of another
        // sort needs its own case.
        default: *first = set.high; break;
        }
        return 1;
    }
    return 0;
}

// Derives the state of the controls from the rule alone, so it has to run after each change of
// type or operator. Hiding a field does not clear its text: LeaveSettingsPage still reads it, and
// DropUnusedValidationValues discards it when the rule is applied.
void UpdateValidationLabels(HWND page, const ValidationRule* rule)
{
    UINT first, second;
    int operators = GetValidationLabels(rule->type, rule->op, &first, &second);
    SetDlgItemTextWide(page, IDC_VALIDATION_VALUE1_LABEL, first ? LoadUiString(first) : L"");
    SetDlgItemTextWide(page, IDC_VALIDATION_VALUE2_LABEL, second ? LoadUiString(second) : L"");
    ShowDlgItem(page, IDC_VALIDATION_VALUE1, first ? DLG_ITEM_SHOWN : DLG_ITEM_HIDDEN);
    ShowDlgItem(page, IDC_VALIDATION_VALUE2, second ? DLG_ITEM_SHOWN : DLG_ITEM_HIDDEN);
    EnableDlgItem(page, IDC_VALIDATION_OP, operators ? DLG_ITEM_ENABLED : DLG_ITEM_DISABLED);
    EnableDlgItem(page, IDC_VALIDATION_IGNORE_BLANK, rule->type != VTYPE_ANY_VALUE ? DLG_ITEM_ENABLED : DLG_ITEM_DISABLED);
    ShowDlgItem(page, IDC_VALIDATION_DROP_DOWN, rule->type == VTYPE_LIST ? DLG_ITEM_SHOWN : DLG_ITEM_HIDDEN);
}

// The InputClass of a value as typed (INPUT_EMPTY for none).
static int ClassifyValidationValue(const WCHAR* value)
{
    Workbook* book = CurrentWorkbook();
    return value ? ClassifyInput(book ? book->activeSheet : 0, value, NULL) : INPUT_EMPTY;
}

// Plain text and a missing value are refused as bounds. A formula is accepted by its form; its
// result is not looked at here.
static int IsNumberOrFormula(const WCHAR* value)
{
    int kind = ClassifyValidationValue(value);
    return kind == INPUT_NUMBER || kind == INPUT_FORMULA;
}

// 1 when the formula text, evaluated at the active cell, gives one area.
static int IsReferenceFormula(const WCHAR* text)
{
    Sheet* sheet = ActiveSheet();
    if (!sheet) return 0;
    EvalContext context = {};
    // Relative references are resolved from the active cell, the same cell StoreValidationFormula
    // later takes as the origin.
    context.sheet = CurrentWorkbook()->activeSheet;
    context.row = sheet->grid.activeCell.row;
    context.column = sheet->grid.activeCell.column;
    CellValue value = {};
    // Index 1 is just past the '=' that CheckValidationValues has already found.
    EvaluateReferenceText(text, 1, (int)wcslen(text), &value, &context);
    // The type is copied out first because the value must not be read after FreeCellValue.
    int area = value.type == VAL_AREA;
    FreeCellValue(&value);
    return area;
}

// Returns 0 when the values suit the type, else the string id of the message to show. It also sets
// literalList, cleared at the start so that a list changed from typed items to a reference does
// not keep the old flag. "Yes,No" passes at once with literalList 1, while "=A1:A5" passes only if
// it evaluates to an area.
UINT CheckValidationValues(ValidationRule* rule)
{
    rule->literalList = 0;
    const WCHAR* first = rule->formula1;
    switch (rule->type) {
    case VTYPE_LIST:
        if (first && first[0] != L'=') {
            rule->literalList = 1;
            return 0;
        }
        return first && IsReferenceFormula(first) ? 0 : IDS_VALIDATION_NEEDS_REFERENCE;
    case VTYPE_CUSTOM:
        return ClassifyValidationValue(first) == INPUT_FORMULA ? 0 : IDS_VALIDATION_NEEDS_FORMULA;
    case VTYPE_ANY_VALUE:
        return 0;
    default:
        if (!IsNumberOrFormula(first)) return IDS_VALIDATION_NEEDS_NUMBER;
        // Only the two range operators need a second value; for the others, text left in the
        // hidden second field is not checked.
        if ((rule->op == VO_BETWEEN || rule->op == VO_NOT_BETWEEN) && !IsNumberOrFormula(rule->formula2))
            return IDS_VALIDATION_NEEDS_NUMBER;
        return 0;
    }
}

// Keeps text left in a hidden field out of the stored rule. The comparison with VO_EQUAL relies on
// both range operators being numbered below it; a range operator placed after it would lose its
// second value.
void DropUnusedValidationValues(ValidationRule* rule)
{
    if (rule->type == VTYPE_ANY_VALUE) FreeAndNull(&rule->formula1);
    if (rule->type == VTYPE_ANY_VALUE || rule->type == VTYPE_LIST || rule->type == VTYPE_CUSTOM ||
        rule->op >= VO_EQUAL)
        FreeAndNull(&rule->formula2);
}

// A formula value moved from the active cell to A1, as rules keep it; 1, or 0 after the box.
static int StoreValidationFormula(WCHAR** value, CellAddress typedAt)
{
    // A value that is not a formula has no references to move and succeeds unchanged. That
    // includes a null one, so formula2 can be passed even after it was dropped.
    if (ClassifyValidationValue(*value) != INPUT_FORMULA) return 1;
    // The shift is the negated zero-based position: typed at C5 (row 4, column 2) it is -4 rows
    // and -2 columns, so a relative D6 becomes B2.
    WCHAR* moved = AdjustFormulaRefs(REWRITE_REANCHOR, -1, *value, NULL, -(int)typedAt.row, -(int)typedAt.column,
                                     REWRITE_KEEP_SHEETS);
    if (!moved) return 0;
    *value = moved;
    return 1;
}

// Returns 1 also when the rule only clears the selection, and 0 when there is no worksheet, the
// undo record fails or the new rule cannot be stored.
int ApplyValidationRule(ValidationRule* rule)
{
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    if (!book || !sheet || sheet->kind != SK_WORKSHEET) {
        FreeValidationRule(rule);
        return 0;
    }
    GridBody* grid = &sheet->grid;
    SheetRange selection = {(int16_t)book->activeSheet, grid->selection};
    // The undo record has to be taken while the old rules are still in place. If it fails, the
    // sheet is left as it was.
    if (!PushCompleteRangeUndo(UNDO_VALIDATION, &selection)) {
        FreeValidationRule(rule);
        return 0;
    }
    // Taking the selection out of the old rules before adding the new one keeps a cell from ending
    // up under two rules.
    RemoveRangeFromValidation(&selection);
    DropUnusedValidationValues(rule);
    int ok = 1;
    // A rule that accepts any value and has no texts would restrict and show nothing, so it is not
    // stored; the removal above was the whole job. A title or message alone is enough to keep the
    // rule.
    if (rule->type != VTYPE_ANY_VALUE || rule->inputTitle || rule->inputText || rule->errorTitle ||
        rule->errorText) {
        ok = StoreValidationFormula(&rule->formula1, grid->activeCell) &&
             StoreValidationFormula(&rule->formula2, grid->activeCell) &&
             AddValidationRange(book->activeSheet, rule, &selection.range);
    }
    FreeValidationRule(rule);
    ShowValidationPrompt();
    // Set even when adding failed, because the old rules have already been removed from the
    // selection.
    book->modified = 1;
    return ok;
}

// ---------------------------------------------------------------------------
// The pages
// ---------------------------------------------------------------------------

// The edit the page works on, kept in DWLP_USER from its creation parameter.
static ValidationEdit* PageEdit(HWND page)
{
    // Null until StartPage has run, since a dialog can receive messages before WM_INITDIALOG.
    // Callers other than StartPage's own have to test for it.
    return (ValidationEdit*)GetWindowLongPtrW(page, DWLP_USER);
}

// A property page gets its PROPSHEETPAGE in WM_INITDIALOG, so the pointer given in
// RunValidationSheet is one step further in, in that structure's lParam. The edit lives on
// EditValidationRule's stack and has to outlast the sheet.
static ValidationEdit* StartPage(HWND page, LPARAM lParam)
{
    const PROPSHEETPAGEA* sheetPage = (const PROPSHEETPAGEA*)lParam;
    ValidationEdit* edit = (ValidationEdit*)sheetPage->lParam;
    SetWindowLongPtrW(page, DWLP_USER, (LONG_PTR)edit);
    return edit;
}

// The page's answer to a notification: nonzero keeps it active.
static INT_PTR AnswerPage(HWND page, LONG_PTR result)
{
    // A dialog procedure's return value only says that the message was handled; the property sheet
    // reads the actual answer from DWLP_MSGRESULT.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, result);
    return TRUE;
}

// Fills a drop-down list with count string-table texts from `first` and selects one.
static void FillValidationList(HWND page, int id, UINT first, int count, int selected)
{
    SendDlgItemMessageW(page, id, CB_RESETCONTENT, 0, 0);
    // The string ids must be consecutive and in the order of the values they name, because the
    // list position is stored directly as the type, operator or error style.
    for (int i = 0; i < count; i++) SendDlgItemMessageWide(page, id, CB_ADDSTRING, 0, (LPARAM)LoadUiString(first + i));
    SendDlgItemMessageW(page, id, CB_SETCURSEL, (WPARAM)selected, 0);
}

// With nothing selected, CB_ERR becomes 0, the first item, so -1 does not reach the rule.
static int SelectedListItem(HWND page, int id)
{
    LRESULT index = SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? 0 : (int)index;
}

// Settings page texts, set when it opens.
static const DialogControlText SettingsPageTexts[] = {
    {IDC_VALIDATION_TYPE_LABEL, IDS_VALIDATION_TYPE_LABEL},
    {IDC_VALIDATION_OP_LABEL, IDS_VALIDATION_OP_LABEL},
    {IDC_VALIDATION_IGNORE_BLANK, IDS_VALIDATION_IGNORE_BLANK},
    {IDC_VALIDATION_DROP_DOWN, IDS_VALIDATION_DROP_DOWN},
};

static void InitSettingsPage(HWND page, const ValidationRule* rule)
{
    SetDialogTexts(page, SettingsPageTexts, (int)(sizeof SettingsPageTexts / sizeof SettingsPageTexts[0]));
    FillValidationList(page, IDC_VALIDATION_TYPE, IDS_VALIDATION_TYPE_FIRST,
                       IDS_VALIDATION_TYPE_LAST - IDS_VALIDATION_TYPE_FIRST + 1, rule->type);
    FillValidationList(page, IDC_VALIDATION_OP, IDS_VALIDATION_OP_FIRST,
                       IDS_VALIDATION_OP_LAST - IDS_VALIDATION_OP_FIRST + 1, rule->op);
    SetDlgItemFormula(page, IDC_VALIDATION_VALUE1, rule->formula1);
    SetDlgItemFormula(page, IDC_VALIDATION_VALUE2, rule->formula2);
    SetDlgItemCheck(page, IDC_VALIDATION_IGNORE_BLANK, rule->ignoreBlank);
    // The box shows the opposite of the stored flag, here and in LeaveSettingsPage, so a new
    // zeroed rule starts with the drop-down ticked.
    SetDlgItemCheck(page, IDC_VALIDATION_DROP_DOWN, !rule->noDropDown);
    // Selecting a combo box item from code sends no CBN_SELCHANGE, so the labels have to be set
    // explicitly.
    UpdateValidationLabels(page, rule);
}

// The page's values into the rule, checked by type; 1 when the page may be
// left, 0 after the message (or the out-of-memory box) with the page kept.
static int LeaveSettingsPage(HWND page, ValidationRule* rule)
{
    if (!GetDlgItemWideText(page, IDC_VALIDATION_VALUE1, &rule->formula1) ||
        !GetDlgItemWideText(page, IDC_VALIDATION_VALUE2, &rule->formula2))
        return 0;
    // The check reads the texts from the rule, which is why they are stored first; the two check
    // boxes follow only once it passes.
    UINT failure = CheckValidationValues(rule);
    if (failure) {
        ShowOwnedCaptionedMessage(page, failure, IDS_APP_CAPTION, MB_OK);
        return 0;
    }
    rule->ignoreBlank = IsDlgItemChecked(page, IDC_VALIDATION_IGNORE_BLANK);
    rule->noDropDown = !IsDlgItemChecked(page, IDC_VALIDATION_DROP_DOWN);
    return 1;
}

// The notifications every page answers alike: leaving (by `leave`) and OK.
static INT_PTR NotifyValidationPage(HWND page, LPARAM lParam, int (*leave)(HWND page, ValidationRule* rule))
{
    ValidationEdit* edit = PageEdit(page);
    UINT code = ((const NMHDR*)lParam)->code;
    if (!edit) return FALSE;
    // The page's leave function returns 1 for "may be left", while the property sheet expects TRUE
    // for "stay", so the result is inverted.
    if (code == PSN_KILLACTIVE) return AnswerPage(page, leave(page, &edit->rule) ? FALSE : TRUE);
    // The active page gets PSN_KILLACTIVE before PSN_APPLY, so its values are already checked and
    // stored. A page the user never opened has not been created, and its part of the rule keeps
    // the values it started with.
    if (code == PSN_APPLY) {
        edit->accepted = 1;
        return AnswerPage(page, PSNRET_NOERROR);
    }
    return FALSE;
}

// Type and operator go into the rule as soon as they change, because the labels and the later
// check depend on them. The value texts and check boxes wait until the page is left.
INT_PTR CALLBACK ValidationSettingsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        InitSettingsPage(page, &StartPage(page, lParam)->rule);
        return TRUE;
    }
    if (message == WM_NOTIFY) return NotifyValidationPage(page, lParam, LeaveSettingsPage);
    ValidationEdit* edit = PageEdit(page);
    if (message != WM_COMMAND || HIWORD(wParam) != CBN_SELCHANGE || !edit) return FALSE;
    if (LOWORD(wParam) == IDC_VALIDATION_TYPE) edit->rule.type = SelectedListItem(page, IDC_VALIDATION_TYPE);
    else if (LOWORD(wParam) == IDC_VALIDATION_OP) edit->rule.op = SelectedListItem(page, IDC_VALIDATION_OP);
    else return FALSE;
    UpdateValidationLabels(page, &edit->rule);
    return TRUE;
}

static const DialogControlText InputPageTexts[] = {
    {IDC_VALIDATION_SHOW_INPUT, IDS_VALIDATION_SHOW_INPUT},
    {IDC_VALIDATION_INPUT_TITLE_LABEL, IDS_VALIDATION_TITLE},
    {IDC_VALIDATION_INPUT_TEXT_LABEL, IDS_VALIDATION_MESSAGE},
};

// Nothing is validated here: the page is kept only when one of its texts cannot be fetched.
static int LeaveInputPage(HWND page, ValidationRule* rule)
{
    rule->showInput = IsDlgItemChecked(page, IDC_VALIDATION_SHOW_INPUT);
    return GetDlgItemWideText(page, IDC_VALIDATION_INPUT_TITLE, &rule->inputTitle) &&
           GetDlgItemWideText(page, IDC_VALIDATION_INPUT_TEXT, &rule->inputText);
}

INT_PTR CALLBACK InputMessagePageProc(HWND page, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        const ValidationRule* rule = &StartPage(page, lParam)->rule;
        SetDialogTexts(page, InputPageTexts, (int)(sizeof InputPageTexts / sizeof InputPageTexts[0]));
        SetDlgItemCheck(page, IDC_VALIDATION_SHOW_INPUT, rule->showInput);
        SetWindowTextW(GetDlgItem(page, IDC_VALIDATION_INPUT_TITLE), rule->inputTitle ? rule->inputTitle : L"");
        SetWindowTextW(GetDlgItem(page, IDC_VALIDATION_INPUT_TEXT), rule->inputText ? rule->inputText : L"");
        return TRUE;
    }
    if (message == WM_NOTIFY) return NotifyValidationPage(page, lParam, LeaveInputPage);
    return FALSE;
}

static const DialogControlText ErrorPageTexts[] = {
    {IDC_VALIDATION_SHOW_ERROR, IDS_VALIDATION_SHOW_ERROR},
    {IDC_VALIDATION_STYLE_LABEL, IDS_VALIDATION_STYLE},
    {IDC_VALIDATION_ERROR_TITLE_LABEL, IDS_VALIDATION_TITLE},
    {IDC_VALIDATION_ERROR_TEXT_LABEL, IDS_VALIDATION_ERROR_MESSAGE},
};

// A style other than warning or information gets the stop icon. With a null module LoadIconW
// returns a shared system icon, which must not be destroyed.
HICON GetValidationStyleIcon(int style)
{
    return LoadIconW(NULL, style == VES_WARNING ? IDI_EXCLAMATION : style == VES_INFORMATION ? IDI_ASTERISK : IDI_HAND);
}

// Reads the style from the list, not the rule, because errorStyle is updated only when the page is
// left. The list therefore has to be filled before this is called.
static void ShowValidationStyleIcon(HWND page)
{
    SendDlgItemMessageW(page, IDC_VALIDATION_STYLE_ICON, STM_SETICON,
                        (WPARAM)GetValidationStyleIcon(SelectedListItem(page, IDC_VALIDATION_STYLE)), 0);
}

static int LeaveErrorPage(HWND page, ValidationRule* rule)
{
    rule->showError = IsDlgItemChecked(page, IDC_VALIDATION_SHOW_ERROR);
    rule->errorStyle = SelectedListItem(page, IDC_VALIDATION_STYLE);
    return GetDlgItemWideText(page, IDC_VALIDATION_ERROR_TITLE, &rule->errorTitle) &&
           GetDlgItemWideText(page, IDC_VALIDATION_ERROR_TEXT, &rule->errorText);
}

INT_PTR CALLBACK ErrorAlertPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        const ValidationRule* rule = &StartPage(page, lParam)->rule;
        SetDialogTexts(page, ErrorPageTexts, (int)(sizeof ErrorPageTexts / sizeof ErrorPageTexts[0]));
        SetDlgItemCheck(page, IDC_VALIDATION_SHOW_ERROR, rule->showError);
        FillValidationList(page, IDC_VALIDATION_STYLE, IDS_VALIDATION_STYLE_FIRST,
                           IDS_VALIDATION_STYLE_LAST - IDS_VALIDATION_STYLE_FIRST + 1, rule->errorStyle);
        SetWindowTextW(GetDlgItem(page, IDC_VALIDATION_ERROR_TITLE), rule->errorTitle ? rule->errorTitle : L"");
        SetWindowTextW(GetDlgItem(page, IDC_VALIDATION_ERROR_TEXT), rule->errorText ? rule->errorText : L"");
        ShowValidationStyleIcon(page);
        return TRUE;
    }
    if (message == WM_NOTIFY) return NotifyValidationPage(page, lParam, LeaveErrorPage);
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_VALIDATION_STYLE && HIWORD(wParam) == CBN_SELCHANGE) {
        ShowValidationStyleIcon(page);
        return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// The sheet and the command
// ---------------------------------------------------------------------------

// Runs the three pages on the edit; 1 after OK.
static int RunValidationSheet(ValidationEdit* edit)
{
    const CommandSheetPage pages[] = {
        {IDD_VALIDATION_SETTINGS, IDS_VALIDATION_SETTINGS, ValidationSettingsPageProc, (LPARAM)edit},
        {IDD_VALIDATION_INPUT, IDS_VALIDATION_INPUT, InputMessagePageProc, (LPARAM)edit},
        {IDD_VALIDATION_ERROR, IDS_VALIDATION_ERROR, ErrorAlertPageProc, (LPARAM)edit},
    };
    // Only PSN_APPLY sets this flag, so Cancel or closing the sheet leaves 0.
    edit->accepted = 0;
    RunCommandPropertySheet(IDS_VALIDATION_CAPTION, pages, (int)(sizeof pages / sizeof pages[0]));
    return edit->accepted;
}

int EditValidationRule(int entry)
{
    ValidationEdit edit;
    memset(&edit, 0, sizeof edit);
    Sheet* sheet = ActiveSheet();
    if (!sheet) return 0;
    // An index outside the list, such as the -1 from CmdDataValidation, starts a new rule with the
    // default switches.
    if (entry < 0 || entry >= sheet->grid.validationCount) InitValidationRule(&edit.rule);
    else if (!CopyValidationRule(&edit.rule, &sheet->grid.validations[entry].rule)) return 0;
    if (!RunValidationSheet(&edit)) {
        FreeValidationRule(&edit.rule);
        return 0;
    }
    return ApplyValidationRule(&edit.rule);
}

void CmdDataValidation(WPARAM)
{
    Sheet* sheet = ActiveSheet();
    if (!sheet || sheet->kind != SK_WORKSHEET) return;
    int first;
    int count = FindSelectionValidations(&first);
    // A single rule is loaded even if it covers just part of the selection, and OK then applies it
    // to the whole selection. With two or more, no one rule stands for the selection, so after
    // confirmation -1 opens a fresh rule that replaces them there.
    if (count >= 2) {
        if (ShowCaptionedMessage(IDS_VALIDATION_SEVERAL_RULES, IDS_APP_CAPTION, MB_OKCANCEL, NULL) != IDOK) return;
        first = -1;
    }
    EditValidationRule(first);
}
