// What a macro reads of the workbook and the comments it reads and writes:
// GET.NOTE and NOTE over comments, ACTIVE.CELL and SELECTION, CALLER,
// DEREF, REFTEXT, TEXTREF and EVALUATE, and GET.OBJECT.
#include "macros/macro_routines.h"
#include "tests/common/allocation_failures.h"
#include "tests/macros/macro_test_support.h"

#include <string.h>

namespace {

// Helpers that put a comment straight into the model, read it back from there, and run one
// expression as a macro. Reading the model directly lets the NOTE tests check the stored text
// apart from what NOTE returns.
class MacroInformationTest : public MacroTest {
protected:
    // A comment with the text on the cell of the sheet.
    static void Comment(int sheet, const wchar_t* at, const wchar_t* text)
    {
        CellRange cell = R(at);
        DrawingObject object;
        // Fields that are not set below must be zero and not undefined.
        memset(&object, 0, sizeof object);
        // A failed ASSERT leaves just this helper; the calling test goes on, with the failure
        // recorded.
        ASSERT_EQ(1, DupString(&object.text, text));
        object.commentRow = cell.firstRow;
        object.commentColumn = cell.firstColumn;
        ASSERT_LE(0, CreateCommentObject(sheet, &object));
    }
    // The comment text of the cell, "(none)" without a comment.
    static std::wstring CommentOf(int sheet, const wchar_t* at)
    {
        CellRange cell = R(at);
        // A negative index means that the cell has no comment, and it must be ruled out before
        // objects is indexed with it.
        int index = FindCellComment(sheet, cell.firstRow, cell.firstColumn);
        if (index < 0) return L"(none)";
        const WCHAR* text = CurrentWorkbook()->sheets[sheet]->grid.objects[index].text;
        // A comment without text gives "(null)", which tells it from a missing one. The text is
        // copied into the result, so it stays valid when the comment is changed or removed later.
        return text ? text : L"(null)";
    }
    // Runs the one-line macro =RETURN(expression) and describes its value.
    static std::wstring Returned(const std::wstring& expression)
    {
        std::wstring line = L"=RETURN(" + expression + L")";
        // Each call replaces the line in Macro1!A1, so several calls can follow each other in one
        // workbook and see the state the earlier ones left.
        Macro(L"A1", {line.c_str()});
        return Run(L"Macro1!A1");
    }
};

TEST_F(MacroInformationTest, GetNoteReadsAPartOfTheComment)
{
    // The start counts from 1 and the last argument is a number of characters: from 3 for 2 gives
    // 'cd'. Fractions are cut, so 2.9 and 2.9 act as 2 and 2 and give 'bc'. A start below 1 counts
    // as 1, while a count of zero or less gives an empty text.
    static const struct {
        const wchar_t* call;
        const wchar_t* expected;
    } cases[] = {
        {L"GET.NOTE(Sheet1!A1,3,2)", L"'cd'"},
        {L"GET.NOTE(Sheet1!A1)", L"'abcdef'"},
        {L"GET.NOTE(Sheet1!A1,3)", L"'cdef'"},
        {L"GET.NOTE(Sheet1!A1,6)", L"'f'"},
        {L"GET.NOTE(Sheet1!A1,7)", L"''"},
        {L"GET.NOTE(Sheet1!A1,0,2)", L"'ab'"},
        {L"GET.NOTE(Sheet1!A1,-4,2)", L"'ab'"},
        {L"GET.NOTE(Sheet1!A1,2.9,2.9)", L"'bc'"},
        {L"GET.NOTE(Sheet1!A1,2,0)", L"''"},
        {L"GET.NOTE(Sheet1!A1,2,-3)", L"''"},
        {L"GET.NOTE(Sheet1!A1,2,100)", L"'bcdef'"},
        {L"GET.NOTE(Sheet1!A1:C3,1,1)", L"'a'"},          // the range's first cell
        {L"GET.NOTE(Sheet1!B1)", L"''"},                  // no comment
        {L"GET.NOTE(Sheet2!A1)", L"'other sheet'"},
        {L"GET.NOTE()", L"'active cell'"},                // the active cell of the active sheet
        {L"GET.NOTE(,8)", L"'cell'"},
    };
    Comment(SHEET1, L"A1", L"abcdef");
    Comment(SHEET2, L"A1", L"other sheet");
    Comment(SHEET1, L"C3", L"active cell");
    // Rows and columns count from 0 here, so {2, 2} is C3. The eighth character of "active cell"
    // is the c of "cell", which is where GET.NOTE(,8) starts.
    CurrentWorkbook()->sheets[SHEET1]->grid.activeCell = {2, 2};
    // No reset is needed between these cases, as reading leaves the comments as they are.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.call);
        EXPECT_EQ(c.expected, Returned(c.call));
    }
}

TEST_F(MacroInformationTest, GetNoteCountsAtMostTwoHundredFiftyFiveCharacters)
{
    // The limit applies to a count that is given: 300 is cut to 255, while the call without a
    // count returns all 300 characters.
    Comment(SHEET1, L"A1", std::wstring(300, L'x').c_str());
    EXPECT_EQ(L"'" + std::wstring(255, L'x') + L"'", Returned(L"GET.NOTE(Sheet1!A1,1,300)"));
    EXPECT_EQ(L"'" + std::wstring(300, L'x') + L"'", Returned(L"GET.NOTE(Sheet1!A1)"));
}

TEST_F(MacroInformationTest, GetNoteWithoutATargetCellIsNotAvailable)
{
    // A chart sheet has no active cell to fall back on. Reading then gives #N/A, while writing
    // reports FALSE.
    CurrentWorkbook()->activeSheet = CHART1;
    EXPECT_EQ(L"#N/A", Returned(L"GET.NOTE()"));
    EXPECT_EQ(L"FALSE", Returned(L"NOTE(\"x\")"));
}

TEST_F(MacroInformationTest, NoteReplacesAddsAndRemovesCommentText)
{
    // The arguments are text, cell, start and the number of characters to replace. On "abc", start
    // 2 with 1 drops the b and gives "axyc"; 0 or -5 drops nothing and inserts before the b,
    // "axybc"; 99 stops at the end of the text, "axy".
    static const struct {
        const wchar_t* before;      // A1's comment, NULL for none
        const wchar_t* call;
        const wchar_t* result;
        const wchar_t* after;
    } cases[] = {
        {L"abc", L"NOTE(\"xy\",Sheet1!A1,2,1)", L"TRUE", L"axyc"},
        {L"abc", L"NOTE(\"xy\",Sheet1!A1,2,0)", L"TRUE", L"axybc"},
        {L"abc", L"NOTE(\"xy\",Sheet1!A1,2,-5)", L"TRUE", L"axybc"},
        {L"abc", L"NOTE(\"xy\",Sheet1!A1,2,99)", L"TRUE", L"axy"},
        {L"abc", L"NOTE(\"xy\",Sheet1!A1,9)", L"TRUE", L"abcxy"},        // start past the end appends
        {L"abc", L"NOTE(\"xy\",Sheet1!A1,0,1)", L"TRUE", L"xybc"},
        {L"abc", L"NOTE(\"xy\",Sheet1!A1)", L"TRUE", L"xy"},             // the whole text by default
        {L"abc", L"NOTE(,Sheet1!A1,2,1)", L"TRUE", L"ac"},
        {L"abc", L"NOTE(,Sheet1!A1)", L"TRUE", L"(none)"},               // nothing left removes it
        {L"abc", L"NOTE(\"\",Sheet1!A1,1,3)", L"TRUE", L"(none)"},
        {NULL, L"NOTE(\"new\",Sheet1!A1)", L"TRUE", L"new"},
        {NULL, L"NOTE(\"new\",Sheet1!A1:B2,5,5)", L"TRUE", L"new"},
        {NULL, L"NOTE(,Sheet1!A1)", L"TRUE", L"(none)"},
        {NULL, L"NOTE(\"\",Sheet1!A1)", L"TRUE", L"(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.before ? c.before : L"(none)") << " " << c.call);
        ResetModelState();
        SetUp();
        if (c.before) Comment(SHEET1, L"A1", c.before);
        // Cleared after the comment is made, so that its creation cannot count towards the check
        // below. The flag is expected even when NOTE clears a cell that had no comment.
        CurrentWorkbook()->modified = 0;
        EXPECT_EQ(c.result, Returned(c.call));
        EXPECT_EQ(c.after, CommentOf(SHEET1, L"A1"));
        EXPECT_EQ(1, CurrentWorkbook()->modified);
    }
}

TEST_F(MacroInformationTest, NoteAddingAndRemovingCanBeUndone)
{
    // Nothing that records an undo step may come between NOTE and ExecuteUndo, since a single undo
    // is expected to take back NOTE's change.
    Returned(L"NOTE(\"fresh\",Sheet1!B2)");
    EXPECT_EQ(L"fresh", CommentOf(SHEET1, L"B2"));
    ExecuteUndo();
    EXPECT_EQ(L"(none)", CommentOf(SHEET1, L"B2"));

    // This comment is made without NOTE, so the undo below has to bring back the removed comment
    // with its text.
    Comment(SHEET1, L"C3", L"old");
    Returned(L"NOTE(,Sheet1!C3)");
    EXPECT_EQ(L"(none)", CommentOf(SHEET1, L"C3"));
    ExecuteUndo();
    EXPECT_EQ(L"old", CommentOf(SHEET1, L"C3"));
}

TEST_F(MacroInformationTest, NoteOnAProtectedCellRemovesNothing)
{
    Comment(SHEET1, L"A1", L"kept");
    // Set after the comment exists, so the protection meets NOTE alone; the other view flags are
    // kept.
    CurrentWorkbook()->sheets[SHEET1]->grid.viewFlags |= SVF_PROTECTED;
    EXPECT_EQ(L"FALSE", Returned(L"NOTE(,Sheet1!A1)"));
    EXPECT_EQ(L"kept", CommentOf(SHEET1, L"A1"));
    // The refusal is also shown to the user, in one box.
    EXPECT_EQ(1u, RecordedMessageBoxes().size());
}

TEST_F(MacroInformationTest, NoteOutOfMemoryAddsNothingAndSaysSo)
{
    std::wstring result;
    RunEachAllocationFailing({
        .prepare = [this] {
            // Rebuilding the workbook keeps a comment added by one run from satisfying the check
            // of the next.
            ResetModelState();
            SetUp();
            // Entered here so that act covers the run of the macro and not the entering of its
            // line.
            Macro(L"A1", {L"=RETURN(NOTE(\"new\",Sheet1!A1))"});
        },
        .act = [&result] { result = Run(L"Macro1!A1"); },
        .check =
            [&result](AllocationFailureRun& run) {
                // A comment is added whole with its undo record, or not at
                // all; TRUE only when it was added (a later step of the
                // macro may fail after it).
                run.keeps = true;
                std::wstring comment = CommentOf(SHEET1, L"A1");
                if (result == L"TRUE") {
                    EXPECT_EQ(L"new", comment);
                }
                // Half-made results fail here: a comment without its text reads as "(null)", and
                // one without its undo record fails the type check.
                if (comment != L"(none)") {
                    EXPECT_EQ(L"new", comment);
                    // Guards the index below, which would be -1 on an empty stack.
                    ASSERT_LT(0, UndoStack.count);
                    EXPECT_EQ(UNDO_INSERT_COMMENT, UndoStack.records[UndoStack.count - 1].type);
                }
            },
    });
    // result still holds what the last act gave, so the macro must have succeeded in the end.
    EXPECT_EQ(L"TRUE", result);
    EXPECT_EQ(L"new", CommentOf(SHEET1, L"A1"));
}

TEST_F(MacroInformationTest, ReferencesOfTheWorkbookState)
{
    GridBody* grid = &CurrentWorkbook()->sheets[SHEET1]->grid;
    grid->activeCell = {4, 2};
    // The order is first row, first column, last row, last column, counted from 0, so {3, 1, 6, 3}
    // is B4:D7. The active cell {4, 2} is C5, inside it.
    grid->selection = {3, 1, 6, 3};
    Put(SHEET1, L"C5", L"42");
    Put(SHEET1, L"A1", L"7");
    // The macro stands in row 1, so DEREF of A1:A3 meets A1 and gives 7, while C5:C6 does not
    // reach that row and gives #VALUE!. A returned reference is described by its sheet's index
    // from 0 and its cells, so 0!C5 is on the first sheet; DEREF turns it into the value 42.
    static const struct {
        const wchar_t* expression;
        const wchar_t* expected;
    } cases[] = {
        {L"ACTIVE.CELL()", L"0!C5"},
        {L"SELECTION()", L"0!B4:D7"},
        {L"DEREF(ACTIVE.CELL())", L"42"},
        {L"DEREF(Sheet1!A1:A3)", L"7"},                   // where the column meets the macro's row
        {L"DEREF(Sheet1!C5:C6)", L"#VALUE!"},
        {L"CALLER()", L"#REF!"},
        {L"EVALUATE(\"1+2\")", L"3"},
        {L"EVALUATE(\"   1+2\")", L"3"},
        {L"EVALUATE(\"Sheet1!C5*2\")", L"84"},
        {L"EVALUATE(\"1+\")", L"'1+'"},                    // not one expression: the text back
        {L"EVALUATE(\"(1\")", L"'(1'"},
        {L"REFTEXT(Sheet1!C5:D6)", L"'[Book1]Sheet1!R5C3:R6C4'"},
        {L"REFTEXT(Sheet1!C5,TRUE)", L"'[Book1]Sheet1!$C$5'"},
        {L"TEXTREF(\"Sheet2!R2C3\")", L"1!C2"},
        {L"TEXTREF(\"R2C3:R3C4\")", L"5!C2:D3"},             // on the evaluating sheet
        {L"TEXTREF(\"Sheet2!B3\",TRUE)", L"1!B3"},
        {L"TEXTREF(\"B3\")", L"#REF!"},                      // R1C1 unless a1 is TRUE
        {L"TEXTREF(\"R2C3\",TRUE)", L"#REF!"},
        {L"TEXTREF(\"no such\",TRUE)", L"#REF!"},
        {L"DEREF(TEXTREF(\"Sheet1!C5\",TRUE))", L"42"},
        {L"DEREF(TEXTREF(\"Sheet1!A1\",TRUE))", L"7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.expression);
        EXPECT_EQ(c.expected, Returned(c.expression));
    }
    // With a chart sheet active there is no cell to refer to, and both functions give the number
    // 0, not an error.
    CurrentWorkbook()->activeSheet = CHART1;
    EXPECT_EQ(L"0", Returned(L"ACTIVE.CELL()"));
    EXPECT_EQ(L"0", Returned(L"SELECTION()"));
}

TEST_F(MacroInformationTest, GetObjectDescribesADrawingObject)
{
    // A text box from C2 (a quarter across, half down) to E6, and a plain
    // rectangle, on the first sheet.
    DrawingObject box;
    memset(&box, 0, sizeof box);
    box.type = 6;
    box.placement = 2;
    // Column, offset across, row, offset down, with columns and rows from 0: column 2 and row 1
    // make 'R2C3'. The offset 256 is a quarter of 1024, and 128 is half of 256.
    box.topLeft = {2, 256, 1, 128};
    box.bottomRight = {4, 0, 5, 0};
    ASSERT_EQ(1, DupString(&box.text, L"Hello there"));
    ASSERT_EQ(1, DupString(&box.macro, L"Macro1!$A$5"));
    // The model counts objects from 0 and GET.OBJECT from 1, so the box at index 0 is "1" and the
    // rectangle at index 1 is "2".
    ASSERT_EQ(0, AppendDrawingObject(SHEET1, &box, OBJECT_KEEP_RECT));
    DrawingObject plain;
    memset(&plain, 0, sizeof plain);
    plain.type = 2;
    plain.placement = 0;
    ASSERT_EQ(1, AppendDrawingObject(SHEET1, &plain, OBJECT_KEEP_RECT));
    // Has to come before the expected distances are worked out, as they read GridMetrics.
    UpdateGridMetrics();
    int width = GetColumnWidth(SHEET1, 2);
    // 262144 is 1024 times 256, so the quarter of the column enters without a fraction of its own.
    // MulDiv keeps the product in 64 bits and rounds to the nearest whole number.
    std::wstring across = std::to_wstring(MulDiv(256 * width, GridMetrics.charWidth * 72,
                                                 GridMetrics.pixelsPerInchX * 262144));
    // 5120 is 256 times 20, so the offset 128 gives half the row height divided by 20, rounded.
    std::wstring down = std::to_wstring(MulDiv(128, GetRowHeight(SHEET1, 1), 5120));
    // Attribute 12 takes a start counted from 1 and a length: "Hello there" from 7 is 'there', and
    // from 7 for 3 is 'the'. Start 12 lies just past its 11 characters and gives an empty text.
    static const struct {
        const wchar_t* call;
        std::wstring expected;
    } cases[] = {
        {L"GET.OBJECT(1,\"1\")", L"6"},
        {L"GET.OBJECT(1,2)", L"2"},
        {L"GET.OBJECT(1,\"3\")", L"#VALUE!"},          // past the sheet's objects
        {L"GET.OBJECT(1,\"0\")", L"#VALUE!"},
        {L"GET.OBJECT(1,\"Box\")", L"#VALUE!"},        // not a number
        {L"GET.OBJECT(2,\"1\")", L"FALSE"},
        {L"GET.OBJECT(3,\"2\")", L"1"},
        {L"GET.OBJECT(4,\"1\")", L"'R2C3'"},
        {L"GET.OBJECT(5,\"1\")", across},
        {L"GET.OBJECT(6,\"1\")", down},
        {L"GET.OBJECT(7,\"1\")", L"'R6C5'"},
        {L"GET.OBJECT(8,\"1\")", L"0"},
        {L"GET.OBJECT(10,\"1\")", L"'Macro1!$A$5'"},
        {L"GET.OBJECT(10,\"2\")", L"FALSE"},
        {L"GET.OBJECT(11,\"1\")", L"2"},
        {L"GET.OBJECT(11,\"2\")", L"1"},              // a stored 0 counts as move and size
        {L"GET.OBJECT(12,\"1\")", L"'Hello there'"},
        {L"GET.OBJECT(12,\"1\",7)", L"'there'"},
        {L"GET.OBJECT(12,\"1\",7,3)", L"'the'"},
        {L"GET.OBJECT(12,\"1\",12)", L"''"},
        {L"GET.OBJECT(12,\"2\")", L"#VALUE!"},        // a rectangle holds no text
        {L"GET.OBJECT(13,\"1\")", L"#VALUE!"},
        {L"GET.OBJECT(1)", L"#VALUE!"},                 // nothing selected
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.call);
        EXPECT_EQ(c.expected, Returned(c.call));
    }
    // Also an index from 0, so 1 selects the rectangle, whose type is 2. A call without an object
    // number falls back on this selection.
    CurrentWorkbook()->sheets[SHEET1]->grid.selectedObject = 1;
    EXPECT_EQ(L"2", Returned(L"GET.OBJECT(1)"));
    // Object numbers are looked up on the active sheet, and nothing was added to the second one.
    CurrentWorkbook()->activeSheet = SHEET2;
    EXPECT_EQ(L"#VALUE!", Returned(L"GET.OBJECT(1,\"1\")"));
}

TEST_F(MacroInformationTest, CallerOfACustomFunctionIsItsCell)
{
    // The name refers to the macro's first cell, which lets a worksheet formula call the macro as
    // a function.
    AddName(L"Where", L"=Macro1!$A$1");
    Macro(L"A1", {L"=RETURN(REFTEXT(CALLER(),TRUE))"});
    // CALLER gives the cell whose formula called the macro, here D4, and REFTEXT with TRUE writes
    // it in A1 style. The same function gives #REF! when Run starts the macro directly.
    EXPECT_EQ(L"'[Book1]Sheet1!$D$4'", Compute(L"=Where()", L"D4"));
}

}  // namespace
