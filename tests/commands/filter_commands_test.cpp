// The AutoFilter as an engine on the model: one condition against a cell,
// the Top 10 boundary and its count, turning the filter on and off, applying
// criteria of several columns, Show All, the entries of a filter list, the
// custom dialog's mapping both ways, and the Top 10 and custom dialogs' OK.
#include "commands/commands.h"
#include "objects/controls.h"
#include "resources/resource_ids.h"
#include "tests/common/dialog_support.h"
#include "tests/workbook/block_test_support.h"

#include <commctrl.h>

#include <string>
#include <vector>

namespace {

// Exercises the filter through the sheet itself: a test enters cells, turns the filter on, writes
// a rule into the grid's criteria, applies it and reads the result back as the list of rows still
// shown. The criteria belong to the filter, so it has to be on before a rule is set, and nothing
// is hidden or shown again until ApplyAutoFilter or a command that ends the rule runs. Row 1 is
// the header in these lists and stays visible under every rule, which is why each expected list
// starts with 1. The condition matching, the count clamp and the dialog mapping are called
// directly, without a filter on a sheet.
class FilterTest : public BlockTest {
protected:
    // The up-down window class has to be registered before a dialog that uses it is created,
    // because Windows cannot create a dialog whose template names an unknown class.
    void SetUp() override
    {
        BlockTest::SetUp();
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_UPDOWN_CLASS};
        InitCommonControlsEx(&controls);
    }
    // UndoStack is global and not part of the fixture, so it is emptied here, ahead of the base
    // class's own teardown.
    void TearDown() override
    {
        FreeUndoStack();
        BlockTest::TearDown();
    }

    // "1 3 4": the 1-based rows from first to last that are not hidden.
    static std::wstring ShownRows(int first, int last) { return ShownRowsOf(Grid(), first, last); }

    // Points into the grid's own array, so a write through it changes the live filter. The index
    // counts from the filter's first column; the filters given rules here start in column A, so 0
    // is A and 1 is B.
    static FilterCriterion* Criterion(int column) { return &Grid()->filterCriteria[column]; }

    // Rewrites a condition in place. The condition owns a heap copy of its text, so the old copy
    // is released before the new one is made, and a NULL text leaves a condition without any. A
    // failed ASSERT leaves only this helper; the calling test goes on.
    static void SetCondition(FilterCondition* condition, uint8_t type, uint8_t op, const wchar_t* text)
    {
        FreeAndNull(&condition->text);
        condition->type = type;
        condition->op = op;
        if (text) {
            ASSERT_EQ(1, DupString(&condition->text, text));
        }
    }

    // A list of a header and the values below it in column A, filtered.
    void FilterColumn(std::vector<const wchar_t*> values)
    {
        // The header takes index 0, so values[i] lands in 1-based row i + 2: the first value is in
        // row 2.
        std::vector<const wchar_t*> column = {L"head"};
        column.insert(column.end(), values.begin(), values.end());
        for (size_t i = 0; i < column.size(); i++) {
            // An empty entry is not entered at all, which leaves a really blank cell in the list
            // instead of a cell holding an empty text.
            if (column[i] && *column[i]) EnterCell(SHEET1, (int)i, 0, column[i]);
        }
        // Selects header and values explicitly, so the filter range does not depend on the search
        // that a single selected cell starts, and a blank entry in the middle stays inside the
        // list. Four values give rows 0 to 4.
        Grid()->selection = {0, 0, (uint16_t)(column.size() - 1), 0};
        Grid()->activeCell = {0, 0};
        ASSERT_EQ(1, TurnAutoFilterOn());
    }
};

// Calls TestFilterCondition on its own, with the cell's display text, blankness and number passed
// in, so no sheet content plays a part.
TEST_F(FilterTest, OneConditionPassesCellsByNumberPatternOrText)
{
    struct Case {
        // The operator is a sum of 1 for less, 2 for equal and 4 for greater: 3 is <=, 5 is <> and
        // 6 is >=.
        uint8_t type, op;
        const wchar_t* condition;
        const wchar_t* cell;    // its display text; NULL: a blank cell
        // Separates a number from a text that is compared as such: "abc" is not a number, so it
        // fails "less than 5" whatever the number field holds.
        int isNumber;
        double number;
        int passes;
    };
    // The pairs mark the edges. "a*c" passes "AC" because the star may stand for no characters,
    // while "a?c" fails "abbc" because the question mark stands for exactly one. "2" passes a cell
    // displayed as "2.00" since the numbers are equal, but not 2.01. A blank cell equals only the
    // empty text. The last row has a type outside the known ones and passes nothing, even with
    // equal texts.
    static const Case cases[] = {
        // type            op  condition  cell     number?  value  passes
        {FCT_NONE,         0,  NULL,      L"x",    0,       0,     1},
        {FCT_BLANKS,       0,  NULL,      NULL,    0,       0,     1},
        {FCT_BLANKS,       0,  NULL,      L"x",    0,       0,     0},
        {FCT_NON_BLANKS,   0,  NULL,      L"x",    0,       0,     1},
        {FCT_NON_BLANKS,   0,  NULL,      NULL,    0,       0,     0},
        {FCT_COMPARE,      1,  L"5",      L"4",    1,       4,     1},
        {FCT_COMPARE,      1,  L"5",      L"5",    1,       5,     0},
        {FCT_COMPARE,      1,  L"5",      L"abc",  0,       0,     0},
        {FCT_COMPARE,      4,  L"5",      L"6",    1,       6,     1},
        {FCT_COMPARE,      3,  L"5",      L"5",    1,       5,     1},
        {FCT_COMPARE,      6,  L"5",      L"4",    1,       4,     0},
        // <= and >= of a text ask for the equal text, in any case.
        {FCT_COMPARE,      3,  L"abc",    L"ABC",  0,       0,     1},
        {FCT_COMPARE,      3,  L"abc",    L"abb",  0,       0,     0},
        {FCT_COMPARE,      6,  L"b",      L"c",    0,       0,     0},
        // = of a pattern: wildcards, no case.
        {FCT_COMPARE,      2,  L"a*c",    L"abc",  0,       0,     1},
        {FCT_COMPARE,      2,  L"a*c",    L"AC",   0,       0,     1},
        {FCT_COMPARE,      2,  L"a*c",    L"abd",  0,       0,     0},
        {FCT_COMPARE,      2,  L"a?c",    L"abbc", 0,       0,     0},
        {FCT_COMPARE,      2,  L"2",      L"2.00", 1,       2,     1},
        {FCT_COMPARE,      2,  L"2",      L"2.01", 1,       2.01,  0},
        {FCT_COMPARE,      2,  L"",       NULL,    0,       0,     1},
        {FCT_COMPARE,      2,  L"x",      NULL,    0,       0,     0},
        // <> with an empty text passes the non-blank cells.
        {FCT_COMPARE,      5,  L"",       L"x",    0,       0,     1},
        {FCT_COMPARE,      5,  L"",       L"3",    1,       3,     1},
        {FCT_COMPARE,      5,  L"",       NULL,    0,       0,     0},
        {FCT_COMPARE,      5,  L"x",      NULL,    0,       0,     1},
        {FCT_COMPARE,      5,  L"a*",     L"abc",  0,       0,     0},
        {FCT_COMPARE,      5,  L"3",      L"3",    1,       3,     0},
        {FCT_COMPARE,      5,  L"3",      L"4",    1,       4,     1},
        {30,               2,  L"x",      L"x",    0,       0,     0},
    };
    for (const Case& c : cases) {
        // The casts to int matter: a uint8_t would be streamed as a character, not as a number.
        SCOPED_TRACE(::testing::Message() << "type " << (int)c.type << " op " << (int)c.op << " "
                                          << (c.condition ? c.condition : L"(none)") << " vs "
                                          << (c.cell ? c.cell : L"(blank)"));
        // The condition gets a heap copy, as in real use, and the copy is freed at the end of each
        // case. It stays NULL for the types that need no text.
        WCHAR* text = NULL;
        if (c.condition) {
            ASSERT_EQ(1, DupString(&text, c.condition));
        }
        FilterCondition condition = {c.type, c.op, text};
        // Blankness is a separate argument, taken from the NULL cell text.
        EXPECT_EQ(c.passes, TestFilterCondition(&condition, c.cell, c.cell == NULL, c.isNumber, c.number));
        FreeAndNull(&condition.text);
    }
}

// Checks the boundary value first and the visible rows second, so a failure tells whether the
// threshold or its use is wrong.
TEST_F(FilterTest, TopTenBoundaryCountsItemsOrSharesOfTheRange)
{
    struct Case {
        std::vector<const wchar_t*> values;
        int top, count, percent;
        // The last value that still passes: cells at or above it for a top rule, at or below it
        // for a bottom rule.
        double threshold;
        const wchar_t* shown;   // rows 1 to 1 + values
    };
    // Top 3 of 5, 1, 9, 7 has the third largest value, 5, as its boundary, so rows 2, 4 and 5
    // pass. A count of 10 exceeds the four values, and the boundary stops at the smallest (1) or
    // the largest (9), letting all pass. Percent measures the span of values, not the number of
    // items: between 0 and 100, the top 10 percent begins at 90 and passes both 100 and 95. With
    // no numbers the threshold is 0 and only the header stays.
    static const Case cases[] = {
        {{L"5", L"1", L"9", L"7"}, 1, 3, 0, 5, L"1 2 4 5"},
        {{L"5", L"1", L"9", L"7"}, 0, 2, 0, 5, L"1 2 3"},
        {{L"5", L"1", L"9", L"7"}, 1, 10, 0, 1, L"1 2 3 4 5"},
        {{L"5", L"1", L"9", L"7"}, 0, 10, 0, 9, L"1 2 3 4 5"},
        {{L"0", L"100", L"50", L"95"}, 1, 10, 1, 90, L"1 3 5"},
        {{L"0", L"100", L"50", L"95"}, 0, 10, 1, 10, L"1 2"},
        // Texts and blanks never pass a Top 10 rule.
        {{L"a", L"", L"3"}, 1, 10, 0, 3, L"1 4"},
        {{L"a", L"b"}, 1, 10, 0, 0, L"1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "top " << c.top << " count " << c.count << " percent " << c.percent
                                          << " over " << c.values.size());
        // All cases use column A. The previous filter goes first, then the cells, because a
        // shorter list would otherwise keep the tail of a longer one below it; A1:A10 covers the
        // longest list.
        RemoveSheetFilter(SHEET1);
        SheetRange all = On(SHEET1, L"A1:A10");
        DeleteCellsInRange(&all);
        FilterColumn(c.values);
        FilterCriterion* criterion = Criterion(0);
        // The rule's fields have to be complete before SetTopTenThreshold runs, since the boundary
        // is derived from them, and the boundary has to be there before the filter is applied.
        criterion->top10 = 1;
        criterion->top = c.top;
        criterion->count = (uint16_t)c.count;
        criterion->percent = c.percent;
        SetTopTenThreshold(0);
        EXPECT_DOUBLE_EQ(c.threshold, criterion->threshold);
        ApplyAutoFilter();
        EXPECT_EQ(c.shown, ShownRows(1, 1 + (int)c.values.size()));
    }
}

// The typed value arrives as a double and has to be limited before it becomes an integer: 1e12
// does not fit a 32-bit int, and converting it first would be undefined. 0.5 is below the minimum
// and gives 1.
TEST_F(FilterTest, TopTenCountIsClampedToOneToFiveHundred)
{
    static const struct {
        double typed;
        int count;
    } cases[] = {{0, 1}, {-7, 1}, {0.5, 1}, {1, 1}, {10, 10}, {500, 500}, {600, 500}, {1e12, 500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(c.count, ClampTopTenCount(c.typed));
    }
}

// Follows one filter from creation to removal, with a single cell selected inside the list, so the
// range has to be found from its surroundings.
TEST_F(FilterTest, TurningOnFindsTheRangeMakesArrowsAndEmptiesUndoAndOffTakesThemAway)
{
    EnterRows(0, 0, {
        {L"name", L"n", L"kind"},
        {L"a", L"1", L"x"},
        {L"b", L"2", L"y"},
    });
    // A cell apart from the list, which must not pull the found range out to column F.
    Put(L"F9", L"far");
    SheetRange cell = On(SHEET1, L"A1");
    // Puts a record on the stack beforehand; without it the later check for an empty stack would
    // hold even if nothing were emptied.
    ASSERT_EQ(1, PushRangeUndo(UNDO_ENTRY, &cell));
    SelectCells(L"B2");
    ASSERT_EQ(1, TurnAutoFilterOn());
    GridBody* grid = Grid();
    EXPECT_EQ(1, grid->filterFlags);
    CellRange expected = R(L"A1:C3");
    EXPECT_TRUE(EqualRanges(&expected, &grid->filterRange));
    ASSERT_EQ(3, grid->objectCount);
    // Expects one arrow per column, in column order, each covering just its header cell: arrow i
    // runs from column i, row 0 to column i + 1, row 1. As the sheet has no other objects, object
    // index and arrow ordinal are equal here.
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const DrawingObject* arrow = &grid->objects[i];
        EXPECT_EQ(OT_DROP_DOWN, arrow->type);
        EXPECT_EQ(1, arrow->placement);
        EXPECT_EQ(i, arrow->topLeft.column);
        EXPECT_EQ(0, arrow->topLeft.row);
        EXPECT_EQ(i + 1, arrow->bottomRight.column);
        EXPECT_EQ(1, arrow->bottomRight.row);
        EXPECT_EQ(0x2101, arrow->shapeFlags);
        EXPECT_EQ(1, IsOneCellArrowObject(arrow));
        EXPECT_EQ(i, GetFilterArrowOrdinal(i));
        // A fresh criterion already holds the Top 10 defaults, ten items from the top, which the
        // dialog can then show.
        EXPECT_EQ(10, grid->filterCriteria[i].count);
        EXPECT_EQ(1, grid->filterCriteria[i].top);
    }
    EXPECT_EQ(0, UndoStack.count);
    // Looks at every slot of the stack, not only those below count, so that a dropped record has
    // given up its cells too.
    for (int i = 0; i < UNDO_LIMIT; i++) EXPECT_EQ(0, UndoStack.records[i].block.cellCount);

    // Column B must equal 2, which hides row 2 and keeps row 3. The hidden row is needed for the
    // next step: switching the filter off has to bring it back.
    SetCondition(&Criterion(1)->conditions[0], FCT_COMPARE, 2, L"2");
    ApplyAutoFilter();
    EXPECT_EQ(L"1 3", ShownRows(1, 3));
    // With the filter on, the command turns it off and removes the arrows.
    CmdAutoFilter(0);
    EXPECT_EQ(0, grid->filterFlags);
    EXPECT_EQ(0, grid->objectCount);
    EXPECT_EQ(L"1 2 3", ShownRows(1, 3));
}

// Covers both outcomes of trimming the selection: a smaller usable list, and too little left to
// filter.
TEST_F(FilterTest, ASelectionIsLoweredToTheUsedAreaAndOneCellLeftFindsNothing)
{
    EnterRows(0, 0, {{L"h", L"i"}, {L"1", L"2"}});
    SelectCells(L"A1:D100");
    ASSERT_EQ(1, TurnAutoFilterOn());
    CellRange expected = R(L"A1:B2");
    EXPECT_TRUE(EqualRanges(&expected, &Grid()->filterRange));
    CmdAutoFilter(0);

    SheetRange all = On(SHEET1, L"A1:B2");
    DeleteCellsInRange(&all);
    Put(L"C3", L"alone");
    // Only C3 is filled, so C3:C9 shrinks to one cell, which makes no list.
    SelectCells(L"C3:C9");
    EXPECT_EQ(0, TurnAutoFilterOn());
    // An empty cell with nothing around it finds no list either. After both refusals no flag and
    // no arrow may remain.
    SelectCells(L"H9");
    EXPECT_EQ(0, TurnAutoFilterOn());
    EXPECT_EQ(0, Grid()->filterFlags);
    EXPECT_EQ(0, Grid()->objectCount);
}

// Keeps one filter on through all cases, so each case has to overwrite whatever rule the one
// before it left.
TEST_F(FilterTest, ColumnsCombineAndTwoConditionsJoinByAndOrOr)
{
    EnterRows(0, 0, {
        {L"n", L"t"},
        {L"1", L"apple"},
        {L"5", L"banana"},
        {L"7", L"cherry"},
        {L"9", L"apricot"},
    });
    SelectCells(L"A1");
    ASSERT_EQ(1, TurnAutoFilterOn());
    struct Case {
        const char* name;
        // Joins the two conditions within column A only; different columns must always all pass.
        int joinWithOr;
        const wchar_t* textPattern;     // column B's condition (= pattern); NULL none
        const wchar_t* shown;
    };
    // Rows 2 to 5 hold 1, 5, 7, 9. ">= 5 and <= 7" keeps rows 3 and 4; with "or" every number
    // satisfies one side. Adding "a*" on column B then keeps apple and apricot, rows 2 and 5, in
    // the "or" case, but nothing in the "and" case, as banana and cherry do not begin with a.
    static const Case cases[] = {
        {"A >= 5 and A <= 7", 0, NULL, L"1 3 4"},
        {"A >= 5 or A <= 7 passes all", 1, NULL, L"1 2 3 4 5"},
        {"and B = a*", 0, L"a*", L"1"},
        {"or, with B = a*", 1, L"a*", L"1 2 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilterCriterion* a = Criterion(0);
        a->joinWithOr = c.joinWithOr;
        SetCondition(&a->conditions[0], FCT_COMPARE, 6, L"5");
        SetCondition(&a->conditions[1], FCT_COMPARE, 3, L"7");
        // The else branch clears column B's rule explicitly, because criteria persist from one
        // case to the next.
        if (c.textPattern) SetCondition(&Criterion(1)->conditions[0], FCT_COMPARE, 2, c.textPattern);
        else SetCondition(&Criterion(1)->conditions[0], FCT_NONE, 0, NULL);
        ApplyAutoFilter();
        EXPECT_EQ(c.shown, ShownRows(1, 5));
    }
    // Choosing all in column A after its two conditions leaves column B's rule alone.
    ASSERT_EQ(1, SetFilterCriterionToItem(Criterion(0), FILTER_ITEM_ALL, 7, L"(모두)"));
    EXPECT_EQ(FCT_NONE, Criterion(0)->conditions[1].type);
    ApplyAutoFilter();
    // Column B still has "a*" from the last case, so apple and apricot stay.
    EXPECT_EQ(L"1 2 5", ShownRows(1, 5));
    // Show All clears every column and shows rows hidden by hand inside the range.
    RowInfo info;
    // Index 2 is zero-based and means row 3. The row's height and other flags are read first and
    // written back, so only the hidden bit is added.
    GetRowInfo(&Grid()->rows, 2, &info);
    EXPECT_EQ(1, PutRowInfo(&Grid()->rows, 2, info.flags | ROW_HIDDEN, info.height));
    ShowAllFilter();
    EXPECT_EQ(L"1 2 3 4 5", ShownRows(1, 5));
    EXPECT_EQ(FCT_NONE, Criterion(1)->conditions[0].type);
    // Show All drops the rules but leaves the filter itself on.
    EXPECT_EQ(1, Grid()->filterFlags);
}

// Picks entries by position, the way a choice in the dropped list arrives.
TEST_F(FilterTest, PlainListEntriesSetTheirCriterion)
{
    FilterColumn({L"x", L"", L"y"});
    struct Case {
        // Positions 0 to 2 are fixed entries, and values start at 3. With x and y plus two blank
        // entries the list has 7 items, so 5 and 6 are the blank entries. With blanksListed 0 it
        // has 5, and item 4, the last one, is the value y.
        int item, count, blanksListed;
        const wchar_t* text;
        uint8_t type, op;
        const wchar_t* conditionText;
        const wchar_t* shown;
    };
    static const Case cases[] = {
        // item count blanks text     type            op  condition  shown
        {3,    7,    1,     L"x",     FCT_COMPARE,    2,  L"x",      L"1 2"},
        {5,    7,    1,     L"(필드 값 없음)", FCT_BLANKS, 0, NULL,    L"1 3"},
        {6,    7,    1,     L"(필드 값 있음)", FCT_NON_BLANKS, 0, NULL, L"1 2 4"},
        // Without the blank entries the last entries are values.
        {4,    5,    0,     L"y",     FCT_COMPARE,    2,  L"y",      L"1 4"},
        {0,    7,    1,     L"(모두)", FCT_NONE,      0,  NULL,      L"1 2 3 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        FilterCriterion* criterion = Criterion(0);
        // Plants a Top 10 rule and a second condition, so the checks below prove that choosing a
        // plain entry clears both.
        criterion->top10 = 1;
        criterion->blanksListed = c.blanksListed;
        SetCondition(&criterion->conditions[1], FCT_COMPARE, 2, L"stale");
        ASSERT_EQ(1, SetFilterCriterionToItem(criterion, c.item, c.count, c.text));
        EXPECT_EQ(0, criterion->top10);
        EXPECT_EQ(c.type, criterion->conditions[0].type);
        EXPECT_EQ(c.op, criterion->conditions[0].op);
        // A NULL text is replaced by "(none)" on both sides, since a std::wstring cannot be built
        // from NULL.
        EXPECT_EQ(std::wstring(c.conditionText ? c.conditionText : L"(none)"),
                  criterion->conditions[0].text ? criterion->conditions[0].text : L"(none)");
        EXPECT_EQ(FCT_NONE, criterion->conditions[1].type);
        ApplyAutoFilter();
        EXPECT_EQ(c.shown, ShownRows(1, 4));
    }
}

// Converts each entry and value to a stored condition and back, and expects the same pair again.
TEST_F(FilterTest, CustomDialogEntriesMapToConditionsBothWays)
{
    struct Case {
        int entry;
        const wchar_t* value;
        uint8_t op;
        const wchar_t* text;
    };
    // Begins, ends and contains have no operators of their own: they are stored as = or <> with
    // stars placed around the value. "Contains ab" becomes = "*ab*", and "does not begin with ab"
    // becomes <> "ab*".
    static const Case cases[] = {
        // entry                      value  op  stored text
        {CUSTOM_ENTRY_EQUAL,          L"a",  2,  L"a"},
        {CUSTOM_ENTRY_NOT_EQUAL,      L"a",  5,  L"a"},
        {CUSTOM_ENTRY_GREATER,        L"3",  4,  L"3"},
        {CUSTOM_ENTRY_GREATER_EQUAL,  L"3",  6,  L"3"},
        {CUSTOM_ENTRY_LESS,           L"3",  1,  L"3"},
        {CUSTOM_ENTRY_LESS_EQUAL,     L"3",  3,  L"3"},
        {CUSTOM_ENTRY_BEGINS,         L"ab", 2,  L"ab*"},
        {CUSTOM_ENTRY_NOT_BEGINS,     L"ab", 5,  L"ab*"},
        {CUSTOM_ENTRY_ENDS,           L"ab", 2,  L"*ab"},
        {CUSTOM_ENTRY_NOT_ENDS,       L"ab", 5,  L"*ab"},
        {CUSTOM_ENTRY_CONTAINS,       L"ab", 2,  L"*ab*"},
        {CUSTOM_ENTRY_NOT_CONTAINS,   L"ab", 5,  L"*ab*"},
        {CUSTOM_ENTRY_CONTAINS,       L"b",  2,  L"*b*"},
        {CUSTOM_ENTRY_BEGINS,         L"b",  2,  L"b*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "entry " << c.entry << " " << c.value);
        FilterCondition condition = {};
        // The zeroed condition owns no text yet, so the conversion has nothing old to release.
        ASSERT_EQ(1, SetConditionFromCustomEntry(&condition, c.entry, c.value));
        EXPECT_EQ(FCT_COMPARE, condition.type);
        EXPECT_EQ(c.op, condition.op);
        EXPECT_EQ(std::wstring(c.text), condition.text);
        WCHAR value[64];
        EXPECT_EQ(c.entry, CustomFilterEntryOfCondition(&condition, value, 64));
        EXPECT_EQ(std::wstring(c.value), value);
        // The empty entry discards the value given with it and releases the stored text, so this
        // step also cleans up the case.
        ASSERT_EQ(1, SetConditionFromCustomEntry(&condition, CUSTOM_ENTRY_NONE, L"ignored"));
        EXPECT_EQ(FCT_NONE, condition.type);
        EXPECT_EQ(nullptr, condition.text);
    }
    // Conditions a file or the list made: short starred texts and other operators show as they are.
    struct Shown {
        uint8_t type, op;
        const wchar_t* text;
        int entry;
        const wchar_t* value;
    };
    // Stars are read as begins, ends or contains only for = and <>, so > "*a*" keeps its text
    // whole. A lone "*" stays an equality, while "**" gives up its last star and reads as begins
    // with "*". A question mark is left in the text.
    static const Shown shown[] = {
        {FCT_NONE,    0, NULL,   CUSTOM_ENTRY_NONE,     L""},
        {FCT_COMPARE, 2, L"*",   CUSTOM_ENTRY_EQUAL,    L"*"},
        {FCT_COMPARE, 2, L"**",  CUSTOM_ENTRY_BEGINS,   L"*"},
        {FCT_COMPARE, 5, L"*a",  CUSTOM_ENTRY_NOT_ENDS, L"a"},
        {FCT_COMPARE, 4, L"*a*", CUSTOM_ENTRY_GREATER,  L"*a*"},
        {FCT_COMPARE, 2, L"a?c", CUSTOM_ENTRY_EQUAL,    L"a?c"},
    };
    for (const Shown& s : shown) {
        SCOPED_TRACE(::testing::Message() << "shown " << (int)s.op << " " << (s.text ? s.text : L"(none)"));
        // The text points at a literal, with constness cast away for the field's type. It is only
        // read here and must not be freed.
        FilterCondition condition = {s.type, s.op, (WCHAR*)s.text};
        WCHAR value[64];
        EXPECT_EQ(s.entry, CustomFilterEntryOfCondition(&condition, value, 64));
        EXPECT_EQ(std::wstring(s.value), value);
    }
}

// Runs the dialog procedure on a live dialog and checks what OK writes into the criterion.
TEST_F(FilterTest, TopTenDialogOkSetsTheRuleWithItsCountClamped)
{
    FilterColumn({L"5", L"1", L"9", L"7"});
    struct Case {
        const wchar_t* typed;
        // List positions: end 0 is top and 1 is bottom; unit 0 is items and 1 is percent.
        int end, unit;
        int top, count, percent;
    };
    static const Case cases[] = {
        {L"3",   0, 0, 1, 3,   0},
        {L"0",   1, 1, 0, 1,   1},
        {L"600", 0, 1, 1, 500, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The dialog procedure gets this struct by address through its LPARAM, so the order and
        // types of the members have to match what it reads. It is declared before the dialog and
        // therefore outlives it.
        struct {
            FilterCriterion* criterion;
            HWND list;
        } state = {Criterion(0), NULL};
        ModelessDialog dialog(IDD_TOP_TEN_FILTER, TopTenFilterDlgProc, (LPARAM)&state);
        // The edit starts with the criterion's count, which is why each round sets the count back
        // to 10 at its end.
        EXPECT_EQ(L"10", dialog.Text(IDC_TOP_TEN_COUNT));
        dialog.SetText(IDC_TOP_TEN_COUNT, c.typed);
        // CB_SETCURSEL sends no selection notification to the parent, so OK has to read the lists
        // itself.
        SendMessageW(dialog.Item(IDC_TOP_TEN_END), CB_SETCURSEL, (WPARAM)c.end, 0);
        SendMessageW(dialog.Item(IDC_TOP_TEN_UNIT), CB_SETCURSEL, (WPARAM)c.unit, 0);
        dialog.Press(IDOK);
        EXPECT_EQ(1, Criterion(0)->top10);
        EXPECT_EQ(c.top, Criterion(0)->top);
        EXPECT_EQ(c.count, Criterion(0)->count);
        EXPECT_EQ(c.percent, Criterion(0)->percent);
        Criterion(0)->count = 10;
    }
}

// Opens the dialog on an existing rule, changes both conditions and follows them through to the
// visible rows.
TEST_F(FilterTest, CustomDialogShowsTheConditionsAndOkStoresThem)
{
    FilterColumn({L"apple", L"banana", L"", L"cherry"});
    // Stands for the dropped filter list. LB_ADDSTRING sorts the values, while LB_INSERTSTRING
    // places an entry exactly where told even with LBS_SORT, and -1 appends. The result is three
    // fixed entries, three values and two blank entries.
    HWND list = CreateWindowExW(0, L"LISTBOX", L"", LBS_SORT, 0, 0, 100, 100, NULL, NULL, NULL, NULL);
    for (const wchar_t* item : {L"apple", L"banana", L"cherry"}) SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)item);
    SendMessageW(list, LB_INSERTSTRING, 0, (LPARAM)L"(모두)");
    SendMessageW(list, LB_INSERTSTRING, 1, (LPARAM)L"(선택적...)");
    SendMessageW(list, LB_INSERTSTRING, 2, (LPARAM)L"(사용자 정의...)");
    SendMessageW(list, LB_INSERTSTRING, (WPARAM)-1, (LPARAM)L"(필드 값 없음)");
    SendMessageW(list, LB_INSERTSTRING, (WPARAM)-1, (LPARAM)L"(필드 값 있음)");
    FilterCriterion* criterion = Criterion(0);
    // Tells the dialog that the last two list entries are not values.
    criterion->blanksListed = 1;
    SetCondition(&criterion->conditions[0], FCT_COMPARE, 2, L"*an*");
    criterion->joinWithOr = 1;
    struct {
        FilterCriterion* criterion;
        HWND list;
    } state = {criterion, list};
    {
        // The inner scope closes the dialog before the list box it was given is destroyed.
        ModelessDialog dialog(IDD_CUSTOM_FILTER, CustomFilterDlgProc, (LPARAM)&state);
        EXPECT_EQ(CUSTOM_ENTRY_CONTAINS,
                  (int)SendMessageW(dialog.Item(IDC_CUSTOM_FILTER_OPERATOR1), CB_GETCURSEL, 0, 0));
        EXPECT_EQ(L"an", dialog.Text(IDC_CUSTOM_FILTER_VALUE1));
        // Twelve operators and the empty entry make 13. The value list takes 3 of the 8 list
        // entries: the fixed ones and the blank ones are left out.
        EXPECT_EQ(13, (int)SendMessageW(dialog.Item(IDC_CUSTOM_FILTER_OPERATOR2), CB_GETCOUNT, 0, 0));
        EXPECT_EQ(3, (int)SendMessageW(dialog.Item(IDC_CUSTOM_FILTER_VALUE2), CB_GETCOUNT, 0, 0));
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dialog.Handle(), IDC_CUSTOM_FILTER_OR));

        SendMessageW(dialog.Item(IDC_CUSTOM_FILTER_OPERATOR1), CB_SETCURSEL, CUSTOM_ENTRY_BEGINS, 0);
        dialog.SetText(IDC_CUSTOM_FILTER_VALUE1, L"b");
        SendMessageW(dialog.Item(IDC_CUSTOM_FILTER_OPERATOR2), CB_SETCURSEL, CUSTOM_ENTRY_EQUAL, 0);
        dialog.SetText(IDC_CUSTOM_FILTER_VALUE2, L"cherry");
        dialog.Press(IDOK);
    }
    EXPECT_EQ(std::wstring(L"b*"), criterion->conditions[0].text);
    EXPECT_EQ(2, criterion->conditions[1].op);
    EXPECT_EQ(std::wstring(L"cherry"), criterion->conditions[1].text);
    ApplyAutoFilter();
    // "b*" keeps banana in row 3 and the equality keeps cherry in row 5. Both show only because
    // the Or button, set from joinWithOr, was stored again by OK.
    EXPECT_EQ(L"1 3 5", ShownRows(1, 5));
    DestroyWindow(list);
}

// Object indexes and arrow ordinals differ as soon as another object comes before the filter's
// arrows.
TEST_F(FilterTest, FilterArrowOrdinalLeavesTheValidationArrowOut)
{
    EnterRows(0, 0, {{L"h", L"i"}, {L"1", L"2"}});
    // The validation arrow comes first among the sheet's objects.
    ASSERT_EQ(0, AppendCellArrowObject(SHEET1, 5, 5));
    // Marks object 0 as the validation arrow. The two filter arrows then are objects 1 and 2, with
    // ordinals 0 and 1.
    Grid()->listArrowObject = 0;
    SelectCells(L"A1");
    ASSERT_EQ(1, TurnAutoFilterOn());
    ASSERT_EQ(3, Grid()->objectCount);
    EXPECT_EQ(0, GetFilterArrowOrdinal(1));
    EXPECT_EQ(1, GetFilterArrowOrdinal(2));
}

}  // namespace
