// The range utilities: the region of filled cells around a cell, a range
// clipped to the used area, and ranges written as reference text.
#include "commands/commands.h"
#include "tests/common/cell_support.h"

namespace {

// The absolute parts, as flag bits of the reference text.
constexpr int Absolute(uint32_t referenceFlags)
{
    // The case table below stores its flags as int, so the unsigned bits are converted here before
    // they are joined with the other flags.
    return (int)referenceFlags;
}

class RangeUtilitiesTest : public FormulaTest {
protected:
    static std::wstring Describe(const CellRange& range) { return DescribeRanges(1, &range); }

    // Fills every cell of the ranges with "1".
    static void Fill(int sheet, std::initializer_list<const wchar_t*> ranges)
    {
        // Both ends of a range belong to it, so A1:B10 enters twenty cells. An empty list fills
        // nothing, which the case with the totals cell alone relies on.
        for (const wchar_t* text : ranges) {
            CellRange r = R(text);
            for (int row = r.firstRow; row <= r.lastRow; row++) {
                for (int column = r.firstColumn; column <= r.lastColumn; column++) {
                    // A failed ASSERT returns from Fill alone: the calling test still runs on,
                    // with the remaining cells not entered.
                    ASSERT_EQ(1, EnterCellText(sheet, row, column, L"1"));
                }
            }
        }
    }
};

TEST_F(RangeUtilitiesTest, CurrentRegionGrowsOverFilledNeighboursAndLeavesTotalsOut)
{
    struct Case {
        const char* name;
        std::initializer_list<const wchar_t*> filled;
        const wchar_t* totals;  // a cell holding a SUBTOTAL call; NULL none
        const wchar_t* start;
        const wchar_t* region;  // NULL: no region
    };
    // Cells touching at a corner count as neighbours: A2 and B3 do, so A1:A2 and B3:B4 give the
    // rectangle A1:B4, while the empty A4 keeps A5 out of A1:A3. An empty start cell beside the
    // block is not added to it, so starting at C3 next to A1:B4 gives A1:B4.
    static const Case cases[] = {
        {"a block with its totals row below", {L"A1:B10"}, L"B11", L"A1", L"A1:B10"},
        {"from inside the block", {L"A1:C4"}, NULL, L"B3", L"A1:C4"},
        {"an empty cell to the right", {L"A1:B4"}, NULL, L"C3", L"A1:B4"},
        {"an empty cell diagonally below", {L"A1:B2"}, NULL, L"C3", L"A1:B2"},
        {"an empty cell diagonally above", {L"B3:C4"}, NULL, L"A2", L"B3:C4"},
        {"a gap ends the block", {L"A1:A3", L"A5"}, NULL, L"A2", L"A1:A3"},
        {"a diagonal touch joins", {L"A1:A2", L"B3:B4"}, NULL, L"A1", L"A1:B4"},
        {"one filled cell alone", {L"D5"}, NULL, L"D5", L"D5"},
        {"the sheet's last corner", {L"IU65535:IV65536"}, NULL, L"IV65536", L"IU65535:IV65536"},
        {"nothing around", {L"A1"}, NULL, L"D5", NULL},
        {"the totals row alone is kept", {}, L"C7", L"C7", L"C7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cells left from the case before could join the next region, so the whole sheet is
        // emptied first.
        SheetRange whole = On(SHEET1, L"A1:IV65536");
        DeleteCellsInRange(&whole);
        Fill(SHEET1, c.filled);
        if (c.totals) Put(c.totals, L"=subtotal(9,B1:B10)");
        CellRange start = R(c.start);
        CellRange region = {};
        int found = FindCurrentRegion(SHEET1, CellAddress{start.firstRow, start.firstColumn}, &region);
        // With no filled cell at the start or next to it the function returns 0, and the region is
        // then not looked at.
        if (!c.region) {
            EXPECT_EQ(0, found);
            continue;
        }
        ASSERT_EQ(1, found);
        EXPECT_EQ(c.region, Describe(region));
    }
}

TEST_F(RangeUtilitiesTest, ClippingStopsAtTheLastCellWithText)
{
    // The used area ends at row 5 and column C, and the expected ends follow from that: A3:IV65536
    // loses the rows past 5 and the columns past C and becomes A3:C5.
    Fill(SHEET1, {L"B2:C5"});
    struct Case {
        int sheet;
        const wchar_t* range;
        const wchar_t* clipped;
    };
    static const Case cases[] = {
        {SHEET1, L"A1:B65536", L"A1:B5"},     // whole columns
        {SHEET1, L"A1:IV1", L"A1:C1"},        // one row keeps its row
        {SHEET1, L"A3:IV65536", L"A3:C5"},
        {SHEET1, L"F10:G20", L"F10"},     // beyond the used area: never before the first row or column
        {SHEET1, L"B2:C3", L"B2:C3"},         // inside: unchanged
        {SHEET2, L"A1:A65536", L"A1"},      // an empty sheet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sheet << " " << c.range);
        // Clipping changes the range in place, so each case parses a fresh one. The first cell
        // stays where it is; the last row and column move in.
        CellRange range = R(c.range);
        ClipRangeToUsedArea(c.sheet, &range);
        EXPECT_EQ(c.clipped, Describe(range));
    }
}

TEST_F(RangeUtilitiesTest, ReferenceTextFollowsTheFlags)
{
    // The case with REF_WORKBOOK_NAME expects the file name without its folder, inside the same
    // quotes as the sheet name.
    ASSERT_EQ(1, DupString(&CurrentWorkbook()->path, L"C:\\data\\Book One.xls"));
    struct Case {
        // A sheet of -1 leaves the sheet name out of the text.
        int sheet;
        const wchar_t* range;
        int flags;
        const wchar_t* text;
    };
    // Without the A1 style, an absolute part is a bare number and a relative one stands in
    // brackets. The bracketed number is the position counted from 1, not a distance from some
    // cell: B2 with no flags is R[2]C[2], and column IV is C[256].
    static const Case cases[] = {
        {SHEET1, L"B2", REF_GO_TO, L"Sheet1!$B$2"},
        {-1, L"B2", REF_AUTOSUM, L"B2"},
        {MY_SHEET, L"B2", REF_GO_TO, L"'My Sheet'!$B$2"},
        {APOSTROPHE_SHEET, L"B2", REF_GO_TO, L"'It''s'!$B$2"},
        {SHEET1, L"B2:D9", REF_DEFINED_NAME, L"=Sheet1!$B$2:$D$9"},
        {-1, L"A1:B3", REF_A1_STYLE | Absolute(REF_FIRST_ROW_ABSOLUTE | REF_LAST_COLUMN_ABSOLUTE), L"A$1:$B3"},
        // One cell whose two ends are written differently is written twice.
        {-1, L"B2", REF_A1_STYLE | Absolute(REF_FIRST_ROW_ABSOLUTE), L"B$2:B2"},
        {SHEET1, L"B2:D9", REF_ALL_ABSOLUTE, L"Sheet1!R2C2:R9C4"},
        {-1, L"B2:D9", 0, L"R[2]C[2]:R[9]C[4]"},
        {-1, L"IV65536", REF_FIRST_ROW_ABSOLUTE | REF_LAST_ROW_ABSOLUTE, L"R65536C[256]"},
        {SHEET1, L"B2", REF_GO_TO | REF_WORKBOOK_NAME, L"'[Book One.xls]Sheet1'!$B$2"},
        {SHEET2, L"A1", REF_GO_TO | REF_EQUALS, L"=Sheet2!$A$1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sheet << " " << c.range << " " << c.flags);
        SheetRange range = {(int16_t)c.sheet, R(c.range)};
        // These results are not freed here; the text is compared before the next call, which may
        // write over it.
        EXPECT_STREQ(c.text, FormatRangeReference(&range, c.flags));
    }
}

TEST_F(RangeUtilitiesTest, AnOwnedReferenceOutlivesTheSharedBuffer)
{
    SheetRange first = On(SHEET1, L"A2:A7");
    WCHAR* owned = FormatRangeReference(&first, REF_CHART_SERIES);
    ASSERT_NE(nullptr, owned);
    SheetRange second = On(SHEET2, L"C1");
    const WCHAR* shared = FormatRangeReference(&second, REF_GO_TO);
    // Checked after the second call on purpose: had the series text been in the shared buffer, it
    // would now read as the Sheet2 reference.
    EXPECT_STREQ(L"=Sheet1!$A$2:$A$7", owned);
    EXPECT_STREQ(L"Sheet2!$C$1", shared);
    FreeAndNull(&owned);

    RunEachAllocationFailing({.act = [&] { owned = FormatRangeReference(&first, REF_CHART_SERIES); },
                              .check = [&](AllocationFailureRun& run) {
                                  if (run.failed) {
                                      // A failed allocation has to give NULL, not a partly written
                                      // text.
                                      EXPECT_EQ(nullptr, owned);
                                  }
                              }});
    // A run in which no allocation failed leaves a text in owned, and that text belongs to the
    // caller.
    FreeAndNull(&owned);
}

}  // namespace
