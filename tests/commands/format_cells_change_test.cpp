// Format changes as engines on the model: the fill and colour-swap rules of
// DeriveXf, the common format gathered from mixed selections, the neighbour
// border rule, merging with its guards, whole columns against whole rows, the
// text format, fonts, and the undo record of a change.
#include "commands/commands.h"
#include "tests/workbook/block_test_support.h"

namespace {

const wchar_t* const MergePartText = L"병합된 셀의 일부분을 변경할 수 없습니다";
const wchar_t* const ArrayPartText = L"배열을 부분적으로 변경할 수 없습니다";
const wchar_t* const ProtectedText = L"Cell is protected.\nUnprotect sheet first.";

// The border cases need values that can be told apart: three line styles and two colours, none of
// them 0, because a style of 0 in the expectations stands for no line.
enum { THIN = 1, MEDIUM = 2, THICK = 5, RED = 10, BLUE = 12 };

// The tests put cells on the current sheet, choose a range with Select, and then either hand a
// FormatChange to ApplyFormatChange or read the range back through GatherFormatCellsState. Results
// are checked on the stored records: a cell or column holds an XF index, and the XF holds a font
// index. The DeriveXf tests work without a selection, since they pass the position and range
// themselves.
class FormatChangeTest : public BlockTest {
protected:
    void TearDown() override
    {
        // Undo records left by one test are dropped before the base teardown. Some tests compare
        // UndoStack.count with 0, so a record carried over would make them fail.
        FreeUndoStack();
        BlockTest::TearDown();
    }

    // ApplyFormatChange takes no range, so a test has to call this first to say which cells are
    // changed. The active cell moves to the top left of the range, as A2 does for A2:A3.
    static void Select(const wchar_t* range)
    {
        GridBody* grid = Grid();
        grid->selection = R(range);
        grid->activeCell = {grid->selection.firstRow, grid->selection.firstColumn};
    }

    static const XfRecord& Xf(int index) { return CurrentWorkbook()->xfs[index]; }
    static const XfRecord& XfAt(const wchar_t* address)
    {
        Cell* cell = CellAt(SHEET1, address);
        // A missing cell is reported as a failure, but the function must still return a record, so
        // it goes on with XF 15 and does not read through a null pointer. The ASSERT macros cannot
        // be used here because they return without a value.
        EXPECT_NE(cell, (Cell*)NULL);
        return Xf(cell ? cell->format : 15);
    }
    static const FontRecord& FontAt(const wchar_t* address) { return CurrentWorkbook()->fonts[XfAt(address).font]; }

    // A format like XF 15 with the changes the function makes.
    template <typename Edit> static uint16_t MakeXf(Edit edit)
    {
        // The edit runs on a copy, so XF 15 itself keeps its values for the other formats and
        // tests that start from it. What comes back is the index FindOrAddXf gives for the edited
        // record.
        XfRecord record = Xf(15);
        edit(record);
        uint16_t index = 0;
        EXPECT_EQ(1, FindOrAddXf(&record, &index));
        return index;
    }
    static uint16_t BoldXf()
    {
        // Face and height come from font 0, so the weight is what separates this font from it. The
        // tests later tell the two apart as 700 against 400.
        int font = FindOrAddFont(CurrentWorkbook()->fonts[0].face, FONT_BOLD, CurrentWorkbook()->fonts[0].height,
                                 AUTOMATIC_FONT_COLOUR);
        return MakeXf([font](XfRecord& x) { x.font = (uint16_t)font; });
    }
    static FormatChange EdgeChange(int edge, int style, int colour)
    {
        // The empty initializer leaves the set flag of the other edges and attributes at 0, so the
        // change carries a single edge. The leading 1 in the edge's value is that flag.
        FormatChange change = {};
        change.edges[edge] = {1, style, (uint8_t)colour};
        return change;
    }
    // This counts cell records, not texts: a cell made just to hold a format adds one, although
    // its text is null.
    static int CellCount() { return Grid()->cells.count; }
};

// ---------------------------------------------------------------------------
// DeriveXf
// ---------------------------------------------------------------------------

struct FillCase {
    // A row reads from left to right as the old fill, the change, and the fill that must come out.
    // In the change -1 stands for not set, because 0 is a real value there: pattern 0 removes the
    // fill.
    const char* name;
    int pattern, patternColour, background;     // the old format's fill
    int swap;
    int setPattern, setPatternColour, setBackground;    // -1: not set
    int expectedPattern, expectedPatternColour, expectedBackground;
};

TEST_F(FormatChangeTest, DeriveXfAppliesTheFillAndSwapRules)
{
    // 64 is the automatic pattern colour and 65 the automatic background. A solid fill (pattern 1)
    // keeps its visible colour in the background. With swap on, that colour is given as the
    // pattern colour: RED given for a solid fill ends as 1, 64, RED. Turning a solid BLUE fill
    // into pattern 4 moves BLUE over to the pattern colour and leaves 65 behind.
    static const FillCase cases[] = {
        {"a background colour without a pattern makes a solid fill", 0, 64, 65, 0, -1, -1, RED, 1, 64, RED},
        {"no pattern sets both colours automatic", 1, 64, RED, 0, 0, -1, -1, 0, 64, 65},
        {"a pattern colour alone on no pattern stays automatic", 0, 64, 65, 0, -1, BLUE, -1, 0, 64, 65},
        {"a solid fill has an automatic pattern colour", 3, BLUE, RED, 0, 1, -1, -1, 1, 64, RED},
        {"a pattern keeps both colours", 1, 64, RED, 0, 3, BLUE, -1, 3, BLUE, RED},
        {"swapped: a solid colour given as the pattern colour", 0, 64, 65, 1, 1, RED, -1, 1, 64, RED},
        {"swapped: a solid fill's colour changed", 1, 64, BLUE, 1, -1, RED, -1, 1, 64, RED},
        {"swapped: a solid fill turned to a pattern", 1, 64, BLUE, 1, 4, -1, -1, 4, BLUE, 64 + 1},
        {"automatic colours read as their own kind", 2, 64, 65, 0, -1, 65, 64, 2, 64, 65},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t old = MakeXf([&c](XfRecord& x) {
            x.fillPattern = (uint8_t)c.pattern;
            x.patternColour = (uint8_t)c.patternColour;
            x.backgroundColour = (uint8_t)c.background;
        });
        FormatChange change = {};
        change.colourSwap = c.swap;
        // A field left at -1 keeps its set flag at 0, so DeriveXf sees a change that does not
        // mention it and has to combine the rest with the old fill.
        if (c.setPattern >= 0) change.pattern = {1, c.setPattern};
        if (c.setPatternColour >= 0) change.patternColour = {1, c.setPatternColour};
        if (c.setBackground >= 0) change.background = {1, c.setBackground};
        // A range of one cell with the position at row 0, column 0 is enough here, as the fill
        // does not depend on where in the selection a cell lies.
        CellRange one = R(L"A1");
        uint16_t derived = 0;
        ASSERT_EQ(1, DeriveXf(old, &derived, &change, 0, 0, &one));
        EXPECT_EQ(c.expectedPattern, Xf(derived).fillPattern);
        EXPECT_EQ(c.expectedPatternColour, Xf(derived).patternColour);
        EXPECT_EQ(c.expectedBackground, Xf(derived).backgroundColour);
    }
}

TEST_F(FormatChangeTest, DeriveXfGivesEachPositionItsEdges)
{
    // Outer and inside edges get different styles so that a mix-up shows. The inside vertical edge
    // and the right edge are left out on purpose: the cases expect 0 on those sides, which is what
    // XF 15 has.
    FormatChange change = {};
    change.edges[FORMAT_EDGE_TOP] = {1, THICK, RED};
    change.edges[FORMAT_EDGE_BOTTOM] = {1, MEDIUM, BLUE};
    change.edges[FORMAT_EDGE_INSIDE_HORIZONTAL] = {1, THIN, 64};
    change.edges[FORMAT_EDGE_LEFT] = {1, MEDIUM, RED};
    CellRange s = R(L"B2:C4");
    struct EdgeCase {
        const wchar_t* position;
        int top, bottom, left, right;
    };
    // In B2:C4 the cell B2 is in the first row and column, so it takes the outer THICK top and
    // MEDIUM left, but the inside THIN line as its bottom. C3 is in a middle row and gets THIN
    // above and below. B4 is in the last row, so its bottom is the outer MEDIUM one.
    static const EdgeCase cases[] = {
        {L"B2", THICK, THIN, MEDIUM, 0},
        {L"C3", THIN, THIN, 0, 0},      // no inside vertical edge set: left stays
        {L"B4", THIN, MEDIUM, MEDIUM, 0},
    };
    for (const EdgeCase& c : cases) {
        CellRange at = R(c.position);
        SCOPED_TRACE(DescribeRange(at));
        uint16_t derived = 0;
        ASSERT_EQ(1, DeriveXf(15, &derived, &change, at.firstRow, at.firstColumn, &s));
        EXPECT_EQ(c.top, Xf(derived).topStyle);
        EXPECT_EQ(c.bottom, Xf(derived).bottomStyle);
        EXPECT_EQ(c.left, Xf(derived).leftStyle);
        EXPECT_EQ(c.right, Xf(derived).rightStyle);
    }
    // A column format (row -1) takes only the inside horizontal edge above and below.
    CellRange columns = R(L"B1:B65536");
    uint16_t derived = 0;
    // Row -1 is neither the first nor the last row of B1:B65536. The outer THICK top and MEDIUM
    // bottom therefore must not appear in the column's format, and both sides come out THIN.
    ASSERT_EQ(1, DeriveXf(15, &derived, &change, -1, 1, &columns));
    EXPECT_EQ(THIN, Xf(derived).topStyle);
    EXPECT_EQ(THIN, Xf(derived).bottomStyle);
}

// Making a text italic forces a new font to be derived, and the test looks at what becomes of the
// old underline byte. 1 and 0x21 both end as 1, while 2 and 0x22 both end as 0, so a plain
// comparison with 1 would not pass the third case.
TEST_F(FormatChangeTest, AFontChangeKeepsOnlyASingleUnderline)
{
    const FontRecord& base = CurrentWorkbook()->fonts[0];
    struct UnderlineCase {
        int underlineByte;
        int expected;
    };
    static const UnderlineCase cases[] = {{1, 1}, {2, 0}, {0x21, 1}, {0x22, 0}};
    for (const UnderlineCase& c : cases) {
        SCOPED_TRACE(c.underlineByte);
        int font = FindOrAddFont(base.face, FONT_PLAIN, base.height, AUTOMATIC_FONT_COLOUR);
        FontRecord copy = CurrentWorkbook()->fonts[font];
        copy.underline = (uint8_t)c.underlineByte;
        // The copied record would otherwise carry the same screen and printer font pointers as the
        // record it was taken from.
        copy.screenFont = NULL;
        copy.printerFont = NULL;
        Workbook* book = CurrentWorkbook();
        // The record is appended by hand because the FindOrAddFont call above has no argument for
        // an underline. The count goes up after the record is in place, and the old count becomes
        // the new font's index.
        ASSERT_EQ(1, ReallocOrComplain(&book->fonts, (size_t)(book->fontCount + 1) * sizeof(FontRecord)));
        book->fonts[book->fontCount] = copy;
        int added = book->fontCount++;
        uint16_t old = MakeXf([added](XfRecord& x) { x.font = (uint16_t)added; });
        FormatChange change = {};
        change.italic = {1, 1};
        CellRange one = R(L"A1");
        uint16_t derived = 0;
        ASSERT_EQ(1, DeriveXf(old, &derived, &change, 0, 0, &one));
        const FontRecord& made = CurrentWorkbook()->fonts[Xf(derived).font];
        EXPECT_EQ(c.expected, made.underline);
        // Bit 0x02 of the style is the italic one. Checking it shows that the change was really
        // applied and that the old font was not just returned.
        EXPECT_NE(0, made.style & 0x02);
    }
}

// ---------------------------------------------------------------------------
// Gathering
// ---------------------------------------------------------------------------

TEST_F(FormatChangeTest, OneEmptyCellShowsFormat15AndAPatternMakesItsCell)
{
    // D5 has no cell at this point, so the gathered values have to come from XF 15: general number
    // format, not bold, locked, not merged.
    Select(L"D5");
    FormatCellsState state;
    GatherFormatCellsState(SHEET1, &Grid()->selection, &state);
    EXPECT_EQ(1, state.numberSet);
    EXPECT_EQ(NFC_GENERAL, state.numberCategory);
    EXPECT_EQ(1, state.bold.determinate);
    EXPECT_EQ(0, state.bold.value);
    EXPECT_EQ(Xf(15).font == 0 ? CurrentWorkbook()->fonts[0].height : state.height.value, state.height.value);
    EXPECT_EQ(1, state.locked.value);
    EXPECT_EQ(-1, state.colour.value) << "automatic";
    EXPECT_EQ(0, state.merge.value);

    // A gathered state on its own builds a change that sets nothing. The pattern is therefore
    // written over here as an edited value, and it is the one attribute that reaches the change.
    state.pattern = {1, 1, 3};
    FormatChange change;
    ASSERT_EQ(1, BuildFormatChange(&state, &change));
    EXPECT_EQ(0, change.numberFormat.set) << "the Number page was not shown";
    ASSERT_EQ(1, ApplyFormatChange(&change));
    EXPECT_EQ(1, CellCount());
    EXPECT_EQ(3, XfAt(L"D5").fillPattern);
    // TextAt tells two states apart: "(null)" is a cell that exists without text, "(none)" is a
    // position with no cell. Here the pattern made a cell but gave it no text.
    EXPECT_EQ(L"(null)", TextAt(SHEET1, L"D5"));
}

TEST_F(FormatChangeTest, MixedSelectionsGatherIndeterminateAttributes)
{
    // The three formats differ from XF 15 in one attribute apiece, so a case can upset one
    // determinate flag while the others must stay 1.
    uint16_t bold = BoldXf();
    uint16_t wrapped = MakeXf([](XfRecord& x) { x.flags |= XF_WRAP; });
    uint16_t percent = MakeXf([](XfRecord& x) { x.numberFormat = 9; });
    struct GatherCase {
        const char* name;
        const wchar_t* selection;
        const wchar_t* boldCell;        // NULL: none
        const wchar_t* wrappedCell;
        const wchar_t* percentCell;
        int bold, wrap, number;         // determinate flags gathered
    };
    // In the first case A1 is bold, B1 is plain, and A2 and B2 have no cells. The selection counts
    // as mixed, so bold is 0 while wrap and number stay 1. In the last case the odd cells C1, A2
    // and B2 surround A1:B1 without being in it, so the three flags stay 1.
    static const GatherCase cases[] = {
        {"one bold cell among plain ones", L"A1:B2", L"A1", NULL, NULL, 0, 1, 1},
        {"every cell bold", L"A1:A1", L"A1", NULL, NULL, 1, 1, 1},
        {"a wrapped empty position counts", L"A1:B2", NULL, L"B2", NULL, 1, 0, 1},
        {"a number format on the last cell", L"A1:C3", NULL, NULL, L"C3", 1, 1, 0},
        {"differences outside the selection do not count", L"A1:B1", L"C1", L"A2", L"B2", 1, 1, 1},
    };
    for (const GatherCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The plain cells go in first, so that a special cell at A1 replaces the plain one there
        // and not the other way round.
        Put(SHEET1, L"A1", L"1");
        Put(SHEET1, L"B1", L"2");
        if (c.boldCell) Put(SHEET1, c.boldCell, L"b", bold);
        if (c.wrappedCell) Put(SHEET1, c.wrappedCell, L"w", wrapped);
        if (c.percentCell) Put(SHEET1, c.percentCell, L"0.5", percent);
        FormatCellsState state;
        CellRange r = R(c.selection);
        GatherFormatCellsState(SHEET1, &r, &state);
        EXPECT_EQ(c.bold, state.bold.determinate);
        EXPECT_EQ(c.wrap, state.wrap.determinate);
        EXPECT_EQ(c.number, state.numberSet);
        EXPECT_EQ(1, state.italic.determinate);
        // The range covers the cells a case can have made, so a bold or wrapped cell from one row
        // cannot leak into the next.
        SheetRange all = On(SHEET1, L"A1:C3");
        DeleteCellsInRange(&all);
    }
}

TEST_F(FormatChangeTest, LeavingBoldMixedKeepsEachCellsWeight)
{
    // Bold is gathered as mixed and nobody edits it, so the change must not set it. Each cell then
    // gets its new font from its own old one: A1 becomes bold italic and B2 plain italic, instead
    // of both taking one common font.
    Put(SHEET1, L"A1", L"x", BoldXf());
    Put(SHEET1, L"B2", L"y");
    Select(L"A1:B2");
    FormatCellsState state;
    GatherFormatCellsState(SHEET1, &Grid()->selection, &state);
    ASSERT_EQ(0, state.bold.determinate);
    state.italic = {1, 1, 1};
    FormatChange change;
    ASSERT_EQ(1, BuildFormatChange(&state, &change));
    ASSERT_EQ(1, ApplyFormatChange(&change));
    EXPECT_EQ(700, FontAt(L"A1").weight);
    EXPECT_EQ(400, FontAt(L"B2").weight);
    EXPECT_NE(0, FontAt(L"A1").style & 0x02);
    EXPECT_NE(0, FontAt(L"B2").style & 0x02);
}

TEST_F(FormatChangeTest, BordersAreGatheredFromNeighboursToo)
{
    // A1 draws a bottom line that B... A2 shows as its top; B2's own top differs.
    Put(SHEET1, L"A1", L"a", MakeXf([](XfRecord& x) { x.bottomStyle = THICK, x.bottomColour = RED; }));
    // With A1 and B1 both drawing a THICK line below, the edge between the rows is the same over
    // both columns. A2 has no top line of its own and B2 has no cell, so a THICK top gathered for
    // them can come from the row above alone.
    Put(SHEET1, L"B1", L"b", MakeXf([](XfRecord& x) { x.bottomStyle = THICK, x.bottomColour = RED; }));
    Put(SHEET1, L"A2", L"c");
    struct BorderGatherCase {
        const char* name;
        const wchar_t* selection;
        int edge;
        int determinate, style;
    };
    // Determinate 1 with style 0 means that the selection agrees on having no line, as at the
    // bottom of A1:B2. It is not the same as determinate 0, which means that the positions differ
    // and is tested after the loop.
    static const BorderGatherCase cases[] = {
        {"a cell's top is the bottom of the cell above", L"A2:B2", FORMAT_EDGE_TOP, 1, THICK},
        {"an empty position's top too", L"B2", FORMAT_EDGE_TOP, 1, THICK},
        {"the bottom edge of the first row", L"A1:B1", FORMAT_EDGE_BOTTOM, 1, THICK},
        {"the inside edge between the rows", L"A1:B2", FORMAT_EDGE_INSIDE_HORIZONTAL, 1, THICK},
        {"no line below the second row", L"A1:B2", FORMAT_EDGE_BOTTOM, 1, 0},
    };
    for (const BorderGatherCase& c : cases) {
        SCOPED_TRACE(c.name);
        FormatCellsState state;
        CellRange r = R(c.selection);
        GatherFormatCellsState(SHEET1, &r, &state);
        EXPECT_EQ(c.determinate, state.edges[c.edge].determinate);
        EXPECT_EQ(c.style, state.edges[c.edge].style);
    }
    // C1 without a line makes the bottom of A1:C1 mixed.
    Put(SHEET1, L"C1", L"z");
    FormatCellsState state;
    CellRange r = R(L"A1:C1");
    GatherFormatCellsState(SHEET1, &r, &state);
    EXPECT_EQ(0, state.edges[FORMAT_EDGE_BOTTOM].determinate);
}

TEST_F(FormatChangeTest, MergeStateIsGatheredAgainstTheFirstPosition)
{
    AddMerged(SHEET1, L"A1:B2");
    AddMerged(SHEET1, L"D1:E1");
    struct MergeGatherCase {
        const wchar_t* selection;
        int determinate, value;
    };
    // The value comes from the first position and the flag tells whether the rest agree. A1:C2
    // starts in a merged area, so the value stays 1 although C1 clears the flag. C1:E1 starts on
    // an unmerged cell, so the value stays 0 when D1 disagrees.
    static const MergeGatherCase cases[] = {
        {L"A1:B2", 1, 1},
        {L"A1:C2", 0, 1},   // C1 is not merged
        {L"C1:C2", 1, 0},
        {L"C1:E1", 0, 0},   // D1 begins another area
        {L"A1:E2", 0, 1},
    };
    for (const MergeGatherCase& c : cases) {
        SCOPED_TRACE(DescribeRange(R(c.selection)));
        FormatCellsState state;
        CellRange r = R(c.selection);
        GatherFormatCellsState(SHEET1, &r, &state);
        EXPECT_EQ(c.determinate, state.merge.determinate);
        EXPECT_EQ(c.value, state.merge.value);
    }
}

// ---------------------------------------------------------------------------
// The neighbour border rule
// ---------------------------------------------------------------------------

TEST_F(FormatChangeTest, ATopBorderClearsTheDifferentBottomAboveAndCreatesA1)
{
    // A bottom style of -1 means that A1 has no cell. 0 could not serve for that, because an
    // existing A1 without a bottom line is a case of its own.
    struct NeighbourCase {
        const char* name;
        int a1Bottom, a1Colour;     // -1: no A1
        int expectedBottom;
    };
    // The new top of A2 is THICK RED. A THIN BLUE bottom on A1 contradicts it at the shared edge
    // and is cleared to 0. A THICK RED bottom says the same thing and may stay.
    static const NeighbourCase cases[] = {
        {"a different line above goes", THIN, BLUE, 0},
        {"the same line above stays", THICK, RED, THICK},
        {"a missing A1 is made in its column's format", -1, 0, 0},
        {"no line above stays none", 0, 0, 0},
    };
    for (const NeighbourCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.a1Bottom >= 0) {
            int style = c.a1Bottom, colour = c.a1Colour;
            Put(SHEET1, L"A1", L"above", MakeXf([style, colour](XfRecord& x) {
                    x.bottomStyle = (uint8_t)style, x.bottomColour = (uint8_t)colour;
                }));
        }
        // The selection has two rows so that A3 can show that the top edge belongs to the first
        // row and is not repeated further down.
        Select(L"A2:A3");
        FormatChange change = EdgeChange(FORMAT_EDGE_TOP, THICK, RED);
        ASSERT_EQ(1, ApplyFormatChange(&change));
        ASSERT_NE((Cell*)NULL, CellAt(SHEET1, L"A1"));
        EXPECT_EQ(c.expectedBottom, XfAt(L"A1").bottomStyle);
        EXPECT_EQ(THICK, XfAt(L"A2").topStyle);
        EXPECT_EQ(0, XfAt(L"A3").topStyle) << "no inside edge was set";
        if (c.a1Bottom < 0) {
            EXPECT_EQ(L"(null)", TextAt(SHEET1, L"A1"));
        }

        // Undo gives A1 back as it was, a made A1 included.
        ExecuteUndo();
        if (c.a1Bottom < 0) {
            EXPECT_EQ(L"(none)", TextAt(SHEET1, L"A1"));
        } else {
            EXPECT_EQ(c.a1Bottom, XfAt(L"A1").bottomStyle);
        }
        // The case without A1 depends on this: an A1 left from the row before would turn it into a
        // different case.
        SheetRange all = On(SHEET1, L"A1:A3");
        DeleteCellsInRange(&all);
    }
}

TEST_F(FormatChangeTest, NeighboursOnEverySideAndBetweenFollowTheNewEdges)
{
    // The neighbours have THIN BLUE lines on their four sides, so a side that was cleared reads 0
    // and one that was left alone reads THIN.
    uint16_t boxed = MakeXf([](XfRecord& x) {
        x.topStyle = x.bottomStyle = x.leftStyle = x.rightStyle = THIN;
        x.topColour = x.bottomColour = x.leftColour = x.rightColour = BLUE;
    });
    // C1 is left out on purpose so that the change has to make it. C2 is inside the selection, so
    // it shows at once which of its own sides are replaced and which are kept.
    for (const wchar_t* cell : {L"B1", L"A2", L"D2", L"B3", L"C2", L"C3"}) Put(SHEET1, cell, L"n", boxed);
    Select(L"B2:C2");
    FormatChange change = {};
    change.edges[FORMAT_EDGE_TOP] = {1, THICK, RED};
    change.edges[FORMAT_EDGE_LEFT] = {1, THICK, RED};
    // This is exactly the line D2 already has on its left, so D2 must keep it. The left edge set
    // above is THICK RED and differs from A2's line, so A2 loses that line.
    change.edges[FORMAT_EDGE_RIGHT] = {1, THIN, BLUE};
    change.edges[FORMAT_EDGE_INSIDE_VERTICAL] = {1, MEDIUM, RED};
    ASSERT_EQ(1, ApplyFormatChange(&change));
    EXPECT_EQ(0, XfAt(L"B1").bottomStyle) << "above B2";
    EXPECT_EQ(0, XfAt(L"A2").rightStyle) << "left of B2";
    EXPECT_EQ(THIN, XfAt(L"D2").leftStyle) << "the same line as the new right edge stays";
    EXPECT_EQ(THIN, XfAt(L"B3").topStyle) << "no bottom edge was set";
    EXPECT_EQ(MEDIUM, XfAt(L"B2").rightStyle);
    EXPECT_EQ(MEDIUM, XfAt(L"C2").leftStyle);
    EXPECT_EQ(THIN, XfAt(L"C2").bottomStyle) << "C2's own bottom is not changed";
    EXPECT_EQ(0, XfAt(L"C1").bottomStyle) << "C1 was made for the top edge";
}

// ---------------------------------------------------------------------------
// Merging
// ---------------------------------------------------------------------------

TEST_F(FormatChangeTest, MergingMovesTheFirstTextWithItsFormatIntoTheTopLeft)
{
    uint16_t bold = BoldXf();
    // A1 has no cell, so the merge has to look for a text elsewhere. B1 stands in the first row
    // and comes before A2, so its text and bold format move to A1 and the text of A2 is lost.
    Put(SHEET1, L"B1", L"moved", bold);
    Put(SHEET1, L"A2", L"gone");
    Select(L"A1:B2");
    FormatChange change = {};
    change.merge = {1, 1};
    ASSERT_EQ(1, ApplyFormatChange(&change));
    EXPECT_EQ(L"moved", TextAt(SHEET1, L"A1"));
    EXPECT_EQ(700, FontAt(L"A1").weight);
    EXPECT_EQ(L"(null)", TextAt(SHEET1, L"B1"));
    EXPECT_EQ(L"(null)", TextAt(SHEET1, L"A2"));
    ASSERT_EQ(1, Grid()->mergedCount);
    EXPECT_TRUE(EqualRanges(&Grid()->merged[0], &Grid()->selection));

    // Merging what is already exactly one merged area changes nothing.
    Put(SHEET1, L"B2", L"kept");
    ASSERT_EQ(1, ApplyFormatChange(&change));
    EXPECT_EQ(L"kept", TextAt(SHEET1, L"B2"));
    EXPECT_EQ(1, Grid()->mergedCount);

    // Unmerging dissolves it; undo merges it again.
    change.merge = {1, 0};
    ASSERT_EQ(1, ApplyFormatChange(&change));
    EXPECT_EQ(0, Grid()->mergedCount);
    ExecuteUndo();
    EXPECT_EQ(1, Grid()->mergedCount);
}

TEST_F(FormatChangeTest, MergingAsksTheGuardsFirst)
{
    struct GuardCase {
        const char* name;
        const wchar_t* merged;      // NULL: none
        const wchar_t* array;
        int protectedSheet;
        uint16_t format;            // of B1
        const wchar_t* message;     // NULL: merged
    };
    uint16_t unlocked = MakeXf([](XfRecord& x) { x.flags &= ~XF_LOCKED; });
    // The array is not static because the unlocked format is an index found at run time. B2:C2 and
    // B2:B3 both share B2 with A1:B2 and go on outside it, so merging would cut them. A1:B1 lies
    // wholly inside and is simply taken in.
    const GuardCase cases[] = {
        {"a merged area sticking out", L"B2:C2", NULL, 0, 15, MergePartText},
        {"an array sticking out", NULL, L"B2:B3", 0, 15, ArrayPartText},
        {"a locked cell of a protected sheet", NULL, NULL, 1, 15, ProtectedText},
        {"a merged area inside", L"A1:B1", NULL, 0, 15, NULL},
        {"unlocked cells of a protected sheet", NULL, NULL, 1, unlocked, NULL},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearMessageBoxes();
        // Setting the counts to 0 empties both lists, so a merged area or array from the case
        // before cannot trigger the wrong message.
        Grid()->mergedCount = 0;
        Grid()->arrayFormulaCount = 0;
        if (c.merged) AddMerged(SHEET1, c.merged);
        if (c.array) {
            CellRange a = R(c.array);
            ASSERT_EQ(1, AddArrayFormulaRange(SHEET1, &a));
        }
        if (c.protectedSheet) Grid()->viewFlags |= SVF_PROTECTED;
        else Grid()->viewFlags &= ~SVF_PROTECTED;
        SheetRange all = On(SHEET1, L"A1:B2");
        DeleteCellsInRange(&all);
        // The four cells get the same format, so in the unlocked case there is no locked cell in
        // the range to stop the merge.
        for (const wchar_t* cell : {L"A1", L"B1", L"A2", L"B2"}) Put(SHEET1, cell, L"t", c.format == 15 ? 15 : unlocked);
        // The stack is not emptied between cases, so the test compares with the count before the
        // change and not with 0.
        int undo = UndoStack.count;
        Select(L"A1:B2");
        FormatChange change = {};
        change.merge = {1, 1};
        // Bold goes along with the merge to show that a refusal comes before any other part of the
        // change: the weight of B2 must still be 400.
        change.bold = {1, 1};
        if (c.message) {
            EXPECT_EQ(0, ApplyFormatChange(&change));
            EXPECT_EQ(1, CountMessageBoxes(c.message));
            EXPECT_EQ(undo, UndoStack.count) << "no undo record";
            EXPECT_EQ(L"t", TextAt(SHEET1, L"B2"));
            EXPECT_EQ(400, FontAt(L"B2").weight) << "nothing else changed";
        } else {
            EXPECT_EQ(1, ApplyFormatChange(&change));
            EXPECT_EQ(0u, RecordedMessageBoxes().size());
            EXPECT_EQ(L"(null)", TextAt(SHEET1, L"B2"));
        }
    }
}

// ---------------------------------------------------------------------------
// Whole columns and whole rows
// ---------------------------------------------------------------------------

TEST_F(FormatChangeTest, WholeColumnsChangeColumnFormatsAndExistingCellsOnly)
{
    Put(SHEET1, L"B5", L"1");
    Put(SHEET1, L"C70", L"2");
    // The line to the left of the selection is drawn twice, by the cell A5 and by the format of
    // column A. Both have to give way to the new THICK left edge of column B.
    Put(SHEET1, L"A5", L"left", MakeXf([](XfRecord& x) { x.rightStyle = THIN, x.rightColour = BLUE; }));
    ASSERT_EQ(1, SetColumnInfo(&Grid()->columns, 0, 0, 3000,
                               MakeXf([](XfRecord& x) { x.rightStyle = THIN, x.rightColour = BLUE; })));
    Select(L"B1:C65536");
    FormatChange change = EdgeChange(FORMAT_EDGE_LEFT, THICK, RED);
    change.pattern = {1, 1};
    change.background = {1, RED};
    ASSERT_EQ(1, ApplyFormatChange(&change));
    // The three cells are B5, C70 and A5. A cell for each position of two whole columns would be
    // 131072 of them.
    EXPECT_EQ(3, CellCount()) << "no empty cell was made";
    ColumnInfo b, c, a;
    GetColumnInfo(&Grid()->columns, 1, &b);
    GetColumnInfo(&Grid()->columns, 2, &c);
    GetColumnInfo(&Grid()->columns, 0, &a);
    EXPECT_EQ(1, Xf(b.xf).fillPattern);
    EXPECT_EQ(THICK, Xf(b.xf).leftStyle);
    EXPECT_EQ(1, Xf(c.xf).fillPattern);
    EXPECT_EQ(0, Xf(c.xf).leftStyle) << "no inside vertical edge";
    EXPECT_EQ(0, Xf(a.xf).rightStyle) << "the column to the left agrees";
    // The column's format is replaced through the same record that holds its width, so the width
    // given above must come through unchanged.
    EXPECT_EQ(3000, a.width);
    EXPECT_EQ(1, XfAt(L"B5").fillPattern);
    EXPECT_EQ(1, XfAt(L"C70").fillPattern);
    EXPECT_EQ(0, XfAt(L"A5").rightStyle) << "an existing neighbour agrees";

    // Undo gives the columns their formats back.
    ExecuteUndo();
    GetColumnInfo(&Grid()->columns, 1, &b);
    GetColumnInfo(&Grid()->columns, 0, &a);
    EXPECT_EQ(0, Xf(b.xf).fillPattern);
    EXPECT_EQ(THIN, Xf(a.xf).rightStyle);
    EXPECT_EQ(0, XfAt(L"B5").fillPattern);
    EXPECT_EQ(THIN, XfAt(L"A5").rightStyle);
}

TEST_F(FormatChangeTest, AChangeThatSetsNothingMakesNoCellsAndNoUndoRecord)
{
    // None of the 2600 positions has a cell, so a change that wrongly counted as setting something
    // would show up at once in the cell count.
    Select(L"A1:Z100");
    FormatCellsState state;
    GatherFormatCellsState(SHEET1, &Grid()->selection, &state);
    state.numberShown = 1;      // shown, and its flag cleared as the page does, but not edited
    state.numberSet = 0;
    FormatChange change;
    ASSERT_EQ(1, BuildFormatChange(&state, &change));
    // A change with nothing in it still returns 1: it is a success without work, and callers must
    // not take it for a refusal.
    EXPECT_EQ(1, ApplyFormatChange(&change));
    EXPECT_EQ(0, CellCount());
    EXPECT_EQ(0, UndoStack.count);
}

TEST_F(FormatChangeTest, WholeRowsMakeACellForEveryPosition)
{
    Put(SHEET1, L"C2", L"x");
    Select(L"A2:IV3");
    FormatChange change = {};
    change.wrap = {1, 1};
    ASSERT_EQ(1, ApplyFormatChange(&change));
    // Two rows of 256 columns make 512 cells. C2 existed before and is among them, so it must be
    // reused with its text and not made a second time.
    EXPECT_EQ(512, CellCount());
    EXPECT_NE(0u, XfAt(L"IV3").flags & XF_WRAP);
    EXPECT_EQ(L"x", TextAt(SHEET1, L"C2"));
}

// ---------------------------------------------------------------------------
// The text format, and running out of memory
// ---------------------------------------------------------------------------

TEST_F(FormatChangeTest, TheTextFormatShowsAFormulaAndLeavingItComputesAgain)
{
    Put(SHEET1, L"A1", L"2");
    Put(SHEET1, L"B1", L"=A1*3");
    ASSERT_EQ(L"6", ValueAt(SHEET1, L"B1"));
    Select(L"B1");
    FormatChange change = {};
    // Under number format 49 the cell's value is the text of the formula, which ValueAt shows in
    // quotes. Going back to format 0 must compute it again from A1, giving 2 * 3 = 6, without the
    // formula being typed in anew.
    change.numberFormat = {1, 49};
    ASSERT_EQ(1, ApplyFormatChange(&change));
    EXPECT_EQ(L"'=A1*3'", ValueAt(SHEET1, L"B1"));
    change.numberFormat = {1, 0};
    ASSERT_EQ(1, ApplyFormatChange(&change));
    EXPECT_EQ(L"6", ValueAt(SHEET1, L"B1"));
}

TEST_F(FormatChangeTest, AChangeThatRunsOutOfMemoryLeavesTheSheetAsItWas)
{
    Put(SHEET1, L"A1", L"1");
    Put(SHEET1, L"B2", L"2");
    // A3 lies just below the selection, and its THIN BLUE top differs from the THICK RED bottom
    // edge set later. The change thus reaches a cell outside A1:B2, and a failed run has to leave
    // that one alone too.
    Put(SHEET1, L"A3", L"3", MakeXf([](XfRecord& x) { x.topStyle = THIN, x.topColour = BLUE; }));
    // The sheet's list of merged areas exists already, as the merge's undo leaves it.
    AddMerged(SHEET1, L"Z100:Z101");
    SheetRange rows = On(SHEET1, L"A1:IV9");
    // The rows are fitted before a snapshot is taken, and without an undo record, so the
    // comparison starts from fitted heights.
    ASSERT_EQ(1, AutofitRowHeights(&rows, ROWS_NO_UNDO));
    std::wstring before;
    AllocationFailureSteps steps;
    // Emptying the stack here gives the check below a firm 0 to compare with, and the snapshot
    // records the sheet just before the change is tried.
    steps.prepare = [&]() {
        FreeUndoStack();
        Select(L"A1:B2");
        before = Snapshot(SHEET1);
    };
    // Borders, a font height and a merge go into one change so that the allocations of quite
    // different steps get their turn to fail.
    steps.act = []() {
        FormatChange change = {};
        change.edges[FORMAT_EDGE_BOTTOM] = {1, THICK, RED};
        change.height = {1, 280};
        change.merge = {1, 1};
        ApplyFormatChange(&change);
    };
    steps.check = [&](AllocationFailureRun& run) {
        if (!run.failed) return;
        EXPECT_EQ(before, Snapshot(SHEET1));
        EXPECT_EQ(0, UndoStack.count) << "no record of a change that did not happen";
        ExpectConsistentSheet(SHEET1);
    };
    // A result above 0 is required because a run in which no allocation failed would have proved
    // nothing. Afterwards the change that succeeded is still on the undo stack, and the undo below
    // takes it back.
    EXPECT_LT(0, RunEachAllocationFailing(steps));
    ExecuteUndo();
    EXPECT_EQ(before, Snapshot(SHEET1)) << "the change that went through is undone";
}

}  // namespace
