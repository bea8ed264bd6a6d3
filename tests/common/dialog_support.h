// Driving a dialog of the program without a modal loop: its template made
// into a modeless dialog with its own procedure, controls set and read and
// buttons pressed by sending it the messages a user's actions send. Every
// message is sent, so each step has run when the call returns.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

class ModelessDialog {
public:
    ModelessDialog(int templateId, DLGPROC procedure, LPARAM parameter)
    {
        window = CreateDialogParamW(GetModuleHandleW(NULL), MAKEINTRESOURCEW(templateId), NULL, procedure, parameter);
        EXPECT_NE(window, (HWND)NULL) << "dialog template " << templateId;
    }
    ~ModelessDialog()
    {
        if (window) DestroyWindow(window);
    }
    ModelessDialog(const ModelessDialog&) = delete;
    ModelessDialog& operator=(const ModelessDialog&) = delete;

    HWND Handle() const { return window; }
    HWND Item(int id) const { return GetDlgItem(window, id); }

    // Types the text into the edit control, which tells the dialog of the change.
    void SetText(int id, const wchar_t* text) const { SetWindowTextW(Item(id), text); }
    std::wstring Text(int id) const
    {
        WCHAR text[1024] = L"";
        GetWindowTextW(Item(id), text, 1024);
        return text;
    }
    // A click on the button: BN_CLICKED from the control.
    void Press(int id) const { SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)Item(id)); }
    // Chooses the item of the list box as a click does (LBN_SELCHANGE).
    void ChooseListItem(int id, int index) const
    {
        SendMessageW(Item(id), LB_SETCURSEL, (WPARAM)index, 0);
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), (LPARAM)Item(id));
    }
    // The items of a list box in its order.
    std::vector<std::wstring> ListItems(int id) const
    {
        std::vector<std::wstring> items;
        int count = (int)SendMessageW(Item(id), LB_GETCOUNT, 0, 0);
        for (int i = 0; i < count; i++) {
            WCHAR text[512] = L"";
            if ((int)SendMessageW(Item(id), LB_GETTEXTLEN, (WPARAM)i, 0) < 512) {
                SendMessageW(Item(id), LB_GETTEXT, (WPARAM)i, (LPARAM)text);
            }
            items.push_back(text);
        }
        return items;
    }
    int IsEnabled(int id) const { return IsWindowEnabled(Item(id)) ? 1 : 0; }
    // Whether the control would show with the dialog (the dialog itself is never shown).
    int IsShown(int id) const { return (GetWindowLongW(Item(id), GWL_STYLE) & WS_VISIBLE) ? 1 : 0; }

private:
    HWND window = NULL;
};
