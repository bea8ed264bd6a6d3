// The main window and its children: formula bar, two scroll controls, corner
// box, sheet-tab arrows, status bar, and the rebar with the toolbar band and
// the formula-bar band laid out as the registry remembers them.
// CreateMainWindows, CaptureBarLayout.
#include "window/window.h"
#include "window/cell_entry.h"
#include "window/main_window.h"
#include "window/registry_settings.h"
#include "resources/resource_ids.h"

#include <commctrl.h>

// Builds the frame from the outside in: main window, its direct children, then a rebar that holds
// the toolbar and the formula bar as bands. Handles land in MainChildWindows and FrameChildWindows
// as they are made, and the band helpers read them from there, so the rebar, toolbar and formula
// bar must be stored before any band is inserted. BarLayout carries the band order, styles and
// widths both ways: it is read when the bands are created and refilled from the live rebar by
// CaptureBarLayout.
FrameChildWindowSet FrameChildWindows;

// TOOLBAR_ID is both the toolbar's control id and its band id. The formula bar has two numbers: 2
// as a control and 9 as a band.
enum { TOOLBAR_ID = 7, REBAR_ID = 8, FORMULA_BAR_BAND_ID = 9, STATUS_BAR_ID = 11 };
enum { FORMULA_BAR_ID = 2, VERTICAL_SCROLL_ID = 3, HORIZONTAL_SCROLL_ID = 4, TAB_ARROWS_ID = 6 };
enum { BAND_MIN_CHILD_HEIGHT = 22, STANDARD_IMAGES_DECLARED = 7 };

// Children start at the origin with zero size, so they show nothing until they are laid out. For a
// child window the menu argument of CreateWindowExW carries the control id. NULL comes back when
// creation fails.
static HWND CreateChild(const WCHAR* className, DWORD style, HWND parent, int id)
{
    return CreateWindowExW(0, className, L"", style, 0, 0, 0, 0, parent, (HMENU)(INT_PTR)id, Application.instance,
                           NULL);
}

// Buttons in toolbar order; image -1 marks a separator, and an image at or
// above 100 counts from the first of the program's own two images.
static const struct {
    int image;
    int command;
    // A state of 0 leaves the button greyed, which is how Undo starts.
    BYTE state;
} ToolbarButtons[] = {
    // image                   command               initial state
    {STD_FILENEW,              IDM_NEW,              TBSTATE_ENABLED},
    {STD_FILEOPEN,             IDM_OPEN,             TBSTATE_ENABLED},
    {STD_FILESAVE,             IDM_SAVE,             TBSTATE_ENABLED},
    {-1,                       0,                    0},
    {STD_CUT,                  IDM_CUT,              TBSTATE_ENABLED},
    {STD_COPY,                 IDM_COPY,             TBSTATE_ENABLED},
    {STD_PASTE,                IDM_PASTE,            TBSTATE_ENABLED},
    {-1,                       0,                    0},
    {STD_UNDO,                 IDM_UNDO,             0},
    {-1,                       0,                    0},
    {100,                      IDM_AUTOSUM,          TBSTATE_ENABLED},
    {101,                      IDM_INSERT_FUNCTION,  TBSTATE_ENABLED},
    {-1,                       0,                    0},
};
// The first ten rows, up to the separator after Undo, use standard images; the rest go in by a
// second call once the program's own images have an index. A row added before that point in the
// table must raise STANDARD_BUTTON_COUNT.
enum { STANDARD_BUTTON_COUNT = 10, OWN_IMAGE_BASE = 100 };

// Appends count rows of ToolbarButtons starting at first. The count may not exceed the 16 entries
// of the local array; the two calls pass 10 and 3.
static void AddToolbarButtons(HWND toolbar, int first, int count, int ownImageIndex)
{
    TBBUTTON buttons[16] = {};
    for (int i = 0; i < count; i++) {
        const auto& row = ToolbarButtons[first + i];
        TBBUTTON* button = &buttons[i];
        if (row.image < 0) {
            button->fsStyle = TBSTYLE_SEP;
            continue;
        }
        // With ownImageIndex 15, image 100 becomes 15 and image 101 becomes 16; smaller numbers
        // are used as they stand.
        button->iBitmap = row.image >= OWN_IMAGE_BASE ? ownImageIndex + row.image - OWN_IMAGE_BASE : row.image;
        button->idCommand = row.command;
        button->fsState = row.state;
        button->fsStyle = TBSTYLE_BUTTON;
    }
    SendMessageW(toolbar, TB_ADDBUTTONSW, (WPARAM)count, (LPARAM)buttons);
}

static HWND CreateToolbar(HWND rebar)
{
    HWND toolbar = CreateChild(TOOLBARCLASSNAMEW,
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | TBSTYLE_FLAT |
                                   TBSTYLE_TOOLTIPS | CCS_NODIVIDER | CCS_NORESIZE,
                               rebar, TOOLBAR_ID);
    if (!toolbar) return NULL;
    // The toolbar must know the structure size before any button is added, and the image size
    // before any bitmap is.
    SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(16, 16));
    TBADDBITMAP standard = {HINST_COMMCTRL, IDB_STD_SMALL_COLOR};
    // The control ignores the image count for its built-in bitmaps, so all the standard images are
    // loaded whatever is passed here.
    SendMessageW(toolbar, TB_ADDBITMAP, STANDARD_IMAGES_DECLARED, (LPARAM)&standard);
    AddToolbarButtons(toolbar, 0, STANDARD_BUTTON_COUNT, 0);
    // The program's two images follow the fifteen standard ones.
    TBADDBITMAP own = {Application.instance, IDB_TOOLBAR_FUNCTIONS};
    int ownIndex = (int)SendMessageW(toolbar, TB_ADDBITMAP, 2, (LPARAM)&own);
    AddToolbarButtons(toolbar, STANDARD_BUTTON_COUNT, (int)(sizeof ToolbarButtons / sizeof ToolbarButtons[0]) -
                                                          STANDARD_BUTTON_COUNT,
                      ownIndex);
    return toolbar;
}

static void InsertBand(HWND rebar, HWND child, int id, const BandSettings* band)
{
    REBARBANDINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_ID;
    info.fStyle = (UINT)band->style;
    info.hwndChild = child;
    info.cxMinChild = 0;
    info.cyMinChild = BAND_MIN_CHILD_HEIGHT;
    info.cx = (UINT)band->width;
    info.wID = (UINT)id;
    // Index -1 appends the band, so the order of the calls is the order on screen. The rebar also
    // becomes the parent of the child window.
    SendMessageW(rebar, RB_INSERTBANDW, (WPARAM)-1, (LPARAM)&info);
}

static void ShowBand(int id, int shown)
{
    // Bands can be dragged into another order, so the index is looked up from the id each time; -1
    // means there is no such band.
    int index = (int)SendMessageW(MainChildWindows.rebar, RB_IDTOINDEX, (WPARAM)id, 0);
    if (index >= 0) SendMessageW(MainChildWindows.rebar, RB_SHOWBAND, (WPARAM)index, shown ? TRUE : FALSE);
}

// The two bands in the remembered order, each shown or hidden by its switch.
static void InsertBarBands(HWND main)
{
    RECT client;
    GetClientRect(main, &client);
    // The client width is passed in, and BarLayout must be filled before the order and the bands
    // are taken from it below.
    ReadBarLayout(client.right - client.left);
    HWND rebar = MainChildWindows.rebar;
    if (BarLayout.formulaBarFirst) {
        InsertBand(rebar, MainChildWindows.formulaBar, FORMULA_BAR_BAND_ID, &BarLayout.formulaBar);
        InsertBand(rebar, MainChildWindows.toolbar, TOOLBAR_ID, &BarLayout.toolbar);
    } else {
        InsertBand(rebar, MainChildWindows.toolbar, TOOLBAR_ID, &BarLayout.toolbar);
        InsertBand(rebar, MainChildWindows.formulaBar, FORMULA_BAR_BAND_ID, &BarLayout.formulaBar);
    }
    ShowBand(TOOLBAR_ID, BarSettings.toolbarShown);
    ShowBand(FORMULA_BAR_BAND_ID, BarSettings.formulaBarShown);
}

void CreateMainWindows()
{
    HWND main = CreateWindowExW(0, L"Cellvane", L"Cellvane",
                                WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, NULL, NULL, Application.instance, NULL);
    if (!main) return;
    MainChildWindows.main = main;
    HWND bar = CreateChild(L"EDIT", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                           main, FORMULA_BAR_ID);
    MainChildWindows.formulaBar = bar;
    // The bar's keys and clicks go to FormulaBarEditProc first.
    FrameChildWindows.formulaBarProc =
        bar ? (WNDPROC)SetWindowLongPtrW(bar, GWLP_WNDPROC, (LONG_PTR)FormulaBarEditProc) : NULL;
    // The low style bit is what sets the vertical control apart from the horizontal one.
    FrameChildWindows.verticalScroll = CreateChild(L"ScrollControl", WS_CHILD | WS_VISIBLE | 1, main, VERTICAL_SCROLL_ID);
    FrameChildWindows.horizontalScroll = CreateChild(L"ScrollControl", WS_CHILD | WS_VISIBLE, main, HORIZONTAL_SCROLL_ID);
    FrameChildWindows.cornerBox = CreateChild(L"STATIC", WS_CHILD | WS_VISIBLE, main, -1);
    HWND arrows = CreateChild(UPDOWN_CLASSW, WS_CHILD | WS_VISIBLE | UDS_HORZ, main, TAB_ARROWS_ID);
    FrameChildWindows.tabArrows = arrows;
    if (arrows) {
        // The low word is the upper limit, 2, and the high word the lower, 0. Resting at 1 leaves
        // room for one step either way.
        SendMessageW(arrows, UDM_SETRANGE, 0, MAKELPARAM(2, 0));
        SendMessageW(arrows, UDM_SETPOS, 0, MAKELPARAM(1, 0));
    }
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES | ICC_COOL_CLASSES};
    // Registers the status bar, toolbar and rebar classes, so it has to come before those windows
    // are created.
    InitCommonControlsEx(&controls);
    FrameChildWindows.statusBar = CreateChild(STATUSCLASSNAMEW, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, main, STATUS_BAR_ID);
    LayoutStatusBarParts();
    HWND rebar = CreateChild(REBARCLASSNAMEW,
                             WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | RBS_BANDBORDERS,
                             main, REBAR_ID);
    MainChildWindows.rebar = rebar;
    if (!rebar) return;
    MainChildWindows.toolbar = CreateToolbar(rebar);
    InsertBarBands(main);
}

// Copies one band's place, style and width into *band. When the band is missing or the query
// fails, *band keeps its earlier values.
static void CaptureBand(int id, BandSettings* band)
{
    int index = (int)SendMessageW(MainChildWindows.rebar, RB_IDTOINDEX, (WPARAM)id, 0);
    if (index < 0) return;
    REBARBANDINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = RBBIM_STYLE | RBBIM_SIZE;
    if (!SendMessageW(MainChildWindows.rebar, RB_GETBANDINFOW, (WPARAM)index, (LPARAM)&info)) return;
    band->position = index;
    band->style = (int)info.fStyle;
    band->width = (int)info.cx;
}

void CaptureBarLayout()
{
    // A destroyed rebar leaves its old handle behind, so the handle is tested too; BarLayout then
    // stays as it was.
    if (!MainChildWindows.rebar || !IsWindow(MainChildWindows.rebar)) return;
    CaptureBand(TOOLBAR_ID, &BarLayout.toolbar);
    CaptureBand(FORMULA_BAR_BAND_ID, &BarLayout.formulaBar);
    // Positions count from 0: with the toolbar at 1 and the formula bar at 0 this gives 1, and
    // InsertBarBands then adds the formula bar first.
    BarLayout.formulaBarFirst = BarLayout.toolbar.position > BarLayout.formulaBar.position;
}
