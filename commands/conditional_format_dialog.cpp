// Format > Conditional Formatting: three condition pages and the engine
// behind them. GatherConditionSlots reads the selection's conditional formats into
// three slots, NormalizeConditionValue turns a typed value into its stored
// formula (relative to A1), GetConditionDisplayValue shows one again, and
// ApplyConditionSlots replaces every conditional format on the selection;
// ConditionPageProc, whose Format button opens the restricted Format Cells
// sheet, and CmdConditionalFormatting. A slot holds its values in stored form.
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
#include <wchar.h>

// Lets the user edit the selection's conditional formats in a property sheet, working on slots
// that are written back only after OK. The command fills the slots from the sheet, each page loads
// its slot into its controls, and leaving a page turns the typed text into stored formulas. Format
// attributes take a second route: they are converted to the state of the Format Cells sheet and
// back once that sheet is accepted. The slots own their formula strings, so whoever ends the work
// frees them: the command after a cancel, the apply step otherwise.
void FreeConditionSlots(FormatCondition slots[CONDITION_SLOTS])
{
    for (int i = 0; i < CONDITION_SLOTS; i++) {
        FreeAndNull(&slots[i].formula1);
        FreeAndNull(&slots[i].formula2);
        memset(&slots[i], 0, sizeof slots[i]);
    }
}

// Two values are the same when both are missing or equal without regard to case.
static int SameConditionText(const WCHAR* a, const WCHAR* b)
{
    // A missing text equals only another missing one, so the comparison below never gets a null
    // pointer.
    if (!a || !b) return !a && !b;
    return _wcsicmp(a, b) == 0;
}

// Keeps an override only when both sides agree on flag and value. Bold set to 1 against bold set
// to 0 gives set 0 and value 0, so a disagreement reads as no override rather than as either
// side's choice.
static void MergeOverride(FontOverride* slot, const FontOverride* other, int unsetValue)
{
    if (slot->set == other->set && slot->value == other->value) return;
    slot->set = 0;
    slot->value = unsetValue;
}

// The slot keeps only what it shares with the other condition.
static void MergeConditionSlot(FormatCondition* slot, const FormatCondition* other)
{
    // Types and operators count from 1, so 0 can stand for a disagreement: the page then shows an
    // empty combo box, and a slot still at type 0 after OK is dropped.
    if (slot->type != other->type) slot->type = 0;
    if (slot->op != other->op) slot->op = 0;
    if (!SameConditionText(slot->formula1, other->formula1)) FreeAndNull(&slot->formula1);
    if (!SameConditionText(slot->formula2, other->formula2)) FreeAndNull(&slot->formula2);
    if (slot->fontFlag != other->fontFlag) slot->fontFlag = 0;
    MergeOverride(&slot->strikeOut, &other->strikeOut, 0);
    MergeOverride(&slot->italic, &other->italic, 0);
    MergeOverride(&slot->bold, &other->bold, 0);
    MergeOverride(&slot->underline, &other->underline, 0);
    MergeOverride(&slot->colour, &other->colour, -1);
    if (slot->borderFlag != other->borderFlag) slot->borderFlag = 0;
    // An edge is compared as a whole: a difference in colour alone clears its style too.
    for (int e = 0; e < 4; e++) {
        BorderOverride* edge = &slot->borders[e];
        const BorderOverride* with = &other->borders[e];
        if (edge->set != with->set || edge->style != with->style || edge->colour != with->colour) *edge = {};
    }
    if (slot->patternFlag != other->patternFlag) slot->patternFlag = 0;
    MergeOverride(&slot->pattern, &other->pattern, 0);
    MergeOverride(&slot->foreground, &other->foreground, 0);
    MergeOverride(&slot->background, &other->background, 0);
}

// Copies the conditions of the first format that touches the selection and narrows them with each
// further one, so a slot ends with only what they share at that position. Returns 0 with the slots
// freed when a copy fails. Whatever the slots held before is overwritten without being freed, so
// they must come in empty.
int GatherConditionSlots(FormatCondition slots[CONDITION_SLOTS])
{
    memset(slots, 0, CONDITION_SLOTS * sizeof(FormatCondition));
    Sheet* sheet = ActiveSheet();
    int taking = 0;
    for (int f = 0; sheet && f < sheet->grid.conditionalFormatCount; f++) {
        const ConditionalFormat* format = &sheet->grid.conditionalFormats[f];
        int meets = 0;
        // One common cell is enough; the format need not cover the whole selection.
        for (int r = 0; r < format->rangeCount && !meets; r++) {
            CellRange common;
            meets = IntersectRanges(&format->ranges[r], &sheet->grid.selection, &common);
        }
        if (!meets) continue;
        for (int j = 0; j < CONDITION_SLOTS; j++) {
            // A format with fewer conditions empties the slot. After formats with 3 and then 1
            // conditions, slots 1 and 2 are clear, and a later format cannot refill them because
            // merging only takes away.
            if (j >= format->conditionCount) {
                FreeAndNull(&slots[j].formula1);
                FreeAndNull(&slots[j].formula2);
                memset(&slots[j], 0, sizeof slots[j]);
            } else if (taking == 0) {
                if (!CopyFormatCondition(&slots[j], &format->conditions[j])) {
                    FreeConditionSlots(slots);
                    return 0;
                }
            } else {
                MergeConditionSlot(&slots[j], &format->conditions[j]);
            }
        }
        taking++;
    }
    if (taking == 0) {
        // With nothing to edit yet, the pages start on the first entry of both lists. Such a slot
        // has no first formula, so it is not applied unless a value is typed.
        for (int j = 0; j < CONDITION_SLOTS; j++) slots[j].type = slots[j].op = 1;
    }
    return 1;
}

// Returns a pointer into the stored text or a literal, not a new string, so the caller must not
// free it and may use it only while the slot keeps that formula. Only a number loses its sign: =5
// is shown as 5, whereas =TRUE stays as it is.
const WCHAR* GetConditionDisplayValue(const WCHAR* stored)
{
    if (!stored) return L"";
    Workbook* book = CurrentWorkbook();
    int sheet = book ? book->activeSheet : 0;
    if (stored[0] == L'=' && ClassifyInput(sheet, stored + 1, NULL) == INPUT_NUMBER) return stored + 1;
    return stored;
}

// Replaces *slot with an equals sign followed by text. The old string is freed only after the copy
// is made, so text may lie inside it, and a failed allocation leaves the slot untouched.
int PrefixEqualsSign(WCHAR** slot, const WCHAR* text)
{
    size_t length = wcslen(text);
    WCHAR* made = NULL;
    // The two extra characters are the equals sign and the terminator, which the copy below brings
    // along.
    if (!AllocOrComplain(&made, (length + 2) * sizeof(WCHAR))) return 0;
    made[0] = L'=';
    memcpy(made + 1, text, (length + 1) * sizeof(WCHAR));
    FreeAndNull(slot);
    *slot = made;
    return 1;
}

// 1 when the text is nothing but one string in double quotes (doubled quotes inside).
static int IsOneQuotedString(const WCHAR* text)
{
    size_t length = wcslen(text);
    if (length < 2 || text[0] != L'"' || text[length - 1] != L'"') return 0;
    // Each inner quote needs a second one right after it, before the closing quote. In "a""b" the
    // quotes at 2 and 3 pair up and the answer is 1; in "a"&"b" the quote at 2 is followed by &
    // and the answer is 0.
    for (size_t i = 1; i + 1 < length; i++) {
        if (text[i] != L'"') continue;
        if (i + 2 >= length || text[i + 1] != L'"') return 0;
        i++;
    }
    return 1;
}

// Whether a stored value reads cells: not when what follows "=" is a number,
// a logical, an error or one quoted string, nor when it is shorter than two characters.
static int ConditionValueHasReferences(int sheet, const WCHAR* stored)
{
    if (!stored || wcslen(stored) < 2) return 0;
    const WCHAR* body = stored[0] == L'=' ? stored + 1 : stored;
    int kind = ClassifyInput(sheet, body, NULL);
    if (kind == INPUT_NUMBER || kind == INPUT_LOGICAL || kind == INPUT_ERROR) return 0;
    // Whatever is not recognised as a constant counts as reading cells, so an expression of
    // constants such as =1+2 gives 1 as well.
    return !IsOneQuotedString(body);
}

// The text in double quotes with every quote in it doubled; NULL after the box.
static WCHAR* QuoteConditionText(const WCHAR* text)
{
    size_t length = wcslen(text), quotes = 0;
    for (size_t i = 0; i < length; i++) quotes += text[i] == L'"';
    WCHAR* quoted = NULL;
    // Room for the doubled quotes, the two outer ones and the terminator: a"b has 3 characters and
    // 1 quote, so 7 are allocated.
    if (!AllocOrComplain(&quoted, (length + quotes + 3) * sizeof(WCHAR))) return NULL;
    WCHAR* out = quoted;
    *out++ = L'"';
    for (size_t i = 0; i < length; i++) {
        if (text[i] == L'"') *out++ = L'"';
        *out++ = text[i];
    }
    *out++ = L'"';
    *out = 0;
    return quoted;
}

// Classifies the typed text and replaces it with formula text: 5 becomes =5 and abc becomes
// ="abc". A missing value succeeds unchanged. On 0 the slot still holds its previous string, which
// the caller has to free.
int NormalizeConditionValue(WCHAR** slot, int* hasReferences)
{
    *hasReferences = 0;
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    if (!book || !sheet || !*slot) return 1;
    InputClassification kind = {};
    ClassifyInput(book->activeSheet, *slot, &kind);
    switch (kind.kind) {
    case INPUT_FORMULA: {
        // The formula was typed as seen from the active cell, so its references are shifted back
        // by that cell's position. With B3 active, row 2 and column 1 counted from zero, the shift
        // is -2 and -1, and B3 in the text becomes A1.
        CellAddress at = sheet->grid.activeCell;
        WCHAR* moved = AdjustFormulaRefs(REWRITE_REANCHOR, -1, *slot, NULL, -(int)at.row, -(int)at.column,
                                         REWRITE_KEEP_SHEETS);
        if (!moved) return 0;
        *slot = moved;
        break;
    }
    case INPUT_TEXT: {
        // The quoted copy is a separate temporary string; PrefixEqualsSign copies it into the
        // slot, so it is freed here whether or not that worked.
        WCHAR* quoted = QuoteConditionText(*slot);
        int made = quoted && PrefixEqualsSign(slot, quoted);
        FreeAndNull(&quoted);
        if (!made) return 0;
        break;
    }
    case INPUT_NUMBER:
        if (!PrefixEqualsSign(slot, NumberToText(kind.number, 15))) return 0;
        break;
    case INPUT_LOGICAL:
        if (!PrefixEqualsSign(slot, kind.logical ? L"TRUE" : L"FALSE")) return 0;
        break;
    case INPUT_ERROR:
        if (!PrefixEqualsSign(slot, ErrorCodeText(kind.error))) return 0;
        break;
    default:
        return 1;
    }
    *hasReferences = ConditionValueHasReferences(book->activeSheet, *slot);
    return 1;
}

// Takes over the slots: whatever the outcome, their formulas are freed and the slots zeroed on
// return. Returns 0 when there is no worksheet, when no undo record could be made or when the new
// format could not be added.
int ApplyConditionSlots(FormatCondition slots[CONDITION_SLOTS])
{
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    if (!book || !sheet || sheet->kind != SK_WORKSHEET) {
        FreeConditionSlots(slots);
        return 0;
    }
    int kept = 0, references = 0, ok = 1;
    for (int i = 0; i < CONDITION_SLOTS; i++) {
        FormatCondition* slot = &slots[i];
        // Drops a condition whose type or comparison is undecided, or which has no first formula,
        // as after Delete.
        if (slot->type == 0 || (slot->type == 1 && slot->op == 0) || !slot->formula1) {
            FreeAndNull(&slot->formula1);
            FreeAndNull(&slot->formula2);
            continue;
        }
        // Only type 1 with operator 1 or 2 uses a second formula; one left over from an earlier
        // choice would otherwise be stored too.
        if (slot->type != 1 || (slot->op != 1 && slot->op != 2)) FreeAndNull(&slot->formula2);
        references |= ConditionValueHasReferences(book->activeSheet, slot->formula1) |
                      ConditionValueHasReferences(book->activeSheet, slot->formula2);
        // Closes gaps so that the kept conditions are contiguous: with slots 0 and 2 in use, slot
        // 2 moves to 1. The source is zeroed because the formula pointers moved with the struct,
        // and two slots owning them would free them twice.
        if (kept != i) {
            slots[kept] = *slot;
            memset(slot, 0, sizeof *slot);
        }
        kept++;
    }
    SheetRange selection = {(int16_t)book->activeSheet, sheet->grid.selection};
    // Recorded before anything is removed; when this fails, the sheet's formats stay as they were.
    if (!PushCompleteRangeUndo(UNDO_CONDITIONAL_FORMAT, &selection)) {
        FreeConditionSlots(slots);
        return 0;
    }
    // With no condition kept, this removal is the whole job, which is how deleting every condition
    // clears the selection.
    RemoveConditionalFormatsIn(&selection);
    if (kept > 0) ok = AddConditionalFormatRange(book->activeSheet, slots, kept, references, &selection.range);
    FreeConditionSlots(slots);
    // Set even if adding failed, as the old formats are already gone by then.
    book->modified = 1;
    InvalidateGridArea();
    return ok;
}

// ---------------------------------------------------------------------------
// The condition pages and the command
// ---------------------------------------------------------------------------

// What one condition page works on: its slot of the sheet the command runs.
struct ConditionSheetState {
    FormatCondition slots[CONDITION_SLOTS];
    int32_t accepted;       // 1 once the sheet closed with OK
};
// Travels as the page's lParam and is then kept in DWLP_USER, so it must stay alive until the
// sheet has closed.
struct ConditionPageParameter {
    ConditionSheetState* sheet;
    int32_t index;          // the page's slot
};

// Gives NULL until WM_INITDIALOG has stored the parameter, since a dialog can get messages such as
// WM_SETFONT earlier.
static FormatCondition* PageSlot(HWND page, ConditionSheetState** sheet)
{
    const ConditionPageParameter* parameter = (const ConditionPageParameter*)GetWindowLongPtrW(page, DWLP_USER);
    if (!parameter) return NULL;
    if (sheet) *sheet = parameter->sheet;
    return &parameter->sheet->slots[parameter->index];
}

// True for the comparisons that take two values. The operator counts only with type 1; for other
// types its list is hidden but keeps its selection.
static int IsBetweenCondition(int type, int op)
{
    return type == 1 && (op == 1 || op == 2);
}

void ShowConditionControls(HWND page)
{
    // An empty combo box returns CB_ERR, which is -1, so adding 1 gives 0, the same value a slot
    // uses for undecided.
    int type = (int)SendDlgItemMessageW(page, IDC_CONDITION_TYPE, CB_GETCURSEL, 0, 0) + 1;
    int op = (int)SendDlgItemMessageW(page, IDC_CONDITION_OP, CB_GETCURSEL, 0, 0) + 1;
    ShowDlgItem(page, IDC_CONDITION_OP, type == 1 ? DLG_ITEM_SHOWN : DLG_ITEM_HIDDEN);
    DlgItemShowFlag second = IsBetweenCondition(type, op) ? DLG_ITEM_SHOWN : DLG_ITEM_HIDDEN;
    ShowDlgItem(page, IDC_CONDITION_AND, second);
    ShowDlgItem(page, IDC_CONDITION_VALUE2, second);
}

// The slot into the page's controls.
static void LoadConditionPage(HWND page, const FormatCondition* slot)
{
    // The reverse step: type 0 selects index -1, which leaves the combo box without a selection.
    SendDlgItemMessageW(page, IDC_CONDITION_TYPE, CB_SETCURSEL, (WPARAM)(slot->type - 1), 0);
    SendDlgItemMessageW(page, IDC_CONDITION_OP, CB_SETCURSEL, (WPARAM)(slot->op - 1), 0);
    SetDlgItemFormula(page, IDC_CONDITION_VALUE1, GetConditionDisplayValue(slot->formula1));
    SetDlgItemFormula(page, IDC_CONDITION_VALUE2, GetConditionDisplayValue(slot->formula2));
    ShowConditionControls(page);
}

static const DialogControlText ConditionPageTexts[] = {
    {IDC_CONDITION_AND, IDS_CONDITION_AND},
    {IDC_CONDITION_DELETE, IDS_CONDITION_DELETE},
    {IDC_CONDITION_FORMAT, IDS_CONDITION_FORMAT},
};

// Needs the page parameter already stored, because the slot is found through it. The lists are
// filled before the slot is loaded, since selecting an entry that does not exist yet would fail.
static void InitConditionPage(HWND page)
{
    SetDialogTexts(page, ConditionPageTexts, (int)(sizeof ConditionPageTexts / sizeof ConditionPageTexts[0]));
    for (UINT id = IDS_CONDITION_TYPE_FIRST; id <= IDS_CONDITION_TYPE_LAST; id++)
        SendDlgItemMessageWide(page, IDC_CONDITION_TYPE, CB_ADDSTRING, 0, (LPARAM)LoadUiString(id));
    // The comparisons are those of a validation rule, in the same order.
    for (UINT id = IDS_VALIDATION_OP_FIRST; id <= IDS_VALIDATION_OP_LAST; id++)
        SendDlgItemMessageWide(page, IDC_CONDITION_OP, CB_ADDSTRING, 0, (LPARAM)LoadUiString(id));
    LoadConditionPage(page, PageSlot(page, NULL));
}

// The page's controls into the slot, the values in their stored form; 1 when
// the page may be left, 0 after the message or the out-of-memory box.
static int LeaveConditionPage(HWND page, FormatCondition* slot)
{
    int type = (int)SendDlgItemMessageW(page, IDC_CONDITION_TYPE, CB_GETCURSEL, 0, 0) + 1;
    int op = (int)SendDlgItemMessageW(page, IDC_CONDITION_OP, CB_GETCURSEL, 0, 0) + 1;
    WCHAR* first = NULL;
    WCHAR* second = NULL;
    if (!GetDlgItemWideText(page, IDC_CONDITION_VALUE1, &first) ||
        !GetDlgItemWideText(page, IDC_CONDITION_VALUE2, &second)) {
        FreeAndNull(&first);
        return 0;
    }
    // Two missing values pass: the slot then has no first formula and is dropped after OK.
    if (IsBetweenCondition(type, op) && (first == NULL) != (second == NULL)) {
        FreeAndNull(&first);
        FreeAndNull(&second);
        ShowOwnedCaptionedMessage(page, IDS_CONDITION_NEEDS_BOTH, IDS_APP_CAPTION, MB_OK);
        return 0;
    }
    int references;
    // The flag obtained here is not passed on; ApplyConditionSlots works it out from the stored
    // formulas, which also covers a slot whose page was never opened.
    if (!NormalizeConditionValue(&first, &references) || !NormalizeConditionValue(&second, &references)) {
        FreeAndNull(&first);
        FreeAndNull(&second);
        return 0;
    }
    slot->type = type;
    slot->op = op;
    // The slot changes only after both values have been converted, so a refused page leaves it as
    // it was. From here on it owns the two new strings.
    FreeAndNull(&slot->formula1);
    FreeAndNull(&slot->formula2);
    slot->formula1 = first;
    slot->formula2 = second;
    return 1;
}

// Resets the slot at once, formats included, while the sheet changes only after OK. Later
// conditions stay on their own pages until ApplyConditionSlots closes the gap.
static void DeleteConditionSlot(HWND page, FormatCondition* slot)
{
    FreeAndNull(&slot->formula1);
    FreeAndNull(&slot->formula2);
    memset(slot, 0, sizeof *slot);
    slot->type = slot->op = 1;
    LoadConditionPage(page, slot);
}

// An unset override becomes an indeterminate attribute with value 0, so Format Cells can tell it
// from one explicitly set to 0.
static void SetFormatAttribute(FormatAttribute* attribute, const FontOverride* from)
{
    attribute->determinate = from->set != 0;
    attribute->value = from->set ? from->value : 0;
}

// The inverse of SetFormatAttribute; unsetValue lets an unset colour go back to -1 while the other
// overrides go back to 0.
static void TakeFormatAttribute(FontOverride* to, const FormatAttribute* attribute, int unsetValue)
{
    to->set = attribute->determinate != 0;
    to->value = attribute->determinate ? attribute->value : unsetValue;
}

// The restricted Format Cells sheet's state from the slot's overrides.
void GatherConditionFormat(const FormatCondition* slot, FormatCellsState* state)
{
    // After the zeroing every attribute is indeterminate, so a group whose flag is 0 needs no
    // further work.
    memset(state, 0, sizeof *state);
    state->restricted = 1;
    if (slot->fontFlag) {
        SetFormatAttribute(&state->colour, &slot->colour);
        // A set colour of 0x7FFF in the slot is -1 in the state; TakeConditionFormat maps it back.
        if (state->colour.determinate && slot->colour.value == 0x7FFF) state->colour.value = -1;
        SetFormatAttribute(&state->bold, &slot->bold);
        SetFormatAttribute(&state->italic, &slot->italic);
        SetFormatAttribute(&state->underline, &slot->underline);
        SetFormatAttribute(&state->strikeOut, &slot->strikeOut);
    }
    if (slot->borderFlag) {
        // Pairs the Format Cells index of an edge with the slot's index, as the two come from
        // separate sets of constants.
        static const int edges[][2] = {{FORMAT_EDGE_TOP, EDGE_TOP}, {FORMAT_EDGE_LEFT, EDGE_LEFT},
                                       {FORMAT_EDGE_BOTTOM, EDGE_BOTTOM}, {FORMAT_EDGE_RIGHT, EDGE_RIGHT}};
        for (const auto& e : edges) {
            const BorderOverride* from = &slot->borders[e[1]];
            FormatBorderEdge* edge = &state->edges[e[0]];
            edge->determinate = from->set != 0;
            edge->style = from->set ? from->style : 0;
            // An unset edge hands over colour 64; while it stays indeterminate,
            // TakeConditionFormat stores 0 again.
            edge->colour = from->set ? from->colour : 64;
        }
    }
    if (slot->patternFlag) {
        SetFormatAttribute(&state->pattern, &slot->pattern);
        SetFormatAttribute(&state->patternColour, &slot->foreground);
        SetFormatAttribute(&state->background, &slot->background);
    }
}

// Overwrites the slot's overrides and derives the three group flags again, because
// GatherConditionFormat ignores a group whose flag is 0. Type, operator and formulas are left
// alone.
void TakeConditionFormat(FormatCondition* slot, const FormatCellsState* state)
{
    TakeFormatAttribute(&slot->colour, &state->colour, -1);
    // In the slot -1 also goes with an unset colour, so a set one needs another value: set with -1
    // is stored as 0x7FFF, unset stays -1.
    if (slot->colour.set && slot->colour.value == -1) slot->colour.value = 0x7FFF;
    TakeFormatAttribute(&slot->bold, &state->bold, 0);
    TakeFormatAttribute(&slot->italic, &state->italic, 0);
    TakeFormatAttribute(&slot->underline, &state->underline, 0);
    // Any underline style is reduced to 1, so 2 becomes 1, while an explicit 0 stays a set
    // override.
    if (slot->underline.set) slot->underline.value = slot->underline.value != 0;
    TakeFormatAttribute(&slot->strikeOut, &state->strikeOut, 0);
    slot->fontFlag = slot->colour.set || slot->bold.set || slot->italic.set || slot->underline.set ||
                     slot->strikeOut.set;
    static const int edges[][2] = {{FORMAT_EDGE_TOP, EDGE_TOP}, {FORMAT_EDGE_LEFT, EDGE_LEFT},
                                   {FORMAT_EDGE_BOTTOM, EDGE_BOTTOM}, {FORMAT_EDGE_RIGHT, EDGE_RIGHT}};
    slot->borderFlag = 0;
    for (const auto& e : edges) {
        const FormatBorderEdge* edge = &state->edges[e[0]];
        BorderOverride* to = &slot->borders[e[1]];
        to->set = edge->determinate != 0;
        to->style = (uint8_t)(edge->determinate ? edge->style : 0);
        to->colour = (uint8_t)(edge->determinate ? edge->colour : 0);
        slot->borderFlag |= to->set;
    }
    TakeFormatAttribute(&slot->pattern, &state->pattern, 0);
    TakeFormatAttribute(&slot->foreground, &state->patternColour, 0);
    TakeFormatAttribute(&slot->background, &state->background, 0);
    slot->patternFlag = slot->pattern.set || slot->foreground.set || slot->background.set;
}

// With several groups set the first one wins, in the order font, border, pattern. A slot without
// overrides also opens on page 0.
int GetConditionFormatPage(const FormatCondition* slot)
{
    if (slot->fontFlag) return 0;
    if (slot->borderFlag) return 1;
    if (slot->patternFlag) return 2;
    return 0;
}

// Format...: the restricted Format Cells sheet on the slot's overrides, opening
// on the page of its first kind of override; the remembered page is kept.
static void EditConditionFormat(HWND page, FormatCondition* slot)
{
    static FormatCellsState state;      // one sheet at a time; large for a page's stack
    GatherConditionFormat(slot, &state);
    int remembered = FormatCellsSettings.startPage;
    FormatCellsSettings.startPage = GetConditionFormatPage(slot);
    // The edits exist only in state until the sheet is accepted, so a cancel leaves the slot
    // alone.
    if (RunFormatCellsSheet(GetParent(page), &state)) TakeConditionFormat(slot, &state);
    FormatCellsSettings.startPage = remembered;
}

INT_PTR CALLBACK ConditionPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // lParam points to the page's PROPSHEETPAGE, whose own lParam is the
        // ConditionPageParameter. It has to be stored first, because InitConditionPage looks up
        // the slot through it.
        SetWindowLongPtrW(page, DWLP_USER, ((const PROPSHEETPAGEA*)lParam)->lParam);
        InitConditionPage(page);
        return TRUE;
    }
    ConditionSheetState* sheet = NULL;
    FormatCondition* slot = PageSlot(page, &sheet);
    if (!slot) return FALSE;
    if (message == WM_NOTIFY) {
        UINT code = ((const NMHDR*)lParam)->code;
        if (code == PSN_KILLACTIVE) {
            // TRUE as the message result keeps the user on the page and FALSE lets it go; the TRUE
            // returned below only says that the message was handled.
            SetWindowLongPtrW(page, DWLP_MSGRESULT, LeaveConditionPage(page, slot) ? FALSE : TRUE);
            return TRUE;
        }
        if (code == PSN_APPLY) {
            // PSN_APPLY arrives after the active page has passed PSN_KILLACTIVE, so the slot
            // already holds that page's values.
            sheet->accepted = 1;
            SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
            return TRUE;
        }
        return FALSE;
    }
    if (message != WM_COMMAND) return FALSE;
    int id = LOWORD(wParam);
    if ((id == IDC_CONDITION_TYPE || id == IDC_CONDITION_OP) && HIWORD(wParam) == CBN_SELCHANGE) {
        ShowConditionControls(page);
    } else if (id == IDC_CONDITION_DELETE) {
        DeleteConditionSlot(page, slot);
    } else if (id == IDC_CONDITION_FORMAT) {
        EditConditionFormat(page, slot);
    } else {
        return FALSE;
    }
    return TRUE;
}

void CmdConditionalFormatting(WPARAM)
{
    Sheet* sheet = ActiveSheet();
    if (!sheet || sheet->kind != SK_WORKSHEET) return;
    ConditionSheetState state;
    memset(&state, 0, sizeof state);
    // A failed gather has already freed the slots.
    if (!GatherConditionSlots(state.slots)) return;
    ConditionPageParameter parameters[CONDITION_SLOTS];
    CommandSheetPage pages[CONDITION_SLOTS];
    for (int i = 0; i < CONDITION_SLOTS; i++) {
        // Each page gets a pointer into this array and through it to state, so both must live in
        // this frame until the sheet returns.
        parameters[i] = {&state, i};
        pages[i] = {IDD_CONDITION_PAGE, (UINT)(IDS_CONDITION_PAGE_FIRST + i), ConditionPageProc, (LPARAM)&parameters[i]};
    }
    RunCommandPropertySheet(IDS_CONDITION_CAPTION, pages, CONDITION_SLOTS);
    if (!state.accepted) {
        FreeConditionSlots(state.slots);
        return;
    }
    // Frees the slots itself, also when it fails.
    ApplyConditionSlots(state.slots);
}
