// Opening files by UTF-16 paths: a Hangul name and one outside every ANSI
// code page reach their own files, an overlong path and a device are refused.
#include "tests/common/test_support.h"
#include "workbook/wide_files.h"

#include <string>

namespace {

// Names that the system takes for a device whatever the folder and extension.
TEST(WideFilesTest, DeviceNamesAreKnownWithAnyExtension)
{
    static const struct {
        const wchar_t* path;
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

TEST(WideFilesTest, CreateFileWideOpensAndRefusesOverlongPaths)
{
    WCHAR dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    std::wstring path = std::wstring(dir) + L"cellvane_셀.tmp";
    HANDLE file = CreateFileWide(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
    DeleteFileW(path.c_str());

    // A name no ANSI code page holds is the file it names, not a best fit of it.
    std::wstring other = std::wstring(dir) + L"cellvane_\x0101.tmp";
    std::wstring bestFit = std::wstring(dir) + L"cellvane_a.tmp";
    DeleteFileW(bestFit.c_str());
    file = CreateFileWide(other.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(other.c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(bestFit.c_str()));
    DeleteFileW(other.c_str());
    EXPECT_EQ(INVALID_HANDLE_VALUE,
              CreateFileWide((std::wstring(dir) + L"nul.csv").c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL));

    std::wstring longPath = std::wstring(dir) + std::wstring(300, L'x');
    EXPECT_EQ(INVALID_HANDLE_VALUE,
              CreateFileWide(longPath.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL));
}

}  // namespace
