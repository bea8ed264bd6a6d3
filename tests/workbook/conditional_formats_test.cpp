// Which condition of a conditional format holds for a cell.
#include "tests/common/cell_support.h"

namespace {

class ConditionalFormatsTest : public FormulaTest {
protected:
    FormatCondition conditions[3] = {};
    CellRange ranges[2] = {};
    ConditionalFormat formats[2] = {};

    void SetUp() override
    {
        FormulaTest::SetUp();
        GridBody* grid = &CurrentWorkbook()->sheets[SHEET1]->grid;
        grid->conditionalFormats = formats;
        grid->conditionalFormatCount = 1;
    }

    void TearDown() override
    {
        GridBody* grid = &CurrentWorkbook()->sheets[SHEET1]->grid;
        grid->conditionalFormats = NULL;
        grid->conditionalFormatCount = 0;
        for (auto& c : conditions) {
            FreeAndNull(&c.formula1);
            FreeAndNull(&c.formula2);
        }
        FormulaTest::TearDown();
    }

    // One format over B2:D10 with one cell-value condition.
    void UseCondition(int type, int op, const wchar_t* first, const wchar_t* second)
    {
        for (auto& c : conditions) {
            FreeAndNull(&c.formula1);
            FreeAndNull(&c.formula2);
            c = FormatCondition{};
        }
        conditions[0].type = type;
        conditions[0].op = op;
        DupString(&conditions[0].formula1, first);
        DupString(&conditions[0].formula2, second);
        ranges[0] = {1, 1, 9, 3};
        formats[0] = {0, 1, &ranges[0], 1, &conditions[0]};
    }

    int Holds(const CellValue& value, int row = 3, int column = 1)
    {
        return FindFormatCondition(&CurrentWorkbook()->sheets[SHEET1]->grid, row, column, &value) != NULL;
    }
};

TEST_F(ConditionalFormatsTest, CellValueConditions)
{
    CellValue empty = {};
    empty.type = VAL_EMPTY;
    CellValue abc = TextValue(L"ABC");
    static const struct {
        int op;
        const wchar_t* first;
        const wchar_t* second;
        double x;
        int useEmpty;
        int expected;
    } cases[] = {
        {1, L"1", L"10", 1, 0, 1},     // between includes both ends
        {1, L"1", L"10", 10, 0, 1},
        {1, L"1", L"10", 10.5, 0, 0},
        {1, L"1", L"1/0", 5, 0, 0},    // an error bound never holds
        {1, L"0", L"10", 0, 1, 0},     // empty is below every number
        {2, L"1", L"10", 11, 0, 1},
        {2, L"1", L"10", 5, 0, 0},
        {3, L"0.1+0.2", NULL, 0.3, 0, 0},  // exact comparison, no tolerance
        {3, L"0.5", NULL, 0.5, 0, 1},
        {4, L"0.5", NULL, 0.5, 0, 0},
        {5, L"2", NULL, 3, 0, 1},
        {5, L"3", NULL, 3, 0, 0},
        {6, L"4", NULL, 3, 0, 1},
        {7, L"3", NULL, 3, 0, 1},
        {8, L"2", NULL, 3, 0, 0},
        {9, L"2", NULL, 3, 0, 0},      // an unknown operator fails
        {5, L"\"a\"", NULL, 3, 0, 0},  // every text ranks above every number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.op << " " << c.first << " x=" << c.x);
        UseCondition(1, c.op, c.first, c.second);
        EXPECT_EQ(c.expected, Holds(c.useEmpty ? empty : NumberValue(c.x)));
    }
    UseCondition(1, 3, L"\"abc\"", NULL);
    EXPECT_EQ(1, Holds(abc));  // texts compare without regard to case
    EXPECT_EQ(0, Holds(abc, 0, 0));  // outside every range
    FreeCellValue(&abc);
}

TEST_F(ConditionalFormatsTest, ErrorsFirstFormatAndFormulaConditions)
{
    UseCondition(2, 0, L"=TRUE", NULL);
    EXPECT_EQ(0, Holds(ErrorValue(ERR_NA)));  // an error cell matches nothing
    EXPECT_EQ(1, Holds(NumberValue(1)));

    // A formula stored relative to A1 is tested at the cell: =A1>5 at B4 reads B4.
    UseCondition(2, 0, L"=A1>5", NULL);
    PutValue(SHEET1, 3, 1, NumberValue(7));
    PutValue(SHEET1, 4, 1, NumberValue(2));
    EXPECT_EQ(1, Holds(NumberValue(7), 3, 1));
    EXPECT_EQ(0, Holds(NumberValue(2), 4, 1));

    // Only the first format covering a cell is tested, even when none of its conditions hold.
    FormatCondition never = {};
    never.type = 2;
    DupString(&never.formula1, L"=FALSE");
    FormatCondition always = {};
    always.type = 2;
    DupString(&always.formula1, L"=TRUE");
    CellRange everywhere = {0, 0, 100, 100};
    formats[0] = {0, 1, &everywhere, 1, &never};
    formats[1] = {0, 1, &everywhere, 1, &always};
    CurrentWorkbook()->sheets[SHEET1]->grid.conditionalFormatCount = 2;
    EXPECT_EQ(0, Holds(NumberValue(1)));
    FreeAndNull(&never.formula1);
    FreeAndNull(&always.formula1);
}

TEST_F(ConditionalFormatsTest, ComparisonRanks)
{
    CellValue empty = {};
    empty.type = VAL_EMPTY;
    CellValue emptyText = TextValue(L"");
    CellValue b = TextValue(L"b");
    CellValue upperA = TextValue(L"A");
    EXPECT_EQ(1, ConditionValuesEqual(&empty, &emptyText));
    EXPECT_EQ(0, ConditionValuesEqual(&emptyText, &empty));  // only an empty a accepts the empty text
    EXPECT_EQ(1, ConditionValueGreater(&b, &upperA));
    EXPECT_EQ(0, ConditionValueGreater(&upperA, &b));
    CellValue t = LogicalValue(1), f = LogicalValue(0), n = NumberValue(-5);
    EXPECT_EQ(1, ConditionValueGreater(&t, &f));
    EXPECT_EQ(1, ConditionValueGreater(&f, &b));
    EXPECT_EQ(1, ConditionValueGreater(&n, &empty));
    EXPECT_EQ(0, ConditionValueGreater(&empty, &n));
    FreeCellValue(&emptyText);
    FreeCellValue(&b);
    FreeCellValue(&upperA);
}

}  // namespace
