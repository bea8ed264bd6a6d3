// Plain files from macros: opening by access, reading characters and lines
// (line ends, double-byte characters, the limits), writing in the ANSI code
// page, the file position and size, deleting, the current directory, and file
// numbers that FOPEN did not give.
#include "tests/macros/macro_test_support.h"

#include <fstream>
#include <cwctype>
#include <iterator>

namespace {

class MacroFileFunctionsTest : public MacroTest {
protected:
    void SetUp() override
    {
        MacroTest::SetUp();
        WCHAR temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        path = std::wstring(temp) + L"cellvane_macro_file.txt";
        DeleteFileW(path.c_str());
    }
    void TearDown() override
    {
        DeleteFileW(path.c_str());
        MacroTest::TearDown();
    }

    void WriteBytes(const std::string& bytes) const
    {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        DWORD written = 0;
        WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, NULL);
        CloseHandle(file);
    }
    std::string ReadBytes() const
    {
        std::ifstream in(path.c_str(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // =FOPEN of the test file with the access, as a formula.
    std::wstring Open(int access) const
    {
        return L"=FOPEN(\"" + path + L"\"," + std::to_wstring(access) + L")";
    }
    // Runs the lines as a macro from Macro1!A1 and gives what it returned.
    std::wstring RunLines(std::vector<std::wstring> lines)
    {
        std::vector<const wchar_t*> texts;
        for (const std::wstring& line : lines) texts.push_back(line.c_str());
        Macro(L"A1", texts);
        std::wstring returned = Run(L"Macro1!A1");
        // RETURN of a line of the macro gives its reference: read its value.
        size_t bang = returned.find(L'!');
        if (bang != std::wstring::npos && bang > 0 && iswdigit(returned[0])) {
            return ValueAt(MACRO1, returned.substr(bang + 1).c_str());
        }
        return returned;
    }

    std::wstring path;
};

TEST_F(MacroFileFunctionsTest, OpeningFollowsTheAccess)
{
    EXPECT_EQ(L"TRUE", RunLines({Open(1), L"=RETURN(ISNA(A1))"}));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
    EXPECT_EQ(L"0", RunLines({Open(3), L"=FSIZE(A1)", L"=FCLOSE(A1)", L"=RETURN(A2)"}));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
    // Read-only access refuses writing, and the write says so.
    WriteBytes("abc");
    EXPECT_EQ(L"'FALSE/abc'", RunLines({Open(2), L"=FWRITE(A1,\"xyz\")", L"=FREAD(A1,10)", L"=FCLOSE(A1)",
                                        L"=RETURN(A2&\"/\"&A3)"}));
    EXPECT_EQ("abc", ReadBytes());
    // Access 3 empties an existing file.
    EXPECT_EQ(L"0", RunLines({Open(3), L"=FSIZE(A1)", L"=FCLOSE(A1)", L"=RETURN(A2)"}));
}

TEST_F(MacroFileFunctionsTest, LinesAndCharactersAreReadAsTheyStand)
{
    static const struct {
        const char* label;
        std::string bytes;
        const wchar_t* reads;   // the reads, each on a line of its own
        const wchar_t* expected;
    } cases[] = {
        {"CR LF lines", "ab\r\nc", L"=FREADLN(A1)|=FREADLN(A1)|=FREADLN(A1)", L"'ab|c|'"},
        {"a lone CR ends a line and keeps the next byte", "ab\rc", L"=FREADLN(A1)|=FREADLN(A1)", L"'ab|c'"},
        {"LF line ends stay in the text", "a\nb\nc", L"=FREADLN(A1)|=FREADLN(A1)", L"'a\nb\nc|'"},
        {"FREAD counts characters", "abcdef", L"=FREAD(A1,4)|=FREAD(A1,4)|=FREAD(A1,4)", L"'abcd|ef|'"},
        {"FREAD gives a CR LF as one CR", "a\r\nb", L"=FREAD(A1,3)", L"'a\rb'"},
        {"FREAD of no characters", "abc", L"=FREAD(A1,0)|=FREAD(A1,-5)|=FREAD(A1,1)", L"'||a'"},
        {"a double-byte character is one character", "\xC7\xD1\xB1\xDB!", L"=FREAD(A1,2)|=FREAD(A1,1)",
         L"'\xD55C\xAE00|!'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteBytes(c.bytes);
        std::vector<std::wstring> lines = {Open(2)};
        std::wstring reads = c.reads;
        std::wstring joined = L"=RETURN(";
        int row = 2;
        for (size_t start = 0; start <= reads.size();) {
            size_t bar = reads.find(L'|', start);
            if (bar == std::wstring::npos) bar = reads.size();
            lines.push_back(reads.substr(start, bar - start));
            joined += (row > 2 ? L"&\"|\"&A" : L"A") + std::to_wstring(row);
            row++;
            start = bar + 1;
        }
        lines.push_back(L"=FCLOSE(A1)");
        lines.push_back(joined + L")");
        EXPECT_EQ(c.expected, RunLines(lines));
    }
}

TEST_F(MacroFileFunctionsTest, ReadsStopAtTheirLimits)
{
    WriteBytes(std::string(2000, 'x'));
    EXPECT_EQ(L"'255/1024/721'", RunLines({Open(2), L"=FREAD(A1,300)", L"=FREADLN(A1)", L"=FREADLN(A1)",
                                           L"=FCLOSE(A1)", L"=RETURN(LEN(A2)&\"/\"&LEN(A3)&\"/\"&LEN(A4))"}));
}

TEST_F(MacroFileFunctionsTest, WritingPositionAndSize)
{
    // Rewound, three characters read, and the line written over the next four bytes.
    EXPECT_EQ(L"'11/1/3/10'",
              RunLines({Open(3), L"=FWRITE(A1,\"0123456789\")", L"=FPOS(A1)", L"=FPOS(A1,1)", L"=FREAD(A1,3)",
                        L"=FWRITELN(A1,\"\xD55C\")", L"=FSIZE(A1)", L"=FCLOSE(A1)",
                        L"=RETURN(A3&\"/\"&A4&\"/\"&LEN(A5)&\"/\"&A7)"}));
    // The Korean character takes two bytes of the double-byte code page.
    EXPECT_EQ(std::string("012\xC7\xD1\r\n789", 10), ReadBytes());
}

TEST_F(MacroFileFunctionsTest, NumbersThatAreNoOpenFileAreRefused)
{
    // A handle the program has open itself is not a file number of macros.
    HANDLE own = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, own);
    std::wstring number = std::to_wstring((uint32_t)(uintptr_t)own);
    static const struct {
        const wchar_t* call;
        const wchar_t* expected;
    } cases[] = {
        {L"=FCLOSE(#)", L"FALSE"}, {L"=FREAD(#,5)", L"''"},  {L"=FREADLN(#)", L"''"},
        {L"=FWRITE(#,\"x\")", L"FALSE"}, {L"=FWRITELN(#,\"x\")", L"FALSE"}, {L"=FPOS(#,3)", L"0"},
        {L"=FSIZE(#)", L"4294967295"},
    };
    for (const char* kind : {"the program's own handle", "no handle"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << kind << ": " << c.call);
            std::wstring call = c.call;
            call.replace(call.find(L'#'), 1, kind[0] == 't' ? number : L"123456");
            EXPECT_EQ(c.expected, RunLines({call, L"=RETURN(A1)"}));
        }
    }
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(own, "still open", 10, &written, NULL));
    CloseHandle(own);
    EXPECT_EQ("still open", ReadBytes());
    // A closed file's number is refused too.
    EXPECT_EQ(L"FALSE", RunLines({Open(3), L"=FCLOSE(A1)", L"=FCLOSE(A1)", L"=RETURN(A3)"}));
}

TEST_F(MacroFileFunctionsTest, DeletingAndTheCurrentDirectory)
{
    WriteBytes("x");
    EXPECT_EQ(L"TRUE", RunLines({L"=FILE.DELETE(\"" + path + L"\")", L"=RETURN(A1)"}));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
    EXPECT_EQ(L"FALSE", RunLines({L"=FILE.DELETE(\"" + path + L"\")", L"=RETURN(A1)"}));

    WCHAR before[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, before);
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring directory = temp;
    if (directory.size() > 3 && directory.back() == L'\\') directory.pop_back();
    std::wstring moved = RunLines({L"=DIRECTORY(\"" + directory + L"\")", L"=RETURN(A1)"});
    EXPECT_EQ(L"'" + directory + L"'", moved);
    EXPECT_EQ(L"'" + directory + L"'", RunLines({L"=DIRECTORY()", L"=RETURN(A1)"}));
    SetCurrentDirectoryW(before);
}

TEST_F(MacroFileFunctionsTest, FileFunctionsOutsideAMacroDoNothing)
{
    EXPECT_EQ(L"FALSE", Compute((L"=FOPEN(\"" + path + L"\",3)").c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
}

}  // namespace
