// The windows and pressed state of the form controls and the comment window:
// the pressed control with its repeat timers, the thumb drag and the release,
// the opened drop-down list, and the closing of the comment editor. Rectangles and points are in pane
// coordinates (the main window's client area).
#include "objects/controls.h"
#include "resources/resource_ids.h"
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/recalculation.h"
#include "workbook/services.h"
#include "workbook/screen_invalidation.h"

// Tracks a control from mouse press to release and runs the popup windows that belong to controls.
// PressControl records the control and arms a timer, TickControlRepeat steps the value and arms it
// again, DragScrollBarThumb turns pointer positions into values, and ReleasePressedControl clears
// the record before it runs a macro. They share PressedControl, where index -1 means that nothing
// is pressed. The part being held is kept in the object's pressedPart, which PressControl does not
// set, so the caller must. OpenDropDownList fills and places the list and records it in ComboList.
PressedControlRecord PressedControl = {-1, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0};
ComboListRecord ComboList;
CommentWindowRecord CommentWindow;

// ---------------------------------------------------------------------------
// The pressed control
// ---------------------------------------------------------------------------

static DrawingObject* PressedObject()
{
    // The index is looked up on the sheet that is active at the time of the call, so callers check
    // for NULL.
    return GetActiveSheetObject(PressedControl.index);
}

static void StopRepeatTimer()
{
    if (PressedControl.timer && MainChildWindows.main) KillTimer(MainChildWindows.main, PressedControl.timer);
    // Clearing the id matters as well as killing the timer: a tick already queued still arrives,
    // and TickControlRepeat drops it because the ids differ.
    PressedControl.timer = 0;
}

static void StartRepeatTimer(UINT_PTR timer, UINT delay)
{
    PressedControl.timer = timer;
    if (timer && MainChildWindows.main) SetTimer(MainChildWindows.main, timer, delay, NULL);
}

void PressControl(int index, const RECT* rect, UINT_PTR timer, UINT firstDelay)
{
    // A timer left from an earlier press is stopped before its id is overwritten, or it could no
    // longer be found and killed.
    StopRepeatTimer();
    PressedControl.index = index;
    PressedControl.rect = *rect;
    StartRepeatTimer(timer, firstDelay);
}

// The delay of the ticks after the first, in milliseconds.
static UINT RepeatDelay(UINT_PTR timer)
{
    // That is 10 steps a second for a spinner and 20 for scroll bars and list boxes.
    return timer == SPINNER_TIMER ? 100 : 50;
}

void TickControlRepeat(UINT_PTR timer, POINT pointer)
{
    // The timer is killed first and armed again only at the end, so the long first delay gives way
    // to the short one and no new tick falls due while a step is being carried out.
    if (MainChildWindows.main) KillTimer(MainChildWindows.main, timer);
    DrawingObject* object = PressedObject();
    if (!object || PressedControl.timer != timer) return;
    const RECT& rect = PressedControl.rect;
    int part = object->pressedPart;
    if (timer == SPINNER_TIMER && (object->type == OT_SPINNER)) {
        int middle = (rect.top + rect.bottom) / 2;
        RECT half = part == 1 ? RECT{rect.left, rect.top, rect.right, middle}
                              : RECT{rect.left, middle, rect.right, rect.bottom};
        // Outside the held half the value rests, but the timer is still armed below, so stepping
        // resumes when the pointer returns.
        if (PtInRect(&half, pointer)) {
            StepControlValue(PressedControl.index, part == 1 ? object->increment : -(int)object->increment,
                             CONTROL_WRITE_CELL);
        }
    } else if (timer == SCROLL_BAR_TIMER && object->type == OT_SCROLL_BAR) {
        if (PtInRect(&rect, pointer) &&
            StepControlValue(PressedControl.index, GetScrollPartDelta(object, part), CONTROL_WRITE_CELL)) {
            RedrawObject(PressedControl.index);
        }
    } else if (timer == LIST_BOX_TIMER && object->type == OT_LIST_BOX) {
        // A list box keeps scrolling wherever the pointer is, and the linked cell is left alone
        // until an item is chosen.
        if (StepControlValue(PressedControl.index, GetScrollPartDelta(object, part), CONTROL_KEEP_CELL)) {
            RedrawObject(PressedControl.index);
        }
    } else {
        return;
    }
    StartRepeatTimer(timer, RepeatDelay(timer));
}

void DragScrollBarThumb(POINT pointer)
{
    DrawingObject* object = PressedObject();
    if (!object || object->type != OT_SCROLL_BAR || object->pressedPart != 3) return;
    const RECT& pane = PressedControl.dragPane;
    // The pointer is held inside the pane, whose right and bottom edges are exclusive, so a drag
    // beyond the pane acts as one at its border.
    if (pointer.x < pane.left) pointer.x = pane.left;
    if (pointer.x >= pane.right) pointer.x = pane.right - 1;
    if (pointer.y < pane.top) pointer.y = pane.top;
    if (pointer.y >= pane.bottom) pointer.y = pane.bottom - 1;
    ScrollBarOrientation orientation = object->horizontal ? SCROLL_HORIZONTAL : SCROLL_VERTICAL;
    int parts[SCROLL_PART_EDGES];
    ComputeScrollBarParts(&PressedControl.rect, parts, object->minimum, object->maximum, 0, object->value,
                          orientation);
    int thumb = parts[3] - parts[2], room = parts[4] - parts[1] - thumb;
    // Without a thumb or free track there is nothing to drag, and MulDiv below must not divide by
    // 0.
    if (thumb <= 0 || room <= 0) return;
    // grabOffset is the distance from the thumb's start to the point where it was seized, so the
    // thumb does not jump to the pointer.
    int start = (object->horizontal ? pointer.x : pointer.y) - PressedControl.grabOffset;
    if (start < parts[1]) start = parts[1];
    if (start > parts[1] + room) start = parts[1] + room;
    // The reverse of the offset in ComputeScrollBarParts: 75 pixels into a room of 149 with bounds
    // 0 to 100 give 75 * 100 / 149, rounded to 50.
    int value = object->minimum + MulDiv(start - parts[1], object->maximum - object->minimum, room);
    // StepControlValue takes a difference, so the current value is subtracted. The redraw follows
    // only when it reports success.
    if (StepControlValue(PressedControl.index, value - object->value, CONTROL_WRITE_CELL)) {
        RedrawObject(PressedControl.index);
    }
}

void ReleasePressedControl(POINT pointer)
{
    int index = PressedControl.index;
    if (index < 0) return;
    StopRepeatTimer();
    // The rectangle is copied and the record cleared before any macro runs, so code started by the
    // macro finds no control pressed.
    RECT rect = PressedControl.rect;
    PressedControl.index = -1;
    DrawingObject* object = GetActiveSheetObject(index);
    if (!object) return;
    int part = object->pressedPart;
    // The part is cleared before the redraw, which would otherwise paint the control as still
    // pressed.
    object->pressedPart = 0;
    RedrawObject(index);
    switch (object->type) {
    case OT_BUTTON:
        // Letting go outside the button cancels the click.
        if (PtInRect(&rect, pointer)) RunControlMacro(index);
        return;
    case OT_LIST_BOX:
        // Scrolling the list writes nothing; only a chosen item goes to the cell.
        if (part != 6) return;
        // The cell is written first so that the macro finds the new choice in it.
        WriteControlValue(index);
        RunControlMacro(index);
        return;
    case OT_SPINNER:
    case OT_SCROLL_BAR:
        // The steps have already written the cell during the press, so only the macro is left,
        // wherever the pointer is released.
        RunControlMacro(index);
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------------------
// The drop-down list
// ---------------------------------------------------------------------------

void OpenDropDownList(int index, const RECT* rect)
{
    Workbook* book = CurrentWorkbook();
    DrawingObject* object = GetActiveSheetObject(index);
    if (!object) return;
    // Created hidden at a token size, because the real size depends on the font and on the number
    // of items added below.
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, L"ObjectComboList", L"", WS_POPUP, 0, 0, 10, 10,
                                  MainChildWindows.main, NULL, GetModuleHandleW(NULL), NULL);
    if (!window) return;
    SetWindowLongPtrW(window, 0, index);
    // The font is set before the item height is asked for, since the height follows from it.
    SendMessageW(window, WM_SETFONT, (WPARAM)GetFontHandle(object->font), FALSE);
    SheetRange items;
    int count = 0;
    if (object->inputRange && ResolveRangeText(object->inputRange, &items, REF_A1, book->activeSheet)) {
        count = items.range.lastRow - items.range.firstRow + 1;
        for (int row = items.range.firstRow; row <= items.range.lastRow; row++) {
            SheetRange at = {items.sheet, {(uint16_t)row, items.range.firstColumn, (uint16_t)row,
                                           items.range.firstColumn}};
            Cell* cell = FindCellAt(&at);
            WCHAR* text = cell ? GetCellDisplayText(items.sheet, cell) : NULL;
            // An empty cell still adds a blank item, so the position in the list stays equal to
            // the row's distance from the start of the range.
            SendMessageW(window, LB_ADDSTRING, 0, (LPARAM)(text ? text : L""));
            FreeAndNull(&text);
        }
    }
    object->itemCount = (uint16_t)count;
    if (object->selectedItem > 0) {
        // selectedItem counts from 1 and the list from 0, so item 3 is position 2. It is also
        // scrolled to the top.
        SendMessageW(window, LB_SETCURSEL, object->selectedItem - 1, 0);
        SendMessageW(window, LB_SETTOPINDEX, object->selectedItem - 1, 0);
    }
    // Shows at most dropLines items and at least one line: 8 lines allowed and 3 items give 3, and
    // an empty list gives 1.
    int lines = object->dropLines < count ? object->dropLines : count;
    if (lines < 1) lines = 1;
    int itemHeight = (int)SendMessageW(window, LB_GETITEMHEIGHT, 0, 0);
    int width = rect->right - rect->left;
    if (width < 15 * GridMetrics.charWidth) width = 15 * GridMetrics.charWidth;
    // 8 lines of 16 pixels and a border of 1 make 130.
    int height = lines * itemHeight + 2 * GetSystemMetrics(SM_CYBORDER);
    POINT below = {rect->left, rect->bottom}, above = {rect->left, rect->top};
    if (MainChildWindows.main) {
        ClientToScreen(MainChildWindows.main, &below);
        ClientToScreen(MainChildWindows.main, &above);
    }
    // The list opens under the control unless its bottom would pass the end of the screen; then
    // its lower edge meets the control's top.
    POINT at = below.y + height <= GetSystemMetrics(SM_CYSCREEN) ? below : POINT{above.x, above.y - height};
    // SWP_NOACTIVATE shows the list without taking the activation from the main window.
    SetWindowPos(window, HWND_TOP, at.x, at.y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ComboList.window = window;
    ComboList.sheet = book->activeSheet;
    ComboList.workbook = OpenWorkbooks.current;
    // PaintDropDown draws the arrow pressed for any part other than 0, so the redraw shows it held
    // down.
    object->pressedPart = 1;
    RedrawObject(index);
}

// ---------------------------------------------------------------------------
// The comment editor
// ---------------------------------------------------------------------------

// The editor stores and closes exactly as when its edit child loses the focus,
// without a focus change racing the destruction of the child.
void CloseCommentEditor()
{
    HWND child = CommentWindow.child;
    if (!child || !CommentWindow.editProc) return;
    // Sent rather than posted, so the parent has handled the notification by the time this
    // returns.
    SendMessageW(GetParent(child), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(child), EN_KILLFOCUS), (LPARAM)child);
}
