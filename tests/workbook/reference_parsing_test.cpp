// References in A1 and R1C1 notation, sheet prefixes, defined names and
// range texts.
#include "tests/common/cell_support.h"

namespace {

class ReferenceParsingTest : public FormulaTest {};

// One text and what parsing it from index 0 must give. The end is the index just past everything
// consumed, a leading "=" and skipped blanks included: "=A1" gives 3 and "sheet2! C4" gives 10. A
// sheet of -1 on an accepted text means that no sheet was written.
struct ReferenceCase {
    const wchar_t* text;
    int end;                // -1: no reference
    int sheet;
    const wchar_t* range;
    // One bit for each absolute part: 8 first row, 4 first column, 2 last row, 1 last column. A$1
    // is a single cell, so its row counts for both corners: 8 + 2 = 10.
    uint32_t flags;
};

// Runs each case through ParseReference over the whole text. The count is passed in because the
// array arrives here as a bare pointer.
void CheckReferences(const ReferenceCase* cases, size_t count, ReferenceNotation notation)
{
    for (size_t i = 0; i < count; i++) {
        const ReferenceCase& c = cases[i];
        SCOPED_TRACE(c.text);
        SheetRange range = {};
        uint32_t flags = 0;
        int end = ParseReference(c.text, 0, (int)wcslen(c.text), &range, &flags, notation);
        EXPECT_EQ(c.end, end);
        // A refused text has no range to compare; the 0 and L"" in such rows are fillers. If just
        // one side is a refusal, the end check above has already reported it.
        if (end < 0 || c.end < 0) continue;
        EXPECT_EQ(c.sheet, range.sheet);
        EXPECT_EQ(c.range, DescribeRange(range.range));
        EXPECT_EQ(c.flags, flags);
    }
}

TEST_F(ReferenceParsingTest, ParsesA1References)
{
    // Must be set before parsing, because the "!A1" row expects the active sheet to come back as
    // SHEET2.
    CurrentWorkbook()->activeSheet = SHEET2;
    // Corners are sorted by row and by column separately, and each flag travels with its own part.
    // In $B3:A$1 the absolute row 1 becomes the first row (8) and the absolute column B the last
    // column (1), giving 9. The limits are column IV and row 65536; one step past either refuses
    // the whole text.
    static const ReferenceCase cases[] = {
        // text            end  sheet  range     flags
        {L"A1", 2, -1, L"A1", 0},
        {L"b7", 2, -1, L"B7", 0},
        {L"$A$1", 4, -1, L"A1", 15},                // a single cell copies its flags to the last corner
        {L"A$1", 3, -1, L"A1", 8 | 2},
        {L"A1..B3", 6, -1, L"A1:B3", 0},
        {L"B3:A1", 5, -1, L"A1:B3", 0},
        {L"$B3:A$1", 7, -1, L"A1:B3", 8 | 1},       // stored as A$1:$B3
        {L"A1 : B2", 7, -1, L"A1:B2", 0},
        {L"IV65536", 7, -1, L"IV65536", 0},
        {L"IW1", -1, 0, L"", 0},
        {L"A65537", -1, 0, L"", 0},
        {L"A0", -1, 0, L"", 0},
        {L"$", -1, 0, L"", 0},
        {L"1A", -1, 0, L"", 0},
        {L"A1 B1", 2, -1, L"A1", 0},                // the blank is left to the intersection
        {L"A1 + B1", 3, -1, L"A1", 0},              // blanks lead to the operator
        {L"A1  ", 4, -1, L"A1", 0},
        {L"A1:", 2, -1, L"A1", 0},                  // no second corner: ":" is left to the operator
        {L"A1:B", 2, -1, L"A1", 0},
        {L"=A1", 3, -1, L"A1", 0},
        {L"Sheet2!C4", 9, SHEET2, L"C4", 0},
        {L"sheet2! C4", 10, SHEET2, L"C4", 0},
        {L"'My Sheet'!B2", 13, MY_SHEET, L"B2", 0},
        {L"'my sheet'!B2", 13, MY_SHEET, L"B2", 0},
        {L"'It''s'!A1", 10, APOSTROPHE_SHEET, L"A1", 0},  // a doubled apostrophe stands for one
        {L"'It's'!A1", -1, 0, L"", 0},
        {L"'A:B'!A1", -1, 0, L"", 0},
        {L"'My Sheet!A1", -1, 0, L"", 0},
        {L"Sheet9!A1", -1, 0, L"", 0},
        {L"Chart1!A1", -1, 0, L"", 0},              // only worksheets and macro sheets
        {L"Macro1!A1", 9, MACRO1, L"A1", 0},
        {L"!A1", 3, SHEET2, L"A1", 0},              // a bare "!" names the active sheet
    };
    CheckReferences(cases, sizeof cases / sizeof cases[0], REF_A1);
}

TEST_F(ReferenceParsingTest, ParsesR1C1References)
{
    // The expected range is in A1 form, so R2C3, row 2 and column 3, reads C2. A plain number sets
    // its flag and a bracketed one leaves it clear: R1C1..R[2]C[2] has just the first corner
    // absolute, 8 + 4 = 12. Both parts need a number, and the letters must be capitals.
    static const ReferenceCase cases[] = {
        // text               end  sheet  range    flags
        {L"R2C3", 4, -1, L"C2", 15},
        {L"R[2]C[3]", 8, -1, L"C2", 0},             // brackets mark relative parts, not offsets
        {L"R1C1:R2C2", 9, -1, L"A1:B2", 15},
        {L"R1C1..R[2]C[2]", 14, -1, L"A1:B2", 12},
        {L"Sheet2!R1C1", 11, SHEET2, L"A1", 15},
        {L"RC3", -1, 0, L"", 0},
        {L"R-1C1", -1, 0, L"", 0},
        {L"r2c3", -1, 0, L"", 0},
        {L"R1C257", -1, 0, L"", 0},
        {L"R65537C1", -1, 0, L"", 0},
        {L"R[1C1", -1, 0, L"", 0},
    };
    CheckReferences(cases, sizeof cases / sizeof cases[0], REF_R1C1);
}

TEST_F(ReferenceParsingTest, ReadsColumnLettersAndSheetPrefixes)
{
    // Columns count from 0: AA is 1 * 26 + 0 = 26 and IV is 9 * 26 + 21 = 255. ParseColumnLetters
    // does not check the sheet's width, so IW yields 256 here, while ParseReference refuses IW1.
    static const struct {
        const wchar_t* text;
        int end;
        int column;
    } letters[] = {
        {L"A", 1, 0}, {L"Z", 1, 25}, {L"AA", 2, 26}, {L"iv", 2, 255}, {L"IW", 2, 256}, {L"7", 0, -1},
    };
    for (const auto& c : letters) {
        SCOPED_TRACE(c.text);
        // Starts at 0 so that the -1 expected for "7" must have been written by the call.
        int column = 0;
        EXPECT_EQ(c.end, ParseColumnLetters(c.text, 0, (int)wcslen(c.text), &column));
        EXPECT_EQ(c.column, column);
    }
    int sheet = 0;
    EXPECT_EQ(-1, ParseSheetPrefix(L"!A1", 0, 3, BARE_PREFIX_REFUSED, &sheet));
    // An unknown sheet is not reported like a refused bare "!": the position stays at the start
    // and the sheet becomes -1.
    EXPECT_EQ(0, ParseSheetPrefix(L"Sheet9!A1", 0, 9, BARE_PREFIX_REFUSED, &sheet));
    EXPECT_EQ(-1, sheet);
    // With no prefix to read, the result is still past the "=", where the reference itself begins.
    EXPECT_EQ(1, ParseSheetPrefix(L"=A1", 0, 3, BARE_PREFIX_REFUSED, &sheet));
    EXPECT_EQ(-1, ParseSheetPrefix(L"", 0, 0, BARE_PREFIX_REFUSED, &sheet));
    EXPECT_EQ(SHEET2, FindRefSheetByName(L"SHEET2", 6));
    // The whole name has to match, though case is ignored; the beginning of "Sheet1" is not
    // enough.
    EXPECT_EQ(-1, FindRefSheetByName(L"Sheet", 5));
}

TEST_F(ReferenceParsingTest, FindsSheetLevelNamesBeforeWorkbookLevelOnes)
{
    int bookRate = AddName(L"Rate", L"=0.05");
    // AddName takes the owning sheet counted from 1, hence the + 1, while the lookups below take
    // it counted from 0. Leaving it out makes a workbook-level name.
    int sheetRate = AddName(L"Rate", L"=0.1", SHEET2 + 1);
    AddName(L"NoDef", NULL);
    int area = AddName(L"Area", L"=Sheet2!$A$1:$B$2");
    AddName(L"RATE", L"=0.2");                  // a later spelling of a name already there is never found
    // The "only2" row expects this name by its literal index 5, as the sixth one added counting
    // from 0. Adding or removing a name above this line shifts that number.
    AddName(L"Only2", L"=1", SHEET2 + 1);
    // A written sheet replaces the formula's own sheet for the search, which then falls back to
    // the workbook level: Sheet1!Rate used on SHEET2 gives the workbook's Rate, since Sheet1 has
    // none. As with references, the end takes in blanks that lead to an operator, so "Rate *2"
    // ends at 5.
    static const struct {
        int sheet;
        const wchar_t* text;
        int end;
        int name;
    } cases[] = {
        {SHEET1, L"Rate", 4, bookRate},
        {SHEET2, L"rate", 4, sheetRate},
        {SHEET1, L"Sheet2!Rate", 11, sheetRate},
        {SHEET2, L"Sheet1!Rate", 11, bookRate},
        {SHEET1, L"Rate*2", 4, bookRate},
        {SHEET1, L"Rate *2", 5, bookRate},
        {SHEET1, L"=Area", 5, area},
        {SHEET2, L"only2", 5, 5},
        {SHEET1, L"Only2", -1, 0},              // another sheet's name
        {SHEET1, L"NoDef", -1, 0},              // a name without a definition is never found
        {SHEET1, L"Rates", -1, 0},
        {SHEET1, L"Rat", -1, 0},
        {SHEET1, L"Rate!A1", -1, 0},
        {SHEET1, L"!Rate", -1, 0},
        {SHEET1, L"*", -1, 0},
    };
    // Scanned, and from the index that a save builds: the same answers.
    for (int indexed : {0, 1}) {
        SCOPED_TRACE(indexed ? "indexed" : "scanned");
        if (indexed) BeginNameLookups();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            int16_t index = -1;
            EXPECT_EQ(c.end, ParseDefinedNameRef(c.sheet, c.text, 0, (int)wcslen(c.text), &index));
            if (c.end >= 0) {
                EXPECT_EQ(c.name, index);
            }
        }
        int workbookIndex, sheetIndex;
        // FindDefinedName reports both levels side by side and leaves the choice to its caller,
        // unlike ParseDefinedNameRef, which returns the sheet's own name first. The spelling RATE
        // still gives the first Rate, not the name added later in capitals.
        FindDefinedName(L"RATE", 4, SHEET2, &workbookIndex, &sheetIndex);
        EXPECT_EQ(bookRate, workbookIndex);
        EXPECT_EQ(sheetRate, sheetIndex);
        // Sheet -1 asks for the workbook level alone, so the sheet-level result must be -1.
        FindDefinedName(L"Rate", 4, -1, &workbookIndex, &sheetIndex);
        EXPECT_EQ(bookRate, workbookIndex);
        EXPECT_EQ(-1, sheetIndex);
        // Balances the BeginNameLookups of this pass, so that the checks after the loop start with
        // no index held.
        if (indexed) EndNameLookups();
    }
    // A name added while the index is held is found all the same, and so is
    // one added after it is dropped.
    BeginNameLookups();
    // The second of two nested calls. The first EndNameLookups undoes just one of them, so "later"
    // is looked up with the index still held; the next one drops it before "Last" is added.
    BeginNameLookups();
    int later = AddName(L"Later", L"=3");
    EndNameLookups();
    int workbookIndex, sheetIndex;
    FindDefinedName(L"later", 5, SHEET1, &workbookIndex, &sheetIndex);
    EXPECT_EQ(later, workbookIndex);
    EndNameLookups();
    int last = AddName(L"Last", L"=4");
    FindDefinedName(L"Last", 4, SHEET1, &workbookIndex, &sheetIndex);
    EXPECT_EQ(last, workbookIndex);
}

TEST_F(ReferenceParsingTest, ResolvesRangeTexts)
{
    AddName(L"Area", L"=Sheet2!$A$1:$B$2");
    // Defined without "=" and without a sheet: the text still resolves as a reference, and its
    // sheet comes from the default passed to ResolveRangeText.
    AddName(L"Near", L"C3");
    AddName(L"Rate", L"=0.05");
    // The text must be one reference from start to end. ParseReference would stop after the A1 of
    // "A1 B1" and succeed, but here the remainder makes the result 0. A name resolves through its
    // definition, so Area brings Sheet2 with it in place of the default sheet.
    static const struct {
        const wchar_t* text;
        ReferenceNotation notation;
        int resolved;
        int sheet;
        const wchar_t* range;
    } cases[] = {
        {L"A1:B2", REF_A1, 1, MY_SHEET, L"A1:B2"},      // no sheet written: the default sheet
        {L"=Sheet2!A1", REF_A1, 1, SHEET2, L"A1"},
        {L"Area", REF_A1, 1, SHEET2, L"A1:B2"},
        {L"Near", REF_A1, 1, MY_SHEET, L"C3"},
        {L"R1C1", REF_R1C1, 1, MY_SHEET, L"A1"},
        {L"Rate", REF_A1, 0, 0, L""},                   // a name that is no reference
        {L"A1+1", REF_A1, 0, 0, L""},
        {L"A1 B1", REF_A1, 0, 0, L""},
        {L"", REF_A1, 0, 0, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SheetRange range = {};
        EXPECT_EQ(c.resolved, ResolveRangeText(c.text, &range, c.notation, MY_SHEET));
        // An unresolved row holds fillers for sheet and range, so neither is compared.
        if (!c.resolved) continue;
        EXPECT_EQ(c.sheet, range.sheet);
        EXPECT_EQ(c.range, DescribeRange(range.range));
    }
    // Left unset on purpose: a NULL text must give 0, and the range is not read afterwards.
    SheetRange range;
    EXPECT_EQ(0, ResolveRangeText(NULL, &range, REF_A1, 0));
}

TEST_F(ReferenceParsingTest, TellsWhichSheetNamesNeedQuotes)
{
    // Letters outside ASCII, digits after the first place and underscores need no quotes. A
    // leading digit, a blank, an apostrophe or a hyphen does.
    static const struct {
        const wchar_t* name;
        int quoted;
    } cases[] = {
        {L"Sheet1", 0}, {L"Data_2", 0}, {L"시트1", 0}, {L"My Sheet", 1}, {L"1abc", 1}, {L"It's", 1}, {L"a-b", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.quoted, NameNeedsQuotes(c.name));
    }
}

}  // namespace
