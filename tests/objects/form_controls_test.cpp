// Form controls: linked cells in both directions, option groups, clicks on
// each control type, the repeat ticks, the release, the drop-down list and
// control macros.
#include "tests/objects/control_test_support.h"

#include <string.h>

namespace {

// The tests work on objects of the active sheet by index: AddControl creates one, Object turns the
// index back into the record, and Enter or a click then drives it. Rectangles are in sheet pixels,
// whereas clicks and the stored pressed rectangle are in window pixels, so At adds the origin of
// the test area, for example sheet (100, 100) becomes (130, 120).
class FormControlsTest : public ControlTest {
public:
    // A control over the rectangle (sheet pixels) linked to the cell text given.
    int AddControl(int type, RECT rect, const wchar_t* link)
    {
        int index = AddObject(type, rect);
        // A null link leaves the control unlinked, which the option button and button tests need.
        if (link) {
            EXPECT_EQ(1, DupString(&Object(index)->linkedCell, link));
        }
        // A step of 1 is the starting point for each control; tests that check stepping overwrite
        // it afterwards, such as the spinner with 3.
        Object(index)->increment = 1;
        return index;
    }
    // A point of the sheet rectangle's pane (one pane at the sheet's origin).
    static POINT At(int x, int y) { return POINT{TEST_AREA_LEFT + x, TEST_AREA_TOP + y}; }
    // Returns the index it was given, so that it can be wrapped around AddControl in one
    // expression.
    int Macro(int index, const wchar_t* text)
    {
        EXPECT_EQ(1, DupString(&Object(index)->macro, text));
        return index;
    }
};

// ---------------------------------------------------------------------------
// Cell to control
// ---------------------------------------------------------------------------

TEST_F(FormControlsTest, LinkedCellValueReachesTheControl)
{
    // The control fields are unsigned and no row expects a negative result, so -1 cannot be
    // mistaken for a real expectation.
    static const int KEEPS = -1;
    static const struct {
        const char* name;
        int type;
        int minimum, maximum;
        int before;
        const wchar_t* entered;     // NULL: the cell is cleared
        int after;                  // KEEPS: the value stays as it was
    } cases[] = {
        {"check box, TRUE", OT_CHECK_BOX, 0, 0, 0, L"TRUE", 1},
        {"check box, FALSE", OT_CHECK_BOX, 0, 0, 1, L"FALSE", 0},
        {"check box, a number", OT_CHECK_BOX, 0, 0, 0, L"7", 1},
        {"check box, zero", OT_CHECK_BOX, 0, 0, 1, L"0", 0},
        {"check box, text that is no number", OT_CHECK_BOX, 0, 0, 1, L"abc", KEEPS},
        {"check box, text of a number", OT_CHECK_BOX, 0, 0, 0, L"=\"3\"", 1},
        {"check box, #N/A", OT_CHECK_BOX, 0, 0, 0, L"#N/A", 2},
        {"check box, another error", OT_CHECK_BOX, 0, 0, 1, L"=1/0", KEEPS},
        {"check box, cell cleared", OT_CHECK_BOX, 0, 0, 1, NULL, 0},
        {"spinner above its maximum", OT_SPINNER, 0, 3, 1, L"5", 3},
        {"spinner below its minimum", OT_SPINNER, 2, 9, 5, L"-5", 2},
        {"spinner, a fraction truncated", OT_SPINNER, 0, 9, 0, L"4.9", 4},
        {"spinner, a huge number", OT_SPINNER, 0, 100, 0, L"1E+300", 100},
        {"spinner, a huge negative number", OT_SPINNER, 0, 100, 50, L"-1E+300", 0},
        {"spinner, #N/A", OT_SPINNER, 0, 100, 50, L"#N/A", 0},
        {"spinner, logical", OT_SPINNER, 0, 100, 50, L"TRUE", 1},
        {"scroll bar, in range", OT_SCROLL_BAR, 0, 100, 0, L"42", 42},
        {"list box above its item count", OT_LIST_BOX, 0, 0, 1, L"9", 4},
        {"list box negative", OT_LIST_BOX, 0, 0, 2, L"-3", 0},
        {"drop-down", OT_DROP_DOWN, 0, 0, 0, L"2", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The objects of the previous row must go first, or several controls would be linked to C3
        // at once.
        FreeSheetObjects(ActiveSheet());
        int index = AddControl(c.type, {10, 10, 60, 30}, L"$C$3");
        DrawingObject* control = Object(index);
        control->minimum = (uint16_t)c.minimum;
        control->maximum = (uint16_t)c.maximum;
        // Four cells give four items. That is the upper bound for the list box row, where an
        // entered 9 ends as 4.
        ASSERT_EQ(1, DupString(&control->inputRange, L"A1:A4"));
        // List boxes and drop-downs keep the linked number in selectedItem; for a list box, value
        // is the scroll position instead. The other types here use value.
        uint16_t* field = c.type == OT_LIST_BOX || c.type == OT_DROP_DOWN ? &control->selectedItem : &control->value;
        *field = (uint16_t)c.before;
        if (c.entered) {
            // Row 2, column 2 counted from 0 is the linked cell $C$3.
            Enter(2, 2, c.entered);
        } else {
            // The cell itself is not touched here. The update is called directly with C3 as a
            // one-cell range and NULL in place of a value, which has to count as empty and turn
            // the ticked box off, unlike the error and the plain text above, which keep the old
            // state.
            SheetRange cleared = {(int16_t)book->activeSheet, {2, 2, 2, 2}};
            UpdateLinkedControls(&cleared, NULL);
        }
        EXPECT_EQ(c.after == KEEPS ? c.before : c.after, *field);
    }
}

TEST_F(FormControlsTest, OnlyControlsLinkedIntoTheRangeFollowIt)
{
    ASSERT_EQ(1, InsertSheet(1, L"Other", SK_WORKSHEET, SHEET_NO_UNDO));
    // The new sheet is active after the insertion, so the remote spinner is added to it and its
    // index is valid on that sheet alone.
    int other = book->activeSheet;
    int remote = AddControl(OT_SPINNER, {0, 0, 10, 10}, L"Sheet1!B2");  // on the other sheet
    Object(remote)->maximum = 100;
    // Back to the first sheet before adding the rest, because an unqualified link such as B2 is
    // meant for the sheet of its own control.
    book->activeSheet = 0;
    int nearby = AddControl(OT_SPINNER, {0, 0, 10, 10}, L"B2");
    int elsewhere = AddControl(OT_SPINNER, {0, 0, 10, 10}, L"B3");
    // This text resolves to no cell, so the update has to pass the control over without disturbing
    // its neighbours.
    int unresolved = AddControl(OT_SPINNER, {0, 0, 10, 10}, L"no name");
    // An incoming number is clamped to the control's bounds, so the maximum must admit 12 for the
    // result to show.
    for (int i : {nearby, elsewhere, unresolved}) Object(i)->maximum = 100;
    Enter(1, 1, L"12");
    EXPECT_EQ(12, Object(nearby)->value);
    EXPECT_EQ(0, Object(elsewhere)->value);
    EXPECT_EQ(0, Object(unresolved)->value);
    // Object looks at the active sheet, so the remote spinner has to be read through its own
    // sheet.
    EXPECT_EQ(12, book->sheets[other]->grid.objects[remote].value);
    // A range of cells erased together reaches every control inside it.
    SheetRange erased = {(int16_t)0, {0, 0, 5, 5}};
    // Rows 0 to 5 and columns 0 to 5 cover both B2 and B3. With no value given, the two spinners
    // that held 12 fall to 0, one of them on the sheet that is not active.
    UpdateLinkedControls(&erased, NULL);
    EXPECT_EQ(0, Object(nearby)->value);
    EXPECT_EQ(0, book->sheets[other]->grid.objects[remote].value);
}

TEST_F(FormControlsTest, ChartOverTheChangedCellsIsRedrawn)
{
    int chart = AddObject(OT_CHART, {0, 0, 100, 80});
    ChartRecord* record = &Object(chart)->chart;
    InitChartRecord(record);
    ASSERT_EQ(1, AllocZeroed(&record->series, sizeof(ChartSeries)));
    record->seriesCount = 1;
    ASSERT_EQ(1, DupString(&record->series[0].values, L"Sheet1!$B$1:$B$4"));
    // A union of two single cells: A1 and A3 belong to the series and A2 between them does not. An
    // implementation that took the bounding range would fail the third row below.
    ASSERT_EQ(1, DupString(&record->series[0].categories, L"(Sheet1!$A$1,Sheet1!$A$3)"));
    static std::vector<int> redrawn;
    // The hook is a plain function pointer, so the lambda can capture nothing and the list it
    // fills has to be static. Negative object numbers are skipped, as they name no object.
    InvalidationHook = [](const CellRange*, int object) {
        if (object >= 0) redrawn.push_back(object);
    };
    static const struct {
        const char* name;
        int row, column;
        bool redraws;
    } cases[] = {
        {"a value", 2, 1, true},
        {"a category of the union", 2, 0, true},
        {"between the categories", 1, 0, false},
        {"outside every series", 6, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list outlives each entry, so it is emptied before the next one to count the redraws
        // of that entry alone.
        redrawn.clear();
        // The rows enter B3, A3, A2 and E7 in turn, with rows and columns counted from 0.
        Enter(c.row, c.column, L"5");
        EXPECT_EQ(c.redraws ? std::vector<int>{chart} : std::vector<int>{}, redrawn);
    }
    // Data on another sheet: the chart of the active sheet follows it.
    ASSERT_EQ(1, InsertSheet(1, L"Data", SK_WORKSHEET, SHEET_NO_UNDO));
    // The chart is on the first sheet, which must be the active one again for its redraw to be
    // expected.
    book->activeSheet = 0;
    FreeAndNull(&record->series[0].categories);
    ASSERT_EQ(1, DupString(&record->series[0].categories, L"Data!$A$1:$A$3"));
    redrawn.clear();
    WCHAR* text = NULL;
    ASSERT_EQ(1, DupString(&text, L"7"));
    // Writes Data!A2 directly (sheet 1, row 1, column 0), since the chart's sheet stays active
    // while the data changes elsewhere.
    ASSERT_EQ(1, SetCellText(1, 1, 0, text, 15, CELL_MARK_DEPENDENTS, CELL_NO_AUTOFIT));
    EXPECT_EQ(std::vector<int>{chart}, redrawn);
    redrawn.clear();
    Enter(1, 0, L"8");  // A2 of the chart's own sheet is no longer in a series
    EXPECT_EQ(std::vector<int>{}, redrawn);
    // The hook is global, so it is taken out again to keep later tests from reporting into this
    // list.
    InvalidationHook = NULL;
}

// ---------------------------------------------------------------------------
// Option groups
// ---------------------------------------------------------------------------

TEST_F(FormControlsTest, OptionButtonsOfOneGroupBox)
{
    // Membership goes by position: the three buttons inside 0 to 200 belong to this box, and the
    // one starting at x = 300 does not.
    int box = AddObject(OT_GROUP_BOX, {0, 0, 200, 200});
    int first = AddControl(OT_OPTION_BUTTON, {10, 10, 100, 30}, NULL);
    // The link sits on the second button on purpose: one linked member, not necessarily the first,
    // serves the whole group.
    int second = AddControl(OT_OPTION_BUTTON, {10, 40, 100, 60}, L"$E$1");
    int third = AddControl(OT_OPTION_BUTTON, {10, 70, 100, 90}, NULL);
    int outside = AddControl(OT_OPTION_BUTTON, {300, 10, 400, 30}, NULL);
    EXPECT_EQ(box, FindEnclosingGroupBox(book->activeSheet, third));
    EXPECT_EQ(-1, FindEnclosingGroupBox(book->activeSheet, outside));
    // Set before the click, so that a click which wrongly cleared buttons of another group would
    // show.
    Object(outside)->value = 1;

    ClickOptionButton(third);
    // The cell receives the position of the chosen button within its group, counted from 1: the
    // third button writes 3 into E1, although it has no link itself.
    EXPECT_EQ(L"3", CellText(0, 4));
    EXPECT_EQ((std::vector<int>{0, 0, 1, 1}), (std::vector<int>{Object(first)->value, Object(second)->value,
                                                                Object(third)->value, Object(outside)->value}));
    static const struct {
        const wchar_t* entered;
        // The number in the cell selects one button by its position. With three members, 4 matches
        // none, so the button left on by the row before goes off.
        int first, second, third;
    } cases[] = {{L"1", 1, 0, 0}, {L"2", 0, 1, 0}, {L"4", 0, 0, 0}, {L"0", 0, 0, 0}, {L"abc", 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.entered)));
        Enter(0, 4, c.entered);
        EXPECT_EQ(c.first, Object(first)->value);
        EXPECT_EQ(c.second, Object(second)->value);
        EXPECT_EQ(c.third, Object(third)->value);
        EXPECT_EQ(1, Object(outside)->value);
    }
}

TEST_F(FormControlsTest, OptionButtonsOutsideAnyGroupBoxFormOneGroup)
{
    int a = AddControl(OT_OPTION_BUTTON, {10, 10, 100, 30}, L"A1");
    int b = AddControl(OT_OPTION_BUTTON, {300, 200, 400, 230}, L"B1");  // a second link is ignored
    AddObject(OT_GROUP_BOX, {0, 300, 100, 400});                         // encloses neither
    // The second button of the group is clicked, so 2 goes to A1, the link of the first linked
    // button. The clicked button's own cell B1 stays empty.
    ClickOptionButton(b);
    EXPECT_EQ(L"2", CellText(0, 0));
    EXPECT_EQ(L"", CellText(0, 1));
    EXPECT_EQ(0, Object(a)->value);
    Enter(0, 1, L"1");  // only the group's first linked option follows its cell
    // If B1 were followed, its 1 would choose the first button and turn this one off.
    EXPECT_EQ(1, Object(b)->value);
    Enter(0, 0, L"1");
    EXPECT_EQ(1, Object(a)->value);
    EXPECT_EQ(0, Object(b)->value);
}

// ---------------------------------------------------------------------------
// Control to cell
// ---------------------------------------------------------------------------

TEST_F(FormControlsTest, WriteControlValueTexts)
{
    // The link Other!C3 needs a second sheet to resolve to; its index is 1, as the scroll bar row
    // expects.
    ASSERT_EQ(1, InsertSheet(1, L"Other", SK_WORKSHEET, SHEET_NO_UNDO));
    book->activeSheet = 0;
    static const struct {
        const char* name;
        int type;
        // Both fields are set in each row so that the wrong choice shows: the list box has value 3
        // and selected item 4, and 4 must be written.
        int value, selected;
        const wchar_t* link;
        int sheet, row, column;
        const wchar_t* written;     // NULL: nothing is written
    } cases[] = {
        {"check box off", OT_CHECK_BOX, 0, 0, L"A1", 0, 0, 0, L"FALSE"},
        {"check box on", OT_CHECK_BOX, 1, 0, L"A1", 0, 0, 0, L"TRUE"},
        {"check box mixed", OT_CHECK_BOX, 2, 0, L"A1", 0, 0, 0, L"#N/A"},
        {"spinner", OT_SPINNER, 65535, 0, L"$B$2", 0, 1, 1, L"65535"},
        {"scroll bar on another sheet", OT_SCROLL_BAR, 17, 0, L"Other!C3", 1, 2, 2, L"17"},
        {"list box", OT_LIST_BOX, 3, 4, L"D4", 0, 3, 3, L"4"},
        {"drop-down", OT_DROP_DOWN, 0, 2, L"D5", 0, 4, 3, L"2"},
        {"a link that is no whole reference", OT_SPINNER, 5, 0, L"A1 B2", 0, 0, 0, NULL},
        {"a link that is no reference", OT_SPINNER, 5, 0, L"total", 0, 0, 0, NULL},
        {"a button has no value", OT_BUTTON, 5, 0, L"E6", 0, 5, 4, NULL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreeSheetObjects(ActiveSheet());
        for (int s = 0; s < 2; s++) FreeCells(&book->sheets[s]->grid.cells);
        // Cleared for each row, so that the flag afterwards tells whether this one call wrote
        // something.
        book->modified = 0;
        int index = AddControl(c.type, {0, 0, 10, 10}, c.link);
        Object(index)->value = (uint16_t)c.value;
        Object(index)->selectedItem = (uint16_t)c.selected;
        WriteControlValue(index);
        const WCHAR* text = GetCellTextOrNull(c.sheet, c.row, c.column);
        if (c.written) {
            ASSERT_NE((const WCHAR*)NULL, text);
            EXPECT_EQ(std::wstring(c.written), text);
            EXPECT_EQ(1, book->modified);
        } else {
            // Counting the cells of the sheet, and not just looking at the stated one, also
            // catches a write that landed in another cell.
            EXPECT_EQ(0, book->sheets[0]->grid.cells.count);
            EXPECT_EQ(0, book->modified);
        }
    }
}

TEST_F(FormControlsTest, WrittenCellKeepsItsFormatAndRunsItsDependents)
{
    int index = AddControl(OT_SPINNER, {0, 0, 10, 10}, L"A1");
    Object(index)->maximum = 10;
    // This entry creates the cell, so it has to come before the format is set through the first
    // item of the cell list.
    Enter(0, 0, L"1");
    ((Cell*)Grid()->cells.items[0])->format = 17;
    Enter(0, 1, L"=A1*10");
    Object(index)->value = 4;
    // The write must replace the text but keep format 17, and recalculate B1: 4 * 10 = 40.
    WriteControlValue(index);
    EXPECT_EQ(L"4", CellText(0, 0));
    EXPECT_EQ(17, GetCellXfIndex(book->activeSheet, 0, 0));
    CellValue value;
    SheetRange b1 = {(int16_t)book->activeSheet, {0, 1, 0, 1}};
    GetCellValueAt(&b1, &value);
    EXPECT_EQ(VAL_NUMBER, value.type);
    EXPECT_EQ(40.0, value.number);
}

TEST_F(FormControlsTest, SetCellFromTextOutOfMemoryLeavesTheCell)
{
    Enter(0, 0, L"old");
    // Older messages are dropped so that the count below covers this failure alone.
    ClearMessageBoxes();
    const wchar_t* text = L"new";
    SetAllocationFailure(1);
    EXPECT_EQ(0, SetCellFromText(-1, 0, 0, text, 15, CELL_FIT_NONE));
    // Allocation has to work again before the checks, which read texts, and before the second
    // attempt, which shows that the failure left the cell usable.
    SetAllocationFailure(0);
    EXPECT_EQ(1, CountMessageBoxes(L"메모리 부족"));
    EXPECT_EQ(L"old", CellText(0, 0));
    // The same call now succeeds. Sheet -1 leads to the cell that CellText reads, so no explicit
    // sheet index is needed.
    EXPECT_EQ(1, SetCellFromText(-1, 0, 0, text, 15, CELL_FIT_NONE));
    EXPECT_EQ(L"new", CellText(0, 0));
}

// ---------------------------------------------------------------------------
// Clicks
// ---------------------------------------------------------------------------

TEST_F(FormControlsTest, MixedCheckBoxClickedUnchecksAndWritesFalse)
{
    int index = AddControl(OT_CHECK_BOX, {0, 0, 80, 20}, L"A1");
    Enter(0, 0, L"#N/A");
    // The error value #N/A is what puts the box into its third state, 2.
    ASSERT_EQ(2, Object(index)->value);
    // A click on the mixed state goes to 0 and not to 1; the next click goes from 0 to 1. Both
    // results are written to the linked cell.
    ClickCheckBox(index);
    EXPECT_EQ(0, Object(index)->value);
    EXPECT_EQ(L"FALSE", CellText(0, 0));
    ClickCheckBox(index);
    EXPECT_EQ(1, Object(index)->value);
    EXPECT_EQ(L"TRUE", CellText(0, 0));
}

// A click makes one step at once and starts the repeat timer, ticks make further steps, and the
// release ends the press and runs the macro.
TEST_F(FormControlsTest, SpinnerStepsWithinItsBoundsAndRepeats)
{
    int index = AddControl(OT_SPINNER, {100, 100, 116, 140}, L"A1");
    DrawingObject* spinner = Object(index);
    spinner->minimum = 0;
    spinner->maximum = 10;
    // A step of 3 does not divide the range evenly, so clamping shows: 9 + 3 = 12 becomes 10, and
    // 0 - 3 must not wrap round in the unsigned field.
    spinner->increment = 3;
    static const struct {
        const char* name;
        int before;
        int y;              // sheet y of the click; the middle is 120
        int part;
        int after;
        const wchar_t* written;
    } cases[] = {
        {"upper half adds", 4, 105, 1, 7, L"7"},
        {"upper half clamps at the maximum", 9, 119, 1, 10, L"10"},
        {"lower half subtracts", 4, 120, 2, 1, L"1"},
        {"lower half at the minimum stays there", 0, 135, 2, 0, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With the cells emptied, an empty text after the click proves that an unchanged value is
        // not written, as in the last row.
        FreeCells(&Grid()->cells);
        spinner->value = (uint16_t)c.before;
        ClickSpinner(index, At(108, c.y));
        EXPECT_EQ(c.part, spinner->pressedPart);
        EXPECT_EQ(c.after, spinner->value);
        EXPECT_EQ(c.written, CellText(0, 0));
        EXPECT_EQ(index, PressedControl.index);
        EXPECT_EQ((UINT_PTR)SPINNER_TIMER, PressedControl.timer);
        // The sheet rectangle {100, 100, 116, 140} moved by the area's origin (30, 20).
        RECT pane = {130, 120, 146, 160};
        EXPECT_TRUE(EqualRect(&pane, &PressedControl.rect));
        // Ends the press so that the next row starts with nothing held down.
        ReleasePressedControl(At(108, c.y));
    }
    // Ticks step while the pointer stays over the pressed half.
    spinner->value = 2;
    ClickSpinner(index, At(108, 105));
    ASSERT_EQ(5, spinner->value);
    TickControlRepeat(SPINNER_TIMER, At(108, 110));
    EXPECT_EQ(8, spinner->value);
    EXPECT_EQ(L"8", CellText(0, 0));
    // y = 130 is below the middle at 120. The tick is skipped but the timer keeps running, so
    // moving back to the upper half resumes the steps: 8 + 3 is held at 10.
    TickControlRepeat(SPINNER_TIMER, At(108, 130));  // over the other half
    EXPECT_EQ(8, spinner->value);
    TickControlRepeat(SPINNER_TIMER, At(108, 110));
    EXPECT_EQ(10, spinner->value);
    EXPECT_EQ((UINT_PTR)SPINNER_TIMER, PressedControl.timer);
    TickControlRepeat(SCROLL_BAR_TIMER, At(108, 110));  // not the running timer
    EXPECT_EQ(10, spinner->value);
    // Set just before the last release, so the earlier releases have no macro to run and the count
    // below is exactly 1.
    ASSERT_EQ(1, DupString(&spinner->macro, L"Macro1!A1"));
    // The pointer is far from the spinner, yet the macro runs; a push button, by contrast, needs
    // the release to be over itself.
    ReleasePressedControl(At(0, 0));
    EXPECT_EQ(0, spinner->pressedPart);
    EXPECT_EQ(-1, PressedControl.index);
    EXPECT_EQ(1, ControlMacroCalls.count);
    TickControlRepeat(SPINNER_TIMER, At(108, 110));  // after the release nothing repeats
    EXPECT_EQ(10, spinner->value);
}

TEST_F(FormControlsTest, ScrollBarPartsStepTheValue)
{
    int a = GetSystemMetrics(SM_CYVSCROLL);
    // Two arrows of the system's height plus 100 pixels of track, so the test holds whatever arrow
    // size is configured.
    int index = AddControl(OT_SCROLL_BAR, {0, 0, 16, 2 * a + 100}, L"A1");
    DrawingObject* bar = Object(index);
    bar->minimum = 0;
    bar->maximum = 100;
    bar->increment = 2;
    // Arrows step by 2 and the track by 10, so the result tells which of them acted: from 50 the
    // parts give 48, 40, 60 and 52.
    bar->page = 10;
    int parts[SCROLL_PART_EDGES];
    RECT sheetRect = bar->rect;
    static const struct {
        const char* name;
        int before;
        int part;
        int after;
        UINT_PTR timer;
    } cases[] = {
        {"first arrow", 50, 1, 48, SCROLL_BAR_TIMER},
        {"page before the thumb", 50, 2, 40, SCROLL_BAR_TIMER},
        {"the thumb", 50, 3, 50, 0},
        {"page after the thumb", 50, 4, 60, SCROLL_BAR_TIMER},
        {"second arrow", 50, 5, 52, SCROLL_BAR_TIMER},
        {"second arrow at the maximum", 100, 5, 100, SCROLL_BAR_TIMER},
        {"first arrow at the minimum", 1, 1, 0, SCROLL_BAR_TIMER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bar->value = (uint16_t)c.before;
        // The edges depend on the value, so they are computed anew for each row. Part n lies
        // between parts[n - 1] and parts[n]; the thumb, part 3, is between parts[2] and parts[3].
        ComputeScrollBarParts(&sheetRect, parts, 0, 100, 0, c.before, SCROLL_VERTICAL);
        int y = c.part == 1 ? parts[0] + 1 : c.part == 2 ? parts[2] - 1 : c.part == 3 ? parts[2] + 2
                : c.part == 4 ? parts[3] + 1 : parts[5] - 1;
        ClickScrollBarControl(index, At(8, y));
        EXPECT_EQ(c.part, bar->pressedPart);
        EXPECT_EQ(c.after, bar->value);
        EXPECT_EQ(c.timer, PressedControl.timer);
        if (c.part == 3) {
            // The click was 2 pixels past the thumb's first edge, and that distance is kept for
            // the drag.
            EXPECT_EQ(2, PressedControl.grabOffset);
        }
        ReleasePressedControl(At(8, y));
    }
    // A tick repeats the pressed part while the pointer is over the bar.
    bar->value = 50;
    ClickScrollBarControl(index, At(8, 1));
    // The click took 50 to 48 and this tick takes it to 46. x = 40 in the next tick is beside the
    // 16-pixel-wide bar, so that one does nothing.
    TickControlRepeat(SCROLL_BAR_TIMER, At(8, 30));
    EXPECT_EQ(46, bar->value);
    EXPECT_EQ(L"46", CellText(0, 0));
    TickControlRepeat(SCROLL_BAR_TIMER, At(40, 30));
    EXPECT_EQ(46, bar->value);
    ReleasePressedControl(At(8, 1));

    // Equal bounds leave no thumb: the track ignores clicks, the arrows still press.
    bar->minimum = bar->maximum = 7;
    bar->value = 7;
    // This is the middle of the track, which would be a page step or the thumb if the bounds
    // differed.
    ClickScrollBarControl(index, At(8, a + 50));
    EXPECT_EQ(0, bar->pressedPart);
    EXPECT_EQ(-1, PressedControl.index);
    ClickScrollBarControl(index, At(8, 1));
    EXPECT_EQ(1, bar->pressedPart);
    EXPECT_EQ(7, bar->value);
}

TEST_F(FormControlsTest, ThumbDragFollowsThePointerInsideItsPane)
{
    int a = GetSystemMetrics(SM_CYVSCROLL), thumb = GetSystemMetrics(SM_CYVTHUMB);
    int index = AddControl(OT_SCROLL_BAR, {0, 0, 16, 2 * a + 100}, L"A1");
    DrawingObject* bar = Object(index);
    bar->maximum = 100;
    ClickScrollBarControl(index, At(8, a + 1));  // the thumb at the start, grabbed 1 pixel in
    ASSERT_EQ(3, bar->pressedPart);
    RECT area = {TEST_AREA_LEFT, TEST_AREA_TOP, TEST_AREA_RIGHT, TEST_AREA_BOTTOM};
    EXPECT_TRUE(EqualRect(&area, &PressedControl.dragPane));
    // The distance the thumb can travel: the 100 pixels of track less its own height. With a thumb
    // of 17 pixels the room is 83, and half of it, 41, gives 41 * 100 / 83, rounded to 49.
    int room = 100 - thumb;
    // The pointer moves by room / 2 from where it grabbed, so the one-pixel grab offset drops out
    // of the result.
    DragScrollBarThumb(At(8, a + 1 + room / 2));
    EXPECT_EQ(MulDiv(room / 2, 100, room), bar->value);
    DragScrollBarThumb(At(8, 5000));  // held at the pane's edge, then at the track's end
    EXPECT_EQ(100, bar->value);
    EXPECT_EQ(L"100", CellText(0, 0));
    // The other end: far above the pane the value stops at the minimum and does not go negative.
    DragScrollBarThumb(At(8, -5000));
    EXPECT_EQ(0, bar->value);
}

TEST_F(FormControlsTest, PaneRectAtPointWithFrozenCells)
{
    static const struct {
        const char* name;
        // Both are row first, then column. The expected edges follow from the test sheet's sizes:
        // two columns take 142 - 30 = 112 pixels and three rows take 71 - 20 = 51.
        CellAddress split, origin;
        POINT point;
        RECT expected;
    } cases[] = {
        {"no frozen cells", {0, 0}, {5, 5}, {300, 300}, {30, 20, 630, 420}},
        {"frozen columns, left", {0, 2}, {0, 4}, {100, 300}, {30, 20, 142, 420}},
        {"frozen columns, right", {0, 2}, {0, 4}, {150, 300}, {142, 20, 630, 420}},
        {"frozen rows, top", {3, 0}, {5, 0}, {300, 50}, {30, 20, 630, 71}},
        {"both, bottom-right", {3, 2}, {5, 4}, {300, 300}, {142, 71, 630, 420}},
        {"both, top-left", {3, 2}, {5, 4}, {40, 30}, {30, 20, 142, 71}},
        {"split at the scrolling origin", {3, 2}, {3, 2}, {40, 30}, {30, 20, 630, 420}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid()->frozen = {0, 0};
        Grid()->split = c.split;
        // When the scrolling origin equals the split, no cells are hidden between the two parts,
        // so the last row expects one pane over the whole area.
        Grid()->scrollOrigin = c.origin;
        RECT pane;
        GetPaneRectAtPoint(c.point, &pane);
        EXPECT_TRUE(EqualRect(&c.expected, &pane));
    }
}

// Five items in A1:A5 and a list box showing three of them.
int AddListBox(FormControlsTest* test)
{
    static const wchar_t* const items[] = {L"one", L"two", L"three", L"four", L"five"};
    for (int i = 0; i < 5; i++) test->Enter(i, 0, items[i]);
    // The strip for scrolling takes the system's scroll bar width, so the items keep the 80 pixels
    // to its left.
    int bar = GetSystemMetrics(SM_CXVSCROLL);
    int index = test->AddControl(OT_LIST_BOX, {0, 0, 80 + bar, 80}, L"C1");
    DrawingObject* list = test->Object(index);
    list->font = (uint16_t)GetObjectFontIndex();
    EXPECT_EQ(1, DupString(&list->inputRange, L"A1:A5"));
    // Three visible lines out of five items. value is the 0-based index of the top item and may
    // reach 4, which puts the fifth item on the first line.
    list->page = 3;
    list->itemCount = 5;
    list->maximum = 4;
    return index;
}

TEST_F(FormControlsTest, ListBoxItemClickSelectsAndTheReleaseWrites)
{
    int index = AddListBox(this);
    DrawingObject* list = Object(index);
    Macro(index, L"Macro1!A1");
    HDC dc = GetDC(main);
    // Lines are as high as the digits of the list's own font, so the height is measured with that
    // font selected; the old font goes back before the context is released.
    HGDIOBJ old = SelectObject(dc, GetFontHandle(list->font));
    int h = DigitHeightOf(dc);
    SelectObject(dc, old);
    ReleaseDC(main, dc);
    list->value = 1;  // "two" on the first line
    static const struct {
        const char* name;
        int y;
        // The item number is value + line + 1, counted from 1: with value 1, the first line gives
        // 2 and the third gives 4. A border of one pixel comes before the first line.
        int selected;   // 0: nothing happens
    } cases[] = {
        {"top border", 0, 0},
        {"first line", 1, 2},
        {"third line", 1 + 2 * h + 1, 4},
        {"below the visible lines", 1 + 3 * h + 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list->selectedItem = 0;
        ControlMacroCalls.count = 0;
        // This also removes the item texts in A1:A5. The selection still works, as the click goes
        // by the stored item count.
        FreeCells(&Grid()->cells);
        ClickListBox(index, At(10, c.y));
        EXPECT_EQ(c.selected, list->selectedItem);
        // Part 6 stands for a press in the item area, next to the scroll bar's parts 1 to 5.
        EXPECT_EQ(c.selected ? 6 : 0, list->pressedPart);
        // Selecting does not write yet; the cell and the macro wait for the release below.
        EXPECT_EQ(L"", CellText(0, 2));
        ReleasePressedControl(At(10, c.y));
        EXPECT_EQ(c.selected ? FormatUnsigned((uint16_t)c.selected) : L"", CellText(0, 2));
        EXPECT_EQ(c.selected ? 1 : 0, ControlMacroCalls.count);
    }
    // Past the last item nothing is selected.
    list->value = 4;
    list->selectedItem = 0;
    // The second line with value 4 would be item 6, one more than the list has.
    ClickListBox(index, At(10, 1 + h + 1));
    EXPECT_EQ(0, list->selectedItem);
}

TEST_F(FormControlsTest, ListBoxScrollsFromItsStripWithoutWritingTheCell)
{
    int index = AddListBox(this);
    DrawingObject* list = Object(index);
    list->increment = 1;
    int a = GetSystemMetrics(SM_CYVSCROLL), bar = GetSystemMetrics(SM_CXVSCROLL);
    int x = 80 + bar / 2;
    // The list is 80 pixels high with a one-pixel border, so the strip ends at 79 and half an
    // arrow above that is inside the down arrow.
    ClickListBox(index, At(x, 79 - a / 2));  // the down arrow
    EXPECT_EQ(1, list->value);
    EXPECT_EQ(5, list->pressedPart);
    EXPECT_EQ((UINT_PTR)LIST_BOX_TIMER, PressedControl.timer);
    // The pointer is not over the arrow, yet the list goes on scrolling, unlike the spinner and
    // the scroll bar control. The four ticks would take 1 to 5, and the maximum holds it at 4.
    TickControlRepeat(LIST_BOX_TIMER, At(0, 0));
    TickControlRepeat(LIST_BOX_TIMER, At(0, 0));
    TickControlRepeat(LIST_BOX_TIMER, At(0, 0));
    TickControlRepeat(LIST_BOX_TIMER, At(0, 0));
    EXPECT_EQ(4, list->value);  // the maximum
    ReleasePressedControl(At(x, 79 - a / 2));
    // Scrolling does not change the selection, so the release leaves the linked cell alone.
    EXPECT_EQ(L"", CellText(0, 2));
    EXPECT_EQ(0, ControlMacroCalls.count);
    // All items visible: the strip is ignored.
    list->page = 5;
    list->value = 0;
    ClickListBox(index, At(x, 79 - a / 2));
    EXPECT_EQ(0, list->value);
    EXPECT_EQ(0, list->pressedPart);
    EXPECT_EQ(-1, PressedControl.index);
}

TEST_F(FormControlsTest, ButtonRunsItsMacroWhenReleasedOverItself)
{
    int index = Macro(AddControl(OT_BUTTON, {10, 10, 90, 40}, NULL), L"Macro1!B2");
    static const struct {
        const char* name;
        POINT release;
        int runs;
    } cases[] = {{"released over the button", At(50, 20), 1}, {"released beside it", At(150, 20), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControlMacroCalls.count = 0;
        PressButtonControl(index);
        EXPECT_EQ(1, Object(index)->pressedPart);
        // The button's sheet rectangle moved by the origin (30, 20). The release compares with it:
        // At(50, 20) is (80, 40), inside, and At(150, 20) is (180, 40), right of the edge at 120.
        RECT pane = {40, 30, 120, 60};
        // Registers the button as the pressed control; the release works from this record and not
        // from pressedPart alone.
        PressControl(index, &pane, 0, 0);
        ReleasePressedControl(c.release);
        EXPECT_EQ(0, Object(index)->pressedPart);
        EXPECT_EQ(c.runs, ControlMacroCalls.count);
    }
}

TEST_F(FormControlsTest, ControlMacroSeesItsObjectNumber)
{
    // Takes index 0, so that the control with the macro gets index 2 and an index confused with an
    // object number would show.
    AddObject(OT_RECTANGLE, {0, 0, 5, 5});
    int none = AddControl(OT_CHECK_BOX, {0, 0, 5, 5}, NULL);
    int index = Macro(AddControl(OT_CHECK_BOX, {0, 0, 5, 5}, NULL), L"Macro1!$A$1");
    Grid()->activeCell = {4, 2};
    // Without a macro the call reports 0 and starts nothing.
    EXPECT_EQ(0, RunControlMacro(none));
    EXPECT_EQ(0, ControlMacroCalls.count);
    EXPECT_EQ(1, RunControlMacro(index));
    EXPECT_EQ(1, ControlMacroCalls.count);
    EXPECT_EQ(L"Macro1!$A$1", std::wstring(ControlMacroCalls.macro));
    // The caller is the object's number counted from 1: index 2 gives 3.
    EXPECT_EQ(L"3", std::wstring(ControlMacroCalls.caller));
    EXPECT_EQ(book->activeSheet, ControlMacroCalls.context.sheet);
    // The macro's context is the active cell at the time of the call, not the position of the
    // control.
    EXPECT_EQ(4, ControlMacroCalls.context.row);
    EXPECT_EQ(2, ControlMacroCalls.context.column);
}

// ---------------------------------------------------------------------------
// The drop-down list
// ---------------------------------------------------------------------------

// Chooses item `item` (0-based) of the open list as a click on it would.
void ChooseItem(HWND list, int item)
{
    HWND child = GetWindow(list, GW_CHILD);
    // LB_SETCURSEL moves the selection without notifying the parent, so the notification that a
    // real click causes has to be sent separately.
    SendMessageW(child, LB_SETCURSEL, item, 0);
    SendMessageW(list, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(child), LBN_SELCHANGE), (LPARAM)child);
}

TEST_F(FormControlsTest, DropDownListWritesItsCellAndRunsItsMacroOnce)
{
    static const wchar_t* const items[] = {L"one", L"two", L"three"};
    for (int i = 0; i < 3; i++) Enter(i, 0, items[i]);
    int index = Macro(AddControl(OT_DROP_DOWN, {10, 10, 110, 30}, L"B1"), L"Macro1!A1");
    DrawingObject* drop = Object(index);
    ASSERT_EQ(1, DupString(&drop->inputRange, L"A1:A3"));
    // More lines than the three items, so the list should be tall enough to show them without
    // scrolling.
    drop->dropLines = 8;
    drop->selectedItem = 2;
    RECT pane = {40, 30, 140, 50};
    OpenDropDownList(index, &pane);
    HWND list = ComboList.window;
    ASSERT_NE((HWND)NULL, list);
    EXPECT_EQ(3, drop->itemCount);
    EXPECT_EQ(1, drop->pressedPart);
    // The list window carries the index of its drop-down in its extra bytes, which is how this
    // test ties the window to its object.
    EXPECT_EQ(index, (int)GetWindowLongPtrW(list, 0));
    EXPECT_EQ(3, (int)SendMessageW(GetWindow(list, GW_CHILD), LB_GETCOUNT, 0, 0));
    // selectedItem counts from 1 and the list box from 0, so item 2 appears as 1.
    EXPECT_EQ(1, (int)SendMessageW(list, LB_GETCURSEL, 0, 0));
    WCHAR text[16];
    SendMessageW(GetWindow(list, GW_CHILD), LB_GETTEXT, 2, (LPARAM)text);
    EXPECT_EQ(L"three", std::wstring(text));
    RECT placed, client;
    GetWindowRect(list, &placed);
    POINT below = {pane.left, pane.bottom};
    // GetWindowRect works in screen coordinates, so the corner under the control has to be
    // converted before the comparison.
    ClientToScreen(main, &below);
    EXPECT_EQ(below.x, placed.left);
    EXPECT_EQ(below.y, placed.top);
    EXPECT_GE(placed.right - placed.left, 15 * TEST_CHAR_WIDTH);
    GetClientRect(GetWindow(list, GW_CHILD), &client);
    int itemHeight = (int)SendMessageW(list, LB_GETITEMHEIGHT, 0, 0);
    EXPECT_GE(client.bottom, 3 * itemHeight - 2);

    ChooseItem(list, 0);
    // Had this second choice been accepted, the cell would hold 3 and the macro count would be 2.
    ChooseItem(list, 2);  // the list has already reported its choice
    EXPECT_EQ(L"1", CellText(0, 1));
    EXPECT_EQ(1, drop->selectedItem);
    EXPECT_EQ(1, ControlMacroCalls.count);
    EXPECT_EQ(0, drop->pressedPart);
    EXPECT_EQ((HWND)NULL, ComboList.window);
    EXPECT_TRUE(IsWindow(list));  // destroyed by the posted close, not inside its notification
    // Handles the posted close; until then the window exists although ComboList has already let go
    // of it.
    PumpMessages();
    EXPECT_FALSE(IsWindow(list));
}

TEST_F(FormControlsTest, DropDownListForgetsAnObjectThatWentAway)
{
    Enter(0, 0, L"one");
    int index = AddControl(OT_DROP_DOWN, {10, 10, 110, 30}, L"B1");
    ASSERT_EQ(1, DupString(&Object(index)->inputRange, L"A1:A1"));
    RECT pane = {40, 30, 140, 50};
    OpenDropDownList(index, &pane);
    HWND list = ComboList.window;
    ASSERT_NE((HWND)NULL, list);
    DeleteDrawingObject(ActiveSheet(), index);
    // The deleted drop-down was the sole object, so the new one takes over its index. The index
    // alone therefore cannot tell whether the list still belongs to its object.
    AddObject(OT_LIST_BOX, {0, 0, 10, 10});  // another object now at the same index
    // The choice must reach neither the old link B1 nor the selection of the new list box.
    ChooseItem(list, 0);
    EXPECT_EQ(L"", CellText(0, 1));
    EXPECT_EQ(0, Object(index)->selectedItem);
    EXPECT_EQ(0, ControlMacroCalls.count);
    // Even with its object gone, the list window must still close itself.
    PumpMessages();
    EXPECT_FALSE(IsWindow(list));
}

}  // namespace
