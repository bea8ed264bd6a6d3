// Insert Function and AutoSum (CmdInsertFunction): the function chooser with
// the catalogue by category, which puts a call with an argument template into
// the formula bar, and the SUM over the run of numbers above or left of the
// selection. Neither commits anything: Enter in the formula bar does.
#include "commands/commands.h"
#include "resources/resource_ids.h"
#include "workbook/cells.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"
#include "workbook/services.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"

#include <ctype.h>
#include <string.h>
#include <wchar.h>

// Builds formula bar text for functions without committing it. CmdInsertFunction first checks that
// the active sheet and its selection may be edited, then either runs AutoSum or opens the dialog.
// The dialog lists rows of the two FunctionLibrary catalogues, carries each row's number as list
// item data, and hands the chosen row back through an InsertFunctionChoice. Both ways then write
// through the same formula bar helpers, which depend on where the caret stands, so the order of
// their calls matters. The last category chosen stays in InsertFunctionSettings for the next time
// the dialog opens.
InsertFunctionSettingsRecord InsertFunctionSettings;

enum {
    WORKSHEET_CATEGORY_COUNT = 11,  // "모두" to "지수"
    MACRO_SHEET_CATEGORY_COUNT = 13,
    BIFF_INDEX_IF = 1,
    ADD_IN_ITEM = 0x10000,          // list item data: the add-in catalogue's row, else the main one's
    SIGNATURE_CAPACITY = 512,
};

static int IsMacroCategory(FunctionCategory category)
{
    return category == CATEGORY_MACRO_CONTROL || category == CATEGORY_MACRO_COMMANDS;
}

// Appends text[0, length) to out (capacity units, terminator included), cut when full.
static void AppendSignature(WCHAR* out, int capacity, const WCHAR* text, int length)
{
    // One unit is kept back for the terminator: with capacity 512 and 500 units used, a text of 20
    // is cut to 11. The string must already be terminated, since its length is measured at every
    // call.
    int used = (int)wcslen(out);
    if (length > capacity - 1 - used) length = capacity - 1 - used;
    if (length <= 0) return;
    memcpy(out + used, text, (size_t)length * sizeof(WCHAR));
    out[used + length] = 0;
}

// The description of a macro function with the brackets that mark its
// optional arguments, made from its letters (a lower-case letter is optional).
static void BracketMacroDescription(const FunctionEntry* entry, WCHAR* out, int capacity)
{
    out[0] = 0;
    const WCHAR* p = entry->description;
    size_t letterCount = entry->letters ? strlen(entry->letters) : 0;
    // Each pass takes one comma-separated piece, and k pairs it with the letter at the same
    // position, so the description and the letters have to list the arguments in the same order.
    for (size_t k = 0; p && *p; k++) {
        const WCHAR* comma = wcschr(p, L',');
        const WCHAR* end = comma ? comma : p + wcslen(p);
        // Spaces and brackets already in the text are trimmed off both ends, so that an optional
        // argument does not come out with double brackets.
        const WCHAR* first = p;
        const WCHAR* last = end;
        while (first < last && (*first == L' ' || *first == L'[')) first++;
        while (last > first && (last[-1] == L' ' || last[-1] == L']')) last--;
        if (k > 0) AppendSignature(out, capacity, L", ", 2);
        // The letter decides while there is one; a piece past the last letter counts as optional
        // when its own text starts with a bracket. With letters "Rn", the description "a, b"
        // becomes "a, [b]".
        int optional = k < letterCount ? islower((unsigned char)entry->letters[k]) != 0 : *p == L'[';
        if (optional) AppendSignature(out, capacity, L"[", 1);
        AppendSignature(out, capacity, first, (int)(last - first));
        if (optional) AppendSignature(out, capacity, L"]", 1);
        p = comma ? comma + 1 : end;
    }
}

void FormatFunctionDescription(const FunctionEntry* entry, WCHAR* out, int capacity)
{
    out[0] = 0;
    if (!entry->description) return;
    // Only the two macro categories get their brackets worked out from the letters; other
    // descriptions are shown as the catalogue holds them.
    if (IsMacroCategory(FunctionCategoryOf(entry))) {
        BracketMacroDescription(entry, out, capacity);
    } else {
        AppendSignature(out, capacity, entry->description, (int)wcslen(entry->description));
    }
}

// Turns the description into text that can stand between the brackets of a call: spaces and dots
// are dropped, and commas become the list separator of formulas. With ";" as separator, "number,
// num_digits" gives "number;num_digits". Text beyond the capacity is cut.
void FormatArgumentTemplate(const FunctionEntry* entry, WCHAR* out, int capacity)
{
    WCHAR description[SIGNATURE_CAPACITY];
    FormatFunctionDescription(entry, description, SIGNATURE_CAPACITY);
    int used = 0;
    for (const WCHAR* p = description; *p && used < capacity - 1; p++) {
        if (*p == L' ' || *p == L'.') continue;
        out[used++] = *p == L',' ? FormulaListSeparator() : *p;
    }
    out[used] = 0;
}

// ---------------------------------------------------------------------------
// The formula bar
// ---------------------------------------------------------------------------

static LRESULT SendToFormulaBar(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Without a formula bar the message is dropped and the answer is 0, so the helpers below need
    // no check of their own.
    return MainChildWindows.formulaBar ? SendMessageW(MainChildWindows.formulaBar, message, wParam, lParam) : 0;
}

static DWORD FormulaBarCaret()
{
    // This is the start of the selection, which is the caret itself when nothing is selected. It
    // stays 0 when there is no bar to fill it in.
    DWORD start = 0;
    SendToFormulaBar(EM_GETSEL, (WPARAM)&start, 0);
    return start;
}

// Puts the text where an entry begins: at the bar's selection while it is
// being edited ("=" first at its start), else as the whole entry after "=".
// The bar is then edited with the caret after the text.
static void InsertAtEntryStart(const WCHAR* text)
{
    HWND bar = MainChildWindows.formulaBar;
    if (!bar) return;
    if (EditMode != EDIT_NONE) {
        // The "=" replaces the selection and leaves the caret behind it, so the text sent next
        // lands after it. With the caret further on, the text goes into the formula being edited
        // and no second "=" is added.
        if (FormulaBarCaret() == 0) SendToFormulaBar(EM_REPLACESEL, TRUE, (LPARAM)L"=");
        SendToFormulaBar(EM_REPLACESEL, TRUE, (LPARAM)text);
    } else {
        WCHAR entry[SIGNATURE_CAPACITY] = L"=";
        AppendSignature(entry, SIGNATURE_CAPACITY, text, (int)wcslen(text));
        SetWindowTextW(bar, entry);
        // Setting the window text does not put the caret at its end, and the bracket typed next
        // has to follow the name, so the caret is moved there explicitly.
        int length = GetWindowTextLengthW(bar);
        SendToFormulaBar(EM_SETSEL, (WPARAM)length, (LPARAM)length);
        SetFocus(bar);
    }
    EditMode = EDIT_EDITING;
}

// The character as if typed into the bar.
static void TypeIntoFormulaBar(WCHAR c)
{
    // WM_CHAR passes through the bar's window procedure as a key press would, unlike
    // EM_REPLACESEL, which puts text in directly. The 1 is the repeat count.
    SendToFormulaBar(WM_CHAR, c, 1);
}

static void MoveCaretBack()
{
    // Used after typing ")" to get between the brackets; a caret at 0 stays where it is.
    DWORD caret = FormulaBarCaret();
    if (caret > 0) SendToFormulaBar(EM_SETSEL, caret - 1, caret - 1);
}

// Inserts the text at the caret and selects it.
static void InsertSelected(const WCHAR* text, int selectedLength)
{
    // The position is read before the insertion, because EM_REPLACESEL leaves the caret behind the
    // new text. The selected length may be shorter than the text, which selects just its first
    // part.
    DWORD caret = FormulaBarCaret();
    SendToFormulaBar(EM_REPLACESEL, TRUE, (LPARAM)text);
    SendToFormulaBar(EM_SETSEL, caret, caret + (DWORD)selectedLength);
}

// ---------------------------------------------------------------------------
// AutoSum
// ---------------------------------------------------------------------------

static int IsNumberCell(int sheet, int row, int column)
{
    SheetRange at = {(int16_t)sheet, {(uint16_t)row, (uint8_t)column, (uint16_t)row, (uint8_t)column}};
    Cell* cell = FindCellAt(&at);
    if (!cell) return 0;
    // A cell waiting for recalculation may still hold an old value, so it is evaluated before its
    // type is tested. A formula giving a number thus counts like a typed number.
    if (cell->state == CS_DIRTY) EvaluateCell(sheet, cell);
    return cell->value.type == VAL_NUMBER;
}

// Looks upward first and turns to the left only when the cell directly above is no number. For a
// start in row 5 with numbers in rows 2 to 4 and text in row 1, top moves from 5 to 2 and the
// range is rows 2 to 4. The starting cell is never part of the range; on 0 the output is left as
// it was.
int FindAutoSumRange(int sheet, CellAddress first, CellRange* out)
{
    int top = first.row;
    while (top > 0 && IsNumberCell(sheet, top - 1, first.column)) top--;
    if (top < first.row) {
        *out = {(uint16_t)top, first.column, (uint16_t)(first.row - 1), first.column};
        return 1;
    }
    int left = first.column;
    while (left > 0 && IsNumberCell(sheet, first.row, left - 1)) left--;
    if (left < first.column) {
        *out = {first.row, (uint8_t)left, first.row, (uint8_t)(first.column - 1)};
        return 1;
    }
    return 0;
}

static void AutoSum()
{
    // The call is completed before a range is looked for, so when none is found the bar is left
    // with empty brackets and the caret between them.
    InsertAtEntryStart(L"SUM(");
    TypeIntoFormulaBar(L')');
    MoveCaretBack();
    Workbook* book = CurrentWorkbook();
    const CellRange* selection = &book->sheets[book->activeSheet]->grid.selection;
    SheetRange range = {-1, {}};
    // The search starts from the top left cell of the selection, whatever its size.
    if (!FindAutoSumRange(book->activeSheet, CellAddress{selection->firstRow, selection->firstColumn}, &range.range)) {
        return;
    }
    const WCHAR* text = FormatRangeReference(&range, REF_AUTOSUM);
    InsertSelected(text, (int)wcslen(text));
}

// ---------------------------------------------------------------------------
// The Insert Function dialog
// ---------------------------------------------------------------------------

static const DialogControlText InsertFunctionTexts[] = {
    // control                  string
    {0,                         IDS_FUNCTION_CAPTION},
    {IDC_FUNCTION_CATEGORY_LABEL, IDS_FUNCTION_CATEGORY},
    {IDC_FUNCTION_NAME_LABEL,   IDS_FUNCTION_NAME},
    {IDOK,                      IDS_FUNCTION_OK},
    {IDCANCEL,                  IDS_FUNCTION_CANCEL},
};

// The catalogue row of list item data.
static const FunctionEntry* FunctionOfItem(LRESULT data)
{
    // The list box answers a failed request with -1, in which every bit is set, so the sign has to
    // be tested before the add-in bit. Data 0x10003 means add-in row 3, and plain 3 means main row
    // 3.
    if (data < 0) return NULL;
    if (data & ADD_IN_ITEM) {
        int row = (int)(data & 0xFFFF);
        return row < FunctionLibrary.addInCount ? &FunctionLibrary.addIns[row] : NULL;
    }
    return data < FunctionLibrary.functionCount ? &FunctionLibrary.functions[data] : NULL;
}

static int IsListedFunction(const FunctionEntry* entry, int category, int macroSheet, int addIn)
{
    FunctionCategory own = FunctionCategoryOf(entry);
    if (own == CATEGORY_UNLISTED) return 0;
    // Category 0 takes everything listed, except that main functions of the categories past the
    // worksheet ones appear only for a macro sheet.
    if (category == 0) return addIn || macroSheet || (int)own < WORKSHEET_CATEGORY_COUNT;
    if (own == category) return 1;
    // The main catalogue's IF has its own category but is also shown among the macro control
    // functions.
    return !addIn && category == CATEGORY_MACRO_CONTROL && FunctionBiffIndex(entry) == BIFF_INDEX_IF;
}

static void AddFunctionItem(HWND dialog, const FunctionEntry* entry, LPARAM data)
{
    // The list box answers with the place the string was given, and the data must go to that very
    // item. A negative answer means the string was not added.
    LRESULT at = SendDlgItemMessageWide(dialog, IDC_FUNCTION_LIST, LB_ADDSTRING, 0, (LPARAM)entry->name);
    if (at >= 0) SendDlgItemMessageWide(dialog, IDC_FUNCTION_LIST, LB_SETITEMDATA, (WPARAM)at, data);
}

void FillFunctionList(HWND dialog, int category, int macroSheet)
{
    SendDlgItemMessageWide(dialog, IDC_FUNCTION_LIST, LB_RESETCONTENT, 0, 0);
    const FunctionEntry* main = FunctionLibrary.functions;
    const FunctionEntry* addIns = FunctionLibrary.addIns;
    int m = 0, a = 0;
    // The two catalogues merged in name order, an add-in before a main row of the same name.
    while (m < FunctionLibrary.functionCount || a < FunctionLibrary.addInCount) {
        // The end of the main catalogue is tested first, so main[m] is read only while it exists.
        // The merge relies on both catalogues being sorted by name without regard to case: ABS and
        // SUM merged with an add-in BESSELI give ABS, BESSELI, SUM. A row that is not listed still
        // advances its index.
        int takeAddIn = m >= FunctionLibrary.functionCount ||
                        (a < FunctionLibrary.addInCount && _wcsicmp(addIns[a].name, main[m].name) <= 0);
        if (takeAddIn) {
            if (IsListedFunction(&addIns[a], category, macroSheet, 1)) AddFunctionItem(dialog, &addIns[a], ADD_IN_ITEM | a);
            a++;
        } else {
            if (IsListedFunction(&main[m], category, macroSheet, 0)) AddFunctionItem(dialog, &main[m], m);
            m++;
        }
    }
}

static const FunctionEntry* SelectedFunction(HWND dialog)
{
    LRESULT at = SendDlgItemMessageWide(dialog, IDC_FUNCTION_LIST, LB_GETCURSEL, 0, 0);
    if (at < 0) return NULL;
    return FunctionOfItem(SendDlgItemMessageWide(dialog, IDC_FUNCTION_LIST, LB_GETITEMDATA, (WPARAM)at, 0));
}

void ShowFunctionSignature(HWND dialog)
{
    const FunctionEntry* entry = SelectedFunction(dialog);
    // The text starts empty, so the signature line is cleared when nothing is selected.
    WCHAR signature[SIGNATURE_CAPACITY] = L"";
    if (entry) {
        WCHAR description[SIGNATURE_CAPACITY];
        FormatFunctionDescription(entry, description, SIGNATURE_CAPACITY);
        AppendSignature(signature, SIGNATURE_CAPACITY, entry->name, (int)wcslen(entry->name));
        AppendSignature(signature, SIGNATURE_CAPACITY, L"(", 1);
        AppendSignature(signature, SIGNATURE_CAPACITY, description, (int)wcslen(description));
        AppendSignature(signature, SIGNATURE_CAPACITY, L")", 1);
    }
    SetDlgItemTextWide(dialog, IDC_FUNCTION_SIGNATURE, signature);
}

// Refills the function list for the chosen category with its first function chosen.
static void ShowCategory(HWND dialog, const InsertFunctionChoice* choice)
{
    HWND list = GetDlgItem(dialog, IDC_FUNCTION_LIST);
    // The list is hidden while it is refilled so that it does not repaint for each added row.
    ShowWindow(list, SW_HIDE);
    FillFunctionList(dialog, InsertFunctionSettings.category, choice->macroSheet);
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    ShowWindow(list, SW_SHOW);
    // Setting the selection by message sends no LBN_SELCHANGE, so the signature has to be
    // refreshed here.
    ShowFunctionSignature(dialog);
}

static void InitInsertFunctionDialog(HWND dialog, InsertFunctionChoice* choice)
{
    // Later messages do not carry the choice, so it is kept with the dialog; it belongs to
    // CmdInsertFunction and outlives the modal dialog.
    SetWindowLongPtrW(dialog, DWLP_USER, (LONG_PTR)choice);
    SetDialogTexts(dialog, InsertFunctionTexts, sizeof InsertFunctionTexts / sizeof InsertFunctionTexts[0]);
    int count = choice->macroSheet ? MACRO_SHEET_CATEGORY_COUNT : WORKSHEET_CATEGORY_COUNT;
    // The string ids must be consecutive and in category order, since the index of a row in this
    // list is used as the category number.
    for (int i = 0; i < count; i++) {
        SendDlgItemMessageWide(dialog, IDC_FUNCTION_CATEGORIES, LB_ADDSTRING, 0,
                               (LPARAM)LoadUiString(IDS_FUNCTION_CATEGORY_FIRST + (UINT)i));
    }
    // A category remembered from a macro sheet can be too high for a worksheet: 12 is valid among
    // 13 but not among 11, and falls back to 0.
    if (InsertFunctionSettings.category < 0 || InsertFunctionSettings.category >= count) {
        InsertFunctionSettings.category = 0;
    }
    SendDlgItemMessageWide(dialog, IDC_FUNCTION_CATEGORIES, LB_SETCURSEL, (WPARAM)InsertFunctionSettings.category, 0);
    ShowCategory(dialog, choice);
}

INT_PTR CALLBACK InsertFunctionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        InitInsertFunctionDialog(dialog, (InsertFunctionChoice*)lParam);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    InsertFunctionChoice* choice = (InsertFunctionChoice*)GetWindowLongPtrW(dialog, DWLP_USER);
    int notification = HIWORD(wParam);
    switch (LOWORD(wParam)) {
    case IDC_FUNCTION_CATEGORIES:
        if (notification == LBN_SELCHANGE) {
            LRESULT at = SendDlgItemMessageWide(dialog, IDC_FUNCTION_CATEGORIES, LB_GETCURSEL, 0, 0);
            if (at >= 0) InsertFunctionSettings.category = (int)at;
            ShowCategory(dialog, choice);
        }
        return TRUE;
    case IDC_FUNCTION_LIST:
        if (notification == LBN_SELCHANGE) ShowFunctionSignature(dialog);
        // A double click on a function goes on into the OK case, while other notifications of the
        // list end here.
        if (notification != LBN_DBLCLK) return TRUE;
        [[fallthrough]];
    case IDOK:
        // This is NULL when no function is selected; the dialog still closes with OK and the
        // command then inserts nothing.
        choice->chosen = SelectedFunction(dialog);
        EndDialog(dialog, IDOK);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

void InsertFunctionCall(const FunctionEntry* entry)
{
    InsertAtEntryStart(entry->name);
    TypeIntoFormulaBar(L'(');
    TypeIntoFormulaBar(L')');
    // A function without arguments is finished here, with the caret behind the closing bracket.
    if (!entry->letters || !entry->letters[0]) return;
    MoveCaretBack();
    WCHAR argumentTemplate[SIGNATURE_CAPACITY];
    FormatArgumentTemplate(entry, argumentTemplate, SIGNATURE_CAPACITY);
    // Only the first argument is selected, so typing replaces it at once. For "=ROUND()" the caret
    // goes from 8 back to 7, and inserting "number,num_digits" selects 7 to 13. A template without
    // a separator is selected whole.
    const WCHAR* separator = wcschr(argumentTemplate, FormulaListSeparator());
    int firstLength = separator ? (int)(separator - argumentTemplate) : (int)wcslen(argumentTemplate);
    InsertSelected(argumentTemplate, firstLength);
}

// The catalogue row of the function named as the list shows it: the main
// catalogue's, else the add-ins'.
static const FunctionEntry* LookUpChosenFunction(const FunctionEntry* chosen)
{
    int length = (int)wcslen(chosen->name);
    // The main catalogue is asked first, so it wins when an add-in has the same name. When neither
    // lookup finds the name, the chosen row itself is used.
    int row = FindBuiltinFunction(chosen->name, 0, length, LOOKUP_WHOLE_TEXT);
    if (row >= 0) return &FunctionLibrary.functions[row];
    row = FindAddInFunction(chosen->name, 0, length, LOOKUP_WHOLE_TEXT);
    return row >= 0 ? &FunctionLibrary.addIns[row] : chosen;
}

void CmdInsertFunction(WPARAM command)
{
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    if (!sheet || (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO)) return;
    SheetRange selection = {(int16_t)book->activeSheet, sheet->grid.selection};
    // Both tests come before the bar is touched, so a refused selection leaves the entry as it
    // was.
    if (RejectProtectedCellEdit(&selection) || RejectPartialArrayEdit(&selection)) return;
    if (LOWORD(command) == IDM_AUTOSUM) {
        AutoSum();
        return;
    }
    InsertFunctionChoice choice = {sheet->kind == SK_MACRO, NULL};
    if (RunCommandDialog(IDD_INSERT_FUNCTION, InsertFunctionDlgProc, (LPARAM)&choice) == IDOK && choice.chosen) {
        InsertFunctionCall(LookUpChosenFunction(choice.chosen));
    }
}
