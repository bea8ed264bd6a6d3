// The catalogue routines of the macro functions that this folder builds, which
// the installed function library puts in their rows, and that installation.
#pragma once

#include "functions/functions.h"

// Flow control (macro_flow_control.cpp).
CATALOGUE_ROUTINE(Fn_BREAK);
CATALOGUE_ROUTINE(Fn_ELSE);
CATALOGUE_ROUTINE(Fn_ELSE_IF);
CATALOGUE_ROUTINE(Fn_FOR);
CATALOGUE_ROUTINE(Fn_FOR_CELL);
CATALOGUE_ROUTINE(Fn_GOTO);
CATALOGUE_ROUTINE(Fn_NEXT);
CATALOGUE_ROUTINE(Fn_RETURN);
CATALOGUE_ROUTINE(Fn_WAIT);
CATALOGUE_ROUTINE(Fn_WHILE);
// Arguments, names and values (macro_values.cpp).
CATALOGUE_ROUTINE(Fn_ARGUMENT);
CATALOGUE_ROUTINE(Fn_SET_NAME);
CATALOGUE_ROUTINE(Fn_SET_VALUE);
// Plain files (macro_file_functions.cpp).
CATALOGUE_ROUTINE(Fn_DIRECTORY);
CATALOGUE_ROUTINE(Fn_FCLOSE);
CATALOGUE_ROUTINE(Fn_FILE_DELETE);
CATALOGUE_ROUTINE(Fn_FOPEN);
CATALOGUE_ROUTINE(Fn_FPOS);
CATALOGUE_ROUTINE(Fn_FREAD);
CATALOGUE_ROUTINE(Fn_FREADLN);
CATALOGUE_ROUTINE(Fn_FSIZE);
CATALOGUE_ROUTINE(Fn_FWRITE);
CATALOGUE_ROUTINE(Fn_FWRITELN);
// Procedures of dynamic libraries, while the workbook's code may run
// (macro_library_calls.cpp).
CATALOGUE_ROUTINE(Fn_CALL);
// Macro commands that change cells (macro_commands_editing.cpp).
CATALOGUE_ROUTINE(Fn_ALIGNMENT);
CATALOGUE_ROUTINE(Fn_BORDER);
CATALOGUE_ROUTINE(Fn_CELL_PROTECTION);
CATALOGUE_ROUTINE(Fn_CLEAR);
CATALOGUE_ROUTINE(Fn_COPY);
CATALOGUE_ROUTINE(Fn_CUT);
CATALOGUE_ROUTINE(Fn_EDIT_DELETE);
CATALOGUE_ROUTINE(Fn_FILL_DOWN);
CATALOGUE_ROUTINE(Fn_FILL_LEFT);
CATALOGUE_ROUTINE(Fn_FILL_RIGHT);
CATALOGUE_ROUTINE(Fn_FILL_UP);
CATALOGUE_ROUTINE(Fn_FONT_PROPERTIES);
CATALOGUE_ROUTINE(Fn_FORMAT_NUMBER);
CATALOGUE_ROUTINE(Fn_INSERT);
CATALOGUE_ROUTINE(Fn_PASTE);
CATALOGUE_ROUTINE(Fn_PASTE_SPECIAL);
CATALOGUE_ROUTINE(Fn_PATTERNS);
CATALOGUE_ROUTINE(Fn_SORT);
CATALOGUE_ROUTINE(Fn_STANDARD_WIDTH);
CATALOGUE_ROUTINE(Fn_FILTER_SHOW_ALL);
CATALOGUE_ROUTINE(Fn_GOAL_SEEK);
CATALOGUE_ROUTINE(Fn_UNDO);
// Macro commands for sheets, the selection and saving (macro_commands_sheets.cpp).
CATALOGUE_ROUTINE(Fn_ACTIVATE);
CATALOGUE_ROUTINE(Fn_BEEP);
CATALOGUE_ROUTINE(Fn_EDIT_COLOR);
CATALOGUE_ROUTINE(Fn_COLOR_PALETTE);
CATALOGUE_ROUTINE(Fn_ON_SHEET);
CATALOGUE_ROUTINE(Fn_CALCULATE_NOW);
CATALOGUE_ROUTINE(Fn_PROTECT_DOCUMENT);
CATALOGUE_ROUTINE(Fn_SAVE);
CATALOGUE_ROUTINE(Fn_SELECT);
CATALOGUE_ROUTINE(Fn_WORKBOOK_ACTIVATE);
CATALOGUE_ROUTINE(Fn_WORKBOOK_DELETE);
CATALOGUE_ROUTINE(Fn_WORKBOOK_HIDE);
CATALOGUE_ROUTINE(Fn_WORKBOOK_INSERT);
CATALOGUE_ROUTINE(Fn_WORKBOOK_NAME);
CATALOGUE_ROUTINE(Fn_WORKBOOK_UNHIDE);

// Copies a name text (a text argument) into a buffer of 256 characters and
// reads it as a defined name for the sheet (blanks around it, an optional
// prefix of the sheet's own name). 1 with [*start, *end) the name and *scope
// the sheet for a sheet-level prefix, else -1; 0 for an invalid text, one
// longer than 255 characters included.
enum { MACRO_NAME_CAPACITY = 256 };
int ReadMacroNameText(const CellValue* text, int sheet, WCHAR* buffer, int* start, int* end, int* scope);

// Installs the function library with the routines above in their rows.
void InstallMacroFunctionLibrary();

// Dialogs and messages while a macro runs (macro_dialogs.cpp).
CATALOGUE_ROUTINE(Fn_ALERT);
CATALOGUE_ROUTINE(Fn_INPUT);
CATALOGUE_ROUTINE(Fn_MESSAGE);

// The bytes, terminator included, of the ANSI form of a text that ALERT,
// INPUT and MESSAGE show.
enum { MACRO_TEXT_BYTES = 256 };
// The main window's status bar is its child window of this id.
enum { MAIN_STATUS_BAR_ID = 11 };
// Copies the text (NULL = empty) into out, cut after the last whole character
// whose ANSI form still fits MACRO_TEXT_BYTES - 1 bytes; the UTF-16 units kept.
int CutMacroText(const WCHAR* text, WCHAR (&out)[MACRO_TEXT_BYTES]);
// 1 when the first running macro was started by a formula on a worksheet:
// ALERT and INPUT then give FALSE and show nothing.
int MacroDialogsSilenced();
// What INPUT shows and the answer its dialog reads back (owned heap text, NULL
// until OK).
struct MacroInputState {
    WCHAR prompt[MACRO_TEXT_BYTES];
    WCHAR title[MACRO_TEXT_BYTES];
    int hasTitle;               // 0: the dialog's own title
    const WCHAR* defaultText;   // NULL: an empty answer to start with
    WCHAR* answer;
};
INT_PTR CALLBACK InputDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Runs INPUT's dialog modally on the main window; tests replace it.
typedef INT_PTR (*MacroInputRunner)(int templateId, DLGPROC procedure, LPARAM parameter);
extern MacroInputRunner RunMacroInputDialog;

// What a macro reads of the workbook, and comments (macro_information.cpp).
CATALOGUE_ROUTINE(Fn_ACTIVE_CELL);
CATALOGUE_ROUTINE(Fn_CALLER);
CATALOGUE_ROUTINE(Fn_DEREF);
CATALOGUE_ROUTINE(Fn_EVALUATE);
CATALOGUE_ROUTINE(Fn_GET_NOTE);
CATALOGUE_ROUTINE(Fn_GET_OBJECT);
CATALOGUE_ROUTINE(Fn_NOTE);
CATALOGUE_ROUTINE(Fn_REFTEXT);
CATALOGUE_ROUTINE(Fn_SELECTION);
CATALOGUE_ROUTINE(Fn_TEXTREF);
// The index of the sheet's first comment object anchored at the cell, or -1.
int FindCellComment(int sheet, int row, int column);
