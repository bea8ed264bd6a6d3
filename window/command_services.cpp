// The view's table of the commands layer's guards and routines, with the null
// services that stand in until the program installs the real ones.
// CommandServices, InstallCommandServices.
#include "window/window.h"

static int RefuseNothing(const SheetRange* range)
{
    (void)range;
    return 0;
}

static int RefuseNoMergedCells(const SheetRange* range, int warn)
{
    (void)range, (void)warn;
    return 0;
}

static int RefuseNoArrayEdit()
{
    return 0;
}

static int PushNoSelectionUndo(int undoType)
{
    (void)undoType;
    return 1;
}

static void BeginNoCellEdit() {}

static void ClearNoContents() {}

const CommandServiceTable NullCommandServices = {
    RefuseNothing,          // rejectProtectedCellEdit
    RefuseNothing,          // rejectPartialArrayEdit
    RefuseNoMergedCells,    // rejectMergedCellsInRange
    RefuseNoArrayEdit,      // rejectActiveCellArrayEdit
    PushNoSelectionUndo,    // pushSelectionUndo
    BeginNoCellEdit,        // beginCellEdit
    ClearNoContents,        // clearContentsInSelection
};

CommandServiceTable CommandServices = NullCommandServices;

CommandServiceTable InstallCommandServices(const CommandServiceTable* table)
{
    CommandServiceTable previous = CommandServices;
    CommandServices = table ? *table : NullCommandServices;
    return previous;
}
