// The nineteen window classes of the program, registered in table order at
// start-up: the main window, the picker controls and their lists, the pop-up
// lists, the scroll control, the comment window and the previews. RegisterWindowClasses.
#include "window/window.h"
#include "objects/controls.h"
#include "resources/resource_ids.h"

// clang-format off
const WindowClassEntry WindowClassTable[WINDOW_CLASS_COUNT] = {
    // class name, procedure and its name, class style, window extra bytes, state. The
    // classes whose controls are not built in this version take the default
    // window procedure: such a window paints nothing and answers nothing.
    {L"Cellvane",           CellvaneWndProc, "CellvaneWndProc", CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, 0, BUILT},
    {L"ArrowPicker",        DefWindowProcW, "ArrowPickerWndProc",         0, 4, NOT_BUILT_IN_THIS_VERSION},
    {L"ArrowPickerList",    DefWindowProcW, "ArrowPickerListWndProc",     CS_SAVEBITS, 4, NOT_BUILT_IN_THIS_VERSION},
    {L"BorderExemplar",     DefWindowProcW, "BorderExemplarWndProc",      0, 4, NOT_BUILT_IN_THIS_VERSION},
    {L"BorderPicker",       DefWindowProcW, "BorderPickerWndProc",        0, 8, NOT_BUILT_IN_THIS_VERSION},
    {L"BorderPickerList",   DefWindowProcW, "BorderPickerListWndProc",    CS_SAVEBITS, 4, NOT_BUILT_IN_THIS_VERSION},
    {L"ColorPicker",        DefWindowProcW, "ColorPickerWndProc",         0, 8, NOT_BUILT_IN_THIS_VERSION},
    {L"ColorPickerList",    DefWindowProcW, "ColorPickerListWndProc",     CS_SAVEBITS, 4, NOT_BUILT_IN_THIS_VERSION},
    {L"LinePicker",         DefWindowProcW, "LinePickerWndProc",          0, 4, NOT_BUILT_IN_THIS_VERSION},
    {L"LinePickerList",     DefWindowProcW, "LinePickerListWndProc",      CS_SAVEBITS, 4, NOT_BUILT_IN_THIS_VERSION},
    {L"MarkerPicker",       DefWindowProcW, "MarkerPickerWndProc",        0, 4, NOT_BUILT_IN_THIS_VERSION},
    {L"MarkerPickerList",   DefWindowProcW, "MarkerPickerListWndProc",    CS_SAVEBITS, 4, NOT_BUILT_IN_THIS_VERSION},
    {L"PatternPicker",      DefWindowProcW, "PatternPickerWndProc",       0, 4, NOT_BUILT_IN_THIS_VERSION},
    {L"PatternPickerList",  DefWindowProcW, "PatternPickerListWndProc",   CS_SAVEBITS, 4, NOT_BUILT_IN_THIS_VERSION},
    {L"FilterComboList",    DefWindowProcW, "FilterComboListWndProc",     CS_SAVEBITS, 4, NOT_BUILT_IN_THIS_VERSION},
    {L"ObjectComboList",    ObjectComboListWndProc, "ObjectComboListWndProc", CS_SAVEBITS, 4, BUILT},
    {L"ScrollControl",      ScrollControlWndProc, "ScrollControlWndProc", 0, 28, BUILT},
    {L"Comment",            CommentWndProc, "CommentWndProc", CS_SAVEBITS, 0, BUILT},
    {L"FontPreview",        DefWindowProcW, "FontPreviewWndProc",         0, 4, NOT_BUILT_IN_THIS_VERSION},
};
// clang-format on

int RegisterWindowClasses()
{
    for (int i = 0; i < WINDOW_CLASS_COUNT; i++) {
        const WindowClassEntry* entry = &WindowClassTable[i];
        WNDCLASSW wc = {};
        wc.style = entry->style;
        wc.lpfnWndProc = entry->procedure;
        wc.cbWndExtra = entry->extraBytes;
        wc.hInstance = Application.instance;
        wc.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
        wc.lpszClassName = entry->name;
        // Only the main window's class has the icon and the menu.
        if (i == 0) {
            wc.hIcon = LoadIconW(Application.instance, MAKEINTRESOURCEW(IDI_CELLVANE));
            wc.lpszMenuName = MAKEINTRESOURCEW(IDR_MAIN_MENU);
        }
        if (!RegisterClassW(&wc)) return 1;
    }
    return 0;
}
