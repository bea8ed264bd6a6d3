// The shared drawing support: the recorder must report what was drawn, with
// which pen and brush, and notice a difference; the canvas and the reader of
// packed DIBs must see what was painted and nothing else.
#include "tests/common/drawing_support.h"

#include "tests/common/test_support.h"

namespace {

TEST(DrawingSupport, RecorderReportsFiguresWithTheirPenAndBrush)
{
    DrawingRecording r = RecordDrawing([](HDC dc) {
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
        HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        Rectangle(dc, 10, 20, 30, 40);
        POINT p[3] = {{1, 2}, {3, 4}, {5, 6}};
        Polygon(dc, p, 3);
        SelectObject(dc, GetStockObject(NULL_PEN));
        Polyline(dc, p, 2);
        Arc(dc, 0, 0, 10, 10, 10, 5, 0, 5);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
    });
    ASSERT_EQ(4u, r.figures.size());
    EXPECT_EQ(RK_RECTANGLE, r.figures[0].kind);
    EXPECT_EQ((RECT{10, 20, 30, 40}), r.figures[0].box);
    EXPECT_EQ(RGB(1, 2, 3), r.figures[0].penColour);
    EXPECT_EQ(RGB(4, 5, 6), r.figures[0].brushColour);
    EXPECT_EQ((std::vector<POINT>{{1, 2}, {3, 4}, {5, 6}}), r.figures[1].points);
    EXPECT_TRUE(r.figures[2].penNull);
    EXPECT_EQ((std::vector<POINT>{{0, 0}, {10, 10}, {10, 5}, {0, 5}}), r.figures[3].points);
    EXPECT_EQ(2, r.created);
    EXPECT_EQ(2, r.deleted);
    EXPECT_TRUE(r.penRestored);
    EXPECT_TRUE(r.brushRestored);
}

TEST(DrawingSupport, RecorderNoticesWhatWasLeftBehind)
{
    HPEN leaked = NULL;
    DrawingRecording r = RecordDrawing([&](HDC dc) {
        leaked = CreatePen(PS_SOLID, 1, RGB(9, 9, 9));
        SelectObject(dc, leaked);
        POINT p[3] = {{1, 2}, {3, 4}, {5, 7}};
        Polygon(dc, p, 3);
    });
    DeleteObject(leaked);
    EXPECT_EQ(1, r.created);
    EXPECT_EQ(0, r.deleted);
    EXPECT_FALSE(r.penRestored);
    ASSERT_EQ(1u, r.figures.size());
    EXPECT_NE((std::vector<POINT>{{1, 2}, {3, 4}, {5, 6}}), r.figures[0].points);
}

TEST(DrawingSupport, RecorderAndCanvasSeeWhatWasDrawnAndNothingElse)
{
    DrawingRecording recording = RecordDrawing(50, 50, [](HDC dc) {
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
        HGDIOBJ old = SelectObject(dc, pen);
        POINT line[2] = {{1, 2}, {30, 2}};
        Polyline(dc, line, 2);
        SetPixelV(dc, 7, 8, RGB(0, 0, 255));
        TextOutW(dc, 3, 4, L"ab", 2);
        SelectObject(dc, old);
        DeleteObject(pen);
    });
    auto lines = recording.Of(RK_POLYLINE);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(30, lines[0]->points[1].x);
    EXPECT_NE(31, lines[0]->points[1].x) << "a known difference must show";
    EXPECT_EQ(RGB(255, 0, 0), lines[0]->penColour);
    ASSERT_EQ(1u, recording.Of(RK_PIXEL).size());
    EXPECT_EQ(RGB(0, 0, 255), recording.Of(RK_PIXEL)[0]->colour);
    ASSERT_NE(nullptr, recording.FindText(L"ab"));
    EXPECT_EQ(nullptr, recording.FindText(L"abc"));
    EXPECT_EQ(recording.created, recording.deleted);

    DibCanvas canvas(20, 10);
    SetPixelV(canvas.dc, 4, 5, RGB(1, 2, 3));
    EXPECT_EQ(RGB(1, 2, 3), canvas.Pixel(4, 5));
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(5, 5));
    RECT inside = {0, 0, 4, 10};
    EXPECT_EQ(1, canvas.CountOutside(inside, RGB(255, 255, 255)));
    EXPECT_EQ((RECT{4, 5, 5, 6}), InkBox(canvas, RGB(255, 255, 255), RECT{0, 0, 20, 10}));
    EXPECT_EQ((RECT{0, 0, 0, 0}), InkBox(canvas, RGB(255, 255, 255), RECT{5, 0, 20, 10}));
}

// A 2 x 2 picture in each header kind: blue, white over red, green (top row
// first); the 4-bit one states a table of three entries, so index 3 lies past it.
TEST(DrawingSupport, PackedDibReaderSeesEachPixelAndTheEndOfTheTable)
{
    const uint8_t core[] = {
        12, 0, 0, 0, 2, 0, 2, 0, 1, 0, 24, 0,                   // core header
        0, 0, 255, 0, 255, 0, 0, 0,                             // bottom row: red, green
        255, 0, 0, 255, 255, 255, 0, 0,                         // top row: blue, white
    };
    EXPECT_EQ(RGB(0, 0, 255), PackedDibPixel(core, 0, 0));
    EXPECT_EQ(RGB(255, 255, 255), PackedDibPixel(core, 1, 0));
    EXPECT_EQ(RGB(255, 0, 0), PackedDibPixel(core, 0, 1));
    EXPECT_EQ(RGB(0, 255, 0), PackedDibPixel(core, 1, 1));
    EXPECT_NE(RGB(0, 255, 0), PackedDibPixel(core, 0, 1)) << "a known difference must show";
    EXPECT_EQ(RGB(255, 0, 0), RowsPixel(core + 12, 2, 2, 0, 1));

    uint8_t info[40 + 3 * 4 + 8] = {40};
    info[4] = 2;            // width
    info[8] = 2;            // height
    info[12] = 1;           // planes
    info[14] = 4;           // bits
    info[32] = 3;           // colours in the table
    const uint8_t table[12] = {255, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0};  // blue, red, green
    memcpy(info + 40, table, sizeof table);
    info[52] = 0x12;        // bottom row: red, green
    info[56] = 0x03;        // top row: blue, past the table
    EXPECT_EQ(RGB(0, 0, 255), PackedDibPixel(info, 0, 0));
    EXPECT_EQ(CLR_INVALID, PackedDibPixel(info, 1, 0));
    EXPECT_EQ(RGB(255, 0, 0), PackedDibPixel(info, 0, 1));
    EXPECT_EQ(RGB(0, 255, 0), PackedDibPixel(info, 1, 1));
}

}  // namespace
