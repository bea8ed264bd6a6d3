// Opening files by UTF-16 paths: a Hangul name and a name outside every ANSI
// code page reach their own files; device names and overlong paths are refused.
#include "tests/common/test_support.h"
#include "workbook/wide_files.h"

#include <string>

namespace {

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
