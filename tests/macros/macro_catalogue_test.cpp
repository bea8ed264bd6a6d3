// The installed library: the built-in catalogue's rows in their order, with
// every macro-control function, CALL, the file functions, the macro
// commands built and the messages running a routine of the macros' own.
#include "functions/functions.h"
#include "tests/macros/macro_test_support.h"

#include <string.h>
#include <wchar.h>

namespace {

// Compares the built-in catalogue with the function library that is installed when the macro
// runner is in place, row by row at the same index. Names, letters and flags must be equal, and
// the routine pointer must differ exactly where the runner supplies its own. Which rows those are
// is worked out from the function's category plus a list of names, so a routine replaced without
// being listed fails just as a listed one that was not replaced.
class MacroCatalogueTest : public MacroTest {};

TEST_F(MacroCatalogueTest, EveryMacroControlRowRunsItsOwnRoutine)
{
    // The loop indexes both tables up to this size, so a shorter installed table must stop the
    // test here.
    ASSERT_EQ(MAIN_CATALOGUE_SIZE, FunctionLibrary.functionCount);
    // The installed rows must be a separate array. If both pointers named one table, each routine
    // would be compared with itself and no replacement could show.
    ASSERT_NE(FunctionCatalogue, FunctionLibrary.functions);
    for (int i = 0; i < MAIN_CATALOGUE_SIZE; i++) {
        const FunctionEntry* built = &FunctionCatalogue[i];
        const FunctionEntry* installed = &FunctionLibrary.functions[i];
        SCOPED_TRACE(testing::Message() << std::wstring(built->name));
        // Equal names at equal indexes prove that the order is kept, which the routine comparison
        // below depends on.
        EXPECT_STREQ(built->name, installed->name);
        EXPECT_STREQ(built->letters, installed->letters);
        EXPECT_EQ(built->flags, installed->flags);
        // END.IF gives TRUE, the routine the catalogue already names.
        static const wchar_t* const others[] = {L"CALL", L"DIRECTORY", L"FCLOSE", L"FILE.DELETE", L"FOPEN",
                                                L"FPOS", L"FREAD", L"FREADLN", L"FSIZE", L"FWRITE", L"FWRITELN",
                                                L"ACTIVATE",
                                                L"ALIGNMENT",
                                                L"BORDER",
                                                L"CELL.PROTECTION",
                                                L"CLEAR",
                                                L"COPY",
                                                L"CUT",
                                                L"EDIT.DELETE",
                                                L"FILL.DOWN",
                                                L"FILL.LEFT",
                                                L"FILL.RIGHT",
                                                L"FILL.UP",
                                                L"FONT.PROPERTIES",
                                                L"FORMAT.NUMBER",
                                                L"INSERT",
                                                L"PASTE",
                                                L"PATTERNS",
                                                L"SAVE",
                                                L"SELECT",
                                                L"SORT",
                                                L"STANDARD.WIDTH",
                                                L"WORKBOOK.ACTIVATE",
                                                L"WORKBOOK.INSERT",
                                                L"BEEP",
                                                L"EDIT.COLOR",
                                                L"COLOR.PALETTE",
                                                L"ON.SHEET",
                                                L"FILTER.SHOW.ALL",
                                                L"GOAL.SEEK",
                                                L"CALCULATE.NOW",
                                                L"PASTE.SPECIAL",
                                                L"PROTECT.DOCUMENT",
                                                L"UNDO",
                                                L"WORKBOOK.DELETE",
                                                L"WORKBOOK.HIDE",
                                                L"WORKBOOK.NAME",
                                                L"WORKBOOK.UNHIDE",
                                                L"ALERT", L"INPUT", L"MESSAGE",
                                                L"ACTIVE.CELL", L"CALLER", L"DEREF", L"EVALUATE", L"GET.NOTE", L"GET.OBJECT",
                                                L"NOTE", L"REFTEXT", L"SELECTION", L"TEXTREF"};
        // Rows of the macro-control category are expected to be replaced without being listed;
        // END.IF is the exception.
        int runner = FunctionCategoryOf(built) == CATEGORY_MACRO_CONTROL && wcscmp(built->name, L"END.IF") != 0;
        // Listed names add to the category rule and never take away from it. A misspelt name in
        // the list matches no row, so the row it was meant for is still expected to keep its
        // built-in routine and fails if it was replaced.
        for (const wchar_t* name : others) runner |= wcscmp(built->name, name) == 0;
        // Checks both directions: BEEP is listed, so its two pointers must differ, while a row
        // outside the category and the list must have the same pointer in both tables.
        EXPECT_EQ(runner, installed->routine != built->routine);
    }
}

}  // namespace
