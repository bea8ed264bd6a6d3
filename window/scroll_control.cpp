// The program's own scroll bar: a child window that draws itself like a
// system scroll bar and reports to its parent with WM_VSCROLL or WM_HSCROLL
// and the system's codes, so a parent handles it as a standard scroll-bar
// control. ScrollControlWndProc. The stored position changes only through
// SBM_SETSCROLLINFO: the parent decides where the thumb rests.
#include "window/view_layout.h"
#include "objects/controls.h"

// The seven 32-bit window extra values.
enum ScrollControlValue {
    SCROLL_MINIMUM = 0,
    SCROLL_MAXIMUM = 1,
    // A page of 0 asks for no proportional thumb: DragScrollThumb then takes the system's thumb
    // size.
    SCROLL_PAGE = 2,
    SCROLL_POSITION = 3,
    SCROLL_TRACK_POSITION = 4,  // the position shown while the thumb is dragged
    SCROLL_PRESSED = 5,         // ScrollPart in the low 16 bits, SCROLL_POINTER_OVER
    SCROLL_GRAB_OFFSET = 6,     // from the thumb's start to where it was grabbed
    // Seven values of 4 bytes, so the window class has to reserve at least 28 extra bytes.
    SCROLL_VALUE_COUNT = 7,
};
// The parts along the bar; the first arrow is the top or left one.
enum ScrollPart {
    // Part n lies between edges n - 1 and n of the computed parts array: the thumb, 3, runs from
    // parts[2] to parts[3]. The numbers therefore have to keep their order along the bar.
    PART_NONE = 0, PART_FIRST_ARROW = 1, PART_TRACK_BEFORE = 2, PART_THUMB = 3, PART_TRACK_AFTER = 4,
    PART_SECOND_ARROW = 5,
};
// SCROLL_POINTER_OVER sits just above the low 16 bits, so it shares one stored value with the part
// number. The two delays are milliseconds: half a second before a held press repeats, then 50
// between repeats.
enum { SCROLL_POINTER_OVER = 0x10000, SCROLL_REPEAT_TIMER = 1, SCROLL_FIRST_DELAY = 500, SCROLL_REPEAT_DELAY = 50 };

// The slot number times 4 is the byte offset in the window's extra memory; SCROLL_GRAB_OFFSET, for
// example, is at 24.
static int GetScrollValue(HWND window, ScrollControlValue which)
{
    return (int)GetWindowLongW(window, which * 4);
}

static void SetScrollValue(HWND window, ScrollControlValue which, int value)
{
    SetWindowLongW(window, which * 4, (LONG)value);
}

static int IsVerticalScroll(HWND window)
{
    // SBS_HORZ is 0 and cannot be tested for, so a control without SBS_VERT counts as horizontal.
    return (GetWindowLongW(window, GWL_STYLE) & SBS_VERT) != 0;
}

static ScrollBarOrientation ScrollOrientation(HWND window)
{
    return IsVerticalScroll(window) ? SCROLL_VERTICAL : SCROLL_HORIZONTAL;
}

// The edges come from the stored position, not the tracked one, so in a drag they show where the
// parent last put the thumb.
static void ComputeScrollControlParts(HWND window, int parts[SCROLL_PART_EDGES])
{
    RECT client;
    GetClientRect(window, &client);
    ComputeScrollBarParts(&client, parts, GetScrollValue(window, SCROLL_MINIMUM), GetScrollValue(window, SCROLL_MAXIMUM),
                          GetScrollValue(window, SCROLL_PAGE), GetScrollValue(window, SCROLL_POSITION),
                          ScrollOrientation(window));
}

// The coordinate along the bar's axis of a client point.
static int AxisCoordinate(HWND window, POINT point)
{
    return IsVerticalScroll(window) ? point.y : point.x;
}

static POINT PointFromLParam(LPARAM lParam)
{
    // The casts to short keep the sign: with the mouse captured, a pointer left of or above the
    // control has negative coordinates, and -1 would otherwise read as 65535.
    return {(short)LOWORD(lParam), (short)HIWORD(lParam)};
}

// The pointer's current position in the control's client coordinates.
static POINT PointerInClient(HWND window)
{
    POINT point = {0, 0};
    GetCursorPos(&point);
    ScreenToClient(window, &point);
    return point;
}

// The message has room for only 16 bits of the position: 70000 arrives as 4464. A parent with
// longer ranges gets the full value through SBM_GETSCROLLINFO. The send is synchronous, so the
// parent may already have set a new position when this returns.
static void NotifyScrollParent(HWND window, int code, int position)
{
    UINT message = IsVerticalScroll(window) ? WM_VSCROLL : WM_HSCROLL;
    SendMessageW(GetParent(window), message, MAKEWPARAM(code, (WORD)position), (LPARAM)window);
}

// The code a press of the part sends: line, page, and the thumb's track.
static int PartCode(int part)
{
    switch (part) {
    // The line and page codes have the same values as their left and right counterparts, so one
    // mapping serves both directions.
    case PART_FIRST_ARROW: return SB_LINEUP;
    case PART_TRACK_BEFORE: return SB_PAGEUP;
    case PART_TRACK_AFTER: return SB_PAGEDOWN;
    case PART_SECOND_ARROW: return SB_LINEDOWN;
    default: return SB_THUMBTRACK;
    }
}

// The stretch of the bar that a part covers, across the bar's full width.
static RECT PartRect(HWND window, const int parts[SCROLL_PART_EDGES], int part)
{
    RECT client;
    GetClientRect(window, &client);
    // Indexed by ScrollPart; the row for PART_NONE names the same edge twice and gives an empty
    // rectangle.
    static const int edges[][2] = {{0, 0}, {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}};
    int from = parts[edges[part][0]], to = parts[edges[part][1]];
    if (IsVerticalScroll(window)) return {client.left, from, client.right, to};
    return {from, client.top, to, client.bottom};
}

// Ends any press: no timer, no pressed part, no capture. The whole bar is repainted because a
// dragged thumb has to return to the stored position and a pressed arrow has to come up.
static void ResetScrollControl(HWND window)
{
    KillTimer(window, SCROLL_REPEAT_TIMER);
    SetScrollValue(window, SCROLL_PRESSED, PART_NONE);
    if (GetCapture() == window) ReleaseCapture();
    InvalidateRect(window, NULL, FALSE);
}

static LRESULT ScrollOnCreate(HWND window, WPARAM, LPARAM)
{
    for (int i = 0; i < SCROLL_VALUE_COUNT; i++) SetScrollValue(window, (ScrollControlValue)i, 0);
    return 0;
}

// Only the fields named in fMask change; the rest keep their values. The result is 0 and not the
// scroll position, so a caller has to ask for that with SBM_GETSCROLLINFO.
static LRESULT ScrollOnSetScrollInfo(HWND window, WPARAM redraw, LPARAM lParam)
{
    const SCROLLINFO* info = (const SCROLLINFO*)lParam;
    if (!info) return 0;
    if (info->fMask & SIF_RANGE) {
        SetScrollValue(window, SCROLL_MINIMUM, info->nMin);
        SetScrollValue(window, SCROLL_MAXIMUM, info->nMax);
    }
    if (info->fMask & SIF_PAGE) SetScrollValue(window, SCROLL_PAGE, (int)info->nPage);
    if (info->fMask & SIF_POS) SetScrollValue(window, SCROLL_POSITION, info->nPos);
    if (redraw) InvalidateRect(window, NULL, FALSE);
    return 0;
}

static LRESULT ScrollOnGetScrollInfo(HWND window, WPARAM, LPARAM lParam)
{
    SCROLLINFO* info = (SCROLLINFO*)lParam;
    if (!info) return 0;
    if (info->fMask & SIF_RANGE) {
        info->nMin = GetScrollValue(window, SCROLL_MINIMUM);
        info->nMax = GetScrollValue(window, SCROLL_MAXIMUM);
    }
    if (info->fMask & SIF_PAGE) info->nPage = (UINT)GetScrollValue(window, SCROLL_PAGE);
    if (info->fMask & SIF_POS) info->nPos = GetScrollValue(window, SCROLL_POSITION);
    // Outside a drag this is still the value the last drag left, as a reset does not clear it.
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = GetScrollValue(window, SCROLL_TRACK_POSITION);
    return 0;
}

static LRESULT ScrollOnEnable(HWND window, WPARAM, LPARAM)
{
    // Whether the thumb is drawn depends on the enabled state, so a change of it needs a repaint.
    InvalidateRect(window, NULL, FALSE);
    return 0;
}

static LRESULT ScrollOnPaint(HWND window, WPARAM, LPARAM)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    int pressed = GetScrollValue(window, SCROLL_PRESSED);
    int part = pressed & 0xFFFF;
    // Only an arrow with the pointer still on it is drawn pressed: 0x10001 shows the first arrow
    // down, 0x00001 shows it up although the button is held.
    int shown = (part == PART_FIRST_ARROW || part == PART_SECOND_ARROW) && (pressed & SCROLL_POINTER_OVER) ? part : 0;
    // A disabled control shows its arrows and an empty track.
    PaintScrollBar(dc, &client, GetScrollValue(window, SCROLL_MINIMUM), GetScrollValue(window, SCROLL_MAXIMUM),
                   GetScrollValue(window, SCROLL_PAGE), GetScrollValue(window, SCROLL_POSITION),
                   ScrollOrientation(window), IsWindowEnabled(window) ? THUMB_SHOWN : THUMB_HIDDEN, shown);
    EndPaint(window, &paint);
    return 0;
}

static void PressScrollArrow(HWND window, const int parts[SCROLL_PART_EDGES], int part)
{
    // The press is recorded before the parent is told, so whatever the parent triggers while
    // handling the message already finds the arrow pressed.
    SetScrollValue(window, SCROLL_PRESSED, part | SCROLL_POINTER_OVER);
    NotifyScrollParent(window, PartCode(part), 0);
    RECT arrow = PartRect(window, parts, part);
    InvalidateRect(window, &arrow, FALSE);
}

// Compares the click with the edges in order along the bar. Arrows and track send their code at
// once and fall through to the repeat timer; the thumb and a track without a thumb return early,
// as neither repeats.
static LRESULT ScrollOnLButtonDown(HWND window, WPARAM, LPARAM lParam)
{
    int parts[SCROLL_PART_EDGES];
    ComputeScrollControlParts(window, parts);
    int t = AxisCoordinate(window, PointFromLParam(lParam));
    if (t < parts[1]) {
        PressScrollArrow(window, parts, PART_FIRST_ARROW);
    } else if (t < parts[2]) {
        SetScrollValue(window, SCROLL_PRESSED, PART_TRACK_BEFORE);
        NotifyScrollParent(window, SB_PAGEUP, 0);
    } else if (t < parts[3]) {
        int position = GetScrollValue(window, SCROLL_POSITION);
        SetScrollValue(window, SCROLL_PRESSED, PART_THUMB);
        // Keeps the thumb from jumping under the pointer: grabbed at 46 with its start at 40 the
        // offset is 6, and a pointer at 90 then puts the start at 84.
        SetScrollValue(window, SCROLL_GRAB_OFFSET, t - parts[2]);
        SetScrollValue(window, SCROLL_TRACK_POSITION, position);
        NotifyScrollParent(window, SB_THUMBTRACK, position);
        SetCapture(window);
        return 0;
    } else if (t < parts[4]) {
        // With no thumb there is nothing to page. The part stays PART_NONE, and the capture is
        // given back when the button comes up.
        if (!ScrollBarHasThumb(parts)) {
            SetCapture(window);
            return 0;
        }
        SetScrollValue(window, SCROLL_PRESSED, PART_TRACK_AFTER);
        NotifyScrollParent(window, SB_PAGEDOWN, 0);
    } else {
        PressScrollArrow(window, parts, PART_SECOND_ARROW);
    }
    SetTimer(window, SCROLL_REPEAT_TIMER, SCROLL_FIRST_DELAY, NULL);
    SetCapture(window);
    return 0;
}

static LRESULT ScrollOnTimer(HWND window, WPARAM, LPARAM)
{
    // The timer is stopped while the parent works and set again at the end, so a slow parent does
    // not get repeats piling up. This also replaces the long first delay with the short one.
    KillTimer(window, SCROLL_REPEAT_TIMER);
    int parts[SCROLL_PART_EDGES];
    ComputeScrollControlParts(window, parts);
    int pressed = GetScrollValue(window, SCROLL_PRESSED);
    int part = pressed & 0xFFFF;
    // A tick can still arrive after the press has ended: KillTimer leaves posted WM_TIMER messages
    // in the queue, and the button may come up while the parent handles a notification, before the
    // timer is set again below.
    if (part == PART_NONE) {
        ResetScrollControl(window);
        return 0;
    }
    int t = AxisCoordinate(window, PointerInClient(window));
    if (part == PART_FIRST_ARROW || part == PART_SECOND_ARROW) {
        if (pressed & SCROLL_POINTER_OVER) NotifyScrollParent(window, PartCode(part), 0);
    } else if (part == PART_TRACK_BEFORE) {
        // The edges are worked out afresh at each tick, so paging pauses once the thumb has
        // reached the pointer. The timer keeps running, and paging resumes if the pointer moves
        // further along.
        if (t >= parts[1] && t < parts[2]) NotifyScrollParent(window, SB_PAGEUP, 0);
    } else if (part == PART_TRACK_AFTER) {
        if (t >= parts[3] && t < parts[4]) NotifyScrollParent(window, SB_PAGEDOWN, 0);
    }
    SetTimer(window, SCROLL_REPEAT_TIMER, SCROLL_REPEAT_DELAY, NULL);
    return 0;
}

// The position of a thumb dragged to start at the pointer less the grab
// offset, repainted there at once; the parent hears of each new position.
static void DragScrollThumb(HWND window, POINT point)
{
    int vertical = IsVerticalScroll(window);
    RECT client;
    GetClientRect(window, &client);
    int minimum = GetScrollValue(window, SCROLL_MINIMUM), maximum = GetScrollValue(window, SCROLL_MAXIMUM);
    int page = GetScrollValue(window, SCROLL_PAGE);
    int a = GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL);
    int length = vertical ? client.bottom - client.top : client.right - client.left;
    int thumb = GetSystemMetrics(vertical ? SM_CYVTHUMB : SM_CXHTHUMB);
    if (page != 0) {
        // The thumb takes the page's share of the track: for a bar of 200 with arrows of 17, range
        // 0 to 99 and page 10, it is 166 x 10 / 100, rounded to 17. An empty range skips the
        // division and gets the minimum of 5.
        thumb = maximum >= minimum ? MulDiv(length - 2 * a, page, maximum - minimum + 1) : 0;
        if (thumb < 5) thumb = 5;
    }
    int start = AxisCoordinate(window, point) - GetScrollValue(window, SCROLL_GRAB_OFFSET);
    // The lower limit is applied last, so on a bar too short for its thumb the start rests against
    // the first arrow.
    if (start > length - a - thumb) start = length - a - thumb;
    if (start < a) start = a;
    // A track no longer than the thumb leaves nowhere to drag: the minimum.
    int travel = length - 2 * a - thumb;
    int position = minimum;
    if (travel > 0) {
        // The furthest position is maximum - page + 1, where the last page just shows. With the
        // numbers above the travel is 149 and the factor 90: a start of 17 gives 0, 92 gives 45
        // and 166 gives 90. A page of 0 counts as 1, so the maximum itself can be reached.
        position = minimum + MulDiv(start - a, maximum - (page > 1 ? page : 1) - minimum + 1, travel);
        if (position > maximum) position = maximum;
        if (position < minimum) position = minimum;
    }
    int parts[SCROLL_PART_EDGES];
    ComputeScrollControlParts(window, parts);
    int origin = vertical ? client.top : client.left;
    // Only the thumb's edges are replaced. It is painted directly because WM_PAINT would draw it
    // at the stored position, which a drag leaves alone.
    parts[2] = origin + start;
    parts[3] = origin + start + thumb;
    HDC dc = GetDC(window);
    PaintScrollTrack(dc, ScrollOrientation(window), parts, &client);
    ReleaseDC(window, dc);
    if (position != GetScrollValue(window, SCROLL_TRACK_POSITION)) {
        // Stored before the parent is told, so a parent that asks for SIF_TRACKPOS while handling
        // the message gets the new position.
        SetScrollValue(window, SCROLL_TRACK_POSITION, position);
        NotifyScrollParent(window, SB_THUMBTRACK, position);
    }
}

static LRESULT ScrollOnMouseMove(HWND window, WPARAM wParam, LPARAM lParam)
{
    int pressed = GetScrollValue(window, SCROLL_PRESSED);
    int part = pressed & 0xFFFF;
    POINT point = PointFromLParam(lParam);
    if (part == PART_FIRST_ARROW || part == PART_SECOND_ARROW) {
        int parts[SCROLL_PART_EDGES];
        ComputeScrollControlParts(window, parts);
        RECT arrow = PartRect(window, parts, part);
        // Leaving a held arrow lets it up and silences the repeats, but the timer runs on, so
        // coming back resumes scrolling. Repainting only on a change avoids redrawing at every
        // move.
        int over = PtInRect(&arrow, point) ? SCROLL_POINTER_OVER : 0;
        if (over != (pressed & SCROLL_POINTER_OVER)) {
            SetScrollValue(window, SCROLL_PRESSED, part | over);
            InvalidateRect(window, &arrow, FALSE);
        }
    } else if (part == PART_THUMB) {
        // The button can come up without this window hearing of it, for instance after losing the
        // capture. The drag then ends without SB_THUMBPOSITION.
        if (!(wParam & MK_LBUTTON)) ResetScrollControl(window);
        else DragScrollThumb(window, point);
    }
    return 0;
}

static LRESULT ScrollOnLButtonUp(HWND window, WPARAM, LPARAM)
{
    KillTimer(window, SCROLL_REPEAT_TIMER);
    if ((GetScrollValue(window, SCROLL_PRESSED) & 0xFFFF) == PART_THUMB) {
        // Sent before the reset, so that a parent which stores the new position does it before the
        // bar is repainted; if it stores nothing, the thumb goes back to where it was.
        NotifyScrollParent(window, SB_THUMBPOSITION, GetScrollValue(window, SCROLL_TRACK_POSITION));
    }
    ResetScrollControl(window);
    return 0;
}

typedef LRESULT (*ScrollControlHandler)(HWND window, WPARAM wParam, LPARAM lParam);
struct ScrollControlMessage {
    UINT message;
    ScrollControlHandler handler;
};
// clang-format off
static const ScrollControlMessage ScrollControlMessages[] = {
    // message,             handler
    {WM_CREATE,             ScrollOnCreate},
    {SBM_SETSCROLLINFO,     ScrollOnSetScrollInfo},
    {SBM_GETSCROLLINFO,     ScrollOnGetScrollInfo},
    {WM_ENABLE,             ScrollOnEnable},
    {WM_PAINT,              ScrollOnPaint},
    {WM_LBUTTONDOWN,        ScrollOnLButtonDown},
    {WM_MOUSEMOVE,          ScrollOnMouseMove},
    {WM_LBUTTONUP,          ScrollOnLButtonUp},
    {WM_TIMER,              ScrollOnTimer},
};
// clang-format on

LRESULT CALLBACK ScrollControlWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The first matching row handles the message and its result is final; a message without a row
    // gets the default handling.
    for (const ScrollControlMessage& row : ScrollControlMessages) {
        if (row.message == message) return row.handler(window, wParam, lParam);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
