// Resource ids of Cellvane, grouped by kind. Shared by the .rc script and the code.
#pragma once

// String table: general messages (1000-1099).
#define IDS_OUT_OF_MEMORY           1000
#define IDS_NO_ROOM_TO_INSERT       1001
#define IDS_APP_CAPTION             1002

// String table: compound files (4100-4109).
#define IDS_OUTPUT_WRITE_FAILED     4100
