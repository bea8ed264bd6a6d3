// Conditional formats written and read back with their font, border and
// pattern blocks, byte for byte where the format fixes them; hostile CONDFMT
// and CF records.
#include "tests/files/workbook_file_test_support.h"
#include "tests/common/value_support.h"
#include "tests/common/cell_support.h"

namespace {

class ConditionalFormatRecordTest : public WorkbookFileTest {
protected:
    GridBody* LoadedGrid() { return &Loaded()->sheets[0]->grid; }
    // Appends a format with `count` zeroed conditions to workbook 0's first sheet.
    ConditionalFormat* AddFormat(std::vector<CellRange> ranges, int count)
    {
        GridBody* grid = &Saved()->sheets[0]->grid;
        EXPECT_EQ(1, ReallocOrComplain(&grid->conditionalFormats,
                                       (size_t)(grid->conditionalFormatCount + 1) * sizeof(ConditionalFormat)));
        ConditionalFormat* format = &grid->conditionalFormats[grid->conditionalFormatCount++];
        memset(format, 0, sizeof *format);
        EXPECT_EQ(1, AllocOrComplain(&format->ranges, ranges.size() * sizeof(CellRange)));
        memcpy(format->ranges, ranges.data(), ranges.size() * sizeof(CellRange));
        format->rangeCount = (int)ranges.size();
        EXPECT_EQ(1, AllocZeroed(&format->conditions, (size_t)count * sizeof(FormatCondition)));
        format->conditionCount = count;
        return format;
    }
    static void SetText(WCHAR** slot, const wchar_t* text) { ASSERT_EQ(1, DupString(slot, text)); }
};

static std::wstring Override(const FontOverride& o)
{
    return std::to_wstring(o.set) + L"/" + std::to_wstring(o.value) + L" ";
}

static std::wstring DescribeCondition(const FormatCondition& c)
{
    std::wstring text = std::to_wstring(c.type) + L" " + std::to_wstring(c.op) + L" " +
                        (c.formula1 ? std::wstring(c.formula1) : L"none") + L" " +
                        (c.formula2 ? std::wstring(c.formula2) : L"none") + L" font " + std::to_wstring(c.fontFlag) +
                        L": " + Override(c.strikeOut) + Override(c.italic) + Override(c.bold) + Override(c.underline) +
                        Override(c.colour) + L"border " + std::to_wstring(c.borderFlag) + L": ";
    for (const BorderOverride& b : c.borders) {
        text += std::to_wstring(b.set) + L"/" + std::to_wstring(b.style) + L"/" + std::to_wstring(b.colour) + L" ";
    }
    return text + L"fill " + std::to_wstring(c.patternFlag) + L": " + Override(c.pattern) + Override(c.foreground) +
           Override(c.background);
}

static std::wstring DescribeFormat(const ConditionalFormat& f)
{
    std::wstring text = std::to_wstring(f.needsRecalc) + L" " + DescribeRanges(f.rangeCount, f.ranges);
    for (int i = 0; i < f.conditionCount; i++) text += L"\n" + DescribeCondition(f.conditions[i]);
    return text;
}

static std::vector<uint8_t> Bytes(const std::vector<uint8_t>& body, size_t at, size_t count)
{
    return std::vector<uint8_t>(body.begin() + at, body.begin() + at + count);
}

TEST_F(ConditionalFormatRecordTest, FontBorderAndPatternBlocksRoundTripByteForByte)
{
    ConditionalFormat* format = AddFormat({{0, 0, 1, 1}, {4, 3, 8, 3}}, 3);    // A1:B2, D5:D9
    format->needsRecalc = 1;
    FormatCondition* between = &format->conditions[0];
    between->type = 1;
    between->op = 1;
    SetText(&between->formula1, L"=1");
    SetText(&between->formula2, L"=10");
    between->fontFlag = 1;
    between->bold = {1, 1};
    between->italic = {1, 0};
    between->colour = {1, 10};
    FormatCondition* formula = &format->conditions[1];
    formula->type = 2;
    SetText(&formula->formula1, L"=A1>B1");
    formula->borderFlag = 1;
    formula->borders[EDGE_LEFT] = {1, 1, 8};
    formula->borders[EDGE_BOTTOM] = {1, 2, 12};
    FormatCondition* all = &format->conditions[2];
    all->type = 1;
    all->op = 5;
    SetText(&all->formula1, L"=5");
    all->fontFlag = 1;
    all->underline = {1, 1};
    all->colour = {0, -1};
    all->borderFlag = 1;
    all->borders[EDGE_TOP] = {1, 5, 3};
    all->patternFlag = 1;
    all->pattern = {1, 1};
    all->background = {1, 13};
    ConditionalFormat* plain = AddFormat({{0, 2, 0, 2}}, 1);              // C1
    plain->conditions[0].type = 1;
    plain->conditions[0].op = 3;
    SetText(&plain->conditions[0].formula1, L"=\"x\"");
    GridBody* grid = &Saved()->sheets[0]->grid;
    std::vector<std::wstring> described = {DescribeFormat(grid->conditionalFormats[0]),
                                           DescribeFormat(grid->conditionalFormats[1])};
    ASSERT_EQ(1, SaveAndReload(FORMULA_BIFF8));
    std::vector<StreamRecord> records = SplitRecords(ReadWorkbookStream(file.handle));
    std::vector<StreamRecord> condfmt = RecordsWithId(records, BIFF_CONDFMT);
    ASSERT_EQ(2u, condfmt.size());
    std::vector<uint8_t> head = {3, 0, 1, 0,
                                 0, 0, 8, 0, 0, 0, 3, 0,        // bounds A1:D9
                                 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 4, 0, 8, 0, 3, 0, 3, 0};
    EXPECT_EQ(head, condfmt[0].body);
    std::vector<StreamRecord> cf = RecordsWithId(records, BIFF_CF);
    ASSERT_EQ(4u, cf.size());
    // The font block alone, at 12.
    ASSERT_EQ(12u + 118 + BodyU16(cf[0].body, 2) + BodyU16(cf[0].body, 4), cf[0].body.size());
    EXPECT_EQ(std::vector<uint8_t>({1, 1}), Bytes(cf[0].body, 0, 2));
    EXPECT_EQ(std::vector<uint8_t>({0xFF, 0xFF, 0x3F, 0x04, 2, 0}), Bytes(cf[0].body, 6, 6));
    std::vector<uint8_t> font(118, 0);
    font[10] = font[18] = 0xE0;
    font[11] = font[19] = 0x3F;
    static const struct {
        int at;
        uint32_t value;
    } fontWords[] = {
        {64, 0xFFFFFFFF}, {68, 0}, {72, 700}, {76, 0}, {80, 10}, {84, 0}, {88, 0x98}, {92, 1}, {96, 1},
        {100, 0}, {104, 1}, {108, 0}, {112, 0x7FFFFFFF},
    };
    for (const auto& word : fontWords) {
        for (int b = 0; b < 4; b++) font[word.at + b] = (uint8_t)(word.value >> (8 * b));
    }
    font[116] = 1;
    EXPECT_EQ(font, Bytes(cf[0].body, 12, 118));
    // The border block alone, at 12.
    ASSERT_EQ(12u + 8 + BodyU16(cf[1].body, 2), cf[1].body.size());
    EXPECT_EQ(std::vector<uint8_t>({0xFF, 0xDB, 0x3F, 0x10, 2, 0}), Bytes(cf[1].body, 6, 6));
    EXPECT_EQ(std::vector<uint8_t>({0x01, 0x20, 0x08, 0x00, 0x00, 0x06, 0, 0}), Bytes(cf[1].body, 12, 8));
    // All three blocks: the border at 130, the pattern after it.
    ASSERT_EQ(12u + 118 + 8 + 4 + BodyU16(cf[2].body, 2), cf[2].body.size());
    EXPECT_EQ(std::vector<uint8_t>({0xFF, 0xEF, 0x3A, 0x34, 2, 0}), Bytes(cf[2].body, 6, 6));
    EXPECT_EQ(std::vector<uint8_t>({0x00, 0x05, 0x00, 0x00, 0x03, 0x00, 0, 0}), Bytes(cf[2].body, 130, 8));
    EXPECT_EQ(std::vector<uint8_t>({0x00, 0x04, 0x80, 0x46}), Bytes(cf[2].body, 138, 4));
    // No block: all flags zero.
    EXPECT_EQ(std::vector<uint8_t>({1, 3}), Bytes(cf[3].body, 0, 2));
    EXPECT_EQ(std::vector<uint8_t>(6, 0), Bytes(cf[3].body, 6, 6));
    ASSERT_EQ(2, LoadedGrid()->conditionalFormatCount);
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(described[i], DescribeFormat(LoadedGrid()->conditionalFormats[i]));
    }
    // Excel 95 files have no conditional formats.
    ASSERT_EQ(1, SaveAndReload(FORMULA_BIFF5));
    EXPECT_EQ(0, LoadedGrid()->conditionalFormatCount);
}

TEST_F(ConditionalFormatRecordTest, ManyRangesGoOnInContinueRecordsAndComeBack)
{
    std::vector<CellRange> ranges;
    for (int i = 0; i < 1500; i++) ranges.push_back({(uint16_t)(2 * i), (uint8_t)(i % 5), (uint16_t)(2 * i), 7});
    ConditionalFormat* format = AddFormat(ranges, 1);
    format->conditions[0].type = 2;
    SetText(&format->conditions[0].formula1, L"=A1>0");
    std::wstring described = DescribeFormat(*format);
    ASSERT_EQ(1, SaveAndReload(FORMULA_BIFF8));
    ASSERT_EQ(1, LoadedGrid()->conditionalFormatCount);
    EXPECT_EQ(described, DescribeFormat(LoadedGrid()->conditionalFormats[0]));
}

// A CONDFMT body: condition count, recalc flag, bounds, range count and ranges.
static std::vector<uint8_t> CondFmtBody(uint16_t conditions, int rangeCount,
                                        std::vector<std::vector<uint16_t>> ranges)
{
    std::vector<uint8_t> body;
    AppendU16(body, conditions);
    AppendU16(body, 0);
    for (uint16_t value : {0, 100, 0, 100}) AppendU16(body, value);
    AppendU16(body, (uint16_t)rangeCount);
    for (const auto& range : ranges) {
        for (uint16_t value : range) AppendU16(body, value);
    }
    return body;
}

// A CF body without blocks whose formula 1 is the whole number; `claimed` replaces its length when given.
static std::vector<uint8_t> CfBody(uint8_t number, int claimed = -1)
{
    std::vector<uint8_t> body = {1, 3};
    AppendU16(body, (uint16_t)(claimed >= 0 ? claimed : 3));
    AppendU16(body, 0);
    AppendU32(body, 0);
    AppendU16(body, 0);
    body.insert(body.end(), {tInt, number, 0});
    return body;
}

TEST_F(ConditionalFormatRecordTest, ConditionsBelongToTheCountOfTheirFormatAndBadRecordsArePassedOver)
{
    file.Truncate(0);
    ASSERT_EQ(1, WriteXlsWorkbook(file.handle));
    std::vector<uint8_t> stream = ReadWorkbookStream(file.handle);
    std::vector<uint8_t> extra;
    // A CF before any CONDFMT.
    AppendRecord(extra, BIFF_CF, CfBody(1));
    // A format without a range in the sheet, and its condition.
    AppendRecord(extra, BIFF_CONDFMT, CondFmtBody(1, 1, {{4, 2, 0, 0}}));
    AppendRecord(extra, BIFF_CF, CfBody(2));
    // A format claiming more ranges than it holds keeps those it holds; of its
    // conditions, one whose formula passes its record's end is passed over,
    // and one beyond its count is not its own.
    AppendRecord(extra, BIFF_CONDFMT, CondFmtBody(2, 50, {{0, 1, 2, 2}}));
    AppendRecord(extra, BIFF_CF, CfBody(3, 40));
    AppendRecord(extra, BIFF_CF, CfBody(4));
    AppendRecord(extra, BIFF_CF, CfBody(5));
    AppendRecord(extra, BIFF_CF, CfBody(6));
    // A border style and a fill pattern that the painters do not know are not set.
    AppendRecord(extra, BIFF_CONDFMT, CondFmtBody(1, 1, {{5, 5, 5, 5}}));
    std::vector<uint8_t> unknown = {2, 0, 0, 0, 0, 0};
    AppendU32(unknown, 0x303EF3FF);    // border and pattern blocks; left, right and the pattern set
    AppendU16(unknown, 2);
    unknown.insert(unknown.end(), {0xF1, 0, 0, 0, 0, 0, 0, 0});     // left thin, right style 15
    unknown.insert(unknown.end(), {0, 40 << 2, 0, 0});              // pattern 40
    AppendRecord(extra, BIFF_CF, unknown);
    // Records too short for their fixed parts.
    AppendRecord(extra, BIFF_CONDFMT, {1, 0, 0, 0});
    AppendRecord(extra, BIFF_CF, {1, 3, 0});
    ClearMessageBoxes();
    ASSERT_EQ(1, LoadStream(FORMULA_BIFF8, WithSheetRecords(stream, extra)));
    EXPECT_TRUE(RecordedMessageBoxes().empty());
    GridBody* grid = LoadedGrid();
    ASSERT_EQ(2, grid->conditionalFormatCount);
    const ConditionalFormat& format = grid->conditionalFormats[0];
    EXPECT_EQ(L"C1:C2", DescribeRanges(format.rangeCount, format.ranges));
    ASSERT_EQ(2, format.conditionCount);
    EXPECT_STREQ(L"=4", format.conditions[0].formula1);
    EXPECT_STREQ(L"=5", format.conditions[1].formula1);
    ASSERT_EQ(1, grid->conditionalFormats[1].conditionCount);
    EXPECT_EQ(L"2 0 none none font 0: 0/0 0/0 0/0 0/0 0/0 border 1: 1/1/0 0/15/0 0/0/0 0/0/0 "
              L"fill 1: 0/40 0/0 0/0 ",
              DescribeCondition(grid->conditionalFormats[1].conditions[0]));
}

// A CF formula is written for the top-left cell of its format's ranges: as
// such a file keeps it (tRef) or as offsets from that cell (tRefN), it reads
// into the model's text for A1, tests each cell of the range against that
// cell, and is written back for the top-left cell as a tRef.
TEST_F(ConditionalFormatRecordTest, FormulasAreWrittenForTheTopLeftCellOfTheRanges)
{
    file.Truncate(0);
    ASSERT_EQ(1, WriteXlsWorkbook(file.handle));
    std::vector<uint8_t> stream = ReadWorkbookStream(file.handle);
    // MOD(A2,2)=1 on A2:A10, A2 stored as the cell it names.
    std::vector<uint8_t> odd = {2, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                0x44, 1, 0, 0, 0xC0, tInt, 2, 0, 0x41, 39, 0, tInt, 1, 0, tEQ};
    // C3>0 on C3:C5, C3 stored as offsets from C3.
    std::vector<uint8_t> positive = {2, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x4C, 0, 0, 0, 0xC0, tInt, 0, 0, tGT};
    std::vector<uint8_t> extra;
    AppendRecord(extra, BIFF_CONDFMT, CondFmtBody(1, 1, {{1, 9, 0, 0}}));
    AppendRecord(extra, BIFF_CF, odd);
    AppendRecord(extra, BIFF_CONDFMT, CondFmtBody(1, 1, {{2, 4, 2, 2}}));
    AppendRecord(extra, BIFF_CF, positive);
    ASSERT_EQ(1, LoadStream(FORMULA_BIFF8, WithSheetRecords(stream, extra)));
    ASSERT_EQ(2, LoadedGrid()->conditionalFormatCount);
    EXPECT_STREQ(L"=MOD(A1,2)=1", LoadedGrid()->conditionalFormats[0].conditions[0].formula1);
    EXPECT_STREQ(L"=A1>0", LoadedGrid()->conditionalFormats[1].conditions[0].formula1);

    static const struct {
        const wchar_t* cell;
        const wchar_t* text;
        int highlighted;
    } cases[] = {
        {L"A2", L"1", 1}, {L"A3", L"2", 0}, {L"A4", L"49", 1}, {L"A5", L"4", 0},
        {L"A10", L"9", 1}, {L"C3", L"5", 1}, {L"C4", L"-5", 0}, {L"C5", L"0", 0},
    };
    for (const auto& c : cases) {
        CellRange at = R(c.cell);
        ASSERT_EQ(1, EnterCellText(0, at.firstRow, at.firstColumn, c.text));
    }
    CellValue any = {};
    any.type = VAL_NUMBER;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        CellRange at = R(c.cell);
        EXPECT_EQ(c.highlighted, FindFormatCondition(LoadedGrid(), at.firstRow, at.firstColumn, &any) != NULL);
    }

    file.Truncate(0);
    ASSERT_EQ(1, WriteXlsWorkbook(file.handle));
    std::vector<StreamRecord> cf = RecordsWithId(SplitRecords(ReadWorkbookStream(file.handle)), BIFF_CF);
    ASSERT_EQ(2u, cf.size());
    EXPECT_EQ(std::vector<uint8_t>({0x44, 1, 0, 0, 0xC0}), Bytes(cf[0].body, 12, 5));
    EXPECT_EQ(std::vector<uint8_t>({0x44, 2, 0, 2, 0xC0}), Bytes(cf[1].body, 12, 5));
    ASSERT_EQ(1, CreateWorkbook(L"C:\\tests\\Again.xls"));
    ASSERT_EQ(1, ReadXlsWorkbook(file.handle));
    EXPECT_STREQ(L"=MOD(A1,2)=1", LoadedGrid()->conditionalFormats[0].conditions[0].formula1);
    EXPECT_STREQ(L"=A1>0", LoadedGrid()->conditionalFormats[1].conditions[0].formula1);
}

}  // namespace
