// The six pages of the Format Cells sheet: NumberPageProc, AlignmentPageProc,
// FontPageProc, BorderPageProc, PatternsPageProc and ProtectionPageProc, with
// SetTriStateCheckBox and AddFontFaceEnumProc. Each page keeps the sheet's
// FormatCellsState in DWLP_USER, shows it when created and writes the user's
// choices back when it is left (PSN_KILLACTIVE); a mixed attribute shows as
// an empty control, an indeterminate box or a picker showing nothing.
#include "commands/commands.h"
#include "workbook/memory.h"
#include "workbook/number_formats.h"
#include "workbook/services.h"
#include "workbook/values.h"
#include "workbook/workbooks.h"

#include "resources/resource_ids.h"

#include <commctrl.h>
#include <wchar.h>

// The decimals limit serves both the spin button's range and the check in LeaveNumberPage, and the
// point limits bound what LeaveFontPage accepts. A border edge drawn in the automatic colour is
// stored with 64, never with the picker's own negative value.
enum { MAXIMUM_DECIMALS = 15, MINIMUM_POINTS = 1, MAXIMUM_POINTS = 409, AUTOMATIC_EDGE_COLOUR = 64 };

// Null until StartPage has stored the state, so the WM_COMMAND handlers test the result: controls
// may send notifications before WM_INITDIALOG arrives.
static FormatCellsState* PageState(HWND page)
{
    return (FormatCellsState*)GetWindowLongPtrW(page, DWLP_USER);
}

// WM_INITDIALOG of a page: the state from the page's parameter, the labels.
static FormatCellsState* StartPage(HWND page, LPARAM lParam, const DialogControlText* texts, int count)
{
    // For a property sheet page the lParam of WM_INITDIALOG points to the page's PROPSHEETPAGEW,
    // and the state is the lParam inside that structure.
    const PROPSHEETPAGEW* sheetPage = (const PROPSHEETPAGEW*)lParam;
    // Stored before any control is filled, because filling an edit sends EN_CHANGE straight back
    // to the page procedure, which looks the state up here.
    SetWindowLongPtrW(page, DWLP_USER, sheetPage->lParam);
    SetDialogTexts(page, texts, count);
    return (FormatCellsState*)sheetPage->lParam;
}

// The answer to a notification, as a dialog procedure gives it.
static INT_PTR AnswerNotification(HWND page, LONG_PTR result)
{
    // The return value of a dialog procedure only says that the message was handled. The sheet
    // reads the actual answer from DWLP_MSGRESULT, so it has to be set before TRUE is returned.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, result);
    return TRUE;
}

// Saves a page's controls into the state. Nonzero lets the user go on, 0 keeps the page active.
typedef int (*PageLeaver)(HWND page, FormatCellsState* state);

// The notifications every page answers alike: becoming active remembers the
// page, leaving it saves its controls (a refusal keeps it active), OK marks
// the sheet as applied. 1 when the message was one of them.
static int HandlePageNotification(HWND page, LPARAM lParam, int index, PageLeaver leave, INT_PTR* result)
{
    // For the three codes handled here *result is set and 1 returned; for other codes *result is
    // untouched, and the callers answer FALSE.
    const NMHDR* header = (const NMHDR*)lParam;
    switch (header->code) {
    case PSN_SETACTIVE:
        FormatCellsSettings.startPage = index;
        *result = AnswerNotification(page, 0);
        return 1;
    case PSN_KILLACTIVE: {
        // TRUE as the answer to PSN_KILLACTIVE forbids leaving, hence the inversion of the
        // leaver's result. A page without a leaver can always be left.
        int kept = leave && !leave(page, PageState(page));
        *result = AnswerNotification(page, kept ? TRUE : FALSE);
        return 1;
    }
    case PSN_APPLY:
        // OK sends PSN_KILLACTIVE to the active page before PSN_APPLY goes out, so the controls
        // are already saved and accepted by now. Cancel never gets here, and applied stays as it
        // was.
        FormatCellsSettings.applied = 1;
        *result = AnswerNotification(page, PSNRET_NOERROR);
        return 1;
    default: return 0;
    }
}

// A known value gets a two-state box, so a click can only switch it on or off. A mixed one gets a
// three-state box, which lets the user click back to indeterminate and so leave the cells as they
// are. Zero and negative determinate values both count as mixed.
void SetTriStateCheckBox(HWND dialog, int control, int determinate, int value)
{
    HWND box = GetDlgItem(dialog, control);
    // The style goes first, since the indeterminate check set below is valid only for a
    // three-state button.
    SendMessageW(box, BM_SETSTYLE, determinate > 0 ? BS_AUTOCHECKBOX : BS_AUTO3STATE, TRUE);
    CheckDlgButton(dialog, control, determinate > 0 ? (value ? BST_CHECKED : BST_UNCHECKED) : BST_INDETERMINATE);
}

// A box the user left checked or unchecked: 1 and *checked; 0 while indeterminate.
static int ReadCheckBox(HWND page, int control, int* checked)
{
    // *checked is not written for an indeterminate box, so callers may use it only after a result
    // of 1.
    UINT state = IsDlgButtonChecked(page, control);
    if (state == BST_INDETERMINATE) return 0;
    *checked = state == BST_CHECKED;
    return 1;
}

// A value the user chose on a page is kept, and counts as changed, when the
// gathered one was mixed or different.
static void ChooseValue(FormatAttribute* attribute, int value)
{
    // A gathered value of 1 with the box still checked returns here and stays unchanged;
    // unchecking it gives determinate 1, changed 1, value 0. The changed flag is never cleared
    // here, so a value changed on one visit to the page and put back on the next still counts as
    // changed.
    if (attribute->determinate && attribute->value == value) return;
    attribute->determinate = 1;
    attribute->changed = 1;
    attribute->value = value;
}

// The string first + i becomes item i, and that index is later used directly as the attribute's
// value. The strings must therefore have consecutive ids in the order of the values, and the combo
// box must not sort.
static void FillComboFromTexts(HWND page, int control, UINT first, int count)
{
    for (int i = 0; i < count; i++) {
        SendDlgItemMessageW(page, control, CB_ADDSTRING, 0, (LPARAM)LoadUiString(first + (UINT)i));
    }
}

// The style, pattern and colour pickers answer the combo box messages, but their results include
// the special values PICKER_NOTHING and PICKER_AUTOMATIC. Callers must sort these out before using
// the result as an index.
static int PickerSelection(HWND page, int control)
{
    return (int)SendDlgItemMessageW(page, control, CB_GETCURSEL, 0, 0);
}

static void SetPickerSelection(HWND page, int control, int value)
{
    SendDlgItemMessageW(page, control, CB_SETCURSEL, (WPARAM)value, 0);
}

// ---------------------------------------------------------------------------
// Number
// ---------------------------------------------------------------------------

// clang-format off
static const DialogControlText NumberTexts[] = {
    // control                      text
    {IDC_NUMBER_DECIMALS_LABEL,     IDS_NUMBER_DECIMALS},
};
// clang-format on

static int CategoryHasDecimals(int category)
{
    return category == NFC_NUMBER || category == NFC_CURRENCY || category == NFC_ACCOUNTING ||
           category == NFC_PERCENT || category == NFC_FRACTION || category == NFC_SCIENTIFIC;
}

// Category -1, which stands for no selection, matches neither test and so disables all four
// controls.
static void EnableNumberControls(HWND page, int category)
{
    DlgItemEnableFlag decimals = CategoryHasDecimals(category) ? DLG_ITEM_ENABLED : DLG_ITEM_DISABLED;
    DlgItemEnableFlag custom = category == NFC_CUSTOM ? DLG_ITEM_ENABLED : DLG_ITEM_DISABLED;
    EnableDlgItem(page, IDC_NUMBER_DECIMALS, decimals);
    EnableDlgItem(page, IDC_NUMBER_DECIMALS_SPIN, decimals);
    EnableDlgItem(page, IDC_NUMBER_CODE, custom);
    EnableDlgItem(page, IDC_NUMBER_FORMATS, custom);
}

// Every number format of the workbook by its display code, in table order.
static void FillNumberFormatList(HWND page)
{
    // Without a current workbook the list simply stays empty.
    Workbook* book = CurrentWorkbook();
    for (int i = 0; book && i < book->formatCount; i++) {
        // Display codes are made on demand. When there is still none afterwards, the stored code
        // is shown, and failing that an empty string, so that each format has a row and the rows
        // keep step with the table.
        if (!book->formats[i].displayCode) LocaliseFormatCode(i);
        const WCHAR* shown = book->formats[i].displayCode ? book->formats[i].displayCode : book->formats[i].code;
        SendDlgItemMessageW(page, IDC_NUMBER_FORMATS, LB_ADDSTRING, 0, (LPARAM)(shown ? shown : L""));
    }
}

static void StartNumberPage(HWND page, FormatCellsState* state)
{
    // The sheet creates a page when it is first shown, so this flag tells a page the user has
    // opened from one never visited.
    state->numberShown = 1;
    // The list index doubles as the NFC_ value, both when selecting below and when reading back,
    // so the names must be added in this order up to and including NFC_CUSTOM.
    for (int i = 0; i <= NFC_CUSTOM; i++) {
        SendDlgItemMessageW(page, IDC_NUMBER_CATEGORY, LB_ADDSTRING, 0,
                            (LPARAM)LoadUiString(IDS_NUMBER_CATEGORY_FIRST + (UINT)i));
    }
    SendDlgItemMessageW(page, IDC_NUMBER_DECIMALS_SPIN, UDM_SETRANGE32, 0, MAXIMUM_DECIMALS);
    FillNumberFormatList(page);
    int category = -1;
    // On entry numberSet says that the selection has one common format; otherwise no category is
    // selected and LeaveNumberPage leaves the state alone. Filling the edits sends EN_CHANGE,
    // which makes NumberPageProc set the flag to 1, so the reset at the end must stay after them.
    if (state->numberSet) {
        category = state->numberCategory;
        SendDlgItemMessageW(page, IDC_NUMBER_CATEGORY, LB_SETCURSEL, (WPARAM)category, 0);
        SetDlgItemInt(page, IDC_NUMBER_DECIMALS, (UINT)state->numberDecimals, FALSE);
        SetDlgItemTextW(page, IDC_NUMBER_CODE, state->numberCode);
    }
    EnableNumberControls(page, category);
    // From here on the flag records only what the user does.
    state->numberSet = 0;
}

static void ChooseNumberCategory(HWND page, FormatCellsState* state)
{
    int category = (int)SendDlgItemMessageW(page, IDC_NUMBER_CATEGORY, LB_GETCURSEL, 0, 0);
    // A newly chosen category starts with its usual decimals: two for the plain ones, the locale's
    // currency digits for the money ones. For the remaining categories the edit keeps its text but
    // is disabled just below.
    if (category == NFC_NUMBER || category == NFC_PERCENT || category == NFC_FRACTION || category == NFC_SCIENTIFIC)
        SetDlgItemTextW(page, IDC_NUMBER_DECIMALS, L"2");
    else if (category == NFC_CURRENCY || category == NFC_ACCOUNTING)
        SetDlgItemTextW(page, IDC_NUMBER_DECIMALS, LocaleSettings.currencyDigits);
    EnableNumberControls(page, category);
    // Needed for categories that write no decimals, as no EN_CHANGE comes to set the flag for
    // them.
    state->numberSet = 1;
}

// Copies the clicked format into the code edit, where it can be altered further. The EN_CHANGE
// this causes sets numberSet, so nothing has to be recorded here.
static void ChooseNumberFormat(HWND page)
{
    int index = (int)SendDlgItemMessageW(page, IDC_NUMBER_FORMATS, LB_GETCURSEL, 0, 0);
    int length = (int)SendDlgItemMessageW(page, IDC_NUMBER_FORMATS, LB_GETTEXTLEN, (WPARAM)index, 0);
    // LB_GETTEXT takes no buffer size, so the length is checked before copying. The longest text
    // let through has FORMAT_CODE_CAPACITY - 1 characters, which leaves room for the terminator.
    // Without a selection the index is negative and the code edit keeps its text.
    if (index < 0 || length < 0 || length >= FORMAT_CODE_CAPACITY) return;
    WCHAR code[FORMAT_CODE_CAPACITY];
    SendDlgItemMessageW(page, IDC_NUMBER_FORMATS, LB_GETTEXT, (WPARAM)index, (LPARAM)code);
    SetDlgItemTextW(page, IDC_NUMBER_CODE, code);
}

// Refuses with the message, the focus on the offending edit: 0.
static int RefuseEntry(HWND page, int control, UINT message)
{
    // The focus moves only after the message box is closed, so the user lands in the edit to be
    // corrected. The 0 travels through the leaver to HandlePageNotification, which keeps the page
    // active.
    ShowOwnedMessage(page, message, MB_OK);
    FocusDlgItemText(page, control);
    return 0;
}

// Both checks come before the first write to the state, so a refusal leaves the earlier format
// whole.
static int LeaveNumberPage(HWND page, FormatCellsState* state)
{
    int category = (int)SendDlgItemMessageW(page, IDC_NUMBER_CATEGORY, LB_GETCURSEL, 0, 0);
    // Nothing selected means a mixed format the user did not touch. The page may be left and the
    // state is not written.
    if (category < 0) return 1;
    int decimals = 0;
    if (CategoryHasDecimals(category)) {
        BOOL read = FALSE;
        // Read as signed so that a minus sign arrives as a negative number and fails the range
        // test. Empty or non-numeric text leaves read FALSE. Thus 0 and 15 pass, while 16, -1 and
        // an empty edit are refused.
        decimals = (int)GetDlgItemInt(page, IDC_NUMBER_DECIMALS, &read, TRUE);
        if (!read || decimals < 0 || decimals > MAXIMUM_DECIMALS)
            return RefuseEntry(page, IDC_NUMBER_DECIMALS, IDS_DECIMALS_REFUSED);
    }
    WCHAR code[sizeof state->numberCode / sizeof(WCHAR)];
    if (category == NFC_CUSTOM) {
        GetDlgItemTextW(page, IDC_NUMBER_CODE, code, (int)(sizeof code / sizeof(WCHAR)));
        // A custom code is checked only if the user did something on the page; an untouched one
        // from the cells never blocks leaving.
        if (state->numberSet && !CanStoreNumberFormatCode(code))
            return RefuseEntry(page, IDC_NUMBER_CODE, IDS_FORMAT_CODE_REFUSED);
        lstrcpynW(state->numberCode, code, (int)(sizeof state->numberCode / sizeof(WCHAR)));
    }
    // For categories without decimals the stored count is 0, whatever the disabled edit still
    // shows.
    state->numberCategory = category;
    state->numberDecimals = decimals;
    return 1;
}

INT_PTR CALLBACK NumberPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    switch (message) {
    case WM_INITDIALOG:
        StartNumberPage(page, StartPage(page, lParam, NumberTexts, (int)(sizeof NumberTexts / sizeof NumberTexts[0])));
        return TRUE;
    case WM_NOTIFY:
        return HandlePageNotification(page, lParam, FORMAT_PAGE_NUMBER, LeaveNumberPage, &result) ? result : FALSE;
    case WM_COMMAND: {
        FormatCellsState* state = PageState(page);
        if (!state) return FALSE;
        int id = LOWORD(wParam), code = HIWORD(wParam);
        // LBN_SELCHANGE comes from the user's own selections and not from LB_SETCURSEL, so showing
        // the gathered category in StartNumberPage does not overwrite its decimals with the
        // presets.
        if (id == IDC_NUMBER_CATEGORY && code == LBN_SELCHANGE) ChooseNumberCategory(page, state);
        else if (id == IDC_NUMBER_FORMATS && code == LBN_SELCHANGE) ChooseNumberFormat(page);
        else if ((id == IDC_NUMBER_CODE || id == IDC_NUMBER_DECIMALS) && code == EN_CHANGE) state->numberSet = 1;
        return FALSE;
    }
    default: return FALSE;
    }
}

// ---------------------------------------------------------------------------
// Alignment
// ---------------------------------------------------------------------------

// clang-format off
static const DialogControlText AlignmentTexts[] = {
    // control                  text
    {IDC_HORIZONTAL_LABEL,      IDS_HORIZONTAL},
    {IDC_VERTICAL_LABEL,        IDS_VERTICAL},
    {IDC_WRAP_TEXT,             IDS_WRAP_TEXT},
    {IDC_MERGE_CELLS,           IDS_MERGE_CELLS},
};
// clang-format on
enum { HORIZONTAL_ALIGNMENTS = 8, VERTICAL_ALIGNMENTS = 5 };

// The combo boxes keep no selection for a mixed alignment, and LeaveAlignmentPage reads that back
// as -1 and skips the attribute.
static void StartAlignmentPage(HWND page, FormatCellsState* state)
{
    state->alignmentShown = 1;
    FillComboFromTexts(page, IDC_HORIZONTAL, IDS_HORIZONTAL_FIRST, HORIZONTAL_ALIGNMENTS);
    FillComboFromTexts(page, IDC_VERTICAL, IDS_VERTICAL_FIRST, VERTICAL_ALIGNMENTS);
    if (state->horizontal.determinate)
        SendDlgItemMessageW(page, IDC_HORIZONTAL, CB_SETCURSEL, (WPARAM)state->horizontal.value, 0);
    if (state->vertical.determinate)
        SendDlgItemMessageW(page, IDC_VERTICAL, CB_SETCURSEL, (WPARAM)state->vertical.value, 0);
    SetTriStateCheckBox(page, IDC_WRAP_TEXT, state->wrap.determinate, state->wrap.value);
    SetTriStateCheckBox(page, IDC_MERGE_CELLS, state->merge.determinate, state->merge.value);
    // Cleared only after the box has been set from it. From here on determinate becomes 1 again
    // only when the page is left with the box checked or unchecked.
    state->wrap.determinate = 0;
}

static int LeaveAlignmentPage(HWND page, FormatCellsState* state)
{
    int horizontal = (int)SendDlgItemMessageW(page, IDC_HORIZONTAL, CB_GETCURSEL, 0, 0);
    // Shown alignments are stored as determinate with the changed flag carried over as it was,
    // even if the value differs. Merging below goes through ChooseValue instead and is marked as
    // changed when it was mixed or different.
    if (horizontal >= 0) state->horizontal = {1, state->horizontal.changed, horizontal};
    int vertical = (int)SendDlgItemMessageW(page, IDC_VERTICAL, CB_GETCURSEL, 0, 0);
    if (vertical >= 0) state->vertical = {1, state->vertical.changed, vertical};
    int checked;
    if (ReadCheckBox(page, IDC_WRAP_TEXT, &checked)) state->wrap = {1, state->wrap.changed, checked};
    if (ReadCheckBox(page, IDC_MERGE_CELLS, &checked)) ChooseValue(&state->merge, checked);
    return 1;
}

// No WM_COMMAND is handled, because the controls do not affect each other and are read only when
// the page is left.
INT_PTR CALLBACK AlignmentPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    INT_PTR result = FALSE;
    if (message == WM_INITDIALOG) {
        StartAlignmentPage(
            page, StartPage(page, lParam, AlignmentTexts, (int)(sizeof AlignmentTexts / sizeof AlignmentTexts[0])));
        return TRUE;
    }
    if (message == WM_NOTIFY &&
        HandlePageNotification(page, lParam, FORMAT_PAGE_ALIGNMENT, LeaveAlignmentPage, &result))
        return result;
    return FALSE;
}

// ---------------------------------------------------------------------------
// Font
// ---------------------------------------------------------------------------

// clang-format off
static const DialogControlText FontTexts[] = {
    // control                  text
    {IDC_FONT_FACE_LABEL,       IDS_FONT_FACE},
    {IDC_FONT_STYLE_LABEL,      IDS_FONT_STYLE},
    {IDC_FONT_SIZE_LABEL,       IDS_FONT_SIZE},
    {IDC_FONT_COLOUR_LABEL,     IDS_FONT_COLOUR},
    {IDC_FONT_BOLD,             IDS_FONT_BOLD},
    {IDC_FONT_ITALIC,           IDS_FONT_ITALIC},
    {IDC_FONT_UNDERLINE,        IDS_FONT_UNDERLINE},
    {IDC_FONT_STRIKE_OUT,       IDS_FONT_STRIKE_OUT},
    {IDC_FONT_PREVIEW_LABEL,    IDS_FONT_PREVIEW},
    {IDC_FONT_CLEAR,            IDS_FORMAT_CLEAR},
};
// The four style boxes with the attribute each shows.
static const struct FontBox {
    int control;
    // A pointer to member lets one loop show, clear or read all four attributes. Another style box
    // needs a row here, a label in FontTexts and an id within the range tested in FontPageProc.
    FormatAttribute FormatCellsState::*attribute;
} FontBoxes[] = {
    // control              attribute
    {IDC_FONT_BOLD,         &FormatCellsState::bold},
    {IDC_FONT_ITALIC,       &FormatCellsState::italic},
    {IDC_FONT_UNDERLINE,    &FormatCellsState::underline},
    {IDC_FONT_STRIKE_OUT,   &FormatCellsState::strikeOut},
};
// clang-format on

int CALLBACK AddFontFaceEnumProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM page)
{
    (void)metrics, (void)type;
    // Faces starting with @ are the variants for vertical writing and are left out. Returning 1
    // continues the enumeration; 0 would end it and cut the list short.
    if (font->lfFaceName[0] == L'@') return 1;
    HWND list = GetDlgItem((HWND)page, IDC_FONT_FACE);
    // With DEFAULT_CHARSET a face is reported once for every character set it supports, so one
    // font with Western, Greek and Cyrillic sets arrives three times. The exact search keeps a
    // single entry.
    if (SendMessageW(list, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)font->lfFaceName) == CB_ERR)
        SendMessageW(list, CB_ADDSTRING, 0, (LPARAM)font->lfFaceName);
    return 1;
}

// The colour picker and the boxes as the state has them, and the preview repainted.
static void ShowFontPageState(HWND page, const FormatCellsState* state)
{
    // Also used by ClearFontPage, so it must show mixed attributes as well as known ones:
    // PICKER_NOTHING for the colour, three-state boxes for the styles.
    SetPickerSelection(page, IDC_FONT_COLOUR, state->colour.determinate ? state->colour.value : PICKER_NOTHING);
    for (const FontBox& box : FontBoxes) {
        const FormatAttribute* attribute = &(state->*box.attribute);
        SetTriStateCheckBox(page, box.control, attribute->determinate, attribute->value);
    }
    InvalidateRect(GetDlgItem(page, IDC_FONT_PREVIEW), NULL, TRUE);
}

static void StartFontPage(HWND page, FormatCellsState* state)
{
    // In a restricted sheet face and size cannot be chosen. Their controls are disabled and left
    // empty, which makes LeaveFontPage pass over both.
    if (state->restricted) {
        EnableDlgItem(page, IDC_FONT_FACE, DLG_ITEM_DISABLED);
        EnableDlgItem(page, IDC_FONT_SIZE, DLG_ITEM_DISABLED);
    } else {
        HDC dc = GetDC(MainChildWindows.main);
        LOGFONTW all = {};
        // An empty face name together with DEFAULT_CHARSET enumerates every face in every
        // character set.
        all.lfCharSet = DEFAULT_CHARSET;
        EnumFontFamiliesExW(dc, &all, (FONTENUMPROCW)AddFontFaceEnumProc, (LPARAM)page, 0);
        ReleaseDC(MainChildWindows.main, dc);
        if (state->faceDeterminate) {
            LRESULT found =
                SendDlgItemMessageW(page, IDC_FONT_FACE, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)state->face);
            // A face that is not installed is not found and leaves the combo box without a
            // selection. LeaveFontPage then sees index -1 and keeps the name in the state.
            if (found != CB_ERR) SendDlgItemMessageW(page, IDC_FONT_FACE, CB_SETCURSEL, (WPARAM)found, 0);
        }
        // Heights are held in twentieths of a point, and adding 10 rounds to the nearest whole
        // point: 200 shows as 210 / 20 = 10, and 210 as 220 / 20 = 11.
        if (state->height.determinate) SetDlgItemInt(page, IDC_FONT_SIZE, (UINT)(state->height.value + 10) / 20, FALSE);
    }
    // The preview finds its page through its window data at offset 0, so its window class must
    // reserve room for a pointer. It is set before ShowFontPageState asks for a repaint.
    SetWindowLongPtrW(GetDlgItem(page, IDC_FONT_PREVIEW), 0, (LONG_PTR)page);
    ShowDlgItem(page, IDC_FONT_CLEAR, state->restricted ? DLG_ITEM_SHOWN : DLG_ITEM_HIDDEN);
    ShowFontPageState(page, state);
}

static void ClearFontPage(HWND page, FormatCellsState* state)
{
    // Only determinate is cleared; value and changed stay. The controls then show nothing, so
    // LeaveFontPage skips these attributes, and whatever the user picks next counts as a change
    // because ChooseValue finds them mixed. Face and size need no clearing, as the button is shown
    // only when they are disabled.
    state->colour.determinate = 0;
    for (const FontBox& box : FontBoxes) (state->*box.attribute).determinate = 0;
    ShowFontPageState(page, state);
}

// An empty size edit (a mixed size) leaves the size alone; anything else must
// be a whole number of points from 1 to 409.
static int LeaveFontPage(HWND page, FormatCellsState* state)
{
    WCHAR size[16] = L"";
    // The buffer serves only to tell whether there is any text; the number itself is read by
    // GetDlgItemInt. A disabled edit, as in a restricted sheet, is skipped.
    if (IsWindowEnabled(GetDlgItem(page, IDC_FONT_SIZE)) && GetDlgItemTextW(page, IDC_FONT_SIZE, size, 16) > 0) {
        BOOL read = FALSE;
        int points = (int)GetDlgItemInt(page, IDC_FONT_SIZE, &read, TRUE);
        if (!read || points < MINIMUM_POINTS || points > MAXIMUM_POINTS)
            return RefuseEntry(page, IDC_FONT_SIZE, IDS_FONT_SIZE_REFUSED);
        // Back to twentieths of a point: 10 points become 200, the largest size of 409 becomes
        // 8180.
        ChooseValue(&state->height, points * 20);
    }
    LRESULT index = SendDlgItemMessageW(page, IDC_FONT_FACE, CB_GETCURSEL, 0, 0);
    LRESULT length = index >= 0 ? SendDlgItemMessageW(page, IDC_FONT_FACE, CB_GETLBTEXTLEN, (WPARAM)index, 0) : -1;
    // CB_GETLBTEXT takes no buffer size, so a name must be shorter than the state's face array to
    // leave room for the terminator. No selection gives length -1 and leaves the face alone.
    if (length > 0 && length < (LRESULT)(sizeof state->face / sizeof(WCHAR))) {
        WCHAR face[sizeof state->face / sizeof(WCHAR)];
        SendDlgItemMessageW(page, IDC_FONT_FACE, CB_GETLBTEXT, (WPARAM)index, (LPARAM)face);
        // The same rule as in ChooseValue, written out because the face is text: it is stored and
        // marked changed only if it was mixed or is now another one.
        if (!state->faceDeterminate || !SameFontFace(face, state->face)) {
            lstrcpynW(state->face, face, (int)(sizeof state->face / sizeof(WCHAR)));
            state->faceDeterminate = 1;
            state->faceChanged = 1;
        }
    }
    int colour = PickerSelection(page, IDC_FONT_COLOUR);
    if (colour != PICKER_NOTHING) ChooseValue(&state->colour, colour);
    for (const FontBox& box : FontBoxes) {
        int checked;
        if (ReadCheckBox(page, box.control, &checked)) ChooseValue(&(state->*box.attribute), checked);
    }
    return 1;
}

INT_PTR CALLBACK FontPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    switch (message) {
    case WM_INITDIALOG:
        StartFontPage(page, StartPage(page, lParam, FontTexts, (int)(sizeof FontTexts / sizeof FontTexts[0])));
        return TRUE;
    case WM_NOTIFY:
        return HandlePageNotification(page, lParam, FORMAT_PAGE_FONT, LeaveFontPage, &result) ? result : FALSE;
    case WM_COMMAND: {
        FormatCellsState* state = PageState(page);
        if (!state) return FALSE;
        int id = LOWORD(wParam), code = HIWORD(wParam);
        // Changes to the other controls only repaint the preview; the state is not written until
        // LeaveFontPage. The range test relies on the ids from IDC_FONT_BOLD to
        // IDC_FONT_STRIKE_OUT being consecutive and covering just the style boxes.
        if (id == IDC_FONT_CLEAR && code == BN_CLICKED) ClearFontPage(page, state);
        else if (((id == IDC_FONT_FACE || id == IDC_FONT_COLOUR) && code == CBN_SELCHANGE) ||
                 (id == IDC_FONT_SIZE && code == EN_CHANGE) || (id >= IDC_FONT_BOLD && id <= IDC_FONT_STRIKE_OUT))
            InvalidateRect(GetDlgItem(page, IDC_FONT_PREVIEW), NULL, TRUE);
        return FALSE;
    }
    default: return FALSE;
    }
}

// ---------------------------------------------------------------------------
// Border
// ---------------------------------------------------------------------------

// clang-format off
static const DialogControlText BorderTexts[] = {
    // control                  text
    {IDC_BORDER_STYLE_LABEL,    IDS_BORDER_STYLE},
    {IDC_BORDER_COLOUR_LABEL,   IDS_BORDER_COLOUR},
    {IDC_BORDER_CLEAR,          IDS_FORMAT_CLEAR},
};
// clang-format on
enum { THIN_BORDER = 1 };

static void StartBorderPage(HWND page, FormatCellsState* state)
{
    // Unlike the font preview, the exemplar is given the state itself, as the edges are kept there
    // and not in controls.
    SetWindowLongPtrW(GetDlgItem(page, IDC_BORDER_EXEMPLAR), 0, (LONG_PTR)state);
    SetWindowLongW(GetDlgItem(page, IDC_BORDER_STYLE), PICKER_OPTION, state->restricted ? 1 : 0);
    // These pickers hold the line for the next click on an edge, not an attribute of the cells, so
    // they start with a thin automatic line whatever the cells have.
    SetPickerSelection(page, IDC_BORDER_STYLE, THIN_BORDER);
    SetPickerSelection(page, IDC_BORDER_COLOUR, PICKER_AUTOMATIC);
    ShowDlgItem(page, IDC_BORDER_CLEAR, state->restricted ? DLG_ITEM_SHOWN : DLG_ITEM_HIDDEN);
}

// A click on an edge of the exemplar gives it the chosen style and colour,
// or takes away exactly that line when the edge has it already.
static void ChooseBorderEdge(HWND page, FormatCellsState* state, int edge)
{
    // The edge comes from a message parameter and indexes the edges array below, so values outside
    // it are dropped.
    if (edge < 0 || edge >= FORMAT_EDGE_COUNT) return;
    int style = PickerSelection(page, IDC_BORDER_STYLE);
    if (style < 0) style = 0;
    int colour = PickerSelection(page, IDC_BORDER_COLOUR);
    // No line always goes with colour 0, so that two edges without a line compare as equal
    // whatever the colour picker shows.
    if (style == 0) colour = 0;
    else if (colour < 0) colour = AUTOMATIC_EDGE_COLOUR;
    FormatBorderEdge* chosen = &state->edges[edge];
    // With a thin automatic line, style 1 and colour 64, the first click stores {1, 1, 1, 64}. A
    // second click finds the same line and stores {1, 1, 0, 0}, a definite absence of a line. A
    // mixed edge never matches, so its first click always applies the chosen line.
    if (chosen->determinate && chosen->style == style && chosen->colour == colour) style = colour = 0;
    *chosen = {1, 1, style, colour};
    InvalidateRect(GetDlgItem(page, IDC_BORDER_EXEMPLAR), NULL, TRUE);
}

static void ClearBorderPage(HWND page, FormatCellsState* state)
{
    // Relies on the four outer edges having consecutive values from FORMAT_EDGE_TOP to
    // FORMAT_EDGE_RIGHT. They become mixed again, so the next click on one sets a line and does
    // not remove it.
    for (int edge = FORMAT_EDGE_TOP; edge <= FORMAT_EDGE_RIGHT; edge++) state->edges[edge].determinate = 0;
    InvalidateRect(GetDlgItem(page, IDC_BORDER_EXEMPLAR), NULL, TRUE);
}

INT_PTR CALLBACK BorderPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    switch (message) {
    case WM_INITDIALOG:
        StartBorderPage(page, StartPage(page, lParam, BorderTexts, (int)(sizeof BorderTexts / sizeof BorderTexts[0])));
        return TRUE;
    // There is nothing to save on leaving, since ChooseBorderEdge has written each click into the
    // state at once.
    case WM_NOTIFY: return HandlePageNotification(page, lParam, FORMAT_PAGE_BORDER, NULL, &result) ? result : FALSE;
    case WM_COMMAND: {
        FormatCellsState* state = PageState(page);
        if (!state) return FALSE;
        // The exemplar passes the clicked edge in lParam, where an ordinary control would pass its
        // window handle.
        if (LOWORD(wParam) == IDC_BORDER_EXEMPLAR) ChooseBorderEdge(page, state, (int)lParam);
        else if (LOWORD(wParam) == IDC_BORDER_CLEAR && HIWORD(wParam) == BN_CLICKED) ClearBorderPage(page, state);
        return FALSE;
    }
    default: return FALSE;
    }
}

// ---------------------------------------------------------------------------
// Patterns
// ---------------------------------------------------------------------------

// clang-format off
static const DialogControlText PatternsTexts[] = {
    // control                  text
    {IDC_PATTERNS_SHADING,      IDS_PATTERNS_SHADING},
    {IDC_PATTERN_LABEL,         IDS_PATTERN},
    {IDC_BACKGROUND_LABEL,      IDS_BACKGROUND},
    {IDC_PATTERN_COLOUR_LABEL,  IDS_PATTERN_COLOUR},
    {IDC_PATTERNS_CLEAR,        IDS_FORMAT_CLEAR},
};
// clang-format on
enum { PATTERN_NONE = 0, PATTERN_SOLID = 1, FIRST_AUTOMATIC_COLOUR = 64 };

// Turns a stored colour into a picker value. It gives PICKER_NOTHING when the colour is mixed or
// has no meaning for the fill, and PICKER_AUTOMATIC from 64 up: 10 stays 10, while 64 and 255 both
// show as automatic.
static int ShownColour(const FormatAttribute* colour, int shown)
{
    if (!colour->determinate || !shown) return PICKER_NOTHING;
    return colour->value >= FIRST_AUTOMATIC_COLOUR ? PICKER_AUTOMATIC : colour->value;
}

// Colour 1 (the background) means something for any fill, colour 2 (the
// pattern colour) only for a pattern of lines or dots.
static void ShowPatternsPageState(HWND page, const FormatCellsState* state)
{
    // While the pattern is mixed, both colours are shown if they are known, as some of the cells
    // may use them. With no fill neither is shown, and with a solid fill (1) only the background
    // is.
    int mixed = !state->pattern.determinate;
    SetPickerSelection(page, IDC_PATTERN, state->pattern.determinate ? state->pattern.value : PICKER_NOTHING);
    SetPickerSelection(page, IDC_BACKGROUND,
                       ShownColour(&state->background, mixed || state->pattern.value != PATTERN_NONE));
    SetPickerSelection(page, IDC_PATTERN_COLOUR,
                       ShownColour(&state->patternColour, mixed || state->pattern.value >= 2));
}

static void ClearPatternsPage(HWND page, FormatCellsState* state)
{
    // With all three shown as nothing, StorePicker skips them on leaving unless the user picks
    // something new.
    state->pattern.determinate = 0;
    state->background.determinate = 0;
    state->patternColour.determinate = 0;
    ShowPatternsPageState(page, state);
}

// Automatic (-1) is kept as colour index 255, which reads as automatic like any index from 64.
static void StorePicker(HWND page, int control, FormatAttribute* attribute)
{
    int value = PickerSelection(page, control);
    // An empty picker leaves its attribute as it is, including a colour hidden only because the
    // pattern does not use it. Any other selection is marked changed without comparing it with the
    // gathered value.
    if (value == PICKER_NOTHING) return;
    *attribute = {1, 1, (uint8_t)value};
}

static int LeavePatternsPage(HWND page, FormatCellsState* state)
{
    StorePicker(page, IDC_PATTERN, &state->pattern);
    StorePicker(page, IDC_BACKGROUND, &state->background);
    StorePicker(page, IDC_PATTERN_COLOUR, &state->patternColour);
    return 1;
}

INT_PTR CALLBACK PatternsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    switch (message) {
    case WM_INITDIALOG: {
        FormatCellsState* state =
            StartPage(page, lParam, PatternsTexts, (int)(sizeof PatternsTexts / sizeof PatternsTexts[0]));
        // The clear button belongs to the restricted sheet, as on the font and border pages.
        ShowDlgItem(page, IDC_PATTERNS_CLEAR, state->restricted ? DLG_ITEM_SHOWN : DLG_ITEM_HIDDEN);
        ShowPatternsPageState(page, state);
        return TRUE;
    }
    case WM_NOTIFY:
        return HandlePageNotification(page, lParam, FORMAT_PAGE_PATTERNS, LeavePatternsPage, &result) ? result : FALSE;
    case WM_COMMAND: {
        FormatCellsState* state = PageState(page);
        if (!state) return FALSE;
        // Only a pattern picker that really shows no fill is switched to solid. One showing a
        // mixed pattern is left mixed, so that choosing a colour does not flatten the different
        // patterns.
        int id = LOWORD(wParam), code = HIWORD(wParam);
        // A colour chosen for a cell without a fill makes the fill solid.
        if (id == IDC_BACKGROUND && code == CBN_SELCHANGE && PickerSelection(page, IDC_PATTERN) == PATTERN_NONE)
            SetPickerSelection(page, IDC_PATTERN, PATTERN_SOLID);
        else if (id == IDC_PATTERNS_CLEAR && code == BN_CLICKED) ClearPatternsPage(page, state);
        return FALSE;
    }
    default: return FALSE;
    }
}

// ---------------------------------------------------------------------------
// Protection
// ---------------------------------------------------------------------------

// clang-format off
static const DialogControlText ProtectionTexts[] = {
    // control                  text
    {IDC_LOCKED,                IDS_LOCKED},
    {IDC_FORMULA_HIDDEN,        IDS_FORMULA_HIDDEN},
    {IDC_PROTECTION_NOTE,       IDS_PROTECTION_NOTE},
};
// clang-format on

static int LeaveProtectionPage(HWND page, FormatCellsState* state)
{
    int checked;
    // An indeterminate box leaves determinate at the 0 set when the page was created, unless an
    // earlier leave has stored a value. The changed flag is carried over as it was.
    if (ReadCheckBox(page, IDC_LOCKED, &checked)) state->locked = {1, state->locked.changed, checked};
    if (ReadCheckBox(page, IDC_FORMULA_HIDDEN, &checked)) state->hidden = {1, state->hidden.changed, checked};
    return 1;
}

INT_PTR CALLBACK ProtectionPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    INT_PTR result = FALSE;
    if (message == WM_INITDIALOG) {
        FormatCellsState* state =
            StartPage(page, lParam, ProtectionTexts, (int)(sizeof ProtectionTexts / sizeof ProtectionTexts[0]));
        // The boxes must be set before determinate is cleared below, or both would come up
        // indeterminate. A locked value of 1 shows as a checked two-state box, and leaving the
        // page with it still checked makes the attribute determinate again with value 1.
        SetTriStateCheckBox(page, IDC_LOCKED, state->locked.determinate, state->locked.value);
        SetTriStateCheckBox(page, IDC_FORMULA_HIDDEN, state->hidden.determinate, state->hidden.value);
        // Only what the page leaves checked or unchecked is applied.
        state->protectionShown = 1;
        state->locked.determinate = 0;
        state->hidden.determinate = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY &&
        HandlePageNotification(page, lParam, FORMAT_PAGE_PROTECTION, LeaveProtectionPage, &result))
        return result;
    return FALSE;
}
