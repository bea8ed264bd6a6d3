// Keeping the active sheet's tab in the tab strip, with the strip's geometry
// set here as a layout leaves it.
#include "tests/common/test_support.h"
#include "window/view_layout.h"

#include <string.h>

namespace {

class SheetTabScrollTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        saved = GridMetrics;
        savedLayout = ViewLayout;
        // Only the tabs follow an activation here: a layout of the real
        // window would replace the strip's geometry set below.
        ViewServiceTable tabsOnly = NullViewServices;
        tabsOnly.scrollSheetTabsToActive = ScrollSheetTabStrip;
        savedView = InstallViewServices(&tabsOnly);
        ASSERT_EQ(1, CreateWorkbook(NULL));
        static const wchar_t* const names[] = {L"Second", L"Third", L"A much longer fourth", L"Fifth"};
        for (const wchar_t* name : names) {
            ASSERT_EQ(1, InsertSheet(CurrentWorkbook()->sheetCount, name, SK_WORKSHEET, SHEET_NO_UNDO));
        }
        // A bottom bar 16 pixels high (slanted tab ends 8 wide), the strip from x = 30.
        GridMetrics.cellAreaBottom = 400;
        GridMetrics.clientAreaBottom = 416;
        ViewLayout.tabArrowsRight = 30;
    }
    void TearDown() override
    {
        InstallViewServices(&savedView);
        GridMetrics = saved;
        ViewLayout = savedLayout;
        ModelTest::TearDown();
    }
    // The name's width in the tab font, measured here on the screen.
    int NameWidth(int sheet)
    {
        HDC dc = GetDC(NULL);
        HGDIOBJ old = SelectObject(dc, CurrentWorkbook()->tabFont);
        const WCHAR* name = CurrentWorkbook()->sheets[sheet]->name;
        SIZE size;
        GetTextExtentPoint32W(dc, name, (int)wcslen(name), &size);
        SelectObject(dc, old);
        ReleaseDC(NULL, dc);
        return size.cx;
    }
    // The strip's right end at which the active tab just fits with `first`
    // the first shown tab: the tabs from there up to the active one, each its
    // name's width + 8, then the active name + 16.
    int FittingRight(int first, int active)
    {
        int x = ViewLayout.tabArrowsRight;
        for (int i = first; i < active; i++) {
            if (CurrentWorkbook()->sheets[i]->visibility == 0) x += NameWidth(i) + 8;
        }
        return x + NameWidth(active) + 16;
    }
    GridMetricsRecord saved;
    ViewLayoutRecord savedLayout;
    ViewServiceTable savedView;
};

TEST_F(SheetTabScrollTest, TheFirstShownTabMovesUntilTheActiveTabFitsOrIsFirst)
{
    struct Case {
        const char* name;
        int first, active, hidden;  // hidden: a sheet with visibility 1, -1 none
        int fitFirst;               // the strip ends where the active tab just fits from this first tab
        int shrink;                 // pixels taken off that end
        int expected;
    };
    static const Case cases[] = {
        {"all tabs fit: the first tab stays", 0, 4, -1, 0, 0, 0},
        {"one pixel short: one tab further", 0, 4, -1, 0, 1, 1},
        {"room from the third tab on", 0, 4, -1, 2, 0, 2},
        {"one pixel short of that", 0, 4, -1, 2, 1, 3},
        {"the active tab wider than the strip is shown first", 0, 4, -1, 4, 1, 4},
        {"a strip of no width shows the active tab first", 0, 3, -1, 4, 10000, 3},
        {"a hidden sheet is passed over", 0, 4, 2, 1, 1, 3},
        {"a hidden first tab moves forward", 0, 4, 0, 0, -10000, 1},
        {"an active sheet before the first tab becomes first", 3, 1, -1, 0, -10000, 1},
        {"an active first tab stays", 2, 2, -1, 2, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workbook* book = CurrentWorkbook();
        for (int i = 0; i < book->sheetCount; i++) book->sheets[i]->visibility = i == c.hidden ? 1 : 0;
        book->activeSheet = c.active;
        book->firstVisibleTab = (int16_t)c.first;
        ViewLayout.tabStripRight = FittingRight(c.fitFirst, c.active) - c.shrink;
        ScrollSheetTabStrip();
        EXPECT_EQ(c.expected, book->firstVisibleTab);
    }
}

TEST_F(SheetTabScrollTest, ActivatingTheLastAndThenTheFirstSheetScrollsTheTabsBothWays)
{
    ViewLayout.tabStripRight = FittingRight(2, 4);
    CurrentWorkbook()->activeSheet = 0;
    CurrentWorkbook()->firstVisibleTab = 0;
    ActivateSheet(4);
    EXPECT_EQ(2, CurrentWorkbook()->firstVisibleTab);
    ActivateSheet(0);
    EXPECT_EQ(0, CurrentWorkbook()->firstVisibleTab);
}

}  // namespace
