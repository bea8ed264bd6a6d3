// The cell-range cursor against the slow way: every cell of the vector tested
// against the range, over sparse and dense vectors and ranges of every shape.
#include "tests/common/test_support.h"
#include "workbook/cells.h"

#include <stdint.h>

#include <vector>

namespace {

// A sorted cell vector over records the test owns.
struct CursorCells {
    std::vector<Cell> records;
    std::vector<void*> items;
    SortedVector vector = {};

    // Cells at the addresses (given in row-major order).
    void Fill(const std::vector<std::pair<int, int>>& addresses)
    {
        records.assign(addresses.size(), Cell{});
        items.clear();
        for (size_t i = 0; i < addresses.size(); i++) {
            records[i].row = (uint16_t)addresses[i].first;
            records[i].column = (uint8_t)addresses[i].second;
            items.push_back(&records[i]);
        }
        vector.count = vector.capacity = (int32_t)items.size();
        vector.items = SortedSlots{items.data(), 0, 0};
    }
};

std::vector<const Cell*> SlowWalk(const SortedVector& cells, const CellRange& r)
{
    std::vector<const Cell*> out;
    for (int i = 0; i < cells.count; i++) {
        const Cell* cell = (const Cell*)cells.items[i];
        if (cell->row >= r.firstRow && cell->row <= r.lastRow && cell->column >= r.firstColumn &&
            cell->column <= r.lastColumn)
            out.push_back(cell);
    }
    return out;
}

std::vector<const Cell*> CursorWalk(const SortedVector* cells, const CellRange& r)
{
    std::vector<const Cell*> out;
    CellRangeCursor cursor = StartCellRangeCursor(cells, &r);
    for (Cell* cell; (cell = StepCellRangeCursor(&cursor));) {
        EXPECT_EQ(cell, cells->items[cursor.index - 1]);
        out.push_back(cell);
    }
    return out;
}

// A small generator with a fixed seed, so that a failure repeats.
struct Lcg {
    uint32_t state;
    int Below(int n)
    {
        state = state * 1664525u + 1013904223u;
        return (int)((state >> 8) % (uint32_t)n);
    }
};

TEST(CellRangeCursorTest, GivesTheCellsOfTheRangeInVectorOrder)
{
    // Sheets of different shapes: sparse, a dense block, whole rows, the far edges.
    struct Shape {
        const char* name;
        int rows, firstColumn, columns, percent;
    };
    static const Shape shapes[] = {
        {"sparse over the sheet", 65536, 0, 256, 1},
        {"dense block", 40, 2, 30, 100},
        {"half-filled rows", 200, 0, 256, 50},
        {"one column", 3000, 7, 1, 60},
        {"the last rows and columns", 65536, 250, 6, 100},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        Lcg random = {12345};
        std::vector<std::pair<int, int>> addresses;
        int firstRow = shape.rows == 65536 && shape.firstColumn > 0 ? 65500 : 0;
        for (int row = firstRow; row < shape.rows; row++) {
            for (int column = shape.firstColumn; column < shape.firstColumn + shape.columns; column++) {
                if (random.Below(100) < shape.percent) addresses.push_back({row, column});
            }
        }
        CursorCells cells;
        cells.Fill(addresses);
        std::vector<CellRange> ranges = {
            {0, 0, 65535, 255},         // the whole sheet
            {0, 7, 65535, 7},           // a whole column
            {10, 0, 10, 255},           // a whole row
            {5, 3, 5, 3},               // one cell
            {65535, 255, 65535, 255},   // the last cell
            {65500, 250, 65535, 255},   // the corner block
            {12, 9, 3, 9},              // rows inverted: nothing
            {3, 9, 12, 4},              // columns inverted: nothing
        };
        for (int i = 0; i < 200; i++) {
            int row1 = random.Below(shape.rows), row2 = random.Below(shape.rows);
            int column1 = random.Below(256), column2 = random.Below(256);
            if (row1 > row2) std::swap(row1, row2);
            if (column1 > column2) std::swap(column1, column2);
            ranges.push_back({(uint16_t)row1, (uint8_t)column1, (uint16_t)row2, (uint8_t)column2});
        }
        for (const CellRange& r : ranges) {
            SCOPED_TRACE(testing::Message() << r.firstRow << "," << (int)r.firstColumn << ":" << r.lastRow << ","
                                            << (int)r.lastColumn);
            ASSERT_EQ(SlowWalk(cells.vector, r), CursorWalk(&cells.vector, r));
        }
    }
}

TEST(CellRangeCursorTest, WalksNothingWithoutAVectorAndSurvivesRemovals)
{
    CellRange everything = {0, 0, 65535, 255};
    EXPECT_TRUE(CursorWalk(nullptr, everything).empty());
    CursorCells cells;
    EXPECT_TRUE(CursorWalk(&cells.vector, everything).empty());

    // Removing each cell as it comes, stepping the index back, leaves the
    // cells outside the range and visits every cell inside it once.
    cells.Fill({{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 1}});
    CellRange middle = {0, 1, 2, 1};
    CellRangeCursor cursor = StartCellRangeCursor(&cells.vector, &middle);
    int visited = 0;
    for (Cell* cell; (cell = StepCellRangeCursor(&cursor));) {
        EXPECT_EQ(1, cell->column);
        cells.items.erase(cells.items.begin() + cursor.index - 1);
        cells.vector.count--;
        cursor.index--;
        visited++;
    }
    EXPECT_EQ(3, visited);
    ASSERT_EQ(4, cells.vector.count);
    for (int i = 0; i < cells.vector.count; i++) EXPECT_NE(1, ((Cell*)cells.vector.items[i])->column);
}

}  // namespace
