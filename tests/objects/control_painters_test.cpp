// Form-control painters: scroll-bar parts, button faces and arrows, the
// check-box and option glyphs, and each control read back from its pixels.
#include "tests/objects/control_test_support.h"

#include <string.h>

namespace {

using ControlPaintersTest = ControlTest;

// Passed as the point argument of each paint. It lies far outside every canvas used here, so it
// cannot fall on a control.
const POINT NOWHERE = {-1000, -1000};

// ---------------------------------------------------------------------------
// Scroll-bar parts
// ---------------------------------------------------------------------------

TEST_F(ControlPaintersTest, ScrollBarParts)
{
    // The arrow and thumb sizes are system settings, so they are read at run time and every
    // expected edge below is built from them rather than from fixed numbers.
    int a = GetSystemMetrics(SM_CYVSCROLL), thumb = GetSystemMetrics(SM_CYVTHUMB);
    int ah = GetSystemMetrics(SM_CXHSCROLL), thumbH = GetSystemMetrics(SM_CXHTHUMB);
    // A vertical bar at y = 10 whose track between the arrows is 100 pixels long.
    RECT vertical = {0, 10, 16, 10 + 2 * a + 100};
    // Neither long bar begins at 0 on its own axis (10 for the vertical, 5 here), so edges
    // computed without the rectangle's origin would fail.
    RECT horizontal = {5, 0, 5 + 2 * ah + 100, 16};
    // Exactly two arrows long, which leaves a track of 0 pixels.
    RECT shortBar = {0, 10, 16, 10 + 2 * a};
    // The first track pixel of each long bar, just past its first arrow. The expected thumb edges
    // are offsets from here.
    int v0 = 10 + a, h0 = 5 + ah;
    // Cannot be mistaken for a real thumb edge, since the bars begin at 10 and 5.
    static const int NO_THUMB = -1;
    // With a page, the thumb is the page's share of the range: 0 to 9 is 10 positions on 100
    // pixels, so a page of 5 gives 50 pixels and position 3 begins 30 pixels in. The last useful
    // position is 9 - 5 + 1 = 5. A page of 1 in 1000 would be a tenth of a pixel and is raised to
    // 5. With page 0 the thumb has the system size and travels over the remaining 100 - thumb
    // pixels.
    const struct {
        const char* name;
        const RECT* rect;
        ScrollBarOrientation orientation;
        int minimum, maximum, page, position;
        int thumbStart;     // NO_THUMB when the bar has none
        int thumbEnd;
    } cases[] = {
        {"page thumb at the start", &vertical, SCROLL_VERTICAL, 0, 9, 5, 0, v0, v0 + 50},
        {"page thumb in the middle", &vertical, SCROLL_VERTICAL, 0, 9, 5, 3, v0 + 30, v0 + 80},
        {"page thumb at the end", &vertical, SCROLL_VERTICAL, 0, 9, 5, 5, v0 + 50, v0 + 100},
        {"position past the end stays on the track", &vertical, SCROLL_VERTICAL, 0, 9, 5, 9, v0 + 50, v0 + 100},
        {"position before the minimum stays on the track", &vertical, SCROLL_VERTICAL, 10, 19, 5, 2, v0, v0 + 50},
        {"tiny page gets a thumb of 5", &vertical, SCROLL_VERTICAL, 0, 999, 1, 0, v0, v0 + 5},
        {"system thumb at the minimum", &vertical, SCROLL_VERTICAL, 0, 10, 0, 0, v0, v0 + thumb},
        {"system thumb at the maximum", &vertical, SCROLL_VERTICAL, 0, 10, 0, 10, v0 + 100 - thumb, v0 + 100},
        {"horizontal bar measured from its left", &horizontal, SCROLL_HORIZONTAL, 0, 10, 0, 10, h0 + 100 - thumbH,
         h0 + 100},
        {"equal bounds have no thumb", &vertical, SCROLL_VERTICAL, 4, 4, 0, 4, NO_THUMB, 0},
        {"crossed bounds have no thumb", &vertical, SCROLL_VERTICAL, 5, 0, 0, 3, NO_THUMB, 0},
        {"page as large as the range", &vertical, SCROLL_VERTICAL, 0, 3, 4, 0, NO_THUMB, 0},
        {"list with more visible lines than items", &vertical, SCROLL_VERTICAL, 0, 2, 5, 0, NO_THUMB, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int parts[SCROLL_PART_EDGES];
        ComputeScrollBarParts(c.rect, parts, c.minimum, c.maximum, c.page, c.position, c.orientation);
        // Only the coordinates along the bar's own axis matter: y for a vertical bar, x for a
        // horizontal one.
        int start = c.orientation == SCROLL_VERTICAL ? c.rect->top : c.rect->left;
        int end = c.orientation == SCROLL_VERTICAL ? c.rect->bottom : c.rect->right;
        int arrow = c.orientation == SCROLL_VERTICAL ? a : ah;
        // The edges run in order along the bar: its start, the end of the first arrow, the thumb's
        // start and end, the start of the second arrow, the bar's end. The four outer ones must
        // hold whether or not there is a thumb.
        EXPECT_EQ(start, parts[0]);
        EXPECT_EQ(start + arrow, parts[1]);
        EXPECT_EQ(end - arrow, parts[4]);
        EXPECT_EQ(end, parts[5]);
        if (c.thumbStart == NO_THUMB) {
            EXPECT_FALSE(ScrollBarHasThumb(parts));
            // Without a thumb its start edge rests at the beginning of the track.
            EXPECT_EQ(parts[1], parts[2]);
        } else {
            EXPECT_EQ(c.thumbStart, parts[2]);
            EXPECT_EQ(c.thumbEnd, parts[3]);
        }
    }
    SCOPED_TRACE("too short for two arrows");
    int parts[SCROLL_PART_EDGES];
    // The range 0 to 10 would normally give a thumb, so it is the missing track alone that makes
    // the four inner edges meet at 10 + a.
    ComputeScrollBarParts(&shortBar, parts, 0, 10, 0, 5, SCROLL_VERTICAL);
    EXPECT_EQ(10, parts[0]);
    for (int i = 1; i <= 4; i++) EXPECT_EQ(10 + a, parts[i]);
    EXPECT_EQ(10 + 2 * a, parts[5]);
}

// ---------------------------------------------------------------------------
// Building blocks
// ---------------------------------------------------------------------------

TEST_F(ControlPaintersTest, ButtonFaceRaisedAndPressed)
{
    // Leaves a margin of 2 pixels on all four sides of the 32 x 22 canvas, so that paint spilling
    // over any edge is caught by the CountOutside checks.
    RECT rect = {2, 2, 30, 20};
    DibCanvas raised(32, 22, RGB(90, 90, 90)), pressed(32, 22, RGB(90, 90, 90));
    PaintButtonFace(raised.dc, &rect, BUTTON_RAISED);
    PaintButtonFace(pressed.dc, &rect, BUTTON_PRESSED);
    EXPECT_EQ(SystemPixel(COLOR_BTNFACE), raised.Pixel(15, 10));
    // Right and bottom are exclusive: the last pixel inside the rectangle is (29, 19), in the
    // bottom right corner.
    EXPECT_EQ(SystemPixel(COLOR_3DDKSHADOW), raised.Pixel(29, 19));
    // The pressed face is checked against fixed greys, whereas the raised one follows the system
    // colours. Its left edge and its bottom right corner share one darker grey.
    EXPECT_EQ(RGB(0xC0, 0xC0, 0xC0), pressed.Pixel(15, 10));
    EXPECT_EQ(RGB(0x80, 0x80, 0x80), pressed.Pixel(2, 10));
    EXPECT_EQ(RGB(0x80, 0x80, 0x80), pressed.Pixel(29, 19));
    EXPECT_EQ(0, raised.CountOutside(rect, RGB(90, 90, 90)));
    EXPECT_EQ(0, pressed.CountOutside(rect, RGB(90, 90, 90)));
}

// Each direction is painted raised and pressed, and three pixels tell the results apart: one
// proves the triangle is there, one that it ends at its apex and so points the right way, and one
// that pressing moves it.
TEST_F(ControlPaintersTest, ArrowButtonsPointTheirWay)
{
    // A 16-pixel square: the triangles' corners follow from its width and height.
    static const struct {
        const char* name;
        ArrowDirection direction;
        POINT inside;       // black in the triangle
        POINT apexSide;     // beyond the apex: the face
        // For the up arrow, (8, 10) is where the raised triangle's (7, 9) lands after the move.
        // Raised, that pixel is just below the base.
        POINT pressedOnly;  // black only when pressed (everything moves 1 right and down)
    } cases[] = {
        {"up", ARROW_UP, {7, 7}, {7, 5}, {8, 10}},
        {"down", ARROW_DOWN, {7, 8}, {7, 10}, {8, 10}},
        {"left", ARROW_LEFT, {7, 7}, {5, 7}, {10, 8}},
        {"right", ARROW_RIGHT, {8, 7}, {10, 7}, {10, 8}},
    };
    RECT rect = {0, 0, 16, 16};
    COLORREF face = SystemPixel(COLOR_BTNFACE);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DibCanvas raised(16, 16), pressed(16, 16);
        PaintArrowButton(raised.dc, &rect, c.direction, BUTTON_RAISED);
        PaintArrowButton(pressed.dc, &rect, c.direction, BUTTON_PRESSED);
        EXPECT_EQ(RGB(0, 0, 0), raised.Pixel(c.inside.x, c.inside.y));
        EXPECT_EQ(face, raised.Pixel(c.apexSide.x, c.apexSide.y));
        // Only black is ruled out here, so the check does not depend on which face or edge colour
        // the pixel has.
        EXPECT_NE(RGB(0, 0, 0), raised.Pixel(c.pressedOnly.x, c.pressedOnly.y));
        EXPECT_EQ(RGB(0, 0, 0), pressed.Pixel(c.pressedOnly.x, c.pressedOnly.y));
    }
}

TEST_F(ControlPaintersTest, DropArrowColourAndNarrowBoxes)
{
    RECT box = {0, 0, 16, 16};
    DibCanvas blue(16, 16), black(16, 16);
    PaintDropArrow(blue.dc, &box, BUTTON_RAISED, ARROW_BLUE);
    PaintDropArrow(black.dc, &box, BUTTON_RAISED, ARROW_BLACK);
    // The same pixel that lies inside the down triangle of a 16-pixel arrow button above.
    EXPECT_EQ(RGB(0, 0, 255), blue.Pixel(7, 8));
    EXPECT_EQ(RGB(0, 0, 0), black.Pixel(7, 8));
    static const struct {
        int width;
        int black;  // black pixels expected: a face only below 5 pixels, nothing without width
    } narrow[] = {{0, 0}, {4, 0}};
    for (const auto& c : narrow) {
        SCOPED_TRACE(c.width);
        DibCanvas canvas(16, 16, RGB(90, 90, 90));
        RECT rect = {2, 0, 2 + c.width, 16};
        PaintDropArrow(canvas.dc, &rect, BUTTON_RAISED, ARROW_BLACK);
        EXPECT_EQ(c.black, canvas.Count(RGB(0, 0, 0), 0, 0, 16, 16));
        // Column 3 lies inside the box of width 4 (x 2 to 5), whose face must replace the
        // background, and must stay untouched at width 0. Comparing the two conditions checks both
        // cases in one line.
        EXPECT_EQ(c.width == 0, canvas.Pixel(3, 8) == RGB(90, 90, 90));
    }
}

// The grey canvas separates the two styles: both draw the black frame, but only the filled one
// turns the middle white, while the hollow one leaves the grey.
TEST_F(ControlPaintersTest, PromptBoxFilledOrHollow)
{
    RECT rect = {5, 5, 60, 30};
    DibCanvas filled(70, 40, RGB(90, 90, 90)), hollow(70, 40, RGB(90, 90, 90));
    PaintPromptBox(filled.dc, &rect, L"", PROMPT_FILLED);
    PaintPromptBox(hollow.dc, &rect, L"", PROMPT_HOLLOW);
    EXPECT_EQ(RGB(0, 0, 0), filled.Pixel(5, 20));
    EXPECT_EQ(RGB(0, 0, 0), hollow.Pixel(59, 20));
    EXPECT_EQ(RGB(255, 255, 255), filled.Pixel(30, 20));
    EXPECT_EQ(RGB(90, 90, 90), hollow.Pixel(30, 20));
}

// ---------------------------------------------------------------------------
// Controls
// ---------------------------------------------------------------------------

// Paints object `index` through the dispatcher into a canvas of its rectangle plus 10.
void PaintInto(DibCanvas& canvas, int index, const RECT& rect)
{
    // The clip is the whole canvas and not the control's rectangle, so a painter that draws
    // outside its rectangle is not hidden by it.
    RECT clip = {0, 0, canvas.width, canvas.height};
    // The painter is chosen by the object at this index, so these tests cover the dispatch as well
    // as the drawing.
    DispatchObjectOp(OBJECT_OP_PAINT, &ActiveSheet()->grid, index, &rect, canvas.dc, &clip, NOWHERE);
}

// The glyph cell of the strip at y as pixels, read through a canvas.
std::vector<COLORREF> GlyphCell(int y)
{
    DibCanvas canvas(13, 13);
    HDC source = CreateCompatibleDC(canvas.dc);
    // A bitmap can be selected into only one device context at a time. The shared one has to be
    // released before the context is deleted, or the painters could not select it afterwards.
    HGDIOBJ old = SelectObject(source, GetSharedDrawingTools()->glyphBitmap);
    BitBlt(canvas.dc, 0, 0, 13, 13, source, 0, y, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    std::vector<COLORREF> cell;
    // Row by row, in the same order as CanvasBlock, so the two vectors can be compared directly.
    for (int j = 0; j < 13; j++) {
        for (int i = 0; i < 13; i++) cell.push_back(canvas.Pixel(i, j));
    }
    return cell;
}

std::vector<COLORREF> CanvasBlock(const DibCanvas& canvas, int x, int y)
{
    std::vector<COLORREF> block;
    for (int j = 0; j < 13; j++) {
        for (int i = 0; i < 13; i++) block.push_back(canvas.Pixel(x + i, y + j));
    }
    return block;
}

TEST_F(ControlPaintersTest, CheckBoxShowsTheGlyphOfItsValue)
{
    // At zoom 100 the glyph box of a 40 x 21 control at (10, 10) is 13 x 13 at
    // x = 10 + 4 and y = 10 + 10 - 7 = 13.
    static const struct {
        int value;
        // The cell's y in the strip, in steps of the 13-pixel cell height. Value 7 must show the
        // same cell as 2.
        int cell;
    } cases[] = {{0, 0}, {1, 13}, {2, 26}, {7, 26}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Each case begins with an empty sheet, so the boxes of earlier cases do not pile up.
        FreeSheetObjects(ActiveSheet());
        RECT rect = {10, 10, 50, 31};
        int index = AddObject(OT_CHECK_BOX, rect);
        Object(index)->value = (uint16_t)c.value;
        DibCanvas canvas(60, 41);
        PaintInto(canvas, index, rect);
        EXPECT_EQ(GlyphCell(c.cell), CanvasBlock(canvas, 14, 13));
    }
    // If two glyphs were alike, the comparisons above could not tell that the wrong cell had been
    // drawn.
    EXPECT_NE(GlyphCell(0), GlyphCell(13));
    EXPECT_NE(GlyphCell(13), GlyphCell(26));
}

TEST_F(ControlPaintersTest, OptionButtonCutsItsCircleIntoTheBackground)
{
    RECT rect = {10, 10, 50, 31};
    int index = AddObject(OT_OPTION_BUTTON, rect);
    ASSERT_EQ(1, SetObjectProperty(Object(index), 447, 0x00100000));  // fill off: the canvas shows through
    ASSERT_EQ(1, SetObjectProperty(Object(index), 511, 0x00080000));  // line off
    // The mask decides pixel by pixel: where it is white the canvas must show through, elsewhere
    // the glyph cell's own colour must appear.
    std::vector<COLORREF> mask = GlyphCell(39);
    for (int value = 0; value <= 1; value++) {
        SCOPED_TRACE(value);
        Object(index)->value = (uint16_t)value;
        // A strong colour, unlike the black, white and greys of the other checks, marks the pixels
        // that were left alone.
        DibCanvas canvas(60, 41, RGB(200, 30, 90));
        PaintInto(canvas, index, rect);
        // Value 0 reads the cell at y = 52 and value 1 the one at 65. Both share the single mask
        // at 39.
        std::vector<COLORREF> cell = GlyphCell(52 + 13 * value), block = CanvasBlock(canvas, 14, 13);
        for (size_t k = 0; k < block.size(); k++) {
            SCOPED_TRACE(k);
            EXPECT_EQ(mask[k] == RGB(255, 255, 255) ? RGB(200, 30, 90) : cell[k], block[k]);
        }
    }
}

TEST_F(ControlPaintersTest, CheckBoxFrameUsesTheObjectLineAndFill)
{
    // Both are negative, so they cannot collide with a palette index.
    static const int NONE = -1, OFF = -2;
    static const struct {
        const char* name;
        int line, fill;         // a palette index for the property, NONE without it, OFF switched off
        // NONE here means that the expected colour is the one given in the next two fields.
        int frame, inside;      // a palette index, or the colour below
        COLORREF frameColour, insideColour;
    } cases[] = {
        {"no properties: black line, white fill", NONE, NONE, NONE, NONE, RGB(0, 0, 0), RGB(255, 255, 255)},
        {"palette colours", 10, 12, 10, 12, 0, 0},
        {"automatic colours: black and white", 64, 65, NONE, NONE, RGB(0, 0, 0), RGB(255, 255, 255)},
        {"line and fill off", OFF, OFF, NONE, NONE, RGB(90, 90, 90), RGB(90, 90, 90)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for every case keeps properties set by one case from reaching the next.
        FreeSheetObjects(ActiveSheet());
        RECT rect = {10, 10, 60, 31};
        int index = AddObject(OT_CHECK_BOX, rect);
        DrawingObject* box = Object(index);
        // NONE sets no property at all, which is what tests the defaults. OFF needs a property of
        // its own.
        if (c.line == OFF) {
            ASSERT_EQ(1, SetObjectProperty(box, 511, 0x00080000));
        } else if (c.line != NONE) {
            ASSERT_EQ(1, SetObjectProperty(box, 448, (uint32_t)c.line));
        }
        if (c.fill == OFF) {
            ASSERT_EQ(1, SetObjectProperty(box, 447, 0x00100000));
        } else if (c.fill != NONE) {
            ASSERT_EQ(1, SetObjectProperty(box, 385, (uint32_t)c.fill));
        }
        DibCanvas canvas(70, 41, RGB(90, 90, 90));
        PaintInto(canvas, index, rect);
        // (40, 10) is on the top edge of the frame. (40, 20) is inside it and well to the right of
        // the glyph, whose 13 columns begin at x = 14.
        EXPECT_EQ(c.frame == NONE ? c.frameColour : book->palette[c.frame], canvas.Pixel(40, 10));
        EXPECT_EQ(c.inside == NONE ? c.insideColour : book->palette[c.inside], canvas.Pixel(40, 20));
    }
}

TEST_F(ControlPaintersTest, SpinnerShowsThePressedHalf)
{
    RECT rect = {0, 0, 16, 30};
    int index = AddObject(OT_SPINNER, rect);
    static const struct {
        int part;
        // Used as indexes into faces: 0 is the raised face, 1 the pressed one. Part 1 presses the
        // upper half, part 2 the lower, and part 0 neither.
        COLORREF upper, lower;  // the face colour of each half at x = 2
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}};
    COLORREF faces[2] = {SystemPixel(COLOR_BTNFACE), RGB(0xC0, 0xC0, 0xC0)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        Object(index)->pressedPart = c.part;
        DibCanvas canvas(16, 30);
        PaintInto(canvas, index, rect);
        EXPECT_EQ(faces[c.upper], canvas.Pixel(3, 3));
        EXPECT_EQ(faces[c.lower], canvas.Pixel(3, 26));
        // These two pixels are black in all three cases, because pressing moves a triangle by just
        // one pixel and they stay inside it.
        EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(7, 8));    // the up triangle of the upper half
        EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(7, 22));   // the down triangle of the lower half
    }
}

TEST_F(ControlPaintersTest, ScrollBarControlPaintsTrackAndThumb)
{
    int a = GetSystemMetrics(SM_CYVSCROLL), thumb = GetSystemMetrics(SM_CYVTHUMB);
    // The height leaves a track of 100 pixels, from y = a to a + 100.
    RECT rect = {0, 0, 16, 2 * a + 100};
    int index = AddObject(OT_SCROLL_BAR, rect);
    DrawingObject* bar = Object(index);
    bar->minimum = 0;
    bar->maximum = 10;
    bar->value = 10;  // the thumb at the end of the track
    DibCanvas canvas(16, rect.bottom);
    PaintInto(canvas, index, rect);
    COLORREF face = SystemPixel(COLOR_BTNFACE);
    // At the maximum the thumb fills the last thumb pixels of the track, so this is its middle.
    EXPECT_EQ(face, canvas.Pixel(8, a + 100 - thumb / 2));
    COLORREF track = canvas.Pixel(8, a + 10);
    // Either colour is accepted because the test does not fix which one the pattern begins with.
    // The next check shows that neighbours alternate.
    EXPECT_TRUE(track == RGB(255, 255, 255) || track == RGB(0xC0, 0xC0, 0xC0));
    EXPECT_NE(canvas.Pixel(8, a + 10), canvas.Pixel(9, a + 10));  // the track's checkered pattern
    EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(7, a / 2));            // the up arrow
    EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(7, a + 100 + a / 2));  // the down arrow
}

// Texts in A1:A5 of the active sheet.
void EnterItems(ControlTest* test)
{
    static const wchar_t* const items[] = {L"one", L"two", L"three", L"four", L"five"};
    // Rows and columns count from 0, so these are rows 0 to 4 of column 0.
    for (int i = 0; i < 5; i++) test->Enter(i, 0, items[i]);
}

TEST_F(ControlPaintersTest, ListBoxHighlightsTheSelectedItemAndCountsItsItems)
{
    EnterItems(this);
    int bar = GetSystemMetrics(SM_CXVSCROLL);
    // The system's scroll-bar width is added on, so the items keep 60 pixels whatever that width
    // is.
    RECT rect = {0, 0, 60 + bar, 80};
    int index = AddObject(OT_LIST_BOX, rect);
    DrawingObject* list = Object(index);
    ASSERT_EQ(1, DupString(&list->inputRange, L"$A$1:$A$5"));
    // Set explicitly because the line height is measured below with this same font.
    list->font = (uint16_t)GetObjectFontIndex();
    list->page = 3;
    list->value = 1;         // "two" is the first line shown
    list->selectedItem = 3;  // "three", the second line
    DibCanvas canvas(60 + bar, 80);
    PaintInto(canvas, index, rect);
    // Painting itself resolves the range and stores the count. The maximum is the last item's
    // index, 5 - 1 = 4.
    EXPECT_EQ(5, list->itemCount);
    EXPECT_EQ(4, list->maximum);
    HGDIOBJ old = SelectObject(canvas.dc, GetFontHandle(list->font));
    int h = DigitHeightOf(canvas.dc);
    SelectObject(canvas.dc, old);
    int x = 55;  // right of every text
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(x, 1 + h / 2));
    EXPECT_EQ(SystemPixel(COLOR_HIGHLIGHT), canvas.Pixel(x, 1 + h + h / 2));
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(x, 1 + 2 * h + h / 2));
    EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(0, 40));   // the frame
    // The box begins at x = 2 to keep the frame out of the ink and is one line high, so only the
    // first item can fill it.
    RECT firstLine = InkBox(canvas, RGB(255, 255, 255), RECT{2, 1, 50, 1 + h});
    EXPECT_FALSE(IsRectEmpty(&firstLine));  // "two"

    // Items that all fit show no thumb; a range that does not resolve counts nothing.
    list->page = 5;
    DibCanvas fits(60 + bar, 80);
    PaintInto(fits, index, rect);
    int a = GetSystemMetrics(SM_CYVSCROLL);
    COLORREF face = SystemPixel(COLOR_BTNFACE);
    // The area is the track between the two arrows, drawn in by 2 pixels so that arrow and bar
    // edges are not counted. A thumb would show here in the face colour.
    EXPECT_EQ(0, fits.Count(face, 60 + 2, 1 + a + 2, 60 + bar - 2, 79 - a - 2));
    FreeAndNull(&list->inputRange);
    ASSERT_EQ(1, DupString(&list->inputRange, L"nowhere"));
    DibCanvas empty(60 + bar, 80);
    // The earlier paints left 5 and 4 in these fields, so the zeros show that each paint counts
    // again.
    PaintInto(empty, index, rect);
    EXPECT_EQ(0, list->itemCount);
    EXPECT_EQ(0, list->maximum);
}

TEST_F(ControlPaintersTest, DropDownShowsItsSelectedItem)
{
    EnterItems(this);
    RECT rect = {0, 0, 100, 20};
    int index = AddObject(OT_DROP_DOWN, rect);
    DrawingObject* drop = Object(index);
    ASSERT_EQ(1, DupString(&drop->inputRange, L"A1:A5"));
    // Item numbers count from 1: 0 means nothing is selected, 2 is "two", and 9 is past the five
    // items and must leave the field empty just as 0 does.
    static const struct {
        int selected;
        int pressed;
        bool text;
    } cases[] = {{0, 0, false}, {2, 0, true}, {2, 1, true}, {9, 0, false}};
    for (const auto& c : cases) {
        // Packs both numbers into one label: item 2 pressed is traced as 21.
        SCOPED_TRACE(c.selected * 10 + c.pressed);
        drop->selectedItem = (uint16_t)c.selected;
        drop->pressedPart = c.pressed;
        DibCanvas canvas(100, 20);
        PaintInto(canvas, index, rect);
        // The arrow box is the square at the right end: x 81 to 99.
        RECT field = {1, 1, 81, 19};
        // The field leaves out the frame and the arrow box, so anything not white in it must be
        // the item's text.
        RECT ink = InkBox(canvas, RGB(255, 255, 255), field);
        EXPECT_EQ(c.text, !IsRectEmpty(&ink));
        // Near the top left corner of the arrow box, clear of its triangle. The press must show in
        // this face while the text stays visible.
        EXPECT_EQ(c.pressed ? RGB(0xC0, 0xC0, 0xC0) : SystemPixel(COLOR_BTNFACE), canvas.Pixel(84, 4));
        EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(0, 10));
    }
}

TEST_F(ControlPaintersTest, GroupBoxFrameLeavesRoomForItsCaption)
{
    RECT rect = {0, 0, 120, 60};
    int index = AddObject(OT_GROUP_BOX, rect);
    DibCanvas canvas(120, 60), plain(120, 60);
    // Has to come before the caption is set, since both canvases show the same object.
    PaintInto(plain, index, rect);
    ASSERT_EQ(1, DupString(&Object(index)->text, L"Group"));
    PaintInto(canvas, index, rect);
    HGDIOBJ old = SelectObject(canvas.dc, GetFontHandle(Object(index)->font));
    int h = DigitHeightOf(canvas.dc);
    SelectObject(canvas.dc, old);
    // The top line of the frame runs through the middle of the caption's height, not along the
    // rectangle's top edge.
    int middle = h / 2;
    EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(2, middle));       // the short stroke before the caption
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(6, middle)); // the gap
    EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(0, 59));
    EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(119, middle));
    EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(116, middle));     // the line after the caption
    EXPECT_EQ(RGB(0, 0, 0), plain.Pixel(6, middle));        // without a caption the top is whole
}

TEST_F(ControlPaintersTest, ButtonCaptionIsCentredInsideTheFace)
{
    RECT rect = {0, 0, 120, 40};
    int index = AddObject(OT_BUTTON, rect);
    ASSERT_EQ(1, DupString(&Object(index)->text, L"Run"));
    COLORREF face = SystemPixel(COLOR_BTNFACE);
    DibCanvas canvas(120, 40);
    PaintInto(canvas, index, rect);
    // The search begins 3 pixels inside the button, so that its raised edges are not taken for
    // ink.
    RECT ink = InkBox(canvas, face, RECT{3, 3, 117, 37});
    ASSERT_FALSE(IsRectEmpty(&ink));
    // The sum of both ink edges is twice the centre, and 120 is twice the button's centre. A
    // difference of 4 therefore allows 2 pixels off centre: ink from 50 to 72 gives 122, one pixel
    // off.
    EXPECT_LE(abs((ink.left + ink.right) - 120), 4);
    // A button without width paints nothing.
    RECT none = {10, 0, 10, 40};
    DibCanvas blank(120, 40, RGB(90, 90, 90));
    // Called directly, so that the empty rectangle reaches the painter whatever the dispatcher
    // does with it.
    PaintButton(index, blank.dc, &none);
    // With an empty rectangle every pixel counts as outside, so this checks the whole canvas.
    EXPECT_EQ(0, blank.CountOutside(RECT{0, 0, 0, 0}, RGB(90, 90, 90)));
}

TEST_F(ControlPaintersTest, LabelTextStaysInsideItsRectangle)
{
    RECT rect = {10, 10, 60, 30};
    int index = AddObject(OT_LABEL, rect);
    ASSERT_EQ(1, DupString(&Object(index)->text, L"A label that wraps and runs over"));
    DibCanvas canvas(100, 60, RGB(90, 90, 90));
    PaintInto(canvas, index, rect);
    // Shows that something was drawn: an untouched label would leave all 50 x 20 = 1000 pixels in
    // the background colour.
    EXPECT_LT(canvas.Count(RGB(90, 90, 90), 10, 10, 60, 30), 50 * 20);
    // The text is too long for the label and the canvas has room to the right and below, so the
    // painter has to keep it inside by itself.
    EXPECT_EQ(0, canvas.CountOutside(rect, RGB(90, 90, 90)));
}

}  // namespace
