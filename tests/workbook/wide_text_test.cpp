// The wide-text window wrappers against real hidden controls under the Korean
// ANSI code page: texts set and read back, byte lengths, the 1023-byte and
// 256-unit limits cut at whole characters, list texts and check boxes.
#include "tests/common/guarded_memory.h"
#include "workbook/wide_text.h"
#include "tests/common/test_support.h"

#include <commctrl.h>

#include <string>

namespace {

// Drives the wide-text wrappers against standard controls in a window that is never shown. Most
// checks cross the wrapper with a direct Windows call: a text set by the wrapper is read back raw,
// and a text set raw is read by the wrapper, so an error in one direction cannot hide one in the
// other. The fixture rebuilds the window and its children for each test, and these numbers
// identify the children. Lengths returned by the wrappers count ANSI bytes, while buffer
// capacities count UTF-16 units.
enum {
    ID_EDIT = 1,
    ID_STATIC,
    ID_LIST,
    ID_COMBO,
    ID_CHECK,
    ID_THREE_STATE,
    ID_STATUS,
    ID_MISSING = 99,
};

const WCHAR GA = L'\uAC00';     // 가: two bytes in code page 949
const WCHAR UNSEEN = L'\u0E01'; // a Thai letter code page 949 lacks

std::wstring Repeat(WCHAR c, size_t count)
{
    return std::wstring(count, c);
}

std::wstring RawText(HWND window)
{
    // Far larger than the 1023-byte limit, so a text the wrapper failed to cut shows up at its
    // full length.
    WCHAR text[4096];
    GetWindowTextW(window, text, 4096);
    return text;
}

class WideTextTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // The byte counts in the tables hold only for this code page. A fatal failure here skips
        // the test body, but TearDown still runs.
        ASSERT_EQ(949u, GetACP());
        // Registers the status bar class, which has to exist before the last child is created.
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
        InitCommonControlsEx(&controls);
        dialog = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 300, NULL, NULL, NULL, NULL);
        ASSERT_NE(nullptr, dialog);
        Child(L"EDIT", ES_AUTOHSCROLL, ID_EDIT);
        Child(L"STATIC", SS_NOPREFIX, ID_STATIC);
        // Neither list has a sort style, so items keep the order in which they are inserted, and
        // the tests rely on their indexes.
        Child(L"LISTBOX", LBS_HASSTRINGS, ID_LIST);
        Child(L"COMBOBOX", CBS_DROPDOWNLIST | CBS_HASSTRINGS, ID_COMBO);
        Child(L"BUTTON", BS_AUTOCHECKBOX, ID_CHECK);
        Child(L"BUTTON", BS_AUTO3STATE, ID_THREE_STATE);
        Child(STATUSCLASSNAMEW, CCS_NOPARENTALIGN, ID_STATUS);
    }
    void TearDown() override
    {
        // Still NULL if SetUp stopped early. Destroying the parent destroys its children too.
        if (dialog) DestroyWindow(dialog);
        ModelTest::TearDown();
    }
    void Child(const WCHAR* className, DWORD style, int id)
    {
        // For a child window the menu argument carries the control number that GetDlgItem looks
        // up.
        HWND child = CreateWindowExW(0, className, L"", WS_CHILD | style, 0, 0, 300, 100, dialog,
                                     (HMENU)(INT_PTR)id, NULL, NULL);
        ASSERT_NE(nullptr, child) << id;
    }
    HWND Item(int id) { return GetDlgItem(dialog, id); }

    HWND dialog = NULL;
};

TEST_F(WideTextTest, TextsSetAndReadBackThroughTheCodePage)
{
    WCHAR unseenText[] = {L'A', UNSEEN, 0};
    CPINFO info;
    ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
    // A letter the code page lacks returns as the page's default character, one byte, so the text
    // counts 2 bytes. The character is asked for instead of being written into the table.
    std::wstring unseenBack = L"A";
    unseenBack += (WCHAR)info.DefaultChar[0];
    static const struct {
        int id;
        const WCHAR* text;
        const WCHAR* back;  // NULL = the text itself
        int bytes;
    } cases[] = {
        {ID_EDIT, L"", NULL, 0},
        {ID_EDIT, L"Sales 2024", NULL, 10},
        {ID_EDIT, L"매출 합계", NULL, 9},
        {ID_STATIC, L"가a나b", NULL, 6},
        {ID_STATIC, L"부가세 10% & 기타", NULL, 17},
        {ID_EDIT, unseenText, unseenBack.c_str(), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.bytes);
        // The table's byte counts are two for each Hangul syllable and one for each ASCII
        // character: four syllables and a space make 9.
        std::wstring expected = c.back ? c.back : c.text;
        ASSERT_TRUE(SetDlgItemTextWide(dialog, c.id, c.text));
        EXPECT_EQ(expected, RawText(Item(c.id)));
        WCHAR out[64];
        EXPECT_EQ(c.bytes, GetDlgItemTextWide(dialog, c.id, out, 64));
        EXPECT_EQ(expected, std::wstring(out));
        EXPECT_EQ(c.bytes, GetWindowTextWide(Item(c.id), out, 64));
        EXPECT_EQ(expected, std::wstring(out));
    }
}

TEST_F(WideTextTest, ATextBeyondTheBufferIsCutAtAWholeCharacter)
{
    GuardedText guard;
    ASSERT_TRUE(guard.ready());
    // A syllable is kept only if both its bytes fit into 1023: "a" and 511 syllables fill it
    // exactly, while "ab" and 510 syllables end at 1022, because one more would need 1024.
    static const struct {
        const WCHAR* lead;
        WCHAR fill;
        size_t count;
        size_t keptFill;
        int bytes;
    } cases[] = {
        {L"", L'a', 1023, 1023, 1023},
        {L"", L'a', 1024, 1023, 1023},
        {L"", L'a', 5000, 1023, 1023},
        {L"a", GA, 511, 511, 1023},
        {L"", GA, 512, 511, 1022},     // the 512th would need bytes 1023 and 1024
        {L"a", GA, 512, 511, 1023},
        {L"ab", GA, 600, 510, 1022},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " after " << wcslen(c.lead));
        std::wstring expected = c.lead + Repeat(c.fill, c.keptFill);
        ASSERT_TRUE(SetWindowTextWide(Item(ID_EDIT), guard.Place(c.lead + Repeat(c.fill, c.count))));
        // The raw read shows that the cut happens while setting. The buffer below is larger than
        // the limit, so reading adds no cut of its own.
        EXPECT_EQ(expected, RawText(Item(ID_EDIT)));
        WCHAR out[1100];
        EXPECT_EQ(c.bytes, GetWindowTextWide(Item(ID_EDIT), out, 1100));
        EXPECT_EQ(expected, std::wstring(out));
    }
}

TEST_F(WideTextTest, ReadingStaysWithinTheCallersCapacityAndTheByteLimit)
{
    ASSERT_TRUE(SetWindowTextW(Item(ID_STATIC), L"가나다abc"));
    static const struct {
        int capacity;
        const WCHAR* expected;  // NULL = nothing written
    } cases[] = {
        {0, NULL}, {1, L""}, {2, L"가"}, {3, L"가나"}, {4, L"가나다"}, {6, L"가나다ab"}, {7, L"가나다abc"}, {20, L"가나다abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacity);
        WCHAR out[24];
        // A marker that none of the texts contains, so any unit written past the terminator is
        // noticed.
        for (WCHAR& unit : out) unit = 0xBEEF;
        // The result is the length of the whole text, 3 * 2 + 3 = 9 bytes, however little fits.
        // The capacity includes the terminator: 4 units hold three syllables.
        EXPECT_EQ(9, GetWindowTextWide(Item(ID_STATIC), out, c.capacity));
        if (c.expected) {
            EXPECT_EQ(std::wstring(c.expected), std::wstring(out));
        }
        for (int i = c.expected ? (int)wcslen(c.expected) + 1 : 0; i < 24; i++) EXPECT_EQ(0xBEEF, out[i]) << i;
    }

    // A window text set by other means may be longer than the byte limit.
    ASSERT_TRUE(SetWindowTextW(Item(ID_EDIT), Repeat(GA, 700).c_str()));
    WCHAR out[1100];
    int bytes = GetWindowTextWide(Item(ID_EDIT), out, 1100);
    // 511 syllables are 1022 bytes; the text is fixed exactly below, the count only by its upper
    // bound.
    EXPECT_LE(bytes, 1023);
    EXPECT_EQ(Repeat(GA, 511), std::wstring(out));
}

TEST_F(WideTextTest, AMissingWindowOrControlFailsWithAnEmptyText)
{
    EXPECT_FALSE(SetDlgItemTextWide(dialog, ID_MISSING, L"가"));
    // Filled beforehand, so the empty text must come from the wrapper.
    WCHAR out[8] = L"xyz";
    EXPECT_EQ(0, GetDlgItemTextWide(dialog, ID_MISSING, out, 8));
    EXPECT_STREQ(L"", out);
    HWND gone = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    DestroyWindow(gone);
    EXPECT_FALSE(SetWindowTextWide(gone, L"가"));
    EXPECT_EQ(0, GetWindowTextWide(gone, out, 8));
    // 0 is also the index of a first item, so this result alone does not tell a caller that the
    // control is missing.
    EXPECT_EQ(0, SendDlgItemMessageWide(dialog, ID_MISSING, LB_ADDSTRING, 0, (LPARAM)L"가"));
    EXPECT_EQ(0, IsDlgItemChecked(dialog, ID_MISSING));
}

TEST_F(WideTextTest, ListsAreFilledSearchedAndReadInAnsiBytes)
{
    static const struct {
        int id;
        UINT add, insert, findExact, getText, getCount;
    } lists[] = {
        {ID_LIST, LB_ADDSTRING, LB_INSERTSTRING, LB_FINDSTRINGEXACT, LB_GETTEXT, LB_GETCOUNT},
        {ID_COMBO, CB_ADDSTRING, CB_INSERTSTRING, CB_FINDSTRINGEXACT, CB_GETLBTEXT, CB_GETCOUNT},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.id);
        EXPECT_EQ(0, SendDlgItemMessageWide(dialog, l.id, l.add, 0, (LPARAM)L"사과"));
        EXPECT_EQ(1, SendDlgItemMessageWide(dialog, l.id, l.add, 0, (LPARAM)L"banana"));
        EXPECT_EQ(2, SendDlgItemMessageWide(dialog, l.id, l.add, 0, (LPARAM)L"가나다라"));
        // Inserting at 0 moves the three earlier items up by one, which gives the order in the
        // table below.
        EXPECT_EQ(0, SendDlgItemMessageWide(dialog, l.id, l.insert, 0, (LPARAM)L"첫째 항목"));
        EXPECT_EQ(4, SendDlgItemMessageWide(dialog, l.id, l.getCount, 0, 0));   // passed unchanged
        static const struct {
            int index;
            const WCHAR* text;
            int bytes;
        } items[] = {{0, L"첫째 항목", 9}, {1, L"사과", 4}, {2, L"banana", 6}, {3, L"가나다라", 8}};
        for (const auto& item : items) {
            SCOPED_TRACE(item.index);
            WCHAR raw[64];
            SendDlgItemMessageW(dialog, l.id, l.getText, item.index, (LPARAM)raw);
            EXPECT_STREQ(item.text, raw);
            WCHAR out[256];
            // The raw message counts units, the wrapper bytes: the first item has 5 units but 9
            // bytes.
            EXPECT_EQ(item.bytes, SendDlgItemMessageWide(dialog, l.id, l.getText, item.index, (LPARAM)out));
            EXPECT_STREQ(item.text, out);
            // A start index of -1 searches the list from its first item.
            EXPECT_EQ(item.index, SendDlgItemMessageWide(dialog, l.id, l.findExact, (WPARAM)-1, (LPARAM)item.text));
        }
        // The list holds only the first half of this word, so a prefix match would be wrong here.
        EXPECT_EQ(-1, SendDlgItemMessageWide(dialog, l.id, l.findExact, (WPARAM)-1, (LPARAM)L"사과나무"));
        WCHAR out[256] = L"x";
        EXPECT_EQ(-1, SendDlgItemMessageWide(dialog, l.id, l.getText, 9, (LPARAM)out));
        EXPECT_STREQ(L"", out);
    }
}

TEST_F(WideTextTest, ReadingMessagesStayWithinTheirBuffers)
{
    static const struct {
        int id;
        UINT add, getText;
        LRESULT refusal;
    } lists[] = {
        {ID_LIST, LB_ADDSTRING, LB_GETTEXT, LB_ERR},
        {ID_COMBO, CB_ADDSTRING, CB_GETLBTEXT, CB_ERR},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.id);
        // 600 bytes fit the ANSI buffer but not the 256 units of the caller's.
        SendDlgItemMessageW(dialog, l.id, l.add, 0, (LPARAM)Repeat(GA, 300).c_str());
        // 1200 bytes would overrun the ANSI buffer.
        SendDlgItemMessageW(dialog, l.id, l.add, 0, (LPARAM)Repeat(GA, 600).c_str());
        // Longer than the 256 units a list text may fill, so that an overrun lands in marked units
        // and not outside the array. The message itself carries no capacity.
        WCHAR out[300];
        for (WCHAR& unit : out) unit = 0xBEEF;
        // The result is the full 600 bytes although only 255 syllables and the terminator are
        // stored.
        EXPECT_EQ(600, SendDlgItemMessageWide(dialog, l.id, l.getText, 0, (LPARAM)out));
        EXPECT_EQ(Repeat(GA, 255), std::wstring(out));
        EXPECT_EQ(0xBEEF, out[256]);
        // A text too long for the ANSI buffer is refused and leaves an empty text, unlike a window
        // text, which is cut.
        EXPECT_EQ(l.refusal, SendDlgItemMessageWide(dialog, l.id, l.getText, 1, (LPARAM)out));
        EXPECT_STREQ(L"", out);
    }

    // WM_GETTEXT: a capacity beyond the ANSI buffer is held to it.
    SetWindowTextW(Item(ID_EDIT), Repeat(L'a', 3000).c_str());
    WCHAR out[300];
    for (WCHAR& unit : out) unit = 0xBEEF;
    // The stated capacity exceeds even this array; the wrapper still stores no more than 255
    // letters and a terminator.
    LRESULT bytes = SendMessageWide(Item(ID_EDIT), WM_GETTEXT, 5000, (LPARAM)out);
    EXPECT_GE(bytes, 255);
    EXPECT_LE(bytes, 1023);
    EXPECT_EQ(Repeat(L'a', 255), std::wstring(out));
    EXPECT_EQ(0xBEEF, out[256]);
    SetWindowTextW(Item(ID_EDIT), L"매출");
    EXPECT_EQ(4, SendMessageWide(Item(ID_EDIT), WM_GETTEXT, 256, (LPARAM)out));
    EXPECT_STREQ(L"매출", out);
}

TEST_F(WideTextTest, TextMessagesReachEditsAndStatusBars)
{
    SetWindowTextW(Item(ID_EDIT), L"합계: ");
    // The text has 4 units, so this puts an empty selection at its end and the replacement is
    // appended.
    SendMessageW(Item(ID_EDIT), EM_SETSEL, 4, 4);
    SendDlgItemMessageWide(dialog, ID_EDIT, EM_REPLACESEL, FALSE, (LPARAM)L"100원");
    EXPECT_EQ(L"합계: 100원", RawText(Item(ID_EDIT)));

    // WM_USER + 1 is SB_SETTEXTA, the ANSI form of the message, so the wrapper cannot pass the
    // wide pointer on as it stands.
    SendDlgItemMessageWide(dialog, ID_STATUS, WM_USER + 1, 0, (LPARAM)L"준비 완료");
    WCHAR status[64] = L"";
    SendDlgItemMessageW(dialog, ID_STATUS, SB_GETTEXTW, 0, (LPARAM)status);
    EXPECT_STREQ(L"준비 완료", status);

    // WM_SETTEXT goes unchanged, so its text is already ANSI.
    SendDlgItemMessageWide(dialog, ID_STATIC, WM_SETTEXT, 0, (LPARAM) "\xB0\xA1 ok");
    EXPECT_EQ(L"가 ok", RawText(Item(ID_STATIC)));
}

TEST_F(WideTextTest, CheckBoxesTakeAnyNonzeroFlagAndReadIndeterminateAsClear)
{
    static const struct {
        int id;
        int flag;
        int checked;
    } cases[] = {
        {ID_CHECK, 1, 1}, {ID_CHECK, 0, 0}, {ID_CHECK, 2, 1}, {ID_CHECK, -1, 1}, {ID_CHECK, 0, 0},
        {ID_THREE_STATE, 2, 1}, {ID_THREE_STATE, 0, 0}, {ID_THREE_STATE, 7, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " flag " << c.flag);
        // The flag is reduced to set or clear before it reaches the button: 2 sent as it is would
        // be BST_INDETERMINATE on the three-state box.
        SetDlgItemCheck(dialog, c.id, c.flag);
        EXPECT_EQ(c.checked ? BST_CHECKED : BST_UNCHECKED, SendDlgItemMessageW(dialog, c.id, BM_GETCHECK, 0, 0));
        EXPECT_EQ(c.checked, IsDlgItemChecked(dialog, c.id));
    }
    // Sent directly, because SetDlgItemCheck turns each nonzero flag into a plain check.
    SendDlgItemMessageW(dialog, ID_THREE_STATE, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(0, IsDlgItemChecked(dialog, ID_THREE_STATE));
}

}  // namespace
