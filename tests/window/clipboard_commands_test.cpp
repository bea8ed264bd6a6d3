// Cut, copy, paste and Paste Special through the real window: the keys, the
// Undo item's label, the Paste Special dialog, and the real clipboard as a
// second program (tools/clipboard_peer.exe, beside the tests) reads and fills it.
#include "tests/common/allocation_failures.h"
#include "tests/window/gui_test_support.h"
#include "workbook/cell_blocks.h"
#include "workbook/cells.h"
#include "workbook/memory.h"
#include "workbook/recalculation.h"
#include "resources/resource_ids.h"

#include <commctrl.h>
#include <stdio.h>

#include <string>

namespace {

// The tests fill cells by typing, move data with Ctrl+C, Ctrl+X, Ctrl+V or the Paste Special
// command, and then compare cell texts, the selection, the Undo label and the program's own
// InternalClipboard block. Text that crosses to another process goes through a temporary file:
// RunPeer starts the helper with a mode and the file's path while this window keeps pumping
// messages. The workbook, undo stack and clipboard are shared state, so the order of typing,
// selecting and pressing keys matters within each test.
class ClipboardGuiTest : public GuiTest {
protected:
    // The undo records go first, while the workbook they were made from is still there; the base
    // class then does its own teardown.
    void TearDown() override
    {
        FreeUndoStack();
        GuiTest::TearDown();
    }

    static GridBody* Grid() { return &ActiveSheet()->grid; }

    // "(none)" stands for a missing cell record and "(null)" for a record without text, so a test
    // can tell a removed cell from an emptied one.
    static std::wstring TextAt(int row, int column)
    {
        int index;
        if (!FindCell(&Grid()->cells, row, column, &index)) return L"(none)";
        const Cell* cell = (const Cell*)Grid()->cells.items[index];
        return cell->inputText ? cell->inputText : L"(null)";
    }

    // Two steps are needed: SelectCell makes the first corner the active cell, then SetSelection
    // stretches the selection to the last corner without scrolling. Typing and pasting start from
    // that first corner. Rows and columns count from zero, so Select(0, 2, 0, 2) is C1.
    static void Select(int firstRow, int firstColumn, int lastRow, int lastColumn)
    {
        SelectCell(Grid(), CellAddress{(uint16_t)firstRow, (uint8_t)firstColumn}, SELECT_MAKE_ACTIVE, SELECT_SCROLL);
        CellRange range = {(uint16_t)firstRow, (uint8_t)firstColumn, (uint16_t)lastRow, (uint8_t)lastColumn};
        SetSelection(Grid(), &range, NULL, SELECT_NO_SCROLL);
    }

    // Types each text into the active cell and the ones below it.
    static void TypeDown(std::initializer_list<const wchar_t*> texts)
    {
        SetFocus(MainChildWindows.main);
        for (const wchar_t* text : texts) {
            Type(text);
            Key(VK_RETURN);
        }
    }

    // The Edit menu, opened as the menu loop opens it.
    static HMENU OpenEditMenu()
    {
        HMENU bar = GetMenu(MainChildWindows.main), edit = NULL;
        for (int i = 0; i < GetMenuItemCount(bar) && !edit; i++) {
            WCHAR item[64] = L"";
            GetMenuStringW(bar, (UINT)i, item, 64, MF_BYPOSITION);
            if (std::wstring(item) == L"편집") edit = GetSubMenu(bar, i);
        }
        // Labels and grayed states are read after this message, because the program is given the
        // chance to update the menu when it is about to open.
        SendMessageW(MainChildWindows.main, WM_INITMENUPOPUP, (WPARAM)edit, 1);
        return edit;
    }

    static std::wstring UndoItemText()
    {
        HMENU edit = OpenEditMenu();
        WCHAR text[64] = L"";
        GetMenuStringW(edit, IDM_UNDO, text, 64, MF_BYCOMMAND);
        return text;
    }

    static bool MenuItemEnabled(UINT id)
    {
        HMENU edit = OpenEditMenu();
        return !(GetMenuState(edit, id, MF_BYCOMMAND) & MF_GRAYED);
    }

    static std::string TempPath(const char* name)
    {
        char folder[MAX_PATH];
        GetTempPathA(MAX_PATH, folder);
        return std::string(folder) + name;
    }

    // Runs the clipboard peer with the mode and file while the window keeps
    // answering the messages the clipboard sends it; its exit code, -1 when it
    // did not start or end.
    static int RunPeer(const char* mode, const std::string& file)
    {
        char folder[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, folder);
        char command[3 * MAX_PATH];
        // The helper is looked for in the current directory, so the tests must run from the folder
        // that holds it. Both paths are quoted because either may contain spaces.
        snprintf(command, sizeof command, "\"%s\\clipboard_peer.exe\" %s \"%s\"", folder, mode, file.c_str());
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        if (!CreateProcessA(NULL, command, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) return -1;
        // The wait itself takes no time, so messages are handled between the checks. A blocking
        // wait here could deadlock: the helper may need an answer from this window before it can
        // finish with the clipboard. After ten seconds the helper counts as hung and is ended.
        bool ended = PumpUntil([&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; }, 10000);
        // This value is returned when the helper had to be terminated, since its exit code is then
        // not asked for.
        DWORD code = (DWORD)-1;
        if (ended) GetExitCodeProcess(process.hProcess, &code);
        else TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return (int)code;
    }

    static void WriteFileBytes(const std::string& path, const void* bytes, size_t size)
    {
        FILE* out = fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, out);
        fwrite(bytes, 1, size, out);
        fclose(out);
    }

    // Reads the file as raw two-byte units with no conversion, so a byte order mark or a
    // terminating null would show up in the comparison. The file is deleted after reading, which
    // keeps a later run from seeing old text.
    static std::wstring ReadFileText(const std::string& path)
    {
        std::wstring text;
        FILE* in = fopen(path.c_str(), "rb");
        if (!in) return L"(no file)";
        for (WCHAR unit; fread(&unit, sizeof unit, 1, in) == 1;) text += unit;
        fclose(in);
        remove(path.c_str());
        return text;
    }
};

TEST_F(ClipboardGuiTest, CopyAndPasteByTheKeysAreUndoneByCtrlZ)
{
    Select(0, 0, 0, 0);
    TypeDown({L"1", L"2", L"3"});
    Select(0, 0, 2, 0);
    Key('C', KEY_CTRL);
    // Copying must enable the paste commands at once; the toolbar button and the menu item are
    // asked separately.
    EXPECT_TRUE(SendMessageW(MainChildWindows.toolbar, TB_ISBUTTONENABLED, IDM_PASTE, 0));
    EXPECT_TRUE(MenuItemEnabled(IDM_PASTE_SPECIAL));
    Select(0, 2, 0, 2);
    Key('V', KEY_CTRL);
    EXPECT_EQ(L"1", TextAt(0, 2));
    EXPECT_EQ(L"2", TextAt(1, 2));
    EXPECT_EQ(L"3", TextAt(2, 2));
    // One selected cell is enough as a target: three rows copied to C1 end at row index 2.
    EXPECT_EQ(2, Grid()->selection.lastRow) << "the selection grows over the pasted cells";
    EXPECT_EQ(L"취소 붙여넣기\tCtrl+Z", UndoItemText());

    // One undo takes back the whole paste, and the label falls back to the typing before it. The
    // pasted cells lose their records, not just their texts.
    Key('Z', KEY_CTRL);
    EXPECT_EQ(L"(none)", TextAt(0, 2));
    EXPECT_EQ(L"(none)", TextAt(2, 2));
    EXPECT_EQ(L"3", TextAt(2, 0));
    EXPECT_EQ(L"취소 입력\tCtrl+Z", UndoItemText());
}

TEST_F(ClipboardGuiTest, CutCellsLeaveAtOnceAndPasteAsOftenAsAsked)
{
    Select(0, 0, 0, 0);
    TypeDown({L"1", L"=A1+1"});
    Select(0, 0, 1, 0);
    Key('X', KEY_CTRL);
    EXPECT_EQ(L"(none)", TextAt(0, 0)) << "the source is empty before any paste";
    EXPECT_EQ(L"(none)", TextAt(1, 0));
    EXPECT_EQ(L"취소 잘라내기\tCtrl+Z", UndoItemText());
    // Columns 4 and 6 are E and G. The second paste shows that the cut block is not used up by the
    // first one.
    for (int column : {4, 6}) {
        Select(0, column, 0, column);
        Key('V', KEY_CTRL);
        EXPECT_EQ(L"1", TextAt(0, column));
        EXPECT_NE(std::wstring::npos, TextAt(1, column).find(L"+1"));
    }
    // The source was =A1+1 in A2. Moved six columns to the right, its reference moves along from
    // A1 to G1.
    EXPECT_EQ(L"=G1+1", TextAt(1, 6)) << "the formula follows its new place";
    // Three undos run backwards through the paste at G, the paste at E and the cut itself.
    Key('Z', KEY_CTRL);
    Key('Z', KEY_CTRL);
    Key('Z', KEY_CTRL);
    EXPECT_EQ(L"1", TextAt(0, 0)) << "undoing the cut brings the source back";
    EXPECT_EQ(L"=A1+1", TextAt(1, 0));
    EXPECT_EQ(L"(none)", TextAt(0, 4));
}

TEST_F(ClipboardGuiTest, ASecondProgramReadsTheCopiedTextAsUnicode)
{
    Select(1, 1, 1, 1);
    TypeDown({L"한국어", L"1"});
    Select(1, 2, 1, 2);
    TypeDown({L"a\"b"});
    // The selection B2:D4 is larger than the data, which fills B2, B3 and C2. The expected text
    // therefore has no trace of the empty column D or row 4, no tab after the 1, and the quote
    // inside a"b is neither doubled nor wrapped.
    Select(1, 1, 3, 3);
    Key('C', KEY_CTRL);
    std::string file = TempPath("cellvane_clipboard_read.txt");
    ASSERT_EQ(0, RunPeer("read", file));
    EXPECT_EQ(L"한국어\ta\"b\r\n1\r\n", ReadFileText(file));
}

TEST_F(ClipboardGuiTest, TextAnotherProgramPutsOnTheClipboardPastesIntoCells)
{
    // The program first copies a cell of its own, so there is an internal block that the foreign
    // text has to displace. Without it, the check that the block is gone would prove nothing.
    Select(0, 0, 0, 0);
    TypeDown({L"own"});
    Select(0, 0, 0, 0);
    Key('C', KEY_CTRL);
    ASSERT_EQ(1, InternalClipboard.present);

    struct Row {
        const char* name;
        const char* mode;
        const wchar_t* text;
        const wchar_t* b2;
        const wchar_t* c2;
        const wchar_t* b3;
    };
    // The texts cover the line-end cases: a final line break must not add a row, a last line
    // without one still counts, and the empty field after the tab leaves C2 without a record.
    static const Row rows[] = {
        {"UTF-16", "put-unicode", L"1\t2\r\n한\r\n", L"1", L"2", L"한"},
        {"the system code page", "put-ansi", L"글\t\r\nz", L"글", L"(none)", L"z"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string file = TempPath("cellvane_clipboard_put.txt");
        if (row.mode == std::string("put-ansi")) {
            char bytes[64];
            // The length -1 makes the conversion include the terminating null, and the subtraction
            // takes it off again, so the file holds just the text. The system code page must
            // contain the Korean letter, or the conversion loses it and the row fails.
            int size = WideCharToMultiByte(CP_ACP, 0, row.text, -1, bytes, sizeof bytes, NULL, NULL) - 1;
            WriteFileBytes(file, bytes, (size_t)size);
        } else {
            WriteFileBytes(file, row.text, wcslen(row.text) * sizeof(WCHAR));
        }
        ASSERT_EQ(0, RunPeer(row.mode, file));
        remove(file.c_str());
        Select(1, 1, 1, 1);
        Key('V', KEY_CTRL);
        EXPECT_EQ(0, InternalClipboard.present) << "the program's own block went with its marker";
        EXPECT_EQ(row.b2, TextAt(1, 1));
        EXPECT_EQ(row.c2, TextAt(1, 2));
        EXPECT_EQ(row.b3, TextAt(2, 1));
        EXPECT_EQ(L"취소 붙여넣기\tCtrl+Z", UndoItemText());
        // Besides testing the undo, this empties the target cells for the next row of the table.
        Key('Z', KEY_CTRL);
        EXPECT_EQ(L"(none)", TextAt(1, 1));
    }
}

// The dialog's state as it opens: every text from the string table and the
// first choice of each group.
void ExpectFreshPasteSpecialDialog(HWND dialog)
{
    WCHAR text[64] = L"";
    GetWindowTextW(dialog, text, 64);
    EXPECT_STREQ(L"선택하여 붙여넣기", text);
    static const struct {
        int id;
        const wchar_t* text;
    } texts[] = {{IDC_PASTE_LABEL, L"붙여넣기:"},   {IDC_PASTE_ALL_EXCEPT_BORDERS, L"테두리만 제외"},
                 {IDC_OPERATION_DIVIDE, L"나누기"}, {IDC_SKIP_BLANKS, L"공백 건너뛰기"},
                 {IDOK, L"확인"},                   {IDCANCEL, L"취소"}};
    for (const auto& item : texts) {
        GetDlgItemTextW(dialog, item.id, text, 64);
        EXPECT_STREQ(item.text, text);
    }
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dialog, IDC_PASTE_ALL));
    EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(dialog, IDC_PASTE_VALUES));
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dialog, IDC_OPERATION_NONE));
    EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(dialog, IDC_OPERATION_MULTIPLY));
    EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(dialog, IDC_SKIP_BLANKS));
}

TEST_F(ClipboardGuiTest, PasteSpecialPastesTheChosenPartAndForgetsTheChoice)
{
    Select(0, 0, 0, 0);
    TypeDown({L"2", L"=A1+1"});
    Select(0, 2, 0, 2);
    TypeDown({L"10", L"20"});
    Select(0, 0, 1, 0);
    Key('C', KEY_CTRL);
    Select(0, 2, 0, 2);
    // The two entries answer two openings in turn. The first checks the fresh state, then picks
    // Values and Multiply and confirms; the second must find the defaults again, which shows that
    // the earlier choice was not remembered, and cancels.
    ExpectDialogs({
        {L"선택하여 붙여넣기", IDOK, L"", 0, 0,
         [](HWND dialog) {
             ExpectFreshPasteSpecialDialog(dialog);
             // Each call clears the whole run of ids from first to last and checks the third one,
             // so the two groups are set independently of each other.
             CheckRadioButton(dialog, IDC_PASTE_ALL, IDC_PASTE_VALIDATION, IDC_PASTE_VALUES);
             CheckRadioButton(dialog, IDC_OPERATION_NONE, IDC_OPERATION_DIVIDE, IDC_OPERATION_MULTIPLY);
         }},
        {L"선택하여 붙여넣기", IDCANCEL, L"", 0, 0, ExpectFreshPasteSpecialDialog},
    });
    // What the menu loop sends when the item is picked.
    ASSERT_TRUE(MenuItemEnabled(IDM_PASTE_SPECIAL));
    PostMessageW(MainChildWindows.main, WM_COMMAND, MAKEWPARAM(IDM_PASTE_SPECIAL, 0), 0);
    PumpMessages();
    EXPECT_EQ(L"20", TextAt(0, 2)) << "10 times the value 2";
    EXPECT_EQ(L"60", TextAt(1, 2)) << "20 times the value 3 of the formula";
    EXPECT_EQ(1, Grid()->selection.lastRow);
    EXPECT_EQ(L"취소 붙여넣기\tCtrl+Z", UndoItemText());
    // The undo count is kept so that the cancelled dialog can be shown to add no record; the label
    // alone would read the same after a second paste.
    int records = UndoStack.count;

    PostMessageW(MainChildWindows.main, WM_COMMAND, MAKEWPARAM(IDM_PASTE_SPECIAL, 0), 0);
    PumpMessages();
    EXPECT_EQ(2u, AnsweredDialogs().size());
    EXPECT_EQ(L"20", TextAt(0, 2)) << "Cancel pastes nothing";
    EXPECT_EQ(records, UndoStack.count);
}

TEST_F(ClipboardGuiTest, UnderAFilterOnlyTheShownRowsAreCopied)
{
    Select(0, 0, 0, 0);
    TypeDown({L"1", L"2", L"3"});
    // Row index 1 is hidden and the filter flag set by hand, without running a real filter. Rows 1
    // and 3 of the source then land next to each other in C1 and C2, and C3 stays untouched.
    ASSERT_EQ(1, PutRowInfo(&Grid()->rows, 1, ROW_HIDDEN, 255));
    Grid()->filterFlags |= 2;    // filtered in place
    Select(0, 0, 2, 0);
    Key('C', KEY_CTRL);
    ASSERT_EQ(1, InternalClipboard.present);
    Select(0, 2, 0, 2);
    Key('V', KEY_CTRL);
    EXPECT_EQ(L"1", TextAt(0, 2));
    EXPECT_EQ(L"3", TextAt(1, 2)) << "the hidden row is left out";
    EXPECT_EQ(L"(none)", TextAt(2, 2));

    // A merged area that the filter hides in part cannot be copied.
    CellRange merged = {0, 1, 1, 1};
    // The merge covers B1:B2, and row 2 is the hidden one, so the filter shows just its upper
    // half.
    ASSERT_EQ(1, AddMergedRange(0, &merged));
    ExpectDialogs({{L"병합된 셀의 일부분을 변경할 수 없습니다", IDOK}});
    Select(0, 0, 2, 1);
    Key('C', KEY_CTRL);
    EXPECT_EQ(1u, AnsweredDialogs().size());
    // The refused selection was A1:B3. Had it replaced the block, the last column would be 1
    // instead of 0.
    EXPECT_EQ(0, InternalClipboard.block.range.range.firstColumn) << "the block stays the one copied before";
    EXPECT_EQ(0, InternalClipboard.block.range.range.lastColumn);
    Grid()->filterFlags &= ~2u;
}

TEST_F(ClipboardGuiTest, AChartSheetIsCopiedAsAnEightBitBitmap)
{
    Select(0, 0, 0, 0);
    TypeDown({L"1", L"2", L"3"});
    Select(0, 0, 2, 0);
    PostMessageW(MainChildWindows.main, WM_COMMAND, MAKEWPARAM(IDM_INSERT_CHART_SHEET, 0), 0);
    PumpMessages();
    ASSERT_EQ(SK_CHART, ActiveSheet()->kind);
    // The clipboard is emptied first, so a bitmap found afterwards must come from the Ctrl+C below
    // and not from an earlier copy.
    ASSERT_TRUE(OpenClipboard(MainChildWindows.main));
    EmptyClipboard();
    CloseClipboard();
    Key('C', KEY_CTRL);
    ASSERT_TRUE(OpenClipboard(MainChildWindows.main));
    // The handle still belongs to the clipboard: it is locked for reading and unlocked, never
    // freed, and the header must not be used once the clipboard is closed.
    HANDLE dib = GetClipboardData(CF_DIB);
    const BITMAPINFOHEADER* header = dib ? (const BITMAPINFOHEADER*)GlobalLock(dib) : NULL;
    ASSERT_NE(nullptr, header);
    // 40 is the size of a plain BITMAPINFOHEADER. Eight bits per pixel would allow 256 colors, but
    // the bitmap declares a table of 64.
    EXPECT_EQ(40u, header->biSize);
    EXPECT_EQ(8, header->biBitCount);
    EXPECT_EQ(64u, header->biClrUsed);
    EXPECT_LT(0, header->biWidth);
    GlobalUnlock(dib);
    CloseClipboard();
}

TEST_F(ClipboardGuiTest, ACutOrCopyThatRunsOutOfMemoryChangesNothing)
{
    Select(0, 0, 0, 0);
    TypeDown({L"1", L"=A1+1"});
    Select(3, 3, 3, 3);
    TypeDown({L"kept"});
    // D4 holds the block copied beforehand, A1:A2 is what each action works on. Their first rows,
    // 3 and 0, tell the later checks which of the two is in the internal block.
    SheetRange kept = {0, {3, 3, 3, 3}}, source = {0, {0, 0, 1, 0}};
    struct Row {
        const char* name;
        std::function<int()> act;
    };
    const Row rows[] = {
        {"copy", [&] { return CopyRangeToClipboard(&source, BLOCK_KEEP_HIDDEN); }},
        {"cut", [&] { return CutRange(&source); }},
    };
    // The out-of-memory boxes are counted, not shown.
    MessageBoxHook = RecordMessageBox;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int result = -1;
        AllocationFailureSteps steps;
        // The dependents index and the cells' display texts are caches that a
        // failure may drop: each run is measured with the one dropped and the
        // other painted afresh.
        auto settle = [] {
            DropDependentsIndex(CurrentWorkbook());
            InvalidateRect(MainChildWindows.main, NULL, FALSE);
            UpdateWindow(MainChildWindows.main);
        };
        // Each run starts from the same state: no undo records, D4 as the copied block and the
        // caches settled. Otherwise the number of allocations would vary from run to run and the
        // failing one could not be stepped through evenly.
        steps.prepare = [&] {
            FreeUndoStack();
            ASSERT_EQ(1, CopyRangeToClipboard(&kept, BLOCK_KEEP_HIDDEN));
            settle();
        };
        steps.act = [&] { result = row.act(); };
        steps.check = [&](AllocationFailureRun& run) {
            settle();
            // A run in which nothing failed has really copied or cut, so the unchanged-state
            // checks do not apply to it; its outcome is tested after the loop.
            if (!run.failed) return;
            EXPECT_EQ(0, result);
            EXPECT_EQ(L"1", TextAt(0, 0));
            EXPECT_EQ(L"=A1+1", TextAt(1, 0));
            EXPECT_EQ(0, UndoStack.count) << "no record of a cut that did not happen";
            // A failed copy keeps the block copied before; a cut that failed
            // after its copy leaves the copy, which is put back for the count.
            if (InternalClipboard.block.range.range.firstRow != 3) {
                EXPECT_EQ(std::string("cut"), row.name);
                ASSERT_EQ(1, CopyRangeToClipboard(&kept, BLOCK_KEEP_HIDDEN));
            }
        };
        steps.limit = 200;
        // The result must be above zero, and the action's own result must be 1 at the end, so the
        // last run got through with all its memory.
        EXPECT_LT(0, RunEachAllocationFailing(steps));
        EXPECT_EQ(1, result);
        EXPECT_EQ(0, InternalClipboard.block.range.range.firstRow);
        // A cut leaves one record and a copy none. Undoing the cut puts A1:A2 back, so the same
        // text check holds for both.
        if (UndoStack.count) ExecuteUndo();
        EXPECT_EQ(L"=A1+1", TextAt(1, 0));
    }
}

}  // namespace
