// The drawing recorder that the shape tests read vertices through: it must
// report what was drawn, with which pen and brush, and notice a difference.
#include "tests/objects/shape_recorder.h"

// Both tests draw through RecordDrawing and check what the parser rebuilt from the metafile
// records, so pen, brush and object counts come from replayed state, not from the live device
// context.
TEST(ShapeRecorder, ReportsFiguresWithTheirPenAndBrush)
{
    ShapeRecording r = RecordDrawing([](HDC dc) {
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
        HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        Rectangle(dc, 10, 20, 30, 40);
        POINT p[3] = {{1, 2}, {3, 4}, {5, 6}};
        Polygon(dc, p, 3);
        SelectObject(dc, GetStockObject(NULL_PEN));
        Polyline(dc, p, 2);
        // The metafile keeps this box as 0, 0, 9, 9; PassedBox adds one to the right and bottom,
        // giving the corner (10, 10) expected below, followed by the start and end points.
        Arc(dc, 0, 0, 10, 10, 10, 5, 0, 5);
        // Reselecting comes before deleting, because GDI does not delete a pen or brush that is
        // still selected.
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
    });
    // Asserted, since the checks below index up to figures[3].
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

TEST(ShapeRecorder, NoticesWhatWasLeftBehind)
{
    HPEN leaked = NULL;
    ShapeRecording r = RecordDrawing([&](HDC dc) {
        leaked = CreatePen(PS_SOLID, 1, RGB(9, 9, 9));
        SelectObject(dc, leaked);
        POINT p[3] = {{1, 2}, {3, 4}, {5, 7}};
        Polygon(dc, p, 3);
    });
    // The recording is already closed, so this frees the pen without adding to the deleted count.
    DeleteObject(leaked);
    EXPECT_EQ(1, r.created);
    EXPECT_EQ(0, r.deleted);
    EXPECT_FALSE(r.penRestored);
    ASSERT_EQ(1u, r.figures.size());
    // Only the last y differs, 7 against 6, so a single changed coordinate must break equality.
    EXPECT_NE((std::vector<POINT>{{1, 2}, {3, 4}, {5, 6}}), r.figures[0].points);
}
