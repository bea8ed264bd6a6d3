// Format > Conditional Formatting: the engine behind the three condition
// pages. GatherConditionSlots reads the selection's conditional formats into
// three slots, NormalizeConditionValue turns a typed value into its stored
// formula (relative to A1), GetConditionDisplayValue shows one again, and
// ApplyConditionSlots replaces every conditional format on the selection.
#include "commands/commands.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/services.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"

#include <string.h>
#include <wchar.h>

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
    if (!a || !b) return !a && !b;
    return _wcsicmp(a, b) == 0;
}

static void MergeOverride(FontOverride* slot, const FontOverride* other, int unsetValue)
{
    if (slot->set == other->set && slot->value == other->value) return;
    slot->set = 0;
    slot->value = unsetValue;
}

// The slot keeps only what it shares with the other condition.
static void MergeConditionSlot(FormatCondition* slot, const FormatCondition* other)
{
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

int GatherConditionSlots(FormatCondition slots[CONDITION_SLOTS])
{
    memset(slots, 0, CONDITION_SLOTS * sizeof(FormatCondition));
    Sheet* sheet = ActiveSheet();
    int taking = 0;
    for (int f = 0; sheet && f < sheet->grid.conditionalFormatCount; f++) {
        const ConditionalFormat* format = &sheet->grid.conditionalFormats[f];
        int meets = 0;
        for (int r = 0; r < format->rangeCount && !meets; r++) {
            CellRange common;
            meets = IntersectRanges(&format->ranges[r], &sheet->grid.selection, &common);
        }
        if (!meets) continue;
        for (int j = 0; j < CONDITION_SLOTS; j++) {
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
        for (int j = 0; j < CONDITION_SLOTS; j++) slots[j].type = slots[j].op = 1;
    }
    return 1;
}

const WCHAR* GetConditionDisplayValue(const WCHAR* stored)
{
    if (!stored) return L"";
    Workbook* book = CurrentWorkbook();
    int sheet = book ? book->activeSheet : 0;
    if (stored[0] == L'=' && ClassifyInput(sheet, stored + 1, NULL) == INPUT_NUMBER) return stored + 1;
    return stored;
}

int PrefixEqualsSign(WCHAR** slot, const WCHAR* text)
{
    size_t length = wcslen(text);
    WCHAR* made = NULL;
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
    return !IsOneQuotedString(body);
}

// The text in double quotes with every quote in it doubled; NULL after the box.
static WCHAR* QuoteConditionText(const WCHAR* text)
{
    size_t length = wcslen(text), quotes = 0;
    for (size_t i = 0; i < length; i++) quotes += text[i] == L'"';
    WCHAR* quoted = NULL;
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
        CellAddress at = sheet->grid.activeCell;
        WCHAR* moved = AdjustFormulaRefs(REWRITE_REANCHOR, -1, *slot, NULL, -(int)at.row, -(int)at.column,
                                         REWRITE_KEEP_SHEETS);
        if (!moved) return 0;
        *slot = moved;
        break;
    }
    case INPUT_TEXT: {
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
        if (slot->type == 0 || (slot->type == 1 && slot->op == 0) || !slot->formula1) {
            FreeAndNull(&slot->formula1);
            FreeAndNull(&slot->formula2);
            continue;
        }
        int first = 0, second = 0;
        ok = ok && NormalizeConditionValue(&slot->formula1, &first);
        if (slot->type == 1 && (slot->op == 1 || slot->op == 2)) ok = ok && NormalizeConditionValue(&slot->formula2, &second);
        else FreeAndNull(&slot->formula2);
        references |= first | second;
        if (kept != i) {
            slots[kept] = *slot;
            memset(slot, 0, sizeof *slot);
        }
        kept++;
    }
    SheetRange selection = {(int16_t)book->activeSheet, sheet->grid.selection};
    // A value that could not be stored leaves the selection as it was.
    if (!ok || !PushCompleteRangeUndo(UNDO_CONDITIONAL_FORMAT, &selection)) {
        FreeConditionSlots(slots);
        return 0;
    }
    RemoveConditionalFormatsIn(&selection);
    if (kept > 0) ok = AddConditionalFormatRange(book->activeSheet, slots, kept, references, &selection.range);
    FreeConditionSlots(slots);
    book->modified = 1;
    InvalidateGridArea();
    return ok;
}
