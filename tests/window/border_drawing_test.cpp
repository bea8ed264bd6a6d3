// Cell edges and fill patterns drawn into a memory DIB and read back pixel by
// pixel against the dash sequences and the 8 x 8 pattern rows written out here.
#include "tests/common/drawing_support.h"
#include "tests/window/gui_test_support.h"
#include "workbook/workbooks.h"

#include <string>

namespace {

const COLORREF White = RGB(255, 255, 255);
const COLORREF Black = RGB(0, 0, 0);

// The lines of one style: a dash sequence per line, repeating from coordinate
// 0 ("" not drawn, "1" solid), and the shift of the second line's sequence.
struct BorderCase {
    int style;
    const char* second;     // line boundary - 2
    const char* primary;    // line boundary - 1
    const char* spill;      // line boundary, with spill allowed (never drawn without)
    int secondShift;
};

const char DashDot[] = "111111111000111000";
const char DashDotDot[] = "111111111000111000111000";

// clang-format off
const BorderCase HorizontalCases[] = {
    // style, second, primary, spill, second line's shift
    {0,  "",            "",          "",  0},
    {1,  "",            "1",         "",  0},
    {2,  "1",           "1",         "",  0},
    {3,  "",            "1110",      "",  0},
    {4,  "",            "1100",      "",  0},
    {5,  "1",           "1",         "1", 0},
    {6,  "1",           "",          "1", 0},
    {7,  "",            "10",        "",  0},
    {8,  "111111111000", "111111111000", "", 0},
    {9,  "",            DashDot,     "",  0},
    {10, DashDot,       DashDot,     "",  0},
    {11, "",            DashDotDot,  "",  0},
    {12, DashDotDot,    DashDotDot,  "",  0},
    {13, "111111111100111100", "111111111100111100", "", 2},
    {14, "",            "",          "",  0},
    {255, "",           "",          "",  0},
};
// clang-format on

bool Expected(const char* sequence, int t, int shift)
{
    int length = (int)strlen(sequence);
    if (length == 0) return false;
    return sequence[((t - shift) % length + length) % length] == '1';
}

enum { EDGE_FROM = 10, EDGE_TO = 57, BOUNDARY = 20 };

// Checks the three lines and the lines around them of an edge drawn over
// EDGE_FROM..EDGE_TO with its boundary at BOUNDARY; pixel reads along the
// edge's own axis.
template <typename PixelAt>
void CheckEdge(const BorderCase& row, int spill, PixelAt pixel, COLORREF colour)
{
    const char* lines[] = {row.second, row.primary, spill ? row.spill : ""};
    const int shifts[] = {row.secondShift, 0, 0};
    for (int line = 0; line < 3; line++) {
        for (int t = EDGE_FROM - 2; t <= EDGE_TO + 2; t++) {
            bool inside = t >= EDGE_FROM && t <= EDGE_TO;
            bool set = inside && Expected(lines[line], t, shifts[line]);
            ASSERT_EQ(set ? colour : White, pixel(t, BOUNDARY - 2 + line)) << "line " << line << " at " << t;
        }
    }
    for (int t = EDGE_FROM; t <= EDGE_TO; t++) {
        ASSERT_EQ(White, pixel(t, BOUNDARY - 3)) << t;
        ASSERT_EQ(White, pixel(t, BOUNDARY + 1)) << t;
    }
}

class BorderDrawingTest : public GuiTest {};

TEST_F(BorderDrawingTest, EdgesDrawEachStyleInBothDirectionsWithAndWithoutSpill)
{
    for (int vertical = 0; vertical <= 1; vertical++) {
        for (BorderCase row : HorizontalCases) {
            // The slanted style's vertical form has dashes of its own.
            if (vertical && row.style == 13) row = {13, "111111111110111110", "111111111110111110", "", 1};
            for (int spill = 0; spill <= 1; spill++) {
                SCOPED_TRACE(testing::Message() << (vertical ? "vertical" : "horizontal") << " style " << row.style
                                                << " spill " << spill);
                DibCanvas canvas(70, 70);
                BorderSpillFlag flag = spill ? BORDER_SPILL : BORDER_NO_SPILL;
                if (vertical) DrawVerticalBorder(canvas.dc, BOUNDARY, EDGE_FROM, EDGE_TO, (uint8_t)row.style, 64, flag);
                else DrawHorizontalBorder(canvas.dc, EDGE_FROM, EDGE_TO, BOUNDARY, (uint8_t)row.style, 64, flag);
                CheckEdge(row, spill, [&](int t, int across) {
                    return vertical ? canvas.Pixel(across, t) : canvas.Pixel(t, across);
                }, Black);
            }
        }
    }
}

TEST_F(BorderDrawingTest, CrossedEndsDrawNothingAndColoursComeFromThePalette)
{
    DibCanvas canvas(40, 40);
    DrawHorizontalBorder(canvas.dc, 11, 10, 20, 5, 64, BORDER_SPILL);
    DrawVerticalBorder(canvas.dc, 20, 11, 10, 5, 64, BORDER_SPILL);
    EXPECT_EQ(0, canvas.CountOutside({0, 0, 0, 0}, White));

    Workbook* book = CurrentWorkbook();
    ASSERT_NE(nullptr, book);
    book->palette[8] = RGB(10, 200, 30);
    struct ColourCase {
        uint8_t index;
        COLORREF expected;
    };
    static const ColourCase cases[] = {
        {8, RGB(10, 200, 30)}, {64, Black}, {65, Black}, {66, Black}, {200, Black},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << (int)c.index);
        DibCanvas drawn(40, 40);
        DrawHorizontalBorder(drawn.dc, 0, 9, 5, 1, c.index, BORDER_NO_SPILL);
        DrawVerticalBorder(drawn.dc, 30, 0, 9, 7, c.index, BORDER_NO_SPILL);
        EXPECT_EQ(c.expected, drawn.Pixel(0, 4));
        EXPECT_EQ(c.expected, drawn.Pixel(29, 0));
    }
}

TEST_F(BorderDrawingTest, ASolidEdgeLeavesTheStockBlackPenSelected)
{
    DibCanvas canvas(20, 20);
    HPEN own = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ before = SelectObject(canvas.dc, own);
    DrawHorizontalBorder(canvas.dc, 0, 9, 5, 2, 64, BORDER_NO_SPILL);
    EXPECT_EQ(GetStockObject(BLACK_PEN), GetCurrentObject(canvas.dc, OBJ_PEN));
    SelectObject(canvas.dc, before);
    DeleteObject(own);
}

// The seventeen patterns as 8 x 8 rows, top row first, bit 7 the leftmost
// pixel; a set bit is the pattern colour.
struct PatternCase {
    int pattern;
    uint8_t rows[8];
};
// clang-format off
const PatternCase PatternCases[] = {
    {2,  {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}},
    {3,  {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}},
    {4,  {0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44}},
    {5,  {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF}},
    {6,  {0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33}},
    {7,  {0x33, 0x99, 0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66}},
    {8,  {0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC, 0x99}},
    {9,  {0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC}},
    {10, {0x33, 0xFF, 0xCC, 0xFF, 0x33, 0xFF, 0xCC, 0xFF}},
    {11, {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF}},
    {12, {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}},
    {13, {0x11, 0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22}},
    {14, {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88}},
    {15, {0x11, 0x11, 0x11, 0xFF, 0x11, 0x11, 0x11, 0xFF}},
    {16, {0x11, 0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA}},
    {17, {0x11, 0x00, 0x44, 0x00, 0x11, 0x00, 0x44, 0x00}},
    {18, {0x01, 0x00, 0x10, 0x00, 0x01, 0x00, 0x10, 0x00}},
};
// clang-format on

const COLORREF Red = RGB(255, 0, 0);
const COLORREF Blue = RGB(0, 0, 255);

TEST_F(BorderDrawingTest, PatternsTileTheirRowsFromTheContextOrigin)
{
    for (const PatternCase& row : PatternCases) {
        SCOPED_TRACE(testing::Message() << "pattern " << row.pattern);
        DibCanvas canvas(24, 24);
        // An odd offset shows that the tiling follows the context, not the rectangle.
        RECT rect = {3, 5, 21, 22};
        FillCellPattern(canvas.dc, row.pattern, &rect, Red, Blue);
        for (int y = 0; y < 24; y++) {
            for (int x = 0; x < 24; x++) {
                bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                bool set = (row.rows[y % 8] >> (7 - x % 8)) & 1;
                COLORREF expected = !inside ? White : set ? Red : Blue;
                ASSERT_EQ(expected, canvas.Pixel(x, y)) << x << ", " << y;
            }
        }
        EXPECT_EQ(RGB(0, 0, 0), GetTextColor(canvas.dc));
        EXPECT_EQ(White, GetBkColor(canvas.dc));
    }
}

TEST_F(BorderDrawingTest, NoneSolidAndUnknownPatternsFillWithTheBackgroundColour)
{
    static const int patterns[] = {0, 1, 19, 64, 255};
    for (int pattern : patterns) {
        SCOPED_TRACE(testing::Message() << "pattern " << pattern);
        DibCanvas canvas(12, 12);
        RECT rect = {2, 2, 10, 10};
        FillCellPattern(canvas.dc, pattern, &rect, Red, Blue);
        EXPECT_EQ(64, canvas.Count(Blue, 0, 0, 12, 12));
        EXPECT_EQ(0, canvas.CountOutside(rect, White));
    }
}

} // namespace
