// Deleting and inserting cells, rows and columns as engines on the model: what
// moves and where formulas follow it, the undo record and its undo, the
// refusals (no room, blocking objects, an active filter, parts of merged
// areas) that leave the sheet as it was, and the drawing object deleted alone.
#include "commands/commands.h"
#include "resources/resource_ids.h"
#include "tests/workbook/block_test_support.h"

namespace {

// The refusal test compares these with the whole text of the message box, so a reworded message
// must be changed here too. In order they say that there is no room to insert, that columns can't
// be inserted or deleted under an AutoFilter, and that part of a merged area can't be changed.
const wchar_t* const NoRoomText = L"삽입할 공간이 없습니다";
const wchar_t* const FilterText = L"[자동 필터] 명령이 실행 중일 때는 열을 삽입하거나 삭제할 수 없습니다";
const wchar_t* const MergePartText = L"병합된 셀의 일부분을 변경할 수 없습니다";

// The common shape that lets one table hold all four engines. DeleteRows and DeleteColumns fit it
// as they are; the insert engines take one more leading argument, which the two wrappers below
// fill with NULL.
typedef int (*RangeEngine)(const SheetRange* range);

int InsertRowsHere(const SheetRange* range)
{
    return InsertRows(NULL, range);
}

int InsertColumnsHere(const SheetRange* range)
{
    return InsertColumns(NULL, range);
}

// Runs each engine on Sheet1 and compares texts of the sheet before the change, after it and after
// ExecuteUndo. The usual order is to fill the cells, call Selected, take a Snapshot, run the
// engine and then undo. Workbook, undo stack and message boxes carry over between the cases of a
// table, so each loop clears what it uses.
class InsertDeleteTest : public BlockTest {
protected:
    void TearDown() override
    {
        // UndoStack is global and would otherwise carry its records past the end of the test.
        FreeUndoStack();
        BlockTest::TearDown();
    }

    // The engines act on the selection, which their undo reads back.
    static SheetRange Selected(const wchar_t* range)
    {
        Grid()->selection = R(range);
        Grid()->activeCell = {Grid()->selection.firstRow, Grid()->selection.firstColumn};
        return On(SHEET1, range);
    }

    // Every cell with entered text as "A1=text", in row order.
    static std::wstring Cells()
    {
        std::wstring text;
        GridBody* grid = Grid();
        for (int i = 0; i < grid->cells.count; i++) {
            const Cell* cell = (const Cell*)grid->cells.items[i];
            // Records that hold only a format are left out, so they must be looked for with CellAt
            // or Snapshot. A formula shows with two equals signs, as in D4==B4+1: the first one is
            // the separator.
            if (!cell->inputText) continue;
            if (!text.empty()) text += L" ";
            text += DescribeCellPosition(cell->row, cell->column) + L"=" + cell->inputText;
        }
        return text;
    }

    static std::wstring TopUndoName()
    {
        return UndoStack.count ? GetUndoTypeName(UndoStack.records[UndoStack.count - 1].type) : L"(none)";
    }

    // Rows fitted as entries fit them, so that a refit after an undo changes none.
    static void FitRows()
    {
        // ROWS_NO_UNDO keeps the fitting itself off the undo stack, so the next ExecuteUndo takes
        // back the engine's change.
        SheetRange rows = On(SHEET1, L"A1:IV65536");
        ASSERT_EQ(1, AutofitRowHeights(&rows, ROWS_NO_UNDO));
    }

    // A cell record that holds a currency format and no text.
    static void PutFormatted(const wchar_t* address)
    {
        // Works on a copy of the format record. FindOrAddXf then gives the index of an equal or
        // newly added record, and the shared one at 15 stays as it is.
        XfRecord xf = CurrentWorkbook()->xfs[15];
        xf.numberFormat = 7;
        uint16_t currency = 0;
        ASSERT_EQ(1, FindOrAddXf(&xf, &currency));
        CellRange at = R(address);
        ASSERT_EQ(1,
                  SetCellText(SHEET1, at.firstRow, at.firstColumn, NULL, currency, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT));
        // Proves that a record exists even with NULL text; without it the cases about formatted
        // cells would test an empty sheet.
        ASSERT_NE(nullptr, CellAt(SHEET1, address));
    }

    // The rectangle starts at column 1, row 1. Placement 1 moves with the cells, 2 also sizes with
    // them and 3 floats freely. The parameters come row first while the anchor takes the column
    // first, so they are swapped in the call.
    static void AddRectangle(int placement, int lastRow, int lastColumn)
    {
        ASSERT_LE(0, AppendAnchoredObject(SHEET1, OT_RECTANGLE, placement, {1, 0, 1, 0},
                                          {(uint16_t)lastColumn, 0, (uint16_t)lastRow, 0}));
    }
};

TEST_F(InsertDeleteTest, EachEngineMovesTheCellsFormulasFollowAndUndoPutsThemBack)
{
    // The same engine serves whole rows and single cells, and the range decides: A2:IV3 spans
    // every column and is named a row deletion, B2:C3 a cell deletion. The undo name is what tells
    // the two apart here.
    struct Case {
        const char* name;
        RangeEngine engine;
        const wchar_t* range;
        const wchar_t* cells;
        const wchar_t* undoName;
    };
    // Traced for "insert cells down": B2:C3 is two rows high, so B2, B4 and C5 go to B4, B6 and
    // C7. D2 and D4 lie outside columns B and C and stay, yet the formula in D4 now reads B6+1.
    static const Case cases[] = {
        {"delete cells up", DeleteRows, L"B2:C3", L"A1=1 B2=4 D2=d C3==B2*2 D4==B2+1", L"셀 삭제"},
        {"delete rows", DeleteRows, L"A2:IV3", L"A1=1 B2=4 D2==B2+1 C3==B2*2", L"행 삭제"},
        {"delete cells left", DeleteColumns, L"B2:C3", L"A1=1 B2=d B4=4 D4==B4+1 C5==B4*2", L"셀 삭제"},
        {"delete columns", DeleteColumns, L"C1:C65536", L"A1=1 B2=2 C2=d B4=4 C4==B4+1", L"열 삭제"},
        {"insert cells down", InsertRowsHere, L"B2:C3", L"A1=1 D2=d B4=2 D4==B6+1 B6=4 C7==B6*2", L"셀 삽입"},
        {"insert rows", InsertRowsHere, L"A2:IV3", L"A1=1 B4=2 D4=d B6=4 D6==B6+1 C7==B6*2", L"행 삽입"},
        {"insert cells right", InsertColumnsHere, L"B2:C3", L"A1=1 D2=2 F2=d B4=4 D4==B4+1 C5==B4*2", L"셀 삽입"},
        {"insert columns", InsertColumnsHere, L"B1:C65536", L"A1=1 D2=2 F2=d D4=4 F4==D4+1 E5==D4*2", L"열 삽입"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves the engine's record as the only one, so TopUndoName and ExecuteUndo can't pick up
        // an earlier case's.
        FreeUndoStack();
        Put(SHEET1, L"A1", L"1");
        Put(SHEET1, L"B2", L"2");
        Put(SHEET1, L"D2", L"d");
        Put(SHEET1, L"B4", L"4");
        Put(SHEET1, L"D4", L"=B4+1");
        Put(SHEET1, L"C5", L"=B4*2");
        // Must come before the snapshot, or the heights refitted by the undo would show up as a
        // difference.
        FitRows();
        SheetRange range = Selected(c.range);
        const std::wstring before = Snapshot(SHEET1);
        ClearMessageBoxes();
        EXPECT_EQ(1, c.engine(&range));
        EXPECT_EQ(0u, RecordedMessageBoxes().size());
        EXPECT_EQ(c.cells, Cells());
        EXPECT_EQ(c.undoName, TopUndoName());
        // The cell texts alone don't show whether the sheet's own structures still agree after the
        // shift, so that is checked separately, before the undo.
        ExpectConsistentSheet(SHEET1);
        ExecuteUndo();
        EXPECT_EQ(before, Snapshot(SHEET1));
        // B4 holds 4 again, so =B4+1 must also give 5 as a value and not just read the same as
        // text.
        EXPECT_EQ(L"5", ValueAt(SHEET1, L"D4"));
        SheetRange all = On(SHEET1, L"A1:IV65536");
        DeleteCellsInRange(&all);
    }
}

// Every text a shift may rewrite, wherever it lives in the workbook.
std::wstring ReferenceTexts()
{
    Workbook* book = CurrentWorkbook();
    std::wstring text;
    for (int s = 0; s < book->sheetCount; s++) {
        Sheet* sheet = book->sheets[s];
        // A chart sheet has no cells to list; its references are in the values of its series.
        if (sheet->kind == SK_CHART) {
            for (int i = 0; i < sheet->chart.seriesCount; i++)
                text += std::wstring(sheet->name) + L" series " + sheet->chart.series[i].values + L"\n";
            continue;
        }
        GridBody* grid = &sheet->grid;
        for (int i = 0; i < grid->cells.count; i++) {
            const Cell* cell = (const Cell*)grid->cells.items[i];
            text += std::wstring(sheet->name) + L"!" + DescribeCellPosition(cell->row, cell->column) + L" " +
                    (cell->inputText ? cell->inputText : L"") + L"\n";
        }
        for (int i = 0; i < grid->validationCount; i++)
            text += std::wstring(sheet->name) + L" rule " + grid->validations[i].rule.formula1 + L"\n";
        for (int i = 0; i < grid->objectCount; i++) {
            // Objects without a linked cell hold a null pointer here, which must not be appended
            // to a string.
            if (grid->objects[i].linkedCell)
                text += std::wstring(sheet->name) + L" link " + grid->objects[i].linkedCell + L"\n";
        }
    }
    for (int i = 0; i < book->nameCount; i++)
        text += std::wstring(L"name ") + book->names[i].name + L" " + book->names[i].definition + L"\n";
    return text;
}

TEST_F(InsertDeleteTest, UndoGivesBackEveryReferenceTheShiftTurnedIntoAnError)
{
    struct Case {
        const char* name;
        RangeEngine engine;
        const wchar_t* range;
    };
    // The four deletions remove C3, which most of the texts refer to. The two insertions keep C3
    // and lose the far references instead: two new rows would push C65536 to row 65538, and a new
    // column B would push IV3 past column IV.
    static const Case cases[] = {
        {"deleting the column", DeleteColumns, L"C1:C65536"},
        {"deleting cells left", DeleteColumns, L"C3:C4"},
        {"deleting the row", DeleteRows, L"A3:IV3"},
        {"deleting cells up", DeleteRows, L"B3:C4"},
        {"inserting rows pushes a reference off the sheet", InsertRowsHere, L"A2:IV3"},
        {"inserting columns pushes a reference off the sheet", InsertColumnsHere, L"B1:B65536"},
    };
    Sheet* chart = CurrentWorkbook()->sheets[CHART1];
    // One zeroed series, so its values pointer starts as null before the loop gives it a text.
    ASSERT_EQ(1, AllocZeroed(&chart->chart.series, sizeof(ChartSeries)));
    chart->chart.seriesCount = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeUndoStack();
        Put(SHEET1, L"B3", L"1");
        Put(SHEET1, L"C3", L"2");
        Put(SHEET1, L"C4", L"3");
        Put(SHEET1, L"A7", L"=C3+1");
        // C65536 and IV3 stay empty. With a cell in them the insertions would be refused for lack
        // of room and no reference would be lost.
        Put(SHEET1, L"A8", L"=SUM(C3:C4)*C65536");
        Put(SHEET1, L"A9", L"=IV3+C65536");
        Put(SHEET2, L"A1", L"=Sheet1!C3*2");
        int name = AddName(L"Gone", L"=Sheet1!$C$3:$C$4");
        AddValidation(SHEET1, L"=$C$3", {L"A12"});
        // Placement 3 floats freely, so the rectangle blocks no insertion and is here only to
        // carry a linked cell.
        AddRectangle(3, 20, 2);
        DupString(&Grid()->objects[0].linkedCell, L"Sheet1!$C$3");
        DupString(&chart->chart.series[0].values, L"Sheet1!$C$3:$C$4");
        SheetRange range = Selected(c.range);
        // Taken after all the texts are in place, covering cells on both sheets, the name, the
        // validation rule, the linked cell and the chart series in one string.
        const std::wstring before = ReferenceTexts();
        EXPECT_EQ(1, c.engine(&range));
        // Guards the case itself: if the engine broke no reference, the comparison after the undo
        // would pass without having tested anything.
        EXPECT_NE(std::wstring::npos, ReferenceTexts().find(L"#REF!")) << "the case must lose a reference";
        ExecuteUndo();
        EXPECT_EQ(before, ReferenceTexts());
        // C3 is 2 again, so =C3+1 gives 3 and =Sheet1!C3*2 on the other sheet gives 4. The
        // restored formulas must also be calculated.
        EXPECT_EQ(L"3", ValueAt(SHEET1, L"A7"));
        EXPECT_EQ(L"4", ValueAt(SHEET2, L"A1"));

        // Each place that got a text is emptied again, since the next case adds its own name,
        // rule, object and series values to the same workbook.
        DeleteDefinedName(name);
        GridBody* grid = Grid();
        while (grid->objectCount > 0) DeleteDrawingObject(CurrentWorkbook()->sheets[SHEET1], 0);
        SheetRange rule = On(SHEET1, L"A12");
        RemoveRangeFromValidation(&rule);
        FreeAndNull(&chart->chart.series[0].values);
        for (int sheet : {SHEET1, SHEET2}) {
            SheetRange all = On(sheet, L"A1:IV65536");
            DeleteCellsInRange(&all);
        }
    }
}

// A row whose record holds a height its cells would not fit it to (a file's,
// say): undo must leave it, and every row without a record, as it was.
TEST_F(InsertDeleteTest, UndoLeavesRowHeightsAsTheyWere)
{
    // withText is false for the insertion over the whole sheet, because text pushed off the edge
    // gets the insertion refused, while cells that hold only a format are dropped.
    struct Case {
        const char* name;
        RangeEngine engine;
        const wchar_t* range;
        bool withText;
    };
    static const Case cases[] = {
        {"delete cells up", DeleteRows, L"B2:C3", true},
        {"delete rows", DeleteRows, L"A2:IV3", true},
        {"delete cells left", DeleteColumns, L"B2:C3", true},
        {"delete columns", DeleteColumns, L"C1:C65536", true},
        {"insert cells down", InsertRowsHere, L"B2:C3", true},
        {"insert rows", InsertRowsHere, L"A2:IV3", true},
        {"insert cells right", InsertColumnsHere, L"B2:C3", true},
        {"insert columns", InsertColumnsHere, L"B1:C65536", true},
        {"insert columns over the whole sheet", InsertColumnsHere, L"A1:IV65536", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeUndoStack();
        SheetRange all = On(SHEET1, L"A1:IV65536");
        DeleteCellsInRange(&all);
        // Row records are kept apart from the cells, so they are cleared by a call of their own; a
        // height left from the last case would end up in this one's snapshot.
        DeleteRowInfoRange(&all);
        PutFormatted(L"C3");
        PutFormatted(L"IV8");
        // Row index 7 is row 8, which also holds IV8 and, in the cases with text, B8. FitRows
        // isn't called here, so the snapshot keeps the height of 600 unfitted.
        ASSERT_EQ(1, PutRowInfo(&Grid()->rows, 7, 0, 600));
        if (c.withText) {
            Put(SHEET1, L"A5", L"5");
            Put(SHEET1, L"B8", L"x");
        }
        SheetRange range = Selected(c.range);
        const std::wstring before = Snapshot(SHEET1);
        EXPECT_EQ(1, c.engine(&range));
        ExecuteUndo();
        EXPECT_EQ(before, Snapshot(SHEET1));
    }
}

TEST_F(InsertDeleteTest, ChangesAtTheSheetsEdgesMoveNothingPastThem)
{
    // setUp is a plain function pointer, which a lambda converts to as long as it captures
    // nothing. It adds to the A1=1 that the loop puts in first.
    struct Case {
        const char* name;
        void (*setUp)();
        RangeEngine engine;
        const wchar_t* range;
        const wchar_t* cells;
        const wchar_t* undoName;
    };
    static const Case cases[] = {
        {"deleting the last row", [] { Put(SHEET1, L"A65536", L"bottom"); }, DeleteRows, L"A65536:IV65536", L"A1=1",
         L"행 삭제"},
        {"deleting the last column", [] { Put(SHEET1, L"IV1", L"right"); }, DeleteColumns, L"IV1:IV65536", L"A1=1",
         L"열 삭제"},
        {"inserting a column drops formatted cells", [] { PutFormatted(L"IV3"); }, InsertColumnsHere, L"A1:A65536",
         L"B1=1", L"열 삽입"},
        {"inserting cells right drops formatted cells", [] { PutFormatted(L"IV3"); }, InsertColumnsHere, L"A3:B3",
         L"A1=1", L"셀 삽입"},
        {"inserting over the whole empty sheet", [] {}, InsertRowsHere, L"A1:IV65536", L"", L"행 삽입"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeUndoStack();
        SheetRange all = On(SHEET1, L"A1:IV65536");
        DeleteCellsInRange(&all);
        Put(SHEET1, L"A1", L"1");
        c.setUp();
        SheetRange a1 = On(SHEET1, L"A1");
        // An empty expected text marks the case that needs an empty sheet, so the A1 just entered
        // is taken out again before the snapshot.
        if (c.cells[0] == 0) DeleteCellsInRange(&a1);
        FitRows();
        SheetRange range = Selected(c.range);
        const std::wstring before = Snapshot(SHEET1);
        ClearMessageBoxes();
        EXPECT_EQ(1, c.engine(&range));
        EXPECT_EQ(0u, RecordedMessageBoxes().size());
        EXPECT_EQ(c.cells, Cells());
        // A formatted cell pushed past column IV must be gone, not left where it was. In the cases
        // that never fill IV3 this holds from the start.
        EXPECT_EQ(nullptr, CellAt(SHEET1, L"IV3"));
        EXPECT_EQ(c.undoName, TopUndoName());
        ExecuteUndo();
        EXPECT_EQ(before, Snapshot(SHEET1));
    }
}

TEST_F(InsertDeleteTest, RefusalsLeaveTheSheetAndTheUndoStackAsTheyWere)
{
    struct Case {
        const char* name;
        void (*setUp)();
        RangeEngine engine;
        const wchar_t* range;
        const wchar_t* message;
    };
    // Rows and columns differ: a cell with only a format in the last row stops a row insertion,
    // while one in the last column is dropped by a column insertion. For the filter only the
    // columns count: B20:B21 lies below A2:C9 and is still refused. Inserting at B2:C2 would move
    // B5 and C5 down but not D5, which cuts the merged area B5:D5.
    static const Case cases[] = {
        {"a formatted cell in the last row", [] { PutFormatted(L"C65536"); }, InsertRowsHere, L"A2:IV2", NoRoomText},
        {"the whole sheet holds cells", [] {}, InsertRowsHere, L"A1:IV65536", NoRoomText},
        {"text in the last column", [] { Put(SHEET1, L"IV2", L"x"); }, InsertColumnsHere, L"B1:B65536", NoRoomText},
        {"an object that moves with the cells", [] { AddRectangle(1, 65535, 3); }, InsertRowsHere, L"A2:IV2",
         NoRoomText},
        {"an object that sizes with the cells", [] { AddRectangle(2, 3, 255); }, InsertColumnsHere, L"B1:B65536",
         NoRoomText},
        {"deleting a column across a filter",
         [] {
             Grid()->filterFlags = 1;
             Grid()->filterRange = R(L"A2:C9");
         },
         DeleteColumns, L"C1:C65536", FilterText},
        {"deleting cells left across a filter",
         [] {
             Grid()->filterFlags = 2;
             Grid()->filterRange = R(L"A2:C9");
         },
         DeleteColumns, L"B20:B21", FilterText},
        {"deleting rows through a merged area", [] { AddMerged(SHEET1, L"B3:C5"); }, DeleteRows, L"A4:IV4",
         MergePartText},
        {"a merged area below cut by the moving cells", [] { AddMerged(SHEET1, L"B5:D5"); }, InsertRowsHere, L"B2:C2",
         MergePartText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeUndoStack();
        Put(SHEET1, L"A1", L"1");
        Put(SHEET1, L"B2", L"=A1");
        c.setUp();
        SheetRange range = Selected(c.range);
        const std::wstring before = Snapshot(SHEET1);
        ClearMessageBoxes();
        EXPECT_EQ(0, c.engine(&range));
        // An ASSERT, because the next line reads the first box and there must be one to read.
        ASSERT_EQ(1u, RecordedMessageBoxes().size());
        EXPECT_EQ(c.message, RecordedMessageBoxes()[0].text);
        EXPECT_EQ(before, Snapshot(SHEET1));
        // A refused change must not leave a record, or the next undo would act on a change that
        // never happened.
        EXPECT_EQ(0, UndoStack.count);
        // A free-floating object, or none, lets the same change go through.
        GridBody* grid = Grid();
        while (grid->objectCount > 0) DeleteDrawingObject(CurrentWorkbook()->sheets[SHEET1], 0);
        // The cases share one grid, so a filter or merged area left behind would block the next
        // engine for the wrong reason. The merged count and its array are reset together to keep
        // them in step.
        grid->filterFlags = 0;
        grid->mergedCount = 0;
        FreeAndNull(&grid->merged);
        SheetRange all = On(SHEET1, L"A1:IV65536");
        DeleteCellsInRange(&all);
    }
}

// The rectangle reaches the last row and column, where placements 1 and 2 are refused. With
// placement 3 the insertion goes through, B2 moves to B3 and the anchor stays at row 65535.
TEST_F(InsertDeleteTest, AFreeFloatingObjectDoesNotBlockAnInsert)
{
    AddRectangle(3, 65535, 255);
    Put(SHEET1, L"B2", L"2");
    SheetRange range = Selected(L"A1:IV1");
    EXPECT_EQ(1, InsertRows(NULL, &range));
    EXPECT_EQ(L"B3=2", Cells());
    EXPECT_EQ(65535, Grid()->objects[0].bottomRight.row);
}

TEST_F(InsertDeleteTest, DeletingTheFiltersHeaderRowTurnsTheFilterOffAndShowsItsRows)
{
    struct Case {
        const char* name;
        const wchar_t* range;
        bool filterStays;
    };
    // The filter covers A2:C9, so row 2 is its header. Losing one header cell, as with B1:B3, is
    // enough to turn it off; deleting a data row or cells in column E is not.
    static const Case cases[] = {
        {"the header row", L"A2:IV2", false},
        {"cells over the header", L"B1:B3", false},
        {"a row of data", L"A4:IV4", true},
        {"cells beside the filter", L"E2:E3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeUndoStack();
        GridBody* grid = Grid();
        grid->filterFlags = 1;
        grid->filterRange = R(L"A2:C9");
        HideRow(SHEET1, 6);
        SheetRange range = Selected(c.range);
        EXPECT_EQ(1, DeleteRows(&range));
        EXPECT_EQ(c.filterStays ? 1 : 0, grid->filterFlags);
        int index = 0;
        // The hidden row's record is at index 5 if only cells were deleted, and at 4 once a whole
        // row above it has gone. Index 5 is tried first, and the search that succeeds sets index.
        ASSERT_EQ(1, SearchRowInfo(&grid->rows, 5, &index) || SearchRowInfo(&grid->rows, 4, &index));
        // The row must stay hidden exactly as long as the filter stays on; otherwise its rows
        // would be lost from view with no filter to show them again.
        EXPECT_EQ(c.filterStays, (((RowInfo*)grid->rows.items[index])->flags & ROW_HIDDEN) != 0);
        grid->filterFlags = 0;
        SheetRange rows = On(SHEET1, L"A1:IV65536");
        DeleteRowInfoRange(&rows);
    }
}

TEST_F(InsertDeleteTest, DeleteWithAnObjectSelectedRemovesOnlyTheObject)
{
    Put(SHEET1, L"B2", L"2");
    Selected(L"B2:B2");
    SheetRange b2 = On(SHEET1, L"B2");
    // Puts a record on the stack beforehand. Deleting the object must neither add one nor use this
    // one up, so the count stays 1 and the top name stays that of an entry.
    ASSERT_EQ(1, PushRangeUndo(UNDO_ENTRY, &b2));
    AddRectangle(1, 4, 4);
    AddRectangle(1, 6, 6);
    // Index 0 is the rectangle that ends at row 4. The one that ends at row 6 must survive and
    // move down to index 0, with selectedObject back at -1 for no object.
    Grid()->selectedObject = 0;
    CmdDelete(IDM_DELETE);
    ASSERT_EQ(1, Grid()->objectCount);
    EXPECT_EQ(6, Grid()->objects[0].bottomRight.row);
    EXPECT_EQ(-1, Grid()->selectedObject);
    EXPECT_EQ(L"B2=2", Cells());
    EXPECT_EQ(1, UndoStack.count);
    EXPECT_EQ(L"입력", TopUndoName());
}

TEST_F(InsertDeleteTest, TheDialogsChoicesActOnTheSelectionOrItsWholeRowsAndColumns)
{
    struct Case {
        int isInsert;
        int choice;
        const wchar_t* cells;
        const wchar_t* undoName;
    };
    // Shifting across and inserting entire columns leave the same cells here, so only the undo
    // name tells them apart. In the deletions, across pulls c from D2 into B2 and along pulls e
    // from B4 into B2.
    static const Case cases[] = {
        {1, IDC_SHIFT_ACROSS, L"A2=a D2=b", L"셀 삽입"},
        {1, IDC_SHIFT_ALONG, L"A2=a B4=b", L"셀 삽입"},
        {1, IDC_ENTIRE_ROWS, L"A4=a B4=b", L"행 삽입"},
        {1, IDC_ENTIRE_COLUMNS, L"A2=a D2=b", L"열 삽입"},
        {0, IDC_SHIFT_ACROSS, L"A2=a B2=c A4=f B4=e", L"셀 삭제"},
        {0, IDC_SHIFT_ALONG, L"A2=a B2=e D2=c A4=f", L"셀 삭제"},
        {0, IDC_ENTIRE_ROWS, L"A2=f B2=e", L"행 삭제"},
        {0, IDC_ENTIRE_COLUMNS, L"A2=a B2=c A4=f", L"열 삭제"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.isInsert) + " " + std::to_string(c.choice));
        FreeUndoStack();
        SheetRange all = On(SHEET1, L"A1:IV65536");
        DeleteCellsInRange(&all);
        Put(SHEET1, L"A2", L"a");
        Put(SHEET1, L"B2", L"b");
        // A deletion needs cells beyond B2:C3 that can move in: D2 from the right, B4 from below,
        // and A4 to show whether column A moves as well.
        if (!c.isInsert) {
            Put(SHEET1, L"D2", L"c");
            Put(SHEET1, L"B4", L"e");
            Put(SHEET1, L"A4", L"f");
        }
        SheetRange range = Selected(L"B2:C3");
        EXPECT_EQ(1, ApplyInsertDeleteChoice(NULL, c.isInsert, c.choice, &range));
        EXPECT_EQ(c.cells, Cells());
        EXPECT_EQ(c.undoName, TopUndoName());
    }
}

}  // namespace
