// The dialog helpers on a real edit control: numbers under the regional
// settings, formulas shown re-anchored to the active cell, owned texts read back.
#include "commands/commands.h"
#include "tests/common/cell_support.h"

#include <string>

namespace {

// Checks the number, formula and text helpers on an EDIT control inside a popup window that is
// never shown. SetUp creates the workbook first, since formulas are re-anchored to the active
// sheet's active cell, then the parent and its edit. Each test sets a text and reads it back
// through a helper or Shown. Destroying the parent in TearDown destroys the edit with it.
enum { EDIT_ID = 100 };

class DialogHelperTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        ASSERT_TRUE(CreateWorkbook(NULL));
        dialog = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 100, NULL, NULL, GetModuleHandleW(NULL), NULL);
        ASSERT_NE(dialog, (HWND)NULL);
        CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 200, 20, dialog,
                        (HMENU)(INT_PTR)EDIT_ID, GetModuleHandleW(NULL), NULL);
    }
    void TearDown() override
    {
        DestroyWindow(dialog);
        ModelTest::TearDown();
    }
    std::wstring Shown()
    {
        WCHAR text[256];
        GetDlgItemTextW(dialog, EDIT_ID, text, 256);
        return text;
    }
    HWND dialog = NULL;
};

TEST_F(DialogHelperTest, NumbersReadUnderTheRegionalDecimalSeparator)
{
    SetTestLocale(TEST_LOCALE_COMMA);
    static const struct {
        const wchar_t* text;
        int read;
        double value;
    } cases[] = {{L"12,5", 1, 12.5}, {L"", 0, 0}, {L"abc", 0, 0}, {L"=1", 0, 0}, {L"-3", 1, -3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - cases));
        SetDlgItemTextW(dialog, EDIT_ID, c.text);
        // A value no row expects, so a helper that reports success without storing a number is
        // caught.
        double value = -999;
        EXPECT_EQ(GetDlgItemNumber(dialog, EDIT_ID, &value), c.read);
        if (c.read) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST_F(DialogHelperTest, StoredFormulasAreShownFromTheActiveCell)
{
    ActiveSheet()->grid.activeCell = {4, 2};   // C5
    // The stored A2 means one row below A1 in the same column, so from C5 it shows as C6; the
    // absolute part stays.
    SetDlgItemFormula(dialog, EDIT_ID, L"=$A$1+A2");
    EXPECT_EQ(Shown(), L"=$A$1+C6");
    SetDlgItemFormula(dialog, EDIT_ID, L"A2");
    EXPECT_EQ(Shown(), L"A2") << "a text that is no formula stays as stored";
    SetDlgItemFormula(dialog, EDIT_ID, NULL);
    EXPECT_EQ(Shown(), L"");
}

TEST_F(DialogHelperTest, WideTextIsReadWholeAndAnEmptyControlGivesNull)
{
    std::wstring longText(3000, L'가');
    SetDlgItemTextW(dialog, EDIT_ID, longText.c_str());
    WCHAR* text = NULL;
    ASSERT_TRUE(GetDlgItemWideText(dialog, EDIT_ID, &text));
    ASSERT_NE(text, (WCHAR*)NULL);
    EXPECT_EQ(std::wstring(text), longText) << "neither cut nor passed through a code page";
    SetDlgItemTextW(dialog, EDIT_ID, L"");
    // The pointer still holds the previous text here, so NULL afterwards proves that the helper
    // wrote it.
    ASSERT_TRUE(GetDlgItemWideText(dialog, EDIT_ID, &text));
    EXPECT_EQ(text, (WCHAR*)NULL);
}

}  // namespace
