// Insert > Name > Define through the real window: the dialog opens over the
// running program with the selection as its reference, and OK defines the name.
#include "tests/window/gui_test_support.h"
#include "resources/resource_ids.h"

namespace {

class DefineNameGuiTest : public GuiTest {};

TEST_F(DefineNameGuiTest, OkDefinesTheTypedNameForTheSelection)
{
    GridBody* grid = &ActiveSheet()->grid;
    CellRange b2c5 = {1, 1, 4, 2};
    SetSelection(grid, &b2c5, NULL, SELECT_NO_SCROLL);
    std::wstring shown;
    ExpectDialogs({{L"이름 정의", IDOK, L"", 0, 0, [&shown](HWND dialog) {
                        WCHAR text[64] = L"";
                        GetDlgItemTextW(dialog, IDC_NAME_REFERS_EDIT, text, 64);
                        shown = text;
                        SetDlgItemTextW(dialog, IDC_NAME_EDIT, L"Prices");
                    }}});
    PostMessageW(MainChildWindows.main, WM_COMMAND, MAKEWPARAM(IDM_DEFINE_NAME, 0), 0);
    PumpMessages();
    EXPECT_EQ(1u, AnsweredDialogs().size());
    EXPECT_EQ(L"=Sheet1!$B$2:$C$5", shown);
    Workbook* book = CurrentWorkbook();
    ASSERT_EQ(1, book->nameCount);
    EXPECT_STREQ(L"Prices", book->names[0].name);
    EXPECT_STREQ(L"=Sheet1!$B$2:$C$5", book->names[0].definition);
}

}  // namespace
