// Drawing objects of Excel 97 and Excel 95 sheets written and read back
// (shapes, text, every form control, option groups, comments, pictures),
// their bytes where the format fixes them, the drawings of other programs'
// files drawn, and hostile drawing records passed over soundly.
#include "tests/files/workbook_file_test_support.h"
#include "tests/files/picture_test_support.h"
#include "objects/controls.h"
#include "objects/charts.h"
#include "objects/objects.h"
#include "workbook/drawing_objects.h"
#include "workbook/workbooks.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

namespace {

// The tests that loop over these pass the value to the workbook's biffVersion before saving. An
// added entry also needs its own expectations, because the loops treat whatever is not
// FORMULA_BIFF8 as the Excel 95 case.
static const int Versions[] = {FORMULA_BIFF8, FORMULA_BIFF5};

// NULL becomes an empty string, so an absent field and an empty one compare equal, and a missing
// text fails a comparison instead of crashing it.
std::wstring Text(const WCHAR* text)
{
    return text ? std::wstring(text) : std::wstring();
}

// Gives the caller a separate copy made by DupString. NULL stays NULL, which lets a test leave a
// field unset, as the option button test does for two of its three links. The tests never free the
// copies themselves; they go into objects that are appended to the grid.
WCHAR* Owned(const WCHAR* text)
{
    WCHAR* copy = NULL;
    if (text) {
        EXPECT_EQ(1, DupString(&copy, text));
    }
    return copy;
}

// Built from two 16-bit reads with the low half first: the bytes 5, 0, 1, 0 give 0x00010005.
uint32_t BodyU32(const std::vector<uint8_t>& body, size_t at)
{
    return (uint32_t)BodyU16(body, at) | (uint32_t)BodyU16(body, at + 2) << 16;
}

// The fields an object row sets and compares.
enum ObjectField : uint32_t {
    // Each value is a separate bit, so a row can combine them with | and ExpectRowObject can test
    // them one at a time. F_SCROLL covers the value together with the range and the steps, while
    // F_VALUE compares the value alone, as check boxes and option buttons need.
    F_TEXT = 1, F_MACRO = 2, F_LINK = 4, F_RANGE = 8, F_SCROLL = 16, F_LIST = 32, F_VALUE = 64,
    F_SHAPE = 128, F_DIRECTION = 256, F_AUTHOR = 512, F_VERTICES = 1024, F_PICTURE = 2048, F_FILL = 4096,
    F_ANCHOR = 8192, F_CHART = 16384,
};

// One object type with what has to survive a save in each version. A field whose bit is missing is
// still set on the object before saving; it is just not compared after loading.
struct ObjectRow {
    const char* name;
    int32_t type;
    // Compared after loading only where the row has F_SHAPE. The polygon has 0 here and is checked
    // by its vertices instead.
    uint16_t shapeType;
    uint32_t biff8;             // ObjectField bits kept by an Excel 97 round trip
    uint32_t biff5;             // and by an Excel 95 one
    int32_t type5;              // the type read back from Excel 95
};

// The order matters. A row's index is its slot on the sheet and its expected index after loading,
// and the round trip test relies on the comment being row 16 when it works out the Excel 95 order.
// A row inserted above the comment changes that number. Each row's biff5 set leaves out what that
// format is not expected to give back, such as the polygon's vertices.
static const ObjectRow ObjectRows[] = {
    // name            type               shape   biff8 fields                                   biff5 fields                              type5
    {"line",           OT_LINE,           20,  F_SHAPE | F_DIRECTION | F_ANCHOR,                  F_SHAPE | F_DIRECTION | F_ANCHOR,         OT_LINE},
    {"rectangle",      OT_RECTANGLE,      1,   F_SHAPE | F_TEXT | F_MACRO | F_FILL | F_ANCHOR,    F_SHAPE | F_MACRO | F_FILL | F_ANCHOR,    OT_RECTANGLE},
    {"oval",           OT_OVAL,           3,   F_SHAPE | F_MACRO | F_ANCHOR,                      F_SHAPE | F_MACRO | F_ANCHOR,             OT_OVAL},
    {"arc",            OT_ARC,            19,  F_SHAPE | F_ANCHOR,                                F_ANCHOR,                                 OT_ARC},
    {"text box",       OT_TEXT_BOX,       202, F_SHAPE | F_TEXT | F_ANCHOR,                       F_SHAPE | F_TEXT | F_ANCHOR,              OT_TEXT_BOX},
    {"button",         OT_BUTTON,         201, F_TEXT | F_MACRO | F_ANCHOR,                       F_TEXT | F_MACRO | F_ANCHOR,              OT_BUTTON},
    {"picture",        OT_PICTURE,        75,  F_SHAPE | F_PICTURE | F_ANCHOR,                    F_SHAPE | F_PICTURE | F_ANCHOR,           OT_PICTURE},
    {"polygon",        OT_POLYGON,        0,   F_VERTICES | F_ANCHOR,                             F_ANCHOR,                                 OT_AUTOSHAPE},
    {"check box",      OT_CHECK_BOX,      201, F_TEXT | F_LINK | F_VALUE | F_MACRO | F_ANCHOR,    F_TEXT | F_LINK | F_VALUE | F_MACRO | F_ANCHOR, OT_CHECK_BOX},
    {"option button",  OT_OPTION_BUTTON,  201, F_TEXT | F_LINK | F_VALUE | F_ANCHOR,              F_TEXT | F_LINK | F_VALUE | F_ANCHOR,     OT_OPTION_BUTTON},
    {"label",          OT_LABEL,          201, F_TEXT | F_ANCHOR,                                 F_TEXT | F_ANCHOR,                        OT_LABEL},
    {"spinner",        OT_SPINNER,        201, F_SCROLL | F_LINK | F_MACRO | F_ANCHOR,            F_SCROLL | F_LINK | F_MACRO | F_ANCHOR,   OT_SPINNER},
    {"scroll bar",     OT_SCROLL_BAR,     201, F_SCROLL | F_LINK | F_ANCHOR,                      F_SCROLL | F_LINK | F_ANCHOR,             OT_SCROLL_BAR},
    {"list box",       OT_LIST_BOX,       201, F_SCROLL | F_LINK | F_RANGE | F_LIST | F_ANCHOR,   F_SCROLL | F_LINK | F_RANGE | F_LIST | F_ANCHOR, OT_LIST_BOX},
    {"group box",      OT_GROUP_BOX,      201, F_TEXT | F_ANCHOR,                                 F_TEXT | F_ANCHOR,                        OT_GROUP_BOX},
    {"drop-down",      OT_DROP_DOWN,      201, F_SCROLL | F_LINK | F_RANGE | F_LIST | F_ANCHOR,   F_SCROLL | F_LINK | F_RANGE | F_LIST | F_ANCHOR, OT_DROP_DOWN},
    {"comment",        OT_COMMENT,        202, F_TEXT | F_AUTHOR | F_SHAPE | F_ANCHOR,            F_TEXT,                                   OT_COMMENT},
    {"autoshape",      OT_AUTOSHAPE,      5,   F_SHAPE | F_TEXT | F_ANCHOR,                       F_ANCHOR,                                 OT_AUTOSHAPE},
    {"chart",          OT_CHART,          201, F_ANCHOR | F_CHART,                                F_ANCHOR | F_CHART,                       OT_CHART},
};

// A vertex block of the points, in the kept units (0 to 16384 across the object).
uint8_t* VertexBlock(const std::vector<POINT>& points)
{
    // The block is a 6-byte header (count, count again, 4 bytes per vertex) followed by x and y as
    // 16-bit numbers, so three points take 6 + 4 * 3 = 18 bytes. The count is cut to 16 bits,
    // which limits the list to 65,535 points. The caller gets the allocation and stores its
    // address as a property value.
    uint8_t* block;
    EXPECT_EQ(1, AllocOrComplain(&block, 6 + 4 * points.size()));
    uint16_t header[3] = {(uint16_t)points.size(), (uint16_t)points.size(), 4};
    memcpy(block, header, 6);
    for (size_t i = 0; i < points.size(); i++) {
        uint16_t xy[2] = {(uint16_t)points[i].x, (uint16_t)points[i].y};
        memcpy(block + 6 + 4 * i, xy, 4);
    }
    return block;
}

// The object of the row on sheet 0 at its own columns, every field set.
DrawingObject MakeRowObject(const ObjectRow& row, int slot)
{
    // Fields the type has no use for are filled too, so one builder serves the whole table and the
    // row's field bits decide what is compared. Zero initialisation leaves the picture, the chart
    // and the properties empty until the type's own branch below sets them.
    DrawingObject o = {};
    o.type = row.type;
    o.shapeType = row.shapeType;
    o.placement = 2;
    // Each slot takes two columns of its own, so no two objects overlap: slot 0 spans columns 0
    // and 1, and slot 18, the last row of the table, spans 36 and 37.
    o.topLeft = {(uint16_t)(2 * slot), 100, 1, 20};
    o.bottomRight = {(uint16_t)(2 * slot + 1), 900, 4, 200};
    o.text = Owned(L"Some text");
    o.macro = Owned(L"$C$3:$D$4");
    o.linkedCell = Owned(L"$B$2");
    o.inputRange = Owned(L"$A$1:$A$5");
    o.author = Owned(L"Writer");
    o.commentRow = 7;
    o.commentColumn = 4;
    // Check boxes and option buttons get 1 for their state. The others get 4, which lies inside
    // the range of 1 to 40 set below, so limiting the value to its range would not change it.
    o.value = row.type == OT_CHECK_BOX || row.type == OT_OPTION_BUTTON ? 1 : 4;
    o.minimum = 1;
    o.maximum = 40;
    o.increment = 3;
    o.page = 9;
    o.horizontal = 1;
    o.itemCount = 5;
    o.selectedItem = 2;
    o.dropLines = 6;
    o.lineDirection = 3;
    o.font = (uint16_t)GetObjectFontIndex();
    if (row.type == OT_RECTANGLE) {
        EXPECT_EQ(1, SetObjectProperty(&o, OP_FILL_COLOUR, 0x0800000A));
        EXPECT_EQ(1, SetObjectProperty(&o, OP_FILL_FLAGS, 0x00110000));
    }
    if (row.type == OT_POLYGON) {
        // The 0xC000 bits go into the stored property id, here marking a value that is the address
        // of a data block rather than a number. The block is looked up later with the plain
        // OP_VERTICES. Property values are 32 bits wide, so the address has to fit in that.
        EXPECT_EQ(1, SetObjectProperty(&o, 0xC000 | OP_VERTICES,
                                       (uint32_t)(uintptr_t)VertexBlock({{0, 0}, {16384, 8192}, {4096, 16384}})));
    }
    if (row.type == OT_CHART) {
        InitChartRecord(&o.chart);
        // Type 3 is a pie, as the table in the embedded chart test shows. It is set after
        // InitChartRecord so that the initialisation cannot overwrite it.
        o.chart.type = 3;
    }
    if (row.type == OT_PICTURE) {
        uint32_t size;
        EXPECT_EQ(1, MeasureCorePicture(6, 5, &size));
        // Zeroed memory matters here, because the pixel loop leaves the last two bytes of each row
        // unwritten.
        EXPECT_EQ(1, AllocZeroed(&o.picture.data, size));
        WriteCorePictureHeader(o.picture.data, 6, 5);
        // Pixels of many colours; the rows' padding stays 0, as a PNG gives it back.
        for (uint32_t y = 0; y < 5; y++) {
            // Six pixels of 3 bytes make 18 bytes, padded to a row of 20, and the pixels begin
            // after a 12-byte header. Byte x of row y is therefore at 12 + 20 * y + x. The values
            // wrap at 256: the last one, y = 4 and x = 17, is 97 * 7 = 679, kept as 167.
            for (uint32_t x = 0; x < 18; x++) o.picture.data[12 + 20 * y + x] = (uint8_t)((20 * y + x) * 7);
        }
        o.picture.size = size;
        o.picture.type = PICTURE_DIB;
    }
    return o;
}

// Compares only the groups that fields names. The type is passed separately because Excel 95
// brings a polygon back as an autoshape. The function returns void, as the ASSERT macros require,
// and a failed ASSERT leaves this function only, so the calling test goes on with its next row.
void ExpectRowObject(const DrawingObject& want, const DrawingObject& got, uint32_t fields, int type)
{
    EXPECT_EQ(type, got.type);
    if (fields & F_ANCHOR) {
        EXPECT_EQ(want.topLeft.column, got.topLeft.column);
        EXPECT_EQ(want.topLeft.xOffset, got.topLeft.xOffset);
        EXPECT_EQ(want.topLeft.row, got.topLeft.row);
        EXPECT_EQ(want.topLeft.yOffset, got.topLeft.yOffset);
        EXPECT_EQ(want.bottomRight.column, got.bottomRight.column);
        EXPECT_EQ(want.bottomRight.yOffset, got.bottomRight.yOffset);
        EXPECT_EQ(want.placement, got.placement);
    }
    if (fields & F_SHAPE) {
        EXPECT_EQ(want.shapeType, got.shapeType);
    }
    if (fields & F_TEXT) {
        EXPECT_EQ(Text(want.text), Text(got.text));
    }
    if (fields & F_MACRO) {
        EXPECT_EQ(Text(want.macro), Text(got.macro));
    }
    if (fields & F_LINK) {
        EXPECT_EQ(Text(want.linkedCell), Text(got.linkedCell));
    }
    if (fields & F_RANGE) {
        EXPECT_EQ(Text(want.inputRange), Text(got.inputRange));
    }
    if (fields & F_AUTHOR) {
        EXPECT_EQ(Text(want.author), Text(got.author));
    }
    // The value belongs to both groups, so it is compared once whichever of the two bits is set.
    if (fields & (F_SCROLL | F_VALUE)) {
        EXPECT_EQ(want.value, got.value);
    }
    if (fields & F_SCROLL) {
        EXPECT_EQ(want.minimum, got.minimum);
        EXPECT_EQ(want.maximum, got.maximum);
        EXPECT_EQ(want.increment, got.increment);
        EXPECT_EQ(want.page, got.page);
        EXPECT_EQ(want.horizontal, got.horizontal);
    }
    if (fields & F_LIST) {
        EXPECT_EQ(want.selectedItem, got.selectedItem);
        // The item count is compared for list boxes only and the number of dropped lines for
        // drop-downs only, although both types carry F_LIST and MakeRowObject sets both fields on
        // each.
        if (want.type == OT_LIST_BOX) {
            EXPECT_EQ(want.itemCount, got.itemCount);
        }
        if (want.type == OT_DROP_DOWN) {
            EXPECT_EQ(want.dropLines, got.dropLines);
        }
    }
    if (fields & F_DIRECTION) {
        EXPECT_EQ(want.lineDirection, got.lineDirection);
    }
    if (fields & F_CHART) {
        EXPECT_EQ(want.chart.type, got.chart.type);
    }
    if (fields & F_FILL) {
        // The fill is compared through the accessors and not by raw property words, so a file that
        // stores the same fill in different words still passes.
        EXPECT_EQ(IsObjectFillOn(&want), IsObjectFillOn(&got));
        EXPECT_EQ(GetObjectFillColor(&want), GetObjectFillColor(&got));
    }
    if (fields & F_PICTURE) {
        // Equal sizes are required first, because the memcmp below reads that many bytes from both
        // buffers.
        ASSERT_EQ(want.picture.size, got.picture.size);
        EXPECT_EQ(0, memcmp(want.picture.data, got.picture.data, got.picture.size));
    }
    if (fields & F_VERTICES) {
        uint32_t a = 0, b = 0;
        // The property value is the address of a vertex block laid out as VertexBlock writes it.
        // Without the property on both sides there is no address to follow, hence the ASSERTs.
        ASSERT_EQ(1, GetShapeProperty(&want, OP_VERTICES, &a));
        ASSERT_EQ(1, GetShapeProperty(&got, OP_VERTICES, &b));
        const uint8_t* wa = (const uint8_t*)(uintptr_t)a;
        const uint8_t* gb = (const uint8_t*)(uintptr_t)b;
        // BodyU16 takes a vector, so {wa, wa + 2} copies the two bytes of the count into a
        // temporary one. The counts must agree before the loop, which uses the wanted count to
        // index the loaded block.
        ASSERT_EQ(BodyU16({wa, wa + 2}, 0), BodyU16({gb, gb + 2}, 0));
        for (int i = 0; i < BodyU16({wa, wa + 2}, 0); i++) {
            // Kept in 1/16384 of the object, written in whole pixels: back within a pixel's share.
            for (int k = 0; k < 2; k++) {
                // The pixels between the first and the last of the loaded object, across for x (k
                // = 0) and down for y (k = 1). They decide how coarse the saved coordinate was.
                int span = k == 0 ? got.rect.right - got.rect.left - 1 : got.rect.bottom - got.rect.top - 1;
                // Vertex i starts at 6 + 4 * i, after the header, and k picks its x or its y.
                // Vertex 2's y is at 6 + 8 + 2 = 16.
                int w = BodyU16({wa + 6 + 4 * i + 2 * k, wa + 8 + 4 * i + 2 * k}, 0);
                int g = BodyU16({gb + 6 + 4 * i + 2 * k, gb + 8 + 4 * i + 2 * k}, 0);
                // One pixel is worth 16384 / span units, plus 1 for rounding: with a span of 64
                // the two values may differ by 257. A span of zero or less counts as 1, which
                // avoids a division by zero and lets any value in the range pass.
                EXPECT_NEAR(w, g, 16384.0 / (span > 0 ? span : 1) + 1) << "vertex " << i;
            }
        }
    }
}

// Common steps for the drawing tests. Objects are added to workbook 0, which is then saved and
// either loaded again or split into its raw records. A test that needs bytes the writer would not
// produce saves a plain workbook and splices records into its stream instead.
class DrawingObjectFileTest : public WorkbookFileTest {
protected:
    // Looks at the workbook loaded last, not the saved one. Sheet 0 is the default because Add
    // puts its objects there.
    const GridBody* LoadedGrid(int sheet = 0) { return &Loaded()->sheets[sheet]->grid; }
    // Appends the object to sheet 0 of the saved workbook.
    void Add(DrawingObject object)
    {
        // A load can leave another workbook current, so workbook 0 is chosen again before each
        // append.
        OpenWorkbooks.current = 0;
        // OBJECT_COMPUTE_RECT asks for the pixel rectangle to be worked out from the anchors, so
        // the tests set only cells and offsets. A negative result means that the object was not
        // added. The strings and blocks behind the object's pointers are not freed here.
        ASSERT_LE(0, AppendDrawingObject(0, &object, OBJECT_COMPUTE_RECT));
    }
    // Saves workbook 0 in the given version and splits the bytes of the file, so the tests see
    // what was written and not what the reader makes of it. It can be called repeatedly within one
    // test.
    std::vector<StreamRecord> SavedRecords(int version)
    {
        OpenWorkbooks.current = 0;
        CurrentWorkbook()->biffVersion = (uint8_t)version;
        // The same file is used for each save. Without the cut, a shorter workbook would leave the
        // tail of the longer one before it.
        file.Truncate(0);
        EXPECT_EQ(1, WriteXlsWorkbook(file.handle));
        return SplitRecords(ReadWorkbookStream(file.handle));
    }
    // The saved workbook's stream with the records put before its sheet's EOF.
    std::vector<uint8_t> StreamWithSheetRecords(int version, const std::vector<uint8_t>& extra)
    {
        OpenWorkbooks.current = 0;
        CurrentWorkbook()->biffVersion = (uint8_t)version;
        file.Truncate(0);
        EXPECT_EQ(1, WriteXlsWorkbook(file.handle));
        std::vector<uint8_t> stream = ReadWorkbookStream(file.handle);
        uint32_t at = 0;
        int eofs = 0;
        for (const StreamRecord& record : SplitRecords(stream)) {
            // The first EOF ends the workbook's global records and the second ends sheet 0. An
            // embedded chart has an EOF of its own, so this counts right only while the saved
            // sheet has no chart; the callers save it without objects. The added records go in
            // after the sheet's BOF, so the start of sheet 0 in the stream does not move.
            if (record.id == BIFF_EOF && ++eofs == 2) at = record.offset;
        }
        std::vector<uint8_t> out(stream.begin(), stream.begin() + at);
        out.insert(out.end(), extra.begin(), extra.end());
        out.insert(out.end(), stream.begin() + at, stream.end());
        return out;
    }
};

TEST_F(DrawingObjectFileTest, EveryObjectTypeRoundTripsThroughBothVersions)
{
    for (int version : Versions) {
        SCOPED_TRACE(version);
        int slot = 0;
        // All types are put on one sheet, so the test also shows that one object's records do not
        // disturb the next one's. The slot doubles as the row's index in the saved grid.
        for (const ObjectRow& row : ObjectRows) Add(MakeRowObject(row, slot++));
        // Cleared after the objects are added, so that only messages from saving and loading can
        // fail the check below.
        ClearMessageBoxes();
        ASSERT_EQ(1, SaveAndReload(version));
        EXPECT_TRUE(RecordedMessageBoxes().empty());
        // The saved grid still holds the objects as they were made, so it serves as the expected
        // side and the rows need not be built twice.
        const GridBody* saved = &Saved()->sheets[0]->grid;
        const GridBody* loaded = LoadedGrid();
        // A lost or doubled object stops the test here, before the loop indexes the loaded grid by
        // row.
        ASSERT_EQ((int)(sizeof ObjectRows / sizeof ObjectRows[0]), loaded->objectCount);
        for (size_t i = 0; i < sizeof ObjectRows / sizeof ObjectRows[0]; i++) {
            const ObjectRow& row = ObjectRows[i];
            SCOPED_TRACE(row.name);
            // Excel 95 keeps comments as NOTEs, read after the OBJ records.
            int at = (int)i;
            if (version == FORMULA_BIFF5 && row.type == OT_COMMENT) at = loaded->objectCount - 1;
            // Rows after the comment move up by one in Excel 95. With 19 rows, the comment (16) is
            // found at 18, the autoshape (17) at 16 and the chart (18) at 17.
            if (version == FORMULA_BIFF5 && i > 16) at = (int)i - 1;
            ExpectRowObject(saved->objects[i], loaded->objects[at], version == FORMULA_BIFF8 ? row.biff8 : row.biff5,
                            version == FORMULA_BIFF8 ? row.type : row.type5);
            // The cell is what ties a comment to the sheet, so it is checked in both versions,
            // including Excel 95, where the row compares nothing but the text.
            if (row.type == OT_COMMENT) {
                EXPECT_EQ(7, loaded->objects[at].commentRow);
                EXPECT_EQ(4, loaded->objects[at].commentColumn);
            }
        }
        // The next version starts with an empty sheet. Otherwise it would save these objects again
        // and the count would be doubled.
        StartOver();
    }
}

// The BIFF8 tokens of an absolute reference to B2.
const std::vector<uint8_t> RefB2 = {0x24, 1, 0, 1, 0};

TEST_F(DrawingObjectFileTest, Biff8RecordsHaveTheirFixedBytes)
{
    // Four objects are added and three are expected in the file: a check box with a link and text,
    // a shown comment, one of an unknown type, and a rectangle without text. The unknown one
    // stands in the middle to show that it uses up no object id.
    DrawingObject check = {};
    check.type = OT_CHECK_BOX;
    check.topLeft = {1, 0, 1, 0};
    check.bottomRight = {2, 0, 2, 0};
    check.value = 1;
    check.linkedCell = Owned(L"$B$2");
    check.text = Owned(L"Hi");
    check.font = 0;
    Add(check);
    DrawingObject comment = {};
    comment.type = OT_COMMENT;
    comment.shapeType = 202;
    comment.topLeft = {3, 0, 1, 0};
    comment.bottomRight = {4, 0, 2, 0};
    comment.commentRow = 5;
    comment.commentColumn = 2;
    comment.commentShown = 1;
    comment.author = Owned(L"Ann");
    Add(comment);
    // A type the program does not know is left out of the file.
    DrawingObject unknown = {};
    unknown.type = 99;
    Add(unknown);
    DrawingObject plain = {};
    plain.type = OT_RECTANGLE;
    plain.shapeType = 1;
    plain.topLeft = {5, 0, 1, 0};
    plain.bottomRight = {6, 0, 2, 0};
    Add(plain);
    std::vector<StreamRecord> records = SavedRecords(FORMULA_BIFF8);
    std::vector<StreamRecord> objs = RecordsWithId(records, BIFF_OBJ);
    // The OBJ records appear in the order the objects were added: check box, comment, rectangle.
    ASSERT_EQ(3u, objs.size());
    // Each sub-record is an id, a length and that many bytes. The first, 0x15, holds the type at
    // offset 4, the object id at 6 and the text flag at 10. In 0x14 the length of 12 is the token
    // count 5 in two bytes, four zero bytes, the five token bytes of RefB2 and one pad byte.
    std::vector<uint8_t> expected = {0x15, 0, 18, 0, 11, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     0x0A, 0, 12, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0,
                                     0x14, 0, 12, 0, 5, 0, 0, 0, 0, 0};
    expected.insert(expected.end(), RefB2.begin(), RefB2.end());
    expected.push_back(0);
    // The last four zeros are the closing sub-record, which has id 0 and length 0.
    for (uint8_t b : {0x12, 0, 8, 0, 1, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0}) expected.push_back(b);
    EXPECT_EQ(expected, objs[0].body);
    // The comment is object 2, and its common part has text flag 0 although a TXO follows it, as
    // the TXO count below shows.
    std::vector<uint8_t> commentObj = {0x15, 0, 18, 0, 25, 0, 2, 0, 0, 0};
    commentObj.insert(commentObj.end(), 12, 0);
    for (uint8_t b : {0x0D, 0, 22, 0}) commentObj.push_back(b);
    commentObj.insert(commentObj.end(), 22, 0);
    commentObj.insert(commentObj.end(), {0, 0, 0, 0});
    EXPECT_EQ(commentObj, objs[1].body);
    // A rectangle without text: text flag 0, and no TXO after it.
    EXPECT_EQ(0u, BodyU32(objs[2].body, 10));
    std::vector<StreamRecord> txos = RecordsWithId(records, BIFF_TXO);
    // The check box and the comment have one each; the comment gets its TXO even though its text
    // is empty.
    ASSERT_EQ(2u, txos.size());
    // Offset 10 holds the number of characters, 2 for "Hi", and offset 12 the size of the
    // formatting runs, 16 bytes. In the flags 0x0224, bits 1 to 3 and bits 4 to 6 both hold 2; the
    // comment's 0x0212 has 1 in both places.
    EXPECT_EQ((std::vector<uint8_t>{0x24, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 16, 0, 0, 0, 0, 0}), txos[0].body);
    EXPECT_EQ(0x0212, BodyU16(txos[1].body, 0)) << "comments are aligned left and top";
    EXPECT_EQ(0, BodyU16(txos[1].body, 10));
    // The TXO is found again by its offset in the full list, because its neighbours matter. Before
    // it comes a drawing record with just the empty 0xF00D text box part. After it comes one
    // record with the text, led by a flag byte of 0 for 8-bit characters, and then one with two
    // 8-byte runs, starting at characters 0 and 2.
    for (size_t i = 0; i < records.size(); i++) {
        if (records[i].id != BIFF_TXO || records[i].offset != txos[0].offset) continue;
        EXPECT_EQ((std::vector<uint8_t>{0, 0, 0x0D, 0xF0, 0, 0, 0, 0}), records[i - 1].body);
        EXPECT_EQ((std::vector<uint8_t>{0, 'H', 'i'}), records[i + 1].body);
        EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}), records[i + 2].body);
    }
    std::vector<StreamRecord> notes = RecordsWithId(records, BIFF_NOTE);
    ASSERT_EQ(1u, notes.size());
    // In pairs of bytes: row 5, column 2, the shown bit (2), object id 2 and author length 3. Then
    // come a flag byte of 0, the name in 8-bit characters and a pad byte. The object id has to
    // match the comment's OBJ, since that is how a NOTE names its box.
    EXPECT_EQ((std::vector<uint8_t>{5, 0, 2, 0, 2, 0, 2, 0, 3, 0, 0, 'A', 'n', 'n', 0}), notes[0].body)
        << "a comment that stays shown has the NOTE's shown bit";
    // The head of the drawing: container, FDG, group container and group shape.
    std::vector<StreamRecord> drawings = RecordsWithId(records, BIFF_MSODRAWING);
    ASSERT_LE(1u, drawings.size());
    // Art records begin with 8 bytes: version and instance, type at offset 2, length at offset 4.
    // That puts the container's type at 2, the FDG's header at 8 and its data at 16, and the group
    // container's header at 24, with its type at 26.
    const std::vector<uint8_t>& head = drawings[0].body;
    EXPECT_EQ(0xF002, BodyU16(head, 2));
    EXPECT_EQ(0x0010, BodyU16(head, 8));
    // Three written objects plus the group shape that encloses them.
    EXPECT_EQ(4u, BodyU32(head, 16)) << "shape count";
    // Shape ids here start at 1024 with the group shape, so the third object has 1027.
    EXPECT_EQ(1024u + 3, BodyU32(head, 20)) << "last shape id";
    EXPECT_EQ(3, BodyU16(objs[2].body, 6)) << "numbered without the object left out";
    EXPECT_EQ(0xF003, BodyU16(head, 26));
    EXPECT_EQ(1024u, BodyU32(head, 72));
    EXPECT_EQ(5u, BodyU32(head, 76));
    // The drawing is spread over several records with OBJ and TXO records between them, yet its
    // containers' lengths count drawing bytes alone. The outer length leaves out its own 8-byte
    // header. The group's leaves out 32: that header, the FDG's 8 + 8 and the group's own 8.
    uint32_t total = 0;
    for (const StreamRecord& r : drawings) total += (uint32_t)r.body.size();
    EXPECT_EQ(total - 8, BodyU32(head, 4)) << "the drawing container holds every drawing record";
    EXPECT_EQ(total - 32, BodyU32(head, 28));
}

TEST_F(DrawingObjectFileTest, OptionButtonsOfAGroupChainTheirIdsAndShareOneLink)
{
    for (int version : Versions) {
        SCOPED_TRACE(version);
        // The three buttons lie inside the box's cells, which is what makes them one group. They
        // stand in column 1 at rows 1, 4 and 7, within columns 0 to 4 and rows 0 to 12.
        DrawingObject box = {};
        box.type = OT_GROUP_BOX;
        box.topLeft = {0, 0, 0, 0};
        box.bottomRight = {4, 0, 12, 0};
        box.text = Owned(L"Group");
        Add(box);
        for (int i = 0; i < 3; i++) {
            DrawingObject option = {};
            option.type = OT_OPTION_BUTTON;
            option.topLeft = {1, 0, (uint16_t)(1 + 3 * i), 0};
            option.bottomRight = {2, 0, (uint16_t)(2 + 3 * i), 0};
            // The link is put on the middle button on purpose. It belongs to the group, so the
            // file must show it on the first button whichever one held it.
            option.linkedCell = i == 1 ? Owned(L"$D$4") : NULL;
            Add(option);
        }
        std::vector<StreamRecord> objs = RecordsWithId(SavedRecords(version), BIFF_OBJ);
        ASSERT_EQ(4u, objs.size());
        for (int i = 0; i < 3; i++) {
            SCOPED_TRACE(i);
            const std::vector<uint8_t>& body = objs[i + 1].body;
            if (version == FORMULA_BIFF8) {
                // The option group sub-record stands before the end.
                size_t at = body.size() - 4 - 8;
                ASSERT_EQ(0x11, BodyU16(body, at));
                // The ids form a ring. The box is 1 and the buttons are 2, 3 and 4, so the buttons
                // point to 3, 4 and back to 2.
                EXPECT_EQ((uint16_t)(i == 2 ? 2 : i + 3), BodyU16(body, at + 4)) << "the next button's id";
                EXPECT_EQ(i == 0 ? 1 : 0, BodyU16(body, at + 6));
                bool linked = false;
                // Looks for the id of the link sub-record at each even offset without walking the
                // sub-records. A plain value of 0x14 would count as well, so the object ids in
                // this test have to stay below 20.
                for (size_t k = 0; k + 2 <= body.size(); k += 2) linked |= BodyU16(body, k) == 0x14;
                EXPECT_EQ(i == 0, linked) << "only the first button carries the link";
            } else {
                // Excel 95 has no sub-records here: the same two fields are the last four bytes of
                // the OBJ.
                size_t at = body.size() - 4;
                EXPECT_EQ((uint16_t)(i == 2 ? 2 : i + 3), BodyU16(body, at));
                EXPECT_EQ(i == 0 ? 1 : 0, BodyU16(body, at + 2));
            }
        }
        ASSERT_EQ(1, SaveAndReload(version));
        // Object 0 is the box, so 1 is the first button. The link has moved there from the middle
        // one and is not repeated on the others.
        EXPECT_EQ(L"$D$4", Text(LoadedGrid()->objects[1].linkedCell));
        EXPECT_EQ(L"", Text(LoadedGrid()->objects[2].linkedCell));
        StartOver();
    }
}

TEST_F(DrawingObjectFileTest, Biff5RecordsHaveTheirFixedBytes)
{
    // A line with a start arrowhead only: the arrow moves to the end and the
    // direction's bit 1 turns.
    DrawingObject line = {};
    line.type = OT_LINE;
    line.shapeType = ST_LINE;
    line.topLeft = {1, 0, 1, 0};
    line.bottomRight = {2, 0, 2, 0};
    // Direction 1 with bit 1 turned is 1 ^ 2 = 3, the value expected both at offset 40 of the
    // record and after loading.
    line.lineDirection = 1;
    line.placement = 2;
    ASSERT_EQ(1, SetObjectProperty(&line, OP_LINE_START_ARROWHEAD, 1));
    Add(line);
    // A rectangle not filled.
    DrawingObject rect = {};
    rect.type = OT_RECTANGLE;
    rect.topLeft = {3, 0, 1, 0};
    rect.bottomRight = {4, 0, 2, 0};
    ASSERT_EQ(1, SetObjectProperty(&rect, OP_FILL_FLAGS, 0x00110000));
    Add(rect);
    // A picture of 5,000 bytes of data.
    DrawingObject picture = {};
    picture.type = OT_PICTURE;
    picture.topLeft = {5, 0, 1, 0};
    picture.bottomRight = {6, 0, 2, 0};
    picture.picture.type = PICTURE_DIB;
    uint32_t size;
    ASSERT_EQ(1, MeasureCorePicture(4996, 1, &size));
    ASSERT_EQ(1, AllocZeroed(&picture.picture.data, 5000));
    // The header describes a picture that fills the 5,000 bytes exactly: 1,662 pixels of 3 bytes
    // are 4,986, padded to 4,988, and the header takes 12 more.
    WriteCorePictureHeader(picture.picture.data, 1662, 1);
    picture.picture.size = 5000;
    Add(picture);
    // A comment without text writes no NOTE.
    DrawingObject comment = {};
    comment.type = OT_COMMENT;
    Add(comment);
    std::vector<StreamRecord> records = SavedRecords(FORMULA_BIFF5);
    std::vector<StreamRecord> objs = RecordsWithId(records, BIFF_OBJ);
    // The line, the rectangle and the picture. The empty comment adds no OBJ, and the end of these
    // checks shows that it adds no NOTE either.
    ASSERT_EQ(3u, objs.size());
    const std::vector<uint8_t>& l = objs[0].body;
    ASSERT_EQ(42u, l.size());
    EXPECT_EQ(1u, BodyU32(l, 0));
    EXPECT_EQ(OT_LINE, BodyU16(l, 4));
    // Placement 2 adds 4 to these flags. The list arrow in the type parts test, with placement 1,
    // adds 2.
    EXPECT_EQ(0x0610 + 4, BodyU16(l, 8));
    EXPECT_EQ(0x0110 + 2, BodyU16(l, 38));
    EXPECT_EQ(3, l[40]);
    const std::vector<uint8_t>& r = objs[1].body;
    ASSERT_EQ(44u, r.size());
    EXPECT_EQ(9, r[34]);
    EXPECT_EQ(0, r[36]) << "pattern 0: not filled";
    size_t at = 0;
    // Position 0 can stand for "not found", because a stream begins with a BOF record and never
    // with IMDATA.
    for (size_t i = 0; i < records.size(); i++) {
        if (records[i].id == BIFF_IMDATA) at = i;
    }
    ASSERT_NE(0u, at);
    // The first record holds 8 bytes of header and 2,068 of data, and the CONTINUE records hold
    // data only: 2,068 + 2,068 + 864 = 5,000. The length at offset 4 is that of the whole picture
    // and not of its first part.
    EXPECT_EQ(2068u + 8, records[at].body.size());
    EXPECT_EQ(9, BodyU16(records[at].body, 0));
    EXPECT_EQ(5000u, BodyU32(records[at].body, 4));
    EXPECT_EQ(BIFF_CONTINUE, records[at + 1].id);
    EXPECT_EQ(2068u, records[at + 1].body.size());
    EXPECT_EQ(864u, records[at + 2].body.size());
    EXPECT_TRUE(RecordsWithId(records, BIFF_NOTE).empty());

    ASSERT_EQ(1, SaveAndReload(FORMULA_BIFF5));
    const GridBody* grid = LoadedGrid();
    ASSERT_EQ(3, grid->objectCount);
    uint32_t value = 0;
    // The move is not undone by reading: the start arrowhead is gone, the end one has its value,
    // and the direction stays 3. The line looks the same, but its properties differ from those
    // that were saved.
    EXPECT_EQ(0, GetShapeProperty(&grid->objects[0], OP_LINE_START_ARROWHEAD, &value));
    EXPECT_EQ(1, GetShapeProperty(&grid->objects[0], OP_LINE_END_ARROWHEAD, &value));
    EXPECT_EQ(1u, value);
    EXPECT_EQ(3, grid->objects[0].lineDirection);
    ASSERT_EQ(1, GetShapeProperty(&grid->objects[1], OP_FILL_FLAGS, &value));
    EXPECT_EQ(0x00110000u, value);
}

TEST_F(DrawingObjectFileTest, Biff5TypePartsHaveTheirFixedBytes)
{
    // Objects that are alike except for type and placement, so a difference in the bytes comes
    // from the type's own rule. The 8 bytes start at offset 34 of the OBJ body, and at54 is the
    // 16-bit word at offset 54. The drop-down stands twice because placement 1 makes it the arrow
    // of a list, which is written differently.
    static const struct {
        const char* name;
        int32_t type;
        int32_t placement;
        uint8_t bytes[8];       // at 34
        uint16_t at54;
    } rows[] = {
        // name          type               place bytes 34 to 41                              54
        {"chart",        OT_CHART,          2, {0x40, 0x41, 1, 1, 0x40, 0, 1, 1},          0},
        {"button",       OT_BUTTON,         2, {0x43, 0x43, 1, 0, 0x40, 0, 1, 1},          0x0224},
        {"picture",      OT_PICTURE,        2, {9, 9, 0, 0, 8, 0xFF, 1, 0},                1},
        {"check box",    OT_CHECK_BOX,      2, {9, 9, 0, 0, 0x40, 0xFF, 1, 0},             0x0200},
        {"option",       OT_OPTION_BUTTON,  2, {9, 9, 0, 0, 0x40, 0xFF, 1, 0},             0x0200},
        {"label",        OT_LABEL,          2, {9, 0x41, 0, 0, 0x40, 0xFF, 1, 0},          0x0200},
        {"spinner",      OT_SPINNER,        2, {9, 9, 1, 0, 0x40, 0, 1, 1},                3},
        {"scroll bar",   OT_SCROLL_BAR,     2, {9, 9, 1, 0, 8, 0, 1, 0},                   3},
        {"list box",     OT_LIST_BOX,       2, {9, 9, 1, 0, 0x40, 0xFF, 1, 0},             3},
        {"group box",    OT_GROUP_BOX,      2, {9, 9, 0, 0, 0x40, 0, 1, 1},                0x0200},
        {"drop-down",    OT_DROP_DOWN,      2, {9, 9, 1, 0, 0x40, 0xFF, 1, 0},             3},
        {"list arrow",   OT_DROP_DOWN,      1, {9, 9, 1, 0, 8, 0xFF, 1, 0},                3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DrawingObject o = {};
        o.type = row.type;
        o.placement = row.placement;
        o.topLeft = {1, 0, 1, 0};
        o.bottomRight = {2, 0, 2, 0};
        // The other scroll fields stay 0, so the 3 expected at offset 54 of the spinner, scroll
        // bar, list box and drop-down rows can be told apart as the increment.
        o.increment = 3;
        // A chart object needs a valid chart record before it is added, as saving writes the chart
        // out too.
        if (row.type == OT_CHART) InitChartRecord(&o.chart);
        Add(o);
        std::vector<StreamRecord> objs = RecordsWithId(SavedRecords(FORMULA_BIFF5), BIFF_OBJ);
        ASSERT_EQ(1u, objs.size());
        const std::vector<uint8_t>& body = objs[0].body;
        // The word at 54 ends at 56, so this is the least length the checks below can read.
        ASSERT_LE(56u, body.size());
        EXPECT_EQ(std::vector<uint8_t>(row.bytes, row.bytes + 8), std::vector<uint8_t>(body.begin() + 34, body.begin() + 42));
        EXPECT_EQ(row.at54, BodyU16(body, 54));
        // Only the list arrow has these values. The flags carry an extra 0x7C00 on top of the
        // placement's 2, and the fixed words further on reach up to offset 96.
        if (row.type == OT_DROP_DOWN && row.placement == 1) {
            EXPECT_EQ(0x0610 + 2 + 0x7C00, BodyU16(body, 8));
            EXPECT_EQ(0x00010000u, BodyU32(body, 68));
            EXPECT_EQ(0x0301u, BodyU32(body, 72));
            EXPECT_EQ(0x00080002u, BodyU32(body, 88));
            EXPECT_EQ(87u, BodyU32(body, 92));
        }
        // Leaves an empty sheet, so the next row again finds its own OBJ as the only one.
        StartOver();
    }
}

// ---------------------------------------------------------------------------
// Hostile records
// ---------------------------------------------------------------------------

std::vector<uint8_t> Art(uint16_t versionInstance, uint16_t type, const std::vector<uint8_t>& body, int length = -1)
{
    std::vector<uint8_t> bytes;
    AppendU16(bytes, versionInstance);
    AppendU16(bytes, type);
    AppendU32(bytes, length >= 0 ? (uint32_t)length : (uint32_t)body.size());
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// An anchor two rows high and one column wide, from row 1 to row 3. The offsets are used at both
// corners, and nothing is limited here, so a test can ask for a column or an offset that no sheet
// has.
std::vector<uint8_t> Anchor(uint16_t column, uint16_t xOffset, uint16_t yOffset)
{
    std::vector<uint8_t> body;
    AppendU16(body, 2);
    for (uint16_t v : {column, xOffset, (uint16_t)1, yOffset, (uint16_t)(column + 1), xOffset, (uint16_t)3, yOffset}) {
        AppendU16(body, v);
    }
    return Art(0, 0xF010, body);
}

// The sub-record that opens an OBJ. Its length of 18 leaves out the 4 bytes of id and length:
// type, id and flags take 6, the text flag 4 and the zeros 8. A text flag other than 0 announces a
// TXO, as the text box case uses it.
std::vector<uint8_t> ObjCommon(uint16_t type, uint16_t id, uint32_t text = 0)
{
    std::vector<uint8_t> body;
    AppendU16(body, 0x15);
    AppendU16(body, 18);
    AppendU16(body, type);
    AppendU16(body, id);
    AppendU16(body, 0);
    AppendU32(body, text);
    body.insert(body.end(), 8, 0);
    return body;
}

// Adds the closing sub-record, id 0 and length 0. The body is taken by value, so the caller's copy
// is not changed. One case leaves the call out to give the reader an OBJ without an end.
std::vector<uint8_t> WithEnd(std::vector<uint8_t> body)
{
    body.insert(body.end(), {0, 0, 0, 0});
    return body;
}

TEST_F(DrawingObjectFileTest, HostileDrawingRecordsAreBoundedByTheirRecords)
{
    // Each row's sheet records, and what the first object read must show.
    struct Case {
        const char* name;
        std::vector<uint8_t> records;
        int objects;
        uint16_t column;        // of the first object's top-left anchor
        uint16_t xOffset;
        // NULL means that the text is not compared, not that it must be empty; the macro below
        // works the same way.
        const WCHAR* text;
        const WCHAR* macro = NULL;
    };
    std::vector<Case> cases;
    // The shape's id is 0x0401 = 1025, the first after the group shape's 1024. The cases share
    // this part and differ in what follows it.
    std::vector<uint8_t> shape = Art(0x0012, 0xF00A, {1, 4, 0, 0, 0, 0x0A, 0, 0});
    // The instance, the upper 12 bits of 0x0013, gives the number of properties: 1, which matches
    // the single 6-byte entry.
    std::vector<uint8_t> properties = Art(0x0013, 0xF00B, {0xBF, 0x00, 8, 0, 8, 0});
    auto container = [&](const std::vector<uint8_t>& inner) { return Art(0x000F, 0xF004, inner, (int)inner.size()); };
    // The record id can be changed because a drawing may also go on in a CONTINUE record, which
    // one of the cases checks.
    auto drawingOf = [&](std::vector<uint8_t> parts, uint16_t id = BIFF_MSODRAWING) {
        std::vector<uint8_t> record;
        AppendRecord(record, id, parts);
        return record;
    };
    auto obj = [&](const std::vector<uint8_t>& body) {
        std::vector<uint8_t> record;
        AppendRecord(record, BIFF_OBJ, body);
        return record;
    };
    {
        // The head in its own record, laid out by another writer with a
        // solver container; the shape in the next.
        std::vector<uint8_t> head = Art(0x000F, 0xF002, {}, 200);
        std::vector<uint8_t> fdg = Art(0x0010, 0xF008, std::vector<uint8_t>(8, 0));
        head.insert(head.end(), fdg.begin(), fdg.end());
        std::vector<uint8_t> group = Art(0x000F, 0xF003, {}, 150);
        head.insert(head.end(), group.begin(), group.end());
        std::vector<uint8_t> inner = container(shape);
        std::vector<uint8_t> r = drawingOf(head);
        std::vector<uint8_t> s = shape;
        s.insert(s.end(), properties.begin(), properties.end());
        std::vector<uint8_t> a = Anchor(3, 10, 0);
        s.insert(s.end(), a.begin(), a.end());
        std::vector<uint8_t> d = drawingOf(container(s));
        r.insert(r.end(), d.begin(), d.end());
        std::vector<uint8_t> o = obj(WithEnd(ObjCommon(OT_RECTANGLE, 1)));
        r.insert(r.end(), o.begin(), o.end());
        cases.push_back({"head in a record of its own", r, 1, 3, 10, NULL});
    }
    {
        std::vector<uint8_t> s = shape;
        // 0x0FF3 claims 255 properties where the body has room for one, so the count has to be
        // limited by the record's length.
        std::vector<uint8_t> p = Art(0x0FF3, 0xF00B, {0xBF, 0x00, 8, 0, 8, 0});
        s.insert(s.end(), p.begin(), p.end());
        std::vector<uint8_t> a = Anchor(300, 5000, 900);
        s.insert(s.end(), a.begin(), a.end());
        std::vector<uint8_t> r = drawingOf(container(s));
        std::vector<uint8_t> o = obj(WithEnd(ObjCommon(OT_RECTANGLE, 1)));
        r.insert(r.end(), o.begin(), o.end());
        // Column 300 comes back as 255, the last one of the sheet, and x offset 5000 as 1023. The
        // y offset of 900 is covered by the common check that it is at most 255.
        cases.push_back({"property count beyond its record and an anchor beyond the sheet", r, 1, 255, 1023, NULL});
    }
    {
        // A complex vertex property longer than its table, a record longer than the drawing.
        std::vector<uint8_t> fopt = {0x45, 0xC1, 0xFF, 0xFF, 0, 0, 3, 0, 3, 0, 4, 0, 1, 0, 2, 0};
        std::vector<uint8_t> s = shape;
        std::vector<uint8_t> p = Art(0x0013, 0xF00B, fopt);
        s.insert(s.end(), p.begin(), p.end());
        std::vector<uint8_t> a = Anchor(2, 0, 0);
        s.insert(s.end(), a.begin(), a.end());
        std::vector<uint8_t> tail = Art(0, 0xF011, {}, 0x7FFFFFFF);
        s.insert(s.end(), tail.begin(), tail.end());
        std::vector<uint8_t> r = drawingOf(container(s));
        std::vector<uint8_t> o = obj(WithEnd(ObjCommon(OT_AUTOSHAPE, 1)));
        r.insert(r.end(), o.begin(), o.end());
        cases.push_back({"complex data beyond its table", r, 1, 2, 0, NULL});
    }
    {
        // Sub-records that claim more than the OBJ holds; a macro whose token
        // length passes its sub-record.
        std::vector<uint8_t> s = shape;
        std::vector<uint8_t> a = Anchor(4, 0, 0);
        s.insert(s.end(), a.begin(), a.end());
        std::vector<uint8_t> r = drawingOf(container(s));
        std::vector<uint8_t> body = ObjCommon(OT_BUTTON, 1);
        // The first sub-record is 8 bytes long but opens with 0x7FFF as a length. The second
        // claims 0x7FF0 bytes at the very end of the record, and no closing sub-record follows.
        // Reading by either length would run past the OBJ.
        body.insert(body.end(), {0x04, 0, 8, 0, 0xFF, 0x7F, 0, 0, 0, 0, 0x24, 1, 0x0C, 0, 0xF0, 0x7F});
        std::vector<uint8_t> o = obj(body);
        r.insert(r.end(), o.begin(), o.end());
        cases.push_back({"sub-records beyond the OBJ", r, 1, 4, 0, NULL});
    }
    {
        // An empty OBJ discards its shape; the next shape comes in a CONTINUE.
        std::vector<uint8_t> s = shape;
        std::vector<uint8_t> a = Anchor(1, 0, 0);
        s.insert(s.end(), a.begin(), a.end());
        std::vector<uint8_t> r = drawingOf(container(s));
        // The shape at column 1 is used up by the empty OBJ. If it stayed pending, the oval would
        // get that anchor and not column 9.
        AppendRecord(r, BIFF_OBJ, {});
        std::vector<uint8_t> t = shape;
        std::vector<uint8_t> b = Anchor(9, 0, 0);
        t.insert(t.end(), b.begin(), b.end());
        std::vector<uint8_t> d = drawingOf(container(t), BIFF_CONTINUE);
        r.insert(r.end(), d.begin(), d.end());
        std::vector<uint8_t> o = obj(WithEnd(ObjCommon(OT_OVAL, 2)));
        r.insert(r.end(), o.begin(), o.end());
        cases.push_back({"empty OBJ, then a shape in a CONTINUE", r, 1, 9, 0, NULL});
    }
    {
        // A macro laid out as other writers do: formula size, token length,
        // 4 reserved bytes, tokens and pad.
        std::vector<uint8_t> s = shape;
        std::vector<uint8_t> a = Anchor(5, 0, 0);
        s.insert(s.end(), a.begin(), a.end());
        std::vector<uint8_t> r = drawingOf(container(s));
        std::vector<uint8_t> body = ObjCommon(OT_BUTTON, 1);
        // The sub-record's 14 bytes are 2 for the formula size, 2 for the token length, 4
        // reserved, 5 of tokens and 1 pad, and the formula size of 12 counts what comes after it.
        // The tokens name row 1 and column 1 counted from 0, which is $B$2.
        body.insert(body.end(), {0x04, 0, 14, 0, 12, 0, 5, 0, 0, 0, 0, 0, 0x24, 1, 0, 1, 0, 0});
        std::vector<uint8_t> o = obj(WithEnd(body));
        r.insert(r.end(), o.begin(), o.end());
        cases.push_back({"macro of another writer", r, 1, 5, 0, NULL, L"$B$2"});
    }
    {
        // A text box whose TXO claims 500 characters and whose text goes on in
        // a second CONTINUE with its own flag byte.
        std::vector<uint8_t> s = shape;
        std::vector<uint8_t> a = Anchor(6, 0, 0);
        s.insert(s.end(), a.begin(), a.end());
        std::vector<uint8_t> r = drawingOf(container(s));
        std::vector<uint8_t> o = obj(WithEnd(ObjCommon(OT_TEXT_BOX, 1, 1)));
        r.insert(r.end(), o.begin(), o.end());
        std::vector<uint8_t> box = drawingOf(Art(0, 0xF00D, {}));
        r.insert(r.end(), box.begin(), box.end());
        // Offset 10 holds 0x01F4 = 500 characters, while the two records after it bring four. The
        // reader has to stop where the text records stop.
        std::vector<uint8_t> txo = {0x12, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0xF4, 0x01, 16, 0, 0, 0, 0, 0};
        AppendRecord(r, BIFF_TXO, txo);
        AppendRecord(r, BIFF_CONTINUE, {0, 'A', 'b'});
        // This part has flag 1, so its characters take two bytes each, whereas the part before has
        // flag 0 and one byte each. Using the first flag for the whole text would spoil "cd".
        AppendRecord(r, BIFF_CONTINUE, {1, 'c', 0, 'd', 0});
        cases.push_back({"text cut short and continued", r, 1, 6, 0, L"Abcd"});
    }
    {
        // A polygon one pixel wide: its vertices are kept as they are.
        std::vector<uint8_t> fopt = {0x45, 0xC1, 8, 0, 0, 0, 2, 0, 2, 0, 4, 0, 1, 0, 2, 0, 3, 0, 4, 0};
        std::vector<uint8_t> s = shape;
        std::vector<uint8_t> p = Art(0x0013, 0xF00B, fopt);
        s.insert(s.end(), p.begin(), p.end());
        std::vector<uint8_t> body;
        AppendU16(body, 2);
        // Both corners are the same point, column 7 and row 1 with offsets 0, so the object has no
        // extent by which its vertices could be scaled.
        for (uint16_t v : {7, 0, 1, 0, 7, 0, 1, 0}) AppendU16(body, v);
        std::vector<uint8_t> a = Art(0, 0xF010, body);
        s.insert(s.end(), a.begin(), a.end());
        std::vector<uint8_t> r = drawingOf(container(s));
        std::vector<uint8_t> o = obj(WithEnd(ObjCommon(OT_POLYGON, 1)));
        r.insert(r.end(), o.begin(), o.end());
        cases.push_back({"polygon without width", r, 1, 7, 0, NULL});
    }
    {
        // An object of a type the program does not know, then a NOTE naming no object.
        std::vector<uint8_t> s = shape;
        std::vector<uint8_t> a = Anchor(8, 0, 0);
        s.insert(s.end(), a.begin(), a.end());
        std::vector<uint8_t> r = drawingOf(container(s));
        std::vector<uint8_t> o = obj(WithEnd(ObjCommon(99, 1)));
        r.insert(r.end(), o.begin(), o.end());
        // The NOTE names object 9, which is not there, and claims an author of 200 characters with
        // one present. Neither may produce an object or read past the record.
        AppendRecord(r, BIFF_NOTE, {1, 0, 1, 0, 0, 0, 9, 0, 200, 0, 0, 'x'});
        cases.push_back({"unknown type", r, 0, 0, 0, NULL});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearMessageBoxes();
        // Nothing has been added to the workbook, so the stream's only objects are those of the
        // case.
        ASSERT_EQ(1, LoadStream(FORMULA_BIFF8, StreamWithSheetRecords(FORMULA_BIFF8, c.records)));
        EXPECT_TRUE(RecordedMessageBoxes().empty());
        const GridBody* grid = LoadedGrid();
        ASSERT_EQ(c.objects, grid->objectCount);
        if (c.objects) {
            EXPECT_EQ(c.column, grid->objects[0].topLeft.column);
            EXPECT_EQ(c.xOffset, grid->objects[0].topLeft.xOffset);
            EXPECT_GE(255, grid->objects[0].topLeft.yOffset);
            if (c.text) {
                EXPECT_EQ(std::wstring(c.text), Text(grid->objects[0].text));
            }
            if (c.macro) {
                EXPECT_EQ(std::wstring(c.macro), Text(grid->objects[0].macro));
            }
        }
        uint32_t vertices;
        // The order of the conditions matters: vertices has no value until GetShapeProperty
        // returns nonzero, and it must not be 0 before it is used as an address.
        if (c.objects && GetShapeProperty(&grid->objects[0], OP_VERTICES, &vertices) && vertices) {
            const uint8_t* block = (const uint8_t*)(uintptr_t)vertices;
            // This reads the low byte of the count, enough for the small blocks used here. Two is
            // the most a case really holds; the block that claims three has data for one.
            EXPECT_GE(2, block[0]) << "no more vertices than the table holds";
        }
        StartOver();
    }
}

TEST_F(DrawingObjectFileTest, Biff5ObjectBufferIsNeverOverrun)
{
    // The text alone is about three times the 1,024 bytes an OBJ may take here. The macro, link
    // and range add a reference list of 360 characters each, so text and formulas compete for the
    // same room.
    std::wstring longText(3000, L'x');
    std::wstring longRange = L"$A$1:$A$5";
    for (int i = 0; i < 60; i++) longRange += L",$B$" + std::to_wstring(i + 1);
    // Types that put the text, the formulas or both in their OBJ, each in its own layout.
    for (int type : {OT_LABEL, OT_CHECK_BOX, OT_OPTION_BUTTON, OT_GROUP_BOX, OT_DROP_DOWN, OT_TEXT_BOX}) {
        SCOPED_TRACE(type);
        DrawingObject o = {};
        o.type = type;
        o.topLeft = {1, 0, 1, 0};
        o.bottomRight = {2, 0, 2, 0};
        o.text = Owned(longText.c_str());
        o.macro = Owned(longRange.c_str());
        o.linkedCell = Owned(longRange.c_str());
        o.inputRange = Owned(longRange.c_str());
        Add(o);
        std::vector<StreamRecord> objs = RecordsWithId(SavedRecords(FORMULA_BIFF5), BIFF_OBJ);
        ASSERT_EQ(1u, objs.size());
        EXPECT_GE(1024u, objs[0].body.size());
        // A record that is short enough is not the whole proof; it must also read back as one
        // object of the right type.
        ASSERT_EQ(1, SaveAndReload(FORMULA_BIFF5));
        ASSERT_EQ(1, LoadedGrid()->objectCount);
        EXPECT_EQ(type, LoadedGrid()->objects[0].type);
        // The text is expected to come back cut, since the whole of it cannot fit.
        EXPECT_GT(longText.size(), Text(LoadedGrid()->objects[0].text).size());
        StartOver();
    }
}

TEST_F(DrawingObjectFileTest, ShapesLongerThanOneRecordGoOnInContinueRecords)
{
    // 3,000 vertices: 12 KB of complex data in the first shape, head and all.
    std::vector<POINT> points;
    // The remainder keeps the coordinates within 0 to 16384. The y values pass the end once: i =
    // 1490 gives 16390, which becomes 5.
    for (int i = 0; i < 3000; i++) points.push_back({(i * 5) % 16385, (i * 11) % 16385});
    DrawingObject polygon = {};
    polygon.type = OT_POLYGON;
    polygon.topLeft = {0, 0, 0, 0};
    polygon.bottomRight = {10, 0, 40, 0};
    ASSERT_EQ(1, SetObjectProperty(&polygon, 0xC000 | OP_VERTICES, (uint32_t)(uintptr_t)VertexBlock(points)));
    Add(polygon);
    // The text boxes come after the long shape to show that the reader finds the right place
    // again; losing its position would harm their texts or columns.
    for (int i = 0; i < 3; i++) {
        DrawingObject box = {};
        box.type = OT_TEXT_BOX;
        box.shapeType = ST_TEXT_BOX;
        box.topLeft = {(uint16_t)(11 + i), 0, 1, 0};
        box.bottomRight = {(uint16_t)(12 + i), 0, 3, 0};
        box.text = Owned(L"after");
        Add(box);
    }
    std::vector<StreamRecord> records = SavedRecords(FORMULA_BIFF8);
    std::vector<StreamRecord> drawings = RecordsWithId(records, BIFF_MSODRAWING);
    ASSERT_LE(1u, drawings.size());
    // 8,224 bytes is the most a BIFF8 record body can hold. The first drawing record is filled to
    // that limit and the rest of the polygon follows in further records.
    EXPECT_EQ(8224u, drawings[0].body.size());
    ASSERT_EQ(1, SaveAndReload(FORMULA_BIFF8));
    const GridBody* grid = LoadedGrid();
    ASSERT_EQ(4, grid->objectCount);
    uint32_t vertices = 0;
    ASSERT_EQ(1, GetShapeProperty(&grid->objects[0], OP_VERTICES, &vertices));
    EXPECT_EQ(3000, BodyU16({(const uint8_t*)(uintptr_t)vertices, (const uint8_t*)(uintptr_t)vertices + 2}, 0));
    for (int i = 1; i < 4; i++) {
        EXPECT_EQ(OT_TEXT_BOX, grid->objects[i].type);
        EXPECT_EQ(L"after", Text(grid->objects[i].text));
        // The boxes were placed at columns 11, 12 and 13, and the polygon is object 0, so box i
        // stands at 10 + i.
        EXPECT_EQ(10 + i, grid->objects[i].topLeft.column);
    }
}

TEST_F(DrawingObjectFileTest, LongBiff5CommentTravelsInContinuedNotes)
{
    std::wstring text;
    // Repeating the alphabet makes a lost or doubled piece visible, because the letters after it
    // would be out of step.
    for (int i = 0; i < 5000; i++) text.push_back((WCHAR)(L'a' + i % 26));
    text[1500] = 0xAC00;    // a character of two bytes in the Korean code page, if it is the one in use
    DrawingObject comment = {};
    comment.type = OT_COMMENT;
    comment.commentRow = 3;
    comment.commentColumn = 1;
    comment.text = Owned(text.c_str());
    Add(comment);
    std::vector<StreamRecord> notes = RecordsWithId(SavedRecords(FORMULA_BIFF5), BIFF_NOTE);
    ASSERT_LE(3u, notes.size());
    EXPECT_EQ(3, BodyU16(notes[0].body, 0));
    // Row 0xFFFF marks a NOTE that carries on the text of the one before it; the first alone has
    // the comment's real cell.
    EXPECT_EQ(0xFFFF, BodyU16(notes[1].body, 0));
    // A NOTE's 6 bytes of row, column and length and at most 2,048 bytes of text make 2,054. 5,000
    // characters therefore need at least three records.
    for (const StreamRecord& note : notes) EXPECT_GE(2054u, note.body.size());
    ASSERT_EQ(1, SaveAndReload(FORMULA_BIFF5));
    ASSERT_EQ(1, LoadedGrid()->objectCount);
    const DrawingObject* loaded = &LoadedGrid()->objects[0];
    EXPECT_EQ(3, loaded->commentRow);
    std::wstring back = Text(loaded->text);
    // The length must match even when the Korean character could not be kept, because a substitute
    // still takes one place. The two comparisons below leave out just that character, at index
    // 1500.
    ASSERT_EQ(text.size(), back.size());
    EXPECT_EQ(text.substr(0, 1500), back.substr(0, 1500));
    EXPECT_EQ(text.substr(1501), back.substr(1501));
}

TEST_F(DrawingObjectFileTest, Biff5ObjectsReadWithinTheirRecords)
{
    std::vector<uint8_t> records;
    std::vector<uint8_t> imdata;
    AppendU16(imdata, 9);
    AppendU16(imdata, 1);
    // The length claimed is almost 2 GB, with 20 bytes of data behind it. The same record is used
    // twice: first with no object before it, then after a picture's OBJ.
    AppendU32(imdata, 0x7FFFFFF0);
    imdata.insert(imdata.end(), 20, 0);
    AppendRecord(records, BIFF_IMDATA, imdata);
    AppendRecord(records, BIFF_COORDLIST, {1, 0, 2, 0});
    // A picture OBJ, then IMDATA that claims more than the stream holds.
    std::vector<uint8_t> obj(60, 0);
    // In the Excel 95 OBJ the type is at offset 4 and the object id at offset 6, the same places
    // as in a BIFF8 one.
    obj[4] = OT_PICTURE;
    obj[6] = 1;
    AppendRecord(records, BIFF_OBJ, obj);
    AppendRecord(records, BIFF_IMDATA, imdata);
    // A list box whose font is beyond the workbook's fonts, and whose formula
    // fields claim more than the record holds.
    std::vector<uint8_t> list(96, 0);
    list[4] = OT_LIST_BOX;
    list[6] = 2;
    list[82] = 200;
    // Together with the next byte this makes 0x7FF0, far more than the 96 bytes of the record.
    list[88] = 0xF0;
    list[89] = 0x7F;
    AppendRecord(records, BIFF_OBJ, list);
    ClearMessageBoxes();
    ASSERT_EQ(1, LoadStream(FORMULA_BIFF5, StreamWithSheetRecords(FORMULA_BIFF5, records)));
    EXPECT_TRUE(RecordedMessageBoxes().empty());
    // The stray IMDATA and COORDLIST add nothing; the picture and the list box both stay, though
    // parts of their data could not be used.
    ASSERT_EQ(2, LoadedGrid()->objectCount);
    // The picture is kept as an object without data, so nothing of the size claimed is allocated
    // or read into it.
    EXPECT_EQ(0u, LoadedGrid()->objects[0].picture.size);
    // A font number that the workbook does not have is replaced by the default font for objects,
    // so later uses of the index find a font.
    EXPECT_EQ(GetObjectFontIndex(), LoadedGrid()->objects[1].font);
}

// ---------------------------------------------------------------------------
// Other programs' files
// ---------------------------------------------------------------------------

class DrawingFixtureTest : public DrawingObjectFileTest {
protected:
    // The skip is raised in SetUp, so the bodies of these tests do not run when the folder is
    // missing and the suite passes without it.
    void SetUp() override
    {
        DrawingObjectFileTest::SetUp();
        if (SharedFixturePath("").empty()) GTEST_SKIP() << "the shared fixtures folder is absent";
    }
    // Returns the load's result so that the test itself can ASSERT on it and stop; an ASSERT in
    // here would only leave this helper.
    int LoadFixture(const char* name)
    {
        ClearMessageBoxes();
        int result = LoadBytes(ReadWholeFile(SharedFixturePath(name)));
        EXPECT_TRUE(RecordedMessageBoxes().empty());
        return result;
    }
};

// Writes the canvas as a PNG into the folder CELLVANE_DRAWING_SNAPSHOTS names, when it names one.
void SaveSnapshot(const DibCanvas& canvas, const char* name)
{
    const char* folder = getenv("CELLVANE_DRAWING_SNAPSHOTS");
    if (!folder || !folder[0]) return;
    // Rows are padded to a multiple of 4 bytes, as a DIB requires: a width of 5 would take 15
    // bytes of pixels and 16 in the buffer.
    int row = (3 * canvas.width + 3) & ~3;
    std::vector<uint8_t> dib(40 + (size_t)row * canvas.height, 0);
    BITMAPINFOHEADER info = {};
    info.biSize = 40;
    info.biWidth = canvas.width;
    info.biHeight = canvas.height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    memcpy(dib.data(), &info, 40);
    for (int y = 0; y < canvas.height; y++) {
        for (int x = 0; x < canvas.width; x++) {
            // A DIB with a positive height is stored from the bottom row up, so row 0 of the
            // buffer takes the last row of the canvas. The three bytes go in as blue, green, red.
            COLORREF c = canvas.Pixel(x, canvas.height - 1 - y);
            uint8_t* p = dib.data() + 40 + (size_t)y * row + 3 * x;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    }
    PngJob job = {dib.data(), (uint32_t)dib.size(), 0.45455, NULL, 0, 0};
    ASSERT_EQ(PNG_DONE, EncodePngPicture(&job));
    std::string path = std::string(folder) + "/" + name;
    FILE* out = fopen(path.c_str(), "wb");
    if (out) {
        fwrite(job.result, 1, job.resultSize, out);
        fclose(out);
    }
    // The encoder's result belongs to this function and is released whether or not the file could
    // be written.
    FreeAndNull(&job.result);
}

// Paints every object of the loaded sheet onto a white canvas of its extent;
// comments, which the sheet shows in their own window, as their box.
void PaintLoadedObjects(GridBody* grid, DibCanvas& canvas)
{
    RECT clip = {0, 0, canvas.width, canvas.height};
    // Painting goes from object 0 upwards, so a later object covers an earlier one where they
    // overlap.
    for (int i = 0; i < grid->objectCount; i++) {
        // The painting calls get the address of this copy, so the loaded object's own rectangle is
        // not handed out.
        RECT rect = grid->objects[i].rect;
        if (grid->objects[i].type == OT_COMMENT) {
            PaintShape(&grid->objects[i], canvas.dc, &rect);
            continue;
        }
        DispatchObjectOp(OBJECT_OP_PAINT, grid, i, &rect, canvas.dc, &clip, POINT{0, 0});
    }
}

TEST_F(DrawingFixtureTest, CommentsOfAnotherProgramReadWithTheirCellsAndDraw)
{
    ASSERT_EQ(1, LoadFixture("comments.xls"));
    GridBody* grid = &Loaded()->sheets[0]->grid;
    ASSERT_EQ(4, grid->objectCount);
    static const struct {
        int row, column;
        const WCHAR* text;
        int shown;      // the note stays shown
    } comments[] = {
        {0, 0, L"A short note", 0},
        {2, 1, L"Multi-line note\nsecond line\nthird line", 1},
        {9, 3, NULL, 0},
        {5, 5, L"Note on an empty cell", 0},
    };
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        const DrawingObject* o = &grid->objects[i];
        EXPECT_EQ(OT_COMMENT, o->type);
        EXPECT_EQ(comments[i].row, o->commentRow);
        EXPECT_EQ(comments[i].column, o->commentColumn);
        EXPECT_EQ(comments[i].shown, o->commentShown);
        if (comments[i].text) {
            EXPECT_EQ(std::wstring(comments[i].text), Text(o->text));
        }
        // This file has a single space for the author of each comment, and it must come back as it
        // is, not trimmed to nothing.
        EXPECT_EQ(L" ", Text(o->author));
    }
    // The Korean note: nine 16-bit characters.
    ASSERT_EQ(9u, Text(grid->objects[2].text).size());
    EXPECT_EQ(0xD55C, grid->objects[2].text[0]);
    // The shared tools must exist before anything is painted. The canvas lives in a block of its
    // own so that it is gone before the tools are deleted.
    ASSERT_EQ(1, CreateSharedDrawingTools());
    {
        DibCanvas canvas(860, 140);
        PaintLoadedObjects(grid, canvas);
        SaveSnapshot(canvas, "comments.png");
        for (int i = 0; i < 4; i++) {
            const RECT& r = grid->objects[i].rect;
            int area = (r.right - r.left) * (r.bottom - r.top);
            // Passes when at least one pixel of the comment's rectangle is no longer white; the
            // canvas starts out white.
            EXPECT_GT(area, canvas.Count(RGB(255, 255, 255), r.left, r.top, r.right, r.bottom))
                << "comment " << i << " draws its box and text";
        }
    }
    DeleteSharedDrawingTools();
}

TEST_F(DrawingFixtureTest, PngPictureOfAnotherProgramReadsAndDraws)
{
    ASSERT_EQ(1, LoadFixture("picture_png.xls"));
    GridBody* grid = &Loaded()->sheets[0]->grid;
    ASSERT_EQ(1, grid->objectCount);
    const DrawingObject* o = &grid->objects[0];
    EXPECT_EQ(OT_PICTURE, o->type);
    ExpectCorePicture(o->picture, 48, 32);
    ASSERT_EQ(1, CreateSharedDrawingTools());
    {
        DibCanvas canvas(260, 100);
        PaintLoadedObjects(grid, canvas);
        SaveSnapshot(canvas, "picture_png.png");
        const RECT& r = o->rect;
        // Samples two pixels in from opposite corners, to keep off the edges. A picture not drawn
        // would leave both white and fail.
        EXPECT_NE(canvas.Pixel(r.left + 2, r.top + 2), canvas.Pixel(r.right - 3, r.bottom - 3))
            << "a gradient, not one colour";
    }
    DeleteSharedDrawingTools();
    // Saved again, the picture is a PNG of the same pixels.
    int loaded = OpenWorkbooks.count - 1;
    OpenWorkbooks.current = loaded;
    file.Truncate(0);
    ASSERT_EQ(1, WriteXlsWorkbook(file.handle));
    ASSERT_EQ(1, CreateWorkbook(L"C:\\tests\\Again.xls"));
    ASSERT_EQ(1, ReadXlsWorkbook(file.handle));
    // Loaded() now means the new workbook, while o still points into the first one, which has not
    // been closed. That lets the two pictures be compared byte by byte.
    const DrawingObject* again = &Loaded()->sheets[0]->grid.objects[0];
    ASSERT_EQ(o->picture.size, again->picture.size);
    EXPECT_EQ(0, memcmp(o->picture.data, again->picture.data, o->picture.size));
}

TEST_F(DrawingFixtureTest, EmbeddedChartsOfAnotherProgramReadAndDraw)
{
    ASSERT_EQ(1, LoadFixture("charts_embedded.xls"));
    GridBody* grid = &Loaded()->sheets[0]->grid;
    ASSERT_EQ(3, grid->objectCount);
    // Clustered column, line and pie, in that order down the sheet.
    static const int types[3] = {0, 2, 3};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(OT_CHART, grid->objects[i].type);
        EXPECT_EQ(types[i], grid->objects[i].chart.type);
        EXPECT_LT(0, grid->objects[i].chart.seriesCount);
        EXPECT_LT(grid->objects[i].rect.left, grid->objects[i].rect.right);
    }
    EXPECT_LT(grid->objects[0].rect.bottom, grid->objects[1].rect.top) << "stacked down the sheet";
    ASSERT_EQ(1, CreateSharedDrawingTools());
    {
        DibCanvas canvas(1000, 860);
        PaintLoadedObjects(grid, canvas);
        SaveSnapshot(canvas, "charts_embedded.png");
        for (int i = 0; i < 3; i++) {
            const RECT& r = grid->objects[i].rect;
            int area = (r.right - r.left) * (r.bottom - r.top);
            // Asks for more than a fiftieth of the area to be coloured, so a thin frame or a few
            // stray pixels are not enough. For an area of 10,000, fewer than 9,800 pixels may be
            // white.
            EXPECT_GT(area - area / 50, canvas.Count(RGB(255, 255, 255), r.left, r.top, r.right, r.bottom))
                << "chart " << i << " is drawn";
        }
    }
    DeleteSharedDrawingTools();
    // Saved again in both versions, the charts come back with their types.
    int loaded = OpenWorkbooks.count - 1;
    for (int version : Versions) {
        SCOPED_TRACE(version);
        // Both passes save the workbook read from the fixture. Without this line the second would
        // save the copy loaded by the first, and a loss there would be carried on.
        OpenWorkbooks.current = loaded;
        OpenWorkbooks.books[loaded].biffVersion = (uint8_t)version;
        file.Truncate(0);
        ASSERT_EQ(1, WriteXlsWorkbook(file.handle));
        ASSERT_EQ(1, CreateWorkbook(L"C:\\tests\\Again.xls"));
        ClearMessageBoxes();
        ASSERT_EQ(1, ReadXlsWorkbook(file.handle));
        EXPECT_TRUE(RecordedMessageBoxes().empty());
        const GridBody* again = &Loaded()->sheets[0]->grid;
        ASSERT_EQ(3, again->objectCount);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(OT_CHART, again->objects[i].type);
            EXPECT_EQ(types[i], again->objects[i].chart.type);
            // Compared with the first load and not with a fixed number, since the fixture's counts
            // are only known to be above zero.
            EXPECT_EQ(grid->objects[i].chart.seriesCount, again->objects[i].chart.seriesCount);
        }
    }
}

}  // namespace
