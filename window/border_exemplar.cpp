// The border exemplar of the Border page: a sample of the selection's borders
// shaped like the selection (one cell, a row, a column or a block) with the six
// edges of the page's FormatCellsState, and a click turned into the choice of
// one edge, which it reports to the page. BorderExemplarWndProc, ChooseExemplarEdge.
#include "window/picker_controls.h"
#include "window/grid_painting.h"
#include "window/main_window.h"
#include "objects/controls.h"
#include "resources/resource_ids.h"
#include "workbook/memory.h"
#include "workbook/workbooks.h"

#include <wchar.h>

// clang-format off
enum { T = FORMAT_EDGE_TOP, L = FORMAT_EDGE_LEFT, B = FORMAT_EDGE_BOTTOM, R = FORMAT_EDGE_RIGHT, V = FORMAT_EDGE_INSIDE_VERTICAL,
       H = FORMAT_EDGE_INSIDE_HORIZONTAL };

// The edges of each shape's 4 x 4 grid of cells, each the edge of its first
// triangle and then of its second.
static const uint8_t ExemplarEdges[EXEMPLAR_SHAPE_COUNT][4][4][2] = {
    /* EXEMPLAR_SINGLE */ {{{T, L}, {T, T}, {T, T}, {T, R}},
                           {{L, L}, {T, L}, {T, R}, {R, R}},
                           {{L, L}, {L, B}, {R, B}, {R, R}},
                           {{L, B}, {B, B}, {B, B}, {R, B}}},
    /* EXEMPLAR_ROW */    {{{T, L}, {T, V}, {T, V}, {T, R}},
                           {{L, L}, {V, V}, {V, V}, {R, R}},
                           {{L, L}, {V, V}, {V, V}, {R, R}},
                           {{L, B}, {V, B}, {V, B}, {R, B}}},
    /* EXEMPLAR_COLUMN */ {{{T, L}, {T, T}, {T, T}, {T, R}},
                           {{L, H}, {H, H}, {H, H}, {R, H}},
                           {{H, L}, {H, H}, {H, H}, {H, R}},
                           {{L, B}, {B, B}, {B, B}, {R, B}}},
    /* EXEMPLAR_BLOCK */  {{{T, L}, {T, V}, {T, V}, {T, R}},
                           {{L, H}, {V, H}, {V, H}, {R, H}},
                           {{H, L}, {H, V}, {H, V}, {H, R}},
                           {{L, B}, {V, B}, {V, B}, {R, B}}},
};
// clang-format on

ExemplarShape ChooseExemplarShape(const FormatCellsState* state)
{
    // The shape comes from the live selection at every call, so painting and clicking agree only
    // because both call this with the same state.
    Sheet* sheet = ActiveSheet();
    // A merge counts only when it is determinate and set. A mixed merge falls through and takes
    // its shape from the selection.
    if (!sheet || !state || state->restricted || (state->merge.determinate && state->merge.value)) {
        return EXEMPLAR_SINGLE;
    }
    const CellRange& s = sheet->grid.selection;
    // The last row and column are inclusive, so B2:D2 gives rows 0 and columns 1, which is
    // EXEMPLAR_ROW.
    int rows = s.lastRow > s.firstRow, columns = s.lastColumn > s.firstColumn;
    if (rows && columns) return EXEMPLAR_BLOCK;
    if (columns) return EXEMPLAR_ROW;
    if (rows) return EXEMPLAR_COLUMN;
    return EXEMPLAR_SINGLE;
}

// Whether the point lies in the first triangle of its cell, in the integers of
// u = X / N and v = Y / N.
static int InFirstTriangle(int cell, int64_t X, int64_t Y, int64_t N)
{
    // clang-format off
    switch (cell) {
    // The diagonal runs from the cell's top left to its bottom right, and the first triangle is
    // the upper right one. In the cases below the line is shifted by half the sample, or falls the
    // other way, with both sides multiplied by 2 to stay in whole numbers.
    case 0: case 5: case 10: case 15: return Y < X;
    case 1: case 4: return 2 * (X + Y) < N;
    case 2: case 7: return 2 * Y < 2 * X - N;
    case 8: case 13: return 2 * Y - N < 2 * X;
    case 11: case 14: return 2 * (X + Y) < 3 * N;
    // Cells 3, 6, 9 and 12 lie on the sample's other long diagonal, u + v = 1, and their first
    // triangle is the upper left one.
    default: return X + Y < N;
    }
    // clang-format on
}

// Scales the point so that X / N is x / W and Y / N is y / Hh, which lets the triangle tests
// compare without dividing. With width 99, height 49 and the point (30, 11), X is 1500, Y is 1100
// and N is 5000, giving column 1 and row 0. Cell 1 tests 5200 < 5000, which fails, so a row shape
// answers its second edge, V.
int ChooseExemplarEdge(ExemplarShape shape, int width, int height, int x, int y)
{
    // The added 1 keeps N above zero for an empty window and keeps x == width inside column 3.
    int64_t W = width + 1, Hh = height + 1;
    int64_t X = (int64_t)x * Hh, Y = (int64_t)y * W, N = W * Hh;
    int column = (int)(4 * X / N), row = (int)(4 * Y / N);
    // A point outside the window takes the nearest cell. The triangle test still gets the
    // unclamped X and Y.
    if (column < 0) column = 0;
    if (row < 0) row = 0;
    if (column > 3) column = 3;
    if (row > 3) row = 3;
    return ExemplarEdges[shape][row][column][InFirstTriangle(4 * row + column, X, Y, N) ? 0 : 1];
}

// ---------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------

static void Stroke(HDC dc, int x1, int y1, int x2, int y2)
{
    MoveToEx(dc, x1, y1, NULL);
    // LineTo leaves out its end pixel, so callers pass an end one step beyond the last pixel
    // wanted.
    LineTo(dc, x2, y2);
}

static void CornerMark(HDC dc, int x1, int y1, int x2, int y2, int x3, int y3)
{
    POINT points[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
    Polyline(dc, points, 3);
}

static void PaintGuideMarks(HDC dc, ExemplarShape shape, int l, int t, int r, int b)
{
    // The pen is shared, so it is only selected and then deselected here, never deleted.
    HPEN grey = GetSharedDrawingTools()->greyPen;
    HGDIOBJ previous = SelectObject(dc, grey ? (HGDIOBJ)grey : GetStockObject(BLACK_PEN));
    // Right and bottom are exclusive, so r - 7 mirrors l + 6 and b - 7 mirrors t + 6. These elbows
    // are also where the edge lines start and end.
    CornerMark(dc, l + 2, t + 6, l + 6, t + 6, l + 6, t + 1);
    CornerMark(dc, l + 2, b - 7, l + 6, b - 7, l + 6, b - 2);
    CornerMark(dc, r - 3, t + 6, r - 7, t + 6, r - 7, t + 1);
    CornerMark(dc, r - 3, b - 7, r - 7, b - 7, r - 7, b - 2);
    if (shape == EXEMPLAR_ROW || shape == EXEMPLAR_BLOCK) {
        // The crossbar of each T mark is five pixels long. With r - l = 100, xm is 50 and the
        // stroke from 48 to 53 covers 48 to 52, centred on xm.
        int xm = l + (r - l) / 2, from = l + (r - l - 5) / 2 + 1, to = l + (r - l + 5) / 2 + 1;
        Stroke(dc, xm, t + 2, xm, t + 7);
        Stroke(dc, xm, b - 3, xm, b - 7);
        Stroke(dc, from, t + 6, to, t + 6);
        Stroke(dc, from, b - 7, to, b - 7);
    }
    if (shape == EXEMPLAR_COLUMN || shape == EXEMPLAR_BLOCK) {
        int ym = t + (b - t) / 2, from = t + (b - t - 5) / 2 + 1, to = t + (b - t + 5) / 2 + 1;
        Stroke(dc, l + 2, ym, l + 7, ym);
        Stroke(dc, r - 3, ym, r - 7, ym);
        Stroke(dc, l + 6, from, l + 6, to);
        Stroke(dc, r - 7, from, r - 7, to);
    }
    SelectObject(dc, previous);
}

static void PaintSampleTexts(HDC dc, HWND window, ExemplarShape shape, int l, int t, int r, int b)
{
    const WCHAR* text = LoadUiString(IDS_EXEMPLAR_SAMPLE);
    if (!text) return;
    HWND parent = GetParent(window);
    // The sample uses the font of the parent page. WM_GETFONT answers NULL for a window on the
    // system font, hence the stock font as a fallback.
    HFONT font = parent ? (HFONT)SendMessageW(parent, WM_GETFONT, 0, 0) : NULL;
    HGDIOBJ previous = SelectObject(dc, font ? (HGDIOBJ)font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    int length = (int)wcslen(text);
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc, text, length, &size);
    int centreX = l + (r - l - size.cx) / 2, centreY = t + (b - t - size.cy) / 2;
    int xs[2] = {centreX, centreX}, ys[2] = {centreY, centreY};
    int across = shape == EXEMPLAR_ROW || shape == EXEMPLAR_BLOCK,
        down = shape == EXEMPLAR_COLUMN || shape == EXEMPLAR_BLOCK;
    if (across) {
        // Each text is centred in its half and then moved about two pixels towards the middle.
        // With r - l = 100 and a text 20 wide, the offsets are 17 and 62, so the centres are 27
        // and 72 instead of 25 and 75.
        xs[0] = l + ((r - l) / 2 - size.cx + 5) / 2;
        xs[1] = l + ((r - l) * 3 / 2 - size.cx - 5) / 2;
    }
    if (down) {
        ys[0] = t + ((b - t) / 2 - size.cy + 5) / 2;
        ys[1] = t + ((b - t) * 3 / 2 - size.cy - 5) / 2;
    }
    // Draws one text for a single cell, two for a row or column and four for a block.
    for (int i = 0; i < (down ? 2 : 1); i++) {
        for (int j = 0; j < (across ? 2 : 1); j++) TextOutW(dc, xs[j], ys[i], text, length);
    }
    SelectObject(dc, previous);
}

static void FillMixedBar(HDC dc, int left, int top, int right, int bottom)
{
    RECT bar = {left, top, right, bottom};
    FillCellPattern(dc, 2, &bar, RGB(0, 0, 0), RGB(255, 255, 255));
}

// One edge: its style in its place, the grey bar when it is mixed, nothing for style 0.
static void PaintExemplarEdge(HDC dc, const FormatBorderEdge* edge, int which, int l, int t, int r, int b)
{
    int xm = l + (r - l) / 2, ym = t + (b - t) / 2;
    // A mixed edge is settled first, so its style and colour are not read.
    if (!edge->determinate) {
        // The inside bars are three pixels thick around the middle. With r - l = 100, xv is 49 and
        // the bar ends at 52, with xm = 50 as its centre.
        int xv = l + (r - l - 3) / 2 + 1, yh = t + (b - t - 3) / 2 + 1;
        switch (which) {
        case FORMAT_EDGE_TOP: FillMixedBar(dc, l + 6, t + 6, r - 6, t + 9); break;
        case FORMAT_EDGE_BOTTOM: FillMixedBar(dc, l + 6, b - 9, r - 6, b - 6); break;
        case FORMAT_EDGE_LEFT: FillMixedBar(dc, l + 6, t + 6, l + 9, b - 6); break;
        case FORMAT_EDGE_RIGHT: FillMixedBar(dc, r - 9, t + 6, r - 6, b - 6); break;
        case FORMAT_EDGE_INSIDE_VERTICAL: FillMixedBar(dc, xv, t + 6, xv + 3, b - 6); break;
        // The default is the inside horizontal edge here, but the inside vertical one in the
        // switch below.
        default: FillMixedBar(dc, l + 6, yh, r - 6, yh + 3); break;
        }
        return;
    }
    // The test precedes the narrowing to uint8_t, which would turn a negative style into a large
    // positive one.
    if (edge->style <= 0) return;
    uint8_t style = (uint8_t)edge->style, colour = (uint8_t)edge->colour;
    switch (which) {
    case FORMAT_EDGE_TOP: DrawHorizontalBorder(dc, l + 6, r - 7, t + 7, style, colour, BORDER_SPILL); break;
    case FORMAT_EDGE_BOTTOM: DrawHorizontalBorder(dc, l + 6, r - 7, b - 6, style, colour, BORDER_SPILL); break;
    case FORMAT_EDGE_INSIDE_HORIZONTAL:
        DrawHorizontalBorder(dc, l + 6, r - 7, ym + 1, style, colour, BORDER_SPILL);
        break;
    case FORMAT_EDGE_LEFT: DrawVerticalBorder(dc, l + 7, t + 6, b - 7, style, colour, BORDER_SPILL); break;
    case FORMAT_EDGE_RIGHT: DrawVerticalBorder(dc, r - 6, t + 6, b - 7, style, colour, BORDER_SPILL); break;
    default: DrawVerticalBorder(dc, xm + 1, t + 6, b - 7, style, colour, BORDER_SPILL); break;
    }
}

static void PaintExemplar(HWND window, int kind, HDC dc)
{
    (void)kind;
    // The window's extra bytes at offset 0 hold the state pointer, so the window class must
    // reserve room for it. The control only reads the state.
    const FormatCellsState* state = (const FormatCellsState*)GetWindowLongPtrW(window, 0);
    RECT client;
    GetClientRect(window, &client);
    RECT inner = client;
    // BF_ADJUST shrinks inner to the area within the sunken frame, and all later coordinates are
    // relative to that. Clicks are measured over the whole client area instead.
    DrawEdge(dc, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    FillRect(dc, &inner, (HBRUSH)GetStockObject(WHITE_BRUSH));
    int l = inner.left, t = inner.top, r = inner.right, b = inner.bottom;
    ExemplarShape shape = ChooseExemplarShape(state);
    PaintGuideMarks(dc, shape, l, t, r, b);
    PaintSampleTexts(dc, window, shape, l, t, r, b);
    // Without a state the guide marks and a single sample text still appear, but no edges.
    if (!state) return;
    // One bit per edge number, in the order of ExemplarShape. An inside edge that the shape has no
    // room for is skipped even if the state gives it a style.
    static const int shown[EXEMPLAR_SHAPE_COUNT] = {
        /* single */ 1 << T | 1 << L | 1 << B | 1 << R,
        /* row */ 1 << T | 1 << L | 1 << B | 1 << R | 1 << V,
        /* column */ 1 << T | 1 << L | 1 << B | 1 << R | 1 << H,
        /* block */ 0x3F,
    };
    for (int edge = 0; edge < FORMAT_EDGE_COUNT; edge++) {
        if (shown[shape] & (1 << edge)) PaintExemplarEdge(dc, &state->edges[edge], edge, l, t, r, b);
    }
}

LRESULT CALLBACK BorderExemplarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
    // Both messages share one painter, and the final 0 is the kind that PaintExemplar ignores.
    case WM_PRINTCLIENT: return PaintControlWindow(window, message, wParam, PaintExemplar, 0);
    case WM_LBUTTONDOWN: {
        RECT client;
        GetClientRect(window, &client);
        const FormatCellsState* state = (const FormatCellsState*)GetWindowLongPtrW(window, 0);
        // The casts to short keep the sign of the coordinates. Without them -1 would read as 65535
        // and be clamped to the last column instead of the first.
        int edge = ChooseExemplarEdge(ChooseExemplarShape(state), client.right, client.bottom, (short)LOWORD(lParam),
                                      (short)HIWORD(lParam));
        HWND parent = GetParent(window);
        // lParam carries the edge number, not the control's window handle as is usual for
        // WM_COMMAND, and 0 is a valid edge. Nothing is changed or redrawn here, so the state's
        // update and the repaint are left to the parent.
        if (parent) SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), 0), (LPARAM)edge);
        return 0;
    }
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}
