// Test support for the shape renderers: a shape or one renderer recorded as
// PaintShape draws it, shape objects built from properties, and polygon shapes
// compared with their expected figures and text rectangle.
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "objects/objects.h"
#include "tests/common/drawing_support.h"
#include "tests/common/test_support.h"

// PaintShape of the object into rect, recorded.
inline DrawingRecording RecordShape(const DrawingObject* object, RECT rect)
{
    return RecordDrawing([&](HDC dc) { PaintShape(object, dc, &rect); });
}

// One renderer called directly with a frame like PaintShape's (line and fill
// on, black line); the frame is returned for its text rectangle.
inline DrawingRecording RecordRenderer(const DrawingObject* object, RECT rect, ShapeFrame* frame)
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

inline constexpr RECT ShapeBox = {7, 11, 100, 68};

// Draws each case's renderer and compares its polygons and text rectangle.
inline void ExpectPolygonShapes(const std::vector<PolygonShapeCase>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shapeType);
        DrawingObject object = MakeShapeObject(c.shapeType);
        ShapeFrame frame;
        DrawingRecording r = RecordRenderer(&object, ShapeBox, &frame);
        EXPECT_EQ(c.polygons, PointsOf(r, RK_POLYGON));
        EXPECT_EQ(c.text, frame.textRect);
    }
}
