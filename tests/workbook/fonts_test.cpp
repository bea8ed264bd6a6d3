// Fonts and cell formats: find-or-add sharing, equality, the zoom-keyed
// screen-font cache and the face enumeration. No face or glyph metric is
// asserted: the fonts installed decide those.
#include "tests/common/allocation_failures.h"
#include "tests/common/test_support.h"

#include <string.h>

namespace {

// Exercises the font and cell-format tables of a workbook that SetUp makes new for each test,
// reached through `book`. The table tests add a record with FindOrAddFont or FindOrAddXf and
// compare the returned index and the table's count with the count read just before the call. The
// drawing tests take a handle from GetFontHandle, which follows the active sheet's zoom, and read
// back through Described what was asked of GDI rather than which font it picked. GridMetrics lies
// outside the workbook, so its zoom is set to 0 on both sides of a test.
class FontsTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        GridMetrics.zoom = 0;
        // A fatal failure here keeps GoogleTest from running the test body, so no test goes on to
        // use a null `book`.
        ASSERT_EQ(1, CreateWorkbook(NULL));
        book = CurrentWorkbook();
    }
    void TearDown() override
    {
        ModelTest::TearDown();
        GridMetrics.zoom = 0;
    }

    // The logical font a handle was made from.
    static LOGFONTA Described(HFONT font)
    {
        LOGFONTA lf;
        memset(&lf, 0, sizeof lf);
        // GetObjectA answers the number of bytes it copied. A null handle gives 0, which fails the
        // check and leaves the zeroed structure to be returned.
        EXPECT_EQ((int)sizeof lf, GetObjectA(font, sizeof lf, &lf));
        return lf;
    }

    // Borrowed from CurrentWorkbook; the fixture does not free it.
    Workbook* book = NULL;
};

// The rows build on each other in one workbook, so their order matters. A new workbook holds 4
// fonts: row 0 gets index 4, row 1 finds it again, row 2 gets 5 and row 3 gets 6. Row 8 must then
// answer 6 and row 9 must answer 5. Seven of the ten rows add a record.
TEST_F(FontsTest, EqualFontsShareAnIndex)
{
    static const struct {
        const wchar_t* face;
        uint32_t style;
        int height;
        int colour;
        int sameAs;     // row whose index is expected, or -1 for a new entry
    } cases[] = {
        {L"Courier New", FONT_PLAIN, 200, AUTOMATIC_FONT_COLOUR, -1},
        {L"COURIER new", FONT_PLAIN, 200, AUTOMATIC_FONT_COLOUR, 0},   // faces differ only in case
        {L"Courier New", FONT_PLAIN, 200, 10, -1},                     // another colour
        {L"Courier New", FONT_BOLD, 200, AUTOMATIC_FONT_COLOUR, -1},
        {L"Courier New", FONT_ITALIC, 200, AUTOMATIC_FONT_COLOUR, -1},
        {L"Courier New", FONT_UNDERLINE, 200, AUTOMATIC_FONT_COLOUR, -1},
        {L"Courier New", FONT_STRIKE_OUT, 200, AUTOMATIC_FONT_COLOUR, -1},
        {L"Courier New", FONT_PLAIN, 220, AUTOMATIC_FONT_COLOUR, -1},
        {L"courier new", FONT_BOLD, 200, AUTOMATIC_FONT_COLOUR, 3},
        {L"Courier New", FONT_PLAIN, 200, 10, 2},
    };
    int indexes[sizeof cases / sizeof cases[0]];
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        int count = book->fontCount;
        indexes[i] = FindOrAddFont(c.face, c.style, c.height, c.colour);
        if (c.sameAs < 0) {
            // A new record goes to the end of the table, so its index is the count from before the
            // call.
            EXPECT_EQ(count, indexes[i]);
            EXPECT_EQ(count + 1, book->fontCount);
        } else {
            EXPECT_EQ(indexes[c.sameAs], indexes[i]);
            EXPECT_EQ(count, book->fontCount);
        }
    }
    EXPECT_EQ(0, (int)RecordedMessageBoxes().size());
}

// The style flags end up in three fields. Bold shows only as weight 700 and underline only in its
// own field, while italic (2) and strike-out (8) are bits of the style, so all four flags together
// give style 10, weight 700 and underline 1.
TEST_F(FontsTest, NewFontRecordFields)
{
    static const struct {
        uint32_t style;
        uint16_t styleBits;
        uint16_t weight;
        uint8_t underline;
    } cases[] = {
        {FONT_PLAIN, 0, 400, 0},
        {FONT_BOLD, 0, 700, 0},
        {FONT_ITALIC, 2, 400, 0},
        {FONT_STRIKE_OUT, 8, 400, 0},
        {FONT_UNDERLINE, 0, 400, 1},
        {FONT_BOLD | FONT_ITALIC | FONT_UNDERLINE | FONT_STRIKE_OUT, 10, 700, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        int index = FindOrAddFont(L"Courier New", c.style, 300, 12);
        const FontRecord* font = &book->fonts[index];
        EXPECT_EQ(c.styleBits, font->style);
        EXPECT_EQ(c.weight, font->weight);
        EXPECT_EQ(c.underline, font->underline);
        EXPECT_EQ(300, font->height);
        EXPECT_EQ(12, font->colour);
        EXPECT_EQ(0, font->reserved);
        EXPECT_STREQ(L"Courier New", font->face);
        // Adding a record makes no GDI font. The handle stays null and its zoom 0 until
        // GetFontHandle is asked for it.
        EXPECT_EQ(nullptr, font->screenFont);
        EXPECT_EQ(0, font->cachedZoom);
    }
}

TEST_F(FontsTest, AnUnknownFaceKeepsFontZerosFamilyAndCharacterSet)
{
    // Font 0 gets these two values first, so that finding them in the new record points to a copy
    // from font 0 and not to a fixed default.
    book->fonts[0].pitchAndFamily = 0x22;
    book->fonts[0].charSet = 0x81;
    int index = FindOrAddFont(L"Qzx Unheard Of Face", FONT_PLAIN, 200, AUTOMATIC_FONT_COLOUR);
    EXPECT_EQ(0x22, book->fonts[index].pitchAndFamily);
    EXPECT_EQ(0x81, book->fonts[index].charSet);
}

TEST_F(FontsTest, AChartFontIsNeverSharedWithCells)
{
    int index = FindOrAddFont(L"Courier New", FONT_PLAIN, 200, AUTOMATIC_FONT_COLOUR);
    // A nonzero `reserved` marks a chart's font. The same request must then pass over this record,
    // although every other field still matches, and append one with `reserved` 0.
    book->fonts[index].reserved = 1;
    int again = FindOrAddFont(L"Courier New", FONT_PLAIN, 200, AUTOMATIC_FONT_COLOUR);
    EXPECT_NE(index, again);
    EXPECT_EQ(0, book->fonts[again].reserved);
}

// Each row changes one thing in a copy of the base record. "Arial Black" begins with the whole
// base face, so a comparison that stopped at the shorter name would miss it. The character at
// position 20 lies behind the terminator of "Arial" and must not count.
TEST_F(FontsTest, AreFontsEqualComparesEveryFieldButTheHandles)
{
    typedef void (*Change)(FontRecord*);
    static const struct {
        const char* name;
        // Lambdas without captures convert to plain function pointers, which lets them stand in a
        // static table.
        Change change;
        int equal;
    } cases[] = {
        {"height", [](FontRecord* f) { f->height++; }, 0},
        {"style", [](FontRecord* f) { f->style ^= 2; }, 0},
        {"colour", [](FontRecord* f) { f->colour = 8; }, 0},
        {"weight", [](FontRecord* f) { f->weight = 700; }, 0},
        {"underline", [](FontRecord* f) { f->underline = 0x21; }, 0},
        {"pitch and family", [](FontRecord* f) { f->pitchAndFamily ^= 1; }, 0},
        {"character set", [](FontRecord* f) { f->charSet ^= 1; }, 0},
        {"chart font", [](FontRecord* f) { f->reserved = 1; }, 0},
        {"face", [](FontRecord* f) { f->face[0] = L'B'; }, 0},
        {"longer face", [](FontRecord* f) { wcscpy(f->face, L"Arial Black"); }, 0},
        {"face case", [](FontRecord* f) { wcscpy(f->face, L"aRIAL"); }, 1},
        {"after the face", [](FontRecord* f) { f->face[20] = L'x'; }, 1},
        {"cached handles", [](FontRecord* f) { f->cachedZoom = 75; f->screenFont = (HFONT)1; }, 1},
    };
    FontRecord base;
    memset(&base, 0, sizeof base);
    base.height = 200;
    base.colour = AUTOMATIC_FONT_COLOUR;
    base.weight = 400;
    wcscpy(base.face, L"Arial");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FontRecord other = base;
        c.change(&other);
        EXPECT_EQ(c.equal, AreFontsEqual(&base, &other));
        // Compared in both orders, because the answer must not depend on which record comes first.
        EXPECT_EQ(c.equal, AreFontsEqual(&other, &base));
    }
}

TEST_F(FontsTest, ObjectFontIsAddedOnceAsTheFifthFont)
{
    ASSERT_EQ(4, book->fontCount);
    // The first call appends the font and the second must find it, so the count goes from 4 to 5
    // and no further. Its height of 160 is in twentieths of a point, that is 8 points.
    EXPECT_EQ(4, GetObjectFontIndex());
    EXPECT_EQ(4, GetObjectFontIndex());
    ASSERT_EQ(5, book->fontCount);
    const FontRecord* font = &book->fonts[4];
    EXPECT_STREQ(L"Tahoma", font->face);
    EXPECT_EQ(160, font->height);
    EXPECT_EQ(AUTOMATIC_FONT_COLOUR, font->colour);
    EXPECT_EQ(400, font->weight);
    EXPECT_EQ(0, font->style);
    EXPECT_EQ(0, font->underline);
}

// The requested font matches none in the new workbook, so the run without a failure has to append
// it. In the failing runs the answer is 0, which is still a usable index, and both the count and
// the table's address must be as `prepare` saw them.
TEST_F(FontsTest, OutOfMemoryInFindOrAddFontAnswersFontZero)
{
    int count = 0, index = 0;
    FontRecord* fonts = NULL;
    RunEachAllocationFailing({
        .prepare =
            [&] {
                count = book->fontCount;
                fonts = book->fonts;
            },
        .act = [&] { index = FindOrAddFont(L"Courier New", FONT_ITALIC, 260, 9); },
        .check =
            [&](AllocationFailureRun& run) {
                if (!run.failed) {
                    EXPECT_EQ(count, index);
                    return;
                }
                EXPECT_EQ(0, index);
                EXPECT_EQ(count, book->fontCount);
                EXPECT_EQ(fonts, book->fonts);
            },
        .limit = 10,
    });
}

// The cases share one workbook and each differs from the default record in its own field, so the
// six changed ones append six records, while the unchanged one is found at index 15.
TEST_F(FontsTest, FindOrAddXfSharesOnlyIdenticalRecords)
{
    typedef void (*Change)(XfRecord*);
    static const struct {
        const char* name;
        Change change;
        int appended;
    } cases[] = {
        {"the same", [](XfRecord*) {}, 0},
        {"right border colour", [](XfRecord* x) { x->rightColour = 10; }, 1},
        {"top border style", [](XfRecord* x) { x->topStyle = 1; }, 1},
        {"the byte kept from files", [](XfRecord* x) { x->extraByte = 0x40; }, 1},
        {"distributed alignment", [](XfRecord* x) { x->horizontalAlign = 7; }, 1},
        {"wrap", [](XfRecord* x) { x->flags |= XF_WRAP; }, 1},
        {"number format", [](XfRecord* x) { x->numberFormat = 49; }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Junk in the padding must not make equal records differ.
        XfRecord record;
        memset(&record, 0xA5, sizeof record);
        // The fields are copied one by one because assigning the whole structure could overwrite
        // the junk in the padding. A field added to XfRecord must be added here too, or it would
        // hold 0xA5 junk. The reference is not used after the add, so it does not matter whether
        // growing moves the table.
        const XfRecord& def = book->xfs[15];
        record.font = def.font;
        record.numberFormat = def.numberFormat;
        record.flags = def.flags;
        record.horizontalAlign = def.horizontalAlign;
        record.verticalAlign = def.verticalAlign;
        record.fillPattern = def.fillPattern;
        record.patternColour = def.patternColour;
        record.backgroundColour = def.backgroundColour;
        record.topStyle = def.topStyle, record.topColour = def.topColour;
        record.leftStyle = def.leftStyle, record.leftColour = def.leftColour;
        record.bottomStyle = def.bottomStyle, record.bottomColour = def.bottomColour;
        record.rightStyle = def.rightStyle, record.rightColour = def.rightColour;
        record.extraByte = def.extraByte;
        c.change(&record);

        int count = book->xfCount;
        uint16_t index = 0xFFFF;
        ASSERT_EQ(1, FindOrAddXf(&record, &index));
        EXPECT_EQ(c.appended ? count : 15, index);
        EXPECT_EQ(count + c.appended, book->xfCount);
        uint16_t again = 0xFFFF;
        // The second request must find what the first one found or appended, so neither the index
        // nor the count changes.
        ASSERT_EQ(1, FindOrAddXf(&record, &again));
        EXPECT_EQ(index, again);
        EXPECT_EQ(count + c.appended, book->xfCount);
    }
}

TEST_F(FontsTest, OutOfMemoryInFindOrAddXfLeavesTheTable)
{
    XfRecord record = book->xfs[15];
    record.bottomColour = 12;
    int count = 0, ok = 0;
    uint16_t index = 0;
    RunEachAllocationFailing({
        .prepare =
            [&] {
                count = book->xfCount;
                // A marker value: finding it unchanged after a failure shows that the output index
                // was not written.
                index = 0x1234;
            },
        .act = [&] { ok = FindOrAddXf(&record, &index); },
        .check =
            [&](AllocationFailureRun& run) {
                EXPECT_EQ(!run.failed, ok);
                if (ok) {
                    EXPECT_EQ(count, index);
                    return;
                }
                EXPECT_EQ(0x1234, index);
                EXPECT_EQ(count, book->xfCount);
                // The caller's record must also come through a failed call unchanged.
                EXPECT_EQ(12, record.bottomColour);
            },
        .limit = 10,
    });
}

// A font record keeps one handle together with the zoom it was made for. Asking again at the same
// zoom gives the same handle; a changed zoom replaces it and rescales GridMetrics.
TEST_F(FontsTest, ScreenFontsAreCachedForOneZoom)
{
    Sheet* sheet = ActiveSheet();
    int index = FindOrAddFont(L"Courier New", FONT_PLAIN, 300, AUTOMATIC_FONT_COLOUR);
    FontRecord* font = &book->fonts[index];

    HFONT first = GetFontHandle(index);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(100, font->cachedZoom);
    EXPECT_EQ(first, GetFontHandle(index));
    // A negative lfHeight asks GDI for a character height without internal leading. Heights count
    // 1440 to the inch, so 300 at 96 pixels per inch gives -20.
    EXPECT_EQ(-MulDiv(300, GridMetrics.pixelsPerInchY, 1440), Described(first).lfHeight);
    // Read while the zoom is still 100, as the base for the scaled values below.
    int atHundred = GridMetrics.pixelsPerInchY;

    // Zoom 100 comes back after 200 has taken its place in the cache, so it has to be made again.
    // From 96 pixels per inch, zoom 55 gives 53 (52.8 rounded) and a height of -11.
    static const int zooms[] = {200, 100, 55};
    for (int zoom : zooms) {
        SCOPED_TRACE(zoom);
        sheet->zoom = (uint16_t)zoom;
        // Setting the sheet's zoom alone updates nothing; this call renews both the handle and
        // GridMetrics, so it must come before the checks.
        HFONT made = GetFontHandle(index);
        ASSERT_NE(nullptr, made);
        EXPECT_EQ(zoom, font->cachedZoom);
        EXPECT_EQ(MulDiv(atHundred, zoom, 100), GridMetrics.pixelsPerInchY);
        EXPECT_EQ(-MulDiv(300, GridMetrics.pixelsPerInchY, 1440), Described(made).lfHeight);
        EXPECT_EQ(made, GetFontHandle(index));
    }
    // An index outside a table reads as font 0; an XF gives its own font's handle.
    EXPECT_EQ(GetFontHandle(0), GetFontHandle(book->fontCount));
    EXPECT_EQ(GetFontHandle(0), GetFontHandle(-1));
    EXPECT_EQ(GetFontHandle(0), GetXfFontHandle(book->xfCount));
    // XF 3 uses font 2. The two numbers differ, which shows that the XF's index is not taken for a
    // font index.
    EXPECT_EQ(GetFontHandle(2), GetXfFontHandle(3));
}

TEST_F(FontsTest, ScreenFontsFollowTheRecord)
{
    static const struct {
        uint16_t style;
        uint16_t weight;
        uint8_t underline;
        int italic, strikeOut, underlined;
    } cases[] = {
        {0, 400, 0, 0, 0, 0},
        {0, 400, 1, 0, 0, 1},       // single
        {0, 400, 2, 0, 0, 0},       // double: drawn without a line
        {0, 400, 0x21, 0, 0, 1},    // single accounting
        {0, 400, 0x22, 0, 0, 0},    // double accounting
        {2, 700, 0, 1, 0, 0},
        {8, 400, 0, 0, 1, 0},
        {10, 700, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << "/" << c.underline);
        // The first case leaves its record plain, so the second case gets that same record back,
        // with a handle already cached. Without the reset of `cachedZoom` below, it would be given
        // the first case's handle.
        int index = FindOrAddFont(L"Courier New", FONT_PLAIN, 200, AUTOMATIC_FONT_COLOUR);
        FontRecord* font = &book->fonts[index];
        font->style = c.style;
        font->weight = c.weight;
        font->underline = c.underline;
        font->cachedZoom = 0;   // made afresh for the changed record
        LOGFONTA lf = Described(GetFontHandle(index));
        EXPECT_EQ(c.italic, lf.lfItalic);
        EXPECT_EQ(c.strikeOut, lf.lfStrikeOut);
        // Only underline values with the lowest bit set, 1 and 0x21, ask GDI for a line; 2 and
        // 0x22 do not.
        EXPECT_EQ(c.underlined, lf.lfUnderline);
        EXPECT_EQ(c.weight, lf.lfWeight);
        EXPECT_EQ(font->charSet, lf.lfCharSet);
        EXPECT_STREQ("Courier New", lf.lfFaceName);
    }
}

// A face whose narrow form is longer than a LOGFONTA face is cut at a whole
// character instead of losing its terminator.
TEST_F(FontsTest, LongFacesAreCutAtWholeCharacters)
{
    if (GetACP() != 949) GTEST_SKIP() << "needs the Korean code page";
    WCHAR face[32];
    // 31 Hangul syllables and the terminator fill the wide face. In code page 949 each takes two
    // bytes, 62 in all, while lfFaceName has room for 32 with its terminator.
    for (int i = 0; i < 31; i++) face[i] = (WCHAR)(0xAC00 + i);
    face[31] = 0;
    int index = FindOrAddFont(face, FONT_PLAIN, 200, AUTOMATIC_FONT_COLOUR);
    // The record keeps the whole name; only the copy handed to GDI is cut.
    EXPECT_EQ(0, wcscmp(face, book->fonts[index].face));
    LOGFONTA lf = Described(GetFontHandle(index));
    char expected[32];
    // 15 characters make 30 bytes. A sixteenth would fill all 32 and leave no room for the
    // terminator. With an explicit length the conversion writes no terminator, so it is added
    // below.
    int n = WideCharToMultiByte(949, 0, face, 15, expected, sizeof expected, NULL, NULL);
    ASSERT_EQ(30, n);
    expected[n] = 0;
    EXPECT_STREQ(expected, lf.lfFaceName);
}

TEST_F(FontsTest, EnumFontsWideReportsTheFirstFontOfAFace)
{
    // A face the system certainly has: the one it uses for its own texts.
    HDC dc = GetDC(NULL);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    WCHAR face[LF_FACESIZE];
    ASSERT_GT(GetTextFaceW(dc, LF_FACESIZE, face), 0);
    SelectObject(dc, old);

    LOGFONTA found;
    memset(&found, 0, sizeof found);
    // The enumeration returns what its callback returned last, so 0 means that EnumFontsProc
    // stopped it after a font was reported. The callback fills the structure passed through the
    // LPARAM.
    EXPECT_EQ(0, EnumFontsWide(dc, face, EnumFontsProc, (LPARAM)&found));
    EXPECT_NE(0, found.lfFaceName[0]);

    static const wchar_t* missing[] = {L"Qzx Unheard Of Face", L""};
    for (const wchar_t* name : missing) {
        SCOPED_TRACE(testing::Message() << wcslen(name));
        // Cleared again because the search above filled it. A name still empty after the call
        // means that no font was reported.
        memset(&found, 0, sizeof found);
        EnumFontsWide(dc, name, EnumFontsProc, (LPARAM)&found);
        EXPECT_EQ(0, found.lfFaceName[0]);
    }
    ReleaseDC(NULL, dc);
}

}  // namespace
