// Drawing-object records: the property list, anchors and pixel rectangles,
// comments, the chart record's defaults and deep copy, and the word-wrap
// layout that objects and prompts are measured and drawn with.
#pragma once

#include "workbook/workbook.h"
#include "workbook/cells.h"

// OfficeArt property numbers (the low 12 bits of an ObjectProperty id) that the
// model and the shape renderers read.
enum ObjectPropertyNumber : uint32_t {
    OP_ROTATION = 4,            // 16.16 fixed degrees
    OP_TEXT_ID = 128,
    OP_TEXT_FLAGS = 191,
    OP_VERTICES = 325,          // owned block: u16 count, u16 allocated, u16 element size, elements
    OP_SEGMENT_INFO = 326,      // owned block, same layout
    OP_ADJUST_FIRST = 327,      // adjust values 327 to 336, in 21600ths of the width or height
    OP_ADJUST_LAST = 336,
    OP_GEOMETRY_158 = 344,
    OP_FILL_COLOUR = 385,       // low byte: colour index
    OP_FILL_BACK_COLOUR = 387,
    OP_FILL_FLAGS = 447,
    OP_LINE_COLOUR = 448,       // low byte: colour index
    OP_LINE_START_ARROWHEAD = 464,
    OP_LINE_END_ARROWHEAD = 465,
    OP_LINE_FLAGS = 511,
    OP_SHADOW_COLOUR = 513,
    OP_SHADOW_FLAGS = 575,
    OP_GROUP_FLAGS = 959,
};

// Shape types the model names (the OfficeArt preset numbering 0 to 202).
enum ShapeType : uint16_t {
    ST_FREEFORM = 0, ST_RECTANGLE = 1, ST_ELLIPSE = 3, ST_LINE = 20,
    ST_STRAIGHT_CONNECTOR = 32, ST_BENT_CONNECTOR3 = 34, ST_CURVED_CONNECTOR3 = 38,
    ST_TEXT_BOX = 202,
};

// Property list: 1 and the value of the first entry whose low 12 bits equal
// the number; 0 and value 0 when there is none.
int GetShapeProperty(const DrawingObject* object, uint32_t number, uint32_t* value);
// Replaces the value of the entry with the same number (its stored id kept; a
// replaced vertex or segment block is freed) or inserts (id, value) in order;
// 1, or 0 after the out-of-memory box with the list unchanged.
int SetObjectProperty(DrawingObject* object, uint32_t id, uint32_t value);
// Clamps the element count of a vertex or segment block read from a file so
// that 6 header bytes plus count x element size fit in `length` bytes; 1 when
// the block is usable (element size 4, or 0xFFF0 standing for 4), else 0.
int ClampObjectArrayBlock(uint8_t* block, uint32_t length);
// Line and fill: shown-flags and colour indexes (64 and 65 when absent).
int IsObjectLineOn(const DrawingObject* object);
int GetObjectLineColor(const DrawingObject* object);
int IsObjectFillOn(const DrawingObject* object);
int GetObjectFillColor(const DrawingObject* object);
// The angle of the point (x, y) in radians, in (-pi, pi]; (0, 0) gives -pi/2.
double ComputeAtan2(double y, double x);

// Object rectangles and anchors. Pixels are those of the sheet geometry.
enum ObjectRectFlag { OBJECT_KEEP_RECT = 0, OBJECT_COMPUTE_RECT = 1 };
// Appends a copy of the record to the sheet's objects (the copy takes over its
// texts and blocks) and computes its rectangle when asked; the new index, or -1
// after the out-of-memory box with nothing appended and the record still the caller's.
int AppendDrawingObject(int sheet, const DrawingObject* object, ObjectRectFlag rect);
// Sets the object's pixel rectangle from its anchors (right and bottom exclusive).
void ComputeObjectRect(int sheet, int index);
// Re-derives each object's rectangle, or for placement 3 its anchors, after a
// change of sizes or zoom; returns the object count.
int UpdateObjectRects(int sheet);
// ComputeObjectRect for every object of the active sheet; returns the count.
int RecomputeActiveSheetObjectRects();
// Moves the anchor's column and x offset (or row and y offset) by a signed
// pixel distance across the column widths (row heights); clamped to the sheet.
void MoveAnchorByColumns(int sheet, ObjectAnchor* anchor, int distance);
void MoveAnchorByRows(int sheet, ObjectAnchor* anchor, int distance);
// Appends a drop-down arrow of placement 1 over the cell (anchored from its
// top-left corner to the next row's and column's), as the in-cell list of a
// validation rule and each column of an AutoFilter have; the new index, or -1
// after the out-of-memory box with nothing appended.
int AppendCellArrowObject(int sheet, int row, int column);
// Completes a record whose text, author and comment cell are set as a comment
// beside its cell and appends it; the new index, or -1 after the out-of-memory
// box with the record still the caller's.
int CreateCommentObject(int sheet, DrawingObject* object);
// Anchors a comment w x h pixels large at the top-left of the cell right of its own.
void PlaceCommentObject(int sheet, DrawingObject* object, int width, int height);
// Gives comment object `object` of the sheet a new cell and places it beside
// it, keeping its size.
void MoveCommentAnchor(int sheet, int object, int row, int column);
// The active cell, or the first cell of the merged range that holds it.
void GetActiveCellOrMergeStart(const GridBody* grid, CellAddress* out);

// A deep copy of source into copy (texts, series, font map); 1, or 0 after the
// out-of-memory box with copy left empty (nothing owned).
int CopyChartRecord(ChartRecord* copy, const ChartRecord* source);

// Resets a chart record to a new chart's defaults (nothing owned).
void InitChartRecord(ChartRecord* chart);

// Word-wrapped text laid out in the width from y, and drawn with WRAP_DRAW;
// returns the y below the last line.
enum WrapDrawFlag { WRAP_MEASURE = 0, WRAP_DRAW = 1 };
enum WrapJustifyFlag { WRAP_NO_JUSTIFY = 0, WRAP_JUSTIFY = 1 };
int DrawWrappedText(HDC dc, const WCHAR* text, int length, int width, WrapDrawFlag draw, int y, int align, int x,
                    const RECT* clip, int* lines, int extra, WrapJustifyFlag justify, int* widest);

