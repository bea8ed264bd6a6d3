// Resource ids of Cellvane, grouped by kind. Shared by the .rc script and the code.
#pragma once

// Bitmaps (numbers fixed by the view).
#define IDB_CONTROL_GLYPHS          21
#define IDB_SCROLL_TRACK            22

// String table: general messages (1000-1099).
#define IDS_OUT_OF_MEMORY           1000
#define IDS_NO_ROOM_TO_INSERT       1001
#define IDS_APP_CAPTION             1002

// String table: the Edit menu's undo word (1100) and the display names of the
// undo actions, one per UndoType in code order (1101-1149).
#define IDS_UNDO                    1100
#define IDS_UNDO_FIRST              1101
#define IDS_UNDO_LAST               1149

// String table: compound files (4100-4109).
#define IDS_OUTPUT_WRITE_FAILED     4100

// String table: workbook files (4110-4129).
#define IDS_WORKBOOK_NOT_FOUND      4110
#define IDS_PASSWORD_PROTECTED      4111
#define IDS_WORKBOOK_DAMAGED        4112
#define IDS_WORKBOOK_VERSION        4113
#define IDS_TOO_MANY_SHEETS         4114
#define IDS_ROWS_BEYOND_BIFF5       4115

// String table: delimited text files (4150-4159).
#define IDS_INVALID_INPUT_DATA      4150
