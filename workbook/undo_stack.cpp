// The undo stack: at most 16 records, each belonging to one open workbook.
// A closed workbook's records are dropped; the others keep their order.
#include "workbook.h"

#include <string.h>

UndoStackRecord UndoStack;

void FreeUndoRecord(UndoRecord* record)
{
    memset(record, 0, sizeof *record);
}

void DropUndoRecordsOfWorkbook(int index)
{
    int kept = 0;
    for (int i = 0; i < UndoStack.count; i++) {
        UndoRecord* record = &UndoStack.records[i];
        if (record->workbook == index) {
            FreeUndoRecord(record);
            continue;
        }
        if (record->workbook > index) record->workbook--;
        if (kept != i) UndoStack.records[kept] = *record;
        kept++;
    }
    int had = UndoStack.count;
    UndoStack.count = kept;
    if (had && kept == 0) EnableToolbarCommand(CMD_UNDO, 0);
}

// Sheet insertions are recorded once undo records carry their action kinds;
// until then a new sheet leaves the stack as it is.
void PushSheetInsertUndo(int position, int kind)
{
    (void)position;
    (void)kind;
}
