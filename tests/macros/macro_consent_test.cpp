// Consent before a file's code runs: a workbook file with an open macro, a
// custom function, a library call and a control macro, written by the
// program itself, runs none of them until the user agrees at load, and all
// of them after; a text file's library call loads nothing.
#include "commands/commands.h"
#include "files/files.h"
#include "objects/controls.h"
#include "resources/resource_ids.h"
#include "tests/common/file_support.h"
#include "tests/macros/macro_test_support.h"

namespace {

// The text of a string-table entry of the program.
static std::wstring StringText(UINT id)
{
    WCHAR text[1024];
    int length = LoadStringW(GetModuleHandleW(NULL), id, text, 1024);
    return std::wstring(text, length > 0 ? length : 0);
}

class MacroConsentTest : public MacroTest {
protected:
    TemporaryFolder folder;

    // Saves a workbook whose code shows what ran: the open macro writes
    // Sheet1!D1, the button's macro Sheet1!D3, the custom function of A1
    // doubles 21, and A2 calls a library.
    void SaveBookWithCode(const wchar_t* file)
    {
        Macro(L"A1", {L"=SET.VALUE(Sheet1!D1,\"opened\")"});
        Macro(L"B1", {L"=ARGUMENT(\"n\",1)", L"=RETURN(n*2)"});
        Macro(L"C1", {L"=SET.VALUE(Sheet1!D3,\"pressed\")"});
        AddName(L"Auto_Open", L"=Macro1!$A$1");
        AddName(L"Double", L"=Macro1!$B$1");
        AddName(L"Pressed", L"=Macro1!$C$1");
        Put(SHEET1, L"A1", L"=Double(21)");
        Put(SHEET1, L"A2", L"=CALL(\"call_test_library.dll\",\"AddDoubles\",\"BBB\",20,22)");
        int button = AppendAnchoredObject(SHEET1, OT_BUTTON, 0, {5, 0, 5, 0}, {7, 0, 7, 0});
        ASSERT_LE(0, button);
        ASSERT_EQ(1, DupString(&SheetGrid(SHEET1)->objects[button].macro, L"Pressed"));
        CurrentWorkbook()->activeSheet = SHEET1;
        ASSERT_EQ(SAVE_WRITTEN, SaveWorkbookToPath(folder.Path(file).c_str(), SAVE_FROM_SAVE_AS));
        RemoveOpenWorkbook(OpenWorkbooks.current);
    }

    // Presses the first sheet's button as a click would.
    static void PressButton()
    {
        Workbook* book = CurrentWorkbook();
        book->activeSheet = 0;
        for (int i = 0; i < book->sheets[0]->grid.objectCount; i++) {
            if (book->sheets[0]->grid.objects[i].type == OT_BUTTON) {
                EXPECT_EQ(1, RunControlMacro(i));
            }
        }
    }
};

TEST_F(MacroConsentTest, AFilesCodeRunsOnlyOnceTheUserAgrees)
{
    SaveBookWithCode(L"Code.xls");
    static const struct {
        const wchar_t* label;
        int answer;         // the setting
        int reply;          // the answer to the question, when asked
        int asked;
        const wchar_t* doubled;
        const wchar_t* library;
        const wchar_t* opened;
        const wchar_t* pressed;
    } cases[] = {
        {L"asked and refused", MACRO_CONSENT_ASK, IDNO, 1, L"#NAME?", L"#N/A", L"empty", L"empty"},
        {L"asked and agreed", MACRO_CONSENT_ASK, IDYES, 1, L"42", L"42", L"'opened'", L"'pressed'"},
        {L"refused by the setting", MACRO_CONSENT_REFUSE, IDYES, 0, L"#NAME?", L"#N/A", L"empty", L"empty"},
        {L"enabled by the setting", MACRO_CONSENT_ENABLE, IDNO, 0, L"42", L"42", L"'opened'", L"'pressed'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        MacroConsent.answer = c.answer;
        bool loadedBefore = GetModuleHandleW(L"call_test_library.dll") != NULL;
        ClearMessageBoxes();
        QueueMessageBoxAnswers({c.reply});
        ASSERT_EQ(1, OpenWorkbookFile(folder.Path(L"Code.xls").c_str(), RECENT_FILE_KEEP));
        ASSERT_EQ((size_t)c.asked, RecordedMessageBoxes().size());
        if (c.asked) {
            EXPECT_EQ(StringText(IDS_MACRO_CONSENT_QUESTION), RecordedMessageBoxes()[0].text);
            EXPECT_EQ((UINT)(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2), RecordedMessageBoxes()[0].type);
        }
        PressButton();
        // The values the file brought are computed again, as F9 does.
        RecalculateWorkbook();
        EXPECT_EQ(c.doubled, ValueAt(SHEET1, L"A1"));
        EXPECT_EQ(c.library, ValueAt(SHEET1, L"A2"));
        EXPECT_EQ(c.opened, ValueAt(SHEET1, L"D1"));
        EXPECT_EQ(c.pressed, ValueAt(SHEET1, L"D3"));
        // A refused call loads nothing (a library once loaded stays).
        if (wcscmp(c.library, L"#N/A") == 0) {
            EXPECT_EQ(loadedBefore, GetModuleHandleW(L"call_test_library.dll") != NULL);
        }
        RemoveOpenWorkbook(OpenWorkbooks.current);
    }
}

TEST_F(MacroConsentTest, AWorkbookWithoutCodeAsksNothingAndOneMadeHereRunsItsCode)
{
    ASSERT_EQ(1, CreateWorkbook(NULL));
    Put(SHEET1, L"A1", L"=1+1");
    ASSERT_EQ(SAVE_WRITTEN, SaveWorkbookToPath(folder.Path(L"Plain.xls").c_str(), SAVE_FROM_SAVE_AS));
    RemoveOpenWorkbook(OpenWorkbooks.current);
    AddName(L"Double", L"=Macro1!$B$1");
    Macro(L"B1", {L"=ARGUMENT(\"n\",1)", L"=RETURN(n*2)"});
    EXPECT_EQ(L"8", Compute(L"=Double(4)", L"B2"));
    ClearMessageBoxes();
    ASSERT_EQ(1, OpenWorkbookFile(folder.Path(L"Plain.xls").c_str(), RECENT_FILE_KEEP));
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
}

TEST_F(MacroConsentTest, ATextFilesLibraryCallLoadsNothing)
{
    ASSERT_EQ(NULL, GetModuleHandleW(L"winmm.dll"));
    static const struct {
        const wchar_t* file;
        const char* text;
        int asked;
        const wchar_t* shown;
    } cases[] = {
        {L"Call.csv", "\"=CALL(\"\"winmm\"\",\"\"timeGetTime\"\",\"\"J\"\")\"\r\n", 1, L"#N/A"},
        {L"Register.txt", "\"=REGISTER(\"\"winmm\"\",\"\"timeGetTime\"\",\"\"J\"\")\"\r\n", 1,
         L"'=REGISTER(\"winmm\",\"timeGetTime\",\"J\")'"},
        {L"Plain.csv", "=RECALL(1)\r\n", 0, L"'=RECALL(1)'"},  // no call of a library
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(WriteBytesOfFile(folder.Path(c.file), c.text));
        ClearMessageBoxes();
        QueueMessageBoxAnswers({IDNO});
        ASSERT_EQ(1, OpenWorkbookFile(folder.Path(c.file).c_str(), RECENT_FILE_KEEP))
            << (RecordedMessageBoxes().empty() ? std::string("no box")
                                               : std::string(RecordedMessageBoxes()[0].text.begin(),
                                                             RecordedMessageBoxes()[0].text.end()));
        EXPECT_EQ((size_t)c.asked, RecordedMessageBoxes().size());
        EXPECT_EQ(c.shown, ValueAt(0, L"A1"));
        EXPECT_EQ(NULL, GetModuleHandleW(L"winmm.dll"));
        RemoveOpenWorkbook(OpenWorkbooks.current);
    }
}

}  // namespace
