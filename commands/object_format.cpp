// The Format Object command and its property sheet: EditDrawingObject runs
// the pages that the selected object's type takes (ChooseObjectPages) on a
// copy in ObjectFormat.edit, and FinishObjectEdit puts the copy in place
// after OK. The engines the pages use (links, limits, colours and lines,
// removing a property) are called by the tests without a window.
#include "commands/commands.h"
#include "files/files.h"
#include "objects/controls.h"
#include "resources/resource_ids.h"
#include "workbook/cell_blocks.h"
#include "workbook/drawing_objects.h"
#include "workbook/formulas.h"
#include "workbook/memory.h"
#include "workbook/screen_invalidation.h"
#include "workbook/services.h"
#include "workbook/values.h"
#include "workbook/wide_text.h"
#include "workbook/workbooks.h"

#include <commctrl.h>
#include <string.h>

// Lets the user change a drawing object through a property sheet without touching the sheet's own
// object until OK. EditDrawingObject fills ObjectFormat with a deep copy of the object and the
// state of its font, and the pages read and write that shared record when they open and when they
// are left. A page that refuses its input stays in front, and the applied flag tells whether OK
// went through. The font is then applied to the copy, and FinishObjectEdit moves the copy into the
// sheet and updates linked cells. Whichever way the edit ends, the copy is left empty.
ObjectFormatRecord ObjectFormat = {};

// The largest number a control's limits, steps and drop-down lines take.
static const unsigned CONTROL_LIMIT = 30000;

enum {
    OBJECT_TEXT_CAPACITY = 256,
    // The longest row of ObjectPageRows has three pages, and the macro and placement pages are
    // added to each, which makes 5. A longer row needs this limit checked again, because it sizes
    // the arrays in RunObjectFormatSheet.
    OBJECT_PAGE_LIMIT = 6,
    // Property ids as stored: number in the low 12 bits, flag bits above.
    PROPERTY_FILL_COLOUR = 0x181,
    PROPERTY_FILL_FLAGS = 0x1BF,
    PROPERTY_LINE_COLOUR = 0x1C0,
    PROPERTY_LINE_FLAGS = 0x1FF,
    PROPERTY_START_ARROW = 0x1D0,
    PROPERTY_END_ARROW = 0x1D1,
    PROPERTY_VERTICES = 0x145,
    PROPERTY_SEGMENTS = 0x146,
};
// The on and off values of a pair differ in one low bit, 0x10 for the fill and 0x08 for the line.
static const uint32_t FILL_OFF = 0x00110000, FILL_ON = 0x00110010, LINE_OFF = 0x00080000, LINE_ON = 0x00080008;
// Added to a palette index to make a stored colour: index 5 is stored as 0x08000005.
static const uint32_t PALETTE_COLOUR = 0x08000000;
// Palette indexes that stand for the automatic fill and line colours.
enum { AUTOMATIC_FILL = 65, AUTOMATIC_LINE = 64, PALETTE_SIZE = 64 };

// ---------------------------------------------------------------------------
// Engines
// ---------------------------------------------------------------------------

int ShapeTakesText(int shapeType)
{
    // Shape types 32 to 40 are the ones IsLineLikeObject treats as lines, and type 0 takes no text
    // either.
    return shapeType != 0 && !(shapeType >= 32 && shapeType <= 40);
}

// Decides whether an object has arrowheads to set. An arc counts here although ObjectPageRowOf
// gives it the pages of a text shape, so its colours page offers both fill and arrows.
int IsLineLikeObject(const DrawingObject* object)
{
    if (object->type == OT_LINE || object->type == OT_ARC) return 1;
    if (object->type != OT_AUTOSHAPE) return 0;
    return object->shapeType == ST_LINE || (object->shapeType >= 32 && object->shapeType <= 40);
}

// clang-format off
static const struct ObjectPageRow {
    UINT caption;
    int pages[4];       // templates before the Macro and Properties pages; 0 ends
} ObjectPageRows[] = {
    // caption                     pages
    {IDS_DRAWING_FORMAT_CAPTION,   {IDD_SHAPE_TEXT_PAGE, IDD_FONT_PAGE, IDD_COLORS_LINES_PAGE, 0}},  // shapes that take text
    {IDS_CONTROL_FORMAT_CAPTION,   {IDD_CONTROL_TEXT_PAGE, 0}},                        // button, label, group box
    {IDS_CONTROL_FORMAT_CAPTION,   {IDD_COLORS_LINES_PAGE, IDD_CHECK_BOX_PAGE, 0}},    // check box, option button
    {IDS_CONTROL_FORMAT_CAPTION,   {IDD_SCROLL_BAR_PAGE, 0}},                          // spinner, scroll bar
    {IDS_CONTROL_FORMAT_CAPTION,   {IDD_LIST_BOX_PAGE, 0}},
    {IDS_CONTROL_FORMAT_CAPTION,   {IDD_DROP_DOWN_PAGE, 0}},
    {IDS_DRAWING_FORMAT_CAPTION,   {IDD_COLORS_LINES_PAGE, 0}},                        // lines and shapes without text
    {IDS_PICTURE_FORMAT_CAPTION,   {0}},
    {IDS_DRAWING_FORMAT_CAPTION,   {0}},                                               // any other
};
// clang-format on
enum ObjectPageRowIndex {
    // These values index ObjectPageRows, so the two lists must keep the same order and length.
    ROW_TEXT_SHAPE, ROW_TEXT_CONTROL, ROW_CHECK, ROW_SCROLL, ROW_LIST, ROW_DROP_DOWN, ROW_LINES, ROW_PICTURE, ROW_OTHER,
};

// Maps the object's type to its row of pages. Only an autoshape needs a second look, because its
// shape type decides whether it takes text; types not named here get just the macro and placement
// pages.
static int ObjectPageRowOf(const DrawingObject* object)
{
    switch (object->type) {
    case OT_RECTANGLE:
    case OT_OVAL:
    case OT_ARC:
    case OT_TEXT_BOX: return ROW_TEXT_SHAPE;
    case OT_AUTOSHAPE: return ShapeTakesText(object->shapeType) ? ROW_TEXT_SHAPE : ROW_LINES;
    case OT_BUTTON:
    case OT_LABEL:
    case OT_GROUP_BOX: return ROW_TEXT_CONTROL;
    case OT_CHECK_BOX:
    case OT_OPTION_BUTTON: return ROW_CHECK;
    case OT_SPINNER:
    case OT_SCROLL_BAR: return ROW_SCROLL;
    case OT_LIST_BOX: return ROW_LIST;
    case OT_DROP_DOWN: return ROW_DROP_DOWN;
    case OT_LINE:
    case OT_POLYGON: return ROW_LINES;
    case OT_PICTURE: return ROW_PICTURE;
    default: return ROW_OTHER;
    }
}

// Writes the template ids in the order of the tabs and returns their number; the array must have
// room for OBJECT_PAGE_LIMIT of them. A list box gives its own page, the macro page and the
// placement page, so 3; a picture gives 2.
int ChooseObjectPages(const DrawingObject* object, int* templates, UINT* caption)
{
    const ObjectPageRow& row = ObjectPageRows[ObjectPageRowOf(object)];
    int count = 0;
    // The count is tested before the entry, so a row that uses all four places needs no closing 0.
    for (int i = 0; i < 4 && row.pages[i]; i++) templates[count++] = row.pages[i];
    templates[count++] = IDD_OBJECT_MACRO_PAGE;
    templates[count++] = IDD_OBJECT_PLACEMENT_PAGE;
    *caption = row.caption;
    return count;
}

// The text without a leading "=" and its length.
static const WCHAR* SkipEquals(const WCHAR* text)
{
    return text[0] == L'=' ? text + 1 : text;
}

// Returns 0 for a usable link and 1 for a refused one, the reverse of ParseLinkReference. A link
// must be one cell: "=B3" passes, "B3:B4" does not.
int CheckLinkReference(const WCHAR* text)
{
    const WCHAR* body = SkipEquals(text);
    int end = (int)wcslen(body);
    SheetRange range = {};
    uint32_t flags = 0;
    // The parser has to reach the very end of the text, so a reference followed by anything else
    // is refused, and so is an empty text or a lone "=".
    if (end == 0 || ParseReference(body, 0, end, &range, &flags, REF_A1) != end) return 1;
    if (range.range.firstRow != range.range.lastRow || range.range.firstColumn != range.range.lastColumn) return 1;
    // A reference that names a sheet needs nothing more. One without a sheet refers to the active
    // sheet, which then must have cells.
    if (range.sheet >= 0) return 0;
    const Sheet* sheet = ActiveSheet();
    return sheet && (sheet->kind == SK_WORKSHEET || sheet->kind == SK_MACRO) ? 0 : 1;
}

// Used for input ranges, so unlike a cell link the reference may cover many cells. Returns nonzero
// when the text resolves, with the active sheet for references that name none.
int ParseLinkReference(const WCHAR* text)
{
    Workbook* book = CurrentWorkbook();
    SheetRange range = {};
    return book && ResolveRangeText(SkipEquals(text), &range, REF_A1, book->activeSheet);
}

// Removes the first property with exactly this id and closes the gap, keeping the others in order.
// Returns 0 when the object has no such property, which callers may ignore.
int RemoveObjectProperty(DrawingObject* object, uint32_t id)
{
    for (int i = 0; i < object->propertyCount; i++) {
        if (object->properties[i].id != id) continue;
        // The value of these two properties is the address of a heap block the object owns, so the
        // block is freed before the entry that points to it is overwritten.
        if (id == PROPERTY_VERTICES || id == PROPERTY_SEGMENTS) {
            void* block = (void*)(uintptr_t)object->properties[i].value;
            FreeAndNull(&block);
        }
        // With 5 properties and i = 1, the 3 entries behind it move down one place. For the last
        // entry the count is 0 and nothing moves.
        memmove(&object->properties[i], &object->properties[i + 1],
                (size_t)(object->propertyCount - i - 1) * sizeof(ObjectProperty));
        object->propertyCount--;
        return 1;
    }
    return 0;
}

// Takes the choices as the pickers give them and returns 0 as soon as a property cannot be stored.
// Properties stored before that stay changed, which the page procedure can afford because it works
// on the edited copy.
int StoreObjectColours(DrawingObject* object, int fill, int line, int startArrow, int endArrow)
{
    if (object->type != OT_LINE) {
        // "None" stores only the off flags and leaves any stored colour in place. Otherwise the
        // flags are switched on and the colour follows: choice 5 is stored as 0x08000005, and a
        // negative choice, meaning automatic, as index 65, that is 0x08000041.
        if (fill == PICKER_NONE) {
            if (!SetObjectProperty(object, PROPERTY_FILL_FLAGS, FILL_OFF)) return 0;
        } else if (!SetObjectProperty(object, PROPERTY_FILL_FLAGS, FILL_ON) ||
                   !SetObjectProperty(object, PROPERTY_FILL_COLOUR,
                                      PALETTE_COLOUR + (uint32_t)(fill < 0 ? AUTOMATIC_FILL : fill))) {
            return 0;
        }
        if (line == PICKER_NONE) {
            if (!SetObjectProperty(object, PROPERTY_LINE_FLAGS, LINE_OFF)) return 0;
        } else if (!SetObjectProperty(object, PROPERTY_LINE_FLAGS, LINE_ON) ||
                   !SetObjectProperty(object, PROPERTY_LINE_COLOUR,
                                      PALETTE_COLOUR + (uint32_t)(line < 0 ? AUTOMATIC_LINE : line))) {
            return 0;
        }
    }
    // Objects without line ends are finished here, so the arrow choices of a rectangle are
    // ignored.
    if (!IsLineLikeObject(object)) return 1;
    const struct {
        uint32_t id;
        int value;
    } arrows[2] = {{PROPERTY_START_ARROW, startArrow}, {PROPERTY_END_ARROW, endArrow}};
    for (const auto& arrow : arrows) {
        // No arrowhead is the property's absence, not a stored 0.
        if (arrow.value == 0) RemoveObjectProperty(object, arrow.id);
        else if (!SetObjectProperty(object, arrow.id, (uint32_t)arrow.value)) return 0;
    }
    return 1;
}

// Returns 0 when the values were stored, else the id of the message to show. On refusal the object
// is unchanged, because the test comes before the first assignment.
int StoreControlLimits(DrawingObject* object, unsigned value, unsigned minimum, unsigned maximum, unsigned increment,
                       unsigned page)
{
    // The maximum is capped before it is compared, so a minimum of 31000 with a maximum of 40000
    // is refused: 40000 becomes 30000, which lies below the minimum. Equal limits are accepted.
    if (maximum > CONTROL_LIMIT) maximum = CONTROL_LIMIT;
    if (maximum < minimum) return IDS_AXIS_INVERTED;
    object->value = (uint16_t)(value > 0xFFFF ? 0xFFFF : value);
    object->minimum = (uint16_t)(minimum > 0xFFFF ? 0xFFFF : minimum);
    object->maximum = (uint16_t)maximum;
    object->increment = (uint16_t)(increment > CONTROL_LIMIT ? CONTROL_LIMIT : increment);
    object->page = (uint16_t)(page > CONTROL_LIMIT ? CONTROL_LIMIT : page);
    return 0;
}

// The text made canonical: compiled and printed back; 1, or 0 after the
// out-of-memory box. A text that does not compile stays as it is.
static int MakeObjectTextCanonical(int sheet, WCHAR** text)
{
    // A missing or empty text has nothing to compile and counts as done.
    if (!*text || !(*text)[0]) return 1;
    // The buffers are static and shared by all calls, so each call must be done with them before
    // the next one starts.
    static uint8_t tokens[FORMULA_TOKEN_CAPACITY + FORMULA_EXTRA_CAPACITY];
    static uint8_t data[FORMULA_EXTRA_CAPACITY];
    uint16_t length = 0, dataLength = 0;
    if (!CompileFormula(sheet, *text, FORMULA_BIFF8, CLASS_REFERENCE, TARGET_WORKBOOK, &length, tokens, &dataLength,
                        data, COMPILE_ABSOLUTE_REFS, COMPILE_CELL_FORMULA) ||
        length == 0)
        return 1;
    // FormulaFromTokens takes the tokens and their extra data as one block, so the data is placed
    // directly behind the tokens: 7 bytes of tokens and 4 of data make a block of 11. The token
    // buffer is sized for both.
    memcpy(tokens + length, data, dataLength);
    const WCHAR* canonical =
        FormulaFromTokens(tokens, length, length + dataLength, 0, 0, FORMULA_BIFF8, TOKENS_FROM_COMPILER);
    if (!canonical || !canonical[0]) return 1;
    WCHAR* copy = NULL;
    // The copy is made before the old text is freed, so running out of memory leaves the field
    // with its old text.
    if (!DupString(&copy, canonical)) return 0;
    FreeAndNull(text);
    *text = copy;
    return 1;
}

// Moves the edited object into the sheet. On 1 its strings and properties belong to the sheet and
// edited is zeroed; on 0 the caller still owns them and must free them.
int FinishObjectEdit(int sheet, int index, DrawingObject* edited)
{
    Sheet* owner = CurrentWorkbook()->sheets[sheet];
    if (index < 0 || index >= owner->grid.objectCount) return 0;
    // Everything that can fail comes before the sheet's object is touched, so a failure leaves
    // that object as it was.
    if (!MakeObjectTextCanonical(sheet, &edited->macro) || !MakeObjectTextCanonical(sheet, &edited->linkedCell) ||
        !MakeObjectTextCanonical(sheet, &edited->inputRange))
        return 0;
    // A plain rectangle that has been given text becomes a text box; other shapes keep their type.
    if (edited->type == OT_RECTANGLE && edited->shapeType == ST_RECTANGLE && edited->text && edited->text[0])
        edited->type = OT_TEXT_BOX;
    DrawingObject* object = &owner->grid.objects[index];
    // The old object's parts are freed first, since the assignment after it overwrites the only
    // pointers to them.
    FreeObjectParts(object);
    *object = *edited;
    // Both structures now hold the same pointers, so the edited one is cleared to keep its owner
    // from freeing them a second time.
    memset(edited, 0, sizeof *edited);
    // These controls carry their value to the linked cell by themselves, so it is written again
    // after the edit.
    if (object->type == OT_CHECK_BOX || object->type == OT_SPINNER || object->type == OT_SCROLL_BAR) {
        WriteControlValue(index);
    } else if (object->type == OT_OPTION_BUTTON) {
        int lastLinked = -1;
        // All other option buttons of the sheet are treated as one group. If the edited button is
        // on, every other one that was on is switched off and redrawn; if it is off, the others
        // keep their values.
        for (int i = 0; i < owner->grid.objectCount; i++) {
            DrawingObject* other = &owner->grid.objects[i];
            if (i == index || other->type != OT_OPTION_BUTTON) continue;
            if (object->value != 0 && other->value != 0) {
                other->value = 0;
                RedrawObject(i);
            }
            // The group's value goes out through a button that has a linked cell, and the last one
            // found is remembered for that.
            if (other->linkedCell && other->linkedCell[0]) lastLinked = i;
        }
        if (lastLinked >= 0) WriteControlValue(lastLinked);
    } else if ((object->type == OT_LIST_BOX || object->type == OT_DROP_DOWN) &&
               !(object->inputRange && object->inputRange[0])) {
        // Without an input range the list has no items, so no earlier selection may remain.
        object->selectedItem = 0;
    }
    CurrentWorkbook()->modified = 1;
    RedrawObject(index);
    return 1;
}

// ---------------------------------------------------------------------------
// Pages
// ---------------------------------------------------------------------------

static DrawingObject* EditedObject() { return &ObjectFormat.edit; }

// The common answer of the pages to the property sheet. The leave handler runs on PSN_KILLACTIVE,
// which comes both when the user changes tabs and when OK is pressed, so a page's controls are
// read before PSN_APPLY arrives. Pages that were never opened get no such notification and leave
// their fields as copied.
static INT_PTR AnswerObjectPage(HWND page, LPARAM lParam, ChartPageLeaveHandler leave)
{
    const NMHDR* header = (const NMHDR*)lParam;
    LONG_PTR result = 0;
    // A nonzero result keeps the page active, which is how a refused input holds the user there.
    if (header->code == PSN_KILLACTIVE) result = leave && !leave(page) ? PSNRET_INVALID_NOCHANGEPAGE : 0;
    else if (header->code == PSN_APPLY) ObjectFormat.applied = 1;
    else if (header->code != PSN_SETACTIVE) return FALSE;
    // A dialog procedure cannot return the result of a notification directly: it is stored in
    // DWLP_MSGRESULT, and TRUE tells the sheet to look there.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, result);
    return TRUE;
}

// Shows the reference message, points at the edit and keeps the page.
static int RefuseObjectReference(HWND page, int edit)
{
    // The message box takes the focus while it is open, so the edit is focused after it has
    // closed. The 0 returned lets leave handlers pass the refusal straight on.
    ShowOwnedMessage(page, IDS_OBJECT_BAD_REFERENCE, MB_OK);
    FocusDlgItemText(page, edit);
    return 0;
}

// The edit's text read into the owned field; 0 after the out-of-memory box.
static int ReadObjectText(HWND page, int id, WCHAR** field) { return GetDlgItemWideText(page, id, field); }

// A linked cell read from the edit: 1; 0 (the page kept) when CheckLinkReference refuses it.
static int ReadLinkedCell(HWND page, int id)
{
    WCHAR text[OBJECT_TEXT_CAPACITY] = L"";
    GetDlgItemTextWide(page, id, text, OBJECT_TEXT_CAPACITY);
    // An empty edit is accepted without a check and is how a link is removed.
    if (text[0] && CheckLinkReference(text)) return RefuseObjectReference(page, id);
    return ReadObjectText(page, id, &EditedObject()->linkedCell);
}

// Works like ReadLinkedCell but accepts a range of several cells; an empty edit passes here too.
static int ReadInputRange(HWND page, int id)
{
    WCHAR text[OBJECT_TEXT_CAPACITY] = L"";
    GetDlgItemTextWide(page, id, text, OBJECT_TEXT_CAPACITY);
    if (text[0] && !ParseLinkReference(text)) return RefuseObjectReference(page, id);
    return ReadObjectText(page, id, &EditedObject()->inputRange);
}

// An unsigned number of the edit (0 when it is none), capped at the limit when one is given.
static unsigned ReadUnsigned(HWND page, int id)
{
    // GetDlgItemInt also answers 0 on failure, so the flag tells a typed 0 from text that is no
    // number; both are returned as 0. The value is not capped here: LeaveDropDownPage and
    // StoreControlLimits do that.
    BOOL read = FALSE;
    UINT value = GetDlgItemInt(page, id, &read, FALSE);
    return read ? value : 0;
}

static void SetLabels(HWND page, const DialogControlText* texts, int count) { SetDialogTexts(page, texts, count); }
static void SetUnsigned(HWND page, int id, unsigned value) { SetDlgItemInt(page, id, value, FALSE); }

// Any text is accepted, so leaving this page fails only when the text cannot be read.
static int LeaveTextPage(HWND page) { return ReadObjectText(page, IDC_OBJECT_TEXT, &EditedObject()->text); }

// Serves both the shape text and the control text templates, so the two must use the same ids for
// the label and the edit.
INT_PTR CALLBACK ObjectTextPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    if (message == WM_INITDIALOG) {
        SetDlgItemTextWide(page, IDC_OBJECT_TEXT_LABEL, LoadUiString(IDS_OBJECT_TEXT_LABEL));
        SetDlgItemTextWide(page, IDC_OBJECT_TEXT, EditedObject()->text ? EditedObject()->text : L"");
        return TRUE;
    }
    return message == WM_NOTIFY ? AnswerObjectPage(page, lParam, LeaveTextPage) : FALSE;
}

// The link is read first because it alone can be refused; until it is accepted, the text and the
// value in the copy stay as they were.
static int LeaveCheckBoxPage(HWND page)
{
    if (!ReadLinkedCell(page, IDC_CHECK_LINK)) return 0;
    if (!ReadObjectText(page, IDC_CHECK_TEXT, &EditedObject()->text)) return 0;
    // The position among the three radio buttons is the value itself: 0 unchecked, 1 checked, 2
    // mixed.
    EditedObject()->value = (uint16_t)ReadCheckedRadio(page, IDC_CHECK_UNCHECKED, 3);
    return 1;
}

INT_PTR CALLBACK CheckBoxValuePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    if (message == WM_INITDIALOG) {
        static const DialogControlText texts[] = {
            {IDC_CHECK_TEXT_LABEL, IDS_OBJECT_TEXT_LABEL}, {IDC_CHECK_VALUE_LABEL, IDS_CHECK_VALUE_LABEL},
            {IDC_CHECK_UNCHECKED, IDS_CHECK_UNCHECKED},   {IDC_CHECK_CHECKED, IDS_CHECK_CHECKED},
            {IDC_CHECK_MIXED, IDS_CHECK_MIXED},           {IDC_CHECK_LINK_LABEL, IDS_CELL_LINK_LABEL},
        };
        SetLabels(page, texts, (int)(sizeof texts / sizeof texts[0]));
        const DrawingObject* object = EditedObject();
        SetDlgItemTextWide(page, IDC_CHECK_TEXT, object->text ? object->text : L"");
        SetDlgItemTextWide(page, IDC_CHECK_LINK, object->linkedCell ? object->linkedCell : L"");
        // The value is added to the id of the first radio button, so the three ids must be
        // consecutive. A stored value above 2 is shown as mixed and does not reach past the third
        // button.
        int value = object->value <= 2 ? object->value : 2;
        SetDlgItemCheck(page, IDC_CHECK_UNCHECKED + value, 1);
        // An option button is only on or off, so the mixed choice is open to check boxes alone.
        EnableDlgItem(page, IDC_CHECK_MIXED, object->type == OT_CHECK_BOX ? DLG_ITEM_ENABLED : DLG_ITEM_DISABLED);
        return TRUE;
    }
    return message == WM_NOTIFY ? AnswerObjectPage(page, lParam, LeaveCheckBoxPage) : FALSE;
}

// The link is read only after the input range was accepted, so the user sees one message at a
// time.
static int LeaveListBoxPage(HWND page) { return ReadInputRange(page, IDC_LIST_INPUT) && ReadLinkedCell(page, IDC_LIST_LINK); }

INT_PTR CALLBACK ListBoxPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    if (message == WM_INITDIALOG) {
        static const DialogControlText texts[] = {
            {IDC_LIST_INPUT_LABEL, IDS_INPUT_RANGE_LABEL}, {IDC_LIST_LINK_LABEL, IDS_CELL_LINK_LABEL}};
        SetLabels(page, texts, 2);
        const DrawingObject* object = EditedObject();
        SetDlgItemTextWide(page, IDC_LIST_INPUT, object->inputRange ? object->inputRange : L"");
        SetDlgItemTextWide(page, IDC_LIST_LINK, object->linkedCell ? object->linkedCell : L"");
        return TRUE;
    }
    return message == WM_NOTIFY ? AnswerObjectPage(page, lParam, LeaveListBoxPage) : FALSE;
}

// Both references are checked before the line count is stored. A count that is too large is cut to
// 30000 without a message, and the cap also makes it fit the 16-bit field.
static int LeaveDropDownPage(HWND page)
{
    if (!ReadInputRange(page, IDC_DROP_INPUT) || !ReadLinkedCell(page, IDC_DROP_LINK)) return 0;
    unsigned lines = ReadUnsigned(page, IDC_DROP_LINES);
    EditedObject()->dropLines = (uint16_t)(lines > CONTROL_LIMIT ? CONTROL_LIMIT : lines);
    return 1;
}

INT_PTR CALLBACK DropDownPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    if (message == WM_INITDIALOG) {
        static const DialogControlText texts[] = {{IDC_DROP_INPUT_LABEL, IDS_INPUT_RANGE_LABEL},
                                                  {IDC_DROP_LINK_LABEL, IDS_CELL_LINK_LABEL},
                                                  {IDC_DROP_LINES_LABEL, IDS_DROP_LINES_LABEL}};
        SetLabels(page, texts, 3);
        const DrawingObject* object = EditedObject();
        SetDlgItemTextWide(page, IDC_DROP_INPUT, object->inputRange ? object->inputRange : L"");
        SetDlgItemTextWide(page, IDC_DROP_LINK, object->linkedCell ? object->linkedCell : L"");
        SetUnsigned(page, IDC_DROP_LINES, object->dropLines);
        return TRUE;
    }
    return message == WM_NOTIFY ? AnswerObjectPage(page, lParam, LeaveDropDownPage) : FALSE;
}

// The limits are stored before the link is checked. If the link is then refused, the page stays
// open and all the numbers are read again on the next attempt to leave it.
static int LeaveScrollBarPage(HWND page)
{
    UINT refusal = (UINT)StoreControlLimits(EditedObject(), ReadUnsigned(page, IDC_SCROLL_VALUE),
                                            ReadUnsigned(page, IDC_SCROLL_MINIMUM),
                                            ReadUnsigned(page, IDC_SCROLL_MAXIMUM),
                                            ReadUnsigned(page, IDC_SCROLL_INCREMENT),
                                            ReadUnsigned(page, IDC_SCROLL_PAGE));
    if (refusal) {
        ShowOwnedMessage(page, refusal, MB_OK);
        // The only refusal is a maximum below the minimum, so the focus goes to the maximum.
        FocusDlgItemText(page, IDC_SCROLL_MAXIMUM);
        return 0;
    }
    return ReadLinkedCell(page, IDC_SCROLL_LINK);
}

INT_PTR CALLBACK ScrollBarPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    if (message == WM_INITDIALOG) {
        static const DialogControlText texts[] = {
            {IDC_SCROLL_VALUE_LABEL, IDS_SCROLL_VALUE_LABEL},         {IDC_SCROLL_MINIMUM_LABEL, IDS_SCROLL_MINIMUM_LABEL},
            {IDC_SCROLL_MAXIMUM_LABEL, IDS_SCROLL_MAXIMUM_LABEL},     {IDC_SCROLL_INCREMENT_LABEL, IDS_SCROLL_INCREMENT_LABEL},
            {IDC_SCROLL_PAGE_LABEL, IDS_SCROLL_PAGE_LABEL},           {IDC_SCROLL_LINK_LABEL, IDS_CELL_LINK_LABEL},
        };
        SetLabels(page, texts, (int)(sizeof texts / sizeof texts[0]));
        const DrawingObject* object = EditedObject();
        SetUnsigned(page, IDC_SCROLL_VALUE, object->value);
        SetUnsigned(page, IDC_SCROLL_MINIMUM, object->minimum);
        SetUnsigned(page, IDC_SCROLL_MAXIMUM, object->maximum);
        SetUnsigned(page, IDC_SCROLL_INCREMENT, object->increment);
        SetUnsigned(page, IDC_SCROLL_PAGE, object->page);
        SetDlgItemTextWide(page, IDC_SCROLL_LINK, object->linkedCell ? object->linkedCell : L"");
        // Spinners share this page but have no page step, so its label and edit are enabled for
        // scroll bars only.
        DlgItemEnableFlag scrollBar = object->type == OT_SCROLL_BAR ? DLG_ITEM_ENABLED : DLG_ITEM_DISABLED;
        EnableDlgItem(page, IDC_SCROLL_PAGE_LABEL, scrollBar);
        EnableDlgItem(page, IDC_SCROLL_PAGE, scrollBar);
        return TRUE;
    }
    return message == WM_NOTIFY ? AnswerObjectPage(page, lParam, LeaveScrollBarPage) : FALSE;
}

// A shape's colour as a picker shows it: none when off, the palette colour below 64, else automatic.
static int ObjectColourSelection(int on, int colour)
{
    if (!on) return PICKER_NONE;
    // Index 10 is shown as colour 10, while the stored automatic indexes 64 and 65 lie past the
    // palette and both show as automatic.
    return colour < PALETTE_SIZE ? colour : PICKER_AUTOMATIC;
}

// The colour and arrow lists are read alike. For an arrow list the index is the arrowhead number
// itself, with 0 for none.
static int PickerValueOf(HWND page, int id) { return (int)SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0); }

static int LeaveColorsLinesPage(HWND page)
{
    return StoreObjectColours(EditedObject(), PickerValueOf(page, IDC_FILL_COLOUR), PickerValueOf(page, IDC_LINE_COLOUR),
                              PickerValueOf(page, IDC_START_ARROW), PickerValueOf(page, IDC_END_ARROW));
}

INT_PTR CALLBACK ColorsLinesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    if (message == WM_INITDIALOG) {
        static const DialogControlText texts[] = {
            {IDC_FILL_COLOUR_LABEL, IDS_FILL_COLOUR_LABEL}, {IDC_LINE_COLOUR_LABEL, IDS_LINE_COLOUR_LABEL},
            {IDC_START_ARROW_LABEL, IDS_START_ARROW_LABEL}, {IDC_END_ARROW_LABEL, IDS_END_ARROW_LABEL}};
        SetLabels(page, texts, 4);
        const DrawingObject* object = EditedObject();
        // Both colour lists offer "none".
        SendDlgItemMessageW(page, IDC_FILL_COLOUR, CB_SETTOPINDEX, 1, 0);
        SendDlgItemMessageW(page, IDC_LINE_COLOUR, CB_SETTOPINDEX, 1, 0);
        // Whether the fill is on and which colour it has are separate properties, so an object
        // that is switched off shows "none" even if a colour is still stored.
        SendDlgItemMessageW(page, IDC_FILL_COLOUR, CB_SETCURSEL,
                            (WPARAM)ObjectColourSelection(IsObjectFillOn(object), GetObjectFillColor(object)), 0);
        SendDlgItemMessageW(page, IDC_LINE_COLOUR, CB_SETCURSEL,
                            (WPARAM)ObjectColourSelection(IsObjectLineOn(object), GetObjectLineColor(object)), 0);
        // The zeros stay when the object has no arrow property, which shows as no arrowhead and
        // matches how StoreObjectColours removes the property for choice 0.
        uint32_t start = 0, end = 0;
        GetShapeProperty(object, PROPERTY_START_ARROW & 0xFFF, &start);
        GetShapeProperty(object, PROPERTY_END_ARROW & 0xFFF, &end);
        SendDlgItemMessageW(page, IDC_START_ARROW, CB_SETCURSEL, (WPARAM)start, 0);
        SendDlgItemMessageW(page, IDC_END_ARROW, CB_SETCURSEL, (WPARAM)end, 0);
        // A line has no inside to fill, so its fill list and label are disabled.
        DlgItemEnableFlag fill = object->type == OT_LINE ? DLG_ITEM_DISABLED : DLG_ITEM_ENABLED;
        EnableDlgItem(page, IDC_FILL_COLOUR_LABEL, fill);
        EnableDlgItem(page, IDC_FILL_COLOUR, fill);
        DlgItemEnableFlag arrows = IsLineLikeObject(object) ? DLG_ITEM_ENABLED : DLG_ITEM_DISABLED;
        // The loop runs over a range of ids, so the arrow labels and lists must be numbered
        // together from the start arrow's label to the end arrow's list, with no unrelated control
        // among them.
        for (int id = IDC_START_ARROW_LABEL; id <= IDC_END_ARROW; id++) EnableDlgItem(page, id, arrows);
        return TRUE;
    }
    return message == WM_NOTIFY ? AnswerObjectPage(page, lParam, LeaveColorsLinesPage) : FALSE;
}

static int LeaveMacroPage(HWND page)
{
    WCHAR text[OBJECT_TEXT_CAPACITY] = L"";
    GetDlgItemTextWide(page, IDC_MACRO_REFERENCE, text, OBJECT_TEXT_CAPACITY);
    Workbook* book = CurrentWorkbook();
    SheetRange macro = {};
    // The reference is resolved without its leading "=", with the active sheet as the base or -1
    // when no workbook is open. An empty edit passes and removes the macro.
    if (text[0] && !ResolveMacroRef(book ? book->activeSheet : -1, SkipEquals(text), &macro))
        return RefuseObjectReference(page, IDC_MACRO_REFERENCE);
    return ReadObjectText(page, IDC_MACRO_REFERENCE, &EditedObject()->macro);
}

INT_PTR CALLBACK ObjectMacroPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    if (message == WM_INITDIALOG) {
        SetDlgItemTextWide(page, IDC_MACRO_REFERENCE_LABEL, LoadUiString(IDS_MACRO_REFERENCE_LABEL));
        SetDlgItemTextWide(page, IDC_MACRO_REFERENCE, EditedObject()->macro ? EditedObject()->macro : L"");
        return TRUE;
    }
    return message == WM_NOTIFY ? AnswerObjectPage(page, lParam, LeaveMacroPage) : FALSE;
}

// The placements of the three radio buttons.
static const int Placements[3] = {0, 2, 3};

static int LeavePlacementPage(HWND page)
{
    // The position of the checked button picks the stored number, which is not the position
    // itself: the second button gives 2 and the third gives 3.
    EditedObject()->placement = Placements[ReadCheckedRadio(page, IDC_PLACEMENT_MOVE_SIZE, 3)];
    // When neither of the first two buttons is checked the placement is 3, whatever
    // ReadCheckedRadio answered.
    if (!IsDlgItemChecked(page, IDC_PLACEMENT_MOVE_SIZE) && !IsDlgItemChecked(page, IDC_PLACEMENT_MOVE))
        EditedObject()->placement = 3;
    return 1;
}

// Tells whether the choice to move and size with cells is open to a type. Check boxes, option
// buttons, scroll bars, list boxes, drop-downs and pictures are among those that fall to the
// default and may not choose it.
int CanObjectResizeWithCells(int type)
{
    switch (type) {
    case OT_LINE:
    case OT_RECTANGLE:
    case OT_OVAL:
    case OT_ARC:
    case OT_TEXT_BOX:
    case OT_BUTTON:
    case OT_POLYGON:
    case OT_LABEL:
    case OT_SPINNER:
    case OT_AUTOSHAPE: return 1;
    default: return 0;
    }
}

INT_PTR CALLBACK ObjectPlacementPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    if (message == WM_INITDIALOG) {
        static const DialogControlText texts[] = {{IDC_PLACEMENT_LABEL, IDS_PLACEMENT_LABEL},
                                                  {IDC_PLACEMENT_MOVE_SIZE, IDS_PLACEMENT_MOVE_SIZE},
                                                  {IDC_PLACEMENT_MOVE, IDS_PLACEMENT_MOVE},
                                                  {IDC_PLACEMENT_FIXED, IDS_PLACEMENT_FIXED}};
        SetLabels(page, texts, 4);
        int placement = EditedObject()->placement;
        // The reverse of the Placements table for 0 and 2. Any other stored number shows as the
        // third choice and becomes 3 once the page is left.
        int button = placement == 0 ? IDC_PLACEMENT_MOVE_SIZE : placement == 2 ? IDC_PLACEMENT_MOVE : IDC_PLACEMENT_FIXED;
        SetDlgItemCheck(page, button, 1);
        EnableDlgItem(page, IDC_PLACEMENT_MOVE_SIZE,
                      CanObjectResizeWithCells(EditedObject()->type) ? DLG_ITEM_ENABLED : DLG_ITEM_DISABLED);
        return TRUE;
    }
    return message == WM_NOTIFY ? AnswerObjectPage(page, lParam, LeavePlacementPage) : FALSE;
}

// ---------------------------------------------------------------------------
// The sheet and the command
// ---------------------------------------------------------------------------

// clang-format off
static const struct ObjectPageEntry {
    // The template id is the key that ties a row to the ids in ObjectPageRows. Every id that
    // ChooseObjectPages can return needs a row here, because RunObjectFormatSheet uses the row it
    // finds without testing for NULL.
    int templateId;
    DLGPROC procedure;
    UINT title;
} ObjectPages[] = {
    // template                     procedure                   title
    {IDD_SHAPE_TEXT_PAGE,           ObjectTextPageProc,         IDS_OBJECT_TEXT_TITLE},
    {IDD_CONTROL_TEXT_PAGE,         ObjectTextPageProc,         IDS_OBJECT_TEXT_TITLE},
    {IDD_CHECK_BOX_PAGE,            CheckBoxValuePageProc,      IDS_OBJECT_CONTROL_TITLE},
    {IDD_LIST_BOX_PAGE,             ListBoxPageProc,            IDS_OBJECT_CONTROL_TITLE},
    {IDD_DROP_DOWN_PAGE,            DropDownPageProc,           IDS_OBJECT_CONTROL_TITLE},
    {IDD_SCROLL_BAR_PAGE,           ScrollBarPageProc,          IDS_OBJECT_CONTROL_TITLE},
    {IDD_FONT_PAGE,                 FontPageProc,               IDS_OBJECT_FONT_TITLE},
    {IDD_COLORS_LINES_PAGE,         ColorsLinesPageProc,        IDS_COLORS_LINES_TITLE},
    {IDD_OBJECT_MACRO_PAGE,         ObjectMacroPageProc,        IDS_OBJECT_MACRO_TITLE},
    {IDD_OBJECT_PLACEMENT_PAGE,     ObjectPlacementPageProc,    IDS_OBJECT_PROPERTIES_TITLE},
};
// clang-format on

static const ObjectPageEntry* FindObjectPage(int templateId)
{
    for (const ObjectPageEntry& entry : ObjectPages) {
        if (entry.templateId == templateId) return &entry;
    }
    return NULL;
}

// Shows the pages for the object and returns 1 after OK, 0 after Cancel. The object only decides
// which pages appear: the pages themselves work on ObjectFormat.edit, so that copy must be filled
// before the call.
int RunObjectFormatSheet(const DrawingObject* object)
{
    int templates[OBJECT_PAGE_LIMIT];
    UINT caption = 0;
    int count = ChooseObjectPages(object, templates, &caption);
    enum { TITLE = 32 };
    PROPSHEETPAGEW pages[OBJECT_PAGE_LIMIT];
    // The page structures point into these buffers, so they have to live until PropertySheetW
    // returns. Titles and caption are cut at 31 characters.
    WCHAR titles[OBJECT_PAGE_LIMIT][TITLE];
    WCHAR captionText[TITLE];
    lstrcpynW(captionText, LoadUiString(caption), TITLE);
    for (int i = 0; i < count; i++) {
        const ObjectPageEntry* entry = FindObjectPage(templates[i]);
        lstrcpynW(titles[i], LoadUiString(entry->title), TITLE);
        memset(&pages[i], 0, sizeof pages[i]);
        pages[i].dwSize = sizeof pages[i];
        pages[i].dwFlags = PSP_USETITLE;
        pages[i].hInstance = GetModuleHandleW(NULL);
        pages[i].pszTemplate = MAKEINTRESOURCEW(entry->templateId);
        pages[i].pfnDlgProc = entry->procedure;
        pages[i].pszTitle = titles[i];
        // Each page is handed the font state, but the page procedures above ignore it and use
        // ObjectFormat.edit; it is there for FontPageProc.
        pages[i].lParam = (LPARAM)&ObjectFormat.font;
    }
    PROPSHEETHEADERW header = {};
    header.dwSize = sizeof header;
    // Without an Apply button, PSN_APPLY comes only from OK, so the applied flag can stand for
    // acceptance.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.hwndParent = MainChildWindows.main;
    header.hInstance = GetModuleHandleW(NULL);
    header.pszCaption = captionText;
    header.nPages = (UINT)count;
    header.ppsp = pages;
    // Cleared before each run, since Cancel does not touch the flag and an earlier OK would
    // otherwise still count.
    ObjectFormat.applied = 0;
    // The sheet runs its own message loop, so the hold has to cover the whole call and be released
    // on the one way out.
    HoldOpenWorkbooks();
    PropertySheetW(&header);
    ReleaseOpenWorkbooks();
    return ObjectFormat.applied;
}

// Loads the object's font into the state the font page edits. When there is no workbook or the
// font index is out of range, the state stays all zero and no property counts as known.
void FillObjectFontState(const DrawingObject* object, FormatCellsState* state)
{
    memset(state, 0, sizeof *state);
    Workbook* book = CurrentWorkbook();
    if (!book || object->font >= book->fontCount) return;
    const FontRecord* font = &book->fonts[object->font];
    state->faceDeterminate = 1;
    lstrcpynW(state->face, font->face, (int)(sizeof state->face / sizeof state->face[0]));
    // The last number of each group is the font's value. They are set as unchanged, so that
    // ApplyObjectFontState can tell later whether the user altered anything.
    state->height = {1, 0, font->height};
    // The page uses -1 for the automatic colour, and ApplyObjectFontState turns it back.
    state->colour = {1, 0, font->colour == AUTOMATIC_FONT_COLOUR ? -1 : font->colour};
    // A weight of 700 shows as bold and 400 does not. Bold and underline have fields of their own
    // in the font, while italic and strikeout are bits of its style.
    state->bold = {1, 0, font->weight > 400};
    state->italic = {1, 0, (font->style & 0x02) != 0};
    state->underline = {1, 0, font->underline != 0};
    state->strikeOut = {1, 0, (font->style & 0x08) != 0};
}

// Returns 0 and keeps the font index when the user changed nothing. One change is enough to look
// up a font with all the values of the state, so FillObjectFontState must have run first to supply
// the unchanged ones.
int ApplyObjectFontState(DrawingObject* object, const FormatCellsState* state)
{
    if (!(state->faceChanged || state->height.changed || state->colour.changed || state->bold.changed ||
          state->italic.changed || state->underline.changed || state->strikeOut.changed))
        return 0;
    uint32_t style = FONT_PLAIN;
    if (state->bold.value) style |= FONT_BOLD;
    if (state->italic.value) style |= FONT_ITALIC;
    if (state->underline.value) style |= FONT_UNDERLINE;
    if (state->strikeOut.value) style |= FONT_STRIKE_OUT;
    int colour = state->colour.value < 0 ? AUTOMATIC_FONT_COLOUR : state->colour.value;
    // The object holds only an index into the workbook's fonts, so it is pointed at a matching
    // font and the old font, which others may use, is not altered.
    object->font = (uint16_t)FindOrAddFont(state->face, style, state->height.value, colour);
    return 1;
}

// Runs the whole command for the selected object of a worksheet. Without a valid selection it does
// nothing, and charts are left out.
void EditDrawingObject()
{
    Workbook* book = CurrentWorkbook();
    Sheet* sheet = ActiveSheet();
    if (!book || !sheet || sheet->kind != SK_WORKSHEET) return;
    int index = sheet->grid.selectedObject;
    if (index < 0 || index >= sheet->grid.objectCount || sheet->grid.objects[index].type == OT_CHART) return;
    int sheetIndex = book->activeSheet;
    // The copy has strings and properties of its own, so the pages can replace them freely. If it
    // cannot be made the command ends before a window opens.
    if (!CopyDrawingObject(&ObjectFormat.edit, &sheet->grid.objects[index])) return;
    FillObjectFontState(&ObjectFormat.edit, &ObjectFormat.font);
    // The font page is Format Cells' own: its remembered page is put back afterwards.
    int formatCellsPage = FormatCellsSettings.startPage;
    int accepted = RunObjectFormatSheet(&ObjectFormat.edit);
    FormatCellsSettings.startPage = formatCellsPage;
    // The font page changes only the state, so the new font reaches the copy here, before
    // FinishObjectEdit moves the copy into the sheet.
    if (accepted) ApplyObjectFontState(&ObjectFormat.edit, &ObjectFormat.font);
    // The sheet's loop may have let the workbook change under it.
    int same = CurrentWorkbook() == book && book->activeSheet == sheetIndex && sheet->grid.selectedObject == index &&
               index < sheet->grid.objectCount;
    // The tests run from left to right, so FinishObjectEdit is called only for an accepted edit of
    // the same object. When it succeeds it has emptied the copy and nothing is left to free; after
    // Cancel, a changed selection or a failure the copy's parts are freed here and the record is
    // cleared.
    if (!accepted || !same || !FinishObjectEdit(sheetIndex, index, &ObjectFormat.edit)) {
        FreeObjectParts(&ObjectFormat.edit);
        memset(&ObjectFormat.edit, 0, sizeof ObjectFormat.edit);
    }
}
