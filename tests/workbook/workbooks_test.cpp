// Workbooks and sheets: defaults, naming, insertion, renumbering and release.
#include "tests/common/allocation_failures.h"
#include "tests/common/test_support.h"

#include <string.h>

namespace {

// Drives the workbook model through its public calls and checks the records they leave behind.
// Apart from two tests of plain functions, each test first creates a workbook, because
// InsertSheet, FreeWorkbook and ActiveSheet work on whichever one OpenWorkbooks.current selects.
// State is shared through globals: OpenWorkbooks, UndoStack, InternalClipboard and MacroStack.
// FreeWorkbook leaves the list entry in place, so a test that calls it must correct the count and
// the current index itself. Two helpers plant formula cells with hand-made precedents, so that
// sheet changes can be tested without the formula compiler.
class WorkbooksTest : public ModelTest {};

// Adds a formula cell with the given precedents to a sheet, bypassing entry.
Cell* AddFormulaCell(Sheet* sheet, uint16_t row, const wchar_t* text, std::vector<SheetRange> precedents)
{
    Cell* cell = NULL;
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and so does not
    // compile in a function that returns one.
    EXPECT_EQ(1, AllocZeroed(&cell, sizeof(Cell)));
    cell->row = row;
    DupString(&cell->inputText, text);
    // Starting out valid lets a test see whether a later sheet change marked the cell CS_DIRTY.
    cell->state = CS_VALUE_VALID;
    cell->precedentCount = cell->precedentCapacity = (int32_t)precedents.size();
    // The extra byte keeps the request above zero when no precedents are given.
    AllocOrComplain(&cell->precedents, precedents.size() * sizeof(SheetRange) + 1);
    memcpy(cell->precedents, precedents.data(), precedents.size() * sizeof(SheetRange));
    SortedVector* cells = &sheet->grid.cells;
    // The cell goes in at the end without a search, so callers must add cells in rising row order
    // to keep the vector sorted.
    InsertSortedVectorItem(cells, cells->count, cell, 1);
    return cell;
}

// Makes a precedent in which only the sheet matters; everything else is zero. Sheets count from 0,
// and -1 stands for a reference without a sheet prefix, such as the A2 in =Sheet1!A1+A2.
SheetRange OnSheet(int16_t sheet)
{
    SheetRange r = {};
    r.sheet = sheet;
    return r;
}

TEST_F(WorkbooksTest, NewWorkbookDefaults)
{
    ASSERT_EQ(1, CreateWorkbook(NULL));
    Workbook* book = CurrentWorkbook();
    ASSERT_NE(nullptr, book);
    EXPECT_STREQ(L"Book1", book->path);
    EXPECT_EQ(0, book->fileKind);
    // Compared with the running system's code page, so the test holds under any Windows locale.
    EXPECT_EQ(GetACP(), book->fileCodePage);
    EXPECT_EQ(GetACP(), book->conversionCodePage);
    EXPECT_EQ(RGB(0, 0, 0), book->palette[0]);
    EXPECT_EQ(RGB(0xFF, 0xFF, 0xFF), book->palette[9]);
    EXPECT_EQ(RGB(0xC0, 0xC0, 0xC0), book->palette[22]);
    EXPECT_EQ(RGB(0x33, 0x33, 0x33), book->palette[63]);
    // Entries 0 to 7 repeat 8 to 15, so the white checked at entry 9 is also entry 1.
    for (int i = 0; i < 8; i++) EXPECT_EQ(book->palette[i + 8], book->palette[i]);

    ASSERT_EQ(6, book->styleCount);
    // Bit 15 is set on top of an XF index: 0x8010 refers to XF 16, whose number format is checked
    // below, and 0x8000 to XF 0.
    EXPECT_EQ(0x8000 | 16, book->styles[0].xf);
    EXPECT_EQ(3, book->styles[0].builtinId);
    EXPECT_EQ(0x8000, book->styles[4].xf);
    EXPECT_EQ(0, book->styles[4].builtinId);
    EXPECT_EQ(0xFF, book->styles[5].outlineLevel);

    ASSERT_EQ(21, book->xfCount);
    EXPECT_EQ(0x01u, book->xfs[15].flags);  // the default cell format is no style XF
    // Differs from the cell format's 0x01 by bit 0x04, the mark of a style XF.
    EXPECT_EQ(0x05u, book->xfs[0].flags);
    EXPECT_EQ(1, book->xfs[1].font);
    EXPECT_EQ(2, book->xfs[4].font);
    EXPECT_EQ(0, book->xfs[5].font);
    EXPECT_EQ(1, book->xfs[20].font);
    EXPECT_EQ(43, book->xfs[16].numberFormat);
    EXPECT_EQ(9, book->xfs[20].numberFormat);
    EXPECT_EQ(2, book->xfs[7].verticalAlign);
    // 64 and 65 lie past the last palette entry, 63, so neither is looked up in the palette.
    EXPECT_EQ(64, book->xfs[7].patternColour);
    EXPECT_EQ(65, book->xfs[7].backgroundColour);

    ASSERT_EQ(4, book->fontCount);
    EXPECT_STREQ(L"Arial", book->fonts[3].face);
    EXPECT_EQ(0x7FFF, book->fonts[0].colour);
    EXPECT_EQ(400, book->fonts[0].weight);
    // Heights are in twips, 20 to the point, so a remainder of 0 means whole points. The height
    // itself depends on the display and is not fixed here.
    EXPECT_EQ(0, book->fonts[0].height % 20);
    EXPECT_NE(nullptr, book->tabFont);

    EXPECT_EQ(1, book->vScrollShown);
    EXPECT_EQ(1, book->tabsShown);
    ASSERT_EQ(1, book->sheetCount);
    Sheet* sheet = ActiveSheet();
    EXPECT_STREQ(L"Sheet1", sheet->name);
    EXPECT_EQ(SK_WORKSHEET, sheet->kind);
    EXPECT_EQ(100, sheet->zoom);
    EXPECT_EQ(0x1Bu, sheet->grid.viewFlags);
    // -1 means no object; a merely zeroed record would point at object 0.
    EXPECT_EQ(-1, sheet->grid.selectedObject);
    EXPECT_EQ(-1, sheet->grid.listArrowObject);
    EXPECT_TRUE(RecordedMessageBoxes().empty());
}

TEST_F(WorkbooksTest, DefaultFontHeightRoundsToWholePoints)
{
    // Twips are (height - leading) * 1440 / ppi, rounded to the nearest multiple of 20. The first
    // row gives 13 * 15 = 195, which is 9.75 points and becomes 10 points, or 200; the last gives
    // 16 * 12 = 192, again 200.
    static const struct {
        int height, leading, ppi, twips;
    } cases[] = {
        {16, 3, 96, 200},  // 195 twips rounds to 10 points
        {13, 0, 96, 200},  // 195 again
        {16, 0, 96, 240},
        {20, 4, 120, 200},  // 192
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << "/" << c.leading << "/" << c.ppi);
        EXPECT_EQ(c.twips, ComputeDefaultFontHeight(c.height, c.leading, c.ppi));
    }
}

TEST_F(WorkbooksTest, DefaultBookNamesNeverReuseANumber)
{
    ASSERT_EQ(1, CreateWorkbook(NULL));
    ASSERT_EQ(1, CreateWorkbook(NULL));
    EXPECT_STREQ(L"Book2", CurrentWorkbook()->path);
    EXPECT_EQ(1, OpenWorkbooks.current);
    // Close Book2 as the view does: free it and drop it from the list.
    FreeWorkbook();
    // FreeWorkbook releases the contents but not the list entry, so the count and the current
    // index are set right here before the next creation.
    OpenWorkbooks.count--;
    OpenWorkbooks.current = 0;
    ASSERT_EQ(1, CreateWorkbook(NULL));
    // One workbook is open at this point, so a number taken from the list size would give Book2
    // again; the number has to come from a running counter.
    EXPECT_STREQ(L"Book3", CurrentWorkbook()->path);

    ASSERT_EQ(1, CreateWorkbook(L"C:\\data\\plan.xls"));
    EXPECT_STREQ(L"C:\\data\\plan.xls", CurrentWorkbook()->path);
    ASSERT_EQ(1, CreateWorkbook(NULL));
    // The workbook created with a path used up no number, so this is Book4 and not Book5.
    EXPECT_STREQ(L"Book4", CurrentWorkbook()->path);
}

TEST_F(WorkbooksTest, DefaultSheetNamesTakeTheFirstFreeNumber)
{
    ASSERT_EQ(1, CreateWorkbook(NULL));
    ASSERT_EQ(1, InsertSheet(1, L"sheet3", SK_WORKSHEET, SHEET_NO_UNDO));
    // A NULL name asks for a default. Sheet1 and sheet3 are taken, so 2 is the first free number,
    // and the next insertion has to skip 3.
    ASSERT_EQ(1, InsertSheet(2, NULL, SK_WORKSHEET, SHEET_NO_UNDO));
    EXPECT_STREQ(L"Sheet2", ActiveSheet()->name);
    ASSERT_EQ(1, InsertSheet(3, NULL, SK_WORKSHEET, SHEET_NO_UNDO));
    EXPECT_STREQ(L"Sheet4", ActiveSheet()->name);  // sheet3 counts, whatever its case

    // Each kind of sheet numbers its own base name from 1. Inserting at 0 also shifts the four
    // worksheets up by one, which the lookups below rely on.
    ASSERT_EQ(1, InsertSheet(0, NULL, SK_CHART, SHEET_NO_UNDO));
    EXPECT_STREQ(L"Chart1", ActiveSheet()->name);
    EXPECT_EQ(0, CurrentWorkbook()->activeSheet);
    EXPECT_EQ(0x0Du, ActiveSheet()->chart.valueAxis.flags);
    EXPECT_EQ(0x0Du, ActiveSheet()->chart.categoryAxis.flags);

    ASSERT_EQ(1, InsertSheet(5, NULL, SK_MACRO, SHEET_NO_UNDO));
    EXPECT_STREQ(L"Macro1", ActiveSheet()->name);
    // The worksheet default 0x1B with bit 0x40 added.
    EXPECT_EQ(0x5Bu, ActiveSheet()->grid.viewFlags);  // formulas shown

    ASSERT_EQ(6, CurrentWorkbook()->sheetCount);
    // The order is now Chart1, Sheet1, sheet3, Sheet2, Sheet4, Macro1, so sheet3 is found at 2 and
    // Sheet1 at 1.
    EXPECT_EQ(2, FindSheetByName(L"SHEET3"));
    EXPECT_EQ(1, FindSheetByName(L"sheet1"));
    EXPECT_EQ(-1, FindSheetByName(L"Sheet9"));
    // The whole name has to match; a common beginning is not enough.
    EXPECT_EQ(-1, FindSheetByName(L"Sheet"));
}

TEST_F(WorkbooksTest, SheetNameFoldingIsAsciiOnly)
{
    ASSERT_EQ(1, CreateWorkbook(NULL));
    ASSERT_EQ(1, InsertSheet(1, L"\u00C4rger", SK_WORKSHEET, SHEET_NO_UNDO));
    // Only the letters after the first differ in case here, and those are ASCII; the first unit is
    // U+00C4 in both spellings.
    EXPECT_EQ(1, FindSheetByName(L"\u00C4RGER"));
    EXPECT_EQ(-1, FindSheetByName(L"\u00E4rger"));  // Ä and ä are different units
}

TEST_F(WorkbooksTest, ContainsTextNoCase)
{
    // The edge cases are an empty pattern, which is found in any text, and a pattern longer than
    // the text, which is not found.
    static const struct {
        const wchar_t* text;
        const wchar_t* pattern;
        int expected;
    } cases[] = {
        {L"=Sheet2!A1", L"sheet2", 1},
        {L"=MySheet2X!A1", L"SHEET2", 1},  // part of a longer word counts
        {L"=A1", L"Sheet2", 0},
        {L"", L"a", 0},
        {L"abc", L"", 1},
        {L"ab", L"abc", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " / " << c.pattern);
        EXPECT_EQ(c.expected, ContainsTextNoCase(c.text, c.pattern));
    }
}

TEST_F(WorkbooksTest, InsertingASheetRenumbersScopesFramesAndPrecedents)
{
    ASSERT_EQ(1, CreateWorkbook(NULL));
    ASSERT_EQ(1, InsertSheet(1, NULL, SK_WORKSHEET, SHEET_NO_UNDO));  // Sheet2
    Workbook* book = CurrentWorkbook();
    ASSERT_EQ(1, AllocZeroed(&book->names, 3 * sizeof(DefinedName)));
    book->nameCount = 3;
    book->names[0].scope = 0;  // workbook level
    book->names[1].scope = 1;  // Sheet1
    book->names[2].scope = 2;  // Sheet2
    // The frames live on this test's stack, and MacroStack only borrows them. The first keeps
    // sheet 0 from the zeroing.
    MacroFrame frames[2] = {};
    frames[1].sheet = 1;
    MacroStack.frames = frames;
    MacroStack.depth = 2;

    // The sheet is held by pointer, so the cells added to it stay reachable when its index moves
    // from 1 to 2.
    Sheet* second = book->sheets[1];
    Cell* plain = AddFormulaCell(second, 0, L"=Sheet1!A1+A2", {OnSheet(0), OnSheet(-1)});
    // Spelled differently from the NewSheet inserted below, so the search of the formula text must
    // ignore case.
    Cell* naming = AddFormulaCell(second, 1, L"=Newsheet!A1", {OnSheet(1)});

    ASSERT_EQ(1, InsertSheet(0, L"NewSheet", SK_WORKSHEET, SHEET_NO_UNDO));
    // Scopes count sheets from 1 and keep 0 for the workbook, so 0 stays and 1 becomes 2. Frames
    // and precedents count from 0, so there sheet 0 becomes 1.
    EXPECT_EQ(0, book->names[0].scope);
    EXPECT_EQ(2, book->names[1].scope);
    EXPECT_EQ(3, book->names[2].scope);
    EXPECT_EQ(1, frames[0].sheet);
    EXPECT_EQ(2, frames[1].sheet);
    EXPECT_EQ(1, plain->precedents[0].sheet);
    EXPECT_EQ(-1, plain->precedents[1].sheet);  // the evaluating sheet is never renumbered
    EXPECT_EQ(CS_VALUE_VALID, plain->state);
    EXPECT_EQ(CS_DIRTY, naming->state);  // its text names the new sheet: rescanned instead
    // Detached before the local array goes out of scope; otherwise the global would keep a
    // dangling pointer.
    MacroStack.frames = NULL;
    MacroStack.depth = 0;
}

TEST_F(WorkbooksTest, DeletingASheetDropsItsPrecedents)
{
    ASSERT_EQ(1, CreateWorkbook(NULL));
    ASSERT_EQ(1, InsertSheet(1, NULL, SK_WORKSHEET, SHEET_NO_UNDO));
    ASSERT_EQ(1, InsertSheet(2, NULL, SK_WORKSHEET, SHEET_NO_UNDO));
    Workbook* book = CurrentWorkbook();
    Cell* reading = AddFormulaCell(book->sheets[0], 0, L"=Sheet2!A1+Sheet3!A1", {OnSheet(1), OnSheet(2)});
    Cell* other = AddFormulaCell(book->sheets[0], 1, L"=Sheet3!A1", {OnSheet(2)});

    // Only the formula repair runs; the sheet itself stays in the workbook. Precedents on sheet 1
    // are dropped and those on sheet 2 move down to 1.
    FixFormulasForSheetChange(SHEET_DELETED, L"Sheet2", 1);
    ASSERT_EQ(1, reading->precedentCount);
    // This is the former Sheet3 reference, renumbered from 2, and not the dropped Sheet2 one,
    // which had the same number.
    EXPECT_EQ(1, reading->precedents[0].sheet);
    EXPECT_EQ(CS_DIRTY, reading->state);
    EXPECT_STREQ(L"=Sheet2!A1+Sheet3!A1", reading->inputText);  // texts stay as they are
    ASSERT_EQ(1, other->precedentCount);
    EXPECT_EQ(1, other->precedents[0].sheet);
    // Renumbering alone leaves the value valid; only a cell that lost a precedent is dirtied.
    EXPECT_EQ(CS_VALUE_VALID, other->state);
}

TEST_F(WorkbooksTest, SheetLimitRefusesWithMessage)
{
    ASSERT_EQ(1, CreateWorkbook(NULL));
    Workbook* book = CurrentWorkbook();
    int real = book->sheetCount;
    book->sheetCount = MAX_SHEETS;  // only the count is consulted before anything changes
    EXPECT_EQ(0, InsertSheet(0, NULL, SK_WORKSHEET, SHEET_NO_UNDO));
    // Restored at once, since anything walking the sheets with the inflated count would read past
    // the real ones.
    book->sheetCount = real;
    EXPECT_EQ(1, CountMessageBoxes(L"삽입할 공간이 없습니다"));
    EXPECT_EQ(1, book->sheetCount);
}

TEST_F(WorkbooksTest, FreeWorkbookDropsOnlyItsUndoRecordsAndClipboard)
{
    ASSERT_EQ(1, CreateWorkbook(NULL));
    ASSERT_EQ(1, CreateWorkbook(NULL));
    ASSERT_EQ(1, CreateWorkbook(NULL));
    UndoStack.count = 4;
    // The types serve only as tags that show which records survive. Freeing workbook 1 must remove
    // type 2 and leave types 1, 3 and 4 in that order.
    static const int owners[4][2] = {{0, 1}, {1, 2}, {2, 3}, {0, 4}};  // workbook, type
    for (int i = 0; i < 4; i++) {
        UndoStack.records[i].workbook = owners[i][0];
        UndoStack.records[i].type = owners[i][1];
    }
    InternalClipboard.present = 1;
    InternalClipboard.workbook = 2;

    OpenWorkbooks.current = 1;
    FreeWorkbook();
    ASSERT_EQ(3, UndoStack.count);
    EXPECT_EQ(1, UndoStack.records[0].type);
    EXPECT_EQ(0, UndoStack.records[0].workbook);
    EXPECT_EQ(3, UndoStack.records[1].type);
    EXPECT_EQ(1, UndoStack.records[1].workbook);  // the later workbook moves down
    EXPECT_EQ(4, UndoStack.records[2].type);
    EXPECT_EQ(1, InternalClipboard.present);
    // The block came from workbook 2, which becomes 1 once the freed workbook is gone.
    EXPECT_EQ(1, InternalClipboard.workbook);
    // The view removes the record from the list.
    memmove(&OpenWorkbooks.books[1], &OpenWorkbooks.books[2], sizeof(Workbook));
    // After the move, entries 1 and 2 hold the same pointers; lowering the count leaves just one
    // owner.
    OpenWorkbooks.count = 2;

    // Index 1 is now the former workbook 2, owner of both the clipboard block and the type 3
    // record, so this time both go.
    OpenWorkbooks.current = 1;
    FreeWorkbook();
    EXPECT_EQ(0, InternalClipboard.present);
    EXPECT_EQ(2, UndoStack.count);
    OpenWorkbooks.count = 1;
    OpenWorkbooks.current = 0;
}

TEST_F(WorkbooksTest, FreeWorkbookReleasesEveryPart)
{
    // Taken before anything exists, so whatever FreeWorkbook fails to release shows up as a higher
    // count at the end.
    long before = CountLiveBlocks();
    ASSERT_EQ(1, CreateWorkbook(NULL));
    ASSERT_EQ(1, InsertSheet(1, NULL, SK_CHART, SHEET_NO_UNDO));
    ASSERT_EQ(1, InsertSheet(2, NULL, SK_MACRO, SHEET_NO_UNDO));
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = book->sheets[0];
    AddFormulaCell(sheet, 3, L"=1", {OnSheet(-1)});
    GridBody* grid = &sheet->grid;
    // This and the arrays below are written straight over the pointers, which suits only a new
    // sheet and workbook that hold none yet.
    ASSERT_EQ(1, AllocZeroed(&grid->objects, 2 * sizeof(DrawingObject)));
    grid->objectCount = 2;
    DupString(&grid->objects[0].text, L"caption");
    grid->objects[1].type = OT_CHART;
    // The series array hangs below the objects array and owns a text of its own, so the release
    // has to go three levels deep.
    AllocZeroed(&grid->objects[1].chart.series, sizeof(ChartSeries));
    grid->objects[1].chart.seriesCount = 1;
    DupString(&grid->objects[1].chart.series[0].values, L"=Sheet1!A1:A3");
    ASSERT_EQ(1, AllocZeroed(&grid->hyperlinks, sizeof(Hyperlink)));
    grid->hyperlinkCount = 1;
    DupString(&grid->hyperlinks[0].target, L"x.xls");
    DupString(&book->sheets[1]->chart.title, L"Title");
    ASSERT_EQ(1, AllocZeroed(&book->names, sizeof(DefinedName)));
    book->nameCount = 1;
    DupString(&book->names[0].name, L"Total");
    DupString(&book->names[0].definition, L"=Sheet1!$A$1");

    FreeWorkbook();
    OpenWorkbooks.count--;
    EXPECT_EQ(before + 1, CountLiveBlocks());  // only the list array itself remains
}

TEST_F(WorkbooksTest, DeleteDrawingObjectKeepsIndexesInStep)
{
    ASSERT_EQ(1, CreateWorkbook(NULL));
    Sheet* sheet = ActiveSheet();
    GridBody* grid = &sheet->grid;
    ASSERT_EQ(1, AllocZeroed(&grid->objects, 3 * sizeof(DrawingObject)));
    grid->objectCount = 3;
    // The values 10, 11 and 12 tell the objects apart after the array closes up.
    for (int i = 0; i < 3; i++) grid->objects[i].value = (uint16_t)(10 + i);
    grid->selectedObject = 2;
    grid->listArrowObject = 1;
    DeleteDrawingObject(sheet, 1);
    EXPECT_EQ(2, grid->objectCount);
    EXPECT_EQ(12, grid->objects[1].value);
    // The selection follows its object from slot 2 to slot 1, while the list arrow, which pointed
    // at the deleted object, falls back to -1.
    EXPECT_EQ(1, grid->selectedObject);
    EXPECT_EQ(-1, grid->listArrowObject);
}

TEST_F(WorkbooksTest, AutoFilterReleaseRemovesOnlyTheArrows)
{
    ASSERT_EQ(1, CreateWorkbook(NULL));
    Sheet* sheet = ActiveSheet();
    GridBody* grid = &sheet->grid;
    grid->filterFlags = 1;
    grid->filterRange = {0, 1, 10, 2};  // two columns
    // One criterion for each filtered column, 1 and 2; the second owns a text that has to be
    // released with it.
    ASSERT_EQ(1, AllocZeroed(&grid->filterCriteria, 2 * sizeof(FilterCriterion)));
    DupString(&grid->filterCriteria[1].conditions[0].text, L">5");
    ASSERT_EQ(1, AllocZeroed(&grid->objects, 3 * sizeof(DrawingObject)));
    grid->objectCount = 3;
    grid->objects[0] = {};
    grid->objects[0].placement = 1;
    grid->objects[0].topLeft.column = 1;
    grid->objects[0].bottomRight.column = 2;
    // The shape sits between the two arrows, so removing the first shifts the second, and the
    // release must not skip it.
    grid->objects[1].placement = 2;  // a shape stays
    grid->objects[2].placement = 1;
    grid->objects[2].topLeft.column = 2;
    grid->objects[2].bottomRight.column = 3;
    FreeAutoFilter(sheet);
    EXPECT_EQ(0, grid->filterFlags);
    EXPECT_EQ(nullptr, grid->filterCriteria);
    ASSERT_EQ(1, grid->objectCount);
    EXPECT_EQ(2, grid->objects[0].placement);
}

// Every allocation of workbook creation fails in turn: each time one box, no
// change to the list, nothing leaked.
TEST_F(WorkbooksTest, OutOfMemoryAnywhereInCreationUnwinds)
{
    ASSERT_EQ(1, CreateWorkbook(L"first.xls"));
    int ok = 0;
    int failures = RunEachAllocationFailing({
        .act = [&] { ok = CreateWorkbook(NULL); },
        .check =
            [&](AllocationFailureRun& run) {
                // Creation succeeds exactly when no allocation was made to fail; that successful
                // run has nothing to unwind, hence the early return below.
                EXPECT_EQ(!run.failed, ok);
                if (ok) return;
                EXPECT_EQ(1, OpenWorkbooks.count);
                EXPECT_EQ(0, OpenWorkbooks.current);
                EXPECT_STREQ(L"first.xls", CurrentWorkbook()->path);
                // The grown list array may have been kept; nothing else survives.
            },
        .limit = 100,
    });
    // Guards against an empty pass, in which no allocation was intercepted and the checks above
    // never ran.
    EXPECT_GT(failures, 5);
}

TEST_F(WorkbooksTest, OutOfMemoryInInsertSheetLeavesTheWorkbook)
{
    ASSERT_EQ(1, CreateWorkbook(NULL));
    Workbook* book = CurrentWorkbook();
    int ok = 0;
    RunEachAllocationFailing({
        .act = [&] { ok = InsertSheet(0, NULL, SK_WORKSHEET, SHEET_NO_UNDO); },
        .check =
            [&](AllocationFailureRun& run) {
                EXPECT_EQ(!run.failed, ok);
                if (ok) return;
                // Count, active index and first name together show that a failed insertion neither
                // shifted the sheets nor left a half-made one in front.
                EXPECT_EQ(1, book->sheetCount);
                EXPECT_EQ(0, book->activeSheet);
                EXPECT_STREQ(L"Sheet1", book->sheets[0]->name);
            },
        .limit = 10,
    });
    // Two sheets mean that just one attempt took effect. The failed ones used up no name either:
    // with Sheet1 taken, the first free number is still 2.
    EXPECT_EQ(2, book->sheetCount);
    EXPECT_STREQ(L"Sheet2", book->sheets[0]->name);
}

}  // namespace
