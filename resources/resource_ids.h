// Resource ids of Cellvane, grouped by kind. Shared by the .rc script and the code.
#pragma once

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
