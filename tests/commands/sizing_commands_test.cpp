// Row and column sizing on the model: heights, widths, hiding and the
// standard width with their undo records and undo, the whole-sheet height,
// the numbers the sizing dialogs open with and accept, column autofit, and
// the commands doing nothing where the menu greys them.
#include "commands/commands.h"
#include "resources/resource_ids.h"
#include "tests/workbook/block_test_support.h"

#include <functional>

namespace {

class SizingTest : public BlockTest {
protected:
    void TearDown() override
    {
        // Records on the global undo stack would otherwise be left over when the test ends, so
        // they go before the base fixture is taken down.
        FreeUndoStack();
        BlockTest::TearDown();
    }

    // Without an active cell the first cell of the range is used. Nothing checks that a given one
    // lies inside the selection, so the caller has to see to that.
    static void Select(const wchar_t* range, const wchar_t* active = NULL)
    {
        Grid()->selection = R(range);
        CellRange at = R(active ? active : range);
        Grid()->activeCell = {at.firstRow, at.firstColumn};
    }

    // Rows 1 to 4 and columns A to D as "height/width", "h" after a hidden one,
    // with the sheet's defaults and its size flags.
    static std::wstring Sizes()
    {
        std::wstring text;
        for (int row = 0; row < 4; row++) {
            RowInfo info;
            GetRowInfo(&Grid()->rows, row, &info);
            text += std::to_wstring(GetRowHeight(SHEET1, row)) + ((info.flags & ROW_HIDDEN) ? L"h " : L" ");
        }
        text += L"|";
        for (int column = 0; column < 4; column++) {
            ColumnInfo info;
            GetColumnInfo(&Grid()->columns, column, &info);
            text +=
                L" " + std::to_wstring(GetColumnWidth(SHEET1, column)) + ((info.flags & COLUMN_HIDDEN) ? L"h" : L"");
        }
        text += L" | " + std::to_wstring(DefaultRowHeight(Grid())) + L" " +
                std::to_wstring(DefaultColumnWidth(Grid())) + L" " + std::to_wstring(Grid()->viewFlags & 0x07);
        return text;
    }

    static std::wstring TopUndoName()
    {
        return UndoStack.count ? GetUndoTypeName(UndoStack.records[UndoStack.count - 1].type) : L"(none)";
    }

    // Row 2 at 20 points, row 3 hidden, column B 12 characters, column C hidden.
    static void Prepare()
    {
        GridBody* grid = Grid();
        grid->viewFlags = (grid->viewFlags & ~0x07u) | SVF_STANDARD_WIDTH | SVF_STANDARD_HEIGHT;
        ASSERT_EQ(1, PutRowInfo(&grid->rows, 1, ROW_SET_BY_HAND, 400));
        ASSERT_EQ(1, PutRowInfo(&grid->rows, 2, ROW_DEFAULT_HEIGHT | ROW_HIDDEN, 0));
        ASSERT_EQ(1, SetColumnInfo(&grid->columns, 1, 0, 3072, 15));
        ASSERT_EQ(1, SetColumnInfo(&grid->columns, 2, COLUMN_DEFAULT_WIDTH | COLUMN_HIDDEN, 0, 15));
    }
};

TEST_F(SizingTest, EachEngineSizesOrHidesAndUndoGivesTheSizesBack)
{
    struct Case {
        const char* name;
        std::function<void()> act;
        const wchar_t* sizes;
        const wchar_t* undoName;  // NULL: no record
    };
    // The sizes come from the units: 12.75*20 = 255, 30*20 = 600, 409*20 = 8180, 8.43*256 =
    // 2158.08 cut to 2158, and 10.5*256 = 2688. A height for the whole sheet also replaces row 2's
    // own 400, whereas a new standard width leaves column B at its own 3072. Size 0 counts as
    // hiding and takes that undo name, except for the standard width.
    static const Case cases[] = {
        {"height of two rows, the hidden one shown",
         [] {
             SheetRange r = On(SHEET1, L"A2:A3");
             SetRowHeight(&r, 12.75);
         },
         L"255 255 255 255 | 2048 3072 0h 2048 | 255 2048 3", L"행 높이"},
        {"height 0 hides",
         [] {
             SheetRange r = On(SHEET1, L"A1:B2");
             SetRowHeight(&r, 0);
         },
         L"0h 0h 0h 255 | 2048 3072 0h 2048 | 255 2048 3", L"행 숨기기"},
        {"height of every row: a new default, hidden rows stay hidden",
         [] {
             SheetRange r = On(SHEET1, L"A1:IV65536");
             SetRowHeight(&r, 30);
         },
         L"600 600 0h 600 | 2048 3072 0h 2048 | 600 2048 5", L"행 높이"},
        {"height of whole columns is every row",
         [] {
             SheetRange r = On(SHEET1, L"B1:B65536");
             SetRowHeight(&r, 409);
         },
         L"8180 8180 0h 8180 | 2048 3072 0h 2048 | 8180 2048 5", L"행 높이"},
        {"hide rows",
         [] {
             SheetRange r = On(SHEET1, L"A4:A4");
             HideRows(&r);
         },
         L"255 400 0h 0h | 2048 3072 0h 2048 | 255 2048 3", L"행 숨기기"},
        {"width of three columns, the hidden one shown",
         [] {
             SheetRange r = On(SHEET1, L"B5:D5");
             SetColumnWidth(&r, 8.43);
         },
         L"255 400 0h 255 | 2048 2158 2158 2158 | 255 2048 3", L"열 너비"},
        {"width 0 hides",
         [] {
             SheetRange r = On(SHEET1, L"A1:B1");
             SetColumnWidth(&r, 0);
         },
         L"255 400 0h 255 | 0h 0h 0h 2048 | 255 2048 3", L"열 숨기기"},
        {"hide columns keeps their widths for later",
         [] {
             SheetRange r = On(SHEET1, L"B1:B1");
             HideColumns(&r);
         },
         L"255 400 0h 255 | 2048 0h 0h 2048 | 255 2048 3", L"열 숨기기"},
        {"unhide columns",
         [] {
             SheetRange r = On(SHEET1, L"A1:D1");
             UnhideColumns(&r);
         },
         L"255 400 0h 255 | 2048 3072 2048 2048 | 255 2048 3", L"열 숨기기 취소"},
        {"standard width", [] { SetStandardWidth(SHEET1, 10.5); }, L"255 400 0h 255 | 2688 3072 0h 2688 | 255 2688 2",
         L"표준 너비"},
        {"standard width 0", [] { SetStandardWidth(SHEET1, 0); }, L"255 400 0h 255 | 0 3072 0h 0 | 255 0 2",
         L"표준 너비"},
        {"standard width beyond 255 is ignored", [] { SetStandardWidth(SHEET1, 255.5); },
         L"255 400 0h 255 | 2048 3072 0h 2048 | 255 2048 3", NULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeUndoStack();
        Prepare();
        const std::wstring before = Sizes();
        // Cleared so that the check below shows this command marking the workbook as changed.
        CurrentWorkbook()->modified = 0;
        c.act();
        EXPECT_EQ(c.sizes, Sizes());
        if (!c.undoName) {
            // An ignored value must leave no record behind, and the sizes compared above are those
            // of the start.
            EXPECT_EQ(0, UndoStack.count);
            continue;
        }
        EXPECT_EQ(1, CurrentWorkbook()->modified);
        // One command makes one record however many rows or columns it covers, so a single undo is
        // enough.
        ASSERT_EQ(1, UndoStack.count);
        EXPECT_EQ(c.undoName, TopUndoName());
        ExecuteUndo();
        EXPECT_EQ(before, Sizes());
    }
}

TEST_F(SizingTest, UnhideColumnsMakesNoRecordsAndHidingKeepsTheWidth)
{
    Prepare();
    SheetRange all = On(SHEET1, L"A1:IV1");
    UnhideColumns(&all);
    // Prepare made records for columns B and C. Unhiding over all 256 columns must not add records
    // for the other ones.
    EXPECT_EQ(2, Grid()->columns.count) << "only existing records change";
    SheetRange b = On(SHEET1, L"B1:B1");
    HideColumns(&b);
    UnhideColumns(&b);
    // Hiding leaves the 3072 in the record and merely marks it hidden; otherwise the column would
    // come back at some other width.
    EXPECT_EQ(3072, GetColumnWidth(SHEET1, 1));
}

TEST_F(SizingTest, TheDialogsOpenWithTheSelectionsCommonSize)
{
    struct Case {
        const char* name;
        SizingDialogKind kind;
        const wchar_t* selection;
        const wchar_t* active;
        const wchar_t* preset;
    };
    // The preset is empty as soon as the selected sizes differ, and a hidden row differs from a
    // shown one even where both hold 300. Alone, a hidden row reads 0. Numbers are rounded to two
    // decimals without trailing zeros: 2158/256 = 8.4297 gives 8.43, 36681/256 = 143.285 gives
    // 143.29, and 300/20 gives 15.
    static const Case cases[] = {
        {"rows of one height", SIZING_ROW_HEIGHT, L"A1:A1", L"A1", L"12.75"},
        {"rows of 15 and 20 points", SIZING_ROW_HEIGHT, L"A4:A6", L"A4", L""},
        {"rows all of 15 points", SIZING_ROW_HEIGHT, L"A6:A7", L"A6", L"15"},
        {"a hidden row among them", SIZING_ROW_HEIGHT, L"A7:A8", L"A7", L""},
        {"a hidden active row alone", SIZING_ROW_HEIGHT, L"A8:A8", L"A8", L"0"},
        {"the standard column width", SIZING_COLUMN_WIDTH, L"A1:A1", L"A1", L"8"},
        {"columns of one width", SIZING_COLUMN_WIDTH, L"B1:C3", L"C2", L"8.43"},
        {"columns of two widths", SIZING_COLUMN_WIDTH, L"A1:C1", L"B1", L""},
        {"a wide column", SIZING_COLUMN_WIDTH, L"D1:D1", L"D1", L"143.29"},
        {"the built-in standard width", SIZING_STANDARD_WIDTH, L"D1:D1", L"D1", L"8"},
    };
    GridBody* grid = Grid();
    ASSERT_EQ(1, PutRowInfo(&grid->rows, 0, ROW_SET_BY_HAND, 255));
    ASSERT_EQ(1, PutRowInfo(&grid->rows, 3, ROW_SET_BY_HAND, 300));
    ASSERT_EQ(1, PutRowInfo(&grid->rows, 4, ROW_SET_BY_HAND, 400));
    ASSERT_EQ(1, PutRowInfo(&grid->rows, 5, ROW_SET_BY_HAND, 300));
    ASSERT_EQ(1, PutRowInfo(&grid->rows, 6, ROW_SET_BY_HAND, 300));
    ASSERT_EQ(1, PutRowInfo(&grid->rows, 7, ROW_SET_BY_HAND | ROW_HIDDEN, 300));
    ASSERT_EQ(1, SetColumnInfo(&grid->columns, 1, 0, 2158, 15));
    ASSERT_EQ(1, SetColumnInfo(&grid->columns, 2, 0, 2158, 15));
    ASSERT_EQ(1, SetColumnInfo(&grid->columns, 3, 0, 36681, 15));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.selection, c.active);
        // Starts with a text so that an empty preset must really be written and cannot pass as an
        // untouched buffer.
        WCHAR text[32] = L"x";
        FormatSizingPreset(c.kind, text, 32);
        EXPECT_STREQ(c.preset, text);
    }
    // With the flag cleared the width stored in the sheet counts: (2560+64)/256 = 10.25.
    grid->viewFlags &= ~(uint32_t)SVF_STANDARD_WIDTH;
    grid->defaultColumnWidth = 2560 + 64;
    WCHAR text[32];
    FormatSizingPreset(SIZING_STANDARD_WIDTH, text, 32);
    EXPECT_STREQ(L"10.25", text) << "the sheet's own standard width";
}

TEST_F(SizingTest, TheDialogsAcceptNumbersWithinTheirRanges)
{
    struct Case {
        SizingDialogKind kind;
        const wchar_t* text;
        int accepted;
        double value;
    };
    // The upper limits belong to the range, 409 for heights and 255 for widths, and so does 0 for
    // a height. Empty text and letters are refused, and a number with an exponent is read as one,
    // so 1e2 is 100.
    static const Case cases[] = {
        {SIZING_ROW_HEIGHT, L"409", 1, 409},     {SIZING_ROW_HEIGHT, L"409.5", 0, 0},
        {SIZING_ROW_HEIGHT, L"0", 1, 0},         {SIZING_ROW_HEIGHT, L"12.75", 1, 12.75},
        {SIZING_ROW_HEIGHT, L"-1", 0, 0},        {SIZING_ROW_HEIGHT, L"", 0, 0},
        {SIZING_ROW_HEIGHT, L"abc", 0, 0},       {SIZING_ROW_HEIGHT, L"1e2", 1, 100},
        {SIZING_COLUMN_WIDTH, L"255", 1, 255},   {SIZING_COLUMN_WIDTH, L"255.01", 0, 0},
        {SIZING_COLUMN_WIDTH, L"300", 0, 0},     {SIZING_COLUMN_WIDTH, L"8.43", 1, 8.43},
        {SIZING_STANDARD_WIDTH, L"255", 1, 255}, {SIZING_STANDARD_WIDTH, L"256", 0, 0},
    };
    for (const Case& c : cases) {
        // Copies the wide characters one by one into a narrow string, which is enough because the
        // texts in the table are plain ASCII.
        SCOPED_TRACE(testing::Message() << c.kind << " \"" << std::string(c.text, c.text + wcslen(c.text)) << "\"");
        // A value no accepted case has, so a call that returns 1 without storing a number is
        // noticed.
        double value = -7;
        EXPECT_EQ(c.accepted, ReadSizingEntry(c.kind, c.text, &value));
        if (c.accepted) {
            EXPECT_DOUBLE_EQ(c.value, value);
        }
    }
}

TEST_F(SizingTest, AutoFitWidthIsTheTextOneCharacterWider)
{
    struct Case {
        int extent, charWidth, width;
    };
    // The widths fit three extra pixels on the text, turned into 256ths of a character:
    // (1000+3)*256/7 = 36681.1, (4+3)*256/7 = 256 and (0+3)*256/8 = 96. The result is held at
    // 255*256 = 65280, and a character width of 0 gives 0 instead of a division by zero.
    static const Case cases[] = {
        {1000, 7, 36681},                                // 143.29 characters
        {4, 7, 256},      {0, 8, 96}, {5000, 7, 65280},  // 255 characters at most
        {100, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.extent << " px at " << c.charWidth);
        EXPECT_EQ(c.width, ColumnWidthForTextExtent(c.extent, c.charWidth));
    }
}

TEST_F(SizingTest, AutoFitMeasuresTheShownTextAndSkipsWideMergedAreas)
{
    Put(SHEET1, L"A1", L"ab");
    Put(SHEET1, L"A3", L"a much longer text than the other");
    Put(SHEET1, L"B2", L"a much longer text than the other");
    Put(SHEET1, L"C1", L"=1+1+1+1+1+1+1+1+1+1+1+1");
    Put(SHEET1, L"D1", L"merged over two columns and wide");
    AddMerged(SHEET1, L"D1:E1");
    ASSERT_EQ(1, SetColumnInfo(&Grid()->columns, 1, COLUMN_DEFAULT_WIDTH | COLUMN_HIDDEN, 0, 15));
    ASSERT_EQ(1, SetColumnInfo(&Grid()->columns, 3, 0, 1000, 15));
    // Row 3 is left out on purpose, so the long text in A3 must not widen column A. Column F is in
    // the range but has no text.
    SheetRange topRows = On(SHEET1, L"A1:F2");
    AutoFitColumns(&topRows, COLUMNS_PUSH_UNDO);
    int a = GetColumnWidth(SHEET1, 0), b = GetColumnWidth(SHEET1, 1), c = GetColumnWidth(SHEET1, 2);
    // The exact widths depend on the font being measured, so the checks use bounds and compare
    // columns with each other.
    EXPECT_GT(a, 256) << "two letters and the margin";
    EXPECT_LT(a, 1024) << "row 3 lies outside the range";
    EXPECT_GT(b, 4 * a) << "the hidden column is shown at its text's width";
    EXPECT_LT(c, a + 256) << "the value 12, not the formula";
    EXPECT_EQ(1000, GetColumnWidth(SHEET1, 3)) << "a merged area over two columns is not measured";
    EXPECT_EQ(2048, GetColumnWidth(SHEET1, 5)) << "an empty column keeps its width";
    EXPECT_EQ(L"열 너비", TopUndoName());

    Grid()->viewFlags |= SVF_SHOW_FORMULAS;
    SheetRange formula = On(SHEET1, L"C1:C1");
    AutoFitColumns(&formula, COLUMNS_NO_UNDO);
    EXPECT_GT(GetColumnWidth(SHEET1, 2), 3 * c) << "formulas shown: the entered text";
    // The second autofit ran without a record, so the one on the stack is still that of the first,
    // and the undo below returns to the widths before both.
    EXPECT_EQ(1, UndoStack.count);
    Grid()->viewFlags &= ~(uint32_t)SVF_SHOW_FORMULAS;

    ExecuteUndo();
    EXPECT_EQ(0, GetColumnWidth(SHEET1, 1)) << "undo hides the column again";
    EXPECT_EQ(1000, GetColumnWidth(SHEET1, 3));
}

TEST_F(SizingTest, CommandsDoNothingWhereTheMenuGreysThem)
{
    struct Case {
        const char* name;
        std::function<void(GridBody*)> setUp;
    };
    static const Case cases[] = {
        {"protected sheet", [](GridBody* grid) { grid->viewFlags |= SVF_PROTECTED; }},
        {"object selected",
         [](GridBody* grid) {
             ASSERT_LE(0, AppendAnchoredObject(SHEET1, OT_RECTANGLE, 2, {1, 0, 1, 0}, {3, 0, 3, 0}));
             grid->selectedObject = 0;
         }},
    };
    // The six commands are run one after the other on the same state, so a single one that acts
    // shows up in the sizes or on the undo stack.
    static void (*const commands[])(WPARAM) = {CmdRowAutoFit,    CmdHideRows,    CmdUnhideRows,
                                               CmdColumnAutoFit, CmdHideColumns, CmdUnhideColumns};
    // Far wider than column B's 12 characters, so an autofit that did run would change the width.
    Put(SHEET1, L"B2", L"a long text that autofit would measure");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hidden and unusual sizes are needed here: on a sheet of default sizes, unhiding would
        // change nothing and the test could not tell.
        Prepare();
        c.setUp(Grid());
        // The whole sheet is selected, so a command that acted would reach the four rows and
        // columns that Sizes describes.
        Select(L"A1:IV65536", L"B2");
        const std::wstring before = Sizes();
        for (auto command : commands) command(0);
        EXPECT_EQ(before, Sizes());
        EXPECT_EQ(0, UndoStack.count);
        // Both conditions are lifted, whichever the case had set, so the next case meets its own
        // alone. A selectedObject of -1 means that no object is selected.
        Grid()->viewFlags &= ~(uint32_t)SVF_PROTECTED;
        Grid()->selectedObject = -1;
    }
    Select(L"A1:IV65536", L"B2");
    // The counterpart to the cases: with the same selection and neither condition set, the command
    // does hide column B, so the unchanged sizes above were due to the conditions.
    CmdHideColumns(0);
    EXPECT_EQ(0, GetColumnWidth(SHEET1, 1)) << "and act on an unprotected sheet";
}

}  // namespace
