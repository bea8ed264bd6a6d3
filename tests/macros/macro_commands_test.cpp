// Macro commands against the menu commands: each command run by a macro
// leaves the sheet, and the undo stack, as its menu command (or the engine
// the menu's dialog runs) leaves it; commands are refused off a grid sheet
// and on a protected one as the menu refuses them, with FALSE and nothing
// changed; sheet and selection commands by name and by reference.
#include "commands/commands.h"
#include "macros/macros.h"
#include "resources/resource_ids.h"
#include "tests/common/file_support.h"
#include "tests/workbook/block_test_support.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Runs macro commands from the macro sheet and compares what they leave behind with the menu
// command or the engine behind its dialog. RunCommand writes one line into Macro1, runs it and
// reads the command's result from its cell; State turns the first sheet, its formats and the undo
// stack into text, so two runs can be compared as strings. The tests share global state (the
// current workbook, the undo stack, SortSettings, the recorded message boxes), so most loops call
// ResetModelState and SetUp for each case, and snapshots must be taken before the next reset.
class MacroCommandTest : public BlockTest {
protected:
    void TearDown() override
    {
        // The stack is global and State() reports its depth, so it is emptied here rather than
        // carried on to the next test.
        FreeUndoStack();
        BlockTest::TearDown();
    }

    // Runs the line as a one-command macro on the macro sheet, the active
    // sheet being whatever it is, and describes its result.
    static std::wstring RunCommand(const wchar_t* line)
    {
        // Overwrites A1:A2 of the sheet at index MACRO1, so the macro sheet must still be at that
        // index when this is called. After a command that deletes a sheet before it, a second call
        // would write to the wrong sheet.
        PutColumn(MACRO1, L"A1", {line, L"=RETURN()"});
        EvalContext context = Context(MACRO1, 0, 0);
        CellValue caller = {};
        caller.type = VAL_ERROR;
        // No cell calls this macro, so the caller is passed as the error value #REF!.
        caller.error = ERR_REF;
        CellValue result = {};
        int ran = RunMacro(NULL, 0, &result, L"Macro1!$A$1", &context, &caller, MACRO_STARTED_BY_USER);
        // The macro's own result is only released. What the command returned is read from the cell
        // that holds it, and the "not run: " prefix makes any comparison fail when RunMacro gives
        // 0.
        FreeCellValue(&result);
        // A sheet deleted before the macro sheet moves it down.
        return (ran ? L"" : L"not run: ") + ValueAt(FindSheetByName(L"Macro1"), L"A1");
    }

    // The starting sheet of the mapping cases: numbers, a formula, texts
    // and a comment-free block in A1:C4 of the first sheet.
    static void PutBlock()
    {
        EnterRows(0, 0, {{L"3", L"=A1*2", L"pear"}, {L"1", L"", L"apple"}, {L"2", L"7", L"fig"}, {L"5", L"", L""}});
    }

    // What the format of the cell is made of: its number format code, its
    // font and the fields of its XF record.
    static std::wstring FormatOf(const Cell* cell)
    {
        const Workbook* book = CurrentWorkbook();
        const XfRecord& xf = book->xfs[cell->format];
        // A font index past the end of the font table falls back to font 0, so the lookup stays
        // inside the array.
        const FontRecord& font = book->fonts[xf.font < book->fontCount ? xf.font : 0];
        std::wstring text = L" [" + std::wstring(GetXfFormatCode(cell->format)) + L"] font " + font.face + L" " +
                            std::to_wstring(font.height) + L" " + std::to_wstring(font.style) + L" " +
                            std::to_wstring(font.colour) + L" " + std::to_wstring(font.weight) + L" " +
                            std::to_wstring(font.underline) + L" xf " + std::to_wstring(xf.flags);
        // Walks the XF record byte by byte from horizontalAlign to rightColour inclusive, so it
        // depends on the order in which the record declares its fields. A field added between the
        // two joins the comparison by itself; one added outside them is not compared. Describing
        // the contents instead of the XF index lets two runs match even if they number their
        // formats differently.
        const uint8_t* bytes = &xf.horizontalAlign;
        for (const uint8_t* b = bytes; b <= &xf.rightColour; b++) text += L" " + std::to_wstring(*b);
        return text;
    }

    // The first sheet with the formats of its cells, and the undo stack's
    // depth and top kind.
    static std::wstring State()
    {
        // The count is read first because the top record exists only when it is above zero. An
        // empty stack prints its depth and no type.
        int count = UndoStack.count;
        std::wstring text = SnapshotWithoutRows(SHEET1) + L"undo " + std::to_wstring(count);
        if (count > 0) text += L" type " + std::to_wstring(UndoStack.records[count - 1].type);
        const GridBody* grid = Grid(SHEET1);
        text += L"\nstandard width " + std::to_wstring(grid->defaultColumnWidth);
        // Goes through the stored cells in the order the grid holds them, so two states are equal
        // only if their cells are also stored in the same order.
        for (int i = 0; i < grid->cells.count; i++) {
            const Cell* cell = (const Cell*)grid->cells.items[i];
            text += L"\n" + DescribeCellPosition(cell->row, cell->column) + FormatOf(cell);
        }
        return text;
    }

    // The workbook saved at the path, read back: its sheets' names and kinds,
    // and every worksheet but the macro sheet's contents.
    static std::wstring SavedWorkbook(const std::wstring& path)
    {
        // The opened file becomes the current workbook, and the description below is of that one,
        // not of the workbook that was saved.
        EXPECT_EQ(1, OpenWorkbookFile(path.c_str(), RECENT_FILE_KEEP));
        const Workbook* book = CurrentWorkbook();
        std::wstring text;
        for (int i = 0; i < book->sheetCount; i++) {
            const Sheet* sheet = book->sheets[i];
            text += L"sheet " + std::wstring(sheet->name) + L" kind " + std::to_wstring(sheet->kind) + L"\n";
            // Macro sheets are listed by name and kind only. After a run their cells hold the
            // results of the commands, which the workbook made by hand does not have.
            if (sheet->kind == SK_WORKSHEET) text += SnapshotWithoutRows(i);
        }
        return text;
    }
};

// Looks the code up in, or adds it to, the current workbook. It therefore has to be called after
// the reset of a case, which is why the tables hold functions to run and not ready-made changes.
static FormatChange NumberFormatChange(const wchar_t* code)
{
    FormatChange change = {};
    change.numberFormat = {1, FindOrAddNumberFormat(code)};
    return change;
}

// The leading 1 marks the edge as part of the change, so style 0 is a value to apply and not an
// edge left alone; the BORDER(0,2) case relies on this.
static void SetEdge(FormatChange* change, int edge, int style, int colour)
{
    change->edges[edge] = {1, style, (uint8_t)colour};
}

// The change each format command stands for, as the Format Cells sheet
// would build it.
static FormatChange OuterEdges(int style, int colour)
{
    FormatChange change = {};
    for (int edge : {FORMAT_EDGE_TOP, FORMAT_EDGE_LEFT, FORMAT_EDGE_BOTTOM, FORMAT_EDGE_RIGHT})
        SetEdge(&change, edge, style, colour);
    return change;
}

// Takes the change by value so that the result of a helper can be passed straight in, where
// ApplyFormatChange wants an address.
static void Apply(FormatChange change)
{
    ApplyFormatChange(&change);
}

TEST_F(MacroCommandTest, EachCommandLeavesTheSheetAsItsMenuCommandDoes)
{
    // An empty menu function means that the command must answer TRUE and change nothing, as
    // CLEAR(9) and STANDARD.WIDTH() do. Colour numbers in the macro lines are 7 below the stored
    // index: 3 is stored as 10, 4 as 11 and 5 as 12.
    static const struct {
        const wchar_t* selection;
        const wchar_t* line;
        std::function<void()> menu;
    } cases[] = {
        {L"A1:A4", L"=FILL.DOWN()", [] { CmdFillDown(0); }},
        {L"A1:C1", L"=FILL.RIGHT()", [] { CmdFillRight(0); }},
        {L"A1:A4", L"=FILL.UP()", [] { CmdFillUp(0); }},
        {L"A3:C3", L"=FILL.LEFT()", [] { CmdFillLeft(0); }},
        {L"A1:B2", L"=CLEAR(1)", [] { CmdClearAll(0); }},
        {L"A1:B2", L"=CLEAR(2)", [] { CmdClearFormats(0); }},
        {L"A1:B2", L"=CLEAR()", [] { CmdClearContents(0); }},
        {L"A1:B2", L"=CLEAR(9)", [] {}},
        {L"A1:A3", L"=FORMAT.NUMBER(\"0.00\")", [] { Apply(NumberFormatChange(L"0.00")); }},
        {L"A1:A3", L"=FORMAT.NUMBER(\"General\")", [] { Apply(NumberFormatChange(L"General")); }},
        {L"A1:B2", L"=ALIGNMENT(3,TRUE,2)", [] {
             // The macro's alignment numbers are one above the stored ones: horizontal 3 becomes 2
             // and vertical 2 becomes 1. Out of range, as with 9 and 6 in the next case, they
             // change nothing.
             FormatChange change = {};
             change.horizontal = {1, 2};
             change.wrap = {1, 1};
             change.vertical = {1, 1};
             Apply(change);
         }},
        {L"A1:B2", L"=ALIGNMENT(9,,6)", [] {}},
        {L"A1", L"=FONT.PROPERTIES(\"Arial\",\"굵게 기울임꼴\",12,TRUE,,,,,1,3)", [] {
             // The style text means bold italic and sets both flags. The size is given in points
             // and stored in twentieths, so 12 becomes 240, and colour 3 becomes index 10.
             FormatChange change = {};
             change.faceSet = 1;
             change.face = L"Arial";
             change.bold = {1, 1};
             change.italic = {1, 1};
             change.height = {1, 240};
             change.strikeOut = {1, 1};
             change.underline = {1, 1};
             change.colour = {1, 10};
             Apply(change);
         }},
        {L"A1", L"=FONT.PROPERTIES(,\"보통\",,,,,,,0,0)", [] {
             // The style text means regular, which sets bold and italic to 0 instead of leaving
             // them alone. The omitted face and size are not part of the change, and colour 0
             // becomes 0x7FFF, not an index counted from 7.
             FormatChange change = {};
             change.bold = {1, 0};
             change.italic = {1, 0};
             change.underline = {1, 0};
             change.colour = {1, 0x7FFF};
             Apply(change);
         }},
        {L"A1:B2", L"=PATTERNS(1,3,5)", [] {
             // Both colours are given, so they are stored as 3 + 7 = 10 and 5 + 7 = 12.
             FormatChange change = {};
             change.pattern = {1, 1};
             change.patternColour = {1, 10};
             change.background = {1, 12};
             change.colourSwap = 1;
             Apply(change);
         }},
        {L"A1:B2", L"=PATTERNS(19,0,57)", [] {
             // Pattern 19, colour 0 and colour 57 are each left out of the change, which is then
             // applied with colourSwap alone.
             FormatChange change = {};
             change.colourSwap = 1;
             Apply(change);
         }},
        {L"A1:B2", L"=CELL.PROTECTION(FALSE,TRUE)", [] {
             // FALSE is a given value and clears the lock; an omitted argument would be a
             // different case.
             FormatChange change = {};
             change.locked = {1, 0};
             change.hidden = {1, 1};
             Apply(change);
         }},
        {L"B2", L"=BORDER(1)", [] { Apply(OuterEdges(1, 64)); }},
        {L"B2", L"=BORDER(,,,,,,3)", [] { Apply(OuterEdges(1, 10)); }},
        {L"A1:B3", L"=BORDER(0,2)", [] {
             // The left edge and the inside verticals, then the outline over the outer edges.
             FormatChange change = OuterEdges(0, 64);
             SetEdge(&change, FORMAT_EDGE_INSIDE_VERTICAL, 2, 64);
             Apply(change);
         }},
        {L"A1:A3", L"=BORDER(,,,5,,,,,,4)", [] {
             // One column wide: the top brings the inside horizontals, no verticals.
             FormatChange change = {};
             // The fourth argument is the top edge's style and the tenth its colour, 4 + 7 = 11.
             SetEdge(&change, FORMAT_EDGE_TOP, 5, 11);
             SetEdge(&change, FORMAT_EDGE_INSIDE_HORIZONTAL, 5, 11);
             Apply(change);
         }},
        {L"A1:C4", L"=SORT(1,,2)", [] {
             // Takes the range from the selection, so the cells must be selected first.
             // SortSettings is global and keeps the values of an earlier sort, so each field that
             // matters is set. With no key given the first column, 0, is used; -1 marks an unused
             // key, and order 2 is descending, hence ascending[0] = 0.
             SetSortRangeFromSelection();
             SortSettings.options = 0;
             SortSettings.keys[0] = 0, SortSettings.keys[1] = -1, SortSettings.keys[2] = -1;
             SortSettings.ascending[0] = 0, SortSettings.ascending[1] = 1, SortSettings.ascending[2] = 1;
             SortRange();
         }},
        {L"A1:C4", L"=SORT(1,Sheet1!C1,1,,,,,1)", [] {
             // Keys count columns from zero, so C1 gives 2. The 1 in the eighth argument says that
             // the first row is a header, which becomes SORT_HEADER.
             SetSortRangeFromSelection();
             SortSettings.options = SORT_HEADER;
             SortSettings.keys[0] = 2, SortSettings.keys[1] = -1, SortSettings.keys[2] = -1;
             SortSettings.ascending[0] = 1, SortSettings.ascending[1] = 1, SortSettings.ascending[2] = 1;
             SortRange();
         }},
        {L"A2:B3", L"=INSERT(2)", [] {
             // Calls what the dialog runs, with no dialog window. The second argument is 1 to
             // insert and 0 to delete.
             SheetRange range = On(SHEET1, L"A2:B3");
             ApplyInsertDeleteChoice(NULL, 1, IDC_SHIFT_ALONG, &range);
         }},
        {L"A2:B3", L"=INSERT(1)", [] {
             SheetRange range = On(SHEET1, L"A2:B3");
             ApplyInsertDeleteChoice(NULL, 1, IDC_SHIFT_ACROSS, &range);
         }},
        {L"A2:B3", L"=INSERT(3)", [] { CmdInsertRows(0); }},
        {L"A2:B2", L"=EDIT.DELETE(1)", [] {
             // The shift choice matters for part of a row or column only. On the whole rows A2:IV3
             // and the whole column B1:B65536 below, the command must match plain CmdDelete.
             SheetRange range = On(SHEET1, L"A2:B2");
             ApplyInsertDeleteChoice(NULL, 0, IDC_SHIFT_ACROSS, &range);
         }},
        {L"A2:B2", L"=EDIT.DELETE(7)", [] {
             // 7 is not one of the choices and gives the same result as shifting along.
             SheetRange range = On(SHEET1, L"A2:B2");
             ApplyInsertDeleteChoice(NULL, 0, IDC_SHIFT_ALONG, &range);
         }},
        {L"A2:IV3", L"=EDIT.DELETE(1)", [] { CmdDelete(0); }},
        {L"B1:B65536", L"=EDIT.DELETE()", [] { CmdDelete(0); }},
        {L"B1:B65536", L"=INSERT(4)", [] { CmdInsertColumns(0); }},
        {L"A1", L"=STANDARD.WIDTH(12.5)", [] { SetStandardWidth(SHEET1, 12.5); }},
        {L"A1", L"=STANDARD.WIDTH()", [] {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.line) << " on " << std::wstring(c.selection));
        // SetUp is called by hand to build a fresh workbook for each half of the case, so nothing
        // the menu command did reaches the macro's run.
        ResetModelState();
        SetUp();
        PutBlock();
        SelectCells(c.selection);
        c.menu();
        // Must be taken before the second reset, which discards the workbook it describes. No
        // macro text has been written on this side, so the writing done by RunCommand must not
        // touch the first sheet or the undo stack, or the two states would differ.
        std::wstring byMenu = State();

        ResetModelState();
        SetUp();
        PutBlock();
        SelectCells(c.selection);
        EXPECT_EQ(L"TRUE", RunCommand(c.line));
        EXPECT_EQ(byMenu, State());
    }
}

TEST_F(MacroCommandTest, ClipboardCommandsCopyAndPasteAsTheMenuDoes)
{
    // COPY and CUT with a destination stand for four menu steps: select the source, copy or cut,
    // select the destination, paste. COPY() alone must leave the same state as CmdCopy.
    static const struct {
        const wchar_t* selection;   // before the macro runs
        const wchar_t* line;
        std::function<void()> menu;
    } cases[] = {
        {L"E5", L"=COPY(Sheet1!A1:B2,Sheet1!E5)", [] {
             SelectCells(L"A1:B2");
             CmdCopy(0);
             SelectCells(L"E5");
             CmdPaste(0);
         }},
        {L"E5", L"=CUT(Sheet1!A1:B2,Sheet1!E5)", [] {
             SelectCells(L"A1:B2");
             CmdCut(0);
             SelectCells(L"E5");
             CmdPaste(0);
         }},
        {L"A1:B2", L"=COPY()", [] {
             SelectCells(L"A1:B2");
             CmdCopy(0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.line));
        ResetModelState();
        SetUp();
        PutBlock();
        c.menu();
        std::wstring byMenu = State();

        ResetModelState();
        SetUp();
        PutBlock();
        SelectCells(c.selection);
        EXPECT_EQ(L"TRUE", RunCommand(c.line));
        EXPECT_EQ(byMenu, State());
    }
    // PASTE of what COPY put on the clipboard, into a reference.
    ResetModelState();
    // This part runs two macros in a row, so the copied block has to survive the rewriting of the
    // macro sheet between them.
    SetUp();
    PutBlock();
    SelectCells(L"A1:B2");
    ASSERT_EQ(L"TRUE", RunCommand(L"=COPY()"));
    EXPECT_EQ(L"TRUE", RunCommand(L"=PASTE(Sheet1!D1)"));
    // The block moves three columns to the right, so B1's =A1*2 arrives in E1 as =D1*2, its
    // relative reference moved along. A2's 1 lands in D2.
    EXPECT_EQ(L"=D1*2", TextAt(SHEET1, L"E1"));
    EXPECT_EQ(L"1", TextAt(SHEET1, L"D2"));
}

TEST_F(MacroCommandTest, CommandsAreRefusedWhereTheMenuRefusesThem)
{
    // On a chart sheet all the listed commands are refused silently. On the protected sheet only
    // CLEAR and CUT show the message box, and CLEAR does so whatever its argument.
    static const struct {
        const wchar_t* line;
        int sheet;              // the active sheet
        int protectedSheet;     // the active sheet protected, its cells locked
        const wchar_t* message; // the refusal's box, NULL for none
    } cases[] = {
        {L"=FILL.DOWN()", CHART1, 0, NULL},
        {L"=CLEAR(1)", CHART1, 0, NULL},
        {L"=FORMAT.NUMBER(\"0%\")", CHART1, 0, NULL},
        {L"=BORDER(1)", CHART1, 0, NULL},
        {L"=SORT()", CHART1, 0, NULL},
        {L"=INSERT()", CHART1, 0, NULL},
        {L"=COPY()", CHART1, 0, NULL},
        {L"=PASTE()", CHART1, 0, NULL},
        {L"=SELECT(Sheet1!A1)", CHART1, 0, NULL},
        {L"=FILL.DOWN()", SHEET1, 1, NULL},
        {L"=FORMAT.NUMBER(\"0%\")", SHEET1, 1, NULL},
        {L"=FONT.PROPERTIES(\"Arial\")", SHEET1, 1, NULL},
        {L"=SORT()", SHEET1, 1, NULL},
        {L"=INSERT()", SHEET1, 1, NULL},
        {L"=EDIT.DELETE()", SHEET1, 1, NULL},
        {L"=STANDARD.WIDTH(20)", SHEET1, 1, NULL},
        {L"=STANDARD.WIDTH(20)", CHART1, 0, NULL},
        {L"=CLEAR()", SHEET1, 1, L"Cell is protected.\nUnprotect sheet first."},
        {L"=CLEAR(1)", SHEET1, 1, L"Cell is protected.\nUnprotect sheet first."},
        {L"=CLEAR(4)", SHEET1, 1, L"Cell is protected.\nUnprotect sheet first."},
        {L"=CUT()", SHEET1, 1, L"Cell is protected.\nUnprotect sheet first."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.line) << " on sheet " << c.sheet << " protected "
                                        << c.protectedSheet);
        ResetModelState();
        SetUp();
        PutBlock();
        SelectCells(L"A1:A4");
        // Protection is switched on after the block has been entered, so that the preparation is
        // not itself refused.
        if (c.protectedSheet) Grid(SHEET1)->viewFlags |= SVF_PROTECTED;
        // The index is written directly, so no activation code runs. RunCommand names its own
        // macro sheet and works whichever sheet is active.
        CurrentWorkbook()->activeSheet = c.sheet;
        // State() always describes the first sheet, so for the chart cases this checks that the
        // command did not fall through to the grid behind the chart.
        std::wstring before = State();
        // Boxes recorded during the preparation are dropped, so that the counts below are the
        // command's own.
        ClearMessageBoxes();
        EXPECT_EQ(L"FALSE", RunCommand(c.line));
        EXPECT_EQ(before, State());
        if (c.message) EXPECT_EQ(1, CountMessageBoxes(c.message));
        else EXPECT_EQ(0u, RecordedMessageBoxes().size());
    }
}

TEST_F(MacroCommandTest, RefusedEnginesGiveFalseAndLeaveTheSheet)
{
    // A fill into a merged area, a paste that does not fit, a sort across an
    // array formula: the engine's message, FALSE, no undo record.
    static const struct {
        const wchar_t* name;
        std::function<void()> arrange;
        const wchar_t* line;
    } cases[] = {
        {L"merged fill", [] { AddMerged(SHEET1, L"A3:B3"); SelectCells(L"A1:B4"); }, L"=FILL.DOWN()"},
        {L"paste off the sheet", [] {
             // Four rows are copied, and from row 65535 they would reach row 65538, past the last
             // row, 65536.
             SelectCells(L"A1:A4");
             CmdCopy(0);
             SelectCells(L"A65535");
         }, L"=PASTE()"},
        {L"sort across an array", [] {
             // The array covers B3:C3 while the sort covers A1:B4, so sorting would split the
             // array between a moved and an unmoved cell.
             EnterArrayFormula(L"B3", L"C3", L"={1,2}");
             SelectCells(L"A1:B4");
         }, L"=SORT(1,,2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.name));
        ResetModelState();
        SetUp();
        PutBlock();
        c.arrange();
        // Taken after the arrangement, which may leave undo records of its own. Equal states
        // afterwards then prove that the refused command added none.
        std::wstring before = State();
        ClearMessageBoxes();
        EXPECT_EQ(L"FALSE", RunCommand(c.line));
        EXPECT_EQ(before, State());
        // One refusal must show one box, not a second one from the macro runner on top of the
        // engine's.
        EXPECT_EQ(1u, RecordedMessageBoxes().size());
    }
}

TEST_F(MacroCommandTest, ShiftingCellsUnderAFilterDoesNothing)
{
    PutBlock();
    SelectCells(L"A2:B2");
    // Only the flag is set and no condition is filled in, so no row is hidden; the flag alone must
    // stop the shift. The command still answers TRUE, so that result does not mean that cells have
    // moved.
    Grid(SHEET1)->filterFlags = 1;
    std::wstring before = State();
    EXPECT_EQ(L"TRUE", RunCommand(L"=EDIT.DELETE(1)"));
    EXPECT_EQ(L"TRUE", RunCommand(L"=INSERT(2)"));
    EXPECT_EQ(before, State());
}

TEST_F(MacroCommandTest, SheetsAreActivatedAndInsertedByName)
{
    // Sheet names are matched without regard to case. An unknown name gives #VALUE!, while no name
    // at all gives FALSE. The workbook starts with six sheets, so an inserted one goes to the end
    // at index 6 and becomes active, and it takes the next free number of its kind, such as Chart2
    // after Chart1.
    static const struct {
        const wchar_t* line;
        const wchar_t* result;
        int active;                 // the active sheet afterwards
        const wchar_t* lastSheet;   // the name of the last sheet afterwards
        int lastKind;
    } cases[] = {
        {L"=WORKBOOK.ACTIVATE(\"sheet2\")", L"TRUE", SHEET2, L"Macro1", SK_MACRO},
        {L"=ACTIVATE(\"MY SHEET\")", L"TRUE", MY_SHEET, L"Macro1", SK_MACRO},
        {L"=WORKBOOK.ACTIVATE(\"Nowhere\")", L"#VALUE!", SHEET1, L"Macro1", SK_MACRO},
        {L"=WORKBOOK.ACTIVATE()", L"FALSE", SHEET1, L"Macro1", SK_MACRO},
        {L"=WORKBOOK.INSERT(2)", L"TRUE", 6, L"Chart2", SK_CHART},
        {L"=WORKBOOK.INSERT(1)", L"TRUE", 6, L"Sheet3", SK_WORKSHEET},
        {L"=WORKBOOK.INSERT(3)", L"TRUE", 6, L"Macro2", SK_MACRO},
        {L"=WORKBOOK.INSERT()", L"TRUE", 6, L"Sheet3", SK_WORKSHEET},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.line));
        ResetModelState();
        SetUp();
        EXPECT_EQ(c.result, RunCommand(c.line));
        const Workbook* book = CurrentWorkbook();
        EXPECT_EQ(c.active, book->activeSheet);
        EXPECT_EQ(std::wstring(c.lastSheet), book->sheets[book->sheetCount - 1]->name);
        EXPECT_EQ(c.lastKind, book->sheets[book->sheetCount - 1]->kind);
    }
    // An inserted sheet is undone as the menu's is.
    ResetModelState();
    SetUp();
    // The insertion must leave one undo step that takes the count from 7 back to 6.
    ASSERT_EQ(L"TRUE", RunCommand(L"=WORKBOOK.INSERT(1)"));
    ASSERT_EQ(7, CurrentWorkbook()->sheetCount);
    ExecuteUndo();
    EXPECT_EQ(6, CurrentWorkbook()->sheetCount);
}

TEST_F(MacroCommandTest, SelectMakesTheAreaTheSelectionWithItsActiveCell)
{
    // The selection starts at E5, and each refused call must leave it there. The active cell must
    // lie inside the area: B2 and C3 are within A1:C3, D4 is not. With the area omitted the
    // current selection is kept, so E5 is accepted and F5 refused. Another sheet or a union of
    // areas gives #REF!, and a value that is no reference gives #VALUE! as the first argument but
    // #REF! as the second.
    static const struct {
        const wchar_t* line;
        const wchar_t* result;
        const wchar_t* selection;   // afterwards
        const wchar_t* active;
    } cases[] = {
        {L"=SELECT(Sheet1!A1:C3,Sheet1!B2)", L"TRUE", L"A1:C3", L"B2"},
        {L"=SELECT(Sheet1!A1:C3)", L"TRUE", L"A1:C3", L"A1"},
        {L"=SELECT(Sheet1!A1:C3,Sheet1!C3)", L"TRUE", L"A1:C3", L"C3"},
        {L"=SELECT(Sheet1!A1:C3,Sheet1!D4)", L"#REF!", L"E5", L"E5"},
        {L"=SELECT(Sheet1!B2:C3,Sheet1!A1)", L"#REF!", L"E5", L"E5"},
        {L"=SELECT(Sheet2!A1)", L"#REF!", L"E5", L"E5"},
        {L"=SELECT((Sheet1!A1,Sheet1!C3))", L"#REF!", L"E5", L"E5"},
        {L"=SELECT(,Sheet1!E5)", L"TRUE", L"E5", L"E5"},
        {L"=SELECT(,Sheet1!F5)", L"#REF!", L"E5", L"E5"},
        {L"=SELECT(Sheet1!A1,5)", L"#REF!", L"E5", L"E5"},
        {L"=SELECT()", L"TRUE", L"E5", L"E5"},
        {L"=SELECT(TRUE)", L"#VALUE!", L"E5", L"E5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.line));
        ResetModelState();
        SetUp();
        // Starts away from the areas in the table, so a selection that was changed by mistake can
        // be seen.
        SelectCells(L"E5");
        EXPECT_EQ(c.result, RunCommand(c.line));
        EXPECT_EQ(c.selection, DescribeRange(Grid(SHEET1)->selection));
        CellRange active = R(c.active);
        EXPECT_EQ(active.firstRow, Grid(SHEET1)->activeCell.row);
        EXPECT_EQ(active.firstColumn, Grid(SHEET1)->activeCell.column);
    }
}

TEST_F(MacroCommandTest, AMacroThatFillsSortsFormatsAndSavesWritesWhatTheMenusWrite)
{
    TemporaryFolder folder;
    std::wstring byHand = folder.Path(L"hand.xls"), byMacro = folder.Path(L"macro.xls");
    static const wchar_t* const macro[] = {
        L"=SELECT(Sheet1!A1:A4)", L"=FILL.DOWN()", L"=SELECT(Sheet1!A1:C4)", L"=SORT(1,Sheet1!C1,2)",
        L"=FORMAT.NUMBER(\"0.0\")", L"=BORDER(1)", L"=WORKBOOK.INSERT(1)", L"=SAVE()", L"=RETURN()",
    };
    // Both workbooks get the same block, the same macro text and the same starting selection, and
    // differ only in their path. Setting the path beforehand lets the save go ahead without asking
    // for a name. A failed assertion inside this lambda leaves the lambda only, not the test.
    auto arrange = [&](const std::wstring& path) {
        ResetModelState();
        SetUp();
        PutBlock();
        PutColumn(MACRO1, L"A1", std::vector<const wchar_t*>(std::begin(macro), std::end(macro)));
        SelectCells(L"E5");
        ASSERT_EQ(1, DupString(&CurrentWorkbook()->path, path.c_str()));
    };

    arrange(byHand);
    // The steps by hand follow the macro line by line. Their order counts: the fill copies A1 down
    // before the sort moves the rows, and the format and border apply to the selection that was
    // sorted.
    SelectCells(L"A1:A4");
    CmdFillDown(0);
    SelectCells(L"A1:C4");
    SetSortRangeFromSelection();
    SortSettings.options = 0;
    // Column C is key 2, in descending order. The other two keys are unused, so their directions
    // are left as they are.
    SortSettings.keys[0] = 2, SortSettings.keys[1] = -1, SortSettings.keys[2] = -1;
    SortSettings.ascending[0] = 0;
    ASSERT_EQ(1, SortRange());
    Apply(NumberFormatChange(L"0.0"));
    Apply(OuterEdges(1, 64));
    CmdInsertWorksheet(0);
    CmdSave(0);
    // Reopens the saved file and so replaces the current workbook; the text has to be kept because
    // arrange resets the model next.
    std::wstring expected = SavedWorkbook(byHand);

    arrange(byMacro);
    EvalContext context = Context(MACRO1, 0, 0);
    CellValue caller = {}, result = {};
    caller.type = VAL_ERROR;
    caller.error = ERR_REF;
    // Runs the column directly, since RunCommand would overwrite the first two lines of the macro.
    ASSERT_EQ(1, RunMacro(NULL, 0, &result, L"Macro1!$A$1", &context, &caller, MACRO_STARTED_BY_USER));
    FreeCellValue(&result);
    // The eight commands before RETURN each leave their result in their own cell. This must be
    // read before SavedWorkbook switches to the reopened file. The sheet inserted by the macro
    // goes to the end, so MACRO1 is still the right index.
    for (int row = 0; row < 8; row++) EXPECT_EQ(L"TRUE", ValueAt(MACRO1, row, 0)) << "line " << row + 1;
    EXPECT_EQ(expected, SavedWorkbook(byMacro));
    // Guards against both texts being equal because neither file holds the inserted sheet.
    EXPECT_NE(std::wstring::npos, expected.find(L"sheet Sheet3 kind 16"));
}

// The sheets of the workbook: name, visibility, protection; the active one
// marked with *.
static std::wstring DescribeSheets()
{
    const Workbook* book = CurrentWorkbook();
    std::wstring text;
    for (int i = 0; i < book->sheetCount; i++) {
        const Sheet* sheet = book->sheets[i];
        text += (i ? L" " : L"") + std::wstring(i == book->activeSheet ? L"*" : L"") + sheet->name;
        if (sheet->visibility) text += L"/h" + std::to_wstring(sheet->visibility);
        // The kind is tested first, so the grid of a chart sheet is never looked at. A protected
        // active first sheet reads as *Sheet1/p.
        if (sheet->kind != SK_CHART && (sheet->grid.viewFlags & SVF_PROTECTED)) text += L"/p";
    }
    return text;
}

TEST_F(MacroCommandTest, SheetCommandsDeleteRenameHideAndProtectByName)
{
    static const wchar_t* const start = L"*Sheet1 Sheet2 My Sheet It's Chart1 Macro1";
    // A refused command may still have changed the active sheet: a bad new name leaves Sheet2
    // active, and the attempt to delete the running macro's sheet leaves Macro1 active. A name
    // with a slash is refused with a message box and FALSE, while an empty one or one of 32
    // characters gives #VALUE! without a box. When the active sheet is deleted or hidden, the next
    // one becomes active. Removing protection with a password other than the one set gives FALSE
    // and keeps the sheet protected.
    static const struct {
        std::vector<const wchar_t*> lines;   // run one after another
        std::vector<const wchar_t*> results;
        const wchar_t* sheets;              // afterwards
        int boxes;                          // message boxes shown
    } cases[] = {
        {{L"=WORKBOOK.DELETE(\"sheet2\")"}, {L"TRUE"}, L"Sheet1 *My Sheet It's Chart1 Macro1", 0},
        {{L"=WORKBOOK.DELETE(\"Nowhere\")"}, {L"#VALUE!"}, start, 0},
        {{L"=WORKBOOK.DELETE(\"Macro1\")"}, {L"#VALUE!"}, L"Sheet1 Sheet2 My Sheet It's Chart1 *Macro1", 0},
        {{L"=WORKBOOK.NAME(\"Sheet2\",\"Costs\")"}, {L"TRUE"}, L"Sheet1 *Costs My Sheet It's Chart1 Macro1", 0},
        {{L"=WORKBOOK.NAME(\"Sheet2\",\"a/b\")"}, {L"FALSE"}, L"Sheet1 *Sheet2 My Sheet It's Chart1 Macro1", 1},
        {{L"=WORKBOOK.NAME(\"Sheet2\",\"\")"}, {L"#VALUE!"}, start, 0},
        {{L"=WORKBOOK.NAME(\"Sheet2\",REPT(\"x\",32))"}, {L"#VALUE!"}, start, 0},
        {{L"=WORKBOOK.NAME(\"Nowhere\",\"Costs\")"}, {L"#VALUE!"}, start, 0},
        {{L"=WORKBOOK.HIDE(\"Sheet2\")"}, {L"TRUE"}, L"Sheet1 Sheet2/h1 *My Sheet It's Chart1 Macro1", 0},
        {{L"=WORKBOOK.HIDE(\"Sheet2\",TRUE)", L"=WORKBOOK.UNHIDE()"}, {L"TRUE", L"TRUE"},
         L"Sheet1 *Sheet2 My Sheet It's Chart1 Macro1", 0},
        {{L"=WORKBOOK.UNHIDE(\"Sheet2\")"}, {L"FALSE"}, start, 0},
        {{L"=WORKBOOK.UNHIDE()"}, {L"FALSE"}, start, 0},
        {{L"=WORKBOOK.HIDE(\"Nowhere\")"}, {L"#VALUE!"}, start, 0},
        {{L"=PROTECT.DOCUMENT(,,\"pw\")", L"=PROTECT.DOCUMENT(FALSE,,\"no\")"}, {L"TRUE", L"FALSE"},
         L"*Sheet1/p Sheet2 My Sheet It's Chart1 Macro1", 0},
        {{L"=PROTECT.DOCUMENT(TRUE,,\"pw\")", L"=PROTECT.DOCUMENT(FALSE,,\"pw\")"}, {L"TRUE", L"TRUE"}, start, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.lines[0]));
        ResetModelState();
        SetUp();
        ClearMessageBoxes();
        // The lines run one after another in the same workbook, so the second sees what the first
        // did. Each line needs an entry at the same index in results.
        for (size_t i = 0; i < c.lines.size(); i++) EXPECT_EQ(c.results[i], RunCommand(c.lines[i])) << "line " << i + 1;
        EXPECT_EQ(c.sheets, DescribeSheets());
        EXPECT_EQ((size_t)c.boxes, RecordedMessageBoxes().size());
    }
    // The only other shown sheet hidden, the last one cannot be.
    ResetModelState();
    SetUp();
    // The flags are set directly, leaving Sheet1 as the only visible sheet. Without a name HIDE
    // acts on the active sheet, which is Sheet1.
    for (int sheet = SHEET2; sheet <= MACRO1; sheet++) CurrentWorkbook()->sheets[sheet]->visibility = 1;
    EXPECT_EQ(L"FALSE", RunCommand(L"=WORKBOOK.HIDE()"));
    EXPECT_EQ(0, CurrentWorkbook()->sheets[SHEET1]->visibility);
}

TEST_F(MacroCommandTest, PasteSpecialAndUndoActOnTheSelection)
{
    PutBlock();
    SelectCells(L"A1:B1");
    ASSERT_EQ(L"TRUE", RunCommand(L"=COPY()"));
    SelectCells(L"D1");
    // Operation 3 pastes values, so E1 receives 6, the result of B1's formula, and not the
    // formula.
    EXPECT_EQ(L"TRUE", RunCommand(L"=PASTE.SPECIAL(3)"));
    EXPECT_EQ(L"3", TextAt(SHEET1, L"D1"));
    EXPECT_EQ(L"6", TextAt(SHEET1, L"E1"));
    EXPECT_EQ(L"D1", DescribeRange(Grid(SHEET1)->selection));
    SelectCells(L"D1");
    // The second argument 2 adds to what is there: D1 becomes 3 + 3 = 6.
    EXPECT_EQ(L"TRUE", RunCommand(L"=PASTE.SPECIAL(3,2)"));
    EXPECT_EQ(L"6", TextAt(SHEET1, L"D1"));
    // Each paste is one undo step. The first undo takes D1 from 6 back to 3, the second back to no
    // cell at all.
    EXPECT_EQ(L"TRUE", RunCommand(L"=UNDO()"));
    EXPECT_EQ(L"3", TextAt(SHEET1, L"D1"));
    EXPECT_EQ(L"TRUE", RunCommand(L"=UNDO()"));
    EXPECT_EQ(L"(none)", TextAt(SHEET1, L"D1"));
}

TEST_F(MacroCommandTest, EditColorChangesOnePaletteEntry)
{
    // Colour numbers 1 to 56 stand for palette entries 8 to 63, so 0 and 57 are refused.
    // Components are limited to 0 to 255 and lose their fraction: 300 becomes 255, -5 becomes 0
    // and 128.9 becomes 128.
    static const struct {
        const wchar_t* call;
        const wchar_t* result;
        int entry;              // the palette entry that changes, -1 none
        COLORREF colour;
    } cases[] = {
        {L"=EDIT.COLOR(1,10,20,30)", L"TRUE", 8, RGB(10, 20, 30)},
        {L"=EDIT.COLOR(56,300,-5,128.9)", L"TRUE", 63, RGB(255, 0, 128)},
        {L"=EDIT.COLOR(3,,99)", L"TRUE", 10, 0},    // only green given: red and blue kept
        {L"=EDIT.COLOR(0,1,2,3)", L"FALSE", -1, 0},
        {L"=EDIT.COLOR(57,1,2,3)", L"FALSE", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        COLORREF before[64];
        // The model is not reset between cases, so the palette is copied anew each time and every
        // case is compared with what the one before it left.
        memcpy(before, CurrentWorkbook()->palette, sizeof before);
        EXPECT_EQ(c.result, RunCommand(c.call));
        for (int i = 0; i < 64; i++) {
            COLORREF expected = before[i];
            if (i == c.entry) {
                // A colour of 0 in the table marks the case where only green is given, so a row
                // expecting black would need another marker.
                expected = c.colour ? c.colour : RGB(GetRValue(before[i]), 99, GetBValue(before[i]));
            }
            EXPECT_EQ(expected, CurrentWorkbook()->palette[i]) << "entry " << i;
        }
    }
}

TEST_F(MacroCommandTest, GoalSeekFindsTheValueOrRefusesItsCells)
{
    // B1 is the square of A1, so seeking 4 from a start of 1 must end at 2. The refused calls must
    // leave A1 at 1.
    static const struct {
        const wchar_t* call;
        const wchar_t* result;
        const wchar_t* changing;    // A1 afterwards
    } cases[] = {
        {L"=GOAL.SEEK(Sheet1!B1,4,Sheet1!A1)", L"TRUE", L"2"},
        {L"=GOAL.SEEK(Sheet1!B1,4,Sheet1!A1:A2)", L"FALSE", L"1"},     // two changing cells
        {L"=GOAL.SEEK(Sheet1!A1,4,Sheet1!B1)", L"FALSE", L"1"},        // no formula to seek
        {L"=GOAL.SEEK(Sheet1!C1,4,Sheet1!A1)", L"FALSE", L"1"},        // a formula giving a text
        {L"=GOAL.SEEK(Sheet1!B1,4,Sheet1!D1)", L"FALSE", L"1"},        // a text to change
        {L"=GOAL.SEEK(Sheet1!B1,\"x\",Sheet1!A1)", L"#VALUE!", L"1"},  // the target is no number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // The inputs are entered again for each case because a successful seek changes A1.
        Put(SHEET1, L"A1", L"1");
        Put(SHEET1, L"B1", L"=A1*A1");
        Put(SHEET1, L"C1", L"=\"t\"&A1");
        Put(SHEET1, L"D1", L"text");
        EXPECT_EQ(c.result, RunCommand(c.call));
        EXPECT_EQ(c.changing, TextAt(SHEET1, L"A1"));
    }
}

TEST_F(MacroCommandTest, ColorPaletteTakesTheDefaultOrAnOpenWorkbooksColours)
{
    Workbook* book = CurrentWorkbook();
    // Changes one entry first, so that the comparison with DefaultPalette cannot succeed merely
    // because nothing was touched.
    book->palette[8] = RGB(1, 2, 3);
    EXPECT_EQ(L"TRUE", RunCommand(L"=COLOR.PALETTE(\"\")"));
    EXPECT_EQ(0, memcmp(book->palette, DefaultPalette, sizeof book->palette));
    // Another open workbook of that name, in any case, its folder left out.
    int first = OpenWorkbooks.current;
    // The new workbook becomes the current one, so the next lines colour its palette and not that
    // of the first. Its index is put back below before the command runs.
    ASSERT_EQ(1, CreateWorkbook(L"C:\\data\\Colours.xls"));
    CurrentWorkbook()->palette[9] = RGB(4, 5, 6);
    COLORREF theirs[64];
    memcpy(theirs, CurrentWorkbook()->palette, sizeof theirs);
    OpenWorkbooks.current = first;
    // The pointer is fetched again after the list of open workbooks has grown.
    book = CurrentWorkbook();
    EXPECT_EQ(L"TRUE", RunCommand(L"=COLOR.PALETTE(\"colours.XLS\")"));
    EXPECT_EQ(0, memcmp(book->palette, theirs, sizeof theirs));
    // Gives the entry a value found in neither source, so a failed call that still copied a
    // palette would show.
    book->palette[9] = RGB(7, 8, 9);
    EXPECT_EQ(L"FALSE", RunCommand(L"=COLOR.PALETTE(\"Other.xls\")"));
    EXPECT_EQ(RGB(7, 8, 9), book->palette[9]);
}

TEST_F(MacroCommandTest, OnSheetSetsAndClearsTheMacroAnActivationRuns)
{
    // The macro adds 1 to Z1 each time it runs, so Z1 counts the activations that ran it. It is
    // kept in column J because RunCommand overwrites the start of column A.
    PutColumn(MACRO1, L"J1", {L"=SET.VALUE(Sheet1!Z1,Sheet1!Z1+1)", L"=RETURN()"});
    AddName(L"Start", L"=Macro1!$J$1");
    auto activations = [] {
        // Goes to the first sheet beforehand, so that activating the second is a real change of
        // sheet each time.
        ActivateSheet(SHEET1);
        ActivateSheet(SHEET2);
        return ValueAt(SHEET1, L"Z1");
    };
    EXPECT_EQ(L"TRUE", RunCommand(L"=ON.SHEET(\"sheet2\",\"Start\")"));
    EXPECT_STREQ(L"Start", CurrentWorkbook()->sheets[SHEET2]->activateMacro.name);
    EXPECT_EQ(L"1", activations());
    EXPECT_EQ(L"TRUE", RunCommand(L"=ON.SHEET(\"Sheet2\")"));
    EXPECT_EQ(0, CurrentWorkbook()->sheets[SHEET2]->activateMacro.set);
    EXPECT_EQ(L"1", activations()) << "cleared: nothing runs";
    // Without a sheet the workbook's slot; FALSE makes it the deactivation slot.
    EXPECT_EQ(L"TRUE", RunCommand(L"=ON.SHEET(,\"Start\",FALSE)"));
    EXPECT_STREQ(L"Start", CurrentWorkbook()->deactivateMacro.name);
    // The deactivation macro must not fill the activation slot as well.
    EXPECT_EQ(0, CurrentWorkbook()->activateMacro.set);
    EXPECT_EQ(L"#VALUE!", RunCommand(L"=ON.SHEET(\"Nowhere\",\"Start\")"));
}

TEST_F(MacroCommandTest, FilterShowAllShowsTheRowsTheFilterHides)
{
    Put(SHEET1, L"A1", L"kind");
    Put(SHEET1, L"A2", L"x");
    Put(SHEET1, L"A3", L"y");
    Put(SHEET1, L"A4", L"x");
    SelectCells(L"A1:A4");
    ASSERT_EQ(1, TurnAutoFilterOn());
    // The condition is filled in directly on the first filtered column, as a comparison for
    // equality with x. It takes effect only when ApplyAutoFilter runs.
    FilterCondition* condition = &Grid(SHEET1)->filterCriteria[0].conditions[0];
    condition->type = FCT_COMPARE;
    condition->op = 2;  // equal
    ASSERT_EQ(1, DupString(&condition->text, L"x"));
    ApplyAutoFilter();
    // Row 1 is the header and stays visible although it is not x; only row 3, holding y, is
    // hidden.
    ASSERT_EQ(L"1 2 4", ShownRowsOf(Grid(SHEET1), 1, 4));
    EXPECT_EQ(L"TRUE", RunCommand(L"=FILTER.SHOW.ALL()"));
    EXPECT_EQ(L"1 2 3 4", ShownRowsOf(Grid(SHEET1), 1, 4));
    // Without a filter it does nothing and still says TRUE.
    EXPECT_EQ(L"TRUE", RunCommand(L"=FILTER.SHOW.ALL()"));
}

}  // namespace
