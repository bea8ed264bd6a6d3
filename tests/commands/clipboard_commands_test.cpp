// The clipboard's engines on the model, without the Windows clipboard: the
// text of a block, text pasted as values, the size rules of a paste, pasting
// the internal block by type and operation, and pastes that run out of memory.
#include "commands/commands.h"
#include "tests/workbook/block_test_support.h"
#include "tests/workbook/number_format_table_fixture.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Drives the paste and copy engines through the global InternalClipboard block and through plain
// strings, leaving the Windows clipboard alone. CopyToBlock fills the block from a range of the
// first sheet; BlockText renders it as text, and PasteInternalBlock or PasteText writes to a
// destination. The tests then compare cells, selection, message boxes and the undo stack with
// their tables. CheckPasteSize is also tested by itself, as it decides whether a block fits before
// anything is written.
const wchar_t* const NoRoomText = L"No room to paste data";
const wchar_t* const DifferentSizeText = L"Clipboard and selection different size";

// Pairs of a cell reference and its text, used both to fill a sheet and to state what it should
// hold.
typedef std::vector<std::pair<const wchar_t*, const wchar_t*>> CellTexts;

class ClipboardTest : public BlockTest {
protected:
    void TearDown() override
    {
        FreeUndoStack();
        BlockTest::TearDown();
    }

    // Empties the sheet's cells, with its rows fitted as an undo fits them.
    static void ClearCells()
    {
        // IV65536 is the last cell of a sheet of 256 columns by 65,536 rows, so this covers the
        // whole sheet.
        SheetRange all = On(SHEET1, L"A1:IV65536");
        DeleteCellsInRange(&all);
        SheetRange rows = On(SHEET1, L"A1:IV100");
        ASSERT_EQ(1, AutofitRowHeights(&rows, ROWS_NO_UNDO));
    }

    // The sheet's snapshot without its row records: a paste and its undo fit
    // the rows they touch afresh, which leaves records of unchanged height.
    static std::wstring CellsAndRecords()
    {
        std::wstring text = Snapshot(SHEET1), kept;
        // Walks the text line by line. A last line without a line feed ends at the size of the
        // text, which puts the next start beyond it and stops the loop.
        for (size_t start = 0, end; start < text.size(); start = end + 1) {
            end = text.find(L'\n', start);
            if (end == std::wstring::npos) end = text.size();
            if (text.compare(start, 4, L"row ") != 0) kept += text.substr(start, end - start) + L"\n";
        }
        return kept;
    }

    static void Select(const wchar_t* range)
    {
        Grid()->selection = R(range);
        Grid()->activeCell = {Grid()->selection.firstRow, Grid()->selection.firstColumn};
    }

    // The range copied into the internal block as a copy makes it, the
    // Windows clipboard left alone.
    static void CopyToBlock(const wchar_t* range)
    {
        // The block is global and outlives a test, so an earlier copy is freed before it is
        // overwritten. The flag keeps the first call from freeing a block that was not made.
        if (InternalClipboard.present) FreeCellBlock(&InternalClipboard.block);
        SheetRange source = On(SHEET1, range);
        ASSERT_EQ(1, MakeCellBlock(&InternalClipboard.block, &source, BLOCK_KEEP_HIDDEN));
        // Set after the copy has succeeded, because a failing ASSERT above leaves the helper at
        // once.
        InternalClipboard.present = 1;
        InternalClipboard.workbook = OpenWorkbooks.current;
    }

    static std::wstring BlockText(ClipboardTextSource source)
    {
        ClipboardText text;
        EXPECT_EQ(1, RenderCellBlockText(&InternalClipboard.block, source, &text));
        // Keeps a missing text apart from an empty one: the case with only empty cells expects a
        // real, empty string.
        std::wstring result = text.text ? text.text : L"(null)";
        // The rendered text belongs to the caller.
        FreeAndNull(&text.text);
        return result;
    }

    static int PasteText(const std::wstring& text, const wchar_t* selection)
    {
        // The selection and the destination are the same range, as in a paste by the user. The
        // engine may then extend the selection, and tests read the result from the grid.
        Select(selection);
        SheetRange destination = On(SHEET1, selection);
        return PasteTextIntoRange(text.c_str(), (int32_t)text.size(), &destination, PASTE_EXTEND_SELECTION);
    }

    static void ExpectTexts(const CellTexts& texts)
    {
        // "(none)" stands for a cell without a record and "(null)" for a record without text, so
        // the tables can tell an untouched cell from an emptied one.
        for (const auto& [cell, text] : texts) EXPECT_EQ(text, TextAt(SHEET1, cell)) << "at " << DescribeRange(R(cell));
    }
};

TEST_F(ClipboardTest, TheTextOfABlockHasTabsBetweenColumnsAndALineEndAfterEachRow)
{
    struct Row {
        const char* name;
        CellTexts cells;
        const wchar_t* range;
        ClipboardTextSource source;
        const wchar_t* text;
    };
    // Gaps before a filled cell become tabs, but nothing is written for empty cells after the last
    // filled one: row 2 of the first case is a tab and "b", with no tab for C2. Empty rows at the
    // end vanish in the same way, while an empty first row keeps its line end. The last two cases
    // hold the same cells: displayed they give 2 and 7, as entered =1+1 and '7.
    static const Row rows[] = {
        {"gaps become tabs", {{L"A1", L"a"}, {L"C1", L"c"}, {L"B2", L"b"}}, L"A1:C2", CLIPBOARD_DISPLAY_TEXT,
         L"a\t\tc\r\n\tb\r\n"},
        {"trailing empty rows give nothing", {{L"A1", L"x"}, {L"B2", L"y"}}, L"A1:C5", CLIPBOARD_DISPLAY_TEXT,
         L"x\r\n\ty\r\n"},
        {"only empty cells", {}, L"A1:C3", CLIPBOARD_DISPLAY_TEXT, L""},
        {"an empty first row and column", {{L"C3", L"z"}}, L"B2:C3", CLIPBOARD_DISPLAY_TEXT, L"\r\n\tz\r\n"},
        {"quotes and line breaks as they are", {{L"A1", L"say \"hi\""}, {L"A2", L"two\nlines"}}, L"A1:A2",
         CLIPBOARD_ENTERED_TEXT, L"say \"hi\"\r\ntwo\nlines\r\n"},
        {"values as displayed", {{L"A1", L"=1+1"}, {L"B1", L"'7"}}, L"A1:B1", CLIPBOARD_DISPLAY_TEXT, L"2\t7\r\n"},
        {"formulas as entered", {{L"A1", L"=1+1"}, {L"B1", L"'7"}}, L"A1:B1", CLIPBOARD_ENTERED_TEXT,
         L"=1+1\t'7\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Leftovers of the previous case would show up in the next range, so the sheet is emptied
        // first.
        ClearCells();
        for (const auto& [cell, text] : row.cells) Put(SHEET1, cell, text);
        CopyToBlock(row.range);
        EXPECT_EQ(row.text, BlockText(row.source));
    }
}

TEST_F(ClipboardTest, AFormatWithoutTextCountsAsAnEmptyCell)
{
    Put(SHEET1, L"A1", L"a");
    // Gives B1 a record with a format and no text. It has to read like a missing cell, leaving two
    // tabs between "a" and "c".
    ASSERT_EQ(1, SetCellText(SHEET1, 0, 1, NULL, XfWithFormat(2), CELL_KEEP_DEPENDENTS, CELL_NO_AUTOFIT));
    Put(SHEET1, L"C1", L"c");
    CopyToBlock(L"A1:C3");
    EXPECT_EQ(L"a\t\tc\r\n", BlockText(CLIPBOARD_DISPLAY_TEXT));
}

TEST_F(ClipboardTest, PastedTextIsCutIntoCellsByTabsAndLineEnds)
{
    struct Row {
        const char* name;
        std::wstring text;
        const wchar_t* selection;
        CellTexts expected;
        const wchar_t* selectionAfter;
    };
    // Fields 0 to 256 go into columns A to IV. IV is the 256th column and takes "255"; the field
    // "256" is dropped.
    std::wstring wide;    // 257 fields: the last one lies beyond the sheet
    for (int i = 0; i < 257; i++) wide += (i ? L"\t" : L"") + std::to_wstring(i);
    // A carriage return ends a row, with or without a line feed after it, while a lone line feed
    // stays in the cell. A line end after the last row starts no further row. Text that is one
    // cell, row or column wide is repeated over the selection: "p", tab, "q" over A1:A3 fills
    // three rows and widens the selection to A1:B3.
    const Row rows[] = {
        {"two by two into B2", L"1\t2\r\n3\r\n", L"B2",
         {{L"B2", L"1"}, {L"C2", L"2"}, {L"B3", L"3"}, {L"C3", L"(none)"}, {L"B4", L"(none)"}}, L"B2:C3"},
        {"one cell over five", L"x\r\n", L"A1:A5", {{L"A1", L"x"}, {L"A3", L"x"}, {L"A5", L"x"}, {L"A6", L"(none)"}},
         L"A1:A5"},
        {"a lone line feed stays", L"a\n", L"A1", {{L"A1", L"a\n"}, {L"A2", L"(none)"}}, L"A1"},
        {"a row repeated down", L"p\tq", L"A1:A3", {{L"A1", L"p"}, {L"B1", L"q"}, {L"A3", L"p"}, {L"B3", L"q"}},
         L"A1:B3"},
        {"a column repeated across", L"u\r\nv", L"A1:C1",
         {{L"A1", L"u"}, {L"C1", L"u"}, {L"A2", L"v"}, {L"C2", L"v"}, {L"D1", L"(none)"}}, L"A1:C2"},
        {"a carriage return alone ends a row", L"m\rn", L"A1", {{L"A1", L"m"}, {L"A2", L"n"}}, L"A1:A2"},
        {"an empty line in the middle", L"a\t1\r\n\r\nb", L"A1",
         {{L"A1", L"a"}, {L"B1", L"1"}, {L"A2", L"(none)"}, {L"A3", L"b"}, {L"B3", L"(none)"}}, L"A1:B3"},
        {"fields beyond the sheet are cut", wide, L"A1", {{L"A1", L"0"}, {L"IV1", L"255"}}, L"A1:IV1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearCells();
        // Drops the records of filling and earlier cases, so the count of 1 below belongs to this
        // paste.
        FreeUndoStack();
        Select(row.selection);
        std::wstring before = CellsAndRecords();
        EXPECT_EQ(1, PasteText(row.text, row.selection));
        ExpectTexts(row.expected);
        // The selection ends up as the area actually filled, which is larger than the one selected
        // when the text has more rows or columns.
        EXPECT_EQ(DescribeRange(R(row.selectionAfter)), DescribeRange(Grid()->selection));
        EXPECT_EQ(0u, RecordedMessageBoxes().size());
        ASSERT_EQ(1, UndoStack.count);
        EXPECT_STREQ(L"붙여넣기", GetUndoTypeName(UndoStack.records[0].type));
        ExecuteUndo();
        EXPECT_EQ(before, CellsAndRecords()) << "undo puts the destination back";
    }
}

TEST_F(ClipboardTest, PastedTextReplacesValuesAndKeepsFormats)
{
    uint16_t fixed = XfWithFormat(2);
    Put(SHEET1, L"A1", L"5", fixed);
    Put(SHEET1, L"B1", L"old");
    Put(SHEET1, L"C1", L"=A1*2");
    // Three fields go into A1:C1 from the single cell A1; the middle one is empty, and "z"
    // replaces the formula in C1.
    EXPECT_EQ(1, PasteText(L"7\t\tz", L"A1"));
    EXPECT_EQ(L"7", TextAt(SHEET1, L"A1"));
    EXPECT_EQ(fixed, CellAt(SHEET1, L"A1")->format);
    EXPECT_EQ(L"(null)", TextAt(SHEET1, L"B1")) << "an empty field empties the cell";
    EXPECT_EQ(L"z", TextAt(SHEET1, L"C1"));
    Put(SHEET1, L"D1", L"=A1+1");
    // A1 goes from 7 to 9, so D1, entered after the first paste, must change from 8 to 10.
    EXPECT_EQ(1, PasteText(L"9", L"A1"));
    EXPECT_EQ(L"10", DescribeCellValue(SHEET1, 0, 3)) << "a dependent follows the pasted value";
}

TEST_F(ClipboardTest, APasteKeepsHiddenRowsHidden)
{
    // HideRow takes the row number and GetRowInfo a 0-based index: 2 here and 1 below both mean
    // row 2, where "b" lands.
    HideRow(SHEET1, 2);
    EXPECT_EQ(1, PasteText(L"a\r\nb\r\nc", L"A1"));
    EXPECT_EQ(L"b", TextAt(SHEET1, L"A2"));
    RowInfo row;
    GetRowInfo(&Grid()->rows, 1, &row);
    EXPECT_TRUE(row.flags & ROW_HIDDEN) << "refitting the pasted rows shows no hidden one";
    // The undo fits rows as well, so the hidden flag is checked a second time after it.
    ExecuteUndo();
    GetRowInfo(&Grid()->rows, 1, &row);
    EXPECT_TRUE(row.flags & ROW_HIDDEN);
}

TEST_F(ClipboardTest, TextOfMoreRowsThanTheSheetIsCutBeforeItIsCounted)
{
    std::wstring tall;
    // One line more than the sheet has rows.
    for (int i = 0; i < 65537; i++) tall += L"1\r\n";
    // Cut to 65,536 rows, the text would run from row 2 to row 65,537, one too far.
    EXPECT_EQ(0, PasteText(tall, L"A2")) << "65,536 rows do not fit below row 1";
    EXPECT_EQ(1, CountMessageBoxes(NoRoomText));
    EXPECT_EQ(0, UndoStack.count);
    EXPECT_EQ(nullptr, CellAt(SHEET1, L"A2"));
    ClearMessageBoxes();
    // From A1 the same text fits exactly. It would be refused if the rows were counted before the
    // surplus one was cut.
    EXPECT_EQ(1, PasteText(tall, L"A1"));
    EXPECT_EQ(L"1", TextAt(SHEET1, L"A65536"));
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
}

TEST_F(ClipboardTest, CheckPasteSizeFitsTheBlockToTheSelection)
{
    struct Row {
        const char* name;
        const wchar_t* block;
        const wchar_t* selection;
        const wchar_t* refusal;    // NULL: fits
    };
    // Where the selection is one cell wide or high, the block spreads from there and needs room:
    // four columns from IS end at IV, the last one, but from IT they run one past it. Elsewhere
    // the sizes must match, unless the block itself is one cell wide or high and can be repeated.
    // A two by two block at A65536:B65536 has the right width but no row for its second line.
    static const Row rows[] = {
        {"one cell over any selection", L"A1", L"B2:D9", NULL},
        {"a row into one column, room", L"A1:D1", L"IS1", NULL},
        {"a row into one column, no room", L"A1:D1", L"IT1", NoRoomText},
        {"a row into as many columns", L"A1:D1", L"B1:E3", NULL},
        {"a row into other columns", L"A1:D1", L"B1:C1", DifferentSizeText},
        {"a column into one row, room", L"A1:A3", L"A65534", NULL},
        {"a column into one row, no room", L"A1:A3", L"A65535", NoRoomText},
        {"a column into as many rows", L"A1:A3", L"B1:D3", NULL},
        {"a column into other rows", L"A1:A3", L"B1:B2", DifferentSizeText},
        {"a block into one cell", L"A1:B2", L"B2", NULL},
        {"a block into one cell at the right edge", L"A1:B2", L"IV1", NoRoomText},
        {"a block into one cell at the bottom", L"A1:B2", L"A65536", NoRoomText},
        {"a block into a row of other width", L"A1:B2", L"A1:C1", DifferentSizeText},
        {"a block into a row at the bottom", L"A1:B2", L"A65536:B65536", NoRoomText},
        {"a block into a column at the right edge", L"A1:B2", L"IV1:IV2", NoRoomText},
        {"a block into a column of other height", L"A1:B2", L"A1:A3", DifferentSizeText},
        {"a block into a larger block", L"A1:B2", L"A1:C3", DifferentSizeText},
        {"a block into its own size", L"A1:B2", L"C3:D4", NULL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearMessageBoxes();
        CellRange block = R(row.block);
        SheetRange destination = On(SHEET1, row.selection);
        EXPECT_EQ(row.refusal ? 0 : 1, CheckPasteSize(&block, &destination));
        if (!row.refusal) {
            EXPECT_EQ(0u, RecordedMessageBoxes().size());
            continue;
        }
        // ASSERT and not EXPECT, because the next lines read the first recorded box.
        ASSERT_EQ(1u, RecordedMessageBoxes().size());
        EXPECT_EQ(row.refusal, RecordedMessageBoxes()[0].text);
        EXPECT_EQ(L"붙여넣기", RecordedMessageBoxes()[0].caption);
    }
}

TEST_F(ClipboardTest, CheckPasteSizeAsksTheGuardsOfTheAreaThePasteCovers)
{
    AddMerged(SHEET1, L"D4:E4");
    CellRange block = R(L"A1:B2");
    // From C3 a two by two block reaches D4 and would cut the merged area; from A1 it ends at B2
    // and stays clear of it.
    SheetRange fromC3 = On(SHEET1, L"C3"), fromA1 = On(SHEET1, L"A1");
    EXPECT_EQ(0, CheckPasteSize(&block, &fromC3)) << "C3:D4 covers part of D4:E4";
    EXPECT_EQ(1, CountMessageBoxes(L"병합된 셀의 일부분을 변경할 수 없습니다"));
    EXPECT_EQ(1, CheckPasteSize(&block, &fromA1));
    // A1 was accepted a moment ago, so the refusal that follows comes from the protection alone.
    Grid()->viewFlags |= SVF_PROTECTED;
    ClearMessageBoxes();
    EXPECT_EQ(0, CheckPasteSize(&block, &fromA1));
    EXPECT_EQ(1, CountMessageBoxes(L"Cell is protected.\nUnprotect sheet first."));
    Grid()->viewFlags &= ~SVF_PROTECTED;
}

// Sets up a copied block and a destination in which the cells differ in value, content and format,
// so the result shows which part of the block a paste took. The source cells stay on the sheet
// beside the destination, and the block is copied after they are filled.
class PasteBlockTypesTest : public ClipboardTest {
protected:
    void SetUp() override
    {
        ClipboardTest::SetUp();
        fixed = XfWithFormat(2);
        percent = XfWithFormat(9);
        // The block: A1 a number shown with two decimals, A2 a formula on it, A3 blank.
        Put(SHEET1, L"A1", L"2", fixed);
        Put(SHEET1, L"A2", L"=A1*3");
        // The destination C1:C3 holds numbers, C2 shown as a percentage.
        Put(SHEET1, L"C1", L"10");
        Put(SHEET1, L"C2", L"4", percent);
        Put(SHEET1, L"C3", L"7");
        SheetRange rows = On(SHEET1, L"A1:IV9");
        ASSERT_EQ(1, AutofitRowHeights(&rows, ROWS_NO_UNDO));
        CopyToBlock(L"A1:A3");
        // One cell is selected for a block of three rows, so the tests can see the selection grow.
        Select(L"C1");
    }

    uint16_t fixed = 0, percent = 0;
};

TEST_F(PasteBlockTypesTest, EachTypeAndOperationTakesItsPartOfTheBlock)
{
    struct Row {
        const char* name;
        PasteType type;
        PasteOperation operation;
        PasteBlanksFlag blanks;
        const wchar_t* c1;
        const wchar_t* c2;
        const wchar_t* c3;
        // An index into the formats array below, because the real format numbers are known only
        // once SetUp has run.
        int c1Format;   // 0 fixed, 1 percent, 2 the default 15
        int c2Format;
    };
    // The formula =A1*3 moves with the paste and reads C1. Adding onto 4 therefore gives
    // =4+(C1*3), while pasting values adds the result 6 and gives 10. The blank A3 counts as 0 in
    // an operation: 7 stays 7 when added to and becomes 0 when multiplied. Without an operation
    // the blank empties C3, unless blanks are skipped. Pasting plain values brings the displayed
    // text, "2.00".
    static const Row rows[] = {
        {"all", PASTE_ALL, PASTE_OP_NONE, PASTE_BLANKS, L"2", L"=C1*3", L"(none)", 0, 2},
        {"formulas", PASTE_FORMULAS, PASTE_OP_NONE, PASTE_BLANKS, L"2", L"=C1*3", L"(none)", 2, 1},
        {"values", PASTE_VALUES, PASTE_OP_NONE, PASTE_BLANKS, L"2.00", L"6", L"(none)", 2, 1},
        {"formats", PASTE_FORMATS, PASTE_OP_NONE, PASTE_BLANKS, L"10", L"4", L"7", 0, 2},
        {"add", PASTE_ALL, PASTE_OP_ADD, PASTE_BLANKS, L"12", L"=4+(C1*3)", L"7", 0, 2},
        {"multiply", PASTE_ALL, PASTE_OP_MULTIPLY, PASTE_BLANKS, L"20", L"=4*(C1*3)", L"0", 0, 2},
        {"values added", PASTE_VALUES, PASTE_OP_ADD, PASTE_BLANKS, L"12", L"10", L"7", 2, 1},
        {"skip blanks", PASTE_ALL, PASTE_OP_NONE, PASTE_SKIP_BLANKS, L"2", L"=C1*3", L"7", 0, 2},
    };
    const uint16_t formats[] = {fixed, percent, 15};
    // The cases run on one sheet and one block, so each has to undo its paste before the next one
    // starts.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::wstring before = Snapshot(SHEET1);
        SheetRange destination = On(SHEET1, L"C1");
        EXPECT_EQ(1, PasteInternalBlock(row.type, &destination, row.operation, row.blanks, PASTE_EXTEND_SELECTION));
        ExpectTexts({{L"C1", row.c1}, {L"C2", row.c2}, {L"C3", row.c3}});
        // Checked by ASSERT because the next line reads through the pointer.
        ASSERT_NE(nullptr, CellAt(SHEET1, L"C1"));
        EXPECT_EQ(formats[row.c1Format], CellAt(SHEET1, L"C1")->format);
        ASSERT_NE(nullptr, CellAt(SHEET1, L"C2"));
        EXPECT_EQ(formats[row.c2Format], CellAt(SHEET1, L"C2")->format);
        EXPECT_EQ(L"C1:C3", DescribeRange(Grid()->selection)) << "the selection grows over the paste";
        EXPECT_EQ(1, UndoStack.count);
        ExecuteUndo();
        // The paste widened the selection to C1:C3, so it is set back to C1 before the sheet is
        // compared with its earlier state.
        Select(L"C1");
        EXPECT_EQ(before, Snapshot(SHEET1));
    }
}

TEST_F(PasteBlockTypesTest, TheBlockIsTiledOrRefusedByItsShape)
{
    struct Row {
        const char* name;
        const wchar_t* source;
        const wchar_t* selection;
        const wchar_t* refusal;
        CellTexts expected;
    };
    // A single cell fills the whole selection. A column of two placed on E5:F5 is repeated across
    // and grows downwards, and each copy of the formula follows its own column: E6 reads E5 and F6
    // reads F5. Four columns from IT would end beyond IV.
    static const Row rows[] = {
        {"one cell over three by two", L"A1", L"E1:F3", NULL, {{L"E1", L"2"}, {L"F3", L"2"}, {L"G1", L"(none)"}}},
        {"a row of four at IT1", L"A1:D1", L"IT1", NoRoomText, {{L"IT1", L"(none)"}}},
        {"two by two into three by three", L"A1:B2", L"E1:G3", DifferentSizeText, {{L"E1", L"(none)"}}},
        {"a column across two columns", L"A1:A2", L"E5:F5", NULL,
         {{L"E5", L"2"}, {L"F5", L"2"}, {L"E6", L"=E5*3"}, {L"F6", L"=F5*3"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearMessageBoxes();
        FreeUndoStack();
        // Replaces the block from SetUp with the shape of this case.
        CopyToBlock(row.source);
        Select(row.selection);
        SheetRange destination = On(SHEET1, row.selection);
        EXPECT_EQ(row.refusal ? 0 : 1,
                  PasteInternalBlock(PASTE_ALL, &destination, PASTE_OP_NONE, PASTE_BLANKS, PASTE_EXTEND_SELECTION));
        ExpectTexts(row.expected);
        EXPECT_EQ(row.refusal ? 0 : 1, UndoStack.count) << "a refused paste pushes no record";
        if (row.refusal) {
            EXPECT_EQ(1, CountMessageBoxes(row.refusal));
        } else {
            // The third case expects E1 to be empty again, so the first one must be undone here.
            ExecuteUndo();
        }
    }
}

TEST_F(PasteBlockTypesTest, APasteThatRunsOutOfMemoryLeavesTheSheetAsItWas)
{
    AddComment(SHEET1, L"A1", L"note");
    AddValidation(SHEET1, L"=v", {L"A1:A2"});
    // SetUp copied the block before the comment and the rule existed; a new copy takes them in, so
    // the paste has to allocate for them too.
    CopyToBlock(L"A1:A3");
    struct Row {
        const char* name;
        std::function<void()> paste;
    };
    // The first paste adds, so it must also build combined formulas such as the one for C2. The
    // second cuts text into a two by two area and has a formula among its fields.
    const Row rows[] = {
        {"the internal block",
         [] {
             SheetRange destination = On(SHEET1, L"C1");
             PasteInternalBlock(PASTE_ALL, &destination, PASTE_OP_ADD, PASTE_BLANKS, PASTE_EXTEND_SELECTION);
         }},
        {"text", [] { PasteText(L"a\tb\r\nc\t=A1\r\n", L"C1"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A paste that goes through first grows the lists the model keeps.
        row.paste();
        ExecuteUndo();
        std::wstring before;
        AllocationFailureSteps steps;
        // The dependents index is a cache that a failure may drop: each run
        // starts, and is measured, without it.
        steps.prepare = [&]() {
            FreeUndoStack();
            Select(L"C1");
            DropDependentsIndex(CurrentWorkbook());
            before = Snapshot(SHEET1);
        };
        steps.act = row.paste;
        steps.check = [&](AllocationFailureRun& run) {
            // Stands ahead of the early return, so the index is dropped after the run that goes
            // through as well.
            DropDependentsIndex(CurrentWorkbook());
            if (!run.failed) return;
            Select(L"C1");
            EXPECT_EQ(before, Snapshot(SHEET1));
            EXPECT_EQ(0, UndoStack.count) << "no record of a paste that did not happen";
            ExpectConsistentSheet(SHEET1);
        };
        // A positive result is required, so the test does not pass without having put a paste
        // through the failure runs.
        EXPECT_LT(0, RunEachAllocationFailing(steps));
        // The last run has pasted for real and left its record; undoing it returns the sheet to
        // the state the next case starts from.
        ExecuteUndo();
        Select(L"C1");
        EXPECT_EQ(before, Snapshot(SHEET1)) << "the paste that went through is undone";
    }
}

}  // namespace
