// The fixture of the cell-shifting tests: rows deleted and inserted as the
// commands do, and objects added with anchors.
#pragma once

#include "tests/workbook/block_test_support.h"

class ShiftCellsTest : public BlockTest {
protected:
    // Deletes rows first to last (1-based) of the active sheet as the command does.
    static void DeleteRows(int first, int last)
    {
        SheetRange deleted = {(int16_t)CurrentWorkbook()->activeSheet,
                              {(uint16_t)(first - 1), 0, (uint16_t)(last - 1), 255}};
        DeleteCellsInRange(&deleted);
        ClearRangeForPaste(&deleted, PASTE_ALL);
        SheetRange below = {deleted.sheet, {(uint16_t)last, 0, 65535, 255}};
        ASSERT_EQ(1, ShiftCells(&below, -(last - first + 1), 0));
    }

    // Inserts n rows above row `at` (1-based).
    static void InsertRows(int at, int n)
    {
        SheetRange moved = {(int16_t)CurrentWorkbook()->activeSheet,
                            {(uint16_t)(at - 1), 0, (uint16_t)(65535 - n), 255}};
        ASSERT_EQ(1, ShiftCells(&moved, n, 0));
    }

    static int AddObject(int placement, int type, ObjectAnchor topLeft, ObjectAnchor bottomRight)
    {
        DrawingObject object = {};
        object.placement = placement;
        object.type = type;
        object.topLeft = topLeft;
        object.bottomRight = bottomRight;
        return AppendDrawingObject(SHEET1, &object, OBJECT_COMPUTE_RECT);
    }
};
