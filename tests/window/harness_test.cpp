// The GUI harness itself: scripted dialogs are answered with their buttons,
// an unexpected message box fails the test and is closed instead of blocking
// it, and the watchdog ends a modal menu loop that nothing answers.
#include "tests/window/gui_test_support.h"
#include "resources/resource_ids.h"

#include <gtest/gtest-spi.h>

namespace {

// Each test makes a modal call on its own thread and checks what came back once the harness ended
// it. Tests of good behaviour queue their answers with ExpectDialogs first, then compare the
// returned button ids and the recorded texts. Tests of bad behaviour put the blocking call in a
// small static function and wrap it in EXPECT_NONFATAL_FAILURE, which turns the harness's own
// failure report into the expected result.
class HarnessTest : public GuiTest {};

TEST_F(HarnessTest, ScriptedBoxesAreAnsweredWithTheirButtons)
{
    // An answer matches on part of the text, so "Cellvane" accepts the box that says "Cellvane?".
    ExpectDialogs({{L"메모리 부족", IDOK}, {L"Cellvane", IDNO}});
    EXPECT_EQ(ShowMessage(IDS_OUT_OF_MEMORY, MB_OKCANCEL), IDOK);
    EXPECT_EQ(MessageBoxW(MainChildWindows.main, L"Cellvane?", NULL, MB_YESNOCANCEL), IDNO);
    ASSERT_EQ(AnsweredDialogs().size(), 2u);
    EXPECT_EQ(AnsweredDialogs()[0], L"메모리 부족");
}

// A command's id becomes the dialog's result, so RunCaptionDialog returns the scripted button id
// although the template has no buttons.
static INT_PTR CALLBACK EndOnCommandDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// A modal dialog from an in-memory template with the caption and no controls.
static INT_PTR RunCaptionDialog(const wchar_t* caption)
{
    // The arrays must follow the header in this order. Zero words for menu and windowClass mean no
    // menu and the standard dialog class, and a zero item count means no controls follow.
    struct {
        DLGTEMPLATE header;
        WORD menu, windowClass;
        WCHAR title[32];
    } dialog = {};
    dialog.header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    dialog.header.cx = 120;
    dialog.header.cy = 60;
    lstrcpynW(dialog.title, caption, 32);
    return DialogBoxIndirectParamW(GetModuleHandleW(NULL), &dialog.header, MainChildWindows.main,
                                   EndOnCommandDlgProc, 0);
}

TEST_F(HarnessTest, ScriptedDialogsAreEndedWithTheirButtons)
{
    ExpectDialogs({{L"Sort", IDOK}, {L"Go To", IDCANCEL}});
    EXPECT_EQ(RunCaptionDialog(L"Sort"), IDOK);
    EXPECT_EQ(RunCaptionDialog(L"Go To"), IDCANCEL);
    ASSERT_EQ(AnsweredDialogs().size(), 2u);
    EXPECT_EQ(AnsweredDialogs()[1], L"Go To");
}

static void ShowUnexpectedBox()
{
    MessageBoxW(MainChildWindows.main, L"nobody expects this box", NULL, MB_OK);
}

TEST_F(HarnessTest, UnexpectedBoxFailsTheTestInsteadOfBlocking)
{
    EXPECT_NONFATAL_FAILURE(ShowUnexpectedBox(), "unexpected dialog: nobody expects this box");
    // The box nobody expected is still recorded among the answered ones.
    EXPECT_EQ(AnsweredDialogs().size(), 1u);
}

static void ShowBoxesForEver()
{
    while (MessageBoxW(MainChildWindows.main, L"again", NULL, MB_RETRYCANCEL) != IDCANCEL) {
    }
}

TEST_F(HarnessTest, BoxesBeyondTheCapFailTheTest)
{
    SetDialogAnswerCap(3);
    // Three retries use up both the script and the cap of 3, so the fourth box is the one that
    // fails. It must come back as IDCANCEL, or the loop in ShowBoxesForEver would not end.
    std::vector<DialogAnswer> retries(3, DialogAnswer{L"again", IDRETRY});
    ExpectDialogs(retries);
    EXPECT_NONFATAL_FAILURE(ShowBoxesForEver(), "more than 3 dialogs");
}

static void TrackMenuNobodyAnswers()
{
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, L"item");
    // The delay has to be set first, because TrackPopupMenu does not return until its menu loop
    // ends.
    SetWatchdogDelay(300);
    TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, MainChildWindows.main, NULL);
    DestroyMenu(menu);
}

TEST_F(HarnessTest, WatchdogEndsAModalMenuLoop)
{
    EXPECT_NONFATAL_FAILURE(TrackMenuNobodyAnswers(), "watchdog");
}

}  // namespace
