// Full screen takes the frame off the main window and spreads it over its monitor; the layout
// then gives the whole client area to the page. Leaving puts back the frame and the placement
// the window had, so a maximized window comes back maximized.
#include "app/full_screen.h"

#include <windows.h>

#include <memory>

#include "shell/shell.h"
#include "tabs/tab_views.h"
#include "tabs/tabs.h"

namespace {

bool shown = false;
WINDOWPLACEMENT savedPlacement{};
LONG_PTR savedStyle = 0;
// Full screen was entered for a page's element, not by the user: the page's exit leaves it.
bool forPage = false;
// A page's element is full screen, in pageTab's page: that full screen belongs to its tab, and
// another tab coming to the front ends it, the browser's and the page's own.
bool pageShown = false;
std::weak_ptr<Tab> pageTab;

bool PageHasFullScreenElement(const std::shared_ptr<Tab>& tab) {
    Microsoft::WRL::ComPtr<ICoreWebView2_12> view;
    BOOL contains = FALSE;
    return tab && tab->alive && tab->webview &&
           SUCCEEDED(tab->webview->QueryInterface(IID_ICoreWebView2_12,
                                                  reinterpret_cast<void**>(view.GetAddressOf()))) &&
           SUCCEEDED(view->get_ContainsFullScreenElement(&contains)) && contains;
}

// Asks the page to leave full screen; its news of that comes later.
void ExitPageFullScreen(const std::shared_ptr<Tab>& tab) {
    if (PageHasFullScreenElement(tab))
        tab->webview->ExecuteScript(L"document.exitFullscreen && document.exitFullscreen()",
                                    nullptr);
}

void OnPageFullScreen(const std::shared_ptr<Tab>& tab, ICoreWebView2*, IUnknown*) {
    if (tab != GetActiveTab())
        return;
    if (PageHasFullScreenElement(tab)) {
        pageShown = true;
        pageTab = tab;
        if (!shown) {
            EnterFullScreen();
            forPage = shown;
        }
    } else {
        pageShown = false;
        pageTab.reset();
        if (shown && forPage)
            LeaveFullScreen();
    }
}

} // namespace

bool FullScreenShown() {
    return shown;
}

void EnterFullScreen() {
    if (shown || !Main.window)
        return;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    savedPlacement.length = sizeof(savedPlacement);
    if (!GetMonitorInfoW(MonitorFromWindow(Main.window, MONITOR_DEFAULTTONEAREST), &monitor) ||
        !GetWindowPlacement(Main.window, &savedPlacement))
        return;
    savedStyle = GetWindowLongPtrW(Main.window, GWL_STYLE);
    shown = true;
    SetWindowLongPtrW(Main.window, GWL_STYLE, savedStyle & ~(WS_CAPTION | WS_THICKFRAME));
    const RECT& r = monitor.rcMonitor;
    SetWindowPos(Main.window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    LayoutMainWindow();
    RefreshChrome();
}

void LeaveFullScreen() {
    if (!shown || !Main.window)
        return;
    shown = false;
    forPage = false;
    // The page's element leaves full screen with the window (its exit says so again, unheard).
    const auto active = GetActiveTab();
    ExitPageFullScreen(active);
    if (auto page = pageTab.lock(); page && page != active)
        ExitPageFullScreen(page);
    pageShown = false;
    pageTab.reset();
    SetWindowLongPtrW(Main.window, GWL_STYLE, savedStyle);
    SetWindowPlacement(Main.window, &savedPlacement);
    SetWindowPos(Main.window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    LayoutMainWindow();
    RefreshChrome();
}

void ToggleFullScreen() {
    if (shown)
        LeaveFullScreen();
    else
        EnterFullScreen();
}

void LeavePageFullScreenOfHiddenTab() {
    if (!pageShown)
        return;
    auto page = pageTab.lock();
    if (page && page == GetActiveTab())
        return;
    // Cleared first: leaving refreshes the chrome, which calls here again.
    pageShown = false;
    pageTab.reset();
    ExitPageFullScreen(page);
    if (shown && forPage)
        LeaveFullScreen();
}

void InstallPageFullScreen() {
    EngineHooks.containsFullScreenElementChanged = OnPageFullScreen;
}
