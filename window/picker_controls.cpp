// The six chooser controls (colour, fill pattern, border style, chart line,
// chart marker, arrowhead) that look like drop-down lists and open a grid of
// samples, and their pop-up lists; the *PickerWndProc and *PickerListWndProc
// procedures. A picker speaks the combo-box selection messages so that a
// dialog reads and sets it like a drop-down list; one list is open at a time
// and holds the mouse capture from the press on its picker to the next click.
#include "window/picker_controls.h"
#include "window/grid_painting.h"
#include "objects/charts.h"
#include "objects/controls.h"
#include "objects/objects.h"
#include "resources/resource_ids.h"
#include "workbook/memory.h"
#include "workbook/workbooks.h"

#include <wchar.h>

// Runs six kinds of picker on one body of code: the small procedures made at the end pass a kind
// number, which indexes PickerKinds for the list's size, grid, items and sample drawers. A picker
// keeps its selected value and an option in its window longs; the list painter and the key and
// click handlers rebuild the slot array from them whenever they need it. OpenList is the only
// variable shared between calls: OpenPickerPopup fills it, and CloseList clears it before doing
// anything that can send messages back here. A pick by mouse or key ends in PickValue, which
// stores the value and then notifies the parent. The list is shown without activation, so its keys
// arrive at the picker.
enum PickerKindId { KIND_COLOR, KIND_PATTERN, KIND_BORDER, KIND_LINE, KIND_MARKER, KIND_ARROW, KIND_COUNT };
// LINE_PATTERN_NONE lies inside the line values 0 to 8, so range tests must exclude it separately.
// MAX_SLOTS sizes the callers' arrays, which the slot makers fill without a bounds check; the
// colour list is the longest with at most 2 + 56 = 58 items.
enum { LINE_PATTERN_NONE = 5, MAX_SLOTS = 64 };

// One item of a list: its value, the grid cell it starts in and how many
// columns it spans; a label item shows its text instead of a sample.
struct PickerSlot {
    // This value, not the slot's index, is what PICKER_SELECTION and the combo-box messages carry.
    // In the full border list slot 1 has the value 12.
    int value;
    int row, column, span;
    UINT label;  // string id, 0 for a sample
};

// The open list: its window, its picker, the item the keys point at.
struct OpenPickerRecord {
    HWND list;
    HWND picker;
    int hot;  // slot index the arrow keys moved to; -1 the selection's
};
// A null list means that none is open. The hot index refers to a slot array that is rebuilt on
// each use, so it stays meaningful only while the picker's option, and with it the order of the
// items, is unchanged.
static OpenPickerRecord OpenList;

// Fills the caller's array of MAX_SLOTS entries and returns how many it wrote. The order of the
// slots is also the order in which Left and Right step.
typedef int (*ListSlotMaker)(HWND picker, PickerSlot* out);
// Draws the sample of a value into a rectangle of the field or of a list cell.
typedef void (*SampleDrawer)(HDC dc, HWND picker, int value, const RECT* r);

// One row of PickerKinds. The rows must stand in the order of PickerKindId, because the kind
// number is used directly as the index. The painters call both sample drawers without a null test,
// so a new row needs both.
struct PickerKind {
    const WCHAR* listClass;
    int widthUnits, heightUnits;  // the list's size in dialog units
    int columns, rows;
    ListSlotMaker slots;
    SampleDrawer fieldSample;  // in the picker's field (NULL: only labels or nothing)
    SampleDrawer listSample;   // in a list cell
};

// ---------------------------------------------------------------------------
// Shared drawing
// ---------------------------------------------------------------------------

static COLORREF PaletteColour(int index)
{
    // Black stands in when there is no current workbook or the index falls outside the 64 palette
    // entries, so the drawers get a usable colour in either case.
    Workbook* book = CurrentWorkbook();
    return book && index >= 0 && index < 64 ? book->palette[index] : RGB(0, 0, 0);
}

static HFONT DialogFont(HWND picker)
{
    // The font comes from the parent, so labels match the rest of the dialog. WM_GETFONT gives
    // NULL for a window that uses the system font, hence the stock fallback. The caller must not
    // delete the result, as the parent still owns it.
    HWND parent = GetParent(picker);
    HFONT font = parent ? (HFONT)SendMessageW(parent, WM_GETFONT, 0, 0) : NULL;
    return font ? font : (HFONT)GetStockObject(DEFAULT_GUI_FONT);
}

static void DrawLabel(HDC dc, HWND picker, UINT id, int x, int y, int centreIn, const RECT* clip)
{
    // A positive centreIn is the width to centre the text in; zero leaves it at x. Text 30 pixels
    // wide in a cell of 104 moves right by (104 - 30) / 2 = 37. The background mode and text
    // colour are left changed, which the painters undo with RestoreDC.
    const WCHAR* text = LoadUiString(id);
    if (!text) return;
    HGDIOBJ previous = SelectObject(dc, DialogFont(picker));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    int length = (int)wcslen(text);
    if (centreIn > 0) {
        SIZE size = {0, 0};
        GetTextExtentPoint32W(dc, text, length, &size);
        x += (centreIn - size.cx) / 2;
    }
    // Text wider than its cell gets a negative offset from the centring, so it sticks out on both
    // sides and the clip rectangle cuts it there.
    ExtTextOutW(dc, x, y, ETO_CLIPPED, clip, text, length, NULL);
    SelectObject(dc, previous);
}

static void OutlineRect(HDC dc, HPEN pen, int left, int top, int right, int bottom)
{
    // The null brush keeps Rectangle from filling what is already drawn inside. As usual in GDI,
    // the right and bottom edges are exclusive: the last pixels drawn are at right - 1 and bottom
    // - 1.
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, left, top, right, bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

static HPEN LightGreyPen()
{
    // The pen is shared or a stock object, so callers select it but must not delete it.
    HPEN pen = GetSharedDrawingTools()->lightGreyPen;
    return pen ? pen : (HPEN)GetStockObject(BLACK_PEN);
}

static void DrawArrowLine(HDC dc, HWND picker, int style, int x1, int x2, int y)
{
    // The black pen stays selected on return. The field and list painters both wrap the sample in
    // SaveDC and RestoreDC, and any other caller would have to do the same.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    MoveToEx(dc, x1, y, NULL);
    LineTo(dc, x2, y);
    // Style 0 is the plain line without a head, which is how the first item of the arrow list
    // looks.
    if (style <= 0) return;
    // The control id tells the start picker from the other one: the two ends are passed in
    // opposite order, so the samples of the two pickers mirror each other.
    if (GetDlgCtrlID(picker) == START_ARROW_PICKER_ID) DrawArrowhead(dc, x2, y, x1, y, style, RGB(0, 0, 0));
    else DrawArrowhead(dc, x1, y, x2, y, style, RGB(0, 0, 0));
}

// ---------------------------------------------------------------------------
// Samples by kind
// ---------------------------------------------------------------------------

static void FieldColour(HDC dc, HWND picker, int value, const RECT* r)
{
    (void)picker;
    // The labelled values were handled by FieldLabel before this call; a value outside the palette
    // leaves the field blank. Entries 0 to 7 are drawn here although the list does not offer them.
    if (value < 0 || value > 63) return;
    RECT swatch = {r->left + 2, r->top + 2, r->right - 2, r->bottom - 2};
    HBRUSH brush = CreateSolidBrush(PaletteColour(value));
    if (brush) {
        FillRect(dc, &swatch, brush);
        DeleteObject(brush);
    }
    OutlineRect(dc, (HPEN)GetStockObject(BLACK_PEN), swatch.left, swatch.top, swatch.right, swatch.bottom);
}

static void ListColour(HDC dc, HWND picker, int value, const RECT* r)
{
    (void)picker;
    // The swatch starts two pixels into the cell but runs to its right and bottom edges.
    // PaintPickerList relies on these margins to fit the selection outline between neighbouring
    // swatches.
    RECT swatch = {r->left + 2, r->top + 2, r->right, r->bottom};
    HBRUSH brush = CreateSolidBrush(PaletteColour(value));
    if (!brush) return;
    FillRect(dc, &swatch, brush);
    DeleteObject(brush);
}

// A pattern inside a light grey outline; the list's cells keep two pixels free on the right and bottom.
static void PatternInOutline(HDC dc, int pattern, int left, int top, int right, int bottom)
{
    // The outline takes one pixel on each side, so the pattern fills what is left. The test below
    // skips the fill when the rectangle is too small to have an inside.
    OutlineRect(dc, LightGreyPen(), left, top, right, bottom);
    RECT inside = {left + 1, top + 1, right - 1, bottom - 1};
    if (inside.right > inside.left && inside.bottom > inside.top) {
        FillCellPattern(dc, pattern, &inside, RGB(0, 0, 0), RGB(255, 255, 255));
    }
}

static void FieldPattern(HDC dc, HWND picker, int value, const RECT* r)
{
    (void)picker;
    // Value 0 shows its label instead, and anything else outside 1 to 18 leaves the field blank.
    if (value >= 1 && value <= 18) PatternInOutline(dc, value, r->left + 2, r->top + 2, r->right - 2, r->bottom - 2);
}

static void ListPattern(HDC dc, HWND picker, int value, const RECT* r)
{
    (void)picker;
    // No range test is needed here: PatternSlots gives 0 a label, so only 1 to 18 arrive as
    // samples.
    PatternInOutline(dc, value, r->left, r->top, r->right - 2, r->bottom - 2);
}

static void FieldBorder(HDC dc, HWND picker, int value, const RECT* r)
{
    (void)picker;
    // The range test must come before the cast to uint8_t, which would fold a value such as 257
    // into 1.
    if (value < 1 || value > 13) return;
    DrawHorizontalBorder(dc, r->left + 2, r->right - 3, (r->top + r->bottom) / 2 + 1, (uint8_t)value, 0, BORDER_SPILL);
}

static void ListBorder(HDC dc, HWND picker, int value, const RECT* r)
{
    (void)picker;
    // The left inset is two pixels more than in the field, which keeps the line clear of the
    // selection outline drawn at cell.left + 1.
    DrawHorizontalBorder(dc, r->left + 4, r->right - 3, (r->top + r->bottom) / 2 + 1, (uint8_t)value, 0, BORDER_SPILL);
}

static void FieldLine(HDC dc, HWND picker, int value, const RECT* r)
{
    (void)picker;
    // The "none" value has a label and no line to draw; other values outside 0 to 8 leave the
    // field blank.
    if (value < 0 || value > 8 || value == LINE_PATTERN_NONE) return;
    int y = (r->top + r->bottom) / 2;
    DrawPatternLine(dc, value, r->left + 2, y, r->right - 2, y, 0);
}

static void ListLine(HDC dc, HWND picker, int value, const RECT* r)
{
    (void)picker;
    // LineSlots labels item 5, so the values that reach this drawer are 0 to 4 and 6 to 8.
    int y = (r->top + r->bottom) / 2;
    DrawPatternLine(dc, value, r->left + 4, y, r->right - 2, y, 0);
}

static void DrawMarkerSample(HDC dc, HWND picker, int value, const RECT* r)
{
    (void)picker;
    // Field and list share this drawer because the marker is placed by the centre of the rectangle
    // alone and needs no separate insets. Value 0 is shown as a label by both painters.
    if (value >= 1 && value <= 9) DrawMarker(dc, value, (r->left + r->right) / 2, (r->top + r->bottom) / 2, 0, 1);
}

static void FieldArrow(HDC dc, HWND picker, int value, const RECT* r)
{
    // Unlike the other kinds, value 0 has no label here: it is drawn as a line without a head.
    if (value < 0 || value > 5) return;
    DrawArrowLine(dc, picker, value, r->left + 2, r->right - 2, (r->top + r->bottom) / 2);
}

static void ListArrow(HDC dc, HWND picker, int value, const RECT* r)
{
    // ArrowSlots yields only 0 to 5, so the value needs no test.
    DrawArrowLine(dc, picker, value, r->left + 4, r->right - 2, (r->top + r->bottom) / 2);
}

// ---------------------------------------------------------------------------
// The items of each list
// ---------------------------------------------------------------------------

static int ColorSlots(HWND picker, PickerSlot* out)
{
    // The option adds the "none" item: the top row is then split into two labels of four columns
    // each, otherwise the automatic item spans all eight.
    int n = 0;
    if (GetWindowLongW(picker, PICKER_OPTION)) {
        out[n++] = {PICKER_AUTOMATIC, 0, 0, 4, IDS_PICKER_AUTOMATIC};
        out[n++] = {PICKER_NONE, 0, 4, 4, IDS_PICKER_NONE};
    } else {
        out[n++] = {PICKER_AUTOMATIC, 0, 0, 8, IDS_PICKER_AUTOMATIC};
    }
    // Starting at row 1 makes the cell's position equal to the palette index: row 1, column 0 is
    // entry 8 and row 7, column 7 is entry 63. Entries 0 to 7 are not offered.
    for (int row = 1; row < 8; row++) {
        for (int column = 0; column < 8; column++) out[n++] = {row * 8 + column, row, column, 1, 0};
    }
    return n;
}

static int PatternSlots(HWND picker, PickerSlot* out)
{
    (void)picker;
    int n = 0;
    // The label takes the whole top row, so patterns start in row 1. The formula numbers them from
    // 1: row 1, column 0 gives 3 + 0 - 2 = 1, and row 6, column 2 gives 18 + 2 - 2 = 18.
    out[n++] = {0, 0, 0, 3, IDS_PICKER_NONE};
    for (int row = 1; row < 7; row++) {
        for (int column = 0; column < 3; column++) out[n++] = {row * 3 + column - 2, row, column, 1, 0};
    }
    return n;
}

// The left column holds the one-pixel styles, the right the two-pixel and double ones.
static const int BorderGrid[7][2] = {{0, 12}, {7, 13}, {4, 10}, {11, 8}, {9, 2}, {3, 5}, {1, 6}};

static int BorderSlots(HWND picker, PickerSlot* out)
{
    // With the option set only the left column is listed, seven items instead of fourteen. A
    // selected style from the right column, such as 12, then matches no slot, and the arrow keys
    // start from the first item.
    int thinOnly = GetWindowLongW(picker, PICKER_OPTION) != 0;
    int n = 0;
    for (int row = 0; row < 7; row++) {
        for (int column = 0; column < (thinOnly ? 1 : 2); column++) {
            int value = BorderGrid[row][column];
            out[n++] = {value, row, column, 1, value == 0 ? (UINT)IDS_PICKER_NONE : 0u};
        }
    }
    return n;
}

// Items 0 to 8 by rows, item 5 (no line) shown as "없음"; item 9 stays empty.
static int LineSlots(HWND picker, PickerSlot* out)
{
    (void)picker;
    for (int item = 0; item < 9; item++) {
        out[item] = {item, item / 2, item % 2, 1, item == LINE_PATTERN_NONE ? (UINT)IDS_PICKER_NONE : 0u};
    }
    return 9;
}

static int MarkerSlots(HWND picker, PickerSlot* out)
{
    (void)picker;
    // Ten items fill the grid of five rows by two columns completely: item 7 lands in row 3,
    // column 1.
    for (int item = 0; item < 10; item++) {
        out[item] = {item, item / 2, item % 2, 1, item == 0 ? (UINT)IDS_PICKER_NONE : 0u};
    }
    return 10;
}

static int ArrowSlots(HWND picker, PickerSlot* out)
{
    (void)picker;
    // No item carries a label, so item 0 is drawn as a sample too.
    for (int item = 0; item < 6; item++) out[item] = {item, item / 2, item % 2, 1, 0};
    return 6;
}

// clang-format off
static const PickerKind PickerKinds[KIND_COUNT] = {
    // list class,            size (units), columns x rows, items,  field sample,      list sample
    /* KIND_COLOR */   {L"ColorPickerList",   72, 67, 8, 8, ColorSlots,   FieldColour,      ListColour},
    /* KIND_PATTERN */ {L"PatternPickerList", 72, 67, 3, 7, PatternSlots, FieldPattern,     ListPattern},
    /* KIND_BORDER */  {L"BorderPickerList",  72, 67, 2, 7, BorderSlots,  FieldBorder,      ListBorder},
    /* KIND_LINE */    {L"LinePickerList",    72, 49, 2, 5, LineSlots,    FieldLine,        ListLine},
    /* KIND_MARKER */  {L"MarkerPickerList",  72, 49, 2, 5, MarkerSlots,  DrawMarkerSample, DrawMarkerSample},
    /* KIND_ARROW */   {L"ArrowPickerList",   72, 29, 2, 3, ArrowSlots,   FieldArrow,       ListArrow},
};
// clang-format on

// The label a value shows in the field: "자동" or "없음" where the kind has it.
static UINT FieldLabel(int kind, int value)
{
    // These cases must agree with the labels the slot makers assign, or field and list would show
    // the same value differently. A result of 0 tells the painter to draw a sample.
    if (kind == KIND_COLOR && value == PICKER_AUTOMATIC) return IDS_PICKER_AUTOMATIC;
    if (kind == KIND_COLOR && value == PICKER_NONE) return IDS_PICKER_NONE;
    if ((kind == KIND_PATTERN || kind == KIND_BORDER || kind == KIND_MARKER) && value == 0) return IDS_PICKER_NONE;
    if (kind == KIND_LINE && value == LINE_PATTERN_NONE) return IDS_PICKER_NONE;
    return 0;
}

static int FindSlot(const PickerSlot* slots, int count, int value)
{
    // Returns the first match, or -1 when the value is not offered, as for colour entries 0 to 7.
    // Callers must test for that before they index the array.
    for (int i = 0; i < count; i++) {
        if (slots[i].value == value) return i;
    }
    return -1;
}

static int SlotAtCell(const PickerSlot* slots, int count, int row, int column)
{
    // The span lets one item answer for several cells: in the split colour list columns 0 to 3 of
    // row 0 all find the automatic item. The result is -1 for a cell without an item and for a row
    // outside the grid, which StepSlot uses to stop at the edges.
    for (int i = 0; i < count; i++) {
        if (slots[i].row == row && column >= slots[i].column && column < slots[i].column + slots[i].span) return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// The picker
// ---------------------------------------------------------------------------

static void PaintPickerField(HWND picker, int kind, HDC dc)
{
    RECT client;
    GetClientRect(picker, &client);
    RECT edge = client;
    // BF_ADJUST shrinks edge to the area inside the sunken border, and field and button are then
    // cut from that rest.
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    int buttonWidth = GetSystemMetrics(SM_CXVSCROLL);
    RECT field = edge, button = edge;
    field.right = button.left = edge.right - buttonWidth;
    FillRect(dc, &field, (HBRUSH)GetStockObject(WHITE_BRUSH));
    DrawEdge(dc, &button, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    // The drop arrow: rows of 7, 5, 3 and 1 pixels, each one lower and one further right.
    HBRUSH black = (HBRUSH)GetStockObject(BLACK_BRUSH);
    for (int i = 0; i < 4; i++) {
        RECT line = {button.left + 4 + i, button.top + 6 + i, button.left + 4 + i + 7 - 2 * i, button.top + 7 + i};
        FillRect(dc, &line, black);
    }
    int value = (int)GetWindowLongW(picker, PICKER_SELECTION);
    // The clip keeps a long label or a sample off the drop button. Restoring the saved state
    // removes the clip and also resets the pen and text settings that the drawers leave behind.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, field.left, field.top, field.right, field.bottom);
    UINT label = FieldLabel(kind, value);
    if (label) DrawLabel(dc, picker, label, field.left + 2, field.top + 2, 0, &field);
    else PickerKinds[kind].fieldSample(dc, picker, value, &field);
    RestoreDC(dc, saved);
}

static int ListCellWidth(const PickerKind* k, const RECT* client)
{
    // One pixel is held back because the selection outline of most kinds runs one pixel past its
    // cell. A client 108 wide with 2 columns gives cells of 53, ending at 106, and the outline's
    // last pixel at 106 still fits.
    return (client->right - 1) / k->columns;
}

static int ListCellHeight(const PickerKind* k, const RECT* client)
{
    return (client->bottom - 1) / k->rows;
}

// Notifies the picker's parent of a pick, as a drop-down list does, even when the value did not change.
static void PickValue(HWND picker, int value)
{
    // The value must be stored before the parent is told, because a handler of CBN_SELCHANGE
    // typically reads it back with CB_GETCURSEL. CB_SETCURSEL itself sends no notification, so a
    // dialog can set the value without triggering its own handler.
    SendMessageW(picker, CB_SETCURSEL, (WPARAM)value, 0);
    HWND parent = GetParent(picker);
    if (parent) {
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(picker), CBN_SELCHANGE), (LPARAM)picker);
    }
}

static void CloseList(int pickedValid, int value)
{
    // The handles are copied and OpenList is cleared first. ReleaseCapture and DestroyWindow send
    // messages back into these procedures, and the parent's handler may do so too; with the record
    // empty, a nested CloseList returns at once.
    HWND list = OpenList.list, picker = OpenList.picker;
    if (!list) return;
    OpenList = {};
    if (pickedValid) PickValue(picker, value);
    // The parent's handler has already run by now. It may have moved the capture or destroyed the
    // list along with the dialog, so both are checked before they are touched.
    if (GetCapture() == list) ReleaseCapture();
    if (IsWindow(list)) DestroyWindow(list);
}

static void OpenPickerPopup(HWND picker, int kind)
{
    // Closing the earlier list without a pick keeps to one open list, as OpenList has room for
    // one.
    if (OpenList.list) CloseList(0, 0);
    const PickerKind* k = &PickerKinds[kind];
    RECT units = {0, 0, k->widthUnits, k->heightUnits};
    HWND parent = GetParent(picker);
    // MapDialogRect works only for dialog boxes. Elsewhere a unit counts as one and a half pixels
    // across and two down, so 72 by 67 units become 108 by 134 pixels.
    if (!parent || !MapDialogRect(parent, &units)) {
        units.right = k->widthUnits * 3 / 2;
        units.bottom = k->heightUnits * 2;
    }
    RECT at;
    GetWindowRect(picker, &at);
    // The whole screen is the starting value in case the work area cannot be read.
    RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // WS_BORDER takes its lines from the window size, so they are added to leave the client area
    // at the size worked out above.
    int width = units.right + 2 * GetSystemMetrics(SM_CXBORDER);
    int height = units.bottom + 2 * GetSystemMetrics(SM_CYBORDER);
    // The list drops below the picker unless it would cross the bottom of the work area, in which
    // case it opens upwards with its lower edge on the picker's top.
    int y = at.bottom + height > work.bottom ? at.top - height : at.bottom;
    HWND list = CreateWindowExW(0, k->listClass, L"", WS_POPUP | WS_BORDER, at.left, y, width, height, picker, NULL,
                                (HINSTANCE)GetWindowLongPtrW(picker, GWLP_HINSTANCE), NULL);
    if (!list) return;
    // The list finds its picker through this window long, so its class needs extra bytes for a
    // pointer. Until it is set, the painter draws only the white background.
    SetWindowLongPtrW(list, 0, (LONG_PTR)picker);
    OpenList = {list, picker, -1};
    // Showing the list without activating it leaves the focus on the picker, which handles the
    // keys for both. The capture then brings clicks outside the list to it as well, which is how
    // such a click closes it.
    ShowWindow(list, SW_SHOWNOACTIVATE);
    SetCapture(list);
}

// Arrow keys step through the items in grid order: left and right to the
// item before or after, up and down to the one in the row above or below.
static int StepSlot(const PickerSlot* slots, int count, int from, UINT key)
{
    // With no current item, any arrow key goes to the first one, or to none if the list is empty.
    if (from < 0) return count > 0 ? 0 : -1;
    if (key == VK_LEFT) return from > 0 ? from - 1 : from;
    if (key == VK_RIGHT) return from + 1 < count ? from + 1 : from;
    // The target row is searched at the item's starting column. Down from the full-width automatic
    // item reaches colour 8 at row 1, column 0, and Up from any colour in row 1 leads back to it.
    // If no item is there, the position stays.
    int row = slots[from].row + (key == VK_DOWN ? 1 : -1);
    int found = SlotAtCell(slots, count, row, slots[from].column);
    return found >= 0 ? found : from;
}

static LRESULT PickerKeyDown(HWND picker, int kind, UINT key)
{
    PickerSlot slots[MAX_SLOTS];
    int count = PickerKinds[kind].slots(picker, slots);
    // Becomes -1 when the stored value is not among the items; each use below allows for that.
    int current = FindSlot(slots, count, (int)GetWindowLongW(picker, PICKER_SELECTION));
    if (OpenList.list && OpenList.picker == picker) {
        if (key == VK_ESCAPE) {
            CloseList(0, 0);
        } else if (key == VK_RETURN) {
            // Enter without earlier arrow keys picks the present selection again, and the parent
            // is still notified. If the selection matches no item, the list just closes.
            int hot = OpenList.hot >= 0 ? OpenList.hot : current;
            if (hot >= 0) CloseList(1, slots[hot].value);
            else CloseList(0, 0);
        } else if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) {
            // Moving in the open list changes only the hot item: the picker's value stays as it
            // was until Enter, so Escape has nothing to undo.
            OpenList.hot = StepSlot(slots, count, OpenList.hot >= 0 ? OpenList.hot : current, key);
            InvalidateRect(OpenList.list, NULL, TRUE);
        }
        return 0;
    }
    if (key == VK_F4 || key == VK_SPACE) {
        OpenPickerPopup(picker, kind);
    } else if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) {
        // While the list is closed, Up and Down move one item like Left and Right, since no grid
        // is visible. From pattern 4, Down selects 5 here but would move to 7 in the open list. At
        // either end nothing changes and no notification goes out.
        int next = StepSlot(slots, count, current, key == VK_UP ? VK_LEFT : key == VK_DOWN ? VK_RIGHT : key);
        if (next >= 0 && next != current) PickValue(picker, slots[next].value);
    }
    return 0;
}

static LRESULT PickerWndProc(int kind, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case CB_GETCURSEL: return (LRESULT)(int)GetWindowLongW(window, PICKER_SELECTION);
    // Stores the value as given, without a range check, and returns it. The cast through int
    // preserves negative values.
    case CB_SETCURSEL:
        SetWindowLongW(window, PICKER_SELECTION, (LONG)(int)wParam);
        InvalidateRect(window, NULL, TRUE);
        return (LRESULT)(int)wParam;
    // The colour picker uses the top-index messages to read and set its option, which decides
    // whether "none" is offered. Other kinds leave them to the default procedure.
    case CB_GETTOPINDEX:
        if (kind != KIND_COLOR) break;
        return GetWindowLongW(window, PICKER_OPTION);
    case CB_SETTOPINDEX:
        if (kind != KIND_COLOR) break;
        SetWindowLongW(window, PICKER_OPTION, (LONG)(wParam != 0));
        return 0;
    case WM_LBUTTONDOWN:
        // The focus must be on the picker before the list opens, as the keys for the list arrive
        // here.
        SetFocus(window);
        OpenPickerPopup(window, kind);
        return 0;
    case WM_GETDLGCODE:
        // While the list is open the keys that would end the dialog pick or close it instead.
        return OpenList.list && OpenList.picker == window ? DLGC_WANTALLKEYS | DLGC_WANTARROWS : DLGC_WANTARROWS;
    case WM_KEYDOWN: return PickerKeyDown(window, kind, (UINT)wParam);
    case WM_SYSKEYDOWN:
        // Alt+Down opens or closes the list and Alt+Up only closes it. Both are consumed even when
        // nothing happens, so they do not reach the default handling of system keys.
        if (wParam == VK_DOWN || wParam == VK_UP) {
            if (OpenList.list && OpenList.picker == window) CloseList(0, 0);
            else if (wParam == VK_DOWN) OpenPickerPopup(window, kind);
            return 0;
        }
        break;
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintControlWindow(window, message, wParam, PaintPickerField, kind);
    case WM_DESTROY:
        // A list must not outlive its picker, since it reads the selection and items from that
        // window. It closes without a pick.
        if (OpenList.picker == window) CloseList(0, 0);
        break;
    default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// The pop-up list
// ---------------------------------------------------------------------------

static void PaintPickerList(HWND list, int kind, HDC dc)
{
    const PickerKind* k = &PickerKinds[kind];
    HWND picker = (HWND)GetWindowLongPtrW(list, 0);
    RECT client;
    GetClientRect(list, &client);
    FillRect(dc, &client, (HBRUSH)GetStockObject(WHITE_BRUSH));
    // A paint can arrive before OpenPickerPopup has stored the picker, and without it there are no
    // items to ask for.
    if (!picker) return;
    int w = ListCellWidth(k, &client), h = ListCellHeight(k, &client);
    PickerSlot slots[MAX_SLOTS];
    int count = k->slots(picker, slots);
    int selection = (int)GetWindowLongW(picker, PICKER_SELECTION);
    for (int i = 0; i < count; i++) {
        const PickerSlot& s = slots[i];
        RECT cell = {s.column * w, s.row * h, (s.column + s.span) * w, (s.row + 1) * h};
        // Each item gets its own saved state, so a pen or text setting from one sample does not
        // carry over to the next.
        int saved = SaveDC(dc);
        if (s.label) DrawLabel(dc, picker, s.label, cell.left, cell.top + 1, cell.right - cell.left, &cell);
        else k->listSample(dc, picker, s.value, &cell);
        RestoreDC(dc, saved);
        if (s.value == selection) {
            HPEN black = (HPEN)GetStockObject(BLACK_PEN);
            // The colour outline runs around the swatch with a pixel of space. With cells 13 wide,
            // the swatch in column 0 covers 2 to 12, the outline lies at 0 and 14 and the next
            // swatch starts at 15, so drawing it later does not cover the outline.
            if (kind == KIND_COLOR) OutlineRect(dc, black, cell.left, cell.top, cell.right + 2, cell.bottom + 2);
            else OutlineRect(dc, black, cell.left + 1, cell.top + 1, cell.right + 1, cell.bottom + 1);
        }
        // The focus rectangle marks the item the arrow keys reached, apart from the outline of the
        // stored selection, so both can show at once.
        if (OpenList.list == list && OpenList.hot == i) {
            RECT focus = {cell.left + 2, cell.top + 2, cell.right - 1, cell.bottom - 1};
            DrawFocusRect(dc, &focus);
        }
    }
}

static void ClickPickerList(HWND list, int kind)
{
    const PickerKind* k = &PickerKinds[kind];
    HWND picker = (HWND)GetWindowLongPtrW(list, 0);
    POINT point;
    GetMessagePointInClient(list, &point);
    RECT client;
    GetClientRect(list, &client);
    int cellWidth = client.right / k->columns, cellHeight = client.bottom / k->rows;
    // The capture also delivers clicks outside the list, where the coordinates may be zero or
    // negative; those close it without a pick. The size tests prevent a division by zero below.
    if (!picker || point.x <= 0 || point.y <= 0 || cellWidth <= 0 || cellHeight <= 0) {
        CloseList(0, 0);
        return;
    }
    int row = (point.y - 1) / cellHeight, column = (point.x - 1) / cellWidth;
    // Pixels left over after the last whole cell count as outside. With a client 108 wide and 8
    // columns the cells are 13 wide, so x = 105 gives column 8 and closes the list.
    if (row >= k->rows || column >= k->columns || point.x >= client.right || point.y >= client.bottom) {
        CloseList(0, 0);
        return;
    }
    PickerSlot slots[MAX_SLOTS];
    int count = k->slots(picker, slots);
    int slot = SlotAtCell(slots, count, row, column);
    // A cell of the grid without an item (the restricted border list's right
    // column, the line list's last cell) takes no click and keeps the list open.
    if (slot < 0) return;
    CloseList(1, slots[slot].value);
}

static LRESULT PickerListWndProc(int kind, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintControlWindow(window, message, wParam, PaintPickerList, kind);
    // The pick happens on the press, not the release. The release that ends the opening click
    // therefore does nothing to the list.
    case WM_LBUTTONDOWN: ClickPickerList(window, kind); return 0;
    case WM_CAPTURECHANGED:
        // Another window took the mouse: the list would never see its closing click.
        if (OpenList.list == window && (HWND)lParam != window) CloseList(0, 0);
        return 0;
    // Refusing activation on a click keeps the dialog active and the focus on the picker.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT PaintControlWindow(HWND window, UINT message, WPARAM wParam, ControlPainter painter, int kind)
{
    // The caller of WM_PRINTCLIENT supplies the device context in wParam. BeginPaint is kept to
    // WM_PAINT, where it also validates the update region; without that, Windows would go on
    // sending paint messages.
    if (message == WM_PRINTCLIENT) {
        painter(window, kind, (HDC)wParam);
        return 0;
    }
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (dc) painter(window, kind, dc);
    EndPaint(window, &paint);
    return 0;
}

HWND OpenPickerList()
{
    // NULL when no list is open.
    return OpenList.list;
}

void GetMessagePointInClient(HWND window, POINT* out)
{
    // This is the screen position belonging to the last message retrieved from the queue, not
    // where the mouse is now. The casts to short keep the sign, which matters on monitors left of
    // or above the primary one, where coordinates are negative.
    DWORD position = GetMessagePos();
    out->x = (short)LOWORD(position);
    out->y = (short)HIWORD(position);
    ScreenToClient(window, out);
}

// Window procedures have a fixed signature with no room for a kind, so each kind gets its own pair
// that passes it as a constant.
#define PICKER_PROCEDURES(Name, kind)                                                           \
    LRESULT CALLBACK Name##WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)     \
    {                                                                                           \
        return PickerWndProc(kind, window, message, wParam, lParam);                            \
    }                                                                                           \
    LRESULT CALLBACK Name##ListWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) \
    {                                                                                           \
        return PickerListWndProc(kind, window, message, wParam, lParam);                        \
    }
// Pasting the name yields ColorPickerWndProc and ColorPickerListWndProc. A new kind needs a line
// here as well as its entries in PickerKindId and PickerKinds.
PICKER_PROCEDURES(ColorPicker, KIND_COLOR)
PICKER_PROCEDURES(PatternPicker, KIND_PATTERN)
PICKER_PROCEDURES(BorderPicker, KIND_BORDER)
PICKER_PROCEDURES(LinePicker, KIND_LINE)
PICKER_PROCEDURES(MarkerPicker, KIND_MARKER)
PICKER_PROCEDURES(ArrowPicker, KIND_ARROW)
