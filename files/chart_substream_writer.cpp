// The chart substream writer: WriteChartRecords writes one ChartRecord in its
// fixed order (page settings, fonts, the CHART block with its series, default
// texts, axes, chart group, legend and texts, then the cached values of the
// series as the cells hold them now); WriteChartSheetSubstream adds a chart
// sheet's window records and WriteChartCacheValue writes one cached value.
#include "files/chart_substream.h"
#include "files/files.h"
#include "workbook/workbook.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/values.h"
#include "workbook/services.h"

#include <string.h>

#include <initializer_list>


// The most points and series the cached values' u16 rows and columns can
// number (Excel 95 numbers the values after the categories).
enum { CHART_POINT_LIMIT = 65535, BIFF5_CHART_POINT_LIMIT = 32767, CHART_SERIES_LIMIT = 65535 };
// The chart's size that the CHART record gives, in twips (753.75 by 443.25 points).
enum { CHART_WIDTH_TWIPS = 15075, CHART_HEIGHT_TWIPS = 8865 };
// Texts whose count is a byte are cut to it.
enum { CHART_TEXT_LIMIT = 255 };

// Turns a chart held in memory into a flat run of BIFF records, nested by BEGIN and END pairs.
// WriteChartRecords first resolves the series' cells into an array of values, which both the
// SERIES counts and the cached values at the end read, so the two agree. The small writers below
// it each emit one record or block, and their call order is the file's order. They share this one
// buffer, so a record must be ended before another is started. The version argument picks between
// the longer Excel 97 records and the shorter Excel 95 ones.
static ContinuedRecordBuffer ChartOut;

// Copies the eight bytes as they lie in memory, which on Windows is the little-endian IEEE form
// the file uses.
static void AppendChartDouble(double value)
{
    AppendToRecord(&ChartOut, &value, 8);
}

// The count must lie between 0 and 32, the size of the static array; a longer run would read past
// its end. The longest run asked for here is 20.
static void AppendChartZeros(int count)
{
    static const uint8_t zeros[32] = {0};
    AppendToRecord(&ChartOut, zeros, (uint32_t)count);
}

// BEGIN opens the block that belongs to the record written just before it, so nothing may come
// between the two. Each call needs a matching WriteChartEnd, or all later records land at the
// wrong depth.
static void WriteChartBegin()
{
    WriteEmptyRecord(CH_BEGIN);
}

static void WriteChartEnd()
{
    WriteEmptyRecord(CH_END);
}

// FONTX: a workbook font index as the file numbers it (skipping 4).
static void WriteChartFont(uint16_t font)
{
    // Fonts 0 to 3 keep their number and later ones move up by one, so 3 stays 3 and 4 becomes 5.
    // WriteChartFontBases applies the same shift, and the two must stay in step.
    WriteRecordU16(CH_FONTX, (uint16_t)(font > 3 ? font + 1 : font));
}

// AI of a text: the link id, reference type 1, no tokens.
static void WriteTitleLinkAI(uint8_t link)
{
    StartRecord(&ChartOut, CH_AI);
    AppendRecordU8(&ChartOut, link);
    AppendRecordU8(&ChartOut, 1);
    // The six zero bytes end in the token length, so the length reads as 0 and the record is 8
    // bytes in all.
    AppendChartZeros(6);
    EndRecord(&ChartOut);
}

static void WriteChartPos(uint16_t mode, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    StartRecord(&ChartOut, CH_POS);
    AppendRecordU16(&ChartOut, mode);
    AppendRecordU16(&ChartOut, 2);
    // The coordinates are signed, and the cast keeps their bit pattern, so a negative one is
    // stored in two's complement.
    for (int32_t v : {x1, y1, x2, y2}) AppendRecordU32(&ChartOut, (uint32_t)v);
    EndRecord(&ChartOut);
}

static void WriteLineFormat(int version, COLORREF rgb, uint16_t pattern, uint16_t colour)
{
    StartRecord(&ChartOut, CH_LINEFORMAT);
    AppendRecordU32(&ChartOut, rgb);
    AppendRecordU16(&ChartOut, pattern);
    AppendRecordU16(&ChartOut, 0xFFFF);
    AppendRecordU16(&ChartOut, 0);
    // The colour index exists only in the Excel 97 record; Excel 95 has to make do with the RGB
    // above. An extra field there would give the record the wrong length.
    if (version == FORMULA_BIFF8) AppendRecordU16(&ChartOut, colour);
    EndRecord(&ChartOut);
}

static void WriteAreaFormat(int version, COLORREF foreground, uint16_t options, uint16_t foreIndex,
                            uint16_t backIndex)
{
    StartRecord(&ChartOut, CH_AREAFORMAT);
    AppendRecordU32(&ChartOut, foreground);
    // The background RGB is fixed at 0; only the foreground comes from the caller.
    AppendRecordU32(&ChartOut, 0);
    AppendRecordU16(&ChartOut, 1);
    AppendRecordU16(&ChartOut, options);
    if (version == FORMULA_BIFF8) {
        AppendRecordU16(&ChartOut, foreIndex);
        AppendRecordU16(&ChartOut, backIndex);
    }
    EndRecord(&ChartOut);
}

// SERIESTEXT, only for a text that is not empty; cut to what its byte count says.
static void WriteSeriesText(int version, const WCHAR* text)
{
    // Callers pass NULL or an empty text freely and rely on this to write no record at all.
    if (!text || !text[0]) return;
    // The form is static and refilled on each call, so it holds good only until the next text is
    // measured.
    static BiffStringForm form;
    MeasureBiffString(version, text, CHART_TEXT_LIMIT, &form);
    StartRecord(&ChartOut, CH_SERIESTEXT);
    AppendRecordU16(&ChartOut, 0);
    // The limit of 255 given to MeasureBiffString is what lets the count fit this byte. A text of
    // 300 characters is written as its first 255, with a count of 255.
    AppendRecordU8(&ChartOut, (uint8_t)form.count);
    AppendBiffString(&ChartOut, version, &form);
    EndRecord(&ChartOut);
}

// TEXT: centred, transparent, black, at x, y with size dx, dy; Excel 97 adds
// the colour index, the second options and the rotation.
struct ChartTextPlace {
    int32_t x, y, dx, dy;
    uint16_t options;
    // This field and the two after it reach the file for Excel 97 only; WriteLabelText leaves them
    // out for Excel 95.
    uint16_t colour;
    uint16_t options2;
    uint16_t rotation;
};

static void WriteLabelText(int version, const ChartTextPlace* place)
{
    StartRecord(&ChartOut, CH_TEXT);
    AppendRecordU8(&ChartOut, 2);
    AppendRecordU8(&ChartOut, 2);
    AppendRecordU16(&ChartOut, 1);
    AppendRecordU32(&ChartOut, 0);
    // Positions may be negative, as for the legend's and the data labels' texts, and go out as
    // their two's complement bits.
    for (int32_t v : {place->x, place->y, place->dx, place->dy}) AppendRecordU32(&ChartOut, (uint32_t)v);
    AppendRecordU16(&ChartOut, place->options);
    if (version == FORMULA_BIFF8) {
        AppendRecordU16(&ChartOut, place->colour);
        AppendRecordU16(&ChartOut, place->options2);
        AppendRecordU16(&ChartOut, place->rotation);
    }
    EndRecord(&ChartOut);
}

// Ties the TEXT block it stands in to its owner. The callers here use link 1 for the chart title,
// 2 for the value axis, 3 for the category axis and 4 for a series' data labels; series and point
// count only for the last.
static void WriteObjectLink(uint16_t link, uint16_t series, uint16_t point)
{
    StartRecord(&ChartOut, CH_OBJECTLINK);
    AppendRecordU16(&ChartOut, link);
    AppendRecordU16(&ChartOut, series);
    AppendRecordU16(&ChartOut, point);
    EndRecord(&ChartOut);
}

// A TEXT block: the TEXT, its position, font and link, the text itself and
// the object it belongs to (no OBJECTLINK for link 0).
static void WriteTextBlock(int version, const ChartTextPlace* place, int32_t dx, int32_t dy, uint16_t font,
                           const WCHAR* text, uint16_t link, uint16_t series, uint16_t point)
{
    // The TEXT must come right before BEGIN, since the block belongs to it. The dx and dy passed
    // to the position record are separate from those in the place, so changing one does not move
    // the other.
    WriteLabelText(version, place);
    WriteChartBegin();
    WriteChartPos(2, 0, 0, dx, dy);
    WriteChartFont(font);
    WriteTitleLinkAI(0);
    WriteSeriesText(version, text);
    // Default and legend texts pass link 0 and take their meaning from the record before the
    // block, such as DEFAULTTEXT or the legend's BEGIN.
    if (link) WriteObjectLink(link, series, point);
    WriteChartEnd();
}

// The RGB of a palette index of the current workbook; `automatic` for an
// automatic or unknown index.
static COLORREF ChartPaletteColour(int index, COLORREF automatic)
{
    const Workbook* book = CurrentWorkbook();
    // Only 0 to 63 index the palette. Both -1 and the larger automatic indexes fall outside and
    // give the caller's fallback, so the array is never read out of range.
    return index >= 0 && index < 64 ? book->palette[index] : automatic;
}

// ---------------------------------------------------------------------------
// Page, fonts and series
// ---------------------------------------------------------------------------

static void WriteChartSetup()
{
    WriteEmptyRecord(BIFF_HEADER);
    WriteEmptyRecord(BIFF_FOOTER);
    WriteRecordU16(BIFF_HCENTER, 0);
    WriteRecordU16(BIFF_VCENTER, 0);
    StartRecord(&ChartOut, BIFF_SETUP);
    // Eight 16-bit fields, two doubles and a last 16-bit field make the 34 bytes of SETUP; adding
    // or dropping a value here shifts the margins that follow.
    for (uint16_t v : {0, 255, 1, 1, 1, 6, 47650, 98}) AppendRecordU16(&ChartOut, v);
    AppendChartDouble(1.0);
    AppendChartDouble(1.0);
    AppendRecordU16(&ChartOut, 27630);
    EndRecord(&ChartOut);
    WriteRecordU16(CH_PRINTSIZE, 3);
}

// FBI per entry of the font list, its basis the chart's size in twips.
static void WriteChartFontBases(const ChartRecord* chart, const RECT* rect)
{
    const Workbook* book = CurrentWorkbook();
    // The default size matches the one in the CHART record, and stays when there is no rectangle
    // or it is empty or inverted.
    int width = CHART_WIDTH_TWIPS, height = CHART_HEIGHT_TWIPS;
    if (rect && rect->right > rect->left && rect->bottom > rect->top) {
        HDC screen = GetDC(NULL);
        // The pixel size is turned into twips, 1440 to the inch, by the screen's resolution. At 96
        // pixels to the inch a width of 1000 pixels gives 1000 * 1440 / 96 = 15000. Without a
        // screen context, or with a resolution of 0, 96 is assumed.
        int xInch = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
        int yInch = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
        if (screen) ReleaseDC(NULL, screen);
        width = MulDiv(rect->right - rect->left, 1440, xInch > 0 ? xInch : 96);
        height = MulDiv(rect->bottom - rect->top, 1440, yInch > 0 ? yInch : 96);
    }
    for (int i = 0; i < chart->fontMapCount; i++) {
        const ChartFontMap* entry = &chart->fontMap[i];
        StartRecord(&ChartOut, CH_FBI);
        // The fields are 16 bits wide, so larger sizes are held at 65535 instead of wrapping round
        // to a small one.
        AppendRecordU16(&ChartOut, (uint16_t)(width > 0xFFFF ? 0xFFFF : width));
        AppendRecordU16(&ChartOut, (uint16_t)(height > 0xFFFF ? 0xFFFF : height));
        // A font index past the end of the workbook's list gets a height of 200 and does not read
        // beyond the array.
        AppendRecordU16(&ChartOut, entry->font < book->fontCount ? book->fonts[entry->font].height : 200);
        AppendRecordU16(&ChartOut, entry->scaleBasis);
        AppendRecordU16(&ChartOut, (uint16_t)(entry->font > 3 ? entry->font + 1 : entry->font));
        EndRecord(&ChartOut);
    }
}

// The items of a resolved series value: rows x columns of an array, else 0.
static int CountChartItems(const CellValue* value)
{
    // A single value that is not an array counts as 0 items, so callers can index array.items for
    // any position below this count without checking the type again.
    return value->type == VAL_ARRAY && value->array.items ? value->array.rows * value->array.columns : 0;
}

// The SERIES type of resolved items: 1 when every one is a number or an
// error (or there are none), else 3 (text).
static uint16_t ChartItemsType(const CellValue* value)
{
    int n = CountChartItems(value);
    // One text, logical or blank item is enough to make the whole range text. With no items the
    // loop does not run and the answer is 1.
    for (int i = 0; i < n; i++) {
        int type = value->array.items[i].type;
        if (type != VAL_NUMBER && type != VAL_ERROR) return 3;
    }
    return 1;
}

// The AI of a series' values (link 1) or categories (link 2): the tokens of
// a reference, or a text link for constants, a trend line and a text that
// does not compile to a reference.
static void WriteSeriesLinkAI(int version, int sheet, uint8_t link, const WCHAR* text, int trend)
{
    // The compiled tokens stay in these static buffers only until the next call, so they must be
    // written out before another link is handled.
    static uint8_t tokens[FORMULA_TOKEN_CAPACITY], data[FORMULA_EXTRA_CAPACITY];
    uint16_t tokenLength = 0, dataLength = 0;
    // The tests run left to right, so a trend line or an empty text never reaches the compiler.
    // Compiling happens before any record is started, so a failure leaves no half-written AI
    // behind. Extra data beside the tokens also rules the text out as a plain reference.
    if (trend || !text || !text[0] ||
        !CompileFormula(sheet, text, version, CLASS_REFERENCE, TARGET_WORKBOOK, &tokenLength, tokens, &dataLength,
                        data, COMPILE_ABSOLUTE_REFS, COMPILE_CELL_FORMULA) ||
        tokenLength == 0 || dataLength != 0) {
        // Missing categories get reference type 0, not the text link's 1: the seven zeros cover
        // the type byte and the rest of the 8-byte record. A trend line's categories still take
        // the text link.
        if (link == 2 && !trend && (!text || !text[0])) {
            StartRecord(&ChartOut, CH_AI);
            AppendRecordU8(&ChartOut, link);
            AppendChartZeros(7);
            EndRecord(&ChartOut);
            return;
        }
        WriteTitleLinkAI(link);
        return;
    }
    StartRecord(&ChartOut, CH_AI);
    // Reference type 2 marks a link to cells. The token length must equal the bytes appended after
    // it, since a reader finds the end of the formula by it.
    AppendRecordU8(&ChartOut, link);
    AppendRecordU8(&ChartOut, 2);
    AppendChartZeros(4);
    AppendRecordU16(&ChartOut, tokenLength);
    AppendToRecord(&ChartOut, tokens, tokenLength);
    EndRecord(&ChartOut);
}

// The series' number among its kind: trend lines count those of the same
// parent before them, other series the other series before them.
static uint16_t SeriesNumberInKind(const ChartRecord* chart, int e)
{
    int n = 0;
    // Adds 1 for each earlier series with the same parent, where parent 0 means an ordinary
    // series. With parents 0, 0, 1, 0, 1 the series at index 3 gets number 2, and the one at index
    // 4 gets number 1.
    for (int i = 0; i < e; i++) n += chart->series[i].parentSeries == chart->series[e].parentSeries;
    return (uint16_t)n;
}

static void WriteSeriesFormat(int version, const ChartSeries* series, int e, uint16_t number)
{
    StartRecord(&ChartOut, CH_DATAFORMAT);
    // The 0xFFFF makes the format apply to the whole series and not to one point. Next come the
    // index among all series and the number within its kind, which differ once trend lines are
    // mixed in.
    for (uint16_t v : {(uint16_t)0xFFFF, (uint16_t)e, number, (uint16_t)0}) AppendRecordU16(&ChartOut, v);
    EndRecord(&ChartOut);
    WriteChartBegin();
    if (version == FORMULA_BIFF8) WriteRecordU16(CH_DATAFORMAT3D, 0);
    // An automatic line colour falls back to palette entry 8, and the index is still written as
    // given, so Excel 97 can tell that it was automatic.
    WriteLineFormat(version, ChartPaletteColour(series->lineColour, ChartPaletteColour(8, 0)), series->linePattern,
                    series->lineColour);
    // An automatic fill is written as white in the RGB field, while the index field keeps the
    // automatic value.
    WriteAreaFormat(version, ChartPaletteColour(series->fillColour, 0xFFFFFF), 1, series->fillColour,
                    CHART_AUTOMATIC_COLOUR);
    WriteRecordU16(CH_PIEFORMAT, 0);
    int border = series->markerBorderColour, fill = series->markerFillColour;
    StartRecord(&ChartOut, CH_MARKERFORMAT);
    AppendRecordU32(&ChartOut, ChartPaletteColour(border, 0));
    AppendRecordU32(&ChartOut, ChartPaletteColour(fill, 0));
    AppendRecordU16(&ChartOut, series->markerType);
    // Only -1 means automatic for markers, and each part has its own bit: both automatic gives
    // 0x30, an automatic border alone 0x20.
    AppendRecordU16(&ChartOut, (uint16_t)((border == -1 ? 0x20 : 0) | (fill == -1 ? 0x10 : 0)));
    if (version == FORMULA_BIFF8) {
        // The -1 used in memory is not written as an index; it is replaced by the automatic
        // colour's number.
        AppendRecordU16(&ChartOut, (uint16_t)(border == -1 ? CHART_AUTOMATIC_COLOUR : border));
        AppendRecordU16(&ChartOut, (uint16_t)(fill == -1 ? CHART_AUTOMATIC_COLOUR : fill));
        AppendRecordU32(&ChartOut, 100);
    }
    EndRecord(&ChartOut);
    if (series->labelFlags) WriteRecordU16(CH_ATTACHEDLABEL, series->labelFlags);
    WriteChartEnd();
}

// The item counts a series' SERIES gives; a trend line has no cached values.
static int SeriesItemCount(const ChartSeries* series, const CellValue* value, int limit)
{
    // A trend line gives 0 even when its resolved value holds items, which matches
    // WriteChartCacheKind skipping it.
    int n = series->parentSeries ? 0 : CountChartItems(value);
    return n < limit ? n : limit;
}

static void WriteChartSeries(int version, int sheet, const ChartRecord* chart, int e, const CellValue* resolved,
                             int limit)
{
    const ChartSeries* series = &chart->series[e];
    // Each series owns two neighbouring entries, categories first: series 3 uses entries 6 and 7.
    // WriteChartCacheKind counts on the same layout.
    const CellValue* categories = &resolved[2 * e];
    const CellValue* values = &resolved[2 * e + 1];
    int trend = series->parentSeries != 0;
    StartRecord(&ChartOut, CH_SERIES);
    // Both types come before both counts. The counts must describe what WriteChartCache later
    // writes, so they go through the same limit.
    AppendRecordU16(&ChartOut, ChartItemsType(categories));
    AppendRecordU16(&ChartOut, ChartItemsType(values));
    AppendRecordU16(&ChartOut, (uint16_t)SeriesItemCount(series, categories, limit));
    AppendRecordU16(&ChartOut, (uint16_t)SeriesItemCount(series, values, limit));
    AppendRecordU16(&ChartOut, 1);
    AppendRecordU16(&ChartOut, 0);
    EndRecord(&ChartOut);
    WriteChartBegin();
    // Link 0 is the name, and the SERIESTEXT after it holds the name's current text, so the two
    // must stay together. Links 1, 2 and, for Excel 97, 3 follow in rising order.
    WriteSeriesLinkAI(version, sheet, 0, series->nameFormula, trend);
    WriteSeriesText(version, series->name);
    WriteSeriesLinkAI(version, sheet, 1, series->values, trend);
    WriteSeriesLinkAI(version, sheet, 2, series->categories, trend);
    if (version == FORMULA_BIFF8) WriteTitleLinkAI(3);
    WriteSeriesFormat(version, series, e, SeriesNumberInKind(chart, e));
    if (trend) {
        // A trend line names its parent and gives its fit in place of SERTOCRT, which attaches an
        // ordinary series to chart group 0, the only group written.
        WriteRecordU16(CH_SERPARENT, series->parentSeries);
        StartRecord(&ChartOut, CH_SERAUXTREND);
        AppendRecordU8(&ChartOut, series->trendType);
        AppendRecordU8(&ChartOut, series->trendOrder);
        AppendChartDouble(series->trendIntercept);
        AppendRecordU8(&ChartOut, series->trendShowEquation);
        AppendRecordU8(&ChartOut, series->trendShowRSquared);
        AppendChartDouble(series->trendForecast);
        AppendChartDouble(series->trendBackcast);
        EndRecord(&ChartOut);
    } else {
        WriteRecordU16(CH_SERTOCRT, 0);
    }
    WriteChartEnd();
}

// ---------------------------------------------------------------------------
// Axes, chart group and texts
// ---------------------------------------------------------------------------

static int IsPieLike(const ChartRecord* chart)
{
    return chart->type == CHART_PIE || chart->type == CHART_DOUGHNUT;
}

// VALUERANGE: the fixed bounds and unit; the automatic ones 0.
static void WriteValueRange(const ChartRecord* chart, const ChartAxis* axis, int valueAxis)
{
    // A chart without series, or the value axis of a pie-like one, writes zeros for its bounds.
    // WriteChartRecords gives a plain pie no axes, so in practice the second case is the doughnut.
    int useFixed = chart->seriesCount > 0 && !(valueAxis && IsPieLike(chart));
    uint32_t flags = axis->flags;
    // The low bits say that a bound or unit is automatic, so a fixed one clears its bit. With both
    // minimum and maximum fixed 0x11F becomes 0x11C, and a logarithmic axis adds 0x20.
    uint16_t options = 0x11F;
    if (flags & AXIS_FIXED_MINIMUM) options &= ~0x01;
    if (flags & AXIS_FIXED_MAXIMUM) options &= ~0x02;
    if (flags & AXIS_FIXED_UNIT) options &= ~0x04;
    if (flags & AXIS_LOGARITHMIC) options |= 0x20;
    StartRecord(&ChartOut, CH_VALUERANGE);
    AppendChartDouble(useFixed && (flags & AXIS_FIXED_MINIMUM) ? axis->minimum : 0);
    AppendChartDouble(useFixed && (flags & AXIS_FIXED_MAXIMUM) ? axis->maximum : 0);
    AppendChartDouble(useFixed && (flags & AXIS_FIXED_UNIT) ? axis->majorUnit : 0);
    AppendChartDouble(0);
    AppendChartDouble(0);
    AppendRecordU16(&ChartOut, options);
    EndRecord(&ChartOut);
}

static void WriteChartTick(int version, const ChartAxis* axis)
{
    StartRecord(&ChartOut, CH_TICK);
    // Marks and labels are switched by separate flags, and the record is written even when both
    // are off, with 0 in each field.
    AppendRecordU8(&ChartOut, axis->flags & AXIS_TICK_MARKS ? 2 : 0);
    AppendRecordU8(&ChartOut, 0);
    AppendRecordU8(&ChartOut, axis->flags & AXIS_TICK_LABELS ? 3 : 0);
    AppendRecordU8(&ChartOut, 1);
    AppendChartZeros(20);
    AppendRecordU16(&ChartOut, 0x23);
    if (version == FORMULA_BIFF8) {
        AppendRecordU16(&ChartOut, CHART_AUTOMATIC_COLOUR);
        AppendRecordU16(&ChartOut, 0);
    }
    EndRecord(&ChartOut);
}

// The axis line when it is hidden, the gridlines when they are shown.
static void WriteAxisLines(int version, const ChartAxis* axis)
{
    // AXISLINEFORMAT says which part of the axis the next LINEFORMAT styles, 0 for the line itself
    // and 1 for the gridlines, so each pair must stay together. A visible axis line needs no
    // record.
    if (!(axis->flags & AXIS_LINE)) {
        WriteRecordU16(CH_AXISLINEFORMAT, 0);
        WriteLineFormat(version, 0, 5, CHART_AUTOMATIC_COLOUR);
    }
    if (axis->flags & AXIS_GRIDLINES) {
        WriteRecordU16(CH_AXISLINEFORMAT, 1);
        WriteLineFormat(version, 0, 0, CHART_AUTOMATIC_COLOUR);
    }
}

static void WriteChartAxis(int version, const ChartRecord* chart, int valueAxis)
{
    const ChartAxis* axis = valueAxis ? &chart->valueAxis : &chart->categoryAxis;
    StartRecord(&ChartOut, CH_AXIS);
    // 0 is the category axis and 1 the value axis, the same numbers the valueAxis argument takes.
    AppendRecordU16(&ChartOut, (uint16_t)valueAxis);
    AppendChartZeros(16);
    EndRecord(&ChartOut);
    WriteChartBegin();
    // A scatter chart measures numbers along both axes, so its category axis also takes a
    // VALUERANGE instead of the category records.
    if (valueAxis || chart->type == CHART_SCATTER) {
        WriteValueRange(chart, axis, valueAxis);
    } else {
        StartRecord(&ChartOut, CH_CATSERRANGE);
        for (int i = 0; i < 4; i++) AppendRecordU16(&ChartOut, 1);
        EndRecord(&ChartOut);
        if (version == FORMULA_BIFF8) {
            StartRecord(&ChartOut, CH_AXCEXT);
            for (uint16_t v : {0, 0, 1, 0, 1}) AppendRecordU16(&ChartOut, v);
            AppendChartZeros(6);
            AppendRecordU16(&ChartOut, 0xEF);
            EndRecord(&ChartOut);
        }
    }
    WriteChartTick(version, axis);
    WriteChartFont(axis->labelFont);
    WriteAxisLines(version, axis);
    WriteChartEnd();
}

static void WriteAxisTitles(int version, const ChartRecord* chart)
{
    // The places are fixed, so a title's length does not move it. The value axis title has
    // rotation 90, but that field is written for Excel 97 only.
    static const ChartTextPlace categoryPlace = {1800, 3766, 281, 161, 0x81, CHART_AUTOMATIC_COLOUR, 0, 0};
    static const ChartTextPlace valuePlace = {45, 1620, 98, 453, 0x281, CHART_AUTOMATIC_COLOUR, 0, 90};
    const ChartAxis* category = &chart->categoryAxis;
    const ChartAxis* value = &chart->valueAxis;
    if (category->title && category->title[0]) {
        WriteTextBlock(version, &categoryPlace, 65, 21, category->titleFont, category->title, 3, 0, 0);
    }
    if (value->title && value->title[0]) {
        WriteTextBlock(version, &valuePlace, 21, 64, value->titleFont, value->title, 2, 0, 0);
    }
}

static void WritePlotArea(int version)
{
    WriteEmptyRecord(CH_PLOTAREA);
    // The FRAME and its block style the plot area, so they must follow PLOTAREA directly.
    WriteRecord2U16(CH_FRAME, 0, 3);
    WriteChartBegin();
    WriteLineFormat(version, 0x808080, 0, 23);
    WriteAreaFormat(version, 0xC0C0C0, 0, 22, 79);
    WriteChartEnd();
}

// The record of the chart group that gives the chart's type.
static void WriteChartTypeRecord(int version, const ChartRecord* chart)
{
    switch (chart->type) {
    case CHART_BAR:
    case CHART_COLUMN:
        StartRecord(&ChartOut, CH_BAR);
        // Bars and columns share one record; the last field is 1 for horizontal bars and 0 for
        // columns.
        for (uint16_t v : {0, 50, chart->type == CHART_BAR ? 1 : 0}) AppendRecordU16(&ChartOut, (uint16_t)v);
        EndRecord(&ChartOut);
        break;
    case CHART_LINE: WriteRecordU16(CH_LINE, 0); break;
    case CHART_PIE:
    case CHART_DOUGHNUT:
        StartRecord(&ChartOut, CH_PIE);
        AppendRecordU16(&ChartOut, 0);
        // A doughnut is a pie with a hole of 50 percent; 0 makes a full pie.
        AppendRecordU16(&ChartOut, chart->type == CHART_DOUGHNUT ? 50 : 0);
        if (version == FORMULA_BIFF8) AppendRecordU16(&ChartOut, 0);
        EndRecord(&ChartOut);
        break;
    case CHART_SCATTER:
    case CHART_BUBBLE:
        StartRecord(&ChartOut, CH_SCATTER);
        // Excel 95 gets an empty SCATTER record, so a bubble chart is not told apart from a
        // scatter chart there. Excel 97 gets 100, 1, 0 for scatter and 0, 0, 1 for bubble.
        if (version == FORMULA_BIFF8) {
            int bubble = chart->type == CHART_BUBBLE;
            for (int v : {bubble ? 0 : 100, bubble ? 0 : 1, bubble}) AppendRecordU16(&ChartOut, (uint16_t)v);
        }
        EndRecord(&ChartOut);
        break;
    case CHART_AREA: WriteRecordU16(CH_AREA, 1); break;
    case CHART_RADAR: {
        // The radar's labels are switched on only when the first series has a category text; a
        // chart without series gives 0.
        const WCHAR* first = chart->seriesCount > 0 ? chart->series[0].categories : NULL;
        WriteRecordU16(CH_RADAR, first && first[0] ? 1 : 0);
        break;
    }
    case CHART_SURFACE: WriteRecordU16(CH_SURFACE, 0); break;
    default: break;
    }
}

static void WriteChartLegend(int version, const ChartRecord* chart)
{
    static const ChartTextPlace legendPlace = {-22, -348, 0, 0, 0xB1, CHART_AUTOMATIC_COLOUR, 0, 0};
    StartRecord(&ChartOut, CH_LEGEND);
    for (uint32_t v : {3646u, 2045u, 332u, 143u}) AppendRecordU32(&ChartOut, v);
    // Positions outside 0 to 4 become 0, which keeps the byte below within the known values.
    int position = chart->legendPosition >= 0 && chart->legendPosition <= 4 ? chart->legendPosition : 0;
    AppendRecordU8(&ChartOut, (uint8_t)position);
    AppendRecordU8(&ChartOut, 1);
    AppendRecordU16(&ChartOut, 0x1F);
    EndRecord(&ChartOut);
    WriteChartBegin();
    WriteChartPos(5, 3646, 2045, 0, 0);
    // The legend's text block has no text and no object link; it is there to carry the font.
    WriteTextBlock(version, &legendPlace, 0, 0, chart->legendFont, NULL, 0, 0, 0);
    WriteChartEnd();
}

static void WriteChartFormatLink()
{
    StartRecord(&ChartOut, CH_CHARTFORMATLINK);
    AppendChartZeros(10);
    EndRecord(&ChartOut);
}

// CHARTFORMAT and its block: the type, the legend, in Excel 95 a default text.
static void WriteChartGroup(int version, const ChartRecord* chart)
{
    // The order inside the block matters: the type record comes first, then the format link, then
    // the optional legend.
    StartRecord(&ChartOut, CH_CHARTFORMAT);
    AppendChartZeros(16);
    // A pie whose first series has the automatic fill is drawn varied too.
    int automatic = chart->seriesCount > 0 && chart->series[0].fillColour >= 64;
    AppendRecordU16(&ChartOut, chart->varyColours || (IsPieLike(chart) && automatic) ? 1 : 0);
    AppendRecordU16(&ChartOut, 0);
    EndRecord(&ChartOut);
    WriteChartBegin();
    WriteChartTypeRecord(version, chart);
    WriteChartFormatLink();
    if (chart->legendShown) WriteChartLegend(version, chart);
    // Excel 95 takes its default text inside the chart group, while WriteDefaultTexts writes those
    // of Excel 97 before the axes.
    if (version != FORMULA_BIFF8) {
        static const ChartTextPlace defaultPlace = {-22, -36, 0, 0, 0xB1, 0, 0, 0};
        WriteRecordU16(CH_DEFAULTTEXT, 2);
        WriteTextBlock(version, &defaultPlace, 0, 0, 0, NULL, 0, 0, 0);
    }
    WriteChartEnd();
}

// The options of a data label's TEXT by what the label shows.
static uint16_t DataLabelOptions(int flags)
{
    // Bits outside 0x37 are ignored, and an extra option is added only for an exact match. 0x01
    // gives 0x95, 0x02 gives 0x1091, 0x16 gives 0x891 and 0x10 gives 0x4091; other combinations
    // stay at 0x91.
    int k = flags & 0x37;
    return (uint16_t)(0x91 + (k == 0x01 ? 0x04 : 0) + (k == 0x02 ? 0x1000 : 0) + (k == 0x16 ? 0x800 : 0) +
                      (k == 0x10 ? 0x4000 : 0));
}

// ---------------------------------------------------------------------------
// Cached values
// ---------------------------------------------------------------------------

void WriteChartCacheValue(int version, const CellValue* value, int row, int column)
{
    // Types other than number, text, logical and error become a BLANK, which ends after the three
    // fields common to all the records.
    uint16_t id = value->type == VAL_NUMBER   ? BIFF_NUMBER
                  : value->type == VAL_TEXT   ? BIFF_LABEL
                  : value->type == VAL_LOGICAL || value->type == VAL_ERROR ? BIFF_BOOLERR
                                                                             : BIFF_BLANK;
    StartRecord(&ChartOut, id);
    AppendRecordU16(&ChartOut, (uint16_t)row);
    AppendRecordU16(&ChartOut, (uint16_t)column);
    AppendRecordU16(&ChartOut, 0);
    switch (value->type) {
    case VAL_NUMBER: AppendChartDouble(value->number); break;
    case VAL_TEXT: {
        static BiffStringForm form;
        // One record holds the whole text, as a cell's LABEL does.
        MeasureBiffString(version, value->text, version == FORMULA_BIFF8 ? 4000 : (int)sizeof form.narrow, &form);
        AppendRecordU16(&ChartOut, (uint16_t)form.count);
        AppendBiffString(&ChartOut, version, &form);
        break;
    }
    case VAL_LOGICAL:
        AppendRecordU8(&ChartOut, value->logical ? 1 : 0);
        // The second byte tells what the first one is: 0 for a logical value, 1 for an error code.
        AppendRecordU8(&ChartOut, 0);
        break;
    case VAL_ERROR:
        AppendRecordU8(&ChartOut, ErrorCodeToTokenByte(value->error));
        AppendRecordU8(&ChartOut, 1);
        break;
    default: break;
    }
    EndRecord(&ChartOut);
}

// The cached values of one kind (0 categories, 1 values), point by point,
// for every series that has the point; rows from `firstRow`.
static void WriteChartCacheKind(int version, const ChartRecord* chart, const CellValue* resolved, int kind,
                                int points, int firstRow, int seriesLimit)
{
    // The point is the outer loop, so cells come out row by row: point 0 of each series, then
    // point 1. The column is the series' index, and skipped series leave their column empty.
    for (int j = 0; j < points; j++) {
        for (int k = 0; k < seriesLimit; k++) {
            const CellValue* value = &resolved[2 * k + kind];
            // Series may differ in length; a shorter one drops out once j reaches its count, which
            // also keeps the items index in range.
            if (chart->series[k].parentSeries || CountChartItems(value) <= j) continue;
            const CellValue* item = &value->array.items[j];
            CellValue zero;
            // Among the values an error is cached as 0, except for #N/A, which stays an error.
            // Category errors are written unchanged. The item is replaced by a local copy, so the
            // resolved array is not altered.
            if (kind == 1 && item->type == VAL_ERROR && item->error != ERR_NA) {
                zero.type = VAL_NUMBER;
                zero.number = 0;
                item = &zero;
            }
            WriteChartCacheValue(version, item, firstRow + j, k);
        }
    }
}

// The most items of the kind over the series that have cached values, held to the limit.
static int MostChartItems(const ChartRecord* chart, const CellValue* resolved, int kind, int seriesLimit, int limit)
{
    int most = 0;
    for (int k = 0; k < seriesLimit; k++) {
        int n = SeriesItemCount(&chart->series[k], &resolved[2 * k + kind], limit);
        if (n > most) most = n;
    }
    return most;
}

static void WriteChartCache(int version, const ChartRecord* chart, const CellValue* resolved, int seriesLimit,
                            int limit)
{
    // The longest series sets the row count, so every cached value falls inside the range
    // announced here. Series of 3 and 5 values give 5.
    int n = MostChartItems(chart, resolved, 1, seriesLimit, limit);
    int categoryPoints = MostChartItems(chart, resolved, 0, seriesLimit, limit);
    StartRecord(&ChartOut, version == FORMULA_BIFF8 ? (uint16_t)BIFF_DIMENSIONS : (uint16_t)CH_CACHE_START);
    if (version == FORMULA_BIFF8) {
        AppendRecordU32(&ChartOut, 0);
        AppendRecordU32(&ChartOut, (uint32_t)n);
    } else {
        AppendRecordU16(&ChartOut, 0);
        // Excel 95 keeps both kinds in one run of rows, so the count doubles. This is why its
        // point limit is 32767: twice that is 65534, which still fits 16 bits.
        AppendRecordU16(&ChartOut, (uint16_t)(2 * n));
    }
    AppendRecordU16(&ChartOut, 0);
    AppendRecordU16(&ChartOut, (uint16_t)seriesLimit);
    AppendRecordU16(&ChartOut, 0);
    EndRecord(&ChartOut);
    // The index says which kind of cells follows, 2 for categories and 1 for values. Excel 97 can
    // therefore restart the values at row 0, while Excel 95 has no such record and starts them at
    // row n: with n = 3 they take rows 3 to 5.
    if (version == FORMULA_BIFF8) WriteRecordU16(CH_SIINDEX, 2);
    WriteChartCacheKind(version, chart, resolved, 0, categoryPoints, 0, seriesLimit);
    if (version == FORMULA_BIFF8) WriteRecordU16(CH_SIINDEX, 1);
    WriteChartCacheKind(version, chart, resolved, 1, n, version == FORMULA_BIFF8 ? 0 : n, seriesLimit);
    if (version == FORMULA_BIFF8) WriteRecordU16(CH_SIINDEX, 3);
}

// ---------------------------------------------------------------------------
// The chart
// ---------------------------------------------------------------------------

static void WriteDefaultTexts(int version, const ChartRecord* chart)
{
    static const ChartTextPlace place = {-22, -348, 0, 0, 0xB1, CHART_AUTOMATIC_COLOUR, 0x1020, 0};
    // The id is also the index into defaultTextFonts, so that array needs entries up to 3.
    // DEFAULTTEXT must directly precede the block it describes.
    for (int id = 2; id <= 3; id++) {
        WriteRecordU16(CH_DEFAULTTEXT, (uint16_t)id);
        WriteTextBlock(version, &place, 0, 0, chart->defaultTextFonts[id], NULL, 0, 0, 0);
    }
}

static void WriteChartTexts(int version, const ChartRecord* chart, int seriesLimit)
{
    if (chart->title && chart->title[0]) {
        static const ChartTextPlace titlePlace = {1842, 80, 322, 196, 0x81, CHART_AUTOMATIC_COLOUR, 0x1030, 0};
        WriteTextBlock(version, &titlePlace, 60, 22, chart->titleFont, chart->title, 1, 0, 0);
    }
    for (int j = 0; j < seriesLimit; j++) {
        const ChartSeries* series = &chart->series[j];
        // The series' own format block turns its labels on; this text adds their font and options,
        // so both go by the same labelFlags.
        if (!series->labelFlags) continue;
        ChartTextPlace place = {-33, -34, 0, 0, DataLabelOptions(series->labelFlags), CHART_AUTOMATIC_COLOUR,
                                0xBB10, 0};
        // The link names the series by its index in the chart, trend lines included, and 0xFFFF
        // stands for all its points.
        WriteTextBlock(version, &place, 0, 0, series->labelFont, NULL, 4, (uint16_t)j, 0xFFFF);
    }
}

void WriteChartRecords(int version, int sheet, const ChartRecord* chart, const RECT* rect)
{
    int seriesLimit = chart->seriesCount < CHART_SERIES_LIMIT ? chart->seriesCount : CHART_SERIES_LIMIT;
    int limit = version == FORMULA_BIFF8 ? CHART_POINT_LIMIT : BIFF5_CHART_POINT_LIMIT;
    CellValue* resolved = NULL;
    if (seriesLimit > 0) {
        // Without the room the series count as having no cached values.
        if (AllocOrComplain(&resolved, (size_t)chart->seriesCount * 2 * sizeof(CellValue))) {
            ObjectServices.resolveChartSeries(chart, resolved);
        } else {
            // With the limit at 0 the later loops over series do not run, so the NULL array is
            // never read. The chart is still written with its axes, group and title, but without
            // SERIES records.
            seriesLimit = 0;
        }
    }
    WriteChartSetup();
    if (version == FORMULA_BIFF8) WriteChartFontBases(chart, rect);
    else WriteExternSheets(sheet);
    WriteRecordU16(CH_UNITS, 0);
    StartRecord(&ChartOut, CH_CHART);
    AppendChartZeros(8);
    // Width and height are points in 16.16 fixed point: 0x02F1 is 753 and 0xC000 / 65536 is 0.75,
    // giving 753.75, and the next value gives 443.25. Times 20 these are the twips constants at
    // the top, so change them together.
    AppendRecordU32(&ChartOut, 0x02F1C000);
    AppendRecordU32(&ChartOut, 0x01BB4000);
    EndRecord(&ChartOut);
    WriteChartBegin();
    WriteRecord2U16(BIFF_SCL, 1, 1);
    if (version == FORMULA_BIFF8) {
        StartRecord(&ChartOut, CH_PLOTGROWTH);
        AppendRecordU32(&ChartOut, 0x10000);
        AppendRecordU32(&ChartOut, 0x10000);
        EndRecord(&ChartOut);
    }
    for (int e = 0; e < seriesLimit; e++) WriteChartSeries(version, sheet, chart, e, resolved, limit);
    WriteRecord2U16(CH_SHTPROPS, 14, 0);
    if (version == FORMULA_BIFF8) WriteDefaultTexts(version, chart);
    WriteRecordU16(CH_AXESUSED, 1);
    StartRecord(&ChartOut, CH_AXISPARENT);
    AppendRecordU16(&ChartOut, 0);
    for (uint32_t v : {163u, 500u, 3439u, 3232u}) AppendRecordU32(&ChartOut, v);
    EndRecord(&ChartOut);
    WriteChartBegin();
    if (version == FORMULA_BIFF8) WriteChartPos(2, 44, 429, 3559, 172);
    else WriteChartPos(2, 42, 69, 3916, 3862);
    // A pie has no axes, though the axis parent around them is written for every type because the
    // plot area and the chart group stand inside it.
    if (chart->type != CHART_PIE) {
        WriteChartAxis(version, chart, 0);
        WriteChartAxis(version, chart, 1);
    }
    WriteAxisTitles(version, chart);
    WritePlotArea(version);
    WriteChartGroup(version, chart);
    WriteChartEnd();    // the axis parent
    WriteChartTexts(version, chart, seriesLimit);
    WriteChartEnd();    // the chart
    // The cache comes after the chart's last END, outside all blocks, and must be written before
    // the resolved values are freed.
    WriteChartCache(version, chart, resolved, seriesLimit, limit);
    if (resolved) {
        // Each value is released before the array itself, as its items and texts are its own. The
        // loop covers the full series count, even when seriesLimit was held lower.
        for (int i = 0; i < 2 * chart->seriesCount; i++) FreeCellValue(&resolved[i]);
        FreeAndNull(&resolved);
    }
}

void WriteChartSheetSubstream(int version, int sheet)
{
    const Workbook* book = CurrentWorkbook();
    // A sheet index out of range or a sheet of another kind writes nothing, and the caller gets no
    // sign of it.
    if (sheet < 0 || sheet >= book->sheetCount || book->sheets[sheet]->kind != SK_CHART) return;
    RECT rect;
    // The size of the sheet area only serves as the basis for font scaling; the CHART record keeps
    // its fixed size.
    GetSheetAreaRect(&rect);
    WriteChartRecords(version, sheet, &book->sheets[sheet]->chart, &rect);
    if (version != FORMULA_BIFF8) WriteWindow1Record(book);
    int active = book->activeSheet == sheet;
    // Whether the sheet is the active one changes the whole options word, and each version has its
    // own pair. The eight zeros below bring WINDOW2 to 10 bytes.
    uint16_t options = version == FORMULA_BIFF8 ? (active ? 0x0602 : 0x0009) : (active ? 0x0678 : 0x01E0);
    StartRecord(&ChartOut, BIFF_WINDOW2);
    AppendRecordU16(&ChartOut, options);
    AppendChartZeros(8);
    EndRecord(&ChartOut);
}
