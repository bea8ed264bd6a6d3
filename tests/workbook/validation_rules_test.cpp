// The data-validation rules without a window: each rule type and operator on
// the values a cell can hold, list sources, bounds that fail, the rule that
// covers a cell and the walk over an entry's cells that stops at each failure.
#include "tests/common/cell_support.h"
#include "workbook/validation_rules.h"

#include <string>
#include <vector>

namespace {

// The shared cells lie in columns E to G, clear of B2, where the entries go, and of columns A to
// C, which the walks cover, so they add no failures there. SetUp runs again for each test, so a
// test may overwrite one of them, as the walk test does with G1.
class ValidationRulesTest : public FormulaTest {
protected:
    void SetUp() override
    {
        FormulaTest::SetUp();
        // List sources: a text, a number, a logical and an error.
        PutColumn(SHEET1, L"E1", {L"Apple", L"5", L"TRUE", L"=1/0"});
        // Read by the rule =Sheet2!$A$1:$A$2, whose source lies on a sheet other than that of the
        // tested cell.
        PutColumn(SHEET2, L"A1", {L"Pear", L"7"});
        Put(L"F1", L"10");     // a bound read from a cell
        Put(L"F2", L"word");   // a bound that is no number
        // The date case takes its bound from =$G$1+1, which is 1/2/2024. The entry 1/2/2024 equals
        // that bound and so is not greater.
        Put(L"G1", L"1/1/2024");
    }
};

// A copy of the cell's value (computed first when dirty); the caller frees it.
CellValue ValueOf(const wchar_t* address)
{
    SheetRange at = On(SHEET1, address);
    CellValue out = {};
    GetCellValueAt(&at, &out);
    return out;
}

// A rule as the dialog stores it; the texts are the test's literals.
ValidationRule MakeRule(int type, int op, const wchar_t* formula1, const wchar_t* formula2 = nullptr,
                        int literalList = 0)
{
    // Zeroing leaves the members not set below at zero or null.
    ValidationRule rule = {};
    rule.type = type;
    rule.op = op;
    // With 1, formula1 holds the items themselves, split at commas. With 0, a list rule reads
    // formula1 as a reference to the cells that hold the items.
    rule.literalList = literalList;
    // The walk passes over a rule whose showError is 0, so the ordinary case sets it.
    rule.showError = 1;
    // The casts only satisfy the member types. The texts are string literals owned by no one, so a
    // rule made here must not reach code that edits or frees them.
    rule.formula1 = const_cast<WCHAR*>(formula1);
    rule.formula2 = const_cast<WCHAR*>(formula2);
    return rule;
}

// The rows share B2 and run in order, yet none relies on an earlier one: a row either writes its
// own entry there or tests an empty value with a rule that does not read B2.
TEST_F(ValidationRulesTest, EachRuleTypeTestsTheValueOfTheCell)
{
    // The entry goes into B2 and its value is tested; NULL tests an empty value.
    static const struct {
        // Shown by SCOPED_TRACE when a row fails, as the loop reports the same source line for
        // them all.
        const char* name;
        // For list, custom and any-value rows the operator is a mere filler. The numbers 8 and 9
        // are out of range on purpose: an unknown operator fails the entry, while an unknown type
        // lets it pass.
        int type, op;
        // A text with a leading = is evaluated and must give a number where a bound is needed, so
        // =$F$2 (word) fails. A plain text is read as a constant, and one that is no number counts
        // as 0, so abc equals the entry 0. Relative references are written as seen from A1 and
        // move with the tested cell.
        const wchar_t* formula1;
        // Needed only by the two between operators, which include both bounds: 10 passes between 1
        // and 10 and fails not between.
        const wchar_t* formula2;
        // The two kinds of list match differently. A literal item is compared by its value as
        // well, so 2.50 accepts 2.5 and the item 7 accepts the text "7". In a range the kinds must
        // agree, so the number 5 in E2 refuses the text "5".
        int literalList;
        // Entered as if typed, so a text that looks like a number has to be written as a formula,
        // such as ="5". A blank is not the same as empty text: the empty item in a,,b accepts =""
        // but refuses a blank.
        const wchar_t* entry;
        // Compared for equality with the result, so a pass must be exactly 1. Two rows that need
        // working out: =1/3 shows as 0. and 15 digits, which makes length 17; 12/31/2024 6:00 is a
        // quarter of a day past the bound 12/31/2024, so it fails less or equal.
        int passes;
    } cases[] = {
        // type               op                    formula1     formula2  list entry       passes
        {"any value takes an error", VTYPE_ANY_VALUE, VO_BETWEEN, nullptr, nullptr, 0, L"=1/0", 1},
        {"whole number in the bounds", VTYPE_WHOLE_NUMBER, VO_BETWEEN, L"1", L"10", 0, L"6", 1},
        {"whole number on the low bound", VTYPE_WHOLE_NUMBER, VO_BETWEEN, L"1", L"10", 0, L"1", 1},
        {"whole number on the high bound", VTYPE_WHOLE_NUMBER, VO_BETWEEN, L"1", L"10", 0, L"10", 1},
        {"whole number above the bounds", VTYPE_WHOLE_NUMBER, VO_BETWEEN, L"1", L"10", 0, L"11", 0},
        {"a fraction is no whole number", VTYPE_WHOLE_NUMBER, VO_BETWEEN, L"1", L"10", 0, L"2.5", 0},
        {"a negative fraction is no whole number", VTYPE_WHOLE_NUMBER, VO_LESS, L"0", nullptr, 0, L"-2.5", 0},
        {"text is no whole number", VTYPE_WHOLE_NUMBER, VO_BETWEEN, L"1", L"10", 0, L"abc", 0},
        {"a logical is no whole number", VTYPE_WHOLE_NUMBER, VO_BETWEEN, L"0", L"10", 0, L"TRUE", 0},
        {"an error is no whole number", VTYPE_WHOLE_NUMBER, VO_BETWEEN, L"1", L"10", 0, L"=1/0", 0},
        {"a blank is no whole number", VTYPE_WHOLE_NUMBER, VO_BETWEEN, L"0", L"10", 0, nullptr, 0},
        {"a formula's number is tested", VTYPE_WHOLE_NUMBER, VO_BETWEEN, L"1", L"10", 0, L"=2*3", 1},
        {"decimal takes a fraction", VTYPE_DECIMAL, VO_BETWEEN, L"1", L"10", 0, L"2.5", 1},
        {"decimal not between, inside", VTYPE_DECIMAL, VO_NOT_BETWEEN, L"1", L"10", 0, L"2.5", 0},
        {"decimal not between, below", VTYPE_DECIMAL, VO_NOT_BETWEEN, L"1", L"10", 0, L"0.5", 1},
        {"decimal not between, above", VTYPE_DECIMAL, VO_NOT_BETWEEN, L"1", L"10", 0, L"10.5", 1},
        {"decimal not between, on a bound", VTYPE_DECIMAL, VO_NOT_BETWEEN, L"1", L"10", 0, L"10", 0},
        {"equal, equal", VTYPE_DECIMAL, VO_EQUAL, L"3", nullptr, 0, L"3", 1},
        {"equal, not equal", VTYPE_DECIMAL, VO_EQUAL, L"3", nullptr, 0, L"3.0001", 0},
        {"not equal, equal", VTYPE_DECIMAL, VO_NOT_EQUAL, L"3", nullptr, 0, L"3", 0},
        {"not equal, other", VTYPE_DECIMAL, VO_NOT_EQUAL, L"3", nullptr, 0, L"4", 1},
        {"greater, above", VTYPE_DECIMAL, VO_GREATER, L"3", nullptr, 0, L"4", 1},
        {"greater, equal", VTYPE_DECIMAL, VO_GREATER, L"3", nullptr, 0, L"3", 0},
        {"less, below", VTYPE_DECIMAL, VO_LESS, L"3", nullptr, 0, L"2", 1},
        {"less, equal", VTYPE_DECIMAL, VO_LESS, L"3", nullptr, 0, L"3", 0},
        {"greater or equal, equal", VTYPE_DECIMAL, VO_GREATER_OR_EQUAL, L"3", nullptr, 0, L"3", 1},
        {"greater or equal, below", VTYPE_DECIMAL, VO_GREATER_OR_EQUAL, L"3", nullptr, 0, L"2.9", 0},
        {"less or equal, equal", VTYPE_DECIMAL, VO_LESS_OR_EQUAL, L"3", nullptr, 0, L"3", 1},
        {"less or equal, above", VTYPE_DECIMAL, VO_LESS_OR_EQUAL, L"3", nullptr, 0, L"3.1", 0},
        {"an operator out of range fails", VTYPE_DECIMAL, 8, L"3", nullptr, 0, L"3", 0},
        {"a bound from a cell", VTYPE_DECIMAL, VO_LESS_OR_EQUAL, L"=$F$1", nullptr, 0, L"10", 1},
        {"a bound from a cell, above it", VTYPE_DECIMAL, VO_LESS_OR_EQUAL, L"=$F$1", nullptr, 0, L"11", 0},
        {"a bound that is text fails", VTYPE_DECIMAL, VO_LESS_OR_EQUAL, L"=$F$2", nullptr, 0, L"1", 0},
        {"a bound that is an error fails", VTYPE_DECIMAL, VO_GREATER, L"=1/0", nullptr, 0, L"1", 0},
        {"a missing high bound fails", VTYPE_DECIMAL, VO_BETWEEN, L"1", L"=$F$2", 0, L"2", 0},
        {"a bound text that is no number is 0", VTYPE_DECIMAL, VO_EQUAL, L"abc", nullptr, 0, L"0", 1},
        {"date in the year", VTYPE_DATE, VO_BETWEEN, L"1/1/2024", L"12/31/2024", 0, L"6/15/2024", 1},
        {"date on the year's last day", VTYPE_DATE, VO_BETWEEN, L"1/1/2024", L"12/31/2024", 0, L"12/31/2024", 1},
        {"date after the year", VTYPE_DATE, VO_BETWEEN, L"1/1/2024", L"12/31/2024", 0, L"1/1/2025", 0},
        {"date bound from a formula", VTYPE_DATE, VO_GREATER, L"=$G$1+1", nullptr, 0, L"1/2/2024", 0},
        {"date with a time of day", VTYPE_DATE, VO_LESS_OR_EQUAL, L"12/31/2024", nullptr, 0, L"12/31/2024 6:00", 0},
        {"date as text fails", VTYPE_DATE, VO_GREATER, L"1/1/2024", nullptr, 0, L"soon", 0},
        {"time within the hours", VTYPE_TIME, VO_BETWEEN, L"9:00", L"17:00", 0, L"12:30", 1},
        {"time after the hours", VTYPE_TIME, VO_BETWEEN, L"9:00", L"17:00", 0, L"18:00", 0},
        {"time keeps its seconds", VTYPE_TIME, VO_LESS, L"12:00", nullptr, 0, L"11:59:59", 1},
        {"time in the afternoon", VTYPE_TIME, VO_GREATER, L"12:00", nullptr, 0, L"1:00 PM", 1},
        {"literal list, an item", VTYPE_LIST, VO_BETWEEN, L"Yes,No", nullptr, 1, L"No", 1},
        {"literal list, only in case", VTYPE_LIST, VO_BETWEEN, L"Yes,No", nullptr, 1, L"yes", 0},
        {"literal list, a part of an item", VTYPE_LIST, VO_BETWEEN, L"Yes,No", nullptr, 1, L"Ye", 0},
        {"literal list, a number item", VTYPE_LIST, VO_BETWEEN, L"1,2.5,3", nullptr, 1, L"2.5", 1},
        {"literal list, a number not listed", VTYPE_LIST, VO_BETWEEN, L"1,2.5,3", nullptr, 1, L"2", 0},
        {"literal list, a number as written differently", VTYPE_LIST, VO_BETWEEN, L"1,2.50,3", nullptr, 1, L"2.5",
         1},
        {"literal list, a text item that reads as a number", VTYPE_LIST, VO_BETWEEN, L"a,7", nullptr, 1, L"=\"7\"",
         1},
        {"literal list, a logical never matches", VTYPE_LIST, VO_BETWEEN, L"TRUE,FALSE", nullptr, 1, L"TRUE", 0},
        {"literal list, a blank never matches", VTYPE_LIST, VO_BETWEEN, L"a,,b", nullptr, 1, nullptr, 0},
        {"literal list, an empty item matches empty text", VTYPE_LIST, VO_BETWEEN, L"a,,b", nullptr, 1, L"=\"\"", 1},
        {"literal list, an empty list", VTYPE_LIST, VO_BETWEEN, nullptr, nullptr, 1, L"a", 0},
        {"range list, a text", VTYPE_LIST, VO_BETWEEN, L"=$E$1:$E$4", nullptr, 0, L"Apple", 1},
        {"range list, only in case", VTYPE_LIST, VO_BETWEEN, L"=$E$1:$E$4", nullptr, 0, L"apple", 0},
        {"range list, a number", VTYPE_LIST, VO_BETWEEN, L"=$E$1:$E$4", nullptr, 0, L"5", 1},
        {"range list, a number as text does not match", VTYPE_LIST, VO_BETWEEN, L"=$E$1:$E$4", nullptr, 0, L"=\"5\"",
         0},
        {"range list, a logical", VTYPE_LIST, VO_BETWEEN, L"=$E$1:$E$4", nullptr, 0, L"TRUE", 1},
        {"range list, the same error", VTYPE_LIST, VO_BETWEEN, L"=$E$1:$E$4", nullptr, 0, L"=1/0", 1},
        {"range list, another error", VTYPE_LIST, VO_BETWEEN, L"=$E$1:$E$4", nullptr, 0, L"=NA()", 0},
        {"range list, a blank", VTYPE_LIST, VO_BETWEEN, L"=$E$1:$E$6", nullptr, 0, nullptr, 0},
        {"range list moved with the cell", VTYPE_LIST, VO_BETWEEN, L"=D1:D2", nullptr, 0, L"5", 1},
        {"range list moved past its items", VTYPE_LIST, VO_BETWEEN, L"=D2:D3", nullptr, 0, L"Apple", 0},
        {"range list on another sheet", VTYPE_LIST, VO_BETWEEN, L"=Sheet2!$A$1:$A$2", nullptr, 0, L"Pear", 1},
        {"range list that is no reference", VTYPE_LIST, VO_BETWEEN, L"=1+1", nullptr, 0, L"2", 0},
        {"text length, short enough", VTYPE_TEXT_LENGTH, VO_LESS_OR_EQUAL, L"3", nullptr, 0, L"abc", 1},
        {"text length, too long", VTYPE_TEXT_LENGTH, VO_LESS_OR_EQUAL, L"3", nullptr, 0, L"abcd", 0},
        {"text length of a number's digits", VTYPE_TEXT_LENGTH, VO_LESS_OR_EQUAL, L"3", nullptr, 0, L"1234", 0},
        {"text length of a fraction", VTYPE_TEXT_LENGTH, VO_EQUAL, L"4", nullptr, 0, L"0.25", 1},
        {"text length of a number to 15 digits", VTYPE_TEXT_LENGTH, VO_EQUAL, L"17", nullptr, 0, L"=1/3", 1},
        {"text length of TRUE", VTYPE_TEXT_LENGTH, VO_EQUAL, L"4", nullptr, 0, L"TRUE", 1},
        {"text length of FALSE", VTYPE_TEXT_LENGTH, VO_EQUAL, L"5", nullptr, 0, L"FALSE", 1},
        {"text length of a blank", VTYPE_TEXT_LENGTH, VO_EQUAL, L"0", nullptr, 0, nullptr, 1},
        {"text length of an error fails", VTYPE_TEXT_LENGTH, VO_GREATER_OR_EQUAL, L"0", nullptr, 0, L"=1/0", 0},
        {"text length counts Hangul by characters", VTYPE_TEXT_LENGTH, VO_EQUAL, L"2", nullptr, 0, L"한글", 1},
        {"custom, true at the cell", VTYPE_CUSTOM, VO_BETWEEN, L"=A1>5", nullptr, 0, L"6", 1},
        {"custom, false at the cell", VTYPE_CUSTOM, VO_BETWEEN, L"=A1>5", nullptr, 0, L"4", 0},
        {"custom, a number as a condition", VTYPE_CUSTOM, VO_BETWEEN, L"=A1", nullptr, 0, L"2", 1},
        {"custom, an error fails", VTYPE_CUSTOM, VO_BETWEEN, L"=A1", nullptr, 0, L"=1/0", 0},
        {"custom, text that is no logical fails", VTYPE_CUSTOM, VO_BETWEEN, L"=\"x\"", nullptr, 0, L"1", 0},
        {"custom without a formula fails", VTYPE_CUSTOM, VO_BETWEEN, nullptr, nullptr, 0, L"1", 0},
        {"an unknown type passes", 9, VO_BETWEEN, nullptr, nullptr, 0, L"=1/0", 1},
    };
    // Row and column count from 0, so this is B2. One row and one column from A1 turns =D1:D2 into
    // E2:E3, which holds 5 and TRUE, and =D2:D3 into E3:E4, which no longer reaches Apple in E1.
    CellAddress at = {1, 1};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The zeroed value is the blank that rows without an entry test; its text length is 0.
        CellValue value = {};
        if (c.entry) {
            // The entry must be in the sheet and not only in value, because the custom formula =A1
            // reads B2 itself when tested there.
            Put(L"B2", c.entry);
            value = ValueOf(L"B2");
        }
        ValidationRule rule = MakeRule(c.type, c.op, c.formula1, c.formula2, c.literalList);
        EXPECT_EQ(c.passes, PassesValidation(&rule, at, &value));
        // Frees the copy from ValueOf before the next row makes another; a blank value goes
        // through here too.
        FreeCellValue(&value);
    }
}

// B2:C4 lies wholly inside A1:D5, so both rules hold its cells and the order of adding decides.
// Added the other way round, the larger range would cover B2 and C4 as well.
TEST_F(ValidationRulesTest, TheFirstRuleWhoseRangeHoldsTheCellCovers)
{
    // The returned number is the rule's index, which the table below expects, so a wrong one ends
    // the test here.
    ASSERT_EQ(0, AddValidationRule(SheetGrid(SHEET1), R(L"B2:C4"), {VTYPE_DECIMAL, VO_LESS, VES_STOP, L"1"}));
    // The closing NULL and 1 mean no second formula and a literal list.
    ASSERT_EQ(1, AddValidationRule(SheetGrid(SHEET1), R(L"A1:D5"), {VTYPE_LIST, VO_BETWEEN, VES_STOP, L"a", NULL, 1}));
    static const struct {
        const wchar_t* cell;
        int rule;
    } cases[] = {
        {L"B2", 0}, {L"C4", 0},     // the corners of the first rule's range
        {L"A1", 1}, {L"D5", 1}, {L"D4", 1},
        {L"E1", -1}, {L"A6", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cell);
        CellRange at = R(c.cell);
        // The answer depends on the ranges alone: E1 holds Apple but lies in no rule's range, so
        // it gives -1.
        EXPECT_EQ(c.rule, FindValidationRule(CellAddress{at.firstRow, at.firstColumn}));
    }
}

// The cells the walk over the range stops at, as addresses with their rules.
std::vector<std::pair<std::wstring, int>> WalkFailures(const CellRange& range)
{
    std::vector<std::pair<std::wstring, int>> failures;
    ValidationWalk walk = StartValidationWalk(&range);
    // Each successful call leaves the failing cell in walk.failed and the index of its rule in
    // walk.rule, and the next call goes on from there.
    while (NextValidationFailure(&walk)) {
        WCHAR address[16];
        FormatCellAddress(walk.failed->row, walk.failed->column, ROW_RELATIVE, COLUMN_RELATIVE, address);
        // The address is copied into a string here, since the buffer belongs to this pass of the
        // loop.
        failures.push_back({address, walk.rule});
    }
    // Once the walk has ended, it must no longer point at the last failure.
    EXPECT_EQ(nullptr, walk.failed);
    EXPECT_EQ(-1, walk.rule);
    return failures;
}

TEST_F(ValidationRulesTest, TheWalkStopsAtEachCellThatFailsItsRuleInRowOrder)
{
    GridBody* grid = SheetGrid(SHEET1);
    Put(L"B1", L"50");
    Put(L"D1", L"99");
    Put(L"G1", L"3");
    // Gives 6, which passes the rule from 1 to 10 until G1 changes at the end of the test.
    Put(L"A1", L"=G1*2");
    EXPECT_TRUE(WalkFailures(R(L"A1:C3")).empty()) << "a sheet without rules has no failures";

    ASSERT_EQ(0, AddValidationRule(grid, R(L"A1:D1"), {VTYPE_WHOLE_NUMBER, VO_BETWEEN, VES_STOP, L"1", L"10"}));
    ASSERT_EQ(1, AddValidationRule(grid, R(L"A2:C2"), {VTYPE_LIST, VO_BETWEEN, VES_STOP, L"Yes,No", NULL, 1}));
    ASSERT_EQ(2, AddValidationRule(grid, R(L"A3:C3"), {VTYPE_ANY_VALUE}));
    // The text 50 has two characters and would pass this rule, but rule 0 also holds B1 and was
    // added first, so the failure is reported with index 0.
    ASSERT_EQ(3, AddValidationRule(grid, R(L"B1"), {VTYPE_TEXT_LENGTH, VO_LESS_OR_EQUAL, VES_STOP, L"5"}));
    // A rule with the warning style stops the walk too: 2 in B4 is not below 0 and is reported,
    // while -1 in C4 passes.
    ASSERT_EQ(4, AddValidationRule(grid, R(L"A4:C4"), {VTYPE_DECIMAL, VO_LESS, VES_WARNING, L"0"}));
    // Changed in the grid's own list after adding. Without it, maybe in A2 would fail the list
    // Yes,No and appear between B1 and B4.
    grid->validations[1].rule.showError = 0;
    Put(L"A2", L"maybe");   // its rule shows no error
    Put(L"A3", L"=1/0");    // any value
    Put(L"C4", L"-1");
    Put(L"B4", L"2");

    // B1 passes the later rule but the first one covers it; D1 lies outside
    // the walk; C1 and A4 have no cell.
    std::vector<std::pair<std::wstring, int>> expected = {{L"B1", 0}, {L"B4", 4}};
    EXPECT_EQ(expected, WalkFailures(R(L"A1:C4")));

    // A dirty cell is computed before it is tested.
    ASSERT_EQ(1, EnterCellText(SHEET1, 0, 6, L"20", 15, CELL_KEEP_DEPENDENTS));
    // G1 (row 0, column 6) now holds 20, but CELL_KEEP_DEPENDENTS leaves the cells that use it
    // alone, so A1 is marked by hand.
    CellAt(SHEET1, L"A1")->state = CS_DIRTY;
    // A1 is now 20*2 = 40, above the high bound 10. Its old result 6 would have passed, so its
    // place in the list shows that the walk computed it first.
    expected = {{L"A1", 0}, {L"B1", 0}};
    EXPECT_EQ(expected, WalkFailures(R(L"A1:C1")));
    EXPECT_EQ(L"40", ValueAt(SHEET1, L"A1"));
}

}  // namespace
