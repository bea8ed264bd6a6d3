// Sheet geometry: record lookup, widths and heights in force, and pixel
// positions with their MulDiv rounding, at fixed view metrics (a character 7
// pixels wide, 96 pixels per inch) so that every expected pixel is exact.
#include "tests/common/cell_support.h"

namespace {

// Record lookup, the widths and heights derived from it, and the pixel positions summed from those
// are tested in that order, each on top of the one before. Tests change the sheet through the
// shared grid pointer, adding column records with AddColumn and row records with PutRowInfo. The
// position tables build a new workbook for each row and fetch the pointer again. The last two
// tests give up the fixed metrics and measure real fonts.
class SheetGeometryTest : public FixedMetricsTest {
public:
    // Public because the set-up lambdas in the position table call it through a pointer to this
    // class, which protected access would not allow from a derived test.
    void AddColumn(int column, uint32_t flags, uint16_t width)
    {
        ColumnInfo* info = NULL;
        // The record is allocated because the vector is handed its address, which has to stay
        // valid after this function returns.
        ASSERT_EQ(1, AllocZeroed(&info, sizeof(ColumnInfo)));
        *info = {(uint8_t)column, flags, width, 15};
        int index;
        // For an absent column the search returns 0 and leaves the insertion point in index, which
        // keeps the vector sorted. A second record for the same column stops here.
        ASSERT_EQ(0, SearchColumnInfo(&grid->columns, column, &index));
        ASSERT_EQ(1, InsertSortedVectorItem(&grid->columns, index, info, INFO_VECTOR_STEP));
    }
};

TEST_F(SheetGeometryTest, RecordSearchAndDefaults)
{
    // Starting from -1 shows that the search writes the index even when the vector is empty.
    int index = -1;
    EXPECT_EQ(0, SearchColumnInfo(&grid->columns, 3, &index));
    EXPECT_EQ(0, index);
    EXPECT_EQ(0, SearchRowInfo(&grid->rows, 3, &index));
    EXPECT_EQ(0, index);

    ColumnInfo column;
    GetColumnInfo(&grid->columns, 3, &column);
    EXPECT_EQ((uint32_t)COLUMN_DEFAULT_WIDTH, column.flags);
    EXPECT_EQ(0, column.width);
    EXPECT_EQ(15, column.xf);
    RowInfo row;
    GetRowInfo(&grid->rows, 3, &row);
    EXPECT_EQ((uint32_t)ROW_DEFAULT_HEIGHT, row.flags);
    EXPECT_EQ(0, row.height);

    // The records are added out of order on purpose: 5 comes last and has to land between 1 and 9.
    AddColumn(1, 0, 300);
    AddColumn(9, COLUMN_HIDDEN, 0);
    AddColumn(5, 0, 100);
    // For a missing column the index is the place where it would go: 6 gives 2, before column 9,
    // and 255 gives 3, past the end.
    static const struct {
        int column;
        int found;
        int index;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {5, 1, 1}, {6, 0, 2}, {9, 1, 2}, {255, 0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(c.found, SearchColumnInfo(&grid->columns, c.column, &index));
        EXPECT_EQ(c.index, index);
    }
    GetColumnInfo(&grid->columns, 5, &column);
    EXPECT_EQ(0u, column.flags);
    EXPECT_EQ(100, column.width);
}

TEST_F(SheetGeometryTest, WidthsAndHeightsInForce)
{
    // Both axes get the same cases at the same indexes: 0 hidden, 1 with the default flag, 2
    // explicit, and 3 left without a record.
    AddColumn(0, COLUMN_HIDDEN, 3000);
    AddColumn(1, COLUMN_DEFAULT_WIDTH, 4000);
    AddColumn(2, 0, 3000);
    ASSERT_EQ(1, PutRowInfo(&grid->rows, 0, ROW_HIDDEN, 500));
    ASSERT_EQ(1, PutRowInfo(&grid->rows, 1, ROW_DEFAULT_HEIGHT, 500));
    ASSERT_EQ(1, PutRowInfo(&grid->rows, 2, 0, 500));
    static const struct {
        uint32_t viewFlags;
        int index;
        int width, height;
    } cases[] = {
        {SVF_STANDARD_WIDTH | SVF_STANDARD_HEIGHT, 0, 0, 0},            // hidden
        {SVF_STANDARD_WIDTH | SVF_STANDARD_HEIGHT, 1, 2048, 255},       // a record with the default flag
        {SVF_STANDARD_WIDTH | SVF_STANDARD_HEIGHT, 2, 3000, 500},
        {SVF_STANDARD_WIDTH | SVF_STANDARD_HEIGHT, 3, 2048, 255},       // no record
        {0, 1, 2560, 300},                                              // the sheet's own defaults
        {0, 3, 2560, 300},
        {0, 2, 3000, 500},
    };
    // The sheet's own defaults are in place for all rows of the table, so the rows with the
    // standard flags also show that these values are ignored while the flags are set.
    grid->defaultColumnWidth = 2560;
    grid->defaultRowHeight = 300;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.viewFlags << "/" << c.index);
        grid->viewFlags = c.viewFlags;
        EXPECT_EQ(c.width, GetColumnWidth(0, c.index));
        EXPECT_EQ(c.height, GetRowHeight(0, c.index));
    }
}

TEST_F(SheetGeometryTest, ColumnPositions)
{
    typedef void (*PrepareSheet)(SheetGeometryTest*);
    // Widths count in 256ths of a character and fractions in 1024ths of a column. The standard
    // 2048 is 8 characters, or 56 pixels, so half of column B lies at 56 + 28 = 84.
    static const struct {
        const char* name;
        PrepareSheet setup;
        int column, fraction;
        int x;
    } cases[] = {
        {"A", NULL, 0, 0, 0},
        {"C", NULL, 2, 0, 112},
        {"right edge of A", NULL, 0, 1024, 56},
        {"middle of B", NULL, 1, 512, 84},
        {"a small fraction rounds", NULL, 0, 10, 1},        // 0.55 pixels
        {"a smaller one rounds away", NULL, 0, 9, 0},       // 0.49 pixels
        {"past IV", NULL, 256, 0, 256 * 56},
        {"hidden B adds nothing", [](SheetGeometryTest* t) { t->AddColumn(1, COLUMN_HIDDEN, 2048); }, 2, 0, 56},
        {"at hidden B", [](SheetGeometryTest* t) { t->AddColumn(1, COLUMN_HIDDEN, 2048); }, 1, 0, 56},
        {"inside hidden B", [](SheetGeometryTest* t) { t->AddColumn(1, COLUMN_HIDDEN, 2048); }, 1, 1024, 56},
        {"default flag ignores the width",
         [](SheetGeometryTest* t) { t->AddColumn(1, COLUMN_DEFAULT_WIDTH, 4000); }, 3, 0, 168},
        {"ten characters", [](SheetGeometryTest* t) { t->AddColumn(1, 0, 2560); }, 2, 0, 126},
        {"half a pixel rounds up", [](SheetGeometryTest* t) { t->AddColumn(0, 0, 128); }, 1, 0, 4},
        {"each record rounds by itself",
         [](SheetGeometryTest* t) {
             // Each width is 3.5 pixels and rounds to 4, so the sum is 8; rounding the total would
             // give 7.
             t->AddColumn(0, 0, 128);
             t->AddColumn(1, 0, 128);
         },
         2, 0, 8},
        {"records after the column do not count", [](SheetGeometryTest* t) { t->AddColumn(5, 0, 9000); }, 5, 0,
         280},
        {"fraction of a wide column", [](SheetGeometryTest* t) { t->AddColumn(0, 0, 2560); }, 0, 512, 35},
        {"sheet default width",
         [](SheetGeometryTest* t) {
             t->grid->viewFlags &= ~(uint32_t)SVF_STANDARD_WIDTH;
             t->grid->defaultColumnWidth = 2560;
         },
         3, 0, 210},
        {"default rounded once, then multiplied",
         [](SheetGeometryTest* t) {
             t->grid->viewFlags &= ~(uint32_t)SVF_STANDARD_WIDTH;
             // Ten columns of 3.5 pixels come to 40 and not 35, since the width is rounded before
             // it is multiplied.
             t->grid->defaultColumnWidth = 128;  // 3.5 pixels each
         },
         10, 0, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetModelState();
        ASSERT_EQ(1, CreateWorkbook(NULL));
        // The reset discards the earlier workbook, so the old grid pointer must not be used after
        // it.
        grid = SheetGrid(0);
        if (c.setup) c.setup(this);
        EXPECT_EQ(c.x, GetColumnX(0, c.column, c.fraction));
    }
}

TEST_F(SheetGeometryTest, RowPositions)
{
    typedef void (*PrepareGrid)(GridBody*);
    // Heights count in 1440ths of an inch and fractions in 256ths of a row. At 96 pixels per inch
    // 255 gives 17 pixels and 300 gives 20, so one explicit row among ten makes 9 * 17 + 20 = 173.
    static const struct {
        const char* name;
        PrepareGrid setup;
        int row, fraction;
        int y;
    } cases[] = {
        {"row 1", NULL, 0, 0, 0},
        {"row index 10", NULL, 10, 0, 170},
        {"bottom of row 1", NULL, 0, 256, 17},
        {"half a row rounds up", NULL, 0, 128, 9},     // 8.5 pixels
        {"hidden row", [](GridBody* g) { PutRowInfo(&g->rows, 2, ROW_HIDDEN, 900); }, 10, 0, 153},
        {"explicit height", [](GridBody* g) { PutRowInfo(&g->rows, 2, 0, 300); }, 10, 0, 173},
        {"default flag ignores the height", [](GridBody* g) { PutRowInfo(&g->rows, 2, ROW_DEFAULT_HEIGHT, 900); },
         10, 0, 170},
        {"inside an explicit row", [](GridBody* g) { PutRowInfo(&g->rows, 0, 0, 300); }, 0, 64, 5},
        {"sheet default height",
         [](GridBody* g) {
             g->viewFlags &= ~(uint32_t)SVF_STANDARD_HEIGHT;
             g->defaultRowHeight = 300;
         },
         4, 0, 80},
        {"last row", NULL, 65535, 0, 65535 * 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetModelState();
        ASSERT_EQ(1, CreateWorkbook(NULL));
        grid = SheetGrid(0);
        if (c.setup) c.setup(grid);
        EXPECT_EQ(c.y, GetRowY(0, c.row, c.fraction));
    }
}

TEST_F(SheetGeometryTest, RangePixelRectangle)
{
    // Index 2 is column C, 70 pixels wide, and row index 1 below is row 2, 20 pixels high. Both
    // lie inside the range, so they move its right and bottom edges but not its left and top.
    AddColumn(2, 0, 2560);
    ASSERT_EQ(1, PutRowInfo(&grid->rows, 1, 0, 300));
    CellRange range = {1, 1, 2, 2};  // B2:C3
    RECT rect;
    GetRangePixelRect(0, &range, &rect);
    EXPECT_EQ(56, rect.left);
    EXPECT_EQ(17, rect.top);
    // The right edge is where the next column starts: 56 for A, 56 for B and 70 for C make 182.
    EXPECT_EQ(56 + 56 + 70, rect.right);
    EXPECT_EQ(17 + 20 + 17, rect.bottom);
}

// A column width counts in digits of the workbook's default font, measured
// to the fraction of a pixel: the widths that another program stored for
// columns of 0.5 cm, 2.258 cm and 8 cm with Arial 10 as its default font come
// out at their size on paper (19, 85 and 302 pixels at 96 pixels per inch).
TEST_F(SheetGeometryTest, ColumnWidthsCountInDigitsOfTheDefaultFont)
{
    FontRecord* font = &CurrentWorkbook()->fonts[0];
    wcscpy(font->face, L"Arial");
    font->height = 200;
    font->charSet = ANSI_CHARSET;   // as the file's FONT record has it
    font->pitchAndFamily = 0;
    // The fixture's metrics are made up, so the zoom is cleared before the update to have them
    // replaced by measured ones.
    GridMetrics.zoom = 0;
    UpdateGridMetrics();
    if (GridMetrics.pixelsPerInchX != 96) GTEST_SKIP() << "the sizes on paper are counted at 96 pixels per inch";
    // The pixel counts follow from the paper sizes: 0.5 cm / 2.54 * 96 is 18.9, which rounds to
    // 19, and 8 cm gives 302.4, hence 302.
    static const struct {
        uint16_t width;
        int pixels;
    } columns[] = {{653, 19}, {2953, 85}, {10460, 302}};
    for (int c = 0; c < 3; c++) AddColumn(c, 0, columns[c].width);
    for (int c = 0; c < 3; c++) {
        SCOPED_TRACE(columns[c].width);
        EXPECT_EQ(columns[c].pixels, GetColumnPixelWidth(0, c));
        // The difference between neighbouring positions must equal the width, because positions
        // add up widths that are already rounded.
        EXPECT_EQ(columns[c].pixels, GetColumnX(0, c + 1, 0) - GetColumnX(0, c, 0));
    }
    // Another default font gives another unit at once, and the same wide
    // digits as that font's.
    font->height = 400;
    // The comma operator makes the update run before columnUnit is read. The other side is
    // measured straight from the font, without GridMetrics.
    EXPECT_EQ(ColumnUnitOfFont(font, 96), (UpdateGridMetrics(), GridMetrics.columnUnit));
    // Twice the font height gives only about twice the digit width, as glyph widths are fitted to
    // pixels, hence the tolerance of 4.
    EXPECT_NEAR(2 * 302, GetColumnPixelWidth(0, 2), 4);
}

// The metrics the model computes for itself before a window exists scale with
// the zoom, and the line height keeps its extra pixel.
TEST_F(SheetGeometryTest, GridMetricsFollowTheZoom)
{
    Sheet* sheet = ActiveSheet();
    GridMetrics.zoom = 0;
    UpdateGridMetrics();
    // This copy at 100 percent is the base for the scaled expectations, so errors cannot add up
    // from one zoom to the next.
    GridMetricsRecord hundred = GridMetrics;
    EXPECT_EQ(100, hundred.zoom);
    EXPECT_GT(hundred.charWidth, 0);
    EXPECT_GT(hundred.pixelsPerInchX, 0);
    EXPECT_GT(hundred.pixelsPerInchY, 0);

    static const int zooms[] = {200, 400, 10, 100};
    for (int zoom : zooms) {
        SCOPED_TRACE(zoom);
        sheet->zoom = (uint16_t)zoom;
        // The unit is measured at the zoomed resolution and not scaled from the one at 100
        // percent, since digit widths need not grow evenly.
        int unit = ColumnUnitOfFont(&CurrentWorkbook()->fonts[0], MulDiv(hundred.pixelsPerInchX, zoom, 100));
        // No update is called after the zoom changes: GetColumnX has to bring the metrics up to
        // date, and the checks below read what it left. The unit is in 1024ths of a pixel, so a
        // 7-pixel digit gives 7168 * 2048 / 262144 = 56.
        EXPECT_EQ(MulDiv(unit, 8 * 256, 256 * 1024), GetColumnX(0, 1, 0));  // eight characters
        EXPECT_EQ(zoom, GridMetrics.zoom);
        EXPECT_EQ(MulDiv(hundred.pixelsPerInchX, zoom, 100), GridMetrics.pixelsPerInchX);
        EXPECT_EQ(MulDiv(hundred.pixelsPerInchY, zoom, 100), GridMetrics.pixelsPerInchY);
        // The extra pixel is taken off before scaling and put back after it: a height of 18
        // becomes 17 * 2 + 1 = 35 at 200 percent.
        EXPECT_EQ(MulDiv(hundred.lineHeight - 1, zoom, 100) + 1, GridMetrics.lineHeight);
    }
    sheet->zoom = 0;  // outside the valid span: read as 100
    UpdateGridMetrics();
    EXPECT_EQ(100, GridMetrics.zoom);
    EXPECT_EQ(hundred.charWidth, GridMetrics.charWidth);
}

}  // namespace
