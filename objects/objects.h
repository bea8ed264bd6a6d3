// What the other folders call in objects/: painting a preset shape, the shape
// renderer table, the geometry routines the renderers share, and the arrowhead
// that the formatting dialogs also draw. Coordinates are device pixels; an
// object rectangle's right and bottom are exclusive.
#pragma once

#include "workbook/workbook.h"

enum { SHAPE_TYPE_COUNT = 203, CIRCLE_POINT_COUNT = 204, ELLIPSE_ARC_POINT_MAX = 206 };

// The per-call frame of one shape: line and fill state, the text rectangle the
// renderer adjusts, and the object's size with its standard fractions. The
// fractions other than the halves round halves up; the halves truncate.
struct ShapeFrame {
    int32_t lineOn;         // IsObjectLineOn of the object
    COLORREF lineColor;     // the pen's colour; 0 while the line is off
    int32_t fillOn;         // IsObjectFillOn of the object
    RECT textRect;          // starts as the object rectangle
    int32_t width;          // w = right - left
    int32_t widthHalf;      // w / 2
    int32_t widthThird;     // (2w + 3) / 6
    int32_t widthQuarter;   // (w + 2) / 4
    int32_t widthFifth;     // (2w + 5) / 10
    int32_t widthSixth;     // (w + 3) / 6
    int32_t widthEighth;    // (w + 4) / 8
    int32_t widthTenth;     // (w + 5) / 10
    int32_t height;         // h = bottom - top
    int32_t heightHalf;
    int32_t heightThird;
    int32_t heightQuarter;
    int32_t heightSixth;    // the sixth stands before the fifth in this group
    int32_t heightFifth;
    int32_t heightEighth;
    int32_t heightTenth;
};

// A renderer draws the outline of one shape type with the selected pen and
// brush and moves the edges of frame->textRect; 1 when it drew, 0 when not.
typedef int (*ShapeRenderer)(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame* frame);

// Indexed by ShapeType 0 to 202; NULL where only the text is drawn.
extern const ShapeRenderer ShapeRendererTable[SHAPE_TYPE_COUNT];

// Draws the shape and its text into rect; the pen, brush and text colour of
// the device context are restored and every GDI object made is deleted.
void PaintShape(const DrawingObject* object, HDC dc, const RECT* rect);
// 1 for the shape types whose drawing may leave the object rectangle.
int IsOverhangingShapeType(int shapeType);

// Draws an arrowhead of an OfficeArt line-end style (1 triangle, 2 stealth,
// 3 diamond, 4 oval, 5 open; others nothing) with its tip at (x2, y2),
// pointing from (x1, y1) toward it, filled with colour; the outline uses the
// current pen.
void DrawArrowhead(HDC dc, int x1, int y1, int x2, int y2, int style, COLORREF colour);

// Draws text word-wrapped inside rect with a transparent background (nothing
// for an empty text).
void DrawObjectText(HDC dc, const WCHAR* text, const RECT* rect);

// ---------------------------------------------------------------------------
// Geometry shared by the renderers
// ---------------------------------------------------------------------------

// The 204-point ellipse outline with radii (a, b) about (0, 0), counter-clockwise
// on the screen from (a, 0): indices 0-50 upper right, 51-101 upper left,
// 102-152 lower left, 153-203 lower right. Negative radii count as 0. Returns 204.
int BuildCirclePoints(int a, int b, POINT* out);
// The point of the ellipse with radii (a, b) in the direction angle (radians,
// counter-clockwise, y up), relative to its centre in screen orientation.
void ComputeEllipsePoint(int a, int b, double angle, POINT* out);
// The rectangle's ellipse counter-clockwise from the direction of p1 to that of
// p2, both ends exact, in device coordinates; out holds ELLIPSE_ARC_POINT_MAX
// points. Returns the count.
int BuildEllipseArcPoints(const RECT* rect, POINT p1, POINT p2, POINT* out);
void ReversePoints(POINT* points, int count);
// y at x (or x at y) on the segment from points[i - 1] to points[i].
int InterpolateYAtX(const POINT* points, int i, int x);
int InterpolateXAtY(const POINT* points, int i, int y);
// Replaces each of the four (x, y) pairs by the adjust properties 327 to 334
// that are present and maps them from the 21600 space into rect.
void MapAdjustPointsToRect(const DrawingObject* object, const RECT* rect, POINT* pairs);
// Fills rect with the current brush and no outline.
void FillRectNoOutline(HDC dc, const RECT* rect);

// The object rectangle's edges with the frame's fractions under short names,
// and m, the smaller of w and h.
struct ShapeMetrics {
    int L, T, R, B;
    int w, w2, w3, w4, w5, w6, w8, w10;
    int h, h2, h3, h4, h5, h6, h8, h10;
    int m;
};
ShapeMetrics GetShapeMetrics(const RECT* rect, const ShapeFrame* frame);
// The same for a box at (left, top) of size w x h, fractions computed afresh.
ShapeMetrics MakeShapeMetrics(int left, int top, int w, int h);
// Fills a frame's size fields from a rectangle (textRect and the line and fill
// fields are left alone).
void FillShapeFrameSize(ShapeFrame* frame, const RECT* rect);

// Copies circle[first] ... circle[last] (backward when last < first) plus the
// centre into out; returns the number copied.
int CopyCirclePoints(POINT* out, const POINT* circle, int first, int last, int cx, int cy);
// Text rectangle moves: deflate both sides by (dx, dy); the inset that keeps
// text inside the inscribed ellipse; the inset for a corner radius d.
void DeflateShapeText(ShapeFrame* frame, int dx, int dy);
void InsetShapeTextForEllipse(ShapeFrame* frame);
void InsetShapeTextForCornerArc(ShapeFrame* frame, int d);
// Polygon filled with the current brush and no outline.
void FillPolygonNoOutline(HDC dc, const POINT* points, int count);
// A floating-point pixel value truncated toward zero after it has been rounded
// to double precision, so that the x87 unit's wider registers of the 32-bit
// build cannot move a value that is exactly an integer in doubles below it.
LONG TruncateToPixel(double value);
// One Polygon of a fixed vertex list.
template <int N>
inline void DrawShapePolygon(HDC dc, const POINT (&points)[N])
{
    Polygon(dc, points, N);
}
// One straight segment with the current pen.
void DrawShapeSegment(HDC dc, int x1, int y1, int x2, int y2);

// ---------------------------------------------------------------------------
// The renderers, by file
// ---------------------------------------------------------------------------

#define SHAPE_RENDERER(name) int name(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame* frame)

// shape_frame.cpp
SHAPE_RENDERER(DrawFreeformShape);
// basic_shapes.cpp
SHAPE_RENDERER(DrawRectangleShape);
SHAPE_RENDERER(DrawRoundRectangleShape);
SHAPE_RENDERER(DrawEllipseShape);
SHAPE_RENDERER(DrawDiamondShape);
SHAPE_RENDERER(DrawIsocelesTriangleShape);
SHAPE_RENDERER(DrawRightTriangleShape);
SHAPE_RENDERER(DrawParallelogramShape);
SHAPE_RENDERER(DrawTrapezoidShape);
SHAPE_RENDERER(DrawHexagonShape);
SHAPE_RENDERER(DrawOctagonShape);
SHAPE_RENDERER(DrawPlusShape);
SHAPE_RENDERER(DrawCubeShape);
SHAPE_RENDERER(DrawArcShape);
SHAPE_RENDERER(DrawPlaqueShape);
SHAPE_RENDERER(DrawCanShape);
SHAPE_RENDERER(DrawDonutShape);
SHAPE_RENDERER(DrawPentagonShape);
SHAPE_RENDERER(DrawNoSmokingShape);
SHAPE_RENDERER(DrawFoldedCornerShape);
SHAPE_RENDERER(DrawLightningBoltShape);
SHAPE_RENDERER(DrawHeartShape);
SHAPE_RENDERER(DrawBevelShape);
SHAPE_RENDERER(DrawBlockArcShape);
SHAPE_RENDERER(DrawSunShape);
SHAPE_RENDERER(DrawMoonShape);
// lines_connectors.cpp
SHAPE_RENDERER(DrawLineShape);
SHAPE_RENDERER(DrawBentConnector3Shape);
SHAPE_RENDERER(DrawCurvedConnector3Shape);
// block_arrows.cpp
SHAPE_RENDERER(DrawArrowShape);
SHAPE_RENDERER(DrawHomePlateShape);
SHAPE_RENDERER(DrawChevronShape);
SHAPE_RENDERER(DrawLeftArrowShape);
SHAPE_RENDERER(DrawDownArrowShape);
SHAPE_RENDERER(DrawUpArrowShape);
SHAPE_RENDERER(DrawLeftRightArrowShape);
SHAPE_RENDERER(DrawUpDownArrowShape);
SHAPE_RENDERER(DrawQuadArrowShape);
SHAPE_RENDERER(DrawLeftUpArrowShape);
SHAPE_RENDERER(DrawBentUpArrowShape);
SHAPE_RENDERER(DrawBentArrowShape);
SHAPE_RENDERER(DrawStripedRightArrowShape);
SHAPE_RENDERER(DrawNotchedRightArrowShape);
SHAPE_RENDERER(DrawLeftRightUpArrowShape);
SHAPE_RENDERER(DrawLeftArrowCalloutShape);
SHAPE_RENDERER(DrawRightArrowCalloutShape);
SHAPE_RENDERER(DrawUpArrowCalloutShape);
SHAPE_RENDERER(DrawDownArrowCalloutShape);
SHAPE_RENDERER(DrawLeftRightArrowCalloutShape);
SHAPE_RENDERER(DrawUpDownArrowCalloutShape);
SHAPE_RENDERER(DrawQuadArrowCalloutShape);
// curved_arrows.cpp
SHAPE_RENDERER(DrawCircularArrowShape);
SHAPE_RENDERER(DrawUturnArrowShape);
SHAPE_RENDERER(DrawCurvedRightArrowShape);
SHAPE_RENDERER(DrawCurvedLeftArrowShape);
SHAPE_RENDERER(DrawCurvedUpArrowShape);
SHAPE_RENDERER(DrawCurvedDownArrowShape);
// flowchart_shapes.cpp
SHAPE_RENDERER(DrawFlowChartPredefinedProcessShape);
SHAPE_RENDERER(DrawFlowChartInternalStorageShape);
SHAPE_RENDERER(DrawFlowChartDocumentShape);
SHAPE_RENDERER(DrawFlowChartMultidocumentShape);
SHAPE_RENDERER(DrawFlowChartTerminatorShape);
SHAPE_RENDERER(DrawFlowChartManualInputShape);
SHAPE_RENDERER(DrawFlowChartPunchedCardShape);
SHAPE_RENDERER(DrawFlowChartPunchedTapeShape);
SHAPE_RENDERER(DrawFlowChartCollateShape);
SHAPE_RENDERER(DrawFlowChartMergeShape);
SHAPE_RENDERER(DrawFlowChartOnlineStorageShape);
SHAPE_RENDERER(DrawFlowChartMagneticTapeShape);
SHAPE_RENDERER(DrawFlowChartMagneticDrumShape);
SHAPE_RENDERER(DrawFlowChartDisplayShape);
SHAPE_RENDERER(DrawFlowChartDelayShape);
SHAPE_RENDERER(DrawFlowChartAlternateProcessShape);
SHAPE_RENDERER(DrawFlowChartOffpageConnectorShape);
// stars_waves.cpp
SHAPE_RENDERER(DrawStarShape);
SHAPE_RENDERER(DrawSealShape);
SHAPE_RENDERER(DrawWaveShape);
SHAPE_RENDERER(DrawIrregularSeal1Shape);
SHAPE_RENDERER(DrawIrregularSeal2Shape);
SHAPE_RENDERER(DrawDoubleWaveShape);
// callouts.cpp
SHAPE_RENDERER(DrawCallout1Shape);
SHAPE_RENDERER(DrawCallout2Shape);
SHAPE_RENDERER(DrawCallout3Shape);
SHAPE_RENDERER(DrawAccentCallout1Shape);
SHAPE_RENDERER(DrawAccentCallout2Shape);
SHAPE_RENDERER(DrawAccentCallout3Shape);
SHAPE_RENDERER(DrawBorderCallout1Shape);
SHAPE_RENDERER(DrawBorderCallout2Shape);
SHAPE_RENDERER(DrawBorderCallout3Shape);
SHAPE_RENDERER(DrawAccentBorderCallout1Shape);
SHAPE_RENDERER(DrawAccentBorderCallout2Shape);
SHAPE_RENDERER(DrawAccentBorderCallout3Shape);
SHAPE_RENDERER(DrawCallout90Shape);
SHAPE_RENDERER(DrawAccentCallout90Shape);
SHAPE_RENDERER(DrawBorderCallout90Shape);
SHAPE_RENDERER(DrawAccentBorderCallout90Shape);
SHAPE_RENDERER(DrawWedgeRectCalloutShape);
SHAPE_RENDERER(DrawWedgeRRectCalloutShape);
SHAPE_RENDERER(DrawWedgeEllipseCalloutShape);
SHAPE_RENDERER(DrawCloudCalloutShape);
// brackets_braces.cpp
SHAPE_RENDERER(DrawLeftBracketShape);
SHAPE_RENDERER(DrawRightBracketShape);
SHAPE_RENDERER(DrawLeftBraceShape);
SHAPE_RENDERER(DrawRightBraceShape);
SHAPE_RENDERER(DrawBracketPairShape);
SHAPE_RENDERER(DrawBracePairShape);
// ribbons_scrolls.cpp
SHAPE_RENDERER(DrawRibbonShape);
SHAPE_RENDERER(DrawRibbon2Shape);
SHAPE_RENDERER(DrawEllipseRibbonShape);
SHAPE_RENDERER(DrawEllipseRibbon2Shape);
SHAPE_RENDERER(DrawVerticalScrollShape);
SHAPE_RENDERER(DrawHorizontalScrollShape);

