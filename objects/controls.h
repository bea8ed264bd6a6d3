// What the other folders call in objects/ for object operations, form controls
// and the comment window: the per-pane object dispatcher, the control painters
// and their scroll-bar arithmetic, the control behaviour with its linked cells,
// and the window procedures of the comment window and the drop-down list.
// Rectangles are pixels, right and bottom exclusive; "pane coordinates" are
// those of the main window's client area.
#pragma once

#include "objects/objects.h"
#include "workbook/workbook.h"
#include "workbook/services.h"

// The pens, brushes and bitmaps made once at start-up and deleted at exit;
// the drawing code selects them and never deletes them.
struct SharedDrawingToolSet {
    HPEN lightGreyPen;  // solid, width 1, RGB(192, 192, 192): chart gridlines
    HPEN greyPen;       // RGB(128, 128, 128): pressed button faces
    HPEN redPen;
    HPEN bluePen;       // filter arrows whose column has a criterion
    HBRUSH blueBrush;
    HBITMAP glyphBitmap;    // bitmap 21: 13 x 13 cells at y = 0 check box off, 13 on, 26 mixed,
                            // 39 option mask, 52 option off, 65 option on
    HBITMAP trackBitmap;    // bitmap 22, the pattern of scroll-bar tracks
    HBRUSH trackBrush;      // pattern brush of trackBitmap
    HFONT uiFont;           // Helvetica, normal weight: the comment window's text
};
extern SharedDrawingToolSet SharedDrawingTools;
// Makes the tools that are missing; 1, or 0 when one could not be made.
int CreateSharedDrawingTools();
void DeleteSharedDrawingTools();

// ---------------------------------------------------------------------------
// Object operations
// ---------------------------------------------------------------------------

// The operations of DispatchObjectOp.
enum ObjectOp {
    OBJECT_OP_PAINT = 0,             // paint the object; 0
    OBJECT_OP_INVALIDATE = 1,        // invalidate its area in the main window; 0
    OBJECT_OP_XOR_RECTANGLE = 2,     // drag feedback: its rectangle with the XOR pen; 0
    OBJECT_OP_XOR_LINE = 3,          // line drag feedback: a segment across the rectangle; 0
    OBJECT_OP_HIT_LINE = 4,          // 1 when the point is within 8 pixels of the line
    OBJECT_OP_HIT_HANDLE = 5,        // an ObjectHandle, 0 for none
    OBJECT_OP_HIT_OBJECT = 6,        // 1 when the point lies in the visible part
    OBJECT_OP_EXCLUDE_CLIP = 7,      // the visible part removed from the clip region; 0
    OBJECT_OP_VALIDATION_PROMPT = 8, // the input-message box of the active cell, painted or invalidated; 0
    OBJECT_OP_EDIT_COMMENT = 9,      // a Comment window opened for editing; 0
    OBJECT_OP_SHOW_COMMENT = 10,     // a Comment window opened for showing; 0
};

// The selection handles that OBJECT_OP_HIT_HANDLE reports.
enum ObjectHandle {
    HANDLE_NONE = 0, HANDLE_TOP_LEFT = 1, HANDLE_TOP = 2, HANDLE_TOP_RIGHT = 3, HANDLE_LEFT = 4,
    HANDLE_RIGHT = 5, HANDLE_BOTTOM_LEFT = 6, HANDLE_BOTTOM = 7, HANDLE_BOTTOM_RIGHT = 8,
};

// Runs one operation on object `index` of the body (-1 for none) whose rectangle
// in pane coordinates is rect, inside the pane's clip rectangle; dc may be NULL
// for the operations that draw nothing. Returns as ObjectOp says.
int DispatchObjectOp(ObjectOp op, GridBody* body, int index, const RECT* rect, HDC dc, const RECT* clip,
                     POINT point);
// Runs the operation in every pane of the sheet with the sheet rectangle moved
// into each pane. OBJECT_OP_HIT_OBJECT stops at the first pane that answers 1
// and writes that pane's rectangle back into *rect; the others return the sum.
int ApplyObjectOpInPanes(ObjectOp op, HDC dc, int sheet, int index, RECT* rect, POINT point);
// Sets the active sheet's prompt rectangle (sheet pixels) from its prompt cell
// and rule; an empty rectangle when the sheet has no prompt rule.
void LayoutValidationPrompt();

// The anchors of the new object being drawn, kept by the view while the mouse
// button is down: the line feedback runs between them.
struct RubberBandRecord {
    ObjectAnchor start;     // where the button went down
    ObjectAnchor end;       // where the pointer is now
};
extern RubberBandRecord RubberBand;

// ---------------------------------------------------------------------------
// Form-control painters
// ---------------------------------------------------------------------------

enum ArrowDirection { ARROW_UP = 0, ARROW_DOWN = 1, ARROW_LEFT = 2, ARROW_RIGHT = 3 };
enum ButtonPressFlag { BUTTON_RAISED = 0, BUTTON_PRESSED = 1 };
enum PromptFillFlag { PROMPT_HOLLOW = 0, PROMPT_FILLED = 1 };
enum ArrowColourFlag { ARROW_BLACK = 0, ARROW_BLUE = 1 };
enum ScrollBarOrientation { SCROLL_HORIZONTAL = 0, SCROLL_VERTICAL = 1 };
enum ThumbShowFlag { THUMB_HIDDEN = 0, THUMB_SHOWN = 1 };

// The parts of a scroll bar along its length: [0] start, [1] end of the first
// arrow, [2] and [3] the thumb (equal when there is none), [4] start of the
// second arrow, [5] end; pixels of the rectangle's own axis.
enum { SCROLL_PART_EDGES = 6 };
void ComputeScrollBarParts(const RECT* rect, int out[SCROLL_PART_EDGES], int minimum, int maximum, int page,
                           int position, ScrollBarOrientation orientation);
// 1 when the parts have a thumb.
inline int ScrollBarHasThumb(const int parts[SCROLL_PART_EDGES]) { return parts[3] > parts[2]; }
// The track between the arrows of computed parts: the checker pattern before
// and after the thumb (where not empty) and the raised thumb between.
void PaintScrollTrack(HDC dc, ScrollBarOrientation orientation, const int parts[SCROLL_PART_EDGES], const RECT* rect);
// A whole scroll bar in rect: both arrows (pressedPart 1 draws the first
// pressed, 5 the second), the track, and the thumb unless hidden or absent.
void PaintScrollBar(HDC dc, const RECT* rect, int minimum, int maximum, int page, int position,
                    ScrollBarOrientation orientation, ThumbShowFlag thumb, int pressedPart);

// Black frame, white or no fill, and the text word-wrapped inside.
void PaintPromptBox(HDC dc, const RECT* rect, const WCHAR* text, PromptFillFlag fill);
// Building blocks shared by the painters.
void PaintButtonFace(HDC dc, const RECT* rect, ButtonPressFlag pressed);
void PaintArrowButton(HDC dc, const RECT* rect, ArrowDirection direction, ButtonPressFlag pressed);
void PaintDropArrow(HDC dc, const RECT* rect, ButtonPressFlag pressed, ArrowColourFlag colour);

// The painters of one control of the active sheet, with the object's font
// selected; nothing outside rect is drawn.
void PaintButton(int index, HDC dc, const RECT* rect);
void PaintLabel(int index, HDC dc, const RECT* rect);
void PaintGroupBox(int index, HDC dc, const RECT* rect);
void PaintSpinner(int index, HDC dc, const RECT* rect);
void PaintScrollBarControl(int index, HDC dc, const RECT* rect);
// Also sets the object's item count and maximum from its input range.
void PaintListBox(int index, HDC dc, const RECT* rect);
void PaintDropDown(int index, HDC dc, const RECT* rect);
void PaintCheckBoxOrOption(const DrawingObject* object, HDC dc, int type, const RECT* rect);
// The drop arrow of the autofilter or of list validation in the bottom-right corner.
void PaintFilterArrow(const DrawingObject* object, HDC dc, const RECT* rect, ArrowColourFlag colour);
// The number of one-cell arrow objects before the object of the active sheet,
// the validation list's arrow left out: the column of the autofilter range
// that the arrow serves.
int GetFilterArrowOrdinal(int index);
// 1 for a drop-down of placement 1 one column wide with zero x offsets (an
// autofilter or validation arrow).
int IsOneCellArrowObject(const DrawingObject* object);

// ---------------------------------------------------------------------------
// Form controls and linked cells
// ---------------------------------------------------------------------------

// Writes the control's value into its linked cell as text (nothing when the
// link is empty or is no whole reference).
void WriteControlValue(int index);
enum CellFitFlag { CELL_FIT_NONE = 0, CELL_FIT_ROW = 1 };
// SetCellText of a copy of the text (the caller keeps its own), with dependents
// marked; sheet -1 is the active sheet. 1, or 0 after the out-of-memory box.
int SetCellFromText(int sheet, int row, int column, const WCHAR* text, uint16_t xf, CellFitFlag fit);
// The first group box, in object order, whose rectangle holds the object's; -1 when none.
int FindEnclosingGroupBox(int sheet, int index);
// Click routines of the active sheet's controls; the point is in pane coordinates.
void ClickCheckBox(int index);
void ClickOptionButton(int index);
void PressButtonControl(int index);
void ClickSpinner(int index, POINT point);
void ClickScrollBarControl(int index, POINT point);
void ClickListBox(int index, POINT point);
// The height of "1" in the object's font: one line of a list box, in pixels.
int ObjectLineHeight(const DrawingObject* object);
enum ControlWriteFlag { CONTROL_KEEP_CELL = 0, CONTROL_WRITE_CELL = 1 };
// Adds delta to the value (for a list box its first visible item), clamped to
// the bounds, and with CONTROL_WRITE_CELL writes a changed value to the linked
// cell; 1 when the value changed.
int StepControlValue(int index, int delta, ControlWriteFlag write);
// The change a pressed scroll part makes: -increment (1), -page (2), +page (4),
// +increment (5); 0 for the thumb.
int GetScrollPartDelta(const DrawingObject* object, int part);
// The cell-area rectangle of the pane that holds the point.
void GetPaneRectAtPoint(POINT point, RECT* out);
// Hands the control's macro to the macro runner's services (with the
// object's number as the caller); 1 when it has one, else 0.
int RunControlMacro(int index);
// The window procedure of the class "ObjectComboList": the list of an opened drop-down.
LRESULT CALLBACK ObjectComboListWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);


// ---------------------------------------------------------------------------
// Comment window
// ---------------------------------------------------------------------------

// Index of the first comment object of the active sheet on that cell, or -1.
int FindCommentObject(int row, int column);
// The window procedure of the class "Comment".
LRESULT CALLBACK CommentWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Control windows and the pressed control
// ---------------------------------------------------------------------------

// SharedDrawingTools, made first when the start-up code has not made them yet.
const SharedDrawingToolSet* GetSharedDrawingTools();

enum { SPINNER_TIMER = 3, SCROLL_BAR_TIMER = 4, LIST_BOX_TIMER = 5 };

// The control the mouse button went down on, until it is released.
struct PressedControlRecord {
    int32_t index;          // object of the active sheet; -1 none
    RECT rect;              // its rectangle in pane coordinates
    RECT dragPane;          // thumb drag: the pane that bounds it
    int32_t grabOffset;     // thumb drag: pointer minus thumb start
    UINT_PTR timer;         // the running repeat timer; 0 none
};
extern PressedControlRecord PressedControl;
// Records the pressed control and starts its repeat timer (0: none).
void PressControl(int index, const RECT* rect, UINT_PTR timer, UINT firstDelay);
// One tick of a repeat timer with the pointer in pane coordinates; restarts the timer.
void TickControlRepeat(UINT_PTR timer, POINT pointer);
// Moves the thumb of the pressed scroll bar to the pointer.
void DragScrollBarThumb(POINT pointer);
// Releases the pressed control: stops its timer, resets its pressed part and
// runs what the release runs.
void ReleasePressedControl(POINT pointer);

// The open drop-down list.
struct ComboListRecord {
    HWND window;            // the ObjectComboList pop-up; NULL when none is open
    int32_t sheet;          // the sheet of its drop-down
    int32_t workbook;       // the open workbook of that sheet
};
extern ComboListRecord ComboList;
// Opens the list of drop-down `index` of the active sheet under (or above) its rectangle in pane coordinates.
void OpenDropDownList(int index, const RECT* rect);

// The open comment window.
struct CommentWindowRecord {
    CellAddress cell;       // the comment cell of the open window
    HWND child;             // its STATIC or EDIT child; NULL when none
    HWND showing;           // the showing pop-up; NULL when none
    WNDPROC editProc;       // the edit child's own procedure while it is subclassed
    int32_t discarded;      // set by Escape: the closing edit stores nothing
};
extern CommentWindowRecord CommentWindow;
// Stores the edited comment and closes the editor.
void CloseCommentEditor();

// Controls linked into the range take the value (NULL: the range's cells' own);
// the drawing code's answer to UpdateLinkedControls.
void UpdateControlsLinkedTo(const SheetRange* range, const CellValue* value);
// The model's services of the drawing code, which start-up installs with
// InstallObjectServices.
extern const ObjectServiceTable DrawingObjectServices;
