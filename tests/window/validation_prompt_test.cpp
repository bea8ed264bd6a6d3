// The validation prompt in the real main window: the list arrow of a list
// rule follows the active cell, at the right edge of a merged range, and the
// input message belongs to the cell (the bottom-right one of a merged range).
#include "tests/common/cell_support.h"
#include "tests/common/message_pump.h"
#include "tests/window/gui_test_support.h"
#include "tests/window/screen_capture.h"

namespace {

// Puts validation rules on the active sheet, moves the active cell through SelectCell and reads
// back what the grid recorded: its drawing objects, listArrowObject, promptRule and promptCell.
// The rules have to be in place before the cell is selected, because the selection is what brings
// up the arrow and the message. The second test works on screen captures instead, setting the
// picture after a move against one taken after a full repaint.
class ValidationPromptTest : public GuiTest {
protected:
    GridBody* Grid() { return &ActiveSheet()->grid; }
    // The casts cut the row to 16 bits and the column to 8, so a column of 256 would silently
    // become 0.
    void GoTo(int row, int column)
    {
        SelectCell(Grid(), CellAddress{(uint16_t)row, (uint8_t)column}, SELECT_MAKE_ACTIVE, SELECT_SCROLL);
    }
};

TEST_F(ValidationPromptTest, TheListArrowAndMessageFollowTheActiveCell)
{
    CellRange merged = {0, 0, 1, 2};    // A1:C2
    ASSERT_TRUE(AddMergedRange(0, &merged));
    ValidationSetup list;
    list.type = VTYPE_LIST;
    list.formula1 = L"a,b";
    list.literalList = 1;
    list.inputText = L"Pick one";
    // AddValidationRule hands back the index of the new rule, counted from 0. The promptRule
    // values in the table below are these indexes, so the order of the four calls matters.
    ASSERT_EQ(AddValidationRule(Grid(), CellRange{0, 0, 3, 3}, list), 0);
    ValidationSetup later;     // covers D4 too, after the first rule
    later.type = VTYPE_WHOLE_NUMBER;
    later.inputText = L"later";
    ASSERT_EQ(AddValidationRule(Grid(), CellRange{3, 3, 5, 3}, later), 1);
    ValidationSetup quiet = list;
    quiet.noDropDown = 1;
    ASSERT_EQ(AddValidationRule(Grid(), CellRange{6, 0, 6, 0}, quiet), 2);
    // Copied from list rather than quiet, so this rule keeps its arrow and lacks only the message.
    ValidationSetup silent = list;
    silent.inputText = L"";
    ASSERT_EQ(AddValidationRule(Grid(), CellRange{7, 0, 7, 0}, silent), 3);
    static const struct {
        const char* name;
        int row, column;
        int arrowColumn;        // -1 when no arrow
        // -1 when no message is due; the prompt cell is then not compared.
        int promptRule;
        int promptRow, promptColumn;
    } cases[] = {
        {"inside a merged range: arrow at C, message at C2", 0, 0, 2, 0, 1, 2},
        {"a plain cell of the list rule", 2, 1, 1, 0, 2, 1},
        {"two rules: the first one wins", 3, 3, 3, 0, 3, 3},
        {"the second rule alone has no arrow", 4, 3, -1, 1, 4, 3},
        {"no drop-down: only the message", 6, 0, -1, 2, 6, 0},
        {"an empty input text shows no message", 7, 0, 0, -1, 0, 0},
        {"no rule: nothing", 9, 9, -1, -1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GoTo(c.row, c.column);
        int arrows = 0;
        // The cases run one after another on the same sheet, so an arrow left by the previous case
        // would raise the count to 2, or to 1 where none is due.
        for (int i = 0; i < Grid()->objectCount; i++) arrows += Grid()->objects[i].placement == 1;
        EXPECT_EQ(arrows, c.arrowColumn >= 0 ? 1 : 0) << "the previous arrow is always removed";
        if (c.arrowColumn >= 0) {
            // Ends the test before a negative index could reach the objects array.
            ASSERT_GE(Grid()->listArrowObject, 0);
            const DrawingObject* arrow = &Grid()->objects[Grid()->listArrowObject];
            EXPECT_EQ(arrow->type, OT_DROP_DOWN);
            EXPECT_EQ(arrow->topLeft.column, c.arrowColumn);
            EXPECT_EQ(arrow->bottomRight.column, c.arrowColumn + 1);
            EXPECT_EQ(arrow->topLeft.row, c.row);
            // The left edge of the next column is the right edge of the cell: if it lies at x =
            // 200, the arrow has to end at 217.
            int cellRight = GetColumnX(CurrentWorkbook()->activeSheet, c.arrowColumn + 1, 0);
            EXPECT_EQ(arrow->rect.right, cellRight + 16 + 1) << "the arrow sits just right of the cell";
        } else {
            EXPECT_EQ(Grid()->listArrowObject, -1);
        }
        EXPECT_EQ(Grid()->promptRule, c.promptRule);
        if (c.promptRule >= 0) {
            EXPECT_EQ(Grid()->promptCell.row, c.promptRow);
            EXPECT_EQ(Grid()->promptCell.column, c.promptColumn);
        }
    }
}

}  // namespace

namespace {

// The message box drawn beside a cell far down the sheet goes with the
// active cell: what the window shows afterwards is what a full repaint shows.
TEST_F(ValidationPromptTest, TheMessageLeavesNoRemnantWhenTheActiveCellMoves)
{
    ValidationSetup rule;
    rule.type = VTYPE_WHOLE_NUMBER;
    rule.inputText = L"A whole number from one to ten, please";
    ASSERT_EQ(AddValidationRule(Grid(), CellRange{200, 10, 200, 10}, rule), 0);
    HWND main = MainChildWindows.main;
    RECT client;
    GetClientRect(main, &client);
    // The capture takes screen coordinates, so both corners are mapped out of the client area. The
    // same rectangle serves all three captures, so the window must not move or change size between
    // them.
    MapWindowPoints(main, NULL, (POINT*)&client, 2);
    GoTo(200, 10);
    UpdateWindow(main);
    PumpMessages();
    ASSERT_EQ(Grid()->promptRule, 0);
    PixelImage shown;
    ASSERT_TRUE(CaptureScreenRect(&client, &shown));
    // L201 lies just outside the one-cell rule at K201, so the message has to go.
    GoTo(200, 11);
    UpdateWindow(main);
    PumpMessages();
    ASSERT_EQ(Grid()->promptRule, -1);
    PixelImage moved;
    ASSERT_TRUE(CaptureScreenRect(&client, &moved));
    // Repainting the whole client area gives the reference that the partial repaint after the move
    // is measured against.
    InvalidateRect(main, NULL, FALSE);
    UpdateWindow(main);
    PumpMessages();
    PixelImage repainted;
    ASSERT_TRUE(CaptureScreenRect(&client, &repainted));
    EXPECT_NE(shown.pixels, repainted.pixels) << "the message was on the screen";
    int differing = 0;
    for (size_t i = 0; i < moved.pixels.size(); i++) differing += moved.pixels[i] != repainted.pixels[i];
    EXPECT_EQ(differing, 0) << "pixels of the old message left on the screen";
}

}  // namespace
