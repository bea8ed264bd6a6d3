// Message-box recording and the model reset shared by every test executable.
#include "test_support.h"

#include <string.h>

static std::vector<RecordedMessageBox> Boxes;
static std::vector<int> Answers;

// Answers a box without showing it; a cap keeps a program loop that shows a
// box after each answer from running for ever.
static int RecordMessageBox(const WCHAR* text, const WCHAR* caption, UINT type)
{
    (void)caption;
    Boxes.push_back({text ? text : L"", type});
    if (Boxes.size() > 10000) {
        ADD_FAILURE() << "more than 10000 message boxes";
        return IDCANCEL;
    }
    if (!Answers.empty()) {
        int answer = Answers.front();
        Answers.erase(Answers.begin());
        return answer;
    }
    UINT buttons = type & MB_TYPEMASK;
    return (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) ? IDYES : IDOK;
}

const std::vector<RecordedMessageBox>& RecordedMessageBoxes()
{
    return Boxes;
}

void ClearMessageBoxes()
{
    Boxes.clear();
    Answers.clear();
}

void QueueMessageBoxAnswers(std::vector<int> answers)
{
    Answers = std::move(answers);
}

int CountMessageBoxes(const wchar_t* text)
{
    int n = 0;
    for (const auto& box : Boxes) n += box.text == text;
    return n;
}

void ResetModelState()
{
    SetAllocationFailure(0);
    while (OpenWorkbooks.count > 0) {
        OpenWorkbooks.current = OpenWorkbooks.count - 1;
        FreeWorkbook();
        OpenWorkbooks.count--;
    }
    FreeAndNull(&OpenWorkbooks.books);
    OpenWorkbooks.current = 0;
    OpenWorkbooks.lastDefaultName = 0;
    for (int i = 0; i < UndoStack.count; i++) FreeUndoRecord(&UndoStack.records[i]);
    UndoStack.count = 0;
    InternalClipboard.present = 0;
    InternalClipboard.workbook = -1;
    MacroStack.depth = 0;
    MessageBoxHook = RecordMessageBox;
}

void ModelTest::SetUp()
{
    ResetModelState();
    ClearMessageBoxes();
}

void ModelTest::TearDown()
{
    ResetModelState();
}
