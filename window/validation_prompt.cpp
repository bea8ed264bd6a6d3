// The data-validation prompt of the active cell: the in-cell list arrow of a
// list rule (a drop-down object of placement 1 that lives only while its cell
// is active) and the rule's input message beside the cell: PlaceValidationPrompt
// (the view's ShowValidationPrompt) and RemoveValidationArrow. At most one arrow
// and one message exist per sheet; the message is shown while promptRule is not -1.
#include "window/cell_entry.h"
#include "objects/controls.h"
#include "workbook/cells.h"
#include "workbook/drawing_objects.h"
#include "workbook/screen_invalidation.h"
#include "workbook/validation_rules.h"
#include "workbook/workbooks.h"

void RemoveValidationArrow()
{
    Sheet* sheet = ActiveSheet();
    if (!sheet) return;
    GridBody* grid = &sheet->grid;
    if (grid->listArrowObject >= 0 && grid->listArrowObject < grid->objectCount) {
        RedrawObject(grid->listArrowObject);
        DeleteDrawingObject(sheet, grid->listArrowObject);
    }
    grid->listArrowObject = -1;
    if (grid->promptRule >= 0) {
        // The message was placed under its cell in each pane, in window
        // pixels; the stored rectangle is in sheet pixels, so each pane's
        // placement is invalidated while the rule still names the message.
        CellRange cell = {grid->promptCell.row, grid->promptCell.column, grid->promptCell.row,
                          grid->promptCell.column};
        RECT rect;
        int sheetIndex = CurrentWorkbook()->activeSheet;
        GetRangePixelRect(sheetIndex, &cell, &rect);
        ApplyObjectOpInPanes(OBJECT_OP_VALIDATION_PROMPT, NULL, sheetIndex, -1, &rect, POINT{0, 0});
        grid->promptRule = -1;
    }
}

void PlaceValidationPrompt()
{
    RemoveValidationArrow();
    Sheet* sheet = ActiveSheet();
    if (!sheet || (sheet->kind != SK_WORKSHEET && sheet->kind != SK_MACRO)) return;
    int sheetIndex = CurrentWorkbook()->activeSheet;
    GridBody* grid = &sheet->grid;
    int rule = FindValidationRule(grid->activeCell);
    if (rule < 0) return;
    const ValidationRule* r = &grid->validations[rule].rule;
    int merged = FindMergedRange(grid, grid->activeCell.row, grid->activeCell.column);
    const CellRange* block = merged >= 0 ? &grid->merged[merged] : NULL;
    if (r->type == VTYPE_LIST && !r->noDropDown) {
        int column = block ? block->lastColumn : grid->activeCell.column;
        int index = AppendCellArrowObject(sheetIndex, grid->activeCell.row, column);
        if (index >= 0) {
            grid->listArrowObject = index;
            // Only now is it the sheet's arrow, whose rectangle reaches 16
            // pixels past the cell so that the arrow sits beside the cell.
            ComputeObjectRect(sheetIndex, index);
            RedrawObject(index);
        }
    }
    if (r->showInput && r->inputText && r->inputText[0]) {
        grid->promptRule = rule;
        grid->promptCell = block ? CellAddress{block->lastRow, block->lastColumn} : grid->activeCell;
        CellRange cell = {grid->promptCell.row, grid->promptCell.column, grid->promptCell.row, grid->promptCell.column};
        RECT rect;
        GetRangePixelRect(sheetIndex, &cell, &rect);
        ApplyObjectOpInPanes(OBJECT_OP_VALIDATION_PROMPT, NULL, sheetIndex, -1, &rect, POINT{0, 0});
    }
}
