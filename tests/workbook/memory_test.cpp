// The heap helpers and the small text routines.
#include "tests/common/test_support.h"

#include <string.h>

namespace {

class MemoryTest : public ModelTest {};

TEST_F(MemoryTest, DupStringCopiesEmptyAndNull)
{
    // Starts as a pointer that is not null, so the check below shows that DupString wrote the null
    // itself. A null source is a success without a block, while an empty one gets a block holding
    // just the terminator.
    WCHAR* copy = (WCHAR*)1;
    ASSERT_EQ(1, DupString(&copy, NULL));
    EXPECT_EQ(nullptr, copy);

    ASSERT_EQ(1, DupString(&copy, L""));
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(0, copy[0]);
    FreeAndNull(&copy);
    EXPECT_EQ(nullptr, copy);

    ASSERT_EQ(1, DupString(&copy, L"셀 값"));
    EXPECT_STREQ(L"셀 값", copy);
    FreeAndNull(&copy);
    FreeAndNull(&copy);  // a cleared slot is left alone
}

TEST_F(MemoryTest, FailedAllocationReportsOnceAndLeavesSlots)
{
    long before = CountLiveBlocks();
    WCHAR* out = (WCHAR*)0x1234;
    // The failure hits one allocation: the AllocOrComplain below succeeds again, so it is set anew
    // before each call that has to fail.
    SetAllocationFailure(1);
    EXPECT_EQ(0, DupString(&out, L"abc"));
    EXPECT_EQ((WCHAR*)0x1234, out);  // not written on failure
    EXPECT_EQ(1, CountMessageBoxes(L"메모리 부족"));

    char* block = NULL;
    ASSERT_EQ(1, AllocOrComplain(&block, 4));
    strcpy(block, "abc");
    SetAllocationFailure(1);
    // A failed growth leaves the slot owning its old block, which is why the block is still freed
    // at the end.
    EXPECT_EQ(0, ReallocOrComplain(&block, 1 << 20));
    EXPECT_STREQ("abc", block);  // the old block stays valid
    EXPECT_EQ(2, CountMessageBoxes(L"메모리 부족"));

    SetAllocationFailure(1);
    void* other = (void*)1;
    EXPECT_EQ(0, AllocZeroed(&other, 16));
    // Unlike DupString above, which left its slot as it was, a failed AllocZeroed sets the slot to
    // null.
    EXPECT_EQ(nullptr, other);
    FreeAndNull(&block);
    EXPECT_EQ(before, CountLiveBlocks());
}

// The peak figure follows the bytes held through the helpers: it rises with a
// block or a grown block, stays after they are freed, and starts again from
// what is held when reset; every out-of-memory report is counted.
TEST_F(MemoryTest, PeakBytesAndFailureCountFollowTheHeap)
{
    ResetPeakBytes();
    // Right after a reset the peak equals the bytes held now, so the figures below are measured
    // from this base.
    uint64_t base = CountPeakBytes();
    char* block = NULL;
    ASSERT_EQ(1, AllocOrComplain(&block, 1000000));
    EXPECT_GE(CountPeakBytes(), base + 1000000);
    // Allows up to 100000 bytes beyond the request, so the figure need not match the requested
    // size exactly.
    EXPECT_LT(CountPeakBytes(), base + 1100000);
    ASSERT_EQ(1, ReallocOrComplain(&block, 3000000));
    uint64_t grown = CountPeakBytes();
    EXPECT_GE(grown, base + 3000000);
    ASSERT_EQ(1, ReallocOrComplain(&block, 10));
    FreeAndNull(&block);
    EXPECT_EQ(grown, CountPeakBytes());
    ResetPeakBytes();
    EXPECT_EQ(base, CountPeakBytes());
    char* small = NULL;
    ASSERT_EQ(1, AllocOrComplain(&small, 100));
    // The 3000000 bytes from before the reset must no longer count; a block of 100 bytes may raise
    // the peak by less than 1000.
    EXPECT_LT(CountPeakBytes(), base + 1000);
    FreeAndNull(&small);

    long failures = CountAllocationFailures();
    SetAllocationFailure(1);
    EXPECT_EQ(0, AllocOrComplain(&small, 8));
    EXPECT_EQ(failures + 1, CountAllocationFailures());
    // The report counts by itself, with no allocation failing.
    ShowOutOfMemory();
    EXPECT_EQ(failures + 2, CountAllocationFailures());
}

TEST_F(MemoryTest, AllocZeroedFillsOddSizes)
{
    // None of the sizes is a multiple of 2, 4 or 8, so a fill that works in whole words and
    // forgets the remaining bytes is caught; 4099 is 4096 + 3.
    for (size_t size : {1u, 3u, 5u, 7u, 4099u}) {
        SCOPED_TRACE(size);
        unsigned char* block = NULL;
        ASSERT_EQ(1, AllocOrComplain(&block, size));
        // The block is filled and freed first, so that if the heap hands out the same memory
        // again, bytes left uncleared show as 0xAB.
        memset(block, 0xAB, size);
        FreeAndNull(&block);
        ASSERT_EQ(1, AllocZeroed(&block, size));
        for (size_t i = 0; i < size; i++) ASSERT_EQ(0, block[i]);
        FreeAndNull(&block);
    }
}

TEST_F(MemoryTest, FindCharFrom)
{
    static const struct {
        const wchar_t* text;
        wchar_t ch;
        int start;
        // Counted from the beginning of the text, not from start: searching "a,b,c" from 2 gives
        // 3. Without a match the result is -1.
        int expected;
    } cases[] = {
        {L"a,b,c", L',', 0, 1},
        {L"a,b,c", L',', 1, 1},  // found at the start index itself
        {L"a,b,c", L',', 2, 3},
        {L"a,b,c", L',', 4, -1},
        {L"a,b,c", L',', 5, -1},  // start at the terminator
        {L"", L'x', 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start);
        EXPECT_EQ(c.expected, FindCharFrom(c.text, c.ch, c.start));
    }
}

TEST_F(MemoryTest, GetFileNamePart)
{
    static const struct {
        const wchar_t* path;
        // What follows the last backslash; a path that ends in one has an empty name.
        const wchar_t* expected;
    } cases[] = {
        {L"C:\\dir\\name.xls", L"name.xls"},
        {L"name.xls", L"name.xls"},
        {L"C:\\dir\\", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path);
        EXPECT_STREQ(c.expected, GetFileNamePart(c.path));
    }
}

TEST_F(MemoryTest, SortNumberListAndCompare)
{
    // A list without an array must be left alone by the sort.
    NumberList empty = {};
    SortNumberList(&empty);
    EXPECT_EQ(0, empty.count);

    double values[] = {3, -1, 2.5, 0, -7};
    NumberList list = {};
    // The list borrows the local array and is sorted in place, so the result is read from values
    // and nothing is freed.
    list.values = values;
    list.count = list.capacity = 5;
    SortNumberList(&list);
    const double expected[] = {-7, -1, 0, 2.5, 3};
    for (int i = 0; i < 5; i++) EXPECT_EQ(expected[i], values[i]);

    double a = 1, b = 2, nan = __builtin_nan("");
    EXPECT_EQ(-1, CompareDoubles(&a, &b));
    EXPECT_EQ(1, CompareDoubles(&b, &a));
    EXPECT_EQ(0, CompareDoubles(&a, &a));
    // NaN is neither less nor greater than a number, so the comparison answers 0, as for equal
    // values.
    EXPECT_EQ(0, CompareDoubles(&nan, &a));
}

TEST_F(MemoryTest, FormatUnsigned)
{
    EXPECT_STREQ(L"0", FormatUnsigned(0));
    EXPECT_STREQ(L"7", FormatUnsigned(7));
    EXPECT_STREQ(L"1024", FormatUnsigned(1024));
    EXPECT_STREQ(L"65535", FormatUnsigned(65535));
}

// Names that the system takes for a device whatever the folder and extension.
TEST_F(MemoryTest, DeviceNamesAreKnownWithAnyExtension)
{
    static const struct {
        const wchar_t* path;
        // Decided by the last part of the path up to its first dot, in either case and without
        // trailing spaces: "aux.tar.gz" and "prn .xls" are devices, a folder named nul is not. COM
        // and LPT need a single digit from 1, so com0 and com10 are ordinary names.
        int device;
    } rows[] = {
        {L"C:\\books\\nul.csv", 1},  {L"NUL", 1},           {L"con.xls", 1},       {L"Com1.xls", 1},
        {L"lpt9.txt", 1},            {L"aux.tar.gz", 1},     {L"prn .xls", 1},      {L"C:conout$", 1},
        {L"\\\\.\\C:", 1},           {L"com10.xls", 0},      {L"com0.xls", 0},      {L"console.xls", 0},
        {L"nullify.csv", 0},         {L"C:\\nul\\book.xls", 0}, {L"book.xls", 0},   {L"", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.path)));
        EXPECT_EQ(row.device, IsDeviceName(row.path));
    }
}

}  // namespace
