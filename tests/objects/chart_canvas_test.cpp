// The chart test support: the metafile recorder, the pixel canvas and the
// builders, with the cases that prove the checkers can fail.
#include "tests/objects/chart_test_support.h"

#include <stdio.h>
#include <wctype.h>
#include <string.h>

#include <map>

// ---------------------------------------------------------------------------
// Recorder
// ---------------------------------------------------------------------------

std::vector<const ChartDrawn*> ChartRecording::Of(ChartRecordKind kind) const
{
    // The result keeps drawing order and points into items, so it stays valid only while this
    // recording lives and its items are not added to or moved.
    std::vector<const ChartDrawn*> out;
    for (const auto& item : items) {
        if (item.kind == kind) out.push_back(&item);
    }
    return out;
}

std::vector<std::wstring> ChartRecording::Texts() const
{
    std::vector<std::wstring> out;
    for (const auto* item : Of(CR_TEXT)) out.push_back(item->text);
    return out;
}

// Compares the whole text of an item, so a search for "ab" does not find "abc". With equal texts
// the one drawn first is given; NULL means that no item matches.
const ChartDrawn* ChartRecording::FindText(const std::wstring& text) const
{
    for (const auto* item : Of(CR_TEXT)) {
        if (item->text == text) return item;
    }
    return NULL;
}

// Gives a metafile device context to draw on, which must be handed to EndChartRecording: that call
// closes it and turns its records into a ChartRecording.
HDC BeginChartRecording(int width, int height)
{
    HDC screen = GetDC(NULL);
    // The frame is in 0.01 mm; the drawing itself is in device pixels.
    int mmX = GetDeviceCaps(screen, HORZSIZE), mmY = GetDeviceCaps(screen, VERTSIZE);
    int pxX = GetDeviceCaps(screen, HORZRES), pxY = GetDeviceCaps(screen, VERTRES);
    // The screen's size in millimetres, times 100, over its size in pixels turns pixels into frame
    // units. On a screen 480 mm and 1920 pixels wide, a width of 480 gives 480 * 48000 / 1920 =
    // 12000, which is 120 mm.
    RECT frame = {0, 0, MulDiv(width, mmX * 100, pxX), MulDiv(height, mmY * 100, pxY)};
    HDC dc = CreateEnhMetaFileW(screen, NULL, &frame, NULL);
    ReleaseDC(NULL, screen);
    return dc;
}

// What the recorder remembers of a pen or brush. The pen flag decides which of the two selections
// a select record replaces; null marks an object that draws nothing, whose colour then has no
// meaning.
struct RecorderObject {
    bool pen;
    bool null;
    COLORREF colour;
};

// The drawing state followed through the records while they are enumerated. It starts with what a
// fresh device context has selected: a black pen, a white brush and black text. A drawing that
// selects nothing is therefore still described correctly. The recording behind out belongs to
// EndChartRecording.
struct RecorderState {
    ChartRecording* out;
    // Keyed by the index the metafile gives an object, not by a GDI handle. An index can be taken
    // again after a delete, so creating overwrites the entry and deleting erases it.
    std::map<DWORD, RecorderObject> objects;
    RecorderObject pen = {true, false, RGB(0, 0, 0)};
    RecorderObject brush = {false, false, RGB(255, 255, 255)};
    COLORREF textColour = RGB(0, 0, 0);
};

static RecorderObject StockObject(DWORD index)
{
    // In a select record the high bit marks a stock object; without that bit the rest is the index
    // GetStockObject takes.
    switch (index & 0x7FFFFFFF) {
    case WHITE_BRUSH: return {false, false, RGB(255, 255, 255)};
    case LTGRAY_BRUSH: return {false, false, RGB(192, 192, 192)};
    case GRAY_BRUSH: return {false, false, RGB(128, 128, 128)};
    case DKGRAY_BRUSH: return {false, false, RGB(64, 64, 64)};
    case BLACK_BRUSH: return {false, false, RGB(0, 0, 0)};
    case NULL_BRUSH: return {false, true, 0};
    case WHITE_PEN: return {true, false, RGB(255, 255, 255)};
    case BLACK_PEN: return {true, false, RGB(0, 0, 0)};
    case NULL_PEN: return {true, true, 0};
    default: return {true, false, 0};
    }
}

// Copies the pen and brush into the item at the moment of drawing, so later selections do not
// change it. The colour stays 0 except for pixels and texts, which set it themselves.
static ChartDrawn NewItem(const RecorderState* state, ChartRecordKind kind)
{
    ChartDrawn item;
    item.kind = kind;
    item.box = {0, 0, 0, 0};
    item.colour = 0;
    item.penNull = state->pen.null;
    item.penColour = state->pen.colour;
    item.brushNull = state->brush.null;
    item.brushColour = state->brush.colour;
    return item;
}

static RECT ToRect(const RECTL& r)
{
    RECT out = {r.left, r.top, r.right, r.bottom};
    return out;
}

// A template because the 16-bit and 32-bit records hold different point types; both are widened to
// LONG, so an item looks the same whichever record it came from.
template <typename Point>
static void AddPoints(ChartDrawn* item, const Point* points, DWORD count)
{
    for (DWORD i = 0; i < count; i++) item->points.push_back({(LONG)points[i].x, (LONG)points[i].y});
}

// Called by EnumEnhMetaFile for one record after another, in drawing order. Records that create,
// select, delete or set the text colour change the state; drawing records append an item that
// takes its attributes from that state. Kinds not listed are passed over, and returning 1 keeps
// the enumeration going.
static int CALLBACK DecodeRecord(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data)
{
    RecorderState* state = (RecorderState*)data;
    ChartRecording* out = state->out;
    switch (record->iType) {
    case EMR_CREATEPEN: {
        const EMRCREATEPEN* r = (const EMRCREATEPEN*)record;
        state->objects[r->ihPen] = {true, r->lopn.lopnStyle == PS_NULL, r->lopn.lopnColor};
        out->created++;
        break;
    }
    case EMR_EXTCREATEPEN: {
        const EMREXTCREATEPEN* r = (const EMREXTCREATEPEN*)record;
        // An extended pen's style also carries its type, end cap and join bits, so it must be
        // masked before it is compared with PS_NULL.
        state->objects[r->ihPen] = {true, (r->elp.elpPenStyle & PS_STYLE_MASK) == PS_NULL, r->elp.elpColor};
        out->created++;
        break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
        const EMRCREATEBRUSHINDIRECT* r = (const EMRCREATEBRUSHINDIRECT*)record;
        state->objects[r->ihBrush] = {false, r->lb.lbStyle == BS_NULL, r->lb.lbColor};
        out->created++;
        break;
    }
    case EMR_SELECTOBJECT: {
        DWORD index = ((const EMRSELECTOBJECT*)record)->ihObject;
        RecorderObject object = index & 0x80000000 ? StockObject(index) : state->objects[index];
        if ((index & 0x80000000) || state->objects.count(index)) {
            if (object.pen) state->pen = object;
            else state->brush = object;
        }
        break;
    }
    case EMR_DELETEOBJECT:
        state->objects.erase(((const EMRDELETEOBJECT*)record)->ihObject);
        out->deleted++;
        break;
    case EMR_SETTEXTCOLOR:
        state->textColour = ((const EMRSETTEXTCOLOR*)record)->crColor;
        break;
    // GDI writes this compact form when the coordinates fit in 16 bits. Lines and polygons share
    // one record layout, so the cast holds for both and the record type alone tells them apart.
    case EMR_POLYLINE16:
    case EMR_POLYGON16: {
        const EMRPOLYLINE16* r = (const EMRPOLYLINE16*)record;
        ChartDrawn item = NewItem(state, record->iType == EMR_POLYLINE16 ? CR_POLYLINE : CR_POLYGON);
        AddPoints(&item, r->apts, r->cpts);
        out->items.push_back(item);
        break;
    }
    case EMR_POLYLINE:
    case EMR_POLYGON: {
        const EMRPOLYLINE* r = (const EMRPOLYLINE*)record;
        ChartDrawn item = NewItem(state, record->iType == EMR_POLYLINE ? CR_POLYLINE : CR_POLYGON);
        AddPoints(&item, r->aptl, r->cptl);
        out->items.push_back(item);
        break;
    }
    case EMR_RECTANGLE:
    case EMR_ELLIPSE: {
        ChartDrawn item = NewItem(state, record->iType == EMR_RECTANGLE ? CR_RECTANGLE : CR_ELLIPSE);
        item.box = ToRect(((const EMRRECTANGLE*)record)->rclBox);
        out->items.push_back(item);
        break;
    }
    case EMR_PIE: {
        const EMRPIE* r = (const EMRPIE*)record;
        ChartDrawn item = NewItem(state, CR_PIE);
        item.box = ToRect(r->rclBox);
        // For a pie the first point is the end of the radial where the arc starts and the second
        // the one where it ends; the box is that of the full ellipse.
        item.points = {{r->ptlStart.x, r->ptlStart.y}, {r->ptlEnd.x, r->ptlEnd.y}};
        out->items.push_back(item);
        break;
    }
    case EMR_SETPIXELV: {
        const EMRSETPIXELV* r = (const EMRSETPIXELV*)record;
        ChartDrawn item = NewItem(state, CR_PIXEL);
        item.points = {{r->ptlPixel.x, r->ptlPixel.y}};
        item.colour = r->crColor;
        out->items.push_back(item);
        break;
    }
    case EMR_EXTTEXTOUTW: {
        const EMREXTTEXTOUTW* r = (const EMREXTTEXTOUTW*)record;
        ChartDrawn item = NewItem(state, CR_TEXT);
        item.points = {{r->emrtext.ptlReference.x, r->emrtext.ptlReference.y}};
        // The offset counts bytes from the start of the record, hence the BYTE cast before the
        // addition. The length is passed because the text is not taken to end in a null.
        item.text.assign((const WCHAR*)((const BYTE*)record + r->emrtext.offString), r->emrtext.nChars);
        // The text record has no colour of its own, so it comes from the last text colour record
        // before it.
        item.colour = state->textColour;
        out->items.push_back(item);
        break;
    }
    case EMR_BITBLT: {
        const EMRBITBLT* r = (const EMRBITBLT*)record;
        // A blit without source bitmap information only paints with the brush, so it counts as a
        // fill; one with a source is a copied picture.
        ChartDrawn item = NewItem(state, r->cbBmiSrc ? CR_BLIT : CR_FILL);
        item.box = {r->xDest, r->yDest, r->xDest + r->cxDest, r->yDest + r->cyDest};
        out->items.push_back(item);
        break;
    }
    case EMR_FILLRGN: {
        ChartDrawn item = NewItem(state, CR_FILL);
        // These are the bounds of the region, so its true shape is not kept.
        item.box = ToRect(((const EMRFILLRGN*)record)->rclBounds);
        out->items.push_back(item);
        break;
    }
    case EMR_LINETO: {
        ChartDrawn item = NewItem(state, CR_LINE);
        const EMRLINETO* r = (const EMRLINETO*)record;
        // A line record holds its end point alone. The start is the current position, which is not
        // followed here, so the item has a single point.
        item.points = {{r->ptl.x, r->ptl.y}};
        out->items.push_back(item);
        break;
    }
    default:
        break;
    }
    return 1;
}

// Ends the recording begun by BeginChartRecording; the device context can't be used after this.
// The callback copies points and texts out of the records, so the metafile can be deleted before
// the result is returned.
ChartRecording EndChartRecording(HDC dc)
{
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    ChartRecording recording;
    RecorderState state;
    state.out = &recording;
    EnumEnhMetaFile(NULL, metafile, DecodeRecord, &state, NULL);
    DeleteEnhMetaFile(metafile);
    return recording;
}

// ---------------------------------------------------------------------------
// Canvas
// ---------------------------------------------------------------------------

ChartCanvas::ChartCanvas(int w, int h, COLORREF background) : width(w), height(h)
{
    BITMAPINFO info;
    memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height makes the rows run from the top down. Together with 32-bit pixels, whose
    // rows need no padding, that lets pixel (x, y) be found at y * width + x.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = NULL;
    bitmap = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    // The memory belongs to the bitmap and goes away with it; it must not be freed on its own.
    pixels = (uint32_t*)bits;
    dc = CreateCompatibleDC(NULL);
    previous = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(background);
    RECT all = {0, 0, w, h};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
}

ChartCanvas::~ChartCanvas()
{
    // The bitmap has to be out of the device context before it can be deleted, which is why the
    // constructor kept the previous one.
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

COLORREF ChartCanvas::Pixel(int x, int y) const
{
    // GDI may hold drawing calls back in a batch, so without the flush the memory could lack the
    // latest drawing.
    GdiFlush();
    // CLR_INVALID differs from every value RGB can give, so a point outside the canvas matches no
    // real colour.
    if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
    uint32_t p = pixels[y * width + x];
    // The bitmap has red in the higher byte and COLORREF has it in the lowest: RGB(1, 2, 3) lies
    // in memory as 0x010203 and is returned as 0x030201.
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// The right and bottom edges are excluded, as in a RECT. Parts of the range beyond the canvas add
// nothing for a real colour, and an empty range gives 0.
int ChartCanvas::Count(COLORREF colour, int left, int top, int right, int bottom) const
{
    int n = 0;
    for (int y = top; y < bottom; y++) {
        for (int x = left; x < right; x++) n += Pixel(x, y) == colour;
    }
    return n;
}

// Counts the pixels outside the rectangle that do not have the colour, the reverse of what Count
// counts. With the background colour passed, 0 means that nothing was drawn beyond the rectangle.
int ChartCanvas::CountOutside(const RECT& rect, COLORREF colour) const
{
    int n = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            POINT p = {x, y};
            if (!PtInRect(&rect, p) && Pixel(x, y) != colour) n++;
        }
    }
    return n;
}

void ChartCanvas::Save(const char* path) const
{
    FILE* file = fopen(path, "wb");
    if (!file) return;
    // Bitmap file rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes, and (15 +
    // 3) & ~3 gives 16. The 54 below is the size of the two headers, 14 + 40.
    int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER fh = {0x4D42, (DWORD)(54 + stride * height), 0, 0, 54};
    BITMAPINFOHEADER ih;
    memset(&ih, 0, sizeof ih);
    ih.biSize = sizeof ih;
    ih.biWidth = width;
    ih.biHeight = height;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    fwrite(&fh, sizeof fh, 1, file);
    fwrite(&ih, sizeof ih, 1, file);
    std::vector<uint8_t> row(stride, 0);
    // A positive height in the file means that the bottom row comes first, so the rows are written
    // in reverse of their order in memory. The padding bytes of the row buffer keep their zeros.
    for (int y = height - 1; y >= 0; y--) {
        for (int x = 0; x < width; x++) {
            uint32_t p = pixels[y * width + x];
            row[3 * x] = p & 0xFF;
            row[3 * x + 1] = (p >> 8) & 0xFF;
            row[3 * x + 2] = (p >> 16) & 0xFF;
        }
        fwrite(row.data(), 1, stride, file);
    }
    fclose(file);
}

// ---------------------------------------------------------------------------
// Fixture and builders
// ---------------------------------------------------------------------------

void ChartTest::SetUp()
{
    ModelTest::SetUp();
    ASSERT_EQ(1, CreateWorkbook(NULL));
    book = CurrentWorkbook();
    // DrawChart refuses to draw while this is set, so a value left over from another test would
    // make drawings come out empty.
    ChartLayout.busy = 0;
}

void ChartTest::TearDown()
{
    ChartLayout.busy = 0;
    ModelTest::TearDown();
}

COLORREF ChartTest::Palette(int index) const
{
    return book->palette[index];
}

SIZE ChartTest::Measure(const std::wstring& text, int font) const
{
    HDC dc = CreateCompatibleDC(NULL);
    HGDIOBJ old = SelectObject(dc, GetFontHandle(font));
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc, text.c_str(), (int)text.size(), &size);
    // An empty line still takes up the height of its font, which is read from the metrics here.
    if (text.empty()) {
        TEXTMETRICW metrics;
        GetTextMetricsW(dc, &metrics);
        size.cy = metrics.tmHeight;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return size;
}

// Prepares the layout state as for a screen drawing, so that a test can call a single step such as
// DrawLegend without DrawChart. Spacing is unscaled and the plot is the rectangle less 5 on each
// side: {0, 0, 400, 300} becomes {5, 5, 395, 295}.
void ChartTest::BeginPass(HDC dc, const RECT& rect)
{
    SetChartSpacing(1, 1, 1, 1);
    ChartLayout.plot = rect;
    InflateRect(&ChartLayout.plot, -5, -5);
    ChartLayout.printing = 0;
    ChartLayout.printerResolution = 0;
    ChartLayout.dc = dc;
    SetBkMode(dc, TRANSPARENT);
    BeginChartPlot();
}

void MakeTextFreeChart(ChartRecord* chart, int type, int seriesCount)
{
    InitChartRecord(chart);
    chart->type = type;
    // Assigned rather than added, so that the axis line is the only flag left and the axes draw no
    // labels.
    chart->valueAxis.flags = AXIS_LINE;
    chart->categoryAxis.flags = AXIS_LINE;
    if (seriesCount > 0) {
        ASSERT_EQ(1, AllocZeroed(&chart->series, (size_t)seriesCount * sizeof(ChartSeries)));
        chart->seriesCount = seriesCount;
        for (int i = 0; i < seriesCount; i++) {
            ChartSeries* s = &chart->series[i];
            s->lineColour = s->fillColour = CHART_AUTOMATIC_COLOUR;
            s->markerBorderColour = s->markerFillColour = CHART_AUTOMATIC_COLOUR;
        }
    }
}

// A copy of font 0 appended to the workbook as a chart font; its index.
static uint16_t AppendChartFont(int height, int weight)
{
    Workbook* book = CurrentWorkbook();
    FontRecord* fonts = book->fonts;
    EXPECT_EQ(1, ReallocOrComplain(&fonts, (size_t)(book->fontCount + 1) * sizeof(FontRecord)));
    // Reallocation may move the array, so the workbook gets the new address before anything else
    // uses it, and font 0 is read through the new pointer.
    book->fonts = fonts;
    FontRecord* font = &fonts[book->fontCount];
    *font = fonts[0];
    font->height = (uint16_t)height;
    font->weight = (uint16_t)weight;
    font->reserved = 1;
    // The copy must not share font 0's handles: it has another height or weight and needs fonts of
    // its own.
    font->screenFont = font->printerFont = NULL;
    font->cachedZoom = 0;
    return (uint16_t)book->fontCount++;
}

// The text of an array constant of one column: numbers as typed, texts quoted.
static std::wstring ArrayConstant(const std::vector<std::wstring>& elements)
{
    std::wstring text = L"{";
    for (size_t i = 0; i < elements.size(); i++) text += (i ? L"," : L"") + elements[i];
    return text + L"}";
}

// Builds a chart with gridlines, four fonts of its own and a legend at the right. The series hold
// their data as array constants, so no cells are needed. Without values the chart has no series,
// and without categories the series have no category text.
void MakeSelectionChart(ChartRecord* chart, int type, const std::vector<std::wstring>& categories,
                        const std::vector<std::vector<double>>& values)
{
    InitChartRecord(chart);
    chart->type = type;
    chart->valueAxis.flags |= AXIS_GRIDLINES;
    ASSERT_EQ(1, AllocZeroed(&chart->fontMap, 4 * sizeof(ChartFontMap)));
    chart->fontMapCount = 4;
    // Entries 0 and 1 are 200 high and of weight 400, entry 2 is 240 and 700, entry 3 is 200 and
    // 700. They serve the legend, the labels, the chart title and the axis titles in that order.
    for (int i = 0; i < 4; i++) {
        chart->fontMap[i].scaleBasis = (uint16_t)(i & 1);
        chart->fontMap[i].font = AppendChartFont(i == 2 ? 240 : 200, i < 2 ? 400 : 700);
    }
    chart->legendFont = chart->fontMap[0].font;
    chart->categoryAxis.labelFont = chart->valueAxis.labelFont = chart->fontMap[1].font;
    chart->titleFont = chart->fontMap[2].font;
    chart->categoryAxis.titleFont = chart->valueAxis.titleFont = chart->fontMap[3].font;
    chart->legendShown = 1;
    chart->legendPosition = 3;
    if (values.empty()) return;
    ASSERT_EQ(1, AllocZeroed(&chart->series, values.size() * sizeof(ChartSeries)));
    chart->seriesCount = (int)values.size();
    std::vector<std::wstring> quoted;
    for (const auto& c : categories) {
        // Only the first character is looked at: "1" and "-5" go in bare, "Jan" and an empty
        // category in quotes. A category that begins with a digit must therefore be a whole number
        // or decimal, not a text.
        bool number = !c.empty() && (iswdigit(c[0]) || c[0] == L'-');
        quoted.push_back(number ? c : L"\"" + c + L"\"");
    }
    for (size_t i = 0; i < values.size(); i++) {
        ChartSeries* s = &chart->series[i];
        s->lineColour = s->fillColour = CHART_AUTOMATIC_COLOUR;
        s->markerBorderColour = s->markerFillColour = CHART_AUTOMATIC_COLOUR;
        s->labelFont = chart->fontMap[1].font;
        std::vector<std::wstring> numbers;
        for (double v : values[i]) numbers.push_back(NumberToText(v, 15));
        if (!categories.empty()) {
            ASSERT_EQ(1, DupString(&s->categories, ArrayConstant(quoted).c_str()));
        }
        ASSERT_EQ(1, DupString(&s->values, ArrayConstant(numbers).c_str()));
    }
}

int AddLargeFont()
{
    int font = FindOrAddFont(CurrentWorkbook()->fonts[0].face, FONT_BOLD, 480, AUTOMATIC_FONT_COLOUR);
    EXPECT_NE(0, font);
    return font;
}

// Gives an array of one column that owns its items; it is released with FreeCellValue, or with the
// series data it is put into. The row count is 16 bits wide, so at most 65535 numbers fit.
CellValue NumberArray(const std::vector<double>& numbers)
{
    CellValue value;
    value.array.items = NULL;
    EXPECT_EQ(1, AllocZeroed(&value.array.items, numbers.size() * sizeof(CellValue)));
    for (size_t i = 0; i < numbers.size(); i++) {
        value.array.items[i].number = numbers[i];
        value.array.items[i].type = VAL_NUMBER;
    }
    value.array.rows = (uint16_t)numbers.size();
    value.array.columns = 1;
    value.type = VAL_ARRAY;
    return value;
}

CellValue TextArray(const std::vector<std::wstring>& texts)
{
    CellValue value;
    value.array.items = NULL;
    EXPECT_EQ(1, AllocZeroed(&value.array.items, texts.size() * sizeof(CellValue)));
    for (size_t i = 0; i < texts.size(); i++) {
        value.array.items[i].text = NULL;
        // Each item gets its own copy of the string, so the array does not depend on the vector it
        // was made from.
        EXPECT_EQ(1, DupString(&value.array.items[i].text, texts[i].c_str()));
        value.array.items[i].type = VAL_TEXT;
    }
    value.array.rows = (uint16_t)texts.size();
    value.array.columns = 1;
    value.type = VAL_ARRAY;
    return value;
}

// Makes one entry for each series of the chart, to be released with FreeSeriesData. Rows of values
// beyond the series count are ignored. Series without a row keep zeroed data but still get their
// formatting, which is enough for drawing a legend from series names.
SeriesData* MakeSeriesData(const ChartRecord* chart, const std::vector<std::vector<double>>& values)
{
    SeriesData* data = NULL;
    EXPECT_EQ(1, AllocZeroed(&data, (size_t)chart->seriesCount * sizeof(SeriesData)));
    for (int i = 0; i < chart->seriesCount; i++) {
        const ChartSeries* s = &chart->series[i];
        SeriesData* d = &data[i];
        if (i < (int)values.size()) {
            d->values = NumberArray(values[i]);
            std::vector<double> numbers;
            // Categories are simply numbered from 1: the values 4, 5, 6 get 1, 2, 3.
            for (size_t j = 0; j < values[i].size(); j++) numbers.push_back((double)(j + 1));
            d->categories = NumberArray(numbers);
        }
        CopySeriesFormatting(s, d);
        d->valueFormat = d->categoryFormat = 15;
    }
    return data;
}

// ---------------------------------------------------------------------------
// The checkers can fail
// ---------------------------------------------------------------------------

TEST_F(ChartTest, RecorderAndCanvasSeeWhatWasDrawnAndNothingElse)
{
    ChartRecording recording = RecordChartDrawing(50, 50, [](HDC dc) {
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
        HGDIOBJ old = SelectObject(dc, pen);
        POINT line[2] = {{1, 2}, {30, 2}};
        Polyline(dc, line, 2);
        SetPixelV(dc, 7, 8, RGB(0, 0, 255));
        TextOutW(dc, 3, 4, L"ab", 2);
        SelectObject(dc, old);
        DeleteObject(pen);
    });
    auto lines = recording.Of(CR_POLYLINE);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(30, lines[0]->points[1].x);
    EXPECT_NE(31, lines[0]->points[1].x) << "a known difference must show";
    EXPECT_EQ(RGB(255, 0, 0), lines[0]->penColour);
    ASSERT_EQ(1u, recording.Of(CR_PIXEL).size());
    EXPECT_EQ(RGB(0, 0, 255), recording.Of(CR_PIXEL)[0]->colour);
    ASSERT_NE(nullptr, recording.FindText(L"ab"));
    EXPECT_EQ(nullptr, recording.FindText(L"abc"));
    // Equal counts show that the pen was deleted again; drawing tests use the same comparison to
    // find objects left behind.
    EXPECT_EQ(recording.created, recording.deleted);

    ChartCanvas canvas(20, 10);
    SetPixelV(canvas.dc, 4, 5, RGB(1, 2, 3));
    EXPECT_EQ(RGB(1, 2, 3), canvas.Pixel(4, 5));
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(5, 5));
    // The right edge is excluded, so the pixel at x = 4 lies just outside and must be counted
    // once.
    RECT inside = {0, 0, 4, 10};
    EXPECT_EQ(1, canvas.CountOutside(inside, RGB(255, 255, 255)));
}
