// Save and Save As through the real menu commands and the Save As dialog:
// each entry of the file-type list writes its format, a name without a known
// extension takes the entry's, a name another open workbook has is refused, a
// bitmap needs a chart sheet and leaves the workbook's name; a .csv round trip
// keeps typed formulas; a save onto a read-only target or a full disk keeps
// the old file and the modified flag, and closing then asks again.
#include "tests/window/gui_test_support.h"
#include "tests/common/cell_support.h"
#include "tests/common/file_support.h"

#include "files/files.h"
#include "resources/resource_ids.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/cells.h"
#include "workbook/values.h"
#include "workbook/recalculation.h"

#include <string>

namespace {

static std::wstring MainTitle()
{
    WCHAR title[512] = L"";
    GetWindowTextW(MainChildWindows.main, title, 512);
    return title;
}

static Cell* CellAt(int row, int column)
{
    const Workbook* book = CurrentWorkbook();
    GridBody* grid = book ? SheetGrid(book->activeSheet) : NULL;
    int index;
    return grid && FindCell(&grid->cells, row, column, &index) ? (Cell*)grid->cells.items[index] : NULL;
}

// The UTF-16 name as it stands in a compound file's directory.
static std::string DirectoryName(const char* name)
{
    std::string bytes;
    for (const char* p = name; *p; p++) bytes += std::string(1, *p) + '\0';
    return bytes;
}

class SaveThroughTheMenuTest : public GuiTest {
protected:
    TemporaryFolder folder;
    void SetUp() override
    {
        GuiTest::SetUp();
        FreeRecentFiles();
        // One workbook, Book1, and the real message boxes of the harness.
        ResetModelState();
        MessageBoxHook = NULL;
        ASSERT_EQ(1, CreateWorkbook(NULL));
        ASSERT_EQ(1, EnterCellText(0, 0, 0, L"3", ChooseXfForInput(L"3", 0, 0, 0)));
        ASSERT_EQ(1, EnterCellText(0, 0, 1, L"=A1*2", ChooseXfForInput(L"=A1*2", 0, 0, 1)));
        CurrentWorkbook()->modified = 1;
    }
    void TearDown() override
    {
        SaveFileSeam.openTemporaryFile = NULL;
        FreeRecentFiles();
        GuiTest::TearDown();
    }
    void SaveAs(const std::wstring& typed, int entry)
    {
        SetWatchdogDelay(10000);    // for this dialog alone
        ExpectDialogs({{L"", IDOK, typed, entry}});
        SendMessageW(MainChildWindows.main, WM_COMMAND, IDM_SAVE_AS, 0);
    }
};

TEST_F(SaveThroughTheMenuTest, EachFileTypeOfTheListWritesItsFormat)
{
    static const struct {
        const wchar_t* typed;
        int entry;
        const wchar_t* written;     // the file's name
        int fileKind, version;
        std::string content;        // the whole text, or what a compound file's directory holds
    } rows[] = {
        {L"b97.xls", SAVE_AS_EXCEL97, L"b97.xls", 2, 8, DirectoryName("Workbook")},
        {L"b95.xls", SAVE_AS_EXCEL95, L"b95.xls", 2, 7, DirectoryName("Book")},
        {L"pocket.pxl", SAVE_AS_POCKET, L"pocket.pxl", 1, 7, ""},
        {L"comma.csv", SAVE_AS_CSV, L"comma.csv", 0, 8, "3,6\r\n"},
        {L"tab.txt", SAVE_AS_TEXT, L"tab.txt", 0, 8, "3\t6\r\n"},
        {L"form.xlt", SAVE_AS_TEMPLATE, L"form.xlt", 2, 8, DirectoryName("Workbook")},
        {L"x.dat", SAVE_AS_CSV, L"x.dat.csv", 0, 8, "3,6\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.written, row.written + wcslen(row.written)));
        std::wstring path = folder.Path(row.written);
        CurrentWorkbook()->modified = 1;
        SaveAs(folder.Path(row.typed), row.entry);
        std::string bytes = ReadBytesOfFile(path);
        ASSERT_FALSE(bytes.empty());
        if (row.fileKind == 0) {
            EXPECT_EQ(row.content, bytes);
        } else if (row.fileKind == 2) {
            EXPECT_EQ(bytes.substr(0, 4), "\xD0\xCF\x11\xE0");
            EXPECT_NE(bytes.find(row.content), std::string::npos);
        }
        EXPECT_EQ(row.fileKind, CurrentWorkbook()->fileKind);
        EXPECT_EQ(row.version, CurrentWorkbook()->biffVersion);
        EXPECT_EQ(0, CurrentWorkbook()->modified);
        EXPECT_EQ(path, CurrentWorkbook()->path);
        EXPECT_EQ(MainTitle(), std::wstring(L"Cellvane - ") + row.written);
        ASSERT_NE(RecentFiles[0], (WCHAR*)NULL);
        EXPECT_EQ(path, RecentFiles[0]);
    }
    // Excel 95 written once stays Excel 95 on a plain Save.
    SaveAs(folder.Path(L"again95.xls"), SAVE_AS_EXCEL95);
    ASSERT_TRUE(DeleteFileW(folder.Path(L"again95.xls").c_str()));
    SendMessageW(MainChildWindows.main, WM_COMMAND, IDM_SAVE, 0);
    std::string again = ReadBytesOfFile(folder.Path(L"again95.xls"));
    EXPECT_NE(again.find(DirectoryName("Book")), std::string::npos);
    EXPECT_EQ(again.find(DirectoryName("Workbook")), std::string::npos);

    // Every file reads back as what was saved.
    for (const wchar_t* name : {L"b97.xls", L"b95.xls", L"pocket.pxl", L"form.xlt"}) {
        SCOPED_TRACE(std::string(name, name + wcslen(name)));
        ASSERT_EQ(1, OpenWorkbookFile(folder.Path(name).c_str(), RECENT_FILE_KEEP));
        ASSERT_NE(CellAt(0, 1), (Cell*)NULL);
        EXPECT_STREQ(L"=A1*2", CellAt(0, 1)->inputText);
        EXPECT_STREQ(L"3", CellAt(0, 0)->inputText);
    }
}

TEST_F(SaveThroughTheMenuTest, RefusedNamesAndBitmapsOfChartSheets)
{
    // A name that another open workbook has, in another folder, is refused.
    std::wstring original = CurrentWorkbook()->path;
    ASSERT_EQ(1, CreateWorkbook(L"C:\\elsewhere\\Taken.xls"));
    SwitchWorkbook(0);
    ExpectDialogs({{L"", IDOK, folder.Path(L"taken.XLS"), SAVE_AS_EXCEL97},
                   {L"이 파일을 열린 문서와 같은 이름으로 저장할 수 없습니다", IDOK},
                   {L"", IDOK, folder.Path(L"chart.bmp"), SAVE_AS_BITMAP},
                   {L"The current sheet is not a chart sheet", IDOK}});
    SendMessageW(MainChildWindows.main, WM_COMMAND, IDM_SAVE_AS, 0);
    SendMessageW(MainChildWindows.main, WM_COMMAND, IDM_SAVE_AS, 0);
    EXPECT_FALSE(PathExists(folder.Path(L"taken.XLS")));
    EXPECT_FALSE(PathExists(folder.Path(L"chart.bmp")));
    EXPECT_EQ(original, CurrentWorkbook()->path);

    // On a chart sheet the bitmap is written and the workbook keeps its name and changes.
    ASSERT_EQ(1, InsertSheet(1, NULL, SK_CHART, SHEET_NO_UNDO));
    CurrentWorkbook()->modified = 1;
    SaveAs(folder.Path(L"chart.bmp"), SAVE_AS_BITMAP);
    EXPECT_EQ(ReadBytesOfFile(folder.Path(L"chart.bmp")).substr(0, 2), "BM");
    EXPECT_EQ(original, CurrentWorkbook()->path);
    EXPECT_EQ(MainTitle(), L"Cellvane - " + original);
    EXPECT_EQ(RecentFiles[0], (WCHAR*)NULL);
    EXPECT_EQ(1, CurrentWorkbook()->modified);
}

// Names that the ANSI code page holds only by a best fit ("ä" as "a") or not
// at all (beside Hangul and Cyrillic, which the Korean one has): Save As
// writes the file named and leaves the file of the fitted name as it was, and
// File > Open reads the file named, not the fitted one.
TEST_F(SaveThroughTheMenuTest, NamesOutsideTheCodePageSaveAndOpenTheirOwnFiles)
{
    static const struct {
        const wchar_t* name;    // without its extension
        const wchar_t* fitted;  // what a best fit makes of it; NULL: no name a file can have
    } rows[] = {
        {L"Bär", L"Bar"},
        {L"표-Жж-\xD83D\xDE00", NULL},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << (int)wcslen(row.name) << " characters");
        std::wstring saved = folder.Path(std::wstring(row.name) + L".xls");
        std::wstring opened = folder.Path(std::wstring(row.name) + L".csv");
        if (row.fitted) {
            ASSERT_TRUE(WriteBytesOfFile(folder.Path(std::wstring(row.fitted) + L".xls"), "old"));
            ASSERT_TRUE(WriteBytesOfFile(folder.Path(std::wstring(row.fitted) + L".csv"), "fitted\r\n"));
        }
        size_t files = folder.Names().size();
        CurrentWorkbook()->modified = 1;
        SaveAs(saved, SAVE_AS_EXCEL97);
        EXPECT_EQ(ReadBytesOfFile(saved).substr(0, 4), "\xD0\xCF\x11\xE0");
        if (row.fitted) {
            EXPECT_EQ("old", ReadBytesOfFile(folder.Path(std::wstring(row.fitted) + L".xls")));
        }
        EXPECT_EQ(files + 1, folder.Names().size()) << "the file named, and nothing beside it";
        EXPECT_EQ(saved, CurrentWorkbook()->path);
        EXPECT_EQ(0, CurrentWorkbook()->modified);
        ASSERT_NE(RecentFiles[0], (WCHAR*)NULL);
        EXPECT_EQ(saved, RecentFiles[0]);

        ASSERT_TRUE(WriteBytesOfFile(opened, "own\r\n"));
        SetWatchdogDelay(10000);
        ExpectDialogs({{L"", IDOK, opened}});
        SendMessageW(MainChildWindows.main, WM_COMMAND, IDM_OPEN, 0);
        EXPECT_EQ(opened, CurrentWorkbook()->path);
        Cell* a1 = CellAt(0, 0);
        ASSERT_NE(nullptr, a1);
        EXPECT_STREQ(L"own", a1->inputText);
        SwitchWorkbook(0);
    }
}

TEST_F(SaveThroughTheMenuTest, CsvRoundTripKeepsTypedFormulas)
{
    // With the formulas shown the file holds what was typed; else the values.
    GridBody* grid = SheetGrid(0);
    grid->viewFlags |= SVF_SHOW_FORMULAS;
    std::wstring path = folder.Path(L"round.csv");
    SaveAs(path, SAVE_AS_CSV);
    EXPECT_EQ("3,=A1*2\r\n", ReadBytesOfFile(path));
    SendMessageW(MainChildWindows.main, WM_COMMAND, IDM_CLOSE, 0);
    EXPECT_EQ(0, OpenWorkbooks.count);
    SendMessageW(MainChildWindows.main, WM_COMMAND, IDM_RECENT_FIRST, 0);
    ASSERT_EQ(1, OpenWorkbooks.count);
    Cell* formula = CellAt(0, 1);
    ASSERT_NE(formula, (Cell*)NULL);
    EXPECT_STREQ(L"=A1*2", formula->inputText);
    EvaluateCell(0, formula);
    EXPECT_EQ(VAL_NUMBER, formula->value.type);
    EXPECT_EQ(6.0, formula->value.number);
    // A workbook whose file held a formula counts as coming from a file.
    EXPECT_EQ(1, CurrentWorkbook()->openedFromFile);
    SendMessageW(MainChildWindows.main, WM_COMMAND, IDM_SAVE, 0);
    EXPECT_EQ("3,6\r\n", ReadBytesOfFile(path));
}

// Writes land in a file opened for reading only: every one fails, as on a full disk.
static HANDLE OpenForReadingOnly(const WCHAR* path)
{
    return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
}

TEST_F(SaveThroughTheMenuTest, SavesOntoAReadOnlyTargetOrAFullDiskKeepTheOldFileAndAskAgainOnClose)
{
    std::wstring locked = folder.Path(L"locked.xls");
    ASSERT_TRUE(WriteBytesOfFile(locked, "old locked"));
    ASSERT_TRUE(SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    FreeAndNull(&CurrentWorkbook()->path);
    ASSERT_EQ(1, DupString(&CurrentWorkbook()->path, locked.c_str()));
    ExpectDialogs({{L"Unable to open output file\n" + locked, IDOK}});
    SendMessageW(MainChildWindows.main, WM_COMMAND, IDM_SAVE, 0);
    EXPECT_EQ("old locked", ReadBytesOfFile(locked));
    EXPECT_EQ(1, CurrentWorkbook()->modified);

    std::wstring full = folder.Path(L"full.xls");
    ASSERT_TRUE(WriteBytesOfFile(full, "old full"));
    FreeAndNull(&CurrentWorkbook()->path);
    ASSERT_EQ(1, DupString(&CurrentWorkbook()->path, full.c_str()));
    SaveFileSeam.openTemporaryFile = OpenForReadingOnly;
    ExpectDialogs({{L"Unable to write output file", IDOK}});
    SendMessageW(MainChildWindows.main, WM_COMMAND, IDM_SAVE, 0);
    EXPECT_EQ("old full", ReadBytesOfFile(full));
    EXPECT_EQ(1, CurrentWorkbook()->modified);

    // Yes to the question on exit, and the save fails again: the program runs on.
    int count = OpenWorkbooks.count;
    ExpectDialogs({{L"'full.xls'의 변경 내용을 저장하시겠습니까?", IDYES}, {L"Unable to write output file", IDOK}});
    SendMessageW(MainChildWindows.main, WM_CLOSE, 0, 0);
    PumpMessages();
    EXPECT_EQ(0, QuitMessageSeen(NULL));
    EXPECT_EQ(count, OpenWorkbooks.count);
    EXPECT_EQ("old full", ReadBytesOfFile(full));
    EXPECT_EQ(2u, folder.Names().size()) << "no written file is left in the folder";
}

}  // namespace
