// The chart as a bitmap: the .bmp file of a chart sheet read back, the
// clipboard block of a selected chart object, and a write that falls short.
// Also every chart type drawn at small, odd and large sizes with awkward data.
#include "tests/objects/chart_test_support.h"

#include <string.h>

namespace {

// Reads a little-endian value byte by byte, because fields of a .bmp file such as the size at
// offset 2 are not aligned. The top byte is made unsigned before the shift, as a value of 128 or
// more would not fit a signed int.
uint32_t U32(const uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
}

uint16_t U16(const uint8_t* p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}

// The sheet area a view without a rebar reports: its client area less 3 pixels at the top.
static void GetClientSheetAreaRect(RECT* out)
{
    GetClientRect(MainChildWindows.main, out);
    // For the 101 x 63 window of the fixture this leaves 101 x 60, the bitmap size expected below.
    out->top += 3;
}

// Gives the tests a real window to take the size of a chart sheet from, and a view service table
// that reports it. Both are global state, so TearDown puts them back before the base class cleans
// up.
class ChartBitmapTest : public ChartTest {
protected:
    void SetUp() override
    {
        ChartTest::SetUp();
        // A window whose client area is the chart sheet's area.
        window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 101, 63, NULL, NULL, NULL, NULL);
        ASSERT_NE(nullptr, window);
        MainChildWindows.main = window;
        GridMetrics.gridAreaBottom = GridMetrics.clientAreaBottom = 0;
        // Starts from the null services and replaces the one function these tests rely on.
        ViewServiceTable view = NullViewServices;
        view.getSheetAreaRect = GetClientSheetAreaRect;
        savedView = InstallViewServices(&view);
    }
    void TearDown() override
    {
        // The services and the global window handle go first, so that nothing refers to the window
        // once it is destroyed.
        InstallViewServices(&savedView);
        MainChildWindows.main = NULL;
        DestroyWindow(window);
        ChartTest::TearDown();
    }

    // The table that was installed before SetUp.
    ViewServiceTable savedView;

    // A chart sheet with a column chart of three numbers, made active.
    void MakeChartSheet()
    {
        ASSERT_EQ(1, InsertSheet(1, L"Chart1", SK_CHART, SHEET_NO_UNDO));
        ChartRecord* chart = &ActiveSheet()->chart;
        MakeTextFreeChart(chart, CHART_COLUMN, 1);
        chart->series[0].fillColour = 10;
        // An array constant supplies the data, so no cells have to be filled.
        DupString(&chart->series[0].values, L"{1,2,3}");
    }

    std::wstring TempPath()
    {
        WCHAR folder[MAX_PATH], path[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        // With 0 as the number, Windows picks a unique name and also creates the empty file. The
        // caller therefore overwrites an existing file and has to delete it.
        GetTempFileNameW(folder, L"cvb", 0, path);
        return path;
    }

    HWND window = NULL;
};

// Checks the file field by field: 14 bytes of file header, 40 of info header, 64 palette entries
// of 4 bytes, then the pixel rows.
TEST_F(ChartBitmapTest, AChartSheetIsWrittenAsAnEightBitFileWithThePalette)
{
    MakeChartSheet();
    // Three different components show both that the table comes from the book's palette and that
    // each entry is stored as blue, green, red, 0.
    book->palette[40] = RGB(1, 2, 3);
    std::wstring path = TempPath();
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_EQ(1, WriteChartBmp(file));
    CloseHandle(file);

    file = CreateFileW(path.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    std::vector<uint8_t> bytes(GetFileSize(file, NULL));
    DWORD read = 0;
    ReadFile(file, bytes.data(), (DWORD)bytes.size(), &read, NULL);
    CloseHandle(file);
    DeleteFileW(path.c_str());

    // Rows are padded to a multiple of 4 bytes, so 101 pixels take 104. The file is then 14 + 296
    // + 104 x 60 = 6550 bytes long.
    const int width = 101, height = 60, stride = 104;
    ASSERT_EQ((size_t)(14 + 296 + stride * height), bytes.size());
    const uint8_t* b = bytes.data();
    EXPECT_EQ(0x4D42, U16(b));
    EXPECT_EQ(bytes.size(), U32(b + 2));
    EXPECT_EQ(0u, U32(b + 6));
    // The pixels start after both headers and the palette: 14 + 40 + 256 = 310.
    EXPECT_EQ(310u, U32(b + 10));
    const uint8_t* h = b + 14;
    EXPECT_EQ(40u, U32(h));
    EXPECT_EQ((uint32_t)width, U32(h + 4));
    EXPECT_EQ((uint32_t)height, U32(h + 8));
    EXPECT_EQ(1, U16(h + 12));
    EXPECT_EQ(8, U16(h + 14));
    EXPECT_EQ(0u, U32(h + 16));
    EXPECT_EQ((uint32_t)(stride * height), U32(h + 20));
    // Pixels per metre in both directions, about 96 to the inch.
    EXPECT_EQ(3780u, U32(h + 24));
    EXPECT_EQ(3780u, U32(h + 28));
    EXPECT_EQ(64u, U32(h + 32));
    EXPECT_EQ(0u, U32(h + 36));
    for (int i = 0; i < 64; i++) {
        SCOPED_TRACE(i);
        const uint8_t* entry = h + 40 + 4 * i;
        EXPECT_EQ(GetBValue(book->palette[i]), entry[0]);
        EXPECT_EQ(GetGValue(book->palette[i]), entry[1]);
        EXPECT_EQ(GetRValue(book->palette[i]), entry[2]);
        EXPECT_EQ(0, entry[3]);
    }
    const uint8_t* pixels = h + 296;
    for (int row = 0; row < height; row++) {
        // The bytes at 101 to 103 of each row belong to no pixel and must be 0, not leftover
        // memory.
        for (int pad = width; pad < stride; pad++) EXPECT_EQ(0, pixels[row * stride + pad]) << row;
    }
    // Rows are stored bottom first: the corner is white and the first bar is palette red.
    EXPECT_EQ(RGB(255, 255, 255), book->palette[pixels[(height - 1) * stride]]);
    bool red = false;
    for (int i = 0; i < stride * height; i++) red = red || book->palette[pixels[i]] == book->palette[10];
    EXPECT_TRUE(red);
}

// The block has no file header and starts with the info header. The object's rectangle of 60 x 40
// sets the size, and 60 needs no padding, so the block is 296 + 2400 = 2696 bytes. The caller owns
// it and frees it.
TEST_F(ChartBitmapTest, TheSelectedChartObjectGoesToTheClipboardBlock)
{
    GridBody* grid = &ActiveSheet()->grid;
    // Object 0 stays zeroed and so is not a chart; it serves as the wrong selection at the end.
    ASSERT_EQ(1, AllocZeroed(&grid->objects, 2 * sizeof(DrawingObject)));
    grid->objectCount = 2;
    grid->objects[1].type = OT_CHART;
    grid->objects[1].rect = {30, 40, 90, 80};
    MakeTextFreeChart(&grid->objects[1].chart, CHART_PIE, 1);
    DupString(&grid->objects[1].chart.series[0].values, L"{1,2}");
    grid->selectedObject = 1;
    HGLOBAL block = ConvertChartBitmapToDib();
    ASSERT_NE(nullptr, block);
    EXPECT_EQ((SIZE_T)(296 + 60 * 40), GlobalSize(block));
    const uint8_t* h = (const uint8_t*)GlobalLock(block);
    EXPECT_EQ(40u, U32(h));
    EXPECT_EQ(60u, U32(h + 4));
    EXPECT_EQ(40u, U32(h + 8));
    EXPECT_EQ(8, U16(h + 14));
    EXPECT_EQ(64u, U32(h + 32));
    GlobalUnlock(block);
    GlobalFree(block);

    // Nothing selected, or a selection that is no chart: no picture.
    grid->selectedObject = -1;
    EXPECT_EQ(nullptr, ConvertChartBitmapToDib());
    grid->selectedObject = 0;
    EXPECT_EQ(nullptr, ConvertChartBitmapToDib());
}

TEST_F(ChartBitmapTest, AShortWriteIsAFailure)
{
    MakeChartSheet();
    std::wstring path = TempPath();
    // A handle opened for reading takes no bytes.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    // The write fails for lack of write access, and the failure is reported by the return value
    // alone, without a message box.
    EXPECT_EQ(0, WriteChartBmp(file));
    CloseHandle(file);
    DeleteFileW(path.c_str());
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
}

// Draws each chart over a blue canvas with a margin of 10 pixels and counts the margin pixels that
// changed. The loop relies on the type constants being consecutive from CHART_COLUMN to
// CHART_BUBBLE.
TEST_F(ChartTest, EveryTypeStaysInsideItsRectangleAtEverySize)
{
    static const int sizes[] = {0, 1, 2, 3, 7, 40, 401};
    // No data, a single value, values without any spread, values far beyond the range of an int,
    // and values whose sum is 0.
    static const wchar_t* const values[] = {NULL, L"{5}", L"{3,3,3}", L"{1E+300,-1E+300,5}", L"{0,0}"};
    const COLORREF outside = RGB(0, 0, 255);
    for (int type = CHART_COLUMN; type <= CHART_BUBBLE; type++) {
        for (const wchar_t* text : values) {
            ChartRecord chart;
            MakeTextFreeChart(&chart, type, 2);
            // Axis options, legend and titles are all set, so that they compete for space even in
            // a rectangle of 0 or 1 pixels.
            chart.valueAxis.flags = chart.categoryAxis.flags = 0x0F;
            chart.legendShown = 1;
            DupString(&chart.title, L"Title");
            DupString(&chart.valueAxis.title, L"Values");
            DupString(&chart.categoryAxis.title, L"Categories");
            for (int i = 0; i < 2; i++) {
                DupString(&chart.series[i].values, text);
                chart.series[i].labelFlags = i ? 0x01 : 0x16;
                chart.series[i].markerType = 3;
                chart.series[i].linePattern = i ? 2 : 0;
            }
            // Three categories against one or two values also cover categories that have no value.
            DupString(&chart.series[0].categories, L"{\"a\",\"b\",\"c\"}");
            // The same record is drawn at all 49 sizes, so anything a drawing leaves behind meets
            // the next one. The busy mark must be back at 0 each time.
            for (int w : sizes) {
                for (int h : sizes) {
                    SCOPED_TRACE(testing::Message() << "type " << type << " values " << (text ? text : L"none")
                                                    << " size " << w << "x" << h);
                    DibCanvas canvas(w + 20, h + 20, outside);
                    RECT rect = {10, 10, 10 + w, 10 + h};
                    DrawChart(canvas.dc, &chart, &rect);
                    EXPECT_EQ(0, canvas.CountOutside(rect, outside));
                    EXPECT_EQ(0, ChartLayout.busy);
                }
            }
            FreeChartRecord(&chart);
        }
    }
}

TEST_F(ChartBitmapTest, ColoursOutsideThePaletteTakeTheNearestEntry)
{
    MakeChartSheet();
    ActiveSheet()->chart.valueAxis.flags |= AXIS_GRIDLINES;
    // The gridlines' light grey is no longer in the palette; a near grey is.
    for (int i = 0; i < 64; i++) {
        // Each exact match has to go, or it would be chosen before the near grey. Entry 50 then
        // differs by only 2 in each component.
        if (book->palette[i] == RGB(192, 192, 192)) book->palette[i] = RGB(0, 0, 0);
    }
    book->palette[50] = RGB(190, 190, 190);
    // With a chart sheet active, no object has to be selected: the sheet's own chart is converted.
    HGLOBAL block = ConvertChartBitmapToDib();
    ASSERT_NE(nullptr, block);
    const uint8_t* b = (const uint8_t*)GlobalLock(block);
    // Rounds the width up to a multiple of 4, so 101 becomes 104.
    int width = (int)U32(b + 4), height = (int)U32(b + 8), stride = (width + 3) & ~3;
    int grey = 0;
    for (int i = 0; i < stride * height; i++) grey += b[296 + i] == 50;
    EXPECT_GT(grey, 0);
    GlobalUnlock(block);
    GlobalFree(block);
}

}  // namespace
