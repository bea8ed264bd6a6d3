// The command table: every menu item, accelerator and toolbar button id with
// its handler, searched by MainOnCommand. FindCommand. Ranges share one
// handler, which reads the id from its argument.
#include "window/window.h"
#include "files/files.h"
#include "workbook/cell_blocks.h"
#include "workbook/workbooks.h"
#include "resources/resource_ids.h"

// The handler of every command that is not built in this version: it shows
// nothing and changes nothing.
static void CmdNotBuilt(WPARAM command)
{
    (void)command;
}

// The table's handlers take the command id as a WPARAM, while CmdUndo is called with no argument,
// so this adapter gives it the shape a table row needs. The IDM_UNDO row pairs this function with
// the name text "CmdUndo": the text names the routine that does the work, not the adapter, so the
// two columns of that row differ on purpose and a search for the text will not lead here.
static void CmdUndoFromMenu(WPARAM command)
{
    (void)command;
    // The id can be dropped because a single row, IDM_UNDO, leads here. A handler shared by
    // several rows, such as CmdOpenRecentFile for 118 to 126, needs the argument to tell its rows
    // apart.
    CmdUndo();
}

// Command 150: edit the active cell of a worksheet or macro sheet in the formula bar.
static void CmdEditCell(WPARAM command)
{
    (void)command;
    // The result can be null, so it is kept in a local and tested below before its kind is read.
    Sheet* sheet = ActiveSheet();
    // The order of the tests matters: the null test must come before `sheet->kind`, and && stops
    // at the first one that fails. With an edit already under way EditMode is not EDIT_NONE, so
    // the command does nothing and no second edit is started over the first. A sheet of another
    // kind, or no sheet at all, is also passed over in silence. When all tests hold, the edit
    // begins through the services table, which is read at the moment of the call; while the null
    // services are in place, even a worksheet that passes the tests sees no effect.
    if (EditMode == EDIT_NONE && sheet && (sheet->kind == SK_WORKSHEET || sheet->kind == SK_MACRO))
        CommandServices.beginCellEdit();
}

// Command 142 and the Del key: the entered texts of the selection removed.
static void CmdClearContents(WPARAM command)
{
    (void)command;
    // The routine gets no arguments, so it has to find the selection itself, and neither the edit
    // mode nor the kind of sheet is tested on this side, unlike in CmdEditCell. The pointer is
    // called without a null test. That holds for NullCommandServices, which fills every member
    // with a function, and InstallCommandServices(NULL) brings that table back; a table installed
    // in its place must therefore fill this member too, since it is copied as it is.
    CommandServices.clearContentsInSelection();
}

// A short name for the handler column, removed again after the table. The preprocessor replaces
// whole tokens only, so the state NOT_BUILT_IN_THIS_VERSION is left untouched although it begins
// with the same letters. To build a command, change both its handler and its state: FindCommand
// looks at neither, so nothing here would catch a row where they disagree. COMMAND_COUNT must
// equal the number of rows. Too many rows fail to compile, but too few leave zeroed entries at the
// end, with id 0 and a null handler, which a search for id 0 would find.
#define NOT_BUILT CmdNotBuilt
// clang-format off
const CommandEntry CommandTable[COMMAND_COUNT] = {
    // id                           handler          its name                        state
    {IDM_NEW,                       CmdNew,          "CmdNew",                       BUILT},
    {IDM_OPEN,                      CmdOpen,         "CmdOpen",                      BUILT},
    {IDM_CLOSE,                     CmdClose,        "CmdClose",                     BUILT},
    {IDM_SAVE,                      CmdSave,         "CmdSave",                      BUILT},
    {IDM_SAVE_AS,                   CmdSaveAs,       "CmdSaveAs",                    BUILT},
    {IDM_PRINT,                     NOT_BUILT,       "CmdPrint",                     NOT_BUILT_IN_THIS_VERSION},
    {118,                           CmdOpenRecentFile, "CmdOpenRecentFile",            BUILT},
    {119,                           CmdOpenRecentFile, "CmdOpenRecentFile",            BUILT},
    {120,                           CmdOpenRecentFile, "CmdOpenRecentFile",            BUILT},
    {121,                           CmdOpenRecentFile, "CmdOpenRecentFile",            BUILT},
    {122,                           CmdOpenRecentFile, "CmdOpenRecentFile",            BUILT},
    {123,                           CmdOpenRecentFile, "CmdOpenRecentFile",            BUILT},
    {124,                           CmdOpenRecentFile, "CmdOpenRecentFile",            BUILT},
    {125,                           CmdOpenRecentFile, "CmdOpenRecentFile",            BUILT},
    {126,                           CmdOpenRecentFile, "CmdOpenRecentFile",            BUILT},
    {IDM_EXIT,                      CmdExit,         "CmdExit",                      BUILT},
    {IDM_UNDO,                      CmdUndoFromMenu, "CmdUndo",                      BUILT},
    {IDM_CUT,                       NOT_BUILT,       "CmdCut",                       NOT_BUILT_IN_THIS_VERSION},
    {IDM_COPY,                      NOT_BUILT,       "CmdCopy",                      NOT_BUILT_IN_THIS_VERSION},
    {IDM_PASTE,                     NOT_BUILT,       "CmdPaste",                     NOT_BUILT_IN_THIS_VERSION},
    {IDM_PASTE_SPECIAL,             NOT_BUILT,       "CmdPasteSpecial",              NOT_BUILT_IN_THIS_VERSION},
    {IDM_FILL_DOWN,                 NOT_BUILT,       "CmdFillDown",                  NOT_BUILT_IN_THIS_VERSION},
    {IDM_FILL_RIGHT,                NOT_BUILT,       "CmdFillRight",                 NOT_BUILT_IN_THIS_VERSION},
    {IDM_FILL_UP,                   NOT_BUILT,       "CmdFillUp",                    NOT_BUILT_IN_THIS_VERSION},
    {IDM_FILL_LEFT,                 NOT_BUILT,       "CmdFillLeft",                  NOT_BUILT_IN_THIS_VERSION},
    {IDM_FILL_SERIES,               NOT_BUILT,       "CmdFillSeries",                NOT_BUILT_IN_THIS_VERSION},
    {IDM_CLEAR_ALL,                 NOT_BUILT,       "CmdClearAll",                  NOT_BUILT_IN_THIS_VERSION},
    {IDM_CLEAR_FORMATS,             NOT_BUILT,       "CmdClearFormats",              NOT_BUILT_IN_THIS_VERSION},
    {IDM_CLEAR_CONTENTS,            CmdClearContents, "CmdClearContents",            BUILT},
    {IDM_CLEAR_COMMENTS,            NOT_BUILT,       "CmdClearComments",             NOT_BUILT_IN_THIS_VERSION},
    {IDM_DELETE,                    NOT_BUILT,       "CmdDelete",                    NOT_BUILT_IN_THIS_VERSION},
    {IDM_DELETE_SHEET,              NOT_BUILT,       "CmdDeleteSheet",               NOT_BUILT_IN_THIS_VERSION},
    {IDM_MOVE_COPY_SHEET,           NOT_BUILT,       "CmdMoveCopySheet",             NOT_BUILT_IN_THIS_VERSION},
    {IDM_FIND,                      NOT_BUILT,       "CmdFind",                      NOT_BUILT_IN_THIS_VERSION},
    {IDM_REPLACE,                   NOT_BUILT,       "CmdReplace",                   NOT_BUILT_IN_THIS_VERSION},
    {IDM_GO_TO,                     NOT_BUILT,       "CmdGoTo",                      NOT_BUILT_IN_THIS_VERSION},
    {IDM_EDIT_CELL,                 CmdEditCell,     "CmdEditCell",                  BUILT},
    {IDM_INSERT_CELLS,              NOT_BUILT,       "CmdInsertCells",               NOT_BUILT_IN_THIS_VERSION},
    {IDM_INSERT_ROWS,               NOT_BUILT,       "CmdInsertRows",                NOT_BUILT_IN_THIS_VERSION},
    {IDM_INSERT_COLUMNS,            NOT_BUILT,       "CmdInsertColumns",             NOT_BUILT_IN_THIS_VERSION},
    {IDM_INSERT_WORKSHEET,          NOT_BUILT,       "CmdInsertWorksheet",           NOT_BUILT_IN_THIS_VERSION},
    {IDM_INSERT_CHART_SHEET,        NOT_BUILT,       "CmdInsertChartSheet",          NOT_BUILT_IN_THIS_VERSION},
    {IDM_INSERT_CHART_OBJECT,       NOT_BUILT,       "CmdInsertChartObject",         NOT_BUILT_IN_THIS_VERSION},
    {IDM_INSERT_MACRO_SHEET,        NOT_BUILT,       "CmdInsertMacroSheet",          NOT_BUILT_IN_THIS_VERSION},
    {IDM_INSERT_FUNCTION,           NOT_BUILT,       "CmdInsertFunction",            NOT_BUILT_IN_THIS_VERSION},
    {IDM_AUTOSUM,                   NOT_BUILT,       "CmdInsertFunction",            NOT_BUILT_IN_THIS_VERSION},
    {IDM_DEFINE_NAME,               NOT_BUILT,       "CmdDefineName",                NOT_BUILT_IN_THIS_VERSION},
    {IDM_INSERT_COMMENT,            NOT_BUILT,       "CmdInsertComment",             NOT_BUILT_IN_THIS_VERSION},
    {172,                           NOT_BUILT,       "CmdInsertControl",             NOT_BUILT_IN_THIS_VERSION},
    {173,                           NOT_BUILT,       "CmdInsertControl",             NOT_BUILT_IN_THIS_VERSION},
    {174,                           NOT_BUILT,       "CmdInsertControl",             NOT_BUILT_IN_THIS_VERSION},
    {175,                           NOT_BUILT,       "CmdInsertControl",             NOT_BUILT_IN_THIS_VERSION},
    {176,                           NOT_BUILT,       "CmdInsertControl",             NOT_BUILT_IN_THIS_VERSION},
    {177,                           NOT_BUILT,       "CmdInsertControl",             NOT_BUILT_IN_THIS_VERSION},
    {178,                           NOT_BUILT,       "CmdInsertControl",             NOT_BUILT_IN_THIS_VERSION},
    {179,                           NOT_BUILT,       "CmdInsertControl",             NOT_BUILT_IN_THIS_VERSION},
    {180,                           NOT_BUILT,       "CmdInsertControl",             NOT_BUILT_IN_THIS_VERSION},
    {181,                           NOT_BUILT,       "CmdInsertDrawingObject",       NOT_BUILT_IN_THIS_VERSION},
    {182,                           NOT_BUILT,       "CmdInsertDrawingObject",       NOT_BUILT_IN_THIS_VERSION},
    {183,                           NOT_BUILT,       "CmdInsertDrawingObject",       NOT_BUILT_IN_THIS_VERSION},
    {184,                           NOT_BUILT,       "CmdInsertDrawingObject",       NOT_BUILT_IN_THIS_VERSION},
    {IDM_ENTER_DATE,                NOT_BUILT,       "CmdEnterDate",                 NOT_BUILT_IN_THIS_VERSION},
    {IDM_ENTER_TIME,                NOT_BUILT,       "CmdEnterTime",                 NOT_BUILT_IN_THIS_VERSION},
    {IDM_FORMAT_CELLS,              NOT_BUILT,       "CmdFormatCells",               NOT_BUILT_IN_THIS_VERSION},
    {IDM_ROW_HEIGHT,                NOT_BUILT,       "CmdRowHeight",                 NOT_BUILT_IN_THIS_VERSION},
    {IDM_ROW_AUTOFIT,               NOT_BUILT,       "CmdRowAutoFit",                NOT_BUILT_IN_THIS_VERSION},
    {IDM_HIDE_ROWS,                 NOT_BUILT,       "CmdHideRows",                  NOT_BUILT_IN_THIS_VERSION},
    {IDM_UNHIDE_ROWS,               NOT_BUILT,       "CmdUnhideRows",                NOT_BUILT_IN_THIS_VERSION},
    {IDM_COLUMN_WIDTH,              NOT_BUILT,       "CmdColumnWidth",               NOT_BUILT_IN_THIS_VERSION},
    {IDM_COLUMN_AUTOFIT,            NOT_BUILT,       "CmdColumnAutoFit",             NOT_BUILT_IN_THIS_VERSION},
    {IDM_HIDE_COLUMNS,              NOT_BUILT,       "CmdHideColumns",               NOT_BUILT_IN_THIS_VERSION},
    {IDM_UNHIDE_COLUMNS,            NOT_BUILT,       "CmdUnhideColumns",             NOT_BUILT_IN_THIS_VERSION},
    {IDM_STANDARD_WIDTH,            NOT_BUILT,       "CmdStandardWidth",             NOT_BUILT_IN_THIS_VERSION},
    {IDM_RENAME_SHEET,              NOT_BUILT,       "CmdRenameSheet",               NOT_BUILT_IN_THIS_VERSION},
    {IDM_HIDE_SHEET,                NOT_BUILT,       "CmdHideSheet",                 NOT_BUILT_IN_THIS_VERSION},
    {IDM_UNHIDE_SHEET,              NOT_BUILT,       "CmdUnhideSheet",               NOT_BUILT_IN_THIS_VERSION},
    {IDM_GRIDLINES,                 NOT_BUILT,       "CmdToggleGridlines",           NOT_BUILT_IN_THIS_VERSION},
    {IDM_HEADERS,                   NOT_BUILT,       "CmdToggleHeaders",             NOT_BUILT_IN_THIS_VERSION},
    {405,                           NOT_BUILT,       "CmdZoomPreset",                NOT_BUILT_IN_THIS_VERSION},
    {406,                           NOT_BUILT,       "CmdZoomPreset",                NOT_BUILT_IN_THIS_VERSION},
    {407,                           NOT_BUILT,       "CmdZoomPreset",                NOT_BUILT_IN_THIS_VERSION},
    {408,                           NOT_BUILT,       "CmdZoomPreset",                NOT_BUILT_IN_THIS_VERSION},
    {IDM_ZOOM_OTHER,                NOT_BUILT,       "CmdZoomOther",                 NOT_BUILT_IN_THIS_VERSION},
    {IDM_PROTECT_SHEET,             NOT_BUILT,       "CmdProtectSheet",              NOT_BUILT_IN_THIS_VERSION},
    {IDM_FORMULAS,                  NOT_BUILT,       "CmdToggleFormulas",            NOT_BUILT_IN_THIS_VERSION},
    {IDM_SHEET_TAB_COLOR,           NOT_BUILT,       "CmdSheetTabColor",             NOT_BUILT_IN_THIS_VERSION},
    {IDM_VERTICAL_SCROLL_BAR,       NOT_BUILT,       "CmdToggleVerticalScrollBar",   NOT_BUILT_IN_THIS_VERSION},
    {IDM_HORIZONTAL_SCROLL_BAR,     NOT_BUILT,       "CmdToggleHorizontalScrollBar", NOT_BUILT_IN_THIS_VERSION},
    {IDM_SHEET_TABS,                NOT_BUILT,       "CmdToggleSheetTabs",           NOT_BUILT_IN_THIS_VERSION},
    {IDM_TOOLBAR,                   NOT_BUILT,       "CmdToggleToolbar",             NOT_BUILT_IN_THIS_VERSION},
    {IDM_FORMULA_BAR,               NOT_BUILT,       "CmdToggleFormulaBar",          NOT_BUILT_IN_THIS_VERSION},
    {IDM_STATUS_BAR,                NOT_BUILT,       "CmdToggleStatusBar",           NOT_BUILT_IN_THIS_VERSION},
    {IDM_CONDITIONAL_FORMATTING,    NOT_BUILT,       "CmdConditionalFormatting",     NOT_BUILT_IN_THIS_VERSION},
    {IDM_FREEZE_PANES,              NOT_BUILT,       "CmdFreezePanes",               NOT_BUILT_IN_THIS_VERSION},
    {IDM_SORT,                      NOT_BUILT,       "CmdSort",                      NOT_BUILT_IN_THIS_VERSION},
    {IDM_AUTOFILTER,                NOT_BUILT,       "CmdAutoFilter",                NOT_BUILT_IN_THIS_VERSION},
    {IDM_SHOW_ALL,                  NOT_BUILT,       "CmdShowAllFilter",             NOT_BUILT_IN_THIS_VERSION},
    {IDM_ADVANCED_FILTER,           NOT_BUILT,       "CmdAdvancedFilter",            NOT_BUILT_IN_THIS_VERSION},
    {IDM_DATA_FORM,                 NOT_BUILT,       "CmdDataForm",                  NOT_BUILT_IN_THIS_VERSION},
    {IDM_DATA_VALIDATION,           NOT_BUILT,       "CmdDataValidation",            NOT_BUILT_IN_THIS_VERSION},
    {IDM_GOAL_SEEK,                 NOT_BUILT,       "CmdGoalSeek",                  NOT_BUILT_IN_THIS_VERSION},
};
// clang-format on
#undef NOT_BUILT

// Gives the table row for a command id, or NULL when there is none. The pointer leads into the
// constant table itself, so it stays valid for the whole run and the caller must not free it. A
// row that is found does not mean the command is built: IDM_PRINT gives a row whose handler does
// nothing, and only its state tells the difference. The parameter is 16 bits wide, so a larger
// value passed in keeps just its low word: 0x00010096 is searched as 0x0096, which is 150.
const CommandEntry* FindCommand(WORD id)
{
    // The loop variable has to be a reference. With a copy, the address returned below would be
    // that of a local that is gone once the function returns. The search is linear and asks for no
    // order, so rows may be grouped by menu and moved freely as long as their ids differ.
    for (const CommandEntry& entry : CommandTable) {
        // Ids are matched exactly, one row for each, with no ranges: 120 passes the rows for 118
        // and 119 and stops at its own, though all three name the same handler. The first match
        // wins, so a second row with an id already listed would never be reached.
        if (entry.id == id) return &entry;
    }
    // An id without a row is a different answer from a command that is not built, which has a row
    // and a handler that can be called. The caller has to test for NULL before it uses the
    // handler.
    return NULL;
}
