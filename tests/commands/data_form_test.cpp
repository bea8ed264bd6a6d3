// The data form's record model on the cells, and its dialog made modeless:
// the counter and moving with Enter, appending a new record (formulas of
// the record above brought down), editing, deleting with undo, finding by
// criteria, a protected sheet, a list that ends in the sheet's last row,
// fields scrolled in the dialog, and the delete that asks first.
#include "commands/commands.h"
#include "resources/resource_ids.h"
#include "tests/common/dialog_support.h"
#include "tests/workbook/block_test_support.h"

#include <string>

namespace {

class DataFormTest : public BlockTest {
protected:
    void TearDown() override
    {
        // Must cope with a form that was never opened or is already freed, as one test frees it
        // itself and then fails to open another. Runs before the base class tears down.
        FreeDataFormState(&form);
        FreeUndoStack();
        BlockTest::TearDown();
    }

    // A header and three records in A1:C3 + 1, the active cell inside.
    void StartList()
    {
        EnterRows(0, 0, {
            {L"name", L"n", L"note"},
            {L"a", L"1", L"x"},
            {L"b", L"7", L"y"},
            {L"c", L"9", L"z"},
        });
        // B2 lies in the first record, so the form opens on record 1. The header is row index 0,
        // which makes a record's number equal to its zero-based row in this list.
        SelectCells(L"B2");
        ASSERT_EQ(1, OpenDataForm(&form));
    }

    std::wstring Counter()
    {
        WCHAR text[64];
        FormatDataFormCounter(&form, text, 64);
        return text;
    }

    void SetValue(int field, const wchar_t* text)
    {
        // Stands in for typing into a field. The form owns its values, so the old string is freed
        // before the pointer is replaced.
        FreeAndNull(&form.values[field]);
        ASSERT_EQ(1, DupString(&form.values[field], text));
    }

    // Zeroed so that TearDown can free it even when a test stops before opening the form.
    DataFormState form = {};
};

// The dialog is never shown: what its procedure shows is in each control's own style.
bool Shown(HWND item)
{
    // IsWindowVisible would also be false because the parent is hidden, so the control's own style
    // bit is read instead.
    return (GetWindowLongW(item, GWL_STYLE) & WS_VISIBLE) != 0;
}

TEST_F(DataFormTest, CounterAndEnterWalkTheRecordsToTheNewRecordWhenItsRowIsEmpty)
{
    StartList();
    EXPECT_EQ(L"name", std::wstring(form.names[0]));
    EXPECT_EQ(3, form.fieldCount);
    LoadDataFormRecord(&form);
    EXPECT_EQ(L"1 / 3", Counter());
    EXPECT_EQ(L"a", std::wstring(form.values[0]));
    EnterDataFormRecord(&form, DATA_FORM_NEXT);
    EnterDataFormRecord(&form, DATA_FORM_NEXT);
    EXPECT_EQ(L"3 / 3", Counter());
    // Row 5 filled in a list column (outside the region found): no new record.
    Put(L"B5", L"below");
    // Set by hand to end at row 4, so that the filled B5 lies directly below the list and blocks
    // the new record.
    form.list = R(L"A1:C4");
    LoadDataFormRecord(&form);
    EnterDataFormRecord(&form, DATA_FORM_NEXT);
    EXPECT_EQ(L"3 / 3", Counter());
    DataFormButtons buttons;
    GetDataFormButtons(&form, &buttons);
    EXPECT_EQ(0, buttons.newEnabled);
    // The maximum equals the number of records, 3 here, and becomes 4 below once B5 is cleared and
    // a new record is possible.
    EXPECT_EQ(3, buttons.scrollMaximum);
    SheetRange b5 = On(SHEET1, L"B5");
    DeleteCellsInRange(&b5);
    EnterDataFormRecord(&form, DATA_FORM_NEXT);
    EXPECT_EQ(L"새 레코드", Counter());
    GetDataFormButtons(&form, &buttons);
    EXPECT_EQ(4, buttons.scrollMaximum);
    EXPECT_EQ(0, buttons.deleteEnabled);
    EnterDataFormRecord(&form, DATA_FORM_PREVIOUS);
    EXPECT_EQ(L"3 / 3", Counter());
}

TEST_F(DataFormTest, NewRecordAppendsBelowTheListWithTheFormulasOfTheRowAbove)
{
    EnterRows(0, 0, {{L"name", L"twice"}, {L"3", L"=A2*2"}, {L"4", L"=A3*2"}});
    SelectCells(L"A1");
    ASSERT_EQ(1, OpenDataForm(&form));
    // The row after the last one stands for the new record, here index 3, sheet row 4.
    form.currentRow = form.list.lastRow + 1;
    LoadDataFormRecord(&form);
    EXPECT_EQ(1, form.readOnly[1]);
    // B3 holds =A3*2, and moved down one row it reads =A4*2. Formula fields are read-only, so this
    // is what will be written.
    EXPECT_EQ(L"=A4*2", std::wstring(form.values[1]));
    EXPECT_EQ(0, form.readOnly[0]);
    // Nothing typed: nothing is written.
    EnterDataFormRecord(&form, DATA_FORM_NEXT);
    EXPECT_EQ(2, form.list.lastRow);
    SetValue(0, L"5");
    // Entering a value extends the list by one row, writes both cells and calculates 5*2. The form
    // then moves on to another new record, ready for row 5.
    EnterDataFormRecord(&form, DATA_FORM_NEXT);
    EXPECT_EQ(3, form.list.lastRow);
    EXPECT_EQ(L"5", TextAt(SHEET1, L"A4"));
    EXPECT_EQ(L"=A4*2", TextAt(SHEET1, L"B4"));
    EXPECT_EQ(L"10", ValueAt(SHEET1, L"B4"));
    EXPECT_EQ(L"새 레코드", Counter());
    EXPECT_EQ(0, UndoStack.count) << "the form's writes push no undo record";
}

TEST_F(DataFormTest, EditedFieldsAreWrittenOnlyWhenTheyDiffer)
{
    StartList();
    form.currentRow = 2;
    LoadDataFormRecord(&form);
    SetValue(1, L"7");
    // The field was set again but to the text B3 already has, so nothing counts as changed and the
    // result is 0.
    EXPECT_EQ(0, WriteDataFormRecord(&form));
    SetValue(2, L"new");
    EXPECT_EQ(1, WriteDataFormRecord(&form));
    EXPECT_EQ(L"new", TextAt(SHEET1, L"C3"));
    EXPECT_EQ(L"7", TextAt(SHEET1, L"B3"));
}

TEST_F(DataFormTest, DeletingARecordMovesTheRecordsBelowUpInTheListColumnsWithUndo)
{
    StartList();
    // Column D is filled after the form was opened, so the list stays A1:C4. These cells show that
    // the delete moves just the list's columns and not whole rows.
    Put(L"D3", L"beside");
    Put(L"D4", L"beside 4");
    std::wstring before = SnapshotWithoutRows(SHEET1);
    form.currentRow = 2;    // record 2
    ASSERT_EQ(1, DeleteDataFormRecord(&form));
    EXPECT_EQ(L"c", TextAt(SHEET1, L"A3"));
    EXPECT_EQ(L"9", TextAt(SHEET1, L"B3"));
    EXPECT_EQ(L"(none)", TextAt(SHEET1, L"A4"));
    EXPECT_EQ(L"beside", TextAt(SHEET1, L"D3"));
    EXPECT_EQ(L"beside 4", TextAt(SHEET1, L"D4"));
    EXPECT_EQ(2, form.list.lastRow);
    // The form stays on row index 2, where record c has moved up, so it shows the second of two
    // records.
    EXPECT_EQ(L"2 / 2", Counter());
    ASSERT_EQ(1, UndoStack.count);
    ExecuteUndo();
    EXPECT_EQ(before, SnapshotWithoutRows(SHEET1));

    // The last record goes and the form is on the new record.
    form.list = R(L"A1:C4");
    // The undo above put the cells back, and the form's range and position are set again by hand.
    // Row index 3 is the last record.
    form.currentRow = 3;
    ASSERT_EQ(1, DeleteDataFormRecord(&form));
    EXPECT_EQ(L"(none)", TextAt(SHEET1, L"A4"));
    EXPECT_EQ(L"새 레코드", Counter());
    // The button is disabled on the new record, but the function has to refuse by itself too.
    EXPECT_EQ(0, DeleteDataFormRecord(&form)) << "the new record is not a record";
}

TEST_F(DataFormTest, FindingGoesToTheNextRecordThatMeetsEveryCriterion)
{
    StartList();
    // The n column holds 1, 7 and 9, so records 2 and 3 match.
    ASSERT_EQ(1, DupString(&form.criteria[1], L">5"));
    struct Case {
        DataFormDirection direction;
        int found;
        const wchar_t* counter;
    };
    static const Case steps[] = {
        {DATA_FORM_NEXT, 1, L"2 / 3"},
        {DATA_FORM_NEXT, 1, L"3 / 3"},
        {DATA_FORM_NEXT, 0, L"3 / 3"},
        {DATA_FORM_PREVIOUS, 1, L"2 / 3"},
        {DATA_FORM_PREVIOUS, 0, L"2 / 3"},
    };
    // Each search starts beyond the current record; otherwise the second step would find record 2
    // again. A search that finds nothing returns 0 and leaves the position alone, without wrapping
    // round.
    for (const Case& c : steps) {
        SCOPED_TRACE(c.counter);
        EXPECT_EQ(c.found, FindDataFormRecord(&form, c.direction));
        EXPECT_EQ(c.counter, Counter());
    }
    ASSERT_EQ(1, DupString(&form.criteria[0], L"c"));
    EXPECT_EQ(1, FindDataFormRecord(&form, DATA_FORM_NEXT));
    EXPECT_EQ(L"3 / 3", Counter());
    EXPECT_EQ(1, RecordMatchesCriteria(&form, 3));
    // Row 2 is record b, whose 7 passes >5 but whose name isn't c. All criteria have to hold
    // together.
    EXPECT_EQ(0, RecordMatchesCriteria(&form, 2));
}

TEST_F(DataFormTest, ProtectedSheetShowsLockedCellsAsTextAndAddsOrDeletesNothing)
{
    StartList();
    XfRecord unlocked = CurrentWorkbook()->xfs[15];
    unlocked.flags &= ~1u;
    uint16_t open = 15;
    ASSERT_EQ(1, FindOrAddXf(&unlocked, &open));
    // The same text is entered again with the unlocked format, so C2 differs from its neighbours
    // by its lock alone.
    Put(SHEET1, L"C2", L"x", open);
    Grid()->viewFlags |= SVF_PROTECTED;
    // Loaded again after the flag is set, since the read-only marks are worked out when a record
    // is loaded.
    LoadDataFormRecord(&form);
    EXPECT_EQ(1, form.readOnly[0]);
    EXPECT_EQ(1, form.readOnly[1]);
    EXPECT_EQ(0, form.readOnly[2]);
    DataFormButtons buttons;
    GetDataFormButtons(&form, &buttons);
    EXPECT_EQ(0, buttons.newEnabled);
    EXPECT_EQ(0, buttons.deleteEnabled);
    EXPECT_EQ(0, DeleteDataFormRecord(&form));
    Grid()->viewFlags &= ~SVF_PROTECTED;
}

TEST_F(DataFormTest, AListEndingInTheLastRowHasNoNewRecord)
{
    Put(L"A65534", L"name");
    Put(L"A65535", L"a");
    Put(L"A65536", L"b");
    SelectCells(L"A65535");
    ASSERT_EQ(1, OpenDataForm(&form));
    EXPECT_EQ(65535, form.list.lastRow);
    // A new record would need row index 65536, one past the sheet's last. Cut to 16 bits that
    // index would be 0, so the check on A1 below guards against writing to the top of the sheet.
    EXPECT_EQ(0, HasNewDataFormRecord(&form));
    form.currentRow = 65535;
    EnterDataFormRecord(&form, DATA_FORM_NEXT);
    EXPECT_EQ(65535, form.currentRow);
    // A move of ten records is held at the last one instead of running past the end.
    MoveDataFormRecord(&form, 10);
    EXPECT_EQ(65535, form.currentRow);
    DataFormButtons buttons;
    GetDataFormButtons(&form, &buttons);
    EXPECT_EQ(0, buttons.newEnabled);
    EXPECT_EQ(2, buttons.scrollMaximum);
    EXPECT_EQ(L"(none)", TextAt(SHEET1, L"A1")) << "row 65,536 + 1 is not row 1";
    FreeDataFormState(&form);

    // A list whose header is the last row opens no form.
    SelectCells(L"A65536:B65536");
    // A header in the last row leaves no row for even one record.
    EXPECT_EQ(0, OpenDataForm(&form));
}

TEST_F(DataFormTest, MergedOrArrayCellsInTheListRefuseTheForm)
{
    StartList();
    // StartList has already opened the form, so its contents are freed before it is opened a
    // second time.
    FreeDataFormState(&form);
    AddMerged(SHEET1, L"B3:C3");
    EXPECT_EQ(0, OpenDataForm(&form));
    EXPECT_EQ(1, CountMessageBoxes(L"병합된 셀의 일부분을 변경할 수 없습니다"));
}

TEST_F(DataFormTest, DialogShowsNineFieldsAtATimeAndAsksBeforeDeleting)
{
    for (int column = 0; column < 12; column++) {
        EnterCell(SHEET1, 0, column, (L"f" + std::to_wstring(column + 1)).c_str());
        EnterCell(SHEET1, 1, column, std::to_wstring(column).c_str());
        // The third row gets 100 to 111, so A3 is "100", the value the delete checks look for.
        EnterCell(SHEET1, 2, column, std::to_wstring(column + 100).c_str());
    }
    SelectCells(L"A1");
    ASSERT_EQ(1, OpenDataForm(&form));
    // The dialog gets the address of the fixture's form and works on it, so form has to outlive
    // the dialog.
    ModelessDialog dialog(IDD_DATA_FORM, DataFormDlgProc, (LPARAM)&form);
    EXPECT_EQ(L"1 / 2", dialog.Text(IDC_DATA_FORM_COUNTER));
    EXPECT_EQ(L"f1", dialog.Text(IDC_DATA_FORM_LABEL_FIRST));
    // Label ids run on from the first, so adding 8 gives the ninth and last visible one. One press
    // of Down moves the view by one field, from f1 to f9 to f2 to f10.
    EXPECT_EQ(L"f9", dialog.Text(IDC_DATA_FORM_LABEL_FIRST + 8));
    EXPECT_FALSE(Shown(dialog.Item(IDC_DATA_FORM_UP)));
    EXPECT_TRUE(Shown(dialog.Item(IDC_DATA_FORM_DOWN)));
    dialog.Press(IDC_DATA_FORM_DOWN);
    EXPECT_EQ(L"f2", dialog.Text(IDC_DATA_FORM_LABEL_FIRST));
    EXPECT_EQ(L"f10", dialog.Text(IDC_DATA_FORM_LABEL_FIRST + 8));
    EXPECT_TRUE(Shown(dialog.Item(IDC_DATA_FORM_UP)));

    // An edit, then Enter: written, and the next record shown.
    dialog.SetText(IDC_DATA_FORM_EDIT_FIRST, L"edited");
    dialog.Press(IDOK);
    // The view is still scrolled by one, so the first edit box stands for the second field. The
    // text has to reach B2, not A2.
    EXPECT_EQ(L"edited", TextAt(SHEET1, L"B2"));
    EXPECT_EQ(L"2 / 2", dialog.Text(IDC_DATA_FORM_COUNTER));

    // Answers are queued before the press because the delete asks while the press is being
    // handled. Cancel must leave the record in place.
    QueueMessageBoxAnswers({IDCANCEL});
    dialog.Press(IDC_DATA_FORM_DELETE);
    EXPECT_EQ(L"100", TextAt(SHEET1, L"A3"));
    QueueMessageBoxAnswers({IDOK});
    dialog.Press(IDC_DATA_FORM_DELETE);
    EXPECT_EQ(L"(none)", TextAt(SHEET1, L"A3"));
    // The deleted record was the last one, so the form stays on that row, now empty, as the new
    // record.
    EXPECT_EQ(L"새 레코드", dialog.Text(IDC_DATA_FORM_COUNTER));
    EXPECT_EQ(2, (int)RecordedMessageBoxes().size());

    // Criteria mode: the counter, the buttons, then a find.
    dialog.Press(IDC_DATA_FORM_CRITERIA);
    EXPECT_EQ(L"조건", dialog.Text(IDC_DATA_FORM_COUNTER));
    // In criteria mode the same buttons carry other captions: the criteria button leads back to
    // the records, and the delete button clears.
    EXPECT_EQ(L"레코드 관리", dialog.Text(IDC_DATA_FORM_CRITERIA));
    EXPECT_EQ(L"지우기", dialog.Text(IDC_DATA_FORM_DELETE));
    EXPECT_FALSE(IsWindowEnabled(dialog.Item(IDC_DATA_FORM_NEW)));
}

}  // namespace
