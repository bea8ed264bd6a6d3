// Printing: page layouts and pages drawn into a memory DIB that stands in for
// the printer (at 96 dpi, where a screen pixel is a printer pixel, and at
// 600 dpi, where it is six), header and footer codes, and whole jobs printed
// through a PostScript printer set up in the Wine prefix that writes a file.
#include "tests/common/cell_support.h"
#include "tests/common/drawing_support.h"
#include "tests/window/gui_test_support.h"
#include "window/printing.h"
#include "commands/commands.h"
#include "resources/resource_ids.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "workbook/workbooks.h"

#include <winspool.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

const COLORREF White = RGB(255, 255, 255);
const COLORREF Black = RGB(0, 0, 0);

// At 96 dpi a standard column is 8 x 7 = 56 pixels and a row 255 twips = 17
// (MulDiv rounds); at 600 dpi with "0" 44 wide, 352 and 106, scales 6.
enum { COLUMN_96 = 56, ROW_96 = 17, INSET_96 = 2 };
// The 600-dpi values are whole pixels: an inset of 2 x 600 / 96 = 12.5 is held as 13, and 600 / 96
// = 6.25 is held as a scale of 6, so these positions are not exact multiples of the 96-dpi ones.
enum { COLUMN_600 = 352, ROW_600 = 106, INSET_600 = 13, SCALE_600 = 6 };

// The printable area equals the paper and the offsets stay zero from the initialiser, so a test
// that needs an unprintable edge sets offsetX and offsetY itself. Any resolution other than 96
// gets the digit width for 600 dpi.
PrintPageGeometry Page(int dpi, int width, int height)
{
    PrintPageGeometry page = {};
    page.printable = {0, 0, width, height};
    page.paperWidth = width;
    page.paperHeight = height;
    page.dpiX = page.dpiY = dpi;
    page.screenDpiX = page.screenDpiY = 96;
    page.zeroWidth = dpi == 96 ? 7 : 44;
    return page;
}

// A 96-dpi page whose cell area holds exactly `columns` columns and `rows` rows, plus a few pixels.
PrintPageGeometry PageOf(int columns, int rows)
{
    // PageOf(3, 4) gives 2 + 168 + 5 = 175 by 2 + 68 + 5 = 75 pixels. The 5 spare pixels must stay
    // smaller than a row or a column, or one more would fit and every expected page start would
    // move.
    return Page(96, INSET_96 + columns * COLUMN_96 + 5, INSET_96 + rows * ROW_96 + 5);
}

// The helpers work on sheet 0 of the current workbook and follow the printing path itself: LayOut
// prepares a job's layout, PageStarts walks its pages and DrawPage puts one of them on a canvas.
class PrintingTest : public FixedMetricsTest {
protected:
    // Enters the same text in every cell of the range. A failed ASSERT leaves this helper but not
    // the test that called it; the failure is still recorded.
    void Fill(const wchar_t* range, const wchar_t* text)
    {
        CellRange r = R(range);
        for (int row = r.firstRow; row <= r.lastRow; row++) {
            for (int column = r.firstColumn; column <= r.lastColumn; column++) {
                ASSERT_EQ(1, EnterCellText(0, row, column, text));
            }
        }
    }
    void AddSheetName(const wchar_t* name, const wchar_t* definition)
    {
        Workbook* book = CurrentWorkbook();
        // The array allocated below has room for one name, so this helper works once per workbook.
        ASSERT_EQ(0, book->nameCount);
        ASSERT_EQ(1, AllocZeroed(&book->names, sizeof(DefinedName)));
        book->nameCount = 1;
        book->names[0].scope = 1;
        ASSERT_EQ(1, DupString(&book->names[0].name, name));
        ASSERT_EQ(1, DupString(&book->names[0].definition, definition));
    }
    // Takes a plain function pointer, so callers can pass lambdas without captures only. The
    // change is made to a copy of format 15, which leaves the workbook's own record as it was.
    uint16_t XfWith(void (*change)(XfRecord*))
    {
        Workbook* book = CurrentWorkbook();
        XfRecord record = book->xfs[15];
        change(&record);
        uint16_t index = 15;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
        // compiles only in functions that return void.
        EXPECT_EQ(1, FindOrAddXf(&record, &index));
        return index;
    }
    // The job's layout of the range on pages of that geometry.
    static void LayOut(const PrintPageGeometry& page, const wchar_t* range, PrintRangeKind kind, PrintLayout* out)
    {
        CellRange cells = R(range);
        ASSERT_EQ(1, PreparePrintLayout(&page, &cells, kind, out));
    }
    // The starts of every page of the job, in printing order.
    static std::vector<std::pair<int, int>> PageStarts(const PrintLayout& layout)
    {
        std::vector<std::pair<int, int>> starts;
        CellAddress start = {layout.range.firstRow, layout.range.firstColumn};
        // The walk takes the span of one page and asks for the start after it until there is none.
        // The limit of 100 turns a walk that never ends into a wrong list, which fails the
        // comparison instead of hanging the run. It does not read pageCount, so a test can compare
        // the two.
        for (int guard = 0; guard < 100; guard++) {
            starts.push_back({start.row, start.column});
            PrintedPageSpan span;
            LayOutPrintedPage(&layout, start, &span);
            if (!NextPrintedPageStart(&layout, &span, &start)) break;
        }
        return starts;
    }
    // The start should be one that PageStarts would give, since the span is laid out from it. The
    // page number is passed separately and is not worked out from the start, so a test drawing a
    // later page has to supply it.
    static void DrawPage(DibCanvas& canvas, const PrintLayout& layout, CellAddress start, int number = 1)
    {
        PrintedPageSpan span;
        LayOutPrintedPage(&layout, start, &span);
        DrawPrintedPage(canvas.dc, &layout, &span, number);
    }
    // Looked up at each call, so it follows whichever workbook is current.
    COLORREF Gridline() const { return CurrentWorkbook()->palette[22]; }
};

// ---------------------------------------------------------------------------
// Page breaks
// ---------------------------------------------------------------------------

struct BreakCase {
    const char* name;
    const wchar_t* filled;  // cells with text
    const wchar_t* range;   // printed range
    PrintRangeKind kind;
    // Passed to PageOf, so these are counts at standard size; hidden rows and columns let a page
    // reach further than the counts suggest.
    int columns, rows;                        // page size in standard columns and rows
    int hiddenRow, hiddenColumn;              // -1 none
    // Both numbers are zero-based: {4, 1} is B5. With rows 2 and column B hidden, a page of 4 rows
    // holds rows 1, 3, 4 and 5, so the next one starts at index 5; its 3 columns are A, C and D,
    // so the next band starts at index 4.
    std::vector<std::pair<int, int>> starts;  // row, column of each page
};

TEST_F(PrintingTest, PagesGoDownEachBandOfColumnsThenAcross)
{
    // clang-format off
    const BreakCase cases[] = {
        {"rows and columns break", L"A1:E9", L"A1:E9", PRINT_SELECTION, 3, 4, -1, -1,
         {{0, 0}, {4, 0}, {8, 0}, {0, 3}, {4, 3}, {8, 3}}},
        {"hidden rows and columns take no room", L"A1:E9", L"A1:E9", PRINT_SELECTION, 3, 4, 1, 1,
         {{0, 0}, {5, 0}, {0, 4}, {5, 4}}},
        {"the whole sheet fills the page beyond the used columns", L"A1:C9", L"A1:C9", PRINT_WHOLE_SHEET, 4, 9, -1, -1,
         {{0, 0}}},
        {"a used column that did not fit starts a band", L"A1:C9", L"A1:C9", PRINT_WHOLE_SHEET, 2, 9, -1, -1,
         {{0, 0}, {0, 2}}},
        {"a selection prints only its cells", L"A1:E9", L"B5:D8", PRINT_SELECTION, 2, 2, -1, -1,
         {{4, 1}, {6, 1}, {4, 3}, {6, 3}}},
    };
    // clang-format on
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Hidden rows and columns would carry over from case to case, so each one gets a new
        // workbook. The grid pointer has to be fetched again, as the old one belonged to the
        // workbook that was reset.
        ResetModelState();
        ASSERT_EQ(1, CreateWorkbook(NULL));
        grid = SheetGrid(0);
        Fill(c.filled, L"x");
        if (c.hiddenRow >= 0) {
            ASSERT_EQ(1, PutRowInfo(&grid->rows, c.hiddenRow, ROW_HIDDEN, STANDARD_ROW_HEIGHT));
        }
        if (c.hiddenColumn >= 0) {
            ASSERT_EQ(1, SetColumnInfo(&grid->columns, c.hiddenColumn, COLUMN_HIDDEN, STANDARD_COLUMN_WIDTH, 15));
        }
        PrintPageGeometry page = PageOf(c.columns, c.rows);
        CellRange range = R(c.range);
        PrintLayout layout;
        ASSERT_EQ(1, PreparePrintLayout(&page, &range, c.kind, &layout));
        // For A1:E9 on 3 x 4 cells the rows split 4 + 4 + 1 and the columns 3 + 2, which makes six
        // pages, listed down the first band before the second begins.
        EXPECT_EQ(c.starts, PageStarts(layout));
        EXPECT_EQ((int)c.starts.size(), layout.pageCount);
    }
}

TEST_F(PrintingTest, ARowTallerThanThePageIsPrintedAloneAndTheNextRowStartsAPage)
{
    Fill(L"A1:A3", L"x");
    // 2550 twips are 170 pixels at 96 dpi, while the page's cell area is 73 high. Row 2 cannot
    // join row 1 on the first page, and no page could hold it whole.
    ASSERT_EQ(1, PutRowInfo(&grid->rows, 1, ROW_SET_BY_HAND, 255 * 10));
    PrintPageGeometry page = PageOf(3, 4);
    PrintLayout layout;
    ASSERT_NO_FATAL_FAILURE(LayOut(page, L"A1:A3", PRINT_SELECTION, &layout));
    std::vector<std::pair<int, int>> expected = {{0, 0}, {1, 0}, {2, 0}};
    EXPECT_EQ(expected, PageStarts(layout));
    PrintedPageSpan span;
    LayOutPrintedPage(&layout, {1, 0}, &span);
    // The span reports the height that is drawn, not the 170 pixels of the row, so it cannot run
    // past the cell area.
    EXPECT_EQ(layout.cells.bottom - layout.cells.top, span.height) << "cut at the page's bottom";
}

// ---------------------------------------------------------------------------
// Pages at 96 dpi
// ---------------------------------------------------------------------------

TEST_F(PrintingTest, GridlinesFollowTheSheetAndStayInsideThePrintedColumns)
{
    Fill(L"A1:A3", L"x");
    PrintPageGeometry page = PageOf(3, 4);
    CellRange range = R(L"A1:A3");
    // The inset leaves room for the first gridlines, which lie one pixel above and to the left of
    // the first cell.
    const int left = INSET_96, top = INSET_96;
    for (int shown = 0; shown <= 1; shown++) {
        SCOPED_TRACE(shown ? "gridlines shown" : "gridlines hidden");
        // The flag is set or cleared explicitly on each pass, so the result does not depend on the
        // view a new sheet starts with.
        grid->viewFlags = shown ? grid->viewFlags | SVF_GRIDLINES : grid->viewFlags & ~SVF_GRIDLINES;
        PrintLayout layout;
        ASSERT_EQ(1, PreparePrintLayout(&page, &range, PRINT_WHOLE_SHEET, &layout));
        // A new canvas has to be white, because the checks below take untouched pixels to be white
        // paper.
        DibCanvas canvas(page.printable.right, page.printable.bottom);
        DrawPage(canvas, layout, {0, 0});
        COLORREF line = shown ? Gridline() : White;
        // The first row's top edge and the first column's left edge, then A1's bottom and right.
        EXPECT_EQ(line, canvas.Pixel(left + 30, top - 1));
        // A cell's own gridlines are its last pixel row and column: A1 spans x 2 to 57 and y 2 to
        // 18, so its right line is at 57 and its bottom line at 18. The samples at +30 and +8 sit
        // well along each line, away from the corners.
        EXPECT_EQ(line, canvas.Pixel(left - 1, top + 8));
        EXPECT_EQ(line, canvas.Pixel(left + 30, top + ROW_96 - 1));
        EXPECT_EQ(line, canvas.Pixel(left + COLUMN_96 - 1, top + 8));
        // Columns B and C fill the page beyond the used range but get no gridlines.
        EXPECT_EQ(White, canvas.Pixel(left + COLUMN_96 + 30, top + ROW_96 - 1));
        EXPECT_EQ(White, canvas.Pixel(left + 2 * COLUMN_96 - 1, top + 8));
        // Starts just past A's right gridline and covers the full height of the page, so a stray
        // line anywhere in B or C is caught, not just at the two sampled points.
        EXPECT_EQ(0, canvas.Count(Gridline(), left + COLUMN_96, 0, canvas.width, canvas.height));
        // Each of the three rows shows its text in column A.
        for (int row = 0; row < 3; row++) {
            // The rectangle stops one pixel short on the right and at the bottom to keep the
            // gridlines out of the count.
            RECT cell = {left, top + row * ROW_96, left + COLUMN_96 - 1, top + (row + 1) * ROW_96 - 1};
            EXPECT_GT(canvas.Count(Black, cell.left, cell.top, cell.right, cell.bottom), 0) << "row " << row;
        }
        EXPECT_EQ(0, canvas.Count(Black, left, top + 3 * ROW_96, canvas.width, canvas.height));
    }
}

TEST_F(PrintingTest, ASelectionDrawsItsOuterEdgesAndNothingOutsideIt)
{
    Fill(L"A1:E9", L"x");
    // The page has room for one column and one row more than the selection, and the cells there
    // hold text. Ink beyond the selection would therefore show that the range was not respected.
    PrintPageGeometry page = PageOf(4, 5);
    PrintLayout layout;
    ASSERT_NO_FATAL_FAILURE(LayOut(page, L"B5:D8", PRINT_SELECTION, &layout));
    DibCanvas canvas(page.printable.right, page.printable.bottom);
    DrawPage(canvas, layout, {4, 1});
    // These are the first pixels past the selection: 2 + 168 = 170 across and 2 + 68 = 70 down.
    // The last gridlines lie one pixel before them.
    const int right = INSET_96 + 3 * COLUMN_96, bottom = INSET_96 + 4 * ROW_96;
    EXPECT_EQ(Gridline(), canvas.Pixel(INSET_96 + 10, INSET_96 - 1)) << "top edge of B5";
    EXPECT_EQ(Gridline(), canvas.Pixel(INSET_96 - 1, INSET_96 + 10)) << "left edge of B5";
    EXPECT_EQ(Gridline(), canvas.Pixel(right - 1, bottom - 5)) << "right edge of D8";
    EXPECT_EQ(0, canvas.Count(Black, right, 0, canvas.width, canvas.height)) << "column E is not printed";
    EXPECT_EQ(0, canvas.Count(Black, 0, bottom, canvas.width, canvas.height)) << "row 9 is not printed";
}

TEST_F(PrintingTest, AMergedRangePrintsItsOutlineAndItsTextAcrossItsCells)
{
    ASSERT_EQ(1, EnterCellText(0, 0, 0, L"merged text that runs on"));
    CellRange merged = R(L"A1:B2");
    ASSERT_EQ(1, AddMergedRange(0, &merged));
    Fill(L"C3", L"x");
    PrintPageGeometry page = PageOf(3, 3);
    PrintLayout layout;
    ASSERT_NO_FATAL_FAILURE(LayOut(page, L"A1:C3", PRINT_SELECTION, &layout));
    DibCanvas canvas(page.printable.right, page.printable.bottom);
    DrawPage(canvas, layout, {0, 0});
    const int x = INSET_96, y = INSET_96;
    // The gridlines inside the range give way; its outline stays.
    EXPECT_EQ(White, canvas.Pixel(x + COLUMN_96 - 1, y + ROW_96 + 8)) << "between A2 and B2";
    EXPECT_EQ(White, canvas.Pixel(x + COLUMN_96 + 30, y + ROW_96 - 1)) << "between B1 and B2";
    EXPECT_EQ(Gridline(), canvas.Pixel(x + 2 * COLUMN_96 - 1, y + ROW_96 + 8)) << "its right edge";
    EXPECT_EQ(Gridline(), canvas.Pixel(x + COLUMN_96 + 30, y + 2 * ROW_96 - 1)) << "its bottom edge";
    // A1's text is drawn over B1 and B2 too.
    RECT ink = InkBox(canvas, White, {x, y, x + 2 * COLUMN_96 - 1, y + 2 * ROW_96 - 1});
    // The box searched starts inside the top and left edges and stops before the right and bottom
    // gridlines, so the outline cannot widen it. Ink beyond column A must come from the text.
    EXPECT_GT(ink.right, x + COLUMN_96);
}

TEST_F(PrintingTest, MarginsMoveTheCellsAndCentringPlacesThemInTheMiddle)
{
    struct Case {
        const char* name;
        // The order has to match the margins array in the print settings, since the four values
        // are copied over as one block.
        double margins[4];  // left, right, top, bottom
        // How far the printable area's corner lies from the paper's corner. It is taken off
        // positions measured from the paper: a left margin of 96 pixels with an offset of 10 and
        // the inset of 2 starts the cells at 88.
        int offsetX, offsetY;
        int centreX, centreY;
        // The inset is added on the left and top only. With a right margin of half an inch the
        // area ends at 816 - 48 = 768, and with a bottom one of a quarter inch at 1056 - 24 =
        // 1032.
        RECT cells;
        // Centring shares out the space left inside the cell area, not on the paper: 814 - 168 =
        // 646 spare pixels put A1 at 2 + 323 = 325.
        int firstX, firstY;  // where A1 starts
    };
    // A 816 x 1056 paper at 96 dpi (8.5 x 11 inches) printing A1:C2 (168 x 34 pixels).
    const Case cases[] = {
        {"no margins", {0, 0, 0, 0}, 0, 0, 0, 0, {2, 2, 816, 1056}, 2, 2},
        {"margins in inches", {1, 0.5, 0.5, 0.25}, 0, 0, 0, 0, {98, 50, 768, 1032}, 98, 50},
        {"margins from the paper's edge", {1, 0.5, 0.5, 0.25}, 10, 20, 0, 0, {88, 30, 758, 1012}, 88, 30},
        {"centred across", {0, 0, 0, 0}, 0, 0, 1, 0, {2, 2, 816, 1056}, 2 + (814 - 168) / 2, 2},
        {"centred both ways", {1, 1, 1, 1}, 0, 0, 1, 1, {98, 98, 720, 960}, 98 + (622 - 168) / 2, 98 + (862 - 34) / 2},
    };
    Fill(L"A1:C2", L"x");
    CellRange range = R(L"A1:C2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sheet's settings outlive a case, so each case writes all the margins and both
        // centring flags, zeros included.
        PrintSettings& settings = grid->print;
        memcpy(settings.margins, c.margins, sizeof c.margins);
        settings.centreHorizontally = c.centreX;
        settings.centreVertically = c.centreY;
        PrintPageGeometry page = Page(96, 816, 1056);
        page.offsetX = c.offsetX;
        page.offsetY = c.offsetY;
        PrintLayout layout;
        ASSERT_EQ(1, PreparePrintLayout(&page, &range, PRINT_SELECTION, &layout));
        EXPECT_EQ(c.cells, layout.cells);
        DibCanvas canvas(816, 1056);
        DrawPage(canvas, layout, {0, 0});
        RECT ink = InkBox(canvas, White, {0, 0, 816, 1056});
        // The gridlines frame A1:C2 one pixel outside its top-left corner.
        EXPECT_EQ(c.firstX - 1, ink.left);
        EXPECT_EQ(c.firstY - 1, ink.top);
        // InkBox gives right and bottom edges one past the last inked pixel. With A1 at 2, the
        // last gridline is at 2 + 168 - 1 = 169 and the box ends at 170, while its left edge is
        // the first gridline at 1.
        EXPECT_EQ(c.firstX + 3 * COLUMN_96, ink.right);
        EXPECT_EQ(c.firstY + 2 * ROW_96, ink.bottom);
    }
}

TEST_F(PrintingTest, TitleRowsAndColumnsRepeatOnEveryLaterPage)
{
    Fill(L"A1:A12", L"x");
    Fill(L"B1:F1", L"x");
    // As a file's name reads: whole columns and rows written corner to corner.
    AddSheetName(L"Print_Titles", L"=Sheet1!$A$1:$A$65536,Sheet1!$A$1:$IV$1");
    PrintPageGeometry page = PageOf(3, 4);
    PrintLayout layout;
    ASSERT_NO_FATAL_FAILURE(LayOut(page, L"A1:F12", PRINT_SELECTION, &layout));
    // The area that spans all rows gives the title columns and the one that spans all columns
    // gives the title rows. Each is a single line here, so the first and last indexes are both 0.
    EXPECT_EQ(0, layout.titleFirstRow);
    EXPECT_EQ(0, layout.titleLastRow);
    EXPECT_EQ(0, layout.titleFirstColumn);
    EXPECT_EQ(0, layout.titleLastColumn);
    // Pages after the first take one row (column) fewer of the body.
    std::vector<std::pair<int, int>> starts = {{0, 0}, {4, 0},  {7, 0}, {10, 0}, {0, 3}, {4, 3},
                                               {7, 3}, {10, 3}, {0, 5}, {4, 5},  {7, 5}, {10, 5}};
    // Down the sheet the pages hold rows 1-4, then 5-7, 8-10 and 11-12, because the repeated row
    // takes one place of four. Across, they hold A-C, then D-E, then F beside column A. A page
    // that starts at row 1 already has the title row and still takes four rows.
    EXPECT_EQ(starts, PageStarts(layout));

    // Page 6 (rows 5-7 of columns D-E) shows row 1 above and column A beside them.
    DibCanvas canvas(page.printable.right, page.printable.bottom);
    // {4, 3} is the sixth entry of the list above, hence the number 6.
    DrawPage(canvas, layout, {4, 3}, 6);
    const int x = INSET_96, y = INSET_96;
    EXPECT_GT(canvas.Count(Black, x, y, x + COLUMN_96 - 1, y + ROW_96 - 1), 0) << "A1 in the corner";
    EXPECT_GT(canvas.Count(Black, x + COLUMN_96, y, x + 2 * COLUMN_96 - 1, y + ROW_96 - 1), 0) << "D1";
    EXPECT_GT(canvas.Count(Black, x, y + ROW_96, x + COLUMN_96 - 1, y + 2 * ROW_96 - 1), 0) << "A5";
    // Counts text colour alone, so gridlines around the empty body cells do not matter.
    EXPECT_EQ(0, canvas.Count(Black, x + COLUMN_96, y + ROW_96, canvas.width, canvas.height)) << "D5:E7 are empty";
}

TEST_F(PrintingTest, FitToPageShrinksTheRangeOntoThePagesAllowed)
{
    struct Case {
        // The number of pages allowed across and down; 0 sets no limit in that direction.
        int wide, tall;
        // Bands are groups of columns, so pages is bands times the pages down each one.
        int bands, pages;
    };
    // A1:F16 takes 2 bands of 4 pages at full size on a 3 x 4 page.
    const Case cases[] = {{1, 1, 1, 1}, {1, 0, 1, 2}, {0, 2, 2, 4}, {2, 2, 2, 4}};
    Fill(L"A1:F16", L"x");
    CellRange range = R(L"A1:F16");
    PrintPageGeometry page = PageOf(3, 4);
    PrintLayout full;
    // Laid out before fitToPage is set, to get the full-size result: 6 columns on pages of 3 and
    // 16 rows on pages of 4 make 2 x 4 = 8 pages.
    ASSERT_EQ(1, PreparePrintLayout(&page, &range, PRINT_SELECTION, &full));
    EXPECT_EQ(8, full.pageCount);
    EXPECT_EQ(1000, full.fitPerMille);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wide << " wide, " << c.tall << " tall");
        grid->print.fitToPage = 1;
        grid->print.setupPresent = 1;
        // The cell area is 173 x 73 pixels. One page wide needs a scale of about 173 / 336 = 0.51,
        // where 8 rows fit and 16 rows take 2 pages. Two pages tall needs only about 73 / 136 =
        // 0.54, at which six columns are some 180 pixels wide and still take 2 bands.
        grid->print.setup[6] = (uint8_t)c.wide;
        grid->print.setup[8] = (uint8_t)c.tall;
        PrintLayout layout;
        ASSERT_EQ(1, PreparePrintLayout(&page, &range, PRINT_SELECTION, &layout));
        EXPECT_LT(layout.fitPerMille, 1000);
        EXPECT_EQ(c.pages, layout.pageCount);
        int bands = 0;
        // A band begins at each page that starts on row 1, so those pages are counted.
        for (const auto& start : PageStarts(layout)) bands += start.first == 0;
        EXPECT_EQ(c.bands, bands);
    }
    // Fitted to one page, everything is drawn on it at the smaller scale.
    grid->print.setup[6] = grid->print.setup[8] = 1;
    PrintLayout layout;
    ASSERT_EQ(1, PreparePrintLayout(&page, &range, PRINT_SELECTION, &layout));
    DibCanvas canvas(page.printable.right, page.printable.bottom);
    DrawPage(canvas, layout, {0, 0});
    RECT ink = InkBox(canvas, White, {0, 0, canvas.width, canvas.height});
    EXPECT_LE(ink.right, layout.cells.right);
    EXPECT_LE(ink.bottom, layout.cells.bottom);
    // For one page the 16 rows ask for about 73 / 272 = 0.27 and the columns for 0.51. The smaller
    // scale wins, so the rows reach the bottom while space is left on the right.
    EXPECT_GT(ink.bottom, layout.cells.bottom - ROW_96) << "the rows, which limit the scale, fill the page";
}

TEST_F(PrintingTest, HeaderAndFooterStandInTheMarginsWithTheirCodesReplaced)
{
    Fill(L"A1:A40", L"x");
    ASSERT_EQ(1, DupString(&grid->print.header, L"&CPage &P of &N"));
    ASSERT_EQ(1, DupString(&grid->print.footer, L"&L&A"));
    PrintPageGeometry page = Page(96, 816, 1056);
    PrintLayout layout;
    ASSERT_NO_FATAL_FAILURE(LayOut(page, L"A1:A40", PRINT_SELECTION, &layout));
    // Half an inch from the paper's edges without a page set-up; the cells keep
    // clear of a line of the workbook's font.
    EXPECT_EQ(48, layout.headerTop);
    EXPECT_EQ(1056 - 48, layout.footerBottom);
    // Font heights are in twips, 1440 to the inch.
    int fontPixels = CurrentWorkbook()->fonts[0].height * 96 / 1440;
    EXPECT_GT(layout.cells.top, 48 + fontPixels);
    EXPECT_LT(layout.cells.bottom, 1056 - 48 - fontPixels);
    // 40 rows of 17 pixels are 680, which fits between the header and the footer.
    EXPECT_EQ(1, layout.pageCount);
    // Without gridlines, the ink found in the margins below comes from the header and footer text.
    grid->viewFlags &= ~SVF_GRIDLINES;
    DibCanvas canvas(816, 1056);
    DrawPage(canvas, layout, {0, 0});
    // Stops at the inset above the cells, so cell text cannot count as header.
    RECT header = InkBox(canvas, White, {0, 0, 816, layout.cells.top - INSET_96});
    EXPECT_GE(header.top, 48);
    // The limits 300 and 516 lie 108 pixels to either side of the paper's middle at 408, wide
    // enough not to depend on the exact width of the font.
    EXPECT_GT(header.left, 300) << "centred";
    EXPECT_LT(header.right, 516);
    RECT footer = InkBox(canvas, White, {0, layout.cells.bottom, 816, 1056});
    EXPECT_LE(footer.bottom, 1056 - 48);
    EXPECT_LT(footer.left, layout.cells.left + 5) << "on the left";
}

TEST_F(PrintingTest, HeaderCodesExpandIntoThreeSections)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* left;
        const wchar_t* centre;
        const wchar_t* right;
    };
    // Text before any section code goes to the centre. Codes work in either case, font, size and
    // style codes leave no text, a doubled ampersand gives one, and a lone one at the end is
    // dropped. In the sixth case the right section is a literal 3 followed by page number 3, hence
    // 33.
    const Case cases[] = {
        {L"Plain", L"", L"Plain", L""},
        {L"&LLeft&CPage &P of &N&RSheet &A", L"Left", L"Page 3 of 7", L"Sheet Sheet1"},
        {L"&R&F", L"", L"", L"Book9.xls"},
        {L"A && B", L"", L"A & B", L""},
        {L"&\"Arial,Bold\"&12&B&I&UBig", L"", L"Big", L""},
        {L"&l1&c2&r3&p", L"1", L"2", L"33"},
        {L"Ends with &", L"", L"Ends with ", L""},
    };
    Workbook* book = CurrentWorkbook();
    // The workbook may already have a path; it is released before the pointer is overwritten. The
    // expected text shows that only the file name is printed, without its folder.
    FreeAndNull(&book->path);
    ASSERT_EQ(1, DupString(&book->path, L"C:\\work\\Book9.xls"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (const wchar_t*)c.text);
        WCHAR sections[3][PRINT_SECTION_CAPACITY];
        ExpandHeaderFooterText(c.text, 3, 7, sections);
        EXPECT_STREQ(c.left, sections[0]);
        EXPECT_STREQ(c.centre, sections[1]);
        EXPECT_STREQ(c.right, sections[2]);
    }
    // A section never runs past its buffer.
    std::wstring longText(1000, L'a');
    WCHAR sections[3][PRINT_SECTION_CAPACITY];
    ExpandHeaderFooterText(longText.c_str(), 1, 1, sections);
    // The capacity counts the terminator. The text has no codes, so all 1000 characters head for
    // the centre section and the rest are cut off. This needs a capacity of no more than 1000.
    EXPECT_EQ((size_t)PRINT_SECTION_CAPACITY - 1, wcslen(sections[1]));
}

// ---------------------------------------------------------------------------
// Pages and borders at 600 dpi
// ---------------------------------------------------------------------------

struct PrintedBorderCase {
    int style;
    // Rows from 3 units above the boundary to 2 below, one character per
    // 6-pixel unit: '1' all marked, '0' none, 'd' marked at the dash's x and
    // not at the gap's, 'o' the same at the outer x positions.
    const char* units;
    // Pixel positions along the edge, read for the marks 'd' and 'o' only; rows with solid lines
    // leave them at 0.
    int dashX, gapX;
    // The outer line of style 13 has its pattern shifted by two units: x = 72 is unit 12, and 12 -
    // 2 = 10 falls in the same gap that the inner line has at x = 60, which is unit 10.
    int outerDashX, outerGapX;
};

TEST_F(PrintingTest, PrintedBorderStylesScaleTheirLinesAndDashes)
{
    // clang-format off
    const PrintedBorderCase cases[] = {
        // style, units -3 -2 -1 | +0 +1, dash x, gap x
        {1,  "00100", 0, 0, 0, 0},
        {2,  "01100", 0, 0, 0, 0},
        {3,  "00d00", 6, 18, 0, 0},       // (x / 6) mod 4 < 3
        {4,  "00d00", 6, 12, 0, 0},       // mod 4 < 2
        {5,  "01100", 0, 0, 0, 0},        // the part below the edge belongs to the next cell
        {6,  "01000", 0, 0, 0, 0},
        {8,  "0dd00", 48, 54, 0, 0},      // mod 12 < 9
        {9,  "00d00", 48, 54, 0, 0},      // mod 18 < 9 or mod 6 < 3
        {13, "0od00", 12, 60, 12, 72},  // inner off where u mod 18 >= 10 and u mod 6 >= 4; outer 2 units later
    };
    // clang-format on
    const int y = 60;
    for (const PrintedBorderCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style);
        DibCanvas canvas(120, 100);
        DrawPrintedHorizontalBorder(canvas.dc, 0, 120, y, c.style, 64, SCALE_600, SCALE_600);
        for (int unit = 0; unit < 5; unit++) {
            char mark = c.units[unit];
            for (int line = 0; line < SCALE_600; line++) {
                // Unit 0 covers y 42 to 47 and unit 2 covers 54 to 59, just above the boundary at
                // 60. Units 3 and 4 lie below it.
                int py = y + (unit - 3) * SCALE_600 + line;
                if (mark == 'd' || mark == 'o') {
                    int dash = mark == 'd' ? c.dashX : c.outerDashX, gap = mark == 'd' ? c.gapX : c.outerGapX;
                    // One pixel into the unit, so the sample is not on the seam between a dash and
                    // a gap. With style 3, x = 6 is unit 1 and marked, and x = 18 is unit 3 and
                    // blank.
                    EXPECT_EQ(Black, canvas.Pixel(dash + 1, py)) << "unit " << unit;
                    EXPECT_EQ(White, canvas.Pixel(gap + 1, py)) << "unit " << unit;
                } else {
                    EXPECT_EQ(mark == '1' ? Black : White, canvas.Pixel(30, py)) << "unit " << unit;
                }
            }
        }
        // The vertical drawer is the same edge turned: its lines go left of x.
        DibCanvas turned(100, 120);
        DrawPrintedVerticalBorder(turned.dc, y, 0, 120, c.style, 64, SCALE_600, SCALE_600);
        for (int a = 0; a < 120; a++) {
            for (int b = 0; b < 100; b++) {
                // Every pixel is compared with its mirror image, which works because both
                // directions use the same scale. ASSERT stops at the first difference instead of
                // reporting up to 12000 of them.
                ASSERT_EQ(canvas.Pixel(a, b), turned.Pixel(b, a)) << a << ", " << b;
            }
        }
    }
    // A hair line is one printer pixel thick whatever the scale.
    DibCanvas hair(120, 100);
    DrawPrintedHorizontalBorder(hair.dc, 0, 120, y, 7, 64, SCALE_600, SCALE_600);
    EXPECT_EQ(Black, hair.Pixel(1, y - 1));
    // The thickness stays at one pixel but the dots along the line still follow the scale: the
    // first 6-pixel unit is marked and the second is blank.
    EXPECT_EQ(White, hair.Pixel(7, y - 1));
    EXPECT_EQ(White, hair.Pixel(1, y - 2));
    // Palette colours; other indexes draw black.
    DibCanvas coloured(20, 20);
    DrawPrintedHorizontalBorder(coloured.dc, 0, 20, 10, 1, 10, 1, 1);
    DrawPrintedHorizontalBorder(coloured.dc, 0, 20, 15, 1, 200, 1, 1);
    // At scale 1 a thin line is the single row above its boundary, so boundaries 10 and 15 are
    // read at y 9 and 14.
    EXPECT_EQ(CurrentWorkbook()->palette[10], coloured.Pixel(5, 9));
    EXPECT_EQ(Black, coloured.Pixel(5, 14));
}

TEST_F(PrintingTest, At600DotsBordersAreSixPixelsAUnitAndThickOnesReachIntoTheNextRow)
{
    // With gridlines off, the only ink around the boundary is that of the borders.
    grid->viewFlags &= ~SVF_GRIDLINES;
    uint16_t thin = XfWith([](XfRecord* xf) { xf->bottomStyle = 1, xf->bottomColour = 64; });
    uint16_t thick = XfWith([](XfRecord* xf) { xf->bottomStyle = 5, xf->bottomColour = 64; });
    // A space carries the format without leaving ink in the cells being sampled.
    ASSERT_EQ(1, EnterCellText(0, 1, 0, L" ", thin));
    ASSERT_EQ(1, EnterCellText(0, 1, 1, L" ", thick));
    ASSERT_EQ(1, EnterCellText(0, 3, 2, L"x"));
    PrintPageGeometry page = Page(600, INSET_600 + 3 * COLUMN_600 + 20, INSET_600 + 4 * ROW_600 + 20);
    PrintLayout layout;
    ASSERT_NO_FATAL_FAILURE(LayOut(page, L"A1:C4", PRINT_SELECTION, &layout));
    EXPECT_EQ(SCALE_600, layout.scaleX);
    EXPECT_EQ(SCALE_600, layout.scaleY);
    EXPECT_EQ(INSET_600, layout.cells.left);
    DibCanvas canvas(page.printable.right, page.printable.bottom);
    DrawPage(canvas, layout, {0, 0});
    const int edge = INSET_600 + 2 * ROW_600;  // the boundary under row 2
    // The middle of column A and the middle of column B.
    const int a = INSET_600 + COLUMN_600 / 2, b = a + COLUMN_600;
    for (int dy = -14; dy <= 8; dy++) {
        SCOPED_TRACE(testing::Message() << "dy " << dy);
        EXPECT_EQ(dy >= -6 && dy < 0 ? Black : White, canvas.Pixel(a, edge + dy)) << "thin on A2";
        // Style 5 takes three units, 18 pixels: two above the boundary and one below. Drawing the
        // edge alone gives just the upper two, so this also checks that the page adds the part
        // that falls in row 3.
        EXPECT_EQ(dy >= -12 && dy < 6 ? Black : White, canvas.Pixel(b, edge + dy)) << "thick on B2";
    }
    // C4's text is drawn at printer size: much taller than a screen line.
    RECT text = InkBox(canvas, White,
                       {INSET_600 + 2 * COLUMN_600, INSET_600 + 3 * ROW_600, canvas.width, INSET_600 + 4 * ROW_600});
    // A row on the screen is 17 pixels high in all, so text drawn at screen size could not reach
    // 40.
    EXPECT_GT(text.bottom - text.top, 40);
}

TEST_F(PrintingTest, AChartSheetFillsItsPageAtEitherResolution)
{
    static const wchar_t* const values[] = {L"4", L"7", L"2", L"9"};
    for (int row = 0; row < 4; row++) ASSERT_EQ(1, EnterCellText(0, row, 0, values[row]));
    // The command charts the selected cells and leaves the new sheet active, so the values and the
    // selection have to be in place first.
    grid->selection = R(L"A1:A4");
    CmdInsertChartSheet(IDM_INSERT_CHART_SHEET);
    ASSERT_EQ(SK_CHART, ActiveSheet()->kind);
    for (int dpi : {96, 600}) {
        SCOPED_TRACE(dpi);
        PrintPageGeometry page = Page(dpi, dpi * 4, dpi * 3);
        DibCanvas canvas(page.printable.right, page.printable.bottom);
        ASSERT_EQ(1, DrawPrintedChartPage(canvas.dc, &page));
        // The chart is held to the area that the margins leave for cells, not to the whole
        // printable page.
        RECT area = PrintedCellArea(&page, NULL);
        RECT ink = InkBox(canvas, White, {0, 0, canvas.width, canvas.height});
        EXPECT_GE(ink.left, area.left);
        EXPECT_GE(ink.top, area.top);
        EXPECT_LE(ink.right, area.right);
        EXPECT_LE(ink.bottom, area.bottom);
        EXPECT_GT(ink.right - ink.left, (area.right - area.left) * 3 / 4) << "the chart takes the page";
        EXPECT_GT(ink.bottom - ink.top, (area.bottom - area.top) / 2);
    }
    // A worksheet has no chart to print.
    CurrentWorkbook()->activeSheet = 0;
    PrintPageGeometry page = Page(96, 100, 100);
    DibCanvas canvas(100, 100);
    EXPECT_EQ(0, DrawPrintedChartPage(canvas.dc, &page));
}

TEST_F(PrintingTest, APrinterFontIsKeptPerResolutionAndMadeAgainForAnother)
{
    // A reference to the workbook's own record, so the resolution checked below is the one
    // GetPrinterFont has stored there. The record also keeps the handle, and for that reason the
    // test does not delete it.
    const FontRecord& record = CurrentWorkbook()->fonts[0];
    HFONT at600 = GetPrinterFont(0, 600);
    ASSERT_NE(nullptr, at600);
    EXPECT_EQ(at600, GetPrinterFont(0, 600));
    HFONT at300 = GetPrinterFont(0, 300);
    ASSERT_NE(nullptr, at300);
    LOGFONTW lf;
    ASSERT_NE(0, GetObjectW(at300, sizeof lf, &lf));
    // A negative height asks GDI for character height rather than cell height. A font of 200 twips
    // at 300 dpi would give 200 x 300 / 1440 = 41, so -41.
    EXPECT_EQ(-(int)(record.height * 300 / 1440), lf.lfHeight);
    EXPECT_EQ(300, record.printerResolution);
    // A handle is good only until the same font is asked for at another resolution, so callers
    // must not hold on to one across such a call.
    EXPECT_EQ(0, GetObjectW(at600, sizeof lf, &lf)) << "the handle of the other printer was deleted";
}

// ---------------------------------------------------------------------------
// Whole jobs on a PostScript printer that writes a file
// ---------------------------------------------------------------------------

// A printer on Wine's PostScript driver with a small page description of our
// own, whose port is a file of the host: each job replaces the file.
const char TestPpd[] =
    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n*PCFileName: \"CELLVANE.PPD\"\n*Manufacturer: \"Cellvane\"\n"
    "*Product: \"(Cellvane Test Printer)\"\n*ModelName: \"Cellvane Test Printer\"\n"
    "*ShortNickName: \"Cellvane Test Printer\"\n*NickName: \"Cellvane Test Printer\"\n"
    "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: True\n*DefaultColorSpace: RGB\n"
    "*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
    "*DefaultResolution: 600dpi\n*OpenUI *PageSize/Page Size: PickOne\n*DefaultPageSize: A4\n"
    "*PageSize A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n*CloseUI: *PageSize\n"
    "*OpenUI *PageRegion: PickOne\n*DefaultPageRegion: A4\n"
    "*PageRegion A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n*CloseUI: *PageRegion\n"
    "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"18 18 577 824\"\n*DefaultPaperDimension: A4\n"
    "*PaperDimension A4/A4: \"595 842\"\n*DefaultFont: Courier\n*Font Courier: Standard \"(002.004S)\" Standard ROM\n";
const WCHAR TestPrinterName[] = L"Cellvane Test File Printer";
const WCHAR TestDriverName[] = L"Wine PostScript Driver";

// Filled by InstallFilePrinter and shared through one global object, because the suite's set-up
// and tear-down are static and run outside any test object.
struct FilePrinter {
    bool ready = false;
    std::string unixPath;      // the port
    std::wstring windowsPath;  // the same file through drive Z:
    // Empty when there was no default printer to restore.
    std::wstring previousDefault;
};
FilePrinter Printer;

void DeleteTestPrinter()
{
    HANDLE printer = NULL;
    // Deleting a printer needs more than the default access, so full access is requested on
    // opening.
    PRINTER_DEFAULTSW access = {NULL, NULL, PRINTER_ALL_ACCESS};
    // When no such printer exists the open fails and nothing is done, which lets both set-up and
    // tear-down call this freely.
    if (OpenPrinterW((LPWSTR)TestPrinterName, &printer, &access)) {
        DeletePrinter(printer);
        ClosePrinter(printer);
    }
}

// Works in the order the spooler needs: the description file, the driver that names it, the
// printer that names the driver, and last the default printer. The first step that reports failure
// returns false, and the tests are then skipped.
bool InstallFilePrinter()
{
    // A run that ended early may have left its printer, with another port, behind.
    DeleteTestPrinter();
    WCHAR folder[MAX_PATH];
    if (!GetSystemDirectoryW(folder, MAX_PATH)) return false;
    std::wstring ppd = std::wstring(folder) + L"\\spool\\drivers\\w32x86\\cellvane-test.ppd";
    HANDLE file = CreateFileW(ppd.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // Leaves out the terminating zero, which has no place in the description file.
    WriteFile(file, TestPpd, sizeof TestPpd - 1, &written, NULL);
    CloseHandle(file);
    DRIVER_INFO_3W driver = {};
    driver.cVersion = 3;
    driver.pName = (LPWSTR)TestDriverName;
    driver.pEnvironment = (LPWSTR)L"Windows NT x86";
    driver.pDriverPath = (LPWSTR)L"wineps.drv";
    driver.pDataFile = (LPWSTR)ppd.c_str();
    driver.pConfigFile = (LPWSTR)L"wineps.drv";
    driver.pDefaultDataType = (LPWSTR)L"RAW";
    // The level, 3, has to agree with the DRIVER_INFO_3W structure passed; AddPrinterW below pairs
    // level 2 with PRINTER_INFO_2W in the same way.
    if (!AddPrinterDriverExW(NULL, 3, (BYTE*)&driver, APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY)) return false;
    char path[64];
    // The process id keeps runs at the same time from writing to one file.
    snprintf(path, sizeof path, "/tmp/cellvane-print-%lu.ps", GetCurrentProcessId());
    Printer.unixPath = path;
    // Wine maps drive Z: to the root of the host's file system. Widening character by character is
    // enough, as the path is plain ASCII.
    Printer.windowsPath = L"Z:" + std::wstring(Printer.unixPath.begin(), Printer.unixPath.end());
    for (WCHAR& c : Printer.windowsPath) c = c == L'/' ? L'\\' : c;
    std::wstring port(Printer.unixPath.begin(), Printer.unixPath.end());
    PRINTER_INFO_2W info = {};
    info.pPrinterName = (LPWSTR)TestPrinterName;
    // The port takes the host's spelling of the path; the tests open the same file by its Windows
    // spelling.
    info.pPortName = (LPWSTR)port.c_str();
    info.pDriverName = (LPWSTR)TestDriverName;
    info.pPrintProcessor = (LPWSTR)L"WinPrint";
    info.pDatatype = (LPWSTR)L"RAW";
    HANDLE printer = AddPrinterW(NULL, 2, (BYTE*)&info);
    if (!printer) return false;
    ClosePrinter(printer);
    WCHAR previous[256];
    // Counts characters, not bytes.
    DWORD size = 256;
    // The test printer is never remembered as the previous default, since tear-down deletes it
    // before restoring.
    if (GetDefaultPrinterW(previous, &size) && lstrcmpW(previous, TestPrinterName) != 0) {
        Printer.previousDefault = previous;
    }
    // The dialog test confirms the Print dialog without choosing a printer, so the job must go to
    // this one by default.
    return SetDefaultPrinterW(TestPrinterName) != 0;
}

void RemoveFilePrinter()
{
    // The printer goes first, so that the default is restored once the test printer no longer
    // exists.
    DeleteTestPrinter();
    if (!Printer.previousDefault.empty()) SetDefaultPrinterW(Printer.previousDefault.c_str());
    DeleteFileW(Printer.windowsPath.c_str());
}

// The pages of the PostScript file the last job wrote; -1 when there is none.
int PrintedPageCount()
{
    FILE* file = _wfopen(Printer.windowsPath.c_str(), L"rb");
    if (!file) return -1;
    int pages = 0;
    // The driver writes one "%%Page:" comment at the start of a line for each page. The colon is
    // part of the comparison, which keeps the "%%Pages:" total from being counted.
    char line[512];
    while (fgets(line, sizeof line, file)) pages += strncmp(line, "%%Page:", 7) == 0;
    fclose(file);
    return pages;
}

class PrintJobTest : public GuiTest {
protected:
    // Installed once for the suite; each test then checks the flag, because a failure here does
    // not stop the tests by itself.
    static void SetUpTestSuite() { Printer.ready = InstallFilePrinter(); }
    static void TearDownTestSuite() { RemoveFilePrinter(); }
    void SetUp() override
    {
        GuiTest::SetUp();
        if (!Printer.ready) GTEST_SKIP() << "Wine's PostScript printer could not be set up in this prefix";
        // Removes the output of the test before, so -1 from PrintedPageCount means that this test
        // has printed nothing.
        DeleteFileW(Printer.windowsPath.c_str());
    }
    // A three-page sheet: 150 rows of 106 printer pixels on A4 pages of
    // about 63 rows at 600 dpi.
    static void FillThreePages()
    {
        // At about 63 rows to a page, 150 rows split into 63, 63 and 24.
        for (int row = 0; row < 150; row++) ASSERT_EQ(1, EnterCellText(0, row, 0, L"x"));
    }
    // The caller owns the context and must release it with DeleteDC.
    static HDC PrinterContext() { return CreateDCW(L"WINSPOOL", TestPrinterName, NULL, NULL); }
};

TEST_F(PrintJobTest, ThePrintDialogPrintsEveryPageOrNothingWhenCancelled)
{
    FillThreePages();
    // The answers are set before the command is sent, because the dialog is modal and SendMessageW
    // does not return until it has closed.
    ExpectDialogs({{L"", IDCANCEL}});
    SendMessageW(MainChildWindows.main, WM_COMMAND, IDM_PRINT, 0);
    PumpMessages();
    EXPECT_EQ(-1, PrintedPageCount()) << "cancelled: no job";

    ExpectDialogs({{L"", IDOK}});
    SendMessageW(MainChildWindows.main, WM_COMMAND, IDM_PRINT, 0);
    PumpMessages();
    EXPECT_EQ(3, PrintedPageCount());
    // The main window is disabled while a job runs, so this catches a path that forgets to enable
    // it again.
    EXPECT_TRUE(IsWindowEnabled(MainChildWindows.main)) << "the window takes input again after the job";
}

TEST_F(PrintJobTest, AChartSheetPrintsOnOnePageAndAnEmptySheetGivesAnEmptyDocument)
{
    HDC printer = PrinterContext();
    ASSERT_NE(nullptr, printer);
    EXPECT_EQ(1, PrintActiveSheet(printer, PRINT_WHOLE_SHEET));
    // Zero, not -1: the job did run and wrote a file, but one without pages.
    EXPECT_EQ(0, PrintedPageCount());
    ASSERT_EQ(1, InsertSheet(1, L"Chart1", SK_CHART, SHEET_NO_UNDO));
    CurrentWorkbook()->activeSheet = 1;
    EXPECT_EQ(1, PrintActiveSheet(printer, PRINT_WHOLE_SHEET));
    // The second job uses the same context and replaces the file, so this count is its own.
    EXPECT_EQ(1, PrintedPageCount());
    DeleteDC(printer);
}

TEST_F(PrintJobTest, CommandsWaitUntilTheJobHasEnded)
{
    FillThreePages();
    HDC printer = PrinterContext();
    ASSERT_NE(nullptr, printer);
    // A command that arrives while the pages are spooled (the spooler calls the
    // abort procedure between them) must not change the workbooks under the job.
    int open = OpenWorkbooks.count;
    // Posted, not sent, so it waits in the queue until something takes messages out, which may
    // happen inside the job.
    PostMessageW(MainChildWindows.main, WM_COMMAND, IDM_NEW, 0);
    EXPECT_EQ(1, PrintActiveSheet(printer, PRINT_WHOLE_SHEET));
    // Checked before PumpMessages: a larger count here would mean that the command ran while pages
    // were still being printed.
    EXPECT_EQ(open, OpenWorkbooks.count);
    EXPECT_EQ(3, PrintedPageCount());
    PumpMessages();
    EXPECT_EQ(open + 1, OpenWorkbooks.count) << "the command ran after the job";
    DeleteDC(printer);
}

TEST_F(PrintJobTest, APrinterThatFailsPartWayAbandonsTheJobAndSaysSo)
{
    FillThreePages();
    // A memory context starts pages but cannot end them, as a printer that went away.
    HDC failing = CreateCompatibleDC(NULL);
    ASSERT_NE(nullptr, failing);
    // Set before the job starts, since the failure message is a modal box that would otherwise
    // wait for an answer.
    ExpectDialogs({{LoadUiString(IDS_PRINT_FAILED), IDOK}});
    EXPECT_EQ(0, PrintActiveSheet(failing, PRINT_WHOLE_SHEET));
    // The path that gives up the job must enable the window too, not just the one that completes
    // it.
    EXPECT_TRUE(IsWindowEnabled(MainChildWindows.main));
    DeleteDC(failing);
}

}  // namespace
