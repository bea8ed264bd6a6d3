// Opening files by UTF-16 paths: a Hangul name reaches the file, a path too
// long for its ANSI form is refused.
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

    std::wstring longPath = std::wstring(dir) + std::wstring(300, L'x');
    EXPECT_EQ(INVALID_HANDLE_VALUE,
              CreateFileWide(longPath.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL));
}

}  // namespace
