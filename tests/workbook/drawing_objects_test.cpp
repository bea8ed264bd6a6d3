// Drawing-object records: the sorted property list and its readers, the
// checked vertex blocks, and the exact arc tangent.
#include "tests/common/test_support.h"

#include <math.h>
#include <string.h>

static const double Pi = 3.14159265358979323846;

class DrawingObjectTest : public ModelTest {
protected:
    DrawingObject object = {};
    void TearDown() override
    {
        FreeObjectParts(&object);
        ModelTest::TearDown();
    }
    std::vector<uint32_t> Numbers() const
    {
        std::vector<uint32_t> out;
        for (int i = 0; i < object.propertyCount; i++) out.push_back(object.properties[i].id & 0xFFF);
        return out;
    }
};

TEST_F(DrawingObjectTest, PropertiesStaySortedByNumberWithoutDuplicates)
{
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
    EXPECT_EQ(0, GetShapeProperty(&object, 386, &value));
    EXPECT_EQ(0u, value);
}

TEST_F(DrawingObjectTest, PropertyInsertWithoutMemoryKeepsTheList)
{
    ASSERT_EQ(1, SetObjectProperty(&object, 385, 1));
    ASSERT_EQ(1, SetObjectProperty(&object, 511, 2));
    ObjectProperty* before = object.properties;
    SetAllocationFailure(1);
    EXPECT_EQ(0, SetObjectProperty(&object, 448, 3));
    EXPECT_EQ(1, CountMessageBoxes(L"메모리 부족"));
    EXPECT_EQ(before, object.properties);
    EXPECT_EQ((std::vector<uint32_t>{385, 511}), Numbers());
    // Replacing needs no memory.
    SetAllocationFailure(1);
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
    ASSERT_EQ(1, SetObjectProperty(&object, OP_VERTICES, (uint32_t)(uintptr_t)first));
    ASSERT_EQ(1, SetObjectProperty(&object, OP_VERTICES, (uint32_t)(uintptr_t)first));  // the same block stays
    ASSERT_EQ(1, SetObjectProperty(&object, OP_VERTICES, (uint32_t)(uintptr_t)second));
    EXPECT_EQ(before + 2, CountLiveBlocks());  // the list and the second block
    FreeObjectParts(&object);
    EXPECT_EQ(before, CountLiveBlocks());
}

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
        ObjectProperty fill = {OP_FILL_FLAGS, c.flags << 1};
        if (c.flags != 0xFFFFFFFF) {
            o.properties = &line;
            o.propertyCount = 1;
        }
        EXPECT_EQ(c.on, IsObjectLineOn(&o));
        if (c.flags != 0xFFFFFFFF) o.properties = &fill;
        EXPECT_EQ(c.on, IsObjectFillOn(&o));
    }
    DrawingObject o = {};
    EXPECT_EQ(64, GetObjectLineColor(&o));
    EXPECT_EQ(65, GetObjectFillColor(&o));
    ObjectProperty colours[] = {{OP_FILL_COLOUR, 0x08000050}, {OP_LINE_COLOUR, 0x1234}};
    o.properties = colours;
    o.propertyCount = 2;
    EXPECT_EQ(0x34, GetObjectLineColor(&o));
    EXPECT_EQ(0x50, GetObjectFillColor(&o));
}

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
