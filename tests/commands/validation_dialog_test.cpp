// The data-validation sheet's engine: the Settings page's labels by type and
// operator, the checks of typed values, and a rule put on the selection
// (stored relative to A1, merged with an equal rule, cut out of others,
// removed by "any value", undone as one action).
#include "commands/commands.h"
#include "resources/resource_ids.h"
#include "tests/common/cell_support.h"

#include <string>

namespace {

// The tests write the selection and read the rules directly in the grid of SHEET1. A rule goes
// from Rule() through the engine into the grid, and Entries() turns the stored result into one
// comparable string.
class ValidationDialogTest : public FormulaTest {
protected:
    static GridBody* Grid() { return &CurrentWorkbook()->sheets[SHEET1]->grid; }
    // The row and column are those of the active cell, counted from 0: C5 is 4, 2. The active cell
    // is the base from which relative references in a typed formula are understood.
    static void Select(const wchar_t* range, int row, int column)
    {
        Grid()->selection = R(range);
        Grid()->activeCell = {(uint16_t)row, (uint8_t)column};
    }
    // Id 0 means that no label is shown and becomes an empty string, so the tables can write L""
    // for it.
    static std::wstring Text(UINT id) { return id ? LoadUiString(id) : L""; }
    // "type formula1|formula2 ranges" of each entry, in order.
    static std::wstring Entries()
    {
        // A missing formula prints "-". A whole-number rule from =A2 to 10 on C5 reads "1 =A2|10
        // C5", and a second entry follows after "; ".
        std::wstring all;
        for (int i = 0; i < Grid()->validationCount; i++) {
            const ValidationEntry& e = Grid()->validations[i];
            if (!all.empty()) all += L"; ";
            all += std::to_wstring(e.rule.type) + L" " + (e.rule.formula1 ? e.rule.formula1 : L"-") + L"|" +
                   (e.rule.formula2 ? e.rule.formula2 : L"-");
            for (int r = 0; r < e.rangeCount; r++) all += L" " + DescribeRange(e.ranges[r]);
        }
        return all;
    }
    // The result owns copies of both formulas, and either may be NULL. Whoever calls this must
    // free it with FreeValidationRule or hand it to ApplyValidationRule, which frees the strings
    // itself.
    static ValidationRule Rule(int type, int op, const wchar_t* first, const wchar_t* second)
    {
        ValidationRule rule;
        InitValidationRule(&rule);
        rule.type = type;
        rule.op = op;
        EXPECT_EQ(1, DupString(&rule.formula1, first));
        EXPECT_EQ(1, DupString(&rule.formula2, second));
        return rule;
    }
};

// With a single limit the label follows its side: "greater" asks for the minimum or start, "less"
// for the maximum or end. The list and custom types and any value have no operator choice.
TEST_F(ValidationDialogTest, LabelsFollowTheTypeAndOperator)
{
    struct Case {
        int type, op;
        int operators;
        const wchar_t* first;
        const wchar_t* second;
    };
    static const Case cases[] = {
        {VTYPE_ANY_VALUE, VO_BETWEEN, 0, L"", L""},
        {VTYPE_WHOLE_NUMBER, VO_BETWEEN, 1, L"최소값:", L"최대값:"},
        {VTYPE_DECIMAL, VO_NOT_BETWEEN, 1, L"최소값:", L"최대값:"},
        {VTYPE_WHOLE_NUMBER, VO_NOT_EQUAL, 1, L"값:", L""},
        {VTYPE_DECIMAL, VO_GREATER_OR_EQUAL, 1, L"최소값:", L""},
        {VTYPE_WHOLE_NUMBER, VO_LESS, 1, L"최대값:", L""},
        {VTYPE_LIST, VO_LESS, 0, L"원본:", L""},
        {VTYPE_DATE, VO_BETWEEN, 1, L"시작 날짜:", L"최종 날짜:"},
        {VTYPE_DATE, VO_EQUAL, 1, L"날짜:", L""},
        {VTYPE_DATE, VO_GREATER, 1, L"시작 날짜:", L""},
        {VTYPE_TIME, VO_LESS_OR_EQUAL, 1, L"최종 시간:", L""},
        {VTYPE_TIME, VO_NOT_BETWEEN, 1, L"시작 시간:", L"최종 시간:"},
        {VTYPE_TIME, VO_EQUAL, 1, L"시간:", L""},
        {VTYPE_TEXT_LENGTH, VO_EQUAL, 1, L"길이:", L""},
        {VTYPE_TEXT_LENGTH, VO_BETWEEN, 1, L"최소값:", L"최대값:"},
        {VTYPE_CUSTOM, VO_BETWEEN, 0, L"수식", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.op);
        // The ids start at a value other than 0, so an output the function forgot to write cannot
        // pass for "no label".
        UINT first = 99, second = 99;
        EXPECT_EQ(GetValidationLabels(c.type, c.op, &first, &second), c.operators);
        EXPECT_EQ(Text(first), c.first);
        EXPECT_EQ(Text(second), c.second);
    }
}

// Message 0 means the values are accepted. The second value is required only for the between and
// not-between operators: "equal 5" passes without one, "between 1 and nothing" does not.
TEST_F(ValidationDialogTest, TypedValuesAreCheckedByType)
{
    Select(L"C5", 4, 2);
    struct Case {
        int type, op;
        const wchar_t* first;
        const wchar_t* second;
        UINT message;
        int literal;
    };
    static const Case cases[] = {
        {VTYPE_LIST, VO_BETWEEN, L"a,b,c", NULL, 0, 1},
        {VTYPE_LIST, VO_BETWEEN, L"=$A$1:$A$5", NULL, 0, 0},
        {VTYPE_LIST, VO_BETWEEN, L"=B1:B3", NULL, 0, 0},
        {VTYPE_LIST, VO_BETWEEN, NULL, NULL, IDS_VALIDATION_NEEDS_REFERENCE, 0},
        {VTYPE_LIST, VO_BETWEEN, L"=1+2", NULL, IDS_VALIDATION_NEEDS_REFERENCE, 0},
        {VTYPE_LIST, VO_BETWEEN, L"=A1:B2 C3:D4", NULL, IDS_VALIDATION_NEEDS_REFERENCE, 0},
        {VTYPE_CUSTOM, VO_BETWEEN, L"=A1>0", NULL, 0, 0},
        {VTYPE_CUSTOM, VO_BETWEEN, L"5", NULL, IDS_VALIDATION_NEEDS_FORMULA, 0},
        {VTYPE_CUSTOM, VO_BETWEEN, NULL, NULL, IDS_VALIDATION_NEEDS_FORMULA, 0},
        {VTYPE_WHOLE_NUMBER, VO_BETWEEN, L"1", L"10", 0, 0},
        {VTYPE_WHOLE_NUMBER, VO_BETWEEN, L"1", NULL, IDS_VALIDATION_NEEDS_NUMBER, 0},
        {VTYPE_WHOLE_NUMBER, VO_NOT_BETWEEN, L"=C6", L"abc", IDS_VALIDATION_NEEDS_NUMBER, 0},
        {VTYPE_WHOLE_NUMBER, VO_EQUAL, L"5", NULL, 0, 0},
        {VTYPE_DECIMAL, VO_GREATER, L"abc", NULL, IDS_VALIDATION_NEEDS_NUMBER, 0},
        {VTYPE_DATE, VO_LESS, L"=TODAY()", NULL, 0, 0},
        {VTYPE_TIME, VO_EQUAL, NULL, NULL, IDS_VALIDATION_NEEDS_NUMBER, 0},
        {VTYPE_TEXT_LENGTH, VO_LESS, L"x", NULL, IDS_VALIDATION_NEEDS_NUMBER, 0},
        {VTYPE_ANY_VALUE, VO_BETWEEN, NULL, NULL, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << (c.first ? c.first : L"-"));
        ValidationRule rule = Rule(c.type, c.op, c.first, c.second);
        // The flag starts as the opposite of what is expected, so the test passes only if the
        // check writes it. For "a,b,c" it starts at 0 and must end at 1.
        rule.literalList = 1 - c.literal;
        EXPECT_EQ(CheckValidationValues(&rule), c.message);
        EXPECT_EQ(rule.literalList, c.literal);
        // Checking leaves the strings with the caller, unlike applying, so they are freed here.
        FreeValidationRule(&rule);
    }
}

// References are stored as if the active cell were A1. From C5, =C6 lies one row down and becomes
// =A2, while D5 in the second case lies one column right and becomes B1. $C$6 is absolute and
// stays.
TEST_F(ValidationDialogTest, ValuesAreStoredRelativeToA1AndUnusedOnesDropped)
{
    struct Case {
        int type, op;
        const wchar_t* first;
        const wchar_t* second;
        const wchar_t* stored;      // Entries() afterwards
    };
    static const Case cases[] = {
        {VTYPE_WHOLE_NUMBER, VO_BETWEEN, L"=C6", L"10", L"1 =A2|10 C5"},
        {VTYPE_WHOLE_NUMBER, VO_BETWEEN, L"5", L"=$C$6+D5", L"1 5|=$C$6+B1 C5"},
        {VTYPE_DECIMAL, VO_GREATER, L"2.5", L"9", L"2 2.5|- C5"},
        {VTYPE_CUSTOM, VO_BETWEEN, L"=C5>B5", L"3", L"7 =A1>IV1|- C5"},
        {VTYPE_LIST, VO_BETWEEN, L"a,b", L"x", L"3 a,b|- C5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The rules of the previous case are removed, since Entries() lists the whole sheet and
        // the new rule might otherwise be merged with or cut from them.
        FreeValidationRules(Grid());
        Select(L"C5", 4, 2);
        ValidationRule rule = Rule(c.type, c.op, c.first, c.second);
        ASSERT_EQ(ApplyValidationRule(&rule), 1);
        EXPECT_EQ(Entries(), c.stored);
        EXPECT_EQ(rule.formula1, nullptr) << "the engine frees the edited copy";
    }
}

TEST_F(ValidationDialogTest, RulesMergeWithEqualOnesAndCutOthers)
{
    ValidationRule list = Rule(VTYPE_LIST, VO_BETWEEN, L"a,b", NULL);
    // ApplyValidationRule is called here without CheckValidationValues before it, so the literal
    // flag has to be set by hand.
    list.literalList = 1;
    ValidationRule copy;
    // A second rule is needed because the first call frees the strings of the rule it is given.
    ASSERT_EQ(1, CopyValidationRule(&copy, &list));
    Select(L"A1:A3", 0, 0);
    ASSERT_EQ(1, ApplyValidationRule(&list));
    Select(L"A4:A6", 3, 0);
    ASSERT_EQ(1, ApplyValidationRule(&copy));
    EXPECT_EQ(Entries(), L"3 a,b|- A1:A6") << "the same rule on a touching range joins it";

    // The new rule takes A3 from the list rule, which keeps A1:A2 and A4:A6, and adds B3, which
    // had no rule.
    Select(L"A3:B3", 2, 0);
    ValidationRule number = Rule(VTYPE_WHOLE_NUMBER, VO_GREATER, L"0", NULL);
    ASSERT_EQ(1, ApplyValidationRule(&number));
    int first = -1;
    Select(L"A2:A4", 1, 0);
    // A2 and A4 belong to the list rule and A3 to the number rule, so the selection meets two. The
    // index returned is that of the first one met, the list rule at 0.
    EXPECT_EQ(FindSelectionValidations(&first), 2);
    EXPECT_EQ(first, 0);
    EXPECT_NE(Entries().find(L"1 0|- A3:B3"), std::wstring::npos) << Entries();
    EXPECT_EQ(Entries().find(L"A1:A6"), std::wstring::npos) << "the list rule lost A3";

    // Any value without messages takes the selection out of every rule.
    ValidationRule none;
    InitValidationRule(&none);
    Select(L"A1:B6", 0, 0);
    // The count is taken before the call because the earlier rules have left records of their own;
    // one removal across two rules must add exactly one.
    int records = UndoStack.count;
    ASSERT_EQ(1, ApplyValidationRule(&none));
    EXPECT_EQ(Grid()->validationCount, 0);
    ASSERT_EQ(UndoStack.count, records + 1);
    EXPECT_EQ(UndoStack.records[UndoStack.count - 1].type, UNDO_VALIDATION);
    EXPECT_TRUE(CurrentWorkbook()->modified);

    ExecuteUndo();
    EXPECT_EQ(Grid()->validationCount, 2) << "the undo brings both rules back";

    // A rule of any value that carries an input message is kept.
    ValidationRule message;
    InitValidationRule(&message);
    ASSERT_EQ(1, DupString(&message.inputText, L"안내"));
    Select(L"D1", 0, 3);
    ASSERT_EQ(1, ApplyValidationRule(&message));
    EXPECT_NE(Entries().find(L"0 -|- D1"), std::wstring::npos) << Entries();
}

// Makes the first, second, third allocation fail in turn until the rule goes through. The user
// must see exactly one message for each failure, and the old rules must still be there or be one
// undo away.
TEST_F(ValidationDialogTest, ARuleThatCannotBeRecordedChangesNothing)
{
    ValidationRule existing = Rule(VTYPE_WHOLE_NUMBER, VO_GREATER, L"1", NULL);
    Select(L"A1:A3", 0, 0);
    ASSERT_EQ(1, ApplyValidationRule(&existing));
    std::wstring before = Entries();
    int records = UndoStack.count, failed = 0;
    for (int failAt = 1; failAt < 40; failAt++) {
        SCOPED_TRACE(failAt);
        // The rule is built before the failure is armed, so only allocations made by
        // ApplyValidationRule are counted.
        ValidationRule rule = Rule(VTYPE_LIST, VO_BETWEEN, L"x,y", NULL);
        ClearMessageBoxes();
        SetAllocationFailure(failAt);
        int applied = ApplyValidationRule(&rule);
        // Switched off before anything is checked, because the strings and the undo below allocate
        // too.
        SetAllocationFailure(0);
        if (applied) break;
        failed++;
        EXPECT_EQ(CountMessageBoxes(L"메모리 부족"), 1);
        // If the failure came before the record was stored, nothing may have changed. If it came
        // later, the record must restore the rules, and undoing it also returns the count to its
        // start for the next round.
        if (UndoStack.count == records) {
            EXPECT_EQ(Entries(), before) << "without its record the rule changes nothing";
        } else {
            ExecuteUndo();
            EXPECT_EQ(Entries(), before) << "the record puts the rules back";
        }
    }
    // Guards against a test that proves nothing: at least two different allocations must have
    // failed before the rule succeeded.
    EXPECT_GT(failed, 1);
}

}  // namespace
