// Object operations: the per-pane dispatcher (paint, invalidate, XOR feedback,
// hit tests, clip exclusion, validation prompt, comment windows), the wrapper
// that runs it in every pane, object redraws, and object text.
// Sheet pixels are those of the sheet geometry; a pane adds its offset.
#include "objects/controls.h"
#include "objects/charts.h"
#include "workbook/workbook.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "workbook/drawing_objects.h"
#include "workbook/services.h"
#include "workbook/screen_invalidation.h"

#include <string.h>

// Runs one numbered operation on a drawing object in the panes of a sheet. ApplyObjectOpInPanes
// shifts the sheet rectangle into a pane's coordinates and calls DispatchObjectOp, which cuts it
// to the pane, packs the arguments into an ObjectOpCall and jumps through ObjectOpTable. Painting
// takes a second jump, by object type, through ObjectPainterTable. RubberBand is shared state: its
// two anchors must be set before a line feedback operation, which reads its slope from them. The
// validation prompt keeps its rule and rectangle in the GridBody, and is measured again each time
// it is shown.
RubberBandRecord RubberBand;

// Takes rect in sheet pixels and returns the sum of the pane results, 0 when there are no panes.
// OBJECT_OP_HIT_OBJECT differs: the first pane that hits ends the loop, and *rect is overwritten
// with the rectangle in that pane's coordinates. For other operations *rect stays as it was.
int ApplyObjectOpInPanes(ObjectOp op, HDC dc, int sheet, int index, RECT* rect, POINT point)
{
    GridBody* grid = SheetGrid(sheet);
    SheetPane panes[4];
    int count = ListSheetPanes(sheet, panes);
    int sum = 0;
    for (int i = 0; i < count; i++) {
        // A fresh copy per pane keeps the offsets from adding up from one pane to the next.
        RECT moved = *rect;
        OffsetRect(&moved, panes[i].dx, panes[i].dy);
        int result = DispatchObjectOp(op, grid, index, &moved, dc, &panes[i].clip, point);
        if (op == OBJECT_OP_HIT_OBJECT && result) {
            *rect = moved;
            return result;
        }
        // Only the hit tests return nonzero, so for painting and the like the sum is 0.
        sum += result;
    }
    return sum;
}

// 1 for a line, or an autoshape drawn as a line or connector; else 0.
static int IsLineLikeObject(const DrawingObject* object)
{
    if (object->type == OT_LINE) return 1;
    if (object->type != OT_AUTOSHAPE) return 0;
    return object->shapeType == ST_LINE || object->shapeType == ST_STRAIGHT_CONNECTOR ||
           object->shapeType == ST_BENT_CONNECTOR3 || object->shapeType == ST_CURVED_CONNECTOR3;
}

static void RedrawObjectInPanes(int index)
{
    const DrawingObject* object = GetActiveSheetObject(index);
    // The order matters: InvalidateWindowBeforeLayout runs only when there is an object and a main
    // window, and a nonzero result from it ends the redraw here.
    if (!object || !MainChildWindows.main || InvalidateWindowBeforeLayout()) return;
    RECT rect = object->rect;
    // The line margin comes first, so a selected line gets 5, not 4. It also keeps a level line
    // from vanishing: top and bottom both 100 become 95 and 105, where the bare rectangle would be
    // empty and DispatchObjectOp would drop it.
    int margin = IsLineLikeObject(object) ? 5 : index == SheetGrid(GetActiveSheetIndex())->selectedObject ? 4 : 0;
    InflateRect(&rect, margin, margin);
    // Nothing is drawn now; the area is only marked for the next paint. That is why neither a
    // device context nor a point is needed.
    ApplyObjectOpInPanes(OBJECT_OP_INVALIDATE, NULL, GetActiveSheetIndex(), index, &rect, POINT{0, 0});
}

// ---------------------------------------------------------------------------
// Word-wrapped text
// ---------------------------------------------------------------------------

void DrawObjectText(HDC dc, const WCHAR* text, const RECT* rect)
{
    // Sets neither font nor text colour, so the caller selects them beforehand. The text starts 1
    // pixel inside the top and left edges and wraps 4 pixels short of the full width: a rectangle
    // 100 wide wraps at 96.
    if (!text || !text[0]) return;
    int oldMode = SetBkMode(dc, TRANSPARENT);
    int lines = 0, widest = 0;
    DrawWrappedText(dc, text, (int)wcslen(text), rect->right - rect->left - 4, WRAP_DRAW, rect->top + 1, 0,
                    rect->left + 1, rect, &lines, 0, WRAP_NO_JUSTIFY, &widest);
    SetBkMode(dc, oldMode);
}

// ---------------------------------------------------------------------------
// Validation prompt
// ---------------------------------------------------------------------------

// The prompt text of the rule: title, CR LF and message, or the message alone
// (also when the joined text cannot be had). *owned receives a block the
// caller frees, or NULL when the result points into the rule.
static const WCHAR* BuildPromptText(const ValidationRule* rule, WCHAR** owned)
{
    *owned = NULL;
    const WCHAR* message = rule->inputText ? rule->inputText : L"";
    if (!rule->inputTitle || !rule->inputTitle[0]) return message;
    size_t titleLength = wcslen(rule->inputTitle), messageLength = wcslen(message);
    // The 3 extra characters are CR, LF and the terminator: a title of 5 and a message of 10 need
    // 18.
    if (!AllocOrComplain(owned, (titleLength + messageLength + 3) * sizeof(WCHAR))) return message;
    memcpy(*owned, rule->inputTitle, titleLength * sizeof(WCHAR));
    (*owned)[titleLength] = L'\r';
    (*owned)[titleLength + 1] = L'\n';
    // Copying one character more than the message length brings the terminator along.
    memcpy(*owned + titleLength + 2, message, (messageLength + 1) * sizeof(WCHAR));
    return *owned;
}

// The rule of the body's prompt, or NULL when it has none.
static const ValidationRule* PromptRule(const GridBody* body)
{
    // The result points into the body's validation array, so it holds only as long as that array
    // stays in place.
    if (!body || body->promptRule < 0 || body->promptRule >= body->validationCount) return NULL;
    return &body->validations[body->promptRule].rule;
}

// Measures the prompt of the active sheet and stores its box in promptRect, in sheet pixels.
// Without a rule the box is emptied, so an old prompt leaves no rectangle behind.
void LayoutValidationPrompt()
{
    GridBody* body = SheetGrid(GetActiveSheetIndex());
    if (!body) return;
    const ValidationRule* rule = PromptRule(body);
    if (!rule) {
        SetRectEmpty(&body->promptRect);
        return;
    }
    CellRange cell = {body->promptCell.row, body->promptCell.column, body->promptCell.row, body->promptCell.column};
    RECT rect;
    GetRangePixelRect(GetActiveSheetIndex(), &cell, &rect);
    RECT prompt;
    // The box hangs from the middle of the cell's bottom edge with a gap of 2: a cell from 100 to
    // 164 with bottom 37 puts its corner at (132, 39).
    prompt.left = (rect.left + rect.right) / 2;
    prompt.top = rect.bottom + 2;
    // A provisional edge that only sets the widest wrapping width; the real one follows once the
    // text is measured.
    prompt.right = prompt.left + 16 * GridMetrics.charWidth;
    WCHAR* owned;
    const WCHAR* text = BuildPromptText(rule, &owned);
    HDC dc = GetDC(MainChildWindows.main);
    // Must be the font that ShowPromptInPane selects, or the measured lines would not match the
    // painted ones.
    HGDIOBJ oldFont = SelectObject(dc, GetFontHandle(GetObjectFontIndex()));
    int lines = 0, widest = 0;
    int height = DrawWrappedText(dc, text, (int)wcslen(text), prompt.right - prompt.left - 4, WRAP_MEASURE, 0, 0,
                                 0, NULL, &lines, 0, WRAP_NO_JUSTIFY, &widest);
    SelectObject(dc, oldFont);
    ReleaseDC(MainChildWindows.main, dc);
    // Only now may the block go, since text can point into it.
    FreeAndNull(&owned);
    prompt.bottom = prompt.top + height + 4;
    // Shrinks the box to its longest line. With a charWidth of 7 the text wraps at 112 - 4 = 108;
    // if the longest line takes 60, the box becomes 64 wide.
    prompt.right = prompt.left + widest + 4;
    body->promptRect = prompt;
}

// Operation 8: the prompt laid out again and placed under the cell's rectangle
// in this pane, then painted, or invalidated without a device context.
static void ShowPromptInPane(GridBody* body, const RECT* rect, HDC dc)
{
    const ValidationRule* rule = PromptRule(body);
    if (!rule) return;
    // This lays out the active sheet's prompt, so body must be that sheet's body for the
    // promptRect read next to be fresh.
    LayoutValidationPrompt();
    RECT prompt = body->promptRect;
    // Only the size of the laid-out box is kept; its place is worked out again from the pane
    // rectangle. A box at left 132 for a cell now at 300 to 364 moves right by 200, to 332.
    OffsetRect(&prompt, (rect->left + rect->right) / 2 - prompt.left, rect->bottom + 2 - prompt.top);
    if (!dc) {
        if (MainChildWindows.main) InvalidateRect(MainChildWindows.main, &prompt, FALSE);
        return;
    }
    WCHAR* owned;
    const WCHAR* text = BuildPromptText(rule, &owned);
    // The saved state covers font, clip region and text colour, so RestoreDC undoes all three at
    // once.
    int saved = SaveDC(dc);
    SelectObject(dc, GetFontHandle(GetObjectFontIndex()));
    // The clip is the box itself and not the pane, so a prompt near a pane's edge may run over it.
    IntersectClipRect(dc, prompt.left, prompt.top, prompt.right, prompt.bottom);
    SetTextColor(dc, RGB(0, 0, 0));
    PaintPromptBox(dc, &prompt, text, PROMPT_FILLED);
    RestoreDC(dc, saved);
    FreeAndNull(&owned);
}

// ---------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------

// The device-independent bitmap of a picture, when its header and rows fit
// the stored block: pictures come from files, so nothing is trusted.
static int ReadPictureBitmap(const PictureEntry* picture, BITMAPINFOHEADER* header, const uint8_t** rows)
{
    // The fixed fields below reach up to byte 11, hence the minimum of 12 bytes before any is
    // read.
    if (picture->type != 7 || !picture->data || picture->size < 12) return 0;
    const uint8_t* data = picture->data;
    // Put together byte by byte, low byte first, so the block needs no alignment.
    uint32_t headerSize = (uint32_t)data[0] | (uint32_t)data[1] << 8 | (uint32_t)data[2] << 16 |
                          (uint32_t)data[3] << 24;
    int width = data[4] | data[5] << 8, height = data[6] | data[7] << 8, bits = data[10] | data[11] << 8;
    if (headerSize < 12 || headerSize > picture->size || width == 0 || height == 0) return 0;
    // These two depths need no colour table, so the rows follow the header directly and a bare
    // BITMAPINFOHEADER can later stand for a BITMAPINFO.
    if (bits != 24 && bits != 32) return 0;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, 16
    // bytes. With 10 rows and a header of 12 the block must hold 172 bytes. The 64-bit sums cannot
    // wrap for 16-bit sizes.
    uint64_t stride = ((uint64_t)width * (uint64_t)bits + 31) / 32 * 4;
    if ((uint64_t)headerSize + stride * (uint64_t)height > picture->size) return 0;
    memset(header, 0, sizeof *header);
    header->biSize = sizeof *header;
    header->biWidth = width;
    // A positive height tells GDI that the rows are stored from the bottom up.
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = (WORD)bits;
    header->biCompression = BI_RGB;
    *rows = data + headerSize;
    return 1;
}

static void PaintPicture(const DrawingObject* object, HDC dc, const RECT* rect)
{
    BITMAPINFOHEADER header;
    const uint8_t* rows;
    if (ReadPictureBitmap(&object->picture, &header, &rows)) {
        int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
        StretchDIBits(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, 0, 0,
                      header.biWidth, header.biHeight, rows, (const BITMAPINFO*)&header, DIB_RGB_COLORS, SRCCOPY);
        SetStretchBltMode(dc, oldMode);
        return;
    }
    // A picture that ReadPictureBitmap turns down still shows its place, as a white box with a
    // black border.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

static void PaintChartObject(DrawingObject* object, HDC dc, const RECT* rect)
{
    DrawChart(dc, &object->chart, rect);
    // The border goes on after the chart, with a hollow brush so that it does not cover it.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

// An arrow is blue only while the AutoFilter is on and the criterion of the
// column it serves is in use; the validation list arrow is never blue.
static ArrowColourFlag FilterArrowColour(const GridBody* body, int index)
{
    if (!(body->filterFlags & 1) || !body->filterCriteria || index == body->listArrowObject) return ARROW_BLACK;
    int ordinal = GetFilterArrowOrdinal(index);
    // Both columns are included: a range from column 2 to 5 has 4, so ordinals 0 to 3 pass the
    // test that guards the criteria array.
    int columns = body->filterRange.lastColumn - body->filterRange.firstColumn + 1;
    if (ordinal < 0 || ordinal >= columns) return ARROW_BLACK;
    const FilterCriterion* criterion = &body->filterCriteria[ordinal];
    // Only the first condition is looked at; a criterion without top10 whose first type is 0
    // leaves the arrow black.
    return criterion->top10 || criterion->conditions[0].type != 0 ? ARROW_BLUE : ARROW_BLACK;
}

static void PaintDropDownObject(GridBody* body, int index, HDC dc, const RECT* rect)
{
    const DrawingObject* object = &body->objects[index];
    // Placement 1 is drawn as a bare arrow, and only one-cell arrows can turn blue; other
    // placements are drawn as a full drop-down control.
    if (object->placement == 1) {
        ArrowColourFlag colour = IsOneCellArrowObject(object) ? FilterArrowColour(body, index) : ARROW_BLACK;
        PaintFilterArrow(object, dc, rect, colour);
        return;
    }
    PaintDropDown(index, dc, rect);
}

// The painters by object type; the controls paint objects of the active sheet.
typedef void (*ObjectPainter)(GridBody* body, int index, HDC dc, const RECT* rect);

// This and the small functions after it give painters with differing parameters the one signature
// that the table stores.
static void PaintShapeObject(GridBody* body, int index, HDC dc, const RECT* rect)
{
    PaintShape(&body->objects[index], dc, rect);
}
static void PaintChartPainter(GridBody* body, int index, HDC dc, const RECT* rect)
{
    PaintChartObject(&body->objects[index], dc, rect);
}
static void PaintPicturePainter(GridBody* body, int index, HDC dc, const RECT* rect)
{
    PaintPicture(&body->objects[index], dc, rect);
}
static void PaintButtonPainter(GridBody*, int index, HDC dc, const RECT* rect) { PaintButton(index, dc, rect); }
static void PaintLabelPainter(GridBody*, int index, HDC dc, const RECT* rect) { PaintLabel(index, dc, rect); }
static void PaintSpinnerPainter(GridBody*, int index, HDC dc, const RECT* rect) { PaintSpinner(index, dc, rect); }
static void PaintListBoxPainter(GridBody*, int index, HDC dc, const RECT* rect) { PaintListBox(index, dc, rect); }
static void PaintGroupBoxPainter(GridBody*, int index, HDC dc, const RECT* rect) { PaintGroupBox(index, dc, rect); }
static void PaintScrollBarPainter(GridBody*, int index, HDC dc, const RECT* rect)
{
    PaintScrollBarControl(index, dc, rect);
}
static void PaintCheckPainter(GridBody* body, int index, HDC dc, const RECT* rect)
{
    // The type is passed along because one routine draws both check boxes and option buttons.
    PaintCheckBoxOrOption(&body->objects[index], dc, body->objects[index].type, rect);
}

// A comment is painted only when it stays shown; otherwise its window shows it on pointing.
static void PaintShownCommentPainter(GridBody* body, int index, HDC dc, const RECT* rect)
{
    if (body->objects[index].commentShown) PaintShapeObject(body, index, dc, rect);
}

// Searched by type, so the order of rows is free; a new object type stays invisible until it has a
// row here.
static const struct {
    int32_t type;           // ObjectType
    ObjectPainter painter;
} ObjectPainterTable[] = {
    // type               painter
    {OT_LINE,             PaintShapeObject},
    {OT_RECTANGLE,        PaintShapeObject},
    {OT_OVAL,             PaintShapeObject},
    {OT_ARC,              PaintShapeObject},
    {OT_CHART,            PaintChartPainter},
    {OT_TEXT_BOX,         PaintShapeObject},
    {OT_BUTTON,           PaintButtonPainter},
    {OT_PICTURE,          PaintPicturePainter},
    {OT_POLYGON,          PaintShapeObject},
    {OT_CHECK_BOX,        PaintCheckPainter},
    {OT_OPTION_BUTTON,    PaintCheckPainter},
    {OT_LABEL,            PaintLabelPainter},
    {OT_SPINNER,          PaintSpinnerPainter},
    {OT_SCROLL_BAR,       PaintScrollBarPainter},
    {OT_LIST_BOX,         PaintListBoxPainter},
    {OT_GROUP_BOX,        PaintGroupBoxPainter},
    {OT_DROP_DOWN,        PaintDropDownObject},
    {OT_AUTOSHAPE,        PaintShapeObject},
    {OT_COMMENT,          PaintShownCommentPainter},
};

static ObjectPainter FindObjectPainter(int type)
{
    for (const auto& row : ObjectPainterTable) {
        if (row.type == type) return row.painter;
    }
    return NULL;  // unknown types are not painted
}

// 1 for an autoshape whose drawing may leave its rectangle.
static int MayOverhang(const DrawingObject* object)
{
    return object->type == OT_AUTOSHAPE && IsOverhangingShapeType(object->shapeType);
}

static void PaintObjectInPane(GridBody* body, int index, const RECT* rect, HDC dc, const RECT* clip,
                              const RECT* visible)
{
    // Indexes without a check: PaintOp calls this only when DispatchObjectOp has found the index
    // valid.
    DrawingObject* object = &body->objects[index];
    ObjectPainter painter = FindObjectPainter(object->type);
    if (!painter) return;
    // The clip region depends on the kind of object: normally the part of the rectangle inside the
    // pane, for a line the rectangle grown by 5 so that thick strokes and ends are not cut off,
    // for an overhanging shape the whole pane.
    RECT region = *visible;
    if (IsLineLikeObject(object)) {
        RECT grown = *rect;
        InflateRect(&grown, 5, 5);
        IntersectRect(&region, &grown, clip);
    } else if (MayOverhang(object)) {
        region = *clip;
    }
    int saved = SaveDC(dc);
    // This can only narrow the clip the caller has set, so areas excluded earlier stay excluded.
    IntersectClipRect(dc, region.left, region.top, region.right, region.bottom);
    HGDIOBJ oldFont = NULL;
    HFONT font = GetFontHandle(object->font);
    if (font) oldFont = SelectObject(dc, font);
    // The painter gets the full rectangle, not the visible part; otherwise a half-scrolled object
    // would be squeezed into what is left of it.
    painter(body, index, dc, rect);
    if (oldFont) SelectObject(dc, oldFont);
    RestoreDC(dc, saved);
}

// ---------------------------------------------------------------------------
// Feedback and hit tests
// ---------------------------------------------------------------------------

static void DrawXorFeedback(ObjectOp op, const RECT* rect, HDC dc, const RECT* clip)
{
    int saved = SaveDC(dc);
    IntersectClipRect(dc, clip->left, clip->top, clip->right, clip->bottom);
    // With XOR, drawing the same figure a second time brings the old pixels back, so feedback is
    // erased by repeating the call with the same rectangle, pen and anchors.
    int oldRop = SetROP2(dc, R2_XORPEN);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    if (op == OBJECT_OP_XOR_RECTANGLE) {
        Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
    } else {
        // The new line runs from bottom-left to top-right when the pointer went
        // up and right from where the button went down, or down and left.
        const ObjectAnchor& s = RubberBand.start;
        const ObjectAnchor& e = RubberBand.end;
        // Rows are compared first and the offset within the row only breaks a tie; columns work
        // the same way.
        int startBelow = s.row > e.row || (s.row == e.row && s.yOffset > e.yOffset);
        int startAbove = s.row < e.row || (s.row == e.row && s.yOffset < e.yOffset);
        int startLeft = s.column < e.column || (s.column == e.column && s.xOffset < e.xOffset);
        int startRight = s.column > e.column || (s.column == e.column && s.xOffset > e.xOffset);
        // A start at row 8, column 2 and an end at row 3, column 5 is below and left, so the line
        // rises to the right. Level, upright and zero-length lines match neither case and take the
        // other branch.
        if ((startBelow && startLeft) || (startAbove && startRight)) {
            MoveToEx(dc, rect->left, rect->bottom, NULL);
            LineTo(dc, rect->right, rect->top);
        } else {
            MoveToEx(dc, rect->left, rect->top, NULL);
            LineTo(dc, rect->right, rect->bottom);
        }
    }
    SelectObject(dc, oldBrush);
    SetROP2(dc, oldRop);
    RestoreDC(dc, saved);
}

// 1 when the point lies within 8 pixels of the segment between the line's
// ends, the foot of the perpendicular on the segment. Squares are taken in 64
// bits, so long lines cannot overflow; a line of no length is its one point.
static int HitLine(const DrawingObject* object, const RECT* rect, POINT point)
{
    int64_t x1 = rect->left, y1 = rect->top, x2 = rect->right, y2 = rect->bottom;
    // Directions 1 and 3 run from top right to bottom left, so the x ends are swapped. Without an
    // object the line runs from top left to bottom right.
    if (object && (object->lineDirection == 1 || object->lineDirection == 3)) {
        x1 = rect->right;
        x2 = rect->left;
    }
    int64_t px = point.x, py = point.y;
    int64_t d1 = (px - x2) * (px - x2) + (py - y2) * (py - y2);
    int64_t d2 = (px - x1) * (px - x1) + (py - y1) * (py - y1);
    int64_t length = (x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1);
    if (length == 0) return d2 <= 64;
    // By the law of cosines, these reject a point whose perpendicular foot lies before the first
    // end or past the second.
    if (length + d2 < d1 || d2 > length + d1) return 0;
    // This is twice the line length times the distance of the foot from the first end. For a line
    // from (0, 0) to (100, 0) and the point (50, 6), d1 and d2 are 2536 and along is 10000, which
    // leaves 2536 - 2500 = 36, within 64: a hit. Doubles are used because the square could exceed
    // 64 bits.
    double along = (double)(length + d2 - d1);
    return (double)d2 - along * along / (4.0 * (double)length) <= 64.0;
}

// The handles form a band 4 pixels wide just inside the rectangle; a point further in gives
// HANDLE_NONE. For a rectangle from (100, 50) to (200, 90), (198, 60) is HANDLE_RIGHT and (150,
// 52) is the middle handle of the top row.
static int HitHandle(const RECT* rect, POINT point)
{
    RECT inner = *rect;
    InflateRect(&inner, -4, -4);
    if (PtInRect(&inner, point)) return HANDLE_NONE;
    int column = point.x < inner.left ? 0 : point.x >= inner.right ? 2 : 1;
    // Adding the column relies on the three handles of a row having consecutive values from left
    // to right.
    if (point.y < inner.top) return HANDLE_TOP_LEFT + column;
    if (point.y >= inner.bottom) return HANDLE_BOTTOM_LEFT + column;
    return column == 0 ? HANDLE_LEFT : HANDLE_RIGHT;
}

// Operations 9 and 10: the comment window beside the cell's rectangle.
static void OpenCommentWindow(ObjectOp op, const RECT* rect)
{
    if (!MainChildWindows.main) return;
    DWORD style = WS_CHILD | WS_VISIBLE | (op == OBJECT_OP_EDIT_COMMENT ? WS_THICKFRAME : WS_BORDER);
    // The window procedure receives this as its creation parameter: 1 when the comment is only
    // shown, NULL when it is edited.
    void* creation = op == OBJECT_OP_SHOW_COMMENT ? (void*)1 : NULL;
    HWND window = CreateWindowExW(0, L"Comment", L"", style, rect->right, rect->top, 15 * GridMetrics.charWidth,
                                  5 * GridMetrics.lineHeight, MainChildWindows.main, NULL,
                                  GetModuleHandleW(NULL), creation);
    // Only the show window is remembered; it is NULL if creation failed.
    if (op == OBJECT_OP_SHOW_COMMENT) CommentWindow.showing = window;
}

// What one operation works on in one pane.
struct ObjectOpCall {
    ObjectOp op;
    GridBody* body;
    // May be out of range, in which case object is NULL and handlers must not index with it.
    int index;
    DrawingObject* object;  // NULL without a valid index
    const RECT* rect;       // the object in pane coordinates
    HDC dc;                 // may be NULL
    const RECT* clip;       // the pane
    RECT visible;           // rect within the pane
    // In the same coordinates as clip; only the hit tests read it.
    POINT point;
};
typedef int (*ObjectOpHandler)(const ObjectOpCall* call);

static int PaintOp(const ObjectOpCall* c)
{
    if (c->object && c->dc) PaintObjectInPane(c->body, c->index, c->rect, c->dc, c->clip, &c->visible);
    return 0;
}
static int InvalidateOp(const ObjectOpCall* c)
{
    if (MainChildWindows.main) {
        // An overhanging shape may have drawn anywhere in the pane, so the whole pane is marked.
        InvalidateRect(MainChildWindows.main, c->object && MayOverhang(c->object) ? c->clip : &c->visible, FALSE);
    }
    return 0;
}
static int XorFeedbackOp(const ObjectOpCall* c)
{
    if (c->dc) DrawXorFeedback(c->op, c->rect, c->dc, c->clip);
    return 0;
}
static int HitLineOp(const ObjectOpCall* c)
{
    // Tested against the pane and not the visible part, since a point up to 8 pixels outside the
    // rectangle can still hit the line.
    return PtInRect(c->clip, c->point) ? HitLine(c->object, c->rect, c->point) : 0;
}
static int HitHandleOp(const ObjectOpCall* c)
{
    return PtInRect(&c->visible, c->point) ? HitHandle(c->rect, c->point) : 0;
}
static int HitObjectOp(const ObjectOpCall* c)
{
    return PtInRect(&c->visible, c->point) ? 1 : 0;
}
static int ExcludeClipOp(const ObjectOpCall* c)
{
    // The exclusion stays on the device context after the return, so that later drawing goes
    // around the object.
    if (c->dc) ExcludeClipRect(c->dc, c->visible.left, c->visible.top, c->visible.right, c->visible.bottom);
    return 0;
}
static int ValidationPromptOp(const ObjectOpCall* c)
{
    ShowPromptInPane(c->body, c->rect, c->dc);
    return 0;
}
static int CommentWindowOp(const ObjectOpCall* c)
{
    OpenCommentWindow(c->op, c->rect);
    return 0;
}

// Indexed by ObjectOp.
static const ObjectOpHandler ObjectOpTable[] = {
    PaintOp,            // 0 OBJECT_OP_PAINT
    InvalidateOp,       // 1 OBJECT_OP_INVALIDATE
    XorFeedbackOp,      // 2 OBJECT_OP_XOR_RECTANGLE
    XorFeedbackOp,      // 3 OBJECT_OP_XOR_LINE
    HitLineOp,          // 4 OBJECT_OP_HIT_LINE
    HitHandleOp,        // 5 OBJECT_OP_HIT_HANDLE
    HitObjectOp,        // 6 OBJECT_OP_HIT_OBJECT
    ExcludeClipOp,      // 7 OBJECT_OP_EXCLUDE_CLIP
    ValidationPromptOp, // 8 OBJECT_OP_VALIDATION_PROMPT
    CommentWindowOp,    // 9 OBJECT_OP_EDIT_COMMENT
    CommentWindowOp,    // 10 OBJECT_OP_SHOW_COMMENT
};
// Checks the number of entries only; their order must be kept in step with ObjectOp by hand.
static_assert(sizeof ObjectOpTable / sizeof ObjectOpTable[0] == OBJECT_OP_SHOW_COMMENT + 1,
              "one handler per object operation");

int DispatchObjectOp(ObjectOp op, GridBody* body, int index, const RECT* rect, HDC dc, const RECT* clip,
                     POINT point)
{
    // The unsigned cast turns negative values into large ones, so one comparison guards both ends
    // of the table.
    if ((unsigned)op > OBJECT_OP_SHOW_COMMENT) return 0;
    ObjectOpCall call = {op, body, index, NULL, rect, dc, clip, {0, 0, 0, 0}, point};
    if (body && index >= 0 && index < body->objectCount) call.object = &body->objects[index];
    // An object outside the pane ends here, except that painting and invalidating go on for
    // overhanging shapes, whose drawing may reach into the pane. Their visible part is then empty,
    // so those handlers must use clip instead.
    if (!IntersectRect(&call.visible, rect, clip)) {
        if (op != OBJECT_OP_PAINT && op != OBJECT_OP_INVALIDATE) return 0;
        if (!call.object || !MayOverhang(call.object)) return 0;
    }
    return ObjectOpTable[op](&call);
}

// Lets code outside call these routines through pointers, among them RedrawObjectInPanes, which is
// local here. Designated initializers must follow the order in which the struct declares its
// members.
const ObjectServiceTable DrawingObjectServices = {
    .updateLinkedControls = UpdateControlsLinkedTo,
    .redrawObject = RedrawObjectInPanes,
    .findEnclosingGroupBox = FindEnclosingGroupBox,
    .resolveChartSeries = ResolveChartSeriesValues,
    .writeChartBitmap = WriteChartBmp,
};
