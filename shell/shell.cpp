#include "shell/shell.h"

#include "shell/command_ids.h"

MainWindowHandles Main;
HFONT UiFont = nullptr;
HFONT AddressFont = nullptr;
HFONT SymbolFont = nullptr;
HBRUSH AddressBarBrush = nullptr;
MainWindowHooks MainHooks;
std::function<void(const std::wstring&, int)> Notify;

std::function<int(HWND, const wchar_t*, const wchar_t*, UINT)> ShowMessageBox =
    [](HWND owner, const wchar_t* text, const wchar_t* title, UINT flags) {
        return MessageBoxW(owner, text, title, flags);
    };

void RequestCommand(int id, LPARAM argument) {
    if (Main.window)
        SendMessageW(Main.window, WM_COMMAND, static_cast<WPARAM>(id), argument);
}

void ClearWindowFromScreen(HWND window) {
    if (!IsWindowVisible(window))
        return;
    // The window owns the region from here on.
    if (HRGN nothing = CreateRectRgn(0, 0, 0, 0); nothing && !SetWindowRgn(window, nothing, TRUE))
        DeleteObject(nothing);
}

void DestroyWindowAtOnce(HWND window) {
    if (!IsWindow(window))
        return;
    // Nothing of it is drawn any more, on any system, before anything else happens.
    ClearWindowFromScreen(window);
    if (HWND owner = GetWindow(window, GW_OWNER); owner && GetActiveWindow() == window)
        SetActiveWindow(owner);
    // A window that is not visible is destroyed without being hidden first; dropping the style
    // is what WM_SETREDRAW does, and takes the window's X window down with it under Wine,
    // without the wait a hide costs there.
    SendMessageW(window, WM_SETREDRAW, FALSE, 0);
    DestroyWindow(window);
}
