// Saving: the file type of a name, the format fields of each Save As choice,
// and the safe write: a save that is refused or fails (a read-only target, a
// missing folder, writes that fail as on a full disk) leaves the old file, the
// modified flag and the folder as they were, with one message.
#include "tests/common/cell_support.h"
#include "tests/common/file_support.h"
#include "tests/files/workbook_file_test_support.h"

#include "files/files.h"
#include "files/workbook_file.h"
#include "workbook/workbooks.h"

#include <string>
#include <vector>

namespace {

// Gives the save tests a fresh workbook, already marked modified, and a temporary folder of their
// own. A test calls the save, then compares its result with three traces: the recorded message
// boxes, the workbook's modified flag, and the bytes and number of files in the folder. The folder
// count is what exposes a working file left behind, so a test that adds a file there must adjust
// its expected count.
class SaveFileTypesTest : public ModelTest {
protected:
    TemporaryFolder folder;

    void SetUp() override
    {
        ModelTest::SetUp();
        ASSERT_EQ(1, CreateWorkbook(NULL));
        // Row 0 gets 12 in column 0 and a formula in column 1 that yields 24, so a text save has
        // both an entered and a calculated value to write.
        ASSERT_EQ(1, EnterCellText(0, 0, 0, L"12", ChooseXfForInput(L"12", 0, 0, 0)));
        ASSERT_EQ(1, EnterCellText(0, 0, 1, L"=A1*2", ChooseXfForInput(L"=A1*2", 0, 0, 1)));
        // Set by hand so that a test of a refused save can expect 1 without setting it first; the
        // refused-targets test relies on this.
        CurrentWorkbook()->modified = 1;
    }
    void TearDown() override
    {
        // The seam is global and outlives the test. GoogleTest runs TearDown after a failed
        // assertion too, so a replaced opener cannot make the saves of later tests fail.
        SaveFileSeam.openTemporaryFile = NULL;
        ModelTest::TearDown();
    }
};

TEST(FileTypeTest, TheLastFourCharactersNameTheType)
{
    // Case does not matter, but the dot must be among the four characters: "book.xlsx" ends in
    // "xlsx" and "bookxls" in "kxls", so both are unknown. A bare ".xls" is unknown as well, since
    // no name stands before the extension, and the empty path must be handled although it has
    // fewer than four characters.
    static const struct {
        const wchar_t* path;
        int type;
    } rows[] = {
        {L"C:\\data\\a.csv", FILE_CSV}, {L"b.PXL", FILE_PXL},       {L"c.Xls", FILE_XLS},
        {L"d.xlt", FILE_XLT},           {L"e.bmp", FILE_BMP},       {L"f.TXT", FILE_TXT},
        {L"x.dat", FILE_UNKNOWN_TYPE},  {L".xls", FILE_UNKNOWN_TYPE}, {L"book.xlsx", FILE_UNKNOWN_TYPE},
        {L"bookxls", FILE_UNKNOWN_TYPE}, {L"Book1", FILE_UNKNOWN_TYPE}, {L"", FILE_UNKNOWN_TYPE},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.path, row.path + wcslen(row.path)));
        EXPECT_EQ(row.type, GetFileTypeFromExtension(row.path));
    }
    // Folder and case are ignored, while the whole name must match: Book2 and Book22 differ even
    // in the same folder.
    EXPECT_TRUE(SameFileNamePart(L"C:\\one\\Book2.xls", L"D:\\two\\book2.XLS"));
    EXPECT_FALSE(SameFileNamePart(L"C:\\one\\Book2.xls", L"C:\\one\\Book22.xls"));
}

TEST_F(SaveFileTypesTest, EachChoiceSetsItsFormatFields)
{
    struct Fields {
        int fileKind, version, bofVersion, bofBuild;
    };
    // The kind held before the call matters for Pocket Excel: going from 2 to 1 rewrites the
    // fields, while a book already at 1 keeps them.
    static const struct {
        int type, entry, fileKindBefore;
        Fields expected;
    } rows[] = {
        {FILE_CSV, SAVE_AS_CSV, 2, {0, 8, 6, 5618}},
        {FILE_TXT, SAVE_AS_TEXT, 2, {0, 8, 6, 5618}},
        {FILE_PXL, SAVE_AS_POCKET, 2, {1, 7, 0x010F, 6818}},
        {FILE_PXL, SAVE_AS_POCKET, 1, {1, 3, 3, 3}},          // already Pocket Excel: unchanged
        {FILE_XLS, SAVE_AS_EXCEL95, 0, {2, 7, 0x0500, 6818}},
        {FILE_XLT, SAVE_AS_EXCEL95, 0, {2, 7, 0x0500, 6818}},
        {FILE_XLS, SAVE_AS_EXCEL97, 0, {2, 8, 0x0600, 5618}},
        {FILE_XLS, SAVE_AS_CSV, 0, {2, 8, 0x0600, 5618}},     // any entry but Excel 95 gives BIFF8
        {FILE_BMP, SAVE_AS_BITMAP, 2, {2, 3, 3, 3}},          // a bitmap leaves the workbook's fields
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "type " << row.type << " entry " << row.entry);
        Workbook* book = CurrentWorkbook();
        book->fileKind = row.fileKindBefore;
        // 3 is a marker that no rewritten row expects, so a field that the call leaves alone shows
        // up as 3.
        book->biffVersion = 3;
        book->bofVersion = book->bofBuild = 3;
        book->bofYear = 0;
        SetSaveFormatFields(row.type, row.entry);
        EXPECT_EQ(row.expected.fileKind, book->fileKind);
        EXPECT_EQ(row.expected.version, book->biffVersion);
        EXPECT_EQ(row.expected.bofVersion, book->bofVersion);
        EXPECT_EQ(row.expected.bofBuild, book->bofBuild);
        // An expected version of 3 marks the rows where nothing may be rewritten; the year,
        // history and lowest version are checked just for the others.
        if (row.expected.version != 3) {
            EXPECT_EQ(1996, book->bofYear);
            EXPECT_EQ(73u, book->fileHistory);
            EXPECT_EQ(6u, book->lowestVersion);
        }
    }
}

TEST_F(SaveFileTypesTest, SavedFilesReadBackAndClearTheModifiedFlag)
{
    static const struct {
        const wchar_t* name;
        std::string expected;   // the whole file for text, its first bytes for a compound file
    } rows[] = {
        {L"a.csv", "12,24\r\n"},
        {L"a.txt", "12\t24\r\n"},
        {L"a.xls", "\xD0\xCF\x11\xE0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name, row.name + wcslen(row.name)));
        std::wstring path = folder.Path(row.name);
        // The save of the previous row cleared the flag, so it is set again to make the check for
        // 0 mean something.
        CurrentWorkbook()->modified = 1;
        ASSERT_EQ(1, SaveWorkbookToPath(path.c_str(), SAVE_PLAIN));
        EXPECT_EQ(0, CurrentWorkbook()->modified);
        std::string bytes = ReadBytesOfFile(path);
        // The text rows are compared whole; for the compound file only the four signature bytes
        // are fixed here.
        if (GetFileTypeFromExtension(path.c_str()) == FILE_XLS) bytes = bytes.substr(0, 4);
        EXPECT_EQ(row.expected, bytes);
    }
    EXPECT_EQ(3u, folder.Names().size()) << "no file is left beside the saved ones";
    EXPECT_TRUE(RecordedMessageBoxes().empty());
}

// Writes land in a file opened for reading only: every one of them fails, as
// on a full disk.
static HANDLE OpenForReadingOnly(const WCHAR* path)
{
    // The open itself succeeds, so the failure comes at the first write and not at the open.
    // OPEN_EXISTING means the file must already be there when the save calls this.
    return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
}

TEST_F(SaveFileTypesTest, WritesThatFailKeepTheOldFileAndTheModifiedFlag)
{
    // The version picks the BIFF form for the .xls rows, so both the version 8 and the version 7
    // writer meet failing writes.
    static const struct {
        const wchar_t* name;
        int version;
    } rows[] = {{L"full.csv", 8}, {L"full.txt", 8}, {L"full.xls", 8}, {L"full95.xls", 7}, {L"full.pxl", 7}};
    SaveFileSeam.openTemporaryFile = OpenForReadingOnly;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name, row.name + wcslen(row.name)));
        std::wstring path = folder.Path(row.name);
        ASSERT_TRUE(WriteBytesOfFile(path, "the old file"));
        ClearMessageBoxes();
        CurrentWorkbook()->biffVersion = (uint8_t)row.version;
        CurrentWorkbook()->modified = 1;
        EXPECT_EQ(0, SaveWorkbookToPath(path.c_str(), SAVE_PLAIN));
        EXPECT_EQ(1, CurrentWorkbook()->modified);
        EXPECT_EQ("the old file", ReadBytesOfFile(path));
        ASSERT_EQ(1u, RecordedMessageBoxes().size());
        EXPECT_EQ(L"Unable to write output file", RecordedMessageBoxes()[0].text);
    }
    // The folder is shared by the five rows, and each leaves its old file there; a sixth name
    // would be a leftover working file.
    EXPECT_EQ(5u, folder.Names().size()) << "the files written into are removed";
}

TEST_F(SaveFileTypesTest, TargetsThatCannotBeReplacedAreRefusedBeforeAnythingIsWritten)
{
    std::wstring locked = folder.Path(L"locked.xls");
    ASSERT_TRUE(WriteBytesOfFile(locked, "read only"));
    ASSERT_TRUE(SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    std::wstring missing = folder.Path(L"no folder\\new.csv");
    std::wstring held = folder.Path(L"held.csv");
    ASSERT_TRUE(WriteBytesOfFile(held, "held"));
    // Share mode 0 keeps others from opening the file while this handle lives. It must therefore
    // be closed before the test reads held.csv back below.
    HANDLE holder = CreateFileW(held.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    for (const std::wstring& path : {locked, missing, held}) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        ClearMessageBoxes();
        EXPECT_EQ(0, SaveWorkbookToPath(path.c_str(), SAVE_PLAIN));
        EXPECT_EQ(1, CurrentWorkbook()->modified);
        ASSERT_EQ(1u, RecordedMessageBoxes().size());
        // The text tells a refused target from a failed write, which has its own message, and
        // names the path concerned.
        EXPECT_EQ(L"Unable to open output file\n" + path, RecordedMessageBoxes()[0].text);
    }
    CloseHandle(holder);
    EXPECT_EQ("read only", ReadBytesOfFile(locked));
    EXPECT_EQ("held", ReadBytesOfFile(held));
    EXPECT_FALSE(PathExists(missing));
    // Just locked.xls and held.csv remain: the save neither created the missing folder nor left a
    // working file.
    EXPECT_EQ(2u, folder.Names().size());
}

TEST_F(SaveFileTypesTest, TextOfSeveralSheetsAsksAndWritesOnlyTheActiveSheet)
{
    ASSERT_EQ(1, InsertSheet(1, NULL, SK_WORKSHEET, SHEET_NO_UNDO));
    ASSERT_EQ(1, EnterCellText(1, 0, 0, L"second", ChooseXfForInput(L"second", 1, 0, 0)));
    std::wstring path = folder.Path(L"sheets.csv");
    const std::wstring warning = L"The selected file type does not support workbooks that contain multiple "
                                 L"sheets.\nTo save only the active sheet, click 확인.";

    // The answer has to be queued before the save, because the box is answered while the save is
    // still running.
    QueueMessageBoxAnswers({IDCANCEL});
    EXPECT_EQ(0, SaveWorkbookToPath(path.c_str(), SAVE_PLAIN));
    ASSERT_EQ(1u, RecordedMessageBoxes().size());
    EXPECT_EQ(warning, RecordedMessageBoxes()[0].text);
    // The mask drops the icon and other flags, so just the set of buttons is compared.
    EXPECT_EQ((UINT)MB_OKCANCEL, RecordedMessageBoxes()[0].type & MB_TYPEMASK);
    EXPECT_FALSE(PathExists(path));
    EXPECT_EQ(1, CurrentWorkbook()->modified);

    ClearMessageBoxes();
    QueueMessageBoxAnswers({IDOK});
    EXPECT_EQ(1, SaveWorkbookToPath(path.c_str(), SAVE_PLAIN));
    EXPECT_EQ(1u, RecordedMessageBoxes().size());
    // The inserted sheet is the active one, so its single cell is the whole file and the 12 and 24
    // of the first sheet are absent.
    EXPECT_EQ("second\r\n", ReadBytesOfFile(path));
}

// Each allocation of a save failing in turn, over workbooks with charts,
// pictures, comments, names and formats: the save either writes everything
// (the bytes of a save that nothing failed) or says that the file was not
// saved, with the old file byte for byte as it was, the workbook still
// modified and no file of its own left in the folder.
TEST_F(SaveFileTypesTest, EachAllocationOfASaveFailingLeavesTheOldFileOrSavesEverything)
{
    static const char* const fixtures[] = {"charts_embedded.xls", "picture_png.xls", "comments.xls",
                                           "defined_names.xls", "formatting_styles.xls"};
    const std::string old = "the file as it was before the save";
    for (const char* fixture : fixtures) {
        SCOPED_TRACE(fixture);
        std::vector<uint8_t> bytes = ReadWholeFile(SharedFixturePath(fixture));
        // A missing fixture skips the rest of the test, not just this fixture.
        if (bytes.empty()) {
            GTEST_SKIP() << "no fixtures";
        }
        std::wstring source = folder.Path(L"source.xls"), whole = folder.Path(L"whole.xls");
        std::wstring target = folder.Path(L"target.xls");
        ASSERT_TRUE(WriteBytesOfFile(source, std::string(bytes.begin(), bytes.end())));
        // Drops the workbook made by SetUp, so the one read from the fixture is the current one.
        ResetModelState();
        ASSERT_EQ(1, CreateWorkbook(source.c_str()));
        HANDLE file = CreateFileWide(source.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        ASSERT_EQ(1, ReadXlsWorkbook(file));
        CloseHandle(file);
        // This save, with no failure armed, is the reference for the last round below; the
        // comparison needs two saves of the same workbook to give identical bytes.
        ASSERT_EQ(1, SaveWorkbookToPath(whole.c_str(), SAVE_PLAIN));
        std::string wholeBytes = ReadBytesOfFile(whole);
        // n is the allocation that fails. If a save makes 40 allocations, rounds 1 to 40 each lose
        // one, and round 41 finds none left to fail and ends the loop.
        for (int n = 1;; n++) {
            SCOPED_TRACE(n);
            ASSERT_TRUE(WriteBytesOfFile(target, old));
            CurrentWorkbook()->modified = 1;
            ClearMessageBoxes();
            // The counter is compared before and after the save, so failures from earlier rounds
            // do not count.
            long failures = CountAllocationFailures();
            SetAllocationFailure(n);
            int saved = SaveWorkbookToPath(target.c_str(), SAVE_PLAIN);
            // Disarmed before the checks, so that their own allocations cannot be the ones that
            // fail.
            SetAllocationFailure(0);
            if (CountAllocationFailures() == failures) {
                EXPECT_EQ(1, saved);
                // Compared inside EXPECT_TRUE so that a mismatch does not print two whole binary
                // files.
                EXPECT_TRUE(wholeBytes == ReadBytesOfFile(target));
                EXPECT_EQ(0, CurrentWorkbook()->modified);
                break;
            }
            EXPECT_EQ(0, saved);
            EXPECT_TRUE(old == ReadBytesOfFile(target));
            EXPECT_EQ(1, CurrentWorkbook()->modified);
            EXPECT_EQ(1, CountMessageBoxes(L"메모리 부족"));
            EXPECT_EQ(1, CountMessageBoxes((target + L"\nwas not saved; the file is as it was before").c_str()));
            // The three are source.xls, whole.xls and target.xls.
            EXPECT_EQ(3u, folder.Names().size());
            // Stops at the first bad round; otherwise one fault could be reported again for each
            // remaining n.
            if (HasFailure()) break;
        }
        // The next fixture reuses these three names and starts from an empty folder.
        DeleteFileW(target.c_str());
        DeleteFileW(whole.c_str());
        DeleteFileW(source.c_str());
    }
}

}  // namespace
