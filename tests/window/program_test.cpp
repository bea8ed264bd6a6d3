// Cellvane.exe as a user starts it: with a file argument it opens the file
// and shows its main window, a screenshot of it is taken, WM_CLOSE ends it
// with exit code 0 and the registry then holds the bar layout, the status bar
// and the nine recent files (the opened file first); a second start reads the
// stored layout and writes it back; a hostile workbook at the start, whose
// box is up when the close comes, still ends with code 0.
#include "tests/window/gui_test_support.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

static const WCHAR ProgramRoot[] = L"Software\\Marl Forge\\Cellvane";
static const WCHAR ProgramOptions[] = L"Software\\Marl Forge\\Cellvane\\Options";
static const WCHAR ProgramRecent[] = L"Software\\Marl Forge\\Cellvane\\Recent files";

typedef std::vector<BYTE> Bytes;

// The raw bytes of a value, with its type; empty when it is missing.
static Bytes ReadValue(const WCHAR* keyName, const char* name, DWORD* type)
{
    HKEY key;
    *type = REG_NONE;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS) return Bytes();
    BYTE data[512];
    DWORD size = sizeof data;
    LONG status = RegQueryValueExA(key, name, NULL, type, data, &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? Bytes(data, data + size) : Bytes();
}

static void WriteValue(const WCHAR* keyName, const char* name, DWORD type, const void* data, DWORD size)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, keyName, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL), ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, type, (const BYTE*)data, size);
    RegCloseKey(key);
}

// Starts Cellvane.exe, which lies in the build folder where the tests run,
// with the argument, optionally takes a picture of its window, closes it and
// returns its exit code (-1 after a failure).
static int RunProgram(const std::wstring& argument, const char* screenshot)
{
    WCHAR folder[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, folder);
    std::wstring command = L"\"" + std::wstring(folder) + L"\\Cellvane.exe\" \"" + argument + L"\"";
    const char* failure = NULL;
    int code = RunProgramAndClose(command.c_str(), L"Cellvane", screenshot ? CAPTURE_WINDOW : CAPTURE_NOTHING,
                                  screenshot, &failure);
    if (code < 0) ADD_FAILURE() << failure;
    return code;
}

static int RunProgram(const char* argument, const char* screenshot)
{
    return RunProgram(std::wstring(argument, argument + strlen(argument)), screenshot);
}

// The values of one key, kept so that the settings of the program as a user
// runs it in this prefix (scripts/run) survive the tests.
struct SavedValue {
    char name[64];
    DWORD type;
    Bytes data;
};

static std::vector<SavedValue> SaveKey(const WCHAR* keyName)
{
    std::vector<SavedValue> values;
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
    for (DWORD i = 0;; i++) {
        SavedValue value = {};
        BYTE data[512];
        DWORD nameSize = sizeof value.name, size = sizeof data;
        if (RegEnumValueA(key, i, value.name, &nameSize, NULL, &value.type, data, &size) != ERROR_SUCCESS) break;
        value.data.assign(data, data + size);
        values.push_back(value);
    }
    RegCloseKey(key);
    return values;
}

static void RestoreKey(const WCHAR* keyName, const std::vector<SavedValue>& values)
{
    for (const SavedValue& value : values) {
        WriteValue(keyName, value.name, value.type, value.data.data(), (DWORD)value.data.size());
    }
}

class ProgramTest : public ModelTest {
protected:
    std::vector<SavedValue> options, recent;
    void SetUp() override
    {
        ModelTest::SetUp();
        options = SaveKey(ProgramOptions);
        recent = SaveKey(ProgramRecent);
        DeleteRegistryTree(HKEY_CURRENT_USER, ProgramRoot);
    }
    void TearDown() override
    {
        DeleteRegistryTree(HKEY_CURRENT_USER, ProgramRoot);
        RestoreKey(ProgramOptions, options);
        RestoreKey(ProgramRecent, recent);
        ModelTest::TearDown();
    }
};

static int32_t Word(const Bytes& data, int offset)
{
    int32_t value = 0;
    memcpy(&value, data.data() + offset, 4);
    return value;
}

TEST_F(ProgramTest, StartsWithAFileShowsItsWindowAndExitWritesTheSettings)
{
    WriteValue(ProgramRecent, "File1", REG_SZ, "C:\\books\\first.xls", 19);
    CreateDirectoryA("test-results", NULL);
    ASSERT_EQ(RunProgram(CELLVANE_TEST_DATA "/formulas-sample.csv", "test-results\\program_window.png"), 0);

    DWORD type;
    Bytes layout = ReadValue(ProgramOptions, "CmdBarData", &type);
    ASSERT_EQ(layout.size(), 24u);
    EXPECT_EQ(type, (DWORD)REG_BINARY);
    // First run: the toolbar band first, the formula bar on its own row, both shown.
    EXPECT_EQ(Word(layout, 0), 0);
    EXPECT_EQ(Word(layout, 4), 0x84);
    EXPECT_EQ(Word(layout, 12), 1);
    EXPECT_EQ(Word(layout, 16), 0x85);
    EXPECT_GT(Word(layout, 8), 0);
    Bytes status = ReadValue(ProgramOptions, "StsBarData", &type);
    EXPECT_EQ(type, (DWORD)REG_DWORD);
    EXPECT_EQ(status, Bytes({1, 0, 0, 0}));
    for (int n = 1; n <= 9; n++) {
        SCOPED_TRACE(n);
        char name[8];
        wsprintfA(name, "File%d", n);
        Bytes path = ReadValue(ProgramRecent, name, &type);
        EXPECT_EQ(type, (DWORD)REG_SZ);
        path.push_back(0);
        // The file opened at the start comes first, before the entry stored earlier.
        const char* expected = n == 1 ? CELLVANE_TEST_DATA "/formulas-sample.csv" : n == 2 ? "C:\\books\\first.xls" : "";
        EXPECT_STREQ((const char*)path.data(), expected);
    }
}

TEST_F(ProgramTest, SecondStartReadsTheStoredLayoutBack)
{
    // The formula bar band stored first and the toolbar hidden, 300 pixels wide.
    int32_t stored[6] = {1, 0x84 | 8, 300, 0, 0x85, 500};
    WriteValue(ProgramOptions, "CmdBarData", REG_BINARY, stored, sizeof stored);
    uint32_t statusBar = 0x0600;  // hidden, AutoCalc function 6 (sum)
    WriteValue(ProgramOptions, "StsBarData", REG_DWORD, &statusBar, 4);
    ASSERT_EQ(RunProgram(CELLVANE_TEST_DATA "/no such file.csv", NULL), 0);
    DWORD type;
    Bytes layout = ReadValue(ProgramOptions, "CmdBarData", &type);
    ASSERT_EQ(layout.size(), 24u);
    EXPECT_EQ(Word(layout, 0), 1);
    EXPECT_EQ(Word(layout, 4) & 8, 8);
    EXPECT_EQ(Word(layout, 12), 0);
    EXPECT_EQ(Word(layout, 16) & 8, 0);
    EXPECT_EQ(ReadValue(ProgramOptions, "StsBarData", &type), Bytes({0, 6, 0, 0}));
}

// The stored AutoCalc function indexes a table of seven: any other value is
// taken as none, and none is what the exit writes back.
TEST_F(ProgramTest, UnknownStoredAutoCalcFunctionBecomesNone)
{
    uint32_t statusBar = 0x0901;  // shown, function 9
    WriteValue(ProgramOptions, "StsBarData", REG_DWORD, &statusBar, 4);
    ASSERT_EQ(RunProgram(CELLVANE_TEST_DATA "/no such file.csv", NULL), 0);
    DWORD type;
    EXPECT_EQ(ReadValue(ProgramOptions, "StsBarData", &type), Bytes({1, 0, 0, 0}));
}

// A file whose name holds characters of no ANSI code page (beside Hangul
// and Cyrillic, which the Korean one has) opens from the command line, and
// the recent-file list keeps its name as it is.
TEST_F(ProgramTest, AFileNamedOutsideTheCodePageOpensFromTheCommandLine)
{
    WCHAR temporary[MAX_PATH];
    GetTempPathW(MAX_PATH, temporary);
    std::wstring path = std::wstring(temporary) + L"표-Жж-\xD83D\xDE00-\x0101.csv";
    FILE* file = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(nullptr, file);
    fputs("1,2\r\n", file);
    fclose(file);
    ASSERT_EQ(RunProgram(path, NULL), 0);
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, ProgramRecent, 0, KEY_READ, &key));
    WCHAR stored[MAX_PATH + 1] = L"";
    DWORD type = REG_NONE, size = sizeof stored - sizeof(WCHAR);
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"File1", NULL, &type, (BYTE*)stored, &size));
    RegCloseKey(key);
    EXPECT_EQ(type, (DWORD)REG_SZ);
    EXPECT_EQ(path, std::wstring(stored));
    DeleteFileW(path.c_str());
}

// Every workbook of the hostile fixtures, opened at the start, ends with exit
// code 0 when the window is closed: those whose reader shows a box get the
// close while the box is up.
TEST_F(ProgramTest, EachHostileWorkbookOpensAndTheProgramThenClosesCleanly)
{
    std::string folder = CELLVANE_SHARED_FIXTURES "/hostile/xls";
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "/*.xls").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        GTEST_SKIP() << "no hostile fixtures";
    }
    int files = 0;
    do {
        SCOPED_TRACE(found.cFileName);
        files++;
        EXPECT_EQ(RunProgram((folder + "/" + found.cFileName).c_str(), NULL), 0);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    EXPECT_GT(files, 0);
}

}  // namespace
