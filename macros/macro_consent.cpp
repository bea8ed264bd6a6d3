// Consent before a file's code runs: a workbook read from a file runs its
// macros, custom functions and library calls only once the user has let it
// (MacrosMayRun); WorkbookHoldsCode decides whether the load asks.
#include "macros/macros.h"
#include "macros/macro_routines.h"
#include "workbook/values.h"
#include "workbook/formulas.h"
#include "workbook/workbooks.h"

#include <wchar.h>

MacroConsentRecord MacroConsent;

int MacrosMayRun(const Workbook* book)
{
    return book && (!book->openedFromFile || book->macrosEnabled);
}

// 1 when the text calls CALL or REGISTER: the name, not the end of a longer
// one, directly followed by "(" (in a string constant too, which only makes
// the question asked more often).
static int TextCallsLibrary(const WCHAR* text)
{
    static const WCHAR* const calls[] = {L"CALL(", L"REGISTER("};
    if (!text || text[0] != L'=') return 0;
    int end = (int)wcslen(text);
    for (int p = 1; p < end; p++) {
        if (p > 0 && (IsNameChar(text[p - 1]) || text[p - 1] == L'.')) continue;
        for (const WCHAR* call : calls) {
            if (MatchKeywordAt(text, p, end, call)) return 1;
        }
    }
    return 0;
}

int WorkbookHoldsCode(const Workbook* book)
{
    for (int s = 0; s < book->sheetCount; s++) {
        const Sheet* sheet = book->sheets[s];
        if (sheet->kind == SK_MACRO) return 1;
        const SortedVector* cells = &sheet->grid.cells;
        for (int i = 0; i < cells->count; i++) {
            if (TextCallsLibrary(((const Cell*)cells->items[i])->inputText)) return 1;
        }
    }
    for (int i = 0; i < book->nameCount; i++) {
        SheetRange target;
        if (ResolveMacroRef(-1, book->names[i].definition, &target) || TextCallsLibrary(book->names[i].definition)) {
            return 1;
        }
    }
    return 0;
}
