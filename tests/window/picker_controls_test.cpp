// The chooser controls in a test dialog built in memory: opening their lists
// with the mouse and the keys, picking, the combo-box messages a dialog uses
// and what the fields and lists paint; the border exemplar's edge choice and
// paint; the font preview at the sheet's zoom with its Korean sample.
#include "tests/window/gui_test_support.h"
#include "window/picker_controls.h"
#include "resources/resource_ids.h"
#include "workbook/workbooks.h"

#include <string.h>

#include <string>
#include <vector>

namespace {

// Pixels of a PixelImage are 0x00RRGGBB.
uint32_t Rgb(COLORREF c)
{
    // A COLORREF holds red in its low byte, so the channels have to be swapped before a palette
    // entry can be compared with an image pixel: RGB(255, 0, 0) is 0x0000FF as a COLORREF and
    // becomes 0xFF0000 here.
    return (uint32_t)GetRValue(c) << 16 | (uint32_t)GetGValue(c) << 8 | GetBValue(c);
}
const uint32_t WhitePixel = 0xFFFFFF, BlackPixel = 0;

// The plain numbers just have to differ within one dialog. The names taken from the resource
// header must keep the program's values, because the preview font is made from the dialog handle
// alone, and because the two arrow pickers share a class and differ in their id.
enum {
    COLOR_ID = 601,
    PATTERN_ID = 602,
    BORDER_ID = 603,
    LINE_ID = 604,
    MARKER_ID = 605,
    ARROW_ID = 606,
    START_ARROW_ID = START_ARROW_PICKER_ID,
    EXEMPLAR_ID = 531,
    FACE_ID = FONT_PAGE_FACE_LIST,
    SIZE_ID = FONT_PAGE_SIZE_EDIT,
    BOLD_ID = FONT_PAGE_BOLD,
    PREVIEW_ID = FONT_PAGE_PREVIEW,
    COLOUR_OF_FONT_ID = FONT_PAGE_COLOUR_PICKER,
};

// An in-memory dialog template: DLGTEMPLATE, its items by class name.
struct TemplateItem {
    // Position and size are in dialog units, and the style is added to the child, visible and
    // tab-stop bits that BuildTemplate gives to each item.
    const wchar_t* className;
    int id;
    short x, y, cx, cy;
    DWORD style;
};

// A dialog class of its own, so that the harness, which answers the
// program's dialogs, leaves this one to the test.
const wchar_t TestDialogClass[] = L"PickerTestDialog";

// A window class lives as long as the process, while each dialog test calls this, so a second
// registration is skipped once the class is found.
void RegisterTestDialogClass()
{
    WNDCLASSW wc = {};
    if (GetClassInfoW(GetModuleHandleW(NULL), TestDialogClass, &wc)) return;
    wc.lpfnWndProc = DefDlgProcW;
    // The dialog manager keeps its own state in these extra bytes. A private dialog class that
    // runs on DefDlgProcW must reserve them.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    // A class brush may be a system colour index plus one, which needs no brush object to be
    // created or freed.
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = TestDialogClass;
    RegisterClassW(&wc);
}

// Writes the text one UTF-16 unit per word and ends it with a zero word. An empty text therefore
// still takes one word, which the template format needs to find the next field.
void Append(std::vector<WORD>& t, const wchar_t* text)
{
    for (; *text; text++) t.push_back(*text);
    t.push_back(0);
}

// Item records in a dialog template start on a 4-byte boundary. The vector counts 2-byte words, so
// an odd count such as 27 gets one padding word and the item starts at word 28.
void Align(std::vector<WORD>& t)
{
    if (t.size() % 2) t.push_back(0);
}

// The words are pushed in the exact order of the DLGTEMPLATE layout, as the system reads them by
// position. A field added, dropped or moved shifts the meaning of all that follow it.
std::vector<WORD> BuildTemplate(const std::vector<TemplateItem>& items)
{
    std::vector<WORD> t;
    // DS_SETFONT announces that a point size and a face name follow the title. Without the bit
    // those words would be read as the start of the first item.
    DWORD style = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_SETFONT;
    t.push_back(LOWORD(style));
    t.push_back(HIWORD(style));
    t.push_back(0);
    t.push_back(0);  // extended style
    // The item count tells the system how many records to read after the header, so it has to
    // match the loop below.
    t.push_back((WORD)items.size());
    t.push_back(10);
    t.push_back(10);
    t.push_back(220);
    t.push_back(200);  // x, y, cx, cy
    t.push_back(0);    // menu
    Append(t, TestDialogClass);
    Append(t, L"Pickers");
    t.push_back(8);
    Append(t, L"MS Shell Dlg");
    for (const TemplateItem& item : items) {
        // The padding comes before each item and not after it, so the first item is also aligned
        // after the variable-length class, title and font texts.
        Align(t);
        DWORD itemStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | item.style;
        t.push_back(LOWORD(itemStyle));
        t.push_back(HIWORD(itemStyle));
        t.push_back(0);
        t.push_back(0);
        t.push_back((WORD)item.x);
        t.push_back((WORD)item.y);
        t.push_back((WORD)item.cx);
        t.push_back((WORD)item.cy);
        t.push_back((WORD)item.id);
        Append(t, item.className);
        t.push_back(0);  // title
        // A zero word says that no creation data follows. The control sees nothing extra in
        // WM_CREATE.
        t.push_back(0);  // creation data
    }
    return t;
}

// One WM_COMMAND taken apart. The source is the raw lParam: the pickers pass their window handle
// in it, the border exemplar passes the number of the edge clicked.
struct Notification {
    int id, code;
    LPARAM source;
};
// The dialog procedure is a free function with no access to the fixture, so the record is shared
// at namespace level. Tests clear it before the step whose notifications they count.
std::vector<Notification> Notifications;

INT_PTR CALLBACK RecordingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)dialog;
    // TRUE lets the dialog manager give the focus to the first tab stop.
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND) {
        // Each WM_COMMAND is kept, whatever its sender, so an unexpected one shows up in the tests
        // that demand an empty list or exactly one entry.
        Notifications.push_back({LOWORD(wParam), HIWORD(wParam), lParam});
        return TRUE;
    }
    return FALSE;
}

class PickerTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        Notifications.clear();
    }
    void TearDown() override
    {
        // The dialog goes before the base class tears down, since the main window is its owner.
        // The record is cleared afterwards, which also drops anything sent while the dialog was
        // being destroyed.
        if (dialog) DestroyWindow(dialog);
        dialog = NULL;
        Notifications.clear();
        GuiTest::TearDown();
    }
    // Creates a modeless dialog, so the test goes on running and drives it through messages. A
    // failed assertion leaves this helper but not the calling test.
    void OpenDialog(const std::vector<TemplateItem>& items)
    {
        RegisterTestDialogClass();
        std::vector<WORD> t = BuildTemplate(items);
        // The template is needed only during this call, so a local vector is enough to hold it.
        dialog = CreateDialogIndirectParamW(GetModuleHandleW(NULL), (const DLGTEMPLATE*)t.data(), MainChildWindows.main,
                                            RecordingDlgProc, 0);
        ASSERT_NE(nullptr, dialog);
        PumpMessages();
    }
    void OpenPickerDialog()
    {
        // Seven pickers of equal size, one to a row 16 units apart, except that the start-arrow
        // picker sits beside the other arrow picker. The equal size lets a test measure one picker
        // and use the result for another.
        OpenDialog({{L"ColorPicker", COLOR_ID, 10, 10, 80, 12, 0},
                    {L"PatternPicker", PATTERN_ID, 10, 26, 80, 12, 0},
                    {L"BorderPicker", BORDER_ID, 10, 42, 80, 12, 0},
                    {L"LinePicker", LINE_ID, 10, 58, 80, 12, 0},
                    {L"MarkerPicker", MARKER_ID, 10, 74, 80, 12, 0},
                    {L"ArrowPicker", ARROW_ID, 10, 90, 80, 12, 0},
                    {L"ArrowPicker", START_ARROW_ID, 110, 90, 80, 12, 0}});
    }
    HWND Item(int id) const { return GetDlgItem(dialog, id); }
    // A click at the middle of grid cell (row, column) of the open list.
    static void ClickCell(int rows, int columns, int row, int column)
    {
        // Needs a list that is already open. The point is the cell's centre: in a client area 160
        // pixels wide with 8 columns, w is 20 and column 5 is clicked at x = 110.
        HWND list = OpenPickerList();
        ASSERT_NE(nullptr, list);
        RECT client;
        GetClientRect(list, &client);
        // The division drops the remainder, so the computed cells can fall slightly short of the
        // client area. Aiming at the middle keeps the click well inside the wanted cell despite
        // that.
        int w = client.right / columns, h = client.bottom / rows;
        Click(list, column * w + w / 2, row * h + h / 2);
    }
    // Stays NULL in tests that open no dialog, and TearDown then destroys nothing.
    HWND dialog = NULL;
};

// ---------------------------------------------------------------------------
// Pickers
// ---------------------------------------------------------------------------

TEST_F(PickerTest, ComboBoxMessagesSetAndReadTheSelectionWithoutNotifying)
{
    OpenPickerDialog();
    const int ids[] = {COLOR_ID, PATTERN_ID, BORDER_ID, LINE_ID, MARKER_ID, ARROW_ID};
    for (int id : ids) {
        SCOPED_TRACE(id);
        // The value is stored as given, with no check against the items: 7 also comes back from
        // the arrow picker, whose list has just 3 x 2 cells.
        EXPECT_EQ(7, SendMessageW(Item(id), CB_SETCURSEL, 7, 0));
        EXPECT_EQ(7, SendMessageW(Item(id), CB_GETCURSEL, 0, 0));
        // PICKER_NOTHING passes through WPARAM and LRESULT, which can be wider than int, so the
        // answer is cut back to int before it is compared.
        SendMessageW(Item(id), CB_SETCURSEL, (WPARAM)PICKER_NOTHING, 0);
        EXPECT_EQ(PICKER_NOTHING, (int)SendMessageW(Item(id), CB_GETCURSEL, 0, 0));
    }
    // As with a real combo box, a selection set by message is silent. A dialog can fill its
    // pickers without being told of its own changes.
    EXPECT_TRUE(Notifications.empty());
    // Only the colour picker keeps the none-offered flag in its top index.
    EXPECT_EQ(0, SendMessageW(Item(COLOR_ID), CB_GETTOPINDEX, 0, 0));
    SendMessageW(Item(COLOR_ID), CB_SETTOPINDEX, 1, 0);
    EXPECT_EQ(1, SendMessageW(Item(COLOR_ID), CB_GETTOPINDEX, 0, 0));
    // The pattern picker takes the message without effect and goes on answering 0.
    SendMessageW(Item(PATTERN_ID), CB_SETTOPINDEX, 1, 0);
    EXPECT_EQ(0, SendMessageW(Item(PATTERN_ID), CB_GETTOPINDEX, 0, 0));
}

TEST_F(PickerTest, APressOpensTheListBelowThePickerAtItsSizeInDialogUnits)
{
    OpenPickerDialog();
    struct Case {
        int id;
        const wchar_t* listClass;
        int width, height;  // dialog units
    };
    const Case cases[] = {
        {COLOR_ID, L"ColorPickerList", 72, 67},   {PATTERN_ID, L"PatternPickerList", 72, 67},
        {BORDER_ID, L"BorderPickerList", 72, 67}, {LINE_ID, L"LinePickerList", 72, 49},
        {MARKER_ID, L"MarkerPickerList", 72, 49}, {ARROW_ID, L"ArrowPickerList", 72, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (const wchar_t*)c.listClass);
        // The point (5, 5) is near the picker's left edge, so the whole field opens the list and
        // not just the button at its right.
        Click(Item(c.id), 5, 5);
        HWND list = OpenPickerList();
        ASSERT_NE(nullptr, list);
        WCHAR name[64];
        GetClassNameW(list, name, 64);
        EXPECT_STREQ(c.listClass, name);
        // Capture and focus are split on purpose: the list gets mouse input even from outside its
        // own area, while the keyboard stays with the picker. Closing on an outside click depends
        // on the capture.
        EXPECT_EQ(list, GetCapture());
        EXPECT_EQ(Item(c.id), GetFocus());
        // The list keeps the handle of its picker in its first extra bytes.
        EXPECT_EQ(Item(c.id), (HWND)GetWindowLongPtrW(list, 0));
        RECT units = {0, 0, c.width, c.height}, client, at, picker;
        // Dialog units depend on the dialog's font, so the expected size is converted by the
        // dialog itself. With base units of 6 x 13 pixels, for example, a width of 72 becomes 72 x
        // 6 / 4 = 108 pixels.
        MapDialogRect(dialog, &units);
        GetClientRect(list, &client);
        EXPECT_EQ(units.right, client.right);
        EXPECT_EQ(units.bottom, client.bottom);
        GetWindowRect(list, &at);
        GetWindowRect(Item(c.id), &picker);
        // Both rectangles are in screen coordinates, and the list touches the picker: the same
        // left side, its top at the picker's bottom, with no gap or overlap.
        EXPECT_EQ(picker.left, at.left);
        EXPECT_EQ(picker.bottom, at.top);
        // A click outside closes it without a pick.
        Click(list, -10, -10);
        EXPECT_EQ(nullptr, OpenPickerList());
        // The list window is destroyed and not just hidden, so each press creates a new one and
        // old handles must not be kept.
        EXPECT_FALSE(IsWindow(list));
        EXPECT_NE(list, GetCapture());
    }
    EXPECT_TRUE(Notifications.empty());
    // Near the bottom of the work area the list opens above its picker.
    RECT work, frame, picker, at;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(dialog, &frame);
    GetWindowRect(Item(ARROW_ID), &picker);
    // The dialog's top is chosen so that the picker's bottom lands 5 pixels above the end of the
    // work area. With a work area ending at 1040 and the picker's bottom 200 below the dialog's
    // top, the dialog goes to 835 and the picker ends at 1035.
    SetWindowPos(dialog, NULL, frame.left, work.bottom - (picker.bottom - frame.top) - 5, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Click(Item(ARROW_ID), 5, 5);
    ASSERT_NE(nullptr, OpenPickerList());
    // The picker moved with its dialog, so its rectangle has to be read again before the
    // comparison.
    GetWindowRect(Item(ARROW_ID), &picker);
    GetWindowRect(OpenPickerList(), &at);
    EXPECT_EQ(picker.top, at.bottom);
    Click(OpenPickerList(), -10, -10);
}

TEST_F(PickerTest, AClickInTheListPicksItsItemAndNotifiesTheDialog)
{
    OpenPickerDialog();
    struct Case {
        const char* name;
        int id;
        int option;  // the picker's second value: none offered, thin styles only
        int rows, columns;
        int row, column;
        int expected;  // the selection after the click; -100 the click is ignored, the list stays open
    };
    // The numbers follow from the grids. A colour is row x 8 + column: 3 x 8 + 5 = 29. Lines,
    // markers and arrows use row x 2 + column, so line cell 3, 1 is 7. Patterns give the whole of
    // row 0 to none and count from 1 after it: (2 - 1) x 3 + 1 + 1 = 5. Borders follow a table
    // instead of such a rule.
    const Case cases[] = {
        {"colour header: automatic", COLOR_ID, 0, 8, 8, 0, 6, PICKER_AUTOMATIC},
        {"colour header with none: right half", COLOR_ID, 1, 8, 8, 0, 6, PICKER_NONE},
        {"colour header with none: left half", COLOR_ID, 1, 8, 8, 0, 1, PICKER_AUTOMATIC},
        {"colour entry", COLOR_ID, 0, 8, 8, 3, 5, 29},
        {"pattern none", PATTERN_ID, 0, 7, 3, 0, 2, 0},
        {"pattern", PATTERN_ID, 0, 7, 3, 2, 1, 5},
        {"border by its table", BORDER_ID, 0, 7, 2, 3, 1, 8},
        {"border none", BORDER_ID, 0, 7, 2, 0, 0, 0},
        {"thin borders only: left column", BORDER_ID, 1, 7, 2, 6, 0, 1},
        {"thin borders only: right column is ignored", BORDER_ID, 1, 7, 2, 6, 1, -100},
        {"line pattern", LINE_ID, 0, 5, 2, 3, 1, 7},
        {"line none", LINE_ID, 0, 5, 2, 2, 1, 5},
        {"line: the empty last cell is ignored", LINE_ID, 0, 5, 2, 4, 1, -100},
        {"marker", MARKER_ID, 0, 5, 2, 4, 1, 9},
        {"arrowhead", ARROW_ID, 0, 3, 2, 2, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND picker = Item(c.id);
        // The start value 3 is none of the numbers expected in the table, so a pick that changed
        // nothing would be noticed. An ignored click must leave the same 3 behind.
        SetWindowLongW(picker, PICKER_SELECTION, 3);
        // The option is written for each colour and border case, also when it is 0, because the
        // same picker serves several cases and would keep the value of the one before.
        if (c.id == COLOR_ID || c.id == BORDER_ID) SetWindowLongW(picker, PICKER_OPTION, c.option);
        Notifications.clear();
        Click(picker, 5, 5);
        ClickCell(c.rows, c.columns, c.row, c.column);
        if (c.expected == -100) {
            EXPECT_NE(nullptr, OpenPickerList());
            EXPECT_TRUE(Notifications.empty());
            EXPECT_EQ(3, SendMessageW(picker, CB_GETCURSEL, 0, 0));
            // An ignored click leaves the list open with the mouse captured. It is closed here so
            // that the next case starts with no list.
            Click(OpenPickerList(), -10, -10);
            continue;
        }
        EXPECT_EQ(nullptr, OpenPickerList());
        EXPECT_EQ(c.expected, (int)SendMessageW(picker, CB_GETCURSEL, 0, 0));
        // Opening the list and picking from it amount to one notification, sent in the form a
        // standard combo box uses: id and CBN_SELCHANGE in wParam, the control's handle in lParam.
        ASSERT_EQ(1u, Notifications.size());
        EXPECT_EQ(c.id, Notifications[0].id);
        EXPECT_EQ(CBN_SELCHANGE, Notifications[0].code);
        EXPECT_EQ((LPARAM)picker, Notifications[0].source);
    }
    // Picking the item already selected notifies again.
    Notifications.clear();
    // The loop left the marker picker at 9, which is cell 4, 1 of its list. The same cell is
    // clicked again, so the selection stays 9 and the notification must still arrive.
    Click(Item(MARKER_ID), 5, 5);
    ClickCell(5, 2, 4, 1);
    EXPECT_EQ(1u, Notifications.size());
}

TEST_F(PickerTest, KeysOpenTheListMoveThroughItAndPickOrClose)
{
    OpenPickerDialog();
    HWND picker = Item(PATTERN_ID);
    // Set by message, so nothing is recorded yet and the count below covers the keys alone.
    SendMessageW(picker, CB_SETCURSEL, 4, 0);
    SetFocus(picker);
    PumpMessages();
    // Without the list the arrows step through the items as in a drop-down list.
    Key(VK_DOWN);
    EXPECT_EQ(5, SendMessageW(picker, CB_GETCURSEL, 0, 0));
    Key(VK_UP);
    Key(VK_UP);
    EXPECT_EQ(3, SendMessageW(picker, CB_GETCURSEL, 0, 0));
    // The selection goes 4, 5, 4, 3. With the list closed each step is a choice of its own and is
    // notified at once.
    EXPECT_EQ(3u, Notifications.size());
    Notifications.clear();
    // F4 opens; in the list the arrows move by the grid and Enter picks.
    Key(VK_F4);
    ASSERT_NE(nullptr, OpenPickerList());
    Key(VK_DOWN);  // 3 is row 1, column 2: down to row 2, column 2, pattern 6
    Key(VK_LEFT);  // pattern 5
    Key(VK_RETURN);
    EXPECT_EQ(nullptr, OpenPickerList());
    EXPECT_EQ(5, SendMessageW(picker, CB_GETCURSEL, 0, 0));
    // Moving inside the open list tells the dialog nothing. The two arrow keys and Enter together
    // give a single notification.
    EXPECT_EQ(1u, Notifications.size());
    // Escape closes without a pick; Alt+Down opens as well.
    Notifications.clear();
    Key(VK_DOWN, KEY_ALT);
    ASSERT_NE(nullptr, OpenPickerList());
    // This moves the mark in the list away from 5, so the check after Escape shows that the move
    // is thrown away and not stored.
    Key(VK_RIGHT);
    Key(VK_ESCAPE);
    EXPECT_EQ(nullptr, OpenPickerList());
    EXPECT_EQ(5, SendMessageW(picker, CB_GETCURSEL, 0, 0));
    EXPECT_TRUE(Notifications.empty());
    EXPECT_TRUE(IsWindow(dialog)) << "Escape went to the list, not to the dialog";
}

TEST_F(PickerTest, FieldsShowTheSelectionAndTheDropButton)
{
    OpenPickerDialog();
    const COLORREF* palette = CurrentWorkbook()->palette;
    HWND colour = Item(COLOR_ID);
    RECT client;
    GetClientRect(colour, &client);
    int button = GetSystemMetrics(SM_CXVSCROLL), edge = 2;
    // The button is as wide as a vertical scroll bar and sits inside the sunken edge. A client
    // width of 120 with a 17-pixel button puts its left side at 120 - 2 - 17 = 101.
    int buttonLeft = client.right - edge - button;
    SendMessageW(colour, CB_SETCURSEL, 10, 0);
    PixelImage image;
    ASSERT_EQ(1, PaintWindowIntoImage(colour, &image));
    EXPECT_EQ(Rgb(palette[10]), image.At(buttonLeft / 2, client.bottom / 2)) << "the swatch";
    EXPECT_EQ(BlackPixel, image.At(edge + 2, client.bottom / 2)) << "its outline, inset 2";
    EXPECT_EQ(WhitePixel, image.At(edge + 1, client.bottom / 2));
    // The drop arrow's top row: 7 pixels from 4 right of the button's corner, 6 below it.
    for (int x = 0; x < 7; x++) EXPECT_EQ(BlackPixel, image.At(buttonLeft + 4 + x, edge + 6)) << x;
    // The arrow narrows by one pixel at each side per row: 7, 5, 3, 1. Its tip is therefore 3 rows
    // under the top row and 3 pixels in from its left end, at 4 + 3 = 7 and 6 + 3 = 9.
    EXPECT_EQ(BlackPixel, image.At(buttonLeft + 7, edge + 9)) << "its one-pixel tip";
    EXPECT_NE(BlackPixel, image.At(buttonLeft + 6, edge + 9));
    // Nothing shown: a white field.
    SendMessageW(colour, CB_SETCURSEL, (WPARAM)PICKER_NOTHING, 0);
    ASSERT_EQ(1, PaintWindowIntoImage(colour, &image));
    // The scan covers the field alone. The sunken edge and the button are left out, as they are
    // painted whatever the selection is.
    for (int x = edge; x < buttonLeft; x++) {
        for (int y = edge; y < client.bottom - edge; y++) ASSERT_EQ(WhitePixel, image.At(x, y)) << x << ", " << y;
    }
    // "자동" is text: ink in the field's left part.
    SendMessageW(colour, CB_SETCURSEL, (WPARAM)PICKER_AUTOMATIC, 0);
    ASSERT_EQ(1, PaintWindowIntoImage(colour, &image));
    int ink = 0;
    // Counting non-white pixels shows that text was drawn without depending on the shapes of a
    // particular font.
    for (int x = edge; x < buttonLeft; x++) {
        for (int y = edge; y < client.bottom - edge; y++) ink += image.At(x, y) != WhitePixel;
    }
    EXPECT_GT(ink, 10);

    // The start-arrow picker has its arrowhead on the left, the others on the right.
    for (int id : {ARROW_ID, START_ARROW_ID}) {
        SCOPED_TRACE(id);
        HWND arrow = Item(id);
        SendMessageW(arrow, CB_SETCURSEL, 1, 0);
        ASSERT_EQ(1, PaintWindowIntoImage(arrow, &image));
        // The height measured on the colour picker holds here too, as the pickers were created
        // with the same size in dialog units.
        int mid = client.bottom / 2, left = 0, right = 0;
        for (int y = mid - 4; y <= mid + 4; y++) {
            // The middle row is skipped so that the arrow's line, which runs along it, adds
            // nothing to either side. What is left near the ends comes from the head.
            if (y == mid) continue;
            for (int x = edge + 2; x < edge + 12; x++) left += image.At(x, y) == BlackPixel;
            for (int x = buttonLeft - 12; x < buttonLeft - 2; x++) right += image.At(x, y) == BlackPixel;
        }
        // One comparison covers both pickers: the start arrow needs more black at the left, and
        // for the other the left must not exceed the right.
        EXPECT_EQ(id == START_ARROW_ID, left > right) << left << " left, " << right << " right";
    }
}

TEST_F(PickerTest, ListsDrawTheirSamplesAndOutlineTheSelection)
{
    OpenPickerDialog();
    const COLORREF* palette = CurrentWorkbook()->palette;
    HWND colour = Item(COLOR_ID);
    SendMessageW(colour, CB_SETCURSEL, 29, 0);  // row 3, column 5
    Click(colour, 5, 5);
    HWND list = OpenPickerList();
    ASSERT_NE(nullptr, list);
    RECT client;
    GetClientRect(list, &client);
    // The lists lay out their cells in a client area one pixel smaller each way. With 109 pixels
    // and 8 cells, w is 108 / 8 = 13. A probe computed from the full size could drift off its
    // target in the last cells.
    int w = (client.right - 1) / 8, h = (client.bottom - 1) / 8;
    PixelImage image;
    ASSERT_EQ(1, PaintWindowIntoImage(list, &image));
    // Row 0 is the header with the automatic choice, so the swatches start at row 1 and show
    // palette entries 8 to 63.
    for (int row = 1; row < 8; row++) {
        for (int column = 0; column < 8; column++) {
            int entry = row * 8 + column;
            EXPECT_EQ(Rgb(palette[entry]), image.At(column * w + w / 2 + 1, row * h + h / 2 + 1)) << entry;
        }
    }
    // The selection's outline runs from the cell's corner to 2 past its far corner.
    EXPECT_EQ(BlackPixel, image.At(5 * w, 3 * h + h / 2));
    EXPECT_EQ(BlackPixel, image.At(6 * w + 1, 3 * h + h / 2));
    EXPECT_EQ(BlackPixel, image.At(5 * w + w / 2, 4 * h + 1));
    Click(list, -10, -10);

    // Nothing selected outlines nothing: the colour list's lines are its swatches only.
    SendMessageW(colour, CB_SETCURSEL, (WPARAM)PICKER_NOTHING, 0);
    Click(colour, 5, 5);
    ASSERT_EQ(1, PaintWindowIntoImage(OpenPickerList(), &image));
    for (int row = 1; row < 8; row++) {
        for (int column = 0; column < 8; column++) {
            // This is the left border of each cell, where an outline would pass. The swatches are
            // inset and do not reach it, so any ink here would be a selection mark.
            EXPECT_EQ(WhitePixel, image.At(column * w, row * h + h / 2)) << row << ", " << column;
        }
    }
    Click(OpenPickerList(), -10, -10);

    // The thin-only border list draws its left column only.
    HWND border = Item(BORDER_ID);
    SetWindowLongW(border, PICKER_OPTION, 1);
    // With nothing selected there is no outline, which would otherwise count as ink in the
    // columns.
    SendMessageW(border, CB_SETCURSEL, (WPARAM)PICKER_NOTHING, 0);
    Click(border, 5, 5);
    list = OpenPickerList();
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(1, PaintWindowIntoImage(list, &image));
    GetClientRect(list, &client);
    int bw = (client.right - 1) / 2, bh = (client.bottom - 1) / 7;
    int leftInk = 0, rightInk = 0;
    // Row 0 is left out because it holds the none choice and not a border sample.
    for (int y = bh; y < 7 * bh; y++) {
        for (int x = 0; x < bw; x++) leftInk += image.At(x, y) != WhitePixel;
        // Both halves are bw pixels wide and share no column of pixels, so a left sample that ran
        // on too far would be counted as ink at the right.
        for (int x = bw; x < 2 * bw; x++) rightInk += image.At(x, y) != WhitePixel;
    }
    EXPECT_GT(leftInk, 0);
    EXPECT_EQ(0, rightInk);
    // The thin line of row 6 lies on the cell's middle row from 4 pixels in to 2 before its end.
    int y = 6 * bh + bh / 2;
    EXPECT_EQ(BlackPixel, image.At(4, y));
    EXPECT_EQ(WhitePixel, image.At(3, y));
    EXPECT_EQ(BlackPixel, image.At(bw - 3, y));
    EXPECT_EQ(WhitePixel, image.At(bw - 2, y));
    Click(list, -10, -10);
}

// ---------------------------------------------------------------------------
// The border exemplar
// ---------------------------------------------------------------------------

TEST_F(PickerTest, ExemplarClicksChooseTheEdgeOfTheirTriangle)
{
    enum {
        Tp = FORMAT_EDGE_TOP,
        Lf = FORMAT_EDGE_LEFT,
        Bt = FORMAT_EDGE_BOTTOM,
        Rt = FORMAT_EDGE_RIGHT,
        Vi = FORMAT_EDGE_INSIDE_VERTICAL,
        Hi = FORMAT_EDGE_INSIDE_HORIZONTAL
    };
    struct Case {
        const char* name;
        ExemplarShape shape;
        int x, y;
        int edge;
    };
    // A 99 x 99 client area: W = H = 100, u = x / 100 and v = y / 100.
    const Case cases[] = {
        {"single: above the corner's diagonal", EXEMPLAR_SINGLE, 10, 5, Tp},
        {"single: below it", EXEMPLAR_SINGLE, 5, 10, Lf},
        {"single: near the top middle", EXEMPLAR_SINGLE, 40, 10, Tp},
        {"single: inside, nearer the left", EXEMPLAR_SINGLE, 30, 35, Lf},
        {"single: inside, nearer the right", EXEMPLAR_SINGLE, 70, 35, Rt},
        {"single: inside, nearer the bottom", EXEMPLAR_SINGLE, 35, 70, Bt},
        {"single: bottom-right corner", EXEMPLAR_SINGLE, 95, 90, Rt},
        {"block: the exact centre", EXEMPLAR_BLOCK, 49, 49, Hi},
        {"block: just right of the centre line", EXEMPLAR_BLOCK, 52, 40, Vi},
        {"block: cell 1, first triangle", EXEMPLAR_BLOCK, 26, 10, Tp},
        {"block: cell 1, second triangle", EXEMPLAR_BLOCK, 45, 20, Vi},
        {"column: the exact centre", EXEMPLAR_COLUMN, 49, 49, Hi},
        {"column: upper middle", EXEMPLAR_COLUMN, 40, 30, Hi},
        {"row: the exact centre", EXEMPLAR_ROW, 49, 49, Vi},
        {"row: left middle", EXEMPLAR_ROW, 10, 50, Lf},
        {"row: bottom middle", EXEMPLAR_ROW, 40, 95, Bt},
    };
    // Each expected edge is the nearest one that the shape has. For the single cell at (70, 35)
    // the right side is 0.30 away and the top 0.35, so right wins. For the column at (40, 30) the
    // inside horizontal is 0.20 away, nearer than the top at 0.30. In the block's exact centre
    // both inside edges are equally near and the horizontal one is taken.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.edge, ChooseExemplarEdge(c.shape, 99, 99, c.x, c.y));
    }
}

TEST_F(PickerTest, ExemplarTakesItsShapeFromTheSelectionAndReportsClicks)
{
    OpenDialog({{L"BorderExemplar", EXEMPLAR_ID, 10, 10, 100, 60, 0}});
    HWND exemplar = Item(EXEMPLAR_ID);
    FormatCellsState state = {};
    // The rest of the state is zero, so the edges are known and have no line.
    for (FormatBorderEdge& e : state.edges) e.determinate = 1;
    SetWindowLongPtrW(exemplar, 0, (LONG_PTR)&state);
    GridBody* grid = &ActiveSheet()->grid;
    struct Case {
        CellRange selection;
        int restricted, merged;
        ExemplarShape shape;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, 0, 0, EXEMPLAR_SINGLE}, {{0, 0, 0, 3}, 0, 0, EXEMPLAR_ROW},
        {{0, 0, 5, 0}, 0, 0, EXEMPLAR_COLUMN}, {{0, 0, 1, 1}, 0, 0, EXEMPLAR_BLOCK},
        {{0, 0, 1, 1}, 1, 0, EXEMPLAR_SINGLE}, {{0, 0, 1, 1}, 0, 1, EXEMPLAR_SINGLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selection.lastRow << "," << c.selection.lastColumn << " restricted "
                                        << c.restricted << " merged " << c.merged);
        // The shape depends on the active sheet's selection as well as on the state passed in, so
        // both are set for each case. Several rows and columns still give the single cell when the
        // sheet is restricted or the cells are merged.
        grid->selection = c.selection;
        state.restricted = c.restricted;
        state.merge = {1, 0, c.merged};
        EXPECT_EQ(c.shape, ChooseExemplarShape(&state));
    }
    // A click reports the edge to the page and changes nothing itself.
    grid->selection = {0, 0, 0, 0};
    // The last case left the merged flag set and a block selected. Everything is put back to a
    // plain single cell before the click.
    state.restricted = 0;
    state.merge = {};
    Notifications.clear();
    Click(exemplar, 4, 2);
    ASSERT_EQ(1u, Notifications.size());
    EXPECT_EQ(EXEMPLAR_ID, Notifications[0].id);
    // Code 0 with the edge in lParam sets this apart from the pickers' notification, which carries
    // CBN_SELCHANGE and a window handle.
    EXPECT_EQ(0, Notifications[0].code);
    EXPECT_EQ(FORMAT_EDGE_TOP, (int)Notifications[0].source);
    EXPECT_EQ(0, state.edges[FORMAT_EDGE_TOP].style);
}

TEST_F(PickerTest, ExemplarDrawsEachShownEdgeAndAGreyBarForAMixedOne)
{
    OpenDialog({{L"BorderExemplar", EXEMPLAR_ID, 10, 10, 100, 60, 0}});
    HWND exemplar = Item(EXEMPLAR_ID);
    FormatCellsState state = {};
    for (FormatBorderEdge& e : state.edges) e = {1, 0, 1, 64};
    // The window holds a pointer to the state, not a copy. The changes made further down need just
    // a repaint to show, and the state has to stay alive while the window may paint.
    SetWindowLongPtrW(exemplar, 0, (LONG_PTR)&state);
    ActiveSheet()->grid.selection = {0, 0, 1, 1};
    RECT client;
    GetClientRect(exemplar, &client);
    const int e = 2;  // the sunken edge
    // The drawing area inside the sunken edge, with r and b one past its last pixel. That is why
    // the bottom line is at b - 7 when the top one is at t + 6: both are six pixels in from their
    // side.
    int l = e, t = e, r = client.right - e, b = client.bottom - e;
    int xm = l + (r - l) / 2, ym = t + (b - t) / 2;
    PixelImage image;
    ASSERT_EQ(1, PaintWindowIntoImage(exemplar, &image));
    // Thin lines: top on row T+6, bottom on B-7, inside horizontal on the middle row; left, right, inside vertical.
    int xProbe = l + (r - l) / 4 + 3, yProbe = t + (b - t) / 4 + 3;
    EXPECT_EQ(BlackPixel, image.At(xProbe, t + 6));
    EXPECT_EQ(BlackPixel, image.At(xProbe, b - 7));
    EXPECT_EQ(BlackPixel, image.At(xProbe, ym));
    EXPECT_EQ(BlackPixel, image.At(l + 6, yProbe));
    EXPECT_EQ(BlackPixel, image.At(r - 7, yProbe));
    EXPECT_EQ(BlackPixel, image.At(xm, yProbe));
    // The restricted sheet shows one cell: no inside edges.
    state.restricted = 1;
    ASSERT_EQ(1, PaintWindowIntoImage(exemplar, &image));
    EXPECT_EQ(WhitePixel, image.At(xProbe, ym));
    EXPECT_EQ(WhitePixel, image.At(xm, yProbe));
    EXPECT_EQ(BlackPixel, image.At(xProbe, t + 6));
    // A mixed top edge: a three-pixel bar of the 50% grey pattern, black and white pixels.
    state.edges[FORMAT_EDGE_TOP].determinate = 0;
    ASSERT_EQ(1, PaintWindowIntoImage(exemplar, &image));
    int black = 0, white = 0;
    for (int y = t + 6; y < t + 9; y++) {
        // The 10 pixels left out at each end keep the solid left and right lines, at l + 6 and r -
        // 7, from being counted as part of the bar.
        for (int x = l + 10; x < r - 10; x++) {
            black += image.At(x, y) == BlackPixel;
            white += image.At(x, y) == WhitePixel;
        }
    }
    // Both colours must be well represented, which neither a solid bar nor an empty strip would
    // give.
    EXPECT_GT(black, 10);
    EXPECT_GT(white, 10);
    // Chosen again with a style, it shows the style: a medium line, two rows.
    state.edges[FORMAT_EDGE_TOP] = {1, 1, 2, 64};
    ASSERT_EQ(1, PaintWindowIntoImage(exemplar, &image));
    EXPECT_EQ(BlackPixel, image.At(xProbe, t + 5));
    EXPECT_EQ(BlackPixel, image.At(xProbe, t + 6));
    // Row t + 8 was the last row of the grey bar. White here shows that the bar is gone and that
    // the line is no thicker than it should be at this end.
    EXPECT_EQ(WhitePixel, image.At(xProbe, t + 8));
}

// ---------------------------------------------------------------------------
// The font preview
// ---------------------------------------------------------------------------

// The rows of the image that hold ink.
int InkHeight(const PixelImage& image)
{
    // -1 means that no ink was found yet, and a blank image gives 0. With ink from row 5 to row 14
    // the result is 14 - 5 + 1 = 10, and empty rows in between count too.
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height; y++) {
        for (int x = 0; x < image.width; x++) {
            if (image.At(x, y) != WhitePixel) {
                if (top < 0) top = y;
                bottom = y;
                // One ink pixel settles the row, so the rest of it need not be read.
                break;
            }
        }
    }
    return top < 0 ? 0 : bottom - top + 1;
}

TEST_F(PickerTest, FontPreviewFollowsThePageAndTheSheetsZoom)
{
    // The preview takes its settings from the controls of its page, so the test builds those
    // controls with the page's own ids and no page code behind them.
    OpenDialog({{L"LISTBOX", FACE_ID, 10, 10, 80, 40, LBS_NOTIFY},
                {L"EDIT", SIZE_ID, 100, 10, 30, 12, 0},
                {L"BUTTON", BOLD_ID, 100, 26, 40, 12, BS_AUTO3STATE},
                {L"ColorPicker", COLOUR_OF_FONT_ID, 100, 42, 60, 12, 0},
                {L"FontPreview", PREVIEW_ID, 10, 60, 200, 120, 0}});
    HWND preview = Item(PREVIEW_ID);
    // The preview finds the page through the dialog handle in its extra bytes. This has to be set
    // before it paints.
    SetWindowLongPtrW(preview, 0, (LONG_PTR)dialog);
    // No face, an empty size and bold left indeterminate: Arial, 10 points, normal weight.
    CheckDlgButton(dialog, BOLD_ID, BST_INDETERMINATE);
    SendMessageW(Item(COLOUR_OF_FONT_ID), CB_SETCURSEL, (WPARAM)PICKER_AUTOMATIC, 0);
    // A start value that is not an expected result, so that the check below depends on the
    // function writing the colour.
    COLORREF colour = 1;
    HFONT font = MakeFontPreviewFont(dialog, &colour);
    ASSERT_NE(nullptr, font);
    LOGFONTW lf;
    ASSERT_NE(0, GetObjectW(font, sizeof lf, &lf));
    // The caller owns the font. The LOGFONTW is a copy and stays valid after the font is deleted.
    DeleteObject(font);
    EXPECT_STREQ(L"Arial", lf.lfFaceName);
    // 10 points are 200 twips, at 1440 to the inch. With 96 pixels per inch that is 200 x 96 /
    // 1440, rounded to 13, and the height is -13. The minus sign asks for character height without
    // the internal leading.
    EXPECT_EQ(-MulDiv(200, GridMetrics.pixelsPerInchY, 1440), lf.lfHeight);
    EXPECT_EQ(FW_NORMAL, lf.lfWeight);
    EXPECT_EQ(CurrentWorkbook()->palette[0], colour) << "automatic takes palette entry 0";

    SendMessageW(Item(FACE_ID), LB_ADDSTRING, 0, (LPARAM)L"Arial");
    SendMessageW(Item(FACE_ID), LB_SETCURSEL, 0, 0);
    SetDlgItemTextW(dialog, SIZE_ID, L"20");
    CheckDlgButton(dialog, BOLD_ID, BST_CHECKED);
    SendMessageW(Item(COLOUR_OF_FONT_ID), CB_SETCURSEL, 10, 0);
    font = MakeFontPreviewFont(dialog, &colour);
    ASSERT_NE(0, GetObjectW(font, sizeof lf, &lf));
    DeleteObject(font);
    EXPECT_EQ(FW_BOLD, lf.lfWeight);
    EXPECT_EQ(CurrentWorkbook()->palette[10], colour);

    // The Korean sample at 100 % and at 200 %: twice as high.
    PixelImage at100, at200;
    ASSERT_EQ(1, PaintWindowIntoImage(preview, &at100));
    Sheet* sheet = ActiveSheet();
    sheet->zoom = 200;
    // The new zoom reaches the preview after the main window has been laid out again, so the
    // layout has to run between setting the zoom and painting.
    LayoutMainWindow();
    ASSERT_EQ(1, PaintWindowIntoImage(preview, &at200));
    // The zoom goes back to 100 before the checks, so a failed one does not leave the sheet
    // enlarged.
    sheet->zoom = 100;
    LayoutMainWindow();
    int h100 = InkHeight(at100), h200 = InkHeight(at200);
    EXPECT_GT(h100, 10);
    // Hinting and rounding keep the ratio from being exactly 2, so 1.7 to 2.3 is accepted. At 20
    // rows for 100 % the larger text may have 34 to 46. Multiplying by 10 keeps the test in whole
    // numbers.
    EXPECT_GE(h200 * 10, h100 * 17) << h100 << " at 100 %, " << h200 << " at 200 %";
    EXPECT_LE(h200 * 10, h100 * 23) << h100 << " at 100 %, " << h200 << " at 200 %";
    // The text is in the picked colour and centred.
    bool coloured = false;
    // A single exact match is enough, since smoothed glyph edges may be blends of the text colour
    // and the background.
    for (uint32_t pixel : at100.pixels) coloured = coloured || pixel == Rgb(CurrentWorkbook()->palette[10]);
    EXPECT_TRUE(coloured);
}

}  // namespace
