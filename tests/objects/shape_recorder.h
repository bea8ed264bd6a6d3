// Test support for drawing: a recorder that plays drawing into an enhanced
// metafile and reads back each figure with the pen and brush it was drawn
// with, and a small 32-bit DIB section for reading pixels.
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "objects/objects.h"
#include "tests/common/test_support.h"

enum RecordedKind {
    RK_POLYGON, RK_POLYLINE, RK_POLYBEZIER, RK_RECTANGLE, RK_ROUNDRECT, RK_ELLIPSE, RK_ARC, RK_TEXT,
};

struct RecordedFigure {
    RecordedKind kind;
    std::vector<POINT> points;  // vertices; a box figure's two corners; an arc's box corners, start and end
    RECT box;                   // the box of Rectangle, RoundRect, Ellipse and Arc as passed
    SIZE corner;                // RoundRect's corner ellipse
    bool penNull;
    COLORREF penColour;
    bool brushNull;
    COLORREF brushColour;
    std::wstring text;
    COLORREF textColour;
};

struct ShapeRecording {
    std::vector<RecordedFigure> figures;
    int created = 0;            // pens and brushes created while recording
    int deleted = 0;            // of those, deleted again
    bool penRestored = false;   // the pen selected at the end is the one selected at the start
    bool brushRestored = false;
    COLORREF finalTextColour = 0;

    // The figures of one kind, in drawing order.
    std::vector<const RecordedFigure*> Of(RecordedKind kind) const
    {
        std::vector<const RecordedFigure*> out;
        for (const auto& f : figures) {
            if (f.kind == kind) out.push_back(&f);
        }
        return out;
    }
};

// Pen or brush state of the metafile's device context while it is read.
struct RecorderObject {
    bool isPen;
    bool isNull;
    COLORREF colour;
};

struct RecorderState {
    RecorderObject pen;
    RecorderObject brush;
    COLORREF textColour;
};

// The box of a figure record as the drawing call passed it: the metafile keeps
// boxes with inclusive right and bottom edges.
inline RECT PassedBox(const RECTL& box)
{
    return RECT{box.left, box.top, box.right + 1, box.bottom + 1};
}

// Parses the records of an enhanced metafile into figures. Figures with no
// area or no points are not recorded by the metafile at all.
inline void ReadMetafileFigures(HENHMETAFILE metafile, ShapeRecording* out)
{
    UINT size = GetEnhMetaFileBits(metafile, 0, NULL);
    std::vector<BYTE> bits(size);
    GetEnhMetaFileBits(metafile, size, bits.data());
    std::vector<RecorderObject> table(256);
    std::vector<bool> live(256, false);
    RecorderState state = {{true, false, RGB(0, 0, 0)}, {false, false, RGB(255, 255, 255)}, RGB(0, 0, 0)};
    const RecorderState initial = state;
    std::vector<RecorderState> saved;
    auto stock = [](DWORD index) {
        index &= 0x7FFFFFFF;
        switch (index) {
        case WHITE_BRUSH: return RecorderObject{false, false, RGB(255, 255, 255)};
        case BLACK_BRUSH: return RecorderObject{false, false, RGB(0, 0, 0)};
        case NULL_BRUSH: return RecorderObject{false, true, 0};
        case WHITE_PEN: return RecorderObject{true, false, RGB(255, 255, 255)};
        case BLACK_PEN: return RecorderObject{true, false, RGB(0, 0, 0)};
        case NULL_PEN: return RecorderObject{true, true, 0};
        default: return RecorderObject{false, false, 0};
        }
    };
    auto figure = [&](RecordedKind kind) {
        RecordedFigure f = {};
        f.kind = kind;
        f.penNull = state.pen.isNull;
        f.penColour = state.pen.colour;
        f.brushNull = state.brush.isNull;
        f.brushColour = state.brush.colour;
        f.textColour = state.textColour;
        return f;
    };
    size_t at = 0;
    while (at + 8 <= bits.size()) {
        const ENHMETARECORD* record = (const ENHMETARECORD*)&bits[at];
        const BYTE* body = &bits[at];
        switch (record->iType) {
        case EMR_POLYGON16:
        case EMR_POLYLINE16:
        case EMR_POLYBEZIER16: {
            const EMRPOLYLINE16* r = (const EMRPOLYLINE16*)body;
            RecordedFigure f = figure(record->iType == EMR_POLYGON16    ? RK_POLYGON
                                      : record->iType == EMR_POLYLINE16 ? RK_POLYLINE
                                                                        : RK_POLYBEZIER);
            for (DWORD i = 0; i < r->cpts; i++) f.points.push_back(POINT{r->apts[i].x, r->apts[i].y});
            out->figures.push_back(f);
            break;
        }
        case EMR_POLYGON:
        case EMR_POLYLINE:
        case EMR_POLYBEZIER: {
            const EMRPOLYLINE* r = (const EMRPOLYLINE*)body;
            RecordedFigure f = figure(record->iType == EMR_POLYGON    ? RK_POLYGON
                                      : record->iType == EMR_POLYLINE ? RK_POLYLINE
                                                                      : RK_POLYBEZIER);
            for (DWORD i = 0; i < r->cptl; i++) f.points.push_back(POINT{r->aptl[i].x, r->aptl[i].y});
            out->figures.push_back(f);
            break;
        }
        case EMR_RECTANGLE:
        case EMR_ELLIPSE: {
            const EMRRECTANGLE* r = (const EMRRECTANGLE*)body;
            RecordedFigure f = figure(record->iType == EMR_RECTANGLE ? RK_RECTANGLE : RK_ELLIPSE);
            f.box = PassedBox(r->rclBox);
            f.points = {POINT{f.box.left, f.box.top}, POINT{f.box.right, f.box.bottom}};
            out->figures.push_back(f);
            break;
        }
        case EMR_ROUNDRECT: {
            const EMRROUNDRECT* r = (const EMRROUNDRECT*)body;
            RecordedFigure f = figure(RK_ROUNDRECT);
            f.box = PassedBox(r->rclBox);
            f.corner = SIZE{r->szlCorner.cx, r->szlCorner.cy};
            f.points = {POINT{f.box.left, f.box.top}, POINT{f.box.right, f.box.bottom}};
            out->figures.push_back(f);
            break;
        }
        case EMR_ARC: {
            const EMRARC* r = (const EMRARC*)body;
            RecordedFigure f = figure(RK_ARC);
            f.box = PassedBox(r->rclBox);
            f.points = {POINT{f.box.left, f.box.top}, POINT{f.box.right, f.box.bottom},
                        POINT{r->ptlStart.x, r->ptlStart.y}, POINT{r->ptlEnd.x, r->ptlEnd.y}};
            out->figures.push_back(f);
            break;
        }
        case EMR_EXTTEXTOUTW: {
            const EMREXTTEXTOUTW* r = (const EMREXTTEXTOUTW*)body;
            RecordedFigure f = figure(RK_TEXT);
            const WCHAR* text = (const WCHAR*)(body + r->emrtext.offString);
            f.text.assign(text, r->emrtext.nChars);
            f.points = {POINT{r->emrtext.ptlReference.x, r->emrtext.ptlReference.y}};
            out->figures.push_back(f);
            break;
        }
        case EMR_CREATEPEN: {
            const EMRCREATEPEN* r = (const EMRCREATEPEN*)body;
            if (r->ihPen < table.size()) {
                table[r->ihPen] = RecorderObject{true, r->lopn.lopnStyle == PS_NULL, r->lopn.lopnColor};
                live[r->ihPen] = true;
            }
            out->created++;
            break;
        }
        case EMR_CREATEBRUSHINDIRECT: {
            const EMRCREATEBRUSHINDIRECT* r = (const EMRCREATEBRUSHINDIRECT*)body;
            if (r->ihBrush < table.size()) {
                table[r->ihBrush] = RecorderObject{false, r->lb.lbStyle == BS_NULL, r->lb.lbColor};
                live[r->ihBrush] = true;
            }
            out->created++;
            break;
        }
        case EMR_SELECTOBJECT: {
            const EMRSELECTOBJECT* r = (const EMRSELECTOBJECT*)body;
            RecorderObject o = (r->ihObject & 0x80000000) ? stock(r->ihObject)
                               : r->ihObject < table.size() ? table[r->ihObject]
                                                            : RecorderObject{false, false, 0};
            if (o.isPen) state.pen = o;
            else state.brush = o;
            break;
        }
        case EMR_DELETEOBJECT: {
            const EMRDELETEOBJECT* r = (const EMRDELETEOBJECT*)body;
            if (r->ihObject < live.size() && live[r->ihObject]) {
                live[r->ihObject] = false;
                out->deleted++;
            }
            break;
        }
        case EMR_SETTEXTCOLOR:
            state.textColour = ((const EMRSETTEXTCOLOR*)body)->crColor;
            break;
        case EMR_SAVEDC:
            saved.push_back(state);
            break;
        case EMR_RESTOREDC: {
            int relative = ((const EMRRESTOREDC*)body)->iRelative;
            while (relative < 0 && !saved.empty()) {
                state = saved.back();
                saved.pop_back();
                relative++;
            }
            break;
        }
        default:
            break;
        }
        if (record->nSize < 8) break;
        at += record->nSize;
    }
    out->penRestored = state.pen.isNull == initial.pen.isNull && state.pen.colour == initial.pen.colour &&
                       state.pen.isPen;
    out->brushRestored = state.brush.isNull == initial.brush.isNull && state.brush.colour == initial.brush.colour;
    out->finalTextColour = state.textColour;
}

// Records what `draw` does on a fresh metafile device context.
template <typename Draw>
ShapeRecording RecordDrawing(Draw draw)
{
    ShapeRecording recording;
    HDC dc = CreateEnhMetaFileW(NULL, NULL, NULL, NULL);
    EXPECT_NE(nullptr, dc);
    if (!dc) return recording;
    draw(dc);
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    ReadMetafileFigures(metafile, &recording);
    DeleteEnhMetaFile(metafile);
    return recording;
}

// PaintShape of the object into rect, recorded.
inline ShapeRecording RecordShape(const DrawingObject* object, RECT rect)
{
    return RecordDrawing([&](HDC dc) { PaintShape(object, dc, &rect); });
}

// One renderer called directly with a frame like PaintShape's (line and fill
// on, black line); the frame is returned for its text rectangle.
inline ShapeRecording RecordRenderer(const DrawingObject* object, RECT rect, ShapeFrame* frame)
{
    memset(frame, 0, sizeof *frame);
    frame->lineOn = 1;
    frame->fillOn = 1;
    frame->textRect = rect;
    FillShapeFrameSize(frame, &rect);
    return RecordDrawing([&](HDC dc) {
        ShapeRenderer renderer = ShapeRendererTable[object->shapeType];
        if (renderer) renderer(dc, &rect, object, frame);
    });
}

// A top-down 32-bit DIB section selected into a memory device context.
struct PixelCanvas {
    HDC dc = NULL;
    HBITMAP bitmap = NULL;
    HGDIOBJ previous = NULL;
    uint32_t* bits = NULL;
    int width = 0;
    int height = 0;

    PixelCanvas(int w, int h, COLORREF background) : width(w), height(h)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc = CreateCompatibleDC(NULL);
        void* pixels = NULL;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, NULL, 0);
        bits = (uint32_t*)pixels;
        previous = SelectObject(dc, bitmap);
        HBRUSH brush = CreateSolidBrush(background);
        RECT all = {0, 0, w, h};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    ~PixelCanvas()
    {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    PixelCanvas(const PixelCanvas&) = delete;
    PixelCanvas& operator=(const PixelCanvas&) = delete;

    // The colour at (x, y) as a COLORREF.
    COLORREF At(int x, int y) const
    {
        GdiFlush();
        uint32_t v = bits[y * width + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
};

inline bool operator==(const POINT& a, const POINT& b)
{
    return a.x == b.x && a.y == b.y;
}

inline void PrintTo(const POINT& p, std::ostream* os)
{
    *os << "(" << p.x << ", " << p.y << ")";
}

inline bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline void PrintTo(const RECT& r, std::ostream* os)
{
    *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

// The vertex lists of the recorded figures of one kind, in drawing order.
inline std::vector<std::vector<POINT>> PointsOf(const ShapeRecording& recording, RecordedKind kind)
{
    std::vector<std::vector<POINT>> out;
    for (const auto* f : recording.Of(kind)) out.push_back(f->points);
    return out;
}

// An object of a shape type with the given properties (the caller keeps the array).
inline DrawingObject MakeShapeObject(int shapeType, ObjectProperty* properties = NULL, int count = 0)
{
    DrawingObject object = {};
    object.type = OT_AUTOSHAPE;
    object.shapeType = (uint16_t)shapeType;
    object.properties = properties;
    object.propertyCount = count;
    return object;
}

// A polygon shape's figures and text rectangle in the box (7, 11) - (100, 68):
// 93 x 57, so that the frame's fractions round in different directions.
struct PolygonShapeCase {
    int shapeType;
    std::vector<std::vector<POINT>> polygons;
    RECT text;
};

static const RECT ShapeBox = {7, 11, 100, 68};

// Draws each case's renderer and compares its polygons and text rectangle.
inline void ExpectPolygonShapes(const std::vector<PolygonShapeCase>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shapeType);
        DrawingObject object = MakeShapeObject(c.shapeType);
        ShapeFrame frame;
        ShapeRecording r = RecordRenderer(&object, ShapeBox, &frame);
        EXPECT_EQ(c.polygons, PointsOf(r, RK_POLYGON));
        EXPECT_EQ(c.text, frame.textRect);
    }
}
