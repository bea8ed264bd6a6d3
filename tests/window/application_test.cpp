// What start-up leaves behind for the painters: the fonts, the shared pens and
// brushes, the seventeen pattern brushes from bitmaps whose bits are the fill
// patterns, the other bitmaps of the resources, and the private clipboard format.
#include "tests/window/gui_test_support.h"
#include "objects/controls.h"
#include "resources/resource_ids.h"
#include "workbook/cell_blocks.h"
#include "workbook/memory.h"

namespace {

// Checks the drawing objects that start-up made, through the global tool sets the painters share,
// and then their release. The first tests read only: they paint with each pattern brush, load the
// bitmap resources, and inspect the fonts, pens and clipboard format. The last test frees the
// shared objects and builds them again, because every test in the process works on the same
// globals. A test that left them freed would break whichever painting test ran next.
class ApplicationTest : public GuiTest {};

// Each pattern's rows top first, bit 7 the leftmost pixel, a set bit in the pattern colour.
static const struct {
    // Numbers start at 2, so a pattern's brush sits at index pattern - 2: pattern 2 uses brush 0
    // and pattern 18 uses brush 16.
    int pattern;
    BYTE rows[8];
} FillPatterns[] = {
    {2, {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}}, {3, {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}},
    {4, {0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44}}, {5, {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF}},
    {6, {0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33}}, {7, {0x33, 0x99, 0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66}},
    {8, {0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC, 0x99}}, {9, {0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC}},
    {10, {0x33, 0xFF, 0xCC, 0xFF, 0x33, 0xFF, 0xCC, 0xFF}}, {11, {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF}},
    {12, {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}}, {13, {0x11, 0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22}},
    {14, {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88}}, {15, {0x11, 0x11, 0x11, 0xFF, 0x11, 0x11, 0x11, 0xFF}},
    {16, {0x11, 0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA}}, {17, {0x11, 0x00, 0x44, 0x00, 0x11, 0x00, 0x44, 0x00}},
    {18, {0x01, 0x00, 0x10, 0x00, 0x01, 0x00, 0x10, 0x00}},
};

// Fills an 8 x 8 DIB with the brush, text colour black and background white,
// as the fill routine sets them; the rows of pixels that came out black.
static void PaintPattern(HBRUSH brush, BYTE rows[8])
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 8;
    // A negative height makes the DIB top-down, so pixels[0] is the top left pixel and the rows
    // compare with the table without flipping.
    info.bmiHeader.biHeight = -8;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = NULL;
    HDC dc = CreateCompatibleDC(NULL);
    HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    HGDIOBJ old = SelectObject(dc, section);
    // A brush made from a one-bit bitmap takes its two colours from the device context when it
    // paints, so both are set before FillRect.
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    RECT all = {0, 0, 8, 8};
    FillRect(dc, &all, brush);
    // GDI may batch drawing calls; without the flush the bits could be read before the fill has
    // reached them.
    GdiFlush();
    const uint32_t* pixels = (const uint32_t*)bits;
    for (int y = 0; y < 8; y++) {
        rows[y] = 0;
        for (int x = 0; x < 8; x++) {
            // The mask drops the unused top byte of a 32-bit pixel. Column 0 maps to bit 7, so
            // black at columns 1, 3, 5 and 7 gives 0x40 + 0x10 + 0x04 + 0x01 = 0x55.
            if ((pixels[y * 8 + x] & 0xFFFFFF) == 0) rows[y] |= (BYTE)(0x80 >> x);
        }
    }
    // The section has to leave the context before it is deleted, since GDI does not delete a
    // bitmap that is still selected.
    SelectObject(dc, old);
    DeleteObject(section);
    DeleteDC(dc);
}

TEST_F(ApplicationTest, PatternBrushesPaintTheFillPatternsBitForBit)
{
    static_assert(sizeof FillPatterns / sizeof FillPatterns[0] == PATTERN_BRUSH_COUNT, "one row per brush");
    for (const auto& row : FillPatterns) {
        SCOPED_TRACE(row.pattern);
        HBRUSH brush = ViewDrawingTools.patternBrushes[row.pattern - 2];
        ASSERT_NE(brush, (HBRUSH)NULL);
        BYTE painted[8];
        PaintPattern(brush, painted);
        for (int y = 0; y < 8; y++) EXPECT_EQ(painted[y], row.rows[y]) << "row " << y;
    }
}

TEST_F(ApplicationTest, BitmapResourcesHaveTheirSizes)
{
    struct Row {
        int id;
        int width, height;
    };
    static const Row rows[] = {{IDB_CONTROL_GLYPHS, 13, 78}, {IDB_SCROLL_TRACK, 8, 8}, {IDB_TOOLBAR_FUNCTIONS, 32, 16}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        HBITMAP bitmap = LoadBitmapW(GetModuleHandleW(NULL), MAKEINTRESOURCEW(row.id));
        ASSERT_NE(bitmap, (HBITMAP)NULL);
        BITMAP info = {};
        GetObjectW(bitmap, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, row.width);
        EXPECT_EQ(info.bmHeight, row.height);
        DeleteObject(bitmap);
    }
    // Walks the identifiers as one unbroken range, so a new pattern bitmap must be numbered
    // without a gap.
    for (int id = IDB_PATTERN_FIRST; id <= IDB_PATTERN_LAST; id++) {
        SCOPED_TRACE(id);
        HBITMAP bitmap = LoadBitmapW(GetModuleHandleW(NULL), MAKEINTRESOURCEW(id));
        ASSERT_NE(bitmap, (HBITMAP)NULL);
        BITMAP info = {};
        GetObjectW(bitmap, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, 8);
        EXPECT_EQ(info.bmHeight, 8);
        // One bit per pixel is what lets the brush take the context's colours; a deeper bitmap
        // would paint its own.
        EXPECT_EQ(info.bmBitsPixel, 1);
        DeleteObject(bitmap);
    }
    EXPECT_NE(LoadIconW(GetModuleHandleW(NULL), MAKEINTRESOURCEW(IDI_CELLVANE)), (HICON)NULL);
}

TEST_F(ApplicationTest, InterfaceFontsTakeTheMainWindowsFontHeight)
{
    HDC dc = GetDC(MainChildWindows.main);
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    ReleaseDC(MainChildWindows.main, dc);
    struct Row {
        HFONT font;
        LONG weight;
    };
    const Row rows[] = {{SharedDrawingTools.uiFont, FW_NORMAL}, {ViewDrawingTools.uiBoldFont, FW_BOLD}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.weight);
        ASSERT_NE(row.font, (HFONT)NULL);
        LOGFONTW font = {};
        GetObjectW(row.font, sizeof font, &font);
        // A negative lfHeight asks for a character height, which is the cell height less the
        // internal leading: a tmHeight of 16 with a leading of 3 gives -13.
        EXPECT_EQ(font.lfHeight, -(metrics.tmHeight - metrics.tmInternalLeading));
        EXPECT_EQ(font.lfWeight, row.weight);
        // GetObjectW returns the face that was asked for, so this holds even where the font mapper
        // substitutes another.
        EXPECT_STREQ(font.lfFaceName, L"Helvetica");
    }
}

TEST_F(ApplicationTest, SharedToolsAndTheClipboardFormatExist)
{
    const SharedDrawingToolSet& tools = SharedDrawingTools;
    EXPECT_NE(tools.lightGreyPen, (HPEN)NULL);
    EXPECT_NE(tools.greyPen, (HPEN)NULL);
    EXPECT_NE(tools.redPen, (HPEN)NULL);
    EXPECT_NE(tools.bluePen, (HPEN)NULL);
    EXPECT_NE(tools.blueBrush, (HBRUSH)NULL);
    EXPECT_NE(tools.glyphBitmap, (HBITMAP)NULL);
    EXPECT_NE(tools.trackBrush, (HBRUSH)NULL);
    ASSERT_NE(Application.clipboardFormat, 0u);
    // Windows returns the same number each time a name is registered, so equality proves which
    // name start-up used.
    EXPECT_EQ(RegisterClipboardFormatW(L"Cellvane"), Application.clipboardFormat);
}

TEST_F(ApplicationTest, FreeGdiResourcesReleasesTheSharedObjectsUndoClipboardAndMacroFrames)
{
    ASSERT_EQ(1, SetCellFromText(-1, 0, 0, L"kept", 0, CELL_FIT_NONE));
    // Counted after the cell is stored, so the cell's memory belongs to the baseline and must
    // survive the release.
    long before = CountLiveBlocks();
    SheetRange a1 = {0, {0, 0, 0, 0}};
    ASSERT_EQ(1, PushRangeUndo(UNDO_ENTRY, &a1));
    ASSERT_EQ(1, MakeCellBlock(&InternalClipboard.block, &a1, BLOCK_KEEP_HIDDEN));
    InternalClipboard.present = 1;
    InternalClipboard.workbook = 0;
    ASSERT_TRUE(AllocOrComplain(&MacroStack.frames, 4 * sizeof(MacroFrame)));
    MacroStack.capacity = 4;
    // Guards the later comparison: had the undo entry, the block and the frames allocated nothing,
    // an equal count would prove nothing.
    ASSERT_GT(CountLiveBlocks(), before);

    FreeGdiResources();
    EXPECT_EQ(UndoStack.count, 0);
    EXPECT_EQ(InternalClipboard.present, 0);
    EXPECT_EQ(MacroStack.frames, (MacroFrame*)NULL);
    EXPECT_EQ(CountLiveBlocks(), before);
    const SharedDrawingToolSet& shared = SharedDrawingTools;
    const void* handles[] = {shared.lightGreyPen, shared.greyPen, shared.redPen, shared.bluePen, shared.blueBrush,
                             shared.glyphBitmap, shared.trackBrush, shared.uiFont, ViewDrawingTools.uiBoldFont};
    for (const void* handle : handles) EXPECT_EQ(handle, (const void*)NULL);
    for (HBRUSH brush : ViewDrawingTools.patternBrushes) EXPECT_EQ(brush, (HBRUSH)NULL);

    // The tests after this one paint with them again.
    CreateGdiResources();
    EXPECT_NE(SharedDrawingTools.uiFont, (HFONT)NULL);
    EXPECT_NE(ViewDrawingTools.patternBrushes[0], (HBRUSH)NULL);
}

}  // namespace
