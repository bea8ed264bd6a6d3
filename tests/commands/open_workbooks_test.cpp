// Opening a workbook file runs its open macro once, after the workbook is in
// place and marked as read from a file; a failed or repeated open runs none.
#include "commands/commands.h"
#include "files/files.h"
#include "tests/common/cell_support.h"
#include "tests/common/file_support.h"
#include "tests/files/workbook_file_test_support.h"
#include "workbook/services.h"
#include "workbook/workbooks.h"

#include <string>
#include <vector>

namespace {

struct OpenMacroCall {
    std::wstring reference;
    std::wstring caller;
    int sheet;
    int openedFromFile;     // of the current workbook while the macro runs
    std::wstring current;   // the current workbook's file name then
};
static std::vector<OpenMacroCall> OpenMacroCalls;

static int RunNoDefinedName(CellValue*, int, CellValue* result, int, EvalContext*, const CellValue*)
{
    result->type = VAL_ERROR;
    result->error = ERR_NA;
    return 0;
}
static void ActivateNothing(int) {}
static void ConfirmNothing() {}
static void RecordMacro(const WCHAR* reference, const EvalContext* context, const CellValue* caller)
{
    const Workbook* book = CurrentWorkbook();
    OpenMacroCalls.push_back({reference, caller->type == VAL_TEXT ? caller->text : L"", context->sheet,
                              book ? book->openedFromFile : -1,
                              book && book->path ? GetFileNamePart(book->path) : L""});
}

class OpenMacroTest : public ModelTest {
protected:
    TemporaryFolder folder;
    MacroServiceTable previous = {};
    void SetUp() override
    {
        ModelTest::SetUp();
        static const MacroServiceTable recording = {RunNoDefinedName, ActivateNothing, RecordMacro, ConfirmNothing};
        previous = InstallMacroServices(&recording);
        OpenMacroCalls.clear();
    }
    void TearDown() override
    {
        InstallMacroServices(&previous);
        ModelTest::TearDown();
    }
    // Saves a workbook of a worksheet and a macro sheet, with a defined name
    // of that name for its macro, as the file and closes it.
    void SaveBookWithOpenMacro(const wchar_t* file, const wchar_t* name)
    {
        std::wstring path = folder.Path(file);
        EXPECT_EQ(1, CreateWorkbook(path.c_str()));
        EXPECT_EQ(1, InsertSheet(1, L"Macros", SK_MACRO, SHEET_NO_UNDO));
        CurrentWorkbook()->activeSheet = 0;
        AddDefinedName(name, L"=Macros!$A$1", 0);
        EXPECT_EQ(SAVE_WRITTEN, SaveWorkbookToPath(path.c_str(), SAVE_FROM_SAVE_AS));
        RemoveOpenWorkbook(OpenWorkbooks.current);
    }
};

TEST_F(OpenMacroTest, AWorkbookFileRunsItsOpenMacroOnceAfterItIsMarkedAsReadFromAFile)
{
    SaveBookWithOpenMacro(L"Opened.xls", L"auto_open");
    SaveBookWithOpenMacro(L"Opened.xlt", L"Auto_Open");
    SaveBookWithOpenMacro(L"Plain.xls", L"Other");
    ASSERT_TRUE(WriteBytesOfFile(folder.Path(L"Broken.xls"), "not a compound file"));
    static const struct {
        const wchar_t* name;
        const wchar_t* file;
        int opened;
        int calls;      // of the open macro, in this open
    } rows[] = {
        {L"a workbook with an open macro", L"Opened.xls", 1, 1},
        {L"the same file again only switches to it", L"Opened.xls", 1, 0},
        {L"a template with one", L"Opened.xlt", 1, 1},
        {L"a workbook whose names hold none", L"Plain.xls", 1, 0},
        {L"a file that cannot be read", L"Broken.xls", 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name, row.name + wcslen(row.name)));
        OpenMacroCalls.clear();
        ClearMessageBoxes();
        EXPECT_EQ(row.opened, OpenWorkbookFile(folder.Path(row.file).c_str(), RECENT_FILE_KEEP));
        ASSERT_EQ((size_t)row.calls, OpenMacroCalls.size());
        if (!row.calls) continue;
        EXPECT_EQ(L"=Macros!$A$1", OpenMacroCalls[0].reference);
        EXPECT_EQ(row.file, OpenMacroCalls[0].caller) << "the file's name is the caller";
        EXPECT_EQ(row.file, OpenMacroCalls[0].current) << "the opened workbook is current";
        EXPECT_EQ(0, OpenMacroCalls[0].sheet);
        EXPECT_EQ(1, OpenMacroCalls[0].openedFromFile);
    }
}

}  // namespace
