// Validation rules written and read back: literal lists, number bounds,
// formulas, titles and messages, byte for byte where the format fixes them;
// hostile DVAL and DV records.
#include "tests/files/workbook_file_test_support.h"
#include "tests/common/value_support.h"

namespace {

// The tests fill validation entries into the grid that gets saved, write and reload the workbook,
// then compare the entries that come back, and in places the raw DVAL and DV records too. One test
// skips the entries and splices hand-made records into a written stream instead.
class ValidationRecordTest : public WorkbookFileTest {
protected:
    GridBody* LoadedGrid() { return &Loaded()->sheets[0]->grid; }
    // Appends an entry to workbook 0's first sheet.
    ValidationEntry* AddEntry(std::vector<CellRange> ranges)
    {
        GridBody* grid = &Saved()->sheets[0]->grid;
        // Growing the array may move it, so a pointer from an earlier call is good only until the
        // next one. Finish filling an entry before adding another.
        EXPECT_EQ(1, ReallocOrComplain(&grid->validations,
                                       (size_t)(grid->validationCount + 1) * sizeof(ValidationEntry)));
        ValidationEntry* entry = &grid->validations[grid->validationCount++];
        // The grown memory isn't relied on to be zero. Clearing it makes each text pointer null,
        // which means no text, and each flag and the operator 0, so a test sets only what it
        // needs.
        memset(entry, 0, sizeof *entry);
        EXPECT_EQ(1, AllocOrComplain(&entry->ranges, ranges.size() * sizeof(CellRange)));
        memcpy(entry->ranges, ranges.data(), ranges.size() * sizeof(CellRange));
        entry->rangeCount = (int)ranges.size();
        return entry;
    }
    // A failed assertion here returns from this helper only; the test that called it goes on.
    static void SetText(WCHAR** slot, const wchar_t* text) { ASSERT_EQ(1, DupString(slot, text)); }
};

static std::wstring Text(const WCHAR* text)
{
    // The quotes keep an empty string ('') apart from a null one (none), so a load that turned one
    // into the other would show.
    return text ? L"'" + std::wstring(text) + L"'" : L"none";
}

static std::wstring DescribeEntry(const ValidationEntry& e)
{
    const ValidationRule& r = e.rule;
    // Puts each compared field on one line, so a single string comparison covers a whole entry.
    // The five digits run together are literalList, ignoreBlank, noDropDown, showInput and
    // showError.
    return std::to_wstring(r.type) + L" " + std::to_wstring(r.errorStyle) + L" " + std::to_wstring(r.literalList) +
           std::to_wstring(r.ignoreBlank) + std::to_wstring(r.noDropDown) + std::to_wstring(r.showInput) +
           std::to_wstring(r.showError) + L" op " + std::to_wstring(r.op) + L" " + Text(r.inputTitle) + L" " +
           Text(r.errorTitle) + L" " + Text(r.inputText) + L" " + Text(r.errorText) + L" " + Text(r.formula1) +
           L" " + Text(r.formula2) + L" " + DescribeRanges(e.rangeCount, e.ranges);
}

TEST_F(ValidationRecordTest, ListsBoundsAndFormulasRoundTrip)
{
    // Literal lists are typed with the separator in force, but the record holds a character 0 in
    // its place, so the expected bytes are the same whatever the separator is.
    std::wstring separator(1, FormulaListSeparator());
    // A CellRange gives first row, first column, last row, last column, all from 0, so {1, 1, 4,
    // 1} is B2:B5.
    ValidationEntry* list = AddEntry({{1, 1, 4, 1}, {0, 3, 0, 3}});     // B2:B5, D1
    list->rule.type = VTYPE_LIST;
    list->rule.literalList = 1;
    list->rule.ignoreBlank = 1;
    list->rule.showInput = 1;
    list->rule.showError = 1;
    SetText(&list->rule.inputTitle, L"Pick");
    SetText(&list->rule.formula1, (L"a" + separator + L"b" + separator + L"c").c_str());
    ValidationEntry* bounds = AddEntry({{2, 2, 3, 2}});                // C3:C4
    bounds->rule.type = VTYPE_WHOLE_NUMBER;
    bounds->rule.errorStyle = VES_WARNING;
    bounds->rule.op = VO_BETWEEN;
    bounds->rule.showError = 1;
    SetText(&bounds->rule.inputText, L"Enter a number");
    SetText(&bounds->rule.errorTitle, L"Oops");
    SetText(&bounds->rule.errorText, L"Out of range");
    SetText(&bounds->rule.formula1, L"1");
    SetText(&bounds->rule.formula2, L"10");
    ValidationEntry* custom = AddEntry({{4, 4, 4, 4}});                // E5
    custom->rule.type = VTYPE_CUSTOM;
    custom->rule.noDropDown = 1;
    SetText(&custom->rule.formula1, L"=A1>B1");
    ValidationEntry* source = AddEntry({{0, 5, 9, 5}});                // F1:F10
    source->rule.type = VTYPE_LIST;
    // A list makes no use of an operator, but the value must still survive the trip.
    source->rule.op = VO_LESS_OR_EQUAL;
    SetText(&source->rule.formula1, L"=$A$1:$A$3");
    GridBody* grid = &Saved()->sheets[0]->grid;
    grid->promptPosition = {30, 40};
    std::vector<std::wstring> described;
    for (int i = 0; i < grid->validationCount; i++) described.push_back(DescribeEntry(grid->validations[i]));
    ASSERT_EQ(1, SaveAndReload(FORMULA_BIFF8));
    std::vector<StreamRecord> records = SplitRecords(ReadWorkbookStream(file.handle));
    std::vector<StreamRecord> dval = RecordsWithId(records, BIFF_DVAL);
    ASSERT_EQ(1u, dval.size());
    // After the first word come the prompt position as two four-byte numbers (30 and 40), the list
    // arrow's object id, here -1 for none, and the count of DV records that follow, 4.
    std::vector<uint8_t> expectedDval = {4, 0, 30, 0, 0, 0, 40, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0};
    EXPECT_EQ(expectedDval, dval[0].body);
    std::vector<StreamRecord> dv = RecordsWithId(records, BIFF_DV);
    ASSERT_EQ(4u, dv.size());
    // The ranges at the end are ordered row, row, column, column, unlike CellRange: B2:B5 becomes
    // 1, 4, 1, 1. The formula length 8 is the token byte, a length byte, a zero byte and five
    // characters.
    std::vector<uint8_t> expectedList = {
        0x83, 0x01, 0x0C, 0x00,                 // list, literal, ignore blank, show input and error
        4, 0, 0, 'P', 'i', 'c', 'k',            // input title
        1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,     // no error title, input or error message
        8, 0, 0, 0, 0x17, 5, 0, 'a', 0, 'b', 0, 'c',   // a tStr, each separator a character 0
        0, 0, 0, 0,                             // no formula 2
        2, 0, 1, 0, 4, 0, 1, 0, 1, 0, 0, 0, 0, 0, 3, 0, 3, 0,
    };
    EXPECT_EQ(expectedList, dv[0].body);
    ASSERT_EQ(4, LoadedGrid()->validationCount);
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(described[i], DescribeEntry(LoadedGrid()->validations[i]));
    }
    EXPECT_EQ(30, LoadedGrid()->promptPosition.x);
    EXPECT_EQ(40, LoadedGrid()->promptPosition.y);
    EXPECT_EQ(-1, LoadedGrid()->listArrowObject);
    // Excel 95 files have no validation.
    ASSERT_EQ(1, SaveAndReload(FORMULA_BIFF5));
    EXPECT_EQ(0, LoadedGrid()->validationCount);
}

TEST_F(ValidationRecordTest, ManyRangesGoOnInContinueRecordsAndComeBack)
{
    std::vector<CellRange> ranges;
    // 1500 ranges of 8 bytes take 12000 bytes, more than the 8224 a BIFF8 record body can hold, so
    // the DV must spill over. Every other row is left out, so no two ranges touch, and the varying
    // first column would show up ranges that were shifted or lost.
    for (int i = 0; i < 1500; i++) ranges.push_back({(uint16_t)(2 * i), (uint8_t)(i % 5), (uint16_t)(2 * i), 7});
    ValidationEntry* entry = AddEntry(ranges);
    entry->rule.type = VTYPE_DECIMAL;
    entry->rule.op = VO_GREATER;
    SetText(&entry->rule.formula1, L"0.5");
    ASSERT_EQ(1, SaveAndReload(FORMULA_BIFF8));
    std::vector<StreamRecord> records = SplitRecords(ReadWorkbookStream(file.handle));
    // An index is needed rather than the filtered records, since the check is on the record right
    // after the DV. If there is no DV, the index ends at the size and the next assertion stops the
    // test.
    size_t dv = 0;
    while (dv < records.size() && records[dv].id != BIFF_DV) dv++;
    ASSERT_LT(dv + 1, records.size());
    EXPECT_EQ(BIFF_CONTINUE, records[dv + 1].id);
    ASSERT_EQ(1, LoadedGrid()->validationCount);
    EXPECT_EQ(DescribeEntry(*entry), DescribeEntry(LoadedGrid()->validations[0]));
}

TEST_F(ValidationRecordTest, TheListArrowIsTheObjectWithTheIdTheDrawingGaveIt)
{
    ValidationEntry* list = AddEntry({{1, 1, 1, 1}});
    list->rule.type = VTYPE_LIST;
    SetText(&list->rule.formula1, L"=$A$1:$A$3");
    // A button, an object of a type no file holds, and the arrow: the third
    // object is the second written.
    static const int32_t types[] = {OT_BUTTON, 99, OT_DROP_DOWN};
    for (int32_t type : types) {
        DrawingObject object = {};
        object.type = type;
        object.placement = type == OT_DROP_DOWN ? 1 : 2;
        object.topLeft = {1, 0, 1, 0};
        object.bottomRight = {2, 0, 2, 0};
        ASSERT_LE(0, AppendDrawingObject(0, &object, OBJECT_KEEP_RECT));
    }
    // This is an index from 0 among the three objects in memory. Type 99 isn't written, so the
    // arrow gets id 2 in the file and comes back at index 1.
    Saved()->sheets[0]->grid.listArrowObject = 2;
    ASSERT_EQ(1, SaveAndReload(FORMULA_BIFF8));
    std::vector<StreamRecord> dval = RecordsWithId(SplitRecords(ReadWorkbookStream(file.handle)), BIFF_DVAL);
    ASSERT_EQ(1u, dval.size());
    // Offset 10 lies past the two-byte first word and the two four-byte positions; this reads the
    // low half of the object id.
    EXPECT_EQ(2, BodyU16(dval[0].body, 10));
    ASSERT_EQ(2, LoadedGrid()->objectCount);
    EXPECT_EQ(1, LoadedGrid()->listArrowObject);
    EXPECT_EQ(OT_DROP_DOWN, LoadedGrid()->objects[1].type);
}

// A DV body: flags, the four strings (NULL: one character 0), the two
// formulas' token bytes, the range count and the ranges (row, row, column, column).
static std::vector<uint8_t> DvBody(uint32_t flags, std::vector<const char*> strings, std::vector<uint8_t> formula1,
                                   int rangeCount, std::vector<std::vector<uint16_t>> ranges)
{
    std::vector<uint8_t> body;
    AppendU32(body, flags);
    for (const char* text : strings) {
        if (!text) {
            // As four bytes this is 1, 0, 0, 0: a length of 1, an option byte of 0 and the single
            // character 0.
            AppendU32(body, 1);
            continue;
        }
        AppendU16(body, (uint16_t)strlen(text));
        body.push_back(0);
        body.insert(body.end(), text, text + strlen(text));
    }
    AppendU16(body, (uint16_t)formula1.size());
    // An unused word follows each formula length. The four zero bytes after the tokens are
    // likewise formula 2's length of 0 and its unused word.
    AppendU16(body, 0);
    body.insert(body.end(), formula1.begin(), formula1.end());
    AppendU32(body, 0);
    // The count is passed apart from the ranges so that a test can claim more than the body holds.
    AppendU16(body, (uint16_t)rangeCount);
    for (const auto& range : ranges) {
        for (uint16_t value : range) AppendU16(body, value);
    }
    return body;
}

TEST_F(ValidationRecordTest, RecordsTooShortForTheirCountsAndBadRangesArePassedOver)
{
    file.Truncate(0);
    ASSERT_EQ(1, WriteXlsWorkbook(file.handle));
    std::vector<uint8_t> stream = ReadWorkbookStream(file.handle);
    // An integer token holding 5, which reads back as the formula text "5".
    static const std::vector<uint8_t> five = {tInt, 5, 0};
    std::vector<uint8_t> extra;
    // Cut off inside the prompt position; the DV records after it must still be read.
    AppendRecord(extra, BIFF_DVAL, {4, 0, 1, 0});
    // Kept: one good range of two and a string of one character 0, which is none.
    AppendRecord(extra, BIFF_DV, DvBody(1, {"T", NULL, NULL, NULL}, five, 2, {{3, 1, 0, 0}, {0, 1, 0, 0}}));
    // Passed over: a string, a formula and a range count longer than the record.
    std::vector<uint8_t> longString = DvBody(1, {"T", NULL, NULL, NULL}, five, 1, {{0, 0, 0, 0}});
    // Byte 4, just past the flags, is the low byte of the first string's length. The whole body is
    // only 41 bytes.
    longString[4] = 200;
    AppendRecord(extra, BIFF_DV, longString);
    std::vector<uint8_t> longFormula = DvBody(1, {NULL, NULL, NULL, NULL}, five, 1, {{0, 0, 0, 0}});
    // Four empty strings of 4 bytes each follow the flags, so offset 20 is the low byte of formula
    // 1's length.
    longFormula[4 + 16] = 100;
    AppendRecord(extra, BIFF_DV, longFormula);
    // Nine ranges would need 72 bytes, and only 8 are there.
    AppendRecord(extra, BIFF_DV, DvBody(1, {NULL, NULL, NULL, NULL}, five, 9, {{0, 0, 0, 0}}));
    // Passed over: no range in the sheet, and a record too short for its flags.
    AppendRecord(extra, BIFF_DV, DvBody(1, {NULL, NULL, NULL, NULL}, five, 2, {{0, 0, 5, 2}, {0, 0, 0, 300}}));
    AppendRecord(extra, BIFF_DV, {1, 0, 0});
    // Emptied first so that the check below sees only boxes raised by this load, which must
    // succeed without a word despite the bad records.
    ClearMessageBoxes();
    ASSERT_EQ(1, LoadStream(FORMULA_BIFF8, WithSheetRecords(stream, extra)));
    EXPECT_TRUE(RecordedMessageBoxes().empty());
    ASSERT_EQ(1, LoadedGrid()->validationCount);
    // Flags of 1 set the type and nothing else. The range with first row 3 and last row 1 was
    // dropped, leaving rows 0 to 1 of column 0, which is A1:A2.
    EXPECT_EQ(L"1 0 00000 op 0 'T' none none none '5' none A1:A2", DescribeEntry(LoadedGrid()->validations[0]));
}

}  // namespace
