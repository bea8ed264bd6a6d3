// Go To as an engine: which texts name a place to go, going there with the
// way back kept, hidden sheets, and the scroll flag.
#include "commands/commands.h"
#include "tests/common/cell_support.h"

#include <string>

namespace {

// Drives ParseGoToReference and GoToReference without a dialog. Select puts a starting selection
// straight into a grid, then Where and WayBack read back the two things a jump changes: the active
// sheet with its selection, and the workbook's gotoReturn.
class GoToTest : public FormulaTest {
protected:
    static GridBody* Grid(int sheet) { return &CurrentWorkbook()->sheets[sheet]->grid; }

    // Writes the grid directly and leaves gotoReturn alone, so a later change in WayBack comes
    // from GoToReference.
    static void Select(int sheet, const wchar_t* range)
    {
        Grid(sheet)->selection = R(range);
        Grid(sheet)->activeCell = {Grid(sheet)->selection.firstRow, Grid(sheet)->selection.firstColumn};
    }

    static std::wstring WayBack() { return FormatRangeReference(&CurrentWorkbook()->gotoReturn, REF_GO_TO); }

    // "Sheet!range, active cell" of the active sheet.
    static std::wstring Where()
    {
        Workbook* book = CurrentWorkbook();
        const GridBody* grid = Grid(book->activeSheet);
        SheetRange selection = {(int16_t)book->activeSheet, grid->selection};
        CellRange active = {grid->activeCell.row, grid->activeCell.column, grid->activeCell.row,
                            grid->activeCell.column};
        return std::wstring(FormatRangeReference(&selection, REF_A1_STYLE)) + L" " + DescribeRange(active);
    }
};

TEST_F(GoToTest, ReferencesAndNamesOnWorksheetsAndMacroSheetsAreAccepted)
{
    AddName(L"Data", L"=Sheet2!$B$2:$D$4");
    AddName(L"Rate", L"=0.05");
    // The last argument is the sheet's index plus one, which ties Here to Sheet2.
    AddName(L"Here", L"=$E$5", SHEET2 + 1);
    CurrentWorkbook()->activeSheet = SHEET2;
    struct Case {
        const wchar_t* text;
        int sheet;              // -1: refused
        const wchar_t* range;
    };
    static const Case cases[] = {
        {L"B2", SHEET2, L"B2"},                     // no sheet: the active one
        {L"Sheet1!A1:C3", SHEET1, L"A1:C3"},
        {L"'My Sheet'!$B$2", MY_SHEET, L"B2"},
        {L"=Macro1!A1", MACRO1, L"A1"},
        {L"Data", SHEET2, L"B2:D4"},
        {L"Here", SHEET2, L"E5"},                   // a name of the active sheet
        {L"Chart1!A1", -1, L""},                    // a chart sheet has no cells
        {L"Nowhere!A1", -1, L""},
        {L"A1:", -1, L""},
        {L"A1 junk", -1, L""},
        {L"Rate", -1, L""},                         // a name that is no reference
        {L"", -1, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text);
        SheetRange range = {};
        int accepted = ParseGoToReference(c.text, &range);
        EXPECT_EQ(c.sheet >= 0, accepted == 1);
        // A refused text has no range to compare. A text accepted by mistake goes on and fails
        // again on the sheet, since -1 matches no sheet.
        if (!accepted) continue;
        EXPECT_EQ(c.sheet, range.sheet);
        EXPECT_EQ(c.range, DescribeRange(range.range));
    }
}

TEST_F(GoToTest, GoingElsewhereKeepsTheWayBack)
{
    Select(SHEET1, L"C3");
    EXPECT_EQ(L"Sheet1!$A$1", WayBack()) << "a new workbook's way back";
    SheetRange target;
    ASSERT_EQ(1, ParseGoToReference(L"Sheet2!B2:D9", &target));
    ASSERT_EQ(1, GoToReference(&target, GOTO_NO_SCROLL));
    EXPECT_EQ(L"Sheet2!B2:D9 B2", Where());
    EXPECT_EQ(L"Sheet1!$C$3", WayBack());

    // Taken as a copy because GoToReference rewrites gotoReturn while it goes. A pointer to the
    // field itself would have its target change from Sheet1!C3 to Sheet2!B2:D9 under the call.
    SheetRange back = CurrentWorkbook()->gotoReturn;
    ASSERT_EQ(1, GoToReference(&back, GOTO_NO_SCROLL));
    EXPECT_EQ(L"Sheet1!C3 C3", Where());
    EXPECT_EQ(L"Sheet2!$B$2:$D$9", WayBack());

    // Sheet -1 stands for the active sheet, which is Sheet1 again after the way back.
    SheetRange here = On(-1, L"F7");
    ASSERT_EQ(1, GoToReference(&here, GOTO_SCROLL));
    EXPECT_EQ(L"Sheet1!F7 F7", Where());
    EXPECT_EQ(L"Sheet1!$C$3", WayBack());
    // Rows and columns count from 0, so F7 is row 6, column 5. With GOTO_SCROLL the target becomes
    // the scroll origin.
    EXPECT_EQ(6, Grid(SHEET1)->scrollOrigin.row);
    EXPECT_EQ(5, Grid(SHEET1)->scrollOrigin.column);
}

TEST_F(GoToTest, AHiddenSheetIsAcceptedButChangesNothing)
{
    Select(SHEET1, L"C3");
    // The hidden state counts on going, not on parsing: the text still parses with 1, then
    // GoToReference returns 0 before the selection or the way back has changed.
    CurrentWorkbook()->sheets[SHEET2]->visibility = 1;
    SheetRange target;
    ASSERT_EQ(1, ParseGoToReference(L"Sheet2!A1", &target));
    EXPECT_EQ(0, GoToReference(&target, GOTO_NO_SCROLL));
    EXPECT_EQ(L"Sheet1!C3 C3", Where());
    EXPECT_EQ(L"Sheet1!$A$1", WayBack());
}

}  // namespace
