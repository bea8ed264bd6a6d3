// Defined names: the syntax of a name typed by the user (ParseDefinedName),
// the engine that adds, replaces and deletes a name of the current workbook
// with undo (DefineName), and the Define Name dialog (CmdDefineName). The
// workbook's name table keeps the order of creation; the dialog's list sorts.
#include "commands/commands.h"
#include "resources/resource_ids.h"
#include "workbook/cell_blocks.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/services.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"

#include <string.h>
#include <wchar.h>

// The dialog code reads a name from an edit, has ParseDefinedName check and cut it in place, and
// passes the bare name and scope to DefineName. That looks the name up and adds, replaces or
// deletes it, a NULL definition meaning delete, and the change is recorded on UndoStack.
// Definitions are stored relative to A1 and shown relative to the active cell, so text is
// converted on the way in and on the way out. List items carry indexes into book->names, so the
// list is refilled after the table changes.
enum { NAME_COMMAND_MACRO = 0x0008, NAME_EDIT_LIMIT = 255 };

static int IsNameStartChar(WCHAR c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_';
}

// Digits and periods count only after the first character: "Q1.total" passes, while "1Q" already
// fails at IsNameStartChar.
static int IsNameBodyChar(WCHAR c)
{
    return IsNameStartChar(c) || (c >= L'0' && c <= L'9') || c == L'.';
}

// 1 when text[start, end) is the name of the sheet, compared without regard to case.
static int IsSheetNameAt(const Sheet* sheet, const WCHAR* text, int start, int end)
{
    int length = end - start;
    // Equal lengths are required first, so "Sheet" does not match a sheet called "Sheet1", and an
    // empty prefix, as in "!Rate", matches nothing.
    return sheet && (int)wcslen(sheet->name) == length && length > 0 && EqualTextNoCase(sheet->name, text + start, length);
}

// The position after a prefix naming the sheet ("Name!" or "'Name'!"), the
// start itself when the text has no "!", or -1 for a prefix naming anything else.
static int SkipNameSheetPrefix(const Sheet* sheet, const WCHAR* text, int start)
{
    const WCHAR* bang = wcschr(text + start, L'!');
    if (!bang) return start;
    int end = (int)(bang - text);
    if (text[start] == L'\'') {
        // In "'!x" the quote before the "!" is the opening one (end - 1 equals start), so it may
        // not serve as the closing one too.
        if (end - 1 <= start || text[end - 1] != L'\'') return -1;
        // For "'My Data'!Rate" from 0, the "!" is at 9, the characters 1 to 7 are compared with
        // the sheet name, and 10 is returned.
        return IsSheetNameAt(sheet, text, start + 1, end - 1) ? end + 1 : -1;
    }
    // A sheet name that needs quotes is accepted only in the quoted form.
    if (!sheet || NameNeedsQuotes(sheet->name)) return -1;
    return IsSheetNameAt(sheet, text, start, end) ? end + 1 : -1;
}

// Returns 0 for bad syntax, otherwise 1 with the bare name in text[start, end). The scope is the
// sheet's index when a prefix names it, else -1. With Sheet1 as the sheet, "  Sheet1!Rate " gives
// start 9 and end 13.
int ParseDefinedName(int sheet, WCHAR* text, int* start, int* end, int* scope)
{
    *scope = -1;
    int p = 0;
    while (text[p] == L' ') p++;
    *start = *end = p;
    // Blank text is no error: it returns 1 with start equal to end, so callers must test start <
    // end before using the name.
    if (!text[p]) return 1;
    Workbook* book = CurrentWorkbook();
    // Without a valid sheet this is NULL: a plain name still parses, but any prefix is refused.
    const Sheet* named = book && sheet >= 0 && sheet < book->sheetCount ? book->sheets[sheet] : NULL;
    int q = SkipNameSheetPrefix(named, text, p);
    if (q < 0) return 0;
    if (q > p) *scope = sheet;
    if (!IsNameStartChar(text[q])) return 0;
    int nameEnd = q + 1;
    while (IsNameBodyChar(text[nameEnd])) nameEnd++;
    int rest = nameEnd;
    while (text[rest] == L' ') rest++;
    // Only spaces may follow the name, so "Net pay" fails at the "p".
    if (text[rest]) return 0;
    // The terminator lets callers use text + start as a string of its own. The text is changed
    // only on success.
    text[nameEnd] = 0;
    *start = q;
    *end = nameEnd;
    return 1;
}

// The command-macro flag and shortcut a definition gives: the letter kept
// only when the definition refers to a range on a macro sheet.
static void SetNameMacroFlag(DefinedName* entry, int sheet, int shortcut)
{
    SheetRange target;
    if (ResolveMacroRef(sheet, entry->definition, &target)) {
        entry->flags |= NAME_COMMAND_MACRO;
        entry->shortcut = (uint8_t)shortcut;
    } else {
        // Needed when a definition is replaced, since the entry may still carry the flag. The mask
        // is 0xFFF7, which leaves the other flags alone.
        entry->flags &= (uint16_t)~NAME_COMMAND_MACRO;
        entry->shortcut = 0;
    }
}

// The name's change is shown: modified, its users recomputed, the grid repainted.
static void NoteNameChange(Workbook* book, const WCHAR* name)
{
    book->modified = 1;
    RefreshNameUsers(name);
    InvalidateGridArea();
}

// Appends the name, so existing indexes stay valid. Returns 0 with the table's entries unchanged
// when memory runs out.
static int AddDefinedName(int sheet, const WCHAR* name, const WCHAR* definition, int shortcut, int scope)
{
    Workbook* book = CurrentWorkbook();
    WCHAR* nameCopy = NULL;
    WCHAR* definitionCopy = NULL;
    DefinedName* grown = book->names;
    // The reallocation comes last because it may release the old block: once it succeeds nothing
    // else can fail, and book->names is updated at once.
    if (!DupString(&nameCopy, name) || !DupString(&definitionCopy, definition) ||
        !ReallocOrComplain(&grown, (size_t)(book->nameCount + 1) * sizeof(DefinedName))) {
        FreeAndNull(&nameCopy);
        FreeAndNull(&definitionCopy);
        return 0;
    }
    book->names = grown;
    int index = book->nameCount;
    DefinedName* entry = &grown[index];
    // The grown memory is not cleared, and SetNameMacroFlag only sets or clears one bit in flags,
    // so the rest must start at zero.
    memset(entry, 0, sizeof *entry);
    // Stored one higher than the sheet index, so that 0 means workbook level: -1 becomes 0 and
    // sheet 2 becomes 3.
    entry->scope = (uint16_t)(scope + 1);
    entry->name = nameCopy;
    entry->definition = definitionCopy;
    SetNameMacroFlag(entry, sheet, shortcut);
    book->nameCount++;
    NoteNameChange(book, entry->name);
    // The new name stays even if no undo record can be pushed, whereas replacing and deleting give
    // up in that case.
    if (PushUndoRecord(sheet, UNDO_INSERT_NAME)) UndoStack.records[UndoStack.count - 1].nameIndex = (uint16_t)index;
    return 1;
}

// Keeps what undo needs to put the name back as it stands.
static void KeepNameInUndo(UndoRecord* record, int index, const DefinedName* entry)
{
    record->nameIndex = (uint16_t)index;
    record->nameFlags = entry->flags;
    record->nameShortcut = entry->shortcut;
    record->nameScope = entry->scope;
}

// The index must be that of an existing entry. On failure the entry is left as it was.
static int ReplaceDefinedName(int sheet, int index, const WCHAR* definition, int shortcut)
{
    Workbook* book = CurrentWorkbook();
    WCHAR* copy = NULL;
    // Copied before the undo record is pushed, so a failed copy leaves no record behind.
    if (!DupString(&copy, definition)) return 0;
    if (!PushUndoRecord(sheet, UNDO_UPDATE_NAME)) {
        FreeAndNull(&copy);
        return 0;
    }
    UndoRecord* record = &UndoStack.records[UndoStack.count - 1];
    DefinedName* entry = &book->names[index];
    // Must come before SetNameMacroFlag, which overwrites the flags and shortcut saved here.
    KeepNameInUndo(record, index, entry);
    // The old text passes to the undo record rather than being freed; the entry takes over the new
    // copy.
    record->formulaText = entry->definition;
    entry->definition = copy;
    SetNameMacroFlag(entry, sheet, shortcut);
    NoteNameChange(book, entry->name);
    return 1;
}

static int DeleteDefinedNameWithUndo(int sheet, int index)
{
    Workbook* book = CurrentWorkbook();
    DefinedName* entry = &book->names[index];
    WCHAR* nameCopy = NULL;
    WCHAR* definitionCopy = NULL;
    // The push is last in the chain, so a failed copy leaves no record without its texts.
    if (!DupString(&nameCopy, entry->name) || !DupString(&definitionCopy, entry->definition) ||
        !PushUndoRecord(sheet, UNDO_DELETE_NAME)) {
        FreeAndNull(&nameCopy);
        FreeAndNull(&definitionCopy);
        return 0;
    }
    UndoRecord* record = &UndoStack.records[UndoStack.count - 1];
    // Everything is read from the entry before DeleteDefinedName; afterwards this pointer no
    // longer stands for the deleted name.
    KeepNameInUndo(record, index, entry);
    record->nameText = nameCopy;
    record->formulaText = definitionCopy;
    DeleteDefinedName(index);
    book->modified = 1;
    InvalidateGridArea();
    return 1;
}

// Takes a bare name without prefix, and a scope of -1 or a sheet index. If only a workbook-level
// "Rate" exists, a definition with scope 2 adds a separate name for that sheet, and a delete with
// scope 2 finds no target and returns 0.
int DefineName(int sheet, const WCHAR* name, const WCHAR* definition, int shortcut, int scope)
{
    Workbook* book = CurrentWorkbook();
    if (!book || !name || sheet < 0 || sheet >= book->sheetCount) return 0;
    int workbookLevel, sheetLevel;
    FindDefinedName(name, (int)wcslen(name), sheet, &workbookLevel, &sheetLevel);
    // A workbook-level request changes the active sheet's own name of that spelling.
    int target = sheetLevel >= 0 ? sheetLevel : (workbookLevel >= 0 && scope < 0 ? workbookLevel : -1);
    if (definition) {
        return target < 0 ? AddDefinedName(sheet, name, definition, shortcut, scope)
                          : ReplaceDefinedName(sheet, target, definition, shortcut);
    }
    return target < 0 ? 0 : DeleteDefinedNameWithUndo(sheet, target);
}

// ---------------------------------------------------------------------------
// The Define Name dialog
// ---------------------------------------------------------------------------

static const DialogControlText DefineNameTexts[] = {
    // control              string
    {0,                     IDS_DEFINE_NAME_CAPTION},
    {IDC_NAME_LABEL,        IDS_DEFINE_NAME_LABEL},
    {IDC_NAME_REFERS_LABEL, IDS_DEFINE_NAME_REFERS},
    {IDC_NAME_ADD,          IDS_DEFINE_NAME_ADD},
    {IDC_NAME_DELETE,       IDS_DEFINE_NAME_DELETE},
    {IDC_NAME_KEY_LABEL,    IDS_DEFINE_NAME_KEY},
    {IDOK,                  IDS_DEFINE_NAME_OK},
    {IDCANCEL,              IDS_DEFINE_NAME_CANCEL},
};

static int IsListedName(const Workbook* book, int sheet, int index)
{
    const DefinedName* entry = &book->names[index];
    if (!entry->definition || !entry->name) return 0;
    // With sheet 2 active, its own names have scope 3; names belonging to other sheets are left
    // out.
    if (entry->scope != 0) return entry->scope == sheet + 1;
    // A workbook-level name gives way to the sheet's own name of exactly that spelling.
    for (int i = 0; i < book->nameCount; i++) {
        const DefinedName* other = &book->names[i];
        if (other->definition && other->name && other->scope == sheet + 1 && wcscmp(other->name, entry->name) == 0) {
            return 0;
        }
    }
    return 1;
}

void FillNameList(HWND dialog)
{
    SendDlgItemMessageWide(dialog, IDC_NAME_LIST, LB_RESETCONTENT, 0, 0);
    Workbook* book = CurrentWorkbook();
    if (!book) return;
    for (int i = 0; i < book->nameCount; i++) {
        if (!IsListedName(book, book->activeSheet, i)) continue;
        // Room for 255 characters, the tab, the "*" and the terminator: 258 in all.
        WCHAR item[NAME_EDIT_LIMIT + 3];
        wcsncpy(item, book->names[i].name, NAME_EDIT_LIMIT);
        // wcsncpy writes no terminator when the name has 255 characters or more.
        item[NAME_EDIT_LIMIT] = 0;
        if (book->names[i].scope != 0) wcscat(item, L"\t*");
        LRESULT at = SendDlgItemMessageWide(dialog, IDC_NAME_LIST, LB_ADDSTRING, 0, (LPARAM)item);
        // The list sorts, so an item's position differs from its table index; the index is kept as
        // item data for ShowChosenName. A negative position means the item was not added.
        if (at >= 0) SendDlgItemMessageWide(dialog, IDC_NAME_LIST, LB_SETITEMDATA, (WPARAM)at, (LPARAM)i);
    }
}

// The chosen item's name, definition (as seen from the active cell) and shortcut into the edits.
static void ShowChosenName(HWND dialog)
{
    LRESULT at = SendDlgItemMessageWide(dialog, IDC_NAME_LIST, LB_GETCURSEL, 0, 0);
    Workbook* book = CurrentWorkbook();
    if (at < 0 || !book) return;
    LRESULT index = SendDlgItemMessageWide(dialog, IDC_NAME_LIST, LB_GETITEMDATA, (WPARAM)at, 0);
    // Guards the table access against an error result and against an index beyond the current
    // table.
    if (index < 0 || index >= book->nameCount) return;
    const DefinedName* entry = &book->names[index];
    SetDlgItemTextWide(dialog, IDC_NAME_EDIT, entry->name);
    // Shifts a formula from A1 to the active cell, the reverse of StoredNameDefinition.
    SetDlgItemFormula(dialog, IDC_NAME_REFERS_EDIT, entry->definition);
    WCHAR letter[2] = {(WCHAR)((entry->flags & NAME_COMMAND_MACRO) ? entry->shortcut : 0), 0};
    SetDlgItemTextWide(dialog, IDC_NAME_KEY_EDIT, letter);
}

// The definition typed relative to the active cell, stored relative to A1
// with the active sheet named in every reference: an owned text, or NULL
// after the out-of-memory box.
static WCHAR* StoredNameDefinition(const WCHAR* typed)
{
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    WCHAR* copy = NULL;
    if (!DupString(&copy, typed)) return NULL;
    // The negated offsets move the anchor back to A1: with the active cell at row 4, column 2,
    // counted from 0, a relative reference to that cell becomes one to A1.
    WCHAR* stored = AdjustFormulaRefs(REWRITE_REANCHOR, book->activeSheet, copy, NULL, -(int)sheet->grid.activeCell.row,
                                      -(int)sheet->grid.activeCell.column, REWRITE_QUALIFY);
    if (!stored) FreeAndNull(&copy);
    return stored;
}

// Returns 1 when the dialog may close, which OK obeys and Add ignores. An empty name edit counts
// as nothing to do and also gives 1.
int AddNameFromDialog(HWND dialog)
{
    WCHAR name[NAME_EDIT_LIMIT + 1] = L"";
    GetDlgItemTextWide(dialog, IDC_NAME_EDIT, name, NAME_EDIT_LIMIT + 1);
    if (!name[0]) return 1;
    Workbook* book = CurrentWorkbook();
    int start, end, scope;
    if (!book || !ParseDefinedName(book->activeSheet, name, &start, &end, &scope)) {
        ShowCaptionedMessage(IDS_INVALID_NAME, IDS_APP_CAPTION, MB_OK, NULL);
        return 0;
    }
    if (start < end) {
        WCHAR* typed = NULL;
        // An empty edit succeeds with typed left NULL; 0 means the text's memory could not be had,
        // and the dialog stays open.
        if (!GetDlgItemWideText(dialog, IDC_NAME_REFERS_EDIT, &typed)) return 0;
        if (typed) {
            WCHAR key[2] = L"";
            GetDlgItemTextWide(dialog, IDC_NAME_KEY_EDIT, key, 2);
            WCHAR* stored = StoredNameDefinition(typed);
            FreeAndNull(&typed);
            if (!stored) return 0;
            // The prefix is skipped by name + start and survives only in scope. The engine makes
            // its own copy of the definition, so stored is freed here.
            DefineName(book->activeSheet, name + start, stored, key[0] & 0xFF, scope);
            FreeAndNull(&stored);
        } else {
            // Clearing the definition and pressing Add or OK deletes the name.
            DefineName(book->activeSheet, name + start, NULL, 0, scope);
        }
    }
    FillNameList(dialog);
    return 1;
}

// Unlike adding, an invalid name brings no message here; both edits are cleared whether or not a
// name was deleted.
void DeleteNameFromDialog(HWND dialog)
{
    WCHAR name[NAME_EDIT_LIMIT + 1] = L"";
    GetDlgItemTextWide(dialog, IDC_NAME_EDIT, name, NAME_EDIT_LIMIT + 1);
    Workbook* book = CurrentWorkbook();
    int start, end, scope;
    if (book && ParseDefinedName(book->activeSheet, name, &start, &end, &scope) && start < end) {
        DefineName(book->activeSheet, name + start, NULL, 0, scope);
        FillNameList(dialog);
    }
    SetDlgItemTextWide(dialog, IDC_NAME_EDIT, L"");
    SetDlgItemTextWide(dialog, IDC_NAME_REFERS_EDIT, L"");
}

// The selection as the definition edit first shows it: =Sheet!$A$1:$B$2.
static void ShowSelectionReference(HWND dialog)
{
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    if (!book || !sheet) return;
    SheetRange selection = {(int16_t)book->activeSheet, sheet->grid.selection};
    SetDlgItemTextWide(dialog, IDC_NAME_REFERS_EDIT, FormatRangeReference(&selection, REF_DEFINED_NAME));
}

static void InitDefineNameDialog(HWND dialog)
{
    SetDialogTexts(dialog, DefineNameTexts, sizeof DefineNameTexts / sizeof DefineNameTexts[0]);
    // Matches the 255-character name buffers that read this edit; the key edit's limit of 1
    // likewise fits its two-element buffer.
    SendDlgItemMessageWide(dialog, IDC_NAME_EDIT, EM_LIMITTEXT, NAME_EDIT_LIMIT, 0);
    SendDlgItemMessageWide(dialog, IDC_NAME_KEY_EDIT, EM_LIMITTEXT, 1, 0);
    // The tab stop puts the "*" of a sheet's own names in a column of its own.
    int tabStop = 72;
    // List box tab stops are measured in quarters of the average character width, so 72 is about
    // 18 characters.
    SendDlgItemMessageWide(dialog, IDC_NAME_LIST, LB_SETTABSTOPS, 1, (LPARAM)&tabStop);
    FillNameList(dialog);
    ShowSelectionReference(dialog);
}

INT_PTR CALLBACK DefineNameDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    if (message == WM_INITDIALOG) {
        InitDefineNameDialog(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK:
        // A refused name or a lack of memory keeps the dialog open with what was typed.
        if (AddNameFromDialog(dialog)) EndDialog(dialog, IDOK);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    case IDC_NAME_ADD:
        AddNameFromDialog(dialog);
        return TRUE;
    case IDC_NAME_DELETE:
        DeleteNameFromDialog(dialog);
        return TRUE;
    case IDC_NAME_LIST:
        // The list sends other notifications under the same control id; only a changed selection
        // refills the edits.
        if (HIWORD(wParam) == LBN_SELCHANGE) ShowChosenName(dialog);
        return TRUE;
    }
    return FALSE;
}

void CmdDefineName(WPARAM command)
{
    (void)command;
    Sheet* sheet = ActiveSheet();
    // Ensures an active sheet before the dialog opens, which StoredNameDefinition relies on when
    // it reads the active cell without a check.
    if (!sheet || (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO)) return;
    RunCommandDialog(IDD_DEFINE_NAME, DefineNameDlgProc, 0);
}
