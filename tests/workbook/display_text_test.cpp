// Cell display text: numbers through their formats with colours, texts through
// the text section, logical and error values, pixel widths and fitting.
#include "tests/common/value_support.h"

#include <string.h>

#include <string>

namespace {

// Puts cells straight into the active sheet of a new workbook and checks the text, colour and
// state that BuildCellDisplayText leaves in them. PutCell stores a ready value and marks it
// CS_VALUE_VALID, and XfWith supplies the format index it takes, so a typical test calls XfWith,
// PutCell and then the build. Other tests call the text-section, pixel-width and number-fitting
// functions directly. The locale separators are shared settings, so SetUp fixes them for the
// expected strings and TearDown puts the old ones back.
class DisplayTextTest : public ModelTest {
protected:
    LocaleSettingsRecord saved;
    void SetUp() override
    {
        ModelTest::SetUp();
        // The copy has to come before the two separators are overwritten, since TearDown restores
        // the settings from it.
        saved = LocaleSettings;
        wcscpy(LocaleSettings.decimalSeparator, L".");
        wcscpy(LocaleSettings.thousandsSeparator, L",");
        ASSERT_EQ(1, CreateWorkbook(NULL));
    }
    void TearDown() override
    {
        LocaleSettings = saved;
        ModelTest::TearDown();
    }
    // A cell of the active sheet without entered text that holds a computed value.
    static Cell* PutCell(int row, int column, const CellValue& value, uint16_t xf)
    {
        EXPECT_EQ(1, SetCellText(0, row, column, NULL, xf, CELL_KEEP_DEPENDENTS, CELL_NO_AUTOFIT));
        SortedVector* cells = &ActiveSheet()->grid.cells;
        // SetCellText hands back a status, not the cell, so the cell is looked up again by its
        // position.
        int index = 0;
        EXPECT_EQ(1, FindCell(cells, row, column, &index));
        Cell* cell = (Cell*)cells->items[index];
        FreeCellValue(&cell->value);
        cell->value = value;
        // States are ordered: this one says the value is ready but the display text is not, so it
        // ranks below CS_DISPLAY_VALID.
        cell->state = CS_VALUE_VALID;
        return cell;
    }
    // A cell format like XF 15 with a number-format code and alignment.
    static uint16_t XfWith(const wchar_t* code, int align = 0)
    {
        // Working on a copy leaves XF 15 unchanged; fields not set here, such as the font, keep
        // its values.
        XfRecord xf = CurrentWorkbook()->xfs[15];
        xf.numberFormat = (uint16_t)FindOrAddNumberFormat(code);
        xf.horizontalAlign = (uint8_t)align;
        uint16_t index = 0;
        EXPECT_EQ(1, FindOrAddXf(&xf, &index));
        return index;
    }
};

TEST_F(DisplayTextTest, ValuesThroughTheirFormats)
{
    CellValue logicalTrue = {}, logicalFalse = {}, divZero = {}, notAvailable = {}, empty = {};
    logicalTrue.type = logicalFalse.type = VAL_LOGICAL;
    logicalTrue.logical = 1;
    divZero.type = notAvailable.type = VAL_ERROR;
    divZero.error = ERR_DIV0;
    notAvailable.error = ERR_NA;
    // A number takes the colour of the section it falls in: -3 through "0;[Blue]-0" gives "-3" in
    // colour 4. Text uses the fourth section, and a semicolon inside quotes does not end a
    // section, so "0;-0;\"a;b\";@" still has four. An empty fourth section shows the text
    // unchanged. Logical and error values ignore the format altogether, its colour included: TRUE
    // under "[Red]0" stays at 0x7FFF, the value expected when no colour is given.
    static const struct {
        const wchar_t* code;
        int kind;           // 0 number, 1 text, 2 other value
        double number;
        const wchar_t* text;
        int other;          // 0 TRUE, 1 FALSE, 2 #DIV/0!, 3 #N/A, 4 empty
        const wchar_t* expected;    // NULL: no display text
        int colour;
    } cases[] = {
        {L"0.00", 0, 2.5, NULL, 0, L"2.50", 0x7FFF},
        {L"[Red]0.00", 0, 2.5, NULL, 0, L"2.50", 2},
        {L"0;[Blue]-0", 0, -3, NULL, 0, L"-3", 4},
        {L"General", 0, 0.1 + 0.2, NULL, 0, L"0.3", 0x7FFF},
        {L"0;0;0;\"note: \"@", 1, 0, L"abc", 0, L"note: abc", 0x7FFF},
        {L"@", 1, 0, L"abc", 0, L"abc", 0x7FFF},
        {L"General", 1, 0, L"abc", 0, L"abc", 0x7FFF},
        {L"0;-0;\"a;b\";@", 1, 0, L"own", 0, L"own", 0x7FFF},
        {L"0;0;0;[Green]<@>", 1, 0, L"abc", 0, L"<abc>", 3},
        {L"0;0;0;", 1, 0, L"abc", 0, L"abc", 0x7FFF},
        {L"0;0;0;@ @", 1, 0, L"ab", 0, L"ab ab", 0x7FFF},
        {L"[Red]0", 2, 0, NULL, 0, L"TRUE", 0x7FFF},
        {L"0", 2, 0, NULL, 1, L"FALSE", 0x7FFF},
        {L"0", 2, 0, NULL, 2, L"#DIV/0!", 0x7FFF},
        {L"0", 2, 0, NULL, 3, L"#N/A", 0x7FFF},
        {L"0", 2, 0, NULL, 4, NULL, 0x7FFF},
    };
    // The order must match the numbering of the "other" column, which indexes this array.
    const CellValue others[] = {logicalTrue, logicalFalse, divZero, notAvailable, empty};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << std::wstring(c.code) << " expected "
                                        << (c.expected ? std::wstring(c.expected) : L"(none)"));
        CellValue value = c.kind == 0 ? NumberValue(c.number) : c.kind == 1 ? TextValue(c.text) : others[c.other];
        // The position in the table serves as the row, so every case gets a cell of its own.
        int row = (int)(&c - cases);
        Cell* cell = PutCell(row, 0, value, XfWith(c.code));
        // Old text is planted so that the empty value proves the build clears it; without this the
        // pointer could be null just because nothing was ever stored.
        ASSERT_EQ(1, DupString(&cell->displayText, L"stale"));
        ASSERT_EQ(1, BuildCellDisplayText(NULL, 0, cell));
        if (c.expected) EXPECT_STREQ(c.expected, cell->displayText);
        else EXPECT_EQ(nullptr, cell->displayText);
        EXPECT_EQ(c.colour, cell->displayColour);
        EXPECT_EQ(CS_DISPLAY_VALID, cell->state);
    }
}

TEST_F(DisplayTextTest, FontColourIsTheDefault)
{
    Workbook* book = CurrentWorkbook();
    // The number format names no colour here, so the colour must come from the font of the cell's
    // XF.
    book->fonts[1].colour = 10;
    XfRecord xf = book->xfs[15];
    xf.font = 1;
    uint16_t index = 0;
    ASSERT_EQ(1, FindOrAddXf(&xf, &index));
    Cell* cell = PutCell(0, 0, NumberValue(1), index);
    ASSERT_EQ(1, BuildCellDisplayText(NULL, 0, cell));
    EXPECT_EQ(10, cell->displayColour);
}

// Sections are counted outside quotes: in "\";;;\"0;0;0;\"t\"@" the quoted semicolons belong to
// the first section, so the fourth is "\"t\"@" and gives "tabc". An underscore yields one space
// and swallows the next character, even if there is none, while "*-" is copied as it stands. A
// trailing backslash adds nothing, and an unclosed quote runs to the end. A fourth section holding
// just a colour counts as empty and shows the plain text.
TEST_F(DisplayTextTest, TextSections)
{
    static const struct {
        const wchar_t* text;    // NULL: no text
        const wchar_t* code;
        const wchar_t* expected;
    } cases[] = {
        {L"abc", L"", L"abc"},
        {L"abc", L"0;0;0", L"abc"},
        {NULL, L"0", L""},
        {NULL, L";;;\"x\"@", L"x"},
        {L"abc", L";;;\"[\"@\"]\"", L"[abc]"},
        {L"abc", L";;;\\>@_)", L">abc "},
        {L"abc", L";;;*-@", L"*-abc"},
        {L"abc", L";;;@;\"fifth\"", L"abc"},
        {L"abc", L"\";;;\"0;0;0;\"t\"@", L"tabc"},
        {L"abc", L";;;@\\", L"abc"},
        {L"abc", L";;;@_", L"abc "},
        {L"abc", L";;;\"open", L"open"},
        {L"abc", L";;;[Red]", L"abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << std::wstring(c.code));
        // The buffer is sized by the capacity function and filled with "#", so an unterminated
        // result would show stray characters in the comparison.
        std::wstring out(TextSectionCapacity(c.text, c.code), L'#');
        ApplyTextSection(c.text, c.code, &out[0]);
        EXPECT_STREQ(c.expected, out.c_str());
    }
}

// A long text through a code of many "@" needs more bytes than an address
// holds: the block is refused, never sized by a count that wrapped.
TEST_F(DisplayTextTest, TextTooLongForItsSectionIsRefused)
{
    std::wstring code = L";;;" + std::wstring(1023, L'@');
    // 1023 copies of 2,097,152 characters come to 2,145,386,496 characters, about 4 GB at two
    // bytes each.
    std::wstring text((size_t)1 << 21, L'x');
    Cell* cell = PutCell(0, 0, TextValue(text.c_str()), XfWith(code.c_str()));
    ClearMessageBoxes();
    EXPECT_EQ(0, BuildCellDisplayText(NULL, 0, cell));
    EXPECT_EQ(1, CountMessageBoxes(L"메모리 부족"));
    EXPECT_EQ(nullptr, cell->displayText);
}

TEST_F(DisplayTextTest, OutOfMemoryKeepsNoTextAndRetries)
{
    Cell* number = PutCell(0, 0, NumberValue(2.5), XfWith(L"0.00"));
    Cell* text = PutCell(1, 0, TextValue(L"abc"), XfWith(L";;;@"));
    // Numbers and texts are built in different ways, so both are made to fail and then retried.
    for (Cell* cell : {number, text}) {
        ClearMessageBoxes();
        SetAllocationFailure(1);
        EXPECT_EQ(0, BuildCellDisplayText(NULL, 0, cell));
        SetAllocationFailure(0);
        EXPECT_EQ(1, CountMessageBoxes(L"메모리 부족"));
        EXPECT_EQ(nullptr, cell->displayText);
        // The state must stay below CS_DISPLAY_VALID, or the missing text would be taken for a
        // finished result.
        EXPECT_LT(cell->state, CS_DISPLAY_VALID);
        EXPECT_EQ(1, BuildCellDisplayText(NULL, 0, cell));
        EXPECT_EQ(CS_DISPLAY_VALID, cell->state);
    }
    EXPECT_STREQ(L"2.50", number->displayText);
    EXPECT_STREQ(L"abc", text->displayText);
}

TEST_F(DisplayTextTest, PixelWidthOfNumberCells)
{
    Sheet* sheet = ActiveSheet();
    // MulDiv rounds to the nearest pixel and keeps the product in 64 bits, so the expected widths
    // are whole multiples of this figure.
    int column = MulDiv(GetColumnWidth(0, 0), GridMetrics.columnUnit, 256 * 1024);
    ASSERT_GT(column, 0);
    uint16_t across = XfWith(L"General", 6);
    uint16_t plain = XfWith(L"General");

    // The run covers columns 0 to 2, three widths less 3 pixels; no cell exists in column 3, which
    // ends it.
    Cell* a = PutCell(0, 0, NumberValue(1), across);
    PutCell(0, 1, CellValue{}, across);
    PutCell(0, 2, CellValue{}, across);
    PutCell(0, 4, CellValue{}, across);   // after a gap: not part of the run
    EXPECT_EQ(3 * column - 3, GetNumberCellPixelWidth(0, a));

    Cell* b = PutCell(1, 0, NumberValue(1), across);
    // The value of this neighbour is empty, but its entered text is enough to end the run.
    Cell* entered = PutCell(1, 1, CellValue{}, across);
    ASSERT_EQ(1, DupString(&entered->inputText, L"x"));
    EXPECT_EQ(column - 3, GetNumberCellPixelWidth(0, b));

    // An empty neighbour with another alignment does not extend the run either.
    Cell* c = PutCell(2, 0, NumberValue(1), across);
    PutCell(2, 1, CellValue{}, plain);
    EXPECT_EQ(column - 3, GetNumberCellPixelWidth(0, c));

    // A merged range gives the widths of its columns, whatever the alignment,
    // and a merged cell ends a run of centred-across cells.
    const CellRange merged[2] = {{3, 0, 4, 3}, {5, 2, 5, 3}};
    ASSERT_EQ(1, AllocOrComplain(&sheet->grid.merged, sizeof merged));
    memcpy(sheet->grid.merged, merged, sizeof merged);
    sheet->grid.mergedCount = 2;
    // The first range spans columns 0 to 3, hence four widths although this cell is not centred
    // across.
    Cell* d = PutCell(3, 0, NumberValue(1), plain);
    EXPECT_EQ(4 * column - 3, GetNumberCellPixelWidth(0, d));
    // Columns 0 and 1 count; column 2 belongs to the second merged range and stops the run.
    Cell* f = PutCell(5, 0, NumberValue(1), across);
    PutCell(5, 1, CellValue{}, across);
    PutCell(5, 2, CellValue{}, across);
    EXPECT_EQ(2 * column - 3, GetNumberCellPixelWidth(0, f));
}

TEST_F(DisplayTextTest, NumbersFitTheirCellOnASurface)
{
    HDC dc = CreateCompatibleDC(NULL);
    ASSERT_NE(nullptr, dc);
    uint16_t general = XfWith(L"General");
    // "*-" repeats the dash until the cell's width is filled.
    uint16_t fill = XfWith(L"0*-");
    Cell* wide = PutCell(0, 0, NumberValue(3.14159265358979), general);
    Cell* filled = PutCell(1, 0, NumberValue(5), fill);

    // Measure in the font the display selects for the cell.
    HFONT font = GetXfFontHandle(general);
    HGDIOBJ previous = font ? SelectObject(dc, font) : NULL;
    int width = GetNumberCellPixelWidth(0, wide);
    std::wstring expected = FormatNumber(3.14159265358979, L"General", dc, width, NULL);
    SIZE size;
    GetTextExtentPoint32W(dc, expected.c_str(), (int)expected.size(), &size);
    EXPECT_LE(size.cx, width);
    std::wstring dashes = FormatNumber(5, L"0*-", dc, GetNumberCellPixelWidth(0, filled), NULL);
    // The old font goes back before the builds, so they have to select the cell's font themselves
    // to match the measured text.
    if (previous) SelectObject(dc, previous);

    ASSERT_EQ(1, BuildCellDisplayText(dc, 0, wide));
    ASSERT_EQ(1, BuildCellDisplayText(dc, 0, filled));
    EXPECT_EQ(expected, wide->displayText);
    // Fewer characters than the full number proves that digits were dropped to fit.
    EXPECT_LT(expected.size(), wcslen(L"3.14159265358979"));
    EXPECT_EQ(dashes, filled->displayText);
    EXPECT_GT(dashes.size(), 3u);
    EXPECT_EQ(L'5', dashes[0]);
    // Without a surface nothing is fitted or filled.
    ASSERT_EQ(1, BuildCellDisplayText(NULL, 0, wide));
    // The cell already held its fitted text, so the full number shows that a second call builds
    // the text anew.
    EXPECT_STREQ(L"3.14159265358979", wide->displayText);
    DeleteDC(dc);
}

// A dirty formula cell is computed before its text is built; this needs the
// formula engine, so it waits until formulas compute.
TEST_F(DisplayTextTest, DirtyFormulaCellIsComputedFirst)
{
    WCHAR* formula = NULL;
    ASSERT_EQ(1, DupString(&formula, L"=1+2"));
    ASSERT_EQ(1, SetCellText(0, 0, 0, formula, XfWith(L"0.00"), CELL_KEEP_DEPENDENTS, CELL_NO_AUTOFIT));
    SortedVector* cells = &ActiveSheet()->grid.cells;
    Cell* cell = (Cell*)cells->items[0];
    // Entering the formula computes it at once, so the result has to be wiped before the build can
    // be tested.
    ASSERT_EQ(VAL_NUMBER, cell->value.type);
    FreeCellValue(&cell->value);
    cell->value.type = VAL_EMPTY;
    // With the value emptied, "3.00" can come only from computing the formula again during the
    // build.
    cell->state = CS_DIRTY;
    ASSERT_EQ(1, BuildCellDisplayText(NULL, 0, cell));
    EXPECT_STREQ(L"3.00", cell->displayText);
    EXPECT_EQ(CS_DISPLAY_VALID, cell->state);
}

}  // namespace
