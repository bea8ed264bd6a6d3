// The sheet commands as engines on the model: a rename rewrites every text
// that names the sheet and its undo writes them back, the names a rename
// refuses, a move or copy keeps the indexes held elsewhere (undo records,
// name scopes, Go To's way back) on their sheets, references over a range of
// sheets after a move, deleting with its guard and undo, hiding, inserting.
#include "commands/commands.h"
#include "resources/resource_ids.h"
#include "tests/workbook/block_test_support.h"

namespace {

class SheetCommandsTest : public BlockTest {
protected:
    void TearDown() override
    {
        // The undo stack is a global that the tests fill themselves, so it is emptied here, before
        // the base fixture takes down its own state.
        FreeUndoStack();
        BlockTest::TearDown();
    }

    static Workbook* Book() { return CurrentWorkbook(); }

    static std::wstring SheetOrder()
    {
        std::wstring text;
        // Names are joined with a comma and no blank, so an expected order can be written as one
        // literal and a failure shows the whole order.
        for (int i = 0; i < Book()->sheetCount; i++) text += (i ? L"," : L"") + std::wstring(Book()->sheets[i]->name);
        return text;
    }

    static int Index(const wchar_t* name) { return FindSheetByName(name); }

    // The lines of the sheet's snapshot that a copy of the sheet brings across.
    static std::wstring CopiedParts(int sheet)
    {
        std::wstring text = Snapshot(sheet), kept;
        // Relies on each line of the snapshot ending in a newline, because the next line is taken
        // to start at end + 1.
        for (size_t start = 0, end; start < text.size(); start = end + 1) {
            end = text.find(L'\n', start);
            std::wstring line = text.substr(start, end - start);
            // The blank at the end of each head makes the test match a whole word, and rfind with
            // position 0 accepts it at the start of the line only. Lines with other heads are
            // dropped, so two sheets can be compared although they differ there.
            for (const wchar_t* head : {L"cell ", L"merged ", L"validation ", L"column ", L"comment "})
                if (line.rfind(head, 0) == 0) kept += line + L"\n";
        }
        return kept;
    }

    static std::wstring TopUndoName()
    {
        // The newest record is the last one in the array. An empty stack gives a text instead of
        // reading at index -1.
        return UndoStack.count ? GetUndoTypeName(UndoStack.records[UndoStack.count - 1].type) : L"(none)";
    }

    // An entry on the sheet as the formula bar makes it: the undo record first.
    static void EditWithUndo(int sheet, const wchar_t* address, const wchar_t* text)
    {
        SheetRange at = On(sheet, address);
        // The record has to be made while the old text is still in the cell; made after Put, it
        // would have the new text to restore.
        ASSERT_EQ(1, PushRangeUndo(UNDO_ENTRY, &at));
        Put(sheet, address, text);
    }
};

// Every text a rename may rewrite, by sheet position, so that the sheet's own
// new name does not show up in the description.
std::wstring NamingTexts()
{
    Workbook* book = CurrentWorkbook();
    std::wstring text;
    for (int s = 0; s < book->sheetCount; s++) {
        Sheet* sheet = book->sheets[s];
        std::wstring at = std::to_wstring(s);
        // A chart sheet is described by the values of its series alone, and the grid part below is
        // skipped for it.
        if (sheet->kind == SK_CHART) {
            for (int i = 0; i < sheet->chart.seriesCount; i++) text += at + L" series " + sheet->chart.series[i].values + L"\n";
            continue;
        }
        GridBody* grid = &sheet->grid;
        for (int i = 0; i < grid->cells.count; i++) {
            const Cell* cell = (const Cell*)grid->cells.items[i];
            // A cell without entered text has a null inputText, which is written as an empty text
            // because a null pointer cannot be appended to a wstring.
            text += at + L"!" + DescribeCellPosition(cell->row, cell->column) + L" " +
                    (cell->inputText ? cell->inputText : L"") + L"\n";
        }
        for (int i = 0; i < grid->validationCount; i++) text += at + L" rule " + grid->validations[i].rule.formula1 + L"\n";
        for (int i = 0; i < grid->objectCount; i++) {
            const DrawingObject* object = &grid->objects[i];
            // Objects without a linked cell are left out, so the rectangle in the rename test
            // appears once its link is set.
            if (object->linkedCell) text += at + L" link " + object->linkedCell + L"\n";
            // The type is part of the loop condition, so the chart fields of objects that are not
            // charts are not read.
            for (int k = 0; object->type == OT_CHART && k < object->chart.seriesCount; k++)
                text += at + L" object series " + object->chart.series[k].values + L"\n";
        }
    }
    for (int i = 0; i < book->nameCount; i++)
        text += std::wstring(L"name ") + book->names[i].name + L" " + book->names[i].definition + L"\n";
    return text;
}

// The search goes on behind the inserted text, so a replacement that itself contains the searched
// text is not replaced again. The searched text must not be empty, since an empty one is found at
// every position.
std::wstring Replaced(std::wstring text, const std::wstring& from, const std::wstring& to)
{
    for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Gives a chart its first series. The pointer and the count are overwritten, so the chart must not
// have a series yet. The zeroed allocation leaves the other fields of the series at zero.
void AddSeries(ChartRecord* chart, const wchar_t* values)
{
    ASSERT_EQ(1, AllocZeroed(&chart->series, sizeof(ChartSeries)));
    chart->seriesCount = 1;
    DupString(&chart->series[0].values, values);
}

TEST_F(SheetCommandsTest, RenamingRewritesEveryTextThatNamesTheSheetAndUndoWritesThemBack)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* written;     // how formulas name the sheet afterwards
    };
    // The written form carries the quoting: a name with a blank or an apostrophe is put in quotes,
    // and an apostrophe inside is doubled, so =Sheet1!A1*2 becomes ='a''b'!A1*2. Letters such as
    // the Korean ones need no quotes. The last case changes nothing but capitals and must not be
    // refused as a duplicate of the sheet itself.
    static const Case cases[] = {
        {L"Data", L"Data"},
        {L"My Data", L"'My Data'"},
        {L"a'b", L"'a''b'"},
        {L"데이터", L"데이터"},
        {L"SHEET1", L"SHEET1"},
    };
    // The values follow from 3 and 4: A1 of Sheet2 is 3*2 = 6, A2 sums A1 over both sheets to 3+6
    // = 9, and A3 sums the name Total to 3+4 = 7.
    Put(SHEET1, L"A1", L"3");
    Put(SHEET1, L"A2", L"4");
    Put(SHEET1, L"B1", L"=A1+Sheet1!A2");
    Put(SHEET2, L"A1", L"=Sheet1!A1*2");
    Put(SHEET2, L"A2", L"=SUM(Sheet1:Sheet2!A1)");
    AddName(L"Total", L"=Sheet1!$A$1:$A$2");
    Put(SHEET2, L"A3", L"=SUM(Total)");
    // Names two other sheets and not Sheet1, so this text has to come through the rename
    // unchanged.
    Put(MY_SHEET, L"A1", L"=Sheet2!A1+'It''s'!A1");
    AddValidation(SHEET2, L"=Sheet1!$A$1", {L"C1"});
    AddSeries(&Book()->sheets[CHART1]->chart, L"Sheet1!$A$1:$A$2");
    ASSERT_LE(0, AppendAnchoredObject(SHEET2, OT_CHART, 1, {1, 0, 1, 0}, {4, 0, 8, 0}));
    AddSeries(&Grid(SHEET2)->objects[0].chart, L"Sheet1!$A$1:$A$2");
    ASSERT_LE(0, AppendAnchoredObject(SHEET2, OT_RECTANGLE, 1, {5, 0, 1, 0}, {6, 0, 2, 0}));
    DupString(&Grid(SHEET2)->objects[1].linkedCell, L"Sheet1!$A$1");
    const std::wstring before = NamingTexts();
    ASSERT_EQ(L"6", ValueAt(SHEET2, L"A1"));
    ASSERT_EQ(L"9", ValueAt(SHEET2, L"A2"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "renamed to " << testing::PrintToString(std::wstring(c.name)));
        // The undo below must meet the record of this rename, so older records are dropped first.
        FreeUndoStack();
        ActivateSheet(SHEET1);
        ClearMessageBoxes();
        ASSERT_EQ(1, RenameActiveSheet(NULL, c.name));
        EXPECT_EQ(0u, RecordedMessageBoxes().size());
        EXPECT_STREQ(c.name, Book()->sheets[SHEET1]->name);
        // The expectation is the old description with the name replaced as plain text. In the
        // reference over two sheets just one end changes: SUM(Sheet1:Sheet2!A1) becomes SUM('My
        // Data':Sheet2!A1).
        EXPECT_EQ(Replaced(before, L"Sheet1", c.written), NamingTexts());
        EXPECT_EQ(L"6", ValueAt(SHEET2, L"A1"));
        EXPECT_EQ(L"9", ValueAt(SHEET2, L"A2"));
        EXPECT_EQ(L"7", ValueAt(SHEET2, L"A3"));
        EXPECT_EQ(L"시트 이름 바꾸기", TopUndoName());

        ExecuteUndo();
        EXPECT_STREQ(L"Sheet1", Book()->sheets[SHEET1]->name);
        EXPECT_EQ(before, NamingTexts());
        // A new value shows that the formulas are bound to the sheet again and not just spelled
        // right: 5*2 = 10, and Total gives 5+4 = 9.
        Put(SHEET1, L"A1", L"5");
        EXPECT_EQ(L"10", ValueAt(SHEET2, L"A1")) << "the restored formulas read Sheet1 again";
        EXPECT_EQ(L"9", ValueAt(SHEET2, L"A3"));
        // The description holds the entered text of A1, so 3 has to be back before the next case
        // compares with it.
        Put(SHEET1, L"A1", L"3");
    }
}

TEST_F(SheetCommandsTest, ARefusedNameShowsWhyAndChangesNothing)
{
    const wchar_t* const Length = L"Name must be 1-31 characters";
    const wchar_t* const Characters = L"Name contains invalid characters";
    const wchar_t* const Unique = L"Name must be unique";
    struct Case {
        const char* name;
        const wchar_t* text;
        const wchar_t* message;
    };
    // The length is counted in bytes of the system code page, not in characters: a Korean
    // character takes two, so 16 of them make 32 bytes and are refused. A name is taken even if it
    // differs in capitals, and chart sheets count too.
    static const Case cases[] = {
        {"empty", L"", Length},
        {"32 characters", L"abcdefghijabcdefghijabcdefghijab", Length},
        {"16 Korean characters, 32 bytes", L"가나다라마바사아자차카타파하가나", Length},
        {"a slash", L"a/b", Characters},
        {"a colon", L"a:b", Characters},
        {"a question mark", L"a?", Characters},
        {"an asterisk", L"*", Characters},
        {"a backslash", L"a\\b", Characters},
        {"square brackets", L"[Book]", Characters},
        {"a closing bracket", L"a]", Characters},
        {"an apostrophe first", L"'ab", Characters},
        {"an apostrophe last", L"ab'", Characters},
        {"another sheet's name", L"Sheet2", Unique},
        {"another sheet's name in capitals", L"SHEET2", Unique},
        {"a chart sheet's name", L"chart1", Unique},
    };
    // In another code page the Korean characters would take a different number of bytes, and the
    // length cases would no longer sit at the limit.
    ASSERT_EQ(949u, GetACP()) << "the test runs under a Korean system code page";
    Put(SHEET2, L"A1", L"=Sheet1!A1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActivateSheet(SHEET1);
        ClearMessageBoxes();
        EXPECT_EQ(0, RenameActiveSheet(NULL, c.text));
        ASSERT_EQ(1u, RecordedMessageBoxes().size());
        EXPECT_EQ(c.message, RecordedMessageBoxes()[0].text);
        EXPECT_STREQ(L"Sheet1", Book()->sheets[SHEET1]->name);
        EXPECT_EQ(L"=Sheet1!A1", TextAt(SHEET2, L"A1"));
        // A refusal must leave no record, or the next undo would seem to do nothing.
        EXPECT_EQ(0, UndoStack.count);
    }
    // Fifteen characters of two bytes are 30 bytes, just under the limit of 31.
    EXPECT_EQ(1, RenameActiveSheet(NULL, L"가나다라마바사아자차카타파하가")) << "15 Korean characters fit";
}

TEST_F(SheetCommandsTest, AMovedSheetTakesItsNamesUndoRecordsAndReferencesAlong)
{
    struct Case {
        const char* name;
        int from;
        int before;
        const wchar_t* order;
    };
    static const wchar_t* const Unmoved = L"Sheet1,Sheet2,My Sheet,It's,Chart1,Macro1";
    // The target is the position before which the sheet goes, counted in the order before the
    // move. From 0 to before 3 therefore lands at position 2, and 6, the number of sheets, means
    // the end. A target equal to the sheet's own position or the one after it changes nothing.
    static const Case cases[] = {
        {"the first sheet to the end", 0, 6, L"Sheet2,My Sheet,It's,Chart1,Macro1,Sheet1"},
        {"the first sheet right past two", 0, 3, L"Sheet2,My Sheet,Sheet1,It's,Chart1,Macro1"},
        {"a sheet to the front", 3, 0, L"It's,Sheet1,Sheet2,My Sheet,Chart1,Macro1"},
        {"a sheet left past one", 2, 1, L"Sheet1,My Sheet,Sheet2,It's,Chart1,Macro1"},
        {"before itself", 2, 2, Unmoved},
        {"before its right neighbour", 2, 3, Unmoved},
    };
    Put(SHEET1, L"A1", L"1");
    Put(SHEET2, L"A1", L"=Sheet1!A1*2");
    Put(APOSTROPHE_SHEET, L"A1", L"it");
    // The scope of a name is the sheet's position plus one, which is why the checks below subtract
    // one.
    AddName(L"Here", L"=Sheet1!$A$1", SHEET1 + 1);
    AddName(L"There", L"='It''s'!$A$1", APOSTROPHE_SHEET + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeUndoStack();
        // Leaves two records on different sheets, so that a move shifts the position of at least
        // one of them in the cases that change the order.
        EditWithUndo(SHEET1, L"A1", L"5");
        EditWithUndo(APOSTROPHE_SHEET, L"A1", L"changed");
        Book()->gotoReturn = On(APOSTROPHE_SHEET, L"B2");
        ActivateSheet(c.from);
        // The name is copied because the position is no use for finding the sheet after the move.
        const std::wstring moving = Book()->sheets[c.from]->name;

        ASSERT_EQ(1, MoveOrCopyActiveSheet(c.before, SHEET_MOVE));
        EXPECT_EQ(c.order, SheetOrder());
        EXPECT_EQ(moving, Book()->sheets[Book()->activeSheet]->name);
        EXPECT_STREQ(L"Sheet1", Book()->sheets[Book()->names[0].scope - 1]->name);
        EXPECT_STREQ(L"It's", Book()->sheets[Book()->names[1].scope - 1]->name);
        EXPECT_EQ(Index(L"It's"), Book()->gotoReturn.sheet);
        EXPECT_EQ(L"10", ValueAt(Index(L"Sheet2"), L"A1"));

        // The first undo restores the edit on It's and the second the one on Sheet1. Two calls are
        // enough only because the move itself leaves no record on the stack.
        ExecuteUndo();
        ExecuteUndo();
        EXPECT_EQ(L"1", TextAt(Index(L"Sheet1"), L"A1"));
        EXPECT_EQ(L"it", TextAt(Index(L"It's"), L"A1"));
        // This cell is never filled, so a text here would come from a record still pointing at an
        // old position.
        EXPECT_EQ(L"(none)", TextAt(Index(L"My Sheet"), L"A1")) << "no undo lands on a neighbour";
        EXPECT_EQ(L"2", ValueAt(Index(L"Sheet2"), L"A1"));

        // Unlike the command, MoveSheet takes the position the sheet shall end up at: a sheet
        // moved from 3 to the front goes back with target 3.
        ASSERT_EQ(1, MoveSheet(Index(moving.c_str()), c.from));
        ASSERT_EQ(Unmoved, SheetOrder());
    }
}

// A reference over a range of sheets names its two ends: after a move it
// covers the sheets that then stand between them, in either order.
TEST_F(SheetCommandsTest, AReferenceOverARangeOfSheetsCoversWhatStandsBetweenItsEndsAfterAMove)
{
    struct Case {
        const char* name;
        const wchar_t* moved;
        int before;
        const wchar_t* sheet1ToSheet2;
        const wchar_t* sheet2ToMacro1;
    };
    static const Case cases[] = {
        {"an outside sheet moves in", L"My Sheet", 1, L"111", L"1010"},
        {"an end moves further out", L"Sheet2", 4, L"1111", L"10"},
        {"an end moves before the other", L"Sheet2", 0, L"11", L"1111"},
        {"an inside sheet moves out", L"My Sheet", 0, L"11", L"1010"},
        {"a sheet moves within the range", L"It's", 2, L"11", L"1110"},
    };
    // Each sheet holds a different power of ten, so the digits of a sum tell which sheets it
    // covered. With My Sheet moved between Sheet1 and Sheet2 the first sum is 1+100+10 = 111, and
    // the second loses the 100 and gives 10+1000 = 1010.
    Put(SHEET1, L"A1", L"1");
    Put(SHEET2, L"A1", L"10");
    Put(MY_SHEET, L"A1", L"100");
    Put(APOSTROPHE_SHEET, L"A1", L"1000");
    Put(SHEET1, L"B1", L"=SUM(Sheet1:Sheet2!A1)");
    Put(SHEET1, L"B2", L"=SUM(Sheet2:Macro1!A1)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int from = Index(c.moved);
        ActivateSheet(from);
        ASSERT_EQ(1, MoveOrCopyActiveSheet(c.before, SHEET_MOVE));
        EXPECT_EQ(c.sheet1ToSheet2, ValueAt(Index(L"Sheet1"), L"B1"));
        EXPECT_EQ(c.sheet2ToMacro1, ValueAt(Index(L"Sheet1"), L"B2"));
        // The move changes what the reference covers, not how it is written.
        EXPECT_EQ(L"=SUM(Sheet1:Sheet2!A1)", TextAt(Index(L"Sheet1"), L"B1"));
        // The next case counts its target in the starting order, so the sheet goes back and both
        // sums are checked to be the first ones again.
        ASSERT_EQ(1, MoveSheet(Index(c.moved), from));
        EXPECT_EQ(L"11", ValueAt(SHEET1, L"B1"));
        EXPECT_EQ(L"1110", ValueAt(SHEET1, L"B2"));
    }
}

TEST_F(SheetCommandsTest, ACopyStandsBeforeTheChosenSheetWithTheSameCellsAndUndoKeepsToItsSheet)
{
    Put(SHEET1, L"A1", L"1");
    Put(SHEET1, L"A2", L"=A1*2", 21);
    AddMerged(SHEET1, L"C3:D4");
    AddValidation(SHEET1, L"=$A$1", {L"B5"});
    AddComment(SHEET1, L"F9", L"note");
    // This record is made while Sheet2 is still at position 1, the place the copy is about to
    // take.
    EditWithUndo(SHEET2, L"A1", L"new");
    ActivateSheet(SHEET1);

    ASSERT_EQ(1, MoveOrCopyActiveSheet(SHEET2, SHEET_COPY));
    EXPECT_EQ(L"Sheet1,Sheet3,Sheet2,My Sheet,It's,Chart1,Macro1", SheetOrder());
    EXPECT_EQ(1, Book()->activeSheet);
    EXPECT_EQ(CopiedParts(SHEET1), CopiedParts(1));
    // Guards the comparison above: two empty descriptions would be equal as well.
    EXPECT_NE(std::wstring::npos, CopiedParts(1).find(L"merged C3:D4"));
    Put(1, L"A1", L"7");
    // The formula =A1*2 names no sheet, so in the copy it reads the copy's 7 and gives 14, while
    // Sheet1 still has 1*2 = 2.
    EXPECT_EQ(L"14", ValueAt(1, L"A2")) << "the copy's formulas read the copy";
    EXPECT_EQ(L"2", ValueAt(SHEET1, L"A2"));

    ExecuteUndo();
    EXPECT_EQ(L"(none)", TextAt(Index(L"Sheet2"), L"A1"));
    EXPECT_EQ(L"7", TextAt(1, L"A1")) << "the undo of the edit on Sheet2 leaves the copy alone";

    AddSeries(&Book()->sheets[Index(L"Chart1")]->chart, L"Sheet1!$A$1:$A$2");
    ActivateSheet(Index(L"Chart1"));
    // The number of sheets as target puts the copy behind the last one. It takes the next free
    // chart name, and its series still names Sheet1.
    ASSERT_EQ(1, MoveOrCopyActiveSheet(Book()->sheetCount, SHEET_COPY));
    Sheet* chart = Book()->sheets[Book()->sheetCount - 1];
    EXPECT_STREQ(L"Chart2", chart->name);
    ASSERT_EQ(1, chart->chart.seriesCount);
    EXPECT_STREQ(L"Sheet1!$A$1:$A$2", chart->chart.series[0].values);
}

TEST_F(SheetCommandsTest, ASheetIsDeletedOnlyWithAnotherShownWorksheetAndUndoBringsItBack)
{
    struct Case {
        const char* name;
        void (*setUp)();
        int deletes;
    };
    // Two conditions show in these cases: another sheet must be shown, and another worksheet must
    // exist. They need not be met by the same sheet: a shown chart beside hidden worksheets is
    // enough, while a shown chart and shown macro sheets without a second worksheet are not.
    static const Case cases[] = {
        {"the other sheets are hidden",
         [] {
             for (int i = 1; i < CurrentWorkbook()->sheetCount; i++) CurrentWorkbook()->sheets[i]->visibility = 1;
         },
         0},
        {"the only shown sheet is a chart",
         [] {
             for (int i = 1; i < CurrentWorkbook()->sheetCount; i++)
                 CurrentWorkbook()->sheets[i]->visibility = i == CHART1 ? 0 : 1;
         },
         1},
        {"the other sheets are a chart and a macro sheet",
         [] {
             Workbook* book = CurrentWorkbook();
             for (int i = 1; i < book->sheetCount; i++) {
                 if (book->sheets[i]->kind == SK_WORKSHEET) book->sheets[i]->kind = SK_MACRO;
             }
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases change kinds and visibility directly in the workbook, so both are saved here
        // and written back at the end of the pass.
        std::vector<int> kinds, shown;
        for (int i = 0; i < Book()->sheetCount; i++) {
            kinds.push_back(Book()->sheets[i]->kind);
            shown.push_back(Book()->sheets[i]->visibility);
        }
        c.setUp();
        ActivateSheet(SHEET1);
        EXPECT_EQ(c.deletes, CanDeleteActiveSheet());
        if (!c.deletes) {
            // The deletion is tried only where it must be refused. Where it is allowed the guard
            // alone is asked, so the count stays at 6 in either case.
            EXPECT_EQ(0, DeleteSheetWithUndo());
        }
        EXPECT_EQ(6, Book()->sheetCount);
        for (int i = 0; i < Book()->sheetCount; i++) {
            Book()->sheets[i]->kind = kinds[i];
            Book()->sheets[i]->visibility = shown[i];
        }
    }

    Put(SHEET2, L"A1", L"4");
    Put(SHEET2, L"A2", L"=A1+1");
    ASSERT_EQ(1, PutRowInfo(&Grid(SHEET2)->rows, 1, 0, 600));
    // Sheet2 holds 4 and 4+1 = 5, so this gives 50, and the sum over the two sheets is 50+4 = 54.
    Put(SHEET1, L"A1", L"=Sheet2!A2*10");
    Put(MY_SHEET, L"A1", L"=SUM(Sheet1:Sheet2!A1)");
    EXPECT_EQ(L"54", ValueAt(MY_SHEET, L"A1"));
    const std::wstring before = Snapshot(SHEET2);
    ActivateSheet(SHEET2);
    ASSERT_EQ(1, DeleteSheetWithUndo());
    EXPECT_EQ(L"Sheet1,My Sheet,It's,Chart1,Macro1", SheetOrder());
    // Checks just that the old result is gone, without fixing what a formula shows when its sheet
    // is missing.
    EXPECT_NE(L"50", ValueAt(SHEET1, L"A1"));
    EXPECT_EQ(L"워크시트 삭제", TopUndoName());
    ExecuteUndo();
    EXPECT_EQ(L"Sheet1,Sheet2,My Sheet,It's,Chart1,Macro1", SheetOrder());
    // The sheet has to come back at its old position with the same snapshot, not merely under the
    // same name.
    EXPECT_EQ(before, Snapshot(SHEET2));
    EXPECT_EQ(L"50", ValueAt(SHEET1, L"A1"));
    EXPECT_EQ(L"=SUM(Sheet1:Sheet2!A1)", TextAt(MY_SHEET, L"A1")) << "the range of sheets reaches Sheet2 again";
    EXPECT_EQ(L"54", ValueAt(MY_SHEET, L"A1"));

    AddSeries(&Book()->sheets[CHART1]->chart, L"Sheet1!$A$1");
    ActivateSheet(CHART1);
    ASSERT_EQ(1, DeleteSheetWithUndo());
    EXPECT_EQ(L"차트 삭제", TopUndoName());
    ExecuteUndo();
    // An ASSERT, because the lines below read the sheet at this position as a chart.
    ASSERT_EQ(CHART1, Index(L"Chart1"));
    ASSERT_EQ(1, Book()->sheets[CHART1]->chart.seriesCount);
    EXPECT_STREQ(L"Sheet1!$A$1", Book()->sheets[CHART1]->chart.series[0].values);
}

TEST_F(SheetCommandsTest, HidingAndUnhidingMoveTheActiveSheetAndUndo)
{
    ActivateSheet(SHEET2);
    SetActiveSheetHidden(1);
    EXPECT_EQ(1, Book()->sheets[SHEET2]->visibility);
    // Hiding the active sheet hands over to the next one on the right, and the undo both shows the
    // sheet and makes it active again.
    EXPECT_EQ(MY_SHEET, Book()->activeSheet);
    EXPECT_EQ(L"시트 숨기기", TopUndoName());
    ExecuteUndo();
    EXPECT_EQ(0, Book()->sheets[SHEET2]->visibility);
    EXPECT_EQ(SHEET2, Book()->activeSheet);

    // Set directly and not through the command, so that the one record on the stack is that of the
    // unhiding.
    Book()->sheets[MY_SHEET]->visibility = 1;
    ActivateSheet(SHEET1);
    UnhideSheetWithUndo(MY_SHEET);
    EXPECT_EQ(0, Book()->sheets[MY_SHEET]->visibility);
    EXPECT_EQ(MY_SHEET, Book()->activeSheet);
    EXPECT_EQ(L"시트 숨기기 취소", TopUndoName());
    ExecuteUndo();
    EXPECT_EQ(1, Book()->sheets[MY_SHEET]->visibility);
}

TEST_F(SheetCommandsTest, ANewSheetGoesAtTheEndUnderTheFirstFreeNameAndUndoRemovesIt)
{
    struct Case {
        int kind;
        const wchar_t* name;
        const wchar_t* undoName;
    };
    // The number in the name is counted per kind: Sheet1 and Sheet2 are taken, which gives Sheet3,
    // while Macro1 leads to Macro2.
    static const Case cases[] = {
        {SK_WORKSHEET, L"Sheet3", L"워크시트 삽입"},
        {SK_MACRO, L"Macro2", L"매크로 시트 삽입"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        ActivateSheet(SHEET1);
        ASSERT_EQ(1, InsertSheetAtEnd(c.kind));
        ASSERT_EQ(7, Book()->sheetCount);
        EXPECT_EQ(6, Book()->activeSheet);
        EXPECT_STREQ(c.name, Book()->sheets[6]->name);
        EXPECT_EQ(c.kind, Book()->sheets[6]->kind);
        EXPECT_EQ(c.undoName, TopUndoName());
        // Takes the new sheet away again, so the next case also starts from six sheets and finds
        // its own at position 6.
        ExecuteUndo();
        EXPECT_EQ(L"Sheet1,Sheet2,My Sheet,It's,Chart1,Macro1", SheetOrder());
    }
}

}  // namespace
