// Message-box recording and the model reset shared by every test executable.
#include "tests/common/test_support.h"

#include <stdio.h>
#include <string.h>

// Stands in for the user, the regional settings and the clock, so that model tests run unattended
// with known input. ResetModelState installs RecordMessageBox as the hook; it logs to Boxes and
// takes replies from Answers, which the test fills beforehand. The fixtures reset the model around
// each test.
static std::vector<RecordedMessageBox> Boxes;
static std::vector<int> Answers;

// Answers a box without showing it; a cap keeps a program loop that shows a
// box after each answer from running for ever.
int RecordMessageBox(const WCHAR* text, const WCHAR* caption, UINT type)
{
    Boxes.push_back({text ? text : L"", type, caption ? caption : L""});
    // The box is recorded before this check, so from the 10001st on each box fails the test and
    // gets IDCANCEL, ahead of queued answers.
    if (Boxes.size() > 10000) {
        ADD_FAILURE() << "more than 10000 message boxes";
        return IDCANCEL;
    }
    if (!Answers.empty()) {
        int answer = Answers.front();
        Answers.erase(Answers.begin());
        return answer;
    }
    // The mask drops icon and default-button bits: MB_YESNO | MB_ICONQUESTION compares as MB_YESNO
    // and gets IDYES.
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
    // Replaces answers still waiting instead of adding to them.
    Answers = std::move(answers);
}

int CountMessageBoxes(const wchar_t* text)
{
    int n = 0;
    for (const auto& box : Boxes) n += box.text == text;
    return n;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    // Binary mode keeps CR LF pairs and 0x1A bytes as they are in the file.
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return bytes;
    uint8_t buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(file);
    return bytes;
}

void ResetModelState()
{
    // Disarmed first, so that no failure armed by a test is still pending during the cleanup.
    SetAllocationFailure(0);
    while (OpenWorkbooks.count > 0) {
        // FreeWorkbook takes no argument, so the workbook is made current first; with three open,
        // current goes 2, 1, 0.
        OpenWorkbooks.current = OpenWorkbooks.count - 1;
        FreeWorkbook();
        OpenWorkbooks.count--;
    }
    FreeAndNull(&OpenWorkbooks.books);
    OpenWorkbooks.current = 0;
    OpenWorkbooks.lastDefaultName = 0;
    for (int i = 0; i < UndoStack.count; i++) FreeUndoRecord(&UndoStack.records[i]);
    UndoStack.count = 0;
    if (InternalClipboard.present) FreeCellBlock(&InternalClipboard.block);
    InternalClipboard.present = 0;
    InternalClipboard.workbook = -1;
    MacroStack.depth = 0;
    WorkbookHold = {};
    MessageBoxHook = RecordMessageBox;
    InvalidationHook = NULL;
    EditMode = EDIT_NONE;
    ScrollRangeStale = {};
    ResetLocaleSettings();
    ResetLinkedRecords();
}

static void ReadRealClock(SYSTEMTIME* now)
{
    GetLocalTime(now);
}

void ResetLocaleSettings()
{
    ReadLocaleSettings();
    LocalClockHook = ReadRealClock;
}

// Row i goes to dayNames[i] and abbrevDayNames[i], so index 0 is Monday.
static const wchar_t* const EnglishDays[7][2] = {
    {L"Monday", L"Mon"}, {L"Tuesday", L"Tue"}, {L"Wednesday", L"Wed"}, {L"Thursday", L"Thu"},
    {L"Friday", L"Fri"}, {L"Saturday", L"Sat"}, {L"Sunday", L"Sun"},
};
static const wchar_t* const EnglishMonths[12][2] = {
    {L"January", L"Jan"}, {L"February", L"Feb"}, {L"March", L"Mar"}, {L"April", L"Apr"},
    {L"May", L"May"}, {L"June", L"Jun"}, {L"July", L"Jul"}, {L"August", L"Aug"},
    {L"September", L"Sep"}, {L"October", L"Oct"}, {L"November", L"Nov"}, {L"December", L"Dec"},
};

static void CopyField(WCHAR* field, int capacity, const wchar_t* value)
{
    // wcsncpy writes no terminator when the value fills the room, hence the next line: with
    // capacity 4, "Monday" becomes "Mon".
    wcsncpy(field, value, capacity - 1);
    field[capacity - 1] = 0;
}
// Takes the field's name, not a pointer, so that sizeof gives the capacity of the whole array.
#define COPY_FIELD(field, value) CopyField(LocaleSettings.field, (int)(sizeof LocaleSettings.field / sizeof(WCHAR)), value)

void SetTestLocale(TestLocale locale)
{
    memset(&LocaleSettings, 0, sizeof LocaleSettings);
    COPY_FIELD(dateOrder, L"0");
    COPY_FIELD(dateSeparator, L"/");
    COPY_FIELD(timeSeparator, L":");
    COPY_FIELD(decimalSeparator, locale == TEST_LOCALE_COMMA ? L"," : L".");
    COPY_FIELD(thousandsSeparator, locale == TEST_LOCALE_COMMA ? L"." : L",");
    COPY_FIELD(currencySymbol, L"$");
    COPY_FIELD(currencyDigits, L"2");
    COPY_FIELD(listSeparator, locale == TEST_LOCALE_COMMA ? L";" : L",");
    for (int i = 0; i < 7; i++) {
        COPY_FIELD(dayNames[i], EnglishDays[i][0]);
        COPY_FIELD(abbrevDayNames[i], EnglishDays[i][1]);
    }
    for (int i = 0; i < 12; i++) {
        COPY_FIELD(monthNames[i], EnglishMonths[i][0]);
        COPY_FIELD(abbrevMonthNames[i], EnglishMonths[i][1]);
    }
    COPY_FIELD(am, L"AM");
    COPY_FIELD(pm, L"PM");
    COPY_FIELD(shortDatePicture, L"M/d/yyyy");
    COPY_FIELD(leadingZeroHours, L"0");
    COPY_FIELD(negativeCurrencyMode, L"0");
    // Comes last because the derived settings must reflect the raw fields written above.
    DeriveLocaleSettings();
}

void SetLocaleValue(WCHAR* field, int capacity, const wchar_t* value)
{
    CopyField(field, capacity, value);
    DeriveLocaleSettings();
}

std::wstring Localised(const wchar_t* text)
{
    std::wstring out = text;
    // One pass changes each character at most once, so swapped separators don't undo each other:
    // under TEST_LOCALE_COMMA "1,234.5|2" becomes "1.234,5;2".
    for (wchar_t& c : out) {
        if (c == L'.') c = LocaleSettings.decimalSeparator[0];
        else if (c == L',') c = LocaleSettings.thousandsSeparator[0];
        else if (c == L'|') c = LocaleSettings.listSeparator[0];
    }
    return out;
}

static SYSTEMTIME TestClock;

static void ReadTestClock(SYSTEMTIME* now)
{
    *now = TestClock;
}

void SetTestClock(int year, int month, int day)
{
    memset(&TestClock, 0, sizeof TestClock);
    TestClock.wYear = (WORD)year;
    TestClock.wMonth = (WORD)month;
    TestClock.wDay = (WORD)day;
    // The clock stands still at noon; every read returns the same time until the next
    // SetTestClock.
    TestClock.wHour = 12;
    LocalClockHook = ReadTestClock;
}

void LocaleTest::SetUp()
{
    // Must run first: its reset restores the system's locale and the real clock, which would
    // overwrite the two settings below.
    ModelTest::SetUp();
    SetTestLocale(GetParam());
    SetTestClock(2024, 6, 15);
}

std::string TestLocaleName(const ::testing::TestParamInfo<TestLocale>& info)
{
    return info.param == TEST_LOCALE_COMMA ? "DecimalComma" : "DecimalPoint";
}

void ModelTest::SetUp()
{
    ResetModelState();
    // ResetModelState leaves Boxes and Answers alone; without this, answers unused by one test
    // would reach the next test's boxes.
    ClearMessageBoxes();
}

void ModelTest::TearDown()
{
    ResetModelState();
}
