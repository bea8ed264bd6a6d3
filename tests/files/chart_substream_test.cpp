// Chart substreams: a chart sheet written and read back in both versions and
// both kinds of locale, the charts of workbooks made by other programs read
// and drawn, and damaged chart records read soundly.
#include "files/chart_substream.h"
#include "objects/charts.h"
#include "tests/common/cell_support.h"
#include "tests/common/drawing_support.h"
#include "tests/files/workbook_file_test_support.h"

#include <stdlib.h>
#include <string.h>

#include <functional>
#include <initializer_list>
#include <string>

namespace {

// Tests the chart substream reader and writer from three sides. ChartReaderTest feeds records
// assembled with Body and ChartRecords straight to ReadChartSubstream and looks at the ChartRecord
// it fills. ChartRoundTripTest builds a chart sheet in a workbook, saves it and either loads it
// again or inspects the records written. ChartFixtureTest loads workbooks from a shared folder,
// reads their chart substreams a second time on its own and draws them. The current workbook
// supplies fonts, palette and sheet names throughout, so which one is current matters to each
// step.
static const int Versions[] = {FORMULA_BIFF8, FORMULA_BIFF5};

// A record body built field by field, little-endian.
struct Body {
    std::vector<uint8_t> bytes;
    // The append methods return the body itself so that fields chain in file order. Values are cut
    // to the field's width, so 0xFFFF passed to U16 gives FF FF.
    Body& U8(int v)
    {
        bytes.push_back((uint8_t)v);
        return *this;
    }
    Body& U16(int v)
    {
        AppendU16(bytes, (uint16_t)v);
        return *this;
    }
    Body& U32(uint32_t v)
    {
        AppendU32(bytes, v);
        return *this;
    }
    Body& F64(double v)
    {
        // Copies the double as it lies in memory, which is the file's order on a little-endian
        // machine.
        uint8_t x[8];
        memcpy(x, &v, 8);
        bytes.insert(bytes.end(), x, x + 8);
        return *this;
    }
    Body& Zeros(int n)
    {
        bytes.insert(bytes.end(), (size_t)n, 0);
        return *this;
    }
    // An 8-bit BIFF8 string body: the flag byte, then the characters.
    Body& Chars(const char* text)
    {
        // The flag byte belongs to BIFF8 only; the BIFF5 labels further down are built with U8 and
        // have none. The character count is not written here either, so callers put it in front,
        // and may put a false one to make a string run past its record.
        bytes.push_back(0);
        for (const char* c = text; *c; c++) bytes.push_back((uint8_t)*c);
        return *this;
    }
};

// SERIESTEXT of an 8-bit text.
static Body SeriesText(const char* text)
{
    // The count is a single byte, so the text may have at most 255 characters. The chain returns a
    // reference to a temporary, and returning by value copies it before the temporary dies.
    return Body().U16(0).U8((int)strlen(text)).Chars(text);
}

// A cached value's cell header.
static Body CellAt(int row, int column)
{
    // In a chart's BIFF8 cache the row is the point's number and the column the series' number,
    // both from 0: CellAt(1, 0) is the second point of the first series.
    return Body().U16(row).U16(column).U16(0);
}

// A chart substream after its BOF, record by record.
struct ChartRecords {
    std::vector<uint8_t> stream;
    // The empty default body serves the records that are nothing but a header: BEGIN, END and EOF.
    ChartRecords& Add(uint16_t id, const Body& body = Body())
    {
        AppendRecord(stream, id, body.bytes);
        return *this;
    }
    ChartRecords& Begin() { return Add(CH_BEGIN); }
    ChartRecords& End() { return Add(CH_END); }
    // SERIES with the counts of its categories and values, and its BEGIN.
    ChartRecords& Series(int categories, int values)
    {
        // Bytes 4 and 6 of the body hold the two counts, which bound the cached values accepted
        // later. The block stays open for the records that belong to the series, so each call
        // needs its own End.
        return Add(CH_SERIES, Body().U16(1).U16(1).U16(categories).U16(values).U16(1).U16(0)).Begin();
    }
    // AI of constants for the values (link 1) or categories (link 2).
    ChartRecords& Constants(int link) { return Add(CH_AI, Body().U8(link).U8(1).Zeros(6)); }
    // A TEXT block of FONTX font, the text (when given) and an OBJECTLINK.
    ChartRecords& Text(int font, const char* text, int link, int series = 0)
    {
        Add(CH_TEXT, Body().Zeros(32)).Begin().Add(CH_FONTX, Body().U16(font));
        if (text) Add(CH_SERIESTEXT, SeriesText(text));
        // The OBJECTLINK says what the finished text is for: 1 makes it the chart's title and 4
        // the data labels of the numbered series. Coming last, it settles the use of a font and
        // text already read.
        return Add(CH_OBJECTLINK, Body().U16(link).U16(series).U16(0)).End();
    }
    ChartRecords& Eof() { return Add(BIFF_EOF); }
};

// Reads streams of chart records into a chart of its own.
class ChartReaderTest : public ModelTest {
protected:
    TempFile file;
    ChartRecord chart;

    void SetUp() override
    {
        ModelTest::SetUp();
        ASSERT_EQ(1, CreateWorkbook(L"Book1.xls"));
        // TearDown frees the chart whatever the test did, so it must be a valid empty one from the
        // start. Zeros come first, then the defaults of InitChartRecord over them.
        memset(&chart, 0, sizeof chart);
        InitChartRecord(&chart);
    }
    void TearDown() override
    {
        FreeChartRecord(&chart);
        ModelTest::TearDown();
    }
    // ReadChartSubstream's result on the records, into a fresh chart.
    int Read(const ChartRecords& records, int version = FORMULA_BIFF8)
    {
        // A test may read many streams in turn, and the chart owns its strings and series, so the
        // previous result is released before the record is wiped.
        FreeChartRecord(&chart);
        memset(&chart, 0, sizeof chart);
        InitChartRecord(&chart);
        // The container is a BIFF8 one even for BIFF5 records; only the version passed to
        // ReadChartSubstream decides how their bodies are understood.
        WriteStreamFile(file, FORMULA_BIFF8, records.stream);
        memset(&CompoundReader.fatCache, 0, sizeof CompoundReader.fatCache);
        memset(&BiffRecord, 0, sizeof BiffRecord);
        // Differs from the 0 and 1 that the tests expect of the reader, so a container that would
        // not open cannot pass for a refused chart.
        if (!OpenWorkbookStream(file.handle)) return -2;
        // Cuts off the container's padding. Without this a stream meant to end inside a block
        // would go on with zeros.
        CompoundReader.size = (uint32_t)records.stream.size();
        return ReadChartSubstream(version, &chart);
    }
    // Adds fonts until the workbook has `count`.
    void GrowFontTable(int count)
    {
        while (CurrentWorkbook()->fontCount < count) {
            // The height grows with the count so that each round asks for a new font. A font found
            // again would not raise fontCount, and the loop would never end.
            FindOrAddFont(L"Arial", 0, 200 + 20 * CurrentWorkbook()->fontCount, AUTOMATIC_FONT_COLOUR);
        }
    }
};

// The array constant of the items, joined as constant arrays join a row.
static std::wstring ArrayText(std::initializer_list<std::wstring> items)
{
    std::wstring text = L"={";
    for (const std::wstring& item : items) {
        // The opening "={" is two characters long, so a longer text means that an item is already
        // in and a separator is due. The separator is the locale's, which is why the expected
        // arrays are built here and not written out.
        if (text.size() > 2) text += FormulaColumnSeparator();
        text += item;
    }
    return text + L"}";
}

// Runs the reader's tests once for each test locale. Array constants are stored as formula text
// with the locale's separators, so a constant that reads well in one locale may fall apart in
// another.
class CachedChartValueTest : public ChartReaderTest, public ::testing::WithParamInterface<TestLocale> {
protected:
    void SetUp() override
    {
        ChartReaderTest::SetUp();
        SetTestLocale(GetParam());
    }
};

TEST_P(CachedChartValueTest, ConstantSeriesBecomeArrayConstantsThatEvaluateBack)
{
    ChartRecords records;
    records.Add(CH_CHART, Body().Zeros(16)).Begin();
    // Both AIs name constants, so categories and values alike must come from the cache. The next
    // series has constants for its values alone.
    records.Series(3, 3).Constants(1).Constants(2).End();
    records.Series(0, 4).Constants(1).End();
    // Values by reference: its cached values are not its data.
    records.Series(0, 2).End();
    records.End();
    // Before any SIINDEX a cached value belongs to nothing.
    records.Add(BIFF_NUMBER, CellAt(0, 0).F64(99));
    // SIINDEX switches the target of the cached cells that follow: 2 for the categories, 1 for the
    // values.
    records.Add(CH_SIINDEX, Body().U16(2));
    records.Add(BIFF_LABEL, CellAt(0, 0).U16(1).Chars("x"));
    // The text holds characters that serve as list and decimal separators. Inside the quotes they
    // must stay text in each locale and not split the array.
    records.Add(BIFF_LABEL, CellAt(1, 0).U16(7).Chars("a;b.c,d"));
    // The first byte is the value and the second tells an error from a logical: 1 with 0 is TRUE,
    // while 0x2A with 1 below is #N/A.
    records.Add(BIFF_BOOLERR, CellAt(2, 0).U8(1).U8(0));
    records.Add(CH_SIINDEX, Body().U16(1));
    records.Add(BIFF_NUMBER, CellAt(0, 0).F64(1));
    records.Add(BIFF_NUMBER, CellAt(0, 1).F64(-2.5));
    records.Add(BIFF_NUMBER, CellAt(0, 2).F64(7));
    records.Add(BIFF_NUMBER, CellAt(1, 0).F64(2.5));
    records.Add(BIFF_BOOLERR, CellAt(1, 1).U8(0x2A).U8(1));
    // A blank point gets no item. The second series has four points, but its array holds three
    // items and the 0.25 of point 3 moves up to the third place.
    records.Add(BIFF_BLANK, CellAt(2, 1));
    records.Add(BIFF_BOOLERR, CellAt(2, 0).U8(1).U8(0));
    records.Add(BIFF_NUMBER, CellAt(3, 1).F64(0.25));
    // Beyond the series' points, beyond the series, and a point given again.
    records.Add(BIFF_NUMBER, CellAt(3, 0).F64(5));
    // Column 3 would be a fourth series where there are three. The record after it is point 4 of a
    // series with four points, and the last repeats point 0 of the second series, whose -2.5 stays
    // because the first value given wins.
    records.Add(BIFF_NUMBER, CellAt(0, 3).F64(5));
    records.Add(BIFF_NUMBER, CellAt(4, 1).F64(5));
    records.Add(BIFF_NUMBER, CellAt(0, 1).F64(5));
    records.Eof();
    ASSERT_EQ(1, Read(records));
    ASSERT_EQ(3, chart.seriesCount);
    // A bit for each part made from constants: 1 for the categories and 2 for the values, here
    // both. A series whose parts are all references has 0.
    EXPECT_EQ(3, chart.series[0].dataSource);
    EXPECT_EQ(ArrayText({L"\"x\"", L"\"a;b.c,d\"", L"TRUE"}), chart.series[0].categories);
    EXPECT_EQ(ArrayText({L"1", Localised(L"2.5"), L"TRUE"}), chart.series[0].values);
    EXPECT_EQ(ArrayText({Localised(L"-2.5"), L"#N/A", Localised(L"0.25")}), chart.series[1].values);
    EXPECT_EQ(NULL, chart.series[2].values);
    // The texts read back as the values they were made from.
    CellValue resolved[6];
    // Fills two entries per series, categories and then values, so series i is at 2 * i and 2 * i
    // + 1. Three series need six entries, and resolved[3] is the values of the second. The caller
    // frees them all.
    ResolveChartSeriesValues(&chart, resolved);
    ASSERT_EQ(VAL_ARRAY, resolved[1].type);
    ASSERT_EQ(3, resolved[1].array.rows * resolved[1].array.columns);
    EXPECT_EQ(1.0, resolved[1].array.items[0].number);
    EXPECT_EQ(2.5, resolved[1].array.items[1].number);
    EXPECT_EQ(1.0, resolved[1].array.items[2].number);      // TRUE counts 1
    ASSERT_EQ(VAL_ARRAY, resolved[0].type);
    ASSERT_EQ(3, resolved[0].array.rows * resolved[0].array.columns);
    EXPECT_EQ(VAL_TEXT, resolved[0].array.items[1].type);
    EXPECT_STREQ(L"a;b.c,d", resolved[0].array.items[1].text);
    ASSERT_EQ(VAL_ARRAY, resolved[3].type);
    EXPECT_EQ(-2.5, resolved[3].array.items[0].number);
    EXPECT_EQ(0.25, resolved[3].array.items[2].number);
    for (CellValue& value : resolved) FreeCellValue(&value);
}

INSTANTIATE_LOCALE_TESTS(CachedChartValueTest);

TEST_F(ChartReaderTest, Biff5CachedValuesRunPointByPointAndColoursMatchThePalette)
{
    const Workbook* book = CurrentWorkbook();
    int red = -1;
    for (int i = 63; i >= 8; i--) {
        // Counting down leaves the lowest matching entry in red when the colour occurs twice. It
        // stays -1 when there is no pure red, which the assertion below catches before the
        // comparisons.
        if (book->palette[i] == RGB(255, 0, 0)) red = i;
    }
    ASSERT_GE(red, 8);
    ChartRecords records;
    records.Add(CH_CHART, Body().Zeros(16)).Begin();
    records.Series(2, 2).Constants(1).Constants(2);
    // Point number 0xFFFF makes the format apply to the whole series instead of one point.
    records.Add(CH_DATAFORMAT, Body().U16(0xFFFF).U16(0).U16(0).U16(0)).Begin();
    records.Add(CH_LINEFORMAT, Body().U8(255).U8(0).U8(0).U8(0).U16(0).U16(0xFFFF).U16(0));
    // The colours in these bodies are RGB values without a palette index, so the reader has to
    // look them up. RGB 1, 2, 3 is expected to have no match and to become the automatic colour,
    // while pure red finds its entry.
    records.Add(CH_AREAFORMAT, Body().U8(1).U8(2).U8(3).U8(0).Zeros(8));
    records.Add(CH_MARKERFORMAT, Body().U32(RGB(255, 0, 0)).U32(RGB(1, 2, 3)).U16(4).U16(0));
    records.End().End();
    records.Series(1, 1).Constants(1).End();
    records.End();
    // Categories: point 0 of both series, point 1 of the first; then the values.
    records.Add(CH_CACHE_START, Body().Zeros(10));
    // The cells all say row 0, column 0, so their order alone tells whose they are. With two
    // points in the first series and one in the second, a and c go to the first and b to the
    // second, and in the same way 1 and 2 go to the first and 10 to the second.
    for (char label : {'a', 'b', 'c'}) records.Add(BIFF_LABEL, CellAt(0, 0).U16(1).U8(label));
    for (double x : {1.0, 10.0, 2.0}) records.Add(BIFF_NUMBER, CellAt(0, 0).F64(x));
    records.Eof();
    ASSERT_EQ(1, Read(records, FORMULA_BIFF5));
    ASSERT_EQ(2, chart.seriesCount);
    const ChartSeries* first = &chart.series[0];
    EXPECT_EQ(red, first->lineColour);
    EXPECT_EQ(CHART_AUTOMATIC_COLOUR, first->fillColour);
    EXPECT_EQ(red, first->markerBorderColour);
    EXPECT_EQ(CHART_AUTOMATIC_COLOUR, first->markerFillColour);
    EXPECT_EQ(4, first->markerType);
    EXPECT_EQ(0, first->linePattern);
    EXPECT_EQ(ArrayText({L"\"a\"", L"\"c\""}), first->categories);
    EXPECT_EQ(ArrayText({L"1", L"2"}), first->values);
    EXPECT_EQ(ArrayText({L"10"}), chart.series[1].values);
}

// One damaged or hostile chart: the records after the BOF, and what the
// chart holds afterwards.
struct HostileChart {
    const char* name;
    // Fills the stream, with BEGIN and END left unbalanced where that is the point of the row.
    std::function<void(ChartRecords&)> records;
    // 1 when the reader reached the substream's EOF, 0 when the stream ran out before it. Damaged
    // fields alone do not make it fail.
    int result;
    std::function<void(const ChartRecord&)> check;
};

TEST_F(ChartReaderTest, DamagedRecordsAreIgnoredOrMappedToDefaults)
{
    // Six fonts give the table entries 0 to 5. BIFF leaves out font number 4, so number 6 in a
    // record is entry 5, the last one, and the larger numbers used in the first row name nothing.
    GrowFontTable(6);
    static const HostileChart rows[] = {
        {"a font index beyond the table",
         [](ChartRecords& r) {
             // The map entry for font 200 is dropped, not clamped, so only the second FBI is
             // counted.
             r.Add(CH_FBI, Body().Zeros(6).U16(1).U16(200));
             r.Add(CH_FBI, Body().Zeros(6).U16(2).U16(6));
             r.Add(CH_CHART, Body().Zeros(16)).Begin();
             r.Add(CH_DEFAULTTEXT, Body().U16(3)).Text(6, NULL, 0);
             r.Add(CH_AXISPARENT, Body().Zeros(18)).Begin();
             // Font 900 does not exist, so the axis keeps font 0.
             r.Add(CH_AXIS, Body().U16(1).Zeros(16)).Begin().Add(CH_FONTX, Body().U16(900)).End();
             r.End().Text(300, "Title", 1).End().Eof();
         },
         1,
         [](const ChartRecord& c) {
             ASSERT_EQ(1, c.fontMapCount);
             EXPECT_EQ(5, c.fontMap[0].font);
             EXPECT_EQ(2, c.fontMap[0].scaleBasis);
             EXPECT_EQ(1, CurrentWorkbook()->fonts[5].reserved);
             EXPECT_EQ(5, c.defaultTextFonts[3]);
             EXPECT_EQ(0, c.valueAxis.labelFont);
             EXPECT_STREQ(L"Title", c.title);
             EXPECT_EQ(5, c.titleFont);     // the default text's, as FONTX named no font
         }},
        {"an OBJECTLINK series number beyond the series",
         [](ChartRecords& r) {
             r.Add(CH_CHART, Body().Zeros(16)).Begin().Series(0, 0).End();
             // Series 7 does not exist, so the first text must change nothing and above all not
             // write past the series array. The second names series 0 and sets its label font.
             r.Text(3, NULL, 4, 7).Text(2, NULL, 4, 0).End().Eof();
         },
         1,
         [](const ChartRecord& c) {
             ASSERT_EQ(1, c.seriesCount);
             EXPECT_EQ(2, c.series[0].labelFont);
         }},
        {"a SERPARENT beyond the count",
         [](ChartRecords& r) {
             r.Add(CH_CHART, Body().Zeros(16)).Begin();
             // Parents are numbered from 1, and 0 means none. Of three series, 5 is past the end
             // and the second names itself, so both become 0; the third keeps its parent 1.
             r.Series(0, 0).Add(CH_SERPARENT, Body().U16(5)).End();
             r.Series(0, 0).Add(CH_SERPARENT, Body().U16(2)).End();
             r.Series(0, 0).Add(CH_SERPARENT, Body().U16(1)).End();
             r.End().Eof();
         },
         1,
         [](const ChartRecord& c) {
             ASSERT_EQ(3, c.seriesCount);
             EXPECT_EQ(0, c.series[0].parentSeries);
             EXPECT_EQ(0, c.series[1].parentSeries);    // its own number
             EXPECT_EQ(1, c.series[2].parentSeries);
         }},
        {"a legend position outside 0 to 4",
         [](ChartRecords& r) {
             r.Add(CH_CHART, Body().Zeros(16)).Begin().Add(CH_AXISPARENT, Body().Zeros(18)).Begin();
             r.Add(CH_CHARTFORMAT, Body().Zeros(20)).Begin();
             // Position 7 falls back to 0, but the legend itself is kept, together with the font
             // of the TEXT block inside it.
             r.Add(CH_LEGEND, Body().Zeros(16).U8(7).U8(1).U16(0x1F)).Begin().Text(2, NULL, 0).End();
             r.End().End().End().Eof();
         },
         1,
         [](const ChartRecord& c) {
             EXPECT_EQ(1, c.legendShown);
             EXPECT_EQ(0, c.legendPosition);
             EXPECT_EQ(2, c.legendFont);
         }},
        {"records too short for their fields",
         [](ChartRecords& r) {
             r.Add(CH_CHART, Body().Zeros(16)).Begin();
             // The body ends after the first field, so both counts are taken as 0.
             r.Add(CH_SERIES, Body().U16(1)).Begin();
             // Claims 200 bytes of formula tokens where a single byte follows. The reference is
             // given up and the values stay NULL.
             r.Add(CH_AI, Body().U8(1).U8(2).U16(0).U16(0).U16(200).U8(0x3B));
             r.Add(CH_SERAUXTREND, Body().U8(3).U8(2));
             // Claims 40 characters where three are there. Unlike the formula, a short text is
             // kept as far as it goes.
             r.Add(CH_SERIESTEXT, Body().U16(0).U8(40).Chars("cut"));
             r.End();
             r.Add(CH_AXISPARENT, Body().Zeros(18)).Begin();
             // VALUERANGE has room for one of its numbers only, so the 5 is not taken over in part
             // and the axis keeps its defaults.
             r.Add(CH_AXIS, Body().U16(1).Zeros(16)).Begin().Add(CH_VALUERANGE, Body().F64(5)).Add(CH_TICK, Body().U8(0));
             r.End().End().End().Eof();
         },
         1,
         [](const ChartRecord& c) {
             ASSERT_EQ(1, c.seriesCount);
             EXPECT_EQ(0, c.series[0].valueCount);
             EXPECT_EQ(NULL, c.series[0].values);
             EXPECT_EQ(0, c.series[0].trendType);
             EXPECT_STREQ(L"cut", c.series[0].name);
             EXPECT_EQ(0x0Du, c.valueAxis.flags);
             EXPECT_EQ(0, c.valueAxis.maximum);
         }},
        {"blocks nested in blocks that are passed over",
         [](ChartRecords& r) {
             r.Add(CH_CHART, Body().Zeros(16)).Begin().Series(0, 0);
             // A block that is passed over must be skipped to its own END, so nested BEGINs have
             // to be counted. Stopping at the first END would take "inner" for the series' name.
             r.Add(0x1032, Body().U16(0).U16(3)).Begin();
             r.Add(0x1007, Body().Zeros(12)).Begin().End();
             r.Add(CH_SERIESTEXT, SeriesText("inner")).End();
             r.Add(CH_SERIESTEXT, SeriesText("name")).End();
             // The same one level further out: neither the legend nor the text "no", linked as a
             // title, may reach the chart.
             r.Add(0x1063, Body()).Begin().Add(CH_LEGEND, Body().Zeros(20)).Begin().Text(1, "no", 1).End().End();
             r.Add(CH_DEFAULTTEXT, Body().U16(9)).Text(2, NULL, 0);
             r.Text(3, "Title", 1).End().Eof();
         },
         1,
         [](const ChartRecord& c) {
             ASSERT_EQ(1, c.seriesCount);
             EXPECT_STREQ(L"name", c.series[0].name);
             EXPECT_STREQ(L"Title", c.title);
             EXPECT_EQ(3, c.titleFont);
             EXPECT_EQ(0, c.legendShown);
         }},
        {"a stream that ends inside a block",
         [](ChartRecords& r) { r.Add(CH_CHART, Body().Zeros(16)).Begin().Series(2, 2); },
         0,
         [](const ChartRecord& c) { EXPECT_EQ(1, c.seriesCount); }},
        {"an EOF inside a block",
         [](ChartRecords& r) { r.Add(CH_CHART, Body().Zeros(16)).Begin().Series(2, 2).Eof(); },
         1,
         [](const ChartRecord& c) { EXPECT_EQ(1, c.seriesCount); }},
        {"an END at the substream's level",
         [](ChartRecords& r) { r.End().Add(CH_CHART, Body().Zeros(16)).Begin().Series(1, 1).End().End().Eof(); },
         1,
         [](const ChartRecord& c) { EXPECT_EQ(1, c.seriesCount); }},
    };
    for (const HostileChart& row : rows) {
        SCOPED_TRACE(row.name);
        ChartRecords records;
        row.records(records);
        // Boxes from earlier rows would be counted again. Each row expects none: damage in a chart
        // is read without telling the user.
        ClearMessageBoxes();
        EXPECT_EQ(row.result, Read(records));
        EXPECT_EQ(0u, RecordedMessageBoxes().size());
        row.check(chart);
    }
}

TEST_F(ChartReaderTest, ChartTypesComeFromTheChartGroup)
{
    static const struct {
        const char* name;
        uint16_t id;
        std::vector<uint8_t> body;
        int type;
    } rows[] = {
        {"column", CH_BAR, {0, 0, 50, 0, 0, 0}, CHART_COLUMN},
        {"bar", CH_BAR, {0, 0, 50, 0, 1, 0}, CHART_BAR},
        {"pie", CH_PIE, {0, 0, 0, 0, 0, 0}, CHART_PIE},
        {"doughnut", CH_PIE, {0, 0, 50, 0, 0, 0}, CHART_DOUGHNUT},
        {"scatter", CH_SCATTER, {100, 0, 1, 0, 0, 0}, CHART_SCATTER},
        {"bubble", CH_SCATTER, {0, 0, 0, 0, 1, 0}, CHART_BUBBLE},
        {"radar area", CH_RADARAREA, {0, 0}, CHART_RADAR},
        {"area", CH_AREA, {1, 0}, CHART_AREA},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ChartRecords records;
        records.Add(CH_CHART, Body().Zeros(16)).Begin().Add(CH_AXISPARENT, Body().Zeros(18)).Begin();
        records.Add(CH_CHARTFORMAT, Body().Zeros(20)).Begin();
        Body body;
        body.bytes = row.body;
        // The type record lies inside CHART, AXISPARENT and CHARTFORMAT, so three ENDs close what
        // was opened.
        records.Add(row.id, body).End().End().End().Eof();
        ASSERT_EQ(1, Read(records));
        EXPECT_EQ(row.type, chart.type);
    }
}

// ---------------------------------------------------------------------------
// Written and read back
// ---------------------------------------------------------------------------

class ChartRoundTripTest : public WorkbookFileTest, public ::testing::WithParamInterface<TestLocale> {
protected:
    void SetUp() override
    {
        WorkbookFileTest::SetUp();
        SetTestLocale(GetParam());
    }
    // Makes sheet 0 "Data" with three quarters and a chart sheet after it; its chart.
    ChartRecord* MakeChartSheet()
    {
        // EnterCellText and InsertSheet work on the current workbook, which after an earlier load
        // would be the loaded one.
        OpenWorkbooks.current = 0;
        Workbook* book = CurrentWorkbook();
        wcscpy(book->sheets[0]->name, L"Data");
        // The texts land in rows 1 to 3, which makes them A2:B4. Row 0 stays empty, so a name
        // formula to B1 refers to a blank cell.
        static const wchar_t* const cells[][2] = {{L"Q1", L"12"}, {L"Q2", L"15"}, {L"Q3", L"11"}};
        for (int r = 0; r < 3; r++) {
            EXPECT_EQ(1, EnterCellText(0, r + 1, 0, cells[r][0]));
            EXPECT_EQ(1, EnterCellText(0, r + 1, 1, cells[r][1]));
        }
        EXPECT_EQ(1, InsertSheet(1, L"Chart", SK_CHART, SHEET_NO_UNDO));
        return &book->sheets[1]->chart;
    }
    static void AddSeries(ChartRecord* chart, const wchar_t* name, const std::wstring& values, const wchar_t* categories)
    {
        // The array may move when it grows, so a pointer to a series taken before this call must
        // not be used after it.
        ChartSeries* grown = chart->series;
        ASSERT_EQ(1, ReallocOrComplain(&grown, (size_t)(chart->seriesCount + 1) * sizeof(ChartSeries)));
        chart->series = grown;
        ChartSeries* series = &chart->series[chart->seriesCount++];
        // The grown memory holds garbage. Zeroing it first leaves the pointers not set here, such
        // as nameFormula, NULL for the writer and for the release of the chart.
        memset(series, 0, sizeof *series);
        ASSERT_EQ(1, DupString(&series->name, name));
        ASSERT_EQ(1, DupString(&series->values, values.c_str()));
        ASSERT_EQ(1, DupString(&series->categories, categories));
        series->lineColour = series->fillColour = CHART_AUTOMATIC_COLOUR;
        series->linePattern = 0;
        series->markerType = 2;
        series->markerBorderColour = series->markerFillColour = CHART_AUTOMATIC_COLOUR;
    }
};

TEST_P(ChartRoundTripTest, ColumnChartWithTwoSeriesReadsBackAsWritten)
{
    for (int version : Versions) {
        SCOPED_TRACE(version);
        StartOver();
        ChartRecord* chart = MakeChartSheet();
        int bigFont = FindOrAddFont(L"Arial", FONT_BOLD, 320, AUTOMATIC_FONT_COLOUR);
        // From entry 4 on, a font's number in the file is one higher than its place in the table,
        // as BIFF leaves out number 4. The title font has to be such an entry to check the shift
        // in both writing and reading.
        ASSERT_GE(bigFont, 4);
        chart->type = CHART_COLUMN;
        AddSeries(chart, L"Sales", L"=Data!$B$2:$B$4", L"=Data!$A$2:$A$4");
        // The series has a fixed name and a name formula at once, and both must survive the round
        // trip.
        ASSERT_EQ(1, DupString(&chart->series[0].nameFormula, L"=Data!$B$1"));
        std::wstring plan = ArrayText({L"10", Localised(L"20.5"), L"30"});
        AddSeries(chart, L"Plan", plan, NULL);
        chart->series[1].fillColour = 10;
        chart->series[1].labelFlags = 1;
        ASSERT_EQ(1, DupString(&chart->title, L"Quarterly"));
        chart->titleFont = (uint16_t)bigFont;
        ASSERT_EQ(1, DupString(&chart->categoryAxis.title, L"Quarter"));
        ASSERT_EQ(1, DupString(&chart->valueAxis.title, L"Amount"));
        chart->valueAxis.titleFont = 1;
        // Maximum and unit are fixed but the minimum is not, so after loading the minimum must
        // still be 0.
        chart->valueAxis.flags = AXIS_LINE | AXIS_GRIDLINES | AXIS_TICK_MARKS | AXIS_TICK_LABELS |
                                 AXIS_FIXED_MAXIMUM | AXIS_FIXED_UNIT;
        chart->valueAxis.maximum = 100;
        chart->valueAxis.majorUnit = 25;
        chart->categoryAxis.flags = AXIS_LINE | AXIS_TICK_LABELS;
        chart->legendShown = 1;
        chart->legendPosition = 3;
        chart->legendFont = 2;
        chart->defaultTextFonts[0] = 2;

        ASSERT_EQ(1, SaveAndReload(version));
        Workbook* loaded = Loaded();
        ASSERT_EQ(2, loaded->sheetCount);
        ASSERT_EQ(SK_CHART, loaded->sheets[1]->kind);
        // The chart that was saved stays open in the first workbook, so the loaded one can be
        // compared with it field by field.
        const ChartRecord* back = &loaded->sheets[1]->chart;
        EXPECT_EQ(CHART_COLUMN, back->type);
        ASSERT_EQ(2, back->seriesCount);
        EXPECT_STREQ(L"Sales", back->series[0].name);
        EXPECT_STREQ(L"=Data!$B$1", back->series[0].nameFormula);
        EXPECT_EQ(NULL, back->series[1].nameFormula);
        EXPECT_STREQ(L"=Data!$B$2:$B$4", back->series[0].values);
        EXPECT_STREQ(L"=Data!$A$2:$A$4", back->series[0].categories);
        EXPECT_EQ(0, back->series[0].dataSource);
        // The count is not set when the series is made; the three comes from the size of the range
        // B2:B4.
        EXPECT_EQ(3, back->series[0].valueCount);
        EXPECT_STREQ(L"Plan", back->series[1].name);
        EXPECT_EQ(plan, back->series[1].values);
        EXPECT_EQ(2, back->series[1].dataSource);
        EXPECT_EQ(NULL, back->series[1].categories);
        EXPECT_EQ(10, back->series[1].fillColour);
        EXPECT_EQ(1, back->series[1].labelFlags);
        EXPECT_EQ(0, back->series[1].linePattern);
        EXPECT_STREQ(L"Quarterly", back->title);
        EXPECT_EQ(bigFont, back->titleFont);
        EXPECT_STREQ(L"Quarter", back->categoryAxis.title);
        EXPECT_STREQ(L"Amount", back->valueAxis.title);
        EXPECT_EQ(1, back->valueAxis.titleFont);
        EXPECT_EQ(chart->valueAxis.flags, back->valueAxis.flags);
        EXPECT_EQ(100, back->valueAxis.maximum);
        EXPECT_EQ(25, back->valueAxis.majorUnit);
        EXPECT_EQ(0, back->valueAxis.minimum);
        EXPECT_EQ(chart->categoryAxis.flags, back->categoryAxis.flags);
        EXPECT_EQ(1, back->legendShown);
        EXPECT_EQ(3, back->legendPosition);
        EXPECT_EQ(2, back->legendFont);
    }
}

// The records of the first chart substream of a stream, BOF and EOF excluded.
static std::vector<StreamRecord> ChartSubstreamRecords(const std::vector<StreamRecord>& records)
{
    std::vector<StreamRecord> chart;
    size_t i = 0;
    while (i < records.size() && !(records[i].id == BIFF_BOF && BodyU16(records[i].body, 2) == SUBSTREAM_CHART)) i++;
    // The first step moves past the BOF. With no chart BOF in the stream the index is already at
    // the end, so the loop does not run and the result is empty.
    for (i++; i < records.size() && records[i].id != BIFF_EOF; i++) chart.push_back(records[i]);
    return chart;
}

TEST_P(ChartRoundTripTest, RecordsFollowTheChartsTypeAndVersion)
{
    static const struct {
        const char* name;
        int version;
        int type;
    } rows[] = {
        {"Excel 97 column", FORMULA_BIFF8, CHART_COLUMN},
        {"Excel 95 column", FORMULA_BIFF5, CHART_COLUMN},
        {"Excel 97 doughnut", FORMULA_BIFF8, CHART_DOUGHNUT},
        {"Excel 97 pie", FORMULA_BIFF8, CHART_PIE},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartOver();
        ChartRecord* chart = MakeChartSheet();
        chart->type = row.type;
        AddSeries(chart, L"A", L"=Data!$B$2:$B$4", NULL);
        AddSeries(chart, L"B", ArrayText({L"4", L"5"}), NULL);
        chart->valueAxis.flags |= AXIS_FIXED_MAXIMUM;
        chart->valueAxis.maximum = 10;
        Saved()->biffVersion = (uint8_t)row.version;
        // A row may write a shorter file than the row before, and the old tail must not stay
        // behind it.
        file.Truncate(0);
        ASSERT_EQ(1, WriteXlsWorkbook(file.handle));
        std::vector<StreamRecord> records = ChartSubstreamRecords(SplitRecords(ReadWorkbookStream(file.handle)));
        std::vector<StreamRecord> series = RecordsWithId(records, CH_SERIES);
        ASSERT_EQ(2u, series.size());
        // Bytes 6 and 7 are the count of values: three cells in B2:B4 and two items in the array
        // constant.
        EXPECT_EQ(3, BodyU16(series[0].body, 6));
        EXPECT_EQ(2, BodyU16(series[1].body, 6));
        // The values' AIs: the reference's tokens, and a text for the constants.
        std::vector<StreamRecord> links;
        for (const StreamRecord& record : RecordsWithId(records, CH_AI)) {
            if (record.body[0] == 1) links.push_back(record);
        }
        ASSERT_EQ(2u, links.size());
        EXPECT_EQ(2, links[0].body[1]);
        // The fixed part of an AI is 8 bytes, so a longer body means that the reference's tokens
        // follow.
        EXPECT_LT(8u, links[0].body.size());
        EXPECT_EQ(1, links[1].body[1]);
        // Cached values point by point: (0, 0), (0, 1), (1, 0), (1, 1), (2, 0);
        // Excel 95 numbers the values after the three rows of categories.
        std::vector<StreamRecord> numbers = RecordsWithId(records, BIFF_NUMBER);
        int first = row.version == FORMULA_BIFF8 ? 0 : 3;
        static const int order[][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}};
        ASSERT_EQ(10u, numbers.size());     // the numbered categories, then the values
        for (int j = 0; j < 5; j++) {
            EXPECT_EQ(order[j][0], BodyU16(numbers[j].body, 0));
            EXPECT_EQ(order[j][1], BodyU16(numbers[j].body, 2));
            // For Excel 95 the rows of the values run on from the longest series: with three
            // points they are 3, 3, 4, 4 and 5.
            EXPECT_EQ(order[j][0] + first, BodyU16(numbers[5 + j].body, 0));
            EXPECT_EQ(order[j][1], BodyU16(numbers[5 + j].body, 2));
        }
        std::vector<StreamRecord> axes = RecordsWithId(records, CH_AXIS);
        std::vector<StreamRecord> ranges = RecordsWithId(records, CH_VALUERANGE);
        if (row.type == CHART_PIE) {
            EXPECT_EQ(0u, axes.size());
        } else {
            ASSERT_EQ(2u, axes.size());
            ASSERT_EQ(1u, ranges.size());
            double maximum;
            // The maximum is the second of the five doubles, at byte 8; the flags follow them at
            // byte 40. A doughnut still has axis records, but the chart's fixed maximum of 10 does
            // not go into them.
            memcpy(&maximum, ranges[0].body.data() + 8, 8);
            EXPECT_EQ(row.type == CHART_DOUGHNUT ? 0.0 : 10.0, maximum);
            EXPECT_EQ(0x11D, BodyU16(ranges[0].body, 40));
        }
        // No titles: no TEXT block of a title (none links to the chart or an axis).
        for (const StreamRecord& link : RecordsWithId(records, CH_OBJECTLINK)) EXPECT_EQ(4, BodyU16(link.body, 0));
        // The two versions differ here. BIFF5 has an EXTERNSHEET within the chart for its
        // references and one start record for the whole cache, while BIFF8 has three SIINDEX
        // records and no EXTERNSHEET of its own.
        EXPECT_EQ(row.version == FORMULA_BIFF5, !RecordsWithId(records, BIFF_EXTERNSHEET).empty());
        EXPECT_EQ(row.version == FORMULA_BIFF5 ? 1u : 0u, RecordsWithId(records, CH_CACHE_START).size());
        EXPECT_EQ(row.version == FORMULA_BIFF8 ? 3u : 0u, RecordsWithId(records, CH_SIINDEX).size());
    }
}

TEST_P(ChartRoundTripTest, LongTitlesAndNamesAreCutWhenWritten)
{
    std::wstring longText(300, L'T');
    // Marks the last character that may stay, at index 254 of 255. A cut one character too early
    // or too late loses the mark or adds a T after it.
    longText[254] = L'e';
    for (int version : Versions) {
        SCOPED_TRACE(version);
        StartOver();
        ChartRecord* chart = MakeChartSheet();
        AddSeries(chart, longText.c_str(), L"=Data!$B$2:$B$4", NULL);
        ASSERT_EQ(1, DupString(&chart->title, longText.c_str()));
        ASSERT_EQ(1, DupString(&chart->valueAxis.title, longText.c_str()));
        chart->legendShown = 1;
        ASSERT_EQ(1, SaveAndReload(version));
        const ChartRecord* back = &Loaded()->sheets[1]->chart;
        std::wstring cut = longText.substr(0, 255);
        ASSERT_EQ(1, back->seriesCount);
        EXPECT_EQ(cut, back->series[0].name);
        EXPECT_EQ(cut, back->title);
        EXPECT_EQ(cut, back->valueAxis.title);
        // The records after the long texts must still be read in step; a wrong length byte in a
        // text would spoil this reference or the legend.
        EXPECT_STREQ(L"=Data!$B$2:$B$4", back->series[0].values);
        EXPECT_EQ(1, back->legendShown);
    }
}

TEST_P(ChartRoundTripTest, LoadRefusedForWantOfMemoryFreesWhatItRead)
{
    ChartRecord* chart = MakeChartSheet();
    AddSeries(chart, L"A", ArrayText({L"1", L"2", L"3"}), L"=Data!$A$2:$A$4");
    ASSERT_EQ(1, DupString(&chart->title, L"Title"));
    CurrentWorkbook()->biffVersion = FORMULA_BIFF8;
    file.Truncate(0);
    ASSERT_EQ(1, WriteXlsWorkbook(file.handle));
    LoadEachAllocationFailing(
        [&](AllocationFailureRun& run, int result) {
            // The load must succeed exactly when no allocation was made to fail. The chart is
            // looked at only then, since Loaded() needs a load that went through.
            EXPECT_EQ(!run.failed, result);
            if (result) {
                EXPECT_EQ(ArrayText({L"1", L"2", L"3"}), Loaded()->sheets[1]->chart.series[0].values);
            }
        },
        400);
}

INSTANTIATE_LOCALE_TESTS(ChartRoundTripTest);

// ---------------------------------------------------------------------------
// Charts made by other programs
// ---------------------------------------------------------------------------

// What a fixture's chart holds.
struct FixtureChart {
    int type;
    const wchar_t* title;
    // The number of entries is also the expected number of series.
    std::vector<const wchar_t*> values;     // of each series
    const wchar_t* categories;              // of the first series
};

class ChartFixtureTest : public WorkbookFileTest {
protected:
    // Owns the strings and series of its charts, although ChartRecord is copied bit by bit;
    // TearDown frees them once each.
    std::vector<ChartRecord> charts;
    int loaded = -1;    // the index of the loaded workbook

    void SetUp() override
    {
        WorkbookFileTest::SetUp();
        // Without the folder the tests are skipped and not failed. TearDown still runs after a
        // skip, which is harmless here because charts is empty.
        if (SharedFixturePath("").empty()) GTEST_SKIP() << "the shared fixtures folder is absent: " CELLVANE_SHARED_FIXTURES;
    }
    void TearDown() override
    {
        for (ChartRecord& chart : charts) FreeChartRecord(&chart);
        WorkbookFileTest::TearDown();
    }
    // Loads the fixture into a new workbook, then reads every chart substream
    // of its stream (embedded ones included) into `charts`, after the globals
    // of a scratch workbook so that references find their sheets' names. The
    // loaded workbook is current afterwards.
    void LoadWithCharts(const char* name)
    {
        // Also leaves the bytes in the test's file, which is read once more below. The index is
        // noted at once, because CreateWorkbook makes the scratch workbook current.
        ASSERT_EQ(1, LoadBytes(ReadWholeFile(SharedFixturePath(name))));
        loaded = OpenWorkbooks.current;
        ASSERT_EQ(1, CreateWorkbook(L"C:\\tests\\Scan.xls"));
        ASSERT_EQ(1, ReadGlobalsOfFile(file.handle, FORMULA_BIFF8));
        while (ReadBiffRecord() == BIFF_RECORD_READ) {
            // The version and the type of a substream take the first 4 bytes of its BOF, so a
            // shorter BOF cannot be told to be a chart and is passed over.
            if (BiffRecord.id != BIFF_BOF || RecordBytesLeft() < 4) continue;
            ReadRecordU16();
            if (ReadRecordU16() != SUBSTREAM_CHART) continue;
            ChartRecord chart;
            memset(&chart, 0, sizeof chart);
            InitChartRecord(&chart);
            // Reads up to the chart's EOF, so the loop goes on behind the chart. An embedded chart
            // lies within its sheet's records, which is why the whole stream is walked instead of
            // a list of sheets.
            EXPECT_EQ(1, ReadChartSubstream(FORMULA_BIFF8, &chart));
            // The copy takes over what the local record points to, so the local one must not be
            // freed. A chart that failed to read is pushed as well and is released with the
            // others.
            charts.push_back(chart);
        }
        FreeLoaderScratch();
        // Drawing and naming a series evaluate references in the current workbook, and the scratch
        // one has only the globals and no cells.
        OpenWorkbooks.current = loaded;
    }
    static void ExpectChart(const FixtureChart& expected, const ChartRecord* chart)
    {
        EXPECT_EQ(expected.type, chart->type);
        EXPECT_STREQ(expected.title, chart->title);
        // Fatal, because the loop below indexes the expected values by the chart's own series.
        ASSERT_EQ((int)expected.values.size(), chart->seriesCount);
        for (int i = 0; i < chart->seriesCount; i++) {
            SCOPED_TRACE(i);
            EXPECT_STREQ(expected.values[i], chart->series[i].values);
            EXPECT_EQ(0, chart->series[i].dataSource);
        }
        EXPECT_STREQ(expected.categories, chart->series[0].categories);
    }
    // Draws the chart on a white 400 x 300 canvas: the pixels of the palette
    // colour. The picture is saved as a bitmap at `picture` when one is given
    // (CELLVANE_CHART_PICTURE names one for the first fixture chart, to look at).
    static int CountDrawnPixels(ChartRecord* chart, int colour, const char* picture = NULL)
    {
        DibCanvas canvas(400, 300);
        RECT rect = {0, 0, 400, 300};
        DrawChart(canvas.dc, chart, &rect);
        if (picture) canvas.Save(picture);
        // Counts exact matches of the palette colour over the whole canvas. The tests compare the
        // count with rough bounds, so a small change in layout does not fail them.
        return canvas.Count(ChartColour(colour, 8), 0, 0, 400, 300);
    }
};

TEST_F(ChartFixtureTest, EmbeddedChartsReadAndDraw)
{
    LoadWithCharts("charts_embedded.xls");
    static const FixtureChart expected[] = {
        {CHART_COLUMN, L"ColumnChart", {L"=Charts!$B$2:$B$7", L"=Charts!$C$2:$C$7"}, L"=Charts!$A$2:$A$7"},
        {CHART_LINE, L"LineChart", {L"=Charts!$B$2:$B$7", L"=Charts!$C$2:$C$7"}, L"=Charts!$A$2:$A$7"},
        {CHART_PIE, L"PieChart", {L"=Charts!$B$2:$B$7"}, L"=Charts!$A$2:$A$7"},
    };
    ASSERT_EQ(3u, charts.size());
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        ExpectChart(expected[i], &charts[i]);
        EXPECT_EQ(6, charts[i].series[0].valueCount);
    }
    // The columns and the lines in the colours of their series; the pie's
    // series takes its whole-series fill, not the last slice's.
    EXPECT_EQ(0x38, charts[0].series[0].fillColour);
    EXPECT_EQ(0x35, charts[0].series[1].fillColour);
    EXPECT_EQ(0x38, charts[1].series[0].lineColour);
    EXPECT_EQ(0, charts[1].series[0].markerType);
    EXPECT_EQ(0x38, charts[2].series[0].fillColour);
    EXPECT_EQ(AXIS_LINE | AXIS_GRIDLINES | AXIS_TICK_MARKS | AXIS_TICK_LABELS, charts[0].valueAxis.flags);
    // The bound comes first, so this means more than 500 pixels. With the variable unset getenv
    // gives NULL and no picture is saved.
    EXPECT_LT(500, CountDrawnPixels(&charts[0], 0x38, getenv("CELLVANE_CHART_PICTURE")));
    EXPECT_LT(500, CountDrawnPixels(&charts[0], 0x35));
    EXPECT_LT(50, CountDrawnPixels(&charts[1], 0x38));
    // The pie's file varies the colours by point: its slices take the
    // automatic colours of their categories, not the series' one fill.
    EXPECT_EQ(1, charts[2].varyColours);
    // Here fewer than 500 pixels are expected, the reverse of the columns above. The six points
    // take entries 24 to 29 instead, and each slice must be clearly visible.
    EXPECT_GT(500, CountDrawnPixels(&charts[2], 0x38));
    for (int colour = 24; colour < 30; colour++) EXPECT_LT(500, CountDrawnPixels(&charts[2], colour)) << colour;
    // The series are named by the cells over their values, and follow them.
    EXPECT_STREQ(L"=Charts!$B$1", charts[0].series[0].nameFormula);
    EXPECT_STREQ(L"=Charts!$C$1", charts[0].series[1].nameFormula);
    EXPECT_STREQ(L"Sales", ChartSeriesName(&charts[0], 0));
    // Row 0, column 2 is C1 of the loaded workbook. The name must change at once, which shows that
    // it is taken from the cell and not from the text stored in the file.
    ASSERT_EQ(1, EnterCellText(0, 0, 2, L"Costs"));
    EXPECT_STREQ(L"Costs", ChartSeriesName(&charts[0], 1));
}

TEST_F(ChartFixtureTest, ChartSheetsReadIntoTheirSheets)
{
    LoadWithCharts("gn_chart_sheet.xls");
    Workbook* book = &OpenWorkbooks.books[loaded];
    ASSERT_EQ(3, book->sheetCount);
    ASSERT_EQ(SK_CHART, book->sheets[1]->kind);
    ASSERT_EQ(SK_CHART, book->sheets[2]->kind);
    static const FixtureChart line = {CHART_LINE, L"Line chart sheet", {L"=Data!$B$2:$B$5", L"=Data!$C$2:$C$5"},
                                      L"=Data!$A$2:$A$5"};
    static const FixtureChart pie = {CHART_PIE, L"Pie chart sheet", {L"=Data!$B$2:$B$5"}, L"=Data!$A$2:$A$5"};
    static const FixtureChart column = {CHART_COLUMN, L"Embedded column", {L"=Data!$B$2:$B$5", L"=Data!$C$2:$C$5"},
                                        L"=Data!$A$2:$A$5"};
    {
        SCOPED_TRACE("line chart sheet");
        ExpectChart(line, &book->sheets[1]->chart);
    }
    {
        SCOPED_TRACE("pie chart sheet");
        ExpectChart(pie, &book->sheets[2]->chart);
    }
    // The walk finds the embedded chart first and then the two chart sheets, which the loader has
    // also read into their own sheets. So the chart sheets are checked as loaded, and only the
    // embedded one through charts.
    ASSERT_EQ(3u, charts.size());
    {
        SCOPED_TRACE("embedded column chart");
        ExpectChart(column, &charts[0]);
    }
    // The line chart's file gives its series no line format: they have the
    // automatic line, not markers alone.
    for (int i = 0; i < 2; i++) EXPECT_EQ(0, book->sheets[1]->chart.series[i].linePattern) << i;
    // Its columns take the automatic fills, from palette entry 24 on.
    EXPECT_LT(500, CountDrawnPixels(&charts[0], 24));
    EXPECT_LT(500, CountDrawnPixels(&book->sheets[2]->chart, 24));
}

}  // namespace
