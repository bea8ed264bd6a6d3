// A macro talking to the user: ALERT's boxes and answers, INPUT's dialog and
// the conversion of its answer, MESSAGE in the status bar, the silence of
// both dialogs under a worksheet formula, and texts cut at whole characters.
#include "macros/macro_routines.h"
#include "resources/resource_ids.h"
#include "tests/common/dialog_support.h"
#include "tests/macros/macro_test_support.h"

#include <commctrl.h>

namespace {

// What the scripted input dialog was shown and how it is answered.
struct InputScript {
    const wchar_t* answer;      // typed into the edit control; NULL types nothing
    int button;                 // IDOK or IDCANCEL
    int runs;
    std::wstring title, prompt, shownDefault, okText, cancelText;
};
InputScript Script;

// Opens the real template with INPUT's procedure, reads what it shows, types
// the answer and presses the button, as a user at the modal dialog would.
INT_PTR AnswerInputDialog(int templateId, DLGPROC procedure, LPARAM parameter)
{
    Script.runs++;
    ModelessDialog dialog(templateId, procedure, parameter);
    if (!dialog.Handle()) return -1;
    WCHAR title[256] = L"";
    GetWindowTextW(dialog.Handle(), title, 256);
    Script.title = title;
    Script.prompt = dialog.Text(IDC_MACRO_INPUT_PROMPT);
    Script.shownDefault = dialog.Text(IDC_MACRO_INPUT_ANSWER);
    Script.okText = dialog.Text(IDOK);
    Script.cancelText = dialog.Text(IDCANCEL);
    if (Script.answer) dialog.SetText(IDC_MACRO_INPUT_ANSWER, Script.answer);
    dialog.Press(Script.button);
    return Script.button;
}

class MacroDialogsTest : public MacroTest {
protected:
    void SetUp() override
    {
        MacroTest::SetUp();
        Script = {};
        Script.button = IDOK;
        if (RunMacroInputDialog != AnswerInputDialog) savedRunner = RunMacroInputDialog;
        RunMacroInputDialog = AnswerInputDialog;
    }
    void TearDown() override
    {
        RunMacroInputDialog = savedRunner;
        MacroTest::TearDown();
    }
    MacroInputRunner savedRunner = RunMacroInputDialog;
};

TEST_F(MacroDialogsTest, AlertShowsItsBoxAndGivesTheAnswer)
{
    static const struct {
        const wchar_t* line;
        int answer;
        const wchar_t* text;
        UINT style;
        const wchar_t* expected;
    } cases[] = {
        {L"=RETURN(ALERT(\"Saved\"))", IDOK, L"Saved", MB_ICONINFORMATION, L"TRUE"},
        {L"=RETURN(ALERT(\"Go on?\",1))", IDOK, L"Go on?", MB_ICONQUESTION | MB_OKCANCEL, L"TRUE"},
        {L"=RETURN(ALERT(\"Go on?\",1))", IDCANCEL, L"Go on?", MB_ICONQUESTION | MB_OKCANCEL, L"FALSE"},
        {L"=RETURN(ALERT(\"Note\",2))", IDCANCEL, L"Note", MB_ICONINFORMATION, L"FALSE"},
        {L"=RETURN(ALERT(\"Note\",2))", IDOK, L"Note", MB_ICONINFORMATION, L"TRUE"},
        {L"=RETURN(ALERT(\"Note\",2.9))", IDOK, L"Note", MB_ICONINFORMATION, L"TRUE"},
        {L"=RETURN(ALERT(\"Careful\",3))", IDOK, L"Careful", MB_ICONWARNING, L"TRUE"},
        {L"=RETURN(ALERT(\"Careful\",0))", IDOK, L"Careful", MB_ICONWARNING, L"TRUE"},
        {L"=RETURN(ALERT(\"정말 지울까요?\",1))", IDOK, L"정말 지울까요?", MB_ICONQUESTION | MB_OKCANCEL, L"TRUE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line << " answered " << c.answer);
        ResetModelState();
        SetUp();
        Macro(L"A1", {c.line});
        QueueMessageBoxAnswers({c.answer});
        EXPECT_EQ(c.expected, Run(L"Macro1!A1"));
        ASSERT_EQ(1u, RecordedMessageBoxes().size());
        EXPECT_EQ(c.style, RecordedMessageBoxes()[0].type);
        EXPECT_EQ(L"Cellvane", RecordedMessageBoxes()[0].caption);
        EXPECT_EQ(c.text, RecordedMessageBoxes()[0].text);
    }
}

TEST_F(MacroDialogsTest, AWorksheetFormulaNeverOpensADialog)
{
    // Ask is a custom function that runs ALERT itself; Deep calls a macro that does.
    AddName(L"Ask", L"=Macro1!$A$1");
    Macro(L"A1", {L"=ALERT(\"from a cell\")", L"=INPUT(\"from a cell\")", L"=RETURN(A1=TRUE)"});
    AddName(L"Deep", L"=Macro1!$C$1");
    Macro(L"C1", {L"=RETURN(Ask())"});
    EXPECT_EQ(L"FALSE", Compute(L"=Ask()", L"D1"));
    EXPECT_EQ(L"FALSE", Compute(L"=Deep()", L"D2"));
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
    EXPECT_EQ(0, Script.runs);
    EXPECT_EQ(L"FALSE", ValueAt(MACRO1, L"A2"));
    // The same macro started by its shortcut (caller #REF!) asks.
    EXPECT_EQ(L"TRUE", Run(L"Macro1!A1"));
    EXPECT_EQ(1u, RecordedMessageBoxes().size());
    EXPECT_EQ(1, Script.runs);
}

TEST_F(MacroDialogsTest, InputConvertsTheAnswerByItsType)
{
    static const struct {
        const wchar_t* line;
        const wchar_t* answer;
        int button;
        const wchar_t* expected;
    } cases[] = {
        {L"=RETURN(INPUT(\"Count?\",1))", L"12", IDOK, L"12"},
        {L"=RETURN(INPUT(\"Count?\",1))", L"abc", IDOK, L"#VALUE!"},
        {L"=RETURN(INPUT(\"Count?\",3))", L"12", IDOK, L"12"},           // the number bit wins
        {L"=RETURN(INPUT(\"Sure?\",4))", L"TRUE", IDOK, L"TRUE"},
        {L"=RETURN(INPUT(\"Name?\",2))", L"abc", IDOK, L"'abc'"},
        {L"=RETURN(INPUT(\"Name?\",2))", L"12", IDOK, L"'12'"},          // a text stays a text
        {L"=RETURN(INPUT(\"Name?\"))", L"abc", IDOK, L"'abc'"},
        {L"=RETURN(INPUT(\"Name?\"))", NULL, IDOK, L"''"},                // nothing typed
        {L"=RETURN(INPUT(\"Name?\",0))", L"7", IDOK, L"'7'"},
        {L"=RETURN(INPUT(\"Count?\",1))", L"12", IDCANCEL, L"FALSE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line << " answered " << (c.answer ? c.answer : L"(nothing)"));
        ResetModelState();
        SetUp();
        Macro(L"A1", {c.line});
        Script.answer = c.answer;
        Script.button = c.button;
        EXPECT_EQ(c.expected, Run(L"Macro1!A1"));
        EXPECT_EQ(1, Script.runs);
    }
}

TEST_F(MacroDialogsTest, InputShowsItsTextsTitleAndDefault)
{
    static const struct {
        const wchar_t* line;
        const wchar_t* title;
        const wchar_t* prompt;
        const wchar_t* shownDefault;
    } cases[] = {
        {L"=INPUT(\"Your name?\")", L"입력", L"Your name?", L""},
        {L"=INPUT(\"Your name?\",2,\"Guest book\",\"Kim\")", L"Guest book", L"Your name?", L"Kim"},
        {L"=INPUT(\"Rate?\",1,,5)", L"입력", L"Rate?", L"5"},             // a number default as its text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line);
        ResetModelState();
        SetUp();
        Macro(L"A1", {c.line});
        Script.button = IDCANCEL;
        Run(L"Macro1!A1");
        EXPECT_EQ(c.title, Script.title);
        EXPECT_EQ(c.prompt, Script.prompt);
        EXPECT_EQ(c.shownDefault, Script.shownDefault);
        EXPECT_EQ(L"확인", Script.okText);
        EXPECT_EQ(L"취소", Script.cancelText);
    }
}

TEST_F(MacroDialogsTest, LongTextsAreCutAtWholeCharacters)
{
    ASSERT_EQ(949u, GetACP());
    // 가 takes two bytes in the ANSI code page, a one, and the character of a
    // surrogate pair (which has no ANSI form) two; 255 bytes are kept.
    std::wstring wide(200, L'가');
    static const struct {
        std::wstring text;
        int kept;
    } cases[] = {
        {wide, 127},
        {L"a" + wide, 128},
        {L"ab" + wide, 128},
        {std::wstring(300, L'a'), 255},
        {std::wstring(254, L'a') + L"가", 254},
        {std::wstring(254, L'a') + L"\xD83D\xDE00", 254},
        {std::wstring(253, L'a') + L"\xD83D\xDE00", 255},
        {L"short", 5},
        {L"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.text.size());
        WCHAR out[MACRO_TEXT_BYTES];
        EXPECT_EQ(c.kept, CutMacroText(c.text.c_str(), out));
        EXPECT_EQ(c.text.substr(0, (size_t)c.kept), std::wstring(out));
    }
    WCHAR out[MACRO_TEXT_BYTES];
    EXPECT_EQ(0, CutMacroText(NULL, out));
    // Through ALERT and INPUT's prompt.
    Macro(L"A1", {L"=ALERT(\"a\"&REPT(\"가\",200))", L"=INPUT(\"ab\"&REPT(\"가\",200))"});
    Script.button = IDCANCEL;
    Run(L"Macro1!A1");
    ASSERT_EQ(1u, RecordedMessageBoxes().size());
    EXPECT_EQ(L"a" + std::wstring(127, L'가'), RecordedMessageBoxes()[0].text);
    EXPECT_EQ(L"ab" + std::wstring(126, L'가'), Script.prompt);
}

// A main window with a status bar of two parts, as the program's frame has.
class StatusBarWindow {
public:
    StatusBarWindow()
    {
        InitCommonControls();
        saved = MainChildWindows.main;
        main = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 200, NULL, NULL, NULL, NULL);
        bar = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD, 0, 0, 0, 0, main, (HMENU)(INT_PTR)MAIN_STATUS_BAR_ID,
                              NULL, NULL);
        int edges[] = {100, -1};
        SendMessageW(bar, SB_SETPARTS, 2, (LPARAM)edges);
        MainChildWindows.main = main;
    }
    ~StatusBarWindow()
    {
        MainChildWindows.main = saved;
        DestroyWindow(main);
    }
    std::wstring Part(int part) const
    {
        WCHAR text[512] = L"";
        if (LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, (WPARAM)part, 0)) < 512) {
            SendMessageW(bar, SB_GETTEXTW, (WPARAM)part, (LPARAM)text);
        }
        return text;
    }
    HWND bar = NULL;

private:
    HWND main = NULL;
    HWND saved = NULL;
};

TEST_F(MacroDialogsTest, MessageWritesTheSecondPartOfTheStatusBar)
{
    static const struct {
        const wchar_t* line;
        std::wstring shown;
    } cases[] = {
        {L"=RETURN(MESSAGE(TRUE,\"Sorting...\"))", L"Sorting..."},
        {L"=RETURN(MESSAGE(TRUE,\"정렬 중\"))", L"정렬 중"},
        {L"=RETURN(MESSAGE(FALSE,\"Sorting...\"))", L""},
        {L"=RETURN(MESSAGE(TRUE))", L""},
        {L"=RETURN(MESSAGE(TRUE,\"a\"&REPT(\"가\",200)))", L"a" + std::wstring(127, L'가')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line);
        ResetModelState();
        SetUp();
        StatusBarWindow window;
        ASSERT_NE((HWND)NULL, window.bar);
        SendMessageW(window.bar, SB_SETTEXTW, 1, (LPARAM)L"before");
        SendMessageW(window.bar, SB_SETTEXTW, 0, (LPARAM)L"Ready");
        Macro(L"A1", {c.line});
        EXPECT_EQ(L"TRUE", Run(L"Macro1!A1"));
        EXPECT_EQ(c.shown, window.Part(1));
        EXPECT_EQ(L"Ready", window.Part(0));
    }
    // Without a main window MESSAGE still gives TRUE.
    Macro(L"A1", {L"=RETURN(MESSAGE(TRUE,\"x\"))"});
    EXPECT_EQ(L"TRUE", Run(L"Macro1!A1"));
}

}  // namespace
