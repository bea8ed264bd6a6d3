// Renderers of the open shapes that join two corners of the object rectangle
// (the straight line, the elbow and the S-shaped connector) and the arrowhead
// drawn at their ends, which the arrowhead pickers of the dialogs also use.
#include "objects/objects.h"
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/drawing_objects.h"

#include <math.h>

void DrawArrowhead(HDC dc, int x1, int y1, int x2, int y2, int style, COLORREF colour)
{
    if (style < 1 || style > 5) return;
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ old = SelectObject(dc, brush);
    // y measured upward: on the screen the unit vector of the line is (c, -s).
    double theta = ComputeAtan2(y1 - y2, x2 - x1), c = cos(theta), s = sin(theta);
    switch (style) {
    case 1:
    case 2: {
        POINT p[4] = {{TruncateToPixel(x2 - 9 * c - 5 * s), TruncateToPixel(y2 + 9 * s - 5 * c)},
                      {x2, y2},
                      {TruncateToPixel(x2 - 9 * c + 5 * s), TruncateToPixel(y2 + 9 * s + 5 * c)},
                      {TruncateToPixel(x2 - 5 * c), TruncateToPixel(y2 + 5 * s)}};
        Polygon(dc, p, style == 1 ? 3 : 4);
        break;
    }
    case 3: {
        POINT p[4] = {{TruncateToPixel(x2 - 5 * c - 5 * s), TruncateToPixel(y2 + 5 * s - 5 * c)},
                      {x2, y2},
                      {TruncateToPixel(x2 - 5 * c + 5 * s), TruncateToPixel(y2 + 5 * s + 5 * c)},
                      {TruncateToPixel(x2 - 10 * c), TruncateToPixel(y2 + 10 * s)}};
        Polygon(dc, p, 4);
        break;
    }
    case 4: {
        int cx = TruncateToPixel(x2 - 5 * c), cy = TruncateToPixel(y2 + 5 * s);
        Ellipse(dc, cx - 5, cy - 5, cx + 5, cy + 5);
        break;
    }
    default: {
        POINT p[3] = {{TruncateToPixel(x2 - 9 * c - 5 * s), TruncateToPixel(y2 + 9 * s - 5 * c)},
                      {x2, y2},
                      {TruncateToPixel(x2 - 10 * c + 6 * s), TruncateToPixel(y2 + 10 * s + 6 * c)}};
        Polyline(dc, p, 3);
        break;
    }
    }
    SelectObject(dc, old);
    DeleteObject(brush);
}

// The start and end corners of a line direction: 0 and 2 join the top-left and
// bottom-right corners, 1 and 3 the top-right and bottom-left.
static void GetLineCorners(const RECT* rect, int direction, POINT* start, POINT* end)
{
    POINT corners[4] = {{rect->left, rect->top}, {rect->right - 1, rect->top},
                        {rect->right - 1, rect->bottom - 1}, {rect->left, rect->bottom - 1}};
    int d = ((direction % 4) + 4) % 4;
    *start = corners[d];
    *end = corners[(d + 2) % 4];
}

// The arrowhead style of property 464 or 465; 0 (none) when absent.
static int GetArrowheadStyle(const DrawingObject* object, uint32_t property)
{
    uint32_t style;
    GetShapeProperty(object, property, &style);
    return (int)style;
}

// Draws the start head (tip at `start`, pointing away from `from`) and the end head.
static void DrawLineEnds(HDC dc, const DrawingObject* object, const ShapeFrame* frame, POINT startFrom, POINT start,
                         POINT endFrom, POINT end)
{
    DrawArrowhead(dc, startFrom.x, startFrom.y, start.x, start.y, GetArrowheadStyle(object, OP_LINE_START_ARROWHEAD),
                  frame->lineColor);
    DrawArrowhead(dc, endFrom.x, endFrom.y, end.x, end.y, GetArrowheadStyle(object, OP_LINE_END_ARROWHEAD),
                  frame->lineColor);
}

int DrawLineShape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame* frame)
{
    if (!frame->lineOn) return 0;
    POINT start, end;
    GetLineCorners(rect, object->lineDirection, &start, &end);
    POINT line[2] = {start, end};
    Polyline(dc, line, 2);
    DrawLineEnds(dc, object, frame, end, start, start, end);
    return 1;
}

// The connectors' adjust value and direction after the object's rotation.
static void GetConnectorParameters(const DrawingObject* object, int* adjust, int* direction)
{
    uint32_t value;
    *adjust = GetShapeProperty(object, OP_ADJUST_FIRST, &value) ? (int32_t)value : 10800;
    int dir = object->lineDirection;
    if (GetShapeProperty(object, OP_ROTATION, &value)) {
        if (value == 90u * 65536) {
            dir = 5 - dir;
        } else if (value == 180u * 65536) {
            dir = dir + 2;
            *adjust = 21600 - *adjust;
        } else if (value == 270u * 65536) {
            dir = 7 - dir;
            *adjust = 21600 - *adjust;
        }
    }
    *direction = ((dir % 4) + 4) % 4;
}

int DrawBentConnector3Shape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame* frame)
{
    if (!frame->lineOn) return 0;
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int adjust, direction;
    GetConnectorParameters(object, &adjust, &direction);
    POINT start, end;
    GetLineCorners(rect, direction, &start, &end);
    POINT p[4];
    p[0] = start;
    p[3] = end;
    // The split is measured from the left or top edge whatever the direction.
    if (s.h < s.w) {
        int x = s.L + MulDiv(adjust, s.w, 21600);
        p[1] = POINT{x, start.y};
        p[2] = POINT{x, end.y};
    } else {
        int y = s.T + MulDiv(adjust, s.h, 21600);
        p[1] = POINT{start.x, y};
        p[2] = POINT{end.x, y};
    }
    Polyline(dc, p, 4);
    DrawLineEnds(dc, object, frame, p[1], start, p[2], end);
    return 1;
}

int DrawCurvedConnector3Shape(HDC dc, const RECT* rect, const DrawingObject* object, ShapeFrame* frame)
{
    if (!frame->lineOn) return 0;
    ShapeMetrics s = GetShapeMetrics(rect, frame);
    int adjust, direction;
    GetConnectorParameters(object, &adjust, &direction);
    // Directions 0 and 2 run from the top-left corner, 1 and 3 from the top-right;
    // 2 and 3 are the same paths reversed.
    int fromLeft = direction == 0 || direction == 2;
    POINT first[CIRCLE_POINT_COUNT], second[CIRCLE_POINT_COUNT], p[104];
    int n = 0;
    if (s.h < s.w) {
        int split = MulDiv(adjust, s.w, 21600);
        BuildCirclePoints(split, s.h2, first);                 // about (L, T + h2)
        BuildCirclePoints(s.w - split - 1, s.h2, second);      // about (R - 1, T + h2)
        if (fromLeft) {
            p[n++] = POINT{s.L, s.T};
            n += CopyCirclePoints(p + n, first, 50, 0, s.L, s.T + s.h2);
            n += CopyCirclePoints(p + n, second, 102, 152, s.R - 1, s.T + s.h2);
            p[n++] = POINT{s.R - 1, s.B - 1};
        } else {
            p[n++] = POINT{s.R - 1, s.T};
            n += CopyCirclePoints(p + n, second, 51, 101, s.R - 1, s.T + s.h2);
            n += CopyCirclePoints(p + n, first, 203, 153, s.L, s.T + s.h2);
            p[n++] = POINT{s.L, s.B - 1};
        }
    } else {
        int split = MulDiv(adjust, s.h, 21600);
        BuildCirclePoints(s.w2, split, first);                 // about (L + w2, T)
        BuildCirclePoints(s.w2, s.h - split - 1, second);      // about (L + w2, B - 1)
        if (fromLeft) {
            p[n++] = POINT{s.L, s.T};
            n += CopyCirclePoints(p + n, first, 102, 152, s.L + s.w2, s.T);
            n += CopyCirclePoints(p + n, second, 50, 0, s.L + s.w2, s.B - 1);
            p[n++] = POINT{s.R - 1, s.B - 1};
        } else {
            p[n++] = POINT{s.R - 1, s.T};
            n += CopyCirclePoints(p + n, first, 203, 153, s.L + s.w2, s.T);
            n += CopyCirclePoints(p + n, second, 51, 101, s.L + s.w2, s.B - 1);
            p[n++] = POINT{s.L, s.B - 1};
        }
    }
    if (direction >= 2) ReversePoints(p, n);
    Polyline(dc, p, n);
    // The heads follow the chord over twelve points, not the last segment.
    DrawLineEnds(dc, object, frame, p[12], p[0], p[91], p[103]);
    return 1;
}
