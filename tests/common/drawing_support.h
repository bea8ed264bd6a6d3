// Driving the code through drawing: a recorder that plays drawing into an
// enhanced metafile and reads back each figure with the pen, brush and text
// colour in force; a small top-down 32-bit DIB section to draw on and read
// pixels from; and the pixels of packed DIBs the code writes.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <stdint.h>

#include <ostream>
#include <string>
#include <vector>

enum RecordedKind {
    RK_POLYGON, RK_POLYLINE, RK_POLYBEZIER, RK_RECTANGLE, RK_ROUNDRECT, RK_ELLIPSE, RK_ARC, RK_PIE, RK_PIXEL,
    RK_TEXT, RK_FILL, RK_BLIT, RK_LINE,
};

struct RecordedFigure {
    RecordedKind kind;
    // Vertices; a box figure's two corners; an arc's or a pie's box corners,
    // start and end; a pixel's point; a text's reference point; a line's end.
    std::vector<POINT> points;
    RECT box;                   // a box figure's box as the drawing call passed it; a fill's or blit's rectangle
    SIZE corner;                // RoundRect's corner ellipse
    COLORREF colour;            // a pixel's colour
    std::wstring text;
    COLORREF textColour;        // the text colour in force
    bool penNull;
    COLORREF penColour;
    bool brushNull;
    COLORREF brushColour;
};

struct DrawingRecording {
    std::vector<RecordedFigure> figures;
    int created = 0;            // pens and brushes created while recording
    int deleted = 0;            // of those, deleted again
    bool penRestored = false;   // the pen selected at the end is the one selected at the start
    bool brushRestored = false;
    COLORREF finalTextColour = 0;

    // The figures of one kind, in drawing order.
    std::vector<const RecordedFigure*> Of(RecordedKind kind) const;
    // The texts drawn, in order.
    std::vector<std::wstring> Texts() const;
    // The first text figure with this text, or NULL.
    const RecordedFigure* FindText(const std::wstring& text) const;
};

// A metafile device context to draw on, and the figures read back from it
// (the context is closed). Figures with no area or no points are not kept by
// the metafile at all.
HDC BeginRecording();
// The same with a frame of width x height screen pixels.
HDC BeginRecording(int width, int height);
DrawingRecording EndRecording(HDC dc);

// Records what `draw` does on a fresh metafile device context.
template <typename Draw>
DrawingRecording RecordDrawing(Draw draw)
{
    HDC dc = BeginRecording();
    EXPECT_NE(nullptr, dc);
    if (!dc) return DrawingRecording();
    draw(dc);
    return EndRecording(dc);
}

template <typename Draw>
DrawingRecording RecordDrawing(int width, int height, Draw draw)
{
    HDC dc = BeginRecording(width, height);
    EXPECT_NE(nullptr, dc);
    if (!dc) return DrawingRecording();
    draw(dc);
    return EndRecording(dc);
}

// The vertex lists of the recorded figures of one kind, in drawing order.
std::vector<std::vector<POINT>> PointsOf(const DrawingRecording& recording, RecordedKind kind);

// A top-down 32-bit DIB section selected into a memory device context, filled
// with the background; every object the canvas selected is restored and deleted.
struct DibCanvas {
    HDC dc = NULL;
    HBITMAP bitmap = NULL;
    HGDIOBJ previous = NULL;
    uint32_t* pixels = NULL;
    int width = 0, height = 0;

    DibCanvas(int w, int h, COLORREF background = RGB(255, 255, 255));
    ~DibCanvas();
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;

    // The colour at (x, y); CLR_INVALID outside the canvas.
    COLORREF Pixel(int x, int y) const;
    // Pixels of the colour inside [left, right) x [top, bottom).
    int Count(COLORREF colour, int left, int top, int right, int bottom) const;
    // Pixels outside the rectangle that differ from the colour.
    int CountOutside(const RECT& rect, COLORREF colour) const;
    void Save(const char* path) const;      // a 24-bit .bmp, for looking at
};

// The bounding box of the pixels inside `within` that differ from the
// background; empty ({0, 0, 0, 0}) when there are none.
template <typename PixelAt>
RECT InkBox(PixelAt pixel, COLORREF background, const RECT& within)
{
    RECT box = {0, 0, 0, 0};
    bool any = false;
    for (int y = within.top; y < within.bottom; y++) {
        for (int x = within.left; x < within.right; x++) {
            if (pixel(x, y) == background) continue;
            if (!any) box = {x, y, x + 1, y + 1};
            any = true;
            if (x < box.left) box.left = x;
            if (x >= box.right) box.right = x + 1;
            if (y >= box.bottom) box.bottom = y + 1;
        }
    }
    return box;
}
RECT InkBox(const DibCanvas& canvas, COLORREF background, const RECT& within);
// 1 when both canvases hold the same pixels.
bool SamePixels(const DibCanvas& a, const DibCanvas& b);
// The pixel of a system colour as a 32-bit DIB section stores and reads it back.
COLORREF SystemPixel(int index);

// The colour of pixel (x, y), top row first, of a packed DIB: a 12-byte core
// or 40-byte header, its colour table (as many entries as a 40-byte header
// states) and rows of 1, 4, 8 or 24 bits; CLR_INVALID for an index past the table.
COLORREF PackedDibPixel(const uint8_t* dib, int x, int y);
// The pixel (x, y), top row first, of 24-bit rows stored bottom row first.
COLORREF RowsPixel(const uint8_t* rows, int width, int height, int x, int y);

bool operator==(const POINT& a, const POINT& b);
void PrintTo(const POINT& p, std::ostream* os);
bool operator==(const RECT& a, const RECT& b);
void PrintTo(const RECT& r, std::ostream* os);
