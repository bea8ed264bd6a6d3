// The nineteen window classes of the program, registered in table order at
// start-up: the main window, the picker controls and their lists, the pop-up
// lists, the scroll control, the comment window and the previews. RegisterWindowClasses.
#include "window/window.h"
#include "window/main_window.h"
#include "window/view_layout.h"
#include "window/picker_controls.h"
#include "window/popup_lists.h"
#include "objects/controls.h"
#include "resources/resource_ids.h"

// clang-format off
const WindowClassEntry WindowClassTable[WINDOW_CLASS_COUNT] = {
    // class name, procedure and its name, class style, window extra bytes, state. The
    // classes without a procedure of their own take the default window
    // procedure: such a window paints nothing and answers nothing.
    {L"Cellvane",           CellvaneWndProc, "CellvaneWndProc", CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, 0, OWN_PROCEDURE},
    {L"ArrowPicker",        ArrowPickerWndProc, "ArrowPickerWndProc",         0, 4, OWN_PROCEDURE},
    {L"ArrowPickerList",    ArrowPickerListWndProc, "ArrowPickerListWndProc",     CS_SAVEBITS, 4, OWN_PROCEDURE},
    {L"BorderExemplar",     BorderExemplarWndProc, "BorderExemplarWndProc",      0, 4, OWN_PROCEDURE},
    {L"BorderPicker",       BorderPickerWndProc, "BorderPickerWndProc",        0, 8, OWN_PROCEDURE},
    {L"BorderPickerList",   BorderPickerListWndProc, "BorderPickerListWndProc",    CS_SAVEBITS, 4, OWN_PROCEDURE},
    {L"ColorPicker",        ColorPickerWndProc, "ColorPickerWndProc",         0, 8, OWN_PROCEDURE},
    {L"ColorPickerList",    ColorPickerListWndProc, "ColorPickerListWndProc",     CS_SAVEBITS, 4, OWN_PROCEDURE},
    {L"LinePicker",         LinePickerWndProc, "LinePickerWndProc",          0, 4, OWN_PROCEDURE},
    {L"LinePickerList",     LinePickerListWndProc, "LinePickerListWndProc",      CS_SAVEBITS, 4, OWN_PROCEDURE},
    {L"MarkerPicker",       MarkerPickerWndProc, "MarkerPickerWndProc",        0, 4, OWN_PROCEDURE},
    {L"MarkerPickerList",   MarkerPickerListWndProc, "MarkerPickerListWndProc",    CS_SAVEBITS, 4, OWN_PROCEDURE},
    {L"PatternPicker",      PatternPickerWndProc, "PatternPickerWndProc",       0, 4, OWN_PROCEDURE},
    {L"PatternPickerList",  PatternPickerListWndProc, "PatternPickerListWndProc",   CS_SAVEBITS, 4, OWN_PROCEDURE},
    {L"FilterComboList",    FilterComboListWndProc, "FilterComboListWndProc", CS_SAVEBITS, 4, OWN_PROCEDURE},
    {L"ObjectComboList",    ObjectComboListWndProc, "ObjectComboListWndProc", CS_SAVEBITS, 4, OWN_PROCEDURE},
    {L"ScrollControl",      ScrollControlWndProc, "ScrollControlWndProc", 0, 28, OWN_PROCEDURE},
    {L"Comment",            CommentWndProc, "CommentWndProc", CS_SAVEBITS, 0, OWN_PROCEDURE},
    {L"FontPreview",        FontPreviewWndProc, "FontPreviewWndProc",         0, 4, OWN_PROCEDURE},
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
