// The Format Object sheet through the real window: Format on a selected
// drawing object or control opens the pages of its type on a copy; OK puts
// the copy in place (a rectangle given text becomes a text box, fill "none"
// turns the fill off), Cancel leaves the object; a control's limits are
// refused when inverted and capped, and its cell link stored canonical.
#include "tests/window/gui_test_support.h"
#include "tests/common/cell_support.h"

#include "commands/commands.h"
#include "resources/resource_ids.h"
#include "workbook/drawing_objects.h"

#include <string>
#include <vector>

namespace {

// Each test puts one object on the active sheet, selects it and hands RunFormatCommand a script
// holding the expected sheet title, the closing button and a lambda that works the open sheet.
// Checks inside the lambda see the pages and their controls; checks after the call read the stored
// object. Message boxes go to a recorder, so a refused entry shows up as a count.
class ObjectFormatGuiTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        MessageBoxHook = RecordMessageBox;
        ClearMessageBoxes();
    }

    // Appends an object of the type over B2:E4 of the active sheet and selects it; its index.
    static int AddSelectedObject(int type, uint16_t shapeType)
    {
        // Zeroing leaves text and linkedCell null, which the checks after Cancel rely on.
        DrawingObject object = {};
        object.type = type;
        object.shapeType = shapeType;
        // In each corner the first number is the zero-based column and the third the row: {4, 0,
        // 3, 0} is column E, row 4.
        object.topLeft = {1, 0, 1, 0};
        object.bottomRight = {4, 0, 3, 0};
        int index = AppendDrawingObject(CurrentWorkbook()->activeSheet, &object, OBJECT_COMPUTE_RECT);
        EXPECT_LE(0, index);
        ActiveSheet()->grid.selectedObject = index;
        return index;
    }
    // Looks the object up by index at each use, so a check made after Format reads the object as
    // it stands then.
    static DrawingObject* Object(int index) { return &ActiveSheet()->grid.objects[index]; }

    static void FormatObject(std::vector<DialogAnswer> script) { RunFormatCommand(script); }
    static std::vector<std::wstring> Tabs(HWND sheet)
    {
        std::vector<std::wstring> tabs;
        for (int i = 0; i < PropertySheetTabCount(sheet); i++) tabs.push_back(PropertySheetTabText(sheet, i));
        return tabs;
    }
};

TEST_F(ObjectFormatGuiTest, ARectangleGivenTextBecomesATextBoxAndCancelLeavesIt)
{
    int index = AddSelectedObject(OT_RECTANGLE, ST_RECTANGLE);
    FormatObject({PropertySheetAnswer(L"그리기 개체 서식", IDCANCEL, [](HWND sheet) {
        SetDlgItemTextW(PropertySheetPage(sheet), IDC_OBJECT_TEXT, L"discarded");
    })});
    EXPECT_EQ(OT_RECTANGLE, Object(index)->type);
    EXPECT_EQ(nullptr, Object(index)->text);

    FormatObject({PropertySheetAnswer(L"그리기 개체 서식", IDOK, [](HWND sheet) {
        std::vector<std::wstring> tabs = {L"텍스트", L"글꼴", L"색과 선", L"매크로", L"속성"};
        EXPECT_EQ(tabs, Tabs(sheet));
        SetDlgItemTextW(PropertySheetPage(sheet), IDC_OBJECT_TEXT, L"Note");
        // Page numbers count from zero in tab order, so 2 is the colours and lines page and 4 the
        // properties page. A failed ASSERT here leaves only the lambda; the checks after the
        // dialog still run.
        ASSERT_TRUE(ShowPropertySheetPage(sheet, 2));
        // Asked for again after the switch, since the earlier handle belongs to the text page.
        HWND page = PropertySheetPage(sheet);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_START_ARROW))) << "a rectangle has no arrowheads";
        // CB_SETCURSEL sends the parent no CBN_SELCHANGE, so the result rests on the selection
        // held in the box.
        SendDlgItemMessageW(page, IDC_FILL_COLOUR, CB_SETCURSEL, (WPARAM)PICKER_NONE, 0);
        ASSERT_TRUE(ShowPropertySheetPage(sheet, 4));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(PropertySheetPage(sheet), IDC_PLACEMENT_MOVE_SIZE)));
    })});
    EXPECT_EQ(OT_TEXT_BOX, Object(index)->type);
    EXPECT_EQ(std::wstring(L"Note"), Object(index)->text);
    EXPECT_EQ(0, IsObjectFillOn(Object(index)));
    EXPECT_EQ(1, CurrentWorkbook()->modified);
}

TEST_F(ObjectFormatGuiTest, AScrollBarsLimitsAreCheckedAndItsLinkStoredCanonical)
{
    int index = AddSelectedObject(OT_SCROLL_BAR, 0);
    FormatObject({PropertySheetAnswer(L"컨트롤 서식", IDOK, [](HWND sheet) {
        std::vector<std::wstring> tabs = {L"컨트롤", L"매크로", L"속성"};
        EXPECT_EQ(tabs, Tabs(sheet));
        HWND page = PropertySheetPage(sheet);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_SCROLL_PAGE)));
        SetDlgItemTextW(page, IDC_SCROLL_VALUE, L"12");
        SetDlgItemTextW(page, IDC_SCROLL_MINIMUM, L"10");
        SetDlgItemTextW(page, IDC_SCROLL_MAXIMUM, L"5");
        // Leaving the page checks it: with 10 and 5 the switch is refused and the page stays up,
        // so the same handle serves the next attempts.
        EXPECT_FALSE(ShowPropertySheetPage(sheet, 1));
        EXPECT_EQ(1, CountMessageBoxes(L"Maximum must be greater than minimum"));
        // The maximum now exceeds 10, leaving the link as the reason for the next refusal: a1:b2
        // is a range, while b2 alone passes.
        SetDlgItemTextW(page, IDC_SCROLL_MAXIMUM, L"40000");
        SetDlgItemTextW(page, IDC_SCROLL_LINK, L"a1:b2");
        EXPECT_FALSE(ShowPropertySheetPage(sheet, 1));
        EXPECT_EQ(1, CountMessageBoxes(L"참조가 잘못되었습니다"));
        SetDlgItemTextW(page, IDC_SCROLL_LINK, L"b2");
        EXPECT_TRUE(ShowPropertySheetPage(sheet, 1));
    })});
    // The typed 40000 was accepted without a refusal but stored as 30000.
    EXPECT_EQ(30000, Object(index)->maximum);
    EXPECT_EQ(10, Object(index)->minimum);
    EXPECT_EQ(std::wstring(L"=B2"), Object(index)->linkedCell);
    // Row 1, column 1 from zero is B2, the linked cell; 12 lies within 10 to 30000 and arrives
    // unchanged.
    EXPECT_EQ(L"12", EnteredTextAt(1, 1)) << "the control's value written to its cell";

    int spinner = AddSelectedObject(OT_SPINNER, 0);
    FormatObject({PropertySheetAnswer(L"컨트롤 서식", IDCANCEL, [](HWND sheet) {
        // The page-change field is enabled for a scroll bar but not for a spinner, though both
        // open the same kind of sheet.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(PropertySheetPage(sheet), IDC_SCROLL_PAGE)));
    })});
    EXPECT_EQ(nullptr, Object(spinner)->linkedCell);
}

TEST_F(ObjectFormatGuiTest, APictureOpensWithOnlyTheMacroAndPropertiesPages)
{
    AddSelectedObject(OT_PICTURE, 75);
    FormatObject({PropertySheetAnswer(L"그림 서식", IDCANCEL, [](HWND sheet) {
        std::vector<std::wstring> tabs = {L"매크로", L"속성"};
        EXPECT_EQ(tabs, Tabs(sheet));
    })});
}

}  // namespace
