// The conditional-format dialog's engine: typed values into their stored
// form and back, the selection's formats gathered into three slots, and the
// slots put on the selection as one undoable change.
#include "commands/commands.h"
#include "tests/common/cell_support.h"

#include <string>

namespace {

class ConditionalFormatDialogTest : public FormulaTest {
protected:
    // Looked up on each call rather than kept, so the helpers follow whichever workbook is
    // current.
    static GridBody* Grid() { return &CurrentWorkbook()->sheets[SHEET1]->grid; }
    // Row and column are zero-based and needn't lie inside the range. The typed-value test selects
    // A1 with the active cell at C3, since typed formulas are read relative to the active cell.
    static void Select(const wchar_t* range, int row, int column)
    {
        Grid()->selection = R(range);
        Grid()->activeCell = {(uint16_t)row, (uint8_t)column};
    }
    // Both strings are allocated copies that the caller has to free or hand to code that frees
    // them. A missing second value goes through DupString as NULL and must still report success.
    static FormatCondition Condition(int type, int op, const wchar_t* first, const wchar_t* second = NULL)
    {
        FormatCondition condition = {};
        condition.type = type;
        condition.op = op;
        EXPECT_EQ(1, DupString(&condition.formula1, first));
        EXPECT_EQ(1, DupString(&condition.formula2, second));
        return condition;
    }
    // A condition whose values were typed at the active cell, as a page leaves it.
    static FormatCondition Typed(int type, int op, const wchar_t* first, const wchar_t* second = NULL)
    {
        // Call Select first: normalizing shifts relative references from the active cell at that
        // moment to A1, so the same text typed at another cell gives another stored formula.
        FormatCondition condition = Condition(type, op, first, second);
        int references;
        EXPECT_EQ(1, NormalizeConditionValue(&condition.formula1, &references));
        // Also run when there is no second value, and must report 1 for that too.
        EXPECT_EQ(1, NormalizeConditionValue(&condition.formula2, &references));
        return condition;
    }
    // "ranges: formula1 ..." of each format, in order.
    static std::wstring Formats()
    {
        std::wstring all;
        for (int i = 0; i < Grid()->conditionalFormatCount; i++) {
            const ConditionalFormat& f = Grid()->conditionalFormats[i];
            if (!all.empty()) all += L"; ";
            for (int r = 0; r < f.rangeCount; r++) all += DescribeRange(f.ranges[r]) + L" ";
            all += L":";
            // Just the first formula of each condition is listed, so a test that cares about
            // formula2 has to check it separately. A missing first formula prints as a dash.
            for (int c = 0; c < f.conditionCount; c++)
                all += L" " + std::wstring(f.conditions[c].formula1 ? f.conditions[c].formula1 : L"-");
            all += f.needsRecalc ? L" (cells)" : L"";
        }
        return all;
    }
};

TEST_F(ConditionalFormatDialogTest, TypedValuesAreStoredAndShownAgain)
{
    struct Case {
        const wchar_t* typed;
        int row, column;        // the active cell while typed
        // Relative references are stored as if the formula stood in A1. Typed at C3, which is row
        // 2 and column 2, D4 moves two up and two left to B2, while $B$2 stays.
        const wchar_t* stored;
        int references;
        // Plain numbers lose the equals sign again. Text, TRUE and error values keep it, so "abc"
        // typed bare comes back as a quoted formula.
        const wchar_t* shown;   // GetConditionDisplayValue of the stored text
    };
    static const Case cases[] = {
        {L"5", 0, 0, L"=5", 0, L"5"},
        {L"1.5", 0, 0, L"=1.5", 0, L"1.5"},
        {L"abc", 0, 0, L"=\"abc\"", 0, L"=\"abc\""},
        {L"say \"hi\"", 0, 0, L"=\"say \"\"hi\"\"\"", 0, L"=\"say \"\"hi\"\"\""},
        {L"TRUE", 0, 0, L"=TRUE", 0, L"=TRUE"},
        {L"#N/A", 0, 0, L"=#N/A", 0, L"=#N/A"},
        {L"=A1*2", 0, 0, L"=A1*2", 1, L"=A1*2"},
        {L"=C3>0", 2, 2, L"=A1>0", 1, L"=A1>0"},
        {L"=$B$2+D4", 2, 2, L"=$B$2+B2", 1, L"=$B$2+B2"},
        {L"=\"x\"", 2, 2, L"=\"x\"", 0, L"=\"x\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed);
        Select(L"A1", c.row, c.column);
        WCHAR* slot = NULL;
        ASSERT_EQ(1, DupString(&slot, c.typed));
        // Starts at a value no case expects, so the 0 cases prove that the call writes its result.
        int references = -1;
        ASSERT_EQ(1, NormalizeConditionValue(&slot, &references));
        EXPECT_STREQ(slot, c.stored);
        EXPECT_EQ(references, c.references);
        EXPECT_STREQ(GetConditionDisplayValue(slot), c.shown);
        FreeAndNull(&slot);
    }
    EXPECT_STREQ(GetConditionDisplayValue(NULL), L"");
    // Shown again at C3, the stored formula reads as it was typed.
    WCHAR* shown = ReanchorFormula(L"=A1>0", 2, 2);
    // The reverse shift adds row 2 and column 2 to A1. The returned string belongs to the caller,
    // hence the free below.
    EXPECT_STREQ(shown, L"=C3>0");
    FreeAndNull(&shown);
}

TEST_F(ConditionalFormatDialogTest, SlotsKeepWhatTheSelectionsFormatsShare)
{
    FormatCondition slots[CONDITION_SLOTS];
    Select(L"A1", 0, 0);
    ASSERT_EQ(1, GatherConditionSlots(slots));
    // With no format on the selection, every slot gets type 1 and operator 1. That differs from
    // the type 0 seen further down, where one of two formats lacks a second condition.
    for (const FormatCondition& slot : slots) {
        EXPECT_EQ(slot.type, 1);
        EXPECT_EQ(slot.op, 1);
    }
    FreeConditionSlots(slots);

    // A1 red and bold, A2 blue and bold, both "greater than 100"; A2's format has a second condition.
    FormatCondition red = Condition(1, 5, L"=100");
    red.fontFlag = 1;
    red.colour = {1, 10};
    red.bold = {1, 1};
    FormatCondition blue = red;
    // The plain assignment above left blue pointing at red's string. The copy gives blue a string
    // of its own, which the separate frees below depend on.
    ASSERT_EQ(1, CopyFormatCondition(&blue, &red));
    blue.colour = {1, 12};
    // The first element is a plain copy that shares blue's string, so that string is freed through
    // blue and must not be freed through the array as well.
    FormatCondition second[2] = {blue, Condition(2, 0, L"=A1<0")};
    CellRange a1 = R(L"A1"), a2 = R(L"A2");
    ASSERT_EQ(1, AddConditionalFormatRange(SHEET1, &red, 1, 0, &a1));
    ASSERT_EQ(1, AddConditionalFormatRange(SHEET1, second, 2, 1, &a2));
    // Freed before the slots are gathered, and the formulas still read back correctly, so the
    // sheet's formats don't depend on these strings.
    FreeAndNull(&red.formula1);
    FreeAndNull(&blue.formula1);
    FreeAndNull(&second[1].formula1);

    Select(L"A1:A2", 0, 0);
    ASSERT_EQ(1, GatherConditionSlots(slots));
    EXPECT_EQ(slots[0].type, 1);
    EXPECT_EQ(slots[0].op, 5);
    EXPECT_STREQ(slots[0].formula1, L"=100");
    EXPECT_EQ(slots[0].bold.set, 1);
    // Colours 10 and 12 disagree, so the slot reports the colour as not set with the value -1,
    // while the shared bold survives.
    EXPECT_EQ(slots[0].colour.set, 0) << "the colours differ";
    EXPECT_EQ(slots[0].colour.value, -1);
    EXPECT_EQ(slots[1].type, 0) << "the first format has one condition only";
    EXPECT_EQ(slots[1].formula1, nullptr);
    FreeConditionSlots(slots);

    Select(L"A2", 1, 0);
    ASSERT_EQ(1, GatherConditionSlots(slots));
    EXPECT_EQ(slots[0].colour.value, 12);
    // The active cell is A2, yet the text is the stored one, anchored at A1. Shifting it for
    // display is a separate step, done by ReanchorFormula.
    EXPECT_STREQ(slots[1].formula1, L"=A1<0");
    FreeConditionSlots(slots);
}

TEST_F(ConditionalFormatDialogTest, SlotsReplaceTheSelectionsFormatsAsOneUndoableChange)
{
    FormatCondition slots[CONDITION_SLOTS] = {};
    Select(L"B2:B3", 1, 1);
    slots[0] = Typed(1, 1, L"1", L"10");
    slots[1] = Typed(1, 0, L"7");             // no operator: dropped
    // Operator 0 drops the type 1 condition above but not this type 2 one, which is a formula and
    // needs no operator.
    slots[2] = Typed(2, 0, L"=B1>A1");
    ASSERT_EQ(1, ApplyConditionSlots(slots));
    // Shifted from B2 to A1, B1 goes one row up and one column left to column A, row -1, which
    // wraps to A65536. A1 also leaves the left edge and wraps to IV65536. The second slot is gone
    // and the third has closed up behind the first.
    EXPECT_EQ(Formats(), L"B2:B3 : =1 =A65536>IV65536 (cells)");
    EXPECT_EQ(Grid()->conditionalFormats[0].conditions[0].formula2, std::wstring(L"=10"));
    EXPECT_EQ(slots[0].formula1, nullptr) << "the engine frees the slots";

    // The same conditions on another range join that format.
    Select(L"C4", 3, 2);
    slots[0] = Typed(1, 1, L"1", L"10");
    // From C4 the shift is three rows and two columns, which takes C3 to A65536 and B3 to IV65536.
    // The stored text equals that of the first format, so C4 is added to its ranges instead of
    // making a second format.
    slots[1] = Typed(2, 0, L"=C3>B3");
    ASSERT_EQ(1, ApplyConditionSlots(slots));
    EXPECT_EQ(Formats(), L"B2:B3 C4 : =1 =A65536>IV65536 (cells)");

    // Nothing left in the slots takes the selection out of every format.
    int records = UndoStack.count;
    Select(L"B3:C4", 2, 1);
    ASSERT_EQ(1, ApplyConditionSlots(slots));
    // B3:C4 takes away one row of B2:B3 and the whole of C4, so the format's first range is cut
    // down to B2 rather than dropped.
    EXPECT_EQ(Formats(), L"B2 : =1 =A65536>IV65536 (cells)");
    // Two ranges changed, but one record covers both, so a single undo brings them back.
    ASSERT_EQ(UndoStack.count, records + 1);
    EXPECT_EQ(UndoStack.records[UndoStack.count - 1].type, UNDO_CONDITIONAL_FORMAT);
    ExecuteUndo();
    EXPECT_NE(Formats().find(L"C4"), std::wstring::npos) << Formats();
    EXPECT_TRUE(CurrentWorkbook()->modified);
}

TEST_F(ConditionalFormatDialogTest, OverridesOpenTheirPageAndComeBackFromTheSheet)
{
    struct Case {
        // Each value is 0 or 1 and is used twice, to switch the override on and as the expected
        // set or determinate flag.
        int font, border, fill;
        int page;
    };
    // The page by its position in the restricted sheet: Font, Border, Patterns.
    static const Case cases[] = {{0, 0, 0, 0}, {1, 1, 1, 0}, {0, 1, 0, 1}, {0, 1, 1, 1}, {0, 0, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.font << c.border << c.fill);
        FormatCondition slot = {};
        slot.type = slot.op = 1;
        if (c.font) slot.fontFlag = 1, slot.colour = {1, 0x7FFF}, slot.italic = {1, 1};
        if (c.border) slot.borderFlag = 1, slot.borders[EDGE_BOTTOM] = {1, 2, 10};
        if (c.fill) slot.patternFlag = 1, slot.pattern = {1, 1}, slot.background = {1, 10};
        // The first override present picks the page, in the order font, border, fill. With border
        // and fill it is 1, and with none it is 0, the same as for font.
        EXPECT_EQ(GetConditionFormatPage(&slot), c.page);
        FormatCellsState state;
        GatherConditionFormat(&slot, &state);
        EXPECT_EQ(state.restricted, 1);
        EXPECT_EQ(state.italic.determinate, c.font);
        // The slot stores automatic as 0x7FFF and the sheet state holds it as -1. The way back
        // below has to turn -1 into 0x7FFF again.
        EXPECT_EQ(state.colour.value, c.font ? -1 : 0) << "automatic is -1 on the sheet";
        EXPECT_EQ(state.bold.determinate, 0) << "a font override not set stays mixed";
        EXPECT_EQ(state.edges[FORMAT_EDGE_BOTTOM].determinate, c.border);
        EXPECT_EQ(state.edges[FORMAT_EDGE_TOP].determinate, 0);
        EXPECT_EQ(state.background.value, c.fill ? 10 : 0);
        // The sheet's OK with bold chosen: the slot takes what is determinate, nothing more.
        state.bold = {1, 1, 1};
        FormatCondition back = slot;
        TakeConditionFormat(&back, &state);
        // Set in every case, even where the slot had no font override, because the chosen bold
        // alone makes one.
        EXPECT_EQ(back.fontFlag, 1);
        EXPECT_EQ(back.bold.set, 1);
        EXPECT_EQ(back.colour.set, c.font);
        // Without a font override the colour isn't determinate, so it comes back unset with -1,
        // although the slot began with 0.
        EXPECT_EQ(back.colour.value, c.font ? 0x7FFF : -1);
        EXPECT_EQ(back.borderFlag, c.border);
        EXPECT_EQ(back.borders[EDGE_BOTTOM].style, c.border ? 2 : 0);
        EXPECT_EQ(back.borders[EDGE_BOTTOM].colour, c.border ? 10 : 0);
        EXPECT_EQ(back.patternFlag, c.fill);
        EXPECT_EQ(back.background.value, c.fill ? 10 : 0);
    }
}

}  // namespace
