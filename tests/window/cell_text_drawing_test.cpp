// Cell text drawn into a memory DIB: the ink DrawCellText leaves inside the
// painted cell is compared with the ink of the same text drawn plainly, in the
// cell's own font, at the position the alignment rules give from the text's
// measured width and height; font metrics differ between systems, so no
// width is assumed.
#include "tests/common/cell_support.h"
#include "tests/common/drawing_support.h"
#include "window/grid_painting.h"
#include "workbook/cell_blocks.h"

#include <string>

namespace {

const COLORREF White = RGB(255, 255, 255);
// Cells of the standard size at 7 pixels per character and 96 per inch: 56 x 17.
enum { ORIGIN_X = 4, ORIGIN_Y = 3, COLUMN_PIXELS = 56, ROW_PIXELS = 17 };

// The tests build on the fixture's grid and the current workbook: a test makes a format with Xf,
// enters a text, fills a request with Request and compares what DrawCellText leaves with a
// reference drawn straight through GDI. The order matters, because Request reads the cell index,
// the merged range and the painted format at the moment it is called.
class CellTextDrawingTest : public FixedMetricsTest {
protected:
    // An XF like the default one with these alignments, flags and fill.
    uint16_t Xf(int horizontal, int vertical = 0, uint32_t flags = 0, int pattern = 0)
    {
        Workbook* book = CurrentWorkbook();
        // Starting from a copy of XF 15 keeps its font and everything else the arguments do not
        // name, so two formats made here differ only in alignment, flags and fill.
        XfRecord record = book->xfs[15];
        record.horizontalAlign = (uint8_t)horizontal;
        record.verticalAlign = (uint8_t)vertical;
        // The flags are added to those XF 15 already has, so passing 0 leaves them as they are and
        // no flag can be cleared this way.
        record.flags |= flags;
        record.fillPattern = (uint8_t)pattern;
        // A valid index to begin with: the check below does not stop the test, so a lookup that
        // fails without writing the index leaves the test on the default format.
        uint16_t index = 15;
        EXPECT_EQ(1, FindOrAddXf(&record, &index));
        return index;
    }
    // The text must have been entered before this is called; a cell that is not in the grid fails
    // the expectation.
    int CellIndex(int row, int column)
    {
        int index = -1;
        EXPECT_TRUE(FindCell(&grid->cells, row, column, &index));
        return index;
    }
    // The painted cell's rectangle, columns and rows of the standard size.
    static RECT CellRect(int row, int column)
    {
        // Row 4, column 1 gives left 4 + 56 = 60 and top 3 + 4 * 17 = 71, so the rectangle is 60,
        // 71, 116, 88. The right and bottom edges are exclusive, which makes neighbouring cells
        // share an edge without sharing a pixel.
        int left = ORIGIN_X + column * COLUMN_PIXELS, top = ORIGIN_Y + row * ROW_PIXELS;
        return {left, top, left + COLUMN_PIXELS, top + ROW_PIXELS};
    }
    // Two positions go in: row and column name the cell being painted, textRow and textColumn the
    // cell that owns the text. They differ when a text reaches into a neighbour or runs across
    // several cells.
    CellTextRequest Request(HDC dc, int row, int column, int textRow, int textColumn, const wchar_t* text,
                            int valueType)
    {
        CellTextRequest request = {};
        // May be NULL when the request goes through DrawnInk, which puts in its own canvas.
        request.dc = dc;
        // This assumes the standard cell size; a test that changes the column width or row height
        // has to adjust the clip itself.
        request.clip = CellRect(row, column);
        request.text = text;
        request.mergedIndex = FindMergedRange(grid, row, column);
        request.valueType = valueType;
        request.grid = grid;
        request.column = column;
        request.row = row;
        request.textCell = CellIndex(textRow, textColumn);
        // The format of the painted cell, not of the text's cell. The gridline test depends on
        // this for its filled case.
        request.paintedXf = GetCellXfIndex(0, row, column);
        // Keeping the gridline is the default, so only the test about gridlines has to say
        // otherwise.
        request.eraseGridline = GRIDLINE_KEEP;
        return request;
    }
};

struct TextSize {
    int width, height;
};

TextSize Measure(int xf, const wchar_t* text)
{
    HDC dc = CreateCompatibleDC(NULL);
    HGDIOBJ previous = SelectObject(dc, GetXfFontHandle(xf));
    // Stays zero if the measuring fails; the tests that divide by a width assert first that it is
    // above zero.
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc, text, (int)wcslen(text), &size);
    // The font belongs to the XF and is used again later, so it is taken out of the DC before the
    // DC goes and is not deleted here.
    SelectObject(dc, previous);
    DeleteDC(dc);
    return {size.cx, size.cy};
}

// Room for four columns and nine rows with the origin's margin on both sides: 4 * 56 + 8 = 232 by
// 9 * 17 + 6 = 159 pixels.
enum { CANVAS_WIDTH = 4 * COLUMN_PIXELS + 2 * ORIGIN_X, CANVAS_HEIGHT = 9 * ROW_PIXELS + 2 * ORIGIN_Y };

// The ink of the text drawn plainly at (x, y) in the font, clipped.
RECT PlainInkInFont(HFONT font, const wchar_t* text, int x, int y, const RECT& clip)
{
    DibCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
    HGDIOBJ previous = SelectObject(canvas.dc, font);
    // Only the glyphs are to mark the canvas; in opaque mode GDI would also fill the box behind
    // the text.
    SetBkMode(canvas.dc, TRANSPARENT);
    // Clipping to the painted cell cuts the reference at the same edges as the cell, so a text
    // wider than its cell can still be compared.
    ExtTextOutW(canvas.dc, x, y, ETO_CLIPPED, &clip, text, (UINT)wcslen(text), NULL);
    // The caller may delete its font right after this returns, and a font still selected into a DC
    // could not be deleted properly.
    SelectObject(canvas.dc, previous);
    return InkBox(canvas, White, {0, 0, CANVAS_WIDTH, CANVAS_HEIGHT});
}

// The same in the XF's own font.
RECT PlainInk(int xf, const wchar_t* text, int x, int y, const RECT& clip)
{
    return PlainInkInFont(GetXfFontHandle(xf), text, x, y, clip);
}

// The request is taken by value, so swapping the DC leaves the caller's request as it was and it
// can be drawn again on a fresh canvas. The text and condition pointers still lead to the caller's
// data, which must outlive the call.
RECT DrawnInk(CellTextRequest request, int* result = NULL)
{
    DibCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
    request.dc = canvas.dc;
    int erased = DrawCellText(&request);
    if (result) *result = erased;
    // The whole canvas is searched, not just the cell, so ink that escapes the clip rectangle
    // makes the comparison fail.
    return InkBox(canvas, White, {0, 0, CANVAS_WIDTH, CANVAS_HEIGHT});
}

enum Place { AT_LEFT, AT_RIGHT, AT_CENTRE };
enum Vertical { AT_TOP, AT_MIDDLE, AT_BOTTOM };

TEST_F(CellTextDrawingTest, AlignmentsPlaceEachKindOfValueByItsMeasuredSize)
{
    struct Case {
        const wchar_t* entry;   // what is typed into A1
        const wchar_t* shown;   // its display text
        int valueType;
        int horizontal, vertical;
        Place place;
        Vertical at;
    };
    // Horizontal 0 leaves the side to the value type: text left, numbers right, logicals and
    // errors centred. An explicit code overrides that. Code 7 keeps a logical at the left,
    // although a single word of text under the same code is centred in the distributed test.
    // Vertical 3 and 4 leave a single line at the top.
    static const Case cases[] = {
        {L"Ab", L"Ab", VAL_TEXT, 0, 0, AT_LEFT, AT_TOP},
        {L"123", L"123", VAL_NUMBER, 0, 0, AT_RIGHT, AT_TOP},
        {L"TRUE", L"TRUE", VAL_LOGICAL, 0, 0, AT_CENTRE, AT_TOP},
        {L"#N/A", L"#N/A", VAL_ERROR, 0, 0, AT_CENTRE, AT_TOP},
        {L"Ab", L"Ab", VAL_TEXT, 3, 1, AT_RIGHT, AT_MIDDLE},
        {L"Ab", L"Ab", VAL_TEXT, 2, 2, AT_CENTRE, AT_BOTTOM},
        {L"123", L"123", VAL_NUMBER, 1, 2, AT_LEFT, AT_BOTTOM},
        {L"123", L"123", VAL_NUMBER, 5, 3, AT_LEFT, AT_TOP},
        {L"TRUE", L"TRUE", VAL_LOGICAL, 7, 4, AT_LEFT, AT_TOP},
        {L"123", L"123", VAL_NUMBER, 6, 0, AT_CENTRE, AT_TOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "align " << c.horizontal << "/" << c.vertical << " type " << c.valueType);
        uint16_t xf = Xf(c.horizontal, c.vertical);
        ASSERT_TRUE(EnterCellText(0, 0, 0, c.entry, xf));
        // A taller row shows the vertical placement.
        ASSERT_TRUE(PutRowInfo(&grid->rows, 0, 0, 600));
        // 600 * 96 / 1440 = 40. CellRect knows only the standard 17 pixels, so the clip below is
        // stretched to agree with the row's stored height.
        int height = 40;   // 600 twips at 96 per inch
        CellTextRequest request = Request(NULL, 0, 0, 0, 0, c.shown, c.valueType);
        request.clip.bottom = request.clip.top + height;
        const RECT& r = request.clip;
        TextSize size = Measure(xf, c.shown);
        // With the cell from 4 to 60 and a text 20 wide, left gives 5, right gives 60 - 20 - 2 =
        // 38, and centre gives 4 + 35 / 2 = 21, the half pixel being dropped.
        int x = c.place == AT_LEFT    ? r.left + 1
                : c.place == AT_RIGHT ? r.right - size.width - 2
                                      : r.left + (r.right - size.width - r.left - 1) / 2;
        // With the row from 3 to 43 and a text 15 high, middle gives 3 + 24 / 2 = 15 and bottom
        // gives 43 - 15 - 1 = 27.
        int y = c.at == AT_TOP      ? r.top
                : c.at == AT_MIDDLE ? r.top + (r.bottom - size.height - r.top - 1) / 2
                                    : r.bottom - size.height - 1;
        EXPECT_EQ(PlainInk(xf, c.shown, x, y, r), DrawnInk(request));
    }
}

TEST_F(CellTextDrawingTest, ANumberTooWideShowsHashesAcrossTheCell)
{
    ASSERT_TRUE(SetColumnInfo(&grid->columns, 0, 0, 2 * 256, 15));
    uint16_t top = Xf(0);
    ASSERT_TRUE(EnterCellText(0, 0, 0, L"1234567", top));
    CellTextRequest request = Request(NULL, 0, 0, 0, 0, L"1234567", VAL_NUMBER);
    // Two characters at 7 pixels each make 14, the width just stored for the column.
    request.clip.right = request.clip.left + 14;
    TextSize hash = Measure(top, L"#");
    ASSERT_GT(hash.width, 0);
    // Three of the 14 pixels are not available to the text. Hashes 5 wide fit twice into the
    // remaining 11; hashes 12 wide would fit no times, and then one is still drawn.
    int count = (14 - 3) / hash.width;
    if (count < 1) count = 1;
    std::wstring hashes(count, L'#');
    // The hashes start at the left edge, although the number itself would have been aligned to the
    // right.
    EXPECT_EQ(PlainInk(top, hashes.c_str(), request.clip.left + 1, request.clip.top, request.clip), DrawnInk(request));
}

TEST_F(CellTextDrawingTest, FillWithAnEmptyTextDrawsNothingAndAShortTextRepeats)
{
    uint16_t fill = Xf(4);
    ASSERT_TRUE(EnterCellText(0, 0, 0, L"x", fill));
    // The cell holds "x" while the request carries an empty text, so this also shows that the text
    // drawn is the request's. An empty text has no width, so no repeat count can be got by
    // dividing by it.
    CellTextRequest request = Request(NULL, 0, 0, 0, 0, L"", VAL_TEXT);
    EXPECT_EQ(RECT({0, 0, 0, 0}), DrawnInk(request));

    request.text = L"x";
    TextSize x = Measure(fill, L"x");
    ASSERT_GT(x.width, 0);
    // Only whole copies count: with an "x" 6 wide, 53 / 6 gives 8 copies, and the 5 pixels left
    // over stay blank. A text wider than the cell is still drawn once.
    int count = (COLUMN_PIXELS - 3) / x.width;
    std::wstring repeated(count > 1 ? count : 1, L'x');
    EXPECT_EQ(PlainInk(fill, repeated.c_str(), request.clip.left + 1, request.clip.top, request.clip),
              DrawnInk(request));
}

TEST_F(CellTextDrawingTest, ALongTextSpillsIntoEachEmptyNeighbourAsItsOwnSlice)
{
    const wchar_t* text = L"A long text that runs over three cells";
    uint16_t top = Xf(0);
    ASSERT_TRUE(EnterCellText(0, 0, 0, text, top));
    RECT a1 = CellRect(0, 0);
    // Each painted cell gets a request of its own, while the text's cell stays A1.
    for (int column = 0; column < 3; column++) {
        SCOPED_TRACE(testing::Message() << "painted column " << column);
        CellTextRequest request = Request(NULL, 0, column, 0, 0, text, VAL_TEXT);
        // The reference starts at A1's left edge in each round and only the clip moves on, so the
        // slices must join up into one continuous text. For B1 the clip runs from 60 to 116 while
        // the text still starts at 5.
        EXPECT_EQ(PlainInk(top, text, a1.left + 1, a1.top, request.clip), DrawnInk(request));
    }
    // A text in a column right of the painted one is laid out in its own cell.
    ASSERT_TRUE(EnterCellText(0, 1, 2, L"Right", top));
    // B2 is painted while the text belongs to C2. The text starts at 117 and B2 ends at 116, so
    // only a glyph reaching left of its own starting point could leave ink here.
    CellTextRequest request = Request(NULL, 1, 1, 1, 2, L"Right", VAL_TEXT);
    RECT c2 = CellRect(1, 2);
    EXPECT_EQ(PlainInk(top, L"Right", c2.left + 1, c2.top, request.clip), DrawnInk(request));
}

TEST_F(CellTextDrawingTest, AMergedRangeAndACentreAcrossRunLayTheTextOverTheirWholeArea)
{
    uint16_t bottom = Xf(1, 2);
    ASSERT_TRUE(EnterCellText(0, 0, 0, L"Merged", bottom));
    CellRange merged = R(L"A1:B3");
    // The range has to be registered before the requests are built, since Request looks up the
    // merged index.
    AddMergedRange(0, &merged);
    TextSize size = Measure(bottom, L"Merged");
    // The area runs from 4, 3 to 116, 54. A text 15 high at the bottom starts at 54 - 15 - 1 = 38,
    // inside the third row, so the upper rows may well have no ink to show.
    RECT whole = {CellRect(0, 0).left, CellRect(0, 0).top, CellRect(2, 1).right, CellRect(2, 1).bottom};
    for (int row = 0; row < 3; row++) {
        SCOPED_TRACE(testing::Message() << "painted row " << row);
        CellTextRequest request = Request(NULL, row, 0, 0, 0, L"Merged", VAL_TEXT);
        // This is the first range merged, so its index is 0; any other value would mean the text
        // is not being laid out over the merge.
        ASSERT_EQ(0, request.mergedIndex);
        EXPECT_EQ(PlainInk(bottom, L"Merged", whole.left + 1, whole.bottom - size.height - 1, request.clip),
                  DrawnInk(request));
    }

    uint16_t across = Xf(6);
    ASSERT_TRUE(EnterCellText(0, 4, 0, L"42", across));
    // The two empty entries carry the same alignment 6, and this is what lets the run reach from
    // A5 to C5.
    ASSERT_TRUE(EnterCellText(0, 4, 1, L"", across));
    ASSERT_TRUE(EnterCellText(0, 4, 2, L"", across));
    TextSize number = Measure(across, L"42");
    RECT run = {CellRect(4, 0).left, CellRect(4, 0).top, CellRect(4, 2).right, CellRect(4, 2).bottom};
    CellTextRequest request = Request(NULL, 4, 1, 4, 0, L"42", VAL_NUMBER);
    // The run goes from 4 to 172. A number 14 wide starts at 4 + 153 / 2 = 80, which lies in B5,
    // so B5 is the cell painted here although the number is stored in A5.
    int x = run.left + (run.right - number.width - run.left - 1) / 2;
    EXPECT_EQ(PlainInk(across, L"42", x, run.top, request.clip), DrawnInk(request));
}

TEST_F(CellTextDrawingTest, TheRightGridlineIsOverdrawnOnlyWhereTheTextRunsOnIntoAnEmptyCell)
{
    const wchar_t* text = L"A long text that runs on";
    struct Case {
        const char* name;
        const wchar_t* next;    // B1's entry, NULL for none
        int paintedPattern;
        uint32_t viewFlags;
        GridlineEraseFlag allowed;
        int erased;
        int printScale;         // 0 on the screen; on a page the lines erased
    };
    // The line is erased only when all conditions hold together: the caller allows it, the
    // neighbour is empty, the painted cell has no fill, gridlines are on and formulas are not
    // shown. Each refusing case breaks just one of them.
    static const Case cases[] = {
        {"empty neighbour", NULL, 0, SVF_GRIDLINES, GRIDLINE_MAY_ERASE, 1, 0},
        {"not allowed", NULL, 0, SVF_GRIDLINES, GRIDLINE_KEEP, 0, 0},
        {"neighbour has text", L"x", 0, SVF_GRIDLINES, GRIDLINE_MAY_ERASE, 0, 0},
        {"painted cell filled", NULL, 2, SVF_GRIDLINES, GRIDLINE_MAY_ERASE, 0, 0},
        {"no gridlines", NULL, 0, 0, GRIDLINE_MAY_ERASE, 0, 0},
        {"formulas shown", NULL, 0, SVF_GRIDLINES | SVF_SHOW_FORMULAS, GRIDLINE_MAY_ERASE, 0, 0},
        {"printed", NULL, 0, SVF_GRIDLINES, GRIDLINE_MAY_ERASE, 1, 3},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a row of its own.
        ASSERT_TRUE(EnterCellText(0, row, 0, text, Xf(0, 0, 0, c.paintedPattern)));
        if (c.next) {
            ASSERT_TRUE(EnterCellText(0, row, 1, c.next));
        }
        // Both bits are cleared before the case's own are set, so nothing carries over from the
        // case before.
        grid->viewFlags = (grid->viewFlags & ~(uint32_t)(SVF_GRIDLINES | SVF_SHOW_FORMULAS)) | c.viewFlags;
        // A grey canvas, because erasing paints white and would not show on a white one.
        DibCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT, RGB(128, 128, 128));
        CellTextRequest request = Request(canvas.dc, row, 0, row, 0, text, VAL_TEXT);
        request.eraseGridline = c.allowed;
        if (c.printScale) {
            // A page at the screen's own sizes, so the cell keeps its rectangle.
            request.print = 1;
            request.printerDpiY = 96;
            request.printScale = c.printScale;
            request.printerZeroWidth = 7;
        }
        EXPECT_EQ(c.erased, DrawCellText(&request));
        // On the screen one pixel column is erased, on a page as many as the print scale.
        int lines = c.printScale ? c.printScale : 1;
        // The top and bottom pixels of the columns lie above and below the glyphs' ink.
        for (int k = 1; k <= lines + 1; k++) {
            // With the right edge at 60 and three lines, columns 59, 58 and 57 must turn white.
            // The round for lines + 1 looks at column 56, to show that erasing stops there.
            int line = request.clip.right - k;
            bool erased = c.erased && k <= lines;
            EXPECT_EQ(erased ? White : RGB(128, 128, 128), canvas.Pixel(line, request.clip.top)) << k;
            // The bottom edge is exclusive, so this pixel is already below the cell and has to
            // stay grey even where the line was erased.
            EXPECT_EQ(RGB(128, 128, 128), canvas.Pixel(line, request.clip.bottom)) << k;
        }
        // An entry in column B stays in the grid, so in a shared row the "x" of the third case
        // would block the erasing in the later ones.
        row++;
    }
}

// No ink is compared here; the test passes when each call returns. A wrapping loop has to move on
// by at least one character even when none fits, or it would not end.
TEST_F(CellTextDrawingTest, WrappingInACellTooNarrowForAnyCharacterEnds)
{
    uint16_t wrap = Xf(0, 0, XF_WRAP);
    ASSERT_TRUE(EnterCellText(0, 0, 0, L"words to wrap", wrap));
    CellTextRequest request = Request(NULL, 0, 0, 0, 0, L"words to wrap", VAL_TEXT);
    for (int width = 0; width <= 4; width++) {
        SCOPED_TRACE(width);
        request.clip.right = request.clip.left + width;
        DrawnInk(request);
    }
}

TEST_F(CellTextDrawingTest, VerticalJustifySpreadsWrappedLinesAndLeavesOneLineAtTheTop)
{
    uint16_t top = Xf(1, 0, XF_WRAP);
    uint16_t justify = Xf(1, 3, XF_WRAP);
    // A column wide enough for "aaa" and for "bbb" but not for "aaa bbb", in a tall row.
    int word = Measure(top, L"aaa").width > Measure(top, L"bbb").width ? Measure(top, L"aaa").width
                                                                        : Measure(top, L"bbb").width;
    // Three pixels are lost to the cell's margins, so 5 more than the wider word leaves that word
    // 2 to spare. The assertion below makes sure both words together do not fit, as the font
    // decides that.
    int width = word + 5;
    ASSERT_LT(width - 3, Measure(top, L"aaa bbb").width);
    // Rounded up, so that converting back to pixels does not lose one. For 26 pixels, 6656 / 7
    // rounded down would be 950 and come back as 25.98; 951 comes back as just over 26.
    ASSERT_TRUE(SetColumnInfo(&grid->columns, 0, 0, (uint16_t)((width * 256 + 6) / 7), 15));
    ASSERT_TRUE(PutRowInfo(&grid->rows, 0, 0, 1200));
    int height = 80;    // 1200 twips at 96 per inch
    int line = Measure(top, L"aaa").height;
    struct Case {
        const wchar_t* text;
        int lines;
    };
    static const Case cases[] = {{L"aaa bbb", 2}, {L"aaa", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines");
        ASSERT_TRUE(EnterCellText(0, 0, 0, c.text, top));
        CellTextRequest request = Request(NULL, 0, 0, 0, 0, c.text, VAL_TEXT);
        request.clip.right = request.clip.left + width;
        request.clip.bottom = request.clip.top + height;
        RECT atTop = DrawnInk(request);
        // The same text goes back into the same cell with only the vertical alignment changed, so
        // the request can stay as it is and a difference in the ink comes from the cell's format.
        ASSERT_TRUE(EnterCellText(0, 0, 0, c.text, justify));
        RECT spread = DrawnInk(request);
        int extra = c.lines > 1 ? height - c.lines * line - 1 : 0;
        EXPECT_EQ(atTop.top, spread.top);
        EXPECT_EQ(atTop.bottom + extra, spread.bottom);
    }
}

TEST_F(CellTextDrawingTest, ColoursComeFromThePaletteUnknownIndexesDrawBlackAndInversionFlipsThem)
{
    Workbook* book = CurrentWorkbook();
    book->palette[10] = RGB(255, 0, 0);
    uint16_t xf = Xf(1);
    ASSERT_TRUE(EnterCellText(0, 0, 0, L"WWW", xf));
    // The pointer is kept through the loop, which enters no text and only rewrites the colour of
    // this cell.
    Cell* cell = CellAt(0, 0, 0);
    ASSERT_NE(nullptr, cell);
    struct Case {
        uint16_t colour;
        CellInvertFlag inverted;
        COLORREF background;
        COLORREF ink;   // the colour of the glyphs' solid pixels
    };
    // Inversion turns each colour part into 255 minus itself: 255, 0, 0 becomes 0, 255, 255,
    // looked for on a black background.
    static const Case cases[] = {
        {10, CELL_NORMAL, White, RGB(255, 0, 0)},
        {0x7FFF, CELL_NORMAL, White, RGB(0, 0, 0)},
        {100, CELL_NORMAL, White, RGB(0, 0, 0)},
        {10, CELL_INVERTED, RGB(0, 0, 0), RGB(0, 255, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour " << c.colour << " inverted " << c.inverted);
        cell->displayColour = c.colour;
        DibCanvas canvas(CANVAS_WIDTH, CANVAS_HEIGHT, c.background);
        CellTextRequest request = Request(canvas.dc, 0, 0, 0, 0, L"WWW", VAL_TEXT);
        request.inverted = c.inverted;
        DrawCellText(&request);
        // Smoothed glyph edges have mixed colours, so only pixels of the exact colour count, and
        // one is enough because their number depends on the font.
        EXPECT_GT(canvas.Count(c.ink, 0, 0, CANVAS_WIDTH, CANVAS_HEIGHT), 0);
    }
}

TEST_F(CellTextDrawingTest, AConditionChangingTheFontStyleDrawsInAFontOfItsOwn)
{
    uint16_t xf = Xf(1);
    ASSERT_TRUE(EnterCellText(0, 0, 0, L"Styled", xf));
    struct Case {
        int underline, bold, italic;   // -1: not set by the condition
    };
    static const Case cases[] = {{1, 1, -1}, {-1, -1, 1}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.underline << c.bold << c.italic);
        FormatCondition condition = {};
        // Each attribute is a pair, whether the condition sets it and to what. A value of -1 gives
        // false, false and leaves the font's own style, while 0 gives true, false and switches the
        // style off.
        condition.underline = {c.underline >= 0, c.underline > 0};
        condition.bold = {c.bold >= 0, c.bold > 0};
        condition.italic = {c.italic >= 0, c.italic > 0};
        LOGFONTW lf;
        // The expected font starts from the XF's own description, so it differs only in what the
        // condition sets.
        ASSERT_TRUE(GetObjectW(GetXfFontHandle(xf), sizeof lf, &lf));
        if (c.underline >= 0) lf.lfUnderline = (BYTE)c.underline;
        if (c.bold >= 0) lf.lfWeight = c.bold ? 700 : 400;
        if (c.italic >= 0) lf.lfItalic = (BYTE)c.italic;
        HFONT expected = CreateFontIndirectW(&lf);
        CellTextRequest request = Request(NULL, 0, 0, 0, 0, L"Styled", VAL_TEXT);
        request.condition = &condition;
        EXPECT_EQ(PlainInkInFont(expected, L"Styled", request.clip.left + 1, request.clip.top, request.clip),
                  DrawnInk(request));
        // The test created this font and has to delete it; by now it is selected into no canvas.
        DeleteObject(expected);
    }
}

TEST_F(CellTextDrawingTest, DistributedTextSpreadsAtSpacesAndCentresASingleWord)
{
    uint16_t distributed = Xf(7);
    ASSERT_TRUE(EnterCellText(0, 0, 0, L"ab cd", distributed));
    CellTextRequest request = Request(NULL, 0, 0, 0, 0, L"ab cd", VAL_TEXT);
    const RECT& r = request.clip;
    int a = Measure(distributed, L"a").width, b = Measure(distributed, L"b").width;
    int c = Measure(distributed, L"c").width, d = Measure(distributed, L"d").width;
    // With four letters 6 wide in a cell of 56 pixels, 55 - 24 = 31 goes between the words. The
    // second word then starts at 5 + 12 + 31 = 48 and ends at 60, the cell's right edge. The width
    // of the space itself is not counted, as the gap takes its place.
    int extra = r.right - r.left - 1 - (a + b + c + d);
    RECT first = PlainInk(distributed, L"ab", r.left + 1, r.top, r);
    RECT second = PlainInk(distributed, L"cd", r.left + 1 + a + b + extra, r.top, r);
    // The box around both words: left from the first, right from the second, and the outermost top
    // and bottom, since the words differ in their tall letters.
    RECT both = {first.left, first.top < second.top ? first.top : second.top, second.right,
                 first.bottom > second.bottom ? first.bottom : second.bottom};
    EXPECT_EQ(both, DrawnInk(request));

    ASSERT_TRUE(EnterCellText(0, 0, 0, L"word", distributed));
    request.text = L"word";
    int w = Measure(distributed, L"word").width;
    // With no space to widen, the word goes where centring would put it: 24 wide, it starts at 4 +
    // 31 / 2 = 19.
    EXPECT_EQ(PlainInk(distributed, L"word", r.left + (r.right - w - r.left - 1) / 2, r.top, r), DrawnInk(request));
}

// Hangul in a cell whose face has no Hangul glyphs is drawn from the Korean
// face the system links to it, as a Korean Windows does, and not as the
// face's empty box: two different syllables leave different ink, and neither
// leaves the ink of a private-use character, which no face draws.
TEST_F(CellTextDrawingTest, HangulInAWesternFaceDrawsItsOwnGlyphsNotBoxes)
{
    // Not every system has all of these faces, and GDI picks a substitute for a missing one; the
    // checks below hold for whichever face is used.
    static const wchar_t* const faces[] = {L"Arial", L"DejaVu Sans", L"Times New Roman", L"Courier New"};
    for (const wchar_t* face : faces) {
        SCOPED_TRACE(testing::Message() << "face " << std::wstring(face));
        XfRecord record = CurrentWorkbook()->xfs[15];
        record.font = (uint16_t)FindOrAddFont(face, FONT_PLAIN, 200, AUTOMATIC_FONT_COLOUR);
        uint16_t xf = 15;
        ASSERT_EQ(1, FindOrAddXf(&record, &xf));
        // ASSERT_TRUE can only stand in a function that returns nothing, so the canvas is handed
        // in instead of returned. Each call overwrites A1.
        auto draw = [&](const wchar_t* text, DibCanvas* canvas) {
            ASSERT_TRUE(EnterCellText(0, 0, 0, text, xf));
            CellTextRequest request = Request(canvas->dc, 0, 0, 0, 0, text, VAL_TEXT);
            DrawCellText(&request);
        };
        DibCanvas ga(CANVAS_WIDTH, CANVAS_HEIGHT), na(CANVAS_WIDTH, CANVAS_HEIGHT), box(CANVAS_WIDTH, CANVAS_HEIGHT);
        draw(L"\uAC00", &ga);
        draw(L"\uB098", &na);
        draw(L"\uE000", &box);
        // Checked first, because a blank canvas would also differ from the box and so pass the
        // last comparison.
        EXPECT_NE(RECT({0, 0, 0, 0}), InkBox(ga, White, {0, 0, CANVAS_WIDTH, CANVAS_HEIGHT}));
        EXPECT_FALSE(SamePixels(ga, na));
        EXPECT_FALSE(SamePixels(ga, box));
    }
}

} // namespace
