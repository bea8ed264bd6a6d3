// The chart substream reader: ReadChartSubstream takes the records of one
// chart into a ChartRecord through tables of blocks, one per kind of BEGIN ...
// END block, and MatchPaletteColor turns the RGB values of Excel 95 charts
// into palette indexes. A block opens with the BEGIN after the record that
// names it; blocks that no table reads are passed over by counting their
// nesting, so that an END inside them never closes the block around them.
#include "files/chart_substream.h"
#include "files/files.h"
#include "workbook/workbook.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/values.h"
#include "workbook/formulas.h"

#include <string.h>
#include <wchar.h>

// How reading a block ended.
enum ChartBlockResult {
    CHART_OUT_OF_MEMORY = -1,   // after the box
    CHART_STREAM_CUT = 0,       // the stream ended before the EOF
    CHART_BLOCK_END = 1,        // at the block's END (or a handled record: read on)
    CHART_AT_EOF = 2,           // at the substream's EOF, inside the block or not
};

// The object a TEXT block's OBJECTLINK attaches the text to.
enum ChartTextLink { LINK_NONE = 0, LINK_CHART_TITLE = 1, LINK_VALUE_AXIS = 2, LINK_CATEGORY_AXIS = 3,
                     LINK_DATA_LABEL = 4 };
// The kinds of cached values, as indexes of a cache entry's arrays.
enum ChartCacheKind { CACHE_CATEGORIES = 0, CACHE_VALUES = 1, CACHE_NONE = 2 };

// What has been gathered of one series' cached values of one kind.
struct ChartCacheText {
    int32_t read;           // values appended; the first starts the text afresh
    int32_t nextPoint;      // the points before it have been given
    int32_t length;         // units of the text, closing brace included
    int32_t capacity;       // units of the text's block
};

// The state of one chart being read; one at a time.
struct ChartReadingRecord {
    int32_t version;
    ChartRecord* chart;
    int32_t series;         // the series whose blocks are being read; -1 before the first
    int32_t pointFormat;    // 1 while a DATAFORMAT block of one point of the series is read
    int32_t axis;           // 0 category axis, 1 value axis, -1 an axis the model has no place for
    int32_t lineTarget;     // 0 the axis line, 1 major gridlines
    // The TEXT block being read.
    uint16_t textFont;
    int32_t textLink;       // ChartTextLink from its OBJECTLINK
    uint16_t textSeries;    // the OBJECTLINK's series, for a data label
    WCHAR* text;            // owned: its SERIESTEXT
    int32_t defaultText;    // the default-text id the next TEXT block's font is for; -1 none
    // The cached values.
    int32_t cacheKind;      // ChartCacheKind being read
    int32_t cacheCount;     // entries of cache, one per series when the cache started
    ChartCacheText (*cache)[2];     // owned, by series and ChartCacheKind
    int32_t point, column;  // Excel 95: the point and series the next cached value belongs to
    int32_t mostPoints;     // Excel 95: the most points of the kind any series has
};
static ChartReadingRecord ChartReading;

// One record a block reads: its handler (NULL: passed over) and the block
// that a BEGIN right after it opens (NULL: passed over whole).
struct ChartBlockTable;
struct ChartBlockRow {
    uint16_t id;
    int (*read)();                  // a ChartBlockResult: CHART_BLOCK_END to read on
    const ChartBlockTable* block;
};
struct ChartBlockTable {
    const ChartBlockRow* rows;
    int32_t count;
    int (*finish)();                // at the block's END; NULL: nothing
};

int MatchPaletteColor(COLORREF colour)
{
    const Workbook* book = CurrentWorkbook();
    for (int i = 8; book && i < 64; i++) {
        if (book->palette[i] == colour) return i;
    }
    return CHART_AUTOMATIC_COLOUR;
}

// Moves the cursor to a body offset of the current record; past its end the
// reads that follow deliver zeros.
static void SeekChartRecord(int at)
{
    BiffRecord.position = 0;
    ReadRecordBytes(NULL, (uint32_t)at);
}

// The u16 and u8 at a body offset; 0 past the record.
static uint16_t BodyU16At(int at)
{
    SeekChartRecord(at);
    return ReadRecordU16();
}

static uint8_t BodyU8At(int at)
{
    SeekChartRecord(at);
    return ReadRecordU8();
}

// A colour of a formatting record: Excel 97 gives the palette index at
// `indexAt`, Excel 95 only the RGB value at `rgbAt`; automatic past the record.
static uint16_t ReadChartColour(int indexAt, int rgbAt)
{
    int overrun = BiffRecord.overrun;
    BiffRecord.overrun = 0;
    uint16_t colour;
    if (ChartReading.version == FORMULA_BIFF8) {
        colour = BodyU16At(indexAt);
    } else {
        uint8_t rgb[3];
        SeekChartRecord(rgbAt);
        ReadRecordBytes(rgb, 3);
        colour = (uint16_t)MatchPaletteColor(RGB(rgb[0], rgb[1], rgb[2]));
    }
    if (BiffRecord.overrun) colour = CHART_AUTOMATIC_COLOUR;
    BiffRecord.overrun |= overrun;
    return colour;
}

// A font index of a chart record: the file skips index 4. 1 with the
// workbook's index in *font; 0 for an index beyond the font table.
static int ReadChartFontIndex(uint16_t* font)
{
    if (RecordBytesLeft() < 2) return 0;
    int index = ReadRecordU16();
    if (index > 4) index--;
    const Workbook* book = CurrentWorkbook();
    if (index >= book->fontCount) return 0;
    *font = (uint16_t)index;
    return 1;
}

static ChartSeries* CurrentChartSeries()
{
    ChartRecord* chart = ChartReading.chart;
    return ChartReading.series >= 0 && ChartReading.series < chart->seriesCount ? &chart->series[ChartReading.series]
                                                                              : NULL;
}

// ---------------------------------------------------------------------------
// Passing over blocks
// ---------------------------------------------------------------------------

// Passes over the block whose BEGIN was just read, nested blocks included, to
// its END: a ChartBlockResult.
static int SkipToChartEnd()
{
    for (int depth = 1;;) {
        if (ReadBiffRecord() != BIFF_RECORD_READ) return CHART_STREAM_CUT;
        if (BiffRecord.id == BIFF_EOF) return CHART_AT_EOF;
        if (BiffRecord.id == CH_BEGIN) depth++;
        if (BiffRecord.id == CH_END && --depth == 0) return CHART_BLOCK_END;
    }
}

// Reads the records of a block after its BEGIN up to its END through the
// table: a ChartBlockResult.
static int ReadChartBlock(const ChartBlockTable* table)
{
    const ChartBlockRow* opener = NULL;     // the row of the record before, whose block a BEGIN opens
    for (;;) {
        if (ReadBiffRecord() != BIFF_RECORD_READ) return CHART_STREAM_CUT;
        uint16_t id = BiffRecord.id;
        if (id == BIFF_EOF) return CHART_AT_EOF;
        if (id == CH_END) return table->finish ? table->finish() : CHART_BLOCK_END;
        if (id == CH_BEGIN) {
            int result = opener && opener->block ? ReadChartBlock(opener->block) : SkipToChartEnd();
            if (result != CHART_BLOCK_END) return result;
            opener = NULL;
            continue;
        }
        opener = NULL;
        for (int i = 0; i < table->count; i++) {
            if (table->rows[i].id == id) opener = &table->rows[i];
        }
        if (!opener || !opener->read) continue;
        int result = opener->read();
        if (result != CHART_BLOCK_END) return result;
    }
}

// ---------------------------------------------------------------------------
// Texts and fonts
// ---------------------------------------------------------------------------

// FBI: one entry of the chart's font list; the workbook font becomes a chart
// font, which is never handed to a cell format.
static int ReadChartFontBasis()
{
    ChartRecord* chart = ChartReading.chart;
    ReadRecordBytes(NULL, 6);
    uint16_t basis = ReadRecordU16();
    uint16_t font;
    if (!ReadChartFontIndex(&font)) return CHART_BLOCK_END;
    ChartFontMap* grown = chart->fontMap;
    if (!ReallocOrComplain(&grown, (size_t)(chart->fontMapCount + 1) * sizeof(ChartFontMap))) {
        return CHART_OUT_OF_MEMORY;
    }
    chart->fontMap = grown;
    chart->fontMap[chart->fontMapCount].scaleBasis = basis;
    chart->fontMap[chart->fontMapCount].font = font;
    chart->fontMapCount++;
    CurrentWorkbook()->fonts[font].reserved = 1;
    return CHART_BLOCK_END;
}

// Sets default-text font n (0 is also the legend font).
static void SetDefaultTextFont(int n, uint16_t font)
{
    ChartRecord* chart = ChartReading.chart;
    if (n < 0 || n >= (int)(sizeof chart->defaultTextFonts / sizeof chart->defaultTextFonts[0])) return;
    chart->defaultTextFonts[n] = font;
    if (n == 0) chart->legendFont = font;
}

// A TEXT record starts a text: the font starts as default-text font 3.
static int StartChartText()
{
    FreeAndNull(&ChartReading.text);
    ChartReading.textFont = ChartReading.chart->defaultTextFonts[3];
    ChartReading.textLink = LINK_NONE;
    ChartReading.textSeries = 0;
    return CHART_BLOCK_END;
}

static int ReadTextFont()
{
    uint16_t font;
    if (ReadChartFontIndex(&font)) ChartReading.textFont = font;
    return CHART_BLOCK_END;
}

// SERIESTEXT: u16 0, u8 length, the string.
static int ReadSeriesText(WCHAR** out)
{
    ReadRecordU16();
    int length = ReadRecordU8();
    WCHAR* text;
    if (!ReadBiffStringAlloc(ChartReading.version, length, &text)) return CHART_OUT_OF_MEMORY;
    FreeAndNull(out);
    *out = text;
    return CHART_BLOCK_END;
}

static int ReadTextString() { return ReadSeriesText(&ChartReading.text); }

static int ReadTextLink()
{
    ChartReading.textLink = ReadRecordU16();
    ChartReading.textSeries = ReadRecordU16();
    return CHART_BLOCK_END;
}

// The end of a TEXT block: its text and font go where its OBJECTLINK says;
// a link that names no part of the chart (or no series) is ignored.
static int FinishChartText()
{
    ChartRecord* chart = ChartReading.chart;
    WCHAR** title = NULL;
    uint16_t* font = NULL;
    switch (ChartReading.textLink) {
    case LINK_CHART_TITLE:
        title = &chart->title;
        font = &chart->titleFont;
        break;
    case LINK_VALUE_AXIS:
        title = &chart->valueAxis.title;
        font = &chart->valueAxis.titleFont;
        break;
    case LINK_CATEGORY_AXIS:
        title = &chart->categoryAxis.title;
        font = &chart->categoryAxis.titleFont;
        break;
    case LINK_DATA_LABEL:
        if (ChartReading.textSeries < chart->seriesCount) {
            chart->series[ChartReading.textSeries].labelFont = ChartReading.textFont;
        }
        break;
    default: break;
    }
    if (font) *font = ChartReading.textFont;
    if (title && ChartReading.text) {
        FreeAndNull(title);
        *title = ChartReading.text;
        ChartReading.text = NULL;
    }
    FreeAndNull(&ChartReading.text);
    return CHART_BLOCK_END;
}

// The chart-level texts carry the chart title and the data labels; the
// texts inside the axis parent the axis titles.
static int FinishChartLevelText()
{
    if (ChartReading.textLink == LINK_VALUE_AXIS || ChartReading.textLink == LINK_CATEGORY_AXIS) {
        ChartReading.textLink = LINK_NONE;
    }
    return FinishChartText();
}

static int FinishAxisTitleText()
{
    if (ChartReading.textLink != LINK_VALUE_AXIS && ChartReading.textLink != LINK_CATEGORY_AXIS) {
        ChartReading.textLink = LINK_NONE;
    }
    return FinishChartText();
}

static int ReadDefaultTextId()
{
    ChartReading.defaultText = ReadRecordU16();
    return CHART_BLOCK_END;
}

// A TEXT of the chart body right after a DEFAULTTEXT gives that default-text
// font; any other carries the chart title or a data label.
static int FinishChartBodyText()
{
    if (ChartReading.defaultText < 0) return FinishChartLevelText();
    SetDefaultTextFont(ChartReading.defaultText, ChartReading.textFont);
    ChartReading.defaultText = -1;
    FreeAndNull(&ChartReading.text);
    return CHART_BLOCK_END;
}

// The legend's TEXT: its font is the legend font.
static int FinishLegendText()
{
    SetDefaultTextFont(0, ChartReading.textFont);
    FreeAndNull(&ChartReading.text);
    return CHART_BLOCK_END;
}

// ---------------------------------------------------------------------------
// Cached values
// ---------------------------------------------------------------------------

// The number of points series k has of the kind.
static int ChartCachePoints(int k, int kind)
{
    const ChartSeries* series = &ChartReading.chart->series[k];
    return kind == CACHE_CATEGORIES ? series->categoryCount : series->valueCount;
}

// Makes the kind the one being read, from its first point.
static void SetChartCacheKind(int kind)
{
    ChartReading.cacheKind = kind;
    ChartReading.point = ChartReading.column = 0;
    ChartReading.mostPoints = 0;
    for (int s = 0; kind != CACHE_NONE && s < ChartReading.cacheCount; s++) {
        int points = ChartCachePoints(s, kind);
        if (points > ChartReading.mostPoints) ChartReading.mostPoints = points;
    }
}

// Starts the cache of a kind: the table gets one entry per series.
static int StartChartCache(int kind)
{
    ChartRecord* chart = ChartReading.chart;
    if (ChartReading.cacheCount < chart->seriesCount) {
        ChartCacheText (*grown)[2] = ChartReading.cache;
        if (!ReallocOrComplain(&grown, (size_t)chart->seriesCount * sizeof *grown)) return CHART_OUT_OF_MEMORY;
        memset(grown + ChartReading.cacheCount, 0,
               (size_t)(chart->seriesCount - ChartReading.cacheCount) * sizeof *grown);
        ChartReading.cache = grown;
        ChartReading.cacheCount = chart->seriesCount;
    }
    SetChartCacheKind(kind);
    return CHART_BLOCK_END;
}

static int ReadSeriesIndex()
{
    if (ChartReading.version != FORMULA_BIFF8) return CHART_BLOCK_END;
    uint16_t kind = ReadRecordU16();
    return StartChartCache(kind == 1 ? CACHE_VALUES : kind == 2 ? CACHE_CATEGORIES : CACHE_NONE);
}

static int ReadBiff5CacheStart()
{
    return ChartReading.version == FORMULA_BIFF8 ? CHART_BLOCK_END : StartChartCache(CACHE_CATEGORIES);
}

// Excel 95 gives no series in its cached values: they run point by point
// over the series that have that point, the categories first. 1 with the
// series of the next value in *k; 0 when every point has been given.
static int NextBiff5CachePoint(int* k)
{
    for (;;) {
        for (; ChartReading.point < ChartReading.mostPoints; ChartReading.point++, ChartReading.column = 0) {
            for (; ChartReading.column < ChartReading.cacheCount; ChartReading.column++) {
                if (ChartCachePoints(ChartReading.column, ChartReading.cacheKind) > ChartReading.point) {
                    *k = ChartReading.column++;
                    return 1;
                }
            }
        }
        if (ChartReading.cacheKind != CACHE_CATEGORIES) return 0;
        SetChartCacheKind(CACHE_VALUES);
    }
}

// Appends the text of one cached value to the array constant of its series,
// "={" first; the closing brace goes on after each value.
static int AppendCachedText(WCHAR** text, ChartCacheText* entry, const WCHAR* value)
{
    int length = (int)wcslen(value);
    int held = entry->read == 0 ? 0 : entry->length - 1;     // without the closing brace
    int needed = held + (entry->read == 0 ? 2 : 1) + length + 2;
    if (entry->read == 0 || needed > entry->capacity) {
        int capacity = entry->read == 0 ? 64 : entry->capacity;
        while (capacity < needed) capacity *= 2;
        WCHAR* grown = entry->read == 0 ? NULL : *text;
        if (!ReallocOrComplain(&grown, (size_t)capacity * sizeof(WCHAR))) return CHART_OUT_OF_MEMORY;
        if (entry->read == 0) FreeAndNull(text);
        *text = grown;
        entry->capacity = capacity;
    }
    WCHAR* at = *text + held;
    if (entry->read == 0) {
        *at++ = L'=';
        *at++ = L'{';
    } else {
        // The values of a row are joined as constant arrays join them.
        *at++ = FormulaColumnSeparator();
    }
    memcpy(at, value, (size_t)length * sizeof(WCHAR));
    at[length] = L'}';
    at[length + 1] = 0;
    entry->length = (int)(at + length + 1 - *text);
    entry->read++;
    return CHART_BLOCK_END;
}

// The text of a cached LABEL as an array item, in double quotes.
static int QuoteCachedLabel(WCHAR** quoted)
{
    uint16_t count = ReadRecordU16();
    WCHAR* text;
    if (!ReadBiffStringAlloc(ChartReading.version, count, &text)) return 0;
    int length = (int)wcslen(text);
    if (!AllocOrComplain(quoted, (size_t)(length + 3) * sizeof(WCHAR))) {
        FreeAndNull(&text);
        return 0;
    }
    (*quoted)[0] = L'"';
    memcpy(*quoted + 1, text, (size_t)length * sizeof(WCHAR));
    (*quoted)[length + 1] = L'"';
    (*quoted)[length + 2] = 0;
    FreeAndNull(&text);
    return 1;
}

// BLANK, NUMBER, LABEL or BOOLERR of the cache: the value joins the series'
// categories or values when they are constants; any other is passed over.
static int ReadCachedValue()
{
    if (ChartReading.cacheKind == CACHE_NONE || RecordBytesLeft() < 6) return CHART_BLOCK_END;
    uint16_t row = ReadRecordU16();
    uint16_t column = ReadRecordU16();
    ReadRecordU16();
    int k = column, point = row;
    if (ChartReading.version != FORMULA_BIFF8) {
        if (!NextBiff5CachePoint(&k)) return CHART_BLOCK_END;
        point = ChartReading.point;
    }
    int kind = ChartReading.cacheKind;
    // Beyond the series or its points, or a point given before.
    if (k >= ChartReading.cacheCount || point >= ChartCachePoints(k, kind)) return CHART_BLOCK_END;
    ChartCacheText* entry = &ChartReading.cache[k][kind];
    if (point < entry->nextPoint) return CHART_BLOCK_END;
    entry->nextPoint = point + 1;
    ChartSeries* series = &ChartReading.chart->series[k];
    if (!(series->dataSource & (kind == CACHE_CATEGORIES ? 1 : 2))) return CHART_BLOCK_END;
    WCHAR** text = kind == CACHE_CATEGORIES ? &series->categories : &series->values;
    switch (BiffRecord.id) {
    case BIFF_NUMBER:
        return AppendCachedText(text, entry, NumberToText(ReadRecordDouble(), 15));
    case BIFF_LABEL: {
        WCHAR* quoted;
        if (!QuoteCachedLabel(&quoted)) return CHART_OUT_OF_MEMORY;
        int result = AppendCachedText(text, entry, quoted);
        FreeAndNull(&quoted);
        return result;
    }
    case BIFF_BOOLERR: {
        uint8_t value = ReadRecordU8();
        const WCHAR* item = ReadRecordU8() ? ErrorCodeText(TokenByteToErrorCode(value))
                                            : ValueTexts[value ? VALUE_TEXT_TRUE : VALUE_TEXT_FALSE];
        return AppendCachedText(text, entry, item);
    }
    default: return CHART_BLOCK_END;  // a BLANK adds nothing
    }
}

// SHEETLAYOUT: the tab colour of the sheet being read.
static int ReadChartSheetLayout()
{
    Sheet* sheet = ActiveSheet();
    if (sheet && RecordBytesLeft() >= 17) sheet->tabColour = BodyU8At(16);
    return CHART_BLOCK_END;
}

// ---------------------------------------------------------------------------
// Series
// ---------------------------------------------------------------------------

// SERIES: a new series with the counts of its categories and values.
static int ReadSeriesRecord()
{
    ChartRecord* chart = ChartReading.chart;
    ChartSeries* grown = chart->series;
    if (!ReallocOrComplain(&grown, (size_t)(chart->seriesCount + 1) * sizeof(ChartSeries))) {
        return CHART_OUT_OF_MEMORY;
    }
    chart->series = grown;
    ChartSeries* series = &chart->series[chart->seriesCount];
    memset(series, 0, sizeof *series);
    series->categoryCount = BodyU16At(4);
    series->valueCount = BodyU16At(6);
    series->lineColour = series->fillColour = CHART_AUTOMATIC_COLOUR;
    // Without a LINEFORMAT the series has the automatic line.
    series->linePattern = 0;
    series->markerType = 2;
    series->markerBorderColour = series->markerFillColour = CHART_AUTOMATIC_COLOUR;
    ChartReading.series = chart->seriesCount++;
    return CHART_BLOCK_END;
}

static int ReadSeriesName()
{
    ChartSeries* series = CurrentChartSeries();
    return series ? ReadSeriesText(&series->name) : CHART_BLOCK_END;
}

// SERPARENT: the 1-based series a trend line belongs to, one read before it.
static int ReadSeriesParent()
{
    ChartSeries* series = CurrentChartSeries();
    uint16_t parent = ReadRecordU16();
    if (series && !BiffRecord.overrun && parent >= 1 && parent <= ChartReading.series) series->parentSeries = parent;
    return CHART_BLOCK_END;
}

static int ReadSeriesTrend()
{
    ChartSeries* series = CurrentChartSeries();
    if (!series || RecordBytesLeft() < 28) return CHART_BLOCK_END;
    series->trendType = ReadRecordU8();
    series->trendOrder = ReadRecordU8();
    series->trendIntercept = ReadRecordDouble();
    series->trendShowEquation = ReadRecordU8();
    series->trendShowRSquared = ReadRecordU8();
    series->trendForecast = ReadRecordDouble();
    series->trendBackcast = ReadRecordDouble();
    return CHART_BLOCK_END;
}

// AI: where the name (link 0), the values (link 1) or the categories (link 2)
// come from: constants, or a reference whose tokens become the series' text.
static int ReadSeriesLink()
{
    ChartSeries* series = CurrentChartSeries();
    if (!series || RecordBytesLeft() < 8) return CHART_BLOCK_END;
    int link = ReadRecordU8();
    int type = ReadRecordU8();
    ReadRecordU16();
    ReadRecordU16();
    uint16_t length = ReadRecordU16();
    if (link > 2) return CHART_BLOCK_END;
    uint16_t bit = link == 1 ? 2 : link == 2 ? 1 : 0;
    if (type == 1) series->dataSource |= bit;
    if (type != 2 || length == 0 || length > RecordBytesLeft()) return CHART_BLOCK_END;
    const WCHAR* formula = FormulaFromTokens(BiffRecord.body + BiffRecord.position, length, RecordBytesLeft(), 0,
                                             0, ChartReading.version, TOKENS_FROM_FILE);
    WCHAR* copy;
    if (!DupString(&copy, formula)) return CHART_OUT_OF_MEMORY;
    WCHAR** text = link == 1 ? &series->values : link == 2 ? &series->categories : &series->nameFormula;
    FreeAndNull(text);
    *text = copy;
    return CHART_BLOCK_END;
}

// DATAFORMAT of a series: for all its points (0xFFFF) or for one, which the
// model has no place for.
static int ReadSeriesFormatTarget()
{
    ChartReading.pointFormat = BodyU16At(0) != 0xFFFF;
    return CHART_BLOCK_END;
}

// The series a formatting record of its DATAFORMAT block formats; NULL for
// the block of one point.
static ChartSeries* FormattedChartSeries()
{
    return ChartReading.pointFormat ? NULL : CurrentChartSeries();
}

static int ReadSeriesLine()
{
    ChartSeries* series = FormattedChartSeries();
    if (!series) return CHART_BLOCK_END;
    series->linePattern = BodyU16At(4);
    series->lineColour = ReadChartColour(10, 0);
    return CHART_BLOCK_END;
}

static int ReadSeriesMarker()
{
    ChartSeries* series = FormattedChartSeries();
    if (!series) return CHART_BLOCK_END;
    series->markerType = BodyU16At(8);
    uint8_t options = BodyU8At(10);
    series->markerBorderColour = options & 0x20 ? -1 : ReadChartColour(12, 0);
    series->markerFillColour = options & 0x10 ? -1 : ReadChartColour(14, 4);
    return CHART_BLOCK_END;
}

static int ReadSeriesArea()
{
    ChartSeries* series = FormattedChartSeries();
    if (series) series->fillColour = ReadChartColour(12, 0);
    return CHART_BLOCK_END;
}

static int ReadSeriesLabel()
{
    ChartSeries* series = FormattedChartSeries();
    if (series && RecordBytesLeft() >= 2) series->labelFlags = ReadRecordU16();
    return CHART_BLOCK_END;
}

// ATTACHEDLABEL of the chart group: the data labels of every series.
static int ReadGroupLabel()
{
    ChartRecord* chart = ChartReading.chart;
    if (RecordBytesLeft() < 2) return CHART_BLOCK_END;
    uint16_t flags = ReadRecordU16();
    for (int i = 0; i < chart->seriesCount; i++) chart->series[i].labelFlags = flags;
    return CHART_BLOCK_END;
}

// ---------------------------------------------------------------------------
// Chart group and axes
// ---------------------------------------------------------------------------

static void SetChartType(int type)
{
    ChartReading.chart->type = type;
}

static int ReadBarType()
{
    SetChartType(BodyU8At(4) & 1 ? CHART_BAR : CHART_COLUMN);
    return CHART_BLOCK_END;
}

static int ReadLineType()
{
    SetChartType(CHART_LINE);
    return CHART_BLOCK_END;
}

static int ReadPieType()
{
    SetChartType(BodyU16At(2) != 0 ? CHART_DOUGHNUT : CHART_PIE);
    return CHART_BLOCK_END;
}

static int ReadAreaType()
{
    SetChartType(CHART_AREA);
    return CHART_BLOCK_END;
}

static int ReadScatterType()
{
    int bubble = ChartReading.version == FORMULA_BIFF8 && (BodyU8At(4) & 1);
    SetChartType(bubble ? CHART_BUBBLE : CHART_SCATTER);
    return CHART_BLOCK_END;
}

static int ReadRadarType()
{
    SetChartType(CHART_RADAR);
    return CHART_BLOCK_END;
}

static int ReadSurfaceType()
{
    SetChartType(CHART_SURFACE);
    return CHART_BLOCK_END;
}

// CHARTFORMAT: the chart group's options; bit 0 varies the colours by point.
static int ReadChartGroupFormat()
{
    ChartReading.chart->varyColours = RecordBytesLeft() >= 18 && (BodyU16At(16) & 1);
    return CHART_BLOCK_END;
}

// LEGEND: shown, at the position the file gives; one the format does not
// know is the bottom.
static int ReadLegendRecord()
{
    ChartRecord* chart = ChartReading.chart;
    chart->legendShown = 1;
    int position = BodyU8At(16);
    chart->legendPosition = position <= 4 ? position : 0;
    return CHART_BLOCK_END;
}

// AXIS: the axis whose block follows; the series axis of 3-D charts has no
// place in the model.
static int ReadAxisRecord()
{
    uint16_t type = BodyU16At(0);
    ChartReading.axis = type <= 1 ? type : -1;
    ChartReading.lineTarget = type;
    return CHART_BLOCK_END;
}

static ChartAxis* CurrentChartAxis()
{
    ChartRecord* chart = ChartReading.chart;
    return ChartReading.axis == 0 ? &chart->categoryAxis : ChartReading.axis == 1 ? &chart->valueAxis : NULL;
}

static void SetAxisFlag(ChartAxis* axis, uint32_t flag, int on)
{
    if (on) axis->flags |= flag;
    else axis->flags &= ~flag;
}

static int ReadAxisLineTarget()
{
    ChartReading.lineTarget = BodyU16At(0);
    return CHART_BLOCK_END;
}

static int ReadAxisLine()
{
    ChartAxis* axis = CurrentChartAxis();
    if (!axis || ChartReading.lineTarget > 1) return CHART_BLOCK_END;
    SetAxisFlag(axis, ChartReading.lineTarget == 0 ? AXIS_LINE : AXIS_GRIDLINES, BodyU16At(4) != 5);
    return CHART_BLOCK_END;
}

static int ReadAxisTick()
{
    ChartAxis* axis = CurrentChartAxis();
    if (!axis || BiffRecord.length < 3) return CHART_BLOCK_END;
    SetAxisFlag(axis, AXIS_TICK_MARKS, BodyU8At(0) != 0);
    SetAxisFlag(axis, AXIS_TICK_LABELS, BodyU8At(2) != 0);
    return CHART_BLOCK_END;
}

static int ReadAxisRange()
{
    ChartAxis* axis = CurrentChartAxis();
    if (!axis || RecordBytesLeft() < 42) return CHART_BLOCK_END;
    double minimum = ReadRecordDouble();
    double maximum = ReadRecordDouble();
    double major = ReadRecordDouble();
    ReadRecordBytes(NULL, 16);
    uint16_t options = ReadRecordU16();
    SetAxisFlag(axis, AXIS_LOGARITHMIC, options & 0x20);
    SetAxisFlag(axis, AXIS_FIXED_MINIMUM, !(options & 0x01));
    SetAxisFlag(axis, AXIS_FIXED_MAXIMUM, !(options & 0x02));
    SetAxisFlag(axis, AXIS_FIXED_UNIT, !(options & 0x04));
    axis->minimum = options & 0x01 ? 0 : minimum;
    axis->maximum = options & 0x02 ? 0 : maximum;
    axis->majorUnit = options & 0x04 ? 0 : major;
    return CHART_BLOCK_END;
}

static int ReadAxisFont()
{
    ChartAxis* axis = CurrentChartAxis();
    uint16_t font;
    if (axis && ReadChartFontIndex(&font)) axis->labelFont = font;
    return CHART_BLOCK_END;
}

// ---------------------------------------------------------------------------
// The tables of blocks
// ---------------------------------------------------------------------------

#define CHART_BLOCK(rows, finish) {rows, (int32_t)(sizeof rows / sizeof rows[0]), finish}

static const ChartBlockRow TextRows[] = {
    // id                  read                      block
    {CH_FONTX,             ReadTextFont,             NULL},
    {CH_SERIESTEXT,        ReadTextString,           NULL},
    {CH_OBJECTLINK,        ReadTextLink,             NULL},
};
static const ChartBlockTable ChartBodyText = CHART_BLOCK(TextRows, FinishChartBodyText);
static const ChartBlockTable AxisTitleText = CHART_BLOCK(TextRows, FinishAxisTitleText);
static const ChartBlockTable LegendText = CHART_BLOCK(TextRows, FinishLegendText);

static const ChartBlockRow SeriesFormatRows[] = {
    // id                  read                      block
    {CH_LINEFORMAT,        ReadSeriesLine,           NULL},
    {CH_MARKERFORMAT,      ReadSeriesMarker,         NULL},
    {CH_AREAFORMAT,        ReadSeriesArea,           NULL},
    {CH_ATTACHEDLABEL,     ReadSeriesLabel,          NULL},
};
static const ChartBlockTable SeriesFormat = CHART_BLOCK(SeriesFormatRows, NULL);

static const ChartBlockRow SeriesRows[] = {
    // id                  read                      block
    {CH_DATAFORMAT,        ReadSeriesFormatTarget,   &SeriesFormat},
    {CH_SERIESTEXT,        ReadSeriesName,           NULL},
    {CH_SERPARENT,         ReadSeriesParent,         NULL},
    {CH_SERAUXTREND,       ReadSeriesTrend,          NULL},
    {CH_AI,                ReadSeriesLink,           NULL},
};
static const ChartBlockTable ChartSeriesBlock = CHART_BLOCK(SeriesRows, NULL);

static const ChartBlockRow GroupDataFormatRows[] = {
    // id                  read                      block
    {CH_ATTACHEDLABEL,     ReadGroupLabel,           NULL},
};
static const ChartBlockTable GroupDataFormat = CHART_BLOCK(GroupDataFormatRows, NULL);

static const ChartBlockRow LegendRows[] = {
    // id                  read                      block
    {CH_TEXT,              StartChartText,           &LegendText},
};
static const ChartBlockTable LegendBlock = CHART_BLOCK(LegendRows, NULL);

static const ChartBlockRow ChartGroupRows[] = {
    // id                  read                      block
    {CH_BAR,               ReadBarType,              NULL},
    {CH_LINE,              ReadLineType,             NULL},
    {CH_PIE,               ReadPieType,              NULL},
    {CH_AREA,              ReadAreaType,             NULL},
    {CH_SCATTER,           ReadScatterType,          NULL},
    {CH_RADAR,             ReadRadarType,            NULL},
    {CH_RADARAREA,         ReadRadarType,            NULL},
    {CH_SURFACE,           ReadSurfaceType,          NULL},
    {CH_DATAFORMAT,        NULL,                     &GroupDataFormat},
    {CH_LEGEND,            ReadLegendRecord,         &LegendBlock},
};
static const ChartBlockTable ChartGroup = CHART_BLOCK(ChartGroupRows, NULL);

static const ChartBlockRow AxisRows[] = {
    // id                  read                      block
    {CH_AXISLINEFORMAT,    ReadAxisLineTarget,       NULL},
    {CH_LINEFORMAT,        ReadAxisLine,             NULL},
    {CH_TICK,              ReadAxisTick,             NULL},
    {CH_VALUERANGE,        ReadAxisRange,            NULL},
    {CH_FONTX,             ReadAxisFont,             NULL},
};
static const ChartBlockTable AxisBlock = CHART_BLOCK(AxisRows, NULL);

static const ChartBlockRow AxisParentRows[] = {
    // id                  read                      block
    {CH_CHARTFORMAT,       ReadChartGroupFormat,     &ChartGroup},
    {CH_AXIS,              ReadAxisRecord,           &AxisBlock},
    {CH_TEXT,              StartChartText,           &AxisTitleText},
};
static const ChartBlockTable AxisParent = CHART_BLOCK(AxisParentRows, NULL);

// The cached values, at the substream's level or (as some writers put
// them) inside the CHART block.
#define CHART_CACHE_ROWS \
    {CH_SIINDEX,           ReadSeriesIndex,          NULL}, \
    {CH_CACHE_START,       ReadBiff5CacheStart,      NULL}, \
    {BIFF_BLANK,           ReadCachedValue,          NULL}, \
    {BIFF_NUMBER,          ReadCachedValue,          NULL}, \
    {BIFF_LABEL,           ReadCachedValue,          NULL}, \
    {BIFF_BOOLERR,         ReadCachedValue,          NULL}

static const ChartBlockRow ChartBodyRows[] = {
    // id                  read                      block
    {CH_SERIES,            ReadSeriesRecord,         &ChartSeriesBlock},
    {CH_DEFAULTTEXT,       ReadDefaultTextId,        NULL},
    {CH_TEXT,              StartChartText,           &ChartBodyText},
    {CH_AXISPARENT,        NULL,                     &AxisParent},
    CHART_CACHE_ROWS,
};
static const ChartBlockTable ChartBody = CHART_BLOCK(ChartBodyRows, NULL);

static const ChartBlockRow SubstreamRows[] = {
    // id                  read                      block
    {CH_CHART,             NULL,                     &ChartBody},
    {CH_FBI,               ReadChartFontBasis,       NULL},
    {BIFF_SHEETLAYOUT,     ReadChartSheetLayout,     NULL},
    CHART_CACHE_ROWS,
};
static const ChartBlockTable Substream = CHART_BLOCK(SubstreamRows, NULL);

// ---------------------------------------------------------------------------
// The substream
// ---------------------------------------------------------------------------

static void FreeChartReading()
{
    FreeAndNull(&ChartReading.text);
    FreeAndNull(&ChartReading.cache);
    memset(&ChartReading, 0, sizeof ChartReading);
}

int ReadChartSubstream(int version, ChartRecord* chart)
{
    FreeChartReading();
    ChartReading.version = version;
    ChartReading.chart = chart;
    ChartReading.series = -1;
    ChartReading.axis = -1;
    ChartReading.defaultText = -1;
    ChartReading.cacheKind = CACHE_NONE;
    int result;
    // An END at the substream's level closes nothing: reading goes on.
    do {
        result = ReadChartBlock(&Substream);
    } while (result == CHART_BLOCK_END);
    FreeChartReading();
    return result == CHART_AT_EOF ? 1 : result == CHART_OUT_OF_MEMORY ? -1 : 0;
}
