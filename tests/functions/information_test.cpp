// Information functions through formulas entered in cells: the value tests,
// COUNTBLANK, CELL with each info type, and INFO with the platform routines
// replaced by known answers.
#include "functions/functions.h"
#include "tests/common/cell_support.h"

namespace {

class InformationTest : public FormulaTest {
protected:
    // The XF of the default cell format with another number format.
    uint16_t XfWithFormat(int id, uint32_t flags = XF_LOCKED)
    {
        // A copy is changed, so record 15 itself stays as it was. The flags are replaced, not
        // added to: passing 0 clears XF_LOCKED and the cell becomes unlocked.
        XfRecord record = CurrentWorkbook()->xfs[15];
        record.numberFormat = (uint16_t)id;
        record.flags = flags;
        uint16_t xf = 15;
        // ASSERT cannot be used in a function that returns a value; on failure the test is marked
        // failed and goes on with whatever index xf holds, 15 at the start.
        EXPECT_EQ(1, FindOrAddXf(&record, &xf));
        return xf;
    }
};

TEST_F(InformationTest, ValueTests)
{
    // A1 is left empty.
    Put(SHEET1, L"A2", L"=\"\"");  // the empty text
    Put(SHEET1, L"A3", L"5");
    Put(SHEET1, L"A4", L"text");
    Put(SHEET1, L"A5", L"TRUE");
    Put(SHEET1, L"A6", L"=1/0");
    Put(SHEET1, L"A7", L"=NA()");
    // Fractions are cut toward zero before the parity is judged: -3.7 counts as -3 and is odd, 2.9
    // as 2 and is even. An empty cell counts as 0 for ISEVEN but is no number for ISNUMBER, and
    // ISERR differs from ISERROR in leaving out #N/A.
    static const CellCase cases[] = {
        {L"=ISBLANK(A1)", L"TRUE"},
        {L"=ISBLANK(A2)", L"FALSE"},
        {L"=ISBLANK(A3)", L"FALSE"},
        {L"=ISBLANK(\"\")", L"FALSE"},
        {L"=ISNONTEXT(A1)", L"TRUE"},
        {L"=ISNONTEXT(A2)", L"FALSE"},
        {L"=ISNONTEXT(A6)", L"TRUE"},
        {L"=ISNONTEXT(1)", L"TRUE"},
        {L"=ISTEXT(A4)", L"TRUE"},
        {L"=ISTEXT(A3)", L"FALSE"},
        {L"=ISERR(NA())", L"FALSE"},
        {L"=ISERR(A6)", L"TRUE"},
        {L"=ISERR(5)", L"FALSE"},
        {L"=ISERROR(NA())", L"TRUE"},
        {L"=ISERROR(A6)", L"TRUE"},
        {L"=ISERROR(A3)", L"FALSE"},
        {L"=ISNA(A7)", L"TRUE"},
        {L"=ISNA(A6)", L"FALSE"},
        {L"=ISLOGICAL(A5)", L"TRUE"},
        {L"=ISLOGICAL(1)", L"FALSE"},
        {L"=ISNUMBER(A3)", L"TRUE"},
        {L"=ISNUMBER(\"1\")", L"FALSE"},
        {L"=ISNUMBER(A1)", L"FALSE"},
        {L"=ISREF(A1:B2)", L"TRUE"},
        {L"=ISREF((A1,B2))", L"TRUE"},
        {L"=ISREF(A6)", L"TRUE"},
        {L"=ISREF(1)", L"FALSE"},
        {L"=ISREF(1/0)", L"FALSE"},
        {L"=ISEVEN(-3.7)", L"FALSE"},
        {L"=ISODD(-3.7)", L"TRUE"},
        {L"=ISEVEN(2.9)", L"TRUE"},
        {L"=ISODD(0)", L"FALSE"},
        {L"=ISEVEN(A1)", L"TRUE"},
        {L"=ISODD(1E+15+1)", L"TRUE"},
        {L"=ISEVEN(A6)", L"#DIV/0!"},
        {L"=ERROR.TYPE(1/0)", L"2"},
        {L"=ERROR.TYPE(#NULL!)", L"1"},
        {L"=ERROR.TYPE(#REF!)", L"4"},
        {L"=ERROR.TYPE(NA())", L"7"},
        {L"=ERROR.TYPE(A6)", L"2"},
        {L"=ERROR.TYPE(5)", L"#N/A"},
        {L"=ERROR.TYPE(A1)", L"#N/A"},
        {L"=TYPE(A1)", L"1"},
        {L"=TYPE(2)", L"1"},
        {L"=TYPE(\"a\")", L"2"},
        {L"=TYPE(A4)", L"2"},
        {L"=TYPE(TRUE)", L"4"},
        {L"=TYPE(#REF!)", L"16"},
        {L"=TYPE(A6)", L"16"},
        {L"=TYPE({1,2})", L"64"},
        {L"=N(TRUE)", L"0"},
        {L"=N(5)", L"5"},
        {L"=N(A3)", L"5"},
        {L"=N(\"7\")", L"0"},
        {L"=N(A4)", L"0"},
        {L"=N(A1)", L"0"},
        {L"=N(A6)", L"#DIV/0!"},
        {L"=N(1/0)", L"#DIV/0!"},
        {L"=NA()", L"#N/A"},
    };
    RunCells(cases);
}

TEST_F(InformationTest, CountBlankVisitsEveryPosition)
{
    Put(SHEET1, L"A1", L"1");
    Put(SHEET1, L"B2", L"2");
    // A1:B3 has six positions and two filled cells, which leaves 4. Positions below the used rows
    // count as well: A1:B65536 gives 131072 - 2 = 131070.
    static const CellCase cases[] = {
        {L"=COUNTBLANK(A1:B3)", L"4"},
        {L"=COUNTBLANK(B1:B3)", L"2"},
        {L"=COUNTBLANK(Sheet2!A1:C3)", L"9"},
        {L"=COUNTBLANK(A1:B65536)", L"131070"},
        {L"=COUNTBLANK((A1:B3,C1))", L"#VALUE!"},
        {L"=COUNTBLANK(5)", L"#REF!"},
    };
    RunCells(cases);
    // The empty text counts as blank, any other text does not; a formula cell is
    // computed before it is judged.
    Put(SHEET1, L"B3", L"=\"\"");
    EXPECT_EQ(L"4", Compute(L"=COUNTBLANK(A1:B3)"));
    Put(SHEET1, L"B1", L"=IF(A1=1,\"x\",\"\")");
    EXPECT_EQ(L"3", Compute(L"=COUNTBLANK(A1:B3)"));
    // With A1 at 2 the formula in B1 yields the empty text, so the blanks are A2, A3, B1 and B3.
    // COUNTBLANK has to get the new value of B1 and not the "x" it held before.
    Put(SHEET1, L"A1", L"2");
    EXPECT_EQ(L"4", Compute(L"=COUNTBLANK(A1:B3)"));
}

TEST_F(InformationTest, CellReportsOnTheFirstCellOfItsReference)
{
    Put(SHEET1, L"A1", L"text");
    Put(SHEET1, L"A2", L"5");
    Put(SHEET1, L"A3", L"=1/0");
    Put(SHEET1, L"A4", L"=\"\"");
    GridBody* grid = SheetGrid(SHEET1);
    // Columns C and D get the width 2158, in 256ths of a character: 2158 / 256 = 8.4296875. D is
    // hidden and has to report 0, while A gets no record here and reports 8.
    for (const ColumnInfo& column : {ColumnInfo{2, 0, 2158, 15}, ColumnInfo{3, COLUMN_HIDDEN, 2158, 15}}) {
        ColumnInfo* info = NULL;
        ASSERT_EQ(1, AllocZeroed(&info, sizeof(ColumnInfo)));
        *info = column;
        int index;
        // The result 0 means the column has no record yet; index is then the place that keeps the
        // vector sorted by column, and the insertion relies on it.
        ASSERT_EQ(0, SearchColumnInfo(&grid->columns, column.column, &index));
        ASSERT_EQ(1, InsertSortedVectorItem(&grid->columns, index, info, INFO_VECTOR_STEP));
    }
    Put(SHEET1, L"A6", L"1", XfWithFormat(0, 0));  // unlocked
    // The single quotes in an expected value mark a text result. A range answers for its top left
    // cell, so B5:C9 gives row 5 and column 2; an error cell has type v, and the empty text in A4
    // counts as l, unlike the empty cell A9 with b.
    static const CellCase cases[] = {
        {L"=CELL(\"ADDRESS\",B3)", L"'$B$3'"},
        {L"=CELL(\"address\",C7)", L"'$C$7'"},
        {L"=CELL(\"row\",B5:C9)", L"5"},
        {L"=CELL(\"col\",B5:C9)", L"2"},
        {L"=CELL(\"Row\",Sheet2!D4)", L"4"},
        {L"=CELL(\"type\",A1)", L"'l'"},
        {L"=CELL(\"type\",A2)", L"'v'"},
        {L"=CELL(\"type\",A3)", L"'v'"},
        {L"=CELL(\"type\",A4)", L"'l'"},
        {L"=CELL(\"type\",A9)", L"'b'"},
        {L"=CELL(\"contents\",A1)", L"'text'"},
        {L"=CELL(\"contents\",A2)", L"5"},
        {L"=CELL(\"contents\",A3)", L"#DIV/0!"},
        {L"=CELL(\"contents\",A9)", L"0"},
        {L"=CELL(\"width\",C1)", L"8.4296875"},
        {L"=CELL(\"width\",D1)", L"0"},
        {L"=CELL(\"width\",A1)", L"8"},
        {L"=CELL(\"color\",A1)", L"0"},
        {L"=CELL(\"parentheses\",A1)", L"0"},
        {L"=CELL(\"prefix\",A1)", L"''"},
        {L"=CELL(\"protect\",A1)", L"1"},
        {L"=CELL(\"protect\",A6)", L"0"},
        {L"=CELL(\"X\")", L"#VALUE!"},
        {L"=CELL(\"row\",(A1,B2))", L"#VALUE!"},
        {L"=CELL(\"row\",5)", L"#REF!"},
    };
    RunCells(cases);
    // Without a reference CELL reports on its own cell.
    EXPECT_EQ(L"7", Compute(L"=CELL(\"ROW\")", L"C7"));
    EXPECT_EQ(L"3", Compute(L"=CELL(\"col\")", L"C7"));
    EXPECT_EQ(L"8.4296875", Compute(L"=CELL(\"WIDTH\")", L"C7"));
}

TEST_F(InformationTest, CellFileNameBracketsTheFileName)
{
    Workbook* book = CurrentWorkbook();
    std::wstring defaultName = book->path;
    EXPECT_EQ(L"'[" + defaultName + L"]Sheet1'", Compute(L"=CELL(\"filename\")"));
    FreeAndNull(&book->path);
    // The path is a heap string that belongs to the workbook, so the old one is freed and the new
    // one is a duplicate, not the literal itself.
    ASSERT_EQ(1, DupString(&book->path, L"C:\\work\\sums.xls"));
    static const CellCase cases[] = {
        {L"=CELL(\"filename\")", L"'C:\\work\\[sums.xls]Sheet1'"},
        {L"=CELL(\"filename\",'My Sheet'!A1)", L"'C:\\work\\[sums.xls]'My Sheet''"},
        {L"=CELL(\"FILENAME\",Sheet2!A1)", L"'C:\\work\\[sums.xls]Sheet2'"},
    };
    RunCells(cases);
}

TEST_F(InformationTest, CellFormatCodes)
{
    // Where a code is given the id is not read, so its 0 is only a filler. A format with an
    // optional digit, 0.0#, gets G, whereas 0.0% has one fixed decimal and gets P1.
    static const struct {
        int id;
        const wchar_t* code;  // added when given, else the id is used
        const wchar_t* expected;
    } cases[] = {
        {0, NULL, L"G"},
        {49, NULL, L"G"},
        {1, NULL, L"F0"},
        {2, NULL, L"F2"},
        {0, L"0.000", L"F3"},
        {5, NULL, L"C0"},
        {7, NULL, L"C2"},
        {43, NULL, L"C2"},
        {9, NULL, L"P0"},
        {0, L"0.0%", L"P1"},
        {11, NULL, L"S2"},
        {14, NULL, L"D4"},
        {22, NULL, L"D4"},
        {18, NULL, L"D7"},
        {19, NULL, L"D6"},
        {20, NULL, L"D9"},
        {21, NULL, L"D8"},
        {46, NULL, L"D8"},
        {0, L"hh:mm:ss", L"D8"},
        {12, NULL, L"G"},
        {0, L"0.0#", L"G"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << (c.code ? c.code : L""));
        int id = c.code ? FindOrAddNumberFormat(c.code) : c.id;
        Put(SHEET1, L"A1", L"1", XfWithFormat(id));
        EXPECT_EQ(std::wstring(L"'") + c.expected + L"'", Compute(L"=CELL(\"format\",A1)"));
    }
}

// Known answers in place of the platform's.
int ReadKnownDirectory(int capacity, WCHAR* out)
{
    // The text has 7 characters and needs an eighth for the terminator; the returned length leaves
    // the terminator out.
    if (capacity < 8) return 0;
    wcscpy(out, L"C:\\work");
    return 7;
}
int ReadNoDirectory(int capacity, WCHAR* out)
{
    if (capacity > 0) out[0] = 0;
    return 0;
}
int ReadKnownMemory(double* total, double* available)
{
    *total = 4294967296.0 * 3;  // more than 32 bits hold
    *available = 1000;
    return 1;
}
int ReadNoMemory(double* total, double* available)
{
    (void)total;
    (void)available;
    return 0;
}
int ReadKnownVersion()
{
    return 6;
}

class InfoTest : public InformationTest {
protected:
    void SetUp() override
    {
        InformationTest::SetUp();
        // PlatformQueries is global: without saving and restoring it, the known answers would
        // reach later tests, among them PlatformRoutinesReadTheSystem, which needs the real
        // routines.
        saved = PlatformQueries;
        PlatformQueries = {ReadKnownDirectory, ReadKnownMemory, ReadKnownVersion};
    }
    void TearDown() override
    {
        PlatformQueries = saved;
        InformationTest::TearDown();
    }
    PlatformQueryRecord saved;
};

TEST_F(InfoTest, ReportsEachTypeText)
{
    // Row 9 and column 2 count from zero, which makes the cell C10 in the origin text.
    SheetGrid(SHEET1)->scrollOrigin = {9, 2};
    // memused is total less available: 12884901888 - 1000 = 12884900888. The type texts match
    // whatever their case, and pcdos, an answer of system, is not accepted as a type.
    static const CellCase cases[] = {
        {L"=INFO(\"directory\")", L"'C:\\work'"},
        {L"=INFO(\"MEMAVAIL\")", L"1000"},
        {L"=INFO(\"memused\")", L"12884900888"},
        {L"=INFO(\"totmem\")", L"12884901888"},
        {L"=INFO(\"numfile\")", L"1"},
        {L"=INFO(\"origin\")", L"'$A:$C$10'"},
        {L"=INFO(\"osversion\")", L"6"},
        {L"=INFO(\"recalc\")", L"'자동'"},
        {L"=INFO(\"release\")", L"'8.0e'"},
        {L"=INFO(\"System\")", L"'pcdos'"},
        {L"=INFO(\"pcdos\")", L"#VALUE!"},
        {L"=INFO(\"\")", L"#VALUE!"},
    };
    RunCells(cases);
    int first = OpenWorkbooks.current;
    ASSERT_EQ(1, CreateWorkbook(NULL));
    // The first workbook is made current again so that the formula is computed there with two
    // workbooks open.
    OpenWorkbooks.current = first;
    EXPECT_EQ(L"2", Compute(L"=INFO(\"numfile\")"));
}

TEST_F(InfoTest, UnreadablePlatformIsNotAvailable)
{
    // These replace two of the answers SetUp installed; TearDown restores the saved record whole.
    // A return of 0 has to turn into #N/A, for memused too, which needs both amounts.
    PlatformQueries.readCurrentDirectory = ReadNoDirectory;
    PlatformQueries.readPhysicalMemory = ReadNoMemory;
    static const CellCase cases[] = {
        {L"=INFO(\"directory\")", L"#N/A"},
        {L"=INFO(\"memavail\")", L"#N/A"},
        {L"=INFO(\"memused\")", L"#N/A"},
        {L"=INFO(\"totmem\")", L"#N/A"},
    };
    RunCells(cases);
}

TEST_F(InformationTest, PlatformRoutinesReadTheSystem)
{
    WCHAR expected[MAX_PATH];
    DWORD length = GetCurrentDirectoryW(MAX_PATH, expected);
    ASSERT_GT(length, 0u);
    WCHAR directory[MAX_PATH];
    EXPECT_EQ((int)length, ReadCurrentDirectory(MAX_PATH, directory));
    EXPECT_STREQ(expected, directory);
    // A buffer too small for the directory gets nothing rather than a part.
    WCHAR small[2] = L"x";
    EXPECT_EQ(0, ReadCurrentDirectory(2, small));
    // The x put in beforehand shows that the routine itself emptied the buffer.
    EXPECT_STREQ(L"", small);

    // Starting values that would fail the checks below, should the query report success without
    // filling them in.
    double total = 0, available = -1;
    ASSERT_EQ(1, PlatformQueries.readPhysicalMemory(&total, &available));
    EXPECT_GT(total, 0);
    EXPECT_GE(available, 0);
    EXPECT_LE(available, total);
    EXPECT_GE(PlatformQueries.readSystemVersion(), 4);
}

}  // namespace
