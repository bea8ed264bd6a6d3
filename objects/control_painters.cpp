// The painters of the form controls, of the autofilter and validation drop
// arrows and of the validation prompt box, with the building blocks (button
// face, arrow button, scroll bar and its part arithmetic) that the control
// behaviour shares. Every GDI object made here is deleted before returning.
#include "objects/controls.h"
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/recalculation.h"
#include "workbook/drawing_objects.h"
#include "workbook/screen_invalidation.h"

#include <string.h>

// Draws worksheet controls with GDI calls on a device context and in a rectangle that the caller
// supplies. Painters that take an index look the object up on the active sheet and return without
// drawing when there is none. Larger pictures are built from smaller ones: a scroll bar turns its
// bounds and position into six edges, which then place its buttons, track and thumb. The painters
// select no font themselves, so the caller selects it first. Painting mostly leaves the object
// unchanged, but PaintListBox also refreshes its item count and scroll limit.
static int HasText(const WCHAR* text)
{
    return text && text[0];
}

// The height of "1" in the font the device context holds.
static int DigitHeight(HDC dc)
{
    // The zero start makes a failed measurement give a height of 0, which PaintListBox tests
    // before it lays out lines.
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc, L"1", 1, &size);
    return size.cy;
}

// The GDI state a painter changes, taken back by RestorePaintState.
struct PaintState {
    // Borrowed handles of the objects selected earlier, kept only to be selected again and not
    // deleted here.
    HGDIOBJ pen, brush;
    COLORREF textColour;
    int backgroundMode;
};

static PaintState SavePaintState(HDC dc)
{
    PaintState state;
    state.pen = GetCurrentObject(dc, OBJ_PEN);
    state.brush = GetCurrentObject(dc, OBJ_BRUSH);
    state.textColour = GetTextColor(dc);
    state.backgroundMode = GetBkMode(dc);
    return state;
}

// Selecting the old pen and brush also takes the painter's own out of the device context, which
// has to happen before DeleteObject is called on them.
static void RestorePaintState(HDC dc, const PaintState* state)
{
    SelectObject(dc, state->pen);
    SelectObject(dc, state->brush);
    SetTextColor(dc, state->textColour);
    SetBkMode(dc, state->backgroundMode);
}

// Leaves the black pen and the hollow brush selected, so the caller saves the paint state before
// the call and restores it later. The interior stays untouched and is filled separately.
static void FrameHollow(HDC dc, const RECT* rect)
{
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
}

// The display text of the cell at the row and column of the range's sheet, or
// NULL when there is no cell; the caller frees it.
static WCHAR* RangeCellText(const SheetRange* range, int row)
{
    // A range of one cell in the first column, so further columns of a wider input range are
    // ignored.
    SheetRange at = {range->sheet, {(uint16_t)row, range->range.firstColumn, (uint16_t)row, range->range.firstColumn}};
    Cell* cell = FindCellAt(&at);
    return cell ? GetCellDisplayText(range->sheet, cell) : NULL;
}

// 1 and the range of the control's input range (the active sheet where it names none).
static int ResolveInputRange(const DrawingObject* object, SheetRange* out)
{
    // An object without an input range is refused before anything is resolved. Callers test the
    // result before they read the range.
    return HasText(object->inputRange) && ResolveRangeText(object->inputRange, out, REF_A1, GetActiveSheetIndex());
}

// ---------------------------------------------------------------------------
// Building blocks
// ---------------------------------------------------------------------------

void PaintPromptBox(HDC dc, const RECT* rect, const WCHAR* text, PromptFillFlag fill)
{
    PaintState state = SavePaintState(dc);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    // Rectangle fills its interior with the selected brush, so the hollow brush leaves what lies
    // beneath the box visible.
    SelectObject(dc, GetStockObject(fill == PROMPT_FILLED ? WHITE_BRUSH : NULL_BRUSH));
    Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
    DrawObjectText(dc, text, rect);
    RestorePaintState(dc, &state);
}

// A pressed face is flat, light grey inside a grey border; a raised one gets its edge and, through
// BF_MIDDLE, its interior from DrawEdge. Both cover the whole rectangle, so an arrow or caption
// has to be drawn after the face.
void PaintButtonFace(HDC dc, const RECT* rect, ButtonPressFlag pressed)
{
    if (pressed == BUTTON_PRESSED) {
        PaintState state = SavePaintState(dc);
        SelectObject(dc, GetSharedDrawingTools()->greyPen);
        SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
        Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
        RestorePaintState(dc, &state);
        return;
    }
    RECT face = *rect;
    DrawEdge(dc, &face, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

// The three corners of the triangle of an arrow button.
static void ComputeArrowTriangle(const RECT* rect, ArrowDirection direction, POINT out[3])
{
    // A down arrow in a 16 by 16 square at the origin has x0 = 18 / 4 = 4, x1 = 40 / 4 = 10, base
    // = 16 - 9 - 1 = 6 and apex = 16 - 6 - 1 = 9, which gives the corners (4,6), (10,6) and (7,9).
    int w = rect->right - rect->left, h = rect->bottom - rect->top;
    if (direction == ARROW_UP || direction == ARROW_DOWN) {
        int x0 = rect->left + (w + 2) / 4, x1 = rect->left + (3 * w - 8) / 4;
        // Down mirrors up by measuring from the bottom edge. The extra 1 is taken off because the
        // bottom coordinate lies just outside the rectangle.
        int base = direction == ARROW_UP ? rect->top + (2 * h - 5) / 3 : rect->bottom - (2 * h - 5) / 3 - 1;
        int apex = direction == ARROW_UP ? rect->top + (h + 2) / 3 : rect->bottom - (h + 2) / 3 - 1;
        out[0] = {x0, base};
        out[1] = {x1, base};
        out[2] = {(x0 + x1) / 2, apex};
    } else {
        // The same arithmetic with the axes exchanged: the height sets the length of the base and
        // the width sets the depth of the arrow.
        int y0 = rect->top + (h + 2) / 4, y1 = rect->top + (3 * h - 8) / 4;
        int base = direction == ARROW_LEFT ? rect->left + (2 * w - 5) / 3 : rect->right - (2 * w - 5) / 3 - 1;
        int apex = direction == ARROW_LEFT ? rect->left + (w + 2) / 3 : rect->right - (w + 2) / 3 - 1;
        out[0] = {base, y0};
        out[1] = {base, y1};
        out[2] = {apex, (y0 + y1) / 2};
    }
}

static void FillTriangle(HDC dc, const RECT* rect, ArrowDirection direction, ButtonPressFlag pressed, HPEN pen,
                         HBRUSH brush)
{
    POINT points[3];
    ComputeArrowTriangle(rect, direction, points);
    if (pressed == BUTTON_PRESSED) {
        // The arrow moves one pixel right and down with a pressed face, as the caption does in
        // PaintButton.
        for (POINT& p : points) {
            p.x++;
            p.y++;
        }
    }
    PaintState state = SavePaintState(dc);
    SelectObject(dc, pen);
    SelectObject(dc, brush);
    Polygon(dc, points, 3);
    RestorePaintState(dc, &state);
}

void PaintArrowButton(HDC dc, const RECT* rect, ArrowDirection direction, ButtonPressFlag pressed)
{
    PaintButtonFace(dc, rect, pressed);
    FillTriangle(dc, rect, direction, pressed, (HPEN)GetStockObject(BLACK_PEN), (HBRUSH)GetStockObject(BLACK_BRUSH));
}

void PaintDropArrow(HDC dc, const RECT* rect, ButtonPressFlag pressed, ArrowColourFlag colour)
{
    // A rectangle without width gets nothing, and one narrower than 5 pixels gets the bare face,
    // since the triangle arithmetic needs some room.
    if (rect->right <= rect->left) return;
    PaintButtonFace(dc, rect, pressed);
    if (rect->right - rect->left < 5) return;
    const SharedDrawingToolSet* tools = GetSharedDrawingTools();
    // Blue needs both tools. If either is missing the arrow falls back to black for outline and
    // filling alike, so the two colours are not mixed.
    int blue = colour == ARROW_BLUE && tools->bluePen && tools->blueBrush;
    FillTriangle(dc, rect, ARROW_DOWN, pressed, blue ? tools->bluePen : (HPEN)GetStockObject(BLACK_PEN),
                 blue ? tools->blueBrush : (HBRUSH)GetStockObject(BLACK_BRUSH));
}

// Fills out with six ascending edges along the bar: start, end of the first button, start and end
// of the thumb, start of the second button, end. Part n lies between out[n - 1] and out[n], so 1
// and 5 are the buttons and 3 is the thumb. Equal edges 2 and 3 mean that there is no thumb.
void ComputeScrollBarParts(const RECT* rect, int out[SCROLL_PART_EDGES], int minimum, int maximum, int page,
                           int position, ScrollBarOrientation orientation)
{
    int vertical = orientation == SCROLL_VERTICAL;
    int a = GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL);
    int length = vertical ? rect->bottom - rect->top : rect->right - rect->left;
    out[0] = 0;
    out[5] = length;
    if (2 * a < length) {
        out[1] = a;
        out[4] = length - a;
        // Edges 2 and 3 start out collapsed at the first button, which is the state without a
        // thumb. They move only if a thumb fits the track.
        out[2] = out[3] = out[1];
        int track = out[4] - out[1];
        // Equal (or crossed) bounds leave nothing to scroll: no thumb, and no
        // division by a span of nothing.
        if (maximum > minimum) {
            // With a page the thumb takes the page's share of the track: a track of 166, bounds 0
            // to 100 and page 10 give 166 * 10 / 101, rounded to 16. Without a page it has the
            // system's thumb size.
            int thumb = page ? MulDiv(track, page, maximum - minimum + 1)
                             : GetSystemMetrics(vertical ? SM_CYVTHUMB : SM_CXHTHUMB);
            // A proportional thumb keeps at least 5 pixels, so a small page in a long range still
            // leaves something to grab.
            if (page && thumb < 5) thumb = 5;
            // The span is the number of steps from the first to the last position. Bounds 0 to 100
            // give 100 without a page, and 91 with page 10, because the last page then starts at
            // 91.
            int span = maximum - (page ? page : 1) - minimum + 1;
            if (thumb < track && span > 0) {
                // With a track of 166, a thumb of 17 and a span of 100, position 50 gives 149 * 50
                // / 100, which MulDiv rounds to 75.
                int offset = MulDiv(track - thumb, position - minimum, span);
                // A position outside the bounds would push the thumb over a button, so the offset
                // is held between 0 and the free length of the track.
                if (offset < 0) offset = 0;
                if (offset > track - thumb) offset = track - thumb;
                out[2] = out[1] + offset;
                out[3] = out[2] + thumb;
            }
        }
    } else {
        // A bar too short for two full buttons is split in the middle: a length of 30 gives two
        // buttons of 15 and neither track nor thumb.
        out[1] = out[2] = out[3] = out[4] = length / 2;
    }
    // Up to here the edges count from 0. Adding the origin makes them coordinates of the device
    // context, which ScrollBarSlice and the thumb drag rely on.
    int origin = vertical ? rect->top : rect->left;
    for (int i = 0; i < SCROLL_PART_EDGES; i++) out[i] += origin;
}

// The part of the bar from edge `from` to edge `to` of its length.
static RECT ScrollBarSlice(const RECT* rect, int from, int to, int vertical)
{
    return vertical ? RECT{rect->left, from, rect->right, to} : RECT{from, rect->top, to, rect->bottom};
}

static void FillTrack(HDC dc, const RECT* rect)
{
    // An empty slice is normal: the one before the thumb has no length while the position is at
    // the minimum.
    if (rect->right <= rect->left || rect->bottom <= rect->top) return;
    HBRUSH brush = GetSharedDrawingTools()->trackBrush;
    FillRect(dc, rect, brush ? brush : (HBRUSH)GetStockObject(LTGRAY_BRUSH));
}

// Paints only what lies between the buttons. The parts must come from ComputeScrollBarParts for
// the same rectangle and orientation, since they are used as finished coordinates.
void PaintScrollTrack(HDC dc, ScrollBarOrientation orientation, const int parts[SCROLL_PART_EDGES], const RECT* rect)
{
    int vertical = orientation == SCROLL_VERTICAL;
    RECT before = ScrollBarSlice(rect, parts[1], parts[2], vertical);
    RECT knob = ScrollBarSlice(rect, parts[2], parts[3], vertical);
    RECT after = ScrollBarSlice(rect, parts[3], parts[4], vertical);
    FillTrack(dc, &before);
    DrawEdge(dc, &knob, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    FillTrack(dc, &after);
}

void PaintScrollBar(HDC dc, const RECT* rect, int minimum, int maximum, int page, int position,
                    ScrollBarOrientation orientation, ThumbShowFlag thumb, int pressedPart)
{
    int vertical = orientation == SCROLL_VERTICAL;
    int parts[SCROLL_PART_EDGES];
    ComputeScrollBarParts(rect, parts, minimum, maximum, page, position, orientation);
    RECT first = ScrollBarSlice(rect, parts[0], parts[1], vertical);
    PaintArrowButton(dc, &first, vertical ? ARROW_UP : ARROW_LEFT, pressedPart == 1 ? BUTTON_PRESSED : BUTTON_RAISED);
    // Without a thumb the track is filled in one piece, and both buttons are drawn in either case.
    if (ScrollBarHasThumb(parts) && thumb == THUMB_SHOWN) {
        PaintScrollTrack(dc, orientation, parts, rect);
    } else {
        RECT track = ScrollBarSlice(rect, parts[1], parts[4], vertical);
        FillTrack(dc, &track);
    }
    RECT second = ScrollBarSlice(rect, parts[4], parts[5], vertical);
    PaintArrowButton(dc, &second, vertical ? ARROW_DOWN : ARROW_RIGHT,
                     pressedPart == 5 ? BUTTON_PRESSED : BUTTON_RAISED);
}

// ---------------------------------------------------------------------------
// Controls
// ---------------------------------------------------------------------------

void PaintButton(int index, HDC dc, const RECT* rect)
{
    const DrawingObject* object = GetActiveSheetObject(index);
    if (!object || rect->right <= rect->left) return;
    // A push button has no separate parts, so any part other than 0 counts as pressed.
    ButtonPressFlag pressed = object->pressedPart != 0 ? BUTTON_PRESSED : BUTTON_RAISED;
    PaintButtonFace(dc, rect, pressed);
    if (!HasText(object->text)) return;
    RECT inner = *rect;
    InflateRect(&inner, -3, -3);
    if (pressed == BUTTON_PRESSED) OffsetRect(&inner, 1, 1);
    int length = (int)wcslen(object->text), width = inner.right - inner.left;
    int lines = 0, widest = 0;
    // The first pass only measures. Its height is needed to centre the wrapped text: an inner
    // rectangle from 3 to 21 and a height of 12 start the drawing pass at 6.
    int height = DrawWrappedText(dc, object->text, length, width, WRAP_MEASURE, 0, 2, inner.left, NULL, &lines, 0,
                                 WRAP_NO_JUSTIFY, &widest);
    PaintState state = SavePaintState(dc);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    DrawWrappedText(dc, object->text, length, width, WRAP_DRAW, (inner.top + inner.bottom - height) / 2, 2,
                    inner.left, &inner, &lines, 0, WRAP_NO_JUSTIFY, &widest);
    RestorePaintState(dc, &state);
}

void PaintLabel(int index, HDC dc, const RECT* rect)
{
    const DrawingObject* object = GetActiveSheetObject(index);
    if (!object || !HasText(object->text)) return;
    // No background is filled here, and the transparent mode lets whatever lies under the label
    // show between the letters.
    PaintState state = SavePaintState(dc);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    int lines = 0, widest = 0;
    DrawWrappedText(dc, object->text, (int)wcslen(object->text), rect->right - rect->left, WRAP_DRAW, rect->top, 0,
                    rect->left, rect, &lines, 0, WRAP_NO_JUSTIFY, &widest);
    RestorePaintState(dc, &state);
}

void PaintGroupBox(int index, HDC dc, const RECT* rect)
{
    const DrawingObject* object = GetActiveSheetObject(index);
    if (!object) return;
    int h = DigitHeight(dc);
    // The top line of the frame runs through the middle of the caption's height, so the box begins
    // half a digit below the rectangle's top.
    int middle = rect->top + h / 2;
    PaintState state = SavePaintState(dc);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    if (!HasText(object->text)) {
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, rect->left, middle, rect->right, rect->bottom);
        RestorePaintState(dc, &state);
        return;
    }
    int length = (int)wcslen(object->text);
    SIZE caption = {0, 0};
    GetTextExtentPoint32W(dc, object->text, length, &caption);
    // The frame is left open from 4 pixels inside the left edge to this point. A caption 40 wide
    // in a box starting at 0 ends the gap at 48; in a box 40 wide the cap brings it back to 34.
    int lineEnd = rect->left + caption.cx + 8;
    if (lineEnd > rect->right - 6) lineEnd = rect->right - 6;
    POINT frame[6] = {
        {rect->left + 4, middle}, {rect->left, middle}, {rect->left, rect->bottom - 1},
        {rect->right - 1, rect->bottom - 1}, {rect->right - 1, middle}, {lineEnd, middle},
    };
    Polyline(dc, frame, 6);
    RECT clip = {rect->left + 7, rect->top, lineEnd - 2, rect->top + h};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    ExtTextOutW(dc, rect->left + 7, rect->top, ETO_CLIPPED, &clip, object->text, (UINT)length, NULL);
    RestorePaintState(dc, &state);
}

// The colour of a palette index of the current workbook.
static COLORREF PaletteColour(int index)
{
    Workbook* book = CurrentWorkbook();
    // The index is used unchecked, so callers pass only values below 64 and choose their own
    // colour for the rest.
    return book ? book->palette[index] : DefaultPalette[index];
}

void PaintCheckBoxOrOption(const DrawingObject* object, HDC dc, int type, const RECT* rect)
{
    Sheet* sheet = ActiveSheet();
    int zoom = sheet ? sheet->zoom : 100;
    // At zoom 100 the glyph is 13 pixels square, 4 from the left edge and centred in height. In a
    // rectangle 20 high y0 is top + 10 - 7 = top + 3 and y1 is top + 16. Each edge is held inside
    // the rectangle, so a small control squeezes the glyph.
    int x0 = rect->left + MulDiv(4, zoom, 100);
    if (x0 > rect->right) x0 = rect->right;
    int x1 = x0 + MulDiv(13, zoom, 100);
    if (x1 > rect->right) x1 = rect->right;
    int y0 = rect->top + (rect->bottom - rect->top) / 2 - MulDiv(13, zoom, 200);
    if (y0 <= rect->top) y0 = rect->top;
    int y1 = y0 + MulDiv(13, zoom, 100);
    if (y1 > rect->bottom) y1 = rect->bottom;

    PaintState state = SavePaintState(dc);
    HPEN pen = NULL;
    HBRUSH brush = NULL;
    if (IsObjectLineOn(object)) {
        int colour = GetObjectLineColor(object);
        pen = CreatePen(PS_SOLID, 1, colour < 64 ? PaletteColour(colour) : RGB(0, 0, 0));
    }
    if (IsObjectFillOn(object)) {
        int colour = GetObjectFillColor(object);
        brush = CreateSolidBrush(colour < 64 ? PaletteColour(colour) : RGB(255, 255, 255));
    }
    // The null pen and brush stand in when the line or fill is off, and also when creating the
    // tool failed.
    SelectObject(dc, pen ? (HGDIOBJ)pen : GetStockObject(NULL_PEN));
    SelectObject(dc, brush ? (HGDIOBJ)brush : GetStockObject(NULL_BRUSH));
    Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
    // The restore comes before the deletions because a pen or brush must not be deleted while it
    // is selected.
    RestorePaintState(dc, &state);
    if (pen) DeleteObject(pen);
    if (brush) DeleteObject(brush);

    // The glyph: a check box cell copied; an option button's circle cut out
    // with its mask, then its cell laid in. Values outside the strip's cells
    // show the last cell of their kind.
    HBITMAP glyphs = GetSharedDrawingTools()->glyphBitmap;
    if (glyphs && x1 > x0 && y1 > y0) {
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ oldBitmap = SelectObject(source, glyphs);
        // COLORONCOLOR drops surplus rows and columns instead of merging them, which would blur
        // the colours and spoil the mask.
        int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
        if (type == OT_CHECK_BOX) {
            // Cells are 13 rows high, so the values 0, 1 and 2 copy from rows 0, 13 and 26.
            int value = object->value > 2 ? 2 : object->value;
            StretchBlt(dc, x0, y0, x1 - x0, y1 - y0, source, 0, 13 * value, 13, 13, SRCCOPY);
        } else {
            int value = object->value ? 1 : 0;
            // The AND with the mask at row 39 blackens the circle and keeps the surroundings where
            // the mask is white. The OR then lays in the cell from row 52 or 65, so this order
            // matters.
            StretchBlt(dc, x0, y0, x1 - x0, y1 - y0, source, 0, 39, 13, 13, SRCAND);
            StretchBlt(dc, x0, y0, x1 - x0, y1 - y0, source, 0, 52 + 13 * value, 13, 13, SRCPAINT);
        }
        SetStretchBltMode(dc, oldMode);
        // The shared bitmap is taken out before its device context is deleted, since it is used
        // again for later glyphs.
        SelectObject(source, oldBitmap);
        DeleteDC(source);
    }

    if (!HasText(object->text)) return;
    int length = (int)wcslen(object->text);
    int h = DigitHeight(dc);
    state = SavePaintState(dc);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    ExtTextOutW(dc, x1 + MulDiv(2, zoom, 100), rect->top + (rect->bottom - rect->top - h) / 2, ETO_CLIPPED, rect,
                object->text, (UINT)length, NULL);
    RestorePaintState(dc, &state);
}

void PaintSpinner(int index, HDC dc, const RECT* rect)
{
    const DrawingObject* object = GetActiveSheetObject(index);
    if (!object || rect->right <= rect->left) return;
    // TickControlRepeat splits the rectangle at the same middle to find the half under the
    // pointer, so the two calculations must stay alike.
    int middle = (rect->top + rect->bottom) / 2;
    RECT upper = {rect->left, rect->top, rect->right, middle};
    RECT lower = {rect->left, middle, rect->right, rect->bottom};
    PaintArrowButton(dc, &upper, ARROW_UP, object->pressedPart == 1 ? BUTTON_PRESSED : BUTTON_RAISED);
    PaintArrowButton(dc, &lower, ARROW_DOWN, object->pressedPart == 2 ? BUTTON_PRESSED : BUTTON_RAISED);
}

void PaintScrollBarControl(int index, HDC dc, const RECT* rect)
{
    const DrawingObject* object = GetActiveSheetObject(index);
    if (!object) return;
    // The page of 0 gives a thumb of system size. DragScrollBarThumb computes its parts with the
    // same 0, so the thumb is dragged where it was drawn.
    PaintScrollBar(dc, rect, object->minimum, object->maximum, 0, object->value,
                   object->horizontal ? SCROLL_HORIZONTAL : SCROLL_VERTICAL, THUMB_SHOWN, object->pressedPart);
}

void PaintListBox(int index, HDC dc, const RECT* rect)
{
    DrawingObject* object = GetActiveSheetObject(index);
    if (!object) return;
    int bar = GetSystemMetrics(SM_CXVSCROLL);
    PaintState state = SavePaintState(dc);
    FrameHollow(dc, rect);
    RECT inner = {rect->left + 1, rect->top + 1, rect->right - bar - 1, rect->bottom - 1};
    if (inner.right > inner.left) FillRect(dc, &inner, (HBRUSH)GetStockObject(WHITE_BRUSH));

    // Painting brings the object in line with its input range: rows 3 to 12 give 10 items and a
    // maximum of 9, and an unresolved range gives 0 for both. The scroll bar below reads these
    // values, so it is painted last.
    object->itemCount = 0;
    object->maximum = 0;
    SheetRange items;
    int resolved = ResolveInputRange(object, &items);
    if (resolved) {
        int rows = items.range.lastRow - items.range.firstRow + 1;
        object->itemCount = (uint16_t)rows;
        object->maximum = (uint16_t)(rows - 1);
    }
    int h = DigitHeight(dc);
    SetBkMode(dc, TRANSPARENT);
    for (int k = 0; resolved && h > 0 && k < object->page; k++) {
        // The value is the number of items scrolled past, so the first visible line shows the row
        // that many below the start of the range.
        int row = items.range.firstRow + object->value + k;
        if (row > items.range.lastRow) break;
        RECT line = {inner.left, rect->top + 1 + k * h, inner.right, rect->top + 1 + (k + 1) * h};
        if (line.top >= inner.bottom) break;
        // The last line is cut at the frame, so a partly visible item stays inside the box.
        if (line.bottom > inner.bottom) line.bottom = inner.bottom;
        // selectedItem counts from 1: with a value of 2, the top line is item 3. A selectedItem of
        // 0 highlights nothing.
        int selected = object->value + k + 1 == object->selectedItem;
        FillRect(dc, &line, selected ? GetSysColorBrush(COLOR_HIGHLIGHT) : (HBRUSH)GetStockObject(WHITE_BRUSH));
        SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0));
        WCHAR* text = RangeCellText(&items, row);
        if (text) ExtTextOutW(dc, rect->left + 2, line.top, ETO_CLIPPED, &line, text, (UINT)wcslen(text), NULL);
        FreeAndNull(&text);
    }
    RestorePaintState(dc, &state);

    RECT scroll = {rect->right - bar - 1, rect->top + 1, rect->right - 1, rect->bottom - 1};
    // The thumb is hidden when the whole list fits the page. Part 0 draws both buttons raised even
    // while one is held.
    PaintScrollBar(dc, &scroll, object->minimum, object->maximum, 0, object->value, SCROLL_VERTICAL,
                   object->page < object->itemCount ? THUMB_SHOWN : THUMB_HIDDEN, 0);
}

void PaintDropDown(int index, HDC dc, const RECT* rect)
{
    const DrawingObject* object = GetActiveSheetObject(index);
    if (!object) return;
    PaintState state = SavePaintState(dc);
    FrameHollow(dc, rect);
    int width = rect->right - rect->left, height = rect->bottom - rect->top;
    // In a control wider than high the arrow is a square inside the frame: 100 by 20 gives an
    // arrow from 81 to 99 and a field from 1 to 81. Otherwise the arrow takes the whole interior
    // and the field is empty.
    RECT arrow = width > height ? RECT{rect->right - height + 1, rect->top + 1, rect->right - 1, rect->bottom - 1}
                                : RECT{rect->left + 1, rect->top + 1, rect->right - 1, rect->bottom - 1};
    RECT field = {rect->left + 1, rect->top + 1, arrow.left, rect->bottom - 1};
    if (field.right > field.left && field.bottom > field.top) {
        FillRect(dc, &field, (HBRUSH)GetStockObject(WHITE_BRUSH));
    }
    SheetRange items;
    if (object->selectedItem > 0 && ResolveInputRange(object, &items)) {
        int row = items.range.firstRow + object->selectedItem - 1;
        // A selection beyond the end of the range, as after the range has shrunk, leaves the field
        // blank.
        WCHAR* text = row <= items.range.lastRow ? RangeCellText(&items, row) : NULL;
        if (text) {
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(0, 0, 0));
            int y = rect->top + (height - DigitHeight(dc)) / 2;
            ExtTextOutW(dc, rect->left + 2, y, ETO_CLIPPED, &field, text, (UINT)wcslen(text), NULL);
            FreeAndNull(&text);
        }
    }
    RestorePaintState(dc, &state);
    PaintDropArrow(dc, &arrow, object->pressedPart != 0 ? BUTTON_PRESSED : BUTTON_RAISED, ARROW_BLACK);
}

// ---------------------------------------------------------------------------
// Drop arrows of the autofilter and of list validation
// ---------------------------------------------------------------------------

int IsOneCellArrowObject(const DrawingObject* object)
{
    // The object must start and end exactly on column borders, one column apart. Its rows are not
    // tested.
    return object->type == OT_DROP_DOWN && object->placement == 1 &&
           object->bottomRight.column == object->topLeft.column + 1 && object->topLeft.xOffset == 0 &&
           object->bottomRight.xOffset == 0;
}

// Counts the matching arrows in front of the given object, so the result starts at 0. For a
// button, an arrow, the validation arrow and another arrow, index 3 gives 1.
int GetFilterArrowOrdinal(int index)
{
    GridBody* grid = SheetGrid(GetActiveSheetIndex());
    if (!grid) return 0;
    int count = 0;
    // The validation list's arrow is a one-cell arrow too, but serves no column.
    for (int i = 0; i < index && i < grid->objectCount; i++) {
        if (i != grid->listArrowObject && IsOneCellArrowObject(&grid->objects[i])) count++;
    }
    return count;
}

void PaintFilterArrow(const DrawingObject* object, HDC dc, const RECT* rect, ArrowColourFlag colour)
{
    int side = 16;
    // The arrow shrinks with a small cell, less one pixel of margin: a cell 64 by 20 keeps 16 and
    // puts it at 47 to 63 across and 3 to 19 down, while a height of 12 leaves 11.
    if (side > rect->right - rect->left - 1) side = rect->right - rect->left - 1;
    if (side > rect->bottom - rect->top - 1) side = rect->bottom - rect->top - 1;
    if (side <= 0) return;
    RECT square = {rect->right - 1 - side, rect->bottom - 1 - side, rect->right - 1, rect->bottom - 1};
    PaintDropArrow(dc, &square, object->pressedPart != 0 ? BUTTON_PRESSED : BUTTON_RAISED, colour);
}
