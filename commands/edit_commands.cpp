// The Edit menu's commands that are not the clearing ones: CmdUndo and
// CmdEditCell. The undo of the formula bar's typing belongs here, beside the
// model's ExecuteUndo, because only the view edits text in the bar.
#include "commands/commands.h"
#include "workbook/cell_blocks.h"
#include "workbook/services.h"
#include "workbook/workbooks.h"

void CmdUndo(WPARAM command)
{
    (void)command;
    if (EditMode != EDIT_NONE) {
        if (MainChildWindows.formulaBar) SendMessageW(MainChildWindows.formulaBar, EM_UNDO, 0, 0);
        return;
    }
    ExecuteUndo();
}

void CmdEditCell(WPARAM command)
{
    (void)command;
    Sheet* sheet = ActiveSheet();
    if (EditMode == EDIT_NONE && sheet && (sheet->kind == SK_WORKSHEET || sheet->kind == SK_MACRO)) BeginCellEdit();
}
