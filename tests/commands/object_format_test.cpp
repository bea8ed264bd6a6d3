// The engines of the Format Object sheet: the pages each object type gets,
// cell links and input ranges, control limits, fill and line property
// values with arrowheads, and what OK does to the sheet's objects (canonical
// texts, a rectangle given text, option buttons cleared, list selections).
#include "commands/commands.h"
#include "resources/resource_ids.h"
#include "tests/common/cell_support.h"
#include "workbook/drawing_objects.h"

#include <string>
#include <vector>

namespace {

// Exercises the calculations behind the Format Object sheet without showing a dialog. Most tests
// fill a zeroed local DrawingObject, call one engine function and look at the fields or properties
// it left. The test of OK instead appends objects to Sheet1, edits a copy made by
// CopyDrawingObject and hands it to FinishObjectEdit, which may also change other objects of the
// sheet. The current workbook supplies the active sheet and the font table, so tests that depend
// on these set or read them there.
class ObjectFormatEngineTest : public FormulaTest {
protected:
    // Appends an object of the type to Sheet1; its index.
    static int AddObject(int type, uint16_t shapeType = 0)
    {
        DrawingObject object = {};
        object.type = type;
        object.shapeType = shapeType;
        object.bottomRight = {2, 0, 4, 0};
        int index = AppendDrawingObject(SHEET1, &object, OBJECT_COMPUTE_RECT);
        // An EXPECT, because a gtest ASSERT needs a function returning void. A negative index is
        // therefore reported and still returned to the caller.
        EXPECT_LE(0, index);
        return index;
    }
    // Looked up by index at each use, so no test keeps a pointer into the array across an append
    // or a finished edit.
    static DrawingObject* Object(int index) { return &CurrentWorkbook()->sheets[SHEET1]->grid.objects[index]; }
    // Returns the value of the first property whose whole id matches. A missing property also
    // returns 0, so callers must look at present to tell it from a stored zero.
    static uint32_t Property(const DrawingObject* object, uint32_t id, int* present)
    {
        for (int i = 0; i < object->propertyCount; i++) {
            if (object->properties[i].id == id) {
                *present = 1;
                return object->properties[i].value;
            }
        }
        *present = 0;
        return 0;
    }
};

TEST_F(ObjectFormatEngineTest, EachObjectTypeGetsItsPagesAndCaption)
{
    enum { MACRO = IDD_OBJECT_MACRO_PAGE, PROPS = IDD_OBJECT_PLACEMENT_PAGE, FONT = IDD_FONT_PAGE, LINES = IDD_COLORS_LINES_PAGE };
    struct Case {
        int type;
        uint16_t shapeType;
        std::vector<int> pages;
        UINT caption;
    };
    // The shape type matters as well as the object type: autoshape 5 gets the text and font pages,
    // while autoshapes 32 and 0 start at the colours page. Among the controls here only the option
    // button has a colours page. The macro and placement pages close every list, and a picture or
    // comment has nothing else.
    const Case cases[] = {
        {OT_RECTANGLE, 1, {IDD_SHAPE_TEXT_PAGE, FONT, LINES, MACRO, PROPS}, IDS_DRAWING_FORMAT_CAPTION},
        {OT_TEXT_BOX, 202, {IDD_SHAPE_TEXT_PAGE, FONT, LINES, MACRO, PROPS}, IDS_DRAWING_FORMAT_CAPTION},
        {OT_AUTOSHAPE, 5, {IDD_SHAPE_TEXT_PAGE, FONT, LINES, MACRO, PROPS}, IDS_DRAWING_FORMAT_CAPTION},
        {OT_AUTOSHAPE, 32, {IDD_COLORS_LINES_PAGE, MACRO, PROPS}, IDS_DRAWING_FORMAT_CAPTION},
        {OT_AUTOSHAPE, 0, {IDD_COLORS_LINES_PAGE, MACRO, PROPS}, IDS_DRAWING_FORMAT_CAPTION},
        {OT_LINE, 20, {IDD_COLORS_LINES_PAGE, MACRO, PROPS}, IDS_DRAWING_FORMAT_CAPTION},
        {OT_POLYGON, 0, {IDD_COLORS_LINES_PAGE, MACRO, PROPS}, IDS_DRAWING_FORMAT_CAPTION},
        {OT_BUTTON, 0, {IDD_CONTROL_TEXT_PAGE, MACRO, PROPS}, IDS_CONTROL_FORMAT_CAPTION},
        {OT_GROUP_BOX, 0, {IDD_CONTROL_TEXT_PAGE, MACRO, PROPS}, IDS_CONTROL_FORMAT_CAPTION},
        {OT_OPTION_BUTTON, 0, {IDD_COLORS_LINES_PAGE, IDD_CHECK_BOX_PAGE, MACRO, PROPS}, IDS_CONTROL_FORMAT_CAPTION},
        {OT_SPINNER, 0, {IDD_SCROLL_BAR_PAGE, MACRO, PROPS}, IDS_CONTROL_FORMAT_CAPTION},
        {OT_LIST_BOX, 0, {IDD_LIST_BOX_PAGE, MACRO, PROPS}, IDS_CONTROL_FORMAT_CAPTION},
        {OT_DROP_DOWN, 0, {IDD_DROP_DOWN_PAGE, MACRO, PROPS}, IDS_CONTROL_FORMAT_CAPTION},
        {OT_PICTURE, 0, {MACRO, PROPS}, IDS_PICTURE_FORMAT_CAPTION},
        {OT_COMMENT, 0, {MACRO, PROPS}, IDS_DRAWING_FORMAT_CAPTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.shapeType);
        DrawingObject object = {};
        object.type = c.type;
        object.shapeType = c.shapeType;
        int templates[8] = {};
        UINT caption = 0;
        int count = ChooseObjectPages(&object, templates, &caption);
        // Building the vector from the returned count compares the number of pages and their order
        // in one step.
        EXPECT_EQ(c.pages, std::vector<int>(templates, templates + count));
        EXPECT_EQ(c.caption, caption);
    }
}

TEST_F(ObjectFormatEngineTest, CellLinksAndInputRangesAreChecked)
{
    struct Case {
        int activeSheet;
        const wchar_t* text;
        int linkRefused;        // CheckLinkReference
        int rangeResolves;      // ParseLinkReference
    };
    // The two result columns have opposite senses: 1 means refused in the first and resolved in
    // the second. A1:A3 has 1 in both, being too large for a cell link but good as an input range.
    // On the chart sheet a plain A1 is refused as a link although it resolves, and naming the
    // sheet, as in Sheet1!A1, makes it acceptable. A1+1 fails both, as it is an expression and not
    // a reference.
    static const Case cases[] = {
        {SHEET1, L"a1", 0, 1},
        {SHEET1, L"=$B$2", 0, 1},
        {SHEET1, L"Sheet2!C3", 0, 1},
        {SHEET1, L"A1:A3", 1, 1},
        {SHEET1, L"nonsense!", 1, 0},
        {SHEET1, L"A1+1", 1, 0},
        {CHART1, L"A1", 1, 1},
        {CHART1, L"Sheet1!A1", 0, 1},
        {MACRO1, L"A1", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.activeSheet << " " << testing::PrintToString(std::wstring(c.text)));
        // Both functions receive only the text, so the sheet that an unqualified reference belongs
        // to comes from the workbook's active sheet.
        CurrentWorkbook()->activeSheet = c.activeSheet;
        EXPECT_EQ(c.linkRefused, CheckLinkReference(c.text));
        EXPECT_EQ(c.rangeResolves, ParseLinkReference(c.text) ? 1 : 0);
    }
}

TEST_F(ObjectFormatEngineTest, ControlLimitsAreCappedAndOrdered)
{
    struct Case {
        unsigned value, minimum, maximum, increment, page;
        int refusal;
        uint16_t storedMaximum, storedIncrement, storedPage;
    };
    // Maximum, increment and page are each capped at 30000, so 40000 and 31000 are both stored as
    // 30000. A minimum of 10 over a maximum of 5 is refused, but equal limits of 10 and 10 are
    // accepted.
    static const Case cases[] = {
        {5, 0, 40000, 1, 10, 0, 30000, 1, 10},
        {5, 10, 5, 1, 10, IDS_AXIS_INVERTED, 77, 77, 77},
        {5, 10, 10, 40000, 31000, 0, 10, 30000, 30000},
        {50, 0, 10, 1, 1, 0, 10, 1, 1},     // a value outside the limits is kept as typed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << " " << c.maximum);
        DrawingObject object = {};
        // A marker that no accepted row produces. Finding 77 afterwards proves that a refusal left
        // these fields untouched.
        object.maximum = object.increment = object.page = 77;
        EXPECT_EQ(c.refusal, StoreControlLimits(&object, c.value, c.minimum, c.maximum, c.increment, c.page));
        EXPECT_EQ(c.storedMaximum, object.maximum);
        EXPECT_EQ(c.storedIncrement, object.increment);
        EXPECT_EQ(c.storedPage, object.page);
        if (!c.refusal) {
            EXPECT_EQ(c.value, object.value);
        }
    }
}

TEST_F(ObjectFormatEngineTest, FillAndLineChoicesBecomePropertyValues)
{
    // These are choices passed in for fill and line. The -1 in the expected columns is separate
    // and means that the property is absent.
    enum { NONE = -3, AUTO = -1 };
    struct Case {
        int type;
        uint16_t shapeType;
        int fill, line, start, end;
        int fillFlags;          // -1: absent
        int fillColour, lineFlags, lineColour, startArrow, endArrow;
    };
    static const Case cases[] = {
        {OT_OVAL, 3, NONE, 8, 0, 0, 0x00110000, -1, 0x00080008, 0x08000008, -1, -1},
        {OT_OVAL, 3, AUTO, NONE, 2, 2, 0x00110010, 0x08000041, 0x00080000, -1, -1, -1},
        {OT_RECTANGLE, 1, 12, AUTO, 0, 0, 0x00110010, 0x0800000C, 0x00080008, 0x08000040, -1, -1},
        {OT_LINE, 20, 5, 9, 3, 0, -1, -1, -1, -1, 3, -1},
        {OT_AUTOSHAPE, 32, 5, 9, 0, 4, 0x00110010, 0x08000005, 0x00080008, 0x08000009, -1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.fill << " " << c.line);
        DrawingObject object = {};
        object.type = c.type;
        object.shapeType = c.shapeType;
        // The line had both arrowheads: a choice of none removes the property.
        ASSERT_EQ(1, SetObjectProperty(&object, 0x1D0, 1));
        ASSERT_EQ(1, SetObjectProperty(&object, 0x1D1, 1));
        ASSERT_EQ(1, StoreObjectColours(&object, c.fill, c.line, c.start, c.end));
        const struct {
            uint32_t id;
            int expected;
        } checks[] = {{0x1BF, c.fillFlags}, {0x181, c.fillColour}, {0x1FF, c.lineFlags}, {0x1C0, c.lineColour}};
        for (const auto& check : checks) {
            int present = 0;
            uint32_t value = Property(&object, check.id, &present);
            // Presence is compared first, since a missing property reads as 0 and would otherwise
            // look like a wrong value.
            EXPECT_EQ(check.expected != -1, present) << std::hex << check.id;
            if (present) {
                EXPECT_EQ((uint32_t)check.expected, value) << std::hex << check.id;
            }
        }
        // Arrowhead choices apply only to line-like objects. The row choosing 3 and 0 ends with
        // 0x1D0 at 3 and 0x1D1 removed, while the oval given 2 and 2 keeps both at the 1 stored
        // beforehand.
        int lineLike = IsLineLikeObject(&object);
        int present = 0;
        uint32_t start = Property(&object, 0x1D0, &present);
        EXPECT_EQ(lineLike ? c.startArrow != -1 : 1, present);
        if (present) {
            EXPECT_EQ(lineLike ? (uint32_t)c.startArrow : 1u, start);
        }
        uint32_t end = Property(&object, 0x1D1, &present);
        EXPECT_EQ(lineLike ? c.endArrow != -1 : 1, present);
        if (present) {
            EXPECT_EQ(lineLike ? (uint32_t)c.endArrow : 1u, end);
        }
        FreeObjectParts(&object);
    }
}

TEST_F(ObjectFormatEngineTest, OkPutsTheEditedCopyInPlace)
{
    int rectangle = AddObject(OT_RECTANGLE, 1);
    int first = AddObject(OT_OPTION_BUTTON);
    int second = AddObject(OT_OPTION_BUTTON);
    int dropDown = AddObject(OT_DROP_DOWN);
    // Set directly on the stored objects to give a starting state: the first button is checked,
    // and the list has a selection but no input range.
    Object(first)->value = 1;
    DupString(&Object(first)->linkedCell, L"=$D$1");
    Object(dropDown)->selectedItem = 3;

    // Filled anew by CopyDrawingObject before each FinishObjectEdit, so nothing from one edit
    // carries into the next.
    DrawingObject copy = {};
    ASSERT_EQ(1, CopyDrawingObject(&copy, Object(rectangle)));
    DupString(&copy.text, L"now a text box");
    // The copy still has the type OT_RECTANGLE here; the change to a text box comes from finishing
    // an edit whose copy has text.
    ASSERT_EQ(1, FinishObjectEdit(SHEET1, rectangle, &copy));
    EXPECT_EQ(OT_TEXT_BOX, Object(rectangle)->type);

    // Checking the second button clears the first, and its cell link shows the group's choice.
    ASSERT_EQ(1, CopyDrawingObject(&copy, Object(second)));
    copy.value = 1;
    // Typed in lower case and without an equals sign, to show that the stored link is rewritten
    // and not kept as entered.
    DupString(&copy.linkedCell, L"sheet2!b1");
    ASSERT_EQ(1, FinishObjectEdit(SHEET1, second, &copy));
    // Only the second button was passed in, so the first must have been cleared in the sheet
    // itself.
    EXPECT_EQ(0, Object(first)->value);
    EXPECT_EQ(1, Object(second)->value);
    EXPECT_EQ(std::wstring(L"=Sheet2!B1"), Object(second)->linkedCell) << "the canonical text";

    // This copy goes back unedited: finishing alone is enough to drop the selection of item 3.
    ASSERT_EQ(1, CopyDrawingObject(&copy, Object(dropDown)));
    ASSERT_EQ(1, FinishObjectEdit(SHEET1, dropDown, &copy));
    EXPECT_EQ(0, Object(dropDown)->selectedItem) << "no input range";
    EXPECT_EQ(1, CurrentWorkbook()->modified);
}

TEST_F(ObjectFormatEngineTest, TheFontPageChangesTheObjectsFontOnlyWhenAnAttributeChanged)
{
    Workbook* book = CurrentWorkbook();
    DrawingObject object = {};
    object.font = 0;
    FormatCellsState state;
    FillObjectFontState(&object, &state);
    EXPECT_EQ(1, state.bold.determinate);
    EXPECT_EQ(book->fonts[0].height, state.height.value);
    // A state just filled from the object holds no change, so applying it returns 0 and the font
    // index stays as it was.
    EXPECT_EQ(0, ApplyObjectFontState(&object, &state));
    EXPECT_EQ(0, object.font);
    // Bold has to come out as weight 700 and the colour of -1 as AUTOMATIC_FONT_COLOUR, while the
    // height, which was not changed, is still that of font 0.
    state.bold = {1, 1, 1};
    state.colour = {1, 1, -1};
    ASSERT_EQ(1, ApplyObjectFontState(&object, &state));
    // Stops the test before an index outside the font table is used to read from it.
    ASSERT_LT(object.font, book->fontCount);
    const FontRecord& font = book->fonts[object.font];
    EXPECT_EQ(700, font.weight);
    EXPECT_EQ(AUTOMATIC_FONT_COLOUR, font.colour);
    EXPECT_EQ(book->fonts[0].height, font.height);
}

TEST_F(ObjectFormatEngineTest, RemovingAPropertyTakesOnlyTheOneWithThatWholeId)
{
    DrawingObject object = {};
    ASSERT_EQ(1, SetObjectProperty(&object, 0x1D0, 2));
    ASSERT_EQ(1, SetObjectProperty(&object, 0x1D1, 3));
    // 0x41D0 is 0x1D0 with the bit 0x4000 added, so a comparison of the low bits alone would
    // remove the wrong property.
    EXPECT_EQ(0, RemoveObjectProperty(&object, 0x41D0)) << "flag bits differ";
    EXPECT_EQ(1, RemoveObjectProperty(&object, 0x1D0));
    EXPECT_EQ(0, RemoveObjectProperty(&object, 0x1D0));
    // The remaining property moves to the front of the list, and repeating the removal above has
    // not cost a second entry.
    ASSERT_EQ(1, object.propertyCount);
    EXPECT_EQ(0x1D1u, object.properties[0].id);
    FreeObjectParts(&object);
}

}  // namespace
