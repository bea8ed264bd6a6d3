// The AutoFilter written and read back in BIFF8 and BIFF5 (Top 10, custom
// and blank criteria byte for byte); numbers, logicals and errors in DOPERs
// read as text conditions; hostile AUTOFILTER records and "_FilterDatabase" names.
#include "tests/files/workbook_file_test_support.h"
#include "tests/common/value_support.h"

namespace {

static const int Versions[] = {FORMULA_BIFF8, FORMULA_BIFF5};

class AutoFilterRecordTest : public WorkbookFileTest {
protected:
    GridBody* LoadedGrid() { return &Loaded()->sheets[0]->grid; }
    // Turns the AutoFilter of workbook 0's first sheet on over the range, every criterion reset.
    FilterCriterion* StartFilter(CellRange range)
    {
        GridBody* grid = &Saved()->sheets[0]->grid;
        int columns = range.lastColumn - range.firstColumn + 1;
        EXPECT_EQ(1, AllocZeroed(&grid->filterCriteria, (size_t)columns * sizeof(FilterCriterion)));
        for (int i = 0; i < columns; i++) ResetFilterCriterion(&grid->filterCriteria[i]);
        grid->filterFlags = 1;
        grid->filterRange = range;
        return grid->filterCriteria;
    }
    static void SetCondition(FilterCondition* condition, uint8_t type, uint8_t op, const wchar_t* text)
    {
        condition->type = type;
        condition->op = op;
        if (text) {
            ASSERT_EQ(1, DupString(&condition->text, text));
        }
    }
    // The bodies of the AUTOFILTER records of the last file written.
    std::vector<std::vector<uint8_t>> WrittenAutoFilters()
    {
        std::vector<std::vector<uint8_t>> bodies;
        for (const StreamRecord& record :
             RecordsWithId(SplitRecords(ReadWorkbookStream(file.handle)), BIFF_AUTOFILTER)) {
            bodies.push_back(record.body);
        }
        return bodies;
    }
};

static std::wstring DescribeCriterion(const FilterCriterion& c)
{
    std::wstring text = L"or " + std::to_wstring(c.joinWithOr) + L" top10 " + std::to_wstring(c.top10) + L" top " +
                        std::to_wstring(c.top) + L" percent " + std::to_wstring(c.percent) + L" count " +
                        std::to_wstring(c.count);
    for (const FilterCondition& condition : c.conditions) {
        text += L" [" + std::to_wstring(condition.type) + L" " + std::to_wstring(condition.op) + L" " +
                (condition.text ? L"'" + std::wstring(condition.text) + L"'" : L"none") + L"]";
    }
    return text;
}

TEST_F(AutoFilterRecordTest, TopTenCustomAndBlankCriteriaRoundTripByteForByte)
{
    FilterCriterion* criteria = StartFilter({1, 1, 9, 4});     // B2:E10
    criteria[0].top10 = 1;
    criteria[0].top = 0;
    criteria[0].percent = 1;
    criteria[0].count = 25;
    criteria[1].joinWithOr = 1;
    SetCondition(&criteria[1].conditions[0], 6, 4, L"5");
    SetCondition(&criteria[1].conditions[1], 6, 2, L"a*");
    SetCondition(&criteria[2].conditions[0], 12, 2, NULL);
    // The fourth column's criterion is not in use and gets no record.
    std::vector<std::wstring> described;
    for (int i = 0; i < 4; i++) described.push_back(DescribeCriterion(criteria[i]));
    static const std::vector<uint8_t> topTen = {
        0, 0, 0xD0, 0x0C,               // column 0; Top 10, bottom, percent, count 25
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // no conditions
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    };
    static const std::vector<uint8_t> blanks = {
        2, 0, 0x24, 0x05,               // column 2; condition 1 an equality, top, count 10
        12, 2, 0, 0, 0, 0, 0, 0, 0, 0,  // blank cells, no text
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    };
    for (int version : Versions) {
        SCOPED_TRACE(version);
        ASSERT_EQ(1, SaveAndReload(version));
        std::vector<uint8_t> custom = {
            1, 0, 0x29, 0x05,           // column 1; or, condition 2 an equality, top, count 10
            6, 4, 0, 0, 0, 0, 1, 0, 0, 0,   // > with a text of 1 character
            6, 2, 0, 0, 0, 0, 2, 0, 0, 0,   // = with a text of 2 characters
        };
        for (const char* text : {"5", "a*"}) {
            if (version == FORMULA_BIFF8) custom.push_back(0);     // 8-bit characters
            custom.insert(custom.end(), text, text + strlen(text));
        }
        std::vector<std::vector<uint8_t>> expected = {topTen, custom, blanks};
        EXPECT_EQ(expected, WrittenAutoFilters());
        std::vector<StreamRecord> records = SplitRecords(ReadWorkbookStream(file.handle));
        EXPECT_EQ(1u, RecordsWithId(records, BIFF_FILTERMODE).size());
        ASSERT_EQ(1u, RecordsWithId(records, BIFF_AUTOFILTERINFO).size());
        EXPECT_EQ(4, BodyU16(RecordsWithId(records, BIFF_AUTOFILTERINFO)[0].body, 0));
        GridBody* grid = LoadedGrid();
        EXPECT_EQ(1, grid->filterFlags & 1);
        EXPECT_EQ(L"B2:E10", DescribeRange(grid->filterRange));
        ASSERT_TRUE(grid->filterCriteria != NULL);
        for (int i = 0; i < 4; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(described[i], DescribeCriterion(grid->filterCriteria[i]));
        }
    }
}

static std::vector<uint8_t> AutoFilterBody(uint16_t column, uint16_t options, std::vector<uint8_t> doper1,
                                           std::vector<uint8_t> rest = {})
{
    std::vector<uint8_t> body;
    AppendU16(body, column);
    AppendU16(body, options);
    doper1.resize(10);
    body.insert(body.end(), doper1.begin(), doper1.end());
    body.insert(body.end(), 10, 0);
    body.insert(body.end(), rest.begin(), rest.end());
    return body;
}

TEST_F(AutoFilterRecordTest, ValuesReadAsTextConditionsAndHostileRecordsArePassedOver)
{
    StartFilter({0, 0, 4, 4});      // A1:E5
    file.Truncate(0);
    ASSERT_EQ(1, WriteXlsWorkbook(file.handle));
    std::vector<uint8_t> stream = ReadWorkbookStream(file.handle);
    std::vector<uint8_t> extra;
    // The RK number 5, and the IEEE number 2.5.
    AppendRecord(extra, BIFF_AUTOFILTER, AutoFilterBody(0, 0x0504, {2, 2, 5 * 4 + 2, 0, 0, 0}));
    std::vector<uint8_t> ieee = {4, 4};
    double number = 2.5;
    ieee.insert(ieee.end(), (uint8_t*)&number, (uint8_t*)&number + 8);
    AppendRecord(extra, BIFF_AUTOFILTER, AutoFilterBody(1, 0x0500, ieee));
    // A string longer than the record is no text.
    AppendRecord(extra, BIFF_AUTOFILTER, AutoFilterBody(2, 0x0504, {6, 2, 0, 0, 0, 0, 200}, {0, 'a', 'b'}));
    // A logical and an error.
    AppendRecord(extra, BIFF_AUTOFILTER, AutoFilterBody(3, 0x0504, {8, 2, 1, 0}));
    AppendRecord(extra, BIFF_AUTOFILTER, AutoFilterBody(4, 0x0504, {8, 5, 0x07, 1}));
    // A column past the range, and a record shorter than its fixed part.
    AppendRecord(extra, BIFF_AUTOFILTER, AutoFilterBody(5, 0x0504, {2, 2, 9 * 4 + 2}));
    std::vector<uint8_t> cut = AutoFilterBody(1, 0x10, {});
    cut.resize(20);
    AppendRecord(extra, BIFF_AUTOFILTER, cut);
    ClearMessageBoxes();
    ASSERT_EQ(1, LoadStream(FORMULA_BIFF8, WithSheetRecords(stream, extra)));
    EXPECT_TRUE(RecordedMessageBoxes().empty());
    GridBody* grid = LoadedGrid();
    ASSERT_TRUE(grid->filterCriteria != NULL);
    EXPECT_EQ(L"or 0 top10 0 top 0 percent 0 count 10 [6 2 '5'] [0 0 none]", DescribeCriterion(grid->filterCriteria[0]));
    EXPECT_EQ(L"or 0 top10 0 top 0 percent 0 count 10 [6 4 '2.5'] [0 0 none]",
              DescribeCriterion(grid->filterCriteria[1]));
    EXPECT_EQ(L"or 0 top10 0 top 0 percent 0 count 10 [6 2 none] [0 0 none]", DescribeCriterion(grid->filterCriteria[2]));
    EXPECT_EQ(L"or 0 top10 0 top 0 percent 0 count 10 [6 2 'TRUE'] [0 0 none]",
              DescribeCriterion(grid->filterCriteria[3]));
    EXPECT_EQ(L"or 0 top10 0 top 0 percent 0 count 10 [6 5 '#DIV/0!'] [0 0 none]",
              DescribeCriterion(grid->filterCriteria[4]));
    // Written back, the number is a string DOPER.
    OpenWorkbooks.current = OpenWorkbooks.count - 1;
    file.Truncate(0);
    ASSERT_EQ(1, WriteXlsWorkbook(file.handle));
    std::vector<std::vector<uint8_t>> written = WrittenAutoFilters();
    ASSERT_EQ(5u, written.size());
    std::vector<uint8_t> expected = AutoFilterBody(0, 0x0504, {6, 2, 0, 0, 0, 0, 1}, {0, '5'});
    EXPECT_EQ(expected, written[0]);
}

TEST_F(AutoFilterRecordTest, CriteriaCoverTheRangeWhateverTheCountAndBadNamesGiveNoRange)
{
    StartFilter({0, 0, 4, 3});      // A1:D5
    file.Truncate(0);
    ASSERT_EQ(1, WriteXlsWorkbook(file.handle));
    std::vector<uint8_t> stream = ReadWorkbookStream(file.handle);
    uint32_t nameBody = 0;
    for (const StreamRecord& record : SplitRecords(stream)) {
        if (record.id == BIFF_NAME) nameBody = record.offset + 4;
    }
    ASSERT_NE(0u, nameBody);
    // A second AUTOFILTERINFO of one column: the criteria still cover the four
    // columns of the range, and a criterion for the last one is kept.
    std::vector<uint8_t> extra;
    AppendRecord(extra, BIFF_AUTOFILTERINFO, {1, 0});
    AppendRecord(extra, BIFF_AUTOFILTER, AutoFilterBody(3, 0x0504, {2, 2, 7 * 4 + 2}));
    static const struct {
        const char* name;
        int at;             // byte of the NAME body changed; -1 none
        uint8_t value;
        const wchar_t* range;
        const wchar_t* lastCriterion;
    } cases[] = {
        // name                 at  value    range      last column's criterion
        {"whole area",          -1, 0,       L"A1:D5",  L"or 0 top10 0 top 0 percent 0 count 10 [6 2 '7'] [0 0 none]"},
        {"token cut short",     4,  7,       L"A1",     L"none"},
        {"a cell, not an area", 16, tRef3d,  L"A1",     L"none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> changed = stream;
        if (c.at >= 0) changed[nameBody + c.at] = c.value;
        ClearMessageBoxes();
        ASSERT_EQ(1, LoadStream(FORMULA_BIFF8, WithSheetRecords(changed, extra)));
        EXPECT_TRUE(RecordedMessageBoxes().empty());
        GridBody* grid = LoadedGrid();
        EXPECT_EQ(c.range, DescribeRange(grid->filterRange));
        ASSERT_TRUE(grid->filterCriteria != NULL);
        int columns = grid->filterRange.lastColumn - grid->filterRange.firstColumn + 1;
        EXPECT_EQ(c.lastCriterion, columns == 4 ? DescribeCriterion(grid->filterCriteria[3]) : L"none");
        StartOver();
    }
}

}  // namespace
