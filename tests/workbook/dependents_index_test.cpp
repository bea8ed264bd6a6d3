// The dependents index against a scan of every cell: random workbooks of
// formulas, ranges, names and several sheets go through entries, inserts,
// deletes, pastes, sheet changes, name changes and undo, and after each step
// marking from a changed cell (or range) marks exactly the cells a scan of all
// cells finds, in the same order; running out of memory while the index or a
// stack grows still leaves every dependent marked.
#include "tests/common/allocation_failures.h"
#include "tests/workbook/block_test_support.h"
#include "workbook/cell_blocks.h"

#include <map>
#include <random>
#include <set>

namespace {

// A position with its sheet, for the reference's bookkeeping.
struct Visit {
    int sheet;
    int row;
    int column;
    bool operator==(const Visit& o) const { return sheet == o.sheet && row == o.row && column == o.column; }
};

std::ostream& operator<<(std::ostream& out, const Visit& v)
{
    std::wstring name = DescribeCellPosition(v.row, v.column);
    return out << v.sheet << "!" << std::string(name.begin(), name.end());
}

static bool Overlap(const CellRange& a, const CellRange& b)
{
    return a.firstRow <= b.lastRow && b.firstRow <= a.lastRow && a.firstColumn <= b.lastColumn &&
           b.firstColumn <= a.lastColumn;
}

// The marking a scan of every worksheet cell gives, computed without changing
// the workbook: for each visited cell (or the starting range) the sheets are
// scanned in order for the next cell that is not dirty and reads it.
class ScanMarking {
public:
    std::vector<Visit> order;       // visited cells, the starting one first
    std::set<const Cell*> marked;   // cells that end up newly dirty

    ScanMarking(int sheet, const CellRange& start, const Cell* startCell, MarkSelfFlag self)
    {
        Workbook* book = CurrentWorkbook();
        for (int s = 0; s < book->sheetCount; s++) {
            Sheet* one = book->sheets[s];
            if (!one || one->kind == SK_CHART) continue;
            for (int i = 0; i < one->grid.cells.count; i++) {
                const Cell* cell = (const Cell*)one->grid.cells.items[i];
                if (cell->state == CS_DIRTY) dirty.insert(cell);
            }
        }
        const Cell* unmarked = startCell && self == DEPENDENTS_ONLY ? startCell : NULL;
        if (startCell) {
            if (self == MARK_SELF && !dirty.count(startCell)) {
                dirty.insert(startCell);
                marked.insert(startCell);
            }
            order.push_back({sheet, start.firstRow, start.firstColumn});
        }
        struct Frame {
            int sheet;
            CellRange range;
            int scanSheet, scanIndex;
        };
        std::vector<Frame> stack = {{sheet, start, 0, 0}};
        while (!stack.empty()) {
            Frame& top = stack.back();
            const Cell* found = NULL;
            int foundSheet = 0;
            for (; top.scanSheet < book->sheetCount && !found; top.scanSheet++, top.scanIndex = 0) {
                Sheet* one = book->sheets[top.scanSheet];
                if (!one || one->kind != SK_WORKSHEET) continue;
                while (top.scanIndex < one->grid.cells.count) {
                    const Cell* cell = (const Cell*)one->grid.cells.items[top.scanIndex++];
                    if (dirty.count(cell) || cell == unmarked || !Reads(cell, top.scanSheet, top.sheet, top.range))
                        continue;
                    found = cell;
                    foundSheet = top.scanSheet;
                    break;
                }
                if (found) break;
            }
            if (!found) {
                stack.pop_back();
                continue;
            }
            dirty.insert(found);
            marked.insert(found);
            order.push_back({foundSheet, found->row, found->column});
            stack.push_back({foundSheet, {found->row, found->column, found->row, found->column}, 0, 0});
        }
    }

private:
    std::set<const Cell*> dirty;

    static bool Reads(const Cell* cell, int cellSheet, int sheet, const CellRange& area)
    {
        if (cell->volatility == VK_VOLATILE) return true;
        for (int i = 0; i < cell->precedentCount; i++) {
            const SheetRange& p = cell->precedents[i];
            if ((p.sheet < 0 ? cellSheet : p.sheet) == sheet && Overlap(p.range, area)) return true;
        }
        return false;
    }
};

// Where the model asked the view to redraw cells, in order.
static std::vector<CellAddress> Invalidated;
static void RecordInvalidation(const CellRange* range, int)
{
    if (range) Invalidated.push_back({range->firstRow, range->firstColumn});
}

// Every cell of the workbook's grid sheets, for states set and read back.
static std::vector<Cell*> AllCells()
{
    std::vector<Cell*> cells;
    Workbook* book = CurrentWorkbook();
    for (int s = 0; s < book->sheetCount; s++) {
        Sheet* sheet = book->sheets[s];
        if (!sheet || sheet->kind == SK_CHART) continue;
        for (int i = 0; i < sheet->grid.cells.count; i++) cells.push_back((Cell*)sheet->grid.cells.items[i]);
    }
    return cells;
}

static std::vector<int> WorksheetIndexes()
{
    std::vector<int> sheets;
    Workbook* book = CurrentWorkbook();
    for (int s = 0; s < book->sheetCount; s++) {
        if (book->sheets[s] && book->sheets[s]->kind == SK_WORKSHEET) sheets.push_back(s);
    }
    return sheets;
}

static int MacroSheetIndex()
{
    Workbook* book = CurrentWorkbook();
    for (int s = 0; s < book->sheetCount; s++) {
        if (book->sheets[s] && book->sheets[s]->kind == SK_MACRO) return s;
    }
    return -1;
}

// The sheet's name as a formula writes it before "!".
static std::wstring SheetPrefix(int sheet)
{
    std::wstring name = CurrentWorkbook()->sheets[sheet]->name;
    std::wstring quoted = L"'";
    for (wchar_t c : name) quoted += c == L'\'' ? std::wstring(L"''") : std::wstring(1, c);
    return quoted + L"'!";
}

enum { AREA_ROWS = 10, AREA_COLUMNS = 5, FAR_ROWS = 600 };

class DependentsIndexTest : public BlockTest {
protected:
    std::mt19937 random;
    int volatileCells = 1;  // 0: no formula the random entries make is volatile

    int Pick(int count) { return (int)(random() % (unsigned)count); }

    // Most cells lie close together; some far down, where ranges cross blocks of rows.
    int PickRow() { return Pick(5) ? Pick(AREA_ROWS) : Pick(FAR_ROWS); }

    std::wstring CellName() { return DescribeCellPosition(PickRow(), Pick(AREA_COLUMNS)); }

    std::wstring RangeName()
    {
        int r1 = PickRow(), c1 = Pick(AREA_COLUMNS), c2 = c1 + Pick(3);
        int r2 = r1 + (Pick(2) ? Pick(4) : Pick(FAR_ROWS));
        return DescribeCellPosition(r1, c1) + L":" + DescribeCellPosition(r2, c2);
    }

    // A random entry: constants, references to this and other sheets, ranges
    // small and whole, names, volatile cells and circular references (the
    // model's tests have no function library, so no function is called).
    std::wstring RandomText(int sheet, int row, int column)
    {
        std::vector<int> sheets = WorksheetIndexes();
        std::wstring other = SheetPrefix(sheets[Pick((int)sheets.size())]);
        int choice = Pick(20);
        // Without volatile cells a walk ends frames early: some workbooks have none.
        if (!volatileCells && (choice == 14 || choice == 15)) choice = 2;
        switch (choice) {
        case 0: return std::to_wstring(Pick(100));
        case 1: return L"word";
        case 2:
        case 3: return L"=" + CellName() + L"+1";
        case 4: return L"=" + CellName() + L"*" + CellName();
        case 5: return L"=" + other + CellName() + L"-" + CellName();
        case 6:
        case 7:
        case 8: return L"=" + RangeName();
        case 9: return L"=" + other + RangeName() + L"+" + CellName();
        case 10: return L"=$" + std::wstring(1, (wchar_t)(L'A' + Pick(AREA_COLUMNS))) + L"$1:$" +
                        std::wstring(1, (wchar_t)(L'A' + Pick(AREA_COLUMNS))) + L"$65536";
        case 11: return L"=A1:IV65536+" + CellName();
        case 12: return L"=Twice+" + CellName();
        case 13: return L"=Far*2";
        case 14: return Pick(2) ? L"=Total" : L"=!" + CellName();
        case 15: return Pick(2) ? L"=Total+" + CellName() : L"=!" + CellName() + L"*2";
        case 16: return L"=" + DescribeCellPosition(row, column) + L"+1";  // reads itself
        // Ranges that many formulas read (filed once, with their readers as members).
        case 17: return L"=" + std::wstring(Pick(2) ? L"$B$2:$C$40" : L"A5:A200") + L"+" + CellName();
        case 18: return L"=" + other + L"$A$1:$D$20";
        default: return L"=" + CellName() + L"+" + CellName() + L"+" + other + CellName();
        }
        (void)sheet;
    }

    void EnterAt(int sheet, int row, int column, const std::wstring& text, CellDependentsFlag dependents)
    {
        WCHAR* copy = NULL;
        ASSERT_EQ(1, DupString(&copy, text.c_str()));
        SetCellText(sheet, row, column, copy, 15, dependents, CELL_NO_AUTOFIT);
    }

    void FillRandomWorkbook()
    {
        AddName(L"Twice", L"=Sheet1!$A$1*2");
        AddName(L"Far", L"=Sheet2!$B$2:$C$5");
        AddName(L"Total", L"=SUM(Sheet1!A1:A3)");
        std::vector<int> sheets = WorksheetIndexes();
        sheets.push_back(MacroSheetIndex());
        for (int i = 0; i < 70; i++) {
            int sheet = sheets[Pick((int)sheets.size())];
            int row = PickRow(), column = Pick(AREA_COLUMNS);
            EnterAt(sheet, row, column, RandomText(sheet, row, column), Pick(2) ? CELL_MARK_DEPENDENTS : CELL_KEEP_DEPENDENTS);
        }
    }

    // Rows or columns inserted or deleted on a random worksheet, some with an undo record.
    void ShiftRandomly()
    {
        std::vector<int> sheets = WorksheetIndexes();
        int sheet = sheets[Pick((int)sheets.size())];
        CurrentWorkbook()->activeSheet = sheet;
        bool rows = Pick(2);
        int at = rows ? PickRow() : Pick(AREA_COLUMNS), count = 1 + Pick(2);
        if (Pick(2)) {
            SheetRange moved = rows ? SheetRange{(int16_t)sheet, {(uint16_t)at, 0, (uint16_t)(65535 - count), 255}}
                                    : SheetRange{(int16_t)sheet, {0, (uint8_t)at, 65535, (uint8_t)(255 - count)}};
            if (rows) {
                CurrentWorkbook()->sheets[sheet]->grid.selection = {(uint16_t)at, 0, (uint16_t)(at + count - 1), 255};
                PushUndoRecord(sheet, UNDO_INSERT_ROWS);
            }
            ShiftCells(&moved, rows ? count : 0, rows ? 0 : count);
            return;
        }
        SheetRange gone = rows ? SheetRange{(int16_t)sheet, {(uint16_t)at, 0, (uint16_t)(at + count - 1), 255}}
                               : SheetRange{(int16_t)sheet, {0, (uint8_t)at, 65535, (uint8_t)(at + count - 1)}};
        if (rows) {
            ASSERT_EQ(1, PushRangeUndo(UNDO_DELETE_ROWS, &gone));
            UndoStack.records[UndoStack.count - 1].actionRange = gone.range;
            SaveUndoRowInfo(&gone);
        }
        DeleteCellsInRange(&gone);
        ClearRangeForPaste(&gone, PASTE_ALL);
        SheetRange after = rows ? SheetRange{(int16_t)sheet, {(uint16_t)(at + count), 0, 65535, 255}}
                                : SheetRange{(int16_t)sheet, {0, (uint8_t)(at + count), 65535, 255}};
        ShiftCells(&after, rows ? -count : 0, rows ? 0 : -count);
    }

    void PasteRandomly()
    {
        std::vector<int> sheets = WorksheetIndexes();
        int from = sheets[Pick((int)sheets.size())], to = sheets[Pick((int)sheets.size())];
        CellRange source = R(RangeName().c_str());
        int rows = source.lastRow - source.firstRow, columns = source.lastColumn - source.firstColumn;
        int row = PickRow(), column = Pick(AREA_COLUMNS);
        SheetRange fromRange = {(int16_t)from, source};
        SheetRange toRange = {(int16_t)to, {(uint16_t)row, (uint8_t)column, (uint16_t)(row + rows), (uint8_t)(column + columns)}};
        CurrentWorkbook()->activeSheet = to;
        ASSERT_EQ(1, PushRangeUndo(UNDO_PASTE, &toRange));
        CellBlock block;
        ASSERT_EQ(1, MakeCellBlock(&block, &fromRange, BLOCK_KEEP_HIDDEN));
        ClearRangeForPaste(&toRange, PASTE_ALL);
        PasteBlock(&block, &toRange, PASTE_ALL, OpenWorkbooks.current,
                   Pick(2) ? PASTE_MARK_DEPENDENTS : PASTE_KEEP_DEPENDENTS, PASTE_OP_NONE, PASTE_BLANKS);
        FreeCellBlock(&block);
    }

    void ChangeSheetsRandomly()
    {
        Workbook* book = CurrentWorkbook();
        // Undo records keep sheet indexes that only undoing in order keeps true.
        FreeUndoStack();
        std::vector<int> sheets = WorksheetIndexes();
        if (Pick(2) || sheets.size() <= 2) {
            ASSERT_EQ(1, InsertSheet(Pick(book->sheetCount + 1), NULL, Pick(4) ? SK_WORKSHEET : SK_CHART, SHEET_NO_UNDO));
        } else {
            book->activeSheet = sheets[Pick((int)sheets.size())];
            ASSERT_EQ(1, DeleteActiveSheet());
        }
    }

    void ChangeNameRandomly()
    {
        Workbook* book = CurrentWorkbook();
        DefinedName* name = &book->names[Pick(book->nameCount)];
        std::vector<int> sheets = WorksheetIndexes();
        std::wstring definition = Pick(3) || !volatileCells ? L"=" + SheetPrefix(sheets[Pick((int)sheets.size())]) + L"$" +
                                                std::wstring(1, (wchar_t)(L'A' + Pick(AREA_COLUMNS))) + L"$" +
                                                std::to_wstring(1 + Pick(AREA_ROWS))
                                          : std::wstring(L"=1+2");
        FreeAndNull(&name->definition);
        ASSERT_EQ(1, DupString(&name->definition, definition.c_str()));
        RefreshNameUsers(name->name);
    }

    void StepRandomly()
    {
        switch (Pick(9)) {
        case 0:
        case 1: {
            std::vector<int> sheets = WorksheetIndexes();
            if (Pick(5) == 0) sheets = {MacroSheetIndex()};
            int sheet = sheets[Pick((int)sheets.size())];
            int row = PickRow(), column = Pick(AREA_COLUMNS);
            SheetRange here = {(int16_t)sheet, {(uint16_t)row, (uint8_t)column, (uint16_t)row, (uint8_t)column}};
            PushRangeUndo(UNDO_ENTRY, &here);
            EnterAt(sheet, row, column, RandomText(sheet, row, column), CELL_MARK_DEPENDENTS);
            break;
        }
        case 2:
        case 3: ShiftRandomly(); break;
        case 4: PasteRandomly(); break;
        case 5: {
            std::vector<int> sheets = WorksheetIndexes();
            SheetRange cleared = {(int16_t)sheets[Pick((int)sheets.size())], R(RangeName().c_str())};
            ASSERT_EQ(1, PushRangeUndo(UNDO_CLEAR, &cleared));
            DeleteCellsInRange(&cleared);
            ClearRangeForPaste(&cleared, PASTE_ALL);
            break;
        }
        case 6:
            if (UndoStack.count > 0) ExecuteUndo();
            break;
        case 7: ChangeSheetsRandomly(); break;
        default: ChangeNameRandomly(); break;
        }
    }

    // Gives every cell a random state, mostly computed.
    void ScrambleStates()
    {
        for (Cell* cell : AllCells()) cell->state = Pick(4) == 0 ? CS_DIRTY : Pick(2) ? CS_VALUE_VALID : CS_DISPLAY_VALID;
    }

    static std::set<const Cell*> DirtyCells()
    {
        std::set<const Cell*> dirty;
        for (Cell* cell : AllCells()) {
            if (cell->state == CS_DIRTY) dirty.insert(cell);
        }
        return dirty;
    }

    // Marks from a random cell and compares with the scan: the cells marked,
    // and the order in which those of the active sheet were redrawn.
    void ExpectMarkingFromACellAsTheScanGives()
    {
        std::vector<int> sheets = WorksheetIndexes();
        int sheet = Pick(6) ? sheets[Pick((int)sheets.size())] : MacroSheetIndex();
        GridBody* grid = &CurrentWorkbook()->sheets[sheet]->grid;
        if (grid->cells.count == 0) return;
        Cell* start = (Cell*)grid->cells.items[Pick(grid->cells.count)];
        CurrentWorkbook()->activeSheet = sheets[Pick((int)sheets.size())];
        ScrambleStates();
        std::set<const Cell*> before = DirtyCells();
        MarkSelfFlag self = Pick(2) ? MARK_SELF : DEPENDENTS_ONLY;
        ScanMarking scan(sheet, {start->row, start->column, start->row, start->column}, start, self);
        Invalidated.clear();
        InvalidationHook = RecordInvalidation;
        EXPECT_EQ(1, InvalidateDependents(sheet, start, self));
        InvalidationHook = NULL;
        std::set<const Cell*> expected = before;
        expected.insert(scan.marked.begin(), scan.marked.end());
        EXPECT_TRUE(expected == DirtyCells()) << "marking from " << Visit{sheet, start->row, start->column};
        std::vector<Visit> redrawn, shown;
        for (const Visit& v : scan.order) {
            if (v.sheet == CurrentWorkbook()->activeSheet) shown.push_back(v);
        }
        for (const CellAddress& a : Invalidated) redrawn.push_back({CurrentWorkbook()->activeSheet, a.row, a.column});
        EXPECT_EQ(shown, redrawn);
    }

    void ExpectMarkingFromARangeAsTheScanGives()
    {
        std::vector<int> sheets = WorksheetIndexes();
        SheetRange seed = {(int16_t)sheets[Pick((int)sheets.size())], R(RangeName().c_str())};
        if (Pick(4) == 0) seed.range = {0, (uint8_t)Pick(AREA_COLUMNS), 65535, (uint8_t)Pick(AREA_COLUMNS)};
        if (seed.range.lastColumn < seed.range.firstColumn) std::swap(seed.range.firstColumn, seed.range.lastColumn);
        ScrambleStates();
        std::set<const Cell*> expected = DirtyCells();
        ScanMarking scan(seed.sheet, seed.range, NULL, DEPENDENTS_ONLY);
        expected.insert(scan.marked.begin(), scan.marked.end());
        EXPECT_EQ(1, InvalidateRangeDependents(&seed));
        std::wstring name = DescribeRange(seed.range);
        EXPECT_TRUE(expected == DirtyCells()) << "marking from " << std::string(name.begin(), name.end());
    }
};

}  // namespace

TEST_F(DependentsIndexTest, MarkingMatchesAScanOfEveryCellThroughEveryChange)
{
    for (unsigned seed = 1; seed <= 24; seed++) {
        SCOPED_TRACE(seed);
        ResetModelState();
        FormulaTest::SetUp();
        random.seed(seed);
        volatileCells = seed % 3 != 0;
        FillRandomWorkbook();
        for (int step = 0; step < 40; step++) {
            SCOPED_TRACE(step);
            StepRandomly();
            for (int k = 0; k < 3; k++) ExpectMarkingFromACellAsTheScanGives();
            ExpectMarkingFromARangeAsTheScanGives();
            if (HasFailure()) return;
        }
    }
}

TEST_F(DependentsIndexTest, RangesOverWholeColumnsAndTheSheetAreFoundFromEveryCell)
{
    static const struct {
        const wchar_t* formula;
        const wchar_t* changed;     // a cell whose change must mark B1
        const wchar_t* untouched;   // one whose change must not
    } cases[] = {
        {L"=$C$1:$C$65536", L"C65536", L"D1"},
        {L"=A1:IV65536", L"IV65536", NULL},
        {L"=A7:IV7", L"IV7", L"A8"},
        {L"=D17:E4112", L"E4112", L"E4113"},
        {L"=D17:E4112", L"D17", L"D16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        Put(SHEET1, L"B1", c.formula);
        Put(SHEET1, c.changed, L"1");
        CellAt(SHEET1, L"B1")->state = CS_VALUE_VALID;
        ASSERT_EQ(1, InvalidateDependents(SHEET1, CellAt(SHEET1, c.changed), DEPENDENTS_ONLY));
        EXPECT_EQ(CS_DIRTY, CellAt(SHEET1, L"B1")->state);
        if (!c.untouched) continue;
        Put(SHEET1, c.untouched, L"1");
        CellAt(SHEET1, L"B1")->state = CS_VALUE_VALID;
        ASSERT_EQ(1, InvalidateDependents(SHEET1, CellAt(SHEET1, c.untouched), DEPENDENTS_ONLY));
        EXPECT_EQ(CS_VALUE_VALID, CellAt(SHEET1, L"B1")->state);
    }
}

// Many readers of one large range (a lookup table) cost each a member of the
// range's group, not the pieces of the whole range: the index stays small.
TEST_F(DependentsIndexTest, ReadersOfOneLargeRangeShareItsPieces)
{
    Put(SHEET1, L"A4000", L"7");
    ResetPeakBytes();
    uint64_t before = CountPeakBytes();
    enum { READERS = 3000 };
    for (int i = 0; i < READERS; i++) Put(SHEET1, DescribeCellPosition(i, 5).c_str(), L"=$A$1:$B$5000");
    // A cell, its text and its precedent list take about 160 bytes; the pieces
    // of the range filed for every reader would add 40 entries each.
    EXPECT_LT((CountPeakBytes() - before) / READERS, 260u);
    for (int i = 0; i < READERS; i++) CellAt(SHEET1, DescribeCellPosition(i, 5).c_str())->state = CS_VALUE_VALID;
    ASSERT_EQ(1, InvalidateDependents(SHEET1, CellAt(SHEET1, L"A4000"), DEPENDENTS_ONLY));
    for (int i = 0; i < READERS; i++) {
        ASSERT_EQ(CS_DIRTY, CellAt(SHEET1, DescribeCellPosition(i, 5).c_str())->state) << i;
    }
}

class DependentsIndexMemoryTest : public DependentsIndexTest {
protected:
    // A chain down column A, a fan of readers of A1 in column B, a range reader
    // and volatile cells, enough for every stack to grow more than once.
    void FillChains()
    {
        Put(SHEET1, L"A1", L"1");
        for (int r = 2; r <= 300; r++) {
            std::wstring cell = L"A" + std::to_wstring(r), text = L"=A" + std::to_wstring(r - 1) + L"+1";
            Put(SHEET1, cell.c_str(), text.c_str());
            std::wstring reader = L"B" + std::to_wstring(r);
            Put(SHEET1, reader.c_str(), L"=$A$1*2");
        }
        Put(SHEET2, L"C3", L"=Sheet1!A1:A300+1");
        Put(SHEET2, L"C4", L"=!A9");
        Put(SHEET1, L"C1", L"=!A1+A1");
    }

    // Every cell the scan marks from A1 is dirty (more may be).
    void ExpectEveryDependentOfA1Marked(const std::set<const Cell*>& dependents)
    {
        for (const Cell* cell : dependents) EXPECT_EQ(CS_DIRTY, cell->state);
    }

    void SettleAll()
    {
        for (Cell* cell : AllCells()) cell->state = CS_VALUE_VALID;
    }
};

TEST_F(DependentsIndexMemoryTest, MarkingWithoutMemoryForTheIndexOrAStackMarksEveryDependent)
{
    FillChains();
    Cell* a1 = CellAt(SHEET1, L"A1");
    SettleAll();
    ScanMarking scan(SHEET1, {0, 0, 0, 0}, a1, DEPENDENTS_ONLY);
    static const struct {
        const char* name;
        int dropIndex;      // the index is built during the marking
    } cases[] = {
        {"index kept", 0},
        {"index built afresh", 1},
    };
    DropDependentsIndex(CurrentWorkbook());
    const long withoutIndex = CountLiveBlocks();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int ok = 0;
        RunEachAllocationFailing({
            .prepare =
                [&] {
                    DropDependentsIndex(CurrentWorkbook());
                    if (!c.dropIndex) {
                        ASSERT_EQ(1, InvalidateDependents(SHEET1, a1, DEPENDENTS_ONLY));
                    }
                    SettleAll();
                },
            .act = [&] { ok = InvalidateDependents(SHEET1, a1, DEPENDENTS_ONLY); },
            .check =
                [&](AllocationFailureRun& run) {
                    EXPECT_EQ(!run.failed, ok);
                    if (!run.failed) return;
                    // After each failure the index marks exactly as the scan does again.
                    ExpectEveryDependentOfA1Marked(scan.marked);
                    for (int k = 0; k < 4; k++) ExpectMarkingFromACellAsTheScanGives();
                    // A failed marking may keep or drop the index the model owns.
                    DropDependentsIndex(CurrentWorkbook());
                    run.expectedHeld = withoutIndex;
                },
            .limit = 200,
        });
    }
}

TEST_F(DependentsIndexMemoryTest, EntriesWithoutMemoryForTheIndexKeepItTrue)
{
    FillChains();
    ASSERT_EQ(1, InvalidateDependents(SHEET1, CellAt(SHEET1, L"A1"), DEPENDENTS_ONLY));  // the index is built
    std::wstring wide = L"=A1";
    for (int r = 2; r <= 40; r++) wide += L"+A" + std::to_wstring(r) + L"+A" + std::to_wstring(r) + L":IV" + std::to_wstring(r);
    WCHAR* copy = NULL;
    RunEachAllocationFailing({
        .prepare = [&] { ASSERT_EQ(1, DupString(&copy, wide.c_str())); },
        .act = [&] { SetCellText(SHEET2, 7, 3, copy, 15, CELL_KEEP_DEPENDENTS, CELL_NO_AUTOFIT); },
        .check =
            [&](AllocationFailureRun& run) {
                for (int k = 0; k < 4; k++) ExpectMarkingFromACellAsTheScanGives();
                run.keeps = true;   // the cell may be stored, with its text, before the failure
            },
        .limit = 200,
    });
}

TEST_F(DependentsIndexTest, SheetsInsertedOfEveryKindKeepReadersOfLaterSheetsMarked)
{
    static const struct {
        const char* name;
        int kind;
    } cases[] = {
        {"worksheet", SK_WORKSHEET},
        {"chart sheet", SK_CHART},
        {"macro sheet", SK_MACRO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetModelState();
        FormulaTest::SetUp();
        Put(SHEET2, L"A1", L"1");
        Put(SHEET1, L"A1", L"=Sheet2!A1+1");
        ASSERT_EQ(1, InsertSheet(1, NULL, c.kind, SHEET_NO_UNDO));  // Sheet2 moves to index 2
        Put(SHEET2 + 1, L"A1", L"5");
        EXPECT_EQ(CS_DIRTY, CellAt(SHEET1, L"A1")->state);
        EXPECT_EQ(L"6", ValueAt(SHEET1, L"A1"));
    }
}
