// Cells, row records and the range helpers: sorted insertion, entry of text,
// effective formats, row fitting, merged ranges, hyperlinks and lookups.
#include "tests/common/allocation_failures.h"
#include "tests/common/cell_support.h"
#include "workbook/cell_blocks.h"

#include <string.h>
#include <wchar.h>

namespace {

#include <string>
#include <vector>

// A cell's place in the vector's order: row, then column.
uint32_t CellAddressKey(const Cell* cell)
{
    return (uint32_t)cell->row * 256u + cell->column;
}

class CellsTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        GridMetrics.zoom = 0;   // measured afresh from the screen
        ASSERT_EQ(1, CreateWorkbook(NULL));
        grid = SheetGrid(0);
        ASSERT_NE(nullptr, grid);
    }
    void TearDown() override
    {
        ModelTest::TearDown();
        GridMetrics.zoom = 0;
    }

    // Enters a copy of text at (row, column) with the format.
    int Enter(int row, int column, const wchar_t* text, uint16_t xf = 15,
              CellAutofitFlag autofit = CELL_NO_AUTOFIT)
    {
        return EnterCellText(0, row, column, text, xf, CELL_MARK_DEPENDENTS, autofit);
    }

    Cell* CellAt(int row, int column)
    {
        int index;
        return FindCell(&grid->cells, row, column, &index) ? (Cell*)grid->cells.items[index] : NULL;
    }

    // Gives the cell the text value the engine would compute for plain text.
    void GiveTextValue(Cell* cell)
    {
        FreeCellValue(&cell->value);
        DupString(&cell->value.text, cell->inputText);
        cell->value.type = VAL_TEXT;
        cell->state = CS_VALUE_VALID;
    }

    void AddColumnRecord(int column, uint32_t flags, uint16_t width, uint16_t xf)
    {
        ColumnInfo* info = NULL;
        ASSERT_EQ(1, AllocZeroed(&info, sizeof(ColumnInfo)));
        *info = {(uint8_t)column, flags, width, xf};
        int index;
        ASSERT_EQ(0, SearchColumnInfo(&grid->columns, column, &index));
        ASSERT_EQ(1, InsertSortedVectorItem(&grid->columns, index, info, INFO_VECTOR_STEP));
    }

    void AddHyperlink(int row, int column, const wchar_t* target)
    {
        ASSERT_EQ(1, ReallocOrComplain(&grid->hyperlinks, (grid->hyperlinkCount + 1) * sizeof(Hyperlink)));
        Hyperlink* link = &grid->hyperlinks[grid->hyperlinkCount++];
        link->row = (uint16_t)row;
        link->column = (uint8_t)column;
        ASSERT_EQ(1, DupString(&link->target, target));
    }

    void AddMerged(CellRange range)
    {
        ASSERT_EQ(1, ReallocOrComplain(&grid->merged, (grid->mergedCount + 1) * sizeof(CellRange)));
        grid->merged[grid->mergedCount++] = range;
    }

    // A copy of XF 15 with the font and wrap flag, found or added.
    uint16_t XfWithFont(int font, uint32_t extraFlags)
    {
        XfRecord xf = CurrentWorkbook()->xfs[15];
        xf.font = (uint16_t)font;
        xf.flags |= extraFlags;
        uint16_t index = 0;
        EXPECT_EQ(1, FindOrAddXf(&xf, &index));
        return index;
    }

    // The row height in twips that `lines` lines of the XF's font need, before
    // the limits: each line as tall as the font measures on the screen, and
    // one pixel more for the gridline. The font is made here from its record
    // and measured with GetTextMetrics, apart from the code under test.
    int FittedTwips(uint16_t xf, int lines)
    {
        const FontRecord* record = &CurrentWorkbook()->fonts[CurrentWorkbook()->xfs[xf].font];
        HDC screen = GetDC(NULL);
        int perInch = GetDeviceCaps(screen, LOGPIXELSY);
        LOGFONTW description = {};
        description.lfHeight = -(record->height * perInch + 720) / 1440;
        description.lfWeight = record->weight;
        description.lfItalic = (record->style & 0x02) ? 1 : 0;
        description.lfStrikeOut = (record->style & 0x08) ? 1 : 0;
        description.lfUnderline = record->underline & 1;
        description.lfCharSet = record->charSet;
        description.lfPitchAndFamily = record->pitchAndFamily;
        wcsncpy(description.lfFaceName, record->face, LF_FACESIZE - 1);
        HFONT font = CreateFontIndirectW(&description);
        HGDIOBJ old = SelectObject(screen, font);
        TEXTMETRICW metrics = {};
        GetTextMetricsW(screen, &metrics);
        SelectObject(screen, old);
        DeleteObject(font);
        ReleaseDC(NULL, screen);
        int pixels = lines * metrics.tmHeight + 1;
        return (pixels * 1440 + perInch / 2) / perInch;
    }

    RowInfo Row(int row)
    {
        RowInfo info;
        GetRowInfo(&grid->rows, row, &info);
        return info;
    }

    int HasRowRecord(int row)
    {
        int index;
        return SearchRowInfo(&grid->rows, row, &index);
    }

    void ExpectCellsSorted()
    {
        for (int i = 1; i < grid->cells.count; i++) {
            const Cell* a = (const Cell*)grid->cells.items[i - 1];
            const Cell* b = (const Cell*)grid->cells.items[i];
            ASSERT_TRUE(a->row < b->row || (a->row == b->row && a->column < b->column)) << "at " << i;
        }
        EXPECT_LE(grid->cells.count, grid->cells.capacity);
    }

    static SheetRange Rows(int first, int last)
    {
        SheetRange range = {0, {(uint16_t)first, 0, (uint16_t)last, 255}};
        return range;
    }

    GridBody* grid = NULL;
};

TEST_F(CellsTest, FindCellGivesIndexOrInsertionPoint)
{
    SortedVector empty = {};
    int index = -1;
    EXPECT_EQ(0, FindCell(&empty, 0, 0, &index));
    EXPECT_EQ(0, index);

    // Entered out of order; the vector keeps row-then-column order.
    static const struct { int row, column; } entered[] = {{7, 3}, {2, 5}, {0, 0}, {2, 0}};
    for (const auto& e : entered) ASSERT_EQ(1, Enter(e.row, e.column, L"x"));
    ExpectCellsSorted();

    static const struct {
        int row, column;
        int found;
        int index;
    } cases[] = {
        {0, 0, 1, 0},   {1, 0, 0, 1},   {2, 0, 1, 1}, {2, 3, 0, 2}, {2, 5, 1, 2},
        {2, 6, 0, 3},   {0, 255, 0, 1}, {7, 3, 1, 3}, {7, 4, 0, 4}, {65535, 255, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        index = -1;
        EXPECT_EQ(c.found, FindCell(&grid->cells, c.row, c.column, &index));
        EXPECT_EQ(c.index, index);
    }
}

TEST_F(CellsTest, FindCellBetweenTwoRows)
{
    ASSERT_EQ(1, Enter(0, 0, L"A1"));
    ASSERT_EQ(1, Enter(2, 0, L"A3"));
    int index = -1;
    EXPECT_EQ(0, FindCell(&grid->cells, 1, 0, &index));
    EXPECT_EQ(1, index);
}

TEST_F(CellsTest, EnteringIntoAnExistingCellReplacesItsTextAndFormat)
{
    ASSERT_EQ(1, Enter(4, 2, L"first", 15));
    long held = CountLiveBlocks();
    ASSERT_EQ(1, Enter(4, 2, L"second", 20));
    EXPECT_EQ(1, grid->cells.count);
    Cell* cell = CellAt(4, 2);
    ASSERT_NE(nullptr, cell);
    EXPECT_STREQ(L"second", cell->inputText);
    EXPECT_EQ(20, cell->format);
    EXPECT_EQ(held, CountLiveBlocks());  // the old text was released
}

TEST_F(CellsTest, EnteringIntoACellRemovesOnlyItsHyperlink)
{
    ASSERT_EQ(1, Enter(1, 1, L"link"));
    AddHyperlink(1, 2, L"right");
    AddHyperlink(1, 1, L"own");
    AddHyperlink(3, 1, L"below");
    long held = CountLiveBlocks();
    ASSERT_EQ(1, Enter(1, 1, L"again"));
    ASSERT_EQ(2, grid->hyperlinkCount);
    EXPECT_STREQ(L"right", grid->hyperlinks[0].target);
    EXPECT_STREQ(L"below", grid->hyperlinks[1].target);
    EXPECT_EQ(held - 1, CountLiveBlocks());  // the removed target was released
}

TEST_F(CellsTest, RemoveHyperlinksInRangeIncludesItsBounds)
{
    static const struct {
        int row, column;
        int kept;
    } links[] = {
        {0, 1, 1}, {1, 1, 0}, {1, 3, 1}, {2, 2, 0}, {2, 0, 1}, {3, 2, 1}, {1, 2, 0},
    };
    for (const auto& l : links) AddHyperlink(l.row, l.column, L"t");
    SheetRange range = {0, {1, 1, 2, 2}};  // B2:C3
    RemoveHyperlinksInRange(&range);
    int k = 0;
    for (const auto& l : links) {
        if (!l.kept) continue;
        SCOPED_TRACE(testing::Message() << l.row << "," << l.column);
        ASSERT_LT(k, grid->hyperlinkCount);
        EXPECT_EQ(l.row, grid->hyperlinks[k].row);
        EXPECT_EQ(l.column, grid->hyperlinks[k].column);
        k++;
    }
    EXPECT_EQ(k, grid->hyperlinkCount);
}

TEST_F(CellsTest, CellVectorGrowsOnceAcrossItsCapacity)
{
    for (int i = 0; i < CELL_VECTOR_STEP; i++) ASSERT_EQ(1, Enter(i / 16, i % 16, L"v"));
    EXPECT_EQ(CELL_VECTOR_STEP, grid->cells.count);
    EXPECT_EQ(CELL_VECTOR_STEP, grid->cells.capacity);
    ASSERT_EQ(1, Enter(1000, 0, L"next row"));
    EXPECT_EQ(CELL_VECTOR_STEP + 1, grid->cells.count);
    EXPECT_EQ(2 * CELL_VECTOR_STEP, grid->cells.capacity);
    // An insertion before the others after the growth keeps the order.
    ASSERT_EQ(1, Enter(0, 200, L"inside"));
    EXPECT_EQ(2 * CELL_VECTOR_STEP, grid->cells.capacity);
    ExpectCellsSorted();
}

TEST_F(CellsTest, EffectiveFormatComesFromCellThenColumnThenDefault)
{
    ASSERT_EQ(1, Enter(0, 0, L"own", 7));
    AddColumnRecord(1, COLUMN_DEFAULT_WIDTH, 0, 21);
    ASSERT_EQ(1, PutRowInfo(&grid->rows, 5, 0, 400));
    static const struct {
        int row, column;
        int xf;
    } cases[] = {
        {0, 0, 7},    // the cell's own
        {5, 1, 21},   // an empty cell in a column with a record
        {5, 2, 15},   // no column record; the row's record does not matter
        {0, 1, 21},
        {65535, 255, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        EXPECT_EQ(c.xf, GetCellXfIndex(0, c.row, c.column));
    }
}

// Every allocation of an entry fails in turn, on an empty sheet and on a full
// vector: each time one box, and either the vector as it was with the text
// released, or (when only the row fitting failed) the cell stored.
TEST_F(CellsTest, OutOfMemoryInSetCellTextLeavesTheVectorConsistent)
{
    for (int filled : {0, (int)CELL_VECTOR_STEP}) {
        SCOPED_TRACE(filled);
        ResetModelState();
        ASSERT_EQ(1, CreateWorkbook(NULL));
        grid = SheetGrid(0);
        for (int i = 0; i < filled; i++) ASSERT_EQ(1, Enter(i / 64, i % 64, L"v"));
        int failures = 0, row = 500, ok = 0;
        SortedVector before;
        long baseline = 0;
        WCHAR* text = NULL;
        RunEachAllocationFailing({
            .prepare =
                [&] {
                    row++;  // a new cell and a new row each round
                    before = grid->cells;
                    baseline = CountLiveBlocks();
                    ASSERT_EQ(1, DupString(&text, L"new"));
                },
            .act = [&] { ok = SetCellText(0, row, 3, text, 15, CELL_MARK_DEPENDENTS, CELL_AUTOFIT); },
            .check =
                [&](AllocationFailureRun& run) {
                    ExpectCellsSorted();
                    if (!run.failed) {
                        EXPECT_EQ(1, ok);
                        EXPECT_EQ(1, HasRowRecord(row));
                        return;
                    }
                    Cell* stored = CellAt(row, 3);
                    if (ok) {
                        // The cell is stored, but computing it or fitting its row ran
                        // out of memory: it is left to be computed again, or holds its
                        // text, or #N/A where building the value failed.
                        ASSERT_NE(nullptr, stored);
                        EXPECT_STREQ(L"new", stored->inputText);
                        if (stored->state != CS_DIRTY) {
                            EXPECT_TRUE((stored->value.type == VAL_TEXT && wcscmp(stored->value.text, L"new") == 0) ||
                                        (stored->value.type == VAL_ERROR && stored->value.error == ERR_NA));
                        }
                        run.keeps = true;
                        return;
                    }
                    failures++;
                    if (!stored) {
                        EXPECT_EQ(before.count, grid->cells.count);
                        EXPECT_EQ(before.capacity, grid->cells.capacity);
                        EXPECT_EQ(before.items.block, grid->cells.items.block);
                        EXPECT_EQ(before.items.gapStart, grid->cells.items.gapStart);
                        EXPECT_EQ(before.items.gapSize, grid->cells.items.gapSize);
                        run.expectedHeld = baseline;    // the text given is released
                    } else {
                        EXPECT_STREQ(L"new", stored->inputText);
                        EXPECT_EQ(before.count + 1, grid->cells.count);
                        run.keeps = true;
                    }
                },
            .limit = 20,
        });
        EXPECT_GE(failures, 2);
    }
}

// Every cell of sheet 0 as "row,column text -> value" once recalculated, as
// reading the sheet computes it.
static std::vector<std::wstring> RecalculatedCells()
{
    std::vector<std::wstring> out;
    GridBody* grid = SheetGrid(0);
    for (int i = 0; i < grid->cells.count; i++) {
        Cell* cell = (Cell*)grid->cells.items[i];
        CellValue value = {};
        GetCellValue(0, cell, &value);
        std::wstring shown = value.type == VAL_TEXT     ? L"'" + std::wstring(value.text ? value.text : L"") + L"'"
                             : value.type == VAL_NUMBER ? std::to_wstring(value.number)
                                                        : L"kind " + std::to_wstring(value.type);
        FreeCellValue(&value);
        out.push_back(std::to_wstring(cell->row) + L"," + std::to_wstring(cell->column) + L" " + cell->inputText +
                      L" -> " + shown);
    }
    return out;
}

// Entering a new head into a chain of formulas while memory runs out: after
// the one box, a recalculation gives the chain either as it was or as the
// entry makes it, never a dependent left with a stale value.
TEST_F(CellsTest, OutOfMemoryEnteringAChainHeadLeavesARecalculationRight)
{
    static const wchar_t* const chain[] = {L"=REPT(\"x\",2)", L"=LEN(A1)", L"=A2+1", L"=A3&\"!\"", L"=LEN(A4)*2",
                                           L"=A5+A2"};
    WCHAR* text = NULL;
    // The chain, and the head's text to be entered.
    auto build = [&] {
        ResetModelState();
        ASSERT_EQ(1, CreateWorkbook(NULL));
        grid = SheetGrid(0);
        for (int i = 0; i < (int)(sizeof chain / sizeof chain[0]); i++) ASSERT_EQ(1, Enter(i, 0, chain[i]));
        ASSERT_EQ(1, DupString(&text, L"=REPT(\"y\",5)"));
    };
    ResetModelState();
    const long empty = CountLiveBlocks();
    build();
    const std::vector<std::wstring> before = RecalculatedCells();
    ASSERT_EQ(1, SetCellText(0, 0, 0, text, 15, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT));
    const std::vector<std::wstring> after = RecalculatedCells();
    ASSERT_NE(before, after);
    int ok = 0;
    RunEachAllocationFailing({
        .prepare = build,
        .act = [&] { ok = SetCellText(0, 0, 0, text, 15, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT); },
        .check =
            [&](AllocationFailureRun& run) {
                std::vector<std::wstring> cells = RecalculatedCells();
                EXPECT_EQ(!run.failed, ok);
                if (!run.failed) {
                    EXPECT_EQ(after, cells);
                } else {
                    EXPECT_TRUE(cells == before || cells == after);
                }
                ResetModelState();  // what the run left, computed values included, all freed
                run.expectedHeld = empty;
            },
        .limit = 100,
    });
}

TEST_F(CellsTest, PutRowInfoKeepsRowsSortedAndGrowsByEight)
{
    static const int rows[] = {40, 3, 17, 0, 65535, 8, 9, 1};
    for (int r : rows) ASSERT_EQ(1, PutRowInfo(&grid->rows, r, ROW_HIDDEN, (uint16_t)r));
    EXPECT_EQ(8, grid->rows.count);
    EXPECT_EQ(INFO_VECTOR_STEP, grid->rows.capacity);
    ASSERT_EQ(1, PutRowInfo(&grid->rows, 17, ROW_SET_BY_HAND, 600));  // overwrite, no growth
    EXPECT_EQ(8, grid->rows.count);
    ASSERT_EQ(1, PutRowInfo(&grid->rows, 2, 0, 300));
    EXPECT_EQ(9, grid->rows.count);
    EXPECT_EQ(2 * INFO_VECTOR_STEP, grid->rows.capacity);
    for (int i = 1; i < grid->rows.count; i++)
        EXPECT_LT(((RowInfo*)grid->rows.items[i - 1])->row, ((RowInfo*)grid->rows.items[i])->row);
    EXPECT_EQ((uint32_t)ROW_SET_BY_HAND, Row(17).flags);
    EXPECT_EQ(600, Row(17).height);
    EXPECT_EQ(65535, Row(65535).height);
}

TEST_F(CellsTest, OutOfMemoryInPutRowInfoLeavesTheVector)
{
    for (int r = 0; r < INFO_VECTOR_STEP; r++) ASSERT_EQ(1, PutRowInfo(&grid->rows, r * 2, 0, 300));
    SortedVector before;
    int ok = 0;
    RunEachAllocationFailing({
        .prepare = [&] { before = grid->rows; },
        .act = [&] { ok = PutRowInfo(&grid->rows, 5, 0, 500); },
        .check =
            [&](AllocationFailureRun& run) {
                EXPECT_EQ(!run.failed, ok);
                if (ok) return;
                EXPECT_EQ(before.count, grid->rows.count);
                EXPECT_EQ(before.capacity, grid->rows.capacity);
                EXPECT_EQ(before.items.block, grid->rows.items.block);
                EXPECT_EQ(0, HasRowRecord(5));
            },
        .limit = 10,
    });
    EXPECT_EQ(500, Row(5).height);
    EXPECT_EQ(INFO_VECTOR_STEP + 1, grid->rows.count);
}

TEST_F(CellsTest, FittedHeightsStayWithinTheLimits)
{
    static const struct {
        int fontHeight;     // twips
        int expected;       // 0: as measured
    } cases[] = {
        {20, 255},      // a tiny font still gives the standard row
        {200, 0},
        {720, 0},
        {12000, 8180},  // a huge font is cut at the largest row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fontHeight);
        int font = FindOrAddFont(L"Courier New", FONT_PLAIN, c.fontHeight, AUTOMATIC_FONT_COLOUR);
        uint16_t xf = XfWithFont(font, 0);
        ASSERT_EQ(1, Enter(3, 1, L"1", xf, CELL_AUTOFIT));
        int expected = c.expected;
        if (!expected) {
            expected = FittedTwips(xf, 1);
            if (expected < 255) expected = 255;
        }
        EXPECT_EQ(expected, Row(3).height);
        EXPECT_EQ(0u, Row(3).flags);
        EXPECT_GE(Row(3).height, 255);
        EXPECT_LE(Row(3).height, 8180);
    }
}

TEST_F(CellsTest, WrappedTextGivesOneLineHeightPerLine)
{
    uint16_t wrap = XfWithFont(0, XF_WRAP);
    static const struct {
        const wchar_t* text;
        int wraps;
        int lines;
    } cases[] = {
        {L"a\nb\nc", 1, 3},
        {L"a\r\nb", 1, 2},
        {L"a\nb\nc", 0, 1},     // without the wrap flag one line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (const char*)(c.wraps ? "wrap " : "") << c.lines);
        uint16_t xf = c.wraps ? wrap : 15;
        ASSERT_EQ(1, Enter(2, 0, c.text, xf));
        GiveTextValue(CellAt(2, 0));
        SheetRange range = Rows(2, 2);
        ASSERT_EQ(1, AutofitRowHeights(&range, ROWS_NO_UNDO));
        int expected = FittedTwips(xf, c.lines);
        EXPECT_EQ(expected < 255 ? 255 : expected, Row(2).height);
    }
}

TEST_F(CellsTest, TheTallestCellOfARowWins)
{
    int big = FindOrAddFont(L"Courier New", FONT_PLAIN, 720, AUTOMATIC_FONT_COLOUR);
    uint16_t bigXf = XfWithFont(big, 0);
    ASSERT_EQ(1, Enter(0, 0, L"small"));
    ASSERT_EQ(1, Enter(0, 1, L"big", bigXf));
    ASSERT_EQ(1, Enter(0, 2, L"small"));
    SheetRange range = Rows(0, 0);
    ASSERT_EQ(1, AutofitRowHeights(&range, ROWS_NO_UNDO));
    EXPECT_EQ(FittedTwips(bigXf, 1), Row(0).height);
}

TEST_F(CellsTest, FittingShowsHiddenRowsAndOverridesHandSetOnes)
{
    ASSERT_EQ(1, Enter(1, 0, L"hidden"));
    ASSERT_EQ(1, Enter(2, 0, L"by hand"));
    ASSERT_EQ(1, PutRowInfo(&grid->rows, 1, ROW_HIDDEN | ROW_DEFAULT_HEIGHT, 900));
    ASSERT_EQ(1, PutRowInfo(&grid->rows, 2, ROW_SET_BY_HAND, 900));

    // Entry with fitting leaves a row whose height was set by hand alone.
    ASSERT_EQ(1, Enter(2, 1, L"more", 15, CELL_AUTOFIT));
    EXPECT_EQ(900, Row(2).height);
    EXPECT_EQ((uint32_t)ROW_SET_BY_HAND, Row(2).flags);

    // A direct fit fits both and clears the flags.
    SheetRange range = Rows(1, 2);
    ASSERT_EQ(1, AutofitRowHeights(&range, ROWS_NO_UNDO));
    int expected = FittedTwips(15, 1);
    if (expected < 255) expected = 255;
    for (int r : {1, 2}) {
        SCOPED_TRACE(r);
        EXPECT_EQ(0u, Row(r).flags);
        EXPECT_EQ(expected, Row(r).height);
    }
}

TEST_F(CellsTest, RowsWithoutCellsReturnToTheDefaultHeight)
{
    ASSERT_EQ(1, PutRowInfo(&grid->rows, 1, ROW_HIDDEN | ROW_SET_BY_HAND, 900));
    ASSERT_EQ(1, Enter(5, 0, L"later"));  // a cell beyond the empty rows
    SheetRange range = Rows(0, 5);
    ASSERT_EQ(1, AutofitRowHeights(&range, ROWS_NO_UNDO));
    EXPECT_EQ((uint32_t)(ROW_DEFAULT_HEIGHT | ROW_HIDDEN), Row(1).flags);  // hidden and height stay
    EXPECT_EQ(900, Row(1).height);
    for (int r : {0, 2, 3, 4}) EXPECT_EQ(0, HasRowRecord(r)) << r;
    EXPECT_EQ(1, HasRowRecord(5));
}

// After fitting, the display texts of the fitted rows are rebuilt at the next
// paint and the volatile cells that depend on sizes are marked dirty.
TEST_F(CellsTest, FittingRefreshesTextsAndVolatileCells)
{
    static const struct {
        int row, column;
        uint8_t volatility;
        uint8_t before, after;
    } cases[] = {
        {1, 0, VK_NONE, CS_DISPLAY_VALID, CS_VALUE_VALID},  // a fitted row
        {2, 9, VK_NONE, CS_VALUE_VALID, CS_VALUE_VALID},
        {4, 0, VK_NONE, CS_DISPLAY_VALID, CS_DISPLAY_VALID},  // outside the rows
        {5, 0, VK_VOLATILE, CS_DISPLAY_VALID, CS_DIRTY},
        {6, 0, VK_INFO, CS_VALUE_VALID, CS_VALUE_VALID},     // only scrolling refreshes INFO
        {7, 0, VK_CELL, CS_VALUE_VALID, CS_DIRTY},
    };
    for (const auto& c : cases) ASSERT_EQ(1, Enter(c.row, c.column, L"x"));
    for (const auto& c : cases) {
        CellAt(c.row, c.column)->volatility = c.volatility;
        CellAt(c.row, c.column)->state = c.before;
    }
    CurrentWorkbook()->modified = 0;
    SheetRange range = Rows(0, 2);
    ASSERT_EQ(1, AutofitRowHeights(&range, ROWS_NO_UNDO));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(c.after, CellAt(c.row, c.column)->state);
    }
    EXPECT_EQ(1, CurrentWorkbook()->modified);
}

TEST_F(CellsTest, CellsSpanningRowsDoNotSetTheHeight)
{
    int big = FindOrAddFont(L"Courier New", FONT_PLAIN, 720, AUTOMATIC_FONT_COLOUR);
    uint16_t bigXf = XfWithFont(big, 0);
    AddMerged({0, 0, 1, 0});    // A1:A2
    AddMerged({0, 2, 0, 3});    // C1:D1, within one row
    ASSERT_EQ(1, Enter(0, 0, L"spans", bigXf));
    SheetRange range = Rows(0, 0);
    ASSERT_EQ(1, AutofitRowHeights(&range, ROWS_NO_UNDO));
    EXPECT_EQ(0, HasRowRecord(0));  // its only cell spans two rows
    ASSERT_EQ(1, Enter(0, 2, L"one row", bigXf));
    ASSERT_EQ(1, AutofitRowHeights(&range, ROWS_NO_UNDO));
    EXPECT_EQ(FittedTwips(bigXf, 1), Row(0).height);
}

TEST_F(CellsTest, FindMergedRangeTakesTheFirstThatHolds)
{
    AddMerged({2, 1, 4, 3});    // B3:D5
    AddMerged({4, 3, 6, 5});    // D5:F7, overlapping the first at D5
    static const struct {
        int row, column;
        int index;
    } cases[] = {
        {2, 1, 0}, {4, 3, 0}, {3, 2, 0}, {5, 4, 1}, {6, 5, 1},
        {1, 1, -1}, {2, 0, -1}, {7, 5, -1}, {4, 6, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        EXPECT_EQ(c.index, FindMergedRange(grid, c.row, c.column));
    }
}

TEST_F(CellsTest, IntersectRanges)
{
    static const struct {
        CellRange a, b;
        int overlaps;
        CellRange out;
    } cases[] = {
        {{0, 0, 1, 1}, {2, 2, 3, 3}, 0, {2, 2, 1, 1}},  // A1:B2 and C3:D4: inverted result
        {{0, 0, 4, 4}, {2, 1, 9, 2}, 1, {2, 1, 4, 2}},
        {{0, 0, 1, 1}, {1, 1, 5, 5}, 1, {1, 1, 1, 1}},  // corners touch
        {{3, 3, 3, 3}, {3, 3, 3, 3}, 1, {3, 3, 3, 3}},
        {{0, 0, 9, 0}, {0, 1, 9, 1}, 0, {0, 1, 9, 0}},  // side by side
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        for (int swap = 0; swap < 2; swap++) {
            CellRange out = {};
            EXPECT_EQ(c.overlaps, swap ? IntersectRanges(&c.b, &c.a, &out) : IntersectRanges(&c.a, &c.b, &out));
            EXPECT_EQ(c.out.firstRow, out.firstRow);
            EXPECT_EQ(c.out.firstColumn, out.firstColumn);
            EXPECT_EQ(c.out.lastRow, out.lastRow);
            EXPECT_EQ(c.out.lastColumn, out.lastColumn);
        }
    }
}

TEST_F(CellsTest, MergeAdjacentRanges)
{
    static const struct {
        const char* name;
        int count;
        CellRange in[4];
        int merged;
        CellRange out[4];
    } cases[] = {
        {"two passes", 3, {{0, 0, 1, 0}, {2, 0, 3, 0}, {0, 1, 3, 1}}, 1, {{0, 0, 3, 1}}},
        {"gap between", 2, {{0, 0, 1, 0}, {3, 0, 4, 0}}, 2, {{0, 0, 1, 0}, {3, 0, 4, 0}}},
        {"later one above", 2, {{2, 0, 3, 0}, {0, 0, 1, 0}}, 1, {{0, 0, 3, 0}}},
        {"later one to the left", 2, {{0, 1, 1, 1}, {0, 0, 1, 0}}, 1, {{0, 0, 1, 1}}},
        {"columns differ", 2, {{0, 0, 1, 0}, {2, 0, 3, 1}}, 2, {{0, 0, 1, 0}, {2, 0, 3, 1}}},
        {"order kept", 3, {{5, 5, 5, 5}, {0, 0, 0, 0}, {0, 1, 0, 1}}, 2, {{5, 5, 5, 5}, {0, 0, 0, 1}}},
        {"last row of the sheet", 2, {{65535, 0, 65535, 0}, {0, 0, 0, 0}}, 2, {{65535, 0, 65535, 0}, {0, 0, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CellRange ranges[4];
        memcpy(ranges, c.in, sizeof ranges);
        int32_t count = c.count;
        MergeAdjacentRanges(&count, ranges);
        ASSERT_EQ(c.merged, count);
        for (int i = 0; i < count; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(c.out[i].firstRow, ranges[i].firstRow);
            EXPECT_EQ(c.out[i].firstColumn, ranges[i].firstColumn);
            EXPECT_EQ(c.out[i].lastRow, ranges[i].lastRow);
            EXPECT_EQ(c.out[i].lastColumn, ranges[i].lastColumn);
        }
    }
}

TEST_F(CellsTest, DisplayTextIsBuiltAfreshOnWorksheetsOnly)
{
    ASSERT_EQ(1, Enter(0, 0, L"abc"));
    Cell* cell = CellAt(0, 0);
    GiveTextValue(cell);
    ASSERT_EQ(1, DupString(&cell->displayText, L"cached"));
    WCHAR* cached = cell->displayText;
    cell->state = CS_DISPLAY_VALID;

    WCHAR* text = GetCellDisplayText(0, cell);
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ(L"abc", text);
    EXPECT_EQ(cached, cell->displayText);   // the cache is put back untouched
    EXPECT_STREQ(L"cached", cell->displayText);
    EXPECT_EQ(CS_DISPLAY_VALID, cell->state);
    FreeAndNull(&text);

    // On a macro sheet the cached text is copied as it stands.
    CurrentWorkbook()->sheets[0]->kind = SK_MACRO;
    text = GetCellDisplayText(0, cell);
    ASSERT_NE(nullptr, text);
    EXPECT_NE(cached, text);
    EXPECT_STREQ(L"cached", text);
    FreeAndNull(&text);
    FreeAndNull(&cell->displayText);
    EXPECT_EQ(nullptr, GetCellDisplayText(0, cell));
    CurrentWorkbook()->sheets[0]->kind = SK_WORKSHEET;
}

TEST_F(CellsTest, UsedRangeAndLookups)
{
    EXPECT_EQ(0, LastUsedColumn(0));
    CellAddress used = {1, 1};
    FindUsedRange(&grid->cells, &used);
    EXPECT_EQ(0, used.row);
    EXPECT_EQ(0, used.column);

    ASSERT_EQ(1, Enter(9, 2, L"low"));
    ASSERT_EQ(1, Enter(3, 7, L"right"));
    ASSERT_EQ(1, Enter(40, 5, L""));  // an empty text does not count as used
    FindUsedRange(&grid->cells, &used);
    EXPECT_EQ(9, used.row);
    EXPECT_EQ(7, used.column);

    EXPECT_EQ(7, LastUsedColumn(0));
    AddColumnRecord(12, COLUMN_HIDDEN, 0, 15);
    EXPECT_EQ(12, LastUsedColumn(0));
    AddMerged({0, 4, 1, 20});
    EXPECT_EQ(20, LastUsedColumn(0));

    FreeAndNull(&CellAt(3, 7)->inputText);
    static const struct {
        int row, column;
        const wchar_t* text;
    } texts[] = {
        {9, 2, L"low"}, {3, 7, L""}, {40, 5, L""}, {0, 0, L""},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(testing::Message() << t.row << "," << t.column);
        SheetRange address = {0, {(uint16_t)t.row, (uint8_t)t.column, (uint16_t)t.row, (uint8_t)t.column}};
        const WCHAR* text = GetCellTextOrEmpty(&address);
        ASSERT_NE(nullptr, text);
        EXPECT_STREQ(t.text, text);
    }
}

TEST_F(CellsTest, ArrayFormulaMembership)
{
    ASSERT_EQ(1, AllocZeroed(&grid->arrayFormulas, 2 * sizeof(ArrayFormula)));
    grid->arrayFormulas[0].range = {1, 1, 2, 2};
    grid->arrayFormulas[1].range = {10, 0, 10, 0};
    grid->arrayFormulaCount = 2;
    static const struct {
        int row, column;
        int inside;
    } cases[] = {
        {1, 1, 1}, {2, 2, 1}, {1, 2, 1}, {0, 1, 0}, {1, 3, 0}, {10, 0, 1}, {10, 1, 0}, {11, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        EXPECT_EQ(c.inside, IsInArrayFormula(c.row, c.column));
    }
}

TEST_F(CellsTest, SearchesInRunsFindWhatAScanFinds)
{
    // The search starts from where the last one ended and the step it took;
    // whatever the run of searches, it must answer as a scan from the start.
    for (int row = 0; row < 300; row++) {
        for (int column = 0; column < 12; column++) {
            if ((row * 7 + column * 3) % 5 == 0) continue;
            ASSERT_EQ(1, Enter(row, column, L"v"));
        }
    }
    static const struct {
        const char* name;
        int rowStep, columnStep;    // from one search to the next
        int alternate;              // every other search goes back
    } runs[] = {
        {"along a row", 0, 1, 0},
        {"down a column", 1, 0, 0},
        {"up a column", -1, 0, 0},
        {"to and fro between two rows", 1, 0, 1},
        {"diagonally", 3, 5, 0},
        {"far apart", 97, 7, 1},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        int row = 150, column = 6;
        for (int k = 0; k < 400; k++) {
            int sign = run.alternate && k % 2 ? -1 : 1;
            row = ((row + sign * run.rowStep) % 300 + 300) % 300;
            column = ((column + sign * run.columnStep) % 13 + 13) % 13;
            int expected = 0;
            while (expected < grid->cells.count && CellAddressKey((Cell*)grid->cells.items[expected]) <
                                                       (uint32_t)(row * 256 + column))
                expected++;
            int expectedFound = expected < grid->cells.count &&
                                CellAddressKey((Cell*)grid->cells.items[expected]) == (uint32_t)(row * 256 + column);
            int index = -1;
            int found = FindCell(&grid->cells, row, column, &index);
            ASSERT_EQ(expectedFound, found) << row << "," << column;
            ASSERT_EQ(expected, index) << row << "," << column;
        }
    }
}

// The free slots of a vector lie as a gap where the last record went in or
// came out. Whatever the order of insertions, removals, compactions that only
// lower the count, and settling, the records read in order must be those of a
// plain array given the same operations.
TEST_F(CellsTest, TheSlotsOfAVectorReadAsOneArrayWhereverTheGapLies)
{
    static int records[4000];
    SortedVector vector = {};
    std::vector<void*> expected;
    unsigned seed = 12345;
    auto next = [&seed](unsigned bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    int made = 0;
    for (int step = 0; step < 3000; step++) {
        unsigned what = next(20);
        if (what < 12 || expected.empty()) {
            // Mostly rising positions a few records apart, as a column entered after another.
            int index = what < 6 && !expected.empty() ? (int)((made * 3) % (expected.size() + 1))
                                                      : (int)next((unsigned)expected.size() + 1);
            void* record = &records[made++ % 4000];
            ASSERT_EQ(1, InsertSortedVectorItem(&vector, index, record, 16));
            expected.insert(expected.begin() + index, record);
        } else if (what < 17) {
            int index = (int)next((unsigned)expected.size());
            RemoveSortedVectorItem(&vector, index);
            expected.erase(expected.begin() + index);
        } else if (what < 19) {
            // A compaction in place, keeping every other record, as the row
            // and column record deletions do.
            int kept = 0;
            for (int i = 0; i < vector.count; i++) {
                if (i % 2) continue;
                vector.items[kept++] = vector.items[i];
            }
            vector.count = kept;
            std::vector<void*> halved;
            for (size_t i = 0; i < expected.size(); i += 2) halved.push_back(expected[i]);
            expected = halved;
        } else {
            SettleSortedVector(&vector);
            EXPECT_EQ(0, vector.items.gapSize);
            for (int i = 0; i < vector.count; i++) ASSERT_EQ(expected[i], vector.items.block[i]) << "settled " << i;
        }
        ASSERT_EQ((int)expected.size(), vector.count) << "step " << step;
        ASSERT_LE(vector.count + vector.items.gapSize, vector.capacity) << "step " << step;
        for (int i = 0; i < vector.count; i++)
            ASSERT_EQ(expected[i], vector.items[i]) << "step " << step << " at " << i;
    }
    FreeAndNull(&vector.items.block);
}

// Cells entered in any order, some taken out again, stay sorted, and each is
// found where it is: entering a sheet column by column leaves the gap behind
// the cells of each row.
TEST_F(CellsTest, CellsEnteredInAnyOrderStaySortedAndAreFound)
{
    static const struct {
        const char* name;
        int columnsOuter;  // whole columns one after the other, else whole rows
        int backwards;     // from the last row and column to the first
    } orders[] = {
        {"row by row", 0, 0},
        {"column by column", 1, 0},
        {"column by column from the right, bottom up", 1, 1},
        {"row by row from the bottom, right to left", 0, 1},
    };
    enum { ROWS = 120, COLUMNS = 9 };
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        ResetModelState();
        ASSERT_EQ(1, CreateWorkbook(NULL));
        grid = SheetGrid(0);
        for (int outer = 0; outer < (order.columnsOuter ? COLUMNS : ROWS); outer++) {
            for (int inner = 0; inner < (order.columnsOuter ? ROWS : COLUMNS); inner++) {
                int row = order.columnsOuter ? inner : outer, column = order.columnsOuter ? outer : inner;
                if (order.backwards) row = ROWS - 1 - row, column = COLUMNS - 1 - column;
                if ((row + column) % 7 == 3) continue;
                wchar_t text[16];
                swprintf(text, 16, L"%d", row * 10 + column);
                ASSERT_EQ(1, Enter(row, column, text));
            }
        }
        // Every third cell of column C taken out, and the cells of a block.
        for (int row = 0; row < ROWS; row += 3) {
            SheetRange one = {0, {(uint16_t)row, 2, (uint16_t)row, 2}};
            DeleteCellsInRange(&one);
        }
        SheetRange block = {0, {40, 4, 60, 6}};
        DeleteCellsInRange(&block);
        ExpectCellsSorted();
        int present = 0;
        for (int row = 0; row < ROWS; row++) {
            for (int column = 0; column < COLUMNS; column++) {
                int gone = (row + column) % 7 == 3 || (column == 2 && row % 3 == 0) ||
                           (row >= 40 && row <= 60 && column >= 4 && column <= 6);
                int index = -1;
                ASSERT_EQ(!gone, FindCell(&grid->cells, row, column, &index)) << row << "," << column;
                if (gone) continue;
                present++;
                const Cell* cell = (const Cell*)grid->cells.items[index];
                EXPECT_EQ(row * 10 + column, _wtoi(cell->inputText)) << row << "," << column;
            }
        }
        EXPECT_EQ(present, grid->cells.count);
    }
}

}  // namespace
