#include "shell/shell.h"

#include "shell/command_ids.h"

MainWindowHandles Main;
HFONT UiFont = nullptr;
HFONT AddressFont = nullptr;
HFONT SymbolFont = nullptr;
HBRUSH AddressBarBrush = nullptr;
MainWindowHooks MainHooks;
std::function<void(const std::wstring&, int)> Notify;

namespace {

// The answer's button sends its command to the box before the box ends: from there the box is
// taken off the screen and loses its visible style, so that its end hides nothing.
LRESULT CALLBACK LetAnsweredBoxGo(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        wchar_t name[8] = {};
        // Only a button the box has ends it: a close asked of a Yes/No box (Alt+F4 on it
        // comes as Cancel) leaves it up.
        HWND button = call->message == WM_COMMAND && HIWORD(call->wParam) == BN_CLICKED &&
                              LOWORD(call->wParam) >= IDOK && LOWORD(call->wParam) <= IDCONTINUE
                          ? GetDlgItem(call->hwnd, LOWORD(call->wParam))
                          : nullptr;
        if (button && IsWindowEnabled(button) && GetClassNameW(call->hwnd, name, 8) &&
            lstrcmpW(name, L"#32770") == 0 && IsWindowVisible(call->hwnd)) {
            ClearWindowFromScreen(call->hwnd);
            // The change reaches the display now, before the owner is drawn again.
            MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0);
            SendMessageW(call->hwnd, WM_SETREDRAW, FALSE, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

std::function<int(HWND, const wchar_t*, const wchar_t*, UINT)> ShowMessageBox =
    [](HWND owner, const wchar_t* text, const wchar_t* title, UINT flags) {
        // Like a tool window, an answered box leaves the screen at once (see
        // DestroyWindowAtOnce), instead of blocking the browser while Wine waits on its hide.
        HHOOK hook =
            SetWindowsHookExW(WH_CALLWNDPROC, LetAnsweredBoxGo, nullptr, GetCurrentThreadId());
        const int answer = MessageBoxW(owner, text, title, flags);
        if (hook)
            UnhookWindowsHookEx(hook);
        return answer;
    };

void RequestCommand(int id, LPARAM argument) {
    // Sent, not posted: the command has run when this returns.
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
