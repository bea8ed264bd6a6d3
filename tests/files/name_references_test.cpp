// Defined names found in formulas through the token compiler, and the users of
// a name recomputed when it changes.
#include "tests/common/cell_support.h"

namespace {

class ReferenceRewritingTest : public FormulaTest {};

TEST_F(ReferenceRewritingTest, FindsDefinedNamesInTheCompiledFormula)
{
    AddName(L"Other", L"=Sheet1!$B$1");
    AddName(L"Rate", L"=Sheet1!$A$1");
    AddName(L"Local", L"=$C$1", SHEET2 + 1);
    static const struct {
        int sheet;
        const wchar_t* text;
        const wchar_t* name;
        int found;
    } cases[] = {
        {SHEET1, L"=Rate*2", L"Rate", 1},
        {SHEET1, L"=rate*2", L"RATE", 1},                    // names compare without case
        {SHEET1, L"=Other+1", L"Rate", 0},
        {SHEET1, L"=\"Rate\"", L"Rate", 0},                  // inside a string it is no name
        {SHEET1, L"=\"a#b\"&Other&Rate", L"Rate", 1},        // the walk steps over the string
        {SHEET1, L"=SUM(A1:B2,Rate)", L"Rate", 1},
        {SHEET1, L"=Rates", L"Rate", 0},
        {SHEET2, L"=Local", L"Local", 1},
        {SHEET1, L"=Local", L"Local", 0},                    // not defined for this sheet
        {SHEET1, L"Rate", L"Rate", 1},                       // reference text compiles without "="
        {SHEET1, L"=Rate+", L"Rate", 0},                     // does not compile
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.found, FormulaReferencesName(c.sheet, c.text, c.name));
    }
}

TEST_F(ReferenceRewritingTest, RefreshingANameRecomputesItsUsers)
{
    AddName(L"Rate", L"=Sheet1!$A$1");
    auto enter = [](int row, int column, const wchar_t* text) {
        ASSERT_EQ(1, EnterCellText(SHEET1, row, column, text));
    };
    enter(0, 0, L"1");
    enter(1, 0, L"5");
    enter(0, 1, L"=Rate*2");
    enter(1, 1, L"=\"Rate\"");
    enter(2, 1, L"=B1+1");
    SheetRange b2 = {SHEET1, {1, 1, 1, 1}};
    FindCellAt(&b2)->state = CS_DISPLAY_VALID;
    Workbook* book = CurrentWorkbook();
    FreeAndNull(&book->names[0].definition);
    DupString(&book->names[0].definition, L"=Sheet1!$A$2");
    RefreshNameUsers(L"rate");
    SheetRange b1 = {SHEET1, {0, 1, 0, 1}}, b3 = {SHEET1, {2, 1, 2, 1}};
    Cell* user = FindCellAt(&b1);
    ASSERT_EQ(1, user->precedentCount);
    EXPECT_EQ(L"A2", DescribeRange(user->precedents[0].range));
    EXPECT_EQ(CS_DIRTY, FindCellAt(&b3)->state);             // its dependents follow
    EXPECT_EQ(CS_DISPLAY_VALID, FindCellAt(&b2)->state);     // the name only inside a string
    CellValue value = {};
    GetCellValueAt(&b3, &value);
    EXPECT_EQ(L"11", DescribeValue(value));
}

}  // namespace
