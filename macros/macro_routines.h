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

// Copies a name text (a text argument) into a buffer of 256 characters and
// reads it as a defined name for the sheet (blanks around it, an optional
// prefix of the sheet's own name). 1 with [*start, *end) the name and *scope
// the sheet for a sheet-level prefix, else -1; 0 for an invalid text, one
// longer than 255 characters included.
enum { MACRO_NAME_CAPACITY = 256 };
int ReadMacroNameText(const CellValue* text, int sheet, WCHAR* buffer, int* start, int* end, int* scope);

// Installs the function library with the routines above in their rows.
void InstallMacroFunctionLibrary();
