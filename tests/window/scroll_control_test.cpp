// The scroll control driven by its own mouse messages inside a parent that
// records every WM_VSCROLL and WM_HSCROLL it is sent.
#include "objects/controls.h"
#include "tests/window/gui_test_support.h"

#include <vector>

namespace {

// Sends mouse and timer messages straight to a scroll control and checks which scroll
// notifications its parent gets. The parent's window procedure appends them to one shared list,
// which set-up empties and the tests clear again before the steps they count. The tests give a bar
// a range, page and position, compute its part edges with the same numbers, and aim their presses
// from those edges. Notifications are expected as soon as SendMessageW returns; only the timer's
// own repeats need the message pump.
struct Notification {
    UINT message;
    int code;
    int position;
};
// At namespace scope because the window procedure has no access to the fixture.
std::vector<Notification> Received;

LRESULT CALLBACK RecordingParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_VSCROLL || message == WM_HSCROLL) {
        // The low word of wParam is the scroll code and the high word the position. The cast
        // through short keeps the sign, so 0xFFFF reads as -1 and not as 65535.
        Received.push_back({message, LOWORD(wParam), (int)(short)HIWORD(wParam)});
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

enum { BAR_LENGTH = 200, BAR_WIDTH = 20 };

class ScrollControlTest : public GuiTest {
protected:
    HWND parent = NULL;
    // A test that destroys the bar in a loop sets this back to NULL, so that TearDown does not
    // destroy it a second time.
    HWND bar = NULL;

    void SetUp() override
    {
        GuiTest::SetUp();
        WNDCLASSW wc = {};
        wc.lpfnWndProc = RecordingParentProc;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.lpszClassName = L"ScrollControlTestParent";
        RegisterClassW(&wc);    // fails harmlessly when an earlier test registered it
        parent = CreateWindowExW(0, L"ScrollControlTestParent", L"", WS_POPUP | WS_VISIBLE, 100, 100, 300, 300, NULL,
                                 NULL, GetModuleHandleW(NULL), NULL);
        ASSERT_NE((HWND)NULL, parent);
        Received.clear();
    }
    void TearDown() override
    {
        // The bar goes first, since destroying the parent would destroy its children too and leave
        // this handle stale.
        if (bar) DestroyWindow(bar);
        if (parent) DestroyWindow(parent);
        GuiTest::TearDown();
    }
    // Creates the bar in the parent's top left corner and sets its range, page and position in one
    // message. The control is expected to answer 0 whatever the position.
    void Make(int vertical, int minimum, int maximum, int page, int position)
    {
        int width = vertical ? BAR_WIDTH : BAR_LENGTH, height = vertical ? BAR_LENGTH : BAR_WIDTH;
        bar = CreateWindowExW(0, L"ScrollControl", L"", WS_CHILD | WS_VISIBLE | (vertical ? SBS_VERT : 0), 0, 0,
                              width, height, parent, NULL, GetModuleHandleW(NULL), NULL);
        ASSERT_NE((HWND)NULL, bar);
        SCROLLINFO info = {sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, minimum, maximum, (UINT)page, position, 0};
        EXPECT_EQ(0, SendMessageW(bar, SBM_SETSCROLLINFO, TRUE, (LPARAM)&info));
    }
    // Client coordinates along the bar: (t, across) for a vertical one.
    LPARAM At(int t) const
    {
        int vertical = (GetWindowLongW(bar, GWL_STYLE) & SBS_VERT) != 0;
        return vertical ? MAKELPARAM(BAR_WIDTH / 2, t) : MAKELPARAM(t, BAR_WIDTH / 2);
    }
    // Fills in the edges along the bar. The first arrow runs from parts[0] to parts[1], the track
    // before the thumb to parts[2], the thumb to parts[3], the track after it to parts[4] and the
    // second arrow to parts[5]. The numbers have to match those given to Make, or the presses miss
    // their parts.
    void Parts(int parts[SCROLL_PART_EDGES], int minimum, int maximum, int page, int position, int vertical)
    {
        RECT client;
        GetClientRect(bar, &client);
        ComputeScrollBarParts(&client, parts, minimum, maximum, page, position,
                              vertical ? SCROLL_VERTICAL : SCROLL_HORIZONTAL);
    }
};

TEST_F(ScrollControlTest, ScrollInfoReadsBackWhatWasSetAndTheTrackPosition)
{
    Make(1, 3, 70, 8, 12);
    SCROLLINFO info = {sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, SendMessageW(bar, SBM_GETSCROLLINFO, 0, (LPARAM)&info));
    EXPECT_EQ(3, info.nMin);
    EXPECT_EQ(70, info.nMax);
    EXPECT_EQ(8u, info.nPage);
    EXPECT_EQ(12, info.nPos);
    // Without a drag the track position reads 0, not the current position 12.
    EXPECT_EQ(0, info.nTrackPos);
    EXPECT_TRUE(Received.empty());
}

TEST_F(ScrollControlTest, PressesOnEachPartSendTheirCodesToTheParent)
{
    struct Case {
        int vertical;
        int part;           // which stretch is pressed: 0 first arrow, 1 track before, 2 track after, 3 second arrow
        UINT message;
        int code;
    };
    static const Case cases[] = {
        {1, 0, WM_VSCROLL, SB_LINEUP},   {1, 1, WM_VSCROLL, SB_PAGEUP},
        {1, 2, WM_VSCROLL, SB_PAGEDOWN}, {1, 3, WM_VSCROLL, SB_LINEDOWN},
        {0, 0, WM_HSCROLL, SB_LINEUP},   {0, 3, WM_HSCROLL, SB_LINEDOWN},
        {0, 2, WM_HSCROLL, SB_PAGEDOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vertical " << c.vertical << " part " << c.part);
        Make(c.vertical, 0, 99, 10, 40);
        int parts[SCROLL_PART_EDGES];
        Parts(parts, 0, 99, 10, 40, c.vertical);
        ASSERT_TRUE(ScrollBarHasThumb(parts));
        // One point for each part number, one pixel inside the stretch and well away from the
        // thumb.
        const int points[] = {parts[0] + 1, parts[1] + 1, parts[4] - 1, parts[5] - 1};
        Received.clear();
        SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, At(points[c.part]));
        SendMessageW(bar, WM_LBUTTONUP, 0, At(points[c.part]));
        // The count is taken after the release, so it also shows that letting go of an arrow or
        // the track sends nothing more.
        ASSERT_EQ(1u, Received.size());
        EXPECT_EQ(c.message, Received[0].message);
        EXPECT_EQ(c.code, Received[0].code);
        DestroyWindow(bar);
        bar = NULL;
    }
}

TEST_F(ScrollControlTest, AHeldArrowRepeatsOnlyWhileThePointerIsOverIt)
{
    Make(1, 0, 99, 10, 40);
    int parts[SCROLL_PART_EDGES];
    Parts(parts, 0, 99, 10, 40, 1);
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, At(parts[0] + 1));
    // The press itself sends the first code at once, before any timer tick.
    ASSERT_EQ(1u, Received.size());
    // The repeat timer keeps sending while the button is held over the arrow.
    EXPECT_TRUE(PumpUntil([] { return Received.size() >= 4; }, 5000));
    for (const Notification& n : Received) EXPECT_EQ(SB_LINEUP, n.code);

    SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, At(parts[4] - 1));
    // Lets messages already waiting run out before the count is taken as the baseline.
    PumpMessages(50);
    size_t off = Received.size();
    // A tick sent by hand tests the pointer check without depending on the clock: off the arrow it
    // adds nothing, and back over the arrow exactly one.
    SendMessageW(bar, WM_TIMER, 1, 0);
    EXPECT_EQ(off, Received.size());
    SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, At(parts[0] + 1));
    SendMessageW(bar, WM_TIMER, 1, 0);
    EXPECT_EQ(off + 1, Received.size());
    SendMessageW(bar, WM_LBUTTONUP, 0, At(parts[0] + 1));
    size_t released = Received.size();
    // The release has to stop the timer, so pumping for a while afterwards must bring no new
    // notification.
    PumpMessages(700);
    EXPECT_EQ(released, Received.size());
    EXPECT_NE(bar, GetCapture());
}

TEST_F(ScrollControlTest, DraggingTheThumbTracksPositionsWithinTheRangeAndReleaseReportsTheLast)
{
    struct Case {
        int page;
        int lastPosition;   // where the thumb dragged past the end stops
    };
    // With page 10 on 0 to 99 the last position is 99 - 10 + 1 = 90, where the page ends at the
    // maximum. With page 0 the thumb goes all the way to 99.
    static const Case cases[] = {{10, 90}, {0, 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page);
        Make(1, 0, 99, c.page, 40);
        int parts[SCROLL_PART_EDGES];
        Parts(parts, 0, 99, c.page, 40, 1);
        ASSERT_TRUE(ScrollBarHasThumb(parts));
        if (c.page == 0) {
            // Without a page there is no proportion to show, so the thumb takes the system's fixed
            // height.
            EXPECT_EQ(GetSystemMetrics(SM_CYVTHUMB), parts[3] - parts[2]);
        }
        Received.clear();
        // Pressing the thumb without moving it already reports a track, at the unchanged position
        // 40.
        int grab = parts[2] + 2;
        SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, At(grab));
        ASSERT_EQ(1u, Received.size());
        EXPECT_EQ(SB_THUMBTRACK, Received[0].code);
        EXPECT_EQ(40, Received[0].position);

        // 50 pixels past the end of the bar, so the position has to be clamped to the last one.
        SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, At(BAR_LENGTH + 50));
        ASSERT_EQ(2u, Received.size());
        EXPECT_EQ(SB_THUMBTRACK, Received[1].code);
        EXPECT_EQ(c.lastPosition, Received[1].position);
        // Further along nothing changes, so nothing is sent.
        SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, At(BAR_LENGTH + 90));
        EXPECT_EQ(2u, Received.size());

        // Above the bar the position is clamped to the minimum, 0.
        SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, At(-50));
        ASSERT_EQ(3u, Received.size());
        EXPECT_EQ(0, Received[2].position);
        // The parent never moved the position; the release still reports the last track.
        SendMessageW(bar, WM_LBUTTONUP, 0, At(-50));
        ASSERT_EQ(4u, Received.size());
        EXPECT_EQ(SB_THUMBPOSITION, Received[3].code);
        EXPECT_EQ(0, Received[3].position);
        EXPECT_NE(bar, GetCapture());
        SCROLLINFO info = {sizeof info, SIF_POS | SIF_TRACKPOS, 0, 0, 0, 0, 0};
        SendMessageW(bar, SBM_GETSCROLLINFO, 0, (LPARAM)&info);
        // A drag does not change the stored position: it is still 40 because the parent never set
        // a new one.
        EXPECT_EQ(40, info.nPos);
        DestroyWindow(bar);
        bar = NULL;
    }
}

TEST_F(ScrollControlTest, ATrackWithoutAThumbSendsNothing)
{
    // An empty range, and a bar too short for its thumb.
    Make(1, 5, 5, 0, 5);
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, At(BAR_LENGTH / 2));
    SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, At(BAR_LENGTH / 2 + 30));
    SendMessageW(bar, WM_LBUTTONUP, 0, At(BAR_LENGTH / 2 + 30));
    EXPECT_TRUE(Received.empty());
    DestroyWindow(bar);
    int a = GetSystemMetrics(SM_CYVSCROLL);
    // Two arrows of height a leave a track of 3 pixels, too short for a thumb even though the
    // range 0 to 99 could scroll.
    bar = CreateWindowExW(0, L"ScrollControl", L"", WS_CHILD | WS_VISIBLE | SBS_VERT, 0, 0, BAR_WIDTH, 2 * a + 3,
                          parent, NULL, GetModuleHandleW(NULL), NULL);
    SCROLLINFO info = {sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 0, 0, 0};
    SendMessageW(bar, SBM_SETSCROLLINFO, TRUE, (LPARAM)&info);
    // a + 1 and a + 2 both fall into that short track, just past the first arrow.
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, At(a + 1));
    SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, At(a + 2));
    SendMessageW(bar, WM_LBUTTONUP, 0, At(a + 2));
    EXPECT_TRUE(Received.empty());
}

} // namespace
