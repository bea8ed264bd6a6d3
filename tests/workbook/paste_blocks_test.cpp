// Pasting cell blocks: every paste type and operation, repetition of a small
// block over a larger destination, clearing a destination, cutting ranges out
// of range lists, and formats brought over from another workbook.
#include "tests/workbook/block_test_support.h"

namespace {

// Checks what a paste leaves on a destination sheet by comparing cell texts, format indexes and
// range lists with literal expectations. The usual path is to fill Sheet2, capture a range of it
// in a CellBlock, let the Paste helper clear and then fill a range of Sheet1, read Sheet1 back,
// and free the block. Formats are made up front as XF indexes, which belong to the current
// workbook, so a test that switches workbooks must track which one is current. Range lists are
// compared as one string, so the order of the pieces counts as well as their extent. Two tests
// skip the block and exercise clearing and row refitting directly.
class PasteBlocksTest : public BlockTest {
protected:
    // A copy of XF 15 changed by the caller, found or added.
    static uint16_t MakeXf(void (*change)(XfRecord*))
    {
        // The change arrives as a plain function pointer, so only lambdas without captures fit
        // here. Fields it leaves alone keep the values of XF 15, which is why two results can be
        // compared by index alone.
        XfRecord xf = CurrentWorkbook()->xfs[15];
        change(&xf);
        uint16_t index = 0;
        EXPECT_EQ(1, FindOrAddXf(&xf, &index));
        return index;
    }

    // Clears with the same type that is pasted, and in that order, since clearing afterwards would
    // remove the ranges just brought over. The current workbook is passed as the one the block
    // came from, so a block from another workbook has to call PasteBlock itself.
    static void Paste(const CellBlock& block, const wchar_t* destination, PasteType type,
                      PasteOperation operation = PASTE_OP_NONE, PasteBlanksFlag blanks = PASTE_BLANKS)
    {
        SheetRange to = On(SHEET1, destination);
        ClearRangeForPaste(&to, type);
        PasteBlock(&block, &to, type, OpenWorkbooks.current, PASTE_MARK_DEPENDENTS, operation, blanks);
    }

    static uint16_t XfAt(int sheet, const wchar_t* cell)
    {
        CellRange at = R(cell);
        return GetCellXfIndex(sheet, at.firstRow, at.firstColumn);
    }
};

// One block is pasted once per paste type onto a rebuilt Sheet1, and each part of the result is
// compared separately, so a type that brings too much fails as clearly as one that brings too
// little.
TEST_F(PasteBlocksTest, EachPasteTypeBringsItsOwnParts)
{
    uint16_t bold = MakeXf([](XfRecord* xf) { xf->font = 1; xf->bottomStyle = 1; });
    uint16_t decimals = MakeXf([](XfRecord* xf) { xf->numberFormat = 2; });
    uint16_t boxed = MakeXf([](XfRecord* xf) { xf->topStyle = 2; xf->leftStyle = 2; xf->topColour = 10; });
    uint16_t boldBoxed = MakeXf([](XfRecord* xf) {
        xf->font = 1;
        xf->topStyle = 2;
        xf->leftStyle = 2;
        xf->topColour = 10;
    });
    // The source A1:B2 on Sheet2 with every anchored record.
    Put(SHEET2, L"A1", L"=A2+1", bold);
    // The number format shows 5 as 5.00, which separates a values paste (display text "5.00") from
    // a formulas paste (entered text "5"). B1 gets no cell at all, to show what an empty source
    // cell does to the "gone" in E10.
    Put(SHEET2, L"A2", L"5", decimals);
    Put(SHEET2, L"B2", L"hi");
    AddMerged(SHEET2, L"A1:B1");
    AddComment(SHEET2, L"A2", L"note");
    AddValidation(SHEET2, L"=v", {L"A1:B2"});
    AddConditionalFormat(SHEET2, L"=c", {L"A2:B2"});
    CellBlock block;
    SheetRange source = On(SHEET2, L"A1:B2");
    ASSERT_EQ(1, MakeCellBlock(&block, &source, BLOCK_KEEP_HIDDEN));

    // A1 lands on D10, 9 rows down and 3 columns right, so =A2+1 becomes =D11+1, while its value
    // is 5+1 = 6. Empty B1 removes "gone" from E10 for the types that bring contents, and the
    // others leave it.
    static const struct {
        PasteType type;
        const wchar_t* d10;
        const wchar_t* d11;
        const wchar_t* e10;
        const wchar_t* e11;
        const wchar_t* merged;
        const wchar_t* comments;
        const wchar_t* validation;
        const wchar_t* formats;
    } cases[] = {
        // type                      D10        D11        E10       E11     merged    comments     validation  formats
        {PASTE_ALL, L"=D11+1", L"5", L"(none)", L"hi", L"D10:E10", L"D11=note", L"D10:E11", L"D11:E11"},
        {PASTE_FORMULAS, L"=D11+1", L"5", L"(none)", L"hi", L"", L"", L"(none)", L"(none)"},
        {PASTE_VALUES, L"6", L"5.00", L"(none)", L"hi", L"", L"", L"(none)", L"(none)"},
        {PASTE_FORMATS, L"old", L"(null)", L"gone", L"keep", L"D10:E10", L"", L"(none)", L"D11:E11"},
        {PASTE_COMMENTS, L"old", L"(none)", L"gone", L"keep", L"", L"D11=note", L"(none)", L"(none)"},
        {PASTE_ALL_EXCEPT_BORDERS, L"=D11+1", L"5", L"(none)", L"hi", L"", L"", L"D10:E11", L"D11:E11"},
        {PASTE_VALIDATION, L"old", L"(none)", L"gone", L"keep", L"", L"", L"D10:E11", L"(none)"},
    };
    // Runs parallel to cases, so a new row there needs an entry here at the same position. D10
    // starts as boxed. The sixth entry is the mixed one: pasting all except borders takes the font
    // from bold but keeps the top and left lines and colour of boxed, and the bottom line of bold
    // does not come over.
    const uint16_t d10Formats[] = {bold, boxed, boxed, bold, boxed, boldBoxed, boxed};
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.type);
        // Sheet1 is rebuilt for each case so that no merge, comment or rule of the previous one
        // remains. The XF records belong to the workbook, so the indexes made above stay valid.
        // InitSheet is given no sheet index, so the active sheet is set first.
        FreeSheet(SHEET1);
        ASSERT_EQ(1, AllocZeroed(&CurrentWorkbook()->sheets[SHEET1], sizeof(Sheet)));
        CurrentWorkbook()->activeSheet = SHEET1;
        InitSheet(SK_WORKSHEET, 0);
        Put(SHEET1, L"D10", L"old", boxed);
        Put(SHEET1, L"E10", L"gone");
        Put(SHEET1, L"E11", L"keep");
        Paste(block, L"D10:E11", c.type);
        EXPECT_EQ(c.d10, TextAt(SHEET1, L"D10"));
        EXPECT_EQ(c.d11, TextAt(SHEET1, L"D11"));
        EXPECT_EQ(c.e10, TextAt(SHEET1, L"E10"));
        EXPECT_EQ(c.e11, TextAt(SHEET1, L"E11"));
        EXPECT_EQ(d10Formats[i], XfAt(SHEET1, L"D10"));
        EXPECT_EQ(c.merged, DescribeRanges(Grid()->mergedCount, Grid()->merged));
        EXPECT_EQ(c.comments, CommentCells(SHEET1));
        EXPECT_EQ(c.validation, ValidationRanges(SHEET1, L"=v"));
        EXPECT_EQ(c.formats, ConditionalRanges(SHEET1, L"=c"));
        ExpectConsistentSheet(SHEET1);
    }
    // Freed only after the last case: the same block serves every paste type, so a paste must
    // leave it unchanged.
    FreeCellBlock(&block);
}

TEST_F(PasteBlocksTest, OperationsCombinePastedAndDestinationValues)
{
    // The destination is the left operand and the pasted value the right: 10-2 = 8 and 7/0.5 = 14.
    // An empty source counts as zero, hence #DIV/0!, and text on either side that is no number
    // leaves the destination as it was. Formulas are wrapped in brackets to keep their precedence,
    // and $B$1 is absolute so that the move from A1 to C3 does not alter it. 1E20+1 is still 1E20,
    // because a double cannot hold the difference.
    static const struct {
        PasteType type;
        const wchar_t* pasted;      // NULL: an empty source cell
        const wchar_t* destination; // NULL: no destination cell
        PasteOperation operation;
        const wchar_t* stored;
    } cases[] = {
        {PASTE_ALL, L"2", L"=A1", PASTE_OP_ADD, L"=(A1)+2"},
        {PASTE_ALL, L"2", L"10", PASTE_OP_SUBTRACT, L"8"},
        {PASTE_ALL, L"=$B$1", L"3", PASTE_OP_MULTIPLY, L"=3*($B$1)"},
        {PASTE_ALL, L"=$B$1", L"=$C$1", PASTE_OP_DIVIDE, L"=($C$1)/($B$1)"},
        {PASTE_ALL, NULL, L"7", PASTE_OP_DIVIDE, L"#DIV/0!"},
        {PASTE_ALL, L"0.5", L"7", PASTE_OP_DIVIDE, L"14"},
        {PASTE_ALL, L"4", L"abc", PASTE_OP_ADD, L"abc"},
        {PASTE_ALL, L"x", L"5", PASTE_OP_ADD, L"5"},
        {PASTE_ALL, L"'3", L"4", PASTE_OP_ADD, L"7"},
        {PASTE_ALL, L"3", L"'4", PASTE_OP_MULTIPLY, L"12"},
        {PASTE_ALL, L"3", NULL, PASTE_OP_ADD, L"3"},
        {PASTE_FORMULAS, L"1E20", L"1", PASTE_OP_ADD, L"1E+020"},
        {PASTE_VALUES, L"=1+1", L"5", PASTE_OP_ADD, L"7"},             // values paste the display text "2"
        {PASTE_VALUES, L"'=A1", L"5", PASTE_OP_ADD, L"5"},             // the display text "=A1" is no formula here
    };
    for (const auto& c : cases) {
        // A null pointer cannot be turned into a std::wstring, so the rows with NULL are given a
        // name for the trace.
        SCOPED_TRACE(std::wstring(c.pasted ? c.pasted : L"(empty)") + L" onto " + (c.destination ? c.destination : L"(none)"));
        if (c.pasted) Put(SHEET2, L"A1", c.pasted);
        else {
            // Both sheets last through the whole loop, so a NULL row has to delete what the
            // previous row left. Otherwise the division by an empty cell would divide by an old
            // value.
            SheetRange a1 = On(SHEET2, L"A1");
            DeleteCellsInRange(&a1);
        }
        SheetRange c3 = On(SHEET1, L"C3");
        DeleteCellsInRange(&c3);
        if (c.destination) Put(SHEET1, L"C3", c.destination);
        CellBlock block;
        SheetRange source = On(SHEET2, L"A1");
        ASSERT_EQ(1, MakeCellBlock(&block, &source, BLOCK_KEEP_HIDDEN));
        // Paste clears C3 before it pastes, yet the operation still needs the old contents of C3
        // as its left operand, so clearing must not touch cell texts.
        Paste(block, L"C3", c.type, c.operation);
        EXPECT_EQ(c.stored, TextAt(SHEET1, L"C3"));
        FreeCellBlock(&block);
    }
}

TEST_F(PasteBlocksTest, SkippingBlanksLeavesDestinationsAlone)
{
    uint16_t boxed = MakeXf([](XfRecord* xf) { xf->topStyle = 2; });
    uint16_t decimals = MakeXf([](XfRecord* xf) { xf->numberFormat = 2; });
    Put(SHEET2, L"A1", L"1", decimals);
    Put(SHEET2, L"A3", L"", decimals);    // a format without text
    CellBlock block;
    SheetRange source = On(SHEET2, L"A1:A3");
    ASSERT_EQ(1, MakeCellBlock(&block, &source, BLOCK_KEEP_HIDDEN));
    // C2 faces A2, which has no cell, and C3 faces A3, which has a format but no text. Both count
    // as blank, so both destinations must keep boxed.
    Put(SHEET1, L"C2", L"kept", boxed);
    Put(SHEET1, L"C3", L"", boxed);
    Paste(block, L"C1:C3", PASTE_ALL, PASTE_OP_NONE, PASTE_SKIP_BLANKS);
    EXPECT_EQ(L"1", TextAt(SHEET1, L"C1"));
    EXPECT_EQ(L"kept", TextAt(SHEET1, L"C2"));   // an empty source cell
    EXPECT_EQ(boxed, XfAt(SHEET1, L"C2"));
    EXPECT_EQ(boxed, XfAt(SHEET1, L"C3"));
    // Formats with skip blanks: a destination without text keeps its format.
    Paste(block, L"C1:C3", PASTE_FORMATS, PASTE_OP_NONE, PASTE_SKIP_BLANKS);
    EXPECT_EQ(decimals, XfAt(SHEET1, L"C1"));
    // C3 keeps boxed although A3 does carry a format of its own.
    EXPECT_EQ(boxed, XfAt(SHEET1, L"C3"));
    FreeCellBlock(&block);
}

TEST_F(PasteBlocksTest, MovedFormulasAreCopiedUnlessTheirFormatIsText)
{
    // Number format 49 is the text format, under which an entry beginning with = is plain text.
    uint16_t text = MakeXf([](XfRecord* xf) { xf->numberFormat = 49; });
    Put(SHEET1, L"A1", L"=B1+$C$1");
    Put(SHEET1, L"B1", L"=A1", text);
    CellBlock block;
    SheetRange source = On(SHEET1, L"A1:B1");
    ASSERT_EQ(1, MakeCellBlock(&block, &source, BLOCK_KEEP_HIDDEN));
    // The move is one row down and two columns right, so B1 becomes D2 and $C$1 stays. If the text
    // in B1 were treated as a formula, D2 would show =C2 instead of =A1.
    Paste(block, L"C2:D2", PASTE_ALL);
    EXPECT_EQ(L"=D2+$C$1", TextAt(SHEET1, L"C2"));
    EXPECT_EQ(L"=A1", TextAt(SHEET1, L"D2"));
    FreeCellBlock(&block);
}

TEST_F(PasteBlocksTest, AProtectedSheetNeverGetsALockedFormat)
{
    uint16_t locked = MakeXf([](XfRecord* xf) { xf->numberFormat = 2; xf->flags |= XF_LOCKED; });
    Put(SHEET2, L"A1", L"1", locked);
    CellBlock block;
    SheetRange source = On(SHEET2, L"A1");
    ASSERT_EQ(1, MakeCellBlock(&block, &source, BLOCK_KEEP_HIDDEN));
    // Set after the block is made and just before the paste, so the protection of the destination
    // is what decides, not that of the source sheet.
    Grid()->viewFlags |= SVF_PROTECTED;
    Paste(block, L"B2", PASTE_ALL);
    const XfRecord& stored = CurrentWorkbook()->xfs[XfAt(SHEET1, L"B2")];
    // The rest of the format must still arrive: the pasted cell refers to a record with the
    // source's number format but without the lock.
    EXPECT_EQ(0u, stored.flags & XF_LOCKED);
    EXPECT_EQ(2, stored.numberFormat);
    FreeCellBlock(&block);
}

TEST_F(PasteBlocksTest, FormatsOfAnotherWorkbookComeOverWithTheirFontsAndCodes)
{
    // The font, number format and XF made below are added to workbook 1 only, so workbook 0 has to
    // gain its own copies during the paste.
    ASSERT_EQ(1, CreateWorkbook(NULL));     // workbook 1 becomes current: the source
    Workbook* other = CurrentWorkbook();
    int font = FindOrAddFont(L"Courier New", FONT_BOLD | FONT_ITALIC, 300, 10);
    int code = FindOrAddNumberFormat(L"0.000");
    XfRecord xf = other->xfs[15];
    xf.font = (uint16_t)font;
    xf.numberFormat = (uint16_t)code;
    uint16_t index;
    ASSERT_EQ(1, FindOrAddXf(&xf, &index));
    Put(0, L"A1", L"1.5", index);
    CellBlock block;
    SheetRange source = On(0, L"A1");
    ASSERT_EQ(1, MakeCellBlock(&block, &source, BLOCK_KEEP_HIDDEN));
    // Workbook 1 stays open while workbook 0 becomes current again, because its tables are still
    // needed to translate the format. MapClipboardXf takes just an index, so the source workbook
    // is named in InternalClipboard.
    OpenWorkbooks.current = 0;
    InternalClipboard.workbook = 1;
    SheetRange to = On(SHEET1, L"B2");
    // Called directly because the Paste helper would name the current workbook, 0, as the source
    // instead of 1.
    PasteBlock(&block, &to, PASTE_ALL, 1, PASTE_MARK_DEPENDENTS, PASTE_OP_NONE, PASTE_BLANKS);
    Workbook* book = CurrentWorkbook();
    const XfRecord& stored = book->xfs[XfAt(SHEET1, L"B2")];
    // Compared by face, weight, height and code rather than by index, since the same font or code
    // may sit at a different position in each workbook.
    EXPECT_STREQ(L"Courier New", book->fonts[stored.font].face);
    EXPECT_LT(400, book->fonts[stored.font].weight);
    EXPECT_EQ(300, book->fonts[stored.font].height);
    EXPECT_STREQ(L"0.000", GetFormatCodeById(stored.numberFormat));
    // Mapping the same source index again must find the record the paste stored, not add a second
    // one. An index that has no record falls back to XF 15.
    EXPECT_EQ(XfAt(SHEET1, L"B2"), MapClipboardXf(index));
    EXPECT_EQ(15, MapClipboardXf(9999));
    FreeCellBlock(&block);
}

TEST_F(PasteBlocksTest, SmallBlocksRepeatOverLargerDestinations)
{
    Put(SHEET2, L"A1", L"=B1");
    Put(SHEET2, L"B1", L"x");
    Put(SHEET2, L"D1", L"a");
    Put(SHEET2, L"E1", L"b");
    Put(SHEET2, L"G1", L"top");
    Put(SHEET2, L"G2", L"bottom");
    AddValidation(SHEET2, L"=one", {L"A1"});
    AddConditionalFormat(SHEET2, L"=row", {L"D1:E1"});
    // This local type hides the fixture's Paste function, so the loop below has to call it as
    // PasteBlocksTest::Paste.
    struct Paste {
        const wchar_t* source;
        const wchar_t* destination;
        // Pairs of a destination cell and the text expected there. Each copy shifts by its own
        // distance: =B1 from A1 becomes =C2 in B2 and =E4 in D4.
        std::vector<std::pair<const wchar_t*, const wchar_t*>> cells;
    };
    const Paste pastes[] = {
        {L"A1", L"B2:D4", {{L"B2", L"=C2"}, {L"D4", L"=E4"}, {L"C3", L"=D3"}}},
        {L"D1:E1", L"A6:B8", {{L"A6", L"a"}, {L"B8", L"b"}}},
        {L"G1:G2", L"A10:C11", {{L"A10", L"top"}, {L"C11", L"bottom"}}},
    };
    for (const auto& p : pastes) {
        SCOPED_TRACE(p.destination);
        CellBlock block;
        SheetRange source = On(SHEET2, p.source);
        ASSERT_EQ(1, MakeCellBlock(&block, &source, BLOCK_KEEP_HIDDEN));
        BlockTest::Put(SHEET1, L"Z1", L"");   // keeps the sheet non-empty
        PasteBlocksTest::Paste(block, p.destination, PASTE_ALL);
        for (const auto& cell : p.cells) EXPECT_EQ(cell.second, TextAt(SHEET1, cell.first)) << cell.first;
        FreeCellBlock(&block);
    }
    // One rule, its nine cells joined into one range; the row format once per row.
    EXPECT_EQ(1, Grid()->validationCount);
    EXPECT_EQ(L"B2:D4", ValidationRanges(SHEET1, L"=one"));
    // The two-cell range D1:E1 fits three times into A6:B8, and the copies stay separate ranges,
    // unlike the validation cells above.
    EXPECT_EQ(L"A6:B6,A7:B7,A8:B8", ConditionalRanges(SHEET1, L"=row"));
}

TEST_F(PasteBlocksTest, PastesStopAtTheSheetsEdge)
{
    Put(SHEET2, L"A1", L"1");
    Put(SHEET2, L"B2", L"2");
    CellBlock single, square;
    SheetRange one = On(SHEET2, L"A1"), four = On(SHEET2, L"A1:B2");
    ASSERT_EQ(1, MakeCellBlock(&single, &one, BLOCK_KEEP_HIDDEN));
    ASSERT_EQ(1, MakeCellBlock(&square, &four, BLOCK_KEEP_HIDDEN));
    Paste(single, L"IU65535:IV65536", PASTE_ALL);
    // Starts on the last cell of the sheet, so only the top left cell of the 2 by 2 block fits. It
    // writes 1 over the 1 already there and the 2 from B2 is dropped, which keeps the count at the
    // four cells of the first paste.
    Paste(square, L"IV65536", PASTE_ALL);
    EXPECT_EQ(L"1", TextAt(SHEET1, L"IU65535"));
    EXPECT_EQ(L"1", TextAt(SHEET1, L"IV65536"));
    EXPECT_EQ(4, Grid()->cells.count);              // nothing wrapped round to row 1 or column A
    EXPECT_EQ(L"(none)", TextAt(SHEET1, L"A1"));
    FreeCellBlock(&single);
    FreeCellBlock(&square);
}

TEST_F(PasteBlocksTest, EmptyTextWithTheColumnDefaultDeletesTheCell)
{
    Put(SHEET1, L"C3", L"old");
    ASSERT_EQ(1, SetColumnInfo(&Grid()->columns, 3, 0, 2048, 15));
    CellBlock block;
    // Sheet2 holds nothing here, so the block is one empty cell, repeated over C3 and D3.
    SheetRange empty = On(SHEET2, L"A1");
    ASSERT_EQ(1, MakeCellBlock(&block, &empty, BLOCK_KEEP_HIDDEN));
    Paste(block, L"C3:D3", PASTE_ALL);
    EXPECT_EQ(nullptr, CellAt(SHEET1, L"C3"));
    // Neither the old C3 nor the untouched D3 may be left as a stored cell without text. The count
    // covers both.
    EXPECT_EQ(0, Grid()->cells.count);
    FreeCellBlock(&block);
}

TEST_F(PasteBlocksTest, ClearingCutsHolesOutOfRangeLists)
{
    // The formula text of each format or rule serves as its name when its ranges are looked up
    // below, so the texts must differ within each kind.
    AddConditionalFormat(SHEET1, L"=big", {L"A1:J10"});
    AddConditionalFormat(SHEET1, L"=inside", {L"E5:E5"});
    AddConditionalFormat(SHEET1, L"=two", {L"E5:F5", L"Z1:Z2"});
    AddConditionalFormat(SHEET1, L"=edge", {L"E1:H6"});
    AddValidation(SHEET1, L"=rule", {L"D4:G7", L"E5:F6"});
    AddValidation(SHEET1, L"=gone", {L"E5:F6"});
    AddMerged(SHEET1, L"E5:F5");
    AddMerged(SHEET1, L"E6:G6");        // only overlaps: stays
    AddHyperlink(SHEET1, L"F6", L"a.xls");
    AddComment(SHEET1, L"E6", L"note");
    SheetRange hole = On(SHEET1, L"E5:F6");
    // Clearing is called without a paste so that only its own effect is seen. What remains of a
    // cut range is listed as left, right, top, bottom: the side pieces run the full height and the
    // other two are as wide as the hole. A1:J10 without E5:F6 gives A1:D10, G1:J10, E1:F4 and
    // E7:F10.
    ClearRangeForPaste(&hole, PASTE_ALL);
    EXPECT_EQ(L"A1:D10,G1:J10,E1:F4,E7:F10", ConditionalRanges(SHEET1, L"=big"));
    EXPECT_EQ(L"(none)", ConditionalRanges(SHEET1, L"=inside"));     // its only range: the format goes
    EXPECT_EQ(L"Z1:Z2", ConditionalRanges(SHEET1, L"=two"));
    EXPECT_EQ(L"G1:H6,E1:F4", ConditionalRanges(SHEET1, L"=edge"));  // no piece where the hole meets the edge
    // Only D4:G7 leaves pieces. The rule's second range equals the hole and vanishes, but the rule
    // stays because one of its ranges survived.
    EXPECT_EQ(L"D4:D7,G4:G7,E4:F4,E7:F7", ValidationRanges(SHEET1, L"=rule"));
    EXPECT_EQ(L"(none)", ValidationRanges(SHEET1, L"=gone"));
    // Merged ranges are not cut like the lists above: E5:F5 lies wholly inside the hole and goes,
    // while E6:G6 reaches past it and stays whole.
    EXPECT_EQ(L"E6:G6", DescribeRanges(Grid()->mergedCount, Grid()->merged));
    EXPECT_EQ(0, Grid()->hyperlinkCount);
    EXPECT_EQ(L"", CommentCells(SHEET1));
}

TEST_F(PasteBlocksTest, RowsThatFollowTheirContentsAreRefitted)
{
    ASSERT_EQ(1, PutRowInfo(&Grid()->rows, 1, 0, 255));                 // row 2: fitted before
    ASSERT_EQ(1, PutRowInfo(&Grid()->rows, 2, ROW_SET_BY_HAND, 1000));  // row 3: set by hand
    ASSERT_EQ(1, PutRowInfo(&Grid()->rows, 3, ROW_DEFAULT_HEIGHT, 255)); // row 4: default
    Put(SHEET1, L"A2", L"x");
    Put(SHEET1, L"A3", L"x");
    Put(SHEET1, L"A4", L"x");
    SheetRange rows = On(SHEET1, L"A1:A10");
    RefitRowHeights(&rows);
    RowInfo info;
    // Row indexes count from zero here, so 2 is the row set by hand, whose height of 1000 must
    // survive the refit.
    GetRowInfo(&Grid()->rows, 2, &info);
    EXPECT_EQ(1000, info.height);
    GetRowInfo(&Grid()->rows, 3, &info);
    EXPECT_EQ(0u, info.flags & ROW_DEFAULT_HEIGHT);                     // fitted to its cell
    Grid()->viewFlags |= SVF_UNSYNCED_HEIGHT;
    // The refit above took the default flag off row 4, so it is put back first. Without this the
    // last check would fail whatever the second refit did.
    ASSERT_EQ(1, PutRowInfo(&Grid()->rows, 3, ROW_DEFAULT_HEIGHT, 255));
    RefitRowHeights(&rows);
    GetRowInfo(&Grid()->rows, 3, &info);
    EXPECT_NE(0u, info.flags & ROW_DEFAULT_HEIGHT);                     // the default height was set apart
}

TEST_F(PasteBlocksTest, VisibleCellsPasteTheirShownTextsWithTheirFormats)
{
    uint16_t decimals = MakeXf([](XfRecord* xf) { xf->numberFormat = 2; });
    Put(SHEET2, L"A1", L"=1+1", decimals);
    Put(SHEET2, L"A2", L"hidden");
    Put(SHEET2, L"A3", L"x");
    Put(SHEET2, L"B3", L"=A1");
    // HideRow counts rows from one, unlike PutRowInfo: this hides A2, the cell with the text
    // "hidden".
    HideRow(SHEET2, 2);
    AddMerged(SHEET2, L"A4:B4");
    AddComment(SHEET2, L"A3", L"note");
    AddValidation(SHEET2, L"=v", {L"A3:A4"});
    CellBlock block;
    SheetRange source = On(SHEET2, L"A1:B4");
    // Skipping hidden rows closes the gap, so source rows 1, 3 and 4 become block rows 1, 2 and 3,
    // and a destination of three rows is enough. Anchored records move with them: the note on A3
    // goes to C2, the merge A4:B4 to C3:D3 and the rule on A3:A4 to C2:C3.
    ASSERT_EQ(1, MakeCellBlock(&block, &source, BLOCK_SKIP_HIDDEN));
    Paste(block, L"C1:D3", PASTE_VISIBLE_CELLS);
    EXPECT_EQ(L"2.00", TextAt(SHEET1, L"C1"));       // the text shown, with the source's format
    EXPECT_EQ(decimals, XfAt(SHEET1, L"C1"));
    EXPECT_EQ(L"x", TextAt(SHEET1, L"C2"));
    // B3 has no decimals format of its own, so its value 2 shows as "2" although A1, which it
    // reads, shows "2.00".
    EXPECT_EQ(L"2", TextAt(SHEET1, L"D2"));          // a formula pastes as its shown value
    EXPECT_EQ(L"(none)", TextAt(SHEET1, L"C4"));
    EXPECT_EQ(L"C3:D3", DescribeRanges(Grid()->mergedCount, Grid()->merged));
    EXPECT_EQ(L"C2=note", CommentCells(SHEET1));
    EXPECT_EQ(L"C2:C3", ValidationRanges(SHEET1, L"=v"));
    FreeCellBlock(&block);
}

}  // namespace
