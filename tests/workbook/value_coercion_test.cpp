// Value coercion: the conversion matrix, implicit intersection of areas with the
// evaluating cell, the element an array formula cell takes, and the in-place
// conversions, on a worksheet whose cells hold cached values.
#include "tests/common/value_support.h"

#include <math.h>
#include <string.h>

namespace {

// Fixture of the coercion tests: it builds the small sheet they read and makes the areas,
// addresses and evaluation contexts they pass in. Cells put by SetUp stay in the sheet for the
// whole test, so a test takes its live-block count after SetUp and compares only what its own
// conversions leave behind.
class ValueCoercionTest : public LocaleTest {
protected:
    void SetUp() override
    {
        LocaleTest::SetUp();
        // A failed assertion leaves SetUp at once. That matters because PutCell reaches through
        // the current workbook to its first sheet and would have nothing to write to.
        ASSERT_EQ(1, CreateWorkbook(NULL));
        // A1:A10 hold 1 to 10; B1:D1 hold 21 to 23; F1 holds a text.
        for (int row = 0; row < 10; row++) PutCell(row, 0, NumberValue(row + 1));
        // Starts at column 1 because A1 already has its cell from the loop above, and PutCell
        // expects an address that is still free. Column 2, for instance, gets 20 + 2 = 22.
        for (int column = 1; column <= 3; column++) PutCell(0, column, NumberValue(20 + column));
        PutCell(0, 5, TextValue(L"hello"));
    }



    // Bounds are zero-based and inclusive, so A1:A10 is rows 0 to 9 of column 0. Rows are cut to
    // 16 bits and columns to 8. The value refers to cells without owning any block, so tests drop
    // or overwrite it without freeing it.
    static CellValue Area(int16_t sheet, int firstRow, int firstColumn, int lastRow, int lastColumn)
    {
        CellValue value = {};
        value.area.area.sheet = sheet;
        value.area.area.range = {(uint16_t)firstRow, (uint8_t)firstColumn, (uint16_t)lastRow, (uint8_t)lastColumn};
        value.type = VAL_AREA;
        return value;
    }

    // Puts a cell holding the value (which it then owns) into sheet 0, keeping the vector sorted.
    static Cell* PutCell(int row, int column, CellValue value, CellState state = CS_VALUE_VALID)
    {
        SortedVector* cells = &CurrentWorkbook()->sheets[0]->grid.cells;
        Cell* cell = NULL;
        // The checks here are EXPECT and not ASSERT because a fatal gtest assertion can only stand
        // in a function that returns void, and this one returns the cell.
        EXPECT_EQ(1, AllocZeroed(&cell, sizeof(Cell)));
        cell->row = (uint16_t)row;
        cell->column = (uint8_t)column;
        // A shallow copy: the text pointer moves into the cell, so the caller must not free the
        // value it passed.
        cell->value = value;
        cell->state = state;
        int at;
        // The result 0 means no cell is there yet, and the search also gives the position that
        // keeps the vector in order. Putting a second cell at one address therefore fails the
        // test.
        EXPECT_EQ(0, FindCell(cells, row, column, &at));
        EXPECT_EQ(1, InsertSortedVectorItem(cells, at, cell, CELL_VECTOR_STEP));
        return cell;
    }

    // Makes C1:C3 an array-formula range of sheet 0.
    static void AddArrayFormulaC1C3()
    {
        // The formula and its text stay allocated after the helper returns, so call it before
        // taking a live-block count. A failed assertion in here ends only the helper, not the test
        // that called it.
        GridBody* grid = &CurrentWorkbook()->sheets[0]->grid;
        ASSERT_EQ(1, AllocZeroed(&grid->arrayFormulas, sizeof(ArrayFormula)));
        // In the order first row, first column, last row, last column: rows 0 to 2 of column 2.
        grid->arrayFormulas[0].range = {0, 2, 2, 2};
        ASSERT_EQ(1, DupString(&grid->arrayFormulas[0].text, L"={1;2;3}"));
        grid->arrayFormulaCount = 1;
    }

    // The one-cell address on sheet 0.
    static SheetRange Address(int row, int column)
    {
        return {0, {(uint16_t)row, (uint8_t)column, (uint16_t)row, (uint8_t)column}};
    }

    // The evaluating cell E5 (row 4, column 4 unless given) on sheet 0.
    static EvalContext At(int row = 4, int column = 4, int arrayFlag = 0)
    {
        // The array flag decides what becomes of an area: with 0 it is intersected with this cell,
        // with 1 DereferenceArea turns it into an array of its cells.
        return {0, (uint16_t)row, (uint8_t)column, arrayFlag};
    }
};
// The tests are parameterised by locale, which is why texts with separators are written in one
// neutral form and pass through Localised before use.
INSTANTIATE_LOCALE_TESTS(ValueCoercionTest);

// What a converted value must be: its kind and, by kind, the number, the text,
// or the logical or error code.
struct ExpectedValue {
    // Only the member that belongs to the kind is compared; the others are filler. The code serves
    // both logicals and errors.
    uint16_t type;
    double number;
    const wchar_t* text;
    int code;
};

// The expected outcome wherever a conversion does not exist or a text cannot be read as the wanted
// kind.
const ExpectedValue IsValueError = {VAL_ERROR, 0, NULL, ERR_VALUE};

void ExpectValue(const ExpectedValue& expected, const CellValue& actual)
{
    // The kind is settled first because it says which payload member has a meaning. On a mismatch
    // only this function returns; the calling test goes on.
    ASSERT_EQ(expected.type, actual.type);
    switch (expected.type) {
    // Compared exactly, with no tolerance. The fractions expected in the tables can be held
    // exactly in binary, such as 10:30 as 10.5 / 24 = 0.4375.
    case VAL_NUMBER: EXPECT_EQ(expected.number, actual.number); break;
    // The expected text is localised here, so callers pass the neutral form and must not localise
    // it themselves.
    case VAL_TEXT: EXPECT_STREQ(Localised(expected.text).c_str(), actual.text); break;
    case VAL_LOGICAL: EXPECT_EQ(expected.code, actual.logical); break;
    case VAL_ERROR: EXPECT_EQ(expected.code, actual.error); break;
    // For other kinds, such as the empty one, the kind alone is the check. Arrays and area lists
    // have to be inspected by the test itself.
    default: break;
    }
}

// A scalar source of the matrix: its kind and payload; texts are written as
// for Localised.
struct ScalarSource {
    // The members stand in the same order as in ExpectedValue, so a source can be restated as its
    // own expected result.
    uint16_t type;
    double number;
    const wchar_t* text;
    int code;
};

// A text payload is a fresh heap copy that the caller has to release with FreeCellValue. The other
// kinds made here hold no block.
CellValue MakeScalar(const ScalarSource& source)
{
    CellValue value = {};
    value.type = source.type;
    if (source.type == VAL_NUMBER) value.number = source.number;
    if (source.type == VAL_TEXT) DupString(&value.text, Localised(source.text).c_str());
    if (source.type == VAL_LOGICAL) value.logical = source.code;
    if (source.type == VAL_ERROR) value.error = source.code;
    return value;
}

TEST_P(ValueCoercionTest, MatrixOfScalarSources)
{
    static const ScalarSource empty = {VAL_EMPTY, 0, NULL, 0};
    static const ScalarSource zero = {VAL_NUMBER, 0, NULL, 0};
    // Between -1 and 0, so a logical conversion that first cut it to a whole number would wrongly
    // give FALSE.
    static const ScalarSource minusHalf = {VAL_NUMBER, -0.5, NULL, 0};
    static const ScalarSource big = {VAL_NUMBER, 1e20, NULL, 0};
    static const ScalarSource thousand = {VAL_TEXT, 0, L"1,234", 0};
    // Only two digits follow the separator, so this is no valid grouping and must not be read as
    // 123.
    static const ScalarSource badThousand = {VAL_TEXT, 0, L"1,23", 0};
    static const ScalarSource one = {VAL_TEXT, 0, L"1", 0};
    static const ScalarSource dateText = {VAL_TEXT, 0, L"12/25/2004", 0};
    static const ScalarSource trueText = {VAL_TEXT, 0, L"tRuE", 0};
    static const ScalarSource refText = {VAL_TEXT, 0, L"#ref!", 0};
    static const ScalarSource word = {VAL_TEXT, 0, L"abc", 0};
    static const ScalarSource yes = {VAL_LOGICAL, 0, NULL, 1};
    static const ScalarSource no = {VAL_LOGICAL, 0, NULL, 0};
    static const ScalarSource divZero = {VAL_ERROR, 0, NULL, ERR_DIV0};
    static const ScalarSource notAvailable = {VAL_ERROR, 0, NULL, ERR_NA};
    // An error source keeps its code for each target tried except text, where its name is written
    // out. Numbers, logicals and empties have no conversion to an error here and give #VALUE!,
    // while the in-place CoerceToError gives #N/A for them.
    static const struct {
        const ScalarSource* source;
        int kind;
        ExpectedValue expected;
    } cases[] = {
        {&empty, VAL_NUMBER, {VAL_NUMBER, 0, NULL, 0}},
        {&empty, VAL_TEXT, {VAL_TEXT, 0, L"", 0}},
        {&empty, VAL_LOGICAL, {VAL_LOGICAL, 0, NULL, 0}},
        {&empty, VAL_AREA_LIST, IsValueError},
        {&empty, VAL_ERROR, IsValueError},
        {&empty, VAL_AREA, IsValueError},
        {&zero, VAL_NUMBER, {VAL_NUMBER, 0, NULL, 0}},
        {&zero, VAL_LOGICAL, {VAL_LOGICAL, 0, NULL, 0}},
        {&minusHalf, VAL_LOGICAL, {VAL_LOGICAL, 0, NULL, 1}},
        {&minusHalf, VAL_TEXT, {VAL_TEXT, 0, L"-0.5", 0}},
        {&big, VAL_TEXT, {VAL_TEXT, 0, L"1E+020", 0}},
        {&zero, VAL_AREA_LIST, IsValueError},
        {&zero, VAL_ERROR, IsValueError},
        {&zero, VAL_AREA, IsValueError},
        {&thousand, VAL_NUMBER, {VAL_NUMBER, 1234, NULL, 0}},
        {&badThousand, VAL_NUMBER, IsValueError},
        {&one, VAL_NUMBER, {VAL_NUMBER, 1, NULL, 0}},
        {&dateText, VAL_NUMBER, IsValueError},   // only CoerceToNumber reads dates
        {&thousand, VAL_TEXT, {VAL_TEXT, 0, L"1,234", 0}},
        {&trueText, VAL_LOGICAL, {VAL_LOGICAL, 0, NULL, 1}},
        {&word, VAL_LOGICAL, IsValueError},
        {&refText, VAL_ERROR, {VAL_ERROR, 0, NULL, ERR_REF}},
        {&word, VAL_ERROR, IsValueError},
        {&word, VAL_AREA, IsValueError},
        {&word, VAL_AREA_LIST, IsValueError},
        {&yes, VAL_NUMBER, {VAL_NUMBER, 1, NULL, 0}},
        {&no, VAL_NUMBER, {VAL_NUMBER, 0, NULL, 0}},
        {&yes, VAL_TEXT, {VAL_TEXT, 0, L"TRUE", 0}},
        {&no, VAL_TEXT, {VAL_TEXT, 0, L"FALSE", 0}},
        {&yes, VAL_LOGICAL, {VAL_LOGICAL, 0, NULL, 1}},
        {&yes, VAL_ERROR, IsValueError},
        {&yes, VAL_AREA, IsValueError},
        {&divZero, VAL_NUMBER, {VAL_ERROR, 0, NULL, ERR_DIV0}},
        {&notAvailable, VAL_TEXT, {VAL_TEXT, 0, L"#N/A", 0}},
        {&divZero, VAL_TEXT, {VAL_TEXT, 0, L"#DIV/0!", 0}},
        {&divZero, VAL_LOGICAL, {VAL_ERROR, 0, NULL, ERR_DIV0}},
        {&divZero, VAL_AREA_LIST, {VAL_ERROR, 0, NULL, ERR_DIV0}},
        {&divZero, VAL_ERROR, {VAL_ERROR, 0, NULL, ERR_DIV0}},
        {&divZero, VAL_AREA, {VAL_ERROR, 0, NULL, ERR_DIV0}},
        // Kinds outside the matrix have no conversion.
        {&zero, VAL_EMPTY, IsValueError},
        {&word, VAL_MACRO_JUMP, IsValueError},
    };
    long before = CountLiveBlocks();
    EvalContext context = At();
    for (const auto& c : cases) {
        CellValue source = MakeScalar(*c.source);
        // Localised is called only when the source has a text, since the other sources carry NULL
        // there.
        SCOPED_TRACE(testing::Message() << "source kind " << source.type << " "
                                        << (c.source->text ? Localised(c.source->text) : L"") << " to kind " << c.kind);
        // Left uninitialised on purpose: CoerceValue has to treat the result as pure output and
        // fill in its kind and payload.
        CellValue result;
        CoerceValue(&source, &result, c.kind, &context);
        ExpectValue(c.expected, result);
        // A text result must be its own copy. If it shared the pointer, the two FreeCellValue
        // calls below would release one block twice.
        if (source.type == VAL_TEXT && result.type == VAL_TEXT) {
            EXPECT_NE(source.text, result.text);
        }
        FreeCellValue(&source);
        FreeCellValue(&result);
    }
    // Equal counts show that source and result together released all that the conversions
    // allocated, including those that ended in an error.
    EXPECT_EQ(before, CountLiveBlocks());
}

// Checks that a scalar turned into an array becomes a single element with the same kind and
// payload, and that a text in it is duplicated and not shared with the source.
TEST_P(ValueCoercionTest, ScalarsBecomeOneByOneArraysOfCopies)
{
    static const ScalarSource sources[] = {
        {VAL_NUMBER, 2.5, NULL, 0}, {VAL_TEXT, 0, L"x", 0}, {VAL_LOGICAL, 0, NULL, 1}, {VAL_ERROR, 0, NULL, ERR_NUM},
    };
    long before = CountLiveBlocks();
    EvalContext context = At();
    for (const auto& s : sources) {
        SCOPED_TRACE(s.type);
        CellValue source = MakeScalar(s);
        CellValue result;
        CoerceValue(&source, &result, VAL_ARRAY, &context);
        // The kind and the size are asserted before items[0] is touched, as the array members mean
        // nothing for another kind.
        ASSERT_EQ(VAL_ARRAY, result.type);
        ASSERT_EQ(1, result.array.rows);
        ASSERT_EQ(1, result.array.columns);
        ExpectValue({s.type, s.number, s.text, s.code}, result.array.items[0]);
        if (s.type == VAL_TEXT) {
            EXPECT_NE(source.text, result.array.items[0].text);
        }
        FreeCellValue(&source);
        FreeCellValue(&result);
    }
    // An empty value is the exception: it gives an error instead of an array with one empty
    // element. Nothing is freed afterwards because an error holds no block, which the count below
    // confirms.
    CellValue empty = {};
    CellValue result;
    CoerceValue(&empty, &result, VAL_ARRAY, &context);
    EXPECT_EQ(VAL_ERROR, result.type);
    EXPECT_EQ(before, CountLiveBlocks());
}

// Checks how an area shrinks to one cell. A one-column area is read at the evaluating row, a
// one-row area at the evaluating column, and a single cell is read directly.
TEST_P(ValueCoercionTest, ImplicitIntersectionWithTheEvaluatingCell)
{
    // B1:D1 from column 2 gives 20 + 2 = 22, while column 4 lies past its last column 3 and gives
    // #VALUE!. A1:B2 fails although the evaluating cell A1 lies inside it, since the shape
    // decides. A missing cell or sheet gives an empty value, not an error.
    static const struct {
        int16_t sheet;
        int firstRow, firstColumn, lastRow, lastColumn;
        int row, column;    // of the evaluating cell
        ExpectedValue expected;
    } cases[] = {
        {0, 0, 0, 9, 0, 4, 4, {VAL_NUMBER, 5, NULL, 0}},     // A1:A10 from row 5 is A5
        {-1, 0, 0, 9, 0, 4, 4, {VAL_NUMBER, 5, NULL, 0}},    // sheet -1 is the evaluating cell's
        {0, 6, 0, 9, 0, 4, 4, IsValueError},                 // A7:A10 from row 5
        {0, 0, 1, 0, 3, 4, 2, {VAL_NUMBER, 22, NULL, 0}},    // B1:D1 from column C is C1
        {0, 0, 1, 0, 3, 4, 4, IsValueError},                 // B1:D1 from column E
        {0, 0, 0, 1, 1, 0, 0, IsValueError},                 // A1:B2 has no single cell
        {0, 2, 0, 2, 0, 40, 40, {VAL_NUMBER, 3, NULL, 0}},   // a single cell from anywhere
        {0, 0, 5, 0, 5, 4, 4, {VAL_TEXT, 0, L"hello", 0}},
        {0, 0, 4, 9, 4, 4, 4, {VAL_EMPTY, 0, NULL, 0}},      // E1:E10 has no cell in row 5
        {5, 0, 0, 0, 0, 4, 4, {VAL_EMPTY, 0, NULL, 0}},      // a sheet that does not exist
    };
    long before = CountLiveBlocks();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "rows " << c.firstRow << "-" << c.lastRow << " columns " << c.firstColumn
                                        << "-" << c.lastColumn << " from " << c.row << "," << c.column);
        EvalContext context = At(c.row, c.column);
        CellValue value = Area(c.sheet, c.firstRow, c.firstColumn, c.lastRow, c.lastColumn);
        // Works in place: the area is replaced by a copy of the cell's value. For F1 that is a
        // text, hence the FreeCellValue after the check.
        DereferenceArea(&value, &context);
        ExpectValue(c.expected, value);
        FreeCellValue(&value);
    }
    EXPECT_EQ(before, CountLiveBlocks());
}

TEST_P(ValueCoercionTest, AreasInAnArrayFormulaBecomeArraysOfTheirCells)
{
    long before = CountLiveBlocks();
    // The last argument sets the array flag, so the areas below expand whole and the position of
    // the evaluating cell does not matter.
    EvalContext context = At(4, 4, 1);
    CellValue value = Area(-1, 0, 0, 2, 0);
    DereferenceArea(&value, &context);
    ASSERT_EQ(VAL_ARRAY, value.type);
    ASSERT_EQ(3, value.array.rows);
    ASSERT_EQ(1, value.array.columns);
    // Item i comes from row i of column A, which SetUp filled with i + 1.
    for (int i = 0; i < 3; i++) EXPECT_EQ(i + 1, value.array.items[i].number);
    FreeCellValue(&value);

    // Row-major, with missing cells empty and texts copied.
    value = Area(0, 0, 3, 1, 5);
    // The area is D1:F2, two rows of three. Items 0 to 2 are D1 with 23, the missing E1 and F1
    // with its text; items 3 to 5 are row 2, where no cells exist.
    DereferenceArea(&value, &context);
    ASSERT_EQ(VAL_ARRAY, value.type);
    ASSERT_EQ(2, value.array.rows);
    ASSERT_EQ(3, value.array.columns);
    ExpectValue({VAL_NUMBER, 23, NULL, 0}, value.array.items[0]);
    ExpectValue({VAL_EMPTY, 0, NULL, 0}, value.array.items[1]);
    ExpectValue({VAL_TEXT, 0, L"hello", 0}, value.array.items[2]);
    for (int i = 3; i < 6; i++) ExpectValue({VAL_EMPTY, 0, NULL, 0}, value.array.items[i]);
    SheetRange f1 = Address(0, 5);
    // The array holds its own text, so freeing the array leaves the cell in the sheet intact.
    EXPECT_NE(FindCellAt(&f1)->value.text, value.array.items[2].text);
    FreeCellValue(&value);

    // A whole column has more rows than an array can count.
    value = Area(0, 0, 0, 65535, 0);
    // Rows 0 to 65535 make 65536, which would become 0 if cut to 16 bits. The outcome has to be
    // #N/A, and the count below shows that no block stays behind.
    DereferenceArea(&value, &context);
    ExpectValue({VAL_ERROR, 0, NULL, ERR_NA}, value);
    EXPECT_EQ(before, CountLiveBlocks());
}

TEST_P(ValueCoercionTest, AreaAndAreaListSources)
{
    long before = CountLiveBlocks();
    EvalContext context = At();
    CellValue area = Area(-1, 0, 0, 9, 0);
    CellValue result;

    // From row 4 the area A1:A10 yields A5, the number 5, which is then converted: to the text 5,
    // or to TRUE as it is not zero. The error kind gives #N/A, unlike a plain number passed to
    // CoerceValue, which gives #VALUE!.
    static const struct {
        int kind;
        ExpectedValue expected;
    } derefs[] = {
        {VAL_NUMBER, {VAL_NUMBER, 5, NULL, 0}},
        {VAL_TEXT, {VAL_TEXT, 0, L"5", 0}},
        {VAL_LOGICAL, {VAL_LOGICAL, 0, NULL, 1}},
        {VAL_ERROR, {VAL_ERROR, 0, NULL, ERR_NA}},
        {VAL_EMPTY, IsValueError},
    };
    CellValue list = {};
    // There is room for two areas from the start although the count begins at 1. The test later
    // turns this into a two-area list just by raising the count.
    ASSERT_EQ(1, AllocOrComplain(&list.areaList.areas, 2 * sizeof(CellRange)));
    list.areaList.areas[0] = area.area.area.range;
    list.areaList.areas[1] = {0, 1, 0, 3};
    list.areaList.sheet = -1;
    list.areaList.count = 1;
    list.type = VAL_AREA_LIST;
    // One table serves both sources because a list with a single area has to convert exactly as
    // that area does.
    for (const auto& c : derefs) {
        SCOPED_TRACE(c.kind);
        CoerceValue(&area, &result, c.kind, &context);
        ExpectValue(c.expected, result);
        FreeCellValue(&result);
        CoerceValue(&list, &result, c.kind, &context);
        ExpectValue(c.expected, result);
        FreeCellValue(&result);
    }

    // The two area results here are overwritten without being freed, since an area holds no block.
    CoerceValue(&area, &result, VAL_AREA, &context);
    ASSERT_EQ(VAL_AREA, result.type);
    EXPECT_EQ(9, result.area.area.range.lastRow);
    CoerceValue(&list, &result, VAL_AREA, &context);
    ASSERT_EQ(VAL_AREA, result.type);
    // The relative sheet -1 is passed on as it is and not replaced by the evaluating cell's sheet
    // number.
    EXPECT_EQ(-1, result.area.area.sheet);

    // The sheet moves from the area to the list, which has one sheet for all its areas. The list
    // owns its block of ranges and so must be freed.
    CoerceValue(&area, &result, VAL_AREA_LIST, &context);
    ASSERT_EQ(VAL_AREA_LIST, result.type);
    ASSERT_EQ(1, result.areaList.count);
    EXPECT_EQ(-1, result.areaList.sheet);
    EXPECT_EQ(9, result.areaList.areas[0].lastRow);
    FreeCellValue(&result);

    // Asking for an array expands the area whole even though the context's array flag is 0; no
    // intersection takes place.
    CoerceValue(&area, &result, VAL_ARRAY, &context);
    ASSERT_EQ(VAL_ARRAY, result.type);
    EXPECT_EQ(10, result.array.rows);
    EXPECT_EQ(10, result.array.items[9].number);
    FreeCellValue(&result);
    CoerceValue(&list, &result, VAL_ARRAY, &context);
    ASSERT_EQ(VAL_ARRAY, result.type);
    EXPECT_EQ(10, result.array.rows);
    FreeCellValue(&result);

    // Two areas convert only to a copy of the list.
    list.areaList.count = 2;
    // Which of the areas to use would be ambiguous, so each of these kinds gives #VALUE!. The
    // results are errors and need no freeing.
    for (int kind : {VAL_NUMBER, VAL_TEXT, VAL_LOGICAL, VAL_ERROR, VAL_ARRAY, VAL_AREA}) {
        SCOPED_TRACE(kind);
        CoerceValue(&list, &result, kind, &context);
        ExpectValue(IsValueError, result);
    }
    CoerceValue(&list, &result, VAL_AREA_LIST, &context);
    ASSERT_EQ(VAL_AREA_LIST, result.type);
    // The copy must have its own block of ranges, because list and copy are freed one after the
    // other.
    EXPECT_NE(list.areaList.areas, result.areaList.areas);
    EXPECT_EQ(3, result.areaList.areas[1].lastColumn);
    FreeCellValue(&result);
    FreeCellValue(&list);
    EXPECT_EQ(before, CountLiveBlocks());
}

TEST_P(ValueCoercionTest, ArraySourcesPickTheirElement)
{
    // Comes before the count, as the formula's blocks remain in the sheet when the test ends.
    AddArrayFormulaC1C3();
    long before = CountLiveBlocks();
    CellValue array = {};
    ASSERT_EQ(1, AllocOrComplain(&array.array.items, 3 * sizeof(CellValue)));
    array.array.items[0] = TextValue(L"12/25/2004");
    array.array.items[1] = NumberValue(0);
    array.array.items[2] = TextValue(L"tRuE");
    array.array.rows = 3;
    array.array.columns = 1;
    array.type = VAL_ARRAY;

    // The row within C1:C3 selects the element: C2 is one row down and takes the number 0, C3
    // takes the text tRuE. The picked element then follows the in-place rules, so the date text
    // becomes 38346 here, while the same text as a scalar source of CoerceValue gives #VALUE!.
    static const struct {
        int row, column;    // of the evaluating cell; C1:C3 is an array formula
        int kind;
        ExpectedValue expected;
    } cases[] = {
        {4, 4, VAL_NUMBER, {VAL_NUMBER, 38346, NULL, 0}},      // outside: the first element
        {4, 4, VAL_TEXT, {VAL_TEXT, 0, L"12/25/2004", 0}},
        {1, 2, VAL_TEXT, {VAL_TEXT, 0, L"0", 0}},              // C2: the second
        {1, 2, VAL_LOGICAL, {VAL_LOGICAL, 0, NULL, 0}},
        {2, 2, VAL_LOGICAL, {VAL_LOGICAL, 0, NULL, 1}},        // C3: the third
        {2, 2, VAL_ERROR, IsValueError},
        {1, 2, VAL_ERROR, {VAL_ERROR, 0, NULL, ERR_NA}},
        {1, 2, VAL_AREA, IsValueError},
        {1, 2, VAL_AREA_LIST, IsValueError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column << " to kind " << c.kind);
        EvalContext context = At(c.row, c.column);
        CellValue result;
        // The same array serves all the cases, so a conversion may pick from it but must leave the
        // source and its texts untouched.
        CoerceValue(&array, &result, c.kind, &context);
        ExpectValue(c.expected, result);
        FreeCellValue(&result);
    }
    EvalContext context = At();
    CellValue copy;
    // With an array as the target nothing is picked: all the elements are copied, each text into a
    // block of its own.
    CoerceValue(&array, &copy, VAL_ARRAY, &context);
    ASSERT_EQ(VAL_ARRAY, copy.type);
    EXPECT_NE(array.array.items[2].text, copy.array.items[2].text);
    EXPECT_STREQ(L"tRuE", copy.array.items[2].text);
    FreeCellValue(&copy);
    FreeCellValue(&array);
    EXPECT_EQ(before, CountLiveBlocks());
}

// Checks the in-place pick itself: it must choose the right element, keep that one and release the
// rest of the array.
TEST_P(ValueCoercionTest, PickArrayElementByPositionInTheArrayFormula)
{
    AddArrayFormulaC1C3();
    // The element number is row offset times columns plus column offset. From C2 in a 3 x 2 array
    // that is 1 * 2 + 0 = 2. An array with one row is repeated down the range, so C3 still takes
    // element 0 of a 1 x 3 array, but a 2 x 1 array has no third row and gives #N/A.
    static const struct {
        uint16_t rows, columns;
        int row, column;    // of the evaluating cell
        int expected;       // element number, -1 for #N/A
    } cases[] = {
        {3, 1, 1, 2, 1},    // C2 takes the second element of a 3 x 1 array
        {3, 1, 2, 2, 2},
        {3, 1, 4, 4, 0},    // outside every array formula: the first
        {1, 1, 0, 2, 0},    // a 1 x 1 array gives its element everywhere in the range
        {1, 1, 2, 2, 0},
        {2, 1, 2, 2, -1},   // C3 lies beyond a 2 x 1 array
        {1, 3, 2, 2, 0},    // one row: every cell of the column takes row 1
        {3, 2, 1, 2, 2},
        {0, 1, 1, 2, -1},   // no elements at all
    };
    long before = CountLiveBlocks();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << "x" << c.columns << " from " << c.row << "," << c.column);
        int n = c.rows * c.columns;
        CellValue value = {};
        // The array without elements still gets a block of one item, so the case also checks that
        // the block is released when there is nothing to pick.
        ASSERT_EQ(1, AllocOrComplain(&value.array.items, (n ? n : 1) * sizeof(CellValue)));
        // Even elements are texts and odd ones numbers. The picked text must survive while the
        // texts of the other elements are freed, and the count at the end would show any that were
        // left.
        for (int i = 0; i < n; i++)
            value.array.items[i] = i % 2 ? NumberValue(i) : TextValue(std::to_wstring(i).c_str());
        value.array.rows = c.rows;
        value.array.columns = c.columns;
        value.type = VAL_ARRAY;
        EvalContext context = At(c.row, c.column);
        PickArrayElement(&value, &context);
        // Has to be tested first: -1 % 2 is -1 in C++, which counts as true, so the next branch
        // would take #N/A for an odd element.
        if (c.expected < 0) {
            ExpectValue({VAL_ERROR, 0, NULL, ERR_NA}, value);
        } else if (c.expected % 2) {
            ExpectValue({VAL_NUMBER, (double)c.expected, NULL, 0}, value);
        } else {
            ASSERT_EQ(VAL_TEXT, value.type);
            EXPECT_EQ(std::to_wstring(c.expected), std::wstring(value.text));
        }
        FreeCellValue(&value);
    }
    EXPECT_EQ(before, CountLiveBlocks());
}

// Runs each text through the four in-place conversions. Unlike CoerceValue with a scalar text,
// CoerceToNumber also reads dates, times and currency amounts.
TEST_P(ValueCoercionTest, InPlaceConversionsOfTexts)
{
    // A text converts only to the kind it spells: TRUE is no number and 1,234 is no logical. Times
    // are fractions of a day, so 6:45 PM is 18.75 / 24 = 0.78125. 1E400 is well formed but too
    // large for a double and gives #NUM!, not #VALUE!.
    static const struct {
        const wchar_t* text;    // "." decimal, "," thousands
        ExpectedValue number, logical, error;
    } cases[] = {
        {L"1,234", {VAL_NUMBER, 1234, NULL, 0}, IsValueError, IsValueError},
        {L"1,23", IsValueError, IsValueError, IsValueError},
        {L"12/25/2004", {VAL_NUMBER, 38346, NULL, 0}, IsValueError, IsValueError},
        {L"2024-03-15", {VAL_NUMBER, 45366, NULL, 0}, IsValueError, IsValueError},
        {L"10:30", {VAL_NUMBER, 0.4375, NULL, 0}, IsValueError, IsValueError},
        {L"6:45 PM", {VAL_NUMBER, 0.78125, NULL, 0}, IsValueError, IsValueError},
        {L"$1,234.50", {VAL_NUMBER, 1234.5, NULL, 0}, IsValueError, IsValueError},
        {L"1E400", {VAL_ERROR, 0, NULL, ERR_NUM}, IsValueError, IsValueError},
        {L"abc", IsValueError, IsValueError, IsValueError},
        {L"", IsValueError, IsValueError, IsValueError},
        {L"'abc", IsValueError, IsValueError, IsValueError},
        {L"\"abc", IsValueError, IsValueError, IsValueError},
        {L"false", IsValueError, {VAL_LOGICAL, 0, NULL, 0}, IsValueError},
        {L"TRUE", IsValueError, {VAL_LOGICAL, 0, NULL, 1}, IsValueError},
        {L"#ref!", IsValueError, IsValueError, {VAL_ERROR, 0, NULL, ERR_REF}},
        {L"#N/A", IsValueError, IsValueError, {VAL_ERROR, 0, NULL, ERR_NA}},
    };
    long before = CountLiveBlocks();
    for (const auto& c : cases) {
        std::wstring text = Localised(c.text);
        SCOPED_TRACE(testing::Message() << '"' << text << '"');
        CellValue value = TextValue(text.c_str());
        CoerceToNumber(&value);
        ExpectValue(c.number, value);
        FreeCellValue(&value);
        // A fresh text for each conversion, because the one before has overwritten the value with
        // its result.
        value = TextValue(text.c_str());
        CoerceToBoolean(&value);
        ExpectValue(c.logical, value);
        FreeCellValue(&value);
        value = TextValue(text.c_str());
        CoerceToError(&value);
        ExpectValue(c.error, value);
        FreeCellValue(&value);
        value = TextValue(text.c_str());
        CoerceToText(&value);
        // Passes the neutral c.text and not the localised copy, as ExpectValue localises it
        // itself.
        ExpectValue({VAL_TEXT, 0, c.text, 0}, value);
        FreeCellValue(&value);
    }
    // The symbol must stand in its exact case for a currency amount here.
    CellValue value = TextValue(L"kr5");
    // The symbol now differs from the text only in case, and that is enough for the amount to be
    // refused.
    SET_LOCALE(currencySymbol, L"KR");
    CoerceToNumber(&value);
    ExpectValue(IsValueError, value);
    EXPECT_EQ(before, CountLiveBlocks());
}

// Covers the kinds other than text. An error survives all four in-place conversions, even
// CoerceToText, whereas CoerceValue would turn it into the text of its name.
TEST_P(ValueCoercionTest, InPlaceConversionsOfOtherKinds)
{
    static const ScalarSource sources[] = {
        {VAL_EMPTY, 0, NULL, 0}, {VAL_NUMBER, 0, NULL, 0}, {VAL_NUMBER, -0.5, NULL, 0},
        {VAL_LOGICAL, 0, NULL, 1}, {VAL_ERROR, 0, NULL, ERR_DIV0},
    };
    // Runs parallel to the sources by index: row i holds the four results for source i, so both
    // tables must be changed together.
    static const struct {
        ExpectedValue number, text, logical, error;
    } expected[] = {
        {{VAL_NUMBER, 0, NULL, 0}, {VAL_TEXT, 0, L"", 0}, {VAL_LOGICAL, 0, NULL, 0}, {VAL_ERROR, 0, NULL, ERR_NA}},
        {{VAL_NUMBER, 0, NULL, 0}, {VAL_TEXT, 0, L"0", 0}, {VAL_LOGICAL, 0, NULL, 0}, {VAL_ERROR, 0, NULL, ERR_NA}},
        {{VAL_NUMBER, -0.5, NULL, 0}, {VAL_TEXT, 0, L"-0.5", 0}, {VAL_LOGICAL, 0, NULL, 1}, {VAL_ERROR, 0, NULL, ERR_NA}},
        {{VAL_NUMBER, 1, NULL, 0}, {VAL_TEXT, 0, L"TRUE", 0}, {VAL_LOGICAL, 0, NULL, 1}, {VAL_ERROR, 0, NULL, ERR_NA}},
        {{VAL_ERROR, 0, NULL, ERR_DIV0}, {VAL_ERROR, 0, NULL, ERR_DIV0}, {VAL_ERROR, 0, NULL, ERR_DIV0},
         {VAL_ERROR, 0, NULL, ERR_DIV0}},
    };
    long before = CountLiveBlocks();
    for (size_t i = 0; i < sizeof sources / sizeof sources[0]; i++) {
        SCOPED_TRACE(i);
        CellValue value = MakeScalar(sources[i]);
        CoerceToNumber(&value);
        ExpectValue(expected[i].number, value);
        // The value is overwritten without being freed, since the number, logical or error before
        // it holds no block. Only the text result below needs FreeCellValue.
        value = MakeScalar(sources[i]);
        CoerceToText(&value);
        ExpectValue(expected[i].text, value);
        FreeCellValue(&value);
        value = MakeScalar(sources[i]);
        CoerceToBoolean(&value);
        ExpectValue(expected[i].logical, value);
        value = MakeScalar(sources[i]);
        CoerceToError(&value);
        ExpectValue(expected[i].error, value);
    }
    // An array is freed when it becomes #N/A.
    CellValue array = {};
    ASSERT_EQ(1, AllocOrComplain(&array.array.items, sizeof(CellValue)));
    array.array.items[0] = TextValue(L"x");
    array.array.rows = array.array.columns = 1;
    array.type = VAL_ARRAY;
    // The conversion must release both the item block and the text inside it. The test frees
    // nothing afterwards, so a leftover block would show in the count.
    CoerceToError(&array);
    ExpectValue({VAL_ERROR, 0, NULL, ERR_NA}, array);
    EXPECT_EQ(before, CountLiveBlocks());
}

// Checks that a conversion which cannot get its memory ends in #N/A, reports the shortage in one
// message box and leaves no block behind.
TEST_P(ValueCoercionTest, AllocationFailuresGiveNotAvailable)
{
    long before = CountLiveBlocks();
    EvalContext context = At();
    CellValue number = NumberValue(2.5);
    CellValue area = Area(0, 0, 5, 0, 5);  // F1, a text
    CellValue text = TextValue(L"abc");
    // Each pair needs at least one block: for a text, an array or a list of areas. The area is F1,
    // so reading it as text has to copy the cell's text.
    static const struct {
        int source;     // 0 number, 1 area, 2 text
        int kind;
    } cases[] = {
        {0, VAL_TEXT}, {0, VAL_ARRAY}, {1, VAL_ARRAY}, {1, VAL_AREA_LIST}, {1, VAL_TEXT}, {2, VAL_TEXT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " to kind " << c.kind);
        const CellValue* source = c.source == 0 ? &number : c.source == 1 ? &area : &text;
        // Cleared for each case, so that the count of one below belongs to this conversion alone.
        ClearMessageBoxes();
        SetAllocationFailure(1);
        CellValue result;
        CoerceValue(source, &result, c.kind, &context);
        // Switched off before the checks, so the forced failure covers the conversion and nothing
        // else.
        SetAllocationFailure(0);
        ExpectValue({VAL_ERROR, 0, NULL, ERR_NA}, result);
        EXPECT_EQ(1, CountMessageBoxes(L"메모리 부족"));
    }
    ClearMessageBoxes();
    CellValue value = NumberValue(3);
    SetAllocationFailure(1);
    CoerceToText(&value);
    SetAllocationFailure(0);
    ExpectValue({VAL_ERROR, 0, NULL, ERR_NA}, value);
    EXPECT_EQ(1, CountMessageBoxes(L"메모리 부족"));
    // Of the three sources only the text owns a block.
    FreeCellValue(&text);
    EXPECT_EQ(before, CountLiveBlocks());
}

// Follows GetCellValueAt through the states of a cell: valid, missing, being evaluated, dirty, and
// with its text freed. No live blocks are compared here, because the cells added along the way
// stay in the sheet.
TEST_P(ValueCoercionTest, CellReadsCopyTheCachedValue)
{
    SheetRange f1 = Address(0, 5), d4 = Address(3, 3), a21 = Address(20, 0);
    Cell* hello = FindCellAt(&f1);
    ASSERT_NE(nullptr, hello);
    CellValue value;
    GetCellValueAt(&f1, &value);
    ASSERT_EQ(VAL_TEXT, value.type);
    EXPECT_NE(hello->value.text, value.text);
    EXPECT_STREQ(L"hello", value.text);
    FreeCellValue(&value);

    // An address without a cell reads as an empty value, not as an error.
    GetCellValueAt(&d4, &value);
    EXPECT_EQ(VAL_EMPTY, value.type);

    // A cell read while it is being computed is a circular reference.
    Cell* busy = PutCell(20, 0, NumberValue(7), CS_EVALUATING);
    // The read does not fail: it returns the cached 7 and records the circle in the workbook's
    // circularMet flag.
    GetCellValueAt(&a21, &value);
    ExpectValue({VAL_NUMBER, 7, NULL, 0}, value);
    EXPECT_EQ(1, CurrentWorkbook()->circularMet);
    // Taken out of the evaluating state again, so that nothing later in the test meets the cell as
    // part of a circle.
    busy->state = CS_VALUE_VALID;

    // A dirty cell is computed before it is read.
    Cell* dirty = PutCell(21, 0, NumberValue(8), CS_DIRTY);
    SheetRange a22 = Address(21, 0);
    GetCellValueAt(&a22, &value);
    // Only the change of state is checked; what the computation leaves as the value is not.
    EXPECT_NE(CS_DIRTY, dirty->state);

    // A text value whose text is gone reads as #N/A.
    FreeCellValue(&hello->value);
    // The cell is still there but has no text left to copy. The result is an error, so there is
    // nothing to free.
    GetCellValueAt(&f1, &value);
    ExpectValue({VAL_ERROR, 0, NULL, ERR_NA}, value);
}

TEST_P(ValueCoercionTest, MacroJumpsHaveNoConversion)
{
    CellValue jump = {};
    jump.jump = {2, 0, 0, 3, 1};
    jump.type = VAL_MACRO_JUMP;
    EvalContext context = At();
    // The array kind is in the list too: a jump is not wrapped into a 1 x 1 array as other scalars
    // are.
    for (int kind : {VAL_NUMBER, VAL_TEXT, VAL_LOGICAL, VAL_AREA_LIST, VAL_ERROR, VAL_ARRAY, VAL_AREA}) {
        SCOPED_TRACE(kind);
        CellValue result;
        CoerceValue(&jump, &result, kind, &context);
        ExpectValue(IsValueError, result);
    }
}

TEST_P(ValueCoercionTest, TextsNamingReferences)
{
    // Gives the references to Sheet2 something to resolve to, at index 1. It is done before the
    // count because the new sheet's blocks stay.
    ASSERT_EQ(1, InsertSheet(1, L"Sheet2", SK_WORKSHEET, SHEET_NO_UNDO));
    CurrentWorkbook()->activeSheet = 0;
    // An unqualified reference gives sheet -1. A list has a single sheet, so in
    // A1|Sheet2!B1|Sheet2!C1 the sheet 1 holds for A1 as well, while naming two different sheets
    // gives #VALUE!. Blanks may follow a separator but cannot replace it, and an empty last item
    // is refused. The area kind accepts exactly one reference.
    static const struct {
        const wchar_t* text;    // "|" list separator
        int kind;
        int16_t sheet;          // of the area or the list; -2 for #VALUE!
        std::vector<CellRange> areas;
    } cases[] = {
        {L"A1", VAL_AREA, -1, {{0, 0, 0, 0}}},
        {L"$B$2:C3", VAL_AREA, -1, {{1, 1, 2, 2}}},
        {L"Sheet2!C3", VAL_AREA, 1, {{2, 2, 2, 2}}},
        {L"A1 B2", VAL_AREA, -2, {}},
        {L"A1|B2", VAL_AREA, -2, {}},
        {L"abc", VAL_AREA, -2, {}},
        {L"A1| B2", VAL_AREA_LIST, -1, {{0, 0, 0, 0}, {1, 1, 1, 1}}},
        {L"A1", VAL_AREA_LIST, -1, {{0, 0, 0, 0}}},
        {L"Sheet2!A1|B1:B3", VAL_AREA_LIST, 1, {{0, 0, 0, 0}, {0, 1, 2, 1}}},
        {L"A1|Sheet2!B1|Sheet2!C1", VAL_AREA_LIST, 1, {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 2, 0, 2}}},
        {L"Sheet1!A1|Sheet2!B1", VAL_AREA_LIST, -2, {}},
        {L"A1|", VAL_AREA_LIST, -2, {}},
        {L"A1 B2", VAL_AREA_LIST, -2, {}},
        {L"A1|x", VAL_AREA_LIST, -2, {}},
    };
    long before = CountLiveBlocks();
    EvalContext context = At();
    for (const auto& c : cases) {
        std::wstring text = Localised(c.text);
        SCOPED_TRACE(testing::Message() << '"' << text << "\" to kind " << c.kind);
        CellValue source = TextValue(text.c_str());
        CellValue result;
        CoerceValue(&source, &result, c.kind, &context);
        // Freed before the result is looked at, so the result must not depend on the source text.
        FreeCellValue(&source);
        if (c.sheet == -2) {
            ExpectValue(IsValueError, result);
            continue;
        }
        ASSERT_EQ(c.kind, result.type);
        // Views a single area as a list of one, so the loop below can compare both kinds in the
        // same way.
        const CellRange* areas = c.kind == VAL_AREA ? &result.area.area.range : result.areaList.areas;
        int count = c.kind == VAL_AREA ? 1 : result.areaList.count;
        EXPECT_EQ(c.sheet, c.kind == VAL_AREA ? result.area.area.sheet : result.areaList.sheet);
        // Must hold before the loop, which indexes the expected areas by the count that came back.
        ASSERT_EQ((int)c.areas.size(), count);
        for (int i = 0; i < count; i++) {
            EXPECT_EQ(c.areas[i].firstRow, areas[i].firstRow) << i;
            EXPECT_EQ(c.areas[i].firstColumn, areas[i].firstColumn) << i;
            EXPECT_EQ(c.areas[i].lastRow, areas[i].lastRow) << i;
            EXPECT_EQ(c.areas[i].lastColumn, areas[i].lastColumn) << i;
        }
        FreeCellValue(&result);
    }
    EXPECT_EQ(before, CountLiveBlocks());
}

}  // namespace
