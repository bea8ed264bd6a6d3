// What the other folders call in the file subsystem, one section per topic.
#pragma once

#include "../workbook/workbook.h"

// ---------------------------------------------------------------------------
// Delimited text: comma- and tab-separated files, and the byte and
// character routines that other readers and writers share
// ---------------------------------------------------------------------------

// The two delimited types, numbered as the Save As types number them.
enum DelimitedTextType { DELIMITED_CSV = 0, DELIMITED_TAB = 5 };
enum TextQuoteState { TEXT_OUTSIDE_QUOTES = 0, TEXT_INSIDE_QUOTES = 1 };

// Reads the open file into the active sheet of the current workbook, then makes
// sheet 0 active and clears the modified flag; 1, or 0 after "Invalid data in
// input file" or the out-of-memory box, the cells read before staying.
int ImportDelimitedText(HANDLE file, int type);
// Reads one ANSI character as one UTF-16 unit: CR LF and a lone CR give CR, a
// lone LF gives CR outside quotes; 1, or 0 at the end of the file.
int ReadTextChar(HANDLE file, WCHAR* out, TextQuoteState quotes);
// Writes the active sheet of the current workbook as delimited text; nothing
// for a sheet without cells or one that is no grid. Reports nothing.
void WriteDelimitedText(HANDLE file, int type);
// Write 1, 2 or 8 bytes (little-endian) at the file's position; 1, or 0 when
// the system refused (nothing is shown).
int WriteFileByte(HANDLE file, uint8_t value);
int WriteFileU16(HANDLE file, uint16_t value);
int WriteFileDouble(HANDLE file, double value);
// Appends a copy of text as the cell at (row, column) of the current
// workbook's active sheet; 1, or 0 after the out-of-memory box.
int AppendCellText(const WCHAR* text, int row, int column, uint16_t xf);
// The same, taking ownership of text (freed on failure). Readers deliver cells
// in row and column order, which makes this an append; a cell out of order is
// put in its sorted place, and one at an existing position replaces that
// cell's text and format.
int AppendLoadedCell(WCHAR* text, int row, int column, uint16_t xf);
