// The record cursor, CONTINUE joining, BIFF strings and the record writer.
#include "files/workbook_file.h"
#include "tests/files/workbook_file_test_support.h"

#include <string.h>

namespace {

// Checks reading and writing of BIFF records on small hand-made streams. The read tests build
// bytes with AppendRecord, wrap them in a compound file through Open, then step the global
// BiffRecord cursor with ReadBiffRecord and look at its id, position and overrun after each read.
// That cursor and CompoundReader are shared state, so Open resets them each time. The write test
// goes the other way, filling a record buffer and splitting the finished file back into records,
// and the last test measures strings without any file.
class BiffRecordTest : public ModelTest {
protected:
    TempFile file;

    void SetUp() override
    {
        ModelTest::SetUp();
        ASSERT_EQ(1, CreateWorkbook(L"Book1.xls"));
        memset(&BiffRecord, 0, sizeof BiffRecord);
    }
    // Opens a container holding the stream for the cursor.
    void Open(const std::vector<uint8_t>& stream)
    {
        WriteStreamFile(file, FORMULA_BIFF8, stream);
        // The same file is rewritten by each Open, several times in the table tests, so allocation
        // data cached from the previous container must not be used for the new one.
        memset(&CompoundReader.fatCache, 0, sizeof CompoundReader.fatCache);
        memset(&BiffRecord, 0, sizeof BiffRecord);
        ASSERT_EQ(1, OpenWorkbookStream(file.handle));
        // The container pads the stream with zeros: cut it to the records.
        CompoundReader.size = (uint32_t)stream.size();
    }
};

TEST_F(BiffRecordTest, ReadsStopAtTheRecordsEnd)
{
    std::vector<uint8_t> stream;
    AppendRecord(stream, 0x0042, {0xB5, 0x04, 0x07});
    AppendRecord(stream, 0x0022, {0x01, 0x00});
    Open(stream);
    ASSERT_EQ(BIFF_RECORD_READ, ReadBiffRecord());
    EXPECT_EQ(0x0042, BiffRecord.id);
    EXPECT_EQ(0x04B5, ReadRecordU16());
    // Two of the three body bytes are consumed, which leaves one. The flag rises with the first
    // read that asks for more than is left, not when the record is merely used up.
    EXPECT_EQ(0, BiffRecord.overrun);
    // Two bytes asked where one is left: zeros, never the next record's bytes.
    EXPECT_EQ(0, ReadRecordU16());
    EXPECT_EQ(1, BiffRecord.overrun);
    ASSERT_EQ(BIFF_RECORD_READ, ReadBiffRecord());
    EXPECT_EQ(0x0022, BiffRecord.id);
    // Moving to the next record clears the overrun, so one short record does not mark those after
    // it.
    EXPECT_EQ(0, BiffRecord.overrun);
    EXPECT_EQ(1, ReadRecordU16());
    EXPECT_EQ(BIFF_STREAM_END, ReadBiffRecord());
}

TEST_F(BiffRecordTest, OverlongAndCutRecords)
{
    static const struct {
        const char* name;
        // The second record takes 12 bytes, a 4-byte header and a body of 8. Keeping 6 leaves the
        // header and 2 body bytes, keeping 2 leaves half a header, and keeping 0 leaves the stream
        // ending right after the long record.
        int cutAt;              // bytes of the second record's stream kept; -1 = all
        int expected;           // result of reading the record after the long one
    } rows[] = {
        {"whole", -1, BIFF_RECORD_READ},
        {"body cut", 6, BIFF_RECORD_CUT},
        {"header cut", 2, BIFF_RECORD_CUT},
        {"nothing after", 0, BIFF_STREAM_END},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<uint8_t> stream;
        // A record longer than any record may be is passed over by its length.
        AppendRecord(stream, 0x1234, std::vector<uint8_t>(9000, 0xAA));
        std::vector<uint8_t> next;
        AppendRecord(next, 0x0022, std::vector<uint8_t>(8, 0x01));
        if (row.cutAt >= 0) next.resize((size_t)row.cutAt);
        stream.insert(stream.end(), next.begin(), next.end());
        Open(stream);
        // One call does both steps: it skips the 9000-byte body and returns the result for
        // whatever follows it.
        EXPECT_EQ(row.expected, ReadBiffRecord());
        if (row.expected == BIFF_RECORD_READ) {
            EXPECT_EQ(0x0022, BiffRecord.id);
            EXPECT_EQ(8, BiffRecord.length);
        }
    }
}

TEST_F(BiffRecordTest, ContinuedReadsJoinPartsAndStopAtOtherRecords)
{
    std::vector<uint8_t> stream;
    AppendRecord(stream, 0x00FC, {1, 2, 3});
    // An empty CONTINUE must not end the chain: the five bytes come as 3, 0 and 2 from three
    // records.
    AppendRecord(stream, BIFF_CONTINUE, {});
    AppendRecord(stream, BIFF_CONTINUE, {4, 5});
    AppendRecord(stream, 0x0022, {9, 9});
    Open(stream);
    ASSERT_EQ(BIFF_RECORD_READ, ReadBiffRecord());
    uint8_t bytes[5];
    ASSERT_EQ(1, ReadContinuedBytes(bytes, 5));
    EXPECT_EQ(0, memcmp(bytes, "\1\2\3\4\5", 5));
    // The chain ends at the next record, which stays for the record loop.
    EXPECT_EQ(0, ReadContinuedBytes(bytes, 1));
    EXPECT_EQ(1, BiffRecord.overrun);
    ASSERT_EQ(BIFF_RECORD_READ, ReadBiffRecord());
    EXPECT_EQ(0x0022, BiffRecord.id);
    EXPECT_EQ(0x0909, ReadRecordU16());
    // A chain that ends at the stream's end.
    EXPECT_EQ(0, ReadContinuedBytes(bytes, 1));
    EXPECT_EQ(BIFF_STREAM_END, ReadBiffRecord());
}

TEST_F(BiffRecordTest, StringsAreReadAndCutToTheirRecord)
{
    CurrentWorkbook()->conversionCodePage = 949;
    static const struct {
        const char* name;
        int version;
        std::vector<uint8_t> body;
        // Characters in BIFF8 but bytes in BIFF5: the code page row asks for 3 and gets two
        // characters, since C7 D1 is one Korean character in code page 949.
        int count;
        const wchar_t* expected;
        // Includes the BIFF8 flag byte, which is read even for an empty string. In "16-bit cut"
        // the odd last byte is consumed too but gives no character: 1 + 2 + 1 = 4.
        int consumed;
    } rows[] = {
        {"8-bit", FORMULA_BIFF8, {0, 'a', 'b', 'c'}, 3, L"abc", 4},
        {"16-bit", FORMULA_BIFF8, {1, 0x5C, 0xD5, 'x', 0}, 2, L"\xD55Cx", 5},
        {"16-bit empty", FORMULA_BIFF8, {1, 'z'}, 0, L"", 1},
        {"cut", FORMULA_BIFF8, {0, 'a', 'b'}, 200, L"ab", 3},
        {"16-bit cut", FORMULA_BIFF8, {1, 'a', 0, 'b'}, 5, L"a", 4},
        {"code page", FORMULA_BIFF5, {0xC7, 0xD1, 'A'}, 3, L"\xD55C" L"A", 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<uint8_t> stream;
        AppendRecord(stream, 0x0085, row.body);
        Open(stream);
        ASSERT_EQ(BIFF_RECORD_READ, ReadBiffRecord());
        WCHAR* text = NULL;
        ASSERT_EQ(1, ReadBiffStringAlloc(row.version, row.count, &text));
        EXPECT_STREQ(row.expected, text);
        EXPECT_EQ(row.consumed, BiffRecord.position);
        FreeAndNull(&text);
    }
}

TEST_F(BiffRecordTest, AppendedRecordsGoOnInContinueRecords)
{
    WriteCompoundHeader(file.handle, FORMULA_BIFF8);
    BeginCompoundStream();
    static ContinuedRecordBuffer record;
    StartRecord(&record, 0x00EB);
    std::vector<uint8_t> bytes = PatternBytes(9000, 3);
    AppendToRecord(&record, bytes.data(), (uint32_t)bytes.size());
    // 9000 bytes overflow the 8224 a record may hold, so the first record is already out and the
    // buffer now holds its CONTINUE with 9000 - 8224 = 776 bytes. That one starts after the first
    // header and body, at 4 + 8224.
    EXPECT_EQ(BIFF_CONTINUE, record.id);
    EXPECT_EQ(776, record.length);
    EXPECT_EQ(8224u + 4, record.streamOffset);
    EndRecord(&record);
    ASSERT_EQ(1, FinishCompoundStream());
    std::vector<StreamRecord> records = SplitRecords(ReadWorkbookStream(file.handle));
    ASSERT_LE(2u, records.size());
    EXPECT_EQ(0x00EB, records[0].id);
    EXPECT_EQ(8224u, records[0].body.size());
    EXPECT_EQ(BIFF_CONTINUE, records[1].id);
    std::vector<uint8_t> joined = records[0].body;
    joined.insert(joined.end(), records[1].body.begin(), records[1].body.end());
    EXPECT_EQ(bytes, joined);
}

TEST_F(BiffRecordTest, StringsAreMeasuredForTheirCountFields)
{
    CurrentWorkbook()->conversionCodePage = 949;
    std::wstring longText(300, L'x');
    static const struct {
        const char* name;
        int version;
        const wchar_t* text;
        int limit;
        // The byte size counts the BIFF8 flag byte: two 16-bit characters take 1 + 2 * 2 = 5.
        // BIFF5 has no flag, so there count and bytes agree. In the last row "a" and one Korean
        // character make 3 bytes, and the next would reach 5, past the limit of 4.
        int count, bytes, wide;
    } rows[] = {
        {"8-bit", FORMULA_BIFF8, L"abc", 255, 3, 4, 0},
        {"16-bit", FORMULA_BIFF8, L"a\x4E00", 255, 2, 5, 1},
        {"Latin-1 stays 8-bit", FORMULA_BIFF8, L"\x00E9t\x00E9", 255, 3, 4, 0},
        {"cut to the byte count", FORMULA_BIFF8, longText.c_str(), 255, 255, 256, 0},
        {"Korean in BIFF5", FORMULA_BIFF5, L"\xD55C\xAE00", 255, 4, 4, 0},
        // A cut never splits a double-byte character.
        {"BIFF5 cut at a whole character", FORMULA_BIFF5, L"a\xD55C\xAE00", 4, 3, 3, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BiffStringForm form;
        MeasureBiffString(row.version, row.text, row.limit, &form);
        EXPECT_EQ(row.count, form.count);
        EXPECT_EQ(row.bytes, form.bytes);
        EXPECT_EQ(row.wide, form.wide);
    }
}

}  // namespace
