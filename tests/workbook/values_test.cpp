// Tagged values: what freeing, copying and narrowing a value does to the storage
// it owns, and the error and logical texts.
#include "tests/common/allocation_failures.h"
#include "tests/common/value_support.h"

#include <string.h>

namespace {

// Builds values that own heap storage, passes them through FreeCellValue, CopyCellValue and
// CollapseAreaList, and looks at the type tag and the pointers left behind. The storage tests note
// CountLiveBlocks at the start and compare it at the end, so a leaked block fails them even when
// the visible fields are right. ArrayOf and AreaListOf supply the inputs, and each test must free
// what it still owns before the final count. The last test stands apart and checks name lookup in
// both directions.
class ValuesTest : public ModelTest {};

// An array of the given elements, each text duplicated.
CellValue ArrayOf(uint16_t rows, uint16_t columns, std::vector<CellValue> elements)
{
    CellValue value = {};
    EXPECT_EQ(1, AllocOrComplain(&value.array.items, elements.size() * sizeof(CellValue)));
    // The elements are copied as they are, so a text pointer passes into the array: the array now
    // owns the text, and the caller must not free the element as well. Callers keep rows * columns
    // equal to the number of elements.
    for (size_t i = 0; i < elements.size(); i++) value.array.items[i] = elements[i];
    value.array.rows = rows;
    value.array.columns = columns;
    value.type = VAL_ARRAY;
    return value;
}

CellValue AreaListOf(int16_t sheet, std::vector<CellRange> areas)
{
    CellValue value = {};
    EXPECT_EQ(1, AllocOrComplain(&value.areaList.areas, areas.size() * sizeof(CellRange)));
    // A range is plain numbers and owns nothing, so a byte copy is enough.
    memcpy(value.areaList.areas, areas.data(), areas.size() * sizeof(CellRange));
    value.areaList.sheet = sheet;
    value.areaList.count = (uint16_t)areas.size();
    value.type = VAL_AREA_LIST;
    return value;
}

TEST_F(ValuesTest, FreeReleasesOwnedPartsAndKeepsTheKind)
{
    long before = CountLiveBlocks();
    CellValue text = TextValue(L"abc");
    FreeCellValue(&text);
    EXPECT_EQ(VAL_TEXT, text.type);
    EXPECT_EQ(nullptr, text.text);
    // This works because the first call left a null pointer behind; the kept VAL_TEXT tag alone
    // would still claim an owned text.
    FreeCellValue(&text);  // a freed value may be freed again

    CellValue numbers = ArrayOf(1, 2, {NumberValue(1), NumberValue(2)});
    FreeCellValue(&numbers);
    EXPECT_EQ(VAL_ARRAY, numbers.type);
    EXPECT_EQ(nullptr, numbers.array.items);

    // Here the elements own storage too: the text has to be released before the block that holds
    // its pointer, or the final count would be one too high.
    CellValue mixed = ArrayOf(2, 1, {TextValue(L"x"), NumberValue(3)});
    FreeCellValue(&mixed);
    EXPECT_EQ(nullptr, mixed.array.items);

    CellValue list = AreaListOf(0, {{0, 0, 1, 1}});
    FreeCellValue(&list);
    EXPECT_EQ(VAL_AREA_LIST, list.type);
    EXPECT_EQ(nullptr, list.areaList.areas);
    EXPECT_EQ(before, CountLiveBlocks());
}

TEST_F(ValuesTest, CopyOwnsItsStorageAndAFreedTextCopiesAsNotAvailable)
{
    long before = CountLiveBlocks();
    CellValue source = ArrayOf(1, 2, {TextValue(L"left"), NumberValue(7)});
    // Left uninitialised on purpose of the contract: CopyCellValue only writes its target and does
    // not free what was there, so an owning copy must be freed before it is used again, as happens
    // below.
    CellValue copy;
    CopyCellValue(&source, &copy);
    ASSERT_EQ(VAL_ARRAY, copy.type);
    // ASSERT, because a shared block would be released twice by the two frees that follow.
    ASSERT_NE(source.array.items, copy.array.items);
    ASSERT_EQ(VAL_TEXT, copy.array.items[0].type);
    EXPECT_NE(source.array.items[0].text, copy.array.items[0].text);
    EXPECT_STREQ(L"left", copy.array.items[0].text);
    EXPECT_EQ(7, copy.array.items[1].number);
    FreeCellValue(&source);
    FreeCellValue(&copy);

    CellValue list = AreaListOf(2, {{0, 0, 0, 0}, {4, 1, 5, 2}});
    CopyCellValue(&list, &copy);
    ASSERT_EQ(VAL_AREA_LIST, copy.type);
    EXPECT_NE(list.areaList.areas, copy.areaList.areas);
    EXPECT_EQ(2, copy.areaList.sheet);
    EXPECT_EQ(5, copy.areaList.areas[1].lastRow);
    FreeCellValue(&list);
    FreeCellValue(&copy);

    // A freed text keeps its tag with a null pointer. Its copy becomes an #N/A error, which owns
    // nothing, so neither value needs another free.
    CellValue freed = TextValue(L"gone");
    FreeCellValue(&freed);
    CopyCellValue(&freed, &copy);
    EXPECT_EQ(VAL_ERROR, copy.type);
    EXPECT_EQ(ERR_NA, copy.error);
    EXPECT_EQ(before, CountLiveBlocks());
}

TEST_F(ValuesTest, FailedCopyGivesNotAvailableAfterOneBox)
{
    long before = CountLiveBlocks();
    CellValue source = ArrayOf(1, 2, {TextValue(L"a"), TextValue(L"b")});
    // The element array, then each text: every failure point in turn.
    CellValue copy;
    int failures = RunEachAllocationFailing({
        .act = [&] { CopyCellValue(&source, &copy); },
        .check =
            [&](AllocationFailureRun& run) {
                // Failure 1 hits the element array, and the whole copy becomes #N/A. Failures 2
                // and 3 hit the texts of items 0 and 1, hence failAt - 2: the array survives with
                // an error in that one place.
                if (run.failed && run.failAt == 1) {
                    EXPECT_EQ(VAL_ERROR, copy.type);
                    EXPECT_EQ(ERR_NA, copy.error);
                } else if (run.failed) {
                    ASSERT_EQ(VAL_ARRAY, copy.type);
                    EXPECT_EQ(VAL_ERROR, copy.array.items[run.failAt - 2].type);  // the text that could not be copied
                    EXPECT_EQ(ERR_NA, copy.array.items[run.failAt - 2].error);
                }
                // Runs after each attempt, failed or not, since a partly failed copy still owns
                // its array and the text that did succeed.
                FreeCellValue(&copy);
            },
        .limit = 10,
    });
    // One element array and two texts make three allocations, so three points of failure.
    EXPECT_EQ(3, failures);
    FreeCellValue(&source);
    EXPECT_EQ(before, CountLiveBlocks());
}

TEST_F(ValuesTest, CollapseAreaList)
{
    long before = CountLiveBlocks();
    CellValue single = AreaListOf(3, {{2, 2, 2, 2}});
    // The single area moves into the value itself with its sheet, and the list block is released:
    // nothing is freed here afterwards, yet the final count must match.
    CollapseAreaList(&single);
    ASSERT_EQ(VAL_AREA, single.type);
    EXPECT_EQ(3, single.area.area.sheet);
    EXPECT_EQ(2, single.area.area.range.firstRow);
    EXPECT_EQ(2, single.area.area.range.lastColumn);

    CellValue two = AreaListOf(-1, {{0, 0, 0, 0}, {1, 1, 1, 1}});
    // Two areas cannot become one reference, so the result is #VALUE!, and the list is released in
    // this case as well.
    CollapseAreaList(&two);
    EXPECT_EQ(VAL_ERROR, two.type);
    EXPECT_EQ(ERR_VALUE, two.error);
    EXPECT_EQ(before, CountLiveBlocks());
}

TEST_F(ValuesTest, ErrorAndLogicalNamesMatchWholeTextsInAnyCase)
{
    static const struct {
        const wchar_t* text;
        int error;      // FindErrorName
        int logical;    // FindLogicalName
    } cases[] = {
        {L"#NULL!", ERR_NULL, -1},
        {L"#div/0!", ERR_DIV0, -1},
        {L"#Value!", ERR_VALUE, -1},
        {L"#REF!", ERR_REF, -1},
        {L"#name?", ERR_NAME, -1},
        {L"#NUM!", ERR_NUM, -1},
        {L"#n/a", ERR_NA, -1},
        {L"#N/A ", -1, -1},
        {L"#N/", -1, -1},
        {L"TRUE", -1, 1},
        {L"false", -1, 0},
        {L"True1", -1, -1},
        {L"", -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << std::wstring(c.text) << '"');
        int length = (int)wcslen(c.text);
        // The length has to match as a whole: "#N/A " is one unit too long and "#N/" one too
        // short, and both give -1.
        EXPECT_EQ(c.error, FindErrorName(c.text, length));
        EXPECT_EQ(c.logical, FindLogicalName(c.text, length));
        // Only rows that name an error are turned back into text; the comparison ignores case
        // because the table mixes it.
        if (c.error >= 0) {
            EXPECT_EQ(1, EqualTextNoCase(ErrorCodeText(c.error), c.text, length));
        }
    }
    // A code outside the table falls back to the #N/A text.
    EXPECT_STREQ(L"#N/A", ErrorCodeText(99));
    EXPECT_STREQ(L"FALSE", ValueTexts[VALUE_TEXT_FALSE]);
    EXPECT_STREQ(L"TRUE", ValueTexts[VALUE_TEXT_TRUE]);
}

}  // namespace
