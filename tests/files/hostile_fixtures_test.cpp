// Hostile files (tests/data/hostile): text files whose formulas once made the
// program hang or take gigabytes, and pictures whose claims once made it take
// hundreds of megabytes or crash inside the graphics code. Each is opened and
// shown under a watchdog; each must end with the cells or the refusal it
// deserves, while the model's allocator holds less than 64 MB at any time.
#include "tests/common/hang_watchdog.h"
#include "tests/files/picture_test_support.h"
#include "tests/common/cell_support.h"
#include "workbook/wide_files.h"
#include "workbook/byte_order.h"

#include <zlib.h>

#include <functional>

namespace {

const uint64_t MemoryCeiling = 64u << 20;

// Imports a fixture file into a new workbook and computes every cell, as
// showing the sheet would; 1 when the import succeeded.
int OpenAndShowCsv(const char* name, const std::wstring& temporaryPath)
{
    std::vector<uint8_t> bytes = ReadPictureFixture(name);
    EXPECT_FALSE(bytes.empty()) << name;
    HANDLE file = CreateFileWide(temporaryPath.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                 NULL);
    EXPECT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, NULL);
    CloseHandle(file);
    file = CreateFileWide(temporaryPath.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    EXPECT_NE(INVALID_HANDLE_VALUE, file);
    int result = ImportDelimitedText(file, DELIMITED_CSV);
    CloseHandle(file);
    GridBody* grid = SheetGrid(0);
    for (int i = 0; grid && i < grid->cells.count; i++) {
        Cell* cell = (Cell*)grid->cells.items[i];
        if (cell->state == CS_DIRTY) EvaluateCell(0, cell);
    }
    return result;
}

Cell* SheetCell(int row, int column)
{
    GridBody* grid = SheetGrid(0);
    int index;
    return grid && FindCell(&grid->cells, row, column, &index) ? (Cell*)grid->cells.items[index] : NULL;
}

// "A1=entered text -> value" for every cell of sheet 0, in vector order.
std::vector<std::wstring> DescribeSheet()
{
    std::vector<std::wstring> out;
    GridBody* grid = SheetGrid(0);
    for (int i = 0; grid && i < grid->cells.count; i++) {
        const Cell* cell = (const Cell*)grid->cells.items[i];
        out.push_back(DescribeCellPosition(cell->row, cell->column) + L"=" + cell->inputText + L" -> " +
                      DescribeValue(cell->value));
    }
    return out;
}

class HostileFixtureTest : public ModelTest {
protected:
    std::wstring path;

    void SetUp() override
    {
        ModelTest::SetUp();
        WCHAR directory[MAX_PATH], name[MAX_PATH];
        ASSERT_NE(0u, GetTempPathW(MAX_PATH, directory));
        ASSERT_NE(0u, GetTempFileNameW(directory, L"cvh", 0, name));
        path = name;
    }
    void TearDown() override
    {
        DeleteFileW(path.c_str());
        ModelTest::TearDown();
    }
};

TEST_F(HostileFixtureTest, TextFilesOpenAndShowInBoundedTimeAndMemory)
{
    std::wstring bigText;
    for (int i = 0; i < 16383; i++) bigText += L"ab";
    std::wstring nested = L"=";
    for (int i = 0; i < 125; i++) nested += L"IF(1,";
    nested += L"1";
    for (int i = 0; i < 125; i++) nested += L")";
    static const struct Row {
        const char* file;
        TestLocale locale;
        std::function<void(const std::wstring& bigText, const std::wstring& nested)> check;
    } rows[] = {
        // A decimal separator with no digit after it is part of a bare word.
        {"hostile/hang-point.csv", TEST_LOCALE_POINT,
         [](const std::wstring&, const std::wstring&) {
             EXPECT_EQ((std::vector<std::wstring>{L"A1==x+. -> 'x+.'"}), DescribeSheet());
         }},
        {"hostile/hang-comma.csv", TEST_LOCALE_COMMA,
         [](const std::wstring&, const std::wstring&) {
             EXPECT_EQ((std::vector<std::wstring>{L"A1=a -> 'a'", L"B1=b -> 'b'", L"A2==x, -> 'x,'"}),
                       DescribeSheet());
         }},
        // Nested deeper than the checker allows: the field stays text.
        {"hostile/nested-if-125.csv", TEST_LOCALE_POINT,
         [](const std::wstring&, const std::wstring& text) {
             Cell* cell = SheetCell(0, 0);
             ASSERT_NE(nullptr, cell);
             EXPECT_EQ(text, cell->inputText);
             EXPECT_EQ(INPUT_TEXT, ClassifyInput(0, cell->inputText, NULL));
             ASSERT_EQ(VAL_TEXT, cell->value.type);
             EXPECT_EQ(text, cell->value.text);
         }},
        {"hostile/nul-bytes.csv", TEST_LOCALE_POINT,
         [](const std::wstring&, const std::wstring&) {
             EXPECT_EQ((std::vector<std::wstring>{L"A1=ab?cd -> 'ab?cd'", L"B1=?x -> '?x'",
                                                  L"A2==1+?2 -> #VALUE!", L"B2=y -> 'y'"}),
                       DescribeSheet());
         }},
        // Each row doubles the text above it: past 32,767 characters it is #VALUE!.
        {"hostile/text-doubling.csv", TEST_LOCALE_POINT,
         [](const std::wstring& text, const std::wstring&) {
             Cell* first = SheetCell(0, 0);
             ASSERT_NE(nullptr, first);
             ASSERT_EQ(VAL_TEXT, first->value.type);
             EXPECT_EQ(text, first->value.text);
             for (int row = 1; row <= 13; row++) {
                 SCOPED_TRACE(row);
                 Cell* cell = SheetCell(row, 0);
                 ASSERT_NE(nullptr, cell);
                 EXPECT_EQ(L"#VALUE!", DescribeValue(cell->value));
             }
         }},
        // The product of two ranges of 16.7 million cells is beyond the array bound.
        {"hostile/sumproduct.csv", TEST_LOCALE_POINT,
         [](const std::wstring&, const std::wstring&) {
             EXPECT_EQ((std::vector<std::wstring>{L"A1==SUMPRODUCT(A1:IV65535*A1:IV65535) -> #N/A"}),
                       DescribeSheet());
         }},
        // Every cell sums the whole sheet, itself included: circular, but each
        // ends with a number.
        {"hostile/wholesheet-sums-3000.csv", TEST_LOCALE_POINT,
         [](const std::wstring&, const std::wstring&) {
             GridBody* grid = SheetGrid(0);
             ASSERT_NE(nullptr, grid);
             ASSERT_EQ(3000, grid->cells.count);
             for (int i = 0; i < grid->cells.count; i++) {
                 const Cell* cell = (const Cell*)grid->cells.items[i];
                 ASSERT_EQ(VAL_NUMBER, cell->value.type) << i;
                 ASSERT_EQ(CS_VALUE_VALID, cell->state) << i;
             }
             EXPECT_EQ(1, CurrentWorkbook()->circularMet);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        ResetModelState();
        SetTestLocale(row.locale);
        ASSERT_EQ(1, CreateWorkbook(NULL));
        ClearMessageBoxes();
        ResetPeakBytes();
        {
            HangWatchdog watchdog(row.file);
            EXPECT_EQ(1, OpenAndShowCsv(row.file, path));
        }
        EXPECT_LT(CountPeakBytes(), MemoryCeiling);
        EXPECT_EQ(0u, RecordedMessageBoxes().size());
        row.check(bigText, nested);
    }
}

TEST_F(HostileFixtureTest, PicturesAreRefusedOrDrawnInBoundedTimeAndMemory)
{
    // JPEG: a frame header claiming 10011 x 16176 pixels over 652 bytes.
    {
        SCOPED_TRACE("jpeg");
        PictureEntry entry = MakePictureEntry(PICTURE_JPEG, ReadPictureFixture("hostile/jpeg-claims-10011x16176.jpg"));
        ASSERT_NE(nullptr, entry.data);
        ResetPeakBytes();
        {
            HangWatchdog watchdog("jpeg");
            EXPECT_EQ(0, DecodeJpegPicture(&entry));
        }
        EXPECT_LT(CountPeakBytes(), MemoryCeiling);
        EXPECT_EQ(nullptr, entry.data);
    }
    // PNG: a text chunk claiming 268 MB in a 93-byte file.
    {
        SCOPED_TRACE("png");
        std::vector<uint8_t> bytes = ReadPictureFixture("hostile/png-text-chunk-268mb.png");
        ASSERT_FALSE(bytes.empty());
        PngJob job = {};
        job.source = bytes.data();
        job.sourceSize = (uint32_t)bytes.size();
        ResetPeakBytes();
        int result;
        {
            HangWatchdog watchdog("png");
            result = DecodePngPicture(&job);
        }
        EXPECT_LT(CountPeakBytes(), MemoryCeiling);
        EXPECT_EQ(PNG_REFUSED, result);
        FreeAndNull(&job.result);
    }
    // EMF: a StretchDIBits whose source is 2,130,706,436 rows tall over a
    // 4 x 4 DIB, a pen 16.7 million pixels wide, a viewport near 2 billion.
    for (const char* file : {"hostile/emf-stretch-source-height.emf", "hostile/emf-huge-pen.emf",
                             "hostile/emf-huge-viewport.emf"}) {
        SCOPED_TRACE(file);
        std::vector<uint8_t> bytes = ReadPictureFixture(file);
        ASSERT_FALSE(bytes.empty());
        PictureEntry entry = MakePictureEntry(PICTURE_EMF, bytes);
        ResetPeakBytes();
        {
            HangWatchdog watchdog(file);
            RasterizeMetafile(PICTURE_EMF, 640, 480, bytes.data(), (uint32_t)bytes.size(), &entry);
        }
        EXPECT_LT(CountPeakBytes(), MemoryCeiling);
        ExpectCorePicture(entry, 640, 480);
        FreeAndNull(&entry.data);
    }
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
}

// The offset of the first EMF record of the type, or -1.
int FindEmfRecord(const std::vector<uint8_t>& emf, uint32_t type, int skip = 0)
{
    for (size_t p = 0; p + 8 <= emf.size();) {
        uint32_t size = LoadU32(&emf[p + 4]);
        if (size < 8) break;
        if (LoadU32(&emf[p]) == type && skip-- == 0) return (int)p;
        p += size;
    }
    return -1;
}

void PutU32(std::vector<uint8_t>* bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; i++) (*bytes)[at + i] = (uint8_t)(value >> (8 * i));
}

void PutBigU32(std::vector<uint8_t>* bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; i++) (*bytes)[at + i] = (uint8_t)(value >> (24 - 8 * i));
}

// Claims of sizes drawn from the range that hostile files use: each picture is
// refused, or decoded to the size it claims, without ever holding 64 MB.
TEST_F(HostileFixtureTest, OversizedPictureClaimsAreRefusedBeforeTheyTakeMemory)
{
    static const uint32_t claims[] = {0, 1, 2, 72, 128, 4095, 4096, 4097, 10011, 16176, 32768, 65535, 65536,
                                      0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
    HangWatchdog watchdog("oversized picture claims");
    // JPEG: the frame's sides, over the data of a 128 x 72 picture.
    const std::vector<uint8_t> jpeg = ReadPictureFixture("jpeg/natural-444.jpg");
    ASSERT_EQ(0xC0, jpeg.at(0x9F));
    for (uint32_t width : claims) {
        for (uint32_t height : claims) {
            if (width > 0xFFFF || height > 0xFFFF) continue;
            SCOPED_TRACE(testing::Message() << "jpeg " << width << " x " << height);
            std::vector<uint8_t> bytes = jpeg;
            bytes[0xA3] = (uint8_t)(height >> 8);
            bytes[0xA4] = (uint8_t)height;
            bytes[0xA5] = (uint8_t)(width >> 8);
            bytes[0xA6] = (uint8_t)width;
            PictureEntry entry = MakePictureEntry(PICTURE_JPEG, bytes);
            ResetPeakBytes();
            int decoded = DecodeJpegPicture(&entry);
            EXPECT_LT(CountPeakBytes(), MemoryCeiling);
            if (decoded) ExpectCorePicture(entry, (int)width, (int)height);
            // The picture's own size, and any smaller, always decodes.
            if (width >= 1 && width <= 128 && height >= 1 && height <= 72) {
                EXPECT_EQ(1, decoded);
            }
            if ((uint64_t)width * height > 4096 * 4096) {
                EXPECT_EQ(0, decoded);
            }
            FreeAndNull(&entry.data);
        }
    }
    // PNG: the sides of the header (its checksum kept right) and the length of a text chunk.
    const std::vector<uint8_t> png = ReadPictureFixture("hostile/png-text-chunk-268mb.png");
    ASSERT_EQ(93u, png.size());
    for (uint32_t width : claims) {
        for (uint32_t text : claims) {
            SCOPED_TRACE(testing::Message() << "png width " << width << " text " << text);
            std::vector<uint8_t> bytes = png;
            PutBigU32(&bytes, 16, width);
            PutBigU32(&bytes, 29, (uint32_t)crc32(0, &bytes[12], 17));
            PutBigU32(&bytes, 33, text);
            PngJob job = {};
            job.source = bytes.data();
            job.sourceSize = (uint32_t)bytes.size();
            ResetPeakBytes();
            int result = DecodePngPicture(&job);
            EXPECT_LT(CountPeakBytes(), MemoryCeiling);
            EXPECT_TRUE(result == PNG_DONE || result == PNG_REFUSED) << result;
            FreeAndNull(&job.result);
        }
    }
    // With its text chunk's own length and checksum the file is a sound picture
    // of 3 x 1 grey pixels: the chunk it does not need is skipped unread.
    {
        std::vector<uint8_t> bytes = png;
        uint32_t textLength = 12;
        PutBigU32(&bytes, 33, textLength);
        PutBigU32(&bytes, 41 + textLength, (uint32_t)crc32(0, &bytes[37], 4 + textLength));
        PngJob job = {};
        job.source = bytes.data();
        job.sourceSize = (uint32_t)bytes.size();
        EXPECT_EQ(PNG_DONE, DecodePngPicture(&job));
        if (job.result) {
            EXPECT_EQ(3, LoadI32(job.result + 4));
            EXPECT_EQ(1, LoadI32(job.result + 8));
        }
        FreeAndNull(&job.result);
    }
    // EMF: the viewport's extent, the pen's width, a rectangle's corner and a
    // StretchDIBits source, each set to every claim.
    const std::vector<uint8_t> viewport = ReadPictureFixture("hostile/emf-huge-viewport.emf");
    const std::vector<uint8_t> pen = ReadPictureFixture("hostile/emf-huge-pen.emf");
    struct EmfField {
        const std::vector<uint8_t>* emf;
        uint32_t type;
        int skip;
        size_t offset;
    };
    const EmfField fields[] = {
        {&viewport, 11, 0, 8},  {&viewport, 11, 0, 12}, {&pen, 38, 0, 16},      {&pen, 38, 1, 16},
        {&pen, 43, 1, 16},      {&pen, 43, 1, 8},       {&viewport, 81, 0, 44}, {&viewport, 81, 0, 40},
        {&viewport, 81, 0, 72}, {&viewport, 9, 0, 8},
    };
    for (const EmfField& field : fields) {
        int record = FindEmfRecord(*field.emf, field.type, field.skip);
        ASSERT_GE(record, 0);
        for (uint32_t claim : claims) {
            for (uint32_t value : {claim, (uint32_t)-(int64_t)claim}) {
                SCOPED_TRACE(testing::Message() << "emf record " << field.type << " field " << field.offset << " = "
                                                << (int32_t)value);
                std::vector<uint8_t> bytes = *field.emf;
                PutU32(&bytes, record + field.offset, value);
                PictureEntry entry = MakePictureEntry(PICTURE_EMF, bytes);
                ResetPeakBytes();
                RasterizeMetafile(PICTURE_EMF, 320, 240, bytes.data(), (uint32_t)bytes.size(), &entry);
                EXPECT_LT(CountPeakBytes(), MemoryCeiling);
                ExpectCorePicture(entry, 320, 240);
                FreeAndNull(&entry.data);
            }
        }
    }
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
}

}  // namespace
