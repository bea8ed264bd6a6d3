// The function library the runner installs: the built-in catalogue, copied
// once at installation, with the routines of the macro functions this folder
// builds in their rows. The copy keeps the catalogue's order, names, letters
// and flags, so the lookups and the file code see the same rows.
#include "macros/macros.h"
#include "macros/macro_routines.h"
#include "workbook/values.h"

#include <string.h>
#include <wchar.h>

// The macro rows and their routines, by name.
struct MacroRoutineRow {
    const WCHAR* name;
    FunctionRoutine routine;
};
static const MacroRoutineRow MacroRoutineRows[] = {
    // name       routine
    {L"ARGUMENT", Fn_ARGUMENT},
    {L"BREAK", Fn_BREAK},
    {L"CALL", Fn_CALL},
    {L"DIRECTORY", Fn_DIRECTORY},
    {L"ELSE", Fn_ELSE},
    {L"ELSE.IF", Fn_ELSE_IF},
    {L"FCLOSE", Fn_FCLOSE},
    {L"FILE.DELETE", Fn_FILE_DELETE},
    {L"FOPEN", Fn_FOPEN},
    {L"FOR", Fn_FOR},
    {L"FOR.CELL", Fn_FOR_CELL},
    {L"FPOS", Fn_FPOS},
    {L"FREAD", Fn_FREAD},
    {L"FREADLN", Fn_FREADLN},
    {L"FSIZE", Fn_FSIZE},
    {L"FWRITE", Fn_FWRITE},
    {L"FWRITELN", Fn_FWRITELN},
    {L"GOTO", Fn_GOTO},
    {L"NEXT", Fn_NEXT},
    {L"RETURN", Fn_RETURN},
    {L"SET.NAME", Fn_SET_NAME},
    {L"SET.VALUE", Fn_SET_VALUE},
    {L"WAIT", Fn_WAIT},
    {L"WHILE", Fn_WHILE},
    // Macro commands
    {L"ACTIVATE", Fn_ACTIVATE},
    {L"ALIGNMENT", Fn_ALIGNMENT},
    {L"BORDER", Fn_BORDER},
    {L"CELL.PROTECTION", Fn_CELL_PROTECTION},
    {L"CLEAR", Fn_CLEAR},
    {L"COPY", Fn_COPY},
    {L"CUT", Fn_CUT},
    {L"EDIT.DELETE", Fn_EDIT_DELETE},
    {L"FILL.DOWN", Fn_FILL_DOWN},
    {L"FILL.LEFT", Fn_FILL_LEFT},
    {L"FILL.RIGHT", Fn_FILL_RIGHT},
    {L"FILL.UP", Fn_FILL_UP},
    {L"FONT.PROPERTIES", Fn_FONT_PROPERTIES},
    {L"FORMAT.NUMBER", Fn_FORMAT_NUMBER},
    {L"INSERT", Fn_INSERT},
    {L"PASTE", Fn_PASTE},
    {L"PATTERNS", Fn_PATTERNS},
    {L"SAVE", Fn_SAVE},
    {L"SELECT", Fn_SELECT},
    {L"SORT", Fn_SORT},
    {L"STANDARD.WIDTH", Fn_STANDARD_WIDTH},
    {L"FILTER.SHOW.ALL", Fn_FILTER_SHOW_ALL},
    {L"GOAL.SEEK", Fn_GOAL_SEEK},
    {L"WORKBOOK.ACTIVATE", Fn_WORKBOOK_ACTIVATE},
    {L"WORKBOOK.INSERT", Fn_WORKBOOK_INSERT},
    {L"BEEP", Fn_BEEP},
    {L"EDIT.COLOR", Fn_EDIT_COLOR},
    {L"COLOR.PALETTE", Fn_COLOR_PALETTE},
    {L"ON.SHEET", Fn_ON_SHEET},
    {L"CALCULATE.NOW", Fn_CALCULATE_NOW},
    {L"PASTE.SPECIAL", Fn_PASTE_SPECIAL},
    {L"PROTECT.DOCUMENT", Fn_PROTECT_DOCUMENT},
    {L"UNDO", Fn_UNDO},
    {L"WORKBOOK.DELETE", Fn_WORKBOOK_DELETE},
    {L"WORKBOOK.HIDE", Fn_WORKBOOK_HIDE},
    {L"WORKBOOK.NAME", Fn_WORKBOOK_NAME},
    {L"WORKBOOK.UNHIDE", Fn_WORKBOOK_UNHIDE},
    // Dialogs and messages
    {L"ALERT", Fn_ALERT},
    {L"INPUT", Fn_INPUT},
    {L"MESSAGE", Fn_MESSAGE},
    // Information and comments
    {L"ACTIVE.CELL", Fn_ACTIVE_CELL},
    {L"CALLER", Fn_CALLER},
    {L"DEREF", Fn_DEREF},
    {L"EVALUATE", Fn_EVALUATE},
    {L"GET.NOTE", Fn_GET_NOTE},
    {L"GET.OBJECT", Fn_GET_OBJECT},
    {L"NOTE", Fn_NOTE},
    {L"REFTEXT", Fn_REFTEXT},
    {L"SELECTION", Fn_SELECTION},
    {L"TEXTREF", Fn_TEXTREF},
};

static FunctionEntry MacroCatalogue[MAIN_CATALOGUE_SIZE];

void InstallMacroFunctionLibrary()
{
    memcpy(MacroCatalogue, FunctionCatalogue, sizeof MacroCatalogue);
    for (const MacroRoutineRow& row : MacroRoutineRows) {
        for (FunctionEntry& entry : MacroCatalogue) {
            if (wcscmp(entry.name, row.name) == 0) entry.routine = row.routine;
        }
    }
    FunctionLibraryTable library = BuiltinFunctionLibrary;
    library.functions = MacroCatalogue;
    InstallFunctionLibrary(&library);
}
