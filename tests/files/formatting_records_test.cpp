// Fonts, number formats, cell formats, styles and the palette through files.
#include "files/workbook_file.h"
#include "tests/files/workbook_file_test_support.h"

#include <string.h>

namespace {

static const int Versions[] = {FORMULA_BIFF8, FORMULA_BIFF5};

// The pitchAndFamily field is left out, because for a face that is not installed it comes from the
// file; the round trip checks it by itself on font 5.
static void ExpectFontsEqual(const FontRecord& a, const FontRecord& b)
{
    EXPECT_STREQ(a.face, b.face);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.style, b.style);
    EXPECT_EQ(a.colour, b.colour);
    EXPECT_EQ(a.weight, b.weight);
    EXPECT_EQ(a.underline, b.underline);
    EXPECT_EQ(a.charSet, b.charSet);
}

static void ExpectXfsEqual(const XfRecord& a, const XfRecord& b)
{
    EXPECT_EQ(a.font, b.font);
    EXPECT_EQ(a.numberFormat, b.numberFormat);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.horizontalAlign, b.horizontalAlign);
    EXPECT_EQ(a.verticalAlign, b.verticalAlign);
    EXPECT_EQ(a.fillPattern, b.fillPattern);
    EXPECT_EQ(a.patternColour, b.patternColour);
    EXPECT_EQ(a.backgroundColour, b.backgroundColour);
    EXPECT_EQ(a.topStyle, b.topStyle);
    EXPECT_EQ(a.topColour, b.topColour);
    EXPECT_EQ(a.leftStyle, b.leftStyle);
    EXPECT_EQ(a.leftColour, b.leftColour);
    EXPECT_EQ(a.bottomStyle, b.bottomStyle);
    EXPECT_EQ(a.bottomColour, b.bottomColour);
    EXPECT_EQ(a.rightStyle, b.rightStyle);
    EXPECT_EQ(a.rightColour, b.rightColour);
}

TEST_F(WorkbookFileTest, FormattingTablesRoundTrip)
{
    for (int version : Versions) {
        SCOPED_TRACE(version);
        // AddFont, SetNumberFormatCode and AddXf take no workbook argument, so workbook 0 is made
        // current before they run.
        OpenWorkbooks.current = 0;
        Workbook* book = Saved();
        // Fonts 4, 5 and 6 of the model are 5, 6 and 7 in the file.
        AddFont(L"Courier New", 200, 0x02);
        AddFont(L"No Such Face Here", 240, 0x08);
        int last = AddFont(L"Times New Roman", 280, 0);
        ASSERT_EQ(1, SetNumberFormatCode(164, L"0.000\"kg\""));
        ASSERT_EQ(1, SetNumberFormatCode(165, L"[Red]#,##0;(#,##0)"));
        // The copy supplies values for fields not set below and leaves format 15 itself unchanged.
        XfRecord xf = book->xfs[15];
        xf.font = (uint16_t)last;
        xf.numberFormat = 164;
        xf.flags = XF_LOCKED | XF_FORMULA_HIDDEN | XF_WRAP;
        xf.horizontalAlign = 6;
        xf.verticalAlign = 1;
        // For a solid fill the file holds the two colours the other way round from the model, so
        // 64 and 10 have to be swapped on writing and again on loading.
        xf.fillPattern = 1;
        xf.patternColour = 64;
        xf.backgroundColour = 10;
        // Each side has its own style and colour (2/12, 5/13, 6/14, 7/15), so two sides swapped on
        // the way fail the comparison.
        xf.topStyle = 2;
        xf.topColour = 12;
        xf.leftStyle = 5;
        xf.leftColour = 13;
        xf.bottomStyle = 6;
        xf.bottomColour = 14;
        xf.rightStyle = 7;
        xf.rightColour = 15;
        AddXf(xf);
        // Alignment and borders carry over from the first format. Font 4 is the first index that
        // the file shifts, and pattern 3 is not solid.
        xf.font = 4;
        xf.numberFormat = 165;
        xf.fillPattern = 3;
        xf.patternColour = 20;
        xf.backgroundColour = 21;
        xf.flags = XF_LOCKED | XF_STYLE;
        AddXf(xf);
        // Entries 8 and 63 are the first and last that a PALETTE record covers.
        book->palette[8] = RGB(1, 2, 3);
        book->palette[63] = RGB(250, 251, 252);

        ASSERT_EQ(1, SaveAndReload(version));
        EXPECT_EQ(0u, RecordedMessageBoxes().size());
        book = Saved();
        Workbook* loaded = Loaded();
        // The counts are asserted before the loops, which index both tables by the saved
        // workbook's count.
        ASSERT_EQ(book->fontCount, loaded->fontCount);
        for (int i = 0; i < book->fontCount; i++) {
            SCOPED_TRACE(i);
            ExpectFontsEqual(book->fonts[i], loaded->fonts[i]);
        }
        // A face that is not installed keeps the file's family.
        EXPECT_EQ(0x22, loaded->fonts[5].pitchAndFamily);
        ASSERT_EQ(book->xfCount, loaded->xfCount);
        for (int i = 0; i < book->xfCount; i++) {
            SCOPED_TRACE(i);
            ExpectXfsEqual(book->xfs[i], loaded->xfs[i]);
        }
        ASSERT_EQ(book->formatCount, loaded->formatCount);
        for (int i = 0; i < book->formatCount; i++) {
            // Formats are matched by id, so their order in the loaded table is free; a result
            // equal to formatCount means the id was not found.
            int at = FindNumberFormat(loaded, book->formats[i].id);
            ASSERT_LT(at, loaded->formatCount);
            EXPECT_STREQ(book->formats[i].code, loaded->formats[at].code);
        }
        ASSERT_EQ(book->styleCount, loaded->styleCount);
        for (int i = 0; i < book->styleCount; i++) {
            EXPECT_EQ(book->styles[i].xf, loaded->styles[i].xf);
            EXPECT_EQ(book->styles[i].builtinId, loaded->styles[i].builtinId);
        }
        EXPECT_EQ(0, memcmp(book->palette, loaded->palette, sizeof book->palette));
        // A fatal failure inside StartOver leaves only StartOver, so the macro is needed to end
        // this test too.
        ASSERT_NO_FATAL_FAILURE(StartOver());
    }
}

// The bytes the writer gives one XF and the font index that skips 4.
TEST_F(WorkbookFileTest, CellFormatBytesAsWritten)
{
    Workbook* book = Saved();
    AddFont(L"Arial", 200, 0);      // model font 4
    XfRecord xf = book->xfs[15];
    xf.font = 4;
    xf.fillPattern = 1;
    // Colour 70 lies above the palette's last entry, 63, and has to come out as an automatic
    // colour: 64 for the pattern, 65 for the background.
    xf.patternColour = 70;
    xf.backgroundColour = 10;
    xf.bottomStyle = 9;             // thin dash-dot: BIFF8 only
    int index = AddXf(xf);
    xf.fillPattern = 2;
    xf.patternColour = 70;
    xf.backgroundColour = 70;
    AddXf(xf);
    for (int version : Versions) {
        SCOPED_TRACE(version);
        book = Saved();
        // WriteXlsWorkbook is given no version, so the workbook's biffVersion has to select the
        // form.
        book->biffVersion = (uint8_t)version;
        // Emptying the file keeps bytes of the BIFF8 pass from trailing the BIFF5 one.
        file.Truncate(0);
        ASSERT_EQ(1, WriteXlsWorkbook(file.handle));
        std::vector<StreamRecord> xfs = RecordsWithId(SplitRecords(ReadWorkbookStream(file.handle)), BIFF_XF);
        // The two added formats are the last ones, at index and index + 1, so index + 2 records
        // must exist before either is read.
        ASSERT_EQ((size_t)index + 2, xfs.size());
        const std::vector<uint8_t>& solid = xfs[(size_t)index].body;
        const std::vector<uint8_t>& patterned = xfs[(size_t)index + 1].body;
        EXPECT_EQ(5, BodyU16(solid, 0));
        if (version == FORMULA_BIFF8) {
            ASSERT_EQ(20u, solid.size());
            // The solid fill's colour is the file's pattern colour; the model's
            // automatic pattern colour goes to the background.
            EXPECT_EQ(10 | 64 << 7, BodyU16(solid, 18));
            EXPECT_EQ(9, (solid[11] >> 4) & 0x0F);
            // Both colours are 70 here: 64 + 65 * 128 = 8,384, with no swap for a pattern that is
            // not solid.
            EXPECT_EQ(64 | 65 << 7, BodyU16(patterned, 18));
        } else {
            ASSERT_EQ(16u, solid.size());
            uint32_t fill = LoadLittleU32(solid.data() + 8);
            EXPECT_EQ(10u, fill & 0x7F);
            EXPECT_EQ(64u, (fill >> 7) & 0x7F);
            // BIFF5 has three bits for a line style, so 9 must be replaced, not cut: 9 & 7 would
            // give 1, while 3 is expected.
            EXPECT_EQ(3u, (fill >> 22) & 7);
        }
        // An unchanged palette is written only to BIFF5.
        size_t palettes = RecordsWithId(SplitRecords(ReadWorkbookStream(file.handle)), BIFF_PALETTE).size();
        EXPECT_EQ(version == FORMULA_BIFF8 ? 0u : 1u, palettes);
    }
}

// A file's indexes that name nothing are kept inside the tables.
TEST_F(WorkbookFileTest, FormattingIndexesFromAFileAreChecked)
{
    std::vector<uint8_t> stream;
    AppendRecord(stream, BIFF_BOF, BofBody(FORMULA_BIFF8, SUBSTREAM_GLOBALS));
    std::vector<uint8_t> font = {200, 0, 0, 0, 0xFF, 0x7F, 0x90, 1, 0, 0, 0, 0, 0, 0, 1, 0, 'A'};
    AppendRecord(stream, BIFF_FONT, font);
    std::vector<uint8_t> xf(20, 0);
    xf[0] = 9;          // font 9 of a file with one font
    xf[2] = 200;        // a format id that the workbook lacks
    AppendRecord(stream, BIFF_XF, xf);
    // The first word is 0x8010: bit 15 marks a built-in style and the low 12 bits give XF 16.
    AppendRecord(stream, BIFF_STYLE, {0x10, 0x80, 0, 0xFF});   // XF 16 of a file with one XF
    std::vector<uint8_t> palette;
    // The count claims 300 colours, but only three of four bytes each follow, which fill entries
    // 8, 9 and 10.
    AppendU16(palette, 300);
    for (int i = 0; i < 3; i++) {
        for (uint8_t byte : {9, 8, 7, 0}) palette.push_back(byte);
    }
    AppendRecord(stream, BIFF_PALETTE, palette);
    AppendRecord(stream, BIFF_EOF, {});
    ASSERT_EQ(1, LoadStream(FORMULA_BIFF8, stream));
    Workbook* loaded = Loaded();
    ASSERT_EQ(1, loaded->fontCount);
    // The file brings one XF, yet the table must hold at least 16, since format 15 is used as the
    // base for cells.
    ASSERT_LE(16, loaded->xfCount);
    for (int i = 0; i < loaded->xfCount; i++) EXPECT_LT(loaded->xfs[i].font, loaded->fontCount);
    EXPECT_EQ(0, loaded->xfs[0].numberFormat);
    for (int i = 0; i < loaded->styleCount; i++) EXPECT_LT(loaded->styles[i].xf & 0x0FFF, loaded->xfCount);
    // Only the colours the record holds are read.
    EXPECT_EQ(RGB(9, 8, 7), loaded->palette[10]);
    EXPECT_EQ(DefaultPalette[11], loaded->palette[11]);
}

}  // namespace
