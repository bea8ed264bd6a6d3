// Drawing-object records: the sorted property list and its readers, the
// checked vertex blocks, and the exact arc tangent.
#include "tests/common/allocation_failures.h"
#include "tests/common/cell_support.h"
#include "tests/common/drawing_support.h"

#include <math.h>
#include <string.h>

namespace {

// Checks drawing-object records at two levels. Bare records, with no sheet behind them, cover the
// property list, the vertex blocks and the arc tangent; objects added to a sheet cover how anchors
// and pixel rectangles follow each other. An anchor holds a column and row with offsets in 1024ths
// of the column's width and 256ths of the row's height. Rectangles are computed from anchors,
// except where an object keeps its place, when the anchors are rebuilt from the rectangle. Right
// and bottom edges lie one pixel past the anchored point, which explains the extra 1 in the
// expected figures.
const double Pi = 3.14159265358979323846;

class DrawingObjectTest : public ModelTest {
protected:
    DrawingObject object = {};
    void TearDown() override
    {
        // The object is a member, so just the blocks hanging from it are freed. One test has
        // already freed them by this point, so a second call has to do no harm.
        FreeObjectParts(&object);
        ModelTest::TearDown();
    }
    std::vector<uint32_t> Numbers() const
    {
        std::vector<uint32_t> out;
        // The low 12 bits are the property number; the bits above are flags and are left out of
        // the comparison.
        for (int i = 0; i < object.propertyCount; i++) out.push_back(object.properties[i].id & 0xFFF);
        return out;
    }
};

TEST_F(DrawingObjectTest, PropertiesStaySortedByNumberWithoutDuplicates)
{
    // Seven writes leave five entries, as 385 and 448 are each written twice. 0x4181 has 385 in
    // its low 12 bits, so the later plain 385 replaces its value 7 with 9.
    static const struct {
        uint32_t id;
        uint32_t value;
    } writes[] = {
        {448, 12}, {0x4181, 7}, {511, 0x00080008}, {128, 1}, {385, 9}, {959, 2}, {448, 13},
    };
    for (const auto& w : writes) ASSERT_EQ(1, SetObjectProperty(&object, w.id, w.value));
    EXPECT_EQ((std::vector<uint32_t>{128, 385, 448, 511, 959}), Numbers());
    // A replaced entry keeps the id it was stored with.
    EXPECT_EQ(0x4181u, object.properties[1].id);
    uint32_t value = 99;
    EXPECT_EQ(1, GetShapeProperty(&object, 385, &value));
    EXPECT_EQ(9u, value);
    EXPECT_EQ(1, GetShapeProperty(&object, 0x8000 | 448, &value));  // flag bits are not part of the number
    EXPECT_EQ(13u, value);
    // A missing property returns 0 and also clears the output, which held 13 from the read before.
    EXPECT_EQ(0, GetShapeProperty(&object, 386, &value));
    EXPECT_EQ(0u, value);
}

TEST_F(DrawingObjectTest, PropertyInsertWithoutMemoryKeepsTheList)
{
    ASSERT_EQ(1, SetObjectProperty(&object, 385, 1));
    ASSERT_EQ(1, SetObjectProperty(&object, 511, 2));
    // The address is remembered to show that a failed insert leaves the list in its old block, not
    // just with equal contents.
    ObjectProperty* before = object.properties;
    SetAllocationFailure(1);
    EXPECT_EQ(0, SetObjectProperty(&object, 448, 3));
    EXPECT_EQ(1, CountMessageBoxes(L"메모리 부족"));
    EXPECT_EQ(before, object.properties);
    EXPECT_EQ((std::vector<uint32_t>{385, 511}), Numbers());
    // Replacing needs no memory.
    SetAllocationFailure(1);
    // Number 511 is already in the list, so its value is overwritten in place and the armed
    // failure is not met; the message count stays at 1.
    EXPECT_EQ(1, SetObjectProperty(&object, 511, 4));
    SetAllocationFailure(0);
    EXPECT_EQ(1, CountMessageBoxes(L"메모리 부족"));
}

TEST_F(DrawingObjectTest, ReplacedVertexBlockIsFreed)
{
    long before = CountLiveBlocks();
    uint8_t* first = NULL;
    uint8_t* second = NULL;
    ASSERT_EQ(1, AllocZeroed(&first, 10));
    ASSERT_EQ(1, AllocZeroed(&second, 10));
    // The property value is the address of the block, and storing it makes the object the block's
    // owner.
    ASSERT_EQ(1, SetObjectProperty(&object, OP_VERTICES, (uint32_t)(uintptr_t)first));
    // Storing the same address again must not free the block, or the entry would point at freed
    // memory.
    ASSERT_EQ(1, SetObjectProperty(&object, OP_VERTICES, (uint32_t)(uintptr_t)first));  // the same block stays
    ASSERT_EQ(1, SetObjectProperty(&object, OP_VERTICES, (uint32_t)(uintptr_t)second));
    EXPECT_EQ(before + 2, CountLiveBlocks());  // the list and the second block
    FreeObjectParts(&object);
    EXPECT_EQ(before, CountLiveBlocks());
}

// Two bits decide: 0x8 and its partner 0x80000 in the upper half. The line is on when both are set
// or both are clear, and off when just one is, so 0x00080000 and 0x00000008 both give 0. Having no
// property at all counts as on.
TEST_F(DrawingObjectTest, LineAndFillShownFlagsAndColours)
{
    static const struct {
        uint32_t flags;     // 0xFFFFFFFF: no property
        int on;
    } lines[] = {
        {0xFFFFFFFF, 1}, {0x00080008, 1}, {0, 1}, {0x00080000, 0}, {0x00000008, 0}, {0x000F000F, 1},
    };
    for (const auto& c : lines) {
        SCOPED_TRACE(c.flags);
        DrawingObject o = {};
        ObjectProperty line = {OP_LINE_FLAGS, c.flags};
        // The fill uses the next higher bit of each half, 0x10 and 0x100000, so the line's cases
        // serve again after a shift by one.
        ObjectProperty fill = {OP_FILL_FLAGS, c.flags << 1};
        if (c.flags != 0xFFFFFFFF) {
            // The list points at local variables here, so this object must not be passed to
            // FreeObjectParts.
            o.properties = &line;
            o.propertyCount = 1;
        }
        EXPECT_EQ(c.on, IsObjectLineOn(&o));
        if (c.flags != 0xFFFFFFFF) o.properties = &fill;
        EXPECT_EQ(c.on, IsObjectFillOn(&o));
    }
    DrawingObject o = {};
    // Without a colour property the line falls back to 64 and the fill to 65.
    EXPECT_EQ(64, GetObjectLineColor(&o));
    EXPECT_EQ(65, GetObjectFillColor(&o));
    ObjectProperty colours[] = {{OP_FILL_COLOUR, 0x08000050}, {OP_LINE_COLOUR, 0x1234}};
    o.properties = colours;
    o.propertyCount = 2;
    // The low byte alone is the colour number: 0x1234 gives 0x34.
    EXPECT_EQ(0x34, GetObjectLineColor(&o));
    EXPECT_EQ(0x50, GetObjectFillColor(&o));
}

// The block starts with a 6-byte header, the count at byte 0 and the element size at byte 4. A
// length of 21 leaves 15 bytes, so three elements of 4 fit and a count of 9 becomes 3. Element
// size 0xFFF0 is treated as 4 bytes as well. A block judged unusable keeps its count, while one
// holding just the header is usable with a count of 0.
TEST(DrawingObjectBlocks, VertexCountIsClampedToTheBlock)
{
    static const struct {
        uint16_t count, elementSize;
        uint32_t length;
        int usable;
        uint16_t clamped;
    } cases[] = {
        {3, 4, 18, 1, 3},
        {3, 0xFFF0, 18, 1, 3},
        {9, 4, 18, 1, 3},       // the count claims more than the block holds
        {9, 4, 21, 1, 3},       // a partial element does not count
        {2, 8, 22, 0, 2},       // only packed 16-bit pairs are read
        {1, 4, 5, 0, 1},        // shorter than the header
        {0xFFFF, 4, 6, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count * 100000 + c.length);
        // The 32 bytes exceed the longest length in the table, 22.
        uint8_t block[32] = {};
        memcpy(block, &c.count, 2);
        memcpy(block + 4, &c.elementSize, 2);
        EXPECT_EQ(c.usable, ClampObjectArrayBlock(block, c.length));
        uint16_t count;
        memcpy(&count, block, 2);
        EXPECT_EQ(c.clamped, count);
    }
    EXPECT_EQ(0, ClampObjectArrayBlock(NULL, 100));
}

// Two cases differ from the standard atan2, so it cannot simply replace this function: (0, 0)
// gives -Pi/2 instead of 0, and a negative zero y with negative x gives Pi instead of -Pi.
TEST(DrawingObjectAngles, ExactArcTangent)
{
    static const struct {
        double y, x, expected;
    } cases[] = {
        {0, 0, -Pi / 2}, {0, -1, Pi}, {0, 5, 0}, {1, 0, Pi / 2}, {-1, 0, -Pi / 2},
        {1, 1, Pi / 4}, {-1, -1, -3 * Pi / 4}, {1, -1, 3 * Pi / 4}, {-0.0, -2, Pi},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y * 10 + c.x);
        EXPECT_DOUBLE_EQ(c.expected, ComputeAtan2(c.y, c.x));
    }
}

// Objects on the first sheet of a new workbook at fixed view metrics: a column
// of the standard width is 56 pixels, a row of the standard height 17.
class ObjectAnchorTest : public FixedMetricsTest {
public:
    // Changes the column's record if there is one; otherwise a new one goes in at the index the
    // failed search reported, which keeps the vector sorted. At these metrics a width of 2048 is
    // 56 pixels and 4096 is 112.
    void SetColumnWidth(int column, uint32_t flags, uint16_t width)
    {
        int index;
        if (SearchColumnInfo(&grid->columns, column, &index)) {
            ColumnInfo* info = (ColumnInfo*)grid->columns.items[index];
            info->flags = flags;
            info->width = width;
            return;
        }
        ColumnInfo* info = NULL;
        ASSERT_EQ(1, AllocZeroed(&info, sizeof(ColumnInfo)));
        *info = {(uint8_t)column, flags, width, 15};
        ASSERT_EQ(1, InsertSortedVectorItem(&grid->columns, index, info, INFO_VECTOR_STEP));
    }
    int AddObject(int placement, ObjectAnchor topLeft, ObjectAnchor bottomRight)
    {
        return AppendAnchoredObject(0, OT_RECTANGLE, placement, topLeft, bottomRight);
    }
};

TEST_F(ObjectAnchorTest, RectangleFollowsTheAnchors)
{
    // Left is 56 + 28 = 84 and top is 17 + 8.5, rounded to 26. The other corner is 3 * 56 = 168 by
    // 3 * 17 = 51, plus 1 each.
    int i = AddObject(0, ObjectAnchor{1, 512, 1, 128}, ObjectAnchor{3, 0, 3, 0});
    ASSERT_EQ(0, i);
    // Left at the middle of B, top half a row down (8.5 rounds up); right and bottom exclusive.
    EXPECT_EQ((RECT{84, 26, 169, 52}), grid->objects[i].rect);
    // A full offset of 1024 or 256 means the far edge of the cell, so this object covers exactly
    // A1.
    EXPECT_EQ(1, AddObject(0, ObjectAnchor{0, 0, 0, 0}, ObjectAnchor{0, 1024, 0, 256}));
    EXPECT_EQ((RECT{0, 0, 57, 18}), grid->objects[1].rect);
    EXPECT_EQ(2, grid->objectCount);
}

TEST_F(ObjectAnchorTest, ListArrowSitsRightOfItsCell)
{
    // The bottom-right column 9 and offset 99 are deliberately far off: for the list arrow they
    // are replaced.
    int i = AddObject(1, ObjectAnchor{2, 300, 4, 0}, ObjectAnchor{9, 99, 5, 0});
    grid->listArrowObject = i;
    // The object was added before it was named as the list arrow, so its rectangle has to be
    // computed again.
    ComputeObjectRect(0, i);
    const DrawingObject* arrow = &grid->objects[i];
    EXPECT_EQ(3, arrow->bottomRight.column);
    // 16 * 1024 / 56 = 292.57, rounded to 293.
    EXPECT_EQ(293, arrow->bottomRight.xOffset);     // 16 of 56 pixels
    EXPECT_EQ(168 + 16 + 1, arrow->rect.right);
    ComputeObjectRect(0, i);                        // computing again moves nothing further
    EXPECT_EQ(168 + 16 + 1, grid->objects[i].rect.right);
}

TEST_F(ObjectAnchorTest, AnchorsMoveAcrossColumnsAndRows)
{
    // Column F takes no pixels, so 60 pixels from the start of E use up its 56 and leave 4 in G: 4
    // * 1024 / 56 rounds to 73.
    SetColumnWidth(5, COLUMN_HIDDEN, 2048);
    // Landing exactly on a right edge stays in that column with offset 1024; one pixel more moves
    // on to the next, where 1024 / 56 rounds to 18. Going back 10 pixels from C leaves 46 of B's
    // 56, which is 841. Moves beyond the sheet stop at its first or last edge.
    static const struct {
        const char* name;
        int column, offset, distance;
        int toColumn, toOffset;
    } columns[] = {
        {"back into the previous column", 2, 0, -10, 1, 841},
        {"no distance", 2, 300, 0, 2, 300},
        {"onto the right edge", 2, 0, 56, 2, 1024},
        {"one pixel past it", 2, 0, 57, 3, 18},
        {"from inside the column", 2, 512, 10, 2, 695},
        {"over a hidden column", 4, 0, 60, 6, 73},
        {"before the first column", 0, 0, -5, 0, 0},
        {"past the last column", 255, 0, 1000, 255, 1024},
    };
    for (const auto& c : columns) {
        SCOPED_TRACE(c.name);
        ObjectAnchor anchor = {(uint16_t)c.column, (uint16_t)c.offset, 7, 9};
        MoveAnchorByColumns(0, &anchor, c.distance);
        EXPECT_EQ(c.toColumn, anchor.column);
        EXPECT_EQ(c.toOffset, anchor.xOffset);
        EXPECT_EQ(7, anchor.row);
        EXPECT_EQ(9, anchor.yOffset);
    }
    // Rows work the same way in 256ths of 17 pixels. Offset 128 is 8.5 pixels and rounds to 9, so
    // 9 more reach 18, one pixel into row 6: 256 / 17 rounds to 15.
    static const struct {
        int row, offset, distance;
        int toRow, toOffset;
    } rows[] = {
        {5, 0, -10, 4, 105}, {5, 0, 17, 5, 256}, {5, 128, 9, 6, 15}, {65535, 0, 100, 65535, 256}, {0, 10, -99, 0, 0},
    };
    for (const auto& c : rows) {
        SCOPED_TRACE(c.row * 1000 + c.distance);
        ObjectAnchor anchor = {3, 5, (uint16_t)c.row, (uint16_t)c.offset};
        MoveAnchorByRows(0, &anchor, c.distance);
        EXPECT_EQ(c.toRow, anchor.row);
        EXPECT_EQ(c.toOffset, anchor.yOffset);
        EXPECT_EQ(3, anchor.column);
    }
}

TEST_F(ObjectAnchorTest, PlacementDecidesWhatFollowsAWiderColumn)
{
    for (int placement = 0; placement <= 3; placement++) {
        ASSERT_EQ(placement, AddObject(placement, ObjectAnchor{1, 0, 1, 0}, ObjectAnchor{2, 512, 2, 0}));
        EXPECT_EQ((RECT{56, 17, 141, 35}), grid->objects[placement].rect);
    }
    // C now starts at 168 instead of 112, so an object that sizes with the cells ends at 168 + 28
    // + 1 = 197.
    SetColumnWidth(1, 0, 4096);  // column B now 112 pixels
    EXPECT_EQ(4, UpdateObjectRects(0));
    // Placement 2 keeps its 84 pixels of width, and 84 of B's new 112 pixels is offset 768.
    // Placement 3 keeps its rectangle; its left edge at pixel 56 is the border of A and B and
    // comes back as the end of A, not the start of B.
    static const struct {
        RECT rect;
        ObjectAnchor topLeft, bottomRight;
    } expected[] = {
        {{56, 17, 197, 35}, {1, 0, 1, 0}, {2, 512, 2, 0}},         // moves and sizes with the cells
        {{56, 17, 197, 35}, {1, 0, 1, 0}, {2, 512, 2, 0}},
        {{56, 17, 141, 35}, {1, 0, 1, 0}, {1, 768, 1, 256}},       // keeps its size
        {{56, 17, 141, 35}, {0, 1024, 0, 256}, {1, 768, 1, 256}},  // keeps its place; anchors rebuilt
    };
    for (int placement = 0; placement <= 3; placement++) {
        SCOPED_TRACE(placement);
        const DrawingObject* o = &grid->objects[placement];
        EXPECT_EQ(expected[placement].rect, o->rect);
        EXPECT_EQ(expected[placement].topLeft.column, o->topLeft.column);
        EXPECT_EQ(expected[placement].topLeft.xOffset, o->topLeft.xOffset);
        EXPECT_EQ(expected[placement].topLeft.row, o->topLeft.row);
        EXPECT_EQ(expected[placement].topLeft.yOffset, o->topLeft.yOffset);
        EXPECT_EQ(expected[placement].bottomRight.column, o->bottomRight.column);
        EXPECT_EQ(expected[placement].bottomRight.xOffset, o->bottomRight.xOffset);
        EXPECT_EQ(expected[placement].bottomRight.row, o->bottomRight.row);
        EXPECT_EQ(expected[placement].bottomRight.yOffset, o->bottomRight.yOffset);
    }
    // The active sheet's rectangles are recomputed from the anchors alone.
    grid->objects[3].rect = RECT{0, 0, 0, 0};
    EXPECT_EQ(4, RecomputeActiveSheetObjectRects());
    EXPECT_EQ((RECT{56, 17, 141, 35}), grid->objects[3].rect);
}

TEST_F(ObjectAnchorTest, CommentSitsBesideItsCell)
{
    DrawingObject comment = {};
    ASSERT_EQ(1, DupString(&comment.text, L"메모"));
    ASSERT_EQ(1, DupString(&comment.author, L"Kim"));
    // Rows and columns count from 0.
    comment.commentRow = 1;     // B2
    comment.commentColumn = 1;
    ASSERT_EQ(0, CreateCommentObject(0, &comment));
    const DrawingObject* o = &grid->objects[0];
    EXPECT_EQ(OT_COMMENT, o->type);
    EXPECT_EQ(3, o->placement);
    EXPECT_EQ(ST_TEXT_BOX, o->shapeType);
    EXPECT_STREQ(L"메모", o->text);
    // The top-left corner of C2; 15 characters (105 pixels) by 5 rows (85 pixels).
    EXPECT_EQ(2, o->topLeft.column);
    EXPECT_EQ(0, o->topLeft.xOffset);
    EXPECT_EQ(1, o->topLeft.row);
    EXPECT_EQ((RECT{112, 17, 218, 103}), o->rect);
    // The list is compared entry by entry, so both the values and the ascending order of the
    // numbers are fixed.
    static const ObjectProperty properties[] = {
        {128, 0x01DA78CC}, {191, 0x00080008}, {344, 0}, {385, 0x08000050}, {387, 0x08000050},
        {447, 0x00110010}, {513, 0}, {575, 0x00030003}, {959, 0x000A0002},
    };
    ASSERT_EQ(9, o->propertyCount);
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(properties[i].id, o->properties[i].id) << i;
        EXPECT_EQ(properties[i].value, o->properties[i].value) << i;
    }
    // Resizing the columns leaves it where it is.
    SetColumnWidth(2, 0, 5000);
    UpdateObjectRects(0);
    EXPECT_EQ((RECT{112, 17, 218, 103}), grid->objects[0].rect);
}

// A comment of a cell at the sheet's right or bottom edge goes to the left of
// the cell or up from the last row, never outside the sheet.
TEST_F(ObjectAnchorTest, CommentAtTheSheetsEdgeStaysInside)
{
    // From IU just column IV is left on the right, 56 pixels for a box of 105, so the box moves to
    // the left. From row 65534 two rows remain, 34 pixels for a height of 85, so it moves up until
    // it ends in row 65535. Both shifts can apply at once, as for IV65535.
    static const struct {
        uint16_t row;
        uint8_t column;
        int leftOfCell;
        int upFromLastRow;
    } cases[] = {
        {1, 255, 1, 0},      // IV2
        {1, 254, 1, 0},      // IU2: one column to its right is too narrow for the box
        {65535, 1, 0, 1},    // B65536
        {65534, 255, 1, 1},  // IV65535
        {1, 1, 0, 0},        // B2 keeps its usual place
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << (int)c.column);
        DrawingObject comment = {};
        comment.commentRow = c.row;
        comment.commentColumn = c.column;
        ASSERT_GE(CreateCommentObject(0, &comment), 0);
        // The cases share one sheet, so the newest comment is the last object.
        const DrawingObject* o = &grid->objects[grid->objectCount - 1];
        EXPECT_LE(o->topLeft.column, 255);
        EXPECT_LE(o->bottomRight.column, 255);
        EXPECT_LE(o->topLeft.column, o->bottomRight.column);
        EXPECT_LE(o->topLeft.row, o->bottomRight.row);
        EXPECT_EQ(106, o->rect.right - o->rect.left);  // 15 characters, the full width
        EXPECT_EQ(86, o->rect.bottom - o->rect.top);   // 5 rows, the full height
        if (c.leftOfCell) {
            EXPECT_EQ(c.column, o->bottomRight.column);
            // Offset 0 in the cell's own column puts the box's right end at the cell's left edge.
            EXPECT_EQ(0, o->bottomRight.xOffset);
        } else {
            EXPECT_EQ(c.column + 1, o->topLeft.column);
        }
        if (c.upFromLastRow) EXPECT_EQ(65535, o->bottomRight.row);
        else EXPECT_EQ(c.row, o->topLeft.row);
    }
}

TEST_F(ObjectAnchorTest, CommentWithoutMemoryIsNotAppended)
{
    DrawingObject comment;
    int index = -1;
    // An append has to succeed completely or leave the sheet without an object, whichever
    // allocation fails. A failed run must return a negative index.
    RunEachAllocationFailing({
        .prepare =
            [&] {
                // The record is reset for every run, since the previous one may have handed its
                // blocks to the sheet or freed them.
                comment = {};
                comment.commentRow = 4;
                comment.commentColumn = 2;
            },
        .act = [&] { index = CreateCommentObject(0, &comment); },
        .check =
            [&](AllocationFailureRun& run) {
                if (!run.failed) {
                    EXPECT_LE(0, index);
                    EXPECT_EQ(1, grid->objectCount);
                    return;
                }
                EXPECT_GT(0, index);
                EXPECT_EQ(0, grid->objectCount);
                // After a failure the caller still owns what the record holds; after a success the
                // sheet does, so that branch returns without freeing.
                FreeObjectParts(&comment);
            },
        .limit = 20,
    });
}

TEST_F(ObjectAnchorTest, ActiveCellOrTheStartOfItsMergedRange)
{
    ASSERT_EQ(1, AllocZeroed(&grid->merged, 2 * sizeof(CellRange)));
    // Ranges are first row, first column, last row, last column, with both ends included. Cell (4,
    // 3) therefore still maps to (2, 1), while (5, 2), one row below, is outside and gives itself.
    grid->merged[0] = CellRange{2, 1, 4, 3};
    grid->merged[1] = CellRange{10, 0, 10, 5};
    grid->mergedCount = 2;
    static const struct {
        uint16_t row;
        uint8_t column;
        uint16_t startRow;
        uint8_t startColumn;
    } cases[] = {{3, 2, 2, 1}, {2, 1, 2, 1}, {4, 3, 2, 1}, {10, 5, 10, 0}, {5, 2, 5, 2}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row * 1000 + c.column);
        grid->activeCell = CellAddress{c.row, c.column};
        CellAddress start = {};
        GetActiveCellOrMergeStart(grid, &start);
        EXPECT_EQ(c.startRow, start.row);
        EXPECT_EQ(c.startColumn, start.column);
    }
}

}  // namespace
