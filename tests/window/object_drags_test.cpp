// Drawing objects and form controls under the mouse through the real window:
// new objects drawn after Insert > Drawing Objects and Insert > Controls,
// the selected object moved and resized by its handles, a drag undone by
// losing the capture, and controls whose linked cell follows a click.
#include "tests/common/cell_support.h"
#include "tests/window/gui_test_support.h"
#include "window/drag_operations.h"
#include "objects/controls.h"
#include "resources/resource_ids.h"
#include "workbook/cells.h"
#include "workbook/cell_blocks.h"
#include "workbook/drawing_objects.h"
#include "workbook/workbooks.h"

#include <string>

namespace {

// Draws, moves and clicks objects by posting mouse messages to the main window. An object's rect
// is in sheet pixels, so tests pass it through Client before they aim at it, and CellPoint does
// the same from cell positions.
class ObjectDragTest : public GuiTest {
protected:
    // A test that stops in the middle of a drag would otherwise leave the mouse captured for the
    // next one.
    void TearDown() override
    {
        if (GetCapture()) ReleaseCapture();
        GuiTest::TearDown();
    }
    HWND Main() { return MainChildWindows.main; }
    GridBody* Grid() { return &ActiveSheet()->grid; }
    int Sheet() { return CurrentWorkbook()->activeSheet; }
    // Client point of a sheet pixel (the sheet is not scrolled in these tests).
    POINT Client(int x, int y) { return POINT{GridMetrics.cellAreaLeft + x, GridMetrics.cellAreaTop + y}; }
    // Takes the row first, though the point it returns has x first. The fractions are 1024ths of
    // the column and 256ths of the row: the defaults give the middle, and 0, 0 the cell's top left
    // corner.
    POINT CellPoint(int row, int column, int xFraction = 512, int yFraction = 128)
    {
        return Client(GetColumnX(Sheet(), column, xFraction), GetRowY(Sheet(), row, yFraction));
    }
    void Post(UINT message, POINT at, WPARAM keys)
    {
        PostMessageW(Main(), message, keys, MAKELPARAM(at.x, at.y));
        PumpMessages();
    }
    // The cursor is placed first and the move that makes is taken before the press.
    void Press(POINT at, WPARAM keys = 0)
    {
        POINT screen = at;
        ClientToScreen(Main(), &screen);
        SetCursorPos(screen.x, screen.y);
        PumpMessages();
        Post(WM_LBUTTONDOWN, at, MK_LBUTTON | keys);
    }
    // One move straight to the end point, then the release there. The move carries MK_LBUTTON
    // because a move with the button up would end the drag, and it is posted without moving the
    // real cursor.
    void Drag(POINT from, POINT to)
    {
        Press(from);
        Post(WM_MOUSEMOVE, to, MK_LBUTTON);
        Post(WM_LBUTTONUP, to, 0);
    }
    // SendMessageW returns once the command has been handled; the pump then takes whatever it left
    // in the queue.
    void Command(WORD id)
    {
        SendMessageW(Main(), WM_COMMAND, id, 0);
        PumpMessages();
    }
    // An anchor lists column, x offset, row, y offset. These two run from the corner of C4 to the
    // corner of E9, so the rectangle covers C4:D8. It is painted at once, before a test aims at
    // it. A negative index means that the object was not added.
    int AddRectangle()
    {
        int index = AppendAnchoredObject(Sheet(), OT_RECTANGLE, 0, ObjectAnchor{2, 0, 3, 0}, ObjectAnchor{4, 0, 8, 0});
        InvalidateRect(Main(), NULL, FALSE);
        UpdateWindow(Main());
        return index;
    }
};

TEST_F(ObjectDragTest, InsertCommandsDrawTheirObjectBetweenPressAndRelease)
{
    struct Case {
        WORD command;
        int type;
        uint16_t shapeType;
        int placement;
    };
    static const Case cases[] = {
        {IDM_DRAWING_FIRST, OT_LINE, 20, 0},           {IDM_DRAWING_FIRST + 1, OT_RECTANGLE, 1, 0},
        {IDM_DRAWING_FIRST + 2, OT_OVAL, 3, 0},        {IDM_DRAWING_FIRST + 3, OT_TEXT_BOX, 202, 0},
        {IDM_CONTROL_FIRST + 2, OT_BUTTON, 201, 0},    {IDM_CONTROL_FIRST + 3, OT_CHECK_BOX, 201, 2},
        {IDM_CONTROL_FIRST + 7, OT_SCROLL_BAR, 201, 2}, {IDM_CONTROL_FIRST + 8, OT_SPINNER, 201, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        int before = Grid()->objectCount;
        Command(c.command);
        // The command creates nothing yet; it arms the next press, which starts the object.
        EXPECT_TRUE(DragState.newObjectArmed);
        // From the corner of B2 to the middle of D5, hence the anchors at column 1, row 1 and
        // column 3, row 4. From the second case on, the press lands on the corner of the object
        // just made, which is still selected, so the armed drawing has to win over moving or
        // resizing that one.
        Drag(CellPoint(1, 1, 0, 0), CellPoint(4, 3, 512, 128));
        EXPECT_FALSE(IsDragActive());
        // A new object goes to the end of the array, so its index is the old count; reading it
        // needs the count to be right.
        ASSERT_EQ(Grid()->objectCount, before + 1);
        const DrawingObject& made = Grid()->objects[before];
        EXPECT_EQ(made.type, c.type);
        EXPECT_EQ(made.shapeType, c.shapeType);
        EXPECT_EQ(made.placement, c.placement);
        EXPECT_EQ(made.topLeft.column, 1);
        EXPECT_EQ(made.topLeft.row, 1);
        EXPECT_EQ(made.bottomRight.column, 3);
        EXPECT_EQ(made.bottomRight.row, 4);
        EXPECT_EQ(Grid()->selectedObject, before);
        EXPECT_TRUE(CurrentWorkbook()->modified);
        // Starting limits differ by kind: 30000 for a spinner, 100 for a scroll bar and 0 for the
        // rest.
        EXPECT_EQ(made.maximum, c.type == OT_SPINNER ? 30000 : c.type == OT_SCROLL_BAR ? 100 : 0);
        // The drag spans two and a half columns by three and a half rows, which is wider than
        // tall; the kinds other than a scroll bar leave the field at 0.
        EXPECT_EQ(made.horizontal, c.type == OT_SCROLL_BAR) << "a scroll bar drawn wider than tall lies flat";
    }
}

TEST_F(ObjectDragTest, ClickWithoutDragMakesAOneCellObjectAndAPressOffCellsDisarms)
{
    Command(IDM_DRAWING_FIRST + 2);
    // Off the centre of C3 on purpose. The anchors must then run from 0 to 1024 and 0 to 256, the
    // whole cell, with no trace of where in it the click fell.
    POINT at = CellPoint(2, 2, 300, 100);
    Press(at);
    Post(WM_LBUTTONUP, at, 0);
    ASSERT_EQ(Grid()->objectCount, 1);
    const DrawingObject& made = Grid()->objects[0];
    EXPECT_EQ(made.topLeft.column, 2);
    EXPECT_EQ(made.topLeft.xOffset, 0);
    EXPECT_EQ(made.bottomRight.column, 2);
    EXPECT_EQ(made.bottomRight.xOffset, 1024);
    EXPECT_EQ(made.topLeft.yOffset, 0);
    EXPECT_EQ(made.bottomRight.yOffset, 256);

    Command(IDM_DRAWING_FIRST + 1);
    // This press falls on the column header. It uses up the armed state without drawing, so the
    // release over F6 adds no object.
    Press(POINT{GridMetrics.cellAreaLeft + 5, (ViewLayout.headerTop + GridMetrics.cellAreaTop) / 2});
    Post(WM_LBUTTONUP, CellPoint(5, 5), 0);
    EXPECT_FALSE(DragState.newObjectArmed);
    EXPECT_EQ(Grid()->objectCount, 1);
}

TEST_F(ObjectDragTest, PlainClickSelectsTheCellAndCtrlClickTheObject)
{
    int index = AddRectangle();
    ASSERT_GE(index, 0);
    // Row 4, column 3 is D5, a cell under the rectangle, so the same point can mean the cell or
    // the object.
    POINT inside = CellPoint(4, 3);
    Press(inside);
    Post(WM_LBUTTONUP, inside, 0);
    EXPECT_EQ(Grid()->selectedObject, -1);
    EXPECT_EQ(Grid()->activeCell.row, 4);
    Press(inside, MK_CONTROL);
    Post(WM_LBUTTONUP, inside, 0);
    EXPECT_EQ(Grid()->selectedObject, index);
    // Ctrl toggles: a second click on the selected object lets it go.
    Press(inside, MK_CONTROL);
    Post(WM_LBUTTONUP, inside, 0);
    EXPECT_EQ(Grid()->selectedObject, -1);
    // The object is unselected at this point, so on a protected sheet Ctrl must leave it that way.
    Grid()->viewFlags |= SVF_PROTECTED;
    Press(inside, MK_CONTROL);
    Post(WM_LBUTTONUP, inside, 0);
    EXPECT_EQ(Grid()->selectedObject, -1);
    Grid()->viewFlags &= ~SVF_PROTECTED;
}

TEST_F(ObjectDragTest, SelectedObjectMovesAndStopsAtTheSheetEdge)
{
    int index = AddRectangle();
    // Written directly, so this test does not depend on the Ctrl click.
    Grid()->selectedObject = index;
    RECT before = Grid()->objects[index].rect;
    // The middle of the object is far from the handles, so the press moves it instead of resizing.
    POINT inside = Client((before.left + before.right) / 2, (before.top + before.bottom) / 2);
    Drag(inside, POINT{inside.x + 30, inside.y + 12});
    RECT moved = Grid()->objects[index].rect;
    EXPECT_EQ(moved.left, before.left + 30);
    EXPECT_EQ(moved.top, before.top + 12);
    EXPECT_EQ(moved.right - moved.left, before.right - before.left);
    // The object has moved, so the point to take hold of it is worked out again from its new rect.
    inside = Client((moved.left + moved.right) / 2, (moved.top + moved.bottom) / 2);
    // Far more than the room to the left, so the client x goes negative. The object stops with its
    // edge at sheet pixel 0, and its anchor has to agree: column 0, offset 0.
    Drag(inside, POINT{inside.x - 2000, inside.y});
    EXPECT_EQ(Grid()->objects[index].rect.left, 0);
    EXPECT_EQ(Grid()->objects[index].topLeft.column, 0);
    EXPECT_EQ(Grid()->objects[index].topLeft.xOffset, 0);
}

TEST_F(ObjectDragTest, HandlesResizeAndFlipPastTheOppositeCorner)
{
    int index = AddRectangle();
    Grid()->selectedObject = index;
    RECT r = Grid()->objects[index].rect;
    // The handles lie in the 4 px around the object.
    Drag(Client(r.right + 1, r.bottom + 1), Client(r.right + 21, r.bottom + 11));
    RECT grown = Grid()->objects[index].rect;
    EXPECT_EQ(grown.left, r.left);
    // The press was 1 pixel outside the corner and the release 21, so the edge moves by the
    // difference of 20 and does not jump to the pointer.
    EXPECT_EQ(grown.right, r.right + 20);
    EXPECT_EQ(grown.bottom, r.bottom + 10);
    // The top-left handle dragged past the bottom-right corner flips the rectangle.
    Press(Client(grown.left - 2, grown.top - 2));
    // Without a handle in hand, the move below would test nothing.
    ASSERT_TRUE(DragState.resizeActive);
    EXPECT_EQ(DragState.resizeHandle, HANDLE_TOP_LEFT);
    // From 2 pixels left of the object to 38 past its right edge, the pointer goes the object's
    // width plus 40. The left edge thus ends 40 pixels right of the old right edge, which stays
    // put and becomes the new left one.
    POINT past = Client(grown.right + 38, grown.bottom + 28);
    Post(WM_MOUSEMOVE, past, MK_LBUTTON);
    // The corner in hand is now the bottom right one, so the handle changes during the move,
    // before the release.
    EXPECT_EQ(DragState.resizeHandle, HANDLE_BOTTOM_RIGHT);
    Post(WM_LBUTTONUP, past, 0);
    const DrawingObject& flipped = Grid()->objects[index];
    EXPECT_LT(flipped.rect.left, flipped.rect.right);
    EXPECT_LT(flipped.rect.top, flipped.rect.bottom);
    EXPECT_EQ(flipped.rect.left, grown.right);
    EXPECT_EQ(flipped.rect.right, grown.right + 40);
}

TEST_F(ObjectDragTest, LosingTheCaptureLeavesTheObjectWhereItWas)
{
    int index = AddRectangle();
    Grid()->selectedObject = index;
    // Copies, not references, because the drag changes the object in place.
    RECT before = Grid()->objects[index].rect;
    ObjectAnchor anchor = Grid()->objects[index].topLeft;
    HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    ASSERT_NE(other, (HWND)NULL);
    POINT inside = Client((before.left + before.right) / 2, (before.top + before.bottom) / 2);
    Press(inside);
    Post(WM_MOUSEMOVE, POINT{inside.x + 25, inside.y + 25}, MK_LBUTTON);
    // The rect follows the pointer during the drag. Unless it has really moved, finding it back in
    // place later would prove nothing.
    ASSERT_NE(Grid()->objects[index].rect.left, before.left);
    // Losing the capture cancels the move: both the rect and the anchor must return to their
    // values before the press.
    SetCapture(other);
    PumpMessages();
    EXPECT_FALSE(IsDragActive());
    EXPECT_TRUE(EqualRect(&Grid()->objects[index].rect, &before));
    EXPECT_EQ(Grid()->objects[index].topLeft.column, anchor.column);
    EXPECT_EQ(Grid()->objects[index].topLeft.xOffset, anchor.xOffset);
    ReleaseCapture();
    DestroyWindow(other);
}

TEST_F(ObjectDragTest, ControlsFollowClicksIntoTheirLinkedCell)
{
    int box = AppendAnchoredObject(Sheet(), OT_CHECK_BOX, 2, ObjectAnchor{1, 0, 1, 0}, ObjectAnchor{3, 0, 2, 0});
    int bar = AppendAnchoredObject(Sheet(), OT_SCROLL_BAR, 2, ObjectAnchor{5, 0, 1, 0}, ObjectAnchor{6, 0, 12, 0});
    ASSERT_GE(box, 0);
    ASSERT_GE(bar, 0);
    // The link is given as text in A1 form; the check box drives A1 and the scroll bar A2.
    ASSERT_EQ(1, DupString(&Grid()->objects[box].linkedCell, L"$A$1"));
    ASSERT_EQ(1, DupString(&Grid()->objects[bar].linkedCell, L"$A$2"));
    DrawingObject& scroll = Grid()->objects[bar];
    // With a range up to 100 and steps of 1 and 10, an arrow click can be told from a page click
    // by the value it leaves.
    scroll.maximum = 100;
    scroll.increment = 1;
    scroll.page = 10;
    UpdateWindow(Main());
    const RECT& b = Grid()->objects[box].rect;
    POINT onBox = Client((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    // No Ctrl here: a plain click works a control, while on a drawn rectangle it goes through to
    // the cell.
    Press(onBox);
    Post(WM_LBUTTONUP, onBox, 0);
    EXPECT_EQ(Grid()->objects[box].value, 1);
    EXPECT_NE(DescribeCellValue(Sheet(), 0, 0), L"(empty)");
    // The text for a ticked box is remembered instead of spelled out; the second click has to turn
    // it into something else.
    std::wstring checked = DescribeCellValue(Sheet(), 0, 0);
    Press(onBox);
    Post(WM_LBUTTONUP, onBox, 0);
    EXPECT_EQ(Grid()->objects[box].value, 0);
    EXPECT_NE(DescribeCellValue(Sheet(), 0, 0), checked);

    // The lower arrow of the vertical bar steps its value down by one.
    const RECT& s = Grid()->objects[bar].rect;
    // Four pixels above the bar's lower edge, inside the arrow at its end.
    POINT arrow = Client((s.left + s.right) / 2, s.bottom - 4);
    Press(arrow);
    Post(WM_LBUTTONUP, arrow, 0);
    EXPECT_EQ(Grid()->objects[bar].value, 1);
    EXPECT_NE(DescribeCellValue(Sheet(), 1, 0).find(L"1"), std::wstring::npos);
    // -1 means that no control is held down; the release must have let go of the arrow.
    EXPECT_EQ(PressedControl.index, -1);
}

// Picks the drag each row of the table below makes.
enum ObjectAction { ACT_MOVE, ACT_RESIZE, ACT_DRAW };

TEST_F(ObjectDragTest, MovedResizedAndDrawnObjectsUndoUnderTheirOwnLabel)
{
    struct Case {
        ObjectAction action;
        int undoType;
        const wchar_t* label;
    };
    static const Case cases[] = {
        {ACT_MOVE, UNDO_MOVE_OBJECT, L"개체 이동"},
        {ACT_RESIZE, UNDO_RESIZE_OBJECT, L"개체 크기 조정"},
        {ACT_DRAW, UNDO_DRAW_OBJECT, L"개체 그리기"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        int index = AddRectangle();
        ASSERT_GE(index, 0);
        Grid()->selectedObject = index;
        // A copy from before both rounds; its rect and anchors are what every undo has to bring
        // back.
        const DrawingObject before = Grid()->objects[index];
        int objects = Grid()->objectCount, records = UndoStack.count;
        // Twice: the second round finds nothing left over from the first.
        for (int round = 0; round < 2; round++) {
            SCOPED_TRACE(round);
            const RECT& r = Grid()->objects[index].rect;
            POINT inside = Client((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            // Taken by the middle the object moves, and by the point just outside its corner it
            // grows by 30 and 14 pixels. Either way its right edge changes, which is what the
            // check below looks at.
            if (c.action == ACT_MOVE) Drag(inside, POINT{inside.x + 40, inside.y + 20});
            if (c.action == ACT_RESIZE) Drag(Client(r.right + 1, r.bottom + 1), Client(r.right + 31, r.bottom + 15));
            if (c.action == ACT_DRAW) {
                Command(IDM_DRAWING_FIRST + 2);
                // Drawn from row 10 down, below the rectangle, which ends with row 7.
                Drag(CellPoint(10, 1, 0, 0), CellPoint(13, 3));
                ASSERT_EQ(Grid()->objectCount, objects + 1);
            } else {
                ASSERT_NE(Grid()->objects[index].rect.right, before.rect.right) << "the drag changed nothing";
            }
            // One drag makes one record, however many messages it took.
            ASSERT_EQ(UndoStack.count, records + 1);
            EXPECT_EQ(UndoStack.records[UndoStack.count - 1].type, c.undoType);
            EXPECT_STREQ(GetUndoTypeName(c.undoType), c.label);

            // Goes through the menu command, not through ExecuteUndo directly.
            Command(IDM_UNDO);
            EXPECT_EQ(UndoStack.count, records);
            ASSERT_EQ(Grid()->objectCount, objects);
            const DrawingObject& back = Grid()->objects[index];
            EXPECT_TRUE(EqualRect(&back.rect, &before.rect));
            EXPECT_EQ(back.topLeft.column, before.topLeft.column);
            EXPECT_EQ(back.topLeft.xOffset, before.topLeft.xOffset);
            EXPECT_EQ(back.bottomRight.row, before.bottomRight.row);
            EXPECT_EQ(back.bottomRight.yOffset, before.bottomRight.yOffset);
            // Undoing a drawing removes the object that was selected, so nothing is selected
            // afterwards; a moved or resized object stays selected.
            EXPECT_EQ(Grid()->selectedObject, c.action == ACT_DRAW ? -1 : index);
            // After an undone drawing the rectangle must be selected again, or the next round
            // would not start as the first did.
            Grid()->selectedObject = index;
        }
        while (Grid()->objectCount) DeleteDrawingObject(ActiveSheet(), 0);
    }
}

TEST_F(ObjectDragTest, ObjectUndoFollowsItsObjectAndSkipsOneDeletedSince)
{
    int first = AddRectangle();
    // Placed below and to the right of the rectangle, so a press on the oval cannot hit the other.
    int second = AppendAnchoredObject(Sheet(), OT_OVAL, 0, ObjectAnchor{6, 0, 10, 0}, ObjectAnchor{8, 0, 14, 0});
    ASSERT_EQ(second, first + 1);
    Grid()->selectedObject = second;
    RECT before = Grid()->objects[second].rect;
    POINT inside = Client((before.left + before.right) / 2, (before.top + before.bottom) / 2);
    Drag(inside, POINT{inside.x + 25, inside.y + 9});
    ASSERT_NE(Grid()->objects[second].rect.left, before.left);
    // Deleting an object pushes no record: the moved one is now one place lower.
    DeleteDrawingObject(ActiveSheet(), first);
    // The oval slid from index 1 to 0 when the rectangle went. The record was made under the old
    // index, so the undo has to find the object by something else.
    Grid()->selectedObject = 0;
    Command(IDM_UNDO);
    ASSERT_EQ(Grid()->objectCount, 1);
    EXPECT_EQ(Grid()->objects[0].type, OT_OVAL);
    EXPECT_TRUE(EqualRect(&Grid()->objects[0].rect, &before));

    // Moved, then deleted: the undo finds nothing to put back and leaves the rest alone.
    int third = AddRectangle();
    Grid()->selectedObject = 0;
    // The undo put the oval back at its first place, so the old rect gives the right point again.
    inside = Client((before.left + before.right) / 2, (before.top + before.bottom) / 2);
    Drag(inside, POINT{inside.x + 25, inside.y + 9});
    // The first move's record was used up by its undo; this is the second move alone.
    ASSERT_EQ(UndoStack.count, 1);
    RECT kept = Grid()->objects[third].rect;
    // The rectangle now takes index 0, which the oval had when it was moved. An undo going by
    // index would push the oval's old place onto the rectangle.
    DeleteDrawingObject(ActiveSheet(), 0);
    Command(IDM_UNDO);
    // The record is used up even though it had nothing to restore.
    EXPECT_EQ(UndoStack.count, 0);
    ASSERT_EQ(Grid()->objectCount, 1);
    EXPECT_TRUE(EqualRect(&Grid()->objects[0].rect, &kept));
}

TEST_F(ObjectDragTest, ResizedListBoxShowsTheLinesThatFit)
{
    struct Case {
        int type;
        int grow;   // pixels the bottom edge is dragged down
    };
    static const Case cases[] = {{OT_LIST_BOX, 0}, {OT_LIST_BOX, 40}, {OT_LIST_BOX, -10}, {OT_DROP_DOWN, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grow);
        int index = AppendAnchoredObject(Sheet(), c.type, 2, ObjectAnchor{1, 0, 1, 0}, ObjectAnchor{3, 0, 5, 0});
        ASSERT_GE(index, 0);
        // A known line count for the resize to replace and the undo to bring back.
        Grid()->objects[index].page = 10;
        Grid()->selectedObject = index;
        UpdateWindow(Main());
        RECT r = Grid()->objects[index].rect;
        // One pixel more than the growth, so that every row really resizes.
        Drag(Client((r.left + r.right) / 2, r.bottom + 1), Client((r.left + r.right) / 2, r.bottom + 2 + c.grow));
        const DrawingObject& box = Grid()->objects[index];
        int height = box.rect.bottom - box.rect.top;
        // The pointer goes from 1 below the edge to 2 + grow below it, so the height changes by 1
        // + grow: 1, 41, -9 and 31 pixels.
        EXPECT_EQ(height, r.bottom - r.top + 1 + c.grow);
        HDC dc = GetDC(Main());
        // The height of a line is measured in the control's own font; the old font goes back into
        // the device context before it is released.
        HGDIOBJ old = SelectObject(dc, GetFontHandle(box.font));
        SIZE one = {};
        GetTextExtentPoint32W(dc, L"1", 1, &one);
        SelectObject(dc, old);
        ReleaseDC(Main(), dc);
        ASSERT_GT(one.cy, 0);
        // The line count must be the largest that fits in the height less 2 pixels. With lines of
        // 16 and a height of 82, for example, five take exactly 80 and a sixth would need 96.
        EXPECT_LE(box.page * one.cy, height - 2);
        EXPECT_GT((box.page + 1) * one.cy, height - 2);
        Command(IDM_UNDO);
        EXPECT_EQ(Grid()->objects[index].page, 10) << "the undo brings the old line count back";
        // Each case starts without the box of the one before.
        DeleteDrawingObject(ActiveSheet(), index);
    }
}

} // namespace

TEST_F(ObjectDragTest, InsertChartObjectDrawsAChartOfTheSelection)
{
    // One heading row, then three months with their sales, so the first column holds labels and
    // the second numbers.
    static const wchar_t* const rows[][2] = {{L"달", L"판매"}, {L"1월", L"10"}, {L"2월", L"20"}, {L"3월", L"30"}};
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 2; c++) ASSERT_EQ(1, EnterCellText(Sheet(), r, c, rows[r][c]));
    Grid()->selection = R(L"A1:B4");
    Grid()->activeCell = {0, 0};
    Command(IDM_INSERT_CHART_OBJECT);
    // Like the drawing commands, this one arms the next drag and inserts nothing by itself.
    EXPECT_TRUE(DragState.newObjectArmed);
    Drag(CellPoint(1, 3, 0, 0), CellPoint(8, 6, 512, 128));
    ASSERT_EQ(Grid()->objectCount, 1);
    const DrawingObject& made = Grid()->objects[0];
    EXPECT_EQ(made.type, OT_CHART);
    EXPECT_EQ(Grid()->selectedObject, 0);
    // Two columns make one series: the labels become its categories and the numbers its values.
    // Both references name the sheet, use absolute cells and start at row 1, heading included.
    ASSERT_EQ(made.chart.seriesCount, 1);
    EXPECT_STREQ(made.chart.series[0].categories, L"=Sheet1!$A$1:$A$4");
    EXPECT_STREQ(made.chart.series[0].values, L"=Sheet1!$B$1:$B$4");
    EXPECT_TRUE(CurrentWorkbook()->modified);
}
