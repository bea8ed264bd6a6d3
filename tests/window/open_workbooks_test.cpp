// The open workbooks: files opened through the real File > Open dialog and
// the recent-file items (the title, the recent list and the window list
// follow; a name open from another folder only switches), failures that
// leave everything as it was, the untouched first workbook giving way, the
// template, the command line, and closing with the save question; a close
// that arrives while a load's or a save's box is up waits for it.
#include "tests/window/gui_test_support.h"
#include "tests/common/cell_support.h"
#include "tests/common/file_support.h"

#include "files/files.h"
#include "resources/resource_ids.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"
#include "workbook/cells.h"

#include <string>
#include <vector>

namespace {

// The entered text of the current workbook's cell on its active sheet, or "(none)".
static std::wstring CellText(int row, int column)
{
    const Workbook* book = CurrentWorkbook();
    GridBody* grid = book ? SheetGrid(book->activeSheet) : NULL;
    int index;
    if (!grid || !FindCell(&grid->cells, row, column, &index)) return L"(none)";
    const Cell* cell = (const Cell*)grid->cells.items[index];
    return cell->inputText ? cell->inputText : L"";
}

static std::wstring MainTitle()
{
    WCHAR title[512] = L"";
    GetWindowTextW(MainChildWindows.main, title, 512);
    return title;
}

// The items of a submenu as the user sees it when it opens: texts, ids and checks.
struct MenuItem {
    std::wstring text;
    UINT id;
    int checked;
    bool operator==(const MenuItem& other) const
    {
        return text == other.text && id == other.id && checked == other.checked;
    }
};
static std::vector<MenuItem> OpenSubmenu(int top, int position)
{
    HMENU menu = GetSubMenu(GetSubMenu(GetMenu(MainChildWindows.main), top), position);
    SendMessageW(MainChildWindows.main, WM_INITMENUPOPUP, (WPARAM)menu, MAKELPARAM(position, FALSE));
    std::vector<MenuItem> items;
    for (int i = 0; i < GetMenuItemCount(menu); i++) {
        WCHAR text[256] = L"";
        GetMenuStringW(menu, (UINT)i, text, 256, MF_BYPOSITION);
        items.push_back({text, GetMenuItemID(menu, i), (GetMenuState(menu, (UINT)i, MF_BYPOSITION) & MF_CHECKED) != 0});
    }
    return items;
}

class OpenThroughTheMenuTest : public GuiTest {
protected:
    TemporaryFolder folder;
    void SetUp() override
    {
        GuiTest::SetUp();
        FreeRecentFiles();
    }
    void TearDown() override
    {
        FreeRecentFiles();
        GuiTest::TearDown();
    }
};

TEST_F(OpenThroughTheMenuTest, CsvTxtAndXlsOpenAndTheTitleRecentListAndWindowListFollow)
{
    std::string fixture = SharedFixturePath("values_basic.xls");
    if (fixture.empty()) GTEST_SKIP() << "the shared fixtures folder is absent";
    // The first default workbook alone is open, untouched; the real message boxes.
    ResetModelState();
    MessageBoxHook = NULL;
    ASSERT_EQ(1, CreateWorkbook(NULL));
    std::wstring csv = folder.Path(L"first.csv"), txt = folder.Path(L"second.txt"), xls = folder.Path(L"third.xls");
    ASSERT_TRUE(WriteBytesOfFile(csv, "1,=A1+1\r\nname,\"a,b\"\r\n"));
    ASSERT_TRUE(WriteBytesOfFile(txt, "x\ty z\r\n"));
    ASSERT_TRUE(CopyFileA(fixture.c_str(), std::string(xls.begin(), xls.end()).c_str(), FALSE));
    static const struct {
        const wchar_t* name;
        const wchar_t* a1;
        const wchar_t* b1;
    } rows[] = {{L"first.csv", L"1", L"=A1+1"}, {L"second.txt", L"x", L"y z"}, {L"third.xls", NULL, NULL}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name, row.name + wcslen(row.name)));
        std::wstring path = folder.Path(row.name);
        SetWatchdogDelay(10000);    // for this dialog alone
        ExpectDialogs({{L"", IDOK, path}});
        SendMessageW(MainChildWindows.main, WM_COMMAND, IDM_OPEN, 0);
        ASSERT_NE(CurrentWorkbook(), (Workbook*)NULL);
        EXPECT_EQ(path, CurrentWorkbook()->path);
        EXPECT_EQ(MainTitle(), std::wstring(L"Cellvane - ") + row.name);
        ASSERT_NE(RecentFiles[0], (WCHAR*)NULL);
        EXPECT_EQ(path, RecentFiles[0]);
        EXPECT_EQ(0, CurrentWorkbook()->modified);
        EXPECT_EQ(1, CurrentWorkbook()->openedFromFile);
        if (row.a1) {
            EXPECT_EQ(row.a1, CellText(0, 0));
            EXPECT_EQ(row.b1, CellText(0, 1));
        } else {
            EXPECT_GT(SheetGrid(CurrentWorkbook()->activeSheet)->cells.count, 10);
        }
    }
    // The untouched Book1 gave way to the first file; the three files are open, the last current.
    std::vector<MenuItem> expected = {{L"first.csv", IDM_WINDOW_FIRST, 0},
                                      {L"second.txt", IDM_WINDOW_FIRST + 1, 0},
                                      {L"third.xls", IDM_WINDOW_FIRST + 2, 1}};
    EXPECT_EQ(OpenSubmenu(0, 6), expected);
    expected = {{L"third.xls", IDM_RECENT_FIRST, 0},
                {L"second.txt", IDM_RECENT_FIRST + 1, 0},
                {L"first.csv", IDM_RECENT_FIRST + 2, 0}};
    EXPECT_EQ(OpenSubmenu(0, 2), expected);

    // A file of the same name in another folder only makes the open one current.
    std::wstring other = folder.Path(L"other");
    ASSERT_TRUE(CreateDirectoryW(other.c_str(), NULL));
    ASSERT_TRUE(WriteBytesOfFile(other + L"\\FIRST.CSV", "different\r\n"));
    SetWatchdogDelay(10000);
    ExpectDialogs({{L"", IDOK, other + L"\\FIRST.CSV"}});
    SendMessageW(MainChildWindows.main, WM_COMMAND, IDM_OPEN, 0);
    EXPECT_EQ(OpenWorkbooks.count, 3);
    EXPECT_EQ(OpenWorkbooks.current, 0);
    EXPECT_EQ(L"1", CellText(0, 0));
    EXPECT_EQ(MainTitle(), L"Cellvane - first.csv");

    // The window list switches, and a recent item opens its file again once it is closed.
    SendMessageW(MainChildWindows.main, WM_COMMAND, IDM_WINDOW_FIRST + 1, 0);
    EXPECT_EQ(MainTitle(), L"Cellvane - second.txt");
    SendMessageW(MainChildWindows.main, WM_COMMAND, IDM_CLOSE, 0);
    EXPECT_EQ(OpenWorkbooks.count, 2);
    SendMessageW(MainChildWindows.main, WM_COMMAND, IDM_RECENT_FIRST + 1, 0);
    EXPECT_EQ(OpenWorkbooks.count, 3);
    EXPECT_EQ(MainTitle(), L"Cellvane - second.txt");
    EXPECT_EQ(txt, RecentFiles[0]);
}

TEST_F(OpenThroughTheMenuTest, CancelledOpenAndSaveQuestionsLeaveTheWorkbookOpen)
{
    ExpectDialogs({{L"", IDCANCEL}});
    int count = OpenWorkbooks.count;
    SendMessageW(MainChildWindows.main, WM_COMMAND, IDM_OPEN, 0);
    EXPECT_EQ(OpenWorkbooks.count, count);

    // Yes to the question, then Cancel in the Save As dialog: the workbook stays, modified.
    CurrentWorkbook()->modified = 1;
    std::wstring name = GetFileNamePart(CurrentWorkbook()->path);
    ExpectDialogs({{L"'" + name + L"'의 변경 내용을 저장하시겠습니까?", IDYES}, {L"", IDCANCEL}});
    SendMessageW(MainChildWindows.main, WM_COMMAND, IDM_CLOSE, 0);
    EXPECT_EQ(OpenWorkbooks.count, count);
    EXPECT_EQ(1, CurrentWorkbook()->modified);
    // No closes it without saving.
    ExpectDialogs({{L"저장하시겠습니까?", IDNO}});
    SendMessageW(MainChildWindows.main, WM_COMMAND, IDM_CLOSE, 0);
    EXPECT_EQ(OpenWorkbooks.count, count - 1);
}

// Opening and closing through the routines, with message boxes recorded.
class OpenWorkbooksTest : public ModelTest {
protected:
    TemporaryFolder folder;
    void SetUp() override
    {
        ModelTest::SetUp();
        FreeRecentFiles();
        ASSERT_EQ(1, CreateWorkbook(NULL));
    }
    void TearDown() override
    {
        FreeRecentFiles();
        ModelTest::TearDown();
    }
    std::wstring PutFile(const wchar_t* name, const std::string& bytes)
    {
        std::wstring path = folder.Path(name);
        EXPECT_TRUE(WriteBytesOfFile(path, bytes));
        return path;
    }
    std::vector<std::wstring> OpenNames()
    {
        std::vector<std::wstring> names;
        for (int i = 0; i < OpenWorkbooks.count; i++) names.push_back(GetFileNamePart(OpenWorkbooks.books[i].path));
        return names;
    }
};

TEST_F(OpenWorkbooksTest, FailuresSayWhyAndLeaveTheOpenWorkbooksAsTheyWere)
{
    std::wstring damaged = PutFile(L"damaged.csv", "a,b\"c\r\n");
    std::wstring picture = PutFile(L"picture.bmp", "BM");
    std::wstring notBook = PutFile(L"empty.xls", "not a compound file");
    static const struct {
        const wchar_t* name;
        const wchar_t* message;     // NULL: the path follows "Unable to open input file\n"
    } rows[] = {
        {L"notes.doc", L"File type not recognised"},
        {L"picture.bmp", L"File type not recognised"},
        {L"missing.csv", NULL},
        {L"damaged.csv", L"Invalid data in input file"},
        {L"empty.xls", L"Workbook not found in file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name, row.name + wcslen(row.name)));
        std::wstring path = folder.Path(row.name);
        ClearMessageBoxes();
        long blocks = CountLiveBlocks();
        EXPECT_EQ(0, OpenWorkbookFile(path.c_str(), RECENT_FILE_ADD));
        ASSERT_EQ(1u, RecordedMessageBoxes().size());
        EXPECT_EQ(row.message ? std::wstring(row.message) : L"Unable to open input file\n" + path,
                  RecordedMessageBoxes()[0].text);
        // The untouched Book1 is still there and current, and nothing of the failed read is kept.
        EXPECT_EQ(OpenNames(), std::vector<std::wstring>{L"Book1"});
        EXPECT_EQ(OpenWorkbooks.current, 0);
        EXPECT_EQ(blocks, CountLiveBlocks());
        EXPECT_EQ(RecentFiles[0], (WCHAR*)NULL);
    }
    // A recent entry that fails leaves the list; the others move up.
    AddRecentFilePath(folder.Path(L"kept.csv").c_str());
    AddRecentFilePath(damaged.c_str());
    ClearMessageBoxes();
    CmdOpenRecentFile(IDM_RECENT_FIRST);
    ASSERT_NE(RecentFiles[0], (WCHAR*)NULL);
    EXPECT_EQ(folder.Path(L"kept.csv"), RecentFiles[0]);
    EXPECT_EQ(RecentFiles[1], (WCHAR*)NULL);
}

TEST_F(OpenWorkbooksTest, TheUntouchedFirstWorkbookGivesWayAndATouchedOneStays)
{
    std::wstring a = PutFile(L"a.csv", "1\r\n"), b = PutFile(L"b.csv", "2\r\n");
    ASSERT_EQ(1, OpenWorkbookFile(a.c_str(), RECENT_FILE_KEEP));
    EXPECT_EQ(OpenNames(), std::vector<std::wstring>{L"a.csv"});
    EXPECT_EQ(RecentFiles[0], (WCHAR*)NULL) << "the recent flag is clear";
    ASSERT_EQ(1, CreateWorkbook(NULL));     // Book2
    ASSERT_EQ(1, OpenWorkbookFile(b.c_str(), RECENT_FILE_ADD));
    EXPECT_EQ(OpenNames(), (std::vector<std::wstring>{L"a.csv", L"Book2", L"b.csv"}));
    EXPECT_EQ(OpenWorkbooks.current, 2);
    // A modified Book1 stays too.
    ResetModelState();
    ASSERT_EQ(1, CreateWorkbook(NULL));
    CurrentWorkbook()->modified = 1;
    ASSERT_EQ(1, OpenWorkbookFile(a.c_str(), RECENT_FILE_KEEP));
    EXPECT_EQ(OpenNames(), (std::vector<std::wstring>{L"Book1", L"a.csv"}));
    EXPECT_TRUE(RecordedMessageBoxes().empty());
}

TEST_F(OpenWorkbooksTest, TheRecentListKeepsNineEntriesTheLatestFirst)
{
    WCHAR path[32];
    for (int i = 1; i <= 10; i++) {
        swprintf(path, 32, L"C:\\f\\%d.xls", i);
        AddRecentFilePath(path);
    }
    EXPECT_STREQ(L"C:\\f\\10.xls", RecentFiles[0]);
    EXPECT_STREQ(L"C:\\f\\2.xls", RecentFiles[8]) << "the tenth file drops the oldest";
    AddRecentFilePath(L"c:\\F\\5.XLS");
    EXPECT_STREQ(L"C:\\f\\5.xls", RecentFiles[0]) << "the same path in other letter case moves up";
    EXPECT_STREQ(L"C:\\f\\10.xls", RecentFiles[1]);
    EXPECT_STREQ(L"C:\\f\\6.xls", RecentFiles[5]);
    EXPECT_STREQ(L"C:\\f\\4.xls", RecentFiles[6]);
    EXPECT_STREQ(L"C:\\f\\2.xls", RecentFiles[8]);
}

TEST_F(OpenWorkbooksTest, TheSaveQuestionDecidesWhetherTheWorkbookCloses)
{
    std::wstring saved = folder.Path(L"kept.csv");
    std::wstring locked = PutFile(L"locked.csv", "old\r\n");
    ASSERT_TRUE(SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    static const struct {
        const char* name;
        int answer;
        int readOnlyTarget;
        int result;         // of CloseWorkbook: 1 stays open
        int boxes;
    } rows[] = {
        {"Cancel", IDCANCEL, 0, 1, 1},
        {"No", IDNO, 0, 0, 1},
        {"Yes", IDYES, 0, 0, 1},
        {"Yes and the save fails", IDYES, 1, 1, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ResetModelState();
        ClearMessageBoxes();
        ASSERT_EQ(1, CreateWorkbook(row.readOnlyTarget ? locked.c_str() : saved.c_str()));
        ASSERT_EQ(1, EnterCellText(0, 0, 0, L"new", ChooseXfForInput(L"new", 0, 0, 0)));
        CurrentWorkbook()->modified = 1;
        QueueMessageBoxAnswers({row.answer});
        EXPECT_EQ(row.result, CloseWorkbook());
        ASSERT_EQ((size_t)row.boxes, RecordedMessageBoxes().size());
        EXPECT_EQ(L"'" + std::wstring(row.readOnlyTarget ? L"locked.csv" : L"kept.csv") + L"'의 변경 내용을 저장하시겠습니까?",
                  RecordedMessageBoxes()[0].text);
        EXPECT_EQ(L"Cellvane", RecordedMessageBoxes()[0].caption);
        EXPECT_EQ((UINT)MB_YESNOCANCEL, RecordedMessageBoxes()[0].type & MB_TYPEMASK);
        EXPECT_EQ(row.result ? 1 : 0, OpenWorkbooks.count);
        if (row.result) {
            EXPECT_EQ(1, CurrentWorkbook()->modified);
        }
    }
    EXPECT_EQ("new\r\n", ReadBytesOfFile(saved));
    EXPECT_EQ("old\r\n", ReadBytesOfFile(locked));
}

TEST_F(OpenWorkbooksTest, TheTemplateBesideTheProgramMakesTheNextDefaultWorkbook)
{
    WCHAR module[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(NULL, module, MAX_PATH), 0u);
    std::wstring templatePath = std::wstring((const WCHAR*)module, GetFileNamePart(module)) + L"Book.xlt";
    ASSERT_FALSE(PathExists(templatePath)) << "no template beside the tests";
    ASSERT_EQ(1, EnterCellText(0, 0, 0, L"from the template", ChooseXfForInput(L"x", 0, 0, 0)));
    // The template lives only as long as this test: the program started from
    // the same folder by other tests must not find it.
    struct RemovedAtTheEnd {
        std::wstring path;
        ~RemovedAtTheEnd() { DeleteFileW(path.c_str()); }
    } removed{templatePath};
    ASSERT_EQ(1, SaveWorkbookToPath(templatePath.c_str(), SAVE_FROM_SAVE_AS));
    ResetModelState();
    ASSERT_EQ(1, CreateWorkbook(NULL));     // an untouched Book1
    int made = NewWorkbookFromTemplate();
    DeleteFileW(templatePath.c_str());
    EXPECT_EQ(1, made);
    EXPECT_EQ(OpenNames(), std::vector<std::wstring>{L"Book2"});
    EXPECT_EQ(L"from the template", CellText(0, 0));
    EXPECT_EQ(RecentFiles[0], (WCHAR*)NULL);
    // Without the template a new empty workbook takes the next name.
    EXPECT_EQ(1, NewWorkbookFromTemplate());
    EXPECT_EQ(OpenNames(), (std::vector<std::wstring>{L"Book2", L"Book3"}));
}

TEST_F(OpenWorkbooksTest, TheCommandLineOpensItsFileQuotedOrNotAndPassesOverAMissingOne)
{
    std::wstring path = PutFile(L"with space.csv", "5\r\n");
    EXPECT_EQ(0, OpenCommandLineFile((L"\"" + folder.Path(L"missing.csv") + L"\"").c_str()));
    EXPECT_TRUE(RecordedMessageBoxes().empty());
    EXPECT_EQ(1, OpenCommandLineFile((L"\"" + path + L"\"").c_str()));
    EXPECT_EQ(OpenNames(), std::vector<std::wstring>{L"with space.csv"});
    ASSERT_NE(RecentFiles[0], (WCHAR*)NULL);
    EXPECT_EQ(path, RecentFiles[0]);
    EXPECT_EQ(L"5", CellText(0, 0));
}

// What the macro service saw of the workbook it was asked to run a macro of.
static std::vector<int> OpenedFromFileAtMacro;
static void RecordOpenMacro(const WCHAR* macro, const EvalContext* context, const CellValue* caller)
{
    (void)macro, (void)context, (void)caller;
    OpenedFromFileAtMacro.push_back(CurrentWorkbook() ? CurrentWorkbook()->openedFromFile : -1);
}

// The open macro of a file is handed over only once the workbook is marked as
// read from a file, which the consent for its code goes by.
TEST_F(OpenWorkbooksTest, TheWorkbookIsMarkedAsFromAFileBeforeItsOpenMacroIsAskedFor)
{
    std::string path = CELLVANE_SHARED_FIXTURES "/hostile/xls/auto.xls";
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "no hostile fixtures";
    }
    MacroServiceTable services = NullMacroServices;
    services.runMacro = RecordOpenMacro;
    MacroServiceTable previous = InstallMacroServices(&services);
    OpenedFromFileAtMacro.clear();
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    EXPECT_EQ(1, OpenWorkbookFile(wide, RECENT_FILE_KEEP));
    InstallMacroServices(&previous);
    EXPECT_EQ(std::vector<int>({1}), OpenedFromFileAtMacro);
}

// A name that is a device's is refused with its message on open and on save,
// and the device is never opened.
TEST_F(OpenWorkbooksTest, DeviceNamesAreRefusedOnOpenAndOnSave)
{
    static const wchar_t* const names[] = {L"nul.csv", L"NUL.xls", L"con.txt", L"com1.xls", L"lpt1.pxl"};
    for (const wchar_t* name : names) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        std::wstring path = folder.Path(name);
        int open = OpenWorkbooks.count;
        ClearMessageBoxes();
        EXPECT_EQ(0, OpenWorkbookFile(path.c_str(), RECENT_FILE_KEEP));
        EXPECT_EQ(open, OpenWorkbooks.count);
        ASSERT_EQ(1u, RecordedMessageBoxes().size());
        EXPECT_EQ(path + L"\nnames a device, not a file", RecordedMessageBoxes()[0].text);

        ClearMessageBoxes();
        CurrentWorkbook()->modified = 1;
        EXPECT_EQ(0, SaveWorkbookToPath(path.c_str(), SAVE_FROM_SAVE_AS));
        EXPECT_EQ(1, CurrentWorkbook()->modified);
        ASSERT_EQ(1u, RecordedMessageBoxes().size());
        EXPECT_EQ(path + L"\nnames a device, not a file", RecordedMessageBoxes()[0].text);
    }
    EXPECT_TRUE(folder.Names().empty());
}

class CloseWhileHeldTest : public GuiTest {
protected:
    TemporaryFolder folder;
};

// A close that the reader's box dispatches waits until the load has returned:
// the workbooks that were open stay, and the close then ends them all.
TEST_F(CloseWhileHeldTest, CloseDuringTheReadersBoxFollowsTheLoad)
{
    static const struct {
        const char* file;
        const wchar_t* box;
    } rows[] = {
        {"filepass.xls", L"password protected"},
        {"mutant-61-18-damaged.xls", L"damaged"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        std::string path = std::string(CELLVANE_SHARED_FIXTURES "/hostile/xls/") + row.file;
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            GTEST_SKIP() << "no hostile fixtures";
        }
        if (OpenWorkbooks.count == 0) {
            ASSERT_TRUE(CreateWorkbook(NULL));
        }
        int open = OpenWorkbooks.count;
        ExpectDialogs({{row.box, IDOK, L"", 0, WM_CLOSE}});
        WCHAR wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
        EXPECT_EQ(0, OpenWorkbookFile(wide, RECENT_FILE_KEEP));
        EXPECT_EQ(open, OpenWorkbooks.count);
        EXPECT_TRUE(PumpUntil([] { return OpenWorkbooks.count == 0; }));
    }
    EXPECT_TRUE(PumpUntil([] { return QuitMessageSeen(NULL) != 0; }));
}

// A close during the save question, and another during the box of the save
// that the answer starts, wait for the question and the save: the workbook is
// written once, closed once, and no second question is asked.
TEST_F(CloseWhileHeldTest, CloseDuringTheSaveQuestionAndTheSaveFollowsThem)
{
    std::wstring path = folder.Path(L"closing.csv");
    ASSERT_TRUE(WriteBytesOfFile(path, "old\r\n"));
    ASSERT_EQ(1, CreateWorkbook(path.c_str()));
    ASSERT_EQ(1, InsertSheet(1, L"Second", SK_WORKSHEET, SHEET_NO_UNDO));
    ActivateSheet(0);
    ASSERT_EQ(1, EnterCellText(0, 0, 0, L"new", ChooseXfForInput(L"new", 0, 0, 0)));
    CurrentWorkbook()->modified = 1;
    ExpectDialogs({{L"closing.csv'의 변경 내용을 저장", IDYES, L"", 0, WM_CLOSE},
                   {L"multiple sheets", IDOK, L"", 0, WM_CLOSE}});
    PostMessageW(MainChildWindows.main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntil([] { return OpenWorkbooks.count == 0 && QuitMessageSeen(NULL); }));
    PumpMessages();
    EXPECT_EQ(2u, AnsweredDialogs().size());
    EXPECT_EQ("new\r\n", ReadBytesOfFile(path));
}

}  // namespace
