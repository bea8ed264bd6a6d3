// The comment window: shown and edited in place, stored with undo when the
// editor closes, Escape discarding, merged cells, and a comment that is only
// looked at staying exactly as it was.
#include "tests/objects/control_test_support.h"

#include <string.h>

namespace {

// Tests the comment window through real window messages: opened for the active cell, typed into,
// then closed by a call, Escape or loss of focus. Open goes through the object operation that the
// panes use and hands back the frame, while Type and ChildText work on the child held in the
// shared CommentWindow state. Results are read back from the sheet's objects, the undo stack and
// the book's modified flag. The active cell must be set before Open, which takes its rectangle
// from there.
class CommentWindowTest : public ControlTest {
public:
    // A comment with the text on the cell of the active sheet.
    int AddComment(int row, int column, const wchar_t* text)
    {
        DrawingObject object;
        memset(&object, 0, sizeof object);
        EXPECT_EQ(1, DupString(&object.text, text));
        // The record keeps the row in 16 bits and the column in 8, so larger arguments would be
        // cut off.
        object.commentRow = (uint16_t)row;
        object.commentColumn = (uint8_t)column;
        // Leaves the undo stack and the modified flag alone. EscapeClosesWithoutStoring relies on
        // this when it expects both to be 0 at its end.
        return CreateCommentObject(book->activeSheet, &object);
    }
    // Opens the window for the active cell as the view does: at the cell's rectangle in its pane.
    HWND Open(ObjectOp op)
    {
        CellAddress cell = Grid()->activeCell;
        CellRange range = {cell.row, cell.column, cell.row, cell.column};
        RECT rect;
        GetRangePixelRect(book->activeSheet, &range, &rect);
        ApplyObjectOpInPanes(op, NULL, book->activeSheet, -1, &rect, POINT{0, 0});
        // The frame is found as the parent of the child. NULL means that no window opened, which
        // callers assert against before going on.
        return CommentWindow.child ? GetParent(CommentWindow.child) : NULL;
    }
    // Types into the edit child as the keyboard would.
    void Type(const wchar_t* text)
    {
        // SendMessageW returns only after the control has handled the character, so no message
        // loop is needed. A "\r" starts a new line and a "\b" deletes the character before the
        // caret, so the caret must be where the typing should go.
        for (const wchar_t* p = text; *p; p++) SendMessageW(CommentWindow.child, WM_CHAR, *p, 0);
    }
    std::wstring ChildText() const
    {
        // Texts beyond 255 characters would be cut here, so long comments are compared through the
        // object instead.
        WCHAR text[256];
        GetWindowTextW(CommentWindow.child, text, 256);
        return text;
    }
    std::wstring CommentText(int row, int column) const
    {
        int index = FindCommentObject(row, column);
        // Keeps a missing comment, "(none)", apart from one that exists with an empty or NULL
        // text.
        return index < 0 ? L"(none)" : Object(index)->text ? Object(index)->text : L"";
    }
    int TopUndoType() const { return UndoStack.count ? UndoStack.records[UndoStack.count - 1].type : -1; }
};

TEST_F(CommentWindowTest, FindCommentObjectScansTheActiveSheet)
{
    AddObject(OT_RECTANGLE, {0, 0, 5, 5});
    int b2 = AddComment(1, 1, L"first");
    int c3 = AddComment(2, 2, L"second");
    EXPECT_EQ(b2, FindCommentObject(1, 1));
    EXPECT_EQ(c3, FindCommentObject(2, 2));
    // Takes the row of one comment and the column of the other, so a match on row or column alone
    // would be caught.
    EXPECT_EQ(-1, FindCommentObject(1, 2));
    EXPECT_EQ(-1, FindCommentObject(0, 0));
}

TEST_F(CommentWindowTest, EditorOpensBesideTheCellWithItsComment)
{
    AddComment(1, 1, L"two\nlines");
    Grid()->activeCell = {1, 1};
    HWND window = Open(OBJECT_OP_EDIT_COMMENT);
    ASSERT_NE((HWND)NULL, window);
    RECT placed;
    GetWindowRect(window, &placed);
    // GetWindowRect answers in screen coordinates, but the expected position is relative to the
    // main window. So left is 112 + 30 = 142 and top is 17 + 20 = 37.
    MapWindowPoints(NULL, main, (POINT*)&placed, 2);
    // B2 ends at sheet x 112, top 17; the pane adds (30, 20).
    EXPECT_EQ(142, placed.left);
    EXPECT_EQ(37, placed.top);
    EXPECT_EQ(15 * TEST_CHAR_WIDTH, placed.right - placed.left);
    EXPECT_EQ(5 * TEST_LINE_HEIGHT, placed.bottom - placed.top);
    EXPECT_TRUE(GetWindowLongW(window, GWL_STYLE) & WS_THICKFRAME);
    WCHAR className[16];
    GetClassNameW(CommentWindow.child, className, 16);
    EXPECT_EQ(0, lstrcmpiW(L"Edit", className));
    // The stored line feed is widened to the pair that an edit control needs to break a line.
    EXPECT_EQ(L"two\r\nlines", ChildText());
    EXPECT_EQ(CommentWindow.child, GetFocus());
    RECT client, child;
    GetClientRect(window, &client);
    GetClientRect(CommentWindow.child, &child);
    EXPECT_TRUE(EqualRect(&client, &child));
}

TEST_F(CommentWindowTest, ShowingWindowDisplaysTheTextInAStaticChild)
{
    AddComment(2, 3, L"bare\nline feeds\r\nand one pair");
    Grid()->activeCell = {2, 3};
    HWND window = Open(OBJECT_OP_SHOW_COMMENT);
    ASSERT_NE((HWND)NULL, window);
    EXPECT_EQ(window, CommentWindow.showing);
    EXPECT_FALSE(GetWindowLongW(window, GWL_STYLE) & WS_THICKFRAME);
    EXPECT_TRUE(GetWindowLongW(window, GWL_STYLE) & WS_BORDER);
    WCHAR className[16];
    GetClassNameW(CommentWindow.child, className, 16);
    EXPECT_EQ(0, lstrcmpiW(L"Static", className));
    // Bare line feeds become pairs, while the existing pair must not gain a second carriage
    // return.
    EXPECT_EQ(L"bare\r\nline feeds\r\nand one pair", ChildText());
    DestroyWindow(window);
    // Destroying the window from outside must also clear the shared handle, or it would name a
    // dead window.
    EXPECT_EQ((HWND)NULL, CommentWindow.showing);
}

TEST_F(CommentWindowTest, ClosingAnEmptyEditorCreatesNothing)
{
    Grid()->activeCell = {1, 1};
    HWND window = Open(OBJECT_OP_EDIT_COMMENT);
    ASSERT_NE((HWND)NULL, window);
    CloseCommentEditor();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ((HWND)NULL, CommentWindow.child);
    EXPECT_EQ(-1, FindCommentObject(1, 1));
    EXPECT_EQ(0, UndoStack.count);
    EXPECT_EQ(0, book->modified);
}

TEST_F(CommentWindowTest, TypedTextBecomesANewCommentWithUndo)
{
    Grid()->activeCell = {1, 1};
    HWND window = Open(OBJECT_OP_EDIT_COMMENT);
    ASSERT_NE((HWND)NULL, window);
    Type(L"first\rsecond");
    // Clears all pending painting, so the invalid area found below was caused by closing the
    // editor.
    ValidateAll();
    CloseCommentEditor();
    EXPECT_FALSE(IsWindow(window));
    // The edit control holds a carriage return and line feed for the typed "\r", and storing
    // reduces them to a bare line feed.
    EXPECT_EQ(L"first\nsecond", CommentText(1, 1));
    const DrawingObject* comment = Object(FindCommentObject(1, 1));
    EXPECT_EQ(OT_COMMENT, comment->type);
    EXPECT_EQ(UNDO_INSERT_COMMENT, TopUndoType());
    EXPECT_EQ(1, book->modified);
    EXPECT_TRUE(IsInvalid(30 + 60, 20 + 20));  // B2, where the mark is drawn
    ExecuteUndo();
    EXPECT_EQ(L"(none)", CommentText(1, 1));
}

TEST_F(CommentWindowTest, EditingAnExistingComment)
{
    AddComment(1, 1, L"old");
    Grid()->activeCell = {1, 1};
    // The cases build on one another through the same comment: "old" becomes "older", whose five
    // characters the last case deletes. An emptied comment stays as an object with an empty text.
    // Reordering the rows would break the expected texts.
    static const struct {
        const char* name;
        const wchar_t* typed;   // after the text already there
        const wchar_t* stored;
        int undo;               // -1: nothing pushed
    } cases[] = {
        {"typed and taken back", L"x\b", L"old", -1},
        {"changed", L"er", L"older", UNDO_EDIT_COMMENT},
        {"emptied", L"\b\b\b\b\b", L"", UNDO_EDIT_COMMENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        while (UndoStack.count) FreeUndoRecord(&UndoStack.records[--UndoStack.count]);
        book->modified = 0;
        HWND window = Open(OBJECT_OP_EDIT_COMMENT);
        ASSERT_NE((HWND)NULL, window);
        // A position beyond the end puts the caret behind the last character, so typing appends
        // and backspaces delete from the end.
        SendMessageW(CommentWindow.child, EM_SETSEL, 100, 100);
        Type(c.typed);
        CloseCommentEditor();
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(c.stored, CommentText(1, 1));
        EXPECT_EQ(c.undo, TopUndoType());
        EXPECT_EQ(c.undo < 0 ? 0 : 1, book->modified);
    }
}

TEST_F(CommentWindowTest, LookingAtACommentLeavesItExactlyAsItWas)
{
    // Bare line feeds, a Korean text and a length beyond 1,023 bytes of the
    // ANSI code page: nothing of it may change by opening and leaving the editor.
    std::wstring text = L"첫 줄\n둘째 줄\r\n셋째\n";
    while (text.size() < 1200) text += L"0123456789";
    // The opening lines have 13 characters, and blocks of ten bring the text to 1203. It mixes
    // bare line feeds with a pair, so converting it to the editor's form and back could not
    // restore it.
    int index = AddComment(1, 1, text.c_str());
    const WCHAR* before = Object(index)->text;
    Grid()->activeCell = {1, 1};
    HWND window = Open(OBJECT_OP_EDIT_COMMENT);
    ASSERT_NE((HWND)NULL, window);
    CloseCommentEditor();
    EXPECT_FALSE(IsWindow(window));
    // Comparing the pointers shows that the string was not even replaced by an equal one.
    EXPECT_EQ(before, Object(index)->text);
    EXPECT_EQ(text, std::wstring(Object(index)->text));
    EXPECT_EQ(0, book->modified);
    EXPECT_EQ(0, UndoStack.count);
}

TEST_F(CommentWindowTest, EscapeClosesWithoutStoring)
{
    AddComment(1, 1, L"old");
    Grid()->activeCell = {1, 1};
    HWND window = Open(OBJECT_OP_EDIT_COMMENT);
    ASSERT_NE((HWND)NULL, window);
    // Kept because closing resets CommentWindow.child to NULL, and the old handle is needed to
    // check that the control is gone.
    HWND edit = CommentWindow.child;
    Type(L" and new");
    SendMessageW(edit, WM_CHAR, VK_ESCAPE, 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ((HWND)NULL, CommentWindow.child);
    EXPECT_EQ(L"old", CommentText(1, 1));
    EXPECT_EQ(0, UndoStack.count);
    EXPECT_EQ(0, book->modified);
    CloseCommentEditor();  // nothing left to close
    EXPECT_EQ(L"old", CommentText(1, 1));
}

TEST_F(CommentWindowTest, LosingTheFocusStoresTheText)
{
    Grid()->activeCell = {4, 0};
    HWND window = Open(OBJECT_OP_EDIT_COMMENT);
    ASSERT_NE((HWND)NULL, window);
    Type(L"note");
    // Moving the focus is the only trigger here: the text must be stored without a call to
    // CloseCommentEditor.
    SetFocus(main);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(L"note", CommentText(4, 0));
    EXPECT_EQ(UNDO_INSERT_COMMENT, TopUndoType());
}

TEST_F(CommentWindowTest, MergedCellsEditTheCommentOfTheirFirstCell)
{
    ASSERT_EQ(1, AllocZeroed(&Grid()->merged, sizeof(CellRange)));
    Grid()->merged[0] = {1, 1, 2, 3};  // B2:D3
    Grid()->mergedCount = 1;
    AddComment(1, 1, L"merged");
    Grid()->activeCell = {2, 2};  // C3, inside the merged range
    HWND window = Open(OBJECT_OP_EDIT_COMMENT);
    ASSERT_NE((HWND)NULL, window);
    // The window belongs to B2, the merged range's first cell, although C3 is active.
    EXPECT_EQ(1, CommentWindow.cell.row);
    EXPECT_EQ(1, CommentWindow.cell.column);
    EXPECT_EQ(L"merged", ChildText());
    SendMessageW(CommentWindow.child, EM_SETSEL, 100, 100);
    Type(L"!");
    CloseCommentEditor();
    EXPECT_EQ(L"merged!", CommentText(1, 1));
    EXPECT_EQ(L"(none)", CommentText(2, 2));

    // A new comment there marks the merged range's last column of the first row: D2.
    FreeSheetObjects(ActiveSheet());
    window = Open(OBJECT_OP_EDIT_COMMENT);
    ASSERT_NE((HWND)NULL, window);
    Type(L"new");
    ValidateAll();
    CloseCommentEditor();
    EXPECT_EQ(L"new", CommentText(1, 1));
    // With columns 56 wide and a first row 17 high, x 218 and y 45 lie in D2. The next check, at x
    // 106, lies in B2, which must not be repainted.
    EXPECT_TRUE(IsInvalid(30 + 3 * 56 + 20, 20 + 17 + 8));
    EXPECT_FALSE(IsInvalid(30 + 56 + 20, 20 + 17 + 8));
}

TEST_F(CommentWindowTest, OutOfMemoryWhileReadingClosesWithoutStoring)
{
    AddComment(1, 1, L"old");
    Grid()->activeCell = {1, 1};
    HWND window = Open(OBJECT_OP_EDIT_COMMENT);
    ASSERT_NE((HWND)NULL, window);
    Type(L"er");
    ClearMessageBoxes();
    // Set only after the typing, so that the failure strikes while the editor closes and reads its
    // text. The window must still go away, and the old comment stays.
    SetAllocationFailure(1);
    CloseCommentEditor();
    SetAllocationFailure(0);
    EXPECT_EQ(1, CountMessageBoxes(L"메모리 부족"));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(L"old", CommentText(1, 1));
    EXPECT_EQ(0, UndoStack.count);
}

}  // namespace
