// Following hyperlinks: the file is found beside the current workbook, opened
// or made current, the untouched earlier workbook closes, and the cells the
// link names are selected in the target; links that lead nowhere say so.
#include "tests/common/cell_support.h"
#include "tests/common/file_support.h"

#include "files/files.h"
#include "window/cell_entry.h"
#include "window/hyperlinks.h"
#include "window/selection.h"
#include "workbook/workbooks.h"
#include "workbook/memory.h"

#include <string>
#include <vector>

namespace {

// Each test puts a workbook on screen state by hand, follows one link and then reads the shared
// model: the list of open workbooks, the current one, its selection and the recorded message
// boxes. SetUp leaves real files on disk and an empty model. StartWith must run before every
// follow, because following a link may close the workbook that held it.
class HyperlinkTest : public ModelTest {
protected:
    TemporaryFolder folder;

    // Report.xls with a second sheet, and Other.xls, in the folder.
    void SetUp() override
    {
        ModelTest::SetUp();
        ASSERT_EQ(1, CreateWorkbook(NULL));
        ASSERT_EQ(1, InsertSheet(1, NULL, SK_WORKSHEET, SHEET_NO_UNDO));
        // Both files are saved with the first sheet active, so a link that ends on sheet 1 must
        // have switched sheets itself, and Other.xls opens on sheet 0.
        ActivateSheet(0);
        ASSERT_EQ(1, SaveWorkbookToPath(folder.Path(L"Report.xls").c_str(), SAVE_PLAIN));
        // The same workbook is saved under a second name, so Other.xls has two sheets as well.
        ASSERT_EQ(1, SaveWorkbookToPath(folder.Path(L"Other.xls").c_str(), SAVE_PLAIN));
        // The model is emptied but the saved files stay in the folder, so links have to open them
        // from disk.
        ResetModelState();
        ClearMessageBoxes();
    }

    // The workbook Start.xls of the folder, current, with the link at A1.
    void StartWith(const wchar_t* link, int modified)
    {
        // The tests call this once per table row. Without the reset, workbooks and message boxes
        // of the previous row would be counted in the next.
        ResetModelState();
        ClearMessageBoxes();
        // The path places the workbook in the folder, which is where its links are looked up;
        // nothing here saves Start.xls to disk.
        ASSERT_EQ(1, CreateWorkbook(folder.Path(L"Start.xls").c_str()));
        GridBody* grid = SheetGrid(0);
        ASSERT_EQ(1, ReallocOrComplain(&grid->hyperlinks, sizeof(Hyperlink)));
        // The record is filled in completely, with a NULL target, before the count includes it and
        // DupString is given its address.
        grid->hyperlinks[0] = {0, 0, NULL};
        grid->hyperlinkCount = 1;
        ASSERT_EQ(1, DupString(&grid->hyperlinks[0].target, link));
        // This flag decides the fate of Start.xls when a link leads elsewhere: with 0 it closes,
        // with 1 it stays open beside the target.
        CurrentWorkbook()->modified = modified;
    }

    // The names come in list order and are compared as whole vectors, so an extra, missing or
    // reordered workbook fails the test.
    std::vector<std::wstring> OpenNames()
    {
        std::vector<std::wstring> names;
        for (int i = 0; i < OpenWorkbooks.count; i++) names.push_back(GetFileNamePart(OpenWorkbooks.books[i].path));
        return names;
    }
};

TEST_F(HyperlinkTest, LinksOpenTheirFileAndSelectTheirCells)
{
    static const struct {
        const wchar_t* link;
        int modified;
        int result;
        std::vector<std::wstring> open;     // in list order
        const wchar_t* current;
        int sheet;                          // the active sheet of the current workbook
        // Rows and columns count from 0, in the order first row, first column, last row, last
        // column: B3:C4 is {2, 1, 3, 2}.
        CellRange selection;
    } rows[] = {
        {L"[Report.xls]Sheet2!B3", 0, 1, {L"Report.xls"}, L"Report.xls", 1, {2, 1, 2, 1}},
        {L"[Report.xls]Sheet2!B3:C4", 1, 1, {L"Start.xls", L"Report.xls"}, L"Report.xls", 1, {2, 1, 3, 2}},
        {L".\\Other.xls", 0, 1, {L"Other.xls"}, L"Other.xls", 0, {0, 0, 0, 0}},
        {L"[Start.xls]C5", 0, 1, {L"Start.xls"}, L"Start.xls", 0, {4, 2, 4, 2}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.link, row.link + wcslen(row.link)));
        StartWith(row.link, row.modified);
        // FollowHyperlink may return any nonzero value for success; the comparison reduces it to
        // the 0 or 1 of the table.
        EXPECT_EQ(row.result, FollowHyperlink(SheetGrid(0), 0, 0) != 0);
        EXPECT_EQ(row.open, OpenNames());
        // This has to be an ASSERT, since the lines below dereference the current workbook.
        ASSERT_NE(CurrentWorkbook(), (Workbook*)NULL);
        EXPECT_STREQ(row.current, GetFileNamePart(CurrentWorkbook()->path));
        EXPECT_EQ(row.sheet, CurrentWorkbook()->activeSheet);
        const CellRange& selected = SheetGrid(CurrentWorkbook()->activeSheet)->selection;
        EXPECT_EQ(row.selection.firstRow, selected.firstRow);
        EXPECT_EQ(row.selection.firstColumn, selected.firstColumn);
        EXPECT_EQ(row.selection.lastRow, selected.lastRow);
        EXPECT_EQ(row.selection.lastColumn, selected.lastColumn);
        EXPECT_EQ(row.result ? 0u : 1u, RecordedMessageBoxes().size());
    }
}

TEST_F(HyperlinkTest, LinksThatLeadNowhereSaySo)
{
    static const struct {
        const wchar_t* link;
        // A result of 1 can go together with a message: Report.xls opens and replaces Start.xls
        // although its sheet Nowhere is not found.
        int result;
        // NULL marks the row whose message contains the temporary folder's path, which is known
        // only at run time and is put together in the loop.
        const wchar_t* text;
        const wchar_t* caption;
        std::vector<std::wstring> open;
    } rows[] = {
        {L"[Other.xls", 0, L"[Other.xls", L"Invalid link", {L"Start.xls"}},
        {L"[Report.xls]Nowhere!A1", 1, L"Nowhere!A1", L"Invalid link", {L"Report.xls"}},
        {L"Missing.xls", 0, NULL, L"", {L"Start.xls"}},
        {L"notes.doc", 0, L"File type not recognised", L"", {L"Start.xls"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.link, row.link + wcslen(row.link)));
        StartWith(row.link, 0);
        EXPECT_EQ(row.result, FollowHyperlink(SheetGrid(0), 0, 0) != 0);
        ASSERT_EQ(1u, RecordedMessageBoxes().size());
        std::wstring text = row.text ? row.text : L"Unable to open input file\n" + folder.Path(L"Missing.xls");
        EXPECT_EQ(text, RecordedMessageBoxes()[0].text);
        EXPECT_EQ(row.caption, RecordedMessageBoxes()[0].caption);
        EXPECT_EQ(row.open, OpenNames());
    }
    // A cell without a link is no link.
    StartWith(L"Other.xls", 0);
    // Column 1 is B1, while the only link sits at A1, so the result is 0 and Start.xls stays open.
    EXPECT_EQ(0, FollowHyperlink(SheetGrid(0), 0, 1));
    EXPECT_EQ(OpenNames(), std::vector<std::wstring>{L"Start.xls"});
}

// Enter on the active cell follows its link; on a cell without one it moves
// the active cell down as ever.
TEST_F(HyperlinkTest, EnterFollowsTheActiveCellsLink)
{
    StartWith(L"[Report.xls]Sheet2!B3", 0);
    MainOnChar(NULL, WM_CHAR, L'\r', 0);
    EXPECT_EQ(OpenNames(), std::vector<std::wstring>{L"Report.xls"});
    EXPECT_EQ(1, CurrentWorkbook()->activeSheet);
    // Cell B3 is row 2, column 1, and the link makes it the active cell, not just the selection.
    EXPECT_EQ(2, SheetGrid(1)->activeCell.row);
    EXPECT_EQ(1, SheetGrid(1)->activeCell.column);

    StartWith(L"Other.xls", 0);
    // The active cell moves to B1, beside the link at A1. Enter then goes to B2, and Other.xls
    // stays unopened.
    SelectCell(SheetGrid(0), {0, 1}, SELECT_MAKE_ACTIVE, SELECT_NO_SCROLL);
    MainOnChar(NULL, WM_CHAR, L'\r', 0);
    EXPECT_EQ(OpenNames(), std::vector<std::wstring>{L"Start.xls"});
    EXPECT_EQ(1, SheetGrid(0)->activeCell.row);
    EXPECT_EQ(1, SheetGrid(0)->activeCell.column);
    EXPECT_EQ(0u, RecordedMessageBoxes().size());
}

}  // namespace
