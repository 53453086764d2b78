// The address bar: a subclassed EDIT that opens typed text on Enter, keeps the usual editing
// shortcuts to itself and shows the URL panel when it is focused on an ordinary web page.
#include "nav/address_bar.h"

#include "shell/shell.h"
#include "store/address.h"
#include "tabs/tabs.h"
#include "ui/url_panel.h"

bool AddressBarFocused = false;
WNDPROC AddressBarBaseProc = nullptr;

namespace {

LRESULT PassOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (AddressBarBaseProc)
        return CallWindowProcW(AddressBarBaseProc, window, message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

std::wstring Text(HWND window) {
    wchar_t buffer[4096] = {};
    GetWindowTextW(window, buffer, 4096);
    return buffer;
}

void SelectAll(HWND window) {
    SendMessageW(window, EM_SETSEL, 0, -1);
}

// The panel shows the full address only while the bar shows exactly the current web address.
void ApplyUrlPanelRule(HWND window) {
    const auto tab = GetActiveTab();
    if (tab && !tab->isHome && IsHttpUrl(tab->url) && Trim(Text(window)) == tab->url) {
        ShowUrlPanel(tab->url.c_str());
    } else {
        HideUrlPanel();
    }
}

void OnEnter(HWND window) {
    const std::wstring text = Text(window);
    HideSuggestions();
    HideUrlPanel();
    NavigateTo(ResolveAddressInput(text));
    if (Main.window)
        SetFocus(Main.window);
}

void OnEscape() {
    HideSuggestions();
    HideUrlPanel();
    // The bar still has the focus here, so the typed text stays until the next refresh after
    // the focus has moved.
    RefreshChrome();
    if (Main.window)
        SetFocus(Main.window);
}

bool InUrlPanel(HWND window) {
    return window && Main.urlPanel && (window == Main.urlPanel || IsChild(Main.urlPanel, window));
}

bool ControlHeld() {
    return (GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

} // namespace

LRESULT CALLBACK AddressBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETFOCUS:
        AddressBarFocused = true;
        SelectAll(window);
        ApplyUrlPanelRule(window);
        break;
    case WM_KILLFOCUS:
        AddressBarFocused = false;
        // Hidden a moment later, so a click on a suggestion that took the focus still counts.
        if (Main.window)
            SetTimer(Main.window, kHideSuggestionsTimer, 200, nullptr);
        // A click on the panel's Copy button moves the focus into the panel; the panel must stay
        // until the click is done (it hides itself after copying).
        if (!InUrlPanel(reinterpret_cast<HWND>(wParam)))
            HideUrlPanel();
        break;
    case WM_KEYDOWN:
        if (wParam == VK_DOWN || wParam == VK_UP) {
            if (MoveSuggestionMark(wParam == VK_DOWN ? 1 : -1))
                return 0;
            break;
        }
        if (wParam == VK_RETURN) {
            if (!OpenMarkedSuggestion())
                OnEnter(window);
            return 0;
        }
        if (wParam == VK_ESCAPE) {
            // With suggestions shown, Escape first gives back what was typed; then it leaves.
            if (!LeaveSuggestions())
                OnEscape();
            return 0;
        }
        if (ControlHeld()) {
            switch (wParam) {
            case 'A':
                SelectAll(window);
                return 0;
            case 'C':
                SendMessageW(window, WM_COPY, 0, 0);
                return 0;
            case 'X':
                SendMessageW(window, WM_CUT, 0, 0);
                return 0;
            case 'V':
                SendMessageW(window, WM_PASTE, 0, 0);
                return 0;
            default:
                break;
            }
        }
        break;
    case WM_CHAR:
        // Ctrl+A, Ctrl+C, Ctrl+V and Ctrl+X were handled as keys; the edit must not beep at them.
        if (wParam == 1 || wParam == 3 || wParam == 22 || wParam == 24)
            return 0;
        break;
    case WM_LBUTTONDOWN:
        if (GetFocus() != window) {
            const LRESULT result = PassOn(window, message, wParam, lParam);
            SelectAll(window);
            return result;
        }
        break;
    default:
        break;
    }
    return PassOn(window, message, wParam, lParam);
}
