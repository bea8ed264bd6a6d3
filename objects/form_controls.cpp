// Form controls and their linked cells: a changed cell brings the controls
// linked to it into line (UpdateControlsLinkedTo), a clicked control writes its
// value into its cell (WriteControlValue), option buttons form groups by the
// group box around them, and a control's macro runs through RunControlMacro.
// Values are u16 in the object; every step is computed in 32 bits and clamped.
#include "objects/controls.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/cells.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/formulas.h"
#include "workbook/services.h"
#include "workbook/screen_invalidation.h"

#include <math.h>
#include <string.h>
#include <wchar.h>


// Keeps form controls and worksheet cells in step in both directions. A cell change enters through
// UpdateControlsLinkedTo, which walks the objects of the worksheets and sets control state without
// writing back to the cell. A click goes the other way: the handler stores the new state in the
// object first, and WriteControlValue then reads that state back and puts it into the linked cell
// as text. Click handlers work on the active sheet by object index, and presses are also recorded
// through PressControl. The pop-up list of a drop-down is tracked in the shared ComboList record,
// which is checked again around the macro run because a macro can change objects, sheets or
// workbooks.
static Workbook* Book()
{
    return CurrentWorkbook();
}

static int HasText(const WCHAR* text)
{
    return text && text[0];
}

static int ClampToRange(int value, int minimum, int maximum)
{
    if (value < minimum) return minimum;
    if (value > maximum) return maximum;
    return value;
}

// ---------------------------------------------------------------------------
// Option groups
// ---------------------------------------------------------------------------

static int IsRectInsideRect(int sheet, int inner, int outer)
{
    // A negative or too large index counts as not inside. Edges are compared inclusively, so a
    // control with exactly the rectangle of the box still belongs to it.
    GridBody* grid = SheetGrid(sheet);
    if (!grid || inner < 0 || outer < 0 || inner >= grid->objectCount || outer >= grid->objectCount) return 0;
    const RECT& a = grid->objects[inner].rect;
    const RECT& b = grid->objects[outer].rect;
    return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
}

// The first enclosing box in object order wins, even when boxes are nested and a later one is
// smaller. The result -1 also acts as a group key: options outside every box compare equal and
// form one group of the sheet.
int FindEnclosingGroupBox(int sheet, int index)
{
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return -1;
    for (int i = 0; i < grid->objectCount; i++) {
        if (i != index && grid->objects[i].type == OT_GROUP_BOX && IsRectInsideRect(sheet, index, i)) return i;
    }
    return -1;
}

// Calls visit(i, position) for every option button of the group of option
// `member` on the sheet, in object order, with its 1-based position.
template <typename Visit>
static void ForEachOptionInGroup(int sheet, int member, Visit visit)
{
    // No visit happens when the sheet has no grid, which is why the callers' lambdas use their own
    // grid pointer without testing it.
    GridBody* grid = SheetGrid(sheet);
    if (!grid) return;
    int group = FindEnclosingGroupBox(sheet, member);
    int position = 0;
    for (int i = 0; i < grid->objectCount; i++) {
        // Membership is worked out from the rectangles on each call and stored nowhere, so moving
        // an option or a box regroups the options. Only options of the group advance the position;
        // other objects in between do not.
        if (grid->objects[i].type != OT_OPTION_BUTTON || FindEnclosingGroupBox(sheet, i) != group) continue;
        visit(i, ++position);
    }
}

// The first option of the group, in object order, that has a linked cell; -1 when none.
static int FirstLinkedOption(int sheet, int member)
{
    GridBody* grid = SheetGrid(sheet);
    int first = -1;
    ForEachOptionInGroup(sheet, member, [&](int i, int) {
        if (first < 0 && HasText(grid->objects[i].linkedCell)) first = i;
    });
    return first;
}

// ---------------------------------------------------------------------------
// Cell to control
// ---------------------------------------------------------------------------

enum ControlValueKind { CONTROL_CHECK_BOX, CONTROL_NUMBER };

// The number a cell value gives a control of the kind: 1 and *out, or 0 when
// the control keeps its value. Numbers are truncated toward zero and kept
// within 32 bits before anything else is done with them.
static int ReadControlCellValue(const CellValue* value, ControlValueKind kind, int sheet, int* out)
{
    // An emptied cell resets the control instead of leaving it: a check box is cleared, an option
    // group loses its mark, and a spinner gets 0, which its caller then raises to the minimum.
    if (!value || value->type == VAL_EMPTY) {
        *out = 0;
        return 1;
    }
    double number;
    switch (value->type) {
    case VAL_NUMBER:
        number = value->number;
        break;
    case VAL_TEXT:
        // Text counts only when it reads as a number, so "3" works like 3 while other text leaves
        // the control as it was.
        if (!value->text || !ClassifyTypedNumber(sheet, value->text, &number)) return 0;
        break;
    case VAL_LOGICAL:
        *out = value->logical ? 1 : 0;
        return 1;
    case VAL_ERROR:
        // #N/A is the cell form of a check box's third state, 2, and WriteControlValue writes the
        // same error for it. Number controls take #N/A as 0; other errors change nothing.
        if (value->error != ERR_NA) return 0;
        *out = kind == CONTROL_CHECK_BOX ? 2 : 0;
        return 1;
    default:
        return 0;
    }
    // NaN must leave here: it compares unequal to 0 and would tick a check box, and it would pass
    // both limit tests below and reach a cast to int that is undefined for it.
    if (isnan(number)) return 0;
    // A check box is decided before truncation, so 0.5 ticks it, while the same 0.5 gives a number
    // control 0.
    if (kind == CONTROL_CHECK_BOX) {
        *out = number != 0 ? 1 : 0;
        return 1;
    }
    // The limits are tested on the double because casting an out-of-range double to int is
    // undefined. For example, -2.7 becomes -2 and 3e10 becomes 2147483647.
    number = trunc(number);
    *out = number < -2147483647.0 ? -2147483647 : number > 2147483647.0 ? 2147483647 : (int)number;
    return 1;
}

// RedrawObject takes an index but no sheet, so calling it for a control on another sheet would
// address whatever object has that index on the active one.
static void RedrawIfActive(int sheet, int index)
{
    if (sheet == GetActiveSheetIndex()) RedrawObject(index);
}

// The option group of option `member` takes the 1-based position: that option
// checked, the others cleared; a position outside the group clears them all.
static void SetOptionGroupPosition(int sheet, int member, int position)
{
    GridBody* grid = SheetGrid(sheet);
    // With three options, position 2 stores 0, 1, 0, and position 0 or 5 stores 0, 0, 0. Options
    // that already hold the right value are skipped and not redrawn.
    ForEachOptionInGroup(sheet, member, [&](int i, int at) {
        uint16_t value = at == position ? 1 : 0;
        if (grid->objects[i].value == value) return;
        grid->objects[i].value = value;
        RedrawIfActive(sheet, i);
    });
}

// The number of rows of the control's input range; -1 when it does not resolve.
static int InputRangeRows(int sheet, const DrawingObject* object)
{
    SheetRange items;
    if (!HasText(object->inputRange) || !ResolveRangeText(object->inputRange, &items, REF_A1, sheet)) return -1;
    // Both row bounds are inclusive, so rows 5 to 9 give 5 items. Columns play no part in the
    // count.
    return items.range.lastRow - items.range.firstRow + 1;
}

// Takes a cell value into one control. It never calls WriteControlValue, so a cell change is not
// echoed back to the cell. The sheet must have a grid and the index must be valid, as neither is
// tested here.
static void UpdateLinkedControl(int sheet, int index, const CellValue* value)
{
    DrawingObject* object = &SheetGrid(sheet)->objects[index];
    int number;
    switch (object->type) {
    case OT_CHECK_BOX:
        if (!ReadControlCellValue(value, CONTROL_CHECK_BOX, sheet, &number) || object->value == number) return;
        object->value = (uint16_t)number;
        RedrawIfActive(sheet, index);
        return;
    case OT_OPTION_BUTTON:
        // Only the first linked option speaks for its group; links on later options are ignored.
        // ClickOptionButton picks the same option when it writes, so both directions use one cell.
        if (FirstLinkedOption(sheet, index) != index) return;
        if (ReadControlCellValue(value, CONTROL_NUMBER, sheet, &number)) SetOptionGroupPosition(sheet, index, number);
        return;
    case OT_SPINNER:
    case OT_SCROLL_BAR:
        if (!ReadControlCellValue(value, CONTROL_NUMBER, sheet, &number)) return;
        // The clamp has to come before the cast to 16 bits: with limits 0 and 100, a cell value of
        // 70000 becomes 100, whereas a bare cast would give 4464.
        number = ClampToRange(number, object->minimum, object->maximum);
        if (object->value == number) return;
        object->value = (uint16_t)number;
        if (object->type == OT_SCROLL_BAR) RedrawIfActive(sheet, index);
        return;
    case OT_LIST_BOX:
    case OT_DROP_DOWN: {
        if (!ReadControlCellValue(value, CONTROL_NUMBER, sheet, &number)) return;
        int rows = InputRangeRows(sheet, object);
        // Items count from 1 and 0 means no selection, so a cell value of 12 over a five-row range
        // selects item 5. When the range does not resolve, the limit is the largest value the
        // 16-bit field can hold.
        number = ClampToRange(number, 0, rows >= 0 ? rows : 0xFFFF);
        if (object->selectedItem == number) return;
        object->selectedItem = (uint16_t)number;
        RedrawIfActive(sheet, index);
        return;
    }
    default:
        return;
    }
}

// 1 when the reference text of a chart on chartSheet names an area of the
// changed sheet that meets the range; a reference without a sheet is the chart's.
static int SeriesTextMeets(const WCHAR* text, int chartSheet, int changedSheet, const CellRange* range)
{
    if (!HasText(text)) return 0;
    EvalContext context = {chartSheet, 0, 0, 0};
    CellValue areas;
    EvaluateReferenceText(text, 0, (int)wcslen(text), &areas, &context);
    int meets = 0;
    // A single area carries its own sheet, while a list of areas has one sheet for all of them.
    // The list loop stops at the first overlap.
    if (areas.type == VAL_AREA) {
        const SheetRange& area = areas.area.area;
        meets = (area.sheet < 0 ? chartSheet : area.sheet) == changedSheet && RangesOverlap(&area.range, range);
    } else if (areas.type == VAL_AREA_LIST) {
        int listSheet = areas.areaList.sheet < 0 ? chartSheet : areas.areaList.sheet;
        for (int i = 0; listSheet == changedSheet && !meets && i < areas.areaList.count; i++) {
            meets = RangesOverlap(&areas.areaList.areas[i], range);
        }
    }
    // The evaluated value is freed whatever its type, so any new early exit after the evaluation
    // has to free it too.
    FreeCellValue(&areas);
    return meets;
}

void UpdateControlsLinkedTo(const SheetRange* range, const CellValue* value)
{
    Workbook* book = Book();
    if (!book || !range) return;
    // A range without a sheet means the active sheet, unlike a link or series text, which is read
    // relative to the sheet holding the object.
    int changedSheet = range->sheet < 0 ? book->activeSheet : range->sheet;
    // Every worksheet is searched, not just the changed one, because a control may be linked to a
    // cell on another sheet.
    for (int s = 0; s < book->sheetCount; s++) {
        Sheet* sheet = book->sheets[s];
        if (!sheet || sheet->kind != SK_WORKSHEET) continue;
        for (int i = 0; i < sheet->grid.objectCount; i++) {
            DrawingObject* object = &sheet->grid.objects[i];
            if (HasText(object->linkedCell)) {
                SheetRange link;
                // Only the top-left cell of the link counts: a control linked to B2:C3 reacts when
                // the changed range holds B2, not when it holds only C3.
                if (!ResolveRangeText(object->linkedCell, &link, REF_A1, s) || link.sheet != changedSheet ||
                    !RangeHoldsCell(&range->range, link.range.firstRow, link.range.firstColumn)) {
                    continue;
                }
                UpdateLinkedControl(s, i, value);
            } else if (object->type == OT_CHART && s == book->activeSheet) {
                // Charts hold no linked value and just need repainting, so only those on the
                // active sheet matter. One series that meets the range is enough, and the break
                // prevents further redraws of the same chart.
                for (int k = 0; k < object->chart.seriesCount; k++) {
                    const ChartSeries* series = &object->chart.series[k];
                    if (SeriesTextMeets(series->categories, s, changedSheet, &range->range) ||
                        SeriesTextMeets(series->values, s, changedSheet, &range->range)) {
                        RedrawObject(i);
                        break;
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Control to cell
// ---------------------------------------------------------------------------

int SetCellFromText(int sheet, int row, int column, const WCHAR* text, uint16_t xf, CellFitFlag fit)
{
    if (sheet < 0) sheet = GetActiveSheetIndex();
    WCHAR* copy = NULL;
    // SetCellText gets its own copy, so the caller may pass a constant or a shared buffer. Nothing
    // is written when the copy cannot be made.
    if (!DupString(&copy, text)) return 0;
    return SetCellText(sheet, row, column, copy, xf, CELL_MARK_DEPENDENTS,
                       fit == CELL_FIT_ROW ? CELL_AUTOFIT : CELL_NO_AUTOFIT);
}

// The 1-based position of the first checked option of the group; 0 when none is checked.
static int CheckedOptionPosition(int sheet, int member)
{
    GridBody* grid = SheetGrid(sheet);
    int checked = 0;
    ForEachOptionInGroup(sheet, member, [&](int i, int position) {
        // The first checked option wins if several are set. Positions start at 1, which leaves 0
        // free to mean none.
        if (!checked && grid->objects[i].value != 0) checked = position;
    });
    return checked;
}

// Writes the state already stored in the object, so handlers must update the object before calling
// this. The index refers to the active sheet, although the linked cell may lie on another one.
void WriteControlValue(int index)
{
    DrawingObject* object = GetActiveSheetObject(index);
    if (!object || !HasText(object->linkedCell)) return;
    SheetRange link;
    uint32_t flags;
    int length = (int)wcslen(object->linkedCell);
    // The whole link text must parse as one reference; anything left over after it means nothing
    // is written.
    if (ParseReference(object->linkedCell, 0, length, &link, &flags, REF_A1) != length) return;
    int sheet = link.sheet < 0 ? GetActiveSheetIndex() : link.sheet;
    const WCHAR* text;
    switch (object->type) {
    case OT_CHECK_BOX:
        text = object->value == 0   ? ValueTexts[VALUE_TEXT_FALSE]
               : object->value == 1 ? ValueTexts[VALUE_TEXT_TRUE]
                                    : ErrorCodeText(ERR_NA);
        break;
    case OT_OPTION_BUTTON:
        // An option writes the position of the checked option in its group, not its own value:
        // with the second of three checked, the cell gets 2 whichever of them was passed in.
        text = FormatUnsigned((uint16_t)CheckedOptionPosition(GetActiveSheetIndex(), index));
        break;
    case OT_LIST_BOX:
    case OT_DROP_DOWN:
        text = FormatUnsigned(object->selectedItem);
        break;
    case OT_SPINNER:
    case OT_SCROLL_BAR:
        text = FormatUnsigned(object->value);
        break;
    default:
        return;
    }
    // The choice of a drop-down's list is written without fitting the row.
    CellFitFlag fit = object->type == OT_DROP_DOWN ? CELL_FIT_NONE : CELL_FIT_ROW;
    int row = link.range.firstRow, column = link.range.firstColumn;
    // The cell's present format index is passed along with the new text. If the write fails, the
    // formula bar and the modified flag stay untouched.
    if (!SetCellFromText(sheet, row, column, text, GetCellXfIndex(sheet, row, column), fit)) return;
    RefreshFormulaBar();
    if (Book()) Book()->modified = 1;
}

// ---------------------------------------------------------------------------
// Clicks
// ---------------------------------------------------------------------------

void ClickCheckBox(int index)
{
    DrawingObject* object = GetActiveSheetObject(index);
    if (!object) return;
    // Both 1 and the third state 2 go to 0, so a click never produces the third state; only a
    // linked cell holding #N/A brings it in here.
    object->value = object->value == 0 ? 1 : 0;
    RedrawObject(index);
    WriteControlValue(index);
}

void ClickOptionButton(int index)
{
    if (!GetActiveSheetObject(index)) return;
    int sheet = GetActiveSheetIndex();
    GridBody* grid = SheetGrid(sheet);
    // Clicking an option that is already checked leaves it checked; only options whose value
    // changes are redrawn.
    ForEachOptionInGroup(sheet, index, [&](int i, int) {
        uint16_t value = i == index ? 1 : 0;
        if (grid->objects[i].value == value) return;
        grid->objects[i].value = value;
        RedrawObject(i);
    });
    // The link may sit on a different option from the clicked one. With the link on the first of
    // three options and a click on the third, the first is passed and 3 is written. This must
    // follow the loop, since the position is read from the stored values.
    int linked = FirstLinkedOption(sheet, index);
    if (linked >= 0) WriteControlValue(linked);
}

void PressButtonControl(int index)
{
    DrawingObject* object = GetActiveSheetObject(index);
    if (!object) return;
    object->pressedPart = 1;
    RedrawObject(index);
}

// The object's rectangle in the pane that shows the point.
static RECT PaneRectOfObject(int index, POINT point)
{
    // The caller must have checked the index, because the object is used here without a test.
    RECT rect = GetActiveSheetObject(index)->rect;
    ApplyObjectOpInPanes(OBJECT_OP_HIT_OBJECT, NULL, GetActiveSheetIndex(), index, &rect, point);
    return rect;
}

// Moves the value by delta within its limits and returns 1 only if it changed, so a control
// already at its limit does not write its cell again. Redrawing is left to the caller.
int StepControlValue(int index, int delta, ControlWriteFlag write)
{
    DrawingObject* object = GetActiveSheetObject(index);
    if (!object) return 0;
    // The sum is made in int: value 3 with delta -10 is -7 and clamps to a minimum of 0, where
    // 16-bit arithmetic would wrap to 65529.
    int value = ClampToRange((int)object->value + delta, object->minimum, object->maximum);
    if (value == object->value) return 0;
    object->value = (uint16_t)value;
    if (write == CONTROL_WRITE_CELL) WriteControlValue(index);
    return 1;
}

void ClickSpinner(int index, POINT point)
{
    DrawingObject* object = GetActiveSheetObject(index);
    if (!object) return;
    RECT rect = PaneRectOfObject(index, point);
    // The upper half counts up and the lower half down. For a rectangle from 10 to 30 the middle
    // is 20: y 19 is the upper half and y 20 already the lower.
    int upper = point.y < (rect.top + rect.bottom) / 2;
    object->pressedPart = upper ? 1 : 2;
    StepControlValue(index, upper ? object->increment : -(int)object->increment, CONTROL_WRITE_CELL);
    RedrawObject(index);
    PressControl(index, &rect, SPINNER_TIMER, 250);
}

// The part of a scroll bar at coordinate c: 1 to 5, or 0 for the track of a bar without a thumb.
static int FindScrollBarPart(const int parts[SCROLL_PART_EDGES], int c)
{
    // The end arrows are tested first so that they still respond when there is no thumb. With
    // parts[1] to parts[4] at 16, 40, 56 and 100, coordinate 50 is the thumb (3), 60 the track
    // after it (4) and 100 the far arrow (5).
    if (c < parts[1]) return 1;
    if (c >= parts[4]) return 5;
    if (!ScrollBarHasThumb(parts)) return 0;
    if (c < parts[2]) return 2;
    if (c < parts[3]) return 3;
    return 4;
}

// Arrows move by the increment and the track by a page, negative towards the minimum. The thumb
// gives 0 because it is dragged, not stepped. Scroll bars and list boxes share this mapping.
int GetScrollPartDelta(const DrawingObject* object, int part)
{
    switch (part) {
    case 1: return -(int)object->increment;
    case 2: return -(int)object->page;
    case 4: return object->page;
    case 5: return object->increment;
    default: return 0;
    }
}

void ClickScrollBarControl(int index, POINT point)
{
    DrawingObject* object = GetActiveSheetObject(index);
    if (!object) return;
    RECT rect = PaneRectOfObject(index, point);
    ScrollBarOrientation orientation = object->horizontal ? SCROLL_HORIZONTAL : SCROLL_VERTICAL;
    int parts[SCROLL_PART_EDGES];
    ComputeScrollBarParts(&rect, parts, object->minimum, object->maximum, 0, object->value, orientation);
    // The coordinate must run along the same axis as the orientation used to compute the parts.
    int c = object->horizontal ? point.x : point.y;
    int part = FindScrollBarPart(parts, c);
    if (part == 0) return;
    PressControl(index, &rect, part == 3 ? 0 : SCROLL_BAR_TIMER, 500);
    // A drag needs the pane it began in and the distance from the thumb's leading edge to the
    // pointer: a grab at 50 on a thumb starting at 40 stores 10. The thumb is also pressed with
    // timer 0 and does not step the value.
    if (part == 3) {
        GetPaneRectAtPoint(point, &PressedControl.dragPane);
        PressedControl.grabOffset = c - parts[2];
    }
    object->pressedPart = part;
    RedrawObject(index);
    if (part != 3) StepControlValue(index, GetScrollPartDelta(object, part), CONTROL_WRITE_CELL);
}

int ObjectLineHeight(const DrawingObject* object)
{
    HDC dc = GetDC(MainChildWindows.main);
    HGDIOBJ old = SelectObject(dc, GetFontHandle(object->font));
    // The size starts at zero, so a failed measurement returns 0, which ClickListBox rejects
    // before dividing by it.
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc, L"1", 1, &size);
    // The previous font goes back into the device context before the context is released.
    SelectObject(dc, old);
    ReleaseDC(MainChildWindows.main, dc);
    return size.cy;
}

void ClickListBox(int index, POINT point)
{
    DrawingObject* object = GetActiveSheetObject(index);
    if (!object) return;
    RECT rect = PaneRectOfObject(index, point);
    int bar = GetSystemMetrics(SM_CXVSCROLL);
    // Left of the scroll bar's width the click picks an item; the rest of the box is treated as
    // the bar.
    if (point.x < rect.right - bar) {
        int h = ObjectLineHeight(object);
        int offset = point.y - rect.top - 1;
        if (h <= 0 || offset < 0) return;
        int k = offset / h;
        // For a list box, value is the zero-based index of the top visible item and page the
        // number of visible rows. Clicks below the last visible row or past the last item are
        // ignored.
        if (k >= object->page || object->value + k >= object->itemCount) return;
        // The selection counts from 1: with top item 3 and a click on visible row 2, the
        // zero-based index is 5 and 6 is stored.
        object->selectedItem = (uint16_t)(object->value + k + 1);
        // Part 6 stands for the item area, apart from scroll bar parts 1 to 5.
        object->pressedPart = 6;
        PressControl(index, &rect, 0, 0);
        RedrawObject(index);
        return;
    }
    // When all items fit on one page there is nothing to scroll, so the click is ignored.
    if (object->page >= object->itemCount) return;
    // The parts of the bar as PaintListBox draws it.
    RECT strip = {rect.right - bar - 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    int parts[SCROLL_PART_EDGES];
    ComputeScrollBarParts(&strip, parts, object->minimum, object->maximum, 0, object->value, SCROLL_VERTICAL);
    int part = FindScrollBarPart(parts, point.y);
    if (part == 0) return;
    PressControl(index, &rect, part == 3 ? 0 : LIST_BOX_TIMER, 500);
    object->pressedPart = part;
    // The value here is only the scroll position, so it must not reach the linked cell, which
    // takes selectedItem. A redraw follows if the list moved or the thumb was pressed.
    if (StepControlValue(index, GetScrollPartDelta(object, part), CONTROL_KEEP_CELL) || part == 3) RedrawObject(index);
}

void GetPaneRectAtPoint(POINT point, RECT* out)
{
    *out = {GridMetrics.cellAreaLeft, GridMetrics.cellAreaTop, GridMetrics.cellAreaRight, GridMetrics.cellAreaBottom};
    Sheet* sheet = ActiveSheet();
    // Without a sheet, or on a chart sheet, the result stays the whole cell area.
    if (!sheet || sheet->kind == SK_CHART) return;
    const GridBody* grid = &sheet->grid;
    int s = GetActiveSheetIndex();
    if (grid->split.column != 0 && grid->split.column != grid->scrollOrigin.column) {
        // The dividing line lies as far from the left edge as the columns from the frozen one to
        // the split one are wide. With the edge at 30 and a width of 200 it is at 230: x 229 keeps
        // the left pane, x 230 the right. The rows below work alike, so two splits narrow the
        // result to one of four panes.
        int x = GridMetrics.cellAreaLeft + GetColumnX(s, grid->split.column, 0) - GetColumnX(s, grid->frozen.column, 0);
        if (point.x < x) out->right = x;
        else out->left = x;
    }
    if (grid->split.row != 0 && grid->split.row != grid->scrollOrigin.row) {
        int y = GridMetrics.cellAreaTop + GetRowY(s, grid->split.row, 0) - GetRowY(s, grid->frozen.row, 0);
        if (point.y < y) out->bottom = y;
        else out->top = y;
    }
}

// ---------------------------------------------------------------------------
// Macros
// ---------------------------------------------------------------------------

int RunControlMacro(int index)
{
    DrawingObject* object = GetActiveSheetObject(index);
    if (!object || !HasText(object->macro)) return 0;
    Sheet* sheet = ActiveSheet();
    EvalContext context = {GetActiveSheetIndex(), sheet->grid.activeCell.row, sheet->grid.activeCell.column, 0};
    WCHAR number[16];
    // The macro gets the object's 1-based number as caller text, so index 0 becomes "1". The text
    // lives in this stack buffer and is valid only until the function returns.
    swprintf(number, 16, L"%d", index + 1);
    CellValue caller;
    caller.type = VAL_TEXT;
    caller.text = number;
    MacroServices.runMacro(object->macro, &context, &caller);
    return 1;
}

// ---------------------------------------------------------------------------
// The list of an opened drop-down
// ---------------------------------------------------------------------------

enum { COMBO_LIST_CHILD = 1 };

// 1 when the index still names a drop-down of the sheet the list was opened
// on: the drop-down's macro may have deleted objects or switched sheets.
static int IsComboListTargetValid(int index)
{
    DrawingObject* object = GetActiveSheetObject(index);
    // The workbook is compared as well as the sheet, since the same sheet index can exist in
    // another workbook.
    return object && object->type == OT_DROP_DOWN && ComboList.sheet == GetActiveSheetIndex() &&
           ComboList.workbook == OpenWorkbooks.current;
}

// The choice of the list: the drop-down takes it, writes it and runs its
// macro; the pop-up goes away by a posted close, never inside its own notification.
static void ChooseComboListItem(HWND window)
{
    if (ComboList.window != window) return;
    // Cleared before anything else, so a further notification arriving while the macro runs fails
    // the test above and the choice is not handled twice.
    ComboList.window = NULL;
    ShowWindow(window, SW_HIDE);
    int index = (int)GetWindowLongPtrW(window, 0);
    LRESULT selection = SendDlgItemMessageW(window, COMBO_LIST_CHILD, LB_GETCURSEL, 0, 0);
    if (selection != LB_ERR && IsComboListTargetValid(index)) {
        // The list box counts from 0 and selectedItem from 1, so row 2 is stored as 3. The cell is
        // written before the macro runs, so the macro finds the new value there.
        GetActiveSheetObject(index)->selectedItem = (uint16_t)(selection + 1);
        WriteControlValue(index);
        RunControlMacro(index);
    }
    // Tested a second time, and the object fetched anew, because the macro has run in between.
    if (IsComboListTargetValid(index)) {
        GetActiveSheetObject(index)->pressedPart = 0;
        RedrawObject(index);
    }
    PostMessageW(window, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK ObjectComboListWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        RECT client;
        GetClientRect(window, &client);
        HWND list = CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY,
                                    0, 0, client.right, client.bottom, window, (HMENU)(INT_PTR)COMBO_LIST_CHILD,
                                    GetModuleHandleW(NULL), NULL);
        // Returning -1 from WM_CREATE makes the creation of the pop-up fail, so it never exists
        // without its list.
        return list ? 0 : -1;
    }
    case WM_SIZE:
        MoveWindow(GetDlgItem(window, COMBO_LIST_CHILD), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    // These messages pass straight to the child, letting the code that opens the pop-up fill,
    // measure and query it as if it were the list box itself.
    case WM_SETFONT:
    case LB_ADDSTRING:
    case LB_SETCURSEL:
    case LB_GETCURSEL:
    case LB_SETTOPINDEX:
    case LB_GETITEMHEIGHT:
        return SendDlgItemMessageW(window, COMBO_LIST_CHILD, message, wParam, lParam);
    case WM_COMMAND:
        // LBS_NOTIFY makes the list send this. Setting the selection with LB_SETCURSEL sends no
        // LBN_SELCHANGE, so preselecting an item is not taken for a choice.
        if (LOWORD(wParam) == COMBO_LIST_CHILD && HIWORD(wParam) == LBN_SELCHANGE) ChooseComboListItem(window);
        return 0;
    case WM_DESTROY:
        // The record is cleared only if it still names this window; the posted close arrives late,
        // and by then it may belong to a newer list.
        if (ComboList.window == window) ComboList.window = NULL;
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
