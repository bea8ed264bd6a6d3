// Talking to the user while a macro runs: ALERT shows a message box, INPUT
// asks for a value in the input dialog, MESSAGE writes into the status bar.
//
// ALERT and INPUT are silent when the chain of running macros was started by
// a formula on a worksheet, so that recalculating a worksheet never opens a
// box. Each text a macro hands them is kept in a buffer of MACRO_TEXT_BYTES
// bytes in the ANSI code page, as the windows showing it take it; a longer
// text is cut after its last whole character, never between the two bytes of
// a double-byte character or the two halves of a surrogate pair.
#include "macros/macro_routines.h"
#include "commands/commands.h"
#include "workbook/memory.h"
#include "workbook/services.h"
#include "workbook/values.h"
#include "workbook/wide_text.h"
#include "workbook/workbooks.h"
#include "resources/resource_ids.h"

#include <commctrl.h>
#include <string.h>

MacroInputRunner RunMacroInputDialog = RunCommandDialog;

int MacroDialogsSilenced()
{
    if (MacroStack.depth == 0 || !MacroStack.frames) return 0;
    const CellValue* caller = &MacroStack.frames[0].caller;
    if (caller->type != VAL_AREA) return 0;
    const Workbook* book = CurrentWorkbook();
    int sheet = caller->area.area.sheet;
    if (!book || sheet < 0 || sheet >= book->sheetCount || !book->sheets[sheet]) return 0;
    return book->sheets[sheet]->kind == SK_WORKSHEET;
}

int CutMacroText(const WCHAR* text, WCHAR (&out)[MACRO_TEXT_BYTES])
{
    int used = 0;
    int units = 0;
    while (text && text[units]) {
        int width = IS_HIGH_SURROGATE(text[units]) && IS_LOW_SURROGATE(text[units + 1]) ? 2 : 1;
        char piece[8];
        int bytes = WideCharToMultiByte(CP_ACP, 0, text + units, width, piece, (int)sizeof piece, NULL, NULL);
        if (bytes <= 0 || used + bytes > MACRO_TEXT_BYTES - 1) break;
        memcpy(out + units, text + units, (size_t)width * sizeof(WCHAR));
        used += bytes;
        units += width;
    }
    out[units] = 0;
    return units;
}

// The text of an argument, or NULL when it is not a text.
static const WCHAR* TextArgument(const CellValue* value)
{
    return value->type == VAL_TEXT ? value->text : NULL;
}

CATALOGUE_ROUTINE(Fn_ALERT)
{
    if (MacroDialogsSilenced()) {
        SetLogicalValue(result, 0);
        return;
    }
    UINT style = MB_ICONWARNING;
    if (args[1].type == VAL_EMPTY) {
        style = MB_ICONINFORMATION;
    } else if (args[1].type == VAL_NUMBER) {
        int kind = SaturateToInt32(args[1].number);
        style = kind == 1 ? MB_ICONQUESTION | MB_OKCANCEL : kind == 2 ? MB_ICONINFORMATION : MB_ICONWARNING;
    }
    WCHAR text[MACRO_TEXT_BYTES];
    CutMacroText(TextArgument(&args[0]), text);
    SetLogicalValue(result, ShowMessageText(text, L"Cellvane", style) == IDOK);
}

// OK's reading of the answer: the edit control's text, an empty text when it
// is empty. Without memory for it the answer stays none and INPUT gives FALSE.
static void ReadInputAnswer(HWND dialog)
{
    MacroInputState* state = (MacroInputState*)GetWindowLongPtrW(dialog, DWLP_USER);
    if (!GetDlgItemWideText(dialog, IDC_MACRO_INPUT_ANSWER, &state->answer)) return;
    if (!state->answer && AllocOrComplain(&state->answer, sizeof(WCHAR))) state->answer[0] = 0;
}

INT_PTR CALLBACK InputDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        MacroInputState* state = (MacroInputState*)lParam;
        SetWindowLongPtrW(dialog, DWLP_USER, (LONG_PTR)state);
        SetWindowTextWide(dialog, state->hasTitle ? state->title : LoadUiString(IDS_MACRO_INPUT_TITLE));
        SetDlgItemTextWide(dialog, IDC_MACRO_INPUT_PROMPT, state->prompt);
        SetDlgItemTextWide(dialog, IDC_MACRO_INPUT_ANSWER, state->defaultText ? state->defaultText : L"");
        SetDlgItemTextWide(dialog, IDOK, LoadUiString(IDS_MACRO_INPUT_OK));
        SetDlgItemTextWide(dialog, IDCANCEL, LoadUiString(IDS_MACRO_INPUT_CANCEL));
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    return EndDialogOnButton(dialog, wParam, ReadInputAnswer);
}

// The kind an answer is converted to for the type number's bits: number,
// logical, reference, array (unless bit 16 asks for errors too), else error.
static int InputAnswerKind(int bits)
{
    if (bits & 1) return VAL_NUMBER;
    if (bits & 4) return VAL_LOGICAL;
    if (bits & 8) return VAL_AREA_LIST;
    if ((bits & 64) && !(bits & 16)) return VAL_ARRAY;
    return VAL_ERROR;
}

CATALOGUE_ROUTINE(Fn_INPUT)
{
    if (MacroDialogsSilenced()) {
        SetLogicalValue(result, 0);
        return;
    }
    MacroInputState state = {};
    CutMacroText(TextArgument(&args[0]), state.prompt);
    state.hasTitle = args[2].type == VAL_TEXT;
    CutMacroText(TextArgument(&args[2]), state.title);
    state.defaultText = TextArgument(&args[3]);
    INT_PTR chosen = RunMacroInputDialog(IDD_MACRO_INPUT, InputDlgProc, (LPARAM)&state);
    if (chosen != IDOK || !state.answer) {
        FreeAndNull(&state.answer);
        SetLogicalValue(result, 0);
        return;
    }
    int bits = args[1].type == VAL_NUMBER ? SaturateToInt32(args[1].number) : 0;
    if (bits == 0 || bits == 2) {
        result->type = VAL_TEXT;
        result->text = state.answer;
        return;
    }
    CellValue answer = {};
    answer.type = VAL_TEXT;
    answer.text = state.answer;
    CoerceValue(&answer, result, InputAnswerKind(bits), context);
    FreeCellValue(&answer);
}

CATALOGUE_ROUTINE(Fn_MESSAGE)
{
    WCHAR text[MACRO_TEXT_BYTES];
    int shown = args[0].type == VAL_LOGICAL && args[0].logical;
    CutMacroText(shown ? TextArgument(&args[1]) : NULL, text);
    HWND bar = MainChildWindows.main ? GetDlgItem(MainChildWindows.main, MAIN_STATUS_BAR_ID) : NULL;
    if (bar) SendMessageWide(bar, SB_SETTEXTA, 1, (LPARAM)text);
    SetLogicalValue(result, 1);
}
