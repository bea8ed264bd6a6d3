// The view commands on the model: the password verifier against the values
// another program wrote, protecting and unprotecting with and without a
// password, frozen panes, the zoom entry and its engine, the view and
// workbook switches with their undo, and the fills that keys reach refusing a
// protected sheet.
#include "commands/commands.h"
#include "resources/resource_ids.h"
#include "tests/workbook/block_test_support.h"
#include "workbook/workbooks.h"

#include <functional>
#include <string>

namespace {

// Tests set up panes, selection and flags directly in the model, run a command or its engine, and
// read the grid and the newest undo record back.
class ViewCommandsTest : public BlockTest {
protected:
    void TearDown() override
    {
        FreeUndoStack();
        BlockTest::TearDown();
    }

    // Gives the user-visible name of the newest record, or "(none)" when the stack is empty, so a
    // missing record shows as a plain text difference.
    static std::wstring TopUndoName()
    {
        return UndoStack.count ? GetUndoTypeName(UndoStack.records[UndoStack.count - 1].type) : L"(none)";
    }

    static void Activate(const wchar_t* cell, const wchar_t* topLeft)
    {
        CellRange at = R(cell), top = R(topLeft);
        Grid()->selection = at;
        Grid()->activeCell = {at.firstRow, at.firstColumn};
        Grid()->scrollOrigin = {top.firstRow, top.firstColumn};
    }

    // "frozen r,c split r,c top r,c" of the active sheet, 1-based, with "F" while frozen.
    static std::wstring Panes()
    {
        const GridBody* g = Grid();
        // The model counts from 0; adding 1 gives the numbers seen on the sheet, row first. C4
        // prints as "4,3".
        auto pair = [](CellAddress a) { return std::to_wstring(a.row + 1) + L"," + std::to_wstring(a.column + 1); };
        return std::wstring((g->viewFlags & SVF_FROZEN) ? L"F " : L"- ") + L"frozen " + pair(g->frozen) + L" split " +
               pair(g->split) + L" top " + pair(g->scrollOrigin);
    }
};

// Each sheet of the file is protected with the password its A1 holds; the
// PASSWORD record beside it is the verifier the other program computed.
TEST_F(ViewCommandsTest, TheVerifierOfEachPasswordIsTheOneAnotherProgramWrote)
{
    ASSERT_EQ(1, OpenWorkbookFile(CELLVANE_TEST_DATA L"/protected_sheets.xls", RECENT_FILE_KEEP));
    Workbook* book = CurrentWorkbook();
    ASSERT_EQ(6, book->sheetCount);
    for (int sheet = 0; sheet < book->sheetCount; sheet++) {
        // The pointer leads into the cell's own text and is valid only while the workbook keeps
        // that cell.
        const WCHAR* password = CellAt(sheet, L"A1") ? CellAt(sheet, L"A1")->inputText : NULL;
        ASSERT_NE(nullptr, password);
        SCOPED_TRACE(std::string(password, password + wcslen(password)));
        const GridBody* grid = SheetGrid(sheet);
        EXPECT_NE(0u, grid->viewFlags & SVF_PROTECTED);
        // Checked before the comparison because 0 is what a sheet without a password holds.
        EXPECT_NE(0, grid->password);
        EXPECT_EQ(grid->password, HashProtectionPassword(password));
    }
}

TEST_F(ViewCommandsTest, AHangulPasswordIsHashedAsItsSystemCodePageBytes)
{
    // The expected bytes hold only where the system code page is 949, because the password is
    // converted with the system's code page before hashing.
    if (GetACP() != 949) GTEST_SKIP() << "the Korean code page is not the system's";
    struct Case {
        const wchar_t* password;
        std::vector<unsigned char> bytes;  // the password in code page 949
    };
    // Each Hangul syllable takes two bytes and an ASCII character one, so the last password has
    // three characters but five bytes. Hashing the UTF-16 units instead would give other input.
    static const Case cases[] = {
        {L"암호", {0xBE, 0xCF, 0xC8, 0xA3}},
        {L"비밀번호", {0xBA, 0xF1, 0xB9, 0xD0, 0xB9, 0xF8, 0xC8, 0xA3}},
        {L"한글1", {0xC7, 0xD1, 0xB1, 0xDB, 0x31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        EXPECT_EQ(HashPasswordBytes(c.bytes.data(), (int)c.bytes.size()), HashProtectionPassword(c.password));
    }
    // The fold over bytes is the same one the ASCII verifiers above come from.
    const unsigned char abc[] = {'a', 'b', 'c'};
    // The protection steps further down expect this same value in the grid for the password "abc".
    EXPECT_EQ(0xCC1A, HashPasswordBytes(abc, 3));
}

TEST_F(ViewCommandsTest, OnlyTheFirst255CharactersOfAPasswordCount)
{
    std::wstring first(255, L'x');
    // Cycling through the alphabet makes neighbouring characters differ, so a hash that mixed up
    // positions would be more likely to show than with one repeated letter.
    for (size_t i = 0; i < first.size(); i++) first[i] = (wchar_t)(L'a' + i % 26);
    std::wstring longer = first + std::wstring(45, L'q');
    EXPECT_EQ(HashProtectionPassword(first.c_str()), HashProtectionPassword(longer.c_str()));
    // Dropping the 255th character must change the result; together with the line above, this pins
    // the limit at exactly 255 and not somewhere below.
    EXPECT_NE(HashProtectionPassword(first.c_str()), HashProtectionPassword(first.substr(0, 254).c_str()));
    // An empty text still hashes to a value other than 0. Protection without a password therefore
    // has to store 0 itself and cannot simply store the hash of L"".
    EXPECT_EQ(0xCE4B, HashProtectionPassword(L""));
}

// The steps run in order on one sheet, each starting from the state the last one left, so
// inserting or moving a step changes what the later ones test.
TEST_F(ViewCommandsTest, ProtectionChangesOnlyWithTheRightPassword)
{
    struct Step {
        const char* name;
        int protect;
        const wchar_t* password;
        int result;
        int protectedAfter;
        int verifierSet;
    };
    static const Step steps[] = {
        {"protect without a password", 1, NULL, 1, 1, 0},
        {"protect again", 1, L"abc", 0, 1, 0},
        {"unprotect needs no password", 0, L"anything", 1, 0, 0},
        {"unprotect an open sheet", 0, NULL, 0, 0, 0},
        {"protect with a password", 1, L"abc", 1, 1, 1},
        {"a wrong password", 0, L"abd", 0, 1, 1},
        {"no password", 0, L"", 0, 1, 1},
        {"the right one", 0, L"abc", 1, 0, 0},
        {"an empty password is none", 1, L"", 1, 1, 0},
        {"so no password opens it", 0, NULL, 1, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        CurrentWorkbook()->modified = 0;
        EXPECT_EQ(s.result, SetSheetProtection(SHEET1, s.protect, s.password));
        EXPECT_EQ(s.protectedAfter, (Grid()->viewFlags & SVF_PROTECTED) != 0);
        EXPECT_EQ(s.verifierSet ? 0xCC1A : 0, Grid()->password);
        // A refused call must not mark the workbook as changed, so the flag is expected to equal
        // the result.
        EXPECT_EQ(s.result, CurrentWorkbook()->modified);
    }
    // SetSheetProtection changes the model without a record. The undo comes from the command, as
    // the next test shows.
    EXPECT_EQ(0, UndoStack.count);
}

// The engine call leaves no undo record, so the one named below can only come from the command.
TEST_F(ViewCommandsTest, ASheetProtectedWithoutAPasswordIsUnprotectedWithNoDialog)
{
    ASSERT_EQ(1, SetSheetProtection(SHEET1, 1, NULL));
    CmdProtectSheet(IDM_PROTECT_SHEET);
    EXPECT_EQ(0u, Grid()->viewFlags & SVF_PROTECTED);
    EXPECT_EQ(L"보호", TopUndoName());
    ExecuteUndo();
    EXPECT_NE(0u, Grid()->viewFlags & SVF_PROTECTED) << "undo protects it again";
}

// The frozen area runs from the first visible cell to just before the active one. For E5 with B2
// at the top left, rows 2 to 4 and columns B to D stay, and the scrolling part starts at 5,5. With
// the active cell at the top left there is nothing to keep, and the call returns 0.
TEST_F(ViewCommandsTest, FreezePanesKeepsTheRowsAboveAndColumnsLeftInView)
{
    struct Case {
        const char* name;
        const wchar_t* active;
        const wchar_t* topLeft;
        int done;
        const wchar_t* panes;
    };
    static const Case cases[] = {
        {"C4 from A1", L"C4", L"A1", 1, L"F frozen 1,1 split 4,3 top 4,3"},
        {"A1 from A1: nothing", L"A1", L"A1", 0, L"- frozen 1,1 split 1,1 top 1,1"},
        {"E5 from B2", L"E5", L"B2", 1, L"F frozen 2,2 split 5,5 top 5,5"},
        {"rows only", L"A4", L"A1", 1, L"F frozen 1,1 split 4,1 top 4,1"},
        {"columns only, pane scrolled down", L"C10", L"A10", 1, L"F frozen 1,1 split 1,3 top 10,3"},
        {"inside a merged area", L"D6", L"A1", 1, L"F frozen 1,1 split 5,3 top 5,3"},
    };
    AddMerged(SHEET1, L"C5:D6");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeUndoStack();
        // The panes are reset by hand because freezing a frozen sheet would unfreeze it.
        Grid()->viewFlags &= ~(uint32_t)SVF_FROZEN;
        Grid()->frozen = Grid()->split = {0, 0};
        Activate(c.active, c.topLeft);
        // Freezing moves the scroll position to the split, so the old one is kept here to check
        // that undo brings it back along with the flag.
        const CellAddress top = Grid()->scrollOrigin;
        EXPECT_EQ(c.done, FreezePanesAtActiveCell());
        EXPECT_EQ(c.panes, Panes());
        if (!c.done) {
            EXPECT_EQ(0, UndoStack.count);
            continue;
        }
        EXPECT_EQ(L"틀 고정", TopUndoName());
        ExecuteUndo();
        EXPECT_EQ(0u, Grid()->viewFlags & SVF_FROZEN) << "undo unfreezes";
        EXPECT_EQ(top.row, Grid()->scrollOrigin.row);
        EXPECT_EQ(top.column, Grid()->scrollOrigin.column);
    }
}

// The same call works as a switch. Unfreezing clears the split and returns the view to B2, the
// corner of the frozen area, and undo has to restore both corners and the scroll position.
TEST_F(ViewCommandsTest, FreezingAgainUnfreezesAndScrollsBackToTheFrozenArea)
{
    Activate(L"D5", L"B2");
    ASSERT_EQ(1, FreezePanesAtActiveCell());
    ASSERT_EQ(1, FreezePanesAtActiveCell());
    EXPECT_EQ(L"- frozen 1,1 split 1,1 top 2,2", Panes());
    EXPECT_EQ(L"틀 고정 취소", TopUndoName());
    ExecuteUndo();
    EXPECT_EQ(L"F frozen 2,2 split 5,4 top 5,4", Panes());
}

// The fraction is cut off before the limits are tested: 400.7 becomes 400 and is accepted, while
// 9.99 becomes 9 and is refused, where rounding would have made it 10.
TEST_F(ViewCommandsTest, TheZoomDialogTakesWholePercentsFrom10To400)
{
    struct Case {
        const wchar_t* text;
        int accepted;
        int percent;
    };
    static const Case cases[] = {
        {L"9", 0, 0},       {L"401", 0, 0},  {L"75.9", 1, 75}, {L"10", 1, 10}, {L"400", 1, 400},
        {L"400.7", 1, 400}, {L"9.99", 0, 0}, {L"", 0, 0},      {L"abc", 0, 0}, {L"-100", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + wcslen(c.text)));
        int percent = -1;
        EXPECT_EQ(c.accepted, ReadZoomEntry(c.text, &percent));
        if (c.accepted) {
            EXPECT_EQ(c.percent, percent);
        }
    }
}

TEST_F(ViewCommandsTest, EachViewSwitchHasItsUndoAndTheWorkbookSwitchesNone)
{
    struct Case {
        const char* name;
        void (*command)(WPARAM);
        WPARAM id;
        // Reads the setting afresh at each call, as a raw flag or a comparison. Only a change
        // between two readings counts, not the value itself.
        std::function<int()> state;
        const wchar_t* undoName;  // NULL: no record
    };
    static const Case cases[] = {
        {"gridlines", CmdToggleGridlines, IDM_GRIDLINES, [] { return (int)(Grid()->viewFlags & SVF_GRIDLINES); },
         L"눈금선"},
        {"headers", CmdToggleHeaders, IDM_HEADERS, [] { return (int)(Grid()->viewFlags & SVF_HEADERS); },
         L"행/열 머리글"},
        {"formulas", CmdToggleFormulas, IDM_FORMULAS, [] { return (int)(Grid()->viewFlags & SVF_SHOW_FORMULAS); },
         L"수식"},
        {"zoom 150%", CmdZoomPreset, IDM_ZOOM_FIRST + 2, [] { return (int)(ActiveSheet()->zoom == 150); },
         L"확대/축소"},
        {"vertical scroll bar", CmdToggleVerticalScrollBar, IDM_VERTICAL_SCROLL_BAR,
         [] { return (int)CurrentWorkbook()->vScrollShown; }, NULL},
        {"horizontal scroll bar", CmdToggleHorizontalScrollBar, IDM_HORIZONTAL_SCROLL_BAR,
         [] { return (int)CurrentWorkbook()->hScrollShown; }, NULL},
        {"sheet tabs", CmdToggleSheetTabs, IDM_SHEET_TABS, [] { return (int)CurrentWorkbook()->tabsShown; }, NULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeUndoStack();
        CurrentWorkbook()->modified = 0;
        int before = c.state();
        c.command(c.id);
        EXPECT_NE(before, c.state());
        EXPECT_EQ(1, CurrentWorkbook()->modified);
        if (!c.undoName) {
            EXPECT_EQ(0, UndoStack.count);
            // Without a record, the command itself is the only way back, so it is run again in
            // place of an undo.
            c.command(c.id);
            EXPECT_EQ(before, c.state()) << "a second flip puts it back";
            continue;
        }
        EXPECT_EQ(c.undoName, TopUndoName());
        ExecuteUndo();
        EXPECT_EQ(before, c.state());
    }
}

// The four fills run one after another on the protected sheet, and one snapshot at the end covers
// them all. B2 is the only filled cell of B2:C3, so a fill down or right that went through would
// show.
TEST_F(ViewCommandsTest, FillsReachedByKeysLeaveAProtectedSheetAlone)
{
    static void (*const commands[])(WPARAM) = {CmdFillDown, CmdFillRight, CmdFillUp, CmdFillLeft};
    Put(SHEET1, L"B2", L"7");
    Grid()->selection = R(L"B2:C3");
    Grid()->activeCell = {1, 1};
    ASSERT_EQ(1, SetSheetProtection(SHEET1, 1, NULL));
    const std::wstring before = Snapshot(SHEET1);
    for (auto command : commands) command(0);
    EXPECT_EQ(before, Snapshot(SHEET1));
    EXPECT_EQ(0, UndoStack.count);
    // Neither protection call leaves an undo record. The fill after it shows that the protection
    // stopped the commands, not an unsuitable selection.
    ASSERT_EQ(1, SetSheetProtection(SHEET1, 0, NULL));
    CmdFillDown(IDM_FILL_DOWN);
    EXPECT_EQ(L"7", TextAt(SHEET1, L"B3")) << "and fill once it is unprotected";
}

}  // namespace
